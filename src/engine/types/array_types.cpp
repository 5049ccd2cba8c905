/*
 * Implements the dynamic and static array types of a script compiler: their names, bounds and
 * sizes, constant folding of indexing, assignment and append, and range checks made either while
 * compiling or in emitted code. The static type derives from the dynamic one and replaces how
 * elements are counted, located and bounded, so the shared code works on both layouts. A folded
 * index passes through RangeCheck and then ElementConst, which yields a view of the element's
 * memory, so writing to that view changes the array. Resizing goes through VarSetLength, which
 * hands the value layer the element size and callbacks from ElementInfo. EvalConst may return its
 * left operand or a new object, which is why results not passed on go through DropResult.
 */
#include "engine/types/array_types.h"

#include <cstring>
#include <memory>

#include "engine/base/exceptions.h"
#include "engine/types/compiler_base.h"
#include "engine/types/ordinal_types.h"
#include "engine/types/overloads.h"
#include "engine/types/tree_operations.h"
#include "engine/types/typed_code_emitter.h"
#include "rtl/shortstring.h"
#include "rtl/strings.h"

namespace vantrel {

namespace {

// Frees a folded result unless it is one of the operands.
void DropResult(TZaroGlobalVar* ARes, const TZaroGlobalVar* A, const TZaroGlobalVar* B) {
  // The operands belong to the caller, here usually to a unique_ptr, so deleting a result that is
  // one of them would free it twice.
  if (ARes != A && ARes != B) delete ARes;
}

// Element callbacks of the value layer: a view over the element, handled by
// the element type.
void FinalizeElement(void* AElement, void* AContext) { FinalizeTypedValue(AElement, AContext); }

// Copies one element by wrapping both addresses in unnamed variables and folding op_Assign on
// them, so nested arrays and other managed elements follow their own assignment rules instead of a
// raw byte copy.
void CopyElement(void* ADest, const void* ASrc, void* AContext) {
  // The context must be the element type itself, which is what ElementInfo stores beside this
  // callback.
  auto* t = static_cast<TZaroType*>(AContext);
  std::unique_ptr<TZaroGlobalVar> d(t->NewGlobalVarP(ADest, "", nullptr));
  std::unique_ptr<TZaroGlobalVar> s(t->NewGlobalVarP(const_cast<void*>(ASrc), "", nullptr));
  d->SetWriteable(true);
  DropResult(t->EvalConst(op_Assign, d.get(), s.get(), EZaroEvalFlags{}), d.get(), s.get());
}

// AIdx is the index as it is written (a UInt64 past High(Int64) unsigned).
[[noreturn]] void IndexOutOfRange(const std::string& AIdx, const TZaroGlobalVar* ALo, const TZaroGlobalVar* AHi) {
  // Either bound may be unknown, and the message names just those that are known. ZaroExceptionFmt
  // must not return, because this function is declared noreturn.
  if (ALo && AHi)
    ZaroExceptionFmt("Index out of range (index:%s, low:%d, high:%d)", {AIdx, ALo->GetAsInt(), AHi->GetAsInt()});
  if (ALo) ZaroExceptionFmt("Index out of range (index:%s, low:%d)", {AIdx, ALo->GetAsInt()});
  if (!AHi) ZaroExceptionFmt("Index out of range (index:%s)", {AIdx});
  ZaroExceptionFmt("Index out of range (index:%s, high:%d)", {AIdx, AHi->GetAsInt()});
}

// AUnsigned: the index is a UInt64, so that a negative AIdx stands for a
// value past High(Int64), outside every bound.
void CheckBounds(int64_t AIdx, const TZaroGlobalVar* ALo, const TZaroGlobalVar* AHi, bool AUnsigned = false) {
  // This has to come before the signed comparison. The index 9223372036854775808 arrives as the
  // bits of Low(Int64), and an array with a negative low bound could otherwise accept such a
  // value; the cast back makes the message show the number as written.
  if (AUnsigned && AIdx < 0) IndexOutOfRange(std::to_string(static_cast<uint64_t>(AIdx)), ALo, AHi);
  // A null bound is unknown and is not tested, so an array with only a low bound still refuses
  // indexes below it.
  if ((ALo && ALo->GetAsInt() > AIdx) || (AHi && AHi->GetAsInt() < AIdx))
    IndexOutOfRange(std::to_string(AIdx), ALo, AHi);
}

bool IsUInt64(const TZaroType* T) { return T != nullptr && T->BaseType() == ltUInt64; }

// An Int64 as script source that reads back as the same Int64: the literal
// 9223372036854775808 is a UInt64, so Low(Int64) is written as a difference.
std::string Int64SourceText(int64_t AValue) {
  // Low(Int64) comes out as (-9223372036854775807 - 1); the parentheses keep it a single operand
  // wherever the text is inserted.
  if (AValue == INT64_MIN) return "(" + std::to_string(INT64_MIN + 1) + " - 1)";
  return std::to_string(AValue);
}

bool IsArrayOrStringBase(EZaroBaseType B) {
  return B == ltAnsiString || B == ltWideString || B == ltUnicodeString || B == ltShortString || B == ltDynArray ||
         B == ltStaticArray;
}

}  // namespace

// ---------------------------------------------------------------------------
// TZaroType_DynArray

TZaroType_DynArray::TZaroType_DynArray(TZaroType* AArrayType, TZaroCompilerBase* ACompiler, std::string_view AName,
                                       const TDocPos* ADocPos)
    : TZaroType_Pointer(ACompiler, AArrayType, false, AName, ADocPos) {
  SetBaseType(ltDynArray);
}

TZaroType* TZaroType_DynArray::CreateSame() const {
  // The constructor sets ltDynArray, so the actual base type, which may be one of the string
  // kinds, has to be put back afterwards.
  auto* t = new TZaroType_DynArray(PType, Compiler(), Name(), &_DocPos);
  t->SetBaseType(BaseType());
  return t;
}

TZaroType* TZaroType_DynArray::CreateCopy(bool ADeepCopy) const {
  TZaroType* c = CreateSame();
  c->SetBaseType(BaseType());
  LinkCopy(c, ADeepCopy);
  return c;
}

// Short strings are left out: they keep their length in a byte at the start of the value, as
// VarSetLength shows, and not in a string block.
bool TZaroType_DynArray::IsStringKind() const {
  EZaroBaseType b = BaseType();
  return b == ltAnsiString || b == ltWideString || b == ltUnicodeString;
}

std::string TZaroType_DynArray::GetAsString() const {
  // The name is built once and kept in FAsString. The base type test keeps strings, which share
  // this class, from being called arrays.
  if (FAsString.empty() && BaseType() == ltDynArray)
    FAsString = PType ? "array of " + PType->GetAsString() : std::string("array");
  return TZaroType_Pointer::GetAsString();
}

// Describes the elements to the value layer. Elements that need no initialization get a size and
// no callbacks; the others are copied through CopyElement, and finalised only if their type asks
// for it. The context is a plain pointer to the element type, which must stay alive while the info
// is in use.
DynArrayElementInfo TZaroType_DynArray::ElementInfo() const {
  DynArrayElementInfo info;
  info.size = PType ? PType->GetSize() : 0;
  if (PType && PType->GetInitialization()) {
    info.copy = CopyElement;
    if (PType->GetFinalization()) info.finalize = FinalizeElement;
    info.context = PType;
  }
  return info;
}

// AValue is the address of the variable, not of its elements. The block is found through the slot
// stored there, and strings and arrays have different block headers, hence the two length
// functions.
int64_t TZaroType_DynArray::ElementCount(const void* AValue) const {
  if (AValue == nullptr) return 0;
  return IsStringKind() ? StrBlockLength(StrSlotGet(AValue)) : DynArrayLength(DynArraySlotGet(AValue));
}

void* TZaroType_DynArray::ElementBase(const void* AValue) const {
  return AValue ? DynArraySlotGet(AValue) : nullptr;
}

// Works for static arrays too, since ElementCount and ElementBase are overridden there. Elements
// are found by stride: with 4-byte elements, element 2 is read at base + 8.
std::string TZaroType_DynArray::VarToString(const void* AValue) const {
  if (AValue == nullptr || PType == nullptr) return "[]";
  int64_t n = ElementCount(AValue), size = PType->GetSize();
  auto* base = static_cast<const char*>(ElementBase(AValue));
  std::string s = "[";
  for (int64_t i = 0; i < n; ++i) {
    if (i > 0) s += ", ";
    s += PType->VarToString(base + i * size);
  }
  return s + "]";
}

// Produces script source for the rest of a ToString method whose array parameter is Param0. The
// element's own conversion is picked by its overload index, so the generated text does not resolve
// the overload again. An empty string means that no body can be made, for instance when no
// overload takes the element type and returns a string.
std::string TZaroType_DynArray::VarToStringBody(TZaroType_OverloadedMethod* AToStr) const {
  if (AToStr == nullptr || Compiler() == nullptr || PType == nullptr) return std::string();
  TZaroType* params[] = {PType};
  int32_t index = AToStr->GetMethodIndex(params, Compiler()->GetBaseType(ltAnsiString));
  if (index < 0) return std::string();
  TZaroGlobalVar* lo = const_cast<TZaroType_DynArray*>(this)->VarLo(nullptr);
  // The first element is addressed by the real low bound, so an array [5..7] passes Param0[5]. The
  // generated code tests Len first, because an empty array has no such element.
  const std::string low = Int64SourceText(lo ? lo->GetAsInt() : 0);
  return "  function _ElementToString(p: ConstPointer): String; static;\n"
         "  begin\n"
         "    Result := ToString[" + std::to_string(index) + "](p^);\n"
         "  end;\n"
         "type\n"
         "  TArrayToString = private function(constref Arr; AToString: ConstPointer; Len, Size: SizeInt): String;\n"
         "var\n"
         "  Len: SizeInt;\n"
         "begin\n"
         "  Len := Length(Param0);\n"
         "  if (Len <= 0) then\n"
         "    Result := '[]'\n"
         "  else\n"
         "    Result := TArrayToString(_ArrayToString)(\n"
         "      Param0[" + low + "],\n"
         "      _ElementToString, Len, SizeOf(Param0[0]));\n"
         "end;";
}

TZaroGlobalVar* TZaroType_DynArray::VarLo(const void*) {
  return Compiler() ? Compiler()->GetConstant(int64_t{0}, ltInt64, false, true) : nullptr;
}

TZaroGlobalVar* TZaroType_DynArray::VarHi(const void* AValue) {
  // Without a value the length of a dynamic array is unknown, and null tells the range checks that
  // there is no upper bound to test.
  if (Compiler() == nullptr || AValue == nullptr) return nullptr;
  return Compiler()->GetConstant(DynArrayHigh(DynArraySlotGet(AValue)), ltInt64, false, true);
}

void TZaroType_DynArray::VarSetLength(void* AVar, int64_t ALen) {
  // The kind is checked before the element type: a static array raises an error here, while a
  // permitted kind without an element type is left unchanged.
  switch (BaseType()) {
    case ltShortString: case ltAnsiString: case ltWideString: case ltUnicodeString: case ltDynArray: break;
    default: ZaroException("Invalid evaluation");
  }
  if (PType == nullptr) return;
  switch (BaseType()) {
    case ltAnsiString: AStrSetLength(AVar, ALen, 0); return;
    case ltWideString: case ltUnicodeString: UStrSetLength(AVar, ALen); return;
    case ltShortString: {
      // The capacity must come from a VarHi that can answer without a value. The one in this class
      // returns null in that case, and the next line then refuses the length.
      TZaroGlobalVar* hi = VarHi(nullptr);
      if (ALen < 0 || hi == nullptr || ALen > hi->GetAsInt()) ZaroException("Out of type range");
      *static_cast<uint8_t*>(AVar) = static_cast<uint8_t>(ALen);
      return;
    }
    default: break;
  }
  // The value layer owns the header: a sole owner keeps its block (dropped
  // elements finalised, new ones zero), a shared block is copied on write
  // with the element type's assignment (inner arrays are shared).
  DynArraySetLength(AVar, ALen, ElementInfo());
}

void TZaroType_DynArray::VarSetLength(const TResVar& AVar, const TResVar& ALen, int32_t& AOffset,
                                      const TDocPos* APos) {
  RequireZaroTreeOperations().SetLength(Compiler(), AVar, ALen, AOffset, APos);
}

// Checks an index whose value is known during folding. The index type is verified whatever the
// flags; the bounds are tested only under lefConstRangeCheck.
void TZaroType_DynArray::RangeCheck(TZaroGlobalVar* AVar, TZaroGlobalVar* AIndex, EZaroEvalFlags AFlags) {
  if (AVar == nullptr || AIndex == nullptr || AIndex->VarType == nullptr) ZaroException("Invalid evaluation");
  if (!AIndex->VarType->IsOrdinal(false))
    ZaroExceptionFmt("Invalid index \"%s\"", {AIndex->VarType->GetAsString()});
  if (!AFlags.Contains(lefConstRangeCheck)) return;
  int64_t idx = AIndex->GetAsInt();
  const bool unsignedIndex = UInt64PastInt64(AIndex);
  // String indexes arrive counted from 0 but are compared with bounds counted from 1, so index 0
  // is tested as 1. A UInt64 past High(Int64) is not shifted: 18446744073709551615 reads as -1,
  // and adding 1 would turn it into 0, hiding that it is out of range.
  if (!unsignedIndex && IsStringKind()) idx = WrappingAdd(idx, 1);
  CheckBounds(idx, VarLo(AVar->Ptr()), VarHi(AVar->Ptr()), unsignedIndex);
}

// Decides the check while compiling where it can and emits a run-time check otherwise. AIndex is a
// reference and may be changed, so the caller must go on with the updated operand.
void TZaroType_DynArray::RangeCheck(const TResVar& AVar, TResVar& AIndex, EZaroEvalFlags AFlags, int32_t& AOffset,
                                    const TDocPos* APos) {
  if (AIndex.VarType == nullptr) ZaroException("Invalid evaluation");
  if (!AIndex.VarType->IsOrdinal(false)) ZaroExceptionFmt("Invalid index \"%s\"", {AIndex.VarType->GetAsString()});
  if (!AFlags.Contains(lefConstRangeCheck) && !AFlags.Contains(lefRangeCheck)) return;
  TZaroGlobalVar* lo;
  TZaroGlobalVar* hi;
  // A constant array supplies bounds from its value; for other arrays only what the type knows is
  // used. A dynamic variable then has low bound 0 and no high bound.
  if (TZaroGlobalVar* gv = AVar.GlobalVar(); gv != nullptr && gv->GetConstant()) {
    lo = VarLo(gv->Ptr());
    hi = VarHi(gv->Ptr());
  } else {
    lo = VarLo(nullptr);
    hi = VarHi(nullptr);
  }
  if (AFlags.Contains(lefConstRangeCheck) && AVar.VarType != nullptr &&
      IsArrayOrStringBase(AVar.VarType->BaseType())) {
    if (TZaroGlobalVar* ix = AIndex.GlobalVar(); ix != nullptr && ix->GetConstant()) {
      CheckBounds(ix->GetAsInt(), lo, hi, IsUInt64(ix->VarType));
      // With both bounds known the constant index is fully checked and no code is needed. With one
      // missing, index -1 has already been refused, but index 10 still depends on the length at
      // run time.
      if (lo && hi) return;
    }
  }
  if (!AFlags.Contains(lefRangeCheck)) return;
  if (Compiler() == nullptr) ZaroException("It's impossible!");
  if (TZaroType* it = Compiler()->GetBaseType(AIndex.VarType->GetBaseIntType())) AIndex.VarType = it;
  // An index on the evaluation stack is moved to a temporary variable, and AIndex is redirected to
  // it, so that the value is still there for the element access after the check has read it.
  if (AIndex.MemPos() == mpStack) {
    TZaroStackTempVar* temp = Compiler()->GetTempVar(AIndex.VarType, 1);
    Compiler()->Emitter()->_PopStackToVar(static_cast<TStackOffset>(AIndex.VarType->GetSize()),
                                          static_cast<TVarStackOffset>(temp->GetOffset()), AOffset, APos);
    AIndex = TResVar::New(temp);
  }
  RequireZaroTreeOperations().RangeCheck(Compiler(), AVar.IncLock(2), AIndex.IncLock(1), AOffset, APos);
}

TZaroType* TZaroType_DynArray::EvalRes(EOperator Op, TZaroType* ARight, EZaroEvalFlags AFlags) {
  if (Op == op_Index) return PType;
  if (BaseType() == ltDynArray && PType != nullptr) {
    auto* ra = DeclAs<TZaroType_DynArray>(ARight);
    // Assignment shares the block instead of converting elements, so the element types must be
    // equal and not merely compatible.
    if (Op == op_Assign && ra != nullptr && PType->Equals(ra->PType, true)) return this;
    if (Op == op_Plus && ARight != nullptr && PType->CompatibleWith(ARight)) return this;
    if (Op == op_Plus && ra != nullptr && PType->Equals(ra->PType, true)) return this;
  }
  return TZaroType_Pointer::EvalRes(Op, ARight, AFlags);
}

// Returns a new variable, owned by the caller, that views one element in place. AIndex is the
// offset from the first element and AShown is the index reported in errors.
TZaroGlobalVar* TZaroType_DynArray::ElementConst(TZaroGlobalVar* ALeft, int64_t AIndex, int64_t AShown) {
  // A fold reads the compiler's own memory: an element that does not exist
  // is refused whatever the flags.
  int64_t n = ElementCount(ALeft->Ptr());
  if (AIndex < 0 || AIndex >= n) {
    TZaroGlobalVar* lo = VarLo(ALeft->Ptr());
    TZaroGlobalVar* hi = VarHi(ALeft->Ptr());
    if (lo && hi) IndexOutOfRange(std::to_string(AShown), lo, hi);
    // Without bound constants the limits are worked out from the two indexes. For a
    // three-character string and offset 3, AShown is 4, so low is 4 - 3 = 1 and high is 1 + 3 - 1
    // = 3.
    ZaroExceptionFmt("Index out of range (index:%d, low:%d, high:%d)",
                     {AShown, WrappingSub(AShown, AIndex), WrappingAdd(WrappingSub(AShown, AIndex), n - 1)});
  }
  auto* addr = static_cast<char*>(ElementBase(ALeft->Ptr())) + AIndex * PType->GetSize();
  TZaroGlobalVar* v = PType->NewGlobalVarP(addr, "", nullptr);
  // The element takes over the flags of the array it lies in, so code here that must write to it
  // calls SetWriteable first.
  v->CopyFlags(ALeft);
  return v;
}

TZaroGlobalVar* TZaroType_DynArray::EvalConst(EOperator Op, TZaroGlobalVar* ALeft, TZaroGlobalVar* ARight,
                                              EZaroEvalFlags AFlags) {
  if (Op == op_Index && ALeft != nullptr && ARight != nullptr && PType != nullptr && ALeft->Ptr() != nullptr) {
    RangeCheck(ALeft, ARight, AFlags);
    int64_t idx = ARight->GetAsInt();
    // RangeCheck may have skipped the bounds because of the flags, so an unsigned index past
    // High(Int64) is tested again here before its bits are used as a signed offset.
    if (UInt64PastInt64(ARight)) CheckBounds(idx, VarLo(ALeft->Ptr()), VarHi(ALeft->Ptr()), true);
    return ElementConst(ALeft, idx, IsStringKind() ? WrappingAdd(idx, 1) : idx);
  }
  TZaroType* rt = ARight ? ARight->VarType : nullptr;
  if (Op == op_Assign && BaseType() == ltDynArray && ALeft && ARight && rt && ALeft->Ptr() && ARight->Ptr() &&
      CompatibleWith(rt)) {
    if (rt->BaseType() == ltDynArray) {
      void* block = DynArraySlotGet(ARight->Ptr());
      // This also covers assigning a variable to itself, where releasing the left side first could
      // free the very block about to be shared.
      if (DynArraySlotGet(ALeft->Ptr()) == block) return ALeft;
      // The old block is given up before the slot is overwritten, and the new one gains a
      // reference before it is stored, so both counts stay right.
      VarSetLength(ALeft->Ptr(), 0);
      DynArrayAddRef(block);
      DynArraySlotPut(ALeft->Ptr(), block);
      return ALeft;
    }
    if (auto* st = DeclAs<TZaroType_StaticArray>(rt)) {
      VarSetLength(ALeft->Ptr(), st->Count());
      if (st->Count() > 0) {
        // The new block is viewed as a static array of the source type, which lets the static
        // assignment copy the elements. An empty source has no elements to view and stops after
        // the resize.
        std::unique_ptr<TZaroGlobalVar> e(st->NewGlobalVarP(DynArraySlotGet(ALeft->Ptr()), "", nullptr));
        e->SetWriteable(true);
        DropResult(st->EvalConst(op_Assign, e.get(), ARight, EZaroEvalFlags{}), e.get(), ARight);
      }
      return ALeft;
    }
    ZaroException("It's impossible!");
  }
  if (Op == op_Plus && BaseType() == ltDynArray && ALeft && ARight && rt && PType && ALeft->Ptr() && ARight->Ptr() &&
      PType->CompatibleWith(rt)) {
    // Appends one element without changing the left operand: the result first shares its block,
    // and growing it then makes a separate copy. For [1, 2] + 3, n is 2, the length becomes 3 and
    // the value 3 is assigned to offset 2.
    std::unique_ptr<TZaroGlobalVar> res(NewGlobalVarP(nullptr, "", nullptr));
    res->SetWriteable(true);
    DropResult(EvalConst(op_Assign, res.get(), ALeft, EZaroEvalFlags{}), res.get(), ALeft);
    int64_t n = ElementCount(res->Ptr());
    VarSetLength(res->Ptr(), n + 1);
    std::unique_ptr<TZaroGlobalVar> e(ElementConst(res.get(), n, n));
    e->SetWriteable(true);
    DropResult(PType->EvalConst(op_Assign, e.get(), ARight, EZaroEvalFlags{}), e.get(), ARight);
    res->CopyFlags(ALeft);
    // Ownership passes to the caller; until this point the unique_ptr frees the result if a step
    // raises an error.
    return res.release();
  }
  return TZaroType_Pointer::EvalConst(Op, ALeft, ARight, AFlags);
}

// ---------------------------------------------------------------------------
// TZaroType_StaticArray

TZaroType_StaticArray::TZaroType_StaticArray(TZaroRange ARange, TZaroType* AArrayType, TZaroCompilerBase* ACompiler,
                                             std::string_view AName, const TDocPos* ADocPos)
    : TZaroType_DynArray(AArrayType, ACompiler, AName, ADocPos), FRange(ARange) {
  SetBaseType(ltStaticArray);
}

TZaroType* TZaroType_StaticArray::CreateSame() const {
  auto* t = new TZaroType_StaticArray(FRange, PType, Compiler(), Name(), &_DocPos);
  t->SetBaseType(BaseType());
  return t;
}

TZaroType* TZaroType_StaticArray::CreateCopy(bool ADeepCopy) const {
  TZaroType* c = CreateSame();
  LinkCopy(c, ADeepCopy);
  return c;
}

TZaroGlobalVar* TZaroType_StaticArray::NewGlobalVar(std::string_view AName, const TDocPos* ADocPos) {
  return NewGlobalVarP(nullptr, AName, ADocPos);
}

int64_t TZaroType_StaticArray::GetSize() const {
  // Zero means not computed yet and -1 means there is no element type. The result is cached, so
  // bounds and element size must be final before the first call: array [1..3] of 4-byte elements
  // stays at 12. An empty array is simply computed again.
  if (FArraySize == 0) FArraySize = PType == nullptr ? -1 : Count() * PType->GetSize();
  return FArraySize;
}

int64_t TZaroType_StaticArray::GetPadding() const {
  return PType ? Count() * PType->GetPadding() : TZaroType_DynArray::GetPadding();
}

bool TZaroType_StaticArray::GetInitialization() const {
  // An empty array has no element to initialise, whatever its element type needs.
  return PType != nullptr && PType->GetInitialization() && GetSize() > 0;
}

std::string TZaroType_StaticArray::GetAsString() const {
  // The cache is filled before the inherited call, so the dynamic array's naming finds it set and
  // leaves the bounds in place, as in "array [1..3] of" followed by the element name.
  if (FAsString.empty() && BaseType() == ltStaticArray) {
    FAsString = "array [" + std::to_string(FRange.Lo) + ".." + std::to_string(FRange.Hi) + "]";
    if (PType) FAsString += " of " + PType->GetAsString();
  }
  return TZaroType_DynArray::GetAsString();
}

int64_t TZaroType_StaticArray::ElementCount(const void* AValue) const {
  // The count comes from the range alone; the address only tells whether there is a value at all.
  // A count below zero is treated as empty.
  return AValue && Count() > 0 ? Count() : 0;
}

// The elements lie in the variable itself, so its address is already that of the first element,
// with no slot to follow.
void* TZaroType_StaticArray::ElementBase(const void* AValue) const { return const_cast<void*>(AValue); }

std::string TZaroType_StaticArray::VarToString(const void* AValue) const {
  return TZaroType_DynArray::VarToString(AValue);
}

TZaroGlobalVar* TZaroType_StaticArray::VarLo(const void*) {
  return Compiler() ? Compiler()->GetConstant(FRange.Lo, ltInt64, false, true) : nullptr;
}

// The value is ignored, so both bounds are known without one, and a constant index can be settled
// entirely while compiling.
TZaroGlobalVar* TZaroType_StaticArray::VarHi(const void*) {
  return Compiler() ? Compiler()->GetConstant(FRange.Hi, ltInt64, false, true) : nullptr;
}

TZaroType* TZaroType_StaticArray::EvalRes(EOperator Op, TZaroType* ARight, EZaroEvalFlags AFlags) {
  if (Op == op_Assign && BaseType() == ltStaticArray && PType != nullptr) {
    auto* rs = DeclAs<TZaroType_StaticArray>(ARight);
    // The number of elements must match but the bounds need not: [0..2] can be assigned to [5..7].
    // Compatible element types are enough because the elements are assigned one by one.
    if (rs != nullptr && rs->Count() == Count() && PType->CompatibleWith(rs->PType)) return this;
  }
  return TZaroType_DynArray::EvalRes(Op, ARight, AFlags);
}

TZaroGlobalVar* TZaroType_StaticArray::EvalConst(EOperator Op, TZaroGlobalVar* ALeft, TZaroGlobalVar* ARight,
                                                 EZaroEvalFlags AFlags) {
  if (Op == op_Index && ALeft != nullptr && ARight != nullptr && PType != nullptr && ALeft->Ptr() != nullptr) {
    RangeCheck(ALeft, ARight, AFlags);
    int64_t idx = ARight->GetAsInt();
    // Needed for negative low bounds. In array [-1..1] the index 18446744073709551615 reads as -1
    // and would otherwise select the first element.
    if (UInt64PastInt64(ARight)) CheckBounds(idx, VarLo(ALeft->Ptr()), VarHi(ALeft->Ptr()), true);
    // The index is turned into an offset from the low bound: in array [5..7], index 6 gives offset
    // 1, while errors still report 6. The subtraction wraps on overflow, and ElementConst refuses
    // an offset outside the array.
    return ElementConst(ALeft, WrappingSub(idx, FRange.Lo), idx);
  }
  auto* rs = ARight ? DeclAs<TZaroType_StaticArray>(ARight->VarType) : nullptr;
  if (Op == op_Assign && BaseType() == ltStaticArray && ALeft && rs && ALeft->Ptr() && ARight->Ptr() &&
      CompatibleWith(rs)) {
    // Elements are paired by position, not by index. If one assignment raises an error, the
    // elements before it keep their new values.
    for (int64_t k = 0; k < Count(); ++k) {
      std::unique_ptr<TZaroGlobalVar> l(ElementConst(ALeft, k, k + FRange.Lo));
      // The source is stepped by its own element size, since compatible types may differ in width:
      // with 4-byte sources and 8-byte targets, element 2 is read at byte 8 and written at byte
      // 16.
      std::unique_ptr<TZaroGlobalVar> r(
          rs->PType->NewGlobalVarP(static_cast<char*>(ARight->Ptr()) + k * rs->PType->GetSize(), "", nullptr));
      l->SetWriteable(true);
      DropResult(PType->EvalConst(op_Assign, l.get(), r.get(), EZaroEvalFlags{}), l.get(), r.get());
    }
    return ALeft;
  }
  // Other cases go to the dynamic array's folding, whose assign and append branches require
  // ltDynArray and so do not apply to a type with base ltStaticArray.
  return TZaroType_DynArray::EvalConst(Op, ALeft, ARight, AFlags);
}

}  // namespace vantrel
