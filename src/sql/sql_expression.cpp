/*
 * Parses and evaluates one SQL expression. SetExpression or GetTokenList fills FInfix,
 * ConvertInfixToPostfix orders it into FPostfix, and Evaluate runs that order on a value stack
 * through RunOperator and RunFunction. FPostfix holds pointers into FInfix, so the two must change
 * together. An evaluation can be repeated without parsing again, with column values fetched
 * through OnGetVariable each time. Errors of the expression itself end as text in FLastError with
 * an empty result, while an exception from the lookup reaches the caller.
 */
#include "sql/sql_expression.h"

#include <cmath>
#include <exception>
#include <utility>

#include "rtl/convert.h"
#include "rtl/datetime.h"
#include "rtl/exceptions.h"
#include "rtl/format.h"
#include "sql/sql_strings.h"

namespace vantrel::sql {

namespace {

const SqlValue kEmptyText = SqlValue::Text("");

// "as real" of the functions: numbers as they are, text read strictly.
bool TryAsReal(const SqlValue& v, double& out) {
  if (v.kind != SqlKind::Text) {
    out = SqlToReal(v);
    return true;
  }
  return SqlParseReal(v.s, out);
}

// Its exception ends in FLastError, except in functions that catch it and fall back to their
// input.
double AsReal(const SqlValue& v) {
  double d;
  if (!TryAsReal(v, d)) throw EConvertError("\"" + v.s + "\" is an invalid float");
  return d;
}

int32_t CheckedInt32(double d) {
  // Written as a negation so that NaN, which fails both comparisons, is refused too; casting it or
  // an oversized value to an integer would be undefined.
  if (!(d >= -2147483648.0 && d <= 2147483647.0)) throw ERangeError("Range check error");
  return static_cast<int32_t>(d);
}

// Clamps a count taken as integer to 0..limit before any arithmetic.
std::size_t ClampCount(int64_t n, std::size_t limit) {
  // Negative counts must go before the unsigned cast, which would turn them into huge ones. With a
  // limit of 3, -1 gives 0 and 5 gives 3.
  if (n <= 0) return 0;
  return static_cast<uint64_t>(n) >= limit ? limit : static_cast<std::size_t>(n);
}

int32_t DatePart(std::string_view text, std::size_t from, std::size_t count) {
  // A start beyond the text would make substr throw; a missing or unreadable part counts as 0.
  if (from >= text.size()) return 0;
  int32_t v;
  return TryStrToInt(text.substr(from, count), v) ? v : 0;
}

// Whatever can't be read or computed (a bad date, an unknown interval, a result out of range)
// gives the input date back unchanged. Year, month and day are read from fixed positions 0, 5 and
// 8; the characters between them are not checked.
std::string DateAdd(const std::string& interval_text, const SqlValue& nval, const std::string& date) {
  try {
    int32_t y, m, d;
    if (date.size() < 1) return date;
    if (!TryStrToInt(std::string_view(date).substr(0, 4), y)) return date;
    if (date.size() <= 5 || !TryStrToInt(std::string_view(date).substr(5, 2), m)) return date;
    if (date.size() <= 8 || !TryStrToInt(std::string_view(date).substr(8, 2), d)) return date;
    TDateTime base;
    if (!TryEncodeDate(static_cast<uint16_t>(y), static_cast<uint16_t>(m), static_cast<uint16_t>(d), base))
      return date;
    const int64_t n = SqlToInteger(nval);
    const std::string interval = AsciiLower(interval_text);
    TDateTime result;
    auto months = [&](int64_t k) -> bool {
      if (k > 120000 || k < -120000) return false;  // beyond the calendar
      // Months are counted from year 0 so that carrying over years is plain division. For
      // 2023-01-31 plus 1 month, the total is 2023 * 12 + 0 + 1 = 24277, which gives year 2023,
      // remainder 1, so month 2; day 31 is then cut to 28.
      int64_t total = static_cast<int64_t>(y) * 12 + (m - 1) + k;
      if (total < 12 || total >= 10000 * 12) return false;
      int ny = static_cast<int>(total / 12), nm = static_cast<int>(total % 12) + 1;
      int nd = d;
      int last = DaysInAMonth(ny, nm);
      if (nd > last) nd = last;
      return TryEncodeDate(ny, nm, nd, result);
    };
    if (interval == "d" || interval == "w") {
      const double days = static_cast<double>(n) * (interval == "w" ? 7 : 1);
      result = base + days;
      if (!(result >= -693593 && result <= 2958465)) return date;
    } else if (interval == "m") {
      if (!months(n)) return date;
    } else if (interval == "q") {
      // The bound on n comes before the multiplication, so n * 3 can't overflow.
      if (n > 120000 || n < -120000 || !months(n * 3)) return date;
    } else if (interval == "y") {
      if (n > 10000 || n < -10000) return date;
      int64_t ny = y + n;
      if (ny < 1 || ny > 9999 || !TryEncodeDate(static_cast<int>(ny), m, d, result)) return date;
    } else {
      return date;
    }
    return DateToSQLString(result);
  } catch (const Exception&) {
    return date;
  }
}

[[noreturn]] void TextTooLong(int64_t limit) {
  throw EOutOfMemory("Text longer than " + std::string(kMaxBytesSetting) + " (" + std::to_string(limit) + " bytes)");
}

std::string ReplaceNoCase(const std::string& s, const std::string& old_text, const std::string& new_text,
                          int64_t limit) {
  // An empty search text would be found at every position without moving on, and the loop would
  // not end.
  if (old_text.empty()) return s;
  // The search runs on upper-case copies while the output is cut from the original, which relies
  // on both having the same byte positions.
  const std::string us = AsciiUpper(s), uo = AsciiUpper(old_text);
  std::string out;
  std::size_t from = 0;
  for (;;) {
    std::size_t at = us.find(uo, from);
    if (at == std::string::npos) break;
    out.append(s, from, at - from);
    out += new_text;
    // The search goes on behind the match in the source, so inserted text is not searched again:
    // replacing "a" by "aa" ends.
    from = at + uo.size();
    // Checked at every replacement to stop growth early; the tail added after the loop is covered
    // by the check in RunPush.
    if (static_cast<int64_t>(out.size()) > limit) TextTooLong(limit);
  }
  out.append(s, from, std::string::npos);
  return out;
}

}  // namespace

bool IsLike(std::string_view pattern, std::string_view value) {
  // Without "%" the comparison ignores case; the wildcard forms below compare exactly. "ab%" tests
  // the start, "%ab" the end and "%ab%" any place.
  if (pattern.find('%') == std::string_view::npos) return SameTextAscii(pattern, value);
  const bool first = pattern.front() == '%';
  const bool last = pattern.back() == '%';
  if (first && last) {
    std::string_view part = pattern.size() >= 2 ? pattern.substr(1, pattern.size() - 2) : std::string_view();
    return !part.empty() && value.find(part) != std::string_view::npos;
  }
  if (last) {
    std::string_view part = pattern.substr(0, pattern.size() - 1);
    return !part.empty() && value.substr(0, part.size()) == part;
  }
  if (first) {
    std::string_view part = pattern.substr(1);
    // The size test must come first: with a value shorter than the part, the subtraction would
    // wrap round and substr would throw.
    return !part.empty() && value.size() >= part.size() && value.substr(value.size() - part.size()) == part;
  }
  return false;
}

void TruqSQLExpression2::Clear() {
  FPostfix.clear();
  FInfix.clear();
  FParsed = true;
}

void TruqSQLExpression2::SetExpression(std::string_view text) {
  FSource.assign(text);
  Clear();
  TruqSQLTokenizer tokenizer;
  const bool whole = tokenizer.Tokenize(FSource, FInfix);
  const bool converted = ConvertInfixToPostfix();
  // An empty expression counts as parsed, although the conversion returns false for it.
  FParsed = whole && (converted || FInfix.empty());
}

// Takes the tokens from first to last, both included, with the bounds cut to the list. LIST must
// not be this object's own FInfix, which Clear empties before the copy.
void TruqSQLExpression2::GetTokenList(const TTokenList& list, int32_t first, int32_t last) {
  Clear();
  if (first < 0) first = 0;
  if (last >= static_cast<int32_t>(list.size())) last = static_cast<int32_t>(list.size()) - 1;
  for (int32_t i = first; i <= last; ++i) FInfix.push_back(list[static_cast<std::size_t>(i)]);
  // Converted only after the last token is in, because a growing FInfix moves its tokens and would
  // leave the pointers in FPostfix dangling.
  const bool converted = ConvertInfixToPostfix();
  FParsed = converted || FInfix.empty();
}

// Operands go straight to the output, operators wait on the stack until one of lower or equal
// Level, a closing bracket or the end releases them. False means no tokens or unbalanced brackets;
// FPostfix then holds only what was put out so far.
bool TruqSQLExpression2::ConvertInfixToPostfix() {
  FPostfix.clear();
  if (FInfix.empty()) return false;
  std::vector<const TToken*> stack;
  for (const TToken& t : FInfix) {
    switch (t.TokenKind) {
      case tkOperator:
        // Equal levels are released too, which groups from the left: 8 - 3 - 2 becomes 8 3 - 2 -
        // and gives 3. With ">" alone it would give 7.
        while (!stack.empty() && stack.back()->TokenKind != tkOpen && stack.back()->Level >= t.Level) {
          FPostfix.push_back(stack.back());
          stack.pop_back();
        }
        stack.push_back(&t);
        break;
      case tkOperand: FPostfix.push_back(&t); break;
      case tkOpen: stack.push_back(&t); break;
      case tkClose:
        while (!stack.empty() && stack.back()->TokenKind != tkOpen) {
          FPostfix.push_back(stack.back());
          stack.pop_back();
        }
        if (stack.empty()) return false;
        stack.pop_back();
        break;
      default: break;
    }
  }
  while (!stack.empty() && stack.back()->TokenKind != tkOpen) {
    FPostfix.push_back(stack.back());
    stack.pop_back();
  }
  // An opening bracket that was never closed is still on the stack.
  return stack.empty();
}

void TruqSQLExpression2::GetInfix(std::vector<std::string>& out) const {
  out.clear();
  for (const TToken& t : FInfix) out.push_back(t.Name);
}

void TruqSQLExpression2::GetPostfix(std::vector<std::string>& out) const {
  out.clear();
  for (const TToken* t : FPostfix) out.push_back(t->Name);
}

void TruqSQLExpression2::RunPush(SqlValue v) {
  if (SP >= kStackSize) throw EInvalidOp("Expression stack overflow");
  // Results pass through here on their way to the stack, so this one test holds every pushed text
  // to the limit.
  if (v.kind == SqlKind::Text && static_cast<int64_t>(v.s.size()) > MaxTextBytes) TextTooLong(MaxTextBytes);
  // SP counts the live values and VSTACK only grows, so slots left from earlier evaluations are
  // reused instead of allocated again.
  if (static_cast<std::size_t>(SP) == VSTACK.size())
    VSTACK.push_back(std::move(v));
  else
    VSTACK[static_cast<std::size_t>(SP)] = std::move(v);
  ++SP;
}

SqlValue TruqSQLExpression2::RunPop() {
  if (SP <= 0) {
    // A missing operand doesn't stop the run: empty text stands in for it, and Evaluate reports
    // the flag at the end.
    FMissing = true;
    return kEmptyText;
  }
  return std::move(VSTACK[static_cast<std::size_t>(--SP)]);
}

SqlValue TruqSQLExpression2::Evaluate() {
  FLastError.clear();
  FMissing = false;
  if (FPostfix.empty()) return kEmptyText;
  // A run that failed may have left values behind; they are dropped here.
  SP = 0;
  try {
    for (std::size_t i = 0; i < FPostfix.size(); ++i) {
      FIndex = static_cast<int32_t>(i);
      RunOperator(*FPostfix[i]);
    }
  } catch (const Exception& e) {
    if (FCallbackError) {
      // The caller's own lookup failed (a short row): that is its error,
      // not one of the expression.
      std::exception_ptr error = std::move(FCallbackError);
      // Cleared before the rethrow; if it stayed set, the next error of the expression itself
      // would be taken for a failed lookup.
      FCallbackError = nullptr;
      std::rethrow_exception(error);
    }
    FLastError = e.Message().empty() ? std::string(e.ClassName()) : e.Message();
    return kEmptyText;
  }
  SqlValue result = RunPop();
  // A well-formed expression leaves exactly one value. Two operands without an operator leave a
  // second one, and an operator short of operands sets FMissing. The result is returned all the
  // same, so callers must look at the error text.
  if (FMissing || SP > 0) FLastError = "Malformed expression";
  return result;
}

void TruqSQLExpression2::RunOperator(const TToken& t) {
  switch (t.Operator) {
    case toAString:
    case toNumber: RunPush(t.Value); return;
    case toVariable: {
      SqlValue value;
      bool handled = false;
      if (OnGetVariable) {
        try {
          OnGetVariable(*this, t.Name, value, handled);
        } catch (...) {
          // Marks the exception as the lookup's own, so that Evaluate passes it on instead of
          // turning it into error text.
          FCallbackError = std::current_exception();
          throw;
        }
      }
      // A name the lookup doesn't know stands for its own text.
      if (handled)
        RunPush(std::move(value));
      else
        RunPush(SqlValue::Text(t.Name));
      return;
    }
    case toEq:
    case toNe:
    case toGt:
    case toGe:
    case toLt:
    case toLe: {
      // The right operand was pushed last and comes off first; for 5 > 2, r is 2 and l is 5.
      // Swapping the two pops would reverse the ordering tests.
      SqlValue r = RunPop();
      SqlValue l = RunPop();
      int c = SqlCompare(l, r);
      bool b = false;
      switch (t.Operator) {
        case toEq: b = c == 0; break;
        case toNe: b = c != 0; break;
        case toGt: b = c > 0; break;
        case toGe: b = c >= 0; break;
        case toLt: b = c < 0; break;
        default: b = c <= 0; break;
      }
      RunPush(SqlValue::Bool(b));
      return;
    }
    case toAdd: {
      SqlValue r = RunPop();
      SqlValue l = RunPop();
      const bool ltext = l.kind == SqlKind::Text || l.kind == SqlKind::Empty;
      const bool rtext = r.kind == SqlKind::Text || r.kind == SqlKind::Empty;
      // Two operands are joined when at least one is text and the other is text or empty. A number
      // on either side, or two empty values, goes to SqlArith.
      if (ltext && rtext && (l.kind == SqlKind::Text || r.kind == SqlKind::Text)) {
        // Joined in place: a chain a + b + c ... grows one text instead of
        // copying it at every step.
        if (static_cast<int64_t>(l.s.size() + r.s.size()) > MaxTextBytes) TextTooLong(MaxTextBytes);
        // The left operand may have been Empty and must become text to keep the joined string.
        l.kind = SqlKind::Text;
        l.s += r.s;
        RunPush(std::move(l));
      } else {
        RunPush(SqlArith(l, r, SqlArithOp::Add));
      }
      return;
    }
    case toSubtract:
    case toMultiply:
    case toDivide:
    case toAnd:
    case toOr: {
      SqlValue r = RunPop();
      SqlValue l = RunPop();
      SqlArithOp op = t.Operator == toSubtract   ? SqlArithOp::Sub
                      : t.Operator == toMultiply ? SqlArithOp::Mul
                      : t.Operator == toDivide   ? SqlArithOp::Div
                      : t.Operator == toAnd      ? SqlArithOp::And
                                                 : SqlArithOp::Or;
      RunPush(SqlArith(l, r, op));
      return;
    }
    case toNot: RunPush(SqlNot(RunPop())); return;
    case toLike: {
      // The pattern stands to the right of LIKE, so it is on top.
      SqlValue pattern = RunPop();
      SqlValue value = RunPop();
      RunPush(SqlValue::Bool(IsLike(SqlToText(pattern), SqlToText(value))));
      return;
    }
    case tosqlIN: {
      SqlValue v = RunPop();
      // The list is bracketed text such as "[3][17]". Searching for "[7]" with its brackets keeps
      // 7 from matching inside 17.
      std::string probe = "[";
      SqlAppendText(v, probe);
      probe += ']';
      RunPush(SqlValue::Bool(PosText(probe, t.Expression) > 0));
      return;
    }
    default:
      // Depends on the order of the operator enumeration: a function placed outside this range
      // would be skipped and leave its arguments on the stack.
      if (t.Operator >= toLOWER && t.Operator <= toReplace) RunFunction(t);
      return;
  }
}

void TruqSQLExpression2::RunFunction(const TToken& t) {
  const int arity = FunctionArity(t.Operator);
  SqlValue a[3];
  // Arguments come off in reverse, so filling from the end puts the first one in a[0]. The array
  // holds three, the highest arity allowed here.
  for (int i = arity - 1; i >= 0; --i) a[i] = RunPop();
  switch (t.Operator) {
    case toLOWER: RunPush(SqlValue::Text(AsciiLower(SqlToText(a[0])))); return;
    case toUPPER: RunPush(SqlValue::Text(AsciiUpper(SqlToText(a[0])))); return;
    case toTRIM: RunPush(SqlValue::Text(TrimControl(SqlToText(a[0])))); return;
    case toSoundex: RunPush(SqlValue::Int32(Soundex(SqlToText(a[0])))); return;
    case toSin: RunPush(SqlValue::Real(std::sin(AsReal(a[0])))); return;
    case toCos: RunPush(SqlValue::Real(std::cos(AsReal(a[0])))); return;
    case toSqrt: {
      double x = AsReal(a[0]);
      if (x < 0) throw EInvalidOp("Invalid floating point operation");
      RunPush(SqlValue::Real(std::sqrt(x)));
      return;
    }
    case toSqr: {
      // Unsigned arithmetic keeps overflow defined, and the result is the low 32 bits: 70000 gives
      // 605032704, not 4900000000.
      uint64_t x = static_cast<uint64_t>(SqlToInteger(a[0]));
      RunPush(SqlValue::Int32(static_cast<int32_t>(static_cast<uint32_t>(x * x))));
      return;
    }
    case toAsNumber: {
      double d;
      if (TryAsReal(SqlValue::Text(SqlToText(a[0])), d))
        RunPush(SqlValue::Real(d));
      else
        RunPush(SqlValue::Int32(0));
      return;
    }
    case toLeft:
    case toRight: {
      std::string s = SqlToText(a[0]);
      // Being at most the text's size, n keeps the subtraction for the right part from wrapping;
      // asking for 5 characters of "abc" gives all of it.
      std::size_t n = ClampCount(SqlToInteger(a[1]), s.size());
      RunPush(SqlValue::Text(t.Operator == toLeft ? std::string_view(s).substr(0, n)
                                                   : std::string_view(s).substr(s.size() - n)));
      return;
    }
    case toMid: {
      std::string s = SqlToText(a[0]);
      int64_t start = SqlToInteger(a[1]);
      int64_t count = SqlToInteger(a[2]);
      // Positions count from 1, and a lower start is moved up without shortening the count. For
      // "hello", 2, 3, from is 1 and the result "ell".
      if (start < 1) start = 1;
      if (static_cast<uint64_t>(start) > s.size()) {
        RunPush(SqlValue::Text(""));
        return;
      }
      std::size_t from = static_cast<std::size_t>(start) - 1;
      RunPush(SqlValue::Text(std::string_view(s).substr(from, ClampCount(count, s.size() - from))));
      return;
    }
    case tosubstr_after:
    case tosubstr_before: {
      std::string s = SqlToText(a[0]), sub = SqlToText(a[1]);
      // The position counts from 1, with 0 for absent. In "a=b" the "=" is at 2, so the part after
      // starts at 2 - 1 + 1 = 2, "b", and the part before has length 1, "a".
      int32_t p = PosText(sub, s, 1);
      if (p == 0)
        RunPush(SqlValue::Text(""));
      else if (t.Operator == tosubstr_after)
        RunPush(SqlValue::Text(std::string_view(s).substr(static_cast<std::size_t>(p) - 1 + sub.size())));
      else
        RunPush(SqlValue::Text(std::string_view(s).substr(0, static_cast<std::size_t>(p) - 1)));
      return;
    }
    case toReplace:
      RunPush(SqlValue::Text(ReplaceNoCase(SqlToText(a[0]), SqlToText(a[1]), SqlToText(a[2]), MaxTextBytes)));
      return;
    // Counts bytes, so a UTF-8 character outside ASCII counts more than once.
    case toLen: RunPush(SqlValue::Int64(static_cast<int64_t>(SqlToText(a[0]).size()))); return;
    case toFix: {
      std::string text = SqlToText(a[0]);
      try {
        double x = AsReal(a[0]);
        // The second argument becomes the precision, so 2 gives "%.2f". If the number or the
        // format is refused, the input text is returned as it was.
        RunPush(SqlValue::Text(Format("%." + SqlToText(a[1]) + "f", {FormatArg(static_cast<Extended>(x))})));
      } catch (const Exception&) {
        RunPush(SqlValue::Text(text));
      }
      return;
    }
    case toCeil: RunPush(SqlValue::Int32(CheckedInt32(std::ceil(AsReal(a[0]))))); return;
    case toFloor: RunPush(SqlValue::Int32(CheckedInt32(std::floor(AsReal(a[0]))))); return;
    case toFormat: {
      std::string text = SqlToText(a[0]);
      std::string f = SqlToText(a[1]);
      if (f.empty()) {
        RunPush(SqlValue::Text(text));
        return;
      }
      try {
        // The format's last character decides how the value is passed: "%d" gets an integer, "%s"
        // text and "%.2f" a real. The empty format was dealt with above, as back() needs a
        // character.
        const char kind = f.back();
        std::string out;
        if (kind == 'd' || kind == 'x')
          out = Format(f, {FormatArg(SqlToInteger(a[0]))});
        else if (kind == 's')
          out = Format(f, {FormatArg(text)});
        else
          out = Format(f, {FormatArg(static_cast<Extended>(AsReal(a[0])))});
        RunPush(SqlValue::Text(out));
      } catch (const Exception&) {
        RunPush(SqlValue::Text(text));
      }
      return;
    }
    case toYear:
    case toMonth:
    case toDay: {
      std::string s = SqlToText(a[0]);
      // In "2024-03-15" the year starts at 0, the month at 5 and the day at 8, so the month reads
      // "03" and gives 3.
      std::size_t from = t.Operator == toYear ? 0 : (t.Operator == toMonth ? 5 : 8);
      RunPush(SqlValue::Int32(DatePart(s, from, t.Operator == toYear ? 4 : 2)));
      return;
    }
    case toDateAdd: RunPush(SqlValue::Text(DateAdd(SqlToText(a[0]), a[1], SqlToText(a[2])))); return;
    case toEaster: {
      try {
        int64_t y = SqlToInteger(a[0]);
        // Tested before the narrowing cast, and inside the try, so a year out of range gives empty
        // text like other failures here.
        if (y < INT32_MIN || y > INT32_MAX) throw ERangeError("Range check error");
        RunPush(SqlValue::Text(DateToSQLString(Easter(static_cast<int32_t>(y)))));
      } catch (const Exception&) {
        RunPush(SqlValue::Text(""));
      }
      return;
    }
    case toWeekNumber: {
      // Stays 0 when the date can't be read.
      int32_t w = 0;
      try {
        w = Date2WeekNo(SQLStringToDate(SqlToText(a[0])));
      } catch (const Exception&) {
      }
      RunPush(SqlValue::Int32(w));
      return;
    }
    case toIsNumeric: {
      Extended x;
      RunPush(SqlValue::Bool(TryStrToFloat(SqlToText(a[0]), x)));
      return;
    }
    case toIsDate: RunPush(SqlValue::Bool(SQLStringToDate(SqlToText(a[0])) != 0)); return;
    default: return;
  }
}

}  // namespace vantrel::sql
