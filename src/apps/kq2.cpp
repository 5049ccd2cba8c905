// kq2: the command-line interpreter.  Compiles one script file in memory and
// runs it on the virtual machine, on the console; with -g it writes the .px
// image instead.  Everything of substance lives in the libraries: this file
// strings the start-up, the cycle and the exit statuses together.
#include <unistd.h>

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <exception>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "engine/base/exceptions.h"
#include "engine/base/tokenizer.h"
#include "engine/compiler/chain_store.h"
#include "engine/compiler/compiler.h"
#include "engine/compiler/engine_init.h"
#include "engine/compiler/syslib_natives.h"
#include "engine/vm/interpreter.h"
#include "engine/vm/opcodes.h"
#include "host/compiler_units.h"
#include "host/kq2_program.h"
#include "host/log_line.h"
#include "host/pid_file.h"
#include "host/px_image.h"
#include "rtl/exceptions.h"
#include "rtl/strings.h"
#include "util/string_util.h"

namespace vantrel {
namespace {

// The log file AppendToLog writes to (KQ2_LOG_FILE).
std::string gLogFile;

// One line on standard output (the stream the script writes to).
void PrintLine(std::string_view Line) {
  std::fwrite(Line.data(), 1, Line.size(), stdout);
  std::fputc('\n', stdout);
}

// AppendToLog(Msg: String): argument 0 is the address of the script's string.
void _APPENDTOFILE(PParamArray Params) { AppendToLogFile(gLogFile, AStrView(Params[0])); }

// What one cycle ended with.
enum class ECycleEnd { Done, RunError, Chain };

class TKq2 {
 public:
  TKq2(TKq2CommandLine Cmd) : FCmd(std::move(Cmd)) {}

  // The cycles until one ends without a chain request; the exit status.
  int Run() {
    FStored.clear();
    std::string fileName = FCmd.FILENAME;
    for (;;) {
      std::string found;
      if (!FindScriptFile(fileName, found)) {
        PrintLine(NotFoundLine(fileName));
        return kKq2ExitNotFound;
      }
      int status = kKq2ExitOk;
      const ECycleEnd end = Cycle(found, fileName, status);
      if (end != ECycleEnd::Chain) return status;
    }
  }

 private:
  // One cycle over FileName (found).  On a chain request NextName is the
  // name the script asked for.
  ECycleEnd Cycle(const std::string& FileName, std::string& NextName, int& Status) {
    // The compiler reads the tokenizer and frees it with itself.
    auto* tokenizer = new TZaroTokenizerFile(FileName);
    tokenizer->SetOptions(FCmd.USEOPTIONS);
    const std::string doc = tokenizer->Doc();
    auto compiler = std::make_unique<TZaroCompiler>(tokenizer, true);
    TZaroCompiler& c = *compiler;
    c.FBaseOptions = FCmd.USEOPTIONS;
    c.Options = FCmd.USEOPTIONS;
    c.OnHint = [](TZaroCompilerBase*, const std::string& Msg) { PrintLine("HINT: " + Msg); };
    AttachUnitLoader(c);

    DeclareHostNames(c, FileName);
    c.SetChainFilename("");
    c.LoadChainArray(FStored);

    if (FCmd.DOCOMPILEONLY) {
      Status = CompileToImage(c, FileName, doc);
      return ECycleEnd::Done;
    }
    if (!CompileScript(c)) {
      Status = kKq2ExitCompileError;
      return ECycleEnd::Done;
    }

    // The machine does not stop at the code's length: an ocNone ends it.
    TZaroCodeEmitter* em = c.Emitter();
    int32_t at = em->CodeLen();
    em->_OpCode(ocNone, at);
    em->_DocPos(at);

    bool failed = false;
    c.SetDoContinue(bTrue);
    try {
      RunCode(c, em->Code(), static_cast<std::size_t>(em->CodeLen()));
    } catch (const Exception& e) {
      std::fflush(stdout);
      PrintLine(e.Message());
      failed = true;
    }
    std::fflush(stdout);

    if (c.DoContinue() == bChain) {
      c.SaveChainArray(FStored);
      NextName = c.ChainFileName();
      return ECycleEnd::Chain;
    }
    c.ChainClear();
    c.SaveChainArray(FStored);
    Status = failed ? kKq2ExitRunError : kKq2ExitOk;
    return failed ? ECycleEnd::RunError : ECycleEnd::Done;
  }

  // The build constants, the type string and AppendToLog.
  static void DeclareHostNames(TZaroCompiler& c, const std::string& FileName) {
    const std::pair<const char*, std::string> constants[] = {
        {"__Version__", std::string(kVantrelVersion)},
        {"__Engine__", std::string(kVantrelEngine)},
        {"__Build__", std::string(kVantrelBuild)},
        {"ExecFilename", FileName},
    };
    for (const auto& [name, value] : constants) {
      TZaroGlobalVar* v = c.AddGlobalVarAnsiString(value, name);
      if (v != nullptr) v->SetConstant(true);
    }
    c.AddGlobalType(c.GetBaseType(ltAnsiString)->CreateCopy(false), "string", true);
    c.AddGlobalProcedure("AppendToLog(Msg:String)", reinterpret_cast<void*>(&_APPENDTOFILE));
  }

  // Compiles; on an error prints the compilation error line.
  static bool CompileScript(TZaroCompiler& c) {
    try {
      c.Compile(false);
      return true;
    } catch (const Exception& e) {
      std::fflush(stdout);
      PrintLine(CompilationErrorLine(e.Message()));
      return false;
    }
  }

  // -g: compiles and writes the image of the source into the working folder.
  static int CompileToImage(TZaroCompiler& c, const std::string& FileName, const std::string& Doc) {
    const auto t = std::chrono::steady_clock::now();
    if (!CompileScript(c)) return kKq2ExitCompileError;
    const auto ms =
        std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - t).count();
    PrintLine(CompilingTimeLine(ms));
    const std::string name = PxImageFileName(FileName);
    const int64_t size = WritePxImage(name, MakePxImage(Doc));
    PrintLine(CompiledReportLine(name, c.Emitter()->CodeLen(), size));
    return kKq2ExitOk;
  }

  TKq2CommandLine FCmd;
  TChainArr FStored;
};

int Main(int argc, char** argv) {
  std::vector<std::string> all(argv, argv + argc);
  ZaroSetProgramArguments(all);
  ZaroSetCleanStrRoutine(&CLEANSTR);
  const std::string ownPath = OwnExecutablePath(argc > 0 ? argv[0] : "kq2");

  if (argc <= 1) {
    std::fputs(SHOWHELP(false, ownPath).c_str(), stdout);
    return kKq2ExitOk;
  }

  const TKq2Paths paths = TKq2Paths::FromEnvironment();
  gLogFile = paths.LogFile;
  // Only a pid file this process wrote is deleted when it ends.
  TPidFileGuard pidGuard(getuid() == 0 ? PidFileName(paths.PidDir, ownPath) : std::string());
  try {
    if (getuid() == 0) WritePidFile(pidGuard.Path(), getpid());
    EnsureLogFolder(paths.LogFile);

    const TKq2CommandLine cmd =
        PROCESSCOMMANDLINE(std::vector<std::string>(all.begin() + 1, all.end()), ownPath);
    if (cmd.DOVERSION) {
      PrintLine(VersionLine());
      return kKq2ExitOk;
    }
    if (cmd.DOHELP || cmd.DOHISTORYLOG) {
      std::fputs(SHOWHELP(true, ownPath).c_str(), stdout);
      return kKq2ExitOk;
    }
    InitCompilerUnit();
    TKq2 program(cmd);
    const int status = program.Run();
    std::fflush(stdout);
    return status;
  } catch (const Exception& e) {
    std::fflush(stdout);
    PrintLine("Fatal error: " + e.Message());
  } catch (const std::exception& e) {
    std::fflush(stdout);
    PrintLine(std::string("Fatal error: ") + e.what());
  }
  return kKq2ExitFatal;
}

}  // namespace
}  // namespace vantrel

int main(int argc, char** argv) { return vantrel::Main(argc, argv); }
