// The unit http: TQuellinFileIO, TQuellinRequest (59 properties) and
// TQuellinResponse (40 properties).  The property accessors are generated
// from the rows below; nothing here reaches Flush or SetSession.
#include "net/http_objects.h"
#include "units/http_unit.h"

namespace vantrel {

namespace {

// Request properties in their registered order: S a text, L ContentLength,
// H HTTPS.
#define VANTREL_REQUEST_PROPERTIES(S, L, H)                                                                 \
  S(PostData) S(ServerBanner) S(ServerBuild) S(ServerDescription) S(ServerVersion) S(Accept)              \
  S(AcceptCharset) S(AcceptDatetime) S(AcceptEncoding) S(AcceptLanguage) S(Authorization) S(AuthType)     \
  S(Boundary) S(CacheControl) S(Connection) S(ContentDisposition) S(ContentEncoding) L(ContentLength)     \
  S(ContentMD5) S(Cookie) S(ContentType) S(Date) S(Digest) S(DomainRoot) S(Filename) S(From)              \
  S(FrontEndHTTPS) S(Host) H(HTTPS) S(IfMatch) S(IfModifiedSince) S(IfNoneMatch) S(IfNoneRange)           \
  S(IfUnmodifiedSince) S(MaxForwards) S(Method) S(Origin) S(Path) S(PeerIP) S(PeerHost) S(Port) S(Pragma) \
  S(ProxyAuthorization) S(ProxyConnection) S(Protocol) S(QueryString) S(Range) S(Referer) S(RequestLine)  \
  S(RequestTime) S(ServerIP) S(StatusLine) S(URI) S(Upgrade) S(User) S(UserAgent) S(Via) S(Warning)       \
  S(OriginalXML)

// Response properties in their registered order: S a text, B the content
// buffer, W the status, O Location (write only), C the cookie list.
#define VANTREL_RESPONSE_PROPERTIES(S, B, W, O, C)                                                          \
  B(ContentBuffer) W(Status) S(StatusLine) S(ContentType) S(AccessControlAllowOrigin) S(AcceptRanges)     \
  S(Age) S(Allow) S(CacheControl) S(Connection) S(ContentDisposition) S(ContentEncoding)                  \
  S(ContentLanguage) S(ContentLocation) S(ContentRange) S(Expires) S(KeepAlive) S(LastModified)           \
  O(Location) S(Link) S(P3P) S(Pragma) S(ProxyAuthenticate) S(Refresh) S(RetryAfter) C(SetCookie)         \
  S(StrictTransportSecurity) S(Trailer) S(Upgrade) S(Vary) S(Via) S(Warning) S(WWWAuthenticate)           \
  S(XFrameOptions) S(PublicKeyPins) S(XXXSProtection) S(ContentSecurityPolicy) S(XPoweredBy)              \
  S(XContentTypeOptions) S(XUACompatible)

// The member pointer M is a template argument, so each text property gets a plain function of its
// own with no lookup by name at run time. The view points at the object's field and must not be
// kept past the next assignment to it or the end of the object.
template <auto M, class T>
std::string_view GetText(T& O) {
  return O.*M;
}
// The counterpart of GetText: the new text replaces the whole field, with no parsing or checking
// on the way.
template <auto M, class T>
void SetText(T& O, std::string_view V) {
  (O.*M).assign(V);
}

int32_t RequestContentLength(TQuellinRequest& R) { return R.ContentLength; }
void RequestSetContentLength(TQuellinRequest& R, int32_t V) { R.ContentLength = V; }
// Reading goes through ProtocolIsHTTPS() and not straight to the HTTPS field that RequestSetHTTPS
// stores, so a change to how the answer is formed belongs in that method.
bool RequestHTTPS(TQuellinRequest& R) { return R.ProtocolIsHTTPS(); }
void RequestSetHTTPS(TQuellinRequest& R, bool V) { R.HTTPS = V; }

// Scripts know this text as ContentBuffer while the member is called Content. The plain text rows
// use one name for both, so this property needs its own pair of accessors.
std::string_view ResponseContent(TQuellinResponse& R) { return R.Content; }
void ResponseSetContent(TQuellinResponse& R, std::string_view V) { R.Content.assign(V); }
uint16_t ResponseStatus(TQuellinResponse& R) { return R.Status; }
void ResponseSetStatus(TQuellinResponse& R, uint16_t V) { R.Status = V; }
// Serves both the Redirect method and the write-only Location property, so assigning Location does
// the same as calling Redirect.
void ResponseRedirect(TQuellinResponse& R, std::string_view V) { R.Redirect(V); }
TStringList* ResponseCookies(TQuellinResponse& R) { return R.CookieList(); }
// The list arrives as a pointer and is handed on untested, so AssignCookies decides what a null
// list means.
void ResponseSetCookies(TQuellinResponse& R, TStrings* L) { R.AssignCookies(L); }

// Init works on the raw argument array, not through the Proc wrapper, because there is no object
// yet to pass as the first parameter; InitHandle receives the new one.
void FileIOInit(PParamArray P) { InitHandle(P, new TQuellinFileIO); }
// GetFiles(DispFile; var Filenames): empties the list the variable holds.
void FileIOGetFiles(PParamArray P) {
  (void)SelfOf<TQuellinFileIO>(P);
  // P[0] is the object and P[1] is DispFile, so the list sits at index 2. When no list is there,
  // nothing happens.
  if (TStrings* l = OptionalArg<TStrings>(P, 2)) l->Clear();
}
int32_t FileIOExtractFile(TQuellinFileIO&, std::string_view, std::string_view, std::string_view) { return -1; }

void RequestInit(PParamArray P) { InitHandle(P, new TQuellinRequest); }
// The object parameter is unnamed because SaveToFile is a static member: only Data is passed on to
// it, and no field of the request takes part. The parameter must stay, since the binding passes
// the object first.
void RequestSaveToFile(TQuellinRequest&, std::string_view FileName, std::string_view Data) {
  TQuellinRequest::SaveToFile(std::string(FileName), Data);
}

void ResponseInit(PParamArray P) { InitHandle(P, new TQuellinResponse); }
void ResponseWriteln(TQuellinResponse& R, std::string_view S) { R.Writeln(S); }
void ResponseWrite(TQuellinResponse& R, std::string_view S) { R.Write(S); }
void ResponseSendFile(TQuellinResponse& R, std::string_view F) { R.SendFile(std::string(F)); }
// Takes the list by reference, unlike ResponseSetCookies, so there is no null case to handle here.
void ResponseSendContent(TQuellinResponse& R, TStrings& L) { R.SendContent(L); }
void ResponseDebugMessage(TQuellinResponse& R, std::string_view S) { R.DebugMessage(S); }
void ResponseDebugCode(TQuellinResponse& R, std::string_view S) { R.DebugCode(S); }

// One function serves all three classes, as FreeHandle is given only the argument array and no
// class type.
void ObjectFree(PParamArray P) { FreeHandle(P); }

}  // namespace

TUnitRows QuellinDeclarations() {
  TUnitRows rows;
  // Moves the rows out of a finished list and adds them at the end, so the order of the append
  // calls is the order of registration. A list is not used again after its Take.
  auto append = [&rows](TDeclarationList& d) {
    for (TUnitRow& r : d.Take()) rows.push_back(std::move(r));
  };
  {
    // All three class rows go in ahead of any method or property row, so each class is declared
    // before the first row that belongs to it. The block ends the life of these lists, and the
    // same names are used below for fresh ones.
    TDeclarationList io("TQuellinFileIO"), rq("TQuellinRequest"), rs("TQuellinResponse");
    io.Class("TObject");
    rq.Class("TObject");
    rs.Class("TObject");
    append(io);
    append(rq);
    append(rs);
  }
  // No Class call follows here, because the class row is already in rows; the same holds for rq
  // and rs below.
  TDeclarationList io("TQuellinFileIO");
  io.Proc("TQuellinFileIO.Init()", &FileIOInit)
      .Proc("TQuellinFileIO.Free()", &ObjectFree)
      .Proc("TQuellinFileIO.GetFiles(DispFile:String;var Filenames:TStringlist)", &FileIOGetFiles)
      .Func("TQuellinFileIO.ExtractFile(DispFile,Filename,Destination:String):Longint", &Func<&FileIOExtractFile>);
  append(io);

  TDeclarationList rq("TQuellinRequest");
  rq.Proc("TQuellinRequest.Init()", &RequestInit)
      .Proc("TQuellinRequest.Free()", &ObjectFree)
      .Proc("TQuellinRequest.SaveToFile(Const Filename,Data:String)", &Proc<&RequestSaveToFile>);
// N serves as both the script's property name and the C++ member: S(Host) registers "Host" and
// binds &TQuellinRequest::Host. Renaming a member therefore means renaming the property scripts
// use, or giving it a row kind of its own.
#define REQ_S(N)                                                                                  \
  rq.Property(#N, "String", &Func<&GetText<&TQuellinRequest::N, TQuellinRequest>>,               \
              &Proc<&SetText<&TQuellinRequest::N, TQuellinRequest>>);
// Here N supplies only the script name; the accessors are fixed. A second L entry in the list
// would read and write ContentLength as well, and H works the same way with HTTPS.
#define REQ_L(N) rq.Property(#N, "Longint", &Func<&RequestContentLength>, &Proc<&RequestSetContentLength>);
#define REQ_H(N) rq.Property(#N, "Boolean", &Func<&RequestHTTPS>, &Proc<&RequestSetHTTPS>);
  // Expands the list into one Property call per entry, in list order. The macros are matched to S,
  // L and H by position, so the arguments must keep this order.
  VANTREL_REQUEST_PROPERTIES(REQ_S, REQ_L, REQ_H)
#undef REQ_S
#undef REQ_L
#undef REQ_H
  append(rq);

  TDeclarationList rs("TQuellinResponse");
  rs.Proc("TQuellinResponse.Init()", &ResponseInit)
      .Proc("TQuellinResponse.Free()", &ObjectFree)
      .Proc("TQuellinResponse.Writeln(Const S:String)", &Proc<&ResponseWriteln>)
      .Proc("TQuellinResponse.Write(Const S:String)", &Proc<&ResponseWrite>)
      .Proc("TQuellinResponse.SendFile(Const Filename:String)", &Proc<&ResponseSendFile>)
      .Proc("TQuellinResponse.SendContent(Const StrList:TStringList)", &Proc<&ResponseSendContent>)
      .Proc("TQuellinResponse.DebugMessage(Const Str:String)", &Proc<&ResponseDebugMessage>)
      .Proc("TQuellinResponse.DebugCode(Const Str:String)", &Proc<&ResponseDebugCode>)
      .Proc("TQuellinResponse.Redirect(Const URL:String)", &Proc<&ResponseRedirect>);
#define RES_S(N)                                                                                  \
  rs.Property(#N, "String", &Func<&GetText<&TQuellinResponse::N, TQuellinResponse>>,             \
              &Proc<&SetText<&TQuellinResponse::N, TQuellinResponse>>);
#define RES_B(N) rs.Property(#N, "String", &Func<&ResponseContent>, &Proc<&ResponseSetContent>);
#define RES_W(N) rs.Property(#N, "Word", &Func<&ResponseStatus>, &Proc<&ResponseSetStatus>);
// The null getter is what makes the property write-only.
#define RES_O(N) rs.Property(#N, "String", nullptr, &Proc<&ResponseRedirect>);
// The getter returns a TStringList while the setter accepts any TStrings, so a script reads the
// narrower type that the row names.
#define RES_C(N) rs.Property(#N, "TStringList", &Func<&ResponseCookies>, &Proc<&ResponseSetCookies>);
  // Five row kinds are matched by position to S, B, W, O and C; swapping two would bind properties
  // to the wrong accessors.
  VANTREL_RESPONSE_PROPERTIES(RES_S, RES_B, RES_W, RES_O, RES_C)
#undef RES_S
#undef RES_B
#undef RES_W
#undef RES_O
#undef RES_C
  append(rs);
  return rows;
}

// The rows are built anew on each call and not kept in a static table.
void REGISTER_QUELLIN(TZaroCompiler& C) { RegisterUnitRows(C, QuellinDeclarations()); }

}  // namespace vantrel
