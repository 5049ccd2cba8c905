// Variant: comparisons and arithmetic.
//
// Both dispatch on the kind classes of the two operands (variant_internal.h)
// rather than on every pair of type codes: Null and unsupported codes first,
// then strings and Booleans where they keep their own meaning, and
// everything else as numbers in the exact Number form.
#include <cmath>

#include "rtl/currency.h"
#include "rtl/exceptions.h"
#include "rtl/fpcheck.h"
#include "rtl/strings.h"
#include "rtl/variant.h"
#include "rtl/variant_internal.h"

namespace vantrel {

using namespace variant_detail;

namespace {

int Sign(__int128 a, __int128 b) { return a < b ? -1 : a > b ? 1 : 0; }

template <class T>
int SignOf(T a, T b) {
  return a < b ? -1 : a > b ? 1 : 0;
}

// Currency count C against the real X as a compiled comparison of a
// Currency with a Double (or, for SINGLE, a Single) makes it: X times 10000
// rounded in X's own format, then against the count exactly (the Double or
// Single nearest 0.1 equals the Currency 0.1, as a difference of the two,
// or either converted to the other's type, says).
int CompareCountWithReal(int64_t c, double x, bool single) {
  // Past 10^15 the product lies beyond every count (|count| < 9.3 * 10^18),
  // and is not formed (it could overflow the float's format).
  if (x > 1e15) return -1;
  if (x < -1e15) return 1;
  const Extended scaled = single ? CurrencyScaledSingle(static_cast<Single>(x)) : CurrencyScaledDouble(x);
  return SignOf(static_cast<Extended>(c), scaled);
}

// The scaled form (count) of a Currency or integer operand.
__int128 CountOf(const Number& n) { return n.form == Number::Cur ? static_cast<__int128>(n.cur) : n.i * 10000; }

int CompareNumbers(const Number& a, const Number& b) {
  if (a.form == Number::Real || b.form == Number::Real) {
    if ((a.form == Number::Real && std::isnan(a.d)) || (b.form == Number::Real && std::isnan(b.d)))
      RaiseInvalidOp();
    if (a.form == Number::Cur) return CompareCountWithReal(a.cur, b.d, b.single);
    if (b.form == Number::Cur) return -CompareCountWithReal(b.cur, a.d, a.single);
    // Every 64-bit integer and every double is exact as an Extended.
    return SignOf(NumberToExtended(a), NumberToExtended(b));
  }
  if (a.form == Number::Cur || b.form == Number::Cur) return Sign(CountOf(a), CountOf(b));
  return Sign(a.i, b.i);
}

// A string Variant's text as UTF-16 (an 8-bit string is converted).
UnicodeString AsUnicode(const Variant& v) {
  return v.VType == VarString ? AnsiString::Share(v.VString).ToUnicode() : UnicodeString::Share(v.VString);
}

int CompareStrings(const Variant& a, const Variant& b) {
  if (a.VType == VarString && b.VType == VarString) {
    int c = AStrBlockCompare(a.VString, b.VString);
    return c < 0 ? -1 : c > 0 ? 1 : 0;
  }
  int c = AsUnicode(a).Compare(AsUnicode(b));
  return c < 0 ? -1 : c > 0 ? 1 : 0;
}

bool IsString(Kind k) { return k == Kind::Str8 || k == Kind::Str16; }

bool TruthOf(const Variant& v, Kind k) {
  if (k == Kind::Bool) return v.VBoolean != 0;
  if (k == Kind::Empty) return false;
  return TextToBool(StringText(v));  // a string
}

}  // namespace

int VarCompare(const void* left, const void* right) {
  Variant a = Load(left), b = Load(right);
  Kind ka = KindOf(a.VType), kb = KindOf(b.VType);
  if (ka == Kind::Other || kb == Kind::Other) RaiseUnsupported();
  if (ka == Kind::Null || kb == Kind::Null) return ka == kb ? 0 : ka == Kind::Null ? -1 : 1;
  if (ka == Kind::Empty && kb == Kind::Empty) return 0;
  // Strings against strings, Empty being ''.
  if ((IsString(ka) || ka == Kind::Empty) && (IsString(kb) || kb == Kind::Empty)) {
    if (ka == Kind::Empty) return StrBlockLength(b.VString) == 0 ? 0 : -1;
    if (kb == Kind::Empty) return StrBlockLength(a.VString) == 0 ? 0 : 1;
    return CompareStrings(a, b);
  }
  // Two Booleans, or a Boolean against Empty or a string: False < True.
  if ((ka == Kind::Bool && (kb == Kind::Bool || kb == Kind::Empty || IsString(kb))) ||
      (kb == Kind::Bool && (ka == Kind::Empty || IsString(ka)))) {
    return SignOf<int>(TruthOf(a, ka), TruthOf(b, kb));
  }
  return CompareNumbers(ToNumber(a), ToNumber(b));
}

// ---- Arithmetic -------------------------------------------------------------------------
namespace {

[[noreturn]] void CurrencyRange() { RaiseInvalidOp(); }

int64_t CheckCount(__int128 v) {
  if (v < INT64_MIN || v > INT64_MAX) CurrencyRange();
  return static_cast<int64_t>(v);
}

// N / D rounded to the nearest integer, ties to even (D != 0).
__int128 DivRoundEven(__int128 n, __int128 d) {
  __int128 q = n / d, r = n % d;
  if (r != 0) {
    __int128 twice = 2 * (r < 0 ? -r : r), ad = d < 0 ? -d : d;
    if (twice > ad || (twice == ad && (q & 1) != 0)) q += ((n < 0) != (d < 0)) ? -1 : 1;
  }
  return q;
}

void StoreCurrency(Variant& out, __int128 count) {
  out = Variant{};
  out.VType = VarCurrency;
  out.VInt64 = CheckCount(count);
}

void StoreDouble(Variant& out, double d) {
  out = Variant{};
  out.VType = VarDouble;
  out.VDouble = d;
}

void StoreBool(Variant& out, bool b) {
  out = Variant{};
  out.VType = VarBoolean;
  out.VBoolean = b ? -1 : 0;
}

// The result of integer work: bit patterns of UInt64 operands stay UInt64.
void StoreBits(Variant& out, uint64_t bits, bool as_unsigned, bool narrow) {
  if (as_unsigned) {
    out = Variant{};
    out.VType = VarUInt64;
    out.VUInt64 = bits;
  } else {
    StoreInteger(out, static_cast<int64_t>(bits), narrow);
  }
}

void Arithmetic(Variant& out, const Number& a, const Number& b, VarOp op) {
  const bool narrow = a.narrow && b.narrow;
  switch (op) {
    case VarOp::Add:
    case VarOp::Sub:
    case VarOp::Mul:
      if (a.form == Number::Real || b.form == Number::Real) {
        double x = NumberToDouble(a), y = NumberToDouble(b);
        StoreDouble(out, op == VarOp::Add ? CheckedAdd(x, y) : op == VarOp::Sub ? CheckedSub(x, y) : CheckedMul(x, y));
      } else if (a.form == Number::Cur || b.form == Number::Cur) {
        if (op == VarOp::Mul) {
          __int128 r;
          if (a.form == Number::Cur && b.form == Number::Cur) {
            r = DivRoundEven(static_cast<__int128>(a.cur) * b.cur, 10000);  // < 2^126
          } else {
            __int128 count = a.form == Number::Cur ? a.cur : b.cur;
            __int128 factor = a.form == Number::Cur ? b.i : a.i;
            if (__builtin_mul_overflow(count, factor, &r)) CurrencyRange();
          }
          StoreCurrency(out, r);
        } else {
          __int128 x = CountOf(a), y = CountOf(b);
          StoreCurrency(out, op == VarOp::Add ? x + y : x - y);
        }
      } else {
        __int128 r;
        if (op == VarOp::Add) {
          r = a.i + b.i;
        } else if (op == VarOp::Sub) {
          r = a.i - b.i;
        } else if (__builtin_mul_overflow(a.i, b.i, &r)) {
          StoreDouble(out, static_cast<double>(static_cast<Extended>(a.i) * static_cast<Extended>(b.i)));
          return;
        }
        StoreInteger(out, r, narrow);
      }
      return;

    case VarOp::Divide:
      if (a.form == Number::Real || b.form == Number::Real || (a.form == Number::Int && b.form == Number::Int)) {
        StoreDouble(out, CheckedDiv(NumberToDouble(a), NumberToDouble(b)));
      } else {
        // Currency with integers or Currency: (A / B) x 10000 on the counts.
        __int128 x = CountOf(a), y = CountOf(b);
        if (y == 0) {
          if (x == 0) RaiseInvalidOp();
          RaiseZeroDivide();
        }
        // x < 2^78, so x * 10000 < 2^92.
        StoreCurrency(out, DivRoundEven(x * 10000, y));
      }
      return;

    default: break;
  }

  // Integer operations: reals and Currency are rounded to integers first.
  __int128 x = NumberToInteger(a), y = NumberToInteger(b);
  bool int_narrow = narrow && a.form == Number::Int && b.form == Number::Int;
  switch (op) {
    case VarOp::IntDiv:
    case VarOp::Mod:
      if (y == 0) RaiseDivByZero();
      StoreInteger(out, op == VarOp::IntDiv ? x / y : x % y, int_narrow);
      return;
    case VarOp::And:
    case VarOp::Or:
    case VarOp::Xor: {
      auto px = static_cast<uint64_t>(x), py = static_cast<uint64_t>(y);
      uint64_t r = op == VarOp::And ? (px & py) : op == VarOp::Or ? (px | py) : (px ^ py);
      bool u = a.unsigned64 || b.unsigned64 || x > INT64_MAX || y > INT64_MAX;
      StoreBits(out, r, u, int_narrow);
      return;
    }
    case VarOp::Shl:
    case VarOp::Shr: {
      auto px = static_cast<uint64_t>(x);
      unsigned count = static_cast<unsigned>(static_cast<uint64_t>(y) & 63);
      uint64_t r = op == VarOp::Shl ? px << count : px >> count;
      StoreBits(out, r, a.unsigned64 || x > INT64_MAX, int_narrow);
      return;
    }
    default: RaiseUnsupported();
  }
}

// Strings joined; Empty counts as ''.
void Concat(ScopedVariant& out, const Variant& a, Kind ka, const Variant& b, Kind kb) {
  Variant* r = out.get();
  if (ka == Kind::Empty || kb == Kind::Empty) {
    VarCopy(r, ka == Kind::Empty ? &b : &a);
    return;
  }
  if (ka == Kind::Str8 && kb == Kind::Str8) {
    void* slot = nullptr;
    AStrConcat(&slot, &a.VString, &b.VString);
    r->VType = VarString;
    r->VString = slot;
    return;
  }
  UnicodeString s = AsUnicode(a) + AsUnicode(b);
  r->VType = VarOleStr;
  r->VString = s.Detach();
}

// Whether LEFT op RIGHT, computed as a Double, is a date: a date plus or
// minus a number (or Empty), a number plus or minus a date, and the sum of
// two dates; the difference of two dates is a number of days.
bool GivesDate(const Variant& a, Kind ka, const Variant& b, Kind kb, VarOp op) {
  if (op != VarOp::Add && op != VarOp::Sub) return false;
  const bool da = a.VType == VarDate, db = b.VType == VarDate;
  if (da && db) return op == VarOp::Add;
  auto number = [](Kind k) { return k == Kind::Int || k == Kind::Real || k == Kind::Cur || k == Kind::Empty; };
  return (da && number(kb)) || (db && number(ka));
}

void Commit(void* dest, ScopedVariant& result) {
  Variant old = Load(dest);
  Store(dest, result.Release());
  ScopedVariant holder;
  Store(holder.get(), old);  // released when the holder goes
}

}  // namespace

void VarBinaryOp(void* dest, const void* left, const void* right, VarOp op) {
  Variant a = Load(left), b = Load(right);
  Kind ka = KindOf(a.VType), kb = KindOf(b.VType);
  if (ka == Kind::Other || kb == Kind::Other) RaiseUnsupported();
  ScopedVariant result;
  if (ka == Kind::Null || kb == Kind::Null) {
    VarSetNull(result.get());
  } else if (op == VarOp::Add && (IsString(ka) || IsString(kb)) && (IsString(ka) || ka == Kind::Empty) &&
             (IsString(kb) || kb == Kind::Empty)) {
    Concat(result, a, ka, b, kb);
  } else if (ka == Kind::Bool && kb == Kind::Bool && (op == VarOp::And || op == VarOp::Or || op == VarOp::Xor)) {
    bool x = a.VBoolean != 0, y = b.VBoolean != 0;
    StoreBool(*result.get(), op == VarOp::And ? (x && y) : op == VarOp::Or ? (x || y) : (x != y));
  } else {
    Number x = ToNumber(a), y = ToNumber(b);
    Arithmetic(*result.get(), x, y, op);
    if ((a.VType == VarDate || b.VType == VarDate) && GivesDate(a, ka, b, kb, op)) result.get()->VType = VarDate;
  }
  Commit(dest, result);
}

namespace {

// A one-operand operation: Null gives Null, codes this layer does not
// compute with are unsupported, anything else goes to COMPUTE(out, a, kind).
template <class Compute>
void UnaryOp(void* dest, const void* src, Compute compute) {
  Variant a = Load(src);
  Kind k = KindOf(a.VType);
  if (k == Kind::Other) RaiseUnsupported();
  ScopedVariant result;
  if (k == Kind::Null) {
    VarSetNull(result.get());
  } else {
    compute(*result.get(), a, k);
  }
  Commit(dest, result);
}

}  // namespace

void VarNot(void* dest, const void* src) {
  UnaryOp(dest, src, [](Variant& out, const Variant& a, Kind k) {
    if (k == Kind::Bool) {
      StoreBool(out, a.VBoolean == 0);
      return;
    }
    Number n = ToNumber(a);
    __int128 x = NumberToInteger(n);
    StoreBits(out, ~static_cast<uint64_t>(x), n.unsigned64 || x > INT64_MAX, n.narrow && n.form == Number::Int);
  });
}

void VarNeg(void* dest, const void* src) {
  UnaryOp(dest, src, [](Variant& out, const Variant& a, Kind) {
    Number n = ToNumber(a);
    switch (n.form) {
      case Number::Int: StoreInteger(out, -n.i, n.narrow); break;
      case Number::Real: StoreDouble(out, -n.d); break;
      default: StoreCurrency(out, -static_cast<__int128>(n.cur)); break;
    }
  });
}

}  // namespace vantrel
