// String and date helpers of the SQL engine.
#include "sql/sql_strings.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <map>
#include <string>
#include <vector>

#include "../rtl/temp_folder.h"
#include "rtl/datetime.h"
#include "rtl/exceptions.h"

namespace vantrel::sql {
namespace {

// Checks the SQL engine's string and date helpers against fixed answers, mostly through tables of
// inputs run in one loop that prints the failing input. Dates are TDateTime numbers, whole days
// plus a fraction for the time of day, so the tests add EncodeTime to a date. The Easter dates are
// also compared with those of a python3 process, and the file helpers work in a temporary folder.
TEST(SqlStrings, PosStrAndPosText) {
  struct Case {
    const char* find;
    const char* source;
    int start;
    int want;
  } cases[] = {
      {"ab", "xaab", 1, 3}, {"ab", "xaab", 4, 0}, {"", "xaab", 1, 0}, {"ab", "xaab", 0, 0},
      {"b", "xaab", 4, 4},  {"ab", "xaab", 5, 0}, {"A", "a", 1, 0},
  };
  for (const Case& c : cases) {
    // Positions count from 1 and 0 means not found: "ab" in "xaab" gives 3 from start 1 but 0 from
    // start 4. An empty search text, a start of 0 and a start past the end give 0 too.
    EXPECT_EQ(PosStr(c.find, c.source, c.start), c.want) << c.find << " in " << c.source << " from " << c.start;
    EXPECT_EQ(PosText(c.find, c.source, c.start), c.want) << c.find << " in " << c.source;
  }
}

TEST(SqlStrings, ContainsExaminesOnlyTheFirstOccurrence) {
  struct Case {
    const char* value;
    const char* list;
    bool want;
  } cases[] = {
      {"b", "'a','b'", true}, {"a", "a, b", true},  {"2", "1, 2", true}, {"2", "12,2", false},
      {"c", "a, b", false},   {"b", "a,  b  ", true}, {"b", "a, bc", false}, {"", "a", false},
      {"a", "x a", false},
  };
  // The first hit decides: "2" in "12,2" is first met inside "12", so the answer is false although
  // an item 2 follows.
  for (const Case& c : cases) EXPECT_EQ(Contains(c.value, c.list), c.want) << c.value << " in " << c.list;
}

TEST(SqlStrings, Soundex) {
  std::string long_text = std::string("Ab") + std::string(255, 'e');
  ASSERT_EQ(long_text.size(), 257u);
  struct Case {
    std::string text;
    int want;
  } cases[] = {
      {"", 0},        {"a", 65},          {"bread", 690},   {"tables", 2606}, {"ssss", 135},
      {"Pfister", 3226}, {"Robert", 3852}, {long_text, 65}, {std::string("ab\0cd", 5), 65 + 26},
  };
  // The values are the upper-case code of the first letter plus up to three digits weighted 26,
  // 156 and 936: "tables" is 84 + 1*26 + 4*156 + 2*936 = 2606. Vowels add nothing and a run of one
  // letter counts once, so "ssss" is 83 + 2*26 = 135.
  for (const Case& c : cases) EXPECT_EQ(Soundex(c.text), c.want) << c.text.substr(0, 20);
}

TEST(SqlStrings, Sections) {
  std::vector<std::string> list = {"stale"};
  ListSections("[a]x[b]", list);
  EXPECT_EQ(list, (std::vector<std::string>{"a", "b"}));
  ListSections("[a", list);
  EXPECT_TRUE(list.empty());
  // A name runs from "[" to the next "]", so the inner "[" becomes part of it.
  ListSections("[x[y]z]", list);
  EXPECT_EQ(list, (std::vector<std::string>{"x[y"}));

  EXPECT_EQ(GetSection("[s] one [t] two", "s"), "one");
  EXPECT_EQ(GetSection("[s] one [t] two", "t"), "two");
  EXPECT_EQ(GetSection("[s]  last ", "s"), "last");
  EXPECT_EQ(GetSection("[s] one", "S"), "");
  EXPECT_EQ(GetSection("[s] one", "missing"), "");
}

TDateTime D(int y, int m, int d) { return EncodeDate(y, m, d); }

TEST(SqlStrings, DateText) {
  struct Case {
    const char* text;
    TDateTime want;
  } cases[] = {
      {"2024-02-30", 0},         {"2024/01/05", D(2024, 1, 5)}, {"2024-1-5", 0}, {"1899-12-30", 0},
      {"2024-02-29", D(2024, 2, 29)}, {"", 0},                  {"abcd-ef-gh", 0}, {"2024-13-01", 0},
  };
  // A result of 0 means no date, but 1899-12-30 is day zero and gives 0 as well.
  for (const Case& c : cases) EXPECT_EQ(SQLStringToDate(c.text), c.want) << c.text;

  EXPECT_EQ(DateToSQLString(D(812, 1, 5)), "0812-01-05");
  EXPECT_EQ(DateToSQLString(D(2024, 3, 5) + EncodeTime(18, 30, 0, 0)), "2024-03-05");
  EXPECT_EQ(DateToSQLString(D(9999, 12, 31)), "9999-12-31");
}

TEST(SqlStrings, WeekArithmetic) {
  EXPECT_EQ(DaysApart(1.9, 3.1), 2);
  const TDateTime sunday = D(2024, 1, 7) + EncodeTime(15, 0, 0, 0);
  EXPECT_EQ(StartOfWeek(sunday), sunday);
  EXPECT_DOUBLE_EQ(StartOfWeek(D(2024, 1, 10) + EncodeTime(9, 0, 0, 0)), D(2024, 1, 7) + EncodeTime(9, 0, 0, 0));

  struct Case {
    TDateTime date;
    int want;
  } cases[] = {
      {D(2024, 1, 1), 1}, {D(2024, 1, 6), 1}, {D(2024, 1, 7), 2}, {D(2024, 12, 31), 53}, {0, 52},
      {D(2023, 1, 1), 1}, {D(2023, 1, 8), 2},
  };
  // Weeks turn on Sunday, and week 1 is the one holding January 1: in 2024 that is a Monday, so
  // week 1 ends on Saturday the 6th and the 7th opens week 2.
  for (const Case& c : cases) EXPECT_EQ(Date2WeekNo(c.date), c.want) << DateToSQLString(c.date);
  EXPECT_EQ(Date2Year(D(2024, 6, 1)), 2024);
  EXPECT_EQ(GetFirstDayOfYear(2024), D(2024, 1, 1));
}

TEST(SqlStrings, EasterExamplesAndYearZero) {
  EXPECT_EQ(Easter(2000), D(2000, 4, 23));
  EXPECT_EQ(Easter(2024), D(2024, 3, 31));
  EXPECT_EQ(Easter(2025), D(2025, 4, 20));
  try {
    Easter(0);
    // Without this line the test would pass when nothing is thrown.
    ADD_FAILURE() << "year 0 built a date";
  } catch (const EConvertError& e) {
    EXPECT_EQ(e.Message(), "Invalid argument to date encode");
  }
}

// Every year of the Gregorian range the reference library accepts, judged
// by python3's dateutil.
TEST(SqlStrings, EasterAgreesWithDateutil) {
  std::string out = vantrel::testing::ShellOutput(
      "/usr/bin/python3 -c 'from dateutil.easter import easter\n"
      "for y in range(1583, 4100): print(y, easter(y).isoformat())'");
  ASSERT_FALSE(out.empty()) << "python3 with dateutil is needed (python3-dateutil)";
  int checked = 0;
  std::size_t pos = 0;
  while (pos < out.size()) {
    std::size_t nl = out.find('\n', pos);
    if (nl == std::string::npos) nl = out.size();
    std::string line = out.substr(pos, nl - pos);
    pos = nl + 1;
    int year = std::stoi(line.substr(0, line.find(' ')));
    std::string want = line.substr(line.find(' ') + 1);
    ASSERT_EQ(DateToSQLString(Easter(year)), want) << year;
    ++checked;
  }
  // Python's range leaves out 4100, so 2517 years are due; output cut short by a failing process
  // is caught here.
  EXPECT_EQ(checked, 4099 - 1583 + 1);
}

TEST(SqlStrings, SaveAndLoadKeepEveryByte) {
  vantrel::testing::TempFolder dir;
  // The explicit length keeps the zero byte, at which a plain literal would end.
  const std::string bytes("a\0b\r\n", 5);
  SaveString(dir / "f.bin", bytes);
  EXPECT_EQ(dir.Read("f.bin"), bytes);
  EXPECT_EQ(LoadString(dir / "f.bin"), bytes);
  SaveString(dir / "f.bin", "x");
  EXPECT_EQ(LoadString(dir / "f.bin"), "x");
  EXPECT_THROW(LoadString(dir / "missing"), EInOutError);
  EXPECT_THROW(SaveString(dir / "no/such/folder", "x"), EInOutError);
}

}  // namespace
}  // namespace vantrel::sql
