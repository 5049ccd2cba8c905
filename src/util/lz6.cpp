/*
 * Compresses and restores byte strings by replacing repeats with copies from a sliding window and
 * coding literals and copies through an adaptive binary tree. The encoder finds earlier
 * occurrences through hash chains over a ring buffer, and the decoder rebuilds the same window
 * from its own output. Both sides start from the same tree and change it after every code, so a
 * difference in the order or arithmetic of those updates makes the rest of the stream unreadable.
 * The stream ends with a terminating code and is padded to a whole 16-bit word.
 */
#include "util/lz6.h"

#include <memory>
#include <vector>

namespace vantrel {

namespace {

constexpr int MINCOPY = 3;
constexpr int MAXCOPY = 64;
constexpr int COPYRANGES = 6;
// A copy code combines a distance range with a length: codes 0 to 255 are literals, 256 ends the
// stream, and 257 to 628 are six ranges of 62 lengths.
constexpr int CODESPERRANGE = MAXCOPY - MINCOPY + 1;  // 62
constexpr int TERMINATE = 256;
constexpr int FIRSTCODE = 257;
constexpr int MAXCHAR = FIRSTCODE + COPYRANGES * CODESPERRANGE - 1;  // 628
constexpr int SUCCMAX = MAXCHAR + 1;                                 // 629
// Nodes 1 to 628 are internal and 629 to 1257 are leaves; the leaf of a code is code + SUCCMAX.
constexpr int TWICEMAX = 2 * MAXCHAR + 1;                            // 1257
constexpr int ROOT = 1;
constexpr uint16_t MAXFREQ = 3000;
constexpr int COPYBITS[COPYRANGES] = {4, 6, 8, 10, 12, 14};
// Each range starts where the previous one ends and spans 2^COPYBITS distances: range 2 holds 80
// to 335, which is 256 values in 8 bits.
constexpr int COPYMIN[COPYRANGES] = {0, 16, 80, 336, 1360, 5456};
constexpr int COPYMAX[COPYRANGES] = {15, 79, 335, 1359, 5455, 21839};
constexpr int MAXDISTANCE = COPYMAX[COPYRANGES - 1];  // 21839
// Stored distances leave out the match length, so a copy can reach back 21839 + 64 positions,
// exactly one full window.
constexpr int MAXSIZE = MAXDISTANCE + MAXCOPY;        // 21903
constexpr int HASHSIZE = 16384;
constexpr int HASHMASK = HASHSIZE - 1;
constexpr int TEXTSEARCH = 1300, TEXTNEXT = 250;
constexpr int BINSEARCH = 1000, BINNEXT = 400;
constexpr int SHORTRANGE = 3;
constexpr int NUL = -1;
static_assert(MAXCHAR == 628 && TWICEMAX == 1257 && MAXSIZE == 21903);

// The adaptive code tree; encoder and decoder keep identical copies.  All
// weight arithmetic is unsigned 16-bit: the wrap is part of the format.
struct CodeTree {
  uint16_t LEFTC[TWICEMAX + 1];
  uint16_t RIGHTC[TWICEMAX + 1];
  uint16_t PARENT[TWICEMAX + 1];
  uint16_t FREQ[TWICEMAX + 1];

  void INITIALIZE() {
    for (int i = 0; i <= TWICEMAX; ++i) LEFTC[i] = RIGHTC[i] = PARENT[i] = FREQ[i] = 0;
    for (int i = 2; i <= TWICEMAX; ++i) {
      PARENT[i] = static_cast<uint16_t>(i / 2);
      FREQ[i] = 1;
    }
    for (int i = 1; i <= MAXCHAR; ++i) {
      LEFTC[i] = static_cast<uint16_t>(2 * i);
      RIGHTC[i] = static_cast<uint16_t>(2 * i + 1);
    }
  }

  int Sibling(int a) const {
    const int p = PARENT[a];
    return LEFTC[p] == a ? RIGHTC[p] : LEFTC[p];
  }

  // Recomputes the weights from the parent of a up to the root, b being the sibling of a. When the
  // root hits 3000 all weights are halved, which lets recent codes count more than old ones.
  void UPDATE_FREQ(int a, int b) {
    do {
      FREQ[PARENT[a]] = static_cast<uint16_t>(FREQ[a] + FREQ[b]);
      a = PARENT[a];
      if (a != ROOT) b = Sibling(a);
    } while (a != ROOT);
    if (FREQ[ROOT] == MAXFREQ)
      for (int i = 1; i <= TWICEMAX; ++i) FREQ[i] >>= 1;
  }

  // Adds one to the leaf's weight, then climbs towards the root. A node heavier than its parent's
  // sibling changes places with it, so frequent codes move up and get shorter bit paths.
  void UPDATE_MODEL(int code) {
    int a = code + SUCCMAX;
    FREQ[a] = static_cast<uint16_t>(FREQ[a] + 1);
    if (PARENT[a] == ROOT) return;
    int ua = PARENT[a];
    UPDATE_FREQ(a, LEFTC[ua] == a ? RIGHTC[ua] : LEFTC[ua]);
    do {
      const int uua = PARENT[ua];
      const int b = LEFTC[uua] == ua ? RIGHTC[uua] : LEFTC[uua];
      if (FREQ[a] > FREQ[b]) {
        if (LEFTC[uua] == ua)
          RIGHTC[uua] = static_cast<uint16_t>(a);
        else
          LEFTC[uua] = static_cast<uint16_t>(a);
        int c;
        if (LEFTC[ua] == a) {
          LEFTC[ua] = static_cast<uint16_t>(b);
          c = RIGHTC[ua];
        } else {
          RIGHTC[ua] = static_cast<uint16_t>(b);
          c = LEFTC[ua];
        }
        PARENT[b] = static_cast<uint16_t>(ua);
        PARENT[a] = static_cast<uint16_t>(uua);
        // After the swap b sits below ua beside c, so the sums above must be rebuilt from there
        // before the climb goes on.
        UPDATE_FREQ(b, c);
        a = b;
      }
      a = PARENT[a];
      ua = PARENT[a];
    } while (ua != ROOT);
  }
};

class Encoder {
 public:
  Encoder(std::string_view in, std::string& out) : in_(in), out_(out) {}

  int32_t Run();

 private:
  // Bit output.
  void OUTPUT_BIT(int bit) {
    // The first bit ends up as the highest of the 16, while the word is stored low byte first;
    // BitReader reverses both steps.
    bitBuffer_ = static_cast<uint16_t>((bitBuffer_ << 1) | (bit & 1));
    if (++bitCount_ == 16) {
      out_ += static_cast<char>(bitBuffer_ & 0xFF);
      out_ += static_cast<char>(bitBuffer_ >> 8);
      BYTES_OUT += 2;
      bitBuffer_ = 0;
      bitCount_ = 0;
    }
  }
  void OUTPUT_CODE(int code, int bits) {
    for (int i = 0; i < bits; ++i) OUTPUT_BIT((code >> i) & 1);
  }
  void FLUSH_BITS() {
    if (bitCount_ > 0) {
      const uint16_t w = static_cast<uint16_t>(bitBuffer_ << (16 - bitCount_));
      out_ += static_cast<char>(w & 0xFF);
      out_ += static_cast<char>(w >> 8);
      BYTES_OUT += 2;
      bitBuffer_ = 0;
      bitCount_ = 0;
    }
  }
  // The path is gathered from leaf to root but sent in reverse, because the decoder walks down
  // from the root. The tree may change only after the bits are out, since the decoder needs the
  // old shape to read them.
  void COMPRESS(int code) {
    int depth = 0;
    int a = code + SUCCMAX;
    do {
      const int p = tree_.PARENT[a];
      path_[depth++] = tree_.RIGHTC[p] == a ? 1 : 0;
      a = p;
    } while (a != ROOT);
    while (depth > 0) OUTPUT_BIT(path_[--depth]);
    tree_.UPDATE_MODEL(code);
  }

  bool ReadByte(uint8_t& b) {
    if (pos_ >= in_.size()) return false;
    b = static_cast<uint8_t>(in_[pos_++]);
    ++BYTES_IN;
    return true;
  }

  int Key(int p) const {
    return (BUFFER[p] ^ (BUFFER[(p + 1) % MAXSIZE] << 4) ^ (BUFFER[(p + 2) % MAXSIZE] << 8)) & HASHMASK;
  }
  void ADD_NODE(int p) {
    const int key = Key(p);
    if (HEAD[key] == NUL) {
      TAIL[key] = p;
      NEXT[p] = NUL;
    } else {
      NEXT[p] = HEAD[key];
      PREV[HEAD[key]] = p;
    }
    PREV[p] = NUL;
    HEAD[key] = p;
  }
  // Relies on p being the oldest entry of its chain, thus its tail. It must run before the byte at
  // p is overwritten, or Key would pick another chain.
  void DELETE_NODE(int p) {
    const int key = Key(p);
    if (HEAD[key] == TAIL[key]) {
      HEAD[key] = NUL;
    } else if (TAIL[key] != NUL) {
      TAIL[key] = PREV[TAIL[key]];
      if (TAIL[key] != NUL) NEXT[TAIL[key]] = NUL;
    }
  }
  int MATCH(int n, int depth);
  void DICTIONARY();

  std::string_view in_;
  size_t pos_ = 0;
  std::string& out_;

  CodeTree tree_;
  int path_[TWICEMAX + 1];
  uint8_t BUFFER[MAXSIZE] = {};
  int HEAD[HASHSIZE], TAIL[HASHSIZE];
  int NEXT[MAXSIZE], PREV[MAXSIZE];
  // N is the position being coded, INSRT the slot for the next input byte. ADDPOS stays three
  // behind N, so the three bytes hashed there have already been coded.
  int N = 3, INSRT = 3, ADDPOS = 0;
  bool FULL = false, COPYING = false;
  int LEN = 0, NEXTLEN = 0, DISTANCE = 0;
  int BINARY = 0, DICTFILE = 0;
  int64_t BYTES_IN = 0, BYTES_OUT = 0;
  uint16_t bitBuffer_ = 0;
  int bitCount_ = 0;
};

int Encoder::MATCH(int n, int depth) {
  if (n == MAXSIZE) n = 0;
  const int shortLimit = COPYMAX[SHORTRANGE + BINARY];
  int best = 0, count = 0;
  for (int c = HEAD[Key(n)]; c != NUL; c = NEXT[c]) {
    if (++count > depth) break;
    // A candidate that differs at offset best cannot give a longer match, so it is skipped without
    // a full comparison.
    if (BUFFER[(n + best) % MAXSIZE] != BUFFER[(c + best) % MAXSIZE]) continue;
    int len = 0, i = n, j = c;
    // Stopping at n keeps the source from overlapping the copy, so the distance less the length
    // never drops below 0; stopping at INSRT keeps the match inside the bytes read so far.
    while (len < MAXCOPY && j != n && i != INSRT && BUFFER[i] == BUFFER[j]) {
      ++len;
      if (++i == MAXSIZE) i = 0;
      if (++j == MAXSIZE) j = 0;
    }
    int dist = n - c;
    if (dist < 0) dist += MAXSIZE;
    dist -= len;
    if (DICTFILE && dist > COPYMAX[0]) break;
    // Three-byte matches count only when near, up to 1359 for text and 5455 for binary data,
    // because far distances cost more bits.
    if (len > best && dist <= MAXDISTANCE && (len > MINCOPY || dist <= shortLimit)) {
      best = len;
      DISTANCE = dist;
    }
  }
  return best;
}

// Sums the prefixes that neighbouring lines share at the start of the input, as in a sorted word
// list: "abcde" followed by "abcdf" adds 4. A total above 16 limits searches to near matches.
void Encoder::DICTIONARY() {
  const int loaded = INSRT;  // at most the first 67 bytes
  int total = 0, i = 0;
  for (int j = 1; j <= 66 && j <= loaded; ++j) {
    if (BUFFER[j - 1] != 10) continue;
    int k = 0;
    while (j + k < loaded && BUFFER[i + k] == BUFFER[j + k]) ++k;
    total += k;
    i = j;
  }
  if (total > 16) DICTFILE = 1;
}

int32_t Encoder::Run() {
  out_.clear();
  for (int k = 0; k < HASHSIZE; ++k) HEAD[k] = TAIL[k] = NUL;
  tree_.INITIALIZE();

  uint8_t b;
  for (int k = 0; k < 3; ++k) {
    if (!ReadByte(b)) {
      // Empty input still yields the terminator: 9 bits in the fresh tree, padded to 2 bytes.
      COMPRESS(TERMINATE);
      FLUSH_BITS();
      return static_cast<int32_t>(BYTES_OUT);
    }
    COMPRESS(b);
    BUFFER[k] = b;
  }
  for (int k = 0; k < MAXCOPY && ReadByte(b); ++k) {
    BUFFER[INSRT++] = b;
    if (b > 127) BINARY = 1;
  }
  DICTIONARY();

  while (N != INSRT) {
    // Checked at multiples of 64 input bytes: the near-match mode is dropped when the output
    // exceeds half of the input.
    if (DICTFILE && BYTES_IN % MAXCOPY == 0 && BYTES_IN < 2 * BYTES_OUT) DICTFILE = 0;
    if (FULL) DELETE_NODE(INSRT);
    ADD_NODE(ADDPOS);
    if (COPYING) {
      // Positions inside a copy still enter the chains but are not searched. A copy of length 3
      // covers this pass and two more, LEN going 3, 2, 1.
      if (--LEN == 1) COPYING = false;
    } else {
      // The search at N must come last because both calls set DISTANCE. If the next position has a
      // longer match, a literal is sent now so that match can be taken.
      NEXTLEN = MATCH(N + 1, BINARY ? BINNEXT : TEXTNEXT);
      LEN = MATCH(N, BINARY ? BINSEARCH : TEXTSEARCH);
      if (LEN >= MINCOPY && LEN >= NEXTLEN) {
        COPYING = true;
        int i = 0;
        while (COPYMAX[i] < DISTANCE) ++i;
        // Length 5 at distance 100 falls in range 2: code 257 + 2 * 62 + 2 = 383, followed by 100
        // - 80 = 20 in 8 bits.
        COMPRESS(FIRSTCODE + i * CODESPERRANGE + (LEN - MINCOPY));
        OUTPUT_CODE(DISTANCE - COPYMIN[i], COPYBITS[i]);
      } else {
        COMPRESS(BUFFER[N]);
      }
    }
    if (++N == MAXSIZE) N = 0;
    if (++ADDPOS == MAXSIZE) ADDPOS = 0;
    if (ReadByte(b)) {
      BUFFER[INSRT] = b;
      if (++INSRT == MAXSIZE) {
        INSRT = 0;
        FULL = true;
      }
    } else {
      // With no new byte nothing is overwritten, so no node has to be deleted while the remaining
      // lookahead is coded.
      FULL = false;
    }
  }
  COMPRESS(TERMINATE);
  FLUSH_BITS();
  return static_cast<int32_t>(BYTES_OUT);
}

struct BitReader {
  std::string_view in;
  size_t pos = 0;
  uint16_t word = 0;
  int left = 0;
  // False when the input is exhausted.
  bool Bit(int& bit) {
    if (left == 0) {
      if (pos + 2 > in.size()) return false;
      word = static_cast<uint16_t>(static_cast<uint8_t>(in[pos]) | (static_cast<uint8_t>(in[pos + 1]) << 8));
      pos += 2;
      left = 16;
    }
    --left;
    bit = (word >> left) & 1;
    return true;
  }
};

}  // namespace

int32_t LZ6ENCODE(std::string_view InSource, std::string& OutData) {
  // The tables are per call (about 270 KB): the coder keeps no shared state.
  std::string out;
  out.reserve(InSource.size() / 2 + 16);
  auto enc = std::make_unique<Encoder>(InSource, out);
  const int32_t n = enc->Run();
  // OutData is replaced after coding has finished, so InSource may view its old contents.
  OutData = std::move(out);
  return n;
}

int32_t LZ6DECODE(std::string_view InSource, std::string& OutData) {
  auto tree = std::make_unique<CodeTree>();
  tree->INITIALIZE();
  // Window positions never written read as 0.
  std::vector<uint8_t> window(MAXSIZE, 0);
  std::string out;
  out.reserve(InSource.size() * 3);
  BitReader br{InSource};
  int n = 0;
  for (;;) {
    int a = ROOT, bit;
    while (a <= MAXCHAR) {
      // On input that ends too early the caller gets the bytes decoded so far along with the error
      // code.
      if (!br.Bit(bit)) {
        OutData = std::move(out);
        return LZCODE_ENDOFFILEERROR;
      }
      a = bit ? tree->RIGHTC[a] : tree->LEFTC[a];
    }
    const int code = a - SUCCMAX;
    tree->UPDATE_MODEL(code);
    if (code == TERMINATE) break;
    if (code < TERMINATE) {
      out += static_cast<char>(code);
      window[n] = static_cast<uint8_t>(code);
      if (++n == MAXSIZE) n = 0;
      continue;
    }
    const int index = (code - FIRSTCODE) / CODESPERRANGE;
    const int len = (code - FIRSTCODE) % CODESPERRANGE + MINCOPY;
    int v = 0;
    for (int i = 0; i < COPYBITS[index]; ++i) {
      if (!br.Bit(bit)) {
        OutData = std::move(out);
        return LZCODE_ENDOFFILEERROR;
      }
      v |= bit << i;
    }
    // Code 383 with v = 20 gives length 5 and distance 20 + 5 + 80 = 105. The largest possible sum
    // is 21903, so adding MAXSIZE once is enough to wrap k.
    const int dist = v + len + COPYMIN[index];
    int k = n - dist;
    if (k < 0) k += MAXSIZE;
    for (int i = 0; i < len; ++i) {
      const uint8_t c = window[k];
      out += static_cast<char>(c);
      window[n] = c;
      if (++k == MAXSIZE) k = 0;
      if (++n == MAXSIZE) n = 0;
    }
  }
  OutData = std::move(out);
  return static_cast<int32_t>(OutData.size());
}

}  // namespace vantrel
