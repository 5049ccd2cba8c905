// The parser tests' fixture: a compiler base with the type system loaded,
// a parser over a string tokenizer, name lookup over the globals, a tree
// printer (S-expressions) and a runner for parsed statements.
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "engine/base/exceptions.h"
#include "../error_of.h"
#include "engine/compiler/parser.h"
#include "engine/tree/tree_base.h"
#include "engine/tree/tree_invoke.h"
#include "engine/tree/tree_leaves.h"
#include "engine/tree/tree_open_array.h"
#include "engine/tree/tree_operator.h"
#include "engine/types/compiler_base.h"
#include "engine/types/types_unit.h"
#include "engine/types/variables.h"
#include "engine/vm/interpreter.h"

namespace vantrel::test {

class ParseCompiler : public TZaroCompilerBase {
 public:
  ParseCompiler() {
    InitTypesUnit();
    Reset(false);
  }
  ~ParseCompiler() override { Clear(); }
  TDocPos GetDocPos() const override { return TDocPos(); }
  void EmitCode(const std::string&, int32_t&, const TDocPos*) override {}
  using TZaroCompilerBase::EmitCode;
};

// Looks names up among the globals.
class TestParser : public TParser {
 public:
  using TParser::TParser;
  TZaroTree_ExprBase* GetExpression(std::string_view AName, const TDocPos* Pos, bool LocalOnly) override {
    (void)LocalOnly;
    TZaroGlobalVar* g = Compiler()->GetGlobalVar(AName);
    return g != nullptr ? new TZaroTree_GlobalVar(g, Compiler(), Pos) : nullptr;
  }
};

struct ParseFixture {
  ParseCompiler C;
  TParserInput In{C.Options, C.Options_PackRecords, C.HasHintDefine};
  TestParser P{&C, In};

  ParseFixture() { In.FreeTokenizer = true; }

  void Source(const std::string& Text) { In.SetTokenizer(new TZaroTokenizerString(Text, "t.p")); }

  // A writeable global of a base type, zeroed.
  TZaroGlobalVar* Global(EZaroBaseType B, const std::string& Name) {
    TDocPos at{1, 1, "t.p"};
    auto* g = new TZaroGlobalVar(C.GetBaseType(B), true, true, Name, &at, nullptr);
    g->SetReadWrite(false, true);
    C.AddGlobalDecl(g);
    return g;
  }

  std::unique_ptr<TZaroTree_ExprBase> Expr(const std::string& Text, bool DoFold = false) {
    Source(Text);
    return std::unique_ptr<TZaroTree_ExprBase>(P.ParseExpression(EParserTokenSet{}, true, DoFold));
  }

  // Compiles ARoot inside a global frame and runs the code.
  void CompileRun(TZaroTree_Base* ARoot) {
    C.IncStackInfo(true);
    TResVar r = ARoot->Compile();
    r.Spill(1);
    C.DecStackInfo(false, true, true);
    C.Emitter()->_Op(ocNone, nullptr);
    TRunContext ctx;
    RunCode(ctx, C.Emitter()->Code(), static_cast<std::size_t>(C.Emitter()->CodeLen()));
  }
};

// The tree as an S-expression: operators by their written form ("neg" for
// the unary minus, "[]" for indexing), calls as (call f args...), bracket
// literals as (array ...), ranges as (range lo hi), named globals by name,
// constants by value, empty nodes as _.
std::string Sx(const TZaroTree_Base* N);

}  // namespace vantrel::test
