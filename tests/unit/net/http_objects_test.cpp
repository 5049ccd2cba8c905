// The web response's serialised form over a loopback connection, its
// escapes and buffer operations, and the graphics session's parsing.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <functional>
#include <regex>
#include <sstream>
#include <string>

#include "net_test_util.h"
#include "net/http_objects.h"
#include "rtl/exceptions.h"

namespace vantrel {
namespace {

using test::TcpPair;

// Joins a response to one end of a loopback connection, with the test reading the other end in
// place of the front end. raw is declared before r, so r is destroyed first and does not outlive
// its session.
struct Flushed {
  TcpPair pair;
  TWKQJSock raw;
  TQuellinResponse r;
  Flushed() {
    raw.SocketHandle = pair.ours;
    r.SetSession(&raw);
  }
  // Everything the front end receives up to the closing zero byte.
  std::string Receive() {
    std::string got;
    // The text can arrive in pieces, so reading goes on until the last byte is zero or a read
    // brings nothing more.
    while (got.empty() || got.back() != '\0') {
      const std::string more = pair.Receive(1, 2000);
      if (more.empty()) break;
      got += more;
    }
    return got;
  }
};

std::string ReadFile(const std::string& path) {
  std::ifstream f(path, std::ios::binary);
  std::stringstream ss;
  ss << f.rdbuf();
  return ss.str();
}

// The body does not travel in the response: Flush stores it in a file in /tmp and sends the path.
// The name is 32 upper-case hexadecimal digits, and Flush leaves the file in place, so the test
// removes it.
TEST(QuellinFlush, PlainResponseWithContentFile) {
  Flushed f;
  f.r.ContentType = "text/html";
  f.r.Status = 200;
  f.r.Write("x");
  f.r.Flush();
  const std::string got = f.Receive();
  const std::regex shape(
      "<response>\r\n<ContentType>text/html</ContentType>\r\n<Status>200</Status>\r\n"
      "<Content>(/tmp/[0-9A-F]{32})</Content>\r\n</response>\\x00");
  std::smatch m;
  ASSERT_TRUE(std::regex_match(got, m, shape)) << got;
  const std::string path = m[1];
  EXPECT_EQ(ReadFile(path), "x");
  // lstat does not follow a symbolic link, so a link in place of a regular file would fail the
  // check.
  struct stat st{};
  ASSERT_EQ(::lstat(path.c_str(), &st), 0);
  EXPECT_TRUE(S_ISREG(st.st_mode));
  EXPECT_EQ(st.st_mode & 07777, 0640u);
  if (::geteuid() == 0) {
    EXPECT_EQ(st.st_uid, 48u);
    EXPECT_EQ(st.st_gid, 48u);
  }
  EXPECT_EQ(f.r.Content, "");
  EXPECT_FALSE(f.r.IsDirty);
  std::remove(path.c_str());
}

TEST(QuellinFlush, RedirectSendsCookiesAndTargetOnly) {
  Flushed f;
  f.r.Redirect("u");
  f.r.CookieList()->Add("a");
  f.r.CookieList()->Add("b");
  f.r.ContentType = "text/plain";
  f.r.Status = 302;
  f.r.XPoweredBy = "me";
  f.r.Flush();
  // The content type, status and XPoweredBy set above are left out once there is a redirect. The
  // zero byte is added as a separate string because a literal converted to std::string would end
  // at it.
  EXPECT_EQ(f.Receive(), std::string("<response>\r\n<SetCookie>a</SetCookie>\r\n<SetCookie>b</SetCookie>\r\n"
                                     "<Redirect>u</Redirect>\r\n</response>") +
                             std::string(1, '\0'));
  EXPECT_EQ(f.r.CookieList()->Count(), 0);
}

TEST(QuellinFlush, ElementOrderAndEscapes) {
  Flushed f;
  // Set first but sent last: the order of the elements does not follow the order of assignment.
  // Angle brackets and ampersands are escaped, so the closing tag inside ContentType stays text
  // and cannot add a Redirect element.
  f.r.XUACompatible = "last";
  f.r.AccessControlAllowOrigin = "first";
  f.r.StatusLine = "a<b&c";
  f.r.ContentType = "</ContentType><Redirect>evil</Redirect>";
  f.r.CookieList()->Add("k=v>");
  f.r.Status = 404;
  f.r.Flush();
  EXPECT_EQ(f.Receive(), std::string("<response>\r\n"
                                     "<AccessControlAllowOrigin>first</AccessControlAllowOrigin>\r\n"
                                     "<ContentType>&lt;/ContentType&gt;&lt;Redirect&gt;evil&lt;/Redirect&gt;"
                                     "</ContentType>\r\n"
                                     "<SetCookie>k=v&gt;</SetCookie>\r\n"
                                     "<Status>404</Status>\r\n"
                                     "<StatusLine>a&lt;b&amp;c</StatusLine>\r\n"
                                     "<XUACompatible>last</XUACompatible>\r\n"
                                     "</response>") +
                             std::string(1, '\0'));
}

// Flush sends nothing both without a session and with an unconnected one; the content stays in the
// buffer and IsDirty stays set.
TEST(QuellinFlush, NotConnectedSendsNothingAndKeepsTheBuffer) {
  TQuellinResponse r;
  r.Write("keep");
  r.Flush();  // no connection at all
  EXPECT_EQ(r.Content, "keep");
  TWKQJSock closed;
  r.SetSession(&closed);
  r.Flush();
  EXPECT_EQ(r.Content, "keep");
  EXPECT_TRUE(r.IsDirty);
}

TEST(QuellinResponse, BufferOperations) {
  const std::string missing = ::testing::TempDir() + "no_such_quellin_file";
  TStringList lines;
  lines.Add("l1");
  lines.Add("l2");
  // Writeln ends a line with CR LF, SendContent with LF alone. DebugMessage writes the less-than
  // sign as \x3C so that the text cannot close the script element, and DebugCode escapes
  // greater-than signs so that it cannot close the HTML comment. A missing file leaves a note in
  // the content.
  struct Case {
    const char* name;
    std::function<void(TQuellinResponse&)> op;
    std::string content;
  } cases[] = {
      {"writeln then write", [](TQuellinResponse& r) { r.Writeln("a"); r.Write("b"); }, "a\r\nb"},
      {"missing file", [&](TQuellinResponse& r) { r.SendFile(missing); },
       "<!-- File not found \"" + missing + "\"-->"},
      {"content", [&](TQuellinResponse& r) { r.SendContent(lines); }, "l1\nl2\n"},
      {"debug message", [](TQuellinResponse& r) { r.DebugMessage("hi"); }, "<script>alert(\"hi\");</script>"},
      {"debug message escaped", [](TQuellinResponse& r) { r.DebugMessage("a\"</script>\\\r\n\x01"); },
       "<script>alert(\"a\\\"\\x3C/script>\\\\\\r\\n\\x01\");</script>"},
      {"debug code", [](TQuellinResponse& r) { r.DebugCode("c"); }, "<!--c-->"},
      {"debug code escaped", [](TQuellinResponse& r) { r.DebugCode("--><b>"); }, "<!----&gt;<b&gt;-->"},
  };
  for (const Case& c : cases) {
    TQuellinResponse r;
    c.op(r);
    EXPECT_EQ(r.Content, c.content) << c.name;
    EXPECT_TRUE(r.IsDirty) << c.name;
  }
  // A readable file is appended whole.
  const std::string file = ::testing::TempDir() + std::to_string(getpid()) + "_quellin_send.bin";
  // 10000 bytes with a zero among them: handling the file as a C string would cut the content at
  // 4096.
  std::string big(10000, 'q');
  big[4096] = '\0';
  std::ofstream(file, std::ios::binary) << big;
  TQuellinResponse r;
  r.SendFile(file);
  EXPECT_EQ(r.Content, big);
  std::remove(file.c_str());
}

TEST(QuellinResponse, CookieListIsCopiedNotAdopted) {
  auto* mine = new TStringList;
  mine->Add("c=1");
  mine->Add("d=2");
  auto* r = new TQuellinResponse;
  r->AssignCookies(mine);
  EXPECT_EQ(r->CookieList()->Count(), 2);
  EXPECT_NE(r->CookieList(), mine);
  delete mine;
  EXPECT_EQ(r->CookieList()->Get(1), "d=2");
  // A null list empties the response's own list; CookieList still gives a usable object.
  r->AssignCookies(nullptr);
  EXPECT_EQ(r->CookieList()->Count(), 0);
  // A script that frees the response's own list makes no second release.
  delete r->CookieList();
  delete r;
}

// The response's list freed by a script, and a new list made at its
// address since (here in the same memory): the response makes itself a new
// list and neither fills nor frees the script's.
TEST(QuellinResponse, ACookieListFreedByTheScriptIsNotTakenBack) {
  auto* r = new TQuellinResponse;
  TStringList* own = r->CookieList();
  // Ends the object but keeps its memory, so the new list gets the same address and comparing
  // pointers cannot tell the two apart.
  own->~TStringList();
  auto* other = new (own) TStringList;
  other->Add("the script's");
  r->CookieList()->Add("a=1");
  EXPECT_NE(r->CookieList(), other);
  EXPECT_EQ(r->CookieList()->Count(), 1);
  delete r;
  ASSERT_TRUE(TObject::IsLive(other));
  EXPECT_EQ(other->Count(), 1);
  delete other;
}

TEST(QuellinRequest, SaveToFileAndProtocol) {
  const std::string file = ::testing::TempDir() + std::to_string(getpid()) + "_quellin_request.txt";
  TQuellinRequest::SaveToFile(file, "abc");
  EXPECT_EQ(ReadFile(file), "abc");
  TQuellinRequest::SaveToFile(file, "");
  EXPECT_EQ(ReadFile(file), "");
  std::remove(file.c_str());
  EXPECT_THROW(TQuellinRequest::SaveToFile(::testing::TempDir() + "no/such/dir/f", "x"), EInOutError);
  TQuellinRequest q;
  // The search is for upper-case HTTPS anywhere in the text, so xHTTPSx counts and https does not.
  for (const auto& [protocol, https] : {std::pair{"HTTPS/1.1", true}, {"https", false}, {"", false}, {"xHTTPSx", true}}) {
    q.Protocol = protocol;
    EXPECT_EQ(q.ProtocolIsHTTPS(), https) << protocol;
  }
}

TEST(GraphSession, PostedData) {
  // Fields are divided by a bar; the fourth and fifth are the maximum X and Y, and what follows
  // the sixth goes to Initialize. A missing field, a word, or a number outside -32768 to 32767
  // leaves the defaults of 640 and 480: 32768 and -32769 are each one step too far.
  struct Case {
    std::string posted;
    int maxX, maxY;
    std::string rest;
  } cases[] = {
      {"s1|0|0|800|600|c1", 800, 600, ""},
      {"s1|0|0", 640, 480, ""},
      {"s1|0|0|800|600|c1|more|fields", 800, 600, "more|fields"},
      {"s1|0|0|99999|abc|c1", 640, 480, ""},
      {"s1|0|0|-32768|32767|c1", -32768, 32767, ""},
      {"s1|0|0|32768|-32769|c1", 640, 480, ""},
      {"", 640, 480, ""},
  };
  for (const Case& c : cases) {
    TQuellinRequest q;
    q.PostData = c.posted;
    TGraph g(q);
    EXPECT_EQ(g.MaxX(), c.maxX) << c.posted;
    EXPECT_EQ(g.MaxY(), c.maxY) << c.posted;
    EXPECT_EQ(g.Initialize, c.rest) << c.posted;
    EXPECT_EQ(g.ErrorCode, 0);
  }
}

}  // namespace
}  // namespace vantrel
