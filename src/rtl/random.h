// The random generator shared by Random, Randomize, RandomChars and the math
// unit: one process-wide generator behind a lock, with unbiased uniform
// draws.  Its whole state is one 32-bit seed cell (the script variable
// RandSeed): every draw advances the cell and maps the new value to 64 bits,
// so writing the cell reseeds the generator.  The process seeds it from the
// clock (nanoseconds) when it starts.
#pragma once

#include <cstdint>
#include <string>

namespace vantrel {

// A seed for tests that want a known sequence.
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
// Seeds the generator with SEED (its low 32 bits; the same seed gives the
// same draws).
void SetRandomSeed(uint64_t seed);
// The seed cell: 4-byte aligned host storage that lives as long as the
// process.  Read and write it with std::atomic_ref<int32_t>.
int32_t* RandomSeedCell();
// RandG: a normally distributed value (Marsaglia's polar method) with that
// mean and standard deviation.
long double RandomGaussian(long double mean, long double stddev);
// RandomChars(Chars): COUNT (taken as 32 bits) characters drawn from
// "./0-9A-Za-z"; '' for a count <= 0.
std::string RandomChars(int64_t count);

}  // namespace vantrel
