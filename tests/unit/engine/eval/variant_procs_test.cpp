// The Variant cells of arithmetic, the integer and bitwise operators,
// assignment and boolean assignment: each gives what the run-time's own
// Variant operation gives on the converted operands, left first, and a
// failure leaves the Variant at Dest as it was.
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "eval_test_util.h"
#include "rtl/fpcheck.h"
#include "rtl/strings.h"
#include "rtl/variant.h"

namespace vantrel::evaltest {
namespace {


// The run-time's conversion of an operand of type T into DEST, written out
// here independently of the grid.
void ToVariant(EZaroBaseType t, const Bytes& b, void* dest) {
  // Each case reads the raw bytes as the C++ type of that base type and calls the matching
  // conversion. A base type without a case ends in VarCopy, so the bytes must then be a complete
  // Variant.
  switch (t) {
    case ltUInt8: VarFromUInt8(dest, As<uint8_t>(b)); break;
    case ltInt8: VarFromInt8(dest, As<int8_t>(b)); break;
    case ltUInt16: VarFromUInt16(dest, As<uint16_t>(b)); break;
    case ltInt16: VarFromInt16(dest, As<int16_t>(b)); break;
    case ltUInt32: VarFromUInt32(dest, As<uint32_t>(b)); break;
    case ltInt32: VarFromInt32(dest, As<int32_t>(b)); break;
    case ltUInt64: VarFromUInt64(dest, As<uint64_t>(b)); break;
    case ltInt64: VarFromInt64(dest, As<int64_t>(b)); break;
    case ltSingle: VarFromSingle(dest, As<float>(b)); break;
    case ltDouble: VarFromDouble(dest, As<double>(b)); break;
    // The bytes are the scaled Int64 of the Currency, so they are wrapped as they are; converting
    // 15000 as a plain integer would give 15000 instead of 1.5.
    case ltCurrency: VarFromCurrency(dest, Currency{As<int64_t>(b)}); break;
    case ltExtended: VarFromExtended(dest, AsX(b)); break;
    default: VarCopy(dest, b.data()); break;  // ltVariant
  }
}

VarOp VarOpOf(EOperator op) {
  // An operator without a case maps to Shr, so only the eleven operators of the binary test may
  // come here. Power, NOT and unary minus are checked in tests of their own.
  switch (op) {
    case op_Plus: return VarOp::Add;
    case op_Minus: return VarOp::Sub;
    case op_Multiply: return VarOp::Mul;
    case op_Divide: return VarOp::Divide;
    case op_DIV: return VarOp::IntDiv;
    case op_MOD: return VarOp::Mod;
    case op_AND: return VarOp::And;
    case op_OR: return VarOp::Or;
    case op_XOR: return VarOp::Xor;
    case op_SHL: return VarOp::Shl;
    default: return VarOp::Shr;
  }
}

// What a Variant holds, for comparing results.
std::string Held(const void* v) { return DescribeManaged(ltVariant, v); }

// Runs the cell with a Variant at Dest that holds "old" beforehand; returns
// the error text, or "" and the result in OUT.
std::string RunIntoVariant(EOperator op, EZaroBaseType l, const Bytes& a, EZaroBaseType r, const Bytes& b,
                           std::string& out) {
  ScopedVariant dest;
  // Dest starts with a string, so a cell that clears or overwrites it before raising is seen when
  // the two descriptions are compared.
  VarFromText(dest.get(), "old");
  const std::string before = Held(dest.get());
  try {
    // Empty bytes mean that there is no right operand; the cell then gets a null pointer rather
    // than the address of an empty vector.
    GETEVALPROC(op, l, r)(dest.get(), a.data(), b.empty() ? nullptr : b.data());
  } catch (const Exception& e) {
    EXPECT_EQ(Held(dest.get()), before) << CellLabel(op, l, r) << " changed Dest and raised";
    // Class name and message are joined in the same form as in Expected, so one string comparison
    // covers both.
    return std::string(e.ClassName()) + ": " + e.Message();
  }
  // Written only on success; after an error the caller's string is as it was, and the returned
  // text is what counts.
  out = Held(dest.get());
  return "";
}

// The run-time's own result of L op R on the converted operands, or its error.
std::string Expected(EOperator op, EZaroBaseType l, const Bytes& a, EZaroBaseType r, const Bytes& b,
                     std::string& out) {
  try {
    // x and y hold the converted operands and z the result. The holders are scoped, so they also
    // end their values when a conversion or the operation raises.
    ScopedVariant x, y, z;
    // The left operand is converted first. When both conversions fail, the error reported is
    // therefore the left one, and a cell converting in the other order gives a different text
    // wherever the two errors differ.
    ToVariant(l, a, x.get());
    ToVariant(r, b, y.get());
    VarBinaryOp(z.get(), x.get(), y.get(), VarOpOf(op));
    out = Held(z.get());
  } catch (const Exception& e) {
    return std::string(e.ClassName()) + ": " + e.Message();
  }
  return "";
}

std::vector<Bytes> SomeValues(EZaroBaseType t) {
  // Four kinds of content: an integer, a real, a string that reads as a number, and Empty. They
  // take the operation through different conversions of the same Variant operand.
  if (t == ltVariant) {
    Variant i, d;
    i.VType = VarInteger, i.VInt64 = 6;
    d.VType = VarDouble, d.VDouble = 2.5;
    return {VarRaw(i), VarRaw(d), VarStr("3"), VarRaw(Variant{})};
  }
  switch (t) {
    case ltSingle: return {B(2.0f), B(-0.5f)};
    case ltDouble: return {B(3.0), B(1e300)};
    // 1e4000 fits an Extended but lies far beyond the range of a Double, so its conversion to a
    // Variant raises. That brings the error path into the comparison of the cells.
    case ltExtended: return {X(4.0L), X(1e4000L)};
    case ltCurrency: return {B<int64_t>(15000), B<int64_t>(-1)};
    // All bits set, cut to the width of the type, is -1 for a signed type and the maximum for an
    // unsigned one. The 0 provides the zero divisors for division, DIV and MOD.
    default: return {IntBytes(t, 2), IntBytes(t, ~uint64_t{0}), IntBytes(t, 0)};
  }
}

// ---- Every binary Variant cell against the run-time's operation ------------------------

TEST(VariantCells, BinaryOperatorsAreTheRunTimesLeftFirst) {
  // Counts the cells really compared, so that a wrong skip below cannot make the test pass with
  // nothing checked.
  std::size_t cells = 0;
  std::vector<EZaroBaseType> types(std::begin(kNumeric12), std::end(kNumeric12));
  types.push_back(ltVariant);
  for (EOperator op : {op_Plus, op_Minus, op_Multiply, op_Divide, op_DIV, op_MOD, op_AND, op_OR, op_XOR, op_SHL,
                       op_SHR})
    for (EZaroBaseType l : types)
      for (EZaroBaseType r : types) {
        // Pairs without a Variant on either side are not the subject here.
        if (l != ltVariant && r != ltVariant) continue;
        const bool integer_only = op == op_DIV || op == op_MOD || op == op_AND || op == op_OR || op == op_XOR ||
                                  op == op_SHL || op == op_SHR;
        // These seven operators take no real operand even when the other side is a Variant, so the
        // table must hold the error routine there. Such pairs are not counted.
        if (integer_only && (eval::IsRealType(l) || eval::IsRealType(r))) {
          EXPECT_EQ(GETEVALPROC(op, l, r), &ZAROEVAL_ERROR) << CellLabel(op, l, r);
          continue;
        }
        ++cells;
        EXPECT_EQ(GETEVALRES(op, l, r), ltVariant);
        for (const Bytes& a : SomeValues(l))
          for (const Bytes& b : SomeValues(r)) {
            std::string got, want;
            const std::string error = RunIntoVariant(op, l, a, r, b, got);
            // The two error texts are compared even when both are empty, so a cell that succeeds
            // where the run-time raises fails too. The call also fills want, which the comparison
            // below needs.
            EXPECT_EQ(error, Expected(op, l, a, r, b, want)) << CellLabel(op, l, r);
            // After an error got was never written, so the results are compared only when the cell
            // succeeded.
            if (error.empty()) {
              EXPECT_EQ(got, want) << CellLabel(op, l, r) << " " << HexText(a) << " / " << HexText(b);
            }
          }
      }
  // With 12 numeric types and Variant, the pairs with a Variant number 13*13 - 12*12 = 25, taken
  // by the four arithmetic operators. Without the reals 8 integer types remain, giving 9*9 - 8*8 =
  // 17 pairs for the other seven. Together that is 100 + 119 = 219 cells.
  EXPECT_EQ(cells, 4u * 25u + 7u * 17u);
}

TEST(VariantCells, AcceptanceExamples) {
  Variant two, five, six, one, zero;
  two.VType = VarInteger, two.VInt64 = 2;
  five.VType = VarInteger, five.VInt64 = 5;
  six.VType = VarInteger, six.VInt64 = 6;
  one.VType = VarInteger, one.VInt64 = 1;
  zero.VType = VarInteger, zero.VInt64 = 0;
  // Runs one cell into a fresh Variant and hands back a holder by value. A get() on the returned
  // temporary is valid to the end of the full expression, which is how the checks below use it.
  const auto run = [](EOperator op, EZaroBaseType l, const Bytes& a, EZaroBaseType r, const Bytes& b) {
    ScopedVariant dest;
    GETEVALPROC(op, l, r)(dest.get(), a.data(), b.empty() ? nullptr : b.data());
    return ScopedVariant(dest);
  };
  ScopedVariant v = run(op_Plus, ltVariant, VarRaw(two), ltInt32, B<int32_t>(3));
  EXPECT_EQ(v.Type(), VarInteger);
  EXPECT_EQ(VarToInt64(v.get()), 5);
  v = run(op_Plus, ltInt32, B<int32_t>(3), ltVariant, VarRaw(two));
  EXPECT_EQ(VarToInt64(v.get()), 5);
  // Left first: 2 - 3 and 3 - 2.
  EXPECT_EQ(VarToInt64(run(op_Minus, ltVariant, VarRaw(two), ltInt32, B<int32_t>(3)).get()), -1);
  EXPECT_EQ(VarToInt64(run(op_Minus, ltInt32, B<int32_t>(3), ltVariant, VarRaw(two)).get()), 1);
  // The power goes through the real power: 8 as the conversion of an Extended.
  v = run(op_Power, ltVariant, VarRaw(two), ltInt32, B<int32_t>(3));
  EXPECT_EQ(v.Type(), VarDouble);
  EXPECT_EQ(v.get()->VDouble, 8.0);
  // The exponent arrives as text and has to become the number 0.5 before the power is taken: 2 to
  // the 0.5 is the square root of 2.
  v = run(op_Power, ltUInt8, B<uint8_t>(2), ltVariant, VarStr("0.5"));
  EXPECT_EQ(v.get()->VDouble, std::sqrt(2.0));
  // A unary operator is looked up with ltUnknown as its right type, and the empty bytes become a
  // null right operand.
  v = run(op_UnaryMinus, ltVariant, VarRaw(five), ltUnknown, {});
  EXPECT_EQ(v.Type(), VarInteger);
  EXPECT_EQ(VarToInt64(v.get()), -5);
  // Integer and bitwise cells.
  EXPECT_EQ(VarToInt64(run(op_AND, ltVariant, VarRaw(six), ltInt8, B<int8_t>(3)).get()), 2);
  // The quotient is cut to 3, and the operand order shows too: 2 div 7 would give 0.
  EXPECT_EQ(VarToInt64(run(op_DIV, ltInt32, B<int32_t>(7), ltVariant, VarRaw(two)).get()), 3);
  EXPECT_EQ(VarToInt64(run(op_SHL, ltVariant, VarRaw(one), ltUInt8, B<uint8_t>(4)).get()), 16);
  ScopedVariant want;
  // The expected value comes from the run-time's own VarNot, so both the type and the value of the
  // result are compared through Held.
  VarNot(want.get(), &six);
  EXPECT_EQ(Held(run(op_NOT, ltVariant, VarRaw(six), ltUnknown, {}).get()), Held(want.get()));
  VarFromBool(want.get(), true);
  ScopedVariant t;
  // For a boolean Variant NOT has to be the logical one: false becomes true and stays a boolean.
  // Held includes the type, so an integer -1 would not match.
  VarFromBool(t.get(), false);
  EXPECT_EQ(Held(run(op_NOT, ltVariant, VarRaw(*t.get()), ltUnknown, {}).get()), Held(want.get()));
}

TEST(VariantCells, PowerOfEveryPairIsTheRealPower) {
  std::vector<EZaroBaseType> types(std::begin(kNumeric12), std::end(kNumeric12));
  for (EZaroBaseType t : types) {
    Variant three;
    three.VType = VarInteger, three.VInt64 = 3;
    // The number 2 in the form of each type; for Currency that is 20000, since the stored integer
    // counts ten-thousandths.
    const Bytes two = t == ltExtended ? X(2.0L) : t == ltSingle ? B(2.0f) : t == ltDouble ? B(2.0)
                      : t == ltCurrency ? B<int64_t>(20000) : IntBytes(t, 2);
    // Side 0 puts the Variant 3 on the left, giving 3^2 = 9, and side 1 puts it on the right,
    // giving 2^3 = 8. The results differ, so exchanged operands are noticed.
    for (int side = 0; side < 2; ++side) {
      ScopedVariant dest;
      const EZaroBaseType l = side ? t : ltVariant, r = side ? ltVariant : t;
      const Bytes a = side ? two : VarRaw(three), b = side ? VarRaw(three) : two;
      GETEVALPROC(op_Power, l, r)(dest.get(), a.data(), b.data());
      EXPECT_EQ(dest.Type(), VarDouble) << CellLabel(op_Power, l, r);
      EXPECT_EQ(dest.get()->VDouble, side ? 8.0 : 9.0) << CellLabel(op_Power, l, r);
    }
  }
  // A negative base with a fractional exponent is an invalid operation.
  std::string out;
  EXPECT_EQ(RunIntoVariant(op_Power, ltInt8, B<int8_t>(-8), ltVariant, VarStr("0.5"), out),
            "EInvalidOp: Invalid floating point operation");
}

TEST(VariantCells, FailuresLeaveDestAndReleaseTemporaries) {
  // Dest holds a string of its own; the operand a string that is no number.
  AnsiString text = AnsiString("not a ") + AnsiString("number");
  ScopedVariant left, dest;
  VarFromAStr(left.get(), text.Slot());
  VarFromText(dest.get(), "old value");
  // One reference is held by text and one by left. The count is the base line for the loop, where
  // a temporary that kept a copy of the string would raise it.
  ASSERT_EQ(text.RefCount(), 2);
  void* const old_block = dest.get()->VString;
  // The routines differ in operator and in the type of the right operand, so several ways of
  // building and releasing temporaries are covered. In each the text on the left cannot be made
  // into a number.
  for (TZaroEvalProc p : {&ZREVARIANT_ADD_INT32, &ZREVARIANT_MUL_DOUBLE, &ZREVARIANT_POW_INT32,
                          &ZREVARIANT_IDIV_UINT8, &ZREVARIANT_SHL_INT64}) {
    const int64_t three[2] = {3, 0};  // wide enough for every right operand type
    EXPECT_THROW(p(dest.get(), left.get(), three), Exception) << EvalProcName(p);
    // The same block with a count of 1 means that Dest still owns its old string alone: it was
    // neither replaced nor released and shared again.
    EXPECT_EQ(dest.get()->VString, old_block);
    EXPECT_EQ(StrBlockRefCount(old_block), 1);
    EXPECT_EQ(text.RefCount(), 2);
  }
  // An array cannot take part in an addition.
  ScopedVariant array;
  // Only the type tag is set, with no array behind it; the addition has to refuse it by the tag.
  array.get()->VType = VarArray | VarInteger;
  const int32_t three = 3;
  EXPECT_THROW(ZREVARIANT_ADD_INT32(dest.get(), array.get(), &three), Exception);
  EXPECT_EQ(VarToUtf8(dest.get()), "old value");
  // The tag goes back to Empty before the holder ends, because there is no array behind it that
  // could be released.
  array.get()->VType = VarEmpty;
  // Variant div Variant 0.
  Variant seven, zero;
  seven.VType = VarInteger, seven.VInt64 = 7;
  zero.VType = VarInteger;
  std::string out;
  EXPECT_EQ(RunIntoVariant(op_DIV, ltVariant, VarRaw(seven), ltVariant, VarRaw(zero), out),
            "EDivByZero: Division by zero");
  EXPECT_EQ(RunIntoVariant(op_MOD, ltVariant, VarRaw(seven), ltVariant, VarRaw(zero), out),
            "EDivByZero: Division by zero");
}

TEST(VariantCells, ResultOverwritesDestAndReleasesItsOldValue) {
  AnsiString old = AnsiString("o") + AnsiString("ld");
  ScopedVariant dest;
  VarFromAStr(dest.get(), old.Slot());
  // The references are those of old and dest; after the addition the count must be back at 1,
  // which shows that the overwritten value was released.
  ASSERT_EQ(old.RefCount(), 2);
  Variant two;
  two.VType = VarInteger, two.VInt64 = 2;
  const int32_t three = 3;
  ZREVARIANT_ADD_INT32(dest.get(), &two, &three);
  EXPECT_EQ(old.RefCount(), 1);
  EXPECT_EQ(VarToInt64(dest.get()), 5);
  // Dest = Left.
  ZREVARIANT_MUL_INT32(dest.get(), dest.get(), &three);
  // 5 * 3, with the left operand in the very Variant that takes the result. A cell that cleared
  // Dest before reading Left would have lost the 5.
  EXPECT_EQ(VarToInt64(dest.get()), 15);
}

// ---- Assignment ----------------------------------------------------------------------------

std::string AssignToVariant(EZaroBaseType s, const Bytes& src) {
  ScopedVariant dest;
  // The old string makes sure that the assignment replaces content of another type instead of
  // filling an empty Variant.
  VarFromText(dest.get(), "old");
  GETEVALPROC(op_Assign, ltVariant, s)(dest.get(), src.data(), nullptr);
  return Held(dest.get());
}

TEST(VariantAssign, FromEveryNumericType) {
  for (EZaroBaseType s : kNumeric12)
    for (const Bytes& b : SomeValues(s)) {
      ScopedVariant want;
      try {
        // The reference value is built first. If the run-time itself cannot convert the source
        // there is nothing to compare, and the catch goes on to the next value.
        ToVariant(s, b, want.get());
      } catch (const Exception&) {
        continue;  // Extended 1e4000: checked below
      }
      EXPECT_EQ(AssignToVariant(s, b), Held(want.get())) << ZaroTypeToString(s);
    }
  ScopedVariant dest;
  EXPECT_THROW(ZREVARIANT_ASGN_EXTENDED(dest.get(), X(1e4000L).data(), nullptr), Exception);
  // dest was never filled before, so Empty here means that the failed conversion left no
  // half-written type tag behind.
  EXPECT_EQ(dest.Type(), VarEmpty);
}

TEST(VariantAssign, FromBooleansCharsAndStrings) {
  // The Boolean cell holds the routine named for BBOOL, so the checks of ltBoolean and ltByteBool
  // below go through the same truth test.
  EXPECT_EQ(CellProcName(op_Assign, ltVariant, ltBoolean), "ZREVARIANT_ASGN_BBOOL");
  ScopedVariant t;
  VarFromBool(t.get(), true);
  // Every nonzero byte counts as the same true: the stored 2 must not reach the Variant, or it
  // would differ from 255.
  EXPECT_EQ(AssignToVariant(ltByteBool, B<uint8_t>(2)), AssignToVariant(ltByteBool, B<uint8_t>(255)));
  EXPECT_EQ(AssignToVariant(ltByteBool, B<uint8_t>(2)), Held(t.get()));
  EXPECT_EQ(AssignToVariant(ltBoolean, B<uint8_t>(1)), Held(t.get()));
  // 0x100 has a zero low byte and 0x10000 below a zero low word, so both come out true only if the
  // full width of the source is tested.
  EXPECT_EQ(AssignToVariant(ltWordBool, B<uint16_t>(0x100)), Held(t.get()));
  EXPECT_EQ(AssignToVariant(ltLongBool, B<uint32_t>(0x10000)), Held(t.get()));
  ScopedVariant f;
  VarFromBool(f.get(), false);
  EXPECT_EQ(AssignToVariant(ltByteBool, B<uint8_t>(0)), Held(f.get()));
  EXPECT_EQ(AssignToVariant(ltWideString, ULit(u"same")), AssignToVariant(ltUnicodeString, ULit(u"same")));
  // In the three ANSI cases the text ends in the bytes of the string in hex, so 63 is the letter
  // c. The character and the short string end up as the same kind of string as the AnsiString
  // case.
  EXPECT_EQ(AssignToVariant(ltAnsiChar, B<char>('c')), "V256:A65001:63");
  EXPECT_EQ(AssignToVariant(ltShortString, SStr("sh")), "V256:A65001:73 68");
  // One UTF-16 unit, shown low byte first: 0x263A appears as 3A 26.
  EXPECT_EQ(AssignToVariant(ltWideChar, B<char16_t>(0x263A)), "V8:U:3A 26");
  EXPECT_EQ(AssignToVariant(ltAnsiString, ALit("an")), "V256:A65001:61 6E");
}

TEST(VariantAssign, VariantToVariantIsTheRunTimesCopy) {
  AnsiString text = AnsiString("sha") + AnsiString("red");
  ScopedVariant src, dest;
  VarFromAStr(src.get(), text.Slot());
  ASSERT_EQ(text.RefCount(), 2);
  ZREVARIANT_ASGN_VARIANT(dest.get(), src.get(), nullptr);
  EXPECT_EQ(dest.get()->VString, text.Block());
  // The block is shared by text, src and dest. Assigning the same string again releases one
  // reference and takes one, so the count stays at 3, and assigning dest to itself must not change
  // it either.
  EXPECT_EQ(text.RefCount(), 3);
  ZREVARIANT_ASGN_ASTRING(dest.get(), text.Slot(), nullptr);
  EXPECT_EQ(text.RefCount(), 3);
  ZREVARIANT_ASGN_VARIANT(dest.get(), dest.get(), nullptr);
  EXPECT_EQ(text.RefCount(), 3);
}

TEST(VariantAssign, IntoIntegersRealsAndBooleans) {
  Variant v15;
  v15.VType = VarDouble, v15.VDouble = 1.5;
  // 1.5 as a Currency is the scaled integer 15000; the reals below hold 1.5 exactly, so they can
  // be compared for equality.
  EXPECT_EQ(As<int64_t>(RunCell(op_Assign, ltCurrency, ltVariant, VarRaw(v15), {}).dest), 15000);
  EXPECT_EQ(As<double>(RunCell(op_Assign, ltDouble, ltVariant, VarRaw(v15), {}).dest), 1.5);
  EXPECT_EQ(As<float>(RunCell(op_Assign, ltSingle, ltVariant, VarRaw(v15), {}).dest), 1.5f);
  EXPECT_EQ(AsX(RunCell(op_Assign, ltExtended, ltVariant, VarRaw(v15), {}).dest), 1.5L);
  // Integers: the run-time's conversion (half to even), cut to the width.
  Variant big;
  big.VType = VarInt64, big.VInt64 = 0x1234567890;
  // Of 0x1234567890 the low 8 bits are 0x90, the low 16 are 0x7890 and the low 32 are 0x34567890.
  // The real 1.5 lies halfway between 1 and 2 and goes to the even 2, and -3 in eight bits is
  // 0xFD.
  const struct {
    EZaroBaseType t;
    Bytes v;
    uint64_t want;
  } ints[] = {{ltUInt8, VarRaw(big), 0x90},     {ltInt16, VarRaw(big), 0x7890},   {ltUInt32, VarRaw(big), 0x34567890},
              {ltInt64, VarRaw(big), 0x1234567890}, {ltInt32, VarRaw(v15), 2},       {ltUInt64, VarStr("42"), 42},
              {ltInt8, VarStr("-3"), 0xFD}};
  for (const auto& c : ints) {
    const CellOutcome o = RunCell(op_Assign, c.t, ltVariant, c.v, {});
    ASSERT_FALSE(o.threw) << ZaroTypeToString(c.t) << ": " << o.message;
    // Comparing the bytes in hex checks the width of the written value as well as the value.
    EXPECT_EQ(HexText(o.dest), HexText(IntBytes(c.t, c.want))) << ZaroTypeToString(c.t);
    EXPECT_EQ(o.result, c.t);
  }
  // 'abc' is no number: the error passes, Dest keeps its value.
  for (EZaroBaseType t : {ltUInt8, ltInt32, ltInt64, ltCurrency, ltDouble}) {
    const CellOutcome o = RunCell(op_Assign, t, ltVariant, VarStr("abc"), {});
    EXPECT_TRUE(o.threw) << ZaroTypeToString(t);
    EXPECT_EQ(o.message, "Invalid variant cast") << ZaroTypeToString(t);
    EXPECT_TRUE(o.dest_unchanged) << ZaroTypeToString(t);
  }
  // Booleans: the kind's own true value.
  Variant yes, no;
  yes.VType = VarBoolean, yes.VBoolean = -1;
  no.VType = VarBoolean;
  // True is 1 only for Boolean; the three other kinds have all bits of their width set.
  const struct {
    EZaroBaseType t;
    Bytes true_value;
  } bools[] = {{ltBoolean, B<uint8_t>(1)},
               {ltByteBool, B<uint8_t>(0xFF)},
               {ltWordBool, B<uint16_t>(0xFFFF)},
               {ltLongBool, B<uint32_t>(0xFFFFFFFF)}};
  for (const auto& c : bools) {
    EXPECT_EQ(HexText(RunCell(op_Assign, c.t, ltVariant, VarRaw(yes), {}).dest), HexText(c.true_value));
    // False is zero over the same number of bytes as the true value of that kind.
    EXPECT_EQ(HexText(RunCell(op_Assign, c.t, ltVariant, VarRaw(no), {}).dest),
              HexText(Bytes(c.true_value.size(), 0)));
    // Text is accepted for a boolean when it spells a truth value, here in capitals; "maybe"
    // raises and must leave the target as it was.
    EXPECT_EQ(HexText(RunCell(op_Assign, c.t, ltVariant, VarStr("TRUE"), {}).dest), HexText(c.true_value));
    const CellOutcome o = RunCell(op_Assign, c.t, ltVariant, VarStr("maybe"), {});
    EXPECT_TRUE(o.threw);
    EXPECT_TRUE(o.dest_unchanged);
  }
}

}  // namespace
}  // namespace vantrel::evaltest
