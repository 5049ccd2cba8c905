// One run of the memo objects over an arbitrary memo file: byte 0 picks the
// kind (dBase III, dBase IV, FoxPro), bytes 1-4 a block number, the rest is
// the file.  Size, space used and read run on the file; a write runs on a
// copy.  Only EZivazadError may come out; anything else escapes to the
// caller (the fuzzer reports it, the mutation test fails).
#pragma once

#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "xbase/memo_file.h"
#include "xbase/xb_errors.h"

namespace vantrel::fuzz {

inline const std::string& MemoScratch() {
  static const std::string dir = [] {
    char tmpl[] = "/tmp/memofuzzXXXXXX";
    const char* d = mkdtemp(tmpl);
    return std::string(d ? d : "/tmp");
  }();
  return dir;
}

inline void WriteFile(const std::string& path, const uint8_t* data, size_t size) {
  FILE* f = std::fopen(path.c_str(), "wb");
  if (!f) return;
  if (size) std::fwrite(data, 1, size, f);
  std::fclose(f);
}

inline void RunMemoInput(const uint8_t* data, size_t size) {
  if (size < 5) return;
  static const uint8_t kVersions[3] = {0x83, 0x8B, 0xF5};
  const uint8_t version = kVersions[data[0] % 3];
  int32_t blk;
  std::memcpy(&blk, data + 1, 4);
  const std::string table = MemoScratch() + "/m.dbf";
  const std::string memoName = XBobjMemo::MemoFileName(table, version);
  const std::string copyTable = MemoScratch() + "/c.dbf";
  const std::string copyName = XBobjMemo::MemoFileName(copyTable, version);
  WriteFile(memoName, data + 5, size - 5);
  WriteFile(copyName, data + 5, size - 5);
  for (const std::string& pw : {std::string(), std::string("k")}) {
    try {
      auto memo = XbOpenMemo(nullptr, table, pw, false, false, version);
      int32_t used = 0;
      try {
        memo->moMemoSpaceUsed(blk, used);
      } catch (const EZivazadError&) {
      }
      int32_t n = 0;
      try {
        n = memo->moMemoSize(blk);
      } catch (const EZivazadError&) {
      }
      if (n < 0) n = 0;
      std::vector<uint8_t> buf(static_cast<size_t>(n) + 1);
      int32_t cb = static_cast<int32_t>(buf.size());
      try {
        memo->moMemoRead(buf.data(), blk, cb);
      } catch (const EZivazadError&) {
      }
    } catch (const EZivazadError&) {
    }
    try {
      auto copy = XbOpenMemo(nullptr, copyTable, pw, true, true, version);
      const char text[] = "fuzzed memo text";
      int32_t at = blk;
      int32_t cb = static_cast<int32_t>(sizeof text - 1);
      copy->moMemoWrite(text, at, cb);
    } catch (const EZivazadError&) {
    }
  }
}

}  // namespace vantrel::fuzz
