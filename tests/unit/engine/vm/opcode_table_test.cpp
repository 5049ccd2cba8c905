// The instruction set against its documented tables, kept in
// golden_opcodes.inc apart from the table the code is generated from.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <unistd.h>
#include <vector>

#include "engine/base/engine_layout.h"
#include "engine/vm/code_emitter.h"
#include "engine/vm/opcodes.h"

namespace {

using namespace vantrel;

// One expected row per opcode. An empty `record` or an empty `fields` turns off the matching check
// for that row, so a row can leave either out.
struct Golden {
  uint32_t value;
  const char* name;
  const char* record;
  // Bytes of the operand record alone. The instruction header is excluded because its size differs
  // between the layouts, so one table serves both.
  uint32_t size;
  std::vector<std::string> fields;
};

const std::vector<Golden>& GoldenTable() {
  static const std::vector<Golden> table = {
#include "golden_opcodes.inc"
  };
  return table;
}

TEST(OpcodeTable, EveryOpcodeMatchesTheDocumentedRecord) {
  ASSERT_EQ(GoldenTable().size(), kOpcodeCount);
  for (const Golden& g : GoldenTable()) {
    SCOPED_TRACE(g.name);
    // The value indexes the opcode table on the next line, so an out-of-range row has to stop the
    // test here.
    ASSERT_LT(g.value, kOpcodeCount);
    const TOpcodeInfo& info = OpcodeInfo(static_cast<opCode>(g.value));
    EXPECT_STREQ(info.name, g.name);
    EXPECT_EQ(OpcodeByName(g.name), static_cast<int32_t>(g.value));
    EXPECT_EQ(info.RecordSize(), g.size);
    EXPECT_EQ(EngineInstructionLength(static_cast<opCode>(g.value)), InstructionHeaderSize() + g.size);
    if (g.record[0] != '\0') {
      EXPECT_STREQ(info.record->name, g.record);
    }
    if (!g.fields.empty()) {
      std::vector<std::string> names;
      // Running sum of the widths so far: the first field must lie at 0 and each later one
      // directly after its predecessor, with no gaps.
      unsigned expected = 0;
      for (uint8_t i = 0; i < info.record->count; ++i) {
        const TOperandField& f = info.record->fields[i];
        EXPECT_EQ(f.offset, expected) << f.name;
        expected += f.width;
        // A reserved field still advances the expected offset above, but its name is dropped, so
        // golden rows must not list it.
        if (f.kind != TOperandFieldKind::kReserved4) names.emplace_back(f.name);
      }
      EXPECT_EQ(names, g.fields);
    }
  }
}

TEST(OpcodeTable, SampleValuesAndLengths) {
  // The last two columns are whole instruction lengths, header included. They differ by 16 in each
  // row, the difference between the 20-byte and 4-byte headers: `ocPopStackToVar` has a 16-byte
  // record, giving 36 and 20.
  struct Row {
    opCode op;
    uint32_t value, kq2, brelvox2;
  } rows[] = {
      {ocNone, 0, 20, 4},
      {ocIsInternal, 1, 20, 4},
      {ocEndTry, 18, 20, 4},
      {ocPopStackToVar, 10, 36, 20},
      {ocIncTry, 16, 36, 20},
      {ocIncCall_PVar, 23, 44, 28},
      {ocInvokeImported_PVar_Var, 35, 52, 36},
      {ocInvokeImported_PVar_PVar, 36, 60, 44},
      {ocJmp, 43, 28, 12},
      {ocJmpRIf32_PStk, 59, 28, 12},
      {ocJmpRIfNot64_PVar, 84, 44, 28},
      {ocEval_PtrD_PtrL_PtrR, 85, 52, 36},
      {ocEval_StkD_StkL_StkR, 147, 52, 36},
      {ocEval_PVarD_PVarL_PVarR, 178, 76, 60},
      {ocEval_PVarD_PStkL_PStkR, 184, 44, 28},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(OpcodeName(r.op));
    EXPECT_EQ(static_cast<uint32_t>(r.op), r.value);
    EXPECT_EQ(EngineInstructionLength(r.op), EngineKeepsPositions() ? r.kq2 : r.brelvox2);
  }
  EXPECT_EQ(InstructionHeaderSize(), EngineKeepsPositions() ? 20u : 4u);
  // 185 is one past the last value in the rows above. Lookup by number answers an unknown opcode
  // with an empty name, lookup by name with -1.
  EXPECT_STREQ(OpcodeName(185), "");
  EXPECT_EQ(OpcodeByName("ocFoo"), -1);
}

TEST(OpcodeTable, EvaluationRecordsFollowTheFieldRule) {
  // Unlike the golden comparison, this keeps reserved fields, so one appearing in these records
  // would fail the test.
  auto names = [](const TRecordLayout& r) {
    std::vector<std::string> v;
    for (uint8_t i = 0; i < r.count; ++i) v.emplace_back(r.fields[i].name);
    return v;
  };
  using V = std::vector<std::string>;
  // Five fields of 8 bytes make 40. The left operand's stack offset is recorded here, but not in
  // the next two records, where the right operand is a `Ptr` or a `PStk`.
  EXPECT_EQ(names(TOC_Eval__PtrD_PStkL_StkR), (V{"PROC", "PTRD", "SOFFSETL", "SOFFSETR", "STACKINC"}));
  EXPECT_EQ(TOC_Eval__PtrD_PStkL_StkR.size, 40);
  EXPECT_EQ(names(TOC_Eval__PtrD_PStkL_PtrR), (V{"PROC", "PTRD", "PTRR"}));
  EXPECT_EQ(TOC_Eval__PtrD_PStkL_PtrR.size, 24);
  EXPECT_EQ(names(TOC_Eval__StkD_PStkL_PStkR), (V{"PROC", "STACKINC"}));
  EXPECT_EQ(TOC_Eval__StkD_PStkL_PStkR.size, 16);
  unsigned longest = 0;
  std::vector<std::string> longestNames;
  // Runs to the end of the table, so it relies on evaluations being the last opcodes.
  for (uint32_t op = ocEval_PtrD_PtrL_PtrR; op < kOpcodeCount; ++op) {
    unsigned s = kOpcodeInfo[op].RecordSize();
    // A longer record restarts the list and then joins it through the next test; ties are appended
    // in opcode order. The maximum of 56 is seven 8-byte fields, a `PVar` operand taking two of
    // them.
    if (s > longest) longestNames.clear(), longest = s;
    if (s == longest) longestNames.emplace_back(kOpcodeInfo[op].name);
  }
  EXPECT_EQ(longest, 56u);
  EXPECT_EQ(longestNames,
            (V{"ocEval_PVarD_StkL_PVarR", "ocEval_PVarD_PVarL_StkR", "ocEval_PVarD_PVarL_PVarR"}));
}

// The modes `a`, `b` and `c` follow the order in the opcode's name: destination, left and right
// for an evaluation, procedure and then result for an invocation.
TEST(OpcodeTable, FamilyDescriptions) {
  const TOpcodeInfo& j = OpcodeInfo(ocJmpRIfNot16_Ptr);
  EXPECT_EQ(j.family, TOpcodeFamily::JmpRIf);
  EXPECT_EQ(j.a, EOperandMode::Ptr);
  EXPECT_EQ(j.width, 16);
  EXPECT_TRUE(j.ifNot);
  const TOpcodeInfo& ev = OpcodeInfo(ocEval_VarD_PStkL_StkR);
  EXPECT_EQ(ev.family, TOpcodeFamily::Eval);
  EXPECT_EQ(ev.a, EOperandMode::Var);
  EXPECT_EQ(ev.b, EOperandMode::PStk);
  EXPECT_EQ(ev.c, EOperandMode::Stk);
  const TOpcodeInfo& inv = OpcodeInfo(ocInvokeImported_Ptr_PVar);
  EXPECT_EQ(inv.family, TOpcodeFamily::InvokeResult);
  EXPECT_EQ(inv.a, EOperandMode::Ptr);
  EXPECT_EQ(inv.b, EOperandMode::PVar);
}

TEST(OpcodeTable, DumpShowsFieldsAndPositions) {
  TZaroCodeEmitterBase e;
  TDocPos pos{3, 7, "t.p"};
  // Only this instruction is given a position, so the other two must list without brackets even in
  // the layout that keeps positions.
  e._PopStackToVar(4, 8, &pos);
  e._IncTry(40, TRY_NOEXCEPT);
  e._JmpSafe(ENDJUMP);
  std::string listing = DumpCode(e.Code(), static_cast<std::size_t>(e.CodeLen()));
  // Offsets advance by header plus record: 20 + 16 puts the second instruction at 36, and 4 + 16
  // puts it at 20 in the other layout.
  if (EngineKeepsPositions()) {
    EXPECT_EQ(listing,
              "0000 ocPopStackToVar [3:7 t.p] SIZE=4 VOFFSET=8\n"
              "0036 ocIncTry JMP=40 JMPFINALLY=TRY_NOEXCEPT\n"
              "0072 ocJmpSafe TARGET=ENDJUMP\n");
  } else {
    EXPECT_EQ(listing,
              "0000 ocPopStackToVar SIZE=4 VOFFSET=8\n"
              "0020 ocIncTry JMP=40 JMPFINALLY=TRY_NOEXCEPT\n"
              "0040 ocJmpSafe TARGET=ENDJUMP\n");
  }
  // A truncated instruction and an unknown opcode end the listing.
  EXPECT_EQ(DumpCode(e.Code(), 10), "0000 ocPopStackToVar (truncated)\n");
  // Four bytes are less than a 20-byte header, yet both layouts report the unknown opcode, so it
  // must be recognised before the length is checked.
  uint32_t bad = 185;
  EXPECT_EQ(DumpCode(&bad, 4), "0000 ?185\n");
}

// python3's struct module decodes a dumped code buffer on its own.
TEST(OpcodeTable, LayoutAgreesWithAnIndependentDecoder) {
  ASSERT_EQ(std::system("python3 -c 'import struct' >/dev/null 2>&1"), 0) << "python3 is missing";
  TZaroCodeEmitterBase e;
  TDocPos pos{12, 34, ""};
  // Distinct values, some of them negative, make swapped fields or a lost sign show up in the
  // decoded output.
  e._InvokeImported_PVar_PVar(0x10, 0x20, -3, 0x40, 24, &pos);
  e._Eval__PVarD_StkL_PVarR(nullptr, 1, -2, 3, 4, -5, -6, &pos);
  e._JmpRIfNot8_PVar(-44, 7, -8, &pos);
  // Both layouts' binaries run this test at once: the files are per process.
  const std::string stem = ::testing::TempDir() + "vm_decode_" + std::to_string(getpid());
  std::string file = stem + ".bin";
  {
    // The enclosing block closes the stream, which flushes it before python3 opens the file.
    std::ofstream out(file, std::ios::binary);
    out.write(static_cast<const char*>(e.Code()), e.CodeLen());
  }
  // The header size arrives as an argument and decides whether a position is read. The `<` formats
  // are little-endian and unpadded, so the three records take exactly 40, 56 and 24 bytes, and the
  // closing assert rejects leftover bytes.
  std::string script =
      "import struct,sys\n"
      "b=open(sys.argv[1],'rb').read(); h=int(sys.argv[2]); o=0; out=[]\n"
      "def head():\n"
      "  global o\n"
      "  op=struct.unpack_from('<I',b,o)[0]\n"
      "  pos=struct.unpack_from('<IIQ',b,o+4) if h==20 else ()\n"
      "  o+=h; return op,pos\n"
      "op,pos=head(); out.append((op,pos)+struct.unpack_from('<QQqqQ',b,o)); o+=40\n"
      "op,pos=head(); out.append((op,pos)+struct.unpack_from('<QQqQQqq',b,o)); o+=56\n"
      "op,pos=head(); out.append((op,pos)+struct.unpack_from('<qQq',b,o)); o+=24\n"
      "assert o==len(b)\n"
      "print(repr(out))\n";
  std::string py = stem + ".py";
  {
    std::ofstream out(py);
    out << script;
  }
  std::string cmd = "python3 " + py + " " + file + " " + std::to_string(InstructionHeaderSize());
  FILE* pipe = popen(cmd.c_str(), "r");
  ASSERT_NE(pipe, nullptr);
  char buf[1024];
  std::string result;
  while (fgets(buf, sizeof buf, pipe)) result += buf;
  // A failed assert in the script shows up as a nonzero status here. The files are removed before
  // `rc` is checked, because a failing ASSERT returns from the test at once.
  int rc = pclose(pipe);
  std::remove(file.c_str());
  std::remove(py.c_str());
  ASSERT_EQ(rc, 0) << result;
  // Each decoded tuple is the opcode, the position tuple (empty without positions), then the
  // operands in record order.
  std::string p = EngineKeepsPositions() ? "(12, 34, 0)" : "()";
  EXPECT_EQ(result, "[(36, " + p + ", 16, 32, -3, 64, 24), (173, " + p + ", 0, 1, -2, 3, 4, -5, -6), (81, " +
                        p + ", -44, 7, -8)]\n");
}

}  // namespace
