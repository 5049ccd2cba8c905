// TxbExpHandler: turns an xBase expression text into a tree (a scanner pass
// into an element stream, then a building pass that folds operators by
// precedence) and evaluates it against the current record.
//
// Trees are bounded: a text holding byte 0x01 (the stream's element end)
// is a syntax error, and groups, calls and operator chains nest at most
// kMaxDepth levels ("Expression cannot be evaluated"), so no text can
// exhaust the stack.  A handler must be freed before the link it uses.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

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

class TxbExpHandler {
 public:
  static constexpr int32_t kMaxDepth = 1000;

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
  // Compresses and builds a sub-expression (a group or a call argument) one
  // level deeper.
  std::unique_ptr<TxbExpBaseObject> BuildNested(const std::string& Text);

 private:
  void Parse(const std::string& Text);
  int32_t nesting_ = 0;
};

}  // namespace vantrel
