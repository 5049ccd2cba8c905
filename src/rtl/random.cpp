#include "rtl/random.h"

#include <ctime>
#include <mutex>
#include <random>

namespace vantrel {

namespace {

struct Generator {
  std::mutex mutex;
  std::mt19937_64 engine{kDefaultRandomSeed};
};

Generator& TheGenerator() {
  static Generator* const g = new Generator();  // usable by every thread until the very end
  return *g;
}

// A uniform draw below N (N > 0) without modulo bias: draws from the top
// partial cycle of 2^64 mod N are rejected.
uint64_t DrawBelow(std::mt19937_64& e, uint64_t n) {
  const uint64_t threshold = (0 - n) % n;
  for (;;) {
    const uint64_t x = e();
    if (x >= threshold) return x % n;
  }
}

constexpr char kSaltAlphabet[] = "./0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz";
static_assert(sizeof kSaltAlphabet - 1 == 64);

}  // namespace

int64_t RandomBelow(int64_t l) {
  if (l <= 0) return 0;
  Generator& g = TheGenerator();
  std::lock_guard guard(g.mutex);
  return static_cast<int64_t>(DrawBelow(g.engine, static_cast<uint64_t>(l)));
}

int64_t RandomBetween(int64_t min, int64_t max) {
  if (max < min) return min;
  const uint64_t span = static_cast<uint64_t>(max) - static_cast<uint64_t>(min);
  Generator& g = TheGenerator();
  std::lock_guard guard(g.mutex);
  const uint64_t offset = span == UINT64_MAX ? g.engine() : DrawBelow(g.engine, span + 1);
  return static_cast<int64_t>(static_cast<uint64_t>(min) + offset);
}

long double RandomExtended() {
  Generator& g = TheGenerator();
  uint64_t x;
  {
    std::lock_guard guard(g.mutex);
    x = g.engine();
  }
  // 64 bits fit the Extended mantissa exactly, so the result stays below 1.
  return static_cast<long double>(x) * 0x1p-64L;
}

void Randomize() { SetRandomSeed(static_cast<uint64_t>(std::time(nullptr))); }

void SetRandomSeed(uint64_t seed) {
  Generator& g = TheGenerator();
  std::lock_guard guard(g.mutex);
  g.engine.seed(seed);
}

std::string RandomChars(int64_t count) {
  const int32_t n = static_cast<int32_t>(count);
  if (n <= 0) return std::string();
  std::string s(static_cast<std::size_t>(n), '\0');
  Generator& g = TheGenerator();
  std::lock_guard guard(g.mutex);
  std::size_t i = 0;
  // Ten characters from each 64-bit draw, six bits apiece.
  while (i < s.size()) {
    uint64_t x = g.engine();
    for (int k = 0; k < 10 && i < s.size(); ++k, x >>= 6) s[i++] = kSaltAlphabet[x & 63];
  }
  return s;
}

}  // namespace vantrel
