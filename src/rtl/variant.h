// Variant: a tagged 24-byte value.
//
//   offset 0   u16  type code (VarEmpty, VarInteger, ...; flags VarArray and
//                   VarByRef in bits 13 and 14)
//   offset 8   8 bytes  the value
//   all other bytes zero.  A zero-filled block is Empty.
//
// What the value slot holds, by type code:
//   SmallInt, Integer, ShortInt, Byte, Word, LongWord, Int64: the value
//     sign- or zero-extended to a signed 64-bit integer; UInt64: the value
//   Single: the float in bytes 8-11 (12-15 zero); Double and Date: the double
//   Currency: the count of ten-thousandths (Currency::count)
//   Boolean: the 16-bit -1 (True) or 0 (False), bytes 10-15 zero
//   String (256): a reference to an 8-bit string block (nil = '')
//   OleStr (8), UString (258): a reference to a UTF-16 string block
//   Error (10): the 32-bit error code
// String values are reference counted: copying a Variant shares the block,
// clearing it releases the block.
//
// Everything is a free function on raw addresses (a `Variant*` converts to
// them), so that the operator procedures can hand over addresses in script
// memory directly; the bytes are read and written with memcpy (no alignment
// needed).  A destination must hold a valid Variant (at least Empty): its
// old content is released when it is overwritten, and only once the new
// value exists, so a destination may be one of the sources.  A conversion,
// comparison or operation that fails raises and leaves its destination as
// it was, having leaked nothing.
//
// Errors: EVariantError "Invalid variant cast" (a value that cannot be
// converted), EVariantError "Unsupported variant operation" (an operator on
// a type code it does not work on), and the floating-point and division
// errors of rtl/fpcheck.h.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <type_traits>

#include "rtl/currency.h"
#include "rtl/extended.h"

namespace vantrel {

// ---- Type codes ---------------------------------------------------------------
inline constexpr uint16_t VarEmpty = 0;
inline constexpr uint16_t VarNull = 1;
inline constexpr uint16_t VarSmallInt = 2;
inline constexpr uint16_t VarInteger = 3;
inline constexpr uint16_t VarSingle = 4;
inline constexpr uint16_t VarDouble = 5;
inline constexpr uint16_t VarCurrency = 6;
inline constexpr uint16_t VarDate = 7;
inline constexpr uint16_t VarOleStr = 8;
inline constexpr uint16_t VarDispatch = 9;
inline constexpr uint16_t VarError = 10;
inline constexpr uint16_t VarBoolean = 11;
inline constexpr uint16_t VarVariant = 12;
inline constexpr uint16_t VarUnknown = 13;
inline constexpr uint16_t VarShortInt = 16;
inline constexpr uint16_t VarByte = 17;
inline constexpr uint16_t VarWord = 18;
inline constexpr uint16_t VarLongWord = 19;
inline constexpr uint16_t VarInt64 = 20;
inline constexpr uint16_t VarUInt64 = 21;
inline constexpr uint16_t VarStrArg = 72;
inline constexpr uint16_t VarString = 256;
inline constexpr uint16_t VarAny = 257;
inline constexpr uint16_t VarUString = 258;
inline constexpr uint16_t VarTypeMask = 0x0FFF;
inline constexpr uint16_t VarArray = 0x2000;
inline constexpr uint16_t VarByRef = 0x4000;
// Base types from here up belong to custom variant types.
inline constexpr uint16_t VarFirstCustom = 0x010F;

// ---- The record ---------------------------------------------------------------
struct alignas(8) Variant {
  uint16_t VType = VarEmpty;
  uint16_t Reserved1 = 0;
  uint16_t Reserved2 = 0;
  uint16_t Reserved3 = 0;
  union {
    int64_t VInt64 = 0;  // every integer code but UInt64; Currency (the count)
    uint64_t VUInt64;
    float VSingle;
    double VDouble;  // Double and Date
    int16_t VBoolean;
    int32_t VError;
    void* VString;  // String: 8-bit block; OleStr, UString: UTF-16 block
    void* VPointer;
  };
  uint64_t Reserved4 = 0;
};
static_assert(sizeof(Variant) == 24);
static_assert(offsetof(Variant, VType) == 0 && offsetof(Variant, VInt64) == 8 && offsetof(Variant, Reserved4) == 16);
static_assert(std::is_trivially_copyable_v<Variant> && std::is_standard_layout_v<Variant>);
inline constexpr std::size_t kVariantSize = 24;
inline constexpr std::size_t kVariantValueOffset = 8;

// The whole 16-bit type code at V (flags included).
inline uint16_t VarType(const void* v) {
  uint16_t code;
  std::memcpy(&code, v, sizeof code);
  return code;
}
// The text name of a type code: "Empty", "Null", "SmallInt", "Integer",
// "Single", "Double", "Currency", "Date", "OleStr", "Dispatch", "Error",
// "Boolean", "Variant", "Unknown", "ShortInt", "Byte", "Word", "LongWord",
// "Int64", "UInt64", "StrArg", "String", "Any", "UString"; "Array of "
// before the element name for VarArray, "ByRef " for a reference;
// "Custom $XXXX" for a custom code, "Unknown $XXXX" for a code without a
// name.
std::string VarTypeName(uint16_t code);

// ---- Life cycle ---------------------------------------------------------------------
// Releases what V holds and leaves it Empty (all 24 bytes zero).
void VarClear(void* v) noexcept;
// DEST := SRC, sharing string blocks.  DEST may be SRC.
void VarCopy(void* dest, const void* src);
void VarSetNull(void* dest) noexcept;

// Hooks for the type codes this layer does not own: variant arrays
// (VarArray without VarByRef), the interface codes VarDispatch and
// VarUnknown, and custom codes.  A later layer installs them; without hooks
// such values are copied bit for bit and cleared without further action.
struct VariantOwnerHooks {
  void (*clear)(Variant& v) = nullptr;                     // release what v holds
  void (*copy)(Variant& dest, const Variant& src) = nullptr;  // dest is Empty on entry
};
void SetVariantOwnerHooks(const VariantOwnerHooks& hooks);

// ---- Construction (DEST's old content is released) --------------------------------------
void VarFromUInt8(void* dest, uint8_t v);    // Byte (17)
void VarFromInt8(void* dest, int8_t v);      // ShortInt (16)
void VarFromUInt16(void* dest, uint16_t v);  // Word (18)
void VarFromInt16(void* dest, int16_t v);    // SmallInt (2)
void VarFromUInt32(void* dest, uint32_t v);  // LongWord (19)
void VarFromInt32(void* dest, int32_t v);    // Integer (3)
void VarFromUInt64(void* dest, uint64_t v);  // UInt64 (21)
void VarFromInt64(void* dest, int64_t v);    // Int64 (20)
void VarFromSingle(void* dest, Single v);    // Single (4)
void VarFromDouble(void* dest, Double v);    // Double (5)
// Double (5), rounded; EOverflow beyond the Double range.
void VarFromExtended(void* dest, Extended v);
void VarFromCurrency(void* dest, Currency v);  // Currency (6)
void VarFromDate(void* dest, Double v);        // Date (7)
// Boolean (11): any non-zero value is True.
void VarFromBool(void* dest, bool v);
void VarFromWordBool(void* dest, int16_t v);
void VarFromLongBool(void* dest, int32_t v);
// String (256): a one-byte string, the ShortString's bytes, or the 8-bit
// string in ASLOT shared (its count raised).  All in their own code page.
void VarFromAnsiChar(void* dest, char c);
void VarFromShortString(void* dest, const void* sstr);
void VarFromAStr(void* dest, const void* aslot);
void VarFromText(void* dest, std::string_view utf8);  // a new 8-bit block
// OleStr (8): a one-code-unit string, or the UTF-16 string in USLOT shared.
void VarFromWideChar(void* dest, char16_t c);
void VarFromUStr(void* dest, const void* uslot);
void VarFromUtf16(void* dest, std::u16string_view text);  // a new UTF-16 block
// Error (10).
void VarFromError(void* dest, int32_t code);

// ---- Conversions out ---------------------------------------------------------------------
// Empty gives 0, 0.0, False, ''; Null and the codes that hold no value this
// layer knows (arrays, references, 9, 10, 13, custom) raise "Invalid variant
// cast".
//
// Integers: integer codes cut to the destination's width; reals, Date and
// Currency rounded half to even ("Invalid floating point operation" for a
// NaN or beyond 64 bits); Boolean -1 or 0; strings read as numbers ("12",
// "-3", "$1F", "0x1F", "1.5e3"), other text "Invalid variant cast".
int64_t VarToInt64(const void* v);
uint64_t VarToUInt64(const void* v);
inline int32_t VarToInt32(const void* v) { return static_cast<int32_t>(VarToInt64(v)); }
inline uint32_t VarToUInt32(const void* v) { return static_cast<uint32_t>(VarToUInt64(v)); }
inline int16_t VarToInt16(const void* v) { return static_cast<int16_t>(VarToInt64(v)); }
inline uint16_t VarToUInt16(const void* v) { return static_cast<uint16_t>(VarToUInt64(v)); }
inline int8_t VarToInt8(const void* v) { return static_cast<int8_t>(VarToInt64(v)); }
inline uint8_t VarToUInt8(const void* v) { return static_cast<uint8_t>(VarToUInt64(v)); }
// Reals: narrowing is checked (EOverflow).
Extended VarToExtended(const void* v);
Double VarToDouble(const void* v);
Single VarToSingle(const void* v);
Double VarToDate(const void* v);
// Currency: scaled and rounded half to even; EInvalidOp outside its range.
Currency VarToCurrency(const void* v);
// Numbers: non-zero is True; strings: "True"/"False" in any case, or a number.
bool VarToBool(const void* v);
// Text: integers in decimal, reals and Currency in the general format
// (15 digits), Booleans "True"/"False", a Date as FormatDateTime "c",
// UTF-16 converted.
std::string VarToUtf8(const void* v);
// Into string slots (the slot's old value is released).  An 8-bit string
// variant is shared into an 8-bit slot, a UTF-16 one into a UTF-16 slot.
void VarToAStr(void* dest_aslot, const void* v);
void VarToUStr(void* dest_uslot, const void* v);
// The first character of the text (#0 when it is empty).
char VarToAnsiChar(const void* v);
char16_t VarToWideChar(const void* v);
// The first 255 bytes of the text, cut at a character boundary when the
// text comes from UTF-16.
void VarToShortString(void* dest_sstr, const void* v);

// DEST := SRC converted to the type code CODE by the conversions above
// (Empty, Null, every integer code, Single, Double, Date, Currency, Boolean,
// String, OleStr, UString); any other code raises "Invalid variant cast".
// Converting to the code SRC already has copies it.
void VarCast(void* dest, const void* src, uint16_t code);

// ---- Comparisons ---------------------------------------------------------------------------
// Null equals only Null and lies below every other value; Empty counts as 0,
// '' or False; numbers compare by exact value (a NaN raises EInvalidOp);
// Booleans False < True, and -1 or 0 against a number; strings ordinally (as
// UTF-16 when either side is UTF-16, else as bytes); a string against a
// number is read as a number.  Unsupported codes raise "Unsupported variant
// operation".
// -1, 0 or 1.
int VarCompare(const void* left, const void* right);
inline bool VarCmpEQ(const void* l, const void* r) { return VarCompare(l, r) == 0; }
inline bool VarCmpNE(const void* l, const void* r) { return VarCompare(l, r) != 0; }
inline bool VarCmpLT(const void* l, const void* r) { return VarCompare(l, r) < 0; }
inline bool VarCmpLE(const void* l, const void* r) { return VarCompare(l, r) <= 0; }
inline bool VarCmpGT(const void* l, const void* r) { return VarCompare(l, r) > 0; }
inline bool VarCmpGE(const void* l, const void* r) { return VarCompare(l, r) >= 0; }

// ---- Arithmetic -----------------------------------------------------------------------------
// DEST := LEFT op RIGHT (DEST may be LEFT or RIGHT).  Null gives Null; Empty
// counts as 0 ('' for string +); string + string concatenates; otherwise a
// string is read as a number (Integer, Int64, UInt64 or Double, the first
// that holds it).  Integer +, -, * are exact and give the first of Integer
// (only when both operands are of kinds of 32 bits or less), Int64, UInt64,
// Double that holds the result; a Single, Double or Date operand makes the
// operation Double, but + and - of a Date and a number (Empty, integer, real
// or Currency) give a Date, as does the sum of two Dates (their difference
// is a Double); Currency with integers or Currency works on counts.  / gives
// Double (Currency when a Currency meets only integers or Currency).
// div and mod truncate (mod takes the dividend's sign); and, or, xor of two
// Booleans are logical, otherwise bitwise on 64 bits; shifts take the count
// mod 64 and are logical.
enum class VarOp : uint8_t { Add, Sub, Mul, Divide, IntDiv, Mod, And, Or, Xor, Shl, Shr };
void VarBinaryOp(void* dest, const void* left, const void* right, VarOp op);
inline void VarAdd(void* d, const void* l, const void* r) { VarBinaryOp(d, l, r, VarOp::Add); }
inline void VarSub(void* d, const void* l, const void* r) { VarBinaryOp(d, l, r, VarOp::Sub); }
inline void VarMul(void* d, const void* l, const void* r) { VarBinaryOp(d, l, r, VarOp::Mul); }
inline void VarDivide(void* d, const void* l, const void* r) { VarBinaryOp(d, l, r, VarOp::Divide); }
inline void VarIntDiv(void* d, const void* l, const void* r) { VarBinaryOp(d, l, r, VarOp::IntDiv); }
inline void VarMod(void* d, const void* l, const void* r) { VarBinaryOp(d, l, r, VarOp::Mod); }
inline void VarAnd(void* d, const void* l, const void* r) { VarBinaryOp(d, l, r, VarOp::And); }
inline void VarOr(void* d, const void* l, const void* r) { VarBinaryOp(d, l, r, VarOp::Or); }
inline void VarXor(void* d, const void* l, const void* r) { VarBinaryOp(d, l, r, VarOp::Xor); }
inline void VarShl(void* d, const void* l, const void* r) { VarBinaryOp(d, l, r, VarOp::Shl); }
inline void VarShr(void* d, const void* l, const void* r) { VarBinaryOp(d, l, r, VarOp::Shr); }
// DEST := not V (logical for a Boolean, else bitwise); DEST := -V.
void VarNot(void* dest, const void* v);
void VarNeg(void* dest, const void* v);

// ---- An owning holder for native code and temporaries ------------------------------------------
// Clears its Variant when it goes out of scope, so a temporary is released
// on every path.  Copies share (VarCopy).  Its address is a valid Variant
// address.
class ScopedVariant {
 public:
  ScopedVariant() noexcept = default;
  ScopedVariant(const ScopedVariant& o) { VarCopy(&v_, &o.v_); }
  ScopedVariant(ScopedVariant&& o) noexcept : v_(o.v_) { o.v_ = Variant{}; }
  ScopedVariant& operator=(const ScopedVariant& o) {
    VarCopy(&v_, &o.v_);
    return *this;
  }
  ScopedVariant& operator=(ScopedVariant&& o) noexcept {
    if (this != &o) {
      VarClear(&v_);
      v_ = o.v_;
      o.v_ = Variant{};
    }
    return *this;
  }
  ~ScopedVariant() { VarClear(&v_); }

  Variant* get() noexcept { return &v_; }
  const Variant* get() const noexcept { return &v_; }
  uint16_t Type() const noexcept { return v_.VType; }
  // Gives the value up to the caller (who then owns its references).
  Variant Release() noexcept {
    Variant r = v_;
    v_ = Variant{};
    return r;
  }

 private:
  Variant v_;
};
static_assert(sizeof(ScopedVariant) == 24);

}  // namespace vantrel
