#include "rtl/console_keys.h"

#include <chrono>
#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

#include <gtest/gtest.h>

namespace vantrel {
namespace {

std::vector<int> KeysOf(const std::string& bytes, bool terminal) {
  TextByteSource src(bytes);
  KeyDecoder keys(src, terminal);
  std::vector<int> out;
  for (int i = 0; i < 64; ++i) {
    const int k = keys.ReadKey();
    out.push_back(k);
    if (k == kKeyEnd) break;
  }
  return out;
}

TEST(ConsoleKeys, DecodesBytesIntoKeys) {
  const int E = kKeyEnd;
  const struct {
    const char* bytes;
    bool terminal;
    std::vector<int> keys;
  } cases[] = {
      {"ab\n", false, {97, 98, 13, E}},
      {"a\r\nb", false, {97, 13, 98, E}},   // CR LF is one line end
      {"\n\n", false, {13, 13, E}},
      {"\n", true, {13, E}},                // an Enter typed before raw mode: the driver's LF
      {"\r", true, {13, E}},
      {"\x7f\b", true, {8, 8, E}},
      {"\x1b[A\x1b[B\x1b[C\x1b[D", true, {0, 72, 0, 80, 0, 77, 0, 75, E}},
      {"\x1bOP\x1b[3~\x1b[1;5C\x1b[15~", true, {0, 59, 0, 83, 0, 77, 0, 63, E}},
      {"\x1b[99~x", true, {0, 0, 'x', E}},  // unknown sequence: ignored as an extended key
      {"\x1b", true, {27, E}},
      {"\x1b\r", true, {27, 13, E}},
      {"\x1b\x1b[B", true, {27, 0, 80, E}},
      {"\x1b[", true, {0, 0, E}},           // cut short by the end of input
      {"\xe4\xff", true, {0xe4, 0xff, E}},
      {"", false, {E}},
  };
  for (const auto& c : cases) EXPECT_EQ(KeysOf(c.bytes, c.terminal), c.keys) << c.bytes;
  // A NUL byte (piped or typed) is an unknown extended key of its own.
  EXPECT_EQ(KeysOf(std::string("a\0b", 3), false), (std::vector<int>{'a', 0, 0, 'b', E}));
  TextByteSource src(std::string("a\0b\n", 4));
  KeyDecoder keys(src, false);
  EXPECT_EQ(ConsoleReadLine(keys, [](std::string_view) {}), "ab");
}

// Every extended key the console reports, as a terminal sends it.
TEST(ConsoleKeys, DecodesEveryExtendedKey) {
  const int E = kKeyEnd;
  const struct {
    const char* bytes;
    std::vector<int> keys;
  } cases[] = {
      {"a\r\t\x7f\b", {97, 13, 9, 8, 8, E}},
      {"\x1b[H\x1bOH\x1b[1~", {0, 71, 0, 71, 0, 71, E}},
      {"\x1b[F\x1bOF\x1b[4~", {0, 79, 0, 79, 0, 79, E}},
      {"\x1b[5~\x1b[6~\x1b[2~\x1b[3~", {0, 73, 0, 81, 0, 82, 0, 83, E}},
      {"\x1bOP\x1bOQ\x1bOR\x1bOS", {0, 59, 0, 60, 0, 61, 0, 62, E}},
      {"\x1b[15~\x1b[17~\x1b[18~\x1b[19~\x1b[20~\x1b[21~", {0, 63, 0, 64, 0, 65, 0, 66, 0, 67, 0, 68, E}},
      {"\x1b[23~\x1b[24~", {0, 133, 0, 134, E}},
      // Alt held (";3"): Alt-F1, Alt-F4, Alt-F5, Alt-F10, Alt-F11, Alt-F12.
      {"\x1b[1;3P\x1b[1;3S\x1b[15;3~\x1b[21;3~\x1b[23;3~\x1b[24;3~", {0, 104, 0, 107, 0, 108, 0, 113, 0, 139, 0, 140, E}},
      {"\x1b[Z", {0, 15, E}},  // Shift-Tab
      // Alt and a letter: 0 and the scan code; Shift-Alt: the letter, then 27.
      {"\x1b" "a\x1b" "m\x1b" "z", {0, 30, 0, 50, 0, 44, E}},
      {"\x1b" "A\x1b" "Qx", {'A', 27, 'Q', 27, 'x', E}},
      {"\x1b" "1", {27, '1', E}},  // ESC before any other byte stays 27
  };
  for (const auto& c : cases) EXPECT_EQ(KeysOf(c.bytes, true), c.keys) << c.bytes;
}

// KeyWaiting never waits and keeps what it saw for the next ReadKey.
TEST(ConsoleKeys, KeyWaitingReadsAhead) {
  TextByteSource src("\x1b[Ax");
  KeyDecoder keys(src, true);
  EXPECT_TRUE(keys.KeyWaiting());
  EXPECT_EQ(keys.ReadKey(), 0);
  EXPECT_TRUE(keys.KeyWaiting());  // between the two codes of an extended key
  EXPECT_EQ(keys.ReadKey(), 72);
  EXPECT_TRUE(keys.KeyWaiting());
  EXPECT_FALSE(keys.Ended());
  EXPECT_EQ(keys.ReadKey(), 'x');
  EXPECT_FALSE(keys.KeyWaiting());  // the end of input: nothing will come
  EXPECT_TRUE(keys.Ended());
  EXPECT_EQ(keys.ReadKey(), kKeyEnd);
  // Piped CR LF is one line end: no key waits after the CR.
  TextByteSource piped("a\r\n");
  KeyDecoder pk(piped, false);
  EXPECT_EQ(pk.ReadKey(), 'a');
  EXPECT_EQ(pk.ReadKey(), 13);
  EXPECT_FALSE(pk.KeyWaiting());
  EXPECT_TRUE(pk.Ended());
  // So is CR LF on a terminal (a pasted text, a peer's Enter).
  TextByteSource pasted("a\r\nb");
  KeyDecoder tk(pasted, true);
  EXPECT_EQ(tk.ReadKey(), 'a');
  EXPECT_EQ(tk.ReadKey(), 13);
  EXPECT_EQ(tk.ReadKey(), 'b');
}

TEST(ConsoleKeys, LineEditor) {
  const struct {
    const char* keys;
    bool terminal;
    int64_t maxch;
    bool escexit, tabadvance;
    const char* echo;
    const char* result;
  } cases[] = {
      {"abcd\r", true, 3, false, false, "abc\a\n", "abc"},
      {"\x7f\r", true, 80, false, false, "\a\n", ""},
      {"ab\x7f\r", true, 80, false, false, "ab\b \b\n", "a"},
      {"ab\b\r", true, 80, false, false, "ab\b \b\n", "a"},
      {"a\x1b", true, 80, true, false, "a", "a"},
      {"a\x1b\r", true, 80, false, false, "a\a\n", "a"},
      {"a\t", true, 80, false, true, "a", "a"},
      {"a\tb\r", true, 80, false, false, "a\tb\n", "a\tb"},
      {"a\x1b[Ab\r", true, 80, false, false, "ab\n", "ab"},
      {"\x01\r", true, 80, false, false, "\a\n", ""},
      {"\x1a\x1c\r", true, 80, false, false, "\a\a\n", ""},
      // a line feed on a terminal: an Enter the driver turned into one
      {"ab\n", true, 80, false, false, "ab\n", "ab"},
      {"x\xe9\r", true, 80, false, false, "x\xe9\n", "x\xe9"},
      {"ab", true, 0, false, false, "\a\a", ""},
      {"abc\n", false, 80, false, false, "abc\n", "abc"},
      {"abc", false, 80, false, false, "abc", "abc"},  // the end of input ends the line
      {"", false, 80, false, false, "", ""},
      {"one\ntwo\n", false, 80, false, false, "one\n", "one"},
  };
  for (const auto& c : cases) {
    TextByteSource src(c.keys);
    KeyDecoder keys(src, c.terminal);
    std::string echo;
    const std::string got =
        ConsoleReadLine(keys, [&](std::string_view s) { echo += s; }, c.maxch, c.escexit, c.tabadvance);
    EXPECT_EQ(got, c.result) << c.keys;
    EXPECT_EQ(echo, c.echo) << c.keys;
  }
}

TEST(ConsoleKeys, LoneEscapeIsKnownByTheWait) {
  int fds[2];
  ASSERT_EQ(::pipe(fds), 0);
  FdByteSource src(fds[0]);
  KeyDecoder keys(src, true);
  ASSERT_EQ(::write(fds[1], "\x1b", 1), 1);
  EXPECT_EQ(keys.ReadKey(), 27);  // nothing followed within the wait
  ASSERT_EQ(::write(fds[1], "[A", 2), 2);
  EXPECT_EQ(keys.ReadKey(), '[');  // too late to form a sequence
  EXPECT_EQ(keys.ReadKey(), 'A');
  ::close(fds[1]);
  EXPECT_EQ(keys.ReadKey(), kKeyEnd);
  EXPECT_EQ(keys.ReadKey(), kKeyEnd);
  ::close(fds[0]);
}

// Not on a terminal the LF of a CR LF is read with its CR, and nothing after
// it: the rest stays in the descriptor (a regular file's offset, a pipe's
// bytes) for whoever reads it next.
TEST(ConsoleKeys, CrLfIsTakenWholeAndNothingMore) {
  const struct {
    const char* bytes;
    const char* file_rest;  // what the descriptor still holds after 'a' and 13
    const char* pipe_rest;  // (a pipe's byte after a CR, read to see whether it is LF, stays with the reader)
  } cases[] = {{"a\r\nb\r\n", "b\r\n", "b\r\n"},
               {"a\r\r\n", "\r\n", "\n"},
               {"a\r", "", ""},
               {"a\n\r\n", "\r\n", "\r\n"}};
  for (const auto& c : cases) {
    for (bool file : {true, false}) {
      int fd = -1, writer = -1;
      char path[] = "/tmp/console_keys_XXXXXX";
      if (file) {
        fd = ::mkstemp(path);
        ASSERT_GE(fd, 0);
        ::unlink(path);
        ASSERT_EQ(::write(fd, c.bytes, std::strlen(c.bytes)), static_cast<ssize_t>(std::strlen(c.bytes)));
        ASSERT_EQ(::lseek(fd, 0, SEEK_SET), 0);
      } else {
        int fds[2];
        ASSERT_EQ(::pipe(fds), 0);
        fd = fds[0];
        writer = fds[1];
        ASSERT_EQ(::write(writer, c.bytes, std::strlen(c.bytes)), static_cast<ssize_t>(std::strlen(c.bytes)));
        ::close(writer);
      }
      FdByteSource src(fd);
      KeyDecoder keys(src, false);
      EXPECT_EQ(keys.ReadKey(), 'a');
      EXPECT_EQ(keys.ReadKey(), 13);
      std::string rest;
      char buf[16];
      for (ssize_t n; (n = ::read(fd, buf, sizeof buf)) > 0;) rest.append(buf, static_cast<std::size_t>(n));
      EXPECT_EQ(rest, file ? c.file_rest : c.pipe_rest) << c.bytes << (file ? " (file)" : " (pipe)");
      ::close(fd);
    }
  }
  // A pipe's byte after a CR that came with it and is no LF is the next key.
  int fds[2];
  ASSERT_EQ(::pipe(fds), 0);
  ASSERT_EQ(::write(fds[1], "a\rb", 3), 3);
  FdByteSource src(fds[0]);
  KeyDecoder keys(src, false);
  EXPECT_EQ(keys.ReadKey(), 'a');
  EXPECT_EQ(keys.ReadKey(), 13);
  EXPECT_EQ(keys.ReadKey(), 'b');
  // A LF not there yet is not waited for; when it comes it is no key.
  EXPECT_FALSE(keys.KeyWaiting());
  ASSERT_EQ(::write(fds[1], "\r", 1), 1);
  EXPECT_EQ(keys.ReadKey(), 13);
  ASSERT_EQ(::write(fds[1], "\nc", 2), 2);
  EXPECT_EQ(keys.ReadKey(), 'c');
  ::close(fds[1]);
  EXPECT_EQ(keys.ReadKey(), kKeyEnd);
  ::close(fds[0]);
}

struct Pty {
  int master = -1, slave = -1;
  termios saved{};  // the modes it was opened with
  Pty() {
    master = ::posix_openpt(O_RDWR | O_NOCTTY);
    if (master < 0 || ::grantpt(master) != 0 || ::unlockpt(master) != 0) return;
    slave = ::open(::ptsname(master), O_RDWR | O_NOCTTY);
    if (slave >= 0) ::tcgetattr(slave, &saved);
  }
  ~Pty() {
    if (slave >= 0) ::close(slave);
    if (master >= 0) ::close(master);
  }
  tcflag_t LocalFlags() const {
    termios t{};
    ::tcgetattr(slave, &t);
    return t.c_lflag;
  }
  tcflag_t InputFlags() const {
    termios t{};
    ::tcgetattr(slave, &t);
    return t.c_iflag;
  }
};

TEST(ConsoleKeys, TerminalIsRawWhileReadingAndRestoredAfter) {
  Pty pty;
  if (pty.slave < 0) GTEST_SKIP() << "no pseudo-terminal here";
  const tcflag_t lflag = pty.LocalFlags();
  const tcflag_t iflag = pty.InputFlags();
  ASSERT_TRUE(lflag & ECHO);
  {
    ConsoleKeyReader reader(pty.slave);
    ASSERT_TRUE(reader.IsTerminal());
    EXPECT_FALSE(pty.LocalFlags() & ECHO);
    EXPECT_FALSE(pty.LocalFlags() & ICANON);
    EXPECT_FALSE(pty.InputFlags() & ICRNL);
    const char typed[] = "hi\x1b[Dx\r";
    ASSERT_EQ(::write(pty.master, typed, sizeof typed - 1), static_cast<ssize_t>(sizeof typed - 1));
    std::string echo;
    EXPECT_EQ(ConsoleReadLine(reader.Keys(), [&](std::string_view s) { echo += s; }), "hix");
    EXPECT_EQ(echo, "hix\n");
  }
  EXPECT_EQ(pty.LocalFlags(), lflag);
  EXPECT_EQ(pty.InputFlags(), iflag);
}

// A signal that ends the process gives the terminal back first, and still
// ends it; one the process ignores stays ignored.
TEST(ConsoleKeys, TerminalIsRestoredOnTermination) {
  Pty pty;
  if (pty.slave < 0) GTEST_SKIP() << "no pseudo-terminal here";
  const tcflag_t lflag = pty.LocalFlags();
  const struct {
    int sig;
    bool ignored;
  } cases[] = {{SIGTERM, false}, {SIGINT, false}, {SIGQUIT, false}, {SIGHUP, false}, {SIGHUP, true}};
  for (const auto& c : cases) {
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
      const rlimit no_core{0, 0};
      ::setrlimit(RLIMIT_CORE, &no_core);  // SIGQUIT leaves no core file
      if (c.ignored) ::signal(c.sig, SIG_IGN);
      ConsoleKeyReader reader(pty.slave);
      ::raise(c.sig);
      ::_exit((pty.LocalFlags() & ECHO) == 0 ? 3 : 4);  // reached only when the signal is ignored
    }
    int status = 0;
    pid_t done = 0;
    for (int i = 0; i < 500 && done == 0; ++i) {
      done = ::waitpid(child, &status, WNOHANG);
      if (done == 0) std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    if (done == 0) {
      ::kill(child, SIGKILL);
      ::waitpid(child, &status, 0);
      FAIL() << "the child did not end, signal " << c.sig;
    }
    if (c.ignored) {
      EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 3) << "signal " << c.sig << " was ignored: still raw";
      ::tcsetattr(pty.slave, TCSANOW, &pty.saved);
    } else {
      EXPECT_TRUE(WIFSIGNALED(status)) << "signal " << c.sig;
      EXPECT_EQ(WTERMSIG(status), c.sig);
    }
    EXPECT_EQ(pty.LocalFlags(), lflag) << "signal " << c.sig;
  }
}

TEST(ConsoleKeys, PipeIsNotATerminal) {
  int fds[2];
  ASSERT_EQ(::pipe(fds), 0);
  ASSERT_EQ(::write(fds[1], "abc\n", 4), 4);
  ::close(fds[1]);
  ConsoleKeyReader reader(fds[0]);
  EXPECT_FALSE(reader.IsTerminal());
  std::string echo;
  EXPECT_EQ(ConsoleReadLine(reader.Keys(), [&](std::string_view s) { echo += s; }), "abc");
  EXPECT_EQ(echo, "abc\n");
  EXPECT_EQ(ConsoleReadLine(reader.Keys(), [&](std::string_view s) { echo += s; }), "");
  ::close(fds[0]);
}

}  // namespace
}  // namespace vantrel
