// The dynamic-array routines of the system library: one template per
// routine over the element kinds char (TCharArray), uint8_t (TBooleanArray),
// AnsiString (TStringArray) and int32_t (TLongintArray); the Longint
// statistics, the geometric mean over TExtendedArray (10-byte elements) and
// StrToArray.  Arrays are changed only through the array's own
// reference-counted operations.
#include <cmath>
#include <cstdint>
#include <cstring>
#include <string>
#include <type_traits>

#include "engine/base/native_args.h"
#include "engine/compiler/syslib_natives.h"
#include "rtl/convert.h"
#include "rtl/dynarray.h"
#include "rtl/fpcheck.h"
#include "rtl/math_ext.h"

namespace vantrel {
using namespace native;

namespace {

template <typename T>
DynArrayOf<T> ArrArg(PParamArray Params, int Index) {
  return DynArrayOf<T>::FromSlot(Params[Index]);
}

// Whether an element counts as set (for ArrayAll).
template <typename T>
bool IsSet(const T& v) {
  if constexpr (std::is_same_v<T, AnsiString>) {
    return !v.IsEmpty();
  } else if constexpr (std::is_same_v<T, int32_t>) {
    return v >= 1;
  } else {
    return v != 0;
  }
}

template <typename T>
bool SameElement(const T& a, const T& b) {
  if constexpr (std::is_same_v<T, AnsiString>) {
    return a.View() == b.View();
  } else {
    return a == b;
  }
}

template <typename T>
T ValueArg(PParamArray Params, int Index) {
  if constexpr (std::is_same_v<T, AnsiString>) {
    return AnsiString::FromSlot(Params[Index]);
  } else {
    return Arg<T>(Params, Index);
  }
}

template <typename T>
std::string ElementText(const T& v) {
  if constexpr (std::is_same_v<T, AnsiString>) {
    return std::string(v.View());
  } else {
    return IntToStr(v);
  }
}

}  // namespace

template <typename T>
void _ZaroArrayAll(PParamArray Params, void* Result) {
  bool all = true;
  for (const T& v : ArrArg<T>(Params, 0)) all = all && IsSet(v);
  PutBoolean(Result, all);
}
template <typename T>
void _ZaroArrayAny(PParamArray Params, void* Result) {
  bool any = false;
  for (const T& v : ArrArg<T>(Params, 0)) any = any || IsSet(v);
  PutBoolean(Result, any);
}
template <typename T>
void _ZaroArrayConcat(PParamArray Params, void* Result) {
  const DynArrayOf<T> a = ArrArg<T>(Params, 0), b = ArrArg<T>(Params, 1);
  DynArrayOf<T> out(a.Length() + b.Length());
  if (out.Length() > 0) {
    T* e = out.Mutable();
    int64_t k = 0;
    for (const T& v : a) e[k++] = v;
    for (const T& v : b) e[k++] = v;
  }
  out.StoreTo(Result);
}
template <typename T>
void _ZaroArrayIndexOf(PParamArray Params, void* Result) {
  const T value = ValueArg<T>(Params, 0);
  const DynArrayOf<T> arr = ArrArg<T>(Params, 1);
  int32_t found = -1;
  for (int64_t i = 0; i < arr.Length(); ++i) {
    if (SameElement(arr[i], value)) found = static_cast<int32_t>(i);
  }
  Put<int32_t>(Result, found);
}
template <typename T>
void _ZaroArrayJoin(PParamArray Params, void* Result) {
  std::string out;
  bool first = true;
  for (const T& v : ArrArg<T>(Params, 0)) {
    if (!first) out += ',';
    first = false;
    out += ElementText(v);
  }
  PutStr(Result, out);
}
template <typename T>
void _ZaroArrayPop(PParamArray Params) {
  const int64_t n = DynArrayLength(DynArraySlotGet(Params[0]));
  if (n > 0) DynArraySetLength(Params[0], n - 1, DynArrayElementInfoFor<T>());
}
template <typename T>
void _ZaroArrayPush(PParamArray Params) {
  const T value = ValueArg<T>(Params, 0);  // a copy: the value may be an element
  const int64_t n = DynArrayLength(DynArraySlotGet(Params[1]));
  DynArraySetLength(Params[1], n + 1, DynArrayElementInfoFor<T>());
  static_cast<T*>(DynArrayUnique(Params[1], DynArrayElementInfoFor<T>()))[n] = value;
}
template <typename T>
void _ZaroArrayShift(PParamArray Params, void* Result) {
  const int64_t n = DynArrayLength(DynArraySlotGet(Params[0]));
  if (n == 0) {
    if constexpr (std::is_same_v<T, AnsiString>) {
      PutStr(Result, "");
    } else {
      Put<T>(Result, T{});
    }
    return;
  }
  T* e = static_cast<T*>(DynArrayUnique(Params[0], DynArrayElementInfoFor<T>()));
  const T first = e[0];
  for (int64_t i = 0; i + 1 < n; ++i) e[i] = e[i + 1];
  DynArraySetLength(Params[0], n - 1, DynArrayElementInfoFor<T>());
  if constexpr (std::is_same_v<T, AnsiString>) {
    first.StoreTo(Result);
  } else {
    Put<T>(Result, first);
  }
}

// ---- Longint statistics -----------------------------------------------------------------

void _ZaroArrayMin(PParamArray Params, void* Result) {
  const DynArrayOf<int32_t> arr = ArrArg<int32_t>(Params, 0);
  int32_t m = arr.Length() ? arr[0] : 0;
  for (const int32_t v : arr) m = v < m ? v : m;
  Put<int32_t>(Result, m);
}
void _ZaroArrayMax(PParamArray Params, void* Result) {
  const DynArrayOf<int32_t> arr = ArrArg<int32_t>(Params, 0);
  int32_t m = arr.Length() ? arr[0] : 0;
  for (const int32_t v : arr) m = v > m ? v : m;
  Put<int32_t>(Result, m);
}
namespace {
int32_t WrappingSum(const DynArrayOf<int32_t>& arr) {
  uint32_t sum = 0;
  for (const int32_t v : arr) sum += static_cast<uint32_t>(v);
  return static_cast<int32_t>(sum);
}
}  // namespace
void _ZaroArraySum(PParamArray Params, void* Result) { Put<int32_t>(Result, WrappingSum(ArrArg<int32_t>(Params, 0))); }
void _ZaroArrayAvg(PParamArray Params, void* Result) {
  const DynArrayOf<int32_t> arr = ArrArg<int32_t>(Params, 0);
  const int64_t n = arr.Length();
  Put<int32_t>(Result, n == 0 ? 0 : static_cast<int32_t>(WrappingSum(arr) / n));
}
// The product of the elements (Extended), then e ^ (ln(product) * r) with
// r = 1 / count in Double; 1 for an empty array.  Each step raises as the
// script's own arithmetic and the math unit's Ln and Exp do: an overflowing
// product, the logarithm of zero or of a negative product.
void _ZaroArrayGeoAvg(PParamArray Params, void* Result) {
  const void* block = DynArraySlotGet(Params[0]);
  const int64_t n = DynArrayLength(block);
  if (n == 0) {
    StoreExtended(Result, 1.0L);
    return;
  }
  Extended product = 1.0L;
  for (int64_t i = 0; i < n; ++i)
    product = CheckedMul(product, LoadExtended(static_cast<const char*>(block) + i * kExtendedSize));
  const double r = 1.0 / static_cast<double>(n);
  StoreExtended(Result, MathExp(CheckedMul(MathLn(product), static_cast<Extended>(r))));
}
void _ZaroPosStringArray(PParamArray Params, void* Result) {
  const std::string_view src = ArgStr(Params, 0);
  const DynArrayOf<AnsiString> arr = ArrArg<AnsiString>(Params, 1);
  int32_t found = -1;
  for (int64_t i = 0; i < arr.Length(); ++i) {
    const std::string_view v = arr[i].View();
    if (!v.empty() && src.find(v) != std::string_view::npos) found = static_cast<int32_t>(i);
  }
  Put<int32_t>(Result, found);
}

// StrToArray: as many elements as commas plus one, the text without its
// first and last character cut at each ", ".  An empty piece gives '', #0
// or 0.
template <typename T>
void _ZaroStrToArray(PParamArray Params) {
  std::string rest(ArgStr(Params, 0));
  int64_t count = 1;
  for (const char c : rest) count += c == ',';
  rest = rest.size() >= 2 ? rest.substr(1, rest.size() - 2) : std::string();
  DynArrayOf<T> out(count);
  T* e = out.Mutable();
  for (int64_t i = 0; i < count; ++i) {
    const std::string piece = FetchDelimited(rest, ", ");
    if constexpr (std::is_same_v<T, AnsiString>) {
      e[i] = AnsiString(piece);
    } else if constexpr (std::is_same_v<T, char>) {
      e[i] = piece.empty() ? '\0' : piece[0];
    } else {
      // A number beyond a Double's range is no Double: 0, as for any text
      // that is none (not an infinity that spreads through the arithmetic).
      double v = 0;
      e[i] = TryStrToDouble(piece, v) ? v : 0.0;
    }
  }
  out.StoreTo(Params[1]);
}

template void _ZaroArrayAll<char>(PParamArray, void*);
template void _ZaroArrayAll<uint8_t>(PParamArray, void*);
template void _ZaroArrayAll<AnsiString>(PParamArray, void*);
template void _ZaroArrayAll<int32_t>(PParamArray, void*);
template void _ZaroArrayAny<char>(PParamArray, void*);
template void _ZaroArrayAny<uint8_t>(PParamArray, void*);
template void _ZaroArrayAny<AnsiString>(PParamArray, void*);
template void _ZaroArrayAny<int32_t>(PParamArray, void*);
template void _ZaroArrayConcat<AnsiString>(PParamArray, void*);
template void _ZaroArrayConcat<int32_t>(PParamArray, void*);
template void _ZaroArrayIndexOf<char>(PParamArray, void*);
template void _ZaroArrayIndexOf<AnsiString>(PParamArray, void*);
template void _ZaroArrayIndexOf<int32_t>(PParamArray, void*);
template void _ZaroArrayJoin<AnsiString>(PParamArray, void*);
template void _ZaroArrayJoin<int32_t>(PParamArray, void*);
template void _ZaroArrayPop<AnsiString>(PParamArray);
template void _ZaroArrayPop<int32_t>(PParamArray);
template void _ZaroArrayPush<AnsiString>(PParamArray);
template void _ZaroArrayPush<int32_t>(PParamArray);
template void _ZaroArrayShift<AnsiString>(PParamArray, void*);
template void _ZaroArrayShift<int32_t>(PParamArray, void*);
template void _ZaroStrToArray<AnsiString>(PParamArray);
template void _ZaroStrToArray<char>(PParamArray);
template void _ZaroStrToArray<double>(PParamArray);

}  // namespace vantrel
