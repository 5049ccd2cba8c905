// Reading the arguments of a native routine and writing its results: the
// one set of C++-to-script converters every native uses (the system
// library's, the engine's built-in operations and the script units').
//
// A native gets PParamArray: P[i] is the address of argument i (for a
// method, P[0] is the address of the variable holding Self).  Every value is
// read through its address with the width of its declared script type
// (memcpy: script storage carries no C++ alignment promise), and a result is
// written once, at the width of the declared result type.
//
// NativeProc<&F> / NativeFunc<&F> make a routine's native from a C++
// function; Proc<&M> / Func<&M> a method's (a member function of a run-time
// class, or a function taking the object first).  The C++ types stand for:
//   bool           a one-byte Boolean (1/0)      ScriptEvalBool  an EvalBool, four bytes (-1/0)
//   (u)int8..64    1, 2, 4 or 8 bytes            long double     a 10-byte Extended
//   double, float  a Double, a Single            char            one byte
//   std::string_view  a string argument (a view of the script's block)
//   std::string    a string (argument copy, result, or var as std::string&)
//   std::u16string_view  a WideString/UnicodeString argument
//   an enumeration its 32-bit ordinal           VariantArg  a Variant argument's address
//   const char*    a string result
//   T* (T a run-time class)  an object that may be nil (and an object result)
//   T& (T a run-time class)  an object that must be there
//   TObjectAddress an object compared by its address alone, never dereferenced
//   T* (another T) a pointer value (PChar, Pointer)
//   RawArg         the argument's address itself (untyped var, arrays by var)
//   ExtendedArray  a TExtendedArray argument (elements of 10 bytes)
//   Int32Array     an `array of Int32` argument
//   StringArray    a TStringArray argument; StringList a TStringArray result
// Any other non-const reference parameter T& is a var/out argument: read,
// handed to F, written back after F returns.  Nothing is written when F
// raises.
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
#include "rtl/exceptions.h"
#include "rtl/extended.h"
#include "rtl/object.h"
#include "rtl/strings.h"
#include "rtl/variant.h"

namespace vantrel {

// ---------------------------------------------------------------------------
// Plain reads and writes, for hand-written natives.

namespace native {

template <typename T>
inline T Arg(PParamArray Params, int Index) {
  static_assert(std::is_trivially_copyable_v<T> && !std::is_same_v<T, long double>,
                "read an Extended with ArgExtended");
  T v;
  std::memcpy(&v, Params[Index], sizeof v);
  return v;
}
template <typename T>
inline void Put(void* Dest, T v) {
  static_assert(std::is_trivially_copyable_v<T> && !std::is_same_v<T, long double>,
                "write an Extended with PutExtended");
  std::memcpy(Dest, &v, sizeof v);
}
inline Extended ArgExtended(PParamArray Params, int Index) { return LoadExtended(Params[Index]); }
inline void PutExtended(void* Dest, Extended v) { StoreExtended(Dest, v); }
// A string argument as a view; valid while the argument is not written.
inline std::string_view ArgStr(PParamArray Params, int Index) { return AStrView(Params[Index]); }
// "Boolean" is one byte holding 1 or 0; "EvalBool" four bytes, -1 or 0.
inline void PutBoolean(void* Dest, bool v) { Put<uint8_t>(Dest, v ? 1 : 0); }
inline void PutEvalBool(void* Dest, bool v) { Put<int32_t>(Dest, v ? -1 : 0); }
// A string result or var argument.  TEXT may be a view of the slot's own
// characters: AStrSetText makes the new block before it releases the old.
inline void PutStr(void* Slot, std::string_view Text) { AStrSetText(Slot, Text); }

// A Variant result: the slot takes V's value over; its old value is
// released.
inline void PutVariant(void* Result, ScopedVariant& V) {
  const Variant owned = V.Release();
  VarClear(Result);
  std::memcpy(Result, &owned, sizeof owned);
}

}  // namespace native

// ---------------------------------------------------------------------------
// Objects.  A handle variable holds the address of a run-time object (as a
// TObject*) or nil.

inline TObject* HandleAt(const void* Slot) {
  TObject* o;
  std::memcpy(&o, Slot, sizeof o);
  return o;
}
// An Init's new object and an object result are stored here: the object is
// then one the script may free (TObjectTrail::NoteHandedOut).
inline void StoreHandle(void* Slot, TObject* O) {
  TObjectTrail::NoteHandedOut(O);
  std::memcpy(Slot, &O, sizeof O);
}

// The live object of class T behind O: nil or not alive raises
// EAccessViolation "Access violation"; another class raises EInvalidCast.
template <class T>
T* LiveObject(TObject* O) {
  if (O == nullptr || !TObject::IsLive(O)) throw EAccessViolation();
  T* t = dynamic_cast<T*>(O);
  if (t == nullptr) throw EInvalidCast();
  return t;
}
// Self: argument 0 is the address of the handle variable.
template <class T>
T* SelfOf(PParamArray P) {
  return LiveObject<T>(HandleAt(P[0]));
}
// An object argument that must be there: nil or freed raises EObjectCheck
// "Object reference is nil"; another class EInvalidCast.
template <class T>
T& RequiredArg(PParamArray P, int I) {
  TObject* o = HandleAt(P[I]);
  if (o == nullptr || !TObject::IsLive(o)) throw EObjectCheck();
  T* t = dynamic_cast<T*>(o);
  if (t == nullptr) throw EInvalidCast();
  return *t;
}
// An object argument that may be nil; a freed one raises EObjectCheck.
template <class T>
T* OptionalArg(PParamArray P, int I) {
  TObject* o = HandleAt(P[I]);
  if (o == nullptr) return nullptr;
  if (!TObject::IsLive(o)) throw EObjectCheck();
  T* t = dynamic_cast<T*>(o);
  if (t == nullptr) throw EInvalidCast();
  return t;
}

// ---------------------------------------------------------------------------
// Argument and result kinds that a C++ type alone does not say.

// A four-byte yes-or-no value: -1 for true, 0 for false.  (The engine's own
// EvalBool is a plain int32_t; this type tells the wrapper to write -1.)
struct ScriptEvalBool {
  bool Value;
};

// The address of an argument, unread (untyped var parameters, var arrays).
struct RawArg {
  void* Address;
};

// A Variant argument: the address of the script's 24-byte value.
struct VariantArg {
  const void* Value;
};

// An object argument read as a plain address, never dereferenced (for
// searches by identity, which may look for an object freed meanwhile).
struct TObjectAddress {
  const TObject* Ptr;
};

// The script's elements of a TExtendedArray, widened to long double.
struct ExtendedArray {
  std::vector<long double> Items;
};
// The engine stores an Extended in 10 bytes, arrays included.
inline constexpr std::size_t kExtendedElemSize = 10;
static_assert(ZaroTypeSize[ltExtended] == static_cast<int32_t>(kExtendedElemSize));
static_assert(ZaroTypeSize[ltVariant] == 24 && ZaroTypeSize[ltLargeSet] == 32);

// An `array of Int32` argument, widened to 64 bits.
struct Int32Array {
  std::vector<int64_t> Items;
};
// A TStringArray argument as views of its elements.
struct StringArray {
  std::vector<std::string_view> Items;
};
// A TStringArray result.
struct StringList {
  std::vector<std::string> Items;
};

// ---------------------------------------------------------------------------
// The converters: Conv<T>::Load reads a T from the address of an argument,
// Conv<T>::Store writes one to the address of a var argument or a result.

namespace native {

template <class T>
inline constexpr bool kIsObject = std::is_base_of_v<TObject, std::remove_cv_t<T>>;

template <class T>
struct Conv {
  static_assert(std::is_trivially_copyable_v<T>, "no conversion for this argument type");
  using H = T;
  static H Load(const void* a) {
    T v;
    std::memcpy(&v, a, sizeof v);
    return v;
  }
  static void Store(void* a, const T& v) { std::memcpy(a, &v, sizeof v); }
};
template <>
struct Conv<bool> {
  using H = bool;
  static H Load(const void* a) { return *static_cast<const uint8_t*>(a) != 0; }
  static void Store(void* a, bool v) { PutBoolean(a, v); }
};
template <>
struct Conv<ScriptEvalBool> {
  using H = ScriptEvalBool;
  static H Load(const void* a) {
    int32_t v;
    std::memcpy(&v, a, sizeof v);
    return ScriptEvalBool{v != 0};
  }
  static void Store(void* a, ScriptEvalBool v) { PutEvalBool(a, v.Value); }
};
template <>
struct Conv<long double> {
  using H = long double;
  static H Load(const void* a) { return LoadExtended(a); }
  static void Store(void* a, long double v) { StoreExtended(a, v); }
};
template <>
struct Conv<std::string_view> {
  using H = std::string_view;
  static H Load(const void* a) { return AStrView(a); }
  static void Store(void* a, std::string_view v) { PutStr(a, v); }
};
template <>
struct Conv<std::string> {
  using H = std::string;
  static H Load(const void* a) { return std::string(AStrView(a)); }
  // The native's own text: it cannot share the slot's block.
  static void Store(void* a, const std::string& v) { AStrSetText(a, v); }
};
template <>
struct Conv<const char*> {
  static void Store(void* a, const char* v) { PutStr(a, v == nullptr ? std::string_view() : std::string_view(v)); }
};
// An enumeration passes as its 32-bit ordinal; a result is written at the
// width of the C++ enumeration.
template <class T>
  requires std::is_enum_v<T>
struct Conv<T> {
  using H = T;
  static H Load(const void* a) {
    int32_t v;
    std::memcpy(&v, a, sizeof v);
    return static_cast<T>(v);
  }
  static void Store(void* a, T v) { std::memcpy(a, &v, sizeof v); }
};
template <>
struct Conv<std::u16string_view> {
  using H = std::u16string_view;
  static H Load(const void* a) { return UStrView(a); }
};
template <>
struct Conv<VariantArg> {
  using H = VariantArg;
  static H Load(const void* a) { return VariantArg{a}; }
};
template <>
struct Conv<RawArg> {
  using H = RawArg;
  static H Load(void* a) { return RawArg{a}; }
};
template <>
struct Conv<TObjectAddress> {
  using H = TObjectAddress;
  static H Load(const void* a) { return {HandleAt(a)}; }
};
// An object result: its address in the result's handle slot.
template <class T>
  requires kIsObject<T>
struct Conv<T*> {
  static void Store(void* a, T* v) { StoreHandle(a, const_cast<TObject*>(static_cast<const TObject*>(v))); }
};

// The elements of the dynamic array in slot a, each read from its cell of
// ElemSize bytes by LoadItem.
template <class Array, std::size_t ElemSize, class LoadItem>
Array LoadDynArray(const void* a, LoadItem load_item) {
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
  static H Load(const void* a) {
    return LoadDynArray<ExtendedArray, kExtendedElemSize>(a, [](const char* p) { return LoadExtended(p); });
  }
};
template <>
struct Conv<Int32Array> {
  using H = Int32Array;
  static H Load(const void* a) {
    return LoadDynArray<Int32Array, sizeof(int32_t)>(a, [](const char* p) { return int64_t{Conv<int32_t>::Load(p)}; });
  }
};
template <>
struct Conv<StringArray> {
  using H = StringArray;
  static H Load(const void* a) {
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

// How a C++ parameter is read: by value (const T& too); a run-time class
// as an object (T* may be nil, T& must be there); any other T& as a var
// argument, written back after the call.
template <class P>
struct Param {
  using T = std::remove_cvref_t<P>;
  using H = typename Conv<T>::H;
  static H Load(PParamArray A, int I) { return Conv<T>::Load(A[I]); }
  static void Back(PParamArray, int, H&) {}
};
template <class T>
  requires kIsObject<T>
struct Param<T*> {
  using H = T*;
  static H Load(PParamArray A, int I) { return OptionalArg<std::remove_cv_t<T>>(A, I); }
  static void Back(PParamArray, int, H&) {}
};
template <class T>
  requires(!kIsObject<T>)
struct Param<T*> {
  using H = T*;
  static H Load(PParamArray A, int I) { return Arg<T*>(A, I); }
  static void Back(PParamArray, int, H&) {}
};
template <class T>
  requires kIsObject<T>
struct Param<T&> {
  using H = std::reference_wrapper<T>;
  static H Load(PParamArray A, int I) { return RequiredArg<std::remove_cv_t<T>>(A, I); }
  static void Back(PParamArray, int, H&) {}
};
template <class T>
  requires(!kIsObject<T> && !std::is_const_v<T>)
struct Param<T&> {
  using H = typename Conv<T>::H;
  static H Load(PParamArray A, int I) { return Conv<T>::Load(A[I]); }
  static void Back(PParamArray A, int I, H& h) { Conv<T>::Store(A[I], h); }
};

template <class R>
void PutResult(void* Result, R&& V) {
  Conv<std::decay_t<R>>::Store(Result, V);
}

// The shape of a callable: its class (for a method), result and parameters.
template <class F>
struct Sig;
template <class R, class... A>
struct Sig<R (*)(A...)> {
  using Self = void;
  using Result = R;
  using Args = std::tuple<A...>;
};
template <class C, class R, class... A>
struct Sig<R (C::*)(A...)> {
  using Self = C;
  using Result = R;
  using Args = std::tuple<A...>;
};
template <class C, class R, class... A>
struct Sig<R (C::*)(A...) const> {
  using Self = C;
  using Result = R;
  using Args = std::tuple<A...>;
};
// A method written as a function taking the object first.
template <class F>
struct MethodSig;
template <class C, class R, class... A>
struct MethodSig<R (*)(C&, A...)> {
  using Self = C;
  using Result = R;
  using Args = std::tuple<A...>;
};
template <class C, class R, class... A>
struct MethodSig<R (C::*)(A...)> : Sig<R (C::*)(A...)> {};
template <class C, class R, class... A>
struct MethodSig<R (C::*)(A...) const> : Sig<R (C::*)(A...) const> {};

// Reads Self (for a method) and every argument before the call, calls Fn,
// writes the var arguments back and then the result.
template <auto Fn, class S, std::size_t... I>
void Call(PParamArray P, void* Res, std::index_sequence<I...>) {
  using Args = typename S::Args;
  using Self = typename S::Self;
  constexpr int kFirst = std::is_void_v<Self> ? 0 : 1;
  // Self first: a freed object fails before its arguments are read.
  [[maybe_unused]] auto* self = [P] {
    if constexpr (std::is_void_v<Self>)
      return static_cast<void*>(nullptr);
    else
      return SelfOf<Self>(P);
  }();
  std::tuple<typename Param<std::tuple_element_t<I, Args>>::H...> h{
      Param<std::tuple_element_t<I, Args>>::Load(P, static_cast<int>(I) + kFirst)...};
  auto call = [&]() -> decltype(auto) {
    if constexpr (std::is_void_v<Self>)
      return Fn(std::get<I>(h)...);
    else if constexpr (std::is_member_function_pointer_v<decltype(Fn)>)
      return (self->*Fn)(std::get<I>(h)...);
    else
      return Fn(*self, std::get<I>(h)...);
  };
  auto back = [&] { (Param<std::tuple_element_t<I, Args>>::Back(P, static_cast<int>(I) + kFirst, std::get<I>(h)), ...); };
  if constexpr (std::is_void_v<typename S::Result>) {
    (void)Res;
    call();
    back();
  } else {
    decltype(auto) r = call();
    back();
    PutResult(Res, r);
  }
}

template <auto Fn, class S>
void Invoke(PParamArray P, void* Res) {
  Call<Fn, S>(P, Res, std::make_index_sequence<std::tuple_size_v<typename S::Args>>{});
}

}  // namespace native

// A routine's native from F: argument i is F's parameter i.
template <auto Fn>
void NativeProc(PParamArray P) {
  native::Invoke<Fn, native::Sig<decltype(Fn)>>(P, nullptr);
}
template <auto Fn>
void NativeFunc(PParamArray P, void* Res) {
  native::Invoke<Fn, native::Sig<decltype(Fn)>>(P, Res);
}

// A method's native from F (a member function, or a function taking the
// object first): argument 0 is Self, argument i + 1 F's parameter i.
template <auto Fn>
void Proc(PParamArray P) {
  native::Invoke<Fn, native::MethodSig<decltype(Fn)>>(P, nullptr);
}
template <auto Fn>
void Func(PParamArray P, void* Result) {
  native::Invoke<Fn, native::MethodSig<decltype(Fn)>>(P, Result);
}

}  // namespace vantrel
