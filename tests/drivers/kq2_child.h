// Starting kq2 as a child process for the GoogleTest drivers (syslib,
// classes, environment, console): a temporary folder per case, kq2 started
// there with the script by its absolute path, its standard output collected
// (through a pipe, or through a pseudo-terminal for the console tests),
// every wait bounded, and only the child's own pid ever signalled.
#pragma once

#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <string>
#include <thread>
#include <utility>
#include <vector>

namespace vantrel::testing {

// How many times longer the waits for a child may be: the sanitizer builds
// run several times slower (VANTREL_TEST_TIME_SCALE, set by `make asan` and
// `make tsan`; 1 when unset).
inline int TimeScale() {
  const char* v = std::getenv("VANTREL_TEST_TIME_SCALE");
  const int n = v ? std::atoi(v) : 1;
  return n >= 1 && n <= 100 ? n : 1;
}

namespace fs = std::filesystem;

// A folder made by mkdtemp, removed with everything in it at the end.
class CaseFolder {
 public:
  CaseFolder() {
    std::string tmpl = (fs::temp_directory_path() / "syslib_case_XXXXXX").string();
    if (::mkdtemp(tmpl.data()) == nullptr) throw std::runtime_error("mkdtemp failed");
    path_ = fs::canonical(tmpl);
  }
  ~CaseFolder() {
    std::error_code ec;
    fs::remove_all(path_, ec);
  }
  CaseFolder(const CaseFolder&) = delete;
  CaseFolder& operator=(const CaseFolder&) = delete;

  const fs::path& Path() const { return path_; }
  fs::path operator/(const std::string& name) const { return path_ / name; }
  void Write(const std::string& name, const std::string& bytes) const {
    std::ofstream out(path_ / name, std::ios::binary);
    out << bytes;
  }
  std::string Read(const std::string& name) const {
    std::ifstream in(path_ / name, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
  }
  bool Exists(const std::string& name) const { return fs::exists(fs::symlink_status(path_ / name)); }

 private:
  fs::path path_;
};

// The standard output of an outside tool (for independent checks).
inline std::string ToolOutput(const std::string& command) {
  std::string out;
  if (FILE* p = ::popen(command.c_str(), "r")) {
    char buf[4096];
    std::size_t n;
    while ((n = std::fread(buf, 1, sizeof buf, p)) > 0) out.append(buf, n);
    ::pclose(p);
  }
  return out;
}

// How a kq2 child runs.
struct Kq2Options {
  std::vector<std::pair<std::string, std::string>> Env;  // extra variables (TZ ...)
  bool Terminal = false;  // run on a pseudo-terminal (stdin and stdout)
  unsigned short Columns = 80;  // the pseudo-terminal's size
  unsigned short Rows = 25;
  // On the terminal, kq2 runs as a job of a small job-control shell (the
  // child): in its own process group, which has the terminal.  When the
  // job stops (Ctrl-Z), the shell takes the terminal back, writes
  // "[stopped]" and a line end, reads one line from the terminal (its
  // "fg") and gives the terminal back to the job as it continues it.  The
  // child's exit status is the job's.
  bool JobControl = false;
};

// The child of a JobControl run: starts kq2 as the job and waits for it,
// as above; never returns.  Only system calls between the fork and exec.
[[noreturn]] inline void RunAsShellJob(const char* kq2, const char* script) {
  ::signal(SIGTTOU, SIG_IGN);  // the shell hands the terminal on from the background
  const pid_t job = ::fork();
  if (job < 0) ::_exit(125);
  if (job == 0) {
    ::setpgid(0, 0);
    ::tcsetpgrp(0, ::getpid());
    ::signal(SIGTTOU, SIG_DFL);
    ::execl(kq2, kq2, script, static_cast<char*>(nullptr));
    ::_exit(127);
  }
  ::setpgid(job, job);
  ::tcsetpgrp(0, job);
  for (;;) {
    int status = 0;
    if (::waitpid(job, &status, WUNTRACED) < 0) ::_exit(125);
    if (!WIFSTOPPED(status)) ::_exit(WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status));
    ::tcsetpgrp(0, ::getpgrp());
    static const char kStopped[] = "[stopped]\n";
    if (::write(1, kStopped, sizeof kStopped - 1) < 0) ::_exit(125);
    char c = 0;
    while (::read(0, &c, 1) == 1 && c != '\n') {
    }
    ::tcsetpgrp(0, job);
    ::kill(-job, SIGCONT);
  }
}

// One kq2 child.
class Kq2Child {
 public:
  using Options = Kq2Options;

  // Starts KQ2_PATH on SCRIPT (in DIR, by its absolute path) with DIR as
  // the working folder; standard input is a pipe the test writes to.
  Kq2Child(const CaseFolder& dir, const std::string& script, const Kq2Options& opts = Kq2Options()) {
    const std::string scriptPath = (dir / script).string();
    const std::string runDir = (dir / ".kq2").string();
    fs::create_directories(runDir);
    int in[2] = {-1, -1}, out[2] = {-1, -1};
    int master = -1, slave = -1;
    if (opts.Terminal) {
      winsize ws{};
      ws.ws_col = opts.Columns;
      ws.ws_row = opts.Rows;
      if (::openpty(&master, &slave, nullptr, nullptr, &ws) != 0) throw std::runtime_error("openpty failed");
    } else if (::pipe2(in, O_CLOEXEC) != 0 || ::pipe2(out, O_CLOEXEC) != 0) {
      throw std::runtime_error("pipe failed");
    }
    pid_ = ::fork();
    if (pid_ < 0) throw std::runtime_error("fork failed");
    if (pid_ == 0) {
      if (opts.Terminal) {
        ::setsid();
        ::ioctl(slave, TIOCSCTTY, 0);
        ::dup2(slave, 0);
        ::dup2(slave, 1);
        ::close(master);
      } else {
        ::dup2(in[0], 0);
        ::dup2(out[1], 1);
      }
      const int devnull = ::open("/dev/null", O_WRONLY);
      ::dup2(devnull, 2);
      if (::chdir(dir.Path().c_str()) != 0) ::_exit(126);
      ::setenv("KQ2_LOG_FILE", (runDir + "/kq2.log").c_str(), 1);
      ::setenv("KQ2_PID_DIR", (runDir + "/").c_str(), 1);
      for (const auto& [name, value] : opts.Env) ::setenv(name.c_str(), value.c_str(), 1);
      if (opts.Terminal && opts.JobControl) RunAsShellJob(KQ2_PATH, scriptPath.c_str());
      ::execl(KQ2_PATH, KQ2_PATH, scriptPath.c_str(), static_cast<char*>(nullptr));
      ::_exit(127);
    }
    if (opts.Terminal) {
      ::close(slave);
      in_ = master;
      out_ = master;
      terminal_ = true;
    } else {
      ::close(in[0]);
      ::close(out[1]);
      in_ = in[1];
      out_ = out[0];
    }
  }

  ~Kq2Child() {
    if (pid_ > 0 && !reaped_) {
      ::kill(pid_, SIGKILL);
      ::waitpid(pid_, nullptr, 0);
    }
    if (in_ >= 0) ::close(in_);
    if (!terminal_ && out_ >= 0) ::close(out_);
  }
  Kq2Child(const Kq2Child&) = delete;
  Kq2Child& operator=(const Kq2Child&) = delete;

  pid_t Pid() const { return pid_; }

  void Send(const std::string& bytes) {
    std::size_t at = 0;
    while (at < bytes.size()) {
      const ssize_t n = ::write(in_, bytes.data() + at, bytes.size() - at);
      if (n <= 0) return;
      at += static_cast<std::size_t>(n);
    }
  }
  // Ends standard input (a pipe; a terminal stays open).
  void CloseInput() {
    if (terminal_ || in_ < 0) return;
    ::close(in_);
    in_ = -1;
  }

  // Reads what the child wrote until LIMIT passes with nothing more or the
  // output ends; true when STOP_AT appeared (an empty STOP_AT waits for the end).
  bool ReadUntil(const std::string& stop_at, std::chrono::milliseconds limit = std::chrono::seconds(20)) {
    const auto deadline = std::chrono::steady_clock::now() + limit * TimeScale();
    for (;;) {
      if (!stop_at.empty() && output_.find(stop_at) != std::string::npos) return true;
      const auto left =
          std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
      if (left.count() <= 0 || out_ < 0) return false;
      pollfd p{out_, POLLIN, 0};
      const int r = ::poll(&p, 1, static_cast<int>(left.count()));
      if (r < 0 && errno == EINTR) continue;
      if (r <= 0) return false;
      char buf[4096];
      const ssize_t n = ::read(out_, buf, sizeof buf);
      if (n <= 0) {  // the end (a pty reports EIO once the child is gone)
        ended_ = true;
        return stop_at.empty();
      }
      output_.append(buf, static_cast<std::size_t>(n));
    }
  }

  // Waits for the end of the output and the child's exit; the exit status,
  // or -1 when the child had to be killed.
  int Finish(std::chrono::milliseconds limit = std::chrono::seconds(30)) {
    CloseInput();
    if (!ended_) ReadUntil("", limit);
    const auto deadline = std::chrono::steady_clock::now() + limit;
    int status = 0;
    for (;;) {
      const pid_t r = ::waitpid(pid_, &status, WNOHANG);
      if (r == pid_) break;
      if (std::chrono::steady_clock::now() > deadline) {
        ::kill(pid_, SIGKILL);
        ::waitpid(pid_, &status, 0);
        reaped_ = true;
        return -1;
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    reaped_ = true;
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  }

  // Waits until the child's terminal leaves canonical mode with echo (the
  // line editor is reading keys); false when that did not happen in time.
  bool WaitForRawTerminal(std::chrono::milliseconds limit = std::chrono::seconds(20)) {
    const auto deadline = std::chrono::steady_clock::now() + limit * TimeScale();
    while (std::chrono::steady_clock::now() < deadline) {
      termios t{};
      if (::tcgetattr(in_, &t) == 0 && (t.c_lflag & ECHO) == 0 && (t.c_lflag & ICANON) == 0) return true;
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return false;
  }

  // Whether the child's terminal is in canonical mode with echo (as a
  // shell leaves it).
  bool TerminalIsCooked() const {
    termios t{};
    return ::tcgetattr(in_, &t) == 0 && (t.c_lflag & ECHO) != 0 && (t.c_lflag & ICANON) != 0;
  }

  // Everything read so far, byte for byte.
  const std::string& RawOutput() const { return output_; }

  // Everything read so far; on a terminal the line ends "\r\n" become "\n".
  std::string Output() const {
    if (!terminal_) return output_;
    std::string s;
    for (std::size_t i = 0; i < output_.size(); ++i) {
      if (output_[i] == '\r' && i + 1 < output_.size() && output_[i + 1] == '\n') continue;
      s += output_[i];
    }
    return s;
  }

 private:
  pid_t pid_ = -1;
  int in_ = -1;
  int out_ = -1;
  bool terminal_ = false;
  bool ended_ = false;
  bool reaped_ = false;
  std::string output_;
};

// Runs SCRIPT_TEXT as NAME in DIR with INPUT on standard input.
struct Kq2Result {
  std::string Out;
  int Status = -1;
  pid_t Pid = -1;
};
inline Kq2Result RunKq2(const CaseFolder& dir, const std::string& script_text, const std::string& input = "",
                        const Kq2Options& opts = Kq2Options(), const std::string& name = "case.p") {
  dir.Write(name, script_text);
  Kq2Child child(dir, name, opts);
  child.Send(input);
  Kq2Result r;
  r.Status = child.Finish();
  r.Out = child.Output();
  r.Pid = child.Pid();
  return r;
}

}  // namespace vantrel::testing
