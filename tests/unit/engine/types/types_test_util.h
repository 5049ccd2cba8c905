// Shared pieces of the type-system tests: a small compiler derived from the
// compiler base, a reader of emitted code, literal field names for the dot
// operator and a guard for replaced grid hooks.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "engine/eval/eval_grid.h"
#include "engine/types/compiler_base.h"
#include "engine/types/pointer_type.h"
#include "engine/types/scalar_types.h"
#include "engine/types/stack_info.h"
#include "engine/types/type_base.h"
#include "engine/types/types_unit.h"
#include "engine/types/var_ref_map.h"
#include "engine/types/variables.h"
#include "engine/vm/opcodes.h"
#include "rtl/strings.h"
#include "../error_of.h"

namespace vantrel::test {

// A record-like type of a fixed size (TMethod stand-in and the like).
class TFixedSizeType : public TZaroType {
 public:
  TFixedSizeType(EZaroBaseType ABase, int64_t ASize, TZaroCompilerBase* C, std::string_view AName)
      : TZaroType(ABase, C, AName, nullptr), FFixed(ASize) {}
  int64_t GetSize() const override { return FFixed; }

 private:
  int64_t FFixed;
};

// The compiler the tests drive: a fixed position, an EmitCode that calls a
// callback, the globals the type system looks up ("!label", "TMethod",
// "system") and a record of FinalizeVar calls.
class TestCompiler : public TZaroCompilerBase {
 public:
  TestCompiler();
  ~TestCompiler() override;

  TDocPos Pos{3, 5, "a.p"};
  TDocPos GetDocPos() const override { return Pos; }

  std::function<void(TestCompiler&, int32_t& Offset, const TDocPos* Pos)> OnEmit;
  std::string LastCode;
  void EmitCode(const std::string& ACode, int32_t& Offset, const TDocPos* APos) override;
  using TZaroCompilerBase::EmitCode;

  bool RecordFinalize = false;
  std::vector<TZaroStackVar*> Finalized;
  void FinalizeVar(const TResVar& AVar, int32_t& Offset, const TDocPos* APos) override;
  using TZaroCompilerBase::FinalizeVar;

  TZaroType* T(EZaroBaseType B) const { return GetBaseType(B); }
  // A plain ltAnsiString type whose constants hold a run-time string: the
  // field names of the dot operator.
  TZaroType* StringType() const { return FStringType; }

  // Declares the globals again (after Clear).
  void DeclareGlobals();

 private:
  TZaroType* FStringType = nullptr;
};

// A constant field name: an unnamed ltAnsiString view over a string that
// the holder owns (so its destruction never needs the string procedures).
class TFieldName {
 public:
  TFieldName(TestCompiler& C, const std::string& AText);
  ~TFieldName();
  TZaroGlobalVar* Var() const { return FVar.get(); }
  TResVar Operand() const { return TResVar::New(FVar.get()); }

 private:
  AnsiString FText;
  std::unique_ptr<TZaroGlobalVar> FVar;
};

// One instruction read back from the code.
struct TInstr {
  int32_t Pos;
  opCode Op;
  const uint8_t* Rec;
  std::string Name() const { return OpcodeName(Op); }
  bool Has(const char* AField) const;
  uint64_t Field(const char* AField) const;
  int64_t SField(const char* AField) const { return static_cast<int64_t>(Field(AField)); }
  void* PField(const char* AField) const { return reinterpret_cast<void*>(Field(AField)); }
  // The ZRE... name of the procedure an evaluation carries.
  std::string ProcName() const;
};

std::vector<TInstr> ReadCode(const TZaroCodeEmitterBase& E, int32_t From = 0);
std::vector<std::string> OpcodeNames(const TZaroCodeEmitterBase& E, int32_t From = 0);

// Restores both grid hooks when it goes.
class THookGuard {
 public:
  THookGuard() : FRes(GETEVALRES), FProc(GETEVALPROC) {}
  ~THookGuard() {
    GETEVALRES = FRes;
    GETEVALPROC = FProc;
  }

 private:
  TGetEvalRes FRes;
  TGetEvalProc FProc;
};

// True when the grid holds a procedure for the cell.
inline bool GridHas(EOperator Op, EZaroBaseType L, EZaroBaseType R) {
  return VALIDEVALFUNCTION(ZAROEVAL_GETPROC(Op, L, R));
}

// A frame variable's operand.
inline TResVar Op(TZaroVar* V) { return TResVar::New(V); }

}  // namespace vantrel::test
