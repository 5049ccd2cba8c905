// Pipe colour codes: "|" followed by a background digit and a foreground
// digit ("|1F"), or one of the commands "|CR", "|CS", "|CL", "|BS", rendered
// for a terminal in one of three colour modes.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace vantrel {

enum TColorCodes : int32_t {
  ccASCII,  // codes are dropped
  ccANSI,   // codes become ANSI escape sequences
  ccUTF8,   // as ccANSI, and bytes from 32 up go out as code page 437 in UTF-8
};

// The ANSI sequences of the background digits 0..7 and the foreground
// digits 0..9, A..F (PC colour order).
std::string_view AnsiBackgroundSequence(int Digit);
std::string_view AnsiForegroundSequence(int Digit);

// The bytes Text renders to in Mode (what SendIt sends).
std::string RenderPipes(TColorCodes Mode, std::string_view Text);

// The foreground and background sequences of the colour commands:
// FG 0..15 in PC order (8..15 bright), 16..255 as they are.
std::string AnsiColorSequence(uint8_t FG, uint8_t BG);
std::string AnsiTextColorSequence(uint8_t FG);
std::string AnsiBackgroundColorSequence(uint8_t BG);  // empty above 7

// The 24-bit colour markers "$RRGGBB", "%RRGGBB", "#RRGGBB" and "!RRGGBB"
// replaced by their sequences; everything else is copied.
std::string ExpandRgbMarkers(std::string_view Text);

}  // namespace vantrel
