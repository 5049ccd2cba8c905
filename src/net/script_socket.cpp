/*
 * Gives scripts a terminal-style session on top of a TWKQJSock: text goes out through the pipe
 * renderer, and keys come back through prompts with a time limit. Ask, Prompt and ReadChar fix one
 * deadline in seconds at the start and pass it to WaitKey, whose result tells them to read, give
 * up or stop because the peer closed. The binary reads instead wait in milliseconds through
 * AwaitFirstByte. In both, a socket that is readable with no byte waiting means that the peer has
 * closed.
 */
#include "net/script_socket.h"

#include <sys/stat.h>

#include <cerrno>
#include <cstdio>
#include <ctime>
#include <memory>

#include "rtl/io_result.h"
#include "rtl/paths.h"
#include "util/environment.h"

namespace vantrel {

namespace {

constexpr char kBel = 7;
constexpr char kBackspace = 8;
constexpr char kDel = 127;
constexpr int32_t kFileBlock = 4096;
constexpr size_t kMaxFieldLength = 255;

char UpperAscii(char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 32) : c; }

std::string UpperAscii(std::string_view s) {
  std::string r(s);
  for (char& c : r) c = UpperAscii(c);
  return r;
}

}  // namespace

int64_t PromptClockSecond() {
  timespec ts{};
  ::clock_gettime(CLOCK_REALTIME, &ts);
  tm local{};
  const time_t t = ts.tv_sec;
  ::localtime_r(&t, &local);
  // The zone offset turns UTC into local time, and the 500 added below rounds to the nearest
  // second: 10.499 s gives 10 and 10.500 s gives 11.
  const int64_t ms = static_cast<int64_t>(ts.tv_sec) * 1000 + ts.tv_nsec / 1000000 + local.tm_gmtoff * 1000;
  return (ms + 500) / 1000;
}

TQJSock::TQJSock() : QJSOCK1(new TWKQJSock), FPreCreated(false) {
  QJSOCK1->SetIsUDPMode(false);
  QJSOCK1->SetTooManyCharacters(kTooManyCharacters);
}

// Sock is used at once and must not be null. Its UDP mode and line limit are overwritten, and the
// wrapper does not put the old values back when it goes.
TQJSock::TQJSock(TWKQJSock* Sock) : QJSOCK1(Sock), FPreCreated(true) {
  QJSOCK1->SetIsUDPMode(false);
  QJSOCK1->SetTooManyCharacters(kTooManyCharacters);
}

TQJSock::~TQJSock() {
  if (!FPreCreated) delete QJSOCK1;
}

void TQJSock::SendIt(TColorCodes Mode, std::string_view Text) {
  if (Text.empty()) return;
  const std::string out = RenderPipes(Mode, Text);
  QJSOCK1->Write(out);
}

// Per 4096-byte block: without pipes the bytes as they are; with pipes a
// block with line feeds and no carriage return gets CR LF line ends, and
// goes through the pipe renderer.  (A code or a CR LF pair across a block
// boundary is two pieces.)
void TQJSock::SendFile(const std::string& FileName, bool UsePipes) {
  struct stat st{};
  if (!UsableFileName(FileName) || ::stat(FileName.c_str(), &st) != 0) return;
  std::unique_ptr<FILE, int (*)(FILE*)> f(std::fopen(FileName.c_str(), "rb"), &std::fclose);
  if (!f) RaiseIoError(IoCodeFromErrno(errno));
  std::string block(kFileBlock, '\0');
  for (;;) {
    const size_t n = std::fread(block.data(), 1, block.size(), f.get());
    // Only an empty read ends the loop, so a short last block is still sent.
    if (n == 0) break;
    std::string_view piece(block.data(), n);
    if (!UsePipes) {
      QJSOCK1->SendBuf(piece.data(), static_cast<int32_t>(piece.size()));
      continue;
    }
    // One carriage return anywhere in the block turns the conversion off: "a\nb\n" becomes
    // "a\r\nb\r\n", while "a\r\nb\n" goes out as it is.
    if (piece.find('\n') != std::string_view::npos && piece.find('\r') == std::string_view::npos) {
      std::string crlf;
      crlf.reserve(piece.size() + piece.size() / 8);
      for (char c : piece) {
        if (c == '\n') crlf += '\r';
        crlf += c;
      }
      SendIt(crlf);
    } else {
      SendIt(piece);
    }
  }
}

char TQJSock::ReadKey() {
  const std::string s = QJSOCK1->ReadString(1, kKeyWaitMs);
  return s.empty() ? '\0' : s[0];
}

// Waiting bytes are looked for before the deadline is tested, so a time of 0 or less still finds a
// byte that has already arrived. IsReadable polls in steps of up to 30 ms, and the wait can
// overrun by about one step.
bool TQJSock::AwaitFirstByte(int32_t Ms) {
  const int64_t deadline = net_detail::Deadline(Ms > 0 ? static_cast<uint32_t>(Ms) : 0);
  for (;;) {
    // A closed socket can still hold bytes of a UDP session, which GetCountWaiting reports without
    // a descriptor.
    if (QJSOCK1->SocketHandle == -1) return QJSOCK1->GetCountWaiting() > 0;
    if (QJSOCK1->GetCountWaiting() > 0) return true;
    if (net_detail::Passed(deadline)) return false;
    // Readable with nothing waiting is a close: the read that follows
    // finds it.
    if (QJSOCK1->IsReadable()) return true;
  }
}

uint16_t TQJSock::Read16bit(int32_t TimeoutMS) {
  if (!AwaitFirstByte(TimeoutMS)) return 0;
  unsigned char b[2];
  if (QJSOCK1->Read(b, 2) < 2) return 0;
  // The low byte comes first: 0x34 0x12 gives 0x1234.
  return static_cast<uint16_t>(b[0] | b[1] << 8);
}

uint32_t TQJSock::Read32bit(int32_t TimeoutMS) {
  if (!AwaitFirstByte(TimeoutMS)) return 0xFFFFFFFFu;
  return static_cast<uint32_t>(QJSOCK1->ReadLongInt());
}

uint64_t TQJSock::Read64bit(int32_t TimeoutMS) {
  if (!AwaitFirstByte(TimeoutMS)) return 0;
  unsigned char b[8];
  if (QJSOCK1->Read(b, 8) < 8) return 0;
  uint64_t v = 0;
  // Going from the last byte to the first leaves b[0] lowest: 01 02 followed by six zero bytes
  // gives 0x0201, or 513.
  for (int i = 7; i >= 0; --i) v = v << 8 | b[i];
  return v;
}

std::string TQJSock::ReadWithSize(int32_t TimeoutMS) {
  if (!AwaitFirstByte(TimeoutMS)) return std::string();
  return QJSOCK1->ReadWithSize();
}

// ---------------------------------------------------------------------------
// Terminal input

void TQJSock::FlushSocket() {
  if (!QJSOCK1->IsConnected()) return;
  const int32_t waiting = QJSOCK1->GetCountWaiting();
  // Asks for no more than the count already waiting, so the call need not wait for bytes still on
  // their way.
  if (waiting > 0) (void)QJSOCK1->ReadString(waiting, kKeyWaitMs);
}

// The test is "greater than", so the deadline second itself still counts: with a deadline of 100
// the wait ends when the clock shows 101. A result of 0 covers both time-out and lost connection;
// a caller that must tell them apart asks IsConnected, as Ask does.
int TQJSock::WaitKey(int64_t DeadlineSecond) {
  while (QJSOCK1->IsConnected()) {
    // The deadline holds for a peer that keeps sending too: a peer that
    // answers every refused key (an echo) must not keep the wait going.
    if (PromptClockSecond() > DeadlineSecond) return 0;
    if (!QJSOCK1->IsReadable()) {
      DOSLEEPEX(1);
      PROCESSWINDOWSMESSAGEQUEUE();
      // Tested again because the message queue may have run for a while.
      if (PromptClockSecond() > DeadlineSecond) return 0;
      continue;
    }
    if (QJSOCK1->GetCountWaiting() > 0) return 1;
    QJSOCK1->Disconnect();  // readable with nothing waiting: the peer closed
    return -1;
  }
  return 0;
}

char TQJSock::ReadOneKey() {
  const std::string s = QJSOCK1->ReadString(1, kKeyWaitMs);
  return s.empty() ? '\0' : s[0];
}

// The mask chooses the form. YN, NY and YNC in either case take one key and return "Y" or "N"; any
// other mask describes a field, and its length limits the answer. A time-out or a close by the
// peer returns what was typed so far.
std::string TQJSock::Ask(std::string_view Question, std::string_view Mask, bool AllowBlank, uint16_t Timeout) {
  FlushSocket();
  const int64_t deadline = PromptClockSecond() + Timeout;
  std::string result;
  const std::string upper = UpperAscii(Mask);
  enum { kField, kYesNo, kNoYes, kYesNoCancel } form = kField;
  if (upper == "YN")
    form = kYesNo;
  else if (upper == "NY")
    form = kNoYes;
  else if (upper == "YNC")
    form = kYesNoCancel;
  const size_t field = Mask.size() < kMaxFieldLength ? Mask.size() : kMaxFieldLength;
  const char first = Mask.empty() ? '\0' : Mask[0];
  std::string question(Question);
  switch (form) {
    case kYesNo: question += " (Y/n) "; break;
    case kNoYes: question += " (y/N) "; break;
    case kYesNoCancel: question += " (Y/n/Esc) "; break;
    case kField:
      if (Mask.empty()) {
        question += ' ';
      } else if (first != '#' && first != '(') {
        question += ' ';
        question += Mask;
        // Backspaces put the cursor on the first character of the mask just shown, so typing
        // overwrites it: "____" is followed by four of them.
        question.append(field, kBackspace);
      }
      break;
  }
  SendIt(question);
  // Enter alone picks the capital letter shown in the question.
  const char fallback = form == kNoYes ? 'N' : 'Y';
  const char templ = first == '*' ? '*' : first == '_' ? '_' : ' ';
  bool answered = false;
  for (;;) {
    const int w = WaitKey(deadline);
    if (w < 0) return result;  // the peer closed: no flush
    if (w == 0) {
      if (!QJSOCK1->IsConnected()) break;  // the connection is gone
      return result;                       // time-out: no flush
    }
    const char key = ReadOneKey();
    // This also removes the line feed of an Enter sent as CR LF, if it has arrived, so it is not
    // taken for another key.
    FlushSocket();  // keys typed ahead are dropped
    if (form != kField) {
      char k = UpperAscii(key);
      if (k == '\r' || k == '\n') k = fallback;
      if (k == 'Y' || k == 'N') {
        QJSOCK1->WriteLn(k == 'Y' ? "Yes" : "No");
        result.assign(1, k);
        answered = true;
      } else if (form == kYesNoCancel) {
        // In the YNC form, any key other than Y, N or Enter cancels; the empty result is what
        // tells the caller.
        answered = true;
      } else {
        QJSOCK1->Write(std::string("\a\b \b"));
      }
    } else {
      const auto code = static_cast<unsigned char>(key);
      if (key == kBackspace || key == kDel) {
        if (!result.empty()) {
          // Steps back, puts the mask's character over the deleted one and steps back again, so
          // the field looks untouched there.
          QJSOCK1->Write(std::string{kBackspace, templ, kBackspace});
          result.pop_back();
        } else {
          QJSOCK1->Write(kBel);
        }
      } else if (code >= 32) {
        bool accepted = false;
        char echo = key;
        // A full field refuses the key with a bell. The test also keeps the index into Mask below
        // within its length.
        if (result.size() < field) {
          if (first == '*') {
            accepted = true;
            echo = '*';
          } else if (first == '_') {
            accepted = true;
          } else {
            // Each position has its own rule, and separators must be typed: "##/##" takes "12/25",
            // and only '/' is accepted as the third key.
            const char m = Mask[result.size()];
            if (m == '#')
              accepted = key >= '0' && key <= '9';
            else if (m == '/' || m == '-' || m == '(' || m == ')')
              accepted = key == m;
            else
              accepted = true;
          }
        }
        if (accepted) {
          result += key;
          QJSOCK1->Write(echo);
        } else {
          QJSOCK1->Write(kBel);
        }
      } else if (key == '\r' || key == '\n') {
        // Enter on an empty field is ignored without a bell unless blanks are allowed.
        if (AllowBlank || !result.empty()) {
          QJSOCK1->WriteLn(std::string());
          answered = true;
        }
      }
    }
    if (answered) break;
  }
  FlushSocket();
  return result;
}

// Waits for Enter and throws other input away. A CR anywhere in the piece read ends the wait, but
// an LF does so only when it is the whole piece. Time-out still sends the closing line end.
void TQJSock::Prompt(std::string_view Msg, uint16_t Timeout) {
  FlushSocket();
  const int64_t deadline = PromptClockSecond() + Timeout;
  if (!Msg.empty()) SendIt(Msg);
  for (;;) {
    const int w = WaitKey(deadline);
    if (w < 0) return;  // the peer closed: nothing more is sent
    if (w == 0) break;
    const int32_t waiting = QJSOCK1->GetCountWaiting();
    const std::string got = QJSOCK1->ReadString(waiting, kKeyWaitMs);
    const size_t cr = got.find('\r');
    if (cr != std::string::npos) {
      // The LF of a CR LF pair may arrive separately; the short sleep lets it come in and be
      // removed here rather than answer the next prompt.
      if (cr + 1 >= got.size() || got[cr + 1] != '\n') {
        DOSLEEPEX(150);
        if (QJSOCK1->GetCountWaiting() > 0 && QJSOCK1->PeekChar() == '\n') (void)QJSOCK1->GetChar();
      }
      break;
    }
    if (got == "\n") break;
  }
  QJSOCK1->WriteLn(std::string());
  FlushSocket();
}

// Unlike Ask, it does not flush, so keys typed ahead count. Case matters, and wrong keys ring the
// bell without extending the deadline; '\0' means time-out, close or lost connection.
char TQJSock::ReadChar(std::string_view Choices, uint16_t Timeout) {
  const int64_t deadline = PromptClockSecond() + Timeout;
  for (;;) {
    if (WaitKey(deadline) <= 0) return '\0';
    const char key = ReadOneKey();
    if (Choices.find(key) != std::string_view::npos) return key;
    QJSOCK1->Write(kBel);
  }
}

// Not a pure query: it may wait up to 30 ms, and it disconnects when it finds that the peer has
// closed.
bool TQJSock::Keypressed() {
  if (!QJSOCK1->IsConnected() || !QJSOCK1->IsReadable()) return false;
  if (QJSOCK1->GetCountWaiting() > 0) return true;
  QJSOCK1->Disconnect();
  return false;
}

}  // namespace vantrel
