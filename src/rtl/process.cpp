/*
 * Starts child processes with fork and exec and follows them until they are reaped. StartProcess
 * does the work for both RunCommand, which reads the output to its end and then waits, and
 * TProcess::Execute, which builds its request from a command line and option bits. The parent's
 * pipe ends come back as plain descriptors, which TProcess wraps in streams. A process id is good
 * for signals and waits only until the child is reaped, as the system may then give it to another
 * process; TProcess records that moment in FReaped and checks it before it signals.
 */
#include "rtl/process.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <thread>

#include "rtl/console_keys.h"
#include "rtl/paths.h"
#include "rtl/streams.h"
#include "rtl/console.h"

namespace vantrel {

namespace {

// Folders usually pass the X_OK test too, so the regular file test is what keeps them out.
bool IsExecutableFile(const std::string& p) {
  struct stat st {};
  return ::stat(p.c_str(), &st) == 0 && S_ISREG(st.st_mode) && ::access(p.c_str(), X_OK) == 0;
}

// -1 marks an end that is not open, so pairs never created, or closed before, can be passed.
void ClosePair(int p[2]) {
  if (p[0] >= 0) ::close(p[0]);
  if (p[1] >= 0) ::close(p[1]);
  p[0] = p[1] = -1;
}

// _exit skips the exit handlers and stdio buffers copied from the parent, which would otherwise
// run or be written twice. The caller gets no exception for such a failure, just the raw wait
// status 32512 (127 * 256).
[[noreturn]] void ChildFail() { ::_exit(127); }

}  // namespace

std::string ResolveExecutable(std::string_view Name) {
  if (Name.empty() || !UsableFileName(Name)) return {};
  // With a "/" only existence is tested: a folder or a file without execute permission passes here
  // and fails later in execv.
  if (Name.find('/') != std::string_view::npos) {
    std::string p(Name);
    struct stat st {};
    return ::stat(p.c_str(), &st) == 0 ? p : std::string();
  }
  const char* env = std::getenv("PATH");
  const std::string path = (env != nullptr && *env != '\0') ? env : "/usr/local/bin:/usr/bin:/bin";
  std::size_t i = 0;
  // The test is <= so that an empty last entry counts: "/bin:" has size 5, and the second round
  // starts at 5, finds "" and searches ".".
  while (i <= path.size()) {
    std::size_t j = path.find(':', i);
    if (j == std::string::npos) j = path.size();
    std::string dir = path.substr(i, j - i);
    if (dir.empty()) dir = ".";
    std::string full = dir + "/" + std::string(Name);
    if (IsExecutableFile(full)) return full;
    i = j + 1;
  }
  return {};
}

std::vector<std::string> SplitCommandLine(std::string_view Line) {
  std::vector<std::string> out;
  std::string cur;
  // True once a word has begun, even an empty one: x '' "a b"c gives "x", "" and "a bc".
  bool have = false;
  char quote = 0;
  for (char c : Line) {
    if (quote != 0) {
      if (c == quote) quote = 0;
      else cur += c;
    } else if (c == '\'' || c == '"') {
      quote = c;
      have = true;
    } else if (c == ' ' || c == '\t') {
      if (have) out.push_back(std::move(cur));
      cur.clear();
      have = false;
    } else {
      cur += c;
      have = true;
    }
  }
  // An unclosed quote is no error; the rest of the line becomes part of the last word.
  if (have) out.push_back(std::move(cur));
  return out;
}

StartedProcess StartProcess(const ProcessStart& Req) {
  if (Req.Executable.empty()) throw EProcess("No command line to execute");
  const std::string exe = ResolveExecutable(Req.Executable);
  if (exe.empty()) throw EProcess("Executable not found: \"" + Req.Executable + "\"");

  std::vector<std::string> args;
  args.reserve(Req.Arguments.size() + 1);
  // argv[0] is the name as requested, not the resolved path.
  args.push_back(Req.Executable);
  // The program would read an argument only up to a NUL: 'sec'#0'.txt'
  // would reach it as 'sec'.
  for (const std::string& a : Req.Arguments) {
    // The program name is already in args, so its size is the argument's number counted from 1.
    if (a.find('\0') != std::string::npos)
      throw EProcess("Argument " + std::to_string(args.size()) + " holds a NUL character");
    args.push_back(a);
  }
  // These pointers lead into the strings of args, which must not change or grow from here until
  // execv.
  std::vector<char*> argv;
  for (std::string& a : args) argv.push_back(a.data());
  argv.push_back(nullptr);

  int in[2] = {-1, -1}, out[2] = {-1, -1}, err[2] = {-1, -1};
  int devnull = -1;
  // The error number comes in as a value because the closes may overwrite errno.
  auto fail = [&](const char* what, int e) {
    ClosePair(in);
    ClosePair(out);
    ClosePair(err);
    if (devnull >= 0) ::close(devnull);
    throw EProcess(std::string("Failed to create process: ") + what + std::strerror(e));
  };
  if (Req.UsePipes) {
    // Without O_CLOEXEC a child started by another thread at this moment could inherit a pipe end,
    // and a reader would then wait for an end of file that does not come.
    if (::pipe2(in, O_CLOEXEC) != 0 || ::pipe2(out, O_CLOEXEC) != 0) fail("", errno);
    if (!Req.StderrToOutput && !Req.KeepStderr && ::pipe2(err, O_CLOEXEC) != 0) fail("", errno);
  }
  if (!Req.UsePipes && (Req.NoConsole || Req.NullInput)) {
    devnull = ::open("/dev/null", O_RDWR | O_CLOEXEC);
    if (devnull < 0) fail("", errno);
  }
  const char* cwd = Req.CurrentDirectory.empty() ? nullptr : Req.CurrentDirectory.c_str();
  // A working folder cut short by a NUL names no folder: the child fails
  // as it does when it cannot enter one.
  const bool cwdUsable = UsableFileName(Req.CurrentDirectory);
  const char* path = exe.c_str();

  // A child that reads the terminal gets it as a shell leaves it, not in
  // the raw mode the script's key reads keep (they set it again).
  if (!Req.UsePipes && !Req.NullInput) ReleaseStdinTerminal();
  FlushStandardOutput();
  std::fflush(stderr);
  const pid_t pid = ::fork();
  if (pid < 0) fail("", errno);
  if (pid == 0) {
    // Child: async-signal-safe calls only.
    struct sigaction sa {};
    // Handlers are reset before signals are unblocked, so none of the parent's can run in the
    // child. Ignored signals would stay ignored across exec; the calls for SIGKILL and SIGSTOP
    // fail, which does no harm.
    sa.sa_handler = SIG_DFL;
    for (int s = 1; s < NSIG; ++s) ::sigaction(s, &sa, nullptr);
    sigset_t none;
    sigemptyset(&none);
    ::sigprocmask(SIG_SETMASK, &none, nullptr);
    if (Req.UsePipes) {
      if (::dup2(in[0], 0) < 0 || ::dup2(out[1], 1) < 0) ChildFail();
      if (Req.StderrToOutput) {
        if (::dup2(out[1], 2) < 0) ChildFail();
      } else if (!Req.KeepStderr && ::dup2(err[1], 2) < 0) {
        ChildFail();
      }
    } else {
      if (Req.NullInput && ::dup2(devnull, 0) < 0) ChildFail();
      if (Req.NoConsole) {
        if (::dup2(devnull, 1) < 0 || ::dup2(devnull, 2) < 0) ChildFail();
      } else if (Req.StderrToOutput) {
        if (::dup2(1, 2) < 0) ChildFail();
      }
    }
    ::close_range(3, ~0U, 0);
    if (!cwdUsable || (cwd != nullptr && ::chdir(cwd) != 0)) ChildFail();
    // Stops with everything set up, so that SIGCONT leads straight into execv.
    if (Req.Suspended) ::raise(SIGSTOP);
    ::execv(path, argv.data());
    ChildFail();
  }
  StartedProcess r;
  r.Pid = pid;
  // The parent must give up the child's ends: while it held out[1] itself, reading StdOut would
  // never reach the end.
  if (Req.UsePipes) {
    ::close(in[0]);
    ::close(out[1]);
    r.StdIn = in[1];
    r.StdOut = out[0];
    if (err[1] >= 0) {
      ::close(err[1]);
      r.StdErr = err[0];
    }
  }
  if (devnull >= 0) ::close(devnull);
  if (Req.Suspended) {
    // WUNTRACED makes waitpid return for a stop as well. A stop does not reap the child; an exit
    // does, and the caller must then not wait for this id again.
    int st = 0;
    pid_t w;
    while ((w = ::waitpid(pid, &st, WUNTRACED)) < 0 && errno == EINTR) {
    }
    if (w == pid && !WIFSTOPPED(st)) {
      r.Reaped = true;
      r.Status = st;
    }
  }
  return r;
}

// Gives -1 when there is no such child to wait for. In the raw status an exit code of 3 is 768,
// and death by SIGKILL is 9.
int WaitProcess(pid_t Pid) {
  int st = 0;
  while (::waitpid(Pid, &st, 0) < 0) {
    if (errno != EINTR) return -1;
  }
  return st;
}

void ReapLater(pid_t Pid) {
  int st = 0;
  if (::waitpid(Pid, &st, WNOHANG) != 0) return;  // reaped now, or not ours
  std::thread([Pid] { WaitProcess(Pid); }).detach();
}

int RunCommand(std::string_view Executable, const std::vector<std::string>& Arguments, std::string& Output) {
  ProcessStart req;
  req.Executable = std::string(Executable);
  req.Arguments = Arguments;
  req.UsePipes = true;
  // With stderr left alone there is one pipe to drain, so the child cannot block on a second one
  // that nobody reads.
  req.KeepStderr = true;
  StartedProcess p = StartProcess(req);
  ::close(p.StdIn);
  // Reading comes before waiting: a child that fills the pipe blocks until it is read and would
  // never exit. The text is appended to what Output already holds.
  char buf[65536];
  for (;;) {
    const ssize_t n = ::read(p.StdOut, buf, sizeof buf);
    if (n > 0) {
      Output.append(buf, static_cast<std::size_t>(n));
    } else if (n < 0 && errno == EINTR) {
      continue;
    } else {
      break;
    }
  }
  ::close(p.StdOut);
  return WaitProcess(p.Pid);
}

// ---- TProcess --------------------------------------------------------------

TProcess::~TProcess() {
  Unregister();
  FreePipes();
  if (Unreaped()) ReapLater(FPid);
}

namespace {

// Frees Pipe when the stream made for it still lives at its address and
// leaves Pipe nil.  A script may have freed a pipe stream itself, and
// another object since taken its address: that one is not ours.
template <class T>
void FreePipe(T*& Pipe, uint64_t Birth) {
  if (Pipe != nullptr && TObject::LivesAs(Pipe, Birth)) delete Pipe;
  Pipe = nullptr;
}

}  // namespace

void TProcess::FreePipes() {
  FreePipe(FInput, FInputBirth);
  FreePipe(FOutput, FOutputBirth);
  FreePipe(FStderr, FStderrBirth);
}

void TProcess::Execute() {
  // No shell is involved: in "ls | wc" the "|" is an ordinary argument.
  std::vector<std::string> words = SplitCommandLine(CommandLine);
  if (words.empty()) throw EProcess("No command line to execute");
  ProcessStart req;
  req.Executable = std::move(words.front());
  req.Arguments.assign(std::make_move_iterator(words.begin() + 1), std::make_move_iterator(words.end()));
  req.CurrentDirectory = CurrentDirectory;
  req.UsePipes = (Options & poUsePipes) != 0;
  req.StderrToOutput = (Options & poStderrToOutPut) != 0;
  req.NoConsole = (Options & poNoConsole) != 0;
  req.NullInput = req.NoConsole;
  req.Suspended = (Options & poRunSuspended) != 0;
  // Started before the old state is touched, so if this throws, the previous child, its pipes and
  // its status remain as they were.
  const StartedProcess p = StartProcess(req);
  // A previous child of this object is not waited for here.
  if (Unreaped()) ReapLater(FPid);
  FreePipes();
  FPid = p.Pid;
  FReaped = p.Reaped;
  FStatus = p.Status;
  if (p.StdIn >= 0) FInput = new TOutputPipeStream(p.StdIn);
  if (p.StdOut >= 0) FOutput = new TInputPipeStream(p.StdOut);
  if (p.StdErr >= 0) FStderr = new TInputPipeStream(p.StdErr);
  FInputBirth = TObject::BirthOf(FInput);
  FOutputBirth = TObject::BirthOf(FOutput);
  FStderrBirth = TObject::BirthOf(FStderr);
  // A suspended child is not waited for, since the caller could not resume it while blocked here.
  if ((Options & poWaitOnExit) != 0 && !req.Suspended) WaitOnExit();
}

bool TProcess::IsRunning() {
  if (!Unreaped()) return false;
  int st = 0;
  const pid_t r = ::waitpid(FPid, &st, WNOHANG);
  if (r == FPid) {
    FReaped = true;
    FStatus = st;
    return false;
  }
  if (r < 0 && errno == ECHILD) {  // reaped elsewhere: never signal it again
    // FStatus is still -1 here, so ExitStatus gives -1 although the child is gone.
    FReaped = true;
    return false;
  }
  return true;
}

int32_t TProcess::ExitStatus() {
  // Called for its effect: it reaps a child that has ended and stores the status.
  IsRunning();
  return FReaped ? FStatus : -1;
}

bool TProcess::WaitOnExit() {
  if (FPid <= 0) return false;
  if (FReaped) return true;
  const int st = WaitProcess(FPid);
  FReaped = true;
  if (st != -1) FStatus = st;
  return true;
}

int32_t TProcess::Suspend() {
  // Also keeps an id of 0 from kill, which would signal the caller's whole process group.
  if (!Unreaped()) return -1;
  return ::kill(FPid, SIGSTOP) == 0 ? 1 : -1;
}

int32_t TProcess::Resume() {
  if (!Unreaped()) return -1;
  // What the caller wrote so far goes out before the child's own output.
  FlushStandardOutput();
  return ::kill(FPid, SIGCONT) == 0 ? 0 : -1;
}

bool TProcess::Terminate() {
  if (!IsRunning()) return false;
  if (::kill(FPid, SIGTERM) != 0) return false;
  // SIGKILL follows at once if the child has not ended yet, so it gets no time to clean up. It
  // also ends a stopped child, for which SIGTERM would stay pending.
  if (IsRunning() && ::kill(FPid, SIGKILL) != 0) return false;
  return WaitOnExit();
}

void TProcess::SetActive(bool On) {
  if (On && !IsRunning()) Execute();
  else if (!On && IsRunning()) Terminate();
}

}  // namespace vantrel
