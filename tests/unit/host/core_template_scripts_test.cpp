// kq2's core routine template against the text, with everything kq2 adds
// to a compile (the units a script uses, the host's declarations): every
// script test compiles to the same code either way.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "../engine/compiler/code_text.h"
#include "engine/base/exceptions.h"
#include "engine/base/tokenizer.h"
#include "engine/compiler/core_template.h"
#include "engine/compiler/engine_init.h"
#include "host/chains.h"
#include "host/kq2_program.h"

namespace vantrel {
namespace {

namespace fs = std::filesystem;

// The code of the script File compiled as kq2 compiles it, with the
// template T or from the text; the error message when the compile fails.
std::string CompileAsKq2(const fs::path& File, const TCoreTemplate* T) {
  InitCompilerUnit();
  SetCoreTemplate(T);
  struct TReset {
    ~TReset() { SetCoreTemplate(nullptr); }
  } reset;
  // Included files are found beside the script.
  const fs::path before = fs::current_path();
  fs::current_path(File.parent_path());
  struct TBack {
    fs::path Dir;
    ~TBack() { fs::current_path(Dir); }
  } back{before};
  TScriptEnvironment env;
  TZaroTokenizerFile tokenizer(File.filename().string());
  tokenizer.SetOptions(env.Options);
  TZaroCompiler* c = new TZaroCompiler(&tokenizer, false);
  struct TFree {
    TZaroCompiler*& C;
    ~TFree() { delete C; }
  } free{c};
  TChainArr stored;
  SetUpScriptCompiler(*c, env, File.filename().string(), stored, &c);
  c->OnHint = nullptr;
  try {
    c->Compile(true);
  } catch (const Exception& e) {
    return "error: " + e.Message();
  }
  // The scripts named core_text_* override a library routine or include a
  // file: they compile the core routines from the text.  Every other script
  // test (words in comments and strings included) uses the template.
  const bool text = File.filename().string().rfind("core_text_", 0) == 0;
  if (T != nullptr && (c->CoreState != nullptr) == text) return text ? "the template was used" : "the template was not used";
  return CodeText(*c);
}

TEST(CoreTemplateScripts, EveryScriptTestCompilesAsFromTheText) {
  const fs::path root = fs::path(VANTREL_TESTS_DIR) / "scripts";
  std::vector<fs::path> files;
  for (const auto& e : fs::recursive_directory_iterator(root))
    if (e.is_regular_file() && e.path().extension() == ".p") files.push_back(e.path());
  std::sort(files.begin(), files.end());
  ASSERT_GT(files.size(), 200u);
  for (const fs::path& f : files)
    EXPECT_EQ(CodeTextDifference(CompileAsKq2(f, &kZaroCoreTemplate), CompileAsKq2(f, nullptr)), "") << f;
}

}  // namespace
}  // namespace vantrel
