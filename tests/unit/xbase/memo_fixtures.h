// New memo files as the table builder writes them.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "xb_test_env.h"

namespace xbtest {

enum class MemoKind { Db3, Db4, Fox };

inline uint8_t VersionOf(MemoKind k) { return k == MemoKind::Db3 ? 0x83 : k == MemoKind::Db4 ? 0x8B : 0xF5; }
inline const char* ExtOf(MemoKind k) { return k == MemoKind::Fox ? ".fpt" : ".dbt"; }

inline std::vector<uint8_t> NewMemoBytes(MemoKind k, const std::string& table = "t") {
  std::vector<uint8_t> b;
  switch (k) {
    case MemoKind::Db3:
      b.assign(513, 0);
      b[0] = 1;
      for (size_t i = 0; i < table.size() && i < 8; ++i) b[8 + i] = static_cast<uint8_t>(table[i]);
      b[512] = 0x1A;
      break;
    case MemoKind::Db4:
      b.assign(24, 0);
      b[0] = 1;
      for (size_t i = 0; i < table.size() && i < 8; ++i) b[8 + i] = static_cast<uint8_t>(table[i]);
      b[18] = 0x02;
      b[19] = 0x01;
      b[21] = 0x02;  // 512
      break;
    case MemoKind::Fox:
      b.assign(512, 0);
      b[3] = 8;
      b[7] = 0x40;  // block size 64
      break;
  }
  return b;
}

// Writes a new memo file beside table DIR/NAME.dbf; returns the table name.
inline std::string NewMemoFile(const ScratchDir& dir, MemoKind k, const std::string& name = "t") {
  WriteBytes(dir / (name + ExtOf(k)), NewMemoBytes(k, name));
  return dir / (name + ".dbf");
}

}  // namespace xbtest
