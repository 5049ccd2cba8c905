/*
 * Gives the type tests a compiler they can drive and a way to read back what was emitted.
 * TestCompiler sets up the types unit, declares the globals the type system looks up and hands
 * script text to a test's callback. ReadCode cuts an emitter's bytes into TInstr views, whose
 * fields are found by name through the opcode's record layout. Those views point into the
 * emitter's buffer, so they must be used before more code is emitted.
 */
#include "types_test_util.h"

#include "engine/eval/eval_procs.h"

namespace vantrel::test {

TestCompiler::TestCompiler() {
  InitTypesUnit();
  Reset(false);
  DeclareGlobals();
}

TestCompiler::~TestCompiler() { Clear(); }

void TestCompiler::DeclareGlobals() {
  auto* label = new TZaroType_Pointer(this, nullptr, true, "!label", nullptr);
  AddGlobalDecl(label);
  AddGlobalDecl(new TFixedSizeType(ltRecord, 16, this, "TMethod"));
  auto* sysType = new TZaroType(ltUnknown, this, "TSystemUnit", nullptr);
  AddGlobalDecl(sysType);
  auto* sys = new TZaroGlobalVar(sysType, false, false, "system", nullptr, nullptr);
  sys->SetConstant(true);
  AddGlobalDecl(sys);
  FStringType = new TZaroType(ltAnsiString, this, "AnsiString", nullptr);
  AddManagedType(FStringType);
}

// Without a callback the text is just kept in LastCode; no code is written and Offset stays as it
// was.
void TestCompiler::EmitCode(const std::string& ACode, int32_t& Offset, const TDocPos* APos) {
  LastCode = ACode;
  if (OnEmit) OnEmit(*this, Offset, APos);
}

void TestCompiler::FinalizeVar(const TResVar& AVar, int32_t& Offset, const TDocPos* APos) {
  // While recording, the base is not called, so no finalizing code is emitted.
  if (RecordFinalize) {
    Finalized.push_back(AVar.StackVar());
    return;
  }
  TZaroCompilerBase::FinalizeVar(AVar, Offset, APos);
}

TFieldName::TFieldName(TestCompiler& C, const std::string& AText) : FText(AText) {
  // The variable refers to FText's own slot. FText is declared first, so it is built before FVar
  // and destroyed after it.
  FVar.reset(new TZaroGlobalVar(C.StringType(), FText.Slot(), false, "", nullptr, nullptr));
}

TFieldName::~TFieldName() = default;

bool TInstr::Has(const char* AField) const { return OpcodeInfo(Op).record->Offset(AField) >= 0; }

uint64_t TInstr::Field(const char* AField) const {
  const TRecordLayout& r = *OpcodeInfo(Op).record;
  for (uint8_t i = 0; i < r.count; ++i) {
    if (std::string_view(r.fields[i].name) != AField) continue;
    // Four-byte fields are widened with zeros, so SField gives a true negative only for 8-byte
    // fields.
    if (r.fields[i].width == 4) return VmLoad<uint32_t>(Rec + r.fields[i].offset);
    return VmLoad<uint64_t>(Rec + r.fields[i].offset);
  }
  ADD_FAILURE() << "no field " << AField << " in " << Name();
  return 0;
}

std::string TInstr::ProcName() const {
  const char* n = EvalProcName(reinterpret_cast<TZaroEvalProc>(Field("PROC")));
  return n ? n : "?";
}

std::vector<TInstr> ReadCode(const TZaroCodeEmitterBase& E, int32_t From) {
  std::vector<TInstr> r;
  const auto* code = static_cast<const uint8_t*>(E.Code());
  int32_t pos = From;
  while (pos < E.CodeLen()) {
    uint32_t op = VmLoad<uint32_t>(code + pos);
    // Must come before the cast and the length lookup, which need a known opcode.
    if (op > kLastOpcode) {
      ADD_FAILURE() << "bad opcode " << op << " at " << pos;
      break;
    }
    r.push_back(TInstr{pos, static_cast<opCode>(op), code + pos + InstructionHeaderSize()});
    pos += static_cast<int32_t>(EngineInstructionLength(static_cast<opCode>(op)));
  }
  EXPECT_EQ(pos, E.CodeLen()) << "code does not end on an instruction boundary";
  return r;
}

std::vector<std::string> OpcodeNames(const TZaroCodeEmitterBase& E, int32_t From) {
  std::vector<std::string> r;
  for (const TInstr& i : ReadCode(E, From)) r.push_back(i.Name());
  return r;
}

}  // namespace vantrel::test
