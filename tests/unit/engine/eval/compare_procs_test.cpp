// Comparisons between the numeric types and Variant: every pair of the twelve
// numeric types against the golden results of data/make_compare_fixtures.py
// (exact rationals and numpy), the acceptance rows, the floating-point
// faults, and the Variant cells with a recording stand-in for the run-time's
// relations.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <map>
#include <string>
#include <vector>

#include "engine/eval/eval_variant.h"
#include "engine/eval/numeric_compare.h"
#include "eval_test_util.h"
#include "rtl/strings.h"

namespace vantrel::evaltest {
namespace {


// The EvalBool an operator gives for an order code of the fixture.
int32_t Expected(EOperator op, char order) {
  // The order code must be one of '<', '=' and '>'. CheckOutcome deals with the fault codes first,
  // because here 'I' would count as "not equal" and yield true. The default branch is
  // greater-or-equal, the sixth operator. For example, LessThanOrEqual with '=' passes the test
  // order != '>' and gives -1.
  bool v = false;
  switch (op) {
    case op_cmp_Equal: v = order == '='; break;
    case op_cmp_NotEqual: v = order != '='; break;
    case op_cmp_LessThan: v = order == '<'; break;
    case op_cmp_GreaterThan: v = order == '>'; break;
    case op_cmp_LessThanOrEqual: v = order != '>'; break;
    default: v = order != '<'; break;
  }
  return v ? -1 : 0;
}

// Builds the label for failure messages. It joins the procedure's name with the operator and both
// types, so one failing cell can be found among the hundreds that the loops visit.
std::string Cell(EOperator op, EZaroBaseType l, EZaroBaseType r) {
  return CellProcName(op, l, r) + " (" + ZaroOperatorToString(op) + " " + ZaroTypeToString(l) + " " +
         ZaroTypeToString(r) + ")";
}

// Checks one comparison outcome against an order code or a fault code.
void CheckOutcome(const Outcome& o, EOperator op, char code, const std::string& what) {
  // Checked before the split into faults and results, because writing past the destination is
  // wrong whether or not the procedure raises.
  EXPECT_TRUE(o.canary_intact) << what << " wrote more than 4 bytes";
  if (code == 'I' || code == 'O') {
    // A failed ASSERT leaves this helper and not the calling test, so the loops there carry on
    // with the next pair.
    ASSERT_TRUE(o.threw) << what << " did not raise";
    EXPECT_EQ(o.message, code == 'I' ? kInvalid : kOverflow) << what;
    EXPECT_EQ(o.class_name, code == 'I' ? "EInvalidOp" : "EOverflow") << what;
    // A comparison that raises must not have stored a partial or provisional answer first.
    EXPECT_TRUE(o.dest_unchanged) << what;
    return;
  }
  // Has to come before the result is read: after an exception the destination holds no answer.
  ASSERT_FALSE(o.threw) << what << ": " << o.message;
  EXPECT_EQ(As<int32_t>(o.dest), Expected(op, code)) << what;
}

// The file has two kinds of rows. A "type" row lists the sample values of one type in hex; a pair
// row names two types and holds one code for each combination of their samples. Type rows have to
// come before the pairs that use them, since the samples are gathered as the file is read.
TEST(NumericCompare, EveryPairAgainstTheGoldenFile) {
  std::map<std::string, std::vector<Bytes>> values;
  std::size_t pairs = 0, checked = 0, faults = 0;
  for (const auto& row : ReadCsv("numeric_compare.csv")) {
    if (row[0] == "type") {
      for (std::size_t i = 2; i < row.size(); ++i) values[row[1]].push_back(FromHex(row[i]));
      continue;
    }
    ASSERT_EQ(row.size(), 4u);
    const EZaroBaseType l = TypeByName(row[1]), r = TypeByName(row[2]);
    // Looking up the second type may insert into the map, but std::map keeps references to its
    // elements valid, so lv still holds.
    const std::vector<Bytes>& lv = values[row[1]];
    const std::vector<Bytes>& rv = values[row[2]];
    // A type with no samples yet gives an empty list here, so a pair row that comes too early or
    // names a missing type fails unless its own codes are empty too.
    ASSERT_EQ(row[3].size(), lv.size() * rv.size()) << row[1] << " " << row[2];
    ++pairs;
    for (EOperator op : kComparisons) {
      const TZaroEvalProc proc = GETEVALPROC(op, l, r);
      // This result type is the reason for the 4 passed to RunProc below as the size of the
      // destination.
      ASSERT_EQ(GETEVALRES(op, l, r), ltLongBool);
      for (std::size_t i = 0; i < lv.size(); ++i)
        for (std::size_t j = 0; j < rv.size(); ++j) {
          // The codes run row by row, with the left value changing slowest. With 5 right values,
          // left 2 against right 3 is at 2 * 5 + 3 = 13.
          const char code = row[3][i * rv.size() + j];
          const Outcome o = RunProc(proc, lv[i], rv[j], 4);
          CheckOutcome(o, op, code, Cell(op, l, r) + " " + HexText(lv[i]) + " / " + HexText(rv[j]));
          ++checked;
          faults += o.threw;
        }
    }
  }
  // 144 is 12 times 12, the full table. The two lower bounds guard against a shortened file, since
  // loops over nothing would pass. Over 144 pairs and 6 operators, 400000 checks come to more than
  // 460 value pairs per cell.
  EXPECT_EQ(pairs, 144u);
  EXPECT_GT(checked, 400000u);
  EXPECT_GT(faults, 1000u);
}

// ---- The rows of the acceptance table ---------------------------------------------

using eval::CmpKey;

// The operands are raw bytes in the layout of their types. The field want is the stored answer, -1
// or 0, and key is the comparison method that CompareKey has to choose for the two types.
struct Row {
  const char* what;
  EZaroBaseType l;
  Bytes a;
  EOperator op;
  EZaroBaseType r;
  Bytes b;
  int32_t want;
  CmpKey key;
};

const float kSingleTenth = 0.1f;  // the Single nearest 0.1
const double kDoubleTenth = 0.1;  // the Double nearest 0.1

// The integer rows show three readings. Under E the true values count, so UInt32 max > Int32 -1
// holds. Under U64 a smaller signed operand is read as unsigned, so -1 becomes 2^64 - 1 and equals
// UInt64 max. Under S64 the UInt64 is read as signed, so 2^63 becomes the lowest Int64 and is not
// greater than 0.
TEST(NumericCompare, AcceptanceRows) {
  // The row marked "one rounding" holds 2^63 + 2^39 + 1, and Singles there lie 2^40 apart. Rounded
  // once, it is just past the middle and goes up to 2^63 + 2^40. Passing through Double would drop
  // the final 1, leave an exact tie and round down to 2^63, so the row would fail. The Currency
  // rows compare counts of ten-thousandths: 0.1 is 1000, and Single 0.1 times 10000 also rounds to
  // 1000.
  const Row rows[] = {
      {"UInt8 255 > Int8 -1", ltUInt8, B<uint8_t>(255), op_cmp_GreaterThan, ltInt8, B<int8_t>(-1), -1, CmpKey::E},
      {"UInt32 max > Int32 -1", ltUInt32, B<uint32_t>(4294967295u), op_cmp_GreaterThan, ltInt32, B<int32_t>(-1), -1,
       CmpKey::E},
      {"Int64 -1 < UInt32 0", ltInt64, B<int64_t>(-1), op_cmp_LessThan, ltUInt32, B<uint32_t>(0), -1, CmpKey::E},
      {"UInt64 max > UInt8 255", ltUInt64, B<uint64_t>(~0ull), op_cmp_GreaterThan, ltUInt8, B<uint8_t>(255), -1,
       CmpKey::E},
      {"Int8 -1 > UInt64 0", ltInt8, B<int8_t>(-1), op_cmp_GreaterThan, ltUInt64, B<uint64_t>(0), -1, CmpKey::U64},
      {"UInt64 0 < Int8 -1", ltUInt64, B<uint64_t>(0), op_cmp_LessThan, ltInt8, B<int8_t>(-1), -1, CmpKey::U64},
      {"Int32 -1 = UInt64 max", ltInt32, B<int32_t>(-1), op_cmp_Equal, ltUInt64, B<uint64_t>(~0ull), -1, CmpKey::U64},
      {"Int16 -1 >= UInt64 max", ltInt16, B<int16_t>(-1), op_cmp_GreaterThanOrEqual, ltUInt64, B<uint64_t>(~0ull), -1,
       CmpKey::U64},
      {"UInt64 2^63 > Int64 0", ltUInt64, B<uint64_t>(1ull << 63), op_cmp_GreaterThan, ltInt64, B<int64_t>(0), 0,
       CmpKey::S64},
      {"Int64 0 < UInt64 max", ltInt64, B<int64_t>(0), op_cmp_LessThan, ltUInt64, B<uint64_t>(~0ull), 0, CmpKey::S64},
      {"UInt64 max = Int64 -1", ltUInt64, B<uint64_t>(~0ull), op_cmp_Equal, ltInt64, B<int64_t>(-1), -1, CmpKey::S64},
      {"UInt32 2^24+1 = Single 2^24", ltUInt32, B<uint32_t>(16777217), op_cmp_Equal, ltSingle, B(16777216.0f), -1,
       CmpKey::F32},
      {"UInt64 9223372586610589697 = Single 2^63+2^40 (one rounding)", ltUInt64, B<uint64_t>(9223372586610589697ull),
       op_cmp_Equal, ltSingle, B(9223373136366403584.0f), -1, CmpKey::F32},
      {"Int64 2^53+1 = Double 2^53", ltInt64, B<int64_t>(9007199254740993), op_cmp_Equal, ltDouble,
       B(9007199254740992.0), -1, CmpKey::F64},
      {"UInt64 max = Extended 2^64-1", ltUInt64, B<uint64_t>(~0ull), op_cmp_Equal, ltExtended,
       X(18446744073709551615.0L), -1, CmpKey::X80},
      {"UInt64 max = Extended 2^64", ltUInt64, B<uint64_t>(~0ull), op_cmp_Equal, ltExtended, X(0x1p64L), 0,
       CmpKey::X80},
      {"Double 0.1 = Single 0.1", ltDouble, B(kDoubleTenth), op_cmp_Equal, ltSingle, B(kSingleTenth), 0, CmpKey::F64},
      {"Single +0 = Double -0", ltSingle, B(0.0f), op_cmp_Equal, ltDouble, B(-0.0), -1, CmpKey::F64},
      {"Double +inf > Int64 max", ltDouble, B(std::numeric_limits<double>::infinity()), op_cmp_GreaterThan, ltInt64,
       B<int64_t>(INT64_MAX), -1, CmpKey::F64},
      {"UInt8 1 = Currency 1", ltUInt8, B<uint8_t>(1), op_cmp_Equal, ltCurrency, B<int64_t>(10000), -1, CmpKey::C},
      {"UInt64 max > Currency count max", ltUInt64, B<uint64_t>(~0ull), op_cmp_GreaterThan, ltCurrency,
       B<int64_t>(INT64_MAX), -1, CmpKey::C},
      {"Currency 0.1 = Single 0.1", ltCurrency, B<int64_t>(1000), op_cmp_Equal, ltSingle, B(kSingleTenth), -1,
       CmpKey::C32},
      {"Currency 0.1 = Double 0.1", ltCurrency, B<int64_t>(1000), op_cmp_Equal, ltDouble, B(kDoubleTenth), -1,
       CmpKey::C64},
      {"Currency 0 < Single +inf", ltCurrency, B<int64_t>(0), op_cmp_LessThan, ltSingle,
       B(std::numeric_limits<float>::infinity()), -1, CmpKey::C32},
      {"Single -inf < Currency min", ltSingle, B(-std::numeric_limits<float>::infinity()), op_cmp_LessThan,
       ltCurrency, B<int64_t>(INT64_MIN), -1, CmpKey::C32},
      // 0.1L x 10000 is 1000.0000000000000000136, rounded to 1000 in the extended format.
      {"Extended 0.1 = Currency 0.1", ltExtended, X(0.1L), op_cmp_Equal, ltCurrency, B<int64_t>(1000), -1,
       CmpKey::C80},
      {"Extended 0.1 > Int8 0", ltExtended, X(0.1L), op_cmp_GreaterThan, ltInt8, B<int8_t>(0), -1, CmpKey::X80},
  };
  for (const Row& row : rows) {
    // The key is checked as well as the answer, because two methods can agree on the operands of a
    // row and still differ on others.
    EXPECT_EQ(eval::CompareKey(row.l, row.r), row.key) << row.what;
    const CellOutcome o = RunCell(row.op, row.l, row.r, row.a, row.b, 4);
    ASSERT_FALSE(o.threw) << row.what << ": " << o.message;
    EXPECT_TRUE(o.canary_intact) << row.what;
    EXPECT_EQ(As<int32_t>(o.dest), row.want) << row.what;
    EXPECT_EQ(o.result, ltLongBool) << row.what;
  }
}

// ---- Floating-point faults ----------------------------------------------------------

// A quiet and a signalling NaN of a float type, and a finite value.
std::vector<Bytes> NaNs(EZaroBaseType t) {
  // Whatever is neither Single nor Double gets the ten-byte Extended patterns, so t has to be a
  // float type. The caller makes sure of that with IsFloatType.
  switch (t) {
    case ltSingle: return {Hex({0, 0, 0xC0, 0x7F}), Hex({1, 0, 0x80, 0x7F}), Hex({0, 0, 0xC0, 0xFF})};
    case ltDouble: return {Hex({0, 0, 0, 0, 0, 0, 0xF8, 0x7F}), Hex({1, 0, 0, 0, 0, 0, 0xF0, 0x7F})};
    default:
      return {Hex({0, 0, 0, 0, 0, 0, 0, 0xC0, 0xFF, 0x7F}), Hex({1, 0, 0, 0, 0, 0, 0, 0x80, 0xFF, 0x7F}),
              // a pseudo-NaN (integer bit clear): the x87 takes it as an invalid operand
              Hex({0, 0, 0, 0, 0, 0, 0, 0x40, 0xFF, 0x7F})};
  }
}

// Gives the number 1 in the layout of each type. Currency counts ten-thousandths, so its 1 is
// stored as 10000.
Bytes One(EZaroBaseType t) {
  switch (t) {
    case ltSingle: return B(1.0f);
    case ltDouble: return B(1.0);
    case ltExtended: return X(1.0L);
    case ltCurrency: return B<int64_t>(10000);
    default: return IntBytes(t, 1);
  }
}


// A NaN has no order, and here even = and <> raise instead of answering. The test puts the NaN on
// each side that has a float type.
TEST(NumericCompare, NaNOnEitherSideRaisesForAllSixOperators) {
  std::size_t cells = 0;
  for (EZaroBaseType l : kNumeric12)
    for (EZaroBaseType r : kNumeric12) {
      // The cells are picked by their comparison key and not by their types, so the count at the
      // end also checks that CompareKey gives a float key wherever a float operand takes part.
      const CmpKey key = eval::CompareKey(l, r);
      const bool float_cell = key == CmpKey::F32 || key == CmpKey::F64 || key == CmpKey::X80 ||
                              key == CmpKey::C32 || key == CmpKey::C64 || key == CmpKey::C80;
      if (!float_cell) continue;
      ++cells;
      for (EOperator op : kComparisons)
        for (int side = 0; side < 2; ++side) {
          const EZaroBaseType t = side == 0 ? l : r;
          // In a mixed cell such as Int32 with Double, just one side can hold a NaN.
          if (!eval::IsFloatType(t)) continue;
          for (const Bytes& nan : NaNs(t)) {
            // The other operand is a plain 1, so the fault can come from nothing but the NaN.
            const Bytes a = side == 0 ? nan : One(l), b = side == 0 ? One(r) : nan;
            const Outcome o = RunProc(GETEVALPROC(op, l, r), a, b, 4);
            CheckOutcome(o, op, 'I', Cell(op, l, r) + " NaN " + HexText(nan) + (side ? " on the right" : " on the left"));
          }
        }
    }
  // Of 144 cells, 64 pair two integer types, 16 pair an integer type with Currency and 1 is
  // Currency with itself. That leaves 63.
  EXPECT_EQ(cells, 12u * 12u - 8u * 8u - 8u * 2u - 1u);  // every cell with a float operand
}

// To meet a Currency count the float is multiplied by 10000, and a finite value whose product
// leaves the format raises. For Single, -3.5e34 becomes -3.5e38, past the limit of about
// 3.4028e38. Double could hold that product, so this value shows that the scaling stays in Single.
// An infinite operand does not overflow: AcceptanceRows compares Currency with both infinities and
// gets answers.
TEST(NumericCompare, CurrencyAgainstAHugeFloatOverflows) {
  const struct {
    EZaroBaseType t;
    Bytes v;
  } huge[] = {{ltSingle, B(std::numeric_limits<float>::max())},
              {ltDouble, B(std::numeric_limits<double>::max())},
              {ltExtended, X(std::numeric_limits<long double>::max())},
              {ltSingle, B(-3.5e34f)}};
  for (const auto& h : huge)
    for (EOperator op : kComparisons) {
      CheckOutcome(RunProc(GETEVALPROC(op, ltCurrency, h.t), B<int64_t>(0), h.v, 4), op, 'O',
                   Cell(op, ltCurrency, h.t));
      CheckOutcome(RunProc(GETEVALPROC(op, h.t, ltCurrency), h.v, B<int64_t>(0), 4), op, 'O',
                   Cell(op, h.t, ltCurrency));
    }
  // Just below the limit: 3.4e34 x 10000 is finite in the single format.
  const Outcome o = RunProc(GETEVALPROC(op_cmp_LessThan, ltCurrency, ltSingle), B<int64_t>(INT64_MAX), B(3.4e34f), 4);
  ASSERT_FALSE(o.threw) << o.message;
  // True, because the largest Currency count, about 9.2e18, is below the scaled 3.4e38.
  EXPECT_EQ(As<int32_t>(o.dest), -1);
}

// Both operands are 1 in their own types, so equality has to hold in all 144 cells, including
// those that scale for Currency or convert between formats.
TEST(NumericCompare, TrueIsMinusOneInExactlyFourBytes) {
  for (EZaroBaseType l : kNumeric12)
    for (EZaroBaseType r : kNumeric12)
      for (EOperator op : kComparisons) {
        const Outcome o = RunProc(GETEVALPROC(op, l, r), One(l), One(r), 4);
        ASSERT_FALSE(o.threw) << Cell(op, l, r);
        EXPECT_TRUE(o.canary_intact) << Cell(op, l, r);
        const bool holds = op == op_cmp_Equal || op == op_cmp_LessThanOrEqual || op == op_cmp_GreaterThanOrEqual;
        // Compares the text of the whole destination, so the width of the answer is checked along
        // with its value.
        EXPECT_EQ(HexText(o.dest), holds ? "FF FF FF FF" : "00 00 00 00") << Cell(op, l, r);
      }
}

// ---- Variant cells ---------------------------------------------------------------------

// A stand-in for the run-time's relations that records its calls and answers
// as told; installed for the life of the object.
class RelationSpy {
 public:
  // The addresses show whether an operand was passed through as it is, and they are meant for
  // comparison alone. A converted operand may be a temporary that is gone when the test looks, so
  // its contents are copied during the call.
  struct Call {
    std::string relation;
    const void* left;
    const void* right;
    Variant left_value, right_value;
  };
  // The relations are plain function pointers with no place for an object, so they find the spy
  // through current_. That allows one spy at a time: the destructor of a second would clear the
  // pointer while the callbacks of the first were back in place.
  RelationSpy() : saved_(VariantRelations) {
    current_ = this;
    // The order has to match the fields of TVariantRelations. The five functions share one
    // signature, so a swapped pair would still compile.
    VariantRelations = {&Equal, &Greater, &GreaterOrEqual, &Less, &LessOrEqual};
  }
  // Puts the former table back before clearing the pointer, so no installed callback can find it
  // null. Running in the destructor, this also happens when a failed ASSERT leaves the test early.
  ~RelationSpy() {
    VariantRelations = saved_;
    current_ = nullptr;
  }
  bool answer = true;
  std::vector<Call> calls;

 private:
  static bool Record(const char* name, const void* l, const void* r) {
    Call c{name, l, r, {}, {}};
    // The operands arrive as untyped pointers, so their bytes are copied as they are, with no
    // conversion. That is enough for the VType and VInt64 the tests read.
    std::memcpy(&c.left_value, l, sizeof(Variant));
    std::memcpy(&c.right_value, r, sizeof(Variant));
    current_->calls.push_back(c);
    return current_->answer;
  }
  static bool Equal(const void* l, const void* r) { return Record("Equal", l, r); }
  static bool Greater(const void* l, const void* r) { return Record("Greater", l, r); }
  static bool GreaterOrEqual(const void* l, const void* r) { return Record("GreaterOrEqual", l, r); }
  static bool Less(const void* l, const void* r) { return Record("Less", l, r); }
  static bool LessOrEqual(const void* l, const void* r) { return Record("LessOrEqual", l, r); }

  TVariantRelations saved_;
  static inline RelationSpy* current_ = nullptr;
};

// The relation table has no entry for "not equal", so the cell has to ask Equal and invert the
// answer: true gives 0 and false gives -1. The recorded left operand also shows the UInt8 arriving
// as a VarByte that holds 7.
TEST(VariantCompare, NotEqualIsTheNegationOfEqual) {
  Variant v;
  v.VType = VarInteger, v.VInt64 = 7;
  for (bool equal : {true, false}) {
    // A new spy for each answer starts with an empty call list, so the count of one below refers
    // to this run alone.
    RelationSpy spy;
    spy.answer = equal;
    const Outcome o = RunProc(&ZREUINT8_NEQ_VARIANT, B<uint8_t>(7), VarRaw(v), 4);
    ASSERT_FALSE(o.threw);
    EXPECT_EQ(As<int32_t>(o.dest), equal ? 0 : -1);
    ASSERT_EQ(spy.calls.size(), 1u);
    EXPECT_EQ(spy.calls[0].relation, "Equal");
    EXPECT_EQ(spy.calls[0].left_value.VType, VarByte);
    EXPECT_EQ(spy.calls[0].left_value.VInt64, 7);
  }
}

TEST(VariantCompare, VariantOnTheLeftIsTheFirstArgument) {
  Variant v;
  v.VType = VarInteger, v.VInt64 = 300;
  Bytes left = VarRaw(v), right = B<uint8_t>(200), dest(4, 0);
  RelationSpy spy;
  // Called directly and not through RunProc, so that the address the relation receives can be
  // compared with this test's own buffer.
  ZREVARIANT_GT_UINT8(dest.data(), left.data(), right.data());
  ASSERT_EQ(spy.calls.size(), 1u);
  EXPECT_EQ(spy.calls[0].relation, "Greater");
  EXPECT_EQ(spy.calls[0].left, left.data());  // the Variant itself
  EXPECT_EQ(spy.calls[0].right_value.VType, VarByte);
  EXPECT_EQ(spy.calls[0].right_value.VInt64, 200);
  EXPECT_EQ(As<int32_t>(dest), -1);
}

// The temporary Variant each numeric type becomes.
uint16_t VariantTypeOf(EZaroBaseType t) {
  switch (t) {
    case ltUInt8: return VarByte;
    case ltInt8: return VarShortInt;
    case ltUInt16: return VarWord;
    case ltInt16: return VarSmallInt;
    case ltUInt32: return VarLongWord;
    case ltInt32: return VarInteger;
    case ltUInt64: return VarUInt64;
    case ltInt64: return VarInt64;
    case ltSingle: return VarSingle;
    case ltCurrency: return VarCurrency;
    default: return VarDouble;  // Double, and Extended by the run-time's conversion
  }
}

// Every Variant comparison cell calls the relation of its operator once, the
// left operand first, a Variant operand itself and the other converted by
// its own type.
TEST(VariantCompare, EveryCellCallsItsRelationLeftFirst) {
  // NotEqual maps to Equal here, since it is answered by the inverted relation.
  const std::map<EOperator, std::string> relation = {
      {op_cmp_Equal, "Equal"}, {op_cmp_NotEqual, "Equal"}, {op_cmp_GreaterThan, "Greater"},
      {op_cmp_GreaterThanOrEqual, "GreaterOrEqual"}, {op_cmp_LessThan, "Less"},
      {op_cmp_LessThanOrEqual, "LessOrEqual"}};
  std::vector<EZaroBaseType> types(std::begin(kNumeric12), std::end(kNumeric12));
  types.push_back(ltVariant);
  Variant v;
  v.VType = VarInteger, v.VInt64 = 1;
  std::size_t cells = 0;
  for (EZaroBaseType l : types)
    for (EZaroBaseType r : types) {
      if (l != ltVariant && r != ltVariant) continue;
      for (EOperator op : kComparisons) {
        ++cells;
        // The destination starts as 0x5A bytes, which read as neither 0 nor -1, so a cell that
        // stores nothing cannot pass.
        Bytes a = l == ltVariant ? VarRaw(v) : One(l), b = r == ltVariant ? VarRaw(v) : One(r), dest(4, 0x5A);
        RelationSpy spy;
        spy.answer = true;
        GETEVALPROC(op, l, r)(dest.data(), a.data(), b.data());
        ASSERT_EQ(spy.calls.size(), 1u) << Cell(op, l, r);
        const RelationSpy::Call& c = spy.calls[0];
        EXPECT_EQ(c.relation, relation.at(op)) << Cell(op, l, r);
        // The spy answers true to every question, so all operators yield -1 except NotEqual, which
        // inverts it to 0.
        EXPECT_EQ(As<int32_t>(dest), op == op_cmp_NotEqual ? 0 : -1) << Cell(op, l, r);
        // A Variant operand has to reach the relation at its own address, without a copy. Any
        // other operand is converted first, so its new type is checked instead.
        if (l == ltVariant) {
          EXPECT_EQ(c.left, a.data()) << Cell(op, l, r);
        } else {
          EXPECT_EQ(c.left_value.VType, VariantTypeOf(l)) << Cell(op, l, r);
        }
        if (r == ltVariant) {
          EXPECT_EQ(c.right, b.data()) << Cell(op, l, r);
        } else {
          EXPECT_EQ(c.right_value.VType, VariantTypeOf(r)) << Cell(op, l, r);
        }
      }
    }
  // Thirteen types make 169 pairs. Without the 144 purely numeric ones, 25 have a Variant on at
  // least one side, each with six operators.
  EXPECT_EQ(cells, 25u * 6u);
}

// No spy is installed here, so the relations already in the table give the answers. Variant 5 <
// Double 5.5 would be false if the fraction were cut off, Currency 5 is stored as 50000, and the
// text '12' has to compare as a number with Int32 12.
TEST(VariantCompare, TheRunTimesAnswers) {
  Variant five, text;
  five.VType = VarInteger, five.VInt64 = 5;
  struct Case {
    const char* what;
    TZaroEvalProc proc;
    Bytes a, b;
    int32_t want;
  };
  const Case cases[] = {
      {"UInt8 5 = Variant 5", &ZREUINT8_EQ_VARIANT, B<uint8_t>(5), VarRaw(five), -1},
      {"UInt8 5 <> Variant 5", &ZREUINT8_NEQ_VARIANT, B<uint8_t>(5), VarRaw(five), 0},
      {"Variant 5 > UInt8 4", &ZREVARIANT_GT_UINT8, VarRaw(five), B<uint8_t>(4), -1},
      {"Variant 5 < Double 5.5", &ZREVARIANT_LT_DOUBLE, VarRaw(five), B(5.5), -1},
      {"Currency 5 = Variant 5", &ZRECURRENCY_EQ_VARIANT, B<int64_t>(50000), VarRaw(five), -1},
      {"Variant '12' = Int32 12", &ZREVARIANT_EQ_INT32, VarStr("12"), B<int32_t>(12), -1},
      {"Variant 5 <= Variant 5", &ZREVARIANT_LTEQ_VARIANT, VarRaw(five), VarRaw(five), -1},
  };
  for (const Case& c : cases) {
    const Outcome o = RunProc(c.proc, c.a, c.b, 4);
    ASSERT_FALSE(o.threw) << c.what << ": " << o.message;
    EXPECT_EQ(As<int32_t>(o.dest), c.want) << c.what;
  }
}

// There are two ways to be refused: the relation cannot read the text as a number, or the numeric
// operand cannot be turned into a Variant at all. In both cases the destination keeps its former
// bytes.
TEST(VariantCompare, ARefusedComparisonRaisesAndLeavesDest) {
  for (EOperator op : kComparisons) {
    // 'abc' cannot be read as a number.
    Outcome o = RunProc(GETEVALPROC(op, ltVariant, ltUInt8), VarStr("abc"), B<uint8_t>(1), 4);
    EXPECT_TRUE(o.threw);
    EXPECT_EQ(o.class_name, "EVariantError");
    EXPECT_EQ(o.message, "Invalid variant cast");
    EXPECT_TRUE(o.dest_unchanged);
    // An Extended beyond the Double range cannot become a Variant.
    o = RunProc(GETEVALPROC(op, ltExtended, ltVariant), X(1e4000L), VarStr("1"), 4);
    EXPECT_TRUE(o.threw);
    EXPECT_EQ(o.class_name, "EOverflow");
    EXPECT_TRUE(o.dest_unchanged);
  }
}

}  // namespace
}  // namespace vantrel::evaltest
