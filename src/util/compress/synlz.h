// SynLZ: a byte-oriented LZ77 coder whose copies name a slot of a 4,096-entry
// hash of the last position seen with the same first three bytes, and the
// self-checking container COMPRESSSYNLZ.
//
// Header: the plain length L as one 16-bit word when L < 32,768, else the
// word (L and $7FFF) or $8000 and the word L shr 15.  Then groups of a
// 32-bit control word (bit k: item k is a copy) and up to 32 items.
#pragma once

#include <cstdint>
#include <string>

namespace vantrel {

// IN_LEN + IN_LEN / 8 + 16: what a compressor may write.
int32_t SYNLZCOMPRESSDESTLEN(int32_t IN_LEN);
// The plain length in the header at IN_P (reads 2 or 4 bytes).
int32_t SYNLZDECOMPRESSDESTLEN(const void* IN_P);

// The compressors return the bytes written at DST, which must hold
// SYNLZCOMPRESSDESTLEN(SIZE) bytes.
int32_t SYNLZCOMPRESS1PAS(const void* SRC, int32_t SIZE, void* DST);
int32_t SYNLZCOMPRESS2(const void* SRC, int32_t SIZE, void* DST);
// The decoders write at most L bytes at DST (L from the header) and return
// L, also for a stream that ends early (the rest of DST is left as it was).
// An empty stream, a cut header, or an item that would read past SIZE,
// write past L, or copy from an empty slot or from a position not before the
// output position stops the decoder, which then returns 0.
int32_t SYNLZDECOMPRESS1PAS(const void* SRC, int32_t SIZE, void* DST);
int32_t SYNLZDECOMPRESS1B(const void* SRC, int32_t SIZE, void* DST);
int32_t SYNLZDECOMPRESS2(const void* SRC, int32_t SIZE, void* DST);

// Copies T bytes one at a time, lowest first: an overlapping forward copy
// repeats the pattern.
void MOVECHARS(const void* S, void* D, int32_t T);
// A 32-bit sum over little-endian words; 0 for nil.
uint32_t HASH32(const void* P, int32_t L);

// Container: HASH32 of the plain bytes, HASH32 of the packed bytes, then
// the format-1 stream.  Returns "synlz" and replaces DATA on success; on
// refusal returns "" and leaves DATA byte for byte as it was.
std::string COMPRESSSYNLZ(std::string& DATA, bool COMPRESS);

}  // namespace vantrel
