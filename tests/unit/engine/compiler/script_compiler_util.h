// A compiler over script text with what every host declares before Compile:
// "string" as the alias of AnsiString; the engine is started first.
#pragma once

#include <memory>
#include <string>

#include "engine/base/tokenizer.h"
#include "engine/compiler/compiler.h"
#include "engine/compiler/engine_init.h"

namespace vantrel {

inline std::unique_ptr<TZaroCompiler> NewScriptCompiler(const std::string& Source, const char* FileName) {
  InitCompilerUnit();
  auto c = std::make_unique<TZaroCompiler>(new TZaroTokenizerString(Source, FileName), true);
  c->AddGlobalType(c->GetBaseType(ltAnsiString)->CreateCopy(false), "string", true);
  return c;
}

}  // namespace vantrel
