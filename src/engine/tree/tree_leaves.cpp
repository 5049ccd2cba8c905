/*
 * Implements the leaf nodes of an expression tree, whose operand is known when the node is built,
 * plus the range node, a type that carries an expression, and a lookup for internal routines.
 * Literal nodes turn their text into a compiler constant and pass it to the global-variable node,
 * where SetVar settles ownership and ClearCache fills the inherited caches for type, result and
 * constness. Compile in a leaf returns an existing operand and leaves Offset alone, while Evaluate
 * yields the compile-time value. Leaves refill their caches after the base class clears them,
 * because the operand is their only source.
 */
#include "engine/tree/tree_leaves.h"

#include <string>

#include "engine/base/exceptions.h"
#include "engine/types/overloads.h"

namespace vantrel {

namespace {

// Reserving the full input length is enough, since characters are only dropped: "1_000" becomes
// "1000".
std::string WithoutUnderscores(std::string_view AText) {
  std::string s;
  s.reserve(AText.size());
  for (char ch : AText)
    if (ch != '_') s.push_back(ch);
  return s;
}

// The shared constness test for placed operands and with entries: the operand must lie in mpMem,
// have a global behind it, and that global must be readable.
bool ReadableGlobal(const TResVar& R) {
  TZaroGlobalVar* g = R.GlobalVar();
  return R.MemPos() == mpMem && g != nullptr && g->GetReadable();
}

}  // namespace

// ---------------------------------------------------------------------------

TZaroTree_ResVar::TZaroTree_ResVar(const TResVar& AResVar, TZaroCompilerBase* ACompiler, const TDocPos* ADocPos)
    : TZaroTree_NoFold(ACompiler, ADocPos), FResVar(AResVar) {
  Init();
}

TZaroTree_ResVar::TZaroTree_ResVar(const TResVar& AResVar, const TZaroTree_Base* ASource)
    : TZaroTree_NoFold(ASource), FResVar(AResVar) {
  Init();
}

// FRes is set even when the global is not readable; FConstant alone records whether its value may
// be used at compile time.
void TZaroTree_ResVar::Init() {
  FResType = FResVar.VarType;
  FRes = FResVar.GlobalVar();
  FConstant = ReadableGlobal(FResVar) ? bTrue : bFalse;
}

// Init comes last so that its values, taken from FResVar, are the ones that stay.
void TZaroTree_ResVar::ClearCache() {
  TZaroTree_NoFold::ClearCache();
  Init();
}

// An operand outside mpMem has no compile-time value, so this raises an error, whereas
// TZaroTree_WithVar::Evaluate answers null.
TZaroGlobalVar* TZaroTree_ResVar::Evaluate() {
  if (FResVar.MemPos() != mpMem) ZaroException("Invalid evaluation", _DocPos);
  return TZaroTree_NoFold::Evaluate();
}

// Takes no extra lock. Code that shares an operand between nodes adds the lock first, as
// AddSetRange does with IncLock(1).
TResVar TZaroTree_ResVar::Compile(int32_t&) { return FResVar; }

// ---------------------------------------------------------------------------

TZaroTree_GlobalVar::TZaroTree_GlobalVar(TZaroGlobalVar* AGlobalVar, TZaroCompilerBase* ACompiler,
                                         const TDocPos* ADocPos)
    : TZaroTree_NoFold(ACompiler, ADocPos) {
  SetVar(AGlobalVar);
}

TZaroTree_GlobalVar::TZaroTree_GlobalVar(TZaroGlobalVar* AGlobalVar, const TZaroTree_Base* ASource)
    : TZaroTree_NoFold(ASource) {
  SetVar(AGlobalVar);
}

TZaroTree_GlobalVar::TZaroTree_GlobalVar(std::string_view Ident, EZaroBaseType BaseType,
                                         TZaroCompilerBase* ACompiler, const TDocPos* ADocPos)
    : TZaroTree_NoFold(ACompiler, ADocPos) {
  SetVar(ACompiler->GetConstant(Ident, BaseType, false, true));
}

TZaroTree_GlobalVar::TZaroTree_GlobalVar(std::string_view Ident, EZaroBaseType BaseType,
                                         const TZaroTree_Base* ASource)
    : TZaroTree_NoFold(ASource) {
  SetVar(Compiler()->GetConstant(Ident, BaseType, false, true));
}

void TZaroTree_GlobalVar::SetVar(TZaroGlobalVar* AGlobalVar) {
  // A variable that is in no declaration list yet is handed to the compiler, and the node keeps
  // the pointer that comes back. Without a compiler the variable is stored as it is, and null is
  // accepted.
  if (AGlobalVar != nullptr && Compiler() != nullptr && AGlobalVar->DeclarationList() == nullptr)
    AGlobalVar = static_cast<TZaroGlobalVar*>(Compiler()->AddManagedVar(AGlobalVar, false));
  FGlobalVar = AGlobalVar;
  // During construction this virtual call reaches this class's own ClearCache, even when a derived
  // node is being built.
  ClearCache();
}

void TZaroTree_GlobalVar::ClearCache() {
  TZaroTree_NoFold::ClearCache();
  TZaroGlobalVar* AGlobalVar = FGlobalVar;
  if (AGlobalVar != nullptr) {
    FResType = AGlobalVar->VarType;
    FRes = AGlobalVar;
    FConstant = AGlobalVar->GetReadable() ? bTrue : bFalse;
  } else {
    // With no variable, type and result stay as the base class left them, and the node counts as
    // not constant.
    FConstant = bFalse;
  }
}

std::string TZaroTree_GlobalVar::GetVarAsString() const {
  return FGlobalVar ? FGlobalVar->GetAsString() : std::string();
}

// The 0 for a missing variable looks like a stored zero, so GetDiff asks IsConstant before it
// reads a bound.
int64_t TZaroTree_GlobalVar::GetVarAsInt() const { return FGlobalVar ? FGlobalVar->GetAsInt() : 0; }

TResVar TZaroTree_GlobalVar::Compile(int32_t&) { return TResVar::New(FGlobalVar); }

// ---------------------------------------------------------------------------

TZaroTree_VarType::TZaroTree_VarType(TZaroType* AVarType, TZaroCompilerBase* ACompiler, const TDocPos* ADocPos)
    : TZaroTree_GlobalVar(ACompiler->GetTypeVar(AVarType), ACompiler, ADocPos), FVarType(AVarType) {}

// The compiler comes from ASource because this node's own base is not yet constructed when the
// argument is evaluated.
TZaroTree_VarType::TZaroTree_VarType(TZaroType* AVarType, const TZaroTree_Base* ASource)
    : TZaroTree_GlobalVar(ASource->Compiler()->GetTypeVar(AVarType), ASource), FVarType(AVarType) {}

// ---------------------------------------------------------------------------

TZaroTree_Integer::TZaroTree_Integer(std::string_view AText, TZaroCompilerBase* ACompiler, const TDocPos* ADocPos)
    : TZaroTree_GlobalVar(ACompiler->GetConstant(WithoutUnderscores(AText), ltInt64, false, false), ACompiler,
                          ADocPos) {}

TZaroTree_Integer::TZaroTree_Integer(std::string_view AText, const TZaroTree_Base* ASource)
    : TZaroTree_GlobalVar(ASource->Compiler()->GetConstant(WithoutUnderscores(AText), ltInt64, false, false),
                          ASource) {}

// Goes through decimal text, so -5 becomes "-5" and takes the same path as a written literal.
TZaroTree_Integer::TZaroTree_Integer(int64_t AValue, const TZaroTree_Base* ASource)
    : TZaroTree_Integer(std::to_string(AValue), ASource) {}

TZaroTree_Float::TZaroTree_Float(std::string_view AText, TZaroCompilerBase* ACompiler, const TDocPos* ADocPos)
    : TZaroTree_GlobalVar(ACompiler->GetConstant(WithoutUnderscores(AText), ltExtended, false, false), ACompiler,
                          ADocPos) {}

// The text is passed on unchanged; unlike in numbers, underscores are part of the value.
TZaroTree_String::TZaroTree_String(std::string_view AText, TZaroCompilerBase* ACompiler, const TDocPos* ADocPos)
    : TZaroTree_GlobalVar(AText, ltAnsiString, ACompiler, ADocPos) {}

TZaroTree_String::TZaroTree_String(std::string_view AText, const TZaroTree_Base* ASource)
    : TZaroTree_GlobalVar(AText, ltAnsiString, ASource) {}

// Code 65 gives "#65" as ltAnsiChar, and code 8364 gives "#8364" as ltWideChar.
TZaroTree_Char::TZaroTree_Char(char16_t AChar, TZaroCompilerBase* ACompiler, const TDocPos* ADocPos)
    // The character code as text ("#255"): unambiguous for every code.
    : TZaroTree_GlobalVar(ACompiler->GetConstant("#" + std::to_string(unsigned(AChar)),
                                                 AChar <= 0xFF ? ltAnsiChar : ltWideChar, false, true),
                          ACompiler, ADocPos) {}

// ---------------------------------------------------------------------------

TZaroTree_WithVar::TZaroTree_WithVar(const TZaroWithDeclRec& AWithDeclRec, TZaroCompilerBase* ACompiler,
                                     const TDocPos* ADocPos)
    : TZaroTree_ExprBase(ACompiler, ADocPos), FWithDeclRec(AWithDeclRec) {
  FResType = FWithDeclRec.WithType;
}

TZaroTree_WithVar::TZaroTree_WithVar(const TZaroWithDeclRec& AWithDeclRec, const TZaroTree_Base* ASource)
    : TZaroTree_ExprBase(ASource), FWithDeclRec(AWithDeclRec) {
  FResType = FWithDeclRec.WithType;
}

// The type comes from the with entry, so it has to be put back after the base class clears its
// caches.
void TZaroTree_WithVar::ClearCache() {
  TZaroTree_ExprBase::ClearCache();
  FResType = FWithDeclRec.WithType;
}

// Computed on each call instead of cached, because the entry only points at the operand, whose
// content may be filled in later.
bool TZaroTree_WithVar::IsConstant() {
  return FWithDeclRec.WithVar != nullptr && ReadableGlobal(*FWithDeclRec.WithVar);
}

TZaroGlobalVar* TZaroTree_WithVar::Evaluate() {
  if (!IsConstant()) return nullptr;
  return FWithDeclRec.WithVar->GlobalVar();
}

TResVar TZaroTree_WithVar::Compile(int32_t&) {
  // Catches both an entry without an operand and one whose operand has not been placed yet.
  if (FWithDeclRec.WithVar == nullptr || FWithDeclRec.WithVar->MemPos() == mpNone)
    ZaroException("Invalid with-reference", _DocPos);
  TResVar r = FWithDeclRec.WithVar->InScope(Compiler()->StackInfo, &_DocPos);
  // The extra lock belongs to the receiver, whose later Spill(1) then leaves the with statement's
  // own lock in place.
  return r.IncLock(1);
}

// ---------------------------------------------------------------------------

TZaroTree_Range::TZaroTree_Range(TZaroCompilerBase* ACompiler, const TDocPos* ADocPos)
    : TZaroTree_Base(ACompiler, ADocPos) {}

TZaroTree_Range::TZaroTree_Range(const TZaroTree_Base* ASource) : TZaroTree_Base(ASource) {}

// Setting each bound to null frees the node held there.
TZaroTree_Range::~TZaroTree_Range() {
  SetLo(nullptr);
  SetHi(nullptr);
}

void TZaroTree_Range::SetLo(TZaroTree_ExprBase* Node) { ReplaceChild(FLo, Node); }
void TZaroTree_Range::SetHi(TZaroTree_ExprBase* Node) { ReplaceChild(FHi, Node); }

// Only forgets the pointer and deletes nothing. The two tests are independent, so a node held as
// both bounds is cleared from both.
void TZaroTree_Range::DeleteChild(TZaroTree_Base* Node) {
  if (Node == nullptr) return;
  if (FLo == Node) FLo = nullptr;
  if (FHi == Node) FHi = nullptr;
}

// Both bounds must be constant global nodes; a computed bound gives -1, which TZaroTree_OpenArray
// takes as an unknown length. The subtraction is unsigned because signed overflow would be
// undefined.
int64_t TZaroTree_Range::GetDiff() {
  auto* lo = FastCast<TZaroTree_GlobalVar>(FLo);
  auto* hi = FastCast<TZaroTree_GlobalVar>(FHi);
  if (IsEmpty(FLo) || IsEmpty(FHi) || lo == nullptr || hi == nullptr) return -1;
  if (!lo->IsConstant() || !hi->IsConstant()) return -1;
  // Two's-complement count: wraps in 64 bits.
  const uint64_t d = static_cast<uint64_t>(hi->GetVarAsInt()) - static_cast<uint64_t>(lo->GetVarAsInt()) + 1u;
  const int64_t n = static_cast<int64_t>(d);
  // 3..7 gives 5 and 5..5 gives 1, while the reversed 7..3 gives -3, which is reported as 0 so
  // that it is not mistaken for the -1 answer.
  return n > 0 ? n : 0;
}

// ---------------------------------------------------------------------------

TZaroTreeType::TZaroTreeType(TZaroTree_ExprBase* ADecl, TZaroCompilerBase* ACompiler)
    : TZaroType(ltUnknown, ACompiler != nullptr ? ACompiler : (ADecl ? ADecl->Compiler() : nullptr), "", nullptr),
      FDecl(ADecl) {}

TZaroTreeType::~TZaroTreeType() {
  // An expression with a parent belongs to that tree; only a parentless one is freed here.
  if (FDecl != nullptr && FDecl->Parent() == nullptr) delete FDecl;
  FDecl = nullptr;
}

TZaroTree_ExprBase* TZaroTreeType::GetDecl() {
  TZaroTree_ExprBase* d = FDecl;
  // Clearing the field stops the destructor from freeing what the caller now owns. A second call
  // returns null; use Decl to look without taking.
  FDecl = nullptr;
  return d;
}

TZaroType* TZaroTreeType::EvalRes(EOperator, TZaroType*, EZaroEvalFlags) { return nullptr; }

// ---------------------------------------------------------------------------

TResVar GetMagicMethodOrNil(TZaroCompilerBase* Compiler, std::string_view AName,
                            std::span<TZaroType* const> AParams, TZaroType* AResult) {
  if (Compiler == nullptr) return NULLRESVAR;
  TZaroGlobalVar* found = nullptr;
  // A global of that name that is not an overloaded method counts as not found, just like a
  // missing name or a signature without a match.
  if (TZaroGlobalVar* g = Compiler->GetGlobalVar(AName))
    if (auto* om = DeclAs<TZaroType_OverloadedMethod>(g->VarType)) found = om->GetMethod(AParams, AResult);
  TZaroType* ptrType = Compiler->GetBaseType(ltPointer);
  if (found == nullptr) {
    found = ptrType->NewGlobalVarP(nullptr, "", nullptr);
    Compiler->AddManagedVar(found, false);
  }
  TResVar r = TResVar::New(found);
  // Changes the type on this operand only; the routine's own declaration keeps its method type.
  r.VarType = ptrType;
  return r;
}

}  // namespace vantrel
