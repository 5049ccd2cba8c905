// Control-flow statements: if, multi-if (a value tested against a list of
// values and ranges), case, while, for (to, downto, in), repeat and try.
// Forward jumps are placeholders of distance 0 rewritten in place once the
// landing point is known; all jumps are relative to their own position.
#pragma once

#include <cstdint>
#include <utility>
#include <vector>

#include "engine/tree/tree_statements.h"

namespace vantrel {

class TZaroTree_Operator;
class TZaroTree_Range;
struct THeldArray;

class TZaroTree_If : public TZaroTree_Base {
 public:
  ZARO_TREE_KIND(TZaroTree_Base, tkIf)
  TZaroTree_If(TZaroCompilerBase* ACompiler, const TDocPos* ADocPos = nullptr);
  explicit TZaroTree_If(const TZaroTree_Base* ASource);
  ~TZaroTree_If() override;

  TZaroTree_ExprBase* Condition() const { return FCondition; }
  TZaroTree_Base* Body() const { return FBody; }
  TZaroTree_Base* ElseBody() const { return FElse; }
  virtual void SetCondition(TZaroTree_ExprBase* Node);
  virtual void SetBody(TZaroTree_Base* Node);
  virtual void SetElse(TZaroTree_Base* Node);
  void DeleteChild(TZaroTree_Base* Node) override;
  TResVar Compile(int32_t& Offset) override;
  using TZaroTree_Base::Compile;
  virtual TResVar CompileBody(int32_t& Offset);

 protected:
  // The condition as a testable operand; "Invalid condition" otherwise.
  TResVar CompileCondition(int32_t& Offset);
  // The current code position for an emission at Offset.
  int32_t CodePos(int32_t Offset) const;
  int32_t FStartBodyOffset = 0;
  TZaroTree_ExprBase* FCondition = nullptr;
  TZaroTree_Base* FBody = nullptr;
  TZaroTree_Base* FElse = nullptr;
};
ZARO_TREE_CAST_KIND(TZaroTree_If, tkIf);

// An if whose condition is that Condition equals one of Values (single
// values and ranges).
class TZaroTree_MultiIf : public TZaroTree_If {
 public:
  TZaroTree_MultiIf(TZaroTree_ExprBase* Ident, TZaroCompilerBase* ACompiler, const TDocPos* ADocPos = nullptr);
  // At the literal's place, taking over its values in order; the literal
  // is freed with FreeArray.
  TZaroTree_MultiIf(TZaroTree_ExprBase* Ident, TZaroTree_OpenArray* OpenArray, bool FreeArray);
  ~TZaroTree_MultiIf() override;

  const TZaroList<TZaroTree_Base*>& Values() const { return FValues; }
  virtual int32_t AddValue(TZaroTree_Base* Node);
  void DeleteChild(TZaroTree_Base* Node) override;
  TResVar Compile(int32_t& Offset) override;
  using TZaroTree_Base::Compile;

 private:
  TZaroList<TZaroTree_Base*> FValues{nullptr, dupAccept, false};
};

class TZaroTree_Case : public TZaroTree_Base, public IZaroTree_CanContinue {
 public:
  TZaroTree_Case(TZaroCompilerBase* ACompiler, const TDocPos* ADocPos = nullptr);
  ~TZaroTree_Case() override;

  TZaroTree_ExprBase* Condition() const { return FCondition; }
  TZaroTree_Base* ElseBody() const { return FElse; }
  const TZaroList<TZaroTree_MultiIf*>& Fields() const { return FFields; }
  virtual void SetCondition(TZaroTree_ExprBase* Node);
  virtual void SetElse(TZaroTree_Base* Node);
  virtual int32_t AddField(TZaroTree_MultiIf* Node);
  // Patches the pending continues to the current end of the code.
  virtual void CompileContinue(TZaroTree_Callback* Sender);
  bool CanContinue() override { return HasOption(lcoContinueCase); }
  void AddContinueStatement(bool JumpSafe, int32_t& Offset, const TDocPos* Pos) override;
  void DeleteChild(TZaroTree_Base* Node) override;
  TResVar Compile(int32_t& Offset) override;
  using TZaroTree_Base::Compile;

 private:
  TZaroTree_Base* AddCallback(TZaroTree_Base* S, int32_t Arm);
  TZaroTree_ExprBase* FCondition = nullptr;
  TZaroTree_Base* FElse = nullptr;
  TZaroList<TZaroTree_MultiIf*> FFields{nullptr, dupAccept, false};
  TFlowStatementList FContinueStatements;
  // The jumps from the end of each arm to the end of the statement, while
  // it compiles.
  std::vector<std::pair<int32_t, TDocPos>> FArmExits;
  friend class TCaseArmExitNode;
};

class TZaroTree_While : public TZaroTree_If, public IZaroTree_CanBreak, public IZaroTree_CanContinue {
 public:
  TZaroTree_While(TZaroCompilerBase* ACompiler, const TDocPos* ADocPos = nullptr);

  bool CanBreak() override { return true; }
  bool CanContinue() override { return true; }
  void AddBreakStatement(bool JumpSafe, int32_t& Offset, const TDocPos* Pos) override;
  void AddContinueStatement(bool JumpSafe, int32_t& Offset, const TDocPos* Pos) override;
  const TFlowStatementList& BreakStatements() const { return FBreakStatements; }
  const TFlowStatementList& ContinueStatements() const { return FContinueStatements; }
  TResVar Compile(int32_t& Offset) override;
  using TZaroTree_Base::Compile;
  TResVar CompileBody(int32_t& Offset) override;

 protected:
  // Continues patched to the current position; then the condition again
  // and the jump back to the body.
  void CompileLoopEnd(int32_t& Offset, bool PatchContinues);
  int32_t FContinueCount = 0;
  TFlowStatementList FBreakStatements;
  TFlowStatementList FContinueStatements;
};

class TZaroTree_For : public TZaroTree_While {
 public:
  TZaroTree_For(TZaroCompilerBase* ACompiler, const TDocPos* ADocPos = nullptr);
  ~TZaroTree_For() override;

  TZaroTree_ExprBase* Counter() const { return FCounter; }
  TZaroTree_ExprBase* Limit() const { return FLimit; }
  TZaroTree_ExprBase* Step() const { return FStep; }
  virtual void SetCounter(TZaroTree_ExprBase* Node);
  virtual void SetLimit(TZaroTree_ExprBase* Node);
  virtual void SetStep(TZaroTree_ExprBase* Node);
  ELoopType LoopType = loopUp;
  TResVar Container = NULLRESVAR;

  void DeleteChild(TZaroTree_Base* Node) override;
  TResVar Compile(int32_t& Offset) override;
  using TZaroTree_Base::Compile;
  TResVar CompileBody(int32_t& Offset) override;
  TResVar CompileForIn(int32_t& Offset);

 private:
  void CopyLimit(int32_t& Offset, TZaroType* AType = nullptr);
  void ClampLimit(int32_t& Offset);
  void ClampSignedLimit(int32_t& Offset);
  template <typename F>
  void CompileOwnIf(int32_t& Offset, F Fill);
  bool CompileLimitExit(int32_t& Offset, const TResVar& AStep);
  void CompileCharacterStart(int32_t& Offset, TZaroTree_Operator* AStart, std::vector<THeldArray>& Holds);
  // A new node reading the counter (AWritten: the step's target, which
  // writes it).
  TZaroTree_ExprBase* CounterNode(bool AWritten = false);
  TZaroType* CounterType();
  TZaroTree_ExprBase* FCounter = nullptr;
  TZaroTree_ExprBase* FLimit = nullptr;
  TZaroTree_ExprBase* FStep = nullptr;
  // The loop's counter and limit while it compiles.
  TResVar FCount = NULLRESVAR;
  TResVar FLim = NULLRESVAR;
  // A counter that is a character of a string (s[i]) has no place of its
  // own: the string's place and the index are found once, and every test
  // and step indexes the string as it then is (FCharOf is the counter's
  // s[i], FCount stays empty).
  TZaroTree_Operator* FCharOf = nullptr;
  TResVar FCharString = NULLRESVAR;
  TResVar FCharIndex = NULLRESVAR;
  // The loop's condition also tests that the limit, a UInt64, is at most
  // High(Int64) (ClampLimit says so); with FGuardByCounter, or that the
  // counter is past High(Int64).
  bool FLimitGuard = false;
  bool FGuardByCounter = false;
};

class TZaroTree_Repeat : public TZaroTree_Base, public IZaroTree_CanBreak, public IZaroTree_CanContinue {
 public:
  TZaroTree_Repeat(TZaroCompilerBase* ACompiler, const TDocPos* ADocPos = nullptr);
  ~TZaroTree_Repeat() override;

  TZaroTree_ExprBase* Condition() const { return FCondition; }
  TZaroTree_Base* Body() const { return FBody; }
  virtual void SetCondition(TZaroTree_ExprBase* Node);
  virtual void SetBody(TZaroTree_Base* Node);
  bool CanBreak() override { return true; }
  bool CanContinue() override { return true; }
  void AddBreakStatement(bool JumpSafe, int32_t& Offset, const TDocPos* Pos) override;
  void AddContinueStatement(bool JumpSafe, int32_t& Offset, const TDocPos* Pos) override;
  void DeleteChild(TZaroTree_Base* Node) override;
  TResVar Compile(int32_t& Offset) override;
  using TZaroTree_Base::Compile;

 private:
  TZaroTree_ExprBase* FCondition = nullptr;
  TZaroTree_Base* FBody = nullptr;
  TFlowStatementList FBreakStatements;
  TFlowStatementList FContinueStatements;
};

class TZaroTree_Try : public TZaroTree_Base {
 public:
  TZaroTree_Try(TZaroCompilerBase* ACompiler, const TDocPos* ADocPos = nullptr);
  ~TZaroTree_Try() override;

  TZaroTree_Base* Body() const { return FBody; }
  TZaroTree_Base* ExceptBody() const { return FExcept; }
  TZaroTree_Base* FinallyBody() const { return FFinally; }
  virtual void SetBody(TZaroTree_Base* Node);
  virtual void SetExcept(TZaroTree_Base* Node);
  virtual void SetFinally(TZaroTree_Base* Node);
  void DeleteChild(TZaroTree_Base* Node) override;
  TResVar Compile(int32_t& Offset) override;
  using TZaroTree_Base::Compile;

 private:
  TZaroTree_Base* FBody = nullptr;
  TZaroTree_Base* FExcept = nullptr;
  TZaroTree_Base* FFinally = nullptr;
};

inline constexpr uint32_t Try_NoFinally = 0xFFFFFFFFu;
inline constexpr uint32_t Try_NoExcept = 0xFFFFFFFEu;

}  // namespace vantrel
