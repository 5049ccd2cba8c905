// The system library seen from whole scripts compiled and run in this
// process: the messages of conversion and run-time errors as the compiler
// records them, the rows the server build leaves out, the global lock
// between the runs of several compilers, and what a run leaves of the
// process when its compiler is freed.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <future>
#include <memory>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "engine/base/engine_layout.h"
#include "engine/base/exceptions.h"
#include "engine/vm/interpreter.h"
#include "rtl/exceptions.h"
#include "rtl/global_lock.h"
#include "script_compiler_util.h"

namespace vantrel {
namespace {

namespace fs = std::filesystem;

struct TSyslibRun {
  bool Compiled = false;
  std::string Error;    // the compile or run error that ended it
  std::string Message;  // the compiler's EXCEPTIONMESSAGE afterwards
};

// Compiles C and runs it; what ended it and the last exception's message.
TSyslibRun SyslibCompileRun(TZaroCompiler& C) {
  TSyslibRun r;
  try {
    C.Compile(false);
    r.Compiled = true;
    C.SetDoContinue(bTrue);
    RunCode(C, C.Emitter()->Code(), static_cast<std::size_t>(C.Emitter()->CodeLen()));
  } catch (const Exception& e) {
    r.Error = e.Message();
  }
  r.Message = C.EXCEPTIONMESSAGE;
  return r;
}

TSyslibRun SyslibCompileRun(const std::string& Src) {
  auto c = NewScriptCompiler(Src, "t.p");
  return SyslibCompileRun(*c);
}

std::string ReadFile(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

std::size_t OpenDescriptors() {
  std::size_t n = 0;
  for (const auto& e : fs::directory_iterator("/proc/self/fd")) {
    (void)e;
    ++n;
  }
  return n;
}

// A fresh folder under the system's temporary folder, removed at the end.
class ScratchFolder {
 public:
  ScratchFolder() {
    std::string tmpl = (fs::temp_directory_path() / "syslib_run_XXXXXX").string();
    if (::mkdtemp(tmpl.data()) == nullptr) throw std::runtime_error("mkdtemp failed");
    path_ = tmpl;
  }
  ~ScratchFolder() {
    std::error_code ec;
    fs::remove_all(path_, ec);
  }
  fs::path operator/(const std::string& name) const { return path_ / name; }

 private:
  fs::path path_;
};

// A script text quoted as a string literal.
std::string Quoted(const std::string& s) { return "'" + s + "'"; }

// ---- Conversion errors ------------------------------------------------------------------

struct TErrorCase {
  const char* Statement;
  const char* Message;
};

TEST(SyslibRun, ConversionErrorsAreRaisedWithTheirMessagesAndCanBeCaught) {
  const TErrorCase cases[] = {
      {"i := StrToInt('x')", "\"x\" is an invalid integer"},
      {"i := StrToInt('2147483648')", "\"2147483648\" is an invalid integer"},
      {"q := StrToInt64('')", "\"\" is an invalid integer"},
      {"e := StrToFloat('x')", "\"x\" is an invalid float"},
      {"c := StrToCurr('x')", "Invalid currency: \"x\""},
      {"i := ParseInt('99999999999')", "\"99999999999\" is an invalid integer"},
  };
  const std::string vars = "var i: Longint; q: Int64; e: Extended; c: Currency;\n";
  for (const TErrorCase& t : cases) {
    TSyslibRun r = SyslibCompileRun(vars + "begin\n  " + t.Statement + ";\nend.");
    EXPECT_TRUE(r.Compiled) << t.Statement << ": " << r.Error;
    EXPECT_EQ(r.Message, t.Message) << t.Statement;
    EXPECT_NE(r.Error.find(t.Message), std::string::npos) << t.Statement << ": " << r.Error;
    // Caught in the script, the run goes on.
    r = SyslibCompileRun(vars + "begin\n  try " + t.Statement + "; except i := 5; end;\n  if i <> 5 then RaiseException('not caught');\nend.");
    EXPECT_EQ(r.Error, "") << t.Statement;
    EXPECT_EQ(r.Message, t.Message) << t.Statement;
  }
}

// ---- Run-time errors --------------------------------------------------------------------

// The interpreter has the run-time error routines and a Halt routine with
// an exit code; the server leaves them out, and its Halt is the intrinsic.
TEST(SyslibRun, RunTimeErrorRoutinesOnlyInTheInterpreter) {
  if (!EngineKeepsPositions()) {
    TSyslibRun r = SyslibCompileRun("begin\n  RuntimeError;\nend.");
    EXPECT_FALSE(r.Compiled);
    EXPECT_EQ(r.Error.rfind("Unknown declaration \"RuntimeError\"", 0), 0u) << r.Error;
    r = SyslibCompileRun("begin\n  RuntimeErrorRangeError;\nend.");
    EXPECT_FALSE(r.Compiled);
    EXPECT_EQ(r.Error.rfind("Unknown declaration \"RuntimeErrorRangeError\"", 0), 0u) << r.Error;
    r = SyslibCompileRun("begin\n  Halt(1);\nend.");
    EXPECT_FALSE(r.Compiled);
    EXPECT_EQ(r.Error.rfind("Too many parameters found", 0), 0u) << r.Error;
    return;
  }
  const TErrorCase cases[] = {
      {"RuntimeErrorOutOfMemory", "Out of memory"},
      {"RuntimeErrorInvalidPointer", "Invalid pointer operation"},
      {"RuntimeErrorDivideByZero", "Division by zero"},
      {"RuntimeErrorRangeError", "Range check error"},
      {"RuntimeErrorOverflowError", "Floating point overflow"},
      {"RuntimeErrorUnderflowError", "Floating point underflow"},
      {"RuntimeErrorAccessViolation", "Access violation"},
      {"RuntimeErrorStackOverflow", "Stack overflow"},
      {"RuntimeErrorAssertionError", "Assertion failed"},
      {"RuntimeError", "Unknown Run-Time error : 000"},
      {"RuntimeError(7)", "Unknown Run-Time error : 007"},
      {"RuntimeError(999)", "Unknown Run-Time error : 999"},
      {"RuntimeError(1)", "Out of memory"},
      {"RuntimeError(2)", "File not found"},
      {"RuntimeError(103)", "File not open"},
      {"RuntimeError(200)", "Division by zero"},
      {"RuntimeError(210)", "Object reference is Nil"},
      {"Abstract", "Object reference is Nil"},
  };
  for (const TErrorCase& t : cases) {
    const TSyslibRun r = SyslibCompileRun(std::string("begin\n  ") + t.Statement + ";\nend.");
    EXPECT_TRUE(r.Compiled) << t.Statement << ": " << r.Error;
    EXPECT_EQ(r.Message, t.Message) << t.Statement;
    EXPECT_EQ(r.Error.rfind(std::string("Runtime error: \"") + t.Message + "\" at line 2, column ", 0), 0u)
        << t.Statement << ": " << r.Error;
  }
  const TSyslibRun caught = SyslibCompileRun(
      "var s: string;\nbegin\n  try RuntimeErrorDivideByZero; except s := 'caught'; end;\n"
      "  if s <> 'caught' then RaiseException('not caught');\nend.");
  EXPECT_EQ(caught.Error, "");
}
// The interpreter's ReadLn reads the console (here an empty one: the line
// is empty); the server's raises instead, as a session has no console.
TEST(SyslibRun, ReadLnReadsTheConsoleOnlyInTheInterpreter) {
  const int saved = dup(STDIN_FILENO);
  const int empty = open("/dev/null", O_RDONLY);
  ASSERT_GE(saved, 0);
  ASSERT_GE(empty, 0);
  dup2(empty, STDIN_FILENO);
  close(empty);
  const TSyslibRun r = SyslibCompileRun(
      "var s: string;\nbegin\n  s := 'x';\n  s := ReadLn;\n  if s <> '' then RaiseException('read ' + s);\nend.");
  dup2(saved, STDIN_FILENO);
  close(saved);
  EXPECT_TRUE(r.Compiled) << r.Error;
  if (EngineKeepsPositions()) {
    EXPECT_EQ(r.Error, "");
  } else {
    EXPECT_EQ(r.Message, "File not open for input");
  }
}

// ---- Global lock ----------------------------------------------------------------------

TEST(SyslibRun, RunsOfTwoCompilersTakeTurnsUnderTheLock) {
  ScratchFolder dir;
  const std::string file = (dir / "log.txt").string();
  InitCompilerUnit();
  auto run = [&](const char* letter) {
    auto c = NewScriptCompiler("var i: Integer;\nbegin\n  GLock;\n  for i := 1 to 100 do\n  begin\n"
                               "    AppendToFile(" + Quoted(file) + ", '" + letter + "');\n    Yield(0);\n"
                               "  end;\n  GUnlock;\nend.",
                               "lock.p");
    return SyslibCompileRun(*c).Error;
  };
  auto a = std::async(std::launch::async, run, "A");
  auto b = std::async(std::launch::async, run, "B");
  EXPECT_EQ(a.get(), "");
  EXPECT_EQ(b.get(), "");
  const std::string text = ReadFile(file);
  std::string blockA, blockB;
  for (int i = 0; i < 100; ++i) {
    blockA += "A\n";
    blockB += "B\n";
  }
  EXPECT_TRUE(text == blockA + blockB || text == blockB + blockA) << text;
  EXPECT_FALSE(fs::exists(GlobalLockFilePath()));
}

// The mode of the lock file as a native sees it while the script holds the lock.
std::atomic<int> g_seen_mode{-1};
void _ProbeLockFile(PParamArray) {
  struct stat st;
  g_seen_mode = ::lstat(GlobalLockFilePath().c_str(), &st) == 0 && S_ISREG(st.st_mode)
                    ? static_cast<int>(st.st_mode & 07777)
                    : -2;
}

TEST(SyslibRun, LockFileExistsOnlyWhileHeldAndTheLockEndsWithTheRun) {
  {
    auto c = NewScriptCompiler("begin\n  GLock;\n  ProbeLockFile;\n  GUnlock;\nend.", "probe.p");
    c->AddGlobalProcedure("ProbeLockFile", reinterpret_cast<void*>(&_ProbeLockFile));
    g_seen_mode = -1;
    EXPECT_EQ(SyslibCompileRun(*c).Error, "");
    EXPECT_EQ(g_seen_mode.load(), 0600);
    EXPECT_FALSE(fs::exists(GlobalLockFilePath()));
  }
  // A second GLock in one run raises instead of waiting for itself; the run
  // that ends by it leaves the lock free.  GUnlock without GLock does nothing.
  auto c = NewScriptCompiler("begin\n  GUnlock;\n  GLock;\n  GLock;\nend.", "twice.p");
  const TSyslibRun r = SyslibCompileRun(*c);
  EXPECT_EQ(r.Message, "GLock is already held by this run");
  EXPECT_FALSE(fs::exists(GlobalLockFilePath()));
  // Another run (compiler c is still alive) takes the lock at once.
  auto next = std::async(std::launch::async, [] { return SyslibCompileRun("begin GLock; GUnlock; end.").Error; });
  ASSERT_EQ(next.wait_for(std::chrono::seconds(10)), std::future_status::ready) << "GLock still blocked";
  EXPECT_EQ(next.get(), "");
}

TEST(SyslibRun, RunThatRaisesWhileHoldingTheLockDoesNotBlockTheNext) {
  const TSyslibRun r = SyslibCompileRun("begin\n  GLock;\n  RaiseException('boom');\nend.");
  EXPECT_EQ(r.Message, "boom");
  auto next = std::async(std::launch::async, [] { return SyslibCompileRun("begin GLock; GUnlock; end.").Error; });
  ASSERT_EQ(next.wait_for(std::chrono::seconds(10)), std::future_status::ready) << "GLock still blocked";
  EXPECT_EQ(next.get(), "");
}

TEST(SyslibRun, ForeignLockFileIsNeitherFollowedNorRemoved) {
  ScratchFolder dir;
  const std::string path = GlobalLockFilePath();
  ASSERT_FALSE(fs::exists(fs::symlink_status(path)));
  // A dangling link: its target is not created.
  const fs::path target = dir / "target";
  fs::create_symlink(target, path);
  EXPECT_EQ(SyslibCompileRun("begin GLock; GUnlock; end.").Error, "");
  EXPECT_FALSE(fs::exists(target));
  EXPECT_TRUE(fs::is_symlink(fs::symlink_status(path)));
  fs::remove(path);
  // A regular file made by somebody else stays, with its contents.
  { std::ofstream(path) << "theirs"; }
  EXPECT_EQ(SyslibCompileRun("begin GLock; GUnlock; end.").Error, "");
  EXPECT_EQ(ReadFile(path), "theirs");
  fs::remove(path);
}

// ---- Resources of a run -------------------------------------------------------------------

TEST(SyslibRun, FilesLeftOpenAreClosedWhenTheCompilerIsFreed) {
  ScratchFolder dir;
  const std::string bin = (dir / "x.bin").string();
  { std::ofstream(bin) << "data"; }
  const std::size_t before = OpenDescriptors();
  for (int i = 0; i < 200; ++i) {
    auto c = NewScriptCompiler("var f: File;\nbegin\n  AssignFile(f, " + Quoted(bin) + ");\n  Reset(f, 1);\nend.",
                               "open.p");
    ASSERT_EQ(SyslibCompileRun(*c).Error, "") << "cycle " << i;
  }
  EXPECT_EQ(OpenDescriptors(), before);

  const std::string txt = (dir / "t.txt").string();
  {
    auto c = NewScriptCompiler(
        "var t: TextFile;\nbegin\n  AssignText(t, " + Quoted(txt) + ");\n  Rewrite(t);\n  WriteLnText(t, 'x');\nend.",
        "text.p");
    EXPECT_EQ(SyslibCompileRun(*c).Error, "");
  }
  EXPECT_EQ(ReadFile(txt), "x\n");
}

TEST(SyslibRun, FileVariablesStayValidAcrossReassignmentWithinARun) {
  ScratchFolder dir;
  const std::string a = (dir / "a.txt").string(), b = (dir / "b.txt").string();
  // The copy g keeps the first object after f is assigned again.
  auto c = NewScriptCompiler("var f, g: TextFile;\nbegin\n  AssignText(f, " + Quoted(a) +
                                 ");\n  Rewrite(f);\n  g := f;\n  AssignText(f, " + Quoted(b) +
                                 ");\n  Rewrite(f);\n  WriteText(g, 'to a');\n  WriteText(f, 'to b');\n"
                                 "  CloseText(g);\n  CloseText(f);\nend.",
                             "copy.p");
  EXPECT_EQ(SyslibCompileRun(*c).Error, "");
  EXPECT_EQ(ReadFile(a), "to a");
  EXPECT_EQ(ReadFile(b), "to b");
}

}  // namespace
}  // namespace vantrel
