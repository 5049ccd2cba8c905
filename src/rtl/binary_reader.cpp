/*
 * Reads a file forward through the buffer inside a BufFile, by count, by character or up to a
 * delimiter. BufPtr is the next byte to hand out and BufSiz the number held: 0 asks for a fill, -1
 * means closed, at the end or failed. Reads refill when BufPtr reaches BufSiz, and fills leave
 * their result code in BFError. A file is assigned, then reset, before it is read.
 */
#include "rtl/binary_reader.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <exception>
#include <string>

#include "rtl/console.h"
#include "rtl/file_io.h"
#include "rtl/io_result.h"
#include "rtl/run_resources.h"

namespace vantrel {

namespace {

UntypedFile& FileOf(BufFile& bf) { return UntypedFile::Of(&bf.F); }

// The script may have written the fields: keep every copy inside Buf.
void Normalize(BufFile& bf) {
  // A BufPtr beyond BufSiz needs no correction, as the readers then refill; a negative BufSiz is
  // kept because it carries meaning.
  if (bf.BufSiz > bfBufSize) bf.BufSiz = bfBufSize;
  if (bf.BufPtr < 0) bf.BufPtr = 0;
}

void ReportFailure(const char* what, const std::exception& e) {
  std::string line = what;
  line += e.what();
  WriteProgramLine(line);
}

void FillInner(BufFile& bf) {
  const int64_t n = FileOf(bf).BlockRead(bf.Buf, bfBufSize);
  bf.BufPtr = 0;
  // An empty fill gives -1, not 0: the read loops run while BufSiz is at least 0 and would
  // otherwise never end.
  bf.BufSiz = n > 0 ? static_cast<int32_t>(n) : -1;
  BFError = IoResultTake();
}

bool ReadUpTo(BufFile& bf, void* dest, uint16_t count, uint8_t term, uint16_t& act_count) {
  act_count = 0;
  bool found = false;
  Normalize(bf);
  while (bf.BufSiz >= 0 && act_count < count && !found) {
    if (bf.BufPtr >= bf.BufSiz) {
      FillInner(bf);
      if (bf.BufSiz < 0) break;
    }
    const uint8_t* start = bf.Buf + bf.BufPtr;
    const std::size_t rest = static_cast<std::size_t>(bf.BufSiz - bf.BufPtr);
    std::size_t piece = rest;
    // The delimiter is copied and counted too: with "ab,cd" buffered, a comma as term and room for
    // 10, three bytes are copied and BufPtr stops at "c".
    if (const void* hit = std::memchr(start, term, rest)) {
      piece = static_cast<std::size_t>(static_cast<const uint8_t*>(hit) - start) + 1;
      found = true;
    }
    piece = std::min<std::size_t>(piece, count - act_count);
    std::memcpy(static_cast<char*>(dest) + act_count, start, piece);
    bf.BufPtr += static_cast<int32_t>(piece);
    act_count = static_cast<uint16_t>(act_count + piece);
  }
  return found;
}

}  // namespace

void AssignBF(BufFile& bf, std::string_view name) {
  RunResources::Current().AssignUntyped(&bf.F, name);
  bf.BufSiz = -1;
  bf.BufPtr = 0;
  BFError = IoResultTake();
}

void ResetBF(BufFile& bf) {
  FileOf(bf).Reset(1);
  bf.BufSiz = 0;
  bf.BufPtr = 0;
  BFError = IoResultTake();
}

int64_t GetBFSize(BufFile& bf) { return FileOf(bf).FileSize(); }

// The file's own position; bytes buffered but not yet handed out are not subtracted.
int64_t GetBFPos(BufFile& bf) { return FileOf(bf).FilePos(); }

void CloseBF(BufFile& bf) {
  FileOf(bf).Close();
  bf.BufSiz = -1;
  bf.BufPtr = 0;
  BFError = IoResultTake();
}

// Replaces the whole buffer, so bytes not yet read from it are skipped.
void FillBF(BufFile& bf) {
  try {
    FillInner(bf);
  } catch (const std::exception& e) {
    ReportFailure("FillBF Failed ", e);
  }
}

void ReadBF(BufFile& bf, void* dest, uint16_t count, uint16_t& act_count) {
  act_count = 0;
  try {
    // A fill's failure stays the outcome of the read.
    BFError = 0;
    Normalize(bf);
    while (act_count < count && bf.BufSiz >= 0) {
      if (bf.BufPtr >= bf.BufSiz) {
        FillInner(bf);
        if (bf.BufSiz < 0) break;
      }
      const int32_t n = std::min<int32_t>(count - act_count, bf.BufSiz - bf.BufPtr);
      std::memcpy(static_cast<char*>(dest) + act_count, bf.Buf + bf.BufPtr, static_cast<std::size_t>(n));
      bf.BufPtr += n;
      act_count = static_cast<uint16_t>(act_count + n);
    }
    // With nothing pending, BFError keeps the code that FillInner stored.
    if (IoPending() != 0) BFError = IoResultTake();
  } catch (const std::exception& e) {
    ReportFailure("ReadBF Failed ", e);
  }
}

char ReadBFChar(BufFile& bf) {
  char c = 0;
  uint16_t got = 0;
  ReadBF(bf, &c, 1, got);
  // A zero byte in the file and a read that got nothing both return zero.
  return got == 1 ? c : '\0';
}

// Leaves BufPtr on the byte it returns. It tries a fill even when BufSiz is -1, where ReadBF
// copies nothing, and exceptions reach the caller.
char PeekBFChar(BufFile& bf) {
  Normalize(bf);
  if (bf.BufPtr >= bf.BufSiz) FillInner(bf);
  if (bf.BufSiz < 0) return '\0';
  return static_cast<char>(bf.Buf[bf.BufPtr]);
}

bool ReadBFText(BufFile& bf, void* dest, uint16_t count, uint16_t& act_count) {
  try {
    return ReadUpTo(bf, dest, count, 0, act_count);
  } catch (const std::exception& e) {
    ReportFailure("TextBF Failed ", e);
    return false;
  }
}

bool ReadBFToChar(BufFile& bf, void* dest, uint16_t count, char del, uint16_t& act_count) {
  try {
    return ReadUpTo(bf, dest, count, static_cast<uint8_t>(del), act_count);
  } catch (const std::exception& e) {
    ReportFailure("ToCharBF Failed ", e);
    return false;
  }
}

}  // namespace vantrel
