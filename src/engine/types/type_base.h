// TZaroType: the base class of every script type, with the operator
// protocol every type answers (EvalRes, CanEvalConst, EvalConst, Eval,
// Finalize; served from the evaluation grid through the hooks GETEVALRES and
// GETEVALPROC), and TZaroType_Type, the type of an expression that names a
// type.
//
// Overload families (EvalRes, Eval, Finalize, NewGlobalVarStr) hide each
// other in derived classes: a class that overrides one form adds a using
// declaration for the others.
#pragma once

#include <cstdint>
#include <initializer_list>
#include <string>
#include <string_view>
#include <vector>

#include "engine/base/declarations.h"
#include "engine/base/types.h"
#include "engine/types/operands.h"

namespace vantrel {

class TZaroCompilerBase;
class TZaroGlobalVar;
class TZaroVar;
class TZaroType_OverloadedMethod;
class TZaroType_Enum;

// ---------------------------------------------------------------------------
// Evaluation flags passed through every operation of the protocol.

enum class EZaroEvalFlag : uint32_t { lefAssigning, lefInvoking, lefConstAddress, lefConstRangeCheck, lefRangeCheck };
using enum EZaroEvalFlag;

struct EZaroEvalFlags {
  uint32_t Bits = 0;
  constexpr EZaroEvalFlags() = default;
  constexpr EZaroEvalFlags(std::initializer_list<EZaroEvalFlag> AFlags) {
    for (EZaroEvalFlag f : AFlags) Include(f);
  }
  static constexpr uint32_t Bit(EZaroEvalFlag f) { return uint32_t(1) << static_cast<uint32_t>(f); }
  constexpr bool Contains(EZaroEvalFlag f) const { return (Bits & Bit(f)) != 0; }
  constexpr void Include(EZaroEvalFlag f) { Bits |= Bit(f); }
  constexpr void Exclude(EZaroEvalFlag f) { Bits &= ~Bit(f); }
  friend constexpr bool operator==(EZaroEvalFlags, EZaroEvalFlags) = default;
};

// ---------------------------------------------------------------------------
// Operator groups.

constexpr bool IsAssignmentOp(EOperator Op) { return Op >= op_Assign && Op <= op_AssignPlus; }
constexpr bool IsCompoundAssignmentOp(EOperator Op) { return Op >= op_AssignDiv && Op <= op_AssignPlus; }
constexpr bool IsUnaryOp(EOperator Op) {
  return Op == op_Addr || Op == op_Deref || Op == op_NOT || Op == op_UnaryMinus || Op == op_UnaryPlus;
}
// The operators the base class never retries with converted types.
constexpr bool IsNoFallbackOp(EOperator Op) {
  return Op == op_Addr || Op == op_Assign || Op == op_Deref || Op == op_Dot || Op == op_NOT ||
         Op == op_UnaryMinus || Op == op_UnaryPlus;
}

// ---------------------------------------------------------------------------
// Index and offset arithmetic on constants, modulo 2^64 as the machine's
// address arithmetic: an index far out of range folds to some out-of-range
// offset that the range check or the run time refuses, never to an
// undefined result.

constexpr int64_t WrappingAdd(int64_t A, int64_t B) {
  return static_cast<int64_t>(static_cast<uint64_t>(A) + static_cast<uint64_t>(B));
}
constexpr int64_t WrappingSub(int64_t A, int64_t B) {
  return static_cast<int64_t>(static_cast<uint64_t>(A) - static_cast<uint64_t>(B));
}
constexpr int64_t WrappingMul(int64_t A, int64_t B) {
  return static_cast<int64_t>(static_cast<uint64_t>(A) * static_cast<uint64_t>(B));
}
static_assert(WrappingMul(4, int64_t{1} << 62) == 0 && WrappingSub(INT64_MIN, 1) == INT64_MAX);

class TZaroType;
// The operator a compound assignment applies before assigning (decided by
// the left type's base type), op_Unknown for any other operator.
EOperator RESOLVECOMPOUNDOP(EOperator Op, const TZaroType* ALeftType);

// ---------------------------------------------------------------------------

class TZaroType : public TZaroManagingDeclaration {
  VANTREL_ZARO_DECL_CLASS(TZaroType, TZaroManagingDeclaration)

 public:
  // Member list empty and owned, no declaration list, TypeId -1.
  TZaroType(EZaroBaseType ABaseType, TZaroCompilerBase* ACompiler, std::string_view AName, const TDocPos* ADocPos);
  // Frees its own members while it is still a type: a member may be a
  // constant of this very type, which finalises through it.  (A class whose
  // members need its own finalisation clears them in its destructor.)
  ~TZaroType() override;

  // Identity number: -1 at creation, kept by CreateCopy, compared by Equals.
  int32_t TypeId = -1;

  EZaroBaseType BaseType() const { return FBaseType; }
  TZaroCompilerBase* Compiler() const { return FCompiler; }
  bool IsStatic() const { return FStatic; }

  // A named member must be a TZaroGlobalVar ("It's impossible!") and new
  // ("Duplicate declaration "%s"").
  int32_t addSubDeclaration(TZaroDeclaration* ADecl) override;

  // The grid, through the hooks.
  virtual EZaroBaseType GetEvalRes(EOperator Op, EZaroBaseType ALeft, EZaroBaseType ARight) const;
  virtual TZaroEvalProc GetEvalProc(EOperator Op, EZaroBaseType ALeft, EZaroBaseType ARight) const;
  // Stores the base type (caches stay).
  virtual void SetBaseType(EZaroBaseType ABaseType);
  // The integer base type that holds the values, or ltUnknown.
  virtual EZaroBaseType GetBaseIntType() const;
  // Filler bytes after a value.
  virtual int64_t GetPadding() const;
  // Size in bytes; -1 when the base type does not fix it.
  virtual int64_t GetSize() const;
  // Values must be zeroed before use / finalised after use.
  virtual bool GetInitialization() const;
  virtual bool GetFinalization() const;
  // The display name ("Int32"), cached.
  virtual std::string GetAsString() const;
  // A copy of the same class sharing (shallow) or inheriting (deep) the
  // member list, with the same TypeId.  The caller owns it.
  virtual TZaroType* CreateCopy(bool ADeepCopy) const;
  virtual bool Equals(const TZaroType* AOther, bool AContextOnly) const;
  // A value of AOther can be assigned to this type.
  virtual bool CompatibleWith(const TZaroType* AOther) const;
  // Forgets the cached size, bound constants and display name.
  virtual void ClearCache();
  // Script source of a to-string routine for the type ("" for none).
  virtual std::string VarToStringBody(TZaroType_OverloadedMethod* AToStr) const;
  virtual std::string VarToString(const void* AValue) const;
  virtual int64_t VarToInt(const void* AValue) const;
  // The bound constants (owned by the compiler); nil without a compiler or
  // an integer base type.
  virtual TZaroGlobalVar* VarLo(const void* AValue = nullptr);
  virtual TZaroGlobalVar* VarHi(const void* AValue = nullptr);
  // A new TZaroGlobalVar of this type: own zeroed memory for a nil address,
  // else a view.  The caller owns it.
  virtual TZaroGlobalVar* NewGlobalVarP(void* APtr, std::string_view AName, const TDocPos* ADocPos);
  // A constant from literal text (8-bit text is UTF-8 and is converted).
  virtual TZaroGlobalVar* NewGlobalVarStr(std::string_view AStr, std::string_view AName, const TDocPos* ADocPos);
  virtual TZaroGlobalVar* NewGlobalVarStr(std::u16string_view AStr, std::string_view AName, const TDocPos* ADocPos);
  virtual bool CanHaveChild() const;
  virtual bool IsOrdinal(bool AOrPointer) const;
  virtual bool HasChild(std::string_view AName);
  virtual bool HasChild(const TZaroDeclaration* ADecl);
  virtual bool HasConstantChild(const TZaroGlobalVar* ALeft, std::string_view AName);
  // True for a method of an object (and an overload set of such methods);
  // the method types override it.
  virtual bool IsMethodOfObject() const { return false; }

  // ---- operator protocol -------------------------------------------------
  virtual TZaroType* EvalRes(EOperator Op, TZaroType* ARight, EZaroEvalFlags AFlags);
  virtual TZaroType* EvalRes(EOperator Op, TZaroGlobalVar* ARight, EZaroEvalFlags AFlags);
  virtual bool CanEvalConst(EOperator Op, TZaroGlobalVar* ALeft, TZaroGlobalVar* ARight);
  virtual TZaroGlobalVar* EvalConst(EOperator Op, TZaroGlobalVar* ALeft, TZaroGlobalVar* ARight,
                                    EZaroEvalFlags AFlags);
  virtual TResVar Eval(EOperator Op, TResVar& ADest, TResVar ALeft, TResVar ARight, EZaroEvalFlags AFlags,
                       int32_t& AOffset, const TDocPos* APos);
  virtual TResVar Eval(EOperator Op, TResVar& ADest, TResVar ALeft, TResVar ARight, EZaroEvalFlags AFlags,
                       const TDocPos* APos);
  virtual void Finalize(TResVar AVar, int32_t& AOffset, bool AUseCompiler, const TDocPos* APos);
  virtual void Finalize(TResVar AVar, bool AUseCompiler, const TDocPos* APos);
  virtual void Finalize(TZaroVar* AVar, int32_t& AOffset, bool AUseCompiler, const TDocPos* APos);
  virtual void Finalize(TZaroVar* AVar, bool AUseCompiler, const TDocPos* APos);

 protected:
  // A bare object of the same class (same base type, compiler, name and
  // position) for CreateCopy; classes with other constructors override it.
  virtual TZaroType* CreateSame() const;
  // Links a copy's members to this type's and copies TypeId.
  void LinkCopy(TZaroType* ACopy, bool ADeepCopy) const;
  // The cached display name (descendants set it).
  mutable std::string FAsString;
  // GetAsString's text itself, where the class keeps the whole of it in
  // FAsString once made: Equals then compares without copying.  Nil (the
  // default) where the text is made anew each time or differs from
  // FAsString; a class that overrides GetAsString answers for it here.
  virtual const std::string* KeptText() const { return nullptr; }

 public:
  // The first member named AName, a type member replaced by the compiler's
  // constant for it; nil when there is none.
  TZaroGlobalVar* FirstMember(const std::string& AName);

 private:
  // Member access with the dot operator on constants / operands.
  TZaroGlobalVar* MemberConst(TZaroGlobalVar* ALeft, const std::string& AName, EZaroEvalFlags AFlags);
  TResVar MemberEval(TResVar& ADest, const TResVar& ALeft, const std::string& AName, EZaroEvalFlags AFlags,
                     int32_t& AOffset, const TDocPos* APos);
  // One conversion attempt on constants; nil when it fails.
  TZaroGlobalVar* ConvertConst(EOperator Op, TZaroGlobalVar* ALeft, TZaroGlobalVar* ARight, bool AConvertLeft,
                               EZaroEvalFlags AFlags);
  // One conversion attempt on operands; false when it fails (its code is
  // removed again).
  bool ConvertEval(EOperator Op, TResVar& ADest, TResVar& ALeft, TResVar& ARight, bool AConvertLeft,
                   EZaroEvalFlags AFlags, int32_t& AOffset, const TDocPos* APos, TResVar& AResult);
  void OverflowHint(EOperator Op, const TResVar& ALeft, const TResVar& ARight, const TDocPos* APos) const;

  EZaroBaseType FBaseType;
  TZaroCompilerBase* FCompiler;
  mutable int64_t FSize = 0;
  mutable TInitBool FInit = bUnknown;

 protected:
  bool FStatic = false;
  TZaroGlobalVar* FLo = nullptr;
  TZaroGlobalVar* FHi = nullptr;

 private:
  friend class TZaroCompilerBase;
  // The constant that names this type in expressions, made by GetTypeVar on
  // first use and managed by the compiler that made it; valid while that
  // compiler's generation (TZaroCompilerBase's FGeneration) is still
  // FTypeVarGeneration.
  TZaroGlobalVar* FTypeVar = nullptr;
  uint64_t FTypeVarGeneration = 0;
};

// One type object per base type, indexed by EZaroBaseType.
struct TZaroBaseTypes {
  TZaroType* Items[kZaroBaseTypeCount] = {};
  TZaroType*& operator[](EZaroBaseType t) { return Items[static_cast<std::size_t>(t)]; }
  TZaroType* operator[](EZaroBaseType t) const { return Items[static_cast<std::size_t>(t)]; }
};
using TZaroTypeArray = std::vector<TZaroType*>;

// Creates the base type objects whose classes exist (the others stay as
// they are).
void LOADBASETYPES(TZaroBaseTypes& ATypes, TZaroCompilerBase* ACompiler);
// With ADoFree frees every entry; without empties each type's members and
// cache (its bound constants belong to the compiler, which frees them).
void CLEARBASETYPES(TZaroBaseTypes& ATypes, bool ADoFree);
TZaroTypeArray GETTYPEARRAY(std::initializer_list<TZaroType*> ATypes);
bool METHODOFOBJECT(const TZaroType* AType);

// ---------------------------------------------------------------------------
// The type of an expression that names a type.

class TZaroType_Type : public TZaroType {
  VANTREL_ZARO_DECL_CLASS(TZaroType_Type, TZaroType)

 public:
  // Base type ltUnknown; the named type's members are found through the
  // member list's parent.
  TZaroType_Type(TZaroType* ATType, TZaroCompilerBase* ACompiler, std::string_view AName, const TDocPos* ADocPos);

  TZaroType* TType() const { return FTType; }

  using TZaroType::EvalRes;
  // The named type's display name, not cached.
  std::string GetAsString() const override;
  TZaroType* CreateCopy(bool ADeepCopy) const override;
  bool HasConstantChild(const TZaroGlobalVar* ALeft, std::string_view AName) override;
  // No operator applies to a type value by types alone.
  TZaroType* EvalRes(EOperator Op, TZaroType* ARight, EZaroEvalFlags AFlags) override;

 protected:
  TZaroType* CreateSame() const override;

 private:
  TZaroType* FTType;
};

// The type of an expression that names an enumeration: a member of the
// enumeration is reached by the type's name, a dot and the member's name.
class TZaroType_TypeEnum : public TZaroType_Type {
  VANTREL_ZARO_DECL_CLASS(TZaroType_TypeEnum, TZaroType_Type)

 public:
  using TZaroType_Type::TZaroType_Type;

  using TZaroType::EvalRes;
  using TZaroType::HasChild;
  bool CanHaveChild() const override;
  bool HasChild(std::string_view AName) override;
  bool HasConstantChild(const TZaroGlobalVar* ALeft, std::string_view AName) override;
  // op_Dot with a member's name: the enumeration itself.
  TZaroType* EvalRes(EOperator Op, TZaroGlobalVar* ARight, EZaroEvalFlags AFlags) override;
  // op_Dot with a member's name: a new constant of the enumeration.
  TZaroGlobalVar* EvalConst(EOperator Op, TZaroGlobalVar* ALeft, TZaroGlobalVar* ARight,
                            EZaroEvalFlags AFlags) override;

 protected:
  TZaroType* CreateSame() const override;

 private:
  // The named enumeration when ARight names one of its members.
  TZaroType_Enum* EnumOfMember(const TZaroGlobalVar* ARight) const;
};

// Display names in messages: the type's, "Unknown" for none.
std::string TypeNameOf(const TZaroType* AType);
// The operator's name without "op_".
std::string OperatorNameOf(EOperator Op);
// Releases what the value at Value of the TZaroType Type holds, at run time
// (the run context's FINALIZEVALUE).
void FinalizeTypedValue(void* Value, const void* Type);
// The value bytes are all zero (1, 2, 4 or 8 bytes read at once); a size of
// 0 or less counts as zero.
bool AllZero(const void* P, int64_t Size);

}  // namespace vantrel
