/*
 * Prepares the attribute values and the names for an XML export. AppendXmlAttributeText first cuts
 * a value to its permitted length, then escapes it piece by piece onto the caller's string.
 * XmlNames turns field names into distinct ASCII names, in the order given.
 */
#include "docs/export/xml_export.h"

#include <unordered_set>

#include "rtl/charset.h"

namespace vantrel {

namespace {

// The length of VALUE's prefix up to its first zero byte and at most
// kXmlMaxValue bytes, without a UTF-8 character split at the end.  A byte
// that does not form UTF-8 counts as a character of its own.
std::size_t ValueLength(std::string_view Value) {
  const std::size_t zero = Value.find('\0');
  if (zero != std::string_view::npos) Value = Value.substr(0, zero);
  if (Value.size() <= kXmlMaxValue) return Value.size();
  std::size_t i = 0;
  while (i < kXmlMaxValue) {
    std::size_t size = 1;
    if (static_cast<unsigned char>(Value[i]) >= 0x80) {
      const Utf8Char c = DecodeUtf8Char(Value.substr(i));
      if (c.valid) size = c.size;
    }
    // A character that would cross the limit is left out whole, so the result can be a few bytes
    // shorter than kXmlMaxValue.
    if (i + size > kXmlMaxValue) break;
    i += size;
  }
  return i;
}

void AppendCharRef(std::string& Out, unsigned V) {
  Out += "&#";
  Out += std::to_string(V);
  Out += ';';
}

bool IsNameByte(unsigned char c) {
  return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '_' || c == '-' ||
         c == '.';
}

}  // namespace

void AppendXmlAttributeText(std::string& Out, std::string_view Value) {
  Value = Value.substr(0, ValueLength(Value));
  std::size_t i = 0;
  while (i < Value.size()) {
    const auto b = static_cast<unsigned char>(Value[i]);
    if (b >= 0x80) {
      const Utf8Char c = DecodeUtf8Char(Value.substr(i));
      if (c.valid) {
        Out.append(Value.data() + i, c.size);
        i += c.size;
      } else {
        // A stray byte is written as its number, 0xE9 as 233, which keeps the output valid UTF-8.
        AppendCharRef(Out, b);
        ++i;
      }
      continue;
    }
    switch (b) {
      case '&': Out += "&amp;"; break;
      case '<': Out += "&lt;"; break;
      case '>': Out += "&gt;"; break;
      case '"': Out += "&quot;"; break;
      // Written literally, these would reach the reader as spaces, since XML parsers normalise
      // white space in attributes.
      case '\t':
      case '\n':
      case '\r': AppendCharRef(Out, b); break;
      // XML 1.0 does not allow the other control characters even as references.
      default: Out.push_back(b < 0x20 ? '?' : static_cast<char>(b));
    }
    ++i;
  }
}

std::vector<std::string> XmlNames(const std::vector<std::string>& FieldNames) {
  std::vector<std::string> names;
  names.reserve(FieldNames.size());
  std::unordered_set<std::string> used;
  for (const std::string& field : FieldNames) {
    std::string name = field;
    // Works by bytes, so a two-byte character becomes two underscores.
    for (char& c : name)
      if (!IsNameByte(static_cast<unsigned char>(c))) c = '_';
    if (name.empty() || (name[0] >= '0' && name[0] <= '9') || name[0] == '-' || name[0] == '.') name.insert(0, 1, '_');
    if (used.count(name)) {
      // Fields "a b", "a_b" and "a_b" become a_b, a_b_2 and a_b_3.
      for (int n = 2;; ++n) {
        std::string candidate = name + "_" + std::to_string(n);
        if (!used.count(candidate)) {
          name = std::move(candidate);
          break;
        }
      }
    }
    used.insert(name);
    names.push_back(std::move(name));
  }
  return names;
}

}  // namespace vantrel
