// Overload sets: one declaration standing for several routines of one name
// (TZaroType_OverloadedMethod), with overload resolution by argument types
// (SIZEWEIGHT weighs one conversion).
#pragma once

#include <cstdint>
#include <functional>
#include <span>
#include <string>
#include <string_view>

#include "engine/types/method_types.h"
#include "engine/types/type_base.h"
#include "engine/types/variables.h"

namespace vantrel {

class TZaroType_OverloadedMethod;

// Asked when no overload fits: the exact request passes AType and no
// arguments, the best-match request no AType, the argument types and the
// expected result.  Answers the member constant found or added, or nil.
using TZaroGetOverloadedMethod = std::function<TZaroGlobalVar*(
    TZaroType_OverloadedMethod* Sender, TZaroType_Method* AType, std::span<TZaroType* const> AParams,
    TZaroType* AResult)>;

// The cost of offering a value of type B where type A is expected (lower is
// better; may be negative between booleans).
int32_t SIZEWEIGHT(const TZaroType* A, const TZaroType* B);

class TZaroType_OverloadedMethod : public TZaroType {
  VANTREL_ZARO_DECL_CLASS(TZaroType_OverloadedMethod, TZaroType)

 public:
  TZaroType_OverloadedMethod(TZaroCompilerBase* ACompiler, std::string_view AName, const TDocPos* ADocPos);

  TInitBool MethodsOfObject = bUnknown;
  TZaroGetOverloadedMethod OnFunctionNotFound;
  bool NeedFullMatch = false;

  // The members in order of addition (a deep copy's inherited ones first).
  int32_t MemberCount() const;
  TZaroGlobalVar* Member(int32_t I) const;
  int32_t IndexOfMember(const TZaroDeclaration* ADecl) const;

  // Always "It's impossible!": members come through AddMethod.
  int32_t addSubDeclaration(TZaroDeclaration* ADecl) override;
  std::string GetAsString() const override;
  TZaroType* CreateCopy(bool ADeepCopy) const override;
  bool IsMethodOfObject() const override { return MethodsOfObject != bFalse; }

  // Adds a routine constant (the set takes it), or copies of every member
  // of another set's constant.
  virtual void AddMethod(TZaroGlobalVar* AMethod, bool ADoOverride);
  // Adds a routine constant whose parameter list no member has (the
  // caller knows it: the engine's own sets of one member per type),
  // without comparing it with every member.
  void AddDistinctMethod(TZaroGlobalVar* AMethod);
  // Replaces the member of AMethod's parameter list; the replaced member
  // (the caller's now), or nil.  AMethod is appended at the end.
  virtual TZaroGlobalVar* OverrideMethod(TZaroGlobalVar* AMethod);
  // Exact match of a signature; -1 when none.
  virtual int32_t GetMethodIndex(const TZaroType_Method* AType);
  // Best match for argument types (nil: omitted) and an expected result
  // (nil: any; else it rules out members whose result cannot serve it and
  // decides only between members the arguments weigh alike); -1 when none
  // or ambiguous.
  virtual int32_t GetMethodIndex(std::span<TZaroType* const> AParams, TZaroType* AResult);
  TZaroGlobalVar* GetMethod(const TZaroType_Method* AType);
  TZaroGlobalVar* GetMethod(std::span<TZaroType* const> AParams, TZaroType* AResult);
  // The constant standing for the set (no value memory, neither readable
  // nor writeable).  The caller owns it.
  virtual TZaroGlobalVar* NewGlobalVar(std::string_view AName, const TDocPos* ADocPos);

  using TZaroType::Eval;
  TZaroType* EvalRes(EOperator Op, TZaroType* ARight, EZaroEvalFlags AFlags) override;
  TZaroType* EvalRes(EOperator Op, TZaroGlobalVar* ARight, EZaroEvalFlags AFlags) override;
  bool CanEvalConst(EOperator Op, TZaroGlobalVar* ALeft, TZaroGlobalVar* ARight) override;
  TZaroGlobalVar* EvalConst(EOperator Op, TZaroGlobalVar* ALeft, TZaroGlobalVar* ARight,
                            EZaroEvalFlags AFlags) override;
  TResVar Eval(EOperator Op, TResVar& ADest, TResVar ALeft, TResVar ARight, EZaroEvalFlags AFlags,
               int32_t& AOffset, const TDocPos* APos) override;

 protected:
  TZaroType* CreateSame() const override;

 private:
  // Member at an index constant; "Index out of range (...)" outside.
  TZaroGlobalVar* IndexedMember(int64_t AIndex) const;
  int32_t HandlerIndex(TZaroGlobalVar* AFound) const;
  static void CheckMethodConst(const TZaroGlobalVar* AMethod);
  void CheckKind(const TZaroGlobalVar* AMethod);
};

}  // namespace vantrel
