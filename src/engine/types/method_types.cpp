/*
 * Builds, compares, copies and evaluates the signature types of routines. Evaluation first
 * replaces an overload set on the right with the member whose signature matches, then applies the
 * operator. An object-bound method can also be computed as the compiler's TMethod record, with the
 * plain signature rules as the fallback. Shallow copies share one parameter list and deep copies
 * get their own. Subclasses take part through the virtual CreateSame, EqualParams and Equals,
 * which the base code calls.
 */
#include "engine/types/method_types.h"

#include <cstring>
#include <memory>

#include "engine/base/exceptions.h"
#include "engine/types/array_types.h"
#include "engine/types/compiler_base.h"
#include "engine/types/overloads.h"
#include "engine/types/pointer_type.h"
#include "engine/types/record_types.h"

namespace vantrel {

namespace {

// Two different default objects match in a strict comparison only when both are constant globals
// with the same text, so defaults 1 and 2 differ. In a context comparison it is enough that both
// sides have a default or both lack one.
bool DefaultsMatch(const TZaroVar* A, const TZaroVar* B, bool AContextOnly, bool AIgnoreDefault) {
  if (AIgnoreDefault) return true;
  if (!AContextOnly && A != nullptr && B != nullptr && A != B) {
    auto* ga = DeclAs<TZaroGlobalVar>(A);
    auto* gb = DeclAs<TZaroGlobalVar>(B);
    if (ga == nullptr || gb == nullptr || !ga->GetConstant() || !gb->GetConstant()) return false;
    return ga->GetAsString() == gb->GetAsString();
  }
  return (A != nullptr) == (B != nullptr);
}

// Two untyped parameters match through the pointer test. An untyped A never matches a typed B.
bool TypesMatch(const TZaroType* A, const TZaroType* B) {
  return A == B || (A != nullptr && A->Equals(B, false));
}

}  // namespace

// ---------------------------------------------------------------------------
// TZaroType_Method

TZaroType_Method::TZaroType_Method(TZaroCompilerBase* ACompiler, PZaroParameterList AParams, TZaroType* ARes,
                                   std::string_view AName, const TDocPos* ADocPos)
    : TZaroType(ltPointer, ACompiler, AName, ADocPos), Res(ARes) {
  // Records whether the list is made here. A list passed in stays shared with its other holders,
  // so a later change to it shows in all of them.
  FFreeParams = AParams == nullptr;
  FParams = AParams ? std::move(AParams) : std::make_shared<TParameterList>();
}

TZaroType_Method::TZaroType_Method(TZaroCompilerBase* ACompiler, std::span<TZaroType* const> AParams,
                                   std::span<const EZaroParameterType> AParTypes,
                                   std::span<TZaroGlobalVar* const> AParDefaults, TZaroType* ARes,
                                   std::string_view AName, const TDocPos* ADocPos)
    : TZaroType_Method(ACompiler, PZaroParameterList(), ARes, AName, ADocPos) {
  // The delegated constructor has already made an empty list for this type alone, so filling it
  // touches no other type. Lengths 2, 2, 1 are refused before the loop could index past the
  // shortest array.
  if (AParams.size() != AParTypes.size() || AParams.size() != AParDefaults.size()) {
    std::string lens = FormatText("%d, %d, %d", {static_cast<int64_t>(AParams.size()),
                                                 static_cast<int64_t>(AParTypes.size()),
                                                 static_cast<int64_t>(AParDefaults.size())});
    ZaroExceptionFmt("Length of arrays (%s) don't match", {lens});
  }
  for (std::size_t i = 0; i < AParams.size(); ++i) FParams->push_back({AParTypes[i], AParams[i], AParDefaults[i]});
}

// The null list passed on makes the delegated constructor allocate a fresh one, and the records
// are then assigned into it. Later additions to either signature therefore leave the other alone,
// although the parameter types and defaults they point to are still shared.
TZaroType_Method::TZaroType_Method(const TZaroType_Method* AMethod)
    : TZaroType_Method(AMethod->Compiler(), PZaroParameterList(), AMethod->Res, AMethod->Name(),
                       &AMethod->_DocPos) {
  *FParams = AMethod->Params();
  ImplicitParams = AMethod->ImplicitParams;
  RawBuffer = AMethod->RawBuffer;
  TypeId = AMethod->TypeId;
  TZaroType::SetBaseType(AMethod->BaseType());
  InheritManagedDecls(const_cast<TZaroType_Method*>(AMethod), false);
}

void TZaroType_Method::SetBaseType(EZaroBaseType ABaseType) { TZaroType::SetBaseType(ABaseType); }

int64_t TZaroType_Method::GetSize() const {
  // Zero means not looked up yet. The size is taken from the ltImportedMethod entry whatever the
  // base type is, so script, imported and pointer forms of a signature report the same size.
  if (FMethodSize == 0) FMethodSize = ZaroTypeSize[ltImportedMethod];
  return FMethodSize;
}

// Angle brackets mark var and out parameters and square brackets mark a default. A function with a
// var Integer and a defaulted Integer that returns String reads
// "function(<Integer>,[Integer]):String", given types that print under those names.
std::string TZaroType_Method::MethodText() const {
  std::string s = Res ? "function(" : "procedure(";
  bool first = true;
  for (const TZaroParameter& p : *FParams) {
    if (!first) s += ',';
    first = false;
    bool byRef = p.ParType == zrtVar || p.ParType == zrtOut;
    if (byRef) s += '<';
    if (p.Default) s += '[';
    s += p.VarType ? p.VarType->GetAsString() : std::string("*unknown*");
    if (p.Default) s += ']';
    if (byRef) s += '>';
  }
  s += ')';
  if (Res) s += ":" + Res->GetAsString();
  return s;
}

std::string TZaroType_Method::GetAsString() const {
  if (FAsString.empty()) FAsString = MethodText();
  return FAsString;
}

// A by-reference parameter and the result each take 8 bytes, a by-value parameter takes its type's
// size, and no rounding is added. One by-reference parameter, one 4-byte value and a result give 8
// + 4 + 8 = 20.
int64_t TZaroType_Method::GetParamSize() const {
  int64_t n = 0;
  for (const TZaroParameter& p : *FParams) {
    if (IsByRefParameter(p.ParType))
      n += 8;
    else if (p.VarType)
      n += p.VarType->GetSize();
  }
  if (Res) n += 8;
  return n;
}

// By-reference parameters are left out because the callee works on the caller's variable.
bool TZaroType_Method::GetParamInitialization() const {
  for (const TZaroParameter& p : *FParams)
    if ((p.ParType == zrtNormal || p.ParType == zrtConst) && p.VarType && p.VarType->GetInitialization())
      return true;
  return false;
}

// Handing over FParams itself is what makes a plain copy shallow. Each subclass overrides this so
// that CreateCopy produces an object of the same class.
TZaroType* TZaroType_Method::CreateSame() const {
  return new TZaroType_Method(Compiler(), FParams, Res, Name(), &_DocPos);
}

// Replaces the shared pointer instead of writing through it, so the other holders of the former
// list keep their records.
void TZaroType_Method::TakeParamsFrom(const TZaroType_Method* ASource) {
  FParams = std::make_shared<TParameterList>(ASource->Params());
  FFreeParams = true;
}

TZaroType* TZaroType_Method::CreateCopy(bool ADeepCopy) const {
  // CreateSame is virtual, and its overrides all return a TZaroType_Method or a subclass, which is
  // what makes this cast valid.
  auto* c = static_cast<TZaroType_Method*>(CreateSame());
  if (ADeepCopy) c->TakeParamsFrom(this);
  c->ImplicitParams = ImplicitParams;
  LinkCopy(c, ADeepCopy);
  c->SetBaseType(BaseType());
  return c;
}

// Compares result, count, types and defaults, and the passing kinds too when the comparison is
// strict. A context comparison leaves out the implicit parameters of each side: three parameters
// with one implicit match two with none, while the strict form fails on 3 against 2.
bool TZaroType_Method::EqualParams(const TZaroType_Method* AOther, bool AContextOnly, bool AIgnoreDefault) const {
  if (AOther == nullptr) return false;
  // Two procedures pass through the pointer test, both results being null. A procedure never
  // matches a function.
  if (!(Res == AOther->Res || (Res != nullptr && Res->Equals(AOther->Res, false)))) return false;
  int32_t skipA = AContextOnly ? ImplicitParams : 0;
  int32_t skipB = AContextOnly ? AOther->ImplicitParams : 0;
  int32_t n = static_cast<int32_t>(FParams->size()) - skipA;
  if (n != static_cast<int32_t>(AOther->FParams->size()) - skipB) return false;
  for (int32_t i = 0; i < n; ++i) {
    // The index is shifted separately for each side because their implicit counts can differ. With
    // skipA = 1 and skipB = 0, the first round compares parameter 1 of this type with parameter 0
    // of the other.
    const TZaroParameter& a = (*FParams)[static_cast<std::size_t>(i + skipA)];
    const TZaroParameter& b = (*AOther->FParams)[static_cast<std::size_t>(i + skipB)];
    if (!AContextOnly && a.ParType != b.ParType) return false;
    if (!TypesMatch(a.VarType, b.VarType)) return false;
    if (!DefaultsMatch(a.Default, b.Default, AContextOnly, AIgnoreDefault)) return false;
  }
  return true;
}

bool TZaroType_Method::Equals(const TZaroType* AOther, bool AContextOnly) const {
  // GetSize is virtual and 8 bytes larger for an object-bound method, so this test also keeps a
  // plain routine from equalling one.
  if (AOther == nullptr || AOther->TypeId != TypeId || AOther->GetSize() != GetSize()) return false;
  auto* m = DeclAs<TZaroType_Method>(AOther);
  // The context flag is passed as AIgnoreDefault, not as AContextOnly. Implicit parameters and
  // passing kinds are thus compared even in a context comparison, and only defaults are waived.
  if (m == nullptr || !EqualParams(m, false, AContextOnly)) return false;
  // A declared procedural type keeps ltPointer while a routine constant has a script or imported
  // base type, so the two can be equal in context but not strictly.
  return AContextOnly || BaseType() == AOther->BaseType();
}

// Produces the body of a script function as source text. The signature goes inside a quoted
// literal, so its quotes must be doubled or the literal would end early.
std::string TZaroType_Method::VarToStringBody(TZaroType_OverloadedMethod*) const {
  return "begin Result := '" + QuotedLiteralText(GetAsString()) + " (' + ToString(Pointer(Param0)) + ')'; end;";
}

// Only a by-reference parameter may be untyped, since a by-value one would have no size to pass.
// The record goes into the list shared with shallow copies, so their signatures grow as well.
void TZaroType_Method::AddParam(const TZaroParameter& AParam) {
  if (AParam.VarType == nullptr && (AParam.ParType == zrtNormal || AParam.ParType == zrtConst))
    ZaroException("It's impossible!");
  FParams->push_back(AParam);
}

// Leaves a constant that already has the wanted base type alone, so repeated calls add no further
// types. Otherwise the change is made on a copy, because setting the base type on this object
// would alter the declared type and everything else that uses it.
void TZaroType_Method::SetImported(TZaroGlobalVar* AVar, bool AIsImported) {
  EZaroBaseType wanted = AIsImported ? ltImportedMethod : ltScriptMethod;
  if (AVar == nullptr || AVar->GetBaseType() == wanted) return;
  TZaroType* c = CreateCopy(false);
  c->SetBaseType(wanted);
  // The variable must take the type returned here, not the one passed in, so the result replaces
  // c. Without a compiler the copy is used unregistered.
  if (Compiler() != nullptr) c = Compiler()->AddManagedType(c);
  AVar->VarType = c;
}

TZaroGlobalVar* TZaroType_Method::NewGlobalVar(void* APtr, std::string_view AName, const TDocPos* ADocPos) {
  TZaroGlobalVar* v = NewGlobalVarP(nullptr, AName, ADocPos);
  SetImported(v, true);
  // Copies the pointer value itself, not the bytes it points to, so the constant's storage holds
  // the routine's address.
  std::memcpy(v->Ptr(), &APtr, 8);
  return v;
}

// Works like the native form, but the 8 bytes stored are a code position and the constant gets
// ltScriptMethod. The base type is what tells the two kinds of value apart.
TZaroGlobalVar* TZaroType_Method::NewGlobalVar(uint64_t ACodePos, std::string_view AName, const TDocPos* ADocPos) {
  TZaroGlobalVar* v = NewGlobalVarP(nullptr, AName, ADocPos);
  SetImported(v, false);
  std::memcpy(v->Ptr(), &ACodePos, 8);
  return v;
}

TZaroGlobalVar* TZaroType_Method::ExactOverload(const TZaroGlobalVar* ARight) const {
  if (ARight == nullptr) return nullptr;
  auto* set = DeclAs<TZaroType_OverloadedMethod>(ARight->VarType);
  return set ? set->GetMethod(this) : nullptr;
}

// Unlike ExactOverload, this hands ARight back unchanged when it is no set or has no matching
// member, so callers can go on with the result directly.
TZaroType* TZaroType_Method::ExactOverloadType(TZaroType* ARight) const {
  if (auto* set = DeclAs<TZaroType_OverloadedMethod>(ARight)) {
    if (TZaroGlobalVar* m = set->GetMethod(this)) return m->VarType;
  }
  return ARight;
}

// Looks through records and static arrays to the parts they hold. A record with an Integer and a
// static array of strings is refused: the field leads to the array, the array to its string
// element, and that needs finalization and is no container. A type that needs no finalization is
// accepted at once.
bool RefusedAsRawBuffer(const TZaroType* Value) {
  if (Value == nullptr || !Value->GetFinalization()) return false;
  if (const auto* rec = DeclAs<TZaroType_Record>(Value); rec != nullptr) {
    // A record can need finalization without holding references, so its own flag is not enough and
    // each field decides for itself.
    for (int32_t i = 0; i < rec->FieldMap().Count(); ++i)
      if (RefusedAsRawBuffer(rec->FieldMap().FieldAt(i).FieldType)) return true;
    return false;
  }
  // Only static arrays are judged by their elements. A dynamic array is itself a reference, so it
  // falls through to the refusal below, even with plain integers as elements.
  if (Value->BaseType() == ltStaticArray)
    if (const auto* arr = DeclAs<TZaroType_DynArray>(Value); arr != nullptr)
      return RefusedAsRawBuffer(arr->ElementType());
  return true;
}

// Returns quietly unless the value is a raw-buffer routine and this type lacks the mark. It must
// be given the type of the chosen overload, because an overload set is not judged here.
void TZaroType_Method::RefuseRawBufferRoutine(const TZaroType* AValue, const TDocPos* APos) const {
  const auto* m = DeclAs<TZaroType_Method>(AValue);
  if (m == nullptr || !m->RawBuffer || RawBuffer) return;
  const std::string msg = FormatText(
      "A routine with a buffer of raw bytes cannot be a value of type \"%s\", whose calls could pass it a "
      "variable that holds references (call the routine by its own name)",
      {Name().empty() ? TypeNameOf(this) : Name()});
  if (APos != nullptr) ZaroException(msg, *APos);
  ZaroException(msg);
}

TZaroType* TZaroType_Method::EvalRes(EOperator Op, TZaroType* ARight, EZaroEvalFlags AFlags) {
  ARight = ExactOverloadType(ARight);
  if (Op == op_Assign && ARight != nullptr) {
    if (DeclAs<TZaroType_Method>(ARight) != nullptr) {
      // A target with base type ltPointer takes script and imported routines alike. A target that
      // is already one of these takes only its own kind. Equals is virtual, so an object-bound
      // target still demands an object-bound value.
      if (Equals(ARight, true) && (BaseType() == ltPointer || BaseType() == ARight->BaseType())) return this;
      return nullptr;
    }
    // An untyped pointer may be assigned to a routine variable, but a typed one gives null,
    // meaning no result type.
    if (auto* p = DeclAs<TZaroType_Pointer>(ARight)) return p->HasType() ? nullptr : this;
  }
  return TZaroType::EvalRes(Op, ARight, AFlags);
}

TZaroGlobalVar* TZaroType_Method::EvalConst(EOperator Op, TZaroGlobalVar* ALeft, TZaroGlobalVar* ARight,
                                            EZaroEvalFlags AFlags) {
  if (TZaroGlobalVar* m = ExactOverload(ARight)) ARight = m;
  return TZaroType::EvalConst(Op, ALeft, ARight, AFlags);
}

TResVar TZaroType_Method::Eval(EOperator Op, TResVar& ADest, TResVar ALeft, TResVar ARight, EZaroEvalFlags AFlags,
                               int32_t& AOffset, const TDocPos* APos) {
  // The set has to be resolved before the raw-buffer check, which looks at the type of the chosen
  // member. If no signature matches, the set itself goes on to the base evaluation.
  if (auto* set = DeclAs<TZaroType_OverloadedMethod>(ARight.VarType)) {
    if (TZaroGlobalVar* m = set->GetMethod(this)) ARight = TResVar::New(m);
  }
  if (Op == op_Assign) RefuseRawBufferRoutine(ARight.VarType, APos);
  return TZaroType::Eval(Op, ADest, ALeft, ARight, AFlags, AOffset, APos);
}

// ---------------------------------------------------------------------------
// TZaroType_MethodOfObject

TZaroType_MethodOfObject::TZaroType_MethodOfObject(TZaroCompilerBase* ACompiler, PZaroParameterList AParams,
                                                   TZaroType* ARes, std::string_view AName,
                                                   const TDocPos* ADocPos)
    : TZaroType_Method(ACompiler, std::move(AParams), ARes, AName, ADocPos) {
  LookupMethodRecord();
}

TZaroType_MethodOfObject::TZaroType_MethodOfObject(TZaroCompilerBase* ACompiler,
                                                   std::span<TZaroType* const> AParams,
                                                   std::span<const EZaroParameterType> AParTypes,
                                                   std::span<TZaroGlobalVar* const> AParDefaults, TZaroType* ARes,
                                                   std::string_view AName, const TDocPos* ADocPos)
    : TZaroType_Method(ACompiler, AParams, AParTypes, AParDefaults, ARes, AName, ADocPos) {
  LookupMethodRecord();
}

TZaroType_MethodOfObject::TZaroType_MethodOfObject(const TZaroType_Method* AMethod) : TZaroType_Method(AMethod) {
  LookupMethodRecord();
}

// Runs after the base constructor because it needs the compiler. When the result is null, the
// evaluation methods below use only the plain signature rules.
void TZaroType_MethodOfObject::LookupMethodRecord() {
  FMethodRecord = Compiler() ? Compiler()->GetGlobalType("TMethod") : nullptr;
}

TZaroType* TZaroType_MethodOfObject::CreateSame() const {
  return new TZaroType_MethodOfObject(Compiler(), FParams, Res, Name(), &_DocPos);
}

// The extra 8 bytes hold the Data pointer that follows Code in TMethod.
int64_t TZaroType_MethodOfObject::GetSize() const { return TZaroType_Method::GetSize() + 8; }

// A bound call needs one more 8-byte slot than the plain signature, so the 20 bytes of a plain
// routine become 28 here.
int64_t TZaroType_MethodOfObject::GetParamSize() const { return TZaroType_Method::GetParamSize() + 8; }

std::string TZaroType_MethodOfObject::GetAsString() const { return TZaroType_Method::GetAsString() + " of object"; }

bool TZaroType_MethodOfObject::Equals(const TZaroType* AOther, bool AContextOnly) const {
  return DeclAs<TZaroType_MethodOfObject>(AOther) != nullptr &&
         TZaroType_Method::Equals(AOther, AContextOnly);
}

std::string TZaroType_MethodOfObject::VarToStringBody(TZaroType_OverloadedMethod*) const {
  return "begin Result := '" + QuotedLiteralText(GetAsString()) + " ' + ToString(TMethod(Param0)); end;";
}

TZaroGlobalVar* TZaroType_MethodOfObject::NewGlobalVar(const TMethod& AMethod, std::string_view AName,
                                                       const TDocPos* ADocPos) {
  // The base call types the constant as imported and stores a null address. The copy below then
  // overwrites it with both Code and Data.
  TZaroGlobalVar* v = TZaroType_Method::NewGlobalVar(static_cast<void*>(nullptr), AName, ADocPos);
  std::memcpy(v->Ptr(), &AMethod, sizeof(TMethod));
  return v;
}

TZaroType* TZaroType_MethodOfObject::EvalRes(EOperator Op, TZaroType* ARight, EZaroEvalFlags AFlags) {
  ARight = ExactOverloadType(ARight);
  // Comparison and assignment depend on the signature, which the TMethod record does not know, so
  // they stay with the method rules.
  if (IsComparisonOp(Op) || Op == op_Assign || FMethodRecord == nullptr)
    return TZaroType_Method::EvalRes(Op, ARight, AFlags);
  TZaroType* r = FMethodRecord->EvalRes(Op, CompatibleWith(ARight) ? FMethodRecord : ARight, AFlags);
  // A result of the record type is reported as this type again, so the signature is not lost to
  // the expression around it.
  return r == FMethodRecord ? this : r;
}

TZaroGlobalVar* TZaroType_MethodOfObject::EvalConst(EOperator Op, TZaroGlobalVar* ALeft, TZaroGlobalVar* ARight,
                                                    EZaroEvalFlags AFlags) {
  // ALeft is treated as a TMethod record from here on. The paths that fall back to the method
  // rules set its type to this one again first.
  TVarTypeGuard leftType(FMethodRecord ? ALeft : nullptr, FMethodRecord);
  std::unique_ptr<TZaroGlobalVar> bound;
  if (ARight != nullptr) {
    if (auto* set = DeclAs<TZaroType_OverloadedMethod>(ARight->VarType)) {
      // Indexing the set, instead of taking its member directly, gives a constant that can be
      // bound to the object the set came from. Such a copy has to be released when this call ends,
      // but a constant listed in the set must not be, hence the membership test.
      int32_t idx = set->GetMethodIndex(this);
      if (idx >= 0 && Compiler() != nullptr) {
        TZaroGlobalVar* r = set->EvalConst(op_Index, ARight, Compiler()->GetConstant(idx, ltInt64, false, true),
                                           EZaroEvalFlags{});
        // A bound copy belongs to this call; a member itself to the set.
        if (r != nullptr && set->IndexOfMember(r) < 0) bound.reset(r);
        ARight = r;
      }
    }
  }
  if (IsComparisonOp(Op) || FMethodRecord == nullptr || ARight == nullptr) {
    TVarTypeGuard back(ALeft, this);
    return TZaroType_Method::EvalConst(Op, ALeft, ARight, AFlags);
  }
  try {
    // Declared inside the try block so that the retyping of ARight has ended before the fallback
    // below looks at it.
    TVarTypeGuard rightType(CompatibleWith(ARight->VarType) ? ARight : nullptr, FMethodRecord);
    return FMethodRecord->EvalConst(Op, ALeft, ARight, AFlags);
  } catch (const zrException&) {
  }
  // Reached when the record cannot perform the operation. Only zrException leads here, and other
  // exceptions pass through to the caller.
  TVarTypeGuard back(ALeft, this);
  return TZaroType_Method::EvalConst(Op, ALeft, ARight, AFlags);
}

TResVar TZaroType_MethodOfObject::Eval(EOperator Op, TResVar& ADest, TResVar ALeft, TResVar ARight,
                                       EZaroEvalFlags AFlags, int32_t& AOffset, const TDocPos* APos) {
  if (auto* set = DeclAs<TZaroType_OverloadedMethod>(ARight.VarType)) {
    int32_t idx = set->GetMethodIndex(this);
    if (idx >= 0 && Compiler() != nullptr) {
      // The member is selected into a scratch destination, so ADest is still unused when the real
      // operation starts.
      TResVar dest = NULLRESVAR;
      ARight = set->Eval(op_Index, dest, ARight, TResVar::New(Compiler()->GetConstant(idx, ltInt64, false, true)),
                         EZaroEvalFlags{}, AOffset, APos);
    }
  }
  // An assignment may be completed by the record's Eval below, which knows nothing of this
  // signature, so the check cannot be left to the base Eval.
  if (Op == op_Assign) RefuseRawBufferRoutine(ARight.VarType, APos);
  if (IsComparisonOp(Op) || FMethodRecord == nullptr)
    return TZaroType_Method::Eval(Op, ADest, ALeft, ARight, AFlags, AOffset, APos);
  // Only these copies are retyped. ALeft and ARight keep their method types for the fallback after
  // the catch.
  TResVar left = ALeft;
  left.VarType = FMethodRecord;
  TResVar right = ARight;
  if (CompatibleWith(right.VarType)) right.VarType = FMethodRecord;
  try {
    TResVar r = FMethodRecord->Eval(Op, ADest, left, right, AFlags, AOffset, APos);
    if (r.VarType == FMethodRecord) r.VarType = this;
    return r;
  } catch (const zrException&) {
  }
  return TZaroType_Method::Eval(Op, ADest, ALeft, ARight, AFlags, AOffset, APos);
}

// ---------------------------------------------------------------------------
// TZaroType_MethodOfType

TZaroType_MethodOfType::TZaroType_MethodOfType(TZaroCompilerBase* ACompiler, TZaroType* AObjType,
                                               PZaroParameterList AParams, TZaroType* ARes, std::string_view AName,
                                               const TDocPos* ADocPos)
    : TZaroType_MethodOfObject(ACompiler, std::move(AParams), ARes, AName, ADocPos),
      ObjectType(AObjType),
      SelfParam(zrtVar) {}

// Builds on a method's signature, with its own copy of the parameter records, and passes Self by
// value where the list form passes it as var.
TZaroType_MethodOfType::TZaroType_MethodOfType(const TZaroType_Method* AMethod, TZaroType* AObjType)
    : TZaroType_MethodOfObject(AMethod), ObjectType(AObjType), SelfParam(zrtNormal) {}

TZaroType* TZaroType_MethodOfType::CreateSame() const {
  auto* c = new TZaroType_MethodOfType(Compiler(), ObjectType, FParams, Res, Name(), &_DocPos);
  // The constructor used above sets zrtVar, so without this line a copy of a by-value type would
  // change how Self is passed and no longer equal its source.
  c->SelfParam = SelfParam;
  return c;
}

TZaroType* TZaroType_MethodOfType::CreateCopy(bool ADeepCopy) const { return TZaroType_Method::CreateCopy(ADeepCopy); }

std::string TZaroType_MethodOfType::GetAsString() const {
  return "(" + TypeNameOf(ObjectType) + ")." + TZaroType_MethodOfObject::GetAsString();
}

// The passing kind of Self must agree even in a context comparison. The object types may be
// different objects as long as they are equal under the same flag.
bool TZaroType_MethodOfType::Equals(const TZaroType* AOther, bool AContextOnly) const {
  auto* o = DeclAs<TZaroType_MethodOfType>(AOther);
  if (o == nullptr || o->SelfParam != SelfParam) return false;
  if (!(ObjectType == o->ObjectType || (ObjectType != nullptr && ObjectType->Equals(o->ObjectType, AContextOnly))))
    return false;
  return TZaroType_MethodOfObject::Equals(AOther, AContextOnly);
}

bool TZaroType_MethodOfType::EqualParams(const TZaroType_Method* AOther, bool AContextOnly,
                                         bool AIgnoreDefault) const {
  if (!TZaroType_Method::EqualParams(AOther, AContextOnly, AIgnoreDefault)) return false;
  // Self is compared only in strict mode and only if the other side also has an object type, so a
  // plain signature can still match on its parameters alone.
  if (!AContextOnly) {
    if (auto* o = DeclAs<TZaroType_MethodOfType>(AOther)) return o->SelfParam == SelfParam;
  }
  return true;
}

}  // namespace vantrel
