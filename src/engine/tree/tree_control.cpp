#include "engine/tree/tree_control.h"

#include <algorithm>
#include <string>
#include <typeinfo>
#include <vector>

#include "engine/base/exceptions.h"
#include "engine/eval/eval_types.h"
#include "engine/tree/tree_factory.h"
#include "engine/tree/tree_invoke.h"
#include "engine/tree/tree_leaves.h"
#include "engine/tree/tree_open_array.h"
#include "engine/tree/tree_operator.h"
#include "engine/types/ordinal_types.h"

namespace vantrel {

namespace {

// Rewrites a conditional placeholder at APos to land at ATarget.
void PatchCond(TZaroCompilerBase* C, bool AIfNot, const TResVar& Cond, int32_t APos, int32_t ATarget,
               const TDocPos* Pos) {
  int32_t o = APos;
  const int64_t d = static_cast<int64_t>(ATarget) - APos;
  if (AIfNot)
    C->Emitter()->_JmpRIfNot(d, Cond, o, Pos);
  else
    C->Emitter()->_JmpRIf(d, Cond, o, Pos);
}

void PatchJmp(TZaroCompilerBase* C, int32_t APos, int32_t ATarget, const TDocPos* Pos) {
  int32_t o = APos;
  C->Emitter()->_JmpR(static_cast<TCodeOffset>(ATarget) - APos, o, Pos);
}

// Placeholders whose stack effect is counted when they are rewritten.
template <typename F>
int32_t WithoutFullEmit(TZaroCompilerBase* C, F AEmit) {
  TZaroCodeEmitter* e = C->Emitter();
  const bool saved = e->FullEmit;
  e->FullEmit = false;
  try {
    const int32_t r = AEmit();
    e->FullEmit = saved;
    return r;
  } catch (...) {
    e->FullEmit = saved;
    throw;
  }
}

// Leaves the nearest loop: a plain break recorded on it.
class TLoopExitNode : public TZaroTree_Base {
 public:
  using TZaroTree_Base::TZaroTree_Base;
  TResVar Compile(int32_t& Offset) override {
    if (auto* loop = FindFlowOwner<IZaroTree_CanBreak>(this)) loop->AddBreakStatement(false, Offset, &_DocPos);
    return NULLRESVAR;
  }
  using TZaroTree_Base::Compile;
};

}  // namespace

// ---------------------------------------------------------------------------
// If

TZaroTree_If::TZaroTree_If(TZaroCompilerBase* ACompiler, const TDocPos* ADocPos) : TZaroTree_Base(ACompiler, ADocPos) {}

TZaroTree_If::TZaroTree_If(const TZaroTree_Base* ASource) : TZaroTree_Base(ASource) {}

namespace {

// The next link of an else-if chain: a plain if (no loop, no multi-if)
// owned as the else part of Node.
TZaroTree_If* ElseIfLink(const TZaroTree_Base* Node, TZaroTree_Base* Else) {
  if (Else == nullptr || Else->Parent() != Node || typeid(*Else) != typeid(TZaroTree_If)) return nullptr;
  return static_cast<TZaroTree_If*>(Else);
}

}  // namespace

TZaroTree_If::~TZaroTree_If() {
  FreeChild(FCondition);
  FreeChild(FBody);
  // An else-if chain is freed link by link: each link hands its own else
  // part to this node before it goes, so no destructor recurses.
  while (TZaroTree_If* link = ElseIfLink(this, FElse)) {
    TZaroTree_Base* rest = link->FElse;
    link->FElse = nullptr;
    if (rest != nullptr && rest->Parent() == link) rest->SetParentDirect(this);
    link->SetParentDirect(nullptr);
    FElse = rest;
    delete link;
  }
  FreeChild(FElse);
}

void TZaroTree_If::SetCondition(TZaroTree_ExprBase* Node) { ReplaceChild(FCondition, Node); }
void TZaroTree_If::SetBody(TZaroTree_Base* Node) { ReplaceChild(FBody, Node); }
void TZaroTree_If::SetElse(TZaroTree_Base* Node) { ReplaceChild(FElse, Node); }

void TZaroTree_If::DeleteChild(TZaroTree_Base* Node) {
  if (Node == nullptr) return;
  if (Node == FCondition) FCondition = nullptr;
  if (Node == FBody) FBody = nullptr;
  if (Node == FElse) FElse = nullptr;
}

int32_t TZaroTree_If::CodePos(int32_t Offset) const {
  int32_t o = Offset;
  return Compiler()->Emitter()->CheckOffset(o, 0);
}

TResVar TZaroTree_If::CompileCondition(int32_t& Offset) {
  TResVar c = NULLRESVAR;
  if (FCondition == nullptr || !FCondition->CompileToBoolVar(Offset, c)) {
    c.Spill(1);
    ZaroException("Invalid condition", {static_cast<const TZaroBaseDeclClass*>(FCondition), this});
  }
  return c;
}

// An else-if chain compiles link by link (its links are plain ifs in the
// else parts): each link's condition and body, then, from the innermost link
// out, the jumps to the end patched and the conditions released, which is
// the code and the order of the nested form.
TResVar TZaroTree_If::Compile(int32_t& Offset) {
  TZaroCompilerBase* c = Compiler();
  struct TLink {
    TZaroTree_If* Node;
    TResVar Cond;
    int32_t CondJump;
    int32_t ExitJump;
  };
  std::vector<TLink> links;
  auto release = [&links] {
    for (auto l = links.rbegin(); l != links.rend(); ++l) l->Cond.Spill(1);
  };
  TResVar r = NULLRESVAR;
  try {
    for (TZaroTree_If* n = this; n != nullptr;) {
      n->FStartBodyOffset = 0;
      links.push_back({n, n->CompileCondition(Offset), 0, -1});
      TLink& l = links.back();
      l.CondJump = WithoutFullEmit(c, [&] { return c->Emitter()->_JmpRIfNot(0, l.Cond, Offset, &n->_DocPos); });
      if (n->FBody != nullptr || n->FElse == nullptr) {
        r = n->CompileBody(Offset);
        if (n->FElse != nullptr) l.ExitJump = c->Emitter()->_JmpR(0, Offset, &n->_DocPos);
        PatchCond(c, true, l.Cond, l.CondJump, CodePos(Offset), &n->_DocPos);
      }
      TZaroTree_If* next = nullptr;
      if (n->FElse != nullptr) {
        r.Spill(1);
        next = ElseIfLink(n, n->FElse);
        if (next != nullptr)
          r = NULLRESVAR;
        else
          n->FElse->CompileToTempVar(Offset, r, 0);
      }
      n = next;
    }
    for (auto l = links.rbegin(); l != links.rend(); ++l) {
      TZaroTree_If* n = l->Node;
      if (n->FElse != nullptr) {
        if (n->FBody != nullptr)
          PatchJmp(c, l->ExitJump, CodePos(Offset), &n->_DocPos);
        else
          PatchCond(c, false, l->Cond, l->CondJump, CodePos(Offset), &n->_DocPos);
      }
      l->Cond.Spill(1);
      l->Cond = NULLRESVAR;
    }
  } catch (...) {
    release();
    throw;
  }
  return r;
}

TResVar TZaroTree_If::CompileBody(int32_t& Offset) {
  if (FStartBodyOffset <= 0) FStartBodyOffset = CodePos(Offset);
  TResVar r = NULLRESVAR;
  if (FBody != nullptr) FBody->CompileToTempVar(Offset, r, 0);
  return r;
}

// ---------------------------------------------------------------------------
// Multi-if

TZaroTree_MultiIf::TZaroTree_MultiIf(TZaroTree_ExprBase* Ident, TZaroCompilerBase* ACompiler, const TDocPos* ADocPos)
    : TZaroTree_If(ACompiler, ADocPos) {
  SetCondition(Ident);
}

TZaroTree_MultiIf::TZaroTree_MultiIf(TZaroTree_ExprBase* Ident, TZaroTree_OpenArray* OpenArray, bool FreeArray)
    : TZaroTree_If(OpenArray->Compiler(), &OpenArray->_DocPos) {
  SetCondition(Ident);
  for (TZaroTree_Base* v : OpenArray->TakeValues()) AddValue(v);
  if (FreeArray) delete OpenArray;
}

TZaroTree_MultiIf::~TZaroTree_MultiIf() {
  while (FValues.Count() > 0) {
    TZaroTree_Base* v = FValues.Delete(FValues.Count() - 1);
    if (v != nullptr && v->Parent() == this) {
      v->SetParentDirect(nullptr);
      delete v;
    }
  }
}

int32_t TZaroTree_MultiIf::AddValue(TZaroTree_Base* Node) {
  const int32_t i = FValues.Add(Node);
  if (Node != nullptr) Node->SetParent(this);
  return i;
}

void TZaroTree_MultiIf::DeleteChild(TZaroTree_Base* Node) {
  TZaroTree_If::DeleteChild(Node);
  if (Node == nullptr) return;
  const int32_t i = FValues.IndexOf(Node);
  if (i >= 0) FValues.Delete(i);
}

TResVar TZaroTree_MultiIf::Compile(int32_t& Offset) {
  TResVar r = NULLRESVAR;
  TResVar v = NULLRESVAR;
  if (FCondition == nullptr || !FCondition->CompileToTempVar(Offset, v, 0)) {
    v.Spill(1);
    ZaroException("Invalid condition", _DocPos);
  }
  struct TBorrowed {
    TZaroTree_Base* Value;
    TZaroTree_ExprBase* Lo;
    TZaroTree_ExprBase* Hi;
  };
  std::vector<TBorrowed> values;
  for (TZaroTree_Base* x : FValues.Items()) {
    auto* rg = FastCast<TZaroTree_Range>(x);
    values.push_back({x, rg ? rg->Lo() : nullptr, rg ? rg->Hi() : nullptr});
  }
  // The chain owns every test node; the tests borrow the value nodes.
  TZaroTree_ExprBase* chain = nullptr;
  TZaroTree_Operator* pending = nullptr;
  std::vector<TZaroTree_ExprBase*> tests;  // in the order they are tried, until joined
  TZaroTree_ExprBase* savedCondition = FCondition;

  auto compare = [&](EOperator AOp, TZaroTree_ExprBase* AValue) -> TZaroTree_ExprBase* {
    auto* op = new TZaroTree_Operator(AOp, AValue);
    op->SetLeft(new TZaroTree_ResVar(v.IncLock(1), AValue));
    op->SetRight(AValue);
    TZaroTree_Base* f = op->FoldConstants(false);
    if (f != op) {
      op->DeleteChild(AValue);
      AValue->SetParentDirect(nullptr);
      delete op;
      return static_cast<TZaroTree_ExprBase*>(f);
    }
    return op;
  };
  auto giveBack = [&] {
    FCondition = savedCondition;
    for (const TBorrowed& b : values) {
      if (b.Value == nullptr || b.Value->Parent() == this) continue;
      if (auto* rg = FastCast<TZaroTree_Range>(b.Value)) {
        rg->SetLo(b.Lo);
        rg->SetHi(b.Hi);
      }
      AddValue(b.Value);
    }
    delete pending;
    delete chain;
    for (TZaroTree_ExprBase* t : tests) delete t;
    v.Spill(1);
  };
  // Joins tests[From, To) by OR in their order; the two halves keep the
  // tree's depth logarithmic in the count of values (a chain as deep as
  // the list made the passes over it recurse once per value).
  auto join = [&](auto& Self, std::size_t From, std::size_t To) -> TZaroTree_ExprBase* {
    if (To - From == 1) {
      TZaroTree_ExprBase* t = tests[From];
      tests[From] = nullptr;
      return t;
    }
    const std::size_t mid = From + (To - From) / 2;
    TZaroTree_ExprBase* l = Self(Self, From, mid);
    auto* orNode = new TZaroTree_Operator(op_OR, l);
    orNode->SetLeft(l);
    orNode->SetRight(Self(Self, mid, To));
    return orNode;
  };
  try {
    for (const TBorrowed& b : values) {
      if (b.Value == nullptr) continue;
      TZaroTree_ExprBase* test;
      if (auto* rg = FastCast<TZaroTree_Range>(b.Value)) {
        if (b.Lo == nullptr || b.Hi == nullptr) ZaroException("Invalid evaluation", _DocPos);
        FValues.DeleteItem(rg);
        rg->SetParentDirect(nullptr);
        pending = new TZaroTree_Operator(op_AND, rg);
        pending->SetLeft(compare(op_cmp_GreaterThanOrEqual, b.Lo));
        pending->SetRight(compare(op_cmp_LessThanOrEqual, b.Hi));
        test = pending;
        pending = nullptr;
      } else if (auto* e = FastCast<TZaroTree_ExprBase>(b.Value)) {
        test = compare(op_cmp_Equal, e);
      } else {
        ZaroException("Invalid evaluation", _DocPos);
      }
      tests.push_back(test);
    }
    // The last value is tried first.
    std::reverse(tests.begin(), tests.end());
    if (!tests.empty()) chain = join(join, 0, tests.size());
    tests.clear();
    if (chain != nullptr) {
      FCondition = chain;
      r = TZaroTree_If::Compile(Offset);
    } else if (FElse != nullptr) {
      FElse->CompileToTempVar(Offset, r, 0);
    }
  } catch (...) {
    giveBack();
    throw;
  }
  giveBack();
  return r;
}

// ---------------------------------------------------------------------------
// Case

// The jump from the end of a case arm to the end of the case statement,
// patched when the statement is compiled.
class TCaseArmExitNode : public TZaroTree_Base {
 public:
  TCaseArmExitNode(TZaroTree_Case* ACase, const TZaroTree_Base* AArm)
      : TZaroTree_Base(AArm), FCase(ACase) {}
  TResVar Compile(int32_t& Offset) override {
    FCase->FArmExits.emplace_back(Compiler()->Emitter()->_JmpR(0, Offset, &_DocPos), _DocPos);
    return NULLRESVAR;
  }
  using TZaroTree_Base::Compile;

 private:
  TZaroTree_Case* FCase;
};

TZaroTree_Case::TZaroTree_Case(TZaroCompilerBase* ACompiler, const TDocPos* ADocPos)
    : TZaroTree_Base(ACompiler, ADocPos) {}

TZaroTree_Case::~TZaroTree_Case() {
  FreeChild(FCondition);
  FreeChild(FElse);
  while (FFields.Count() > 0) {
    TZaroTree_MultiIf* f = FFields.Delete(FFields.Count() - 1);
    if (f != nullptr && f->Parent() == this) {
      f->SetParentDirect(nullptr);
      delete f;
    }
  }
}

void TZaroTree_Case::SetCondition(TZaroTree_ExprBase* Node) { ReplaceChild(FCondition, Node); }
void TZaroTree_Case::SetElse(TZaroTree_Base* Node) { ReplaceChild(FElse, Node); }

int32_t TZaroTree_Case::AddField(TZaroTree_MultiIf* Node) {
  const int32_t i = FFields.Add(Node);
  if (Node != nullptr) Node->SetParent(this);
  return i;
}

void TZaroTree_Case::DeleteChild(TZaroTree_Base* Node) {
  if (Node == nullptr) return;
  if (Node == FCondition) FCondition = nullptr;
  else if (Node == FElse) FElse = nullptr;
  else {
    const int32_t i = FFields.IndexOf(static_cast<TZaroTree_MultiIf*>(Node));
    if (i >= 0) FFields.Delete(i);
  }
}

void TZaroTree_Case::AddContinueStatement(bool JumpSafe, int32_t& Offset, const TDocPos* Pos) {
  AddFlowStatement(Compiler(), FContinueStatements, JumpSafe, Offset, Pos);
}

void TZaroTree_Case::CompileContinue(TZaroTree_Callback*) {
  const int32_t co = Compiler()->Emitter()->CheckOffset(0);
  while (!FContinueStatements.empty()) {
    const TZaroFlowStatement f = FContinueStatements.front();
    FContinueStatements.erase(FContinueStatements.begin());
    PatchFlowStatement(Compiler(), f, co);
  }
}

TZaroTree_Base* TZaroTree_Case::AddCallback(TZaroTree_Base* S, int32_t Arm) {
  if (S == nullptr) return nullptr;
  auto* list = FastCast<TZaroTree_StatementList>(S);
  if (list == nullptr) {
    TZaroTree_Base* parent = S->Parent();
    list = new TZaroTree_StatementList(S);
    list->SetParent(parent);
    list->AddStatement(S);
  }
  list->AddStatement(new TZaroTree_Callback(
                         Compiler(), [this](TZaroTree_Callback* Sender) { CompileContinue(Sender); },
                         reinterpret_cast<void*>(static_cast<intptr_t>(Arm))),
                     true);
  return list;
}

TResVar TZaroTree_Case::Compile(int32_t& Offset) {
  TResVar r = NULLRESVAR;
  FContinueStatements.clear();
  SetElse(AddCallback(FElse, FFields.Count()));
  if (FFields.Count() > 0) {
    TResVar v = NULLRESVAR;
    if (FCondition == nullptr || !FCondition->CompileToTempVar(Offset, v, 0)) {
      v.Spill(1);
      ZaroException("Invalid condition", _DocPos);
    }
    FArmExits.clear();
    try {
      const int32_t n = FFields.Count();
      for (int32_t i = 0; i < n; ++i) {
        TZaroTree_MultiIf* f = FFields[i];
        f->SetCondition(new TZaroTree_ResVar(v.IncLock(1), FCondition));
        TZaroTree_Base* body = AddCallback(f->Body(), i);
        // Every arm but a last one without else part jumps to the end.
        if (i + 1 < n || FElse != nullptr) {
          auto* exit = new TCaseArmExitNode(this, f);
          if (auto* list = FastCast<TZaroTree_StatementList>(body))
            list->AddStatement(exit, false);
          else
            body = exit;
        }
        f->SetBody(body);
      }
      // The arms one after the other, as a chain of ifs through their else
      // parts would run them, but compiled in a loop: the chain recursed
      // once per arm, in compiling and in freeing.
      for (int32_t i = 0; i < n; ++i) {
        r.Spill(1);
        r = NULLRESVAR;
        FFields[i]->CompileToTempVar(Offset, r, 0);
      }
      if (FElse != nullptr) {
        r.Spill(1);
        r = NULLRESVAR;
        FElse->CompileToTempVar(Offset, r, 0);
      }
      int32_t o = Offset;
      const int32_t end = Compiler()->Emitter()->CheckOffset(o, 0);
      for (const auto& [at, pos] : FArmExits) PatchJmp(Compiler(), at, end, &pos);
      FArmExits.clear();
    } catch (...) {
      FArmExits.clear();
      v.Spill(1);
      throw;
    }
    v.Spill(1);
  } else if (FElse != nullptr) {
    FElse->CompileToTempVar(Offset, r, 0);
  }
  CompileContinue(nullptr);
  return r;
}

// ---------------------------------------------------------------------------
// While

TZaroTree_While::TZaroTree_While(TZaroCompilerBase* ACompiler, const TDocPos* ADocPos)
    : TZaroTree_If(ACompiler, ADocPos) {}

void TZaroTree_While::AddBreakStatement(bool JumpSafe, int32_t& Offset, const TDocPos* Pos) {
  AddFlowStatement(Compiler(), FBreakStatements, JumpSafe, Offset, Pos);
}

void TZaroTree_While::AddContinueStatement(bool JumpSafe, int32_t& Offset, const TDocPos* Pos) {
  AddFlowStatement(Compiler(), FContinueStatements, JumpSafe, Offset, Pos);
}

TResVar TZaroTree_While::Compile(int32_t& Offset) {
  FContinueCount = 0;
  FBreakStatements.clear();
  FContinueStatements.clear();
  TResVar r = TZaroTree_If::Compile(Offset);
  if (FContinueCount < static_cast<int32_t>(FContinueStatements.size())) {
    r.Spill(1);
    ZaroException("Statement not allowed here",
                  FContinueStatements[static_cast<std::size_t>(FContinueCount)].DocPos);
  }
  const int32_t here = CodePos(Offset);
  for (const TZaroFlowStatement& f : FBreakStatements) PatchFlowStatement(Compiler(), f, here);
  return r;
}

void TZaroTree_While::CompileLoopEnd(int32_t& Offset, bool PatchContinues) {
  if (PatchContinues) {
    FContinueCount = static_cast<int32_t>(FContinueStatements.size());
    const int32_t here = CodePos(Offset);
    for (const TZaroFlowStatement& f : FContinueStatements) PatchFlowStatement(Compiler(), f, here);
  }
  TResVar c = CompileCondition(Offset);
  const int32_t at = CodePos(Offset);
  try {
    Compiler()->Emitter()->_JmpRIf(static_cast<int64_t>(FStartBodyOffset) - at, c, Offset, &_DocPos);
  } catch (...) {
    c.Spill(1);
    throw;
  }
  c.Spill(1);
}

TResVar TZaroTree_While::CompileBody(int32_t& Offset) {
  TResVar r = TZaroTree_If::CompileBody(Offset);
  CompileLoopEnd(Offset, true);
  return r;
}

// ---------------------------------------------------------------------------
// For

TZaroTree_For::TZaroTree_For(TZaroCompilerBase* ACompiler, const TDocPos* ADocPos)
    : TZaroTree_While(ACompiler, ADocPos) {}

TZaroTree_For::~TZaroTree_For() {
  FreeChild(FCounter);
  FreeChild(FLimit);
  FreeChild(FStep);
}

void TZaroTree_For::SetCounter(TZaroTree_ExprBase* Node) { ReplaceChild(FCounter, Node); }
void TZaroTree_For::SetLimit(TZaroTree_ExprBase* Node) { ReplaceChild(FLimit, Node); }
void TZaroTree_For::SetStep(TZaroTree_ExprBase* Node) { ReplaceChild(FStep, Node); }

void TZaroTree_For::DeleteChild(TZaroTree_Base* Node) {
  if (Node == nullptr) return;
  if (Node == FCounter) FCounter = nullptr;
  else if (Node == FLimit) FLimit = nullptr;
  else if (Node == FStep) FStep = nullptr;
  else TZaroTree_While::DeleteChild(Node);
}

namespace {

// V (the loop's counter or limit, a UInt64) compared with High(Int64) as a
// UInt64, by the unsigned values.
TZaroTree_Operator* AgainstHighInt64(TZaroTree_Base* Owner, EOperator Op, TResVar& V, TZaroTree_ExprBase* Node) {
  auto* o = new TZaroTree_Operator(Op, Owner);
  o->SetLeft(new TZaroTree_ResVar(V.IncLock(1), Node));
  o->SetRight(new TZaroTree_GlobalVar(Owner->Compiler()->GetConstant(INT64_MAX, ltUInt64, false, true), Owner));
  return o;
}

// N when it is a character of a reference-counted string (s[i]), else nil.
TZaroTree_Operator* CharacterOfString(TZaroTree_ExprBase* N) {
  auto* o = FastCast<TZaroTree_Operator>(N);
  if (o == nullptr || o->OperatorType() != op_Index || o->GetLeft() == nullptr || o->Right() == nullptr) return nullptr;
  TZaroType* t = o->GetLeft()->ResType();
  const EZaroBaseType b = t != nullptr ? t->BaseType() : ltUnknown;
  return b == ltAnsiString || b == ltUnicodeString || b == ltWideString ? o : nullptr;
}

// A character of a string that is written to, whatever the node's parent:
// the step's target, made the string's own (copied when shared) first.
class TWrittenCharacter : public TZaroTree_Operator {
 public:
  using TZaroTree_Operator::TZaroTree_Operator;
  bool IsAssigning() override { return true; }
};

}  // namespace

TResVar TZaroTree_For::Compile(int32_t& Offset) {
  if (LoopType == loopOver) return CompileForIn(Offset);
  TZaroCompilerBase* c = Compiler();
  TResVar r = NULLRESVAR;
  if (FCounter == nullptr) ZaroException("Variable cannot be used for iteration", _DocPos);
  auto* start = FastCast<TZaroTree_Operator>(FCounter);
  if (start != nullptr && start->OperatorType() != op_Assign) start = nullptr;
  TZaroTree_ExprBase* place = start != nullptr ? start->GetLeft() : FCounter;
  FCharOf = CharacterOfString(place);
  // A counter that is an element of a dynamic array is found once, when
  // its start is assigned: the array it lies in then is held for the loop,
  // so that a body that resizes the array moves the counter's steps to the
  // old block, never into freed memory.  (An array named through a call,
  // for m[Pick][1] := ..., is held by its index: see
  // TZaroTree_Operator::HoldIndexed.)
  std::vector<THeldArray> holds;
  if (FCharOf == nullptr) {
    try {
      const TPlaceHoldScope scope(c, &holds, true);
      FCount = FCounter->Compile(Offset).IncLock(1);
    } catch (...) {
      for (THeldArray& h : holds) h.Held.Spill(1);
      throw;
    }
    if (place != nullptr) HoldElementArrays(c, Offset, place, holds, nullptr, &_DocPos);
  }
  FLim = NULLRESVAR;
  auto cleanup = [&] {
    SetCondition(nullptr);
    FCount.Spill(1);
    FLim.Spill(1);
    FCharString.Spill(1);
    FCharIndex.Spill(1);
    FCharOf = nullptr;
    for (THeldArray& h : holds) h.Held.Spill(1);
  };
  try {
    if (FCharOf != nullptr) {
      const TPlaceHoldScope scope(c, &holds, true);
      CompileCharacterStart(Offset, start, holds);
    }
    if (FLimit == nullptr || !FLimit->CompileToTempVar(Offset, FLim, 0) || !FLim.HasType() ||
        !FLim.VarType->IsOrdinal(true))
      ZaroException("Invalid evaluation", FLimit ? FLimit->_DocPos : _DocPos);
    // The limit is read once: a variable is copied, so that the body
    // changing it does not move the end of the loop.
    if (!FLim.GetConstant() && DeclAs<TZaroStackTempVar>(FLim.StackVar()) == nullptr) CopyLimit(Offset);
    ClampLimit(Offset);
    if (FCount.HasType() && !FCount.GetWriteable()) {
      TZaroStackTempVar* t = c->GetTempVar(FCount.VarType, 1);
      TResVar tv = TResVar::New(t);
      TResVar dest = NULLRESVAR;
      TResVar x = FCount.VarType->Eval(op_Assign, dest, tv, FCount, EZaroEvalFlags{}, Offset, &FCounter->_DocPos);
      x.Spill(0);
      FCount.Spill(1);
      FCount = tv;
    }
    if (FCharOf == nullptr && (!FCount.HasType() || !FCount.GetWriteable() || !FCount.VarType->IsOrdinal(true)))
      ZaroException("Variable cannot be used for iteration", FCounter->_DocPos);
    auto* cond = new TZaroTree_Operator(LoopType == loopDown ? op_cmp_GreaterThanOrEqual : op_cmp_LessThanOrEqual,
                                        this);
    cond->SetLeft(CounterNode());
    cond->SetRight(new TZaroTree_ResVar(FLim.IncLock(1), FLimit));
    if (FLimitGuard) {
      // The limit, a UInt64 here, lies beyond the counter's type against
      // the loop's direction when it is 2^63 or more (a negative limit of a
      // UInt64 counter's "to", a UInt64 one past High(Int64) of an Int64
      // counter's "downto"): the loop is entered only on a limit of
      // High(Int64) or less, and the comparison is then by value.
      // With FGuardByCounter the limit came from a 64-bit signed value,
      // which a UInt64 counter started past High(Int64) reads by its bits.
      auto* both = new TZaroTree_Operator(op_AND, this);
      SetCondition(both);
      TZaroTree_Operator* inRange = AgainstHighInt64(this, op_cmp_LessThanOrEqual, FLim, FLimit);
      if (FGuardByCounter) {
        TZaroTree_Operator* upper = AgainstHighInt64(this, op_cmp_GreaterThan, FCount, FCounter);
        auto* either = new TZaroTree_Operator(op_OR, this);
        either->SetLeft(inRange);
        either->SetRight(upper);
        both->SetLeft(either);
      } else {
        both->SetLeft(inRange);
      }
      both->SetRight(cond);
    } else {
      SetCondition(cond);
    }
    r = TZaroTree_While::Compile(Offset);
    if (!holds.empty()) ReleaseElementArrays(c, Offset, holds, nullptr, &_DocPos);
  } catch (...) {
    cleanup();
    throw;
  }
  cleanup();
  return r;
}

// A counter that is a character of a string, s[i], is not found once: a
// place in the string's block would be left behind by a body that
// replaces, lengthens or shortens the string, and would make a copy of the
// string taken in the body change with the later steps.  The string's
// place (a variable, a field, an element, whose arrays are held as for an
// element counter) and the index are found once; the start is assigned,
// each test reads and each step writes the character of the string as it
// then is, as s[i] := Succ(s[i]) does: a shared string is copied first,
// and an index the body left past the string's end is out of range.  A
// start that may change something runs first, as in any assignment to an
// element.
void TZaroTree_For::CompileCharacterStart(int32_t& Offset, TZaroTree_Operator* AStart,
                                          std::vector<THeldArray>& Holds) {
  TZaroCompilerBase* c = Compiler();
  TZaroTree_ExprBase* text = FCharOf->GetLeft();
  TZaroTree_ExprBase* index = FCharOf->Right();
  TZaroTree_ExprBase* first = AStart != nullptr ? AStart->Right() : nullptr;
  // Target := Value in an assignment node of the start's; when Value is the
  // start's own right side it is lent and given back.
  auto assign = [&](TZaroTree_ExprBase* Target, TZaroTree_ExprBase* Value) {
    auto* a = new TZaroTree_Operator(op_Assign, AStart);
    auto giveBack = [&] {
      if (Value == first && a->Right() != nullptr) AStart->SetRight(a->Right());
      delete a;
    };
    try {
      a->SetLeft(Target);
      a->SetRight(Value);
      TResVar x = a->Compile(Offset);
      x.Spill(1);
    } catch (...) {
      giveBack();
      throw;
    }
    giveBack();
  };
  TResVar value = NULLRESVAR;
  try {
    const bool valueFirst = first != nullptr && !ChangesNothing(first);
    if (valueFirst) {
      value = TResVar::New(c->GetTempVar(FCharOf->ResType(), 1));
      assign(new TZaroTree_ResVar(value.IncLock(1), AStart), first);
    }
    FCharString = text->Compile(Offset).IncLock(1);
    if (FCharString.MemPos() == mpStack) {
      TResVar held = c->HeldCopy(FCharString, Offset, &text->_DocPos);
      FCharString.Spill(1);
      FCharString = held;
    }
    HoldElementArrays(c, Offset, text, Holds, nullptr, &_DocPos);
    FCharIndex = index->Compile(Offset);
    if (FCharIndex.HasType() && !FCharIndex.GetConstant() &&
        (DeclAs<TZaroStackTempVar>(FCharIndex.StackVar()) == nullptr || FCharIndex.VarPos.IsPointer ||
         FCharIndex.MemPos() != mpVar)) {
      TResVar own = c->HeldCopy(FCharIndex, Offset, &index->_DocPos);
      FCharIndex.Spill(1);
      FCharIndex = own;
    }
    if (first != nullptr) {
      assign(CounterNode(), valueFirst ? new TZaroTree_ResVar(value.IncLock(1), first) : first);
    } else if (!FCharString.GetWriteable()) {
      // A string that cannot be written to: the loop counts in a copy of
      // the character.
      TZaroTree_ExprBase* read = CounterNode();
      try {
        TResVar v = read->Compile(Offset);
        FCount = c->HeldCopy(v, Offset, &FCounter->_DocPos);
        v.Spill(1);
      } catch (...) {
        delete read;
        throw;
      }
      delete read;
      FCharOf = nullptr;
    }
  } catch (...) {
    value.Spill(1);
    throw;
  }
  value.Spill(1);
}

TZaroTree_ExprBase* TZaroTree_For::CounterNode(bool AWritten) {
  if (FCharOf == nullptr) return new TZaroTree_ResVar(FCount.IncLock(1), FCounter);
  auto* ch = AWritten ? new TWrittenCharacter(op_Index, FCharOf) : new TZaroTree_Operator(op_Index, FCharOf);
  ch->SetLeft(new TZaroTree_ResVar(FCharString.IncLock(1), FCharOf->GetLeft()));
  ch->SetRight(new TZaroTree_ResVar(FCharIndex.IncLock(1), FCharOf->Right()));
  return ch;
}

TZaroType* TZaroTree_For::CounterType() { return FCharOf != nullptr ? FCharOf->ResType() : FCount.VarType; }

namespace {

// The range of the values an integer type's storage holds (for a subrange,
// the integer it is kept in); false for UInt64 and for any type not an
// integer (characters, Booleans and enumerations meet limits of their own
// type).
bool StorageRange(TZaroCompilerBase* C, const TZaroType* T, int64_t& Lo, int64_t& Hi) {
  if (T == nullptr || !eval::IsIntegerType(T->BaseType()) || T->BaseType() == ltUInt64) return false;
  const EZaroBaseType b = T->GetBaseIntType();
  return b != ltUnknown && b != ltUInt64 && OrdinalBounds(C->GetBaseType(b), Lo, Hi);
}

// The values a limit can take as far as its form shows: a constant its own,
// a sum or difference with a constant the other operand's range moved by it,
// anything else its type's.
bool LimitRange(TZaroCompilerBase* C, TZaroTree_ExprBase* E, int64_t& Lo, int64_t& Hi, int Depth = 0) {
  if (E == nullptr) return false;
  try {
    if (E->IsConstant()) {
      TZaroGlobalVar* g = E->Evaluate();
      int64_t lo, hi;
      if (g == nullptr || !StorageRange(C, g->VarType, lo, hi)) return false;
      Lo = Hi = g->GetAsInt();
      return Lo >= lo && Hi <= hi;
    }
  } catch (const Exception&) {
    return false;
  }
  auto* op = FastCast<TZaroTree_Operator>(E);
  if (op != nullptr && Depth < 8 && (op->OperatorType() == op_Plus || op->OperatorType() == op_Minus)) {
    int64_t lo1, hi1, lo2, hi2;
    if (LimitRange(C, op->Left(), lo1, hi1, Depth + 1) && LimitRange(C, op->Right(), lo2, hi2, Depth + 1)) {
      const bool over = op->OperatorType() == op_Plus
                            ? __builtin_add_overflow(lo1, lo2, &Lo) || __builtin_add_overflow(hi1, hi2, &Hi)
                            : __builtin_sub_overflow(lo1, hi2, &Lo) || __builtin_sub_overflow(hi1, lo2, &Hi);
      if (!over) return true;
    }
  }
  return StorageRange(C, E->ResType(), Lo, Hi);
}

// Whether an integer type is kept in a UInt64 (UInt64 and its subranges).
bool IsUInt64Storage(const TZaroType* T) {
  return T != nullptr && eval::IsIntegerType(T->BaseType()) && T->GetBaseIntType() == ltUInt64;
}

// Sets a loop's limit, a temporary of its own, to a constant.
class TSetLimitNode : public TZaroTree_Base {
 public:
  TSetLimitNode(const TResVar& ALimit, TZaroGlobalVar* AValue, const TZaroTree_Base* ASource)
      : TZaroTree_Base(ASource), FLimit(ALimit), FValue(AValue) {}
  TResVar Compile(int32_t& Offset) override {
    TResVar dest = NULLRESVAR;
    TResVar x = FLimit.VarType->Eval(op_Assign, dest, FLimit, TResVar::New(FValue), EZaroEvalFlags{}, Offset, &_DocPos);
    x.Spill(0);
    return NULLRESVAR;
  }
  using TZaroTree_Base::Compile;

 private:
  TResVar FLimit;
  TZaroGlobalVar* FValue;
};

}  // namespace

// The limit's value into a frame temporary of the loop's own (of AType when
// given, else of the limit's type).
void TZaroTree_For::CopyLimit(int32_t& Offset, TZaroType* AType) {
  TResVar tv = TResVar::New(Compiler()->GetTempVar(AType != nullptr ? AType : FLim.VarType, 1));
  TResVar dest = NULLRESVAR;
  TResVar x = tv.VarType->Eval(op_Assign, dest, tv, FLim, EZaroEvalFlags{}, Offset, &FLimit->_DocPos);
  x.Spill(0);
  FLim.Spill(1);
  FLim = tv;
}

// A limit the counter's type cannot reach (an Integer limit of 300 for a
// Byte counter, an Int64 one past High(Integer)) is brought to the end of
// that type, where the counter stops (as it does at a limit of that end):
// the counter would wrap before it passed the limit and the loop never end.
// Only a limit whose form lets it lie outside gets the test; the bound
// for "to" is the type's highest value, for "downto" its lowest.
void TZaroTree_For::ClampLimit(int32_t& Offset) {
  TZaroCompilerBase* c = Compiler();
  int64_t cLo, cHi, lLo, lHi;
  FLimitGuard = false;
  FGuardByCounter = false;
  if (!FCount.HasType() || !FLim.HasType()) return;
  if (IsUInt64Storage(FCount.VarType)) {
    ClampSignedLimit(Offset);
    return;
  }
  if (!StorageRange(c, FCount.VarType, cLo, cHi)) return;
  const bool down = LoopType == loopDown;
  // A UInt64 limit lies past the counter's type, if anywhere, upwards: it is
  // tested by its unsigned value.  For a counter narrower than 64 bits it
  // then becomes an Int64, so that a negative counter compares with it by
  // value (a UInt64 against a signed counter compares unsigned): for "to" it
  // is brought to the type's end, for "downto" to one past it (no pass).
  const bool unsignedLimit = FLim.VarType->BaseType() == ltUInt64;
  const bool toInt64 = unsignedLimit && cHi < INT64_MAX;
  int64_t end;
  if (unsignedLimit) {
    // An Int64 counter meets a UInt64 limit of 2^63 and more, which it
    // cannot reach, with no pass: the loop is entered only on a limit whose
    // top bit is clear (any other compares by the same signed value).
    if (down && !toInt64) {
      TZaroGlobalVar* k = FLim.GetConstant() ? FLim.GlobalVar() : nullptr;
      FLimitGuard = k == nullptr || k->GetAsInt() < 0;
      return;
    }
    end = down ? cHi + 1 : cHi;
  } else {
    if (!LimitRange(c, FLimit, lLo, lHi) || (down ? lLo >= cLo : lHi <= cHi)) return;
    end = down ? cLo : cHi;
  }
  const bool below = down && !unsignedLimit;
  TZaroGlobalVar* endConst = c->GetConstant(end, unsignedLimit ? ltUInt64 : ltInt64, false, true);
  if (TZaroGlobalVar* k = FLim.GlobalVar(); k != nullptr && FLim.GetConstant()) {
    int64_t v = k->GetAsInt();
    if (unsignedLimit ? static_cast<uint64_t>(v) > static_cast<uint64_t>(end) : below ? v < end : v > end) v = end;
    if (toInt64 || v != k->GetAsInt()) {
      FLim.Spill(1);
      FLim = TResVar::New(c->GetConstant(v, toInt64 ? ltInt64 : unsignedLimit ? ltUInt64 : ltInt64, false, true));
    }
    return;
  }
  // A value in a frame temporary of the loop's own is set where it lies;
  // any other is first copied into one.
  if (DeclAs<TZaroStackTempVar>(FLim.StackVar()) == nullptr || FLim.VarPos.IsPointer ||
      FLim.MemPos() != EMemoryPos::mpVar)
    CopyLimit(Offset);
  CompileOwnIf(Offset, [&](TZaroTree_If* Test) {
    auto* cond = new TZaroTree_Operator(below ? op_cmp_LessThan : op_cmp_GreaterThan, this);
    Test->SetCondition(cond);
    cond->SetLeft(new TZaroTree_ResVar(FLim.IncLock(1), FLimit));
    cond->SetRight(new TZaroTree_GlobalVar(endConst, this));
    Test->SetBody(new TSetLimitNode(FLim, endConst, this));
  });
  if (toInt64) CopyLimit(Offset, c->GetBaseType(ltInt64));
}

// A UInt64 counter holds no negative value: a signed limit, compared with
// it by value, is taken as a UInt64 (a UInt64 against a signed value
// compares signed or sign-extended, not by value).  For "downto" a negative
// limit is first brought to 0, where the counter stops; for "to" a negative
// limit lets no pass through, which the entry test sees as a UInt64 of 2^63
// and more.
//
// A 64-bit signed limit may also be a UInt64 value past High(Int64) that
// arithmetic typed as Int64 (w - 1 of a UInt64 w is an Int64): where the
// counter starts past High(Int64) too, a negative limit is read by its bits,
// the only reading under which such a loop ends, and the loop runs from
// start to limit by their unsigned values.
void TZaroTree_For::ClampSignedLimit(int32_t& Offset) {
  TZaroCompilerBase* c = Compiler();
  const TZaroType* lt = FLim.VarType;
  if (!eval::IsIntegerType(lt->BaseType()) || !eval::IsSignedInteger(lt->GetBaseIntType())) return;
  TZaroType* u64 = c->GetBaseType(ltUInt64);
  if (u64 == nullptr) return;
  const bool down = LoopType == loopDown;
  const bool wide = lt->GetBaseIntType() == ltInt64;
  int64_t lLo, lHi;
  bool negative = !LimitRange(c, FLimit, lLo, lHi) || lLo < 0;
  if (TZaroGlobalVar* k = FLim.GlobalVar(); k != nullptr && FLim.GetConstant()) {
    int64_t v = k->GetAsInt();
    if (v >= 0 || !wide) {
      if (down && v < 0) v = 0;
      FLim.Spill(1);
      FLim = TResVar::New(c->GetConstant(std::to_string(static_cast<uint64_t>(v)), ltUInt64, false, true));
      FLimitGuard = v < 0;
      return;
    }
    negative = true;  // a negative 64-bit constant: read as below, by the start
  }
  if (negative && down) {
    TZaroGlobalVar* zero = c->GetConstant(0, ltInt64, false, true);
    if (FLim.GetConstant() || DeclAs<TZaroStackTempVar>(FLim.StackVar()) == nullptr || FLim.VarPos.IsPointer ||
        FLim.MemPos() != EMemoryPos::mpVar)
      CopyLimit(Offset);
    CompileOwnIf(Offset, [&](TZaroTree_If* Test) {
      auto* below = new TZaroTree_Operator(op_cmp_LessThan, this);
      below->SetLeft(new TZaroTree_ResVar(FLim.IncLock(1), FLimit));
      below->SetRight(new TZaroTree_GlobalVar(zero, this));
      if (wide) {
        // The counter holds the start here.
        TZaroTree_Operator* lower = AgainstHighInt64(this, op_cmp_LessThanOrEqual, FCount, FCounter);
        auto* both = new TZaroTree_Operator(op_AND, this);
        both->SetLeft(below);
        both->SetRight(lower);
        Test->SetCondition(both);
      } else {
        Test->SetCondition(below);
      }
      Test->SetBody(new TSetLimitNode(FLim, zero, this));
    });
  }
  CopyLimit(Offset, u64);
  FLimitGuard = negative && !down;
  FGuardByCounter = FLimitGuard && wide;
}

TResVar TZaroTree_For::CompileBody(int32_t& Offset) {
  TZaroCompilerBase* c = Compiler();
  FStartBodyOffset = CodePos(Offset);
  TResVar r = NULLRESVAR;
  TResVar e = NULLRESVAR;
  TResVar sv = NULLRESVAR;
  // The in form steps the index its condition compares.
  auto* condOp = LoopType == loopOver ? FastCast<TZaroTree_Operator>(FCondition) : nullptr;
  TZaroTree_ExprBase* index = condOp ? condOp->Left() : nullptr;
  try {
    if (LoopType == loopOver) {
      if (FCounter == nullptr || !FCounter->CompileToTempVar(Offset, e, 0))
        ZaroException("Variable cannot be used for iteration", _DocPos);
      auto* assign = new TZaroTree_Operator(op_Assign, this);
      try {
        assign->SetLeft(new TZaroTree_ResVar(e.IncLock(1), FCounter));
        auto* idx = new TZaroTree_Operator(op_Index, this);
        ECompilerOptionsSet o = idx->CompilerOptions();
        o.Exclude(lcoRangeCheck);
        idx->SetCompilerOptions(o);
        idx->SetLeft(new TZaroTree_ResVar(Container.IncLock(1), FLimit));
        TResVar iv = index ? index->Compile(Offset) : NULLRESVAR;
        idx->SetRight(new TZaroTree_ResVar(iv.IncLock(2), index ? static_cast<const TZaroTree_Base*>(index) : this));
        assign->SetRight(idx);
        TResVar x = assign->Compile(Offset);
        x.Spill(1);
      } catch (...) {
        delete assign;
        throw;
      }
      delete assign;
    }
    if (FBody != nullptr) FBody->CompileToTempVar(Offset, r, 0);
    FContinueCount = static_cast<int32_t>(FContinueStatements.size());
    const int32_t here = CodePos(Offset);
    for (const TZaroFlowStatement& f : FContinueStatements) PatchFlowStatement(c, f, here);
    // A step that is not constant is read once per pass, for the limit
    // test and the step alike.
    const bool varStep = LoopType != loopOver && FStep != nullptr && !FStep->IsConstant();
    if (varStep && (!FStep->CompileToTempVar(Offset, sv, 0) || !sv.HasType()))
      ZaroException("Invalid evaluation", FStep->_DocPos);
    const bool complete = LoopType != loopOver && CompileLimitExit(Offset, sv);
    // The step.
    TResVar cv = LoopType != loopOver ? FCount : index ? index->Compile(Offset) : NULLRESVAR;
    TZaroTree_ExprBase* stepNode = varStep ? new TZaroTree_ResVar(sv.IncLock(1), FStep) : FStep;
    TZaroTree_ExprBase* target = FCharOf != nullptr ? CounterNode(true) : new TZaroTree_ResVar(cv.IncLock(1), this);
    TZaroTree_Base* step = RequireMaker(TTreeFactory::NewIncDec)(LoopType == loopDown, target, stepNode, this);
    // The step node back from the Inc/Dec node: the loop's own step is
    // attached again, the per-pass operand freed.
    auto takeStep = [&] {
      TZaroTree_ExprBase* s = TTreeFactory::TakeIncDecStep ? TTreeFactory::TakeIncDecStep(step) : nullptr;
      if (varStep) {
        if (s != nullptr) {
          s->SetParent(nullptr);
          delete s;
        }
      } else if (TTreeFactory::TakeIncDecStep) {
        SetStep(s);
      }
    };
    try {
      TResVar x = step->Compile(Offset);
      x.Spill(1);
    } catch (...) {
      takeStep();
      delete step;
      throw;
    }
    takeStep();
    delete step;
    if (complete) {
      // The test before the step let only a counter through that the step
      // keeps within the limit: straight back to the body.
      const int32_t at = CodePos(Offset);
      c->Emitter()->_JmpR(static_cast<TCodeOffset>(FStartBodyOffset - at), Offset, &_DocPos);
    } else {
      CompileLoopEnd(Offset, false);
    }
  } catch (...) {
    e.Spill(1);
    sv.Spill(1);
    throw;
  }
  e.Spill(1);
  sv.Spill(1);
  return r;
}

// The loop ends after the pass in which the counter reached the limit, or
// after the last pass whose next step would pass it, before the step: a
// counter at the end of its type's range is never stepped past it (the step
// wraps).  With a step S the test is Lim - Count < S (Count - Lim for
// downto); the pass ran, so the exact difference lies in 0 .. 2^64-1.  A
// 64-bit difference may wrap, so it is compared as an unsigned value, which
// is then exact.  AStep is the step's value for this pass when it is not a
// constant; with no step (one) the test is Count >= Lim (<= for downto).
// True when the test also leaves the loop for a counter the body moved past
// the limit, so that the condition need not be tested again after the step.
bool TZaroTree_For::CompileLimitExit(int32_t& Offset, const TResVar& AStep) {
  bool complete = true;
  CompileOwnIf(Offset, [&](TZaroTree_If* test) {
    auto res = [&](const TResVar& R, const TZaroTree_Base* ASource) {
      return new TZaroTree_ResVar(R.IncLock(1), ASource);
    };
    TZaroTree_ExprBase* step = nullptr;
    if (AStep.HasType()) {
      step = res(AStep, FStep);
    } else if (FStep != nullptr && FStep->IsConstant()) {
      try {
        TZaroGlobalVar* g = FStep->Evaluate();
        if (g != nullptr) step = new TZaroTree_GlobalVar(g, this);
      } catch (const Exception&) {
        step = nullptr;
      }
    }
    TZaroTree_Operator* cond;
    if (step != nullptr && eval::IsBooleanType(CounterType()->BaseType())) {
      // A boolean counter and its limit are read by their truth values (a
      // limit may be a constant of a wider boolean, whose True is all bits
      // set), so the distance still to go is 0 or 1: a step of 1 passes the
      // limit once the counter has reached it, which is the test without a
      // step; any other step passes it when it is over 1, or over 0 and the
      // counter has reached the limit.
      auto* reached = new TZaroTree_Operator(
          LoopType == loopDown ? op_cmp_LessThanOrEqual : op_cmp_GreaterThanOrEqual, this);
      reached->SetLeft(CounterNode());
      reached->SetRight(res(FLim, FLimit));
      auto* k = FastCast<TZaroTree_GlobalVar>(step);
      if (k != nullptr && k->GlobalVar()->GetAsInt() == 1) {
        delete step;
        cond = reached;
      } else {
        complete = false;
        TZaroType* st = step->ResType();
        const EZaroBaseType kt = st != nullptr && st->BaseType() == ltUInt64 ? ltUInt64 : ltInt64;
        auto over = [&](TZaroTree_ExprBase* S, int64_t N) {
          auto* o = new TZaroTree_Operator(op_cmp_GreaterThan, this);
          o->SetLeft(S);
          o->SetRight(new TZaroTree_GlobalVar(Compiler()->GetConstant(N, kt, false, true), this));
          return o;
        };
        auto stepAgain = [&]() -> TZaroTree_ExprBase* {
          if (AStep.HasType()) return res(AStep, FStep);
          return new TZaroTree_GlobalVar(k->GlobalVar(), this);
        };
        auto* moved = new TZaroTree_Operator(op_AND, this);
        moved->SetLeft(over(stepAgain(), 0));
        moved->SetRight(reached);
        cond = new TZaroTree_Operator(op_OR, this);
        cond->SetLeft(over(step, 1));
        if (kt == ltUInt64) {
          cond->SetRight(moved);
        } else {
          // A negative step ends the loop after its pass, as it does an
          // integer loop (where it reads as a step past the limit).
          auto* negative = new TZaroTree_Operator(op_cmp_LessThan, this);
          negative->SetLeft(stepAgain());
          negative->SetRight(new TZaroTree_GlobalVar(Compiler()->GetConstant(0, kt, false, true), this));
          auto* rest = new TZaroTree_Operator(op_OR, this);
          rest->SetLeft(negative);
          rest->SetRight(moved);
          cond->SetRight(rest);
        }
      }
    } else if (step != nullptr) {
      // Counter and limit of 32 bits or less are subtracted as Int64s, where
      // the difference is exact (in 32 bits -2000000000 to 2000000000
      // passes their range and wraps below the step); so are a character
      // and an enumeration, which have no subtraction of their own, by
      // their ordinal values, which the step moves.  (A boolean counter is
      // read by its truth value, above.)
      // A step of UInt64 (2^63 and more among its values) is compared with
      // that difference by their unsigned values, as a 64-bit difference is.
      TZaroType* i64 = Compiler()->GetBaseType(ltInt64);
      auto narrowOrdinal = [](const TZaroType* T) {
        return T != nullptr && T->IsOrdinal(false) && !eval::IsBooleanType(T->BaseType()) && T->GetSize() <= 4;
      };
      const bool widen = i64 != nullptr && narrowOrdinal(CounterType()) && narrowOrdinal(FLim.VarType);
      TZaroType* st = step->ResType();
      const bool unsignedStep = st != nullptr && st->BaseType() == ltUInt64;
      auto operand = [&](TZaroTree_ExprBase* e) -> TZaroTree_ExprBase* {
        if (!widen) return e;
        auto* cast = new TZaroTree_Invoke(i64, this);
        cast->AddParam(e);
        return cast;
      };
      auto* diff = new TZaroTree_Operator(op_Minus, this);
      if (LoopType == loopDown) {
        diff->SetLeft(operand(CounterNode()));
        diff->SetRight(operand(res(FLim, FLimit)));
      } else {
        diff->SetLeft(operand(res(FLim, FLimit)));
        diff->SetRight(operand(CounterNode()));
      }
      cond = new TZaroTree_Operator(op_cmp_LessThan, this);
      TZaroType* dt = diff->ResType();
      TZaroType* u64 = Compiler()->GetBaseType(ltUInt64);
      if ((!widen || unsignedStep) && dt != nullptr && u64 != nullptr && dt->IsOrdinal(true) && dt->GetSize() == 8) {
        auto unsignedOf = [&](TZaroTree_ExprBase* E) {
          auto* cast = new TZaroTree_Invoke(u64, this);
          cast->AddParam(E);
          return cast;
        };
        cond->SetLeft(unsignedOf(diff));
        cond->SetRight(unsignedOf(step));
        // The unsigned difference is exact only for a counter that has not
        // passed the limit: one the body moved past it leaves the loop here,
        // before a step that could wrap it back into the range.
        auto* past = new TZaroTree_Operator(LoopType == loopDown ? op_cmp_LessThan : op_cmp_GreaterThan, this);
        past->SetLeft(CounterNode());
        past->SetRight(res(FLim, FLimit));
        auto* either = new TZaroTree_Operator(op_OR, this);
        either->SetLeft(past);
        either->SetRight(cond);
        cond = either;
        complete = false;
      } else {
        cond->SetLeft(diff);
        cond->SetRight(step);
      }
    } else {
      cond = new TZaroTree_Operator(LoopType == loopDown ? op_cmp_LessThanOrEqual : op_cmp_GreaterThanOrEqual, this);
      cond->SetLeft(CounterNode());
      cond->SetRight(res(FLim, FLimit));
    }
    test->SetCondition(cond);
    test->SetBody(new TLoopExitNode(this));
  });
  return complete;
}

// Compiles an if statement of the loop's own making (Fill gives it its
// condition and body), freed after.
template <typename F>
void TZaroTree_For::CompileOwnIf(int32_t& Offset, F Fill) {
  auto* test = new TZaroTree_If(this);
  test->SetParentDirect(this);
  try {
    Fill(test);
    TResVar r = test->Compile(Offset);
    r.Spill(1);
  } catch (...) {
    test->SetParentDirect(nullptr);
    delete test;
    throw;
  }
  test->SetParentDirect(nullptr);
  delete test;
}

TResVar TZaroTree_For::CompileForIn(int32_t& Offset) {
  TZaroCompilerBase* c = Compiler();
  TResVar r = NULLRESVAR;
  Container = NULLRESVAR;
  if (FLimit == nullptr || !FLimit->CompileToTempVar(Offset, Container, 0) || !Container.HasType()) {
    Container.Spill(1);
    ZaroException("Invalid evaluation", FLimit ? FLimit->_DocPos : _DocPos);
  }
  TResVar lower = NULLRESVAR, upper = NULLRESVAR;
  auto cleanup = [&] {
    SetCondition(nullptr);
    Container.Spill(1);
    lower.Spill(1);
    upper.Spill(1);
  };
  try {
    // A new temporary of type T (one lock of its own) assigned Value.
    auto assigned = [&](auto T, TZaroTree_ExprBase* Value) {
      TResVar v = TResVar::New(c->GetTempVar(T, 1)).IncLock(1);
      auto* assign = new TZaroTree_Operator(op_Assign, this);
      try {
        assign->SetLeft(new TZaroTree_ResVar(v.IncLock(1), this));
        assign->SetRight(Value);
        TResVar x = assign->Compile(Offset);
        x.Spill(1);
      } catch (...) {
        delete assign;
        v.Spill(2);
        throw;
      }
      delete assign;
      return v;
    };
    // A string or dynamic array is held by a reference of the loop's own,
    // as the loop found it: a body that resizes or replaces the variable
    // leaves the elements still to come where they were.  A short string
    // is copied, so that it reads the same.
    if (Container.VarType->GetFinalization() || Container.VarType->BaseType() == ltShortString) {
      TResVar own = assigned(Container.VarType, new TZaroTree_ResVar(Container.IncLock(1), this));
      Container.Spill(1);
      Container = own;
    }
    auto bound = [&](bool AHigh) {
      TZaroTree_ExprBase* lh = RequireMaker(TTreeFactory::NewLowHigh)(
          AHigh, new TZaroTree_ResVar(Container.IncLock(1), this), this);
      return assigned(ltInt64, static_cast<TZaroTree_ExprBase*>(lh->FoldConstants(true)));
    };
    lower = bound(false);
    upper = bound(true);
    auto* cond = new TZaroTree_Operator(op_cmp_LessThanOrEqual, this);
    cond->SetLeft(new TZaroTree_ResVar(lower.IncLock(1), this));
    cond->SetRight(new TZaroTree_ResVar(upper.IncLock(1), this));
    SetCondition(cond);
    r = TZaroTree_While::Compile(Offset);
  } catch (...) {
    cleanup();
    throw;
  }
  cleanup();
  return r;
}

// ---------------------------------------------------------------------------
// Repeat

TZaroTree_Repeat::TZaroTree_Repeat(TZaroCompilerBase* ACompiler, const TDocPos* ADocPos)
    : TZaroTree_Base(ACompiler, ADocPos) {}

TZaroTree_Repeat::~TZaroTree_Repeat() {
  FreeChild(FCondition);
  FreeChild(FBody);
}

void TZaroTree_Repeat::SetCondition(TZaroTree_ExprBase* Node) { ReplaceChild(FCondition, Node); }
void TZaroTree_Repeat::SetBody(TZaroTree_Base* Node) { ReplaceChild(FBody, Node); }

void TZaroTree_Repeat::DeleteChild(TZaroTree_Base* Node) {
  if (Node == nullptr) return;
  if (Node == FCondition) FCondition = nullptr;
  if (Node == FBody) FBody = nullptr;
}

void TZaroTree_Repeat::AddBreakStatement(bool JumpSafe, int32_t& Offset, const TDocPos* Pos) {
  AddFlowStatement(Compiler(), FBreakStatements, JumpSafe, Offset, Pos);
}

void TZaroTree_Repeat::AddContinueStatement(bool JumpSafe, int32_t& Offset, const TDocPos* Pos) {
  AddFlowStatement(Compiler(), FContinueStatements, JumpSafe, Offset, Pos);
}

TResVar TZaroTree_Repeat::Compile(int32_t& Offset) {
  TZaroCompilerBase* c = Compiler();
  FBreakStatements.clear();
  FContinueStatements.clear();
  TResVar r = NULLRESVAR;
  auto pos = [&] {
    int32_t o = Offset;
    return c->Emitter()->CheckOffset(o, 0);
  };
  const int32_t s = pos();
  if (FBody != nullptr) FBody->CompileToTempVar(Offset, r, 0);
  int32_t here = pos();
  for (const TZaroFlowStatement& f : FContinueStatements) PatchFlowStatement(c, f, here);
  TResVar cond = NULLRESVAR;
  if (FCondition == nullptr || !FCondition->CompileToBoolVar(Offset, cond)) {
    cond.Spill(1);
    r.Spill(1);
    ZaroException("Invalid condition", {static_cast<const TZaroBaseDeclClass*>(FCondition), this});
  }
  try {
    here = pos();
    c->Emitter()->_JmpRIfNot(static_cast<int64_t>(s) - here, cond, Offset, &_DocPos);
  } catch (...) {
    cond.Spill(1);
    throw;
  }
  here = pos();
  for (const TZaroFlowStatement& f : FBreakStatements) PatchFlowStatement(c, f, here);
  cond.Spill(1);
  return r;
}

// ---------------------------------------------------------------------------
// Try

TZaroTree_Try::TZaroTree_Try(TZaroCompilerBase* ACompiler, const TDocPos* ADocPos) : TZaroTree_Base(ACompiler, ADocPos) {}

TZaroTree_Try::~TZaroTree_Try() {
  FreeChild(FBody);
  FreeChild(FExcept);
  FreeChild(FFinally);
}

void TZaroTree_Try::SetBody(TZaroTree_Base* Node) { ReplaceChild(FBody, Node); }
void TZaroTree_Try::SetExcept(TZaroTree_Base* Node) { ReplaceChild(FExcept, Node); }
void TZaroTree_Try::SetFinally(TZaroTree_Base* Node) { ReplaceChild(FFinally, Node); }

void TZaroTree_Try::DeleteChild(TZaroTree_Base* Node) {
  if (Node == nullptr) return;
  if (Node == FBody) FBody = nullptr;
  if (Node == FExcept) FExcept = nullptr;
  if (Node == FFinally) FFinally = nullptr;
}

TResVar TZaroTree_Try::Compile(int32_t& Offset) {
  TZaroCompilerBase* c = Compiler();
  TZaroCodeEmitter* e = c->Emitter();
  auto pos = [&] {
    int32_t o = Offset;
    return e->CheckOffset(o, 0);
  };
  TResVar r = NULLRESVAR;
  const int32_t t = WithoutFullEmit(c, [&] { return e->_IncTry(0, 0, Offset, &_DocPos); });
  auto patchTry = [&](TCodeOffset AJmp, uint32_t AFinally) {
    WithoutFullEmit(c, [&] {
      int32_t o = t;
      return e->_IncTry(AJmp, AFinally, o, &_DocPos);
    });
  };
  if (FBody != nullptr) FBody->CompileToTempVar(Offset, r, 0);
  e->_DecTry(Offset, &_DocPos);
  int32_t x = -1;
  if (FExcept != nullptr) {
    const int32_t j = e->_JmpR(0, Offset, &FExcept->_DocPos);
    if (FFinally != nullptr)
      x = pos();
    else
      patchTry(pos() - t, Try_NoFinally);
    e->_CatchException(Offset, &FExcept->_DocPos);
    TResVar er = FExcept->Compile(Offset);
    er.Spill(1);
    int32_t o = j;
    e->_JmpR(static_cast<TCodeOffset>(pos()) - j, o, &FExcept->_DocPos);
  }
  if (FFinally != nullptr) {
    if (FExcept != nullptr)
      patchTry(static_cast<TCodeOffset>(x) - t, static_cast<uint32_t>(pos() - x));
    else
      patchTry(static_cast<TCodeOffset>(pos()) - t, Try_NoExcept);
    TResVar fr = FFinally->Compile(Offset);
    fr.Spill(1);
  }
  e->_EndTry(Offset, &_DocPos);
  return r;
}

}  // namespace vantrel
