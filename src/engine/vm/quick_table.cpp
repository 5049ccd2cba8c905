#include "engine/vm/quick_table.h"

#include <algorithm>
#include <array>
#include <new>
#include <string_view>
#include <vector>

#include "engine/eval/eval_grid.h"
#include "engine/vm/instruction_size.h"

namespace vantrel {

// The procedures of quick_evals.h, from the evaluation library below the
// machine's.
#define VANTREL_VM_QUICK_DECLARE(d, l, rr, NAME, RUNNER, RAISES) \
  void ZRE##NAME(void* Dest, const void* Left, const void* Right);
VANTREL_VM_QUICK_EVALS(VANTREL_VM_QUICK_DECLARE)
#undef VANTREL_VM_QUICK_DECLARE

namespace {

#define VANTREL_VM_QUICK_OPCODE(d, l, rr, NAME, RUNNER, RAISES) ocEval_##d##D_##l##L_##rr##R,
constexpr std::array<uint32_t, kQuickEvalCount> kQuickOpcodes = {VANTREL_VM_QUICK_EVALS(VANTREL_VM_QUICK_OPCODE)};
#undef VANTREL_VM_QUICK_OPCODE

#define VANTREL_VM_QUICK_PROC(d, l, rr, NAME, RUNNER, RAISES) &ZRE##NAME,
const TZaroEvalProc kQuickProcs[kQuickEvalCount] = {VANTREL_VM_QUICK_EVALS(VANTREL_VM_QUICK_PROC)};
#undef VANTREL_VM_QUICK_PROC

// The integer "=" evaluations: their operand types, read from the runner,
// a NumericCompare of two integer types (which, unlike a runner with Try,
// never hands operands to the instruction's procedure: the label runs the
// "=" itself); none for any other evaluation.
struct TIntegerEqual {
  bool is = false;
  EZaroBaseType left = ltUnknown, right = ltUnknown;
};
template <typename Runner>
struct IntegerEqualOf {
  static constexpr TIntegerEqual kValue{};
};
template <EZaroBaseType L, EZaroBaseType R>
struct IntegerEqualOf<eval::NumericCompare<op_cmp_Equal, L, R>> {
  static constexpr TIntegerEqual kValue{InZaroIntegerTypeRange(L) && InZaroIntegerTypeRange(R), L, R};
};
#define VANTREL_VM_QUICK_EQUAL(d, l, rr, NAME, RUNNER, RAISES) IntegerEqualOf<RUNNER>::kValue,
constexpr std::array<TIntegerEqual, kQuickEvalCount> kQuickIntegerEquals = {
    VANTREL_VM_QUICK_EVALS(VANTREL_VM_QUICK_EQUAL)};
#undef VANTREL_VM_QUICK_EQUAL

// The steps: each instruction's opcode and procedure.
struct TQuickStep {
  uint32_t op1;
  TZaroEvalProc proc1;
  uint32_t op2;
  TZaroEvalProc proc2;
};
#define VANTREL_VM_QUICK_STEP_ROW(d1, l1, r1, N1, R1, X1, d2, l2, r2, N2, R2, X2) \
  {ocEval_##d1##D_##l1##L_##r1##R, &ZRE##N1, ocEval_##d2##D_##l2##L_##r2##R, &ZRE##N2},
const TQuickStep kQuickSteps[kQuickStepCount] = {VANTREL_VM_QUICK_STEPS(VANTREL_VM_QUICK_STEP_ROW)};
#undef VANTREL_VM_QUICK_STEP_ROW

// The tests: the first part's opcodes and procedures (op2 and proc2 none
// for a single evaluation), then the comparison's.
struct TQuickTest {
  uint32_t op1;
  TZaroEvalProc proc1;
  uint32_t op2;
  TZaroEvalProc proc2;
  uint32_t opc;
  TZaroEvalProc procc;
};
#define VANTREL_VM_QUICK_TEST_ROW(d1, l1, r1, N1, R1, X1, dc, lc, rc, NC, RC, XC) \
  {ocEval_##d1##D_##l1##L_##r1##R, &ZRE##N1, ocNone, nullptr, ocEval_##dc##D_##lc##L_##rc##R, &ZRE##NC},
const TQuickTest kQuickEvalTests[kQuickEvalTestCount] = {VANTREL_VM_QUICK_EVAL_TESTS(VANTREL_VM_QUICK_TEST_ROW)};
#undef VANTREL_VM_QUICK_TEST_ROW
#define VANTREL_VM_QUICK_TEST_ROW(d1, l1, r1, N1, R1, X1, d2, l2, r2, N2, R2, X2, dc, lc, rc, NC, RC, XC) \
  {ocEval_##d1##D_##l1##L_##r1##R, &ZRE##N1, ocEval_##d2##D_##l2##L_##r2##R, &ZRE##N2,                      \
   ocEval_##dc##D_##lc##L_##rc##R, &ZRE##NC},
const TQuickTest kQuickStepTests[kQuickStepTestCount] = {VANTREL_VM_QUICK_STEP_TESTS(VANTREL_VM_QUICK_TEST_ROW)};
#undef VANTREL_VM_QUICK_TEST_ROW

TQuickEntry CompareJumpAt(const uint8_t* Code, std::size_t Len, std::size_t Pos);

// Whether the jump instruction at Pos lands on a slot of the table: a
// multiple of 4 no further than the code's end.  A label that takes a jump
// dispatches at its target unchecked, so the decode gives one only to a
// jump whose target passes; any other runs as the jump's own instruction.
bool JumpsToSlot(const uint8_t* Code, std::size_t Len, std::size_t Pos) {
  const uint64_t target = static_cast<uint64_t>(Pos) + static_cast<uint64_t>(VmLoad<TCodeOffset>(Code + Pos + OCSIZE));
  return target <= Len && target % 4 == 0;
}

// The entry of the ocJmpR at Pos, which lands on a slot, when its target
// holds a whole conditional jump on a 32-bit value popped from the operand
// stack that lands on a slot itself (its next instruction is one too, the
// code's instructions being whole slots): QuickJumpTest; kQuickGeneric for
// any other.
TQuickEntry JumpTestAt(const uint8_t* Code, std::size_t Len, std::size_t Pos) {
  const std::size_t target = Pos + static_cast<std::size_t>(VmLoad<TCodeOffset>(Code + Pos + OCSIZE));
  if (Len - target < 4) return kQuickGeneric;
  const uint32_t op = VmLoad<uint32_t>(Code + target);
  if (op != ocJmpRIfNot32_Stk && op != ocJmpRIf32_Stk) return kQuickGeneric;
  if (Len - target < InstructionLength(static_cast<opCode>(op)) || !JumpsToSlot(Code, Len, target))
    return kQuickGeneric;
  return QuickJumpTest(op == ocJmpRIfNot32_Stk);
}

// The row of Rows whose first part is (Op1, Proc1, Op2, Proc2) and whose
// comparison starts a comparison-and-jump at Pos: its index, and the jump's
// sense in IfNot; -1 for none.
template <std::size_t N>
int32_t TestAt(const TQuickTest (&Rows)[N], const uint8_t* Code, std::size_t Len, std::size_t Pos, uint32_t Op1,
               TZaroEvalProc Proc1, uint32_t Op2, TZaroEvalProc Proc2, bool& IfNot) {
  const TQuickEntry jump = CompareJumpAt(Code, Len, Pos);
  if (jump == kQuickGeneric) return -1;
  IfNot = (jump - QuickCompareJump(0, true)) % 2 == 0;
  const uint32_t opc = VmLoad<uint32_t>(Code + Pos);
  const auto procc = VmLoad<TZaroEvalProc>(Code + Pos + OCSIZE);
  for (std::size_t k = 0; k < N; ++k) {
    const TQuickTest& t = Rows[k];
    if (t.op1 == Op1 && t.proc1 == Proc1 && t.op2 == Op2 && t.proc2 == Proc2 && t.opc == opc && t.procc == procc)
      return static_cast<int32_t>(k);
  }
  return -1;
}

// The entry of the step that the instruction of opcode Op and procedure
// Proc at Pos starts, when its second evaluation follows it whole (and an
// ocJmpR, or a comparison and its jump, after it, whole); kQuickGeneric for
// none.
TQuickEntry StepAt(const uint8_t* Code, std::size_t Len, std::size_t Pos, uint32_t Op, TZaroEvalProc Proc) {
  const std::size_t next = Pos + InstructionLength(static_cast<opCode>(Op));
  if (Len - next < OCSIZE + 8) return kQuickGeneric;
  const uint32_t op2 = VmLoad<uint32_t>(Code + next);
  if (op2 > kLastOpcode || Len - next < InstructionLength(static_cast<opCode>(op2))) return kQuickGeneric;
  const auto proc2 = VmLoad<TZaroEvalProc>(Code + next + OCSIZE);
  for (uint32_t k = 0; k < kQuickStepCount; ++k) {
    const TQuickStep& s = kQuickSteps[k];
    if (s.op1 != Op || s.proc1 != Proc || s.op2 != op2 || s.proc2 != proc2) continue;
    const std::size_t after = next + InstructionLength(static_cast<opCode>(op2));
    const bool jump = Len - after >= InstructionLength(ocJmpR) && VmLoad<uint32_t>(Code + after) == ocJmpR &&
                      JumpsToSlot(Code, Len, after);
    if (jump) return QuickStepJump(k);
    bool ifNot;
    if (const int32_t t = TestAt(kQuickStepTests, Code, Len, after, Op, Proc, op2, proc2, ifNot); t >= 0)
      return QuickStepTest(static_cast<uint32_t>(t), ifNot);
    return QuickStep(k);
  }
  return kQuickGeneric;
}

// The quick evaluations grouped by opcode: those of opcode op are
// kByOpcode.order[kByOpcode.first[op] .. kByOpcode.first[op + 1]).
struct TByOpcode {
  std::array<uint16_t, kOpcodeCount + 1> first{};
  std::array<uint16_t, kQuickEvalCount> order{};
};
constexpr TByOpcode MakeByOpcode() {
  TByOpcode t;
  uint16_t n = 0;
  for (uint32_t op = 0; op < kOpcodeCount; ++op) {
    t.first[op] = n;
    for (uint32_t i = 0; i < kQuickEvalCount; ++i)
      if (kQuickOpcodes[i] == op) t.order[n++] = static_cast<uint16_t>(i);
  }
  t.first[kOpcodeCount] = n;
  return t;
}
constexpr TByOpcode kByOpcode = MakeByOpcode();

// Every instruction length is a multiple of the slot size.
constexpr bool SlotAligned() {
  for (uint32_t op = 0; op < kOpcodeCount; ++op)
    if (InstructionLength(static_cast<opCode>(op)) % 4 != 0) return false;
  return true;
}
static_assert(SlotAligned());

// The ocJmpRIfNot32_Stk or ocJmpRIf32_Stk that follows the instruction of
// opcode Op at Pos whole and jumps to a slot; ocNone for anything else.
uint32_t TestJumpAfter(const uint8_t* Code, std::size_t Len, std::size_t Pos, uint32_t Op) {
  const std::size_t next = Pos + InstructionLength(static_cast<opCode>(Op));
  const uint32_t jump = Len - next >= 4 ? VmLoad<uint32_t>(Code + next) : ocNone;
  if ((jump == ocJmpRIfNot32_Stk || jump == ocJmpRIf32_Stk) &&
      Len - next >= InstructionLength(static_cast<opCode>(jump)) && JumpsToSlot(Code, Len, next))
    return jump;
  return ocNone;
}

// The comparison-and-jump entry of the instruction at Pos: a comparison of
// the list followed whole by the conditional jump on its result;
// kQuickGeneric for anything else.
TQuickEntry CompareJumpAt(const uint8_t* Code, std::size_t Len, std::size_t Pos) {
  if (Pos > Len || Len - Pos < 4) return kQuickGeneric;
  const uint32_t op = VmLoad<uint32_t>(Code + Pos);
  if (op > kLastOpcode || Len - Pos < InstructionLength(static_cast<opCode>(op))) return kQuickGeneric;
  const uint16_t first = kByOpcode.first[op], last = kByOpcode.first[op + 1];
  if (first == last) return kQuickGeneric;
  const auto proc = VmLoad<TZaroEvalProc>(Code + Pos + OCSIZE);
  for (uint16_t k = first; k < last; ++k) {
    const uint16_t i = kByOpcode.order[k];
    if (i >= kQuickCompareCount || proc != kQuickProcs[i]) continue;
    const uint32_t jump = TestJumpAfter(Code, Len, Pos, op);
    return jump == ocNone ? kQuickGeneric : QuickCompareJump(i, jump == ocJmpRIfNot32_Stk);
  }
  return kQuickGeneric;
}

// Where an evaluation's result lies, and how far it moves the operand
// stack: the evaluation records' offsets of SOFFSETL, SOFFSETR and STACKINC
// by opcode (-1 where the record has none), for a comparison whose jump is
// to be checked against them.
struct TEvalStack {
  int16_t soffL = -1, soffR = -1, stackInc = -1;
  bool dStk = false, lStk = false, rStk = false;
};
struct TEvalStacks {
  std::array<TEvalStack, kOpcodeCount> at{};
};
constexpr TEvalStacks MakeEvalStacks() {
  TEvalStacks t;
#define VANTREL_OC_CONTROL(name, operand)
#define VANTREL_OC_INCCALL(S)
#define VANTREL_OC_INVOKE(S)
#define VANTREL_OC_INVOKE_D(S, D)
#define VANTREL_OC_JMPRIF(Sense, W, Pl)
#define VANTREL_OC_EVAL(d, l, rr)                                                               \
  t.at[ocEval_##d##D_##l##L_##rr##R] = {                                                        \
      static_cast<int16_t>(TOC_Eval__##d##D_##l##L_##rr##R.Offset("SOFFSETL")),                 \
      static_cast<int16_t>(TOC_Eval__##d##D_##l##L_##rr##R.Offset("SOFFSETR")),                 \
      static_cast<int16_t>(TOC_Eval__##d##D_##l##L_##rr##R.Offset("STACKINC")),                 \
      std::string_view(#d) == "Stk", std::string_view(#l) == "Stk", std::string_view(#rr) == "Stk"};
#include "engine/vm/opcodes.def"
  return t;
}
constexpr TEvalStacks kEvalStacks = MakeEvalStacks();

// Whether the comparison of opcode Op at Pos leaves its truth in the four
// bytes the ocJmpRIf(Not)32_Stk after it pops: written at its left operand
// when that is on the stack, else at its right one when that is, else at
// the top, which then lies STACKINC - 4 bytes from the top it found.
bool ResultFeedsJump(const uint8_t* Code, std::size_t Pos, uint32_t Op) {
  const TEvalStack& e = kEvalStacks.at[Op];
  if (!e.dStk || e.stackInc < 0) return false;
  const uint8_t* o = Code + Pos + OCSIZE;
  const int64_t inc = VmLoad<int64_t>(o + e.stackInc);
  int64_t dest = 0;  // from the top it found
  if (e.lStk)
    dest = -static_cast<int64_t>(VmLoad<uint64_t>(o + e.soffL));
  else if (e.rStk)
    dest = -static_cast<int64_t>(VmLoad<uint64_t>(o + e.soffR));
  return dest == inc - 4;
}

// Procedures that take the label of a row of the list, by opcode: each
// row the opcode, the procedure, the row's index in the list; those of
// opcode op are rows[first[op] .. first[op + 1]) once Index has run.
struct TProcRow {
  uint32_t op;
  TZaroEvalProc proc;
  uint32_t row;
};
struct TProcRows {
  std::vector<TProcRow> rows;
  std::array<uint16_t, kOpcodeCount + 1> first{};

  void Index() {
    std::stable_sort(rows.begin(), rows.end(), [](const TProcRow& a, const TProcRow& b) { return a.op < b.op; });
    uint16_t n = 0;
    for (uint32_t op = 0; op <= kOpcodeCount; ++op) {
      while (n < rows.size() && rows[n].op < op) ++n;
      first[op] = n;
    }
  }
  // The row of Proc under opcode Op; nullptr for none.
  const TProcRow* Find(uint32_t Op, TZaroEvalProc Proc) const {
    if (rows.empty()) return nullptr;
    for (uint16_t k = first[Op]; k < first[Op + 1]; ++k)
      if (rows[k].proc == Proc) return &rows[k];
    return nullptr;
  }
};

// The integer comparisons "<>" whose "=" of the same operand types and
// modes is a comparison of the list: "a <> b" and the jump on it are
// "a = b" and the jump of the other sense, whose label the pair then takes
// (the truth it writes is popped by the jump at once).  Each row: the
// opcode, the "<>" procedure, the "=" row's index.  The procedures come
// from the evaluation grid's built-in cells, which every row's "=" must be.
const TProcRows& NegatedCompares() {
  // Read once the grid holds its procedures, as it does before any script
  // is compiled (a table built over hand-made code before that gets none).
  static const TProcRows kNone;
  if (ZAROEVAL_GETPROC(op_cmp_Equal, ltInt32, ltInt64) != &ZREINT32_EQ_INT64) return kNone;
  static const TProcRows table = [] {
    TProcRows t;
    for (uint32_t i = 0; i < kQuickCompareCount; ++i) {
      const TIntegerEqual& e = kQuickIntegerEquals[i];
      if (!e.is || ZAROEVAL_GETPROC(op_cmp_Equal, e.left, e.right) != kQuickProcs[i]) continue;
      const TZaroEvalProc negated = ZAROEVAL_GETPROC(op_cmp_NotEqual, e.left, e.right);
      if (negated != nullptr && negated != &ZAROEVAL_ERROR) t.rows.push_back({kQuickOpcodes[i], negated, i});
    }
    t.Index();
    return t;
  }();
  return table;
}

// The entry of a "<>" of NegatedCompares at Pos followed whole by its
// conditional jump on a slot, as the "=" label with the jump's sense
// reversed; kQuickGeneric for anything else.
TQuickEntry NegatedCompareJumpAt(const uint8_t* Code, std::size_t Len, std::size_t Pos, uint32_t Op,
                                 TZaroEvalProc Proc) {
  const TProcRow* negated = NegatedCompares().Find(Op, Proc);
  if (negated == nullptr) return kQuickGeneric;
  const uint32_t jump = TestJumpAfter(Code, Len, Pos, Op);
  if (jump == ocNone || !ResultFeedsJump(Code, Pos, Op)) return kQuickGeneric;
  return QuickCompareJump(negated->row, jump != ocJmpRIfNot32_Stk);
}

// Copies: an assignment between two operands of one integer, floating-point
// or pointer type writes the left operand's bytes unchanged, whatever the
// type (IntegerAssign and RealAssign of one type, the pointer's raw copy).
// A copy whose own procedure has no label of its opcode takes the label of
// a listed copy of that opcode and width: a Double reset from its constant
// runs as the pointer move of the same operands.  Each row: the opcode,
// the copy's procedure, the listed copy's index.
// The grid's copies between operands of one type, with their width, and
// the dereference of a pointer to 8 bytes, which copies them too.
struct TCopyProc {
  TZaroEvalProc proc;
  int32_t width;
};
std::vector<TCopyProc> GridCopies() {
  static constexpr EZaroBaseType kTypes[] = {ltUInt8,  ltInt8,   ltUInt16, ltInt16,  ltUInt32,   ltInt32, ltUInt64,
                                             ltInt64, ltSingle, ltDouble, ltCurrency, ltPointer};
  std::vector<TCopyProc> copies;
  for (const EZaroBaseType t : kTypes) {
    const TZaroEvalProc proc = ZAROEVAL_GETPROC(op_Assign, t, t);
    if (proc != nullptr && proc != &ZAROEVAL_ERROR) copies.push_back({proc, ZaroTypeSize[t]});
  }
  copies.push_back({&ZREDEREF, 8});
  return copies;
}
int32_t CopyWidth(const std::vector<TCopyProc>& Copies, TZaroEvalProc Proc) {
  for (const TCopyProc& c : Copies)
    if (c.proc == Proc) return c.width;
  return 0;
}
const TProcRows& CopyAliases() {
  // Read once the grid holds its procedures, as NegatedCompares is.
  static const TProcRows kNone;
  if (ZAROEVAL_GETPROC(op_Assign, ltDouble, ltDouble) != &ZREDOUBLE_ASGN_DOUBLE) return kNone;
  static const TProcRows table = [] {
    TProcRows t;
    const std::vector<TCopyProc> copies = GridCopies();
    for (uint32_t op = 0; op < kOpcodeCount; ++op) {
      const uint16_t first = kByOpcode.first[op], last = kByOpcode.first[op + 1];
      for (const TCopyProc& c : copies) {
        bool listed = false;
        int32_t row = -1;
        for (uint16_t k = first; k < last; ++k) {
          const uint16_t i = kByOpcode.order[k];
          if (kQuickProcs[i] == c.proc) listed = true;
          if (row < 0 && i >= kQuickCompareCount && CopyWidth(copies, kQuickProcs[i]) == c.width)
            row = static_cast<int32_t>(i);
        }
        if (!listed && row >= 0) t.rows.push_back({op, c.proc, static_cast<uint32_t>(row)});
      }
    }
    t.Index();
    return t;
  }();
  return table;
}

// The entry of an instruction of opcode Op and procedure Proc that is a
// copy of CopyAliases: the label of the listed copy it runs as;
// kQuickGeneric for anything else.
TQuickEntry CopyAliasAt(uint32_t Op, TZaroEvalProc Proc) {
  const TProcRow* copy = CopyAliases().Find(Op, Proc);
  return copy != nullptr ? QuickEval(copy->row) : kQuickGeneric;
}

}  // namespace

TQuickEntry QuickEntryAt(const uint8_t* Code, std::size_t Len, std::size_t Pos) {
  if (Pos > Len || Len - Pos < 4) return kQuickGeneric;
  const uint32_t op = VmLoad<uint32_t>(Code + Pos);
  if (op > kLastOpcode || Len - Pos < InstructionLength(static_cast<opCode>(op))) return kQuickGeneric;
  if (const int32_t k = QuickIndexAt(Code, Len, Pos); k >= 0) return QuickIndex(static_cast<uint32_t>(k));
  if (const int32_t k = QuickStaticIndexAt(Code, Len, Pos); k >= 0) return QuickStaticIndex(static_cast<uint32_t>(k));
  if (RelativeJump(op) && JumpsToSlot(Code, Len, Pos)) {
    if (op == ocJmpR) {
      if (const TQuickEntry test = JumpTestAt(Code, Len, Pos); test != kQuickGeneric) return test;
    }
    return QuickJump(op);
  }
  if (op == ocInvokeImported_Ptr_Var && QuickBoundsLinked() &&
      VmLoad<uint64_t>(Code + Pos + OCSIZE + TOC_Invoke_Ptr_Var.Offset("PARAMSIZE")) == 8)
    return kQuickBound;
  const uint16_t first = kByOpcode.first[op], last = kByOpcode.first[op + 1];
  if (first != last) {
    const auto proc = VmLoad<TZaroEvalProc>(Code + Pos + OCSIZE);
    for (uint16_t k = first; k < last; ++k) {
      const uint16_t i = kByOpcode.order[k];
      if (proc != kQuickProcs[i]) continue;
      if (i < kQuickCompareCount) {
        if (const TQuickEntry jump = CompareJumpAt(Code, Len, Pos); jump != kQuickGeneric) return jump;
      } else if (const TQuickEntry negated = NegatedCompareJumpAt(Code, Len, Pos, op, proc);
                 negated != kQuickGeneric) {
        return negated;  // a "<>" with a label of its own runs, with its jump, as the "="
      }
      if (const TQuickEntry step = StepAt(Code, Len, Pos, op, proc); step != kQuickGeneric) return step;
      bool ifNot;
      const std::size_t next = Pos + InstructionLength(static_cast<opCode>(op));
      if (const int32_t t = TestAt(kQuickEvalTests, Code, Len, next, op, proc, ocNone, nullptr, ifNot); t >= 0)
        return QuickEvalTest(static_cast<uint32_t>(t), ifNot);
      return QuickEval(i);
    }
    if (const TQuickEntry negated = NegatedCompareJumpAt(Code, Len, Pos, op, proc); negated != kQuickGeneric)
      return negated;
    if (const TQuickEntry copy = CopyAliasAt(op, proc); copy != kQuickGeneric) return copy;
  }
  return QuickOpcode(op);
}

void TVmQuickTable::Build(const uint8_t* Code, std::size_t Len, const void* const* Targets) {
  due_ = INT64_MAX;
  if (targets_) return;
  // One slot past the last whole one: the code's last instruction runs on
  // to it, and finds it generic.
  const std::size_t slots = Len / 4 + 1;
  // Without room for it the loop simply goes on dispatching by opcode.
  targets_.reset(new (std::nothrow) const void*[slots]);
  if (!targets_) return;
  std::fill_n(targets_.get(), slots, Targets[kQuickGeneric]);
  for (std::size_t pos = 0; pos / 4 < slots;) {
    const TQuickEntry e = QuickEntryAt(Code, Len, pos);
    if (e == kQuickGeneric) break;  // an unknown opcode or a cut instruction: the rest stays generic
    targets_[pos / 4] = Targets[e];
    pos += InstructionLength(static_cast<opCode>(VmLoad<uint32_t>(Code + pos)));
  }
  slots_ = slots;
}

}  // namespace vantrel
