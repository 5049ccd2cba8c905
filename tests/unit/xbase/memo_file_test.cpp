// Memo files: placement, reads, rewrites, enciphering, the memo lock,
// renaming, and refusal of damaged files.
#include "xbase/memo_file.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "memo_fixtures.h"
#include "xbase/xb_errors.h"

namespace vantrel::memo_file_test {
namespace {

using namespace xbtest;

// Runs f and hands back the message of an EZivazadError; an exception of another type passes
// through and fails the test. The fixed text for the no-throw case makes a comparison with an
// expected message fail visibly.
std::string ErrorOf(const std::function<void()>& f) {
  try {
    f();
  } catch (const EZivazadError& e) {
    return e.Message();
  }
  return "<no error>";
}

std::unique_ptr<XBobjMemo> Open(const std::string& table, MemoKind k, const std::string& pw = "", bool rw = true,
                                bool shared = false) {
  return XbOpenMemo(nullptr, table, pw, rw, shared, VersionOf(k));
}

// Both blk and cb are local copies here, so a caller learns where the memo ended up only from the
// returned block number, which may differ from the one passed in.
int32_t Write(XBobjMemo& m, const std::string& data, int32_t blk = 0) {
  int32_t cb = static_cast<int32_t>(data.size());
  return m.moMemoWrite(data.data(), blk, cb);
}

// cb goes in as the room in the buffer and comes back as the number of bytes delivered, to which
// the string is then cut. The default room exceeds the longest memo read in these tests, so only
// an explicit smaller room truncates.
std::string Read(XBobjMemo& m, int32_t blk, int32_t room = 100000) {
  std::string buf(static_cast<size_t>(room), '\0');
  int32_t cb = room;
  m.moMemoRead(buf.data(), blk, cb);
  buf.resize(static_cast<size_t>(cb));
  return buf;
}

// Takes ints so that characters, numbers and bytes already read from a file can be mixed in one
// list; each is cut to its low eight bits.
std::vector<uint8_t> Bytes(std::initializer_list<int> l) {
  std::vector<uint8_t> v;
  for (int x : l) v.push_back(static_cast<uint8_t>(x));
  return v;
}

// In each kind the first memo lands at byte 512: block 1 of 512 bytes, or block 8 of 64 bytes for
// FoxPro. Space used counts the 8-byte block header where there is one (8 + 5 = 13), but not the
// two 0x1A terminators of dBase III, which gives 5.
TEST(MemoFile, FirstMemoOfEachKindIsByteExact) {
  struct Case {
    MemoKind kind;
    int32_t block;
    size_t at;
    std::vector<uint8_t> head;
    size_t fileSize;
    int32_t spaceUsed;
  } cases[] = {
      {MemoKind::Db3, 1, 512, Bytes({'h', 'e', 'l', 'l', 'o', 0x1A, 0x1A}), 1024, 5},
      {MemoKind::Db4, 1, 512, Bytes({0xFF, 0xFF, 8, 0, 13, 0, 0, 0, 'h', 'e', 'l', 'l', 'o'}), 1024, 13},
      {MemoKind::Fox, 8, 512, Bytes({0, 0, 0, 1, 0, 0, 0, 5, 'h', 'e', 'l', 'l', 'o'}), 576, 13},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(ExtOf(c.kind));
    ScratchDir dir;
    const std::string table = NewMemoFile(dir, c.kind);
    auto m = Open(table, c.kind);
    EXPECT_EQ(Write(*m, "hello"), c.block);
    const auto bytes = ReadBytes(dir / (std::string("t") + ExtOf(c.kind)));
    ASSERT_EQ(bytes.size(), c.fileSize);
    EXPECT_EQ(std::vector<uint8_t>(bytes.begin() + static_cast<std::ptrdiff_t>(c.at),
                                   bytes.begin() + static_cast<std::ptrdiff_t>(c.at + c.head.size())),
              c.head);
    // The rest of the memo's last block must be zero up to the end of the file.
    for (size_t i = c.at + c.head.size(); i < bytes.size(); ++i) ASSERT_EQ(bytes[i], 0) << i;
    // The header starts with the next free block. FoxPro stores it high byte first, so 8 + 1 shows
    // up in byte 3; the dBase kinds store it low byte first, so 1 + 1 shows up in byte 0.
    if (c.kind == MemoKind::Fox) {
      EXPECT_EQ(Bytes({bytes[0], bytes[1], bytes[2], bytes[3]}), Bytes({0, 0, 0, 9}));
    } else {
      EXPECT_EQ(bytes[0], 2);
      EXPECT_EQ(bytes[1], 0);
    }
    EXPECT_EQ(m->moMemoSize(c.block), 5);
    int32_t used = 0;
    m->moMemoSpaceUsed(c.block, used);
    EXPECT_EQ(used, c.spaceUsed);
    EXPECT_EQ(Read(*m, c.block), "hello");
  }
}

// Each pair of lengths sits on either side of a block boundary. Plain dBase III adds two
// terminators (510 + 2 = 512), a password adds a 4-byte length prefix as well (506 + 4 + 2 = 512),
// dBase IV adds an 8-byte header (504 + 8 = 512), and FoxPro adds 8 bytes to blocks of 64 (56 + 8
// = 64).
TEST(MemoFile, BlocksUsedByDataLength) {
  struct Case {
    MemoKind kind;
    std::string pw;
    int32_t length;
    uint32_t blocks;
  } cases[] = {
      {MemoKind::Db3, "", 510, 1}, {MemoKind::Db3, "", 511, 2},  {MemoKind::Db3, "k", 506, 1},
      {MemoKind::Db3, "k", 507, 2}, {MemoKind::Db4, "", 504, 1}, {MemoKind::Db4, "", 505, 2},
      {MemoKind::Fox, "", 56, 1},  {MemoKind::Fox, "", 57, 2},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(::testing::Message() << ExtOf(c.kind) << " " << c.pw << " " << c.length);
    ScratchDir dir;
    auto m = Open(NewMemoFile(dir, c.kind), c.kind, c.pw);
    const std::string data(static_cast<size_t>(c.length), 'x');
    const int32_t blk = Write(*m, data);
    // Checked before the second write below, since this field describes the latest write.
    EXPECT_EQ(m->MEMOBLOKSUSED, c.blocks);
    EXPECT_EQ(Read(*m, blk), data);
    // The next memo starts right behind.
    EXPECT_EQ(Write(*m, "y"), blk + static_cast<int32_t>(c.blocks));
  }
}

TEST(MemoFile, Db3RewritesStayOrGrowTheFile) {
  ScratchDir dir;
  const std::string table = NewMemoFile(dir, MemoKind::Db3);
  auto m = Open(table, MemoKind::Db3);
  int32_t blk = Write(*m, "hello");
  ASSERT_EQ(blk, 1);
  // 500 bytes and two terminators still fit into the one block the memo owns, so it stays in
  // place.
  EXPECT_EQ(Write(*m, std::string(500, 'a'), blk), 1);
  EXPECT_EQ(Write(*m, std::string(600, 'b'), blk), 2);
  const auto bytes = ReadBytes(dir / "t.dbt");
  // The 600-byte memo needs 602 bytes, hence blocks 2 and 3, which leaves 4 as the next free
  // block.
  EXPECT_EQ(bytes[0], 4);
  EXPECT_EQ(Write(*m, "c"), 4);  // block 1 is never reused
  EXPECT_EQ(Read(*m, 2), std::string(600, 'b'));
}

// Reads four bytes, low byte first; the caller must make sure that at + 3 is inside the vector.
// The top byte is widened to unsigned before the shift, because shifting it as an int could run
// into the sign bit.
uint32_t Le32(const std::vector<uint8_t>& b, size_t at) {
  return b[at] | (b[at + 1] << 8) | (b[at + 2] << 16) | (static_cast<uint32_t>(b[at + 3]) << 24);
}

TEST(MemoFile, Db4ReleasesAndReusesFreeRuns) {
  ScratchDir dir;
  const std::string table = NewMemoFile(dir, MemoKind::Db4);
  auto m = Open(table, MemoKind::Db4);
  EXPECT_EQ(ReadBytes(dir / "t.dbt").size(), 512u);  // padded at open
  int32_t blk = Write(*m, "hello");
  ASSERT_EQ(blk, 1);
  // 600 bytes plus the 8-byte header need two blocks. Block 1 is too small, so the memo moves to
  // blocks 2 and 3 and block 1 is released into the free chain.
  EXPECT_EQ(Write(*m, std::string(600, 'a'), blk), 2);
  auto bytes = ReadBytes(dir / "t.dbt");
  EXPECT_EQ(Le32(bytes, 0), 1u);    // the chain starts at block 1
  EXPECT_EQ(Le32(bytes, 512), 4u);  // next run
  EXPECT_EQ(Le32(bytes, 516), 1u);  // run length
  EXPECT_EQ(Write(*m, "hello"), 1);
  bytes = ReadBytes(dir / "t.dbt");
  // Reusing block 1 takes it off the chain, so the header now points at what block 1 named as
  // next: block 4, just past the last used one.
  EXPECT_EQ(Le32(bytes, 0), 4u);
  // Same size: same block.
  EXPECT_EQ(Write(*m, std::string(600, 'c'), 2), 2);
  EXPECT_EQ(Read(*m, 2), std::string(600, 'c'));
  EXPECT_EQ(Read(*m, 1), "hello");
}

// The file is built by hand so that the chain already has a head, block 20, before the release.
// Afterwards the header must point at 7, and block 7 must hold the old head and its own run
// length.
TEST(MemoFile, Db4ReleaseLinksTheRunAtTheHeadOfTheChain) {
  ScratchDir dir;
  auto bytes = NewMemoBytes(MemoKind::Db4);
  bytes.resize(21 * 512, 0);
  bytes[0] = 20;
  // A 3-block memo at block 7 (stored size 1100).
  bytes[7 * 512] = 0xFF;
  bytes[7 * 512 + 1] = 0xFF;
  bytes[7 * 512 + 2] = 8;
  // 1100 is stored low byte first as 76 and 4 (4 * 256 + 76). Divided into 512-byte blocks and
  // rounded up it gives the run length of 3 expected below.
  bytes[7 * 512 + 4] = 1100 & 0xFF;
  bytes[7 * 512 + 5] = 1100 >> 8;
  WriteBytes(dir / "t.dbt", bytes);
  auto m = Open(dir / "t.dbf", MemoKind::Db4);
  m->moMemoBlockRelease(7);
  bytes = ReadBytes(dir / "t.dbt");
  EXPECT_EQ(Le32(bytes, 7 * 512), 20u);
  EXPECT_EQ(Le32(bytes, 7 * 512 + 4), 3u);
  EXPECT_EQ(Le32(bytes, 0), 7u);
  EXPECT_EQ(Le32(bytes, 4), 0u);
}

// Even a one-byte memo that would fit into its old block gets a new one. Whoever holds the block
// number must therefore replace it with the returned one after each rewrite.
TEST(MemoFile, FoxRewritesAlwaysAppend) {
  ScratchDir dir;
  auto m = Open(NewMemoFile(dir, MemoKind::Fox), MemoKind::Fox);
  int32_t blk = Write(*m, "a");
  EXPECT_EQ(blk, 8);
  blk = Write(*m, "b", blk);
  EXPECT_EQ(blk, 9);
  blk = Write(*m, "c", blk);
  EXPECT_EQ(blk, 10);
  EXPECT_EQ(Read(*m, 10), "c");
}

TEST(MemoFile, ReadsAndEmptyWrites) {
  for (MemoKind k : {MemoKind::Db3, MemoKind::Db4, MemoKind::Fox}) {
    SCOPED_TRACE(ExtOf(k));
    ScratchDir dir;
    auto m = Open(NewMemoFile(dir, k), k);
    const int32_t blk = Write(*m, "hello world");
    // Room for 5 of the 11 bytes gives a shortened read, not an error.
    EXPECT_EQ(Read(*m, blk, 5), "hello");
    char buf[4] = {'x', 'x', 'x', 'x'};
    int32_t cb = 4;
    // Block 0 means that there is no memo: the read reports zero bytes and puts a zero at the
    // start of the buffer.
    m->moMemoRead(buf, 0, cb);
    EXPECT_EQ(cb, 0);
    EXPECT_EQ(buf[0], 0);
    const auto before = ReadBytes(dir / (std::string("t") + ExtOf(k)));
    int32_t zero = 0, none = 0;
    // Empty data with no existing block must neither allocate one nor touch the file.
    EXPECT_EQ(m->moMemoWrite("", none, zero), 0);
    EXPECT_EQ(ReadBytes(dir / (std::string("t") + ExtOf(k))), before);
    int32_t at = blk;
    // Emptying an existing memo is different: it leaves a block of length zero. In dBase III the
    // terminators then come first, and in dBase IV the stored size is 8, the header alone.
    m->moMemoWrite("", at, zero);
    EXPECT_EQ(m->moMemoSize(at), 0);
    const auto after = ReadBytes(dir / (std::string("t") + ExtOf(k)));
    const size_t off = static_cast<size_t>(at) * static_cast<size_t>(m->BYTESPERBLOK);
    if (k == MemoKind::Db3) {
      EXPECT_EQ(after[off], 0x1A);
      EXPECT_EQ(after[off + 1], 0x1A);
    }
    if (k == MemoKind::Db4) { EXPECT_EQ(Le32(after, off + 4), 8u); }
  }
}

// A plain dBase III memo stores no length, so its size comes from looking for 0x1A. Without one,
// the scan has to end at 65519 bytes or at the end of the file, whichever comes first.
TEST(MemoFile, Db3LengthScanStopsAtTheLimitAndAtTheEndOfTheFile) {
  ScratchDir dir;
  auto bytes = NewMemoBytes(MemoKind::Db3);
  bytes.resize(512);
  bytes.insert(bytes.end(), 70000, 'q');  // no 0x1A anywhere
  WriteBytes(dir / "t.dbt", bytes);
  auto m = Open(dir / "t.dbf", MemoKind::Db3);
  EXPECT_EQ(m->moMemoSize(1), 65519);
  EXPECT_EQ(Read(*m, 1), std::string(65519, 'q'));
  // The file is shortened while m stays open, so the second size is right only if it is worked out
  // from the file again. The 700 bytes also end in the middle of a block.
  bytes.resize(512 + 700);
  WriteBytes(dir / "t.dbt", bytes);
  EXPECT_EQ(m->moMemoSize(1), 700);
  EXPECT_EQ(Read(*m, 1), std::string(700, 'q'));
}

TEST(MemoFile, EncipheredMemos) {
  {
    ScratchDir dir;
    auto m = Open(NewMemoFile(dir, MemoKind::Db3), MemoKind::Db3, "k");
    const int32_t blk = Write(*m, "AB");
    const auto bytes = ReadBytes(dir / "t.dbt");
    // The length prefix (2, low byte first) and the terminators stay readable; only the text is
    // changed. Each byte is XORed with the key: 0x41 ^ 0x6B = 0x2A and 0x42 ^ 0x6B = 0x29.
    EXPECT_EQ(std::vector<uint8_t>(bytes.begin() + 512, bytes.begin() + 520),
              Bytes({2, 0, 0, 0, 0x2A, 0x29, 0x1A, 0x1A}));
    EXPECT_EQ(Read(*m, blk), "AB");
  }
  for (MemoKind k : {MemoKind::Db4, MemoKind::Fox}) {
    SCOPED_TRACE(ExtOf(k));
    ScratchDir dir;
    auto m = Open(NewMemoFile(dir, k), k, "k");
    const int32_t blk = Write(*m, "AB");
    const auto bytes = ReadBytes(dir / (std::string("t") + ExtOf(k)));
    const size_t off = static_cast<size_t>(blk) * static_cast<size_t>(m->BYTESPERBLOK);
    EXPECT_EQ(bytes[off + 8], 0x2A);
    EXPECT_EQ(bytes[off + 9], 0x29);
    EXPECT_EQ(m->moMemoSize(blk), 2);
    EXPECT_EQ(Read(*m, blk), "AB");
    // A different password raises no error; the read simply yields other text. It also shows that
    // the field is consulted at read time, not just at open.
    m->PASSWORDIN = "j";
    EXPECT_NE(Read(*m, blk), "AB");
  }
}

// The locked range depends on the protocol, not on the memo kind, so one dBase III file serves for
// all cases. Programs sharing a file exclude each other only if they lock the same bytes, so these
// offsets must not drift. They are 64-bit because 0xEFFFFFFE does not fit into a signed 32-bit
// value.
TEST(MemoFile, MemoLockRangesByProtocol) {
  struct Case {
    int protocol;  // -1: none set
    int64_t start, len;
  } cases[] = {{-1, 0, 1},
               {DEFAULT, 0x40000000, 1},
               {DB4LOCK, 0xEFFFFFFE, 2},
               {CLIPLOCK, 1000000000, 1},
               {FOXLOCK, 0x40000000, 1}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.protocol);
    ScratchDir dir;
    auto m = Open(NewMemoFile(dir, MemoKind::Db3), MemoKind::Db3, "", true, true);
    if (c.protocol >= 0) m->moSetLockProtocol(static_cast<XBSETLOKPROTOCOL>(c.protocol));
    ASSERT_TRUE(m->moMemoLock());
    const auto p = ChildProbe(dir / "t.dbt", 0, 0);  // length 0: to the end of any file
    EXPECT_TRUE(p.locked);
    EXPECT_EQ(p.start, c.start);
    EXPECT_EQ(p.len, c.len);
    m->XbForceUnlock();
    EXPECT_FALSE(ChildProbe(dir / "t.dbt", 0, 0).locked);
  }
}

// The sleep hook is a plain function pointer without a context argument, so the count has to live
// in a global that the test resets before each part.
int gMemoSleeps = 0;
void CountMemoSleep(int32_t) { ++gMemoSleeps; }

TEST(MemoFile, LockFailureWritesNothing) {
  ScratchDir dir;
  // Opened shared but read-only, and the lock attempt is expected to fail until the allowed time
  // is used up.
  auto m = Open(NewMemoFile(dir, MemoKind::Db3), MemoKind::Db3, "", false, true);
  m->DFACCESSMILISECONDS = 100;
  gMemoSleeps = 0;
  XbSetSleepHook(&CountMemoSleep);
  const auto before = ReadBytes(dir / "t.dbt");
  EXPECT_EQ(ErrorOf([&] { Write(*m, "x"); }), "Can not Lock file " + (dir / "t.dbt"));
  EXPECT_EQ(gMemoSleeps, 2);
  EXPECT_EQ(ReadBytes(dir / "t.dbt"), before);
  gMemoSleeps = 0;
  // With a delay of 0 the wait must still end: a limit of 5 gives five sleeps, so each round uses
  // up one unit of the limit.
  m->DFACCESSMSECDELAY = 0;
  m->DFACCESSMILISECONDS = 5;
  EXPECT_THROW(m->moMemoLock(), EZivazadError);
  EXPECT_EQ(gMemoSleeps, 5);
  // The hook is not tied to m and would otherwise stay set for later tests.
  XbSetSleepHook(nullptr);
}

TEST(MemoFile, RenameWritesTheTableNameIntoTheHeader) {
  for (MemoKind k : {MemoKind::Db3, MemoKind::Db4, MemoKind::Fox}) {
    SCOPED_TRACE(ExtOf(k));
    ScratchDir dir;
    auto m = Open(NewMemoFile(dir, k, "old"), k);
    const auto before = ReadBytes(dir / (std::string("old") + ExtOf(k)));
    // The target directory does not exist, so the rename fails. The old file must keep its bytes
    // and the object must stay open, since the next rename uses it.
    EXPECT_FALSE(m->moRename(dir / "missing/customers.dbf"));
    EXPECT_EQ(ReadBytes(dir / (std::string("old") + ExtOf(k))), before);
    EXPECT_FALSE(m->DFCLOSED);
    ASSERT_TRUE(m->moRename(dir / "customers.dbf"));
    const auto bytes = ReadBytes(dir / (std::string("customers") + ExtOf(k)));
    ASSERT_FALSE(bytes.empty());
    if (k == MemoKind::Fox) {
      EXPECT_EQ(bytes, before);
    } else {
      // The dBase headers hold the table name without extension from byte 8, cut to eight
      // characters, so "customers" becomes "customer" with a zero behind it. FoxPro files keep
      // their header unchanged.
      EXPECT_EQ(Str(bytes, 8, 8), "customer");
      EXPECT_EQ(bytes[16], 0);
    }
  }
}

TEST(MemoFile, DamagedFilesAreRefused) {
  // A null damage leaves the new file as it is, and the fault then lies in the block number asked
  // for. Damage is otherwise applied to the bytes before they are written and opened.
  struct Case {
    const char* what;
    MemoKind kind;
    std::function<void(std::vector<uint8_t>&)> damage;
    std::function<void(XBobjMemo&)> act;  // nullptr: the open fails
  };
  auto sizeOf = [](int32_t blk) { return [blk](XBobjMemo& m) { m.moMemoSize(blk); }; };
  // Stores "hello" through the real writer in a directory of its own and returns the resulting
  // bytes, so that a case can then spoil a single byte of a well-formed memo. For example, setting
  // byte 6 of a dBase IV block to 1 turns the stored size 13 into 65549, far past the end of a
  // 1024-byte file.
  auto validMemo = [](MemoKind k) {
    return [k](std::vector<uint8_t>& b) {
      ScratchDir d;
      WriteBytes(d / (std::string("t") + ExtOf(k)), b);
      auto m = XbOpenMemo(nullptr, d / "t.dbf", "", true, false, VersionOf(k));
      int32_t blk = 0, cb = 5;
      m->moMemoWrite("hello", blk, cb);
      m.reset();
      b = ReadBytes(d / (std::string("t") + ExtOf(k)));
    };
  };
  const Case cases[] = {
      {"block beyond the end", MemoKind::Db3, nullptr, sizeOf(5)},
      {"negative block", MemoKind::Db4, nullptr, sizeOf(-1)},
      {"dBase IV block without FF FF", MemoKind::Db4,
       [&](std::vector<uint8_t>& b) { validMemo(MemoKind::Db4)(b); b[512] = 0; }, sizeOf(1)},
      {"FoxPro block type 2", MemoKind::Fox,
       [&](std::vector<uint8_t>& b) { validMemo(MemoKind::Fox)(b); b[512 + 3] = 2; }, sizeOf(8)},
      {"dBase IV stored size below 8", MemoKind::Db4,
       [&](std::vector<uint8_t>& b) { validMemo(MemoKind::Db4)(b); b[512 + 4] = 7; }, sizeOf(1)},
      {"dBase IV stored size past the end", MemoKind::Db4,
       [&](std::vector<uint8_t>& b) { validMemo(MemoKind::Db4)(b); b[512 + 6] = 1; }, sizeOf(1)},
      {"FoxPro length past the end", MemoKind::Fox,
       [&](std::vector<uint8_t>& b) { validMemo(MemoKind::Fox)(b); b[512 + 6] = 1; },
       [](XBobjMemo& m) { std::string buf(100, 0); int32_t cb = 100; m.moMemoRead(buf.data(), 8, cb); }},
      {"dBase III length prefix past the end", MemoKind::Db3,
       [](std::vector<uint8_t>& b) { b.resize(1024, 0); b[512 + 2] = 1; },
       [](XBobjMemo& m) { m.PASSWORDIN = "k"; m.moMemoSize(1); }},
      {"dBase IV block size 0", MemoKind::Db4, [](std::vector<uint8_t>& b) { b[21] = 0; }, nullptr},
      {"dBase IV negative block size", MemoKind::Db4, [](std::vector<uint8_t>& b) { b[23] = 0x80; }, nullptr},
      {"FoxPro block size 0", MemoKind::Fox, [](std::vector<uint8_t>& b) { b[7] = 0; }, nullptr},
      {"dBase IV shorter than its header", MemoKind::Db4, [](std::vector<uint8_t>& b) { b.resize(20); }, nullptr},
      {"FoxPro shorter than its header", MemoKind::Fox, [](std::vector<uint8_t>& b) { b.resize(6); }, nullptr},
      {"dBase IV free chain in a loop", MemoKind::Db4,
       [](std::vector<uint8_t>& b) {
         // Blocks 2 and 3 name each other as next, each one block long. The write needs 608 bytes,
         // so neither run fits, and a search that did not notice the loop would never end.
         b.resize(4 * 512, 0);
         b[0] = 2;
         b[2 * 512] = 3;      // 2 -> 3
         b[2 * 512 + 4] = 1;  // length 1
         b[3 * 512] = 2;      // 3 -> 2
         b[3 * 512 + 4] = 1;
       },
       [](XBobjMemo& m) { int32_t blk = 0, cb = 600; std::string d(600, 'x'); m.moMemoWrite(d.data(), blk, cb); }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    ScratchDir dir;
    auto bytes = NewMemoBytes(c.kind);
    if (c.kind == MemoKind::Db4) {
      bytes.resize(512, 0);
    }
    if (c.damage) c.damage(bytes);
    const std::string file = dir / (std::string("t") + ExtOf(c.kind));
    WriteBytes(file, bytes);
    std::string err;
    try {
      auto m = Open(dir / "t.dbf", c.kind);
      // Reached only when the open succeeded, which is already a failure for the cases without an
      // act.
      ASSERT_TRUE(c.act) << "opened";
      c.act(*m);
    } catch (const EZivazadError& e) {
      err = e.Message();
    }
    EXPECT_EQ(err, "Memo record is bad in " + file);
    // The loop has to be noticed before anything is written, so the file must still be byte for
    // byte the same.
    if (std::string(c.what) == "dBase IV free chain in a loop") { EXPECT_EQ(ReadBytes(file), bytes); }
  }
}

// A read-write open pads this 24-byte header to a full 512-byte block; a read-only one must leave
// the file alone and still get the block size.
TEST(MemoFile, Db4NewFileOpensReadOnlyWithoutPadding) {
  ScratchDir dir;
  const std::string table = NewMemoFile(dir, MemoKind::Db4);
  auto m = Open(table, MemoKind::Db4, "", false, false);
  EXPECT_EQ(m->BYTESPERBLOK, 512);
  EXPECT_EQ(ReadBytes(dir / "t.dbt").size(), 24u);
  // The message names the memo file derived from the table name, not the table passed in.
  EXPECT_EQ(ErrorOf([&] { Open(dir / "none.dbf", MemoKind::Db3); }), "File " + (dir / "none.dbt") + " could not be found");
}

}  // namespace
}  // namespace vantrel::memo_file_test
