// The intrinsic call nodes: names that scripts call like routines but that
// the compiler turns into dedicated nodes (output, text conversion,
// assertions, flow control, memory, ordinal and size questions, array and
// string editing, labels and raising) and the call of a script-declared
// operator routine.  Most rewrite themselves into calls of hidden routines
// of the base definitions; every temporary tree they build is freed, and
// every argument they lend is handed back, also when an error passes.
#pragma once

#include <span>
#include <string_view>

#include "engine/tree/tree_invoke.h"

namespace vantrel {

class TZaroTree_InternalMethod : public TZaroTree_Invoke {
 public:
  // A call without callee; never constant.
  TZaroTree_InternalMethod(TZaroCompilerBase* ACompiler, const TDocPos* ADocPos = nullptr);
  explicit TZaroTree_InternalMethod(const TZaroTree_Base* ASource);

  // The parser gives the node one argument written after the name without
  // parentheses.
  bool ForceParam() const { return FForceParam; }
  // Keeps the result type, the constness and any resolution.
  void ClearCache() override {}

 protected:
  // A call of the global ACallee (the invoke constructor by name).
  TZaroTree_InternalMethod(std::string_view ACallee, TZaroCompilerBase* ACompiler, const TDocPos* ADocPos);
  // The ordinary call of the callee with the current arguments.
  TResVar CompileCall(int32_t& Offset) { return TZaroTree_Invoke::Compile(Offset); }
  // The global AName as callee; its first overload when it is an overload
  // set.
  void SetGlobalCallee(std::string_view AName);
  [[noreturn]] void RaiseParamCount(int32_t AExpected) const;

  bool FForceParam = false;
};

// -- Output, assertion and flow ------------------------------------------

class TZaroTree_InternalMethod_Print : public TZaroTree_InternalMethod {
 public:
  TZaroTree_InternalMethod_Print(TZaroCompilerBase* ACompiler, const TDocPos* ADocPos = nullptr);
  TResVar Compile(int32_t& Offset) override;
  using TZaroTree_Base::Compile;

 protected:
  TZaroTree_InternalMethod_Print(std::string_view ACallee, TZaroCompilerBase* ACompiler, const TDocPos* ADocPos);
  // One call per argument, non-strings through "ToString".
  TResVar CompileEach(int32_t& Offset);
};

class TZaroTree_InternalMethod_Write : public TZaroTree_InternalMethod_Print {
 public:
  TZaroTree_InternalMethod_Write(TZaroCompilerBase* ACompiler, const TDocPos* ADocPos = nullptr);
};

class TZaroTree_InternalMethod_WriteLn : public TZaroTree_InternalMethod_Write {
 public:
  using TZaroTree_InternalMethod_Write::TZaroTree_InternalMethod_Write;
  TResVar Compile(int32_t& Offset) override;
  using TZaroTree_Base::Compile;
};

class TZaroTree_InternalMethod_ToStr : public TZaroTree_InternalMethod {
 public:
  TZaroTree_InternalMethod_ToStr(TZaroCompilerBase* ACompiler, const TDocPos* ADocPos = nullptr);
  TResVar Compile(int32_t& Offset) override;
  using TZaroTree_Base::Compile;
};

class TZaroTree_InternalMethod_Assert : public TZaroTree_InternalMethod {
 public:
  TZaroTree_InternalMethod_Assert(TZaroCompilerBase* ACompiler, const TDocPos* ADocPos = nullptr);
  TResVar Compile(int32_t& Offset) override;
  using TZaroTree_Base::Compile;
};

class TZaroTree_InternalMethod_IsScriptMethod : public TZaroTree_InternalMethod {
 public:
  TZaroTree_InternalMethod_IsScriptMethod(TZaroCompilerBase* ACompiler, const TDocPos* ADocPos = nullptr);
  TResVar Compile(int32_t& Offset) override;
  using TZaroTree_Base::Compile;
};

class TZaroTree_InternalMethod_Break : public TZaroTree_InternalMethod {
 public:
  using TZaroTree_InternalMethod::TZaroTree_InternalMethod;
  TResVar Compile(int32_t& Offset) override;
  using TZaroTree_Base::Compile;
};

class TZaroTree_InternalMethod_Continue : public TZaroTree_InternalMethod {
 public:
  using TZaroTree_InternalMethod::TZaroTree_InternalMethod;
  TResVar Compile(int32_t& Offset) override;
  using TZaroTree_Base::Compile;
};

// The call of "!op_" + OP_NAME[AOperator], compiled as an ordinary call.
class TZaroTree_InternalMethod_Operator : public TZaroTree_InternalMethod {
 public:
  TZaroTree_InternalMethod_Operator(EOperator AOperator, TZaroCompilerBase* ACompiler,
                                    const TDocPos* ADocPos = nullptr);
  EOperator OperatorType() const { return FOperator; }

 private:
  EOperator FOperator;
};

// -- Exit, Halt, New, Dispose, Default, Swap -----------------------------

class TZaroTree_InternalMethod_Exit : public TZaroTree_InternalMethod {
 public:
  using TZaroTree_InternalMethod::TZaroTree_InternalMethod;
  TResVar Compile(int32_t& Offset) override;
  using TZaroTree_Base::Compile;
};

class TZaroTree_InternalMethod_Halt : public TZaroTree_InternalMethod {
 public:
  using TZaroTree_InternalMethod::TZaroTree_InternalMethod;
  TResVar Compile(int32_t& Offset) override;
  using TZaroTree_Base::Compile;
};

class TZaroTree_InternalMethod_New : public TZaroTree_InternalMethod {
 public:
  TZaroTree_InternalMethod_New(TZaroCompilerBase* ACompiler, const TDocPos* ADocPos = nullptr);
  TResVar Compile(int32_t& Offset) override;
  using TZaroTree_Base::Compile;
};

class TZaroTree_InternalMethod_Dispose : public TZaroTree_InternalMethod {
 public:
  TZaroTree_InternalMethod_Dispose(TZaroCompilerBase* ACompiler, const TDocPos* ADocPos = nullptr);
  // Finalise only: never dereference, free or reset.
  bool FunctionOnly = false;
  TResVar Compile(int32_t& Offset) override;
  using TZaroTree_Base::Compile;
};

class TZaroTree_InternalMethod_Default : public TZaroTree_InternalMethod {
 public:
  using TZaroTree_InternalMethod::TZaroTree_InternalMethod;
  void ClearCache() override { FConstant = bUnknown; }
  bool IsConstant() override;
  TZaroType* ResType() override;
  TZaroGlobalVar* Evaluate() override;
  TResVar Compile(int32_t& Offset) override;
  using TZaroTree_Base::Compile;
};

class TZaroTree_InternalMethod_Swap : public TZaroTree_InternalMethod {
 public:
  TZaroTree_InternalMethod_Swap(TZaroCompilerBase* ACompiler, const TDocPos* ADocPos = nullptr);
  TResVar Compile(int32_t& Offset) override;
  using TZaroTree_Base::Compile;
};

// -- Ordinal and size -----------------------------------------------------

class TZaroTree_InternalMethod_SizeOf : public TZaroTree_InternalMethod {
 public:
  TZaroTree_InternalMethod_SizeOf(TZaroCompilerBase* ACompiler, const TDocPos* ADocPos = nullptr);
  explicit TZaroTree_InternalMethod_SizeOf(const TZaroTree_Base* ASource);
  TZaroGlobalVar* Evaluate() override;
  TResVar Compile(int32_t& Offset) override;
  using TZaroTree_Base::Compile;
};

class TZaroTree_InternalMethod_Ord : public TZaroTree_InternalMethod {
 public:
  using TZaroTree_InternalMethod::TZaroTree_InternalMethod;
  void ClearCache() override { FConstant = bUnknown; }
  bool IsConstant() override;
  TZaroType* ResType() override;
  TZaroGlobalVar* Evaluate() override;
  TResVar Compile(int32_t& Offset) override;
  using TZaroTree_Base::Compile;
};

class TZaroTree_InternalMethod_Low : public TZaroTree_InternalMethod {
 public:
  TZaroTree_InternalMethod_Low(TZaroCompilerBase* ACompiler, const TDocPos* ADocPos = nullptr);
  explicit TZaroTree_InternalMethod_Low(const TZaroTree_Base* ASource);
  TZaroType* ResType() override;
  TZaroGlobalVar* Evaluate() override;
  TResVar Compile(int32_t& Offset) override;
  using TZaroTree_Base::Compile;
};

class TZaroTree_InternalMethod_High : public TZaroTree_InternalMethod {
 public:
  using TZaroTree_InternalMethod::TZaroTree_InternalMethod;
  void ClearCache() override { FConstant = bUnknown; }
  bool IsConstant() override;
  TZaroType* ResType() override;
  TZaroGlobalVar* Evaluate() override;
  TResVar Compile(int32_t& Offset) override;
  using TZaroTree_Base::Compile;
};

class TZaroTree_InternalMethod_Length : public TZaroTree_InternalMethod {
 public:
  using TZaroTree_InternalMethod::TZaroTree_InternalMethod;
  void ClearCache() override { FConstant = bUnknown; }
  bool IsConstant() override;
  TZaroType* ResType() override;
  TZaroGlobalVar* Evaluate() override;
  TResVar Compile(int32_t& Offset) override;
  using TZaroTree_Base::Compile;
};

class TZaroTree_InternalMethod_Succ : public TZaroTree_InternalMethod {
 public:
  using TZaroTree_InternalMethod::TZaroTree_InternalMethod;
  void ClearCache() override { FConstant = bUnknown; }
  bool IsConstant() override;
  TZaroType* ResType() override;
  TZaroGlobalVar* Evaluate() override;
  TResVar Compile(int32_t& Offset) override;
  using TZaroTree_Base::Compile;

 protected:
  TZaroGlobalVar* DoEvaluate();
  TResVar DoCompile(int32_t& Offset);
};

class TZaroTree_InternalMethod_Pred : public TZaroTree_InternalMethod_Succ {
 public:
  using TZaroTree_InternalMethod_Succ::TZaroTree_InternalMethod_Succ;
  TZaroGlobalVar* Evaluate() override;
  TResVar Compile(int32_t& Offset) override;
  using TZaroTree_Base::Compile;

 private:
  template <typename F>
  auto Negated(F AStep) -> decltype(AStep());
};

class TZaroTree_InternalMethod_Inc : public TZaroTree_InternalMethod {
 public:
  using TZaroTree_InternalMethod::TZaroTree_InternalMethod;
  TZaroType* ResType() override;
  TResVar Compile(int32_t& Offset) override;
  using TZaroTree_Base::Compile;

 protected:
  TResVar CompileStep(int32_t& Offset, bool ADec);
};

class TZaroTree_InternalMethod_Dec : public TZaroTree_InternalMethod_Inc {
 public:
  using TZaroTree_InternalMethod_Inc::TZaroTree_InternalMethod_Inc;
  TResVar Compile(int32_t& Offset) override;
  using TZaroTree_Base::Compile;
};

// -- Array and string editing ---------------------------------------------
// Each compiles into a call of the routine of the target's kind: one per
// string kind, one generic routine for dynamic arrays that receives the
// element size and the element type's finaliser and assignment.

class TZaroTree_InternalMethod_SetLength : public TZaroTree_InternalMethod {
 public:
  using TZaroTree_InternalMethod::TZaroTree_InternalMethod;
  TResVar Compile(int32_t& Offset) override;
  using TZaroTree_Base::Compile;
};

class TZaroTree_InternalMethod_Copy : public TZaroTree_InternalMethod {
 public:
  using TZaroTree_InternalMethod::TZaroTree_InternalMethod;
  // The source's type; AnsiString for a short string, a dynamic array of
  // the element type for a static array.
  TZaroType* ResType() override;
  TResVar Compile(int32_t& Offset) override;
  using TZaroTree_Base::Compile;
};

class TZaroTree_InternalMethod_Delete : public TZaroTree_InternalMethod {
 public:
  using TZaroTree_InternalMethod::TZaroTree_InternalMethod;
  TResVar Compile(int32_t& Offset) override;
  using TZaroTree_Base::Compile;
};

class TZaroTree_InternalMethod_Insert : public TZaroTree_InternalMethod {
 public:
  using TZaroTree_InternalMethod::TZaroTree_InternalMethod;
  TResVar Compile(int32_t& Offset) override;
  using TZaroTree_Base::Compile;
};

// -- Label, Goto, Raise ---------------------------------------------------

class TZaroTree_InternalMethod_Label : public TZaroTree_InternalMethod {
 public:
  TZaroTree_InternalMethod_Label(TZaroCompilerBase* ACompiler, const TDocPos* ADocPos = nullptr);
  TResVar Compile(int32_t& Offset) override;
  using TZaroTree_Base::Compile;
};

class TZaroTree_InternalMethod_Goto : public TZaroTree_InternalMethod {
 public:
  TZaroTree_InternalMethod_Goto(TZaroCompilerBase* ACompiler, const TDocPos* ADocPos = nullptr);
  TResVar Compile(int32_t& Offset) override;
  using TZaroTree_Base::Compile;
};

class TZaroTree_InternalMethod_Raise : public TZaroTree_InternalMethod {
 public:
  TZaroTree_InternalMethod_Raise(TZaroCompilerBase* ACompiler, const TDocPos* ADocPos = nullptr);
};

// -- Registration ---------------------------------------------------------

using TIntrinsicMaker = TZaroTree_ExprBase* (*)(TZaroCompilerBase* ACompiler, const TDocPos* ADocPos);
struct TIntrinsicEntry {
  std::string_view Name;
  TIntrinsicMaker Make;
};
// The internal-method names this layer builds, each with its maker.
std::span<const TIntrinsicEntry> TreeIntrinsicEntries();
// Fills the node factory of the tree's own nodes and installs the tree
// operations the type system builds trees through.  Idempotent.
void RegisterTreeIntrinsics();
// The tree layer's implementation of the type system's tree operations
// (one instance for the process; it holds no state).
class TTreeOperations;
TTreeOperations* TreeOperationsImpl();

}  // namespace vantrel
