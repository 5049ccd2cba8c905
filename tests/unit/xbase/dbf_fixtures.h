// DBF tables built byte by byte for the table tests.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "xb_test_env.h"
#include "xbase/table_cipher.h"

namespace xbtest {

struct FieldDef {
  std::string name;
  char type;
  int length;  // a character field over 255 keeps its high byte in the decimals byte
  int decimals;
};

inline int StoredLength(const FieldDef& f) { return f.length; }

// Header, descriptors, 0x0D (and the 263-byte area of version 0x30), the
// records (each RECLEN bytes: the deletion byte and the fields), 0x1A.
inline std::vector<uint8_t> MakeDbf(uint8_t version, const std::vector<FieldDef>& fields,
                                    const std::vector<std::string>& records, uint8_t tableFlags = 0) {
  const size_t area = version == 0x30 ? 263 : 0;
  const size_t headLen = 32 * (fields.size() + 1) + 1 + area;
  size_t recLen = 1;
  for (const auto& f : fields) recLen += static_cast<size_t>(StoredLength(f));
  std::vector<uint8_t> b(headLen, 0);
  b[0] = version;
  b[1] = 124;
  b[2] = 1;
  b[3] = 1;
  const uint32_t n = static_cast<uint32_t>(records.size());
  for (int i = 0; i < 4; ++i) b[4 + i] = static_cast<uint8_t>(n >> (8 * i));
  b[8] = static_cast<uint8_t>(headLen);
  b[9] = static_cast<uint8_t>(headLen >> 8);
  b[10] = static_cast<uint8_t>(recLen);
  b[11] = static_cast<uint8_t>(recLen >> 8);
  b[28] = tableFlags;
  for (size_t i = 0; i < fields.size(); ++i) {
    uint8_t* d = &b[32 + 32 * i];
    for (size_t k = 0; k < fields[i].name.size() && k < 10; ++k) d[k] = static_cast<uint8_t>(fields[i].name[k]);
    d[11] = static_cast<uint8_t>(fields[i].type);
    if (fields[i].type == 'C') {
      d[16] = static_cast<uint8_t>(fields[i].length & 0xFF);
      d[17] = static_cast<uint8_t>(fields[i].length >> 8);
    } else {
      d[16] = static_cast<uint8_t>(fields[i].length);
      d[17] = static_cast<uint8_t>(fields[i].decimals);
    }
  }
  b[32 + 32 * fields.size()] = 0x0D;
  for (const auto& r : records) {
    std::string rec = r;
    rec.resize(recLen, ' ');
    b.insert(b.end(), rec.begin(), rec.end());
  }
  b.push_back(0x1A);
  return b;
}

// Enciphers a built table the way enciphered tables are stored: byte 15
// set, the descriptor block from offset 32 as one unit, each record as one.
inline void EncipherDbf(std::vector<uint8_t>& b, const std::string& key) {
  const size_t headLen = b[8] | (b[9] << 8), recLen = b[10] | (b[11] << 8);
  const uint32_t n = b[4] | (b[5] << 8) | (b[6] << 16) | (static_cast<uint32_t>(b[7]) << 24);
  const size_t area = b[0] == 0x30 ? 263 : 0;
  b[15] = 1;
  const int32_t block = static_cast<int32_t>(headLen - 33 - area);
  vantrel::DBEncryption(key, &b[32], &b[32], 1, block);
  for (uint32_t r = 0; r < n; ++r) {
    uint8_t* rec = &b[headLen + recLen * r];
    vantrel::DBEncryption(key, rec, rec, 1, static_cast<int32_t>(recLen));
  }
}

inline std::vector<uint8_t> NewMemoDb3() {
  std::vector<uint8_t> b(513, 0);
  b[0] = 1;
  b[512] = 0x1A;
  return b;
}

}  // namespace xbtest
