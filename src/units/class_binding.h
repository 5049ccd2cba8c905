// The machinery of the class bindings: the declaration list a unit's
// REGISTER_ routine walks, the handle checks every wrapper goes through,
// and the templates that make a native wrapper from a C++ method.  See the
// top of classes_unit.cpp for how to write a class binding.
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
#include "engine/compiler/syslib_native_args.h"
#include "rtl/exceptions.h"
#include "rtl/object.h"
#include "rtl/strings.h"

namespace vantrel {

class TZaroCompiler;

// ---------------------------------------------------------------------------
// Declaration lists.

struct TClassDeclaration {
  enum Kind {
    Class,      // Name over the parent class Text ("type " + Text)
    Type,       // Name = Text
    StringType, // Name: a copy of the AnsiString base type
    Procedure,  // header Text (without "procedure"), native Address
    Function,   // header Text (without "function"), native Address
    Constant,   // Name of script type Text ("Variant", "Cardinal" or "Longint") holding Value
    Heading,    // a complete heading Text ("procedure X.Free();"), native Address
  } DeclKind;
  std::string Text;
  std::string Name;
  void* Address = nullptr;
  int64_t Value = 0;
};
using TClassDeclarations = std::vector<TClassDeclaration>;

// Declares every row on C, in order.
void RegisterDeclarations(TZaroCompiler& C, const TClassDeclarations& Decls);

// Builders of the rows, so that a list reads like the unit it declares.
class TDeclarationList {
 public:
  explicit TDeclarationList(std::string ClassName) : FClass(std::move(ClassName)) {}
  TDeclarationList& Class(const std::string& Parent);
  TDeclarationList& Type(const std::string& Name, const std::string& Text);
  TDeclarationList& Proc(const std::string& Header, TZaroImportedProc P);
  TDeclarationList& Func(const std::string& Header, TZaroImportedFunc F);
  // The getter and setter pair of a property (nil: not declared), indexed
  // when IndexType is not empty.
  TDeclarationList& Property(const std::string& Item, const std::string& Typ, TZaroImportedFunc Get,
                             TZaroImportedProc Set, const std::string& IndexType = {});
  TDeclarationList& Constant(const std::string& Name, const std::string& Typ, int64_t Value);
  TDeclarationList& StringType(const std::string& Name);
  // A routine from a heading that already begins with "procedure " or
  // "function ".
  TDeclarationList& Heading(const std::string& Text, void* Native);
  TClassDeclarations Take() { return std::move(FRows); }

 private:
  std::string FClass;
  TClassDeclarations FRows;
};

// ---------------------------------------------------------------------------
// Handles.  A handle variable holds the address of a run-time object (as a
// TObject*) or nil.

inline TObject* HandleAt(const void* Slot) {
  TObject* o;
  std::memcpy(&o, Slot, sizeof o);
  return o;
}
inline void StoreHandle(void* Slot, TObject* O) { std::memcpy(Slot, &O, sizeof O); }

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

// Parts: an object that another native object keeps as its own and hands
// out (a query's data set, a data set's fields).  Free of a part raises
// EInvalidPointer "Invalid pointer operation" while its owner lives; the
// owner frees it.
void MarkPart(const TObject* Part, const TObject* Owner);
// True while Obj is a part of a live owner.
bool IsOwnedPart(const TObject* Obj);

// Init: stores Obj into the handle variable (its old value is not freed).
inline void InitHandle(PParamArray P, TObject* Obj) { StoreHandle(P[0], Obj); }
// Free: nil does nothing; a freed or foreign address raises EAccessViolation;
// a part raises EInvalidPointer and frees nothing.
void FreeHandle(PParamArray P);

// ---------------------------------------------------------------------------
// Wrappers from C++ signatures.  The C++ parameter and result types must
// have the widths of the declared script types:
//   int32_t Integer/Longint, uint32_t Cardinal/DWord/UInt32, int64_t Int64/PtrInt,
//   uint16_t Word, uint8_t Byte, bool Boolean (1 byte), char Char,
//   std::string / std::string_view string, T& a required object, T* an
//   optional object (and an object result), TObjectAddress an object
//   compared by its address alone, void* Pointer.

// An object argument read as a plain address, never dereferenced (for
// searches by identity, which may look for an object freed meanwhile).
struct TObjectAddress {
  const TObject* Ptr;
};

template <class A>
struct TArgOf {
  static_assert(std::is_arithmetic_v<A> || std::is_same_v<A, void*>, "no reader for this argument type");
  static A Get(PParamArray P, int I) {
    if constexpr (std::is_same_v<A, bool>)
      return syslib::Arg<uint8_t>(P, I) != 0;
    else
      return syslib::Arg<A>(P, I);
  }
};
template <>
struct TArgOf<std::string> {
  static std::string Get(PParamArray P, int I) { return std::string(syslib::ArgStr(P, I)); }
};
template <>
struct TArgOf<std::string_view> {
  static std::string_view Get(PParamArray P, int I) { return syslib::ArgStr(P, I); }
};
template <>
struct TArgOf<TObjectAddress> {
  static TObjectAddress Get(PParamArray P, int I) { return {HandleAt(P[I])}; }
};
template <class T>
struct TArgOf<T*> {
  static T* Get(PParamArray P, int I) { return OptionalArg<T>(P, I); }
};
template <class T>
struct TArgOf<T&> {
  static T& Get(PParamArray P, int I) { return RequiredArg<T>(P, I); }
};

template <class R>
void PutResult(void* Result, R&& V) {
  using D = std::decay_t<R>;
  if constexpr (std::is_same_v<D, bool>)
    syslib::PutBoolean(Result, V);
  else if constexpr (std::is_same_v<D, std::string>)
    AStrSetText(Result, V);  // the native's own text: it cannot share the result slot
  else if constexpr (std::is_same_v<D, std::string_view>)
    syslib::PutStr(Result, V);
  else if constexpr (std::is_same_v<D, const char*>)
    syslib::PutStr(Result, std::string_view(V));
  else if constexpr (std::is_pointer_v<D> && std::is_base_of_v<TObject, std::remove_cv_t<std::remove_pointer_t<D>>>)
    StoreHandle(Result, const_cast<TObject*>(static_cast<const TObject*>(V)));
  else
    syslib::Put<D>(Result, V);
}

template <class F>
struct TSig;
template <class C, class R, class... A>
struct TSig<R (C::*)(A...)> {
  using Self = C;
  using Args = std::tuple<A...>;
  static constexpr bool Member = true;
};
template <class C, class R, class... A>
struct TSig<R (C::*)(A...) const> {
  using Self = C;
  using Args = std::tuple<A...>;
  static constexpr bool Member = true;
};
template <class C, class R, class... A>
struct TSig<R (*)(C&, A...)> {
  using Self = C;
  using Args = std::tuple<A...>;
  static constexpr bool Member = false;
};

// The reader of a C++ parameter type: a reference to a run-time class is
// a required object, const std::string& a string; the rest by value.
template <class A>
struct TArgKey {
  using type = std::remove_cv_t<A>;
};
template <class T>
struct TArgKey<T&> {
  using type = std::conditional_t<std::is_base_of_v<TObject, std::remove_const_t<T>>, std::remove_const_t<T>&,
                                  std::remove_cv_t<T>>;
};
template <class A>
using TArgReader = TArgOf<typename TArgKey<A>::type>;

template <auto F, std::size_t... I>
decltype(auto) InvokeNative(PParamArray P, std::index_sequence<I...>) {
  using S = TSig<decltype(F)>;
  using Args = typename S::Args;
  auto* self = SelfOf<typename S::Self>(P);
  // Every argument is read before the call.
  std::tuple<decltype(TArgReader<std::tuple_element_t<I, Args>>::Get(P, 0))...> args{
      TArgReader<std::tuple_element_t<I, Args>>::Get(P, static_cast<int>(I) + 1)...};
  (void)P;
  if constexpr (S::Member)
    return (self->*F)(std::get<I>(args)...);
  else
    return F(*self, std::get<I>(args)...);
}

// A procedure wrapper of F (a member function, or a function taking the
// object first).
template <auto F>
void Proc(PParamArray P) {
  using S = TSig<decltype(F)>;
  InvokeNative<F>(P, std::make_index_sequence<std::tuple_size_v<typename S::Args>>{});
}
// A function wrapper of F; the result is written at its declared width.
template <auto F>
void Func(PParamArray P, void* Result) {
  using S = TSig<decltype(F)>;
  PutResult(Result, InvokeNative<F>(P, std::make_index_sequence<std::tuple_size_v<typename S::Args>>{}));
}

}  // namespace vantrel
