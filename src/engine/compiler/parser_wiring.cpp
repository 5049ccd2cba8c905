// The compiler's expression and statement parsers: the parser object the
// compiler owns (names, var sections and positions come from the
// compiler), the compiler's parse operations forwarding to it, and the
// parser hooks over the intrinsic nodes.
#include "engine/compiler/parser_wiring.h"

#include <mutex>

#include "engine/compiler/compiler.h"
#include "engine/compiler/parser.h"
#include "engine/tree/tree_intrinsics.h"

namespace vantrel {

// ---------------------------------------------------------------------------
// The compiler's parser

TCompilerParser::TCompilerParser(TZaroCompiler* ACompiler, TParserInput& AInput)
    : TParser(ACompiler, AInput), C(*ACompiler) {}

// Lookup goes back to the compiler through C, which the constructor binds to the same object it
// hands to the base class. C is a reference, so the compiler must outlive this parser.
TZaroTree_ExprBase* TCompilerParser::GetExpression(std::string_view AName, const TDocPos* Pos, bool LocalOnly) {
  return C.GetExpression(AName, Pos, LocalOnly);
}

TZaroTree_VarList* TCompilerParser::ParseVarBlock(bool OneOnly, const EParserTokenSet& ValidEnd) {
  return C.ParseVarBlock(OneOnly, ValidEnd);
}

// Read from the compiler at each call and returned by value, so a caller holding an earlier result
// keeps the old position.
TDocPos TCompilerParser::CurrentPos() const { return C.GetDocPos(); }

// ---------------------------------------------------------------------------
// Parse operations of the compiler

TZaroTree_ExprBase* TZaroCompiler::ParseExpression(const EParserTokenSet& ReturnOn, bool FirstNext, bool DoFold) {
  // This and the operations below run on the one parser object FParser. Control can pass both
  // ways: a parse request goes out through FParser, and names, var sections and positions come
  // back through TCompilerParser's overrides.
  return FParser.ParseExpression(ReturnOn, FirstNext, DoFold);
}

TZaroTree_Base* TZaroCompiler::ParseTypeExpression(const EParserTokenSet& ReturnOn, bool FirstNext, bool DoFold) {
  return FParser.ParseTypeExpression(ReturnOn, FirstNext, DoFold);
}

// FirstNext comes before the token set here, the reverse of the two expression operations above.
TZaroTree_Base* TZaroCompiler::ParseStatement(bool FirstNext, const EParserTokenSet& ExprEnd) {
  return FParser.ParseStatement(FirstNext, ExprEnd);
}

TZaroTree_StatementList* TZaroCompiler::ParseStatementList() { return FParser.ParseStatementList(); }

TZaroTree_StatementList* TZaroCompiler::ParseBeginEnd(const EParserTokenSet& ExprEnd) {
  return FParser.ParseBeginEnd(ExprEnd);
}

TZaroTree_Case* TZaroCompiler::ParseCase(const EParserTokenSet& ExprEnd) { return FParser.ParseCase(ExprEnd); }

TZaroTree_For* TZaroCompiler::ParseFor(const EParserTokenSet& ExprEnd) { return FParser.ParseFor(ExprEnd); }

TZaroTree_If* TZaroCompiler::ParseIf(const EParserTokenSet& ExprEnd) { return FParser.ParseIf(ExprEnd); }

TZaroTree_Repeat* TZaroCompiler::ParseRepeat(const EParserTokenSet& ExprEnd) { return FParser.ParseRepeat(ExprEnd); }

TZaroTree_Try* TZaroCompiler::ParseTry(const EParserTokenSet& ExprEnd) { return FParser.ParseTry(ExprEnd); }

TZaroTree_While* TZaroCompiler::ParseWhile(const EParserTokenSet& ExprEnd) { return FParser.ParseWhile(ExprEnd); }

TZaroTree_With* TZaroCompiler::ParseWith(const EParserTokenSet& ExprEnd) { return FParser.ParseWith(ExprEnd); }

// ---------------------------------------------------------------------------
// Parser hooks

namespace {

bool HookIsInternalMethod(const TZaroTree_ExprBase* ANode) {
  return FastCast<const TZaroTree_InternalMethod>(ANode) != nullptr;
}

// A node that is not an internal method fails the cast and answers false before ForceParam is
// reached, so the hook can be asked about ordinary expression nodes too.
bool HookForcesParam(const TZaroTree_ExprBase* ANode) {
  auto* m = FastCast<const TZaroTree_InternalMethod>(ANode);
  return m != nullptr && m->ForceParam();
}

// The label node is returned as a plain TZaroTree_Invoke, so the parser needs no knowledge of the
// intrinsic class. It is freshly allocated, and the caller takes it over.
TZaroTree_Invoke* HookNewLabel(TZaroCompilerBase* ACompiler, const TDocPos* APos) {
  return new TZaroTree_InternalMethod_Label(ACompiler, APos);
}

}  // namespace

// The hooks are static members, shared by all compilers in the process. With call_once, a second
// thread arriving during the first call waits until all three pointers are set, and later calls
// change nothing.
void InitParserHooks() {
  static std::once_flag once;
  std::call_once(once, [] {
    TParserHooks::IsInternalMethod = &HookIsInternalMethod;
    TParserHooks::ForcesParam = &HookForcesParam;
    TParserHooks::NewLabel = &HookNewLabel;
  });
}

}  // namespace vantrel
