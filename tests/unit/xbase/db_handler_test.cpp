// The table handler's record access, navigation, read window, filters,
// ranges, index locks and write events.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "db_handler_fixtures.h"
#include "util/environment.h"
#include "util/xbase_os.h"
#include "xbase/ndx.h"

namespace vantrel::db_handler_test {
namespace {

using xbtest::OpenTable;
using xbtest::Person;
using xbtest::Raised;
using xbtest::ScratchDir;
using xbtest::TestHandler;
using xbtest::Walk;
using xbtest::WritePeople;

using xbtest::FivePeople;

using Table = xbtest::PeopleTable;

// Record 2 is read before each out-of-range read, so the empty NAME proves that the buffer was
// blanked and not left over. Numbers 0 and 4, one past the last of three, give a blank record at
// end of file; 5 raises an error.
TEST(DbHandlerRecords, GetRecCases) {
  {
    Table t({{"A"}, {"B"}, {"C"}});
    t.h->XbGetRec(2);
    t.h->XbGetRec(0);
    EXPECT_TRUE(t.h->FILE_EOF);
    EXPECT_EQ(t.h->XbStringGet("NAME"), "");
    t.h->XbGetRec(2);
    t.h->XbGetRec(4);
    EXPECT_TRUE(t.h->FILE_EOF);
    EXPECT_EQ(t.h->XbStringGet("NAME"), "");
    EXPECT_EQ(Raised([&] { t.h->XbGetRec(5); }), "Record number 5 is not in table " + t.dir / "t.dbf");
  }
  {
    // A record read by number ignores the filter.
    Table t({{"A"}, {"B"}, {"C"}});
    t.h->XbSetFilterActive(true);
    t.h->XbSetFilterExpr("NAME <> 'B'", false, false, false);
    ASSERT_TRUE(t.h->FFilterOn);
    t.h->XbGetRec(2);
    EXPECT_EQ(t.h->XbStringGet("NAME"), "B");
    EXPECT_FALSE(t.h->FILE_EOF);
  }
  {
    // Natural order without a filter: past the end keeps the last record.
    Table t({{"A"}, {"B"}, {"C"}});
    t.h->XbGetRec(3);
    t.h->XbGetRec(NEXT_RECORD);
    EXPECT_TRUE(t.h->FILE_EOF);
    EXPECT_EQ(t.h->XbStringGet("NAME"), "C");
  }
  {
    // A filter that no record passed.
    Table t({{"A"}, {"B"}, {"C"}});
    t.h->XbSetFilterActive(true);
    t.h->XbSetFilterExpr("NAME = 'Z'", false, false, false);
    t.h->XbGetRec(TOP_RECORD);
    EXPECT_TRUE(t.h->FILE_TOF);
    EXPECT_TRUE(t.h->FILE_EOF);
  }
  {
    // Hidden deleted records: a run of them is read and stepped over.
    Table t({{"A"}, {"B", "", 0, false, true}, {"C", "", 0, false, true}, {"D"}, {"E", "", 0, false, true}});
    t.h->USEDELETEDREC = false;
    t.h->XbGetRec(1);
    t.h->filterCalls = 0;
    t.h->XbGetRec(NEXT_RECORD);
    EXPECT_EQ(t.h->RECNUMBER, 4);
    t.h->XbGetRec(NEXT_RECORD);
    EXPECT_TRUE(t.h->FILE_EOF);
    EXPECT_EQ(Walk(*t.h), (std::vector<std::string>{"A", "D"}));
  }
  {
    // Under a tag whose FOR condition excludes record 3.
    Table t(FivePeople());
    t.Index("n.ntx", "NAME", "NAME <> 'CAT'");
    t.h->XbSetTagTo("n", false);
    t.h->XbGetRec(2);
    EXPECT_FALSE(t.h->ResyncIndex);
    // The tag holds no key for CAT, so it cannot be placed on record 3. The data is still read,
    // and ResyncIndex notes that the tag position does not fit the current record.
    t.h->XbGetRec(3);
    EXPECT_TRUE(t.h->ResyncIndex);
    EXPECT_EQ(t.h->XbStringGet("NAME"), "CAT");
  }
}

// From record 2 of 5, a skip past either end is cut to the nearest record and sets that end's
// flag: 10 gives record 5 with end of file, -10 gives record 1 with top of file. A skip of 2 stays
// inside, on record 4, and sets neither.
TEST(DbHandlerRecords, SkipJumpsAndSteps) {
  const struct {
    int32_t count;
    int32_t rec;
    bool eof, tof;
  } cases[] = {{10, 5, true, false}, {-10, 1, false, true}, {0, 2, false, false}, {2, 4, false, false}};
  for (const auto& c : cases) {
    Table t(FivePeople());
    t.h->XbGetRec(2);
    t.h->XbSkip(c.count);
    EXPECT_EQ(t.h->RECNUMBER, c.rec) << c.count;
    EXPECT_EQ(t.h->FILE_EOF, c.eof) << c.count;
    EXPECT_EQ(t.h->FILE_TOF, c.tof) << c.count;
  }
  {
    // Under a tag the target is read by number, the tag detached: the
    // filter hook sees no record on the way.
    Table t(FivePeople());
    t.Index("q.ndx", "QTY");
    t.h->XbSetTagTo("q", false);  // 1 DAN, 3 BOB, 5 ANN, 7 EVE, 9 CAT
    ASSERT_EQ(t.h->XbStringGet("NAME"), "DAN");
    t.h->filterCalls = 0;
    // Two keys on from DAN is ANN. ResyncIndex must be false afterwards: the tag is placed on the
    // target again although the record was read by number.
    t.h->XbSkip(2);
    EXPECT_EQ(t.h->XbStringGet("NAME"), "ANN");
    EXPECT_EQ(t.h->filterCalls, 0);
    EXPECT_FALSE(t.h->ResyncIndex);
    t.h->XbSkip(10);
    EXPECT_EQ(t.h->XbStringGet("NAME"), "CAT");
    EXPECT_TRUE(t.h->FILE_EOF);
  }
  {
    // A requested filter makes the skip step record by record.
    Table t(FivePeople());
    t.h->XbSetFilterActive(true);
    t.h->XbSetFilterExpr("CITY <> 'ROME'", false, false, false);
    t.h->XbGetRec(TOP_RECORD);
    ASSERT_EQ(t.h->RECNUMBER, 2);
    t.h->XbSkip(2);
    // Only passing records count as steps; a jump by number from 2 would land on 4.
    EXPECT_EQ(t.h->RECNUMBER, 5);
  }
}

// With deleted records hidden, the count of visible records leaves out B and gives 3, while the
// plain count gives 4. Neither may move the current record.
TEST(DbHandlerRecords, CountEndsOnTheFormerRecord) {
  Table t({{"A"}, {"B", "", 0, false, true}, {"C"}, {"D"}});
  t.h->USEDELETEDREC = false;
  t.h->XbGetRec(3);
  EXPECT_EQ(t.h->XbRecordCount(false), 4);
  EXPECT_EQ(t.h->XbRecordCount(true), 3);
  EXPECT_EQ(t.h->RECNUMBER, 3);
}

// Tables of N records of LEN bytes (a deletion byte and one C field).
std::string WideTable(const ScratchDir& dir, int n, int len) {
  std::vector<std::string> recs;
  for (int i = 1; i <= n; ++i) {
    // The dots that fill the record also end the number, so the prefix "1." cannot match record
    // 10.
    std::string r = " " + std::to_string(i);
    r.resize(static_cast<size_t>(len), '.');
    recs.push_back(r);
  }
  const std::string path = dir / "w.dbf";
  xbtest::WriteBytes(path, xbtest::MakeDbf(0x03, {{"TXT", 'C', len - 1, 0}}, recs));
  return path;
}

// The window holds whole records: 32 of 1000 bytes make 32000, even for a table of three. A record
// of 40000 bytes is longer than that, so the window grows to hold just one. Ten windows of 32
// cover 320 records, and the whole walk is held to eleven fills.
TEST(DbHandlerWindow, SizesAndRefills) {
  {
    ScratchDir dir;
    auto h = OpenTable(WideTable(dir, 3, 1000));
    h->XbSetDBFCache(true);
    EXPECT_EQ(h->CacheSize, 32000);
    EXPECT_EQ(h->CacheRecs, 32);
  }
  {
    ScratchDir dir;
    auto h = OpenTable(WideTable(dir, 2, 40000));
    h->XbSetDBFCache(true);
    EXPECT_EQ(h->CacheSize, 40000);
    EXPECT_EQ(h->CacheRecs, 1);
    h->XbGetRec(TOP_RECORD);
    h->XbGetRec(NEXT_RECORD);
    EXPECT_EQ(h->XbStringGet("TXT").substr(0, 2), "2.");
  }
  {
    ScratchDir dir;
    auto h = OpenTable(WideTable(dir, 320, 1000));
    h->XbSetDBFCache(true);
    h->CacheFills = 0;
    int n = 0;
    for (h->XbGetRec(TOP_RECORD); !h->FILE_EOF; h->XbGetRec(NEXT_RECORD)) {
      ++n;
      ASSERT_EQ(h->XbStringGet("TXT").substr(0, std::to_string(n).size() + 1), std::to_string(n) + ".");
    }
    EXPECT_EQ(n, 320);
    EXPECT_EQ(h->CacheFills, 11);
  }
}

TEST(DbHandlerWindow, WritesShowAndShortRecordsFail) {
  {
    ScratchDir dir;
    auto h = OpenTable(WideTable(dir, 10, 100));
    h->XbSetDBFCache(true);
    h->XbGetRec(TOP_RECORD);
    h->XbGetRec(3);
    h->XbStringPut("TXT", "changed");
    h->XbPutRec(3);
    h->XbGetRec(1);
    // The count is taken after the read of record 1, so a refill caused by the write does not
    // matter. Record 3 must then come from the window itself, with the new text in it.
    const int64_t fills = h->CacheFills;
    h->XbGetRec(3);
    EXPECT_EQ(h->XbStringGet("TXT"), "changed");
    EXPECT_EQ(h->CacheFills, fills);
  }
  {
    // Another program cut the last record short.
    ScratchDir dir;
    const std::string path = WideTable(dir, 10, 100);
    auto bytes = xbtest::ReadBytes(path);
    // The cut takes 41 bytes, fewer than the 100 of one record, so records 1 to 9 stay whole and
    // only 10 is short. A window of 32000 bytes has room for all ten, yet the error may come only
    // when record 10 itself is asked for.
    bytes.resize(bytes.size() - 1 - 40);
    xbtest::WriteBytes(path, bytes);
    auto h = OpenTable(path);
    h->XbSetDBFCache(true);
    h->XbGetRec(TOP_RECORD);
    for (int i = 2; i < 10; ++i) h->XbGetRec(NEXT_RECORD);
    EXPECT_EQ(h->RECNUMBER, 9);
    EXPECT_EQ(Raised([&] { h->XbGetRec(NEXT_RECORD); }), "Error on Read of file " + path);
  }
}

TEST(DbHandlerFilter, BuildEditRefreshAndRejections) {
  {
    Table t(FivePeople());
    t.h->XbSetFilterActive(true);
    // A refused expression must leave the filter off and the table usable: all five records still
    // walk, and after the second error record 2 is still current with its data.
    EXPECT_EQ(Raised([&] { t.h->XbSetFilterExpr("QTY + 1", false, false, false); }),
              "Filter expression must return boolean result");
    EXPECT_FALSE(t.h->FFilterOn);
    EXPECT_EQ(Walk(*t.h).size(), 5u);
    t.h->XbGetRec(2);
    EXPECT_NE(Raised([&] { t.h->XbSetFilterExpr("QTY >", false, false, false); }), "");
    EXPECT_FALSE(t.h->FFilterOn);
    EXPECT_EQ(t.h->RECNUMBER, 2);
    EXPECT_EQ(t.h->XbStringGet("NAME"), "BOB");
  }
  {
    Table t(FivePeople());
    t.h->XbSetFilterActive(true);
    t.h->XbGetRec(3);
    t.h->XbSetFilterExpr("QTY > 4", false, false, false);
    EXPECT_EQ(t.h->RECNUMBER, 3);
    EXPECT_GE(t.h->xbFilterTime, 0);
    EXPECT_EQ(Walk(*t.h), (std::vector<std::string>{"ANN", "CAT", "EVE"}));
    // An edit that fails the filter leaves the set at once, without a scan.
    t.h->XbGetRec(3);
    t.h->XbNumberPut("QTY", 2);
    t.h->XbPutRec(3);
    t.h->filterCalls = 0;
    EXPECT_EQ(Walk(*t.h), (std::vector<std::string>{"ANN", "EVE"}));
    EXPECT_LE(t.h->filterCalls, 3);
    // A refresh scans again (the hook sees every record).
    t.h->filterCalls = 0;
    t.h->XbRefreshFilter();
    EXPECT_GE(t.h->filterCalls, 5);
    // The hook's rejections keep records out of the set.
    t.h->reject = {5};
    t.h->XbRefreshFilter();
    // Clearing the hook before the walk shows that EVE, record 5, is out because the set remembers
    // it, not because the hook refuses it again. CAT is out through its new QTY of 2.
    t.h->reject.clear();
    EXPECT_EQ(Walk(*t.h), (std::vector<std::string>{"ANN"}));
  }
  {
    // With an active range the scan reads only the range.
    Table t(FivePeople());
    t.Index("n.ndx", "NAME");
    t.h->XbSetTagTo("n", false);
    ASSERT_TRUE(t.h->XbSetRange("BOB", "DAN", false, false, false));
    t.h->XbSetFilterActive(true);
    t.h->filterCalls = 0;
    t.h->XbSetFilterExpr("QTY > 0", false, false, false);
    EXPECT_EQ(t.h->filterCalls, 3);
    EXPECT_EQ(Walk(*t.h), (std::vector<std::string>{"BOB", "CAT", "DAN"}));
  }
}

// Each reading moves the fake clock on by 7000 microseconds, so one reading before the scan and
// one after it are 7 ms apart. The microseconds are not carried into the seconds, which is enough
// for a few readings.
TimeOfDay fakeNow{1000, 0};
TimeOfDay FakeClock() {
  fakeNow.tv_usec += 7000;
  return fakeNow;
}

TEST(DbHandlerFilter, BuildTimeIsTheScansMilliseconds) {
  Table t(FivePeople());
  t.h->XbSetFilterActive(true);
  SetClockSource(&FakeClock);
  t.h->XbSetFilterExpr("QTY > 4", false, false, false);
  SetClockSource(nullptr);
  EXPECT_EQ(t.h->xbFilterTime, 7);
}

TEST(DbHandlerRange, SetAndReset) {
  Table t(FivePeople());
  EXPECT_FALSE(t.h->XbSetRange("A", "B", false, false, false));
  t.Index("n.ndx", "NAME");
  t.h->XbSetTagTo("n", false);
  // The upper bound E takes in EVE, so it is compared over its own length. As a whole key EVE
  // would sort after E and drop out.
  ASSERT_TRUE(t.h->XbSetRange("C", "E", false, false, true));
  EXPECT_EQ(t.h->XbStringGet("NAME"), "CAT");
  EXPECT_EQ(Walk(*t.h), (std::vector<std::string>{"CAT", "DAN", "EVE"}));
  // No name begins with F or G. The empty range sets both end flags and blanks the record, so no
  // former name shows through.
  t.h->XbSetRange("F", "G", false, false, true);
  EXPECT_TRUE(t.h->FILE_TOF);
  EXPECT_TRUE(t.h->FILE_EOF);
  EXPECT_EQ(t.h->XbStringGet("NAME"), "");
  t.h->XbResetRange();
  EXPECT_EQ(Walk(*t.h).size(), 5u);
}

// ---------------------------------------------------------------- locks

// A child that holds a byte range of a file until told to let go.
struct LockHolder {
  pid_t pid = -1;
  pid_t helper = -1;
  int go[2] = {-1, -1};
  // The lock needs a process of its own because POSIX record locks belong to a process, and the
  // test's own locks would not conflict with each other. The ready pipe holds the constructor back
  // until the child reports y, so the lock is in place when the test goes on.
  LockHolder(const std::string& path, off_t start, off_t len) {
    int ready[2];
    if (pipe(ready) != 0 || pipe(go) != 0) return;
    pid = fork();
    if (pid == 0) {
      alarm(20);  // never outlives a stuck test
      const int fd = open(path.c_str(), O_RDWR);
      struct flock fl {};
      fl.l_type = F_WRLCK;
      fl.l_whence = SEEK_SET;
      fl.l_start = start;
      fl.l_len = len;
      const char ok = fd >= 0 && fcntl(fd, F_SETLK, &fl) == 0 ? 'y' : 'n';
      if (write(ready[1], &ok, 1) != 1) _exit(2);
      // The child waits in this read with the lock held; its exit closes the descriptor and frees
      // the lock.
      char c;
      if (read(go[0], &c, 1) < 0) _exit(3);
      _exit(0);
    }
    char c = 0;
    if (read(ready[0], &c, 1) != 1 || c != 'y') ADD_FAILURE() << "child could not lock";
    close(ready[0]);
    close(ready[1]);
  }
  // A helper process tells the holder to let go after a moment.
  void ReleaseLater() {
    // The test is itself blocked in a lock call when the holder must let go, so another process
    // writes the byte, after 200000 microseconds or 0.2 seconds.
    helper = fork();
    if (helper == 0) {
      usleep(200000);
      const char c = 'x';
      _exit(write(go[1], &c, 1) == 1 ? 0 : 1);
    }
  }
  // The helper is reaped first, so its byte is already written. A second byte does no harm even if
  // the holder has gone, since this process keeps the read end of the pipe open. Setting helper
  // and pid to -1 lets the destructor call this again without effect.
  void Release() {
    if (helper > 0) {
      int status = 0;
      waitpid(helper, &status, 0);
      helper = -1;
    }
    if (pid <= 0) return;
    const char c = 'x';
    if (write(go[1], &c, 1) != 1) kill(pid, SIGTERM);
    int status = 0;
    waitpid(pid, &status, 0);
    pid = -1;
  }
  ~LockHolder() {
    Release();
    close(go[0]);
    close(go[1]);
  }
};

// Three NDX files on a table opened shared.
struct SharedThree {
  ScratchDir dir;
  std::unique_ptr<TestHandler> h;
  SharedThree() {
    WritePeople(dir / "t.dbf", FivePeople());
    {
      auto b = OpenTable(dir / "t.dbf");
      for (const char* f : {"a.ndx", "b.ndx", "c.ndx"}) b->XbIndexTo(f, "", "NAME", "", Duplicates, Ascending);
    }
    h = OpenTable(dir / "t.dbf", true);
    EXPECT_EQ(h->XbIndex("a.ndx,b.ndx,c.ndx", ""), 0);
  }
};

// The system's waiting lock, as the OS layer places it.
bool SystemLock(int32_t handle, int64_t position, int64_t length) {
  struct flock fl {};
  fl.l_type = F_WRLCK;
  fl.l_whence = SEEK_SET;
  fl.l_start = position;
  fl.l_len = length;
  return fcntl(handle, F_SETLKW, &fl) == 0;
}

int refusedFd = -1;
bool RefuseOneFile(int32_t handle, int64_t position, int64_t length) {
  return handle != refusedFd && SystemLock(handle, position, length);
}

TEST(DbHandlerLocks, WritesWaitForAndReleaseIndexLocks) {
  {
    SharedThree s;
    s.h->XbGetRec(2);
    s.h->XbStringPut("NAME", "ZED");
    // The child holds the third file's lock byte; the write waits for it.
    LockHolder holder(s.dir / "c.ndx", 0x7FFFFFFE, 1);
    holder.ReleaseLater();
    s.h->XbPutRec(2);
    holder.Release();
    EXPECT_EQ(Walk(*s.h)[1], "ZED");
  }
  {
    SharedThree s;
    s.h->XbGetRec(2);
    s.h->XbStringPut("NAME", "ZED");
    // The wait is cut to 100 milliseconds so that the refused lock gives up soon. The index stack
    // counts from 1, so entry 3 is c.ndx.
    s.h->IndexStack[3]->DiskFile->DFACCESSMILISECONDS = 100;
    refusedFd = s.h->IndexStack[3]->DiskFile->Fd();
    SetXbLockFileSource(&RefuseOneFile);
    const std::string err = Raised([&] { s.h->XbPutRec(2); });
    SetXbLockFileSource(nullptr);
    EXPECT_EQ(err, "Can not Lock file " + s.dir / "c.ndx");
    // a.ndx and b.ndx were locked before c.ndx refused, so the failed write has to free them again
    // and leave BOB in the table. The probe uses a child because a process does not see its own
    // locks as conflicts.
    for (const char* f : {"a.ndx", "b.ndx"}) EXPECT_FALSE(xbtest::ChildProbe(s.dir / f, 0, 0).locked) << f;
    s.h->XbGetRec(2);
    EXPECT_EQ(s.h->XbStringGet("NAME"), "BOB");
  }
  {
    SharedThree s;
    // The lock protocol decides which bytes are taken: DB4LOCK locks 2 bytes from 0xEFFFFFFE in
    // each index file, where the first case above met a single byte at 0x7FFFFFFE.
    s.h->XbSetLockProtocol(DB4LOCK);
    ASSERT_TRUE(s.h->XbLockIndexes());
    for (const char* f : {"a.ndx", "b.ndx", "c.ndx"}) {
      const auto p = xbtest::ChildProbe(s.dir / f, 0, 0);
      EXPECT_TRUE(p.locked) << f;
      EXPECT_EQ(p.start, 0xEFFFFFFE) << f;
      EXPECT_EQ(p.len, 2) << f;
    }
    s.h->XbUnLockIndexes();
    EXPECT_FALSE(xbtest::ChildProbe(s.dir / "a.ndx", 0, 0).locked);
  }
}

int lockCalls = 0;
bool CountLocks(int32_t handle, int64_t position, int64_t length) {
  ++lockCalls;
  return SystemLock(handle, position, length);
}

TEST(DbHandlerLocks, ReadLocksAndTheRecordLockWithIndexes) {
  SharedThree s;
  s.h->USEREADLOCKINDEX = true;
  lockCalls = 0;
  SetXbLockFileSource(&CountLocks);
  s.h->XbGetRec(2);
  EXPECT_EQ(lockCalls, 3);
  // Record 9 lies beyond the five, so the read raises an error. The probes check that the read
  // locks are freed on that path too.
  EXPECT_NE(Raised([&] { s.h->XbGetRec(9); }), "");
  SetXbLockFileSource(nullptr);
  for (const char* f : {"a.ndx", "b.ndx", "c.ndx"}) EXPECT_FALSE(xbtest::ChildProbe(s.dir / f, 0, 0).locked) << f;
  // With indexes open the record lock moves below the dirty-read maximum.
  s.h->XbGetRec(2);
  ASSERT_TRUE(s.h->XbRLock());
  const auto p = xbtest::ChildProbe(s.dir / "t.dbf", 0, 0);
  EXPECT_TRUE(p.locked);
  // The record number is taken off the maximum, so record 2 is locked at 0x7FFFFFFC.
  EXPECT_EQ(p.start, 0x7FFFFFFE - 2);
  s.h->XbLockOff();
}

TEST(DbHandlerLocks, ACopyWaitsForAnotherProcesssTableLock) {
  ScratchDir dir;
  WritePeople(dir / "t.dbf", FivePeople());
  auto h = OpenTable(dir / "t.dbf", true);
  LockHolder holder(dir / "t.dbf", 0x40000000, 1);
  holder.ReleaseLater();
  // The copy gets past the held byte only once the holder exits, about 0.2 seconds later. It must
  // then take all five records and leave no lock of its own behind.
  h->XbCopyFile(dir / "c.dbf", "");
  holder.Release();
  auto c = OpenTable(dir / "c.dbf");
  EXPECT_EQ(Walk(*c).size(), 5u);
  EXPECT_FALSE(xbtest::ChildProbe(dir / "t.dbf", 0, 0).locked);
}

// POSIX drops all of a process's locks on a file as soon as the process closes any descriptor of
// it. Both handlers live in one process, so a plain close by the second would free the lock the
// first still holds. Removing the index and destroying the whole handler are both tried.
TEST(DbHandlerLocks, OneObjectsCloseKeepsAnothersLock) {
  SharedThree s;
  auto other = OpenTable(s.dir / "t.dbf", true);
  ASSERT_EQ(other->XbIndex("a.ndx", ""), 0);
  ASSERT_TRUE(s.h->XbLockIndexes());
  EXPECT_EQ(other->XbIndexFileRemove("a.ndx"), 0);
  other.reset();
  EXPECT_TRUE(xbtest::ChildProbe(s.dir / "a.ndx", 0, 0).locked);
  s.h->XbUnLockIndexes();
  EXPECT_FALSE(xbtest::ChildProbe(s.dir / "a.ndx", 0, 0).locked);
}

// The same POSIX rule bears on a rename: closing the file to open it under the new name would lose
// the lock held through a. A lock belongs to the file and not to its name, so the probe finds it
// through u.dbf.
TEST(DbHandlerLocks, ARenameKeepsAnotherObjectsRecordLock) {
  ScratchDir dir;
  WritePeople(dir / "t.dbf", FivePeople());
  auto a = OpenTable(dir / "t.dbf", true);
  auto b = OpenTable(dir / "t.dbf", true);
  a->XbGetRec(2);
  ASSERT_TRUE(a->XbRLock());
  ASSERT_TRUE(b->XbRename(dir / "u.dbf"));
  EXPECT_TRUE(xbtest::ChildProbe(dir / "u.dbf", 0, 0).locked);
  a->XbLockOff();
  EXPECT_FALSE(xbtest::ChildProbe(dir / "u.dbf", 0, 0).locked);
  EXPECT_EQ(Walk(*b).size(), 5u);
}

// ---------------------------------------------------------------- write events

class UpdateCounter : public XBobjNDXFile {
 public:
  using XBobjNDXFile::XBobjNDXFile;
  std::vector<std::pair<int32_t, bool>>* calls = nullptr;
  // The call is logged and then passed on, so the index file is really updated and the walks by
  // name stay true. Without a list set, it only passes on.
  bool TagUpdate(int32_t AKey, bool IsAppend) override {
    if (calls) calls->push_back({AKey, IsAppend});
    return XBobjNDXFile::TagUpdate(AKey, IsAppend);
  }
};

TEST(DbHandlerEvents, WritesUpdateEveryIndexAndTheFilter) {
  Table t(FivePeople());
  t.h->XbIndexTo("n.ndx", "", "NAME", "", Duplicates, Ascending);
  t.h->XbIndexTo("q.ndx", "", "QTY", "", Duplicates, Ascending);
  std::vector<std::pair<int32_t, bool>> calls;
  for (const char* f : {"n.ndx", "q.ndx"}) {
    std::unique_ptr<XBobjIndexFile> ix = std::make_unique<UpdateCounter>(t.h.get(), f, true, false, false, false);
    static_cast<UpdateCounter*>(ix.get())->calls = &calls;
    ASSERT_GT(t.h->XbIndexInsert(ix), 0);
  }
  t.h->XbSetTagTo("n", false);
  t.h->XbSetFilterActive(true);
  t.h->XbSetFilterExpr("QTY > 2", false, false, false);
  t.h->XbGetRec(2);
  t.h->XbNumberPut("QTY", 1);
  t.h->XbPutRec(2);
  // Only QTY changed, yet the NAME index is told as well: two entries for record 2, neither an
  // append. The new QTY of 1 fails QTY > 2, so the record's bit leaves the set. ActiveIndexChg
  // stays off because the selected tag's key, NAME, is the same; the edit to ZOE turns it on.
  EXPECT_EQ(calls, (std::vector<std::pair<int32_t, bool>>{{2, false}, {2, false}}));
  EXPECT_FALSE(t.h->FFilterSet->BitValue(2));
  EXPECT_FALSE(t.h->ActiveIndexChg);
  t.h->XbGetRec(2);
  t.h->XbStringPut("NAME", "ZOE");
  t.h->XbPutRec(2);
  EXPECT_TRUE(t.h->ActiveIndexChg);
  calls.clear();
  // The filter has to go first: ZOE has a QTY of 1 and would be missing from the walk below.
  t.h->XbSetFilterExpr("", false, false, false);
  t.h->XbBlank();
  t.h->XbStringPut("NAME", "FAY");
  t.h->XbAppend();
  EXPECT_EQ(calls, (std::vector<std::pair<int32_t, bool>>{{6, true}, {6, true}}));
  EXPECT_TRUE(t.h->FILE_EOF);
  EXPECT_EQ(Walk(*t.h), (std::vector<std::string>{"ANN", "CAT", "DAN", "EVE", "FAY", "ZOE"}));
  // A flush reopens the master tag on the current record.
  t.h->XbGetRec(3);
  t.h->XbFlush();
  // Record 3 is CAT and DAN follows it by name, so this step shows that the tag kept its place
  // through the flush.
  t.h->XbGetRec(NEXT_RECORD);
  EXPECT_EQ(t.h->XbStringGet("NAME"), "DAN");
}

// T.ndx shares the table's base name, though in another case, and so becomes new.ndx, while
// other.ndx keeps its name. The last walk shows that the handler still reads all five records
// through the renamed files.
TEST(DbHandlerEvents, RenameTakesTheIndexesOfTheTablesName) {
  Table t(FivePeople());
  t.h->XbIndexTo("T.ndx", "", "NAME", "", Duplicates, Ascending);
  t.h->XbIndexTo("other.ndx", "", "QTY", "", Duplicates, Ascending);
  ASSERT_EQ(t.h->XbIndex("T.ndx,other.ndx", "T"), 0);
  EXPECT_TRUE(t.h->XbRename(t.dir / "new.dbf"));
  EXPECT_EQ(access((t.dir / "new.dbf").c_str(), F_OK), 0);
  EXPECT_EQ(access((t.dir / "new.ndx").c_str(), F_OK), 0);
  EXPECT_EQ(access((t.dir / "other.ndx").c_str(), F_OK), 0);
  EXPECT_NE(access((t.dir / "T.ndx").c_str(), F_OK), 0);
  EXPECT_EQ(Walk(*t.h).size(), 5u);
}

}  // namespace
}  // namespace vantrel::db_handler_test
