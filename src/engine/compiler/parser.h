// The expression and statement parsers: they read tokens through the parser
// input and build syntax-tree nodes over one compiler.
//
// TParser holds no parsing state between calls.  The compiler object
// owns one (or derives from it) and supplies the services the parsers need
// of it through the virtual hooks: name lookup, var sections and the
// current position.  The intrinsic nodes the expression parser makes or
// recognises (the label node, calls that take one argument without
// parentheses) come through TParserHooks, which the intrinsics fill in.
#pragma once

#include <cstdint>
#include <string_view>

#include "engine/base/tokens.h"
#include "engine/base/types.h"
#include "engine/compiler/parser_input.h"

namespace vantrel {

class TZaroCompilerBase;
class TZaroTree_Base;
class TZaroTree_ExprBase;
class TZaroTree_Invoke;
class TZaroTree_StatementList;
class TZaroTree_Case;
class TZaroTree_For;
class TZaroTree_If;
class TZaroTree_Repeat;
class TZaroTree_Try;
class TZaroTree_While;
class TZaroTree_With;
class TZaroTree_VarList;

struct TParserHooks {
  // True when ANode is an intrinsic call node (the internal-method base).
  static inline bool (*IsInternalMethod)(const TZaroTree_ExprBase* ANode) = nullptr;
  // True when the intrinsic takes one argument written without
  // parentheses (WriteLn x).
  static inline bool (*ForcesParam)(const TZaroTree_ExprBase* ANode) = nullptr;
  // A new label node (the label intrinsic) at APos, without arguments.
  static inline TZaroTree_Invoke* (*NewLabel)(TZaroCompilerBase* ACompiler, const TDocPos* APos) = nullptr;
};

// Receives the statements of a statement list as they join it (the
// program's main block streams its code through one).
class IZaroStatementSink {
 public:
  virtual void StatementAdded(TZaroTree_StatementList* List) = 0;

 protected:
  ~IZaroStatementSink() = default;
};

// Nesting depth of parser recursion (arguments, indexes, bracket literals,
// parentheses, nested statements) before the parser gives up.
inline constexpr int32_t kZaroMaxParseDepth = 256;
// Depth of one expression's tree (operator chains, calls, indexes and
// literals counted node by node, through every nested sub-expression)
// before the parser gives up: the passes over the tree (types, folding,
// emission, freeing) recurse along it.
inline constexpr int32_t kZaroMaxExprDepth = 1024;

class TParser {
 public:
  TParser(TZaroCompilerBase* ACompiler, TParserInput& AInput) : FCompiler(ACompiler), FInput(AInput) {}
  virtual ~TParser() = default;
  TParser(const TParser&) = delete;
  TParser& operator=(const TParser&) = delete;

  TZaroCompilerBase* Compiler() const { return FCompiler; }
  TParserInput& Input() const { return FInput; }

  // ---- services of the compiler
  // A new expression node for the name (owned by the caller), or nil.
  virtual TZaroTree_ExprBase* GetExpression(std::string_view AName, const TDocPos* Pos, bool LocalOnly) = 0;
  // A var or const section (the statement parser's loose sections and
  // `for var`).  Raises "It's impossible!" unless the compiler supplies it.
  virtual TZaroTree_VarList* ParseVarBlock(bool OneOnly, const EParserTokenSet& ValidEnd);
  // The current position (the current token's).
  virtual TDocPos CurrentPos() const { return FInput.GetDocPos(); }

  // ---- expressions
  // One expression; nil only for an empty one ended by a ReturnOn token.
  virtual TZaroTree_ExprBase* ParseExpression(const EParserTokenSet& ReturnOn, bool FirstNext, bool DoFold);
  // An expression, or a range node when ".." follows it.
  virtual TZaroTree_Base* ParseTypeExpression(const EParserTokenSet& ReturnOn, bool FirstNext, bool DoFold);

  // ---- statements
  virtual TZaroTree_Base* ParseStatement(bool FirstNext, const EParserTokenSet& ExprEnd);
  virtual TZaroTree_StatementList* ParseStatementList();
  virtual TZaroTree_StatementList* ParseBeginEnd(const EParserTokenSet& ExprEnd);
  virtual TZaroTree_Case* ParseCase(const EParserTokenSet& ExprEnd);
  virtual TZaroTree_For* ParseFor(const EParserTokenSet& ExprEnd);
  virtual TZaroTree_If* ParseIf(const EParserTokenSet& ExprEnd);
  virtual TZaroTree_Repeat* ParseRepeat(const EParserTokenSet& ExprEnd);
  virtual TZaroTree_Try* ParseTry(const EParserTokenSet& ExprEnd);
  virtual TZaroTree_While* ParseWhile(const EParserTokenSet& ExprEnd);
  virtual TZaroTree_With* ParseWith(const EParserTokenSet& ExprEnd);

  // The previous significant token (tk_NULL without a tokenizer).
  EParserToken LastTok() const;
  // The sink of the next statement list parsed (that list only: the lists
  // nested in its statements get none).
  void SetStatementSink(IZaroStatementSink* ASink) { FStatementSink = ASink; }

 protected:
  // Raises "Too deeply nested" at the current position past the limit.
  class TDepthGuard {
   public:
    explicit TDepthGuard(TParser& P);
    ~TDepthGuard() { --FParser.FDepth; }
    TDepthGuard(const TDepthGuard&) = delete;
    TDepthGuard& operator=(const TDepthGuard&) = delete;

   private:
    TParser& FParser;
  };

 private:
  // The shared form of if and while: condition, the keyword (optional under
  // loose syntax), body, and with TakeElse an else part.
  template <class TNode>
  TNode* ParseGuarded(EParserToken AKeyword, const EParserTokenSet& ExprEnd, bool TakeElse = true);

  friend class TExpressionParse;
  TZaroCompilerBase* FCompiler;
  TParserInput& FInput;
  int32_t FDepth = 0;
  // Tree depth of the expression ParseExpression returned last.
  int32_t FExprDepth = 0;
  IZaroStatementSink* FStatementSink = nullptr;
};

// The octal literal's value text: an optional "0o" or "\" prefix, then
// octal digits with "_" separators.
std::string OctToIntStr(std::string_view AText);

}  // namespace vantrel
