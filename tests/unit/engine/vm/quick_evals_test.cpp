// The evaluations the machine runs inline (engine/vm/quick_evals.h) against
// the operator procedures they stand for, and the machine's dispatch table
// over code that holds them: built once the code has run a while, never
// trusted where the code does not start an instruction, made afresh for
// every run.
#include <gtest/gtest.h>

#include <cfloat>
#include <cmath>
#include <cstring>
#include <limits>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

#include "vm_test_support.h"
#include "engine/eval/eval_grid.h"
#include "engine/eval/eval_procs.h"
#include "engine/vm/quick_table.h"

namespace vantrel {
namespace {

TZaroEvalProc ProcNamed(const char* name) {
  // Not generated procedures.
  if (std::string_view(name) == "ZREADDR") return &ZREADDR;
  if (std::string_view(name) == "ZREDEREF") return &ZREDEREF;
  const TEvalProcInfo* info = EvalProcByName(name);
  EXPECT_NE(info, nullptr) << name;
  return info != nullptr ? info->Proc() : nullptr;
}

// ---------------------------------------------------------------------------
// Every inline evaluation writes what its procedure writes and raises what
// it raises, for operands at the edges of the integer and Double ranges.

struct QuickCase {
  std::string name;
  void (*run)(const uint8_t* procCell, void* d, const void* l, const void* r);
};

template <typename Runner>
void RunInline(const uint8_t* procCell, void* d, const void* l, const void* r) {
  vm::RunQuick<Runner>(procCell, d, l, r);
}

std::vector<QuickCase> AllQuickCases() {
  std::vector<QuickCase> cases;
#define VANTREL_TEST_QUICK_CASE(d, l, rr, NAME, RUNNER, RAISES) cases.push_back({"ZRE" #NAME, &RunInline<RUNNER>});
  VANTREL_VM_QUICK_EVALS(VANTREL_TEST_QUICK_CASE)
#undef VANTREL_TEST_QUICK_CASE
  return cases;
}

uint64_t Bits(double v) {
  uint64_t b;
  std::memcpy(&b, &v, 8);
  return b;
}

// An operand cell: 16 bytes, room for an Extended (10) read from it.
struct Cell {
  uint64_t lo = 0, hi = 0;
  Cell(uint64_t v) : lo(v) {}  // NOLINT: the integers and Doubles below
  explicit Cell(Extended x) { StoreExtended(&lo, x); }
};

// Operand cells: integers of every width around their limits, powers of
// two, Doubles from zeros and subnormals to overflow, infinities and NaN,
// and Extended values beyond the Double range and with bits a Double
// cannot hold.
std::vector<Cell> OperandCells() {
  return {Cell(1.0L),
          Cell(-2.5L),
          Cell(1.0L / 3.0L),
          Cell(1e4000L),
          Cell(-LDBL_MAX),
          Cell(1e-4000L),
          Cell(std::numeric_limits<Extended>::infinity()),
          Cell(std::numeric_limits<Extended>::quiet_NaN()),
          0,
          1,
          7,
          0xFFFFFFFFFFFFFFFFull,  // -1
          0x000000007FFFFFFFull,
          0xFFFFFFFF80000000ull,  // Int32 minimum, extended
          0x0000000080000000ull,
          0x00000000FFFFFFFFull,
          0x7FFFFFFFFFFFFFFFull,
          0x8000000000000000ull,
          9000000,
          // the ends of the byte and 16-bit ranges, and Int64 values whose
          // low half is an Int32 end or a byte end
          0x7F,
          0x80,
          0xFF,
          0x7FFF,
          0x8000,
          0xFFFF,
          0xFFFFFFFF7FFFFFFFull,
          0x00000001000000FFull,
          // powers of two as divisors, and dividends below zero
          2,
          16,
          0x0000010000000000ull,  // 2^40
          0x4000000000000000ull,  // 2^62
          0xFFFFFFFFFFFFFFFBull,  // -5
          0xFFFFFFFFFFFFFFF0ull,  // -16
          Bits(0.0),
          Bits(-0.0),
          Bits(1.5),
          Bits(-2.25),
          Bits(1e308),
          Bits(-1e308),
          Bits(DBL_MAX),
          Bits(DBL_MIN / 4),
          Bits(std::numeric_limits<double>::infinity()),
          Bits(-std::numeric_limits<double>::infinity()),
          Bits(std::numeric_limits<double>::quiet_NaN())};
}

struct Outcome {
  uint8_t dest[16];
  std::string raised;
  bool operator==(const Outcome& o) const { return std::memcmp(dest, o.dest, 16) == 0 && raised == o.raised; }
};

template <typename F>
Outcome Observe(F&& f) {
  Outcome o;
  std::memset(o.dest, 0xA5, sizeof o.dest);
  try {
    f(o.dest);
  } catch (const Exception& e) {
    o.raised = std::string(e.ClassName()) + ": " + e.Message();
  }
  return o;
}

TEST(VmQuickEvals, AgreeWithTheirProcedures) {
  const std::vector<Cell> cells = OperandCells();
  for (const QuickCase& c : AllQuickCases()) {
    const TZaroEvalProc proc = ProcNamed(c.name.c_str());
    ASSERT_NE(proc, nullptr);
    uint8_t procCell[8];
    std::memcpy(procCell, &proc, 8);
    for (const Cell& a : cells) {
      for (const Cell& b : cells) {
        const Outcome want = Observe([&](uint8_t* d) { proc(d, &a, &b); });
        const Outcome got = Observe([&](uint8_t* d) { c.run(procCell, d, &a, &b); });
        EXPECT_TRUE(got == want) << c.name << " " << std::hex << a.hi << ":" << a.lo << " " << b.hi << ":" << b.lo
                                 << ": raised '" << got.raised << "', want '" << want.raised << "'";
      }
    }
  }
}

// A copy between operands of one integer, floating-point or pointer type
// whose own procedure has no label may run as the label of another copy
// of its width: in every operand mode, the label it gets writes what its
// own procedure writes (a Double reset from its constant, say, runs as the
// pointer move of the same operands).
template <typename Kind>
Kind FieldArg(TZaroEvalProc Proc) {
  if constexpr (std::is_same_v<Kind, TZaroEvalProc>)
    return Proc;
  else
    return Kind{};
}

TEST(VmQuickEvals, CopiesRunAsALabelOfTheirWidth) {
  // The decode reads the copies from the grid, loaded as before a compile.
  InitEvalUnit();
  struct Clear {
    ~Clear() { FinalizeEvalUnit(); }
  } clear;
  const std::vector<QuickCase> cases = AllQuickCases();
  const std::vector<Cell> cells = OperandCells();
  int borrowed = 0;
  std::vector<std::pair<std::string, TZaroEvalProc>> copies = {{"ZREDEREF", &ZREDEREF}};
  for (const EZaroBaseType t : {ltUInt8, ltInt8, ltUInt16, ltInt16, ltUInt32, ltInt32, ltUInt64, ltInt64, ltSingle,
                                ltDouble, ltCurrency, ltPointer})
    copies.push_back({ZaroTypeToString(t), ZAROEVAL_GETPROC(op_Assign, t, t)});
  for (const auto& [name, proc] : copies) {
    ASSERT_NE(proc, nullptr) << name;
    uint8_t procCell[8];
    std::memcpy(procCell, &proc, 8);
    vmtest::Program p;
    std::vector<int32_t> at;
#define VANTREL_OC_CONTROL(name, operand)
#define VANTREL_OC_INCCALL(S)
#define VANTREL_OC_INVOKE(S)
#define VANTREL_OC_INVOKE_D(S, D)
#define VANTREL_OC_JMPRIF(Sense, W, Pl)
#define VANTREL_TEST_FIELD(field, kind, param) FieldArg<vmfield::kind>(proc),
#define VANTREL_OC_EVAL(d, l, rr) \
  at.push_back(p.e._Eval__##d##D_##l##L_##rr##R(VANTREL_EVAL_FIELDS(VANTREL_TEST_FIELD, d, l, rr) nullptr));
#include "engine/vm/opcodes.def"
#undef VANTREL_TEST_FIELD
    const auto* code = static_cast<const uint8_t*>(p.e.Code());
    const auto len = static_cast<std::size_t>(p.e.CodeLen());
    for (const int32_t pos : at) {
      const TQuickEntry entry = QuickEntryAt(code, len, pos);
      if (entry < QuickEval(0) || entry >= QuickEval(kQuickEvalCount)) continue;
      const QuickCase& c = cases[entry - QuickEval(0)];
      if (ProcNamed(c.name.c_str()) != proc) ++borrowed;
      for (const Cell& a : cells) {
        const Outcome want = Observe([&](uint8_t* d) { proc(d, &a, &a); });
        const Outcome got = Observe([&](uint8_t* d) { c.run(procCell, d, &a, &a); });
        EXPECT_TRUE(got == want) << name << " at " << pos << " as " << c.name;
      }
    }
  }
  EXPECT_GT(borrowed, 0);
}

// An Extended rounded to Double inline gives the procedure's bits: ties to
// even either way, a rounding that carries into the exponent, the largest
// Double and the rounding past it, the smallest normal Double and the
// subnormals below, negative values and an unnormal (no integer bit).
TEST(VmQuickEvals, ExtendedToDoubleRoundsAsTheProcedure) {
  constexpr uint64_t kOne = uint64_t{1} << 63;  // the integer bit
  constexpr uint64_t kBias = 16383;
  struct Raw {
    uint64_t significand, signAndExponent;
  };
  const Raw raws[] = {
      {kOne | 0x400, kBias},                         // half, 53rd bit even: down
      {kOne | 0x800 | 0x400, kBias},                 // half, 53rd bit odd: up
      {kOne | 0x401, kBias},                         // above half
      {kOne | 0x3FF, kBias},                         // below half
      {~uint64_t{0}, kBias},                         // carries: 2.0
      {~uint64_t{0}, 0x8000 | kBias},                // -2.0
      {kOne | 0x800 | 0x400, 0x8000 | (kBias + 5)},  // negative tie, up
      {0xFFFFFFFFFFFFF800ull, kBias + 1023},         // the largest Double
      {0xFFFFFFFFFFFFFC00ull, kBias + 1023},         // its tie: up, to infinity
      {~uint64_t{0}, kBias + 1023},                  // past it
      {kOne, kBias + 1024},                          // beyond the Double range
      {kOne, kBias - 1022},                          // the smallest normal Double
      {~uint64_t{0}, kBias - 1023},                  // rounds up to it
      {kOne | 0x400, kBias - 1023},                  // a subnormal
      {kOne, kBias - 1080},                          // below every subnormal
      {0x4000000000000000ull, kBias},                // an unnormal
      {0, 0},                                        // zero
      {0, 0x8000},                                   // negative zero
  };
  const TZaroEvalProc proc = ProcNamed("ZREDOUBLE_ASGN_EXTENDED");
  ASSERT_NE(proc, nullptr);
  uint8_t procCell[8];
  std::memcpy(procCell, &proc, 8);
  int inline_ = 0;
  for (const QuickCase& c : AllQuickCases()) {
    if (c.name != "ZREDOUBLE_ASGN_EXTENDED") continue;
    ++inline_;
    for (const Raw& x : raws) {
      Cell a(x.significand);
      a.hi = x.signAndExponent;
      const Outcome want = Observe([&](uint8_t* d) { proc(d, &a, nullptr); });
      const Outcome got = Observe([&](uint8_t* d) { c.run(procCell, d, &a, nullptr); });
      EXPECT_TRUE(got == want) << std::hex << x.signAndExponent << ":" << x.significand << ": got "
                               << VmLoad<uint64_t>(got.dest) << " '" << got.raised << "', want "
                               << VmLoad<uint64_t>(want.dest) << " '" << want.raised << "'";
    }
  }
  EXPECT_GT(inline_, 0);
}

// Both operands are read before the destination is written: the inline
// forms keep that when the destination is one of the operands.
TEST(VmQuickEvals, DestinationMayBeAnOperand) {
  const std::vector<Cell> cells = OperandCells();
  for (const QuickCase& c : AllQuickCases()) {
    if (c.name == "ZREADDR") continue;  // its result is the operand's address
    const TZaroEvalProc proc = ProcNamed(c.name.c_str());
    uint8_t procCell[8];
    std::memcpy(procCell, &proc, 8);
    for (const Cell& cell : cells) {
      // Two words: a method value fills both, an Extended the first and two
      // bytes of the second.
      const uint64_t a = cell.lo;
      uint64_t want[2] = {a, 5}, got[2] = {a, 5};
      const Cell b(uint64_t{3});
      try {
        proc(want, want, &b);
      } catch (const Exception&) {
      }
      try {
        c.run(procCell, got, got, &b);
      } catch (const Exception&) {
      }
      EXPECT_EQ(got[0], want[0]) << c.name << " " << std::hex << a;
      EXPECT_EQ(got[1], want[1]) << c.name << " " << std::hex << a;
    }
  }
}

// A method value of a nil code cell: nil code, Self as given.
TEST(VmQuickEvals, MethodValueOfNoCodeIsNil) {
  const TZaroEvalProc proc = ProcNamed("ZRETMETHOD_DOT");
  uint8_t procCell[8];
  std::memcpy(procCell, &proc, 8);
  const uint64_t self = 42;
  const Outcome want = Observe([&](uint8_t* d) { proc(d, nullptr, &self); });
  const Outcome got = Observe([&](uint8_t* d) { vm::RunQuick<vm::QuickMethodDot>(procCell, d, nullptr, &self); });
  EXPECT_TRUE(got == want);
  EXPECT_EQ(VmLoad<uint64_t>(got.dest), 0u);
}

// ---------------------------------------------------------------------------
// The table over running code.

using vmtest::Program;

// A counting loop made of inline evaluations, its test at the top
//   while counter < limit do begin total := total + counter + 1; counter := counter + 1 end
// (the step and its jump back at the end) or at the bottom (the comparison
// then jumps back while it holds), then whatever the caller emits after it.
struct CountingLoop {
  int32_t counter = 0;
  int64_t limit;
  int64_t one = 1;
  int64_t total = 0;
  int32_t comparePos = 0;

  CountingLoop(Program& p, int64_t n, bool testAtBottom = false) : limit(n) {
    TZaroCodeEmitterBase& e = p.e;
    const int32_t top = p.Here();
    int32_t exitJump = -1;
    if (!testAtBottom) {
      comparePos = e._Eval__StkD_PtrL_PtrR(ProcNamed("ZREINT32_LT_INT64"), &counter, &limit, 4);
      exitJump = e._JmpRIfNot32_Stk(0);
    }
    e._Eval__StkD_PtrL_PtrR(ProcNamed("ZREINT32_ADD_INT64"), &counter, &one, 8);
    e._Eval__StkD_StkL_PtrR(ProcNamed("ZREINT32_SUB_INT64"), 8, &one, 0);
    e._Eval__StkD_StkL_PtrR(ProcNamed("ZREINT32_ADD_INT64"), 8, &one, 0);
    e._Eval__PtrD_PtrL_StkR(ProcNamed("ZREINT64_ADD_INT64"), &total, &total, 8, -8);
    e._Eval__StkD_PtrL_PtrR(ProcNamed("ZREINT32_ADD_INT64"), &counter, &one, 8);
    e._Eval__PtrD_StkL_PtrR(ProcNamed("ZREINT32_ASGN_INT64"), &counter, 8, &one, -8);
    if (testAtBottom) {
      comparePos = e._Eval__StkD_PtrL_PtrR(ProcNamed("ZREINT32_LT_INT64"), &counter, &limit, 4);
      e._JmpRIf32_Stk(top - p.Here());
    } else {
      e._JmpR(top - p.Here());
      int32_t at = exitJump;
      e._JmpRIfNot32_Stk(p.Here() - exitJump, at, nullptr);
    }
  }
  void Reset() {
    counter = 0;
    total = 0;
  }
};

// Enough rounds that the machine builds its table however long the code.
constexpr int64_t kRounds = 3000;

TEST(VmQuickDispatch, LoopsGiveTheSameResultsInBothDispatchForms) {
  for (bool testAtBottom : {false, true}) {
    for (bool switchDispatch : {false, true}) {
      Program p;
      CountingLoop loop(p, kRounds, testAtBottom);
      p.Run({}, 0, switchDispatch);
      EXPECT_EQ(loop.counter, kRounds) << testAtBottom << switchDispatch;
      EXPECT_EQ(loop.total, kRounds * (kRounds + 1) / 2) << testAtBottom << switchDispatch;
    }
  }
}

// After the table is built, a jump into the middle of an instruction reads
// the bytes there as an opcode, as without the table: a 4-byte-aligned
// operand field and an unaligned one holding no opcode.
TEST(VmQuickDispatch, JumpsIntoAnInstructionDispatchByTheBytesThere) {
  for (int32_t into : {static_cast<int32_t>(InstructionHeaderSize()) + 8, static_cast<int32_t>(InstructionHeaderSize()) + 9}) {
    for (bool switchDispatch : {false, true}) {
      Program p;
      CountingLoop loop(p, kRounds);
      const int32_t jump = p.e._JmpR(0);
      // Never run as an instruction: its left operand is the target, and
      // the zeros after it read as an empty source position.
      const int32_t forged = p.e._Eval__StkD_PtrL_PtrR(ProcNamed("ZREINT32_ADD_INT64"),
                                                       reinterpret_cast<void*>(~uintptr_t{0}), nullptr, 0);
      int32_t at = jump;
      p.e._JmpR(forged + into - jump, at, nullptr);
      p.RunError({}, switchDispatch);
      EXPECT_EQ(p.ctx.EXCEPTIONMESSAGE, "Unknown opcode") << into << " " << switchDispatch;
      EXPECT_EQ(loop.counter, kRounds);
    }
  }
}

// A jump to a place where no whole instruction starts at a slot raises
// "Invalid jump" in both forms, before or after the table is built: inside
// an instruction at a byte where its operand's bytes read as an opcode
// (ocIsInternal), past the end of the code, and into its last bytes.  A run
// that reaches the end of the code ends there.
TEST(VmQuickDispatch, JumpsToNoInstructionRaiseInvalidJump) {
  enum { kInto, kPastEnd, kLastBytes, kToEnd };
  for (int where : {kInto, kPastEnd, kLastBytes, kToEnd}) {
    for (int64_t rounds : {int64_t{1}, kRounds}) {
      for (bool switchDispatch : {false, true}) {
        Program p;
        CountingLoop loop(p, rounds);
        const int32_t jump = p.e._JmpR(0);
        // Never run as an instruction: its left operand's second byte is 1.
        const int32_t forged = p.e._Eval__StkD_PtrL_PtrR(ProcNamed("ZREINT32_ADD_INT64"),
                                                         reinterpret_cast<void*>(uintptr_t{0x100}), nullptr, 0);
        // The code's length once Run has appended its ocNone.
        const int32_t end = p.Here() + static_cast<int32_t>(InstructionHeaderSize());
        const int32_t to = where == kInto      ? forged + static_cast<int32_t>(InstructionHeaderSize()) + 9
                           : where == kPastEnd ? end + 8
                           : where == kLastBytes ? end - 2
                                                 : end;
        int32_t at = jump;
        p.e._JmpR(to - jump, at, nullptr);
        const std::string label = std::to_string(where) + " " + std::to_string(rounds) + " " +
                                  std::to_string(switchDispatch);
        if (where == kToEnd) {
          p.Run({}, 0, switchDispatch);
        } else {
          p.RunError({}, switchDispatch);
          EXPECT_EQ(p.ctx.EXCEPTIONMESSAGE, "Invalid jump") << label;
        }
        EXPECT_EQ(loop.counter, rounds) << label;
      }
    }
  }
}

// The table belongs to one run: code changed between two runs is decoded
// again (here a comparison becomes another one the machine also runs inline).
TEST(VmQuickDispatch, CodeChangedBetweenRunsIsDecodedAgain) {
  Program p;
  CountingLoop loop(p, kRounds);
  p.Run();
  EXPECT_EQ(loop.counter, kRounds);
  const TZaroEvalProc lteq = ProcNamed("ZREINT32_LTEQ_INT64");
  std::memcpy(p.CodeAt(loop.comparePos + static_cast<int32_t>(InstructionHeaderSize())), &lteq, 8);
  loop.Reset();
  RunCode(p.ctx, p.e.Code(), static_cast<std::size_t>(p.e.CodeLen()));
  EXPECT_EQ(loop.counter, kRounds + 1);
}

// A comparison whose record moves the stack by more than its 4-byte result
// (code the compiler never makes): the jump after it reads the stack where
// it always does, not the comparison's result, in both dispatch forms.
TEST(VmQuickDispatch, AJumpReadsTheStackWhenTheComparisonsResultLiesElsewhere) {
  for (bool switchDispatch : {false, true}) {
    Program p;
    int32_t counter = 0;
    int64_t hits = 0;
    int64_t limit = kRounds, one = 1, zero = 0;
    const int32_t top = p.Here();
    // The four bytes above the result's slot hold -1 when the jump reads them.
    p.Push64(0xFFFFFFFF00000000ull);
    p.CallNative(vmtest::NEmpty, 8);
    p.e._Eval__StkD_PtrL_PtrR(ProcNamed("ZREINT32_LT_INT64"), &counter, &zero, 8);  // False, 8 bytes on
    const int32_t skip = p.e._JmpRIfNot32_Stk(0);
    p.e._Eval__PtrD_PtrL_PtrR(ProcNamed("ZREINT32_ADD_INT64"), &hits, &hits, &one);
    int32_t at = skip;
    p.e._JmpRIfNot32_Stk(p.Here() - skip, at, nullptr);
    p.CallNative(vmtest::NEmpty, 4);  // the 4 bytes the pair left
    p.e._Eval__StkD_PtrL_PtrR(ProcNamed("ZREINT32_ADD_INT64"), &counter, &one, 8);
    p.e._Eval__PtrD_StkL_PtrR(ProcNamed("ZREINT32_ASGN_INT64"), &counter, 8, &one, -8);
    p.e._Eval__StkD_PtrL_PtrR(ProcNamed("ZREINT32_LT_INT64"), &counter, &limit, 4);
    p.e._JmpRIf32_Stk(top - p.Here());
    p.Run({}, 0, switchDispatch);
    EXPECT_EQ(counter, kRounds) << switchDispatch;
    EXPECT_EQ(hits, kRounds) << switchDispatch;
  }
}

// An integer "<>" and the jump after it run as the "=" of the same operands
// with the jump's sense reversed, and jump on the comparison's own truth in
// both dispatch forms; where that truth does not lie where the jump reads
// it (code the compiler never makes), the jump reads the stack as its own
// instruction does.
TEST(VmQuickDispatch, NegatedComparisonsJumpAsTheirInstructions) {
  // The decode reads the "<>" procedures from the grid, loaded as before a
  // compile, and cleared again for the other tests.
  InitEvalUnit();
  struct Clear {
    ~Clear() { FinalizeEvalUnit(); }
  } clear;
  for (bool ifNot : {true, false}) {
    for (bool feeds : {true, false}) {
      for (bool switchDispatch : {false, true}) {
        SCOPED_TRACE(std::string(ifNot ? "if not" : "if") + (feeds ? " feeds" : " elsewhere") +
                     (switchDispatch ? " switch" : " goto"));
        Program p;
        int32_t counter = 0;
        int64_t hits = 0;
        int64_t limit = kRounds, one = 1, seven = 7;
        const int32_t top = p.Here();
        if (!feeds) {
          // The four bytes above the result's slot hold -1 when the jump reads them.
          p.Push64(0xFFFFFFFF00000000ull);
          p.CallNative(vmtest::NEmpty, 8);
        }
        const int32_t compare =
            p.e._Eval__StkD_PtrL_PtrR(ProcNamed("ZREINT32_NEQ_INT64"), &counter, &seven, feeds ? 4 : 8);
        const int32_t skip = ifNot ? p.e._JmpRIfNot32_Stk(0) : p.e._JmpRIf32_Stk(0);
        p.e._Eval__PtrD_PtrL_PtrR(ProcNamed("ZREINT64_ADD_INT64"), &hits, &hits, &one);
        int32_t at = skip;
        if (ifNot)
          p.e._JmpRIfNot32_Stk(p.Here() - skip, at, nullptr);
        else
          p.e._JmpRIf32_Stk(p.Here() - skip, at, nullptr);
        if (!feeds) p.CallNative(vmtest::NEmpty, 4);  // the 4 bytes the pair left
        p.e._Eval__StkD_PtrL_PtrR(ProcNamed("ZREINT32_ADD_INT64"), &counter, &one, 8);
        p.e._Eval__PtrD_StkL_PtrR(ProcNamed("ZREINT32_ASGN_INT64"), &counter, 8, &one, -8);
        p.e._Eval__StkD_PtrL_PtrR(ProcNamed("ZREINT32_LT_INT64"), &counter, &limit, 4);
        p.e._JmpRIf32_Stk(top - p.Here());
        p.e._Op(ocNone, nullptr);
        // The "=" of the same operands, never run: its entry names the label.
        const int32_t equal = p.e._Eval__StkD_PtrL_PtrR(ProcNamed("ZREINT32_EQ_INT64"), &counter, &seven, 4);
        p.e._JmpRIfNot32_Stk(-equal);
        const auto* code = static_cast<const uint8_t*>(p.e.Code());
        const std::size_t len = static_cast<std::size_t>(p.e.CodeLen());
        const TQuickEntry equalIfNot = QuickEntryAt(code, len, static_cast<std::size_t>(equal));
        ASSERT_GE(equalIfNot, QuickCompareJump(0, true));
        ASSERT_LT(equalIfNot, QuickCompareJump(kQuickCompareCount, true));
        const TQuickEntry negated = QuickEntryAt(code, len, static_cast<std::size_t>(compare));
        if (feeds)
          EXPECT_EQ(negated, ifNot ? equalIfNot + 1 : equalIfNot);
        else
          EXPECT_TRUE(negated != equalIfNot && negated != equalIfNot + 1);
        p.Run({}, 0, switchDispatch);
        EXPECT_EQ(counter, kRounds);
        // Counted when the jump does not skip: "<>" false skips under
        // "if not", true under "if"; the -1 read elsewhere is always true.
        EXPECT_EQ(hits, feeds ? (ifNot ? kRounds - 1 : 1) : (ifNot ? kRounds : 0));
      }
    }
  }
}

// Straight-line code that runs about once through is never decoded.
TEST(VmQuickDispatch, TableIsDueOnlyAfterTheCodeRanAWhile) {
  const std::size_t len = 1 << 20;
  TVmQuickTable t(len);
  std::size_t n = 1;
  while (!t.Due()) ++n;
  EXPECT_EQ(n, TVmQuickTable::BuildAfter(len));
  EXPECT_GE(n, len / 8);
}

// A loop over the expressions the machine runs as pairs of evaluations in
// one label (a product then a remainder, two products in a row, a
// product, a difference or a sum assigned at once), written as the compiler
// writes
//   total := total + (counter * k) mod m;
//   zr2 := zr * zr; zi2 := zi * zi;
//   zi := two * zr * zi + ci; zr := zr2 - zi2 + cr; s := s + zr2 + zi2
// With zeroAt > 0 each round first sets m := zeroAt - counter, so that the
// remainder raises in round zeroAt.
struct PairLoop {
  int32_t counter = 0, k = 1234;
  int64_t limit, one = 1, m = 7, total = 0, rounds = 0, zeroAtPlusOne;
  double zr = 0, zi = 0, zr2 = 0, zi2 = 0, two = 2, cr = -0.5, ci = 0.3, s = 0;
  std::vector<int32_t> pairs;  // where each pair starts

  PairLoop(Program& p, int64_t n, int64_t zeroAt = 0) : limit(n), zeroAtPlusOne(zeroAt + 1) {
    TZaroCodeEmitterBase& e = p.e;
    const TZaroEvalProc mul = ProcNamed("ZREDOUBLE_MUL_DOUBLE"), add = ProcNamed("ZREDOUBLE_ADD_DOUBLE");
    const int32_t top = p.Here();
    e._Eval__StkD_PtrL_PtrR(ProcNamed("ZREINT32_LT_INT64"), &counter, &limit, 4);
    const int32_t exitJump = e._JmpRIfNot32_Stk(0);
    if (zeroAt > 0) {
      e._Eval__PtrD_PtrL_PtrR(ProcNamed("ZREINT64_ADD_INT64"), &rounds, &rounds, &one);
      e._Eval__PtrD_PtrL_PtrR(ProcNamed("ZREINT64_SUB_INT64"), &m, &zeroAtPlusOne, &rounds);
    }
    pairs.push_back(e._Eval__StkD_PtrL_PtrR(ProcNamed("ZREINT32_MUL_INT32"), &counter, &k, 4));
    e._Eval__StkD_StkL_PtrR(ProcNamed("ZREINT32_MOD_INT64"), 4, &m, 4);
    e._Eval__PtrD_PtrL_StkR(ProcNamed("ZREINT64_ADD_INT64"), &total, &total, 8, -8);
    pairs.push_back(e._Eval__PtrD_PtrL_PtrR(mul, &zr2, &zr, &zr));
    e._Eval__PtrD_PtrL_PtrR(mul, &zi2, &zi, &zi);
    pairs.push_back(e._Eval__StkD_PtrL_PtrR(mul, &two, &zr, 8));
    e._Eval__StkD_StkL_PtrR(mul, 8, &zi, 0);
    e._Eval__PtrD_StkL_PtrR(add, &zi, 8, &ci, -8);
    pairs.push_back(e._Eval__StkD_PtrL_PtrR(ProcNamed("ZREDOUBLE_SUB_DOUBLE"), &zr2, &zi2, 8));
    e._Eval__PtrD_StkL_PtrR(add, &zr, 8, &cr, -8);
    pairs.push_back(e._Eval__StkD_PtrL_PtrR(add, &s, &zr2, 8));
    e._Eval__PtrD_StkL_PtrR(add, &s, 8, &zi2, -8);
    e._Eval__StkD_PtrL_PtrR(ProcNamed("ZREINT32_ADD_INT64"), &counter, &one, 8);
    e._Eval__PtrD_StkL_PtrR(ProcNamed("ZREINT32_ASGN_INT64"), &counter, 8, &one, -8);
    e._JmpR(top - p.Here());
    int32_t at = exitJump;
    e._JmpRIfNot32_Stk(p.Here() - exitJump, at, nullptr);
  }
};

// The same rounds in C++ (m: 7, or zeroAt - counter).
struct PairSums {
  int64_t total = 0;
  double zr = 0, zi = 0, s = 0;
  PairSums(const PairLoop& loop, int64_t rounds, int64_t zeroAt = 0) {
    for (int32_t c = 0; c < rounds; ++c) {
      total += (c * loop.k) % (zeroAt > 0 ? zeroAt - c : 7);
      const double zr2 = zr * zr, zi2 = zi * zi;
      zi = 2 * zr * zi + loop.ci;
      zr = zr2 - zi2 + loop.cr;
      s = s + zr2 + zi2;
    }
  }
};

TEST(VmQuickDispatch, PairsOfEvaluationsGiveTheSameResultsInBothDispatchForms) {
  std::string messages[2];
  for (bool switchDispatch : {false, true}) {
    Program p;
    PairLoop loop(p, kRounds);
    for (const int32_t at : loop.pairs) {
      const TQuickEntry entry = QuickEntryAt(static_cast<const uint8_t*>(p.e.Code()), p.e.CodeLen(), at);
      EXPECT_GE(entry, QuickStep(0)) << at;
      EXPECT_LT(entry, QuickStepJump(0)) << at;
    }
    p.Run({}, 0, switchDispatch);
    const PairSums want(loop, kRounds);
    EXPECT_EQ(loop.counter, kRounds) << switchDispatch;
    EXPECT_EQ(loop.total, want.total) << switchDispatch;
    EXPECT_EQ(Bits(loop.zr), Bits(want.zr)) << switchDispatch;
    EXPECT_EQ(Bits(loop.zi), Bits(want.zi)) << switchDispatch;
    EXPECT_EQ(Bits(loop.s), Bits(want.s)) << switchDispatch;

    // A zero divisor long after the table is built: the remainder raises,
    // and the sum it feeds keeps the rounds before.
    Program q;
    const int64_t zeroAt = kRounds - 5;
    PairLoop faulty(q, kRounds, zeroAt);
    messages[switchDispatch] = q.RunError({}, switchDispatch);
    const PairSums before(faulty, zeroAt, zeroAt);
    EXPECT_EQ(faulty.counter, zeroAt) << switchDispatch;
    EXPECT_EQ(faulty.total, before.total) << switchDispatch;
    EXPECT_EQ(Bits(faulty.zr), Bits(before.zr)) << switchDispatch;
  }
  EXPECT_FALSE(messages[0].empty());
  EXPECT_EQ(messages[0], messages[1]);
}

// A loop over the shapes the machine runs as a test in one label: an
// evaluation, or a counter's step, whose next instruction is a comparison
// with the conditional jump on its result.  Each shape comes twice, jumping
// over a hit count when the comparison fails (IfNot) and when it holds
// (If), as the compiler writes
//   total := total + counter; if counter >= half then ...
//   if a + b > 0.0 then ...          (b changes sign every round)
//   j := j + step; if j <= jlimit then ...      (Int64 and Int32 locals)
//   k := k + 1; if k < klimit then ...          (Int64 locals)
//   c := c + 1; if c < climit then ...          (a global counter)
//   i := i + 1; if i <= ilimit then ...         (an Int32 local)
//   m := m - 1; if m <= mlimit then ...         (an Int32 local)
// With overflowAt > 0, a is MaxDouble and b doubles in size as it changes
// sign, so that the sum overflows in round overflowAt (counted from 0).
struct TestLoop {
  // Offsets of the locals in the frame.
  static constexpr uint64_t kJ = 0, kK = 8, kKLimit = 16, kI = 24, kILimit = 28, kM = 32, kMLimit = 36, kStep = 40,
                            kJLimit = 44, kFrameSize = 48;
  int32_t counter = 0, c = 0;
  int64_t limit, one = 1, zero = 0, half, total = 0, climit;
  double a = 0, b = 1, grow = -1, dlimit = 0;
  std::vector<int64_t> hits;
  std::vector<int32_t> starts;  // where each block starts
  std::vector<bool> senses;     // its jump: IfNot
  std::vector<bool> steps;      // its first part: a step
  uint64_t locals[kFrameSize / 8] = {};

  TestLoop(Program& p, int64_t n, int64_t overflowAt = 0) : limit(n), half(n / 2), climit(n / 3), hits(14) {
    TZaroCodeEmitterBase& e = p.e;
    if (overflowAt > 0) {
      a = DBL_MAX;
      // b is 2^970 in round overflowAt, its first positive value that big:
      // MaxDouble + 2^970 rounds up past MaxDouble.
      b = std::ldexp(overflowAt % 2 == 0 ? -1.0 : 1.0, 969 - static_cast<int>(overflowAt));
      grow = -2;
    }
    const TZaroEvalProc add64 = ProcNamed("ZREINT64_ADD_INT64");
    const int32_t top = p.Here();
    e._Eval__StkD_PtrL_PtrR(ProcNamed("ZREINT32_LT_INT64"), &counter, &limit, 4);
    const int32_t exitJump = e._JmpRIfNot32_Stk(0);
    for (int block = 0; block < 14; ++block) {
      const bool ifNot = block % 2 == 0;
      senses.push_back(ifNot);
      steps.push_back(block >= 8);
      switch (block / 2) {
        case 0:
          e._Eval__StkD_PtrL_PtrR(ProcNamed("ZREINT32_ADD_INT64"), &counter, &zero, 8);
          starts.push_back(e._Eval__PtrD_PtrL_StkR(add64, &total, &total, 8, -8));
          e._Eval__StkD_PtrL_PtrR(ProcNamed("ZREINT32_GTEQ_INT64"), &counter, &half, 4);
          break;
        case 1:
          if (ifNot) e._Eval__PtrD_PtrL_PtrR(ProcNamed("ZREDOUBLE_MUL_DOUBLE"), &b, &b, &grow);
          starts.push_back(e._Eval__StkD_PtrL_PtrR(ProcNamed("ZREDOUBLE_ADD_DOUBLE"), &a, &b, 8));
          e._Eval__StkD_StkL_PtrR(ProcNamed("ZREDOUBLE_GT_DOUBLE"), 8, &dlimit, -4);
          break;
        case 2:
          starts.push_back(e._Eval__VarD_VarL_VarR(ProcNamed("ZREINT64_ADD_INT32"), kJ, kJ, kStep));
          e._Eval__StkD_VarL_VarR(ProcNamed("ZREINT64_LTEQ_INT32"), kJ, kJLimit, 4);
          break;
        case 3:
          starts.push_back(e._Eval__VarD_VarL_PtrR(add64, kK, kK, &one));
          e._Eval__StkD_VarL_VarR(ProcNamed("ZREINT64_LT_INT64"), kK, kKLimit, 4);
          break;
        case 4:
          starts.push_back(e._Eval__StkD_PtrL_PtrR(ProcNamed("ZREINT32_ADD_INT64"), &c, &one, 8));
          e._Eval__PtrD_StkL_PtrR(ProcNamed("ZREINT32_ASGN_INT64"), &c, 8, &one, -8);
          e._Eval__StkD_PtrL_PtrR(ProcNamed("ZREINT32_LT_INT64"), &c, &climit, 4);
          break;
        case 5:
        case 6: {
          const uint64_t var = block / 2 == 5 ? kI : kM, bound = block / 2 == 5 ? kILimit : kMLimit;
          const char* op = block / 2 == 5 ? "ZREINT32_ADD_INT64" : "ZREINT32_SUB_INT64";
          starts.push_back(e._Eval__StkD_VarL_PtrR(ProcNamed(op), var, &one, 8));
          e._Eval__VarD_StkL_PtrR(ProcNamed("ZREINT32_ASGN_INT64"), var, 8, &one, -8);
          e._Eval__StkD_VarL_VarR(ProcNamed("ZREINT32_LTEQ_INT32"), var, bound, 4);
          break;
        }
      }
      const int32_t skip = ifNot ? e._JmpRIfNot32_Stk(0) : e._JmpRIf32_Stk(0);
      e._Eval__PtrD_PtrL_PtrR(add64, &hits[block], &hits[block], &one);
      int32_t at = skip;
      if (ifNot)
        e._JmpRIfNot32_Stk(p.Here() - skip, at, nullptr);
      else
        e._JmpRIf32_Stk(p.Here() - skip, at, nullptr);
    }
    e._Eval__StkD_PtrL_PtrR(ProcNamed("ZREINT32_ADD_INT64"), &counter, &one, 8);
    e._Eval__PtrD_StkL_PtrR(ProcNamed("ZREINT32_ASGN_INT64"), &counter, 8, &one, -8);
    e._JmpR(top - p.Here());
    int32_t at = exitJump;
    e._JmpRIfNot32_Stk(p.Here() - exitJump, at, nullptr);
    for (uint64_t k = 0; k < kFrameSize / 8; ++k) e._Eval__PtrD_VarL_PtrR(vmtest::PCopy8, &locals[k], 8 * k, nullptr);
  }

  // The frame the run starts with.
  std::vector<uint8_t> Frame() const {
    std::vector<uint8_t> f(kFrameSize, 0);
    const auto put32 = [&](uint64_t at, int32_t v) { std::memcpy(f.data() + at, &v, 4); };
    const int64_t klimit = limit / 4;
    std::memcpy(f.data() + kKLimit, &klimit, 8);
    put32(kILimit, static_cast<int32_t>(limit / 5));
    put32(kM, static_cast<int32_t>(limit));
    put32(kMLimit, static_cast<int32_t>(limit / 2));
    put32(kStep, 3);
    put32(kJLimit, static_cast<int32_t>(limit));
    return f;
  }
};

// The hit counts of the rounds in C++: block 2n counts the rounds where
// test n holds after its first part, block 2n+1 those where it fails after
// its first part ran again.
std::vector<int64_t> TestHits(const TestLoop& loop, int64_t rounds) {
  std::vector<int64_t> hits(14);
  int64_t j = 0, k = 0, c = 0, i = 0, m = loop.limit;
  double b = 1;
  for (int64_t r = 0; r < rounds; ++r) {
    b = -b;
    for (int n = 0; n < 7; ++n) {
      for (int sense = 0; sense < 2; ++sense) {
        bool t;
        switch (n) {
          case 0: t = r >= loop.half; break;
          case 1: t = 0.0 + b > 0.0; break;
          case 2: t = (j += 3) <= loop.limit; break;
          case 3: t = ++k < loop.limit / 4; break;
          case 4: t = ++c < loop.climit; break;
          case 5: t = ++i <= loop.limit / 5; break;
          default: t = --m <= loop.limit / 2; break;
        }
        hits[2 * n + sense] += (sense == 0) == t ? 1 : 0;
      }
    }
  }
  return hits;
}

TEST(VmQuickDispatch, TestsGiveTheSameResultsInBothDispatchForms) {
  std::string messages[2];
  std::vector<int64_t> faultyHits[2];
  for (bool switchDispatch : {false, true}) {
    Program p;
    TestLoop loop(p, kRounds);
    const auto* code = static_cast<const uint8_t*>(p.e.Code());
    for (std::size_t n = 0; n < loop.starts.size(); ++n) {
      const TQuickEntry entry = QuickEntryAt(code, p.e.CodeLen(), loop.starts[n]);
      const TQuickEntry first = loop.steps[n] ? QuickStepTest(0, loop.senses[n]) : QuickEvalTest(0, loop.senses[n]);
      const TQuickEntry end = loop.steps[n] ? QuickStepTest(kQuickStepTestCount, true) : QuickStepTest(0, true);
      EXPECT_GE(entry, first) << n;
      EXPECT_LT(entry, end) << n;
      EXPECT_EQ((entry - first) % 2, 0) << n;  // the sense of the jump that follows
    }
    p.Run(loop.Frame(), 0, switchDispatch);
    EXPECT_EQ(loop.counter, kRounds) << switchDispatch;
    EXPECT_EQ(loop.total, 2 * (kRounds * (kRounds - 1) / 2)) << switchDispatch;
    EXPECT_EQ(loop.hits, TestHits(loop, kRounds)) << switchDispatch;
    EXPECT_EQ(loop.c, 2 * kRounds) << switchDispatch;
    EXPECT_EQ(static_cast<int64_t>(loop.locals[TestLoop::kJ / 8]), 6 * kRounds) << switchDispatch;
    EXPECT_EQ(static_cast<int64_t>(loop.locals[TestLoop::kK / 8]), 2 * kRounds) << switchDispatch;

    // A Double sum that overflows long after the table is built (a round
    // makes about 60 dispatches): it raises there, with the sums of the
    // rounds before and of its own round's blocks before it.
    Program q;
    const int64_t overflowAt = 200;
    TestLoop faulty(q, kRounds, overflowAt);
    messages[switchDispatch] = q.RunError(faulty.Frame(), switchDispatch);
    EXPECT_EQ(faulty.counter, overflowAt) << switchDispatch;
    EXPECT_EQ(faulty.total, overflowAt * (overflowAt + 1)) << switchDispatch;
    faultyHits[switchDispatch] = faulty.hits;
  }
  EXPECT_FALSE(messages[0].empty());
  EXPECT_EQ(messages[0], messages[1]);
  EXPECT_EQ(faultyHits[0], faultyHits[1]);
}

// Conditions joined by a short-circuit "and" and "or", as the compiler
// writes them: the first part's comparison jumps to a push of the whole's
// known value, the second part's result jumps on to the test of the whole,
// and both meet there.
//   if (counter >= third) and (counter < half) then inc(both);
//   if (counter < third) or (counter >= half) then inc(either);
// The plain jumps take the test with them once the table is built.
struct ShortCircuitLoop {
  int32_t counter = 0;
  int64_t limit, third, half;
  int64_t zero = 0, one = 1;
  int64_t both = 0, either = 0;
  std::vector<int32_t> meets;  // the plain jumps to the test of a whole

  // Emits "if L op1 R1 <join> L op2 R2 then Inc(hits)"; And or not (Or).
  void Condition(Program& p, bool And, const char* first, int64_t* r1, const char* second, int64_t* r2,
                 int64_t* hits) {
    TZaroCodeEmitterBase& e = p.e;
    e._Eval__StkD_PtrL_PtrR(ProcNamed(first), &counter, r1, 4);
    const int32_t decided = And ? e._JmpRIfNot32_Stk(0) : e._JmpRIf32_Stk(0);
    e._Eval__StkD_PtrL_PtrR(ProcNamed(second), &counter, r2, 4);
    meets.push_back(e._JmpR(0));
    int32_t at = decided;
    if (And)
      e._JmpRIfNot32_Stk(p.Here() - decided, at, nullptr);
    else
      e._JmpRIf32_Stk(p.Here() - decided, at, nullptr);
    // The whole's value when the first part decided it: 0 < 0, or 0 < 1.
    e._Eval__StkD_PtrL_PtrR(ProcNamed("ZREINT32_LT_INT64"), &zero, And ? &zero : &one, 4);
    at = meets.back();
    e._JmpR(p.Here() - meets.back(), at, nullptr);
    const int32_t test = e._JmpRIfNot32_Stk(0);
    e._Eval__PtrD_PtrL_PtrR(ProcNamed("ZREINT64_ADD_INT64"), hits, hits, &one);
    at = test;
    e._JmpRIfNot32_Stk(p.Here() - test, at, nullptr);
  }

  ShortCircuitLoop(Program& p, int64_t n) : limit(n), third(n / 3), half(n / 2) {
    TZaroCodeEmitterBase& e = p.e;
    const int32_t top = p.Here();
    Condition(p, true, "ZREINT32_GTEQ_INT64", &third, "ZREINT32_LT_INT64", &half, &both);
    Condition(p, false, "ZREINT32_LT_INT64", &third, "ZREINT32_GTEQ_INT64", &half, &either);
    e._Eval__StkD_PtrL_PtrR(ProcNamed("ZREINT32_ADD_INT64"), &counter, &one, 8);
    e._Eval__PtrD_StkL_PtrR(ProcNamed("ZREINT32_ASGN_INT64"), &counter, 8, &one, -8);
    e._Eval__StkD_PtrL_PtrR(ProcNamed("ZREINT32_LT_INT64"), &counter, &limit, 4);
    e._JmpRIf32_Stk(top - p.Here());
  }
};

TEST(VmQuickDispatch, ShortCircuitConditionsGiveTheSameResultsInBothDispatchForms) {
  for (bool switchDispatch : {false, true}) {
    Program p;
    ShortCircuitLoop loop(p, kRounds);
    const auto* code = static_cast<const uint8_t*>(p.e.Code());
    for (const int32_t at : loop.meets)
      EXPECT_EQ(QuickEntryAt(code, p.e.CodeLen(), at), QuickJumpTest(true)) << at;
    p.Run({}, 0, switchDispatch);
    EXPECT_EQ(loop.counter, kRounds) << switchDispatch;
    EXPECT_EQ(loop.both, loop.half - loop.third) << switchDispatch;
    EXPECT_EQ(loop.either, loop.third + (kRounds - loop.half)) << switchDispatch;
  }
}

// Entries name the bytes at their slot: the opcode's handler, an inline
// evaluation only with its procedure, a comparison together with the
// conditional jump on its result that follows it whole, a counter's step
// with the assignment that follows it whole, and the
// opcode-reading path for an unknown opcode or an instruction cut by the end
// of the code.
TEST(VmQuickDispatch, EntriesFollowTheBytesAtTheirSlot) {
  Program p;
  const TZaroEvalProc lt = ProcNamed("ZREINT32_LT_INT64");
  const int32_t quick = p.e._Eval__StkD_PtrL_PtrR(ProcNamed("ZREINT32_ADD_INT64"), nullptr, nullptr, 8);
  const int32_t other = p.e._Eval__StkD_PtrL_PtrR(ProcNamed("ZREINT32_ADD_INT16"), nullptr, nullptr, 8);
  const int32_t plainCompare = p.e._Eval__StkD_PtrL_PtrR(lt, nullptr, nullptr, 4);
  const int32_t jump = p.e._JmpR(0);
  const int32_t compareIfNot = p.e._Eval__StkD_PtrL_PtrR(lt, nullptr, nullptr, 4);
  p.e._JmpRIfNot32_Stk(0);
  const int32_t step = p.e._Eval__StkD_PtrL_PtrR(ProcNamed("ZREINT32_ADD_INT64"), nullptr, nullptr, 8);
  const int32_t assign = p.e._Eval__PtrD_StkL_PtrR(ProcNamed("ZREINT32_ASGN_INT64"), nullptr, 8, nullptr, -8);
  const int32_t compareIf = p.e._Eval__StkD_PtrL_PtrR(lt, nullptr, nullptr, 4);
  const int32_t jumpIf = p.e._JmpRIf32_Stk(0);
  const auto* code = static_cast<const uint8_t*>(p.e.Code());
  const auto len = static_cast<std::size_t>(p.e.CodeLen());
  EXPECT_GT(QuickEntryAt(code, len, quick), QuickOpcode(kLastOpcode));
  EXPECT_EQ(QuickEntryAt(code, len, other), QuickOpcode(ocEval_StkD_PtrL_PtrR));
  // A jump to a slot dispatches at its target unchecked; one to a place
  // that is no slot (here within the code's last four bytes, or past its
  // end) is left to its own handler.
  EXPECT_EQ(QuickEntryAt(code, len, jump), QuickJump(ocJmpR));
  EXPECT_EQ(QuickEntryAt(code, len, jumpIf), QuickJump(ocJmpRIf32_Stk));
  for (const auto& [to, entry] : {std::pair{static_cast<int32_t>(len) - 2, QuickOpcode(ocJmpR)},
                                  std::pair{static_cast<int32_t>(len) + 4, QuickOpcode(ocJmpR)},
                                  std::pair{static_cast<int32_t>(len), QuickJump(ocJmpR)}}) {
    int32_t at = jump;
    p.e._JmpR(to - jump, at, nullptr);
    EXPECT_EQ(QuickEntryAt(code, len, jump), entry) << to;
  }
  // A jump to a test of the value on top takes the test along only when
  // the test's own target is a slot too.
  {
    int32_t at = jump;
    p.e._JmpR(jumpIf - jump, at, nullptr);
    EXPECT_EQ(QuickEntryAt(code, len, jump), QuickJumpTest(false));
    at = jumpIf;
    p.e._JmpRIf32_Stk(2, at, nullptr);
    EXPECT_EQ(QuickEntryAt(code, len, jump), QuickJump(ocJmpR));
    EXPECT_EQ(QuickEntryAt(code, len - 4, jump), QuickJump(ocJmpR));  // the test is cut
    at = jumpIf;
    p.e._JmpRIf32_Stk(0, at, nullptr);
    at = jump;
    p.e._JmpR(0, at, nullptr);
  }
  const uint32_t i = QuickEntryAt(code, len, plainCompare) - QuickEval(0);
  ASSERT_LT(i, kQuickCompareCount);
  EXPECT_EQ(QuickEntryAt(code, len, compareIfNot), QuickCompareJump(i, true));
  EXPECT_EQ(QuickEntryAt(code, len, compareIf), QuickCompareJump(i, false));
  EXPECT_EQ(QuickEntryAt(code, len - 4, compareIf), QuickEval(i));  // the jump is cut
  EXPECT_EQ(QuickEntryAt(code, compareIf + 4, compareIf), kQuickGeneric);
  EXPECT_EQ(QuickEntryAt(code, len, len), kQuickGeneric);
  // A counter's step with the assignment of its result, whole or cut, with
  // a jump after them, and with the comparison and conditional jump that
  // follow it here (whole, or the jump cut).
  const TQuickEntry both = QuickEntryAt(code, len - 4, step);
  EXPECT_GE(both, QuickStep(0));
  EXPECT_LT(both, QuickStepJump(0));
  const TQuickEntry test = QuickEntryAt(code, len, step);
  EXPECT_GE(test, QuickStepTest(0, false));
  EXPECT_LT(test, QuickStepTest(kQuickStepTestCount, true));
  EXPECT_EQ((test - QuickStepTest(0, false)) % 2, 0);  // an ocJmpRIf32_Stk
  EXPECT_EQ(QuickEntryAt(code, assign + 8, step), QuickEntryAt(code, len, quick));
  const int32_t back = p.e._Eval__StkD_PtrL_PtrR(ProcNamed("ZREINT32_ADD_INT64"), nullptr, nullptr, 8);
  p.e._Eval__PtrD_StkL_PtrR(ProcNamed("ZREINT32_ASGN_INT64"), nullptr, 8, nullptr, -8);
  p.e._JmpR(0);
  const auto* code2 = static_cast<const uint8_t*>(p.e.Code());
  const auto len2 = static_cast<std::size_t>(p.e.CodeLen());
  EXPECT_EQ(QuickEntryAt(code2, len2, back), both - QuickStep(0) + QuickStepJump(0));
  EXPECT_EQ(QuickEntryAt(code2, len2 - 4, back), both);
}

}  // namespace
}  // namespace vantrel
