#include "engine/vm/quick_index.h"

#include <string_view>

namespace vantrel {

// The operator procedures the shapes name, from the evaluation library below
// the machine's.
void ZREADDR(void* Dest, const void* Left, const void* Right);
void ZREINT32_LT_INT64(void* Dest, const void* Left, const void* Right);
void ZREINT64_LT_INT64(void* Dest, const void* Left, const void* Right);
void ZREINT32_GT_INT64(void* Dest, const void* Left, const void* Right);
void ZREINT64_GT_INT64(void* Dest, const void* Left, const void* Right);
void ZREINT32_MUL_INT64(void* Dest, const void* Left, const void* Right);
void ZREINT64_MUL_INT64(void* Dest, const void* Left, const void* Right);
void ZREPOINTER_ADD_INT32(void* Dest, const void* Left, const void* Right);
void ZREPOINTER_ADD_INT64(void* Dest, const void* Left, const void* Right);

namespace {

using M = EOperandMode;

struct TIndexRow {
  M arr, idx;
  bool wide, scaled;
};
#define VANTREL_VM_QUICK_INDEX_ROW(A, I, T, F) \
  {M::A, M::I, std::string_view(#T) == "INT64", std::string_view(#F) == "Scaled"},
constexpr TIndexRow kIndexRows[kQuickIndexCount] = {VANTREL_VM_QUICK_INDEXES(VANTREL_VM_QUICK_INDEX_ROW)};
#undef VANTREL_VM_QUICK_INDEX_ROW

// The procedures of an index of 32 or 64 bits.
struct TIndexProcs {
  TZaroEvalProc lt, gt, mul, add;
};

// Reads the instructions of Len bytes of code, each only when the code holds
// it whole.
class TReader {
 public:
  TReader(const uint8_t* Code, std::size_t Len) : code_(Code), len_(Len) {}
  bool Is(std::size_t Pos, opCode Op) const {
    return Pos <= len_ && len_ - Pos >= InstructionLength(Op) && VmLoad<uint32_t>(code_ + Pos) == Op;
  }
  // An 8-byte field of the instruction of opcode Op at Pos (Is holds).
  uint64_t Field(std::size_t Pos, opCode Op, const char* Name) const {
    return VmLoad<uint64_t>(code_ + Pos + OCSIZE + OpcodeInfo(Op).record->Offset(Name));
  }
  bool ProcIs(std::size_t Pos, TZaroEvalProc Proc) const {
    return Proc != nullptr && VmLoad<TZaroEvalProc>(code_ + Pos + OCSIZE) == Proc;
  }
  // The mode of the left operand of an ocEval_StkD_<Ptr|Var>L_PtrR at Pos;
  // false for any other instruction.
  bool LeftOfPush(std::size_t Pos, M& Mode) const {
    if (Is(Pos, ocEval_StkD_PtrL_PtrR))
      Mode = M::Ptr;
    else if (Is(Pos, ocEval_StkD_VarL_PtrR))
      Mode = M::Var;
    else
      return false;
    return true;
  }
  // What names an operand of mode Ptr or Var in role L or R: its address or
  // its frame offset.
  uint64_t Operand(std::size_t Pos, opCode Op, M Mode, char Role) const {
    const bool left = Role == 'L';
    if (Mode == M::Ptr) return Field(Pos, Op, left ? "PTRL" : "PTRR");
    return Field(Pos, Op, left ? "VOFFSETL" : "VOFFSETR");
  }
  // The target of the ocJmpRIfNot32_Stk at Pos when it jumps Distance bytes
  // forward, within the code; 0 for anything else.
  std::size_t ForwardTarget(std::size_t Pos, uint32_t Distance) const {
    if (!Is(Pos, ocJmpRIfNot32_Stk) || Field(Pos, ocJmpRIfNot32_Stk, "OFFSET") != Distance || Distance > len_ - Pos)
      return 0;
    return Pos + Distance;
  }

 private:
  const uint8_t* code_;
  std::size_t len_;
};

// Byte ranges [a, a + n) and [b, b + m) of a frame overlap.
bool Overlap(uint64_t a, uint64_t n, uint64_t b, uint64_t m) { return a < b + m && b < a + n; }

}  // namespace

bool QuickBoundsLinked() {
  return _ZaroHigh != nullptr && _ZaroLength != nullptr && _ZaroAStr_GetLen != nullptr &&
         _ZaroWStr_GetLen != nullptr && _ZaroUStr_GetLen != nullptr;
}

int32_t QuickIndexAt(const uint8_t* Code, std::size_t Len, std::size_t Pos) {
  if (!QuickBoundsLinked()) return -1;
  const TReader c(Code, Len);
  // P0: the array variable's address, pushed.
  M arr;
  if (!c.LeftOfPush(Pos, arr)) return -1;
  const opCode op0 = EvalOpcode(M::Stk, arr, M::Ptr);
  if (!c.ProcIs(Pos, &ZREADDR) || c.Field(Pos, op0, "STACKINC") != 8) return -1;
  const uint64_t array = c.Operand(Pos, op0, arr, 'L');
  // P1: T := High(array), or the string's length.
  const std::size_t p1 = Pos + InstructionLength(op0);
  if (!c.Is(p1, ocInvokeImported_Ptr_Var) || c.Field(p1, ocInvokeImported_Ptr_Var, "PARAMSIZE") != 8) return -1;
  const uint64_t high = c.Field(p1, ocInvokeImported_Ptr_Var, "VOFFSETD");
  // P2: index < Low, then the jump past the rest of the lower test.
  const std::size_t p2 = p1 + InstructionLength(ocInvokeImported_Ptr_Var);
  M idx;
  if (!c.LeftOfPush(p2, idx)) return -1;
  const opCode op2 = EvalOpcode(M::Stk, idx, M::Ptr);
  bool wide;
  if (c.ProcIs(p2, &ZREINT32_LT_INT64))
    wide = false;
  else if (c.ProcIs(p2, &ZREINT64_LT_INT64))
    wide = true;
  else
    return -1;
  const TIndexProcs procs = wide ? TIndexProcs{&ZREINT64_LT_INT64, &ZREINT64_GT_INT64, &ZREINT64_MUL_INT64,
                                               &ZREPOINTER_ADD_INT64}
                                 : TIndexProcs{&ZREINT32_LT_INT64, &ZREINT32_GT_INT64, &ZREINT32_MUL_INT64,
                                               &ZREPOINTER_ADD_INT32};
  const uint64_t index = c.Operand(p2, op2, idx, 'L');
  if (c.Field(p2, op2, "STACKINC") != 4) return -1;
  // The index's bytes and the array variable stay apart from T, which the
  // label writes before the instructions would read them again.
  if (idx == M::Var && Overlap(high, 8, index, wide ? 8 : 4)) return -1;
  if (arr == M::Var && Overlap(high, 8, array, 8)) return -1;
  // P6: index > T, and the jump past the call that raises.
  const std::size_t p6 = c.ForwardTarget(p2 + InstructionLength(op2), kIndexLowerSkip);
  const opCode op6 = EvalOpcode(M::Stk, idx, M::Var);
  if (p6 == 0 || !c.Is(p6, op6) || !c.ProcIs(p6, procs.gt) || c.Operand(p6, op6, idx, 'L') != index ||
      c.Field(p6, op6, "VOFFSETR") != high || c.Field(p6, op6, "STACKINC") != 4)
    return -1;
  const std::size_t q = c.ForwardTarget(p6 + InstructionLength(op6), IndexRaiseSkip(wide));
  if (q == 0) return -1;
  // Q: the element's address.
  bool scaled;
  const opCode mul = EvalOpcode(M::Stk, idx, M::Ptr), add = EvalOpcode(M::Var, arr, M::Stk);
  const opCode bytes = EvalOpcode(M::Var, arr, idx);
  if (c.Is(q, mul) && c.ProcIs(q, procs.mul) && c.Operand(q, mul, idx, 'L') == index &&
      c.Field(q, mul, "STACKINC") == 8) {
    const std::size_t q2 = q + InstructionLength(mul);
    if (!c.Is(q2, add) || !c.ProcIs(q2, &ZREPOINTER_ADD_INT64) || c.Operand(q2, add, arr, 'L') != array ||
        c.Field(q2, add, "SOFFSETR") != 8 || c.Field(q2, add, "STACKINC") != static_cast<uint64_t>(-8))
      return -1;
    scaled = true;
  } else if (c.Is(q, bytes) && c.ProcIs(q, procs.add) && c.Operand(q, bytes, arr, 'L') == array &&
             c.Operand(q, bytes, idx, 'R') == index) {
    scaled = false;
  } else {
    return -1;
  }
  for (uint32_t k = 0; k < kQuickIndexCount; ++k) {
    const TIndexRow& row = kIndexRows[k];
    if (row.arr == arr && row.idx == idx && row.wide == wide && row.scaled == scaled) return static_cast<int32_t>(k);
  }
  return -1;
}

}  // namespace vantrel
