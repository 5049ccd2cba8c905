// Statement lists, the delayed statement list, routine bodies, variable
// sections among statements, finalisation of a variable, the with statement
// and the callback statement; the targets of exit, break and continue.
#pragma once

#include <cstdint>
#include <deque>
#include <functional>
#include <vector>

#include "engine/base/list.h"
#include "engine/tree/tree_base.h"

namespace vantrel {

// The lock count the with statement adds to its operands for its body.
inline constexpr int32_t BigLock = 256;

// Flow targets: the nearest ancestor that offers one and answers true
// receives the placeholder jump and patches it later.
class IZaroTree_CanExit {
 public:
  virtual bool CanExit() = 0;
  virtual void AddExitStatement(bool JumpSafe, int32_t& Offset, const TDocPos* Pos) = 0;

 protected:
  ~IZaroTree_CanExit() = default;
};
class IZaroTree_CanBreak {
 public:
  virtual bool CanBreak() = 0;
  virtual void AddBreakStatement(bool JumpSafe, int32_t& Offset, const TDocPos* Pos) = 0;

 protected:
  ~IZaroTree_CanBreak() = default;
};
class IZaroTree_CanContinue {
 public:
  virtual bool CanContinue() = 0;
  virtual void AddContinueStatement(bool JumpSafe, int32_t& Offset, const TDocPos* Pos) = 0;

 protected:
  ~IZaroTree_CanContinue() = default;
};

// The nearest ancestor of Node (Node excluded) that implements I; nil when
// none does.  The callers then ask CanExit / CanBreak / CanContinue.
template <typename I>
I* FindFlowOwner(TZaroTree_Base* Node) {
  for (TZaroTree_Base* p = Node ? Node->Parent() : nullptr; p != nullptr; p = p->Parent())
    if (auto* i = dynamic_cast<I*>(p)) return i;
  return nullptr;
}

// Pending break, continue and exit jumps: duplicates accepted, unsorted.
using TFlowStatementList = std::vector<TZaroFlowStatement>;

// Emits a placeholder jump (safe with JumpSafe) at Offset and records it.
void AddFlowStatement(TZaroCompilerBase* C, TFlowStatementList& AList, bool JumpSafe, int32_t& Offset,
                      const TDocPos* Pos);
// Rewrites a pending jump to land at ATarget.
void PatchFlowStatement(TZaroCompilerBase* C, const TZaroFlowStatement& F, int32_t ATarget);

class TZaroTree_StatementList : public TZaroTree_Base {
 public:
  TZaroTree_StatementList(TZaroCompilerBase* ACompiler, const TDocPos* ADocPos = nullptr);
  explicit TZaroTree_StatementList(const TZaroTree_Base* ASource);
  ~TZaroTree_StatementList() override;

  const TZaroList<TZaroTree_Base*>& Statements() const { return FStatements; }
  int32_t Count() const { return FStatements.Count(); }
  TZaroTree_Base* Statement(int32_t I) const { return FStatements[I]; }

  // Appends (nil too); with Prepend the entry then moves to index 0.  The
  // index it was appended at.
  virtual int32_t AddStatement(TZaroTree_Base* Statement, bool Prepend = false);
  void DeleteChild(TZaroTree_Base* Node) override;
  TResVar Compile(int32_t& Offset) override;
  using TZaroTree_Base::Compile;

 protected:
  TZaroList<TZaroTree_Base*> FStatements{nullptr, dupAccept, false};
};

enum class TZaroDelayedFilter : uint32_t { ldfAll, ldfMethods, ldfStatements };
using enum TZaroDelayedFilter;

// The code compiled around the main program: FDelay puts a statement behind
// it, FGlobal keeps it across Clean.  Both flag arrays have one entry per
// statement.
class TZaroTree_DelayedStatementList : public TZaroTree_StatementList {
 public:
  using TZaroTree_StatementList::TZaroTree_StatementList;

  int32_t AddStatement(TZaroTree_Base* Statement, bool Prepend = false) override;
  virtual int32_t AddStatement(TZaroTree_Base* Statement, bool AfterCompilation, bool IsGlobal);
  void DeleteChild(TZaroTree_Base* Node) override;
  // Frees the non-global statements the list owns.
  virtual void Clean();
  virtual int32_t GlobalCount(bool Global) const;
  // Flags Count statements from StartIndex; a Count below 1 or reaching past
  // the end flags up to the last statement.
  virtual void OverrideDelayGlobal(bool AfterCompilation, bool IsGlobal, int32_t StartIndex, int32_t Count);
  // From StartIndex on, moves the statements of Moved behind the others;
  // both groups keep their order and every statement its flags.
  void MoveBehind(int32_t StartIndex, const std::vector<TZaroTree_Base*>& Moved);
  virtual TResVar Compile(int32_t& Offset, bool AfterCompilation, TZaroDelayedFilter Filter);
  TResVar Compile(bool AfterCompilation, TZaroDelayedFilter Filter);
  using TZaroTree_StatementList::Compile;

  bool Delay(int32_t I) const { return FDelay[static_cast<std::size_t>(I)]; }
  bool Global(int32_t I) const { return FGlobal[static_cast<std::size_t>(I)]; }
  std::size_t FlagCount() const { return FDelay.size(); }

 private:
  void ResizeFlags();
  std::vector<bool> FDelay;
  std::vector<bool> FGlobal;
};

// One script routine body: compiled inline behind a jump that skips it.
class TZaroTree_Method : public TZaroTree_Base, public IZaroTree_CanExit {
 public:
  TZaroTree_Method(TZaroGlobalVar* AMethod, TZaroStackInfo* AStackInfo, TZaroCompilerBase* ACompiler,
                   const TDocPos* ADocPos = nullptr);
  ~TZaroTree_Method() override;

  TZaroTree_StatementList* Statements() const { return FStatements; }
  virtual void SetStatements(TZaroTree_StatementList* Node);
  TZaroStackInfo* StackInfo() const { return FStackInfo; }
  const TFlowStatementList& ExitStatements() const { return FExitStatements; }

  TZaroGlobalVar* Method;
  TResVar SelfVar = NULLRESVAR;
  bool FreeStackInfo = true;
  // Which of the core routines this is (compiled through the compiler's
  // CoreState), or -1.
  int32_t CoreIndex = -1;

  bool CanExit() override { return true; }
  void AddExitStatement(bool JumpSafe, int32_t& Offset, const TDocPos* Pos) override;
  void DeleteChild(TZaroTree_Base* Node) override;
  TResVar Compile(int32_t& Offset) override;
  using TZaroTree_Base::Compile;

 private:
  void GiveHints();
  TZaroStackInfo* FStackInfo;
  TZaroTree_StatementList* FStatements = nullptr;
  TFlowStatementList FExitStatements;
};

struct TZaroVarDecl {
  TZaroVar* VarDecl = nullptr;
  TZaroTree_ExprBase* Default = nullptr;
  friend bool operator==(const TZaroVarDecl&, const TZaroVarDecl&) = default;
};

// The initialisations of a var or const section among statements; each
// initialised entry leaves the list as it is compiled.
class TZaroTree_VarList : public TZaroTree_Base {
 public:
  TZaroTree_VarList(TZaroCompilerBase* ACompiler, const TDocPos* ADocPos = nullptr);
  ~TZaroTree_VarList() override;

  const std::vector<TZaroVarDecl>& Vars() const { return FVars; }
  // Appends (a record already in the list is refused: -1).
  virtual int32_t AddVar(const TZaroVarDecl& AVar);
  void DeleteChild(TZaroTree_Base* Node) override;
  TResVar Compile(int32_t& Offset) override;
  using TZaroTree_Base::Compile;

 private:
  std::vector<TZaroVarDecl> FVars;
};

// Finalises one variable where it stands.
class TZaroTree_FinalizeVar : public TZaroTree_Base {
 public:
  TZaroTree_FinalizeVar(TZaroVar* AVar, TZaroCompilerBase* ACompiler, const TDocPos* ADocPos = nullptr);
  TZaroTree_FinalizeVar(TZaroVar* AVar, const TZaroTree_Base* ASource);
  TZaroVar* Variable() const { return FVariable; }
  TResVar Compile(int32_t& Offset) override;
  using TZaroTree_Base::Compile;

 private:
  TZaroVar* FVariable;
};

// The with statement.  Each expression has an operand slot at a fixed
// address (a deque never moves its elements when it grows at the end); the
// with-variable nodes and the frame's with stack point at the slots.
class TZaroTree_With : public TZaroTree_Base {
 public:
  TZaroTree_With(TZaroCompilerBase* ACompiler, const TDocPos* ADocPos = nullptr);
  ~TZaroTree_With() override;

  // In the order written (not sorted), index for index with the slots.
  const std::vector<TZaroTree_ExprBase*>& WithList() const { return FWithList; }
  const TResVar& Slot(std::size_t I) const { return FVarList[I]; }
  TZaroTree_Base* Body() const { return FBody; }
  virtual void SetBody(TZaroTree_Base* Node);
  // Takes the expression; raises "Invalid with-reference" when its type has
  // no members.
  virtual TZaroWithDeclRec AddWith(TZaroTree_ExprBase* Node);
  void DeleteChild(TZaroTree_Base* Node) override;
  TResVar Compile(int32_t& Offset) override;
  using TZaroTree_Base::Compile;

 private:
  std::vector<TZaroTree_ExprBase*> FWithList;
  std::deque<TResVar> FVarList;
  TZaroTree_Base* FBody = nullptr;
};

class TZaroTree_Callback;
using TZaroTreeCallback = std::function<void(TZaroTree_Callback* Sender)>;

// Calls back a routine of another node when compiled.
class TZaroTree_Callback : public TZaroTree_Base {
 public:
  TZaroTree_Callback(TZaroCompilerBase* ACompiler, TZaroTreeCallback ACallback, void* AData,
                     const TDocPos* ADocPos = nullptr);
  const TZaroTreeCallback& Callback() const { return FCallback; }
  void* Data() const { return FData; }
  TResVar Compile(int32_t& Offset) override;
  using TZaroTree_Base::Compile;

 private:
  TZaroTreeCallback FCallback;
  void* FData;
};

// A statement list for Statement: nil (AllowNil) or a new empty list for
// none, the list itself, or a new list holding Statement in its place.
TZaroTree_StatementList* EnsureCompound(TZaroCompilerBase* Compiler, TZaroTree_Base* Statement, bool AllowNil);

}  // namespace vantrel
