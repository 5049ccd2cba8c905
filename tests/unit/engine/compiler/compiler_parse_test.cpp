// The compiler's own expression and statement parsers: statement text
// compiled through EmitCode and run on the machine, the parse entry points
// over the compiler's tokenizer, and the parser hooks over the intrinsics.
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "engine/base/exceptions.h"
#include "../error_of.h"
#include "engine/compiler/compiler.h"
#include "engine/compiler/parser.h"
#include "engine/compiler/parser_wiring.h"
#include "engine/tree/tree_control.h"
#include "engine/tree/tree_intrinsics.h"
#include "engine/tree/tree_leaves.h"
#include "engine/tree/tree_operator.h"
#include "engine/tree/tree_statements.h"
#include "engine/types/types_unit.h"
#include "engine/types/variables.h"
#include "engine/vm/interpreter.h"
#include "engine/vm/opcodes.h"

namespace vantrel {
namespace {

using test::ErrorOf;

class CompilerParseTest : public ::testing::Test {
 protected:
  CompilerParseTest() {
    InitTypesUnit();
    RegisterTreeIntrinsics();
    InitParserHooks();
  }

  // A compiler over Source (parked while importing) with the Int64
  // globals Names, all zero.
  std::unique_ptr<TZaroCompiler> Make(const std::vector<std::string>& Names, const std::string& Source = "") {
    auto c = std::make_unique<TZaroCompiler>(new TZaroTokenizerString(Source, "s.p"), true);
    for (const std::string& n : Names) c->AddGlobalVar(int64_t{0}, n);
    return c;
  }

  static int64_t Get(TZaroCompiler& C, const std::string& Name) {
    TZaroGlobalVar* g = C.GetGlobalVar(Name);
    EXPECT_NE(g, nullptr) << Name;
    return g != nullptr ? g->GetAsInt() : -1;
  }

  // Compiles Text as the statement list of a global frame through
  // EmitCode, ends the code and runs it with C as the machine's context.
  static void EmitRun(TZaroCompiler& C, const std::string& Text) {
    C.Reset(false);
    C.IncStackInfo(true);
    int32_t off = -1;
    C.EmitCode(Text, off, nullptr);
    C.DecStackInfo(false, true, true);
    off = -1;
    C.Emitter()->_Op(ocNone, off, nullptr);
    C.SetDoContinue(bTrue);
    RunCode(C, C.Emitter()->Code(), static_cast<std::size_t>(C.Emitter()->CodeLen()));
  }
};

// ---------------------------------------------------------------------------
// Statement lists through EmitCode, run on the machine

TEST_F(CompilerParseTest, EmitCodeRunsStatements) {
  auto c = Make({"i", "s", "t", "z", "a", "r", "f"});
  EmitRun(*c,
          "while i < 4 do\n"
          "begin\n"
          "  i := i + 1;\n"
          "  s := s + i * i;\n"
          "end;\n"
          "case s of\n"
          "  1..10: t := 1;\n"
          "  30: t := 2;\n"
          "else\n"
          "  t := 3;\n"
          "end;\n"
          "try\n"
          "  a := 1 div z;\n"
          "except\n"
          "  t := t * 10 + 4;\n"
          "finally\n"
          "  t := t * 10 + 5;\n"
          "end;\n"
          "repeat r := r + 2; until r >= 7;\n"
          "for z := 1 to 3 do if z <> 2 then f := f * 10 + z;\n"
          "z := 0;");
  EXPECT_EQ(Get(*c, "i"), 4);
  EXPECT_EQ(Get(*c, "s"), 30);
  EXPECT_EQ(Get(*c, "t"), 245);
  EXPECT_EQ(Get(*c, "a"), 0);
  EXPECT_EQ(Get(*c, "r"), 8);
  EXPECT_EQ(Get(*c, "f"), 13);
  EXPECT_EQ(Get(*c, "z"), 0);
}

// The parse errors come from the compiler's parser, at the positions of
// the emitted text.
TEST_F(CompilerParseTest, EmitCodeErrors) {
  struct Case {
    const char* Text;
    const char* Message;
  };
  const Case cases[] = {
      {"a := zz + 1;", "Unknown declaration \"zz\" at line 1, column 6 in file \"!EmitCode::s.p\""},
      {"a := (1 + 2;", "Closing parenthesis expected at line 1, column 12 in file \"!EmitCode::s.p\""},
      {"a := 1 2;", "Operator expected at line 1, column 8 in file \"!EmitCode::s.p\""},
      {"try a := 1; end;", "Found unexpected token \"End\" at line 1, column 13 in file \"!EmitCode::s.p\""},
  };
  for (const Case& k : cases) {
    auto c = Make({"a"});
    EXPECT_EQ(ErrorOf([&] { EmitRun(*c, k.Text); }), k.Message) << k.Text;
    // The compiler is usable afterwards: its parsing context is restored.
    EXPECT_EQ(c->GetTokenizer()->FileName().str(), "s.p") << k.Text;
  }
}

// A derived compiler's lookup is what the parser sees.
TEST_F(CompilerParseTest, LookupGoesThroughTheCompiler) {
  struct Renaming : TZaroCompiler {
    using TZaroCompiler::TZaroCompiler;
    using TZaroCompiler::GetExpression;
    TZaroTree_ExprBase* GetExpression(std::string_view AName, const TDocPos* Pos, bool LocalOnly) override {
      ++Calls;
      return TZaroCompiler::GetExpression(AName == "alias" ? std::string_view("b") : AName, Pos, LocalOnly);
    }
    int Calls = 0;
  };
  Renaming c(new TZaroTokenizerString("", "s.p"), true);
  c.AddGlobalVar(int64_t{0}, "b");
  EmitRun(c, "alias := 7;");
  EXPECT_EQ(Get(c, "b"), 7);
  EXPECT_EQ(c.Calls, 1);
}

// ---------------------------------------------------------------------------
// Parse entry points over the compiler's tokenizer

TEST_F(CompilerParseTest, EntryPointsReadTheCurrentTokenizer) {
  {
    auto c = Make({"x"}, "x + 2 * 3;");
    c->EndImporting();
    std::unique_ptr<TZaroTree_ExprBase> e(c->ParseExpression(EParserTokenSet{tk_sym_SemiColon}, true, true));
    ASSERT_NE(e, nullptr);
    auto* op = dynamic_cast<TZaroTree_Operator*>(e.get());
    ASSERT_NE(op, nullptr);
    EXPECT_EQ(op->OperatorType(), op_Plus);
    // Folded: 2 * 3 is the constant 6.
    ASSERT_NE(op->Right(), nullptr);
    EXPECT_TRUE(op->Right()->IsConstant());
    EXPECT_EQ(c->Tok(), tk_sym_SemiColon);
  }
  {
    auto c = Make({}, "1..5;");
    c->EndImporting();
    std::unique_ptr<TZaroTree_Base> r(c->ParseTypeExpression(EParserTokenSet{tk_sym_SemiColon}, true, true));
    EXPECT_NE(dynamic_cast<TZaroTree_Range*>(r.get()), nullptr);
  }
  {
    auto c = Make({"x"}, "if x = 1 then x := 2 else x := 3; while x < 9 do x := x + 1;");
    c->EndImporting();
    std::unique_ptr<TZaroTree_Base> s(c->ParseStatement(true, EParserTokenSet{tk_sym_SemiColon}));
    EXPECT_NE(dynamic_cast<TZaroTree_If*>(s.get()), nullptr);
    s.reset(c->ParseStatement(false, EParserTokenSet{tk_sym_SemiColon}));
    EXPECT_NE(dynamic_cast<TZaroTree_While*>(s.get()), nullptr);
  }
  {
    // Each statement method is entered with its keyword current.
    auto c = Make({"x"}, "begin x := 1; end; repeat until x = 1;");
    c->EndImporting();
    const EParserTokenSet end{tk_sym_SemiColon, tk_NULL};
    c->Next();
    std::unique_ptr<TZaroTree_StatementList> b(c->ParseBeginEnd(end));
    ASSERT_NE(b, nullptr);
    EXPECT_EQ(b->Count(), 1);
    EXPECT_EQ(c->Tok(), tk_kw_Repeat);
    std::unique_ptr<TZaroTree_Repeat> r(c->ParseRepeat(end));
    EXPECT_NE(r, nullptr);
  }
}

// ---------------------------------------------------------------------------
// Parser hooks

TEST_F(CompilerParseTest, HooksRecogniseIntrinsicNodes) {
  ASSERT_NE(TParserHooks::IsInternalMethod, nullptr);
  ASSERT_NE(TParserHooks::ForcesParam, nullptr);
  ASSERT_NE(TParserHooks::NewLabel, nullptr);
  auto c = Make({"x"});
  TDocPos at{3, 4, "h.p"};
  std::unique_ptr<TZaroTree_Invoke> label(TParserHooks::NewLabel(c.get(), &at));
  ASSERT_NE(dynamic_cast<TZaroTree_InternalMethod_Label*>(label.get()), nullptr);
  EXPECT_EQ(label->GetDocPos(), at);
  EXPECT_TRUE(label->Params().empty());
  EXPECT_TRUE(TParserHooks::IsInternalMethod(label.get()));
  // New takes its argument without parentheses, Break takes none.
  TZaroTree_InternalMethod_New newNode(c.get(), &at);
  EXPECT_TRUE(TParserHooks::IsInternalMethod(&newNode));
  EXPECT_TRUE(TParserHooks::ForcesParam(&newNode));
  TZaroTree_InternalMethod_Break breakNode(c.get(), &at);
  EXPECT_TRUE(TParserHooks::IsInternalMethod(&breakNode));
  EXPECT_FALSE(TParserHooks::ForcesParam(&breakNode));
  // Ordinary nodes and nil are not intrinsics.
  TZaroTree_GlobalVar plain(c->GetGlobalVar("x"), c.get(), &at);
  EXPECT_FALSE(TParserHooks::IsInternalMethod(&plain));
  EXPECT_FALSE(TParserHooks::ForcesParam(&plain));
  EXPECT_FALSE(TParserHooks::IsInternalMethod(nullptr));
  EXPECT_FALSE(TParserHooks::ForcesParam(nullptr));
  // Calling the start-up routine again changes nothing.
  auto* before = TParserHooks::NewLabel;
  InitParserHooks();
  EXPECT_EQ(TParserHooks::NewLabel, before);
}

// An identifier followed by a colon parses into a label node holding it.
TEST_F(CompilerParseTest, LabelStatementMakesALabelNode) {
  auto c = Make({"x"}, "x: ;");
  c->EndImporting();
  std::unique_ptr<TZaroTree_Base> s(c->ParseStatement(true, EParserTokenSet{tk_sym_SemiColon}));
  auto* label = dynamic_cast<TZaroTree_InternalMethod_Label*>(s.get());
  ASSERT_NE(label, nullptr);
  ASSERT_EQ(label->Params().size(), 1u);
  EXPECT_NE(dynamic_cast<TZaroTree_GlobalVar*>(label->Params()[0]), nullptr);
}

}  // namespace
}  // namespace vantrel
