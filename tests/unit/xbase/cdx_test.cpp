// CDX tags, nodes and files: header and node layouts, leaf packing, key
// forms and the GENERAL collation, builds and page-store splits with their
// sibling links, the directory, the change counter, rebuilds and the
// per-thread collation switch, damaged files, and the Perl XBase reader.
#include "xbase/cdx_file.h"
#include "xbase/cdx_tag.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <barrier>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <functional>
#include <map>
#include <memory>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "dbf_fixtures.h"
#include "indexed_table.h"
#include "xb_test_env.h"
#include "xbase/dbf_date.h"
#include "xbase/dbf_fields.h"
#include "xbase/xb_errors.h"

namespace vantrel::cdx_test {
namespace {

using xbtest::FieldDef;
using xbtest::ReadBytes;
using xbtest::ScratchDir;
using Bytes = std::vector<uint8_t>;

// Reads a little-endian number. The top byte is widened to unsigned before its shift, because a
// byte of 128 or more would not fit a signed int there. Four FF bytes give -1, the value of a
// missing sibling link.
int32_t I32(const Bytes& b, size_t at) {
  return static_cast<int32_t>(b[at] | (b[at + 1] << 8) | (b[at + 2] << 16) | (static_cast<uint32_t>(b[at + 3]) << 24));
}
int32_t I16(const Bytes& b, size_t at) { return b[at] | (b[at + 1] << 8); }
// Big-endian counterpart of I32, needed for the record numbers and child offsets of interior nodes
// and for the change counter in the file header.
int32_t BE32(const Bytes& b, size_t at) {
  return static_cast<int32_t>((static_cast<uint32_t>(b[at]) << 24) | (b[at + 1] << 16) | (b[at + 2] << 8) | b[at + 3]);
}
std::string Hex(const std::string& s) {
  std::string r;
  char buf[4];
  // The unsigned loop variable keeps a byte such as C6 from being sign-extended to FFFFFFC6 by the
  // format.
  for (unsigned char c : s) {
    std::snprintf(buf, sizeof buf, r.empty() ? "%02X" : " %02X", c);
    r += buf;
  }
  return r;
}

// PARTS.DBF: NAME C(10), QTY N(8,2), SOLD D.
std::string PartsRecord(const std::string& name, double qty, const std::string& sold = "20000101") {
  char q[16];
  std::snprintf(q, sizeof q, "%8.2f", qty);
  // The record is 27 bytes: a blank deletion flag, ten of name, eight of quantity and eight of
  // date. A longer name is cut by resize, but a quantity wider than eight characters would push
  // the date out of its place, so values have to stay within -9999.99 and 99999.99.
  std::string n = name;
  n.resize(10, ' ');
  return " " + n + q + sold;
}

const std::vector<FieldDef> kParts = {{"NAME", 'C', 10, 0}, {"QTY", 'N', 8, 2}, {"SOLD", 'D', 8, 0}};

std::unique_ptr<XBO_dBaseFld> OpenTable(const std::string& path, const std::string& password = "") {
  auto t = std::make_unique<XBO_dBaseFld>(path, password, true, false);
  t->XbOpen();
  return t;
}

std::unique_ptr<XBO_dBaseFld> Parts(const ScratchDir& dir, const std::vector<std::string>& records,
                                    const std::string& file = "PARTS.DBF") {
  xbtest::WriteBytes(dir / file, xbtest::MakeDbf(0x03, kParts, records));
  return OpenTable(dir / file);
}

// Record i gets a key that ends in i and the quantity i, so with the default format key order,
// quantity order and record order agree. Tests use this to state expected walks as plain record
// numbers.
std::vector<std::string> Names(int n, const char* fmt = "K%05d") {
  std::vector<std::string> r;
  char b[32];
  for (int i = 1; i <= n; ++i) {
    std::snprintf(b, sizeof b, fmt, i);
    r.push_back(PartsRecord(b, i));
  }
  return r;
}

// One decoded node of a CDX file, read with the layout rules alone.
struct Node {
  // In atr the value 1 marks the root and 2 a leaf. 3 is thus a root that is itself a leaf, 1 an
  // interior root, 2 a leaf below it and 0 an interior node between them.
  int atr = 0, count = 0;
  int32_t left = 0, right = 0;
  int free = 0, shortBytes = 0, recBits = 0, dupBits = 0, trlBits = 0;
  uint32_t recMask = 0;
  std::vector<std::string> keys;   // leaf keys with their trailing filler dropped
  std::vector<int32_t> recs;       // record numbers
  std::vector<int32_t> children;   // interior: child offsets
  // Filled for leaves only, one count per key: the bytes shared with the previous key and the
  // filler bytes left off at the end.
  std::vector<int> dups, trails;
};

Node Decode(const Bytes& f, size_t at, int keyLen, char fill = ' ') {
  Node n;
  // Nodes start on 512-byte boundaries. A bad offset records a failure and gives back an empty
  // node, so a caller that follows links stops there instead of reading outside the buffer.
  if (at % 512 != 0 || at + 512 > f.size()) {
    ADD_FAILURE() << "no node at " << at;
    return n;
  }
  n.atr = I16(f, at);
  n.count = I16(f, at + 2);
  n.left = I32(f, at + 4);
  n.right = I32(f, at + 8);
  // A leaf grows from both ends: fixed-size entries run up from byte 24 while key bytes run down
  // from the end of the page. An interior node instead holds a plain array of entries from byte
  // 12.
  if (n.atr & 2) {
    n.free = I16(f, at + 12);
    n.recMask = static_cast<uint32_t>(I32(f, at + 14));
    n.recBits = f[at + 20];
    n.dupBits = f[at + 21];
    n.trlBits = f[at + 22];
    n.shortBytes = f[at + 23];
    const int dMask = f[at + 18], tMask = f[at + 19];
    std::string prev;
    size_t end = at + 512;
    for (int i = 0; i < n.count; ++i) {
      const size_t e = at + 24 + static_cast<size_t>(i * n.shortBytes);
      // Four bytes are read even where the entry is shorter; the mask drops the count bits and
      // whatever belongs to the next entry.
      const uint32_t rec = static_cast<uint32_t>(I32(f, e)) & n.recMask;
      const int w = I16(f, e + static_cast<size_t>(n.shortBytes) - 2);
      // Both counts sit at the top of the entry's last two bytes, the trailing count uppermost.
      // With four bits each, a last byte of 64 hex means 6 trailing and 4 shared bytes, which for
      // a ten-byte key leaves nothing stored.
      const int t = (w >> (16 - n.trlBits)) & tMask;
      const int d = (w >> (16 - n.trlBits - n.dupBits)) & dMask;
      const int stored = keyLen - t - d;
      end -= static_cast<size_t>(stored);
      // The shared start comes from the key rebuilt just before, so entries can only be decoded in
      // order from the first. Trailing filler is not put back, which makes prev shorter than
      // keyLen for padded keys.
      std::string k = prev.substr(0, static_cast<size_t>(d)) + std::string(f.begin() + static_cast<long>(end), f.begin() + static_cast<long>(end + static_cast<size_t>(stored)));
      n.keys.push_back(k);
      n.recs.push_back(static_cast<int32_t>(rec));
      n.dups.push_back(d);
      n.trails.push_back(t);
      prev = k;
    }
  } else {
    for (int i = 0; i < n.count; ++i) {
      // An interior entry is the full padded key followed by a four-byte record number and a
      // four-byte child offset, 18 bytes for a ten-byte key.
      const size_t e = at + 12 + static_cast<size_t>(i * (keyLen + 8));
      std::string k(f.begin() + static_cast<long>(e), f.begin() + static_cast<long>(e) + keyLen);
      while (!k.empty() && k.back() == fill) k.pop_back();
      n.keys.push_back(k);
      n.recs.push_back(BE32(f, e + static_cast<size_t>(keyLen)));
      n.children.push_back(BE32(f, e + static_cast<size_t>(keyLen) + 4));
    }
  }
  return n;
}

using Walked = std::vector<std::pair<std::string, int32_t>>;

// Lists a tag from its first key to its last through the reader under test, as pairs of key bytes
// and record number. KeyRead gives 0 past the last key. With hex set the bytes come out as text,
// which suits GENERAL keys that are not readable characters.
Walked Walk(XBobjIndexTag* tag, bool hex = false) {
  Walked r;
  tag->TagOpen(0);
  for (int32_t rec = tag->KeyRead(TOP_RECORD); rec != 0; rec = tag->KeyRead(NEXT_RECORD)) {
    std::string k(reinterpret_cast<const char*>(tag->CurKeyInfo.Memory), static_cast<size_t>(tag->CurKeyInfo.SizeOfVar));
    r.emplace_back(hex ? Hex(k) : k, rec);
    // A bound, so that sibling links that form a ring cannot keep the loop running for ever.
    if (r.size() > 200000) break;
  }
  tag->TagClose();
  return r;
}

std::vector<int32_t> Records(const Walked& w) {
  std::vector<int32_t> r;
  for (auto& x : w) r.push_back(x.second);
  return r;
}

// Our walk backwards, as record numbers in key order.
std::vector<int32_t> WalkBack(XBobjIndexTag* tag) {
  std::vector<int32_t> r;
  tag->TagOpen(0);
  for (int32_t rec = tag->KeyRead(BTTM_RECORD); rec != 0 && r.size() < 100000; rec = tag->KeyRead(PREV_RECORD))
    r.push_back(rec);
  tag->TagClose();
  // Turned round so that the result can be compared directly with the forward walk of the same
  // tag.
  std::reverse(r.begin(), r.end());
  return r;
}

TEST(CdxFile, NewFileLayout) {
  ScratchDir dir;
  auto t = Parts(dir, Names(3));
  { XBobjCDXFile f(t.get(), "PARTS", true, false, true, true); ASSERT_TRUE(f.CreateOK); }
  const auto b = ReadBytes(dir / "PARTS.cdx");
  // A header of 1024 bytes and one node of 512: an index without tags is an empty directory.
  ASSERT_EQ(b.size(), 1536u);
  EXPECT_EQ(I32(b, 0), 1024);
  // The directory's keys are tag names, so its key length of ten is also the longest name a tag
  // can have.
  EXPECT_EQ(I16(b, 12), 10);
  EXPECT_EQ(b[14], 224);
  EXPECT_EQ(b[15], 1);
  EXPECT_EQ(I16(b, 510), 1);
  EXPECT_EQ(I16(b, 506), 1);
  // The header's expression lengths count the terminator, so an empty expression has length 1.
  EXPECT_EQ(I16(b, 504), 0);
  EXPECT_EQ(BE32(b, 8), 0);
  const Node root = Decode(b, 1024, 10);
  EXPECT_EQ(root.atr, 3);
  EXPECT_EQ(root.left, -1);
  EXPECT_EQ(root.right, -1);
  // 512 bytes less the 24 of the leaf header.
  EXPECT_EQ(root.free, 488);
  EXPECT_EQ(root.shortBytes, 4);
  EXPECT_EQ(root.recBits, 16);
  EXPECT_EQ(root.recMask, 65535u);
}

TEST(CdxFile, FirstTagAndDirectory) {
  ScratchDir dir;
  auto t = Parts(dir, Names(3));
  {
    XBobjCDXFile f(t.get(), "PARTS", true, false, true, true);
    ASSERT_TRUE(f.AddTag("Name", "NAME", "", true, false));
    EXPECT_EQ(Walk(f.TagByNumber(0)), (Walked{{"K00001", 1}, {"K00002", 2}, {"K00003", 3}}));
  }
  const auto b = ReadBytes(dir / "PARTS.cdx");
  const Node dirRoot = Decode(b, 1024, 10);
  ASSERT_EQ(dirRoot.count, 1);
  EXPECT_EQ(dirRoot.keys[0], "NAME");
  // In the directory the record number of an entry is the file offset of that tag's header. The
  // first tag lands right behind the empty file's 1536 bytes, and its root follows 1024 bytes
  // later at 2560.
  EXPECT_EQ(dirRoot.recs[0], 1536);
  EXPECT_EQ(I32(b, 1536), 2560);
  EXPECT_EQ(b[1536 + 14], 96);
  // The last two constructor arguments are true where a test starts a new index and false where it
  // opens the one on disk. This open has to find the tag from the stored directory alone.
  XBobjCDXFile f(t.get(), "PARTS", true, false, false, false);
  ASSERT_TRUE(f.CreateOK);
  ASSERT_EQ(f.TagCount(), 1);
  EXPECT_EQ(Walk(f.TagByNumber(0)).size(), 3u);
}


using xbtest::IndexedTable;

// Changes one field of one record; fields count from 1, so 1 is NAME in the parts table. The tags
// follow the change only while the table is an IndexedTable whose ix points at the index file.
void Edit(XBO_dBaseFld* t, int32_t rec, int field, const std::string& value) {
  t->XbGetRec(rec);
  t->XbStringPutN(field, value);
  t->XbPutRec(rec);
  t->RECMODIFIED = false;
}

// 64-bit FNV-1a: the byte is mixed in before the multiplication, and the product wraps in unsigned
// arithmetic.
uint64_t Fnv(const uint8_t* p, size_t n) {
  uint64_t h = 0xcbf29ce484222325ULL;
  for (size_t i = 0; i < n; ++i) h = (h ^ p[i]) * 0x100000001b3ULL;
  return h;
}

TEST(CdxKeys, GeneralTablesMatchTheirChecksums) {
  // GENERAL keys are computed from these tables, so a single altered byte would give keys that no
  // longer match those already stored in index files.
  EXPECT_EQ(Fnv(XBARYCDXCOLLATETABLE.data(), 256), 0x7199380487793db7ULL);
  EXPECT_EQ(Fnv(XBARYCDXCOLLATEMASK.data(), 256), 0xaaab37a62cfc2f5cULL);
  EXPECT_EQ(Fnv(XBARYCDXCOLLATELIGATURE.data(), 32), 0x7b70d24d50cf7531ULL);
}

TEST(CdxKeys, StoredForms) {
  // A number is stored as its big-endian double with the sign bit flipped and trailing zero bytes
  // dropped: 1.0 is 3F F0 and zeros, stored as BF F0. A negative has all its bits inverted, so
  // -1.0 turns from BF F0 00 into 40 0F FF and keeps eight bytes. Negative zero is stored like
  // zero, as 80.
  const struct {
    const char* what;
    std::string stored;
    const char* hex;
  } cases[] = {
      {"N 1.0", CdxNumberKey(1.0), "BF F0"},
      {"N 0.5", CdxNumberKey(0.5), "BF E0"},
      {"N -1.0", CdxNumberKey(-1.0), "40 0F FF FF FF FF FF FF"},
      {"N -2.0", CdxNumberKey(-2.0), "3F FF FF FF FF FF FF FF"},
      {"N -0.0", CdxNumberKey(-0.0), "80"},
      {"D 2451545", CdxNumberKey(2451545.0), "C1 42 B4 2C 80"},
      {"GENERAL CASE", CdxGeneralKey("CASE"), "62 60 76 66 F0 F0 F0 F0"},
      {"GENERAL A", CdxGeneralKey("A"), "60"},
      {"GENERAL C6", CdxGeneralKey("\xC6"), "60 66 F0 F0"},
      {"GENERAL !", CdxGeneralKey("!"), "77 69"},
      {"GENERAL DF", CdxGeneralKey("\xDF"), "0C F0 F0"},
      {"GENERAL DE", CdxGeneralKey("\xDE"), "77 69"},
  };
  // A GENERAL key puts the weights first and the marks after them: CASE gives four weights and
  // four F0. The single character C6 expands to the weights of A and E, 60 and 66 as in CASE, with
  // two marks.
  for (const auto& c : cases) EXPECT_EQ(Hex(c.stored), c.hex) << c.what;
  // The stored bytes give the value back exactly, negatives included.
  for (double v : {1.0, -1.0, -2.5, std::nextafter(-1.0, -2.0), 1e300, -1e-300, 0.0}) {
    // The neighbour of -1.0 differs from it in the last bit alone, so it comes back only if the
    // eighth byte survives.
    const std::string k = CdxNumberKey(v);
    EXPECT_EQ(CdxNumberValue(reinterpret_cast<const uint8_t*>(k.data()), static_cast<int32_t>(k.size())), v) << v;
  }
  // A shorter key is a lower one: the byte order is the numeric order.
  std::vector<double> vals = {-1e10, -2.5, -2.0, std::nextafter(-1.0, -2.0), -1.0, -0.5, 0.0, 0.5, 1.0,
                              std::nextafter(1.0, 2.0), 2.0, 1e10};
  for (size_t i = 1; i < vals.size(); ++i) {
    TxbVariant a(0), b(0);
    const std::string ka = CdxNumberKey(vals[i - 1]), kb = CdxNumberKey(vals[i]);
    a.PutBinary(ka.data(), static_cast<int32_t>(ka.size()));
    b.PutBinary(kb.data(), static_cast<int32_t>(kb.size()));
    int32_t pos = 0;
    // 1.0 is stored as two bytes and its upper neighbour as the same two, five zero bytes and 01.
    // The two agree as far as the shorter one goes, so only the length can put them in order.
    EXPECT_EQ(a.Compare(&b, pos, MATCHISEXACT), -1) << vals[i - 1] << " " << vals[i];
  }
}

TEST(CdxKeys, DateTagAdjustsThroughTheDayNumber) {
  ScratchDir dir;
  auto t = Parts(dir, Names(3));
  XBobjCDXFile f(t.get(), "PARTS", true, false, true, true);
  ASSERT_TRUE(f.AddTag("SOLD", "SOLD", "", true, false));
  XBobjIndexTag* tag = f.TagByNumber(0);
  EXPECT_EQ(tag->KeyType, 'D');
  // A date key is the day number stored as a double, hence eight bytes and the same form as a
  // numeric key, not the eight characters of the field.
  EXPECT_EQ(tag->KeyLength, 8);
  TxbVariant v(0);
  v.PutDate(2451545);
  tag->AdjustValue(&v, true);
  EXPECT_EQ(Hex(std::string(reinterpret_cast<const char*>(v.Memory), static_cast<size_t>(v.SizeOfVar))), "C1 42 B4 2C 80");
}

// Leaf parameters of every leaf of a tag, with its FREESPACE checked
// against the entries.
struct LeafShape {
  int shortBytes, recBits;
  uint32_t recMask;
};
// Goes down from the root with an explicit stack. Children are taken last first, so the shapes do
// not come back in key order; callers compare each one with the same expected values.
std::vector<LeafShape> Leaves(const Bytes& f, int32_t root, int keyLen) {
  std::vector<LeafShape> r;
  std::vector<int32_t> stack{root};
  while (!stack.empty()) {
    const int32_t at = stack.back();
    stack.pop_back();
    const Node n = Decode(f, static_cast<size_t>(at), keyLen);
    if (n.atr & 2) {
      int used = 0;
      // Each entry costs its fixed part and the key bytes actually stored, that is the key length
      // less the shared and the trailing bytes. What remains of the 488 bytes must be the node's
      // own free count.
      for (int i = 0; i < n.count; ++i) used += n.shortBytes + keyLen - n.dups[static_cast<size_t>(i)] - n.trails[static_cast<size_t>(i)];
      EXPECT_EQ(n.free, 488 - used) << "leaf " << at;
      // 15 is a four-bit mask, which is enough for the counts of a ten-byte key. The check
      // therefore fits only tags with such short keys.
      EXPECT_EQ(f[static_cast<size_t>(at) + 18], 15);
      EXPECT_EQ(f[static_cast<size_t>(at) + 19], 15);
      r.push_back({n.shortBytes, n.recBits, n.recMask});
    } else {
      for (auto c : n.children) stack.push_back(c);
    }
  }
  return r;
}

// 7919 is a prime that does not divide the sizes used, so i * 7919 % n runs through 0 to n - 1
// once each. Keys are distinct but scattered, and key order differs from record order. The product
// stays below 2^31 even for 100000 records.
std::vector<std::string> NameRecords(int n) {
  std::vector<std::string> r;
  char b[32];
  for (int i = 1; i <= n; ++i) {
    std::snprintf(b, sizeof b, " N%07d  ", (i * 7919) % n);
    r.push_back(b);
  }
  return r;
}

TEST(CdxBuild, LeafPackingByWriter) {
  // An entry packs the record number and two four-bit counts. 200 records fit 8 bits, so 16 bits
  // or two bytes do; 1000 need the next step, 16 bits and three bytes; 100000 exceed 65535 and
  // take 24 bits and four bytes.
  const struct {
    int records;
    bool pageStore;
    int shortBytes, recBits;
    uint32_t recMask;
  } cases[] = {
      {200, true, 2, 8, 255},          // page store, record numbers fit 8 bits
      {1000, true, 3, 16, 65535},      // page store, grown by one byte
      {1000, false, 3, 16, 65535},     // builder: counts right after the record number
      {100000, false, 4, 24, 16777215},
  };
  for (const auto& c : cases) {
    ScratchDir dir;
    xbtest::WriteBytes(dir / "T.DBF", xbtest::MakeDbf(0x03, {{"NAME", 'C', 10, 0}}, NameRecords(c.records)));
    auto t = OpenTable(dir / "T.DBF");
    int32_t root;
    {
      XBobjCDXFile f(t.get(), "T", true, false, true, true);
      ASSERT_TRUE(f.AddTag("NAME", "NAME", "", true, false));
      XBobjIndexTag* tag = f.TagByNumber(0);
      if (c.pageStore) {
        // Every leaf rewritten by the page store: delete and re-add a key.
        tag->TagOpen(0);
        for (int32_t leafKey = tag->KeyRead(TOP_RECORD); leafKey != 0;) {
          XBobjIndexKeyData k(0);
          // The key is copied before the deletion, because CurKeyInfo follows the tag's position
          // and would no longer describe it when the key is added again.
          k.AssignLinks(&tag->CurKeyInfo);
          tag->RootPage->DeleteKey();
          tag->TagOpen(0);
          ASSERT_TRUE(tag->KeyAdd(&k));
          // KeyAdd leaves the position on the page that took the key. Reading on until the page
          // number changes gives the first key of the next leaf, so each pass handles one leaf and
          // the loop ends when no record is left.
          const int32_t page = tag->CurKeyPage;
          // next leaf
          int32_t rec;
          do {
            rec = tag->KeyRead(NEXT_RECORD);
          } while (rec != 0 && tag->CurKeyPage == page);
          leafKey = rec;
        }
        tag->TagClose();
      }
      root = tag->RootBlock;
    }
    // The index file object is gone by now, so the bytes read are those a later open would find.
    const auto b = ReadBytes(dir / "T.cdx");
    const auto leaves = Leaves(b, root, 10);
    ASSERT_FALSE(leaves.empty());
    for (const auto& l : leaves) {
      EXPECT_EQ(l.shortBytes, c.shortBytes) << c.records << (c.pageStore ? " store" : " build");
      EXPECT_EQ(l.recBits, c.recBits) << c.records;
      EXPECT_EQ(l.recMask, c.recMask) << c.records;
    }
    // Opened again to show that the packed leaves also read back through the library: as many keys
    // as records, in strictly rising order because the keys are distinct.
    XBobjCDXFile f(t.get(), "T", true, false, false, false);
    const auto walked = Walk(f.TagByNumber(0));
    ASSERT_EQ(walked.size(), static_cast<size_t>(c.records));
    for (size_t i = 1; i < walked.size(); ++i) ASSERT_LT(walked[i - 1].first, walked[i].first);
  }
}

TEST(CdxBuild, EqualKeyStoredWithoutBytes) {
  ScratchDir dir;
  auto t = Parts(dir, {PartsRecord("SAME", 1), PartsRecord("SAME", 2), PartsRecord("SAMEX", 3)});
  int32_t root;
  {
    XBobjCDXFile f(t.get(), "PARTS", true, false, true, true);
    ASSERT_TRUE(f.AddTag("NAME", "NAME", "", true, false));
    root = f.TagByNumber(0)->RootBlock;
  }
  const Node n = Decode(ReadBytes(dir / "PARTS.cdx"), static_cast<size_t>(root), 10);
  ASSERT_EQ(n.count, 3);
  // SAME stores four bytes after nothing shared. The second SAME shares four and drops six, which
  // covers the whole length of ten and stores none. SAMEX shares four, drops five and stores only
  // its X.
  EXPECT_EQ(n.dups, (std::vector<int>{0, 4, 4}));
  EXPECT_EQ(n.trails, (std::vector<int>{6, 6, 5}));
  // Entries take three bytes here, so the keys cost 7, 3 and 4 and leave 474 bytes.
  EXPECT_EQ(n.free, 488 - (3 + 4) - 3 - (3 + 1));
}

TEST(CdxBuild, NumericOrderAndFinds) {
  // Neighbouring doubles around 1 and -1 differ in the last bit, so they fall into the right order
  // only if the key keeps the full precision of the field.
  const double up = std::nextafter(1.0, 2.0), down = std::nextafter(-1.0, -2.0);
  const struct {
    std::vector<double> values;  // record 1, 2, ...
    std::vector<int32_t> order;  // records in key order
  } cases[] = {
      {{up, 3, 4, 5, 1.0}, {5, 1, 2, 3, 4}},
      {{-2.0, -2.5}, {2, 1}},
      {{-1.0, down}, {2, 1}},
      {{0.0, -0.5, 0.5, -1e10, 1e10}, {4, 2, 1, 3, 5}},
  };
  for (const auto& c : cases) {
    ScratchDir dir;
    std::vector<std::string> recs;
    for (double v : c.values) {
      char b[32];
      std::snprintf(b, sizeof b, " %22.16f", v);
      recs.push_back(b);
    }
    xbtest::WriteBytes(dir / "V.DBF", xbtest::MakeDbf(0x03, {{"V", 'N', 22, 16}}, recs));
    auto t = OpenTable(dir / "V.DBF");
    XBobjCDXFile f(t.get(), "V", true, false, true, true);
    ASSERT_TRUE(f.AddTag("V", "V", "", true, false));
    XBobjIndexTag* tag = f.TagByNumber(0);
    std::vector<int32_t> got;
    for (auto& w : Walk(tag)) got.push_back(w.second);
    EXPECT_EQ(got, c.order);
    for (size_t i = 0; i < c.values.size(); ++i) {
      XBobjIndexKeyData k(0);
      k.PutFloat(c.values[i]);
      // With IgnoreRecNum the search goes by value alone and returns the record that holds it,
      // which is one more than the index in the list.
      k.Tag = IgnoreRecNum;
      EXPECT_EQ(tag->KeyFind(&k), static_cast<int32_t>(i) + 1) << c.values[i];
    }
  }
}

TEST(CdxBuild, EqualKeysKeepRecordOrderAfterInserts) {
  ScratchDir dir;
  std::vector<std::string> recs;
  for (int i = 1; i <= 8; ++i) recs.push_back(PartsRecord(i % 2 ? "X" : "Y", i));
  xbtest::WriteBytes(dir / "PARTS.DBF", xbtest::MakeDbf(0x03, kParts, recs));
  auto t = std::make_unique<IndexedTable>(dir / "PARTS.DBF", "", true, false);
  t->XbOpen();
  auto f = std::make_unique<XBobjCDXFile>(t.get(), "PARTS", true, false, true, true);
  ASSERT_TRUE(f->AddTag("NAME", "NAME", "", true, false));
  t->ix = f.get();
  // The even records turn from Y into X in a mixed order, yet equal keys must lie by record number
  // as if the tag had been built afresh: 2 goes between 1 and 3, not behind 7.
  for (int32_t r : {6, 2, 8, 4}) Edit(t.get(), r, 1, "X");
  std::vector<int32_t> got;
  for (auto& w : Walk(f->TagByNumber(0))) got.push_back(w.second);
  EXPECT_EQ(got, (std::vector<int32_t>{1, 2, 3, 4, 5, 6, 7, 8}));
  // The index file is destroyed before the table, so the table must not keep a pointer to it.
  t->ix = nullptr;
}

TEST(CdxBuild, EmptyRootLeaf) {
  // A table without records and a filter that no record passes must end alike: a root that is also
  // a leaf, with no entries, no neighbours and the full 488 bytes free.
  const struct {
    std::vector<std::string> records;
    const char* forExpr;
  } cases[] = {{{}, ""}, {Names(5), "QTY > 100"}};
  for (const auto& c : cases) {
    ScratchDir dir;
    auto t = Parts(dir, c.records);
    int32_t root;
    {
      XBobjCDXFile f(t.get(), "PARTS", true, false, true, true);
      ASSERT_TRUE(f.AddTag("NAME", "NAME", c.forExpr, true, false));
      root = f.TagByNumber(0)->RootBlock;
      EXPECT_TRUE(Walk(f.TagByNumber(0)).empty());
    }
    const auto b = ReadBytes(dir / "PARTS.cdx");
    const Node n = Decode(b, static_cast<size_t>(root), 10);
    EXPECT_EQ(n.atr, 3);
    EXPECT_EQ(n.count, 0);
    EXPECT_EQ(n.left, -1);
    EXPECT_EQ(n.right, -1);
    EXPECT_EQ(n.free, 488);
    EXPECT_EQ(n.shortBytes, 4);
    EXPECT_EQ(n.recBits, 16);
  }
}

// Follows each level's right links from its leftmost node and checks that
// the left links mirror them and that the nodes come in the tree's order.
void CheckSiblingLinks(const Bytes& f, int32_t root, int keyLen) {
  std::vector<std::vector<int32_t>> byTree;
  std::vector<std::pair<int32_t, size_t>> stack{{root, 0}};
  // Visits children in stored order, so each level's list fills from left to right, which is the
  // order its right links have to follow.
  std::function<void(int32_t, size_t)> visit = [&](int32_t at, size_t depth) {
    if (byTree.size() <= depth) byTree.resize(depth + 1);
    byTree[depth].push_back(at);
    const Node n = Decode(f, static_cast<size_t>(at), keyLen);
    for (auto c : n.children) visit(c, depth + 1);
  };
  visit(root, 0);
  for (size_t level = 0; level < byTree.size(); ++level) {
    std::vector<int32_t> chain;
    int32_t prev = -1;
    // The chain may grow one node longer than the level. That is enough to make the comparison
    // below fail, and it stops the loop if right links form a ring.
    for (int32_t at = byTree[level].front(); at != -1 && chain.size() <= byTree[level].size();) {
      const Node n = Decode(f, static_cast<size_t>(at), keyLen);
      // Each node's left link must name the node the walk just came from, and -1 at the start of a
      // level.
      EXPECT_EQ(n.left, prev) << "level " << level << ", node " << at;
      chain.push_back(at);
      prev = at;
      at = n.right;
    }
    EXPECT_EQ(chain, byTree[level]) << "level " << level;
  }
}

TEST(CdxBuild, SingleLeafDescendingAndExactFill) {
  {
    ScratchDir dir;
    auto t = Parts(dir, {PartsRecord("b", 1), PartsRecord("c", 2), PartsRecord("a", 3)});
    int32_t root, header;
    {
      XBobjCDXFile f(t.get(), "PARTS", true, false, true, true);
      ASSERT_TRUE(f.AddTag("NAME", "NAME", "", false, false));
      // A descending tag is only read backwards: the walk gives c, b, a while the leaf on disk
      // still holds a, b, c. The word at offset 502 of the header records the direction.
      EXPECT_EQ(Walk(f.TagByNumber(0)), (Walked{{"c", 2}, {"b", 1}, {"a", 3}}));
      root = f.TagByNumber(0)->RootBlock;
      header = f.TagByNumber(0)->TagBlock;
    }
    const auto b = ReadBytes(dir / "PARTS.cdx");
    EXPECT_EQ(I16(b, static_cast<size_t>(header) + 502), 1);
    const Node n = Decode(b, static_cast<size_t>(root), 10);
    EXPECT_EQ(n.atr, 3);
    EXPECT_EQ(n.keys, (std::vector<std::string>{"a", "b", "c"}));
  }
  // Find how many keys the first leaf takes, then build exactly that many.
  int first = 0;
  {
    ScratchDir dir;
    auto t = Parts(dir, Names(400));
    XBobjCDXFile f(t.get(), "PARTS", true, false, true, true);
    ASSERT_TRUE(f.AddTag("NAME", "NAME", "", true, false));
    // Opening the tag puts it on its first leaf. With 400 keys that leaf has a right neighbour, so
    // its count is what the builder puts into a full leaf.
    f.TagByNumber(0)->TagOpen(0);
    const int32_t leaf = f.TagByNumber(0)->CurKeyPage;
    const Node n = Decode(ReadBytes(dir / "PARTS.cdx"), static_cast<size_t>(leaf), 10);
    first = n.count;
    EXPECT_GT(n.right, 0);
  }
  ScratchDir dir;
  auto t = Parts(dir, Names(first));
  int32_t root;
  {
    XBobjCDXFile f(t.get(), "PARTS", true, false, true, true);
    ASSERT_TRUE(f.AddTag("NAME", "NAME", "", true, false));
    root = f.TagByNumber(0)->RootBlock;
    EXPECT_EQ(Walk(f.TagByNumber(0)).size(), static_cast<size_t>(first));
  }
  const auto b = ReadBytes(dir / "PARTS.cdx");
  const Node r = Decode(b, static_cast<size_t>(root), 10);
  // When the last key exactly fills a leaf, the root is not that leaf but an interior node with a
  // single entry. Code that reads a tag must therefore accept an interior root with one child.
  EXPECT_EQ(r.atr, 1);
  ASSERT_EQ(r.count, 1);
  const Node leaf = Decode(b, static_cast<size_t>(r.children[0]), 10);
  EXPECT_EQ(leaf.count, first);
  EXPECT_EQ(leaf.right, -1);
  EXPECT_EQ(leaf.left, -1);
}

TEST(CdxBuild, SiblingLinksAfterBuildAndSplits) {
  ScratchDir dir;
  auto t = Parts(dir, Names(3000));
  {
    XBobjCDXFile f(t.get(), "PARTS", true, false, true, true);
    ASSERT_TRUE(f.AddTag("NAME", "NAME", "", true, false));
    ASSERT_TRUE(f.AddTag("QTY", "QTY", "", true, false));
    // The quantities run from 1 to 3000, so this filter passes nothing and leaves an empty tag to
    // be filled by hand below. KeyAdd takes the given keys without asking the filter.
    ASSERT_TRUE(f.AddTag("EMPTY", "NAME", "QTY < 0", true, false));
  }
  XBobjCDXFile f(t.get(), "PARTS", true, false, false, false);
  ASSERT_EQ(f.TagCount(), 3);
  const auto built = ReadBytes(dir / "PARTS.cdx");
  // The directory lists the tags by name.
  EXPECT_EQ(f.TagByNumber(0)->TagName, "EMPTY");
  CheckSiblingLinks(built, f.TagByName("NAME")->RootBlock, 10);
  // Numeric keys are eight bytes whatever the field's width, and the node decoder has to be told
  // so.
  CheckSiblingLinks(built, f.TagByName("QTY")->RootBlock, 8);
  EXPECT_EQ(Decode(built, static_cast<size_t>(f.TagByName("NAME")->RootBlock), 10).atr, 1);
  // Keys added one by one in a shuffled order split leaves and interior
  // nodes through the page store.
  XBobjIndexTag* tag = f.TagByName("EMPTY");
  std::vector<int> order(3000);
  for (int i = 0; i < 3000; ++i) order[static_cast<size_t>(i)] = i + 1;
  std::mt19937 rng(5);
  std::shuffle(order.begin(), order.end(), rng);
  for (int r : order) {
    char b[16];
    // 3001 is prime, so r * 37 % 3001 gives each r from 1 to 3000 a value of its own: r = 1
    // becomes Z000037. Distinct keys let the walk below demand strictly rising order.
    std::snprintf(b, sizeof b, "Z%06d", r * 37 % 3001);
    XBobjIndexKeyData k(0);
    k.PutString(b);
    k.Tag = r;
    ASSERT_TRUE(tag->KeyAdd(&k));
  }
  // The tag is closed before its bytes are read, so that the file holds the pages changed by the
  // inserts.
  tag->TagClose();
  const auto split = ReadBytes(dir / "PARTS.cdx");
  const Node root = Decode(split, static_cast<size_t>(tag->RootBlock), 10);
  EXPECT_EQ(root.atr, 1);
  CheckSiblingLinks(split, tag->RootBlock, 10);
  const auto walked = Walk(tag);
  ASSERT_EQ(walked.size(), 3000u);
  for (size_t i = 1; i < walked.size(); ++i) ASSERT_LT(walked[i - 1].first, walked[i].first);
  // Every key is found again.
  for (int r = 1; r <= 3000; r += 97) {
    char b[16];
    std::snprintf(b, sizeof b, "Z%06d", r * 37 % 3001);
    XBobjIndexKeyData k(0);
    k.PutString(b);
    k.Tag = IgnoreRecNum;
    EXPECT_EQ(tag->KeyFind(&k), r);
  }
}

TEST(CdxBuild, LongKeySplitKeepsBothPartsInTheirNodes) {
  // A leaf holding entries of 7, 243, 238 and 243 bytes (3-byte entries):
  // split after the first key, the rest would need 724 bytes once its first
  // key loses its front compression; the split moves to the largest leading
  // part that fits.
  ScratchDir dir;
  const std::string k1 = "AAAA", k2 = "B" + std::string(239, 'x'), k3 = "Bxxxx" + std::string(235, 'y'),
                    k4 = "C" + std::string(239, 'z');
  xbtest::WriteBytes(dir / "L.DBF", xbtest::MakeDbf(0x03, {{"NAME", 'C', 240, 0}}, {" " + k1}));
  auto t = OpenTable(dir / "L.DBF");
  XBobjCDXFile f(t.get(), "L", true, false, true, true);
  // The only record is number 1, so the filter leaves the tag empty while the table still supplies
  // the key length of 240.
  ASSERT_TRUE(f.AddTag("NAME", "NAME", "RECNO() > 1", true, false));
  XBobjIndexTag* tag = f.TagByNumber(0);
  tag->TagOpen(2);
  int32_t rec = 2;  // counts of 8 bits each: 3-byte entries
  for (const std::string* k : {&k1, &k2, &k3, &k4}) {
    auto* e = new XBobjIndexKeyData(0);
    e->PutString(*k);
    e->Tag = e->Xtra = rec++;
    // The keys go straight into the root page instead of through KeyAdd, which would have split
    // earlier. Four entries of 731 bytes in all thus meet in a node that has room for 488.
    tag->RootPage->InsertAt(tag->RootPage->Count(), e);
  }
  // Set by hand because the inserts bypassed KeyAdd; after TagClose the file holds the split node.
  tag->RootPage->Changed = true;
  tag->TagClose();
  EXPECT_EQ(Records(Walk(tag)), (std::vector<int32_t>{2, 3, 4, 5}));
  EXPECT_EQ(WalkBack(tag), (std::vector<int32_t>{2, 3, 4, 5}));
  const auto b = ReadBytes(dir / "L.cdx");
  const Node root = Decode(b, static_cast<size_t>(tag->RootBlock), 240);
  ASSERT_EQ(root.atr, 1);
  ASSERT_EQ(root.children.size(), 2u);
  const Node left = Decode(b, static_cast<size_t>(root.children[0]), 240);
  const Node right = Decode(b, static_cast<size_t>(root.children[1]), 240);
  EXPECT_EQ(left.shortBytes, 3);
  // The first three entries take 7 + 243 + 238 = 488 bytes, exactly the room of a leaf, hence the
  // free count of 0. The fourth key goes alone to the right node with its full 243.
  EXPECT_EQ(left.keys, (std::vector<std::string>{k1, k2, k3}));
  EXPECT_EQ(right.keys, (std::vector<std::string>{k4}));
  EXPECT_EQ(left.free, 0);
  CheckSiblingLinks(b, tag->RootBlock, 240);
}

TEST(CdxBuild, GeneralKeysLongerThanTheKeyAreCut) {
  // Each Æ gives two weights and two marks: four bytes for one character.
  ScratchDir dir;
  xbtest::WriteBytes(dir / "G.DBF", xbtest::MakeDbf(0x03, {{"NAME", 'C', 3, 0}}, {" \xC6\xC6\xC6", " ab", " \xC6" "b"}));
  auto t = std::make_unique<IndexedTable>(dir / "G.DBF", "", true, false);
  t->XbOpen();
  XBobjCDXFile f(t.get(), "G", true, false, true, true);
  // The switch decides the collation of the tag being added, so it is set just before AddTag and
  // put back right after.
  XBBYTCDXCOLLATEINFO = GENERAL;
  ASSERT_TRUE(f.AddTag("NAME", "NAME", "", true, false));
  XBBYTCDXCOLLATEINFO = MACHINE;
  XBobjIndexTag* tag = f.TagByNumber(0);
  // A GENERAL key is given two bytes per character, six for this field. Three characters of C6
  // would need twelve, six weights and six marks, so the key has to be cut.
  ASSERT_EQ(tag->KeyLength, 6);
  t->ix = &f;
  // The build wrote the first keys; this edit and the append below send two more through the page
  // store, so the cut is checked on both ways into the tag.
  Edit(t.get(), 2, 1, "\xC6\xC6" "a");
  t->XbBlank();
  t->XbStringPutN(1, "\xC6\xC6\xC6");
  t->XbAppend();
  t->ix = nullptr;
  const auto w = Walk(tag, true);
  ASSERT_EQ(w.size(), 4u);
  // A key of n bytes prints as 3n - 1 characters, two digits each and blanks between them, so six
  // bytes make 17.
  for (const auto& e : w) EXPECT_LE(e.first.size(), 6u * 3 - 1) << e.first;
}

TEST(CdxBuild, LongKeysSplitInsideTheNode) {
  ScratchDir dir;
  xbtest::WriteBytes(dir / "L.DBF", xbtest::MakeDbf(0x03, {{"NAME", 'C', 240, 0}}, {" x"}));
  auto t = OpenTable(dir / "L.DBF");
  XBobjCDXFile f(t.get(), "L", true, false, true, true);
  ASSERT_TRUE(f.AddTag("NAME", "NAME", "", true, false));
  XBobjIndexTag* tag = f.TagByNumber(0);
  ASSERT_EQ(tag->KeyLength, 240);
  // Keys sharing long prefixes, and keys of very different lengths, so that
  // a key that loses its front compression in a split costs its whole length.
  std::mt19937 rng(11);
  std::vector<std::string> keys;
  for (int i = 0; i < 400; ++i) {
    std::string k(static_cast<size_t>(1 + rng() % 240), 'a');
    // Up to eight characters at the end are random and the rest is a run of a, so long keys share
    // long prefixes while short ones are wholly random.
    for (size_t p = k.size() > 8 ? k.size() - 8 : 0; p < k.size(); ++p) k[p] = static_cast<char>('a' + rng() % 26);
    keys.push_back(k);
    XBobjIndexKeyData kd(0);
    kd.PutString(k);
    // Record 1 already holds the key "x", so the added keys count from 2.
    kd.Tag = i + 2;
    ASSERT_TRUE(tag->KeyAdd(&kd));
  }
  tag->TagClose();
  const auto walked = Walk(tag);
  ASSERT_EQ(walked.size(), 401u);
  std::sort(keys.begin(), keys.end());
  // The table's own key is put at its sorted place, which makes 401 expected keys to compare one
  // by one with the walk.
  keys.insert(std::lower_bound(keys.begin(), keys.end(), std::string("x")), "x");
  for (size_t i = 0; i < keys.size(); ++i) ASSERT_EQ(walked[i].first, keys[i]) << i;
  CheckSiblingLinks(ReadBytes(dir / "L.cdx"), tag->RootBlock, 240);
}

TEST(CdxBuild, DeletedRecordsAndEncryptedTables) {
  ScratchDir dir;
  std::vector<std::string> recs = {PartsRecord("b", 1), PartsRecord("a", 2), PartsRecord("c", 3)};
  // The star in the first byte marks the record as deleted. It is still indexed: the walk below
  // lists record 2 as the first key.
  recs[1][0] = '*';
  auto bytes = xbtest::MakeDbf(0x03, kParts, recs);
  xbtest::WriteBytes(dir / "PARTS.DBF", bytes);
  {
    auto t = OpenTable(dir / "PARTS.DBF");
    XBobjCDXFile f(t.get(), "PARTS", true, false, true, true);
    ASSERT_TRUE(f.AddTag("NAME", "NAME", "", true, false));
    EXPECT_EQ(Walk(f.TagByNumber(0)), (Walked{{"a", 2}, {"b", 1}, {"c", 3}}));
  }
  xbtest::EncipherDbf(bytes, "pw");
  xbtest::WriteBytes(dir / "E.DBF", bytes);
  auto t = OpenTable(dir / "E.DBF", "pw");
  {
    XBobjCDXFile f(t.get(), "E", true, false, true, true);
    ASSERT_TRUE(f.AddTag("NAME", "NAME", "", true, false));
  }
  XBobjCDXFile f(t.get(), "E", true, false, false, false);
  ASSERT_TRUE(f.CreateOK);
  // With the password in place the walk must equal that of the plain table.
  EXPECT_EQ(Walk(f.TagByNumber(0)), (Walked{{"a", 2}, {"b", 1}, {"c", 3}}));
  // The pages on disk are enciphered: the plain directory name is not there.
  const auto raw = ReadBytes(dir / "E.cdx");
  EXPECT_EQ(std::search(raw.begin(), raw.end(), std::begin("NAME"), std::end("NAME") - 1), raw.end());
}

TEST(CdxTagHeader, Fields) {
  // The option byte starts from 96 and gains 1 for a unique tag and 8 for one with a filter, hence
  // 97 and 104. Under GENERAL the signature becomes 2 for both fields, but only the character key
  // doubles, from 10 to 20; a numeric one stays at 8.
  const struct {
    const char* expr;
    const char* forExpr;
    bool unique;
    bool general;
    int opts, sig, keyLen;
  } cases[] = {
      {"NAME", "", false, false, 96, 1, 10},
      {"NAME", "", true, false, 97, 1, 10},
      {"NAME", "QTY > 1", false, false, 104, 1, 10},
      {"NAME", "", false, true, 96, 2, 20},
      {"QTY", "", false, true, 96, 2, 8},
  };
  for (const auto& c : cases) {
    ScratchDir dir;
    auto t = Parts(dir, Names(3));
    int32_t header;
    {
      XBobjCDXFile f(t.get(), "PARTS", true, false, true, true);
      XBBYTCDXCOLLATEINFO = c.general ? GENERAL : MACHINE;
      ASSERT_TRUE(f.AddTag("T", c.expr, c.forExpr, true, c.unique));
      header = f.TagByNumber(0)->TagBlock;
      EXPECT_EQ(Walk(f.TagByNumber(0)).size(), *c.forExpr ? 2u : 3u);
    }
    XBBYTCDXCOLLATEINFO = MACHINE;
    const auto b = ReadBytes(dir / "PARTS.cdx");
    const size_t h = static_cast<size_t>(header);
    EXPECT_EQ(header, 1536);
    EXPECT_EQ(b[h + 14], c.opts) << c.expr;
    EXPECT_EQ(b[h + 15], c.sig) << c.expr;
    EXPECT_EQ(I16(b, h + 12), c.keyLen) << c.expr;
    const size_t el = std::strlen(c.expr), fl = std::strlen(c.forExpr);
    EXPECT_EQ(I16(b, h + 504), static_cast<int>(el + 1));
    EXPECT_EQ(I16(b, h + 510), static_cast<int>(el + 1));
    // Lengths include the terminator: NAME is stored as 5, and a missing filter as 1.
    EXPECT_EQ(I16(b, h + 506), fl ? static_cast<int>(fl + 1) : 1);
    // The key expression and the filter lie one behind the other in the second half of the header,
    // each closed by a zero byte.
    EXPECT_EQ(xbtest::Str(b, h + 512, el + fl + 2), std::string(c.expr) + '\0' + c.forExpr + '\0');
    // The eight bytes at 494 hold the collation's name, or zeros for a MACHINE tag.
    EXPECT_EQ(xbtest::Str(b, h + 494, 8), c.general ? std::string("GENERAL\0", 8) : std::string(8, '\0'));
  }
}

TEST(CdxTagHeader, InteriorEntriesArePaddedBigEndian) {
  ScratchDir dir;
  auto t = Parts(dir, Names(300));
  int32_t root;
  {
    XBobjCDXFile f(t.get(), "PARTS", true, false, true, true);
    ASSERT_TRUE(f.AddTag("NAME", "NAME", "", true, false));
    root = f.TagByNumber(0)->RootBlock;
  }
  const auto b = ReadBytes(dir / "PARTS.cdx");
  const Node r = Decode(b, static_cast<size_t>(root), 10);
  ASSERT_GT(r.count, 1);
  const size_t e = static_cast<size_t>(root) + 12;
  EXPECT_EQ(xbtest::Str(b, e, 10), r.keys[0] + std::string(10 - r.keys[0].size(), ' '));
  const Node leaf = Decode(b, static_cast<size_t>(r.children[0]), 10);
  // An interior entry repeats the highest key of its child together with that key's record number,
  // so a search can take the first entry that is not below the key it looks for.
  EXPECT_EQ(r.keys[0], leaf.keys.back());
  EXPECT_EQ(r.recs[0], leaf.recs.back());
  // The child offset follows ten bytes of key and four of record number.
  EXPECT_EQ(BE32(b, e + 14), r.children[0]);
}

TEST(CdxTagHeader, GeneralTagOrdersByWeights) {
  ScratchDir dir;
  auto t = Parts(dir, {PartsRecord("b", 1), PartsRecord("CASE", 2), PartsRecord("a", 3), PartsRecord("CAS", 4),
                       PartsRecord("B", 5)});
  XBBYTCDXCOLLATEINFO = GENERAL;
  XBobjCDXFile f(t.get(), "PARTS", true, false, true, true);
  XBBYTCDXCOLLATEINFO = GENERAL;
  ASSERT_TRUE(f.AddTag("G", "NAME", "", true, false));
  XBBYTCDXCOLLATEINFO = MACHINE;
  XBobjIndexTag* tag = f.TagByNumber(0);
  std::vector<int32_t> got;
  // b and B have the same weights, so records 1 and 5 tie and keep record order.
  for (auto& w : Walk(tag)) got.push_back(w.second);
  // Case folds into the weights; "CASE" sorts before its prefix "CAS".
  EXPECT_EQ(got, (std::vector<int32_t>{3, 1, 5, 2, 4}));
  for (int32_t r = 1; r <= 5; ++r) {
    t->XbGetRec(r);
    XBobjIndexKeyData k(0);
    k.PutString(t->XbStringGetN(1));
    // Here the record number takes part in the search, because b and B share one key and the value
    // alone could not tell record 5 from record 1.
    k.Tag = r;
    EXPECT_EQ(tag->KeyFind(&k), r);
  }
}


TEST(CdxFile, SmallFileIsNew) {
  // None of these sizes holds a header and a root node, so the content cannot be an index. Even
  // without the creation arguments the file is replaced by an empty index, and its 55 filler is
  // gone.
  for (size_t size : {0u, 100u, 512u}) {
    ScratchDir dir;
    auto t = Parts(dir, Names(2));
    xbtest::WriteBytes(dir / "PARTS.CDX", Bytes(size, 0x55));
    XBobjCDXFile f(t.get(), "PARTS.CDX", true, false, false, false);
    EXPECT_TRUE(f.CreateOK) << size;
    EXPECT_EQ(f.TagCount(), 0);
    const auto b = ReadBytes(dir / "PARTS.CDX");
    EXPECT_EQ(I32(b, 0), 1024) << size;
    EXPECT_EQ(b[14], 224);
  }
}

TEST(CdxFile, ProductionMark) {
  const struct {
    const char* index;
    int flag;
  } cases[] = {{"PARTS", 1}, {"OTHER", 0}};
  for (const auto& c : cases) {
    ScratchDir dir;
    auto t = Parts(dir, Names(2));
    {
      // An index named like its table marks the table as having one, a differently named index
      // does not.
      XBobjCDXFile f(t.get(), c.index, true, false, true, true);
      EXPECT_EQ(t->INDEXFLAG, c.flag) << c.index;
    }
    // The table is closed first, so that the flag is read from the header on disk and not from
    // memory.
    t.reset();
    EXPECT_EQ(ReadBytes(dir / "PARTS.DBF")[28] & 1, c.flag) << c.index;
  }
}

TEST(CdxFile, ReplaceAndDeleteTags) {
  ScratchDir dir;
  auto t = Parts(dir, Names(5));
  XBobjCDXFile f(t.get(), "PARTS", true, false, true, true);
  ASSERT_TRUE(f.AddTag("NAME", "NAME", "", true, false));
  ASSERT_TRUE(f.AddTag("QTY", "QTY", "", true, false));
  // Tag names are compared without regard to case, so Name replaces NAME: the count stays at two
  // and the expression becomes QTY, now descending.
  ASSERT_TRUE(f.AddTag("Name", "QTY", "", false, false));
  ASSERT_EQ(f.TagCount(), 2);
  XBobjIndexTag* name = f.TagByName("NAME");
  ASSERT_NE(name, nullptr);
  EXPECT_EQ(name->KeyExpr, "QTY");
  {
    // The directory is itself a tag and can be walked like one. Its keys are the tag names and its
    // record numbers the header offsets, so the replaced tag must appear once, with its new
    // offset.
    f.COMPOUNDTAG->TagOpen(0);
    std::vector<std::pair<std::string, int32_t>> dirKeys;
    for (int32_t r = f.COMPOUNDTAG->KeyRead(TOP_RECORD); r; r = f.COMPOUNDTAG->KeyRead(NEXT_RECORD))
      dirKeys.emplace_back(f.COMPOUNDTAG->CurKeyInfo.GetString(), r);
    f.COMPOUNDTAG->TagClose();
    EXPECT_EQ(dirKeys, (std::vector<std::pair<std::string, int32_t>>{{"NAME", name->TagBlock},
                                                                     {"QTY", f.TagByName("QTY")->TagBlock}}));
  }
  std::vector<int32_t> got;
  for (auto& w : Walk(name)) got.push_back(w.second);
  EXPECT_EQ(got, (std::vector<int32_t>{5, 4, 3, 2, 1}));
  const auto before = ReadBytes(dir / "PARTS.cdx");
  EXPECT_FALSE(f.DeleteTag("NOSUCH"));
  // A name that is not there gives false and must not touch the file.
  EXPECT_EQ(ReadBytes(dir / "PARTS.cdx"), before);
  EXPECT_TRUE(f.DeleteTag("qty"));
  EXPECT_EQ(f.TagCount(), 1);
  EXPECT_TRUE(f.DeleteTag("NAME"));
  EXPECT_EQ(f.TagCount(), 0);
  // Without its last tag the file shrinks back to the size of a new one, a header and an empty
  // directory leaf.
  EXPECT_EQ(ReadBytes(dir / "PARTS.cdx").size(), 1536u);
  EXPECT_FALSE(f.DeleteTag("NAME"));
}

TEST(CdxFile, RefusedTagsLeaveNoEntry) {
  ScratchDir dir;
  auto t = Parts(dir, Names(3));
  {
    XBobjCDXFile f(t.get(), "PARTS", true, false, true, true);
    ASSERT_TRUE(f.AddTag("NAME", "NAME", "", true, false));
    const auto before = ReadBytes(dir / "PARTS.cdx");
    // The first name has eleven letters, one more than the directory's key length. The two
    // expressions come to 602 bytes with their terminators, more than the 512 the header has for
    // them.
    const struct {
      const char* name;
      std::string expr;
      std::string forExpr;
      const char* message;
    } cases[] = {
        {"ELEVENCHARS", "NAME", "", "Tag name too long for index file PARTS.cdx"},
        {"LONG", std::string(300, 'X'), std::string(300, 'Y'), "Expression too long for index file PARTS.cdx"},
    };
    for (const auto& c : cases) {
      try {
        f.AddTag(c.name, c.expr, c.forExpr, true, false);
        ADD_FAILURE() << c.name;
      } catch (const EZivazadError& e) {
        EXPECT_STREQ(e.what(), c.message);
      }
      // The refusal must come before the first write, so the file stays as it was byte for byte.
      EXPECT_EQ(ReadBytes(dir / "PARTS.cdx"), before);
    }
    EXPECT_THROW(f.AddTag("BAD", "NOSUCHFIELD", "", true, false), EZivazadExpression);
    // A GENERAL key of 2 x 121 bytes is longer than any key may be.
    XBBYTCDXCOLLATEINFO = GENERAL;
    try {
      // Twelve names of ten and one letter give 121 characters. That is a valid MACHINE key, but
      // GENERAL doubles it to 242, over the limit of 240.
      f.AddTag("WIDE", "NAME+NAME+NAME+NAME+NAME+NAME+NAME+NAME+NAME+NAME+NAME+NAME+\"x\"", "", true, false);
      ADD_FAILURE() << "a 242-byte key was accepted";
    } catch (const EZivazadError& e) {
      EXPECT_STREQ(e.what(), "Sort key length must be 1-240 bytes, is 242");
    }
    EXPECT_EQ(ReadBytes(dir / "PARTS.cdx"), before);
    XBBYTCDXCOLLATEINFO = MACHINE;
    // An expression without a value gives no tag.
    EXPECT_FALSE(f.AddTag("EMPTY", "TRIM(\"\")", "", true, false));
    EXPECT_EQ(f.TagCount(), 1);
  }
  XBobjCDXFile f(t.get(), "PARTS", true, false, false, false);
  EXPECT_TRUE(f.CreateOK);
  ASSERT_EQ(f.TagCount(), 1);
  EXPECT_EQ(f.TagByNumber(0)->TagName, "NAME");
}

TEST(CdxFile, ChangeCounterAndExternalChange) {
  ScratchDir dir;
  xbtest::WriteBytes(dir / "PARTS.DBF", xbtest::MakeDbf(0x03, kParts, Names(4)));
  auto t = std::make_unique<IndexedTable>(dir / "PARTS.DBF", "", true, false);
  t->XbOpen();
  {
    XBobjCDXFile f(t.get(), "PARTS", true, false, true, true);
    ASSERT_TRUE(f.AddTag("NAME", "NAME", "", true, false));
    t->ix = &f;
    Edit(t.get(), 2, 1, "ZZ");
    Edit(t.get(), 3, 1, "YY");
    t->ix = nullptr;
    // The counter sits big-endian at offset 8 of the file. The two edits raise it to 2; adding the
    // tag did not count.
    EXPECT_EQ(BE32(ReadBytes(dir / "PARTS.cdx"), 8), 2);
    std::vector<int32_t> got;
    for (auto& w : Walk(f.TagByNumber(0))) got.push_back(w.second);
    EXPECT_EQ(got, (std::vector<int32_t>{1, 4, 3, 2}));
  }
  {
    XBobjCDXFile own(t.get(), "PARTS", true, false, false, false);
    EXPECT_FALSE(own.ExternalChange());  // not shared: nobody else writes
  }
  XBobjCDXFile shared(t.get(), "PARTS", true, true, false, false);
  ASSERT_TRUE(shared.CreateOK);
  EXPECT_FALSE(shared.ExternalChange());
  {
    // Another process bumps the counter.
    auto b = ReadBytes(dir / "PARTS.cdx");
    // Byte 11 is the lowest byte of the big-endian counter, so this adds one to it.
    b[11] = static_cast<uint8_t>(b[11] + 1);
    xbtest::WriteBytes(dir / "PARTS.cdx", b);
  }
  EXPECT_TRUE(shared.ExternalChange());
  // Asking takes over the counter found in the file, so one change is reported once. A caller has
  // to act on the first answer.
  EXPECT_FALSE(shared.ExternalChange());
}

TEST(CdxFile, ReindexTakesTheCollationSwitch) {
  const struct {
    XBSETCDXCOLLATETYPE before;
    int sig;
  } cases[] = {{MACHINE, 1}, {GENERAL, 2}};
  for (const auto& c : cases) {
    ScratchDir dir;
    auto t = Parts(dir, Names(30));
    {
      XBobjCDXFile f(t.get(), "PARTS", true, false, true, true);
      XBBYTCDXCOLLATEINFO = GENERAL;
      ASSERT_TRUE(f.AddTag("G", "NAME", "", true, false));
      ASSERT_TRUE(f.AddTag("Q", "QTY", "QTY > 3", false, true));
    }
    XBobjCDXFile f(t.get(), "PARTS", true, false, false, false);
    EXPECT_EQ(static_cast<XBobjCDXTag*>(f.TagByName("G"))->COLLATETYPE, GENERAL);
    const auto q = Walk(f.TagByName("Q"));
    // A rebuild takes the collation from the thread's switch, not from the tag: G was made under
    // GENERAL and turns into a MACHINE tag in the first case.
    XBBYTCDXCOLLATEINFO = c.before;
    f.Reindex();
    ASSERT_EQ(f.TagCount(), 2);
    EXPECT_EQ(f.TagByNumber(0)->TagName, "G");
    const auto b = ReadBytes(dir / "PARTS.cdx");
    EXPECT_EQ(b[static_cast<size_t>(f.TagByName("G")->TagBlock) + 15], c.sig);
    // The rebuilt file is laid out from the start, so the first tag's header is back at 1536.
    EXPECT_EQ(f.TagByName("G")->TagBlock, 1536);
    // The filter, the descending order and the unique flag of Q must survive the rebuild, which
    // the unchanged walk shows.
    EXPECT_EQ(Walk(f.TagByName("Q")), q);
    EXPECT_EQ(Walk(f.TagByName("G")).size(), 30u);
    XBBYTCDXCOLLATEINFO = MACHINE;
  }
}

TEST(CdxFile, CollationSwitchIsPerThread) {
  ScratchDir dir;
  auto t1 = Parts(dir, Names(5), "A.DBF");
  auto t2 = Parts(dir, Names(5), "B.DBF");
  XBobjCDXFile f1(t1.get(), "A", true, false, true, true);
  XBobjCDXFile f2(t2.get(), "B", true, false, true, true);
  // Makes both threads set their switch before either adds a tag. Without it one thread could
  // finish first, and the result would look right even if both shared one switch.
  std::barrier sync(2);
  XBSETCDXCOLLATETYPE seen1 = NOCOLLATE, seen2 = NOCOLLATE;
  std::thread a([&] {
    XBBYTCDXCOLLATEINFO = GENERAL;
    sync.arrive_and_wait();  // both switches set
    sync.arrive_and_wait();  // both read back
    f1.AddTag("NAME", "NAME", "", true, false);
    seen1 = static_cast<XBobjCDXTag*>(f1.TagByNumber(0))->COLLATETYPE;
  });
  std::thread b([&] {
    XBBYTCDXCOLLATEINFO = MACHINE;
    sync.arrive_and_wait();
    sync.arrive_and_wait();
    f2.AddTag("NAME", "NAME", "", true, false);
    seen2 = static_cast<XBobjCDXTag*>(f2.TagByNumber(0))->COLLATETYPE;
  });
  a.join();
  b.join();
  // Read after the joins. With a common switch both tags would have got the same collation and one
  // of these would fail.
  EXPECT_EQ(seen1, GENERAL);
  EXPECT_EQ(seen2, MACHINE);
}

// Rewrites bytes of a sound file and expects the tag's reads to refuse it.
TEST(CdxTagHeader, LoadChecks) {
  // Offsets count from the tag header at 1536: the root offset at 0, the key length at 12, the
  // expressions at 512. The second case stores 2561, one byte past a page start, and 241 is one
  // over the longest key.
  const struct {
    const char* what;
    size_t at;
    std::vector<uint8_t> bytes;
  } cases[] = {
      {"ROOT 0", 1536, {0, 0, 0, 0}},
      {"ROOT off a page", 1536, {0x01, 0x0A, 0, 0}},
      {"ROOT beyond the end", 1536, {0, 0, 0, 0x10}},
      {"KEY_LGTH 241", 1536 + 12, {241, 0}},
      {"empty key pool", 1536 + 512, {0}},
  };
  for (const auto& c : cases) {
    ScratchDir dir;
    auto t = Parts(dir, Names(3));
    {
      XBobjCDXFile f(t.get(), "PARTS", true, false, true, true);
      ASSERT_TRUE(f.AddTag("NAME", "NAME", "", true, false));
    }
    auto b = ReadBytes(dir / "PARTS.cdx");
    std::copy(c.bytes.begin(), c.bytes.end(), b.begin() + static_cast<long>(c.at));
    xbtest::WriteBytes(dir / "PARTS.cdx", b);
    XBobjCDXFile f(t.get(), "PARTS", true, false, false, false);
    // Opening does not raise an error here: it reports the damage in Corrupted, offers no tag and
    // leaves the file as it is.
    EXPECT_TRUE(f.Corrupted) << c.what;
    EXPECT_FALSE(f.CreateOK) << c.what;
    EXPECT_EQ(f.TagCount(), 0) << c.what;
    EXPECT_EQ(ReadBytes(dir / "PARTS.cdx"), b) << c.what;
  }
}


// Damaged files: every read either finds the file corrupted when it opens
// or raises the corruption error, and neither the table nor the index file
// changes.
TEST(CdxDamage, RefusedWithoutCrashOrWrite) {
  ScratchDir dir;
  auto t = Parts(dir, Names(3000));
  {
    XBobjCDXFile f(t.get(), "PARTS", true, false, true, true);
    ASSERT_TRUE(f.AddTag("NAME", "NAME", "", true, false));
  }
  // Closed before the copies are taken, so that both files are complete on disk and can be
  // compared byte for byte after each case.
  t.reset();
  const auto table = ReadBytes(dir / "PARTS.DBF");
  const auto good = ReadBytes(dir / "PARTS.cdx");
  const size_t root = static_cast<size_t>(I32(good, 1536));
  const Node r = Decode(good, root, 10);
  // 3000 keys give three levels. The asserts pin the shape that the damage below relies on: root,
  // an interior node under it, and a leaf under that.
  ASSERT_EQ(r.atr, 1);
  const size_t inner = static_cast<size_t>(r.children[0]);
  const Node in = Decode(good, inner, 10);
  ASSERT_EQ(in.atr, 0);
  const size_t leaf = static_cast<size_t>(in.children[0]);
  const Node lf = Decode(good, leaf, 10);
  ASSERT_EQ(lf.atr, 2);
  ASSERT_EQ(lf.shortBytes, 3);
  const size_t dirRoot = 1024;
  auto putBE = [](Bytes& b, size_t at, int32_t v) {
    for (int i = 0; i < 4; ++i) b[at + static_cast<size_t>(i)] = static_cast<uint8_t>(static_cast<uint32_t>(v) >> (24 - 8 * i));
  };
  auto counts = [&](Bytes& b, size_t node, int i, int d, int tr) {
    // With three-byte entries both counts share the last byte, the trailing count in its upper
    // half. Counts above 15 would not fit.
    b[node + 24 + static_cast<size_t>(3 * i) + 2] = static_cast<uint8_t>((tr << 4) | d);
  };
  // Fills a node with n copies of its first 18-byte entry. 27 of them take 486 of the 500 bytes
  // behind the node header; a count of 28 would need 504, which is why that value serves as the
  // oversized interior count.
  auto fanOut = [&](Bytes& b, size_t node, int n) {
    b[node + 2] = static_cast<uint8_t>(n);
    for (int i = 1; i < n; ++i)
      std::copy(b.begin() + static_cast<long>(node + 12), b.begin() + static_cast<long>(node + 30),
                b.begin() + static_cast<long>(node + 12 + 18 * static_cast<size_t>(i)));
  };
  const struct {
    const char* what;
    std::function<void(Bytes&)> damage;
  } cases[] = {
      {"NODE_ATR above 3", [&](Bytes& b) { b[root] = 4; }},
      {"directory NODE_ATR above 3", [&](Bytes& b) { b[dirRoot] = 7; }},
      {"leaf ENTRY_CT too large", [&](Bytes& b) { b[leaf + 2] = 200; }},
      {"interior ENTRY_CT too large", [&](Bytes& b) { b[inner + 2] = 28; }},
      {"SHORTBYTES 0", [&](Bytes& b) { b[leaf + 23] = 0; }},
      {"SHORTBYTES 9", [&](Bytes& b) { b[leaf + 23] = 9; }},
      {"bit counts over the entry", [&](Bytes& b) { b[leaf + 20] = 20; }},
      {"duplicate count over the previous key", [&](Bytes& b) { counts(b, leaf, 0, 1, lf.trails[0]); }},
      {"trailing count over KEY_LGTH", [&](Bytes& b) { counts(b, leaf, 1, 0, 11); }},
      {"key bytes into the entries",
       [&](Bytes& b) {
         // With nothing shared or dropped an entry costs 3 + 10 = 13 bytes. 488 bytes hold 37 of
         // those, so in a fuller leaf the key bytes would run into the entries.
         for (int i = 0; i < lf.count; ++i) counts(b, leaf, i, 0, 0);
       }},
      {"child off a page", [&](Bytes& b) { putBE(b, inner + 12 + 14, 2561); }},
      {"child beyond the end", [&](Bytes& b) { putBE(b, inner + 12 + 14, 0x7FFFFE00); }},
      {"child is an ancestor", [&](Bytes& b) { putBE(b, inner + 12 + 14, static_cast<int32_t>(root)); }},
      {"shared children",
       [&](Bytes& b) {
         // Root and inner node then each point 27 times at one child, so the leaf is reached by
         // 729 paths although no link leads back upwards.
         fanOut(b, root, 27);
         fanOut(b, inner, 27);
       }},
      {"cut in a page", [&](Bytes& b) { b.resize(b.size() - 256); }},
      {"cut in the root", [&](Bytes& b) { b.resize(root + 100); }},
  };
  for (const auto& c : cases) {
    auto bad = good;
    c.damage(bad);
    xbtest::WriteBytes(dir / "PARTS.cdx", bad);
    bool refused = false;
    try {
      auto tt = OpenTable(dir / "PARTS.DBF");
      XBobjCDXFile f(tt.get(), "PARTS", true, false, false, false);
      // Damage may be noticed on opening or only when the page is read, and either counts as
      // refusal. In the first case the file must also report that it did not open.
      if (f.Corrupted) {
        refused = !f.CreateOK;
      } else {
        XBobjIndexTag* tag = f.TagByNumber(0);
        ASSERT_NE(tag, nullptr) << c.what;
        tag->TagOpen(0);
        int steps = 0;
        // The step limits end the walks should damaged links lead round in a ring. Both directions
        // and the searches run because each reaches pages by a different way.
        for (int32_t rec = tag->KeyRead(TOP_RECORD); rec != 0 && steps < 5000; rec = tag->KeyRead(NEXT_RECORD)) ++steps;
        for (int32_t rec = tag->KeyRead(BTTM_RECORD); rec != 0 && steps < 10000; rec = tag->KeyRead(PREV_RECORD)) ++steps;
        for (const char* k : {"K00001", "K01500", "K03000", "ZZZ"}) {
          XBobjIndexKeyData key(0);
          key.PutString(k);
          key.Tag = IgnoreRecNum;
          tag->KeyFind(&key);
        }
      }
    } catch (const EZivazadError& e) {
      refused = true;
      const std::string m = e.what();
      // The message names the tag whose page was bad; for the directory that is PARTS, after the
      // file.
      EXPECT_TRUE(m == "Index file PARTS.cdx->NAME is corrupted" || m == "Index file PARTS.cdx->PARTS is corrupted")
          << c.what << ": " << m;
    }
    EXPECT_TRUE(refused) << c.what;
    // The damaged bytes must still be there: reading may not repair or rewrite anything.
    EXPECT_EQ(ReadBytes(dir / "PARTS.cdx"), bad) << c.what;
    EXPECT_EQ(ReadBytes(dir / "PARTS.DBF"), table) << c.what;
  }
}


// Record numbers the Perl XBase reader lists for one tag, in file order.
std::vector<int32_t> PeerRecords(const std::string& file, const char* type, const std::string& tag) {
  const std::string cmd = std::string("/usr/bin/perl ") + VANTREL_TESTS_DIR "/tools/index_keys.pl '" + file +
                          "' " + type + " '" + tag + "'";
  std::vector<int32_t> r;
  FILE* p = popen(cmd.c_str(), "r");
  if (!p) return r;
  char line[600];
  while (fgets(line, sizeof line, p)) {
    std::string s(line);
    // The last bar is taken, because a key may contain one itself; the record number follows it.
    const auto bar = s.rfind('|');
    if (bar != std::string::npos) r.push_back(std::stoi(s.substr(bar + 1)));
  }
  // A script that fails may still have printed lines, so its exit status is checked as well.
  EXPECT_EQ(pclose(p), 0) << cmd;
  return r;
}

void Generate(const char* kind, const std::string& out) {
  const std::string cmd = std::string("/usr/bin/python3 ") + VANTREL_TESTS_DIR "/tools/mkindex.py " + kind + " '" +
                          out + "'";
  ASSERT_EQ(std::system(cmd.c_str()), 0) << cmd;
}

// Both ends are included; from above to gives an empty list.
std::vector<int32_t> Seq(int32_t from, int32_t to) {
  std::vector<int32_t> r;
  for (int32_t i = from; i <= to; ++i) r.push_back(i);
  return r;
}

// The generator's 120 records: NAME K0001.. (odd ones in lower case for the
// GENERAL file), QTY (n - 30) * 0.5.
std::unique_ptr<XBO_dBaseFld> GeneratorTable(const ScratchDir& dir, bool mixed) {
  std::vector<std::string> recs;
  char b[16];
  for (int n = 1; n <= 120; ++n) {
    // Only the mixed table has lower-case odd records. In byte order all capitals would come
    // first, so just a collation that folds case lists it as 1 to 120.
    std::snprintf(b, sizeof b, mixed && n % 2 ? "k%04d" : "K%04d", n);
    recs.push_back(PartsRecord(b, (n - 30) * 0.5));
  }
  return Parts(dir, recs);
}

TEST(CdxPeers, BothLeafLayoutsFromTheGenerator) {
  for (const char* kind : {"cdxcontig", "cdxspaced"}) {
    ScratchDir dir;
    auto t = GeneratorTable(dir, false);
    Generate(kind, dir / "G.CDX");
    XBobjCDXFile f(t.get(), "G.CDX", true, false, false, false);
    ASSERT_TRUE(f.CreateOK) << kind;
    XBobjIndexTag* tag = f.TagByName("NAME");
    ASSERT_NE(tag, nullptr);
    const auto w = Walk(tag);
    EXPECT_EQ(Records(w), Seq(1, 120)) << kind;
    EXPECT_EQ(w.front().first, "K0001");
    EXPECT_EQ(w.back().first, "K0120");
    // The forward walk follows right links and the backward walk left ones, so agreement checks
    // both directions of the foreign file.
    EXPECT_EQ(WalkBack(tag), Seq(1, 120)) << kind;
    for (int n = 1; n <= 120; n += 7) {
      char b[16];
      std::snprintf(b, sizeof b, "K%04d", n);
      XBobjIndexKeyData k(0);
      k.PutString(b);
      k.Tag = IgnoreRecNum;
      EXPECT_EQ(tag->KeyFind(&k), n) << kind;
    }
    if (std::string(kind) == "cdxcontig") { EXPECT_EQ(PeerRecords(dir / "G.CDX", "C", "NAME"), Seq(1, 120)); }
  }
}

TEST(CdxPeers, NegativeKeysOfTheOldRule) {
  ScratchDir dir;
  auto t = GeneratorTable(dir, false);
  Generate("cdxneg", dir / "G.CDX");
  XBobjCDXFile f(t.get(), "G.CDX", true, false, false, false);
  ASSERT_TRUE(f.CreateOK);
  ASSERT_NE(f.TagByName("QTY"), nullptr);
  EXPECT_EQ(Records(Walk(f.TagByName("QTY"))), Seq(1, 63));
  EXPECT_EQ(WalkBack(f.TagByName("QTY")), Seq(1, 63));
  EXPECT_EQ(PeerRecords(dir / "G.CDX", "N", "QTY"), Seq(1, 63));
  // The generated tag holds only 63 of the 120 records. The rebuild reads the table instead of the
  // old keys, so all 120 are there afterwards.
  f.Reindex();
  const auto after = Records(Walk(f.TagByName("QTY")));
  EXPECT_EQ(after, Seq(1, 120));
  EXPECT_EQ(PeerRecords(dir / "G.CDX", "N", "QTY"), Seq(1, 120));
  XBobjIndexKeyData k(0);
  k.PutFloat(-2.0);
  k.Tag = IgnoreRecNum;
  // Record 26 holds (26 - 30) * 0.5 = -2.0, so a negative key must be found by value after the
  // rebuild.
  EXPECT_EQ(f.TagByName("QTY")->KeyFind(&k), 26);
}

TEST(CdxPeers, GeneralTagFromTheGenerator) {
  ScratchDir dir;
  auto t = GeneratorTable(dir, true);
  Generate("cdxgeneral", dir / "G.CDX");
  std::vector<int32_t> ours;
  {
    XBBYTCDXCOLLATEINFO = GENERAL;
    XBobjCDXFile mine(t.get(), "MINE", true, false, true, true);
    XBBYTCDXCOLLATEINFO = GENERAL;
    ASSERT_TRUE(mine.AddTag("GEN", "NAME", "", true, false));
    XBBYTCDXCOLLATEINFO = MACHINE;
    ours = Records(Walk(mine.TagByNumber(0)));
  }
  EXPECT_EQ(ours, Seq(1, 120));  // the weights fold the case
  XBobjCDXFile f(t.get(), "G.CDX", true, false, false, false);
  ASSERT_TRUE(f.CreateOK);
  XBobjIndexTag* gen = f.TagByName("GEN");
  ASSERT_NE(gen, nullptr);
  // The switch is back on MACHINE here, so GENERAL can only have come from the tag's stored
  // header.
  EXPECT_EQ(static_cast<XBobjCDXTag*>(gen)->COLLATETYPE, GENERAL);
  EXPECT_EQ(Records(Walk(gen)), ours);
  EXPECT_EQ(WalkBack(gen), ours);
  for (int n = 1; n <= 120; n += 11) {
    t->XbGetRec(n);
    XBobjIndexKeyData k(0);
    // The search gets the plain field text; turning it into weights is left to KeyFind.
    k.PutString(t->XbStringGetN(1));
    k.Tag = IgnoreRecNum;
    EXPECT_EQ(gen->KeyFind(&k), n);
  }
  // The generator's MACHINE tag beside it.
  EXPECT_EQ(PeerRecords(dir / "G.CDX", "C", "NAME"), Seq(1, 120));
}

// The Perl reader lists what our files hold, in file order (ascending keys
// even for a descending tag).
TEST(CdxPeers, PerlReaderReadsOurFiles) {
  ScratchDir dir;
  std::vector<std::string> recs;
  std::mt19937 rng(3);
  for (int n = 1; n <= 1500; ++n) {
    char name[16], date[16];
    std::snprintf(name, sizeof name, "N%05u", static_cast<unsigned>(rng() % 100000));
    std::snprintf(date, sizeof date, "20%02d%02d%02d", static_cast<int>(rng() % 30), 1 + static_cast<int>(rng() % 12), 1 + static_cast<int>(rng() % 28));
    // Quantities are quarters from -2500 to 2499.75, which two decimals and eight characters hold
    // exactly. Text and key therefore cannot differ by rounding.
    recs.push_back(PartsRecord(name, static_cast<double>(static_cast<int>(rng() % 20000)) / 4 - 2500, date));
  }
  xbtest::WriteBytes(dir / "PARTS.DBF", xbtest::MakeDbf(0x03, kParts, recs));
  auto t = std::make_unique<IndexedTable>(dir / "PARTS.DBF", "", true, false);
  t->XbOpen();
  {
    XBobjCDXFile f(t.get(), "PARTS", true, false, true, true);
    ASSERT_TRUE(f.AddTag("NAME", "NAME", "", true, false));
    ASSERT_TRUE(f.AddTag("QTY", "QTY", "", true, false));
    ASSERT_TRUE(f.AddTag("SOLD", "SOLD", "", false, false));
    ASSERT_TRUE(f.AddTag("FEW", "NAME", "QTY > 2450", true, false));
    // From here on the table passes its changes to all four tags, so the mixed edits below work on
    // each of them.
    t->ix = &f;
    // Edits and appends through the page store: splits and deletes.
    for (int i = 0; i < 300; ++i) {
      char name[16];
      std::snprintf(name, sizeof name, "M%05u", static_cast<unsigned>(rng() % 100000));
      // Each third round appends a record and the others rename one of the first 1500, so 100 keys
      // are added and 200 moved in the NAME tag.
      if (i % 3 == 0) {
        t->XbBlank();
        t->XbStringPutN(1, name);
        t->XbStringPutN(2, std::to_string(static_cast<int>(rng() % 5000) - 2500));
        t->XbStringPutN(3, "20240101");
        t->XbAppend();
      } else {
        Edit(t.get(), 1 + static_cast<int32_t>(rng() % 1500), 1, name);
      }
    }
    t->ix = nullptr;
  }
  XBobjCDXFile f(t.get(), "PARTS", true, false, false, false);
  ASSERT_EQ(f.TagCount(), 4);
  const struct {
    const char* tag;
    // SOLD is read as type N because a date is stored as a number.
    const char* type;
    bool descending;
  } cases[] = {{"NAME", "C", false}, {"QTY", "N", false}, {"SOLD", "N", true}, {"FEW", "C", false}};
  for (const auto& c : cases) {
    auto ours = Records(Walk(f.TagByName(c.tag)));
    ASSERT_FALSE(ours.empty());
    EXPECT_EQ(WalkBack(f.TagByName(c.tag)), ours) << c.tag;
    // Our walk of a descending tag runs against the file order, so it is turned round before the
    // comparison with the Perl reader.
    if (c.descending) std::reverse(ours.begin(), ours.end());
    // Equal keys lie in record order in the file, whatever the direction.
    EXPECT_EQ(PeerRecords(dir / "PARTS.cdx", c.type, c.tag), ours) << c.tag;
  }
}


TEST(CdxFile, ManyTagsSplitTheDirectory) {
  ScratchDir dir;
  auto t = Parts(dir, {PartsRecord("b", 2), PartsRecord("a", 1), PartsRecord("b", 3)});
  std::vector<std::string> names;
  {
    XBobjCDXFile f(t.get(), "PARTS", true, false, true, true);
    // Names of ten letters that share little: no front compression.
    std::mt19937 rng(17);
    for (int i = 0; i < 60; ++i) {
      std::string n(10, 'A');
      for (auto& c : n) c = static_cast<char>('A' + rng() % 26);
      names.push_back(n);
    }
    std::sort(names.begin(), names.end());
    // Tags are added from the last name to the first, so each new entry goes to the front of the
    // directory. Even at nine bytes of name apiece the sixty entries need 540 bytes, more than the
    // 488 of one leaf.
    for (int i = 59; i >= 0; --i)
      ASSERT_TRUE(f.AddTag(names[static_cast<size_t>(i)], i % 2 ? "NAME" : "QTY", "", true, i % 3 == 0)) << i;
  }
  const auto b = ReadBytes(dir / "PARTS.cdx");
  EXPECT_EQ(Decode(b, static_cast<size_t>(I32(b, 0)), 10).atr, 1);  // the directory has more than one leaf
  XBobjCDXFile f(t.get(), "PARTS", true, false, false, false);
  ASSERT_TRUE(f.CreateOK);
  ASSERT_EQ(f.TagCount(), 60);
  for (int i = 0; i < 60; ++i) {
    XBobjIndexTag* tag = f.TagByNumber(i);
    EXPECT_EQ(tag->TagName, names[static_cast<size_t>(i)]);
    EXPECT_EQ(tag->UniqueKey, i % 3 == 0);
    // Unique tags keep one entry per value, the lowest record.
    const auto recs = Records(Walk(tag));
    // Odd tags index NAME: a is record 2 and b is in 1 and 3, so a unique tag drops record 3. Even
    // tags index QTY, whose three values differ, so uniqueness changes nothing there.
    if (i % 2)
      EXPECT_EQ(recs, i % 3 == 0 ? (std::vector<int32_t>{2, 1}) : (std::vector<int32_t>{2, 1, 3})) << i;
    else
      EXPECT_EQ(recs, (std::vector<int32_t>{2, 1, 3})) << i;
  }
  // A rebuild keeps them all.
  f.Reindex();
  EXPECT_EQ(f.TagCount(), 60);
  EXPECT_EQ(f.TagByNumber(59)->TagName, names[59]);
}


TEST(CdxBuild, RangesAndFiltersOverNumericKeys) {
  ScratchDir dir;
  std::vector<std::string> recs;
  // Record n holds (n - 200) * 0.25, so a value maps back to a record as 200 + 4 * value: -2.0 is
  // record 192 and 3.0 is 212.
  for (int n = 1; n <= 400; ++n) recs.push_back(PartsRecord("x", (n - 200) * 0.25));  // -49.75 .. 50
  auto t = Parts(dir, recs);
  XBobjCDXFile f(t.get(), "PARTS", true, false, true, true);
  ASSERT_TRUE(f.AddTag("UP", "QTY", "", true, false));
  ASSERT_TRUE(f.AddTag("DOWN", "QTY", "", false, false));
  for (const char* name : {"UP", "DOWN"}) {
    XBobjIndexTag* tag = f.TagByName(name);
    const bool up = std::string(name) == "UP";
    TxbVariant lo(0), hi(0);
    lo.PutFloat(-2.0);
    hi.PutFloat(3.0);
    tag->TagOpen(0);
    // Both bounds are included and are given as low and high for the descending tag too; only the
    // reading order changes.
    ASSERT_TRUE(tag->SetRange(&lo, true, &hi, true, false));
    std::vector<int32_t> got;
    for (int32_t r = tag->KeyRead(TOP_RECORD); r != 0 && got.size() < 500; r = tag->KeyRead(NEXT_RECORD)) got.push_back(r);
    std::vector<int32_t> want = Seq(192, 212);  // -2.0 .. 3.0
    if (!up) std::reverse(want.begin(), want.end());
    EXPECT_EQ(got, want) << name;
    // The range is lifted first, so that the filters below see all 400 keys.
    tag->SetRange(nullptr, false, nullptr, false, false);
    const struct {
      int op;
      double value;
      // -1.0 is record 196, which fixes the counts: one key equals it, 204 lie above, 195 below,
      // and with the value itself included these become 205 and 196.
      int count;
    } filters[] = {{129, -1.0, 1}, {131, -1.0, 204}, {132, -1.0, 195}, {133, -1.0, 205}, {134, -1.0, 196}};
    for (const auto& c : filters) {
      XBobjIndexKeyData k(0);
      k.PutFloat(c.value);
      TxbHugeSet set;
      EXPECT_EQ(tag->KeyFilter(std::string(1, static_cast<char>(c.op)), &k, &set), 0);
      int marked = 0;
      // Filters mark record numbers in a set, so the count is the same for both directions.
      for (int32_t r = 1; r <= 400; ++r) marked += set.BitValue(r) ? 1 : 0;
      EXPECT_EQ(marked, c.count) << name << " op " << c.op;
    }
    // The position is a fraction of the tag in its own order: 0.0005 of 400 keys falls on the
    // first and 0.9995 on the last. For the descending tag the first key is record 400.
    EXPECT_EQ(tag->SetKeyPercent(0.0005, false), up ? 1 : 400);
    EXPECT_EQ(tag->SetKeyPercent(0.9995, false), up ? 400 : 1);
  }
}

}  // namespace
}  // namespace vantrel::cdx_test
