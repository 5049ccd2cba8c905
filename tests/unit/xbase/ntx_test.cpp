// NTX index files: header and page layout, builds, key texts, the update
// counter, Zap, damaged files and the Perl XBase reader.
#include "xbase/ntx.h"
#include "xbase/ndx.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "dbf_fixtures.h"
#include "xb_test_env.h"
#include "xbase/dbf_fields.h"
#include "xbase/xb_errors.h"

namespace vantrel::ntx_test {
namespace {

using xbtest::FieldDef;
using xbtest::ReadBytes;
using xbtest::ScratchDir;
using Keys = std::vector<std::pair<std::string, int32_t>>;

// Assembles a little-endian 32-bit value. The top byte is widened to uint32_t before the shift,
// because shifting a set high bit into an int would overflow.
int32_t I32(const std::vector<uint8_t>& b, size_t at) {
  return static_cast<int32_t>(b[at] | (b[at + 1] << 8) | (b[at + 2] << 16) | (static_cast<uint32_t>(b[at + 3]) << 24));
}
// The cast to int16_t sign-extends, so the bytes FF FF read as -1 and not 65535. The header and
// page checks depend on this for signed counts.
int32_t I16(const std::vector<uint8_t>& b, size_t at) { return static_cast<int16_t>(b[at] | (b[at + 1] << 8)); }

// Writes the records as t.dbf in `dir` and returns the table already opened, since the index
// classes evaluate their key expressions against it. Each record string must start with its delete
// flag byte and then carry the fields at full width. The caller owns the table and declares it
// after `dir`, so the table is destroyed before the directory.
std::unique_ptr<XBO_dBaseFld> Table(const ScratchDir& dir, const std::vector<FieldDef>& fields,
                                    const std::vector<std::string>& records) {
  xbtest::WriteBytes(dir / "t.dbf", xbtest::MakeDbf(0x03, fields, records));
  auto t = std::make_unique<XBO_dBaseFld>(dir / "t.dbf", "", true, false);
  t->XbOpen();
  return t;
}

// Turns plain names into records with one text field: a blank delete flag, then the name padded
// with blanks to `width`. The resize would also cut a longer name, so "K0001" at width 10 gives 11
// bytes.
std::vector<std::string> Texts(const std::vector<std::string>& v, size_t width = 10) {
  std::vector<std::string> r;
  for (auto& s : v) {
    std::string x = " " + s;
    x.resize(width + 1, ' ');
    r.push_back(x);
  }
  return r;
}

// Zero-filled numbers make text order equal record order up to 9999: record i holds the i-th
// smallest key. Tests can therefore expect the plain sequence 1..n from a walk.
std::vector<std::string> Seq(int n) {
  std::vector<std::string> v;
  char b[16];
  for (int i = 1; i <= n; ++i) {
    std::snprintf(b, sizeof b, "K%04d", i);
    v.push_back(b);
  }
  return v;
}

// Reads the whole index in key order as (key text, record number) pairs. KeyRead returns 0 past
// the last key, so record number 0 ends the loop. The tag is opened and closed here, so callers
// pass it closed.
Keys Walk(XBobjIndexTag* tag) {
  Keys r;
  tag->TagOpen(0);
  for (int32_t rec = tag->KeyRead(TOP_RECORD); rec != 0; rec = tag->KeyRead(NEXT_RECORD)) {
    r.emplace_back(tag->CurKeyInfo.GetString(), rec);
    // Bounds the walk, so that an index whose pages lead back into each other ends in a failed
    // comparison and not in an endless loop.
    if (r.size() > 100000) break;
  }
  tag->TagClose();
  return r;
}

// Reads the same index through the Perl script, which prints one "key|record" line per key, and
// returns it in the form Walk uses, so that both lists compare directly. If the process cannot be
// started the list is empty and the comparison with a filled index fails.
Keys Peer(const std::string& file) {
  const std::string cmd = std::string("/usr/bin/perl ") + VANTREL_TESTS_DIR "/tools/index_keys.pl '" + file + "' C";
  Keys r;
  FILE* p = popen(cmd.c_str(), "r");
  if (!p) return r;
  char line[512];
  while (fgets(line, sizeof line, p)) {
    std::string s(line);
    if (!s.empty() && s.back() == '\n') s.pop_back();
    // Splits at the last bar, because the key text itself may contain one while the record number
    // cannot.
    const auto bar = s.rfind('|');
    if (bar != std::string::npos) r.emplace_back(s.substr(0, bar), std::stoi(s.substr(bar + 1)));
  }
  EXPECT_EQ(pclose(p), 0) << cmd;
  return r;
}

// Slot i of the page at `page` holds 104 + 18 * (i - 1) for a key of 10.
void ExpectSlots(const std::vector<uint8_t>& b, size_t page) {
  // A page with keys of 10 bytes has 51 slots: 50 for keys and one more for the child to the right
  // of the last key. The count and the slots take 2 + 2 * 51 = 104 bytes, which is where the first
  // entry starts, and an entry is 8 + 10 = 18 bytes. The last one starts at 104 + 900 = 1004 and
  // ends at 1022, inside the 1024-byte page. Unused slots are checked too, since inserts rely on
  // them.
  for (int i = 1; i <= 51; ++i) ASSERT_EQ(I16(b, page + 2 * i), 104 + 18 * (i - 1)) << "page " << page << " slot " << i;
}

// Slots count from 1, because the two bytes at offset 0 hold the key count. The slot gives the
// entry's offset within the page, and the key follows 8 bytes into the entry, after the child page
// offset and the record number.
std::string KeyAt(const std::vector<uint8_t>& b, size_t page, int slot) {
  return xbtest::Str(b, page + static_cast<size_t>(I16(b, page + 2 * slot)) + 8, 10);
}

// Checks the raw bytes of a one-page index for three variants: plain, with a FOR condition and
// descending. The signature changes from 6 to 7 with the condition, while descending order shows
// in the byte at 279.
TEST(NtxFile, HeaderAndSlots) {
  const struct {
    const char* forExpr;
    bool ascend;
    int sig;
  } cases[] = {{"", true, 6}, {"NAME > 'b'", true, 7}, {"", false, 6}};
  for (const auto& c : cases) {
    ScratchDir dir;
    auto t = Table(dir, {{"NAME", 'C', 10, 0}}, Texts({"c", "a", "b"}));
    {
      // The inner scope destroys the writing object before the file is read back as bytes, so
      // nothing is still held in memory by the writer.
      XBobjNTXFile f(t.get(), "n", true, false, true, true);
      ASSERT_TRUE(f.AddTag("n", "NAME", c.forExpr, c.ascend, false));
    }
    const auto b = ReadBytes(dir / "n.ntx");
    EXPECT_EQ(I16(b, 0), c.sig);
    EXPECT_EQ(I16(b, 2), 1);
    EXPECT_EQ(I16(b, 12), 18);
    EXPECT_EQ(I16(b, 14), 10);
    EXPECT_EQ(I16(b, 18), 50);
    EXPECT_EQ(I16(b, 20), 1);
    EXPECT_EQ(b[279], c.ascend ? 0 : 1);
    // The terminating zero is part of the comparison, so leftover bytes after the expression would
    // be noticed.
    if (*c.forExpr) { EXPECT_EQ(xbtest::Str(b, 282, std::strlen(c.forExpr) + 1), std::string(c.forExpr) + '\0'); }
    ExpectSlots(b, 1024);
    // "NAME > 'b'" keeps "c" alone, since "b" is not greater than itself. In the descending file
    // the keys are physically stored in reverse, so slot 1 holds "c".
    std::vector<std::string> want = *c.forExpr ? std::vector<std::string>{"c"}
                                               : (c.ascend ? std::vector<std::string>{"a", "b", "c"}
                                                           : std::vector<std::string>{"c", "b", "a"});
    ASSERT_EQ(I16(b, 1024), static_cast<int>(want.size()));
    for (size_t i = 0; i < want.size(); ++i) {
      std::string k = want[i];
      k.resize(10, ' ');
      EXPECT_EQ(KeyAt(b, 1024, static_cast<int>(i) + 1), k);
    }
    XBobjNTXFile f(t.get(), "n", true, false, false, false);
    auto ours = Walk(f.TagByNumber(0));
    EXPECT_EQ(ours.size(), want.size());
    // The Perl reader refuses the signature of a file with a FOR condition.
    if (!*c.forExpr) { EXPECT_EQ(ours, Peer(dir / "n.ntx")); }
  }
}

// The expected limits follow from the page size. Each key needs a 2-byte slot and an entry of len
// + 8, one spare slot and entry are added, and the result is rounded down to an even number. For 8
// bytes: 1022 / 18 = 56, less 1 is 55, so 54. For 10 bytes: 1022 / 20 = 51, less 1 is 50. For 18
// bytes: 1022 / 28 = 36, less 1 is 35, so 34.
TEST(NtxFile, MaxKeysByKeyLength) {
  const struct {
    int len, maxKeys;
  } cases[] = {{8, 54}, {10, 50}, {18, 34}};
  for (const auto& c : cases) {
    ScratchDir dir;
    auto t = Table(dir, {{"NAME", 'C', c.len, 0}}, Texts({"x"}, c.len));
    {
      XBobjNTXFile f(t.get(), "n", true, false, true, true);
      ASSERT_TRUE(f.AddTag("n", "NAME", "", true, false));
    }
    EXPECT_EQ(I16(ReadBytes(dir / "n.ntx"), 18), c.maxKeys) << c.len;
  }
}

// Pins the exact page layout of a bulk build. Keys are shared out over the leaves, with one key
// between two leaves moved up as a separator, and the root is written after the leaves.
TEST(NtxFile, BuildSpreadsKeysEvenly) {
  {
    ScratchDir dir;
    auto keys = Seq(120);
    auto t = Table(dir, {{"NAME", 'C', 10, 0}}, Texts(keys));
    {
      XBobjNTXFile f(t.get(), "n", true, false, true, true);
      ASSERT_TRUE(f.AddTag("n", "NAME", "", true, false));
    }
    const auto b = ReadBytes(dir / "n.ntx");
    // 120 keys become leaves of 40, 40 and 38 plus two separators in the root, and 40 + 1 + 40 + 1
    // + 38 = 120. The leaves sit at 1024, 2048 and 3072, so the root is the fourth page, at 4096.
    EXPECT_EQ(I32(b, 4), 4096);
    EXPECT_EQ(I16(b, 1024), 40);
    EXPECT_EQ(KeyAt(b, 1024, 1), "K0001     ");
    EXPECT_EQ(KeyAt(b, 1024, 40), "K0040     ");
    EXPECT_EQ(I16(b, 2048), 40);
    EXPECT_EQ(KeyAt(b, 2048, 1), "K0042     ");
    EXPECT_EQ(I16(b, 3072), 38);
    EXPECT_EQ(KeyAt(b, 3072, 38), "K0120     ");
    EXPECT_EQ(I16(b, 4096), 2);
    EXPECT_EQ(KeyAt(b, 4096, 1), "K0041     ");
    // An entry starts with the offset of the child that holds the keys before it, so the entry of
    // K0041 points to the leaf with K0001 to K0040.
    EXPECT_EQ(I32(b, 4096 + I16(b, 4096 + 2)), 1024);
    EXPECT_EQ(KeyAt(b, 4096, 2), "K0082     ");
    EXPECT_EQ(I32(b, 4096 + I16(b, 4096 + 4)), 2048);
    // Slot 3 is one past the two keys. Its entry carries just a child offset, for the keys after
    // the last separator.
    EXPECT_EQ(I32(b, 4096 + I16(b, 4096 + 6)), 3072);
    for (size_t p = 1024; p <= 4096; p += 1024) ExpectSlots(b, p);
    XBobjNTXFile f(t.get(), "n", true, false, false, false);
    auto ours = Walk(f.TagByNumber(0));
    ASSERT_EQ(ours.size(), 120u);
    for (int i = 0; i < 120; ++i) EXPECT_EQ(ours[i].second, i + 1);
    EXPECT_EQ(ours, Peer(dir / "n.ntx"));
  }
  {
    ScratchDir dir;
    auto t = Table(dir, {{"NAME", 'C', 10, 0}}, Texts(Seq(50)));
    {
      XBobjNTXFile f(t.get(), "n", true, false, true, true);
      ASSERT_TRUE(f.AddTag("n", "NAME", "", true, false));
    }
    const auto b = ReadBytes(dir / "n.ntx");
    // 50 keys would fit one page, yet the build splits them into 25, a separator and 24. The
    // separator is therefore key 26, in a root at 3072.
    EXPECT_EQ(I16(b, 1024), 25);
    EXPECT_EQ(I16(b, 2048), 24);
    EXPECT_EQ(I32(b, 4), 3072);
    EXPECT_EQ(KeyAt(b, 3072, 1), "K0026     ");
    XBobjNTXFile f(t.get(), "n", true, false, false, false);
    EXPECT_EQ(Walk(f.TagByNumber(0)).size(), 50u);
    EXPECT_EQ(Walk(f.TagByNumber(0)), Peer(dir / "n.ntx"));
  }
}

// A build whose last key would go up as a separator (record counts that
// fill every leaf and its separator exactly: 288, 300, 325, 1000 at 24 keys
// a page, 2, 3, 60 at 2), or whose last interior page would be split off
// for the last key alone, still writes no page without a key: both walks
// meet every record in order, and the Perl reader reads the same.
TEST(NtxFile, BuildWritesNoEmptyPage) {
  const struct {
    int keyLength;  // 10: 50 keys a page, 30: 24, 200: 2
    std::vector<int> counts;
  } cases[] = {{10, {1, 49, 50, 51, 120}},
               {30, {1, 2, 23, 24, 25, 287, 288, 289, 299, 300, 301, 325, 1000}},
               {200, {2, 3, 4, 5, 60}}};
  for (const auto& c : cases) {
    for (const int n : c.counts) {
      const std::string what = "key length " + std::to_string(c.keyLength) + ", " + std::to_string(n) + " records";
      ScratchDir dir;
      auto t = Table(dir, {{"NAME", 'C', c.keyLength, 0}}, Texts(Seq(n), static_cast<size_t>(c.keyLength)));
      {
        XBobjNTXFile f(t.get(), "n", true, false, true, true);
        ASSERT_TRUE(f.AddTag("n", "NAME", "", true, false)) << what;
      }
      const auto b = ReadBytes(dir / "n.ntx");
      // Starts behind the 1024-byte header and checks each page's key count, which an empty page
      // would show as 0.
      for (size_t p = 1024; p + 1024 <= b.size(); p += 1024) EXPECT_GE(I16(b, p), 1) << what << ", page " << p;
      XBobjNTXFile f(t.get(), "n", true, false, false, false);
      XBobjIndexTag* tag = f.TagByNumber(0);
      std::vector<int32_t> fw, bw;
      tag->TagOpen(0);
      // Both walks stop at 2000 steps, twice the largest record count used, so a loop between
      // pages shows up as a wrong list and does not hang the test.
      for (int32_t r = tag->KeyRead(TOP_RECORD); r != 0 && fw.size() < 2000; r = tag->KeyRead(NEXT_RECORD))
        fw.push_back(r);
      // BTTM_RECORD repositions the tag that the forward walk left at its end, so no reopening is
      // needed between the two directions.
      for (int32_t r = tag->KeyRead(BTTM_RECORD); r != 0 && bw.size() < 2000; r = tag->KeyRead(PREV_RECORD))
        bw.push_back(r);
      tag->TagClose();
      std::vector<int32_t> all(static_cast<size_t>(n));
      for (int i = 0; i < n; ++i) all[static_cast<size_t>(i)] = i + 1;
      EXPECT_EQ(fw, all) << what;
      std::reverse(bw.begin(), bw.end());
      EXPECT_EQ(bw, all) << what;
      std::vector<int32_t> peer;
      for (const auto& k : Peer(dir / "n.ntx")) peer.push_back(k.second);
      EXPECT_EQ(peer, all) << what;
    }
  }
}

// Checks the text an expression's value is stored as. Keys are compared as bytes, so numbers are
// zero-filled to the field's width and decimals: 12.5 in an 8.2 field gives "00012.50". An
// expression such as Q+1 has no field to take a width from and gets a longer form with four
// decimals. An empty date becomes zeros, which puts it before real dates.
TEST(NtxFile, KeyTexts) {
  const struct {
    const char* name;
    FieldDef field;
    std::string record;
    std::string expr;
    std::string key;
  } cases[] = {
      {"date", {"D", 'D', 8, 0}, " 19991231", "D", "19991231"},
      {"empty date", {"D", 'D', 8, 0}, "         ", "D", "00000000"},
      {"12.5", {"Q", 'N', 8, 2}, "    12.50", "Q", "00012.50"},
      {"-12.5", {"Q", 'N', 8, 2}, "   -12.50", "Q", ",,,+*.',"},
      {"no field", {"Q", 'N', 8, 2}, "    12.50", "Q+1", "0000000000013.5000"},
  };
  for (const auto& c : cases) {
    ScratchDir dir;
    auto t = Table(dir, {c.field}, {c.record});
    {
      XBobjNTXFile f(t.get(), "n", true, false, true, true);
      ASSERT_TRUE(f.AddTag("n", c.expr, "", true, false)) << c.name;
    }
    const auto b = ReadBytes(dir / "n.ntx");
    const int kl = I16(b, 14);
    EXPECT_EQ(kl, static_cast<int>(c.key.size())) << c.name;
    // Offset 1026 is slot 1 of the first page. Its value plus 8 leads to the key, read here at the
    // expected length because KeyAt assumes 10 bytes.
    EXPECT_EQ(xbtest::Str(b, 1024 + static_cast<size_t>(I16(b, 1026)) + 8, c.key.size()), c.key) << c.name;
  }
  // Negative numbers sort below zero.
  ScratchDir dir;
  // The characters in the stored form of -12.5 all have codes below '0', which places negative
  // keys before the digits of the others. The order among negatives must be turned round as well:
  // -12.50 (record 2) comes before -1.00 (record 3), then 0 and 3.
  auto t = Table(dir, {{"Q", 'N', 8, 2}}, {"     0.00", "   -12.50", "    -1.00", "     3.00"});
  {
    XBobjNTXFile f(t.get(), "n", true, false, true, true);
    ASSERT_TRUE(f.AddTag("n", "Q", "", true, false));
  }
  XBobjNTXFile f(t.get(), "n", true, false, false, false);
  auto ours = Walk(f.TagByNumber(0));
  std::vector<int32_t> recs;
  for (auto& k : ours) recs.push_back(k.second);
  EXPECT_EQ(recs, (std::vector<int32_t>{2, 3, 1, 4}));
}

// The counter in the header tells programs sharing the file that someone else has changed it. The
// test follows it through a foreign change, our own updates, the wrap at the top of its range and
// a Zap.
TEST(NtxFile, UpdateCounterAndZap) {
  ScratchDir dir;
  auto t = Table(dir, {{"NAME", 'C', 10, 0}}, Texts({"a", "b"}));
  {
    XBobjNTXFile f(t.get(), "n", true, false, true, true);
    ASSERT_TRUE(f.AddTag("n", "NAME", "", true, false));
  }
  {
    XBobjNTXFile f(t.get(), "n", true, true, false, false);
    EXPECT_FALSE(f.ExternalChange());
    // Another program bumps the counter.
    auto b = ReadBytes(dir / "n.ntx");
    b[2] = 9;
    std::FILE* w = std::fopen((dir / "n.ntx").c_str(), "r+b");
    // Writes back the first four bytes alone, the signature and the counter, so the rest of the
    // file is left as the open object knows it.
    std::fwrite(b.data(), 1, 4, w);
    std::fclose(w);
    EXPECT_TRUE(f.ExternalChange());
    // Asked twice on purpose: noticing the change must not clear it, or a second caller would go
    // on using outdated pages.
    EXPECT_TRUE(f.ExternalChange());
    // Puts the table on record 1 before its keys are updated, so that the record passed to
    // TagUpdate and the table's current record agree.
    t->XbGetRec(1);
    f.TagUpdate(1, false);
    EXPECT_FALSE(f.ExternalChange());
    // The object held 1 and the file held 9. The result is 1 + 1 = 2 and not 10, and the file no
    // longer differs from the object.
    EXPECT_EQ(f.UpdtCtr, 2);  // this object's counter plus one
    // 32767 is the largest signed 16-bit value. The next update goes to 1, so the counter becomes
    // neither negative nor 0.
    f.UpdtCtr = 32767;
    f.TagUpdate(1, false);
    EXPECT_EQ(f.UpdtCtr, 1);
  }
  {
    XBobjNTXFile f(t.get(), "n", true, false, false, false);
    EXPECT_FALSE(f.ExternalChange());  // not shared
    f.Zap();
  }
  const auto z = ReadBytes(dir / "n.ntx");
  // What remains is the header and one root page: 1024 + 1024 bytes. The root has no keys but
  // keeps its full slot table, which later inserts need.
  ASSERT_EQ(z.size(), 2048u);
  EXPECT_EQ(I32(z, 4), 1024);
  EXPECT_EQ(I16(z, 2), 1);
  EXPECT_EQ(I16(z, 1024), 0);
  ExpectSlots(z, 1024);
}

// Mixes a bulk build with single inserts and deletes, then compares the outcome with the Perl
// reader in both directions. Fixed seeds keep the keys the same on each run, and names drawn from
// 1000 values allow duplicates.
TEST(NtxFile, InsertsDeletesAndDescendingAgreeWithPeer) {
  for (bool ascend : {true, false}) {
    ScratchDir dir;
    std::mt19937 rng(ascend ? 1 : 2);
    std::vector<std::string> names;
    for (int i = 0; i < 80; ++i) names.push_back("N" + std::to_string(rng() % 1000));
    auto t = Table(dir, {{"NAME", 'C', 10, 0}}, Texts(names));
    {
      XBobjNTXFile f(t.get(), "n", true, false, true, true);
      ASSERT_TRUE(f.AddTag("n", "NAME", "", ascend, false));
    }
    XBobjNTXFile f(t.get(), "n", true, false, false, false);
    XBobjIndexTag* tag = f.TagByNumber(0);
    for (int i = 0; i < 300; ++i) {
      XBobjIndexKeyData k(0);
      k.PutString("N" + std::to_string(rng() % 1000));
      // Inserted records are numbered 100 to 399, apart from the table's 1 to 80, so a record
      // number identifies one entry. The table itself has no such records; these keys exist in the
      // index alone.
      k.Tag = k.Xtra = 100 + i;
      ASSERT_TRUE(tag->KeyAdd(&k));
    }
    size_t deleted = 0;
    for (int32_t rec = 1; rec < 400; rec += 4) {
      tag->TagOpen(2);
      // SeekRecNum leaves the pages positioned on the entry it found, and DeleteKey removes the
      // entry at that position. Deleting is therefore tied to a successful seek within the same
      // open and close.
      if (tag->RootPage->SeekRecNum(rec)) {
        tag->RootPage->DeleteKey();
        ++deleted;
      }
      tag->TagClose();
    }
    // The loop tries 1, 5, ... 397, which is 100 numbers. Five of them, 81, 85, 89, 93 and 97,
    // fall in the gap between the two record ranges, leaving 95 deletions out of 80 + 300 = 380
    // keys.
    EXPECT_EQ(deleted, 95u);
    auto ours = Walk(tag);
    EXPECT_EQ(ours.size(), 380u - deleted) << ascend;
    // Equal neighbours are allowed, because different records may share a name.
    for (size_t i = 1; i < ours.size(); ++i)
      ASSERT_TRUE(ascend ? ours[i - 1].first <= ours[i].first : ours[i - 1].first >= ours[i].first) << i;
    EXPECT_EQ(ours, Peer(dir / "n.ntx")) << ascend;
  }
}

TEST(NtxFile, DamagedFilesAreRefused) {
  // Each case damages one spot of the 120-key file, whose root is at 4096 with its first entry at
  // 4096 + 104. That entry's child is 1024, bytes 00 04: setting the second byte to 0x40 gives
  // 16384, beyond the 5120-byte file, and 0x10 gives 4096, the root itself. Slot value 0x03F0 is
  // 1008, and 1008 + 18 exceeds the page. With 60 keys, 2 + 61 * (2 + 18) = 1222 bytes would not
  // fit 1024.
  const struct {
    const char* name;
    void (*damage)(std::vector<uint8_t>&);
  } cases[] = {
      {"ENTRY_CT above MAX_KEYS", [](std::vector<uint8_t>& b) { b[4096] = 51; }},
      {"ENTRY_CT negative", [](std::vector<uint8_t>& b) { b[4096] = 0xFF; b[4097] = 0xFF; }},
      {"ENTRY_SZ below KEY_LGTH + 8", [](std::vector<uint8_t>& b) { b[12] = 10; }},
      {"MAX_KEYS 0", [](std::vector<uint8_t>& b) { b[18] = 0; }},
      {"MAX_KEYS too large", [](std::vector<uint8_t>& b) { b[18] = 60; }},
      {"slot outside the page", [](std::vector<uint8_t>& b) { b[4096 + 2] = 0xF0; b[4096 + 3] = 0x03; }},
      {"child beyond the end", [](std::vector<uint8_t>& b) { b[4096 + 104 + 1] = 0x40; }},
      {"child misaligned", [](std::vector<uint8_t>& b) { b[4096 + 104] = 1; }},
      {"child back to the root", [](std::vector<uint8_t>& b) { b[4096 + 104 + 1] = 0x10; }},
      {"cut in a page", [](std::vector<uint8_t>& b) { b.resize(4096 + 300); }},
      {"ROOT at the header", [](std::vector<uint8_t>& b) { b[5] = 0; }},
  };
  ScratchDir dir;
  auto t = Table(dir, {{"NAME", 'C', 10, 0}}, Texts(Seq(120)));
  {
    XBobjNTXFile f(t.get(), "n", true, false, true, true);
    ASSERT_TRUE(f.AddTag("n", "NAME", "", true, false));
  }
  const auto good = ReadBytes(dir / "n.ntx");
  for (const auto& c : cases) {
    auto bad = good;
    c.damage(bad);
    xbtest::WriteBytes(dir / "n.ntx", bad);
    bool raised = false;
    try {
      // Opening, walking and searching share one try block, as the error may come from the
      // constructor when the header is wrong or from a later read when a page is.
      XBobjNTXFile f(t.get(), "n", true, false, false, false);
      if (XBobjIndexTag* tag = f.TagByNumber(0)) {
        Walk(tag);
        XBobjIndexKeyData k(0);
        k.PutString("K0100");
        // With IgnoreRecNum the search goes by the key text alone.
        k.Tag = IgnoreRecNum;
        tag->KeyFind(&k);
      }
    } catch (const EZivazadError& e) {
      raised = true;
      EXPECT_STREQ(e.what(), "Index file n.ntx->n is corrupted") << c.name;
    }
    EXPECT_TRUE(raised) << c.name;
    // Refusing a file must leave it untouched. The index object is already destroyed here, so a
    // write on closing would be caught as well.
    EXPECT_EQ(ReadBytes(dir / "n.ntx"), bad) << c.name;
  }
}

}  // namespace
}  // namespace vantrel::ntx_test

namespace vantrel::ntx_test {
namespace {

// Files from an independent writer (tests/tools/mkindex.py) read the same
// through our tags as through the Perl reader.
TEST(IndexPeerFiles, GeneratorFilesReadInOrder) {
  const struct {
    const char* kind;
    const char* file;
    bool numeric;
    int count;
  } cases[] = {{"ndx26", "m.ndx", true, 26},
               {"ntx120", "m.ntx", false, 120},
               {"ntxshuffled", "m.ntx", false, 120},
               {"ntxemptylast", "m.ntx", false, 120}};
  for (const auto& c : cases) {
    ScratchDir dir;
    std::vector<std::string> recs;
    for (int i = 1; i <= c.count; ++i) {
      char b[32];
      // Both formats yield a blank delete flag followed by the full field width: 8 for the number,
      // and 5 + 5 blanks = 10 for the name. Key i belongs to record i, whatever order the
      // generator stores its pages in.
      if (c.numeric)
        std::snprintf(b, sizeof b, " %8.2f", static_cast<double>(i));
      else
        std::snprintf(b, sizeof b, " K%04d     ", i);
      recs.push_back(b);
    }
    auto t = Table(dir, {c.numeric ? FieldDef{"QTY", 'N', 8, 2} : FieldDef{"NAME", 'C', 10, 0}}, recs);
    const std::string cmd = std::string("/usr/bin/python3 ") + VANTREL_TESTS_DIR "/tools/mkindex.py " + c.kind +
                            " '" + (dir / c.file) + "'";
    ASSERT_EQ(std::system(cmd.c_str()), 0) << cmd;
    // The base class pointer lets the same walk and search run over both index kinds.
    std::unique_ptr<XBobjIndexFile> f;
    if (c.numeric)
      f = std::make_unique<XBobjNDXFile>(t.get(), "m", true, false, false, false);
    else
      f = std::make_unique<XBobjNTXFile>(t.get(), "m", true, false, false, false);
    XBobjIndexTag* tag = f->TagByNumber(0);
    ASSERT_NE(tag, nullptr);
    std::vector<int32_t> fw, bw;
    tag->TagOpen(0);
    for (int32_t r = tag->KeyRead(TOP_RECORD); r != 0 && fw.size() < 1000; r = tag->KeyRead(NEXT_RECORD)) fw.push_back(r);
    for (int32_t r = tag->KeyRead(BTTM_RECORD); r != 0 && bw.size() < 1000; r = tag->KeyRead(PREV_RECORD)) bw.push_back(r);
    ASSERT_EQ(static_cast<int>(fw.size()), c.count) << c.kind;
    for (int i = 0; i < c.count; ++i) EXPECT_EQ(fw[i], i + 1) << c.kind;
    std::reverse(bw.begin(), bw.end());
    EXPECT_EQ(bw, fw) << c.kind;
    XBobjIndexKeyData k(0);
    // The search key must have the type of the index: a float for the numeric NDX, text for NTX.
    // Since key and record number agree, 17 is found at record 17 and "K0082" at record 82.
    if (c.numeric)
      k.PutFloat(17);
    else
      k.PutString("K0082");
    k.Tag = IgnoreRecNum;
    EXPECT_EQ(tag->KeyFind(&k), c.numeric ? 17 : 82) << c.kind;
    tag->TagClose();
    // Peer is used for the NTX files alone; the NDX file is checked by the two walks and the
    // search.
    if (!c.numeric) {
      Keys peer = Peer(dir / c.file);
      ASSERT_EQ(static_cast<int>(peer.size()), c.count);
      for (int i = 0; i < c.count; ++i) EXPECT_EQ(peer[i].second, i + 1);
    }
  }
}

}  // namespace
}  // namespace vantrel::ntx_test

namespace vantrel::ntx_test {
namespace {

TEST(NtxFile, DictionaryUpperCasesAndLongExpressions) {
  ScratchDir dir;
  auto t = Table(dir, {{"NAME", 'C', 10, 0}}, Texts({"beta", "Alpha", "alpha2"}));
  {
    XBobjNTXFile f(t.get(), "n", true, false, true, true);
    // Has to be set before AddTag, which builds the keys. The reopened object below does not set
    // it and still reads upper case, so the folded text is what the file stores.
    f.Dictionary = true;
    ASSERT_TRUE(f.AddTag("n", "NAME", "", true, false));
  }
  XBobjNTXFile f(t.get(), "n", true, false, false, false);
  EXPECT_EQ(Walk(f.TagByNumber(0)), (Keys{{"ALPHA", 2}, {"ALPHA2", 3}, {"BETA", 1}}));

  // The key expression is 5 + 251 = 256 characters long and the FOR condition 6 + 250 + 1 = 257.
  // Either one being too long must stop the build.
  const struct {
    std::string key, forExpr;
  } cases[] = {{"NAME+" + std::string(251, 'X'), ""}, {"NAME", "NAME='" + std::string(250, 'x') + "'"}};
  for (const auto& c : cases) {
    XBobjNTXFile g(t.get(), "long", true, false, true, true);
    try {
      g.AddTag("long", c.key, c.forExpr, true, false);
      ADD_FAILURE() << "no error";
    } catch (const EZivazadError& e) {
      EXPECT_STREQ(e.what(), "Expression too long for index file long.ntx");
    }
    // A refused tag must not stay behind in the file object's list.
    EXPECT_EQ(g.TagCount(), 0);
  }
}

}  // namespace
}  // namespace vantrel::ntx_test

namespace vantrel::ntx_test {
namespace {

// After another program's update the tag reopens before each guarded read,
// and reads still run through the whole index.
TEST(NtxFile, ReadsAfterAnExternalChange) {
  ScratchDir dir;
  auto t = Table(dir, {{"NAME", 'C', 10, 0}}, Texts({"c", "a", "b"}));
  {
    XBobjNTXFile f(t.get(), "n", true, false, true, true);
    ASSERT_TRUE(f.AddTag("n", "NAME", "", true, false));
  }
  XBobjNTXFile f(t.get(), "n", true, true, false, false);
  auto b = ReadBytes(dir / "n.ntx");
  // The change is made after the object has read the header, so its own counter is out of date
  // before the tag is opened.
  b[2] = 5;
  std::FILE* w = std::fopen((dir / "n.ntx").c_str(), "r+b");
  std::fwrite(b.data(), 1, 4, w);
  std::fclose(w);
  ASSERT_TRUE(f.ExternalChange());
  XBobjIndexTag* tag = f.TagByNumber(0);
  tag->TagOpen(0);
  std::vector<int32_t> recs;
  // A reopened tag has to find its place again. If it fell back to the first key the loop would
  // never reach 0, so it stops after 10 records and the comparison reports it.
  for (int32_t r = tag->KeyRead(TOP_RECORD); r != 0 && recs.size() < 10; r = tag->KeyRead(NEXT_RECORD)) {
    recs.push_back(r);
    t->XbGetRec(r);  // the handler keeps the table on the tag's record
  }
  EXPECT_EQ(recs, (std::vector<int32_t>{2, 3, 1}));
  tag->TagClose();
}

}  // namespace
}  // namespace vantrel::ntx_test
