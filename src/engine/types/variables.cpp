/*
 * Implements the variables a script declares: stack variables that take their offset from their
 * place in a frame list, and global ones that own or view real value memory. Size, bounds and the
 * need for initialising or finalising are asked of the type, with fallbacks when there is none.
 * Temporaries are reused by lock count, and one temporary can hold a lock on another through Keep
 * until its own count drops to 0. Global values are copied, compared and released through their
 * type, so the type must outlive a managed value.
 */
#include "engine/types/variables.h"

#include <cstdlib>
#include <cstring>
#include <new>
#include <optional>

#include "engine/base/exceptions.h"
#include "engine/types/stack_info.h"
#include "engine/types/type_base.h"
#include "rtl/strings.h"
#include "rtl/touched_pages.h"

namespace vantrel {

// ---------------------------------------------------------------------------
// TZaroVar

TZaroVar::TZaroVar(TZaroType* AType, std::string_view AName, const TDocPos* ADocPos, TZaroDeclarationList* AList)
    : TZaroDeclaration(AName, ADocPos, AList) {
  SetConstant(AName.empty());
  VarType = AType;
}

EZaroBaseType TZaroVar::GetBaseType() const { return VarType ? VarType->BaseType() : ltUnknown; }
int64_t TZaroVar::GetSize() const { return VarType ? VarType->GetSize() : -1; }
TZaroGlobalVar* TZaroVar::GetLo() const { return VarType ? VarType->VarLo(nullptr) : nullptr; }
TZaroGlobalVar* TZaroVar::GetHi() const { return VarType ? VarType->VarHi(nullptr) : nullptr; }
bool TZaroVar::GetInitialization() const { return VarType ? VarType->GetInitialization() : false; }
bool TZaroVar::GetFinalization() const { return VarType ? VarType->GetFinalization() : false; }

// lvfReadable is mask 1 and lvfWriteable mask 2, so a constant holds 1 and a newly made named
// variable holds 2.
static constexpr uint32_t VarFlagBit(EZaroVarFlag f) { return uint32_t(1) << static_cast<uint32_t>(f); }

bool TZaroVar::GetReadable() const { return (FVarFlags & VarFlagBit(lvfReadable)) != 0; }
void TZaroVar::SetReadable(bool AFlag) {
  if (AFlag)
    FVarFlags |= VarFlagBit(lvfReadable);
  else
    FVarFlags &= ~VarFlagBit(lvfReadable);
}
bool TZaroVar::GetWriteable() const { return (FVarFlags & VarFlagBit(lvfWriteable)) != 0; }
void TZaroVar::SetWriteable(bool AFlag) {
  if (AFlag)
    FVarFlags |= VarFlagBit(lvfWriteable);
  else
    FVarFlags &= ~VarFlagBit(lvfWriteable);
}

// ---------------------------------------------------------------------------
// Stack variables

TZaroStackVar::TZaroStackVar(TZaroType* AType, TStackVarList* AStack, std::string_view AName,
                             const TDocPos* ADocPos, TZaroDeclarationList* AList)
    : TZaroVar(AType, AName, ADocPos, AList) {
  SetStack(AStack);
}

TZaroStackVar::~TZaroStackVar() {
  // A frame keeps its declarations unlinked; take this one out of it so
  // that no lookup meets it after it is gone.
  if (FStack != nullptr && FStack->Frame != nullptr)
    FStack->Frame->Collection()->DeleteItem(static_cast<TZaroDeclaration*>(this));
  // This comes after the removal above because SetStack clears FStack, through which the frame is
  // reached.
  TZaroStackVar::SetStack(nullptr);
}

void TZaroStackVar::SetStack(TStackVarList* AStack) {
  // Without this test, setting the current list again would move the variable to the end and
  // change offsets in the frame.
  if (AStack == FStack) return;
  if (FStack != nullptr) FStack->DeleteItem(this);
  FStack = AStack;
  if (AStack != nullptr) AStack->Add(this);
}

int64_t TZaroStackVar::GetOffset() const {
  if (FStack == nullptr) return 0;
  int64_t sum = 0;
  // Offsets are summed anew at each call with no padding: with sizes 8, 4 and 16 the third
  // variable is at 12. Removing or resizing an earlier variable therefore shifts the later ones.
  for (TZaroStackVar* v : FStack->Items()) {
    if (v == this) return sum;
    sum += v->GetSize();
  }
  return -1;
}

TZaroStackTempVar::TZaroStackTempVar(TZaroType* AType, TStackVarList* AStack, std::string_view AName,
                                     const TDocPos* ADocPos, TZaroDeclarationList* AList)
    : TZaroStackVar(AType, AStack, AName, ADocPos, AList) {
  FLock = 0;
  SetConstant(false);
}

int32_t TZaroStackTempVar::IncLock(int32_t ACount) {
  FLock += ACount;
  return FLock;
}

int32_t TZaroStackTempVar::DecLock(int32_t ACount) {
  FLock -= ACount;
  if (FLock < 0) FLock = 0;
  // At 0 the lock held on the kept temporary is given back, which can in turn release the one that
  // it keeps. FKeeps is cleared before the call, so the lock is returned once even if the chain
  // leads back here.
  if (FLock == 0 && FKeeps != nullptr) {
    TZaroStackTempVar* k = FKeeps;
    FKeeps = nullptr;
    k->DecLock(1);
  }
  return FLock;
}

void TZaroStackTempVar::Keep(TZaroStackTempVar* AOwner) {
  // Keeping the same owner again must not lock it twice, and a temporary that kept itself would
  // hold up its own release.
  if (AOwner == FKeeps || AOwner == this) return;
  if (FKeeps != nullptr) {
    TZaroStackTempVar* k = FKeeps;
    FKeeps = nullptr;
    k->DecLock(1);
  }
  if (AOwner == nullptr) return;
  AOwner->IncLock(1);
  FKeeps = AOwner;
}

TZaroParameterVar::TZaroParameterVar(EZaroParameterType AParType, TZaroType* AType, TStackVarList* AStack,
                                     std::string_view AName, const TDocPos* ADocPos, TZaroDeclarationList* AList)
    : TZaroStackVar(AType, AStack, AName, ADocPos, AList), FParType(AParType) {
  SetConstant(AParType == zrtConst || AParType == zrtConstRef);
}

int64_t TZaroParameterVar::GetSize() const { return IsByRef() ? 8 : TZaroVar::GetSize(); }
bool TZaroParameterVar::GetInitialization() const { return false; }
bool TZaroParameterVar::GetFinalization() const { return IsByRef() ? false : TZaroVar::GetFinalization(); }

namespace {

// What an inherited variable stands for: the outermost variable behind the
// parent, and one "!" more than the parent's own name has.  The parent's
// name already counts the levels between it and the outermost variable
// (an inherited variable's parent is that outermost variable itself), so
// two variables of one name in two enclosing routines, reached three or
// more levels down, keep two names in the inner frame.
struct TInheritedOrigin {
  TZaroStackVar* Root;
  std::string Name;
};

TInheritedOrigin InheritedOrigin(TZaroStackVar* AParent) {
  // Walks from inherited variable to parent until a plain one is found, but takes the name from
  // AParent. For x, a first nested level gets "!x"; passing that variable on gives "!!x", still
  // with x as the root.
  TZaroStackVar* p = AParent;
  while (auto* iv = DeclAs<TZaroStackInheritedVar>(p)) p = iv->Parent();
  return {p, "!" + (AParent ? AParent->Name() : std::string())};
}

}  // namespace

// The base class is built before FParent exists, so its arguments each work out the origin again
// instead of reading the member.
TZaroStackInheritedVar::TZaroStackInheritedVar(TZaroStackVar* AParent, TStackVarList* AStack,
                                               TZaroDeclarationList* AList)
    : TZaroParameterVar(
          (InheritedOrigin(AParent).Root && InheritedOrigin(AParent).Root->GetConstant()) ? zrtConstRef : zrtVar,
          InheritedOrigin(AParent).Root ? InheritedOrigin(AParent).Root->VarType : nullptr, AStack,
          InheritedOrigin(AParent).Name,
          InheritedOrigin(AParent).Root ? &InheritedOrigin(AParent).Root->_DocPos : nullptr, AList),
      FParent(InheritedOrigin(AParent).Root) {}

// ---------------------------------------------------------------------------
// TZaroGlobalVar

TZaroGlobalVar::TZaroGlobalVar(TZaroType* AType, bool AInitialize, bool AManage, std::string_view AName,
                               const TDocPos* ADocPos, TZaroDeclarationList* AList)
    : TZaroVar(AType, AName, ADocPos, AList) {
  DoManage = AManage;
  int64_t size = AType ? AType->GetSize() : -1;
  if (AInitialize && size > 0) {
    // Storage past what an address space holds (2^47 bytes of a process on
    // x86-64) is refused before it is asked for, and storage the system
    // does not give is refused too: both at the declaration.
    auto refuse = [ADocPos](const char* Msg) {
      if (ADocPos != nullptr) ZaroException(Msg, *ADocPos);
      ZaroException(Msg);
    };
    if (static_cast<uint64_t>(size) > (uint64_t{1} << 47)) refuse("Data type too large");
    FBasePtr = std::calloc(static_cast<std::size_t>(size) + 16, 1);
    if (FBasePtr == nullptr) refuse("Out of memory");
    // Rounds up to a multiple of 16: a block at 0x1008 puts the value at 0x1010. At most 15 bytes
    // are skipped, so the 16 extra ones keep the value inside the block.
    auto a = reinterpret_cast<uintptr_t>(FBasePtr);
    FPtr = reinterpret_cast<void*>((a + 15) & ~uintptr_t(15));
  }
}

TZaroGlobalVar::TZaroGlobalVar(TZaroType* AType, void* APtr, bool AManage, std::string_view AName,
                               const TDocPos* ADocPos, TZaroDeclarationList* AList)
    : TZaroGlobalVar(AType, false, AManage, AName, ADocPos, AList) {
  // FBasePtr stays null here, which is how the destructor tells memory handed in from a block
  // allocated by this class.
  FPtr = APtr;
}

TZaroGlobalVar::~TZaroGlobalVar() {
  if (FPtr == nullptr || !DoManage) return;
  if (VarType != nullptr) {
    // The block this variable allocated came zeroed (calloc): a walk over
    // a large value inside it reads only the pages that were touched.
    std::optional<TZeroedBlockScope> zeroed;
    if (FBasePtr != nullptr && VarType->GetSize() > 0)
      zeroed.emplace(FBasePtr, static_cast<std::size_t>(VarType->GetSize()) + 16);
    // An exception leaving a destructor would end the process, so it is stopped here.
    try {
      VarType->Finalize(static_cast<TZaroVar*>(this), false, nullptr);
    } catch (...) {
      // A value the type cannot release is left as it is; the memory goes.
    }
  }
  // Memory handed in with AManage is released by std::free, so it must come from malloc or its
  // relatives.
  std::free(FBasePtr != nullptr ? FBasePtr : FPtr);
  FBasePtr = nullptr;
  FPtr = nullptr;
}

std::string TZaroGlobalVar::GetAsString() const {
  if (FPtr != nullptr && VarType != nullptr) return VarType->VarToString(FPtr);
  return Name();
}

int64_t TZaroGlobalVar::GetAsInt() const {
  if (FPtr != nullptr && VarType != nullptr) return VarType->VarToInt(FPtr);
  return -1;
}

TZaroGlobalVar* TZaroGlobalVar::CreateCopy(bool ACopyContent) const {
  TZaroGlobalVar* c;
  if (ACopyContent) {
    c = new TZaroGlobalVar(VarType, true, true, Name(), &_DocPos, nullptr);
    if (VarType != nullptr) {
      // Writeable just for the assignment: CopyFlags below sets the final flags, so the copy of a
      // constant ends up constant.
      c->SetWriteable(true);
      try {
        VarType->EvalConst(op_Assign, c, const_cast<TZaroGlobalVar*>(this), EZaroEvalFlags{});
      } catch (...) {
        // No caller holds the copy yet, so it has to be deleted here.
        delete c;
        throw;
      }
    }
  } else {
    // The view does not free the memory and must not be used after its owner is gone.
    c = new TZaroGlobalVar(VarType, FPtr, false, Name(), &_DocPos, nullptr);
  }
  c->CopyFlags(this);
  return c;
}

bool TZaroGlobalVar::CompatibleWith(const TZaroGlobalVar* AOther) const {
  return AOther != nullptr && VarType != nullptr && VarType->CompatibleWith(AOther->VarType);
}

bool TZaroGlobalVar::IsNull() const {
  int64_t i = GetAsInt();
  if (i == 0) return true;
  // GetAsInt gives -1 both for the value -1 and when there is no memory or type, so -1 alone
  // decides nothing and the bytes are examined. A 32-bit -1 has nonzero bytes and is not null; a
  // typed variable without memory is null, an untyped one is not.
  if (i != -1) return false;
  if (VarType == nullptr) return false;
  int64_t size = VarType->GetSize();
  if (FPtr == nullptr || size <= 0) return true;
  const auto* p = static_cast<const uint8_t*>(FPtr);
  for (int64_t k = 0; k < size; ++k)
    if (p[k] != 0) return false;
  return true;
}

bool TZaroGlobalVar::Equals(const TZaroGlobalVar* AOther) const {
  if (AOther == nullptr || VarType == nullptr) return false;
  auto* self = const_cast<TZaroGlobalVar*>(this);
  auto* other = const_cast<TZaroGlobalVar*>(AOther);
  TZaroGlobalVar* t = VarType->EvalConst(op_cmp_Equal, self, other, EZaroEvalFlags{});
  // A result that is neither operand is owned by this method and deleted on the normal and the
  // throwing path alike.
  bool owned = t != nullptr && t != self && t != other;
  bool r = false;
  try {
    if (t != nullptr) {
      EZaroBaseType b = t->GetBaseType();
      // A missing or non-Boolean result counts as not equal.
      r = (b == ltBoolean || b == ltByteBool || b == ltWordBool || b == ltLongBool) && t->GetAsInt() != 0;
    }
  } catch (...) {
    if (owned) delete t;
    throw;
  }
  if (owned) delete t;
  return r;
}

bool VALIDFIELDNAME(const TZaroGlobalVar* AVar) {
  return AVar != nullptr && AVar->GetConstant() && AVar->GetBaseType() == ltAnsiString && AVar->Ptr() != nullptr;
}

bool VALIDFIELDNAME(const TResVar& AVar) {
  TZaroGlobalVar* gv = AVar.GlobalVar();
  // Here the operand's own flags and type decide, and a global variable with memory must still
  // stand behind it.
  return AVar.MemPos() == mpMem && AVar.GetConstant() && AVar.HasType() && AVar.VarType->BaseType() == ltAnsiString &&
         gv != nullptr && gv->Ptr() != nullptr;
}

// AVar is used without a null test, so callers check VALIDFIELDNAME first.
std::string FieldNameText(const TZaroGlobalVar* AVar) { return std::string(AStrView(AVar->Ptr())); }

}  // namespace vantrel
