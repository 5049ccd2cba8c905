// Shared pieces of the declaration parsers (blocks, routines, types): the
// bridge through which they reach the expression and statement parsers of
// one compiler, and the forward map of a type section.
#pragma once

#include <string>
#include <string_view>

#include "engine/compiler/compiler.h"
#include "engine/compiler/parser.h"
#include "engine/types/stack_info.h"

namespace vantrel {

class TZaroTree_Base;
class TZaroTree_ExprBase;

// The expression and statement parsers over a compiler's input, with the
// compiler's own name lookup and var sections.  Holds no state between
// calls beyond its nesting depth; make one where it is needed.
class TDeclExprParser final : public TParser {
 public:
  explicit TDeclExprParser(TZaroCompiler* ACompiler) : TParser(ACompiler, ACompiler->Input()), FC(ACompiler) {}
  TZaroTree_ExprBase* GetExpression(std::string_view AName, const TDocPos* Pos, bool LocalOnly) override {
    return FC->GetExpression(AName, Pos, LocalOnly);
  }
  TZaroTree_VarList* ParseVarBlock(bool OneOnly, const EParserTokenSet& ValidEnd) override {
    return FC->ParseVarBlock(OneOnly, ValidEnd);
  }

 private:
  TZaroCompiler* FC;
};

// Frees a syntax node (nil allowed); for use in unique_ptr.
struct TNodeDeleter {
  void operator()(TZaroTree_Base* N) const;
};

// Raises "Too deeply nested" at the current position when routine
// declarations nest deeper than the parser allows.
class TDeclDepthGuard {
 public:
  explicit TDeclDepthGuard(TZaroCompiler* C);
  ~TDeclDepthGuard();
  TDeclDepthGuard(const TDeclDepthGuard&) = delete;
  TDeclDepthGuard& operator=(const TDeclDepthGuard&) = delete;
};

// Sets the nesting counts of routine and type declarations aside, so that a
// declaration parsed on its own in the middle of another parse (a library
// routine declared on its first use) may nest as deep as at the start; the
// destructor puts the counts back.
class TNestingAside {
 public:
  TNestingAside();
  ~TNestingAside();
  TNestingAside(const TNestingAside&) = delete;
  TNestingAside& operator=(const TNestingAside&) = delete;

 private:
  int32_t FDecl;
  int32_t FType;
};

// Replaces the type nesting count of this thread; returns the old one.
int32_t ExchangeTypeNesting(int32_t ACount);

// Declares D in the frame S (the global list at program level) and makes
// sure the compiler frees it: a routine's frame only lists what it
// declares, without owning it.
inline TZaroDeclaration* DeclareLocal(TZaroCompiler* C, TZaroDeclaration* D, TZaroStackInfo* S) {
  C->AddLocalDecl(D, S);
  if (D->DeclarationList() == nullptr) C->AddManagedDecl(D);
  return D;
}

}  // namespace vantrel
