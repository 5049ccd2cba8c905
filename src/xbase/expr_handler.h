// TxbExpHandler: turns an xBase expression text into a tree (a scanner pass
// into an element stream, then a building pass that folds operators by
// precedence) and evaluates it against the current record.
//
// Parsing is linear in the text: groups, call arguments and the text after
// a later NOT are ranges of the one text, each character is scanned by the
// level it belongs to, and the closing bracket of every group and call is
// found once (ExpressionSource).
//
// Trees are bounded: a text longer than kMaxExpressionLength or holding
// byte 0x01 (the stream's element end) is refused before anything is
// scanned, and groups, calls and NOTs nest at most kMaxDepth levels
// ("Expression cannot be evaluated"), so no text can exhaust the stack.
// Operator chains (A + B + C ...) are walked in lists, not by recursion.
// A handler must be freed before the link it uses.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "rtl/variant.h"
#include "xbase/expr_nodes.h"
#include "xbase/xb_variant.h"

namespace vantrel {

inline constexpr char EXPELEMENTEND = 0x01;
enum : uint8_t {
  OPELEMFUNCTION = 0x98,
  OPELEMVARIABLE = 0x99,
  OPELEMGROUP = 0x9A,
  OPELEMTEXT = 0x9B,
  OPELEMDATE = 0x9C,
  OPELEMNUMBER = 0x9D,
  OPELEMBOOLEAN = 0x9E,
  OPELEMUNARY = 0x9F
};

// The text of one parse.  Sub-expressions are ranges of it; the closing
// ')' of a group or a call is found once per '(' and remembered.
class ExpressionSource {
 public:
  explicit ExpressionSource(std::string_view AText) : Text(AText) {}
  std::string_view Text;

  // The ')' closing the group opened at Open, counting '(' and ')' only
  // (literals are not looked at); npos when there is none.
  size_t GroupClose(size_t Open);
  // The ')' closing the argument group of a call opened at Open, skipping
  // quoted literals and inner groups (ScanFunctionGroup without commas);
  // npos when there is none.
  size_t CallClose(size_t Open);
  // The first ',' or ')' of a call's own level from From on, before End
  // (ScanFunctionGroup with commas); npos when there is none.
  size_t ArgEnd(size_t From, size_t End);

 private:
  // The end of the literal opened at At (its closing character), before End.
  size_t LiteralEnd(size_t At, size_t End) const;
  std::vector<int32_t> groupClose_;  // made on first use; -1 for none
  std::vector<int32_t> callClose_;   // -2 not yet known, -1 none
};

class TxbExpHandler {
 public:
  static constexpr int32_t kMaxDepth = 1000;
  // Longer texts are refused at once: far above any key (240 characters)
  // or filter a table can hold.
  static constexpr size_t kMaxExpressionLength = 65536;

  TxbExpUserLink* UserLink = nullptr;
  TxbExpResultType ResultType = rtUnknown;
  bool ExpChg = false;
  int32_t NumberLength = 0;
  int32_t DecimalCount = 0;
  std::unique_ptr<TxbExpBaseObject> ObjExpression;
  int32_t ArgCount = 0;
  bool CaseInsensitive = false;
  bool UseWildCards = true;
  char WildCardAll = '*';
  char WildCardOne = '?';

  // Strips FAlias + "." and FAlias + "->" (every occurrence) and parses.
  TxbExpHandler(TxbExpUserLink* AUser, const std::string& AExpression, const std::string& FAlias = "",
                bool IsSQL = false);
  virtual ~TxbExpHandler();
  TxbExpHandler(const TxbExpHandler&) = delete;
  TxbExpHandler& operator=(const TxbExpHandler&) = delete;

  void SetExpression(const std::string& S);
  virtual std::string GetExpression() const;
  virtual void ExpressionResult(XbValue& BufVar);
  // The same into the run-time's Variant (text, Double, Boolean; Null when
  // there is no value).  BufVar must hold a valid Variant; it is replaced.
  void ExpressionResult(Variant& BufVar);
  virtual void ExpressionAsVariant(TxbVariant& AVar);
  std::string EnumerateType(int32_t AType) const;

  // Position (from 1) of the ')' (or, with UseComma, the ',') that closes
  // the group opened at ElemStart; beyond the text when there is none.
  static int32_t ScanFunctionGroup(const std::string& WorkStr, int32_t ElemStart, bool UseComma);
  std::string CompressExpression(const std::string& Text);
  std::unique_ptr<TxbExpBaseObject> GenerateObjects(const std::string& Stream);
  // Scans and builds the sub-expression Src[Begin, End) (a group, a call
  // argument, the text after a later NOT) one level deeper.
  std::unique_ptr<TxbExpBaseObject> BuildNested(ExpressionSource& Src, size_t Begin, size_t End);

  // One element of the stream: operators carry their precedence; groups
  // and calls a range of the source; the others their text.
  struct Element {
    uint8_t code = 0;
    uint8_t precedence = 0;
    size_t begin = 0, end = 0;  // group: its contents; call: '(' to after ')'
    std::string text;           // call: the name; variable and literals: the payload
  };

 private:
  void Parse(const std::string& Text);
  // The elements of Src[Begin, End) (the scanner pass).
  void Scan(ExpressionSource& Src, size_t Begin, size_t End, std::vector<Element>& Out);
  // The tree of the elements (the building pass).
  std::unique_ptr<TxbExpBaseObject> Build(ExpressionSource& Src, std::vector<Element>& Elements);
  int32_t nesting_ = 0;
};

}  // namespace vantrel
