/*
 * Supplies the default behaviour of types: size, ordinal form, equality, bounds, text, members and
 * the table of base types. Answers that cost something are computed on first use and kept in the
 * type until ClearCache forgets them. Most questions reduce to the base type, and GetBaseIntType
 * decides whether a type counts as ordinal, which reading a value as an integer and making its
 * bounds both rely on. Assignment and member questions go through EvalRes, so a type that changes
 * its operator rules changes those answers too. The types at the end stand for a type used as a
 * value and look names up in the type they refer to.
 */
#include "engine/types/type_base.h"

#include <cstring>
#include <memory>

#include "engine/base/exceptions.h"
#include "engine/base/tokens.h"
#include "engine/eval/eval_grid.h"
#include "engine/types/compiler_base.h"
#include "engine/types/ordinal_types.h"
#include "engine/types/pointer_type.h"
#include "engine/types/scalar_types.h"
#include "engine/types/string_types.h"
#include "engine/types/variables.h"
#include "rtl/charset.h"
#include "rtl/strings.h"

namespace vantrel {

std::string TypeNameOf(const TZaroType* AType) { return AType ? AType->GetAsString() : std::string("Unknown"); }
std::string OperatorNameOf(EOperator Op) { return ZaroOperatorToString(Op); }

// Only the left type decides what a compound division means: a Double left side gives op_Divide,
// an Int32 one gives op_DIV, and so does a nil type. Operators that are not compound assignments
// give op_Unknown.
EOperator RESOLVECOMPOUNDOP(EOperator Op, const TZaroType* ALeftType) {
  switch (Op) {
    case op_AssignDiv: {
      EZaroBaseType b = ALeftType ? ALeftType->BaseType() : ltUnknown;
      return (b == ltCurrency || b == ltSingle || b == ltDouble || b == ltExtended) ? op_Divide : op_DIV;
    }
    case op_AssignMinus: return op_Minus;
    case op_AssignMul: return op_Multiply;
    case op_AssignPlus: return op_Plus;
    default: return op_Unknown;
  }
}

// ---------------------------------------------------------------------------
// TZaroType

TZaroType::TZaroType(EZaroBaseType ABaseType, TZaroCompilerBase* ACompiler, std::string_view AName,
                     const TDocPos* ADocPos)
    : TZaroManagingDeclaration(AName, ADocPos, nullptr), FBaseType(ABaseType), FCompiler(ACompiler) {
  TypeId = -1;
  FStatic = false;
  // Sets the empty marks that GetSize, VarLo, VarHi and GetAsString test before they compute
  // anything.
  TZaroType::ClearCache();
}

TZaroType::~TZaroType() {
  if (FreeDecls && ManagedDeclarations() != nullptr) ManagedDeclarations()->Clear();
}

// A named member must be a TZaroGlobalVar. The duplicate test uses HasChild, which also asks the
// type's dot operator, so a member cannot take a name the type already resolves that way. Unnamed
// declarations skip both tests.
int32_t TZaroType::addSubDeclaration(TZaroDeclaration* ADecl) {
  if (ADecl != nullptr && !ADecl->Name().empty()) {
    if (DeclAs<TZaroGlobalVar>(ADecl) == nullptr) ZaroException("It's impossible!");
    if (HasChild(ADecl->Name())) ZaroExceptionFmt("Duplicate declaration \"%s\"", {ADecl->Name()});
  }
  return TZaroManagingDeclaration::addSubDeclaration(ADecl);
}

EZaroBaseType TZaroType::GetEvalRes(EOperator Op, EZaroBaseType ALeft, EZaroBaseType ARight) const {
  return GETEVALRES(Op, ALeft, ARight);
}

TZaroEvalProc TZaroType::GetEvalProc(EOperator Op, EZaroBaseType ALeft, EZaroBaseType ARight) const {
  return GETEVALPROC(Op, ALeft, ARight);
}

void TZaroType::SetBaseType(EZaroBaseType ABaseType) { FBaseType = ABaseType; }

// Booleans, characters and enumerations are mapped to an integer type by their size. ltUnknown
// means not ordinal, and IsOrdinal, VarToInt, VarLo and VarHi depend on that meaning.
EZaroBaseType TZaroType::GetBaseIntType() const {
  switch (FBaseType) {
    case ltUInt8: case ltInt8: case ltUInt16: case ltInt16:
    case ltUInt32: case ltInt32: case ltUInt64: case ltInt64:
      return FBaseType;
    case ltBoolean: case ltByteBool: case ltWordBool: case ltLongBool:
    case ltAnsiChar: case ltWideChar: case ltSmallEnum: case ltLargeEnum:
      return DetermineIntTypeBySize(static_cast<int32_t>(GetSize()), false);
    default:
      return ltUnknown;
  }
}

int64_t TZaroType::GetPadding() const { return 0; }

int64_t TZaroType::GetSize() const {
  // 0 means not yet computed, so a base type whose table size is 0 is stored as -1; otherwise the
  // table would be read again on each call.
  if (FSize == 0) {
    FSize = ZaroTypeSize[FBaseType];
    if (FSize == 0) FSize = -1;
  }
  return FSize;
}

bool TZaroType::GetInitialization() const {
  if (FInit == bUnknown) {
    switch (FBaseType) {
      case ltAnsiString: case ltWideString: case ltUnicodeString: case ltVariant:
      case ltSmallSet: case ltLargeSet: case ltRecord: case ltUnion:
      case ltDynArray: case ltStaticArray:
        FInit = bTrue;
        break;
      default:
        FInit = bFalse;
    }
  }
  // The need for initialization is cached, but the size is asked for each time: a type whose size
  // is 0 or -1 has nothing to initialize.
  return FInit == bTrue && GetSize() > 0;
}

// Sets have to be initialized but hold nothing to release, so they are the exception here.
bool TZaroType::GetFinalization() const {
  return FBaseType != ltSmallSet && FBaseType != ltLargeSet && GetInitialization();
}

std::string TZaroType::GetAsString() const {
  if (FAsString.empty()) FAsString = ZaroTypeToString(FBaseType);
  return FAsString;
}

TZaroType* TZaroType::CreateSame() const { return new TZaroType(FBaseType, FCompiler, Name(), &_DocPos); }

// Equals rejects types with different TypeIds, so the copy must take over the id to count as equal
// to its source.
void TZaroType::LinkCopy(TZaroType* ACopy, bool ADeepCopy) const {
  ACopy->InheritManagedDecls(const_cast<TZaroType*>(this), !ADeepCopy);
  ACopy->TypeId = TypeId;
}

TZaroType* TZaroType::CreateCopy(bool ADeepCopy) const {
  TZaroType* c = CreateSame();
  LinkCopy(c, ADeepCopy);
  return c;
}

// The cheap tests come first and the texts last. AContextOnly leaves out only the class test;
// TypeId, base type, size and text must still agree.
bool TZaroType::Equals(const TZaroType* AOther, bool AContextOnly) const {
  if (AOther == this) return true;
  if (AOther == nullptr) return false;
  if (TypeId != AOther->TypeId) return false;
  if (!AContextOnly && GetClass() != AOther->GetClass()) return false;
  if (FBaseType != AOther->FBaseType) return false;
  if (GetSize() != AOther->GetSize()) return false;
  // Long texts (an array of arrays of ...) are compared where they are
  // kept: temporaries are looked for among every temporary of a frame.
  const std::string* mine = KeptText();
  const std::string* other = mine != nullptr ? AOther->KeptText() : nullptr;
  // The kept texts are compared in place only when both types have one; if either is missing, both
  // texts are fetched as copies below.
  if (other != nullptr) return *mine == *other;
  return GetAsString() == AOther->GetAsString();
}

// This type is the target and AOther the source, so the answer may differ when the two are
// swapped. Any result type for the assignment counts as compatible.
bool TZaroType::CompatibleWith(const TZaroType* AOther) const {
  return const_cast<TZaroType*>(this)->EvalRes(op_Assign, const_cast<TZaroType*>(AOther), EZaroEvalFlags{}) !=
         nullptr;
}

// The bounds are only forgotten, not deleted: VarLo and VarHi have handed them to the compiler.
// The next request makes new ones.
void TZaroType::ClearCache() {
  FSize = 0;
  FLo = nullptr;
  FHi = nullptr;
  FAsString.clear();
}

std::string TZaroType::VarToStringBody(TZaroType_OverloadedMethod*) const { return std::string(); }

std::string TZaroType::VarToString(const void* AValue) const {
  if (AValue != nullptr) {
    // The converter is called in the form of an imported function: an array of parameter addresses
    // and a slot for the result. A base type without a converter, or a nil value, falls through to
    // the type name with the pointer text in parentheses.
    if (TZaroImportedFunc f = ZAROTOSTRARR[FBaseType]) {
      void* params[1] = {const_cast<void*>(AValue)};
      AnsiString s;
      f(params, s.Slot());
      return s.ToStdString();
    }
  }
  return GetAsString() + " (" + PointerToString(static_cast<const void* const*>(AValue)) + ")";
}

// The copy through memcpy lets AValue have any alignment. The width and sign come from the integer
// type: the byte 200 gives 200 as UInt8 but -56 as Int8. A UInt64 above the Int64 range comes back
// negative. A nil address gives 0 and a non-ordinal type -1, both of which are also ordinary
// values, so test IsOrdinal first where that matters.
int64_t TZaroType::VarToInt(const void* AValue) const {
  if (AValue == nullptr) return 0;
  switch (GetBaseIntType()) {
    case ltUInt8: { uint8_t v; std::memcpy(&v, AValue, 1); return v; }
    case ltInt8: { int8_t v; std::memcpy(&v, AValue, 1); return v; }
    case ltUInt16: { uint16_t v; std::memcpy(&v, AValue, 2); return v; }
    case ltInt16: { int16_t v; std::memcpy(&v, AValue, 2); return v; }
    case ltUInt32: { uint32_t v; std::memcpy(&v, AValue, 4); return v; }
    case ltInt32: { int32_t v; std::memcpy(&v, AValue, 4); return v; }
    case ltUInt64: case ltInt64: { int64_t v; std::memcpy(&v, AValue, 8); return v; }
    default: return -1;
  }
}

namespace {

// A bound constant of AType holding the integer limit at ALimit.  It gets
// memory of its own (a copy of the limit), so nothing can ever write into
// the read-only limit tables through it.
TZaroGlobalVar* MakeBound(TZaroType* AType, const void* ALimit) {
  TZaroGlobalVar* c = AType->NewGlobalVarP(nullptr, "", nullptr);
  int64_t size = ZaroTypeSize[AType->GetBaseIntType()];
  // The limit is copied only when there is memory and the type is at least as wide as the integer,
  // so the copy cannot run past the variable.
  if (c->Ptr() != nullptr && AType->GetSize() >= size) std::memcpy(c->Ptr(), ALimit, static_cast<std::size_t>(size));
  return c;
}

}  // namespace

// The bound is made once and then shared by all callers, so it must not be freed by them. Nil
// means there is no compiler to hold it or the type is not ordinal.
TZaroGlobalVar* TZaroType::VarLo(const void*) {
  if (FLo == nullptr && FCompiler != nullptr && GetBaseIntType() != ltUnknown) {
    std::unique_ptr<TZaroGlobalVar> c(MakeBound(this, ZaroTypeLow[GetBaseIntType()]));
    // The smart pointer keeps the constant until the compiler has accepted it: if this call
    // raises, the constant is freed and FLo stays nil, so a later call can try again.
    FCompiler->AddManagedVar(c.get(), false);
    FLo = c.release();
  }
  return FLo;
}

// Follows the same steps as VarLo, with the table of upper limits and its own cached constant.
TZaroGlobalVar* TZaroType::VarHi(const void*) {
  if (FHi == nullptr && FCompiler != nullptr && GetBaseIntType() != ltUnknown) {
    std::unique_ptr<TZaroGlobalVar> c(MakeBound(this, ZaroTypeHigh[GetBaseIntType()]));
    FCompiler->AddManagedVar(c.get(), false);
    FHi = c.release();
  }
  return FHi;
}

// A nil APtr gives the variable memory of its own; any other address is used as its storage, so
// writes through Ptr() reach the caller's memory, which must outlive the variable.
TZaroGlobalVar* TZaroType::NewGlobalVarP(void* APtr, std::string_view AName, const TDocPos* ADocPos) {
  if (APtr == nullptr) return new TZaroGlobalVar(this, true, true, AName, ADocPos, nullptr);
  return new TZaroGlobalVar(this, APtr, false, AName, ADocPos, nullptr);
}

// Forwards to the UTF-16 form, so a type that overrides only that one handles both kinds of text.
// The local w keeps the characters alive during the call.
TZaroGlobalVar* TZaroType::NewGlobalVarStr(std::string_view AStr, std::string_view AName, const TDocPos* ADocPos) {
  std::u16string w = Utf8ToUtf16String(AStr);
  return NewGlobalVarStr(std::u16string_view(w), AName, ADocPos);
}

// Types that cannot be made from text end here, and HasChild catches the exception where it only
// tests a name.
TZaroGlobalVar* TZaroType::NewGlobalVarStr(std::u16string_view, std::string_view, const TDocPos*) {
  ZaroException("It's impossible!");
}

bool TZaroType::CanHaveChild() const {
  // Records and unions answer yes even with an empty member list, so that HasChild goes on to ask
  // their dot operator.
  if (FBaseType == ltRecord || FBaseType == ltUnion) return true;
  // A member list with a source has members that wait for their first look-up.
  const TZaroDeclarationList* members = ManagedDeclarations();
  return members != nullptr && (members->GetCount() > 0 || members->Source() != nullptr);
}

bool TZaroType::IsOrdinal(bool AOrPointer) const {
  return GetBaseIntType() != ltUnknown || (AOrPointer && FBaseType == ltPointer);
}

// Looks among the declared members first and then asks whether the dot operator has a result for
// the name, passed as a temporary AnsiString constant. Without a compiler the answer is false even
// for a declared member, because this test comes before the look-up.
bool TZaroType::HasChild(std::string_view AName) {
  if (!CanHaveChild() || FCompiler == nullptr) return false;
  if (HasSubDeclaration(AName, bTrue)) return true;
  TZaroType* st = FCompiler->GetBaseType(ltAnsiString);
  if (st == nullptr) return false;
  std::unique_ptr<TZaroGlobalVar> name;
  try {
    name.reset(st->NewGlobalVarStr(AName, "", nullptr));
  } catch (const Exception&) {
    return false;
  }
  return EvalRes(op_Dot, name.get(), EZaroEvalFlags{}) != nullptr;
}

bool TZaroType::HasChild(const TZaroDeclaration* ADecl) { return HasSubDeclaration(ADecl, bTrue); }

// When global variables of this name are declared, the first one decides: it must be readable and
// an imported method. Only when there are none does the general name test apply.
bool TZaroType::HasConstantChild(const TZaroGlobalVar*, std::string_view AName) {
  TZaroDeclArray ds;
  if (ManagedDeclarations() != nullptr)
    ds = ManagedDeclarations()->GetByClassAndName(AName, TZaroGlobalVar::ClassType(), bTrue, false);
  if (ds.empty()) return HasChild(AName);
  auto* gv = static_cast<TZaroGlobalVar*>(ds.front());
  return gv->GetReadable() && gv->GetBaseType() == ltImportedMethod;
}

// ---------------------------------------------------------------------------
// The base type table

namespace {

template <typename C>
void LoadBaseType(TZaroBaseTypes& ATypes, EZaroBaseType ABaseType, TZaroCompilerBase* ACompiler) {
  // The slot is overwritten without freeing what it held, so a table that is filled again must
  // first be emptied with CLEARBASETYPES and ADoFree set.
  ATypes[ABaseType] = new C(ACompiler, ZaroTypeToString(ABaseType), nullptr);
}

}  // namespace

void LOADBASETYPES(TZaroBaseTypes& ATypes, TZaroCompilerBase* ACompiler) {
  // In the order of the table: the integers, Single, Double, Currency,
  // Extended, the booleans, the characters, the strings, Variant, Pointer.
  LoadBaseType<TZaroType_UInt8>(ATypes, ltUInt8, ACompiler);
  LoadBaseType<TZaroType_Int8>(ATypes, ltInt8, ACompiler);
  LoadBaseType<TZaroType_UInt16>(ATypes, ltUInt16, ACompiler);
  LoadBaseType<TZaroType_Int16>(ATypes, ltInt16, ACompiler);
  LoadBaseType<TZaroType_UInt32>(ATypes, ltUInt32, ACompiler);
  LoadBaseType<TZaroType_Int32>(ATypes, ltInt32, ACompiler);
  LoadBaseType<TZaroType_UInt64>(ATypes, ltUInt64, ACompiler);
  LoadBaseType<TZaroType_Int64>(ATypes, ltInt64, ACompiler);
  LoadBaseType<TZaroType_Single>(ATypes, ltSingle, ACompiler);
  LoadBaseType<TZaroType_Double>(ATypes, ltDouble, ACompiler);
  LoadBaseType<TZaroType_Currency>(ATypes, ltCurrency, ACompiler);
  LoadBaseType<TZaroType_Extended>(ATypes, ltExtended, ACompiler);
  // The integer-sized booleans are made over Boolean, the strings over the
  // character types: each after what it needs.
  ATypes[ltBoolean] = new TZaroType_Boolean(ACompiler, "Boolean", nullptr);
  LoadBaseType<TZaroType_ByteBool>(ATypes, ltByteBool, ACompiler);
  LoadBaseType<TZaroType_WordBool>(ATypes, ltWordBool, ACompiler);
  LoadBaseType<TZaroType_LongBool>(ATypes, ltLongBool, ACompiler);
  LoadBaseType<TZaroType_AnsiChar>(ATypes, ltAnsiChar, ACompiler);
  LoadBaseType<TZaroType_WideChar>(ATypes, ltWideChar, ACompiler);
  LoadBaseType<TZaroType_AnsiString>(ATypes, ltAnsiString, ACompiler);
  LoadBaseType<TZaroType_WideString>(ATypes, ltWideString, ACompiler);
  LoadBaseType<TZaroType_UnicodeString>(ATypes, ltUnicodeString, ACompiler);
  // The capacity of 255 matters: TZaroType_ShortString::EvalConst uses this entry as the
  // intermediate for shorter strings. The extra argument also keeps this type out of the template.
  ATypes[ltShortString] = new TZaroType_ShortString(ACompiler, 255, "ShortString", nullptr);
  LoadBaseType<TZaroType_Variant>(ATypes, ltVariant, ACompiler);
  ATypes[ltPointer] = new TZaroType_Pointer(ACompiler, nullptr, false, ZaroTypeToString(ltPointer), nullptr);
}

// With ADoFree the types are deleted and their slots set to nil, which the reference t makes
// possible, so a second call is harmless. Without it the same type objects stay in the table, and
// pointers to them remain valid, but their members and cached answers are dropped.
void CLEARBASETYPES(TZaroBaseTypes& ATypes, bool ADoFree) {
  for (TZaroType*& t : ATypes.Items) {
    if (t == nullptr) continue;
    if (ADoFree) {
      delete t;
      t = nullptr;
    } else {
      t->ClearSubDeclarations();
      t->ClearCache();
    }
  }
}

TZaroTypeArray GETTYPEARRAY(std::initializer_list<TZaroType*> ATypes) { return TZaroTypeArray(ATypes); }

bool METHODOFOBJECT(const TZaroType* AType) { return AType != nullptr && AType->IsMethodOfObject(); }

// ---------------------------------------------------------------------------
// TZaroType_Type

TZaroType_Type::TZaroType_Type(TZaroType* ATType, TZaroCompilerBase* ACompiler, std::string_view AName,
                               const TDocPos* ADocPos)
    : TZaroType(ltUnknown, ACompiler, AName, ADocPos), FTType(ATType) {
  // The members of the described type are taken over with the same flag that LinkCopy passes for a
  // deep copy.
  if (ATType != nullptr) InheritManagedDecls(ATType, false);
}

// Reads the text from the described type on each call instead of caching it here; without such a
// type it is empty.
std::string TZaroType_Type::GetAsString() const { return FTType ? FTType->GetAsString() : std::string(); }

TZaroType* TZaroType_Type::CreateSame() const { return new TZaroType_Type(FTType, Compiler(), Name(), &_DocPos); }

TZaroType* TZaroType_Type::CreateCopy(bool ADeepCopy) const {
  TZaroType* c = CreateSame();
  LinkCopy(c, ADeepCopy);
  return c;
}

// On a constant left side any known child is accepted, including one that the base test would turn
// down because it is not an imported method.
bool TZaroType_Type::HasConstantChild(const TZaroGlobalVar* ALeft, std::string_view AName) {
  if (ALeft != nullptr && ALeft->GetConstant() && HasChild(AName)) return true;
  return TZaroType::HasConstantChild(ALeft, AName);
}

// A type used as a value takes part in no operator through this form, so CompatibleWith, which
// asks for op_Assign here, is false for this class.
TZaroType* TZaroType_Type::EvalRes(EOperator, TZaroType*, EZaroEvalFlags) { return nullptr; }

// ---------------------------------------------------------------------------
// TZaroType_TypeEnum

TZaroType* TZaroType_TypeEnum::CreateSame() const {
  return new TZaroType_TypeEnum(TType(), Compiler(), Name(), &_DocPos);
}

// An enumeration answers yes without a look at the member list, because its member names are found
// through HasMember.
bool TZaroType_TypeEnum::CanHaveChild() const {
  return DeclAs<TZaroType_Enum>(TType()) != nullptr || TZaroType::CanHaveChild();
}

bool TZaroType_TypeEnum::HasChild(std::string_view AName) {
  // The member test alone: the general constant-member test asks HasChild
  // again for a name that is no member, which would never end.
  auto* e = DeclAs<TZaroType_Enum>(TType());
  return (e != nullptr && e->HasMember(AName)) || TZaroType::HasChild(AName);
}

// An enumeration member is constant whatever stands on the left, so ALeft is looked at only for
// other names.
bool TZaroType_TypeEnum::HasConstantChild(const TZaroGlobalVar* ALeft, std::string_view AName) {
  auto* e = DeclAs<TZaroType_Enum>(TType());
  if (e != nullptr && e->HasMember(AName)) return true;
  return TZaroType_Type::HasConstantChild(ALeft, AName);
}

// Shared by EvalRes and EvalConst so that both accept the same names. Nil means that ARight is no
// valid field name, names no member, or the described type is no enumeration; both callers then go
// on to the general rules.
TZaroType_Enum* TZaroType_TypeEnum::EnumOfMember(const TZaroGlobalVar* ARight) const {
  auto* e = DeclAs<TZaroType_Enum>(TType());
  if (e == nullptr || !VALIDFIELDNAME(ARight)) return nullptr;
  return e->HasMember(FieldNameText(ARight)) ? e : nullptr;
}

// The result of naming a member is the enumeration itself: for an enumeration TColor with a member
// Red, TColor.Red has the type TColor.
TZaroType* TZaroType_TypeEnum::EvalRes(EOperator Op, TZaroGlobalVar* ARight, EZaroEvalFlags AFlags) {
  if (Op == op_Dot)
    if (TZaroType_Enum* e = EnumOfMember(ARight)) return e;
  return TZaroType::EvalRes(Op, ARight, AFlags);
}

// Matches EvalRes: the member's name is turned into a new variable of the enumeration type by its
// own NewGlobalVarStr, so the value comes from the same text that HasMember accepted.
TZaroGlobalVar* TZaroType_TypeEnum::EvalConst(EOperator Op, TZaroGlobalVar* ALeft, TZaroGlobalVar* ARight,
                                              EZaroEvalFlags AFlags) {
  if (Op == op_Dot)
    if (TZaroType_Enum* e = EnumOfMember(ARight))
      return e->NewGlobalVarStr(std::string_view(FieldNameText(ARight)), "", nullptr);
  return TZaroType::EvalConst(Op, ALeft, ARight, AFlags);
}

}  // namespace vantrel
