// Keeping an index current after record writes, ranges and positions, and
// the index file base's lookups, locks, cipher and rename.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "dbf_fixtures.h"
#include "indexed_table.h"
#include "xb_test_env.h"
#include "xbase/dbf_fields.h"
#include "xbase/ndx.h"
#include "xbase/table_cipher.h"
#include "util/xbase_os.h"
#include "xbase/xb_errors.h"

namespace vantrel::index_update_test {
namespace {

using xbtest::ReadBytes;
using xbtest::ScratchDir;

using xbtest::IndexedTable;

// Members are destroyed in reverse order, so the index closes before the table and the scratch
// folder goes last. Keep that order when a member is added, as each one uses those declared above
// it.
struct Fixture {
  ScratchDir dir;
  std::unique_ptr<IndexedTable> t;
  std::unique_ptr<XBobjNDXFile> f;
  // The index is built by one object and then opened again by another, so the tests work on what
  // reached the disk and not on what the builder still held in memory.
  explicit Fixture(const std::vector<std::string>& names, bool unique = false) {
    std::vector<std::string> recs;
    for (auto& n : names) {
      // A record is one delete-flag byte followed by the ten bytes of NAME, hence the leading
      // blank and the padding to 11. A name longer than ten characters would be cut by the resize.
      std::string s = " " + n;
      s.resize(11, ' ');
      recs.push_back(s);
    }
    xbtest::WriteBytes(dir / "t.dbf", xbtest::MakeDbf(0x03, {{"NAME", 'C', 10, 0}}, recs));
    t = std::make_unique<IndexedTable>(dir / "t.dbf", "", true, false);
    t->XbOpen();
    {
      XBobjNDXFile c(t.get(), "n", true, false, true, true);
      EXPECT_TRUE(c.AddTag("n", "NAME", "", true, unique));
    }
    f = std::make_unique<XBobjNDXFile>(t.get(), "n", true, false, false, false);
    // The hook is set only after the build, so from here on each record write of the table ends in
    // a TagUpdate on this index.
    t->ix = f.get();
  }
  ~Fixture() {
    // The table outlives the index by a moment, so its pointer is cleared first; a write event
    // after the reset would otherwise call into a destroyed object.
    t->ix = nullptr;
    f.reset();
  }
  XBobjIndexTag* tag() { return f->TagByNumber(0); }
  // Lists the tag in key order as pairs of key text and record number. KeyRead gives 0 past the
  // last key, which ends the loop, and the tag is left closed, so a test that reads on must open
  // it again.
  std::vector<std::pair<std::string, int32_t>> Keys() {
    std::vector<std::pair<std::string, int32_t>> r;
    tag()->TagOpen(0);
    for (int32_t rec = tag()->KeyRead(TOP_RECORD); rec != 0; rec = tag()->KeyRead(NEXT_RECORD))
      r.emplace_back(tag()->CurKeyInfo.GetString(), rec);
    tag()->TagClose();
    return r;
  }
  // The index is not touched here directly: XbPutRec raises the post-write event, and the table's
  // handler passes it on to TagUpdate. RECMODIFIED is cleared by hand so that the next step starts
  // from a record with no pending change.
  void Edit(int32_t rec, const std::string& name) {
    t->XbGetRec(rec);
    t->XbStringPutN(1, name);
    t->XbPutRec(rec);
    t->RECMODIFIED = false;
  }
};

using Keys = std::vector<std::pair<std::string, int32_t>>;

TEST(IndexUpdate, EditsAndAppends) {
  {
    Fixture fx({"b", "a", "c"});
    const auto before = ReadBytes(fx.dir / "n.ndx");
    fx.Edit(2, "a");  // key unchanged, entry present
    EXPECT_FALSE(fx.tag()->KeyUpdated);
    // Comparing the whole file shows that an unchanged key causes no page write at all, not merely
    // that the listing stays the same.
    EXPECT_EQ(ReadBytes(fx.dir / "n.ndx"), before);
  }
  {
    Fixture fx({"b", "a", "c"});
    fx.Edit(2, "d");  // key changes
    EXPECT_TRUE(fx.tag()->KeyUpdated);
    EXPECT_EQ(fx.Keys(), (Keys{{"b", 1}, {"c", 3}, {"d", 2}}));
  }
  {
    Fixture fx({"b", "a", "c"});
    // Remove record 2's entry behind the table's back, then edit it
    // without changing the key: the entry comes back.
    fx.tag()->TagOpen(2);
    // The entry must be found by record number first, because DeleteKey works on the position that
    // the seek left.
    ASSERT_TRUE(fx.tag()->RootPage->SeekRecNum(2));
    fx.tag()->RootPage->DeleteKey();
    fx.tag()->TagClose();
    ASSERT_EQ(fx.Keys(), (Keys{{"b", 1}, {"c", 3}}));
    fx.Edit(2, "a");
    // The key text is the same before and after the edit, so this update can only come from
    // noticing that the entry was missing.
    EXPECT_TRUE(fx.tag()->KeyUpdated);
    EXPECT_EQ(fx.Keys(), (Keys{{"a", 2}, {"b", 1}, {"c", 3}}));
  }
  {
    Fixture fx({"b", "a", "c"});
    fx.t->XbBlank();
    fx.t->XbStringPutN(1, "aa");
    // The table holds three records, so the appended one becomes record 4, and its key "aa" has to
    // land between "a" and "b".
    fx.t->XbAppend();
    EXPECT_TRUE(fx.tag()->KeyUpdated);
    EXPECT_EQ(fx.Keys(), (Keys{{"a", 2}, {"aa", 4}, {"b", 1}, {"c", 3}}));
  }
  {
    // A text longer than the key is cut to the key's length.
    Fixture fx({"bb", "aa"});
    fx.Edit(1, "zzzzzzzzzz");
    EXPECT_EQ(fx.Keys(), (Keys{{"aa", 2}, {"zzzzzzzzzz", 1}}));
  }
}

// Inserting keys one at a time splits pages at other places than a bulk build does, so the two
// listings are compared and not the two files.
TEST(IndexUpdate, ManyAppendsAgreeWithAFreshBuild) {
  Fixture fx({"m"});
  for (int i = 0; i < 300; ++i) {
    fx.t->XbBlank();
    // 7919 shares no factor with 1000, so the 300 values differ (0, 919, 838 and so on). Without
    // equal keys there is one right order, and the pairs can be compared exactly. With the first
    // record "m" that makes 301 entries.
    fx.t->XbStringPutN(1, std::to_string((i * 7919) % 1000));
    fx.t->XbAppend();
  }
  const auto kept = fx.Keys();
  ASSERT_EQ(kept.size(), 301u);
  XBobjNDXFile fresh(fx.t.get(), "fresh", true, false, true, true);
  ASSERT_TRUE(fresh.AddTag("fresh", "NAME", "", true, false));
  std::vector<std::pair<std::string, int32_t>> built;
  XBobjIndexTag* tag = fresh.TagByNumber(0);
  tag->TagOpen(0);
  for (int32_t rec = tag->KeyRead(TOP_RECORD); rec != 0; rec = tag->KeyRead(NEXT_RECORD))
    built.emplace_back(tag->CurKeyInfo.GetString(), rec);
  EXPECT_EQ(kept, built);
}

TEST(IndexTagBase, ReadsWithoutRootOrWithBadCode) {
  Fixture fx({"a", "b"});
  // The tag has not been opened yet, so there is no root page to read from; the answer is 0, the
  // same as for the end of the keys. The two codes below are no valid moves and give 0 even on an
  // open tag.
  EXPECT_EQ(fx.tag()->KeyRead(TOP_RECORD), 0);  // closed
  fx.tag()->TagOpen(0);
  EXPECT_EQ(fx.tag()->KeyRead(-6), 0);
  EXPECT_EQ(fx.tag()->KeyRead(7), 0);
}

TEST(IndexTagBase, RangesAndKeyInRange) {
  // In key order the records are A 1, ABC 6, ABCD 7, ABD 8, B 2, C 3, D 4 and E 5, which the
  // expected numbers below rely on.
  Fixture fx({"A", "B", "C", "D", "E", "ABC", "ABCD", "ABD"});
  XBobjIndexTag* tag = fx.tag();
  tag->TagOpen(0);
  // Low bound: the first key not below it; a key that begins with it counts.
  TxbVariant lo(0), hi(0);
  lo.PutString("AB");
  tag->SetRange(&lo, true, nullptr, true, false);
  EXPECT_EQ(tag->CurKeyInfo.GetString(), "ABC");
  // Partial high bound: the last key beginning with it.
  hi.PutString("ABC");
  tag->SetRange(nullptr, true, &hi, true, true);
  // With the partial match on, ABCD still counts as within the bound "ABC" while ABD lies beyond
  // it, so the bottom of the range is record 7.
  EXPECT_EQ(tag->KeyRead(BTTM_RECORD), 7);
  EXPECT_EQ(tag->CurKeyInfo.GetString(), "ABCD");
  // No key in the range.
  lo.PutString("X");
  hi.PutString("Y");
  tag->SetRange(&lo, true, &hi, true, false);
  EXPECT_EQ(tag->KeyRead(TOP_RECORD), 0);
  EXPECT_TRUE(tag->TagBOF);
  EXPECT_TRUE(tag->TagEOF);

  // The range is B to D. E lies above it and gives -1, C gives 0, B gives 1 while the low end is
  // excluded and 0 once it is included, and A below it gives 2. D gives 0 under either setting of
  // HiInRange, and so does A when the high bound is empty.
  const struct {
    const char* key;
    bool loIn, hiIn, noHigh;
    int32_t result;
  } cases[] = {
      {"E", false, false, false, -1}, {"D", false, true, false, 0}, {"D", false, false, false, 0},
      {"C", false, false, false, 0},  {"B", true, false, false, 0}, {"B", false, false, false, 1},
      {"A", false, false, false, 2},  {"A", false, false, true, 0},
  };
  // The fields are set directly, without SetRange, so KeyInRange is judged on its own and no key
  // has to be read. Both end marks are reset because an earlier case could have left them set.
  for (const auto& c : cases) {
    tag->RangeLo.PutString("B");
    if (c.noHigh)
      tag->RangeHi.Clear();
    else
      tag->RangeHi.PutString("D");
    tag->RangeExtent = MATCHISEXACT;
    tag->LoInRange = c.loIn;
    tag->HiInRange = c.hiIn;
    tag->TagBOF = tag->TagEOF = false;
    tag->CurKeyInfo.PutString(c.key);
    EXPECT_EQ(tag->KeyInRange(), c.result) << c.key << " lo " << c.loIn << " hi " << c.hiIn;
  }
}

TEST(IndexTagBase, PercentsAndDuplicates) {
  // The key order is a 2, a 5, b 4, c 3, d 1. A fraction near 0 therefore gives record 2 and one
  // near 1 gives record 1.
  Fixture fx({"d", "a", "c", "b", "a"});
  XBobjIndexTag* tag = fx.tag();
  tag->TagOpen(0);
  EXPECT_EQ(tag->SetKeyPercent(0.0005, false), 2);
  EXPECT_EQ(tag->SetKeyPercent(0.9995, false), 1);
  // The table has no record 99, which gives 0.0. Record 4 is the third of five keys, hence 3/5.
  EXPECT_EQ(tag->GetKeyPercent(99, true), 0.0);
  EXPECT_EQ(tag->GetKeyPercent(4, true), 3.0 / 5);
  // HuntDuplicate: the first record with the value, position kept.
  tag->KeyRead(TOP_RECORD);
  tag->KeyRead(NEXT_RECORD);
  tag->KeyRead(NEXT_RECORD);
  ASSERT_EQ(tag->CurKeyInfo.Tag, 4);
  fx.t->XBVEXACTMATCH = true;
  XBobjIndexKeyData k(0);
  k.PutString("a");
  // This mark makes the search go by value alone; with a real record number in Tag the key would
  // name one particular entry.
  k.Tag = IgnoreRecNum;
  EXPECT_EQ(tag->HuntDuplicate(&k), 2);
  EXPECT_EQ(tag->CurKeyInfo.Tag, 4);
  EXPECT_EQ(tag->CurKeyInfo.GetString(), "b");
  // The next read goes on from "b" to "c", which shows that the page position was restored and not
  // just the copy of the current key.
  EXPECT_EQ(tag->KeyRead(NEXT_RECORD), 3);
}

TEST(IndexFileBase, LookupsOpenAndRename) {
  Fixture fx({"a"});
  EXPECT_EQ(fx.f->TagByNumber(-1), nullptr);
  EXPECT_EQ(fx.f->TagByNumber(fx.f->TagCount()), nullptr);
  fx.tag()->TagName = "CUST";
  EXPECT_EQ(fx.f->TagByName("Cust"), fx.tag());
  // KeyByName compares with the key expression NAME, not with the tag name just changed to CUST.
  // With the second argument true, a tag that has a FOR condition is passed over.
  EXPECT_EQ(fx.f->KeyByName("name", false), fx.tag());
  fx.tag()->ForExpr = "NAME='a'";
  EXPECT_EQ(fx.f->KeyByName("name", true), nullptr);
  fx.tag()->ForExpr.clear();
  EXPECT_EQ(fx.f->IndexName, "n.ndx");
  EXPECT_EQ(fx.f->DiskFile->DFFILENAME, fx.dir / "n.ndx");  // a bare name lands beside the table
  // Creating without Overwrite opens the existing file.
  fx.t->ix = nullptr;
  fx.f.reset();
  const auto before = ReadBytes(fx.dir / "n.ndx");
  XBobjNDXFile again(fx.t.get(), "n", true, false, true, false);
  EXPECT_TRUE(again.CreateOK);
  EXPECT_EQ(ReadBytes(fx.dir / "n.ndx"), before);
  // The given extension is replaced by the index's own, so "new.txt" becomes new.ndx, and the
  // content moves unchanged.
  ASSERT_TRUE(again.Rename("new.txt"));
  EXPECT_EQ(again.IndexName, "new.ndx");
  EXPECT_EQ(ReadBytes(fx.dir / "new.ndx"), before);
}

TEST(IndexFileBase, PagesAreEncipheredPerUnit) {
  ScratchDir dir;
  auto b = xbtest::MakeDbf(0x03, {{"NAME", 'C', 10, 0}}, {" a         "});
  xbtest::EncipherDbf(b, "secret");
  xbtest::WriteBytes(dir / "t.dbf", b);
  XBO_dBaseFld t(dir / "t.dbf", "secret", true, false);
  t.XbOpen();
  ASSERT_TRUE(t.XBVISENCRYPTED);
  XBobjNDXFile f(&t, "p", true, false, true, true);
  std::vector<uint8_t> page(1024);
  for (size_t i = 0; i < page.size(); ++i) page[i] = static_cast<uint8_t>(i * 7);
  const auto copy = page;
  // The qualified name calls the base class's page routine itself, so no override of the NDX class
  // takes part.
  ASSERT_TRUE(f.XBobjIndexFile::PageWrite(0, page.data(), 1024));
  EXPECT_EQ(page, copy);  // the caller's buffer stays
  const auto disk = ReadBytes(dir / "p.ndx");
  std::vector<uint8_t> half(copy.begin() + 512, copy.end());
  // Enciphering the second 512 bytes alone gives the same bytes as on disk, so the cipher starts
  // anew for each 512-byte unit and does not run on through the page.
  DBEncryption("secret", half.data(), half.data(), 1, 512);
  EXPECT_EQ(std::vector<uint8_t>(disk.begin() + 512, disk.end()), half);
  std::vector<uint8_t> back(1024);
  ASSERT_TRUE(f.XBobjIndexFile::PageRead(0, back.data(), 1024));
  EXPECT_EQ(back, copy);
  // IxEncrypt on 1000 bytes rewrites the first unit only.
  f.DiskFile->XbTruncate(1000);
  const auto cut = ReadBytes(dir / "p.ndx");
  // IxEncrypt takes the new password from the table. Of the 1000 bytes only 512 form a whole unit;
  // the remaining 488 must stay as they were.
  t.XBVPASSWORDOUT = "other";
  f.IxEncrypt();
  const auto re = ReadBytes(dir / "p.ndx");
  EXPECT_NE(std::vector<uint8_t>(re.begin(), re.begin() + 512), std::vector<uint8_t>(cut.begin(), cut.begin() + 512));
  EXPECT_EQ(std::vector<uint8_t>(re.begin() + 512, re.end()), std::vector<uint8_t>(cut.begin() + 512, cut.end()));
}

// The lock a forked child sees for the index lock of each protocol.
TEST(IndexFileBase, LockRangesByProtocol) {
  const struct {
    XBSETLOKPROTOCOL p;
    long start, len;
  } cases[] = {{DEFAULT, 0x7FFFFFFE, 1}, {FOXLOCK, 0x7FFFFFFE, 1}, {DB4LOCK, 0xEFFFFFFEL, 2}, {CLIPLOCK, 1000000000, 1}};
  for (const auto& c : cases) {
    Fixture fx({"a"});
    fx.t->ix = nullptr;
    fx.f.reset();
    XBobjNDXFile shared(fx.t.get(), "n", true, true, false, false);
    shared.IxSetLockProtocol(c.p);
    ASSERT_TRUE(shared.IndexLock());
    const std::string path = fx.dir / "n.ndx";
    // F_GETLK does not report locks of the asking process, so a child has to ask. It probes the
    // whole file and leaves by _exit, without running the test's destructors: 0 for the expected
    // range, 1 for another, 2 for a failed call.
    const pid_t pid = fork();
    if (pid == 0) {
      const int fd = ::open(path.c_str(), O_RDWR);
      struct flock fl {};
      fl.l_type = F_WRLCK;
      fl.l_whence = SEEK_SET;
      fl.l_start = 0;
      fl.l_len = 0;
      if (fd < 0 || fcntl(fd, F_GETLK, &fl) != 0) _exit(2);
      _exit(fl.l_type != F_UNLCK && fl.l_start == c.start && fl.l_len == c.len ? 0 : 1);
    }
    int status = 0;
    ASSERT_EQ(waitpid(pid, &status, 0), pid);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << static_cast<int>(c.p);
    shared.DiskFile->XbUnlock();
  }
  // A file not opened shared takes no lock.
  Fixture fx({"a"});
  EXPECT_TRUE(fx.f->IndexLock());
  EXPECT_EQ(fx.f->DiskFile->LOCKCOUNT(), 0);
}

}  // namespace
}  // namespace vantrel::index_update_test

namespace vantrel::index_update_test {
namespace {

int gLockAttempts = 0;
// Stands in for the system's lock call and refuses each attempt, so the count shows how often
// IndexLock tried before it gave up.
bool RefuseLock(int32_t, int64_t, int64_t) {
  ++gLockAttempts;
  errno = EBADF;
  return false;
}
void NoSleep(int32_t) {}

TEST(IndexFileBase, LockAttemptsAreBounded) {
  // The counts equal the budget divided by the pause, rounded down, but at least one: 30/7 gives
  // 4, 5/50 gives 1, and 0/0 must neither divide by zero nor skip the attempt.
  const struct {
    uint16_t budget, pause;
    int attempts;
  } cases[] = {{100, 10, 10}, {30, 7, 4}, {5, 50, 1}, {0, 0, 1}};
  for (const auto& c : cases) {
    Fixture fx({"a"});
    fx.t->ix = nullptr;
    fx.f.reset();
    XBobjNDXFile shared(fx.t.get(), "n", true, true, false, false);
    shared.IxSetLockProtocol(DEFAULT);
    shared.DiskFile->DFACCESSMILISECONDS = c.budget;
    shared.DiskFile->DFACCESSMSECDELAY = c.pause;
    gLockAttempts = 0;
    SetXbLockFileSource(&RefuseLock);
    XbSetSleepHook(&NoSleep);
    try {
      shared.IndexLock();
      ADD_FAILURE() << "no error";
    } catch (const EZivazadError& e) {
      EXPECT_EQ(std::string(e.what()), "Can not Lock file " + fx.dir / "n.ndx");
    }
    // Both hooks are global to the process, so they are taken out before the next case and the
    // tests that follow.
    SetXbLockFileSource(nullptr);
    XbSetSleepHook(nullptr);
    EXPECT_EQ(gLockAttempts, c.attempts) << c.budget << "/" << c.pause;
  }
}

}  // namespace
}  // namespace vantrel::index_update_test

namespace vantrel::index_update_test {
namespace {

// While another process holds the index lock, IndexLock waits, and it
// succeeds once the range is free.
TEST(IndexFileBase, LockWaitsForAnotherProcess) {
  Fixture fx({"a"});
  fx.t->ix = nullptr;
  fx.f.reset();
  const std::string path = fx.dir / "n.ndx";
  // The pipe fixes the order: the child writes its byte only once it holds the lock, and the
  // parent blocks in read until then. Without it the parent could take the lock first and the test
  // would prove nothing.
  int ready[2];
  ASSERT_EQ(pipe(ready), 0);
  const pid_t pid = fork();
  if (pid == 0) {
    // Ends the child by a signal if it hangs, so that it does not outlive the test run.
    alarm(20);
    const int fd = ::open(path.c_str(), O_RDWR);
    struct flock fl {};
    fl.l_type = F_WRLCK;
    fl.l_whence = SEEK_SET;
    fl.l_start = 0x7FFFFFFE;
    fl.l_len = 1;
    if (fd < 0 || fcntl(fd, F_SETLK, &fl) != 0) _exit(2);
    if (write(ready[1], "x", 1) != 1) _exit(3);
    // The lock is held for 300 ms after the signal, long enough for the parent to run into it, and
    // then freed while the parent is still waiting.
    usleep(300 * 1000);
    fl.l_type = F_UNLCK;
    fcntl(fd, F_SETLK, &fl);
    _exit(0);
  }
  char c;
  ASSERT_EQ(read(ready[0], &c, 1), 1);
  XBobjNDXFile shared(fx.t.get(), "n", true, true, false, false);
  shared.IxSetLockProtocol(DEFAULT);
  EXPECT_TRUE(shared.IndexLock());
  int status = 0;
  ASSERT_EQ(waitpid(pid, &status, 0), pid);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
  shared.DiskFile->XbUnlock();
  close(ready[0]);
  close(ready[1]);
}

}  // namespace
}  // namespace vantrel::index_update_test

namespace vantrel::index_update_test {
namespace {

// An evaluation error inside KeyUpdate leaves the tag out of its update
// state and the table's record pointer where it was.
TEST(IndexUpdate, EvaluationErrorRestoresState) {
  ScratchDir dir;
  xbtest::WriteBytes(dir / "t.dbf", xbtest::MakeDbf(0x03, {{"QTY", 'N', 8, 2}}, {"     1.00", "     2.00"}));
  XBO_dBaseFld t(dir / "t.dbf", "", true, false);
  t.XbOpen();
  {
    XBobjNDXFile c(&t, "q", true, false, true, true);
    ASSERT_TRUE(c.AddTag("q", "QTY", "", true, false));
  }
  XBobjNDXFile f(&t, "q", true, false, false, false);
  t.XbGetRec(1);
  t.XbNumberPutN(1, 5.0);
  // Byte 0 of the record image is the delete flag, so the eight bytes of QTY start at 1. The
  // update needs the old key as well as the new one, and working out the old one now fails.
  std::memcpy(t.ORIGREC.data() + 1, "   abc  ", 8);  // the pre-edit image no longer reads as a number
  // The pointer is noted after the edit and directly before the update, so a difference afterwards
  // can only come from TagUpdate.
  uint8_t* before = t.CURRECORD;
  EXPECT_THROW(f.TagUpdate(1, false), EZivazadError);
  XBobjIndexTag* tag = f.TagByNumber(0);
  EXPECT_FALSE(tag->TagUpdating);
  EXPECT_EQ(t.CURRECORD, before);
}

}  // namespace
}  // namespace vantrel::index_update_test
