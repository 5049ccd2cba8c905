// The table handler's maintenance: password change, copy, structure copy,
// pack (by copy and in place), zap and sort to a new table, read back by
// python3-dbfread and the Perl XBase module where they are installed.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <dirent.h>

#include <algorithm>
#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "db_handler_fixtures.h"
#include "util/string_util.h"
#include "util/xbase_os.h"
#include "xbase/table_cipher.h"

namespace vantrel::db_handler_maint_test {
namespace {

using xbtest::Lines;
using xbtest::OpenTable;
using xbtest::PeerRead;
using xbtest::Person;
using xbtest::Raised;
using xbtest::ReadBytes;
using xbtest::ScratchDir;
using xbtest::TestHandler;
using xbtest::Walk;
using xbtest::WriteBytes;
using xbtest::WritePeople;

// Lists a folder so that tests can compare it before and after an operation. readdir gives no
// fixed order, hence the sort; names starting with a dot are left out, and a folder that cannot be
// opened gives an empty list.
std::vector<std::string> Files(const std::string& dir) {
  std::vector<std::string> out;
  if (DIR* d = opendir(dir.c_str())) {
    while (dirent* e = readdir(d))
      if (e->d_name[0] != '.') out.push_back(e->d_name);
    closedir(d);
  }
  std::sort(out.begin(), out.end());
  return out;
}

// Matches the form in which the peer readers print notes, so "hi" becomes "6869". The loop
// variable is unsigned because a byte above 0x7F held in a signed char would give a negative
// index.
std::string Hex(const std::string& s) {
  static const char* d = "0123456789abcdef";
  std::string out;
  for (unsigned char c : s) {
    out += d[c >> 4];
    out += d[c & 15];
  }
  return out;
}

// The memo tables of the peers: p3 (dBase III) and pf (FoxPro) from
// python3-dbf, x4 (dBase IV) from the Perl module; NAME C(10), NOTE M,
// rows '', 'hello', 510 or 120 x's and 1500 letters.  pn (python3-dbf,
// dBase III without memo): NAME, QTY; delta 0, alpha 1, charlie 2, bravo 3.
struct PeerTables {
  ScratchDir dir;
  bool ok = false;
  PeerTables() {
    // Without the peers ok stays false and the tests stop at their first assertion. The Perl
    // script runs after the Python one has succeeded, and both write into the same folder.
    if (!xbtest::PeersPresent()) return;
    ok = std::system(("/usr/bin/python3 " + xbtest::kTools + "xbase_memo_peer.py make " + dir.path()).c_str()) == 0 &&
         std::system(("/usr/bin/perl " + xbtest::kTools + "xbase_memo_peer.pl make " + dir.path()).c_str()) == 0;
  }
  std::string operator/(const std::string& n) const { return dir / n; }
};

std::vector<std::string> Notes(const std::string& table) {
  return Lines("/usr/bin/python3 " + xbtest::kTools + "xbase_memo_peer.py read '" + table + "'");
}

using xbtest::FivePeople;

TEST(DbHandlerMaint, SharedTablesAreRefused) {
  ScratchDir dir;
  WritePeople(dir / "t.dbf", FivePeople());
  // Opening the table shared is what makes the calls below fail. XbPackMemo reports itself under
  // the name "Pack", as XbPack does.
  auto h = OpenTable(dir / "t.dbf", true);
  const std::string tail = " requires full access to file " + dir / "t.dbf";
  EXPECT_EQ(Raised([&] { h->XbSetPassword("pw"); }), "SetPassword" + tail);
  EXPECT_EQ(Raised([&] { h->XbPack(); }), "Pack" + tail);
  EXPECT_EQ(Raised([&] { h->XbPackMemo(); }), "Pack" + tail);
  EXPECT_EQ(Raised([&] { h->XbZap(); }), "Zap" + tail);
  // The hook refuses every lock, so the copy fails both with a waiting limit and without one, and
  // before its target is created. It is shared by the whole program and has to be put back to null
  // before other handlers need locks.
  SetXbLockFileSource([](int32_t, int64_t, int64_t) { return false; });
  h->DFACCESSMILISECONDS = 100;
  const std::string err = Raised([&] { h->XbCopyFile(dir / "c.dbf", ""); });
  h->DFACCESSMILISECONDS = 0;  // one attempt
  const std::string once = Raised([&] { h->XbCopyFile(dir / "c.dbf", ""); });
  SetXbLockFileSource(nullptr);
  EXPECT_EQ(err, "CopyFile" + tail);
  EXPECT_EQ(once, "CopyFile" + tail);
  EXPECT_NE(access((dir / "c.dbf").c_str(), F_OK), 0);
  // Copying or sorting onto the table itself, under any spelling.
  h.reset();
  // The shared handler is closed first, because this open asks for exclusive use.
  auto e = OpenTable(dir / "t.dbf");
  const auto before = ReadBytes(dir / "t.dbf");
  EXPECT_EQ(Raised([&] { e->XbCopyFile(dir.path() + "/./t.dbf", ""); }),
            "CopyFile requires full access to file " + dir / "t.dbf");
  // The symbolic link shows that a target is recognised as the table itself by more than its path
  // text. The bytes compared below prove that the refusal comes before the target is emptied.
  // XbSortFile names the target as it was given, while XbCopyFile names the table.
  ASSERT_EQ(symlink((dir / "t.dbf").c_str(), (dir / "link.dbf").c_str()), 0);
  EXPECT_EQ(Raised([&] { e->XbSortFile(dir / "link.dbf", "", "NAME", SortUp); }),
            "SortFile requires full access to file " + dir / "link.dbf");
  EXPECT_EQ(ReadBytes(dir / "t.dbf"), before);
}

TEST(DbHandlerMaint, PeerTablesOpenAndNavigate) {
  PeerTables p;
  ASSERT_TRUE(p.ok) << "the peer tools of scripts/install-deps could not write the peer tables";
  for (const char* name : {"pn.dbf", "pf.dbf"}) {
    SCOPED_TRACE(name);
    auto h = OpenTable(p / name);
    h->XbIndexTo("k.ntx", "", "UPPER(NAME)", "", Duplicates, Ascending);
    ASSERT_EQ(h->XbIndex("k.ntx", "k"), 0);
    const auto names = Walk(*h);
    EXPECT_EQ(names.size(), 4u);
    // The index key is UPPER(NAME), so the walk is sorted by the folded names and the comparison
    // must fold them too.
    EXPECT_TRUE(std::is_sorted(names.begin(), names.end(), [](const std::string& a, const std::string& b) {
      return UpperAscii(a) < UpperAscii(b);
    }));
    h->XbGetRec(TOP_RECORD);
    h->XbSkip(2);
    EXPECT_EQ(h->XbStringGet("NAME"), names[2]);
    // XbFind compares with the stored key, so the name has to be folded to upper case just as the
    // key expression does.
    EXPECT_TRUE(h->XbFind(UpperAscii(names[3])));
    EXPECT_EQ(h->XbStringGet("NAME"), names[3]);
  }
  auto h = OpenTable(p / "pn.dbf");
  EXPECT_EQ(Walk(*h), (std::vector<std::string>{"delta", "alpha", "charlie", "bravo"}));
  h->XbGetRec(3);
  EXPECT_EQ(h->XbNumberGet("QTY"), 2);
}

TEST(DbHandlerMaint, PasswordChange) {
  PeerTables p;
  ASSERT_TRUE(p.ok) << "the peer tools of scripts/install-deps could not write the peer tables";
  auto h = OpenTable(p / "p3.dbf");
  h->XbIndexTo("n.ndx", "", "NAME", "", Duplicates, Ascending);
  ASSERT_EQ(h->XbIndex("n.ndx", "n"), 0);
  const auto table0 = ReadBytes(p / "p3.dbf"), memo0 = ReadBytes(p / "p3.dbt"), index0 = ReadBytes(p / "n.ndx");
  // Setting the password already in force, here none, must leave the table's bytes unchanged. The
  // same is checked with "pw" below.
  h->XbSetPassword("");
  EXPECT_EQ(ReadBytes(p / "p3.dbf"), table0);
  h->XbGetRec(3);
  h->XbSetPassword("pw");
  EXPECT_EQ(h->RECNUMBER, 3);
  const auto table1 = ReadBytes(p / "p3.dbf"), memo1 = ReadBytes(p / "p3.dbt"), index1 = ReadBytes(p / "n.ndx");
  // The DBF header stores its own length in bytes 8 and 9 and the record length in bytes 10 and
  // 11, low byte first.
  const size_t headLen = table0[8] | (table0[9] << 8), recLen = table0[10] | (table0[11] << 8);
  // Byte 15 is the header's encryption mark: 1 after a password is set, and 0 again once it is
  // removed.
  EXPECT_EQ(table1[15], 1);
  // The bound leaves out the end mark after the last field descriptor. In a header of 97 bytes, d
  // takes the values 32 and 64, one for each of the two fields.
  for (size_t d = 32; d + 32 < headLen; d += 32)
    EXPECT_NE(std::memcmp(&table0[d], &table1[d], 32), 0) << "descriptor at " << d;
  for (size_t r = 0; r < 4; ++r)
    EXPECT_NE(std::memcmp(&table0[headLen + r * recLen], &table1[headLen + r * recLen], recLen), 0) << r;
  // The first 512 bytes, the index header, are skipped. Each later page must differ, or keys would
  // remain readable in the index of an encrypted table.
  for (size_t pg = 512; pg + 512 <= index1.size(); pg += 512)
    EXPECT_NE(std::memcmp(&index0[pg], &index1[pg], 512), 0) << "index page at " << pg;
  EXPECT_NE(memo0, memo1);
  h->XbSetPassword("pw");
  EXPECT_EQ(ReadBytes(p / "p3.dbf"), table1);
  h.reset();
  {
    // Reading back by index order with note lengths covers the table, the index and the memo file
    // together: a wrong key for one of them would spoil the names, their order or the sizes.
    auto r = OpenTable(p / "p3.dbf", false, "pw");
    ASSERT_EQ(r->XbIndex("n.ndx", "n"), 0);
    std::vector<std::string> names;
    for (r->XbGetRec(TOP_RECORD); !r->FILE_EOF; r->XbGetRec(NEXT_RECORD))
      names.push_back(r->XbStringGet("NAME") + "=" + std::to_string(r->XbStringGet("NOTE").size()));
    EXPECT_EQ(names, (std::vector<std::string>{"=0", "ABC=1500", "hel=5", "xxx=510"}));
    // An empty password decrypts the files again, which the outside readers below confirm from the
    // table, the notes and the index.
    r->XbSetPassword("");
  }
  EXPECT_EQ(ReadBytes(p / "p3.dbf")[15], 0);
  EXPECT_EQ(Notes(p / "p3.dbf"), Lines("/usr/bin/python3 -c \"print(''); print('hello'.encode().hex()); print(('x'*510).encode().hex()); print(''.join(chr(65 + i % 26) for i in range(1500)).encode().hex())\""));
  EXPECT_EQ(xbtest::IndexKeys(p / "n.ndx"),
            (std::vector<std::string>{"|1", "ABC|4", "hel|2", "xxx|3"}));
}

TEST(DbHandlerMaint, CopyStructureMemoHeaders) {
  PeerTables p;
  ASSERT_TRUE(p.ok) << "the peer tools of scripts/install-deps could not write the peer tables";
  {
    auto h = OpenTable(p / "pf.dbf");
    h->XbCopyStructure(p / "cf.dbf");
    const auto m = ReadBytes(p / "cf.fpt");
    ASSERT_EQ(m.size(), 512u);
    // FoxPro memo headers are stored high byte first. The next free block is 8 and the block size
    // is 0x40, and 8 blocks of 64 bytes are just the 512 bytes of the header.
    EXPECT_EQ(std::vector<uint8_t>(m.begin(), m.begin() + 8), (std::vector<uint8_t>{0, 0, 0, 8, 0, 0, 0, 0x40}));
    const auto t = ReadBytes(p / "cf.dbf"), src = ReadBytes(p / "pf.dbf");
    const size_t headLen = src[8] | (src[9] << 8);
    // A structure copy has no records and no end mark, so the file is as long as its header. Apart
    // from the record count in bytes 4 to 7, the header equals the source from byte 8 on; the
    // first four bytes are left out of the comparison.
    ASSERT_EQ(t.size(), headLen);
    EXPECT_EQ(t[4] | t[5] | t[6] | t[7], 0);
    EXPECT_TRUE(std::equal(t.begin() + 8, t.end(), src.begin() + 8));
  }
  {
    // The Perl module marks its dBase IV memo table 0x84; it is read as 0x8B.
    auto x4 = ReadBytes(p / "x4.dbf");
    x4[0] = 0x8B;
    WriteBytes(p / "x4.dbf", x4);
    auto h = OpenTable(p / "x4.dbf");
    // The alias has 11 characters and the memo header has room for 8, so the stored name is cut to
    // "ALIASLON".
    h->DALIAS = "ALIASLONGER";
    h->XbCopyStructure(p / "c4.dbf");
    const auto m = ReadBytes(p / "c4.dbt");
    ASSERT_EQ(m.size(), 512u);
    EXPECT_EQ(m[0], 1);
    EXPECT_EQ(xbtest::Str(m, 8, 8), "ALIASLON");
    // Bytes 20 and 21 hold the block size, low byte first: 0 and 2 make 512.
    EXPECT_EQ(std::vector<uint8_t>(m.begin() + 16, m.begin() + 24), (std::vector<uint8_t>{0, 0, 2, 1, 0, 2, 0, 0}));
  }
  {
    auto h = OpenTable(p / "p3.dbf");
    h->XbCopyStructure(p / "c3.dbf");
    const auto m = ReadBytes(p / "c3.dbt");
    ASSERT_EQ(m.size(), 512u);
    EXPECT_EQ(m[0], 1);
    EXPECT_EQ(xbtest::Str(m, 8, 2), "P3");
    EXPECT_EQ(m[10], 0);
  }
}

TEST(DbHandlerMaint, CopyTakesTheVisibleRecords) {
  PeerTables p;
  ASSERT_TRUE(p.ok) << "the peer tools of scripts/install-deps could not write the peer tables";
  auto h = OpenTable(p / "p3.dbf");
  // Four more rows, then one deleted.
  for (const char* n : {"AAA", "BBB", "CCC"}) {
    // The peer table has four rows, so AAA, BBB and CCC become records 5, 6 and 7, and BBB is the
    // one deleted below.
    h->XbBlank();
    h->XbStringPut("NAME", n);
    h->XbStringPut("NOTE", std::string("note of ") + n);
    h->XbAppend();
  }
  h->XbGetRec(6);
  h->XbDeleteRec();
  h->XbIndexTo("n.ndx", "", "NAME", "", Duplicates, Ascending);
  ASSERT_EQ(h->XbIndex("n.ndx", "n"), 0);
  h->USEDELETEDREC = false;
  // Each restriction removes something different: hidden deletion takes out BBB, the range drops
  // the empty name and xxx, and the filter drops CCC. What is left is AAA, ABC and hel, copied in
  // index order and not in record order.
  ASSERT_TRUE(h->XbSetRange("AAA", "hel", false, false, true));
  h->XbSetFilterActive(true);
  h->XbSetFilterExpr("NAME <> 'CCC'", false, false, false);
  h->XbGetRec(2);
  h->XbCopyFile(p / "copy.dbf", "");
  // The copy walks the table but has to return to record 2 and release its locks.
  EXPECT_EQ(h->RECNUMBER, 2);
  EXPECT_FALSE(h->FILEISLOCKED);
  EXPECT_EQ(h->LOCKCOUNT(), 0);
  const auto lines = PeerRead(p / "copy.dbf");
  ASSERT_EQ(lines.size(), 3u);
  EXPECT_EQ(lines[0], " |NAME=AAA|NOTE=" + Hex("note of AAA"));
  // The comparison stops after "NOTE=" because this row's note is 1500 letters long.
  EXPECT_EQ(lines[1].substr(0, 16), " |NAME=ABC|NOTE=");
  EXPECT_EQ(lines[2], " |NAME=hel|NOTE=" + Hex("hello"));
  // With a password: the copy opens with it and holds the same.
  h->XbCopyFile(p / "copyp.dbf", "pw");
  auto c = OpenTable(p / "copyp.dbf", false, "pw");
  EXPECT_EQ(Walk(*c), (std::vector<std::string>{"AAA", "ABC", "hel"}));
  c->XbGetRec(3);
  EXPECT_EQ(c->XbStringGet("NOTE"), "hello");
}

TEST(DbHandlerMaint, PackByCopy) {
  PeerTables p;
  ASSERT_TRUE(p.ok) << "the peer tools of scripts/install-deps could not write the peer tables";
  {
    auto h = OpenTable(p / "p3.dbf");
    // The password is set first so that the pack has to rewrite an encrypted table, memo file and
    // index that still open with the same password.
    h->XbSetPassword("pw");
    h.reset();
  }
  auto h = OpenTable(p / "p3.dbf", false, "pw");
  h->XbIndexTo("n.ndx", "", "NAME", "", Duplicates, Ascending);
  ASSERT_EQ(h->XbIndex("n.ndx", "n"), 0);
  h->XbGetRec(2);
  h->XbDeleteRec();
  h->XbSetFilterActive(true);
  // The filter is left defined but switched off, and deleted records are visible. The pack must
  // skip deleted rows whatever these settings say, and must leave both as they were.
  h->XbSetFilterExpr("NAME <> 'zzz'", false, false, false);
  h->XbSetFilterActive(false);
  const auto files = Files(p.dir.path());
  h->XbPack();
  // An equal listing shows that the temporary files are gone and that no original is missing.
  EXPECT_EQ(Files(p.dir.path()), files);
  EXPECT_EQ(h->NUMRECS, 3);
  EXPECT_TRUE(h->USEDELETEDREC);
  EXPECT_FALSE(h->FFilterOn);
  EXPECT_EQ(h->PrimaryTagName, "N");
  EXPECT_EQ(h->RECNUMBER, 1);  // '' sorts first
  EXPECT_EQ(Walk(*h), (std::vector<std::string>{"", "ABC", "xxx"}));
  h->XbSetPassword("");
  h.reset();
  const auto lines = PeerRead(p / "p3.dbf");
  ASSERT_EQ(lines.size(), 3u);
  EXPECT_EQ(lines[0], " |NAME=|NOTE=");
  EXPECT_EQ(lines[1], " |NAME=xxx|NOTE=" + Hex(std::string(510, 'x')));
  // Record 2 (hel) is gone, so xxx moves from 3 to 2 and ABC from 4 to 3. The index must carry the
  // new numbers, since the old ones would point at the wrong rows.
  EXPECT_EQ(xbtest::IndexKeys(p / "n.ndx"),
            (std::vector<std::string>{"|1", "ABC|3", "xxx|2"}));
}

int renames = 0;
// Lets the first rename through and fails the second, so the pack is interrupted with its files
// half exchanged. The counter is global and must be set to 0 before the hook is installed.
int FailSecondRename(const char* from, const char* to) {
  if (++renames == 2) {
    errno = EACCES;
    return -1;
  }
  return ::rename(from, to);
}

TEST(DbHandlerMaint, PackFailuresLoseNothing) {
  PeerTables p;
  ASSERT_TRUE(p.ok) << "the peer tools of scripts/install-deps could not write the peer tables";
  {
    auto h = OpenTable(p / "p3.dbf");
    h->XbGetRec(2);
    h->XbDeleteRec();
    const auto table = ReadBytes(p / "p3.dbf"), memo = ReadBytes(p / "p3.dbt");
    const auto files = Files(p.dir.path());
    renames = 0;
    SetXbRenameHook(&FailSecondRename);
    const std::string err = Raised([&] { h->XbPack(); });
    SetXbRenameHook(nullptr);
    EXPECT_EQ(err, "Error on Rename of file " + p / "p3.dbf");
    // The first rename has already happened at the failure, so equal bytes mean that it was
    // undone. The open handler must also still read its four records, the deleted one included.
    EXPECT_EQ(ReadBytes(p / "p3.dbf"), table);
    EXPECT_EQ(ReadBytes(p / "p3.dbt"), memo);
    EXPECT_EQ(Files(p.dir.path()), files);
    EXPECT_EQ(Walk(*h).size(), 4u);
  }
  {
    // A memo field that points past the end of the memo file.
    auto h = OpenTable(p / "pf.dbf");
    h->XbGetRec(3);
    h->XbStringPut("NAME", "bad");
    h->XbPutRec(3);
    h.reset();
    auto bytes = ReadBytes(p / "pf.dbf");
    const size_t headLen = bytes[8] | (bytes[9] << 8), recLen = bytes[10] | (bytes[11] << 8);
    // Record 3 starts two record lengths after the header, and its memo field at offset 11, behind
    // the deletion mark and the ten characters of NAME. The field holds a block number as ten
    // characters, here far beyond the end of the memo file.
    std::memcpy(&bytes[headLen + 2 * recLen + 11], "    999999", 10);
    WriteBytes(p / "pf.dbf", bytes);
    const auto memo = ReadBytes(p / "pf.fpt");
    const auto files = Files(p.dir.path());
    h = OpenTable(p / "pf.dbf");
    h->XbGetRec(2);
    // A deleted record gives the pack something to remove. The reference bytes are read again
    // afterwards, because the deletion itself changes the table.
    h->XbDeleteRec();
    bytes = ReadBytes(p / "pf.dbf");
    const std::string bad = "Memo record is bad in " + p / "pf.fpt";
    EXPECT_EQ(Raised([&] { h->XbPack(); }), bad);
    EXPECT_EQ(Raised([&] { h->XbCopyFile(p / "c.dbf", ""); }), bad);
    EXPECT_EQ(Raised([&] { h->XbSortFile(p / "s.dbf", "", "NAME", SortUp); }), bad);
    EXPECT_EQ(ReadBytes(p / "pf.dbf"), bytes);
    EXPECT_EQ(ReadBytes(p / "pf.fpt"), memo);
    EXPECT_EQ(h->LOCKCOUNT(), 0);
    auto after = Files(p.dir.path());
    // A failed copy or sort may leave its own target behind, so names starting with "c." or "s."
    // are taken out. The failed pack must leave nothing.
    after.erase(std::remove_if(after.begin(), after.end(),
                               [](const std::string& f) { return f.rfind("c.", 0) == 0 || f.rfind("s.", 0) == 0; }),
                after.end());
    EXPECT_EQ(after, files);
  }
}

TEST(DbHandlerMaint, PackInPlaceAndZap) {
  PeerTables p;
  ASSERT_TRUE(p.ok) << "the peer tools of scripts/install-deps could not write the peer tables";
  {
    auto h = OpenTable(p / "p3.dbf");
    h->XbIndexTo("n.ndx", "", "NAME", "", Duplicates, Ascending);
    ASSERT_EQ(h->XbIndex("n.ndx", "n"), 0);
    struct stat before {};
    stat((p / "p3.dbf").c_str(), &before);
    const auto index = ReadBytes(p / "n.ndx");
    // The pause lets a rewrite show up as a different modification time. With no deleted record,
    // XbPackMemo is expected to touch neither the table nor the index.
    usleep(20000);
    h->XbPackMemo();
    struct stat after {};
    stat((p / "p3.dbf").c_str(), &after);
    EXPECT_EQ(after.st_size, before.st_size);
    EXPECT_EQ(after.st_mtim.tv_nsec, before.st_mtim.tv_nsec);
    EXPECT_EQ(ReadBytes(p / "n.ndx"), index);
    h->XbGetRec(1);
    h->XbDeleteRec();
    h->XbGetRec(3);
    h->XbDeleteRec();
    h->XbPackMemo();
    const auto t = ReadBytes(p / "p3.dbf");
    const size_t headLen = t[8] | (t[9] << 8), recLen = t[10] | (t[11] << 8);
    // Two of four records remain, so the file must have been cut to the header, two records and
    // the closing 0x1A byte.
    EXPECT_EQ(t.size(), headLen + 2 * recLen + 1);
    EXPECT_EQ(t.back(), 0x1A);
    EXPECT_EQ(Walk(*h), (std::vector<std::string>{"ABC", "hel"}));
    h.reset();
    // The peer reads in record order, where hel comes before ABC, while the walk above follows the
    // index and gives the reverse.
    EXPECT_EQ(Notes(p / "p3.dbf"),
              (std::vector<std::string>{Hex("hello"), Hex([] {
                                          std::string s;
                                          for (int i = 0; i < 1500; ++i) s += static_cast<char>(65 + i % 26);
                                          return s;
                                        }())}));
  }
  for (const char* name : {"pf", "p3"}) {
    auto h = OpenTable(p / (std::string(name) + ".dbf"));
    h->XbIndexTo("z.ndx", "", "NAME", "", Duplicates, Ascending);
    ASSERT_EQ(h->XbIndex("z.ndx", "z"), 0);
    h->XbZap();
    const auto t = ReadBytes(p / (std::string(name) + ".dbf"));
    const size_t headLen = t[8] | (t[9] << 8);
    EXPECT_EQ(t.size(), headLen + 1) << name;
    EXPECT_EQ(t.back(), 0x1A) << name;
    // The second letter of the name tells pf, with its .fpt file, from p3, with a .dbt file. After
    // the zap either memo file is a bare 512-byte header whose next free block is the first one
    // behind it: 8 for blocks of 64 bytes, 1 for blocks of 512.
    const auto m = ReadBytes(p / (std::string(name) + (name[1] == 'f' ? ".fpt" : ".dbt")));
    EXPECT_EQ(m.size(), 512u) << name;
    if (name[1] == 'f')
      EXPECT_EQ(std::vector<uint8_t>(m.begin(), m.begin() + 4), (std::vector<uint8_t>{0, 0, 0, 8}));
    else
      EXPECT_EQ(m[0], 1);
    EXPECT_TRUE(Walk(*h).empty()) << name;
    h.reset();
    EXPECT_TRUE(xbtest::IndexKeys(p / "z.ndx").empty());
    EXPECT_TRUE(PeerRead(p / (std::string(name) + ".dbf")).empty());
  }
}

TEST(DbHandlerMaint, SortToANewTable) {
  PeerTables p;
  ASSERT_TRUE(p.ok) << "the peer tools of scripts/install-deps could not write the peer tables";
  auto h = OpenTable(p / "p3.dbf");
  const std::string msg = "Sort key length must be 1-240 bytes, is ";
  // Blanks count as length 0, so the two calls lie just outside the permitted 1 to 240. Both are
  // refused before a target file is created.
  EXPECT_EQ(Raised([&] { h->XbSortFile(p / "s.dbf", "", " ", SortUp); }), msg + "0");
  EXPECT_EQ(Raised([&] { h->XbSortFile(p / "s.dbf", "", std::string(241, 'N'), SortUp); }), msg + "241");
  EXPECT_NE(access((p / "s.dbf").c_str(), F_OK), 0);
  // This adds a second "hel" as record 5. In the sorted table its note "again" must follow
  // "hello", so rows with equal keys keep their record order.
  h->XbBlank();
  h->XbStringPut("NAME", "hel");
  h->XbStringPut("NOTE", "again");
  h->XbAppend();
  h->XbGetRec(3);
  h->XbSortFile(p / "up.dbf", "", "NAME", SortUp);
  // Here SortUp gives rising names and Ascending gives falling ones, the reverse of what these
  // values do when an NTX index is built.
  h->XbSortFile(p / "down.dbf", "", "NAME", Ascending);
  EXPECT_EQ(h->RECNUMBER, 3);
  const std::vector<std::string> up = PeerRead(p / "up.dbf");
  ASSERT_EQ(up.size(), 5u);
  EXPECT_EQ(up[0], " |NAME=|NOTE=");
  EXPECT_EQ(up[2], " |NAME=hel|NOTE=" + Hex("hello"));
  EXPECT_EQ(up[3], " |NAME=hel|NOTE=" + Hex("again"));
  EXPECT_EQ(up[4].substr(0, 11), " |NAME=xxx|");
  auto d = OpenTable(p / "down.dbf");
  EXPECT_EQ(Walk(*d), (std::vector<std::string>{"xxx", "hel", "hel", "ABC", ""}));
  d.reset();
  // A target another object holds exclusively.
  auto holder = OpenTable(p / "up.dbf");
  EXPECT_EQ(Raised([&] { h->XbSortFile(p / "up.dbf", "", "NAME", SortUp); }),
            "SortFile requires full access to file " + p / "up.dbf");
}

// Every maintenance operation, failing at its n-th progress report,
// leaves the handler's state as it was.
TEST(DbHandlerMaint, StateAfterAFailureInTheMiddle) {
  PeerTables p;
  ASSERT_TRUE(p.ok) << "the peer tools of scripts/install-deps could not write the peer tables";
  auto h = OpenTable(p / "p3.dbf");
  h->XbIndexTo("n.ndx", "", "NAME", "", Duplicates, Ascending);
  ASSERT_EQ(h->XbIndex("n.ndx", "n"), 0);
  h->XbGetRec(2);
  h->XbGetRec(4);
  // Keeping the pointer allows a stricter check than the name: the same tag object must be
  // selected after each failure, the pack and the reindex included.
  XBobjIndexTag* master = h->IndexMaster;
  h->XbGetRec(1);
  // Without a deleted record the pack would have nothing to do and might end before its third
  // report.
  h->XbDeleteRec();
  h->XbGetRec(4);
  const struct {
    const char* what;
    std::function<void()> run;
    bool keepsRecord;
  } ops[] = {
      {"copy", [&] { h->XbCopyFile(p / "c.dbf", ""); }, true},
      {"sort", [&] { h->XbSortFile(p / "s.dbf", "", "NAME", SortUp); }, true},
      {"search", [&] {
         uint16_t f = 0;
         int32_t from = 0;
         h->XbSearchDBF("nothing", f, from, 0);
       }, true},
      {"pack", [&] { h->XbPack(); }, false},
      {"reindex", [&] { h->XbReindex(); }, false},
  };
  for (const auto& op : ops) {
    h->XbGetRec(4);
    // The handler raises when the number of stored reports equals failAt, so reports left from an
    // earlier operation would push the count past 3 and the failure would not come.
    h->progress.clear();
    h->failAt = 3;
    EXPECT_EQ(Raised(op.run), "injected failure") << op.what;
    h->failAt = 0;
    EXPECT_EQ(h->IndexMaster, master) << op.what;
    EXPECT_EQ(h->PrimaryTagName, "N") << op.what;
    EXPECT_EQ(h->DSTATE, DBBROWSE) << op.what;
    EXPECT_FALSE(h->CacheRead) << op.what;
    EXPECT_EQ(h->CURRECORD, h->CURRECHOLD) << op.what;
    EXPECT_EQ(h->LOCKCOUNT(), 0) << op.what;
    // The copy, the sort and the search must return to record 4. The pack and the reindex are
    // exempt from this check.
    if (op.keepsRecord) { EXPECT_EQ(h->RECNUMBER, 4) << op.what; }
  }
  // No temporary file of the pack stays (the copy's target does).
  EXPECT_EQ(Files(p.dir.path()), (std::vector<std::string>{"c.dbf", "c.dbt", "n.ndx", "p3.dbf", "p3.dbt", "pf.dbf", "pf.fpt", "pn.dbf", "x3.dbf",
                                                           "x3.dbt", "x4.dbf", "x4.dbt"}));
  // A failed index build leaves no file behind.
  h->progress.clear();
  // The build is stopped at its second report, when it is already under way. The half-made file
  // must be deleted and the handler returned to browsing.
  h->failAt = 2;
  EXPECT_EQ(Raised([&] { h->XbIndexTo("f.ndx", "", "NAME", "", Duplicates, Ascending); }), "injected failure");
  h->failAt = 0;
  EXPECT_NE(access((p / "f.ndx").c_str(), F_OK), 0);
  EXPECT_EQ(h->DSTATE, DBBROWSE);
}

}  // namespace
}  // namespace vantrel::db_handler_maint_test
