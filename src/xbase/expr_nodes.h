// The xBase expression engine: result types and values, the function and
// variable registries and the per-table link, and the tree nodes with their
// evaluation.  The parser and TxbExpHandler are in expr_handler.h; the
// function library in expr_functions.cpp.
//
// Values are XbValue: Null, text, a Double (numbers and Julian day
// numbers) or a Boolean.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace vantrel {

enum TxbExpResultType : uint8_t {
  rtUnknown = 0,
  rtEmpty = 1,
  rtAny = 2,
  rtText = 3,
  rtFloat = 4,
  rtInteger = 5,
  rtDate = 6,
  rtDateTime = 7,
  rtBoolean = 8,
  rtMemo = 9,
  rtPointer = 10,
  rtVariant = 11
};
// "Text", "Number", ... ("Invalid Value" from 11 on).
const char* XbResultTypeWord(int T);
inline bool XbNumberGroup(TxbExpResultType T) {
  return T == rtFloat || T == rtInteger || T == rtDate || T == rtDateTime;
}

enum TxbExpressionType : uint8_t {
  etUnknown = 0,
  etAbsorbed = 1,
  etContainer = 2,
  etOperator = 3,
  etFunction = 4,
  etFieldVar = 5,
  etTextLit = 6,
  etNumLit = 7,
  etDateLit = 8,
  etBlnLit = 9,
  etVariable = 10,
  etDataField = 11
};

// The empty date of expressions.
inline constexpr double EMPTYDATE = 1e100;

struct XbValue {
  enum Kind : uint8_t { Null, Text, Number, Boolean };
  Kind kind = Null;
  std::string text;
  double num = 0;
  bool bln = false;

  static XbValue OfText(std::string s) {
    XbValue v;
    v.kind = Text;
    v.text = std::move(s);
    return v;
  }
  static XbValue OfNumber(double d) {
    XbValue v;
    v.kind = Number;
    v.num = d;
    return v;
  }
  static XbValue OfBool(bool b) {
    XbValue v;
    v.kind = Boolean;
    v.bln = b;
    return v;
  }
  bool IsNullOrEmptyText() const { return kind == Null || (kind == Text && text.empty()); }
  // The value as text (numbers in the run-time's general form).
  std::string AsText() const;
  // The value as a number (text converted; raises EConvertError on bad text).
  double AsNumber() const;
};

class TxbExpFunction;
class TxbExpHandler;
class TxbExpOperator;
class ExpressionSource;

class TxbUserDefFunction {
 public:
  virtual ~TxbUserDefFunction() = default;
  virtual std::string FunctionName() const { return ""; }
  virtual void FunctionResult(TxbExpFunction& Caller, XbValue& BufVar, TxbExpResultType& ExpResult);
};

class TxbUserDefFieldVar {
 public:
  std::string FName;
  int32_t VarLength = 0;
  bool Descendents = false;
  int32_t Reference = 0;

  explicit TxbUserDefFieldVar(const std::string& Name);
  virtual ~TxbUserDefFieldVar() = default;
  virtual std::string FieldVarList() const { return FName; }
  virtual std::string FieldVarName() const;
  virtual int32_t FieldVarType() const;
  virtual void FieldVarResult(XbValue& BufVar, TxbExpResultType& ExpResult);
};

// ASCII case-insensitive ordering of registry names.
struct XbNameLess {
  bool operator()(const std::string& a, const std::string& b) const;
};

class TxbFunctionReg {
 public:
  // nullptr: True, nothing added; False when the name is taken (the object
  // is then freed).
  bool RegisterFunction(TxbUserDefFunction* Fn);
  TxbUserDefFunction* Find(const std::string& Name) const;
  int32_t Count() const { return static_cast<int32_t>(list_.size()); }
  std::string FunctionName(int32_t Index) const;
  TxbUserDefFunction* FunctionLink(int32_t Index) const;

 private:
  std::map<std::string, std::unique_ptr<TxbUserDefFunction>, XbNameLess> list_;
};

class TxbFieldVarReg {
 public:
  TxbFieldVarReg() = default;
  ~TxbFieldVarReg();
  TxbFieldVarReg(const TxbFieldVarReg&) = delete;
  TxbFieldVarReg& operator=(const TxbFieldVarReg&) = delete;
  // Every ';'-separated name of V's list; False when one was refused (the
  // others are still added).  A variable listed under no name is freed.
  bool RegisterFieldVar(TxbUserDefFieldVar* V);
  TxbUserDefFieldVar* Find(const std::string& Name) const;
  int32_t Count() const { return static_cast<int32_t>(list_.size()); }
  std::string FieldVarName(int32_t Index) const;
  int32_t FieldVarType(int32_t Index) const;
  TxbUserDefFieldVar* FieldVarLink(int32_t Index) const;

 private:
  std::map<std::string, TxbUserDefFieldVar*, XbNameLess> list_;
};

class TxbExpUserLink {
 public:
  TxbFunctionReg UserFunctionRegistry;
  TxbFieldVarReg UserFieldVarRegistry;
  int32_t DefaultStrSize = 10;

  // Handlers built over this link (their trees point into its registries).
  int32_t LiveHandlers = 0;

  // Debug builds assert that no handler outlives the link.
  virtual ~TxbExpUserLink();
  bool RegisterFunction(TxbUserDefFunction* Fn) { return UserFunctionRegistry.RegisterFunction(Fn); }
  bool RegisterFieldVar(TxbUserDefFieldVar* V) { return UserFieldVarRegistry.RegisterFieldVar(V); }
  virtual TxbUserDefFunction* FindFunction(const std::string& Name);
  // The whole name first, then its first 10 characters (table fields).
  virtual TxbUserDefFieldVar* FindFieldVar(const std::string& AFieldVar);
  // Raises "There is no function for %s"; a subclass may supply a function.
  virtual TxbUserDefFunction* OnNoFunction(const std::string& AFunction);
};

// The process-wide library registries, filled once by XbStartExpressionLibrary.
TxbFunctionReg& XBFUNCTIONREGISTRY();
TxbFieldVarReg& XBVARIABLEREGISTRY();
// Fills both registries (TRUE, FALSE, PI; the 54 functions in order).
// Runs once; later calls do nothing.
void XbStartExpressionLibrary();

class TxbExpBaseObject {
 public:
  TxbExpressionType ExpType = etUnknown;
  TxbExpResultType ResultType = rtUnknown;
  bool ExpChg = false;
  int32_t ExpLen = 0;
  int32_t ExpDec = 0;
  std::unique_ptr<TxbExpBaseObject> ArgLeft;
  std::unique_ptr<TxbExpBaseObject> ArgRight;
  // Levels of recursion that evaluating, rebuilding or freeing the subtree
  // takes (1 for a leaf); bounded while a tree is built.  A chain of
  // operators down the left side (A + B + C ...) is walked in a list and
  // adds nothing.
  int32_t Depth = 1;

  TxbExpBaseObject() = default;
  TxbExpBaseObject(const TxbExpBaseObject&) = delete;
  TxbExpBaseObject& operator=(const TxbExpBaseObject&) = delete;
  // Frees a chain of left operands in a loop.
  virtual ~TxbExpBaseObject();
  virtual std::string ExpObjectContains() const { return ""; }
  virtual int32_t ExpObjectType() const { return -1; }
  std::string ExpRebuildExpression() const;
  std::string ExpEnumTypes(int32_t AType) const;
  virtual void ExpParse(XbValue& BufVar, TxbExpResultType& ExpResult);
  // The rebuilt text and the enumerated names appended to Out.
  virtual void AppendRebuild(std::string& Out) const;
  virtual void AppendEnumTypes(int32_t AType, std::string& Out) const;
  virtual TxbExpOperator* AsOperator() { return nullptr; }
  const TxbExpOperator* AsOperator() const { return const_cast<TxbExpBaseObject*>(this)->AsOperator(); }
};

class TxbExpContainer : public TxbExpBaseObject {
 public:
  void AppendRebuild(std::string& Out) const override;
  void AppendEnumTypes(int32_t AType, std::string& Out) const override;
  void ExpParse(XbValue& BufVar, TxbExpResultType& ExpResult) override;
};

class TxbExpFunction : public TxbExpBaseObject {
 public:
  TxbExpHandler* Owner = nullptr;
  TxbUserDefFunction* UDF = nullptr;
  std::vector<std::unique_ptr<TxbExpBaseObject>> ArgList;

  // Binds the function AName and builds the arguments of its call
  // Src[CallBegin, CallEnd) ("(args)"; empty for a name without one).
  TxbExpFunction(TxbExpHandler* AOwner, const std::string& AName, ExpressionSource& Src, size_t CallBegin,
                 size_t CallEnd);
  std::string ExpObjectContains() const override;
  void AppendRebuild(std::string& Out) const override;
  void AppendEnumTypes(int32_t AType, std::string& Out) const override;
  void ExpParse(XbValue& BufVar, TxbExpResultType& ExpResult) override;
  void FetchArg(int32_t Index, XbValue& BufVar, TxbExpResultType& ExpResult, TxbExpResultType ExpResultNeeded);
  int32_t FetchArgLen(int32_t Index) const;
  int32_t ArgCount() const { return static_cast<int32_t>(ArgList.size()); }
  TxbExpUserLink* FetchUser() const;
};

class TxbExpFieldvar : public TxbExpBaseObject {
 public:
  TxbExpHandler* Owner = nullptr;
  TxbUserDefFieldVar* UDF = nullptr;
  TxbExpFieldvar(TxbExpHandler* AOwner, const std::string& AValue);
  std::string ExpObjectContains() const override;
  int32_t ExpObjectType() const override;
  void ExpParse(XbValue& BufVar, TxbExpResultType& ExpResult) override;
  TxbExpUserLink* FetchUser() const;
};

// Operator codes.
enum : uint8_t {
  OPELEMEQ = 0x81,
  OPELEMNE = 0x82,
  OPELEMGT = 0x83,
  OPELEMLT = 0x84,
  OPELEMGE = 0x85,
  OPELEMLE = 0x86,
  OPELEMPOS = 0x87,
  OPELEMEXACTEQ = 0x88,
  OPELEMPLUS = 0x89,
  OPELEMMINUS = 0x8A,
  OPELEMMULTIPLY = 0x8B,
  OPELEMDIVIDE = 0x8C,
  OPELEMEXPONENT = 0x8D,
  OPELEMAND = 0x90,
  OPELEMOR = 0x91,
  OPELEMNOT = 0x92,
  OPELEMLIKE = 0x93
};
enum : uint8_t {
  OPTYPEUNARY = 2,
  OPTYPEMULT = 3,
  OPTYPEADD = 4,
  OPTYPERELAT = 5,
  OPTYPERELNOT = 6,
  OPTYPERELAND = 7,
  OPTYPERELOR = 8
};
const char* XbOperatorText(uint8_t Code);

class TxbExpOperator : public TxbExpBaseObject {
 public:
  uint8_t ExpOperator;
  uint8_t Precedence;
  bool CaseInsensitive = false;
  bool UseWildCards = true;
  char WildCardAll = '*';
  char WildCardOne = '?';

  TxbExpOperator(uint8_t AOperator, uint8_t APrecedence);
  std::string ExpObjectContains() const override { return XbOperatorText(ExpOperator); }
  // The operands are evaluated right first, then left; a chain of
  // operators down the left side is evaluated in a list.
  void ExpParse(XbValue& BufVar, TxbExpResultType& ExpResult) override;
  TxbExpOperator* AsOperator() override { return this; }
  int32_t StrWCComp(const XbValue& VStr1, const XbValue& VStr2) const;

 private:
  // The operation on the evaluated operands (L and LT as R and RT when
  // there is no left operand).
  void Combine(XbValue& L, TxbExpResultType LT, XbValue& R, TxbExpResultType RT, XbValue& BufVar,
               TxbExpResultType& ExpResult);
};

class TxbExpTextLit : public TxbExpBaseObject {
 public:
  std::string Value;
  explicit TxbExpTextLit(const std::string& AValue);
  std::string ExpObjectContains() const override { return "\"" + Value + "\""; }
  void ExpParse(XbValue& BufVar, TxbExpResultType& ExpResult) override;
};

class TxbExpNumLit : public TxbExpBaseObject {
 public:
  double Value = 0;
  explicit TxbExpNumLit(const std::string& AValue);
  std::string ExpObjectContains() const override;
  void ExpParse(XbValue& BufVar, TxbExpResultType& ExpResult) override;
};

class TxbExpDateLit : public TxbExpBaseObject {
 public:
  double Value = 0;
  explicit TxbExpDateLit(const std::string& AValue);
  std::string ExpObjectContains() const override;
  void ExpParse(XbValue& BufVar, TxbExpResultType& ExpResult) override;
};

class TxbExpBlnLit : public TxbExpBaseObject {
 public:
  bool Value = false;
  explicit TxbExpBlnLit(const std::string& AValue);
  std::string ExpObjectContains() const override { return Value ? ".T." : ".F."; }
  void ExpParse(XbValue& BufVar, TxbExpResultType& ExpResult) override;
};

}  // namespace vantrel
