// The table handler's searches: seek, locate, key building, text search,
// duplicate hunt and key positions.
#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "db_handler_fixtures.h"
#include "rtl/variant.h"
#include "rtl/variant_array.h"
#include "xbase/expr_handler.h"

namespace vantrel::db_handler_search_test {
namespace {

using xbtest::OpenTable;
using xbtest::Person;
using xbtest::Raised;
using xbtest::ScratchDir;
using xbtest::TestHandler;
using xbtest::Walk;
using xbtest::WritePeople;

using Table = xbtest::PeopleTable;

// The two SMITH rows, records 2 and 4, let a test tell the first duplicate from the next. In NAME
// order the records run 1, 3, 2, 4, 5.
std::vector<Person> Names() {
  return {{"ADAMS", "OSLO"}, {"SMITH", "ROME"}, {"JONES", "LIMA"}, {"SMITH", "OSLO"}, {"TAYLOR", "ROME"}};
}

// KAY sorts between JONES and SMITH, so the near search stops on record 2 yet still reports no
// match. ZZZ sorts after every key and ends on the last record, 5, with end of file set; the exact
// miss on SMI ends the same way. With record 2 deleted and hidden, the seek for SMITH has to step
// on to record 4.
TEST(DbHandlerFind, SeekCases) {
  const struct {
    std::string key;
    bool exact, near, hideFirstSmith;
    bool found;
    int32_t rec;
    bool eof;
  } cases[] = {
      {"SMI", false, false, false, true, 2, false},   {"SMI", true, false, false, false, 5, true},
      {"KAY", false, true, false, false, 2, false},   {"ZZZ", false, true, false, false, 5, true},
      {"SMITH", true, false, true, true, 4, false},   {"JONES", true, false, false, true, 3, false},
  };
  for (const auto& c : cases) {
    Table t(Names());
    t.Index("n.ndx", "NAME");
    t.h->XbSetTagTo("n", false);
    if (c.hideFirstSmith) {
      t.h->XbGetRec(2);
      t.h->XbDeleteRec();
      t.h->USEDELETEDREC = false;
    }
    t.h->XBVEXACTMATCH = c.exact;
    t.h->xbvFindNear = c.near;
    EXPECT_EQ(t.h->XbFind(c.key), c.found) << c.key;
    EXPECT_EQ(t.h->xbvFound, c.found) << c.key;
    EXPECT_EQ(t.h->RECNUMBER, c.rec) << c.key;
    EXPECT_EQ(t.h->FILE_EOF, c.eof) << c.key;
  }
  {
    Table t(Names());
    EXPECT_FALSE(t.h->XbFind("SMITH"));
    Table e(std::vector<Person>{});
    e.Index("n.ndx", "NAME");
    e.h->XbSetTagTo("n", false);
    EXPECT_FALSE(e.h->XbFind("SMITH"));
  }
}

// Records 1 to 30 are filler that makes a scan stand out in the hook count. After them come 31
// Smith/Rome, 32 SMITH/ROMA, and 33 and 34 SMITH/ROME, which separate case, partial and repeated
// matches.
std::vector<Person> Many() {
  std::vector<Person> p;
  for (int i = 0; i < 30; ++i) p.push_back({"N" + std::to_string(i), "C" + std::to_string(i % 3), i});
  p.push_back({"Smith", "Rome", 1});
  p.push_back({"SMITH", "ROMA", 2});
  p.push_back({"SMITH", "ROME", 3});
  p.push_back({"SMITH", "ROME", 4});
  return p;
}

TEST(DbHandlerLocate, SeekOrScan) {
  using Values = std::vector<std::optional<std::string>>;
  {
    Table t(Many());
    // No XbSetTagTo follows, so the locate has to find by itself that the key NAME+CITY fits the
    // field list.
    t.Index("nc.ndx", "NAME+CITY");
    t.h->filterCalls = 0;
    EXPECT_TRUE(t.h->XbLocateRecord("NAME; CITY", Values{"SMITH", "ROME"}, false, false, 0));
    EXPECT_LE(t.h->filterCalls, 3);  // a seek, not a scan
    EXPECT_EQ(t.h->RECNUMBER, 33);
    EXPECT_EQ(t.h->IndexMaster, nullptr);
    EXPECT_TRUE(t.h->XBVEXACTMATCH);
    EXPECT_FALSE(t.h->xbvFindNear);
    // Partial and case-insensitive through the same tag.
    EXPECT_TRUE(t.h->XbLocateRecord("NAME;CITY", Values{"SMITH", "RO"}, false, true, 0));
    EXPECT_EQ(t.h->RECNUMBER, 32);
  }
  // Neither key fits a seek on NAME and CITY: the first joins the fields in the other order, the
  // second adds QTY. The locate falls back to reading records.
  for (const char* key : {"CITY+NAME", "NAME+CITY+STR(QTY)"}) {
    Table t(Many());
    t.Index("x.ntx", key);
    t.h->XbSetTagTo("x", false);
    t.h->filterCalls = 0;
    EXPECT_TRUE(t.h->XbLocateRecord("NAME;CITY", Values{"SMITH", "ROME"}, false, false, 0)) << key;
    EXPECT_GE(t.h->filterCalls, 30) << key;  // a scan
    EXPECT_EQ(t.h->RECNUMBER, 33) << key;
    ASSERT_NE(t.h->IndexMaster, nullptr);
    EXPECT_EQ(t.h->PrimaryTagName, "X");
    // The found record is current in the restored order.
    t.h->XbGetRec(NEXT_RECORD);
    // Record 34 follows 33 under both keys: the CITY+NAME keys are equal, and STR(QTY) puts 4
    // after 3.
    EXPECT_EQ(t.h->RECNUMBER, 34) << key;
  }
  {
    Table t(Many());
    EXPECT_TRUE(t.h->XbLocateRecord("NAME;CITY", Values{"SMITH", "ROME"}, false, false, 0));
    EXPECT_EQ(t.h->RECNUMBER, 33);
    // The last argument is the record to start after: 0 searches from the top, 33 passes over the
    // hit just found.
    EXPECT_TRUE(t.h->XbLocateRecord("NAME;CITY", Values{"SMITH", "ROME"}, false, false, 33));
    EXPECT_EQ(t.h->RECNUMBER, 34);
    // The first flag drops the case distinction and the second allows a partial value. With both
    // on, Smith/Rome in record 31 matches; with only the second, SMI passes over it to record 32.
    EXPECT_TRUE(t.h->XbLocateRecord("NAME;CITY", Values{"smith", "ro"}, true, true, 0));
    EXPECT_EQ(t.h->RECNUMBER, 31);
    EXPECT_TRUE(t.h->XbLocateRecord("NAME", Values{"SMI"}, false, true, 0));
    EXPECT_EQ(t.h->RECNUMBER, 32);
    // Only the last value may be partial. SMI stands for NAME, which is not the last field here,
    // so it has to match in full and fails.
    EXPECT_FALSE(t.h->XbLocateRecord("NAME;CITY", Values{"SMI", "ROME"}, false, true, 0));
    EXPECT_FALSE(t.h->XbLocateRecord("NAME", Values{"NOBODY"}, false, false, 0));
  }
  {
    // The values as a script value: one, or an array in field order.
    Table t(Many());
    ScopedVariant one, pair;
    VarFromText(one.get(), "SMITH");
    Variant items[2];
    VarFromText(&items[0], "SMITH");
    VarFromText(&items[1], "ROME");
    VarArrayOfValues(pair.get(), items, 2);
    // The items are cleared before the searches, so the array in pair must hold strings of its
    // own.
    for (Variant& v : items) VarClear(&v);
    EXPECT_TRUE(t.h->XbLocateRecord("NAME", *one.get(), false, false, 0));
    EXPECT_EQ(t.h->RECNUMBER, 32);
    EXPECT_TRUE(t.h->XbLocateRecord("NAME;CITY", *pair.get(), false, false, 0));
    EXPECT_EQ(t.h->RECNUMBER, 33);
  }
}

// A table with a character, a numeric, a logical and a memo field.
struct MemoTable {
  ScratchDir dir;
  std::unique_ptr<TestHandler> h;
  struct Row {
    std::string t;
    std::string q;
    bool b;
    std::string note;
  };
  explicit MemoTable(const std::vector<Row>& rows) {
    std::vector<std::string> recs;
    for (const Row& r : rows) {
      std::string rec = " " + r.t;
      rec.resize(11, ' ');
      std::string q = r.q;
      // q may have at most 6 characters, because the subtraction is unsigned and would wrap for a
      // longer one. "1.00" gets two leading spaces.
      q.insert(0, 6 - q.size(), ' ');
      rec += q + (r.b ? "T" : "F") + std::string(10, ' ');
      recs.push_back(rec);
    }
    xbtest::WriteBytes(dir / "m.dbf", xbtest::MakeDbf(0x83, {{"T", 'C', 10, 0}, {"Q", 'N', 6, 2}, {"B", 'L', 1, 0},
                                                            {"NOTE", 'M', 10, 0}},
                                                      recs));
    xbtest::WriteBytes(dir / "m.dbt", xbtest::NewMemoDb3());
    h = OpenTable(dir / "m.dbf");
    for (size_t i = 0; i < rows.size(); ++i) {
      if (rows[i].note.empty()) continue;
      h->XbGetRec(static_cast<int32_t>(i + 1));
      int32_t cb = static_cast<int32_t>(rows[i].note.size());
      h->XbMemoSaveN(4, rows[i].note.data(), cb);
      h->XbPutRec(static_cast<int32_t>(i + 1));
    }
  }
};

// The result is the 1-based position of the match, 0 for a miss: abc gives 3 in xxABCxx and 7 in
// "hello abc". In mode 3 the match must start the field. The mode 5 pattern *bc must reach its
// end, so xABC gives 3 and xABCx gives 0. Field 0 passes over the logical field: T misses record 6
// there but hits through field 3.
TEST(DbHandlerSearch, MatchRules) {
  MemoTable m({{"xxABCxx", "1.00", false, ""},
               {"ABCxx", "1.00", false, ""},
               {"xxABC", "1.00", false, ""},
               {"xABC", "1.00", false, ""},
               {"xABCx", "1.00", false, ""},
               {"xyz", "12.50", true, "hello abc"}});
  const struct {
    std::string pattern;
    uint16_t mode, field;
    int32_t rec;
    uint16_t result;  // 0xFFFF: any match
  } cases[] = {
      {"abc", 1, 1, 1, 3},  {"abc", 3, 1, 2, 1},  {"abc", 3, 1, 3, 0},      {"abc", 33, 1, 4, 0},
      {"*bc", 5, 1, 4, 3},  {"*bc", 5, 1, 5, 0},  {"12.5", 1, 2, 6, 0xFFFF}, {"abc", 1, 2, 1, 0},
      {"T", 1, 0, 6, 0},    {"T", 1, 3, 6, 0xFFFF}, {"abc", 1, 4, 6, 7},    {"hel", 1, 4, 6, 1},
      {"T", 1, 3, 1, 0},
  };
  for (const auto& c : cases) {
    m.h->SearchMode = c.mode;
    uint16_t f = c.field;
    // Starting after rec - 1 and stopping at rec confines the search to one record. f and from are
    // variables because the search writes its hit back to them.
    int32_t from = c.rec - 1;
    const uint16_t r = m.h->XbSearchDBF(c.pattern, f, from, c.rec);
    if (c.result == 0xFFFF)
      EXPECT_NE(r, 0) << c.pattern << " " << c.mode << " rec " << c.rec;
    else
      EXPECT_EQ(r, c.result) << c.pattern << " " << c.mode << " rec " << c.rec;
  }
}

TEST(DbHandlerSearch, BoundsProgressAndRestore) {
  MemoTable m({{"aa", "1", false, ""}, {"bb", "2", false, ""}, {"ABC", "3", false, ""}, {"abc", "4", false, ""}});
  m.h->SearchMode = 1;
  uint16_t f = 9;
  int32_t from = 0;
  EXPECT_EQ(m.h->XbSearchDBF("abc", f, from, 0), 0);
  f = 1;
  EXPECT_EQ(m.h->XbSearchDBF("", f, from, 0), 0);
  // A miss: progress from 2, the former record current again.
  m.h->XbGetRec(2);
  m.h->progress.clear();
  f = 0;
  from = 0;
  // The six reports are an opening entry, four steps numbered 2 to 5 for the four records, and a
  // closing entry.
  EXPECT_EQ(m.h->XbSearchDBF("zz", f, from, 0), 0);
  EXPECT_EQ(m.h->progress, (std::vector<std::array<int32_t, 3>>{
                               {-1, 21, 4}, {21, 2, 0}, {21, 3, 0}, {21, 4, 0}, {21, 5, 0}, {0, 5, 0}}));
  EXPECT_EQ(m.h->RECNUMBER, 2);
  // A hit over all fields: the field, the record and FromRec.
  f = 0;
  from = 0;
  EXPECT_EQ(m.h->XbSearchDBF("abc", f, from, 0), 1);
  EXPECT_EQ(f, 1);
  EXPECT_EQ(from, 3);
  EXPECT_EQ(m.h->RECNUMBER, 3);
  // The next one after it, and a bound that stops before it.
  f = 1;
  EXPECT_EQ(m.h->XbSearchDBF("abc", f, from, 0), 1);
  EXPECT_EQ(from, 4);
  from = 0;
  EXPECT_EQ(m.h->XbSearchDBF("abc", f, from, 2), 0);
  // State after a failure in the middle.
  m.h->XbIndexTo("t.ndx", "", "T", "", Duplicates, Ascending);
  ASSERT_EQ(m.h->XbIndex("t.ndx", "t"), 0);
  m.h->XbGetRec(2);
  XBobjIndexTag* master = m.h->IndexMaster;
  m.h->progress.clear();
  m.h->failAt = 3;
  from = 0;
  // The exception leaves XbSearchDBF in the middle of its scan, so the master tag, the browse
  // state and the record pointer must be put back on that path too.
  EXPECT_EQ(Raised([&] { m.h->XbSearchDBF("zz", f, from, 0); }), "injected failure");
  m.h->failAt = 0;
  EXPECT_EQ(m.h->IndexMaster, master);
  EXPECT_EQ(m.h->DSTATE, DBBROWSE);
  EXPECT_FALSE(m.h->CacheRead);
  EXPECT_EQ(m.h->CURRECORD, m.h->CURRECHOLD);
}

TEST(DbHandlerKeys, BuildHuntAndPercent) {
  Table t(Names());
  {
    TxbExpHandler e(t.h->DBFEXPLINK.get(), "STR(QTY,5)+IIF(OK,'Y','N')");
    // The values go to the expression's fields in turn: 12 becomes QTY, five wide, and true
    // becomes OK, which gives Y.
    EXPECT_EQ(t.h->XbBuildKey({12, true}, &e), "   12Y");
    EXPECT_EQ(t.h->CURRECORD, t.h->CURRECHOLD);
    // The third value has no field left to go to. The error must still leave CURRECORD on the held
    // buffer.
    EXPECT_EQ(Raised([&] { t.h->XbBuildKey({12, true, 3}, &e); }), "Collection index out of range");
    EXPECT_EQ(t.h->CURRECORD, t.h->CURRECHOLD);
  }
  t.Index("n.ndx", "NAME");
  t.h->XbGetRec(3);
  EXPECT_EQ(t.h->XbHuntDuplicate("nope", "SMITH"), -1);
  // The hunt returns the first SMITH in tag order, record 2, without moving from record 3; an
  // unknown tag gives -1.
  EXPECT_EQ(t.h->XbHuntDuplicate("n", "SMITH"), 2);
  EXPECT_EQ(t.h->RECNUMBER, 3);
  EXPECT_EQ(t.h->XbGetIndexPercent(3, true), 0.0);
  t.h->XbSetTagTo("n", false);
  t.h->XbSetIndexPercent(0.0005, false);
  EXPECT_EQ(t.h->XbStringGet("NAME"), "ADAMS");
  t.h->XbSetIndexPercent(0.9995, false);
  EXPECT_EQ(t.h->XbStringGet("NAME"), "TAYLOR");
  EXPECT_GT(t.h->XbGetIndexPercent(3, true), 0.0);
}

}  // namespace
}  // namespace vantrel::db_handler_search_test
