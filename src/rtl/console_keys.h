// Keys from the console for the line editor (ReadLn), and the editor.
//
// On a terminal the reader switches it to raw input (no echo, no line
// editing, no CR-to-LF mapping, so Enter reads as 13) for its own life and
// restores it when it ends, at exit, and on SIGINT, SIGQUIT, SIGTERM and
// SIGHUP (which then end the process as they would have).  Ctrl-Z
// (SIGTSTP) restores it and stops the process; when the job goes on in
// the foreground (SIGCONT) the terminal is raw again.  Without a
// terminal, bytes are keys and the end of input ends the line.  LF reads
// as 13, also on a terminal (an Enter typed before raw mode reaches the
// reader as the driver's LF); an LF right after a CR is dropped.
//
// Keys: 0..255 as typed, DEL (127) read as 8.  An escape sequence (ESC [ or
// ESC O and its parameters) is an extended key: 0 followed by its code
// (72 up, 80 down, 75 left, 77 right, 71 home, 79 end, 82 insert, 83 delete,
// 73 page up, 81 page down, 59.. function keys, 0 unknown).  A lone ESC
// (nothing follows within 25 ms) and ESC before any other byte are 27,
// except: ESC and a lower-case letter is Alt and that letter (0 and the
// letter's scan code), ESC and an upper-case letter is the letter then 27,
// ESC [ Z is Shift-Tab (0 15), and the modifier ";3" (Alt) gives a function
// key's Alt code (Alt-F1..F10 104..113, Alt-F11 139, Alt-F12 140).  A
// NUL byte is the unknown extended key (0, 0), so it never takes the key
// after it along.
#pragma once

#include <cstdint>
#include <functional>
#include <mutex>
#include <string>
#include <string_view>
#include <termios.h>

namespace vantrel {

// A byte stream with a time limit.
class ByteSource {
 public:
  static constexpr int kTimeout = -1;
  static constexpr int kEnd = -2;
  virtual ~ByteSource() = default;
  // The next byte (0..255); kTimeout when none came within TIMEOUT_MS
  // (a negative limit waits as long as it takes); kEnd at the end of input.
  virtual int ReadByte(int timeout_ms) = 0;
  // Called after a CR: takes the next byte when it is a LF that is already
  // there, without waiting; true when it did.  Any other byte stays the
  // next one read.
  virtual bool TakeLineFeed() { return false; }
};

// Bytes of a descriptor, one read each (never more: what follows stays in
// the descriptor for whoever reads it next); a poll first on a terminal
// and for a time limit.  Not on a terminal, the LF of a CR LF is taken with
// its CR: a regular file's next byte is read and, unless it is LF, the
// offset goes back to it; a pipe's is read only when it is there already,
// and kept for the next read unless it is LF.
class FdByteSource : public ByteSource {
 public:
  explicit FdByteSource(int fd);
  int ReadByte(int timeout_ms) override;
  bool TakeLineFeed() override;

 private:
  int fd_;
  bool terminal_;
  int pushed_back_ = kTimeout;  // a byte read after a CR that was no LF
};

// Bytes of a fixed text, then the end (for tests and fixed input).
class TextByteSource : public ByteSource {
 public:
  explicit TextByteSource(std::string text) : text_(std::move(text)) {}
  int ReadByte(int) override { return pos_ < text_.size() ? static_cast<unsigned char>(text_[pos_++]) : kEnd; }

 private:
  std::string text_;
  std::size_t pos_ = 0;
};

inline constexpr int kKeyEnd = ByteSource::kEnd;
inline constexpr int kEscapeWaitMs = 25;

class KeyDecoder {
 public:
  // TERMINAL: the bytes come from a terminal in raw mode (a byte after a
  // CR is never looked for before it is asked for).
  KeyDecoder(ByteSource& source, bool terminal) : source_(source), terminal_(terminal) {}
  // The next key, 0 and then the code for an extended key, or kKeyEnd (for
  // ever after the input ended).
  int ReadKey();
  // A key is ready without waiting: a decoded half pending, a byte read
  // ahead, or a byte on the source now (which is read ahead).
  bool KeyWaiting();
  // The input has ended (no key will ever come).
  bool Ended() const { return ended_ || held_byte_ == ByteSource::kEnd; }

 private:
  int NextByte(int timeout_ms);
  int DecodeSequence(int introducer);

  ByteSource& source_;
  bool terminal_;
  int held_byte_ = ByteSource::kTimeout;  // a byte read ahead
  int held_code_ = -1;                    // the second half of an extended key
  bool after_cr_ = false;
  bool ended_ = false;
};

// The line editor: reads keys until one ends the input, echoing through
// ECHO (called once per key with what that key shows; the caller flushes).
//  8 drops the last character (echo #8 ' ' #8) or rings the bell (#7);
//  9 ends the input with TAB_ADVANCE (no line break), else it is text;
//  13 echoes a line break ("\n") and ends the input;
//  27 ends the input with ESC_EXIT, else rings the bell;
//  other control keys ring the bell; extended keys are ignored;
//  32..255 are echoed and kept while the text is shorter than MAXCH, else
//  ring the bell.  The end of input ends the line as typed so far.
// The result never holds the ending key.
std::string ConsoleReadLine(KeyDecoder& keys, const std::function<void(std::string_view)>& echo,
                            int64_t maxch = 80, bool escexit = false, bool tabadvance = false);

// The line editor on standard input.  One decoder serves the whole process,
// so what one call read ahead (a key after ESC, the LF of a CR LF) and the
// end of the input carry over to the next call; on a terminal, raw mode is
// held for the call's length.  Calls from several threads take turns.
std::string ConsoleReadLineStdin(const std::function<void(std::string_view)>& echo, int64_t maxch = 80,
                                 bool escexit = false, bool tabadvance = false);

// Whether standard input is a terminal (someone types the keys).
bool StdinIsTerminal();

// The process's one reader of standard input, shared by ReadLn, the
// console's ReadKey and KeyPressed, and {$wait}: what one of them read
// ahead carries over to the next.  An object takes the reader's lock for
// its life.
class StdinKeyReader {
 public:
  StdinKeyReader();
  KeyDecoder& Keys();
  // Puts a terminal on standard input into raw mode until exit (the exit
  // and signal hooks restore it); later line reads keep it.
  void HoldRaw();

 private:
  std::unique_lock<std::mutex> lock_;
};

// Gives a terminal on standard input that the reader holds in raw mode its
// own modes back (for a child process that reads it); the reader's next key
// read makes it raw again.
void ReleaseStdinTerminal();

// TEXT (a static string, or null) is written to descriptor 1 when SIGINT,
// SIGQUIT, SIGTERM or SIGHUP ends the process while the terminal is in raw
// mode (the console's reset of colours and cursor), and when Ctrl-Z
// (SIGTSTP) stops it.
void SetTerminalResetOnSignal(const char* text);
// TEXT (a static string, or null) is written to descriptor 1 when the
// terminal is made raw again after a stop (the console's cursor shape).
void SetTerminalResumeText(const char* text);
// Whether a stop wrote the reset text since the last call (the terminal's
// colours are its own again); clears it.
bool TakeTerminalResetAtStop();

// The keyboard of a descriptor (standard input by default).  On a terminal
// it holds raw mode from construction to destruction.
class ConsoleKeyReader {
 public:
  explicit ConsoleKeyReader(int fd = 0);
  ~ConsoleKeyReader();
  ConsoleKeyReader(const ConsoleKeyReader&) = delete;
  ConsoleKeyReader& operator=(const ConsoleKeyReader&) = delete;

  bool IsTerminal() const { return terminal_; }
  KeyDecoder& Keys() { return decoder_; }
  int ReadKey() { return decoder_.ReadKey(); }

 private:
  int fd_;
  bool terminal_ = false;
  bool raw_ = false;
  FdByteSource source_;
  KeyDecoder decoder_;
};

}  // namespace vantrel
