// The hex form in which the xBase peer scripts and probes print values:
// lower-case digits, two a byte, nothing between them.
#pragma once

#include <string>

namespace xbtest {

inline std::string Hex(const std::string& s) {
  static const char* d = "0123456789abcdef";
  std::string h;
  for (unsigned char c : s) {
    h += d[c >> 4];
    h += d[c & 15];
  }
  return h;
}

}  // namespace xbtest
