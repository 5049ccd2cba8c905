/*
 * Converts, compares and computes on tagged values; nothing is shared between calls. SqlCompare
 * and SqlArith test the operand kinds in a fixed order, special pairs first, then integers, and
 * whatever is left goes through SqlToReal. Moving a test changes results, because later branches
 * rely on earlier ones having returned. The logical operators take their operands through
 * LogicalInteger instead, which falls back on SqlToInteger.
 */
#include "sql/sql_value.h"

#include <cmath>
#include <cstring>

#include "rtl/convert.h"
#include "rtl/exceptions.h"
#include "sql/sql_strings.h"

namespace vantrel::sql {

namespace {

const char* KindName(SqlKind k) {
  switch (k) {
    case SqlKind::Empty: return "Empty";
    case SqlKind::Text: return "String";
    case SqlKind::Real: return "Double";
    case SqlKind::Int32: return "Integer";
    case SqlKind::Int64: return "Int64";
    case SqlKind::Bool: return "Boolean";
  }
  return "Unknown";
}

// Declared noreturn so that callers can end a case with it and need no return value after it.
[[noreturn]] void CastError(SqlKind from, const char* to) {
  throw EVariantError(std::string("Could not convert variant of type (") + KindName(from) + ") into type (" + to +
                      ")");
}

bool IsIntegral(SqlKind k) { return k == SqlKind::Int32 || k == SqlKind::Int64 || k == SqlKind::Bool || k == SqlKind::Empty; }
// The kinds whose integer reading fits 32 bits; two such operands let IntResult keep an Int32.
bool IsNarrow(SqlKind k) { return k == SqlKind::Int32 || k == SqlKind::Bool || k == SqlKind::Empty; }

// Meaningful only for kinds that pass IsIntegral: for Text or Real it would return the unrelated i
// member.
int64_t IntegralOf(const SqlValue& v) {
  if (v.kind == SqlKind::Bool) return v.b ? -1 : 0;
  if (v.kind == SqlKind::Empty) return 0;
  return v.i;
}

SqlValue IntResult(int64_t x, bool narrow) {
  // A narrow result widens rather than wraps: Int32 2147483647 + 1 comes back as Int64 2147483648.
  if (narrow && x >= INT32_MIN && x <= INT32_MAX) return SqlValue::Int32(static_cast<int32_t>(x));
  return SqlValue::Int64(x);
}

template <class T>
int Cmp(T a, T b) {
  return a < b ? -1 : (b < a ? 1 : 0);
}

// Integer reading of text for not, and, or: a decimal integer, else
// True/False.
int64_t LogicalInteger(const SqlValue& v, bool& was_bool) {
  was_bool = false;
  switch (v.kind) {
    case SqlKind::Bool:
      was_bool = true;
      return v.b ? -1 : 0;
    case SqlKind::Text: {
      int64_t x;
      if (TryStrToInt64(v.s, x)) return x;
      if (SameTextAscii(v.s, "true")) {
        was_bool = true;
        return -1;
      }
      if (SameTextAscii(v.s, "false")) {
        was_bool = true;
        return 0;
      }
      CastError(v.kind, "Int64");
    }
    default:
      return SqlToInteger(v);
  }
}

}  // namespace

void SqlAppendText(const SqlValue& v, std::string& out) {
  switch (v.kind) {
    case SqlKind::Empty: return;
    case SqlKind::Text: out += v.s; return;
    case SqlKind::Real: SqlAppendReal(v.d, out); return;
    case SqlKind::Int32:
    case SqlKind::Int64: {
      char buf[24];
      char* e = Int64ToChars(buf, v.i);
      out.append(buf, static_cast<std::size_t>(e - buf));
      return;
    }
    case SqlKind::Bool: out += v.b ? "True" : "False"; return;
  }
}

std::string SqlToText(const SqlValue& v) {
  if (v.kind == SqlKind::Text) return v.s;
  std::string r;
  SqlAppendText(v, r);
  return r;
}

void SqlAppendReal(double d, std::string& out) {
  // The bound keeps the cast to int64_t in range; NaN and the infinities fail this test and go to
  // FloatToStr.
  if (d == std::trunc(d) && std::fabs(d) < 1e15) {
    char buf[24];
    char* e = Int64ToChars(buf, static_cast<int64_t>(d));
    out.append(buf, static_cast<std::size_t>(e - buf));
    return;
  }
  out += FloatToStr(static_cast<Extended>(d));
}

bool SqlParseReal(std::string_view t, double& out) {
  // Short integers (the common cell) are exact without the general parser.
  std::size_t i = !t.empty() && (t[0] == '-' || t[0] == '+') ? 1 : 0;
  // At most 15 digits stay below 2^53, so v cannot overflow and converts to double exactly. Empty
  // text or a lone sign skips this path and is left to TryStrToFloat.
  if (t.size() > i && t.size() - i <= 15) {
    int64_t v = 0;
    std::size_t k = i;
    for (; k < t.size() && t[k] >= '0' && t[k] <= '9'; ++k) v = v * 10 + (t[k] - '0');
    if (k == t.size()) {
      out = static_cast<double>(t[0] == '-' ? -v : v);
      // An integer zero has no sign, so "-0" needs its negative zero set by hand.
      if (t[0] == '-' && v == 0) out = -0.0;
      return true;
    }
  }
  Extended x;
  if (!TryStrToFloat(t, x)) return false;
  const double d = static_cast<double>(x);
  // Tested after the narrowing, so a value that becomes infinite only as a double is refused as
  // well; out is untouched on failure.
  if (!std::isfinite(d)) return false;
  out = d;
  return true;
}

bool SqlTextToReal(std::string_view t, double& out) {
  if (t.find(',') == std::string_view::npos) return SqlParseReal(t, out);
  std::string plain;
  plain.reserve(t.size());
  // Commas are dropped wherever they stand, not just between groups of three: "1,234.5" reads as
  // 1234.5 and "1,2" as 12.
  for (char c : t)
    if (c != ',') plain += c;
  return SqlParseReal(plain, out);
}

double SqlToReal(const SqlValue& v) {
  switch (v.kind) {
    case SqlKind::Empty: return 0;
    case SqlKind::Real: return v.d;
    case SqlKind::Int32:
    case SqlKind::Int64: return static_cast<double>(v.i);
    case SqlKind::Bool: return v.b ? -1 : 0;
    case SqlKind::Text: {
      double d;
      if (!SqlTextToReal(v.s, d)) CastError(v.kind, "Double");
      return d;
    }
  }
  return 0;
}

int64_t SqlToInteger(const SqlValue& v) {
  switch (v.kind) {
    case SqlKind::Empty: return 0;
    case SqlKind::Int32:
    case SqlKind::Int64: return v.i;
    case SqlKind::Bool: return v.b ? -1 : 0;
    case SqlKind::Real: {
      // The upper bound is 2^63, one more than the largest int64_t, hence >=; -2^63 itself fits
      // and is accepted.
      if (!std::isfinite(v.d) || v.d >= 9223372036854775808.0 || v.d < -9223372036854775808.0)
        throw ERangeError("Range check error");
      // nearbyint follows the current rounding mode; under the default one 2.5 gives 2 and 3.5
      // gives 4.
      return static_cast<int64_t>(std::nearbyint(v.d));
    }
    case SqlKind::Text: {
      int64_t x;
      if (!TryStrToInt64(v.s, x)) CastError(v.kind, "Int64");
      return x;
    }
  }
  return 0;
}

int SqlCompare(const SqlValue& l, const SqlValue& r) {
  // Empty sorts before any other kind, even before a negative number, although arithmetic counts
  // it as 0.
  if (l.kind == SqlKind::Empty || r.kind == SqlKind::Empty) {
    if (l.kind == r.kind) return 0;
    return l.kind == SqlKind::Empty ? -1 : 1;
  }
  if (l.kind == SqlKind::Text && r.kind == SqlKind::Text) {
    // Compares bytes, so case matters and digits are not read as numbers: "10" sorts before "9".
    int c = std::string_view(l.s).compare(r.s);
    return c < 0 ? -1 : (c > 0 ? 1 : 0);
  }
  // False sorts before True here, the reverse of their order as the numbers 0 and -1.
  if (l.kind == SqlKind::Bool && r.kind == SqlKind::Bool) return Cmp<int>(l.b, r.b);
  if ((l.kind == SqlKind::Bool && r.kind == SqlKind::Text) || (l.kind == SqlKind::Text && r.kind == SqlKind::Bool)) {
    int c = std::string_view(SqlToText(l)).compare(SqlToText(r));
    return c < 0 ? -1 : (c > 0 ? 1 : 0);
  }
  // Compared as integers because a double cannot tell 9007199254740993 from 9007199254740992.
  if (IsIntegral(l.kind) && IsIntegral(r.kind)) return Cmp(IntegralOf(l), IntegralOf(r));
  double a = SqlToReal(l), b = SqlToReal(r);
  // NaN is neither less nor greater, so without this test Cmp would report it equal to anything.
  if (std::isnan(a) || std::isnan(b)) throw EInvalidOp("Invalid floating point operation");
  return Cmp(a, b);
}

SqlValue SqlArith(const SqlValue& l, const SqlValue& r, SqlArithOp op) {
  if (op == SqlArithOp::And || op == SqlArithOp::Or) {
    if (l.kind == SqlKind::Bool && r.kind == SqlKind::Bool)
      return SqlValue::Bool(op == SqlArithOp::And ? (l.b && r.b) : (l.b || r.b));
    bool lb, rb;
    int64_t a = LogicalInteger(l, lb), b = LogicalInteger(r, rb);
    // Works bit by bit; True is -1, all bits set, so True and 6 gives 6.
    int64_t x = op == SqlArithOp::And ? (a & b) : (a | b);
    return IntResult(x, IsNarrow(l.kind) && IsNarrow(r.kind));
  }
  const bool ltext = l.kind == SqlKind::Text || l.kind == SqlKind::Empty;
  const bool rtext = r.kind == SqlKind::Text || r.kind == SqlKind::Empty;
  // Empty joins only when the other side is Text. Two Empty operands fall through to the integer
  // branch and give Int32 0.
  if (op == SqlArithOp::Add && ltext && rtext && (l.kind == SqlKind::Text || r.kind == SqlKind::Text)) {
    SqlValue v = SqlValue::Text(l.s);
    v.s += r.s;
    return v;
  }
  // Division is kept out so that 7 / 2 gives 3.5.
  if (op != SqlArithOp::Div && IsIntegral(l.kind) && IsIntegral(r.kind)) {
    int64_t a = IntegralOf(l), b = IntegralOf(r), x;
    bool overflow = false;
    switch (op) {
      case SqlArithOp::Add: overflow = __builtin_add_overflow(a, b, &x); break;
      case SqlArithOp::Sub: overflow = __builtin_sub_overflow(a, b, &x); break;
      default: overflow = __builtin_mul_overflow(a, b, &x); break;
    }
    // On 64-bit overflow control falls through and the operation is redone in reals, giving a
    // rounded Real instead of a wrapped integer.
    if (!overflow) return IntResult(x, IsNarrow(l.kind) && IsNarrow(r.kind));
  }
  double a = SqlToReal(l), b = SqlToReal(r), x = 0;
  switch (op) {
    case SqlArithOp::Add: x = a + b; break;
    case SqlArithOp::Sub: x = a - b; break;
    case SqlArithOp::Mul: x = a * b; break;
    // Only Div gets here, since And and Or returned at the top.
    default:
      if (b == 0) throw EZeroDivide("Division by zero");
      x = a / b;
      break;
  }
  if (!std::isfinite(x)) throw EOverflow("Floating point overflow");
  return SqlValue::Real(x);
}

SqlValue SqlNot(const SqlValue& v) {
  if (v.kind == SqlKind::Bool) return SqlValue::Bool(!v.b);
  bool was_bool;
  int64_t x = LogicalInteger(v, was_bool);
  // The words "True" and "False" negate to a Bool, while other text is inverted as an integer.
  if (was_bool) return SqlValue::Bool(x == 0);
  // Inverting bits cannot leave the 32-bit range: 5 gives -6, and Empty, read as 0, gives -1.
  if (v.kind == SqlKind::Int32 || v.kind == SqlKind::Empty) return SqlValue::Int32(static_cast<int32_t>(~x));
  return SqlValue::Int64(~x);
}

bool SqlToBool(const SqlValue& v) {
  switch (v.kind) {
    case SqlKind::Empty: return false;
    case SqlKind::Bool: return v.b;
    case SqlKind::Int32:
    case SqlKind::Int64: return v.i != 0;
    case SqlKind::Real: return v.d != 0;
    case SqlKind::Text: {
      if (SameTextAscii(v.s, "true")) return true;
      if (SameTextAscii(v.s, "false")) return false;
      double d;
      // Tried after the two words; commas are skipped, so "1,000" is true and "0.0" false.
      if (SqlTextToReal(v.s, d)) return d != 0;
      CastError(v.kind, "Boolean");
    }
  }
  return false;
}

}  // namespace vantrel::sql
