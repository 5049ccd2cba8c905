#include "host/kq2_program.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>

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
    case 'g': Cmd.DOCOMPILEONLY = true; break;
    case 'v': Cmd.DOVERSION = true; break;
    case 't': Cmd.DOSYNTAXCHECK = true; break;
    case 'q': Cmd.DOSYNTAXMETHODCHECK = true; break;
    default: break;  // "?" and unknown letters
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
  return !Name.empty() && ::stat(Name.c_str(), &st) == 0 && !S_ISDIR(st.st_mode);
}

}  // namespace

TKq2CommandLine PROCESSCOMMANDLINE(const std::vector<std::string>& Args, std::string_view OwnPath) {
  TKq2CommandLine Cmd;
  for (const std::string& arg : Args) {
    if (!arg.empty() && (arg[0] == '-' || arg[0] == '/')) {
      if (arg.size() == 1) continue;  // "-" or "/" alone
      if (arg.size() <= 3) {
        const char letter = LowerAscii(arg[1]);
        const char modifier = arg.size() == 3 ? LowerAscii(arg[2]) : '\0';
        ApplyOption(Cmd, letter, modifier);
        continue;
      }
    }
    if (Cmd.FILENAME.empty()) Cmd.FILENAME = arg;
  }
  if (Cmd.FILENAME.empty()) Cmd.FILENAME = std::string(OwnPath);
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

bool FindScriptFile(const std::string& FileName, std::string& Found) {
  if (IsExistingFile(FileName)) {
    Found = FileName;
    return true;
  }
  for (std::string_view ext : kScriptExtensions) {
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

TKq2Paths TKq2Paths::FromEnvironment() {
  TKq2Paths p;
  if (const char* v = std::getenv("KQ2_LOG_FILE"); v != nullptr && *v != '\0') p.LogFile = v;
  if (const char* v = std::getenv("KQ2_PID_DIR"); v != nullptr && *v != '\0') p.PidDir = v;
  return p;
}

}  // namespace vantrel
