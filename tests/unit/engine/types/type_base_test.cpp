// The type base class: sizes, integer base types, values as text and
// integers, initialisation and finalisation, identity, copies, members, the
// base type table and the bound constants.
#include <cstring>

#include "engine/types/ordinal_types.h"
#include "types_test_util.h"

namespace vantrel::test {
namespace {

// Asks the type base class and a few simple descendants for sizes, conversions, identity and
// members, and compares the answers with fixed tables and values. Each test gets a new compiler,
// which supplies the loaded base types and keeps the cached bound constants. Types made as locals
// may carry members: a successful addSubDeclaration hands the member over to the type, while a
// refused one remains the caller's to delete. The later tests replace a global evaluation hook,
// clear and reuse the compiler, and reach members through the name of a type.
class TypeBaseTest : public ::testing::Test {
 protected:
  TestCompiler C;
};

// Size, initialisation and finalisation of a plain type of every base type.
struct BaseTypeRow {
  EZaroBaseType Type;
  // In bytes; -1 means that the base type alone does not settle the size, as for records, unions
  // and static arrays.
  int64_t Size;
  bool Init;
  bool Final;
};
// Initialisation and finalisation are separate answers: sets have to be initialised but leave
// nothing to release, while strings, variants and dynamic arrays need both.
const BaseTypeRow kBaseTypeRows[] = {
    {ltUnknown, -1, false, false},      {ltUInt8, 1, false, false},         {ltInt8, 1, false, false},
    {ltUInt16, 2, false, false},        {ltInt16, 2, false, false},         {ltUInt32, 4, false, false},
    {ltInt32, 4, false, false},         {ltUInt64, 8, false, false},        {ltInt64, 8, false, false},
    {ltCurrency, 8, false, false},      {ltSingle, 4, false, false},        {ltDouble, 8, false, false},
    {ltExtended, 10, false, false},     {ltBoolean, 1, false, false},       {ltByteBool, 1, false, false},
    {ltWordBool, 2, false, false},      {ltLongBool, 4, false, false},      {ltAnsiChar, 1, false, false},
    {ltWideChar, 2, false, false},      {ltShortString, 256, false, false}, {ltAnsiString, 8, true, true},
    {ltWideString, 8, true, true},      {ltUnicodeString, 8, true, true},   {ltVariant, 24, true, true},
    {ltSmallEnum, 4, false, false},     {ltLargeEnum, 4, false, false},     {ltSmallSet, 4, true, false},
    {ltLargeSet, 32, true, false},      {ltPointer, 8, false, false},       {ltRecord, -1, false, false},
    {ltUnion, -1, false, false},        {ltDynArray, 8, true, true},        {ltStaticArray, -1, false, false},
    {ltScriptMethod, 8, false, false},  {ltImportedMethod, 8, false, false},
};
// Stops the build when a base type is added without a row here. It compares only the number of
// rows, so a type listed twice in place of another would pass.
static_assert(std::size(kBaseTypeRows) == kZaroBaseTypeCount);

TEST_F(TypeBaseTest, SizesInitialisationFinalisation) {
  for (const BaseTypeRow& r : kBaseTypeRows) {
    TZaroType t(r.Type, &C, "", nullptr);
    // Names the base type in each failure message; otherwise a failed row of the loop could not be
    // told from the others.
    SCOPED_TRACE(ZaroTypeToString(r.Type));
    EXPECT_EQ(t.GetSize(), r.Size);
    EXPECT_EQ(t.GetSize(), r.Size);  // the cached answer stays
    EXPECT_EQ(t.GetInitialization(), r.Init);
    EXPECT_EQ(t.GetFinalization(), r.Final);
    EXPECT_EQ(t.GetAsString(), ZaroTypeToString(r.Type));
    EXPECT_EQ(t.GetPadding(), 0);
  }
  // Records and arrays with a size of their own: both.
  for (EZaroBaseType b : {ltRecord, ltUnion, ltStaticArray}) {
    TFixedSizeType t(b, 12, &C, "R");
    EXPECT_TRUE(t.GetInitialization());
    EXPECT_TRUE(t.GetFinalization());
  }
  // Size decides for records: 12 bytes need both steps, 0 bytes have nothing to set up or release,
  // and the unknown size of a plain ltRecord in the table above gives neither.
  TFixedSizeType empty(ltRecord, 0, &C, "E");
  EXPECT_FALSE(empty.GetInitialization());
  EXPECT_FALSE(empty.GetFinalization());
}

TEST_F(TypeBaseTest, BaseIntegerTypes) {
  struct Case {
    // Int is the unsigned or signed integer type of the same width that stands for the value, such
    // as ltUInt16 for a WideChar, or ltUnknown where there is none.
    EZaroBaseType Type, Int;
  } cases[] = {
      {ltUInt8, ltUInt8},      {ltInt64, ltInt64},       {ltWideChar, ltUInt16},   {ltAnsiChar, ltUInt8},
      {ltLongBool, ltUInt32},  {ltBoolean, ltUInt8},     {ltWordBool, ltUInt16},   {ltSmallEnum, ltUInt32},
      {ltLargeEnum, ltUInt32}, {ltSingle, ltUnknown},    {ltCurrency, ltUnknown},  {ltPointer, ltUnknown},
      {ltVariant, ltUnknown},  {ltSmallSet, ltUnknown},  {ltAnsiString, ltUnknown},
  };
  for (const Case& c : cases) {
    TZaroType t(c.Type, &C, "", nullptr);
    EXPECT_EQ(t.GetBaseIntType(), c.Int) << ZaroTypeToString(c.Type);
    // A type counts as ordinal exactly when it has an integer base type.
    EXPECT_EQ(t.IsOrdinal(false), c.Int != ltUnknown);
  }
  TZaroType p(ltPointer, &C, "", nullptr);
  EXPECT_FALSE(p.IsOrdinal(false));
  // The argument lets pointers count as ordinal too; they still have no integer base type.
  EXPECT_TRUE(p.IsOrdinal(true));
}

TEST_F(TypeBaseTest, ValuesAsIntegers) {
  // This is 2^63+1, more than a signed 64-bit value can hold. The bits are kept, so the result is
  // negative: -2^63+1.
  uint64_t top = 0x8000000000000001ull;
  EXPECT_EQ(C.T(ltUInt64)->VarToInt(&top), static_cast<int64_t>(top));
  EXPECT_LT(C.T(ltUInt64)->VarToInt(&top), 0);
  double d = 3.0;
  // Types without an integer reading answer -1. The value 3.0 is not converted, and a caller
  // cannot tell this answer from a real -1, such as the Int8 below.
  EXPECT_EQ(C.T(ltDouble)->VarToInt(&d), -1);
  // A null pointer reads as 0 and is not followed.
  EXPECT_EQ(C.T(ltInt32)->VarToInt(nullptr), 0);
  uint8_t b = 0xFF;
  // The same byte 0xFF read twice: zero-extended to 255 as UInt8, sign-extended to -1 as Int8. The
  // 32-bit pair below does the same with 0xFFFFFFFF.
  EXPECT_EQ(C.T(ltUInt8)->VarToInt(&b), 255);
  EXPECT_EQ(C.T(ltInt8)->VarToInt(&b), -1);
  uint32_t u = 0xFFFFFFFFu;
  EXPECT_EQ(C.T(ltUInt32)->VarToInt(&u), 4294967295LL);
  EXPECT_EQ(C.T(ltInt32)->VarToInt(&u), -1);
  char16_t w = 0xFFFE;
  EXPECT_EQ(C.T(ltWideChar)->VarToInt(&w), 0xFFFE);
}

TEST_F(TypeBaseTest, ValuesAsText) {
  // With no value to show, the text is the type's name and a nil mark.
  EXPECT_EQ(C.T(ltInt32)->VarToString(nullptr), "Int32 (nil)");
  int32_t v = -17;
  EXPECT_EQ(C.T(ltInt32)->VarToString(&v), "-17");
  // No to-string routine: the display name and the pointer text.
  TFixedSizeType rec(ltRecord, 8, &C, "R");
  uint64_t p = 0xABC0;
  // The eight bytes of the value are read as a pointer and printed in hex. When they are all zero,
  // the text is nil, as in the next case.
  EXPECT_EQ(rec.VarToString(&p), "Record (0xABC0)");
  uint64_t zero = 0;
  EXPECT_EQ(rec.VarToString(&zero), "Record (nil)");
  EXPECT_EQ(rec.VarToStringBody(nullptr), "");
}

TEST_F(TypeBaseTest, Identity) {
  // Same TypeId, base type, size and name, different classes.
  TZaroType plain(ltInt32, &C, "", nullptr);
  TZaroType_Int32 cls(&C, "", nullptr);
  // With true the classes may differ, and base type, size and TypeId decide; with false the class
  // has to match as well.
  EXPECT_TRUE(plain.Equals(&cls, true));
  EXPECT_FALSE(plain.Equals(&cls, false));
  // Two of one class made apart.
  TZaroType_Int32 other(&C, "x", nullptr);
  // One is unnamed and the other is called "x", yet they are equal: the name of a type takes no
  // part in the comparison.
  EXPECT_TRUE(cls.Equals(&other, false));
  EXPECT_TRUE(cls.Equals(&other, true));
  // A different TypeId alone is enough to make two types of one class unequal.
  other.TypeId = 5;
  EXPECT_FALSE(cls.Equals(&other, true));
  EXPECT_FALSE(cls.Equals(nullptr, true));
  EXPECT_TRUE(cls.Equals(&cls, false));
  TZaroType_UInt32 u(&C, "", nullptr);
  EXPECT_FALSE(cls.Equals(&u, true));  // base types differ
  TZaroType wide(ltInt32, &C, "", nullptr);
  // Same base type as `wide`, but 8 bytes instead of 4.
  TFixedSizeType big(ltInt32, 8, &C, "");
  EXPECT_FALSE(wide.Equals(&big, true));  // sizes differ
}

TEST_F(TypeBaseTest, CopiesAndTheirMembers) {
  TZaroType_Int32 t(&C, "T", nullptr);
  t.TypeId = 77;
  // A shallow copy uses the original's member list itself; a deep copy gets its own list with the
  // original's as parent. TypeId, class and name are carried over in both.
  std::unique_ptr<TZaroType> shallow(t.CreateCopy(false));
  std::unique_ptr<TZaroType> deep(t.CreateCopy(true));
  EXPECT_EQ(shallow->TypeId, 77);
  EXPECT_EQ(deep->TypeId, 77);
  EXPECT_EQ(shallow->GetClass(), t.GetClass());
  EXPECT_TRUE(deep->Equals(&t, false));
  EXPECT_EQ(shallow->Name(), "T");

  // Added after both copies were made, to show that they refer to the original's list and did not
  // take a snapshot of it.
  t.addSubDeclaration(new TZaroGlobalVar(&t, true, true, "later", nullptr, nullptr));
  EXPECT_TRUE(shallow->HasSubDeclaration("later", bFalse));
  // Not in the deep copy's own list, so it is missed without the parent search and found with it.
  EXPECT_FALSE(deep->HasSubDeclaration("later", bFalse));
  EXPECT_TRUE(deep->HasSubDeclaration("later", bTrue));

  deep->addSubDeclaration(new TZaroGlobalVar(&t, true, true, "own", nullptr, nullptr));
  // The link goes one way: a member of the deep copy does not appear in the original, even when
  // parents are searched.
  EXPECT_FALSE(t.HasSubDeclaration("own", bTrue));
  EXPECT_TRUE(deep->HasChild("own"));
  EXPECT_TRUE(shallow->HasChild("later"));
}

TEST_F(TypeBaseTest, Members) {
  TZaroType m(ltImportedMethod, &C, "", nullptr);  // outlives the members typed with it
  TZaroType_Int32 t(&C, "T", nullptr);
  // An Int32 has no members of its own accord; the answer changes as soon as one is added.
  EXPECT_FALSE(t.CanHaveChild());
  t.addSubDeclaration(new TZaroGlobalVar(&t, true, true, "x", nullptr, nullptr));
  EXPECT_TRUE(t.CanHaveChild());
  EXPECT_TRUE(t.HasChild("X"));
  auto* dup = new TZaroGlobalVar(&t, true, true, "x", nullptr, nullptr);
  EXPECT_EQ(MessageOf([&] { t.addSubDeclaration(dup); }), "Duplicate declaration \"x\"");
  // The refused member did not pass to the type, so it has to be freed here. The same goes for
  // notVar below.
  delete dup;
  auto* notVar = new TZaroType(ltInt32, &C, "sub", nullptr);
  // A named declaration must be a variable to become a member; a named type is turned away with
  // this error.
  EXPECT_EQ(MessageOf([&] { t.addSubDeclaration(notVar); }), "It's impossible!");
  delete notVar;
  // Unnamed declarations go in without tests.
  EXPECT_GE(t.addSubDeclaration(new TZaroType(ltInt32, &C, "", nullptr)), 0);

  TZaroType plain(ltInt32, &C, "", nullptr);
  // The base class has no conversion from text; only descendants that supply one can make a
  // constant this way.
  EXPECT_EQ(MessageOf([&] { plain.NewGlobalVarStr("1", "", nullptr); }), "It's impossible!");

  // A readable native-routine member folds; anything else does not.
  auto* routine = new TZaroGlobalVar(&m, true, true, "routine", nullptr, nullptr);
  // Being of a native-routine type is not enough: the variable also has to be marked constant to
  // count as a constant child.
  routine->SetConstant(true);
  t.addSubDeclaration(routine);
  EXPECT_TRUE(t.HasConstantChild(nullptr, "ROUTINE"));
  EXPECT_FALSE(t.HasConstantChild(nullptr, "x"));
  EXPECT_FALSE(t.HasConstantChild(nullptr, "none"));
}

EZaroBaseType CountingRes(EOperator Op, EZaroBaseType L, EZaroBaseType R);
// Kept at file level because the hook is a plain function and cannot carry state of its own.
int g_baseResCalls = 0;
EZaroBaseType CountingRes(EOperator Op, EZaroBaseType L, EZaroBaseType R) {
  ++g_baseResCalls;
  // Passes the question on, so evaluation behaves as usual while the calls are counted.
  return ZAROEVAL_GETRES(Op, L, R);
}

TEST_F(TypeBaseTest, HasChildWithoutMembersAsksNothing) {
  THookGuard guard;
  GETEVALRES = &CountingRes;
  // The counter is shared by the whole program, so it is set back before the part that is
  // measured.
  g_baseResCalls = 0;
  EXPECT_FALSE(C.T(ltInt32)->HasChild("x"));
  // Without a compiler there are no base types to consult, so the answer has to come from the
  // empty member list alone.
  TZaroType noCompiler(ltRecord, nullptr, "", nullptr);
  EXPECT_FALSE(noCompiler.HasChild("x"));
  // Searching for a child in a type without members must not set off an evaluation, neither with a
  // compiler nor without one.
  EXPECT_EQ(g_baseResCalls, 0);
}

TEST_F(TypeBaseTest, BaseTypeTable) {
  const EZaroBaseType loaded[] = {ltUInt8,  ltInt8,   ltUInt16,   ltInt16,    ltUInt32,   ltInt32,
                                  ltUInt64, ltInt64,  ltSingle,   ltDouble,   ltCurrency, ltExtended,
                                  ltAnsiChar, ltWideChar, ltVariant, ltPointer};
  // Runs over the whole enumeration and not just the loaded list, so any other entry that happens
  // to be set is held to the same rules.
  for (std::size_t i = 0; i < kZaroBaseTypeCount; ++i) {
    auto b = static_cast<EZaroBaseType>(i);
    bool expected = std::find(std::begin(loaded), std::end(loaded), b) != std::end(loaded);
    TZaroType* t = C.BaseTypes[b];
    // The entries of the classes here are set; the others follow with
    // their classes (ltUnknown never has one).
    if (expected) {
      EXPECT_NE(t, nullptr) << ZaroTypeToString(b);
    }
    if (b == ltUnknown) {
      EXPECT_EQ(t, nullptr);
    }
    if (t == nullptr) continue;
    EXPECT_EQ(t->Name(), ZaroTypeToString(b));
    EXPECT_EQ(t->BaseType(), b);
    EXPECT_EQ(t->Compiler(), &C);
    // The table's types are not linked into a declaration list.
    EXPECT_EQ(t->DeclarationList(), nullptr);
  }
  EXPECT_NE(dynamic_cast<TZaroType_Pointer*>(C.T(ltPointer)), nullptr);
  // The pointer type in the table is the untyped one: it names no target type and is not constant.
  EXPECT_EQ(static_cast<TZaroType_Pointer*>(C.T(ltPointer))->PType, nullptr);
  EXPECT_FALSE(static_cast<TZaroType_Pointer*>(C.T(ltPointer))->PConst);
  // Found by name without regard to case, as the entry itself is called "Int32". An unknown name
  // gives null, not an error.
  EXPECT_EQ(C.GetBaseType("int32"), C.T(ltInt32));
  EXPECT_EQ(C.GetBaseType("NoSuchType"), nullptr);
}

TEST_F(TypeBaseTest, BoundConstants) {
  TZaroGlobalVar* lo = C.T(ltInt8)->VarLo();
  TZaroGlobalVar* hi = C.T(ltInt8)->VarHi();
  ASSERT_NE(lo, nullptr);
  ASSERT_NE(hi, nullptr);
  EXPECT_EQ(lo->GetAsInt(), -128);
  EXPECT_EQ(hi->GetAsInt(), 127);
  EXPECT_EQ(lo->VarType, C.T(ltInt8));
  EXPECT_TRUE(lo->GetConstant());
  // The constant belongs to the compiler, although the type hands it out; callers must not delete
  // it.
  EXPECT_EQ(lo->DeclarationList(), C.ManagedDeclarations);
  EXPECT_EQ(C.T(ltInt8)->VarLo(), lo);  // cached
  // The highest UInt64 does not fit the signed result, so its 64 set bits read as -1.
  EXPECT_EQ(C.T(ltUInt64)->VarHi()->GetAsInt(), -1);  // all bits set
  EXPECT_EQ(C.T(ltWideChar)->VarHi()->GetAsInt(), 65535);
  // Floating-point types have no bound constants. An ordinal type without a compiler has none
  // either, as there is nothing to own them.
  EXPECT_EQ(C.T(ltDouble)->VarLo(), nullptr);
  TZaroType_Int8 loose(nullptr, "", nullptr);
  EXPECT_EQ(loose.VarLo(), nullptr);

  // A compiler used again after Clear gives live constants.
  C.Clear();
  // Clear drops the declared types and constants, so they have to be declared again before T is
  // asked. The earlier lo and hi must not be used from here on; the new constant has to sit in the
  // current list.
  C.DeclareGlobals();
  TZaroGlobalVar* lo2 = C.T(ltInt8)->VarLo();
  ASSERT_NE(lo2, nullptr);
  EXPECT_EQ(lo2->GetAsInt(), -128);
  EXPECT_EQ(lo2->DeclarationList(), C.ManagedDeclarations);
  EXPECT_EQ(C.T(ltInt8)->VarHi()->GetAsInt(), 127);
}

TEST_F(TypeBaseTest, TypeOfType) {
  TZaroType_Int32 named(&C, "TMyInt", nullptr);
  named.addSubDeclaration(new TZaroGlobalVar(&named, true, true, "member", nullptr, nullptr));
  TZaroType_Type tt(&named, &C, "", nullptr);
  EXPECT_EQ(tt.BaseType(), ltUnknown);
  EXPECT_EQ(tt.TType(), &named);
  // Shows the base type's text of the type it stands for, not the declared name TMyInt.
  EXPECT_EQ(tt.GetAsString(), "Int32");
  // The member belongs to `named`; the type of its name reaches it only by searching the parent
  // list.
  EXPECT_TRUE(tt.HasSubDeclaration("member", bTrue));
  // A type name is not a value, so operators on it have no result type.
  EXPECT_EQ(tt.EvalRes(op_Plus, C.T(ltInt32), EZaroEvalFlags{}), nullptr);
  std::unique_ptr<TZaroType> copy(tt.CreateCopy(true));
  ASSERT_NE(dynamic_cast<TZaroType_Type*>(copy.get()), nullptr);
  // Even a deep copy refers to the same named type and does not duplicate it.
  EXPECT_EQ(static_cast<TZaroType_Type*>(copy.get())->TType(), &named);
  EXPECT_TRUE(copy->HasSubDeclaration("member", bTrue));
  TZaroType_Type none(nullptr, &C, "", nullptr);
  EXPECT_EQ(none.GetAsString(), "");
}

TEST_F(TypeBaseTest, MembersOfAnEnumerationThroughItsTypeName) {
  auto* e = static_cast<TZaroType_Enum*>(C.AddManagedType(new TZaroType_Enum(&C, nullptr, "TColor", nullptr)));
  e->AddMember("Red");
  e->AddMember("Green");
  TZaroGlobalVar* tv = C.GetTypeVar(e);
  // For an enumeration the variable of a type name gets a class of its own that resolves members
  // after the dot. Int32 gets one without it, as the check below shows.
  auto* te = dynamic_cast<TZaroType_TypeEnum*>(tv->VarType);
  ASSERT_NE(te, nullptr);
  EXPECT_EQ(te->TType(), e);
  EXPECT_EQ(dynamic_cast<TZaroType_TypeEnum*>(C.GetTypeVar(ltInt32)->VarType), nullptr);
  EXPECT_TRUE(te->CanHaveChild());
  EXPECT_TRUE(te->HasChild("GREEN"));
  EXPECT_TRUE(te->HasConstantChild(nullptr, "red"));
  EXPECT_FALSE(te->HasChild("Blue"));
  TFieldName green(C, "Green"), blue(C, "Blue");
  // The result is the enumeration itself, since TColor.Green is a value of TColor.
  EXPECT_EQ(te->EvalRes(op_Dot, green.Var(), {}), e);
  // Makes a new constant for the caller to free, unlike the variables the compiler caches.
  std::unique_ptr<TZaroGlobalVar> g(te->EvalConst(op_Dot, tv, green.Var(), {}));
  ASSERT_NE(g, nullptr);
  EXPECT_EQ(g->VarType, e);
  // Members count from 0 in the order they were added: Red is 0, Green is 1.
  EXPECT_EQ(g->GetAsInt(), 1);
  EXPECT_TRUE(g->GetConstant());
  // HasChild only says no to an unknown member; evaluating it raises an error that names it.
  EXPECT_EQ(MessageOf([&] { te->EvalConst(op_Dot, tv, blue.Var(), {}); }), "Unknown declaration \"Blue\"");
  std::unique_ptr<TZaroType> copy(te->CreateCopy(false));
  EXPECT_NE(dynamic_cast<TZaroType_TypeEnum*>(copy.get()), nullptr);
}

TEST_F(TypeBaseTest, SmallRoutines) {
  TZaroTypeArray a = GETTYPEARRAY({C.T(ltInt8), C.T(ltDouble)});
  ASSERT_EQ(a.size(), 2u);
  EXPECT_EQ(a[1], C.T(ltDouble));
  // Null is a valid question here and gets the same answer as a type that is no method.
  EXPECT_FALSE(METHODOFOBJECT(nullptr));
  EXPECT_FALSE(METHODOFOBJECT(C.T(ltInt32)));
  // The plain operator behind a compound one can depend on the left type: /= becomes op_DIV for
  // Int32 but op_Divide for Currency.
  EXPECT_EQ(RESOLVECOMPOUNDOP(op_AssignDiv, C.T(ltInt32)), op_DIV);
  EXPECT_EQ(RESOLVECOMPOUNDOP(op_AssignDiv, C.T(ltCurrency)), op_Divide);
  // For += the type makes no difference, so null is accepted. An operator that is not compound has
  // nothing to resolve and gives op_Unknown.
  EXPECT_EQ(RESOLVECOMPOUNDOP(op_AssignPlus, nullptr), op_Plus);
  EXPECT_EQ(RESOLVECOMPOUNDOP(op_Plus, nullptr), op_Unknown);
}

}  // namespace
}  // namespace vantrel::test
