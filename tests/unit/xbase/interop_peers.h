// What the tests against independent xBase tools share: where the peer
// scripts stand, whether the peers are installed, the lines a peer prints
// and the hex form of values.
#pragma once

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "../../tools/xbase_hex.h"

namespace xbtest {

inline const std::string kTools = std::string(VANTREL_TESTS_DIR "/tools/");

// python3-dbf, python3-dbfread and the Perl XBase module.
inline bool PeersPresent() {
  return std::system("/usr/bin/python3 -c 'import dbf, dbfread' >/dev/null 2>&1") == 0 &&
         std::system("/usr/bin/perl -MXBase -e 1 >/dev/null 2>&1") == 0;
}

// The lines a command prints (a last line without its newline is dropped).
inline std::vector<std::string> Lines(const std::string& cmd) {
  std::vector<std::string> out;
  FILE* p = popen(cmd.c_str(), "r");
  if (!p) return out;
  std::string cur;
  int c;
  while ((c = fgetc(p)) != EOF) {
    if (c == '\n') {
      out.push_back(cur);
      cur.clear();
    } else {
      cur += static_cast<char>(c);
    }
  }
  pclose(p);
  return out;
}

}  // namespace xbtest
