// The bracket literal: values and ranges between square brackets, standing
// for a record, a static array, a set or a dynamic array.  The target type
// comes from the context (SetType, SetExpectedType, a requested destination)
// or from the elements.  A constant literal folds into one constant; any
// other is built element by element in a temporary.
#pragma once

#include <vector>

#include "engine/tree/tree_base.h"

namespace vantrel {

class TZaroTree_Range;
class TZaroType_Set;

class TZaroTree_OpenArray : public TZaroTree_DestExprBase {
 public:
  TZaroTree_OpenArray(TZaroCompilerBase* ACompiler, const TDocPos* ADocPos = nullptr);
  ~TZaroTree_OpenArray() override;

  TZaroTree_OpenArray* AsOpenArray() override { return this; }
  TZaroType* ToType() const { return FType; }
  const std::vector<TZaroTree_Base*>& Values() const { return FValues; }
  const TZaroRange& Range() const { return FRange; }
  virtual void SetType(TZaroType* AType);
  virtual int32_t AddValue(TZaroTree_Base* Val);
  // Takes every element out in order (the multi-if of `in` takes them).
  std::vector<TZaroTree_Base*> TakeValues();
  virtual bool CanCast();

  void DeleteChild(TZaroTree_Base* Node) override;
  [[nodiscard]] TZaroTree_Base* SetExpectedType(TZaroType* ExpectType) override;
  void ClearCache() override;
  bool IsConstant() override;
  TZaroType* ResType() override;
  TZaroGlobalVar* Evaluate() override;
  TResVar Compile(int32_t& Offset) override;
  using TZaroTree_Base::Compile;

 private:
  // Constness from the elements alone (counts FRange).
  bool ElementsConstant();
  // Adds the elements of ARange to ASet, a temporary of the set type AType.
  bool NeedsSetRangeCut(TZaroTree_ExprBase* E, TZaroType* T);
  void AddSetRange(int32_t& Offset, const TResVar& ASet, TZaroTree_Range* ARange, TZaroType_Set* AType);
  TZaroType* Managed(TZaroType* T);
  void ReplaceValue(std::size_t I, TZaroTree_Base* N);

  TInitBool FCanCast = bUnknown;
  TZaroType* FType = nullptr;
  std::vector<TZaroTree_Base*> FValues;
  TZaroRange FRange = NullRange;
};

}  // namespace vantrel
