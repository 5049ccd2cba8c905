/*
 * Implements variants that hold arrays, from creation and element access to resizing, locking and
 * references. NewDescriptor makes a descriptor, its elements are filled, and PutArray then hands
 * it to DEST as its first holder. The element calls go from variant to descriptor with
 * VarArrayDescriptorOf, then to the slot with ElementAt, and ElementView and StoreValue translate
 * between the packed slot and a Variant. Holders is the shared state that decides lifetime:
 * references and the first lock raise it, and Release lowers it. The hooks must be in place before
 * an array variant exists, so VarArrayCreate and VarArrayOfValues call InstallHooks before
 * building one.
 */
#include "rtl/variant_array.h"

#include <cstdlib>
#include <cstring>
#include <limits>
#include <mutex>
#include <string>
#include <vector>

#include "rtl/exceptions.h"

namespace vantrel {

namespace {

[[noreturn]] void Fail(const std::string& what) { throw EVariantError(what); }

bool IsArray(uint16_t code) { return (code & VarArray) != 0; }

// An element slot as a variant of its element type, sharing what it holds.
Variant ElementView(uint16_t type, const void* slot) {
  // The view owns nothing, so callers copy from it, or clear it once on behalf of the slot as
  // ReleaseElement does. Narrow integers pass through a local of their exact type, which settles
  // the sign: the byte FF becomes -1 as VarShortInt but 255 as VarByte.
  Variant v{};
  v.VType = type;
  switch (type) {
    case VarSmallInt: { int16_t x; std::memcpy(&x, slot, 2); v.VInt64 = x; break; }
    case VarInteger: { int32_t x; std::memcpy(&x, slot, 4); v.VInt64 = x; break; }
    case VarSingle: std::memcpy(&v.VSingle, slot, 4); break;
    case VarError: std::memcpy(&v.VError, slot, 4); break;
    case VarBoolean: std::memcpy(&v.VBoolean, slot, 2); break;
    case VarShortInt: { int8_t x; std::memcpy(&x, slot, 1); v.VInt64 = x; break; }
    case VarByte: { uint8_t x; std::memcpy(&x, slot, 1); v.VInt64 = x; break; }
    case VarWord: { uint16_t x; std::memcpy(&x, slot, 2); v.VInt64 = x; break; }
    case VarLongWord: { uint32_t x; std::memcpy(&x, slot, 4); v.VInt64 = x; break; }
    default: std::memcpy(&v.VInt64, slot, 8); break;  // 8-byte values and references
  }
  return v;
}

// Stores the value part of V (already of the element type) into SLOT.
void StoreValue(uint16_t type, void* slot, const Variant& v) {
  // Overwrites the slot without releasing what it held, so a string slot must be released or still
  // zero beforehand. A string pointer moves in together with its reference, and the caller must
  // not clear V afterwards.
  switch (type) {
    case VarSmallInt: case VarBoolean: case VarWord: {
      const uint16_t x = type == VarBoolean ? static_cast<uint16_t>(v.VBoolean) : static_cast<uint16_t>(v.VInt64);
      std::memcpy(slot, &x, 2);
      break;
    }
    case VarInteger: case VarLongWord: { const uint32_t x = static_cast<uint32_t>(v.VInt64); std::memcpy(slot, &x, 4); break; }
    case VarSingle: std::memcpy(slot, &v.VSingle, 4); break;
    case VarError: std::memcpy(slot, &v.VError, 4); break;
    case VarShortInt: case VarByte: { const uint8_t x = static_cast<uint8_t>(v.VInt64); std::memcpy(slot, &x, 1); break; }
    default: std::memcpy(slot, &v.VInt64, 8); break;
  }
}

bool HoldsReference(uint16_t type) { return type == VarOleStr || type == VarVariant; }

// Releases the element in SLOT and leaves it zero.
void ReleaseElement(uint16_t type, void* slot, uint32_t size) {
  if (type == VarVariant) {
    VarClear(slot);
  } else if (type == VarOleStr) {
    Variant v = ElementView(type, slot);
    VarClear(&v);
  }
  // A zero slot holds no reference, so a second release gives nothing up twice, as when
  // VarArrayRedim drops elements and its reallocation then fails.
  std::memset(slot, 0, size);
}

void FreeDescriptor(TVarArrayDescriptor* d) noexcept {
  if (d == nullptr) return;
  // Data is null when NewDescriptor could not allocate it, although ElementCount is already set by
  // then, so the loop needs this test.
  if (HoldsReference(d->ElementType) && d->Data)
    for (int64_t i = 0; i < d->ElementCount; ++i)
      ReleaseElement(d->ElementType, static_cast<char*>(d->Data) + i * d->ElementSize, d->ElementSize);
  std::free(d->Data);
  delete[] d->Bounds;
  delete d;
}

TVarArrayDescriptor* NewDescriptor(uint16_t type, int32_t dims, const TVarArrayBound* bounds) {
  int64_t count = 1;
  for (int32_t i = 0; i < dims; ++i) {
    if (bounds[i].Count < 0) Fail("Invalid variant array bounds");
    // Dividing first keeps the product from overflowing. A zero count skips the division and makes
    // the whole array empty.
    if (bounds[i].Count != 0 && count > std::numeric_limits<int64_t>::max() / bounds[i].Count)
      Fail("Variant array too large");
    count *= bounds[i].Count;
  }
  const uint32_t size = VarArrayElementSize(type);
  if (count > (int64_t{1} << 40) / size) Fail("Variant array too large");
  auto* d = new TVarArrayDescriptor{
      dims, type, size, 0, 1, new TVarArrayBound[static_cast<std::size_t>(dims)], nullptr, count, nullptr};
  std::memcpy(d->Bounds, bounds, sizeof(TVarArrayBound) * static_cast<std::size_t>(dims));
  // At least one element is requested, so a null result means failure even for an empty array. The
  // zero fill lets FreeDescriptor run on an array that is only partly filled.
  d->Data = std::calloc(static_cast<std::size_t>(count > 0 ? count : 1), size);
  if (d->Data == nullptr) {
    FreeDescriptor(d);
    throw EOutOfMemory();
  }
  return d;
}

// A copy of D's array with every element copied by its own rules.
TVarArrayDescriptor* CopyDescriptor(const TVarArrayDescriptor* d) {
  TVarArrayDescriptor* c = NewDescriptor(d->ElementType, d->DimCount, d->Bounds);
  if (!HoldsReference(d->ElementType)) {
    std::memcpy(c->Data, d->Data, static_cast<std::size_t>(d->ElementCount) * d->ElementSize);
    return c;
  }
  try {
    for (int64_t i = 0; i < d->ElementCount; ++i) {
      const char* from = static_cast<const char*>(d->Data) + i * d->ElementSize;
      char* to = static_cast<char*>(c->Data) + i * d->ElementSize;
      if (d->ElementType == VarVariant) {
        VarCopy(to, from);
      } else {
        const Variant src = ElementView(VarOleStr, from);
        // VarCopy gives the temporary its own hold on the string, and Release then passes that
        // hold to the slot without dropping it. If VarCopy throws, the slot is still zero.
        ScopedVariant shared;
        VarCopy(shared.get(), &src);
        const Variant owned = shared.Release();
        StoreValue(VarOleStr, to, owned);
      }
    }
  } catch (...) {
    FreeDescriptor(c);
    throw;
  }
  return c;
}

// Arrays whose last holder went while this thread was freeing another
// array, linked through NextFree.  Freeing an array releases its elements,
// and an element may hold the last reference to a further array (a chain
// made with VarArrayRef is as long as the script likes), so those wait here
// and the outermost Release frees them one after another instead of by
// recursion.
thread_local TVarArrayDescriptor* tPendingArrays = nullptr;
thread_local bool tFreeingArrays = false;

// Drops one holder of D, freeing it with the last.
void Release(TVarArrayDescriptor* d) noexcept {
  if (d == nullptr || --d->Holders != 0) return;
  if (tFreeingArrays) {
    d->NextFree = tPendingArrays;
    tPendingArrays = d;
    return;
  }
  // If A holds the last reference to B, and B the last to C, freeing A queues B, the loop frees B,
  // which queues C, and the next pass frees C.
  tFreeingArrays = true;
  FreeDescriptor(d);
  while (TVarArrayDescriptor* next = tPendingArrays) {
    // The entry is unlinked first, because freeing it deletes the node and may push further arrays
    // onto the list.
    tPendingArrays = next->NextFree;
    FreeDescriptor(next);
  }
  tFreeingArrays = false;
}

void HookClear(Variant& v) {
  if (IsArray(v.VType)) Release(static_cast<TVarArrayDescriptor*>(v.VPointer));
}
void HookCopy(Variant& dest, const Variant& src) {
  if (IsArray(src.VType) && !(src.VType & VarByRef)) {
    dest.VType = src.VType;
    dest.VPointer = CopyDescriptor(static_cast<const TVarArrayDescriptor*>(src.VPointer));
  } else if (IsArray(src.VType)) {
    dest = src;  // another reference to the same array
    if (auto* d = static_cast<TVarArrayDescriptor*>(src.VPointer)) ++d->Holders;
  } else {
    dest = src;  // interfaces and custom codes: bit for bit, as without hooks
  }
}

void InstallHooks() {
  static std::once_flag once;
  std::call_once(once, [] {
    VariantOwnerHooks h;
    h.clear = &HookClear;
    h.copy = &HookCopy;
    SetVariantOwnerHooks(h);
  });
}

// Stores a new array into DEST, releasing DEST's old value afterwards.
void PutArray(void* dest, TVarArrayDescriptor* d) {
  Variant v{};
  v.VType = static_cast<uint16_t>(VarArray | d->ElementType);
  v.VPointer = d;
  // DEST is cleared only now that the new array is complete, so a failed build leaves it unchanged
  // and a build may read from the variant it replaces.
  VarClear(dest);
  std::memcpy(dest, &v, sizeof v);
}

// The first index has stride 1 and each later one the product of the counts before it. With bounds
// 1..3 and 0..1, indices (2, 1) give 1 * 1 + 1 * 3 = 4, the fifth of six elements.
void* ElementAt(const TVarArrayDescriptor* d, std::span<const int64_t> idx) {
  if (static_cast<int64_t>(idx.size()) != d->DimCount) Fail("Wrong number of variant array indices");
  int64_t offset = 0, stride = 1;
  for (int32_t i = 0; i < d->DimCount; ++i) {
    const int64_t rel = idx[static_cast<std::size_t>(i)] - d->Bounds[i].Low;
    if (rel < 0 || rel >= d->Bounds[i].Count) Fail("Variant array index out of bounds");
    offset += rel * stride;
    stride *= d->Bounds[i].Count;
  }
  return static_cast<char*>(d->Data) + offset * d->ElementSize;
}

const TVarArrayBound& BoundOf(const void* v, int32_t dim) {
  const TVarArrayDescriptor* d = VarArrayDescriptorOf(v);
  if (dim < 1 || dim > d->DimCount) Fail("Variant array has no dimension " + std::to_string(dim));
  return d->Bounds[dim - 1];
}

}  // namespace

bool VarTypeIsValidArrayType(uint16_t code) { return (code >= 2 && code <= 13) || (code >= 16 && code <= 21); }
bool VarTypeIsValidElementType(uint16_t code) {
  return VarTypeIsValidArrayType(code) || code == VarString || code == VarUString;
}

// Does not check the code: anything unlisted counts as 8 bytes. The 24 for VarVariant must match
// the size of Variant, as VarCopy works directly on those slots.
uint32_t VarArrayElementSize(uint16_t code) {
  switch (code) {
    case VarSmallInt: case VarBoolean: case VarWord: return 2;
    case VarInteger: case VarSingle: case VarError: case VarLongWord: return 4;
    case VarShortInt: case VarByte: return 1;
    case VarVariant: return 24;
    default: return 8;
  }
}

void VarArrayCreate(void* dest, std::span<const int64_t> Bounds, uint16_t ElementType) {
  if (Bounds.empty() || Bounds.size() % 2 != 0) Fail("Invalid variant array bounds");
  if (!VarTypeIsValidArrayType(ElementType)) Fail("Invalid variant array element type");
  InstallHooks();
  const int32_t dims = static_cast<int32_t>(Bounds.size() / 2);
  std::vector<TVarArrayBound> b(static_cast<std::size_t>(dims));
  for (int32_t i = 0; i < dims; ++i) {
    const int64_t lo = Bounds[2 * static_cast<std::size_t>(i)], hi = Bounds[2 * static_cast<std::size_t>(i) + 1];
    // A high bound one below the low one means an empty dimension: 0 and -1 give a count of 0,
    // while 0 and -2 fail.
    if (hi < lo - 1) Fail("Invalid variant array bounds");
    b[static_cast<std::size_t>(i)] = TVarArrayBound{lo, hi - lo + 1};
  }
  PutArray(dest, NewDescriptor(ElementType, dims, b.data()));
}

void VarArrayOfValues(void* dest, const Variant* Values, std::size_t n) {
  InstallHooks();
  const TVarArrayBound b{0, static_cast<int64_t>(n)};
  TVarArrayDescriptor* d = NewDescriptor(VarVariant, 1, &b);
  try {
    for (std::size_t i = 0; i < n; ++i) VarCopy(static_cast<char*>(d->Data) + i * 24, &Values[i]);
  } catch (...) {
    FreeDescriptor(d);
    throw;
  }
  PutArray(dest, d);
}

TVarArrayDescriptor* VarArrayDescriptorOf(const void* v) {
  Variant x;
  std::memcpy(&x, v, sizeof x);
  if (!IsArray(x.VType) || x.VPointer == nullptr) Fail("Variant is not an array");
  return static_cast<TVarArrayDescriptor*>(x.VPointer);
}

int32_t VarArrayDimCount(const void* v) {
  if (!IsArray(VarType(v))) return 0;
  return VarArrayDescriptorOf(v)->DimCount;
}
int64_t VarArrayLowBound(const void* v, int32_t Dim) { return BoundOf(v, Dim).Low; }
int64_t VarArrayHighBound(const void* v, int32_t Dim) {
  const TVarArrayBound& b = BoundOf(v, Dim);
  return b.Low + b.Count - 1;
}

void VarArrayGetElement(void* dest, const void* v, std::span<const int64_t> Indices) {
  const TVarArrayDescriptor* d = VarArrayDescriptorOf(v);
  const void* slot = ElementAt(d, Indices);
  if (d->ElementType == VarVariant) {
    VarCopy(dest, slot);
  } else {
    const Variant view = ElementView(d->ElementType, slot);
    VarCopy(dest, &view);
  }
}

void VarArraySetElement(void* v, const void* Value, std::span<const int64_t> Indices) {
  TVarArrayDescriptor* d = VarArrayDescriptorOf(v);
  void* slot = ElementAt(d, Indices);
  if (d->ElementType == VarVariant) {
    VarCopy(slot, Value);
    return;
  }
  ScopedVariant converted;
  // Converting comes before the old string is released, so a failed cast leaves the element
  // unchanged. Element types that VarCast has no case for, such as VarError, accept only a value
  // of the same code.
  VarCast(converted.get(), Value, d->ElementType);
  if (d->ElementType == VarOleStr) ReleaseElement(VarOleStr, slot, d->ElementSize);
  const Variant owned = converted.Release();
  StoreValue(d->ElementType, slot, owned);
}

void VarArrayRedim(void* v, int64_t HighBound) {
  TVarArrayDescriptor* d = VarArrayDescriptorOf(v);
  if (d->LockCount > 0) Fail("Variant array is locked");
  // The last dimension varies slowest, so resizing it adds or removes elements only at the end.
  // With bounds 0..2 and 0..1, a new high bound of 3 gives 3 * 4 = 12 elements, of which 6 to 11
  // are new and zero.
  TVarArrayBound& last = d->Bounds[d->DimCount - 1];
  const int64_t newCount = HighBound - last.Low + 1;
  if (newCount < 0) Fail("Invalid variant array bounds");
  const int64_t inner = d->ElementCount / (last.Count == 0 ? 1 : last.Count);
  int64_t innerCount = 1;
  for (int32_t i = 0; i + 1 < d->DimCount; ++i) innerCount *= d->Bounds[i].Count;
  (void)inner;
  if (newCount != 0 && innerCount > ((int64_t{1} << 40) / d->ElementSize) / newCount) Fail("Variant array too large");
  const int64_t total = innerCount * newCount;
  // Dropped elements give up their references before the block shrinks, since afterwards they
  // could no longer be reached.
  if (total < d->ElementCount && HoldsReference(d->ElementType))
    for (int64_t i = total; i < d->ElementCount; ++i)
      ReleaseElement(d->ElementType, static_cast<char*>(d->Data) + i * d->ElementSize, d->ElementSize);
  void* data = std::realloc(d->Data, static_cast<std::size_t>(total > 0 ? total : 1) * d->ElementSize);
  if (data == nullptr) throw EOutOfMemory();
  if (total > d->ElementCount)
    std::memset(static_cast<char*>(data) + d->ElementCount * d->ElementSize, 0,
                static_cast<std::size_t>(total - d->ElementCount) * d->ElementSize);
  d->Data = data;
  d->ElementCount = total;
  last.Count = newCount;
}

void* VarArrayLock(const void* v) {
  TVarArrayDescriptor* d = VarArrayDescriptorOf(v);
  // Nested locks share one extra holder: an array with one variant and two locks has Holders 2 and
  // LockCount 2.
  if (d->LockCount++ == 0) ++d->Holders;  // the data outlives the variant while locked
  return d->Data;
}

void VarArrayUnlock(const void* v) {
  TVarArrayDescriptor* d = VarArrayDescriptorOf(v);
  if (d->LockCount <= 0) Fail("Variant array is not locked");
  if (--d->LockCount == 0) Release(d);
}

void VarArrayRef(void* dest, const void* v) {
  TVarArrayDescriptor* d = VarArrayDescriptorOf(v);
  Variant r{};
  r.VType = static_cast<uint16_t>(VarType(v) | VarByRef);
  r.VPointer = d;
  // The holder is added before DEST is cleared, so the array survives even when DEST was its last
  // variant.
  ++d->Holders;
  VarClear(dest);
  std::memcpy(dest, &r, sizeof r);
}

void VarCopyNoInd(void* dest, const void* v) {
  const uint16_t code = VarType(v);
  if (IsArray(code) && (code & VarByRef)) {
    TVarArrayDescriptor* c = CopyDescriptor(VarArrayDescriptorOf(v));
    PutArray(dest, c);
    return;
  }
  VarCopy(dest, v);
}

}  // namespace vantrel
