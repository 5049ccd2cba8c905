// ZaroCast<T>(p): dynamic_cast<T*>(p) for the engine's hot paths.  A
// dynamic_cast that fails, or walks a deep hierarchy, compares type names
// text by text; but for a given most-derived type the answer (null, or the
// offset of the T part) never changes.  Each T keeps a small per-thread
// table from the object's dynamic type to that answer, filled by the real
// dynamic_cast the first time a type is met.
#pragma once

#include <cstddef>
#include <cstdint>
#include <typeinfo>

namespace vantrel {

template <typename T, typename S>
T* ZaroCast(S* P) {
  if (P == nullptr) return nullptr;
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
