// The declaration lists of the socket units (sockets, ansisockets, http,
// wvsgraphics) against the lists typed from the units' descriptions: every
// header exactly, in order, and the names that must share one native.
#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "units/ansisockets_unit.h"
#include "units/http_unit.h"
#include "units/sockets_unit.h"
#include "units/wvsgraphics_unit.h"
#include "declaration_rows.h"

namespace vantrel {
namespace {

using test::Rows;
using test::Texts;


// The native of the routine named Class.Name (the text before "(" or ":").
void* NativeOf(const TUnitRows& decls, const std::string& Name) {
  // The search runs in declaration order and stops at the first match, so if a routine name were
  // declared twice the earlier row would decide the result. The address is only compared by the
  // tests here; nothing is called through it.
  for (const TUnitRow& d : decls) {
    // Row texts hold no "procedure" or "function" keyword, so the head starts at the class name.
    // "TQJSock.Connect(Const Host..." is cut at the parenthesis and "TQJSock.ReadKey:Char" at the
    // colon. "TQJSock.Init" has neither, so find_first_of gives npos and substr keeps the whole
    // text.
    const std::string head = d.Text.substr(0, d.Text.find_first_of("(:"));
    // The kind test leaves class, type and constant rows out of the search. The name must match
    // exactly, including case.
    if ((d.Kind == EUnitRowKind::Procedure || d.Kind == EUnitRowKind::Function) && head == Name)
      return d.Address;
  }
  // A missing name is a non-fatal failure, so the caller goes on with a null address. Two missing
  // names of one group would compare equal as nulls, but each has already been reported here.
  ADD_FAILURE() << "no routine " << Name;
  return nullptr;
}

// Checks two rules at once: the names within a group have the same native, and no two groups have
// the same one. A group must hold at least one name, because g[0] is read without a check. A group
// of a single name is useful too: it states that this routine is not an alias of any other group.
void ExpectShared(const TUnitRows& decls, const std::vector<std::vector<std::string>>& groups) {
  std::map<void*, std::string> seen;
  for (const auto& g : groups) {
    void* first = NativeOf(decls, g[0]);
    for (const std::string& n : g) EXPECT_EQ(NativeOf(decls, n), first) << n << " and " << g[0];
    // emplace refuses a key that is already in the map, so second turns false when an earlier
    // group had the same address. In that case seen[first] still holds the earlier group's leading
    // name, which makes the message show both sides of the clash.
    EXPECT_TRUE(seen.emplace(first, g[0]).second) << g[0] << " shares a routine with " << seen[first];
  }
}

// Order, spelling and letter case all count here, so "Const" and "const" are different texts. A
// header changed in the unit has to be changed in the typed list as well.
TEST(NetDeclarations, Sockets) {
  const TUnitRows d = TQJSockDeclarations();
  // The text is written without its keyword, which is put in front where the list is built. Its
  // blanks around the colon and its closing semicolon are part of the expected header, although
  // most other rows have no semicolon.
  const std::string enc =
      "TQJSock.EnableEncryption(Const HandShakeMode:TQJHandShakeMode; Const SupportLevels:TQJCryptoLevels; Const "
      "Ciphers, CAList_PathFileName, PublicCert_PathFileName, PrivateCert_PathFileName, PrivateCert_Password : "
      "AnsiString; Const PublicCertIsPEM, PrivateCertIsPEM:Boolean):Boolean;";
  const Rows expected = {
      "class TQJSock(TObject)",
      "type TQJHandShakeMode=(hsAsClient, hsAsServer)",
      "type TQJCryptoLevels=(clSSLv2, clSSLv3, clSSLv2and3, clTLS, clTLSv1, clTLSv1_1, clTLSv1_2, clAllLevels)",
      "procedure TQJSock.Init",
      "function TQJSock.Connect(Const Host:String;Const Port:Word):Boolean",
      "function TQJSock.ConnectTo(Const Host:String;Const Port:Word):Boolean",
      "procedure TQJSock.Disconnect",
      "function " + enc,
      "procedure TQJSock.DisableEncryption",
      "function TQJSock.OpenSSLVersion:ShortString",
      "function TQJSock.OpenSSLCompilerFlags:AnsiString",
      "function TQJSock.OpenSSLBuiltOn:ShortString",
      "function TQJSock.OpenSSLPlatform:ShortString",
      "function TQJSock.OpenSSLDirectory:AnsiString",
      "function TQJSock.Write(Const S:String):Longint",
      "function TQJSock.WriteStr(Const S:String):Longint",
      "function TQJSock.Writeln(Const S:String):Longint",
      "function TQJSock.WritelnResultCode(const ResultCode:Word;Const Msg:String):Longint",
      "function TQJSock.WriteNull(Const S:String):Longint",
      "function TQJSock.WriteWithSize(Const S:String):Longint",
      "function TQJSock.Write16bit(const W:Word):Longint",
      "function TQJSock.Write32bit(const L:LongWord):Longint",
      "function TQJSock.Write64bit(const Q:QWord):Longint",
      "function TQJSock.ReadKey:Char",
      "function TQJSock.Read(const WantedBytes,TimeoutMS:Longint):String",
      "function TQJSock.ReadStr(const WantedBytes,TimeoutMS:Longint):String",
      "function TQJSock.Readln(const TimeoutMS:Longint):String",
      "function TQJSock.ReadNull(const TimeoutMS:Longint):String",
      "function TQJSock.ReadWithSize(const TimeoutMS:Longint):String",
      "function TQJSock.Read16bit(const TimeoutMS:Longint):Word",
      "function TQJSock.Read32bit(const TimeoutMS:Longint):LongWord",
      "function TQJSock.Read64bit(const TimeoutMS:Longint):QWord",
      "function TQJSock.PeekString:String",
      "function TQJSock.PeekChar:Char",
      "function TQJSock.IsValidSocket:Boolean",
      "function TQJSock.ValidSocket:Boolean",
      "function TQJSock.IsConnected:Boolean",
      "function TQJSock.Connected:Boolean",
      "function TQJSock.IsReadable:Boolean",
      "function TQJSock.IsWriteable:Boolean",
      "function TQJSock.Readable:Boolean",
      "function TQJSock.Writeable:Boolean",
      "function TQJSock.CountWaiting:Longint",
      "procedure TQJSock.SetNagle(Const TurnOn:Boolean)",
      "procedure TQJSock.SetBlocking(Const TurnOn:Boolean)",
      "function TQJSock.ErrorMessage(Const ErrorCode:Longint):String",
      "function TQJSock.LastCommandStatus:Longint",
      "procedure TQJSock.SendFile(Filename:String;UsePipes:Boolean=False)",
      "procedure TQJSock.SetASCIIMode",
      "procedure TQJSock.SetANSIMode",
      "procedure TQJSock.SetUTF8Mode",
      "function TQJSock.GetAddressCountByIP(IP:String):Longint",
      "function TQJSock.GetAddressCountByHost(Domain:String):Longint",
      "function TQJSock.GetIPAddressByHost(Domain:String;Which:Longint):String",
      "function TQJSock.GetHostByIPAddress(IP:String;Which:Longint):String",
      "function TQJSock.GetLocalHostName:String",
      "function TQJSock.getSocketHandle():longint",
      "procedure TQJSock.setSocketHandle(const Value:longint)",
      "function TQJSock.getIsUDPMode():boolean",
      "procedure TQJSock.setIsUDPMode(const Value:boolean)",
      "function TQJSock.getIsKeepAliveMode():boolean",
      "procedure TQJSock.setIsKeepAliveMode(const Value:boolean)",
      "function TQJSock.getPeerIPAddress():string",
      "function TQJSock.getPeerPort():longint",
      "function TQJSock.getLocalIPAddress():string",
      "function TQJSock.getLocalPort():longint",
      "procedure TQJSock.Free();",
  };
  EXPECT_EQ(Texts(d), expected);
  // This counts the typed list and not the unit, so it catches a row lost or doubled while editing
  // the test. The terms are the class row with two types, the 53 methods from Init to
  // GetLocalHostName, the accessors (3 * 2 + 4 = 10) and Free, 67 rows in all.
  EXPECT_EQ(expected.size(), 3u + 53u + 10u + 1u);  // 3 properties read and write, 4 read only
  // Seven pairs are two names for one routine. Writeln and ReadKey stand alone to make sure that
  // they are not bound to the natives of Write or Read, or of any other group listed.
  ExpectShared(d, {{"TQJSock.Connect", "TQJSock.ConnectTo"},
                   {"TQJSock.Write", "TQJSock.WriteStr"},
                   {"TQJSock.Read", "TQJSock.ReadStr"},
                   {"TQJSock.IsValidSocket", "TQJSock.ValidSocket"},
                   {"TQJSock.IsConnected", "TQJSock.Connected"},
                   {"TQJSock.IsReadable", "TQJSock.Readable"},
                   {"TQJSock.IsWriteable", "TQJSock.Writeable"},
                   {"TQJSock.Writeln"},
                   {"TQJSock.ReadKey"}});
}

// The constants come in two runs, 24 colour strings followed by 34 characters, and the indexes
// used at the end of the test depend on that order.
TEST(NetDeclarations, AnsiSocketsConstants) {
  Rows names;
  int strings = 0, chars = 0;
  for (const TUnitRow& k : AnsiBbsConstants()) {
    names.push_back(k.Name);
    if (k.Kind == EUnitRowKind::ConstString || k.Kind == EUnitRowKind::SharedString) {
      // Holds the two runs apart: once a character constant has been counted, any later string
      // constant fails.
      EXPECT_EQ(chars, 0) << "string constant " << k.Name << " after a character constant";
      ++strings;
    } else {
      // Anything that is neither of the two string kinds must be a character constant, so a row of
      // some further kind fails here instead of being counted unnoticed.
      EXPECT_EQ(k.Kind, EUnitRowKind::ConstChar) << k.Name;
      ++chars;
    }
    const std::string n = k.Name;
    // The comparison works in both directions: a name ending in BG must be a SharedString, and a
    // SharedString must end in BG. BlueBG therefore needs that kind and BlueFG must not have it.
    // The size test comes first so that the subtraction cannot wrap around on a very short name.
    EXPECT_EQ(k.Kind == EUnitRowKind::SharedString, n.size() > 2 && n.substr(n.size() - 2) == "BG") << n;
  }
  // Eight colours have a foreground and a background, which gives 16, and eight bright ones have a
  // foreground only, which makes 24.
  EXPECT_EQ(strings, 24);
  // The control codes 0 to 31 give 32 names, and two of them have a second name: BRK repeats ETX
  // and EOF repeats SUB.
  EXPECT_EQ(chars, 34);
  const Rows expected = {
      "BlackFG", "BlackBG", "BlueFG", "BlueBG", "GreenFG", "GreenBG", "CyanFG", "CyanBG",
      "RedFG", "RedBG", "MagentaFG", "MagentaBG", "BrownFG", "BrownBG", "LightGrayFG", "LightGrayBG",
      "DarkGrayFG", "LightBlueFG", "LightGreenFG", "LightCyanFG", "LightRedFG", "LightMagentaFG", "YellowFG", "WhiteFG",
      "NUL", "SOH", "STX", "ETX", "BRK", "EOT", "ENQ", "ACK", "BEL", "BS", "TAB", "LF", "VT", "FF", "CR", "SO", "SI",
      "DLE", "DC1", "DC2", "DC3", "DC4", "NAK", "SYN", "ETB", "CAN", "EM", "SUB", "EOF", "ESC", "FS", "GS", "RS", "US"};
  EXPECT_EQ(names, expected);
  const auto k = AnsiBbsConstants();
  // Samples of the sequences: 22 selects normal intensity and 30 a black foreground, 44 is a blue
  // background, and 1;37 is bold white. Index 3 is BlueBG because the first sixteen entries
  // alternate between foreground and background.
  EXPECT_EQ(k[0].Text, "\x1b[22;30m");
  EXPECT_EQ(k[3].Text, "\x1b[44m");
  EXPECT_EQ(k[23].Text, "\x1b[1;37m");
  // Characters start at index 24, so BRK, the fifth of them, is at 28. The two doubled names push
  // later entries back: US is at 24 + 33 = 57 although its code is 31.
  EXPECT_EQ(k[28].IntValue, 3);   // BRK
  EXPECT_EQ(k[52].IntValue, 26);  // EOF
  EXPECT_EQ(k[57].IntValue, 31);  // US
}

// All the names are checked in order, but only three full headers are, so a changed parameter list
// in another method would not show up in this test.
TEST(NetDeclarations, AnsiSocketsMethods) {
  const TUnitRows d = AnsiBbsDeclarations();
  Rows names;
  // Cuts each text as NativeOf does, but without looking at the row's kind, so a class or type row
  // in this list would appear among the names and fail the comparison.
  for (const TUnitRow& r : d) names.push_back(r.Text.substr(0, r.Text.find_first_of("(:")));
  const Rows expected = {
      "TQJSock.FlushSocket", "TQJSock.Ask", "TQJSock.Prompt", "TQJSock.ReadChar", "TQJSock.Keypressed",
      "TQJSock.AnsiInit", "TQJSock.AnsiHome", "TQJSock.AnsiClrScr", "TQJSock.CursorOn", "TQJSock.CursorOff",
      "TQJSock.ClrScr", "TQJSock.AnsiClrEOL", "TQJSock.ClrEOL", "TQJSock.InsLine", "TQJSock.DelLine",
      "TQJSock.AnsiWhereXY", "TQJSock.AnsiSaveXY", "TQJSock.AnsiRestoreXY", "TQJSock.AnsiUP", "TQJSock.AnsiDOWN",
      "TQJSock.AnsiLEFT", "TQJSock.AnsiRIGHT", "TQJSock.AnsiGotoXY", "TQJSock.GotoXY", "TQJSock.AnsiColor",
      "TQJSock.Color", "TQJSock.AnsiTextcolor", "TQJSock.Textcolor", "TQJSock.AnsiBackground", "TQJSock.Background",
      "TQJSock.AnsiBlink", "TQJSock.AnsiCursor", "TQJSock.AnsiPipeWrite", "TQJSock.AnsiPipeWriteAt",
      "TQJSock.PipeWrite", "TQJSock.PipeWriteln", "TQJSock.PipeWriteUTF8", "TQJSock.PipeWritelnUTF8",
      "TQJSock.PipeWriteAt", "TQJSock.ProcessRGB"};
  EXPECT_EQ(names, expected);
  const Rows headers = Texts(d);
  // Texts puts the keyword in front, so these lines also show whether a row is a function or a
  // procedure. The indexes follow the name list above: 1 is Ask, 3 is ReadChar and 33 is
  // AnsiPipeWriteAt.
  EXPECT_EQ(headers[1], "function TQJSock.Ask(Question,Mask:String;AllowBlank:Boolean;Timeout:Word):String");
  EXPECT_EQ(headers[3], "function TQJSock.ReadChar(Choices:TCharArray;Timeout:Word):Char");
  EXPECT_EQ(headers[33], "procedure TQJSock.AnsiPipeWriteAt(X,Y:Byte;S:String)");
  // Eight pairs share a native. PipeWriteln, PipeWriteUTF8, CursorOn and CursorOff are listed
  // alone because each must have a native that none of the other groups uses.
  ExpectShared(d, {{"TQJSock.AnsiClrScr", "TQJSock.ClrScr"},
                   {"TQJSock.AnsiClrEOL", "TQJSock.ClrEOL"},
                   {"TQJSock.AnsiGotoXY", "TQJSock.GotoXY"},
                   {"TQJSock.AnsiColor", "TQJSock.Color"},
                   {"TQJSock.AnsiTextcolor", "TQJSock.Textcolor"},
                   {"TQJSock.AnsiBackground", "TQJSock.Background"},
                   {"TQJSock.AnsiPipeWrite", "TQJSock.PipeWrite"},
                   {"TQJSock.AnsiPipeWriteAt", "TQJSock.PipeWriteAt"},
                   {"TQJSock.PipeWriteln"},
                   {"TQJSock.PipeWriteUTF8"},
                   {"TQJSock.CursorOn"},
                   {"TQJSock.CursorOff"}});
}

// The list is too long to compare in one piece, so it is sorted into plain routines, request
// getters and response getters. Each part is compared in order, and the total at the end accounts
// for the setters.
TEST(NetDeclarations, Http) {
  const Rows got = Texts(QuellinDeclarations());
  Rows routines, requestProps, responseProps;
  for (const std::string& r : got) {
    // rfind with position 0 can match only at the start, so it serves as a prefix test. The prefix
    // is 28 characters long, 29 for the response class, and substr removes it: "function
    // TQuellinRequest.getHost():String" becomes "Host():String". The lowercase get and set are
    // what separate accessors from methods such as SendFile.
    if (r.rfind("function TQuellinRequest.get", 0) == 0)
      requestProps.push_back(r.substr(28));
    else if (r.rfind("function TQuellinResponse.get", 0) == 0)
      responseProps.push_back(r.substr(29));
    else if (r.rfind("procedure TQuellinRequest.set", 0) == 0 || r.rfind("procedure TQuellinResponse.set", 0) == 0)
      continue;
    else
      routines.push_back(r);
  }
  const Rows expectedRoutines = {
      "class TQuellinFileIO(TObject)", "class TQuellinRequest(TObject)", "class TQuellinResponse(TObject)",
      "procedure TQuellinFileIO.Init()", "procedure TQuellinFileIO.Free()",
      "procedure TQuellinFileIO.GetFiles(DispFile:String;var Filenames:TStringlist)",
      "function TQuellinFileIO.ExtractFile(DispFile,Filename,Destination:String):Longint",
      "procedure TQuellinRequest.Init()", "procedure TQuellinRequest.Free()",
      "procedure TQuellinRequest.SaveToFile(Const Filename,Data:String)",
      "procedure TQuellinResponse.Init()", "procedure TQuellinResponse.Free()",
      "procedure TQuellinResponse.Writeln(Const S:String)", "procedure TQuellinResponse.Write(Const S:String)",
      "procedure TQuellinResponse.SendFile(Const Filename:String)",
      "procedure TQuellinResponse.SendContent(Const StrList:TStringList)",
      "procedure TQuellinResponse.DebugMessage(Const Str:String)",
      "procedure TQuellinResponse.DebugCode(Const Str:String)",
      "procedure TQuellinResponse.Redirect(Const URL:String)"};
  EXPECT_EQ(routines, expectedRoutines);

  Rows expectedRequest;
  for (const char* n :
       {"PostData", "ServerBanner", "ServerBuild", "ServerDescription", "ServerVersion", "Accept", "AcceptCharset",
        "AcceptDatetime", "AcceptEncoding", "AcceptLanguage", "Authorization", "AuthType", "Boundary", "CacheControl",
        "Connection", "ContentDisposition", "ContentEncoding", "ContentLength", "ContentMD5", "Cookie", "ContentType",
        "Date", "Digest", "DomainRoot", "Filename", "From", "FrontEndHTTPS", "Host", "HTTPS", "IfMatch",
        "IfModifiedSince", "IfNoneMatch", "IfNoneRange", "IfUnmodifiedSince", "MaxForwards", "Method", "Origin", "Path",
        "PeerIP", "PeerHost", "Port", "Pragma", "ProxyAuthorization", "ProxyConnection", "Protocol", "QueryString",
        "Range", "Referer", "RequestLine", "RequestTime", "ServerIP", "StatusLine", "URI", "Upgrade", "User",
        "UserAgent", "Via", "Warning", "OriginalXML"}) {
    // The copy into a std::string matters, because comparing the const char pointers with == would
    // compare addresses and not the text.
    const std::string name = n;
    // Properties are strings unless named here: ContentLength is a Longint and HTTPS a Boolean. A
    // new property of another type needs its own case in this chain.
    const char* type = name == "ContentLength" ? "Longint" : name == "HTTPS" ? "Boolean" : "String";
    expectedRequest.push_back(name + "():" + type);
  }
  // Guards the typed list, since the total at the end of the test uses 59 as a literal.
  EXPECT_EQ(expectedRequest.size(), 59u);
  EXPECT_EQ(requestProps, expectedRequest);

  Rows expectedResponse;
  for (const char* n :
       {"ContentBuffer", "Status", "StatusLine", "ContentType", "AccessControlAllowOrigin", "AcceptRanges", "Age",
        "Allow", "CacheControl", "Connection", "ContentDisposition", "ContentEncoding", "ContentLanguage",
        "ContentLocation", "ContentRange", "Expires", "KeepAlive", "LastModified", "Link", "P3P", "Pragma",
        "ProxyAuthenticate", "Refresh", "RetryAfter", "SetCookie", "StrictTransportSecurity", "Trailer", "Upgrade",
        "Vary", "Via", "Warning", "WWWAuthenticate", "XFrameOptions", "PublicKeyPins", "XXXSProtection",
        "ContentSecurityPolicy", "XPoweredBy", "XContentTypeOptions", "XUACompatible"}) {
    const std::string name = n;
    // Status and SetCookie are the two response properties that are not plain strings.
    const char* type = name == "Status" ? "Word" : name == "SetCookie" ? "TStringList" : "String";
    expectedResponse.push_back(name + "():" + type);
  }
  EXPECT_EQ(responseProps, expectedResponse);  // Location has no getter

  // Every request property and every response property but Location has its
  // setter right after its getter; Location's setter stands alone.
  bool location = false;
  // Looks at the neighbours of the lone setter. LastModified and Link are adjacent in the getter
  // list, so Location must sit exactly between the setter of the one and the getter of the other.
  for (size_t i = 0; i < got.size(); ++i) {
    if (got[i] == "procedure TQuellinResponse.setLocation(const Value:String)") {
      location = true;
      EXPECT_EQ(got[i - 1], "procedure TQuellinResponse.setLastModified(const Value:String)");
      EXPECT_EQ(got[i + 1], "function TQuellinResponse.getLink():String");
    }
  }
  // Without this flag the loop would pass silently if the setter were absent from the list.
  EXPECT_TRUE(location);
  // The setters skipped during the sorting are included here by number. The sum is 19 routines, 59
  // * 2 = 118 request accessors and 40 * 2 - 1 = 79 response accessors, 216 rows in all; the 1 is
  // the getter that Location lacks.
  EXPECT_EQ(got.size(), expectedRoutines.size() + 59 * 2 + 40 * 2 - 1);
}

TEST(NetDeclarations, WvsGraphics) {
  // The parentheses around the braced list are required: the preprocessor does not treat braces as
  // grouping, so the commas would otherwise split it into extra macro arguments. SmallInt and
  // Smallint are both expected just as written, as is the semicolon after Free().
  EXPECT_EQ(Texts(TGraphDeclarations()),
            (Rows{"const grOk:Longint=0", "class TGraphics(TObject)", "procedure TGraphics.Init(Request:TQuellinRequest)",
                  "function TGraphics.Result:SmallInt", "function TGraphics.ErrorMsg(EM:SmallInt):String",
                  "function TGraphics.getMaxX():Smallint", "function TGraphics.getMaxY():Smallint",
                  "function TGraphics.getMaxColor():Smallint", "procedure TGraphics.Close(Response:TQuellinResponse)",
                  "procedure TGraphics.Free();"}));
}

}  // namespace
}  // namespace vantrel
