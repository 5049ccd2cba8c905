// Declared names that hold values.
//
//   TZaroVar                 readable / writeable flags and a script type
//     TZaroStackVar          lives in a stack frame, addressed by its offset
//       TZaroStackTempVar    a reusable temporary with a lock count
//       TZaroParameterVar    a parameter with its passing kind
//         TZaroStackInheritedVar  a by-reference parameter through which a
//                                 nested method reaches an outer variable
//     TZaroGlobalVar         owns (or views) value memory that exists while
//                            the script is compiled: globals and constants
//
// A variable that is readable and not writeable is a constant.  An unnamed
// variable starts constant; a named one starts writeable and not readable.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "engine/base/declarations.h"
#include "engine/base/list.h"
#include "engine/types/operands.h"

namespace vantrel {

class TZaroType;
class TZaroStackInfo;

enum class EZaroVarFlag : uint32_t { lvfReadable, lvfWriteable };
using enum EZaroVarFlag;

// Parameter passing kinds.
enum class EZaroParameterType : uint32_t { zrtNormal, zrtConst, zrtConstRef, zrtVar, zrtOut };
using enum EZaroParameterType;
static_assert(sizeof(EZaroParameterType) == 4);

// Passed by reference (8 bytes: an address).
constexpr bool IsByRefParameter(EZaroParameterType T) { return T == zrtConstRef || T == zrtVar || T == zrtOut; }

class TZaroStackVar;

// The variable list of one frame.  Frame is the frame that owns the list
// (nil for a list outside a frame); a frame variable that is destroyed also
// leaves that frame's declarations through it.
class TStackVarList : public TZaroList<TZaroStackVar*> {
 public:
  explicit TStackVarList(TZaroStackInfo* AFrame = nullptr)
      : TZaroList<TZaroStackVar*>(nullptr, dupIgnore, false), Frame(AFrame) {}
  TZaroStackInfo* Frame;
};

class TZaroVar : public TZaroDeclaration {
  VANTREL_ZARO_DECL_CLASS(TZaroVar, TZaroDeclaration)

 public:
  TZaroVar(TZaroType* AType, std::string_view AName, const TDocPos* ADocPos, TZaroDeclarationList* AList);

  // Not owned.
  TZaroType* VarType = nullptr;

  bool HasType() const { return VarType != nullptr; }
  virtual EZaroBaseType GetBaseType() const;
  // The type's size; -1 without a type.
  virtual int64_t GetSize() const;
  // The type's bound constants (owned by the compiler); nil without a type.
  virtual TZaroGlobalVar* GetLo() const;
  virtual TZaroGlobalVar* GetHi() const;
  virtual bool GetInitialization() const;
  virtual bool GetFinalization() const;
  virtual bool GetReadable() const;
  virtual void SetReadable(bool AFlag);
  virtual bool GetWriteable() const;
  virtual void SetWriteable(bool AFlag);

  bool GetConstant() const { return GetReadable() && !GetWriteable(); }
  void SetConstant(bool AFlag) {
    SetReadable(AFlag);
    SetWriteable(!AFlag);
  }
  void SetReadWrite(bool AReadable, bool AWriteable) {
    SetReadable(AReadable);
    SetWriteable(AWriteable);
  }
  void CopyFlags(const TZaroVar* AOther) {
    if (AOther == nullptr) return;
    SetReadable(AOther->GetReadable());
    SetWriteable(AOther->GetWriteable());
  }
  uint32_t VarFlags() const { return FVarFlags; }

 private:
  uint32_t FVarFlags = 0;  // bit n: EZaroVarFlag n
};

class TZaroStackVar : public TZaroVar {
  VANTREL_ZARO_DECL_CLASS(TZaroStackVar, TZaroVar)

 public:
  TZaroStackVar(TZaroType* AType, TStackVarList* AStack, std::string_view AName, const TDocPos* ADocPos,
                TZaroDeclarationList* AList);
  // Leaves its frame list (and the frame's declarations).
  ~TZaroStackVar() override;

  // Moves the variable from its list (if any) to the end of AStack (if not
  // nil).
  virtual void SetStack(TStackVarList* AStack);
  // Byte offset in the frame: the sizes of the variables before it in its
  // list; 0 without a list, -1 when missing from its own list.
  virtual int64_t GetOffset() const;

  TStackVarList* Stack() const { return FStack; }

 private:
  TStackVarList* FStack = nullptr;
};

class TZaroStackTempVar : public TZaroStackVar {
  VANTREL_ZARO_DECL_CLASS(TZaroStackTempVar, TZaroStackVar)

 public:
  // Lock 0, writeable and not readable.
  TZaroStackTempVar(TZaroType* AType, TStackVarList* AStack, std::string_view AName, const TDocPos* ADocPos,
                    TZaroDeclarationList* AList);

  // The lock count of a temporary pinned by a name binding.
  static constexpr int32_t kPinnedLock = 65536;

  // Adds / subtracts ACount (a result below 0 becomes 0); the new count.
  virtual int32_t IncLock(int32_t ACount);
  virtual int32_t DecLock(int32_t ACount);

  bool GetLocked() const { return FLock > 0; }
  // Unlocking this way (a frame's end) also forgets the temporary kept.
  void SetLocked(bool AFlag) {
    FLock = AFlag ? 1 : 0;
    if (!AFlag) FKeeps = nullptr;
  }
  int32_t Lock() const { return FLock; }
  // Sets the count as it is (name bindings pin and restore it).
  void SetLock(int32_t ALock) { FLock = ALock; }

  // This temporary holds the address of an element of AOwner's value (a
  // character of a string a call returned, an element of an array an
  // expression made): AOwner stays locked, so that no other value is put
  // into it and its block is not let go, until this temporary's lock
  // drops to 0.  A later call replaces the owner kept.
  void Keep(TZaroStackTempVar* AOwner);
  // The temporary kept (nil for none).
  TZaroStackTempVar* Keeps() const { return FKeeps; }

 private:
  int32_t FLock = 0;
  TZaroStackTempVar* FKeeps = nullptr;
};

class TZaroParameterVar : public TZaroStackVar {
  VANTREL_ZARO_DECL_CLASS(TZaroParameterVar, TZaroStackVar)

 public:
  // Constant for zrtConst and zrtConstRef, writeable otherwise.
  TZaroParameterVar(EZaroParameterType AParType, TZaroType* AType, TStackVarList* AStack,
                    std::string_view AName, const TDocPos* ADocPos, TZaroDeclarationList* AList);

  EZaroParameterType ParType() const { return FParType; }
  bool IsByRef() const { return IsByRefParameter(FParType); }

  // 8 by reference, else the type's size.
  int64_t GetSize() const override;
  // Never: the caller fills parameters.
  bool GetInitialization() const override;
  // Never by reference.
  bool GetFinalization() const override;


 private:
  EZaroParameterType FParType;
};

class TZaroStackInheritedVar : public TZaroParameterVar {
  VANTREL_ZARO_DECL_CLASS(TZaroStackInheritedVar, TZaroParameterVar)

 public:
  // Stands for the outermost variable behind AParent (an inherited
  // variable's own parent): a by-reference parameter (zrtConstRef when that
  // variable is constant, else zrtVar) of its type, named "!" once per
  // level of nesting before its name (one more than AParent's name has),
  // at its declaration position.
  TZaroStackInheritedVar(TZaroStackVar* AParent, TStackVarList* AStack, TZaroDeclarationList* AList);

  // The variable of the outermost frame; not owned.
  TZaroStackVar* Parent() const { return FParent; }

 private:
  TZaroStackVar* FParent = nullptr;
};

class TZaroGlobalVar : public TZaroVar {
  VANTREL_ZARO_DECL_CLASS(TZaroGlobalVar, TZaroVar)

 public:
  // With AInitialize and a type size above 0: new zeroed value memory
  // (size + 16 bytes, the value at the first 16-byte boundary).
  TZaroGlobalVar(TZaroType* AType, bool AInitialize, bool AManage, std::string_view AName, const TDocPos* ADocPos,
                 TZaroDeclarationList* AList);
  // A view of memory the caller provides (owned only with AManage).
  TZaroGlobalVar(TZaroType* AType, void* APtr, bool AManage, std::string_view AName, const TDocPos* ADocPos,
                 TZaroDeclarationList* AList);
  // With a pointer and DoManage: finalises the value through its type (at
  // once, not through the compiler), then frees the memory.
  ~TZaroGlobalVar() override;

  // Address of the value; nil without value memory.
  void* Ptr() const { return FPtr; }
  void SetPtr(void* P) { FPtr = P; }
  // The address field itself (what the address operator folds to).
  void* const* PtrAddress() const { return &FPtr; }
  // The block this variable allocated; nil otherwise.
  void* BasePtr() const { return FBasePtr; }

  bool DoManage = false;

  // The type's text of the value; the name without value memory or type.
  virtual std::string GetAsString() const;
  // The type's integer value; -1 without value memory or type.
  virtual int64_t GetAsInt() const;
  // With ACopyContent a new variable with its own zeroed memory into which
  // the value is assigned by folding op_Assign; without, a second view of
  // the same memory.  Both take this variable's flags.  The caller owns it.
  virtual TZaroGlobalVar* CreateCopy(bool ACopyContent) const;
  virtual bool CompatibleWith(const TZaroGlobalVar* AOther) const;
  virtual bool IsNull() const;
  // Value equality through the type's folded op_cmp_Equal.
  virtual bool Equals(const TZaroGlobalVar* AOther) const;

 private:
  void* FBasePtr = nullptr;
  void* FPtr = nullptr;
};

// True when AVar can name a member for the dot operator: a constant
// ltAnsiString global with value memory.
bool VALIDFIELDNAME(const TZaroGlobalVar* AVar);
bool VALIDFIELDNAME(const TResVar& AVar);
// The text a valid field name holds.
std::string FieldNameText(const TZaroGlobalVar* AVar);

// Gives a variable another type for a scope and restores the old one on
// every exit; a nil variable is left alone.
class TVarTypeGuard {
 public:
  TVarTypeGuard(TZaroVar* AVar, TZaroType* ATemp) : FVar(AVar), FOld(AVar ? AVar->VarType : nullptr) {
    if (FVar) FVar->VarType = ATemp;
  }
  ~TVarTypeGuard() {
    if (FVar) FVar->VarType = FOld;
  }
  TVarTypeGuard(const TVarTypeGuard&) = delete;
  TVarTypeGuard& operator=(const TVarTypeGuard&) = delete;

 private:
  TZaroVar* FVar;
  TZaroType* FOld;
};

}  // namespace vantrel
