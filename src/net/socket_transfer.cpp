// Moving bytes: the write family, the read family and the peeks.
#include <algorithm>
#include <arpa/inet.h>
#include <poll.h>
#include <sys/socket.h>

#include <cstring>

#include "net/socket.h"
#include "net/socket_platform.h"
#include "util/environment.h"
#include "util/internet.h"
#include "util/string_util.h"

namespace vantrel {

namespace {

inline bool StatusAllowsReading(int32_t s) { return s == 0 || s == 35 || s == 110; }

void PutBigEndian(char* p, uint32_t v) {
  p[0] = static_cast<char>(v >> 24);
  p[1] = static_cast<char>(v >> 16);
  p[2] = static_cast<char>(v >> 8);
  p[3] = static_cast<char>(v);
}

uint32_t GetBigEndian(const unsigned char* p) {
  return static_cast<uint32_t>(p[0]) << 24 | static_cast<uint32_t>(p[1]) << 16 | static_cast<uint32_t>(p[2]) << 8 | p[3];
}

}  // namespace

// ---- raw transfers ----

int64_t TWKQJSock::RawSend(const void* Buf, size_t Len) {
  if (FbUsingOpenSSL) return SSLWrite(Buf, static_cast<int32_t>(Len));
  return Platform().Send(SocketHandle, Buf, Len, MSG_NOSIGNAL);
}

int64_t TWKQJSock::RawRecv(void* Buf, size_t Len, bool Peek) {
  if (!FCarry.empty()) {
    const size_t n = std::min(Len, FCarry.size());
    std::memcpy(Buf, FCarry.data(), n);
    if (!Peek) FCarry.erase(0, n);
    if (FbUsingOpenSSL || n == Len) return static_cast<int64_t>(n);
    // A plain stream's carried bytes come first; what the kernel already
    // holds follows them, without waiting for more.
    const ssize_t more =
        Platform().Recv(SocketHandle, static_cast<char*>(Buf) + n, Len - n, (Peek ? MSG_PEEK : 0) | MSG_DONTWAIT);
    return static_cast<int64_t>(n) + (more > 0 ? more : 0);
  }
  if (FbUsingOpenSSL) return Peek ? SSLPeek(Buf, static_cast<int32_t>(Len)) : SSLRead(Buf, static_cast<int32_t>(Len));
  return Platform().Recv(SocketHandle, Buf, Len, Peek ? MSG_PEEK : 0);
}

bool TWKQJSock::TakeAhead(size_t Want) {
  if (FbIsUDP || FbUsingOpenSSL || FCarry.size() >= Want) return false;
  const int32_t waiting = KernelWaiting();
  if (waiting <= 0) return false;
  const size_t room = std::min(Want - FCarry.size(), static_cast<size_t>(waiting));
  const size_t had = FCarry.size();
  FCarry.resize(had + room);
  const ssize_t n = Platform().Recv(SocketHandle, FCarry.data() + had, room, MSG_DONTWAIT);
  FCarry.resize(had + (n > 0 ? static_cast<size_t>(n) : 0));
  return n > 0;
}

// ---- writes ----

int32_t TWKQJSock::Write(const void* Buf, int32_t Len) {
  FErrStatus = 0;
  if (Len <= 0) return 0;
  if (FbIsUDP && SocketHandle == -1 && GlobalPeerPort != 0 && !GlobalPeerIPAddress.empty())
    ConnectTo(GlobalPeerIPAddress, static_cast<uint16_t>(GlobalPeerPort));
  if (SocketHandle == -1) return 0;
  if (FbIsUDP) {
    const ssize_t n = Platform().SendTo(SocketHandle, Buf, static_cast<size_t>(Len), MSG_NOSIGNAL,
                                        reinterpret_cast<const sockaddr*>(&SockAddr), sizeof SockAddr);
    PeerFromSockAddr();
    return n > 0 ? static_cast<int32_t>(n) : 0;
  }
  int64_t left = Len;
  const char* pos = static_cast<const char*>(Buf);
  bool writable = true;
  int waits = 0;
  do {
    PROCESSWINDOWSMESSAGEQUEUE();
    if (writable) {
      // A chunk size of 0 sends the rest in one call.
      const int64_t chunk = FActualBlockSize > 0 && FActualBlockSize < left ? FActualBlockSize : left;
      const int64_t sent = RawSend(pos, static_cast<size_t>(chunk));
      if (sent <= 0) {
        CloseNow();
        FErrStatus = 0;
      } else {
        left -= sent;
        if (left > 0) {
          pos += sent;
          writable = IsWriteable();
        }
      }
    } else {
      PROCESSWINDOWSMESSAGEQUEUE();
      writable = IsWriteable();
      if (!writable) {
        if (++waits > 10) {
          writable = true;
          waits = 0;
        }
      } else {
        waits = 0;
      }
    }
  } while (left > 0 && FErrStatus == 0 && SocketHandle != -1);
  const int32_t result = static_cast<int32_t>(Len - left);
  if (result > 0) FTotalWBytes += static_cast<uint32_t>(result);
  return result;
}

int32_t TWKQJSock::WriteLn(const std::string& S) { return Write(S + "\r\n"); }

int32_t TWKQJSock::WriteNull(const std::string& S) { return Write(S + std::string(1, '\0')); }

int32_t TWKQJSock::WriteResultCode(int32_t Code, const std::string& Rslt) {
  return Write(std::to_string(Code) + " " + Rslt + "\r\n");
}

int32_t TWKQJSock::WriteResultByCode(int32_t Code, const std::vector<TWKQJStatusCodeRecord>& Rslt) {
  std::string msg;
  for (auto it = Rslt.rbegin(); it != Rslt.rend(); ++it)
    if (it->Code == Code) {
      msg = it->Msg;
      break;
    }
  return WriteResultCode(Code, msg);
}

bool TWKQJSock::WriteWithSize(const std::string& S) {
  if (S.empty()) return false;
  std::string frame(4, '\0');
  PutBigEndian(frame.data(), static_cast<uint32_t>(S.size()));
  frame += S;
  return Write(frame) == static_cast<int32_t>(frame.size());
}

int32_t TWKQJSock::WriteLongInt(int32_t N) {
  char b[4];
  PutBigEndian(b, static_cast<uint32_t>(N));
  return Write(b, 4);
}

int32_t TWKQJSock::WriteLongIntNoEndian(int32_t N) { return Write(&N, 4); }

// ---- raw reads ----

int32_t TWKQJSock::Read(void* Buf, int32_t Len) {
  FReadTimeout = false;
  if (SocketHandle == -1 || Len <= 0) return 0;
  ssize_t n;
  if (FbIsUDP) {
    socklen_t alen = sizeof SockAddr;
    do n = ::recvfrom(SocketHandle, Buf, static_cast<size_t>(Len), 0, reinterpret_cast<sockaddr*>(&SockAddr), &alen);
    while (n < 0 && errno == EINTR);
    PeerFromSockAddr();
  } else {
    PROCESSWINDOWSMESSAGEQUEUE();
    n = RawRecv(Buf, static_cast<size_t>(Len), false);
  }
  const int32_t result = n < 0 ? -1 : static_cast<int32_t>(n);
  FReadTimeout = result < 1;
  if (result == 0)
    CloseGracefully();
  else if (result > 0)
    FTotalRBytes += static_cast<uint32_t>(result);
  return result;
}

char TWKQJSock::Read() {
  if (SocketHandle == -1) return '\0';
  char c = '\0';
  const int64_t n = RawRecv(&c, 1, false);
  return n == 1 ? c : '\0';
}

int32_t TWKQJSock::ReadLongInt() {
  unsigned char b[4];
  if (Read(b, 4) < 4) return -1;
  return static_cast<int32_t>(GetBigEndian(b));
}

int32_t TWKQJSock::ReadLongIntNoEndian() {
  int32_t v;
  if (Read(&v, 4) < 4) return -1;
  return v;
}

std::string TWKQJSock::ReadStr(int32_t MaxLength) { return ReadStrUntil(MaxLength, -1); }

std::string TWKQJSock::ReadStrUntil(int32_t MaxLength, int64_t Deadline) {
  if (MaxLength < -1 || MaxLength == 0) return std::string();
  size_t size;
  if (MaxLength == -1) {
    if (FbIsUDP && FPSessionData) {
      std::string datagram = std::move(*FPSessionData);
      FPSessionData.reset();
      return datagram;
    }
    size = FbIsUDP ? 65535 : TWKQJMaxSocketBuffer;
  } else if (MaxLength <= 250) {
    return ReadString(MaxLength, 1000);
  } else {
    size = static_cast<size_t>(MaxLength);
  }
  // The buffer grows with what arrives: a large count the peer never sends
  // (a length it announced) costs no memory.
  std::string buf(std::min<size_t>(size, 65536), '\0');
  size_t count = 0;
  bool timedOut = false;
  // The peer ended the connection (a read of nothing, a TLS close_notify).
  bool ended = false;
  for (;;) {
    if (count == buf.size()) buf.resize(std::min(size, buf.size() * 2));
    if (Deadline >= 0) {
      // Read only what is waiting, so that the deadline is kept.
      bool closed = false;
      if (!AwaitBytes(Deadline, closed)) {
        timedOut = !closed;
        ended = closed;
        // The peer's close ends the connection, as a read of nothing does:
        // a loop on Connected ends with it.
        if (closed) CloseGracefully();
        break;
      }
    }
    const int32_t n = Read(buf.data() + count, static_cast<int32_t>(buf.size() - count));
    if (n > 0 && count + static_cast<size_t>(n) >= size) {
      count += static_cast<size_t>(n);
      break;
    }
    if (n == 0) ended = true;
    if (n == -1 && MaxLength == -1) break;
    if (n > 0) {
      count += static_cast<size_t>(n);
      if (MaxLength == -1 && GetCountWaiting() == 0) break;
    } else {
      if (Deadline >= 0 && net_detail::Passed(Deadline)) {
        timedOut = true;
        break;
      }
      DOSLEEPEX(1);
      if (!IsConnected()) break;
    }
  }
  // What came before the peer's close is returned, whatever status the
  // close left (over TLS the close_notify leaves 6, closed by the peer).
  if (FErrStatus == 0 || FErrStatus == 35 || FErrStatus == 88 || FErrStatus == 110 ||
      net_detail::TlsSetUpRefused(FErrStatus) || (ended && count > 0)) {
    FReadTimeout = timedOut;
    buf.resize(count);
    return buf;
  }
  return std::string();
}

std::string TWKQJSock::ReadString(int32_t MaxLength, uint32_t Timeout) {
  // A long read keeps the timeout too (what came by then is returned).
  if (MaxLength > 250) return ReadStrUntil(MaxLength, net_detail::Deadline(Timeout));
  if (MaxLength < 1) return ReadStr(MaxLength);
  FReadTimeout = false;
  if (SocketHandle == -1) return std::string();
  FErrStatus = 0;
  if (FbUsingOpenSSL) {
    // The bytes on the socket are records with their framing, and a read
    // gives one record at most: the decrypted bytes are gathered until the
    // count has come.  What came short of it waits for the next read.
    const int32_t got = SSLGather(static_cast<std::size_t>(MaxLength), net_detail::Deadline(Timeout));
    if (got <= 0) {
      FReadTimeout = true;
      if (got < 0) CloseGracefully();
      return std::string();
    }
  } else if (GetCountWaiting() < MaxLength) {
    const int64_t deadline = net_detail::Deadline(Timeout);
    bool closed = false;
    while (GetCountWaiting() < MaxLength && !net_detail::Passed(deadline) && IsConnected()) {
      // A stream's bytes leave the kernel as they come: left there, short
      // of the count, they can fill its receive buffer and close the window
      // (small segments cost more buffer than their bytes), and the rest of
      // the count would never come.
      if (TakeAhead(static_cast<size_t>(MaxLength))) continue;
      const int64_t rest = deadline - net_detail::NowMs();
      if (GetCountWaiting() == 0) {
        // Nothing waiting: sleep in poll; readable with nothing to read is
        // the peer's close.
        if (rest > 0 && WaitReadable(rest < 30 ? rest : 30) > 0 && GetCountWaiting() == 0) {
          closed = true;
          break;
        }
      } else if (FbIsUDP || rest <= 0 || WaitReadable(rest < 30 ? rest : 30) <= 0 || KernelWaiting() == 0) {
        // Part of the count waiting: a datagram socket pauses; a stream
        // sleeps in poll for more, and pauses when its peer has closed
        // (those bytes stay to be read, as they did in the kernel).
        DOSLEEPEX(1);
      }
    }
    if (GetCountWaiting() < MaxLength) {
      FReadTimeout = true;
      // Readable with nothing to read: the peer has closed, and so does
      // the connection (a loop on Connected ends).
      if (closed) CloseGracefully();
      return std::string();
    }
  }
  std::string buf(static_cast<size_t>(MaxLength), '\0');
  const int32_t n = Read(buf.data(), MaxLength);
  if (!StatusAllowsReading(FErrStatus) || n <= 0) return std::string();
  buf.resize(static_cast<size_t>(n));
  return buf;
}

// ---- line and delimiter reads ----

bool TWKQJSock::AwaitBytes(int64_t deadline, bool& closed) {
  closed = false;
  if (GetCountWaiting() > 0) return true;
  // The TLS peer's close_notify has been read, and nothing is left.
  if (TlsPeerClosed()) {
    closed = true;
    return false;
  }
  for (;;) {
    const int64_t rest = deadline - net_detail::NowMs();
    if (rest <= 0) return false;
    const int r = WaitReadable(rest > 1000 ? 1000 : rest);
    if (r < 0) {
      closed = true;
      return false;
    }
    if (r > 0) {
      if (GetCountWaiting() > 0) return true;
      closed = true;  // readable with nothing to read: the peer has closed
      return false;
    }
  }
}

std::string TWKQJSock::ReadLn(uint32_t Timeout) {
  FReadTimeout = false;
  if (SocketHandle == -1) return std::string();
  FErrStatus = 0;
  std::string line;
  int64_t taken = 0;
  const int64_t deadline = net_detail::Deadline(Timeout);
  bool found = false, closed = false;
  while (!found && taken < FTooManyCharacters && StatusAllowsReading(FErrStatus)) {
    if (net_detail::Passed(deadline)) break;
    if (!AwaitBytes(deadline, closed)) {
      if (closed) break;
      continue;
    }
    const std::string peek = PeekString();
    if (peek.empty()) {
      if (SocketHandle == -1) return std::string();
      DOSLEEPEX(1);
      continue;
    }
    const size_t cr = peek.find('\r'), lf = peek.find('\n');
    if (cr == std::string::npos && lf == std::string::npos) {
      line += peek;
      taken += static_cast<int64_t>(peek.size());
      std::string sink(peek.size(), '\0');
      Read(sink.data(), static_cast<int32_t>(peek.size()));
      if (SocketHandle == -1) return std::string();
      continue;
    }
    const size_t e = cr < lf ? cr : lf;
    const char other = peek[e] == '\r' ? '\n' : '\r';
    line.append(peek, 0, e);
    if (e + 1 < peek.size() && peek[e + 1] == other) {
      std::string sink(e + 2, '\0');
      Read(sink.data(), static_cast<int32_t>(e + 2));
    } else {
      std::string sink(e + 1, '\0');
      Read(sink.data(), static_cast<int32_t>(e + 1));
      if (SocketHandle != -1 && GetCountWaiting() > 0 && PeekChar() == other) GetChar();
    }
    found = true;
  }
  FReadTimeout = !found && (closed || net_detail::Passed(deadline));
  // A last line the peer closed on without its end comes back as it came
  // (LastReadTimeout set, the connection closed): nothing it sent is lost.
  if (closed) CloseNow();
  return line;
}

std::string TWKQJSock::ReadToAnyDelimiter(uint32_t Timeout, const std::string& Delimiter) {
  FReadTimeout = false;
  if (SocketHandle == -1) return std::string();
  FErrStatus = 0;
  std::string text;
  bool found = false, closed = false;
  const int64_t deadline = net_detail::Deadline(Timeout);
  while (SocketHandle != -1 && !found && static_cast<int64_t>(text.size()) < FTooManyCharacters &&
         StatusAllowsReading(FErrStatus)) {
    if (net_detail::Passed(deadline)) break;
    if (!AwaitBytes(deadline, closed)) {
      if (closed) break;
      continue;
    }
    const std::string peek = PeekString();
    if (peek.empty()) {
      DOSLEEPEX(1);
      continue;
    }
    const std::string joined = text + peek;
    const size_t at = Delimiter.empty() ? std::string::npos : joined.find(Delimiter);
    if (at == std::string::npos) {
      text = joined;
      std::string sink(peek.size(), '\0');
      Read(sink.data(), static_cast<int32_t>(peek.size()));
      continue;
    }
    const size_t consume = at + Delimiter.size() - text.size();
    text = joined.substr(0, at);
    std::string sink(consume, '\0');
    Read(sink.data(), static_cast<int32_t>(consume));
    found = true;
  }
  if (closed) {
    FReadTimeout = !found;
    CloseNow();
    return text;
  }
  if (SocketHandle == -1) return std::string();
  FReadTimeout = !found && net_detail::Passed(deadline);
  return text;
}

// ---- frames, characters and peeks ----

std::string TWKQJSock::ReadWithSize() {
  FErrStatus = 0;
  unsigned char head[4];
  for (unsigned char& b : head) {
    const std::string c = GetChar();
    if (c.empty()) return std::string();
    b = static_cast<unsigned char>(c[0]);
  }
  const auto length = static_cast<int32_t>(GetBigEndian(head));
  if (length < 1 || length > FTooManyCharacters) return std::string();
  std::string frame = ReadStr(length);
  if (frame.size() == static_cast<size_t>(length)) return frame;
  // The frame did not come whole, and no part of it is ever returned as a
  // frame.  Once the peer has closed, the rest can never come: what did
  // come is dropped with the connection (read on, the cut-short payload
  // would be taken for sizes and frames of its own), so a loop on
  // Connected ends.  A long read that met the close has closed already.
  if (SocketHandle != -1 && PeerHasEnded()) {
    CloseGracefully();
  } else if (frame.empty() && length <= 250 && FReadTimeout && SocketHandle != -1) {
    // A short frame that did not come whole in time leaves its size where
    // it was, in front of the bytes that did come (they all stay unread):
    // the next read starts at the frame again instead of inside it.
    FCarry.insert(0, reinterpret_cast<const char*>(head), 4);
  }
  FReadTimeout = true;
  return std::string();
}

std::string TWKQJSock::GetChar() {
  if (SocketHandle == -1) return std::string();
  char c;
  const int64_t n = RawRecv(&c, 1, false);
  if (n == 1) return std::string(1, c);
  if (n == 0) CloseNow();
  return std::string();
}

uint8_t TWKQJSock::GetByte() {
  const std::string c = GetChar();
  return c.empty() ? 0 : static_cast<uint8_t>(c[0]);
}

std::string TWKQJSock::PeekString() {
  FReadTimeout = false;
  if (SocketHandle == -1) return std::string();
  int32_t size = GetCountWaiting();
  if (size < 1 || size > PeekBufferSize) size = PeekBufferSize;
  std::string result;
  if (FErrStatus == 0) {
    const int64_t n = RawRecv(FPeekBuffer.data(), static_cast<size_t>(size), true);
    if (n > 0) result.assign(FPeekBuffer.data(), static_cast<size_t>(n));
  }
  FErrStatus = 0;
  return result;
}

char TWKQJSock::PeekChar() {
  FReadTimeout = false;
  if (SocketHandle == -1) return '\0';
  char c = '\0';
  const int64_t n = RawRecv(&c, 1, true);
  FErrStatus = 0;
  if (n < 0) return '\0';
  if (n == 0) {
    CloseNow();
    return '\0';
  }
  return c;
}

}  // namespace vantrel
