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
#include <map>
#include <memory>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "dbf_fixtures.h"
#include "xb_test_env.h"
#include "xbase/dbf_date.h"
#include "xbase/dbf_fields.h"
#include "xbase/xb_errors.h"

namespace vantrel {
namespace {

using xbtest::FieldDef;
using xbtest::ReadBytes;
using xbtest::ScratchDir;
using Bytes = std::vector<uint8_t>;

int32_t I32(const Bytes& b, size_t at) {
  return static_cast<int32_t>(b[at] | (b[at + 1] << 8) | (b[at + 2] << 16) | (static_cast<uint32_t>(b[at + 3]) << 24));
}
int32_t I16(const Bytes& b, size_t at) { return b[at] | (b[at + 1] << 8); }
int32_t BE32(const Bytes& b, size_t at) {
  return static_cast<int32_t>((static_cast<uint32_t>(b[at]) << 24) | (b[at + 1] << 16) | (b[at + 2] << 8) | b[at + 3]);
}
std::string Hex(const std::string& s) {
  std::string r;
  char buf[4];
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
  int atr = 0, count = 0;
  int32_t left = 0, right = 0;
  int free = 0, shortBytes = 0, recBits = 0, dupBits = 0, trlBits = 0;
  uint32_t recMask = 0;
  std::vector<std::string> keys;   // leaf keys with their trailing filler dropped
  std::vector<int32_t> recs;       // record numbers
  std::vector<int32_t> children;   // interior: child offsets
  std::vector<int> dups, trails;
};

Node Decode(const Bytes& f, size_t at, int keyLen, char fill = ' ') {
  Node n;
  n.atr = I16(f, at);
  n.count = I16(f, at + 2);
  n.left = I32(f, at + 4);
  n.right = I32(f, at + 8);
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
      const uint32_t rec = static_cast<uint32_t>(I32(f, e)) & n.recMask;
      const int w = I16(f, e + static_cast<size_t>(n.shortBytes) - 2);
      const int t = (w >> (16 - n.trlBits)) & tMask;
      const int d = (w >> (16 - n.trlBits - n.dupBits)) & dMask;
      const int stored = keyLen - t - d;
      end -= static_cast<size_t>(stored);
      std::string k = prev.substr(0, static_cast<size_t>(d)) + std::string(f.begin() + static_cast<long>(end), f.begin() + static_cast<long>(end + static_cast<size_t>(stored)));
      n.keys.push_back(k);
      n.recs.push_back(static_cast<int32_t>(rec));
      n.dups.push_back(d);
      n.trails.push_back(t);
      prev = k;
    }
  } else {
    for (int i = 0; i < n.count; ++i) {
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

Walked Walk(XBobjIndexTag* tag, bool hex = false) {
  Walked r;
  tag->TagOpen(0);
  for (int32_t rec = tag->KeyRead(TOP_RECORD); rec != 0; rec = tag->KeyRead(NEXT_RECORD)) {
    std::string k(reinterpret_cast<const char*>(tag->CurKeyInfo.Memory), static_cast<size_t>(tag->CurKeyInfo.SizeOfVar));
    r.emplace_back(hex ? Hex(k) : k, rec);
    if (r.size() > 200000) break;
  }
  tag->TagClose();
  return r;
}

TEST(CdxFile, NewFileLayout) {
  ScratchDir dir;
  auto t = Parts(dir, Names(3));
  { XBobjCDXFile f(t.get(), "PARTS", true, false, true, true); ASSERT_TRUE(f.CreateOK); }
  const auto b = ReadBytes(dir / "PARTS.cdx");
  ASSERT_EQ(b.size(), 1536u);
  EXPECT_EQ(I32(b, 0), 1024);
  EXPECT_EQ(I16(b, 12), 10);
  EXPECT_EQ(b[14], 224);
  EXPECT_EQ(b[15], 1);
  EXPECT_EQ(I16(b, 510), 1);
  EXPECT_EQ(I16(b, 506), 1);
  EXPECT_EQ(I16(b, 504), 0);
  EXPECT_EQ(BE32(b, 8), 0);
  const Node root = Decode(b, 1024, 10);
  EXPECT_EQ(root.atr, 3);
  EXPECT_EQ(root.left, -1);
  EXPECT_EQ(root.right, -1);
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
  EXPECT_EQ(dirRoot.recs[0], 1536);
  EXPECT_EQ(I32(b, 1536), 2560);
  EXPECT_EQ(b[1536 + 14], 96);
  XBobjCDXFile f(t.get(), "PARTS", true, false, false, false);
  ASSERT_TRUE(f.CreateOK);
  ASSERT_EQ(f.TagCount(), 1);
  EXPECT_EQ(Walk(f.TagByNumber(0)).size(), 3u);
}

}  // namespace
}  // namespace vantrel
