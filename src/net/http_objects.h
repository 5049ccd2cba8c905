// The web request and response objects of the http unit and the file
// helper, plus the small graphics session of wvsgraphics.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "net/socket.h"
#include "rtl/object.h"
#include "rtl/string_list.h"

namespace vantrel {

// The request's text values, in the order scripts see them.
#define VANTREL_QUELLIN_REQUEST_TEXTS(X)                                                                    \
  X(PostData) X(ServerBanner) X(ServerBuild) X(ServerDescription) X(ServerVersion) X(Accept)              \
  X(AcceptCharset) X(AcceptDatetime) X(AcceptEncoding) X(AcceptLanguage) X(Authorization) X(AuthType)     \
  X(Boundary) X(CacheControl) X(Connection) X(ContentDisposition) X(ContentEncoding) X(ContentMD5)        \
  X(Cookie) X(ContentType) X(Date) X(Digest) X(DomainRoot) X(Filename) X(From) X(FrontEndHTTPS) X(Host)   \
  X(IfMatch) X(IfModifiedSince) X(IfNoneMatch) X(IfNoneRange) X(IfUnmodifiedSince) X(MaxForwards)         \
  X(Method) X(Origin) X(Path) X(PeerIP) X(PeerHost) X(Port) X(Pragma) X(ProxyAuthorization)               \
  X(ProxyConnection) X(Protocol) X(QueryString) X(Range) X(Referer) X(RequestLine) X(RequestTime)         \
  X(ServerIP) X(StatusLine) X(URI) X(Upgrade) X(User) X(UserAgent) X(Via) X(Warning) X(OriginalXML)

class TQuellinRequest : public TObject {
  VANTREL_RTL_CLASS(TQuellinRequest, TObject)
 public:
#define VANTREL_FIELD(N) std::string N;
  VANTREL_QUELLIN_REQUEST_TEXTS(VANTREL_FIELD)
#undef VANTREL_FIELD
  int32_t ContentLength = 0;
  bool HTTPS = false;  // stored; the script's reader looks at Protocol
  TWKQJSock* Session = nullptr;

  // True when Protocol contains "HTTPS" (case counts).
  bool ProtocolIsHTTPS() const { return Protocol.find("HTTPS") != std::string::npos; }
  void SetSession(TWKQJSock* S) { Session = S; }
  // Creates or truncates FileName and writes Data; EInOutError on failure.
  static void SaveToFile(const std::string& FileName, std::string_view Data);
};

// The response's header values in the order of the element list of Flush
// (before and after the cookies and the status).
#define VANTREL_QUELLIN_HEADERS_BEFORE(X)                                                                  \
  X(AccessControlAllowOrigin) X(AcceptRanges) X(Age) X(Allow) X(CacheControl) X(Connection)               \
  X(ContentDisposition) X(ContentEncoding) X(ContentLanguage) X(ContentLocation) X(ContentRange)          \
  X(ContentType) X(Expires) X(KeepAlive) X(LastModified) X(Link) X(P3P) X(Pragma) X(ProxyAuthenticate)    \
  X(Refresh) X(RetryAfter)
#define VANTREL_QUELLIN_HEADERS_AFTER(X)                                                                   \
  X(StatusLine) X(StrictTransportSecurity) X(Trailer) X(Upgrade) X(Vary) X(Via) X(Warning)                \
  X(WWWAuthenticate) X(XFrameOptions) X(PublicKeyPins) X(XXXSProtection) X(ContentSecurityPolicy)         \
  X(XContentTypeOptions) X(XPoweredBy) X(XUACompatible)

class TQuellinResponse : public TObject {
  VANTREL_RTL_CLASS(TQuellinResponse, TObject)
 public:
  TQuellinResponse();
  ~TQuellinResponse() override;

#define VANTREL_FIELD(N) std::string N;
  VANTREL_QUELLIN_HEADERS_BEFORE(VANTREL_FIELD)
  VANTREL_QUELLIN_HEADERS_AFTER(VANTREL_FIELD)
#undef VANTREL_FIELD
  uint16_t Status = 0;
  std::string Content;
  std::string Cookie;  // kept, never sent
  std::string RedirectTarget;
  bool IsDirty = false;

  void Writeln(std::string_view S);
  void Write(std::string_view S);
  // Appends the file's bytes, or a comment naming a missing or unreadable file.
  void SendFile(const std::string& FileName);
  void SendContent(const TStrings& Lines);
  // Text as a JavaScript string inside an alert; as an HTML comment.
  void DebugMessage(std::string_view Msg);
  void DebugCode(std::string_view Msg);
  void Redirect(std::string_view URL);

  // The response's own cookie list (scripts add to it).
  TStringList* CookieList();
  // Copies the entries of Lines (nil: none) into the own list.
  void AssignCookies(const TStrings* Lines);

  void SetSession(TWKQJSock* S) { FSession = S; }
  // Sends the serialised response over the attached connection; nothing
  // without one or when it is not connected.
  void Flush();
  // Where Flush puts content files ("/tmp/" by default) and who owns them.
  std::string ContentFolder = "/tmp/";
  uint32_t ContentOwner = 48;
  uint32_t ContentGroup = 48;

 private:
  bool HoldsCookieList() const;

  TStringList* FSetCookie;
  uint64_t FSetCookieBirth;  // FSetCookie's birth number
  TWKQJSock* FSession = nullptr;
};

class TQuellinFileIO : public TObject {
  VANTREL_RTL_CLASS(TQuellinFileIO, TObject)
};

// &, < and > as entities (the element values of Flush).
std::string EscapeElementValue(std::string_view S);
// The text as the inside of a double-quoted JavaScript string.
std::string EscapeScriptString(std::string_view S);

class TGraph : public TObject {
  VANTREL_RTL_CLASS(TGraph, TObject)
 public:
  // Splits the request's posted data: session, left, top, width, height,
  // canvas; the rest stays in Initialize.
  explicit TGraph(const TQuellinRequest& Request);
  std::string Internal_Buffer;
  std::string Initialize;
  int16_t ErrorCode = 0;
  std::string FSessionID, FLeft, FTop, FWidth, FHeight, FCanvasID;

  // The width and height as Smallints; 640 and 480 for a text that is no
  // number or a number outside -32768..32767.
  int16_t MaxX() const;
  int16_t MaxY() const;
};

}  // namespace vantrel
