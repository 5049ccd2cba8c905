/*
 * Builds, evaluates and prints the nodes of an expression tree. A function or variable node
 * resolves its name once, in its constructor: first in the global registry, then through the
 * handler's link. Evaluation starts at the root's ExpParse and hands values up as an XbValue plus
 * a result type; operators join two such pairs in Combine, while functions fetch their own
 * arguments. Left-leaning operator chains are walked in lists, so their length does not deepen the
 * stack. Nodes keep plain pointers to registered functions and variables, so the registries must
 * outlive the trees.
 */
#include "xbase/expr_nodes.h"

#include <cassert>
#include <cmath>
#include <cstring>

#include "rtl/convert.h"
#include "rtl/exceptions.h"
#include "rtl/fpcheck.h"
#include "rtl/format.h"
#include "util/xbase_os.h"
#include "xbase/dbf_date.h"
#include "xbase/expr_handler.h"
#include "xbase/xb_errors.h"
#include "xbase/xb_globals.h"

namespace vantrel {

namespace {

// Changes a to z only; other bytes, accented letters included, pass through, so the result does
// not depend on the locale.
char UpAscii(char c) { return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 32) : c; }

std::string UpperAscii(std::string s) {
  for (char& c : s) c = UpAscii(c);
  return s;
}

// Strips spaces only, not tabs or other blanks; a text of nothing but spaces becomes empty.
std::string TrimRight(const std::string& s) {
  size_t e = s.size();
  while (e > 0 && s[e - 1] == ' ') --e;
  return s.substr(0, e);
}

}  // namespace

// FetchArg passes a TxbExpResultType straight in as the index, so the words must stay in the
// numeric order of that enum.
const char* XbResultTypeWord(int T) {
  static const char* const kWords[] = {"Unknown", "Empty", "Any",     "Text",  "Number", "Integer",
                                       "Date",    "DateTime", "Boolean", "Memo", "Pointer"};
  return (T >= 0 && T <= 10) ? kWords[T] : "Invalid Value";
}

// Null and an empty text both come back as "", so a caller that must tell them apart has to look
// at kind.
std::string XbValue::AsText() const {
  switch (kind) {
    case Text: return text;
    case Number: return FloatToStr(num);
    case Boolean: return bln ? "True" : "False";
    case Null: break;
  }
  return "";
}

// True counts as -1, not 1, and Null as 0.
double XbValue::AsNumber() const {
  switch (kind) {
    case Number: return num;
    case Boolean: return bln ? -1 : 0;
    case Text: return CheckedToDouble(StrToFloat(text));
    case Null: break;
  }
  return 0;
}

// The default result is Null typed rtEmpty; an enclosing call that asks FetchArg for rtText then
// raises instead of receiving an empty string.
void TxbUserDefFunction::FunctionResult(TxbExpFunction&, XbValue& BufVar, TxbExpResultType& ExpResult) {
  BufVar = XbValue();
  ExpResult = rtEmpty;
}

TxbUserDefFieldVar::TxbUserDefFieldVar(const std::string& Name) : FName(UpperAscii(Name)) {}
// FName may hold several names separated by ';' and the first is the main one. Without a ';' find
// returns npos and substr gives the whole name.
std::string TxbUserDefFieldVar::FieldVarName() const { return FName.substr(0, FName.find(';')); }
int32_t TxbUserDefFieldVar::FieldVarType() const { return XBSQLTYPEVARSTD; }
void TxbUserDefFieldVar::FieldVarResult(XbValue& BufVar, TxbExpResultType& ExpResult) {
  BufVar = XbValue();
  ExpResult = rtEmpty;
}

// Orders names without regard to ASCII case. Bytes are compared unsigned, so those above 127 sort
// after the letters whether or not char is signed, and a prefix sorts first: "ab" comes before
// "ABC".
bool XbNameLess::operator()(const std::string& a, const std::string& b) const {
  const size_t n = std::min(a.size(), b.size());
  for (size_t i = 0; i < n; ++i) {
    const unsigned char x = static_cast<unsigned char>(UpAscii(a[i])), y = static_cast<unsigned char>(UpAscii(b[i]));
    if (x != y) return x < y;
  }
  return a.size() < b.size();
}

// Takes ownership of Fn whatever the outcome. On a duplicate name the first registration stays, Fn
// is freed and false is returned, so the caller must not touch the pointer afterwards. Null is
// accepted and registers nothing.
bool TxbFunctionReg::RegisterFunction(TxbUserDefFunction* Fn) {
  if (!Fn) return true;
  // Owned before FunctionName is called, so an exception from there on also frees it.
  std::unique_ptr<TxbUserDefFunction> owned(Fn);
  const std::string name = UpperAscii(Fn->FunctionName());
  if (list_.count(name)) return false;
  list_.emplace(name, std::move(owned));
  return true;
}

TxbUserDefFunction* TxbFunctionReg::Find(const std::string& Name) const {
  auto it = list_.find(Name);
  return it == list_.end() ? nullptr : it->second.get();
}

// An index is a position in the registry's iteration order, not a lasting id: a registration made
// during a listing can shift it.
std::string TxbFunctionReg::FunctionName(int32_t Index) const {
  if (Index < 0 || Index >= Count()) return "";
  auto it = list_.begin();
  std::advance(it, Index);
  return it->first;
}

TxbUserDefFunction* TxbFunctionReg::FunctionLink(int32_t Index) const {
  if (Index < 0 || Index >= Count()) return nullptr;
  auto it = list_.begin();
  std::advance(it, Index);
  return it->second.get();
}

// One variable may sit here under several names, with one reference per entry. With two names the
// count goes 2, 1, 0 and the delete comes at the second; references held by another registry keep
// the object alive.
TxbFieldVarReg::~TxbFieldVarReg() {
  for (auto& [name, v] : list_) {
    if (--v->Reference < 1) delete v;
  }
}

// Registers V under each name of its ';' list. There is no rollback: if "A;B" arrives while A is
// taken, B is still entered and the result is false. V then lives on with one reference.
bool TxbFieldVarReg::RegisterFieldVar(TxbUserDefFieldVar* V) {
  if (!V) return false;
  const std::string all = UpperAscii(V->FieldVarList());
  bool ok = true;
  size_t start = 0;
  while (true) {
    const size_t semi = all.find(';', start);
    // For "ABC;DE" the first pass cuts at 3 and takes "ABC", then start becomes 4 and the rest,
    // "DE", is the last piece.
    const std::string piece = all.substr(start, semi == std::string::npos ? std::string::npos : semi - start);
    if (list_.count(piece)) {
      ok = false;
    } else {
      list_.emplace(piece, V);
      ++V->Reference;
    }
    if (semi == std::string::npos) break;
    start = semi + 1;
  }
  // No name was entered and nobody else holds V, so it is freed here. After a false result the
  // caller therefore cannot assume that V still exists.
  if (V->Reference < 1) delete V;
  return ok;
}

TxbUserDefFieldVar* TxbFieldVarReg::Find(const std::string& Name) const {
  auto it = list_.find(Name);
  return it == list_.end() ? nullptr : it->second;
}

std::string TxbFieldVarReg::FieldVarName(int32_t Index) const {
  if (Index < 0 || Index >= Count()) return "";
  auto it = list_.begin();
  std::advance(it, Index);
  return it->first;
}

int32_t TxbFieldVarReg::FieldVarType(int32_t Index) const {
  TxbUserDefFieldVar* v = FieldVarLink(Index);
  return v ? v->FieldVarType() : 0;
}

TxbUserDefFieldVar* TxbFieldVarReg::FieldVarLink(int32_t Index) const {
  if (Index < 0 || Index >= Count()) return nullptr;
  auto it = list_.begin();
  std::advance(it, Index);
  return it->second;
}

// The assert vanishes when NDEBUG is defined, so the order of freeing remains the caller's duty.
TxbExpUserLink::~TxbExpUserLink() { assert(LiveHandlers == 0 && "an expression handler outlives its link"); }

TxbUserDefFunction* TxbExpUserLink::FindFunction(const std::string& Name) { return UserFunctionRegistry.Find(Name); }

// DBF field names hold at most 10 characters, so a longer name is tried again cut to that length:
// CUSTOMERNUMBER is then found as CUSTOMERNU. The full name goes first, so a variable registered
// under the long name wins.
TxbUserDefFieldVar* TxbExpUserLink::FindFieldVar(const std::string& AFieldVar) {
  if (TxbUserDefFieldVar* v = UserFieldVarRegistry.Find(AFieldVar)) return v;
  return UserFieldVarRegistry.Find(AFieldVar.substr(0, 10));
}

// The default raises. An implementation that returns null instead gets the same error from the
// TxbExpFunction constructor.
TxbUserDefFunction* TxbExpUserLink::OnNoFunction(const std::string& AFunction) {
  XbRaise(XBERRNOSUCHFUNCTION, {AFunction});
}

// Nodes.

TxbExpBaseObject::~TxbExpBaseObject() {
  // A long chain of left operands goes one node at a time: each is freed
  // after its own left operand has been taken from it.
  std::unique_ptr<TxbExpBaseObject> next = std::move(ArgLeft);
  while (next && next->ArgLeft) {
    std::unique_ptr<TxbExpBaseObject> after = std::move(next->ArgLeft);
    // The node being replaced has already lost its left operand, so its destructor ends at once
    // instead of recursing down the chain. Right operands are still freed by recursion.
    next = std::move(after);
  }
}

namespace {

// The operators of the chain that starts at Top, down its left side, and
// the node below the last of them (nil for a NOT).
const TxbExpBaseObject* LeftChain(const TxbExpBaseObject* Top, std::vector<const TxbExpBaseObject*>& Chain) {
  const TxbExpBaseObject* n = Top;
  // Top is listed even if it is no operator, so a leaf yields a chain of one and a null bottom,
  // and callers need no special case. For A+B+C the chain is the second +, then the first, and A
  // is returned.
  Chain.push_back(n);
  while (n->ArgLeft && n->ArgLeft->AsOperator()) {
    n = n->ArgLeft.get();
    Chain.push_back(n);
  }
  return n->ArgLeft.get();
}

}  // namespace

std::string TxbExpBaseObject::ExpRebuildExpression() const {
  std::string s;
  AppendRebuild(s);
  return s;
}

std::string TxbExpBaseObject::ExpEnumTypes(int32_t AType) const {
  std::string s;
  AppendEnumTypes(AType, s);
  return s;
}

// Writes the bottom node first and then goes through the chain backwards, which restores reading
// order: A+B-C gives A, then + and B, then - and C. A NOT has no bottom, so its own text comes
// first.
void TxbExpBaseObject::AppendRebuild(std::string& Out) const {
  std::vector<const TxbExpBaseObject*> chain;
  if (const TxbExpBaseObject* bottom = LeftChain(this, chain)) bottom->AppendRebuild(Out);
  for (size_t i = chain.size(); i-- > 0;) {
    Out += chain[i]->ExpObjectContains();
    if (chain[i]->ArgRight) chain[i]->ArgRight->AppendRebuild(Out);
  }
}

// Appends the text of each matching node followed by ';', in reading order. Repeated names are not
// merged.
void TxbExpBaseObject::AppendEnumTypes(int32_t AType, std::string& Out) const {
  std::vector<const TxbExpBaseObject*> chain;
  if (const TxbExpBaseObject* bottom = LeftChain(this, chain)) bottom->AppendEnumTypes(AType, Out);
  for (size_t i = chain.size(); i-- > 0;) {
    if (chain[i]->ExpObjectType() == AType) Out += chain[i]->ExpObjectContains() + ";";
    if (chain[i]->ArgRight) chain[i]->ArgRight->AppendEnumTypes(AType, Out);
  }
}

void TxbExpBaseObject::ExpParse(XbValue&, TxbExpResultType& ExpResult) { ExpResult = rtUnknown; }

// The content of a group hangs on ArgRight. The brackets must be written back, because operators
// add none and the rebuilt text would otherwise group differently.
void TxbExpContainer::AppendRebuild(std::string& Out) const {
  Out += "(";
  if (ArgRight) ArgRight->AppendRebuild(Out);
  Out += ")";
}
void TxbExpContainer::AppendEnumTypes(int32_t AType, std::string& Out) const {
  if (ArgRight) ArgRight->AppendEnumTypes(AType, Out);
}
// An empty group sets only the type; BufVar keeps what the caller had in it.
void TxbExpContainer::ExpParse(XbValue& BufVar, TxbExpResultType& ExpResult) {
  if (ArgRight) ArgRight->ExpParse(BufVar, ExpResult);
  else ExpResult = rtEmpty;
}

TxbExpFunction::TxbExpFunction(TxbExpHandler* AOwner, const std::string& AName, ExpressionSource& Src,
                               size_t CallBegin, size_t CallEnd)
    : Owner(AOwner) {
  ExpType = etFunction;
  const std::string name = UpperAscii(AName);
  // The global registry is asked first, so a function of the link cannot replace a global one of
  // the same name. OnNoFunction is the last resort.
  UDF = XBFUNCTIONREGISTRY().Find(name);
  TxbExpUserLink* link = Owner ? Owner->UserLink : nullptr;
  if (!UDF && link) UDF = link->FindFunction(name);
  if (!UDF) {
    if (!link) XbRaise(XBERRNOSUCHFUNCTION, {name});
    UDF = link->OnNoFunction(name);
    if (!UDF) XbRaise(XBERRNOSUCHFUNCTION, {name});
  }
  // An empty range means that the call has no argument list.
  if (CallBegin >= CallEnd) return;
  // From the '(' and then from each ',': the argument runs to the next ','
  // or ')' of the call's own level.
  size_t at = CallBegin;
  // at stands on the '(' or a ',' and CallEnd lies just after the ')', so the test asks for at
  // least one character between them. F(a,b) has the range 1 to 6: at 1 the argument is [2,3), at
  // 3 it is [4,5), and at 5 the loop ends. F() has the range 1 to 3 and never enters it.
  while (at + 2 < CallEnd) {
    const size_t next = Src.ArgEnd(at + 1, CallEnd);
    if (next == std::string_view::npos) XbRaise(XBERRNOENDPAREND);
    size_t b = at + 1;
    while (b < next && Src.Text[b] == ' ') ++b;
    // An argument of spaces only is dropped, not kept as a gap, so later ones move up: in F(a, ,b)
    // the index of b is 1.
    if (b < next) {
      ArgList.push_back(Owner->BuildNested(Src, at + 1, next));
      // A call counts one level more than its deepest argument.
      Depth = std::max(Depth, ArgList.back()->Depth + 1);
    }
    at = next;
  }
}

std::string TxbExpFunction::ExpObjectContains() const { return UDF ? UDF->FunctionName() : ""; }

void TxbExpFunction::AppendRebuild(std::string& Out) const {
  Out += ExpObjectContains();
  Out += "(";
  for (size_t i = 0; i < ArgList.size(); ++i) {
    if (i) Out += ",";
    ArgList[i]->AppendRebuild(Out);
  }
  Out += ")";
}

// Only the arguments are searched; the function itself is not reported.
void TxbExpFunction::AppendEnumTypes(int32_t AType, std::string& Out) const {
  for (const auto& a : ArgList) a->AppendEnumTypes(AType, Out);
}

// Arguments are not evaluated beforehand. The function pulls those it wants through FetchArg, and
// fetching one twice evaluates it twice.
void TxbExpFunction::ExpParse(XbValue& BufVar, TxbExpResultType& ExpResult) {
  UDF->FunctionResult(*this, BufVar, ExpResult);
}

// Index counts from 0, while the error message counts from 1. A missing argument is typed rtEmpty,
// so it raises unless the caller asked for rtAny or rtEmpty.
void TxbExpFunction::FetchArg(int32_t Index, XbValue& BufVar, TxbExpResultType& ExpResult,
                              TxbExpResultType ExpResultNeeded) {
  ExpResult = rtUnknown;
  if (Index >= 0 && Index < ArgCount()) ArgList[static_cast<size_t>(Index)]->ExpParse(BufVar, ExpResult);
  else ExpResult = rtEmpty;
  // A variant takes on the type asked for, which makes the check below pass; the value itself is
  // not converted here.
  if (ExpResult == rtVariant) ExpResult = ExpResultNeeded;
  if (ExpResultNeeded != rtAny && ExpResult != ExpResultNeeded &&
      !(XbNumberGroup(ExpResult) && XbNumberGroup(ExpResultNeeded)))
    XbRaise(XBERRARGVALUENEEDED, {XbResultTypeWord(ExpResultNeeded), Index + 1, UDF->FunctionName()});
}

// A missing argument reports a length of 10 instead of raising.
int32_t TxbExpFunction::FetchArgLen(int32_t Index) const {
  if (Index < 0 || Index >= ArgCount()) return 10;
  return ArgList[static_cast<size_t>(Index)]->ExpLen;
}

TxbExpUserLink* TxbExpFunction::FetchUser() const { return Owner ? Owner->UserLink : nullptr; }

TxbExpFieldvar::TxbExpFieldvar(TxbExpHandler* AOwner, const std::string& AValue) : Owner(AOwner) {
  ExpType = etFieldVar;
  UDF = XBVARIABLEREGISTRY().Find(AValue);
  if (!UDF && Owner && Owner->UserLink) UDF = Owner->UserLink->FindFieldVar(AValue);
  if (!UDF) XbRaise(XBERRNOSUCHFUNCTION, {AValue});
  // The length is copied when the tree is built, so a later change of VarLength does not reach
  // this node.
  ExpLen = UDF->VarLength;
}

std::string TxbExpFieldvar::ExpObjectContains() const { return UDF->FieldVarName(); }
int32_t TxbExpFieldvar::ExpObjectType() const { return UDF->FieldVarType(); }
void TxbExpFieldvar::ExpParse(XbValue& BufVar, TxbExpResultType& ExpResult) { UDF->FieldVarResult(BufVar, ExpResult); }
TxbExpUserLink* TxbExpFieldvar::FetchUser() const { return Owner ? Owner->UserLink : nullptr; }

// For OPELEMPOS and OPELEMEXACTEQ the text is a description, not a symbol. An unknown code gives
// an empty string, never a null pointer.
const char* XbOperatorText(uint8_t Code) {
  switch (Code) {
    case OPELEMEQ: return "=";
    case OPELEMNE: return "#";
    case OPELEMGT: return ">";
    case OPELEMLT: return "<";
    case OPELEMGE: return ">=";
    case OPELEMLE: return "<=";
    case OPELEMPOS: return "in string";
    case OPELEMEXACTEQ: return "exactly equal";
    case OPELEMPLUS: return "+";
    case OPELEMMINUS: return "-";
    case OPELEMMULTIPLY: return "*";
    case OPELEMDIVIDE: return "/";
    case OPELEMEXPONENT: return "^";
    case OPELEMAND: return ".AND.";
    case OPELEMOR: return ".OR.";
    case OPELEMNOT: return ".NOT.";
    default: return "";
  }
}

TxbExpOperator::TxbExpOperator(uint8_t AOperator, uint8_t APrecedence)
    : ExpOperator(AOperator), Precedence(APrecedence) {
  ExpType = etOperator;
}

// Returns -1, 0 or 1. Null and empty text are equal to each other and sort before anything else;
// trailing spaces do not count, so "AB  " equals "AB".
int32_t TxbExpOperator::StrWCComp(const XbValue& VStr1, const XbValue& VStr2) const {
  const bool e1 = VStr1.IsNullOrEmptyText(), e2 = VStr2.IsNullOrEmptyText();
  if (e1 || e2) return e1 && e2 ? 0 : (e1 ? -1 : 1);
  std::string L = TrimRight(VStr1.AsText()), R = TrimRight(VStr2.AsText());
  if (CaseInsensitive) {
    L = UpperAscii(L);
    R = UpperAscii(R);
  }
  // Only the right side can be a pattern, and only with WildCardAll as its first or last
  // character; A*B is compared literally. A failed match gives -1, so against a pattern "less
  // than" is true for every text that does not match and "greater than" is never true.
  if (UseWildCards && !R.empty() && (R.front() == WildCardAll || R.back() == WildCardAll))
    return XBSTRPOSWILD(R, L) != 0 ? 0 : -1;
  const int c = L.compare(R);
  return c < 0 ? -1 : (c > 0 ? 1 : 0);
}

namespace {

// Raises to a whole power. The exponent is cut towards zero, so 2^2.9 gives 4, and a negative one
// goes through the reciprocal: 2^-2 is 1/4. Any base to the power 0 gives 1, zero included.
double Power(double b, double exponent) {
  const int64_t n = CheckedTruncToInt64(exponent);
  if (n == 0) return 1;
  if (n < 0) {
    if (b == 0) throw EDivByZero("Division by zero");
    return 1 / Power(b, static_cast<double>(-n));
  }
  // Beyond 64 the library takes over, which keeps the loop below to at most 63 multiplications.
  if (n > 64) return std::pow(b, static_cast<double>(n));
  double r = b;
  for (int64_t i = n; i >= 2; --i) r *= b;
  return r;
}

}  // namespace

// The right operand is evaluated before the left. Both are always needed, even for AND and OR:
// there is no short cut, so an error on either side surfaces whatever the other side holds.
void TxbExpOperator::ExpParse(XbValue& BufVar, TxbExpResultType& ExpResult) {
  auto checkSides = [](const TxbExpOperator* n) {
    if (!n->ArgRight || (!n->ArgLeft && n->ExpOperator != OPELEMNOT))
      XbRaise(XBERRMISSINGSIDE, {XbOperatorText(n->ExpOperator)});
  };
  checkSides(this);
  if (!ArgLeft || !ArgLeft->AsOperator()) {
    TxbExpResultType RT = rtEmpty;
    XbValue R;
    ArgRight->ExpParse(R, RT);
    // A NOT has no left operand; giving it the right one's type lets it pass the type check in
    // Combine.
    TxbExpResultType LT = RT;
    XbValue L;
    if (ArgLeft) ArgLeft->ExpParse(L, LT);
    Combine(L, LT, R, RT, BufVar, ExpResult);
    return;
  }
  // A chain down the left side: the right operands from the top down, then
  // the bottom's left operand, then the operations from the bottom up, as
  // the recursion would do them.
  struct Pending {
    TxbExpOperator* op;
    XbValue value;
    TxbExpResultType type;
  };
  std::vector<Pending> chain;
  for (TxbExpOperator* n = this; n; n = n->ArgLeft ? n->ArgLeft->AsOperator() : nullptr) {
    if (n != this) checkSides(n);
    chain.push_back({n, XbValue(), rtEmpty});
    // The references into chain stay valid during this call, because nested evaluation fills a
    // vector of its own and the next push_back comes after it returns.
    n->ArgRight->ExpParse(chain.back().value, chain.back().type);
  }
  TxbExpOperator* bottom = chain.back().op;
  TxbExpResultType LT = chain.back().type;
  XbValue L;
  if (bottom->ArgLeft) bottom->ArgLeft->ExpParse(L, LT);
  // For 10-3-2 the chain holds -2, then -3, and L starts as 10. Going backwards gives 10-3=7 and
  // then 7-2=5; the other direction would break left-to-right order.
  for (size_t i = chain.size(); i-- > 0;) {
    XbValue out;
    TxbExpResultType outType = rtUnknown;
    chain[i].op->Combine(L, LT, chain[i].value, chain[i].type, out, outType);
    L = std::move(out);
    LT = outType;
  }
  BufVar = std::move(L);
  ExpResult = LT;
}

void TxbExpOperator::Combine(XbValue& L, TxbExpResultType LT, XbValue& R, TxbExpResultType RT, XbValue& BufVar,
                             TxbExpResultType& ExpResult) {
  const uint8_t op = ExpOperator;
  // Arithmetic and text operations report the type of the right operand. The node's field is
  // rewritten at each evaluation, so evaluating a tree is not a read-only act.
  ResultType = RT;
  // Tests by range, so the operator codes must keep their order: comparisons from OPELEMEQ to
  // OPELEMEXACTEQ, logic from OPELEMAND to OPELEMNOT.
  const bool relational = (op >= OPELEMEQ && op <= OPELEMEXACTEQ) || (op >= OPELEMAND && op <= OPELEMNOT);
  struct Finish {
    TxbExpOperator* self;
    TxbExpResultType& out;
    bool relational;
    // Runs at each return below, so the cases only have to set BufVar.
    ~Finish() {
      if (relational) self->ResultType = rtBoolean;
      out = self->ResultType;
    }
  } finish{this, ExpResult, relational};
  // Different number types may mix, but nothing else is converted: a text plus a number raises
  // XBERROPCONFLICT.
  if (LT != RT && !(XbNumberGroup(LT) && XbNumberGroup(RT))) {
    if (op != OPELEMNOT) XbRaise(XBERROPCONFLICT);
    if (RT != rtBoolean) XbRaise(XBERRARGINVALID, {"boolean"});
  }
  if (RT == rtBoolean) {
    // A value that is typed boolean but holds no Boolean, such as Null, counts as False.
    const bool l = L.kind == XbValue::Boolean ? L.bln : false, r = R.kind == XbValue::Boolean ? R.bln : false;
    switch (op) {
      case OPELEMEQ: BufVar = XbValue::OfBool(l == r); return;
      case OPELEMNE: BufVar = XbValue::OfBool(l != r); return;
      case OPELEMAND: BufVar = XbValue::OfBool(l && r); return;
      case OPELEMOR: BufVar = XbValue::OfBool(l || r); return;
      case OPELEMNOT: BufVar = XbValue::OfBool(!r); return;
      default:
        if (op >= OPELEMPLUS && op <= OPELEMEXPONENT) XbRaise(XBERRARGINVALID, {"number"});
        XbRaise(XBERRARGINVALID, {"assigned"});
    }
  }
  if (XbNumberGroup(RT)) {
    const double l = L.AsNumber(), r = R.AsNumber();
    // Comparisons test this difference without any tolerance, so 0.1 + 0.2 = 0.3 is False in
    // binary floating point.
    const double d = l - r;
    switch (op) {
      case OPELEMEQ: BufVar = XbValue::OfBool(d == 0); return;
      case OPELEMNE: BufVar = XbValue::OfBool(d != 0); return;
      case OPELEMGT: BufVar = XbValue::OfBool(d > 0); return;
      case OPELEMLT: BufVar = XbValue::OfBool(d < 0); return;
      case OPELEMGE: BufVar = XbValue::OfBool(d >= 0); return;
      case OPELEMLE: BufVar = XbValue::OfBool(d <= 0); return;
      case OPELEMPLUS: BufVar = XbValue::OfNumber(l + r); return;
      case OPELEMMINUS: BufVar = XbValue::OfNumber(d); return;
      case OPELEMMULTIPLY: BufVar = XbValue::OfNumber(l * r); return;
      case OPELEMDIVIDE:
        // Tested beforehand because a floating-point division by zero would normally yield
        // infinity or NaN instead of an exception.
        if (r == 0) throw EDivByZero("Division by zero");
        BufVar = XbValue::OfNumber(l / r);
        return;
      case OPELEMEXPONENT: BufVar = XbValue::OfNumber(Power(l, r)); return;
      default: XbRaise(XBERRARGINVALID, {"assigned"});
    }
  }
  if (RT == rtText) {
    switch (op) {
      case OPELEMEQ: BufVar = XbValue::OfBool(StrWCComp(L, R) == 0); return;
      case OPELEMNE: BufVar = XbValue::OfBool(StrWCComp(L, R) != 0); return;
      case OPELEMGT: BufVar = XbValue::OfBool(StrWCComp(L, R) > 0); return;
      case OPELEMLT: BufVar = XbValue::OfBool(StrWCComp(L, R) < 0); return;
      case OPELEMGE: BufVar = XbValue::OfBool(StrWCComp(L, R) >= 0); return;
      case OPELEMLE: BufVar = XbValue::OfBool(StrWCComp(L, R) <= 0); return;
      // True when the left text occurs inside the right one. This is a plain search: case and
      // trailing spaces count, wildcards do not apply, and an empty left text is found in any
      // right text.
      case OPELEMPOS: BufVar = XbValue::OfBool(R.AsText().find(L.AsText()) != std::string::npos); return;
      case OPELEMPLUS: {
        // The left text is taken over, so a chain of joins copies each part once.
        std::string s;
        // This empties L, which is allowed because ExpParse overwrites or drops it after Combine.
        if (L.kind == XbValue::Text) s = std::move(L.text);
        else if (!L.IsNullOrEmptyText()) s = L.AsText();
        if (!R.IsNullOrEmptyText()) s += R.AsText();
        BufVar = XbValue::OfText(std::move(s));
        return;
      }
      // Joins the texts but moves the trailing spaces of the left one to the end, keeping the
      // total length. For "AB  " - "C", n becomes 4 and then 5 while s grows from "AB" to "ABC";
      // two spaces are then added.
      case OPELEMMINUS: {
        size_t n = 0;
        std::string s;
        if (!L.IsNullOrEmptyText()) {
          const std::string l = L.AsText();
          n = l.size();
          s = TrimRight(l);
        }
        if (!R.IsNullOrEmptyText()) {
          const std::string r = R.AsText();
          n += r.size();
          s += r;
        }
        if (s.size() < n) s.append(n - s.size(), ' ');
        BufVar = XbValue::OfText(std::move(s));
        return;
      }
      default: XbRaise(XBERRARGINVALID, {"assigned"});
    }
  }
}

TxbExpTextLit::TxbExpTextLit(const std::string& AValue) : Value(AValue) {
  ExpType = etTextLit;
  ResultType = rtText;
  ExpLen = static_cast<int32_t>(AValue.size());
}
void TxbExpTextLit::ExpParse(XbValue& BufVar, TxbExpResultType& ExpResult) {
  ExpResult = ResultType;
  BufVar = XbValue::OfText(Value);
}

TxbExpNumLit::TxbExpNumLit(const std::string& AValue) {
  ExpType = etNumLit;
  ResultType = rtFloat;
  ExpLen = static_cast<int32_t>(AValue.size());
  double v = 0;
  // Text that cannot be read as a number becomes 0 and raises nothing.
  Value = TryStrToDouble(AValue, v) ? v : 0;
  const size_t dot = AValue.find('.');
  // Counts the characters after the dot: "12.50" has size 5 and its dot at 2, which gives 2.
  // ExpObjectContains needs this to print 12.50 again and not 12.5.
  ExpDec = dot == std::string::npos ? 0 : static_cast<int32_t>(AValue.size() - dot - 1);
}
std::string TxbExpNumLit::ExpObjectContains() const {
  std::string s = Format("%.*f", {ExpDec, Value});
  size_t b = 0;
  while (b < s.size() && s[b] == ' ') ++b;
  return s.substr(b);
}
void TxbExpNumLit::ExpParse(XbValue& BufVar, TxbExpResultType& ExpResult) {
  ExpResult = ResultType;
  BufVar = XbValue::OfNumber(Value);
}

// A date is held and passed on as a plain number; only the result type rtDate tells it from other
// numbers.
TxbExpDateLit::TxbExpDateLit(const std::string& AValue) {
  ExpType = etDateLit;
  ResultType = rtDate;
  Value = DBFDATE.CTOD(AValue);
}
std::string TxbExpDateLit::ExpObjectContains() const {
  return "{" + DBFDATE.DTOC(static_cast<int32_t>(Value)) + "}";
}
void TxbExpDateLit::ExpParse(XbValue& BufVar, TxbExpResultType& ExpResult) {
  ExpResult = ResultType;
  BufVar = XbValue::OfNumber(Value);
}

TxbExpBlnLit::TxbExpBlnLit(const std::string& AValue) {
  ExpType = etBlnLit;
  ResultType = rtBoolean;
  // Only the exact text .T. is True; anything else, .t. included, is False, so the caller must
  // pass the upper-case form.
  Value = AValue == ".T.";
}
void TxbExpBlnLit::ExpParse(XbValue& BufVar, TxbExpResultType& ExpResult) {
  ExpResult = ResultType;
  BufVar = XbValue::OfBool(Value);
}

}  // namespace vantrel
