// TZaroType_Pointer: text forms, equality, constants, to-string support and
// its share of the operator protocol (dereference, scaled indexing,
// assignment rules, flags after a dereference).
#include <sys/uio.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <memory>
#include <unordered_set>
#include <vector>

#include "engine/base/exceptions.h"
#include "engine/types/array_types.h"
#include "engine/types/compiler_base.h"
#include "engine/types/method_types.h"
#include "engine/types/overloads.h"
#include "engine/types/pointer_type.h"
#include "engine/types/record_types.h"
#include "engine/types/variables.h"
#include "rtl/charset.h"
#include "rtl/convert.h"
#include "rtl/strings.h"

namespace vantrel {

namespace {

// Restores a variable's type on every exit.
class TTypeRestore {
 public:
  TTypeRestore(TZaroVar* AVar) : FVar(AVar), FType(AVar->VarType) {}
  ~TTypeRestore() { FVar->VarType = FType; }
  TTypeRestore(const TTypeRestore&) = delete;
  TTypeRestore& operator=(const TTypeRestore&) = delete;

 private:
  TZaroVar* FVar;
  TZaroType* FType;
};

// The type an index counts as: its integer base type for an ordinal,
// "Invalid evaluation" for none, "Invalid index "%s"" for the others.
TZaroType* IndexIntType(TZaroCompilerBase* C, TZaroType* AIndexType) {
  if (AIndexType == nullptr) ZaroException("Invalid evaluation");
  if (!AIndexType->IsOrdinal(false)) ZaroExceptionFmt("Invalid index \"%s\"", {AIndexType->GetAsString()});
  if (C == nullptr) return AIndexType;
  TZaroType* t = C->GetBaseType(AIndexType->GetBaseIntType());
  return t != nullptr ? t : AIndexType;
}

}  // namespace

bool GuardedRead(void* ADst, const void* ASrc, std::size_t ASize) {
  if (ASize == 0) return true;
  if (ASrc == nullptr) return false;
  // The kernel copies from our own address space and reports an unmapped
  // source as EFAULT instead of raising a fault.
  iovec local{ADst, ASize};
  iovec remote{const_cast<void*>(ASrc), ASize};
  ssize_t n;
  do {
    n = process_vm_readv(getpid(), &local, 1, &remote, 1, 0);
  } while (n < 0 && errno == EINTR);
  return n == static_cast<ssize_t>(ASize);
}

bool TextFromOwnBytes(const TZaroType* AType) {
  if (AType == nullptr || AType->GetSize() <= 0) return false;
  switch (AType->BaseType()) {
    case ltUInt8: case ltInt8: case ltUInt16: case ltInt16: case ltUInt32: case ltInt32: case ltUInt64:
    case ltInt64: case ltCurrency: case ltSingle: case ltDouble: case ltExtended: case ltBoolean: case ltByteBool:
    case ltWordBool: case ltLongBool: case ltAnsiChar: case ltWideChar: case ltShortString: case ltSmallEnum:
    case ltLargeEnum: case ltSmallSet: case ltLargeSet:
      return true;
    case ltStaticArray: {
      auto* a = DeclAs<TZaroType_StaticArray>(AType);
      return a != nullptr && TextFromOwnBytes(a->PType);
    }
    case ltRecord: case ltUnion: {
      auto* r = DeclAs<TZaroType_Record>(AType);
      if (r == nullptr) return false;
      for (int32_t i = 0; i < r->FieldMap().Count(); ++i)
        if (!TextFromOwnBytes(r->FieldMap().FieldAt(i).FieldType)) return false;
      return true;
    }
    default:
      return false;
  }
}

// ---------------------------------------------------------------------------
// Text, equality, constants

namespace {

// The types whose display texts a type's own text is made of.
template <typename F>
void ForEachComponentType(const TZaroType* AType, F&& AVisit) {
  if (auto* rec = DeclAs<TZaroType_Record>(AType)) {
    const TFieldMap& fields = rec->FieldMap();
    for (int32_t i = 0; i < fields.Count(); ++i) AVisit(fields.FieldAt(i).FieldType);
  } else if (auto* ptr = DeclAs<TZaroType_Pointer>(AType)) {
    AVisit(ptr->PType);
  } else if (auto* m = DeclAs<TZaroType_Method>(AType)) {
    for (const TZaroParameter& par : m->Params()) AVisit(par.VarType);
    AVisit(m->Res);
    if (auto* mt = DeclAs<TZaroType_MethodOfType>(AType)) AVisit(mt->ObjectType);
  } else if (auto* tt = DeclAs<TZaroType_Type>(AType)) {
    AVisit(tt->TType());
  }
}

// Whether the text of ATarget is made, at any depth, of the text of a
// pointer to ATarget: such a pointer (to a linked-list node, say) would
// otherwise be described without end.
bool TargetOfACycle(const TZaroType* ATarget) {
  std::unordered_set<const TZaroType*> seen;
  std::vector<const TZaroType*> pending;
  ForEachComponentType(ATarget, [&](const TZaroType* AChild) { pending.push_back(AChild); });
  while (!pending.empty()) {
    const TZaroType* t = pending.back();
    pending.pop_back();
    if (t == nullptr || !seen.insert(t).second) continue;
    if (auto* p = DeclAs<TZaroType_Pointer>(t); p != nullptr && p->PType == ATarget) return true;
    ForEachComponentType(t, [&](const TZaroType* AChild) {
      if (AChild != nullptr && seen.count(AChild) == 0) pending.push_back(AChild);
    });
  }
  return false;
}

}  // namespace

std::string TZaroType_Pointer::GetAsString() const {
  if (FAsString.empty() && BaseType() == ltPointer) {
    // A pointer to a type that holds such pointers itself names its target
    // instead of describing it, so that the texts stay finite (and alike for
    // every pointer to that target), and two such types differ by name.
    if (PType != nullptr && TargetOfACycle(PType))
      FAsString = (PConst ? "^const " : "^") +
                  (PType->Name().empty() ? ZaroTypeToString(PType->BaseType()) : PType->Name());
    else if (PType != nullptr)
      FAsString = (PConst ? "^const " : "^") + PType->GetAsString();
    else if (PConst)
      FAsString = "Const" + TZaroType::GetAsString();
  }
  return TZaroType::GetAsString();
}

const std::string* TZaroType_Pointer::KeptText() const {
  // Made once: every class of the family answers FAsString once it is set.
  if (FAsString.empty()) (void)GetAsString();
  return &FAsString;
}

bool TZaroType_Pointer::Equals(const TZaroType* AOther, bool AContextOnly) const {
  if (AContextOnly && AOther != nullptr && AOther->TypeId == TypeId && AOther->GetClass() == GetClass() &&
      AOther->BaseType() == BaseType()) {
    auto* o = static_cast<const TZaroType_Pointer*>(AOther);
    if (PType != nullptr && o->PType != nullptr && !TZaroType::Equals(AOther, AContextOnly)) return false;
    return true;
  }
  return TZaroType::Equals(AOther, AContextOnly);
}

std::string TZaroType_Pointer::VarToStringBody(TZaroType_OverloadedMethod* AToStr) const {
  std::string s = "begin Result := ToString(Pointer(Param0));";
  if (PType != nullptr && AToStr != nullptr) {
    TZaroType* params[] = {PType};
    // A target already being shown further out (a structure that reaches
    // itself through its pointers) is shown by its address alone, so that
    // the text stays finite and is made in linear time.
    if (AToStr->GetMethod(params, nullptr) != nullptr)
      s += "if (Param0 <> nil) then if _PointerTextOpen(Pointer(Param0)) then try "
           "try Result := Result + ' (' + ToString(Param0^) + ')';except end;"
           "finally _PointerTextClose(Pointer(Param0)); end;";
  }
  return s + "end;";
}

std::string TZaroType_Pointer::VarToString(const void* AValue) const {
  const auto* slot = static_cast<const void* const*>(AValue);
  std::string s = PointerToString(slot);
  if (AValue == nullptr || PType == nullptr || !TextFromOwnBytes(PType)) return s;
  // The slot may lie unaligned in a frame or record.
  const void* target;
  std::memcpy(&target, AValue, sizeof target);
  if (target == nullptr) return s;
  // The target is rendered from a copy of its bytes: an address that is not
  // mapped leaves the address text alone instead of faulting.
  const auto size = static_cast<std::size_t>(PType->GetSize());
  std::vector<long double> buf((size + sizeof(long double) - 1) / sizeof(long double) + 1);
  if (!GuardedRead(buf.data(), target, size)) return s;
  try {
    return s + "(" + PType->VarToString(buf.data()) + ")";
  } catch (const Exception&) {
    return s;
  }
}

TZaroGlobalVar* TZaroType_Pointer::NewGlobalVar(void* APtr, std::string_view AName, const TDocPos* ADocPos,
                                                bool AsValue) {
  if (AsValue) {
    TZaroGlobalVar* v = NewGlobalVarP(nullptr, AName, ADocPos);
    std::memcpy(v->Ptr(), &APtr, sizeof APtr);
    return v;
  }
  if (APtr != nullptr) return NewGlobalVarP(APtr, AName, ADocPos);
  return new TZaroGlobalVar(this, false, false, AName, ADocPos, nullptr);
}

TZaroGlobalVar* TZaroType_Pointer::NewGlobalVarStr(std::string_view AStr, std::string_view AName,
                                                   const TDocPos* ADocPos) {
  std::string lower(AStr);
  for (char& ch : lower)
    if (ch >= 'A' && ch <= 'Z') ch = static_cast<char>(ch - 'A' + 'a');
  if (lower == "nil") return NewGlobalVar(nullptr, AName, ADocPos, true);
  int64_t v = StrToInt64(AStr);
  return NewGlobalVar(reinterpret_cast<void*>(static_cast<intptr_t>(v)), AName, ADocPos, true);
}

TZaroGlobalVar* TZaroType_Pointer::NewGlobalVarStr(std::u16string_view AStr, std::string_view AName,
                                                   const TDocPos* ADocPos) {
  return NewGlobalVarStr(std::string_view(Utf16ToUtf8String(AStr)), AName, ADocPos);
}

// ---------------------------------------------------------------------------
// Operator protocol

TZaroType* TZaroType_Pointer::EvalRes(EOperator Op, TZaroType* ARight, EZaroEvalFlags AFlags) {
  if (Op == op_Deref) return PType;
  if (Op == op_Index) return this;
  // The assignment rule of pointers; the inline kinds that descend from
  // the pointer type (static arrays, short strings) keep their own rules.
  if (Op == op_Assign && BaseType() != ltStaticArray && BaseType() != ltShortString) {
    auto* r = DeclAs<TZaroType_Pointer>(ARight);
    if (r != nullptr && r->BaseType() == BaseType()) {
      if (PType != nullptr && r->PType != nullptr && !PType->Equals(r->PType, true)) return nullptr;
      if (!PConst && r->PConst) return nullptr;
      return this;
    }
  }
  TZaroType* res = TZaroType::EvalRes(Op, ARight, AFlags);
  // Pointer arithmetic keeps the target and the const flag.
  if (res != nullptr && res != this && res->BaseType() == ltPointer && Compiler() != nullptr) {
    auto* p = DeclAs<TZaroType_Pointer>(res);
    if (p != nullptr && p->PType == nullptr && (PType != nullptr || PConst != p->PConst))
      res = Compiler()->GetPointerType(PType, PConst);
  }
  return res;
}

TZaroGlobalVar* TZaroType_Pointer::EvalConst(EOperator Op, TZaroGlobalVar* ALeft, TZaroGlobalVar* ARight,
                                             EZaroEvalFlags AFlags) {
  if (Op == op_Index && ARight != nullptr) {
    TTypeRestore restore(ARight);
    ARight->VarType = IndexIntType(Compiler(), ARight->VarType);
    if (Compiler() == nullptr) ZaroException("It's impossible!");
    int64_t size = PType != nullptr ? PType->GetSize() : 1;
    TZaroGlobalVar* typeSize = Compiler()->GetConstant(size, ltInt64, false, false);
    std::unique_ptr<TZaroGlobalVar> scaled;
    TZaroGlobalVar* index = ARight;
    if (typeSize->GetAsInt() >= 2) {
      TZaroGlobalVar* m = ARight->VarType->EvalConst(op_Multiply, ARight, typeSize, EZaroEvalFlags{});
      if (m != ARight && m != typeSize && m != nullptr && m->DeclarationList() == nullptr) scaled.reset(m);
      index = m;
    }
    TZaroGlobalVar* result = EvalConst(op_Plus, ALeft, index, EZaroEvalFlags{});
    if (result != nullptr) result->CopyFlags(ALeft);
    return result;
  }
  TZaroGlobalVar* result = TZaroType::EvalConst(Op, ALeft, ARight, AFlags);
  if (result != nullptr && !IsAssignmentOp(Op)) {
    bool readable = result->GetReadable(), writeable = result->GetWriteable();
    result->SetReadable(Op != op_Deref && readable);
    result->SetWriteable((Op == op_Deref && !PConst) || writeable);
  }
  return result;
}

TResVar TZaroType_Pointer::Eval(EOperator Op, TResVar& ADest, TResVar ALeft, TResVar ARight, EZaroEvalFlags AFlags,
                                int32_t& AOffset, const TDocPos* APos) {
  if (Op == op_Index) {
    bool wasConstant = ALeft.GetConstant();
    ARight.VarType = IndexIntType(Compiler(), ARight.VarType);
    TResVar index = ARight;
    if (PType != nullptr && PType->GetSize() != 1) {
      if (Compiler() == nullptr) ZaroException("It's impossible!");
      int64_t size = PType->GetSize();
      TZaroGlobalVar* gv = ARight.GlobalVar();
      if (gv != nullptr && ARight.GetReadable()) {
        index = TResVar::New(Compiler()->GetConstant(WrappingMul(gv->GetAsInt(), size), ltInt64, false, true));
      } else {
        TResVar tmp = TResVar::New(Compiler()->GetConstant(size, ltInt64, false, true));
        TResVar none = NULLRESVAR;
        index = ARight.VarType->Eval(op_Multiply, none, ARight, tmp, EZaroEvalFlags{}, AOffset, APos);
      }
    }
    TResVar result = Eval(op_Plus, ADest, ALeft, index, EZaroEvalFlags{}, AOffset, APos);
    if (TZaroStackVar* sv = index.StackVar(); sv != nullptr && DeclAs<TZaroStackTempVar>(sv) != nullptr)
      index.DecLock(1);
    result.SetConstant(wasConstant, false);
    return result;
  }
  TResVar result = TZaroType::Eval(Op, ADest, ALeft, ARight, AFlags, AOffset, APos);
  if (!IsAssignmentOp(Op)) {
    bool readable = result.GetReadable(), writeable = result.GetWriteable();
    result.SetReadable(Op != op_Deref && readable);
    result.SetWriteable((Op == op_Deref && !PConst) || writeable);
  }
  return result;
}

}  // namespace vantrel
