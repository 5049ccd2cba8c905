// Routine declarations compiled from whole scripts: headers, overloads,
// overrides, forwards, nested routines, methods of types, operators and the
// block list, checked through the declarations they make and by running
// the emitted code.
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>

#include "script_compiler_util.h"

#include "engine/base/exceptions.h"
#include "engine/compiler/compiler.h"
#include "engine/types/method_types.h"
#include "engine/types/overloads.h"
#include "engine/types/types_unit.h"
#include "engine/types/variables.h"
#include "engine/vm/interpreter.h"

namespace vantrel {
namespace {

// Each test builds a compiler with Make, checks that CompileError gives an empty string, and only
// then calls Run and Get. Get reads the script's variables through the same compiler object, so
// that object has to live until the last check.
class ParseDeclMethods : public ::testing::Test {
 protected:
  // gtest builds a new fixture for each test, so this call is repeated within one process.
  ParseDeclMethods() { InitTypesUnit(); }

  std::unique_ptr<TZaroCompiler> Make(const std::string& Source) {
    return NewScriptCompiler(Source, "m.p");
  }
  // The compile error's message, "" when the script compiled.
  static std::string CompileError(TZaroCompiler& C) {
    // Only zrException becomes text. An exception of another type leaves the function and fails
    // the test instead of passing for a compile error.
    try {
      C.Compile(false);
    } catch (const zrException& e) {
      return e.Message();
    }
    return "";
  }
  // Runs what the emitter holds, so a Compile without errors must come first.
  static void Run(TZaroCompiler& C) {
    C.SetDoContinue(bTrue);
    RunCode(C, C.Emitter()->Code(), static_cast<std::size_t>(C.Emitter()->CodeLen()));
  }
  static int64_t Get(TZaroCompiler& C, const std::string& Name) {
    TZaroGlobalVar* g = C.GetGlobalVar(Name);
    // EXPECT rather than ASSERT, because ASSERT cannot be used in a function that returns a value.
    // The test goes on after a missing variable, so the return below checks for null again and
    // answers -1.
    EXPECT_NE(g, nullptr) << Name;
    return g != nullptr ? g->GetAsInt() : -1;
  }
};

// Each script leaves its answer in a global. The values are chosen so that a wrong binding shows:
// F(1) * 10 + F('x') is 1 * 10 + 2 = 12, and swapped overloads would give 21. With inherited(a)
// G(1) is (1 + 1) * 100 = 200, and a bare inherited() passes the current argument on, so G(4) is
// (4 + 1) * 10 = 50.
TEST_F(ParseDeclMethods, RunsRoutines) {
  // Call is compiled before G is overridden and still has to reach the override, hence 2 and not
  // 1. The F nested in Outer has the same signature as the global one and wins inside Outer, so s
  // is 2. Bump() without an argument binds its var parameter to d itself, which goes from 0 to 3.
  struct Case {
    const char* Source;
    const char* Var;
    int64_t Value;
  } cases[] = {
      {"var r: Int64;\nfunction Twice(a: Int64): Int64;\nbegin\n  Result := a * 2;\nend;\nbegin\n  r := Twice(21);\nend.",
       "r", 42},
      {"var r: Int64;\nprocedure Outer;\nvar v: Int64;\n  procedure Inner;\n  begin\n    v := 7;\n  end;\nbegin\n"
       "  v := 1;\n  Inner();\n  r := v;\nend;\nbegin\n  Outer();\nend.",
       "r", 7},
      {"var r: Int64;\nprocedure P(a: Int64); forward;\nprocedure Q;\nbegin\n  P(5);\nend;\n"
       "procedure P(a: Int64);\nbegin\n  r := a;\nend;\nbegin\n  Q();\nend.",
       "r", 5},
      {"var r: Int64;\nfunction F(a: Int64): Int64; overload;\nbegin\n  Result := 1;\nend;\n"
       "function F(a: AnsiString): Int64; overload;\nbegin\n  Result := 2;\nend;\nbegin\n  r := F(1) * 10 + F('x');\nend.",
       "r", 12},
      {"var r: Int64;\nfunction G(a: Int64): Int64;\nbegin\n  Result := a + 1;\nend;\n"
       "function G(a: Int64): Int64; override;\nbegin\n  Result := inherited(a) * 100;\nend;\nbegin\n  r := G(1);\nend.",
       "r", 200},
      {"var r: Int64;\nprocedure P();\nbegin\n  r := 3;\nend;\nbegin\n  P();\nend.", "r", 3},
      {"var r: Int64;\nfunction G(a: Int64): Int64;\nbegin\n  Result := a + 1;\nend;\n"
       "function G(a: Int64): Int64; override;\nbegin\n  Result := inherited() * 10;\nend;\nbegin\n  r := G(4);\nend.",
       "r", 50},
      {"var r: Int64;\nfunction G(a: Int64): Int64;\nbegin\n  Result := 1;\nend;\nprocedure Call;\nbegin\n  r := G(0);\nend;\n"
       "function G(a: Int64): Int64; override;\nbegin\n  Result := 2;\nend;\nbegin\n  Call();\nend.",
       "r", 2},
      {"var r, s: Int64;\nfunction F(a: Int64): Int64; overload;\nbegin\n  Result := 1;\nend;\n"
       "procedure Outer;\n  function F(a: Int64): Int64; overload;\n  begin\n    Result := 2;\n  end;\n"
       "begin\n  s := F(0);\nend;\nbegin\n  Outer();\n  r := F(0);\nend.",
       "s", 2},
      {"var r, d: Int64;\nprocedure Bump(var x: Int64 = d);\nbegin\n  x := x + 3;\nend;\nbegin\n  Bump();\n  r := d;\nend.",
       "r", 3},
  };
  for (const Case& c : cases) {
    auto comp = Make(c.Source);
    // A script that fails to compile ends the whole test here, since its code must not be run. A
    // wrong value below is only recorded, and the remaining scripts still run.
    ASSERT_EQ(CompileError(*comp), "") << c.Source;
    Run(*comp);
    EXPECT_EQ(Get(*comp, c.Var), c.Value) << c.Source;
  }
}

TEST_F(ParseDeclMethods, Errors) {
  struct Case {
    const char* Source;
    const char* Message;
  } cases[] = {
      {"procedure P; forward;\nbegin\nend.", "Forwarded declaration \"P\" not resolved at line 1, column 1 in file \"m.p\""},
      {"procedure P(a: Int64); forward;\nprocedure P(a: Int32);\nbegin\nend;\nbegin\nend.",
       "Forwarded declaration doesn't match"},
      {"procedure P(a: Int32;);\nbegin\nend;\nbegin\nend.", "Found unexpected token"},
      {"procedure P(P: Int32);\nbegin\nend;\nbegin\nend.", "Duplicate declaration \"P\""},
      {"procedure P;\nvar v: Int32;\nbegin\nend;\nprocedure P;\nbegin\nend;\nbegin\nend.",
       "Duplicate declaration \"P\""},
      {"procedure P(a: Int64); overload;\nbegin\nend;\nprocedure P(b: Int64); overload;\nbegin\nend;\nbegin\nend.",
       "Cannot overload function"},
      {"procedure P;\nvar v: Int32;\n", "expected \"Begin\""},
      {"procedure P; constref;\nbegin\nend;\nbegin\nend.", "Expected method of object"},
      {"procedure P; external;\nbegin\nend.", "Block expected"},
      {"operator +(a: Int64): Int64;\nbegin\n  Result := a;\nend;\nbegin\nend.",
       "Operator \"ADD\" expects 2 parameters at line 1, column 1 in file \"m.p\""},
      {"operator +(a, b: Int64): Int64;\nbegin\n  Result := a;\nend;\nbegin\nend.",
       "Cannot override operator \"ADD\" with types \"Int64\" and \"Int64\""},
      {"operator @(a, b: Int64): Int64;\nbegin\nend;\nbegin\nend.", "Cannot overload operator \"@\""},
      {"procedure P(var x: Int64 = 1);\nbegin\nend;\nbegin\nend.", "Variable expected"},
      {"procedure P; external;\nbegin\nend.", "Block expected"},
      {"{$EXTENDEDSYNTAX OFF}\nvar a: Int64;\nif a = 0 then a := 1;\nbegin\nend.", "Block expected"},
  };
  for (const Case& c : cases) {
    auto comp = Make(c.Source);
    std::string e = CompileError(*comp);
    // The table may hold just a part of the message. A script that compiles gives an empty string,
    // in which no entry can be found, so a missing error fails as well.
    EXPECT_NE(e.find(c.Message), std::string::npos) << c.Source << "\n  got: " << e;
  }
}

// The statement between the two var sections runs before the main block: a starts at 0, becomes 4,
// and b ends as 5. With the switch OFF, the same kind of statement is refused with "Block
// expected" in the Errors test.
TEST_F(ParseDeclMethods, StatementsBetweenDeclarationsUnderExtendedSyntax) {
  auto comp = Make("{$EXTENDEDSYNTAX ON}\nvar a: Int64;\nif a = 0 then a := 4;\nvar b: Int64;\nbegin\n  b := a + 1;\nend.");
  ASSERT_EQ(CompileError(*comp), "");
  Run(*comp);
  EXPECT_EQ(Get(*comp, "b"), 5);
}

// Inside TRec.Reset the bare x means the field of the record the method is called on, so t.Reset()
// has to leave 9 in t.x.
TEST_F(ParseDeclMethods, MethodsOfRecordTypes) {
  auto comp = Make(
      "type TRec = record x: Int64; end;\nvar r: Int64; t: TRec;\nprocedure TRec.Reset;\nbegin\n  x := 9;\nend;\n"
      "procedure TRec.Look; constref;\nbegin\nend;\nprocedure TRec.Make; static;\nbegin\nend;\n"
      "begin\n  t.Reset();\n  r := t.x;\nend.");
  ASSERT_EQ(CompileError(*comp), "");
  TZaroType* rec = comp->GetGlobalType("TRec");
  ASSERT_NE(rec, nullptr);
  // Finds a method among the type's own declarations and returns the type of the first entry that
  // is a variable, or null when there is none.
  auto methodType = [&](const char* Name) -> TZaroType* {
    for (TZaroDeclaration* d : rec->ManagedDeclarations()->GetByName(Name, bFalse))
      if (auto* g = dynamic_cast<TZaroGlobalVar*>(d)) return g->VarType;
    return nullptr;
  };
  // The cast gives null both for a method that was not found and for one of another type, so the
  // check below covers the two cases.
  auto* reset = dynamic_cast<TZaroType_MethodOfType*>(methodType("Reset"));
  ASSERT_NE(reset, nullptr);
  EXPECT_EQ(reset->ObjectType, rec);
  auto* look = dynamic_cast<TZaroType_MethodOfType*>(methodType("Look"));
  ASSERT_NE(look, nullptr);
  // The constref directive after the header sets how the record itself is passed, not one of the
  // listed parameters.
  EXPECT_EQ(look->SelfParam, zrtConstRef);
  // Held as a plain TZaroType, because a static method has no object and is expected not to be a
  // method of one.
  TZaroType* make = methodType("Make");
  ASSERT_NE(make, nullptr);
  EXPECT_FALSE(make->IsMethodOfObject());
  Run(*comp);
  EXPECT_EQ(Get(*comp, "r"), 9);
}

// An operator is stored under a global name made from its operation, here "!op_ADD". It becomes an
// overload set with one member whether or not the overload directive is written.
TEST_F(ParseDeclMethods, OperatorsDeclareOverloadsNamedAfterTheOperator) {
  for (const char* directive : {"", " overload;"}) {
    std::string src = std::string("type TRec = record x: Int64; end;\noperator +(a, b: TRec): TRec;") + directive +
                      "\nbegin\n  Result := a;\nend;\nbegin\nend.";
    auto comp = Make(src);
    ASSERT_EQ(CompileError(*comp), "") << src;
    TZaroGlobalVar* op = comp->GetGlobalVar("!op_ADD");
    ASSERT_NE(op, nullptr) << src;
    auto* set = dynamic_cast<TZaroType_OverloadedMethod*>(op->VarType);
    ASSERT_NE(set, nullptr);
    EXPECT_EQ(set->MemberCount(), 1);
  }
}

// An untyped parameter stands for a variable of any type and size: it has
// no value of its own to read or to assign (read as the other operand's
// type, x = 1 took 8 bytes of a one-byte variable), while its address, a
// typecast and passing it on to another untyped parameter reach the
// variable.
std::string UntypedParameterScript(const char* Kind, const char* Body) {
  return std::string("type PInt64 = ^Int64;\nvar r, k: Int64;\nprocedure Q(var y);\nbegin\n  Int64(y) := 11;\nend;\n") +
         "procedure P(" + Kind + " x);\nvar n: Int64; d: Double; s: string; b: Boolean;\nbegin\n  " + Body +
         "\nend;\nbegin\n  k := 3;\n  P(k);\nend.";
}

TEST_F(ParseDeclMethods, UntypedParameterHasNoValue) {
  struct Case {
    const char* Kind;
    const char* Body;
    // The position is that of the operator: in "n := x;" the n stands in column 3 and the := in
    // column 5.
    const char* Message;
  } cases[] = {
      {"var", "if x = 1 then n := 1;", "Operator \"cmp_Equal\" not compatible with types \"Unknown\" and \"Int64\" at line 10, column 8"},
      {"var", "n := x;", "Operator \"Assign\" not compatible with types \"Int64\" and \"Unknown\" at line 10, column 5"},
      {"var", "n := x + 1;", "Operator \"Plus\" not compatible with types \"Unknown\" and \"Int64\" at line 10, column 10"},
      {"var", "n := 2 * x;", "Operator \"Multiply\" not compatible with types \"Int64\" and \"Unknown\" at line 10, column 10"},
      {"var", "d := x;", "Operator \"Assign\" not compatible with types \"Double\" and \"Unknown\" at line 10, column 5"},
      {"var", "s := x;", "Operator \"Assign\" not compatible with types \"AnsiString\" and \"Unknown\" at line 10, column 5"},
      {"var", "s := s + x;", "Operator \"Plus\" not compatible with types \"AnsiString\" and \"Unknown\" at line 10, column 10"},
      {"var", "while x < 3 do n := 0;", "Operator \"cmp_LessThan\" not compatible with types \"Unknown\" and \"Int64\" at line 10, column 11"},
      {"var", "for n := x to 3 do;", "Operator \"Assign\" not compatible with types \"Int64\" and \"Unknown\" at line 10, column 9"},
      {"var", "x := 5;", "Can't assign \"Int64\" to \"Unknown\" at line 10, column 5"},
      {"var", "n := -x;", "Operator \"UnaryMinus\" not compatible with \"Unknown\" at line 10, column 8"},
      {"constref", "b := x <> 0;", "Operator \"cmp_NotEqual\" not compatible with types \"Unknown\" and \"Int64\" at line 10, column 10"},
      {"out", "n := x;", "Operator \"Assign\" not compatible with types \"Int64\" and \"Unknown\" at line 10, column 5"},
  };
  for (const Case& c : cases) {
    const std::string src = UntypedParameterScript(c.Kind, c.Body);
    auto comp = Make(src);
    // The whole message is compared here, not a part of it, so the order of the two type names and
    // the position count too.
    EXPECT_EQ(CompileError(*comp), std::string(c.Message) + " in file \"m.p\"") << src;
  }

  // R and K are the values of r and k after the run: r shows what Body read, k what it wrote to
  // the caller's variable. Int64(x) := Int64(x) + 4 makes k 3 + 4 = 7 and leaves r at 0. Passing x
  // on to Q stores 11 in k itself, and the constref case reads 3 + 3 = 6 without changing k.
  struct Valid {
    const char* Kind;
    const char* Body;
    int64_t R, K;
  } valid[] = {
      {"var", "r := Int64(x);", 3, 3},
      {"var", "Int64(x) := Int64(x) + 4;", 0, 7},
      {"var", "r := PInt64(@x)^;", 3, 3},
      {"var", "PInt64(@x)^ := 8;", 0, 8},
      {"var", "Q(x); r := Int64(x);", 11, 11},
      {"constref", "r := PInt64(@x)^ + Int64(x);", 6, 3},
      {"out", "Q(x);", 0, 11},
  };
  for (const Valid& v : valid) {
    const std::string src = UntypedParameterScript(v.Kind, v.Body);
    auto comp = Make(src);
    ASSERT_EQ(CompileError(*comp), "") << src;
    Run(*comp);
    EXPECT_EQ(Get(*comp, "r"), v.R) << src;
    EXPECT_EQ(Get(*comp, "k"), v.K) << src;
  }
}

}  // namespace
}  // namespace vantrel
