// Whole compiles over the base definitions, run on the machine: a compiler
// as the interpreter makes one (the string type declared before Compile) and
// a run that captures standard output and the engine error that ended it.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "engine/base/exceptions.h"
#include "engine/base/tokenizer.h"
#include "engine/compiler/compiler.h"
#include "engine/compiler/engine_init.h"
#include "engine/vm/interpreter.h"

namespace vantrel::test {

// The interpreter's options ($FAFF): continue in case arms, loose
// semicolons, assertions and the rest.
inline constexpr ECompilerOptionsSet kKq2Options{0xFAFFu};

inline std::unique_ptr<TZaroCompiler> NewBaseCompiler(const std::string& Src,
                                                      std::optional<ECompilerOptionsSet> Options = std::nullopt) {
  InitCompilerUnit();
  auto c = std::make_unique<TZaroCompiler>(new TZaroTokenizerString(Src, "t.p"), true);
  if (Options) {
    c->FBaseOptions = *Options;
    c->Options = *Options;
  }
  c->AddGlobalType(c->GetBaseType(ltAnsiString)->CreateCopy(false), "string", true);
  return c;
}

struct TRunResult {
  std::string Out;
  std::string Error;
};

// Compiles and runs Src; the output and the engine error that ended it.
// Declare adds what the host would declare before the compile.
inline TRunResult CompileRun(const std::string& Src, std::optional<ECompilerOptionsSet> Options = std::nullopt,
                             const std::function<void(TZaroCompiler&)>& Declare = {}) {
  TRunResult r;
  std::unique_ptr<TZaroCompiler> c;
  std::fflush(stdout);
  testing::internal::CaptureStdout();
  try {
    c = NewBaseCompiler(Src, Options);
    if (Declare) Declare(*c);
    c->Compile(false);
    c->SetDoContinue(bTrue);
    RunCode(*c, c->Emitter()->Code(), static_cast<std::size_t>(c->Emitter()->CodeLen()));
  } catch (const zrException& e) {
    r.Error = e.Message();
  }
  std::fflush(stdout);
  r.Out = testing::internal::GetCapturedStdout();
  return r;
}

// A native routine that calls the script routine value it is given, as an
// event or a compare routine of a unit's class is called; DeclareCallBack
// declares it as CallBack(P: Pointer).
inline void CallBackNative(PParamArray Params) {
  uint64_t routine = 0;
  std::memcpy(&routine, Params[0], sizeof routine);
  CallRoutineValue(routine, {}, nullptr);
}

inline void DeclareCallBack(TZaroCompiler& C) {
  C.AddGlobalProcedure("CallBack(P: Pointer)", reinterpret_cast<void*>(&CallBackNative));
}

}  // namespace vantrel::test
