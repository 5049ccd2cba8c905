#include "util/compress/synlz.h"

#include <algorithm>
#include <bit>
#include <cstring>
#include <vector>

namespace vantrel {

namespace {

constexpr int kSlots = 4096;
constexpr int32_t kEmpty = -1;
// No format-1 stream expands more than about 88 times (a 273-byte copy
// costs 3 bytes and an eighth of a byte of control word).
constexpr int64_t kMaxExpansion = 100;

inline uint32_t Load32(const uint8_t* p) {
  uint32_t v;
  std::memcpy(&v, p, 4);
  return v;  // little-endian hosts only, as the formats are
}
static_assert(std::endian::native == std::endian::little);

inline uint16_t Load16(const uint8_t* p) { return static_cast<uint16_t>(p[0] | p[1] << 8); }

inline void Store32(uint8_t* p, uint32_t v) { std::memcpy(p, &v, 4); }
inline void Store16(uint8_t* p, uint16_t v) {
  p[0] = static_cast<uint8_t>(v);
  p[1] = static_cast<uint8_t>(v >> 8);
}

inline unsigned HashWord(uint32_t v) { return ((v >> 12) ^ v) & (kSlots - 1); }
// The hash of a position from exactly its three bytes.
inline unsigned Hash3(const uint8_t* p) {
  return HashWord(static_cast<uint32_t>(p[0]) | static_cast<uint32_t>(p[1]) << 8 | static_cast<uint32_t>(p[2]) << 16);
}

uint8_t* WriteHeader(uint8_t* d, int32_t size) {
  if (size < 32768) {
    Store16(d, static_cast<uint16_t>(size));
    return d + 2;
  }
  Store16(d, static_cast<uint16_t>((size & 0x7FFF) | 0x8000));
  Store16(d + 2, static_cast<uint16_t>(size >> 15));
  return d + 4;
}

// Reads the header; false when it does not fit in `size` bytes.
bool ReadHeader(const uint8_t* s, int64_t size, int32_t& length, int& header_size) {
  if (size < 2) return false;
  const uint16_t w = Load16(s);
  if (!(w & 0x8000)) {
    length = w;
    header_size = 2;
    return true;
  }
  if (size < 4) return false;
  length = static_cast<int32_t>((w & 0x7FFFu) | static_cast<uint32_t>(Load16(s + 2)) << 15);
  header_size = 4;
  return true;
}

// Control words of the compressors: Item is called once an item's bytes
// are written; a 32nd item reserves the next word at once.
class ControlWriter {
 public:
  explicit ControlWriter(uint8_t*& d) : d_(d) { Reserve(); }
  void Item(bool copy) {
    if (copy) bits_ |= 1u << count_;
    if (++count_ == 32) {
      Store32(word_, bits_);
      Reserve();
    }
  }
  void Finish() { Store32(word_, bits_); }

 private:
  void Reserve() {
    word_ = d_;
    Store32(d_, 0);
    d_ += 4;
    bits_ = 0;
    count_ = 0;
  }
  uint8_t*& d_;
  uint8_t* word_ = nullptr;
  uint32_t bits_ = 0;
  int count_ = 0;
};

// The compressors' slot tables: the last position and the word seen at
// each hash.
struct MatchSlots {
  int32_t offset[kSlots];
  uint32_t cache[kSlots];

  MatchSlots() {
    std::fill(std::begin(offset), std::end(offset), kEmpty);
    std::fill(std::begin(cache), std::end(cache), 0u);
  }
  // Records position p, whose first four bytes are v, in its slot h; true
  // when the slot's previous position o shares p's first three bytes and
  // lies more than two bytes back.
  bool Match(uint32_t v, int64_t p, unsigned& h, int64_t& o) {
    h = HashWord(v);
    o = offset[h];
    offset[h] = static_cast<int32_t>(p);
    const uint32_t cached = v ^ cache[h];
    cache[h] = v;
    return (cached & 0xFFFFFF) == 0 && o != kEmpty && p - o > 2;
  }
};

// A copy item of t bytes from slot h: the length in the word's nibble, or a
// zero nibble and the byte t - long_from once t reaches long_from.
inline uint8_t* PutCopy(uint8_t* d, unsigned h, int64_t t, int64_t long_from) {
  if (t < long_from) {
    Store16(d, static_cast<uint16_t>(h << 4 | t));
    return d + 2;
  }
  Store16(d, static_cast<uint16_t>(h << 4));
  d[2] = static_cast<uint8_t>(t - long_from);
  return d + 3;
}

// The literals from p to the end and the last control word; returns the
// stream's length.  `d` is the cursor the control writer reserves words at.
int32_t FinishStream(const uint8_t* src, int64_t p, int64_t end, uint8_t*& d, ControlWriter& control,
                     const uint8_t* begin) {
  while (p < end) {
    *d++ = src[p++];
    control.Item(false);
  }
  control.Finish();
  return static_cast<int32_t>(d - begin);
}

// Runs a compressor over SIZE bytes: an empty input is the header of length
// 0 alone; otherwise the header, then the items `body` writes through the
// control writer up to the position it returns, then the rest as literals.
template <class Body>
int32_t RunCompressor(const void* SRC, int32_t SIZE, void* DST, Body body) {
  auto* d = static_cast<uint8_t*>(DST);
  uint8_t* const begin = d;
  if (SIZE <= 0) {
    Store16(d, 0);
    return 2;
  }
  const auto* src = static_cast<const uint8_t*>(SRC);
  d = WriteHeader(d, SIZE);
  ControlWriter control(d);
  MatchSlots slots;
  const int64_t end = SIZE;
  const int64_t p = body(src, end, d, control, slots);
  return FinishStream(src, p, end, d, control, begin);
}

// The decoders' shared state: input and output cursors with their bounds,
// the slot table and the last hashed position.
struct Decoder {
  const uint8_t* in;
  int64_t in_pos;
  int64_t in_end;
  uint8_t* out;
  int64_t out_pos = 0;
  int64_t out_len;
  int64_t last = -1;
  int32_t offset[kSlots];
  uint32_t control = 0;
  int control_left = 0;

  bool InputLeft() const { return in_pos < in_end; }
  void HashLast() {
    ++last;
    offset[Hash3(out + last)] = static_cast<int32_t>(last);
  }
  // Bit of the next item; false when no control word fits.
  bool NextControl(bool& copy) {
    if (control_left == 0) {
      if (in_end - in_pos < 4) return false;
      control = Load32(in + in_pos);
      in_pos += 4;
      control_left = 32;
    }
    copy = control & 1;
    control >>= 1;
    --control_left;
    return true;
  }
  // A literal (format 1 and single literals of format 2).  Returns false on
  // damage; sets `done` when the input is exhausted.
  bool Literal(bool& done) {
    if (out_pos >= out_len) return false;
    out[out_pos++] = in[in_pos++];
    if (!InputLeft()) {
      done = true;
      return true;
    }
    if (out_pos - 3 > last) HashLast();
    return true;
  }
  // A copy of `length` bytes from slot h.
  bool Copy(unsigned h, int64_t length, bool& done) {
    const int32_t from = offset[h];
    if (from == kEmpty || from >= out_pos || out_pos + length > out_len) return false;
    uint8_t* d = out + out_pos;
    const uint8_t* s = out + from;
    if (out_pos - from < length)
      MOVECHARS(s, d, static_cast<int32_t>(length));
    else
      std::memcpy(d, s, static_cast<size_t>(length));
    const int64_t start = out_pos;
    do HashLast();
    while (last < start);
    out_pos += length;
    if (!InputLeft()) {
      done = true;
      return true;
    }
    last = out_pos - 1;
    return true;
  }
};

// Sets up a decoder; returns the header length L (0 for an empty or cut
// stream, when nothing is to be decoded).
int32_t StartDecoder(Decoder& d, const void* SRC, int32_t SIZE, void* DST) {
  int32_t length = 0;
  int header = 0;
  if (!SRC || SIZE <= 0 || !ReadHeader(static_cast<const uint8_t*>(SRC), SIZE, length, header)) return 0;
  d.in = static_cast<const uint8_t*>(SRC);
  d.in_pos = header;
  d.in_end = SIZE;
  d.out = static_cast<uint8_t*>(DST);
  d.out_len = length;
  std::fill(std::begin(d.offset), std::end(d.offset), kEmpty);
  return length;
}

// Format-1 copy item: the word (and a length byte when its nibble is 0).
bool Format1Copy(Decoder& d, bool& done) {
  if (d.in_end - d.in_pos < 2) return false;
  const uint16_t w = Load16(d.in + d.in_pos);
  d.in_pos += 2;
  int64_t length = w & 15;
  if (length == 0) {
    if (d.in_end - d.in_pos < 1) return false;
    length = d.in[d.in_pos++] + 18;
  } else {
    length += 2;
  }
  return d.Copy(w >> 4, length, done);
}

}  // namespace

int32_t SYNLZCOMPRESSDESTLEN(int32_t IN_LEN) { return IN_LEN + (IN_LEN >> 3) + 16; }

int32_t SYNLZDECOMPRESSDESTLEN(const void* IN_P) {
  int32_t length = 0;
  int header = 0;
  ReadHeader(static_cast<const uint8_t*>(IN_P), 4, length, header);
  return length;
}

void MOVECHARS(const void* S, void* D, int32_t T) {
  const auto* s = static_cast<const volatile uint8_t*>(S);
  auto* d = static_cast<volatile uint8_t*>(D);
  for (int32_t i = 0; i < T; ++i) d[i] = s[i];
}

uint32_t HASH32(const void* P, int32_t L) {
  if (!P) return 0;
  const auto* p = static_cast<const uint8_t*>(P);
  uint32_t s1 = 0, s2 = 0;
  const uint32_t n = L > 0 ? static_cast<uint32_t>(L) : 0;
  for (uint32_t block = 0; block < (n >> 4); ++block, p += 16)
    for (int k = 0; k < 4; ++k) {
      s1 += Load32(p + 4 * k);
      s2 += s1;
    }
  for (uint32_t k = 0; k < ((n >> 2) & 3); ++k, p += 4) {
    s1 += Load32(p);
    s2 += s1;
  }
  uint32_t rest = 0;
  for (uint32_t k = 0; k < (n & 3); ++k) rest |= static_cast<uint32_t>(p[k]) << (8 * k);
  s1 += rest;
  s2 += s1;
  return s1 ^ (s2 << 16);
}

int32_t SYNLZCOMPRESS1PAS(const void* SRC, int32_t SIZE, void* DST) {
  return RunCompressor(SRC, SIZE, DST, [](const uint8_t* src, int64_t end, uint8_t*& d, ControlWriter& control,
                                          MatchSlots& slots) {
    const int64_t limit = end - 11;
    int64_t p = 0;
    while (p <= limit) {
      unsigned h;
      int64_t o;
      if (slots.Match(Load32(src + p), p, h, o)) {
        p += 2;
        o += 2;
        int64_t t = 1;
        const int64_t tmax = std::min<int64_t>(end - p - 1, 271);
        while (t < tmax && src[o + t] == src[p + t]) ++t;
        p += t;
        d = PutCopy(d, h, t, 16);
        control.Item(true);
      } else {
        *d++ = src[p++];
        control.Item(false);
      }
    }
    return p;
  });
}

int32_t SYNLZDECOMPRESS1PAS(const void* SRC, int32_t SIZE, void* DST) {
  Decoder d;
  const int32_t length = StartDecoder(d, SRC, SIZE, DST);
  if (length == 0) return 0;
  bool done = false;
  while (!done && d.InputLeft()) {
    bool copy;
    if (!d.NextControl(copy)) return 0;
    if (!d.InputLeft()) break;
    if (!(copy ? Format1Copy(d, done) : d.Literal(done))) return 0;
  }
  return length;
}

// The same format, with runs of literals copied at once.
int32_t SYNLZDECOMPRESS1B(const void* SRC, int32_t SIZE, void* DST) {
  Decoder d;
  const int32_t length = StartDecoder(d, SRC, SIZE, DST);
  if (length == 0) return 0;
  while (d.InputLeft()) {
    if (d.control_left == 0) {
      if (d.in_end - d.in_pos < 4) return 0;
      d.control = Load32(d.in + d.in_pos);
      d.in_pos += 4;
      d.control_left = 32;
      if (!d.InputLeft()) break;
    }
    if (d.control & 1) {
      d.control >>= 1;
      --d.control_left;
      bool done = false;
      if (!Format1Copy(d, done)) return 0;
      if (done) break;
      continue;
    }
    // The literals up to the next copy bit or the end of this control word.
    const int run_bits = d.control == 0 ? d.control_left : std::min(d.control_left, std::countr_zero(d.control));
    const int64_t run = std::min<int64_t>(run_bits, d.in_end - d.in_pos);
    if (d.out_pos + run > d.out_len) {
      // The single-literal decoder writes what fits before it stops.
      std::memcpy(d.out + d.out_pos, d.in + d.in_pos, static_cast<size_t>(d.out_len - d.out_pos));
      return 0;
    }
    std::memcpy(d.out + d.out_pos, d.in + d.in_pos, static_cast<size_t>(run));
    const int64_t first = d.out_pos;
    d.out_pos += run;
    d.in_pos += run;
    d.control = run >= 32 ? 0 : d.control >> run;
    d.control_left -= static_cast<int>(run);
    // Hash as the single-literal decoder does after each literal but the
    // one that exhausts the input.
    const int64_t hashed_to = d.InputLeft() ? d.out_pos : d.out_pos - 1;
    for (int64_t o = first + 1; o <= hashed_to; ++o)
      if (o - 3 > d.last) d.HashLast();
  }
  return length;
}

int32_t SYNLZCOMPRESS2(const void* SRC, int32_t SIZE, void* DST) {
  return RunCompressor(SRC, SIZE, DST, [](const uint8_t* src, int64_t end, uint8_t*& d, ControlWriter& control,
                                          MatchSlots& slots) {
    const int64_t limit = end - 11;
    int64_t p = 0;
    int64_t pending = 0;  // unmatched bytes before p
    while (p <= limit) {
      unsigned h;
      int64_t o;
      if (slots.Match(Load32(src + p), p, h, o)) {
        const uint8_t* lit = src + p - pending;
        while (pending > 8) {
          const int64_t run = std::min<int64_t>(pending, 24);
          *d++ = static_cast<uint8_t>((run - 9) << 4 | 15);
          std::memcpy(d, lit, static_cast<size_t>(run));
          d += run;
          lit += run;
          pending -= run;
          control.Item(true);
        }
        for (; pending > 0; --pending) {
          *d++ = *lit++;
          control.Item(false);
        }
        p += 2;
        o += 2;
        int64_t t = 1;
        const int64_t tmax = std::min<int64_t>(end - p, 270);
        // The bound is tested first: at t = end - p the byte would lie past
        // the input (the result is the same either way).
        while (t < tmax && src[o + t] == src[p + t]) ++t;
        p += t;
        d = PutCopy(d, h, t, 15);
        control.Item(true);
      } else {
        ++pending;
        ++p;
      }
    }
    return p - pending;
  });
}

int32_t SYNLZDECOMPRESS2(const void* SRC, int32_t SIZE, void* DST) {
  Decoder d;
  const int32_t length = StartDecoder(d, SRC, SIZE, DST);
  if (length == 0) return 0;
  bool done = false;
  while (!done && d.InputLeft()) {
    bool special;
    if (!d.NextControl(special)) return 0;
    if (!d.InputLeft()) break;
    if (!special) {
      if (!d.Literal(done)) return 0;
      continue;
    }
    const uint8_t b0 = d.in[d.in_pos];
    const unsigned n = b0 & 15;
    if (n == 15) {
      const int64_t run = (b0 >> 4) + 9;
      if (d.in_end - d.in_pos < 1 + run || d.out_pos + run > d.out_len) return 0;
      std::memcpy(d.out + d.out_pos, d.in + d.in_pos + 1, static_cast<size_t>(run));
      d.in_pos += 1 + run;
      d.out_pos += run;
      if (!d.InputLeft()) break;
      while (d.out_pos - 3 > d.last) d.HashLast();
      continue;
    }
    int64_t length_of_copy;
    if (n == 0) {
      if (d.in_end - d.in_pos < 3) return 0;
      length_of_copy = d.in[d.in_pos + 2] + 17;
    } else {
      if (d.in_end - d.in_pos < 2) return 0;
      length_of_copy = n + 2;
    }
    const uint16_t w = Load16(d.in + d.in_pos);
    d.in_pos += n == 0 ? 3 : 2;
    if (!d.Copy(w >> 4, length_of_copy, done)) return 0;
  }
  return length;
}

std::string COMPRESSSYNLZ(std::string& DATA, bool COMPRESS) {
  static const std::string kOk = "synlz";
  if (DATA.empty()) return kOk;
  if (COMPRESS) {
    if (DATA.size() > static_cast<size_t>(INT32_MAX / 2)) return std::string();
    const auto size = static_cast<int32_t>(DATA.size());
    std::string buf(static_cast<size_t>(SYNLZCOMPRESSDESTLEN(size)) + 8, '\0');
    auto* b = reinterpret_cast<uint8_t*>(buf.data());
    Store32(b, HASH32(DATA.data(), size));
    const int32_t n = SYNLZCOMPRESS1PAS(DATA.data(), size, b + 8);
    Store32(b + 4, HASH32(b + 8, n));
    buf.resize(static_cast<size_t>(n) + 8);
    DATA = std::move(buf);
    return kOk;
  }
  if (DATA.size() <= 8 || DATA.size() > static_cast<size_t>(INT32_MAX)) return std::string();
  const auto* b = reinterpret_cast<const uint8_t*>(DATA.data());
  const auto packed = static_cast<int32_t>(DATA.size() - 8);
  if (HASH32(b + 8, packed) != Load32(b + 4)) return std::string();
  int32_t length = 0;
  int header = 0;
  if (!ReadHeader(b + 8, packed, length, header)) return std::string();
  if (static_cast<int64_t>(length) > kMaxExpansion * packed) return std::string();
  std::string plain(static_cast<size_t>(length), '\0');
  if (length > 0 && SYNLZDECOMPRESS1PAS(b + 8, packed, plain.data()) != length) return std::string();
  if (HASH32(plain.data(), length) != Load32(b)) return std::string();
  DATA = std::move(plain);
  return kOk;
}

}  // namespace vantrel
