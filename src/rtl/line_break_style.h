// The line break a text is written with: string lists and AdjustLineBreaks;
// and the one way texts are split into lines.
#pragma once

#include <cstddef>
#include <string_view>
#include <vector>

namespace vantrel {

enum TTextLineBreakStyle : int { tlbsLF = 0, tlbsCRLF = 1, tlbsCR = 2 };

// The lines of Text, each ended by LF, CR LF or CR; a final line end ends
// the last line (no empty line follows it).
inline std::vector<std::string_view> SplitLines(std::string_view Text) {
  std::vector<std::string_view> lines;
  std::size_t start = 0, i = 0;
  while (i < Text.size()) {
    const char c = Text[i];
    if (c == '\n' || c == '\r') {
      lines.push_back(Text.substr(start, i - start));
      if (c == '\r' && i + 1 < Text.size() && Text[i + 1] == '\n') ++i;
      start = ++i;
    } else {
      ++i;
    }
  }
  if (start < Text.size()) lines.push_back(Text.substr(start));
  return lines;
}

// The UTF-8 byte order mark some editors put at the start of a text file.
inline constexpr std::string_view kUtf8Bom = "\xEF\xBB\xBF";

}  // namespace vantrel
