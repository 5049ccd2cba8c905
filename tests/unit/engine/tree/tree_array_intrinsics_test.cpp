// SetLength, Copy, Delete and Insert on dynamic and static arrays, and the
// tree operations of the array types (assignment, appending,
// concatenation, run-time index tests), compiled and run on the machine.
// The generic array routines are stand-ins here that record what they
// receive and edit plain elements; the string routines are tested against
// the real natives in the compiler's tests.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <memory>
#include <vector>

#include "engine/base/exceptions.h"
#include "engine/tree/tree_intrinsics.h"
#include "engine/types/array_types.h"
#include "engine/types/overloads.h"
#include "engine/types/string_types.h"
#include "engine/types/tree_operations.h"
#include "rtl/dynarray.h"
#include "engine/tree/tree_open_array.h"
#include "tree_run_util.h"

namespace vantrel::test {
namespace {

// What the last call of each stand-in received.
struct Received {
  // -1 means that nothing was received. No operand expected in these tests is -1, so a routine
  // that was never called cannot satisfy a check.
  static inline int64_t Len = -1, CopyLen = -1, ElSize = -1, Start = -1, Count = -1, LenSrc = -1, Max = -1;
  // The address 1 is neither null nor a real routine. A test that expects nullptr therefore proves
  // that a null was passed, not merely that the field was left alone.
  static inline void* Dispose = reinterpret_cast<void*>(1);
  static inline void* Copy = reinterpret_cast<void*>(1);
  static inline int SetLengthCalls = 0, RangeChecks = 0;
  // The fields are static and outlive a test, so SetUp calls this before each one, and a test with
  // several cases calls it again before each case.
  static void Clear() {
    Len = CopyLen = ElSize = Start = Count = LenSrc = Max = -1;
    Dispose = Copy = reinterpret_cast<void*>(1);
    SetLengthCalls = RangeChecks = 0;
  }
};

// P[I] is the address of the argument. The value is copied out bytewise, so nothing is assumed
// about the alignment of the address.
int64_t I64(PParamArray P, int I) {
  int64_t v;
  std::memcpy(&v, P[I], 8);
  return v;
}
// Reads the pointer stored in the slot that P[I] addresses, which for an array is its block.
// Routines that change an array take P[I] itself, the slot, because the block may be replaced.
void* Ptr(PParamArray P, int I) { return DynArraySlotGet(P[I]); }

// _ArraySetLength(var p: Pointer; NewLen, ElSize: SizeInt; Dispose, Copy: Pointer)
void StandInSetLength(PParamArray P) {
  ++Received::SetLengthCalls;
  Received::Len = I64(P, 1);
  Received::ElSize = I64(P, 2);
  // The two element routines are only recorded and never called: the array is edited as plain
  // bytes. That is why tests may pass addresses of functions with quite different parameters.
  Received::Dispose = Ptr(P, 3);
  Received::Copy = Ptr(P, 4);
  DynArraySetLength(P[0], Received::Len, DynArrayPlainElements(Received::ElSize));
}
// _ArrayCopy(p: ConstPointer; Start, Count, Len, ElSize: SizeInt; Copy: Pointer; out Result: Pointer)
void StandInCopy(PParamArray P) {
  const auto* src = static_cast<const char*>(Ptr(P, 0));
  Received::Start = I64(P, 1);
  Received::Count = I64(P, 2);
  Received::CopyLen = I64(P, 3);
  Received::ElSize = I64(P, 4);
  Received::Copy = Ptr(P, 5);
  // A negative start counts from the first element, and the count is then cut to what is left. For
  // Start 2, Count 2 and Len 10 that gives min(2, 8) = 2 elements; for Start 9 and Len 4 it gives
  // -5.
  const int64_t start = std::max<int64_t>(Received::Start, 0);
  const int64_t n = std::min(Received::Count, Received::CopyLen - start);
  // When nothing is left to copy the result is a null block, the form of an empty array, and no
  // memory is taken.
  void* block = n > 0 ? DynArrayNew(n, Received::ElSize) : nullptr;
  if (block) std::memcpy(block, src + start * Received::ElSize, static_cast<std::size_t>(n * Received::ElSize));
  // The result slot may still hold an array from before, which has to be released before the new
  // block is put in its place.
  DynArrayRelease(P[6], DynArrayPlainElements(Received::ElSize));
  DynArraySlotPut(P[6], block);
}
// _ArrayDelete(var p: Pointer; Start, Count, ElSize: SizeInt; Dispose, Copy: Pointer)
void StandInDelete(PParamArray P) {
  Received::Start = I64(P, 1);
  Received::Count = I64(P, 2);
  Received::ElSize = I64(P, 3);
  const int64_t es = Received::ElSize, len = DynArrayLength(Ptr(P, 0));
  const int64_t start = std::max<int64_t>(Received::Start, 0);
  // A start at or behind the end deletes nothing. The operands are already recorded, so a test can
  // still check them.
  if (start >= len) return;
  const int64_t n = std::min(Received::Count, len - start);
  // The block may be shared with another variable; the slot gets a block of its own first, so the
  // other variable keeps its elements.
  auto* a = static_cast<char*>(DynArrayUnique(P[0], DynArrayPlainElements(es)));
  // The tail moves down over the gap, and source and target may overlap. With 8 elements, Start 1
  // and Count 3, the 4 elements from index 4 move to index 1, and the length is then set to 5.
  std::memmove(a + start * es, a + (start + n) * es, static_cast<std::size_t>((len - start - n) * es));
  DynArraySetLength(P[0], len - n, DynArrayPlainElements(es));
}
// _ArrayInsert(Src: ConstPointer; var Dst: Pointer; Start, Count, LenSrc, ElSize: SizeInt; Dispose, Copy)
void StandInInsert(PParamArray P) {
  Received::Start = I64(P, 2);
  Received::Count = I64(P, 3);
  Received::LenSrc = I64(P, 4);
  Received::ElSize = I64(P, 5);
  const int64_t es = Received::ElSize, len = DynArrayLength(Ptr(P, 1)), add = Received::LenSrc;
  // The source is copied before the destination grows, since Insert(a, a) names the same block
  // twice and setting the length may move it or change its contents.
  std::vector<char> src(static_cast<std::size_t>(add * es));
  if (add > 0) std::memcpy(src.data(), Ptr(P, 0), src.size());
  // A start outside the array is brought to the nearest end, so inserting far behind the end
  // appends.
  const int64_t at = std::clamp<int64_t>(Received::Start, 0, len);
  DynArraySetLength(P[1], len + add, DynArrayPlainElements(es));
  auto* a = static_cast<char*>(Ptr(P, 1));
  // Opens the gap before the new elements go in. Inserting one element at 1 into [0, 1, 4] moves
  // the 2 elements from index 1 to index 2, and the new one is then written at index 1.
  std::memmove(a + (at + add) * es, a + at * es, static_cast<std::size_t>((len - at) * es));
  if (add > 0) std::memcpy(a + at * es, src.data(), src.size());
}
// _SStr_SetLen(var s; l, m: UInt8) and _SStr_Delete(var s; Start, Count, m: UInt8)
void StandInShortSetLength(PParamArray P) {
  // The operands of the short string routines are single bytes, so reading them through I64 would
  // take in seven bytes that do not belong to them.
  Received::Len = *static_cast<const uint8_t*>(P[1]);
  Received::Count = *static_cast<const uint8_t*>(P[2]);
  *static_cast<uint8_t*>(P[0]) = static_cast<uint8_t>(Received::Len);
}
// Only the operands are recorded; the string itself stays as it is, so a test of Delete on a short
// string can check what was passed but not the resulting text.
void StandInShortDelete(PParamArray P) {
  Received::Start = *static_cast<const uint8_t*>(P[1]);
  Received::Count = *static_cast<const uint8_t*>(P[2]);
  Received::Max = *static_cast<const uint8_t*>(P[3]);
}
// "!move" (constref Src; var Dst; s: SizeInt)
void StandInMove(PParamArray P) { std::memmove(P[1], P[0], static_cast<std::size_t>(I64(P, 2))); }
// A routine with a result gets a second argument, the address where its Int64 has to be written.
void StandInLength(PParamArray P, void* R) {
  const int64_t v = DynArrayLength(Ptr(P, 0));
  std::memcpy(R, &v, 8);
}
void StandInHigh(PParamArray P, void* R) {
  const int64_t v = DynArrayHigh(Ptr(P, 0));
  std::memcpy(R, &v, 8);
}
void StandInRangeCheck(PParamArray P) {
  // Counted before the comparison, so calls with an index inside the bounds would be counted too.
  // The index tests rely on this to show that good indexes never get here.
  ++Received::RangeChecks;
  const int64_t i = I64(P, 0), lo = I64(P, 1), hi = I64(P, 2);
  if (i < lo || i > hi) ZaroExceptionFmt("Index out of range (index:%d, low:%d, high:%d)", {i, lo, hi});
}

// Each test gets a compiler of its own in which the array and string routines are declared under
// their native names. A test builds a tree from nodes, Run compiles and executes it, and the test
// then looks at the fields of Received and at the variables. Variables are globals whose memory
// the test reads and writes directly.
class TreeArrayIntrinsics : public ::testing::Test {
 protected:
  void SetUp() override {
    Received::Clear();
    // Saved before RegisterTreeIntrinsics, so that TearDown puts back the operations that were
    // installed before this test.
    FOldOps = TreeOperations();
    RegisterTreeIntrinsics();
    using K = EZaroParameterType;
    TZaroType* ptr = C.T(ltPointer);
    TZaroType* si = C.T(ltInt64);
    // Constants for the default arguments below. INT64_MAX as a count means to the end, because
    // the routines cut the count to the elements that exist.
    TZaroGlobalVar* zero = Int64Const(0);
    TZaroGlobalVar* high = Int64Const(INT64_MAX);
    Native("_ArraySetLength", reinterpret_cast<void*>(&StandInSetLength), {ptr, si, si, ptr, ptr},
           {K::zrtVar, K::zrtNormal, K::zrtNormal, K::zrtNormal, K::zrtNormal}, {nullptr, nullptr, nullptr, nullptr, nullptr});
    // Start defaults to 0 and Count to the maximum, so Copy(d) passes 0 and INT64_MAX. The length
    // and the element size have no default and have to be supplied by the intrinsic.
    Native("_ArrayCopy", reinterpret_cast<void*>(&StandInCopy), {ptr, si, si, si, si, ptr, ptr},
           {K::zrtNormal, K::zrtNormal, K::zrtNormal, K::zrtNormal, K::zrtNormal, K::zrtNormal, K::zrtOut},
           {nullptr, zero, high, nullptr, nullptr, nullptr, nullptr});
    // The start has no default here; only the count may be left out, which deletes to the end.
    Native("_ArrayDelete", reinterpret_cast<void*>(&StandInDelete), {ptr, si, si, si, ptr, ptr},
           {K::zrtVar, K::zrtNormal, K::zrtNormal, K::zrtNormal, K::zrtNormal, K::zrtNormal},
           {nullptr, nullptr, high, nullptr, nullptr, nullptr});
    // The source comes first and the destination second, as in the language's Insert. Both Start
    // and Count default to 0.
    Native("_ArrayInsert", reinterpret_cast<void*>(&StandInInsert), {ptr, ptr, si, si, si, si, ptr, ptr},
           {K::zrtNormal, K::zrtVar, K::zrtNormal, K::zrtNormal, K::zrtNormal, K::zrtNormal, K::zrtNormal,
            K::zrtNormal},
           {nullptr, nullptr, zero, zero, nullptr, nullptr, nullptr, nullptr});
    Native("!length", reinterpret_cast<void*>(&StandInLength), {ptr}, {K::zrtNormal}, {nullptr}, si);
    Native("!high", reinterpret_cast<void*>(&StandInHigh), {ptr}, {K::zrtNormal}, {nullptr}, si);
    Native("_RangeCheck", reinterpret_cast<void*>(&StandInRangeCheck), {si, si, si},
           {K::zrtNormal, K::zrtNormal, K::zrtNormal}, {nullptr, nullptr, nullptr});
    Native("!move", reinterpret_cast<void*>(&StandInMove), {ptr, ptr, si}, {K::zrtConstRef, K::zrtVar, K::zrtNormal},
           {nullptr, nullptr, nullptr});
    Short10 = Managed(new TZaroType_ShortString(&C, 10, "", nullptr));
    TZaroType* u8 = C.T(ltUInt8);
    // The default has to be of the parameter's own type, UInt8, whose largest value 255 serves
    // both for the count and for the maximum length of _SStr_Delete.
    auto* maxU8 = static_cast<TZaroType_UInt8*>(u8)->NewGlobalVar(255, "", nullptr);
    maxU8->SetConstant(true);
    C.AddManagedVar(maxU8, false);
    Native("_SStr_SetLen", reinterpret_cast<void*>(&StandInShortSetLength), {Short10, u8, u8},
           {K::zrtVar, K::zrtNormal, K::zrtNormal}, {nullptr, nullptr, nullptr});
    Native("_SStr_Delete", reinterpret_cast<void*>(&StandInShortDelete), {Short10, u8, u8, u8},
           {K::zrtVar, K::zrtNormal, K::zrtNormal, K::zrtNormal}, {nullptr, nullptr, maxU8, maxU8});
    IntArray = Managed(new TZaroType_DynArray(C.T(ltInt32), &C, "", nullptr));
  }
  void TearDown() override {
    // Runs while the compiler and its variables still exist, since the slots lie in the globals.
    // Elements are treated as plain bytes, so inner arrays of a nested array are not released
    // here; the tests that make them do it themselves.
    for (TZaroGlobalVar* g : Arrays) DynArrayRelease(g->Ptr(), DynArrayPlainElements(ElementSize(g)));
    SetZaroTreeOperations(FOldOps);
  }
  TTreeOperations* FOldOps = nullptr;

  // B is built on C, so C has to be declared before it: members are initialised in the order of
  // their declaration.
  TreeCompiler C;
  TreeBuilder B{C};
  TZaroType* IntArray = nullptr;
  TZaroType* Short10 = nullptr;
  std::vector<TZaroGlobalVar*> Arrays;

  // The cast holds because Var puts a global into Arrays only when its type is a dynamic array.
  static int64_t ElementSize(TZaroGlobalVar* G) {
    return static_cast<TZaroType_DynArray*>(G->VarType)->ElementType()->GetSize();
  }
  TZaroType* Managed(TZaroType* T) { return C.AddManagedType(T); }
  // Declares a constant global called Name that points at Fn and has a method type, so that
  // compiled code can call it. Types, Kinds and Defaults run in parallel and need the same length.
  // A null default makes the parameter a required one, and a null Res makes a routine without a
  // result.
  void Native(const char* Name, void* Fn, std::vector<TZaroType*> Types, std::vector<EZaroParameterType> Kinds,
              std::vector<TZaroGlobalVar*> Defaults, TZaroType* Res = nullptr) {
    auto* m = new TZaroType_Method(&C, Types, Kinds, Defaults, Res, "", nullptr);
    C.AddManagedType(m);
    TZaroGlobalVar* v = m->NewGlobalVar(Fn, Name, nullptr);
    v->SetConstant(true);
    C.AddGlobalDecl(v);
  }
  TZaroGlobalVar* Int64Const(int64_t V) {
    auto* g = static_cast<TZaroType_Int64*>(C.T(ltInt64))->NewGlobalVar(V, "", nullptr);
    g->SetConstant(true);
    C.AddManagedVar(g, false);
    return g;
  }
  // A writeable global of type T; a dynamic array is released at the end.
  TZaroGlobalVar* Var(TZaroType* T, const std::string& Name) {
    auto* g = new TZaroGlobalVar(T, true, true, Name, &B.At, nullptr);
    g->SetReadWrite(false, true);
    C.AddGlobalDecl(g);
    // Noted for TearDown; the array a test leaves in the slot is released there.
    if (T->BaseType() == ltDynArray) Arrays.push_back(g);
    return g;
  }
  // An Int32 dynamic array variable holding AValues.
  TZaroGlobalVar* IntArrayVar(const std::string& Name, std::vector<int32_t> AValues) {
    TZaroGlobalVar* g = Var(IntArray, Name);
    DynArraySetLength(g->Ptr(), static_cast<int64_t>(AValues.size()), DynArrayPlainElements(4));
    // With no values there is no block to copy to, so the copy is left out and the variable stays
    // an empty array.
    if (!AValues.empty()) std::memcpy(DynArraySlotGet(g->Ptr()), AValues.data(), AValues.size() * 4);
    return g;
  }
  static std::vector<int32_t> Ints(TZaroGlobalVar* G) {
    void* b = DynArraySlotGet(G->Ptr());
    // An empty array is a null block of length 0 and gives an empty vector, so tests can compare
    // it like any other. Elements are read as four-byte integers, which makes this fit for Int32
    // arrays only.
    std::vector<int32_t> r(static_cast<std::size_t>(DynArrayLength(b)));
    if (!r.empty()) std::memcpy(r.data(), b, r.size() * 4);
    return r;
  }
  template <typename N>
  N* Node(std::initializer_list<TZaroTree_ExprBase*> Args) {
    auto* n = new N(&C, &B.At);
    // The order of Args is the order of the parameters. The node is returned without an owner: the
    // caller puts it into a tree or frees it.
    for (TZaroTree_ExprBase* a : Args) n->AddParam(a);
    return n;
  }
  // A bare expression node marks an argument left out between commas, as in Copy(d, , 2).
  TZaroTree_ExprBase* Empty() { return new TZaroTree_ExprBase(&C, &B.At); }
  // Compiles ARoot in a global frame after the code so far and runs only
  // the new code.
  void Run(TZaroTree_Base* ARoot) {
    // Takes over the whole tree and frees it on return, so a caller must not use its nodes after
    // Run.
    std::unique_ptr<TZaroTree_Base> keep(ARoot);
    // The emitter keeps the code of earlier runs. The position is taken before compiling, so that
    // those statements are not carried out a second time.
    const int32_t from = C.Emitter()->CodeLen();
    C.IncStackInfo(true);
    TResVar r = ARoot->Compile();
    // The result is dealt with while the frame is still open; the frame is closed only afterwards.
    r.Spill(1);
    C.DecStackInfo(false, true, true);
    C.Emitter()->_Op(ocNone, nullptr);
    TRunContext ctx;
    // The whole code is passed together with the start position, so positions inside the code stay
    // valid when it is not run from the beginning.
    RunCode(ctx, C.Emitter()->Code(), static_cast<std::size_t>(C.Emitter()->CodeLen()), {},
            static_cast<TCodePos>(from));
  }
  // The engine message of compiling ARoot in a frame of its own.
  std::string CompileError(TZaroTree_Base* ARoot) {
    // ARoot stays with the caller, unlike in Run, so its arguments can be looked at after the
    // failure. The frame is closed below whether or not the compilation raised, since MessageOf
    // turns the exception into text.
    C.IncStackInfo(false);
    std::string m = MessageOf([&] { (void)ARoot->Compile(); });
    C.DecStackInfo(false, false, true);
    return m;
  }
};

TEST_F(TreeArrayIntrinsics, SetLengthOfIntegerArrayPassesSizeAndNoElementRoutines) {
  TZaroGlobalVar* a = Var(IntArray, "a");
  TZaroTree_ExprBase* target = B.Var(a);
  TZaroTree_ExprBase* len = B.Int(3);
  auto* n = Node<TZaroTree_InternalMethod_SetLength>({target, len});
  // The list takes the node, so freeing the root at the end of Run frees the node and its
  // arguments too.
  TZaroTree_Base* root = B.List({n});
  Run(root);
  EXPECT_EQ(Received::Len, 3);
  EXPECT_EQ(Received::ElSize, 4);
  // Int32 elements need neither finaliser nor assignment, so null must arrive in place of the
  // address 1 that Clear had set.
  EXPECT_EQ(Received::Dispose, nullptr);
  EXPECT_EQ(Received::Copy, nullptr);
  // The elements gained by growing an empty array are zero.
  EXPECT_EQ(Ints(a), (std::vector<int32_t>{0, 0, 0}));
}

// Elements with a finaliser and an assignment: the routines of "_Dispose"
// and "_Assign" for the element type reach the array routines.
TEST_F(TreeArrayIntrinsics, ElementRoutinesArePassed) {
  TZaroType* str = C.T(ltAnsiString);
  TZaroType* strArray = Managed(new TZaroType_DynArray(str, &C, "", nullptr));
  // Any two different function addresses would do, as the recording SetLength never calls them.
  // They only have to be recognised when they arrive.
  void* disposeMark = reinterpret_cast<void*>(&StandInHigh);
  void* assignMark = reinterpret_cast<void*>(&StandInLength);
  for (int k = 0; k < 2; ++k) {
    auto* set = new TZaroType_OverloadedMethod(&C, k == 0 ? "_Dispose" : "_Assign", nullptr);
    C.AddManagedType(set);
    // The finaliser takes one string and the assignment two, all by var. The intrinsic has to find
    // the fitting method in each overloaded set by the element type.
    std::vector<TZaroType*> types = k == 0 ? std::vector<TZaroType*>{str} : std::vector<TZaroType*>{str, str};
    std::vector<EZaroParameterType> kinds(types.size(), EZaroParameterType::zrtVar);
    auto* m = new TZaroType_Method(&C, types, kinds, std::vector<TZaroGlobalVar*>(types.size(), nullptr), nullptr, "",
                                   nullptr);
    C.AddManagedType(m);
    set->AddMethod(m->NewGlobalVar(k == 0 ? disposeMark : assignMark, "", nullptr), false);
    C.AddGlobalDecl(set->NewGlobalVar(k == 0 ? "_Dispose" : "_Assign", nullptr));
  }
  TZaroGlobalVar* a = Var(strArray, "a");
  Run(B.List({Node<TZaroTree_InternalMethod_SetLength>({B.Var(a), B.Int(2)})}));
  // A string element is stored as a pointer, hence 8 bytes.
  EXPECT_EQ(Received::ElSize, 8);
  EXPECT_EQ(Received::Dispose, disposeMark);
  EXPECT_EQ(Received::Copy, assignMark);
  EXPECT_EQ(DynArrayLength(DynArraySlotGet(a->Ptr())), 2);
  // An Int32 array has neither.
  TZaroGlobalVar* b = Var(IntArray, "b");
  Run(B.List({Node<TZaroTree_InternalMethod_SetLength>({B.Var(b), B.Int(1)})}));
  // Both sets are still declared at this point, so null shows that the choice goes by element type
  // and not by whether the names exist.
  EXPECT_EQ(Received::Dispose, nullptr);
  EXPECT_EQ(Received::Copy, nullptr);
}

TEST_F(TreeArrayIntrinsics, ShortStringsPassTheirCapacityAndNoElementOperands) {
  TZaroGlobalVar* ss = Var(Short10, "ss");
  Run(B.List({Node<TZaroTree_InternalMethod_SetLength>({B.Var(ss), B.Int(3)})}));
  EXPECT_EQ(Received::Len, 3);
  EXPECT_EQ(Received::Count, 10);  // the declared maximum length
  EXPECT_EQ(*static_cast<uint8_t*>(ss->Ptr()), 3);
  Run(B.List({Node<TZaroTree_InternalMethod_Delete>({B.Var(ss), B.Int(2)})}));
  EXPECT_EQ(Received::Start, 2);
  // No count was written, so this is the default 255 declared in SetUp.
  EXPECT_EQ(Received::Count, 255);
  // The maximum also has a default of 255, so 10 shows that the intrinsic passes the declared
  // capacity of the string itself.
  EXPECT_EQ(Received::Max, 10);
  // The node is never compiled; only its result type is asked for, and the pointer frees it with
  // its argument.
  std::unique_ptr<TZaroTree_InternalMethod_Copy> copy(Node<TZaroTree_InternalMethod_Copy>({B.Var(ss)}));
  EXPECT_EQ(copy->ResType(), C.T(ltAnsiString));
}

TEST_F(TreeArrayIntrinsics, SetLengthOfNestedArraysSetsEveryInnerArray) {
  TZaroType* matrix = Managed(new TZaroType_DynArray(IntArray, &C, "", nullptr));
  TZaroGlobalVar* m = Var(matrix, "m");
  auto* n = Node<TZaroTree_InternalMethod_SetLength>({B.Var(m), B.Int(2), B.Int(3)});
  // A copy of the argument list, for comparison after compiling, when the node has lent its
  // arguments to the calls it makes.
  std::vector<TZaroTree_ExprBase*> args = n->Params();
  // Compiled inside a list so that the node is freed with it.
  auto* list = B.List({n});
  // Compiled step by step instead of through Run, because Run frees the tree and the node has to
  // be looked at after compiling.
  C.IncStackInfo(true);
  TResVar r = list->Compile();
  r.Spill(1);
  // The arguments are the node's again, in their order.
  EXPECT_EQ(n->Params(), args);
  C.DecStackInfo(false, true, true);
  C.Emitter()->_Op(ocNone, nullptr);
  TRunContext ctx;
  RunCode(ctx, C.Emitter()->Code(), static_cast<std::size_t>(C.Emitter()->CodeLen()));
  delete list;
  // One call sets the outer array to 2 and one call for each of its 2 elements sets an inner array
  // to 3.
  EXPECT_EQ(Received::SetLengthCalls, 3);
  void* outer = DynArraySlotGet(m->Ptr());
  ASSERT_EQ(DynArrayLength(outer), 2);
  for (int i = 0; i < 2; ++i) {
    // The outer block is a row of 8-byte slots, each holding the block of one inner array.
    void* slot = static_cast<char*>(outer) + i * 8;
    EXPECT_EQ(DynArrayLength(DynArraySlotGet(slot)), 3) << i;
    // TearDown releases the outer array as plain bytes and would leave the inner blocks behind.
    DynArrayRelease(slot, DynArrayPlainElements(4));
  }
}

// A start written for a static array is made 0-based; without one the
// routine's default (0) copies from the first element.
TEST_F(TreeArrayIntrinsics, CopyMakesStartsZeroBasedAndPassesTheLength) {
  auto* sa = Managed(new TZaroType_StaticArray(TZaroRange{1, 10}, C.T(ltInt32), &C, "", nullptr));
  auto* sa0 = Managed(new TZaroType_StaticArray(TZaroRange{0, 3}, C.T(ltInt32), &C, "", nullptr));
  TZaroGlobalVar* s = Var(sa, "s");
  TZaroGlobalVar* s0 = Var(sa0, "s0");
  // The values tell the source and the position apart: 102 can only be the element at offset 2 of
  // s, which is s[3].
  for (int i = 0; i < 10; ++i) static_cast<int32_t*>(s->Ptr())[i] = 100 + i;
  for (int i = 0; i < 4; ++i) static_cast<int32_t*>(s0->Ptr())[i] = 200 + i;
  TZaroGlobalVar* d = IntArrayVar("d", {1, 2, 3, 4});
  TZaroGlobalVar* r = Var(IntArray, "r");
  struct Case {
    const char* what;
    TZaroGlobalVar* source;
    int64_t start;  // -1: none written
    int64_t count;  // -1: none written
    int64_t wantStart, wantCount, wantLen;
    std::vector<int32_t> result;
  };
  // For s with bounds 1..10 the written start 3 becomes 3 - 1 = 2, and the elements are 102 and
  // 103. For s0 with low bound 0 the start stays 1. A start of 9 in an array of 4 is passed on
  // unchanged, and the result is empty.
  const Case cases[] = {
      {"Copy(s, 3, 2), s: array[1..10]", s, 3, 2, 2, 2, 10, {102, 103}},
      {"Copy(s), s: array[1..10]", s, -1, -1, 0, INT64_MAX, 10, {100, 101, 102, 103, 104, 105, 106, 107, 108, 109}},
      {"Copy(s0, 1), s0: array[0..3]", s0, 1, -1, 1, INT64_MAX, 4, {201, 202, 203}},
      {"Copy(d, 1, 2), d dynamic", d, 1, 2, 1, 2, 4, {2, 3}},
      {"Copy(d)", d, -1, -1, 0, INT64_MAX, 4, {1, 2, 3, 4}},
      {"Copy(d, , 2)", d, -1, 2, 0, 2, 4, {1, 2}},
      {"Copy(d, 9)", d, 9, -1, 9, INT64_MAX, 4, {}},
  };
  for (const Case& k : cases) {
    // Without this the values of the case before could satisfy the checks when the routine is not
    // called.
    Received::Clear();
    auto* n = Node<TZaroTree_InternalMethod_Copy>({B.Var(k.source)});
    // A count without a start still needs something in the second place, so an empty node goes
    // there. When neither is written the node has one argument only.
    if (k.start >= 0 || k.count >= 0) n->AddParam(k.start >= 0 ? B.Int(k.start) : Empty());
    if (k.count >= 0) n->AddParam(B.Int(k.count));
    ASSERT_NE(n->ResType(), nullptr) << k.what;
    EXPECT_EQ(n->ResType()->BaseType(), ltDynArray) << k.what;
    std::vector<TZaroTree_ExprBase*> args = n->Params();
    auto* assign = B.Op(op_Assign, B.Var(r), n);
    Run(B.List({assign}));
    EXPECT_EQ(Received::Start, k.wantStart) << k.what;
    EXPECT_EQ(Received::Count, k.wantCount) << k.what;
    EXPECT_EQ(Received::CopyLen, k.wantLen) << k.what;
    EXPECT_EQ(Received::ElSize, 4) << k.what;
    // r keeps the result of the case before, so each case also replaces an array already in the
    // target, the last one by an empty array.
    EXPECT_EQ(Ints(r), k.result) << k.what;
  }
  // The source is untouched and the copy has a block of its own.
  EXPECT_EQ(Ints(d), (std::vector<int32_t>{1, 2, 3, 4}));
}

TEST_F(TreeArrayIntrinsics, CopyResultIsReadOnly) {
  TZaroGlobalVar* d = IntArrayVar("d", {1, 2});
  auto* n = Node<TZaroTree_InternalMethod_Copy>({B.Var(d)});
  auto* assign = B.Op(op_Assign, n, B.Var(d));
  // CompileError does not free the tree, so it is held here; the tree owns the Copy node on its
  // left side.
  std::unique_ptr<TZaroTree_Base> keep(assign);
  const std::string m = CompileError(assign);
  // A find from the end limited to position 0 tests for a prefix, so text that follows the
  // expected message does not matter.
  EXPECT_EQ(m.rfind("Target cannot be assigned to", 0), 0u) << m;
}

TEST_F(TreeArrayIntrinsics, DeleteAndInsertPassTheirOperands) {
  TZaroGlobalVar* a = IntArrayVar("a", {0, 1, 4});
  TZaroGlobalVar* b = IntArrayVar("b", {99, 5});
  TZaroGlobalVar* v = Var(C.T(ltInt32), "v");
  *static_cast<int32_t*>(v->Ptr()) = 7;
  auto* sa = Managed(new TZaroType_StaticArray(TZaroRange{1, 2}, C.T(ltInt32), &C, "", nullptr));
  TZaroGlobalVar* s = Var(sa, "s");
  static_cast<int32_t*>(s->Ptr())[0] = 8;
  static_cast<int32_t*>(s->Ptr())[1] = 9;

  // Insert(v, a, 1): one element by address.
  Run(B.List({Node<TZaroTree_InternalMethod_Insert>({B.Var(v), B.Var(a), B.Int(1)})}));
  // The element has the array's element type, so it is passed by its address as a source of length
  // 1.
  EXPECT_EQ(Received::LenSrc, 1);
  EXPECT_EQ(Received::Start, 1);
  // The intrinsic leaves Count out, and the default 0 declared in SetUp arrives. The number of
  // elements to insert travels in LenSrc.
  EXPECT_EQ(Received::Count, 0);
  EXPECT_EQ(Ints(a), (std::vector<int32_t>{0, 7, 1, 4}));
  // Insert(b, a, 0): the same array type, its run-time length.
  Run(B.List({Node<TZaroTree_InternalMethod_Insert>({B.Var(b), B.Var(a), B.Int(0)})}));
  EXPECT_EQ(Received::LenSrc, 2);
  EXPECT_EQ(Ints(a), (std::vector<int32_t>{99, 5, 0, 7, 1, 4}));
  // Insert(s, a): a static array of elements, its folded length, default start.
  Run(B.List({Node<TZaroTree_InternalMethod_Insert>({B.Var(s), B.Var(a)})}));
  EXPECT_EQ(Received::LenSrc, 2);
  EXPECT_EQ(Received::Start, 0);
  EXPECT_EQ(Ints(a), (std::vector<int32_t>{8, 9, 99, 5, 0, 7, 1, 4}));
  // Delete(a, 1, 3); Delete(a, 2) deletes to the end.
  Run(B.List({Node<TZaroTree_InternalMethod_Delete>({B.Var(a), B.Int(1), B.Int(3)})}));
  EXPECT_EQ(Received::Start, 1);
  EXPECT_EQ(Received::Count, 3);
  EXPECT_EQ(Received::ElSize, 4);
  // From [8, 9, 99, 5, 0, 7, 1, 4] the three elements 9, 99 and 5 at index 1 are gone.
  EXPECT_EQ(Ints(a), (std::vector<int32_t>{8, 0, 7, 1, 4}));
  Run(B.List({Node<TZaroTree_InternalMethod_Delete>({B.Var(a), B.Int(2)})}));
  // The count was not written, so the default arrives; the routine cuts it to the 3 elements
  // behind index 2, leaving [8, 0].
  EXPECT_EQ(Received::Count, INT64_MAX);
  EXPECT_EQ(Ints(a), (std::vector<int32_t>{8, 0}));
}

// A bracket literal as Insert's source takes the destination's type.
TEST_F(TreeArrayIntrinsics, InsertOfABracketLiteral) {
  TZaroGlobalVar* a = IntArrayVar("a", {1, 4});
  // The literal has no array type of its own that matches a variable; its two values are to be
  // read as Int32 because the destination is an array of Int32.
  auto* lit = new TZaroTree_OpenArray(&C, &B.At);
  lit->AddValue(B.Int(2));
  lit->AddValue(B.Int(3));
  Run(B.List({Node<TZaroTree_InternalMethod_Insert>({lit, B.Var(a), B.Int(1)})}));
  EXPECT_EQ(Received::LenSrc, 2);
  EXPECT_EQ(Ints(a), (std::vector<int32_t>{1, 2, 3, 4}));
}

TEST_F(TreeArrayIntrinsics, ErrorsLeaveTheArgumentsInPlace) {
  TZaroGlobalVar* a = IntArrayVar("a", {1});
  TZaroGlobalVar* f = Var(C.T(ltDouble), "f");
  TZaroGlobalVar* ss = Var(C.T(ltShortString), "ss");
  auto* sa = Managed(new TZaroType_StaticArray(TZaroRange{0, 1}, C.T(ltInt32), &C, "", nullptr));
  TZaroGlobalVar* s = Var(sa, "s");
  struct Case {
    const char* what;
    TZaroTree_InternalMethod* node;
    const char* message;
  };
  // The cases fail at three points: at the number of arguments, where an empty first one counts as
  // missing; at the type of an argument; and inside the call that the node builds. Only in the
  // last group have arguments already been handed to another node when the error comes.
  Case cases[] = {
      {"SetLength(a)", Node<TZaroTree_InternalMethod_SetLength>({B.Var(a)}),
       "Wrong number of parameters found, expected 2"},
      {"SetLength(, 1)", Node<TZaroTree_InternalMethod_SetLength>({Empty(), B.Int(1)}),
       "Wrong number of parameters found, expected 2"},
      {"SetLength(a, f)", Node<TZaroTree_InternalMethod_SetLength>({B.Var(a), B.Var(f)}), "Invalid evaluation"},
      {"SetLength(s, 1)", Node<TZaroTree_InternalMethod_SetLength>({B.Var(s), B.Int(1)}), "Invalid evaluation"},
      {"Copy()", Node<TZaroTree_InternalMethod_Copy>({}), "Wrong number of parameters found, expected 1"},
      {"Copy(a, 1, 2, 3)", Node<TZaroTree_InternalMethod_Copy>({B.Var(a), B.Int(1), B.Int(2), B.Int(3)}),
       "Wrong number of parameters found, expected 1"},
      {"Copy(a, f)", Node<TZaroTree_InternalMethod_Copy>({B.Var(a), B.Var(f)}), "Invalid evaluation"},
      {"Copy(f)", Node<TZaroTree_InternalMethod_Copy>({B.Var(f)}), "Invalid evaluation"},
      {"Delete(a)", Node<TZaroTree_InternalMethod_Delete>({B.Var(a)}), "Wrong number of parameters found, expected 2"},
      {"Delete(s, 0)", Node<TZaroTree_InternalMethod_Delete>({B.Var(s), B.Int(0)}), "Invalid evaluation"},
      {"Insert(a)", Node<TZaroTree_InternalMethod_Insert>({B.Var(a)}), "Wrong number of parameters found, expected 2"},
      {"Insert(1, ss)", Node<TZaroTree_InternalMethod_Insert>({B.Int(1), B.Var(ss)}), "Invalid evaluation"},
      {"Insert(f, a)", Node<TZaroTree_InternalMethod_Insert>({B.Var(f), B.Var(a), B.Int(0)}),
       "Don't know which overloaded method to call with params (Double, array of Int32, Int64)"},
      // Errors of the call itself, after arguments were lent to it.
      {"Delete(a, f)", Node<TZaroTree_InternalMethod_Delete>({B.Var(a), B.Var(f)}),
       "Expected variable of type \"Int64\", got \"Double\""},
      {"Copy(a, 1, f)", Node<TZaroTree_InternalMethod_Copy>({B.Var(a), B.Int(1), B.Var(f)}),
       "Expected variable of type \"Int64\", got \"Double\""},
      {"Insert(a, a, f)", Node<TZaroTree_InternalMethod_Insert>({B.Var(a), B.Var(a), B.Var(f)}),
       "Expected variable of type \"Int64\", got \"Double\""},
  };
  for (Case& k : cases) {
    std::vector<TZaroTree_ExprBase*> args = k.node->Params();
    const std::string m = CompileError(k.node);
    EXPECT_EQ(m.rfind(k.message, 0), 0u) << k.what << ": " << m;
    // The node must have the same arguments in the same order again. It is deleted next, and
    // arguments still held by a failed call would then be freed twice or not at all.
    EXPECT_EQ(k.node->Params(), args) << k.what;
    delete k.node;
  }
}

// The type system's array operations through the installed tree operations.
TEST_F(TreeArrayIntrinsics, ArrayAssignmentAppendAndConcatenation) {
  // Stops the test at once, since the assignments below are compiled through these operations.
  ASSERT_NE(TreeOperations(), nullptr);
  TZaroGlobalVar* a = IntArrayVar("a", {1, 2, 3});
  TZaroGlobalVar* b = IntArrayVar("b", {9});
  TZaroGlobalVar* c = Var(IntArray, "c");
  TZaroGlobalVar* e = Var(IntArray, "e");
  TZaroGlobalVar* x = Var(C.T(ltInt32), "x");
  *static_cast<int32_t*>(x->Ptr()) = 5;
  auto* sa = Managed(new TZaroType_StaticArray(TZaroRange{1, 2}, C.T(ltInt32), &C, "", nullptr));
  TZaroGlobalVar* s = Var(sa, "s");
  static_cast<int32_t*>(s->Ptr())[0] = 41;
  static_cast<int32_t*>(s->Ptr())[1] = 42;
  // The four statements run in this order as one piece of code. a stays [1, 2, 3], c becomes [1,
  // 2, 3, 5], and e joins c and a, so it depends on the statement before it.
  Run(B.List({
      B.Assign(b, B.Var(a)),                         // b shares a's block; b's own array is released
      B.Assign(a, B.Var(a)),                         // assigning an array to itself keeps it
      B.Assign(c, B.Op(op_Plus, B.Var(a), B.Var(x))),  // append one element
      B.Assign(e, B.Op(op_Plus, B.Var(c), B.Var(a))),  // concatenation
  }));
  EXPECT_EQ(DynArraySlotGet(a->Ptr()), DynArraySlotGet(b->Ptr()));
  // The two references are a and b. An extra one taken by assigning a to itself, or kept by the
  // append or the concatenation, would show here.
  EXPECT_EQ(DynArrayRefCount(DynArraySlotGet(a->Ptr())), 2);
  EXPECT_EQ(Ints(a), (std::vector<int32_t>{1, 2, 3}));
  EXPECT_EQ(Ints(c), (std::vector<int32_t>{1, 2, 3, 5}));
  EXPECT_EQ(Ints(e), (std::vector<int32_t>{1, 2, 3, 5, 1, 2, 3}));
  Run(B.List({B.Assign(c, B.Var(s))}));  // from a static array
  // A static array has no block to share, so its two elements are copied into a block that
  // replaces c's earlier array of four.
  EXPECT_EQ(Ints(c), (std::vector<int32_t>{41, 42}));
}

TEST_F(TreeArrayIntrinsics, AppendToAnEmptyArray) {
  TZaroGlobalVar* a = Var(IntArray, "a");
  TZaroGlobalVar* c = Var(IntArray, "c");
  // The left side is a null block, so appending has to create the array, with 6 as its only
  // element.
  Run(B.List({B.Assign(c, B.Op(op_Plus, B.Var(a), B.Int(6)))}));
  EXPECT_EQ(Ints(c), (std::vector<int32_t>{6}));
  // The operand must not change: the element goes into a new array and not into a.
  EXPECT_EQ(Ints(a), (std::vector<int32_t>{}));
}

TEST_F(TreeArrayIntrinsics, RunTimeIndexTest) {
  TZaroGlobalVar* a = IntArrayVar("a", {1, 2, 3});
  TZaroGlobalVar* i = Var(C.T(ltInt32), "i");
  TZaroGlobalVar* y = Var(C.T(ltInt32), "y");
  auto* read = B.Assign(y, B.Op(op_Index, B.Var(a), B.Var(i)));
  // The options are kept by each node, so the range check is switched on for the assignment and
  // for both of its sides.
  ECompilerOptionsSet o = read->CompilerOptions();
  o.Include(lcoRangeCheck);
  read->SetCompilerOptions(o);
  read->Left()->SetCompilerOptions(o);
  read->Right()->SetCompilerOptions(o);
  // Compiled once by hand and not through Run, because the same code is executed for several index
  // values.
  C.IncStackInfo(true);
  TResVar r = read->Compile();
  r.Spill(1);
  C.DecStackInfo(false, true, true);
  C.Emitter()->_Op(ocNone, nullptr);
  // The machine works from the emitted code alone, so the tree can go before the first run.
  delete read;
  // One index inside, one above and one below the bounds 0 to 2.
  for (int32_t idx : {2, 5, -1}) {
    *static_cast<int32_t*>(i->Ptr()) = idx;
    // A fresh context for each run, so that nothing of a run that raised reaches the next one.
    TRunContext ctx;
    const std::string m =
        MessageOf([&] { RunCode(ctx, C.Emitter()->Code(), static_cast<std::size_t>(C.Emitter()->CodeLen())); });
    if (idx == 2) {
      EXPECT_EQ(m, "");
      // a[2] is the third element, 3. This run comes first, so the value cannot be left over from
      // another one.
      EXPECT_EQ(ValueOf<int32_t>(y), 3);
    } else {
      EXPECT_NE(m.find("Index out of range (index:" + std::to_string(idx) + ", low:0, high:2)"), std::string::npos)
          << m;
    }
  }
  EXPECT_EQ(Received::RangeChecks, 2);  // only the indexes outside reach the routine
}

// A static array's bounds are constants of the test.
TEST_F(TreeArrayIntrinsics, RunTimeIndexTestOfAStaticArray) {
  auto* sa = Managed(new TZaroType_StaticArray(TZaroRange{1, 3}, C.T(ltInt32), &C, "", nullptr));
  TZaroGlobalVar* s = Var(sa, "s");
  TZaroGlobalVar* i = Var(C.T(ltInt32), "i");
  TZaroGlobalVar* y = Var(C.T(ltInt32), "y");
  // With bounds 1..3 the element s[3] lies at offset 2 of the memory.
  static_cast<int32_t*>(s->Ptr())[2] = 33;
  auto* read = B.Assign(y, B.Op(op_Index, B.Var(s), B.Var(i)));
  ECompilerOptionsSet o = read->CompilerOptions();
  o.Include(lcoRangeCheck);
  read->SetCompilerOptions(o);
  read->Right()->SetCompilerOptions(o);
  // Marks where the code of this statement starts, both for looking through its instructions and
  // for running it.
  const int32_t from = C.Emitter()->CodeLen();
  C.IncStackInfo(true);
  TResVar r = read->Compile();
  r.Spill(1);
  C.DecStackInfo(false, true, true);
  C.Emitter()->_Op(ocNone, nullptr);
  delete read;
  // No length routine is called: both bounds are folded.
  for (const TInstr& k : ReadCode(*C.Emitter(), from))
    EXPECT_NE(k.Name().rfind("ocInvokeImportedFunc", 0), 0u) << k.Name();
  // 3 is the last valid index; 0 and 4 lie directly outside on each side. 0 would be accepted by a
  // test that forgot the low bound of 1.
  for (int32_t idx : {3, 0, 4}) {
    *static_cast<int32_t*>(i->Ptr()) = idx;
    TRunContext ctx;
    const std::string m = MessageOf([&] {
      RunCode(ctx, C.Emitter()->Code(), static_cast<std::size_t>(C.Emitter()->CodeLen()), {},
              static_cast<TCodePos>(from));
    });
    if (idx == 3) {
      EXPECT_EQ(m, "");
      EXPECT_EQ(ValueOf<int32_t>(y), 33);
    } else {
      EXPECT_NE(m.find("Index out of range (index:" + std::to_string(idx) + ", low:1, high:3)"), std::string::npos)
          << m;
    }
  }
  EXPECT_EQ(Received::RangeChecks, 2);  // only the indexes outside reach the routine
}

// Every temporary the nodes and operations take is released again: after
// compiling, no temporary of the frame is still locked.
TEST_F(TreeArrayIntrinsics, TemporariesAreReleased) {
  TZaroType* matrix = Managed(new TZaroType_DynArray(IntArray, &C, "", nullptr));
  auto* sa = Managed(new TZaroType_StaticArray(TZaroRange{1, 3}, C.T(ltInt32), &C, "", nullptr));
  TZaroGlobalVar* a = Var(IntArray, "a");
  TZaroGlobalVar* b = Var(IntArray, "b");
  TZaroGlobalVar* m = Var(matrix, "m");
  TZaroGlobalVar* s = Var(sa, "s");
  TZaroGlobalVar* i = Var(C.T(ltInt32), "i");
  TZaroGlobalVar* y = Var(C.T(ltInt32), "y");
  for (int k = 0; k < 3; ++k) static_cast<int32_t*>(s->Ptr())[k] = k + 1;
  // Built ahead of the table because its options have to be set before it is compiled.
  auto* read = B.Assign(y, B.Op(op_Index, B.Var(a), B.Var(i)));
  ECompilerOptionsSet o = read->CompilerOptions();
  o.Include(lcoRangeCheck);
  read->SetCompilerOptions(o);
  read->Right()->SetCompilerOptions(o);
  struct Step {
    const char* what;
    TZaroTree_Base* node;
  };
  // The nodes are all created here, and each is taken over by the loop when its turn comes. The
  // steps build on each other: a becomes [2, 3], then [2, 1, 2, 3, 3], then that row twice, and
  // losing its first element leaves 9. In b := a + b the target is also an operand, and Insert(a,
  // a) has source and destination in one array.
  const Step steps[] = {
      {"SetLength(m, 2, 3)", Node<TZaroTree_InternalMethod_SetLength>({B.Var(m), B.Int(2), B.Int(3)})},
      {"a := Copy(s, 2)", B.Assign(a, Node<TZaroTree_InternalMethod_Copy>({B.Var(s), B.Int(2)}))},
      {"b := Copy(a)", B.Assign(b, Node<TZaroTree_InternalMethod_Copy>({B.Var(a)}))},
      {"Insert(s, a, 1)", Node<TZaroTree_InternalMethod_Insert>({B.Var(s), B.Var(a), B.Int(1)})},
      {"Insert(a, a)", Node<TZaroTree_InternalMethod_Insert>({B.Var(a), B.Var(a)})},
      {"Delete(a, 0, 1)", Node<TZaroTree_InternalMethod_Delete>({B.Var(a), B.Int(0), B.Int(1)})},
      {"b := a + y", B.Assign(b, B.Op(op_Plus, B.Var(a), B.Var(y)))},
      {"b := a + b", B.Assign(b, B.Op(op_Plus, B.Var(a), B.Var(b)))},
      {"b := s", B.Assign(b, B.Var(s))},
      {"y := a[i] (range checked)", read},
  };
  for (const Step& k : steps) {
    std::unique_ptr<TZaroTree_Base> keep(k.node);
    // Each step is compiled behind the code of the steps before it and is run alone, so earlier
    // changes to the arrays are not repeated.
    const int32_t from = C.Emitter()->CodeLen();
    C.IncStackInfo(true);
    TResVar r = k.node->Compile();
    r.Spill(1);
    // The variables have to be looked at now, while the frame is still open, because DecStackInfo
    // ends it. Variables that are not temporaries are passed over by the cast.
    for (int32_t v = 0; v < C.StackInfo->GetVarCount(); ++v)
      if (auto* t = dynamic_cast<TZaroStackTempVar*>(C.StackInfo->GetVar(v))) {
        // A lock count other than 0 means that a node took the temporary and did not give it back,
        // so it could not be used again in this frame.
        EXPECT_EQ(t->Lock(), 0) << k.what << ": temporary " << v << " of type " << t->VarType->GetAsString();
      }
    C.DecStackInfo(false, true, true);
    C.Emitter()->_Op(ocNone, nullptr);
    TRunContext ctx;
    RunCode(ctx, C.Emitter()->Code(), static_cast<std::size_t>(C.Emitter()->CodeLen()), {},
            static_cast<TCodePos>(from));
  }
  // SetLength(m, 2, 3) made two inner arrays. Their slots lie in the outer block, so they are
  // released before TearDown releases that block as plain bytes.
  for (int k = 0; k < 2; ++k) DynArrayRelease(static_cast<char*>(DynArraySlotGet(m->Ptr())) + k * 8,
                                              DynArrayPlainElements(4));
  // Copy(s, 2): [2, 3]; Insert(s, a, 1); Insert(a, a); Delete(a, 0, 1).
  EXPECT_EQ(Ints(a), (std::vector<int32_t>{1, 2, 3, 3, 2, 1, 2, 3, 3}));
}

}  // namespace
}  // namespace vantrel::test
