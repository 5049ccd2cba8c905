// GetAge through the clock seam: the day of the month counts and a birth
// date in the future gives 0.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "engine/base/types.h"
#include "units/datetime_unit.h"
#include "util/environment.h"

namespace vantrel {
namespace {

// 2024-06-01 12:00:00 UTC; the test binaries run under TZ as ctest gives it,
// so the stamps below are made through the same local-time conversion.
TimeOfDay FixedClock() { return TimeOfDay{1717243200, 0}; }

uint16_t Age(uint64_t dob) {
  for (const TUnitRow& r : DatetimeUnitRows()) {
    if (std::string(r.Text).rfind("GetAge(", 0) == 0) {
      void* args[1] = {&dob};
      uint16_t out = 0xAAAA;
      reinterpret_cast<TZaroImportedFunc>(r.Address)(args, &out);
      return out;
    }
  }
  ADD_FAILURE() << "GetAge not found";
  return 0;
}

uint64_t StampOf(int y, int m, int d) { return static_cast<uint64_t>(DATETIMETOUNIX(ENCODEDATE(y, m, d))); }

TEST(GetAge, CountsTheDayOfTheMonthAndNeverWraps) {
  SetClockSource(&FixedClock);
  const DateFields now = DecodeDateTime(NOW());
  ASSERT_EQ(now.year, 2024);
  struct Row {
    int y, m, d;
    uint16_t age;
  } rows[] = {
      {2000, 6, 30, 23}, {2000, 6, 1, 24}, {2000, 5, 31, 24}, {2000, 7, 1, 23},
      {2024, 6, 1, 0},   {2030, 1, 1, 0},  {2024, 12, 31, 0}, {1900, 1, 1, 124},
  };
  for (const Row& r : rows) EXPECT_EQ(Age(StampOf(r.y, r.m, r.d)), r.age) << r.y << "-" << r.m << "-" << r.d;
  SetClockSource(nullptr);
}

}  // namespace
}  // namespace vantrel
