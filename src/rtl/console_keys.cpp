#include "rtl/console_keys.h"

#include <atomic>
#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <mutex>
#include <poll.h>
#include <pthread.h>
#include <sys/stat.h>
#include <unistd.h>

namespace vantrel {

// ---- Byte sources --------------------------------------------------------

FdByteSource::FdByteSource(int fd) : fd_(fd), terminal_(::isatty(fd) == 1) {}

int FdByteSource::ReadByte(int timeout_ms) {
  if (pushed_back_ != kTimeout) {
    const int b = pushed_back_;
    pushed_back_ = kTimeout;
    return b;
  }
  // A read of a pipe or file that may wait reads at once: the poll is
  // needed only for a time limit, on a terminal (whose modes the program
  // does not own), or when the descriptor does not wait (EAGAIN).
  bool waited = timeout_ms >= 0 || terminal_;
  for (;;) {
    if (!waited) {
      unsigned char c;
      const ssize_t n = ::read(fd_, &c, 1);
      if (n == 1) return c;
      if (n < 0 && errno == EINTR) continue;
      if (n < 0 && errno == EAGAIN) {
        waited = true;  // a descriptor that does not wait: poll for the byte
        continue;
      }
      return kEnd;  // end of input, a hang-up or an error
    }
    pollfd p{fd_, POLLIN, 0};
    const int r = ::poll(&p, 1, timeout_ms < 0 ? -1 : timeout_ms);
    if (r < 0) {
      if (errno == EINTR) continue;
      return kEnd;
    }
    if (r == 0) return kTimeout;
    unsigned char c;
    const ssize_t n = ::read(fd_, &c, 1);
    if (n == 1) return c;
    if (n < 0 && (errno == EINTR || errno == EAGAIN)) continue;
    return kEnd;  // end of input, a hang-up or an error
  }
}

bool FdByteSource::TakeLineFeed() {
  if (terminal_ || pushed_back_ != kTimeout) return false;
  // A regular file's next byte is read at once (it is there, or the end);
  // a pipe's only when it is there already (a CR typed alone ends its line
  // at once; the decoder drops a LF that comes first).
  struct stat st {};
  const bool file = ::fstat(fd_, &st) == 0 && S_ISREG(st.st_mode);
  const int b = ReadByte(file ? -1 : 0);
  if (b == 10) return true;
  if (b < 0) return false;  // the end, or nothing there yet
  // Any other byte goes back to the file, or is kept for the next read.
  if (!file || ::lseek(fd_, -1, SEEK_CUR) < 0) pushed_back_ = b;
  return false;
}

// ---- Decoding ------------------------------------------------------------

int KeyDecoder::NextByte(int timeout_ms) {
  if (held_byte_ != ByteSource::kTimeout) {
    const int b = held_byte_;
    held_byte_ = ByteSource::kTimeout;
    return b;
  }
  return source_.ReadByte(timeout_ms);
}

namespace {

// The IBM PC scan codes of the letter keys A..Z (set 1), the codes of the
// Alt letters.
constexpr uint8_t kLetterScanCodes[26] = {30, 48, 46, 32, 18, 33, 34, 35, 23, 36, 37, 38, 50,
                                          49, 24, 25, 16, 19, 31, 20, 22, 47, 17, 45, 21, 44};

// The Alt form of a function key's code (Alt-F1..F10 104..113, Alt-F11
// and Alt-F12 139 and 140); other keys keep their code.
int AltCode(int code) {
  if (code >= 59 && code <= 68) return code + 45;
  if (code == 133 || code == 134) return code + 6;
  return code;
}

int CodeOfFinal(int final_byte, int param) {
  switch (final_byte) {
    case 'Z': return 15;  // Shift-Tab
    case 'A': return 72;
    case 'B': return 80;
    case 'C': return 77;
    case 'D': return 75;
    case 'H': return 71;
    case 'F': return 79;
    case 'P': return 59;  // F1..F4 as ESC O P..S
    case 'Q': return 60;
    case 'R': return 61;
    case 'S': return 62;
    case '~':
      switch (param) {
        case 1:
        case 7: return 71;
        case 2: return 82;
        case 3: return 83;
        case 4:
        case 8: return 79;
        case 5: return 73;
        case 6: return 81;
        case 11: return 59;
        case 12: return 60;
        case 13: return 61;
        case 14: return 62;
        case 15: return 63;
        case 17: return 64;
        case 18: return 65;
        case 19: return 66;
        case 20: return 67;
        case 21: return 68;
        case 23: return 133;
        case 24: return 134;
        default: return 0;
      }
    default: return 0;
  }
}

}  // namespace

// After ESC and '[' or 'O': parameters and intermediates up to the final
// byte, each within the escape wait; an unfinished sequence is an unknown key.
int KeyDecoder::DecodeSequence(int introducer) {
  int param = 0;
  int modifier = 0;
  int param_index = 0;
  for (int i = 0; i < 32; ++i) {
    const int b = NextByte(kEscapeWaitMs);
    if (b < 0) {
      if (b == ByteSource::kEnd) held_byte_ = b;
      return 0;
    }
    if (b >= '0' && b <= '9') {
      if (param_index == 0 && param < 1000) param = param * 10 + (b - '0');
      if (param_index == 1 && modifier < 1000) modifier = modifier * 10 + (b - '0');
      continue;
    }
    if (b == ';') {
      ++param_index;
      continue;
    }
    if (b >= 0x20 && b <= 0x3F) continue;  // other parameter and intermediate bytes
    if (b >= 0x40 && b <= 0x7E) {
      const int code = CodeOfFinal(introducer == 'O' && b == 'M' ? 0 : b, param);
      return modifier == 3 ? AltCode(code) : code;  // ";3": Alt held
    }
    held_byte_ = b;  // not part of a sequence: it is the next key
    return 0;
  }
  return 0;
}

int KeyDecoder::ReadKey() {
  if (held_code_ >= 0) {
    const int code = held_code_;
    held_code_ = -1;
    return code;
  }
  for (;;) {
    if (ended_) return kKeyEnd;
    const int b = NextByte(-1);
    if (b == ByteSource::kEnd) {
      ended_ = true;
      return kKeyEnd;
    }
    if (b < 0) continue;
    const bool was_after_cr = after_cr_;
    after_cr_ = b == 13;
    if (b == 127) return 8;
    if (b == 0) {  // a NUL byte is no key: an unknown extended key, which swallows nothing
      held_code_ = 0;
      return 0;
    }
    if (b == 13 && !terminal_ && source_.TakeLineFeed()) after_cr_ = false;  // the LF of a CR LF goes with it
    if (b == 10 && was_after_cr) continue;  // CR LF is one line end, also on a terminal
    if (b == 10) return 13;  // a line end piped, or an Enter the terminal's driver made a LF before raw mode
    if (b != 27) return b;
    const int next = NextByte(kEscapeWaitMs);
    if (next == '[' || next == 'O') {
      held_code_ = DecodeSequence(next);
      return 0;
    }
    if (next >= 'a' && next <= 'z') {  // Alt and a letter: 0 and the letter's scan code
      held_code_ = kLetterScanCodes[next - 'a'];
      return 0;
    }
    if (next >= 'A' && next <= 'Z') {  // Shift-Alt and a letter: the letter, then 27
      held_code_ = 27;
      return next;
    }
    if (next != ByteSource::kTimeout) held_byte_ = next;  // ESC then another key (or the end)
    return 27;
  }
}

bool KeyDecoder::KeyWaiting() {
  if (held_code_ >= 0) return true;
  for (;;) {
    if (held_byte_ == ByteSource::kTimeout) {
      if (ended_) return false;
      const int b = source_.ReadByte(0);
      if (b == ByteSource::kTimeout) return false;
      held_byte_ = b;
    }
    if (held_byte_ < 0) return false;  // the end of input
    if (held_byte_ == 10 && after_cr_) {  // the LF of a CR LF is no key
      held_byte_ = ByteSource::kTimeout;
      after_cr_ = false;
      continue;
    }
    return true;
  }
}

// ---- Line editor ---------------------------------------------------------

std::string ConsoleReadLine(KeyDecoder& keys, const std::function<void(std::string_view)>& echo, int64_t maxch,
                            bool escexit, bool tabadvance) {
  static constexpr std::string_view kBell = "\a";
  std::string text;
  for (;;) {
    const int key = keys.ReadKey();
    if (key == kKeyEnd) return text;
    if (key == 0) {
      keys.ReadKey();  // the extended key's code: ignored
      continue;
    }
    switch (key) {
      case 8:
        if (text.empty()) {
          echo(kBell);
        } else {
          text.pop_back();
          echo("\b \b");
        }
        continue;
      case 9:
        if (tabadvance) return text;
        break;  // text like any other
      case 10:  // an Enter typed before the terminal was raw (its driver made it a line feed), or Ctrl-J
      case 13:
        echo("\n");
        return text;
      case 27:
        if (escexit) return text;
        echo(kBell);
        continue;
      default:
        if (key < 32) {
          echo(kBell);
          continue;
        }
    }
    if (static_cast<int64_t>(text.size()) < maxch) {
      const char c = static_cast<char>(key);
      text.push_back(c);
      echo(std::string_view(&c, 1));
    } else {
      echo(kBell);
    }
  }
}

// ---- Terminal raw mode ---------------------------------------------------

namespace {

void RestoreFromSignal(int sig);
void StopFromSignal(int sig);
void ContinueFromSignal(int sig);

// The signals hooked while a terminal is raw.  Ctrl-C, Ctrl-\, a kill and
// the terminal's hang-up end the process with the terminal given back
// first; Ctrl-Z (SIGTSTP) gives it back and stops, and the job going on
// again (SIGCONT, from fg) makes it raw again.  Those two restart the
// calls they interrupt.
struct HookedSignal {
  int sig;
  void (*handler)(int);
  int flags;
};
constexpr HookedSignal kHookedSignals[] = {
    {SIGINT, RestoreFromSignal, 0},          {SIGQUIT, RestoreFromSignal, 0},
    {SIGTERM, RestoreFromSignal, 0},         {SIGHUP, RestoreFromSignal, 0},
    {SIGTSTP, StopFromSignal, SA_RESTART},   {SIGCONT, ContinueFromSignal, SA_RESTART},
};
constexpr int kHookedSignalCount = sizeof kHookedSignals / sizeof kHookedSignals[0];

// The one terminal in raw mode, for the signal handlers and the exit
// hook.  Only async-signal-safe calls touch it from the handlers.
struct RawTerminal {
  std::mutex mutex;
  int fd = -1;
  termios saved{};
  struct sigaction old[kHookedSignalCount]{};  // by index in kHookedSignals
  bool hooked[kHookedSignalCount]{};           // false: the signal was ignored, and stays so
};

RawTerminal& Raw() {
  static RawTerminal* const r = new RawTerminal();
  return *r;
}

std::atomic<int> raw_fd{-1};
termios raw_saved{};  // written before raw_fd is published
termios raw_mode{};   // the raw modes set, likewise

std::atomic<const char*> signal_reset_text{nullptr};
std::atomic<const char*> signal_resume_text{nullptr};
std::atomic<bool> reset_at_stop{false};
std::atomic<bool> resume_pending{false};  // a stop gave the terminal back; its going on owes the resume text

// Writes a static text to descriptor 1; false for none.
bool WriteSignalText(const char* text) {
  if (text == nullptr) return false;
  std::size_t n = 0;
  while (text[n] != '\0') ++n;
  [[maybe_unused]] const ssize_t w = ::write(1, text, n);
  return true;
}

// Whether the process's group has the terminal: one in the background
// leaves its modes alone (a change would stop it with SIGTTOU).
bool OwnsTerminal(int fd) { return ::tcgetpgrp(fd) == ::getpgrp(); }

void RestoreFromSignal(int sig) {
  const int fd = raw_fd.exchange(-1);
  if (fd >= 0) ::tcsetattr(fd, TCSANOW, &raw_saved);
  WriteSignalText(signal_reset_text.load());
  RawTerminal& r = Raw();
  for (int i = 0; i < kHookedSignalCount; ++i)
    if (kHookedSignals[i].sig == sig) ::sigaction(sig, &r.old[i], nullptr);
  ::raise(sig);
}

// After a stop, or a SIGCONT from anyone: a terminal that is no longer raw
// (its modes were given back at the stop, or a shell put its own back)
// becomes raw again, and the console's cursor shape comes back.  Nothing
// while the job runs in the background: its fg continues it once more.
void ResumeRaw() {
  const int fd = raw_fd.load();
  if (fd < 0 || !OwnsTerminal(fd)) return;
  termios now;
  const bool cooked = ::tcgetattr(fd, &now) == 0 && (now.c_lflag & ICANON) != 0;
  if (cooked) ::tcsetattr(fd, TCSANOW, &raw_mode);
  const bool pending = resume_pending.exchange(false);
  if (cooked || pending) WriteSignalText(signal_resume_text.load());
}

// Ctrl-Z: the terminal gets its modes, colours and cursor back as at exit,
// then the process stops as SIGTSTP's own action would stop it; when it
// goes on, the terminal is raw again.  (A process group with no shell to
// continue it ignores the stop: the terminal is made raw again at once.)
void StopFromSignal(int sig) {
  const int saved_errno = errno;
  const int fd = raw_fd.load();
  if (fd >= 0 && OwnsTerminal(fd)) {
    ::tcsetattr(fd, TCSANOW, &raw_saved);
    if (WriteSignalText(signal_reset_text.load())) reset_at_stop.store(true);
    resume_pending.store(true);
  }
  struct sigaction stop{}, mine{};
  stop.sa_handler = SIG_DFL;
  sigemptyset(&stop.sa_mask);
  ::sigaction(sig, &stop, &mine);
  sigset_t unblock, old_mask;
  sigemptyset(&unblock);
  sigaddset(&unblock, sig);
  ::pthread_sigmask(SIG_UNBLOCK, &unblock, &old_mask);
  ::raise(sig);  // the stop: the process goes on from here
  ::pthread_sigmask(SIG_SETMASK, &old_mask, nullptr);
  ::sigaction(sig, &mine, nullptr);
  ResumeRaw();
  errno = saved_errno;
}

void ContinueFromSignal(int) {
  const int saved_errno = errno;
  ResumeRaw();
  errno = saved_errno;
}

// Hooks the signals (but one the process ignores), or puts back what they
// did before.
void HookSignals(RawTerminal& r) {
  for (int i = 0; i < kHookedSignalCount; ++i) {
    const HookedSignal& h = kHookedSignals[i];
    struct sigaction sa{};
    sa.sa_handler = h.handler;
    sa.sa_flags = h.flags;
    sigemptyset(&sa.sa_mask);
    r.hooked[i] = ::sigaction(h.sig, nullptr, &r.old[i]) == 0 && r.old[i].sa_handler != SIG_IGN;
    if (r.hooked[i]) ::sigaction(h.sig, &sa, nullptr);
  }
}

void UnhookSignals(RawTerminal& r) {
  for (int i = 0; i < kHookedSignalCount; ++i) {
    if (r.hooked[i]) ::sigaction(kHookedSignals[i].sig, &r.old[i], nullptr);
    r.hooked[i] = false;
  }
}

void RestoreAtExit() {
  const int fd = raw_fd.exchange(-1);
  if (fd >= 0) ::tcsetattr(fd, TCSANOW, &raw_saved);
}

bool EnterRaw(int fd) {
  RawTerminal& r = Raw();
  std::lock_guard guard(r.mutex);
  if (raw_fd.load() >= 0) return false;  // another reader holds the terminal
  termios t;
  if (::tcgetattr(fd, &t) != 0) return false;
  raw_saved = t;
  t.c_lflag &= ~static_cast<tcflag_t>(ICANON | ECHO);
  t.c_iflag &= ~static_cast<tcflag_t>(ICRNL | INLCR | IGNCR);
  t.c_cc[VMIN] = 1;
  t.c_cc[VTIME] = 0;
  raw_mode = t;
  static std::once_flag exit_hook;
  std::call_once(exit_hook, [] { std::atexit(RestoreAtExit); });
  HookSignals(r);
  raw_fd.store(fd);
  if (::tcsetattr(fd, TCSANOW, &t) != 0) {
    raw_fd.store(-1);
    UnhookSignals(r);
    return false;
  }
  r.fd = fd;
  return true;
}

void LeaveRaw() {
  RawTerminal& r = Raw();
  std::lock_guard guard(r.mutex);
  const int fd = raw_fd.exchange(-1);
  if (fd >= 0) ::tcsetattr(fd, TCSANOW, &raw_saved);
  UnhookSignals(r);
  r.fd = -1;
}

}  // namespace

ConsoleKeyReader::ConsoleKeyReader(int fd)
    : fd_(fd), terminal_(::isatty(fd) == 1), source_(fd), decoder_(source_, terminal_) {
  if (terminal_) raw_ = EnterRaw(fd_);
}

ConsoleKeyReader::~ConsoleKeyReader() {
  if (raw_) LeaveRaw();
}

namespace {

struct StdinKeysState {
  std::mutex mutex;
  bool terminal = ::isatty(0) == 1;
  std::atomic<bool> held_raw{false};  // also cleared, without the lock, for a child (ReleaseStdinTerminal)
  FdByteSource source{0};
  KeyDecoder decoder{source, terminal};
};

StdinKeysState& StdinState() {
  static StdinKeysState* const keys = new StdinKeysState();  // never destroyed: usable until the very end
  return *keys;
}

}  // namespace

void SetTerminalResetOnSignal(const char* text) { signal_reset_text.store(text); }

void SetTerminalResumeText(const char* text) { signal_resume_text.store(text); }

bool TakeTerminalResetAtStop() {
  return reset_at_stop.load(std::memory_order_relaxed) && reset_at_stop.exchange(false);
}

StdinKeyReader::StdinKeyReader() : lock_(StdinState().mutex) {}

KeyDecoder& StdinKeyReader::Keys() { return StdinState().decoder; }

bool StdinIsTerminal() { return StdinState().terminal; }

void StdinKeyReader::HoldRaw() {
  StdinKeysState& s = StdinState();
  if (s.held_raw || !s.terminal) return;
  s.held_raw = EnterRaw(0);
}

void ReleaseStdinTerminal() {
  // Not under the reader's lock: a thread may be waiting for a key with it.
  if (StdinState().held_raw.exchange(false)) LeaveRaw();
}

std::string ConsoleReadLineStdin(const std::function<void(std::string_view)>& echo, int64_t maxch, bool escexit,
                                 bool tabadvance) {
  StdinKeysState& keys = StdinState();
  std::lock_guard guard(keys.mutex);
  const bool raw = keys.terminal && !keys.held_raw && EnterRaw(0);
  struct LeaveOnExit {
    bool raw;
    ~LeaveOnExit() {
      if (raw) LeaveRaw();
    }
  } leave{raw};
  return ConsoleReadLine(keys.decoder, echo, maxch, escexit, tabadvance);
}

}  // namespace vantrel
