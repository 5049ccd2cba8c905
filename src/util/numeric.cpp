#include "util/numeric.h"

#include <atomic>
#include <cmath>

#include "rtl/convert.h"
#include "rtl/exceptions.h"
#include "util/ascii_chars.h"

namespace vantrel {

namespace {

// The magnitude is taken as unsigned, so the most negative value needs no negation.
std::string CommaText(int64_t v) {
  uint64_t mag = v < 0 ? 0 - static_cast<uint64_t>(v) : static_cast<uint64_t>(v);
  std::string digits = UIntToStr(mag);
  std::string out;
  out.reserve(digits.size() + digits.size() / 3 + 1);
  if (v < 0) out += '-';
  for (size_t i = 0; i < digits.size(); ++i) {
    if (i > 0 && (digits.size() - i) % 3 == 0) out += ',';
    out += digits[i];
  }
  return out;
}

std::string HexText(uint64_t v) {
  std::string s;
  while (v) {
    s.insert(s.begin(), kHexDigits[v & 15]);
    v >>= 4;
  }
  return s;
}

std::string PadLeft(std::string s, int32_t digits) {
  if (digits > 0 && s.size() < static_cast<size_t>(digits)) s.insert(0, static_cast<size_t>(digits) - s.size(), '0');
  return s;
}

}  // namespace

std::string BINARYTOSTRING(uint8_t Number) {
  std::string s(8, '0');
  for (int i = 0; i < 8; ++i)
    if (Number & (0x80 >> i)) s[i] = '1';
  return s;
}

bool ISNUMERICSTRING(const std::string& S) {
  if (S.empty()) return false;
  for (char c : S)
    if (!ISNUMERIC(c) && c != '-' && c != '.') return false;
  return true;
}

void DIVMOD(int32_t Dividend, uint16_t Divisor, uint16_t& Result, uint16_t& Remainder) {
  if (Divisor == 0) throw EDivByZero();
  Result = static_cast<uint16_t>(Dividend / Divisor);
  Remainder = static_cast<uint16_t>(Dividend % Divisor);
}

std::string ADDRESSTOSTRING(uint32_t I) { return UIntToStr(I); }
std::string INTEGERTOSTRING(int32_t I) { return IntToStr(I); }
std::string INTEGER64TOSTRING(int64_t I) { return IntToStr(I); }
std::string INTEGERTOCOMMASTR(int32_t Number) { return CommaText(Number); }
std::string INTEGER64TOCOMMASTR(int64_t Number) { return CommaText(Number); }
std::string INTEGERTOHEX(int32_t I) { return HexText(static_cast<uint32_t>(I)); }
std::string INTEGERTOHEXPAD(int32_t I, int32_t Digits) { return PadLeft(INTEGERTOHEX(I), Digits); }
std::string INTEGER64TOHEX(uint64_t I) { return HexText(I); }
std::string INTEGER64TOHEXPAD(uint64_t I, int32_t Digits) { return PadLeft(HexText(I), Digits); }

std::string FLOAT2PLACES(long double F) {
  const long double scaled = F * 100.0L;
  if (!(scaled > -2147483649.0L && scaled < 2147483648.0L)) throw ERangeError();
  const int32_t n = static_cast<int32_t>(std::trunc(scaled));
  if (n == 0) return "0";
  std::string digits = UIntToStr(n < 0 ? 0 - static_cast<uint64_t>(static_cast<int64_t>(n)) : static_cast<uint64_t>(n));
  if (digits.size() < 3) digits.insert(0, 3 - digits.size(), '0');
  digits.insert(digits.size() - 2, 1, '.');
  return n < 0 ? "-" + digits : digits;
}

std::string SIZESTAMPPREFIX(uint32_t CPS) {
  if (CPS < 1024) return UIntToStr(CPS) + "b";
  if (CPS < 1024000) return FLOAT2PLACES(CPS / 1024.0L) + "kb";
  if (CPS < 1024000000) return FLOAT2PLACES(CPS / 1024000.0L) + "mb";
  return FLOAT2PLACES(CPS / 1024000000.0L) + "gb";
}

std::string SIZESTAMP(int32_t CPS) {
  if (CPS < 1024) return IntToStr(CPS) + "bps";
  if (CPS < 1024000) return FLOAT2PLACES(CPS / 1024.0L) + "kbps";
  if (CPS < 1024000000) return FLOAT2PLACES(CPS / 1024000.0L) + "mbps";
  return FLOAT2PLACES(CPS / 1024000000.0L) + "gbps";
}

std::string NICSIZESTAMP(int32_t CPS) {
  if (CPS < 1000) return IntToStr(CPS) + " Bps";
  if (CPS < 1000000) return FLOAT2PLACES(CPS / 1024.0L) + " KBps";
  if (CPS < 1000000000) return FLOAT2PLACES(CPS / 1024000.0L) + " MBps";
  return FLOAT2PLACES(CPS / 1000000000.0L) + " GBps";
}

int32_t LOCKEDINC(int32_t& Target) { return std::atomic_ref<int32_t>(Target).fetch_add(1) + 1; }
int32_t LOCKEDDEC(int32_t& Target) { return std::atomic_ref<int32_t>(Target).fetch_sub(1) - 1; }

std::string INTEGERTOUNIXATTR(int32_t I) {
  if (I < 0 || I > 25599) throw ERangeError();
  std::string s = "---------";
  // The hundreds "digit" is I div 100 (a byte, hence the range); the other two are decimal digits.
  const int digit[3] = {I / 100, I / 10 % 10, I % 10};
  for (int t = 0; t < 3; ++t) {
    if (digit[t] & 4) s[t * 3] = 'r';
    if (digit[t] & 2) s[t * 3 + 1] = 'w';
    if (digit[t] & 1) s[t * 3 + 2] = 'x';
  }
  return s;
}

int32_t UNIXATTRTOINTEGER(const std::string& S) {
  if (S.size() != 9) return -1;
  static constexpr char kLetters[] = "rwxrwxrwx";
  int32_t r = 0;
  for (int i = 0; i < 9; ++i)
    if (S[i] == kLetters[i]) r += 256 >> i;
  return r;
}

}  // namespace vantrel
