/*
 * Manages one Linux socket descriptor through opening, accepting, state queries and closing.
 * SocketHandle is -1 while nothing is open, and FErrStatus holds the last status code, which
 * IsConnected reads and several setters and queries reset to 0. Unread input can sit in the
 * kernel, in FCarry, in the TLS layer or in a UDP session buffer, and GetCountWaiting brings these
 * together. A close by the peer shows as a descriptor that polls readable with nothing to read;
 * DroppedConnection and PeerHasEnded rest on that.
 */
#include "net/socket.h"

#include <arpa/inet.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <cerrno>
#include <cmath>
#include <cstring>
#include <mutex>

#include "net/socket_platform.h"
#include "rtl/object.h"
#include "rtl/paths.h"
#include "util/environment.h"
#include "util/internet.h"
#include "util/numeric.h"
#include "util/string_util.h"

namespace vantrel {

namespace net_detail {
int64_t NowMs() { return Platform().MonotonicMs(); }
}  // namespace net_detail

namespace {

// The longest single wait of IsReadable and Accept; loops built on them notice deadlines in steps
// of this size.
constexpr int kReadPollMs = 30;
constexpr long kWritePollNs = 100000;  // 100 microseconds

// SIGPIPE is ignored before the first socket is made.
void EnsureStartup() {
  // Threads may make their first sockets at the same moment: one runs the start-up and the others
  // wait until it is done.
  static std::once_flag once;
  std::call_once(once, [] { RtlStartup(); });
}

// Gives 1 for ready, 0 for time-out and -1 for an error. The returned events are not looked at, so
// a hang-up or socket error also counts as ready. After a signal the wait starts again with its
// full length.
int PollOne(int fd, short events, const timespec* wait) {
  pollfd p{fd, events, 0};
  int rc;
  do rc = ::ppoll(&p, 1, wait, nullptr);
  while (rc < 0 && errno == EINTR);
  if (rc > 0) return 1;
  return rc;
}

timespec Millis(int64_t ms) {
  // ppoll rejects a negative time, so a wait already used up becomes an immediate check. 1500 ms
  // becomes 1 s and 500000000 ns.
  if (ms < 0) ms = 0;
  timespec ts{};
  ts.tv_sec = static_cast<time_t>(ms / 1000);
  ts.tv_nsec = static_cast<long>((ms % 1000) * 1000000);
  return ts;
}

std::string DottedOf(uint32_t network_order) { return IPINTTOIPSTR(network_order); }

sockaddr_un UnixAddress(const std::string& path) {
  sockaddr_un a{};
  a.sun_family = AF_UNIX;
  // sun_path holds 108 bytes on Linux. Copying at most 107 into the zeroed structure keeps a
  // terminating NUL; a longer path is cut.
  const size_t n = std::min<size_t>(path.size(), 107);
  std::memcpy(a.sun_path, path.data(), n);
  return a;
}

}  // namespace

// ---- parameter objects ----

void TWKQJNewConnect::Set(int which, bool v) {
  // At most one kind is on at a time: switching one on clears the others, and switching it off may
  // leave none, which Connect answers with false.
  if (v && !flags_[which])
    for (bool& f : flags_) f = false;
  flags_[which] = v;
}

// The same rule as for connecting, so Listen can ask for the kinds one after another and find at
// most one.
void TWKQJNewListen::Set(int which, bool v) {
  if (v && !flags_[which])
    for (bool& f : flags_) f = false;
  flags_[which] = v;
}

// ---- construction and options ----

TWKQJSock::TWKQJSock() : FPeekBuffer(PeekBufferSize) { EnsureStartup(); }

TWKQJSock::~TWKQJSock() {
  if (SocketHandle != -1) Disconnect();
  // Close has already called this when a socket was open, so it must tolerate a second call; here
  // it also covers a socket closed earlier.
  DisableEncryption();
}

void TWKQJSock::SetNagle(bool TurnOn) {
  FIsUsingNagle = TurnOn;
  const int32_t on = 1;
  if (SocketHandle != -1) Platform().SetSockOpt(SocketHandle, IPPROTO_TCP, TCP_NODELAY, &on, sizeof on);
  FErrStatus = 0;
}

void TWKQJSock::SetBlocking(bool TurnOn) {
  // A TLS connection stays in blocking mode. Apart from this, the method only records the wish;
  // the descriptor's own mode is not changed.
  if (FbUsingOpenSSL && !TurnOn) return;
  FIsBlocking = TurnOn;
  FErrStatus = 0;
}

void TWKQJSock::SetOutputBufferSize(TWKQJBlockSizeFlags Value) {
  if (Value == FBlockSizeFlags) return;
  FBlockSizeFlags = Value;
  // The flag's value is the index, so the table must keep the order of the enumeration. A value
  // outside it gives 0.
  static constexpr int32_t sizes[] = {0, 128, 256, 2048, 4096, 8192, 8192};
  FActualBlockSize = Value >= bsfzero && Value <= bsfhuge ? sizes[Value] : 0;
}

void TWKQJSock::SockClientSetGlobal(const std::string& I, uint16_t P) { SetPeer(I, P); }

void TWKQJSock::SocketVersion(TWKQJSocketInfo* Info) {
  if (!Info) return;
  static const char kVendor[] = "Vantrel socket library";
  Info->Major_Version = 2;
  Info->Minor_Version = 0;
  Info->Highest_Major_Version = 2;
  Info->Highest_Minor_Version = 0;
  Info->Description = "Linux Socket Layer 2.0";
  Info->SystemStatus = "Ready";
  Info->MaxSockets = 32768;
  Info->MaxUDPDatagramSize = 8192;
  Info->VendorInfo = kVendor;
}

// Requests the same size for sending and receiving; no time limit is set here. A refusal is not
// reported, and FErrStatus is cleared, so a caller interested in an earlier code must read it
// first.
void TWKQJSock::SetTimeoutAndBuffer() {
  const int32_t size = TWKQJMaxSocketBuffer;
  Platform().SetSockOpt(SocketHandle, SOL_SOCKET, SO_SNDBUF, &size, sizeof size);
  Platform().SetSockOpt(SocketHandle, SOL_SOCKET, SO_RCVBUF, &size, sizeof size);
  FErrStatus = 0;
}

void TWKQJSock::KeepAlive() {
  const int32_t on = 1;
  FbIsKeepAlive = Platform().SetSockOpt(SocketHandle, SOL_SOCKET, SO_KEEPALIVE, &on, sizeof on) == 0;
}

// The port is kept as a number and as text; going through this method keeps the two in step.
void TWKQJSock::SetPeer(const std::string& Address, int32_t Port) {
  GlobalPeerPort = Port;
  GlobalPeerPortAsString = INTEGERTOSTRING(Port);
  GlobalPeerIPAddress = Address;
}

void TWKQJSock::PeerFromSockAddr() { SetPeer(DottedOf(SockAddr.sin_addr.s_addr), ntohs(SockAddr.sin_port)); }

// ---- opening ----

bool TWKQJSock::ConnectTo(const std::string& Host, uint16_t Port) {
  TWKQJNewConnect p;
  p.ipADDRESS = Host.substr(0, 255);
  p.Port = Port;
  p.SetUseUDP(FbIsUDP);
  return Connect(p);
}

// A target starting with '/' is a Unix socket path, a numeric one is used as an address, and
// anything else is looked up by name. Each failure leaves SocketHandle at -1.
bool TWKQJSock::Connect(TWKQJNewConnect& Parameters) {
  if (SocketHandle != -1) CloseNow();
  FTotalWBytes = FTotalRBytes = 0;
  SocketHandle = -1;
  // Bytes left over from the previous connection must not be read as the start of the new one.
  FCarry.clear();
  const std::string& target = Parameters.ipADDRESS;
  FConnectText = target;
  if (target.empty()) {
    FErrStatus = 14;
    return false;
  }
  SockAddr = sockaddr_in{};
  if (target[0] == '/') {
    const sockaddr_un a = UnixAddress(target);
    // A path means a local stream socket, whichever kind the parameters ask for.
    FbIsUDP = false;
    SetPeer(target, Parameters.Port);
    FbIsKeepAlive = false;
    SocketHandle = Platform().Socket(AF_UNIX, SOCK_STREAM, 0);
    if (SocketHandle < 0) {
      SocketHandle = -1;
      return false;
    }
    if (UsableFileName(target) &&
        Platform().Connect(SocketHandle, reinterpret_cast<const sockaddr*>(&a), sizeof a) == 0) {
      FbClientMode = true;
      FCPSStart = NOW();
      return true;
    }
    ::close(SocketHandle);
    SocketHandle = -1;
    return false;
  }
  std::string dotted;
  if (ISNUMERICSTRING(target)) {
    dotted = FIXDOTTEDIP(target);
  } else {
    dotted = GetIPAddressByHost(target, 1);
    // An empty answer means that the name was not resolved; no socket has been made yet, so
    // nothing needs closing.
    if (dotted.empty()) {
      FErrStatus = 14;
      return false;
    }
  }
  SockAddr.sin_family = AF_INET;
  SockAddr.sin_addr.s_addr = IPSTRTOIPINT(dotted);
  SockAddr.sin_port = htons(Parameters.Port);
  FIsBlocking = Parameters.UseBLOCKING;
  FIsUsingNagle = Parameters.UseNAGLE;
  FbIsUDP = Parameters.UseUDP();
  const bool tcp = Parameters.UseTCP();
  if (tcp)
    SocketHandle = Platform().Socket(AF_INET, SOCK_STREAM, IPPROTO_TCP);
  else if (Parameters.UseUDP())
    SocketHandle = Platform().Socket(AF_INET, SOCK_DGRAM, IPPROTO_UDP);
  else if (Parameters.UseRDP())
    SocketHandle = Platform().Socket(AF_INET, SOCK_DGRAM, 27);
  else if (Parameters.UseIPX())
    SocketHandle = Platform().Socket(4, SOCK_DGRAM, 1000);
  else if (Parameters.UseSPX())
    SocketHandle = Platform().Socket(4, SOCK_STREAM, 1256);
  else if (Parameters.UseICMP()) {
    // Raw sockets need root or CAP_NET_RAW on Linux. Marking the socket as UDP sends it down the
    // datagram paths, so KeepAlive is skipped below.
    SocketHandle = Platform().Socket(AF_INET, SOCK_RAW, IPPROTO_ICMP);
    FbIsUDP = true;
  } else
    return false;
  if (SocketHandle < 0) {
    SocketHandle = -1;
    return false;
  }
  if (tcp) {
    SetNagle(Parameters.UseNAGLE);
    // The buffers are sized before connect because TCP settles its window scale during the
    // handshake. The two calls also clear FErrStatus, which is tested further down.
    SetTimeoutAndBuffer();
    if (Platform().Connect(SocketHandle, reinterpret_cast<const sockaddr*>(&SockAddr), sizeof SockAddr) != 0) {
      ::close(SocketHandle);
      SocketHandle = -1;
      FErrStatus = 110;
      return false;
    }
  }
  if (SocketHandle == -1 || FErrStatus != 0) {
    if (SocketHandle != -1) {
      ::close(SocketHandle);
      SocketHandle = -1;
    }
    return false;
  }
  if (tcp && Parameters.UseBLOCKING) SetBlocking(true);
  // Records the resolved address, not the host name; FConnectText keeps the text that was asked
  // for. For datagram kinds no connect was made, so success means only that the socket exists and
  // SockAddr holds the destination.
  SetPeer(dotted, Parameters.Port);
  FbIsKeepAlive = false;
  if (!FbIsUDP) KeepAlive();
  if (tcp) SetTimeoutAndBuffer();
  FbClientMode = true;
  FCPSStart = NOW();
  return true;
}

// FsBindTo decides the place: a path gives a Unix socket, an address binds to that interface, and
// a short or empty text binds to every IPv4 interface. Connectionless is written back into the
// caller's parameters.
bool TWKQJSock::Listen(TWKQJNewListen& Parameters) {
  if (SocketHandle != -1) CloseNow();
  SocketHandle = -1;
  SockAddr = sockaddr_in{};
  // The code arrives as an argument, so it is read before close can change errno. A 0 becomes 22,
  // so a failure does not leave a success status; returning false lets callers leave in one
  // statement.
  auto fail_errno = [this](int err) {
    FErrStatus = err != 0 ? err : 22;
    if (SocketHandle != -1) ::close(SocketHandle);
    SocketHandle = -1;
    return false;
  };
  if (!FsBindTo.empty() && FsBindTo[0] == '/') {
    // A name cut short by a NUL names no place a socket could be made.
    if (!UsableFileName(FsBindTo)) return fail_errno(ENOENT);
    // Only a stale socket file is replaced; any other file stays.
    struct stat st {};
    // lstat does not follow links, so a symbolic link to a socket counts as another file and is
    // kept. A stale socket must go first, because bind fails on a path that exists.
    if (::lstat(FsBindTo.c_str(), &st) == 0) {
      if (!S_ISSOCK(st.st_mode)) {
        FErrStatus = 13;
        return false;
      }
      ::unlink(FsBindTo.c_str());
    }
    FbIsUDP = Parameters.UseUDP();
    SetPeer(FsBindTo, Parameters.Port);
    FbIsKeepAlive = false;
    SocketHandle = Platform().Socket(AF_UNIX, FbIsUDP ? SOCK_DGRAM : SOCK_STREAM, 0);
    if (SocketHandle < 0) {
      SocketHandle = -1;
      return fail_errno(errno);
    }
    const sockaddr_un a = UnixAddress(FsBindTo);
    // bind creates the socket file with a mode cut by the umask. Connecting needs write permission
    // on that file, so the mode is widened right after, before listen lets clients in.
    if (Platform().Bind(SocketHandle, reinterpret_cast<const sockaddr*>(&a), sizeof a) != 0) return fail_errno(errno);
    ::chmod(a.sun_path, 0666);
    // Datagram sockets have no queue of connections, and listen would fail on them.
    if (!FbIsUDP && ::listen(SocketHandle, Parameters.AcceptQueue) != 0) return fail_errno(errno);
    FCPSStart = NOW();
    return true;
  }
  int family = AF_INET, type, protocol;
  if (Parameters.UseTCP()) {
    type = SOCK_STREAM;
    protocol = IPPROTO_TCP;
    // Decides further down whether listen is called.
    Parameters.Connectionless = false;
  } else if (Parameters.UseUDP()) {
    type = SOCK_DGRAM;
    protocol = IPPROTO_UDP;
    Parameters.Connectionless = true;
  } else if (Parameters.UseRDP()) {
    type = SOCK_DGRAM;
    protocol = 27;
    Parameters.Connectionless = true;
  } else {
    family = 4;
    Parameters.Connectionless = false;
    if (Parameters.UseIPX()) {
      type = SOCK_DGRAM;
      protocol = 1000;
    } else if (Parameters.UseSPX()) {
      type = SOCK_STREAM;
      protocol = 1256;
    } else {
      FErrStatus = 92;
      return false;
    }
  }
  SocketHandle = Platform().Socket(family, type, protocol);
  if (SocketHandle < 0) {
    SocketHandle = -1;
    return fail_errno(errno);
  }
  if (Parameters.UseTCP()) {
    const int32_t on = 1;
    // Lets a restarted server bind its port while old connections are still in TIME_WAIT.
    Platform().SetSockOpt(SocketHandle, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on);
  }
  SockAddr.sin_family = AF_INET;
  SockAddr.sin_addr.s_addr = FsBindTo.size() > 6 ? IPSTRTOIPINT(FsBindTo) : htonl(INADDR_ANY);
  SockAddr.sin_port = htons(Parameters.Port);
  if (Platform().Bind(SocketHandle, reinterpret_cast<const sockaddr*>(&SockAddr), sizeof SockAddr) != 0) {
    ::close(SocketHandle);
    SocketHandle = -1;
    FErrStatus = 13;
    return false;
  }
  if (!Parameters.Connectionless) {
    if (::listen(SocketHandle, Parameters.AcceptQueue) != 0) return fail_errno(errno);
    SetTimeoutAndBuffer();
  }
  if (FErrStatus == 0) {
    SetNagle(Parameters.UseNAGLE);
    if (FErrStatus == 0) SetBlocking(Parameters.WantsBlocking);
  }
  // Stored directly as well, because SetBlocking may have been skipped above and ignores a request
  // for non-blocking mode under TLS.
  FIsBlocking = Parameters.WantsBlocking;
  FIsUsingNagle = Parameters.UseNAGLE;
  FbIsUDP = Parameters.UseUDP();
  if (!FbIsUDP) KeepAlive();
  return true;
}

// Waits at most 30 ms, so false often just means that nobody has called yet, and a server repeats
// the call. On a UDP socket there is nothing to accept: the result says whether data is there, and
// NewSock is left alone.
bool TWKQJSock::Accept(TWKQJSock* NewSock) {
  if (!NewSock || SocketHandle == -1) return false;
  const timespec wait = Millis(kReadPollMs);
  const int ready = PollOne(SocketHandle, POLLIN, &wait);
  if (FbIsUDP) return ready > 0;
  if (ready <= 0) {
    PROCESSWINDOWSMESSAGEQUEUE();
    return false;
  }
  // An old connection in NewSock is closed only once a new one is ready, so a quiet poll does not
  // disturb it.
  if (NewSock->SocketHandle != -1) NewSock->CloseNow();
  sockaddr_in peer{};
  socklen_t len = sizeof peer;
  int fd;
  // SOCK_CLOEXEC sets the flag together with the accept, leaving no moment in which a program
  // started by another thread could inherit the descriptor.
  do fd = ::accept4(SocketHandle, reinterpret_cast<sockaddr*>(&peer), &len, SOCK_CLOEXEC);
  while (fd < 0 && errno == EINTR);
  if (fd < 0) {
    NewSock->SocketHandle = -1;
    return false;
  }
  if (len == 0) {
    ::close(fd);
    NewSock->SocketHandle = -1;
    FErrStatus = 14;
    return false;
  }
  NewSock->SocketHandle = fd;
  NewSock->FCarry.clear();
  NewSock->SockAddr = peer;
  NewSock->FbIsUDP = false;
  if (peer.sin_family == AF_INET)
    NewSock->PeerFromSockAddr();
  else
    NewSock->SetPeer(GlobalPeerIPAddress, GlobalPeerPort);  // a Unix-domain peer: the path
  // The new socket takes over the listener's blocking and Nagle settings.
  NewSock->SetBlocking(FIsBlocking);
  NewSock->SetNagle(FIsUsingNagle);
  NewSock->SetTimeoutAndBuffer();
  FErrStatus = 0;
  NewSock->FCPSStart = NOW();
  NewSock->FTotalRBytes = NewSock->FTotalWBytes = 0;
  return true;
}

// ---- closing ----

void TWKQJSock::Close(bool graceful) {
  // A second close does nothing, which callers such as WaitForData use when DroppedConnection has
  // already closed the socket.
  if (SocketHandle == -1) return;
  // Must come while the descriptor is open, since the TLS goodbye travels over it.
  SSLShutdown();
  // In the graceful case close may wait up to 8 seconds for unsent data. Otherwise lingering is
  // off: close returns at once and the kernel goes on sending in the background.
  const linger l{graceful ? 1 : 0, 8};
  Platform().SetSockOpt(SocketHandle, SOL_SOCKET, SO_LINGER, &l, sizeof l);
  ::shutdown(SocketHandle, SHUT_RDWR);
  ::close(SocketHandle);
  // The kernel may soon give the same number to another file, so it must not be kept.
  SocketHandle = -1;
  DisableEncryption();
  FCarry.clear();
  if (FbIsUDP) FPSessionData.reset();
}

void TWKQJSock::CloseGracefully() { Close(true); }
void TWKQJSock::CloseNow() { Close(false); }
void TWKQJSock::Disconnect() { CloseGracefully(); }

// ---- state ----

bool TWKQJSock::IsConnected() {
  // The peer's close_notify ends a TLS connection as a close ends a plain
  // one: it stays connected only while bytes are left to read.
  if (SocketHandle != -1 && !TlsPeerClosed()) {
    // With the descriptor open, these codes do not count as a lost connection; others go on to the
    // test for unread bytes. A plain connection whose peer has closed still gives true until
    // something notices, for example DroppedConnection.
    switch (FErrStatus) {
      case 0:
      case 35:
      case 88:
      case 105:
      case 110:
        return true;
      default:
        if (net_detail::TlsSetUpRefused(FErrStatus)) return true;
        break;
    }
  }
  // Unread bytes keep the answer true, so a loop that runs while connected can read the rest.
  if (GetCountWaiting() > 0) return true;
  return FbUsingOpenSSL && SSLPending() > 0;
}

bool TWKQJSock::PeerHasEnded() {
  if (TlsPeerClosed()) return true;
  // Polls without waiting and closes nothing. Only kernel bytes are counted, so data held in
  // FCarry does not hide the end. UDP is left out because an empty datagram is also readable with
  // a count of 0.
  return !FbIsUDP && SocketHandle != -1 && KernelWaiting() == 0 && WaitReadable(0) > 0;
}

int32_t TWKQJSock::KernelWaiting() {
  int count = 0;
  if (SocketHandle == -1 || ::ioctl(SocketHandle, FIONREAD, &count) != 0 || count < 0) return 0;
  return count;
}

int32_t TWKQJSock::GetCountWaiting() {
  // A UDP session's buffer is the whole answer, even when the descriptor is closed.
  if (FbIsUDP && FPSessionData) return static_cast<int32_t>(FPSessionData->size());
  if (SocketHandle == -1) return 0;
  int count = 0;
  if (::ioctl(SocketHandle, FIONREAD, &count) != 0) {
    FErrStatus = 0;
    return 0;
  }
  // The sources add up: 10 bytes in the kernel and 5 in FCarry give 15. Under TLS the kernel's
  // share is still encrypted, so the sum tells that something is there rather than its exact
  // length.
  count += static_cast<int>(FCarry.size());
  if (FbUsingOpenSSL) count += SSLPending();
  return count;
}

int TWKQJSock::WaitReadable(int64_t ms) {
  const timespec wait = Millis(ms);
  return PollOne(SocketHandle, POLLIN, &wait);
}

bool TWKQJSock::IsReadable() {
  FReadTimeout = false;
  if (SocketHandle == -1) return false;
  // Bytes already here answer at once; only an empty socket costs the poll. True can also mean a
  // close by the peer, so callers follow up with GetCountWaiting.
  if (GetCountWaiting() > 0) return true;
  FErrStatus = 0;
  const int ready = WaitReadable(kReadPollMs);
  if (FbUsingOpenSSL) return SSLPending() + ready > 0;
  return ready > 0;
}

bool TWKQJSock::IsWriteable() {
  FReadTimeout = false;
  if (SocketHandle == -1) return false;
  timespec wait{0, kWritePollNs};
  int r = PollOne(SocketHandle, POLLOUT, &wait);
  if (FbUsingOpenSSL) r += SSLWant();
  FErrStatus = 0;
  return r > 0;
}

bool TWKQJSock::DroppedConnection() {
  // Readable with nothing to read, or a TLS close_notify read and nothing
  // left: the peer has closed.
  if ((TlsPeerClosed() || IsReadable()) && GetCountWaiting() == 0) {
    // Asking also closes the socket, so a caller must not go on using it after true. Nothing
    // unread is lost, as the count was 0.
    CloseNow();
    return true;
  }
  return false;
}

// The test comes before the clock, so a Timeout of 0 still checks once. False means time-out or
// close; after a close SocketHandle is -1. The pause between rounds is the poll inside IsReadable.
bool TWKQJSock::WaitForData(uint32_t Timeout) {
  const int64_t deadline = net_detail::Deadline(Timeout);
  do {
    if (DroppedConnection()) {
      CloseNow();
      return false;
    }
    if (GetCountWaiting() > 0) return true;
    if (SocketHandle == -1) return false;
  } while (!net_detail::Passed(deadline));
  return false;
}

// ---- addresses ----

int32_t TWKQJSock::GetLocalPort() {
  if (SocketHandle == -1) return 0;
  sockaddr_in a{};
  socklen_t len = sizeof a;
  // A Unix socket has no port and gives 0, like a failed query.
  if (::getsockname(SocketHandle, reinterpret_cast<sockaddr*>(&a), &len) != 0 || a.sin_family != AF_INET) return 0;
  return ntohs(a.sin_port);
}

std::string TWKQJSock::GetLocalIPAddr() {
  if (SocketHandle == -1) return std::string();
  sockaddr_in a{};
  socklen_t len = sizeof a;
  if (::getsockname(SocketHandle, reinterpret_cast<sockaddr*>(&a), &len) != 0 || a.sin_family != AF_INET)
    return std::string();
  std::string local = DottedOf(a.sin_addr.s_addr);
  if (local == "127.0.0.1" && GlobalPeerIPAddress != local) {
    const std::string own = GetIPAddressByHost(GETCOMPUTERNAME(), 1);
    if (!own.empty() && own != "127.0.0.1") return own;
  }
  return local;
}

// ---- status texts ----

bool IsDottedAddress(const std::string& Text) {
  // The library reads up to a NUL: text past one would go unread.
  if (Text.find('\0') != std::string::npos) return false;
  in_addr a{};
  return ::inet_pton(AF_INET, Text.c_str(), &a) == 1;
}

std::string GetSocketErrorDescription(int32_t ErrorCode) {
  switch (ErrorCode) {
// Each X(code, text) entry of the included list becomes one case, so a code listed twice would not
// compile.
#define X(code, text) \
  case code:          \
    return text;
#include "net/status_texts.inc"
#undef X
    default:
      return "Unknown Socket Error (" + INTEGERTOCOMMASTR(ErrorCode) + ")";
  }
}

std::string TWKQJSock::GetErrorStr() const { return GetSocketErrorDescription(FErrStatus); }
std::string TWKQJSock::GetErrorDesc(int32_t ErrorCode) { return GetSocketErrorDescription(ErrorCode); }

// ---- statistics ----

void TWKQJSock::RestartCharactersPerSecondTimer() {
  // Both rates are measured from this one start time, so both counters must restart with it.
  FCPSStart = NOW();
  FTotalWBytes = FTotalRBytes = 0;
}

int32_t TWKQJSock::CharactersPerSecond(uint32_t count) {
  const double elapsed = static_cast<double>(NOW() - FCPSStart);
  if (!std::isfinite(elapsed)) return 0;
  const double within_day = elapsed - std::floor(elapsed);
  // The difference is in days: 0.25 gives 21600 seconds, and 43200000 bytes then make 2000 per
  // second. Less than a second counts as one, which also keeps the division from meeting 0.
  int64_t seconds = static_cast<int64_t>(within_day * 86400.0);
  if (seconds < 1) seconds = 1;
  return static_cast<int32_t>(count / static_cast<uint64_t>(seconds));
}

int32_t TWKQJSock::CharactersPerSecondWritten() { return CharactersPerSecond(FTotalWBytes); }
int32_t TWKQJSock::CharactersPerSecondReceived() { return CharactersPerSecond(FTotalRBytes); }

// Reads one line, takes its first word as the command and leaves the rest in Params. An empty line
// and an unknown command both give -1; empty Params marks the first case.
int32_t TWKQJSock::GetSessionCommand(const std::vector<std::string>& Commands, std::string& Params) {
  Params = ReadLn(5000);
  if (Params.empty()) return -1;
  const std::string word = FETCHBYCHAR(Params, ' ');
  const int32_t index = INSTRARRAY(UpperAscii(word), Commands);
  // An unknown word is put back in front, so the caller can still see the line: "foo a b" returns
  // -1 with Params "foo a b".
  if (index == -1 && !word.empty()) Params = word + " " + Params;
  return index;
}

// ---- unit routines on descriptors ----

void SetReceiveBuffer(int32_t SocketHandle, int32_t WantedSize, int32_t& ErrorCode) {
  Platform().SetSockOpt(SocketHandle, SOL_SOCKET, SO_RCVBUF, &WantedSize, sizeof WantedSize);
  ErrorCode = 0;
}

int32_t GetSockStatusInt(int32_t SocketHandle, int32_t SO_Flag, int32_t& ErrorCode) {
  int32_t value = 0;
  socklen_t len = sizeof value;
  // A failed query gives 0 and is not reported in ErrorCode, so the caller cannot tell it from an
  // option whose value is 0.
  if (::getsockopt(SocketHandle, SOL_SOCKET, SO_Flag, &value, &len) != 0) value = 0;
  ErrorCode = 0;
  return value;
}

int32_t GetReceiveBuffer(int32_t SocketHandle, int32_t& ErrorCode) {
  // Linux doubles the size set for this option and reports the doubled value: after a request for
  // 8192, 16384 is read back, limits permitting.
  return GetSockStatusInt(SocketHandle, SO_RCVBUF, ErrorCode);
}

}  // namespace vantrel
