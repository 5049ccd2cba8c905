// The unit sockets (alias socket): the script class TQJSock over the
// library's socket, its two enumerations, 53 methods and 7 properties.
// Every native reads Self through SelfOf (nil, freed or foreign handles
// raise), so aliases of one method share one routine.
#include <openssl/crypto.h>

#include "net/script_socket.h"
#include "rtl/exceptions.h"
#include "rtl/shortstring.h"
#include "units/sockets_unit.h"

namespace vantrel {

namespace {

constexpr size_t kHostTextLimit = 255;

// Longer text is cut without an error: 300 characters become the first 255, and shorter text stays
// as it is. Connecting and the two lookups by IP go through it; the lookups by domain pass their
// text whole.
std::string First255(std::string_view s) { return std::string(s.substr(0, kHostTextLimit)); }
// Maps zero and negative timeouts to 0. A bare cast would turn -1 into 4294967295 milliseconds, a
// wait of more than 49 days.
uint32_t Millis(int32_t ms) { return ms > 0 ? static_cast<uint32_t>(ms) : 0; }

// Works on the raw parameters because Self is not a live object yet: the new socket object becomes
// the script's handle here.
void SockInit(PParamArray P) { InitHandle(P, new TQJSock); }

// Free: nil does nothing, a freed or foreign handle raises; a wrapper the
// host owns stays for the host to free.
void SockFree(PParamArray P) {
  // The handle is read without the live check first, since SelfOf would raise for nil and Free has
  // to accept it. The check follows before the object is touched, so HostOwned is not called on a
  // freed object.
  TObject* o = HandleAt(P[0]);
  if (o == nullptr) return;
  TQJSock* s = LiveObject<TQJSock>(o);
  if (s->HostOwned()) return;
  // Deletes the object but does not write to P[0], so the script's variable keeps its old handle;
  // using it again is then caught by the live check.
  delete s;
}

// Serves both Connect and ConnectTo. The host text is cut to 255 characters before the library
// sees it.
bool SockConnect(TQJSock& S, std::string_view Host, uint16_t Port) { return S.Sock().ConnectTo(First255(Host), Port); }
void SockDisconnect(TQJSock& S) { S.Sock().Disconnect(); }
bool SockEnableEncryption(TQJSock& S, int32_t Mode, int32_t Levels, std::string_view Ciphers, std::string_view CAList,
                          std::string_view PublicCert, std::string_view PrivateCert, std::string_view Password,
                          bool PublicIsPEM, bool PrivateIsPEM) {
  // The two enumerations arrive as script ordinals and are cast as they are, so the type texts
  // registered below must keep the library's order: hsAsServer is 1, clTLS is 3, clAllLevels is 7.
  // The texts are copied into strings because the wrapper hands over views.
  return S.Sock().EnableEncryption(static_cast<TWKQJHandShakeMode>(Mode), static_cast<TWKQJCryptoLevels>(Levels),
                                   std::string(Ciphers), std::string(CAList), std::string(PublicCert),
                                   std::string(PrivateCert), std::string(Password), PublicIsPEM, PrivateIsPEM);
}
void SockDisableEncryption(TQJSock& S) { S.Sock().DisableEncryption(); }
// Asks the OpenSSL library in use at run time for one of its texts; Which is one of the OPENSSL_
// selectors of OpenSSL_version.
ShortString OpenSSLText(int Which) { return ShortString::From(OpenSSL_version(Which)); }
// Self is not used, but as a parameter it still makes the wrapper resolve the handle, so the call
// raises on nil like the other methods. It works without a connection.
ShortString SockOpenSSLVersion(TQJSock&) { return OpenSSLText(OPENSSL_VERSION); }
ShortString SockOpenSSLBuiltOn(TQJSock&) { return OpenSSLText(OPENSSL_BUILT_ON); }
ShortString SockOpenSSLPlatform(TQJSock&) { return OpenSSLText(OPENSSL_PLATFORM); }
// Stands behind both OpenSSLCompilerFlags and OpenSSLDirectory, so these two answer with an empty
// string.
std::string_view SockEmptyText(TQJSock&) { return {}; }

// Passes pointer and length, so a #0 inside the text does not end it, and adds no line end.
// WriteStr is bound to this function too.
int32_t SockWrite(TQJSock& S, std::string_view Text) {
  return S.Sock().Write(Text.data(), static_cast<int32_t>(Text.size()));
}
int32_t SockWriteln(TQJSock& S, std::string_view Text) { return S.Sock().WriteLn(std::string(Text)); }
int32_t SockWriteResultCode(TQJSock& S, uint16_t Code, std::string_view Msg) {
  return S.Sock().WriteResultCode(Code, std::string(Msg));
}
int32_t SockWriteNull(TQJSock& S, std::string_view Text) { return S.Sock().WriteNull(std::string(Text)); }
// The library reports just success or failure here, so the count is worked out from the text:
// "hello" gives 5 + 4 = 9. An empty text that was sent gives 4, which keeps 0 as the sign of
// failure.
int32_t SockWriteWithSize(TQJSock& S, std::string_view Text) {
  return S.Sock().WriteWithSize(std::string(Text)) ? static_cast<int32_t>(Text.size()) + 4 : 0;
}
// Shared by the 16, 32 and 64-bit writes; the size of T sets the number of bytes sent, and the
// result of SendBuf is returned as it is.
template <class T>
int32_t WriteLittleEndian(TQJSock& S, T V) {
  unsigned char b[sizeof(T)];
  // Shifting instead of copying memory makes the byte order independent of the machine: the 16-bit
  // value 0x1234 goes out as 0x34, 0x12. Widening to 64 bits first gives one unsigned shift that
  // suits the three widths.
  for (size_t i = 0; i < sizeof(T); ++i) b[i] = static_cast<unsigned char>(static_cast<uint64_t>(V) >> (8 * i));
  return S.Sock().SendBuf(b, sizeof b);
}
int32_t SockWrite16(TQJSock& S, uint16_t V) { return WriteLittleEndian(S, V); }
int32_t SockWrite32(TQJSock& S, uint32_t V) { return WriteLittleEndian(S, V); }
int32_t SockWrite64(TQJSock& S, uint64_t V) { return WriteLittleEndian(S, V); }

char SockReadKey(TQJSock& S) { return S.ReadKey(); }
// Serves Read and ReadStr. The timeout passes through Millis, so a negative one counts as 0, as it
// does for Readln and ReadNull.
std::string SockRead(TQJSock& S, int32_t Wanted, int32_t TimeoutMS) {
  return S.Sock().ReadString(Wanted, Millis(TimeoutMS));
}
std::string SockReadln(TQJSock& S, int32_t TimeoutMS) { return S.Sock().ReadLn(Millis(TimeoutMS)); }
std::string SockReadNull(TQJSock& S, int32_t TimeoutMS) { return S.Sock().ReadNull(Millis(TimeoutMS)); }
// This read and the three fixed-width ones below go to TQJSock's own methods and hand over the
// signed timeout unchanged; Millis is not applied on this side.
std::string SockReadWithSize(TQJSock& S, int32_t TimeoutMS) { return S.ReadWithSize(TimeoutMS); }
uint16_t SockRead16(TQJSock& S, int32_t TimeoutMS) { return S.Read16bit(TimeoutMS); }
uint32_t SockRead32(TQJSock& S, int32_t TimeoutMS) { return S.Read32bit(TimeoutMS); }
uint64_t SockRead64(TQJSock& S, int32_t TimeoutMS) { return S.Read64bit(TimeoutMS); }
// The socket's peeks wait in the kernel when nothing is there; a script's
// peek at a silent connection answers '' (#0) at once instead.
bool NothingToPeek(TQJSock& S) { return S.Sock().GetCountWaiting() == 0 && !S.Sock().IsReadable(); }
// The early answer needs both tests to fail. Counted bytes or readability alone are enough to go
// on to the socket's own peek.
std::string SockPeekString(TQJSock& S) { return NothingToPeek(S) ? std::string() : S.Sock().PeekString(); }
// A #0 can therefore mean that nothing is there or that a zero byte is waiting; a script can ask
// CountWaiting to tell the two apart.
char SockPeekChar(TQJSock& S) { return NothingToPeek(S) ? '\0' : S.Sock().PeekChar(); }
bool SockIsValid(TQJSock& S) { return S.Sock().IsValidSocket(); }
bool SockIsConnected(TQJSock& S) { return S.Sock().IsConnected(); }
bool SockIsReadable(TQJSock& S) { return S.Sock().IsReadable(); }
bool SockIsWriteable(TQJSock& S) { return S.Sock().IsWriteable(); }
int32_t SockCountWaiting(TQJSock& S) { return S.Sock().GetCountWaiting(); }
void SockSetNagle(TQJSock& S, bool On) { S.Sock().SetNagle(On); }
void SockSetBlocking(TQJSock& S, bool On) { S.Sock().SetBlocking(On); }
// Turns the code it is given into text through a static function and reads no state of this
// socket, so a code kept from an earlier call can be explained later.
std::string SockErrorMessage(TQJSock&, int32_t Code) { return TWKQJSock::GetErrorDesc(Code); }
int32_t SockLastCommandStatus(TQJSock& S) { return S.Sock().LastCommandStatus(); }
// The False default for UsePipes is part of the registered header; this function itself expects
// both arguments.
void SockSendFile(TQJSock& S, std::string_view FileName, bool UsePipes) { S.SendFile(std::string(FileName), UsePipes); }
// The three mode setters differ in the constant alone, and each call replaces the colour-code
// setting of this one socket object.
void SockSetASCII(TQJSock& S) { S.SetColorCodes(ccASCII); }
void SockSetANSI(TQJSock& S) { S.SetColorCodes(ccANSI); }
void SockSetUTF8(TQJSock& S) { S.SetColorCodes(ccUTF8); }
// The address and host name lookups are free functions of the library: Self is resolved by the
// wrapper but not used, so a script may call them on a socket that was never connected.
int32_t SockAddressCountByIP(TQJSock&, std::string_view IP) { return GetAddressCountByIP(First255(IP)); }
int32_t SockAddressCountByHost(TQJSock&, std::string_view Domain) { return GetAddressCountByHost(std::string(Domain)); }
// Which is handed on unchanged, without a range check on this side; SockAddressCountByHost gives
// the number of addresses for the same domain.
std::string SockIPAddressByHost(TQJSock&, std::string_view Domain, int32_t Which) {
  return GetIPAddressByHost(std::string(Domain), Which);
}
std::string SockHostByIPAddress(TQJSock&, std::string_view IP, int32_t Which) {
  return GetHostByIPAddress(First255(IP), Which);
}
std::string SockLocalHostName(TQJSock&) { return GetLocalHostName(); }

// Properties.
int32_t SockHandleRead(TQJSock& S) { return S.Sock().SocketHandle; }
// The descriptor of a socket the script made.  A wrapper's socket (the
// server's Session) belongs to the host, which closes the descriptor it
// accepted: a script may not put another one in its place.
void SockHandleWrite(TQJSock& S, int32_t V) {
  // Tested before the assignment, so a refused write leaves the host's descriptor in place.
  // Reading SocketHandle stays possible for such a socket.
  if (S.PreCreated()) throw EPropReadOnly("SocketHandle of a socket the script did not open cannot be set");
  // Replaces the stored descriptor without a call to Disconnect, so a script that still has a
  // connection open on this object should end it first.
  S.Sock().SocketHandle = V;
}
// The two mode properties go through the library's getter and setter calls, unlike SocketHandle,
// which is accessed directly.
bool SockUDPRead(TQJSock& S) { return S.Sock().IsUDPMode(); }
void SockUDPWrite(TQJSock& S, bool V) { S.Sock().SetIsUDPMode(V); }
bool SockKeepAliveRead(TQJSock& S) { return S.Sock().IsKeepAliveMode(); }
void SockKeepAliveWrite(TQJSock& S, bool V) { S.Sock().SetIsKeepAliveMode(V); }
// Peer and local address and port are read from the socket at each access and have nullptr as
// setter in the table below, so a script cannot assign to them.
std::string SockPeerIPRead(TQJSock& S) { return S.Sock().PeerIPAddress(); }
int32_t SockPeerPortRead(TQJSock& S) { return S.Sock().PeerPort(); }
std::string SockLocalIPRead(TQJSock& S) { return S.Sock().GetLocalIPAddr(); }
int32_t SockLocalPortRead(TQJSock& S) { return S.Sock().GetLocalPort(); }

}  // namespace

// One row per registered name: the header and its native.
#define VANTREL_TQJSOCK_METHODS(P, F)                                                                            \
  P("TQJSock.Init", SockInit)                                                                                    \
  F("TQJSock.Connect(Const Host:String;Const Port:Word):Boolean", Func<&SockConnect>)                            \
  F("TQJSock.ConnectTo(Const Host:String;Const Port:Word):Boolean", Func<&SockConnect>)                          \
  P("TQJSock.Disconnect", Proc<&SockDisconnect>)                                                                 \
  F("TQJSock.EnableEncryption(Const HandShakeMode:TQJHandShakeMode; Const SupportLevels:TQJCryptoLevels; "       \
    "Const Ciphers, CAList_PathFileName, PublicCert_PathFileName, PrivateCert_PathFileName, "                    \
    "PrivateCert_Password : AnsiString; Const PublicCertIsPEM, PrivateCertIsPEM:Boolean):Boolean;",              \
    Func<&SockEnableEncryption>)                                                                                 \
  P("TQJSock.DisableEncryption", Proc<&SockDisableEncryption>)                                                   \
  F("TQJSock.OpenSSLVersion:ShortString", Func<&SockOpenSSLVersion>)                                             \
  F("TQJSock.OpenSSLCompilerFlags:AnsiString", Func<&SockEmptyText>)                                             \
  F("TQJSock.OpenSSLBuiltOn:ShortString", Func<&SockOpenSSLBuiltOn>)                                             \
  F("TQJSock.OpenSSLPlatform:ShortString", Func<&SockOpenSSLPlatform>)                                           \
  F("TQJSock.OpenSSLDirectory:AnsiString", Func<&SockEmptyText>)                                                 \
  F("TQJSock.Write(Const S:String):Longint", Func<&SockWrite>)                                                   \
  F("TQJSock.WriteStr(Const S:String):Longint", Func<&SockWrite>)                                                \
  F("TQJSock.Writeln(Const S:String):Longint", Func<&SockWriteln>)                                               \
  F("TQJSock.WritelnResultCode(const ResultCode:Word;Const Msg:String):Longint", Func<&SockWriteResultCode>)     \
  F("TQJSock.WriteNull(Const S:String):Longint", Func<&SockWriteNull>)                                           \
  F("TQJSock.WriteWithSize(Const S:String):Longint", Func<&SockWriteWithSize>)                                   \
  F("TQJSock.Write16bit(const W:Word):Longint", Func<&SockWrite16>)                                              \
  F("TQJSock.Write32bit(const L:LongWord):Longint", Func<&SockWrite32>)                                          \
  F("TQJSock.Write64bit(const Q:QWord):Longint", Func<&SockWrite64>)                                             \
  F("TQJSock.ReadKey:Char", Func<&SockReadKey>)                                                                  \
  F("TQJSock.Read(const WantedBytes,TimeoutMS:Longint):String", Func<&SockRead>)                                 \
  F("TQJSock.ReadStr(const WantedBytes,TimeoutMS:Longint):String", Func<&SockRead>)                              \
  F("TQJSock.Readln(const TimeoutMS:Longint):String", Func<&SockReadln>)                                         \
  F("TQJSock.ReadNull(const TimeoutMS:Longint):String", Func<&SockReadNull>)                                     \
  F("TQJSock.ReadWithSize(const TimeoutMS:Longint):String", Func<&SockReadWithSize>)                             \
  F("TQJSock.Read16bit(const TimeoutMS:Longint):Word", Func<&SockRead16>)                                        \
  F("TQJSock.Read32bit(const TimeoutMS:Longint):LongWord", Func<&SockRead32>)                                    \
  F("TQJSock.Read64bit(const TimeoutMS:Longint):QWord", Func<&SockRead64>)                                       \
  F("TQJSock.PeekString:String", Func<&SockPeekString>)                                                          \
  F("TQJSock.PeekChar:Char", Func<&SockPeekChar>)                                                                \
  F("TQJSock.IsValidSocket:Boolean", Func<&SockIsValid>)                                                         \
  F("TQJSock.ValidSocket:Boolean", Func<&SockIsValid>)                                                           \
  F("TQJSock.IsConnected:Boolean", Func<&SockIsConnected>)                                                       \
  F("TQJSock.Connected:Boolean", Func<&SockIsConnected>)                                                         \
  F("TQJSock.IsReadable:Boolean", Func<&SockIsReadable>)                                                         \
  F("TQJSock.IsWriteable:Boolean", Func<&SockIsWriteable>)                                                       \
  F("TQJSock.Readable:Boolean", Func<&SockIsReadable>)                                                           \
  F("TQJSock.Writeable:Boolean", Func<&SockIsWriteable>)                                                         \
  F("TQJSock.CountWaiting:Longint", Func<&SockCountWaiting>)                                                     \
  P("TQJSock.SetNagle(Const TurnOn:Boolean)", Proc<&SockSetNagle>)                                               \
  P("TQJSock.SetBlocking(Const TurnOn:Boolean)", Proc<&SockSetBlocking>)                                         \
  F("TQJSock.ErrorMessage(Const ErrorCode:Longint):String", Func<&SockErrorMessage>)                             \
  F("TQJSock.LastCommandStatus:Longint", Func<&SockLastCommandStatus>)                                           \
  P("TQJSock.SendFile(Filename:String;UsePipes:Boolean=False)", Proc<&SockSendFile>)                             \
  P("TQJSock.SetASCIIMode", Proc<&SockSetASCII>)                                                                 \
  P("TQJSock.SetANSIMode", Proc<&SockSetANSI>)                                                                   \
  P("TQJSock.SetUTF8Mode", Proc<&SockSetUTF8>)                                                                   \
  F("TQJSock.GetAddressCountByIP(IP:String):Longint", Func<&SockAddressCountByIP>)                               \
  F("TQJSock.GetAddressCountByHost(Domain:String):Longint", Func<&SockAddressCountByHost>)                       \
  F("TQJSock.GetIPAddressByHost(Domain:String;Which:Longint):String", Func<&SockIPAddressByHost>)                \
  F("TQJSock.GetHostByIPAddress(IP:String;Which:Longint):String", Func<&SockHostByIPAddress>)                    \
  F("TQJSock.GetLocalHostName:String", Func<&SockLocalHostName>)

// Properties: name, registered type, getter, setter (or nullptr).
#define VANTREL_TQJSOCK_PROPERTIES(X)                                      \
  X("SocketHandle", "longint", &Func<&SockHandleRead>, &Proc<&SockHandleWrite>) \
  X("IsUDPMode", "boolean", &Func<&SockUDPRead>, &Proc<&SockUDPWrite>)          \
  X("IsKeepAliveMode", "boolean", &Func<&SockKeepAliveRead>, &Proc<&SockKeepAliveWrite>) \
  X("PeerIPAddress", "string", &Func<&SockPeerIPRead>, nullptr)                \
  X("PeerPort", "longint", &Func<&SockPeerPortRead>, nullptr)                  \
  X("LocalIPAddress", "string", &Func<&SockLocalIPRead>, nullptr)              \
  X("LocalPort", "longint", &Func<&SockLocalPortRead>, nullptr)

// Opens the class, declares the two enumerations and then adds methods, properties and Free. The
// enumerations must come before the methods because the EnableEncryption header names them.
TUnitRows TQJSockDeclarations() {
  TDeclarationList d("TQJSock");
  d.Class("TObject")
      .Type("TQJHandShakeMode", "(hsAsClient, hsAsServer)")
      .Type("TQJCryptoLevels", "(clSSLv2, clSSLv3, clSSLv2and3, clTLS, clTLSv1, clTLSv1_1, clTLSv1_2, clAllLevels)");
// The method table gives each native without an address sign, and the row macro adds it; this
// suits SockInit as well as the Func and Proc wrappers. The property table writes the sign itself,
// because a read-only property has nullptr in that place.
#define P_ROW(H, N) d.Proc(H, &N);
#define F_ROW(H, N) d.Func(H, &N);
  // Each P row becomes a procedure and each F row a function, so a native that returns a value has
  // to stand in an F row with its result type in the header.
  VANTREL_TQJSOCK_METHODS(P_ROW, F_ROW)
#undef P_ROW
#undef F_ROW
#define PROP_ROW(N, T, G, S) d.Property(N, T, G, S);
  VANTREL_TQJSOCK_PROPERTIES(PROP_ROW)
#undef PROP_ROW
  d.Proc("TQJSock.Free();", &SockFree);
  // Hands the collected rows over to the caller; d is not used after this.
  return d.Take();
}

// Builds the rows anew for each compiler it is called with, so no row list is shared between
// compilers.
void REGISTER_TQJSOCK(TZaroCompiler& C) { RegisterUnitRows(C, TQJSockDeclarations()); }

}  // namespace vantrel
