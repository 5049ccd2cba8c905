#include "host/kq2_program.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <exception>
#include <memory>
#include <new>

#include "engine/base/exceptions.h"
#include "engine/base/tokenizer.h"
#include "engine/compiler/compiler.h"
#include "engine/compiler/engine_init.h"
#include "engine/compiler/intrinsic_natives.h"
#include "engine/compiler/syslib_natives.h"
#include "engine/vm/interpreter.h"
#include "host/chains.h"
#include "host/compiler_units.h"
#include "host/log_line.h"
#include "host/pid_file.h"
#include "host/px_image.h"
#include "rtl/console.h"
#include "rtl/object.h"
#include "rtl/exceptions.h"
#include "rtl/paths.h"
#include "rtl/strings.h"
#include "util/string_util.h"
#include "xbase/disk_file.h"
#include "xbase/expr_nodes.h"

namespace vantrel {

namespace {

struct OptionLetterRow {
  char Letter;
  ECompilerOption Option;
};

// The letters that switch a compiler option off with "-" and on otherwise.
constexpr OptionLetterRow kOptionLetters[] = {
    {'a', lcoAssertions},       {'r', lcoRangeCheck},     {'b', lcoShortCircuit}, {'m', lcoAlwaysInitialize},
    {'d', lcoFullDisposal},     {'l', lcoLooseSemicolon}, {'x', lcoLooseSyntax},  {'f', lcoAutoInvoke},
    {'o', lcoOverflowCheck},    {'p', lcoAutoProperties}, {'s', lcoScopedEnums},  {'j', lcoConstAddress},
    {'z', lcoContinueCase},     {'c', lcoCOperators},
};

char LowerAscii(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; }

void ApplyOption(TKq2CommandLine& Cmd, char Letter, char Modifier) {
  for (const OptionLetterRow& row : kOptionLetters) {
    if (row.Letter == Letter) {
      Cmd.USEOPTIONS.Set(row.Option, Modifier != '-');
      return;
    }
  }
  switch (Letter) {
    case 'h':
      if (Modifier == '-') {
        Cmd.USEOPTIONS.Exclude(lcoHints);
      } else if (Modifier == '+') {
        Cmd.USEOPTIONS.Include(lcoHints);
      } else {
        Cmd.DOHELP = true;
        Cmd.DOHISTORYLOG = true;
      }
      break;
    case '?': Cmd.DOHELP = true; break;  // the help without the history
    case 'g': Cmd.DOCOMPILEONLY = true; break;
    case 'v': Cmd.DOVERSION = true; break;
    case 't': Cmd.DOSYNTAXCHECK = true; break;
    case 'q': Cmd.DOSYNTAXMETHODCHECK = true; break;
    default: break;  // unknown letters
  }
}

// Left column padded with blanks to Width, then the right column.
std::string TwoColumns(std::string_view Left, std::string_view Right, std::size_t Width = 42) {
  std::string line(Left);
  if (line.size() < Width) line.append(Width - line.size(), ' ');
  line.append(Right);
  return line;
}

constexpr std::string_view kHistory[] = {
    "  1.0   first release: compiler, virtual machine and console runner",
    "  1.1   units for strings, math and date-time",
    "  1.2   streams, string lists and INI files",
    "  1.3   script chaining with values carried over",
    "  1.4   sockets and the ANSI terminal unit",
    "  1.5   xBase tables, memos and indexes",
    "  1.6   compressors, hashes and ciphers",
    "  1.7   web request and response classes",
    "  1.8   PDF documents and the JAM message base",
    "  1.9   native plug-ins through a link hook",
    "  1.10  data sets over ODBC and SQLite",
    "  1.11  text-file SQL engine",
    "  1.12  regular expressions and the formula calculator",
    "  1.13  spell checking",
    "  1.14  compile-only images (-g)",
    "  2.0   new engine: typed operands, faster dispatch, 64-bit build",
};
static_assert(std::size(kHistory) == 16);

bool IsExistingFile(const std::string& Name) {
  struct stat st {};
  return !Name.empty() && UsableFileName(Name) && ::stat(Name.c_str(), &st) == 0 && !S_ISDIR(st.st_mode);
}

// Writes out what the script's output still buffers.  Output that cannot
// be written (a full disk, a closed pipe) is the run's error, told on
// standard error: false then.
bool FlushScriptOutput() {
  try {
    FlushOutput();
    return true;
  } catch (const Exception& e) {
    std::fprintf(stderr, "Runtime error: \"%s\"\n", e.Message().c_str());
    return false;
  }
}

// Every line of the program goes to standard output, the stream the script
// writes to, so that their order is kept.
void PrintLine(std::string_view Line) {
  std::fwrite(Line.data(), 1, Line.size(), stdout);
  std::fputc('\n', stdout);
}

// An error report (an uncaught exception, a compilation error, a script
// not found, a fatal error) goes to standard output as every other line;
// when that cannot be written (a full disk, a closed pipe) it goes to
// standard error instead, so that the reason of the run's status is never
// lost.  What standard output still held is dropped with it, so the end
// of the run reports no second error.
void PrintErrorLine(std::string_view Line) {
  std::clearerr(stdout);
  PrintLine(Line);
  if (std::fflush(stdout) == 0 && !std::ferror(stdout)) return;
  std::clearerr(stdout);
  std::fwrite(Line.data(), 1, Line.size(), stderr);
  std::fputc('\n', stderr);
  std::fflush(stderr);
}

// The log file of AppendToLog (a process-wide setting of the program).
std::string& LogFileSetting() {
  static std::string file = TKq2Paths().LogFile;
  return file;
}

// The pid file to delete when the process ends, also through Halt (which
// ends the process from inside a run).
std::string& PidFileSetting() {
  static std::string file;
  return file;
}
void RemovePidFileAtExit() {
  if (!PidFileSetting().empty()) ::unlink(PidFileSetting().c_str());
}

}  // namespace

TKq2CommandLine PROCESSCOMMANDLINE(const std::vector<std::string>& Args) {
  TKq2CommandLine Cmd;
  for (const std::string& arg : Args) {
    if (!arg.empty() && (arg[0] == '-' || arg[0] == '/')) {
      if (arg == "-") {
        // The usual name of standard input, which the program does not read.
        Cmd.STDINNAMED = true;
        continue;
      }
      if (arg.size() == 1) continue;  // "/" alone
      if (arg.size() <= 3) {
        const char letter = LowerAscii(arg[1]);
        const char modifier = arg.size() == 3 ? LowerAscii(arg[2]) : '\0';
        ApplyOption(Cmd, letter, modifier);
        continue;
      }
    }
    if (Cmd.FILENAME.empty()) Cmd.FILENAME = arg;
  }
  return Cmd;
}

char OptionLetter(ECompilerOption Option) {
  for (const OptionLetterRow& row : kOptionLetters)
    if (row.Option == Option) return row.Letter;
  return '\0';
}

std::string VersionLine() {
  std::string s(kVantrelEngine);
  s += " v";
  s += kVantrelVersion;
  s += ' ';
  s += kVantrelBuild;
  return s;
}

std::string SHOWHELP(bool History, std::string_view OwnPath) {
  std::string out;
  auto line = [&out](std::string_view s) {
    out.append(s);
    out += '\n';
  };
  line(VersionLine());
  line("Built " __DATE__ " " __TIME__ ".");
  line("Copyright (c) the Vantrel developers.");
  line("This program comes with no warranty; see the licence for details.");
  line("");
  line(std::string(OwnPath) + " [options] sourcefile [options]");
  line("options:");
  line(TwoColumns("  -g  compile to binary", "-t  syntax check only"));
  line(TwoColumns("  -v  version display", "-q  syntax & method check"));
  line(TwoColumns("  -?  this screen", "-h  history log"));
  line("");
  line("modifiers: (all are on by default)");
  line(TwoColumns("  -a-  $A- Assert Support Off", "-m-  $M- Auto-Initialization Off"));
  line(TwoColumns("  -b-  $B- Boolean Short Circuit Off", "-o-  $O- Overflow Checking Off"));
  line(TwoColumns("  -c-  $C- New C Operators Off", "-p-  $P- Auto-Properties Off"));
  line(TwoColumns("  -d-  $D- Full Disposal Off", "-r-  $R- Range Protection Off"));
  line(TwoColumns("  -f-  $F- Autoinvoke Functions Off", "-s-  $S- Enums Scoped Off"));
  line(TwoColumns("  -h-  $H- Hint of unused variables Off", "-x-  $X- Extended Syntax Off"));
  line(TwoColumns("  -j-  $J- Constant Address Off", "-z-  $Z- Case supports CONTINUE Off"));
  line(TwoColumns("  -l-  $L- Lazy Semicolon Off", "", 40));
  if (History) {
    line("");
    line("History:");
    for (std::string_view h : kHistory) line(h);
  }
  line("");
  return out;
}

std::string OwnExecutablePath(std::string_view Fallback) {
  char buf[4096];
  const ssize_t n = ::readlink("/proc/self/exe", buf, sizeof buf - 1);
  if (n <= 0) return std::string(Fallback);
  return std::string(buf, static_cast<std::size_t>(n));
}

bool FindScriptFile(const std::string& FileName, std::string& Found, std::span<const std::string_view> Extensions) {
  if (IsExistingFile(FileName)) {
    Found = FileName;
    return true;
  }
  for (std::string_view ext : Extensions) {
    std::string candidate = FileName + std::string(ext);
    if (IsExistingFile(candidate)) {
      Found = std::move(candidate);
      return true;
    }
  }
  return false;
}

std::string NotFoundLine(std::string_view FileName) { return std::string(FileName) + " not found."; }

std::string CompilationErrorLine(std::string_view Message) {
  std::string s = "Compilation error: \"";
  s.append(Message);
  s += '"';
  return s;
}

// ---------------------------------------------------------------------------
// AppendToLog

void SetAppendToLogFile(std::string LogFile) { LogFileSetting() = std::move(LogFile); }

void _APPENDTOFILE(PParamArray Params) { AppendToLogFile(LogFileSetting(), AStrView(Params[0])); }

// ---------------------------------------------------------------------------
// The cycles

TKq2Program::TKq2Program(TKq2CommandLine Cmd) : FCmd(std::move(Cmd)) {
  InitCompilerUnit();
  // The xBase expression library's registries are filled on their first use
  // (once per process, thread-safe): most scripts never evaluate an xBase
  // expression.
}

TKq2Program::~TKq2Program() {
  FreeCycle();
  TChainStore::FreeChainArray(STOREDCHAINARR);
  // xBase files a script left open: their locks go and their handles close.
  XB_CloseAllFiles();
}

void TKq2Program::FreeCycle() {
  // The compiler first: it still refers to the tokenizer (and unloads the
  // plug-ins loaded for it).
  delete COMPILER;
  COMPILER = nullptr;
  delete PARSER;
  PARSER = nullptr;
}

int TKq2Program::Run() {
  TChainStore::FreeChainArray(STOREDCHAINARR);
  std::string fileName = FCmd.FILENAME;
  for (;;) {
    std::string found;
    if (!FindScriptFile(fileName, found)) {
      PrintErrorLine(NotFoundLine(fileName));
      return kKq2ExitNotFound;
    }
    int status = kKq2ExitOk;
    if (Cycle(found, status, fileName) != ECycleEnd::Chain) return status;
  }
}

TKq2Program::ECycleEnd TKq2Program::Cycle(const std::string& FileName, int& Status, std::string& NextName) {
  // Freed on every way out, the compiler before the tokenizer.
  struct TCycleGuard {
    TKq2Program& P;
    ~TCycleGuard() { P.FreeCycle(); }
  } guard{*this};

  PARSER = new TZaroTokenizerFile(FileName);
  PARSER->SetOptions(FCmd.USEOPTIONS);
  COMPILER = new TZaroCompiler(PARSER, false);
  SetUpCycleCompiler(*COMPILER, FileName);

  if (FCmd.DOSYNTAXCHECK || FCmd.DOSYNTAXMETHODCHECK) {
    // Checked, never run (and no image written).
    Status = CheckScript() ? kKq2ExitOk : kKq2ExitCompileError;
    return ECycleEnd::Done;
  }
  if (FCmd.DOCOMPILEONLY) {
    Status = CompileToImage(FileName);
    return ECycleEnd::Done;
  }
  if (!CompileScript()) {
    Status = kKq2ExitCompileError;
    return ECycleEnd::Done;
  }

  TZaroCompiler& c = *COMPILER;
  TZaroCodeEmitter* em = c.Emitter();
  bool failed = false;
  c.SetDoContinue(bTrue);
  try {
    RunCode(c, em->Code(), static_cast<std::size_t>(em->CodeLen()));
  } catch (const Exception& e) {
    // An error that escapes the script ends the cycle normally.
    PrintErrorLine(e.Message());
    failed = true;
  }
  if (!FlushScriptOutput()) failed = true;
  failed = failed || FChainFailed;

  if (c.HALTCODE >= 0) {
    // Halt: the run's frames are released; no chaining, the script's code
    // is the exit status (a run whose output was lost does not end with 0).
    // The system keeps 8 bits of a status: a code beyond them ends with 255,
    // never with a 0 that Halt(256) would otherwise become.
    Status = failed && c.HALTCODE == 0 ? kKq2ExitRunError : c.HALTCODE > 255 ? 255 : c.HALTCODE;
    return ECycleEnd::Done;
  }
  if (c.DoContinue() == bChain) {
    FChainFailed = failed;
    c.SaveChainArray(STOREDCHAINARR);
    NextName = c.ChainFileName();
    return ECycleEnd::Chain;
  }
  c.ChainClear();
  c.SaveChainArray(STOREDCHAINARR);
  Status = failed ? kKq2ExitRunError : kKq2ExitOk;
  return ECycleEnd::Done;
}

bool TKq2Program::CompileScript() {
  try {
    COMPILER->Compile(true);
    return true;
  } catch (const Exception& e) {
    PrintErrorLine(CompilationErrorLine(e.Message()));
    return false;
  }
}

bool TKq2Program::CheckScript() {
  if (!CompileScript()) return false;
  if (!FCmd.DOSYNTAXMETHODCHECK) return true;
  try {
    COMPILER->CheckRoutineBodies();
    return true;
  } catch (const Exception& e) {
    PrintErrorLine(CompilationErrorLine(e.Message()));
    return false;
  }
}

int TKq2Program::CompileToImage(const std::string& FileName) {
  const std::string name = PxImageFileName(FileName);
  // The image of a script named NAME.px in the current folder would be
  // written over the script itself.
  struct stat image {}, script {};
  if (::stat(name.c_str(), &image) == 0 && ::stat(FileName.c_str(), &script) == 0 && image.st_dev == script.st_dev &&
      image.st_ino == script.st_ino)
    throw Exception("The image " + name + " would replace the script itself");
  const int64_t t = CompileTimerStart();
  if (!CompileScript()) return kKq2ExitCompileError;
  PrintLine(CompilingTimeLine(CompileTimerElapsed(t)));
  const int64_t size = WritePxImage(name, MakePxImage(PARSER->Doc()));
  PrintLine(CompiledReportLine(name, COMPILER->Emitter()->CodeLen(), size));
  return kKq2ExitOk;
}

void SetUpScriptCompiler(TZaroCompiler& C, const TScriptEnvironment& Env, const std::string& FileName,
                         TChainArr& Stored, TZaroCompiler** CompilerVar, TObject** SessionVar) {
  *CompilerVar = &C;
  C.FBaseOptions = Env.Options;
  C.Options = Env.Options;
  TUnitLoaderOptions loader;
  loader.ServerVariant = Env.ServerVariant;
  AttachUnitLoader(C, std::move(loader));
  if (Env.Hints) C.OnHint = [](TZaroCompilerBase*, const std::string& Msg) { PrintLine("HINT: " + Msg); };

  const std::pair<const char*, std::string_view> constants[] = {
      {"__Version__", kVantrelVersion},
      {"__Engine__", Env.Engine},
      {"__Build__", Env.Build},
      {"ExecFilename", FileName},
  };
  for (const auto& [name, value] : constants) C.AddGlobalVarAnsiString(value, name)->SetConstant(true);
  C.AddGlobalType(C.GetBaseType(ltAnsiString)->CreateCopy(false), "string", true);
  C.AddGlobalProcedure("AppendToLog(Msg:String)", reinterpret_cast<void*>(&_APPENDTOFILE));

  C.SetChainFilename("");
  C.LoadChainArray(Stored);
  if (Env.PreloadAnsiSockets) C.LoadedUnits.push_back("ansisockets");
  C.LoadedUnits.push_back("chains");
  if (SessionVar != nullptr) C.HostObjects.push_back(new THostObjectRec{"TQJSock", SessionVar, "Session"});
  AddChainHostObjects(C, CompilerVar);
}

void TKq2Program::SetUpCycleCompiler(TZaroCompiler& C, const std::string& FileName) {
  TScriptEnvironment env;
  env.Options = FCmd.USEOPTIONS;
  SetUpScriptCompiler(C, env, FileName, STOREDCHAINARR, &SCRIPTCOMPILER);
  C.Directives().OnWait = [] { ConsoleWaitKey(); };  // the one key reader of the process
}

// ---------------------------------------------------------------------------
// The program

namespace {

int Kq2MainUnguarded(const std::vector<std::string>& Args, const std::string& OwnPath) {
  const TKq2Paths paths = TKq2Paths::FromEnvironment();
  SetAppendToLogFile(paths.LogFile);
  ConsoleSetCp437Terminal(paths.ConsoleCp437);
  // From here on the pid file name is deleted on every way out, whatever
  // the user id.
  PidFileSetting() = PidFileName(paths.PidDir, OwnPath);
  TPidFileGuard pidGuard(PidFileSetting());
  static const bool registered = std::atexit(&RemovePidFileAtExit) == 0;
  (void)registered;
  if (::getuid() == 0) WritePidFile(pidGuard.Path(), ::getpid());

  EnsureLogFolder(paths.LogFile);
  const TKq2CommandLine cmd = PROCESSCOMMANDLINE(std::vector<std::string>(Args.begin() + 1, Args.end()));
  if (cmd.DOVERSION) {
    PrintLine(VersionLine());
    return kKq2ExitOk;
  }
  if (cmd.DOHELP || cmd.DOHISTORYLOG) {
    std::fputs(SHOWHELP(cmd.DOHISTORYLOG, OwnPath).c_str(), stdout);
    return kKq2ExitOk;
  }
  if (cmd.STDINNAMED) {
    // "-" names no script: refused with the help.
    std::fputs(SHOWHELP(false, OwnPath).c_str(), stdout);
    return kKq2ExitUsage;
  }
  if (cmd.FILENAME.empty()) {
    // Options and no script: the help, as with no arguments at all.
    std::fputs(SHOWHELP(false, OwnPath).c_str(), stdout);
    return kKq2ExitOk;
  }
  TKq2Program program(cmd);
  return program.Run();
}

}  // namespace

int Kq2Main(int argc, char** argv) {
  std::vector<std::string> args(argv, argv + argc);
  if (args.empty()) args.emplace_back("kq2");
  SetProgramArguments(args);
  SetCleanStrRoutine(&CLEANSTR);
  RtlStartup();  // a closed pipe is a stream error, not the end of the process
  const std::string ownPath = OwnExecutablePath(args[0]);

  int status = kKq2ExitFatal;
  if (args.size() == 1) {
    // No arguments: the help alone; no pid file, no log folder.
    std::fputs(SHOWHELP(false, ownPath).c_str(), stdout);
    status = kKq2ExitOk;
  } else {
    try {
      status = Kq2MainUnguarded(args, ownPath);
    } catch (const Exception& e) {
      PrintErrorLine("Fatal error: " + e.Message());
    } catch (const std::bad_alloc&) {
      // Memory ran out outside a script's run (reading or compiling it).
      PrintErrorLine("Fatal error: Out of memory");
    } catch (const std::exception& e) {
      PrintErrorLine(std::string("Fatal error: ") + e.what());
    } catch (...) {
      PrintErrorLine("Fatal error: unknown exception");
    }
  }
  if (!FlushScriptOutput() && status == kKq2ExitOk) status = kKq2ExitRunError;
  return status;
}

TKq2Paths TKq2Paths::FromEnvironment() {
  TKq2Paths p;
  if (const char* v = std::getenv("KQ2_LOG_FILE"); v != nullptr && *v != '\0') p.LogFile = v;
  if (const char* v = std::getenv("KQ2_PID_DIR"); v != nullptr && *v != '\0') p.PidDir = v;
  if (const char* v = std::getenv("KQ2_CONSOLE_CP437"); v != nullptr) p.ConsoleCp437 = std::string_view(v) == "1";
  return p;
}

}  // namespace vantrel
