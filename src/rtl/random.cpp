#include "rtl/random.h"

#include <atomic>
#include <chrono>
#include <cmath>
#include <ctime>
#include <mutex>

namespace vantrel {

namespace {

// The state is the seed cell alone: each draw adds an odd constant to it
// (a full cycle of 2^32) and mixes the new value with the finaliser of
// SplitMix64 into 64 well-spread bits.
struct SeedEngine {
  int32_t* cell;
  uint64_t operator()() {
    std::atomic_ref<int32_t> ref(*cell);
    const uint32_t next = static_cast<uint32_t>(ref.load(std::memory_order_relaxed)) + 0x9E3779B9u;
    ref.store(static_cast<int32_t>(next), std::memory_order_relaxed);
    uint64_t z = (uint64_t{next} << 32 | next) ^ 0x6A09E667F3BCC909ull;
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
    return z ^ (z >> 31);
  }
  void seed(uint64_t s) { std::atomic_ref<int32_t>(*cell).store(static_cast<int32_t>(s), std::memory_order_relaxed); }
};

struct Generator {
  std::mutex mutex;
  alignas(4) int32_t seed = 0;
  SeedEngine engine{&seed};
  Generator() {
    const auto ns = std::chrono::system_clock::now().time_since_epoch();
    const uint64_t t = static_cast<uint64_t>(std::chrono::duration_cast<std::chrono::nanoseconds>(ns).count());
    engine.seed(t ^ (t >> 32));
  }
};

Generator& TheGenerator() {
  static Generator* const g = new Generator();  // usable by every thread until the very end
  return *g;
}

// A uniform draw below N (N > 0) without modulo bias: draws from the top
// partial cycle of 2^64 mod N are rejected.
uint64_t DrawBelow(SeedEngine& e, uint64_t n) {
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

int32_t* RandomSeedCell() { return &TheGenerator().seed; }

long double RandomGaussian(long double mean, long double stddev) {
  long double u, v, s;
  do {
    u = 2.0L * RandomExtended() - 1.0L;
    v = 2.0L * RandomExtended() - 1.0L;
    s = u * u + v * v;
  } while (s >= 1.0L || s == 0.0L);
  return mean + stddev * u * std::sqrt(-2.0L * std::log(s) / s);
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
