// Variant arrays: a variant whose type code is VarArray or'ed with the
// element type points (value slot) at a descriptor it owns.  Elements lie in
// one C array, the first index varying fastest, at their natural width
// (1, 2, 4, 8 bytes, or 24 for Variant elements), so a locked array hands
// out plain data.  Copying such a variant copies the array (elements by
// their own rules), clearing it frees the array and its elements; both are
// installed into the value layer's owner hooks the first time an array is
// made.  A VarByRef array variant points at another variant's descriptor;
// the descriptor counts the variants that point at it (the array's own and
// its references) and a lock, and lives until the last of them is gone, so
// that a reference that outlives its array, or a pointer from
// VarArrayLock, never reaches freed memory.  Arrays freed while another is
// being freed (its elements held their last references) are freed one
// after another, so a chain of any length goes whole without deep native
// recursion.
//
// Errors are EVariantError: an odd or empty bound list, an invalid element
// type, an element count that overflows, an index out of range, a wrong
// index count, a dimension that does not exist, a resize while locked, and
// array operations on a variant that is not an array.
#pragma once

#include <cstdint>
#include <span>

#include "rtl/variant.h"

namespace vantrel {

struct TVarArrayBound {
  int64_t Low;
  int64_t Count;
};

struct TVarArrayDescriptor {
  int32_t DimCount;
  uint16_t ElementType;
  uint32_t ElementSize;
  int32_t LockCount;
  int32_t Holders;         // variants pointing here, plus one while locked
  TVarArrayBound* Bounds;  // DimCount entries
  void* Data;              // element data, zero-filled when made
  int64_t ElementCount;
  TVarArrayDescriptor* NextFree;  // the next array waiting to be freed (see Release)
};

// Element types an array may have: 2 to 13 and 16 to 21.
bool VarTypeIsValidArrayType(uint16_t code);
// Those plus String (256) and UString (258).
bool VarTypeIsValidElementType(uint16_t code);
// Bytes per element of a valid array element type.
uint32_t VarArrayElementSize(uint16_t code);

// DEST := a new array; Bounds holds a low and a high bound per dimension.
void VarArrayCreate(void* dest, std::span<const int64_t> Bounds, uint16_t ElementType);
// DEST := a one-dimensional array 0..n-1 of Variant elements holding copies.
void VarArrayOfValues(void* dest, const Variant* Values, std::size_t n);

// The descriptor of an array variant (looking through a reference).
TVarArrayDescriptor* VarArrayDescriptorOf(const void* v);
int32_t VarArrayDimCount(const void* v);
int64_t VarArrayLowBound(const void* v, int32_t Dim);
int64_t VarArrayHighBound(const void* v, int32_t Dim);
// DEST := the element at Indices (one per dimension).
void VarArrayGetElement(void* dest, const void* v, std::span<const int64_t> Indices);
// The element at Indices := Value converted to the element type.
void VarArraySetElement(void* v, const void* Value, std::span<const int64_t> Indices);
// Changes the high bound of the last dimension, keeping what remains.
void VarArrayRedim(void* v, int64_t HighBound);
void* VarArrayLock(const void* v);
void VarArrayUnlock(const void* v);
// DEST := a reference to the array of V.
void VarArrayRef(void* dest, const void* v);
// DEST := V, a reference replaced by a copy of what it refers to.
void VarCopyNoInd(void* dest, const void* v);

}  // namespace vantrel
