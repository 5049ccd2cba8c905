// The interpreter program's own pieces that stand apart from compiling and
// running: the command line, the help and version texts, finding the script
// file, the paths taken from the environment and the exit statuses.
// src/apps/kq2.cpp strings them together around the compiler.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "engine/base/types.h"

namespace vantrel {

// The build constants every cycle declares for the script.
inline constexpr std::string_view kVantrelVersion = "2.0.0";
inline constexpr std::string_view kVantrelEngine = "Vantrel";
inline constexpr std::string_view kVantrelBuild = "(LINUX,CPU64,X86_64,LITTLEENDIAN,OPENSSL,ASPELL,1200120)";

// The options every run starts from: all on except overflow checking and
// scoped enumerations.
inline constexpr uint32_t kDefaultUseOptions = 0xFAFF;

// How the program ends.
enum Kq2ExitStatus : int {
  kKq2ExitOk = 0,             // ran to its end; help; version; image written
  kKq2ExitRunError = 1,       // uncaught run-time error in the last cycle
  kKq2ExitCompileError = 2,   // compilation error (also under -g)
  kKq2ExitNotFound = 3,       // script not found (also a chained name)
  kKq2ExitFatal = 217,        // any other failure that escapes
};

// What the command line asks for.
struct TKq2CommandLine {
  ECompilerOptionsSet USEOPTIONS{kDefaultUseOptions};
  std::string FILENAME;
  bool DOCOMPILEONLY = false;        // -g
  bool DOVERSION = false;            // -v
  bool DOHELP = false;               // -h (with DOHISTORYLOG)
  bool DOHISTORYLOG = false;
  bool DOSYNTAXCHECK = false;        // -t (accepted, read by nothing)
  bool DOSYNTAXMETHODCHECK = false;  // -q (accepted, read by nothing)
};

// Reads the arguments (without argument 0).  An argument that starts with
// "-" or "/" and has at most 3 characters is an option letter with an
// optional modifier, both lower-cased; "-" or "/" alone is skipped; a longer
// one is a file name.  The first file name wins; without one the program's
// own path (OwnPath) is the file name.
TKq2CommandLine PROCESSCOMMANDLINE(const std::vector<std::string>& Args, std::string_view OwnPath);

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

// The extensions tried after the name itself, in order.
inline constexpr std::string_view kScriptExtensions[] = {".p", ".pp", ".pas", ".lap", ".PAS"};
// Finds the script: FileName itself when a file (not a folder) of that name
// exists, else the first of FileName + each extension that does.  False
// when none exists (Found is then left alone).
bool FindScriptFile(const std::string& FileName, std::string& Found);
// The line printed when FindScriptFile fails: FileName + " not found.".
std::string NotFoundLine(std::string_view FileName);

// The line printed for a compile error: 'Compilation error: "' + Message + '"'.
std::string CompilationErrorLine(std::string_view Message);

// Paths the program takes from the environment.
struct TKq2Paths {
  std::string LogFile = "/var/log/kq2";  // KQ2_LOG_FILE
  std::string PidDir = "/var/run/";      // KQ2_PID_DIR
  // Reads KQ2_LOG_FILE and KQ2_PID_DIR; an unset or empty variable keeps
  // the default.
  static TKq2Paths FromEnvironment();
};

}  // namespace vantrel
