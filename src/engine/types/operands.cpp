/*
 * Describes where an operand of an expression lives and what may be done with it. Operands made
 * from a variable refer to that variable for access flags and locks, so changes made through one
 * operand show in others on the same variable. Operands in the mpStack position have no variable
 * and keep their state in the position itself.
 */
#include "engine/types/operands.h"

#include "engine/base/exceptions.h"
#include "engine/types/stack_info.h"
#include "engine/types/variables.h"

namespace vantrel {

// A null variable gives a default operand without type or position.
TResVar TResVar::New(TZaroVar* AVar) {
  TResVar r;
  if (AVar == nullptr) return r;
  r.VarType = AVar->VarType;
  if (auto* sv = DeclAs<TZaroStackVar>(AVar)) {
    r.VarPos.SetVar(sv);
    // A by-reference parameter's slot holds an address, so the operand must be read through it.
    if (auto* pv = DeclAs<TZaroParameterVar>(sv); pv != nullptr && pv->IsByRef()) r.VarPos.IsPointer = true;
  } else if (auto* gv = DeclAs<TZaroGlobalVar>(AVar)) {
    r.VarPos.SetMem(gv);
  }
  return r;
}

bool TResVar::GetReadable() const {
  switch (VarPos.MemPos) {
    case mpMem:
      if (TZaroGlobalVar* gv = VarPos.GlobalVar()) return gv->GetReadable();
      return true;
    case mpVar:
      if (TZaroStackVar* sv = VarPos.StackVar()) return sv->GetReadable();
      return true;
    case mpStack:
      // ForceVariable marks an mpStack operand as a target to write, so it is writeable and not
      // readable. IsPointer makes one writeable without that restriction.
      return !VarPos.ForceVariable();
    default:
      return true;
  }
}

bool TResVar::GetWriteable() const {
  switch (VarPos.MemPos) {
    case mpMem:
      if (TZaroGlobalVar* gv = VarPos.GlobalVar()) return gv->GetWriteable();
      // Memory without a variable is readable but not writeable, so GetConstant reports it as a
      // constant.
      return false;
    case mpVar:
      if (TZaroStackVar* sv = VarPos.StackVar()) return sv->GetWriteable();
      return false;
    case mpStack:
      return VarPos.IsPointer || VarPos.ForceVariable();
    default:
      return false;
  }
}

bool TResVar::GetConstant() const { return GetReadable() && !GetWriteable(); }

void TResVar::SetReadable(bool AFlag, bool ChangeStack) {
  if (TZaroGlobalVar* gv = VarPos.GlobalVar())
    gv->SetReadable(AFlag);
  else if (TZaroStackVar* sv = VarPos.StackVar())
    sv->SetReadable(AFlag);
  else if (VarPos.MemPos == mpStack && ChangeStack)
    VarPos.SetForceVariable(!AFlag);
}

// True for a temporary, or for constant memory.
bool TResVar::OwnValue() const {
  return DeclAs<TZaroStackTempVar>(StackVar()) != nullptr || (MemPos() == mpMem && GetConstant());
}

void TResVar::SetWriteable(bool AFlag, bool ChangeStack) {
  if (TZaroGlobalVar* gv = VarPos.GlobalVar())
    gv->SetWriteable(AFlag);
  else if (TZaroStackVar* sv = VarPos.StackVar())
    sv->SetWriteable(AFlag);
  else if (VarPos.MemPos == mpStack && ChangeStack)
    VarPos.SetForceVariable(AFlag);
}

// On an mpStack operand with ChangeStack set, both calls write the same mark: a true AFlag clears
// ForceVariable twice, and a false one sets it twice.
void TResVar::SetConstant(bool AFlag, bool ChangeStack) {
  SetReadable(AFlag, ChangeStack);
  SetWriteable(!AFlag, ChangeStack);
}

void TResVar::SetReadWrite(bool AReadable, bool AWriteable) {
  SetReadable(AReadable);
  SetWriteable(AWriteable);
}

void TResVar::CopyFlags(const TResVar& AOther) {
  // Both flags are read before either is set, because the two operands can share one variable.
  bool r = AOther.GetReadable();
  bool w = AOther.GetWriteable();
  SetReadable(r);
  SetWriteable(w);
}

// The lock is counted on the temporary, not in this operand, so copies share it. Other operands
// and counts of zero or less are ignored.
TResVar TResVar::IncLock(int32_t ACount) const {
  if (ACount > 0)
    if (auto* t = DeclAs<TZaroStackTempVar>(VarPos.StackVar())) t->IncLock(ACount);
  return *this;
}

TResVar TResVar::DecLock(int32_t ACount) const {
  if (ACount > 0)
    if (auto* t = DeclAs<TZaroStackTempVar>(VarPos.StackVar())) t->DecLock(ACount);
  return *this;
}

void TResVar::Spill(int32_t AUnlock) {
  // Unlocking comes first, since clearing the operand loses the variable that carries the lock.
  DecLock(AUnlock);
  *this = NULLRESVAR;
}

// A variable from another stack is replaced by its inherited counterpart, which is reached through
// a pointer. If there is none, the error is placed at APos, or at the variable's declaration when
// APos is null.
TResVar TResVar::InScope(TZaroStackInfo* AStackInfo, const TDocPos* APos) const {
  TResVar r = *this;
  TZaroStackVar* sv = VarPos.StackVar();
  if (AStackInfo == nullptr || sv == nullptr || sv->Stack() == AStackInfo->VarStack) return r;
  TZaroStackVar* iv = AStackInfo->GetInheritedVar(sv);
  if (iv == nullptr) ZaroException("Parent declaration is out of scope", APos ? *APos : sv->GetDocPos());
  r.VarPos.SetVar(iv);
  r.VarPos.IsPointer = true;
  return r;
}

void TResVar::IncOffset(int32_t N) {
  if (VarPos.IsPointer || VarPos.StackVar() != nullptr) {
    VarPos.Offset += N;
  } else if (TZaroGlobalVar* gv = VarPos.GlobalVar()) {
    if (gv->Ptr() != nullptr)
      gv->SetPtr(reinterpret_cast<void*>(reinterpret_cast<uintptr_t>(gv->Ptr()) + static_cast<intptr_t>(N)));
  } else if (VarPos.MemPos == mpStack) {
    // Offsets of mpStack operands count the other way: adding 8 to an offset of -16 gives -24.
    VarPos.Offset -= N;
  }
}

void TResVar::DecOffset(int32_t N) { IncOffset(-N); }

void TResVar::SetOffset(int32_t N) {
  VarPos.Offset = 0;
  IncOffset(N);
}

}  // namespace vantrel
