// Memory indexes: one CDX tag in memory pages, built through the table's
// navigation; page transfers, the one-tag rule and enciphered tables.
#include "xbase/memory_index.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "dbf_fixtures.h"
#include "xb_test_env.h"
#include "xbase/cdx_tag.h"
#include "xbase/dbf_fields.h"
#include "xbase/xb_errors.h"

namespace vantrel::memory_index_test {
namespace {

using xbtest::ScratchDir;
using Walked = std::vector<std::pair<std::string, int32_t>>;

// Builds an index tag in memory from a small table on disk and checks it at two levels, raw pages
// and key order. Table() writes and opens a DBF, AddTag reads its records to fill the pages, and
// Walk lists the keys with their record numbers. The index works through a plain pointer to the
// table, so the tests declare the table first and it is destroyed last. The last test exercises
// the page buffer alone.
std::unique_ptr<XBO_dBaseFld> Table(const ScratchDir& dir, const std::vector<std::string>& names,
                                    const std::string& password = "") {
  std::vector<std::string> recs;
  for (size_t i = 0; i < names.size(); ++i) {
    char q[16];
    // QTY runs against the record number: three names get 3.00, 2.00 and 1.00.
    std::snprintf(q, sizeof q, "%8.2f", static_cast<double>(names.size() - i));
    std::string n = names[i];
    // Pads or cuts to the field width, so a record is 1 + 10 + 8 = 19 bytes.
    n.resize(10, ' ');
    recs.push_back(" " + n + q);
  }
  auto bytes = xbtest::MakeDbf(0x03, {{"NAME", 'C', 10, 0}, {"QTY", 'N', 8, 2}}, recs);
  if (!password.empty()) xbtest::EncipherDbf(bytes, password);
  xbtest::WriteBytes(dir / "T.DBF", bytes);
  auto t = std::make_unique<XBO_dBaseFld>(dir / "T.DBF", password, true, false);
  t->XbOpen();
  return t;
}

Walked Walk(XBobjIndexTag* tag) {
  Walked r;
  tag->TagOpen(0);
  // KeyRead gives 0 past the last key. The size limit ends the loop if the pages ever link in a
  // circle.
  for (int32_t rec = tag->KeyRead(TOP_RECORD); rec != 0 && r.size() < 100000; rec = tag->KeyRead(NEXT_RECORD))
    r.emplace_back(tag->CurKeyInfo.GetString(), rec);
  tag->TagClose();
  return r;
}

TEST(MemoryIndex, PagesOfANewTag) {
  ScratchDir dir;
  auto t = Table(dir, {"c", "a", "b"});
  XBobjMIXFile m(t.get(), "order");
  EXPECT_EQ(m.IndexName, "ORDER");
  EXPECT_TRUE(m.CreateOK);
  EXPECT_TRUE(m.KeyWithRec);
  ASSERT_TRUE(m.AddTag("NAME", "NAME", "", true, false));
  // The header covers two 512-byte pages and the root needs at least one more.
  ASSERT_GE(m.PageCount(), 3);
  uint8_t page[1024];
  EXPECT_TRUE(m.PageRead(0, page, 1024));   // the header
  EXPECT_FALSE(m.PageRead(1, page, 512));   // its second page holds nothing
  // Page numbers start at 0, so the count itself is the first number out of range.
  EXPECT_FALSE(m.PageRead(m.PageCount(), page, 512));
  EXPECT_FALSE(m.PageRead(-1, page, 512));
  EXPECT_FALSE(m.PageWrite(m.PageCount(), page, 512));
  const int32_t root = m.TagByNumber(0)->RootBlock;
  ASSERT_TRUE(m.PageRead(root, page, 512));
  EXPECT_EQ(page[0], 3);  // a root leaf
  EXPECT_EQ(Walk(m.TagByNumber(0)), (Walked{{"a", 2}, {"b", 3}, {"c", 1}}));
  XBobjIndexKeyData k(0);
  k.PutString("b");
  // Makes the search compare the key alone; "b" is in record 3.
  k.Tag = IgnoreRecNum;
  EXPECT_EQ(m.TagByNumber(0)->KeyFind(&k), 3);
}

TEST(MemoryIndex, OneTagPerObject) {
  ScratchDir dir;
  auto t = Table(dir, {"c", "a", "b"});
  XBobjMIXFile m(t.get(), "order");
  ASSERT_TRUE(m.AddTag("NAME", "NAME", "", true, false));
  const int64_t pages = m.PageCount();
  EXPECT_FALSE(m.AddTag("QTY", "QTY", "", true, false));
  EXPECT_EQ(m.TagCount(), 1);
  // A refused second tag must not leave pages behind.
  EXPECT_EQ(m.PageCount(), pages);
  EXPECT_EQ(Walk(m.TagByNumber(0)), (Walked{{"a", 2}, {"b", 3}, {"c", 1}}));
}

TEST(MemoryIndex, EmptyTableAndManyRecords) {
  {
    ScratchDir dir;
    auto t = Table(dir, {});
    XBobjMIXFile m(t.get(), "e");
    ASSERT_TRUE(m.AddTag("NAME", "NAME", "", true, false));
    uint8_t page[512];
    ASSERT_TRUE(m.PageRead(m.TagByNumber(0)->RootBlock, page, 512));
    EXPECT_EQ(page[0], 3);
    EXPECT_EQ(page[2], 0);
    // An empty leaf has 512 - 24 = 488 free bytes, the 24 being its header.
    EXPECT_EQ(page[12] | (page[13] << 8), 488);
    EXPECT_TRUE(Walk(m.TagByNumber(0)).empty());
  }
  ScratchDir dir;
  std::vector<std::string> names;
  char b[16];
  for (int i = 0; i < 2000; ++i) {
    // 7919 and 2000 share no factor, so each number from 0 to 1999 comes up once, in scrambled
    // order: i = 1 gives N01919.
    std::snprintf(b, sizeof b, "N%05d", (i * 7919) % 2000);
    names.push_back(b);
  }
  auto t = Table(dir, names);
  XBobjMIXFile m(t.get(), "big");
  ASSERT_TRUE(m.AddTag("QTY", "QTY", "", false, false));
  const auto w = Walk(m.TagByNumber(0));
  // Record 1 holds QTY 2000.00 and record 2000 holds 1.00, so descending order is plain record
  // order.
  ASSERT_EQ(w.size(), 2000u);
  // QTY counts down with the record number; descending reads give 1 first.
  for (size_t i = 0; i < w.size(); ++i) ASSERT_EQ(w[i].second, static_cast<int32_t>(i) + 1);
}

TEST(MemoryIndex, EncipheredTableKeepsPlainPages) {
  ScratchDir dir;
  auto t = Table(dir, {"b", "a"}, "secret");
  XBobjMIXFile m(t.get(), "x");
  ASSERT_TRUE(m.AddTag("NAME", "NAME", "", true, false));
  uint8_t page[1024];
  ASSERT_TRUE(m.PageRead(0, page, 1024));
  // The key expression sits at byte 512 of the header, readable although the table is enciphered.
  // The explicit length 5 brings the closing zero into the comparison.
  EXPECT_EQ(std::string(reinterpret_cast<char*>(page) + 512, 5), std::string("NAME\0", 5));
  EXPECT_EQ(Walk(m.TagByNumber(0)), (Walked{{"a", 2}, {"b", 1}}));
}

TEST(MemoryIndex, BufferTransfers) {
  XBobjMemBufr b;
  uint8_t in[8] = {1, 2, 3, 4, 5, 6, 7, 8}, out[8] = {};
  EXPECT_FALSE(b.GETFROMBUFFER(out, 1));
  EXPECT_TRUE(b.PUTINBUFFER(in, 8));
  EXPECT_TRUE(b.PUTINBUFFER(in + 4, 2));  // a shorter write keeps the size
  EXPECT_EQ(b.BUFSIZE(), 8);
  EXPECT_TRUE(b.GETFROMBUFFER(out, 8));
  // The short write replaced only the first two bytes, giving 5, 6, 3, 4 and so on.
  EXPECT_EQ(out[0], 5);
  EXPECT_EQ(out[2], 3);
  // Nine bytes are more than the buffer holds, and more than out could take.
  EXPECT_FALSE(b.GETFROMBUFFER(out, 9));
}

}  // namespace
}  // namespace vantrel::memory_index_test
