// Memo files against independent tools: python3-dbf and the Perl XBase
// module make tables with memos that our memo objects read; our memo
// objects rewrite and add memos in copies that python3-dbfread and the Perl
// module read back.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "interop_peers.h"
#include "memo_fixtures.h"
#include "xbase/memo_file.h"
#include "xbase/xb_tools.h"

namespace vantrel::memo_interop_test {
namespace {

using namespace xbtest;

// Checks memo reading and writing in both directions, with the Perl and Python peers standing on
// the other side. The peers' "make" commands fill a scratch directory with tables whose four
// records hold these texts. A memo object reads them back, using block numbers that FindNote and
// BlockOf take from the raw table bytes. A second memo object then rewrites three memos in a copy,
// PutBlock stores the resulting block numbers in the table, and the peers list the copy for
// comparison.
std::vector<std::string> Texts(size_t fill) {
  std::string longText;
  for (int i = 0; i < 1500; ++i) longText += static_cast<char>('A' + i % 26);
  return {"", "hello", std::string(fill, 'x'), longText};
}

// The memo field NOTE of a table: where it lies in each record.
struct MemoField {
  size_t headLen = 0, recLen = 0, offset = 0, length = 0;
  uint32_t count = 0;
};

// Steps through the 32-byte field descriptors until the 0x0D end mark, adding up the field lengths
// to find where NOTE starts in a record. Without a NOTE field, offset and length stay 0.
MemoField FindNote(const std::vector<uint8_t>& dbf) {
  MemoField f;
  f.count = XbGetLE32(&dbf[4]);
  f.headLen = XbGetLE16(&dbf[8]);
  f.recLen = XbGetLE16(&dbf[10]);
  // Starts at 1 because byte 0 of a record is the deletion flag.
  size_t offset = 1;
  for (size_t at = 32; at + 32 <= dbf.size() && dbf[at] != 0x0D; at += 32) {
    const std::string name(reinterpret_cast<const char*>(&dbf[at]));
    if (name == "NOTE") {
      f.offset = offset;
      f.length = dbf[at + 16];
    }
    offset += dbf[at + 16];
  }
  return f;
}

int32_t BlockOf(const std::vector<uint8_t>& dbf, const MemoField& f, uint32_t rec) {
  const size_t at = f.headLen + rec * f.recLen + f.offset;
  // A four-byte field holds a binary number; a wider one holds decimal text, where blanks give 0
  // through atoi.
  if (f.length == 4) return static_cast<int32_t>(XbGetLE32(&dbf[at]));
  return std::atoi(std::string(dbf.begin() + static_cast<std::ptrdiff_t>(at),
                               dbf.begin() + static_cast<std::ptrdiff_t>(at + f.length))
                       .c_str());
}

void PutBlock(std::vector<uint8_t>& dbf, const MemoField& f, uint32_t rec, int32_t blk) {
  const size_t at = f.headLen + rec * f.recLen + f.offset;
  if (f.length == 4) {
    XbPutLE32(&dbf[at], static_cast<uint32_t>(blk));
    return;
  }
  std::string digits = blk == 0 ? std::string() : std::to_string(blk);
  // Right-justifies the number. The digits must fit in the field, since the subtraction is
  // unsigned; block 0 becomes all blanks.
  digits = std::string(f.length - digits.size(), ' ') + digits;
  std::copy(digits.begin(), digits.end(), dbf.begin() + static_cast<std::ptrdiff_t>(at));
}

struct PeerTable {
  const char* name;
  uint8_t version;  // the memo kind we open it as
  const char* memoExt;
  size_t fill;
  bool dbfread;  // python3-dbfread reads it exactly
  bool perl;
};

const PeerTable kTables[] = {
    {"p3", 0x83, ".dbt", 510, true, true},
    {"pf", 0xF5, ".fpt", 120, true, false},
    {"x3", 0x83, ".dbt", 510, true, true},
    {"x4", 0x8B, ".dbt", 504, false, true},
};

TEST(MemoInterop, PeerMadeMemosReadExactlyAndOurWritesReadBack) {
  if (!PeersPresent()) GTEST_SKIP() << "python3-dbf, python3-dbfread or libdbd-xbase-perl missing";
  ScratchDir dir;
  ASSERT_EQ(std::system(("/usr/bin/python3 " + kTools + "xbase_memo_peer.py make " + dir.path()).c_str()), 0);
  ASSERT_EQ(std::system(("/usr/bin/perl " + kTools + "xbase_memo_peer.pl make " + dir.path()).c_str()), 0);
  for (const auto& t : kTables) {
    SCOPED_TRACE(t.name);
    const auto texts = Texts(t.fill);
    const std::string table = dir / (std::string(t.name) + ".dbf");
    auto dbf = ReadBytes(table);
    const MemoField f = FindNote(dbf);
    // Stops here on a wrong count, because the record number indexes texts below.
    ASSERT_EQ(f.count, texts.size());
    {
      auto memo = XbOpenMemo(nullptr, table, "", false, true, t.version);
      for (uint32_t r = 0; r < f.count; ++r) {
        std::string buf(4000, '\0');
        // Goes in as the buffer's capacity and is used afterwards as the memo's length; the
        // longest text, 1500 bytes, fits.
        int32_t cb = 4000;
        memo->moMemoRead(buf.data(), BlockOf(dbf, f, r), cb);
        buf.resize(static_cast<size_t>(cb));
        EXPECT_EQ(buf, texts[r]) << "record " << r;
      }
    }
    // Our writes in a copy.
    const std::string copy = dir / (std::string("c_") + t.name + ".dbf");
    // Only the memo file is copied now. The table follows once its new block numbers are known.
    WriteBytes(dir / (std::string("c_") + t.name + t.memoExt), ReadBytes(dir / (std::string(t.name) + t.memoExt)));
    // Record 3 keeps its text, so damage to a neighbouring memo would show.
    std::vector<std::string> expect = texts;
    expect[0] = "added by us";
    expect[1] = std::string(700, 'n');
    expect[2] = "short";
    {
      auto memo = XbOpenMemo(nullptr, copy, "", true, false, t.version);
      for (uint32_t r = 0; r < 3; ++r) {
        int32_t blk = BlockOf(dbf, f, r);
        int32_t cb = static_cast<int32_t>(expect[r].size());
        memo->moMemoWrite(expect[r].data(), blk, cb);
        // Stores whatever block the write left in blk, as a memo that grew may have moved.
        PutBlock(dbf, f, r, blk);
      }
    }
    if (t.version == 0x8B) dbf[0] = 0x8B;
    WriteBytes(copy, dbf);
    std::vector<std::string> hex;
    // Hex keeps each memo on one line whatever bytes it holds.
    for (const auto& e : expect) hex.push_back(Hex(e));
    if (t.dbfread) {
      EXPECT_EQ(Lines("/usr/bin/python3 " + kTools + "xbase_memo_peer.py read " + copy), hex);
    }
    if (t.perl) {
      EXPECT_EQ(Lines("/usr/bin/perl " + kTools + "xbase_memo_peer.pl read " + copy), hex);
    }
  }
}

}  // namespace
}  // namespace vantrel::memo_interop_test
