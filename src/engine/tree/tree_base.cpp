#include "engine/tree/tree_base.h"

#include <exception>
#include <typeinfo>

#include "engine/base/exceptions.h"
#include "engine/tree/tree_leaves.h"
#include "rtl/sanitizer_build.h"

namespace vantrel {

std::string MessageWithoutLocation(const std::string& AMessage) {
  std::string m = AMessage;
  // ' in file "F"' at the very end.
  if (m.size() >= 2 && m.back() == '"') {
    const std::size_t f = m.rfind(" in file \"");
    if (f != std::string::npos && m.find('"', f + 10) == m.size() - 1) m.erase(f);
  }
  // " at line L, column C" at the end.
  const std::size_t a = m.rfind(" at line ");
  if (a != std::string::npos) {
    std::size_t i = a + 9;
    auto digits = [&m, &i] {
      const std::size_t s0 = i;
      while (i < m.size() && m[i] >= '0' && m[i] <= '9') ++i;
      return i > s0;
    };
    if (digits() && m.compare(i, 9, ", column ") == 0) {
      i += 9;
      if (digits() && i == m.size()) m.erase(a);
    }
  }
  return m;
}

void ReRaiseAt(const zrException& E, const TDocPos& Pos) {
  if (Pos.Line == 0 || Pos.Col == 0) throw E;
  ZaroException(MessageWithoutLocation(E.Message()), Pos);
}

TZaroFlowStatement getFlowStatement(int32_t Offset, const TDocPos* Pos, bool JumpSafe) {
  TZaroFlowStatement r = NullFlowStatement;
  r.CodeOffset = Offset;
  if (Pos != nullptr) r.DocPos = *Pos;
  r.JumpSafe = JumpSafe;
  return r;
}

// ---------------------------------------------------------------------------
// Node blocks.  Sizes are rounded up to 16 bytes; up to kKeep freed blocks of
// each size wait on the freeing thread for the next node of that size (a
// block freed on another thread than the one that made it simply joins that
// thread's cache).  A statement's tree holds a few nodes of each size, so a
// few per size suffice and a thread keeps some kilobytes at most.  The
// sanitizer builds take every node from the global heap, so that a node used
// after it is freed is still reported.

namespace {

constexpr bool kNodeCache = !kSanitizerBuild;

struct TNodeCache {
  static constexpr std::size_t kGrain = 16;
  static constexpr std::size_t kSizes = 32;  // blocks up to 512 bytes
  static constexpr uint32_t kKeep = 16;
  struct TFree {
    TFree* Next;
  };
  TFree* Heads[kSizes] = {};
  uint32_t Counts[kSizes] = {};

  ~TNodeCache() {
    for (TFree*& h : Heads)
      while (h != nullptr) {
        TFree* n = h;
        h = n->Next;
        ::operator delete(n);
      }
  }
};

thread_local TNodeCache tNodeCache;

// See TZaroTree_Base::TreeGeneration; never 0.
thread_local uint64_t tTreeGeneration = 1;
// While above 0 the caches cleared are only forgotten: no tree changes.
thread_local int tForgetting = 0;

struct TForgetting {
  TForgetting() { ++tForgetting; }
  ~TForgetting() { --tForgetting; }
  TForgetting(const TForgetting&) = delete;
  TForgetting& operator=(const TForgetting&) = delete;
};

// The last fold whose evaluation raised an engine error without changing a
// tree: the node, the tree generation after its cache was cleared, and the
// error.  Its parent, folded next, evaluates it again first; in a chain of
// n operators over an operand that cannot be evaluated every level did so
// down to the bottom (n^2 evaluations, each unwinding through the levels
// below).
struct TFoldFailure {
  const TZaroTree_ExprBase* Node = nullptr;
  uint64_t At = 0;
  std::exception_ptr Error;
};
thread_local TFoldFailure tFoldFailure;

}  // namespace

uint64_t TZaroTree_Base::TreeGeneration() { return tTreeGeneration; }

void TZaroTree_Base::NoteTreeChange() {
  if (tForgetting == 0) ++tTreeGeneration;
}

void* TZaroTree_Base::operator new(std::size_t Size) {
  const std::size_t slot = (Size + TNodeCache::kGrain - 1) / TNodeCache::kGrain - 1;
  if (!kNodeCache || slot >= TNodeCache::kSizes) return ::operator new(Size);
  TNodeCache& c = tNodeCache;
  if (TNodeCache::TFree* n = c.Heads[slot]) {
    c.Heads[slot] = n->Next;
    --c.Counts[slot];
    return n;
  }
  return ::operator new((slot + 1) * TNodeCache::kGrain);
}

void TZaroTree_Base::operator delete(void* P, std::size_t Size) noexcept {
  if (P == nullptr) return;
  const std::size_t slot = (Size + TNodeCache::kGrain - 1) / TNodeCache::kGrain - 1;
  if (kNodeCache && slot < TNodeCache::kSizes) {
    TNodeCache& c = tNodeCache;
    if (c.Counts[slot] < TNodeCache::kKeep) {
      auto* n = static_cast<TNodeCache::TFree*>(P);
      n->Next = c.Heads[slot];
      c.Heads[slot] = n;
      ++c.Counts[slot];
      return;
    }
  }
  ::operator delete(P);
}

// ---------------------------------------------------------------------------

TZaroTree_Base::TZaroTree_Base(TZaroCompilerBase* ACompiler, const TDocPos* ADocPos)
    : _DocPos(ADocPos ? *ADocPos : NullDocPos), FCompiler(ACompiler) {
  if (ACompiler != nullptr) FCompilerOptions = ACompiler->Options;
}

TZaroTree_Base::TZaroTree_Base(const TZaroTree_Base* ASource)
    : TZaroTree_Base(ASource->FCompiler, &ASource->_DocPos) {
  FCompilerOptions = ASource->FCompilerOptions;
}

TZaroTree_Base::~TZaroTree_Base() {
  NoteTreeChange();
  // The parent forgets this node; the derived parts are gone already, but
  // DeleteChild compares addresses only.
  if (FParent != nullptr) {
    TZaroTree_Base* p = FParent;
    FParent = nullptr;
    p->DeleteChild(this);
  }
}

void TZaroTree_Base::SetParent(TZaroTree_Base* Node) {
  if (FParent == Node) return;
  NoteTreeChange();
  TZaroTree_Base* old = FParent;
  FParent = nullptr;
  if (old != nullptr) old->DeleteChild(this);
  FParent = Node;
}

void TZaroTree_Base::DeleteChild(TZaroTree_Base*) {}

bool TZaroTree_Base::IsBareType(const TZaroTree_Base* Node) {
  // A node with a kind bit of a derived class is no bare one: the common
  // nodes are answered without comparing type names.
  if ((Node->CastKinds() & ~uint32_t{tkExpr}) != 0) return false;
  const std::type_info& t = typeid(*Node);
  return t == typeid(TZaroTree_Base) || t == typeid(TZaroTree_ExprBase);
}

TZaroTree_Base* TZaroTree_Base::FoldConstants(bool) { return this; }

TZaroTree_Base* TZaroTree_Base::SetExpectedType(TZaroType*) { return this; }

TResVar TZaroTree_Base::Compile(int32_t&) { ZaroException("It's impossible!"); }

TResVar TZaroTree_Base::Compile() {
  int32_t offset = -1;
  return Compile(offset);
}

bool TZaroTree_Base::CompileToTempVar(int32_t& Offset, TResVar& V, int32_t Lock) {
  V = Compile(Offset);
  V.IncLock(Lock);
  return V.HasType() && V.MemPos() != mpStack;
}

// ---------------------------------------------------------------------------

TZaroTree_ExprBase::TZaroTree_ExprBase(TZaroCompilerBase* ACompiler, const TDocPos* ADocPos)
    : TZaroTree_Base(ACompiler, ADocPos) {}

TZaroTree_ExprBase::TZaroTree_ExprBase(const TZaroTree_Base* ASource) : TZaroTree_Base(ASource) {}

void TZaroTree_ExprBase::SetParent(TZaroTree_Base* Node) {
  if (Node == Parent()) return;
  TZaroTree_Base::SetParent(Node);
  ClearCache();
}

void TZaroTree_ExprBase::ClearCache() {
  NoteTreeChange();
  FConstant = bUnknown;
  FRes = nullptr;
  FResType = nullptr;
}

bool TZaroTree_ExprBase::IsConstant() { return FConstant == bTrue; }

TZaroType* TZaroTree_ExprBase::ResType() { return FResType; }

TZaroGlobalVar* TZaroTree_ExprBase::Evaluate() {
  if (FRes == nullptr) ZaroException("Cannot be evaluated as constant", _DocPos);
  return FRes;
}

TZaroGlobalVar* TZaroTree_ExprBase::EvaluateOperand() {
  const TFoldFailure& f = tFoldFailure;
  if (f.Node == this && f.At == TreeGeneration() && FRes == nullptr) std::rethrow_exception(f.Error);
  return Evaluate();
}

EZaroEvalFlags TZaroTree_ExprBase::OptionEvalFlags() const {
  EZaroEvalFlags f{lefConstRangeCheck};
  if (HasOption(lcoRangeCheck)) f.Include(lefRangeCheck);
  if (HasOption(lcoConstAddress)) f.Include(lefConstAddress);
  return f;
}

bool TZaroTree_ExprBase::CompileToBoolVar(int32_t& Offset, TResVar& ConditionVar) {
  ConditionVar = Compile(Offset);
  if (!ConditionVar.HasType()) return false;
  TZaroType* t = ConditionVar.VarType;
  const EZaroBaseType b = t->BaseType();
  const bool testable = (b >= ltUInt8 && b <= ltLargeEnum) || b == ltPointer || b == ltDynArray ||
                        b == ltScriptMethod || b == ltImportedMethod;
  if (!testable) return false;
  const int64_t size = t->GetSize();
  if (size == 1 || size == 2 || size == 4 || size == 8) return true;

  TZaroCompilerBase* c = Compiler();
  TResVar dest = NULLRESVAR;
  TResVar converted;
  TZaroType* boolType = c->GetBaseType(ltLongBool);
  if (boolType != nullptr && boolType->CompatibleWith(t)) {
    TResVar tmp = c->GetTempStackVar(ltLongBool);
    converted = boolType->Eval(op_Assign, dest, tmp, ConditionVar, EZaroEvalFlags{}, Offset, &_DocPos);
  } else if (b == ltShortString || b == ltAnsiString || b == ltWideString || b == ltUnicodeString) {
    TResVar empty = TResVar::New(c->GetConstant("", ltAnsiString, false, true));
    converted = t->Eval(op_cmp_NotEqual, dest, ConditionVar, empty, EZaroEvalFlags{}, Offset, &_DocPos);
  } else {
    TResVar zero = TResVar::New(c->GetConstant(int64_t{0}, ltInt64, false, true));
    converted = t->Eval(op_cmp_NotEqual, dest, ConditionVar, zero, EZaroEvalFlags{}, Offset, &_DocPos);
  }
  ConditionVar.Spill(1);
  ConditionVar = converted;
  return true;
}

TZaroTree_Base* TZaroTree_ExprBase::FoldConstants(bool DoFree) {
  if (IsEmpty(this) || !IsConstant()) return this;
  TZaroGlobalVar* value = nullptr;
  const uint64_t before = TreeGeneration();
  try {
    value = Evaluate();
  } catch (const zrException&) {
    if (TreeGeneration() != before) {
      ClearCache();
      return this;
    }
    // The evaluation changed no tree: what it worked out is only forgotten,
    // what other nodes worked out still holds, and evaluated again in the
    // same trees it raises the same again.
    {
      TForgetting forgetting;
      ClearCache();
    }
    tFoldFailure = {this, TreeGeneration(), std::current_exception()};
    return this;
  } catch (...) {
    ClearCache();
    return this;
  }
  if (value == nullptr) {
    ClearCache();
    return this;
  }
  TZaroTree_Base* replacement;
  TZaroType* vt = value->VarType;
  if (auto* tt = DeclAs<TZaroTreeType>(vt)) {
    replacement = tt->GetDecl();
    // The carrier and the value go; a managed value leaves its list first.
    delete value;
    delete tt;
    if (replacement == nullptr) return this;
    replacement->PlaceWhereUnplaced(_DocPos);
  } else if (auto* typeType = DeclAs<TZaroType_Type>(vt)) {
    replacement = new TZaroTree_VarType(typeType->TType(), this);
  } else {
    replacement = new TZaroTree_GlobalVar(value, this);
  }
  replacement->SetParent(Parent());
  SetParentDirect(nullptr);
  if (DoFree) delete this;
  return replacement;
}

// ---------------------------------------------------------------------------

void TZaroTree_DestExprBase::SetDest(const TResVar& AResVar) {
  FDest.Spill(0);
  FDest = AResVar;
}

bool TZaroTree_DestExprBase::CompileToTempVar(int32_t& Offset, TResVar& V, int32_t Lock) {
  const TResVar saved = FDest;
  if (FDest.MemPos() != mpVar) FDest = VARRESVAR;
  try {
    const bool r = TZaroTree_ExprBase::CompileToTempVar(Offset, V, Lock);
    FDest = saved;
    return r;
  } catch (...) {
    FDest = saved;
    throw;
  }
}

TZaroTree_Base* TZaroTree_NoFold::FoldConstants(bool) { return this; }

}  // namespace vantrel
