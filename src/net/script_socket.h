// The script socket class behind TQJSock: one TWKQJSock (owned, or wrapped
// for its owner), the colour mode of the pipe renderer, and the terminal
// operations of a bulletin-board style session (prompts, single keys).
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "net/socket.h"
#include "rtl/object.h"
#include "util/pipe_render.h"

namespace vantrel {

class TQJSock : public TObject {
  VANTREL_RTL_CLASS(TQJSock, TObject)
 public:
  // The longest line or frame a script's socket accepts.
  static constexpr int32_t kTooManyCharacters = 25600;
  // How long ReadKey and the prompts wait for one byte.
  static constexpr uint32_t kKeyWaitMs = 500;

  // A new socket of its own.
  TQJSock();
  // Wraps Sock without owning it (PreCreated): freeing the wrapper leaves
  // the socket open.
  explicit TQJSock(TWKQJSock* Sock);
  ~TQJSock() override;

  TWKQJSock& Sock() { return *QJSOCK1; }
  bool PreCreated() const { return FPreCreated; }
  TColorCodes ColorCodes() const { return FColorCodes; }
  void SetColorCodes(TColorCodes Mode) { FColorCodes = Mode; }
  // A wrapper the host made for its own use (the server's Session): the
  // script's Free leaves it alone and the host frees it.
  bool HostOwned() const { return FHostOwned; }
  void SetHostOwned(bool Value) { FHostOwned = Value; }

  // Renders Text in Mode and sends it with one write; "" sends nothing.
  void SendIt(TColorCodes Mode, std::string_view Text);
  void SendIt(std::string_view Text) { SendIt(FColorCodes, Text); }
  // Sends the file per 4096-byte block (see the .cpp); a missing file sends
  // nothing, one that cannot be opened raises EInOutError.
  void SendFile(const std::string& FileName, bool UsePipes);

  // One byte within 500 ms, else #0.
  char ReadKey();
  // Each waits at most TimeoutMS for its first byte and then reads: on no
  // byte 0 (16 and 64 bits), $FFFFFFFF (32 bits, most significant first)
  // or ''; a short read of 16 or 64 bits gives 0.
  uint16_t Read16bit(int32_t TimeoutMS);
  uint32_t Read32bit(int32_t TimeoutMS);
  uint64_t Read64bit(int32_t TimeoutMS);
  std::string ReadWithSize(int32_t TimeoutMS);

  // Terminal input.
  void FlushSocket();
  std::string Ask(std::string_view Question, std::string_view Mask, bool AllowBlank, uint16_t Timeout);
  void Prompt(std::string_view Msg, uint16_t Timeout);
  char ReadChar(std::string_view Choices, uint16_t Timeout);
  bool Keypressed();

 private:
  TColorCodes FColorCodes = ccASCII;
  TWKQJSock* QJSOCK1;
  bool FPreCreated;
  bool FHostOwned = false;

  // True when a byte (or the peer's close) is there within Ms.
  bool AwaitFirstByte(int32_t Ms);
  // The prompts' wait for a key: 1 a byte is waiting, 0 the deadline passed
  // or the socket is gone, -1 the peer closed (the socket is now closed).
  int WaitKey(int64_t DeadlineSecond);
  // One key of a prompt: #0 when the read gives nothing.
  char ReadOneKey();
};

// Seconds of the local clock, rounded: the prompts' time base.
int64_t PromptClockSecond();

}  // namespace vantrel
