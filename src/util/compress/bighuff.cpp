/*
 * Compresses bytes with Huffman codes and stores the tree with the data. HUFFMAN_COMPRESSE counts
 * the bytes, derives tree and codes through BuildTree and BuildCodes, and writes the number of
 * code bits as four bytes, lowest first, then the tree, then the codes. HUFFMAN_DECOMPRESSE reads
 * these parts in the same order and walks the tree from ReadTree bit by bit. The length functions
 * repeat the tree and code steps without writing anything.
 */
#include "util/compress/bighuff.h"

#include <vector>

#include "util/compress/bit_stream.h"

namespace vantrel {

namespace {

using compress_detail::BitReader;
using compress_detail::BitWriter;

constexpr int kMaxDepth = 255;
constexpr int kNoChild = -1;

// TNOEUD in an array: GAUCHE is kNoChild for a leaf.
struct Node {
  int GAUCHE = kNoChild;
  int DROITE = kNoChild;
  uint8_t VALEUR = 0;
  int64_t POIDS = 0;
};

// Nodes refer to each other by index, which stays valid when the vector grows. A root of kNoChild
// means that there was no byte to code.
struct Tree {
  std::vector<Node> nodes;
  int root = kNoChild;
};

// CREERARBRE: leaves in byte order; while more than one node is listed, the
// two lightest (the last of equal weights first) become GAUCHE and DROITE
// of a new node appended to the list.
Tree BuildTree(const THISTOGRAMME& counts) {
  Tree t;
  std::vector<int> list;
  for (int b = 0; b < 256; ++b)
    if (counts[static_cast<size_t>(b)] > 0) {
      t.nodes.push_back(Node{kNoChild, kNoChild, static_cast<uint8_t>(b), counts[static_cast<size_t>(b)]});
      list.push_back(static_cast<int>(t.nodes.size()) - 1);
    }
  // Without a partner the only leaf would be the root and its code would have no bits; with one,
  // each byte costs one bit.
  if (list.size() == 1) {
    // A single value: a zero-weight leaf carrying byte 0 joins it.
    t.nodes.push_back(Node{kNoChild, kNoChild, 0, 0});
    list.push_back(static_cast<int>(t.nodes.size()) - 1);
  }
  auto lightest = [&](size_t skip) {
    size_t best = SIZE_MAX;
    for (size_t i = 0; i < list.size(); ++i) {
      if (i == skip) continue;
      // The <= picks the last of equal weights. With a, b and c counted 1, 1 and 2, b and a join
      // first, that node then precedes c, and the codes are b 00, a 01, c 1. Another tie rule
      // would change the output, though the stored tree would still decode it.
      if (best == SIZE_MAX || t.nodes[static_cast<size_t>(list[i])].POIDS <= t.nodes[static_cast<size_t>(list[best])].POIDS)
        best = i;
    }
    return best;
  };
  while (list.size() > 1) {
    const size_t i1 = lightest(SIZE_MAX);
    const size_t i2 = lightest(i1);
    const int p1 = list[i1], p2 = list[i2];
    t.nodes.push_back(Node{p1, p2, 0, t.nodes[static_cast<size_t>(p1)].POIDS + t.nodes[static_cast<size_t>(p2)].POIDS});
    // The higher index goes first, since erasing the lower one would shift the other.
    list.erase(list.begin() + static_cast<std::ptrdiff_t>(i1 > i2 ? i1 : i2));
    list.erase(list.begin() + static_cast<std::ptrdiff_t>(i1 > i2 ? i2 : i1));
    list.push_back(static_cast<int>(t.nodes.size()) - 1);
  }
  if (!list.empty()) t.root = list[0];
  return t;
}

// A code of up to 255 bits, first bit in bit 31 of word 0.
struct Code {
  // 256 leaves give a depth of at most 255, so eight words hold the longest code.
  int length = 0;
  uint32_t words[8] = {};
};

// CREERCODE: depth first without recursion; GAUCHE appends 0, DROITE 1.
std::array<Code, 256> BuildCodes(const Tree& t) {
  std::array<Code, 256> table{};
  if (t.root == kNoChild) return table;
  struct Item {
    int node;
    Code code;
  };
  std::vector<Item> stack{{t.root, Code{}}};
  while (!stack.empty()) {
    // A copy, because the pop destroys the entry and the pushes below may move the stack.
    Item it = stack.back();
    stack.pop_back();
    const Node& n = t.nodes[static_cast<size_t>(it.node)];
    if (n.GAUCHE == kNoChild) {
      table[n.VALEUR] = it.code;
      continue;
    }
    for (int bit = 1; bit >= 0; --bit) {
      Item child{bit ? n.DROITE : n.GAUCHE, it.code};
      const int k = child.code.length++;
      // Bits fill each word from the top: the code 01 is stored as 0x40000000 with length 2.
      if (bit) child.code.words[k / 32] |= 0x80000000u >> (k % 32);
      stack.push_back(child);
    }
  }
  return table;
}

void WriteCode(BitWriter& w, const Code& c) {
  int k = 0;
  // Whole words go first, then the rest moved down to the low bits: a length of 35 writes 32 bits
  // and then words[1] >> 29 as 3 bits. The test below avoids a shift by 32 when nothing is left.
  for (; k + 32 <= c.length; k += 32) w.Put(c.words[k / 32], 32);
  if (k < c.length) w.Put(c.words[k / 32] >> (32 - (c.length - k)), static_cast<unsigned>(c.length - k));
}

// ECRIREARBRE in pre-order without recursion.
void WriteTree(BitWriter& w, const Tree& t) {
  std::vector<int> stack{t.root};
  while (!stack.empty()) {
    const Node& n = t.nodes[static_cast<size_t>(stack.back())];
    stack.pop_back();
    // A leaf is a 0 bit and its byte, an inner node a 1 bit, so n leaves take 10n - 1 bits: 29 for
    // three.
    if (n.GAUCHE == kNoChild) {
      w.Bit(false);
      w.Put(n.VALEUR, 8);
    } else {
      w.Bit(true);
      // DROITE is pushed first so that GAUCHE is written first, the order in which ReadTree fills
      // the children.
      stack.push_back(n.DROITE);
      stack.push_back(n.GAUCHE);
    }
  }
}

THISTOGRAMME Histogram(const std::string& data) {
  THISTOGRAMME h{};
  for (unsigned char c : data) ++h[c];
  return h;
}

int64_t CodeBits(const THISTOGRAMME& counts, const std::array<Code, 256>& codes) {
  int64_t n = 0;
  for (int b = 0; b < 256; ++b) n += counts[static_cast<size_t>(b)] * codes[static_cast<size_t>(b)].length;
  return n;
}

// LIREARBRE: refuses more than 256 leaves, a depth above 255 and a root
// that is a leaf; works without recursion.
Tree ReadTree(BitReader& r) {
  Tree t;
  struct Open {
    int node;
    bool left_done;
  };
  // Holds the inner nodes that still lack a child. A node leaves when its DROITE is attached, and
  // the tree is complete once the stack is empty.
  std::vector<Open> open;
  int leaves = 0;
  auto attach = [&](int child) {
    if (open.empty()) {
      t.root = child;
      return;
    }
    Open& o = open.back();
    if (!o.left_done) {
      t.nodes[static_cast<size_t>(o.node)].GAUCHE = child;
      o.left_done = true;
    } else {
      t.nodes[static_cast<size_t>(o.node)].DROITE = child;
      open.pop_back();
    }
  };
  do {
    const bool inner = r.Bit();
    if (r.PastEnd()) compress_detail::Truncated();
    if (inner) {
      if (static_cast<int>(open.size()) >= kMaxDepth) compress_detail::Damaged("Huffman tree deeper than 255");
      t.nodes.push_back(Node{});
      const int id = static_cast<int>(t.nodes.size()) - 1;
      // An inner node's GAUCHE stays kNoChild only until it is filled in;
      // mark it as inner at once.
      t.nodes[static_cast<size_t>(id)].GAUCHE = id;
      // The node must be attached before it is pushed, because attach takes the top of the stack
      // as the parent.
      attach(id);
      open.push_back(Open{id, false});
    } else {
      // The decoder takes a bit before it looks for a leaf, so from a leaf root it would step to
      // kNoChild.
      if (t.root == kNoChild && open.empty()) compress_detail::Damaged("Huffman tree is a single leaf");
      if (++leaves > 256) compress_detail::Damaged("Huffman tree with more than 256 leaves");
      const uint32_t v = r.Get(8);
      if (r.PastEnd()) compress_detail::Truncated();
      t.nodes.push_back(Node{kNoChild, kNoChild, static_cast<uint8_t>(v), 0});
      attach(static_cast<int>(t.nodes.size()) - 1);
    }
  } while (!open.empty());
  return t;
}

}  // namespace

std::array<int, 256> BIGHUFF_CODELENGTHS(const THISTOGRAMME& counts) {
  const auto codes = BuildCodes(BuildTree(counts));
  std::array<int, 256> lengths{};
  // BuildCodes can give byte 0 a code although it does not occur, when it came in as the partner
  // of a single value; the count filters that out.
  for (int b = 0; b < 256; ++b)
    lengths[static_cast<size_t>(b)] = counts[static_cast<size_t>(b)] > 0 ? codes[static_cast<size_t>(b)].length : 0;
  return lengths;
}

int64_t BIGHUFF_CODEBITS(const THISTOGRAMME& counts) { return CodeBits(counts, BuildCodes(BuildTree(counts))); }

namespace {
int32_t CheckedCodeBits(int64_t n) {
  // The header holds the count as a signed 32-bit number, and the decoder refuses a negative one.
  if (n > INT32_MAX) throw EStreamError("Huffman data of more than 2147483647 code bits");
  return static_cast<int32_t>(n);
}
}  // namespace

int32_t BIGHUFF_STREAMBITS(const THISTOGRAMME& counts) { return CheckedCodeBits(BIGHUFF_CODEBITS(counts)); }

void HUFFMAN_COMPRESSE(TStream& SOURCE, TStream& DESTINATION) {
  SOURCE.Seek(0, TStream::soFromBeginning);
  const std::string data = compress_detail::ReadRest(SOURCE);
  const THISTOGRAMME counts = Histogram(data);
  const Tree tree = BuildTree(counts);
  const auto codes = BuildCodes(tree);
  const int32_t n = CheckedCodeBits(CodeBits(counts, codes));
  std::string out;
  out.reserve(static_cast<size_t>(n / 8) + 128);
  const auto n32 = static_cast<uint32_t>(n);
  const char head[4] = {static_cast<char>(n32), static_cast<char>(n32 >> 8), static_cast<char>(n32 >> 16),
                        static_cast<char>(n32 >> 24)};
  out.append(head, 4);
  // Empty input is just the four zero bytes; there is no root for WriteTree to start from.
  if (n > 0) {
    BitWriter w(out);
    WriteTree(w, tree);
    w.Align();
    for (unsigned char c : data) WriteCode(w, codes[c]);
    w.Align();
  }
  DESTINATION.Write(out.data(), static_cast<int64_t>(out.size()));
}

void HUFFMAN_DECOMPRESSE(TStream& SOURCE, TStream& DESTINATION) {
  SOURCE.Seek(0, TStream::soFromBeginning);
  const std::string in = compress_detail::ReadRest(SOURCE);
  if (in.size() < 4) compress_detail::Truncated();
  const auto* p = compress_detail::Bytes(in);
  const int32_t n = static_cast<int32_t>(static_cast<uint32_t>(p[0]) | static_cast<uint32_t>(p[1]) << 8 |
                                         static_cast<uint32_t>(p[2]) << 16 | static_cast<uint32_t>(p[3]) << 24);
  if (n < 0) compress_detail::Damaged("negative Huffman bit count");
  if (n == 0) return;
  BitReader tree_reader(p + 4, in.size() - 4);
  const Tree tree = ReadTree(tree_reader);
  const size_t data_start = 4 + tree_reader.Position();
  // The codes occupy whole 32-bit words: 33 bits take 8 bytes.
  const size_t data_bytes = (static_cast<size_t>(n) + 31) / 32 * 4;
  if (in.size() - data_start < data_bytes) compress_detail::Truncated();
  BitReader r(p + data_start, data_bytes);
  std::string out;
  out.reserve(static_cast<size_t>(n) / 2);
  int node = tree.root;
  // The count of code bits ends the loop, so the padding after the last code never turns into
  // bytes.
  for (int32_t i = 0; i < n; ++i) {
    const Node& cur = tree.nodes[static_cast<size_t>(node)];
    node = r.Bit() ? cur.DROITE : cur.GAUCHE;
    const Node& next = tree.nodes[static_cast<size_t>(node)];
    // A leaf ends a code: its byte is output and the next code starts at the root. ReadTree
    // returns only complete trees, so each inner node has both children.
    if (next.GAUCHE == kNoChild) {
      out += static_cast<char>(next.VALEUR);
      node = tree.root;
    }
  }
  DESTINATION.Write(out.data(), static_cast<int64_t>(out.size()));
}

void BIGHUFF_COMPRESS(const std::string& INSTR, std::string& OUTSTR) {
  compress_detail::RunOverStrings(INSTR, OUTSTR, [](TStream& s, TStream& d) { HUFFMAN_COMPRESSE(s, d); });
}

void BIGHUFF_DECOMPRESS(const std::string& INSTR, std::string& OUTSTR) {
  compress_detail::RunOverStrings(INSTR, OUTSTR, [](TStream& s, TStream& d) { HUFFMAN_DECOMPRESSE(s, d); });
}

}  // namespace vantrel
