// Regular expressions over PCRE2 (8-bit library, no options: texts are
// bytes).  The pattern is compiled at the first search after it changed;
// one match-data block per object.  Positions are 1-based; a group that
// did not take part gives -1, -1 and "".  Searches are bounded by a match
// limit and a depth limit, so a pattern from outside input cannot run for
// ages; running into one raises ERegExpr.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "rtl/exceptions.h"
#include "rtl/object.h"

namespace vantrel {

VANTREL_DEFINE_CLASS_EXCEPTION(ERegExpr, Exception)

class TStrings;

class TRegExpr : public TObject {
  VANTREL_RTL_CLASS(TRegExpr, TObject)
 public:
  TRegExpr() = default;
  ~TRegExpr() override;

  const std::string& Expression() const { return FExpression; }
  void SetExpression(std::string_view E);
  const std::string& InputString() const { return FInput; }
  void SetInputString(std::string_view S);

  bool Exec(std::string_view AInputString);
  // From the end of the last match (one byte further after an empty one);
  // False after a failed search or before any.
  bool ExecNext();
  // From byte AOffset (1-based); False below 1 or beyond Length + 1.
  bool ExecPos(int64_t AOffset);

  // The number of the last group that matched; -1 after a failed search.
  int32_t SubExprMatchCount() const { return FMatched ? FCount - 1 : -1; }
  int64_t MatchPos(uint32_t Index) const;
  int64_t MatchLen(uint32_t Index) const;
  std::string Match(uint32_t Index) const;

  // $0, $& the whole match; $1..$9 (one digit) and ${n} group n; anything
  // else is copied as it is.
  std::string Substitute(std::string_view ATemplate) const;
  // Appends the pieces between the matches, then the rest; all are found
  // before the first is added (see regex.cpp).
  void Split(std::string_view AInputStr, TStrings& APieces);
  std::string Replace(std::string_view AInputStr, std::string_view AReplaceStr, bool AUseSubstitution);

 private:
  void Compile();
  // Searches FInput from byte offset Start (0-based); records the result.
  bool SearchAt(std::size_t Start);
  void FreeCode();

  std::string FExpression;
  std::string FInput;
  void* FCode = nullptr;       // pcre2_code_8
  void* FMatchData = nullptr;  // pcre2_match_data_8
  void* FContext = nullptr;    // pcre2_match_context_8
  bool FCompiled = false;
  bool FUtf = false;  // the pattern works on UTF-8 characters ((*UTF))
  bool FMatched = false;
  // FInput was found valid UTF-8 by a search from its start: later searches
  // of the same input skip the matcher's check, which reads the whole rest
  // of the input each time (quadratic over many matches).
  bool FInputChecked = false;
  int FCount = 0;                // pairs set by the last match
  std::vector<int64_t> FOffsets;  // start, end pairs (-1 unset)
};

}  // namespace vantrel
