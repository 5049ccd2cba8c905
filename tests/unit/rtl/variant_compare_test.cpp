// Variant: the five comparisons (and "not equal") across the kind classes.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>

#include "rtl/exceptions.h"
#include "rtl/variant.h"
#include "variant_test_values.h"

namespace vantrel {
namespace {

using namespace testing_variants;

// Every pair is checked with all six relations against the expected order.
struct CompareCase {
  ScopedVariant left, right;
  int order;  // -1 left below right, 0 equal, 1 above
};

void CheckAll(const CompareCase& c) {
  const Variant *l = c.left.get(), *r = c.right.get();
  std::string what = Describe(*l) + " vs " + Describe(*r);
  EXPECT_EQ(VarCompare(l, r), c.order) << what;
  EXPECT_EQ(VarCmpEQ(l, r), c.order == 0) << what;
  EXPECT_EQ(VarCmpNE(l, r), c.order != 0) << what;
  EXPECT_EQ(VarCmpLT(l, r), c.order < 0) << what;
  EXPECT_EQ(VarCmpLE(l, r), c.order <= 0) << what;
  EXPECT_EQ(VarCmpGT(l, r), c.order > 0) << what;
  EXPECT_EQ(VarCmpGE(l, r), c.order >= 0) << what;
  // The mirrored pair gives the mirrored order.
  EXPECT_EQ(VarCompare(r, l), -c.order) << what << " (mirrored)";
}

TEST(VariantCompare, Orders) {
  const CompareCase cases[] = {
      {VInt(2), VDbl(2.5), -1},
      {VStr("10"), VInt(9), 1},          // read as a number, not as text
      {VStr("B"), VStr("a"), -1},        // ordinal
      {VStr("ab"), VStr("abc"), -1},
      {VStr("abc"), VStr("abc"), 0},
      {VWStr(u"\u00e9"), VStr("\xC3\xA9"), 0},  // UTF-16 against UTF-8
      {VWStr(u"\uFB01"), VWStr(u"\U0001F600"), 1},  // code units, unsigned
      {VEmpty(), VInt(0), 0},
      {VEmpty(), VStr(""), 0},
      {VEmpty(), VStr("a"), -1},
      {VEmpty(), VBool(false), 0},
      {VEmpty(), VEmpty(), 0},
      {VEmpty(), VDbl(-0.5), 1},
      {VNull(), VNull(), 0},
      {VNull(), VInt(0), -1},
      {VNull(), VEmpty(), -1},
      {VNull(), VStr(""), -1},
      {VNull(), VDbl(-std::numeric_limits<double>::infinity()), -1},
      {VBool(true), VBool(false), 1},
      {VBool(true), VInt(-1), 0},        // a Boolean against a number: -1 or 0
      {VBool(true), VInt(0), -1},
      {VBool(true), VStr("True"), 0},
      {VBool(false), VStr("1"), -1},
      {VU64(UINT64_MAX), VI64(-1), 1},
      {VU64(UINT64_MAX), VDbl(18446744073709551616.0), -1},  // exact, not through a Double
      {VI64((int64_t{1} << 53) + 1), VDbl(9007199254740992.0), 1},
      {VCur(10000), VInt(1), 0},
      // The float times 10000 rounded in its own format, against the count,
      // as compiled comparisons do: the Double and the Single nearest 0.1 are
      // the Currency 0.1; one step off either is not.
      {VCur(1000), VDbl(0.1), 0},
      {VCur(1000), VSgl(0.1f), 0},
      {VCur(1000), VDbl(0.10000000000000003), -1},
      {VCur(1000), VSgl(0.10000001f), -1},
      {VCur(1001), VDbl(0.1), 1},
      {VCur(5), VDbl(1e305), -1},         // beyond every count, not an overflow
      {VCur(5), VSgl(1e35f), -1},
      {VCur(INT64_MIN), VDbl(-1e305), 1},
      {VCur(5000), VDbl(0.5), 0},
      {VCur(-1), VDbl(-1e-300), -1},
      {VCur(INT64_MAX), VDbl(1e300), -1},
      {VCur(INT64_MIN), VU64(UINT64_MAX), -1},
      {VDate(2.0), VInt(2), 0},
      {VSgl(0.1f), VDbl(0.1), 1},
      {VDbl(std::numeric_limits<double>::infinity()), VU64(UINT64_MAX), 1},
  };
  for (const CompareCase& c : cases) CheckAll(c);
}

TEST(VariantCompare, Failures) {
  const double nan = std::numeric_limits<double>::quiet_NaN();
  struct Failure {
    ScopedVariant left, right;
    const char* cls;
    const char* message;
  };
  const Failure cases[] = {
      {VDbl(nan), VDbl(nan), "EInvalidOp", "Invalid floating point operation"},
      {VDbl(nan), VInt(1), "EInvalidOp", "Invalid floating point operation"},
      {VCur(1), VDbl(nan), "EInvalidOp", "Invalid floating point operation"},
      {VStr("abc"), VInt(1), "EVariantError", "Invalid variant cast"},
      {VBool(true), VStr("maybe"), "EVariantError", "Invalid variant cast"},
      {VRaw(VarArray | VarInteger), VInt(1), "EVariantError", "Unsupported variant operation"},
      {VNull(), VRaw(VarDispatch), "EVariantError", "Unsupported variant operation"},
      {VRaw(VarError, 1), VRaw(VarError, 1), "EVariantError", "Unsupported variant operation"},
  };
  for (const Failure& c : cases) {
    for (auto relation : {VarCmpEQ, VarCmpNE, VarCmpLT, VarCmpLE, VarCmpGT, VarCmpGE}) {
      try {
        relation(c.left.get(), c.right.get());
        ADD_FAILURE() << Describe(*c.left.get()) << " vs " << Describe(*c.right.get()) << " compared";
      } catch (const Exception& e) {
        EXPECT_STREQ(e.ClassName(), c.cls);
        EXPECT_EQ(e.Message(), c.message);
      }
    }
  }
}

}  // namespace
}  // namespace vantrel
