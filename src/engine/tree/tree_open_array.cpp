#include "engine/tree/tree_open_array.h"

#include <algorithm>
#include <memory>

#include "engine/base/exceptions.h"
#include "engine/eval/eval_types.h"
#include "engine/tree/tree_control.h"
#include "engine/tree/tree_factory.h"
#include "engine/tree/tree_leaves.h"
#include "engine/tree/tree_operator.h"
#include "engine/types/array_types.h"
#include "engine/types/block_operations.h"
#include "engine/types/ordinal_types.h"
#include "engine/types/record_types.h"

namespace vantrel {

namespace {

// The element type a target takes; nil for a record.
TZaroType* ElementTypeOf(TZaroType* T) {
  if (auto* s = DeclAs<TZaroType_Set>(T)) return s->Range();
  if (auto* d = DeclAs<TZaroType_DynArray>(T)) return d->ElementType();
  return nullptr;
}

TZaroGlobalVar* Evaluated(TZaroTree_Base* N) {
  auto* e = FastCast<TZaroTree_ExprBase>(N);
  return e ? e->Evaluate() : nullptr;
}

// A constant member of a set literal lies in the set's element range: one
// outside could only be kept in the set's storage, where printing and
// counting never see it while "in" finds it ([0, 5, 10] for a set of 1..9).
void CheckSetMember(TZaroType* T, TZaroTree_Base* X) {
  auto* set = DeclAs<TZaroType_Set>(T);
  auto* e = FastCast<TZaroTree_ExprBase>(X);
  if (set == nullptr || set->Range() == nullptr || e == nullptr || FastCast<TZaroTree_Range>(X) != nullptr ||
      !e->IsConstant())
    return;
  const TZaroGlobalVar* v = e->Evaluate();
  const TZaroRange own = set->Range()->Range();
  const int64_t value = OrdinalValueOf(v);
  if (UInt64PastInt64(v) || value < own.Lo || value > own.Hi)
    ZaroExceptionFmt("Out of type range (value:%d, low:%d, high:%d)",
                     {value, own.Lo, own.Hi}, X->_DocPos);
}

}  // namespace

TZaroTree_OpenArray::TZaroTree_OpenArray(TZaroCompilerBase* ACompiler, const TDocPos* ADocPos)
    : TZaroTree_DestExprBase(ACompiler, ADocPos) {}

TZaroTree_OpenArray::~TZaroTree_OpenArray() {
  std::vector<TZaroTree_Base*> values;
  values.swap(FValues);
  for (auto it = values.rbegin(); it != values.rend(); ++it)
    if (*it != nullptr && (*it)->Parent() == this) {
      (*it)->SetParentDirect(nullptr);
      delete *it;
    }
}

void TZaroTree_OpenArray::SetType(TZaroType* AType) {
  if (AType == FType) return;
  FType = AType;
  ClearCache();
}

int32_t TZaroTree_OpenArray::AddValue(TZaroTree_Base* Val) {
  if (Val == nullptr) return -1;
  FValues.push_back(Val);
  Val->SetParent(this);
  ClearCache();
  return static_cast<int32_t>(FValues.size()) - 1;
}

std::vector<TZaroTree_Base*> TZaroTree_OpenArray::TakeValues() {
  std::vector<TZaroTree_Base*> r;
  r.swap(FValues);
  for (TZaroTree_Base* v : r)
    if (v != nullptr && v->Parent() == this) v->SetParentDirect(nullptr);
  ClearCache();
  return r;
}

void TZaroTree_OpenArray::DeleteChild(TZaroTree_Base* Node) {
  TZaroTree_DestExprBase::DeleteChild(Node);
  if (Node == nullptr) return;
  for (std::size_t i = 0; i < FValues.size(); ++i)
    if (FValues[i] == Node) {
      FValues.erase(FValues.begin() + static_cast<std::ptrdiff_t>(i));
      break;
    }
  ClearCache();
}

void TZaroTree_OpenArray::ClearCache() {
  TZaroTree_DestExprBase::ClearCache();
  FCanCast = bUnknown;
  FRange = NullRange;
}

TZaroType* TZaroTree_OpenArray::Managed(TZaroType* T) { return Compiler()->AddManagedType(T); }

void TZaroTree_OpenArray::ReplaceValue(std::size_t I, TZaroTree_Base* N) {
  if (N == FValues[I]) return;
  FValues[I] = N;
  if (N != nullptr) N->SetParentDirect(this);
}

TZaroType* TZaroTree_OpenArray::ResType() {
  if (FResType != nullptr) return FResType;
  if (FType != nullptr) return FResType = FType;
  TZaroCompilerBase* c = Compiler();
  FRange = NullRange;
  if (FValues.empty()) return FResType = Managed(new TZaroType_DynArray(c->GetBaseType(ltVariant), c, "", nullptr));
  TZaroType* e = nullptr;
  bool first = true;
  // A set of elements beyond 255 is refused here, at the literal.
  auto setOf = [&](TZaroType_SubRange* AElements) -> TZaroType* {
    try {
      return FResType = Managed(new TZaroType_Set(AElements, c, "", nullptr));
    } catch (const zrException& x) {
      ReRaiseAt(x, _DocPos);
    }
  };
  for (TZaroTree_Base* v : FValues) {
    if (IsEmpty(v)) continue;
    TZaroType* t = nullptr;
    if (auto* r = FastCast<TZaroTree_Range>(v)) {
      if (r->Hi() == nullptr) return nullptr;
      t = r->Hi()->ResType();
      // False..True: True is a LongBool, the range one of Boolean.
      if (IsWideBoolean(t)) t = c->GetBaseType(ltBoolean);
      auto* sub = DeclAs<TZaroType_SubRange>(t);
      if (sub != nullptr && (e == nullptr || t->CompatibleWith(e)))
        return setOf(sub);
      const int64_t d = r->GetDiff();
      if (d >= 0)
        FRange.Hi += d;
      else
        FRange.Lo = -1;
    } else if (auto* x = FastCast<TZaroTree_ExprBase>(v)) {
      FRange.Hi += 1;
      t = x->ResType();
      if (t != nullptr && t->BaseType() >= ltUInt8 && t->BaseType() <= ltInt32) t = c->GetBaseType(ltInt32);
      // True and comparisons are LongBools: the elements are Booleans.
      if (IsWideBoolean(t)) t = c->GetBaseType(ltBoolean);
    } else {
      return nullptr;
    }
    // Merge into the element type.
    if (first) {
      e = t;
      first = false;
    } else if (t != nullptr && e != nullptr && t->Equals(e, true)) {
    } else if (t != nullptr && e != nullptr && t->BaseType() > e->BaseType() && t->CompatibleWith(e)) {
      e = t;
    } else if (t != nullptr && e != nullptr && e->BaseType() >= t->BaseType() && e->CompatibleWith(t)) {
    } else {
      TZaroType* var = c->GetBaseType(ltVariant);
      if (var != nullptr && t != nullptr && e != nullptr && var->CompatibleWith(t) && var->CompatibleWith(e))
        e = var;
      else
        return nullptr;
    }
    if (e == nullptr) return nullptr;
  }
  if (e == nullptr) return nullptr;
  if (auto* en = DeclAs<TZaroType_Enum>(e)) return setOf(en);
  if (FRange.Lo < 0) return FResType = Managed(new TZaroType_DynArray(e, c, "", nullptr));
  return FResType = Managed(new TZaroType_StaticArray(TZaroRange{0, FRange.Hi}, e, c, "", nullptr));
}

bool TZaroTree_OpenArray::ElementsConstant() {
  FRange = NullRange;
  bool constant = true;
  for (TZaroTree_Base* v : FValues) {
    if (IsEmpty(v)) continue;
    if (auto* r = FastCast<TZaroTree_Range>(v)) {
      const int64_t d = r->GetDiff();
      if (d >= 0) {
        FRange.Hi += d;
        continue;
      }
    } else if (auto* x = FastCast<TZaroTree_ExprBase>(v); x != nullptr && x->IsConstant()) {
      FRange.Hi += 1;
      continue;
    }
    constant = false;
    FRange.Lo = -1;
  }
  return constant;
}

bool TZaroTree_OpenArray::CanCast() {
  if (FCanCast != bUnknown) return FCanCast == bTrue;
  FCanCast = bFalse;
  TZaroType* target = FType;
  if (target == nullptr) target = FDest.VarType;
  if (target == nullptr) target = ResType();
  FType = target;
  if (target == nullptr) return false;
  auto* rec = DeclAs<TZaroType_Record>(target);
  TZaroType* elem = ElementTypeOf(target);
  if ((rec != nullptr) == (elem != nullptr)) return false;
  bool hasRange = false;
  int32_t field = 0;
  for (std::size_t i = 0; i < FValues.size(); ++i) {
    if (IsEmpty(FValues[i])) {
      ++field;
      continue;
    }
    TZaroType* expect = elem;
    if (rec != nullptr) {
      if (field >= rec->FieldMap().Count()) return false;
      expect = rec->FieldMap().FieldAt(field).FieldType;
    }
    ++field;
    ReplaceValue(i, FValues[i]->SetExpectedType(expect));
    if (auto* r = FastCast<TZaroTree_Range>(FValues[i])) {
      if (r->Lo() == nullptr || r->Hi() == nullptr || !expect->CompatibleWith(r->Lo()->ResType()) ||
          !expect->CompatibleWith(r->Hi()->ResType()))
        return false;
      hasRange = true;
    } else if (auto* x = FastCast<TZaroTree_ExprBase>(FValues[i])) {
      if (!expect->CompatibleWith(x->ResType())) return false;
    } else {
      return false;
    }
  }
  if (auto* sa = DeclAs<TZaroType_StaticArray>(target)) {
    // Constness from the elements (not IsConstant, which asks CanCast).
    if (ElementsConstant() && FRange.Lo == 0) {
      if (sa->Range().Hi - sa->Range().Lo != FRange.Hi) return false;
    } else if (hasRange) {
      return false;
    }
  }
  FCanCast = bTrue;
  return true;
}

bool TZaroTree_OpenArray::IsConstant() {
  if (FConstant == bUnknown) {
    if (FType == nullptr || !CanCast())
      FConstant = bFalse;
    else
      FConstant = ElementsConstant() ? bTrue : bFalse;
  }
  return FConstant == bTrue;
}

TZaroTree_Base* TZaroTree_OpenArray::SetExpectedType(TZaroType* ExpectType) {
  if (IsEmpty(this)) return this;
  TZaroType* old = FType;
  TZaroType* target = ExpectType != nullptr ? ExpectType : ResType();
  if (target == old) return this;
  SetType(target);
  if (!CanCast()) {
    SetType(old);
    return this;
  }
  if (target->BaseType() == ltDynArray && DeclAs<TZaroType_StaticArray>(target) == nullptr && IsConstant() &&
      FRange.Lo == 0 && FRange.Hi >= 0) {
    auto* sa = Managed(new TZaroType_StaticArray(TZaroRange{0, FRange.Hi}, ElementTypeOf(target), Compiler(), "",
                                                 nullptr));
    SetType(sa);
  }
  return FoldConstants(true);
}

TZaroGlobalVar* TZaroTree_OpenArray::Evaluate() {
  if (FRes != nullptr) return TZaroTree_DestExprBase::Evaluate();
  TZaroCompilerBase* c = Compiler();
  if (!CanCast()) ZaroException("Invalid evaluation", _DocPos);
  TZaroType* t = FType;
  std::unique_ptr<TZaroGlobalVar> v(t->NewGlobalVarP(nullptr, "", nullptr));
  v->SetWriteable(true);
  const EZaroEvalFlags assigning{lefAssigning};
  // Assigns AValue into the element / field view AView of v.
  // The view is freed whatever the assignment raises (a conversion error of
  // the value as well as a type error).
  auto assignInto = [&](TZaroGlobalVar* AView, TZaroGlobalVar* AValue, TZaroTree_Base* At) {
    TScopeExit drop([&] {
      if (AView != v.get() && AView->DeclarationList() == nullptr) delete AView;
    });
    try {
      AView->SetWriteable(true);
      (void)AView->VarType->EvalConst(op_Assign, AView, AValue, assigning);
    } catch (const zrException& e) {
      ReRaiseAt(e, At->_DocPos);
    }
  };
  if (auto* sa = DeclAs<TZaroType_StaticArray>(t)) {
    int64_t counter = sa->Range().Lo;
    auto put = [&](TZaroGlobalVar* AValue, TZaroTree_Base* At) {
      TZaroGlobalVar* idx = c->GetConstant(counter, ltInt64, false, true);
      TZaroGlobalVar* view;
      try {
        view = t->EvalConst(op_Index, v.get(), idx, assigning);
      } catch (const zrException& e) {
        ReRaiseAt(e, At->_DocPos);
      }
      if (view == nullptr) ZaroException("Expression is not a valid range", _DocPos);
      assignInto(view, AValue, At);
      ++counter;
    };
    for (TZaroTree_Base* x : FValues) {
      if (IsEmpty(x)) ZaroException("Invalid cast", {static_cast<const TZaroBaseDeclClass*>(x), this});
      if (auto* r = FastCast<TZaroTree_Range>(x)) {
        const int64_t lo = Evaluated(r->Lo())->GetAsInt(), hi = Evaluated(r->Hi())->GetAsInt();
        // 64-bit values; the element assignment applies the element width.
        for (int64_t i = lo; i <= hi; ++i) {
          put(c->GetConstant(i, ltInt64, false, true), r);
          if (i == hi) break;
        }
      } else if (FastCast<TZaroTree_ExprBase>(x) != nullptr) {
        put(Evaluated(x), x);
      } else {
        ZaroException("Invalid cast", {static_cast<const TZaroBaseDeclClass*>(x), this});
      }
    }
    if (counter != sa->Range().Hi + 1) ZaroException("Expression is not a valid range", _DocPos);
  } else if (DeclAs<TZaroType_Set>(t) != nullptr || DeclAs<TZaroType_DynArray>(t) != nullptr) {
    auto add = [&](TZaroGlobalVar* AValue) {
      TZaroGlobalVar* n = t->EvalConst(op_Plus, v.get(), AValue, EZaroEvalFlags{});
      if (n != v.get()) {
        if (n != nullptr && n->DeclarationList() != nullptr) n->SetList(nullptr);
        v.reset(n);
      }
    };
    for (TZaroTree_Base* x : FValues) {
      if (IsEmpty(x)) ZaroException("Invalid cast", {static_cast<const TZaroBaseDeclClass*>(x), this});
      if (auto* r = FastCast<TZaroTree_Range>(x)) {
        TZaroGlobalVar* low = Evaluated(r->Lo());
        TZaroGlobalVar* high = Evaluated(r->Hi());
        int64_t lo = OrdinalValueOf(low), hi = OrdinalValueOf(high);
        // For a set, only the part of the range inside the set's own range
        // adds anything (a UInt64 past High(Int64) lies above it): the loop
        // never walks the rest, which may be billions long.
        if (auto* set = DeclAs<TZaroType_Set>(t); set != nullptr && set->Range() != nullptr) {
          const TZaroRange own = set->Range()->Range();
          if (UInt64PastInt64(high)) hi = own.Hi;
          if (UInt64PastInt64(low)) lo = own.Hi + 1;
          lo = std::max(lo, own.Lo);
          hi = std::min(hi, own.Hi);
        }
        for (int64_t i = lo; i <= hi; ++i) {
          add(c->GetConstant(i, ltInt64, false, true));
          if (i == hi) break;
        }
      } else if (FastCast<TZaroTree_ExprBase>(x) != nullptr) {
        CheckSetMember(t, x);
        add(Evaluated(x));
      } else {
        ZaroException("Invalid cast", _DocPos);
      }
    }
  } else if (auto* rec = DeclAs<TZaroType_Record>(t)) {
    if (static_cast<int32_t>(FValues.size()) > rec->FieldMap().Count())
      ZaroException("Expression is not a valid range", _DocPos);
    for (std::size_t i = 0; i < FValues.size(); ++i) {
      TZaroTree_Base* x = FValues[i];
      if (IsEmpty(x)) continue;
      if (FastCast<TZaroTree_ExprBase>(x) == nullptr) ZaroException("Invalid cast", x->_DocPos);
      TZaroGlobalVar* name =
          c->GetConstant(rec->FieldMap().NameAt(static_cast<int32_t>(i)), ltAnsiString, false, true);
      TZaroGlobalVar* view;
      try {
        view = t->EvalConst(op_Dot, v.get(), name, assigning);
      } catch (const zrException& e) {
        ReRaiseAt(e, x->_DocPos);
      }
      if (view == nullptr) ZaroException("Invalid cast", x->_DocPos);
      assignInto(view, Evaluated(x), x);
    }
  } else {
    ZaroException("Invalid cast", _DocPos);
  }
  TZaroGlobalVar* r = v.release();
  r->SetConstant(true);
  FRes = static_cast<TZaroGlobalVar*>(c->AddManagedVar(r, false));
  return FRes;
}

// Whether an element E of a set literal of type T must be cut to the
// set's range at run time: a value of an ordinal type reaching past that
// range (an Integer into a set of 0..10, a Char into a set of 'a'..'z', a
// member of an enumeration into a set of a part of it), where the set's
// storage holds more (a set of up to 32 values keeps 32 bits, a larger one
// 256).  A constant outside the range is refused (CheckSetMember).
bool TZaroTree_OpenArray::NeedsSetRangeCut(TZaroTree_ExprBase* E, TZaroType* T) {
  auto* st = DeclAs<TZaroType_Set>(T);
  if (st == nullptr || st->Range() == nullptr || E->IsConstant()) return false;
  TZaroType* et = E->ResType();
  if (et == nullptr) return false;
  const int64_t lo = st->Range()->Range().Lo, hi = st->Range()->Range().Hi;
  const int64_t storageHi = st->GetSize() * 8 - 1;
  if (lo <= 0 && hi >= storageHi) return false;
  int64_t elo = 0, ehi = 0;
  if (!eval::IsIntegerType(et->BaseType())) return OrdinalBounds(et, elo, ehi) && (elo < lo || ehi > hi);
  if (!OrdinalBounds(et, elo, ehi) || et->BaseType() == ltUInt64) return true;
  return elo < lo || ehi > hi;
}

void TZaroTree_OpenArray::AddSetRange(int32_t& Offset, const TResVar& ASet, TZaroTree_Range* ARange,
                                      TZaroType_Set* AType) {
  TZaroCompilerBase* c = Compiler();
  TZaroType* i64 = c->GetBaseType(ltInt64);
  if (i64 == nullptr) ZaroException("It's impossible!", _DocPos);
  // The bounds as 64-bit ordinals (True, a LongBool of -1, as 1), cut to
  // the set's range: a bound beyond it adds nothing, and the loop's
  // counter never runs past the last element of its type.
  TResVar bounds[2] = {TResVar::New(c->GetTempVar(i64, 1)), TResVar::New(c->GetTempVar(i64, 1))};
  TResVar counter = NULLRESVAR;
  TScopeExit release([&] {
    for (TResVar& b : bounds) b.Spill(1);
    if (counter.HasType()) counter.Spill(1);
  });
  TZaroTree_ExprBase* ends[2] = {ARange->Lo(), ARange->Hi()};
  const int64_t limits[2] = {AType->Range()->Range().Lo, AType->Range()->Range().Hi};
  for (int k = 0; k < 2; ++k) {
    TResVar v = ends[k]->Compile(Offset);
    TResVar asBoolean = NULLRESVAR;
    TScopeExit spill([&] {
      v.Spill(1);
      if (asBoolean.HasType()) asBoolean.Spill(1);
    });
    TResVar ordinal = v;
    if (IsWideBoolean(v.VarType)) ordinal = AsBooleanOperand(*c, v, asBoolean, Offset, &ends[k]->_DocPos);
    if (ordinal.HasType() && !eval::IsIntegerType(ordinal.VarType->BaseType()))
      if (TZaroType* base = c->GetBaseType(ordinal.VarType->GetBaseIntType())) ordinal.VarType = base;
    TResVar none = NULLRESVAR;
    (void)i64->Eval(op_Assign, none, bounds[k], ordinal, EZaroEvalFlags{}, Offset, &ends[k]->_DocPos);
    // if bound < Lo then bound := Lo (if bound > Hi then bound := Hi)
    auto* cut = new TZaroTree_If(this);
    std::unique_ptr<TZaroTree_If> owned(cut);
    auto* test = new TZaroTree_Operator(k == 0 ? op_cmp_LessThan : op_cmp_GreaterThan, this);
    test->SetLeft(new TZaroTree_ResVar(bounds[k].IncLock(1), this));
    test->SetRight(new TZaroTree_Integer(limits[k], this));
    auto* assign = new TZaroTree_Operator(op_Assign, this);
    cut->SetBody(assign);
    assign->SetLeft(new TZaroTree_ResVar(bounds[k].IncLock(1), this));
    assign->SetRight(new TZaroTree_Integer(limits[k], this));
    if (ordinal.HasType() && ordinal.VarType->BaseType() == ltUInt64) {
      // A UInt64 past High(Int64) reads as a negative Int64, and lies above
      // the set: the upper bound is cut to the set's last element, a lower
      // one moved past it (the range adds nothing).  This test comes first.
      auto* past = new TZaroTree_If(this);
      std::unique_ptr<TZaroTree_If> pastOwned(past);
      auto* negative = new TZaroTree_Operator(op_cmp_LessThan, this);
      past->SetCondition(negative);
      negative->SetLeft(new TZaroTree_ResVar(bounds[k].IncLock(1), this));
      negative->SetRight(new TZaroTree_Integer(0, this));
      auto* above = new TZaroTree_Operator(op_Assign, this);
      past->SetBody(above);
      above->SetLeft(new TZaroTree_ResVar(bounds[k].IncLock(1), this));
      above->SetRight(new TZaroTree_Integer(k == 0 ? limits[1] + 1 : limits[1], this));
      TResVar moved = past->Compile(Offset);
      if (moved.StackVar() != bounds[k].StackVar()) moved.Spill(1);
    }
    cut->SetCondition(test);
    // An if gives back its body's result, here the bound itself, whose lock
    // stays ours until the loop is made (given back, the next bound's or
    // the counter's code could take its place).
    TResVar done = cut->Compile(Offset);
    if (done.StackVar() != bounds[k].StackVar()) done.Spill(1);
  }
  counter = TResVar::New(c->GetTempVar(i64, 1));
  auto* loop = new TZaroTree_For(c, &ARange->_DocPos);
  std::unique_ptr<TZaroTree_For> owned(loop);
  loop->SetCompilerOptions(CompilerOptions());
  loop->SetCounter(new TZaroTree_ResVar(counter.IncLock(1), this));
  auto* from = new TZaroTree_Operator(op_Assign, this);
  std::unique_ptr<TZaroTree_Operator> init(from);
  from->SetLeft(new TZaroTree_ResVar(counter.IncLock(1), this));
  from->SetRight(new TZaroTree_ResVar(bounds[0].IncLock(1), this));
  TResVar ir = from->Compile(Offset);
  ir.Spill(1);
  loop->SetLimit(new TZaroTree_ResVar(bounds[1].IncLock(1), this));
  auto* plus = new TZaroTree_Operator(op_Plus, this);
  loop->SetBody(plus);
  // The loop gives up the body's result, which is the set itself: one more
  // lock for it.
  plus->SetDest(ASet.IncLock(1));
  plus->SetLeft(new TZaroTree_ResVar(ASet.IncLock(1), this));
  plus->SetRight(new TZaroTree_ResVar(counter.IncLock(1), this));
  TResVar lr = loop->Compile(Offset);
  lr.Spill(1);
}

TResVar TZaroTree_OpenArray::Compile(int32_t& Offset) {
  TZaroCompilerBase* c = Compiler();
  if (!CanCast()) ZaroException("Invalid evaluation", _DocPos);
  TZaroType* t = FType;
  // A static array must be filled exactly (checked before any code).
  if (auto* sa = DeclAs<TZaroType_StaticArray>(t); sa != nullptr && sa->Count() != static_cast<int64_t>(FValues.size()))
    ZaroException("Expression is not a valid range", _DocPos);
  SetDest(NULLRESVAR);
  TResVar tmp = TResVar::New(c->GetTempVar(t, 1));
  c->VarToDefault(tmp, Offset, &_DocPos);
  // That clears managed values only; the temporary holds what an earlier use
  // left in it.  The elements of a set are added to the empty set, and the
  // fields a record constructor leaves out are zero.
  bool omits = false;
  if (auto* rec = DeclAs<TZaroType_Record>(t)) {
    omits = static_cast<int32_t>(FValues.size()) < rec->FieldMap().Count();
    for (TZaroTree_Base* x : FValues) omits = omits || IsEmpty(x);
  }
  if (omits || DeclAs<TZaroType_Set>(t) != nullptr) {
    auto* empty = static_cast<TZaroGlobalVar*>(c->AddManagedVar(t->NewGlobalVarP(nullptr, "", nullptr), false));
    empty->SetConstant(true);
    TResVar none = NULLRESVAR;
    t->Eval(op_Assign, none, tmp, TResVar::New(empty), EZaroEvalFlags{}, Offset, &_DocPos);
  }
  ECompilerOptionsSet opts = CompilerOptions();
  opts.Exclude(lcoRangeCheck);
  const ECompilerOptionsSet saved = CompilerOptions();
  SetCompilerOptions(opts);
  TResVar result = tmp;
  auto at = [&](const TResVar& R) { return new TZaroTree_ResVar(R.IncLock(1), this); };
  // Compiles a built node (the node owns only operand nodes) and frees it.
  auto run = [&](TZaroTree_Base* N) {
    TResVar r;
    try {
      r = N->Compile(Offset);
    } catch (...) {
      delete N;
      throw;
    }
    delete N;
    return r;
  };
  auto element = [&](TZaroTree_Base* X) {
    TResVar r = X->Compile(Offset);
    return new TZaroTree_ResVar(r, X);
  };
  // A loop's limit: a computed bound is wanted in a variable, which the
  // loop reads once, not on the expression stack.
  auto limit = [&](TZaroTree_Base* X) {
    TResVar r = NULLRESVAR;
    X->CompileToTempVar(Offset, r, 0);
    return new TZaroTree_ResVar(r, X);
  };
  // Gives a new node its operands; the node (with what it holds) is freed
  // when one of them fails to compile.
  auto build = [](auto* ANode, auto&& AFill) {
    try {
      AFill(ANode);
    } catch (...) {
      delete ANode;
      throw;
    }
    return ANode;
  };
  try {
    if (auto* sa = DeclAs<TZaroType_StaticArray>(t)) {
      if (sa->Count() != static_cast<int64_t>(FValues.size())) ZaroException("Expression is not a valid range", _DocPos);
      for (std::size_t i = 0; i < FValues.size(); ++i) {
        TZaroTree_Base* x = FValues[i];
        if (FastCast<TZaroTree_ExprBase>(x) == nullptr || IsEmpty(x))
          ZaroException("Invalid cast", {static_cast<const TZaroBaseDeclClass*>(x), this});
        auto* idx = new TZaroTree_Operator(op_Index, this);
        idx->SetLeft(at(tmp));
        idx->SetRight(new TZaroTree_Integer(sa->Range().Lo + static_cast<int64_t>(i), this));
        auto* assign = build(new TZaroTree_Operator(op_Assign, this), [&](TZaroTree_Operator* A) {
          A->SetLeft(idx);
          A->SetRight(element(x));
        });
        TResVar r = run(assign);
        r.Spill(1);
      }
    } else if (auto* rec = DeclAs<TZaroType_Record>(t)) {
      if (static_cast<int32_t>(FValues.size()) > rec->FieldMap().Count())
        ZaroException("Expression is not a valid range", _DocPos);
      for (std::size_t i = 0; i < FValues.size(); ++i) {
        TZaroTree_Base* x = FValues[i];
        const std::string& name = rec->FieldMap().NameAt(static_cast<int32_t>(i));
        auto dot = [&] {
          auto* d = new TZaroTree_Operator(op_Dot, this);
          d->SetLeft(at(tmp));
          d->SetRight(new TZaroTree_Field(name, this));
          return d;
        };
        if (IsEmpty(x)) {
          if (HasOption(lcoAlwaysInitialize)) {
            TResVar f = run(dot());
            c->VarToDefault(f, Offset, &_DocPos);
            f.Spill(1);
          }
          continue;
        }
        if (FastCast<TZaroTree_ExprBase>(x) == nullptr) ZaroException("Invalid cast", x->_DocPos);
        auto* assign = build(new TZaroTree_Operator(op_Assign, this), [&](TZaroTree_Operator* A) {
          A->SetLeft(dot());
          A->SetRight(element(x));
        });
        TResVar r = run(assign);
        r.Spill(1);
      }
    } else if (DeclAs<TZaroType_Set>(t) != nullptr || DeclAs<TZaroType_DynArray>(t) != nullptr) {
      for (TZaroTree_Base* x : FValues) {
        if (IsEmpty(x)) ZaroException("Invalid cast", {static_cast<const TZaroBaseDeclClass*>(x), this});
        CheckSetMember(t, x);
        auto plus = [&](TZaroTree_ExprBase* ARight) {
          auto* p = new TZaroTree_Operator(op_Plus, this);
          p->SetDest(tmp);
          p->SetLeft(at(tmp));
          p->SetRight(ARight);
          return p;
        };
        if (auto* r = FastCast<TZaroTree_Range>(x); r != nullptr && DeclAs<TZaroType_Set>(t) != nullptr) {
          AddSetRange(Offset, tmp, r, static_cast<TZaroType_Set*>(t));
        } else if (auto* r = FastCast<TZaroTree_Range>(x)) {
          TZaroType* ct = c->GetBaseType(ltInt64);
          TResVar counter = TResVar::New(c->GetTempVar(ct, 1));
          try {
            auto* init = build(new TZaroTree_Operator(op_Assign, r), [&](TZaroTree_Operator* A) {
              A->SetLeft(at(counter));
              A->SetRight(element(r->Lo()));
            });
            TResVar ir = run(init);
            ir.Spill(1);
            auto* loop = build(new TZaroTree_For(c, &r->_DocPos), [&](TZaroTree_For* L) {
              L->SetCompilerOptions(CompilerOptions());
              L->SetCounter(at(counter));
              L->SetLimit(limit(r->Hi()));
              // The loop gives up the body's result, which is the array
              // itself: one more lock for it.
              TZaroTree_Operator* body = plus(at(counter));
              L->SetBody(body);
              body->SetDest(tmp.IncLock(1));
            });
            TResVar lr = run(loop);
            lr.Spill(1);
          } catch (...) {
            counter.Spill(1);
            throw;
          }
          counter.Spill(1);
        } else if (auto* e = FastCast<TZaroTree_ExprBase>(x); e != nullptr && NeedsSetRangeCut(e, t)) {
          // An ordinal whose type reaches past the set's range (an Integer
          // into a set of 0..10): read once (an integer as an Int64, any
          // other in its own type), then added as the range e..e, which is
          // cut to the set's range.  The set's storage would hold 11..31 as
          // well, so it would be kept, unseen.
          TZaroType* et = e->ResType();
          TResVar v = TResVar::New(eval::IsIntegerType(et->BaseType()) ? c->GetTempVar(ltInt64, 1)
                                                                        : c->GetTempVar(et, 1));
          try {
            TResVar ev = e->Compile(Offset);
            TResVar none = NULLRESVAR;
            (void)v.VarType->Eval(op_Assign, none, v, ev, EZaroEvalFlags{}, Offset, &e->_DocPos);
            ev.Spill(1);
            TZaroTree_Range range(c, &e->_DocPos);
            range.SetLo(new TZaroTree_ResVar(v.IncLock(1), this));
            range.SetHi(new TZaroTree_ResVar(v.IncLock(1), this));
            AddSetRange(Offset, tmp, &range, static_cast<TZaroType_Set*>(t));
          } catch (...) {
            v.Spill(1);
            throw;
          }
          v.Spill(1);
        } else if (auto* e = FastCast<TZaroTree_ExprBase>(x)) {
          TResVar r = run(plus(element(e)));
          if (r.MemPos() != mpNone && !(r == tmp)) r.Spill(1);
        } else {
          ZaroException("Invalid cast", x->_DocPos);
        }
      }
    } else {
      ZaroException("Invalid cast", _DocPos);
    }
  } catch (...) {
    SetCompilerOptions(saved);
    tmp.Spill(1);
    throw;
  }
  SetCompilerOptions(saved);
  result.SetConstant(true);
  return result;
}

}  // namespace vantrel
