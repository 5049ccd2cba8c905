#include "engine/vm/quick_index.h"

#include <string_view>

#include "engine/vm/instruction_size.h"
#include "engine/vm/quick_index_skips.h"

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

// An operand as the decode compares it: an address (Ptr), a frame offset
// (Var), or a pointer's frame offset and the offset from where it points
// (PVar).
struct TOperandName {
  uint64_t at, off;
  bool operator==(const TOperandName&) const = default;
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
  // The mode of the left operand of an ocEval_StkD_<Ptr|Var>L_PtrR at Pos
  // (with PVar true, also of an ocEval_StkD_PVarL_PtrR); false for any other
  // instruction.
  bool LeftOfPush(std::size_t Pos, M& Mode, bool PVar = false) const {
    if (Is(Pos, ocEval_StkD_PtrL_PtrR))
      Mode = M::Ptr;
    else if (Is(Pos, ocEval_StkD_VarL_PtrR))
      Mode = M::Var;
    else if (PVar && Is(Pos, ocEval_StkD_PVarL_PtrR))
      Mode = M::PVar;
    else
      return false;
    return true;
  }
  // What names an operand of mode Ptr, Var or PVar in role L or R: its
  // address, its frame offset, or the frame offset of the pointer with the
  // offset from where it points.
  TOperandName Operand(std::size_t Pos, opCode Op, M Mode, char Role) const {
    const bool left = Role == 'L';
    if (Mode == M::Ptr) return {Field(Pos, Op, left ? "PTRL" : "PTRR"), 0};
    if (Mode == M::Var) return {Field(Pos, Op, left ? "VOFFSETL" : "VOFFSETR"), 0};
    return {Field(Pos, Op, left ? "VOFFSETL" : "VOFFSETR"), Field(Pos, Op, left ? "PLEFTOFFSET" : "PRIGHTOFFSET")};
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

// The lower bound's test at Pos, "i < Low" of an Int32 or Int64 index (a
// local or a global) pushed as a 4-byte truth: the index's mode, width,
// name and the procedures of the rest of the shape.
bool LowerTest(const TReader& c, std::size_t Pos, M& Idx, bool& Wide, TIndexProcs& Procs, TOperandName& Index) {
  if (!c.LeftOfPush(Pos, Idx)) return false;
  const opCode op = EvalOpcode(M::Stk, Idx, M::Ptr);
  if (c.ProcIs(Pos, &ZREINT32_LT_INT64))
    Wide = false;
  else if (c.ProcIs(Pos, &ZREINT64_LT_INT64))
    Wide = true;
  else
    return false;
  Procs = Wide ? TIndexProcs{&ZREINT64_LT_INT64, &ZREINT64_GT_INT64, &ZREINT64_MUL_INT64, &ZREPOINTER_ADD_INT64}
               : TIndexProcs{&ZREINT32_LT_INT64, &ZREINT32_GT_INT64, &ZREINT32_MUL_INT64, &ZREPOINTER_ADD_INT32};
  Index = c.Operand(Pos, op, Idx, 'L');
  return c.Field(Pos, op, "STACKINC") == 4;
}

// Byte ranges [a, a + n) and [b, b + m) of a frame overlap.
bool Overlap(uint64_t a, uint64_t n, uint64_t b, uint64_t m) { return a < b + m && b < a + n; }

}  // namespace

bool QuickBoundsLinked() {
  return _ZaroHigh != nullptr && _ZaroLength != nullptr && _ZaroAStr_GetLen != nullptr &&
         _ZaroWStr_GetLen != nullptr && _ZaroUStr_GetLen != nullptr && _ZaroOrdChar != nullptr;
}

int32_t QuickIndexAt(const uint8_t* Code, std::size_t Len, std::size_t Pos) {
  if (!QuickBoundsLinked()) return -1;
  const TReader c(Code, Len);
  // P0: the array variable's address, pushed.
  M arr;
  if (!c.LeftOfPush(Pos, arr, true)) return -1;
  const opCode op0 = EvalOpcode(M::Stk, arr, M::Ptr);
  if (!c.ProcIs(Pos, &ZREADDR) || c.Field(Pos, op0, "STACKINC") != 8) return -1;
  const TOperandName array = c.Operand(Pos, op0, arr, 'L');
  // P1: T := High(array), or the string's length.
  const std::size_t p1 = Pos + InstructionLength(op0);
  if (!c.Is(p1, ocInvokeImported_Ptr_Var) || c.Field(p1, ocInvokeImported_Ptr_Var, "PARAMSIZE") != 8) return -1;
  const uint64_t high = c.Field(p1, ocInvokeImported_Ptr_Var, "VOFFSETD");
  // P2: index < Low, then the jump past the rest of the lower test.
  const std::size_t p2 = p1 + InstructionLength(ocInvokeImported_Ptr_Var);
  M idx;
  bool wide;
  TIndexProcs procs;
  TOperandName index;
  if (!LowerTest(c, p2, idx, wide, procs, index)) return -1;
  const opCode op2 = EvalOpcode(M::Stk, idx, M::Ptr);
  // The index's bytes and the array variable stay apart from T, which the
  // label writes before the instructions would read them again.
  // An array through a pointer: the pointer stays apart from T too (the
  // label reads the variable it points to where the instructions do).
  if (idx == M::Var && Overlap(high, 8, index.at, wide ? 8 : 4)) return -1;
  if (arr != M::Ptr && Overlap(high, 8, array.at, 8)) return -1;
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

namespace {

struct TStaticRow {
  EStaticArray arr;
  M idx;
  bool wide, scaled;
};
#define VANTREL_VM_QUICK_INDEX_ROW(A, I, T, F) \
  {EStaticArray::A, M::I, std::string_view(#T) == "INT64", std::string_view(#F) == "Scaled"},
constexpr TStaticRow kStaticRows[kQuickStaticIndexCount] = {VANTREL_VM_QUICK_STATIC_INDEXES(VANTREL_VM_QUICK_INDEX_ROW)};
#undef VANTREL_VM_QUICK_INDEX_ROW

}  // namespace

int32_t QuickStaticIndexAt(const uint8_t* Code, std::size_t Len, std::size_t Pos) {
  const TReader c(Code, Len);
  // S0: index < Low, then the jump past the rest of the lower test.
  M idx;
  bool wide;
  TIndexProcs procs;
  TOperandName index;
  if (!LowerTest(c, Pos, idx, wide, procs, index)) return -1;
  const opCode op0 = EvalOpcode(M::Stk, idx, M::Ptr);
  // S4: index > High, a constant too, and the jump past the call that raises.
  const std::size_t s4 = c.ForwardTarget(Pos + InstructionLength(op0), kIndexLowerSkip);
  if (s4 == 0 || !c.Is(s4, op0) || !c.ProcIs(s4, procs.gt) || c.Operand(s4, op0, idx, 'L') != index ||
      c.Field(s4, op0, "STACKINC") != 4)
    return -1;
  std::size_t q = c.ForwardTarget(s4 + InstructionLength(op0), IndexRaiseSkip(wide));
  if (q == 0) return -1;
  // Q: the array's address into B, or B holding it already.
  EStaticArray arr = EStaticArray::Held;
  uint64_t base = 0;
  bool addressed = false;
  for (const auto& [mode, kind] : {std::pair{M::Ptr, EStaticArray::Ptr}, std::pair{M::Var, EStaticArray::Var},
                                   std::pair{M::PVar, EStaticArray::PVar}}) {
    const opCode op = EvalOpcode(M::Var, mode, M::Ptr);
    if (c.Is(q, op) && c.ProcIs(q, &ZREADDR)) {
      arr = kind;
      base = c.Field(q, op, "VOFFSETD");
      q += InstructionLength(op);
      addressed = true;
      break;
    }
  }
  // The instructions after the address read the index again: B stays apart
  // from it.
  if (addressed && idx == M::Var && Overlap(base, 8, index.at, wide ? 8 : 4)) return -1;
  // The element's address.
  bool scaled;
  const opCode mul = EvalOpcode(M::Stk, idx, M::Ptr), add = EvalOpcode(M::Var, M::Var, M::Stk);
  const opCode bytes = EvalOpcode(M::Var, M::Var, idx);
  if (c.Is(q, mul) && c.ProcIs(q, procs.mul) && c.Operand(q, mul, idx, 'L') == index &&
      c.Field(q, mul, "STACKINC") == 8) {
    const std::size_t q2 = q + InstructionLength(mul);
    if (!c.Is(q2, add) || !c.ProcIs(q2, &ZREPOINTER_ADD_INT64) || c.Field(q2, add, "SOFFSETR") != 8 ||
        c.Field(q2, add, "STACKINC") != static_cast<uint64_t>(-8))
      return -1;
    if (addressed ? c.Field(q2, add, "VOFFSETL") != base : false) return -1;
    scaled = true;
  } else if (c.Is(q, bytes) && c.ProcIs(q, procs.add) && c.Operand(q, bytes, idx, 'R') == index &&
             (!addressed || c.Field(q, bytes, "VOFFSETL") == base)) {
    scaled = false;
  } else {
    return -1;
  }
  for (uint32_t k = 0; k < kQuickStaticIndexCount; ++k) {
    const TStaticRow& row = kStaticRows[k];
    if (row.arr == arr && row.idx == idx && row.wide == wide && row.scaled == scaled) return static_cast<int32_t>(k);
  }
  return -1;
}

}  // namespace vantrel
