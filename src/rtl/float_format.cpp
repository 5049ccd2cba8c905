#include "rtl/float_format.h"

#include <algorithm>

#include "rtl/convert.h"

namespace vantrel {
namespace {

// The digit of D at decimal position POS (10^POS), '0' outside the digits.
char DigitAt(const DecimalDigits& d, int pos) {
  const int index = d.exponent - pos;
  return index >= 0 && index < static_cast<int>(d.digits.size()) ? d.digits[static_cast<std::size_t>(index)] : '0';
}

// "ddd.ddd" from D with DECIMALS decimals, "," between groups of three
// integer digits when GROUPED.  D empty stands for zero.
std::string FixedText(const DecimalDigits& d, int decimals, bool grouped) {
  std::string text;
  const int top = d.digits.empty() ? 0 : std::max(d.exponent, 0);
  for (int pos = top; pos >= 0; --pos) {
    text += d.digits.empty() ? '0' : DigitAt(d, pos);
    if (grouped && pos > 0 && pos % 3 == 0) text += ',';
  }
  if (decimals > 0) {
    text += '.';
    for (int pos = -1; pos >= -decimals; --pos) text += d.digits.empty() ? '0' : DigitAt(d, pos);
  }
  return text;
}

std::string ExponentText(Extended value, int precision, int digits) {
  DecimalDigits d;
  FloatToDigits(value, precision, d);
  std::string text = d.negative && !d.digits.empty() ? "-" : "";
  const std::string mantissa = d.digits.empty() ? std::string(static_cast<std::size_t>(precision), '0') : d.digits;
  text += mantissa[0];
  if (precision > 1) {
    text += '.';
    text.append(mantissa, 1, std::string::npos);
  }
  const int exponent = d.digits.empty() ? 0 : d.exponent;
  text += exponent < 0 ? "E-" : "E+";
  std::string e = std::to_string(exponent < 0 ? -exponent : exponent);
  if (static_cast<int>(e.size()) < digits) e.insert(0, static_cast<std::size_t>(digits) - e.size(), '0');
  return text + e;
}

}  // namespace

std::string FloatToStrF(Extended value, TFloatFormat format, int precision, int digits) {
  if (const char* special = NonFiniteText(value)) return special;
  const int p = precision <= 0 ? 15 : std::min(precision, 18);
  switch (format) {
    case ffGeneral:
      return FloatToStrGeneral(value, p);
    case ffExponent:
      return ExponentText(value, p, std::clamp(digits, 0, 4));
    case ffFixed:
    case ffNumber:
    case ffCurrency:
      break;
  }
  const int decimals = std::clamp(digits, 0, 18);
  DecimalDigits d;
  FloatToDigits(value, p, d);
  if (!d.digits.empty() && d.exponent >= p) return FloatToStrGeneral(value, p);
  // The last significant digit sits at 10^(exponent - p + 1); when the last
  // decimal comes before it, those p digits are rounded there.
  if (d.digits.empty() || d.exponent - p + 1 < -decimals) FloatToRoundedFixedDigits(value, p, decimals, d);
  std::string text = d.negative && !d.digits.empty() ? "-" : "";
  if (format == ffCurrency) text += '$';
  return text + FixedText(d, decimals, format != ffFixed);
}

}  // namespace vantrel
