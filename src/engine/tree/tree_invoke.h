// The call node: every call and every cast written with call syntax.  It
// resolves an overload set against the argument types (and an expected
// result type), answers the result type, computes casts of constants and
// calls of native functions with constant arguments during compilation, and
// emits a script call, a native invocation (the argument-pointer block of
// the native routine convention, built on the operand stack) or both behind
// a run-time test when the callee's kind is decided only when it runs.
#pragma once

#include <string>
#include <vector>

#include "engine/tree/tree_base.h"
#include "engine/types/method_types.h"

namespace vantrel {

// A dynamic array held, or a string pinned, for a call (see
// HoldElementArrays): the place it was read from, the reference (or the
// pinned block), and whether it was taken behind a skip jump.
struct THeldArray {
  TVarPos Source;
  TResVar Held;
  bool Skippable;
  bool Pinned = false;  // a string's block pinned, its address in Held
};

// Holds a reference to each dynamic array whose element Arg names (arr[i],
// arr[i].f, m[i][j]: m and m[i]), and pins the block of each string whose
// character it names (s[i], names[k][i]), for a call whose callee, or whose
// later arguments, may resize or empty it; ReleaseElementArrays gives them
// back after the call.  With SkipUnless, the code is skipped once the
// compile has shown that that routine resizes nothing (and, for a string,
// assigns none but its own locals).
void HoldElementArrays(TZaroCompilerBase* C, int32_t& Offset, TZaroTree_ExprBase* Arg,
                       std::vector<THeldArray>& Holds, const TZaroGlobalVar* SkipUnless, const TDocPos* Pos);
void ReleaseElementArrays(TZaroCompilerBase* C, int32_t& Offset, std::vector<THeldArray>& Holds,
                          const TZaroGlobalVar* SkipUnless, const TDocPos* Pos);

// Pins the block of the string variable V (see StrBlockPin) for code still
// to come: the pointer temporary returned holds the block for the unpin
// (a THeldArray marked Pinned, given back by ReleaseElementArrays).
TResVar PinString(TZaroCompilerBase* C, const TResVar& V, int32_t& Offset, const TDocPos* Pos);

// While one lives, the holds an index takes while a place is compiled go
// to List (see TZaroCompilerBase::PlaceHolds), which the code using the
// place gives back when it is done with it.
class TPlaceHoldScope {
 public:
  TPlaceHoldScope(TZaroCompilerBase* C, std::vector<THeldArray>* List, bool Kept)
      : FCompiler(C), FSaved(C->PlaceHolds) {
    C->PlaceHolds = {List, Kept};
  }
  ~TPlaceHoldScope() { FCompiler->PlaceHolds = FSaved; }
  TPlaceHoldScope(const TPlaceHoldScope&) = delete;
  TPlaceHoldScope& operator=(const TPlaceHoldScope&) = delete;

 private:
  TZaroCompilerBase* FCompiler;
  TZaroCompilerBase::TPlaceHolds FSaved;
};

// The compiler function AName (one of the hidden "!..." routines) with the
// address of V pushed as its one argument; the caller emits the call.
TZaroGlobalVar* PushAddressFor(TZaroCompilerBase* C, std::string_view AName, const TResVar& V, int32_t& Offset,
                               const TDocPos* Pos);

class TZaroTree_Invoke : public TZaroTree_DestExprBase {
 public:
  ZARO_TREE_KIND(TZaroTree_DestExprBase, tkInvoke)
  TZaroTree_Invoke(TZaroTree_ExprBase* Ident, TZaroCompilerBase* ACompiler, const TDocPos* ADocPos = nullptr);
  TZaroTree_Invoke(TZaroTree_ExprBase* Ident, const TZaroTree_Base* ASource);
  // A call of the global named Ident.
  TZaroTree_Invoke(std::string_view Ident, TZaroCompilerBase* ACompiler, const TDocPos* ADocPos = nullptr);
  TZaroTree_Invoke(std::string_view Ident, const TZaroTree_Base* ASource);
  TZaroTree_Invoke(TZaroGlobalVar* Ident, const TZaroTree_Base* ASource);
  // A cast to Ident.
  TZaroTree_Invoke(TZaroType* Ident, const TZaroTree_Base* ASource);
  ~TZaroTree_Invoke() override;

  TZaroTree_ExprBase* Expr() const { return FExpr; }
  TZaroTree_ExprBase* RealIdent() const { return FRealIdent; }
  const std::vector<TZaroTree_ExprBase*>& Params() const { return FParams; }
  // Whether N is the argument being compiled for a var or out parameter
  // (typed or not): the callee may write through it, so an indexed string
  // there is made unique first, as an assignment's target is.
  bool WritesArgument(const TZaroTree_Base* N) const { return N != nullptr && N == FWritingArg; }
  virtual void SetExpr(TZaroTree_ExprBase* Node);
  virtual void SetRealIdent(TZaroTree_ExprBase* Node);
  virtual TZaroTree_ExprBase* getRealIdent(TZaroType* ExpectType);
  TZaroTree_ExprBase* getRealIdent() { return getRealIdent(nullptr); }
  virtual TZaroTypeArray getParamTypes();
  virtual std::string getParamTypesStr();
  virtual int32_t AddParam(TZaroTree_ExprBase* P);
  // Takes argument AIndex out of the list (nil when there is none).
  TZaroTree_ExprBase* TakeParam(int32_t AIndex);

  // A cast written with call syntax (not a call).
  bool IsTypeCast() { return IsCast(); }
  bool IsCalledExpression(const TZaroTree_Base* Child) const override {
    return Child != nullptr && (Child == FExpr || Child == FRealIdent);
  }
  void DeleteChild(TZaroTree_Base* Node) override;
  [[nodiscard]] TZaroTree_Base* SetExpectedType(TZaroType* ExpectType) override;
  void ClearCache() override;
  bool IsConstant() override;
  TZaroType* ResType() override;
  TZaroGlobalVar* Evaluate() override;
  TResVar Compile(int32_t& Offset) override;
  using TZaroTree_Base::Compile;

 private:
  TZaroTree_Base* FWritingArg = nullptr;
  // Compiles argument I for parameter Par into Into.
  void CompileArgument(int32_t& Offset, std::size_t I, const TZaroParameter& Par, TResVar& Into);
  // HoldElementArrays for argument Arg of this call; the hold may be
  // skipped (when the callee resizes nothing) only where the arguments
  // compiled after Arg's address change nothing either.
  void HoldArrays(int32_t& Offset, TZaroTree_ExprBase* Arg, std::vector<THeldArray>& Holds, bool Skippable);
  // Whether the arguments from First on change nothing when run.
  bool LaterArgumentsCalm(std::size_t First) const;
  void ReleaseArrays(int32_t& Offset, std::vector<THeldArray>& Holds);
  // V, when it is an element (a place whose address a temporary holds),
  // read into a temporary held in Holds until the call is made.
  void HoldValue(int32_t& Offset, TResVar& V, std::vector<THeldArray>& Holds);
  // Whether the call may change a dynamic array's length or free one:
  // false, true, or as the script routine FResizingCallee does (known once
  // the compile has seen all of them).
  bool MayResize(const TResVar& IdentVar, TZaroType_Method* M);
  bool FMayResize = true;
  const TZaroGlobalVar* FResizingCallee = nullptr;
  bool IsCast();
  TZaroType* CastType();
  TZaroGlobalVar* EvaluateCast();
  TZaroGlobalVar* CallNative(TZaroGlobalVar* ACallee);
  TResVar CompileCast(int32_t& Offset);
  void InsertImplicit(int32_t ACount);
  void RemoveImplicit();
  const TZaroBaseDeclClass* ArgOrNode(std::size_t I) const;
  TResVar DoScriptMethod(int32_t& Offset, const TResVar& IdentVar, TZaroType_Method* M, std::vector<TResVar>& P);
  TResVar DoImportedMethod(int32_t& Offset, const TResVar& IdentVar, TZaroType_Method* M, std::vector<TResVar>& P);
  TResVar DoCombiMethod(int32_t& Offset, const TResVar& IdentVar, TZaroType_Method* M, std::vector<TResVar>& P);
  // Hold: the value's temporary must stay until the call is made (see the
  // definition).
  TResVar GetStackVar(TZaroTree_ExprBase* Node, int32_t& Offset, bool& Hold);
  void AssignToTempVar(int32_t& Offset, TResVar& ParamVar, const TZaroParameter& Param, EMemoryPos MemPos,
                       const TDocPos& DocPos);
  TResVar AssignToStack(int32_t& Offset, const TResVar& AVar, const TDocPos& DocPos, bool Addr);
  static bool CopiesInOne(const TZaroType* Type, const TResVar& Value);
  static bool HeldByArgumentAlone(const TResVar& Value);
  void NoteStackRoom(int32_t& Offset, TZaroType* Type, const TDocPos& DocPos);
  TResVar MoveToStack(int32_t& Offset, TZaroType* Type, const TResVar& Temp, const TDocPos& DocPos);
  TResVar ManagedToStack(int32_t& Offset, TZaroType* Type, TResVar& Value, const TDocPos& DocPos);

  TZaroTree_ExprBase* FExpr = nullptr;
  TZaroTree_ExprBase* FRealIdent = nullptr;
  std::vector<TZaroTree_ExprBase*> FParams;
  int32_t FImplicit = 0;
  // The argument types of the last resolution that found no overload, kept
  // until the arguments change (ClearCache) or a resolution succeeds.  An
  // argument that does not resolve has no type to cache, so asking it again
  // resolves its own arguments again: without this, nested calls that do not
  // resolve cost twice as much per level (callers ask with and without an
  // expected type).
  TZaroTypeArray FFailedArgTypes;
  bool FHasFailedArgTypes = false;
};
ZARO_TREE_CAST_KIND(TZaroTree_Invoke, tkInvoke);

// Values that may live on the operand stack.
bool CanStack(const TZaroType* T);
// A string or a dynamic array: its value is a reference to a block.
bool IsStringOrDynArray(const TZaroType* T);

}  // namespace vantrel
