// The operator protocol of TZaroType: result types, folding, emitting and
// finalising, served from the evaluation grid.
#include <cstring>
#include <memory>
#include <vector>

#include "engine/base/exceptions.h"
#include "engine/eval/eval_grid.h"
#include "engine/types/block_operations.h"
#include "engine/types/compiler_base.h"
#include "engine/types/pointer_type.h"
#include "engine/types/string_types.h"
#include "engine/types/type_base.h"
#include "engine/types/variables.h"

namespace vantrel {

namespace {

// A nil compiler counts as having no C operators, so a type without a compiler looks up a compound
// assignment in the grid as one operation instead of splitting it.
bool HasCOperators(const TZaroCompilerBase* C) { return C != nullptr && C->Options.Contains(lcoCOperators); }

// The pointer type "@" gives for a value of type T.  An untyped operand (a
// parameter declared without a type) is served by a plain stand-in of base
// type ltUnknown, which the syntax tree frees once the operation is emitted:
// the address of such an operand is an untyped pointer, naming no type.
TZaroType_Pointer* AddressType(TZaroCompilerBase& C, TZaroType* T, bool PConst) {
  const bool standIn = T->BaseType() == ltUnknown && T->GetClass() == TZaroType::ClassType();
  return C.GetPointerType(standIn ? nullptr : T, PConst);
}

// Whether AVar is a parameter declared without a type, named as itself: it
// stands for a variable of any type and size, so it has no value an
// operator could read or write (its address, a typecast and passing it on
// to another such parameter are what it allows).
bool IsUntypedParameter(const TResVar& AVar) {
  // Both the operand and its parameter must lack a type. A typecast gives the operand a type while
  // the parameter stays untyped, and such an operand can be read again.
  if (AVar.HasType()) return false;
  const auto* p = DeclAs<TZaroParameterVar>(AVar.StackVar());
  return p != nullptr && !p->HasType();
}

[[noreturn]] void RaiseNotSupported(EOperator Op) {
  ZaroExceptionFmt("Operator \"%s\" is not supported for type", {OperatorNameOf(Op)});
}

// Frees a constant a fold handed back unless it is one of the operands or
// belongs to a list (members and compiler-owned constants).
void FreeIntermediate(TZaroGlobalVar* V, const TZaroGlobalVar* A, const TZaroGlobalVar* B) {
  if (V != nullptr && V != A && V != B && V->DeclarationList() == nullptr) delete V;
}

// What an emitting attempt may change, so that a failed attempt can be
// taken back: appended code is deleted, overwritten code restored, Offset
// and the tracked operand-stack depth put back.
class TEmitSnapshot {
 public:
  // Only an offset inside the existing code can overwrite something, so only then is the tail
  // kept. With a code length of 100, offset 60 saves 40 bytes, while offset -1 or 100 saves none
  // because new code can only be appended.
  TEmitSnapshot(TZaroCompilerBase* ACompiler, TZaroCodeEmitter* AEmitter, int32_t AOffset)
      : FCompiler(ACompiler),
        FHoldRegions(ACompiler->HoldRegions.size()),
        FEmitter(AEmitter),
        FCodeLen(AEmitter->CodeLen()),
        FOffset(AOffset),
        FStackPos(AEmitter->StackPos()),
        FMaxStack(AEmitter->MaxStack()) {
    if (AOffset >= 0 && AOffset < FCodeLen) {
      const auto* code = static_cast<const uint8_t*>(AEmitter->Code());
      FSaved.assign(code + AOffset, code + FCodeLen);
    }
  }
  // The appended code goes first, so that the saved tail again ends exactly at the old code
  // length. The code pointer is fetched anew, since emitting may have moved the buffer since the
  // constructor ran.
  void Restore(int32_t& AOffset) {
    FCompiler->DropHoldRegions(FHoldRegions);
    if (FEmitter->CodeLen() > FCodeLen) FEmitter->Delete(FCodeLen, FEmitter->CodeLen() - FCodeLen);
    if (!FSaved.empty()) std::memcpy(static_cast<uint8_t*>(FEmitter->Code()) + FOffset, FSaved.data(), FSaved.size());
    AOffset = FOffset;
    FEmitter->NewStack(FStackPos, FMaxStack);
  }

 private:
  TZaroCompilerBase* FCompiler;
  std::size_t FHoldRegions;
  TZaroCodeEmitter* FEmitter;
  int32_t FCodeLen;
  int32_t FOffset;
  int32_t FStackPos;
  int32_t FMaxStack;
  std::vector<uint8_t> FSaved;
};

// Conversion attempts nest (a conversion stores through an assignment that
// may itself try conversions); past this depth an attempt fails instead of
// recursing for ever on a grid whose result and procedure tables disagree.
constexpr int kMaxConversionDepth = 4;
// One count per thread, shared by ConvertConst and ConvertEval, so nested attempts of both kinds
// add up.
thread_local int g_conversionDepth = 0;

// An attempt counts itself before it asks TooDeep: with a limit of 4, the fourth nested attempt
// still runs and the fifth fails. The destructor lowers the count on early returns and exceptions
// too.
struct TConversionDepth {
  TConversionDepth() { ++g_conversionDepth; }
  ~TConversionDepth() { --g_conversionDepth; }
  bool TooDeep() const { return g_conversionDepth > kMaxConversionDepth; }
};

// Turns a nil compiler into a script exception on the paths that cannot do without one, such as
// emitting code or looking up a global type.
TZaroCompilerBase& NeedCompiler(TZaroCompilerBase* C) {
  if (C == nullptr) ZaroException("It's impossible!");
  return *C;
}

}  // namespace

// ---------------------------------------------------------------------------
// Result types

TZaroType* TZaroType::EvalRes(EOperator Op, TZaroType* ARight, EZaroEvalFlags AFlags) {
  // With C operators, a += b has the type of assigning (a + b) to a: the plain operator is typed
  // first and its result type becomes the right side of op_Assign.
  if (IsCompoundAssignmentOp(Op) && HasCOperators(FCompiler)) {
    TZaroType* r = EvalRes(RESOLVECOMPOUNDOP(Op, this), ARight, AFlags);
    return EvalRes(op_Assign, r, AFlags);
  }
  if (Op == op_Addr) return FCompiler ? AddressType(*FCompiler, this, false) : nullptr;
  // - -x is +x, which is x (Eval and EvalConst give the operand itself).
  if (Op == op_UnaryPlus && ARight == nullptr) return this;

  // A missing right operand and a right operand of base type ltUnknown share one grid column, so
  // unary operators are found there too.
  EZaroBaseType rb = ARight ? ARight->BaseType() : ltUnknown;
  EZaroBaseType cell = GetEvalRes(Op, FBaseType, rb);
  TZaroType* result = nullptr;
  // For an assignment the grid cell only says whether it is allowed. The result is this very type,
  // not the compiler's base type object for the cell, so a type with its own identity keeps it.
  if (IsAssignmentOp(Op) && ARight != nullptr && cell != ltUnknown)
    result = this;
  else if (cell != ltUnknown && FCompiler != nullptr)
    result = FCompiler->GetBaseType(cell);

  // Retry as if both operands had one type: the larger one's when the
  // smaller converts to it, else this type's when the right one converts.
  if (result == nullptr && !IsNoFallbackOp(Op) && ARight != nullptr && !Equals(ARight, false)) {
    // Each inner call pairs a type with itself, so the Equals test above stops a further round.
    // For sizes 4 (left) and 8 (right), the right type's result is returned if it accepts the
    // left. For equal sizes or a larger left, this type's own result comes first and r is only the
    // last resort.
    TZaroType* r = nullptr;
    if (ARight->CompatibleWith(this)) r = ARight->EvalRes(Op, ARight, AFlags);
    if (r != nullptr && GetSize() < ARight->GetSize()) return r;
    if (CompatibleWith(ARight))
      if (TZaroType* t = EvalRes(Op, this, AFlags)) return t;
    return r;
  }
  return result;
}

// The form for a constant right operand asks the type-only form first and looks among the members
// only when that gives nothing, since a member's name is known only from the constant's value.
TZaroType* TZaroType::EvalRes(EOperator Op, TZaroGlobalVar* ARight, EZaroEvalFlags AFlags) {
  TZaroType* r = EvalRes(Op, ARight ? ARight->VarType : static_cast<TZaroType*>(nullptr), AFlags);
  // A member through a type used as an expression (TRec.StaticRoutine) is
  // found among the type's own declarations, as its constant is.
  if (r == nullptr && Op == op_Dot && (CanHaveChild() || DeclAs<TZaroType_Type>(this) != nullptr) &&
      VALIDFIELDNAME(ARight) && ManagedDeclarations()) {
    // Exactly one match is needed: a name with several declarations yields no result type here. A
    // member that is a type gives that type itself, a variable gives its VarType.
    TZaroDeclArray ds = ManagedDeclarations()->GetByName(FieldNameText(ARight), bTrue);
    if (ds.size() == 1) {
      if (auto* t = DeclAs<TZaroType>(ds.front())) return t;
      if (auto* v = DeclAs<TZaroVar>(ds.front())) return v->VarType;
    }
  }
  return r;
}

bool TZaroType::CanEvalConst(EOperator Op, TZaroGlobalVar* ALeft, TZaroGlobalVar* ARight) {
  // Outside op_Dot it is enough that the operands present are readable; a nil operand, as with a
  // unary operator, does not stand in the way.
  if (Op != op_Dot && (ALeft == nullptr || ALeft->GetReadable()) && (ARight == nullptr || ARight->GetReadable()))
    return true;
  // What is left is op_Dot, or an operator with an unreadable operand. The right side must be
  // readable in either case, because it supplies the member's name or the index.
  if (ARight == nullptr || !ARight->GetReadable()) return false;
  if (Op == op_Dot && CanHaveChild() && VALIDFIELDNAME(ARight)) return HasConstantChild(ALeft, FieldNameText(ARight));
  // The left constant is unreadable when this is reached, so only its place counts, not its value:
  // an ordinal constant index is enough for these base types.
  if (Op == op_Index && (FBaseType == ltUnknown || FBaseType == ltShortString || FBaseType == ltStaticArray))
    return ARight->HasType() && ARight->VarType->IsOrdinal(false);
  return false;
}

// ---------------------------------------------------------------------------
// Folding

TZaroGlobalVar* TZaroType::FirstMember(const std::string& AName) {
  // Where several members share the name, the first one wins. A member that is a type needs the
  // compiler for its constant, so without a compiler the result is nil.
  if (ManagedDeclarations() == nullptr) return nullptr;
  TZaroDeclArray ds = ManagedDeclarations()->GetByName(AName, bTrue);
  if (ds.empty()) return nullptr;
  if (auto* t = DeclAs<TZaroType>(ds.front())) return FCompiler ? FCompiler->GetTypeVar(t) : nullptr;
  return DeclAs<TZaroGlobalVar>(ds.front());
}

// Ownership of the result differs: a plain member stays with its declaration list, while a bound
// method is a new constant that the caller must free.
TZaroGlobalVar* TZaroType::MemberConst(TZaroGlobalVar* ALeft, const std::string& AName, EZaroEvalFlags AFlags) {
  TZaroGlobalVar* member = (ALeft != nullptr && HasSubDeclaration(AName, bTrue)) ? FirstMember(AName) : nullptr;
  if (member == nullptr) ZaroExceptionFmt("Unknown declaration \"%s\"", {AName});
  // Only a method of an object that is neither readable nor writeable still lacks its object;
  // every other member is returned as it is.
  if (!METHODOFOBJECT(member->VarType) || member->GetReadable() || member->GetWriteable()) return member;

  // A method of an object, bound to the left constant.
  if (!AFlags.Contains(lefInvoking) && !ALeft->GetWriteable()) {
    // Through a type's name there is no object to bind, so the unbound method itself is the answer
    // as long as it is not being invoked.
    if (DeclAs<TZaroType_Type>(this) != nullptr) return member;
    ZaroException("Variable expected");
  }
  // The storage is made as a TMethod and only then given the member's type, so that there is room
  // for two pointers: the code address at byte 0 and the object's at byte 8, hence the minimum of
  // 16.
  TZaroType* method = NeedCompiler(FCompiler).GetGlobalType("TMethod");
  if (method == nullptr || method->GetSize() < 16) ZaroException("It's impossible!");
  TZaroGlobalVar* bound = method->NewGlobalVarP(nullptr, "", nullptr);
  bound->VarType = member->VarType;
  void* code = nullptr;
  if (member->Ptr() != nullptr) std::memcpy(&code, member->Ptr(), sizeof code);
  // The address of the left constant's value is stored, not a copy, so the bound method must not
  // outlive that constant's memory.
  void* self = ALeft->Ptr();
  std::memcpy(bound->Ptr(), &code, sizeof code);
  std::memcpy(static_cast<uint8_t*>(bound->Ptr()) + 8, &self, sizeof self);
  bound->SetReadable(ALeft->GetWriteable());
  return bound;
}

TZaroGlobalVar* TZaroType::ConvertConst(EOperator Op, TZaroGlobalVar* ALeft, TZaroGlobalVar* ARight,
                                        bool AConvertLeft, EZaroEvalFlags AFlags) {
  bool lt = ALeft != nullptr && ALeft->HasType();
  bool rt = ARight != nullptr && ARight->HasType();
  if (!lt && !rt) return nullptr;
  // With equal types a conversion would change nothing, and the same operator would fail again.
  if (lt && rt && ALeft->VarType->Equals(ARight->VarType, false)) return nullptr;
  TZaroGlobalVar* source = AConvertLeft ? ALeft : ARight;
  TZaroGlobalVar* other = AConvertLeft ? ARight : ALeft;
  if (source == nullptr || other == nullptr || !other->HasType()) return nullptr;
  TZaroType* target = other->VarType;
  if (source->HasType() && !target->CompatibleWith(source->VarType)) return nullptr;

  // Counted from here to every exit, since both the assignment and the operator below may come
  // back to this method.
  TConversionDepth depth;
  if (depth.TooDeep()) return nullptr;
  std::unique_ptr<TZaroGlobalVar> conv;
  TZaroGlobalVar* result = nullptr;
  try {
    // A typed source is converted by assigning it to a fresh constant of the target type, with
    // empty flags because the caller's flags belong to the operator and not to this step.
    if (source->HasType()) {
      conv.reset(target->NewGlobalVarP(nullptr, "", nullptr));
      target->EvalConst(op_Assign, conv.get(), source, EZaroEvalFlags{});
    } else {
      // The bytes are reinterpreted with the target type.
      conv.reset(new TZaroGlobalVar(target, source->Ptr(), false, "", nullptr, nullptr));
    }
    result = AConvertLeft ? target->EvalConst(Op, conv.get(), ARight, AFlags)
                          : target->EvalConst(Op, ALeft, conv.get(), AFlags);
  } catch (const Exception&) {
    // A failed attempt is reported as nil, not as an error, so that EvalConst can try the other
    // direction and word the final message itself. The converted copy is freed on the way out.
    return nullptr;
  }
  if (result == conv.get()) conv.release();  // the result itself: the caller owns it
  return result;
}

// Tries the grid procedure first, then member access, then conversion of one operand. The result
// may be an operand (unary plus, assignment), a member owned by its list, or a new constant, so a
// caller must tell these apart before freeing it.
TZaroGlobalVar* TZaroType::EvalConst(EOperator Op, TZaroGlobalVar* ALeft, TZaroGlobalVar* ARight,
                                     EZaroEvalFlags AFlags) {
  if (ALeft == nullptr && ARight == nullptr) RaiseNotSupported(Op);
  if (Op == op_UnaryPlus) return ALeft;

  if (IsCompoundAssignmentOp(Op) && HasCOperators(FCompiler)) {
    // For a += b, mid holds a + b and is then assigned to a, which is returned. The intermediate
    // is freed on success and on failure alike.
    EOperator split = RESOLVECOMPOUNDOP(Op, (ALeft && ALeft->VarType) ? ALeft->VarType : this);
    TZaroGlobalVar* mid = EvalConst(split, ALeft, ARight, AFlags);
    try {
      TZaroGlobalVar* r = EvalConst(op_Assign, ALeft, mid, AFlags);
      FreeIntermediate(mid, ALeft, ARight);
      return r;
    } catch (...) {
      FreeIntermediate(mid, ALeft, ARight);
      throw;
    }
  }

  TZaroType* resType = nullptr;
  TZaroEvalProc proc = nullptr;
  TZaroGlobalVar* result = nullptr;
  if (ARight == nullptr) {
    resType = EvalRes(Op, static_cast<TZaroType*>(nullptr), AFlags);
    // The address of a constant that cannot be written is given only when the caller allows it and
    // the constant has a name; the pointer type then comes from the const form of AddressType.
    if (Op == op_Addr && ALeft != nullptr && !ALeft->GetWriteable()) {
      if (AFlags.Contains(lefConstAddress) && !ALeft->Name().empty() && FCompiler != nullptr)
        resType = AddressType(*FCompiler, this, true);
      else
        ZaroException("Variable expected");
    }
    if (Op == op_Addr && resType != nullptr && ALeft != nullptr) {
      // A view of the left constant's address field: reads as the address
      // of its value.
      result = new TZaroGlobalVar(resType, const_cast<void**>(ALeft->PtrAddress()), false, "", nullptr, nullptr);
    } else if (Op == op_Deref && ALeft != nullptr &&
               (resType != nullptr || !ALeft->HasType() || ALeft->GetBaseType() == ltPointer)) {
      // The pointer is read out of the left constant and the result views the memory it points to,
      // without copying. For an untyped pointer resType is nil, so the result has no type.
      void* target = nullptr;
      if (ALeft->Ptr() != nullptr) std::memcpy(&target, ALeft->Ptr(), sizeof target);
      result = new TZaroGlobalVar(resType, target, false, "", nullptr, nullptr);
    } else {
      proc = GetEvalProc(Op, FBaseType, ltUnknown);
    }
  } else {
    // The grid sees base types only, so CompatibleWith has to rule out assignments between types
    // that share a base type but do not accept each other. A nil procedure leads to the error
    // branch below.
    if (Op == op_Assign && !CompatibleWith(ARight->VarType))
      proc = nullptr;
    else
      proc = GetEvalProc(Op, FBaseType, ARight->GetBaseType());
    resType = EvalRes(Op, ARight, AFlags);
  }

  if (result == nullptr) {
    bool runnable = resType != nullptr && VALIDEVALFUNCTION(proc) && ALeft != nullptr && ALeft->Ptr() != nullptr &&
                    (ARight == nullptr || ARight->Ptr() != nullptr);
    if (runnable) {
      // Assignment procedures take target and source; the others take result, left and right. An
      // assignment therefore writes into the left constant's own memory and returns that constant.
      if (IsAssignmentOp(Op)) {
        if (ARight == nullptr) ZaroException("Invalid assignment");
        proc(ALeft->Ptr(), ARight->Ptr(), nullptr);
        return ALeft;
      }
      // Held by the unique_ptr while the procedure runs, so that an exception from it frees the
      // new constant.
      std::unique_ptr<TZaroGlobalVar> r(resType->NewGlobalVarP(nullptr, "", nullptr));
      if (r->Ptr() == nullptr) ZaroException("Invalid evaluation");
      proc(r->Ptr(), ALeft->Ptr(), ARight ? ARight->Ptr() : nullptr);
      result = r.release();
    } else {
      if (Op == op_Dot && VALIDFIELDNAME(ARight)) return MemberConst(ALeft, FieldNameText(ARight), AFlags);
      // When both display names are the same this message would explain nothing, so such a case
      // goes on to the checks below.
      if (Op == op_Assign && ARight != nullptr && ARight->HasType() &&
          ARight->VarType->GetAsString() != GetAsString())
        ZaroExceptionFmt("Can't assign \"%s\" to \"%s\"", {ARight->VarType->GetAsString(), GetAsString()});
      if (IsUnaryOp(Op) || (ALeft != nullptr && ALeft->HasType() && ARight != nullptr && ARight->HasType() &&
                            ALeft->VarType->Equals(ARight->VarType, false)))
        ZaroExceptionFmt("Operator \"%s\" not compatible with \"%s\"", {OperatorNameOf(Op), GetAsString()});
      if (ARight == nullptr) RaiseNotSupported(Op);
      // An assignment never converts its left constant: the converted copy
      // would receive the value and then be freed.
      bool allowLeft = !IsAssignmentOp(Op);
      // The smaller operand is converted to the larger type first, so that no value is cut
      // needlessly. With sizes 1 and 8 the left is tried first; with 8 and 1, or equal sizes, the
      // right is.
      bool leftFirst = ALeft != nullptr && ALeft->HasType() && ARight->HasType() &&
                       ALeft->VarType->GetSize() < ARight->VarType->GetSize();
      if (leftFirst) {
        if (allowLeft) result = ConvertConst(Op, ALeft, ARight, true, AFlags);
        if (result == nullptr) result = ConvertConst(Op, ALeft, ARight, false, AFlags);
      } else {
        result = ConvertConst(Op, ALeft, ARight, false, AFlags);
        if (result == nullptr && allowLeft) result = ConvertConst(Op, ALeft, ARight, true, AFlags);
      }
      if (result == nullptr)
        ZaroExceptionFmt("Operator \"%s\" not compatible with types \"%s\" and \"%s\"",
                         {OperatorNameOf(Op), GetAsString(), TypeNameOf(ARight->VarType)});
    }
  }

  // A computed result is as readable as its operands and cannot be written. Assignments and
  // members are left out because there the result is an existing constant whose own flags must not
  // change.
  if (result != nullptr && ALeft != nullptr && !IsAssignmentOp(Op) && Op != op_Dot) {
    result->SetReadable(ALeft->GetReadable() && (ARight == nullptr || ARight->GetReadable()));
    result->SetWriteable(false);
  }
  return result;
}

// ---------------------------------------------------------------------------
// Emitting

TResVar TZaroType::MemberEval(TResVar& ADest, const TResVar& ALeft, const std::string& AName,
                              EZaroEvalFlags AFlags, int32_t& AOffset, const TDocPos* APos) {
  // The counterpart of MemberConst for operands. It clears ADest because the member itself, or a
  // new temporary, is the result and the caller's destination is not used.
  TZaroGlobalVar* member = HasSubDeclaration(AName, bTrue) ? FirstMember(AName) : nullptr;
  if (member == nullptr) ZaroExceptionFmt("Unknown declaration \"%s\"", {AName});
  ADest = NULLRESVAR;
  TResVar result = TResVar::New(member);
  if (!METHODOFOBJECT(member->VarType) || member->GetReadable() || member->GetWriteable()) return result;

  // A method of an object, bound to the left operand at run time.
  if (!AFlags.Contains(lefInvoking) && !ALeft.GetWriteable()) ZaroException("Variable expected");
  TZaroCompilerBase& c = NeedCompiler(FCompiler);
  TZaroType* method = c.GetGlobalType("TMethod");
  if (method == nullptr) ZaroException("It's impossible!");
  // The temporary is laid out as TMethod but carries the member's type, so that a later call sees
  // the method's signature.
  TResVar t = TResVar::New(c.GetTempVar(method, 1));
  t.VarType = member->VarType;
  ALeft.IncLock(1);
  // The procedure that binds a method sits in one fixed grid cell, whatever the base type of this
  // type is.
  c.Emitter()->_Eval(GetEvalProc(op_Dot, ltUnknown, ltPointer), t, result, ALeft, AOffset, APos);
  t.SetReadable(ALeft.GetWriteable());
  return t;
}

// The operands are references into the caller's copies, so a type given to an untyped source
// remains for the next attempt. Returns false without having emitted anything, or after taking
// back what was emitted.
bool TZaroType::ConvertEval(EOperator Op, TResVar& ADest, TResVar& ALeft, TResVar& ARight, bool AConvertLeft,
                            EZaroEvalFlags AFlags, int32_t& AOffset, const TDocPos* APos, TResVar& AResult) {
  if (!ALeft.HasType() && !ARight.HasType()) return false;
  if (ALeft.HasType() && ARight.HasType() && ALeft.VarType->Equals(ARight.VarType, false)) return false;
  TResVar& source = AConvertLeft ? ALeft : ARight;
  TResVar& other = AConvertLeft ? ARight : ALeft;
  if (!other.HasType()) return false;
  TZaroType* target = other.VarType;
  if (source.HasType() && !target->CompatibleWith(source.VarType)) return false;
  // An assignment would store into a converted copy of its left operand.
  if (AConvertLeft && IsAssignmentOp(Op) && source.HasType()) return false;
  // Without an emitter there is nothing to undo and nothing to emit to, so this must come before
  // the snapshot reads the code length.
  if (FCompiler == nullptr || FCompiler->Emitter() == nullptr) return false;
  TConversionDepth depth;
  if (depth.TooDeep()) return false;

  TEmitSnapshot snapshot(FCompiler, FCompiler->Emitter(), AOffset);
  // Evaluation may change ADest, so it is put back together with the code when the attempt fails.
  TResVar dest = ADest;
  try {
    if (!source.HasType()) {
      if (source.MemPos() == mpNone || IsUntypedParameter(source)) return false;
      // After a failure both operands have equal types, so the attempt in the other direction ends
      // at the Equals test above.
      source.VarType = target;  // kept also when the attempt fails
      AResult = target->Eval(Op, ADest, ALeft, ARight, AFlags, AOffset, APos);
      return true;
    }
    // The conversion is emitted as an assignment to a temporary, which then stands in for the
    // source. The guard releases the temporary on success and also on an exception, where it runs
    // before the handler restores the code.
    TResVar temp = TResVar::New(FCompiler->GetTempVar(target, 1));
    struct TUnlock {
      TResVar& v;
      ~TUnlock() { v.DecLock(1); }
    } unlock{temp};
    TResVar none = NULLRESVAR;
    // Both steps share AOffset, so the operator's code follows the conversion's code.
    target->Eval(op_Assign, none, temp, source, EZaroEvalFlags{}, AOffset, APos);
    AResult = AConvertLeft ? target->Eval(Op, ADest, temp, ARight, AFlags, AOffset, APos)
                           : target->Eval(Op, ADest, ALeft, temp, AFlags, AOffset, APos);
    return true;
  } catch (const Exception&) {
    snapshot.Restore(AOffset);
    ADest = dest;
    return false;
  }
}

// Warns at compile time when the right side may exceed what the left integer type holds. It needs
// a hint handler and a position, and stays silent for file names that begin with "!".
void TZaroType::OverflowHint(EOperator Op, const TResVar& ALeft, const TResVar& ARight, const TDocPos* APos) const {
  if (Op != op_Assign || FCompiler == nullptr || !FCompiler->Options.Contains(lcoOverflowCheck) ||
      !FCompiler->OnHint || APos == nullptr)
    return;
  std::string_view file = APos->FileName.view();
  if (!file.empty() && file.front() == '!') return;
  if (!ALeft.HasType() || !ARight.HasType()) return;
  EZaroBaseType lb = ALeft.VarType->BaseType();
  EZaroBaseType rb = ARight.VarType->BaseType();
  if (!InZaroIntegerTypeRange(lb) || !InZaroIntegerTypeRange(rb)) return;
  // Clamped to 0 to 8 so that the copies below stay inside the 64-bit variables, even for a type
  // whose size is -1.
  auto width = [](const TZaroType* T) {
    int64_t s = T->GetSize();
    return static_cast<std::size_t>(s < 0 ? 0 : (s > 8 ? 8 : s));
  };
  // Both start at zero because a narrower value fills only the low bytes. Assigning an Int64
  // variable to an Int32 compares 2^63-1 with 2^31-1 and gives the hint.
  uint64_t l = 0;
  uint64_t r = 0;
  std::memcpy(&l, ZaroTypeHigh[lb], width(ALeft.VarType));
  TZaroGlobalVar* gv = ARight.GlobalVar();
  // A global operand with a value other than 0 is measured by that value, everything else by the
  // highest value of its type: a constant 200 assigned to an 8-bit unsigned type stays below 255
  // and gives no hint.
  if (gv != nullptr && gv->Ptr() != nullptr && gv->GetAsInt() != 0)
    std::memcpy(&r, gv->Ptr(), width(ARight.VarType));
  else
    std::memcpy(&r, ZaroTypeHigh[rb], width(ARight.VarType));
  if (r > l)
    FCompiler->Hint("Possible overflow (%s, %s)", {ALeft.VarType->GetAsString(), ARight.VarType->GetAsString()},
                    *APos);
}

// The operands are passed by value, so that typing, converting or cutting them here does not touch
// the caller's. The order is the same as in EvalConst: grid procedure, member access, then
// conversion, except that code is emitted instead of run.
TResVar TZaroType::Eval(EOperator Op, TResVar& ADest, TResVar ALeft, TResVar ARight, EZaroEvalFlags AFlags,
                        int32_t& AOffset, const TDocPos* APos) {
  if (ALeft.MemPos() == mpNone && ARight.MemPos() == mpNone) RaiseNotSupported(Op);
  if (Op == op_UnaryPlus) {
    ADest = NULLRESVAR;
    return ALeft;
  }

  if (IsCompoundAssignmentOp(Op) && HasCOperators(FCompiler)) {
    // The left operand is offered as the destination of the plain operator, so mid may turn out to
    // be the left variable itself; the check before DecLock allows for that.
    ADest = ALeft;
    EOperator split = RESOLVECOMPOUNDOP(Op, ALeft.VarType ? ALeft.VarType : this);
    TResVar mid = Eval(split, ADest, ALeft, ARight, AFlags, AOffset, APos);
    TResVar r = Eval(op_Assign, ADest, ALeft, mid, AFlags, AOffset, APos);
    // The intermediate temporary is used up by the assignment.
    TZaroStackVar* m = mid.StackVar();
    if (m != nullptr && m != ALeft.StackVar() && m != ARight.StackVar()) mid.DecLock(1);
    return r;
  }

  TZaroType* resType = EvalRes(Op, ARight.VarType, AFlags);
  // The untyped result type of a dereferenced untyped pointer lives only
  // during this call.
  std::unique_ptr<TZaroType> untyped;
  // Of the operands that cannot be written, only a stack variable that is no temporary or a global
  // with a name can give its address, and only under lefConstAddress.
  if (Op == op_Addr && !ALeft.GetWriteable()) {
    TZaroStackVar* sv = ALeft.StackVar();
    TZaroGlobalVar* gv = ALeft.GlobalVar();
    bool frameVar = sv != nullptr && DeclAs<TZaroStackTempVar>(sv) == nullptr;
    bool namedGlobal = gv != nullptr && !gv->Name().empty();
    if (AFlags.Contains(lefConstAddress) && (frameVar || namedGlobal) && FCompiler != nullptr)
      resType = AddressType(*FCompiler, this, true);
    else
      ZaroException("Variable expected");
  } else if (resType == nullptr && Op == op_Deref &&
             (!ALeft.HasType() || ALeft.VarType->BaseType() == ltPointer)) {
    // A nil result type would be taken for an unsupported operator below, so a typeless result
    // needs this placeholder.
    untyped.reset(new TZaroType(ltUnknown, FCompiler, "", nullptr));
    resType = untyped.get();
  }

  TZaroEvalProc proc;
  if (!ARight.HasType())
    proc = GetEvalProc(Op, FBaseType, ltUnknown);
  else if (Op == op_Assign && !CompatibleWith(ARight.VarType))
    proc = nullptr;
  else
    proc = GetEvalProc(Op, FBaseType, ARight.VarType->BaseType());

  if (resType == nullptr || !VALIDEVALFUNCTION(proc)) {
    if (Op == op_Dot && VALIDFIELDNAME(ARight))
      return MemberEval(ADest, ALeft, FieldNameText(ARight.GlobalVar()), AFlags, AOffset, APos);
    // An assignment with a typed right operand ends here. Only one whose right operand has no type
    // goes on to the conversion attempts.
    if (Op == op_Assign && ARight.HasType())
      ZaroExceptionFmt("Can't assign \"%s\" to \"%s\"", {ARight.VarType->GetAsString(), GetAsString()});
    if (IsUnaryOp(Op) ||
        (ALeft.HasType() && ARight.HasType() && ALeft.VarType->Equals(ARight.VarType, false)))
      ZaroExceptionFmt("Operator \"%s\" not compatible with \"%s\"", {OperatorNameOf(Op), GetAsString()});
    // Smaller operand first, as in folding. The second direction is tried only after the first has
    // failed and its code has been taken back.
    TResVar converted;
    bool leftFirst = ALeft.HasType() && ARight.HasType() && ALeft.VarType->GetSize() < ARight.VarType->GetSize();
    bool done = leftFirst
                    ? (ConvertEval(Op, ADest, ALeft, ARight, true, AFlags, AOffset, APos, converted) ||
                       ConvertEval(Op, ADest, ALeft, ARight, false, AFlags, AOffset, APos, converted))
                    : (ConvertEval(Op, ADest, ALeft, ARight, false, AFlags, AOffset, APos, converted) ||
                       ConvertEval(Op, ADest, ALeft, ARight, true, AFlags, AOffset, APos, converted));
    if (done) return converted;
    ZaroExceptionFmt("Operator \"%s\" not compatible with types \"%s\" and \"%s\"",
                     {OperatorNameOf(Op), GetAsString(), TypeNameOf(ARight.VarType)});
  }

  OverflowHint(Op, ALeft, ARight, APos);

  TZaroCompilerBase& c = NeedCompiler(FCompiler);
  // A short string operand whose value is read goes in cut to its capacity.
  const bool reads = IsComparisonOp(Op) || Op == op_cmp_EqualToo || Op == op_Plus;
  // The right operand is read by an assignment too, but the left one is then the target and must
  // stay the real variable, so it is cut only for operators that read it.
  const bool cutRight = (reads || Op == op_Assign) && TZaroType_ShortString::CutToCapacity(c, ARight, AOffset, APos);
  const bool cutLeft = reads && TZaroType_ShortString::CutToCapacity(c, ALeft, AOffset, APos);
  // Runs on every exit, including exceptions, and gives back one lock for each operand that was
  // cut.
  TScopeExit releaseCut([&] {
    if (cutLeft) ALeft.DecLock(1);
    if (cutRight) ARight.DecLock(1);
  });
  // The result type must be set before GetDestVar is called, which settles the destination for the
  // result.
  TResVar result = NULLRESVAR;
  result.VarType = resType;
  c.GetDestVar(ADest, result, Op);
  if (IsAssignmentOp(Op)) {
    if (!ALeft.HasType() || !ARight.HasType() || ADest.MemPos() != mpNone) ZaroException("Invalid assignment");
    // In an assignment the left operand takes the place of the result, matching the argument order
    // the procedures have in EvalConst.
    c.Emitter()->_Eval(proc, ALeft, ARight, NULLRESVAR, AOffset, APos);
    result = ALeft;
  } else {
    c.Emitter()->_Eval(proc, result, ALeft, ARight, AOffset, APos);
  }
  // For a result held in a variable, the variable contains the address of the value and not the
  // value itself.
  if (Op == op_Deref) result.VarPos.IsPointer = result.MemPos() == mpVar;
  // The placeholder type is freed on return, so the result must not keep pointing to it.
  if (untyped && result.VarType == untyped.get()) result.VarType = nullptr;
  return result;
}

TResVar TZaroType::Eval(EOperator Op, TResVar& ADest, TResVar ALeft, TResVar ARight, EZaroEvalFlags AFlags,
                        const TDocPos* APos) {
  // A negative offset names no place in existing code. The position reached afterwards is dropped.
  int32_t offset = -1;
  return Eval(Op, ADest, ALeft, ARight, AFlags, offset, APos);
}

// ---------------------------------------------------------------------------
// Finalising

void TZaroType::Finalize(TResVar AVar, int32_t& AOffset, bool AUseCompiler, const TDocPos* APos) {
  // Releasing works by assigning a zero value of the same type, so that the type's own assignment
  // lets go of the old content. Types that need no finalisation cost no code.
  if (AVar.MemPos() == mpNone || !GetFinalization()) return;
  if (AVar.MemPos() == mpMem) {
    // A constant's memory can be inspected right now: if it is absent or all zero it holds nothing
    // to release.
    TZaroGlobalVar* gv = AVar.GlobalVar();
    if (gv == nullptr || gv->Ptr() == nullptr || AllZero(gv->Ptr(), GetSize())) return;
  }
  // Writeable only for the duration, also when the assignment fails.
  struct TWriteable {
    TResVar& v;
    bool restore;
    ~TWriteable() {
      if (restore) v.SetWriteable(false, false);
    }
  } writeable{AVar, !AVar.GetWriteable()};
  if (writeable.restore) AVar.SetWriteable(true, false);

  if (AUseCompiler && FCompiler != nullptr) {
    // The emitted code uses this zero constant later, so it is handed to the compiler's
    // management. In the other branch the assignment runs at once and the constant can be freed
    // straight after.
    TZaroGlobalVar* zero = NewGlobalVarP(nullptr, "", nullptr);
    FCompiler->AddManagedVar(zero, false);
    TResVar none = NULLRESVAR;
    Eval(op_Assign, none, AVar, TResVar::New(zero), EZaroEvalFlags{}, AOffset, APos);
  } else {
    std::unique_ptr<TZaroGlobalVar> zero(NewGlobalVarP(nullptr, "", nullptr));
    // Without the compiler only a global has memory to work on; for a stack operand nothing
    // happens.
    if (TZaroGlobalVar* gv = AVar.GlobalVar()) EvalConst(op_Assign, gv, zero.get(), EZaroEvalFlags{});
  }
}

void TZaroType::Finalize(TResVar AVar, bool AUseCompiler, const TDocPos* APos) {
  int32_t offset = -1;
  Finalize(AVar, offset, AUseCompiler, APos);
}

// The shorter forms all end in the form with TResVar and an offset, so that is the one to override
// for a change that should reach each of them.
void TZaroType::Finalize(TZaroVar* AVar, int32_t& AOffset, bool AUseCompiler, const TDocPos* APos) {
  Finalize(TResVar::New(AVar), AOffset, AUseCompiler, APos);
}

void TZaroType::Finalize(TZaroVar* AVar, bool AUseCompiler, const TDocPos* APos) {
  int32_t offset = -1;
  Finalize(TResVar::New(AVar), offset, AUseCompiler, APos);
}

// The sizes 1, 2, 4 and 8 are copied with memcpy, which puts no demand on the alignment of P.
// Other sizes, such as 3 or 16, are checked byte by byte up to the first that is not zero.
bool AllZero(const void* P, int64_t Size) {
  switch (Size) {
    case 1: { uint8_t v; std::memcpy(&v, P, 1); return v == 0; }
    case 2: { uint16_t v; std::memcpy(&v, P, 2); return v == 0; }
    case 4: { uint32_t v; std::memcpy(&v, P, 4); return v == 0; }
    case 8: { uint64_t v; std::memcpy(&v, P, 8); return v == 0; }
    default: break;
  }
  const auto* b = static_cast<const uint8_t*>(P);
  for (int64_t i = 0; i < Size; ++i)
    if (b[i] != 0) return false;
  return true;
}

// Type must point to a TZaroType, as the cast cannot check it. The value is wrapped in a view, so
// freeing the wrapper leaves the memory in place. For a nil Value NewGlobalVarP supplies zeroed
// memory of its own, which Finalize then finds empty.
void FinalizeTypedValue(void* Value, const void* Type) {
  auto* t = static_cast<TZaroType*>(const_cast<void*>(Type));
  std::unique_ptr<TZaroGlobalVar> v(t->NewGlobalVarP(Value, "", nullptr));
  v->SetWriteable(true);
  t->Finalize(v.get(), false, nullptr);
}

}  // namespace vantrel
