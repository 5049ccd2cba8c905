// FastCast<T>(p): dynamic_cast<T*>(p) for the engine's hot paths.  A
// dynamic_cast that fails, or walks a deep hierarchy, compares type names
// text by text; but for a given most-derived type the answer (null, or the
// offset of the T part) never changes.  Each T keeps a small per-thread
// table from the object's dynamic type to that answer, filled by the real
// dynamic_cast the first time a type is met.
//
// A hierarchy can answer the casts it asks most without any table: a class T
// with a non-zero TCastKind<T>::Value is one whose objects (and only they,
// with the dynamic type of the moment, as for dynamic_cast while an object is
// built or torn down) carry that bit in their virtual CastKinds().
#pragma once

#include <cstddef>
#include <cstdint>
#include <type_traits>
#include <typeinfo>

namespace vantrel {

template <typename T>
struct TCastKind {
  static constexpr uint32_t Value = 0;
};

template <typename T, typename S>
T* FastCast(S* P) {
  if (P == nullptr) return nullptr;
  using U = std::remove_cv_t<T>;
  using B = std::remove_cv_t<S>;
  if constexpr (TCastKind<U>::Value != 0 && std::is_base_of_v<B, U> && requires { P->CastKinds(); }) {
    return (P->CastKinds() & TCastKind<U>::Value) != 0 ? static_cast<T*>(P) : nullptr;
  }
  struct TEntry {
    const std::type_info* Type;
    std::ptrdiff_t Offset;
    bool Ok;
  };
  static thread_local TEntry table[16] = {};
  const std::type_info* ti = &typeid(*P);
  TEntry& e = table[(reinterpret_cast<std::uintptr_t>(ti) >> 4) & 15];
  if (e.Type != ti) {
    T* r = dynamic_cast<T*>(P);
    e.Ok = r != nullptr;
    e.Offset = r != nullptr ? reinterpret_cast<const char*>(r) - reinterpret_cast<const char*>(P) : 0;
    e.Type = ti;
    return r;
  }
  if (!e.Ok) return nullptr;
  return reinterpret_cast<T*>(const_cast<char*>(reinterpret_cast<const char*>(P)) + e.Offset);
}

}  // namespace vantrel
