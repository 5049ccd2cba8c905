// Pointer, dynamic-array, method-value, set and boolean procedures.
#include <gtest/gtest.h>

#include <sys/mman.h>
#include <unistd.h>

#include <array>
#include <cstring>

#include "eval_test_util.h"

namespace vantrel::evaltest {
namespace {

// A pointer operand as its 8 raw bytes. The values used are plain numbers such as 42, not
// addresses of live objects, so the procedures under test have to work on the value and never
// follow it.
Bytes Ptr(uint64_t v) { return B<uint64_t>(v); }

// The integer operand is a byte offset with no element scaling. It is widened to 64 bits by the
// signedness of its own type, then added or subtracted modulo 2^64. So 4096 plus Int8 -1 gives
// 4095, 4096 plus UInt8 255 gives 4351, and 0 minus 1 gives all ones.
TEST(Pointers, ByteArithmeticWraps) {
  struct {
    EOperator op;
    uint64_t p;
    EZaroBaseType t;
    // The operand's bit pattern at its own width, zero-extended to fit this field. The type in t
    // decides what it means: 0xFF is -1 as Int8 but 255 as UInt8. That is why negative entries are
    // cast to the unsigned type of the same width first.
    uint64_t n;
    uint64_t want;
  } cases[] = {
      {op_Plus, 4096, ltInt8, static_cast<uint8_t>(-1), 4095},
      {op_Plus, 4096, ltUInt8, 255, 4351},
      {op_Minus, 4096, ltInt64, static_cast<uint64_t>(-5), 4101},
      {op_Plus, 0, ltUInt64, 16, 16},
      {op_Plus, 4096, ltInt32, static_cast<uint32_t>(-4096), 0},
      {op_Plus, 4096, ltUInt32, 0xFFFFFFFF, 4096 + 0xFFFFFFFFull},
      {op_Minus, 0, ltUInt8, 1, ~uint64_t{0}},
      {op_Minus, 100, ltInt16, static_cast<uint16_t>(-100), 200},
  };
  for (const auto& c : cases) {
    const CellOutcome o = RunCell(c.op, ltPointer, c.t, Ptr(c.p), IntBytes(c.t, c.n), 8);
    EXPECT_EQ(o.result, ltPointer);
    EXPECT_TRUE(o.canary_intact);
    EXPECT_EQ(As<uint64_t>(o.dest), c.want) << c.p << " " << ZaroTypeToString(c.t) << " " << c.n;
  }
}

TEST(Pointers, ComparisonsAreUnsigned) {
  // Only the top bit is set. Read as a signed number this would be the smallest value, and high >
  // 0 would come out false, so the cases using it tell unsigned from signed comparison.
  const uint64_t high = 0x8000000000000000;
  struct {
    EOperator op;
    uint64_t a, b;
    // A LongBool result: -1 (all bits set) for true, 0 for false.
    int32_t want;
  } cases[] = {
      {op_cmp_GreaterThan, high, 0, -1}, {op_cmp_GreaterThan, high, 1, -1}, {op_cmp_LessThan, 1, high, -1},
      {op_cmp_LessThanOrEqual, high, high, -1}, {op_cmp_GreaterThanOrEqual, 0, high, 0},
      {op_cmp_Equal, 5, 5, -1}, {op_cmp_NotEqual, 5, 5, 0}, {op_cmp_NotEqual, 5, 6, -1},
  };
  for (const auto& c : cases) {
    const CellOutcome o = RunCell(c.op, ltPointer, ltPointer, Ptr(c.a), Ptr(c.b), 4);
    EXPECT_EQ(o.result, ltLongBool);
    EXPECT_TRUE(o.canary_intact);
    EXPECT_EQ(As<int32_t>(o.dest), c.want);
  }
  // Dynamic arrays, script and imported methods compare as identities.
  for (auto [l, r] : {std::pair{ltDynArray, ltDynArray}, std::pair{ltPointer, ltDynArray},
                      std::pair{ltImportedMethod, ltPointer}, std::pair{ltScriptMethod, ltScriptMethod},
                      std::pair{ltPointer, ltScriptMethod}}) {
    // 42 and 43 are not addresses of anything, so a procedure that looked at array contents or
    // method data instead of the reference itself would fault here.
    EXPECT_EQ(As<int32_t>(RunCell(op_cmp_Equal, l, r, Ptr(42), Ptr(42), 4).dest), -1);
    EXPECT_EQ(As<int32_t>(RunCell(op_cmp_NotEqual, l, r, Ptr(42), Ptr(43), 4).dest), -1);
    EXPECT_EQ(As<int32_t>(RunCell(op_cmp_Equal, l, r, Ptr(42), Ptr(43), 4).dest), 0);
  }
  // Assignments between pointers and method values copy 8 bytes.
  for (auto [l, r] : {std::pair{ltPointer, ltPointer}, std::pair{ltPointer, ltScriptMethod},
                      std::pair{ltScriptMethod, ltPointer}, std::pair{ltImportedMethod, ltImportedMethod},
                      std::pair{ltPointer, ltImportedMethod}}) {
    // An assignment takes its source at the Left position: l is the destination type, r the source
    // type, and the Right bytes stay empty. All eight source bytes differ, so a short or reordered
    // copy shows in the result.
    const CellOutcome o = RunCell(op_Assign, l, r, Ptr(0x1122334455667788), {}, 8);
    EXPECT_EQ(As<uint64_t>(o.dest), 0x1122334455667788u);
    EXPECT_TRUE(o.canary_intact);
  }
}

// A dynamic array block: count at -16, highest index at -8, elements at 0.
struct DynArray {
  // Reference count 1 and highest index 2, matching the three elements below. The two 8-byte
  // fields must stay directly before elems with no padding, because the procedure finds them at
  // fixed negative offsets from the element address.
  alignas(8) int64_t header[2] = {1, 2};
  int32_t elems[3] = {};
  // What an array variable holds: the address of the first element, not the start of the block.
  void* Ref() { return elems; }
  // The number of references to the block, not its number of elements.
  int64_t Count() const { return header[0]; }
};

TEST(DynArrays, AssignmentSharesAndCounts) {
  DynArray a, b;
  void* dest = a.Ref();
  void* src = a.Ref();
  // One reference replaces another to the same block, so the count must end where it began, at 1.
  ZREDYNARRAY_ASGN_DYNARRAY(&dest, &src, nullptr);  // the same block on both sides
  EXPECT_EQ(a.Count(), 1);
  EXPECT_EQ(dest, a.Ref());

  // Dest names block a again before nil is stored over it. The count of a is expected to stay 1,
  // so the procedure does not give back the reference Dest held before; a caller cannot rely on it
  // for that.
  dest = a.Ref();
  src = nullptr;
  ZREDYNARRAY_ASGN_DYNARRAY(&dest, &src, nullptr);  // nil: stored, no count touched
  EXPECT_EQ(dest, nullptr);
  EXPECT_EQ(a.Count(), 1);

  dest = nullptr;
  src = b.Ref();
  // Afterwards both variables name b, so its count goes from 1 to 2.
  ZREDYNARRAY_ASGN_DYNARRAY(&dest, &src, nullptr);
  EXPECT_EQ(dest, b.Ref());
  EXPECT_EQ(b.Count(), 2);
  EXPECT_EQ(b.header[1], 2);  // the highest index stays

  dest = nullptr;
  src = nullptr;
  // With nil on both sides there is no header to reach; touching a count at nil minus 16 would
  // fault.
  ZREDYNARRAY_ASGN_DYNARRAY(&dest, &src, nullptr);
  EXPECT_EQ(dest, nullptr);
}

TEST(MethodValues, DotAndIndexBuildTMethod) {
  // The order of the two words matters: the code address comes first, the object second.
  struct TMethod {
    uint64_t Method, Self;
  };
  uint64_t code = 0xC0DE;
  int object = 0;
  TMethod m{0, 0};
  // The two operands are treated differently: Left is read through, so the value stored in code
  // becomes Method, while Right is itself the object address and is stored without being read.
  ZRETMETHOD_DOT(&m, &code, &object);
  EXPECT_EQ(m.Method, 0xC0DEu);
  EXPECT_EQ(m.Self, reinterpret_cast<uintptr_t>(&object));  // the address itself
  // A null Left is not read: Method becomes 0 and Self is still filled in.
  ZRETMETHOD_DOT(&m, nullptr, &object);
  EXPECT_EQ(m.Method, 0u);
  EXPECT_EQ(m.Self, reinterpret_cast<uintptr_t>(&object));

  const TMethod left{0xAAAA, 0x1111}, right{0xBBBB, 0x2222};
  // Method comes from the record at Left and Self from the record at Right; the other halves,
  // 0x1111 and 0xBBBB, are dropped.
  ZRETMETHOD_IDX(&m, &left, &right);
  EXPECT_EQ(m.Method, 0xAAAAu);
  EXPECT_EQ(m.Self, 0x2222u);
  // Without a Right record, Self falls back to the one in Left, making the result a full copy of
  // Left.
  ZRETMETHOD_IDX(&m, &left, nullptr);
  EXPECT_EQ(m.Method, 0xAAAAu);
  EXPECT_EQ(m.Self, 0x1111u);
  // Dest may be the value at Left.
  TMethod same = left;
  ZRETMETHOD_IDX(&same, &same, &right);
  EXPECT_EQ(same.Method, 0xAAAAu);
  EXPECT_EQ(same.Self, 0x2222u);
}

// ---- Sets ------------------------------------------------------------------

using Large = std::array<uint8_t, 32>;
// A set of elements 0 to 31 in one 32-bit word, element e being bit e.
Bytes Small(uint32_t w) { return B(w); }
// Builds a 32-byte set where element e is bit e % 8 of byte e / 8: 200 is bit 0 of byte 25, and
// 255 is bit 7 of byte 31. Elements must lie in 0 to 255, as 256 would index byte 32, past the
// end.
Bytes LargeOf(std::initializer_list<int> elems) {
  Bytes b(32, 0);
  for (int e : elems) b[e / 8] |= static_cast<uint8_t>(1 << (e % 8));
  return b;
}
// Reads a 4-byte boolean result and also checks the canary, so each comparison or membership test
// that goes through it is checked for writes outside Dest too.
int32_t Bool(const CellOutcome& o) {
  EXPECT_TRUE(o.canary_intact);
  return As<int32_t>(o.dest);
}

TEST(Sets, ComparisonsOfSmallAndLargeSets) {
  // The sets {1, 2} and {1, 2, 3}. On sets, <= asks whether Left is a subset of Right and >=
  // whether it is a superset.
  const uint32_t s12 = 0b110, s123 = 0b1110;
  EXPECT_EQ(Bool(RunCell(op_cmp_LessThanOrEqual, ltSmallSet, ltSmallSet, Small(s12), Small(s123), 4)), -1);
  EXPECT_EQ(Bool(RunCell(op_cmp_GreaterThanOrEqual, ltSmallSet, ltSmallSet, Small(s12), Small(s123), 4)), 0);
  EXPECT_EQ(Bool(RunCell(op_cmp_GreaterThanOrEqual, ltSmallSet, ltSmallSet, Small(s123), Small(s12), 4)), -1);
  // Two empty sets are equal, and each is both subset and superset of the other.
  for (EOperator op : {op_cmp_Equal, op_cmp_LessThanOrEqual, op_cmp_GreaterThanOrEqual}) {
    EXPECT_EQ(Bool(RunCell(op, ltSmallSet, ltSmallSet, Small(0), Small(0), 4)), -1);
    EXPECT_EQ(Bool(RunCell(op, ltLargeSet, ltLargeSet, LargeOf({}), LargeOf({}), 4)), -1);
  }
  EXPECT_EQ(Bool(RunCell(op_cmp_NotEqual, ltSmallSet, ltSmallSet, Small(0), Small(0), 4)), 0);
  // 255 is the last bit of the last byte, so a comparison that stopped before byte 31 would call
  // these sets equal.
  EXPECT_EQ(Bool(RunCell(op_cmp_NotEqual, ltLargeSet, ltLargeSet, LargeOf({255}), LargeOf({}), 4)), -1);
  EXPECT_EQ(Bool(RunCell(op_cmp_LessThanOrEqual, ltLargeSet, ltLargeSet, LargeOf({1, 200}), LargeOf({1, 2, 200}), 4)), -1);
  EXPECT_EQ(Bool(RunCell(op_cmp_GreaterThanOrEqual, ltLargeSet, ltLargeSet, LargeOf({1, 200}), LargeOf({1, 2, 200}), 4)), 0);
  EXPECT_EQ(Bool(RunCell(op_cmp_Equal, ltLargeSet, ltLargeSet, LargeOf({7, 100}), LargeOf({7, 100}), 4)), -1);
}

TEST(Sets, Membership) {
  // Element 31 is the highest a small set can hold and lies in the top bit, 0x80000000.
  EXPECT_EQ(Bool(RunCell(op_IN, ltUInt8, ltSmallSet, B<uint8_t>(31), Small(0x80000000), 4)), -1);
  EXPECT_EQ(Bool(RunCell(op_IN, ltSmallEnum, ltSmallSet, B<uint32_t>(31), Small(0x80000000), 4)), -1);
  EXPECT_EQ(Bool(RunCell(op_IN, ltInt64, ltLargeSet, B<int64_t>(3), LargeOf({3}), 4)), -1);
  EXPECT_EQ(Bool(RunCell(op_IN, ltInt8, ltLargeSet, B<int8_t>(3), LargeOf({3}), 4)), -1);
  EXPECT_EQ(Bool(RunCell(op_IN, ltLargeEnum, ltLargeSet, B<uint32_t>(255), LargeOf({255}), 4)), -1);
  EXPECT_EQ(Bool(RunCell(op_IN, ltInt8, ltLargeSet, B<int8_t>(4), LargeOf({3}), 4)), 0);
  // Through the aliases.
  EXPECT_EQ(Bool(RunCell(op_IN, ltBoolean, ltSmallSet, B<uint8_t>(1), Small(0b10), 4)), -1);
  // A character counts by its code: 'A' is 65, which is bit 1 of byte 8.
  EXPECT_EQ(Bool(RunCell(op_IN, ltAnsiChar, ltLargeSet, B<uint8_t>('A'), LargeOf({'A'}), 4)), -1);
  EXPECT_EQ(Bool(RunCell(op_IN, ltWideChar, ltLargeSet, B<uint16_t>(200), LargeOf({200}), 4)), -1);
  EXPECT_EQ(Bool(RunCell(op_IN, ltWideChar, ltLargeSet, B<uint16_t>(201), LargeOf({200}), 4)), 0);
}

// Out of range: no membership, nothing added, nothing read or written
// outside the 4 or 32 bytes (the operands lie in heap blocks of exact size).
TEST(Sets, OutOfRangeElements) {
  // Every bit is set, so a result of 0 can only come from a range check. An element wrapped into
  // range, such as 32 to 0 or 33 to 1, would be found as a member.
  const Bytes full_small = Small(0xFFFFFFFF);
  Bytes full_large(32, 0xFF);
  struct Elem {
    EZaroBaseType t;
    Bytes v;
  };
  // 1 << 40 has 32 zero low bits, so cutting it to 32 bits before the range check would turn it
  // into element 0.
  const Elem small_out[] = {{ltInt8, B<int8_t>(-1)}, {ltUInt8, B<uint8_t>(32)}, {ltUInt8, B<uint8_t>(33)},
                            {ltInt64, B<int64_t>(1LL << 40)}, {ltSmallEnum, B<uint32_t>(32)},
                            {ltUInt32, B<uint32_t>(0xFFFFFFFF)}};
  for (const Elem& e : small_out) {
    EXPECT_EQ(Bool(RunCell(op_IN, e.t, ltSmallSet, e.v, full_small, 4)), 0) << ZaroTypeToString(e.t);
    // Insertion has the set at Left and the element at Right, the reverse of op_IN. The set {4}
    // must come back unchanged.
    const CellOutcome o = RunCell(op_Plus, ltSmallSet, e.t, Small(0x10), e.v, 4);
    EXPECT_EQ(As<uint32_t>(o.dest), 0x10u) << ZaroTypeToString(e.t);
    EXPECT_TRUE(o.canary_intact);
  }
  // Reduced to their low byte these would be 44, 255, 0, 0 and 0, all valid elements, so the check
  // has to use the full signed or unsigned value.
  const Elem large_out[] = {{ltInt16, B<int16_t>(300)}, {ltInt8, B<int8_t>(-1)}, {ltUInt16, B<uint16_t>(256)},
                            {ltInt64, B<int64_t>(-256)}, {ltLargeEnum, B<uint32_t>(256)}};
  for (const Elem& e : large_out) {
    EXPECT_EQ(Bool(RunCell(op_IN, e.t, ltLargeSet, e.v, full_large, 4)), 0) << ZaroTypeToString(e.t);
    const CellOutcome o = RunCell(op_Plus, ltLargeSet, e.t, LargeOf({5}), e.v, 32);
    EXPECT_EQ(o.dest, LargeOf({5})) << ZaroTypeToString(e.t);
    EXPECT_TRUE(o.canary_intact);
  }
}

TEST(Sets, Insertion) {
  EXPECT_EQ(As<uint32_t>(RunCell(op_Plus, ltSmallSet, ltUInt8, Small(0), B<uint8_t>(0), 4).dest), 1u);
  // Adding 31 to {0} keeps bit 0 and sets bit 31.
  EXPECT_EQ(As<uint32_t>(RunCell(op_Plus, ltSmallSet, ltInt32, Small(1), B<int32_t>(31), 4).dest), 0x80000001u);
  EXPECT_EQ(As<uint32_t>(RunCell(op_Plus, ltSmallSet, ltSmallEnum, Small(0), B<uint32_t>(4), 4).dest), 0x10u);
  EXPECT_EQ(As<uint32_t>(RunCell(op_Plus, ltSmallSet, ltBoolean, Small(0), B<uint8_t>(1), 4).dest), 2u);
  EXPECT_EQ(As<uint32_t>(RunCell(op_Plus, ltSmallSet, ltAnsiChar, Small(0), B<uint8_t>(3), 4).dest), 8u);
  Bytes before(32);
  for (int i = 0; i < 32; ++i) before[i] = static_cast<uint8_t>(i * 7);
  // Byte 31 starts as 217 (0xD9), whose top bit is already element 255. Clearing it gives 0x59, so
  // the insertion below has a visible effect; the varied other bytes show that the rest of the set
  // is carried over.
  before[31] &= 0x7F;
  const CellOutcome o = RunCell(op_Plus, ltLargeSet, ltUInt8, before, B<uint8_t>(255), 32);
  Bytes want = before;
  want[31] |= 0x80;
  EXPECT_EQ(o.dest, want);
  EXPECT_EQ(RunCell(op_Plus, ltLargeSet, ltWideChar, LargeOf({}), B<uint16_t>(200), 32).dest, LargeOf({200}));
}

TEST(Sets, UnionDifferenceIntersectionAndAliasedDest) {
  // The sets {2, 3} and {1, 3}: their union is {1, 2, 3}, their difference {2} and their
  // intersection {3}.
  const uint32_t a = 0b1100, b = 0b1010;
  EXPECT_EQ(As<uint32_t>(RunCell(op_Plus, ltSmallSet, ltSmallSet, Small(a), Small(b), 4).dest), 0b1110u);
  EXPECT_EQ(As<uint32_t>(RunCell(op_Minus, ltSmallSet, ltSmallSet, Small(a), Small(b), 4).dest), 0b0100u);
  EXPECT_EQ(As<uint32_t>(RunCell(op_Multiply, ltSmallSet, ltSmallSet, Small(a), Small(b), 4).dest), 0b1000u);
  EXPECT_EQ(As<uint32_t>(RunCell(op_Assign, ltSmallSet, ltSmallSet, Small(a), {}, 4).dest), a);

  Bytes la(32), lb(32);
  // Patterns that change from byte to byte, so mixing up byte positions shows. At byte 1 the
  // operands are 0x5D and 0xA6, giving 0xFF for union, 0x59 for difference and 0x04 for
  // intersection.
  for (int i = 0; i < 32; ++i) la[i] = static_cast<uint8_t>(0x5C ^ i), lb[i] = static_cast<uint8_t>(0xA3 + 3 * i);
  for (EOperator op : {op_Plus, op_Minus, op_Multiply}) {
    const Bytes separate = RunCell(op, ltLargeSet, ltLargeSet, la, lb, 32).dest;
    for (int i = 0; i < 32; ++i) {
      const uint8_t want = op == op_Plus ? (la[i] | lb[i]) : op == op_Minus ? (la[i] & ~lb[i]) : (la[i] & lb[i]);
      EXPECT_EQ(separate[i], want);
    }
    // Called directly rather than through RunCell so that Dest can be the buffer of an operand.
    const TZaroEvalProc p = GETEVALPROC(op, ltLargeSet, ltLargeSet);
    Bytes l = la, r = lb;
    p(l.data(), l.data(), r.data());
    EXPECT_EQ(l, separate);
    // The previous call overwrote l with its result, so Left is restored before Right takes its
    // turn as Dest.
    l = la;
    // The operand order still matters for op_Minus: each byte of Right must be read before the
    // result replaces it.
    p(r.data(), l.data(), r.data());
    EXPECT_EQ(r, separate);
  }
}

// ---- Booleans ------------------------------------------------------------------

TEST(Booleans, NotAssignAndCompare) {
  // Operands count by truth value, not by bits: any nonzero value at full width is true. So
  // WordBool 0x0100 is true although its low byte is 0, 1 and 0x0100 is true although the bitwise
  // result is 0, and 7 xor 9 is false because both are true. In ordering, false is less than true,
  // so 0xFF < 5 is false.
  struct {
    EOperator op;
    EZaroBaseType l;
    // For op_Assign these are the bytes of the source, whose type is r, while l names the
    // destination type.
    Bytes a;
    EZaroBaseType r;
    Bytes b;
    // A true Boolean is stored as 1; the other boolean types store true with all bits of their
    // width set.
    Bytes want;
  } cases[] = {
      {op_NOT, ltWordBool, B<uint16_t>(0x0100), ltUnknown, {}, B<uint16_t>(0)},
      {op_NOT, ltLongBool, B<uint32_t>(0), ltUnknown, {}, B<uint32_t>(0xFFFFFFFF)},
      {op_NOT, ltBoolean, B<uint8_t>(0), ltUnknown, {}, B<uint8_t>(1)},
      {op_NOT, ltBoolean, B<uint8_t>(2), ltUnknown, {}, B<uint8_t>(0)},
      {op_NOT, ltByteBool, B<uint8_t>(0), ltUnknown, {}, B<uint8_t>(0xFF)},
      {op_cmp_Equal, ltLongBool, B<uint32_t>(1), ltByteBool, B<uint8_t>(0xFF), B<int32_t>(-1)},
      {op_cmp_NotEqual, ltLongBool, B<uint32_t>(1), ltByteBool, B<uint8_t>(0xFF), B<int32_t>(0)},
      {op_Assign, ltByteBool, B<uint8_t>(1), ltByteBool, {}, B<uint8_t>(0xFF)},
      {op_Assign, ltBoolean, B<uint8_t>(0xFF), ltByteBool, {}, B<uint8_t>(1)},
      {op_Assign, ltLongBool, B<uint16_t>(2), ltWordBool, {}, B<uint32_t>(0xFFFFFFFF)},
      {op_Assign, ltBoolean, B<uint8_t>(2), ltBoolean, {}, B<uint8_t>(1)},
      {op_Assign, ltWordBool, B<uint32_t>(0x10000), ltLongBool, {}, B<uint16_t>(0xFFFF)},
      {op_Assign, ltLongBool, B<uint8_t>(0), ltBoolean, {}, B<uint32_t>(0)},
      {op_cmp_LessThan, ltByteBool, B<uint8_t>(0), ltLongBool, B<uint32_t>(5), B<int32_t>(-1)},
      {op_cmp_LessThan, ltByteBool, B<uint8_t>(0xFF), ltLongBool, B<uint32_t>(5), B<int32_t>(0)},
      {op_cmp_LessThanOrEqual, ltByteBool, B<uint8_t>(0xFF), ltLongBool, B<uint32_t>(5), B<int32_t>(-1)},
      {op_cmp_GreaterThanOrEqual, ltWordBool, B<uint16_t>(0), ltByteBool, B<uint8_t>(1), B<int32_t>(0)},
      {op_cmp_GreaterThan, ltWordBool, B<uint16_t>(0x100), ltBoolean, B<uint8_t>(0), B<int32_t>(-1)},
      {op_AND, ltByteBool, B<uint8_t>(1), ltWordBool, B<uint16_t>(0x0100), B<int32_t>(-1)},
      {op_XOR, ltLongBool, B<uint32_t>(7), ltWordBool, B<uint16_t>(9), B<int32_t>(0)},
      {op_XOR, ltBoolean, B<uint8_t>(1), ltLongBool, B<uint32_t>(0), B<int32_t>(-1)},
      {op_OR, ltBoolean, B<uint8_t>(0), ltBoolean, B<uint8_t>(0), B<int32_t>(0)},
  };
  for (const auto& c : cases) {
    // The size of the expected bytes sets the size of Dest, so each want entry must have the width
    // of the result type.
    const CellOutcome o = RunCell(c.op, c.l, c.r, c.a, c.b, c.want.size());
    EXPECT_TRUE(o.canary_intact);
    EXPECT_EQ(HexText(o.dest), HexText(c.want))
        << ZaroOperatorToString(c.op) << " " << ZaroTypeToString(c.l) << " " << ZaroTypeToString(c.r);
    // Not and assignment deliver the type at l; the comparisons and the and, or and xor cases
    // deliver a LongBool whatever the operand types.
    const EZaroBaseType want_type = c.op == op_NOT || c.op == op_Assign ? c.l : ltLongBool;
    EXPECT_EQ(o.result, want_type);
  }
}

// and with a false left operand and or with a true one never read Right.
TEST(Booleans, ShortCircuitDoesNotTouchRight) {
  const long page = sysconf(_SC_PAGESIZE);
  // A page with no access rights: any read through this address ends the test process, so simply
  // returning from the calls below proves Right was not read.
  void* guard = mmap(nullptr, static_cast<std::size_t>(page), PROT_NONE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
  ASSERT_NE(guard, MAP_FAILED);
  // All four bytes are 0 or 0xFF, so each value has the same truth whether it is read as 1, 2 or 4
  // bytes, and one variable serves every Left type.
  const uint32_t f = 0, t = 0xFFFFFFFF;
  // Starts as neither possible result. In the loop the expected values alternate between 0 and -1,
  // so a call that failed to write Dest would leave a wrong value behind.
  int32_t dest = 7;
  for (EZaroBaseType l : {ltBoolean, ltByteBool, ltWordBool, ltLongBool})
    for (EZaroBaseType r : {ltBoolean, ltByteBool, ltWordBool, ltLongBool}) {
      GETEVALPROC(op_AND, l, r)(&dest, &f, guard);
      EXPECT_EQ(dest, 0);
      GETEVALPROC(op_OR, l, r)(&dest, &t, guard);
      EXPECT_EQ(dest, -1);
    }
  munmap(guard, static_cast<std::size_t>(page));
}

}  // namespace
}  // namespace vantrel::evaltest
