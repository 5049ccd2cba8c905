// NDX index files: headers and blocks at fixed offsets, builds, splits,
// reading back, updates, Zap, damaged files and the Perl XBase reader.
#include "xbase/ndx.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "dbf_fixtures.h"
#include "xb_test_env.h"
#include "xbase/dbf_fields.h"
#include "xbase/dbf_table.h"
#include "xbase/xb_errors.h"

namespace vantrel::ndx_test {
namespace {

using xbtest::FieldDef;
using xbtest::ReadBytes;
using xbtest::ScratchDir;

// Builds NDX files from small tables and checks them three ways: raw bytes at fixed offsets, a
// walk through the tag, and the listing of the Perl reader. The tests usually create an index in
// an inner scope, so that it is closed before ReadBytes or a second opening looks at the file.
// I32, I16 and F64 pick fields out of those bytes. Later tests insert, delete, search and filter
// through a reopened index, and the damage test expects an error that leaves the files as they
// were.
int32_t I32(const std::vector<uint8_t>& b, size_t at) {
  return static_cast<int32_t>(b[at] | (b[at + 1] << 8) | (b[at + 2] << 16) | (static_cast<uint32_t>(b[at + 3]) << 24));
}
// The cast through int16_t keeps the sign, so bytes FE FF read as -2.
int32_t I16(const std::vector<uint8_t>& b, size_t at) { return static_cast<int16_t>(b[at] | (b[at + 1] << 8)); }
double F64(const std::vector<uint8_t>& b, size_t at) {
  double d;
  // Copies the bytes because a key's offset need not be aligned for a double. The host must store
  // doubles in the file's byte order.
  std::memcpy(&d, &b[at], 8);
  return d;
}

// A table that records its progress reports.
class RecordingTable : public XBO_dBaseFld {
 public:
  using XBO_dBaseFld::XBO_dBaseFld;
  std::vector<std::array<int32_t, 3>> status;
  // Keeps the reports in call order, so a test can check the first, the last and how many came.
  void XbStatusUpdate(int32_t a, int32_t b, int32_t c) override { status.push_back({a, b, c}); }
};

std::unique_ptr<RecordingTable> Table(const ScratchDir& dir, const std::vector<FieldDef>& fields,
                                      const std::vector<std::string>& records, bool rw = true) {
  xbtest::WriteBytes(dir / "t.dbf", xbtest::MakeDbf(0x03, fields, records));
  auto t = std::make_unique<RecordingTable>(dir / "t.dbf", "", rw, false);
  t->XbOpen();
  return t;
}

// The width is only a minimum: 3.5 becomes four blanks and "3.50", but a number too long for the
// field would lengthen the record.
std::string Num(double v, int width = 8, int dec = 2) {
  char b[64];
  std::snprintf(b, sizeof b, "%*.*f", width, dec, v);
  return b;
}

// Records of one C(10) field.
std::vector<std::string> Names(const std::vector<std::string>& names) {
  std::vector<std::string> r;
  for (auto& n : names) {
    std::string s = " " + n;
    // One flag byte plus ten name bytes; longer names are cut.
    s.resize(11, ' ');
    r.push_back(s);
  }
  return r;
}

// Records of one N(8,2) field.
std::vector<std::string> Numbers(const std::vector<double>& v) {
  std::vector<std::string> r;
  for (double d : v) r.push_back(" " + Num(d));
  return r;
}

// The forward walk of the tag: (key text, record).
std::vector<std::pair<std::string, int32_t>> Walk(XBobjIndexTag* tag) {
  std::vector<std::pair<std::string, int32_t>> r;
  tag->TagOpen(0);
  for (int32_t rec = tag->KeyRead(TOP_RECORD); rec != 0; rec = tag->KeyRead(NEXT_RECORD)) {
    std::string k;
    // Character keys come back as text. Other keys are eight-byte doubles, printed with four
    // decimals so that both kinds fit one result type and can be compared with the peer's text.
    if (tag->KeyType == 'C') {
      k = tag->CurKeyInfo.GetString();
    } else {
      double d;
      std::memcpy(&d, tag->CurKeyInfo.Memory, 8);
      char b[64];
      std::snprintf(b, sizeof b, "%.4f", d);
      k = b;
    }
    r.emplace_back(k, rec);
    // Ends the walk if damaged blocks lead round in a circle.
    if (r.size() > 100000) break;
  }
  // The tag is still open here. A caller that goes on to read the file's bytes closes it first, as
  // the random insert test does.
  return r;
}

// The Perl XBase reader's listing.
std::vector<std::pair<std::string, int32_t>> Peer(const std::string& file, char type) {
  const std::string cmd = std::string("/usr/bin/perl ") + VANTREL_TESTS_DIR "/tools/index_keys.pl '" + file +
                          "' " + type;
  std::vector<std::pair<std::string, int32_t>> r;
  FILE* p = popen(cmd.c_str(), "r");
  // An empty list makes the caller's comparison fail when the peer cannot be started.
  if (!p) return r;
  char line[512];
  while (fgets(line, sizeof line, p)) {
    std::string s(line);
    if (!s.empty() && s.back() == '\n') s.pop_back();
    // Searches from the right, since a character key may itself contain a bar.
    const auto bar = s.rfind('|');
    if (bar == std::string::npos) continue;
    r.emplace_back(s.substr(0, bar), std::stoi(s.substr(bar + 1)));
  }
  // Checks the exit status too, because a reader that stopped early could still have printed good
  // lines.
  EXPECT_EQ(pclose(p), 0) << cmd;
  return r;
}

TEST(NdxFile, NewCharacterIndexHeaderAndLeaf) {
  ScratchDir dir;
  // Keys sort by byte value, so "Charlie" with its capital comes before "alpha".
  auto t = Table(dir, {{"NAME", 'C', 10, 0}}, Names({"delta", "alpha", "Charlie"}));
  {
    // The last two flags are true where a test creates an index and false where it opens an
    // existing one.
    XBobjNDXFile f(t.get(), "names", true, false, true, true);
    ASSERT_TRUE(f.CreateOK);
    ASSERT_TRUE(f.AddTag("names", "NAME", "", true, false));
  }
  const auto b = ReadBytes(dir / "names.ndx");
  // One header block and one leaf, 512 bytes each.
  ASSERT_EQ(b.size(), 1024u);
  EXPECT_EQ(I32(b, 0), 1);   // ROOT
  EXPECT_EQ(I32(b, 4), 2);   // NEXT_BLK
  EXPECT_EQ(I16(b, 12), 10); // KEY_LGTH
  // The 508 bytes after a block's four-byte count hold 25 entries of 20 bytes.
  EXPECT_EQ(I16(b, 14), 25); // MAX_KEYS
  EXPECT_EQ(I16(b, 16), 0);  // DATA_TYP
  // Two four-byte numbers and a 10-byte key make 18, rounded up to a multiple of 4.
  EXPECT_EQ(I16(b, 18), 20); // ENTRY_SZ
  EXPECT_EQ(xbtest::Str(b, 24, 5), std::string("NAME\0", 5));
  const size_t blk = 512;
  EXPECT_EQ(I16(b, blk), 3);
  const struct {
    const char* key;
    int32_t rec;
  } want[] = {{"Charlie   ", 3}, {"alpha     ", 2}, {"delta     ", 1}};
  for (int i = 0; i < 3; ++i) {
    // An entry is a child block number, zero in a leaf, then the record number, then the key at
    // byte 8. Entries start after the four-byte count.
    const size_t e = blk + 4 + 20 * i;
    EXPECT_EQ(I32(b, e), 0);
    EXPECT_EQ(I32(b, e + 4), want[i].rec);
    EXPECT_EQ(xbtest::Str(b, e + 8, 10), want[i].key);
  }
  EXPECT_EQ(t->status.front(), (std::array<int32_t, 3>{-1, 1, 3}));
  EXPECT_EQ(t->status.back(), (std::array<int32_t, 3>{0, 0, 0}));
  // Ten reports in total, so one lost or sent twice fails even when the first and last are right.
  EXPECT_EQ(t->status.size(), 1u + 3 + 1 + 1 + 3 + 1);
  EXPECT_EQ(Peer(dir / "names.ndx", 'C'),
            (std::vector<std::pair<std::string, int32_t>>{{"Charlie", 3}, {"alpha", 2}, {"delta", 1}}));
}

TEST(NdxFile, HeadersByKeyType) {
  const struct {
    const char* name;
    FieldDef field;
    std::string record;
    // For C1, 8 + 1 = 9 rounds up to 12, and 508 / 12 gives 42 keys. For C100, 108 bytes leave
    // room for 4. The numeric case expects 20 bytes and the date case 16, although both keys are
    // eight-byte doubles.
    int keyLen, entrySz, maxKeys, dataTyp;
  } cases[] = {
      {"C1", {"K", 'C', 1, 0}, " x", 1, 12, 42, 0},
      {"C100", {"K", 'C', 100, 0}, " x", 100, 108, 4, 0},
      {"N", {"K", 'N', 8, 2}, " " + Num(3.5), 8, 20, 25, 1},
      {"D", {"K", 'D', 8, 0}, " 19991231", 8, 16, 31, 1},
  };
  for (const auto& c : cases) {
    ScratchDir dir;
    auto t = Table(dir, {c.field}, {c.record});
    {
      XBobjNDXFile f(t.get(), "k", true, false, true, true);
      ASSERT_TRUE(f.AddTag("k", "K", "", true, false)) << c.name;
    }
    const auto b = ReadBytes(dir / "k.ndx");
    EXPECT_EQ(I16(b, 12), c.keyLen) << c.name;
    EXPECT_EQ(I16(b, 18), c.entrySz) << c.name;
    EXPECT_EQ(I16(b, 14), c.maxKeys) << c.name;
    EXPECT_EQ(I16(b, 16), c.dataTyp) << c.name;
  }
}

TEST(NdxFile, EmptyDateSortsLast) {
  ScratchDir dir;
  auto t = Table(dir, {{"D", 'D', 8, 0}}, {" 20000101", "         ", " 19990101"});
  {
    XBobjNDXFile f(t.get(), "d", true, false, true, true);
    ASSERT_TRUE(f.AddTag("d", "D", "", true, false));
  }
  const auto b = ReadBytes(dir / "d.ndx");
  // Entry 2 is the last of three. With 16-byte entries its record number lies at 512 + 4 + 32 + 4
  // = 552.
  EXPECT_EQ(I32(b, 512 + 4 + 16 * 2 + 4), 2);
  // A blank date is stored as this huge number, which puts it after the real dates.
  EXPECT_EQ(F64(b, 512 + 4 + 16 * 2 + 8), 1E100);
  // Date keys are doubles in the file, so the peer reads them as numeric.
  auto peer = Peer(dir / "d.ndx", 'N');
  // Stops before the indexing below if the peer returned fewer keys.
  ASSERT_EQ(peer.size(), 3u);
  EXPECT_EQ(peer[0].second, 3);
  EXPECT_EQ(peer[2].second, 2);
}

TEST(NdxFile, EmptyTableAndZap) {
  ScratchDir dir;
  auto t = Table(dir, {{"NAME", 'C', 10, 0}}, {});
  {
    XBobjNDXFile f(t.get(), "e", true, false, true, true);
    ASSERT_TRUE(f.AddTag("e", "NAME", "", true, false));
  }
  auto b = ReadBytes(dir / "e.ndx");
  ASSERT_EQ(b.size(), 1024u);
  EXPECT_EQ(I32(b, 0), 1);
  EXPECT_EQ(I32(b, 4), 2);
  // An all-zero leaf also means a key count of 0.
  for (size_t i = 512; i < 1024; ++i) ASSERT_EQ(b[i], 0) << i;
  {
    XBobjNDXFile f(t.get(), "e", true, false, false, false);
    // Rebuilding from an empty table must give the same bytes as the first build.
    f.Reindex();
  }
  EXPECT_EQ(ReadBytes(dir / "e.ndx"), b);

  // Zap of a built index.
  ScratchDir dir2;
  auto t2 = Table(dir2, {{"NAME", 'C', 10, 0}}, Names({"a", "b", "c"}));
  {
    XBobjNDXFile f(t2.get(), "z", true, false, true, true);
    ASSERT_TRUE(f.AddTag("z", "NAME", "", true, false));
    // Three keys fit in one leaf, so the file is 1024 bytes before Zap as well. What shows the
    // effect is the cleared leaf.
    f.Zap();
  }
  auto z = ReadBytes(dir2 / "z.ndx");
  ASSERT_EQ(z.size(), 1024u);
  EXPECT_EQ(I32(z, 0), 1);
  EXPECT_EQ(I32(z, 4), 2);
  for (size_t i = 512; i < 1024; ++i) ASSERT_EQ(z[i], 0) << i;
}

std::vector<double> Seq(int n) {
  std::vector<double> v;
  for (int i = 1; i <= n; ++i) v.push_back(i);
  return v;
}

// One key more than a leaf can hold. The build fills block 1 with 25 keys, puts the last in block
// 2 and adds a root above them as block 3.
TEST(NdxFile, BuildOf26NumericKeys) {
  ScratchDir dir;
  auto t = Table(dir, {{"QTY", 'N', 8, 2}}, Numbers(Seq(26)));
  {
    XBobjNDXFile f(t.get(), "q", true, false, true, true);
    ASSERT_TRUE(f.AddTag("q", "QTY", "", true, false));
  }
  const auto b = ReadBytes(dir / "q.ndx");
  ASSERT_EQ(b.size(), 4u * 512);
  EXPECT_EQ(I32(b, 0), 3);
  EXPECT_EQ(I32(b, 4), 4);
  EXPECT_EQ(I16(b, 512), 25);
  EXPECT_EQ(I16(b, 1024), 1);
  EXPECT_EQ(F64(b, 1024 + 4 + 8), 26.0);
  const size_t root = 3 * 512;
  // The count is of keys, not pointers: one key goes with two children.
  EXPECT_EQ(I16(b, root), 1);
  EXPECT_EQ(I32(b, root + 4), 1);
  // The root's key is the highest key of the left child.
  EXPECT_EQ(F64(b, root + 4 + 8), 25.0);
  // The closing pointer stands where the next 20-byte entry would start and has no key of its own.
  EXPECT_EQ(I32(b, root + 4 + 20), 2);
  // Reading back through our tag and through the peer.
  XBobjNDXFile f(t.get(), "q", true, false, false, false);
  auto ours = Walk(f.TagByNumber(0));
  ASSERT_EQ(ours.size(), 26u);
  EXPECT_EQ(ours, Peer(dir / "q.ndx", 'N'));
}

// Unlike a build, an insert keeps the root's block number. Block 1 turns into the parent, and its
// keys move to new blocks 2 and 3.
TEST(NdxFile, InsertIntoFullRootLeafSplitsUnderSameRoot) {
  ScratchDir dir;
  auto t = Table(dir, {{"QTY", 'N', 8, 2}}, Numbers(Seq(25)));
  {
    XBobjNDXFile f(t.get(), "q", true, false, true, true);
    ASSERT_TRUE(f.AddTag("q", "QTY", "", true, false));
  }
  {
    XBobjNDXFile f(t.get(), "q", true, false, false, false);
    XBobjIndexKeyData k(0);
    k.PutFloat(26.0);
    // Tag carries the record number. The table has only 25 records, so the key and number come
    // from this object and not from the table.
    k.Tag = 26;
    ASSERT_TRUE(f.TagByNumber(0)->KeyAdd(&k));
  }
  const auto b = ReadBytes(dir / "q.ndx");
  EXPECT_EQ(I32(b, 0), 1);
  EXPECT_EQ(I32(b, 4), 4);
  EXPECT_EQ(I16(b, 512), 1);
  EXPECT_EQ(I32(b, 512 + 4), 2);
  // The 26 keys divide 13 and 13, which makes 13.0 the highest key on the left.
  EXPECT_EQ(F64(b, 512 + 4 + 8), 13.0);
  EXPECT_EQ(I32(b, 512 + 4 + 20), 3);
  EXPECT_EQ(I16(b, 1024), 13);
  EXPECT_EQ(I16(b, 1536), 13);
  XBobjNDXFile f(t.get(), "q", true, false, false, false);
  auto ours = Walk(f.TagByNumber(0));
  ASSERT_EQ(ours.size(), 26u);
  EXPECT_EQ(ours, Peer(dir / "q.ndx", 'N'));
}

TEST(NdxFile, RandomInsertsAndDeletesAgreeWithPeer) {
  ScratchDir dir;
  std::vector<std::string> names;
  std::mt19937 rng(3);
  for (int i = 0; i < 60; ++i) names.push_back(std::string(1, static_cast<char>('a' + rng() % 26)) + std::to_string(rng() % 100));
  auto t = Table(dir, {{"NAME", 'C', 10, 0}}, Names(names));
  {
    XBobjNDXFile f(t.get(), "n", true, false, true, true);
    ASSERT_TRUE(f.AddTag("n", "NAME", "", true, false));
  }
  XBobjNDXFile f(t.get(), "n", true, false, false, false);
  XBobjIndexTag* tag = f.TagByNumber(0);
  for (int i = 0; i < 400; ++i) {
    XBobjIndexKeyData k(0);
    k.PutString(std::string(1, static_cast<char>('a' + rng() % 26)) + std::to_string(rng() % 1000));
    // Numbers from 100 up stay clear of the table's own records 1 to 60, so a record number
    // identifies one key in the deletes below.
    k.Tag = 100 + i;
    ASSERT_TRUE(tag->KeyAdd(&k));
  }
  // Delete some by record number.
  for (int32_t rec = 100; rec < 500; rec += 3) {
    tag->TagOpen(2);
    // SeekRecNum sets the position that DeleteKey then acts on. The ASSERT keeps a failed seek
    // from deleting some other key.
    ASSERT_TRUE(tag->RootPage->SeekRecNum(rec)) << rec;
    tag->RootPage->DeleteKey();
    tag->TagClose();
  }
  auto ours = Walk(tag);
  // Records 100 to 499 in steps of 3 are 134 deletes, leaving 326 keys.
  EXPECT_EQ(ours.size(), 60u + 400 - 134);
  // Equal neighbours are allowed, because random names can repeat.
  for (size_t i = 1; i < ours.size(); ++i) ASSERT_LE(ours[i - 1].first, ours[i].first);
  // Walk left the tag open, so it is closed before the file is read directly.
  tag->TagClose();
  const auto b = ReadBytes(dir / "n.ndx");
  EXPECT_EQ(static_cast<size_t>(I32(b, 4)) * 512, b.size());  // NEXT_BLK follows the file
  EXPECT_EQ(ours, Peer(dir / "n.ndx", 'C'));
}

TEST(NdxFile, UniqueTrimmedAndBlankKeys) {
  ScratchDir dir;
  auto t = Table(dir, {{"NAME", 'C', 10, 0}}, Names({"b", "a", "b", "", "a"}));
  {
    XBobjNDXFile f(t.get(), "u", true, false, true, true);
    ASSERT_TRUE(f.AddTag("u", "NAME", "", true, true));
  }
  XBobjNDXFile f(t.get(), "u", true, false, false, false);
  // One entry is kept per key, with the lowest record number: "a" is in records 2 and 5, "b" in 1
  // and 3. The blank name comes back as an empty string and sorts first.
  EXPECT_EQ(Walk(f.TagByNumber(0)),
            (std::vector<std::pair<std::string, int32_t>>{{"", 4}, {"a", 2}, {"b", 1}}));
  XBobjIndexKeyData k(0);
  k.PutString("a");
  k.Tag = 9;
  // A different record number does not help, since a unique tag refuses the key itself.
  EXPECT_FALSE(f.TagByNumber(0)->KeyAdd(&k));
}

TEST(NdxFile, KeyFilterTable) {
  ScratchDir dir;
  auto t = Table(dir, {{"QTY", 'N', 8, 2}}, Numbers({10, 20, 20, 30}));
  {
    XBobjNDXFile f(t.get(), "q", true, false, true, true);
    ASSERT_TRUE(f.AddTag("q", "QTY", "", true, false));
  }
  XBobjNDXFile f(t.get(), "q", true, false, false, false);
  const struct {
    double value;
    // A code passed as a one-character string. By the expected records, 129 selects equal keys,
    // 131 greater, 132 less, 133 greater or equal, and 134 less or equal. Code 130 selects nothing
    // in either group. The value 40 lies above all keys, which tests a search that runs off the
    // end.
    int op;
    std::vector<int> recs;
  } cases[] = {
      {20, 129, {2, 3}}, {20, 130, {}}, {20, 131, {4}}, {20, 132, {1}}, {20, 133, {2, 3, 4}}, {20, 134, {1, 2, 3}},
      {40, 129, {}},     {40, 130, {}}, {40, 131, {}},  {40, 132, {1, 2, 3, 4}}, {40, 133, {}}, {40, 134, {1, 2, 3, 4}},
  };
  for (const auto& c : cases) {
    XBobjIndexKeyData k(0);
    k.PutFloat(c.value);
    // A new set for each case, so bits from an earlier filter cannot carry over.
    TxbHugeSet set;
    EXPECT_EQ(f.TagByNumber(0)->KeyFilter(std::string(1, static_cast<char>(c.op)), &k, &set), 0);
    std::vector<int> got;
    for (int r = 1; r <= 4; ++r)
      if (set.BitValue(r)) got.push_back(r);
    EXPECT_EQ(got, c.recs) << c.value << " " << c.op;
  }
}

TEST(NdxFile, KeyFindExactness) {
  ScratchDir dir;
  auto t = Table(dir, {{"NAME", 'C', 10, 0}}, Names({"apple", "banana", "cherry"}));
  {
    XBobjNDXFile f(t.get(), "n", true, false, true, true);
    ASSERT_TRUE(f.AddTag("n", "NAME", "", true, false));
  }
  XBobjNDXFile f(t.get(), "n", true, false, false, false);
  const struct {
    const char* key;
    bool exact;
    int32_t rec;
  } cases[] = {{"ban", false, 2}, {"ban", true, 0}, {"banana", true, 2}, {"zzz", false, 0}, {"cherry", false, 3}};
  for (const auto& c : cases) {
    // The switch belongs to the table, and the one open index must follow it from case to case.
    // With it off, "ban" finds "banana" in record 2; with it on, the same key finds nothing.
    t->XBVEXACTMATCH = c.exact;
    XBobjIndexKeyData k(0);
    k.PutString(c.key);
    k.Tag = IgnoreRecNum;
    EXPECT_EQ(f.TagByNumber(0)->KeyFind(&k), c.rec) << c.key << " " << c.exact;
  }
}

// Damaged files: each raises the corruption message and changes no byte.
TEST(NdxFile, DamagedFilesAreRefused) {
  // The damages rely on the layout of the 26-key build: leaves in blocks 1 and 2, root in block 3.
  // Byte 512 * 3 therefore starts the root's count, and four bytes on is its first child pointer.
  // A MAX_KEYS of 30 is too large because 30 entries of 20 bytes would need 600 bytes.
  const struct {
    const char* name;
    void (*damage)(std::vector<uint8_t>&);
  } cases[] = {
      {"ENTRY_CT above MAX_KEYS", [](std::vector<uint8_t>& b) { b[512 * 3] = 26; }},
      {"ENTRY_CT below -1", [](std::vector<uint8_t>& b) { b[512 * 3] = 0xFE; b[512 * 3 + 1] = 0xFF; }},
      {"ENTRY_SZ below KEY_LGTH + 8", [](std::vector<uint8_t>& b) { b[18] = 15; }},
      {"MAX_KEYS 0", [](std::vector<uint8_t>& b) { b[14] = 0; }},
      {"MAX_KEYS too large", [](std::vector<uint8_t>& b) { b[14] = 30; }},
      {"child beyond the end", [](std::vector<uint8_t>& b) { b[512 * 3 + 4] = 9; }},
      {"child back to the root", [](std::vector<uint8_t>& b) { b[512 * 3 + 4] = 3; }},
      {"cut in a page", [](std::vector<uint8_t>& b) { b.resize(512 * 3 + 100); }},
      {"ROOT at the header", [](std::vector<uint8_t>& b) { b[0] = 0; }},
      // Interior blocks that share children: block k points to k + 1 and
      // k + 2, so a walk would load a number of leaves that grows like
      // the Fibonacci numbers with the depth.
      {"shared children",
       [](std::vector<uint8_t>& b) {
         // The new blocks are zero-filled, so only the count and two pointers need setting. Block
         // numbers up to 32 fit in the low byte.
         b.resize(512 * 33, 0);
         for (int blk = 3; blk < 33; ++blk) {
           uint8_t* p = &b[512 * blk];
           p[0] = 1;  // ENTRY_CT 1: one key and the pointer
           // The last blocks fall back to the real leaves: block 31 points to 32 and 2, block 32
           // to 1 and 2. No path runs in a circle, so a check for loops alone would not notice
           // this file.
           p[4] = static_cast<uint8_t>(blk + 1 <= 32 ? blk + 1 : 1);
           p[24] = static_cast<uint8_t>(blk + 2 <= 32 ? blk + 2 : 2);
         }
         b[0] = 3;
       }},
  };
  ScratchDir dir;
  auto t = Table(dir, {{"QTY", 'N', 8, 2}}, Numbers(Seq(26)));
  {
    XBobjNDXFile f(t.get(), "q", true, false, true, true);
    ASSERT_TRUE(f.AddTag("q", "QTY", "", true, false));
  }
  const auto good = ReadBytes(dir / "q.ndx");
  const auto table = ReadBytes(dir / "t.dbf");
  for (const auto& c : cases) {
    // Starts from the good bytes each time, so damages do not add up.
    auto bad = good;
    c.damage(bad);
    xbtest::WriteBytes(dir / "q.ndx", bad);
    bool raised = false;
    try {
      XBobjNDXFile f(t.get(), "q", true, false, false, false);
      XBobjIndexTag* tag = f.TagByNumber(0);
      // Opening may already raise the error, or the walk or search may. Any of these places
      // counts, as long as one of them does.
      if (tag) {
        Walk(tag);
        XBobjIndexKeyData k(0);
        k.PutFloat(13);
        k.Tag = IgnoreRecNum;
        tag->KeyFind(&k);
      }
    } catch (const EZivazadError& e) {
      raised = true;
      // The text names the file and the tag, here both q.
      EXPECT_STREQ(e.what(), "Index file q.ndx->q is corrupted") << c.name;
    }
    EXPECT_TRUE(raised) << c.name;
    // The index was opened for writing, so this shows that nothing was written before the damage
    // was noticed.
    EXPECT_EQ(ReadBytes(dir / "q.ndx"), bad) << c.name;
    EXPECT_EQ(ReadBytes(dir / "t.dbf"), table) << c.name;
  }
}

TEST(NdxFile, ExpressionTooLongAndFailedTag) {
  ScratchDir dir;
  auto t = Table(dir, {{"NAME", 'C', 10, 0}}, Names({"a"}));
  XBobjNDXFile f(t.get(), "x", true, false, true, true);
  try {
    // The expression is 5 + 490 = 495 characters long.
    f.AddTag("x", "NAME+" + std::string(490, 'X'), "", true, false);
    // Leaves the test at once, so reaching this line cannot pass as success.
    FAIL() << "no error";
  } catch (const EZivazadError& e) {
    EXPECT_STREQ(e.what(), "Expression too long for index file x.ndx");
  }
  // The refused tag must not stay in the list after the error.
  EXPECT_EQ(f.TagCount(), 0);
}

}  // namespace
}  // namespace vantrel::ndx_test
