// The random generator shared by Random, Randomize and RandomChars: one
// 64-bit Mersenne Twister for the whole process behind a lock, with a fixed
// default seed, and unbiased uniform draws.
#pragma once

#include <cstdint>
#include <string>

namespace vantrel {

inline constexpr uint64_t kDefaultRandomSeed = 5489;

// Random(l): a uniform integer from 0 to L-1; 0 when L <= 0.
int64_t RandomBelow(int64_t l);
// Random(Min, Max): a uniform integer from MIN to MAX inclusive; MIN when
// MAX < MIN.  The full 64-bit range works.
int64_t RandomBetween(int64_t min, int64_t max);
// Random: a uniform Extended in [0, 1) with all 64 mantissa bits drawn.
long double RandomExtended();
// Randomize: seeds the generator with the current time in whole seconds.
void Randomize();
// Seeds the generator with SEED (the same seed gives the same draws).
void SetRandomSeed(uint64_t seed);
// RandomChars(Chars): COUNT (taken as 32 bits) characters drawn from
// "./0-9A-Za-z"; '' for a count <= 0.
std::string RandomChars(int64_t count);

}  // namespace vantrel
