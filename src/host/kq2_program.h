// The interpreter program: the command line, the help and version texts,
// finding the script file, the paths taken from the environment, the
// compile-and-run cycles with chaining, the -g image, AppendToLog and the
// exit statuses.  src/apps/kq2.cpp is a thin main over Kq2Main.
#pragma once

#include <cstdint>
#include <string>
#include <span>
#include <string_view>
#include <vector>

#include "engine/base/types.h"
#include "engine/compiler/chain_store.h"

namespace vantrel {

// The build constants every cycle declares for the script.
inline constexpr std::string_view kVantrelVersion = "2.0.0";
inline constexpr std::string_view kVantrelEngine = "Vantrel";
inline constexpr std::string_view kVantrelBuild = "(LINUX,CPU64,X86_64,LITTLEENDIAN,OPENSSL,ASPELL,1200120)";

// How the program ends.
enum Kq2ExitStatus : int {
  kKq2ExitOk = 0,             // ran to its end; help; version; image written
  kKq2ExitRunError = 1,       // uncaught run-time error in the last cycle
  kKq2ExitCompileError = 2,   // compilation error (also under -g)
  kKq2ExitNotFound = 3,       // script not found (also a chained name)
  kKq2ExitUsage = 64,         // "-" given for a script (standard input is not read)
  kKq2ExitFatal = 217,        // any other failure that escapes
};

// What the command line asks for.
struct TKq2CommandLine {
  ECompilerOptionsSet USEOPTIONS{kDefaultUseOptions};
  std::string FILENAME;
  bool DOCOMPILEONLY = false;        // -g
  bool DOVERSION = false;            // -v
  bool DOHELP = false;               // -h (with DOHISTORYLOG), -? (without)
  bool DOHISTORYLOG = false;
  bool DOSYNTAXCHECK = false;        // -t: compile and report, never run
  bool DOSYNTAXMETHODCHECK = false;  // -q: -t, and every routine has a body
  bool STDINNAMED = false;           // "-" given where a script goes
};

// Reads the arguments (without argument 0).  An argument that starts with
// "-" or "/" and has at most 3 characters is an option letter with an
// optional modifier, both lower-cased; "-" alone sets STDINNAMED, "/" alone
// is skipped; a longer one is a file name.  The first file name wins;
// without one FILENAME stays empty (the program then prints the help).
TKq2CommandLine PROCESSCOMMANDLINE(const std::vector<std::string>& Args);

// The option letter that switches a compiler option, or '\0' for lcoHints
// (only "h+"/"h-") and lcoInitExternalResult (no letter).
char OptionLetter(ECompilerOption Option);

// "Vantrel v2.0.0 (LINUX,...)" without a line end.
std::string VersionLine();
// The whole help text, every line ended by LF; the release history only
// when History is set.  OwnPath starts the usage line.
std::string SHOWHELP(bool History, std::string_view OwnPath);

// The program's own file path (/proc/self/exe), or Fallback when it cannot
// be read.
std::string OwnExecutablePath(std::string_view Fallback = {});

// The extensions tried after the name itself, in order (the server does
// not try ".PAS").
inline constexpr std::string_view kScriptExtensions[] = {".p", ".pp", ".pas", ".lap", ".PAS"};
inline constexpr std::string_view kServerScriptExtensions[] = {".p", ".pp", ".pas", ".lap"};
// Finds the script: FileName itself when a file (not a folder) of that name
// exists, else the first of FileName + each extension that does.  False
// when none exists (Found is then left alone).
bool FindScriptFile(const std::string& FileName, std::string& Found,
                    std::span<const std::string_view> Extensions = kScriptExtensions);
// The line printed when FindScriptFile fails: FileName + " not found.".
std::string NotFoundLine(std::string_view FileName);

// The line printed for a compile error: 'Compilation error: "' + Message + '"'.
std::string CompilationErrorLine(std::string_view Message);

// Paths the program takes from the environment.
struct TKq2Paths {
  std::string LogFile = "/var/log/kq2";  // KQ2_LOG_FILE
  std::string PidDir = "/var/run/";      // KQ2_PID_DIR
  // KQ2_CONSOLE_CP437=1: the terminal shows console cell bytes from 128 up
  // as their code page 437 characters (UTF-8).
  bool ConsoleCp437 = false;
  // Reads KQ2_LOG_FILE, KQ2_PID_DIR and KQ2_CONSOLE_CP437; an unset or
  // empty variable keeps the default.
  static TKq2Paths FromEnvironment();
};

class TZaroCompiler;
class TZaroTokenizerFile;
class TObject;

// What differs between the interpreter's and the server's script
// environment.
struct TScriptEnvironment {
  ECompilerOptionsSet Options{kDefaultUseOptions};
  std::string_view Engine = kVantrelEngine;
  std::string_view Build = kVantrelBuild;
  bool ServerVariant = false;  // the server's unit loader (no display, no crt)
  bool Hints = true;           // print "HINT: " lines
  bool PreloadAnsiSockets = false;
};

// Steps 2 to 8 of a compile-and-run pass on a new compiler C over the
// script FileName (after the extension search): options, the uses (and
// hint) events, the declarations every pass makes, the chain values of the
// previous pass (moved out of Stored), the preloaded units and the host
// objects: Session over SessionVar when it is given, then Chain and
// Exception over CompilerVar, which is set to &C.  Both are cells of the
// script's own: a script may assign its globals, so the host never reads
// them for what it frees or calls.
void SetUpScriptCompiler(TZaroCompiler& C, const TScriptEnvironment& Env, const std::string& FileName,
                         TChainArr& Stored, TZaroCompiler** CompilerVar, TObject** SessionVar = nullptr);

// The log file AppendToLog appends to (the program sets it from
// KQ2_LOG_FILE before the first cycle).
void SetAppendToLogFile(std::string LogFile);
// AppendToLog(Msg:String): the log line of Msg appended to the log file;
// argument 0 is the address of the script's string.  Raises EInOutError
// when the file cannot be opened or written.
void _APPENDTOFILE(PParamArray Params);

// The compile-and-run loop.  One object per process: its COMPILER member is
// the storage of the script globals Chain and Exception, so it stays at its
// address while cycles run.
class TKq2Program {
 public:
  explicit TKq2Program(TKq2CommandLine Cmd);
  TKq2Program(const TKq2Program&) = delete;
  TKq2Program& operator=(const TKq2Program&) = delete;
  ~TKq2Program();

  // Runs cycles from the command line's file until one ends without a
  // chain request (with -g: writes the image after the first compile).
  // Prints the not-found, compilation error and run-time error lines and
  // returns the exit status.  Failures outside those (a file that cannot be
  // written or read, an error object of another kind) leave as exceptions,
  // after the cycle's objects are freed.
  int Run();

  // Steps 2 to 8 of a cycle on a new compiler C over the script FileName
  // (after the extension search): options, the uses and hint events, the
  // declarations every cycle makes, the chain values of the previous cycle,
  // the preloaded chains unit and the host objects Chain and Exception.
  // Everything that attaches units to a cycle's compiler goes here.
  void SetUpCycleCompiler(TZaroCompiler& C, const std::string& FileName);

  // The chain values held between cycles (empty after the last one).
  const TChainArr& StoredChainArr() const { return STOREDCHAINARR; }

 private:
  enum class ECycleEnd { Done, Chain };
  ECycleEnd Cycle(const std::string& FileName, int& Status, std::string& NextName);
  int CompileToImage(const std::string& FileName);
  bool CompileScript();
  // -t and -q: compiles (and for -q checks that every routine the code
  // reaches has a body); prints the compilation error line on failure.
  bool CheckScript();
  void FreeCycle();

  TKq2CommandLine FCmd;
  TZaroTokenizerFile* PARSER = nullptr;
  TZaroCompiler* COMPILER = nullptr;
  TZaroCompiler* SCRIPTCOMPILER = nullptr;  // the storage of the script's Chain and Exception
  TChainArr STOREDCHAINARR;
  // A script of the chain so far failed (an error or lost output) and
  // chained on: the process does not end with 0.
  bool FChainFailed = false;
};

// The whole program over main's arguments (argument 0 first): help and
// version, the pid file while run as root, the log folder, the cycles and
// the exit status (Kq2ExitStatus).  Anything else that escapes prints
// "Fatal error: " + its message and gives kKq2ExitFatal.  Standard output
// is flushed before it returns.
int Kq2Main(int argc, char** argv);

}  // namespace vantrel
