#include "sql/csv_table.h"

namespace vantrel::sql {

void SplitCsvLines(std::string_view text, std::vector<std::string_view>& lines) {
  lines.clear();
  std::size_t start = 0, i = 0;
  const std::size_t n = text.size();
  while (i < n) {
    char c = text[i];
    if (c == '\n' || c == '\r') {
      lines.push_back(text.substr(start, i - start));
      if (c == '\r' && i + 1 < n && text[i + 1] == '\n') ++i;
      start = ++i;
    } else {
      ++i;
    }
  }
  if (start < n) lines.push_back(text.substr(start));
}

void SplitCsvItems(std::string_view line, std::vector<std::string>& items) {
  items.clear();
  if (line.empty()) return;
  char quote = 0;
  std::size_t start = 0;
  const std::size_t n = line.size();
  for (std::size_t i = 0; i < n; ++i) {
    const char c = line[i];
    if (c == '/' || (quote == '"' && c == '\\')) {
      ++i;  // the next character is literal; both stay in the item
      continue;
    }
    if (quote) {
      if (c == quote) quote = 0;
      continue;
    }
    if (c == '"' || c == '\'' || c == '`') {
      quote = c;
    } else if (c == ';') {
      items.emplace_back(line.substr(start, i - start));
      start = i + 1;
    }
  }
  items.emplace_back(start <= n ? line.substr(start) : std::string_view());
}

namespace {

// The character a backslash pair of the writer stands for (AppendCsvCell),
// or -1 when D does not end such a pair.
int PairMeaning(char d) {
  switch (d) {
    case '\\': return '\\';
    case 'n': return '\r';
    case 'l': return '\n';
    case 't': return '\t';
    case '0': return '\0';
    case '"': return '"';
    case '/': return '/';
    default: return -1;
  }
}

// Whether every backslash of S begins one of the writer's pairs.  The
// writer doubles each backslash of a value, so a quoted item it wrote has
// no other; an item with a lone backslash (C:\data from another tool)
// was not written so and keeps its characters.
bool AllBackslashesPaired(std::string_view s) {
  for (std::size_t i = 0; i < s.size(); ++i) {
    if (s[i] != '\\') continue;
    if (i + 1 == s.size() || PairMeaning(s[i + 1]) < 0) return false;
    ++i;
  }
  return true;
}

std::string Decode(std::string_view s) {
  std::string out;
  out.reserve(s.size());
  for (std::size_t i = 0; i < s.size(); ++i) {
    if (s[i] == '\\') {
      out += static_cast<char>(PairMeaning(s[++i]));
    } else {
      out += s[i];
    }
  }
  return out;
}

bool IsQuote(char c) { return c == '"' || c == '\'' || c == '`'; }

}  // namespace

void SplitCsvRow(std::string_view line, std::vector<std::string>& cells) {
  SplitCsvItems(line, cells);
  for (std::string& item : cells) {
    if (item.size() >= 2 && IsQuote(item.front()) && item.front() == item.back()) {
      const bool decode = item.front() == '"';
      std::string_view inner = std::string_view(item).substr(1, item.size() - 2);
      if (decode && inner.find('\\') != std::string_view::npos && AllBackslashesPaired(inner))
        item = Decode(inner);
      else
        item = std::string(inner);
    }
  }
}

void AppendCsvCell(std::string_view cell, std::string& out) {
  bool plain = true;
  for (char c : cell) {
    switch (c) {
      case ';':
      case '\'':
      case '"':
      case '`':
      case '/':
      case '\\':
      case '\r':
      case '\n':
      case '\t':
      case '\0': plain = false; break;
      default: break;
    }
    if (!plain) break;
  }
  if (plain) {
    out += cell;
    return;
  }
  out += '"';
  for (char c : cell) {
    switch (c) {
      case '\\': out += "\\\\"; break;
      case '\r': out += "\\n"; break;
      case '\n': out += "\\l"; break;
      case '\t': out += "\\t"; break;
      case '\0': out += "\\0"; break;
      case '"': out += "\\\""; break;
      case '/': out += "\\/"; break;
      default: out += c; break;
    }
  }
  out += '"';
}

std::string JoinCsvRow(const std::vector<std::string_view>& cells) {
  if (cells.size() == 1 && cells[0].empty()) return "\"\"";
  std::string out;
  for (std::size_t i = 0; i < cells.size(); ++i) {
    if (i) out += ';';
    AppendCsvCell(cells[i], out);
  }
  return out;
}

}  // namespace vantrel::sql
