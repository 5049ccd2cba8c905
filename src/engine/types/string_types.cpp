/*
 * Builds, copies, prints and indexes constant strings of two shapes: a pointer to a shared block
 * of characters, and a length byte followed by characters in place. Both take their behaviour from
 * an array type and correct it where strings differ: they count from 1, and an assignment is
 * limited by capacity. New text goes into a variable made by NewGlobalVarP, which is then filled
 * through Ptr(). A shared block has to be made unique before a character in it is written, while
 * the in-place shape has no other holder and refuses that request.
 */
#include "engine/types/string_types.h"

#include <cstring>
#include <memory>

#include "engine/base/exceptions.h"
#include "engine/types/compiler_base.h"
#include "engine/types/tree_operations.h"
#include "rtl/charset.h"
#include "rtl/shortstring.h"
#include "rtl/strings.h"

namespace vantrel {

namespace {

// Runs while the base constructor's arguments are built, so the compiler's table must already hold
// the character types; LOADBASETYPES makes them before the strings. Without a compiler the element
// type is nil.
TZaroType* CharTypeOf(TZaroCompilerBase* C, EZaroBaseType ABaseType) {
  if (C == nullptr) return nullptr;
  return C->GetBaseType(ABaseType == ltAnsiString ? ltAnsiChar : ltWideChar);
}

}  // namespace

// ---------------------------------------------------------------------------
// TZaroType_String

TZaroType_String::TZaroType_String(EZaroBaseType ABaseType, TZaroCompilerBase* ACompiler, std::string_view AName,
                                   const TDocPos* ADocPos)
    : TZaroType_DynArray(CharTypeOf(ACompiler, ABaseType), ACompiler, AName, ADocPos) {
  // The array constructor is not told the string kind, so it is set here, after the base part
  // exists.
  SetBaseType(ABaseType);
}

TZaroType* TZaroType_String::CreateSame() const {
  return new TZaroType_String(BaseType(), Compiler(), Name(), &_DocPos);
}

// CreateSame is virtual, so a copy of a derived string type keeps its class; LinkCopy then adds
// the members and the TypeId.
TZaroType* TZaroType_String::CreateCopy(bool ADeepCopy) const {
  TZaroType* c = CreateSame();
  LinkCopy(c, ADeepCopy);
  return c;
}

std::string TZaroType_String::GetAsString() const { return TZaroType_DynArray::GetAsString(); }

// AValue is the address of the string variable, not of its text: the characters are reached
// through the pointer stored there.
void* TZaroType_String::ElementBase(const void* AValue) const { return AValue ? StrSlotGet(AValue) : nullptr; }

void TZaroType_String::VarUnique(void* AVar) {
  switch (BaseType()) {
    case ltAnsiString: AStrUnique(AVar); break;
    case ltWideString: case ltUnicodeString: UStrUnique(AVar); break;
    case ltShortString: ZaroException("It's impossible!");
    default: break;
  }
}

void TZaroType_String::VarUnique(const TResVar& AVar, int32_t& AOffset, const TDocPos* APos) {
  RequireZaroTreeOperations().UniqueString(Compiler(), AVar, AOffset, APos);
}

// For AnsiString the bytes of AStr are stored as they come, with no conversion; the two UTF-16
// kinds decode them as UTF-8 first.
TZaroGlobalVar* TZaroType_String::NewGlobalVarStr(std::string_view AStr, std::string_view AName,
                                                  const TDocPos* ADocPos) {
  TZaroGlobalVar* v = NewGlobalVarP(nullptr, AName, ADocPos);
  if (BaseType() == ltAnsiString)
    AStrSetText(v->Ptr(), AStr);
  else
    UStrSetText(v->Ptr(), Utf8ToUtf16String(AStr));
  return v;
}

// The reverse of the 8-bit form: UTF-16 kinds take the text directly, and AnsiString gets it
// converted to the default code page.
TZaroGlobalVar* TZaroType_String::NewGlobalVarStr(std::u16string_view AStr, std::string_view AName,
                                                  const TDocPos* ADocPos) {
  TZaroGlobalVar* v = NewGlobalVarP(nullptr, AName, ADocPos);
  if (BaseType() == ltAnsiString)
    AStrSetText(v->Ptr(), Utf16ToBytesString(AStr, kCodePageDefault));
  else
    UStrSetText(v->Ptr(), AStr);
  return v;
}

TZaroGlobalVar* TZaroType_String::NewGlobalVar(std::string_view AStr, std::string_view AName,
                                               const TDocPos* ADocPos) {
  return NewGlobalVarStr(AStr, AName, ADocPos);
}

TZaroGlobalVar* TZaroType_String::NewGlobalVar(std::u16string_view AStr, std::string_view AName,
                                               const TDocPos* ADocPos) {
  return NewGlobalVarStr(AStr, AName, ADocPos);
}

std::string TZaroType_String::VarToString(const void* AValue) const {
  if (AValue == nullptr) return "\"\"";
  if (BaseType() == ltWideString || BaseType() == ltUnicodeString)
    return "\"" + Utf16ToBytesString(UStrView(AValue), kCodePageDefault) + "\"";
  return "\"" + std::string(AStrView(AValue)) + "\"";
}

TZaroGlobalVar* TZaroType_String::VarLo(const void*) {
  return Compiler() ? Compiler()->GetConstant(int64_t{1}, ltInt64, false, true) : nullptr;
}

// The highest index is the current length, so it depends on the value and is asked for anew on
// every call: 'abc' gives 3. Without a value there is no answer, and nil is returned.
TZaroGlobalVar* TZaroType_String::VarHi(const void* AValue) {
  if (Compiler() == nullptr || AValue == nullptr) return nullptr;
  return Compiler()->GetConstant(StrBlockLength(StrSlotGet(AValue)), ltInt64, false, true);
}

TZaroGlobalVar* TZaroType_String::EvalConst(EOperator Op, TZaroGlobalVar* ALeft, TZaroGlobalVar* ARight,
                                            EZaroEvalFlags AFlags) {
  if (Op == op_Index && ARight != nullptr) {
    // Writing one character must not change other variables that share the block, so the left
    // string gets its own copy before the element address is taken.
    if (AFlags.Contains(lefAssigning) && ALeft != nullptr && ALeft->Ptr() != nullptr) VarUnique(ALeft->Ptr());
    if (ARight->VarType != nullptr && ARight->VarType->IsOrdinal(false)) {
      if (Compiler() == nullptr) ZaroException("It's impossible!");
      // The array code counts from 0 and strings from 1, so s[1] becomes element 0 and s[3]
      // element 2. The subtraction wraps, so the smallest Int64 index does not overflow. A
      // non-ordinal index is passed on untouched.
      ARight = Compiler()->GetConstant(WrappingSub(ARight->GetAsInt(), 1), ltInt64, false, false);
    }
  }
  return TZaroType_DynArray::EvalConst(Op, ALeft, ARight, AFlags);
}

// ---------------------------------------------------------------------------
// TZaroType_ShortString

TZaroType_ShortString::TZaroType_ShortString(TZaroCompilerBase* ACompiler, uint8_t ASize, std::string_view AName,
                                             const TDocPos* ADocPos)
    : TZaroType_StaticArray(TZaroRange{0, ASize}, CharTypeOf(ACompiler, ltAnsiString), ACompiler, AName, ADocPos) {
  SetBaseType(ltShortString);
}

TZaroType* TZaroType_ShortString::CreateSame() const {
  return new TZaroType_ShortString(Compiler(), Capacity(), Name(), &_DocPos);
}

TZaroType* TZaroType_ShortString::CreateCopy(bool ADeepCopy) const {
  TZaroType* c = CreateSame();
  LinkCopy(c, ADeepCopy);
  return c;
}

void TZaroType_ShortString::VarUnique(void*) { ZaroException("It's impossible!"); }

// The capacity is part of the text, so ShortString[10] and ShortString[20] also differ where types
// are compared by GetAsString.
std::string TZaroType_ShortString::GetAsString() const {
  if (FAsString.empty()) FAsString = "ShortString[" + std::to_string(Capacity()) + "]";
  return FAsString;
}

std::string TZaroType_ShortString::VarToString(const void* AValue) const {
  if (AValue == nullptr) return "\"\"";
  std::string_view v = SStrView(AValue);
  // The length byte may claim more than the variable has room for: with capacity 10 and a length
  // byte of 200, only 10 characters are read.
  if (v.size() > Capacity()) v = v.substr(0, Capacity());
  return "\"" + std::string(v) + "\"";
}

TZaroGlobalVar* TZaroType_ShortString::VarLo(const void*) {
  return Compiler() ? Compiler()->GetConstant(int64_t{1}, ltUInt8, false, true) : nullptr;
}

// Unlike the pointer strings, the bound is the capacity and not the current length: a
// ShortString[10] holding 'abc' still gives 10.
TZaroGlobalVar* TZaroType_ShortString::VarHi(const void*) {
  return Compiler() ? Compiler()->GetConstant(int64_t{Capacity()}, ltUInt8, false, true) : nullptr;
}

TZaroGlobalVar* TZaroType_ShortString::NewGlobalVar(const void* AValue, std::string_view AName,
                                                    const TDocPos* ADocPos) {
  TZaroGlobalVar* v = NewGlobalVarP(nullptr, AName, ADocPos);
  if (AValue != nullptr) SStrCopyMax(v->Ptr(), AValue, Capacity());
  return v;
}

TZaroGlobalVar* TZaroType_ShortString::NewGlobalVarStr(std::u16string_view AStr, std::string_view AName,
                                                       const TDocPos* ADocPos) {
  TZaroGlobalVar* v = NewGlobalVarP(nullptr, AName, ADocPos);
  // Converted first: one character may take several bytes, and the block
  // holds only the capacity.
  auto* p = static_cast<uint8_t*>(v->Ptr());
  // The text starts at p + 1 because byte 0 is the length. The limit is at most 255, so the count
  // written below fits in one byte.
  std::size_t n = Utf16ToBytesLimited(AStr, kCodePageDefault, Capacity(), reinterpret_cast<char*>(p + 1));
  p[0] = static_cast<uint8_t>(n);
  return v;
}

TZaroGlobalVar* TZaroType_ShortString::NewGlobalVarStr(std::string_view AStr, std::string_view AName,
                                                       const TDocPos* ADocPos) {
  // The temporary UTF-16 string lives until the whole call has returned, so the view into it stays
  // valid.
  return NewGlobalVarStr(std::u16string_view(Utf8ToUtf16String(AStr)), AName, ADocPos);
}

TZaroGlobalVar* TZaroType_ShortString::EvalConst(EOperator Op, TZaroGlobalVar* ALeft, TZaroGlobalVar* ARight,
                                                 EZaroEvalFlags AFlags) {
  TZaroType* rt = ARight ? ARight->VarType : nullptr;
  if (Op == op_Assign && ALeft && ALeft->Ptr() && rt && ARight->Ptr() && CompatibleWith(rt)) {
    auto copyInto = [&](TZaroGlobalVar* ASrc) {
      // This procedure takes the target's capacity as its third operand, so the copy is cut to fit
      // ALeft.
      TZaroEvalProc proc = GetEvalProc(op_Assign, ltShortString, ltUInt8);
      if (proc == nullptr) ZaroException("Invalid evaluation");
      uint8_t cap = Capacity();
      proc(ALeft->Ptr(), ASrc->Ptr(), &cap);
    };
    // Another short string of a different capacity needs no conversion, only the limited copy.
    auto* rs = DeclAs<TZaroType_ShortString>(rt);
    if (rs != nullptr && rs->Capacity() != Capacity()) {
      copyInto(ARight);
      return ALeft;
    }
    // Other sources are first assigned to a 255-character intermediate and then cut to this
    // capacity. The base type made by LOADBASETYPES has capacity 255, so its own EvalConst skips
    // this branch and the call does not recurse again.
    if (Capacity() < 255) {
      TZaroType* base = Compiler() ? Compiler()->GetBaseType(ltShortString) : nullptr;
      if (base == nullptr) ZaroException("It's impossible!");
      std::unique_ptr<TZaroGlobalVar> mid(base->NewGlobalVarP(nullptr, "", nullptr));
      mid->SetWriteable(true);
      TZaroGlobalVar* res = base->EvalConst(op_Assign, mid.get(), ARight, AFlags);
      // A result that is neither the intermediate nor the source is a new variable; it is held
      // here so that it is freed after the copy or on an exception.
      std::unique_ptr<TZaroGlobalVar> own(res != mid.get() && res != ARight ? res : nullptr);
      auto* ms = res ? DeclAs<TZaroType_ShortString>(res->VarType) : nullptr;
      if (ms != nullptr && ms->Capacity() != Capacity()) {
        copyInto(res);
        return ALeft;
      }
      // The intermediate is freed on return, so it must not be handed out; ALeft is returned in
      // its place.
      if (res == mid.get()) return ALeft;
      return own ? own.release() : res;
    }
  }
  return TZaroType_StaticArray::EvalConst(Op, ALeft, ARight, AFlags);
}

}  // namespace vantrel
