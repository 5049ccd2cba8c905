// The array and string operations the type system compiles through small
// trees: length changes, unique strings, run-time index tests, dynamic
// array assignment (from a dynamic or a static array), appending one
// element and concatenating two arrays.  Every tree lives only inside the
// operation and is freed before it returns, also when an error passes.
#include <functional>
#include <memory>
#include <vector>

#include "engine/tree/tree_control.h"
#include "engine/tree/tree_intrinsics.h"
#include "engine/tree/tree_leaves.h"
#include "engine/tree/tree_operator.h"
#include "engine/types/array_types.h"
#include "engine/types/tree_operations.h"

namespace vantrel {

namespace {

// Compiles ANode at AOffset, drops its result and frees it.
void CompileAndFree(TZaroTree_Base* ANode, int32_t& AOffset) {
  std::unique_ptr<TZaroTree_Base> n(ANode);
  TResVar r = n->Compile(AOffset);
  r.Spill(1);
}

TZaroTree_ResVar* Wrap(const TResVar& V, const TZaroTree_Base* ASource) { return new TZaroTree_ResVar(V, ASource); }

// A Low or High node over AVar (which carries one lock for it), folded
// where the bound is known; a folded node never compiles AVar, so its lock
// is released here.
TZaroTree_ExprBase* BoundOf(TZaroTree_InternalMethod* N, const TResVar& AVar, const TZaroTree_Base* ASource) {
  N->AddParam(Wrap(AVar, ASource));
  TZaroTree_Base* f;
  try {
    f = N->FoldConstants(true);
  } catch (...) {
    delete N;
    throw;
  }
  if (f != N) AVar.DecLock(1);
  return static_cast<TZaroTree_ExprBase*>(f);
}

class TTreeOperationsImpl final : public TTreeOperations {
 public:
  void SetLength(TZaroCompilerBase* C, const TResVar& AVar, const TResVar& ALen, int32_t& AOffset,
                 const TDocPos* APos) override {
    auto* s = new TZaroTree_InternalMethod_SetLength(C, APos);
    std::unique_ptr<TZaroTree_Base> guard(s);
    s->AddParam(Wrap(AVar, s));
    s->AddParam(Wrap(ALen, s));
    CompileAndFree(guard.release(), AOffset);
  }

  void UniqueString(TZaroCompilerBase* C, const TResVar& AVar, int32_t& AOffset, const TDocPos* APos) override {
    auto* u = new TZaroTree_Invoke("UniqueString", C, APos);
    std::unique_ptr<TZaroTree_Base> guard(u);
    u->AddParam(Wrap(AVar, u));
    // Making a string unique before a character is written frees nothing (a
    // shared block keeps its other owner): it is not the routine resizing
    // anything its callers hold.
    const TResizesUnnoted unnoted(C);
    CompileAndFree(guard.release(), AOffset);
  }

  // if (Index < Low) or (Index > High) then _RangeCheck(Index, Low, High):
  // an index within the bounds costs two comparisons, and only one outside
  // them calls the routine that raises.  A bound that is not a constant is
  // read once, into a temporary.  A UInt64 index compares with the bounds as
  // an Int64 would, so one past High(Int64) is first tested alone: it lies
  // outside every array, and its own routine shows it unsigned.
  void RangeCheck(TZaroCompilerBase* C, const TResVar& AVar, const TResVar& AIndex, int32_t& AOffset,
                  const TDocPos* APos) override {
    const bool unsignedIndex = AIndex.VarType != nullptr && AIndex.VarType->BaseType() == ltUInt64;
    const char* routine = unsignedIndex ? "_RangeCheckU" : "_RangeCheck";
    if (AIndex.MemPos() == mpStack) {
      // Read only once: the routine alone.
      auto* call = new TZaroTree_Invoke(routine, C, APos);
      std::unique_ptr<TZaroTree_Base> guard(call);
      call->AddParam(Wrap(AIndex, call));
      call->AddParam(BoundOf(new TZaroTree_InternalMethod_Low(call), AVar, call));
      auto* high = new TZaroTree_InternalMethod_High(C, APos);
      high->SetCompilerOptions(call->CompilerOptions());
      call->AddParam(BoundOf(high, AVar, call));
      CompileAndFree(guard.release(), AOffset);
      return;
    }
    auto* test = new TZaroTree_If(C, APos);
    std::unique_ptr<TZaroTree_Base> guard(test);
    std::vector<TResVar> temps;
    auto release = [&] {
      for (TResVar& t : temps) t.Spill(1);
    };
    try {
      // A bound as a node that may be read three times.
      auto bound = [&](TZaroTree_InternalMethod* N) -> std::function<TZaroTree_ExprBase*()> {
        N->SetCompilerOptions(test->CompilerOptions());
        TZaroTree_ExprBase* b = BoundOf(N, AVar, test);
        if (auto* g = FastCast<TZaroTree_GlobalVar>(b); g != nullptr && g->GlobalVar() != nullptr) {
          TZaroGlobalVar* v = g->GlobalVar();
          delete b;
          return [v, test] { return static_cast<TZaroTree_ExprBase*>(new TZaroTree_GlobalVar(v, test)); };
        }
        TResVar t = TResVar::New(C->GetTempVar(ltInt64, 1));
        temps.push_back(t);
        auto* a = new TZaroTree_Operator(op_Assign, test);
        a->SetLeft(Wrap(t.IncLock(1), test));
        a->SetRight(b);
        CompileAndFree(a, AOffset);
        return [t, test] { return static_cast<TZaroTree_ExprBase*>(Wrap(t.IncLock(1), test)); };
      };
      auto lo = bound(new TZaroTree_InternalMethod_Low(test));
      auto hi = bound(new TZaroTree_InternalMethod_High(C, APos));
      auto index = [&] { return Wrap(AIndex.IncLock(1), test); };
      auto* below = new TZaroTree_Operator(op_cmp_LessThan, test);
      below->SetLeft(index());
      below->SetRight(lo());
      auto* above = new TZaroTree_Operator(op_cmp_GreaterThan, test);
      above->SetLeft(index());
      above->SetRight(hi());
      auto* outside = new TZaroTree_Operator(op_OR, test);
      outside->SetLeft(below);
      outside->SetRight(above);
      if (unsignedIndex) {
        auto* huge = new TZaroTree_Operator(op_cmp_GreaterThan, test);
        huge->SetLeft(index());
        huge->SetRight(new TZaroTree_GlobalVar(C->GetConstant(INT64_MAX, ltUInt64, false, true), test));
        auto* either = new TZaroTree_Operator(op_OR, test);
        either->SetLeft(huge);
        either->SetRight(outside);
        outside = either;
      }
      test->SetCondition(outside);
      auto* call = new TZaroTree_Invoke(routine, test);
      test->SetBody(call);
      call->AddParam(Wrap(AIndex, test));  // the caller's lock
      call->AddParam(lo());
      call->AddParam(hi());
      CompileAndFree(guard.release(), AOffset);
    } catch (...) {
      release();
      throw;
    }
    release();
  }

  void ReleaseOtherArray(TZaroCompilerBase* C, const TResVar& ALeft, const TResVar& ARight, int32_t& AOffset,
                         const TDocPos* APos) override {
    auto* i = new TZaroTree_If(C, APos);
    std::unique_ptr<TZaroTree_Base> guard(i);
    auto* cond = new TZaroTree_Operator(op_cmp_NotEqual, i);
    i->SetCondition(cond);
    cond->SetLeft(Wrap(ALeft, i));
    cond->SetRight(Wrap(ARight, i));
    auto* s = new TZaroTree_InternalMethod_SetLength(C, APos);
    s->SetCompilerOptions(i->CompilerOptions());
    i->SetBody(s);
    s->AddParam(Wrap(ALeft, i));
    s->AddParam(new TZaroTree_Integer(0, i));
    CompileAndFree(guard.release(), AOffset);
  }

  void AssignFromStatic(TZaroCompilerBase* C, const TResVar& ALeft, const TResVar& ARight, int32_t& AOffset,
                        const TDocPos* APos) override {
    auto* sa = DeclAs<TZaroType_StaticArray>(ARight.VarType);
    if (sa == nullptr) ZaroException("It's impossible!");
    const int64_t count = sa->Count();
    {
      auto* s = new TZaroTree_InternalMethod_SetLength(C, APos);
      std::unique_ptr<TZaroTree_Base> guard(s);
      s->AddParam(Wrap(ALeft, s));
      s->AddParam(new TZaroTree_Integer(count, s));
      CompileAndFree(guard.release(), AOffset);
    }
    // Left's elements from element 0 on, seen as one static array.
    TResVar e = NULLRESVAR;
    {
      auto* x = new TZaroTree_Operator(op_Index, C, APos);
      std::unique_ptr<TZaroTree_Base> guard(x);
      ECompilerOptionsSet o = x->CompilerOptions();
      o.Exclude(lcoRangeCheck);
      x->SetCompilerOptions(o);
      x->SetLeft(Wrap(ALeft, x));
      x->SetRight(new TZaroTree_Integer(0, x));
      e = x->Compile(AOffset);
    }
    e.VarType = ARight.VarType;
    try {
      auto* a = new TZaroTree_Operator(op_Assign, C, APos);
      std::unique_ptr<TZaroTree_Base> guard(a);
      a->SetLeft(Wrap(e.IncLock(1), a));
      a->SetRight(Wrap(ARight, a));
      CompileAndFree(guard.release(), AOffset);
    } catch (...) {
      e.Spill(1);
      throw;
    }
    e.Spill(1);
  }

  void Append(TZaroCompilerBase* C, const TResVar& AResult, const TResVar& AElement, int32_t& AOffset,
              const TDocPos* APos) override {
    TResVar index = TResVar::New(C->GetTempVar(ltInt64, 1));
    try {
      // N := (Index := Length(Result)) + 1
      TResVar n = NULLRESVAR;
      {
        auto* p = new TZaroTree_Operator(op_Plus, C, APos);
        std::unique_ptr<TZaroTree_Operator> guard(p);
        auto* assign = new TZaroTree_Operator(op_Assign, p);
        p->SetLeft(assign);
        assign->SetLeft(Wrap(index.IncLock(2), p));
        auto* len = new TZaroTree_InternalMethod_Length(C, APos);
        len->SetCompilerOptions(p->CompilerOptions());
        assign->SetRight(len);
        len->AddParam(Wrap(AResult, p));
        p->SetRight(new TZaroTree_Integer(1, p));
        p->SetDest(VARRESVAR);
        n = p->Compile(AOffset);
      }
      SetLength(C, AResult, n, AOffset, APos);
      // Result[Index] := Element, without a range test.
      auto* a = new TZaroTree_Operator(op_Assign, C, APos);
      std::unique_ptr<TZaroTree_Base> guard(a);
      auto* x = new TZaroTree_Operator(op_Index, a);
      ECompilerOptionsSet o = x->CompilerOptions();
      o.Exclude(lcoRangeCheck);
      x->SetCompilerOptions(o);
      a->SetLeft(x);
      x->SetLeft(Wrap(AResult, a));
      x->SetRight(Wrap(index.IncLock(1), a));
      a->SetRight(Wrap(AElement, a));
      CompileAndFree(guard.release(), AOffset);
    } catch (...) {
      index.Spill(1);
      throw;
    }
    index.Spill(1);
  }

  void Concat(TZaroCompilerBase* C, const TResVar& AResult, const TResVar& ARight, int32_t& AOffset,
              const TDocPos* APos) override {
    auto* n = new TZaroTree_InternalMethod_Insert(C, APos);
    std::unique_ptr<TZaroTree_Base> guard(n);
    n->AddParam(Wrap(ARight, n));
    n->AddParam(Wrap(AResult, n));
    auto* len = new TZaroTree_InternalMethod_Length(C, nullptr);
    len->SetCompilerOptions(n->CompilerOptions());
    n->AddParam(len);
    len->AddParam(Wrap(AResult, n));
    CompileAndFree(guard.release(), AOffset);
  }
};

}  // namespace

TTreeOperations* TreeOperationsImpl() {
  static TTreeOperationsImpl ops;
  return &ops;
}

}  // namespace vantrel
