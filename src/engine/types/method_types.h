// Method types: the signature of a procedure or function (TZaroType_Method),
// of a method bound to an object (TZaroType_MethodOfObject, whose value is
// a 16-byte TMethod record) and of a method declared for a script type
// (TZaroType_MethodOfType).
//
// A routine is a method constant whose type is a private copy of its
// signature with base type ltScriptMethod or ltImportedMethod; the declared
// signature (a procedural type) keeps ltPointer.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "engine/types/type_base.h"
#include "engine/types/variables.h"

namespace vantrel {

// One parameter: passing kind, type (nil: untyped, only by reference) and
// default value (nil: none).  Owns nothing.
struct TZaroParameter {
  EZaroParameterType ParType = zrtNormal;
  TZaroType* VarType = nullptr;
  TZaroVar* Default = nullptr;
};
inline constexpr TZaroParameter NULLPARAMETER{};

// Text placed inside a quoted literal of generated script source: every '
// doubled.
inline std::string QuotedLiteralText(std::string_view AText) {
  std::string r;
  r.reserve(AText.size());
  for (char c : AText) {
    r += c;
    if (c == '\'') r += c;
  }
  return r;
}

// Parameter lists are shared by shallow copies of a method type, so the
// list lives as long as its last holder.
using TParameterList = std::vector<TZaroParameter>;
using PZaroParameterList = std::shared_ptr<TParameterList>;

// The value of a method bound to an object.
struct TMethod {
  void* Code;
  void* Data;
};
static_assert(sizeof(TMethod) == 16);
static_assert(offsetof(TMethod, Code) == 0 && offsetof(TMethod, Data) == 8);

class TZaroType_Method : public TZaroType {
  VANTREL_ZARO_DECL_CLASS(TZaroType_Method, TZaroType)

 public:
  // Parameter-list form: nil AParams gives a new empty list of its own.
  TZaroType_Method(TZaroCompilerBase* ACompiler, PZaroParameterList AParams, TZaroType* ARes,
                   std::string_view AName, const TDocPos* ADocPos);
  // Array form: the three arrays must have one length ("Length of arrays
  // (%s) don't match").
  TZaroType_Method(TZaroCompilerBase* ACompiler, std::span<TZaroType* const> AParams,
                   std::span<const EZaroParameterType> AParTypes, std::span<TZaroGlobalVar* const> AParDefaults,
                   TZaroType* ARes, std::string_view AName, const TDocPos* ADocPos);
  // Copy form: AMethod's compiler, result, name, position, a copy of its
  // parameter records, implicit count, TypeId, base type and RawBuffer.
  explicit TZaroType_Method(const TZaroType_Method* AMethod);

  TParameterList& Params() const { return *FParams; }
  const PZaroParameterList& ParamList() const { return FParams; }
  // The list was made by this type.
  bool FreeParams() const { return FFreeParams; }
  int32_t ImplicitParams = 0;
  TZaroType* Res = nullptr;
  bool IsOperator = false;
  // A native routine whose untyped parameter is raw memory
  // (engine/base/raw_buffers.h): a call refuses there a value that holds
  // references, and overload resolution passes over the routine for one.
  // Such a routine is no value of a procedural type without the mark: a
  // call through a variable of that type would not see the check.
  bool RawBuffer = false;

  // Explicit parameters (after the implicit ones).
  int32_t ExplicitCount() const { return static_cast<int32_t>(FParams->size()) - ImplicitParams; }
  const TZaroParameter& ExplicitParam(int32_t I) const { return (*FParams)[static_cast<std::size_t>(I + ImplicitParams)]; }

  void SetBaseType(EZaroBaseType ABaseType) override;
  int64_t GetSize() const override;
  std::string GetAsString() const override;
  TZaroType* CreateCopy(bool ADeepCopy) const override;
  bool Equals(const TZaroType* AOther, bool AContextOnly) const override;
  std::string VarToStringBody(TZaroType_OverloadedMethod* AToStr) const override;
  bool IsMethodOfObject() const override { return false; }

  // Bytes of the parameter block of a call.
  virtual int64_t GetParamSize() const;
  // Some by-value parameter needs initialisation.
  virtual bool GetParamInitialization() const;
  virtual bool EqualParams(const TZaroType_Method* AOther, bool AContextOnly, bool AIgnoreDefault) const;
  // Untyped by-value parameters: "It's impossible!".
  virtual void AddParam(const TZaroParameter& AParam);
  // Gives a routine constant a private copy of this type with base type
  // ltImportedMethod / ltScriptMethod (registered with the compiler).
  virtual void SetImported(TZaroGlobalVar* AVar, bool AIsImported);
  // A native routine's constant (its address) / a script routine's (its
  // code position).  The caller owns it.
  virtual TZaroGlobalVar* NewGlobalVar(void* APtr, std::string_view AName, const TDocPos* ADocPos);
  virtual TZaroGlobalVar* NewGlobalVar(uint64_t ACodePos, std::string_view AName, const TDocPos* ADocPos);

  // Refuses a value of type AValue (an overload already chosen) as a value
  // of this type when it is a raw-buffer routine and this type is not: an
  // assignment, an argument.
  void RefuseRawBufferRoutine(const TZaroType* AValue, const TDocPos* APos) const;

  using TZaroType::Eval;
  using TZaroType::EvalRes;
  TZaroType* EvalRes(EOperator Op, TZaroType* ARight, EZaroEvalFlags AFlags) override;
  TZaroGlobalVar* EvalConst(EOperator Op, TZaroGlobalVar* ALeft, TZaroGlobalVar* ARight,
                            EZaroEvalFlags AFlags) override;
  TResVar Eval(EOperator Op, TResVar& ADest, TResVar ALeft, TResVar ARight, EZaroEvalFlags AFlags,
               int32_t& AOffset, const TDocPos* APos) override;

 protected:
  // The text of the signature without any suffix.
  std::string MethodText() const;
  TZaroType* CreateSame() const override;
  // Copies the parameter records of ASource into a list of its own.
  void TakeParamsFrom(const TZaroType_Method* ASource);
  // The constant of the overload of ARight's set whose signature is this
  // type's; nil when ARight is no set or has none.
  TZaroGlobalVar* ExactOverload(const TZaroGlobalVar* ARight) const;
  TZaroType* ExactOverloadType(TZaroType* ARight) const;

  PZaroParameterList FParams;
  bool FFreeParams = false;

 private:
  mutable int64_t FMethodSize = 0;
};

// Whether the untyped parameter of a raw-buffer routine refuses a value of
// type Value: one that holds references (a string, a dynamic array, a
// Variant, a record or static array with such parts).  A set is zeroed but
// holds none, so a record or array that needs finalization for its sets
// alone is taken.
bool RefusedAsRawBuffer(const TZaroType* Value);

class TZaroType_MethodOfObject : public TZaroType_Method {
  VANTREL_ZARO_DECL_CLASS(TZaroType_MethodOfObject, TZaroType_Method)

 public:
  TZaroType_MethodOfObject(TZaroCompilerBase* ACompiler, PZaroParameterList AParams, TZaroType* ARes,
                           std::string_view AName, const TDocPos* ADocPos);
  TZaroType_MethodOfObject(TZaroCompilerBase* ACompiler, std::span<TZaroType* const> AParams,
                           std::span<const EZaroParameterType> AParTypes,
                           std::span<TZaroGlobalVar* const> AParDefaults, TZaroType* ARes, std::string_view AName,
                           const TDocPos* ADocPos);
  explicit TZaroType_MethodOfObject(const TZaroType_Method* AMethod);

  // The compiler's global type "TMethod"; nil without one.
  TZaroType* MethodRecord() const { return FMethodRecord; }

  int64_t GetSize() const override;
  int64_t GetParamSize() const override;
  std::string GetAsString() const override;
  bool Equals(const TZaroType* AOther, bool AContextOnly) const override;
  std::string VarToStringBody(TZaroType_OverloadedMethod* AToStr) const override;
  bool IsMethodOfObject() const override { return true; }

  using TZaroType_Method::NewGlobalVar;
  // A native method constant of 16 bytes holding AMethod.
  virtual TZaroGlobalVar* NewGlobalVar(const TMethod& AMethod, std::string_view AName, const TDocPos* ADocPos);

  using TZaroType_Method::Eval;
  using TZaroType_Method::EvalRes;
  TZaroType* EvalRes(EOperator Op, TZaroType* ARight, EZaroEvalFlags AFlags) override;
  TZaroGlobalVar* EvalConst(EOperator Op, TZaroGlobalVar* ALeft, TZaroGlobalVar* ARight,
                            EZaroEvalFlags AFlags) override;
  TResVar Eval(EOperator Op, TResVar& ADest, TResVar ALeft, TResVar ARight, EZaroEvalFlags AFlags,
               int32_t& AOffset, const TDocPos* APos) override;

 protected:
  TZaroType* CreateSame() const override;
  void LookupMethodRecord();

  TZaroType* FMethodRecord = nullptr;
};

class TZaroType_MethodOfType : public TZaroType_MethodOfObject {
  VANTREL_ZARO_DECL_CLASS(TZaroType_MethodOfType, TZaroType_MethodOfObject)

 public:
  // Self passed as zrtVar.
  TZaroType_MethodOfType(TZaroCompilerBase* ACompiler, TZaroType* AObjType, PZaroParameterList AParams,
                         TZaroType* ARes, std::string_view AName, const TDocPos* ADocPos);
  // From a method's signature; Self passed as zrtNormal.
  TZaroType_MethodOfType(const TZaroType_Method* AMethod, TZaroType* AObjType);

  TZaroType* ObjectType = nullptr;
  EZaroParameterType SelfParam = zrtNormal;

  std::string GetAsString() const override;
  TZaroType* CreateCopy(bool ADeepCopy) const override;
  bool Equals(const TZaroType* AOther, bool AContextOnly) const override;
  bool EqualParams(const TZaroType_Method* AOther, bool AContextOnly, bool AIgnoreDefault) const override;

 protected:
  TZaroType* CreateSame() const override;
};

}  // namespace vantrel
