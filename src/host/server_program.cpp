#include "host/server_program.h"

#include <fcntl.h>
#include <malloc.h>
#include <poll.h>
#include <signal.h>
#include <sys/stat.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <memory>
#include <string_view>
#include <thread>
#include <vector>

#include "engine/compiler/engine_init.h"
#include "engine/compiler/intrinsic_natives.h"
#include "engine/compiler/syslib_natives.h"
#include "host/kq2_program.h"
#include "host/log_line.h"
#include "host/pid_file.h"
#include "host/server_session.h"
#include "host/session_registry.h"
#include "net/generic_server.h"
#include "net/socket.h"
#include "rtl/console_keys.h"
#include "rtl/convert.h"
#include "rtl/exceptions.h"
#include "rtl/object.h"
#include "util/environment.h"
#include "util/string_util.h"
#include "xbase/console_prompts.h"
#include "xbase/disk_file.h"
#include "xbase/expr_nodes.h"

namespace vantrel {

namespace {

constexpr int kSessionWaitMs = 10000;
// The malloc arenas of the whole server: one per core, within these bounds.
constexpr unsigned kMinMallocArenas = 2;
constexpr unsigned kMaxMallocArenas = 16;
constexpr int kServerExitFatal = 217;
// No configured listener could be started: nothing would ever be served.
constexpr int kServerExitNoListener = 1;

std::atomic<bool> g_stop_signal{false};

void OnStopSignal(int) { g_stop_signal.store(true); }

bool FileExists(const std::string& Path) {
  struct stat st{};
  return ::stat(Path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

// The terminal in key-event mode (no echo, no line editing, no signal
// characters, no flow control) for the object's life.
class TKeyEventMode {
 public:
  TKeyEventMode() {
    if (::tcgetattr(STDIN_FILENO, &FSaved) != 0) return;
    termios raw = FSaved;
    raw.c_lflag &= ~static_cast<tcflag_t>(ICANON | ECHO | ISIG | IEXTEN);
    raw.c_iflag &= ~static_cast<tcflag_t>(IXON | ICRNL);
    raw.c_cc[VMIN] = 1;
    raw.c_cc[VTIME] = 0;
    FActive = ::tcsetattr(STDIN_FILENO, TCSANOW, &raw) == 0;
  }
  ~TKeyEventMode() { Restore(); }
  void Restore() {
    if (FActive) ::tcsetattr(STDIN_FILENO, TCSANOW, &FSaved);
    FActive = false;
  }

 private:
  termios FSaved{};
  bool FActive = false;
};

// The first line of a file opened without following links; false when it
// cannot be opened.
bool ReadFirstLine(const std::string& Path, std::string& Line) {
  const int fd = ::open(Path.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC | O_NONBLOCK);
  if (fd < 0) return false;
  char buf[256];
  const ssize_t n = ::read(fd, buf, sizeof buf);
  ::close(fd);
  Line.assign(buf, n > 0 ? static_cast<size_t>(n) : 0);
  const size_t end = Line.find_first_of("\r\n");
  if (end != std::string::npos) Line.resize(end);
  return true;
}

// The text of an error that ended the program, as its report shows it.
std::string FailureText(const std::exception_ptr& Failure) {
  try {
    std::rethrow_exception(Failure);
  } catch (const Exception& e) {
    return e.Message();
  } catch (const std::exception& e) {
    return e.what();
  } catch (...) {
  }
  return "unknown error";
}

// A log line of the main loop or of the stop.  A log that cannot be
// written is said once on standard error, and the server goes on: a full
// disk neither keeps a kill request from being carried out nor cuts the
// stop short (its sessions would be left running while the process ends).
void MainLoopLog(std::string_view Msg, bool ThreadPart) noexcept {
  static std::atomic<bool> reported{false};
  try {
    ServerLog(Msg, ThreadPart);
  } catch (...) {
    if (reported.exchange(true)) return;
    try {
      const std::string text = "The log " + ServerLogFile() + " cannot be written: " +
                               FailureText(std::current_exception()) + "\n";
      std::fputs(text.c_str(), stderr);
      std::fflush(stderr);
    } catch (...) {
    }
  }
}

// One look at the kill file: a request is carried out only from a regular
// file owned by root or by this user and writable by nobody else.
void HandleKillFile(const std::string& KillFile) {
  struct stat st{};
  if (::lstat(KillFile.c_str(), &st) != 0) return;
  MainLoopLog("Detected " + KillFile, true);
  for (int i = 0; i < 100 && !g_stop_signal.load(); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(10));
  if (::lstat(KillFile.c_str(), &st) != 0) {
    MainLoopLog("killThread: request file vanished", true);
    return;
  }
  const bool trusted = S_ISREG(st.st_mode) && (st.st_uid == 0 || st.st_uid == ::geteuid()) &&
                       (st.st_mode & (S_IWGRP | S_IWOTH)) == 0;
  std::string line;
  const bool read = S_ISREG(st.st_mode) && ReadFirstLine(KillFile, line);
  ::unlink(KillFile.c_str());
  if (!read && S_ISREG(st.st_mode)) {
    MainLoopLog("killThread: request file vanished", true);
    return;
  }
  uint64_t tid = 0;
  std::string why;
  if (!trusted)
    why = "the file must be a regular file of root or of this user that no one else may write";
  else if (!ParseThreadId(line, tid))
    why = "not a thread id";
  else if (!TSessionRegistry::Instance().Contains(tid))
    why = "no such session thread";
  if (why.empty()) {
    MainLoopLog("killThread(" + line + ") called", true);
    if (TSessionRegistry::Instance().RequestStop(tid)) return;
    why = "the session has ended";
  }
  MainLoopLog("killThread(" + line + ") refused: " + why, true);
}

struct TListener {
  std::unique_ptr<TWKQJGenericServer> Server;
  std::unique_ptr<TEvents> Events;
};

// The stop, on every way out of the listeners' start and the main loop: no
// new connections, then every session asked to end and waited for, and
// only then is what sessions use freed (a log that cannot be written does
// not cut it short).  Sessions still running after the wait end with the
// process, which ends here (status 0, or 217 after the error Failure); the
// program goes on to its end otherwise.
void StopListeners(std::vector<TListener>& Listeners, TPidFileGuard& PidGuard, const std::exception_ptr& Failure) {
  MainLoopLog("Shutting down...", false);
  for (std::size_t n = 1; n <= Listeners.size(); ++n) {
    ServerPrint("Stopping Server Engine #" + std::to_string(n));
    TWKQJGenericServer* srv = Listeners[n - 1].Server.get();
    if (srv == nullptr) continue;
    try {
      srv->Pause();
      srv->Stop();
    } catch (...) {
    }
  }
  TSessionRegistry::Instance().RequestStopAll();
  for (TListener& l : Listeners)
    if (l.Server) l.Server->ShutdownSessions();
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(kSessionWaitMs);
  bool allEnded = false;
  while (!allEnded) {
    allEnded = true;
    for (TListener& l : Listeners)
      if (l.Server && !l.Server->WaitForSessions(50)) allEnded = false;
    if (allEnded || std::chrono::steady_clock::now() >= deadline) break;
    // A finally part that loops sets the machine going again.
    TSessionRegistry::Instance().RepeatStops();
  }
  if (!allEnded) {
    int running = 0;
    for (TListener& l : Listeners)
      if (l.Server) running += l.Server->ActiveConnectionCount();
    if (running < 1) running = TSessionRegistry::Instance().Count();
    ServerPrint("Sessions still running: " + std::to_string(running));
    PidGuard.Remove();
    ServerPrint("Shutdown complete.");
    if (Failure) ServerPrint("Fatal error: " + FailureText(Failure));
    std::fflush(stdout);
    std::_Exit(Failure ? kServerExitFatal : 0);
  }
  Listeners.clear();
  // xBase files the sessions left open: their locks go and their handles close.
  XB_CloseAllFiles();
  ServerPrint("Shutdown complete.");
  PidGuard.Remove();
}

int ServerMainUnguarded(const std::string& OwnPath) {
  const TBrelvoxPaths paths = TBrelvoxPaths::FromEnvironment();
  std::string conf;
  bool local = false;
  if (FileExists("brelvox2.conf")) {
    conf = "brelvox2.conf";
    local = true;
  } else if (FileExists(paths.EtcConf)) {
    conf = paths.EtcConf;
  } else {
    std::fputs(ShowServerHelp(OwnPath).c_str(), stdout);
    return 0;
  }
  // A stop signal from here on ends the main loop before it starts.
  struct sigaction sa{};
  sa.sa_handler = &OnStopSignal;
  sigemptyset(&sa.sa_mask);
  ::sigaction(SIGINT, &sa, nullptr);
  ::sigaction(SIGTERM, &sa, nullptr);
  SetServerLogFile(paths.LogFile);
  SetAppendToLogFile(paths.LogFile);
  EnsureLogFolder(paths.LogFile);
  ServerLog(local ? "found conf in current folder." : "found conf in /etc/ folder.", false);

  TPidFileGuard pidGuard(PidFileName(paths.PidDir, OwnPath));
  if (::getuid() == 0) WritePidFile(pidGuard.Path(), ::getpid());

  // The engine's tables are filled before the first session can start.
  InitCompilerUnit();
  XbStartExpressionLibrary();
  // The script lock (GLock/GUnlock) needs no set-up: its initialise step is
  // empty, and so is its finalise step at the end.

  const TIniFile ini(conf);
  int count = ReadListenerCount(ini);
  std::vector<TListener> listeners;
  // An error out of the listeners' start or the main loop still runs the
  // whole stop, and then ends the program with its report.
  std::exception_ptr failure;
  try {
    if (count > kMaxListeners) {
      ServerPrint("Too many listeners: " + std::to_string(count));
      ServerLog("too many listeners " + std::to_string(count), false);
      count = 0;
    }
    listeners.resize(static_cast<size_t>(count));
    int started = 0;
    for (int n = 1; n <= count; ++n) {
      TListener& l = listeners[static_cast<size_t>(n - 1)];
      const TListenerSettings s = ReadListenerSettings(ini, n);
      l.Events = std::make_unique<TEvents>();
      l.Server = std::make_unique<TWKQJGenericServer>();
      l.Server->Configuration = l.Events.get();
      l.Events->KeepAlive = s.KeepAlive;
      l.Events->Blocking = s.Blocking;
      l.Events->Nagle = s.Nagle;
      l.Events->OnConnect = s.OnConnect;
      l.Server->SetBlocking(s.Blocking);
      l.Server->SetNagle(s.Nagle);
      l.Server->SetIsKeepAliveMode(s.KeepAlive);
      TEvents* events = l.Events.get();
      l.Server->OnProcessSession = [events](void* Sender) { events->RunSession(Sender); };
      l.Server->SessionStackSize = kScriptThreadStackSize;
      l.Server->OnSessionRefused = [](void* Sender, const std::string& Reason) {
        const auto* conn = static_cast<const TWKQJSock*>(Sender);
        ServerLog("session refused for " + conn->PeerIPAddress() + ":" + conn->PeerPortAsString() + ": " + Reason,
                  false);
      };
      ServerPrint("Starting Server Engine #" + std::to_string(n) + " on " + s.IpAddr + ":" + s.PortText);
      if (s.Port < 0 || s.Port > 65535) {
        ServerPrint("Invalid port " + s.PortText);
        ServerLog("invalid port " + s.PortText, false);
        continue;
      }
      // A name or a malformed address would bind to some other address than
      // the one meant (all of them, for a name).
      if (!IsDottedAddress(s.IpAddr)) {
        ServerPrint("Invalid address " + s.IpAddr);
        ServerLog("invalid address " + s.IpAddr, false);
        continue;
      }
      l.Server->StartInBackground(s.IpAddr.substr(0, 15), static_cast<uint16_t>(s.Port));
      if (l.Server->FailedToStart() != 0) {
        ServerPrint("Failed to start in background, make sure port is not already in use!");
        ServerLog("port in use " + s.PortText, false);
      } else {
        ++started;
      }
    }
    if (count > 0 && started == 0) {
      ServerPrint("No listener could be started: stopping.");
      ServerLog("no listener started", false);
      return kServerExitNoListener;
    }

    const bool terminal = ::isatty(STDIN_FILENO) == 1;
    std::unique_ptr<TKeyEventMode> keyMode;
    std::unique_ptr<FdByteSource> source;
    std::unique_ptr<KeyDecoder> keys;
    if (terminal) {
      keyMode = std::make_unique<TKeyEventMode>();
      source = std::make_unique<FdByteSource>(STDIN_FILENO);
      keys = std::make_unique<KeyDecoder>(*source, true);
    }
    ServerLog("Monitoring " + paths.KillFile + " file", true);

    while (!g_stop_signal.load()) {
      if (keys && keys->KeyWaiting()) {
        const int key = keys->ReadKey();
        if (key == 0) {
          (void)keys->ReadKey();  // an extended key: its code
          continue;
        }
        if (key == 3 || key == 27) break;
        if (key == kKeyEnd) keys.reset();  // the terminal went away
        continue;
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
      std::this_thread::yield();
      HandleKillFile(paths.KillFile);
    }
  } catch (...) {
    failure = std::current_exception();
  }
  // (The terminal left key-event mode with the loop's scope.)
  StopListeners(listeners, pidGuard, failure);
  if (failure) std::rethrow_exception(failure);
  return 0;
}

// Each thread that allocates gets an arena of its own until the platform's
// bound (eight per core) is reached, and every arena reserves 64 MB of
// address space: with a session thread per connection that, not the
// sessions' own needs, fills a limited address space.  A bound of its own
// (MALLOC_ARENA_MAX) is kept.
void LimitMallocArenas() {
  if (std::getenv("MALLOC_ARENA_MAX") != nullptr) return;
  const unsigned cores = std::thread::hardware_concurrency();
  ::mallopt(M_ARENA_MAX, static_cast<int>(std::clamp(cores, kMinMallocArenas, kMaxMallocArenas)));
}

}  // namespace

TBrelvoxPaths TBrelvoxPaths::FromEnvironment() {
  TBrelvoxPaths p;
  auto take = [](const char* name, std::string& into) {
    if (const char* v = std::getenv(name); v != nullptr && *v != '\0') into = v;
  };
  take("BRELVOX_LOG_FILE", p.LogFile);
  take("BRELVOX_KILL_FILE", p.KillFile);
  take("BRELVOX_PID_DIR", p.PidDir);
  take("BRELVOX_ETC_CONF", p.EtcConf);
  return p;
}

std::string ShowServerHelp(std::string_view OwnPath) {
  std::string out;
  auto line = [&out](std::string_view s) {
    out.append(s);
    out += '\n';
  };
  std::string title(kBrelvoxEngine);
  title.append(" v").append(kVantrelVersion).append(" ").append(kBrelvoxBuild);
  line(title);
  line("Built " __DATE__ " " __TIME__ ".");
  line("Copyright (c) the Vantrel developers.");
  line("");
  line("Usage: " + std::string(OwnPath));
  line("");
  line("The listener will check in the current director for brelvox2.conf, if");
  line("not found then it will check in /etc/ on Unixes or C:\\Windows\\ on windows.");
  line("");
  line("Sample configuration file:");
  line("[Listeners]");
  line("Servers=2");
  line("");
  line("[Listener1]");
  line("Port=110");
  line("Blocking=no");
  line("Nagle=no");
  line("OnConnect=/home/kemvar/popserver.p");
  line("");
  line("[Listener2]");
  line("Port=25");
  line("Blocking=no");
  line("Nagle=no");
  line("OnConnect=/home/kemvar/smtpserver.p");
  line("");
  return out;
}

TListenerSettings ReadListenerSettings(const TIniFile& Ini, int N) {
  const std::string section = "Listener" + std::to_string(N);
  TListenerSettings s;
  s.KeepAlive = Ini.ReadString(section, "KeepAlive", "no") == "yes";
  s.Blocking = Ini.ReadString(section, "Blocking", "no") == "yes";
  s.Nagle = Ini.ReadString(section, "Nagle", "no") == "yes";
  s.OnConnect = Ini.ReadString(section, "OnConnect", "");
  s.IpAddr = Ini.ReadString(section, "ipaddr", "0.0.0.0");
  s.PortText = Ini.ReadString(section, "port", "2874");
  // A number of any size is that port (and refused when out of range, also
  // past 64 bits); only text that is no number gives the default.
  int64_t port = 0;
  if (TryStrToInt64(s.PortText, port)) {
    s.Port = port;
  } else {
    std::string_view t = s.PortText;
    while (!t.empty() && t.front() == ' ') t.remove_prefix(1);
    while (!t.empty() && t.back() == ' ') t.remove_suffix(1);
    if (!t.empty() && (t.front() == '+' || t.front() == '-')) t.remove_prefix(1);
    // Decimal digits, or hexadecimal ones after "$" or "0x", as the
    // integer reading takes them.
    const char* digitSet = "0123456789";
    if (!t.empty() && t.front() == '$') {
      t.remove_prefix(1);
      digitSet = "0123456789abcdefABCDEF";
    } else if (t.size() > 2 && t[0] == '0' && (t[1] == 'x' || t[1] == 'X')) {
      t.remove_prefix(2);
      digitSet = "0123456789abcdefABCDEF";
    }
    const bool digits = !t.empty() && t.find_first_not_of(digitSet) == std::string_view::npos;
    s.Port = digits ? -1 : 2874;
  }
  return s;
}

int ReadListenerCount(const TIniFile& Ini) {
  const int32_t n = Ini.ReadInteger("Listeners", "Servers", 0);
  return n < 0 ? 0 : n;
}

bool ParseThreadId(std::string_view Line, uint64_t& Tid) {
  if (Line.empty() || Line.size() > 19) return false;
  uint64_t v = 0;
  for (char c : Line) {
    if (c < '0' || c > '9') return false;
    v = v * 10 + static_cast<uint64_t>(c - '0');
  }
  Tid = v;
  return true;
}

int BrelvoxMain(int argc, char** argv) {
  LimitMallocArenas();
  std::vector<std::string> args(argv, argv + argc);
  if (args.empty()) args.emplace_back("brelvox2");
  SetProgramArguments(args);
  SetCleanStrRoutine(&CLEANSTR);
  RtlStartup();
  // The sessions share standard output: each of their lines goes out whole.
  SetOutputByWholeLines();
  // The console belongs to the server's stop keys: no script asks on it.
  SetConsolePromptsAllowed(false);
  int status = kServerExitFatal;
  try {
    status = ServerMainUnguarded(args[0]);
  } catch (const Exception& e) {
    ServerPrint("Fatal error: " + e.Message());
  } catch (const std::exception& e) {
    ServerPrint(std::string("Fatal error: ") + e.what());
  }
  std::fflush(stdout);
  return status;
}

}  // namespace vantrel
