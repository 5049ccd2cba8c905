#include "rtl/const_args.h"

#include "rtl/variant.h"

namespace vantrel {

void TVarRecList::Add(const void* v) {
  TVarRec r{};
  r.VPointer = nullptr;
  const uint16_t code = VarType(v);
  switch (code & VarTypeMask) {
    case VarSmallInt:
    case VarInteger:
    case VarShortInt:
    case VarByte:
    case VarWord:
    case VarLongWord:
      r.VType = vtInteger;
      r.VInteger = static_cast<int32_t>(VarToInt64(v));
      break;
    case VarSingle:
    case VarDouble:
      extended_.push_back(VarToExtended(v));
      r.VType = vtExtended;
      r.VExtended = &extended_.back();
      break;
    case VarCurrency: {
      int64_t c;
      std::memcpy(&c, static_cast<const char*>(v) + kVariantValueOffset, sizeof c);
      ints_.push_back(c);
      r.VType = vtCurrency;
      r.VCurrency = &ints_.back();
      break;
    }
    case VarBoolean:
      r.VType = vtBoolean;
      r.VBoolean = VarToBool(v) ? 1 : 0;
      break;
    case VarInt64:
      ints_.push_back(VarToInt64(v));
      r.VType = vtInt64;
      r.VInt64 = &ints_.back();
      break;
    case VarUInt64: {
      uint64_t u;
      std::memcpy(&u, static_cast<const char*>(v) + kVariantValueOffset, sizeof u);
      ints_.push_back(static_cast<int64_t>(u));
      r.VType = vtQWord;
      r.VQWord = &ints_.back();
      break;
    }
    case VarString:
    case VarOleStr:
    case VarUString: {
      std::string text = VarToUtf8(v);
      if ((code & VarTypeMask) == VarString && text.size() > 255) text.resize(255);
      texts_.push_back(std::move(text));
      views_.push_back(texts_.back());
      r.VType = vtStringView;
      r.VText = &views_.back();
      break;
    }
    default:
      r.VType = vtVariant;
      r.VVariant = v;
      break;
  }
  recs_.push_back(r);
}

TVarRecList VariantArrToConstArr(const void* variants, std::size_t count) {
  TVarRecList list;
  for (std::size_t i = 0; i < count; ++i) list.Add(static_cast<const char*>(variants) + i * kVariantSize);
  return list;
}

}  // namespace vantrel
