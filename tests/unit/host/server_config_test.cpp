// The server's configuration reader: listener settings, the listener count
// and the kill file's thread ids, as tables of INI texts.
#include <gtest/gtest.h>

#include <string>

#include "host/server_program.h"
#include "rtl/ini_file.h"

namespace vantrel {
namespace {

// Section and key names match in either case, but a switch is on just for the exact value "yes":
// "Yes", "YES" and "y" leave it off. Spaces around a value are dropped. PortText keeps what was
// written, while Port falls back to 2874 if that isn't a number, as with "abc". Listener 1 ignores
// the port given under [Listener2].
TEST(ServerConfig, ListenerSettings) {
  struct Case {
    const char* text;
    bool keepAlive, blocking, nagle;
    const char* onConnect;
    const char* ip;
    const char* portText;
    int32_t port;
  } cases[] = {
      {"[Listener1]\nKeepAlive=yes\nBlocking=yes\nNagle=yes\nOnConnect=a.p\nipaddr=127.0.0.1\nport=110\n", true, true,
       true, "a.p", "127.0.0.1", "110", 110},
      {"[Listener1]\nKeepAlive=Yes\nBlocking=YES\nNagle=y\n", false, false, false, "", "0.0.0.0", "2874", 2874},
      {"[LISTENER1]\nPORT=abc\nIPADDR=10.0.0.1\nonconnect = x \n", false, false, false, "x", "10.0.0.1", "abc", 2874},
      {"[Listener1]\nport=70000\n", false, false, false, "", "0.0.0.0", "70000", 70000},
      {"[Listener2]\nport=1\n", false, false, false, "", "0.0.0.0", "2874", 2874},
      {"", false, false, false, "", "0.0.0.0", "2874", 2874},
  };
  for (const Case& c : cases) {
    const TListenerSettings s = ReadListenerSettings(TIniFile::FromText(c.text), 1);
    EXPECT_EQ(s.KeepAlive, c.keepAlive) << c.text;
    EXPECT_EQ(s.Blocking, c.blocking) << c.text;
    EXPECT_EQ(s.Nagle, c.nagle) << c.text;
    EXPECT_EQ(s.OnConnect, c.onConnect) << c.text;
    EXPECT_EQ(s.IpAddr, c.ip) << c.text;
    EXPECT_EQ(s.PortText, c.portText) << c.text;
    EXPECT_EQ(s.Port, c.port) << c.text;
  }
}

// The count doesn't go below zero: -3, a text that isn't a number and a missing section all give
// 0.
TEST(ServerConfig, ListenerCount) {
  struct Case {
    const char* text;
    int count;
  } cases[] = {
      {"[Listeners]\nServers=2\n", 2}, {"[listeners]\nservers=3\n", 3}, {"[Listeners]\nServers=-3\n", 0},
      {"[Listeners]\nServers=x\n", 0}, {"", 0},
      // saved with a UTF-8 byte order mark (as some editors do), CR LF lines
      {"\xEF\xBB\xBF[Listeners]\r\nServers=1\r\n", 1},
  };
  for (const Case& c : cases) EXPECT_EQ(ReadListenerCount(TIniFile::FromText(c.text)), c.count) << c.text;
}

// The whole line must be digits that fit in 64 bits, so signs, inner spaces and an empty line are
// refused, while 0 is accepted.
TEST(ServerConfig, KillFileThreadIds) {
  struct Case {
    const char* line;
    bool ok;
    uint64_t tid;
  } cases[] = {
      {"12345", true, 12345}, {"0", true, 0}, {"", false, 0}, {"abc", false, 0}, {"-1", false, 0},
      {"12 3", false, 0}, {"+5", false, 0}, {"18446744073709551615999", false, 0},
  };
  for (const Case& c : cases) {
    uint64_t tid = 0;
    EXPECT_EQ(ParseThreadId(c.line, tid), c.ok) << c.line;
    // The value left in tid after a refusal isn't part of what is checked.
    if (c.ok) { EXPECT_EQ(tid, c.tid) << c.line; }
  }
}

TEST(ServerConfig, HelpText) {
  const std::string help = ShowServerHelp("/x/brelvox2");
  // rfind with position 0 can match at the very start alone, so this tests the beginning of the
  // text.
  EXPECT_EQ(help.rfind("Vantrel \"Brelvox\" v2.0.0 (LINUX,CPU64,X86_64,LITTLEENDIAN,BRELVOX,ASPELL,1200120)\n", 0), 0u);
  // The usage line shows the full path, while the configuration file is named after its last part:
  // /x/brelvox2 gives brelvox2.conf.
  EXPECT_NE(help.find("\n\nUsage: /x/brelvox2\n\nThe listener will check in the current director for brelvox2.conf, if\n"),
            std::string::npos);
  EXPECT_NE(help.find("OnConnect=/home/kemvar/smtpserver.p\n\n"), std::string::npos);
}

}  // namespace
}  // namespace vantrel
