// The expression parser: operator precedence over two explicit stacks (the
// operands and the pending operators, with a null entry marking an open
// grouping parenthesis), literals, calls, bracket literals and labels; then
// the pass that turns routines named without parentheses into calls.
#include <algorithm>
#include <string>
#include <type_traits>
#include <vector>

#include "engine/base/exceptions.h"
#include "engine/compiler/parser.h"
#include "engine/compiler/range_checks.h"
#include "engine/tree/tree_base.h"
#include "engine/tree/tree_invoke.h"
#include "engine/tree/tree_leaves.h"
#include "engine/tree/tree_open_array.h"
#include "engine/tree/tree_operator.h"
#include "engine/types/method_types.h"
#include "engine/types/overloads.h"

namespace vantrel {

std::string OctToIntStr(std::string_view AText) {
  if (AText.size() >= 2 && AText[0] == '0' && (AText[1] == 'o' || AText[1] == 'O'))
    AText.remove_prefix(2);
  else if (!AText.empty() && AText[0] == '\\')
    AText.remove_prefix(1);
  uint64_t v = 0;  // wraps like the 64-bit arithmetic without overflow check
  for (char c : AText) {
    if (c == '_') continue;
    v = v * 8 + static_cast<uint64_t>(c - '0');
  }
  return std::to_string(static_cast<int64_t>(v));
}

EParserToken TParser::LastTok() const {
  TZaroTokenizerBase* t = FInput.GetTokenizer();
  return t != nullptr ? t->LastTok() : tk_NULL;
}

TParser::TDepthGuard::TDepthGuard(TParser& P) : FParser(P) {
  if (++FParser.FDepth > kZaroMaxParseDepth) {
    --FParser.FDepth;
    ZaroException("Too deeply nested", FParser.CurrentPos());
  }
}

TZaroTree_VarList* TParser::ParseVarBlock(bool OneOnly, const EParserTokenSet& ValidEnd) {
  (void)OneOnly;
  (void)ValidEnd;
  ZaroException("It's impossible!", CurrentPos());
}

namespace {

bool IsAssignOp(EOperator Op) { return IsAssignmentOp(Op); }

// True for routine types and overload sets.  Both derive from TZaroType
// itself, so one walk up to the class just below TZaroType answers for both
// (asked several times for every operand of every statement).
bool MethodType(const TZaroType* Typ) {
  static_assert(std::is_same_v<TZaroType_Method::DeclSelf, TZaroType_Method> &&
                std::is_same_v<TZaroType_OverloadedMethod::DeclSelf, TZaroType_OverloadedMethod>);
  if (Typ == nullptr) return false;
  const TDeclClassInfo* c = Typ->GetClass();
  while (c != nullptr && c->Parent != TZaroType::ClassType()) c = c->Parent;
  return c == TZaroType_Method::ClassType() || c == TZaroType_OverloadedMethod::ClassType();
}

TZaroType* SafeResType(TZaroTree_ExprBase* N) { return N != nullptr ? N->ResType() : nullptr; }

TZaroTree_ExprBase* AsExpr(TZaroTree_Base* N) {
  if (N == nullptr) return nullptr;
  auto* e = FastCast<TZaroTree_ExprBase>(N);
  if (e == nullptr) {
    TDocPos p = N->GetDocPos();
    delete N;
    ZaroException("Invalid evaluation", p);
  }
  return e;
}

// Whether a property-style assignment to a routine of type Typ may hand it
// a routine: its first parameter (of any overload) is of a routine type.
bool SetterTakesRoutine(const TZaroType* Typ) {
  auto takes = [](const TZaroType* t) {
    const auto* m = DeclAs<TZaroType_Method>(t);
    return m == nullptr || m->Params().empty() || MethodType(m->Params()[0].VarType);
  };
  if (const auto* set = DeclAs<TZaroType_OverloadedMethod>(Typ)) {
    for (int32_t i = 0; i < set->MemberCount(); ++i)
      if (takes(set->Member(i)->VarType)) return true;
    return false;
  }
  return takes(Typ);
}

// Whether a routine of type Typ can be called without arguments (every
// parameter of one of its overloads has a default).
bool CallableAlone(const TZaroType* Typ) {
  auto alone = [](const TZaroType* t) {
    const auto* m = DeclAs<TZaroType_Method>(t);
    if (m == nullptr) return false;
    for (const TZaroParameter& p : m->Params())
      if (p.Default == nullptr) return false;
    return true;
  };
  if (const auto* set = DeclAs<TZaroType_OverloadedMethod>(Typ)) {
    for (int32_t i = 0; i < set->MemberCount(); ++i)
      if (alone(set->Member(i)->VarType)) return true;
    return false;
  }
  return alone(Typ);
}

// op is Node as an operator node, or nil.
TZaroTree_ExprBase* ResolveMethod(TZaroTree_ExprBase* Node, TZaroTree_Operator* op);

// The possibly replaced node; see ResolveMethods.
TZaroTree_ExprBase* Resolve(TZaroTree_ExprBase* Node, bool Top, bool Recurse, bool& HasChanged) {
  HasChanged = false;
  if (TZaroTree_Base::IsEmpty(Node)) return Node;
  if (!Node->HasOption(lcoAutoInvoke) && !Node->HasOption(lcoAutoProperties)) return Node;
  // The node's kind bits answer whether it is a call or an operator (the
  // tests of TreeIs and FastCast) with one look for every node of every
  // statement.
  const uint32_t kinds = Node->CastKinds();
  if ((kinds & tkInvoke) != 0) return Node;
  auto* op = (kinds & tkOperator) != 0 ? static_cast<TZaroTree_Operator*>(Node) : nullptr;
  if (Top) {
    TZaroTree_ExprBase* r = ResolveMethod(Node, op);
    if (r != Node) {
      HasChanged = Recurse;
      return r;
    }
  }
  if (op == nullptr) return Node;
  EOperator o = op->OperatorType();
  bool changedL = false, changedR = false;
  if (TZaroTree_ExprBase* l = op->Left(); l != nullptr) {
    if (!(IsAssignOp(o) && MethodType(SafeResType(l)))) {
      TZaroTree_ExprBase* nl = Resolve(l, true, o != op_Addr && o != op_Assign, changedL);
      if (nl != l || changedL) {
        changedL = true;
        op->SetLeft(nl);
      }
    }
  }
  if (TZaroTree_ExprBase* r = op->Right(); r != nullptr) {
    TZaroTree_ExprBase* nr = Resolve(r, true, true, changedR);
    if (nr != r || changedR) {
      changedR = true;
      op->SetRight(nr);
    }
  }
  HasChanged = changedL || changedR;
  if (HasChanged && Recurse) return ResolveMethod(Node, op);
  return Node;
}

TZaroTree_ExprBase* ResolveMethod(TZaroTree_ExprBase* Node, TZaroTree_Operator* op) {
  EOperator o = op != nullptr ? op->OperatorType() : op_Unknown;
  // The address of a routine is the routine value itself.
  if (o == op_Addr && MethodType(SafeResType(op->Left()))) {
    TZaroTree_ExprBase* inner = op->Left();
    TZaroTree_Base* parent = op->Parent();
    inner->SetParent(nullptr);
    if (parent != nullptr) {
      ECompilerOptionsSet opts = parent->CompilerOptions();
      opts.Exclude(lcoAutoProperties);
      parent->SetCompilerOptions(opts);
    }
    delete op;
    return inner;
  }
  if (!IsAssignOp(o) && MethodType(Node->ResType())) return new TZaroTree_Invoke(Node, Node);
  if (o == op_Assign && Node->HasOption(lcoAutoProperties) && MethodType(SafeResType(op->Left()))) {
    // An assignment of a routine's address stays an assignment.
    auto* ra = FastCast<TZaroTree_Operator>(op->Right());
    if (ra != nullptr && ra->OperatorType() == op_Addr && MethodType(SafeResType(ra->Left()))) return Node;
    // The value's routines that take no arguments are called, as on an
    // assignment's right side (p := f is p(f()), p := 'x' + f is
    // p('x' + f())), unless the routine assigned to may take a routine (an
    // event's setter).  A routine that needs arguments stays a value.
    TZaroTree_ExprBase* v = op->Right();
    if (v != nullptr && !SetterTakesRoutine(SafeResType(op->Left())) &&
        (!MethodType(SafeResType(v)) || CallableAlone(SafeResType(v)))) {
      bool changed = false;
      if (TZaroTree_ExprBase* nv = Resolve(v, true, true, changed); nv != v) op->SetRight(nv);
    }
    auto* call = new TZaroTree_Invoke(op->Left(), Node);
    if (TZaroTree_ExprBase* v = op->Right(); v != nullptr) call->AddParam(v);
    delete op;
    return call;
  }
  return Node;
}

// Tokens at which every expression ends, whatever its return set says: an
// intrinsic name followed by one of them has no argument written after it
// (so "WriteLn;" is a call without arguments, not an empty argument).
bool EndsEveryExpression(EParserToken T) {
  static constexpr EParserTokenSet ends = [] {
    EParserTokenSet s = EParserTokenSet::Range(tk_kw_Array, tk_kw_With);
    for (EParserToken t : {tk_NULL, tk_sym_BracketClose, tk_sym_Comma, tk_sym_DotDot, tk_sym_ParenthesisClose,
                           tk_sym_SemiColon})
      s.Include(t);
    return s;
  }();
  return ends.Contains(T);
}

TZaroTree_ExprBase* ResolveMethods(TZaroTree_ExprBase* Node, bool SkipTop) {
  bool changed = false;
  return Resolve(Node, !SkipTop, !SkipTop, changed);
}

}  // namespace

// A stack holding its first N entries in place: the parse state is made for
// every expression (and sub-expression), and few need more than N.  Outside
// the unnamed namespace, as the parse state's fields are (the state is a
// friend of the parser), so that a batch compile sees no field of a type
// private to the file.
template <typename T, std::size_t N>
class TInlineStack {
 public:
  TInlineStack() = default;
  TInlineStack(const TInlineStack&) = delete;
  TInlineStack& operator=(const TInlineStack&) = delete;
  ~TInlineStack() {
    if (FData != FInline) delete[] FData;
  }

  bool empty() const { return FSize == 0; }
  std::size_t size() const { return FSize; }
  T& back() { return FData[FSize - 1]; }
  const T& back() const { return FData[FSize - 1]; }
  void pop_back() { --FSize; }
  // Leaves the stack as it was when growing fails.
  void push_back(const T& V) {
    if (FSize == FCapacity) Grow();
    FData[FSize++] = V;
  }
  T* begin() { return FData; }
  T* end() { return FData + FSize; }

 private:
  void Grow() {
    const std::size_t cap = FCapacity * 2;
    T* d = new T[cap];
    std::copy(FData, FData + FSize, d);
    if (FData != FInline) delete[] FData;
    FData = d;
    FCapacity = cap;
  }

  T FInline[N];
  T* FData = FInline;
  std::size_t FSize = 0;
  std::size_t FCapacity = N;
};

// The state of one ParseExpression call.
class TExpressionParse {
 public:
  enum class ELast { Nothing, Value, Operator };

  TExpressionParse(TParser& P, const EParserTokenSet& ReturnOn)
      : FP(P), FC(P.FCompiler), FIn(P.FInput), FReturnOn(ReturnOn) {
    FUsed = FC->Options.Contains(lcoHints) ? duTrue : duIgnore;
  }
  ~TExpressionParse() {
    delete FMethod;
    for (const TOperand& v : FVarStack) delete v.Node;
    for (TZaroTree_Operator* n : FOpStack) delete n;  // markers are nil
  }

  TZaroTree_ExprBase* Run(bool FirstNext, bool DoFold);

 private:
  TDocPos Pos() const { return FP.CurrentPos(); }
  [[noreturn]] void Raise(const char* Msg) const { ZaroException(Msg, Pos()); }
  // Makes a literal's node; a literal the value layer cannot read (a float
  // without exponent digits, an integer out of range) is an engine error
  // at the literal.
  template <typename F>
  static auto Literal(const TDocPos& At, F&& Make) -> decltype(Make()) {
    try {
      return Make();
    } catch (const zrException&) {
      throw;
    } catch (const Exception& e) {
      ZaroException(e.Message(), At);
    }
  }

  void Identifier();
  void Call();
  void Closing();
  void Label();
  void Operator(EOperator Op);
  void BracketLiteral();
  void StringLiteral();
  // Pushes an operand whose tree is Depth nodes deep.
  void PushVar(TZaroTree_ExprBase* N, int32_t Depth = 1);
  void PushOp(TZaroTree_Operator* N);
  void PopOpStack(EOperator Op);
  void PopOpNode();
  TZaroTree_ExprBase* PopVar(int32_t* Depth = nullptr) {
    const TOperand v = FVarStack.back();
    FVarStack.pop_back();
    if (Depth != nullptr) *Depth = v.Depth;
    return v.Node;
  }
  // Puts N on the operand stack with its depth (freed when that fails);
  // a tree deeper than the limit is freed and refused at At.
  void Keep(TZaroTree_ExprBase* N, int32_t Depth, const TDocPos& At);
  // Depth of the expression the last nested ParseExpression returned.
  int32_t SubDepth() const { return FP.FExprDepth; }
  TZaroTree_Operator* TopOp() const { return FOpStack.empty() ? nullptr : FOpStack.back(); }

  TParser& FP;
  TZaroCompilerBase* FC;
  TParserInput& FIn;
  EParserTokenSet FReturnOn;
  struct TOperand {
    TZaroTree_ExprBase* Node;
    int32_t Depth;  // of the operand's tree
  };
  TInlineStack<TOperand, 8> FVarStack;
  TInlineStack<TZaroTree_Operator*, 8> FOpStack;
  ELast FLast = ELast::Nothing;
  int32_t FInExpr = 0;
  bool FDoNext = false;
  TZaroTree_Invoke* FMethod = nullptr;
  EDeclarationUsed FUsed;
};

TZaroTree_ExprBase* TExpressionParse::Run(bool FirstNext, bool DoFold) {
  FDoNext = FirstNext;
  bool label = false;
  for (;;) {
    EParserToken t = FDoNext ? FIn.Next() : FIn.Tok();
    if (FReturnOn.Contains(t) && FInExpr <= 0) break;
    FDoNext = true;
    if (t == tk_Identifier) {
      Identifier();
    } else if (t >= tk_cmp_Equal && t <= tk_op_XOR) {
      Operator(ParserTokenToOperator(t));
    } else if (t == tk_sym_Colon) {
      Label();
      label = true;
      break;
    } else if (t == tk_sym_ParenthesisClose) {
      Closing();
    } else if (t == tk_sym_ParenthesisOpen) {
      if (FLast == ELast::Value) {
        Call();
      } else {
        if (FInExpr >= kZaroMaxParseDepth) Raise("Too deeply nested");
        PushOp(nullptr);
        ++FInExpr;
      }
    } else if (t == tk_typ_Integer) {
      TDocPos at = Pos();
      PushVar(Literal(at, [&] { return new TZaroTree_Integer(FIn.TokView(), FC, &at); }));
    } else if (t == tk_typ_Integer_Oct) {
      TDocPos at = Pos();
      PushVar(Literal(at, [&] { return new TZaroTree_Integer(OctToIntStr(FIn.TokString()), FC, &at); }));
    } else if (t == tk_typ_Integer_Hex || t == tk_typ_Integer_Bin) {
      TDocPos at = Pos();
      PushVar(Literal(
          at, [&] { return new TZaroTree_Integer(std::to_string(FIn.GetTokenizer()->GetTokUInt64()), FC, &at); }));
    } else if (t == tk_typ_Float) {
      TDocPos at = Pos();
      PushVar(Literal(at, [&] { return new TZaroTree_Float(FIn.TokString(), FC, &at); }));
    } else if (t == tk_typ_String || t == tk_typ_HereString || t == tk_typ_Char) {
      TDocPos at = Pos();
      Literal(at, [&] {
        StringLiteral();
        return nullptr;
      });
    } else {
      break;
    }
  }
  (void)label;
  while (!FOpStack.empty()) {
    if (TopOp() == nullptr) Raise("Closing parenthesis expected");
    PopOpNode();
  }
  if (FVarStack.size() != 1) {
    if (FVarStack.empty() && FReturnOn.Contains(FIn.Tok())) {
      FP.FExprDepth = 0;
      return nullptr;
    }
    Raise("Invalid evaluation");
  }
  int32_t depth = 0;
  TZaroTree_ExprBase* r = PopVar(&depth);
  // Resolving may wrap the whole in a call.
  FP.FExprDepth = depth + 1;
  // Both leave the tree whole when they fail (a type error found while
  // resolving or folding): it is freed with its root, which the stacks no
  // longer hold.
  try {
    r = ResolveMethods(r, false);
    if (DoFold && !TZaroTree_Base::IsEmpty(r)) r = AsExpr(r->FoldConstants(true));
  } catch (...) {
    delete r;
    throw;
  }
  return r;
}

void TExpressionParse::Identifier() {
  // A view of the document: nothing below moves the tokenizer before the
  // name is last read.
  const std::string_view name = FIn.TokView();
  TDocPos at = Pos();
  TZaroTree_ExprBase* e = FP.GetExpression(name, &at, false);
  if (e == nullptr) ZaroExceptionFmt("Unknown declaration \"%s\"", {name}, at);
  if (auto* rv = FastCast<TZaroTree_ResVar>(e)) {
    if (TZaroStackVar* sv = rv->ResVar().StackVar()) {
      sv->Used = FUsed;
      // A nested routine's use of an enclosing routine's variable uses the
      // variable itself.
      if (auto* iv = DeclAs<TZaroStackInheritedVar>(sv); iv != nullptr && iv->Parent() != nullptr)
        if (iv->Parent()->Used == duFalse) iv->Parent()->Used = FUsed;
    } else if (TZaroGlobalVar* gv = rv->ResVar().GlobalVar())
      gv->Used = FUsed;
  } else if (auto* g = FastCast<TZaroTree_GlobalVar>(e)) {
    if (g->GlobalVar() != nullptr) g->GlobalVar()->Used = FUsed;
  }
  if (auto* inv = FastCast<TZaroTree_Invoke>(e)) {
    // A call right after a value (a statement's missing ";" before
    // WriteLn) is refused at the call, as any other operand there is.
    if (FLast == ELast::Value) {
      delete inv;
      Raise("Operator expected");
    }
    int32_t depth = 1;
    FMethod = inv;
    FDoNext = false;
    EParserToken t = FIn.Next();
    if (t == tk_sym_ParenthesisOpen) {
      FLast = ELast::Value;
      return;
    }
    if (TParserHooks::ForcesParam != nullptr && TParserHooks::ForcesParam(FMethod) &&
        !FReturnOn.Contains(t) && !EndsEveryExpression(t)) {
      TZaroTree_ExprBase* arg = FP.ParseExpression(FReturnOn, false, true);
      FMethod->AddParam(EnsureExpression(FC, arg, Pos()));
      depth = SubDepth() + 1;
    }
    TZaroTree_Invoke* m = FMethod;
    FMethod = nullptr;
    PushVar(m, depth);
    return;
  }
  PushVar(e);
}

void TExpressionParse::Call() {
  PopOpStack(op_Index);
  int32_t depth = 1;  // the called expression's, then the deepest argument's
  if (FMethod == nullptr) {
    if (FVarStack.empty()) Raise("Invalid evaluation");
    TZaroTree_ExprBase* top = PopVar(&depth);
    ++depth;  // a call node may be put around it
    // Folding and resolving leave the tree whole when they fail (a search
    // for a member may fail): it is freed with its root, which the stack no
    // longer holds.
    TZaroTree_ExprBase* expr = top;
    TZaroTree_ExprBase* resolved = nullptr;
    try {
      expr = AsExpr(top->FoldConstants(true));
      resolved = ResolveMethods(expr, true);
    } catch (...) {
      delete expr;
      throw;
    }
    const bool replaced = expr != top || resolved != expr;
    if (replaced && TParserHooks::IsInternalMethod != nullptr && TParserHooks::IsInternalMethod(resolved)) {
      FMethod = static_cast<TZaroTree_Invoke*>(resolved);
    } else {
      TDocPos at = Pos();
      try {
        FMethod = new TZaroTree_Invoke(resolved, FC, &at);
      } catch (...) {
        delete resolved;
        throw;
      }
    }
  }
  if (FIn.Next() != tk_sym_ParenthesisClose) {
    const EParserTokenSet ends{tk_sym_Comma, tk_sym_ParenthesisClose};
    TZaroTree_ExprBase* a = FP.ParseExpression(ends, false, true);
    FMethod->AddParam(EnsureExpression(FC, a, Pos()));
    depth = std::max(depth, SubDepth());
    for (;;) {
      EParserToken t = FIn.Tok();
      if (t == tk_sym_ParenthesisClose) break;
      if (t != tk_sym_Comma) Raise("Closing parenthesis expected");
      a = FP.ParseExpression(ends, true, true);
      FMethod->AddParam(EnsureExpression(FC, a, Pos()));
      depth = std::max(depth, SubDepth());
    }
  }
  TZaroTree_Invoke* m = FMethod;
  FMethod = nullptr;
  Keep(m, depth + 1, m->GetDocPos());
  FLast = ELast::Value;
}

void TExpressionParse::Closing() {
  while (!FOpStack.empty() && TopOp() != nullptr) PopOpNode();
  if (FOpStack.empty()) Raise("Found closing parenthesis without matching opening parenthesis");
  FOpStack.pop_back();  // the marker
  --FInExpr;
}

void TExpressionParse::Label() {
  PopOpStack(op_Addr);
  if (FVarStack.size() != 1) Raise("Invalid label");
  TDocPos at = Pos();
  if (TParserHooks::NewLabel == nullptr) ZaroException("It's impossible!", at);
  TZaroTree_Invoke* l = TParserHooks::NewLabel(FC, &at);
  int32_t depth = 0;
  TZaroTree_ExprBase* arg = PopVar(&depth);
  try {
    l->AddParam(arg);
  } catch (...) {
    if (arg->Parent() != l) delete arg;
    delete l;
    throw;
  }
  Keep(l, depth + 1, at);
  FLast = ELast::Value;
  FIn.Next();
}

void TExpressionParse::Operator(EOperator Op) {
  if (Op == op_Index && FLast != ELast::Value) {
    BracketLiteral();
    return;
  }
  if (Op == op_Minus || Op == op_Plus) {
    EParserToken lt = FP.LastTok();
    EOperator lop = ParserTokenToOperator(lt);
    bool unary = FLast == ELast::Nothing ||
                 (lop != op_Unknown && lop != op_Addr && lop != op_Deref && lop != op_NOT &&
                  OperatorPrecedence[lop] != 6);
    if (!unary && Op == op_Minus && (lt == tk_op_Minus || lt == tk_op_Plus)) {
      TZaroTree_Operator* top = TopOp();
      EOperator inv = op_Unknown;
      if (top != nullptr) {
        switch (top->OperatorType()) {
          case op_Minus: inv = op_Plus; break;
          case op_Plus: inv = op_Minus; break;
          case op_UnaryMinus: inv = op_UnaryPlus; break;
          case op_UnaryPlus: inv = op_UnaryMinus; break;
          default: break;
        }
      }
      if (inv != op_Unknown) {
        TDocPos at = top->GetDocPos();
        auto* n = new TZaroTree_Operator(inv, top);
        n->_DocPos = at;
        delete top;
        FOpStack.back() = n;
        return;
      }
      // A minus after a dropped unary plus (a * + - b) is a unary minus.
      unary = true;
    }
    if (unary) {
      if (Op == op_Plus) return;
      Op = op_UnaryMinus;
    }
  }
  if (FLast != ELast::Value && !IsUnaryOp(Op)) Raise("Expression expected3");
  PopOpStack(Op);
  TDocPos at = Pos();
  PushOp(new TZaroTree_Operator(Op, FC, &at));
  if (Op == op_Dot) {
    if (FIn.Next() != tk_Identifier) ZaroExceptionFmt("%s expected", {std::string(TokenName(tk_Identifier))}, Pos());
    TDocPos fp = Pos();
    PushVar(new TZaroTree_Field(FIn.TokString(), FC, &fp));
  } else if (Op == op_Index) {
    TZaroTree_ExprBase* idx = FP.ParseExpression(EParserTokenSet{}, true, true);
    if (idx == nullptr) Raise("Invalid evaluation");
    PushVar(idx, SubDepth());
    if (FIn.Tok() == tk_sym_Comma)
      Operator(op_Index);
    else
      FIn.Expect(tk_sym_BracketClose, false, false);
  }
}

void TExpressionParse::BracketLiteral() {
  TDocPos at = Pos();
  auto* lit = new TZaroTree_OpenArray(FC, &at);
  int32_t depth = 0;  // the deepest element's
  try {
    if (FIn.Next() != tk_sym_BracketClose) {
      const EParserTokenSet ends{tk_sym_BracketClose, tk_sym_Comma};
      lit->AddValue(EnsureTypeExpression(FC, FP.ParseTypeExpression(ends, false, true), Pos()));
      depth = SubDepth();
      for (;;) {
        EParserToken t = FIn.Tok();
        if (t == tk_sym_BracketClose) break;
        if (t != tk_sym_Comma) FIn.Expect(tk_sym_BracketClose, false, false);
        lit->AddValue(EnsureTypeExpression(FC, FP.ParseTypeExpression(ends, true, true), Pos()));
        depth = std::max(depth, SubDepth());
      }
    }
  } catch (...) {
    delete lit;
    throw;
  }
  PushVar(lit, depth + 1);
}

namespace {
// A character as 8-bit text: Latin-1 up to 255, UTF-8 beyond.
void AppendChar(std::string& S, char16_t C) {
  if (C < 0x100)
    S += static_cast<char>(C);
  else
    AppendUtf8(S, C);
}
std::string GetString(const std::string& T) { return T.size() > 1 ? T.substr(1, T.size() - 2) : T; }
}  // namespace

void TExpressionParse::StringLiteral() {
  TDocPos at = Pos();
  bool force = false;
  std::string s;
  auto piece = [&](EParserToken t, EParserToken last, bool joined) {
    if (t == tk_typ_Char) {
      AppendChar(s, FIn.GetTokenizer()->GetTokChar());
      return;
    }
    if (joined && t == tk_typ_String && last == tk_typ_String) s += '\'';
    if (joined && t == tk_typ_HereString && last == tk_typ_HereString) s += '"';
    s += GetString(FIn.TokString());
  };
  piece(FIn.Tok(), tk_NULL, false);
  const EParserTokenSet parts{tk_typ_String, tk_typ_HereString, tk_typ_Char};
  EParserToken t = tk_NULL;
  while (FIn.IsNext(parts, t)) {
    // Two quoted parts back to back are one literal with a doubled quote
    // ('''' is the quote character), not two pieces.
    const EParserToken last = FP.LastTok();
    if (!((t == tk_typ_String && last == tk_typ_String) || (t == tk_typ_HereString && last == tk_typ_HereString)))
      force = true;
    piece(t, last, true);
  }
  if (s.size() == 1 && !force)
    PushVar(new TZaroTree_Char(static_cast<char16_t>(static_cast<unsigned char>(s[0])), FC, &at));
  else
    PushVar(new TZaroTree_String(s, FC, &at));
}

void TExpressionParse::PushVar(TZaroTree_ExprBase* N, int32_t Depth) {
  if (FLast == ELast::Value) {
    delete N;
    Raise("Operator expected");
  }
  FLast = ELast::Value;
  // The node's own position, not a copy: this runs for every operand.
  if (N != nullptr)
    Keep(N, Depth, *N->DocPosPtr());
  else
    Keep(N, Depth, Pos());
}

void TExpressionParse::Keep(TZaroTree_ExprBase* N, int32_t Depth, const TDocPos& At) {
  if (Depth > kZaroMaxExprDepth) {
    const TDocPos at = At;  // At may be N's own
    delete N;
    ZaroException("Too deeply nested", at);
  }
  try {
    FVarStack.push_back({N, Depth});
  } catch (...) {
    delete N;
    throw;
  }
}

void TExpressionParse::PushOp(TZaroTree_Operator* N) {
  if (N == nullptr || IsAssignOp(N->OperatorType()))
    FLast = ELast::Nothing;
  else if (N->OperatorType() == op_Deref)
    FLast = ELast::Value;
  else
    FLast = ELast::Operator;
  try {
    FOpStack.push_back(N);
  } catch (...) {
    delete N;
    throw;
  }
}

void TExpressionParse::PopOpStack(EOperator Op) {
  if (FOpStack.empty() || Op == op_Unknown) return;
  int prec = OperatorPrecedence[Op];
  int adj = OperatorAssociative[Op] == assocRight ? 1 : 0;
  while (!FOpStack.empty() && TopOp() != nullptr && prec >= OperatorPrecedence[TopOp()->OperatorType()] + adj)
    PopOpNode();
}

void TExpressionParse::PopOpNode() {
  TZaroTree_Operator* n = FOpStack.back();
  FOpStack.pop_back();
  // Linking the operands leaves the node's position alone.
  const TDocPos& at = *n->DocPosPtr();
  int32_t left = 0, right = 0;
  try {
    bool two = !IsUnaryOp(n->OperatorType());
    if (FVarStack.size() < (two ? 2u : 1u)) ZaroException("Invalid evaluation", at);
    if (two) n->SetRight(PopVar(&right));
    n->SetLeft(PopVar(&left));
  } catch (const Exception&) {
    const TDocPos pos = at;
    delete n;
    ZaroException("Invalid evaluation", pos);
  }
  Keep(n, std::max(left, right) + 1, at);
}

TZaroTree_ExprBase* TParser::ParseExpression(const EParserTokenSet& ReturnOn, bool FirstNext, bool DoFold) {
  TDepthGuard guard(*this);
  TExpressionParse p(*this, ReturnOn);
  return p.Run(FirstNext, DoFold);
}

TZaroTree_Base* TParser::ParseTypeExpression(const EParserTokenSet& ReturnOn, bool FirstNext, bool DoFold) {
  TZaroTree_ExprBase* lo = ParseExpression(ReturnOn, FirstNext, DoFold);
  if (FInput.Tok() != tk_sym_DotDot) return lo;
  const int32_t loDepth = FExprDepth;
  TDocPos at = CurrentPos();
  auto* r = new TZaroTree_Range(FCompiler, &at);
  try {
    r->SetLo(lo);
  } catch (...) {
    delete lo;
    delete r;
    throw;
  }
  try {
    r->SetHi(ParseExpression(ReturnOn, true, DoFold));
    FExprDepth = std::max(FExprDepth, loDepth) + 1;
    TZaroType* hi = SafeResType(r->Hi());
    TZaroType* lot = SafeResType(r->Lo());
    if (r->Lo() == nullptr || r->Hi() == nullptr || hi == nullptr || lot == nullptr || !hi->CompatibleWith(lot))
      ZaroException("Expression is not a valid range", CurrentPos());
  } catch (...) {
    delete r;
    throw;
  }
  return r;
}

}  // namespace vantrel
