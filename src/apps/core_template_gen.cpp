// core_template_gen OUT: compiles an empty script with the options of the
// program of this engine layout (kq2, or a brelvox2 session) and writes the
// core routines' template (engine/compiler/core_template.h) as C++ to OUT.
// A build step over the engine alone: the core routines depend on nothing a
// program declares around the script but the type name "string", so neither
// the units nor the host take part.  OUT is left untouched when it already holds the same
// text.
#include <cstdio>
#include <fstream>
#include <iostream>
#include <sstream>
#include <string>

#include "engine/base/engine_layout.h"
#include "engine/base/exceptions.h"
#include "engine/base/tokenizer.h"
#include "engine/compiler/compiler.h"
#include "engine/compiler/core_template.h"
#include "engine/compiler/engine_init.h"

int main(int argc, char** argv) {
  using namespace vantrel;
  if (argc != 2) {
    std::cerr << "usage: core_template_gen OUT\n";
    return 2;
  }
  try {
    InitCompilerUnit();
    const ECompilerOptionsSet options{EngineKeepsPositions() ? kDefaultUseOptions : kServerUseOptions};
    const std::string file = "core_template.p";
    TZaroTokenizerString tokenizer("begin end.", file);
    tokenizer.SetOptions(options);
    TZaroCompiler* compiler = new TZaroCompiler(&tokenizer, false);
    compiler->FBaseOptions = options;
    compiler->Options = options;
    // "string", the alias of AnsiString that every program declares before
    // the script and that the system library's headers name.
    compiler->AddGlobalType(compiler->GetBaseType(ltAnsiString)->CreateCopy(false), "string", true);
    CaptureCoreRoutines(compiler);
    compiler->Compile(true);
    const std::string text = WriteCoreTemplate(compiler, "kZaroCoreTemplate");
    delete compiler;

    std::ifstream in(argv[1], std::ios::binary);
    std::stringstream old;
    old << in.rdbuf();
    if (in && old.str() == text) return 0;
    in.close();
    std::ofstream out(argv[1], std::ios::binary | std::ios::trunc);
    out << text;
    if (!out) {
      std::cerr << "core_template_gen: cannot write " << argv[1] << "\n";
      return 1;
    }
  } catch (const Exception& e) {
    std::cerr << "core_template_gen: " << e.Message() << "\n";
    return 1;
  }
  return 0;
}
