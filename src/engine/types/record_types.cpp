/*
 * Lays out records and unions, describes them as text and evaluates field access, assignment and
 * comparison on constant operands. AddField places a field and updates the running size and
 * initialisation state, from which GetSize, GetPadding and GetInitialization work. The field map
 * sits behind a shared pointer, so a type and its shallow copy see the same fields. EvalRes
 * decides whether an operator applies and what type results; EvalConst then goes field by field
 * through views into the operands' memory. A union reuses this machinery with its members at
 * offset 0.
 */
#include "engine/types/record_types.h"

#include <algorithm>
#include <cstring>
#include <memory>

#include "engine/base/exceptions.h"
#include "engine/types/compiler_base.h"
#include "engine/types/method_types.h"
#include "engine/types/overloads.h"
#include "engine/types/pointer_type.h"

namespace vantrel {

// ---------------------------------------------------------------------------
// TFieldMap

bool TFieldMap::Has(std::string_view AName) const { return FIndex.count(ZaroCase(AName)) != 0; }

TRecordField TFieldMap::Get(std::string_view AName) const {
  // An unknown name gives an empty field, which callers recognise by its null FieldType.
  auto it = FIndex.find(ZaroCase(AName));
  return it == FIndex.end() ? TRecordField{} : FieldAt(it->second);
}

void TFieldMap::Add(std::string_view AName, const TRecordField& AField) {
  // The index entry is made before the push, while Count() is still the position the new field
  // will take. emplace keeps an existing entry, so callers rule out duplicates with Has first.
  FIndex.emplace(ZaroCase(AName), Count());
  FFields.emplace_back(std::string(AName), AField);
}

// ---------------------------------------------------------------------------
// TZaroType_Record

TZaroType_Record::TZaroType_Record(TZaroCompilerBase* ACompiler, PZaroFieldMap AFieldMap, std::string_view AName,
                                   const TDocPos* ADocPos)
    : TZaroType(ltRecord, ACompiler, AName, ADocPos),
      FFieldMap(AFieldMap ? std::move(AFieldMap) : std::make_shared<TFieldMap>()) {}

TZaroType* TZaroType_Record::CreateSame() const {
  return new TZaroType_Record(Compiler(), FFieldMap, Name(), &_DocPos);
}

TZaroType* TZaroType_Record::CreateCopy(bool ADeepCopy) const {
  auto* c = static_cast<TZaroType_Record*>(CreateSame());
  // Without a deep copy both types share one map, and a field added to either appears in both.
  // Even a deep copy keeps pointing to the same field types.
  if (ADeepCopy) c->FFieldMap = std::make_shared<TFieldMap>(*FFieldMap);
  LinkCopy(c, ADeepCopy);
  // CreateSame passes on only the map; the layout state was accumulated by AddField and cannot be
  // left at its defaults beside a filled map.
  c->FRecInit = FRecInit;
  c->FRunSize = FRunSize;
  c->FAlignment = FAlignment;
  return c;
}

// Gives the alignment a type asks for, with APack as the answer for a null type or a kind not
// handled here. AddField caps the result at its packing.
int64_t TZaroType_Record::NaturalAlignment(const TZaroType* AType, int64_t APack) {
  int64_t a = APack;
  if (AType != nullptr) {
    switch (AType->BaseType()) {
      case ltAnsiString: case ltWideString: case ltUnicodeString: case ltPointer: case ltDynArray:
      case ltScriptMethod: case ltImportedMethod: case ltSingle: case ltDouble: case ltSmallSet:
        a = AType->GetSize();
        break;
      case ltExtended: a = 8; break;
      case ltShortString: a = 1; break;
      case ltStaticArray: {
        // A static array descends from the pointer type, so PType is its element type, and the
        // array aligns like one element rather than by its whole size.
        auto* p = DeclAs<TZaroType_Pointer>(AType);
        a = NaturalAlignment(p ? p->PType : nullptr, APack);
        break;
      }
      case ltLargeSet: a = 1; break;
      case ltRecord:
        if (auto* r = DeclAs<TZaroType_Record>(AType)) a = r->FAlignment;
        break;
      default:
        if (AType->IsOrdinal(false)) a = AType->GetSize();
        break;
    }
  }
  return a <= 0 ? 1 : a;
}

// Appends a field at the next aligned offset. With AAlign 4, a one-byte field followed by an Int32
// gives a running size of 1, then offset (1 + 3) & ~3 = 4 and a running size of 8. An AAlign of 0
// or 1 packs fields without gaps and leaves FAlignment alone.
void TZaroType_Record::AddField(TZaroType* AFieldType, std::string_view AName, uint16_t AAlign) {
  if (FRunSize < 0 || FFieldMap->Count() == 0) FRunSize = 0;
  if (FRecInit == bUnknown || FFieldMap->Count() == 0) FRecInit = bFalse;
  if (FFieldMap->Has(AName)) ZaroExceptionFmt("Duplicate declaration \"%s\"", {std::string(AName)});
  int64_t size = AFieldType ? AFieldType->GetSize() : 0;
  int64_t offset = FRunSize;
  if (AAlign > 1) {
    // Packing is a power of two; the natural alignments all are.
    int64_t a = std::min<int64_t>(AAlign, NaturalAlignment(AFieldType, AAlign));
    // The record takes the strictest alignment among its fields, which GetSize needs for rounding
    // the tail.
    if (a > FAlignment) FAlignment = static_cast<uint16_t>(a);
    offset = (offset + a - 1) & ~(a - 1);
  }
  // Offsets are stored in 16 bits, so the limit is checked before the narrowing cast below. Only
  // the start of the field is limited, not its end.
  if (offset > 65535) ZaroExceptionFmt("Out of type range (value:%d, low:%d, high:%d)", {offset, int64_t{0}, int64_t{65535}});
  FRunSize = offset + size;
  // Once one field needs initialisation the whole record does, and later fields cannot undo that.
  if (FRecInit != bTrue && AFieldType != nullptr && AFieldType->GetInitialization()) FRecInit = bTrue;
  FFieldMap->Add(AName, TRecordField{static_cast<uint16_t>(offset), AFieldType});
  // The cached text lists the fields, so it has to be rebuilt.
  FAsString.clear();
}

TZaroGlobalVar* TZaroType_Record::NewGlobalVar(std::string_view AName, const TDocPos* ADocPos) {
  return NewGlobalVarP(nullptr, AName, ADocPos);
}

// Rounds the running size up to the alignment, so that in an array of records each element starts
// aligned: 5 bytes at alignment 4 become 8. The mask works only for powers of two. A record
// without fields starts from -1, which stays -1 at alignment 1.
int64_t TZaroType_Record::GetSize() const {
  int64_t size = FFieldMap->Count() == 0 ? -1 : FRunSize;
  return (size + FAlignment - 1) & ~static_cast<int64_t>(FAlignment - 1);
}

bool TZaroType_Record::GetInitialization() const { return FRecInit == bTrue && GetSize() > 0; }

// Walks from the last field back, adding the gap between each field's end and the start of the
// next, plus the padding inside the field. A byte at 0 and an Int32 at 4 in 8 bytes give 0 + 3 =
// 3. Two 4-byte union members give 0, then 0 - 4 = -4.
int64_t TZaroType_Record::GetPadding() const {
  int64_t next = GetSize(), sum = 0;
  for (int32_t i = FFieldMap->Count() - 1; i >= 0; --i) {
    const TRecordField& f = FFieldMap->FieldAt(i);
    int64_t fs = f.FieldType ? f.FieldType->GetSize() : 0;
    sum += next - (f.Offset + fs) + (f.FieldType ? f.FieldType->GetPadding() : 0);
    next = f.Offset;
  }
  return sum;
}

std::string TZaroType_Record::GetAsString() const {
  if (FAsString.empty()) {
    std::string s = "record ";
    for (int32_t i = 0; i < FFieldMap->Count(); ++i) {
      const TRecordField& f = FFieldMap->FieldAt(i);
      // The offset is part of the text, so records with the same fields but different packing read
      // differently.
      s += "[" + std::to_string(f.Offset) + "]" + FFieldMap->NameAt(i) + ": " + TypeNameOf(f.FieldType) + "; ";
    }
    FAsString = s + "end";
  }
  return FAsString;
}

void TZaroType_Record::ClearCache() { FAsString.clear(); }

std::string TZaroType_Record::VarToString(const void* AValue) const {
  std::string s = "{";
  for (int32_t i = 0; i < FFieldMap->Count(); ++i) {
    const TRecordField& f = FFieldMap->FieldAt(i);
    if (i > 0) s += ", ";
    s += FFieldMap->NameAt(i) + " = ";
    // Without a value or a field type only the name is shown, as in "{A = }".
    if (f.FieldType && AValue) s += f.FieldType->VarToString(static_cast<const char*>(AValue) + f.Offset);
  }
  return s + "}";
}

// Produces script source for a ToString body. Fields X and Y give: begin Result := '{' + 'X = ' +
// ToString(Param0.X) + ', ' + 'Y = ' + ToString(Param0.Y) + '}'; end; A field whose type has no
// matching overload gets no call.
std::string TZaroType_Record::VarToStringBody(TZaroType_OverloadedMethod* AToStr) const {
  std::string s = "begin Result := '{'";
  for (int32_t i = 0; i < FFieldMap->Count(); ++i) {
    if (i > 0) s += " + ', '";
    TZaroType* params[] = {FFieldMap->FieldAt(i).FieldType};
    if (AToStr != nullptr && AToStr->GetMethod(params, nullptr) != nullptr) {
      const std::string& n = FFieldMap->NameAt(i);
      s += " + '" + QuotedLiteralText(n) + " = ' + ToString(Param0." + n + ")";
    }
  }
  return s + " + '}'; end;";
}

bool TZaroType_Record::HasChild(std::string_view AName) {
  return FFieldMap->Has(AName) || HasSubDeclaration(AName, bTrue);
}

// Records match by structure: the same number of fields, with equal names in the same order, and
// field types that each support the operation. Offsets play no part, so differently packed records
// can match. Anything else is left to the base rules.
TZaroType* TZaroType_Record::EvalRes(EOperator Op, TZaroType* ARight, EZaroEvalFlags AFlags) {
  auto* r = DeclAs<TZaroType_Record>(ARight);
  if (r != nullptr && r->FFieldMap->Count() == FFieldMap->Count()) {
    int32_t n = FFieldMap->Count();
    if (Op == op_Assign) {
      bool ok = true;
      for (int32_t i = 0; i < n && ok; ++i)
        ok = FFieldMap->NameAt(i) == r->FFieldMap->NameAt(i) && FFieldMap->FieldAt(i).FieldType &&
             FFieldMap->FieldAt(i).FieldType->CompatibleWith(r->FFieldMap->FieldAt(i).FieldType);
      if (ok) return this;
    } else if ((Op == op_cmp_Equal || Op == op_cmp_NotEqual) && Compiler() != nullptr) {
      bool ok = true;
      for (int32_t i = 0; i < n && ok; ++i)
        ok = FFieldMap->NameAt(i) == r->FFieldMap->NameAt(i) && FFieldMap->FieldAt(i).FieldType &&
             FFieldMap->FieldAt(i).FieldType->EvalRes(Op, r->FFieldMap->FieldAt(i).FieldType, AFlags) != nullptr;
      if (ok) return Compiler()->GetBaseType(ltLongBool);
    }
  }
  return TZaroType::EvalRes(Op, ARight, AFlags);
}

TZaroType* TZaroType_Record::EvalRes(EOperator Op, TZaroGlobalVar* ARight, EZaroEvalFlags AFlags) {
  if (Op == op_Dot && VALIDFIELDNAME(ARight)) {
    TRecordField f = FFieldMap->Get(FieldNameText(ARight));
    if (f.FieldType) return f.FieldType;
  }
  return TZaroType::EvalRes(Op, ARight, AFlags);
}

// Returns a view into the record's memory, not a copy, so writing to it changes the record. The
// caller owns the view, and must make sure that the record's Ptr() and the field's type are not
// null.
TZaroGlobalVar* TZaroType_Record::FieldConst(TZaroGlobalVar* ARecord, int32_t AIndex) const {
  const TRecordField& f = FFieldMap->FieldAt(AIndex);
  TZaroGlobalVar* v = f.FieldType->NewGlobalVarP(static_cast<char*>(ARecord->Ptr()) + f.Offset, "", nullptr);
  v->CopyFlags(ARecord);
  return v;
}

TZaroGlobalVar* TZaroType_Record::EvalConst(EOperator Op, TZaroGlobalVar* ALeft, TZaroGlobalVar* ARight,
                                            EZaroEvalFlags AFlags) {
  if (Op == op_Dot && ALeft != nullptr && ALeft->Ptr() != nullptr && VALIDFIELDNAME(ARight)) {
    std::string name = FieldNameText(ARight);
    for (int32_t i = 0; i < FFieldMap->Count(); ++i)
      if (ZaroCase(FFieldMap->NameAt(i)) == ZaroCase(name) && FFieldMap->FieldAt(i).FieldType)
        return FieldConst(ALeft, i);
  }
  auto* rt = ARight ? DeclAs<TZaroType_Record>(ARight->VarType) : nullptr;
  if (Op == op_Assign && ALeft != nullptr && rt != nullptr && CompatibleWith(rt) && ALeft->Ptr() && ARight->Ptr()) {
    for (int32_t i = 0; i < FFieldMap->Count(); ++i) {
      std::unique_ptr<TZaroGlobalVar> l(FieldConst(ALeft, i));
      // The right side uses its own map, because its offsets may differ from those on the left.
      std::unique_ptr<TZaroGlobalVar> r(rt->FieldConst(ARight, i));
      TZaroGlobalVar* res = l->VarType->EvalConst(op_Assign, l.get(), r.get(), EZaroEvalFlags{});
      // The assignment may return one of its operands, which the unique_ptrs already own; only a
      // separate result is deleted here.
      if (res != l.get() && res != r.get()) delete res;
    }
    return ALeft;
  }
  if ((Op == op_cmp_Equal || Op == op_cmp_NotEqual) && ALeft != nullptr && rt != nullptr &&
      EvalRes(Op, static_cast<TZaroType*>(rt), AFlags) != nullptr && Compiler() != nullptr && ALeft->Ptr() &&
      ARight->Ptr()) {
    std::unique_ptr<TZaroGlobalVar> last;
    for (int32_t i = 0; i < FFieldMap->Count(); ++i) {
      std::unique_ptr<TZaroGlobalVar> l(FieldConst(ALeft, i));
      std::unique_ptr<TZaroGlobalVar> r(rt->FieldConst(ARight, i));
      last.reset(l->VarType->EvalConst(Op, l.get(), r.get(), EZaroEvalFlags{}));
      EZaroBaseType b = last && last->VarType ? last->VarType->BaseType() : ltUnknown;
      if (b != ltBoolean && b != ltByteBool && b != ltWordBool && b != ltLongBool) ZaroException("It's impossible!");
      bool v = last->GetAsInt() != 0;
      // Stops at the field that settles the answer: the first unequal one for either operator. For
      // <> on (1, 2) and (1, 3) the first field gives false and the loop goes on, the second gives
      // true and ends it, so last holds the result.
      if ((Op == op_cmp_Equal) != v) break;
    }
    if (!last) {
      // Two records without fields are equal.
      TZaroType* lb = Compiler()->GetBaseType(ltLongBool);
      last.reset(lb->NewGlobalVarP(nullptr, "", nullptr));
      // A true LongBool is stored as -1, all 32 bits set.
      int32_t v = Op == op_cmp_Equal ? -1 : 0;
      std::memcpy(last->Ptr(), &v, 4);
    }
    return last.release();
  }
  return TZaroType::EvalConst(Op, ALeft, ARight, AFlags);
}

// ---------------------------------------------------------------------------
// TZaroType_Union

TZaroType_Union::TZaroType_Union(TZaroCompilerBase* ACompiler, PZaroFieldMap AFieldMap, std::string_view AName,
                                 const TDocPos* ADocPos)
    : TZaroType_Record(ACompiler, std::move(AFieldMap), AName, ADocPos) {
  // The record constructor has set ltRecord, so the base type is replaced afterwards.
  SetBaseType(ltUnion);
  FRecInit = bFalse;
}

TZaroType* TZaroType_Union::CreateSame() const {
  return new TZaroType_Union(Compiler(), FFieldMap, Name(), &_DocPos);
}

void TZaroType_Union::AddField(TZaroType* AFieldType, std::string_view AName, uint16_t) {
  if (FRunSize < 0 || FFieldMap->Count() == 0) FRunSize = 0;
  // Members share the same bytes, and nothing records which one is current, so a type that needs
  // initialising or finalising cannot be managed here.
  if (AFieldType == nullptr || AFieldType->GetInitialization() || AFieldType->GetFinalization())
    ZaroException("Invalid union type");
  if (FFieldMap->Has(AName)) ZaroExceptionFmt("Duplicate declaration \"%s\"", {std::string(AName)});
  // The size is that of the largest member: 4 and 8 bytes give 8, not 12.
  FRunSize = std::max(FRunSize, AFieldType->GetSize());
  FFieldMap->Add(AName, TRecordField{0, AFieldType});
  FAsString.clear();
}

std::string TZaroType_Union::GetAsString() const {
  if (FAsString.empty()) {
    std::string s = "union ";
    for (int32_t i = 0; i < FFieldMap->Count(); ++i)
      s += FFieldMap->NameAt(i) + ": " + TypeNameOf(FFieldMap->FieldAt(i).FieldType) + "; ";
    FAsString = s + "end";
  }
  return FAsString;
}

}  // namespace vantrel
