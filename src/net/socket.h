// The socket object of the library: TCP, UDP and Unix-domain sockets with
// line, null-terminated, size-prefixed and integer transfers.  Nothing here
// raises: results and LastCommandStatus report every failure.  Every
// descriptor stays blocking; time limits are the library's own readiness
// polls and deadlines on a monotonic millisecond clock.
#pragma once

#include <netinet/in.h>

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "rtl/datetime.h"
#include "util/classes.h"

struct ssl_st;
struct ssl_ctx_st;
struct ssl_cipher_st;

namespace vantrel {

inline constexpr int32_t TWKQJMaxSocketBuffer = 8192;

enum TWKQJHandShakeMode : int32_t { hsAsClient, hsAsServer };
enum TWKQJCryptoLevels : int32_t { clSSLv2, clSSLv3, clSSLv2and3, clTLS, clTLSv1, clTLSv1_1, clTLSv1_2, clAllLevels };
inline constexpr int32_t PeekBufferSize = 4096;
// How long a TLS handshake may take, in milliseconds, unless the socket is
// given its own limit (SetHandshakeTimeout): a peer that sends nothing, or
// stops half-way, cannot hold the socket's thread longer.
inline constexpr uint32_t TWKQJHandshakeTimeoutMs = 10000;

enum TWKQJBlockSizeFlags : int32_t { bsfzero, bsfrealsmall, bsfsmall, bsfnormal, bsfbigger, bsfbiggest, bsfhuge };

struct TWKQJStatusCodeRecord {
  int32_t Code;
  std::string Msg;
};

struct TWKQJSocketInfo {
  uint8_t Major_Version = 0;
  uint8_t Minor_Version = 0;
  uint8_t Highest_Major_Version = 0;
  uint8_t Highest_Minor_Version = 0;
  std::string Description;
  std::string SystemStatus;
  uint16_t MaxSockets = 0;
  uint16_t MaxUDPDatagramSize = 0;
  const char* VendorInfo = nullptr;
};

// The parameters of one Connect.  The six protocol flags are exclusive when
// set: setting one to True while it was False clears the other five.
class TWKQJNewConnect : public TWKQJComponent {
 public:
  enum Protocol { kUDP, kRDP, kIPX, kSPX, kTCP, kICMP, kProtocols };

  uint16_t Port = 0;
  bool UseNAGLE = true;
  bool UseBLOCKING = true;
  std::string ipADDRESS = "127.0.0.1";
  uint32_t ConnectTimeoutUSEC = 8000000;  // carried, not used

  bool UseUDP() const { return flags_[kUDP]; }
  bool UseRDP() const { return flags_[kRDP]; }
  bool UseIPX() const { return flags_[kIPX]; }
  bool UseSPX() const { return flags_[kSPX]; }
  bool UseTCP() const { return flags_[kTCP]; }
  bool UseICMP() const { return flags_[kICMP]; }
  void SetUseUDP(bool v) { Set(kUDP, v); }
  void SetUseRDP(bool v) { Set(kRDP, v); }
  void SetUseIPX(bool v) { Set(kIPX, v); }
  void SetUseSPX(bool v) { Set(kSPX, v); }
  void SetUseTCP(bool v) { Set(kTCP, v); }
  void SetUseICMP(bool v) { Set(kICMP, v); }

 private:
  void Set(int which, bool v);
  bool flags_[kProtocols] = {false, false, false, false, true, false};
};

// The parameters of one Listen (the same exclusive flags, without ICMP).
class TWKQJNewListen : public TWKQJComponent {
 public:
  enum Protocol { kUDP, kRDP, kIPX, kSPX, kTCP, kProtocols };

  uint16_t Port = 0;
  uint16_t AcceptQueue = 128;
  bool UseNAGLE = true;
  bool WantsBlocking = false;
  bool Connectionless = false;  // set by Listen

  bool UseUDP() const { return flags_[kUDP]; }
  bool UseRDP() const { return flags_[kRDP]; }
  bool UseIPX() const { return flags_[kIPX]; }
  bool UseSPX() const { return flags_[kSPX]; }
  bool UseTCP() const { return flags_[kTCP]; }
  void SetUseUDP(bool v) { Set(kUDP, v); }
  void SetUseRDP(bool v) { Set(kRDP, v); }
  void SetUseIPX(bool v) { Set(kIPX, v); }
  void SetUseSPX(bool v) { Set(kSPX, v); }
  void SetUseTCP(bool v) { Set(kTCP, v); }

 private:
  void Set(int which, bool v);
  bool flags_[kProtocols] = {false, false, false, false, true};
};

class TWKQJSock : public TWKQJComponentCritical {
  VANTREL_RTL_CLASS(TWKQJSock, TWKQJComponentCritical)
 public:
  TWKQJSock();
  ~TWKQJSock() override;
  TWKQJSock(const TWKQJSock&) = delete;
  TWKQJSock& operator=(const TWKQJSock&) = delete;

  // The descriptor; -1 when closed.
  int32_t SocketHandle = -1;
  // A free tag for the owner.
  int64_t TagComp = 0;

  // ---- options ----
  void SetNagle(bool TurnOn);
  void SetBlocking(bool TurnOn);
  TWKQJBlockSizeFlags OutputBufferSize() const { return FBlockSizeFlags; }
  void SetOutputBufferSize(TWKQJBlockSizeFlags Value);
  int32_t SendChunkSize() const { return FActualBlockSize; }
  void SockClientSetGlobal(const std::string& I, uint16_t P);
  static void SocketVersion(TWKQJSocketInfo* Info);

  // ---- opening and closing ----
  virtual bool Connect(TWKQJNewConnect& Parameters);
  virtual bool ConnectTo(const std::string& Host, uint16_t Port);
  virtual bool Listen(TWKQJNewListen& Parameters);
  virtual bool Accept(TWKQJSock* NewSock);
  virtual void CloseGracefully();
  virtual void Disconnect();
  virtual void CloseNow();

  // ---- state ----
  bool IsValidSocket() const { return SocketHandle != -1; }
  bool IsConnected();
  int32_t GetCountWaiting();
  bool IsReadable();
  bool IsWriteable();
  virtual bool DroppedConnection();
  virtual bool WaitForData(uint32_t Timeout);

  // ---- properties ----
  const std::string& BindTo() const { return FsBindTo; }
  void SetBindTo(const std::string& Value) { FsBindTo = Value.substr(0, 255); }
  bool LastReadTimeout() const { return FReadTimeout; }
  int32_t LastCommandStatus() const { return FErrStatus; }
  int32_t TooManyCharacters() const { return FTooManyCharacters; }
  void SetTooManyCharacters(int32_t Value) { FTooManyCharacters = Value; }
  bool IsUDPMode() const { return FbIsUDP; }
  void SetIsUDPMode(bool Value) { FbIsUDP = Value; }
  bool IsKeepAliveMode() const { return FbIsKeepAlive; }
  void SetIsKeepAliveMode(bool Value) { FbIsKeepAlive = Value; }
  const std::string& PeerIPAddress() const { return GlobalPeerIPAddress; }
  int32_t PeerPort() const { return GlobalPeerPort; }
  const std::string& PeerPortAsString() const { return GlobalPeerPortAsString; }
  int32_t GetLocalPort();
  std::string GetLocalIPAddr();
  bool UsingOpenSSL() const { return FbUsingOpenSSL; }
  // The time limit of EnableEncryption's handshake, in milliseconds.
  uint32_t HandshakeTimeout() const { return FHandshakeTimeout; }
  void SetHandshakeTimeout(uint32_t Value) { FHandshakeTimeout = Value; }
  bool ClientMode() const { return FbClientMode; }
  bool IsBlockingChoice() const { return FIsBlocking; }
  bool IsNagleChoice() const { return FIsUsingNagle; }

  // ---- status texts ----
  std::string GetErrorStr() const;
  static std::string GetErrorDesc(int32_t ErrorCode);

  // ---- statistics ----
  void RestartCharactersPerSecondTimer();
  int32_t CharactersPerSecondWritten();
  int32_t CharactersPerSecondReceived();
  uint32_t CharactersPerSecondWrittenBytes() const { return FTotalWBytes; }
  uint32_t CharactersPerSecondReceivedBytes() const { return FTotalRBytes; }

  // One line (ReadLn, 5000 ms); its first word upper-cased is looked up in
  // Commands (the highest equal index); -1 for an empty line or an unknown
  // word, which stays in Params.
  int32_t GetSessionCommand(const std::vector<std::string>& Commands, std::string& Params);

  // ---- writes (byte counts unless stated) ----
  virtual int32_t Write(const void* Buf, int32_t Len);
  int32_t SendBuf(const void* Buf, int32_t Count) { return Write(Buf, Count); }
  virtual int32_t Write(char C) { return Write(&C, 1); }
  virtual int32_t Write(const std::string& S) { return Write(S.data(), static_cast<int32_t>(S.size())); }
  virtual int32_t WriteLn(const std::string& S);
  virtual int32_t WriteNull(const std::string& S);
  virtual int32_t WriteResultCode(int32_t Code, const std::string& Rslt);
  virtual int32_t WriteResultByCode(int32_t Code, const std::vector<TWKQJStatusCodeRecord>& Rslt);
  virtual bool WriteWithSize(const std::string& S);
  virtual int32_t WriteLongInt(int32_t N);
  virtual int32_t WriteLongIntNoEndian(int32_t N);

  // ---- reads ----
  virtual int32_t Read(void* Buf, int32_t Len);
  int32_t ReceiveBuf(void* Buf, int32_t Count) { return Read(Buf, Count); }
  virtual char Read();
  virtual int32_t ReadLongInt();
  virtual int32_t ReadLongIntNoEndian();
  virtual std::string ReadStr(int32_t MaxLength);
  virtual std::string ReadString(int32_t MaxLength, uint32_t Timeout);
  // ReadStr that gives up at Deadline (NowMs terms; -1 never), with what
  // came so far and LastReadTimeout set.
  std::string ReadStrUntil(int32_t MaxLength, int64_t Deadline);
  virtual std::string ReadLn(uint32_t Timeout);
  virtual std::string ReadCRLF(uint32_t Timeout) { return ReadToAnyDelimiter(Timeout, "\r\n"); }
  virtual std::string ReadToAnyDelimiter(uint32_t Timeout, const std::string& Delimiter);
  virtual std::string ReadNull(uint32_t Timeout) { return ReadToAnyDelimiter(Timeout, std::string(1, '\0')); }
  virtual std::string ReadSpace(uint32_t Timeout) { return ReadToAnyDelimiter(Timeout, " "); }
  virtual std::string ReadWithSize();
  virtual std::string GetChar();
  virtual uint8_t GetByte();
  std::string PeekString();
  char PeekChar();

  // ---- TLS ----
  // Switches the connection to TLS as client or server; False with a code
  // in LastCommandStatus when it did not (see tls.cpp).  The handshake ends
  // within HandshakeTimeout: one that has not completed by then fails as a
  // refused handshake does (-1001).
  bool EnableEncryption(TWKQJHandShakeMode HandShakeMode, TWKQJCryptoLevels SupportLevels, const std::string& Ciphers,
                        const std::string& CAList_PathFileName, const std::string& PublicCert_PathFileName,
                        const std::string& PrivateCert_PathFileName, const std::string& PrivateCert_Password,
                        bool PublicCertIsPEM, bool PrivateCertIsPEM);
  // Back to plain on the same descriptor; the cipher reference and the
  // certificate lines stay.
  void DisableEncryption();
  int32_t SSLWrite(const void* Buf, int32_t BufLen);
  int32_t SSLRead(void* Buf, int32_t BufLen);
  int32_t SSLPending();
  int32_t SSLPeek(void* Buf, int32_t BufLen);
  // Reads records until Want decrypted bytes wait in the carry or Deadline
  // passes: 1 when they wait, 0 at the deadline (or at the peer's close
  // with fewer bytes waiting), -1 when the peer closed and none wait.
  int32_t SSLGather(std::size_t Want, int64_t Deadline);
  int32_t SSLWant();
  void SSLShutdown();
  const ssl_cipher_st* Cipher() const { return FPCipher; }
  const std::string& CertSubjectLine() const { return FPCert; }
  const std::string& CertIssuerLine() const { return FPCert2; }

  // A received datagram handed to a datagram session (length and bytes).
  void SetSessionData(std::string Datagram) { FPSessionData = std::move(Datagram); }
  bool HasSessionData() const { return FPSessionData.has_value(); }

 protected:
  bool FbClientMode = false;
  bool FbIsUDP = false;
  bool FbIsKeepAlive = false;
  std::string FsBindTo;
  std::vector<char> FPeekBuffer;
  // Bytes an exact-length read took off the connection ahead of its count
  // and has not returned yet: decrypted bytes (TLS gives them a record at a
  // time), or a plain stream's bytes, taken out of the kernel so that its
  // receive window never closes on a queue shorter than the count.  Every
  // read and peek takes them first; GetCountWaiting counts them.
  std::string FCarry;
  bool FReadTimeout = false;
  bool FIsBlocking = true;
  bool FIsUsingNagle = true;
  TWKQJBlockSizeFlags FBlockSizeFlags = bsfzero;
  int32_t FActualBlockSize = TWKQJMaxSocketBuffer;
  int32_t FErrStatus = 0;
  int32_t FTooManyCharacters = 20480;
  int32_t GlobalPeerPort = 0;
  std::string GlobalPeerPortAsString = "0";
  std::string GlobalPeerIPAddress;
  uint32_t FTotalWBytes = 0;
  uint32_t FTotalRBytes = 0;
  TDateTime FCPSStart = 0;
  bool FbUsingOpenSSL = false;
  uint32_t FHandshakeTimeout = TWKQJHandshakeTimeoutMs;
  sockaddr_in SockAddr{};
  std::optional<std::string> FPSessionData;
  ssl_ctx_st* FPContext = nullptr;
  ssl_st* FPSSLSocket = nullptr;
  const ssl_cipher_st* FPCipher = nullptr;
  std::string FPCert;
  std::string FPCert2;
  // The text the last Connect was given: the name a TLS client checks the
  // server's certificate against and sends as SNI.
  std::string FConnectText;

  // Raw transfers: through TLS when it is active.
  int64_t RawSend(const void* Buf, size_t Len);
  int64_t RawRecv(void* Buf, size_t Len, bool Peek);
  void SetTimeoutAndBuffer();
  void KeepAlive();
  void Close(bool graceful);
  void SetPeer(const std::string& Address, int32_t Port);
  void PeerFromSockAddr();
  // Waits up to `ms` for read-readiness: 1 ready, 0 not, negative on error.
  int WaitReadable(int64_t ms);
  int32_t CharactersPerSecond(uint32_t count);
  // The line and delimiter reads' wait for the next bytes: false when the
  // deadline passed first; sets `closed` when the peer has closed.
  bool AwaitBytes(int64_t deadline, bool& closed);
  // The bytes the kernel holds for the descriptor (0 when it cannot say).
  int32_t KernelWaiting();
  // A plain stream's waiting bytes into the carry, until it holds Want:
  // true when it took any.
  bool TakeAhead(size_t Want);
  // TLS is active and the peer's close_notify has been read: the peer sends
  // nothing more (what is still buffered stays to be read).
  bool TlsPeerClosed();
  // The peer has closed its side: a close_notify read, or a stream readable
  // with nothing left in the kernel.  Nothing more will come.
  bool PeerHasEnded();
};

// Unit routines.
int32_t GetAddressCountByIP(const std::string& IPAddress);
int32_t GetAddressCountByHost(const std::string& Host);
std::string GetIPAddressByHost(const std::string& Host, int32_t Which);
std::string GetHostByIPAddress(const std::string& IPAddress, int32_t Which);
std::string GetLocalHostName();
std::string GetSocketErrorDescription(int32_t ErrorCode);
// Whether Text is an IPv4 address in four dotted decimal numbers 0..255.
bool IsDottedAddress(const std::string& Text);
void SetReceiveBuffer(int32_t SocketHandle, int32_t WantedSize, int32_t& ErrorCode);
int32_t GetReceiveBuffer(int32_t SocketHandle, int32_t& ErrorCode);
int32_t GetSockStatusInt(int32_t SocketHandle, int32_t SO_Flag, int32_t& ErrorCode);

namespace net_detail {
// Milliseconds on the platform's monotonic clock.
int64_t NowMs();
// A deadline Timeout milliseconds from now, in 64 bits.
inline int64_t Deadline(uint32_t Timeout) { return NowMs() + static_cast<int64_t>(Timeout); }
inline bool Passed(int64_t deadline) { return NowMs() >= deadline; }
// The codes of an EnableEncryption refused before its handshake began (a
// level, cipher list, certificate, key or CA list it could not use, or no
// TLS object): the connection is still the plain one it was.
inline bool TlsSetUpRefused(int32_t status) { return status == -1 || (status >= -10 && status <= -6); }
}  // namespace net_detail

}  // namespace vantrel
