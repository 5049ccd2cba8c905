// Compiles arbitrary text the way kq2 does, for the robustness tests (the
// mutation test and the libFuzzer target): kq2's options, the type string,
// and nothing that reaches outside the process.  {$stop} and {$wait} do
// nothing, directive output goes nowhere, and includes reach only the
// fixture files of one folder (the others are skipped unread).
#pragma once

#include <fcntl.h>
#include <unistd.h>

#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <fstream>
#include <iostream>
#include <mutex>
#include <ostream>
#include <streambuf>
#include <string>
#include <string_view>
#include <thread>
#include <utility>

#include "engine/base/exceptions.h"
#include "engine/base/tokenizer.h"
#include "engine/compiler/compiler.h"
#include "engine/compiler/engine_init.h"
#include "engine/vm/interpreter.h"

namespace vantrel::test {

class TCompileHarness {
 public:
  // The main text is named Dir/fuzz.p; the include fixtures are written
  // into Dir (an existing folder).
  explicit TCompileHarness(std::string Dir) : FDir(std::move(Dir)) {
    InitCompilerUnit();
    for (const auto& [file, text] : kIncludeFixtures) WriteFile(FDir + "/" + file, text);
  }

  // Names of the fixture files, with their text: an unguarded
  // self-include, a guarded one, and one that includes the main file.
  static constexpr std::pair<const char*, const char*> kIncludeFixtures[] = {
      {"self.inc", "1 + {$include self.inc}"},
      {"guard.inc", "{$ifndef GUARD}{$define GUARD}{$include guard.inc}const G = 1;{$endif}"},
      {"main.inc", "{$include fuzz.p}"},
  };

  // Compiles Text; "" when it compiled, else the engine error's message.
  // Anything that is not an engine error passes on to the caller.  With
  // BaseDefinitions false the compiler declares no system library (much
  // faster; the parser and the type system still see everything).
  std::string Compile(std::string_view Text, bool BaseDefinitions = true) {
    return CompileThen(Text, BaseDefinitions, [](TZaroCompiler&) {});
  }

  // Compiles Text and runs what compiles, with standard input and output
  // on /dev/null, for at most about twice Budget: past Budget the run is
  // asked to stop (DOCONTINUE bFalse: the open finally parts still run),
  // past twice Budget it is ended outright (bChain), so that a script that
  // loops for ever is no finding.  "" when it compiled and ran to its end
  // or was stopped, else the engine error's message (compile or run time).
  std::string CompileRun(std::string_view Text, bool BaseDefinitions, std::chrono::milliseconds Budget) {
    return CompileThen(Text, BaseDefinitions, [Budget](TZaroCompiler& c) {
      TQuietStdio quiet;
      std::mutex m;
      std::condition_variable cv;
      bool done = false;
      std::thread watchdog([&] {
        std::unique_lock<std::mutex> lock(m);
        if (cv.wait_for(lock, Budget, [&] { return done; })) return;
        c.SetDoContinue(bFalse);
        if (cv.wait_for(lock, Budget, [&] { return done; })) return;
        c.SetDoContinue(bChain);
      });
      auto finish = [&] {
        {
          std::lock_guard<std::mutex> lock(m);
          done = true;
        }
        cv.notify_all();
        watchdog.join();
      };
      try {
        c.SetDoContinue(bTrue);
        RunCode(c, c.Emitter()->Code(), static_cast<std::size_t>(c.Emitter()->CodeLen()));
      } catch (...) {
        finish();
        throw;
      }
      finish();
    });
  }

  const std::string& Dir() const { return FDir; }

 private:
  // Standard input and output on /dev/null while it lives.
  class TQuietStdio {
   public:
    TQuietStdio() {
      std::fflush(stdout);
      std::cout.flush();
      FIn = ::dup(0);
      FOut = ::dup(1);
      const int null = ::open("/dev/null", O_RDWR);
      if (null >= 0) {
        ::dup2(null, 0);
        ::dup2(null, 1);
        ::close(null);
      }
    }
    ~TQuietStdio() {
      std::fflush(stdout);
      std::cout.flush();
      if (FIn >= 0) ::dup2(FIn, 0), ::close(FIn);
      if (FOut >= 0) ::dup2(FOut, 1), ::close(FOut);
    }
    TQuietStdio(const TQuietStdio&) = delete;
    TQuietStdio& operator=(const TQuietStdio&) = delete;

   private:
    int FIn = -1, FOut = -1;
  };

  template <typename F>
  std::string CompileThen(std::string_view Text, bool BaseDefinitions, F&& After) {
    const ECompilerOptionsSet options{0xFAFF};
    // A text that may include the main file finds itself on disk.
    if (Text.find("fuzz.p") != std::string_view::npos || Text.find("main.inc") != std::string_view::npos)
      WriteFile(FDir + "/fuzz.p", Text);
    auto* tokenizer = new TZaroTokenizerString(std::string(Text), FDir + "/fuzz.p");
    tokenizer->SetOptions(options);
    TBareCompiler c(tokenizer, BaseDefinitions);
    c.FBaseOptions = options;
    c.Options = options;
    TDirectives& d = c.Directives();
    d.OnStop = [] {};
    d.OnWait = [] {};
    d.Output = &FNull;
    d.OnHandleDirective = [](TZaroCompiler*, const std::string& Directive, const std::string& Argument, bool,
                             bool) { return IsInclude(Directive) && !IsFixture(Argument); };
    try {
      c.AddGlobalType(c.GetBaseType(ltAnsiString)->CreateCopy(false), "string", true);
      c.Compile(false);
      After(c);
    } catch (const zrException& e) {
      return e.Message();
    }
    return std::string();
  }

  class TBareCompiler : public TZaroCompiler {
   public:
    TBareCompiler(TZaroTokenizerBase* ATokenizer, bool BaseDefinitions)
        : TZaroCompiler(ATokenizer, true), FBase(BaseDefinitions) {}
    void InitBaseDefinitions() override {
      if (FBase) TZaroCompiler::InitBaseDefinitions();
    }

   private:
    bool FBase;
  };

  class TNullBuf : public std::streambuf {
   protected:
    int overflow(int c) override { return c == traits_type::eof() ? 0 : c; }
  };

  static void WriteFile(const std::string& Name, std::string_view Text) {
    std::ofstream f(Name, std::ios::binary | std::ios::trunc);
    f.write(Text.data(), static_cast<std::streamsize>(Text.size()));
  }
  static std::string Lower(std::string_view S) {
    std::string r(S);
    for (char& c : r)
      if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    return r;
  }
  static bool IsInclude(const std::string& Directive) {
    const std::string d = Lower(Directive);
    return d == "i" || d == "include" || d == "include_once";
  }
  // The argument (quotes and blanks aside) names a fixture, the main
  // file, or one of the built-in texts (%time%, %date%).
  static bool IsFixture(const std::string& Argument) {
    std::string name;
    for (char c : Argument)
      if (c != '\'' && c != '"' && c != ' ' && c != '\t') name += c;
    name = Lower(name);
    if (name == "%time%" || name == "%date%" || name == "fuzz.p" || name == "+" || name == "-") return true;
    for (const auto& [file, text] : kIncludeFixtures)
      if (name == file) return true;
    return false;
  }

  std::string FDir;
  TNullBuf FNullBuf;
  std::ostream FNull{&FNullBuf};
};

}  // namespace vantrel::test
