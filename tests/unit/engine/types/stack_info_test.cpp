// Frames and scopes: sizes, declarations, `with` entries, temporaries, name
// maps, the declaration-forwarding and the empty frame.
#include <string>
#include <vector>

#include "types_test_util.h"

namespace vantrel::test {
namespace {

// Builds frames by hand on one compiler and checks how variables, temporaries and `with` entries
// take storage and answer lookups by name. The fixture keeps the compiler as a member, so it
// outlives each test body's frames, maps and types that point to it. Most tests fill a frame,
// provoke a refusal through MessageOf, which hands back the error text, and then check that the
// frame still answers as before. Names match without regard to case; the flags of a lookup decide
// whether enclosing frames and open `with` entries are searched too.
class StackInfoTest : public ::testing::Test {
 protected:
  TestCompiler C;
  TZaroType* Int32() { return C.T(ltInt32); }

  // Two declarations of one name reached by a lookup are refused; once
  // they are gone the name is unknown again.
  void ExpectTwoOfOneNameRefused(TZaroStackInfo& S) {
    TZaroGlobalVar g1(Int32(), true, true, "twice", nullptr, nullptr);
    TZaroGlobalVar g2(Int32(), true, true, "twice", nullptr, nullptr);
    // Added straight to the collection: the frame's own addDeclaration refuses a second
    // declaration of one name, so the clash is seen only when the lookup runs. The message spells
    // the name as the caller asked for it, not as it was declared.
    S.Collection()->Add(&g1);
    S.Collection()->Add(&g2);
    EXPECT_EQ(MessageOf([&] { S.GetDeclaration("TWICE", bTrue, false); }), "Duplicate declaration \"TWICE\"");
    // Both variables live on this function's stack, so they have to leave the collection before it
    // returns, or the frame would keep pointers to dead objects.
    S.Collection()->DeleteItem(&g1);
    S.Collection()->DeleteItem(&g2);
    EXPECT_EQ(S.GetDeclaration("twice", bFalse, false), nullptr);
  }
};

TEST_F(StackInfoTest, EmptyFrame) {
  for (bool force : {false, true}) {
    TZaroStackInfo s(force, false, nullptr, true);
    EXPECT_EQ(s.GetTotalSize(), 0);
    EXPECT_EQ(s.GetTotalParamSize(), 0);
    EXPECT_EQ(s.GetTotalNoParamSize(), 0);
    EXPECT_FALSE(s.GetFinalization());
    // The first constructor argument asks for initialisation even where no variable needs it.
    // Finalisation does not follow it and stays off in both rounds.
    EXPECT_EQ(s.GetInitialization(), force);
    EXPECT_EQ(s.CodePos, -1);
    EXPECT_EQ(s.GetVarCount(), 0);
    // An index past the end gives null instead of raising an error.
    EXPECT_EQ(s.GetVar(0), nullptr);
  }
}

TEST_F(StackInfoTest, SizesAndOffsets) {
  TZaroStackInfo s(false, false, nullptr, true);
  TZaroStackVar* a = s.AddVar(Int32(), "a");
  // A by-reference parameter takes the 8 bytes of a pointer, whatever the size of its type; the
  // Int32 behind it would take 4.
  TZaroStackVar* p = s.AddVar(zrtVar, Int32(), "p", false);
  TZaroStackVar* b = s.AddVar(Int32(), "b");
  TZaroStackVar* c = s.AddVar(Int32(), "c");
  EXPECT_EQ(s.GetTotalParamSize(), 8);
  EXPECT_EQ(s.GetTotalNoParamSize(), 12);
  EXPECT_EQ(s.GetTotalSize(), 20);
  // Offsets run in the order of the AddVar calls, with parameters and locals in one sequence and
  // no alignment gaps: a at 0, p at 0+4, b at 4+8, c at 12+4. The total is 16+4=20, of which 8 are
  // parameters.
  EXPECT_EQ(a->GetOffset(), 0);
  EXPECT_EQ(p->GetOffset(), 4);
  EXPECT_EQ(b->GetOffset(), 12);
  EXPECT_EQ(c->GetOffset(), 16);
  EXPECT_FALSE(s.GetInitialization());
  // A variant needs both steps, so a single one switches on initialisation and finalisation for
  // the whole frame.
  s.AddVar(C.T(ltVariant), "v");
  EXPECT_TRUE(s.GetInitialization());
  EXPECT_TRUE(s.GetFinalization());
  EXPECT_EQ(s.GetVar(1), p);
  EXPECT_EQ(s.GetVarCount(), 5);
}

TEST_F(StackInfoTest, ReservedNames) {
  TZaroStackInfo s(false, false, nullptr, true);
  for (const char* name : {"System", "SYSTEM", "system"}) {
    EXPECT_EQ(MessageOf([&] { s.AddVar(Int32(), name); }), std::string("Duplicate declaration \"") + name + "\"");
  }
  // Refused, but the variables keep their storage.
  EXPECT_EQ(s.GetVarCount(), 3);
  // Three refused Int32 variables at 4 bytes each: the error comes although the variable has
  // already taken its place in the frame.
  EXPECT_EQ(s.GetTotalSize(), 12);
  // A global of that name is fine.
  EXPECT_NE(C.AddGlobalDecl(new TZaroGlobalVar(Int32(), true, true, "SYSTEM", nullptr, nullptr)), nullptr);
}

TEST_F(StackInfoTest, Duplicates) {
  TZaroStackInfo s(false, false, nullptr, true);
  TZaroStackVar* x = s.AddVar(Int32(), "x");
  EXPECT_EQ(MessageOf([&] { s.AddVar(Int32(), "X"); }), "Duplicate declaration \"X\"");
  // The same object added twice is refused like any second declaration of its name. Null, in
  // contrast, is no error: addDeclaration answers -1 and AddVar gives null back.
  EXPECT_EQ(MessageOf([&] { s.addDeclaration(x); }), "Duplicate declaration \"x\"");
  EXPECT_EQ(s.addDeclaration(nullptr), -1);
  EXPECT_EQ(s.AddVar(static_cast<TZaroStackVar*>(nullptr)), nullptr);
  // A frame does not link its declarations back.
  EXPECT_EQ(x->DeclarationList(), nullptr);
  // A local may hide a name of an enclosing frame.
  TZaroStackInfo inner(false, false, &s, true);
  EXPECT_NE(inner.AddVar(Int32(), "x"), nullptr);
  ExpectTwoOfOneNameRefused(s);
  // Still x, and no duplicate error: the refused "X" cannot be reached by name.
  EXPECT_EQ(s.GetDeclaration("x", bFalse, false), x);
  EXPECT_EQ(s.GetDeclaration("nope", bTrue, true), nullptr);
}

TEST_F(StackInfoTest, WithEntries) {
  TZaroStackInfo s(false, false, nullptr, true);
  TZaroStackVar* x = s.AddVar(Int32(), "X");
  TZaroStackVar* y = s.AddVar(Int32(), "y");
  TZaroType_VarRefMap map(&C);
  // The map offers y under the name X, which the frame uses for another variable. Which of the two
  // a lookup returns shows whether it went through the `with` entry.
  map.AddVar(y, "X");
  TResVar holder = NULLRESVAR;
  TZaroWithDeclRec rec{&holder, &map};
  EXPECT_EQ(s.AddWith(rec), 0);
  EXPECT_EQ(s.AddWith(rec), -1);  // already open
  EXPECT_EQ(MessageOf([&] { s.AddVar(Int32(), "x"); }), "Duplicate declaration \"x\"");
  // A name found through a `with` entry comes back wrapped in a new object that the caller has to
  // free, hence the unique_ptr. A lookup that skips the entries returns the frame's own variable,
  // which must not be freed here.
  std::unique_ptr<TZaroDeclaration> d(s.GetDeclaration("x", bTrue, true));
  auto* wd = dynamic_cast<TZaroWithDeclaration*>(d.get());
  ASSERT_NE(wd, nullptr);
  EXPECT_EQ(wd->WithDeclRec.WithType, &map);
  EXPECT_EQ(wd->WithDeclRec.WithVar, &holder);
  EXPECT_EQ(s.GetDeclaration("x", bTrue, false), x);
  EXPECT_TRUE(s.HasDeclaration("x", bFalse, true));
  // The argument is how many entries to close, not an index: 0 leaves the one entry open, 1 closes
  // it, and 3 on an empty stack is harmless.
  s.DelWith(0);
  EXPECT_EQ(s.WithStack->Count(), 1);
  s.DelWith(1);
  EXPECT_EQ(s.WithStack->Count(), 0);
  s.DelWith(3);  // nothing left: nothing happens
  EXPECT_TRUE(s.HasDeclaration(x, bFalse, false));
}

TEST_F(StackInfoTest, Temporaries) {
  TZaroStackInfo s(false, false, nullptr, true);
  // The second argument is the lock the temporary gets. A locked one is never handed out again, so
  // three requests in a row make three variables, at offsets 0, 4 and 8.
  TZaroStackTempVar* t1 = s.GetTempVar(Int32(), 1);
  TZaroStackTempVar* t2 = s.GetTempVar(Int32(), 1);
  TZaroStackTempVar* t3 = s.GetTempVar(Int32(), 1);
  EXPECT_NE(t1, t2);
  EXPECT_NE(t2, t3);
  EXPECT_EQ(s.GetVarCount(), 3);
  EXPECT_EQ(t3->GetOffset(), 8);
  // Brings the lock from 1 to 0, which makes t1 free. The next request for Int32 takes it at its
  // old offset, and the frame does not grow.
  t1->DecLock(1);
  t1->SetConstant(true);
  TZaroStackTempVar* again = s.GetTempVar(Int32(), 1);
  EXPECT_EQ(again, t1);
  EXPECT_EQ(again->GetOffset(), 0);
  EXPECT_FALSE(again->GetConstant());  // reuse makes it writeable again
  EXPECT_EQ(s.GetVarCount(), 3);
  // An equal type in context is reused and takes the asked type.
  t2->DecLock(1);
  TZaroType_Int32 other(&C, "", nullptr);
  EXPECT_EQ(s.GetTempVar(&other, 1), t2);
  EXPECT_EQ(t2->VarType, &other);
  // Lock 0: a temporary that stays free.
  TZaroStackTempVar* free0 = s.GetTempVar(C.T(ltDouble), 0);
  EXPECT_EQ(free0->Lock(), 0);
  // With a lock of 0 the first temporary counts as free at once, so the same request finds it
  // again.
  EXPECT_EQ(s.GetTempVar(C.T(ltDouble), 0), free0);
  EXPECT_EQ(s.GetTempVar(nullptr, 1), nullptr);
  // The lock is added even when negative (and then counts as free).
  TZaroStackTempVar* neg = s.GetTempVar(C.T(ltInt8), -3);
  EXPECT_EQ(neg->Lock(), -3);
  EXPECT_FALSE(neg->GetLocked());
}

TEST_F(StackInfoTest, NameMapsPinTemporaries) {
  TZaroStackInfo s(false, false, nullptr, true);
  TZaroStackTempVar* t = s.GetTempVar(Int32(), 2);
  TZaroStackTempVar* pinned = s.GetTempVar(Int32(), 1);
  {
    TZaroType_VarRefMap map(&C);
    map.AddVar(t, "a");
    // The map keeps the lock it found, here 2, in its own entry and pins the temporary in its
    // place, so the storage behind a mapped name is not reused while the map lives.
    EXPECT_EQ(t->Lock(), TZaroStackTempVar::kPinnedLock);
    EXPECT_EQ(map.VarMap.GetItem("A").Lock, 2);
    pinned->SetLock(TZaroStackTempVar::kPinnedLock);
    map.AddVar(Op(pinned), "b");
    // A temporary that was pinned already is recorded with -1: the map has no lock to give back
    // and leaves it pinned when it goes.
    EXPECT_EQ(map.VarMap.GetItem("b").Lock, -1);
    EXPECT_EQ(MessageOf([&] { map.AddVar(Op(t), "B"); }), "Duplicate declaration \"B\"");
    // Not handed out while pinned.
    t->DecLock(0);
    EXPECT_NE(s.GetTempVar(Int32(), 1), t);
    EXPECT_TRUE(map.HasChild("A"));
    EXPECT_FALSE(map.HasChild("c"));
    EXPECT_TRUE(map.CanHaveChild());
    EXPECT_EQ(map.EvalRes(op_Dot, Int32(), EZaroEvalFlags{}), nullptr);
  }
  // The map's end restores the stored lock. For that the temporaries must still exist, which is
  // why the frame is declared outside the map's block.
  EXPECT_EQ(t->Lock(), 2);
  EXPECT_EQ(pinned->Lock(), TZaroStackTempVar::kPinnedLock);
}

TEST_F(StackInfoTest, NameMapMemberAccess) {
  TZaroStackInfo s(false, false, nullptr, true);
  TZaroStackVar* x = s.AddVar(Int32(), "x");
  TZaroGlobalVar* g = C.GetConstant("7", ltInt32, false, true);
  TResVar operand = STACKRESVAR;
  operand.VarType = C.T(ltDouble);
  TZaroType_VarRefMap map(&C);
  map.AddVar(x, "x");
  map.AddVar(g, "g");
  map.AddVar(operand, "o");
  TFieldName fx(C, "X"), fg(C, "g"), fo(C, "o"), fn(C, "none");
  EXPECT_EQ(map.EvalRes(op_Dot, fx.Var(), EZaroEvalFlags{}), Int32());
  EXPECT_EQ(map.EvalRes(op_Dot, fo.Var(), EZaroEvalFlags{}), C.T(ltDouble));
  EXPECT_EQ(map.EvalRes(op_Dot, fn.Var(), EZaroEvalFlags{}), nullptr);
  // Only the global constant folds. An operand without a known value has to be resolved by Eval.
  EXPECT_TRUE(map.CanEvalConst(op_Dot, nullptr, fg.Var()));
  EXPECT_FALSE(map.CanEvalConst(op_Dot, nullptr, fo.Var()));
  EXPECT_EQ(map.EvalConst(op_Dot, nullptr, fg.Var(), EZaroEvalFlags{}), g);
  EXPECT_EQ(map.EvalConst(op_Dot, nullptr, fo.Var(), EZaroEvalFlags{}), nullptr);
  TResVar dest = VARRESVAR;
  TResVar r = map.Eval(op_Dot, dest, NULLRESVAR, fx.Operand(), EZaroEvalFlags{}, nullptr);
  EXPECT_EQ(r, Op(x));
  // Eval clears the destination to say that nothing was written there: the result is the mapped
  // operand itself, so no code is emitted.
  EXPECT_EQ(dest, NULLRESVAR);
  r = map.Eval(op_Dot, dest, NULLRESVAR, fo.Operand(), EZaroEvalFlags{}, nullptr);
  EXPECT_EQ(r, operand);
  EXPECT_EQ(C.Emitter()->CodeLen(), 0);
}

TEST_F(StackInfoTest, DeclStackAndEmptyStack) {
  TZaroType_Int32 owner(&C, "TOwner", nullptr);
  TZaroDeclStack ds(&owner, nullptr);
  // Without a parent of its own the declaration stack takes the owner's member list, and what is
  // declared through it lands there. So the member belongs to the owner and is not deleted here.
  EXPECT_EQ(ds.Parent, owner.ManagedDeclarations());
  auto* member = new TZaroGlobalVar(Int32(), true, true, "m", nullptr, nullptr);
  EXPECT_GE(ds.addDeclaration(member), 0);
  EXPECT_EQ(member->DeclarationList(), owner.ManagedDeclarations());
  EXPECT_EQ(ds.GetDeclaration("M", bTrue, false), member);
  auto* v = new TZaroStackVar(Int32(), nullptr, "v", nullptr, nullptr);
  EXPECT_EQ(MessageOf([&] { ds.AddVar(v); }), "It's impossible!");
  // A refused variable remains the caller's, so the test frees it.
  delete v;
  EXPECT_EQ(MessageOf([&] { ds.AddVar(Int32(), "w"); }), "It's impossible!");
  EXPECT_EQ(ds.GetVarCount(), 0);

  // One shared empty frame stands in where there is no real one. Since it is shared, each attempt
  // to put something into it must fail and leave it empty, as the last two checks confirm.
  ASSERT_NE(EMPTYSTACKINFO, nullptr);
  auto* e = new TZaroStackVar(Int32(), nullptr, "e", nullptr, nullptr);
  EXPECT_EQ(MessageOf([&] { EMPTYSTACKINFO->AddVar(e); }), "It's impossible!");
  delete e;
  EXPECT_EQ(MessageOf([&] { EMPTYSTACKINFO->AddVar(Int32(), ""); }), "It's impossible!");
  EXPECT_EQ(MessageOf([&] { EMPTYSTACKINFO->GetTempVar(Int32(), 1); }), "It's impossible!");
  TZaroWithDeclRec rec{nullptr, Int32()};
  EXPECT_EQ(MessageOf([&] { EMPTYSTACKINFO->AddWith(rec); }), "It's impossible!");
  EXPECT_EQ(EMPTYSTACKINFO->GetVarCount(), 0);
  EXPECT_EQ(EMPTYSTACKINFO->WithStack->Count(), 0);
}

TEST_F(StackInfoTest, FreedVariablesLeaveTheirFrame) {
  TZaroStackInfo s(false, false, nullptr, false);
  auto* v = static_cast<TZaroStackVar*>(s.AddVar(Int32(), "gone"));
  EXPECT_EQ(s.GetDeclaration("gone", bFalse, false), v);
  delete v;
  // A variable removes itself from its frame when it is deleted, so neither the count nor the
  // lookup can reach freed memory.
  EXPECT_EQ(s.GetVarCount(), 0);
  EXPECT_EQ(s.GetDeclaration("gone", bFalse, false), nullptr);
  // A frame without FreeVars detaches what it holds.
  TZaroStackVar* kept;
  {
    TZaroStackInfo f(false, false, nullptr, false);
    kept = f.AddVar(Int32(), "kept");
  }
  EXPECT_EQ(kept->Stack(), nullptr);
  delete kept;
}

TEST_F(StackInfoTest, LookupsAlikeInSmallAndLargeFrames) {
  // Large frames find names through an index; every answer stays the one a
  // small frame gives.
  for (int n : {5, 300}) {
    SCOPED_TRACE(n);
    TZaroStackInfo outer(false, false, nullptr, false);
    TZaroStackVar* hidden = outer.AddVar(Int32(), "v1");
    TZaroStackInfo s(false, false, &outer, false);
    std::vector<TZaroStackVar*> vars;
    for (int i = 0; i < n; ++i) {
      vars.push_back(s.AddVar(Int32(), "v" + std::to_string(i)));
      s.AddVar(Int32(), "");  // temporaries carry no name
    }
    // Asked in capitals, so the index has to fold case as the plain search does. "V1" also has to
    // find this frame's variable and not the one it hides in the outer frame.
    for (int i = 0; i < n; ++i) EXPECT_EQ(s.GetDeclaration("V" + std::to_string(i), bTrue, false), vars[i]);
    EXPECT_EQ(s.GetDeclaration("v1", bFalse, false), vars[1]);
    EXPECT_EQ(outer.GetDeclaration("v1", bFalse, false), hidden);
    EXPECT_EQ(s.GetDeclaration("nope", bTrue, true), nullptr);
    EXPECT_EQ(MessageOf([&] { s.AddVar(Int32(), "V0"); }), "Duplicate declaration \"V0\"");
    // A declaration freed or renamed is found no more under its old name.
    delete vars[n - 1];
    EXPECT_EQ(s.GetDeclaration("v" + std::to_string(n - 1), bFalse, false), nullptr);
    vars[0]->SetName("renamed");
    // Gone from under the old name although "V0" was refused a moment ago: that attempt left
    // nothing that a lookup could find.
    EXPECT_EQ(s.GetDeclaration("v0", bFalse, false), nullptr);
    EXPECT_EQ(s.GetDeclaration("RENAMED", bFalse, false), vars[0]);
    ExpectTwoOfOneNameRefused(s);
    // The last one was deleted above, so this stops at n-2. Neither frame frees its variables, so
    // the loop after this one deletes what remains; it ends because each deletion shrinks the
    // frame.
    for (int i = 0; i < n - 1; ++i) delete vars[i];
    while (s.GetVarCount() > 0) delete s.GetVar(0);
    delete hidden;
  }
}

}  // namespace
}  // namespace vantrel::test
