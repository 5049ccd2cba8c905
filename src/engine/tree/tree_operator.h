// The operator node: every operator of the script language with one or two
// operands.  Its operand types answer the result type and emit the code
// (through the evaluation grid); constant operands fold; boolean and/or
// under short-circuit evaluation and `in` over a bracket literal are
// rewritten into conditional code; a script-declared operator routine
// ("!op_" + the operator's code name) stands in where the grid has no entry;
// an assignment can let its right side write straight into the target.
#pragma once

#include "engine/tree/tree_base.h"

namespace vantrel {

class TZaroTree_Invoke;

class TZaroTree_Operator : public TZaroTree_DestExprBase {
 public:
  ZARO_TREE_KIND(TZaroTree_DestExprBase, tkOperator)
  TZaroTree_Operator(EOperator AOperatorType, TZaroCompilerBase* ACompiler, const TDocPos* ADocPos = nullptr);
  TZaroTree_Operator(EOperator AOperatorType, const TZaroTree_Base* ASource);
  ~TZaroTree_Operator() override;

  EOperator OperatorType() const { return FOperatorType; }
  // The left operand when it is an expression (after restructuring it is an
  // if node, and this answers nil).
  virtual TZaroTree_ExprBase* GetLeft() const;
  TZaroTree_ExprBase* Left() const { return GetLeft(); }
  // The raw left field.
  TZaroTree_Base* LeftNode() const { return FLeft; }
  TZaroTree_ExprBase* Right() const { return FRight; }
  virtual void SetLeft(TZaroTree_Base* Node);
  virtual void SetRight(TZaroTree_ExprBase* Node);
  bool OverloadOp() const { return FOverloadOp; }

  virtual bool IsAssigning();
  virtual bool IsInvoking();
  virtual EZaroEvalFlags EvalFlags();

  void SetParent(TZaroTree_Base* Node) override;
  void DeleteChild(TZaroTree_Base* Node) override;
  void ClearCache() override;
  bool IsConstant() override;
  TZaroType* ResType() override;
  TZaroType* ResType(bool Restructure);
  TZaroGlobalVar* Evaluate() override;
  [[nodiscard]] TZaroTree_Base* FoldConstants(bool DoFree) override;
  [[nodiscard]] TZaroTree_Base* SetExpectedType(TZaroType* ExpectType) override;
  TResVar Compile(int32_t& Offset) override;
  using TZaroTree_Base::Compile;

 private:
  TResVar CompileConditional(int32_t& Offset);
  TResVar CompileOverload(int32_t& Offset);
  // The call of the operator's script routine (see the definition).
  TZaroTree_Invoke* NewRoutineCall();
  // T := T + E1 + ... + En into T's own buffer; false (nothing emitted)
  // when the assignment is not of that form.
  bool CompileAppend(int32_t& Offset, const TResVar& Target);
  // The operation itself; Compile adds what an assignment gives back after.
  TResVar CompileOperation(int32_t& Offset);
  // Holds, for an index, the array or string L it picks from (see the
  // definition); true when L, a string written to, was made unique here.
  bool HoldIndexed(int32_t& Offset, TResVar& L);
  void Restructure();
  [[noreturn]] void RaiseNotAssignable();

  TInitBool FRestructure = bUnknown;
  EOperator FOperatorType;
  TZaroTree_Base* FLeft = nullptr;
  TZaroTree_ExprBase* FRight = nullptr;
  TInitBool FAssigning = bUnknown;
  TInitBool FInvoking = bUnknown;
  bool FOverloadOp = false;
  // The routines of the operator where the node was parsed: a routine's
  // own operators and the program's (nil: none found yet).
  TZaroGlobalVar* FRoutines = nullptr;
  // The tree generation at which ResType found no type (0: not asked
  // since the cache was cleared).  A node above an operand without a type
  // has none either: asked again at every level of a long chain, the answer
  // worked out anew each time made the chain's compile quadratic.
  uint64_t FNoResTypeAt = 0;
};
ZARO_TREE_CAST_KIND(TZaroTree_Operator, tkOperator);

// The operators that may fall back to a script operator routine.
bool OperatorHasRoutine(EOperator Op);

// True when evaluating N can change no script variable: variables,
// constants, operators that assign nothing and call no script routine,
// casts, and calls of native functions that take every argument by value.
bool ChangesNothing(TZaroTree_Base* N);
// Also true of the intrinsics that only read their arguments (Length, High,
// Low, SizeOf, Ord, Succ, Pred) where it is of those arguments: evaluating
// N frees and moves no array or string.
bool FreesNothing(TZaroTree_Base* N);

}  // namespace vantrel
