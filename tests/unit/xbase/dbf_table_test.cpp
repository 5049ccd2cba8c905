// XBO_dBaseDBF: opening and header checks, record navigation, writes and
// the header, locks by protocol, two processes, overrides, enciphering.
#include "xbase/dbf_table.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "dbf_fixtures.h"
#include "util/environment.h"
#include "xbase/xb_errors.h"

namespace vantrel::dbf_table_test {
namespace {

using namespace xbtest;

// Drives XBO_dBaseDBF over tables that MakeDbf builds, checking both the object's fields and the
// bytes that reach the file. CURRECORD is the shared buffer: XbGetRec fills it, and XbAppend and
// XbPutRec write it out, so tests copy a record into it before writing. ErrorOf turns a thrown
// error into text to compare, and ChildProbe reports the range of a held lock. Two subclasses
// override virtual methods, one to steer the lock position and one to log calls.
const bool kEnv = [] {
  // Runs during static initialisation, before any test, so that the dates and times expected below
  // do not depend on the machine's time zone. tzset makes the C library take up the new TZ.
  setenv("TZ", "UTC", 1);
  setenv("LC_ALL", "C", 1);
  tzset();
  return true;
}();

// A record is 1 + 10 + 5 = 16 bytes: the deletion byte, NAME at offset 1 and AMT at offset 11. The
// 16s in the tests are this length.
const std::vector<FieldDef> kFields = {{"NAME", 'C', 10, 0}, {"AMT", 'N', 5, 2}};

// Builds one live record for kFields, with the name padded on the right and the amount on the
// left: Rec("A", "1.00") is " A" filled to 11 bytes, then " 1.00". The amount may have at most 5
// characters, because the unsigned 5 - size would wrap around; a name over 10 is cut.
std::string Rec(const std::string& name, const std::string& amt) {
  std::string r = " " + name;
  r.resize(11, ' ');
  return r + std::string(5 - amt.size(), ' ') + amt;
}

// The class name goes in front so that password errors can be told from the other table errors.
// When nothing is thrown, the fixed text makes the comparison fail; exceptions of other types pass
// through to the test framework.
std::string ErrorOf(const std::function<void()>& f) {
  try {
    f();
  } catch (const Exception& e) {
    return std::string(e.ClassName()) + ": " + e.Message();
  }
  return "<no error>";
}

// Takes RECLEN bytes by count, since the buffer is not a C string, and leaves out the 0x1A that
// follows the record.
std::string Current(const XBO_dBaseDBF& t) {
  return std::string(reinterpret_cast<const char*>(t.CURRECORD), static_cast<size_t>(t.RECLEN));
}

// Exclusive unless asked otherwise; tests of locks, header delay and outside changes pass shared =
// true.
std::unique_ptr<XBO_dBaseDBF> Table(const std::string& path, bool shared = false, const std::string& pw = "") {
  return XbOpenTable<XBO_dBaseDBF>(path, pw, true, shared);
}

TEST(DbfTable, OpensTheAcceptedVersions) {
  for (uint8_t v : {0x03, 0x04, 0x30, 0x83, 0x8B, 0xF5}) {
    SCOPED_TRACE(static_cast<int>(v));
    ScratchDir dir;
    WriteBytes(dir / "cust.dbf", MakeDbf(v, kFields, {}));
    // Opened without an extension: the .dbf is supplied, and the alias is the base name in upper
    // case.
    auto t = Table(dir / "cust");
    EXPECT_EQ(t->DALIAS, "CUST");
    EXPECT_EQ(t->DSTATE, DBBROWSE);
    // A newly opened table stands before its first record, with a blank buffer; a record has to be
    // fetched with XbGetRec.
    EXPECT_EQ(t->RECNUMBER, 0);
    EXPECT_TRUE(t->FILE_TOF);
    EXPECT_EQ(t->NUMFIELDS, 2);
    EXPECT_EQ(t->RECLEN, 16);
    EXPECT_EQ(Current(*t), std::string(16, ' '));
    // The buffer is one byte longer than the record and keeps the end mark there.
    EXPECT_EQ(t->CURRECORD[16], 0x1A);
    // FIELDS is indexed from 0 but DBFIELDNUM counts from 1. Offset 11 is the deletion byte plus
    // the 10 bytes of NAME.
    EXPECT_EQ(t->FIELDS[1].DBFIELDOFFSET(), 11u);
    EXPECT_EQ(t->FIELDS[1].DBFIELDNUM(), 2u);
  }
}

TEST(DbfTable, DescriptorsEndAtTheirTerminator) {
  // A header with 64 bytes of room behind the descriptors' 0x0D.
  ScratchDir dir;
  auto b = MakeDbf(0xF5, kFields, {Rec("A", "1.00")});
  const size_t head = b[8] | (b[9] << 8);
  // The header grows from 97 to 161 bytes. Counting descriptors from the length alone would give
  // (161 - 33) / 32 = 4 fields, so the 0x0D has to end the scan at 2.
  b.insert(b.begin() + static_cast<std::ptrdiff_t>(head), 64, 0);
  // The low byte is enough, since 161 is still below 256.
  b[8] = static_cast<uint8_t>(head + 64);
  WriteBytes(dir / "t.dbf", b);
  auto t = Table(dir / "t.dbf");
  EXPECT_EQ(t->NUMFIELDS, 2);
  t->XbGetRec(1);
  EXPECT_EQ(Current(*t), Rec("A", "1.00"));
}

TEST(DbfTable, RefusesBadHeaders) {
  struct Case {
    const char* what;
    // Changes a fresh copy of one good table, so each case has a single fault. The full header is
    // 97 bytes: cutting at 20 breaks the first 32, cutting at 50 breaks the descriptors, and both
    // are reported as read errors rather than as an invalid header.
    std::function<void(std::vector<uint8_t>&)> damage;
    std::string message;
  } cases[] = {
      {"version 0x02", [](auto& b) { b[0] = 0x02; }, "Table Header for %s is invalid"},
      {"header length below 33", [](auto& b) { b[8] = 20; b[9] = 0; }, "Table Header for %s is invalid"},
      {"record length 0", [](auto& b) { b[10] = 0; b[11] = 0; }, "Table Header for %s is invalid"},
      {"fields beyond the record", [](auto& b) { b[10] = 10; }, "Table Header for %s is invalid"},
      {"version 0x30 without its area", [](auto& b) { b[0] = 0x30; }, "Table Header for %s is invalid"},
      {"short header", [](auto& b) { b.resize(20); }, "Error on Read of file %s"},
      {"short descriptors", [](auto& b) { b.resize(50); }, "Error on Read of file %s"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    ScratchDir dir;
    auto bytes = MakeDbf(0x03, kFields, {Rec("A", "1.00")});
    c.damage(bytes);
    WriteBytes(dir / "t.dbf", bytes);
    std::string msg = c.message;
    // The table's path is not known until the scratch directory exists, so it is filled into the
    // message here.
    msg.replace(msg.find("%s"), 2, dir / "t.dbf");
    EXPECT_EQ(ErrorOf([&] { Table(dir / "t.dbf"); }), "EZivazadError: " + msg);
  }
  ScratchDir dir;
  EXPECT_EQ(ErrorOf([&] { Table(dir / "none"); }), "EZivazadError: File " + (dir / "none.dbf") + " could not be found");
}

TEST(DbfTable, NavigationOverThreeRecords) {
  ScratchDir dir;
  WriteBytes(dir / "t.dbf", MakeDbf(0x03, kFields, {Rec("ONE", "1.00"), Rec("TWO", "2.00"), Rec("THREE", "3.00")}));
  auto t = Table(dir / "t.dbf");
  t->XbGetRec(1);
  // Stepping back from the first record sets the top flag and stays on record 1.
  t->XbGetRec(PREV_RECORD);
  EXPECT_TRUE(t->FILE_TOF);
  EXPECT_EQ(t->RECNUMBER, 1);
  t->XbGetRec(3);
  t->XbGetRec(NEXT_RECORD);
  EXPECT_TRUE(t->FILE_EOF);
  // One past the last record is accepted as the end of the file; the error starts two past it, at
  // 5 for three records.
  t->XbGetRec(4);
  EXPECT_TRUE(t->FILE_EOF);
  const std::string name = dir / "t.dbf";
  EXPECT_EQ(ErrorOf([&] { t->XbGetRec(5); }), "EZivazadError: Record number 5 is not in table " + name);
  // Small negative numbers are movement codes (NEXT_RECORD is -1), so a number outside those codes
  // has to be refused.
  EXPECT_EQ(ErrorOf([&] { t->XbGetRec(-6); }), "EZivazadError: Record number -6 is not in table " + name);
  t->XbGetRec(TOP_RECORD);
  EXPECT_EQ(Current(*t), Rec("ONE", "1.00"));
  t->XbGetRec(BTTM_RECORD);
  EXPECT_EQ(Current(*t), Rec("THREE", "3.00"));
  t->XbGetRec(2);
  t->CURRECORD[1] = 'X';
  // Reads the record from the file again, which throws away the unsaved change to the buffer.
  t->XbGetRec(SAME_RECORD);
  EXPECT_EQ(Current(*t), Rec("TWO", "2.00"));
  // Asking for record 0 leaves the position at 2.
  t->XbGetRec(0);
  EXPECT_EQ(t->RECNUMBER, 2);

  WriteBytes(dir / "e.dbf", MakeDbf(0x03, kFields, {}));
  auto e = Table(dir / "e.dbf");
  // With no records to go to, both end flags are set at once and no error is raised.
  e->XbGetRec(TOP_RECORD);
  EXPECT_TRUE(e->FILE_EOF);
  EXPECT_TRUE(e->FILE_TOF);
}

int64_t gSec = 1709622249, gUsec = 45000;  // 2024-03-05 07:04:09.045 UTC
// Gives the same instant on every call, so the stamps in the header can be compared exactly.
TimeOfDay Pinned() { return TimeOfDay{gSec, gUsec}; }

// Reads a little-endian number. The top byte is widened before the shift, because as an int a
// value of 0x80 or more would run into the sign bit.
uint32_t Le32(const std::vector<uint8_t>& b, size_t at) {
  return b[at] | (b[at + 1] << 8) | (b[at + 2] << 16) | (static_cast<uint32_t>(b[at + 3]) << 24);
}

TEST(DbfTable, AppendWritesTheRecordTheEndMarkAndTheHeader) {
  SetClockSource(&Pinned);
  ScratchDir dir;
  WriteBytes(dir / "t.dbf", MakeDbf(0x03, kFields, {}));
  {
    auto t = Table(dir / "t.dbf");
    t->XbAssignUserID(7);
    std::memcpy(t->CURRECORD, Rec("NEW", "9.50").data(), 16);
    t->XbAppend();
    const auto b = ReadBytes(dir / "t.dbf");
    // The 97-byte header, one 16-byte record and the end mark make 114 bytes.
    ASSERT_EQ(b.size(), static_cast<size_t>(t->HEADLEN + t->RECLEN + 1));
    EXPECT_EQ(Str(b, static_cast<size_t>(t->HEADLEN), 16), Rec("NEW", "9.50"));
    EXPECT_EQ(b.back(), 0x1A);
    EXPECT_EQ(Le32(b, 4), 1u);
    // The year is stored without its century; MakeDbf had put 124 here, so the value also shows
    // that the date was rewritten.
    EXPECT_EQ(b[1], 24);
    EXPECT_EQ(b[2], 3);
    EXPECT_EQ(b[3], 5);
    EXPECT_EQ(b[15], 0);
    // The time is packed by shifts: 7 << 22, 4 << 16, 9 << 10 and 45 milliseconds add up to
    // 29631533.
    EXPECT_EQ(Le32(b, 16), 29631533u);
    EXPECT_EQ(Le32(b, 20), 7u);
    int32_t dt, tm, us;
    t->XbReturnDateTimeUser(dt, tm, us);
    // The date packed the same way: 24 << 16, 3 << 8 and 5 add up to 1573637.
    EXPECT_EQ(dt, 1573637);
    EXPECT_EQ(tm, 29631533);
    EXPECT_EQ(us, 7);
    EXPECT_EQ(t->XbExternalChange(), 0);  // exclusive: never 2
  }
  // Puts the real clock back for the tests that follow.
  SetClockSource(nullptr);
}

TEST(DbfTable, AppendsUnderTheFileLockKeepTheHeaderBackButNotTheRecords) {
  ScratchDir dir;
  const std::string path = dir / "t.dbf";
  WriteBytes(path, MakeDbf(0x03, kFields, {}));
  auto t = Table(path, true);
  ASSERT_TRUE(t->XbFLock());
  std::memcpy(t->CURRECORD, Rec("FIRST", "1.00").data(), 16);
  t->XbAppend();
  std::memcpy(t->CURRECORD, Rec("SECOND", "2.00").data(), 16);
  t->XbAppend();
  auto b = ReadBytes(path);
  // While the file lock is held, the records go straight to the file but the header's count stays
  // at its old value. Another reader of the header would still see an empty table.
  EXPECT_EQ(Le32(b, 4), 0u);
  EXPECT_EQ(Str(b, static_cast<size_t>(t->HEADLEN), 16), Rec("FIRST", "1.00"));
  EXPECT_EQ(Str(b, static_cast<size_t>(t->HEADLEN + 16), 16), Rec("SECOND", "2.00"));
  // The object itself already counts both records, so it can fetch the second before the header is
  // written.
  t->XbGetRec(2);
  EXPECT_EQ(Current(*t), Rec("SECOND", "2.00"));
  // Releasing the lock is what writes the delayed header.
  t->XbLockOff();
  EXPECT_FALSE(t->FILEISLOCKED);
  EXPECT_EQ(Le32(ReadBytes(path), 4), 2u);
}

TEST(DbfTable, FreeingATableWritesItsPendingHeader) {
  ScratchDir dir;
  const std::string path = dir / "t.dbf";
  WriteBytes(path, MakeDbf(0x03, kFields, {}));
  {
    auto t = Table(path, true);
    ASSERT_TRUE(t->XbFLock());
    t->XbAppend();
    // The count is still delayed here, and the table is then freed without an XbLockOff, which
    // leaves the header to the destructor.
    EXPECT_EQ(Le32(ReadBytes(path), 4), 0u);
  }
  EXPECT_EQ(Le32(ReadBytes(path), 4), 1u);
}

TEST(DbfTable, PutRecRefusesRecordsOutsideTheTable) {
  ScratchDir dir;
  const std::string path = dir / "t.dbf";
  WriteBytes(path, MakeDbf(0x03, kFields, {Rec("A", "1.00")}));
  auto t = Table(path);
  // Only numbers from 1 to the record count can be rewritten. Record 2 of a one-record table is
  // refused here, although XbGetRec takes that number as the end of the file.
  EXPECT_EQ(ErrorOf([&] { t->XbPutRec(0); }), "EZivazadError: Record number 0 is not in table " + path);
  EXPECT_EQ(ErrorOf([&] { t->XbPutRec(2); }), "EZivazadError: Record number 2 is not in table " + path);
  // In the append state even an existing record is refused, so the state is set back before the
  // write that should succeed.
  t->DSTATE = DBAPPEND;
  EXPECT_EQ(ErrorOf([&] { t->XbPutRec(1); }), "EZivazadError: Record number 1 is not in table " + path);
  t->DSTATE = DBBROWSE;
  std::memcpy(t->CURRECORD, Rec("B", "2.00").data(), 16);
  t->XbPutRec(1);
  EXPECT_EQ(Str(ReadBytes(path), static_cast<size_t>(t->HEADLEN), 16), Rec("B", "2.00"));
}

TEST(DbfTable, AnotherProcessesAppendIsNoticed) {
  ScratchDir dir;
  const std::string path = dir / "t.dbf";
  WriteBytes(path, MakeDbf(0x03, kFields, {Rec("A", "1.00")}));
  auto t = Table(path, true);
  const int32_t old = t->NUMRECS;
  const pid_t pid = fork();
  if (pid == 0) {
    try {
      // The child opens its own object, which is closed when the try block ends. It leaves through
      // _exit so that the parent's table and the test framework are not torn down a second time in
      // the child.
      auto c = XbOpenTable<XBO_dBaseDBF>(path, "", true, true);
      std::memcpy(c->CURRECORD, Rec("CHILD", "5.00").data(), 16);
      c->XbAppend();
    } catch (...) {
      _exit(1);
    }
    _exit(0);
  }
  int status = 0;
  waitpid(pid, &status, 0);
  ASSERT_EQ(WEXITSTATUS(status), 0);
  EXPECT_EQ(t->XbExternalChange(), 2);
  // Restores the stale count of 1, so that record 2 would look like the end of the file unless
  // XbGetRec takes the new count from the header.
  t->NUMRECS = old;
  t->XbGetRec(old + 1);
  EXPECT_FALSE(t->FILE_EOF);
  EXPECT_EQ(Current(*t), Rec("CHILD", "5.00"));
}

// A handler that moves its record lock the way an indexed table does.
class IndexedTable : public XBO_dBaseDBF {
 public:
  using XBO_dBaseDBF::XBO_dBaseDBF;
  bool indexed = false;
  // With an index in use, the DEFAULT protocol no longer derives the record lock from the record's
  // place in the file.
  bool XbWithIndex() override { return indexed; }
};

TEST(DbfTable, LockOffsetsByProtocol) {
  struct Case {
    XBSETLOKPROTOCOL protocol;
    bool indexed;
    int64_t rlock;  // -1: the DEFAULT record position
    // The file lock's range takes in the record and append positions of its protocol, so it
    // conflicts with both: for DEFAULT it ends just before 0x7FFFFFFF and the append byte is
    // 0x7FFFFFFE. With record 3, the indexed lock is 0x7FFFFFFE - 3 and the CLIPLOCK one
    // 1000000000 + 3.
    int64_t fpos, flen, apos;
  } cases[] = {
      {DEFAULT, false, -1, 0x40000000, 0x3FFFFFFF, 0x7FFFFFFE},
      {FOXLOCK, false, -1, 0x40000000, 0x3FFFFFFF, 0x7FFFFFFE},
      {DEFAULT, true, 0x7FFFFFFB, 0x40000000, 0x3FFFFFFF, 0x7FFFFFFE},
      {DB4LOCK, false, 0xEFFFFFFB, 0x40000000, 0xB0000000, 0xEFFFFFFF},
      {CLIPLOCK, false, 1000000003, 1000000000, 1000000000, 1000000000},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(::testing::Message() << static_cast<int>(c.protocol) << (c.indexed ? " indexed" : ""));
    ScratchDir dir;
    const std::string path = dir / "t.dbf";
    WriteBytes(path, MakeDbf(0x03, kFields, {Rec("A", ""), Rec("B", ""), Rec("C", "")}));
    auto t = XbOpenTable<IndexedTable>(path, "", true, true);
    t->indexed = c.indexed;
    t->XbSetLockProtocol(c.protocol);
    EXPECT_EQ(t->USEREADLOCKINDEX, c.protocol == CLIPLOCK);
    t->XbGetRec(3);
    ASSERT_TRUE(t->XbRLock());
    // The record's own offset moved up by 0x40000000: 97 + 2 * 16 = 129 for record 3. The lock
    // lies far behind the data and does not block reading it.
    const int64_t rpos = c.rlock >= 0 ? c.rlock : 0x40000000LL + t->HEADLEN + 2 * t->RECLEN;
    auto p = ChildProbe(path, 0, 0);
    EXPECT_TRUE(p.locked);
    EXPECT_EQ(p.start, rpos);
    EXPECT_EQ(p.len, 1);
    // Each lock is released before the next kind is taken, since a file object holds one range at
    // a time.
    t->XbLockOff();
    ASSERT_TRUE(t->XbFLock());
    p = ChildProbe(path, 0, 0);
    EXPECT_EQ(p.start, c.fpos);
    EXPECT_EQ(p.len, c.flen);
    t->XbLockOff();
    ASSERT_TRUE(t->XbLockAppend());
    p = ChildProbe(path, 0, 0);
    EXPECT_EQ(p.start, c.apos);
    EXPECT_EQ(p.len, 1);
    t->XbUnLockAppend();
    EXPECT_FALSE(ChildProbe(path, 0, 0).locked);
  }
  ScratchDir dir;
  const std::string path = dir / "t.dbf";
  WriteBytes(path, MakeDbf(0x03, kFields, {Rec("A", "")}));
  auto t = Table(path, true);
  ASSERT_TRUE(t->XbLockFullFile());
  auto p = ChildProbe(path, 0, 0);
  EXPECT_EQ(p.start, 0);
  EXPECT_EQ(p.len, 0x7FFFFFFF);
  t->XbLockOff();
  // A value outside the known protocols makes the lock call return false and places no lock.
  t->DFLOCKSTYLE = static_cast<XBSETLOKPROTOCOL>(7);
  EXPECT_FALSE(t->XbRLock());
  EXPECT_FALSE(ChildProbe(path, 0, 0).locked);
}

// Logs the overridden calls, then does the inherited work.
class LoggingTable : public XBO_dBaseDBF {
 public:
  using XBO_dBaseDBF::XBO_dBaseDBF;
  std::vector<std::string> log;
  int32_t XbRead(int64_t BLK, void* DAT, uint32_t LEN) override {
    log.push_back("read " + std::to_string(LEN));
    return XBO_dBaseDBF::XbRead(BLK, DAT, LEN);
  }
  bool XbDBFEvent(DBFILEEVENT EVENT, int32_t ACTION) override {
    log.push_back("event " + std::to_string(EVENT) + " " + std::to_string(ACTION));
    return XBO_dBaseDBF::XbDBFEvent(EVENT, ACTION);
  }
  void XbSetLockProtocol(XBSETLOKPROTOCOL P) override {
    log.push_back("protocol " + std::to_string(P));
    XBO_dBaseDBF::XbSetLockProtocol(P);
  }
};

TEST(DbfTable, OverridesReachTheTable) {
  ScratchDir dir;
  const std::string path = dir / "t.dbf";
  WriteBytes(path, MakeDbf(0x03, kFields, {Rec("A", ""), Rec("B", "")}));
  auto t = XbOpenTable<LoggingTable>(path, "", true, false);
  // The overrides are already reached while the table is being opened, so these calls come after
  // construction; a base constructor would not call them.
  ASSERT_GE(t->log.size(), 2u);
  EXPECT_EQ(t->log.front(), "protocol 0");
  EXPECT_EQ(t->log.back(), "event 2 0");
  t->XbGetRec(1);
  t->log.clear();
  t->XbGetRec(NEXT_RECORD);
  // The first event carries the movement code, the last one the record number it led to, with one
  // read of the whole record between them.
  EXPECT_EQ(t->log, (std::vector<std::string>{"event 4 -1", "read 16", "event 6 2"}));
  t->log.clear();
  t->XbPutRec(2);
  // A write is framed by events in the same way and does not go through XbRead. An append passes 0
  // in place of a record number.
  EXPECT_EQ(t->log, (std::vector<std::string>{"event 5 2", "event 7 2"}));
  t->log.clear();
  t->XbAppend();
  EXPECT_EQ(t->log, (std::vector<std::string>{"event 5 0", "event 7 0"}));
  t->log.clear();
  t->XbFlush();
  EXPECT_EQ(t->log, (std::vector<std::string>{"event 8 3"}));
}

TEST(DbfTable, EncipheredTables) {
  ScratchDir dir;
  const std::string path = dir / "t.dbf";
  const std::vector<FieldDef> fields = {{"NAME", 'C', 10, 0}, {"CODE", 'C', 4, 0}};
  const std::string same = " SAME      AB12", fresh = " NEW       CD34";
  auto bytes = MakeDbf(0x03, fields, {same, same});
  EncipherDbf(bytes, "k");
  WriteBytes(path, bytes);
  // A missing password and a wrong one give different messages, and both are found while opening,
  // before any record is read.
  EXPECT_EQ(ErrorOf([&] { Table(path, false, ""); }), "EZivazadEncryption: No Password for encrypted file " + path);
  EXPECT_EQ(ErrorOf([&] { Table(path, false, "j"); }), "EZivazadEncryption: Invalid Password for encrypted file " + path);
  {
    auto t = Table(path, false, "k");
    t->XbGetRec(1);
    EXPECT_EQ(Current(*t), same);
    std::memcpy(t->CURRECORD, fresh.data(), 15);
    t->XbAppend();
    const auto b = ReadBytes(path);
    const size_t h = static_cast<size_t>(t->HEADLEN);
    // Holds because each record is enciphered as a unit of its own, with nothing depending on its
    // position.
    EXPECT_EQ(Str(b, h, 15), Str(b, h + 15, 15));  // equal records, equal bytes
    std::string stored = Str(b, h + 30, 15);
    // A fourth argument of 0 deciphers, where EncipherDbf passes 1. The third record starts 2 * 15
    // = 30 bytes behind the header.
    DBEncryption("k", stored.data(), stored.data(), 0, 15);
    EXPECT_EQ(stored, fresh);
    EXPECT_EQ(b.back(), 0x1A);
    t->XbGetRec(3);
    EXPECT_EQ(Current(*t), fresh);
  }
  // The opposite mismatch is an error too: a password given for a plain table.
  WriteBytes(dir / "p.dbf", MakeDbf(0x03, kFields, {}));
  EXPECT_EQ(ErrorOf([&] { Table(dir / "p.dbf", false, "k"); }),
            "EZivazadEncryption: A Password is included for unencrypted file " + (dir / "p.dbf"));
}

TEST(DbfTable, RenameTakesTheMemoFileAlong) {
  ScratchDir dir;
  WriteBytes(dir / "m.dbf", MakeDbf(0x83, {{"NOTE", 'M', 10, 0}}, {}));
  WriteBytes(dir / "m.dbt", NewMemoDb3());
  auto t = Table(dir / "m.dbf", true);
  EXPECT_TRUE(t->XbRename(dir / "customers.dbf"));
  EXPECT_EQ(t->DFFILENAME, dir / "customers.dbf");
  EXPECT_FALSE(t->DFCLOSED);
  EXPECT_TRUE(ReadBytes(dir / "m.dbf").empty());
  const auto memo = ReadBytes(dir / "customers.dbt");
  ASSERT_EQ(memo.size(), 513u);
  // The memo file's header holds the first eight characters of the table's name, so renaming has
  // to rewrite it as well: "customers" is cut to "customer".
  EXPECT_EQ(Str(memo, 8, 8), "customer");
  // Shows that the renamed table is open for writing and not merely marked so.
  t->XbAppend();
  t->XbGetRec(1);
  EXPECT_FALSE(t->FILE_EOF);
}

TEST(DbfTable, MemoObjectFollowsTheVersionAndTheProtocol) {
  ScratchDir dir;
  WriteBytes(dir / "m.dbf", MakeDbf(0x83, {{"NOTE", 'M', 10, 0}}, {}));
  WriteBytes(dir / "m.dbt", NewMemoDb3());
  auto t = Table(dir / "m.dbf", true);
  XBobjMemo* memo = t->XbMemo();
  ASSERT_NE(memo, nullptr);
  t->XbSetLockProtocol(DB4LOCK);
  // The protocol is passed on to the memo object, so that the table and its memo file lock by the
  // same rules.
  EXPECT_EQ(memo->DFLOCKSTYLE, DB4LOCK);
  WriteBytes(dir / "n.dbf", MakeDbf(0x03, kFields, {}));
  EXPECT_EQ(Table(dir / "n.dbf")->XbMemo(), nullptr);
  WriteBytes(dir / "v.dbf", MakeDbf(0x30, kFields, {}));
  EXPECT_EQ(Table(dir / "v.dbf")->XbMemo(), nullptr);  // no memo flag
}

}  // namespace
}  // namespace vantrel::dbf_table_test
