// Dynamic arrays (TZaroType_DynArray: one pointer to a reference-counted
// block, see rtl/dynarray.h) and static arrays (TZaroType_StaticArray: the
// elements inline over a fixed range).  The string kinds derive from the
// dynamic array, the short string from the static array.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "engine/types/pointer_type.h"
#include "engine/types/variables.h"
#include "rtl/dynarray.h"

namespace vantrel {

class TZaroType_DynArray : public TZaroType_Pointer {
  VANTREL_ZARO_DECL_CLASS(TZaroType_DynArray, TZaroType_Pointer)

 public:
  // PType := AArrayType (nil: untyped), not const; base type ltDynArray.
  TZaroType_DynArray(TZaroType* AArrayType, TZaroCompilerBase* ACompiler, std::string_view AName,
                     const TDocPos* ADocPos);

  TZaroType* ElementType() const { return PType; }

  std::string GetAsString() const override;
  TZaroType* CreateCopy(bool ADeepCopy) const override;
  std::string VarToStringBody(TZaroType_OverloadedMethod* AToStr) const override;
  std::string VarToString(const void* AValue) const override;
  TZaroGlobalVar* VarLo(const void* AValue = nullptr) override;
  TZaroGlobalVar* VarHi(const void* AValue = nullptr) override;

  // Length change of the variable at AVar at compile time: "Invalid
  // evaluation" outside the array and string kinds; a shared block is
  // copied (copy on write), a sole owner's dropped elements are finalised.
  virtual void VarSetLength(void* AVar, int64_t ALen);
  // SetLength(AVar, ALen) compiled through the tree operations.
  virtual void VarSetLength(const TResVar& AVar, const TResVar& ALen, int32_t& AOffset, const TDocPos* APos);
  // Index test on constants: "Invalid evaluation" / "Invalid index "%s""
  // whatever the flags, the bounds with lefConstRangeCheck.
  virtual void RangeCheck(TZaroGlobalVar* AVar, TZaroGlobalVar* AIndex, EZaroEvalFlags AFlags);
  // Index test on operands: at compile time where possible, else (with
  // lefRangeCheck) a call of "_RangeCheck"; AIndex may be retyped or moved.
  virtual void RangeCheck(const TResVar& AVar, TResVar& AIndex, EZaroEvalFlags AFlags, int32_t& AOffset,
                          const TDocPos* APos);

  using TZaroType_Pointer::EvalRes;
  TZaroType* EvalRes(EOperator Op, TZaroType* ARight, EZaroEvalFlags AFlags) override;
  TZaroGlobalVar* EvalConst(EOperator Op, TZaroGlobalVar* ALeft, TZaroGlobalVar* ARight,
                            EZaroEvalFlags AFlags) override;
  using TZaroType_Pointer::Eval;
  // Indexing through the element's address, the sharing assignment,
  // append and concatenation (array_eval.cpp).
  TResVar Eval(EOperator Op, TResVar& ADest, TResVar ALeft, TResVar ARight, EZaroEvalFlags AFlags,
               int32_t& AOffset, const TDocPos* APos) override;

  // The element handling the value layer uses for this type's blocks.
  DynArrayElementInfo ElementInfo() const;

 protected:
  TZaroType* CreateSame() const override;
  // The number of elements the value at AValue holds (never reads past it).
  virtual int64_t ElementCount(const void* AValue) const;
  // The address of element 0 of the value at AValue (nil for none).
  virtual void* ElementBase(const void* AValue) const;
  // A view of element AIndex (counted from 0) of ALeft with ALeft's flags;
  // "Index out of range" when the element does not exist (a fold never
  // reads outside the value).
  TZaroGlobalVar* ElementConst(TZaroGlobalVar* ALeft, int64_t AIndex, int64_t AShown);
  bool IsStringKind() const;
};

class TZaroType_StaticArray : public TZaroType_DynArray {
  VANTREL_ZARO_DECL_CLASS(TZaroType_StaticArray, TZaroType_DynArray)

 public:
  // Base type ltStaticArray.
  TZaroType_StaticArray(TZaroRange ARange, TZaroType* AArrayType, TZaroCompilerBase* ACompiler,
                        std::string_view AName, const TDocPos* ADocPos);

  const TZaroRange& Range() const { return FRange; }
  int64_t Count() const { return FRange.Hi - FRange.Lo + 1; }

  // A new variable with its own zeroed memory.  The caller owns it.
  virtual TZaroGlobalVar* NewGlobalVar(std::string_view AName, const TDocPos* ADocPos);

  int64_t GetPadding() const override;
  int64_t GetSize() const override;
  bool GetInitialization() const override;
  std::string GetAsString() const override;
  TZaroType* CreateCopy(bool ADeepCopy) const override;
  std::string VarToString(const void* AValue) const override;
  TZaroGlobalVar* VarLo(const void* AValue = nullptr) override;
  TZaroGlobalVar* VarHi(const void* AValue = nullptr) override;

  using TZaroType_DynArray::EvalRes;
  TZaroType* EvalRes(EOperator Op, TZaroType* ARight, EZaroEvalFlags AFlags) override;
  TZaroGlobalVar* EvalConst(EOperator Op, TZaroGlobalVar* ALeft, TZaroGlobalVar* ARight,
                            EZaroEvalFlags AFlags) override;
  using TZaroType_DynArray::Eval;
  // Indexing (the index shifted to start at 0), assignment as one integer,
  // a block move or an element loop (array_eval.cpp).
  TResVar Eval(EOperator Op, TResVar& ADest, TResVar ALeft, TResVar ARight, EZaroEvalFlags AFlags,
               int32_t& AOffset, const TDocPos* APos) override;
  using TZaroType_DynArray::Finalize;
  // With the compiler: a loop finalising every element (none for an empty
  // range).  At once: every element of a global operand by the element
  // type; "It's impossible!" for any other place.
  void Finalize(TResVar AVar, int32_t& AOffset, bool AUseCompiler, const TDocPos* APos) override;

 protected:
  TZaroType* CreateSame() const override;
  int64_t ElementCount(const void* AValue) const override;
  void* ElementBase(const void* AValue) const override;

  TZaroRange FRange;
  mutable int64_t FArraySize = 0;
};

}  // namespace vantrel
