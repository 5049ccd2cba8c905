/*
 * Gives the script language its ordinal and set types: how their values are range-checked, stored,
 * printed and evaluated. Subranges, enumerations and Booleans form one family, and most operators
 * are handled by lending the operands a simpler type (the enumeration, a 4-byte integer or a
 * private Boolean), calling that type's evaluator and putting the own type back on the result.
 * EvalRes answers which type results, EvalConst computes on known values and Eval emits code, so
 * the three have to choose the same route for the same operands. Sets keep one bit per element
 * value and turn wide Boolean operands into 0 or 1 first.
 */
#include "engine/types/ordinal_types.h"

#include <cstring>
#include <memory>

#include "engine/base/exceptions.h"
#include "engine/base/tokens.h"
#include "engine/eval/eval_types.h"
#include "engine/types/block_operations.h"
#include "engine/types/compiler_base.h"
#include "engine/types/method_types.h"
#include "engine/types/overloads.h"
#include "rtl/charset.h"
#include "rtl/convert.h"

namespace vantrel {

namespace {

[[noreturn]] void OutOfRange(int64_t AValue, int64_t ALo, int64_t AHi) {
  ZaroExceptionFmt("Out of type range (value:%d, low:%d, high:%d)", {AValue, ALo, AHi});
}

// Writes AValue in the width of an integer storage type (nothing for
// another type).
void StoreInt(void* APtr, EZaroBaseType AIntType, int64_t AValue) {
  // A variable without storage is left alone instead of being an error.
  if (APtr == nullptr) return;
  // Signed and unsigned types of one width share a case because the low bytes are the same: -1 and
  // 255 both store FF in one byte. No range is checked here, so a value that is too large loses
  // its upper bytes; callers check before.
  switch (AIntType) {
    case ltUInt8: case ltInt8: { uint8_t v = static_cast<uint8_t>(AValue); std::memcpy(APtr, &v, 1); break; }
    case ltUInt16: case ltInt16: { uint16_t v = static_cast<uint16_t>(AValue); std::memcpy(APtr, &v, 2); break; }
    case ltUInt32: case ltInt32: { uint32_t v = static_cast<uint32_t>(AValue); std::memcpy(APtr, &v, 4); break; }
    case ltUInt64: case ltInt64: std::memcpy(APtr, &AValue, 8); break;
    default: break;
  }
}

int64_t IntLimit(EZaroBaseType t, bool AHigh) {
  switch (t) {
    case ltUInt8: return AHigh ? 255 : 0;
    case ltInt8: return AHigh ? 127 : -128;
    case ltUInt16: return AHigh ? 65535 : 0;
    case ltInt16: return AHigh ? 32767 : -32768;
    case ltUInt32: return AHigh ? 4294967295LL : 0;
    case ltInt32: return AHigh ? INT32_MAX : INT32_MIN;
    // The upper limit 2^64-1 has no int64_t form, so its bit pattern is returned, which reads as
    // -1. Compared as signed numbers, this Hi lies below Lo.
    case ltUInt64: return AHigh ? -1 : 0;
    case ltInt64: return AHigh ? INT64_MAX : INT64_MIN;
    default: return 0;
  }
}

std::string Utf16ToNarrow(std::u16string_view s) { return Utf16ToUtf8String(s); }

}  // namespace

// Gives the inclusive bounds of an ordinal type. On false, ALo and AHi are left as they were.
bool OrdinalBounds(const TZaroType* AType, int64_t& ALo, int64_t& AHi) {
  if (AType == nullptr) return false;
  // Enumerations and the wide Booleans derive from the subrange type, so they answer with their
  // own declared range here and not with the limits of their storage width.
  if (auto* s = DeclAs<TZaroType_SubRange>(AType)) {
    ALo = s->Range().Lo;
    AHi = s->Range().Hi;
    return true;
  }
  EZaroBaseType t = AType->GetBaseIntType();
  if (t == ltUnknown) return false;
  ALo = IntLimit(t, false);
  AHi = IntLimit(t, true);
  return true;
}

// GetAsInt hands the 64 bits back as a signed number, so an unsigned value of 2^63 or more shows
// up as negative; 2^63 itself reads as INT64_MIN.
bool UInt64PastInt64(const TZaroGlobalVar* V) {
  return V != nullptr && V->VarType != nullptr && V->VarType->BaseType() == ltUInt64 && V->GetAsInt() < 0;
}

// A wide Boolean may hold any nonzero pattern for True, such as -1 or 255; it is reduced to 1 so
// that the result can serve as a set element or be compared with a plain Boolean. V must not be
// nil.
int64_t OrdinalValueOf(const TZaroGlobalVar* V) {
  const int64_t v = V->GetAsInt();
  return IsWideBoolean(V->VarType) ? (v != 0 ? 1 : 0) : v;
}

bool IsWideBoolean(const TZaroType* T) { return T != nullptr && eval::IsWideBooleanType(T->BaseType()); }

// Turns a wide Boolean operand into 0 or 1. ATemp is filled only on the path that emits code, so
// callers test ATemp.HasType() before they spill it, and must not spill it until the returned
// operand has been used.
TResVar AsBooleanOperand(TZaroCompilerBase& C, TResVar X, TResVar& ATemp, int32_t& AOffset, const TDocPos* APos) {
  // The value of a readable global variable is taken now, during compilation, and becomes an Int64
  // constant; no code is emitted for it.
  if (TZaroGlobalVar* k = X.GlobalVar(); k != nullptr && X.GetReadable())
    return TResVar::New(C.GetConstant(OrdinalValueOf(k), ltInt64, false, true));
  TZaroType* b = C.GetBaseType(ltBoolean);
  if (b == nullptr) ZaroException("It's impossible!");
  ATemp = TResVar::New(C.GetTempVar(b, 1));
  TResVar none = NULLRESVAR;
  // Assigning to a plain Boolean lets that type's own conversion emit the normalising code.
  b->Eval(op_Assign, none, ATemp, X, EZaroEvalFlags{}, AOffset, APos);
  return ATemp;
}

namespace {

// X, the value (or the address, for an indirect operand) on top of the
// evaluation stack, moved into a frame temporary, which ATemp receives and
// the caller spills: what lies under it on the stack is then the top, for
// an instruction that takes it off before X is used.  Any other operand is
// returned as it is.
TResVar StackTopToTemp(TZaroCompilerBase& C, TResVar X, TResVar& ATemp, int32_t& AOffset, const TDocPos* APos) {
  if (X.MemPos() != mpStack || X.VarPos.ForceVariable() || !X.HasType()) return X;
  const bool indirect = X.VarPos.IsPointer;
  // A direct stack operand with an offset is a part inside a larger stack value, so popping the
  // size of its type would not take the right bytes off.
  if (!indirect && X.VarPos.Offset != 0) return X;
  TZaroStackTempVar* temp = indirect ? C.GetTempVar(ltPointer, 1) : C.GetTempVar(X.VarType, 1);
  // For an indirect operand the stack holds the 8-byte address, whatever the size of the value it
  // points to.
  const int64_t size = indirect ? 8 : X.VarType->GetSize();
  C.Emitter()->_PopStackToVar(static_cast<TStackOffset>(size), static_cast<TVarStackOffset>(temp->GetOffset()),
                              AOffset, APos);
  ATemp = TResVar::New(temp);
  // The copy keeps type, IsPointer and Offset and changes just the place. An indirect operand is
  // therefore still reached through its address, which now lies in the temporary.
  TResVar moved = X;
  moved.VarPos.SetVar(temp);
  return moved;
}

}  // namespace

// Finds the enumeration behind a type: itself, or the one a subrange is cut from. Boolean and the
// wide Booleans give nil although they share the class family, so their callers keep Boolean
// rules.
TZaroType_Enum* EnumerationOf(const TZaroType* AType) {
  // A subrange chain is short (a subrange of a subrange of an enumeration);
  // the bound keeps a malformed chain from looping.
  for (int depth = 0; AType != nullptr && depth < 16; ++depth) {
    // This test has to come before the subrange test: an enumeration is a subrange too, but its
    // VarType() is nil, and the walk would end without finding it.
    if (const auto* e = DeclAs<TZaroType_Enum>(AType)) {
      if (DeclAs<TZaroType_Boolean>(AType) != nullptr) return nullptr;
      return const_cast<TZaroType_Enum*>(e);
    }
    const auto* s = DeclAs<TZaroType_SubRange>(AType);
    if (s == nullptr || DeclAs<TZaroType_Bool>(AType) != nullptr) return nullptr;
    AType = s->VarType();
  }
  return nullptr;
}

// ---------------------------------------------------------------------------
// TZaroType_SubRange

TZaroType_SubRange::TZaroType_SubRange(TZaroRange ARange, TZaroCompilerBase* ACompiler, TZaroType* AVarType,
                                       std::string_view AName, const TDocPos* ADocPos)
    : TZaroType(ltUnknown, ACompiler, AName, ADocPos), FRange(ARange), FVarType(AVarType) {
  // Without a given underlying type, the integer type is chosen from the two bounds. With no
  // compiler either, FVarType stays nil, a case the methods below allow for.
  if (FVarType == nullptr && ACompiler != nullptr)
    FVarType = ACompiler->GetBaseType(DetermineIntType(ARange.Lo, ARange.Hi));
  if (FVarType != nullptr) SetBaseType(FVarType->BaseType());
}

TZaroType* TZaroType_SubRange::CreateSame() const {
  return new TZaroType_SubRange(FRange, Compiler(), FVarType, Name(), &_DocPos);
}

TZaroType* TZaroType_SubRange::CreateCopy(bool ADeepCopy) const {
  TZaroType* c = CreateSame();
  LinkCopy(c, ADeepCopy);
  c->SetBaseType(BaseType());
  return c;
}

std::string TZaroType_SubRange::GetAsString() const {
  if (FAsString.empty()) {
    if (FVarType != nullptr) {
      // A character bound that is no printable ASCII shows as #code (the
      // range of every Char is #0..#255, no control bytes in a message).
      const EZaroBaseType b = FVarType->BaseType();
      auto bound = [&](int64_t v) {
        if ((b == ltAnsiChar || b == ltWideChar) && (v < 32 || v > 126)) return "#" + std::to_string(v);
        return FVarType->VarToString(&v);  // little-endian: the low bytes are the storage form
      };
      FAsString = bound(FRange.Lo) + ".." + bound(FRange.Hi);
    } else {
      // With no underlying type there is nothing to format the bounds, so they appear as plain
      // numbers: 0 and 9 give "0..9".
      FAsString = std::to_string(FRange.Lo) + ".." + std::to_string(FRange.Hi);
    }
  }
  return FAsString;
}

std::string TZaroType_SubRange::VarToString(const void* AValue) const {
  if (FVarType != nullptr) return FVarType->VarToString(AValue);
  return std::to_string(VarToInt(AValue));
}

// Returns script source for a conversion routine that forwards to the ToString overload of the
// underlying type. An empty text means that there is no such overload or nothing to look it up
// with.
std::string TZaroType_SubRange::VarToStringBody(TZaroType_OverloadedMethod* AToStr) const {
  if (AToStr == nullptr || Compiler() == nullptr || FVarType == nullptr) return "";
  TZaroType* params[] = {FVarType};
  int32_t idx = AToStr->GetMethodIndex(params, Compiler()->GetBaseType(ltAnsiString));
  if (idx < 0) return "";
  return "begin try Result := ToString[" + std::to_string(idx) + "](Param0); except Result:=\"\"; end; end;";
}

// Makes a managed constant for one bound. The unique_ptr frees the variable if registering it
// raises; afterwards the compiler manages it and ownership is let go.
TZaroGlobalVar* TZaroType_SubRange::Bound(int64_t AValue) {
  std::unique_ptr<TZaroGlobalVar> c(NewGlobalVarStr(std::to_string(AValue), "", nullptr));
  Compiler()->AddManagedVar(c.get(), false);
  return c.release();
}

// The constant is built on the first request and reused, so repeated calls return the same
// variable. The result is nil without a compiler or for a type that is not ordinal.
TZaroGlobalVar* TZaroType_SubRange::VarLo(const void*) {
  if (FLo == nullptr && Compiler() != nullptr && IsOrdinal(false)) FLo = Bound(FRange.Lo);
  return FLo;
}

TZaroGlobalVar* TZaroType_SubRange::VarHi(const void*) {
  if (FHi == nullptr && Compiler() != nullptr && IsOrdinal(false)) FHi = Bound(FRange.Hi);
  return FHi;
}

TZaroGlobalVar* TZaroType_SubRange::NewGlobalVarStr(std::u16string_view AStr, std::string_view AName,
                                                    const TDocPos* ADocPos) {
  if (FVarType == nullptr) return NewGlobalVar(StrToInt64(Utf16ToNarrow(AStr)), AName, ADocPos);
  // The underlying type reads the text, and its temporary variable serves just to obtain the
  // number. For a subrange 1..5 the text "7" is read without trouble here and then refused by the
  // range check in NewGlobalVar.
  std::unique_ptr<TZaroGlobalVar> tmp(FVarType->NewGlobalVarStr(AStr, "", nullptr));
  return NewGlobalVar(tmp->GetAsInt(), AName, ADocPos);
}

TZaroGlobalVar* TZaroType_SubRange::NewGlobalVar(int64_t AValue, std::string_view AName, const TDocPos*) {
  // Both bounds belong to the range. The check comes before the allocation, so a refused value
  // leaves no variable behind.
  if (AValue < FRange.Lo || AValue > FRange.Hi) OutOfRange(AValue, FRange.Lo, FRange.Hi);
  TZaroGlobalVar* v = NewGlobalVarP(nullptr, AName, nullptr);
  StoreInt(v->Ptr(), GetBaseIntType(), AValue);
  return v;
}

// Nil for an enumeration itself and for subranges of anything that is not an enumeration, such as
// integers or Booleans; the evaluators below then use the general rules.
TZaroType_Enum* TZaroType_SubRange::CutFrom() const {
  if (DeclAs<TZaroType_Enum>(this) != nullptr) return nullptr;
  return EnumerationOf(FVarType);
}

TZaroType* TZaroType_SubRange::EvalRes(EOperator Op, TZaroType* ARight, EZaroEvalFlags AFlags) {
  TZaroType_Enum* e = CutFrom();
  if (e == nullptr) return TZaroType::EvalRes(Op, ARight, AFlags);
  // The enumeration does not know this subrange by identity, so a right operand of this very type
  // is presented as the enumeration as well.
  TZaroType* r = e->EvalRes(Op, ARight == this ? e : ARight, AFlags);
  // Arithmetic keeps the subrange type: adding 1 to a value of a subrange gives that subrange
  // again and not the whole enumeration.
  return r == e ? this : r;
}

TZaroGlobalVar* TZaroType_SubRange::EvalConst(EOperator Op, TZaroGlobalVar* ALeft, TZaroGlobalVar* ARight,
                                              EZaroEvalFlags AFlags) {
  TZaroType_Enum* e = CutFrom();
  if (e == nullptr || ALeft == nullptr) return TZaroType::EvalConst(Op, ALeft, ARight, AFlags);
  TZaroGlobalVar* r;
  {
    // The left variable carries the enumeration type just within this block. It has its own type
    // back before the result is looked at, which matters when the evaluator returns ALeft itself.
    TVarTypeGuard gl(ALeft, e);
    r = e->EvalConst(Op, ALeft, ARight, AFlags);
  }
  // ARight belongs to the caller and must not change its type, even if it is handed back as the
  // result.
  if (r != nullptr && r != ARight && r->VarType == e && !IsComparisonOp(Op)) r->VarType = this;
  return r;
}

TResVar TZaroType_SubRange::Eval(EOperator Op, TResVar& ADest, TResVar ALeft, TResVar ARight, EZaroEvalFlags AFlags,
                                 int32_t& AOffset, const TDocPos* APos) {
  TZaroType_Enum* e = CutFrom();
  if (e == nullptr) return TZaroType::Eval(Op, ADest, ALeft, ARight, AFlags, AOffset, APos);
  ALeft.VarType = e;
  // ALeft is a copy and may be retyped freely, but ADest is the caller's record, so the change is
  // remembered and undone after the call.
  const bool destHere = ADest.VarType == this;
  if (destHere) ADest.VarType = e;
  TResVar r = e->Eval(Op, ADest, ALeft, ARight, AFlags, AOffset, APos);
  // The inner call may have put another operand into ADest; its type is then left alone.
  if (destHere && ADest.VarType == e) ADest.VarType = this;
  if (r.VarType == e && !IsComparisonOp(Op)) r.VarType = this;
  return r;
}

// ---------------------------------------------------------------------------
// TEnumMembers

std::string TEnumMembers::NameAt(int64_t APos) const {
  // Positions count from the first member and may have gaps; a gap gives an empty name.
  auto it = FNames.find(APos);
  return it == FNames.end() ? std::string() : it->second;
}

// Looks up the ZaroCase form, the same key that Append stores. The result is a position and not a
// value; -1 means unknown.
int64_t TEnumMembers::IndexOf(std::string_view AName) const {
  auto it = FIndex.find(ZaroCase(AName));
  return it == FIndex.end() ? -1 : it->second;
}

// An empty name adds no entry but still extends the count. For a repeated name the index keeps the
// first position, since emplace does not overwrite; AddMember refuses duplicates before it gets
// here.
void TEnumMembers::Append(int64_t APos, std::string_view AName) {
  if (!AName.empty()) {
    FNames[APos] = std::string(AName);
    FIndex.emplace(ZaroCase(AName), APos);
  }
  // The count is the highest position plus one, gaps included: members at positions 0 and 3 give
  // 4.
  if (APos + 1 > FCount) FCount = APos + 1;
}

// ---------------------------------------------------------------------------
// TZaroType_Enum

TZaroType_Enum::TZaroType_Enum(TZaroCompilerBase* ACompiler, PZaroEnumMembers AMembers, std::string_view AName,
                               const TDocPos* ADocPos)
    : TZaroType_SubRange(NullRange, ACompiler, nullptr, AName, ADocPos) {
  // The base constructor may have picked an integer type from the null range. An enumeration has
  // no underlying type, and the walk in EnumerationOf and the nil tests rely on that.
  FVarType = nullptr;
  FMembers = AMembers ? std::move(AMembers) : std::make_shared<TEnumMembers>();
  FRange.Lo = 0;
  // Without members the range is 0..-1, which is empty, so NewGlobalVar refuses any value until a
  // member is added.
  FRange.Hi = FMembers->Count() - 1;
  SetEnumBaseType();
}

void TZaroType_Enum::SetEnumBaseType() {
  // 31 is the last value that has a bit in a 4-byte set; TZaroType_Set draws the line between
  // small and large at the same place.
  FSmall = FRange.Hi <= 31;
  SetBaseType(FSmall ? ltSmallEnum : ltLargeEnum);
}

EZaroBaseType TZaroType_Enum::GetBaseIntType() const { return ltUInt32; }

TZaroType* TZaroType_Enum::CreateSame() const { return new TZaroType_Enum(Compiler(), FMembers, Name(), &_DocPos); }

TZaroType* TZaroType_Enum::CreateCopy(bool ADeepCopy) const {
  auto* c = static_cast<TZaroType_Enum*>(CreateSame());
  // A shallow copy shares the member table. Adding a member through either type then shows in both
  // tables, while the range changes only in the type that was called.
  if (ADeepCopy) c->FMembers = std::make_shared<TEnumMembers>(*FMembers);
  LinkCopy(c, ADeepCopy);
  c->SetBaseType(BaseType());
  // The constructor starts the range at 0, so the real bounds must be restored: members 5 to 7
  // would otherwise become 0..2, and their names would be found under the wrong values.
  c->FRange = FRange;
  c->FSmall = FSmall;
  return c;
}

bool TZaroType_Enum::HasMember(std::string_view AName) const { return FMembers->IndexOf(AName) >= 0; }

// Members must come in rising order, gaps allowed. Starting with 5 gives the range 5..5 and
// position 0; adding 8 gives 5..8, position 3 and a count of 4, so the next value must be at least
// 5 + 4 = 9.
int64_t TZaroType_Enum::AddMember(int64_t AValue, std::string_view AName) {
  bool first = FMembers->Count() == 0;
  // A value is held in 4 bytes: one past them would be cut silently.
  if ((first && AValue < 0) || (!first && AValue < FRange.Lo + FMembers->Count()) || AValue > UINT32_MAX)
    ZaroException("Expression is not a valid range");
  if (AName.empty() || HasMember(AName)) ZaroExceptionFmt("Duplicate declaration \"%s\"", {std::string(AName)});
  FRange.Hi = AValue;
  // Lo must be set before the position is computed below, because positions are relative to it.
  if (first) FRange.Lo = AValue;
  FMembers->Append(AValue - FRange.Lo, AName);
  FSmall = FRange.Hi <= 31;
  if (!FSmall) SetBaseType(ltLargeEnum);
  // GetAsString keeps its text once built, so a text made before this call would lack the new
  // member.
  ClearCache();
  return AValue;
}

// Continues one above the last value: after 8 comes 9, and an empty enumeration starts at 0.
int64_t TZaroType_Enum::AddMember(std::string_view AName) {
  return AddMember(FMembers->Count() == 0 ? 0 : FRange.Hi + 1, AName);
}

std::string TZaroType_Enum::GetAsString() const {
  if (FAsString.empty()) {
    std::string s = "(";
    bool first = true;
    for (const auto& [pos, name] : FMembers->Names()) {
      if (!first) s += ", ";
      first = false;
      s += name + "=" + std::to_string(FRange.Lo + pos);
    }
    FAsString = s + ")";
  }
  return FAsString;
}

// Used to show values, including ones outside the declared members, so an exception while reading
// becomes a text instead of spreading to the caller.
std::string TZaroType_Enum::VarToString(const void* AValue) const {
  try {
    int64_t v = VarToInt(AValue);
    EZaroBaseType b = BaseType();
    if (b == ltBoolean || b == ltByteBool || b == ltWordBool || b == ltLongBool) {
      if (v == 0) return "False";
      // Both usual patterns for True print alike; another nonzero value stays visible, so 2 prints
      // as "True(2)".
      if (v == -1 || v == 1) return "True";
      return "True(" + std::to_string(v) + ")";
    }
    // A value below Lo has no position. It is treated like a gap and falls through to the type
    // name with the number, or to "InvalidEnum" for an unnamed type.
    std::string name = v - FRange.Lo >= 0 ? FMembers->NameAt(v - FRange.Lo) : std::string();
    if (!name.empty()) return name;
    if (!Name().empty()) return Name() + "(" + std::to_string(v) + ")";
    return "InvalidEnum";
  } catch (...) {
    return "EnumException";
  }
}

std::string TZaroType_Enum::VarToStringBody(TZaroType_OverloadedMethod*) const {
  std::string list;
  // Gaps get an empty entry, so that entry i of the generated array belongs to value Lo + i.
  for (int64_t i = 0; i < FMembers->Count(); ++i) {
    if (i > 0) list += ", ";
    list += "string('" + QuotedLiteralText(FMembers->NameAt(i)) + "')";
  }
  return FormatText(
      "type TEnumToString = private function(constref Arr; Index, Lo, Hi: SizeInt): string;\n"
      "begin Result := TEnumToString(_EnumToString)([%s], IntlOrd(Param0), %d, %d); end;",
      {list, FRange.Lo, FRange.Hi});
}

TZaroGlobalVar* TZaroType_Enum::NewGlobalVarStr(std::u16string_view AStr, std::string_view AName,
                                                const TDocPos* ADocPos) {
  std::string s = Utf16ToNarrow(AStr);
  int64_t v;
  // A leading digit or minus sign means a number, which no lookup by name is tried for.
  if (!s.empty() && (s[0] == '-' || (s[0] >= '0' && s[0] <= '9')))
    v = StrToInt64(s);
  else
    v = FRange.Lo + FMembers->IndexOf(s);
  return NewGlobalVar(v, AName, ADocPos);
}

// Decides whether an operation may be carried out on the 4-byte integers behind the operands.
// Comparing and assigning need the same enumeration on both sides, while plus and minus need an
// integer on the right; other operators go to the general rules.
bool TZaroType_Enum::EvalAsSubType(EOperator Op, const TZaroType* ARight) const {
  if (ARight == nullptr) return false;
  if (IsComparisonOp(Op) || Op == op_Assign) {
    if (Equals(ARight, true)) return true;
    // A subrange cut from this enumeration holds its values.
    const TZaroType_Enum* e = EnumerationOf(ARight);
    return e != nullptr && e != ARight && Equals(e, true);
  }
  if (Op == op_Plus || Op == op_Minus) return InZaroIntegerTypeRange(ARight->BaseType());
  return false;
}

TZaroType* TZaroType_Enum::EvalRes(EOperator Op, TZaroType* ARight, EZaroEvalFlags AFlags) {
  if (!EvalAsSubType(Op, ARight) || Compiler() == nullptr) return TZaroType::EvalRes(Op, ARight, AFlags);
  TZaroType* l = Compiler()->GetBaseType(GetBaseIntType());
  TZaroType* r = Compiler()->GetBaseType(ARight->GetBaseIntType());
  if (l == nullptr) return nullptr;
  TZaroType* res = l->EvalRes(Op, r, AFlags);
  // Adding to or subtracting from an enumeration value stays in the enumeration, whatever integer
  // type the calculation used; a comparison keeps the type found for it.
  if (res != nullptr && !IsComparisonOp(Op)) return this;
  return res;
}

TZaroGlobalVar* TZaroType_Enum::EvalConst(EOperator Op, TZaroGlobalVar* ALeft, TZaroGlobalVar* ARight,
                                          EZaroEvalFlags AFlags) {
  if (ARight == nullptr || ARight->VarType == nullptr || !EvalAsSubType(Op, ARight->VarType) ||
      Compiler() == nullptr)
    return TZaroType::EvalConst(Op, ALeft, ARight, AFlags);
  if (!IsOrdinal(false) || !ARight->VarType->IsOrdinal(false)) ZaroException("Invalid evaluation");
  TZaroType* l = Compiler()->GetBaseType(GetBaseIntType());
  TZaroType* r = Compiler()->GetBaseType(ARight->VarType->GetBaseIntType());
  // Both operands pose as integers until this method returns, so their types must not be relied on
  // further down.
  TVarTypeGuard gl(ALeft, l);
  TVarTypeGuard gr(ARight, r);
  TZaroGlobalVar* res = l->EvalConst(Op, ALeft, ARight, AFlags);
  if (res != nullptr && res->VarType != nullptr && !IsComparisonOp(Op)) {
    // Integer arithmetic may yield another width or sign than the 4-byte storage. Such a result is
    // assigned into a fresh variable of the storage type, since changing its type alone would
    // misread its bytes.
    if (res->VarType->GetBaseIntType() != GetBaseIntType()) {
      // The intermediate result is owned here and freed at the end of the block. The converted
      // variable is freed too unless it is the one returned.
      std::unique_ptr<TZaroGlobalVar> inter(res);
      std::unique_ptr<TZaroGlobalVar> conv(l->NewGlobalVarP(nullptr, "", nullptr));
      TZaroGlobalVar* r2 = l->EvalConst(op_Assign, conv.get(), inter.get(), EZaroEvalFlags{});
      if (r2 == conv.get()) conv.release();
      res = r2;
    }
    if (res) res->VarType = this;
  }
  return res;
}

TResVar TZaroType_Enum::Eval(EOperator Op, TResVar& ADest, TResVar ALeft, TResVar ARight, EZaroEvalFlags AFlags,
                             int32_t& AOffset, const TDocPos* APos) {
  if (ARight.VarType == nullptr || !EvalAsSubType(Op, ARight.VarType) || Compiler() == nullptr)
    return TZaroType::Eval(Op, ADest, ALeft, ARight, AFlags, AOffset, APos);
  if (!IsOrdinal(false) || !ARight.VarType->IsOrdinal(false)) ZaroException("Invalid evaluation");
  TZaroType* l = Compiler()->GetBaseType(GetBaseIntType());
  // From here on the integer type does the work. The operands are copies, but ADest is the
  // caller's record and is retyped as well, so that the integer operator sees a matching
  // destination.
  ALeft.VarType = l;
  ARight.VarType = Compiler()->GetBaseType(ARight.VarType->GetBaseIntType());
  if (ADest.VarType != nullptr && ADest.VarType->Equals(this, true)) ADest.VarType = l;
  TResVar res = l->Eval(Op, ADest, ALeft, ARight, AFlags, AOffset, APos);
  if (res.VarType != nullptr && !IsComparisonOp(Op)) {
    if (res.VarType->GetBaseIntType() != GetBaseIntType()) {
      // The emitting counterpart of the conversion in EvalConst. The old result has to stay locked
      // until the assignment has read it, and is spilled only then.
      TResVar kept = res;
      TResVar fresh = NULLRESVAR;
      fresh.VarType = l;
      Compiler()->GetDestVar(ADest, fresh, Op);
      TResVar d2 = NULLRESVAR;
      res = l->Eval(op_Assign, d2, fresh, kept, EZaroEvalFlags{}, AOffset, APos);
      kept.Spill(1);
    }
    res.VarType = this;
  }
  return res;
}

// ---------------------------------------------------------------------------
// TZaroType_Boolean

TZaroType_Boolean::TZaroType_Boolean(TZaroCompilerBase* ACompiler, std::string_view AName, const TDocPos* ADocPos)
    : TZaroType_Enum(ACompiler, nullptr, AName, ADocPos) {
  AddMember("False");
  AddMember("True");
  // Comes last because the enumeration constructor has marked the type as a small enumeration.
  SetBaseType(ltBoolean);
}

TZaroType* TZaroType_Boolean::CreateSame() const {
  auto* c = new TZaroType_Boolean(Compiler(), Name(), &_DocPos);
  // Replaces the table the constructor has just built, so that both types share one, as with other
  // enumerations.
  c->FMembers = FMembers;
  return c;
}

TZaroGlobalVar* TZaroType_Boolean::NewGlobalVar(int64_t AValue, std::string_view AName, const TDocPos* ADocPos) {
  // Any nonzero value becomes True: 5 is stored as 1 instead of raising a range error.
  return TZaroType_SubRange::NewGlobalVar(AValue != 0 ? FRange.Hi : 0, AName, ADocPos);
}

// Comparisons and assignments are declined here, so they follow the general rules for Boolean and
// not the integer detour of enumerations.
bool TZaroType_Boolean::EvalAsSubType(EOperator Op, const TZaroType* ARight) const {
  if (Op != op_Plus && Op != op_Minus) return false;
  return TZaroType_Enum::EvalAsSubType(Op, ARight);
}

// ---------------------------------------------------------------------------
// TZaroType_Bool

namespace {
// A copy is needed because TZaroType_Bool deletes its underlying type; the compiler's shared
// Boolean must not be destroyed with it.
TZaroType* PrivateBooleanOf(TZaroCompilerBase* ACompiler) {
  TZaroType* b = ACompiler ? ACompiler->GetBaseType(ltBoolean) : nullptr;
  if (b == nullptr) ZaroException("It's impossible!");
  return b->CreateCopy(false);
}

// The private Boolean stores and prints in the width of its owner.
class TSizedBooleanType : public TZaroType_Boolean {
 public:
  TSizedBooleanType(const TZaroType_Boolean* ASource, int64_t ASize)
      : TZaroType_Boolean(ASource->Compiler(), ASource->Name(), &ASource->_DocPos), Size(ASize) {}
  int64_t GetSize() const override { return Size; }
  EZaroBaseType GetBaseIntType() const override {
    return Size == 1 ? ltUInt8 : Size == 2 ? ltUInt16 : Size == 4 ? ltUInt32 : ltUInt64;
  }
  int64_t Size;
};
}  // namespace

// Range and base type are provisional until Setup has run: the range is the null range and the
// base type comes from the private Boolean.
TZaroType_Bool::TZaroType_Bool(TZaroCompilerBase* ACompiler, std::string_view AName, const TDocPos* ADocPos)
    : TZaroType_SubRange(NullRange, ACompiler, PrivateBooleanOf(ACompiler), AName, ADocPos) {}

TZaroType_Bool::~TZaroType_Bool() { delete FVarType; }

// AHigh is the pattern stored for True. With AHigh 255 and a size of 1, False is 0 and True is the
// byte FF.
void TZaroType_Bool::Setup(EZaroBaseType ABaseType, int64_t AHigh, int64_t ASize) {
  FRange = {0, AHigh};
  SetBaseType(ABaseType);
  FBoolSize = ASize;
  // The private Boolean takes the width of this type.
  auto* src = static_cast<TZaroType_Boolean*>(FVarType);
  auto* sized = new TSizedBooleanType(src, ASize);
  sized->TypeId = src->TypeId;
  // src and FVarType are the same object, so its name, position and TypeId have to be taken over
  // before it is deleted.
  delete FVarType;
  FVarType = sized;
}

EZaroBaseType TZaroType_Bool::GetBaseIntType() const {
  return FBoolSize == 1 ? ltUInt8 : FBoolSize == 2 ? ltUInt16 : ltUInt32;
}

TZaroType* TZaroType_Bool::CreateCopy(bool ADeepCopy) const {
  // The copy must not receive this object's FVarType, because both destructors would then delete
  // it.
  TZaroType_Bool* c = CreateBool();
  LinkCopy(c, ADeepCopy);
  c->SetBaseType(BaseType());
  c->FRange = FRange;
  return c;
}

TZaroGlobalVar* TZaroType_Bool::NewGlobalVar(int64_t AValue, std::string_view AName, const TDocPos* ADocPos) {
  // Nonzero input is stored as the type's own pattern for True, the upper bound set by Setup, and
  // so passes the range check.
  return TZaroType_SubRange::NewGlobalVar(AValue != 0 ? FRange.Hi : 0, AName, ADocPos);
}

TZaroType* TZaroType_Bool::EvalRes(EOperator Op, TZaroType* ARight, EZaroEvalFlags AFlags) {
  // The general rules come first; the private Boolean is asked only when they have no answer.
  // EvalConst and Eval test in the same order, which keeps the predicted type in line with the
  // result.
  if (TZaroType* r = TZaroType::EvalRes(Op, ARight, AFlags)) return r;
  if (ARight != nullptr && Equals(ARight, false)) ARight = FVarType;
  TZaroType* r = FVarType->EvalRes(Op, ARight, AFlags);
  return r == FVarType ? this : r;
}

TZaroGlobalVar* TZaroType_Bool::EvalConst(EOperator Op, TZaroGlobalVar* ALeft, TZaroGlobalVar* ARight,
                                          EZaroEvalFlags AFlags) {
  if (Op == op_IN && ALeft != nullptr && ARight != nullptr && DeclAs<TZaroType_Set>(ARight->VarType) != nullptr) {
    // Boolean elements occupy bits 0 and 1 of a set, so the stored pattern, such as 255, would
    // test the wrong bit. The constant's own type then evaluates the membership.
    TZaroGlobalVar* k = Compiler()->GetConstant(OrdinalValueOf(ALeft), ltInt64, false, true);
    return k->VarType->EvalConst(Op, k, ARight, AFlags);
  }
  if (TZaroType::EvalRes(Op, ARight ? ARight->VarType : nullptr, AFlags) != nullptr)
    return TZaroType::EvalConst(Op, ALeft, ARight, AFlags);
  TVarTypeGuard gl(ALeft, FVarType);
  bool retypeRight = ARight != nullptr && ARight->VarType != nullptr && ARight->VarType->Equals(this, true);
  TVarTypeGuard gr(retypeRight ? ARight : nullptr, FVarType);
  TZaroGlobalVar* r = FVarType->EvalConst(Op, ALeft, ARight, AFlags);
  // Only a new result takes this type. The operands are left out because they are still retyped at
  // this point and get their types back on return.
  if (r != nullptr && r != ALeft && r != ARight && r->VarType == FVarType) r->VarType = this;
  return r;
}

TResVar TZaroType_Bool::Eval(EOperator Op, TResVar& ADest, TResVar ALeft, TResVar ARight, EZaroEvalFlags AFlags,
                             int32_t& AOffset, const TDocPos* APos) {
  // In a set the value is the Boolean it stands for: True (-1) is 1.
  if (Op == op_IN && ARight.HasType() && DeclAs<TZaroType_Set>(ARight.VarType) != nullptr) {
    TResVar temp = NULLRESVAR;
    TResVar set = NULLRESVAR;
    // Declared before either temporary is filled and holding them by reference, so it releases
    // whatever has been taken by then, also when an exception leaves the method.
    TScopeExit release([&] {
      if (temp.HasType()) temp.Spill(1);
      if (set.HasType()) set.Spill(1);
    });
    // The conversion takes the element off the stack: a set computed on
    // the stack above it moves out of the way first.
    if (ALeft.MemPos() == mpStack) ARight = StackTopToTemp(EmittingCompiler(Compiler()), ARight, set, AOffset, APos);
    ALeft = AsBooleanOperand(EmittingCompiler(Compiler()), ALeft, temp, AOffset, APos);
    // The element now has Boolean or Int64 type, so this call goes to another evaluator and does
    // not come back here.
    return ALeft.VarType->Eval(Op, ADest, ALeft, ARight, AFlags, AOffset, APos);
  }
  if (TZaroType::EvalRes(Op, ARight.VarType, AFlags) != nullptr)
    return TZaroType::Eval(Op, ADest, ALeft, ARight, AFlags, AOffset, APos);
  ALeft.VarType = FVarType;
  if (ARight.VarType != nullptr && ARight.VarType->Equals(this, true)) ARight.VarType = FVarType;
  TResVar r = FVarType->Eval(Op, ADest, ALeft, ARight, AFlags, AOffset, APos);
  if (r.VarType == FVarType) r.VarType = this;
  return r;
}

// ---------------------------------------------------------------------------
// TZaroType_Set

TZaroType_Set::TZaroType_Set(TZaroType_SubRange* ARange, TZaroCompilerBase* ACompiler, std::string_view AName,
                             const TDocPos* ADocPos)
    : TZaroType(ltLargeSet, ACompiler, AName, ADocPos), FRange(ARange), FSmall(ARange->Range().Hi <= 31) {
  if (FSmall) SetBaseType(ltSmallSet);
  const TZaroRange& r = ARange->Range();
  // Elements must lie in 0..255. The message names the offending bound, the lower one first: for
  // -1..300 it reports -1.
  if (r.Lo < 0 || r.Hi > 255) OutOfRange(r.Lo < 0 ? r.Lo : r.Hi, 0, 255);
}

TZaroType* TZaroType_Set::CreateSame() const { return new TZaroType_Set(FRange, Compiler(), Name(), &_DocPos); }

TZaroType* TZaroType_Set::CreateCopy(bool ADeepCopy) const {
  TZaroType* c = CreateSame();
  LinkCopy(c, ADeepCopy);
  return c;
}

std::string TZaroType_Set::GetAsString() const {
  if (FAsString.empty()) FAsString = "set of " + FRange->GetAsString();
  return FAsString;
}

std::string TZaroType_Set::VarToString(const void* AValue) const {
  std::string s = "[";
  if (AValue != nullptr) {
    const auto* bytes = static_cast<const uint8_t*>(AValue);
    bool first = true;
    for (int64_t v = FRange->Range().Lo; v <= FRange->Range().Hi; ++v) {
      // Bits are counted from value 0 and not from Lo: in a set of 10..12 the element 10 is bit 2
      // of byte 1.
      if ((bytes[v / 8] & (1u << (v % 8))) == 0) continue;
      if (!first) s += ", ";
      first = false;
      int64_t value = v;
      s += FRange->VarToString(&value);
    }
  }
  return s + "]";
}

std::string TZaroType_Set::VarToStringBody(TZaroType_OverloadedMethod* AToStr) const {
  if (AToStr == nullptr || Compiler() == nullptr || FRange->GetBaseIntType() == ltUnknown) return "";
  TZaroType* params[] = {FRange};
  int32_t idx = AToStr->GetMethodIndex(params, Compiler()->GetBaseType(ltAnsiString));
  // Elements without a matching ToString overload leave the set without a generated body.
  if (idx < 0) return "";
  std::string intName = ZaroTypeToString(FRange->GetBaseIntType());
  // The enumerator name without its prefix is the script's type name: ltUInt8 becomes UInt8.
  if (intName.rfind("lt", 0) == 0) intName.erase(0, 2);
  return FormatText(
      "  function _ElementToString(p: ConstPointer): string; static;\n"
      "  type\n"
      "    TEnum = (se0, se1 = %d);\n"
      "    TRangeToString = function(constref r: %s): string;\n"
      "  begin\n"
      "    Result := TRangeToString(ToString[%d])(IntlOrd(TEnum(p^)));\n"
      "  end;\n"
      "type\n"
      "  TSetToString = private function(constref ASet; AToString: ConstPointer; Lo, Hi: SizeInt): string;\n"
      "begin\n"
      "  Result := TSetToString(%s)(Param0, _ElementToString, %d, %d);\n"
      "end;",
      {FRange->Range().Hi, intName, int64_t{idx}, std::string(FSmall ? "_SmallSetToString" : "_LargeSetToString"),
       FRange->Range().Lo, FRange->Range().Hi});
}

TZaroGlobalVar* TZaroType_Set::NewGlobalVar(std::span<const uint8_t> AValues, std::string_view AName,
                                            const TDocPos*) {
  // A small set has 4 bytes, so an element above 31 would write past them. This protects the
  // storage and does not compare with the element range; a large set has a bit for any uint8_t
  // value.
  if (FSmall) {
    for (uint8_t v : AValues)
      if (v > 31) OutOfRange(v, 0, 31);
  }
  TZaroGlobalVar* g = NewGlobalVarP(nullptr, AName, nullptr);
  auto* bytes = static_cast<uint8_t*>(g->Ptr());
  // Bits are only added, so duplicates and order do not matter, but the new variable's memory must
  // start out as zeros.
  for (uint8_t v : AValues) bytes[v / 8] = static_cast<uint8_t>(bytes[v / 8] | (1u << (v % 8)));
  return g;
}

// Also true for a subrange of Boolean and for the wide Booleans, whose underlying type is their
// private Boolean.
bool TZaroType_Set::OfBoolean() const {
  return FRange->BaseType() == ltBoolean || DeclAs<TZaroType_Boolean>(FRange->VarType()) != nullptr;
}

TZaroGlobalVar* TZaroType_Set::EvalConst(EOperator Op, TZaroGlobalVar* ALeft, TZaroGlobalVar* ARight,
                                         EZaroEvalFlags AFlags) {
  // The right operand may be a single element, for instance one being added to the set; a wide
  // True has to become 1 to select the right bit.
  if (ARight != nullptr && OfBoolean() && IsWideBoolean(ARight->VarType) && ARight->GetReadable())
    ARight = Compiler()->GetConstant(OrdinalValueOf(ARight), ltInt64, false, true);
  return TZaroType::EvalConst(Op, ALeft, ARight, AFlags);
}

TResVar TZaroType_Set::Eval(EOperator Op, TResVar& ADest, TResVar ALeft, TResVar ARight, EZaroEvalFlags AFlags,
                            int32_t& AOffset, const TDocPos* APos) {
  TResVar temp = NULLRESVAR;
  if (ARight.HasType() && OfBoolean() && IsWideBoolean(ARight.VarType))
    ARight = AsBooleanOperand(EmittingCompiler(Compiler()), ARight, temp, AOffset, APos);
  // The temporary is still needed while the operator is emitted, so its release waits until the
  // return value has been formed.
  TScopeExit release([&] {
    if (temp.HasType()) temp.Spill(1);
  });
  return TZaroType::Eval(Op, ADest, ALeft, ARight, AFlags, AOffset, APos);
}

TZaroType* TZaroType_Set::EvalRes(EOperator Op, TZaroType* ARight, EZaroEvalFlags AFlags) {
  if (ARight == nullptr) return TZaroType::EvalRes(Op, ARight, AFlags);
  // Mirrors the conversion that EvalConst and Eval apply, so the type is judged for the operand
  // they will really use.
  if (OfBoolean() && IsWideBoolean(ARight))
    if (TZaroType* b = Compiler()->GetBaseType(ltBoolean)) ARight = b;
  EZaroBaseType r = GetEvalRes(Op, BaseType(), ARight->BaseType());
  // When the result is not a set, as with a comparison, the general rules decide.
  if (r != ltSmallSet && r != ltLargeSet) return TZaroType::EvalRes(Op, ARight, AFlags);
  EZaroBaseType rb = ARight->BaseType();
  bool restricted = rb == ltBoolean || rb == ltByteBool || rb == ltWordBool || rb == ltLongBool ||
                    rb == ltSmallEnum || rb == ltLargeEnum || rb == ltSmallSet || rb == ltLargeSet;
  // Integers and characters are accepted by kind alone. Booleans, enumerations and sets must match
  // the element type or this set type, so a member of an unrelated enumeration ends in nil,
  // meaning the operator does not apply.
  if (!restricted || ARight->Equals(FRange, true) || Equals(ARight, true)) return this;
  // A member of the enumeration the elements are cut from, or of another
  // subrange of it.
  const TZaroType_Enum* mine = EnumerationOf(FRange);
  const TZaroType_Enum* theirs = EnumerationOf(ARight);
  if (mine != nullptr && theirs != nullptr && mine->Equals(theirs, true)) return this;
  return nullptr;
}

}  // namespace vantrel
