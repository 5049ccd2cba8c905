#include "util/pipe_render.h"

#include <array>

#include "rtl/cp437.h"

namespace vantrel {

namespace {

constexpr std::array<std::string_view, 8> kBackground = {
    "\x1b[40m", "\x1b[44m", "\x1b[42m", "\x1b[46m", "\x1b[41m", "\x1b[45m", "\x1b[43m", "\x1b[47m",
};
constexpr std::array<std::string_view, 16> kForeground = {
    "\x1b[22;30m", "\x1b[22;34m", "\x1b[22;32m", "\x1b[22;36m", "\x1b[22;31m", "\x1b[22;35m",
    "\x1b[22;33m", "\x1b[22;37m", "\x1b[1;30m",  "\x1b[1;34m",  "\x1b[1;32m",  "\x1b[1;36m",
    "\x1b[1;31m",  "\x1b[1;35m",  "\x1b[1;33m",  "\x1b[1;37m",
};
// ANSI colour numbers of the PC colours 0..7.
constexpr std::array<int, 8> kAnsiOfPc = {0, 4, 2, 6, 1, 5, 3, 7};

// The foreground digit's value, or -1 (upper case letters only).
int ForegroundDigit(int c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

int HexValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  return -1;
}

}  // namespace

std::string_view AnsiBackgroundSequence(int Digit) {
  return Digit >= 0 && Digit < 8 ? kBackground[static_cast<size_t>(Digit)] : std::string_view();
}

std::string_view AnsiForegroundSequence(int Digit) {
  return Digit >= 0 && Digit < 16 ? kForeground[static_cast<size_t>(Digit)] : std::string_view();
}

std::string RenderPipes(TColorCodes Mode, std::string_view Text) {
  std::string out;
  out.reserve(Text.size() + Text.size() / 4);
  const size_t n = Text.size();
  // The character at i, or -1 past the end.
  auto at = [&](size_t i) -> int { return i < n ? static_cast<unsigned char>(Text[i]) : -1; };
  size_t i = 0;
  while (i < n) {
    const auto c = static_cast<unsigned char>(Text[i]);
    if (c != '|') {
      if (Mode == ccUTF8 && c >= 32)
        out += CP437(c);
      else
        out += static_cast<char>(c);
      ++i;
      continue;
    }
    const int x = at(i + 1), y = at(i + 2);
    if (x == '|') {  // "||": one pipe, the second examined again
      out += '|';
      ++i;
      continue;
    }
    if (Mode != ccASCII) {
      if (x >= '0' && x <= '7') {  // Y may be past the end
        out += kBackground[static_cast<size_t>(x - '0')];
        out += AnsiForegroundSequence(ForegroundDigit(y));
        i += 3;
        continue;
      }
      if (x == 'B') {
        if (y == 'S') out += "\b \b";
        out += AnsiForegroundSequence(ForegroundDigit(y));
        i += 3;
        continue;
      }
      if (x == 'C') {
        if (y == 'R')
          out += "\r\n";
        else if (y == 'S')
          out += "\x1b[2J\x1b[H";
        else if (y == 'L')
          out += "\x1b[K";
        out += AnsiForegroundSequence(ForegroundDigit(y));
        i += 3;
        continue;
      }
      out += '|';  // no code: the pipe stays, the walk goes on with X
      ++i;
      continue;
    }
    // ASCII: codes vanish, so does a pipe that starts none.
    if (x >= '0' && x <= '7' && ForegroundDigit(y) >= 0) {
      i += 3;
      continue;
    }
    if (x == 'C' && y == 'R') {
      out += "\r\n";
      i += 3;
      continue;
    }
    if (x == 'C' && y == 'S') {
      out += '\f';
      i += 3;
      continue;
    }
    ++i;
  }
  return out;
}

namespace {

int ForegroundNumber(uint8_t FG) { return FG <= 15 ? 30 + kAnsiOfPc[FG & 7] : FG; }
const char* Intensity(uint8_t FG) { return FG > 7 ? "1;" : "22;"; }

}  // namespace

std::string AnsiColorSequence(uint8_t FG, uint8_t BG) {
  std::string s = "\x1b[";
  s += Intensity(FG);
  s += std::to_string(ForegroundNumber(FG));
  if (BG <= 7) {
    s += ';';
    s += std::to_string(40 + kAnsiOfPc[BG]);
  }
  s += 'm';
  return s;
}

std::string AnsiTextColorSequence(uint8_t FG) {
  return "\x1b[" + std::string(Intensity(FG)) + std::to_string(ForegroundNumber(FG)) + "m";
}

std::string AnsiBackgroundColorSequence(uint8_t BG) {
  if (BG > 7) return std::string();
  return "\x1b[" + std::to_string(40 + kAnsiOfPc[BG]) + "m";
}

std::string ExpandRgbMarkers(std::string_view Text) {
  std::string out;
  out.reserve(Text.size());
  size_t i = 0;
  while (i < Text.size()) {
    const char c = Text[i];
    const char* head = nullptr;
    const char* tail = "m";
    switch (c) {
      case '$': head = "\x1b[38;2;"; break;
      case '%': head = "\x1b[48;2;"; break;
      case '#': head = "\x1b[1;"; tail = "t"; break;
      case '!': head = "\x1b[0;"; tail = "t"; break;
      default: break;
    }
    bool six = head != nullptr && Text.size() - i >= 7;
    for (size_t k = 1; six && k <= 6; ++k) six = HexValue(Text[i + k]) >= 0;
    if (!six) {
      out += c;
      ++i;
      continue;
    }
    out += head;
    for (int k = 0; k < 3; ++k) {
      const int v = HexValue(Text[i + 1 + 2 * k]) * 16 + HexValue(Text[i + 2 + 2 * k]);
      if (k > 0) out += ';';
      out += std::to_string(v);
    }
    out += tail;
    i += 7;
  }
  return out;
}

}  // namespace vantrel
