// The buffered binary file reader: a file read sequentially through a
// 32768-byte buffer and handed out in pieces of any size, as single bytes,
// as zero-terminated texts or as pieces ending in a chosen byte.
//
// BufFile is the script record "BFile" itself; the routines work on it in
// place, so a script can read bufSiz and bufPtr.  BufSiz -1 means at end (or
// not open), 0 just opened; the bytes Buf[BufPtr .. BufSiz-1] are unread.
// BFError is the I/O result of the last AssignBF, ResetBF, CloseBF, FillBF
// or ReadBF (the thread's pending I/O result, which it clears); it is per
// thread, so concurrent runs never share it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

namespace vantrel {

inline constexpr int32_t bfBufSize = 32768;

struct BufFile {
  void* F;         // the UntypedFile the reader reads (record size 1)
  int32_t BufSiz;  // valid bytes in Buf; -1 at end or not open
  int32_t BufPtr;  // next byte to hand out
  uint8_t Buf[bfBufSize];
};
static_assert(sizeof(BufFile) == 32784);
static_assert(offsetof(BufFile, F) == 0);
static_assert(offsetof(BufFile, BufSiz) == 8);
static_assert(offsetof(BufFile, BufPtr) == 12);
static_assert(offsetof(BufFile, Buf) == 16);

inline thread_local int32_t BFError = 0;

// A new file object of the current run bound to NAME (nothing is opened).
void AssignBF(BufFile& bf, std::string_view name);
// Opens the file for reading from its first byte (BufSiz 0 even on failure).
void ResetBF(BufFile& bf);
// The file's size / position in bytes (the position counts every byte read
// into the buffer).  Quiet file operations: 0 on failure, the code pending.
int64_t GetBFSize(BufFile& bf);
int64_t GetBFPos(BufFile& bf);
inline bool EOFBF(const BufFile& bf) { return bf.BufSiz < 0; }
void CloseBF(BufFile& bf);
// Reads the next block into Buf.
void FillBF(BufFile& bf);
// Copies up to COUNT bytes to DEST (which must hold COUNT bytes), across
// block boundaries, stopping short only at the end of the file.
void ReadBF(BufFile& bf, void* dest, uint16_t count, uint16_t& act_count);
// The next byte; #0 at the end.
char ReadBFChar(BufFile& bf);
// The next byte without moving on; #0 at the end.
char PeekBFChar(BufFile& bf);
// Copies bytes up to and including the next #0 (ReadBFText) or DEL
// (ReadBFToChar), at most COUNT; true when the terminator was found (also
// when COUNT cut it off: it is then the next unread byte).
bool ReadBFText(BufFile& bf, void* dest, uint16_t count, uint16_t& act_count);
bool ReadBFToChar(BufFile& bf, void* dest, uint16_t count, char del, uint16_t& act_count);

}  // namespace vantrel
