/*
 * Turns statement-level tree nodes into emitted code, each node's Compile working at a code Offset
 * that the emitter calls carry along. Lists compile their entries in order and spill the previous
 * entry's result before the next one runs. Forward jumps are first emitted with distance 0,
 * remembered by position, and rewritten once the target is known. Ownership follows the parent
 * link: a node that leaves its parent is taken out through the parent's DeleteChild, so
 * destructors detach their children first and loops over children must expect the list to shrink.
 * Frames, locks and writeable flags changed for a compilation are put back on the exception path
 * too, before the error is passed on.
 */
#include "engine/tree/tree_statements.h"

#include <algorithm>

#include <limits>

#include "engine/base/exceptions.h"
#include "engine/tree/tree_factory.h"
#include "engine/tree/tree_invoke.h"
#include "engine/tree/tree_leaves.h"
#include "engine/tree/tree_operator.h"

namespace vantrel {

namespace {

// The code position an emission at Offset starts at.
int32_t CodePosAt(TZaroCompilerBase* C, int32_t Offset) {
  // The lookup works on a copy, so asking for a position leaves the caller's Offset where it was.
  int32_t o = Offset;
  return C->Emitter()->CheckOffset(o, 0);
}

// Refuses a negative position or the largest int32_t, neither of which could be patched later as a
// jump's place.
void CheckCodeSize(int32_t APos) {
  if (APos < 0 || APos == std::numeric_limits<int32_t>::max()) ZaroException("It's impossible!");
}

}  // namespace

// The distance is 0 because the target is still unknown. What counts is the returned position,
// which is kept together with the jump kind so that PatchFlowStatement can find the instruction
// and rewrite it.
void AddFlowStatement(TZaroCompilerBase* C, TFlowStatementList& AList, bool JumpSafe, int32_t& Offset,
                      const TDocPos* Pos) {
  TZaroCodeEmitter* e = C->Emitter();
  const int32_t at = JumpSafe ? e->_JmpSafeR(0, Offset, Pos) : e->_JmpR(0, Offset, Pos);
  CheckCodeSize(at);
  AList.push_back(getFlowStatement(at, Pos, JumpSafe));
}

// The distance counts from the jump's own position: a jump at 100 with target 140 gets 40, and a
// target before the jump gives a negative distance.
void PatchFlowStatement(TZaroCompilerBase* C, const TZaroFlowStatement& F, int32_t ATarget) {
  TZaroCodeEmitter* e = C->Emitter();
  int32_t o = F.CodeOffset;
  const TCodeOffset d = static_cast<TCodeOffset>(ATarget) - F.CodeOffset;
  // The same kind of jump as the placeholder must be written, since it replaces that instruction
  // in place.
  if (F.JumpSafe)
    e->_JmpSafeR(d, o, &F.DocPos);
  else
    e->_JmpR(d, o, &F.DocPos);
}

// ---------------------------------------------------------------------------
// Statement list

TZaroTree_StatementList::TZaroTree_StatementList(TZaroCompilerBase* ACompiler, const TDocPos* ADocPos)
    : TZaroTree_Base(ACompiler, ADocPos) {}

TZaroTree_StatementList::TZaroTree_StatementList(const TZaroTree_Base* ASource) : TZaroTree_Base(ASource) {}

TZaroTree_StatementList::~TZaroTree_StatementList() {
  // Take each statement out before freeing it, so that its detaching finds
  // nothing left to remove.
  while (FStatements.Count() > 0) {
    TZaroTree_Base* s = FStatements.Delete(FStatements.Count() - 1);
    // A statement that has meanwhile been given another parent belongs to that parent and is only
    // dropped from the list here.
    if (s != nullptr && s->Parent() == this) {
      s->SetParentDirect(nullptr);
      delete s;
    }
  }
}

// With Prepend the result is still the append index, not the final place: prepending to a list of
// three returns 3 although the statement now stands at 0.
int32_t TZaroTree_StatementList::AddStatement(TZaroTree_Base* Statement, bool Prepend) {
  const int32_t i = FStatements.Add(Statement);
  if (Prepend && i > 0) FStatements.MoveItem(i, 0);
  if (Statement != nullptr) Statement->SetParent(this);
  return i;
}

// Drops the entry without freeing the node. Duplicates are accepted by the list, so one call
// removes just the first match.
void TZaroTree_StatementList::DeleteChild(TZaroTree_Base* Node) {
  if (Node == nullptr) return;
  const int32_t i = FStatements.IndexOf(Node);
  if (i >= 0) FStatements.Delete(i);
}

TResVar TZaroTree_StatementList::Compile(int32_t& Offset) {
  TResVar r = NULLRESVAR;
  for (int32_t i = 0; i < FStatements.Count(); ++i) {
    TZaroTree_Base* s = FStatements[i];
    if (s == nullptr) continue;
    // Gives back the previous statement's result before the next one is compiled; the last result
    // alone reaches the caller, who has to spill it.
    r.Spill(1);
    s->CompileToTempVar(Offset, r, 0);
  }
  return r;
}

// ---------------------------------------------------------------------------
// Delayed list

void TZaroTree_DelayedStatementList::ResizeFlags() {
  // Entries that are new get false for both flags, and existing flags keep their values. This must
  // follow a change of FStatements that did not touch the flag arrays.
  const std::size_t n = static_cast<std::size_t>(FStatements.Count());
  FDelay.resize(n, false);
  FGlobal.resize(n, false);
}

int32_t TZaroTree_DelayedStatementList::AddStatement(TZaroTree_Base* Statement, bool Prepend) {
  // The base is told not to prepend, so that i is the slot the statement really has. The move to
  // the front is done below, where the flags can move with it.
  const int32_t i = TZaroTree_StatementList::AddStatement(Statement, false);
  ResizeFlags();
  if (Prepend && i > 0) {
    FStatements.MoveItem(i, 0);
    // Shifts the flags exactly as MoveItem shifted the statements: with i = 3, the flags of 0 to 2
    // go to 1 to 3 and the new statement's false lands at 0.
    FDelay.erase(FDelay.begin() + i);
    FDelay.insert(FDelay.begin(), false);
    FGlobal.erase(FGlobal.begin() + i);
    FGlobal.insert(FGlobal.begin(), false);
  }
  return i;
}

int32_t TZaroTree_DelayedStatementList::AddStatement(TZaroTree_Base* Statement, bool AfterCompilation,
                                                     bool IsGlobal) {
  // Appends without prepending, so the returned index is also the place whose flags are set next.
  const int32_t i = AddStatement(Statement, false);
  if (i >= 0) {
    FDelay[static_cast<std::size_t>(i)] = AfterCompilation;
    FGlobal[static_cast<std::size_t>(i)] = IsGlobal;
  }
  return i;
}

void TZaroTree_DelayedStatementList::DeleteChild(TZaroTree_Base* Node) {
  if (Node == nullptr) return;
  const int32_t i = FStatements.IndexOf(Node);
  if (i < 0) return;
  // Statement and flags leave at the same index; otherwise every later statement would take over
  // its neighbour's flags.
  FStatements.Delete(i);
  FDelay.erase(FDelay.begin() + i);
  FGlobal.erase(FGlobal.begin() + i);
  ResizeFlags();
}

// Walks backwards because deleting a statement also removes it from the list through DeleteChild,
// which shifts only the entries already visited.
void TZaroTree_DelayedStatementList::Clean() {
  for (int32_t i = FStatements.Count() - 1; i >= 0; --i) {
    // Freeing one statement can take others out as well, so the index is checked against the
    // current count.
    if (i >= FStatements.Count()) continue;
    TZaroTree_Base* s = FStatements[i];
    if (s != nullptr && !FGlobal[static_cast<std::size_t>(i)] && s->Parent() == this) delete s;
  }
}

// Empty entries count for neither value, so the counts for true and false can add up to less than
// Count().
int32_t TZaroTree_DelayedStatementList::GlobalCount(bool Global) const {
  int32_t n = 0;
  for (int32_t i = 0; i < FStatements.Count(); ++i)
    if (FStatements[i] != nullptr && FGlobal[static_cast<std::size_t>(i)] == Global) ++n;
  return n;
}

// With five statements and StartIndex 1, a Count of 2 flags 1 and 2, while a Count of 0 or 9 flags
// 1 to 4. Comparing Count with n - StartIndex avoids the overflow that StartIndex + Count could
// have.
void TZaroTree_DelayedStatementList::OverrideDelayGlobal(bool AfterCompilation, bool IsGlobal, int32_t StartIndex,
                                                         int32_t Count) {
  const int32_t n = FStatements.Count();
  if (StartIndex < 0) StartIndex = 0;
  if (StartIndex >= n) return;
  // Exactly Count statements; a Count below 1 or past the end: to the last.
  int32_t last = (Count < 1 || Count > n - StartIndex) ? n - 1 : StartIndex + Count - 1;
  for (int32_t i = StartIndex; i <= last; ++i) {
    FDelay[static_cast<std::size_t>(i)] = AfterCompilation;
    FGlobal[static_cast<std::size_t>(i)] = IsGlobal;
  }
}

// A stable partition: [A, B, C, D] with StartIndex 1 and Moved {B} becomes [A, C, D, B].
// Statements are only rewritten into other slots, so their parents do not change.
void TZaroTree_DelayedStatementList::MoveBehind(int32_t StartIndex, const std::vector<TZaroTree_Base*>& Moved) {
  if (StartIndex < 0) StartIndex = 0;
  ResizeFlags();
  // The flags are copied into plain bools. An element of std::vector<bool> is a proxy into the
  // vector, and the write-back below would change it before it was read.
  struct TEntry {
    TZaroTree_Base* Statement;
    bool Delay;
    bool Global;
  };
  std::vector<TEntry> kept, behind;
  for (int32_t i = StartIndex; i < FStatements.Count(); ++i) {
    const auto at = static_cast<std::size_t>(i);
    const TEntry e{FStatements[i], FDelay[at], FGlobal[at]};
    const bool moved = e.Statement != nullptr && std::find(Moved.begin(), Moved.end(), e.Statement) != Moved.end();
    (moved ? behind : kept).push_back(e);
  }
  // Both groups together have as many entries as the range from StartIndex, so the write-back
  // fills every slot in it exactly once.
  int32_t i = StartIndex;
  for (const std::vector<TEntry>* group : {&kept, &behind})
    for (const TEntry& e : *group) {
      const auto at = static_cast<std::size_t>(i);
      FStatements.SetItem(i++, e.Statement);
      FDelay[at] = e.Delay;
      FGlobal[at] = e.Global;
    }
}

// Compiles the statements on one side of the main program, chosen by AfterCompilation, and narrows
// them by Filter to routines or to everything else. The entries stay in the list, so the caller
// can make separate passes for each combination.
TResVar TZaroTree_DelayedStatementList::Compile(int32_t& Offset, bool AfterCompilation, TZaroDelayedFilter Filter) {
  TResVar r = NULLRESVAR;
  for (int32_t i = 0; i < FStatements.Count(); ++i) {
    TZaroTree_Base* s = FStatements[i];
    if (s == nullptr || FDelay[static_cast<std::size_t>(i)] != AfterCompilation) continue;
    const bool isMethod = FastCast<TZaroTree_Method>(s) != nullptr;
    if ((Filter == ldfMethods && !isMethod) || (Filter == ldfStatements && isMethod)) continue;
    r.Spill(1);
    s->CompileToTempVar(Offset, r, 0);
    // A routine's code is emitted once: its body's tree goes now.
    if (isMethod) static_cast<TZaroTree_Method*>(s)->SetStatements(nullptr);
  }
  return r;
}

TResVar TZaroTree_DelayedStatementList::Compile(bool AfterCompilation, TZaroDelayedFilter Filter) {
  // A negative offset stands for the end of the code.
  int32_t o = -1;
  return Compile(o, AfterCompilation, Filter);
}

// ---------------------------------------------------------------------------
// Method body

TZaroTree_Method::TZaroTree_Method(TZaroGlobalVar* AMethod, TZaroStackInfo* AStackInfo,
                                   TZaroCompilerBase* ACompiler, const TDocPos* ADocPos)
    : TZaroTree_Base(ACompiler, ADocPos), Method(AMethod), FStackInfo(AStackInfo) {}

// The statements go before the stack info, because nodes can refer to its variables. With
// FreeStackInfo off the stack info belongs to someone else and is left alone.
TZaroTree_Method::~TZaroTree_Method() {
  FreeChild(FStatements);
  SelfVar.Spill(0);
  if (FreeStackInfo) delete FStackInfo;
  FStackInfo = nullptr;
}

void TZaroTree_Method::SetStatements(TZaroTree_StatementList* Node) { ReplaceChild(FStatements, Node); }

void TZaroTree_Method::DeleteChild(TZaroTree_Base* Node) {
  if (Node != nullptr && Node == FStatements) FStatements = nullptr;
}

// The safe jump is emitted whatever JumpSafe says; the flag is merely recorded. Compile patches
// these entries with the safe jump too, not through PatchFlowStatement, which would choose by the
// flag. Emission and patching have to agree.
void TZaroTree_Method::AddExitStatement(bool JumpSafe, int32_t& Offset, const TDocPos* Pos) {
  TZaroCodeEmitter* e = Compiler()->Emitter();
  const int32_t at = e->_JmpSafeR(0, Offset, Pos);
  CheckCodeSize(at);
  FExitStatements.push_back(getFlowStatement(at, Pos, JumpSafe));
}

// Lays out a skip jump, the frame's opening, the optional Self check, the statements and the
// frame's closing. Code running into the routine from above jumps past it, while calls enter
// behind the skip jump.
TResVar TZaroTree_Method::Compile(int32_t& Offset) {
  TZaroCompilerBase* c = Compiler();
  TZaroCodeEmitter* e = c->Emitter();
  const bool core = CoreIndex >= 0 && c->CoreState != nullptr;
  // When the core state has dealt with the routine itself, nothing more is emitted here.
  if (core && c->CoreState->Emit(this, Offset)) return NULLRESVAR;
  // Taken before the skip jump is emitted, so that the range reported to Emitted at the end
  // includes that jump.
  const int32_t start = Offset < 0 || Offset > e->CodeLen() ? e->CodeLen() : Offset;
  // Positions left from an earlier compilation would make the patch loop overwrite unrelated code.
  FExitStatements.clear();
  // Skip jump over the body.
  const int32_t m = e->_JmpR(0, Offset, &_DocPos);
  // Entry: the body's start goes into the routine's value; the emitter
  // moves it along when code is inserted or deleted before it.
  const int32_t entry = CodePosAt(c, Offset);
  if (Method != nullptr && Method->Ptr() != nullptr) {
    auto* slot = static_cast<TCodePos*>(Method->Ptr());
    *slot = static_cast<TCodePos>(entry);
    e->addCodePointer(slot);
  }
  c->IncStackInfo(FStackInfo, Offset, true, &_DocPos);
  // The body's places belong to no place of the code around it.
  const TPlaceHoldScope places(c, nullptr, false);
  // Takes the resize records of a routine that has no Method to file them under; a named routine
  // starts with an emptied record on each compilation.
  TZaroCompilerBase::TRoutineResizes unnamed;
  TZaroCompilerBase::TRoutineResizes* const outerResizes = c->ResizesInRoutine;
  c->ResizesInRoutine = Method != nullptr ? &(c->RoutineResizes[Method] = {}) : &unnamed;
  // Runs on success and on failure alike. The frame is closed first, because that can emit code,
  // and then the skip jump is aimed behind it: with the jump at 10 and the end at 60, the distance
  // becomes 50.
  auto finish = [&] {
    c->ResizesInRoutine = outerResizes;
    c->DecStackInfo(Offset, true, true, false, &_DocPos);
    int32_t mo = m;
    e->_JmpR(static_cast<TCodeOffset>(CodePosAt(c, Offset)) - m, mo, &_DocPos);
  };
  try {
    // Self must not be nil in a method of an object.
    if (Method != nullptr && METHODOFOBJECT(Method->VarType) && FStackInfo != nullptr &&
        FStackInfo->GetVarCount() > 0 && TTreeFactory::NewAssert != nullptr) {
      // Builds "@Self <> nil" as a tree and wraps it in an assertion. Variable 0 of the frame is
      // taken as Self.
      auto* addr = new TZaroTree_Operator(op_Addr, this);
      addr->SetLeft(new TZaroTree_ResVar(TResVar::New(FStackInfo->GetVar(0)), this));
      auto* cmp = new TZaroTree_Operator(op_cmp_NotEqual, this);
      cmp->SetLeft(addr);
      cmp->SetRight(new TZaroTree_GlobalVar("nil", ltPointer, this));
      TZaroTree_Base* check =
          TTreeFactory::NewAssert(cmp, new TZaroTree_String("Variable expected", this), this);
      // The check is needed just for this emission and is not part of the body, so it is freed
      // here whether or not compiling it raises.
      try {
        TResVar r = check->Compile(Offset);
        r.Spill(1);
      } catch (...) {
        delete check;
        throw;
      }
      delete check;
    }
    if (FStatements != nullptr) {
      TResVar r = FStatements->Compile(Offset);
      r.Spill(1);
    }
    // Exits land behind the last statement but before finish closes the frame, so leaving early
    // runs the same frame code as reaching the end.
    const int32_t here = CodePosAt(c, Offset);
    for (const TZaroFlowStatement& f : FExitStatements) {
      int32_t o = f.CodeOffset;
      e->_JmpSafeR(static_cast<TCodeOffset>(here) - f.CodeOffset, o, &f.DocPos);
    }
  } catch (...) {
    finish();
    throw;
  }
  finish();
  GiveHints();
  if (core) c->CoreState->Emitted(this, start);
  return NULLRESVAR;
}

// Speaks up for variables still marked unused, and only with hints switched on. Nameless variables
// and names starting with '!' are passed over.
void TZaroTree_Method::GiveHints() {
  TZaroCompilerBase* c = Compiler();
  if (!c->HasHintDefine || FStackInfo == nullptr) return;
  for (int32_t i = 0; i < FStackInfo->GetVarCount(); ++i) {
    TZaroStackVar* v = FStackInfo->GetVar(i);
    if (v == nullptr || v->Used != duFalse || v->Name().empty() || v->Name()[0] == '!') continue;
    if (DeclAs<TZaroParameterVar>(v) == nullptr)
      c->Hint("Variable \"%s\" not used", {v->Name()}, v->_DocPos);
    else if (v->Name() == "Result")  // declared by no text of its own: at the routine
      c->Hint("Result not set", {}, v->_DocPos.Line != 0 ? v->_DocPos : _DocPos);
    else
      c->Hint("Parameter \"%s\" not used", {v->Name()}, v->_DocPos);
  }
}

// ---------------------------------------------------------------------------
// Var list

TZaroTree_VarList::TZaroTree_VarList(TZaroCompilerBase* ACompiler, const TDocPos* ADocPos)
    : TZaroTree_Base(ACompiler, ADocPos) {}

// The list is swapped out first: a DeleteChild call during the deletions then finds FVars empty
// instead of erasing from the vector being walked.
TZaroTree_VarList::~TZaroTree_VarList() {
  std::vector<TZaroVarDecl> vars;
  vars.swap(FVars);
  for (TZaroVarDecl& d : vars)
    if (d.Default != nullptr && d.Default->Parent() == this) {
      d.Default->SetParentDirect(nullptr);
      delete d.Default;
    }
}

// Both variable and value must match for a refusal, so the same variable with another value is
// accepted. On -1 the value's parent is not touched.
int32_t TZaroTree_VarList::AddVar(const TZaroVarDecl& AVar) {
  for (const TZaroVarDecl& d : FVars)
    if (d == AVar) return -1;
  FVars.push_back(AVar);
  if (AVar.Default != nullptr) AVar.Default->SetParent(this);
  return static_cast<int32_t>(FVars.size()) - 1;
}

void TZaroTree_VarList::DeleteChild(TZaroTree_Base* Node) {
  // Without this test a null Node would match each declaration that has no initial value and erase
  // them all.
  if (Node == nullptr) return;
  // The whole declaration goes, not just its value; Compile relies on this to move forward.
  std::erase_if(FVars, [Node](const TZaroVarDecl& d) { return d.Default == Node; });
}

// Each pass either steps over an entry with nothing to assign or shortens the list by the entry it
// compiles, so the index advances only in the first case and the loop ends.
TResVar TZaroTree_VarList::Compile(int32_t& Offset) {
  TResVar r = NULLRESVAR;
  std::size_t i = 0;
  while (i < FVars.size()) {
    // A copy, because the entry is erased from FVars while it is still being used.
    const TZaroVarDecl d = FVars[i];
    if (d.VarDecl == nullptr || d.Default == nullptr) {
      ++i;
      continue;
    }
    // Constants are made writeable just for their initial assignment, and the former state is put
    // back on both paths.
    const bool wasWriteable = d.VarDecl->GetWriteable();
    if (!wasWriteable) d.VarDecl->SetWriteable(true);
    // At the value: an error of the assignment is the value's.
    auto* assign = new TZaroTree_Operator(op_Assign, d.Default);
    try {
      assign->SetLeft(new TZaroTree_ResVar(TResVar::New(d.VarDecl), this));
      assign->SetRight(d.Default);  // leaves the list through DeleteChild
      r.Spill(1);
      r = assign->Compile(Offset);
    } catch (...) {
      if (!wasWriteable) d.VarDecl->SetWriteable(false);
      delete assign;
      throw;
    }
    if (!wasWriteable) d.VarDecl->SetWriteable(false);
    // The assignment has owned the value since SetRight, so this frees both.
    delete assign;
  }
  return r;
}

// ---------------------------------------------------------------------------
// Finalize var

TZaroTree_FinalizeVar::TZaroTree_FinalizeVar(TZaroVar* AVar, TZaroCompilerBase* ACompiler, const TDocPos* ADocPos)
    : TZaroTree_Base(ACompiler, ADocPos), FVariable(AVar) {}

TZaroTree_FinalizeVar::TZaroTree_FinalizeVar(TZaroVar* AVar, const TZaroTree_Base* ASource)
    : TZaroTree_Base(ASource), FVariable(AVar) {}

TResVar TZaroTree_FinalizeVar::Compile(int32_t& Offset) {
  // A variable without a type emits nothing. The node does not own the variable.
  if (FVariable != nullptr && FVariable->HasType())
    FVariable->VarType->Finalize(FVariable, Offset, true, &_DocPos);
  return NULLRESVAR;
}

// ---------------------------------------------------------------------------
// With

TZaroTree_With::TZaroTree_With(TZaroCompilerBase* ACompiler, const TDocPos* ADocPos)
    : TZaroTree_Base(ACompiler, ADocPos) {}

TZaroTree_With::~TZaroTree_With() {
  // Swapped out for the same reason as in the variable list; entries can be null where an
  // expression has left.
  std::vector<TZaroTree_ExprBase*> list;
  list.swap(FWithList);
  for (TZaroTree_ExprBase* x : list)
    if (x != nullptr && x->Parent() == this) {
      x->SetParentDirect(nullptr);
      delete x;
    }
  FreeChild(FBody);
}

void TZaroTree_With::SetBody(TZaroTree_Base* Node) { ReplaceChild(FBody, Node); }

void TZaroTree_With::DeleteChild(TZaroTree_Base* Node) {
  if (Node == nullptr) return;
  if (Node == FBody) FBody = nullptr;
  // A with-expression leaving keeps its place (nil) so that the slots stay
  // paired with the expressions.
  for (TZaroTree_ExprBase*& x : FWithList)
    if (x == Node) x = nullptr;
}

// Adds to the expression list and the slot list together, even for a null Node, to keep their
// indexes equal. The type is tested last, when the expression already belongs to this node, so it
// is freed with the node if the error is raised.
TZaroWithDeclRec TZaroTree_With::AddWith(TZaroTree_ExprBase* Node) {
  TZaroWithDeclRec r = NULLWITHDECL;
  FWithList.push_back(Node);
  if (Node != nullptr) {
    Node->SetParent(this);
    auto* g = FastCast<TZaroTree_GlobalVar>(Node);
    // A constant is its own operand and fills its slot at once. Other expressions get an empty
    // slot that Compile fills later, and WithVar points at that slot in the meantime.
    FVarList.push_back(g != nullptr && g->IsConstant() ? TResVar::New(g->GlobalVar()) : NULLRESVAR);
    r.WithVar = &FVarList.back();
    r.WithType = Node->ResType();
  } else {
    FVarList.push_back(NULLRESVAR);
  }
  if (r.WithType == nullptr || !r.WithType->CanHaveChild())
    ZaroException("Invalid with-reference", {static_cast<const TZaroBaseDeclClass*>(Node), this});
  return r;
}

// Evaluates the expressions once, in the order written, and locks their operands for the whole
// body, so that members named in the body work on the same places.
TResVar TZaroTree_With::Compile(int32_t& Offset) {
  TZaroCompilerBase* c = Compiler();
  TResVar r = NULLRESVAR;
  std::vector<TResVar> w(FVarList.begin(), FVarList.end());
  for (TResVar& x : w) x.IncLock(BigLock);
  bool opened = false;
  // Outside a routine there may be no frame for the temporaries, so one is opened here and closed
  // again by release.
  if (c->StackInfo == nullptr) {
    c->IncStackInfo(Offset, true, &_DocPos);
    opened = true;
  }
  // The places compiled here.  One whose address points into a
  // temporary's value (with F()[1] do) keeps that temporary for the body
  // (see TZaroStackTempVar::Keep); the place's own temporary is never
  // given back, so the one it keeps is let go here.
  std::vector<TZaroStackTempVar*> places;
  // Undoes the setup in the order the parts depend on each other: kept temporaries, then the
  // locks, and last the frame that was opened for them.
  auto release = [&] {
    for (TZaroStackTempVar* t : places) t->Keep(nullptr);
    for (TResVar& x : w) x.Spill(BigLock);
    if (opened) c->DecStackInfo(Offset, false, true, true, &_DocPos);
  };
  // An element of a dynamic array named here stays where it is while the
  // body runs: the array is held, unless the body resizes nothing.
  std::vector<THeldArray> held;
  TZaroCompilerBase::TRoutineResizes* outer = nullptr;
  const TZaroGlobalVar* body = c->BeginResizeScope(outer);
  try {
    for (std::size_t i = 0; i < FWithList.size(); ++i) {
      TZaroTree_ExprBase* x = FWithList[i];
      // Skips expressions that have left and slots that already hold an operand, such as the
      // constants filled in by AddWith.
      if (x == nullptr || FVarList[i].MemPos() != mpNone) continue;
      bool ok;
      {
        // An array named through a call (with m[Pick][1] do) is held by its
        // index (see TZaroTree_Operator::HoldIndexed).
        const TPlaceHoldScope scope(c, &held, true);
        ok = x->CompileToTempVar(Offset, w[i], BigLock);
      }
      if (auto* t = DeclAs<TZaroStackTempVar>(w[i].StackVar())) places.push_back(t);
      // The body needs a place in memory to address members from; an operand whose position ranks
      // below mpMem is refused.
      if (!ok || w[i].MemPos() < mpMem) ZaroException("Invalid condition", x->_DocPos);
      // Published before the next expression is compiled, since nodes reach the operand through
      // the slot and a later expression may name a member of an earlier one.
      FVarList[i] = w[i];
      HoldElementArrays(c, Offset, x, held, body, &_DocPos);
    }
    if (FBody != nullptr) FBody->CompileToTempVar(Offset, r, 0);
  } catch (...) {
    c->EndResizeScope(outer);
    // On failure the held references are just spilled; the normal path goes through
    // ReleaseElementArrays at the current Offset.
    for (THeldArray& h : held) h.Held.Spill(1);
    release();
    throw;
  }
  c->EndResizeScope(outer);
  ReleaseElementArrays(c, Offset, held, body, &_DocPos);
  release();
  return r;
}

// ---------------------------------------------------------------------------
// Callback

TZaroTree_Callback::TZaroTree_Callback(TZaroCompilerBase* ACompiler, TZaroTreeCallback ACallback, void* AData,
                                       const TDocPos* ADocPos)
    : TZaroTree_Base(ACompiler, ADocPos), FCallback(std::move(ACallback)), FData(AData) {}

TResVar TZaroTree_Callback::Compile(int32_t&) {
  // Calling an empty std::function would throw, so a node without a callback does nothing. The
  // callback gets the node but not the Offset.
  if (FCallback) FCallback(this);
  return NULLRESVAR;
}

// ---------------------------------------------------------------------------

TZaroTree_StatementList* EnsureCompound(TZaroCompilerBase* Compiler, TZaroTree_Base* Statement, bool AllowNil) {
  if (Statement == nullptr) return AllowNil ? nullptr : new TZaroTree_StatementList(Compiler);
  if (auto* l = FastCast<TZaroTree_StatementList>(Statement)) return l;
  auto* l = new TZaroTree_StatementList(Statement);
  // The parent has to be read before AddStatement, which makes the new list the statement's
  // parent; afterwards the list would be given itself as parent.
  l->SetParent(Statement->Parent());
  l->AddStatement(Statement);
  return l;
}

}  // namespace vantrel
