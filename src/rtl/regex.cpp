#define PCRE2_CODE_UNIT_WIDTH 8
#include "rtl/regex.h"

#include <pcre2.h>

#include "rtl/string_list.h"

namespace vantrel {

namespace {

// A match ends with an error past these: steps of the matcher (PCRE2's own
// default), depth of backtracking (as many), and the memory that depth takes
// (256 MB, where PCRE2's default is 20 GB).  A long subject with a repeated
// group, as (.|\n)* over a file, goes deep but stays within them.
constexpr uint32_t kMatchLimit = 10000000;
constexpr uint32_t kDepthLimit = 10000000;
constexpr uint32_t kHeapLimitKiB = 262144;

pcre2_code* Code(void* p) { return static_cast<pcre2_code*>(p); }
pcre2_match_data* Data(void* p) { return static_cast<pcre2_match_data*>(p); }

std::string PcreMessage(int code) {
  PCRE2_UCHAR buf[256];
  const int n = pcre2_get_error_message(code, buf, sizeof buf);
  return n < 0 ? "error " + std::to_string(code) : std::string(reinterpret_cast<const char*>(buf), static_cast<std::size_t>(n));
}

}  // namespace

TRegExpr::~TRegExpr() {
  FreeCode();
  if (FContext != nullptr) pcre2_match_context_free(static_cast<pcre2_match_context*>(FContext));
}

void TRegExpr::FreeCode() {
  if (FMatchData != nullptr) pcre2_match_data_free(Data(FMatchData));
  if (FCode != nullptr) pcre2_code_free(Code(FCode));
  FMatchData = nullptr;
  FCode = nullptr;
  FCompiled = false;
}

void TRegExpr::SetExpression(std::string_view E) {
  if (FCompiled && E == FExpression) return;
  FExpression = std::string(E);
  FreeCode();  // the last search's result stays until the next search
}

void TRegExpr::SetInputString(std::string_view S) {
  FInput = std::string(S);
  FMatched = false;
  FInputChecked = false;
}

void TRegExpr::Compile() {
  if (FCompiled) return;
  int err = 0;
  PCRE2_SIZE offset = 0;
  pcre2_code* code = pcre2_compile(reinterpret_cast<PCRE2_SPTR>(FExpression.data()), FExpression.size(), 0, &err,
                                   &offset, nullptr);
  if (code == nullptr)
    throw ERegExpr("Invalid regular expression: " + PcreMessage(err) + " at offset " + std::to_string(offset));
  pcre2_match_data* data = pcre2_match_data_create_from_pattern(code, nullptr);
  if (data == nullptr) {
    pcre2_code_free(code);
    throw EOutOfMemory();
  }
  if (FContext == nullptr) {
    pcre2_match_context* ctx = pcre2_match_context_create(nullptr);
    if (ctx == nullptr) {
      pcre2_match_data_free(data);
      pcre2_code_free(code);
      throw EOutOfMemory();
    }
    pcre2_set_match_limit(ctx, kMatchLimit);
    pcre2_set_depth_limit(ctx, kDepthLimit);
    pcre2_set_heap_limit(ctx, kHeapLimitKiB);
    FContext = ctx;
  }
  uint32_t options = 0;
  pcre2_pattern_info(code, PCRE2_INFO_ALLOPTIONS, &options);
  FUtf = (options & PCRE2_UTF) != 0;
  FCode = code;
  FMatchData = data;
  FCompiled = true;
}

bool TRegExpr::SearchAt(std::size_t Start) {
  Compile();
  FMatched = false;
  FCount = 0;
  FOffsets.clear();
  if (Start > FInput.size()) return false;
  // In UTF-8 mode the input is checked once, by the first search from its
  // start; a start inside a character is still left to the matcher, which
  // refuses it.
  uint32_t options = 0;
  if (FUtf && FInputChecked && (Start == FInput.size() || (static_cast<uint8_t>(FInput[Start]) & 0xC0) != 0x80))
    options = PCRE2_NO_UTF_CHECK;
  const int rc = pcre2_match(Code(FCode), reinterpret_cast<PCRE2_SPTR>(FInput.data()), FInput.size(), Start, options,
                             Data(FMatchData), static_cast<pcre2_match_context*>(FContext));
  if (FUtf && Start == 0 && (rc >= 0 || rc == PCRE2_ERROR_NOMATCH)) FInputChecked = true;
  if (rc == PCRE2_ERROR_NOMATCH) return false;
  if (rc == PCRE2_ERROR_MATCHLIMIT) throw ERegExpr("Regular expression match limit exceeded");
  if (rc == PCRE2_ERROR_DEPTHLIMIT || rc == PCRE2_ERROR_HEAPLIMIT)
    throw ERegExpr("Regular expression depth limit exceeded");
  if (rc < 0) throw ERegExpr("Regular expression error: " + PcreMessage(rc));
  const PCRE2_SIZE* ov = pcre2_get_ovector_pointer(Data(FMatchData));
  const int pairs = rc == 0 ? static_cast<int>(pcre2_get_ovector_count(Data(FMatchData))) : rc;
  FOffsets.reserve(static_cast<std::size_t>(pairs) * 2);
  for (int i = 0; i < pairs; ++i) {
    const bool unset = ov[2 * i] == PCRE2_UNSET;
    FOffsets.push_back(unset ? -1 : static_cast<int64_t>(ov[2 * i]));
    FOffsets.push_back(unset ? -1 : static_cast<int64_t>(ov[2 * i + 1]));
  }
  FCount = pairs;
  FMatched = true;
  return true;
}

bool TRegExpr::Exec(std::string_view AInputString) {
  SetInputString(AInputString);
  return SearchAt(0);
}

bool TRegExpr::ExecNext() {
  if (!FMatched) return false;
  const std::size_t start = static_cast<std::size_t>(FOffsets[0]);
  const std::size_t end = static_cast<std::size_t>(FOffsets[1]);
  if (end != start) return SearchAt(end);
  // Past an empty match by one character: in UTF-8 mode a whole sequence
  // (a start inside one is an error to the matcher).
  std::size_t next = end + 1;
  if (FUtf)
    while (next < FInput.size() && (static_cast<uint8_t>(FInput[next]) & 0xC0) == 0x80) ++next;
  return SearchAt(next);
}

bool TRegExpr::ExecPos(int64_t AOffset) {
  if (AOffset < 1 || AOffset > static_cast<int64_t>(FInput.size()) + 1) {
    FMatched = false;
    return false;
  }
  return SearchAt(static_cast<std::size_t>(AOffset - 1));
}

int64_t TRegExpr::MatchPos(uint32_t Index) const {
  if (!FMatched || Index >= static_cast<uint32_t>(FCount) || FOffsets[2 * Index] < 0) return -1;
  return FOffsets[2 * Index] + 1;
}

int64_t TRegExpr::MatchLen(uint32_t Index) const {
  if (!FMatched || Index >= static_cast<uint32_t>(FCount) || FOffsets[2 * Index] < 0) return -1;
  return FOffsets[2 * Index + 1] - FOffsets[2 * Index];
}

std::string TRegExpr::Match(uint32_t Index) const {
  const int64_t pos = MatchPos(Index);
  if (pos < 0) return {};
  return FInput.substr(static_cast<std::size_t>(pos - 1), static_cast<std::size_t>(MatchLen(Index)));
}

std::string TRegExpr::Substitute(std::string_view ATemplate) const {
  std::string out;
  out.reserve(ATemplate.size());
  std::size_t i = 0;
  while (i < ATemplate.size()) {
    const char c = ATemplate[i];
    if (c == '$' && i + 1 < ATemplate.size()) {
      const char d = ATemplate[i + 1];
      if (d >= '0' && d <= '9') {
        out += Match(static_cast<uint32_t>(d - '0'));
        i += 2;
        continue;
      }
      if (d == '&') {
        out += Match(0);
        i += 2;
        continue;
      }
      if (d == '{') {
        std::size_t j = i + 2;
        uint32_t n = 0;
        bool digits = false;
        while (j < ATemplate.size() && ATemplate[j] >= '0' && ATemplate[j] <= '9' && n < 100000) {
          n = n * 10 + static_cast<uint32_t>(ATemplate[j] - '0');
          digits = true;
          ++j;
        }
        if (digits && j < ATemplate.size() && ATemplate[j] == '}') {
          out += Match(n);
          i = j + 1;
          continue;
        }
      }
    }
    out += c;
    ++i;
  }
  return out;
}

// Every piece is cut before the first is added: adding runs the list's
// change handlers, script code that may search with this object, free it or
// free the list.  The pieces no longer need the object; a freed list stops
// the adding with EListError.
void TRegExpr::Split(std::string_view AInputStr, TStrings& APieces) {
  std::vector<std::string> pieces;
  std::size_t from = 0;
  bool found = Exec(AInputStr);
  while (found) {
    const std::size_t s = static_cast<std::size_t>(FOffsets[0]), e = static_cast<std::size_t>(FOffsets[1]);
    pieces.push_back(FInput.substr(from, s - from));
    from = e;
    found = ExecNext();
  }
  pieces.push_back(FInput.substr(std::min(from, FInput.size())));
  const TLiveList list(APieces);
  for (const std::string& piece : pieces) list.Get().Add(piece);
}

std::string TRegExpr::Replace(std::string_view AInputStr, std::string_view AReplaceStr, bool AUseSubstitution) {
  std::string out;
  std::size_t from = 0;
  bool found = Exec(AInputStr);
  while (found) {
    const std::size_t s = static_cast<std::size_t>(FOffsets[0]), e = static_cast<std::size_t>(FOffsets[1]);
    if (s >= from) out.append(FInput, from, s - from);
    out += AUseSubstitution ? Substitute(AReplaceStr) : std::string(AReplaceStr);
    from = e;
    found = ExecNext();
  }
  if (from < FInput.size()) out.append(FInput, from, std::string::npos);
  return out;
}

}  // namespace vantrel
