// Integer arithmetic, bitwise operators, shifts, div and mod, integer
// assignment and unary minus of integers.
#include <gtest/gtest.h>

#include <string>

#include "eval_test_util.h"

namespace vantrel::evaltest {
namespace {

// The order matters: kAnd and kOrXor are indexed by position in this array, for rows and for
// columns.
constexpr EZaroBaseType kInts[] = {ltUInt8, ltInt8, ltUInt16, ltInt16, ltUInt32, ltInt32, ltUInt64, ltInt64};

bool Signed(EZaroBaseType t) { return t == ltInt8 || t == ltInt16 || t == ltInt32 || t == ltInt64; }
int Width(EZaroBaseType t) { return ZaroTypeSize[t] * 8; }

// The value of BITS read as type T (sign- or zero-extended to 64 bits).
int64_t Extend(EZaroBaseType t, uint64_t bits) {
  const int w = Width(t);
  // Returning early avoids a shift by 64 below, which is undefined. For narrower types the top bit
  // decides: 0x80 becomes -128 as Int8 and 128 as UInt8.
  if (w == 64) return static_cast<int64_t>(bits);
  const uint64_t mask = (uint64_t{1} << w) - 1;
  bits &= mask;
  if (Signed(t) && (bits >> (w - 1))) bits |= ~mask;
  return static_cast<int64_t>(bits);
}
// Cuts an expected value to the width of its type, so -1 as UInt8 becomes 255. The 64-bit case is
// apart because shifting by 64 is undefined.
uint64_t Mask(EZaroBaseType t, uint64_t v) { return Width(t) == 64 ? v : v & ((uint64_t{1} << Width(t)) - 1); }

// ---- The per-pair tables of the procedures, as test data ------------------

// Classes of the width tables: UInt8/UInt16, UInt32, Int8/Int16/Int32, UInt64, Int64.
int Class(EZaroBaseType t) {
  // The default takes Int8, Int16 and Int32, but would also take any type that is not an integer,
  // so pass only members of kInts.
  switch (t) {
    case ltUInt8: case ltUInt16: return 0;
    case ltUInt32: return 1;
    case ltUInt64: return 3;
    case ltInt64: return 4;
    default: return 2;
  }
}
// "+" and "*" (width follows the result type).
const EZaroBaseType kAddMul[5][5] = {
    {ltUInt32, ltUInt32, ltInt32, ltUInt64, ltInt64}, {ltUInt32, ltUInt32, ltInt64, ltUInt64, ltInt64},
    {ltInt32, ltInt64, ltInt32, ltUInt64, ltInt64},   {ltUInt64, ltUInt64, ltUInt64, ltUInt64, ltInt64},
    {ltInt64, ltInt64, ltInt64, ltInt64, ltInt64}};
// Differs from kAddMul only where both operands are unsigned and narrower than 64 bits. There the
// result is signed, as the difference can be negative: UInt8 5 - 7 is Int32 -2. With UInt32 on
// either side it is Int64.
const EZaroBaseType kSub[5][5] = {
    {ltInt32, ltInt64, ltInt32, ltUInt64, ltInt64},   {ltInt64, ltInt64, ltInt64, ltUInt64, ltInt64},
    {ltInt32, ltInt64, ltInt32, ltUInt64, ltInt64},   {ltUInt64, ltUInt64, ltUInt64, ltUInt64, ltInt64},
    {ltInt64, ltInt64, ltInt64, ltInt64, ltInt64}};
// Below 64 bits, operands of equal width and mixed sign give the unsigned type: UInt8 with Int8 is
// u8. Int64 on either side gives i64.
const char* const kAnd[8] = {  // rows UInt8..Int64, one letter code per column
    "u8 u8 u16 i16 u32 i32 u64 i64", "u8 i8 u16 i16 u32 i32 u64 i64",
    "u16 u16 u16 u16 u32 i32 u64 i64", "i16 i16 u16 i16 u32 i32 u64 i64",
    "u32 u32 u32 u32 u32 u32 u64 i64", "i32 i32 i32 i32 u32 i32 u64 i64",
    "u64 u64 u64 u64 u64 u64 u64 i64", "i64 i64 i64 i64 i64 i64 i64 i64"};
// Unlike AND, mixed signs below 64 bits widen to a signed type: UInt8 with Int8 gives i32, and
// UInt32 with Int8 gives i64. Operands of the same sign take the wider type.
const char* const kOrXor[8] = {
    "u8 i32 u16 i32 u32 i32 u64 i64", "i32 i8 i32 i16 i64 i32 u64 i64",
    "u16 i32 u16 i32 u32 i32 u64 i64", "i32 i16 i32 i16 i64 i32 u64 i64",
    "u32 i64 u32 i64 u32 i64 u64 i64", "i32 i32 i32 i32 i64 i32 u64 i64",
    "u64 u64 u64 u64 u64 u64 u64 i64", "i64 i64 i64 i64 i64 i64 i64 i64"};
// div and mod: kind ('s' signed 64-bit division written at 32 bits, 'u'
// unsigned 32, 'U' unsigned 64, 'S' signed 64) and result.
const char* const kDiv[5] = {"s:i32 u:u32 s:i32 U:u64 S:i64", "u:u32 u:u32 S:i64 U:u64 S:i64",
                             "s:i32 S:i64 s:i32 S:i64 S:i64", "U:u64 U:u64 S:i64 U:u64 S:i64",
                             "S:i64 S:i64 S:i64 S:i64 S:i64"};

EZaroBaseType FromCode(const std::string& c) {
  static const std::pair<const char*, EZaroBaseType> codes[] = {
      {"u8", ltUInt8}, {"i8", ltInt8}, {"u16", ltUInt16}, {"i16", ltInt16},
      {"u32", ltUInt32}, {"i32", ltInt32}, {"u64", ltUInt64}, {"i64", ltInt64}};
  for (auto& [s, t] : codes)
    if (c == s) return t;
  // An unknown code in a table is reported and yields ltUnknown, so the cell's own checks run
  // against that type.
  ADD_FAILURE() << "bad code " << c;
  return ltUnknown;
}
std::string Word(const char* row, int i) {
  std::string s(row);
  std::size_t pos = 0;
  // Each step moves just past the next space. The index must be below the number of words: after
  // the last one, npos + 1 wraps to 0 and the search starts again at the first word.
  for (int k = 0; k < i; ++k) pos = s.find(' ', pos) + 1;
  // For the last word find returns npos, and substr clamps the huge count to the end of the
  // string.
  return s.substr(pos, s.find(' ', pos) - pos);
}

// Operand patterns that tell signed from unsigned reading and width from width.
const uint64_t kSamples[] = {0, 1, 2, 7, 0x7F, 0x80, 0xFF, 0x8001, 0xFFFF, 0x7FFFFFFF, 0x80000000, 0xFFFFFFFF,
                             0x123456789ABCDEF0, 0x8000000000000000, 0xFFFFFFFFFFFFFFFF};

std::string Pair(EOperator op, EZaroBaseType l, EZaroBaseType r) {
  return ZaroOperatorToString(op) + " " + ZaroTypeToString(l) + " " + ZaroTypeToString(r);
}

// Runs one cell and checks result type, bytes and canary. a and b are bit patterns that IntBytes
// cuts to the operand widths, so one 64-bit sample serves every type.
void CheckValue(EOperator op, EZaroBaseType l, EZaroBaseType r, uint64_t a, uint64_t b, EZaroBaseType res,
                uint64_t want) {
  // An assignment reads the source (of the right type) at Left.
  const Bytes left = op == op_Assign ? IntBytes(r, a) : IntBytes(l, a);
  const Bytes right = op == op_Assign ? Bytes{} : IntBytes(r, b);
  // Dest gets the size of the expected result, so a procedure that writes a wider value damages
  // the canary.
  const CellOutcome o = RunCell(op, l, r, left, right, ZaroTypeSize[res]);
  // A failed ASSERT leaves only this function; the caller's loops go on with the next value.
  ASSERT_FALSE(o.threw) << Pair(op, l, r) << ": " << o.message;
  EXPECT_EQ(o.result, res) << Pair(op, l, r);
  EXPECT_TRUE(o.canary_intact) << Pair(op, l, r) << " wrote beyond " << ZaroTypeSize[res] << " bytes";
  EXPECT_EQ(HexText(o.dest), HexText(IntBytes(res, want))) << Pair(op, l, r) << " " << a << ", " << b;
}

TEST(IntegerTables, AddSubMulWidthsAndResults) {
  for (EZaroBaseType l : kInts)
    for (EZaroBaseType r : kInts)
      for (EOperator op : {op_Plus, op_Minus, op_Multiply}) {
        const EZaroBaseType res = (op == op_Minus ? kSub : kAddMul)[Class(l)][Class(r)];
        // The all-ones operand reads as -1 for signed types and as the maximum for unsigned ones,
        // while 0x80 is -128 only as Int8.
        for (uint64_t a : kSamples)
          for (uint64_t b : {uint64_t{3}, uint64_t{0xFFFFFFFFFFFFFFFF}, uint64_t{0x80}}) {
            // Both operands are widened by their own signedness, then combined as unsigned, where
            // overflow wraps instead of being undefined. For UInt8 0 - 3 the 64-bit value ends in
            // FD, and cutting it to Int32 leaves 0xFFFFFFFD, which is -3.
            const uint64_t x = static_cast<uint64_t>(Extend(l, a)), y = static_cast<uint64_t>(Extend(r, b));
            const uint64_t v = op == op_Plus ? x + y : op == op_Minus ? x - y : x * y;
            CheckValue(op, l, r, a, b, res, Mask(res, v));
          }
      }
}

TEST(IntegerTables, AndOrXorResults) {
  for (int i = 0; i < 8; ++i)
    for (int j = 0; j < 8; ++j) {
      const EZaroBaseType l = kInts[i], r = kInts[j];
      for (EOperator op : {op_AND, op_OR, op_XOR}) {
        const EZaroBaseType res = FromCode(Word(op == op_AND ? kAnd[i] : kOrXor[i], j));
        for (uint64_t a : kSamples)
          for (uint64_t b : {uint64_t{0xF0F0F0F0F0F0F0F0}, uint64_t{0x81}, uint64_t{0}}) {
            // Sign extension has to come before the operator. Int8 0x80 OR UInt8 0 has an Int32
            // result, and the expected bits are 0xFFFFFF80, not 0x80.
            const uint64_t x = static_cast<uint64_t>(Extend(l, a)), y = static_cast<uint64_t>(Extend(r, b));
            const uint64_t v = op == op_AND ? (x & y) : op == op_OR ? (x | y) : (x ^ y);
            CheckValue(op, l, r, a, b, res, Mask(res, v));
          }
      }
    }
}

TEST(IntegerTables, DivModKindsAndResults) {
  for (EZaroBaseType l : kInts)
    for (EZaroBaseType r : kInts) {
      const std::string cell = Word(kDiv[Class(l)], Class(r));
      // The first letter is the kind and the type code starts after the colon: UInt8 with UInt32
      // finds "u:u32", so 32-bit unsigned division with a UInt32 result.
      const char kind = cell[0];
      const EZaroBaseType res = FromCode(cell.substr(2));
      for (EOperator op : {op_DIV, op_MOD})
        for (uint64_t a : kSamples)
          for (uint64_t b : {uint64_t{2}, uint64_t{7}, uint64_t{0xFFFFFFFFFFFFFFFE}, uint64_t{0x8001}}) {
            const int64_t x = Extend(l, a), y = Extend(r, b);
            // Keeps the expected value from dividing by zero in the test itself. None of the
            // present divisors is cut to zero; 0x8001 as an 8-bit operand is 1.
            if (y == 0) continue;
            uint64_t v;
            if (kind == 'u') {
              const uint32_t p = static_cast<uint32_t>(x), q = static_cast<uint32_t>(y);
              v = op == op_DIV ? p / q : p % q;
            } else if (kind == 'U') {
              const uint64_t p = static_cast<uint64_t>(x), q = static_cast<uint64_t>(y);
              v = op == op_DIV ? p / q : p % q;
            } else {
              // Kinds 's' and 'S' share this branch: the division is done in 64 bits and Mask cuts
              // the result for 's'. INT64_MIN / -1 is skipped because it is undefined in C++. A
              // UInt64 operand is read as signed here, so all ones divided by an Int8 2 is -1 / 2
              // = 0.
              if (x == INT64_MIN && y == -1) continue;
              v = static_cast<uint64_t>(op == op_DIV ? x / y : x % y);
            }
            CheckValue(op, l, r, a, b, res, Mask(res, v));
          }
    }
}

TEST(IntegerTables, ShiftResultsFollowTheLeftOperand) {
  for (EZaroBaseType l : kInts)
    for (EZaroBaseType r : kInts) {
      // The right operand has no say in the result type. Left operands narrower than 64 bits shift
      // as Int32 or UInt32, according to their sign.
      const EZaroBaseType res = l == ltUInt64 || l == ltInt64 ? l : Signed(l) ? ltInt32 : ltUInt32;
      const int w = Width(res);
      for (EOperator op : {op_SHL, op_SHR})
        for (uint64_t a : kSamples)
          for (uint64_t b : {uint64_t{1}, uint64_t{31}, uint64_t{32}, uint64_t{63}, uint64_t{0xFF}}) {
            // The left operand is extended first and then held as unsigned bits, so a right shift
            // brings in zeros even for signed types. Int8 -8 becomes 0xFFFFFFF8, and shifted by 1
            // it gives 0x7FFFFFFC.
            const uint64_t x = Mask(res, static_cast<uint64_t>(Extend(l, a)));
            // The count wraps at the result width: 32 on a 32-bit result is 0 and leaves the value
            // as it was, while 0xFF counts as 31, or as 63 on a 64-bit result.
            const unsigned n = static_cast<unsigned>(Extend(r, b)) & (w - 1);
            CheckValue(op, l, r, a, b, res, Mask(res, op == op_SHL ? x << n : x >> n));
          }
    }
}

TEST(IntegerTables, DivisionByZeroEveryPair) {
  for (EZaroBaseType l : kInts)
    for (EZaroBaseType r : kInts)
      for (EOperator op : {op_DIV, op_MOD}) {
        const CellOutcome o = RunCell(op, l, r, IntBytes(l, 5), IntBytes(r, 0));
        EXPECT_TRUE(o.threw) << Pair(op, l, r);
        EXPECT_EQ(o.message, "Division by zero") << Pair(op, l, r);
        EXPECT_EQ(o.class_name, "EDivByZero") << Pair(op, l, r);
        // The fault has to come before any write to Dest.
        EXPECT_TRUE(o.dest_unchanged) << Pair(op, l, r);
      }
}

struct IntCase {
  EOperator op;
  EZaroBaseType l, r;
  // For op_Assign, a is the source value, read as type r, l is the destination type and b is not
  // used.
  uint64_t a, b;
  EZaroBaseType res;
  uint64_t want;
};

void RunCases(const std::vector<IntCase>& cases) {
  // Expected values are cut to the result width here, so a table may give a negative result as
  // N(-2) whatever the type.
  for (const IntCase& c : cases) CheckValue(c.op, c.l, c.r, c.a, c.b, c.res, Mask(c.res, c.want));
}

// Gives the 64-bit two's complement pattern of a signed value, so N(-1) is all ones.
constexpr uint64_t N(int64_t v) { return static_cast<uint64_t>(v); }

TEST(IntegerArithmetic, EdgeCases) {
  // Sums wrap at the width of the result type: 4000000000 + 1000000000 is 5000000000, less
  // 4294967296 leaves 705032704. UInt32 with Int32 has an Int64 result, so there 4294967296 is
  // kept whole.
  RunCases({
      {op_Plus, ltUInt8, ltUInt8, 200, 100, ltUInt32, 300},
      {op_Minus, ltUInt8, ltUInt8, 5, 7, ltInt32, N(-2)},
      {op_Minus, ltUInt32, ltUInt32, 5, 7, ltInt64, N(-2)},
      {op_Plus, ltUInt32, ltUInt32, 4000000000u, 1000000000u, ltUInt32, 705032704},
      {op_Plus, ltInt32, ltInt32, 2147483647, 1, ltInt32, N(-2147483648LL)},
      {op_Plus, ltUInt32, ltInt32, 4294967295u, 1, ltInt64, 4294967296ULL},
      {op_Multiply, ltInt16, ltUInt32, N(-1), 2, ltInt64, N(-2)},
      {op_Plus, ltInt8, ltUInt64, N(-1), 0, ltUInt64, 18446744073709551615ULL},
  });
}

TEST(IntegerBitwise, EdgeCases) {
  // The shift rows cover counts at and beyond the width: 1 shl 32 on a UInt32 result stays 1, and
  // an Int8 count of -1 acts as 31 and sets the sign bit.
  RunCases({
      {op_AND, ltUInt8, ltInt8, 240, N(-1), ltUInt8, 240},
      {op_AND, ltInt8, ltUInt16, N(-1), 4660, ltUInt16, 4660},
      {op_AND, ltUInt32, ltInt32, 4294967295u, N(-1), ltUInt32, 4294967295u},
      {op_OR, ltUInt8, ltInt8, 128, 0, ltInt32, 128},
      {op_OR, ltInt8, ltUInt8, N(-1), 0, ltInt32, N(-1)},
      {op_XOR, ltInt8, ltInt16, N(-128), 0, ltInt16, N(-128)},
      {op_OR, ltUInt32, ltInt8, 4294967295u, 0, ltInt64, 4294967295u},
      {op_XOR, ltUInt8, ltUInt16, 255, 0, ltUInt16, 255},
      {op_SHL, ltUInt8, ltUInt8, 1, 31, ltUInt32, 2147483648u},
      {op_SHL, ltUInt8, ltUInt8, 1, 32, ltUInt32, 1},
      {op_SHL, ltInt8, ltInt8, 1, N(-1), ltInt32, N(-2147483648LL)},
      {op_SHL, ltUInt16, ltUInt8, 65535, 16, ltUInt32, 4294901760u},
      {op_SHL, ltUInt64, ltUInt8, 1, 63, ltUInt64, 9223372036854775808ULL},
      {op_SHL, ltUInt64, ltUInt8, 1, 64, ltUInt64, 1},
      {op_SHR, ltInt8, ltUInt8, N(-8), 1, ltInt32, 2147483644},
      {op_SHR, ltInt64, ltUInt8, N(-8), 1, ltInt64, 9223372036854775804ULL},
  });
  for (auto [t, a, want] : {std::tuple{ltUInt8, uint64_t{0}, uint64_t{255}}, std::tuple{ltInt32, uint64_t{0}, N(-1)},
                            std::tuple{ltUInt64, uint64_t{0}, ~uint64_t{0}}}) {
    // A unary operator is looked up with ltUnknown as its right type, and the empty right operand
    // reaches the procedure as nil.
    const CellOutcome o = RunCell(op_NOT, t, ltUnknown, IntBytes(t, a), {}, ZaroTypeSize[t]);
    EXPECT_EQ(o.result, t);
    EXPECT_TRUE(o.canary_intact);
    EXPECT_EQ(HexText(o.dest), HexText(IntBytes(t, want))) << ZaroTypeToString(t);
  }
}

TEST(IntegerDivision, EdgeCases) {
  // Signed division truncates toward zero and the remainder takes the sign of the dividend: -7 div
  // 2 is -3 and -7 mod 2 is -1. The lowest Int32 divided by -1 raises no fault: the quotient
  // 2147483648 cut to 32 bits has the bits of -2147483648.
  RunCases({
      {op_DIV, ltUInt8, ltUInt8, 7, 2, ltInt32, 3},
      {op_DIV, ltInt8, ltInt8, N(-7), 2, ltInt32, N(-3)},
      {op_MOD, ltInt8, ltInt8, N(-7), 2, ltInt32, N(-1)},
      {op_MOD, ltInt8, ltInt8, 7, N(-2), ltInt32, 1},
      {op_DIV, ltInt32, ltInt32, N(-2147483648LL), N(-1), ltInt32, N(-2147483648LL)},
      {op_MOD, ltInt32, ltInt32, N(-2147483648LL), N(-1), ltInt32, 0},
      {op_DIV, ltUInt32, ltInt32, 4294967295u, N(-1), ltInt64, N(-4294967295LL)},
      {op_DIV, ltUInt32, ltUInt32, 4294967295u, 2, ltUInt32, 2147483647},
      {op_DIV, ltUInt64, ltUInt8, 18446744073709551615ULL, 2, ltUInt64, 9223372036854775807ULL},
      {op_DIV, ltUInt64, ltInt8, 18446744073709551615ULL, 2, ltInt64, 0},
      {op_MOD, ltUInt64, ltInt8, 18446744073709551615ULL, 2, ltInt64, N(-1)},
      {op_DIV, ltUInt64, ltInt64, 18446744073709551615ULL, 2, ltInt64, 0},
      {op_DIV, ltUInt64, ltUInt64, 18446744073709551615ULL, 2, ltUInt64, 9223372036854775807ULL},
  });
  // The quotient that does not fit the signed 64-bit division.
  for (auto [l, r] : {std::pair{ltInt64, ltInt64}, std::pair{ltUInt64, ltInt64}, std::pair{ltUInt64, ltInt8},
                      std::pair{ltInt64, ltInt32}})
    for (EOperator op : {op_DIV, op_MOD}) {
      // The left bits are read as -2^63, also for UInt64, since a signed right operand selects
      // signed division. The quotient 2^63 is one more than Int64 can hold.
      const CellOutcome o = RunCell(op, l, r, IntBytes(l, 0x8000000000000000), IntBytes(r, N(-1)));
      // The overflow is expected to carry the same message as a zero divisor, for op_MOD as well,
      // although the mathematical remainder would be 0.
      EXPECT_EQ(o.message, "Division by zero") << Pair(op, l, r);
      EXPECT_TRUE(o.dest_unchanged);
    }
}

TEST(IntegerAssignment, WidthsOnly) {
  // Destination type first, then source type. The source's sign decides how it widens: Int32 -1
  // fills a UInt64 with ones, while UInt32 4294967295 stays positive in an Int64. Narrowing keeps
  // the low bytes, so 200 in an Int8 is 200 - 256 = -56.
  RunCases({
      {op_Assign, ltUInt8, ltInt16, N(-1), 0, ltUInt8, 255},
      {op_Assign, ltInt8, ltUInt32, 200, 0, ltInt8, N(-56)},
      {op_Assign, ltUInt16, ltInt8, N(-1), 0, ltUInt16, 65535},
      {op_Assign, ltUInt64, ltInt32, N(-1), 0, ltUInt64, 18446744073709551615ULL},
      {op_Assign, ltInt64, ltUInt32, 4294967295u, 0, ltInt64, 4294967295u},
      {op_Assign, ltUInt8, ltInt8, N(-1), 0, ltUInt8, 255},
      {op_Assign, ltUInt32, ltInt64, N(-1), 0, ltUInt32, 4294967295u},
  });
  // Every pair: extension by the source's signedness, or its low bytes.
  for (EZaroBaseType d : kInts)
    for (EZaroBaseType s : kInts)
      for (uint64_t a : kSamples) CheckValue(op_Assign, d, s, a, 0, d, Mask(d, static_cast<uint64_t>(Extend(s, a))));
}

TEST(IntegerAssignment, CharsThroughTheAliases) {
  // AnsiChar := WideChar keeps the low byte; WideChar := AnsiChar widens.
  CellOutcome o = RunCell(op_Assign, ltAnsiChar, ltWideChar, B<uint16_t>(0x0141), {}, 1);
  // The hook must report the character type itself, not the integer type of the same width.
  EXPECT_EQ(o.result, ltAnsiChar);
  EXPECT_EQ(HexText(o.dest), "41");
  EXPECT_TRUE(o.canary_intact);
  o = RunCell(op_Assign, ltWideChar, ltAnsiChar, B<uint8_t>(0xE9), {}, 2);
  EXPECT_EQ(o.result, ltWideChar);
  // The zero high byte shows that the character widens as unsigned; sign extension of E9 would
  // give "E9 FF".
  EXPECT_EQ(HexText(o.dest), "E9 00");
}

TEST(IntegerUnaryMinus, Results) {
  // Types narrower than 32 bits negate into Int32, so -(-128) is 128 without wrapping. UInt32
  // needs Int64 to hold -4294967295. UInt64 keeps its type and wraps, so 1 becomes all ones, and
  // the lowest Int32 and Int64 values negate to themselves.
  for (auto [t, a, res, want] : {std::tuple{ltUInt8, uint64_t{200}, ltInt32, N(-200)},
                                 std::tuple{ltInt8, N(-128), ltInt32, uint64_t{128}},
                                 std::tuple{ltUInt16, uint64_t{65535}, ltInt32, N(-65535)},
                                 std::tuple{ltUInt32, uint64_t{4294967295u}, ltInt64, N(-4294967295LL)},
                                 std::tuple{ltUInt64, uint64_t{1}, ltUInt64, ~uint64_t{0}},
                                 std::tuple{ltInt32, N(-2147483648LL), ltInt32, N(-2147483648LL)},
                                 std::tuple{ltInt64, N(INT64_MIN), ltInt64, N(INT64_MIN)}}) {
    // The buffer is sized for the result type, which can be wider than the operand: UInt8 is read
    // as one byte and written as four.
    const CellOutcome o = RunCell(op_UnaryMinus, t, ltUnknown, IntBytes(t, a), {}, ZaroTypeSize[res]);
    EXPECT_FALSE(o.threw);
    EXPECT_EQ(o.result, res) << ZaroTypeToString(t);
    EXPECT_TRUE(o.canary_intact);
    EXPECT_EQ(HexText(o.dest), HexText(IntBytes(res, want))) << ZaroTypeToString(t);
  }
}

}  // namespace
}  // namespace vantrel::evaltest
