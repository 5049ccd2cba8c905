// Operands during code generation: TVarPos says where a value lives while
// the code runs, TResVar pairs that place with the value's script type.
//
// Both are plain records copied by value; they own nothing.  Operations act
// on the record they are called on, except where they reach the variable it
// refers to (flags, lock counts, the pointer of a global variable).
#pragma once

#include <cstdint>

#include "engine/base/types.h"

namespace vantrel {

class TZaroType;
class TZaroVar;
class TZaroGlobalVar;
class TZaroStackVar;
class TZaroStackInfo;

// The place of an operand.  The shared field means, by MemPos: for mpStack
// FORCEVARIABLE (the stack value is treated as a variable: writeable, not
// readable), for mpMem the global variable, for mpVar the frame variable.
// Its accessors read only the member that MemPos names (others give
// false / nil); the setters change MemPos and the member together.
struct TVarPos {
  // The place holds the address of the value (indirect operand).
  bool IsPointer = false;
  // Byte offset the typed emitter applies to the place.
  int32_t Offset = 0;
  EMemoryPos MemPos = mpNone;

  bool ForceVariable() const { return MemPos == mpStack && FShared != 0; }
  TZaroGlobalVar* GlobalVar() const {
    return MemPos == mpMem ? reinterpret_cast<TZaroGlobalVar*>(FShared) : nullptr;
  }
  TZaroStackVar* StackVar() const { return MemPos == mpVar ? reinterpret_cast<TZaroStackVar*>(FShared) : nullptr; }

  // Only on an mpStack place; ignored elsewhere.
  void SetForceVariable(bool V) {
    if (MemPos == mpStack) FShared = V ? 1 : 0;
  }
  void SetNone() {
    MemPos = mpNone;
    FShared = 0;
  }
  void SetStack(bool AForceVariable) {
    MemPos = mpStack;
    FShared = AForceVariable ? 1 : 0;
  }
  void SetMem(TZaroGlobalVar* V) {
    MemPos = mpMem;
    FShared = reinterpret_cast<uintptr_t>(V);
  }
  void SetVar(TZaroStackVar* V) {
    MemPos = mpVar;
    FShared = reinterpret_cast<uintptr_t>(V);
  }

  friend bool operator==(const TVarPos&, const TVarPos&) = default;

 private:
  uintptr_t FShared = 0;
};

struct TResVar {
  // The script type; nil for an untyped operand.
  TZaroType* VarType = nullptr;
  TVarPos VarPos;

  // The operand of a declared variable: NULLRESVAR for nil; mpVar for a
  // frame variable (indirect for a by-reference parameter), mpMem for a
  // global variable.
  static TResVar New(TZaroVar* AVar);

  bool HasType() const { return VarType != nullptr; }
  EMemoryPos MemPos() const { return VarPos.MemPos; }
  TZaroGlobalVar* GlobalVar() const { return VarPos.GlobalVar(); }
  TZaroStackVar* StackVar() const { return VarPos.StackVar(); }

  bool GetReadable() const;
  bool GetWriteable() const;
  // Readable and not writeable.
  bool GetConstant() const;
  // A value that no variable of the script names: a frame temporary (or
  // what it points to) or a constant.
  bool OwnValue() const;

  // On the variable for mpMem / mpVar with a variable; a stack operand
  // changes only with ChangeStack, through FORCEVARIABLE (the readable
  // setter stores the negated flag, the writeable setter the flag).
  void SetReadable(bool AFlag, bool ChangeStack = true);
  void SetWriteable(bool AFlag, bool ChangeStack = true);
  void SetConstant(bool AFlag, bool ChangeStack = true);
  void SetReadWrite(bool AReadable, bool AWriteable);
  void CopyFlags(const TResVar& AOther);

  // Lock counts of a frame temporary behind the operand (counts above 0
  // only); the operand itself is returned unchanged.
  TResVar IncLock(int32_t ACount) const;
  TResVar DecLock(int32_t ACount) const;
  // DecLock(ACount), then the operand becomes NULLRESVAR.
  void Spill(int32_t AUnlock);

  // The operand as seen from AStackInfo: a variable of another frame is
  // reached through the frame's inherited variable (indirect).  Raises
  // "Parent declaration is out of scope" (at APos, else at the variable's
  // declaration) when the frame has none.
  TResVar InScope(TZaroStackInfo* AStackInfo, const TDocPos* APos) const;

  // Moves the operand N bytes into its value: indirect or frame operands
  // move OFFSET, a memory operand moves its global variable's PTR, a stack
  // operand's OFFSET shrinks (stack offsets run the other way).
  void IncOffset(int32_t N);
  void DecOffset(int32_t N);
  void SetOffset(int32_t N);

  friend bool operator==(const TResVar&, const TResVar&) = default;
};

// The empty operand.
inline constexpr TResVar NULLRESVAR{};
// A request to receive a result in a frame variable.
inline TResVar MakeVarResVar() {
  TResVar r;
  r.VarPos.SetVar(nullptr);
  return r;
}
// A request to receive a result on the operand stack.
inline TResVar MakeStackResVar() {
  TResVar r;
  r.VarPos.SetStack(false);
  return r;
}
inline const TResVar VARRESVAR = MakeVarResVar();
inline const TResVar STACKRESVAR = MakeStackResVar();

}  // namespace vantrel
