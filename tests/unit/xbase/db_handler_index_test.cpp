// The table handler's index files and tags: index lists, names and tag
// numbering, the selected tag, index creation, removal and rebuilding.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <memory>
#include <string>
#include <vector>

#include "db_handler_fixtures.h"
#include "xbase/cdx_tag.h"
#include "xbase/ndx.h"
#include "xbase/ntx.h"

namespace vantrel::db_handler_index_test {
namespace {

using xbtest::OpenTable;
using xbtest::Person;
using xbtest::Raised;
using xbtest::ReadBytes;
using xbtest::ScratchDir;
using xbtest::TestHandler;
using xbtest::Walk;
using xbtest::WritePeople;

using Table = xbtest::PeopleTable;

// A fresh table and a fresh set of index files are made for each row, so files left open by one
// list cannot change the result of the next. The results checked are 0 for a list that was worked
// through, 1 for a list holding no name and -1 when a name is repeated, which still leaves the
// first opening in place.
TEST(DbHandlerIndexList, NamesSeparatorsAndQuotes) {
  // The part after the bar is a file name, since the scratch folder is not known until the row
  // runs. The row for c.idx becomes "File ", the folder's path to c.idx, then " could not be
  // found". A blank does not separate names: "a.ndx b.ndx" is looked up as one file.
  const struct {
    std::string list;
    int32_t result;
    int32_t open;
    std::string error;  // "%s": the full name of the file named
  } cases[] = {
      {"a.ndx, b.ntx", 0, 2, ""},
      {"\"x,y.ndx\"", 0, 1, ""},
      {"\"x,y.cdx\"", 0, 1, ""},
      {"a.ndx b.ndx", 0, 0, "File %s could not be found|a.ndx b.ndx"},
      {"a.ndx; a.ndx", -1, 1, ""},
      {", ;", 1, 0, ""},
      {"   ", 1, 0, ""},
      {"c.idx", 0, 0, "File %s could not be found|c.idx"},
  };
  for (const auto& c : cases) {
    Table t;
    t.Make("a.ndx", "NAME");
    t.Make("b.ntx", "QTY");
    t.Make("x,y.ndx", "CITY");
    t.h->XbIndexTo("x,y.cdx", "C1", "CITY", "", Duplicates, Ascending);
    // The file exists on disk, yet its row expects the "could not be found" message, so presence
    // alone does not make a name acceptable.
    xbtest::WriteBytes(t.dir / "c.idx", {1, 2, 3});
    // No row expects 99, so a call that raises before assigning cannot pass for a returned result.
    int32_t r = 99;
    const std::string err = Raised([&] { r = t.h->XbIndex(c.list, ""); });
    if (c.error.empty()) {
      EXPECT_EQ(err, "") << c.list;
      EXPECT_EQ(r, c.result) << c.list;
    } else {
      const auto bar = c.error.find('|');
      std::string want = c.error.substr(0, bar);
      want.replace(want.find("%s"), 2, t.dir / c.error.substr(bar + 1));
      EXPECT_EQ(err, want) << c.list;
    }
    EXPECT_EQ(t.OpenCount(), c.open) << c.list;
    // An empty tag argument opens the files without selecting an order, even when the list names a
    // single file.
    EXPECT_EQ(t.h->IndexMaster, nullptr) << c.list;
  }
  {
    // A list longer than any fixed buffer.
    Table t;
    // Each entry is 90 letters, ".ndx" and a semicolon, 95 characters, so four of them make 380.
    // The tag asked for belongs to the last entry, which shows that the end of the list is read
    // whole, and the closing semicolon does not count as an empty name.
    std::string list;
    for (int i = 0; i < 4; ++i) {
      const std::string name = std::string(90, static_cast<char>('a' + i)) + ".ndx";
      t.Make(name, "NAME");
      list += name + ";";
    }
    ASSERT_GT(list.size(), 259u);
    EXPECT_EQ(t.h->XbIndex(list, std::string(90, 'd')), 0);
    EXPECT_EQ(t.OpenCount(), 4);
    EXPECT_EQ(t.h->PrimaryTagName, std::string(90, 'D'));
  }
}

TEST(DbHandlerIndexList, NamesNumbersAndLookups) {
  {
    // A bare name takes the table's folder and the .ndx extension, while a name that has both
    // comes back unchanged.
    XBO_dBHandler h("/data/t.dbf", "", false, false);
    EXPECT_EQ(h.XbIndexFileExtend("CUST"), "/data/CUST.ndx");
    EXPECT_EQ(h.XbIndexFileExtend("/x/CUST.cdx"), "/x/CUST.cdx");
  }
  Table t;
  t.Make("a.ndx", "NAME");
  t.Make("b.ntx", "QTY", "QTY > 2");
  t.Make("c.ntx", "NAME");
  // With one tag in each file, tag numbers and places in IndexStack agree: a is 1, b is 2 and c is
  // 3. Numbering starts at 1, so 0 and 4 both give null. The FOR condition on b matters for the
  // expression lookups further down.
  ASSERT_EQ(t.h->XbIndex("a.ndx,b.ntx,c.ntx", ""), 0);
  EXPECT_EQ(t.h->XbIndexPointer(0), nullptr);
  EXPECT_EQ(t.h->XbIndexPointer(2), t.h->IndexStack[2]->TagByNumber(0));
  EXPECT_EQ(t.h->XbIndexPointer(3), t.h->IndexStack[3]->TagByNumber(0));
  EXPECT_EQ(t.h->XbIndexPointer(4), nullptr);
  // Record 2 is BOB with a QTY of 3, which is the key value expected from tag 2.
  t.h->XbGetRec(2);
  TxbVariant v(256);
  EXPECT_TRUE(t.h->XbIndexKeyValue(2, v));
  EXPECT_EQ(v.GetFloat(), 3.0);
  EXPECT_FALSE(t.h->XbIndexKeyValue(4, v));
  // Two objects of one name: the highest place.
  ASSERT_EQ(mkdir((t.dir / "sub").c_str(), 0755), 0);
  xbtest::WriteBytes(t.dir / "sub/a.ndx", ReadBytes(t.dir / "a.ndx"));
  std::unique_ptr<XBobjIndexFile> again =
      std::make_unique<XBobjNDXFile>(t.h.get(), t.dir / "sub/a.ndx", true, false, false, false);
  // Places 1 to 3 are taken, so the insert returns 4. The name lookup ignores case and folder, and
  // therefore finds both a.ndx objects and answers with place 4, not 1.
  ASSERT_EQ(t.h->XbIndexInsert(again), 4);
  EXPECT_EQ(t.h->XbIndexFileIsOpen("A.NDX"), 4);
  EXPECT_EQ(t.h->XbIndexFileIsOpen("zz.ndx"), 0);
  t.h->XbIndexFileRemove("a.ndx");  // the highest goes first
  EXPECT_EQ(t.h->XbIndexFileIsOpen("a.ndx"), 1);
  // Order by number keeps the record.
  t.h->XbGetRec(3);
  t.h->XbIndexOrder(3);
  EXPECT_EQ(t.h->PrimaryTagName, "C");
  EXPECT_EQ(t.h->RECNUMBER, 3);
  // A number beyond the last tag is no error here: it drops the selected tag and returns the table
  // to natural order.
  t.h->XbIndexOrder(9);
  EXPECT_EQ(t.h->IndexMaster, nullptr);
  // Expression lookup: exact text, partial, FOR tags, the master first.
  EXPECT_EQ(t.h->XbIndexExpressionFind("NAME", false, false), t.h->XbIndexPointer(1));
  EXPECT_EQ(t.h->XbIndexExpressionFind("name", false, false), nullptr);
  EXPECT_EQ(t.h->XbIndexExpressionFind("NA", false, false), nullptr);
  EXPECT_EQ(t.h->XbIndexExpressionFind("NA", true, false), t.h->XbIndexPointer(1));
  EXPECT_EQ(t.h->XbIndexExpressionFind("QTY", false, false), nullptr);
  EXPECT_EQ(t.h->XbIndexExpressionFind("QTY", false, true), t.h->XbIndexPointer(2));
  // Once c is selected, the lookup that gave tag 1 above gives tag 3.
  t.h->XbSetTagTo("c", true);
  EXPECT_EQ(t.h->XbIndexExpressionFind("NAME", false, false), t.h->XbIndexPointer(3));
}

TEST(DbHandlerTags, SelectingATag) {
  Table t;
  t.Make("CUST.ndx", "NAME");
  t.Make("abcdefghijklmnopqrst.ndx", "QTY");
  ASSERT_EQ(t.h->XbIndex("CUST.ndx,abcdefghijklmnopqrst.ndx", ""), 0);
  // Selecting a tag turns CacheRead off, and going back to natural order turns it on again. The
  // handler must therefore remember the requested setting apart from the current state.
  t.h->XbSetDBFCache(true);
  t.h->XbGetRec(4);
  // The return value is the tag's number, and the second argument decides the position. With true,
  // record 4 (DAN) stays current and the next one in NAME order is EVE. With false, the handler
  // moves to the first record of the new order, which for QTY is DAN with 1.
  EXPECT_EQ(t.h->XbSetTagTo("cust", true), 1);
  EXPECT_EQ(t.h->PrimaryTagName, "CUST");
  EXPECT_FALSE(t.h->CacheRead);
  EXPECT_EQ(t.h->RECNUMBER, 4);
  t.h->XbGetRec(NEXT_RECORD);
  EXPECT_EQ(t.h->XbStringGet("NAME"), "EVE");
  ASSERT_TRUE(t.h->XbSetRange("B", "C", false, false, true));
  EXPECT_EQ(t.h->XbSetTagTo("ABCDEFGHIJKLMNOPQRST", false), 2);
  EXPECT_EQ(t.h->XbStringGet("NAME"), "DAN");
  t.h->XbSetTagTo("cust", false);
  EXPECT_EQ(Walk(*t.h).size(), 5u);  // the range went with the former tag
  t.h->XbGetRec(3);
  EXPECT_EQ(t.h->XbSetTagTo("", true), 0);
  EXPECT_EQ(t.h->RECNUMBER, 3);
  EXPECT_TRUE(t.h->CacheRead);
  t.h->XbSetTagTo("", false);
  EXPECT_EQ(t.h->RECNUMBER, 1);
  EXPECT_EQ(Raised([&] { t.h->XbSetTagTo("nope", false); }), "Cannot find index tag nope");
}

TEST(DbHandlerTags, CreatingIndexes) {
  {
    // Deleted records hidden and a filter in force: the build reads every
    // record all the same.
    Table t({{"B"}, {"A", "", 0, false, true}, {"C"}});
    // Navigation under these settings would show B alone: A is deleted and C fails the filter. The
    // walks below find three names in both indexes, so the build must set the two settings aside
    // while it reads.
    t.h->USEDELETEDREC = false;
    t.h->XbSetFilterActive(true);
    t.h->XbSetFilterExpr("NAME <> 'C'", false, false, false);
    t.h->XbSetDBFCache(true);
    t.Make("up.ntx", "NAME", "", SortUp);
    t.Make("asc.ntx", "NAME", "", Ascending);
    t.Make("n.ndx", "NAME");
    // The header byte at offset 279 records the direction. SortUp stores 1 and the walk through
    // up.ntx runs C, B, A, whereas Ascending stores 0.
    EXPECT_EQ(ReadBytes(t.dir / "up.ntx")[279], 1);
    EXPECT_EQ(ReadBytes(t.dir / "asc.ntx")[279], 0);
    // Building does not leave the new files open, and it puts back the browse state and the cache
    // setting that were in force before.
    EXPECT_EQ(t.OpenCount(), 0);
    EXPECT_EQ(t.h->DSTATE, DBBROWSE);
    EXPECT_TRUE(t.h->CacheRead);
    t.h->XbSetFilterExpr("", false, false, false);
    t.h->USEDELETEDREC = true;
    ASSERT_EQ(t.h->XbIndex("up.ntx,n.ndx", "UP"), 0);
    // The tag keeps the spelling of its file name, "up", although it was selected as "UP".
    EXPECT_EQ(t.h->IndexStack[1]->TagByNumber(0)->TagName, "up");
    EXPECT_EQ(Walk(*t.h), (std::vector<std::string>{"C", "B", "A"}));  // deleted ones too
    t.h->XbSetTagTo("n", false);
    EXPECT_EQ(Walk(*t.h), (std::vector<std::string>{"A", "B", "C"}));
  }
  {
    // A key no index can hold: nothing is left behind.
    Table t;
    // The expression joins NAME 26 times, and at 10 characters apiece that makes a key of 260
    // bytes.
    std::string key = "NAME";
    for (int i = 0; i < 25; ++i) key += "+NAME";
    // The cache is off beforehand, the opposite of the block above, so a failed build that simply
    // switched it on would be noticed.
    t.h->XbSetDBFCache(false);
    EXPECT_EQ(Raised([&] { t.Make("big.ndx", key); }), "No index key has been created");
    EXPECT_NE(access((t.dir / "big.ndx").c_str(), F_OK), 0);
    EXPECT_EQ(t.h->DSTATE, DBBROWSE);
    EXPECT_FALSE(t.h->CacheRead);
  }
  {
    Table t;
    // A tag name or key of blanks is treated as empty, and the two cases have separate messages.
    EXPECT_EQ(Raised([&] { t.h->XbMemoryIndexAdd(" ", "NAME", "", Duplicates, Ascending); }), "Tag field is empty");
    EXPECT_EQ(Raised([&] { t.h->XbMemoryIndexAdd("m", " ", "", Duplicates, Ascending); }),
              "No index key has been created");
  }
}

TEST(DbHandlerTags, RemovingAndRebuilding) {
  Table t;
  t.Make("a.ndx", "NAME");
  t.Make("b.ntx", "QTY");
  ASSERT_EQ(t.h->XbIndex("a.ndx,b.ntx", "a"), 0);
  // The removal calls answer 0 when done and 1 when nothing matches, an empty name included. They
  // answer -1 for b, the sole tag of a single-tag file, which has to be removed by file instead.
  EXPECT_EQ(t.h->XbIndexFileRemove(""), 1);
  EXPECT_EQ(t.h->XbIndexFileRemove("zz.ndx"), 1);
  EXPECT_EQ(t.h->XbIndexTagRemove("", "zz"), 1);
  EXPECT_EQ(t.h->XbIndexTagRemove("", "b"), -1);
  t.h->XbGetRec(2);
  // Removing the file of the selected tag clears IndexMaster but keeps record 2 current. The file
  // itself stays on disk, as it is opened again below, whereas XbIndexFileKill also deletes it.
  EXPECT_EQ(t.h->XbIndexFileRemove("a.ndx"), 0);
  EXPECT_EQ(t.h->IndexMaster, nullptr);
  EXPECT_EQ(t.h->RECNUMBER, 2);
  EXPECT_EQ(t.h->XbIndexFileKill("missing.ndx"), 1);
  EXPECT_EQ(t.h->XbIndexFileKill("b.ntx"), 0);
  EXPECT_EQ(t.OpenCount(), 0);
  EXPECT_NE(access((t.dir / "b.ntx").c_str(), F_OK), 0);
  // Rebuilding: every open file, ending on the first of the order.
  t.h->XbGetRec(3);
  // Record 3 was CAT, and a.ndx still holds that key after the change. This stale key is what
  // makes the file's bytes differ once XbReindex has run.
  t.h->XbStringPut("NAME", "AAA");
  t.h->XbPutRec(3);  // no index open: a.ndx does not follow
  ASSERT_EQ(t.h->XbIndex("a.ndx", "a"), 0);
  const auto before = ReadBytes(t.dir / "a.ndx");
  t.h->XbReindex();
  EXPECT_NE(ReadBytes(t.dir / "a.ndx"), before);
  EXPECT_EQ(t.h->XbStringGet("NAME"), "AAA");
  EXPECT_EQ(Walk(*t.h), (std::vector<std::string>{"AAA", "ANN", "BOB", "DAN", "EVE"}));
}

}  // namespace
}  // namespace vantrel::db_handler_index_test

namespace vantrel::db_handler_index_test {
namespace {

TEST(DbHandlerTags, CompoundFilesAndMemoryIndexes) {
  Table t({{"b", "", 2}, {"A", "", 1, false, true}, {"c", "", 3}});
  // Two files of two tags each.
  t.h->XbIndexTo("one.cdx", "NAME1", "NAME", "", Duplicates, AscendingGeneral);
  t.h->XbIndexTo("one.cdx", "QTY1", "QTY", "", Duplicates, DescendingGeneral);
  t.h->XbIndexTo("two.mdx", "NAME2", "NAME", "", Duplicates, Ascending);
  t.h->XbIndexTo("two.mdx", "QTY2", "QTY", "", Duplicates, Ascending);
  // A compound file holds several tags, so a new one needs a name. A blank name is cut to nothing,
  // which is why both messages end right after "tag ".
  EXPECT_EQ(Raised([&] { t.h->XbIndexTo("one.cdx", "", "NAME", "", Duplicates, Ascending); }),
            "Cannot find index tag ");
  EXPECT_EQ(Raised([&] { t.h->XbIndexTo("two.mdx", " ", "NAME", "", Duplicates, Ascending); }),
            "Cannot find index tag ");
  ASSERT_EQ(t.h->XbIndex("one.cdx,two.mdx", "name1"), 0);
  // Tag numbers run on across the files: one.cdx has 1 and 2, two.mdx has 3 and 4. Tag 3 is
  // therefore the first tag of the file in place 2.
  EXPECT_EQ(t.h->XbIndexPointer(3), t.h->IndexStack[2]->TagByNumber(0));
  EXPECT_EQ(t.h->XbIndexPointer(5), nullptr);
  // The casts hold because tags 1 and 2 come from one.cdx; tags 3 and 4 belong to an MDX file.
  auto* n1 = static_cast<XBobjCDXTag*>(t.h->XbIndexPointer(1));
  auto* q1 = static_cast<XBobjCDXTag*>(t.h->XbIndexPointer(2));
  EXPECT_TRUE(n1->AscendKey);
  EXPECT_TRUE(n1->IsGeneral());
  EXPECT_FALSE(q1->AscendKey);
  EXPECT_EQ(Walk(*t.h), (std::vector<std::string>{"A", "b", "c"}));  // GENERAL ignores case
  t.h->XbSetTagTo("qty1", false);
  EXPECT_EQ(Walk(*t.h), (std::vector<std::string>{"c", "b", "A"}));
  // Removal of tags from a compound file.
  EXPECT_EQ(t.h->XbIndexTagRemove("", "qty1"), 0);
  EXPECT_EQ(t.h->IndexMaster, nullptr);
  EXPECT_NE(t.h->XbIndexFileIsOpen("one.cdx"), 0);
  EXPECT_EQ(t.h->XbIndexTagRemove("", "NAME1"), 0);
  EXPECT_EQ(t.h->XbIndexFileIsOpen("one.cdx"), 0);
  // A memory index shows what navigation shows; a second one of the same
  // name replaces the first.
  t.h->USEDELETEDREC = false;
  t.h->XbSetFilterActive(true);
  t.h->XbSetFilterExpr("QTY < 3", false, false, false);
  // The filter leaves b (2) and A (1), and A is deleted and hidden, so b is the one record
  // indexed. The new tag is selected at once.
  ASSERT_TRUE(t.h->XbMemoryIndexAdd("mem", "NAME", "", Duplicates, Ascending));
  EXPECT_EQ(t.h->PrimaryTagName, "MEM");
  EXPECT_EQ(t.h->XbStringGet("NAME"), "b");
  t.h->XbSetFilterActive(false);
  t.h->USEDELETEDREC = true;
  // Lifting the filter does not add records, because the content was fixed at the build. The next
  // index is built without restrictions and so holds three.
  EXPECT_EQ(Walk(*t.h), (std::vector<std::string>{"b"}));
  ASSERT_TRUE(t.h->XbMemoryIndexAdd("MEM", "QTY", "", Duplicates, Descending));
  EXPECT_EQ(Walk(*t.h), (std::vector<std::string>{"c", "b", "A"}));
  int32_t places = 0;
  for (int32_t i = 1; i <= INDEXESAVAIL; ++i) places += t.h->IndexStack[i] ? 1 : 0;
  // The two places are two.mdx and the one remaining memory index.
  EXPECT_EQ(places, 2);
}

TEST(DbHandlerTags, TooManyFiles) {
  Table t;
  t.Make("a.ndx", "NAME");
  t.Make("b.ndx", "QTY");
  t.Make("c.ndx", "QTY");
  // Inserting objects directly allows the same file in every place, which a list would refuse as a
  // repeat. The first object gets another name so that the removal below frees exactly one place:
  // b.ndx then fits and c.ndx does not.
  for (int i = 0; i < INDEXESAVAIL; ++i) {
    std::unique_ptr<XBobjIndexFile> f = std::make_unique<XBobjNDXFile>(t.h.get(), t.dir / "a.ndx", false, true,
                                                                        false, false);
    if (i == 0) f->IndexName = "other.ndx";
    ASSERT_GT(t.h->XbIndexInsert(f), 0);
  }
  t.h->XbIndexFileRemove("other.ndx");
  EXPECT_EQ(t.h->XbIndexRoute("b.ndx"), 0);
  EXPECT_EQ(Raised([&] { t.h->XbIndexRoute("c.ndx"); }), "Too many index files open for table " + t.dir / "t.dbf");
}

}  // namespace
}  // namespace vantrel::db_handler_index_test

namespace vantrel::db_handler_index_test {
namespace {

// Damaged index files: the damage is reported, nothing is written, and the
// table goes on in natural order.
TEST(DbHandlerTags, DamagedIndexFiles) {
  // As 7 and 300 share no factor, the names N1000 to N1299 occur once each but out of order: i =
  // 43 gives 301 % 300 = 1, hence N1001.
  std::vector<Person> people;
  for (int i = 0; i < 300; ++i) people.push_back({"N" + std::to_string(1000 + i * 7 % 300), "C", i});
  const struct {
    const char* file;
    const char* tag;
  } formats[] = {{"d.ndx", "d"}, {"d.ntx", "d"}, {"d.mdx", "DT"}, {"d.cdx", "DT"}};
  const struct {
    const char* name;
    void (*damage)(std::vector<uint8_t>&);
  } damages[] = {
      {"cut after the header", [](std::vector<uint8_t>& b) { b.resize(std::min<size_t>(b.size(), 1100)); }},
      {"pages overwritten", [](std::vector<uint8_t>& b) {
         // The first 1024 bytes stay intact and the rest is filled with values from 0xF9 to 0xFF,
         // so the damage may not show until a page is read.
         for (size_t i = 1024; i < b.size(); ++i) b[i] = static_cast<uint8_t>(0xFF - i % 7);
       }},
      {"header zeroed", [](std::vector<uint8_t>& b) { std::fill(b.begin(), b.begin() + 512, 0); }},
  };
  for (const auto& f : formats) {
    for (const auto& d : damages) {
      SCOPED_TRACE(std::string(f.file) + ": " + d.name);
      Table t(people);
      t.h->XbIndexTo(f.file, f.tag, "NAME", "", Duplicates, Ascending);
      auto bytes = ReadBytes(t.dir / f.file);
      // A smaller file would not be shortened by the cut to 1100 bytes, and that case would test
      // nothing.
      ASSERT_GT(bytes.size(), 1100u);
      d.damage(bytes);
      xbtest::WriteBytes(t.dir / f.file, bytes);
      const auto table = ReadBytes(t.dir / "t.dbf");
      const std::string err = Raised([&] {
        // Leaving early keeps the message empty, which matches neither form expected below, so a
        // refusal without a report fails the test.
        if (t.h->XbIndex(f.file, "") != 0) return;
        t.h->XbSetTagTo(f.tag, false);
        Walk(*t.h);
      });
      // At the open under the full name, or at the read that meets it.
      const std::string at = err.substr(0, err.find(" is corrupted"));
      EXPECT_TRUE(at == "Index file " + t.dir / f.file ||
                  at == "Index file " + std::string(f.file) + "->" + f.tag)
          << err;
      t.h->XbSetTagTo("", false);
      t.h->XbIndexClear();
      EXPECT_EQ(Walk(*t.h).size(), 300u);
      EXPECT_EQ(ReadBytes(t.dir / f.file), bytes);
      EXPECT_EQ(ReadBytes(t.dir / "t.dbf"), table);
    }
  }
}

// A compound index too short to hold a header (512 bytes or less) is made
// new by a writable open; a read-only open refuses it as damaged and writes
// neither it nor the table.
TEST(DbHandlerIndexRoute, ShortCompoundIndexOpenedReadOnlyIsRefusedUnchanged) {
  auto sha256 = [](const std::string& path) {
    const auto out = xbtest::Lines("/usr/bin/sha256sum '" + path + "'");
    return out.empty() ? std::string() : out[0].substr(0, 64);
  };
  for (const char* ext : {".mdx", ".cdx"}) {
    // The sizes cover an empty file, a partial header and the upper limit of 512.
    for (size_t size : {0u, 100u, 512u}) {
      const std::string label = std::string(ext) + " of " + std::to_string(size) + " bytes";
      ScratchDir dir;
      WritePeople(dir / "t.dbf", xbtest::FivePeople());
      const std::string index = dir / (std::string("x") + ext);
      xbtest::WriteBytes(index, std::vector<uint8_t>(size, 0x55));
      const std::string indexSum = sha256(index), tableSum = sha256(dir / "t.dbf");
      {
        // The third argument is false here, where OpenTable passes true. The inner block closes
        // the handler before the sums are compared, so a write made at closing would show as well.
        auto h = XbOpenTable<TestHandler>(dir / "t.dbf", "", false, false);
        EXPECT_EQ(Raised([&] { h->XbIndexRoute(std::string("x") + ext); }), "Index file " + index + " is corrupted")
            << label;
      }
      EXPECT_EQ(sha256(index), indexSum) << label;
      EXPECT_EQ(sha256(dir / "t.dbf"), tableSum) << label;
      {
        // The same short file is then opened for writing, and must grow past 512 bytes.
        auto h = OpenTable(dir / "t.dbf");
        EXPECT_EQ(h->XbIndexRoute(std::string("x") + ext), 0) << label;
      }
      EXPECT_GT(ReadBytes(index).size(), 512u) << label;
    }
  }
}

}  // namespace
}  // namespace vantrel::db_handler_index_test
