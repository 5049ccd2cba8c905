// The declaration sections that are not types or routines: identifier
// lists, uses clauses, label, const and var sections, and the loop over the
// blocks of a program or routine body.
#include <algorithm>
#include <cctype>
#include <memory>
#include <string>
#include <utility>

#include "engine/base/exceptions.h"
#include "engine/compiler/decl_parser.h"
#include "engine/tree/tree_leaves.h"
#include "engine/tree/tree_statements.h"
#include "engine/types/method_types.h"
#include "engine/types/overloads.h"
#include "engine/types/stack_info.h"
#include "engine/types/variables.h"

namespace vantrel {

namespace {

// Counts the open declaration levels on this thread, so it is shared by nested parses, whichever
// compiler runs them.
thread_local int32_t GDeclDepth = 0;

using TExprNode = std::unique_ptr<TZaroTree_ExprBase, TNodeDeleter>;

bool IsRoutineType(const TZaroType* T) {
  return DeclAs<TZaroType_Method>(T) != nullptr ||
         DeclAs<TZaroType_OverloadedMethod>(T) != nullptr;
}

}  // namespace

// A depth equal to kZaroMaxParseDepth is still accepted. A constructor that throws gets no
// destructor call, so the increment is undone by hand before the error is raised.
TDeclDepthGuard::TDeclDepthGuard(TZaroCompiler* C) {
  if (++GDeclDepth > kZaroMaxParseDepth) {
    --GDeclDepth;
    ZaroException("Too deeply nested", C->GetDocPos());
  }
}

TDeclDepthGuard::~TDeclDepthGuard() { --GDeclDepth; }

// Sets both nesting counters to zero for the lifetime of the object, so work inside it starts with
// the full depth allowance. The destructor puts the outer counts back, also when an exception
// passes through.
TNestingAside::TNestingAside() : FDecl(std::exchange(GDeclDepth, 0)), FType(ExchangeTypeNesting(0)) {}

TNestingAside::~TNestingAside() {
  GDeclDepth = FDecl;
  ExchangeTypeNesting(FType);
}

// FirstNext tells whether to advance before the first name or to take the current token as that
// name. On return the token after the list is current: "a, b: T" gives a and b and stops at the
// colon.
TStringArray TZaroCompiler::ParseIdentifierList(bool FirstNext, std::vector<TDocPos>* Positions) {
  TStringArray result;
  bool first = true;
  do {
    Expect(tk_Identifier, first ? FirstNext : true, false);
    first = false;
    result.push_back(TokString());
    if (Positions != nullptr) Positions->push_back(GetDocPos());
  } while (Next() == tk_sym_Comma);
  return result;
}

// Starts on the keyword itself, since each pass first advances. The whole list is read and checked
// before the handler sees any name. Without a handler the result is false.
bool TZaroCompiler::ParseUsesBlock() {
  // Unit names are identifiers, and "object" (the alias of classes), which
  // the tokenizer reads as a keyword.
  TStringArray names;
  do {
    if (Next() == tk_kw_Object) {
      names.push_back("object");
    } else {
      Expect(tk_Identifier, false, false);
      names.push_back(TokString());
    }
  } while (Next() == tk_sym_Comma);
  // The list ends with its semicolon (a missing comma is not a second list).
  Expect(tk_sym_SemiColon, false, false);
  if (!OnHandleUses) return false;
  bool result = false;
  for (const std::string& n : names) {
    std::string lower = n;
    // tolower needs a non-negative value, hence the unsigned char parameter.
    std::transform(lower.begin(), lower.end(), lower.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    // The first unit the handler refuses ends the loop and makes the result false; later units are
    // not requested.
    result = OnHandleUses(this, lower);
    if (!result) break;
  }
  return result;
}

// Labels become local variables of the built-in type "!label".
void TZaroCompiler::ParseLabelBlock() {
  TStringArray names = ParseIdentifierList(true);
  ParseExpressionEnd(tk_sym_SemiColon, false, true);
  TZaroType* label = GetGlobalType("!label");
  if (label == nullptr) ZaroExceptionFmt("Unknown declaration \"%s\"", {"!label"}, GetDocPos());
  for (const std::string& n : names) {
    // Each name is added before the next is checked, so "label a, a;" fails at the second a.
    if (HasDeclaration(n, StackInfo, true, true)) ZaroExceptionFmt("Duplicate declaration \"%s\"", {n}, GetDocPos());
    AddLocalVar(label, n);
  }
}

// Parses a const or var section with that keyword as the current token. Each name is declared at
// once, and the returned list, owned by the caller, pairs it with the initializer that must run,
// if there is one. OneOnly stops after one line.
TZaroTree_VarList* TZaroCompiler::ParseVarBlock(bool OneOnly, const EParserTokenSet& ValidEnd) {
  TDocPos at = GetDocPos();
  std::unique_ptr<TZaroTree_VarList> result(new TZaroTree_VarList(this, &at));
  const bool isConst = Tok() == tk_kw_Const;
  const bool shortCircuit = isConst && Options.Contains(lcoShortCircuit);
  // Short-circuit evaluation is off while a const section is parsed. The restorer below turns it
  // back on at each exit, errors included, and only if it was on before.
  if (shortCircuit) Options.Exclude(lcoShortCircuit);
  struct TRestore {
    TZaroCompiler* C;
    bool On;
    ~TRestore() {
      if (On) C->Options.Include(lcoShortCircuit);
    }
  } restore{this, shortCircuit};

  // A variable's type may be followed by an initial value as well as by the normal end of the
  // line.
  EParserTokenSet lineEnd = ValidEnd;
  lineEnd.Include(tk_cmp_Equal);
  lineEnd.Include(tk_op_Assign);
  TDeclExprParser parser(this);
  Next();
  do {
    TStringArray names = ParseIdentifierList(false);
    EParserToken t = Expect(EParserTokenSet{tk_cmp_Equal, tk_op_Assign, tk_sym_Colon}, false, false);
    TZaroType* typ = nullptr;
    if (t == tk_sym_Colon) {
      typ = ParseType(nullptr, false, false);
      if (isConst) {
        // A typed constant must have a value, while a variable may end after its type.
        t = Expect(EParserTokenSet{tk_cmp_Equal, tk_op_Assign}, true, false);
      } else {
        ParseExpressionEnd(lineEnd, true, false);
        t = Tok();
      }
    }
    TZaroGlobalVar* value = nullptr;
    TDocPos valueAt = GetDocPos();  // where the initial value is written
    TExprNode runtime;
    if (t == tk_cmp_Equal) {
      TExprNode x(parser.ParseExpression(ValidEnd, true, true));
      if (x != nullptr) valueAt = x->GetDocPos();
      // A bracket literal with no type named takes the one its elements
      // give (a set of an enumeration's values, an array of numbers).
      if (x != nullptr && (typ != nullptr || x->AsOpenArray() != nullptr)) {
        // SetExpectedType may replace the node, so ownership is given up first and the returned
        // node is taken over. If that is not an expression, it is deleted here before the error is
        // raised.
        TZaroTree_Base* n = x.release()->SetExpectedType(typ);
        x.reset(FastCast<TZaroTree_ExprBase>(n));
        if (x == nullptr) {
          delete n;
          ZaroException("Constant expression expected", GetDocPos());
        }
      }
      // An error of the evaluation itself (a division by zero, an overflow)
      // is the declaration's, at the expression.
      if (x == nullptr || !EvaluatedAt(x->GetDocPos(), [&] { return x->IsConstant(); }))
        ZaroException("Constant expression expected", x != nullptr ? x->GetDocPos() : GetDocPos());
      Expect(ValidEnd, false, false);
      // Evaluated once for the whole line: in "a, b: Integer = 5" both names start from this one
      // value.
      value = EvaluatedAt(x->GetDocPos(), [&] { return x->Evaluate(); });
    } else if (t == tk_op_Assign) {
      // The runtime expression is a single tree that one variable takes over below, so "a, b := x"
      // cannot be served.
      if (names.size() != 1)
        ZaroException("Runtime default value can only be assigned to one variable", GetDocPos());
      runtime.reset(parser.ParseExpression(EParserTokenSet{}, true, true));
      Expect(ValidEnd, false, false);
    }
    // With no type written, the constant's type is used, or else the result type of the runtime
    // expression.
    if (typ == nullptr) {
      if (value != nullptr)
        typ = value->VarType;
      else if (runtime != nullptr)
        typ = runtime->ResType();
      if (typ == nullptr) ZaroException("Target cannot be assigned to", GetDocPos());
    }
    if (typ == nullptr || typ->GetSize() == 0) ZaroException("Type expected", GetDocPos());

    for (const std::string& name : names) {
      TDocPos pos = GetDocPos();
      if (HasDeclaration(name, StackInfo, true, true))
        ZaroExceptionFmt("Duplicate declaration \"%s\"", {name}, pos);
      TZaroVar* v = nullptr;
      // Only a non-const variable of a non-static type gets a place in the frame. Constants and
      // static types are declared as global variables within the local scope.
      if (!isConst && !typ->IsStatic()) {
        try {
          v = AddLocalVar(typ, name);
        } catch (const zrException& e) {
          // Storage refused (too large for any memory) is the declaration's.
          if (MessageWithoutLocation(e.Message()) != e.Message()) throw;
          ZaroException(e.Message(), pos);
        }
      } else {
        TZaroGlobalVar* g = typ->NewGlobalVarP(nullptr, name, &pos);
        try {
          DeclareLocal(this, g, StackInfo);
        } catch (...) {
          // If declaring fails, no list owns the variable yet.
          delete g;
          throw;
        }
        v = g;
      }
      v->_DocPos = pos;
      if (!Options.Contains(lcoHints)) v->Used = duIgnore;
      TZaroTree_ExprBase* def = nullptr;
      auto* g = DeclAs<TZaroGlobalVar>(v);
      if (runtime != nullptr) {
        def = runtime.release();
      } else if (value != nullptr) {
        // A frame variable has no storage until the code runs, so its value is kept as an
        // initializer node; routine types go the same way. Other globals receive the value right
        // now and need no initializer.
        if (g == nullptr || IsRoutineType(typ)) {
          def = new TZaroTree_GlobalVar(value, this, &valueAt);
        } else {
          // A value the variable's type does not take is an error at the
          // value.
          TZaroGlobalVar* r = EvaluatedAt(valueAt, [&] {
            try {
              return typ->EvalConst(op_Assign, g, value, EZaroEvalFlags{});
            } catch (const zrException& e) {
              ReRaiseAt(e, valueAt);
            }
          });
          // The evaluation may return the target, the source or a listed declaration, which must
          // all survive. Only a separate, unlisted temporary is freed.
          if (r != nullptr && r != g && r != value && r->DeclarationList() == nullptr) delete r;
        }
      }
      v->SetReadWrite(isConst && value != nullptr, !isConst);
      result->AddVar(TZaroVarDecl{v, def});
    }
    // Passes the end of the line. Another identifier then continues the section, as in "var a:
    // Byte; b: Byte;".
    Next();
  } while (Tok() == tk_Identifier && !OneOnly);
  return result.release();
}

// Collects the blocks of a body into one list. With StopAfterBeginEnd the first begin block ends
// it; otherwise parsing goes on until a block closed by a dot or the end of the source. The result
// is null when no block produced a statement.
TZaroTree_StatementList* TZaroCompiler::ParseBlockList(bool StopAfterBeginEnd) {
  TDeclDepthGuard guard(this);
  TDocPos at = GetDocPos();
  std::unique_ptr<TZaroTree_StatementList> result(new TZaroTree_StatementList(this, &at));
  TForwardList forwards(nullptr, dupError, false);
  TDeclExprParser parser(this);
  bool done = false;
  while (!done) {
    TZaroTree_Base* s = nullptr;
    switch (Tok()) {
      case tk_NULL: done = true; break;
      case tk_kw_Begin: {
        EParserTokenSet end{tk_sym_SemiColon};
        if (!StopAfterBeginEnd) end.Include(tk_op_Dot);
        // The program's main block: its code may be written as it is read.
        const bool mainBlock = !StopAfterBeginEnd && FMainStream.Accepts();
        if (mainBlock) {
          // Must come before the block is parsed, because the stream notes the current count as
          // the main block's index. With two sections already listed it notes 2, emits entries 0
          // and 1 first, and Finish resumes at 3.
          FMainStream.SetOuter(result.get());
          parser.SetStatementSink(&FMainStream);
        }
        s = parser.ParseBeginEnd(end);
        // The same parser also reads loose statements after this block, and those must not reach
        // the stream.
        parser.SetStatementSink(nullptr);
        if (mainBlock) FMainStream.Close();
        TZaroTokenizerBase* tk = GetTokenizer();
        if (StopAfterBeginEnd || (tk != nullptr && tk->LastTok() == tk_op_Dot)) done = true;
        break;
      }
      case tk_kw_Const:
      case tk_kw_Var: s = ParseVarBlock(false, EParserTokenSet{tk_sym_SemiColon}); break;
      case tk_kw_Function:
      case tk_kw_Procedure:
      // Routines join the delayed code instead of this list, so s stays null, as it does for label
      // and type sections.
      case tk_kw_Operator: AddDelayedExpression(ParseMethod(&forwards, false), true, false); break;
      case tk_kw_Label: ParseLabelBlock(); break;
      case tk_kw_Type: ParseTypeBlock(); break;
      default: {
        EParserToken t = Tok();
        // Loose syntax allows bare statements between the blocks, but not in a body that stops at
        // its begin block, and not at a keyword that closes an enclosing construct.
        if (Options.Contains(lcoLooseSyntax) && !StopAfterBeginEnd && t != tk_kw_End && t != tk_kw_Except &&
            t != tk_kw_Finally && t != tk_kw_Until) {
          const TDocPos before = GetDocPos();
          s = parser.ParseStatement(false, EParserTokenSet{tk_sym_SemiColon});
          // A statement that reads nothing (an else here under loose
          // semicolons) would be met again and again.
          if (s == nullptr && Tok() == t && GetDocPos() == before) ZaroException("Block expected", before);
        } else {
          ZaroException("Block expected", GetDocPos());
        }
      }
    }
    if (s != nullptr) result->AddStatement(s);
  }
  // Forwards still listed here never got a body; the first one is reported.
  if (forwards.Count() > 0) {
    TZaroGlobalVar* f = forwards[0];
    // The forward's own name and header: an overload's variable has no name,
    // and an override's is its parent's.
    auto it = FForwardDecls.find(f);
    if (it != FForwardDecls.end())
      ZaroExceptionFmt("Forwarded declaration \"%s\" not resolved", {it->second.Name}, it->second.Pos);
    TDocPos p = f->VarType != nullptr ? f->VarType->GetDocPos() : f->GetDocPos();
    ZaroExceptionFmt("Forwarded declaration \"%s\" not resolved", {f->Name()}, p);
  }
  if (result->Count() == 0) return nullptr;
  return result.release();
}

}  // namespace vantrel
