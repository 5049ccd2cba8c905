/*
 * Turns an array of Variants into tagged argument records in one pass, run entirely by the
 * constructor. It first picks inline or heap storage, then converts element i into record i, with
 * slot i holding whatever value the record must point to. Strings that are not plain UTF-8 also
 * get an owned converted copy.
 */
#include "rtl/const_args.h"

#include <cstring>

#include "rtl/charset.h"
#include "rtl/strings.h"
#include "rtl/variant.h"

namespace vantrel {

namespace {

// An integer Variant's value as VarToInt64 gives it: a plain integer code
// holds it as 64 bits; a code with flags goes the run-time's way (and fails
// there as it would).
inline int64_t IntegerOf(const void* v, uint16_t code) {
  if ((code & VarTypeMask) != code) return VarToInt64(v);
  int64_t x;
  std::memcpy(&x, static_cast<const char*>(v) + kVariantValueOffset, sizeof x);
  return x;
}

}  // namespace

TConstArgList::TConstArgList(const void* variants, std::size_t count)
    : count_(count), recs_(inline_recs_), slots_(inline_slots_) {
  // Both arrays switch together: 8 arguments stay inline, 9 move records and slots to the heap.
  // This must precede the loop, since Convert takes addresses inside slots_.
  if (count > kInline) {
    heap_recs_.reset(new TVarRec[count]);
    heap_slots_.reset(new Slot[count]);
    recs_ = heap_recs_.get();
    slots_ = heap_slots_.get();
  }
  for (std::size_t i = 0; i < count; ++i)
    recs_[i] = Convert(static_cast<const char*>(variants) + i * kVariantSize, i);
}

TVarRec TConstArgList::Convert(const void* v, std::size_t index) {
  Slot& slot = slots_[index];
  TVarRec r{};
  r.VPointer = nullptr;
  const uint16_t code = VarType(v);
  // Masking sends a flagged Variant to the case of its base type; the integer and string cases
  // then look at the full code again.
  switch (code & VarTypeMask) {
    case VarSmallInt:
    case VarInteger:
    case VarShortInt:
    case VarByte:
    case VarWord:
    case VarLongWord:
      r.VType = vtInteger;
      // Keeps the low 32 bits, so a longword of 4294967295 becomes -1.
      r.VInteger = static_cast<int32_t>(IntegerOf(v, code));
      break;
    case VarSingle:
    case VarDouble:
      slot.extended = VarToExtended(v);
      r.VType = vtExtended;
      r.VExtended = &slot.extended;
      break;
    case VarCurrency: {
      int64_t c;
      std::memcpy(&c, static_cast<const char*>(v) + kVariantValueOffset, sizeof c);
      slot.int64 = c;
      r.VType = vtCurrency;
      r.VCurrency = &slot.int64;
      break;
    }
    case VarBoolean:
      r.VType = vtBoolean;
      r.VBoolean = VarToBool(v) ? 1 : 0;
      break;
    case VarInt64:
      slot.int64 = IntegerOf(v, code);
      r.VType = vtInt64;
      r.VInt64 = &slot.int64;
      break;
    case VarUInt64: {
      uint64_t u;
      std::memcpy(&u, static_cast<const char*>(v) + kVariantValueOffset, sizeof u);
      // The slot has only a signed member, so the bits are kept: 2^64-1 is stored as -1, and the
      // vtQWord tag tells the reader it is unsigned.
      slot.int64 = static_cast<int64_t>(u);
      r.VType = vtQWord;
      r.VQWord = &slot.int64;
      break;
    }
    case VarString:
    case VarOleStr:
    case VarUString: {
      std::string_view text;
      const void* block;
      std::memcpy(&block, static_cast<const char*>(v) + kVariantValueOffset, sizeof block);
      if (code == VarString && CodePageIsUtf8(StrBlockCodePage(block))) {
        text = AStrBlockView(block);  // already UTF-8: used where it lies
      } else {
        // Sized for all arguments at once because growing later would move the strings and leave
        // earlier views dangling.
        if (!texts_) texts_.reset(new std::string[count_]);
        texts_[index] = VarToUtf8(v);
        text = texts_[index];
      }
      slot.view = text;
      r.VType = vtStringView;
      r.VText = &slot.view;
      break;
    }
    default:
      r.VType = vtVariant;
      r.VVariant = v;
      break;
  }
  return r;
}

}  // namespace vantrel
