// The script unit "htmltools" (REGISTER_HTMLTOOLS): form fields, HTML entities,
// URL escapes and IP address texts.
#include "units/htmltools_unit.h"

#include <algorithm>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "rtl/string_list.h"
#include "rtl/strings.h"
#include "units/class_binding.h"
#include "units/unit_decl.h"
#include "util/internet.h"

namespace vantrel {
namespace {

// The value after Name + "=" in the first field that starts with it.
bool FindField(std::string_view data, std::string_view name, std::string_view* value) {
  // Walks the text one '&'-separated field at a time. With data "a=1&b=2" and name "b", the field
  // "a=1" fails, start becomes 4, and "b=2" yields "2".
  std::size_t start = 0;
  for (;;) {
    // When no '&' is left, find gives npos and min turns it into data.size(), so the last field
    // runs to the end of the text. A trailing '&' leaves start equal to the size, which substr
    // accepts and answers with an empty field.
    const std::size_t end = std::min(data.find('&', start), data.size());
    const std::string_view field = data.substr(start, end - start);
    // The size test comes first because field[name.size()] is read afterwards. The '=' test keeps
    // the name "a" from matching the field "ab=1". Case matters.
    if (field.size() > name.size() && field.compare(0, name.size(), name) == 0 && field[name.size()] == '=') {
      // The result is a view into data, so it lasts only as long as that text does.
      if (value) *value = field.substr(name.size() + 1);
      return true;
    }
    if (end >= data.size()) return false;
    start = end + 1;
  }
}

// The names are read before the list changes: its change handlers are
// script code that may assign the string Data came from or free the list
// (then the names left raise EListError).
void HTMLGetFields(PParamArray P) {
  const std::string_view data = AStrView(P[0]);
  std::vector<std::string> names;
  std::size_t start = 0;
  for (;;) {
    const std::size_t end = std::min(data.find('&', start), data.size());
    const std::string_view field = data.substr(start, end - start);
    const std::size_t eq = field.find('=');
    // A field without '=' adds no name, so "a=1&b&c=3" lists a and c although HTMLFieldCount gives
    // 3. Repeated names are added again.
    if (eq != std::string_view::npos) names.emplace_back(field.substr(0, eq));
    if (end >= data.size()) break;
    start = end + 1;
  }
  const TLiveList list(RequiredArg<TStringList>(P, 1));
  list.Get().Clear();
  for (const std::string& name : names) list.Get().Add(name);
}
// Counts separators, not names, so an empty text still counts as 1 field.
int32_t HTMLFieldCount(std::string_view d) { return 1 + static_cast<int32_t>(std::count(d.begin(), d.end(), '&')); }
bool HTMLFieldExists(std::string_view d, std::string_view n) { return FindField(d, n, nullptr); }
// A missing field and one with an empty value both give an empty string; HTMLFieldExists tells
// them apart. URL escapes in the value stay undecoded.
std::string HTMLGetValue(std::string_view d, std::string_view n) {
  std::string_view v;
  return FindField(d, n, &v) ? std::string(v) : std::string();
}
std::string IPIntToIPStr(uint32_t ip) { return IPINTTOIPSTR(ip); }
uint32_t IPStrToIPInt(std::string s) { return IPSTRTOIPINT(s); }
std::string EscapeDecode(std::string s) { return ESCAPEDECODE(s); }
std::string EscapeEncode(std::string s, bool plus) { return ESCAPEENCODE(s, plus); }

// The search runs over s while the result grows in r, so inserted text is never searched again.
// The text in from must not be empty, or pos would stop advancing and the loop would not end.
std::string ReplaceAll(const std::string& s, std::string_view from, std::string_view to) {
  std::string r;
  r.reserve(s.size());
  std::size_t pos = 0;
  for (;;) {
    const std::size_t hit = s.find(from, pos);
    if (hit == std::string::npos) break;
    r.append(s, pos, hit - pos);
    r.append(to);
    pos = hit + from.size();
  }
  r.append(s, pos);
  return r;
}
std::string HTMLSpecialCharsEncode(std::string s) {
  // The ampersand has to go first. Done last, it would turn the "&lt;" made from "<" into
  // "&amp;lt;".
  s = ReplaceAll(s, "&", "&amp;");
  s = ReplaceAll(s, "\"", "&quot;");
  s = ReplaceAll(s, "'", "&apos;");
  s = ReplaceAll(s, "<", "&lt;");
  return ReplaceAll(s, ">", "&gt;");
}
std::string HTMLSpecialCharsDecode(std::string s) {
  s = ReplaceAll(s, "&gt;", ">");
  s = ReplaceAll(s, "&lt;", "<");
  s = ReplaceAll(s, "&apos;", "'");
  s = ReplaceAll(s, "&quot;", "\"");
  // The ampersand comes last here, so "&amp;lt;" decodes to "&lt;" and not on to "<".
  return ReplaceAll(s, "&amp;", "&");
}
// A length of 0 hands S back unchanged.
std::string ChunkSplit(std::string_view s, uint16_t len, std::string_view e) {
  if (len == 0) return std::string(s);
  std::string r;
  // One separator is counted for each full chunk, which is exactly what the loop appends.
  r.reserve(s.size() + e.size() * (s.size() / len));
  for (std::size_t i = 0; i < s.size(); i += len) {
    const std::size_t n = std::min<std::size_t>(len, s.size() - i);
    r.append(s.substr(i, n));
    // Only a full chunk gets the separator: with len 4, "abcdefgh" ends in one, while "abcdef"
    // becomes "abcd", the separator and a bare "ef".
    if (n == len) r.append(e);
  }
  return r;
}

#define FUNC VANTREL_UNIT_FUNC
#define PROC VANTREL_UNIT_PROC

}  // namespace

// Made on the unit's first use: a script that does not use the unit
// builds none of its rows.
std::span<const TUnitRow> HtmlToolsUnitRows() {
  static const TUnitRow rows[] = {
      ProcRow("HTMLGetFields(Data:String;var List:TStringList)", &HTMLGetFields),
      FUNC("HTMLFieldCount(Data:String):Longint", HTMLFieldCount),
      FUNC("HTMLFieldExists(Data,Name:String):Boolean", HTMLFieldExists),
      FUNC("HTMLGetValue(Data,Name:String):String", HTMLGetValue),
      FUNC("IPIntToIPStr(const IPAddr:LongWord):string", IPIntToIPStr),
      FUNC("IPStrToIPInt(IPAddr:string):LongWord", IPStrToIPInt),
      FUNC("EscapeDecode(const S:string):string", EscapeDecode),
      FUNC("EscapeEncode(const S:string;const SpaceAsPlus:Boolean=False):string", EscapeEncode),
      FUNC("HTMLSpecialCharsEncode(const S:string):string", HTMLSpecialCharsEncode),
      FUNC("HTMLSpecialCharsDecode(const S:string):string", HTMLSpecialCharsDecode),
      FUNC("ChunkSplit(const S:string;len:Word=76;E:String=#13#10):string", ChunkSplit),
  };
  static_assert(std::size(rows) == 11);
  // The returned span stays valid because the array is static.
  return rows;
}

#undef FUNC
#undef PROC

void REGISTER_HTMLTOOLS(TZaroCompiler& C) { RegisterUnitRows(C, HtmlToolsUnitRows()); }

}  // namespace vantrel
