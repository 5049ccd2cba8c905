/*
 * Checks the kq2 runner from its argument line to whole script runs. Argument lines are split by
 * Words and handed to PROCESSCOMMANDLINE, whose TKq2CommandLine is compared field by field; the
 * run test fills such a record itself and passes it to TKq2Program. Help text is cut up by Lines
 * and held against kHelpBody, whose usage line must name the same path as kOwn. Tests that need
 * script files share a fixture with a temporary folder of its own.
 */
#include "host/kq2_program.h"

#include <gtest/gtest.h>
#include <stdlib.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <regex>
#include <sstream>

namespace vantrel {
namespace {

namespace fs = std::filesystem;

constexpr std::string_view kOwn = "/opt/vantrel/bin/kq2";

// Splits at white space, so "-x- t.p" gives {"-x-", "t.p"}; an argument that itself holds a space
// can't be written in these tables.
std::vector<std::string> Words(std::string_view line) {
  std::vector<std::string> out;
  std::istringstream in{std::string(line)};
  for (std::string w; in >> w;) out.push_back(w);
  return out;
}

struct CommandLineCase {
  std::string_view Args;
  // The whole option word is compared, so a switch that disturbs a second bit shows up. With no
  // change it is 0xFAFF, where bits 8 (o) and 10 (s) are off: "-o" gives 0xFBFF, "-s" gives 0xFEFF
  // and "-x-" clears 0x0040 to give 0xFABF.
  uint32_t Options;
  std::string_view FileName;  // empty: none given
};

// Switches count on both sides of the file name, and a later one wins: "-h- -h+" ends at 0xFAFF.
// "/a- /ab" ends there too, so "/ab" switches a on again. Unknown letters such as -k- change
// nothing, while "-gfoo" and "/tmp/demo.p" are taken as file names. Of two names the first is
// kept.
TEST(Kq2CommandLine, OptionBitsAndFileName) {
  const CommandLineCase cases[] = {
      {"t.p", 0xFAFF, "t.p"},
      {"-x- t.p", 0xFABF, "t.p"},
      {"-X- t.p", 0xFABF, "t.p"},
      {"-x t.p", 0xFAFF, "t.p"},
      {"-x+ t.p", 0xFAFF, "t.p"},
      {"-xx t.p", 0xFAFF, "t.p"},
      {"-o t.p", 0xFBFF, "t.p"},
      {"-s t.p", 0xFEFF, "t.p"},
      {"/a- t.p", 0xFAFE, "t.p"},
      {"-h- t.p", 0xEAFF, "t.p"},
      {"-h+ t.p", 0xFAFF, "t.p"},
      {"-h- -h+ t.p", 0xFAFF, "t.p"},
      {"-r- -b- -m- -d- -l- -f- -p- -j- -z- -c- t.p", 0x8000 | 0x1000 | 0x0001 | 0x0040, "t.p"},
      {"t.p -a-", 0xFAFE, "t.p"},
      {"-gfoo", 0xFAFF, "-gfoo"},
      {"/tmp/demo.p", 0xFAFF, "/tmp/demo.p"},
      {"/ab t.p", 0xFAFF, "t.p"},
      {"/a- /ab t.p", 0xFAFF, "t.p"},
      {"/ t.p", 0xFAFF, "t.p"},
      {"-k- -y t.p", 0xFAFF, "t.p"},
      {"a.p b.p", 0xFAFF, "a.p"},
      {"-x-", 0xFABF, ""},
      {"/", 0xFAFF, ""},
  };
  for (const CommandLineCase& c : cases) {
    SCOPED_TRACE(std::string(c.Args));
    const TKq2CommandLine cmd = PROCESSCOMMANDLINE(Words(c.Args));
    EXPECT_EQ(cmd.USEOPTIONS.Bits, c.Options);
    EXPECT_EQ(cmd.FILENAME, std::string(c.FileName));
    EXPECT_FALSE(cmd.DOCOMPILEONLY || cmd.DOVERSION || cmd.DOHELP || cmd.DOHISTORYLOG || cmd.STDINNAMED);
  }
}

// A trailing minus doesn't withdraw an action: "-g-" still asks for the compile. The letter h
// differs, since "-h+" sets the hints option and asks for no help.
TEST(Kq2CommandLine, ActionFlags) {
  struct Case {
    std::string_view Args;
    bool g, v, h, t, q;
    // These defaults copy the h given earlier in the row, which works because members are
    // initialised in order of declaration. The -? rows override them to ask for help without
    // history.
    bool help = h, history = h, stdinNamed = false;
  } cases[] = {
      {"-g t.p", true, false, false, false, false},  {"-g- t.p", true, false, false, false, false},
      {"-G t.p", true, false, false, false, false},  {"-v t.p", false, true, false, false, false},
      {"-h t.p", false, false, true, false, false},  {"-hx", false, false, true, false, false},
      {"-H", false, false, true, false, false},      {"-v -h", false, true, true, false, false},
      {"-t t.p", false, false, false, true, false},  {"-q t.p", false, false, false, false, true},
      {"-h+ t.p", false, false, false, false, false},
      // -? is the help without the history, with or without a script.
      {"-?", false, false, false, false, false, true, false},
      {"-? t.p", false, false, false, false, false, true, false},
      {"- t.p", false, false, false, false, false, false, false, true},
      {"-", false, false, false, false, false, false, false, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.Args));
    const TKq2CommandLine cmd = PROCESSCOMMANDLINE(Words(c.Args));
    EXPECT_EQ(cmd.DOCOMPILEONLY, c.g);
    EXPECT_EQ(cmd.DOVERSION, c.v);
    EXPECT_EQ(cmd.DOHELP, c.help);
    EXPECT_EQ(cmd.DOHISTORYLOG, c.history);
    EXPECT_EQ(cmd.STDINNAMED, c.stdinNamed);
    EXPECT_EQ(cmd.DOSYNTAXCHECK, c.t);
    EXPECT_EQ(cmd.DOSYNTAXMETHODCHECK, c.q);
    // The action letters never touch the options.
    EXPECT_EQ(cmd.USEOPTIONS.Bits, 0xFAFFu);
  }
}

// Off comes first and then on, so both directions are seen whatever the default. For x the results
// are 0xFABF and 0xFAFF; for o, which starts off, they are 0xFAFF and 0xFBFF.
TEST(Kq2CommandLine, EveryLetterSwitchesItsOwnBit) {
  // Letter bits: a0 r1 b2 m3 d4 l5 x6 f7 o8 p9 s10 j11 z13 c14.
  const std::pair<char, int> letters[] = {{'a', 0}, {'r', 1}, {'b', 2}, {'m', 3},  {'d', 4},  {'l', 5},  {'x', 6},
                                          {'f', 7}, {'o', 8}, {'p', 9}, {'s', 10}, {'j', 11}, {'z', 13}, {'c', 14}};
  for (auto [letter, bit] : letters) {
    SCOPED_TRACE(letter);
    EXPECT_EQ(OptionLetter(static_cast<ECompilerOption>(bit)), letter);
    const std::string off = std::string("-") + letter + "-";
    const std::string on = std::string("-") + letter;
    EXPECT_EQ(PROCESSCOMMANDLINE({off, "t.p"}).USEOPTIONS.Bits, 0xFAFFu & ~(1u << bit));
    EXPECT_EQ(PROCESSCOMMANDLINE({off, on, "t.p"}).USEOPTIONS.Bits, 0xFAFFu | (1u << bit));
  }
  EXPECT_EQ(OptionLetter(lcoHints), '\0');
  EXPECT_EQ(OptionLetter(lcoInitExternalResult), '\0');
}

TEST(Kq2Help, VersionLine) {
  EXPECT_EQ(VersionLine(), "Vantrel v2.0.0 (LINUX,CPU64,X86_64,LITTLEENDIAN,OPENSSL,ASPELL,1200120)");
}

// Cuts at line feeds and drops them, so a blank line becomes an empty entry and an empty text
// gives no entries. ASSERT can't be used in a function that returns a value, so the break has to
// end the loop after a missing line feed; npos + 1 would wrap to 0 and start over.
std::vector<std::string> Lines(const std::string& text) {
  std::vector<std::string> out;
  std::size_t start = 0;
  while (start < text.size()) {
    const std::size_t lf = text.find('\n', start);
    EXPECT_NE(lf, std::string::npos) << "unterminated last line";
    if (lf == std::string::npos) break;
    out.push_back(text.substr(start, lf - start));
    start = lf + 1;
  }
  return out;
}

const std::vector<std::string> kHelpBody = {
    "",
    "/opt/vantrel/bin/kq2 [options] sourcefile [options]",
    "options:",
    "  -g  compile to binary                   -t  syntax check only",
    "  -v  version display                     -q  syntax & method check",
    "  -?  this screen                         -h  history log",
    "",
    "modifiers: (all are on by default)",
    "  -a-  $A- Assert Support Off             -m-  $M- Auto-Initialization Off",
    "  -b-  $B- Boolean Short Circuit Off      -o-  $O- Overflow Checking Off",
    "  -c-  $C- New C Operators Off            -p-  $P- Auto-Properties Off",
    "  -d-  $D- Full Disposal Off              -r-  $R- Range Protection Off",
    "  -f-  $F- Autoinvoke Functions Off       -s-  $S- Enums Scoped Off",
    "  -h-  $H- Hint of unused variables Off   -x-  $X- Extended Syntax Off",
    "  -j-  $J- Constant Address Off           -z-  $Z- Case supports CONTINUE Off",
    "  -l-  $L- Lazy Semicolon Off           ",
};

// The layout is the version line, three notice lines, the 16 lines of kHelpBody and a closing
// blank line: 21 in total.
TEST(Kq2Help, WithoutHistory) {
  const std::vector<std::string> lines = Lines(SHOWHELP(false, kOwn));
  ASSERT_EQ(lines.size(), 4 + kHelpBody.size() + 1);
  EXPECT_EQ(lines[0], VersionLine());
  for (int i = 1; i <= 3; ++i) EXPECT_FALSE(lines[i].empty()) << "notice " << i;
  for (std::size_t i = 0; i < kHelpBody.size(); ++i) EXPECT_EQ(lines[4 + i], kHelpBody[i]) << "line " << 4 + i;
  EXPECT_EQ(lines.back(), "");
  // The right column starts at column 43; the -l- line is 40 wide.
  for (std::size_t i = 7; i <= 14; ++i) {
    // Entries 10 and 11 are the blank line and the modifiers heading, which have no right column.
    if (i == 10 || i == 11) continue;
    EXPECT_EQ(lines[i][42], '-') << lines[i];
    EXPECT_EQ(lines[i][41], ' ') << lines[i];
  }
  EXPECT_EQ(lines[4 + kHelpBody.size() - 1].size(), 40u);
}

TEST(Kq2Help, WithHistory) {
  const std::vector<std::string> lines = Lines(SHOWHELP(true, kOwn));
  const std::size_t body = 4 + kHelpBody.size();
  ASSERT_EQ(lines.size(), body + 2 + 16 + 1);
  for (std::size_t i = 0; i < kHelpBody.size(); ++i) EXPECT_EQ(lines[4 + i], kHelpBody[i]);
  EXPECT_EQ(lines[body], "");
  EXPECT_EQ(lines[body + 1], "History:");
  // The \b keeps the minor number whole, so "1.05" yields 05 and can't pass for 1.0. The final \S
  // refuses trailing spaces.
  const std::regex release(R"(^ *(\d+)\.(\d+)\b.*\S$)");
  std::smatch m;
  ASSERT_TRUE(std::regex_match(lines[body + 2], m, release));
  EXPECT_EQ(m[1].str() + "." + m[2].str(), "1.0");
  ASSERT_TRUE(std::regex_match(lines[body + 17], m, release));
  EXPECT_EQ(m[1].str() + "." + m[2].str(), "2.0");
  for (std::size_t i = body + 2; i < body + 18; ++i) EXPECT_TRUE(std::regex_match(lines[i], release)) << lines[i];
  EXPECT_EQ(lines.back(), "");
}

TEST(Kq2Program, OwnExecutablePathIsAbsolute) {
  const std::string p = OwnExecutablePath();
  ASSERT_FALSE(p.empty());
  EXPECT_EQ(p[0], '/');
  EXPECT_TRUE(fs::exists(p));
}

class Kq2ScriptSearch : public ::testing::Test {
 protected:
  void SetUp() override {
    // mkdtemp writes the chosen name over the X's, so this has to be a writable array and not a
    // pointer to a literal.
    char tmpl[] = "/tmp/kq2_search_XXXXXX";
    ASSERT_NE(::mkdtemp(tmpl), nullptr);
    dir_ = tmpl;
  }
  void TearDown() override { fs::remove_all(dir_); }
  std::string Touch(const std::string& name) {
    const std::string p = dir_ + "/" + name;
    std::ofstream(p) << "begin end.\n";
    return p;
  }
  std::string dir_;
};

// Files are added from the extension tried last to the one tried first, so the result has to move
// with each addition. This proves the order .p, .pp, .pas, .lap, .PAS; if .p were created first,
// it would win at once and hide the others.
TEST_F(Kq2ScriptSearch, ExtensionsInOrder) {
  std::string found;
  const std::string base = dir_ + "/demo";
  EXPECT_FALSE(FindScriptFile(base, found));
  EXPECT_TRUE(found.empty());
  // Each newly added extension earlier in the order takes over.
  const char* exts[] = {".PAS", ".lap", ".pas", ".pp", ".p"};
  for (const char* e : exts) {
    Touch(std::string("demo") + e);
    ASSERT_TRUE(FindScriptFile(base, found));
    EXPECT_EQ(found, base + e);
  }
  // An exact name wins over every extension.
  Touch("demo");
  ASSERT_TRUE(FindScriptFile(base, found));
  EXPECT_EQ(found, base);
  // A name that already has an extension is still tried with more.
  ASSERT_TRUE(FindScriptFile(base + ".p", found));
  EXPECT_EQ(found, base + ".p");
}

// A folder with the exact name doesn't end the search, which goes on to demo.pp. An empty name
// finds nothing.
TEST_F(Kq2ScriptSearch, FolderIsNotAScript) {
  fs::create_directory(dir_ + "/demo");
  std::string found;
  EXPECT_FALSE(FindScriptFile(dir_ + "/demo", found));
  Touch("demo.pp");
  ASSERT_TRUE(FindScriptFile(dir_ + "/demo", found));
  EXPECT_EQ(found, dir_ + "/demo.pp");
  EXPECT_FALSE(FindScriptFile("", found));
}

TEST(Kq2Program, MessageLines) {
  EXPECT_EQ(NotFoundLine("nothere"), "nothere not found.");
  EXPECT_EQ(CompilationErrorLine("Unknown declaration \"x\" at line 1, column 7 in file \"t.p\""),
            "Compilation error: \"Unknown declaration \"x\" at line 1, column 7 in file \"t.p\"\"");
}

// Whole cycles in this process: chain values move from cycle to cycle and
// are freed when a run ends without a chain request.
TEST_F(Kq2ScriptSearch, CyclesCarryTheChainStoreAndEmptyIt) {
  // The chain request names b without an extension, so its target goes through the extension
  // search as well and ends at b.p. 'never' would be printed if the script ran on after Chain.Run.
  std::ofstream(dir_ + "/a.p") << "var n: Integer;\nbegin n := 7; Chain.Store('n', n); Chain.Run('" << dir_
                               << "/b'); WriteLn('never') end.\n";
  std::ofstream(dir_ + "/b.p") << "begin WriteLn(Chain.ReadLongint('n')); Chain.Store('m', 'more') end.\n";
  std::ofstream(dir_ + "/c.p") << "begin Chain.Store('m', 'x'); Chain.Run('" << dir_ << "/nosuch') end.\n";
  // c.p left m in the store of another program object, so False shows that the store isn't shared
  // between programs. The raise begins at column 38, as the expected message says.
  std::ofstream(dir_ + "/d.p") << "begin WriteLn(Chain.VarExists('m')); raise 'boom' end.\n";

  struct Case {
    std::string Script;
    int Status;
    std::string Out;
    // Tells whether the store is empty after Run. For c.p it stays filled, because a chain request
    // was pending when its target wasn't found.
    bool StoreEmpty;
  } cases[] = {
      {dir_ + "/a.p", kKq2ExitOk, "7\n", true},
      {dir_ + "/c.p", kKq2ExitNotFound, dir_ + "/nosuch not found.\n", false},
      {dir_ + "/d.p", kKq2ExitRunError, "False\nRuntime error: \"boom\" at line 1, column 38 in file \"" + dir_ + "/d.p\"\n",
       true},
      {dir_ + "/none", kKq2ExitNotFound, dir_ + "/none not found.\n", true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Script);
    TKq2CommandLine cmd;
    cmd.FILENAME = c.Script;
    TKq2Program program(cmd);
    // Output is flushed before and after the run, so that earlier text stays out of the capture
    // and none of the script's is missed.
    std::fflush(stdout);
    testing::internal::CaptureStdout();
    const int status = program.Run();
    std::fflush(stdout);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), c.Out);
    EXPECT_EQ(status, c.Status);
    EXPECT_EQ(program.StoredChainArr().empty(), c.StoreEmpty);
  }
}

// A variable that is set but empty counts as unset: KQ2_PID_DIR="" still gives /var/run/. Both are
// removed at the end because the environment is shared by the whole test process.
TEST(Kq2Program, PathsFromEnvironment) {
  ::unsetenv("KQ2_LOG_FILE");
  ::unsetenv("KQ2_PID_DIR");
  TKq2Paths p = TKq2Paths::FromEnvironment();
  EXPECT_EQ(p.LogFile, "/var/log/kq2");
  EXPECT_EQ(p.PidDir, "/var/run/");
  ::setenv("KQ2_LOG_FILE", "/tmp/x/kq2.log", 1);
  ::setenv("KQ2_PID_DIR", "", 1);
  p = TKq2Paths::FromEnvironment();
  EXPECT_EQ(p.LogFile, "/tmp/x/kq2.log");
  EXPECT_EQ(p.PidDir, "/var/run/");
  ::unsetenv("KQ2_LOG_FILE");
  ::unsetenv("KQ2_PID_DIR");
}

}  // namespace
}  // namespace vantrel
