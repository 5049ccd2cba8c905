// The statement parser: statement lists, begin-end blocks, if, while,
// repeat, for (to, downto, in, `for var`), case, try and with.  Each parse
// method is entered with its keyword current, creates its node first at
// the keyword's position and frees it with everything attached on error.
#include <memory>
#include <utility>

#include "engine/base/exceptions.h"
#include "engine/compiler/parser.h"
#include "engine/tree/tree_control.h"
#include "engine/tree/tree_leaves.h"
#include "engine/tree/tree_operator.h"
#include "engine/tree/tree_statements.h"
#include "engine/types/array_types.h"
#include "engine/types/stack_info.h"

namespace vantrel {

namespace {

// Tokens that close a construct around the current statement. ParseStatement returns null on them
// without consuming them, so the caller that opened the construct can check its own closer. Else
// is left out because it ends a statement the way a semicolon does.
const EParserTokenSet kBlockEnd{tk_NULL, tk_kw_End, tk_kw_Except, tk_kw_Finally, tk_kw_Until};
const EParserTokenSet kSemiColon{tk_sym_SemiColon};

// Takes ownership of N: null passes through, an expression is handed back, and anything else is
// deleted before the error is raised. The position is copied first because the node is gone by the
// time it is reported.
TZaroTree_ExprBase* AsExprOrFree(TZaroTree_Base* N) {
  if (N == nullptr) return nullptr;
  if (auto* e = FastCast<TZaroTree_ExprBase>(N)) return e;
  TDocPos p = N->GetDocPos();
  delete N;
  ZaroException("Invalid evaluation", p);
}

// Owns a node under construction until it is handed on.
template <typename T>
using TOwned = std::unique_ptr<T>;

}  // namespace

// FirstNext tells whether the current token is still the keyword before the statement (true) or
// already its first token (false). ExprEnd holds the tokens that may end it. The terminator is
// consumed, so callers learn which one it was from LastTok(). Null means an empty statement or a
// block end.
TZaroTree_Base* TParser::ParseStatement(bool FirstNext, const EParserTokenSet& ExprEnd) {
  TDepthGuard guard(*this);
  EParserToken t = FirstNext ? FInput.Next() : FInput.Tok();
  switch (t) {
    case tk_NULL: return nullptr;
    case tk_kw_Begin: return ParseBeginEnd(ExprEnd);
    case tk_kw_Case: return ParseCase(ExprEnd);
    case tk_kw_For: return ParseFor(ExprEnd);
    case tk_kw_If: return ParseIf(ExprEnd);
    case tk_kw_Repeat: return ParseRepeat(ExprEnd);
    case tk_kw_Try: return ParseTry(ExprEnd);
    case tk_kw_While: return ParseWhile(ExprEnd);
    case tk_kw_With: return ParseWith(ExprEnd);
    case tk_kw_Else:
    // An empty statement still consumes its terminator. In "if a then else b" the body is null,
    // but LastTok() is then else, which is how ParseIf knows that an else part follows.
    case tk_sym_SemiColon: FInput.ParseExpressionEnd(ExprEnd, false, true); return nullptr;
    default: break;
  }
  if ((t == tk_kw_Const || t == tk_kw_Var) && FCompiler->Options.Contains(lcoLooseSyntax))
    return ParseVarBlock(true, kSemiColon);
  if (kBlockEnd.Contains(t)) return nullptr;
  TOwned<TZaroTree_ExprBase> e(ParseExpression(EParserTokenSet{}, false, true));
  FInput.ParseExpressionEnd(ExprEnd, false, true);
  return e.release();
}

TZaroTree_StatementList* TParser::ParseStatementList() {
  TDocPos at = CurrentPos();
  TOwned<TZaroTree_StatementList> list(new TZaroTree_StatementList(FCompiler, &at));
  // The sink is taken out of the parser before any statement is parsed, so only this list reports
  // to it. Lists nested in its statements find null there.
  IZaroStatementSink* sink = std::exchange(FStatementSink, nullptr);
  int32_t r = 0;
  FInput.Next();
  for (;;) {
    TZaroTree_Base* s = ParseStatement(false, kSemiColon);
    if (s != nullptr) {
      list->AddStatement(s);
      if (sink != nullptr) sink->StatementAdded(list.get());
      // Counts empty statements in a row, so each real statement starts it again. With
      // lcoLooseSemicolon ten stray semicolons are skipped and the eleventh ends the list; without
      // the option the first empty statement ends it.
      r = 0;
    } else if (FCompiler->Options.Contains(lcoLooseSemicolon) && LastTok() == tk_sym_SemiColon &&
               !kBlockEnd.Contains(FInput.Tok())) {
      // Reached only when the null came from a semicolon and no block end is current. After "a;"
      // and before "end" LastTok() is still the semicolon, so the block-end test is what stops the
      // list there.
      if (++r > 10) break;
    } else {
      break;
    }
  }
  return list.release();
}

TZaroTree_StatementList* TParser::ParseBeginEnd(const EParserTokenSet& ExprEnd) {
  TOwned<TZaroTree_StatementList> list(ParseStatementList());
  FInput.Expect(tk_kw_End, false, true);
  FInput.ParseExpressionEnd(ExprEnd, false, true);
  return list.release();
}

namespace {
// Works on its own copy of the set, so the caller's terminators stay as they were for the parts
// parsed after the body.
EParserTokenSet With(EParserTokenSet S, EParserToken T) {
  S.Include(T);
  return S;
}
}  // namespace

template <class TNode>
TNode* TParser::ParseGuarded(EParserToken AKeyword, const EParserTokenSet& ExprEnd, bool TakeElse) {
  // Shared by if and while: condition, keyword, body and, if TakeElse is set, an else part.
  // ParseIf passes false because it links the else parts itself.
  TDocPos at = CurrentPos();
  TOwned<TNode> n(new TNode(FCompiler, &at));
  n->SetCondition(ParseExpression(EParserTokenSet{}, true, true));
  if (FCompiler->Options.Contains(lcoLooseSyntax)) {
    // Under loose syntax the keyword may be missing, so it is stepped over here if present and the
    // body starts at the current token. The strict branch leaves the keyword current and lets
    // ParseStatement(true) step over it.
    if (FInput.Tok() == AKeyword) FInput.Expect(AKeyword, false, true);
    n->SetBody(ParseStatement(false, With(ExprEnd, tk_kw_Else)));
  } else {
    FInput.Expect(AKeyword, false, false);
    n->SetBody(ParseStatement(true, With(ExprEnd, tk_kw_Else)));
  }
  // The body consumed the else as its terminator, so the current token already starts the else
  // part.
  if (TakeElse && LastTok() == tk_kw_Else) n->SetElse(ParseStatement(false, ExprEnd));
  return n.release();
}

// An "else if" chain is one statement, not a nesting: its links are parsed
// one after another and hang from each other's else parts, so that a chain
// of any length stays within the nesting limit (the tree compiles and frees
// such a chain link by link as well).
TZaroTree_If* TParser::ParseIf(const EParserTokenSet& ExprEnd) {
  // An else goes to the nearest if. In "if a then if b then x else y else z" the inner if takes y,
  // whose terminators include the outer else; that else is then LastTok() for the outer if, which
  // takes z.
  TOwned<TZaroTree_If> head(ParseGuarded<TZaroTree_If>(tk_kw_Then, ExprEnd, false));
  TZaroTree_If* tail = head.get();
  while (LastTok() == tk_kw_Else) {
    if (FInput.Tok() != tk_kw_If) {
      tail->SetElse(ParseStatement(false, ExprEnd));
      // The loop must stop here: this else part may itself have ended at an else, and that one
      // belongs to an enclosing statement.
      break;
    }
    TZaroTree_If* next = ParseGuarded<TZaroTree_If>(tk_kw_Then, ExprEnd, false);
    tail->SetElse(next);
    tail = next;
  }
  return head.release();
}

TZaroTree_While* TParser::ParseWhile(const EParserTokenSet& ExprEnd) {
  return ParseGuarded<TZaroTree_While>(tk_kw_Do, ExprEnd);
}

TZaroTree_Repeat* TParser::ParseRepeat(const EParserTokenSet& ExprEnd) {
  TDocPos at = CurrentPos();
  TOwned<TZaroTree_Repeat> n(new TZaroTree_Repeat(FCompiler, &at));
  n->SetBody(ParseStatementList());
  FInput.Expect(tk_kw_Until, false, false);
  n->SetCondition(ParseExpression(EParserTokenSet{}, true, true));
  FInput.ParseExpressionEnd(ExprEnd, false, true);
  return n.release();
}

TZaroTree_Try* TParser::ParseTry(const EParserTokenSet& ExprEnd) {
  TDocPos at = CurrentPos();
  TOwned<TZaroTree_Try> n(new TZaroTree_Try(FCompiler, &at));
  n->SetBody(ParseStatementList());
  // The keyword is left current because ParseStatementList begins by stepping over one token.
  // Finally may follow the body directly or come after except, but except cannot follow finally.
  FInput.Expect(EParserTokenSet{tk_kw_Except, tk_kw_Finally}, false, false);
  if (FInput.Tok() == tk_kw_Except) {
    n->SetExcept(ParseStatementList());
    FInput.Expect(EParserTokenSet{tk_kw_End, tk_kw_Finally}, false, false);
  }
  if (FInput.Tok() == tk_kw_Finally) n->SetFinally(ParseStatementList());
  FInput.Expect(tk_kw_End, false, true);
  FInput.ParseExpressionEnd(ExprEnd, false, true);
  return n.release();
}

TZaroTree_Case* TParser::ParseCase(const EParserTokenSet& ExprEnd) {
  TDocPos at = CurrentPos();
  TOwned<TZaroTree_Case> n(new TZaroTree_Case(FCompiler, &at));
  n->SetCondition(ParseExpression(EParserTokenSet{}, true, true));
  if (FCompiler->Options.Contains(lcoLooseSyntax)) {
    if (FInput.Tok() == tk_kw_Of) FInput.Next();
  } else {
    FInput.Expect(tk_kw_Of, false, true);
  }
  const EParserTokenSet labelEnd{tk_sym_Colon, tk_sym_Comma};
  while (FInput.Tok() != tk_NULL && FInput.Tok() != tk_kw_Else && FInput.Tok() != tk_kw_End) {
    // The first label starts at the current token, while labels after a comma must step over it
    // first. For "1, 2: x;" the arm collects 1, sees the comma, collects 2, sees the colon and
    // then parses x as its body.
    TOwned<TZaroTree_Base> e(ParseTypeExpression(labelEnd, false, true));
    TDocPos armAt = e != nullptr ? e->GetDocPos() : CurrentPos();
    TOwned<TZaroTree_MultiIf> arm(new TZaroTree_MultiIf(nullptr, FCompiler, &armAt));
    for (;;) {
      arm->AddValue(e.release());
      FInput.Expect(labelEnd, false, false);
      if (FInput.Tok() == tk_sym_Colon) break;
      e.reset(ParseTypeExpression(labelEnd, true, true));
    }
    // Else is not among the arm's terminators. An if inside the arm still takes its own else,
    // while an else after the arm's semicolon ends the loop and belongs to the case.
    arm->SetBody(ParseStatement(true, kSemiColon));
    n->AddField(arm.release());
  }
  FInput.Expect(EParserTokenSet{tk_kw_Else, tk_kw_End}, false, true);
  if (LastTok() == tk_kw_Else) {
    // The else part is a single statement, since end is expected right after it; several need a
    // begin-end block.
    n->SetElse(ParseStatement(false, kSemiColon));
    FInput.Expect(tk_kw_End, false, true);
  }
  FInput.ParseExpressionEnd(ExprEnd, false, true);
  return n.release();
}

TZaroTree_For* TParser::ParseFor(const EParserTokenSet& ExprEnd) {
  TDocPos at = CurrentPos();
  TOwned<TZaroTree_For> n(new TZaroTree_For(FCompiler, &at));
  bool typeSet = false;
  TOwned<TZaroTree_ExprBase> container;
  if (FCompiler->Options.Contains(lcoLooseSyntax) && FInput.IsNext(EParserTokenSet{tk_kw_Var})) {
    // The section ends at the loop word, which is consumed, so LastTok() gives the direction
    // below. "for var i := 0 to 9" yields the assignment i := 0 as counter, the same shape as a
    // plain "for i := 0 to 9".
    TOwned<TZaroTree_VarList> sect(ParseVarBlock(true, EParserTokenSet{tk_kw_DownTo, tk_kw_To, tk_op_IN}));
    TDocPos sat = sect != nullptr ? sect->GetDocPos() : CurrentPos();
    if (sect == nullptr || sect->Vars().size() != 1 || sect->Vars()[0].VarDecl == nullptr)
      ZaroException("Variable expected", sat);
    TZaroVarDecl d = sect->Vars()[0];
    if (d.Default != nullptr) {
      auto* asg = new TZaroTree_Operator(op_Assign, FCompiler, &sat);
      n->SetCounter(asg);
      asg->SetLeft(new TZaroTree_ResVar(TResVar::New(d.VarDecl), FCompiler, &sat));
      asg->SetRight(d.Default);  // leaves the section
    } else {
      n->SetCounter(new TZaroTree_ResVar(TResVar::New(d.VarDecl), FCompiler, &sat));
    }
  } else {
    TOwned<TZaroTree_ExprBase> x(ParseExpression(EParserTokenSet{}, true, true));
    EParserToken t = FInput.Tok();
    auto* in = FastCast<TZaroTree_Operator>(x.get());
    if (t == tk_kw_DownTo || t == tk_kw_To) {
      // Steps past the loop word so that LastTok() names it for the switch below, as after a `for
      // var` section.
      FInput.Next();
      n->SetCounter(x.release());
    } else if (in != nullptr && in->OperatorType() == op_IN) {
      TZaroTree_ExprBase* l = in->Left();
      TZaroTree_ExprBase* r = in->Right();
      if (l == nullptr || r == nullptr) ZaroException("Variable expected", CurrentPos());
      n->SetCounter(l);  // both leave the `in` node
      r->SetParent(nullptr);
      // The right side is held here until it becomes the limit. It has to be detached because x
      // still owns the `in` node and deletes it at the end of this block.
      container.reset(r);
      n->LoopType = loopOver;
      typeSet = true;
    } else {
      ZaroException("Variable expected", CurrentPos());
    }
  }
  if (!typeSet) {
    switch (LastTok()) {
      case tk_kw_DownTo: n->LoopType = loopDown; break;
      case tk_kw_To: n->LoopType = loopUp; break;
      case tk_op_IN: n->LoopType = loopOver; break;
      default: ZaroException("It's impossible!", CurrentPos());
    }
  }
  TZaroType* typ = n->Counter() != nullptr ? n->Counter()->ResType() : nullptr;
  if (n->LoopType == loopOver) {
    TDocPos tat = CurrentPos();
    // When looping over a container, the limit is expected to be an array of the counter's type,
    // not a value of that type.
    typ = FCompiler->AddManagedType(new TZaroType_DynArray(typ, FCompiler, "", &tat));
  }
  TZaroTree_ExprBase* limit = container != nullptr ? container.release()
                                                   : ParseExpression(EParserTokenSet{}, false, true);
  // SetExpectedType may hand back a different node, so its result replaces limit and is checked to
  // be an expression still.
  if (limit != nullptr) limit = AsExprOrFree(limit->SetExpectedType(typ));
  n->SetLimit(limit);
  FInput.Expect(EParserTokenSet{tk_kw_Do, tk_kw_With, tk_kw_Step}, false, false);
  if (FInput.Tok() == tk_kw_With || FInput.Tok() == tk_kw_Step) {
    n->SetStep(ParseExpression(EParserTokenSet{}, true, true));
    if (FCompiler->Options.Contains(lcoLooseSyntax)) {
      if (FInput.Tok() == tk_kw_Do) FInput.Expect(tk_kw_Do, false, true);
      n->SetBody(ParseStatement(false, With(ExprEnd, tk_kw_Else)));
    } else {
      FInput.Expect(tk_kw_Do, false, false);
      n->SetBody(ParseStatement(true, With(ExprEnd, tk_kw_Else)));
    }
  } else {
    // Without a step the current token is do, which is required here even under loose syntax.
    n->SetBody(ParseStatement(true, With(ExprEnd, tk_kw_Else)));
  }
  if (LastTok() == tk_kw_Else) n->SetElse(ParseStatement(false, ExprEnd));
  return n.release();
}

TZaroTree_With* TParser::ParseWith(const EParserTokenSet& ExprEnd) {
  TDocPos at = CurrentPos();
  TZaroStackInfo* frame = FCompiler->StackInfo;
  if (frame == nullptr) ZaroException("It's impossible!", at);
  TOwned<TZaroTree_With> n(new TZaroTree_With(FCompiler, &at));
  int32_t count = 0;
  try {
    while (FInput.Tok() == tk_kw_With || FInput.Tok() == tk_sym_Comma) {
      TZaroWithDeclRec rec = n->AddWith(ParseExpression(EParserTokenSet{tk_sym_Comma}, true, true));
      // Each target enters scope before the next one is parsed, so in "with a, b do" the name b is
      // looked up with a already open.
      frame->AddWith(rec);
      // Counted only once the frame holds the scope, so an error in a later expression or in the
      // body removes exactly the scopes added here. The node is declared outside the try and
      // outlives that removal.
      ++count;
    }
    FInput.Expect(tk_kw_Do, false, false);
    n->SetBody(ParseStatement(true, ExprEnd));
  } catch (...) {
    frame->DelWith(count);
    throw;
  }
  frame->DelWith(count);
  return n.release();
}

}  // namespace vantrel
