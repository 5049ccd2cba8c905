// Text routines of the utility library.  Texts are byte strings; positions
// are 1-based with 0 for "not found"; case changes are ASCII only.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace vantrel {

// A set of replace options, one byte: bit 0 rfReplaceAll, bit 1 rfIgnoreCase.
enum TReplaceFlag : uint8_t { rfReplaceAll = 1, rfIgnoreCase = 2 };
using TReplaceFlags = uint8_t;

// A set of byte characters: bit n of byte n div 8 stands for code n.
struct QJCHARSET {
  uint8_t Bits[32] = {};
  bool Contains(unsigned char c) const { return (Bits[c >> 3] >> (c & 7)) & 1; }
  void Include(unsigned char c) { Bits[c >> 3] = static_cast<uint8_t>(Bits[c >> 3] | (1u << (c & 7))); }
};
static_assert(sizeof(QJCHARSET) == 32);

// Character tests and number conversion.
bool ISCHARALPHA(char C);
bool ISCHARALPHANUMERIC(char C);
std::string ONLYNUMERICSTRING(const std::string& S);
// The run-time's unsigned / signed 32-bit Val; 0 for text that is not a number.
uint32_t STRINGTOADDRESS(const std::string& S);
int32_t STRINGTOINTEGER(const std::string& S);
// The run-time's StrToInt64; raises EConvertError for text that is not a number.
uint64_t STRINGTOINTEGER64(const std::string& S);
uint8_t STRINGTOBINARY(const std::string& S);
// Logical shift right; 0 for Y of 64 or more.
uint64_t _SHR(uint64_t X, uint8_t Y);

// Searching.
int32_t QUICKPOS(std::string_view AFINDSTRING, std::string_view ASOURCESTRING);
int32_t CHARPOS(char C, std::string_view ASOURCE);
int32_t POSLASTCHAR(char CH, std::string_view S);
// 0-based index of the highest element equal to SEARCHSTR; -1 when none.
int32_t INSTRARRAY(const std::string& SEARCHSTR, const std::vector<std::string>& KNOWNCOMMANDS);
int32_t PCHARLEN(const char* STR);

// The Fetch family: return the text before the delimiter and remove it and
// the delimiter from S; without a delimiter return all of S and empty it.
std::string FETCH(std::string& S, const std::string& SUB);
std::string FETCHIGNORE(std::string& S, const std::string& SUB);
std::string FETCHBYCHAR(std::string& S, char SUB);
std::string FETCHBYCHARIGNORE(std::string& S, char SUB);
std::string FETCHBYLENGTH(std::string& S, int32_t LEN);

// Case, cleaning and filters.
// ASCII-only case changes (bytes 128-255 stay).
std::string UpperAscii(std::string S);
std::string LowerAscii(std::string S);
std::string PROPERCASE(const std::string& S);
std::string TRIM(const std::string& S);  // blanks (code 32) only
std::string NOCRLF(const std::string& S);
std::string NOANGLEBRACKETS(const std::string& S);
char CLEANCHAR(char INCHAR);
std::string CLEANSTR(const std::string& INSTR);
std::string ASCIITOOEM(const std::string& S);
std::string OEMTOASCII(const std::string& S);
std::string REPLACECHAR(const std::string& S1, char OLDCHAR, char NEWCHAR);
std::string FILTER(const std::string& S, const QJCHARSET& CS);
std::string ALPHAONLY(const std::string& SRC);
std::string SPACESONLY(const std::string& SRC);
std::string ALPHANUMERICSPACESONLY(const std::string& SRC);
std::string ALPHANUMERICSPACESPUNCTUATIONONLY(const std::string& SRC);

// Reordering.
std::string REVERSESTR(const std::string& ASOURCESTRING);
// Reverses the first COUNT characters in place; COUNT is clamped to 0..Length(S).
void INVERSESTRING(std::string& S, int32_t COUNT);
std::string SORTLETTERS(const std::string& SRC);

// Hex.
std::string HEXDUMP(std::string_view S);
std::string HEXDUMPNOSPACING(std::string_view S);
std::string HEXDUMPMEMORY(const void* P, int32_t SIZE);
std::string HEXDUMPMEMORYNOSPACING(const void* P, int32_t SIZE);
std::string HEXOUT(const std::string& S);
int32_t HEXTOINTEGER(const std::string& STR);

// Extraction and layout.
std::string EXTRACTLEFT(const std::string& ASOURCESTRING, int32_t SIZE);
std::string EXTRACTRIGHT(const std::string& ASOURCESTRING, int32_t SIZE);
std::string EXTRACTWORDAT(const std::string& TEXT, int32_t POSITION);
std::string LEFTJUSTIFYCH(const std::string& S, char CH, int32_t MAXLENGTH);
std::string RIGHTJUSTIFYCH(const std::string& S, char CH, int32_t MAXLENGTH);
std::string LEFTJUSTIFY(const std::string& S, int32_t MAXLENGTH);
std::string RIGHTJUSTIFY(const std::string& S, int32_t MAXLENGTH);
std::string CENTER(const std::string& S, char CH, int32_t MAXWIDTH);
std::string REPLICATE(const std::string& SOURCE, int32_t NUMBEROFTIMES);
std::string ENCODETABS(const std::string& S, uint8_t TABSIZE);
std::string DECODETABS(const std::string& S, uint8_t TABSIZE);
int32_t WORDCOUNT(const std::string& S);

// Wildcards, replace, Base64, memory.
bool ISWILDCARD(const std::string& SOURCE);
bool WILDCOMPARE(const std::string& LOOKINGFOR, const std::string& SOURCESTR);
// "" for an empty S or an empty OLDPATTERN.
std::string STRINGREPLACE(const std::string& S, const std::string& OLDPATTERN, const std::string& NEWPATTERN,
                          TReplaceFlags FLAGS);
std::string STRINGTOBASE64(std::string_view S1);
std::string BASE64TOSTRING(std::string_view S);
void FILLCHAR2(void* DEST, int32_t COUNT, char VALUE);
void FASTMOVE(const void* SOURCE, void* DEST, int32_t COUNT);

}  // namespace vantrel
