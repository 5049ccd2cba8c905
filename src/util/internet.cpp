/*
 * Reads and writes dotted IPv4 addresses, and escapes or decodes percent-coded text. The address
 * functions that take text go through one parser, so they agree on what a malformed address means.
 * The encoders share one routine for writing an escape and differ in which characters they leave
 * alone.
 */
#include "util/internet.h"

#include <array>

#include "util/ascii_chars.h"
#include "util/numeric.h"
#include "util/string_util.h"

namespace vantrel {

namespace {

// FETCHBYCHAR takes the next part off rest, hence the working copy. The cast keeps the low 8 bits,
// so "300.1" gives 44, 1, 0, 0.
std::array<uint8_t, 4> DottedParts(const std::string& IPAddr) {
  std::string rest = IPAddr;
  std::array<uint8_t, 4> parts{};
  for (uint8_t& p : parts) p = static_cast<uint8_t>(STRINGTOINTEGER(FETCHBYCHAR(rest, '.')));
  return parts;
}


// Bytes 0x91 and 0x92, the curly single quotes of Windows-1252, both become the escape of a plain
// apostrophe, so decoding does not bring them back.
void AppendEscape(std::string& out, unsigned char b) {
  if (b == 0x91 || b == 0x92) {
    out += "%27";
    return;
  }
  out += '%';
  out += kHexDigits[b >> 4];
  out += kHexDigits[b & 15];
}

bool IsAlnum(unsigned char c) { return (c >= '0' && c <= '9') || (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); }

std::string EscapeOutside(const std::string& S, std::string_view keep) {
  std::string out;
  out.reserve(S.size() + S.size() / 4);
  for (char ch : S) {
    const auto c = static_cast<unsigned char>(ch);
    if (IsAlnum(c) || (c < 128 && keep.find(ch) != std::string_view::npos))
      out += ch;
    else
      AppendEscape(out, c);
  }
  return out;
}

}  // namespace

std::string FIXDOTTEDIP(const std::string& IPAddr) {
  const auto p = DottedParts(IPAddr);
  return INTEGERTOSTRING(p[0]) + "." + INTEGERTOSTRING(p[1]) + "." + INTEGERTOSTRING(p[2]) + "." +
         INTEGERTOSTRING(p[3]);
}

std::string FATDOTTEDIP(const std::string& IPAddr) {
  const auto p = DottedParts(IPAddr);
  std::string out;
  for (int i = 0; i < 4; ++i) {
    if (i) out += '.';
    out += RIGHTJUSTIFYCH(INTEGERTOSTRING(p[static_cast<size_t>(i)]), '0', 3);
  }
  return out;
}

std::string IPINTTOIPSTR(uint32_t IPAddr) {
  return INTEGERTOSTRING(IPAddr & 0xFF) + "." + INTEGERTOSTRING((IPAddr >> 8) & 0xFF) + "." +
         INTEGERTOSTRING((IPAddr >> 16) & 0xFF) + "." + INTEGERTOSTRING((IPAddr >> 24) & 0xFF);
}

uint32_t IPSTRTOIPINT(const std::string& IPAddr) {
  const auto p = DottedParts(IPAddr);
  return static_cast<uint32_t>(p[0]) | static_cast<uint32_t>(p[1]) << 8 | static_cast<uint32_t>(p[2]) << 16 |
         static_cast<uint32_t>(p[3]) << 24;
}

std::string ESCAPEDECODE(const std::string& S) {
  std::string out;
  out.reserve(S.size());
  size_t pos = 0;
  for (;;) {
    const size_t pct = S.find('%', pos);
    if (pct == std::string::npos) break;
    out.append(S, pos, pct - pos);
    const std::string pair = S.substr(pct + 1, 2);
    const auto v = static_cast<uint8_t>(STRINGTOINTEGER("$" + pair));
    // A 0 can be a failed conversion or a real zero byte; comparing with "00" tells them apart, so
    // "%00" gives a NUL and "%zz" is copied as it stands.
    if (v != 0 || pair == "00")
      out += static_cast<char>(v);
    else
      out += "%" + pair;
    pos = pct + 1 + pair.size();
  }
  out.append(S, pos, std::string::npos);
  return out;
}

std::string ESCAPEENCODE(const std::string& S, bool SpaceAsPlus) {
  std::string out;
  out.reserve(S.size() + S.size() / 4);
  for (char ch : S) {
    const auto c = static_cast<unsigned char>(ch);
    if (c == ' ')
      out += SpaceAsPlus ? "+" : "%20";
    else if (c == '&' || c == '%' || c == ':' || c < 21 || c > 127)
      AppendEscape(out, c);
    else
      out += ch;
  }
  return out;
}

std::string ENCODEURI(const std::string& S) { return EscapeOutside(S, "!$&'()*+,-./:;=?@_~"); }

// Also escapes URL separators that ENCODEURI keeps: "a/b" becomes "a%2Fb". Both escape "%", so
// text already escaped is escaped again, "%20" to "%2520".
std::string ENCODEURICOMPONENT(const std::string& S) { return EscapeOutside(S, "!'()*-._~"); }

}  // namespace vantrel
