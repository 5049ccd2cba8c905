// Helpers of the export tests: the independent readers (xmllint, Python's
// xml.etree and xlrd through export_peer.py), hex texts of bytes, and the
// BIFF2 records of a spreadsheet file.
#pragma once

#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "../../util/peer_tools.h"

namespace vantrel::exporttest {

using test::Capture;
using test::kPython;
using test::ReadFile;
using test::TempDir;

// Two upper-case hex digits a byte, each followed by AFTER.
inline std::string HexText(std::string_view bytes, const char* after) {
  std::string out;
  char buf[8];
  for (unsigned char c : bytes) {
    std::snprintf(buf, sizeof buf, "%02X%s", c, after);
    out += buf;
  }
  return out;
}

// "41 42 " style.
inline std::string Hex(std::string_view bytes) { return HexText(bytes, " "); }

// Without blanks, "-" for nothing (the peer's form).
inline std::string PeerHex(std::string_view bytes) { return bytes.empty() ? "-" : HexText(bytes, ""); }

inline std::string Quote(const std::string& s) { return "'" + s + "'"; }

inline std::string PeerScript() {
  return (std::filesystem::path(VANTREL_TESTS_DIR) / "tools/export_peer.py").string();
}

inline std::vector<std::string> SplitLines(const std::string& text) {
  std::vector<std::string> lines;
  std::size_t b = 0;
  while (b < text.size()) {
    std::size_t e = text.find('\n', b);
    if (e == std::string::npos) e = text.size();
    lines.push_back(text.substr(b, e - b));
    b = e + 1;
  }
  return lines;
}

// The peer's lines for FILE; STATUS gets its exit status.
inline std::vector<std::string> Peer(const std::string& mode, const std::string& arg, int* status) {
  return SplitLines(Capture(std::string(kPython) + " " + Quote(PeerScript()) + " " + mode + " " + Quote(arg) + " 2>&1",
                            status));
}

// xmllint's complaints about FILE ("" when it accepts it).
inline std::string XmlLint(const std::string& path) {
  int status = -1;
  std::string out = Capture("xmllint --noout " + Quote(path) + " 2>&1", &status);
  if (status != 0 && out.empty()) out = "xmllint exit status " + std::to_string(status);
  return out;
}

// One BIFF record of a file.
struct Record {
  uint16_t type;
  std::string body;
};

inline uint16_t Word(std::string_view b, std::size_t at) {
  return static_cast<uint16_t>(static_cast<unsigned char>(b[at]) | static_cast<unsigned char>(b[at + 1]) << 8);
}

// The records of BYTES; a cut record ends the list with type $FFFF.
inline std::vector<Record> Records(std::string_view bytes) {
  std::vector<Record> out;
  std::size_t i = 0;
  while (i + 4 <= bytes.size()) {
    const uint16_t type = Word(bytes, i), len = Word(bytes, i + 2);
    if (i + 4 + len > bytes.size()) {
      out.push_back({0xFFFF, ""});
      return out;
    }
    out.push_back({type, std::string(bytes.substr(i + 4, len))});
    i += 4 + len;
  }
  if (i != bytes.size()) out.push_back({0xFFFF, ""});
  return out;
}

// A whole record as the hex text of its bytes.
inline std::string RecordHex(const Record& r) {
  std::string head;
  head.push_back(static_cast<char>(r.type & 0xFF));
  head.push_back(static_cast<char>(r.type >> 8));
  head.push_back(static_cast<char>(r.body.size() & 0xFF));
  head.push_back(static_cast<char>(r.body.size() >> 8));
  return Hex(head + r.body);
}

}  // namespace vantrel::exporttest
