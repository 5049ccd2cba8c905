// Variant: arithmetic, logical and shift operators, negation and not.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>

#include "rtl/exceptions.h"
#include "rtl/strings.h"
#include "rtl/variant.h"
#include "variant_test_values.h"

namespace vantrel {
namespace {

using namespace testing_variants;

// Checks what the binary and unary Variant operators return, what they throw and what they leave
// in the destination. Tables of operands run through the operators, and each result is compared as
// Describe() text, which carries the type name as well as the value. The failure table also
// compares the destination's bytes and its string's reference count after the throw. Further cases
// pass one Variant as both destination and operand, so a result has to be complete before the old
// value is released.
const char* OpName(VarOp op) {
  // Indexed by the enumerator's integer value, so the order here must follow VarOp, and a new
  // operator needs its entry at the same position. The names go into failure messages and decide
  // no check.
  static const char* const names[] = {"+", "-", "*", "/", "div", "mod", "and", "or", "xor", "shl", "shr"};
  return names[static_cast<int>(op)];
}

// The operands are ScopedVariants, so the strings a row holds live as long as the table and are
// released with it.
struct TArithCase {
  ScopedVariant left;
  VarOp op;
  ScopedVariant right;
  const char* result;  // Describe() of the result
};

TEST(VariantArith, Results) {
  // Integer results widen when they do not fit: 2147483647 + 1 becomes Int64, INT64_MAX + 1
  // UInt64, UINT64_MAX + 1 Double. True counts as -1, so True + 1 is 0. Currency rows give the
  // count of ten-thousandths: 15000 * 1 is 1.5 * 0.0001, or 1.5 counts, which rounds to 2, while
  // 5000 * 1 is half a count and goes to the even 0. Null wins even over a zero divisor or text
  // that is no number.
  const TArithCase cases[] = {
      {VInt(2), VarOp::Add, VInt(3), "Integer 5"},
      {VInt(2147483647), VarOp::Add, VInt(1), "Int64 2147483648"},
      {VI64(INT64_MAX), VarOp::Add, VInt(1), "UInt64 9223372036854775808"},
      {VU64(UINT64_MAX), VarOp::Add, VInt(1), "Double 1.8446744073709552E19"},
      {VI64(2), VarOp::Add, VInt(3), "Int64 5"},  // a 64-bit operand: no Integer result
      {VU32(4294967295u), VarOp::Add, VInt(0), "Int64 4294967295"},
      {VInt(-1), VarOp::Add, VU64(0), "Int64 -1"},
      {VU64(UINT64_MAX), VarOp::Mul, VU64(UINT64_MAX), "Double 3.4028236692093846E38"},
      {VI64(INT64_MIN), VarOp::Sub, VInt(1), "Double -9.2233720368547758E18"},
      {VInt(7), VarOp::Divide, VInt(2), "Double 3.5"},
      {VInt(7), VarOp::IntDiv, VInt(-2), "Integer -3"},
      {VInt(7), VarOp::Mod, VInt(-2), "Integer 1"},
      {VInt(-7), VarOp::Mod, VInt(2), "Integer -1"},
      {VI64(INT64_MIN), VarOp::IntDiv, VInt(-1), "UInt64 9223372036854775808"},
      {VDbl(7.5), VarOp::IntDiv, VInt(2), "Int64 4"},  // 7.5 rounds to 8 first
      {VStr("ab"), VarOp::Add, VStr("cd"), "String 'abcd'"},
      {VStr("ab"), VarOp::Add, VWStr(u"\u00e9"), "OleStr 'ab\xC3\xA9'"},
      {VWStr(u"x"), VarOp::Add, VStr("y"), "OleStr 'xy'"},
      {VEmpty(), VarOp::Add, VStr("ab"), "String 'ab'"},
      {VStr("ab"), VarOp::Add, VEmpty(), "String 'ab'"},
      {VStr("1"), VarOp::Add, VInt(2), "Integer 3"},
      {VStr("1.5"), VarOp::Mul, VInt(2), "Double 3"},
      {VStr("$10"), VarOp::Add, VInt(1), "Integer 17"},
      {VStr("5"), VarOp::Sub, VStr("2"), "Integer 3"},
      {VStr("4294967296"), VarOp::Add, VInt(0), "Int64 4294967296"},
      {VNull(), VarOp::Add, VInt(1), "Null"},
      {VStr("x"), VarOp::Mul, VNull(), "Null"},
      {VNull(), VarOp::IntDiv, VInt(0), "Null"},
      {VEmpty(), VarOp::Add, VInt(1), "Integer 1"},
      {VEmpty(), VarOp::Add, VEmpty(), "Integer 0"},
      {VBool(true), VarOp::Add, VInt(1), "Integer 0"},
      {VCur(15000), VarOp::Mul, VInt(2), "Currency count 30000"},
      {VCur(15000), VarOp::Add, VInt(2), "Currency count 35000"},
      {VInt(1), VarOp::Sub, VCur(1), "Currency count 9999"},
      {VCur(5000), VarOp::Mul, VCur(1), "Currency count 0"},  // 0.00005 to the even neighbour
      {VCur(15000), VarOp::Mul, VCur(1), "Currency count 2"},
      {VCur(10000), VarOp::Divide, VInt(3), "Currency count 3333"},
      {VCur(10000), VarOp::Divide, VCur(30000), "Currency count 3333"},
      {VInt(2), VarOp::Divide, VCur(30000), "Currency count 6667"},
      {VCur(15000), VarOp::Add, VDbl(0.25), "Double 1.75"},  // a Double makes it Double
      {VSgl(0.5f), VarOp::Add, VInt(1), "Double 1.5"},
      {VDate(2.0), VarOp::Add, VInt(1), "Date 3"},  // a date plus or minus a number is a date
      {VDbl(0.5), VarOp::Add, VDate(2.0), "Date 2.5"},
      {VDate(2.0), VarOp::Sub, VCur(5000), "Date 1.5"},
      {VDate(2.0), VarOp::Sub, VDate(0.5), "Double 1.5"},  // two dates: days between them
      {VDate(2.0), VarOp::Mul, VInt(2), "Double 4"},
      {VDate(2.0), VarOp::Add, VBool(true), "Double 1"},
      {VBool(true), VarOp::And, VBool(false), "Boolean False"},
      {VBool(true), VarOp::Or, VBool(false), "Boolean True"},
      {VBool(true), VarOp::Xor, VBool(true), "Boolean False"},
      {VInt(6), VarOp::And, VInt(3), "Integer 2"},
      {VInt(6), VarOp::Or, VInt(3), "Integer 7"},
      {VInt(6), VarOp::Xor, VInt(3), "Integer 5"},
      {VBool(true), VarOp::And, VInt(6), "Integer 6"},
      {VU64(UINT64_MAX), VarOp::And, VInt(255), "UInt64 255"},
      {VU32(4294967295u), VarOp::And, VInt(-1), "Int64 4294967295"},
      {VInt(1), VarOp::Shl, VInt(4), "Integer 16"},
      {VInt(1), VarOp::Shl, VInt(68), "Integer 16"},  // count mod 64
      {VInt(1), VarOp::Shl, VInt(40), "Int64 1099511627776"},
      {VInt(-8), VarOp::Shr, VInt(1), "Int64 9223372036854775804"},  // logical on 64 bits
      {VU64(UINT64_MAX), VarOp::Shr, VInt(60), "UInt64 15"},
  };
  for (const TArithCase& c : cases) {
    ScopedVariant dest = VStr("old");  // a destination holding a string is released
    VarBinaryOp(dest.get(), c.left.get(), c.right.get(), c.op);
    // Comparing the text pins the result type too: Integer 5 and Int64 5 are different results
    // here.
    EXPECT_EQ(Describe(*dest.get()), c.result)
        << Describe(*c.left.get()) << " " << OpName(c.op) << " " << Describe(*c.right.get());
  }
}

TEST(VariantArith, FailuresLeaveTheDestination) {
  struct Failure {
    ScopedVariant left;
    VarOp op;
    ScopedVariant right;
    const char* cls;
    const char* message;
  };
  // The operator picks the class for a zero divisor: div and mod raise EDivByZero, / raises
  // EZeroDivide, and 0 / 0 raises EInvalidOp. INT64_MAX + Currency 0 fails although nothing is
  // added, because INT64_MAX times 10000 does not fit the 64-bit count. The last row shows that an
  // unsupported type is reported even when the other operand is Null.
  const Failure cases[] = {
      {VInt(1), VarOp::IntDiv, VInt(0), "EDivByZero", "Division by zero"},
      {VInt(1), VarOp::Mod, VEmpty(), "EDivByZero", "Division by zero"},
      {VInt(1), VarOp::Divide, VInt(0), "EZeroDivide", "Division by zero"},
      {VInt(0), VarOp::Divide, VInt(0), "EInvalidOp", "Invalid floating point operation"},
      {VCur(1), VarOp::Divide, VCur(0), "EZeroDivide", "Division by zero"},
      {VCur(0), VarOp::Divide, VInt(0), "EInvalidOp", "Invalid floating point operation"},
      {VCur(INT64_MAX), VarOp::Add, VCur(1), "EInvalidOp", "Invalid floating point operation"},
      {VCur(INT64_MAX), VarOp::Mul, VI64(INT64_MAX), "EInvalidOp", "Invalid floating point operation"},
      {VI64(INT64_MAX), VarOp::Add, VCur(0), "EInvalidOp", "Invalid floating point operation"},
      {VDbl(1e308), VarOp::Mul, VInt(10), "EOverflow", "Floating point overflow"},
      {VDbl(std::numeric_limits<double>::quiet_NaN()), VarOp::And, VInt(1), "EInvalidOp",
       "Invalid floating point operation"},
      {VStr("x"), VarOp::Add, VInt(2), "EVariantError", "Invalid variant cast"},
      {VStr("ab"), VarOp::Sub, VStr("cd"), "EVariantError", "Invalid variant cast"},
      {VRaw(VarArray | VarInteger), VarOp::Add, VInt(1), "EVariantError", "Unsupported variant operation"},
      {VInt(1), VarOp::Mul, VRaw(VarError, 3), "EVariantError", "Unsupported variant operation"},
      {VNull(), VarOp::Add, VRaw(0x0110), "EVariantError", "Unsupported variant operation"},
  };
  AnsiString held("held");
  for (const Failure& c : cases) {
    ScopedVariant dest;
    // The destination shares the block of held, which takes the count from 1 to 2. The
    // destination's scope ends with the iteration, so each row starts from 1 again.
    VarFromAStr(dest.get(), held.Slot());
    // A plain copy of the record's bytes that takes no hold on the string; a counted copy would
    // make the check for 2 below fail.
    Variant before = *dest.get();
    try {
      VarBinaryOp(dest.get(), c.left.get(), c.right.get(), c.op);
      // Reached only when the operator returned instead of throwing.
      ADD_FAILURE() << Describe(*c.left.get()) << " " << OpName(c.op) << " " << Describe(*c.right.get());
    } catch (const Exception& e) {
      // The class has to be checked as well as the message, since EDivByZero and EZeroDivide carry
      // the same text.
      EXPECT_STREQ(e.ClassName(), c.cls) << Describe(*c.left.get()) << " " << OpName(c.op);
      EXPECT_EQ(e.Message(), c.message);
    }
    // Covers the whole record, bytes outside the type code and value included.
    EXPECT_EQ(std::memcmp(&before, dest.get(), sizeof before), 0);
    // The two holders are held and the destination. A count of 1 would mean the old value was
    // released before the failure, 3 that a hold was leaked.
    EXPECT_EQ(held.RefCount(), 2);
  }
}

TEST(VariantArith, DestinationMayBeAnOperand) {
  ScopedVariant a = VStr("ab"), b = VStr("cd");
  // Kept for the address comparison below and not dereferenced, since the addition releases this
  // block.
  void* old_block = a.get()->VString;
  VarAdd(a.get(), a.get(), b.get());
  EXPECT_EQ(Describe(*a.get()), "String 'abcd'");
  // The sum has to go into a new block while the old one is still being read as the left operand.
  EXPECT_NE(a.get()->VString, old_block);
  // Now the destination is the right operand: "abcd" + "cd", with the old "cd" needed until the
  // result is built.
  VarAdd(b.get(), a.get(), b.get());
  EXPECT_EQ(Describe(*b.get()), "String 'abcdcd'");
  ScopedVariant n = VInt(5);
  // All three arguments are one record, so both operands must be read before the product 25 is
  // stored.
  VarMul(n.get(), n.get(), n.get());
  EXPECT_EQ(Describe(*n.get()), "Integer 25");
  VarNeg(n.get(), n.get());
  EXPECT_EQ(Describe(*n.get()), "Integer -25");
  // Empty + string shares the string.
  ScopedVariant e;
  // The destination is also the Empty left operand, so the result is the right string unchanged
  // and takes a hold on its block instead of copying the characters.
  VarAdd(e.get(), e.get(), a.get());
  EXPECT_EQ(e.get()->VString, a.get()->VString);
  // The holders are a and e.
  EXPECT_EQ(StrBlockRefCount(a.get()->VString), 2);
}

TEST(VariantArith, UnaryOperators) {
  struct Unary {
    ScopedVariant v;
    bool negate;  // else not
    const char* result;
  };
  // Negation widens like the binary operators: the negative of INT32_MIN needs Int64, that of
  // INT64_MIN needs UInt64. A Boolean negates as a number, so True (-1) gives Integer 1, but not
  // keeps it Boolean. On numbers not flips the bits, so 0 gives -1, and 2.5 is first rounded to 2,
  // whose complement is -3.
  const Unary cases[] = {
      {VInt(5), true, "Integer -5"},
      {VInt(INT32_MIN), true, "Int64 2147483648"},
      {VI64(INT64_MIN), true, "UInt64 9223372036854775808"},
      {VU64(UINT64_MAX), true, "Double -1.8446744073709552E19"},
      {VDbl(1.5), true, "Double -1.5"},
      {VSgl(1.5f), true, "Double -1.5"},
      {VCur(15000), true, "Currency count -15000"},
      {VBool(true), true, "Integer 1"},
      {VEmpty(), true, "Integer 0"},
      {VStr("7"), true, "Integer -7"},
      {VNull(), true, "Null"},
      {VInt(0), false, "Integer -1"},
      {VInt(-1), false, "Integer 0"},
      {VU64(0), false, "UInt64 18446744073709551615"},
      {VI64(0), false, "Int64 -1"},
      {VBool(true), false, "Boolean False"},
      {VBool(false), false, "Boolean True"},
      {VDbl(2.5), false, "Int64 -3"},  // rounded to 2 first
      {VNull(), false, "Null"},
  };
  for (const Unary& c : cases) {
    ScopedVariant dest;
    if (c.negate)
      VarNeg(dest.get(), c.v.get());
    else
      VarNot(dest.get(), c.v.get());
    EXPECT_EQ(Describe(*dest.get()), c.result) << (c.negate ? "-" : "not ") << Describe(*c.v.get());
  }
  ScopedVariant zero;
  VarNeg(zero.get(), VDbl(0.0).get());
  // The sign bit is read directly because -0.0 compares equal to 0.0.
  EXPECT_TRUE(std::signbit(zero.get()->VDouble));

  // Stays the destination of all three failing calls, so the last check shows that none of them
  // changed it.
  ScopedVariant dest = VInt(1);
  // The count -2^63 has no positive counterpart in 64 bits, and Currency has no wider type to move
  // to here.
  EXPECT_THROW(VarNeg(dest.get(), VCur(INT64_MIN).get()), EInvalidOp);
  EXPECT_THROW(VarNot(dest.get(), VStr("no").get()), EVariantError);
  EXPECT_THROW(VarNeg(dest.get(), VRaw(VarDispatch).get()), EVariantError);
  EXPECT_EQ(Describe(*dest.get()), "Integer 1");
}

}  // namespace
}  // namespace vantrel
