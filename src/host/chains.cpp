#include "host/chains.h"

#include <algorithm>
#include <cfloat>
#include <cstring>
#include <iterator>

#include "rtl/exceptions.h"

namespace vantrel {

static_assert(LDBL_MANT_DIG == 64, "Extended is the x87 80-bit format");
#define VANTREL_CHAIN_SIZE_CHECK(Type, CType, Size, Read) \
  static_assert(sizeof(CType) >= Size, #Type " does not fit its C++ type");
VANTREL_CHAIN_VALUE_TYPES(VANTREL_CHAIN_SIZE_CHECK)
#undef VANTREL_CHAIN_SIZE_CHECK

namespace {

constexpr TChainValueType kTypes[] = {
#define VANTREL_CHAIN_ROW(Type, CType, Size, Read) {#Type, Size, #Read},
    VANTREL_CHAIN_VALUE_TYPES(VANTREL_CHAIN_ROW)
#undef VANTREL_CHAIN_ROW
    {"String", 0, "ReadString"},
};
static_assert(std::size(kTypes) == 18);

}  // namespace

std::span<const TChainValueType> ChainValueTypes() { return kTypes; }

std::string ExceptionTypeText() {
  std::string s = "(";
  for (int k = 0; k < kExceptionKindCount; ++k) {
    if (k != 0) s += ',';
    s += ExceptionKindName(k);
    if (k == 0) s += "=0";
  }
  s += ')';
  return s;
}

std::vector<TChainDeclaration> ChainDeclarations() {
  using D = TChainDeclaration;
  std::vector<D> out;
  out.push_back({D::Class, "Pointer", "TChain"});
  out.push_back({D::Procedure, "TChain.Run(FileName:String);", {}});
  out.push_back({D::Procedure, "TChain.Store(Name:String;Val:Pointer;Size:Longint); overload;", {}});
  for (const TChainValueType& t : kTypes)
    out.push_back({D::Procedure, "TChain.Store(Name:String;Val:" + std::string(t.TypeName) + "); overload;", {}});
  for (const TChainValueType& t : kTypes)
    out.push_back({D::Procedure, "TChain.Retrieve(Name:String;Var Val:" + std::string(t.TypeName) + "); overload;", {}});
  for (const TChainValueType& t : kTypes)
    out.push_back({D::Function, "TChain." + std::string(t.ReadName) + "(Name:String):" + std::string(t.TypeName), {}});
  out.push_back({D::Function, "TChain.VarExists(Name:String):Boolean;", {}});
  out.push_back({D::Procedure, "TChain.Release(Name:String);", {}});
  out.push_back({D::Procedure, "TChain.Clear;", {}});
  out.push_back({D::Type, ExceptionTypeText(), "ExceptionType"});
  out.push_back({D::Class, "Pointer", "TException"});
  for (const char* f : {"TException.Message:String;", "TException.ToString:String;", "TException.ClassName:String;",
                        "TException.ExceptionType:ExceptionType;", "TException.Filename:String;",
                        "TException.Line:Longint;", "TException.Column:Longint;"})
    out.push_back({D::Function, f, {}});
  return out;
}

void ChainReadValue(const TZaroChainStore& Store, std::string_view Name, void* Dest, std::size_t Size) {
  const std::string_view key = Name.substr(0, kChainNameLength);
  std::size_t copied = 0;
  for (const ChainVar& v : Store.Records()) {
    if (v.VarName == key) {
      if (v.VarVal != nullptr && v.VarSize > 0) {
        copied = std::min(Size, static_cast<std::size_t>(v.VarSize));
        std::memcpy(Dest, v.VarVal, copied);
      }
      break;
    }
  }
  if (copied < Size) std::memset(static_cast<char*>(Dest) + copied, 0, Size - copied);
}

}  // namespace vantrel
