// tokdump [--loose] [--all] [FILE]: lists the tokens of a script, one per
// line with its line and column ("3:7 Identifier "x"").  Reads FILE through
// the file tokenizer (line ends made uniform), or standard input as it
// stands.  Exit status 1 after an error (listed as "error: ...").
#include <cstdio>
#include <cstring>
#include <iostream>
#include <iterator>
#include <memory>
#include <string>

#include "engine/base/token_dump.h"
#include "rtl/exceptions.h"

int main(int argc, char** argv) {
  using namespace vantrel;
  TTokenDumpOptions options;
  const char* file = nullptr;
  for (int i = 1; i < argc; ++i) {
    if (std::strcmp(argv[i], "--loose") == 0) {
      options.Loose = true;
    } else if (std::strcmp(argv[i], "--all") == 0) {
      options.All = true;
    } else if (argv[i][0] == '-' && argv[i][1] != '\0') {
      std::cerr << "usage: tokdump [--loose] [--all] [FILE]\n";
      return 2;
    } else {
      file = argv[i];
    }
  }
  std::unique_ptr<TZaroTokenizerBase> tokenizer;
  try {
    if (file != nullptr) {
      tokenizer = std::make_unique<TZaroTokenizerFile>(std::string(file));
    } else {
      std::string text((std::istreambuf_iterator<char>(std::cin)), std::istreambuf_iterator<char>());
      tokenizer = std::make_unique<TZaroTokenizerString>(std::move(text));
    }
  } catch (const Exception& e) {
    std::cerr << "tokdump: " << e.Text() << "\n";
    return 1;
  }
  std::string out;
  bool ok = DumpTokens(*tokenizer, options, out);
  std::fwrite(out.data(), 1, out.size(), stdout);
  return ok ? 0 : 1;
}
