// MDX index files: header, directory and page layouts, BCD numeric keys
// (checked against Python's decimal module), builds, maintenance, file
// operations, damaged files, the Perl XBase reader and an independent
// writer (tests/tools/mkindex.py).
#include "xbase/mdx.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "dbf_fixtures.h"
#include "interop_peers.h"
#include "xb_test_env.h"
#include "xbase/dbf_date.h"
#include "xbase/dbf_fields.h"
#include "xbase/xb_errors.h"

namespace vantrel::mdx_test {
namespace {

using xbtest::ReadBytes;
using xbtest::ScratchDir;
using Keys = std::vector<std::pair<std::string, int32_t>>;

// Reads four bytes, lowest first. The top byte is widened to unsigned before the shift, as a value
// of 128 or more would not fit a signed int. Nothing checks the bounds, so callers assert the file
// size first.
int32_t I32(const std::vector<uint8_t>& b, size_t at) {
  return static_cast<int32_t>(b[at] | (b[at + 1] << 8) | (b[at + 2] << 16) | (static_cast<uint32_t>(b[at + 3]) << 24));
}
int32_t U16(const std::vector<uint8_t>& b, size_t at) { return b[at] | (b[at + 1] << 8); }
// Stops at the first zero byte, so it suits only fields that end in one; for fixed-width or
// blank-padded data use Bytes, which keeps zeros.
std::string CStr(const std::vector<uint8_t>& b, size_t at) { return std::string(reinterpret_cast<const char*>(&b[at])); }

std::string Hex(const uint8_t* p, size_t n) {
  std::string s;
  char h[4];
  for (size_t i = 0; i < n; ++i) {
    std::snprintf(h, sizeof h, "%02x", p[i]);
    s += h;
  }
  return s;
}

// One row of the test table. The quantity is written with two decimals, so what the index sees is
// the rounded text and not this double.
struct Part {
  std::string name;
  double qty;
  std::string sold;  // yyyymmdd or blank
};

// PARTS.DBF: NAME C(10), QTY N(8,2), SOLD D.
std::vector<std::string> PartRecords(const std::vector<Part>& parts) {
  std::vector<std::string> r;
  for (const auto& p : parts) {
    char b[64];
    // One delete-flag byte plus 10, 8 and 8 make the 27-byte record. The widths are minimums, so a
    // name over ten characters would push the later fields out of place.
    std::snprintf(b, sizeof b, " %-10s%8.2f%-8s", p.name.c_str(), p.qty, p.sold.c_str());
    r.push_back(b);
  }
  return r;
}

// The table keeps its file open in the folder, so a caller declares the ScratchDir first and the
// table after it.
std::unique_ptr<XBO_dBaseFld> Parts(const ScratchDir& dir, const std::vector<Part>& parts,
                                    const std::string& file = "PARTS.DBF") {
  xbtest::WriteBytes(dir / file,
                     xbtest::MakeDbf(0x03, {{"NAME", 'C', 10, 0}, {"QTY", 'N', 8, 2}, {"SOLD", 'D', 8, 0}},
                                     PartRecords(parts)));
  auto t = std::make_unique<XBO_dBaseFld>(dir / file, "", true, false);
  t->XbOpen();
  return t;
}

// Both columns grow with the record number: K0001 has -36.25, K0030 has 0 and K0031 has 1.25. So
// an ascending tag on either one lists records 1 to n and a descending one n to 1, and multiples
// of 1.25 fit two decimals exactly.
std::vector<Part> Numbered(int n) {
  std::vector<Part> v;
  char b[16];
  for (int i = 1; i <= n; ++i) {
    std::snprintf(b, sizeof b, "K%04d", i);
    v.push_back({b, (i - 30) * 1.25, ""});
  }
  return v;
}

// The stored form of the current key: text, or the node bytes in hex.
std::string StoredKey(XBobjMDXTag* tag, const XBobjIndexKeyData& k) {
  if (tag->KeyType == 'C') return k.GetString();
  // The buffer fits the larger form, a 12-byte decimal; other non-text keys take 8 bytes.
  // Comparing stored bytes avoids differences in how two programs would print the same number.
  uint8_t b[12] = {};
  tag->StoreKey(b, &k);
  return Hex(b, tag->KeyType == 'N' ? 12 : 8);
}

// The tag in physical order (mirrored back for a descending tag's reads
// are already physical): (stored key, record).
Keys Walk(XBobjIndexTag* tag) {
  auto* mt = static_cast<XBobjMDXTag*>(tag);
  Keys r;
  tag->TagOpen(0);
  for (int32_t rec = tag->KeyRead(TOP_RECORD); rec != 0; rec = tag->KeyRead(NEXT_RECORD)) {
    r.emplace_back(StoredKey(mt, tag->CurKeyInfo), rec);
    // A damaged file may link its pages in a circle, and this bound ends the walk where no end of
    // keys would ever come.
    if (r.size() > 100000) break;
  }
  tag->TagClose();
  return r;
}

// The Perl reader's listing (empty when it fails, which no sound tag gives).
Keys Peer(const std::string& file, const std::string& tag, char keyType) {
  Keys r;
  // Text keys are asked for as they are and other types in hex, to match StoredKey. Messages of
  // the script are dropped, so a failure shows as an empty or short list that does not equal ours.
  for (const std::string& s : xbtest::Lines("/usr/bin/perl " + xbtest::kTools + "index_keys.pl '" + file + "' " +
                                            (keyType == 'C' ? "C" : "X") + " " + tag + " 2>/dev/null")) {
    // The last bar is the separator, as the key text itself may contain one.
    const auto bar = s.rfind('|');
    if (bar != std::string::npos) r.emplace_back(s.substr(0, bar), std::stoi(s.substr(bar + 1)));
  }
  return r;
}

// Every tag of the file lists the same records in the same order through
// our walk and the Perl reader.
void ExpectPeerAgrees(const std::string& path, XBobjMDXFile& f) {
  // Walk closes each tag before the script starts, and the script reads the file from disk, so
  // agreement also shows that the changes were written out.
  for (int32_t i = 0; i < f.TagCount(); ++i) {
    XBobjIndexTag* tag = f.TagByNumber(i);
    const Keys ours = Walk(tag);
    EXPECT_EQ(ours, Peer(path, tag->TagName, tag->KeyType)) << tag->TagName;
  }
}

// The three date bytes in the order the header keeps them, with the year cut to two digits: 2024
// gives 24.
std::vector<uint8_t> Today() {
  uint16_t m, d, y;
  DBFDATE.Jul2MDY(DBFDATE.Date(), m, d, y);
  return {static_cast<uint8_t>(y % 100), static_cast<uint8_t>(m), static_cast<uint8_t>(d)};
}

std::string Bytes(const std::vector<uint8_t>& b, size_t at, size_t n) {
  return std::string(b.begin() + static_cast<std::ptrdiff_t>(at), b.begin() + static_cast<std::ptrdiff_t>(at + n));
}

// ---------------------------------------------------------------- layout

TEST(MdxFile, NewFileHeader) {
  ScratchDir dir;
  auto t = Parts(dir, {});
  { XBobjMDXFile f(t.get(), "PARTS.MDX", true, false, true, true); }
  const auto b = ReadBytes(dir / "PARTS.MDX");
  // The header takes four blocks of 512 bytes. Block numbers throughout the file count in that
  // unit, so the next free block, checked at byte 32, is 4.
  ASSERT_EQ(b.size(), 2048u);
  const auto today = Today();
  EXPECT_EQ(b[0], 2);
  EXPECT_EQ(std::vector<uint8_t>(b.begin() + 1, b.begin() + 4), today);
  EXPECT_EQ(std::vector<uint8_t>(b.begin() + 44, b.begin() + 47), today);
  // The literal holds zero bytes, so its length has to be given; otherwise the string would end
  // after PARTS and the padding would go unchecked.
  EXPECT_EQ(Bytes(b, 4, 9), std::string("PARTS\0\0\0\0", 9));
  // Two blocks of 512 make a page of 1024 bytes, and the two header values must agree; the damage
  // test below breaks exactly this pair.
  EXPECT_EQ(U16(b, 20), 2);
  EXPECT_EQ(U16(b, 22), 1024);
  EXPECT_EQ(b[24], 1);
  EXPECT_EQ(b[25], 48);
  EXPECT_EQ(U16(b, 26), 32);
  EXPECT_EQ(U16(b, 28), 0);
  EXPECT_EQ(I32(b, 32), 4);
  EXPECT_EQ(b[529], 1);
  // A file of 512 bytes or less is treated as new.
  xbtest::WriteBytes(dir / "PARTS.MDX", std::vector<uint8_t>(512, 0xAA));
  { XBobjMDXFile f(t.get(), "PARTS.MDX", true, false, false, false); }
  // The file was opened without asking for creation, yet the 512 filler bytes are replaced by the
  // same header a new file gets.
  EXPECT_EQ(ReadBytes(dir / "PARTS.MDX"), b);
}

TEST(MdxFile, FirstTagLayout) {
  ScratchDir dir;
  auto t = Parts(dir, {{"pear", 1, ""}, {"apple", 2, ""}, {"fig", 3, ""}});
  {
    XBobjMDXFile f(t.get(), "PARTS.MDX", true, false, true, true);
    ASSERT_TRUE(f.AddTag("NAME", "NAME", "", true, false));
  }
  const auto b = ReadBytes(dir / "PARTS.MDX");
  ASSERT_EQ(b.size(), 8u * 512);
  // After the four header blocks come the tag's own header in blocks 4 and 5 and its first page in
  // 6 and 7, which makes the eight blocks checked above.
  const size_t h = 4 * 512, leaf = 6 * 512;
  EXPECT_EQ(I32(b, h + 0), 6);
  EXPECT_EQ(b[h + 8], 16);
  EXPECT_EQ(b[h + 9], 'C');
  EXPECT_EQ(U16(b, h + 12), 10);
  EXPECT_EQ(U16(b, h + 14), 62);
  EXPECT_EQ(U16(b, h + 18), 16);
  EXPECT_EQ(CStr(b, h + 24), "NAME");
  EXPECT_EQ(b[h + 245], 0);
  EXPECT_EQ(b[h + 246], 1);
  EXPECT_EQ(I32(b, h + 248), 6);
  EXPECT_EQ(I32(b, h + 252), 6);
  EXPECT_EQ(I32(b, leaf), 3);
  // Sorted by name the records are apple 2, fig 3 and pear 1. An entry is 16 bytes: four for the
  // record number, then the ten-byte key padded with blanks, then two of filling. The entries
  // start after the page's 8-byte head.
  const int32_t recs[] = {2, 3, 1};
  const char* keys[] = {"apple     ", "fig       ", "pear      "};
  for (int i = 0; i < 3; ++i) {
    EXPECT_EQ(I32(b, leaf + 8 + 16 * i), recs[i]);
    EXPECT_EQ(Bytes(b, leaf + 8 + 16 * i + 4, 10), keys[i]);
  }
  // The place after the last entry is where an interior page keeps its last child; on a leaf it
  // must be 0.
  EXPECT_EQ(I32(b, leaf + 8 + 16 * 3), 0);
  // Directory slots are 32 bytes from byte 512 on. Slot 0 is not used for a tag, so the first one
  // stands at 512 + 32 = 544, with the tag header's block number first and the name four bytes
  // later.
  EXPECT_EQ(I32(b, 544), 4);
  EXPECT_EQ(CStr(b, 548), "NAME");
  EXPECT_EQ(b[544 + 17], 0);
  EXPECT_EQ(b[544 + 19], 2);
  EXPECT_EQ(b[544 + 20], 'C');
  EXPECT_EQ(U16(b, 28), 1);
  EXPECT_EQ(I32(b, 32), 8);
  XBobjMDXFile f(t.get(), "PARTS.MDX", true, false, false, false);
  ExpectPeerAgrees(dir / "PARTS.MDX", f);
}

TEST(MdxFile, KeyFormsAndFlags) {
  // An entry is the 4-byte record number plus the key, rounded up to a multiple of four: 4 + 10
  // gives 16, 4 + 12 gives 16 and 4 + 8 gives 12. The flags start from 16; unique adds 64, making
  // 80, and descending adds 8, making 24.
  const struct {
    const char* expr;
    const char* forExpr;
    bool ascend, unique;
    char type;
    int keyLen, entry, keysMax, flags, uniqueFlag;
  } cases[] = {
      {"NAME", "", true, false, 'C', 10, 16, 62, 16, 0},
      {"QTY", "", true, false, 'N', 12, 16, 62, 16, 0},
      {"SOLD", "", true, false, 'D', 8, 12, 83, 16, 0},
      {"NAME", "", true, true, 'C', 10, 16, 62, 80, 64},
      {"QTY", "", false, false, 'N', 12, 16, 62, 24, 0},
      {"NAME", "QTY > 1", true, false, 'C', 10, 16, 62, 16, 0},
  };
  for (const auto& c : cases) {
    ScratchDir dir;
    // Records 2 and 4 share the name "a", so the unique case can show which one stays, and record
    // 4 has no date, so the date case can show where an empty one sorts.
    auto t = Parts(dir, {{"b", 1, "20240105"}, {"a", 2, "20240101"}, {"c", 3, "20231231"}, {"a", 4, ""}});
    {
      XBobjMDXFile f(t.get(), "PARTS.MDX", true, false, true, true);
      ASSERT_TRUE(f.AddTag("T", c.expr, c.forExpr, c.ascend, c.unique));
    }
    const auto b = ReadBytes(dir / "PARTS.MDX");
    const size_t h = 4 * 512;
    SCOPED_TRACE(std::string(c.expr) + " " + c.forExpr);
    EXPECT_EQ(b[h + 8], c.flags);
    EXPECT_EQ(b[h + 9], c.type);
    EXPECT_EQ(U16(b, h + 12), c.keyLen);
    EXPECT_EQ(U16(b, h + 14), c.keysMax);
    EXPECT_EQ(U16(b, h + 18), c.entry);
    EXPECT_EQ(b[h + 23], c.uniqueFlag);
    EXPECT_EQ(b[544 + 20], c.type);
    EXPECT_EQ(b[h + 245], *c.forExpr ? 1 : 0);
    if (*c.forExpr) { EXPECT_EQ(CStr(b, h + 762), c.forExpr); }
    // The file is opened again, so direction, uniqueness and condition are read back from the tag
    // header and not from the object that was given them.
    XBobjMDXFile f(t.get(), "PARTS.MDX", true, false, false, false);
    XBobjIndexTag* tag = f.TagByNumber(0);
    EXPECT_EQ(tag->AscendKey, c.ascend);
    EXPECT_EQ(tag->UniqueKey, c.unique);
    EXPECT_EQ(tag->ForExpr, c.forExpr);
    std::vector<int32_t> recs;
    for (const auto& k : Walk(tag)) recs.push_back(k.second);
    // Equal keys stand in record order, so the plain name tag gives 2, 4, 1, 3. The unique tag
    // keeps the first of the two and gives 2, 1, 3.
    std::vector<int32_t> want;
    if (*c.forExpr)
      want = {2, 4, 3};  // QTY > 1 skips record 1: the build never sees it
    else if (c.unique)
      want = {2, 1, 3};
    else if (c.type == 'N')
      want = c.ascend ? std::vector<int32_t>{1, 2, 3, 4} : std::vector<int32_t>{4, 3, 2, 1};
    else if (c.type == 'D')
      want = {3, 2, 1, 4};  // the empty date is stored as 1E100 and sorts last
    else
      want = {2, 4, 1, 3};
    EXPECT_EQ(recs, want);
    ExpectPeerAgrees(dir / "PARTS.MDX", f);
  }
}

TEST(MdxFile, EmptyDateIsStoredAs1E100) {
  ScratchDir dir;
  auto t = Parts(dir, {{"a", 1, ""}, {"b", 2, "20000101"}});
  {
    XBobjMDXFile f(t.get(), "PARTS.MDX", true, false, true, true);
    ASSERT_TRUE(f.AddTag("SOLD", "SOLD", "", true, false));
  }
  const auto b = ReadBytes(dir / "PARTS.MDX");
  // Points at the first entry, past the page head. Date entries are 12 bytes, so the second starts
  // 12 further on, and its double follows the 4-byte record number.
  const size_t leaf = 6 * 512 + 8;
  double d0, d1;
  std::memcpy(&d0, &b[leaf + 4], 8);
  std::memcpy(&d1, &b[leaf + 12 + 4], 8);
  // Dates are stored as Julian day numbers, and 1 January 2000 is day 2451545.
  EXPECT_EQ(d0, 2451545.0);
  EXPECT_EQ(I32(b, leaf + 12), 1);
  EXPECT_EQ(d1, 1E100);
}

TEST(MdxFile, TwoLevelBuildLayout) {
  ScratchDir dir;
  // A page takes 62 of these keys, so the 63rd is the smallest count that needs a second leaf and
  // with it a root.
  auto t = Parts(dir, Numbered(63));
  {
    XBobjMDXFile f(t.get(), "PARTS.MDX", true, false, true, true);
    ASSERT_TRUE(f.AddTag("NAME", "NAME", "", true, false));
  }
  const auto b = ReadBytes(dir / "PARTS.MDX");
  const size_t h = 4 * 512;
  // The root is built last and stands in block 10, after the leaves in 6 and 8. The header names
  // it at offset 0 and again at 252, where the last page goes, while 248 keeps the first leaf.
  EXPECT_EQ(I32(b, h + 0), 10);
  EXPECT_EQ(I32(b, h + 248), 6);
  EXPECT_EQ(I32(b, h + 252), 10);
  EXPECT_EQ(I32(b, 6 * 512), 62);
  EXPECT_EQ(I32(b, 8 * 512), 1);
  // The second word of a page holds the block of the page built before it: leaf 8 points back to
  // 6, and the root below points back to 8.
  EXPECT_EQ(I32(b, 8 * 512 + 4), 6);
  EXPECT_EQ(Bytes(b, 8 * 512 + 8 + 4, 10), "K0063     ");
  const size_t root = 10 * 512;
  EXPECT_EQ(I32(b, root), 1);
  EXPECT_EQ(I32(b, root + 4), 8);
  // The one root entry names leaf 6 together with its highest key, K0062. Leaf 8 needs no key of
  // its own: its number follows as the last child, for everything above K0062.
  EXPECT_EQ(I32(b, root + 8), 6);
  EXPECT_EQ(Bytes(b, root + 8 + 4, 10), "K0062     ");
  EXPECT_EQ(I32(b, root + 8 + 16), 8);
  XBobjMDXFile f(t.get(), "PARTS.MDX", true, false, false, false);
  XBobjIndexTag* tag = f.TagByNumber(0);
  const Keys w = Walk(tag);
  ASSERT_EQ(w.size(), 63u);
  for (int i = 0; i < 63; ++i) EXPECT_EQ(w[static_cast<size_t>(i)].second, i + 1);
  for (int i = 1; i <= 63; ++i) {
    XBobjIndexKeyData k(0);
    char s[16];
    std::snprintf(s, sizeof s, "K%04d", i);
    k.PutString(s);
    // Only the value is known to the searcher, so the record number is left out of the comparison
    // and the result gives it.
    k.Tag = IgnoreRecNum;
    EXPECT_EQ(tag->KeyFind(&k), i);
  }
  ExpectPeerAgrees(dir / "PARTS.MDX", f);
}

TEST(MdxFile, DescendingInteriorNodesEndWithTheLowestKey) {
  for (const char* expr : {"NAME", "QTY"}) {
    ScratchDir dir;
    auto t = Parts(dir, Numbered(70));
    // Seventy keys exceed the 62 of one page, which is needed for an interior root to exist at
    // all.
    XBobjMDXFile f(t.get(), "PARTS.MDX", true, false, true, true);
    ASSERT_TRUE(f.AddTag("T", expr, "", false, false));
    XBobjIndexTag* tag = f.TagByNumber(0);
    tag->TagOpen(2);
    XBobjIndexKey* root = tag->RootPage.get();
    ASSERT_FALSE(root->IsLeaf());
    const XBobjIndexKeyData* last = root->Entry(root->Count() - 1);
    // The first letter tells NAME from QTY. For text the closing entry is an empty value, for
    // numbers a fixed tiny one.
    if (*expr == 'N')
      EXPECT_EQ(last->SizeOfVar, 0) << "NAME";
    else
      EXPECT_EQ(last->GetFloat(), 1.7E-308);
    tag->TagClose();
    const Keys w = Walk(tag);
    ASSERT_EQ(w.size(), 70u);
    for (int i = 0; i < 70; ++i) EXPECT_EQ(w[static_cast<size_t>(i)].second, 70 - i) << expr;
    XBobjIndexKeyData k(0);
    // Record 33 has the key K0033 or the quantity 3 * 1.25 = 3.75; finding it shows that a search
    // goes the right way down a descending tree.
    if (*expr == 'N') k.PutString("K0033"); else k.PutFloat((33 - 30) * 1.25);
    k.Tag = IgnoreRecNum;
    EXPECT_EQ(tag->KeyFind(&k), 33) << expr;
    ExpectPeerAgrees(dir / "PARTS.MDX", f);
  }
}

// ---------------------------------------------------------------- decimals

TEST(MdxBcd, StoredForms) {
  // Byte 0 is 52 plus the decimal exponent: 123.45 is 0.12345 times 10^3, so 55 or 0x37. Byte 1 is
  // 8 times the number of digit bytes plus 1, with 0x80 added for a negative value: three bytes
  // give 0x19, and -7 gives 0x89. Then come two digits per byte, left-aligned.
  const struct {
    double v;
    std::vector<uint8_t> bytes;
  } cases[] = {
      {123.45, {0x37, 0x19, 0x12, 0x34, 0x50}},
      {0, {0x34, 0x01}},
      {-7, {0x35, 0x89, 0x70}},
      {0.5, {0x34, 0x09, 0x50}},
      {100, {0x37, 0x09, 0x10}},
      {1E15, {0x43, 0x41, 0x99, 0x99, 0x99, 0x99, 0x99, 0x99, 0x99, 0x90}},
  };
  for (const auto& c : cases) {
    XBFLTBCD b;
    EXPECT_TRUE(FLT2BCD(c.v, b));
    std::vector<uint8_t> want = c.bytes;
    // The stored key always takes 12 bytes, and the unused ones must be zero, since they end up in
    // the file and in the hex form of the key.
    want.resize(12, 0);
    EXPECT_EQ(std::vector<uint8_t>(b.b, b.b + 12), want) << c.v;
  }
  XBFLTBCD b;
  FLT2BCD(1E15, b);
  // 1E15 has too many integer digits for the format and is held at the largest value, fifteen
  // nines.
  EXPECT_EQ(BCD2FLT(b), 999999999999999.0);
  // A key that announces more digit bytes than it has reads only its own.
  XBFLTBCD bad;
  std::memset(bad.b, 0x99, sizeof bad.b);
  bad.b[0] = 0x40;
  // Without the sign bit this length byte asks for 15 digit bytes, but only 10 follow it. The
  // value read need not mean anything; it must be finite and come from the key's own bytes.
  bad.b[1] = 0xFF;
  EXPECT_GT(BCDDigitBytes(bad), 10);
  EXPECT_TRUE(std::isfinite(BCD2FLT(bad)));
}

// x rounded half up (on its exact value) to 16 significant digits and 15
// decimals, as Python's decimal module computes it.
TEST(MdxBcd, AgreesWithPythonDecimal) {
  std::mt19937_64 rng(2024);
  std::vector<double> xs;
  for (int i = 0; i < 3000; ++i) {
    // The exponent runs from -15 to 14, which with a factor between 1 and 10 covers the whole span
    // the format can hold. The two clamps below catch values that rounding pushes over either end.
    const int k = static_cast<int>(rng() % 30) - 15;
    const double m = 1 + std::uniform_real_distribution<double>(0, 9)(rng);
    double x = m * std::pow(10.0, k);
    if (x >= 1E15) x = 9.99E14;
    if (x < 1E-15) x = 1E-15;
    xs.push_back(rng() % 2 ? -x : x);
  }
  // Near ties: 17-digit decimals ending in 5, and exact binary fractions.
  for (const char* s : {"0.12345678901234565", "1.0000000000000005", "2.5E-15", "123456789012345.5",
                        "9.9999999999999995", "0.000000000000001", "1.2345", "999999999999999.9"})
    xs.push_back(std::strtod(s, nullptr));
  ScratchDir dir;
  {
    FILE* in = std::fopen((dir / "x.txt").c_str(), "w");
    // Seventeen significant digits bring a double back exactly, so both sides round the same
    // number.
    for (double x : xs) std::fprintf(in, "%.17g\n", x);
    std::fclose(in);
  }
  // The unit of rounding is 10^q. For 123456789012345.5 the leading digit stands at 10^14, so q is
  // -1 and 16 digits stay; for 1.2345 q is -15. The high precision keeps the long exact expansion
  // of a double from being rounded beforehand. Each output line gives the sign, the digits without
  // trailing zeros, the exponent and the rounded value.
  const char* py =
      "import sys\n"
      "from decimal import Decimal, ROUND_HALF_UP, getcontext\n"
      "getcontext().prec = 2000\n"
      "for line in open(sys.argv[1]):\n"
      "    d = Decimal(float(line))\n"
      "    q = max(d.adjusted() - 15, -15)\n"
      "    r = d.quantize(Decimal(1).scaleb(q), rounding=ROUND_HALF_UP)\n"
      "    sign, digits, exp = r.as_tuple()\n"
      "    ds = ''.join(map(str, digits))\n"
      "    e = len(ds) + exp\n"
      "    ds = ds.rstrip('0')\n"
      "    print('-' if sign else '+', ds or '0', e if ds else 0, r)\n";
  {
    FILE* s = std::fopen((dir / "bcd.py").c_str(), "w");
    std::fputs(py, s);
    std::fclose(s);
  }
  // The slash joins before the plus, so the closing quotes are written as part of the file names;
  // each path thus stands in its own pair of single quotes for the shell.
  const auto lines = xbtest::Lines("/usr/bin/python3 '" + dir / "bcd.py' '" + dir / "x.txt'");
  ASSERT_EQ(lines.size(), xs.size());
  for (size_t i = 0; i < xs.size(); ++i) {
    // Each buffer is one longer than the width in the sscanf format, which leaves room for the
    // closing zero.
    char sign[4], digits[64], text[128];
    int e = 0;
    ASSERT_EQ(std::sscanf(lines[i].c_str(), "%3s %63s %d %127s", sign, digits, &e, text), 4) << lines[i];
    XBFLTBCD b;
    FLT2BCD(xs[i], b);
    std::string ours;
    const int n = BCDDigitBytes(b);
    for (int k = 0; k < n; ++k) {
      // The high half of a byte is the earlier digit. Trailing zeros are dropped afterwards,
      // because the format fills up whole bytes and the script has stripped its zeros too.
      ours += static_cast<char>('0' + (b.b[2 + k] >> 4));
      ours += static_cast<char>('0' + (b.b[2 + k] & 15));
    }
    while (!ours.empty() && ours.back() == '0') ours.pop_back();
    if (ours.empty()) ours = "0";
    char x[40];
    std::snprintf(x, sizeof x, "%.17g", xs[i]);
    EXPECT_EQ(ours, digits) << x;
    EXPECT_EQ(b.b[0] - 52, e) << x;
    EXPECT_EQ(b.b[1] >= 128, *sign == '-') << x;
    const double want = std::strtod(text, nullptr);
    // The digits were compared exactly above. Turning them back into a double may round once more,
    // so this check allows a relative error of 1E-15.
    EXPECT_LE(std::fabs(BCD2FLT(b) - want), std::fabs(want) * 1E-15) << x;
  }
}

TEST(MdxBcd, AdjustedSearchValueEqualsTheStoredKey) {
  ScratchDir dir;
  auto t = Parts(dir, {{"a", 0.1, ""}, {"b", 1.0 / 3, ""}, {"c", -2.675, ""}});
  XBobjMDXFile f(t.get(), "PARTS.MDX", true, false, true, true);
  ASSERT_TRUE(f.AddTag("QTY", "QTY", "", true, false));
  XBobjIndexTag* tag = f.TagByNumber(0);
  // Besides ordinary values the list has one with more digits than are kept, one below the 15th
  // decimal and one above the largest storable value. A search value must be rounded or limited
  // just as the stored key was, or an equality search would miss it.
  for (double x : {0.1, 1.0 / 3, -2.675, 123456.789012345678, 5E-16, 1E20}) {
    TxbVariant v(0);
    v.PutFloat(x);
    tag->AdjustValue(&v, true);
    XBFLTBCD b;
    FLT2BCD(x, b);
    EXPECT_EQ(v.GetFloat(), BCD2FLT(b)) << x;
  }
  // The table holds 0.10, 0.33 and -2.67 (two decimals): each is found.
  for (const auto& [x, rec] : std::vector<std::pair<double, int32_t>>{{0.1, 1}, {0.33, 2}, {-2.67, 3}}) {
    XBobjIndexKeyData k(0);
    k.PutFloat(x);
    k.Tag = IgnoreRecNum;
    EXPECT_EQ(tag->KeyFind(&k), rec) << x;
  }
}

// ---------------------------------------------------------------- directory and file

TEST(MdxFile, TagDirectory) {
  ScratchDir dir;
  xbtest::WriteBytes(dir / "PARTS.DBF", xbtest::MakeDbf(0x03, {{"NAME", 'C', 10, 0}, {"CITY", 'C', 8, 0}, {"ZIP", 'C', 5, 0}},
                                                       {" bolt      Oslo    01234", " nut       Bergen  99999"}));
  XBO_dBaseFld t(dir / "PARTS.DBF", "", true, false);
  t.XbOpen();
  {
    XBobjMDXFile f(&t, "PARTS.MDX", true, false, true, true);
    // The tags are added out of alphabetical order on purpose; the directory has to come out
    // sorted.
    for (const char* n : {"NAME", "CITY", "ZIP"}) ASSERT_TRUE(f.AddTag(n, n, "", true, false));
  }
  auto b = ReadBytes(dir / "PARTS.MDX");
  EXPECT_EQ(U16(b, 28), 3);
  const char* names[] = {"CITY", "NAME", "ZIP"};
  // Each slot names the next one by number, and 0 ends the chain, so CITY leads to 2, NAME to 3
  // and ZIP to none.
  const int next[] = {2, 3, 0};
  for (int i = 1; i <= 3; ++i) {
    const size_t d = 512 + 32 * static_cast<size_t>(i);
    EXPECT_EQ(CStr(b, d + 4), names[i - 1]);
    EXPECT_EQ(b[d + 17], next[i - 1]);
    EXPECT_EQ(b[d + 19], 2);
  }
  {
    XBobjMDXFile f(&t, "PARTS.MDX", true, false, false, false);
    ASSERT_EQ(f.TagCount(), 3);
    EXPECT_EQ(f.TagByNumber(0)->TagName, "CITY");
    // Tag names match without regard to case, so this replaces NAME and adds no fourth tag. The
    // slot takes the new spelling, and the tag the new key and direction.
    ASSERT_TRUE(f.AddTag("name", "CITY", "", false, false));
    EXPECT_EQ(f.TagCount(), 3);
    ExpectPeerAgrees(dir / "PARTS.MDX", f);
  }
  b = ReadBytes(dir / "PARTS.MDX");
  EXPECT_EQ(U16(b, 28), 3);
  EXPECT_EQ(CStr(b, 512 + 32 * 2 + 4), "name");
  XBobjMDXFile f(&t, "PARTS.MDX", true, false, false, false);
  XBobjIndexTag* tag = f.TagByName("NAME");
  ASSERT_NE(tag, nullptr);
  EXPECT_EQ(tag->KeyExpr, "CITY");
  EXPECT_FALSE(tag->AscendKey);
}

TEST(MdxFile, EmptyTableGivesZeroRoot) {
  ScratchDir dir;
  auto t = Parts(dir, {});
  {
    XBobjMDXFile f(t.get(), "PARTS.MDX", true, false, true, true);
    ASSERT_TRUE(f.AddTag("NAME", "NAME", "", true, false));
  }
  const auto b = ReadBytes(dir / "PARTS.MDX");
  ASSERT_EQ(b.size(), 8u * 512);
  // The tag still owns a page in block 6, which is all zeros. Its count is 0, and the two words at
  // 248 and 252 are 0 as well because no leaf holds a key.
  EXPECT_EQ(I32(b, 4 * 512), 6);
  EXPECT_EQ(I32(b, 4 * 512 + 248), 0);
  EXPECT_EQ(I32(b, 4 * 512 + 252), 0);
  EXPECT_EQ(std::vector<uint8_t>(b.begin() + 6 * 512, b.end()), std::vector<uint8_t>(1024, 0));
  XBobjMDXFile f(t.get(), "PARTS.MDX", true, false, false, false);
  EXPECT_TRUE(Walk(f.TagByNumber(0)).empty());
}

TEST(MdxFile, DeleteRenameAndProductionFlag) {
  ScratchDir dir;
  auto t = Parts(dir, Numbered(5));
  // Byte 28 of the table's header is the flag that an MDX belongs to the table. It is 0 now and
  // must be set by creating an index file with the table's own name.
  EXPECT_EQ(ReadBytes(dir / "PARTS.DBF")[28], 0);
  {
    XBobjMDXFile f(t.get(), "PARTS.MDX", true, false, true, true);
    EXPECT_EQ(t->INDEXFLAG, 1);
    ASSERT_TRUE(f.AddTag("NAME", "NAME", "", true, false));
    ASSERT_TRUE(f.AddTag("QTY", "QTY", "", true, false));
    EXPECT_FALSE(f.DeleteTag("NOSUCH"));
    EXPECT_TRUE(f.DeleteTag("name"));
    EXPECT_EQ(f.TagCount(), 1);
    // Removing one tag of two leaves pages behind the header, since the other tag still needs its
    // own. Only when the last tag goes does the file shrink to its four header blocks.
    EXPECT_GT(ReadBytes(dir / "PARTS.MDX").size(), 2048u);
    EXPECT_TRUE(f.DeleteTag("QTY"));
    EXPECT_EQ(ReadBytes(dir / "PARTS.MDX").size(), 2048u);
    ASSERT_TRUE(f.AddTag("NAME", "NAME", "", true, false));
    ASSERT_TRUE(f.Rename("stock.mdx"));
    EXPECT_EQ(f.IndexName, "stock.MDX");  // the extension stays the file's own
  }
  EXPECT_EQ(ReadBytes(dir / "PARTS.DBF")[28] & 1, 1);
  const auto b = ReadBytes(dir / "stock.MDX");
  // The new tag starts at block 4 again, so nothing of the deleted tags is left in the count.
  ASSERT_EQ(b.size(), 8u * 512);
  // The header keeps the file's name in capitals and without extension, so the rename has to
  // rewrite it as well.
  EXPECT_EQ(Bytes(b, 4, 9), std::string("STOCK\0\0\0\0", 9));
  EXPECT_EQ(U16(b, 28), 1);
  // An MDX of another name leaves the table's flag alone.
  ScratchDir other;
  auto t2 = Parts(other, Numbered(2));
  { XBobjMDXFile f(t2.get(), "OTHER.MDX", true, false, true, true); }
  EXPECT_EQ(t2->INDEXFLAG, 0);
  EXPECT_EQ(ReadBytes(other / "PARTS.DBF")[28], 0);
}

TEST(MdxFile, ReindexRebuildsEveryTag) {
  ScratchDir dir;
  auto t = Parts(dir, Numbered(80));
  XBobjMDXFile f(t.get(), "PARTS.MDX", true, false, true, true);
  ASSERT_TRUE(f.AddTag("NAME", "NAME", "", true, false));
  ASSERT_TRUE(f.AddTag("QTY", "QTY", "QTY > 0", false, false));
  const Keys name = Walk(f.TagByNumber(0)), qty = Walk(f.TagByNumber(1));
  f.Reindex();
  EXPECT_EQ(Walk(f.TagByNumber(0)), name);
  EXPECT_EQ(Walk(f.TagByNumber(1)), qty);
  // QTY is above 0 from record 31 on, which leaves 50 of the 80 records. A rebuild therefore has
  // to apply the condition again and keep the descending order.
  EXPECT_EQ(qty.size(), 50u);
  ExpectPeerAgrees(dir / "PARTS.MDX", f);
}

TEST(MdxFile, EncipheredTableEnciphersTheFile) {
  ScratchDir dir;
  auto bytes = xbtest::MakeDbf(0x03, {{"NAME", 'C', 10, 0}, {"QTY", 'N', 8, 2}, {"SOLD", 'D', 8, 0}},
                               PartRecords(Numbered(70)));
  xbtest::EncipherDbf(bytes, "pw");
  xbtest::WriteBytes(dir / "PARTS.DBF", bytes);
  XBO_dBaseFld t(dir / "PARTS.DBF", "pw", true, false);
  t.XbOpen();
  ASSERT_TRUE(t.XBVISENCRYPTED);
  Keys built;
  {
    XBobjMDXFile f(&t, "PARTS.MDX", true, false, true, true);
    ASSERT_TRUE(f.AddTag("QTY", "QTY", "", false, false));
    built = Walk(f.TagByNumber(0));
  }
  const auto b = ReadBytes(dir / "PARTS.MDX");
  // The file as it would start in plain form: version byte, date and name. The date bytes are
  // copied from the file itself, so the version and the name decide the comparison.
  EXPECT_NE(Bytes(b, 0, 9), std::string("\2", 1) + Bytes(b, 1, 3) + "PARTS");
  XBobjMDXFile f(&t, "PARTS.MDX", true, false, false, false);
  ASSERT_EQ(f.TagCount(), 1);
  const Keys w = Walk(f.TagByNumber(0));
  // A second object can read the file only if it deciphers pages just as the builder enciphered
  // them, and 70 keys bring an interior page into the test.
  EXPECT_EQ(w, built);
  ASSERT_EQ(w.size(), 70u);
  for (int i = 0; i < 70; ++i) EXPECT_EQ(w[static_cast<size_t>(i)].second, 70 - i);
}

TEST(MdxFile, SharedFileRebuildsUnderTheFileLock) {
  ScratchDir dir;
  auto t = Parts(dir, Numbered(70));
  {
    XBobjMDXFile f(t.get(), "PARTS.MDX", true, false, true, true);
    ASSERT_TRUE(f.AddTag("NAME", "NAME", "", true, false));
    ASSERT_TRUE(f.AddTag("QTY", "QTY", "", true, false));
  }
  // The fourth argument opens the file shared, unlike in the other tests here, so the rebuild and
  // both deletions have to take the lock and give it back for the next call to work.
  XBobjMDXFile f(t.get(), "PARTS.MDX", true, true, false, false);
  const Keys before = Walk(f.TagByName("NAME"));
  f.Reindex();
  EXPECT_EQ(Walk(f.TagByName("NAME")), before);
  EXPECT_TRUE(f.DeleteTag("NAME"));
  EXPECT_TRUE(f.DeleteTag("QTY"));
  EXPECT_EQ(ReadBytes(dir / "PARTS.MDX").size(), 2048u);
}

// ---------------------------------------------------------------- maintenance

TEST(MdxFile, InsertsSplitsAndDeletesAgreeWithPeer) {
  ScratchDir dir;
  auto t = Parts(dir, Numbered(40));
  {
    XBobjMDXFile f(t.get(), "PARTS.MDX", true, false, true, true);
    ASSERT_TRUE(f.AddTag("NAME", "NAME", "", true, false));
    ASSERT_TRUE(f.AddTag("QTY", "QTY", "", false, false));
    ASSERT_TRUE(f.AddTag("SOLD", "SOLD", "", true, false));
  }
  XBobjMDXFile f(t.get(), "PARTS.MDX", true, false, false, false);
  std::mt19937 rng(5);
  for (int i = 0; i < 500; ++i) {
    // These record numbers lie above the 40 of the table. The keys go straight into the tags, so
    // the index alone is tested, and no table record stands behind them.
    const int32_t rec = 100 + i;
    XBobjIndexKeyData k(0);
    k.PutString("R" + std::to_string(rng() % 1000));
    k.Tag = rec;
    ASSERT_TRUE(f.TagByName("NAME")->KeyAdd(&k));
    // Dividing by 7 gives values with endless decimals, so the keys use all the digits the stored
    // form keeps.
    k.PutFloat(static_cast<double>(static_cast<int>(rng() % 20000) - 10000) / 7);
    ASSERT_TRUE(f.TagByName("QTY")->KeyAdd(&k));
    k.PutDate(2451545 + static_cast<int32_t>(rng() % 400));
    ASSERT_TRUE(f.TagByName("SOLD")->KeyAdd(&k));
  }
  for (const char* name : {"NAME", "QTY", "SOLD"}) {
    XBobjIndexTag* tag = f.TagByName(name);
    for (int32_t rec = 100; rec < 600; rec += 3) {
      tag->TagOpen(2);
      // Names and dates repeat, so the entry to delete is found by its record number and not by
      // its value. The tag is opened again for each one, which makes every deletion start from the
      // pages as last written.
      ASSERT_TRUE(tag->RootPage->SeekRecNum(rec)) << name << rec;
      tag->RootPage->DeleteKey();
      tag->TagClose();
    }
  }
  for (int32_t i = 0; i < f.TagCount(); ++i) {
    auto* tag = static_cast<XBobjMDXTag*>(f.TagByNumber(i));
    const Keys w = Walk(tag);
    // Forty keys from the build and 500 added, less every third record from 100 to 598, which is
    // 167, leave 373 in each tag.
    EXPECT_EQ(w.size(), 40u + 500 - 167) << tag->TagName;
    // Physical order: ascending values (descending for QTY).
    std::vector<double> vals;
    tag->TagOpen(0);
    for (int32_t r = tag->KeyRead(TOP_RECORD); r != 0; r = tag->KeyRead(NEXT_RECORD))
      if (tag->KeyType != 'C') vals.push_back(tag->CurKeyInfo.GetFloat());
    tag->TagClose();
    // Neighbours may be equal, as the random values can repeat, so only a step in the wrong
    // direction fails.
    for (size_t k = 1; k < vals.size(); ++k)
      ASSERT_TRUE(tag->AscendKey ? vals[k - 1] <= vals[k] : vals[k - 1] >= vals[k]) << tag->TagName;
    if (tag->KeyType == 'C') {
      for (size_t k = 1; k < w.size(); ++k) ASSERT_LE(w[k - 1].first, w[k].first);
    }
  }
  ExpectPeerAgrees(dir / "PARTS.MDX", f);
}

TEST(MdxFile, TagUpdateFollowsARecordEdit) {
  ScratchDir dir;
  auto t = Parts(dir, Numbered(10));
  XBobjMDXFile f(t.get(), "PARTS.MDX", true, false, true, true);
  ASSERT_TRUE(f.AddTag("NAME", "NAME", "", true, false));
  ASSERT_TRUE(f.AddTag("QTY", "QTY", "QTY < 3", true, false));
  t->XbGetRec(4);
  // The new name sorts before K0001. The quantity was -32.5, inside the condition QTY < 3, and
  // becomes 99, so the second tag has to drop the record and not move it.
  t->XbStringPut("NAME", "A0001");
  t->XbNumberPut("QTY", 99);
  t->RECMODIFIED = true;
  // This is the plain table class, which tells no index about its writes, so the test calls the
  // update itself, while the edit is still in the record buffer.
  EXPECT_TRUE(f.TagUpdate(4, false));
  t->XbPutRec(4);
  const Keys name = Walk(f.TagByName("NAME"));
  ASSERT_EQ(name.size(), 10u);
  EXPECT_EQ(name[0], std::make_pair(std::string("A0001"), 4));
  const Keys qty = Walk(f.TagByName("QTY"));
  for (const auto& k : qty) EXPECT_NE(k.second, 4);
  ExpectPeerAgrees(dir / "PARTS.MDX", f);
}

TEST(MdxFile, RefusedTagsWriteNothing) {
  ScratchDir dir;
  auto t = Parts(dir, Numbered(3));
  auto fp = std::make_unique<XBobjMDXFile>(t.get(), "PARTS.MDX", true, false, true, true);
  XBobjMDXFile& f = *fp;
  ASSERT_TRUE(f.AddTag("NAME", "NAME", "", true, false));
  // Taken after one good tag exists, so a refused one that wrote even a directory slot or a new
  // page would show in the comparison.
  const auto before = ReadBytes(dir / "PARTS.MDX");
  // The first name has 11 characters, and both long expressions have 220. Each is refused with an
  // error before anything is written.
  const struct {
    const char* name;
    std::string key, forExpr;
    const char* message;
  } refused[] = {
      {"ELEVENCHARS", "NAME", "", "Tag name too long for index file PARTS.MDX"},
      {"LONG", "NAME+" + std::string(215, 'X'), "", "Expression too long for index file PARTS.MDX"},
      {"LONGFOR", "NAME", "QTY>1.AND." + std::string(210, 'X'), "Expression too long for index file PARTS.MDX"},
  };
  for (const auto& r : refused) {
    try {
      f.AddTag(r.name, r.key, r.forExpr, true, false);
      ADD_FAILURE() << r.name;
    } catch (const EZivazadError& e) {
      EXPECT_STREQ(e.what(), r.message);
    }
    EXPECT_EQ(ReadBytes(dir / "PARTS.MDX"), before) << r.name;
  }
  // A key that cannot be evaluated gives no tag, and one that does not
  // compile raises; either way the directory still lists only the good one.
  EXPECT_FALSE(f.AddTag("BAD", "", "", true, false));
  EXPECT_THROW(f.AddTag("WORSE", "NOSUCHFIELD", "", true, false), EZivazadExpression);
  EXPECT_EQ(f.TagCount(), 1);
  const auto b = ReadBytes(dir / "PARTS.MDX");
  EXPECT_EQ(U16(b, 28), 1);
  EXPECT_EQ(CStr(b, 548), "NAME");
  // The object is destroyed first, so whatever it writes on closing is in the file before the tag
  // count is read again.
  fp.reset();
  XBobjMDXFile again(t.get(), "PARTS.MDX", true, false, false, false);
  ASSERT_EQ(again.TagCount(), 1);
  EXPECT_EQ(Walk(again.TagByNumber(0)).size(), 3u);
}

TEST(MdxFile, PageAddressesStayBelowTwoGigabytes) {
  ScratchDir dir;
  auto t = Parts(dir, Numbered(3));
  XBobjMDXFile f(t.get(), "PARTS.MDX", true, false, true, true);
  // 0x7FFFFFFF / 512 is 4194303, so this is block 4194300. Its two-block page ends at byte
  // 2147482624; the page after it would end at 2^31, which a signed 32-bit offset cannot hold, so
  // the second call has to raise.
  f.NextAvail = 0x7FFFFFFF / 512 - 3;  // the last whole page below 2^31
  EXPECT_EQ(f.GetAvailPage(), 0x7FFFFFFF / 512 - 3);
  try {
    f.GetAvailPage();
    ADD_FAILURE() << "no error";
  } catch (const EZivazadError& e) {
    EXPECT_STREQ(e.what(), "Index file PARTS.MDX is full");
  }
  // The invented block number is taken out again, so that it is not in force when the object
  // closes.
  f.NextAvail = -1;
}

// ---------------------------------------------------------------- damage

TEST(MdxFile, DamagedFilesAreRefused) {
  // The file: header blocks 0-3, NAME's header 4-5, leaves 6 and 8, root 10.
  const struct {
    const char* name;
    // Changes the copy in place. In the first case the page size becomes 6 * 256 = 1536 while two
    // blocks still mean 1024; in the second, 512 agrees with one block, so only the lower limit
    // can refuse it. The length byte 0x59 is 11 * 8 + 1, one digit byte more than a key has.
    void (*damage)(std::vector<uint8_t>&);
  } cases[] = {
      {"BYTESINPAGE not CHUNKSINPAGE x 512", [](std::vector<uint8_t>& b) { b[22] = 0; b[23] = 6; }},
      {"BYTESINPAGE below 1024", [](std::vector<uint8_t>& b) { b[20] = 1; b[22] = 0; b[23] = 2; }},
      {"TAGSUSED above 48", [](std::vector<uint8_t>& b) { b[28] = 49; }},
      {"TAGHEADER beyond the end", [](std::vector<uint8_t>& b) { b[544] = 200; }},
      {"TYPEKEY that the key expression does not give", [](std::vector<uint8_t>& b) { b[4 * 512 + 9] = 'D'; }},
      {"ENTRY_CT above KEYSMAX", [](std::vector<uint8_t>& b) { b[6 * 512] = 63; }},
      {"BCD with more than 10 digit bytes", [](std::vector<uint8_t>& b) { b[14 * 512 + 8 + 4 + 1] = 0x59; }},
      {"child beyond the end", [](std::vector<uint8_t>& b) { b[10 * 512 + 8] = 90; }},
      {"child back to the root", [](std::vector<uint8_t>& b) { b[10 * 512 + 8] = 10; }},
      {"cut in the middle of a page", [](std::vector<uint8_t>& b) { b.resize(b.size() - 300); }},
  };
  ScratchDir dir;
  // With 63 records each tag gets two leaves and a root, which the cases that damage a child
  // number depend on.
  auto t = Parts(dir, Numbered(63));
  {
    XBobjMDXFile f(t.get(), "PARTS.MDX", true, false, true, true);
    ASSERT_TRUE(f.AddTag("NAME", "NAME", "", true, false));
    ASSERT_TRUE(f.AddTag("QTY", "QTY", "", true, false));
  }
  const auto good = ReadBytes(dir / "PARTS.MDX");
  ASSERT_EQ(I32(good, 512 + 64), 12);  // QTY's header, its leaves at 14 and 16
  const auto table = ReadBytes(dir / "PARTS.DBF");
  for (const auto& c : cases) {
    auto bad = good;
    c.damage(bad);
    xbtest::WriteBytes(dir / "PARTS.MDX", bad);
    // Stays empty when nothing is raised, so damage that goes unnoticed fails the check below. It
    // may be noticed at different points: on opening, on the walk or in the search.
    std::string message;
    try {
      XBobjMDXFile f(t.get(), "PARTS.MDX", true, false, false, false);
      for (int32_t i = 0; i < f.TagCount(); ++i) {
        XBobjIndexTag* tag = f.TagByNumber(i);
        Walk(tag);
        XBobjIndexKeyData k(0);
        if (tag->KeyType == 'C') k.PutString("K0005"); else k.PutFloat(1.25);
        k.Tag = IgnoreRecNum;
        tag->KeyFind(&k);
      }
    } catch (const EZivazadError& e) {
      message = e.what();
    }
    EXPECT_TRUE(message.rfind("Index file PARTS.MDX->", 0) == 0 && message.find(" is corrupted") != std::string::npos)
        << c.name << ": " << message;
    // A refused file must be left byte for byte as it was found, also when the object closes after
    // the error, and the table with it.
    EXPECT_EQ(ReadBytes(dir / "PARTS.MDX"), bad) << c.name;
    EXPECT_EQ(ReadBytes(dir / "PARTS.DBF"), table) << c.name;
  }
}

// ---------------------------------------------------------------- independent writer

TEST(MdxFile, GeneratorFileReadsLikeOursAndThePeer) {
  ScratchDir dir;
  auto t = Parts(dir, Numbered(63));
  const std::string cmd = std::string("/usr/bin/python3 ") + VANTREL_TESTS_DIR "/tools/mkindex.py mdx63 '" +
                          dir / "PARTS.MDX'";
  // The script writes the index for the same 63 records, with the tags NAME and QTY, so nothing of
  // our writer takes part in the file read here.
  ASSERT_EQ(std::system(cmd.c_str()), 0);
  XBobjMDXFile f(t.get(), "PARTS.MDX", true, false, false, false);
  ASSERT_EQ(f.TagCount(), 2);
  XBobjIndexTag* name = f.TagByName("NAME");
  XBobjIndexTag* qty = f.TagByName("QTY");
  ASSERT_TRUE(name && qty);
  const Keys wn = Walk(name), wq = Walk(qty);
  ASSERT_EQ(wn.size(), 63u);
  ASSERT_EQ(wq.size(), 63u);
  for (int i = 0; i < 63; ++i) {
    EXPECT_EQ(wn[static_cast<size_t>(i)].second, i + 1);
    EXPECT_EQ(wq[static_cast<size_t>(i)].second, i + 1);  // QTY grows with the record number
  }
  for (int i = 1; i <= 63; ++i) {
    XBobjIndexKeyData k(0);
    k.PutFloat((i - 30) * 1.25);
    k.Tag = IgnoreRecNum;
    EXPECT_EQ(qty->KeyFind(&k), i);
  }
  ExpectPeerAgrees(dir / "PARTS.MDX", f);
  // Our build of the same table writes the same keys in the same order.
  ScratchDir ours;
  auto t2 = Parts(ours, Numbered(63));
  XBobjMDXFile g(t2.get(), "PARTS.MDX", true, false, true, true);
  // The brackets make the key an expression and not a bare field name; its values are the same, so
  // the stored keys must equal those of the script's QTY tag.
  ASSERT_TRUE(g.AddTag("QTY", "(QTY)", "", true, false));
  EXPECT_EQ(Walk(g.TagByNumber(0)), wq);
}

}  // namespace
}  // namespace vantrel::mdx_test
