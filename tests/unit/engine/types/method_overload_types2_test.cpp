// Method types, overload sets and overload resolution; derived ordinal
// types and sets; record layout.
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "engine/base/exceptions.h"
#include "engine/types/compiler_base.h"
#include "engine/types/method_types.h"
#include "engine/types/ordinal_types.h"
#include "engine/types/overloads.h"
#include "engine/types/pointer_type.h"
#include "engine/types/record_types.h"
#include "engine/types/types_unit.h"
#include "value_types_test_util.h"

namespace vantrel {
namespace {

// A concrete compiler with just enough behaviour to own types: code emission is swallowed and the
// document position is empty, so these tests exercise the type system without producing code to
// run.
class Types2Compiler : public TZaroCompilerBase {
 public:
  // Each slot is filled only when it is still null, so a type already registered by the base
  // constructor is neither replaced nor leaked.
  Types2Compiler() {
    if (BaseTypes[ltBoolean] == nullptr) BaseTypes[ltBoolean] = new TZaroType_Boolean(this, "Boolean", nullptr);
    if (BaseTypes[ltLongBool] == nullptr) BaseTypes[ltLongBool] = new TZaroType_LongBool(this, "LongBool", nullptr);
    if (BaseTypes[ltByteBool] == nullptr) BaseTypes[ltByteBool] = new TZaroType_ByteBool(this, "ByteBool", nullptr);
    if (BaseTypes[ltWordBool] == nullptr) BaseTypes[ltWordBool] = new TZaroType_WordBool(this, "WordBool", nullptr);
  }
  // This override hides the other base overloads of the same name, which is why the using
  // declaration below brings them back into scope.
  void EmitCode(const std::string&, int32_t&, const TDocPos*) override {}
  TDocPos GetDocPos() const override { return TDocPos{}; }
  using TZaroCompilerBase::EmitCode;
  TZaroType* T(EZaroBaseType B) const { return GetBaseType(B); }
  // The compiler keeps a test's types (copies may share their lists).
  template <typename X>
  X* Own(X* AType) {
    // The compiler takes over the type here, so callers keep a plain pointer and must not delete
    // it. Types built on the stack in the tests never go through this method.
    AddManagedType(AType);
    return AType;
  }
};

// A type displaying its own name.
class TNamedType : public TZaroType {
 public:
  // Useful where the structural text would get in the way: the real Boolean prints as "(False=0,
  // True=1)" and a record prints its fields, while this type prints just the name it was given.
  TNamedType(EZaroBaseType B, TZaroCompilerBase* C, std::string_view AName) : TZaroType(B, C, AName, nullptr) {}
  std::string GetAsString() const override { return Name(); }
};

using valuetypestest::MessageOf;

class Types2 : public ::testing::Test {
 protected:
  // Runs once before the first test of the suite. The plain TEST below does not use this fixture
  // and therefore makes the same call itself.
  static void SetUpTestSuite() { InitTypesUnit(); }
  // Declared before FConsts on purpose or not, the order matters: members are destroyed in
  // reverse, so the constants go away while the compiler and the types they refer to still exist.
  Types2Compiler C;

  // Builds a signature by adding the parameters one by one in list order. A null result type makes
  // it a procedure, otherwise it is a function.
  TZaroType_Method* Proc(std::vector<TZaroParameter> AParams, TZaroType* ARes = nullptr) {
    auto* m = C.Own(new TZaroType_Method(&C, nullptr, ARes, "", nullptr));
    for (auto& p : AParams) m->AddParam(p);
    return m;
  }
  // The "of object" counterpart of Proc, kept parallel so that a test can compare the two kinds
  // over identical parameters.
  TZaroType_MethodOfObject* ObjProc(std::vector<TZaroParameter> AParams, TZaroType* ARes = nullptr) {
    auto* m = C.Own(new TZaroType_MethodOfObject(&C, nullptr, ARes, "", nullptr));
    for (auto& p : AParams) m->AddParam(p);
    return m;
  }
  // Goes through the decimal text of V, so the value is parsed and range checked by the type
  // itself. The fixture keeps ownership, which lets the returned pointer serve as a parameter
  // default until the test ends.
  TZaroGlobalVar* IntConst(EZaroBaseType B, int64_t V) {
    FConsts.emplace_back(C.T(B)->NewGlobalVarStr(std::to_string(V), "", nullptr));
    return FConsts.back().get();
  }
  std::vector<std::unique_ptr<TZaroGlobalVar>> FConsts;
};

TEST_F(Types2, MethodTextAndSizes) {
  EXPECT_EQ(Proc({})->GetAsString(), "procedure()");
  // Covers the three notations in one signature: a by-value type stands bare, a var parameter is
  // put in angle brackets and a parameter with a default is put in square brackets.
  auto* f = Proc({{zrtNormal, C.T(ltInt32), nullptr},
                  {zrtVar, C.T(ltAnsiString) ? C.T(ltAnsiString) : C.T(ltInt64), nullptr},
                  {zrtNormal, C.Own(new TNamedType(ltBoolean, &C, "Boolean")), IntConst(ltInt32, 1)}},
                 C.T(ltInt32));
  // The AnsiString slot may be empty in this compiler, so the expected text follows the same
  // fallback to Int64 as the parameter above.
  std::string mid = C.T(ltAnsiString) ? "AnsiString" : "Int64";
  EXPECT_EQ(f->GetAsString(), "function(Int32,<" + mid + ">,[Boolean]):Int32");
  EXPECT_EQ(Proc({{zrtVar, nullptr, nullptr}})->GetAsString(), "procedure(<*unknown*>)");
  EXPECT_EQ(ObjProc({})->GetAsString(), "procedure() of object");

  auto* g = Proc({{zrtNormal, C.T(ltInt32), nullptr}, {zrtVar, C.T(ltDouble), nullptr}}, C.T(ltInt64));
  auto* go = ObjProc({{zrtNormal, C.T(ltInt32), nullptr}, {zrtVar, C.T(ltDouble), nullptr}}, C.T(ltInt64));
  // The figure fits 4 bytes for the Int32, 8 for the var parameter and 8 for the result. The
  // object variant needs 8 more, giving 28.
  EXPECT_EQ(g->GetParamSize(), 20);
  EXPECT_EQ(go->GetParamSize(), 28);
  // This is the size of a variable holding the method, not of its arguments: one 8-byte word for a
  // plain routine, two for a method of object.
  EXPECT_EQ(g->GetSize(), 8);
  EXPECT_EQ(go->GetSize(), 16);

  auto* point = C.Own(new TNamedType(ltRecord, &C, "TPoint"));
  auto* mt = C.Own(new TZaroType_MethodOfType(&C, point, nullptr, nullptr, "", nullptr));
  mt->AddParam({zrtNormal, C.T(ltInt32), nullptr});
  EXPECT_EQ(mt->GetAsString(), "(TPoint).procedure(Int32) of object");
}

TEST_F(Types2, MethodConstructionErrors) {
  TZaroType* types[] = {C.T(ltInt32), C.T(ltInt32)};
  EZaroParameterType kinds[] = {zrtNormal, zrtNormal};
  TZaroGlobalVar* defs[] = {nullptr};
  // The three counts in the message follow the argument order, so the trailing 1 is the short list
  // of defaults.
  EXPECT_EQ(MessageOf([&] { TZaroType_Method m(&C, types, kinds, defs, nullptr, "", nullptr); }),
            "Length of arrays (2, 2, 1) don't match");
  auto* m = Proc({});
  // A parameter without a type is accepted when passed by reference, but the same parameter by
  // value is refused on the next line.
  EXPECT_EQ(MessageOf([&] { m->AddParam({zrtVar, nullptr, nullptr}); }), "");
  EXPECT_EQ(MessageOf([&] { m->AddParam({zrtNormal, nullptr, nullptr}); }), "It's impossible!");
}

TEST_F(Types2, MethodEqualityTable) {
  TZaroType* i32 = C.T(ltInt32);
  // Makes a new constant on each call, so the "defaults 1 and 1" row proves that defaults are
  // compared by value and not by pointer.
  auto one = [&] { return IntConst(ltInt32, 1); };
  struct Case {
    const char* What;
    TZaroType_Method* A;
    TZaroType_Method* B;
    // The Ctx columns hold the results when the second argument is true, the Strict columns when
    // it is false. Eq is for Equals and Par for EqualParams.
    bool EqCtx, EqStrict, ParCtx, ParStrict;
  };
  auto* implicitA = Proc({{zrtNormal, C.T(ltPointer), nullptr}, {zrtNormal, i32, nullptr}});
  // Marks the leading pointer as implicit. The relaxed EqualParams then skips it and compares the
  // remaining Int32 with the single parameter of the other side; the other three comparisons still
  // fail.
  implicitA->ImplicitParams = 1;
  auto* scriptB = Proc({{zrtNormal, i32, nullptr}});
  // Changes only the base type, leaving the signature alone, so the row shows that strict Equals
  // looks at the base type while EqualParams does not.
  scriptB->SetBaseType(ltScriptMethod);
  // The relaxed forms are not interchangeable. A default against no default passes relaxed Equals
  // but fails relaxed EqualParams, whereas const against value does the reverse.
  std::vector<Case> cases = {
      {"default vs none", Proc({{zrtNormal, i32, one()}}), Proc({{zrtNormal, i32, nullptr}}), true, false, false,
       false},
      {"defaults 1 and 1", Proc({{zrtNormal, i32, one()}}), Proc({{zrtNormal, i32, one()}}), true, true, true, true},
      {"defaults 1 and 2", Proc({{zrtNormal, i32, one()}}), Proc({{zrtNormal, i32, IntConst(ltInt32, 2)}}), true,
       false, true, false},
      {"const vs value", Proc({{zrtConst, i32, nullptr}}), Proc({{zrtNormal, i32, nullptr}}), false, false, true,
       false},
      {"implicit", implicitA, Proc({{zrtNormal, i32, nullptr}}), false, false, true, false},
      {"pointer vs script", Proc({{zrtNormal, i32, nullptr}}), scriptB, true, false, true, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.What);
    EXPECT_EQ(c.A->Equals(c.B, true), c.EqCtx);
    EXPECT_EQ(c.A->Equals(c.B, false), c.EqStrict);
    EXPECT_EQ(c.A->EqualParams(c.B, true, false), c.ParCtx);
    EXPECT_EQ(c.A->EqualParams(c.B, false, false), c.ParStrict);
  }
}

TEST_F(Types2, MethodValuesAndBodies) {
  auto* var = Proc({{zrtNormal, C.T(ltInt32), IntConst(ltInt32, 3)}}, C.T(ltInt32));
  auto* routine = Proc({{zrtNormal, C.T(ltInt32), nullptr}}, C.T(ltInt32));
  // The integer is a code position. The constant gets a separate type object with the script
  // method base type, so routine itself stays a pointer type, as the next three checks show.
  std::unique_ptr<TZaroGlobalVar> k(routine->NewGlobalVar(uint64_t{77}, "", nullptr));
  EXPECT_EQ(k->GetBaseType(), ltScriptMethod);
  EXPECT_EQ(routine->BaseType(), ltPointer);
  EXPECT_NE(k->VarType, routine);
  uint64_t pos;
  // Copies the raw storage of the constant to show that the position is held as a plain 8-byte
  // integer.
  std::memcpy(&pos, k->Ptr(), 8);
  EXPECT_EQ(pos, 77u);
  // EvalRes answers with the result type when the assignment is allowed and with null when it is
  // not. The default value 3 on var does not stand in the way, but an Int64 parameter in place of
  // Int32 does.
  EXPECT_EQ(var->EvalRes(op_Assign, k->VarType, {}), var);
  EXPECT_EQ(var->EvalRes(op_Assign, Proc({{zrtNormal, C.T(ltInt64), nullptr}}, C.T(ltInt32)), {}), nullptr);
  EXPECT_EQ(var->EvalRes(op_Assign, C.T(ltPointer), {}), var);
  // An untyped pointer was accepted just above; a pointer with a target type is not, even though
  // both are pointers.
  auto* typed = C.Own(new TZaroType_Pointer(&C, C.T(ltInt32), false, "", nullptr));
  EXPECT_EQ(var->EvalRes(op_Assign, typed, {}), nullptr);

  // The generated body casts by kind: a plain routine is shown through Pointer, a method of object
  // through TMethod because it holds two words.
  EXPECT_EQ(routine->VarToStringBody(nullptr),
            "begin Result := 'function(Int32):Int32 (' + ToString(Pointer(Param0)) + ')'; end;");
  EXPECT_EQ(ObjProc({})->VarToStringBody(nullptr),
            "begin Result := 'procedure() of object ' + ToString(TMethod(Param0)); end;");
  // The signature text is placed inside a quoted literal of the generated body, so a quote within
  // it has to be doubled.
  EXPECT_EQ(QuotedLiteralText("a'b"), "a''b");
}

TEST(Types2Weights, SizeWeightTable) {
  InitTypesUnit();
  Types2Compiler C;
  struct Case {
    EZaroBaseType A, B;
    // The cost of passing a B where an A is expected; lower is better and it can be negative.
    // Widening Int32 to Int64 costs 3, while narrowing Int64 to Int32 costs 28.
    int32_t W;
  };
  const Case cases[] = {
      {ltInt64, ltInt32, 3},   {ltInt32, ltInt64, 28},   {ltInt32, ltInt16, 1},   {ltInt32, ltUInt8, 3},
      {ltUInt32, ltUInt8, 2},  {ltUInt32, ltInt32, 1},   {ltInt32, ltUInt32, 1},  {ltSingle, ltInt32, 16},
      {ltDouble, ltInt32, 17}, {ltDouble, ltSingle, 1},  {ltSingle, ltDouble, 5}, {ltByteBool, ltLongBool, -2},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(ZaroTypeToString(c.A) + " <- " + ZaroTypeToString(c.B));
    EXPECT_EQ(SIZEWEIGHT(C.T(c.A), C.T(c.B)), c.W);
  }
  // Built locally with the bare base type, so these two checks do not depend on which string slots
  // the compiler has filled. Ansi to Unicode costs 2, the opposite direction 8.
  TZaroType ansi(ltAnsiString, &C, "", nullptr), uni(ltUnicodeString, &C, "", nullptr);
  EXPECT_EQ(SIZEWEIGHT(&uni, &ansi), 2);
  EXPECT_EQ(SIZEWEIGHT(&ansi, &uni), 8);
}

TEST_F(Types2, BestMatchTable) {
  // Adds one overload to the set. The position 1 is the same for each member because resolution
  // looks at types alone, and the order of these calls fixes the indexes expected below.
  auto member = [&](TZaroType_OverloadedMethod* S, std::vector<TZaroParameter> P, TZaroType* R) {
    auto* t = Proc(std::move(P), R);
    S->AddMethod(t->NewGlobalVar(uint64_t{1}, "", nullptr), false);
  };
  TZaroType* i32 = C.T(ltInt32);
  TZaroType* i64 = C.T(ltInt64);
  {
    auto* s = C.Own(new TZaroType_OverloadedMethod(&C, "F", nullptr));
    member(s, {{zrtNormal, i32, nullptr}}, nullptr);
    member(s, {{zrtNormal, i64, nullptr}}, nullptr);
    TZaroType* a1[] = {i32};
    EXPECT_EQ(s->GetMethodIndex(a1, nullptr), 0);
    // There is no exact match for Int16, so the nearer Int32 wins over Int64.
    TZaroType* a2[] = {C.T(ltInt16)};
    EXPECT_EQ(s->GetMethodIndex(a2, nullptr), 0);
    // Two arguments fit neither one-parameter member, and a failed lookup is reported as -1.
    TZaroType* a3[] = {i32, i32};
    EXPECT_EQ(s->GetMethodIndex(a3, nullptr), -1);
  }
  {
    auto* s = C.Own(new TZaroType_OverloadedMethod(&C, "F", nullptr));
    member(s, {{zrtNormal, i32, nullptr}}, nullptr);
    member(s, {{zrtNormal, C.T(ltUInt32), nullptr}}, nullptr);
    // Agrees with the weight table: UInt8 costs 3 towards Int32 but 2 towards UInt32, so the
    // second member is chosen.
    TZaroType* a[] = {C.T(ltUInt8)};
    EXPECT_EQ(s->GetMethodIndex(a, nullptr), 1);
  }
  {
    auto* s = C.Own(new TZaroType_OverloadedMethod(&C, "F", nullptr));
    member(s, {{zrtNormal, C.T(ltSingle), nullptr}}, nullptr);
    member(s, {{zrtNormal, C.T(ltDouble), nullptr}}, nullptr);
    // Int32 costs 16 towards Single and 17 towards Double, so the narrower float wins by one.
    TZaroType* a[] = {i32};
    EXPECT_EQ(s->GetMethodIndex(a, nullptr), 0);
  }
  {
    auto* s = C.Own(new TZaroType_OverloadedMethod(&C, "G", nullptr));
    member(s, {}, i32);
    member(s, {}, i64);
    // With no arguments to compare, the members tie and the expected Int64 result decides.
    EXPECT_EQ(s->GetMethodIndex(std::span<TZaroType* const>(), i64), 1);
  }
  {
    // The arguments choose; the expected result only rules out members
    // whose result cannot serve it and decides between equal arguments.
    TZaroType* ext = C.T(ltExtended);
    TZaroType* dbl = C.T(ltDouble);
    auto* s = C.Own(new TZaroType_OverloadedMethod(&C, "Abs", nullptr));
    member(s, {{zrtNormal, ext, nullptr}}, ext);
    member(s, {{zrtNormal, i64, nullptr}}, i64);
    TZaroType* a[] = {i32};
    // Member 0 returns exactly the expected Extended, yet the Int64 member wins because the Int32
    // argument suits it better and its Int64 result can still serve.
    EXPECT_EQ(s->GetMethodIndex(a, ext), 1);
    EXPECT_EQ(s->GetMethodIndex(a, dbl), 1);
    TZaroType* b[] = {i64};
    EXPECT_EQ(s->GetMethodIndex(b, ext), 1);
    auto* t = C.Own(new TZaroType_OverloadedMethod(&C, "F", nullptr));
    member(t, {{zrtNormal, i32, nullptr}}, C.T(ltAnsiString));
    member(t, {{zrtNormal, dbl, nullptr}}, dbl);
    EXPECT_EQ(t->GetMethodIndex(a, nullptr), 0);
    // The Int32 overload matches the argument exactly, but its result cannot become an Extended,
    // so it is ruled out and the Double overload remains.
    EXPECT_EQ(t->GetMethodIndex(a, ext), 1);
  }
  {
    // Equal weights: the member that leaves fewer parameters to their
    // defaults wins, whatever the order.
    auto* s = C.Own(new TZaroType_OverloadedMethod(&C, "F", nullptr));
    member(s, {{zrtNormal, i32, nullptr}, {zrtNormal, i32, IntConst(ltInt32, 0)}}, nullptr);
    member(s, {{zrtNormal, i32, nullptr}}, nullptr);
    TZaroType* a[] = {i32};
    EXPECT_EQ(s->GetMethodIndex(a, nullptr), 1);
    // With both arguments given the one-parameter member no longer fits, which leaves the first
    // one.
    TZaroType* both[] = {i32, i32};
    EXPECT_EQ(s->GetMethodIndex(both, nullptr), 0);
  }
  {
    auto* s = C.Own(new TZaroType_OverloadedMethod(&C, "F", nullptr));
    member(s, {{zrtNormal, i32, nullptr}, {zrtNormal, i32, IntConst(ltInt32, 0)}}, nullptr);
    member(s, {{zrtNormal, i32, nullptr}, {zrtNormal, i64, IntConst(ltInt64, 0)}}, nullptr);
    member(s, {{zrtNormal, i64, nullptr}}, nullptr);
    TZaroType* a[] = {i32};
    // Members 0 and 1 match the Int32 exactly and each leave one default open, so neither is
    // better. The tie gives -1 rather than falling back to the Int64 member.
    EXPECT_EQ(s->GetMethodIndex(a, nullptr), -1);
    int calls = 0;
    // The hook is consulted when the lookup finds no single winner, and the member it returns is
    // translated back to its index. It captures calls by reference, so no lookup on s may follow
    // this block.
    s->OnFunctionNotFound = [&](TZaroType_OverloadedMethod* S, TZaroType_Method*, std::span<TZaroType* const>,
                                TZaroType*) {
      ++calls;
      return S->Member(2);
    };
    EXPECT_EQ(s->GetMethodIndex(a, nullptr), 2);
    EXPECT_EQ(calls, 1);
  }
}

TEST_F(Types2, OverloadSetMembership) {
  auto* s = C.Own(new TZaroType_OverloadedMethod(&C, "", nullptr));
  auto* byVal = Proc({{zrtNormal, C.T(ltInt32), nullptr}});
  auto* byRef = Proc({{zrtVar, C.T(ltInt32), nullptr}});
  // Left as a raw pointer because a successful AddMethod passes ownership to the set.
  TZaroGlobalVar* a = byVal->NewGlobalVar(uint64_t{1}, "", nullptr);
  s->AddMethod(a, false);
  // Held by the test because the first attempt to add it has to fail and leave it with the caller.
  std::unique_ptr<TZaroGlobalVar> b(byRef->NewGlobalVar(uint64_t{2}, "", nullptr));
  // Passing by value or by reference is not enough to tell two overloads apart, so the same Int32
  // parameter counts as a duplicate.
  EXPECT_EQ(MessageOf([&] { s->AddMethod(b.get(), false); }), "Duplicate declaration \"procedure(<Int32>)\"");
  s->AddMethod(Proc({{zrtNormal, C.T(ltInt64), nullptr}})->NewGlobalVar(uint64_t{3}, "", nullptr), false);
  EXPECT_EQ(s->GetAsString(), "Overloaded Method [2]");
  // Override: the old member leaves, the new one goes to the end.
  TZaroGlobalVar* old = s->OverrideMethod(b.get());
  EXPECT_EQ(old, a);
  delete old;
  // The set owns the new member by now, so release both gives up the test's claim and supplies the
  // pointer to compare. The list is then the Int64 overload followed by this one.
  EXPECT_EQ(s->Member(1), b.release());
  s->AddMethod(Proc({{zrtNormal, C.T(ltDouble), nullptr}})->NewGlobalVar(uint64_t{4}, "", nullptr), false);
  EXPECT_EQ(s->MemberCount(), 3);
  EXPECT_EQ(s->GetAsString(), "Overloaded Method [2]");
  // A method of object cannot join a set of plain routines, so obj stays with the test after both
  // refusals.
  std::unique_ptr<TZaroGlobalVar> obj(ObjProc({})->NewGlobalVar(uint64_t{5}, "", nullptr));
  EXPECT_EQ(MessageOf([&] { s->AddMethod(obj.get(), false); }), "Cannot mix static with non-static method overload");
  EXPECT_EQ(MessageOf([&] { s->addSubDeclaration(obj.get()); }), "It's impossible!");

  TZaroGlobalVar* five = IntConst(ltInt32, 5);
  TZaroGlobalVar* minus = IntConst(ltInt32, -1);
  std::unique_ptr<TZaroGlobalVar> sc(s->NewGlobalVar("", nullptr));
  EXPECT_FALSE(s->CanEvalConst(op_Index, sc.get(), five));
  EXPECT_TRUE(s->CanEvalConst(op_Index, sc.get(), minus));
  EXPECT_EQ(MessageOf([&] { s->EvalConst(op_Index, sc.get(), minus, {}); }),
            "Index out of range (index:-1, low:0, high:2)");
  // Indexing returns the member itself and not a copy, so the result must not be deleted here.
  EXPECT_EQ(s->EvalConst(op_Index, sc.get(), IntConst(ltInt32, 1), {}), s->Member(1));
}

TEST_F(Types2, Enumerations) {
  auto* e = C.Own(new TZaroType_Enum(&C, nullptr, "TColor", nullptr));
  // Members without an explicit value are numbered in sequence, so these three get 0, 1 and 2.
  e->AddMember("a");
  e->AddMember("b");
  e->AddMember("c");
  EXPECT_EQ(e->Range().Lo, 0);
  EXPECT_EQ(e->Range().Hi, 2);
  EXPECT_EQ(e->BaseType(), ltSmallEnum);
  EXPECT_EQ(e->GetAsString(), "(a=0, b=1, c=2)");
  EXPECT_EQ(e->VarToStringBody(nullptr),
            "type TEnumToString = private function(constref Arr; Index, Lo, Hi: SizeInt): string;\n"
            "begin Result := TEnumToString(_EnumToString)([string('a'), string('b'), string('c')], "
            "IntlOrd(Param0), 0, 2); end;");
  // An unknown name is looked up as -1 and then fails the ordinary range check, which explains the
  // value in the message.
  EXPECT_EQ(MessageOf([&] { e->NewGlobalVarStr("z", "", nullptr); }), "Out of type range (value:-1, low:0, high:2)");
  uint32_t seven = 7;
  // A value without a member is shown as the type name with the number. The unnamed enumeration
  // further down has no name to show and prints "InvalidEnum" instead.
  EXPECT_EQ(e->VarToString(&seven), "TColor(7)");
  // An explicit value may leave a gap. It raises the upper bound to 40, which no longer fits the
  // small form, so the base type changes on the existing type object.
  e->AddMember(40, "d");
  EXPECT_EQ(e->Range().Hi, 40);
  EXPECT_EQ(e->BaseType(), ltLargeEnum);
  EXPECT_EQ(e->GetSize(), 4);
  EXPECT_EQ(e->GetAsString(), "(a=0, b=1, c=2, d=40)");
  // Values must rise strictly, so repeating the last one is refused.
  EXPECT_EQ(MessageOf([&] { e->AddMember(40, "e"); }), "Expression is not a valid range");
  // Names are compared without regard to case, so "A" collides with "a". An empty name is rejected
  // with the same message.
  EXPECT_EQ(MessageOf([&] { e->AddMember(41, "A"); }), "Duplicate declaration \"A\"");
  EXPECT_EQ(MessageOf([&] { e->AddMember(41, ""); }), "Duplicate declaration \"\"");

  auto* x = C.Own(new TZaroType_Enum(&C, nullptr, "", nullptr));
  // Negative values are refused even for the first member. The first accepted value, 5, then
  // becomes the lower bound.
  EXPECT_EQ(MessageOf([&] { x->AddMember(-1, "x"); }), "Expression is not a valid range");
  x->AddMember(5, "x");
  EXPECT_EQ(x->Range().Lo, 5);
  std::unique_ptr<TZaroGlobalVar> k(x->NewGlobalVarStr("x", "", nullptr));
  EXPECT_EQ(k->GetAsInt(), 5);
  EXPECT_EQ(k->GetAsString(), "x");
  EXPECT_EQ(MessageOf([&] { x->AddMember(5, "y"); }), "Expression is not a valid range");
  seven = 7;
  EXPECT_EQ(x->VarToString(&seven), "InvalidEnum");
  // A huge value stores no dense list.
  x->AddMember(100000000, "far");
  EXPECT_EQ(x->Range().Hi, 100000000);

  auto* big = C.Own(new TZaroType_Enum(&C, nullptr, "", nullptr));
  // These 32 members take the values 0 to 31 and just fit the small form; the next one has value
  // 32 and tips the type over.
  for (int i = 0; i < 32; ++i) big->AddMember("m" + std::to_string(i));
  EXPECT_EQ(big->BaseType(), ltSmallEnum);
  big->AddMember("m32");
  EXPECT_EQ(big->BaseType(), ltLargeEnum);

  // Enum + Int32 folds to the enumeration without a range check.
  std::unique_ptr<TZaroGlobalVar> c2(e->NewGlobalVar(2, "", nullptr));
  // 2 + 1 gives 3, a value that has no member in this enumeration, and the result still carries
  // its type.
  std::unique_ptr<TZaroGlobalVar> sum(e->EvalConst(op_Plus, c2.get(), IntConst(ltInt32, 1), {}));
  ASSERT_NE(sum, nullptr);
  EXPECT_EQ(sum->VarType, e);
  EXPECT_EQ(sum->GetAsInt(), 3);
  EXPECT_EQ(c2->VarType, e);
}

TEST_F(Types2, Booleans) {
  TZaroType* b = C.T(ltBoolean);
  EXPECT_EQ(b->GetAsString(), "(False=0, True=1)");
  // The cast reaches the overload that takes a number. A nonzero value is normalised, so 5 is
  // stored as 1, and the text "7" below ends the same way.
  std::unique_ptr<TZaroGlobalVar> k(static_cast<TZaroType_Boolean*>(b)->NewGlobalVar(5, "", nullptr));
  EXPECT_EQ(k->GetAsInt(), 1);
  std::unique_ptr<TZaroGlobalVar> k2(b->NewGlobalVarStr("True", "", nullptr));
  EXPECT_EQ(k2->GetAsInt(), 1);
  std::unique_ptr<TZaroGlobalVar> k3(b->NewGlobalVarStr("7", "", nullptr));
  EXPECT_EQ(k3->GetAsInt(), 1);
  // Points at raw storage that skipped the normalisation, so the odd value is shown next to the
  // name.
  uint8_t two = 2;
  EXPECT_EQ(b->VarToString(&two), "True(2)");

  struct Case {
    EZaroBaseType T;
    const char* Text;
    // All is the number stored for true, with each bit of the given size set: 255 for one byte,
    // 65535 for two.
    int64_t Size, All;
  };
  const Case cases[] = {{ltByteBool, "False..True(255)", 1, 255},
                        {ltWordBool, "False..True(65535)", 2, 65535},
                        {ltLongBool, "False..True(4294967295)", 4, 4294967295LL}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Text);
    TZaroType* t = C.T(c.T);
    EXPECT_EQ(t->GetAsString(), c.Text);
    EXPECT_EQ(t->GetSize(), c.Size);
    std::unique_ptr<TZaroGlobalVar> v(t->NewGlobalVarStr("7", "", nullptr));
    // The text "7" is kept neither as 7 nor as 1: for these types a nonzero value becomes the full
    // bit pattern.
    EXPECT_EQ(v->GetAsInt(), c.All);
  }
  uint32_t all = 4294967295u, zero = 0;
  EXPECT_EQ(C.T(ltLongBool)->VarToString(&all), "True(4294967295)");
  EXPECT_EQ(C.T(ltLongBool)->VarToString(&zero), "False");
}

TEST_F(Types2, Subranges) {
  auto* s = C.Own(new TZaroType_SubRange({1, 10}, &C, nullptr, "", nullptr));
  // With no base type given, a signed type that holds both bounds is picked. 1..10 fits Int8,
  // while 0..255 below goes to Int16 since 255 exceeds the Int8 limit of 127.
  EXPECT_EQ(s->VarType(), C.T(ltInt8));
  EXPECT_EQ(s->GetAsString(), "1..10");
  EXPECT_EQ(s->GetSize(), 1);
  EXPECT_EQ(MessageOf([&] { s->NewGlobalVarStr("11", "", nullptr); }),
            "Out of type range (value:11, low:1, high:10)");
  auto* wide = C.Own(new TZaroType_SubRange({0, 255}, &C, nullptr, "", nullptr));
  EXPECT_EQ(wide->VarType(), C.T(ltInt16));
  // With a character base the bounds are printed as characters rather than as numbers.
  auto* chars = C.Own(new TZaroType_SubRange({'a', 'z'}, &C, C.T(ltAnsiChar), "", nullptr));
  EXPECT_EQ(chars->GetAsString(), "a..z");
  TZaroGlobalVar* lo = s->VarLo();
  ASSERT_NE(lo, nullptr);
  // The bounds are constants of the subrange itself, not of its underlying integer type.
  EXPECT_EQ(lo->VarType, s);
  EXPECT_EQ(lo->GetAsInt(), 1);
  EXPECT_EQ(s->VarHi()->GetAsInt(), 10);
  EXPECT_EQ(s->VarToStringBody(nullptr), "");
}

TEST_F(Types2, Sets) {
  // The pair brackets the limit of the small form: an upper bound of 31 fits in 32 bits and 4
  // bytes, while 32 needs the large form with its fixed 32 bytes.
  auto* r31 = C.Own(new TZaroType_SubRange({0, 31}, &C, C.T(ltUInt8), "", nullptr));
  auto* r32 = C.Own(new TZaroType_SubRange({0, 32}, &C, C.T(ltUInt8), "", nullptr));
  auto* small = C.Own(new TZaroType_Set(r31, &C, "", nullptr));
  auto* large = C.Own(new TZaroType_Set(r32, &C, "", nullptr));
  EXPECT_EQ(small->BaseType(), ltSmallSet);
  EXPECT_EQ(small->GetSize(), 4);
  EXPECT_EQ(large->BaseType(), ltLargeSet);
  EXPECT_EQ(large->GetSize(), 32);
  EXPECT_EQ(small->GetAsString(), "set of 0..31");
  auto* neg = C.Own(new TZaroType_SubRange({-1, 10}, &C, nullptr, "", nullptr));
  // The element range is checked while the set type is constructed, and the message names the
  // offending bound: -1 here, 256 in the next case.
  EXPECT_EQ(MessageOf([&] { TZaroType_Set x(neg, &C, "", nullptr); }), "Out of type range (value:-1, low:0, high:255)");
  auto* over = C.Own(new TZaroType_SubRange({0, 256}, &C, nullptr, "", nullptr));
  EXPECT_EQ(MessageOf([&] { TZaroType_Set x(over, &C, "", nullptr); }),
            "Out of type range (value:256, low:0, high:255)");

  // The input lists element values and is not a bit mask. Element n sets bit n, so 1 and 31 set
  // the second and the topmost bit.
  const uint8_t ok[] = {1, 31};
  std::unique_ptr<TZaroGlobalVar> v(small->NewGlobalVar(ok, "", nullptr));
  uint32_t bits;
  std::memcpy(&bits, v->Ptr(), 4);
  EXPECT_EQ(bits, (1u << 1) | (1u << 31));
  const uint8_t bad[] = {1, 33};
  // The delete frees the constant should the call return one, so a failing expectation does not
  // leak as well.
  EXPECT_EQ(MessageOf([&] { delete small->NewGlobalVar(bad, "", nullptr); }),
            "Out of type range (value:33, low:0, high:31)");
  auto* r255 = C.Own(new TZaroType_SubRange({0, 255}, &C, C.T(ltUInt8), "", nullptr));
  auto* full = C.Own(new TZaroType_Set(r255, &C, "", nullptr));
  const uint8_t ends[] = {0, 255};
  std::unique_ptr<TZaroGlobalVar> f(full->NewGlobalVar(ends, "", nullptr));
  auto* bytes = static_cast<uint8_t*>(f->Ptr());
  EXPECT_EQ(bytes[0], 1);
  // Element 255 lies in byte 255 / 8 = 31 at bit 255 % 8 = 7, which is 0x80.
  EXPECT_EQ(bytes[31], 0x80);

  auto* r5 = C.Own(new TZaroType_SubRange({0, 5}, &C, C.T(ltUInt8), "", nullptr));
  auto* s5 = C.Own(new TZaroType_Set(r5, &C, "", nullptr));
  uint32_t v13 = (1u << 1) | (1u << 3), none = 0;
  EXPECT_EQ(s5->VarToString(&v13), "[1, 3]");
  EXPECT_EQ(s5->VarToString(&none), "[]");
}

TEST_F(Types2, RecordLayoutTable) {
  auto* inner = C.Own(new TZaroType_Record(&C, nullptr, "", nullptr));
  inner->AddField(C.T(ltInt32), "i", 8);
  auto* r31 = C.Own(new TZaroType_SubRange({0, 31}, &C, C.T(ltUInt8), "", nullptr));
  auto* r255 = C.Own(new TZaroType_SubRange({0, 255}, &C, C.T(ltUInt8), "", nullptr));
  auto* smallSet = C.Own(new TZaroType_Set(r31, &C, "", nullptr));
  auto* largeSet = C.Own(new TZaroType_Set(r255, &C, "", nullptr));
  struct Case {
    uint16_t Pack;
    TZaroType* Second;
    // The first field is a single byte at offset 0, so the second offset shows the alignment in
    // effect: the smaller of the type's own and the pack value. Double at pack 4 starts at 4, ends
    // at 12 and needs no tail padding.
    int64_t Off, Size, Align;
  };
  // Offsets and sizes agree with gcc's layout of the same C structs under
  // #pragma pack(N) (Extended aside: its C size is 16).
  const Case cases[] = {
      {8, C.T(ltDouble), 8, 16, 8},  {1, C.T(ltDouble), 1, 9, 1},    {4, C.T(ltDouble), 4, 12, 4},
      {8, C.T(ltInt16), 2, 4, 2},    {8, C.T(ltExtended), 8, 24, 8}, {8, C.T(ltCurrency), 8, 16, 8},
      {8, inner, 4, 8, 4},           {8, largeSet, 1, 33, 1},        {8, smallSet, 4, 8, 4},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Second->GetAsString() + " pack " + std::to_string(c.Pack));
    TZaroType_Record r(&C, nullptr, "", nullptr);
    r.AddField(C.T(ltUInt8), "a", c.Pack);
    r.AddField(c.Second, "b", c.Pack);
    EXPECT_EQ(r.FieldMap().FieldAt(0).Offset, 0);
    EXPECT_EQ(r.FieldMap().FieldAt(1).Offset, c.Off);
    EXPECT_EQ(r.GetSize(), c.Size);
    EXPECT_EQ(r.Alignment(), c.Align);
  }
  TZaroType_Record empty(&C, nullptr, "", nullptr);
  // A record without fields reports -1 rather than 0, so callers must not treat the size as a byte
  // count before a field exists.
  EXPECT_EQ(empty.GetSize(), -1);
  EXPECT_EQ(empty.GetAsString(), "record end");
  TZaroType_Record xy(&C, nullptr, "", nullptr);
  xy.AddField(C.T(ltInt32), "X", 8);
  xy.AddField(C.T(ltDouble), "Y", 8);
  EXPECT_EQ(xy.GetAsString(), "record [0]X: Int32; [8]Y: Double; end");
  EXPECT_EQ(MessageOf([&] { xy.AddField(C.T(ltInt32), "X", 8); }), "Duplicate declaration \"X\"");
  TZaroType_Record pad(&C, nullptr, "", nullptr);
  pad.AddField(C.T(ltUInt8), "a", 8);
  pad.AddField(C.T(ltInt32), "b", 8);
  // Padding is the size minus the sum of the field sizes: 8 - (1 + 4) = 3.
  EXPECT_EQ(pad.GetPadding(), 3);

  // A field starting at 65536 or later is refused.
  TZaroType_Record huge(&C, nullptr, "", nullptr);
  auto* block = C.Own(new TZaroType_Record(&C, nullptr, "", nullptr));
  // 8192 fields of 8 bytes at pack 1 make exactly 65536 bytes, the first offset past the limit.
  for (int i = 0; i < 8192; ++i) block->AddField(C.T(ltInt64), "f" + std::to_string(i), 1);
  EXPECT_EQ(block->GetSize(), 65536);
  // The limit applies to where a field starts and not to its size, so this block is accepted at
  // offset 0 and the one-byte field after it is refused.
  huge.AddField(block, "a", 1);
  EXPECT_EQ(MessageOf([&] { huge.AddField(C.T(ltUInt8), "b", 1); }), "Out of type range (value:65536, low:0, high:65535)");

  TZaroType_Union u(&C, nullptr, "", nullptr);
  u.AddField(C.T(ltInt32), "a", 8);
  u.AddField(C.T(ltDouble), "b", 8);
  EXPECT_EQ(u.GetSize(), 8);
  EXPECT_EQ(u.FieldMap().FieldAt(1).Offset, 0);
  EXPECT_EQ(u.GetAsString(), "union a: Int32; b: Double; end");
  // The fields overlap, so the same subtraction goes below zero: 8 - (4 + 8) = -4.
  EXPECT_EQ(u.GetPadding(), -4);

  // Text of a value.
  TZaroType_Record ab(&C, nullptr, "", nullptr);
  ab.AddField(C.T(ltInt32), "a", 8);
  ab.AddField(C.T(ltInt32), "b", 8);
  // Two adjacent Int32 values have the layout of this record, with fields at offsets 0 and 4, so
  // the array can be read as one.
  int32_t vals[2] = {1, 2};
  EXPECT_EQ(ab.VarToString(vals), "{a = 1, b = 2}");
}

}  // namespace
}  // namespace vantrel
