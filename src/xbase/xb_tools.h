// Small routines of the xBase engine: buffer search, file-name and text
// helpers, temporary-name stems, and the byte-order codecs of the file
// formats.
#pragma once

#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>

namespace vantrel {

// Offset (from 0) of the first occurrence of the PatLen pattern bytes in the
// SrcLen source bytes at or after StartPos; -1 when absent, for nil
// pointers, StartPos < 0, PatLen < 1 or StartPos + PatLen > SrcLen.
// Last-occurrence skip search; any pattern length.
int32_t SEARCHBUF(const void* Pattern, const void* Source, int32_t StartPos, int32_t PatLen, int32_t SrcLen);
// The same, ignoring ASCII letter case.
int32_t SEARCHBUFI(const void* Pattern, const void* Source, int32_t StartPos, int32_t PatLen, int32_t SrcLen);

// FileName unchanged when it has an extension, else FileName + Extension.
std::string CHANGEFILEEXTEMPTY(const std::string& FileName, const std::string& Extension);
// The name without folder and without extension.
std::string EXTRACTFILENAMEONLY(const std::string& FileName);
// The extension with its dot ("" when none) of the name part.
std::string XbExtractFileExt(const std::string& FileName);
// FileName with its extension replaced (or added).
std::string XbChangeFileExt(const std::string& FileName, const std::string& Extension);

void BYTE2HEX(uint8_t Byt, char& Ch1, char& Ch2);
// '0'..'9' count 0..9, 'A'..'F' 10..15, every other character 0.
void HEX2BYTE(uint8_t& Byt, char Ch1, char Ch2);
int32_t CMPRINTEGERS(int64_t A, int64_t B);

// Empty Strn gives ""; Lth or more characters give the last Lth; else
// blanks in front up to Lth (Lth at most 255).
std::string PADL(const std::string& Strn, int32_t Lth);
// Empty Strn gives ""; a longer Strn its first Lth characters; else blanks
// behind up to Lth.
std::string PADR(const std::string& Strn, int32_t Lth);
// S without trailing blanks plus one blank; a '~' swaps the parts around it
// ("SMITH~JOHN" gives "JOHN SMITH").
std::string STRIP_FLIP(const std::string& S);
// Appends C to the zero-terminated text in S (Capacity bytes in all) until
// it holds N characters (at most Capacity - 1), then terminates it.
void STRPADR(char* S, size_t Capacity, char C, int32_t N);
// Drops the trailing blanks of the zero-terminated text in S (Capacity bytes).
void STRTRIMR(char* S, size_t Capacity);

// An 8-character name from the date and time, never the same as the
// previous result of the process (waits for the clock when it would be).
std::string UNIQUE_FIELD();

// S with its ASCII letters in upper case (names of fields, tags, functions).
inline std::string XbUpper(std::string s) {
  for (char& c : s)
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 32);
  return s;
}

// Byte-order codecs over raw bytes.
inline uint16_t XbGetLE16(const uint8_t* p) { return static_cast<uint16_t>(p[0] | (p[1] << 8)); }
inline uint32_t XbGetLE32(const uint8_t* p) {
  return static_cast<uint32_t>(p[0]) | (static_cast<uint32_t>(p[1]) << 8) | (static_cast<uint32_t>(p[2]) << 16) |
         (static_cast<uint32_t>(p[3]) << 24);
}
inline void XbPutLE16(uint8_t* p, uint16_t v) {
  p[0] = static_cast<uint8_t>(v);
  p[1] = static_cast<uint8_t>(v >> 8);
}
inline void XbPutLE32(uint8_t* p, uint32_t v) {
  for (int i = 0; i < 4; ++i) p[i] = static_cast<uint8_t>(v >> (8 * i));
}
// The same for the signed fields of the index files.
inline int16_t XbGetI16(const uint8_t* p) { return static_cast<int16_t>(XbGetLE16(p)); }
inline int32_t XbGetI32(const uint8_t* p) { return static_cast<int32_t>(XbGetLE32(p)); }
inline void XbPutI16(uint8_t* p, int32_t v) { XbPutLE16(p, static_cast<uint16_t>(v)); }
inline void XbPutI32(uint8_t* p, int32_t v) { XbPutLE32(p, static_cast<uint32_t>(v)); }
inline uint16_t XbGetBE16(const uint8_t* p) { return static_cast<uint16_t>((p[0] << 8) | p[1]); }
// Stores R in 4 bytes, most significant first.
inline void MakeLeft2RightInt(int32_t R, uint8_t* X) {
  const uint32_t v = static_cast<uint32_t>(R);
  for (int i = 0; i < 4; ++i) X[i] = static_cast<uint8_t>(v >> (24 - 8 * i));
}
// Reads 4 bytes, most significant first.
inline int32_t MakeLongInt(const uint8_t* X) {
  return static_cast<int32_t>((static_cast<uint32_t>(X[0]) << 24) | (static_cast<uint32_t>(X[1]) << 16) |
                              (static_cast<uint32_t>(X[2]) << 8) | static_cast<uint32_t>(X[3]));
}

}  // namespace vantrel
