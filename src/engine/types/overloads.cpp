/*
 * Keeps several routines of one name as the members of a single overload set and picks the member
 * that fits a call. Routines enter through AddMethod, AddDistinctMethod or OverrideMethod, which
 * check the constant and store it in the set's declaration list; copies see inherited members
 * through the list's parent chain. Resolution works on indexes: GetMethodIndex finds one by exact
 * signature or by lowest total weight, with SIZEWEIGHT pricing each conversion, and Member turns
 * it into a constant. When nothing fits, OnFunctionNotFound may still supply a member. The Eval
 * family serves op_Index, which takes one member out of the set and binds it to the object the set
 * value carries.
 */
#include "engine/types/overloads.h"

#include <climits>
#include <cstdlib>
#include <cstring>
#include <memory>

#include "engine/base/exceptions.h"
#include "engine/types/compiler_base.h"
#include "engine/types/ordinal_types.h"
#include "engine/types/pointer_type.h"

namespace vantrel {

// ---------------------------------------------------------------------------
// SIZEWEIGHT

namespace {

// The group tests below are ranges over the enumerator order of EZaroBaseType, so a type inserted
// between two end points joins that group, and reordering changes the weights too.
int32_t Code(EZaroBaseType t) { return static_cast<int32_t>(t); }
bool IsIntegerCode(int32_t c) { return c >= Code(ltUInt8) && c <= Code(ltInt64); }
bool IsRealCode(int32_t c) { return c >= Code(ltCurrency) && c <= Code(ltExtended); }
bool IsBooleanCode(int32_t c) { return c >= Code(ltBoolean) && c <= Code(ltLongBool); }
bool IsStringCode(int32_t c) { return c >= Code(ltShortString) && c <= Code(ltUnicodeString); }
bool IsStringOrArray(EZaroBaseType t) { return IsStringCode(Code(t)) || t == ltDynArray || t == ltStaticArray; }
// ltShortString is left out here although it is a string code; pairs of strings or arrays are
// weighed before this test is reached.
bool IsPointerLike(EZaroBaseType t) {
  return t == ltAnsiString || t == ltWideString || t == ltUnicodeString || t == ltPointer || t == ltDynArray ||
         t == ltScriptMethod || t == ltImportedMethod;
}
bool IsOrdinalBase(EZaroBaseType t) {
  int32_t c = Code(t);
  return IsIntegerCode(c) || (c >= Code(ltBoolean) && c <= Code(ltWideChar)) || t == ltSmallEnum ||
         t == ltLargeEnum;
}
bool IsSignedInt(EZaroBaseType t) { return t == ltInt8 || t == ltInt16 || t == ltInt32 || t == ltInt64; }
// False for a type that is no pointer, so a string or method weighed against a const pointer
// counts as a difference.
bool ConstFlag(const TZaroType* t) {
  auto* p = DeclAs<TZaroType_Pointer>(t);
  return p != nullptr && p->PConst;
}

}  // namespace

// The order of the tests matters, because the groups overlap: a pair of booleans also passes the
// ordinal test, and a pair of strings also passes the string-or-array test. The more specific
// group has to be asked first. A missing type on either side weighs 0.
int32_t SIZEWEIGHT(const TZaroType* A, const TZaroType* B) {
  if (A == nullptr || B == nullptr) return 0;
  EZaroBaseType ta = A->BaseType(), tb = B->BaseType();
  int32_t ca = Code(ta), cb = Code(tb);
  int64_t sa = A->GetSize(), sb = B->GetSize();
  // The distance in bytes, plus 1 when the base types differ: Int32 against Int64 gives 4 + 1 = 5.
  int32_t delta = static_cast<int32_t>(std::llabs(sa - sb)) + (ta != tb ? 1 : 0);
  if (IsRealCode(ca) && (IsIntegerCode(cb) || IsRealCode(cb))) {
    // Two equal real types fall through to the last return and weigh 0. The added 4 and 12 keep
    // the other cases apart from a plain step between reals.
    if (ca < cb) return cb - ca + 4;
    if (IsIntegerCode(cb)) return ca - cb + 12;
    return ca - cb;
  }
  if (IsBooleanCode(ca) && IsBooleanCode(cb)) return ca - cb;
  // Offering a string type of a higher code than the expected one costs four per step, the other
  // direction one per step.
  if (IsStringCode(ca) && IsStringCode(cb)) return ca < cb ? (cb - ca) * 4 : ca - cb;
  if (IsStringOrArray(ta) && IsStringOrArray(tb)) return delta;
  if (IsPointerLike(ta) && IsPointerLike(tb)) return delta + (ConstFlag(A) != ConstFlag(B) ? 1 : 0);
  if (IsOrdinalBase(ta) && IsOrdinalBase(tb)) {
    int64_t loA = 0, hiA = 0, loB = 0, hiB = 0;
    OrdinalBounds(A, loA, hiA);
    OrdinalBounds(B, loB, hiB);
    int32_t w;
    // An expected type that covers all values of the offered one is cheap. Int64 expected and
    // Int32 given weighs 5 - 1 = 4, then 3 for equal signedness; Int32 expected and Int64 given
    // weighs 5 + 24 = 29, then 28. The upper bounds compare as unsigned because a UInt64 limit
    // past High(Int64) has negative bits when held as Int64.
    if (loA <= loB && static_cast<uint64_t>(hiA) >= static_cast<uint64_t>(hiB))
      w = delta - 1;
    else
      w = delta + (sa < sb ? 24 : 0);
    if (IsSignedInt(A->GetBaseIntType()) == IsSignedInt(B->GetBaseIntType())) w -= 1;
    return w;
  }
  // Unrelated groups: losing size costs twice as much as keeping or gaining it.
  return sa < sb ? delta * 4 : delta * 2;
}

// ---------------------------------------------------------------------------
// TZaroType_OverloadedMethod

TZaroType_OverloadedMethod::TZaroType_OverloadedMethod(TZaroCompilerBase* ACompiler, std::string_view AName,
                                                       const TDocPos* ADocPos)
    : TZaroType(ltUnknown, ACompiler, AName, ADocPos) {
  // Members are addressed by their position in order of addition and share one name, so the list
  // must not reorder them.
  if (ManagedDeclarations()) ManagedDeclarations()->SetSorted(false);
}

TZaroType* TZaroType_OverloadedMethod::CreateSame() const {
  return new TZaroType_OverloadedMethod(Compiler(), Name(), &_DocPos);
}

TZaroType* TZaroType_OverloadedMethod::CreateCopy(bool ADeepCopy) const {
  auto* c = static_cast<TZaroType_OverloadedMethod*>(CreateSame());
  LinkCopy(c, ADeepCopy);
  // The kind goes along, so the copy refuses the same static or non-static routines as its source.
  c->MethodsOfObject = MethodsOfObject;
  return c;
}

int32_t TZaroType_OverloadedMethod::MemberCount() const {
  int32_t n = 0;
  for (TZaroDeclarationList* l = ManagedDeclarations(); l; l = l->Parent) n += l->GetCount();
  return n;
}

TZaroGlobalVar* TZaroType_OverloadedMethod::Member(int32_t I) const {
  if (I < 0) return nullptr;
  // Inherited members (the parent chain) come before the own ones: the
  // outermost list holds the first members.  Walked from the own list, the
  // member is in the list where the members of the lists above it end at or
  // before I.
  TZaroDeclarationList* own = ManagedDeclarations();
  if (own == nullptr) return nullptr;
  int32_t above = 0;
  for (TZaroDeclarationList* l = own->Parent; l; l = l->Parent) above += l->GetCount();
  for (TZaroDeclarationList* l = own; l; l = l->Parent) {
    // With 3 inherited and 2 own members, above starts at 3: index 4 is own item 1, while index 1
    // lowers above to 0 and becomes item 1 of the parent. An index past the end fails on the own
    // list already and gives nil.
    if (I >= above) {
      const int32_t k = I - above;
      return k < l->GetCount() ? static_cast<TZaroGlobalVar*>(l->GetItem(k)) : nullptr;
    }
    if (l->Parent != nullptr) above -= l->Parent->GetCount();
  }
  return nullptr;
}

// Compares by identity, not by signature; a copy of a member is not found.
int32_t TZaroType_OverloadedMethod::IndexOfMember(const TZaroDeclaration* ADecl) const {
  if (ADecl == nullptr) return -1;
  int32_t n = MemberCount();
  for (int32_t i = 0; i < n; ++i)
    if (Member(i) == ADecl) return i;
  return -1;
}

int32_t TZaroType_OverloadedMethod::addSubDeclaration(TZaroDeclaration*) { ZaroException("It's impossible!"); }

std::string TZaroType_OverloadedMethod::GetAsString() const {
  if (FAsString.empty())
    FAsString = (Name().empty() ? std::string("Overloaded Method") : Name()) + " [" +
                std::to_string(MemberCount()) + "]";
  return FAsString;
}

// Must run before CheckKind, which reads VarType without a test of its own.
void TZaroType_OverloadedMethod::CheckMethodConst(const TZaroGlobalVar* AMethod) {
  if (AMethod == nullptr || AMethod->VarType == nullptr ||
      (DeclAs<TZaroType_Method>(AMethod->VarType) == nullptr &&
       DeclAs<TZaroType_OverloadedMethod>(AMethod->VarType) == nullptr))
    ZaroException("It's impossible!");
}

// The first routine decides whether the set is static or of object, and later ones must agree. A
// nested set whose kind is still unknown counts as of object.
void TZaroType_OverloadedMethod::CheckKind(const TZaroGlobalVar* AMethod) {
  bool ofObject = DeclAs<TZaroType_MethodOfObject>(AMethod->VarType) != nullptr;
  if (auto* set = DeclAs<TZaroType_OverloadedMethod>(AMethod->VarType))
    ofObject = set->MethodsOfObject != bFalse;
  if (ofObject) {
    if (MethodsOfObject == bFalse) ZaroException("Cannot mix static with non-static method overload");
    MethodsOfObject = bTrue;
  } else {
    if (MethodsOfObject == bTrue) ZaroException("Cannot mix static with non-static method overload");
    MethodsOfObject = bFalse;
  }
}

void TZaroType_OverloadedMethod::AddMethod(TZaroGlobalVar* AMethod, bool ADoOverride) {
  CheckMethodConst(AMethod);
  AMethod->SetReadWrite(false, false);
  CheckKind(AMethod);
  if (auto* set = DeclAs<TZaroType_OverloadedMethod>(AMethod->VarType)) {
    int32_t n = set->MemberCount();
    for (int32_t i = 0; i < n; ++i) {
      // The copy is owned here until the nested call has stored it, so an exception such as a
      // duplicate signature frees it. Members of a set are added plainly, whatever ADoOverride
      // says, and the set constant passed in stays with the caller.
      std::unique_ptr<TZaroGlobalVar> c(set->Member(i)->CreateCopy(false));
      AddMethod(c.get(), false);
      c.release();
    }
    return;
  }
  if (!ADoOverride) {
    // Inherited members are compared as well. The exception comes before the constant is stored,
    // so after a refusal the caller still owns it.
    auto* t = static_cast<TZaroType_Method*>(AMethod->VarType);
    int32_t n = MemberCount();
    for (int32_t i = 0; i < n; ++i) {
      auto* mt = DeclAs<TZaroType_Method>(Member(i)->VarType);
      if (mt != nullptr && mt->EqualParams(t, true, false))
        ZaroExceptionFmt("Duplicate declaration \"%s\"", {t->GetAsString()});
    }
    AMethod->SetName(Name());
    ManagedDeclarations()->addDeclaration(AMethod);
    return;
  }
  TZaroGlobalVar* old = OverrideMethod(AMethod);
  // The replaced member is deleted only if DeclarationList() exists and has FreeDecls set;
  // otherwise it stays alive.
  if (old != nullptr && DeclarationList() != nullptr && DeclarationList()->FreeDecls) delete old;
}

void TZaroType_OverloadedMethod::AddDistinctMethod(TZaroGlobalVar* AMethod) {
  CheckMethodConst(AMethod);
  AMethod->SetReadWrite(false, false);
  CheckKind(AMethod);
  AMethod->SetName(Name());
  ManagedDeclarations()->addDeclaration(AMethod);
}

TZaroGlobalVar* TZaroType_OverloadedMethod::OverrideMethod(TZaroGlobalVar* AMethod) {
  CheckMethodConst(AMethod);
  auto* t = DeclAs<TZaroType_Method>(AMethod->VarType);
  // Replacing by a whole set has no meaning of its own.
  if (t == nullptr) ZaroException("It's impossible!");
  AMethod->SetReadWrite(false, false);
  TZaroGlobalVar* replaced = nullptr;
  TZaroDeclarationList* own = ManagedDeclarations();
  // Only the own list is searched; inherited members are not replaced.
  for (int32_t i = 0; i < own->GetCount(); ++i) {
    auto* m = static_cast<TZaroGlobalVar*>(own->GetItem(i));
    auto* mt = DeclAs<TZaroType_Method>(m->VarType);
    if (mt != nullptr && mt->EqualParams(t, true, false)) {
      // Takes the member out without freeing it, since it is handed back to the caller. As the new
      // one goes to the end, positions shift: replacing the first of three own members moves the
      // other two down by one, so indexes taken earlier no longer hold.
      own->Delete(i, false);
      replaced = m;
      break;
    }
  }
  own->addDeclaration(AMethod);
  return replaced;
}

// The handler's answer counts only if it is a member by now: nil, or a constant it did not add to
// the set, gives -1.
int32_t TZaroType_OverloadedMethod::HandlerIndex(TZaroGlobalVar* AFound) const { return IndexOfMember(AFound); }

int32_t TZaroType_OverloadedMethod::GetMethodIndex(const TZaroType_Method* AType) {
  if (AType == nullptr) return -1;
  int32_t n = MemberCount();
  for (int32_t i = 0; i < n; ++i) {
    auto* mt = DeclAs<TZaroType_Method>(Member(i)->VarType);
    if (mt != nullptr && mt->EqualParams(AType, true, false)) return i;
  }
  if (OnFunctionNotFound)
    return HandlerIndex(OnFunctionNotFound(this, const_cast<TZaroType_Method*>(AType), {}, nullptr));
  return -1;
}

int32_t TZaroType_OverloadedMethod::GetMethodIndex(std::span<TZaroType* const> AParams, TZaroType* AResult) {
  // The arguments choose: lowest argument weight wins.  The expected result
  // only rules out members whose result cannot serve it and decides between
  // members the arguments weigh alike (G(): Int32 and G(): Int64), so a call
  // keeps the overload its own arguments pick wherever it stands: Abs(i) of
  // an Integer is the Int64 one inside Trunc(...) or beside a mod too.  Then
  // the member that leaves fewer parameters to their defaults wins, so F(x)
  // reaches F(a) rather than tying with F(a; b = 0); a tie on all stays
  // ambiguous.
  int32_t result = -1;
  int32_t minWeight = INT32_MAX;
  int32_t minResultWeight = INT32_MAX;
  int32_t minDefaults = INT32_MAX;
  bool tie = false;
  int32_t count = MemberCount();
  for (int32_t i = 0; i < count; ++i) {
    auto* m = DeclAs<TZaroType_Method>(Member(i)->VarType);
    if (m == nullptr) continue;
    int32_t n = m->ExplicitCount();
    if (static_cast<int32_t>(AParams.size()) > n) continue;
    if (AResult != nullptr && m->Res == nullptr) continue;
    // Each parameter starts at 4 and an exact match takes its 4 away, so a fully exact call weighs
    // 0. An Int32 passed to F(Int32) weighs 0, and to F(Int64) 4 + 3 = 7.
    int32_t w = 4 * n;
    int32_t rw;
    // The expected result is graded like an argument but kept in its own weight, so it cannot
    // outweigh the arguments.
    if (AResult == nullptr || AResult->Equals(m->Res, false))
      rw = 0;
    else if (AResult->Equals(m->Res, true))
      rw = 3;
    else if (AResult->CompatibleWith(m->Res))
      rw = 4 + SIZEWEIGHT(AResult, m->Res);
    else
      continue;
    bool rejected = false;
    int32_t defaults = 0;
    for (int32_t k = 0; k < n && !rejected; ++k) {
      const TZaroParameter& p = m->ExplicitParam(k);
      // An argument left out in the middle (a nil entry) and one missing at the end are treated
      // alike: both need a default.
      TZaroType* a = k < static_cast<int32_t>(AParams.size()) ? AParams[static_cast<std::size_t>(k)] : nullptr;
      if (a == nullptr) {
        if (p.Default == nullptr) {
          rejected = true;
        } else {
          // An omitted parameter adds no weight. Given one exact argument, F(a) and F(a; b = 0)
          // both weigh 0, and only the count of defaults separates them.
          w -= 4;
          ++defaults;
        }
        continue;
      }
      if (p.VarType == nullptr) {
        // A raw buffer takes no value that holds references (a string, a
        // dynamic array, a Variant, a record with such fields): their bytes
        // are pointers, which a file would store and give back dangling.
        if (m->RawBuffer && RefusedAsRawBuffer(a)) {
          rejected = true;
          continue;
        }
        // An untyped parameter takes nearly everything, so it costs 1, or 3 under NeedFullMatch,
        // and loses to an exactly typed one.
        w -= NeedFullMatch ? 1 : 3;
        continue;
      }
      if (p.VarType->Equals(a, false)) {
        w -= 4;
        continue;
      }
      if (p.VarType->Equals(a, true)) {
        if (NeedFullMatch)
          rejected = true;
        else
          w -= 3;
        continue;
      }
      // A var or out parameter works on the caller's own variable, so no conversion is possible
      // there.
      if (p.ParType == zrtVar || p.ParType == zrtOut || NeedFullMatch || !p.VarType->CompatibleWith(a)) {
        rejected = true;
        continue;
      }
      // The starting 4 stays, so a conversion costs 4 plus its own weight.
      w += SIZEWEIGHT(p.VarType, a);
    }
    if (rejected) continue;
    const bool better =
        w != minWeight ? w < minWeight : rw != minResultWeight ? rw < minResultWeight : defaults < minDefaults;
    if (better) {
      result = i;
      minWeight = w;
      minResultWeight = rw;
      minDefaults = defaults;
      // An earlier tie was between members that are now beaten, so it no longer matters.
      tie = false;
    } else if (w == minWeight && rw == minResultWeight && defaults == minDefaults) {
      tie = true;
    }
  }
  // An ambiguous call is treated as not found, so the handler is asked in that case too.
  if (tie) result = -1;
  if (result < 0 && OnFunctionNotFound) result = HandlerIndex(OnFunctionNotFound(this, nullptr, AParams, AResult));
  return result;
}

TZaroGlobalVar* TZaroType_OverloadedMethod::GetMethod(const TZaroType_Method* AType) {
  // An index of -1 passes through Member and comes out as nil.
  return Member(GetMethodIndex(AType));
}

TZaroGlobalVar* TZaroType_OverloadedMethod::GetMethod(std::span<TZaroType* const> AParams, TZaroType* AResult) {
  return Member(GetMethodIndex(AParams, AResult));
}

TZaroGlobalVar* TZaroType_OverloadedMethod::NewGlobalVar(std::string_view AName, const TDocPos* ADocPos) {
  TZaroGlobalVar* v = NewGlobalVarP(nullptr, AName, ADocPos);
  v->SetReadWrite(false, false);
  return v;
}

TZaroGlobalVar* TZaroType_OverloadedMethod::IndexedMember(int64_t AIndex) const {
  int32_t n = MemberCount();
  // The test is made on the 64-bit value before it is narrowed, so a huge index cannot wrap round
  // into a valid one. An empty set reports high:-1.
  if (AIndex < 0 || AIndex >= n)
    ZaroExceptionFmt("Index out of range (index:%d, low:%d, high:%d)", {AIndex, int64_t{0}, int64_t{n - 1}});
  return Member(static_cast<int32_t>(AIndex));
}

// The members differ in type, so the type of an index alone cannot tell the result; the overload
// below needs the index itself.
TZaroType* TZaroType_OverloadedMethod::EvalRes(EOperator, TZaroType*, EZaroEvalFlags) { return nullptr; }

TZaroType* TZaroType_OverloadedMethod::EvalRes(EOperator Op, TZaroGlobalVar* ARight, EZaroEvalFlags AFlags) {
  if (Op == op_Index && ARight != nullptr && InZaroIntegerTypeRange(ARight->GetBaseType()))
    return IndexedMember(ARight->GetAsInt())->VarType;
  return TZaroType::EvalRes(Op, ARight, AFlags);
}

bool TZaroType_OverloadedMethod::CanEvalConst(EOperator Op, TZaroGlobalVar* ALeft, TZaroGlobalVar* ARight) {
  if (Op == op_Index && ALeft != nullptr && ARight != nullptr && InZaroIntegerTypeRange(ARight->GetBaseType()))
    return ARight->GetAsInt() < MemberCount();
  return TZaroType::CanEvalConst(Op, ALeft, ARight);
}

TZaroGlobalVar* TZaroType_OverloadedMethod::EvalConst(EOperator Op, TZaroGlobalVar* ALeft, TZaroGlobalVar* ARight,
                                                      EZaroEvalFlags AFlags) {
  if (Op == op_Index && ALeft != nullptr && ARight != nullptr && InZaroIntegerTypeRange(ARight->GetBaseType())) {
    TZaroGlobalVar* m = IndexedMember(ARight->GetAsInt());
    // A method value of an object holds the object pointer in its second 8 bytes. If the set value
    // carries an object, it is written into a deep copy, because the member is shared by all users
    // of the set. Without one the member itself is returned, still held by the set.
    if (METHODOFOBJECT(m->VarType) && ALeft->Ptr() != nullptr) {
      void* self;
      std::memcpy(&self, static_cast<const char*>(ALeft->Ptr()) + 8, 8);
      if (self != nullptr) {
        TZaroGlobalVar* c = m->CreateCopy(true);
        std::memcpy(static_cast<char*>(c->Ptr()) + 8, &self, 8);
        return c;
      }
    }
    return m;
  }
  return TZaroType::EvalConst(Op, ALeft, ARight, AFlags);
}

TResVar TZaroType_OverloadedMethod::Eval(EOperator Op, TResVar& ADest, TResVar ALeft, TResVar ARight,
                                         EZaroEvalFlags AFlags, int32_t& AOffset, const TDocPos* APos) {
  TZaroGlobalVar* idx = ARight.GlobalVar();
  // Only a constant index can be resolved here, since the type of the result depends on which
  // member it names.
  if (Op != op_Index || idx == nullptr || !ARight.GetConstant() || !InZaroIntegerTypeRange(idx->GetBaseType()))
    return TZaroType::Eval(Op, ADest, ALeft, ARight, AFlags, AOffset, APos);
  TZaroGlobalVar* m = IndexedMember(idx->GetAsInt());
  TResVar member = TResVar::New(m);
  // A static routine needs no object, so the member constant is the result and no code is emitted.
  if (!METHODOFOBJECT(m->VarType) || Compiler() == nullptr) return member;
  ADest = NULLRESVAR;
  TResVar target;
  // The bound method needs storage that can be written: that of the set value if it allows it,
  // with one more lock when it is a stack temporary, else a new temporary.
  if (!ALeft.GetWriteable()) {
    target = TResVar::New(Compiler()->GetTempVar(m->VarType, 1));
  } else {
    target = ALeft;
    if (DeclAs<TZaroStackTempVar>(ALeft.StackVar()) != nullptr) target.IncLock(1);
  }
  Compiler()->Emitter()->_Eval(GetEvalProc(op_Index, ltUnknown, ltPointer), target, member, ALeft, AOffset, APos);
  // When the storage of ALeft is reused, target still has the overload set's type, so the type of
  // the chosen member is put in its place.
  target.VarType = m->VarType;
  return target;
}

}  // namespace vantrel
