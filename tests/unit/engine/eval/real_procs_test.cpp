// Real and Currency domains of + - * /, power, unary minus of reals, and
// assignment into real types.  Golden rows come from data/make_real_fixtures.py
// (numpy's float32, float64 and x87 longdouble).
#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <sstream>
#include <string>

#include "eval_test_util.h"

namespace vantrel::evaltest {
namespace {

// Maps the one-character operator column of a fixture row. Whatever is not "+", "-" or "*" comes
// out as op_Divide, so a row with another operator needs its own branch here.
EOperator OpOf(const std::string& s) {
  return s == "+" ? op_Plus : s == "-" ? op_Minus : s == "*" ? op_Multiply : op_Divide;
}

// The last column of a row holds either hex bytes or a message, and a space is what tells them
// apart. "Division by zero" is an error by this test; a one-word message would be parsed as hex,
// and hex written with spaces would be taken for an error.
bool IsError(const std::string& s) { return s.find(' ') != std::string::npos; }

// Compared with the raised message character for character, so it must match in case and spacing
// too.
constexpr const char* kZeroDiv = "Division by zero";

// The class a real-domain fault is raised with.
std::string FaultClass(const std::string& message) {
  // Compares contents, not pointers, because message is a std::string; the text read from a CSV
  // file therefore matches the constant.
  if (message == kZeroDiv) return "EZeroDivide";
  if (message == kOverflow) return "EOverflow";
  // Everything else lands here, kInvalid included. The integer and Currency cases below that
  // expect kInvalid therefore expect this class as well.
  return "EInvalidOp";
}

// A row is operator, left type, left bytes, right type, right bytes, result type, and then the
// expected bytes or message. Each row runs through its evaluation cell and is checked for result
// type, intact canary, and either the value or the fault.
TEST(RealFixtures, Arithmetic) {
  const auto rows = ReadCsv("real_arith.csv");
  // A loop over no rows would pass, so a floor on the row count makes an empty or cut-off fixture
  // file fail.
  ASSERT_GT(rows.size(), 500u);
  for (const auto& row : rows) {
    // Must come before the indexing below, which reads up to row[6] without a bounds check.
    ASSERT_EQ(row.size(), 7u);
    const EOperator op = OpOf(row[0]);
    const EZaroBaseType l = TypeByName(row[1]), r = TypeByName(row[3]), res = TypeByName(row[5]);
    const std::string what = row[0] + " " + row[1] + " " + row[2] + " " + row[3] + " " + row[4];
    const CellOutcome o = RunCell(op, l, r, FromHex(row[2]), FromHex(row[4]));
    EXPECT_EQ(o.result, res) << what;
    EXPECT_TRUE(o.canary_intact) << what;
    if (IsError(row[6])) {
      EXPECT_TRUE(o.threw) << what;
      EXPECT_EQ(o.message, row[6]) << what;
      EXPECT_EQ(o.class_name, FaultClass(row[6])) << what;
      // A procedure that raises must not have written a partial result first.
      EXPECT_TRUE(o.dest_unchanged) << what;
    } else {
      EXPECT_FALSE(o.threw) << what << ": " << o.message;
      // Comparing bytes instead of floating-point values keeps -0 apart from +0 and lets a NaN
      // equal itself. The expected text goes through FromHex and HexText so that both sides are
      // spelled alike.
      EXPECT_EQ(HexText(o.dest), HexText(FromHex(row[6]))) << what;
    }
  }
}

// A row is destination type, source type, source bytes, and the expected bytes or message.
TEST(RealFixtures, Assignment) {
  const auto rows = ReadCsv("real_assign.csv");
  ASSERT_GT(rows.size(), 100u);
  for (const auto& row : rows) {
    ASSERT_EQ(row.size(), 4u);
    const EZaroBaseType d = TypeByName(row[0]), s = TypeByName(row[1]);
    const std::string what = row[0] + " := " + row[1] + " " + row[2];
    // An assignment cell is addressed by destination type first and source type second, yet the
    // source bytes travel as the first operand and the second is empty. The destination gets
    // exactly the size of its own type.
    const CellOutcome o = RunCell(op_Assign, d, s, FromHex(row[2]), {}, ZaroTypeSize[d]);
    EXPECT_EQ(o.result, d) << what;
    EXPECT_TRUE(o.canary_intact) << what;
    if (IsError(row[3])) {
      EXPECT_EQ(o.message, row[3]) << what;
      EXPECT_EQ(o.class_name, FaultClass(row[3])) << what;
      EXPECT_TRUE(o.dest_unchanged) << what;
    } else {
      EXPECT_FALSE(o.threw) << what << ": " << o.message;
      EXPECT_EQ(HexText(o.dest), HexText(FromHex(row[3]))) << what;
    }
  }
}

// ---- Hand-picked cases --------------------------------------------------------

struct Case {
  const char* what;
  EOperator op;
  EZaroBaseType l;
  // For op_Assign, l is the destination type and r the source type, but the source bytes still go
  // here. "Single := Int32 16777217" thus pairs ltSingle with the bytes of an int32_t.
  Bytes a;
  EZaroBaseType r;
  // Empty for unary minus, where r is ltUnknown, and for assignment.
  Bytes b;
  // Also fixes the size of the destination buffer, through ZaroTypeSize.
  EZaroBaseType res;
  Bytes want;  // empty when ERROR is set
  // Null means that the case must succeed; the default lets successful rows leave it out.
  const char* error = nullptr;
};

// Runs each row and checks it with EXPECT rather than ASSERT, so one bad row does not hide the
// rows after it. The what text is the only thing that identifies a row in a failure message.
void RunCases(const std::vector<Case>& cases) {
  for (const Case& c : cases) {
    // Sized from the expected type, not from the one the cell reports; a disagreement between the
    // two shows up in the result check below.
    const std::size_t size = static_cast<std::size_t>(ZaroTypeSize[c.res]);
    const CellOutcome o = RunCell(c.op, c.l, c.r, c.a, c.b, size);
    EXPECT_EQ(o.result, c.res) << c.what;
    EXPECT_TRUE(o.canary_intact) << c.what;
    if (c.error) {
      EXPECT_TRUE(o.threw) << c.what;
      EXPECT_EQ(o.message, c.error) << c.what;
      EXPECT_EQ(o.class_name, FaultClass(c.error)) << c.what;
      EXPECT_TRUE(o.dest_unchanged) << c.what;
    } else {
      EXPECT_FALSE(o.threw) << c.what << ": " << o.message;
      EXPECT_EQ(HexText(o.dest), HexText(c.want)) << c.what;
    }
  }
}


// The rounding rows use values just beyond a format's precision. 16777217 is 2^24 + 1, which a
// Single cannot hold, so the sum is 16777216. 9007199254740993 is 2^53 + 1, and dividing it by 1
// gives 9007199254740992 although the result type is Extended: the quotient has only double
// precision, as the 1 / 3 row also shows.
TEST(RealDomains, EdgeCases) {
  // The fault rows separate three causes: a nonzero value over zero is kZeroDiv, 0 / 0 and inf -
  // inf are kInvalid, and a result too large for its type is kOverflow. 1e308 * 10 is past the
  // Double limit of about 1.8e308, and 3.4e38 * 2 past the Single limit.
  RunCases({
      {"Int32 16777217 + Single 0", op_Plus, ltInt32, B<int32_t>(16777217), ltSingle, B(0.0f), ltSingle,
       B(16777216.0f)},
      {"UInt8 7 / UInt8 2", op_Divide, ltUInt8, B<uint8_t>(7), ltUInt8, B<uint8_t>(2), ltExtended, X(3.5L)},
      {"Int64 9007199254740993 / 1", op_Divide, ltInt64, B<int64_t>(9007199254740993), ltInt64, B<int64_t>(1),
       ltExtended, X(9007199254740992.0L)},
      {"1 / 3 in double precision", op_Divide, ltInt32, B<int32_t>(1), ltInt32, B<int32_t>(3), ltExtended,
       X(static_cast<long double>(1.0 / 3.0))},
      {"Single 2 ^ Double 0.5", op_Power, ltSingle, B(2.0f), ltDouble, B(0.5), ltDouble, B(1.4142135623730951)},
      {"UInt64 max + Single 0 (two steps)", op_Plus, ltUInt64, B<uint64_t>(~uint64_t{0}), ltSingle, B(0.0f), ltSingle,
       Hex({0x00, 0x00, 0x80, 0x5F})},
      {"Double 1 / Double 0", op_Divide, ltDouble, B(1.0), ltDouble, B(0.0), ltDouble, {}, kZeroDiv},
      {"Double 0 / Double 0", op_Divide, ltDouble, B(0.0), ltDouble, B(0.0), ltDouble, {}, kInvalid},
      {"Double 1e308 * Double 10", op_Multiply, ltDouble, B(1e308), ltDouble, B(10.0), ltDouble, {}, kOverflow},
      {"Int32 1 / Int32 0", op_Divide, ltInt32, B<int32_t>(1), ltInt32, B<int32_t>(0), ltExtended, {}, kZeroDiv},
      {"Extended inf - inf", op_Minus, ltExtended, X(INFINITY), ltExtended, X(INFINITY), ltExtended, {}, kInvalid},
      {"Single max * Single 2", op_Multiply, ltSingle, B(3.4e38f), ltSingle, B(2.0f), ltSingle, {}, kOverflow},
  });
}

// Currency is an int64_t counting ten-thousandths, so 1.5 is stored as 15000, and adding the
// integer 2 adds 20000 to give 35000. Products round halves to even: 5000 * 1 / 10000 is 0.5 and
// gives 0, while 15000 * 1 / 10000 is 1.5 and gives 2.
TEST(CurrencyDomain, EdgeCases) {
  // A result outside the int64_t range raises kInvalid here, not kOverflow. The most negative
  // value has no positive counterpart, so negating it raises too. Double + Currency yields
  // Currency: 0.25 + 1 is stored as 12500.
  RunCases({
      {"Currency 1.5 + UInt8 2", op_Plus, ltCurrency, B<int64_t>(15000), ltUInt8, B<uint8_t>(2), ltCurrency,
       B<int64_t>(35000)},
      {"Currency 1 / Currency 3", op_Divide, ltCurrency, B<int64_t>(10000), ltCurrency, B<int64_t>(30000), ltCurrency,
       B<int64_t>(3333)},
      {"Currency 0.5 * 0.0001", op_Multiply, ltCurrency, B<int64_t>(5000), ltCurrency, B<int64_t>(1), ltCurrency,
       B<int64_t>(0)},
      {"Currency 1.5 * 0.0001", op_Multiply, ltCurrency, B<int64_t>(15000), ltCurrency, B<int64_t>(1), ltCurrency,
       B<int64_t>(2)},
      {"Currency 1 / Currency 0", op_Divide, ltCurrency, B<int64_t>(10000), ltCurrency, B<int64_t>(0), ltCurrency, {},
       kZeroDiv},
      {"Currency 0 / Currency 0", op_Divide, ltCurrency, B<int64_t>(0), ltCurrency, B<int64_t>(0), ltCurrency, {},
       kInvalid},
      {"Double + Currency", op_Plus, ltDouble, B(0.25), ltCurrency, B<int64_t>(10000), ltCurrency, B<int64_t>(12500)},
      {"Currency max + Currency max", op_Plus, ltCurrency, B<int64_t>(INT64_MAX), ltCurrency, B<int64_t>(INT64_MAX),
       ltCurrency, {}, kInvalid},
      {"unary minus of the most negative Currency", op_UnaryMinus, ltCurrency, B<int64_t>(INT64_MIN), ltUnknown, {},
       ltCurrency, {}, kInvalid},
      {"unary minus of Currency 1.5", op_UnaryMinus, ltCurrency, B<int64_t>(15000), ltUnknown, {}, ltCurrency,
       B<int64_t>(-15000)},
  });
}

// UInt32 results wrap modulo 2^32: 2 ^ 40 leaves 0, and 3 ^ 21 = 10460353203 leaves 1870418611
// after two subtractions of 4294967296. The UInt64 rows raise instead: 2 ^ 62 is still delivered,
// but 2 ^ 63 is kInvalid, and so is a negative base when the result type is UInt64.
TEST(Power, EdgeCases) {
  // With UInt8 as the base, an Int8 exponent makes the result Extended, so 2 ^ -1 can be 0.5 and 0
  // ^ -1 is a division by zero. A negative base with a fractional exponent has no real result and
  // raises kInvalid.
  RunCases({
      {"UInt8 2 ^ UInt8 10", op_Power, ltUInt8, B<uint8_t>(2), ltUInt8, B<uint8_t>(10), ltUInt32, B<uint32_t>(1024)},
      {"UInt8 2 ^ UInt8 40", op_Power, ltUInt8, B<uint8_t>(2), ltUInt8, B<uint8_t>(40), ltUInt32, B<uint32_t>(0)},
      {"UInt8 3 ^ UInt8 21", op_Power, ltUInt8, B<uint8_t>(3), ltUInt8, B<uint8_t>(21), ltUInt32,
       B<uint32_t>(1870418611)},
      {"UInt8 2 ^ Int8 -1", op_Power, ltUInt8, B<uint8_t>(2), ltInt8, B<int8_t>(-1), ltExtended, X(0.5L)},
      {"UInt8 2 ^ UInt32 4294967295", op_Power, ltUInt8, B<uint8_t>(2), ltUInt32, B<uint32_t>(4294967295u), ltUInt32,
       B<uint32_t>(0)},
      {"Int8 -2 ^ UInt8 3", op_Power, ltInt8, B<int8_t>(-2), ltUInt8, B<uint8_t>(3), ltInt32, B<int32_t>(-8)},
      {"Int8 -8 ^ UInt32 2", op_Power, ltInt8, B<int8_t>(-8), ltUInt32, B<uint32_t>(2), ltInt64, B<int64_t>(64)},
      {"Int16 -8 ^ UInt32 2", op_Power, ltInt16, B<int16_t>(-8), ltUInt32, B<uint32_t>(2), ltInt64, B<int64_t>(64)},
      {"UInt64 2 ^ UInt8 62", op_Power, ltUInt64, B<uint64_t>(2), ltUInt8, B<uint8_t>(62), ltUInt64,
       B<uint64_t>(4611686018427387904ULL)},
      {"UInt64 2 ^ UInt8 63", op_Power, ltUInt64, B<uint64_t>(2), ltUInt8, B<uint8_t>(63), ltUInt64, {}, kInvalid},
      {"Int8 -2 ^ UInt64 2", op_Power, ltInt8, B<int8_t>(-2), ltUInt64, B<uint64_t>(2), ltUInt64, {}, kInvalid},
      {"UInt8 0 ^ Int8 -1", op_Power, ltUInt8, B<uint8_t>(0), ltInt8, B<int8_t>(-1), ltExtended, {}, kZeroDiv},
      {"Int64 -3 ^ UInt64 3", op_Power, ltInt64, B<int64_t>(-3), ltUInt64, B<uint64_t>(3), ltInt64, B<int64_t>(-27)},
      {"Double -8 ^ Double 0.5", op_Power, ltDouble, B(-8.0), ltDouble, B(0.5), ltDouble, {}, kInvalid},
      {"Currency 1.5 ^ UInt8 2", op_Power, ltCurrency, B<int64_t>(15000), ltUInt8, B<uint8_t>(2), ltCurrency,
       B<int64_t>(22500)},
      {"Int32 2 ^ Extended 3", op_Power, ltInt32, B<int32_t>(2), ltExtended, X(3.0L), ltExtended, X(8.0L)},
      {"Double 10 ^ Int32 400", op_Power, ltDouble, B(10.0), ltInt32, B<int32_t>(400), ltDouble, {}, kOverflow},
  });
}

// 0 ^ 0 is 1 in every power cell of two non-Variant numeric types.
TEST(Power, ZeroToTheZeroIsOneEverywhere) {
  // Walks the registered procedure rows instead of a fixed list, so a power procedure added to a
  // family is tested without a change here.
  for (const TEvalFamily& f : EvalFamilies())
    for (const TEvalProcInfo& p : f.Rows()) {
      if (p.Op != op_Power || p.Left == ltVariant || p.Right == ltVariant) continue;
      // All-zero bytes mean 0 in the integer formats, in the three floating-point formats and in
      // Currency, so one zero-filled buffer of the type's size serves for each operand.
      const Bytes zl(static_cast<std::size_t>(ZaroTypeSize[p.Left]), 0), zr(static_cast<std::size_t>(ZaroTypeSize[p.Right]), 0);
      const Outcome o = RunProc(p.Proc(), zl, zr, static_cast<std::size_t>(p.DestSize));
      // Stops at the first procedure that raises, because its destination holds no result to
      // compare.
      ASSERT_FALSE(o.threw) << p.Name() << ": " << o.message;
      Bytes one;
      // Spells 1 in the format of the result type. Currency needs 10000 because of its scale, and
      // the integer types fall to the default, which builds a 1 of the right type.
      switch (p.Result) {
        case ltSingle: one = B(1.0f); break;
        case ltDouble: one = B(1.0); break;
        case ltExtended: one = X(1.0L); break;
        case ltCurrency: one = B<int64_t>(10000); break;
        default: one = IntBytes(p.Result, 1);
      }
      EXPECT_EQ(HexText(o.dest), HexText(one)) << p.Name();
    }
}

// Negation must flip the sign bit alone. 0 - x would give +0 for the first row, where the expected
// bytes are those of -0. The NaN row goes from 7FC00000 to FFC00000 with its payload kept. Bytes
// are listed lowest first, so the sign sits in the last one.
TEST(RealUnaryMinus, SignFlips) {
  RunCases({
      {"Single 0", op_UnaryMinus, ltSingle, B(0.0f), ltUnknown, {}, ltSingle, Hex({0, 0, 0, 0x80})},
      {"Double -2.5", op_UnaryMinus, ltDouble, B(-2.5), ltUnknown, {}, ltDouble, B(2.5)},
      {"Single NaN", op_UnaryMinus, ltSingle, Hex({0, 0, 0xC0, 0x7F}), ltUnknown, {}, ltSingle,
       Hex({0, 0, 0xC0, 0xFF})},
      {"Extended 1", op_UnaryMinus, ltExtended, X(1.0L), ltUnknown, {}, ltExtended, X(-1.0L)},
  });
}

// The two-step row is 2^63 + 2^39 + 1. Singles there lie 2^40 apart, so rounding once would go up.
// Rounding to double precision first drops the 1, which leaves an exact tie, and the tie goes to
// the even neighbour 2^63, stored as 5F000000. Extended has a 64-bit significand and holds the
// UInt64 maximum exactly.
TEST(RealAssignment, EdgeCases) {
  // Into Currency the integer is multiplied by 10000: 922337203685477 still fits an int64_t, while
  // 10^15 becomes 10^19 and raises kInvalid. Narrowing 1e300 to Single raises kOverflow instead of
  // storing infinity. The last row uses arbitrary bytes to show that Extended to Extended moves
  // all ten unchanged.
  RunCases({
      {"Single := UInt64 max", op_Assign, ltSingle, B<uint64_t>(~uint64_t{0}), ltUInt64, {}, ltSingle,
       Hex({0x00, 0x00, 0x80, 0x5F})},
      {"Single := UInt64 9223372586610589697 (two steps)", op_Assign, ltSingle, B<uint64_t>(9223372586610589697ULL),
       ltUInt64, {}, ltSingle, Hex({0x00, 0x00, 0x00, 0x5F})},
      {"Double := UInt64 9223372036854776833", op_Assign, ltDouble, B<uint64_t>(9223372036854776833ULL), ltUInt64,
       {}, ltDouble, B(9223372036854775808.0)},
      {"Single := Int32 16777217", op_Assign, ltSingle, B<int32_t>(16777217), ltInt32, {}, ltSingle,
       B(16777216.0f)},
      {"Extended := UInt64 max", op_Assign, ltExtended, B<uint64_t>(~uint64_t{0}), ltUInt64, {}, ltExtended,
       Hex({0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0x3E, 0x40})},
      {"Double := Currency 1.2345", op_Assign, ltDouble, B<int64_t>(12345), ltCurrency, {}, ltDouble, B(1.2345)},
      {"Currency := Single 0.1", op_Assign, ltCurrency, B(0.1f), ltSingle, {}, ltCurrency, B<int64_t>(1000)},
      {"Currency := Double 2.5", op_Assign, ltCurrency, B(2.5), ltDouble, {}, ltCurrency, B<int64_t>(25000)},
      {"Currency := Int64 922337203685477", op_Assign, ltCurrency, B<int64_t>(922337203685477), ltInt64, {},
       ltCurrency, B<int64_t>(9223372036854770000)},
      {"Currency := Int64 1000000000000000", op_Assign, ltCurrency, B<int64_t>(1000000000000000), ltInt64, {},
       ltCurrency, {}, kInvalid},
      {"Currency := Double NaN", op_Assign, ltCurrency, B<double>(NAN), ltDouble, {}, ltCurrency, {}, kInvalid},
      {"Single := Extended 1e300", op_Assign, ltSingle, X(1e300L), ltExtended, {}, ltSingle, {}, kOverflow},
      {"Double := Extended 1e4000", op_Assign, ltDouble, X(1e4000L), ltExtended, {}, ltDouble, {}, kOverflow},
      {"Double := Single max", op_Assign, ltDouble, B(3.4028234663852886e38f), ltSingle, {}, ltDouble,
       B(3.4028234663852886e38)},
      {"Extended := Double max", op_Assign, ltExtended, B(1.7976931348623157e308), ltDouble, {}, ltExtended,
       X(static_cast<long double>(1.7976931348623157e308))},
      {"Extended := Extended copies 10 bytes", op_Assign, ltExtended, Hex({1, 2, 3, 4, 5, 6, 7, 8, 9, 10}), ltExtended,
       {}, ltExtended, Hex({1, 2, 3, 4, 5, 6, 7, 8, 9, 10})},
  });
}

}  // namespace
}  // namespace vantrel::evaltest
