/*
 * Turns a syntax node or a type into a checked range in stages, each built on the one before.
 * EnsureRange yields a range node with two compatible bounds, EnsureConstantRange evaluates those
 * bounds to a pair of Int64 values, and the overload taking a type wraps that pair in a subrange
 * type. Failures leave by exception, so a returned range has passed the checks of its stage. A
 * range node built on the way from a type is held by a smart pointer until the checks are over.
 */
#include "engine/compiler/range_checks.h"

#include <memory>

#include "engine/base/exceptions.h"
#include "engine/tree/tree_base.h"
#include "engine/tree/tree_leaves.h"
#include "engine/types/compiler_base.h"
#include "engine/types/ordinal_types.h"
#include "engine/types/type_base.h"
#include "engine/types/variables.h"

namespace vantrel {

namespace {

[[noreturn]] void NotARange(const TDocPos& Pos) { ZaroException("Expression is not a valid range", Pos); }

}  // namespace

TZaroTree_ExprBase* EnsureExpression(TZaroCompilerBase* ACompiler, TZaroTree_ExprBase* Node, const TDocPos& CurPos) {
  // The result is either the caller's node or a new one the caller must own; comparing it with
  // Node tells which.
  return Node ? Node : new TZaroTree_ExprBase(ACompiler, &CurPos);
}

TZaroTree_Base* EnsureTypeExpression(TZaroCompilerBase* ACompiler, TZaroTree_Base* Node, const TDocPos& CurPos) {
  return Node ? Node : new TZaroTree_Base(ACompiler, &CurPos);
}

TZaroTree_Range* EnsureRange(TZaroCompilerBase* ACompiler, TZaroTree_Base* Node, TZaroType*& VarType,
                             const TDocPos& CurPos) {
  VarType = nullptr;
  if (Node == nullptr) NotARange(CurPos);
  TZaroTree_Range* range = FastCast<TZaroTree_Range>(Node);
  // Owns a range made here while checks can still raise; it stays empty when Node is itself a
  // range.
  std::unique_ptr<TZaroTree_Range> built;
  if (range == nullptr) {
    auto* typeNode = FastCast<TZaroTree_VarType>(Node);
    if (typeNode == nullptr || typeNode->VarType() == nullptr) NotARange(Node->_DocPos);
    TZaroType* t = typeNode->VarType();
    TZaroGlobalVar* lo = t->VarLo();
    TZaroGlobalVar* hi = t->VarHi();
    if (lo == nullptr || hi == nullptr) NotARange(Node->_DocPos);
    built = std::make_unique<TZaroTree_Range>(ACompiler, &Node->_DocPos);
    built->SetLo(new TZaroTree_GlobalVar(lo, ACompiler, &Node->_DocPos));
    built->SetHi(new TZaroTree_GlobalVar(hi, ACompiler, &Node->_DocPos));
    range = built.get();
  }
  // A range with a bound missing leaves VarType null, so the test below rejects it together with
  // incompatible bounds.
  if (range->Lo() != nullptr && range->Hi() != nullptr) VarType = range->Hi()->ResType();
  TZaroType* loType = range->Lo() ? range->Lo()->ResType() : nullptr;
  if (VarType == nullptr || loType == nullptr || !VarType->CompatibleWith(loType)) {
    VarType = nullptr;
    NotARange(Node->_DocPos);
  }
  // Past the last check, the new range passes to the caller. For a range that came in as Node this
  // does nothing.
  built.release();
  return range;
}

TZaroTree_Range* EnsureRange(TZaroCompilerBase* ACompiler, TZaroTree_Base* Node, const TDocPos& CurPos) {
  TZaroType* t;
  return EnsureRange(ACompiler, Node, t, CurPos);
}

TZaroType* EnsureRange(TZaroCompilerBase* ACompiler, TZaroType* VarType) {
  // Subranges return before any evaluation, so repeated calls on a result add no further types.
  if (VarType == nullptr || DeclAs<TZaroType_SubRange>(VarType) != nullptr) return VarType;
  // A stack node merely carries the type into the check. The range built from it is freed there,
  // and just the two numbers and elem come back.
  TZaroTree_VarType node(VarType, ACompiler, nullptr);
  TZaroType* elem = VarType;
  TZaroRange r = EnsureConstantRange(ACompiler, &node, elem, TDocPos());
  return ACompiler->AddManagedType(new TZaroType_SubRange(r, ACompiler, elem, "", nullptr));
}

TZaroRange EnsureConstantRange(TZaroCompilerBase* ACompiler, TZaroTree_Base* Node, TZaroType*& VarType,
                               const TDocPos& CurPos) {
  if (Node == nullptr) NotARange(CurPos);
  TZaroTree_Range* range = EnsureRange(ACompiler, Node, VarType, CurPos);
  // Frees the range if EnsureRange had to build it; a range passed in as Node stays with the
  // caller.
  std::unique_ptr<TZaroTree_Range> owned(range != Node ? range : nullptr);
  const TDocPos pos = Node->_DocPos;
  TZaroGlobalVar* lo = nullptr;
  TZaroGlobalVar* hi = nullptr;
  try {
    lo = range->Lo()->Evaluate();
    hi = range->Hi()->Evaluate();
  } catch (const zrException&) {
    // A bound that is not a constant.
    ZaroException("Constant expression expected", pos);
  }
  // Evaluation may give no variable or one without a type, so both are tested before the type is
  // asked.
  auto ordinal = [](TZaroGlobalVar* v) { return v != nullptr && v->VarType != nullptr && v->VarType->IsOrdinal(false); };
  if (!ordinal(lo) || !ordinal(hi)) NotARange(pos);
  if (!lo->GetReadable() || !hi->GetReadable()) ZaroException("Constant expression expected", pos);
  // A range holds its bounds as Int64: an upper bound of UInt64 past
  // High(Int64) would become negative.  (A lower one is read by its bits, as
  // the literal -9223372036854775808, a UInt64, means Low(Int64).)
  if (UInt64PastInt64(hi)) NotARange(pos);
  // False and True as bounds (True is a LongBool of -1) stand for 0 and 1,
  // as in array[False..True].
  TZaroRange r{OrdinalValueOf(lo), OrdinalValueOf(hi)};
  // Such a range is one of Boolean.
  if (IsWideBoolean(lo->VarType) && IsWideBoolean(hi->VarType))
    if (TZaroType* b = ACompiler->GetBaseType(ltBoolean)) VarType = b;
  // Compared after conversion: 5..5 passes as a single value and 5..4 is refused. False..True
  // passes as 0..1, whereas its raw -1 would lie below 0.
  if (r.Hi < r.Lo) NotARange(pos);
  return r;
}

TZaroRange EnsureConstantRange(TZaroCompilerBase* ACompiler, TZaroTree_Base* Node, const TDocPos& CurPos) {
  TZaroType* t;
  return EnsureConstantRange(ACompiler, Node, t, CurPos);
}

}  // namespace vantrel
