// Variant: type names, life cycle and construction.
#include "rtl/variant.h"

#include <cstdio>

#include "rtl/exceptions.h"
#include "rtl/fpcheck.h"
#include "rtl/shortstring.h"
#include "rtl/strings.h"
#include "rtl/variant_internal.h"

namespace vantrel {

using variant_detail::Load;
using variant_detail::Store;

namespace {

// Type code, name.
#define VANTREL_VARIANT_TYPE_NAMES(X)                                                                     \
  X(VarEmpty, "Empty") X(VarNull, "Null") X(VarSmallInt, "SmallInt") X(VarInteger, "Integer")             \
  X(VarSingle, "Single") X(VarDouble, "Double") X(VarCurrency, "Currency") X(VarDate, "Date")             \
  X(VarOleStr, "OleStr") X(VarDispatch, "Dispatch") X(VarError, "Error") X(VarBoolean, "Boolean")         \
  X(VarVariant, "Variant") X(VarUnknown, "Unknown") X(VarShortInt, "ShortInt") X(VarByte, "Byte")         \
  X(VarWord, "Word") X(VarLongWord, "LongWord") X(VarInt64, "Int64") X(VarUInt64, "UInt64")               \
  X(VarStrArg, "StrArg") X(VarString, "String") X(VarAny, "Any") X(VarUString, "UString")

// Gives nullptr for a base code missing from the table, which makes VarTypeName fall back to the
// hexadecimal form.
const char* BaseTypeName(uint16_t base) {
  switch (base) {
#define NAME_CASE(code, name) \
  case code: return name;
    VANTREL_VARIANT_TYPE_NAMES(NAME_CASE)
#undef NAME_CASE
    default: return nullptr;
  }
}

// Both pointers are null until SetVariantOwnerHooks runs, so each use tests its pointer before
// calling.
VariantOwnerHooks g_hooks;

}  // namespace

// Flags are stripped first and put back as prefixes, ByRef last and so outermost: $2003 gives
// "Array of Integer", $6003 "ByRef Array of Integer".
std::string VarTypeName(uint16_t code) {
  uint16_t base = code & VarTypeMask;
  std::string name;
  if (const char* n = BaseTypeName(base)) {
    name = n;
  } else {
    char buf[16];
    // The mask keeps BASE to 12 bits, so the text is always "$" and four digits; $010F becomes
    // "Custom $010F".
    std::snprintf(buf, sizeof buf, "$%04X", static_cast<unsigned>(base));
    name = std::string(base >= VarFirstCustom ? "Custom " : "Unknown ") + buf;
  }
  if (code & VarArray) name = "Array of " + name;
  if (code & VarByRef) name = "ByRef " + name;
  return name;
}

// Replaces both hooks at once; a null member switches that hook off.
void SetVariantOwnerHooks(const VariantOwnerHooks& hooks) { g_hooks = hooks; }

namespace variant_detail {

bool IsForeignManaged(uint16_t code) noexcept {
  // An array and a reference to one share the array's descriptor, which
  // counts them; any other reference owns nothing.
  if (code & VarArray) return true;
  // Must follow the array test: $6003 (a reference to an array) is managed, while $4009 (a
  // reference to a Dispatch) is not.
  if (code & VarByRef) return false;
  uint16_t base = code & VarTypeMask;
  // The last term catches bits 12 and 15, which are neither type nor known flag; such codes also
  // go to the hooks.
  return base == VarDispatch || base == VarUnknown || base >= VarFirstCustom ||
         (code & ~(VarTypeMask | VarArray | VarByRef)) != 0;
}

}  // namespace variant_detail

// ---- Life cycle -----------------------------------------------------------------------
namespace {

// Compares the whole code, flags included, so a reference to a string ($4100) does not count as
// owning a block.
bool HoldsString(uint16_t code) { return code == VarString || code == VarOleStr || code == VarUString; }

// The codes whose value is the Variant's own bytes (every code below 32
// without flags but OleStr, Dispatch and Unknown): copying or overwriting
// one takes and releases nothing.  One test for the common kinds before the
// string and foreign-owner tests.
constexpr uint32_t kPlainCodes = ~((uint32_t{1} << VarOleStr) | (uint32_t{1} << VarDispatch) | (uint32_t{1} << VarUnknown));
// The range test must come first, since shifting a 32-bit value by 32 or more is undefined. It
// also rejects every flagged code. Integer (3) finds its bit set and is plain; OleStr (8) finds it
// cleared.
inline bool IsPlainCode(uint16_t code) { return code < 32 && ((kPlainCodes >> code) & 1) != 0; }
static_assert(VarString >= 32 && VarUString >= 32 && VarFirstCustom >= 32);

// Releases what V holds (V itself is left as it was).
void ReleaseContent(Variant& v) noexcept {
  // A code that passes none of the three tests, such as a reference to a simple value, owns
  // nothing and is left alone.
  if (IsPlainCode(v.VType)) return;
  if (HoldsString(v.VType)) {
    StrBlockRelease(v.VString);
  } else if (g_hooks.clear && variant_detail::IsForeignManaged(v.VType)) {
    g_hooks.clear(v);
  }
}

// Puts NEW (whose references the caller hands over) into DEST, releasing
// DEST's old content afterwards.
void Commit(void* dest, const Variant& value) noexcept {
  // The old content is released only after the new value is stored, so a clear hook that looks at
  // DEST finds the new value and not one being released.
  Variant old = Load(dest);
  Store(dest, value);
  ReleaseContent(old);
}

// The value slot starts as zero; setters that fill only a narrow member rely on this for the zero
// bytes behind it.
Variant Make(uint16_t code) {
  Variant v;
  v.VType = code;
  return v;
}

}  // namespace

void VarClear(void* v) noexcept { Commit(v, Variant{}); }

void VarCopy(void* dest, const void* src) {
  if (dest == src) return;
  // Both sides must be plain: SRC so that no reference needs counting, DEST so that no old content
  // needs releasing.
  if (IsPlainCode(VarType(src)) && IsPlainCode(VarType(dest))) {
    std::memcpy(dest, src, kVariantSize);
    return;
  }
  Variant s = Load(src);
  Variant n;
  if (HoldsString(s.VType)) {
    // Counted before Commit releases DEST's old block: if both already share one block with a
    // count of 2, it goes to 3 and back to 2, never to zero.
    StrBlockAddRef(s.VString);
    n = s;
  } else if (variant_detail::IsForeignManaged(s.VType) && g_hooks.copy) {
    g_hooks.copy(n, s);  // may raise: DEST is still untouched
  } else {
    // Reached by references, by foreign codes without a copy hook, and by plain values that
    // replace a managed DEST.
    n = s;
  }
  Commit(dest, n);
}

void VarSetNull(void* dest) noexcept { Commit(dest, Make(VarNull)); }

// ---- Construction ------------------------------------------------------------------------
namespace {

// The widening happens in the caller's argument: an int8_t of -1 arrives as a 64-bit -1, a uint8_t
// of 255 as 255.
void PutSigned(void* dest, uint16_t code, int64_t value) {
  Variant v = Make(code);
  v.VInt64 = value;
  Commit(dest, v);
}

}  // namespace

void VarFromUInt8(void* dest, uint8_t v) { PutSigned(dest, VarByte, v); }
void VarFromInt8(void* dest, int8_t v) { PutSigned(dest, VarShortInt, v); }
void VarFromUInt16(void* dest, uint16_t v) { PutSigned(dest, VarWord, v); }
void VarFromInt16(void* dest, int16_t v) { PutSigned(dest, VarSmallInt, v); }
void VarFromUInt32(void* dest, uint32_t v) { PutSigned(dest, VarLongWord, v); }
void VarFromInt32(void* dest, int32_t v) { PutSigned(dest, VarInteger, v); }
void VarFromInt64(void* dest, int64_t v) { PutSigned(dest, VarInt64, v); }
void VarFromUInt64(void* dest, uint64_t v) {
  Variant n = Make(VarUInt64);
  n.VUInt64 = v;
  Commit(dest, n);
}

void VarFromSingle(void* dest, Single v) {
  Variant n = Make(VarSingle);
  n.VSingle = v;
  Commit(dest, n);
}

void VarFromDouble(void* dest, Double v) {
  Variant n = Make(VarDouble);
  n.VDouble = v;
  Commit(dest, n);
}

// The checked conversion runs before DEST is touched, so an overflow leaves the old value in
// place.
void VarFromExtended(void* dest, Extended v) { VarFromDouble(dest, CheckedToDouble(v)); }

// Stores the scaled count, not the amount: 1.5 is kept as 15000.
void VarFromCurrency(void* dest, Currency v) { PutSigned(dest, VarCurrency, v.count); }

void VarFromDate(void* dest, Double v) {
  Variant n = Make(VarDate);
  n.VDouble = v;
  Commit(dest, n);
}

void VarFromBool(void* dest, bool v) {
  Variant n = Make(VarBoolean);
  // True is stored as -1, all 16 bits set.
  n.VBoolean = v ? -1 : 0;
  Commit(dest, n);
}
// Any non-zero input is normalised, so 2 is stored as -1.
void VarFromWordBool(void* dest, int16_t v) { VarFromBool(dest, v != 0); }
void VarFromLongBool(void* dest, int32_t v) { VarFromBool(dest, v != 0); }

namespace {

// Takes over one reference to BLOCK.
void PutString(void* dest, uint16_t code, void* block) {
  Variant n = Make(code);
  n.VString = block;
  Commit(dest, n);
}

}  // namespace

void VarFromAnsiChar(void* dest, char c) { PutString(dest, VarString, AStrBlockNew(std::string_view(&c, 1))); }

void VarFromShortString(void* dest, const void* sstr) { PutString(dest, VarString, AStrBlockNew(SStrView(sstr))); }

// PutString consumes one reference, so one is added here and the slot keeps its own.
void VarFromAStr(void* dest, const void* aslot) {
  void* block = StrSlotGet(aslot);
  StrBlockAddRef(block);
  PutString(dest, VarString, block);
}

// The new block is built before DEST's old one is released, so the text may lie inside DEST's own
// string.
void VarFromText(void* dest, std::string_view utf8) { PutString(dest, VarString, AStrBlockNew(utf8)); }

void VarFromWideChar(void* dest, char16_t c) { PutString(dest, VarOleStr, UStrBlockNew(std::u16string_view(&c, 1))); }

// Shares the block as VarFromAStr does, but under the code OleStr rather than UString.
void VarFromUStr(void* dest, const void* uslot) {
  void* block = StrSlotGet(uslot);
  StrBlockAddRef(block);
  PutString(dest, VarOleStr, block);
}

void VarFromUtf16(void* dest, std::u16string_view text) { PutString(dest, VarOleStr, UStrBlockNew(text)); }

void VarFromError(void* dest, int32_t code) {
  Variant n = Make(VarError);
  n.VError = code;
  Commit(dest, n);
}

}  // namespace vantrel
