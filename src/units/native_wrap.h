// Natives generated from a C++ signature.  NativeProc<&F> / NativeFunc<&F>
// read every argument of F at the width of its C++ type, call F, write the
// var arguments back and then the result, each at its declared width:
//   bool           a one-byte Boolean (1/0)         ScriptEvalBool  an EvalBool, four bytes (-1/0)
//   (u)int8..64    1, 2, 4 or 8 bytes               long double  a 10-byte Extended
//   double         a Double                         char      one byte
//   std::string_view  a string argument (a view of the script's block)
//   std::string    a string result (or a var string as std::string&)
//   T*             a pointer value (PChar and the like)
//   RawArg         the argument's address itself (untyped var, arrays by var)
//   ExtendedArray  a TExtendedArray argument (elements of 10 bytes)
//   StringArray    a TStringArray argument; StringList a TStringArray result
// A reference parameter T& is a var/out argument: read, handed to F, written
// back after F returns.  Nothing is written when F raises.
#pragma once

#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>
#include <tuple>
#include <type_traits>
#include <utility>
#include <vector>

#include "engine/base/types.h"
#include "rtl/dynarray.h"
#include "rtl/extended.h"
#include "rtl/strings.h"

namespace vantrel::units {

// A four-byte yes-or-no result: -1 for true, 0 for false.  (The engine's own
// EvalBool is a plain int32_t; this type tells the wrapper to write -1.)
struct ScriptEvalBool {
  bool Value;
};

// The address of an argument, unread (untyped var parameters, var arrays).
struct RawArg {
  void* Address;
};

// The script's elements of a TExtendedArray, widened to long double.
struct ExtendedArray {
  std::vector<long double> Items;
};
// The engine stores an Extended in 10 bytes, arrays included.
inline constexpr std::size_t kExtendedElemSize = 10;
static_assert(ZaroTypeSize[ltExtended] == static_cast<int32_t>(kExtendedElemSize));
static_assert(ZaroTypeSize[ltVariant] == 24 && ZaroTypeSize[ltLargeSet] == 32);

// A TStringArray argument as views of its elements.
struct StringArray {
  std::vector<std::string_view> Items;
};
// A TStringArray result.
struct StringList {
  std::vector<std::string> Items;
};

namespace wrap_detail {

template <class T>
struct Conv {
  static_assert(std::is_trivially_copyable_v<T>, "no conversion for this argument type");
  using H = T;
  static H Load(void* a) {
    T v;
    std::memcpy(&v, a, sizeof v);
    return v;
  }
  static void Store(void* a, const T& v) { std::memcpy(a, &v, sizeof v); }
};
template <>
struct Conv<bool> {
  using H = bool;
  static H Load(void* a) { return *static_cast<const uint8_t*>(a) != 0; }
  static void Store(void* a, bool v) { *static_cast<uint8_t*>(a) = v ? 1 : 0; }
};
template <>
struct Conv<ScriptEvalBool> {
  using H = ScriptEvalBool;
  static H Load(void* a) {
    int32_t v;
    std::memcpy(&v, a, sizeof v);
    return ScriptEvalBool{v != 0};
  }
  static void Store(void* a, ScriptEvalBool v) {
    const int32_t x = v.Value ? -1 : 0;
    std::memcpy(a, &x, sizeof x);
  }
};
template <>
struct Conv<long double> {
  using H = long double;
  static H Load(void* a) { return LoadExtended(a); }
  static void Store(void* a, long double v) { StoreExtended(a, v); }
};
template <>
struct Conv<std::string_view> {
  using H = std::string_view;
  static H Load(void* a) { return AStrView(a); }
};
template <>
struct Conv<std::string> {
  using H = std::string;
  static H Load(void* a) { return std::string(AStrView(a)); }
  static void Store(void* a, const std::string& v) { AStrSetText(a, v); }
};
template <>
struct Conv<RawArg> {
  using H = RawArg;
  static H Load(void* a) { return RawArg{a}; }
};
// The elements of the dynamic array in slot a, each read from its cell of
// ElemSize bytes by LoadItem.
template <class Array, std::size_t ElemSize, class LoadItem>
Array LoadDynArray(void* a, LoadItem load_item) {
  const void* block = DynArraySlotGet(a);
  const int64_t n = DynArrayLength(block);
  Array r;
  r.Items.reserve(static_cast<std::size_t>(n));
  for (int64_t i = 0; i < n; ++i) r.Items.push_back(load_item(static_cast<const char*>(block) + i * ElemSize));
  return r;
}
template <>
struct Conv<ExtendedArray> {
  using H = ExtendedArray;
  static H Load(void* a) {
    return LoadDynArray<ExtendedArray, kExtendedElemSize>(a, [](const char* p) { return LoadExtended(p); });
  }
};
template <>
struct Conv<StringArray> {
  using H = StringArray;
  static H Load(void* a) {
    return LoadDynArray<StringArray, sizeof(void*)>(a, [](const char* p) { return AStrView(p); });
  }
};
template <>
struct Conv<StringList> {
  static void Store(void* a, const StringList& v) {
    DynArrayOf<AnsiString> arr(static_cast<int64_t>(v.Items.size()));
    if (!v.Items.empty()) {
      AnsiString* e = arr.Mutable();
      for (std::size_t i = 0; i < v.Items.size(); ++i) AStrSetText(&e[i], v.Items[i]);
    }
    arr.StoreTo(a);
  }
};

// Value parameters: read, handed over; reference parameters also written back.
template <class P>
struct Param {
  using C = Conv<std::remove_cvref_t<P>>;
  using H = typename C::H;
  static H Load(void* a) { return C::Load(a); }
  static void Back(void*, H&) {}
};
template <class T>
  requires(!std::is_const_v<T>)
struct Param<T&> {
  using C = Conv<T>;
  using H = typename C::H;
  static H Load(void* a) { return C::Load(a); }
  static void Back(void* a, H& h) { C::Store(a, h); }
};

template <class F>
struct Sig;
template <class R, class... A>
struct Sig<R (*)(A...)> {
  using Result = R;
  using Args = std::tuple<A...>;
  static constexpr std::size_t N = sizeof...(A);
};

template <auto Fn, std::size_t... I>
void Call(PParamArray P, void* Res, std::index_sequence<I...>) {
  using S = Sig<decltype(Fn)>;
  using R = typename S::Result;
  std::tuple<typename Param<std::tuple_element_t<I, typename S::Args>>::H...> h{
      Param<std::tuple_element_t<I, typename S::Args>>::Load(P[I])...};
  if constexpr (std::is_void_v<R>) {
    Fn(std::get<I>(h)...);
    (Param<std::tuple_element_t<I, typename S::Args>>::Back(P[I], std::get<I>(h)), ...);
    (void)Res;
  } else {
    R r = Fn(std::get<I>(h)...);
    (Param<std::tuple_element_t<I, typename S::Args>>::Back(P[I], std::get<I>(h)), ...);
    Conv<R>::Store(Res, r);
  }
}

}  // namespace wrap_detail

template <auto Fn>
void NativeProc(PParamArray P) {
  using S = wrap_detail::Sig<decltype(Fn)>;
  wrap_detail::Call<Fn>(P, nullptr, std::make_index_sequence<S::N>{});
}
template <auto Fn>
void NativeFunc(PParamArray P, void* Res) {
  using S = wrap_detail::Sig<decltype(Fn)>;
  wrap_detail::Call<Fn>(P, Res, std::make_index_sequence<S::N>{});
}

}  // namespace vantrel::units

// Table rows: X_FUNC("Decl", CppFunction) / X_PROC("Decl", CppFunction).
#define VANTREL_UNIT_FUNC(TEXT, FN) \
  ::vantrel::TUnitRow{::vantrel::EUnitRowKind::Function, TEXT, nullptr, \
                      reinterpret_cast<void*>(&::vantrel::units::NativeFunc<&FN>), 0, 0.0L}
#define VANTREL_UNIT_PROC(TEXT, FN) \
  ::vantrel::TUnitRow{::vantrel::EUnitRowKind::Procedure, TEXT, nullptr, \
                      reinterpret_cast<void*>(&::vantrel::units::NativeProc<&FN>), 0, 0.0L}
// A hand-written native of the usual shape.
#define VANTREL_UNIT_FUNC_RAW(TEXT, FN) \
  ::vantrel::TUnitRow{::vantrel::EUnitRowKind::Function, TEXT, nullptr, reinterpret_cast<void*>(&FN), 0, 0.0L}
#define VANTREL_UNIT_PROC_RAW(TEXT, FN) \
  ::vantrel::TUnitRow{::vantrel::EUnitRowKind::Procedure, TEXT, nullptr, reinterpret_cast<void*>(&FN), 0, 0.0L}
