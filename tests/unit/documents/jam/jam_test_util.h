// Helpers of the message-base tests: a fresh folder per test, file bytes,
// and raw records for foreign or damaged bases.
#pragma once

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "util/environment.h"

namespace vantrel::jamtest {

// 2024-03-05 07:04:09 UTC.
inline constexpr int64_t kPinnedSeconds = 1709622249;
inline TimeOfDay PinnedClock() { return TimeOfDay{kPinnedSeconds, 0}; }

// Gives each test its own temporary folder, a fixed clock and UTC, so that stored times and file
// contents are repeatable. Paths built by Base are valid until TearDown removes the folder.
class JamFolder : public ::testing::Test {
 protected:
  void SetUp() override {
    setenv("TZ", "UTC", 1);
    tzset();
    SetClockSource(&PinnedClock);
    // A writable array, because mkdtemp replaces the X characters in place.
    char tmpl[] = "/tmp/jamtestXXXXXX";
    ASSERT_NE(mkdtemp(tmpl), nullptr);
    dir_ = tmpl;
  }
  void TearDown() override {
    SetClockSource(nullptr);
    std::filesystem::remove_all(dir_);
  }
  std::string Base(const std::string& Name = "mb") const { return dir_ + "/" + Name; }
  // A file that cannot be opened reads as an empty string, the same as an empty file.
  static std::string Bytes(const std::string& Path) {
    std::ifstream f(Path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(f), {});
  }
  static void Write(const std::string& Path, const std::string& Data) {
    std::ofstream f(Path, std::ios::binary | std::ios::trunc);
    f.write(Data.data(), static_cast<std::streamsize>(Data.size()));
  }
  std::string dir_;
};

inline void Le32(std::string& S, int64_t V) {
  // Low byte first. Going through uint64_t makes -1 come out as four 0xFF bytes, and bits above
  // the lowest 32 are dropped.
  for (int i = 0; i < 4; ++i) S += static_cast<char>((static_cast<uint64_t>(V) >> (8 * i)) & 0xFF);
}
inline void Le16(std::string& S, int V) {
  S += static_cast<char>(V & 0xFF);
  S += static_cast<char>((V >> 8) & 0xFF);
}
inline int64_t Read32(const std::string& S, std::size_t Off) {
  uint32_t u = 0;
  // The step through unsigned char keeps bytes from 0x80 up from sign-extending over the higher
  // ones. The caller must leave four bytes at Off; 0xFFFFFFFF comes back as -1.
  for (int i = 0; i < 4; ++i) u |= static_cast<uint32_t>(static_cast<unsigned char>(S[Off + i])) << (8 * i);
  return static_cast<int32_t>(u);
}

// The 1024-byte info block.
inline std::string HdrInfo(int64_t BaseMsgNum = 1, int64_t Active = 0) {
  // The explicit length keeps the terminating zero byte as part of the signature. The fields take
  // 28 bytes, with Active at offset 12 and BaseMsgNum at 20, and the resize pads the rest.
  std::string s("JAM\0", 4);
  Le32(s, 1);
  Le32(s, 0);
  Le32(s, Active);
  Le32(s, -1);
  Le32(s, BaseMsgNum);
  Le32(s, 0);
  s.resize(1024, '\0');
  return s;
}

// Setting DatLen makes a record claim a length that differs from its data, as a damaged base
// would.
struct Sub {
  int Kind;
  std::string Data;
  int64_t DatLen = -1;  // -1: the data's length
};

// A 76-byte header followed by its subfields.
inline std::string Message(int64_t MsgNum, const std::vector<Sub>& Subs, int64_t Attribute = 1, int64_t TxtOffset = 0,
                           int64_t TxtLen = 0, int64_t SubfieldLen = -1) {
  std::string subs;
  for (const Sub& x : Subs) {
    Le16(subs, x.Kind);
    Le16(subs, 0);
    Le32(subs, x.DatLen >= 0 ? x.DatLen : static_cast<int64_t>(x.Data.size()));
    subs += x.Data;
  }
  std::string s("JAM\0", 4);
  Le16(s, 1);
  Le16(s, 0);
  // Counts 8 bytes of subfield header plus the data for each entry, unless the caller passes a
  // length of zero or more to claim something else.
  Le32(s, SubfieldLen >= 0 ? SubfieldLen : static_cast<int64_t>(subs.size()));
  Le32(s, 0);
  Le32(s, -1);
  Le32(s, -1);
  for (int i = 0; i < 3; ++i) Le32(s, 0);
  Le32(s, 0);
  Le32(s, 0);
  Le32(s, 0);
  Le32(s, MsgNum);
  Le32(s, Attribute);
  Le32(s, 0);
  Le32(s, TxtOffset);
  Le32(s, TxtLen);
  Le32(s, -1);
  Le32(s, 0);
  return s + subs;
}

inline std::string IdxRec(int64_t Key, int64_t Offset) {
  std::string s;
  Le32(s, Key);
  Le32(s, Offset);
  return s;
}

// The count includes the descriptor that the directory walk itself holds, so compare two results
// instead of relying on one absolute number. It needs Linux's /proc.
inline int OpenDescriptors() {
  int n = 0;
  for (const auto& e : std::filesystem::directory_iterator("/proc/self/fd")) {
    (void)e;
    ++n;
  }
  return n;
}

}  // namespace vantrel::jamtest
