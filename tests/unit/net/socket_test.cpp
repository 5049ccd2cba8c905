/*
 * Checks TWKQJSock and the free functions for names and error texts against real kernel sockets on
 * loopback and on Unix paths. No test starts a thread: a client can connect before the server
 * calls Accept, because the kernel completes the handshake from the listen queue. Results are read
 * both from the object (status code, handle, peer fields) and from the kernel. Where an outcome
 * would depend on the machine, a RecordingPlatform installed by a ScopedPlatform records or fakes
 * the calls. That seam is shared by all sockets, so a test declares the recorder first, then the
 * scope, then its sockets, and they are destroyed in the reverse order.
 */
#include "net/socket.h"

#include <gtest/gtest.h>
#include <netinet/tcp.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/un.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "net_test_util.h"

namespace vantrel {
namespace {

using test::ElapsedMs;
using test::TcpPair;

// Asks the kernel rather than the object, so a flag the class merely remembers cannot pass for an
// option that was really set. A failed getsockopt leaves v at 0, which fails the callers here, as
// they all expect a non-zero value.
int SockOptInt(int fd, int level, int name) {
  int v = 0;
  socklen_t len = sizeof v;
  ::getsockopt(fd, level, name, &v, &len);
  return v;
}

// Pins the values a caller gets without setting anything. Later tests lean on them: the UDP test
// sets only a port and relies on the default address 127.0.0.1.
TEST(SocketObject, DefaultsAfterCreate) {
  TWKQJSock s;
  EXPECT_EQ(s.SocketHandle, -1);
  EXPECT_EQ(s.LastCommandStatus(), 0);
  EXPECT_EQ(s.TooManyCharacters(), 20480);
  EXPECT_EQ(s.SendChunkSize(), 8192);
  // The flag and the chunk size start out independent: bsfzero goes with 8192 here, while choosing
  // bsfzero after another size gives 0, as SendChunkSizes shows.
  EXPECT_EQ(s.OutputBufferSize(), bsfzero);
  EXPECT_EQ(s.PeerPortAsString(), "0");
  EXPECT_EQ(s.PeerIPAddress(), "");
  EXPECT_FALSE(s.IsUDPMode());
  EXPECT_FALSE(s.IsKeepAliveMode());
  EXPECT_FALSE(s.UsingOpenSSL());
  EXPECT_FALSE(s.LastReadTimeout());
  TWKQJSocketInfo info;
  TWKQJSock::SocketVersion(&info);
  EXPECT_EQ(info.Major_Version, 2);
  EXPECT_EQ(info.Minor_Version, 0);
  EXPECT_EQ(info.Highest_Major_Version, 2);
  EXPECT_EQ(info.Highest_Minor_Version, 0);
  EXPECT_EQ(info.Description, "Linux Socket Layer 2.0");
  EXPECT_EQ(info.SystemStatus, "Ready");
  EXPECT_EQ(info.MaxSockets, 32768);
  EXPECT_EQ(info.MaxUDPDatagramSize, 8192);
  TWKQJNewConnect c;
  EXPECT_EQ(c.Port, 0);
  EXPECT_TRUE(c.UseNAGLE);
  EXPECT_TRUE(c.UseTCP());
  EXPECT_FALSE(c.UseUDP() || c.UseRDP() || c.UseIPX() || c.UseSPX() || c.UseICMP());
  EXPECT_TRUE(c.UseBLOCKING);
  EXPECT_EQ(c.ipADDRESS, "127.0.0.1");
  EXPECT_EQ(c.ConnectTimeoutUSEC, 8000000u);
  TWKQJNewListen l;
  EXPECT_EQ(l.AcceptQueue, 128);
  EXPECT_TRUE(l.UseNAGLE);
  EXPECT_TRUE(l.UseTCP());
  EXPECT_FALSE(l.WantsBlocking);
}

// Setting one protocol flag clears the others, and clearing the active one selects nothing in its
// place. A request with no protocol must then be refused by both Connect and Listen.
TEST(SocketObject, ExclusiveProtocolFlags) {
  TWKQJNewConnect c;
  c.SetUseUDP(true);
  EXPECT_FALSE(c.UseTCP());
  EXPECT_TRUE(c.UseUDP());
  // Clearing UDP does not bring TCP back, so c now names no protocol at all, and the Connect below
  // has to fail without leaving a descriptor open.
  c.SetUseUDP(false);
  EXPECT_FALSE(c.UseUDP() || c.UseRDP() || c.UseIPX() || c.UseSPX() || c.UseTCP() || c.UseICMP());
  const int before = test::OpenDescriptorCount();
  TWKQJSock s;
  EXPECT_FALSE(s.Connect(c));
  EXPECT_EQ(s.SocketHandle, -1);
  EXPECT_EQ(test::OpenDescriptorCount(), before);
  TWKQJNewConnect t;
  t.SetUseICMP(false);  // False on a False flag changes only that flag
  t.SetUseTCP(true);    // already True: nothing else changes
  EXPECT_TRUE(t.UseTCP());
  t.SetUseSPX(true);
  EXPECT_TRUE(t.UseSPX());
  EXPECT_FALSE(t.UseTCP());
  TWKQJNewListen l;
  l.SetUseUDP(true);
  EXPECT_FALSE(l.UseTCP());
  l.SetUseUDP(false);
  EXPECT_FALSE(l.UseUDP() || l.UseRDP() || l.UseIPX() || l.UseSPX() || l.UseTCP());
  TWKQJSock s2;
  EXPECT_FALSE(s2.Listen(l));
  // 92 is the "Protocol not available" row of the status table.
  EXPECT_EQ(s2.LastCommandStatus(), 92);
}

TEST(SocketObject, SendChunkSizes) {
  struct Case {
    TWKQJBlockSizeFlags flag;
    int32_t size;
  } cases[] = {{bsfrealsmall, 128}, {bsfsmall, 256}, {bsfnormal, 2048},
               {bsfbigger, 4096},   {bsfbiggest, 8192}, {bsfhuge, 8192}};
  for (const Case& c : cases) {
    TWKQJSock s;
    s.SetOutputBufferSize(c.flag);
    EXPECT_EQ(s.SendChunkSize(), c.size) << c.flag;
  }
  // The effect of bsfzero depends on what was set before. On a fresh object the flag is already
  // bsfzero and the size stays 8192; coming from bsfsmall it is a real change and the size becomes
  // 0.
  TWKQJSock z;
  z.SetOutputBufferSize(bsfzero);
  EXPECT_EQ(z.SendChunkSize(), 8192);
  z.SetOutputBufferSize(bsfsmall);
  z.SetOutputBufferSize(bsfzero);
  EXPECT_EQ(z.SendChunkSize(), 0);

  // Destruction runs backwards from here: the socket closes first, then the pair, then the seam is
  // reset, and the recorder goes last. Moving rec below scope or s would leave the seam pointing
  // at a dead object while it can still be called.
  test::RecordingPlatform rec;
  test::ScopedPlatform scope(&rec);
  TcpPair pair;
  TWKQJSock s;
  // TcpPair closes only its peer end, so the descriptor in ours is left to the TWKQJSock from here
  // on.
  s.SocketHandle = pair.ours;
  s.SetOutputBufferSize(bsfsmall);
  const std::string data(1000, 'k');
  EXPECT_EQ(s.Write(data), 1000);
  // 1000 bytes in chunks of 256 make three full sends, 768 bytes, and a last one of 232.
  EXPECT_EQ(rec.sends, (std::vector<size_t>{256, 256, 256, 232}));
  // Reading all 1000 bytes also empties the peer's queue, so the second Receive below sees only
  // the second Write.
  EXPECT_EQ(pair.Receive(1000), data);
  // A chunk size of 0 sends the rest in one call.
  rec.sends.clear();
  s.SetOutputBufferSize(bsfzero);
  EXPECT_EQ(s.Write(data), 1000);
  EXPECT_EQ(rec.sends, (std::vector<size_t>{1000}));
  EXPECT_EQ(pair.Receive(1000), data);
}

// Each block has its own socket, so a status or handle left by one case cannot reach the next.
TEST(SocketConnect, Cases) {
  {
    TWKQJSock s;
    EXPECT_FALSE(s.ConnectTo("", 80));
    EXPECT_EQ(s.LastCommandStatus(), 14);
    EXPECT_EQ(s.SocketHandle, -1);
  }
  {
    // The port stays bound but never listens, so no other process can take it during the test. The
    // refusal is reported as 110, not as 111.
    test::ClosedPort closed;
    TWKQJSock s;
    EXPECT_FALSE(s.ConnectTo("127.0.0.1", closed.Port()));
    EXPECT_EQ(s.LastCommandStatus(), 110);
    EXPECT_EQ(s.SocketHandle, -1);
  }
  {
    test::RawListener l;
    TWKQJSock s;
    EXPECT_TRUE(s.ConnectTo("127.000.000.001", l.Port()));
    EXPECT_EQ(s.PeerIPAddress(), "127.0.0.1");
    EXPECT_EQ(s.PeerPort(), l.Port());
    EXPECT_EQ(s.PeerPortAsString(), std::to_string(l.Port()));
    EXPECT_EQ(SockOptInt(s.SocketHandle, SOL_SOCKET, SO_KEEPALIVE), 1);
    EXPECT_TRUE(s.IsKeepAliveMode());
    EXPECT_NE(SockOptInt(s.SocketHandle, IPPROTO_TCP, TCP_NODELAY), 0);
    // Linux doubles the size passed to setsockopt for its own bookkeeping and returns the doubled
    // figure, so a request for 8192 reads back as 16384.
    EXPECT_EQ(SockOptInt(s.SocketHandle, SOL_SOCKET, SO_SNDBUF), 2 * 8192);
    EXPECT_EQ(SockOptInt(s.SocketHandle, SOL_SOCKET, SO_RCVBUF), 2 * 8192);
  }
  {
    test::RecordingPlatform rec;
    // With the names list left empty the faked resolver finds nothing, so the result does not
    // depend on the machine's DNS.
    rec.fake_names = true;
    test::ScopedPlatform scope(&rec);
    TWKQJSock s;
    EXPECT_FALSE(s.ConnectTo("no-such-host.invalid", 80));
    EXPECT_EQ(s.LastCommandStatus(), 14);
    EXPECT_FALSE(s.ConnectTo("nohost", 80));
  }
}

TEST(SocketConnect, UnsupportedProtocolsLeaveNoDescriptor) {
  // The count includes the directory entries "." and ".." and the descriptor used for the listing
  // itself. These are the same in both counts, so only the comparison has a meaning, not the
  // number.
  const int before = test::OpenDescriptorCount();
  for (int which = 0; which < 3; ++which) {
    TWKQJNewConnect c;
    if (which == 0) c.SetUseRDP(true);
    if (which == 1) c.SetUseIPX(true);
    if (which == 2) c.SetUseSPX(true);
    TWKQJSock s;
    EXPECT_FALSE(s.Connect(c)) << which;
    EXPECT_EQ(s.SocketHandle, -1);
  }
  EXPECT_EQ(test::OpenDescriptorCount(), before);
}

// The receiver is a plain kernel socket, so the test sees the datagram as it was sent. One recv
// returning 4 shows that "ping" went out whole and with no line end added.
TEST(SocketConnect, UdpWriteIsOneDatagram) {
  const int rx = ::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  ASSERT_EQ(::bind(rx, reinterpret_cast<sockaddr*>(&a), sizeof a), 0);
  // The bind above asked for port 0, so the port the kernel chose has to be read back before the
  // client can be aimed at it.
  socklen_t len = sizeof a;
  ::getsockname(rx, reinterpret_cast<sockaddr*>(&a), &len);
  TWKQJNewConnect c;
  c.SetUseUDP(true);
  c.Port = ntohs(a.sin_port);
  TWKQJSock s;
  ASSERT_TRUE(s.Connect(c));
  EXPECT_TRUE(s.IsUDPMode());
  EXPECT_FALSE(s.IsKeepAliveMode());
  EXPECT_EQ(s.Write("ping"), 4);
  pollfd p{rx, POLLIN, 0};
  // Waiting first keeps the recv below from blocking for good if no datagram arrives.
  ASSERT_EQ(::poll(&p, 1, 2000), 1);
  char buf[16];
  EXPECT_EQ(::recv(rx, buf, sizeof buf, 0), 4);
  EXPECT_EQ(std::string(buf, 4), "ping");
  ::close(rx);
}

// A private folder for one test, removed with everything in it when the object dies. Declare it
// before the sockets that use its paths, so that it is destroyed after them.
class TempFolder {
 public:
  TempFolder() {
    // mkdtemp writes the chosen name over the X characters, so this must be a writable array and
    // not a pointer to a literal. The string member keeps a copy after the array is gone.
    char tmpl[] = "/tmp/vantrel_net_XXXXXX";
    path_ = ::mkdtemp(tmpl);
  }
  ~TempFolder() { std::filesystem::remove_all(path_); }
  std::string File(const char* name) const { return path_ + "/" + name; }

 private:
  std::string path_;
};

// A bind address or peer address that is a file path selects a Unix domain socket. The path alone
// decides who meets whom: the server is given port 7 and the client port 9, and they still
// connect.
TEST(SocketUnixDomain, ListenConnectAndStaleFiles) {
  TempFolder dir;
  const std::string path = dir.File("sock");
  TWKQJSock server;
  server.SetBindTo(path);
  TWKQJNewListen l;
  l.Port = 7;
  ASSERT_TRUE(server.Listen(l));
  struct stat st {};
  ASSERT_EQ(::lstat(path.c_str(), &st), 0);
  EXPECT_TRUE(S_ISSOCK(st.st_mode));
  // On Linux, connecting needs write permission on the socket file, so the mode decides which
  // users can reach the server. The bits left by bind would depend on the umask.
  EXPECT_EQ(st.st_mode & 0777, 0666u);
  TWKQJNewConnect c;
  c.ipADDRESS = path;
  c.Port = 9;
  TWKQJSock client;
  ASSERT_TRUE(client.Connect(c));
  EXPECT_EQ(client.PeerIPAddress(), path);
  // The port is only the number the caller supplied, handed back as it was; it is not the server's
  // 7.
  EXPECT_EQ(client.PeerPort(), 9);
  TWKQJSock session;
  ASSERT_TRUE(server.Accept(&session));
  // Nine characters and a two-character line end make 11. ReadLn returns the text without the line
  // end.
  EXPECT_EQ(client.WriteLn("over unix"), 11);
  EXPECT_EQ(session.ReadLn(2000), "over unix");
  // A second Listen on the path replaces the stale socket file.
  server.CloseNow();
  TWKQJSock again;
  again.SetBindTo(path);
  EXPECT_TRUE(again.Listen(l));
  // A regular file at the path stays untouched.
  const std::string file = dir.File("plain");
  // The temporary stream is destroyed at the end of this statement, so the text is on file before
  // Listen looks at the path.
  std::ofstream(file) << "keep me";
  TWKQJSock refused;
  refused.SetBindTo(file);
  EXPECT_FALSE(refused.Listen(l));
  // The same status as for a TCP port already in use, in the test below.
  EXPECT_EQ(refused.LastCommandStatus(), 13);
  std::ifstream in(file);
  std::string content;
  std::getline(in, content);
  EXPECT_EQ(content, "keep me");
}

// Covers a taken port, a loopback listener, the wildcard address and UDP.
TEST(SocketListen, Cases) {
  test::RawListener busy;
  {
    TWKQJSock s;
    s.SetBindTo("127.0.0.1");
    TWKQJNewListen l;
    // Linux does not let a second socket bind a port that is in the listening state, even with
    // SO_REUSEADDR, which Listen sets. The failure is therefore certain and is reported as 13.
    l.Port = busy.Port();
    EXPECT_FALSE(s.Listen(l));
    EXPECT_EQ(s.LastCommandStatus(), 13);
    EXPECT_EQ(s.SocketHandle, -1);
  }
  {
    TWKQJSock s;
    s.SetBindTo("127.0.0.1");
    TWKQJNewListen l;
    ASSERT_TRUE(s.Listen(l));
    sockaddr_in a{};
    socklen_t len = sizeof a;
    ::getsockname(s.SocketHandle, reinterpret_cast<sockaddr*>(&a), &len);
    EXPECT_EQ(a.sin_addr.s_addr, htonl(INADDR_LOOPBACK));
    EXPECT_EQ(SockOptInt(s.SocketHandle, SOL_SOCKET, SO_REUSEADDR), 1);
    EXPECT_EQ(SockOptInt(s.SocketHandle, SOL_SOCKET, SO_KEEPALIVE), 1);
    EXPECT_TRUE(s.IsKeepAliveMode());
    EXPECT_FALSE(l.Connectionless);
    EXPECT_EQ(s.GetLocalPort(), ntohs(a.sin_port));
  }
  for (const char* any : {"", "0.0.0.0"}) {
    test::RecordingPlatform rec;
    rec.bind_to_loopback = true;
    test::ScopedPlatform scope(&rec);
    TWKQJSock s;
    s.SetBindTo(any);
    TWKQJNewListen l;
    EXPECT_TRUE(s.Listen(l));
    ASSERT_EQ(rec.bound.size(), 1u);
    EXPECT_EQ(rec.bound[0], "0.0.0.0") << any;
  }
  {
    TWKQJSock s;
    s.SetBindTo("127.0.0.1");
    TWKQJNewListen l;
    l.SetUseUDP(true);
    ASSERT_TRUE(s.Listen(l));
    EXPECT_TRUE(l.Connectionless);
    EXPECT_TRUE(s.IsUDPMode());
    EXPECT_FALSE(s.IsKeepAliveMode());
  }
}

// Accept with nothing pending waits a short while and returns false instead of blocking. With a
// connection pending it fills the session object with the new handle and the peer's address.
TEST(SocketAccept, PendingAndNot) {
  TWKQJSock server;
  server.SetBindTo("127.0.0.1");
  TWKQJNewListen l;
  ASSERT_TRUE(server.Listen(l));
  TWKQJSock session;
  const auto t0 = std::chrono::steady_clock::now();
  EXPECT_FALSE(server.Accept(&session));
  EXPECT_GE(ElapsedMs(t0), 25);
  EXPECT_FALSE(server.Accept(nullptr));
  TWKQJSock client;
  ASSERT_TRUE(client.ConnectTo("127.0.0.1", static_cast<uint16_t>(server.GetLocalPort())));
  ASSERT_TRUE(server.Accept(&session));
  EXPECT_EQ(server.LastCommandStatus(), 0);
  EXPECT_EQ(session.PeerIPAddress(), "127.0.0.1");
  EXPECT_EQ(session.PeerPort(), client.GetLocalPort());
  // Both ends on loopback: the local address stays loopback.
  EXPECT_EQ(session.GetLocalIPAddr(), "127.0.0.1");
  EXPECT_EQ(session.GetLocalPort(), server.GetLocalPort());
  TWKQJSock closed;
  EXPECT_EQ(closed.GetLocalIPAddr(), "");
  EXPECT_EQ(closed.GetLocalPort(), 0);
  EXPECT_NE(SockOptInt(session.SocketHandle, IPPROTO_TCP, TCP_NODELAY), 0);
  EXPECT_EQ(SockOptInt(session.SocketHandle, SOL_SOCKET, SO_KEEPALIVE), 1);
  // A UDP listener reports a waiting datagram and leaves it unread.
  TWKQJSock udp;
  udp.SetBindTo("127.0.0.1");
  TWKQJNewListen ul;
  ul.SetUseUDP(true);
  ASSERT_TRUE(udp.Listen(ul));
  TWKQJSock sender;
  // The mode has to be set before ConnectTo, which takes no protocol argument and would otherwise
  // make a TCP connection.
  sender.SetIsUDPMode(true);
  ASSERT_TRUE(sender.ConnectTo("127.0.0.1", static_cast<uint16_t>(udp.GetLocalPort())));
  EXPECT_EQ(sender.Write("ping"), 4);
  TWKQJSock unused;
  bool ready = false;
  // No sleep is needed, since an Accept that finds nothing does its own waiting. At the 25 ms or
  // more measured above, 50 tries last over a second.
  for (int i = 0; i < 50 && !ready; ++i) ready = udp.Accept(&unused);
  EXPECT_TRUE(ready);
  // All 4 bytes of "ping" are still queued, so Accept only looked at the datagram.
  EXPECT_EQ(udp.GetCountWaiting(), 4);
}

// Follows one connection through data, silence and the peer's close. The order matters, as each
// step depends on what the one before left in the queue.
TEST(SocketState, AfterThePeerCloses) {
  TcpPair pair;
  TWKQJSock s;
  s.SocketHandle = pair.ours;
  EXPECT_TRUE(s.IsWriteable());
  EXPECT_FALSE(s.IsReadable());
  pair.Send("xyz");
  // Delivery over loopback is not instant for the reader, so without this wait the checks for 3
  // queued bytes could run too early.
  test::AwaitQueued(pair.ours, 3);
  EXPECT_TRUE(s.IsReadable());
  EXPECT_EQ(s.GetCountWaiting(), 3);
  EXPECT_TRUE(s.WaitForData(200));
  // A length of -1 takes everything queued. The queue is then empty, so the next WaitForData has
  // to run into its timeout.
  EXPECT_EQ(s.ReadStr(-1), "xyz");
  const auto t0 = std::chrono::steady_clock::now();
  EXPECT_FALSE(s.WaitForData(200));
  EXPECT_GE(ElapsedMs(t0), 190);
  pair.ClosePeer();
  EXPECT_TRUE(s.IsConnected());  // nothing has noticed yet
  // This call finds the end of the stream, closes the socket and sets the handle to -1. It reports
  // the drop once: with no handle left, the second call below returns false.
  EXPECT_TRUE(s.DroppedConnection());
  EXPECT_EQ(s.SocketHandle, -1);
  EXPECT_FALSE(s.IsConnected());
  EXPECT_FALSE(s.DroppedConnection());
}

// The peer's close makes the descriptor readable with no data behind it. Unlike a plain timeout,
// which leaves the handle open in the test above, this ends the connection and resets the handle.
TEST(SocketState, WaitForDataOnAClosedPeerClosesAtOnce) {
  TcpPair pair;
  TWKQJSock s;
  s.SocketHandle = pair.ours;
  pair.ClosePeer();
  EXPECT_FALSE(s.WaitForData(5000));
  EXPECT_EQ(s.SocketHandle, -1);
}

TEST(SocketState, LingerOfTheTwoCloses) {
  test::RecordingPlatform rec;
  test::ScopedPlatform scope(&rec);
  {
    TcpPair pair;
    TWKQJSock s;
    s.SocketHandle = pair.ours;
    s.CloseGracefully();
    EXPECT_EQ(s.SocketHandle, -1);
  }
  {
    TcpPair pair;
    TWKQJSock s;
    s.SocketHandle = pair.ours;
    s.CloseNow();
    EXPECT_EQ(s.SocketHandle, -1);
  }
  // Pairs are (on, seconds). With 1 and 8, close may wait up to 8 seconds for unsent data; with 0
  // the seconds are ignored and close returns without waiting. Exactly two entries also means that
  // destroying the already closed sockets set no further linger option.
  EXPECT_EQ(rec.linger_settings, (std::vector<std::pair<int, int>>{{1, 8}, {0, 8}}));
}

// The free function and the static method must give the same text for each code. The texts are
// compared to the letter, so a changed wording has to be changed here too.
TEST(SocketStatusTexts, EveryRow) {
  struct Row {
    int32_t code;
    const char* text;
  } rows[] = {
      {1, "Host not found"},
      {2, "Non-authoritative host not found"},
      {3, "Non-recoverable error"},
      {4, "Interrupted system call"},
      {9, "Bad file number"},
      {13, "Permission denied"},
      {14, "Bad address"},
      {22, "Invalid argument"},
      {24, "Too many open files"},
      {35, "Operation would block"},
      {36, "File name too long"},
      {39, "Directory not empty"},
      {40, "Too many levels of symbolic links"},
      {66, "Too many levels of remote in path"},
      {87, "Too many users"},
      {88, "Socket operation on non-socket"},
      {89, "Destination address required"},
      {90, "Message too long"},
      {91, "Protocol wrong type for socket"},
      {92, "Protocol not available"},
      {93, "Protocol not supported"},
      {94, "Socket type not supported"},
      {95, "Operation not supported on socket"},
      {96, "Protocol family not supported"},
      {97, "Address family not supported by protocol family"},
      {98, "Address already in use"},
      {99, "Can't assign requested address"},
      {100, "Network is down"},
      {101, "Network is unreachable"},
      {102, "Network dropped connection on reset"},
      {103, "Software caused connection abort"},
      {104, "Connection reset by peer"},
      {105, "No buffer space available"},
      {106, "Socket is already connected"},
      {107, "Socket is not connected"},
      {108, "Can't send after socket shutdown"},
      {109, "Too many references can't splice"},
      {110, "Connection timed out"},
      {111, "Connection refused"},
      {112, "Host is down"},
      {113, "No route to host"},
      {114, "Operation already in progress"},
      {115, "Operation now in progress"},
      {116, "Stale NFS file handle"},
      {122, "Disk quota exceeded"},
      {1000, "Too many processes"},
      {1001, "Network sub-system is unusable"},
      {1002, "WSOCK32.DLL DLL cannot support this application"},
      {1003, "WSOCK32.DLL not initialized"},
  };
  // Adding or removing a row means changing this number as well.
  EXPECT_EQ(sizeof rows / sizeof rows[0], 49u);
  for (const Row& r : rows) {
    EXPECT_EQ(GetSocketErrorDescription(r.code), r.text) << r.code;
    EXPECT_EQ(TWKQJSock::GetErrorDesc(r.code), r.text) << r.code;
  }
  // Codes without a row get a text with the number in it, grouped by thousands: 12345 becomes
  // 12,345. Code 5 shows that gaps between listed codes count as unknown too.
  struct Unknown {
    int32_t code;
    const char* text;
  } unknown[] = {{0, "Unknown Socket Error (0)"},
                 {12345, "Unknown Socket Error (12,345)"},
                 {-9, "Unknown Socket Error (-9)"},
                 {5, "Unknown Socket Error (5)"}};
  for (const Unknown& u : unknown) EXPECT_EQ(GetSocketErrorDescription(u.code), u.text);
  TWKQJSock s;
  EXPECT_EQ(s.GetErrorStr(), "Unknown Socket Error (0)");
  // The failed call leaves status 14, which GetErrorStr turns into its text.
  s.ConnectTo("", 1);
  EXPECT_EQ(s.GetErrorStr(), "Bad address");
}

// The first name of 127.0.0.1 in the hosts file.
std::string HostsFileName() {
  std::ifstream hosts("/etc/hosts");
  std::string line;
  while (std::getline(hosts, line)) {
    // Without a '#', find returns npos and substr keeps the whole line. Blank lines and lines with
    // an address but no name fail the extraction below and are passed over.
    std::istringstream words(line.substr(0, line.find('#')));
    std::string address, name;
    if (words >> address >> name && address == "127.0.0.1") return name;
  }
  return std::string();
}

// The first part runs on the real resolver, before the recorder is installed; the rest uses faked
// names and interfaces. Address indexes count from 1, and an index of 0 or beyond the last address
// gives an empty string.
TEST(SocketNames, LoopbackAndSeams) {
  EXPECT_EQ(GetIPAddressByHost("127.0.0.1", 1), "127.0.0.1");
  EXPECT_EQ(GetIPAddressByHost("127.0.0.1", 2), "");
  EXPECT_EQ(GetIPAddressByHost("127.0.0.1", 0), "");
  EXPECT_EQ(GetAddressCountByHost("127.0.0.1"), 1);
  const std::string name = HostsFileName();
  if (!name.empty()) {
    EXPECT_EQ(GetHostByIPAddress("127.0.0.1", 1), name);
  }
  EXPECT_EQ(GetHostByIPAddress("127.0.0.1", 0), "");

  test::RecordingPlatform rec;
  rec.fake_names = true;
  rec.fake_interfaces = true;
  rec.names = {{"localhost", {test::Ip("127.0.0.1")}}, {"two.example", {test::Ip("10.0.0.1"), test::Ip("10.0.0.2")}}};
  test::ScopedPlatform scope(&rec);
  // A bare name the resolver knows as given never reaches the interface scan.
  rec.interfaces = {{"lo", "127.0.0.1"}, {"eth5", "192.0.2.7"}};
  EXPECT_EQ(GetIPAddressByHost("localhost", 1), "127.0.0.1");
  EXPECT_EQ(GetIPAddressByHost("two.example", 2), "10.0.0.2");
  // The name is known and has two addresses, so index 3 gives nothing, although the faked
  // interface list still holds an address.
  EXPECT_EQ(GetIPAddressByHost("two.example", 3), "");
  EXPECT_EQ(GetAddressCountByHost("two.example"), 2);
  // The scan: the first entry that is not loopback, then eth0, then what
  // the scan left.
  EXPECT_EQ(GetIPAddressByHost("unknown", 1), "192.0.2.7");
  rec.interfaces = {{"lo", "127.0.0.1"}};
  rec.eth0 = "198.51.100.3";
  EXPECT_EQ(GetIPAddressByHost("unknown", 1), "198.51.100.3");
  rec.eth0 = "";
  EXPECT_EQ(GetIPAddressByHost("unknown", 1), "127.0.0.1");
  rec.interfaces.clear();
  EXPECT_EQ(GetIPAddressByHost("unknown", 1), "");
  EXPECT_EQ(GetIPAddressByHost("unknown.example", 1), "");
  EXPECT_FALSE(GetLocalHostName().empty());
}

TEST(SocketStatistics, CountsAndCommands) {
  TcpPair pair;
  TWKQJSock s;
  s.SocketHandle = pair.ours;
  // Sets the counters to zero and starts the time that the rates are measured over.
  s.RestartCharactersPerSecondTimer();
  EXPECT_EQ(s.Write(std::string(100, 'w')), 100);
  // Far less than a second has passed, yet the rate equals the 100 bytes written: a very short
  // interval must not blow the figure up.
  EXPECT_EQ(s.CharactersPerSecondWritten(), 100);
  EXPECT_EQ(s.CharactersPerSecondWrittenBytes(), 100u);
  s.RestartCharactersPerSecondTimer();
  EXPECT_EQ(s.CharactersPerSecondWrittenBytes(), 0u);
  EXPECT_EQ(s.CharactersPerSecondReceivedBytes(), 0u);

  // The result is the index of the matching command, regardless of case, or -1. On a match params
  // gets the rest of the line, otherwise the whole line. With "A" listed twice the later index, 1,
  // is returned.
  struct Case {
    const char* line;
    std::vector<std::string> commands;
    int32_t want;
    const char* params;
  } cases[] = {
      {"user bob\r\n", {"USER", "PASS"}, 0, "bob"},
      {"quit now\r\n", {"USER", "PASS"}, -1, "quit now"},
      {"\r\n", {"USER", "PASS"}, -1, ""},
      {"a x\r\n", {"A", "A"}, 1, "x"},
  };
  for (const Case& c : cases) {
    pair.Send(c.line);
    // The starting value shows that params is overwritten in every case, even with an empty string
    // for an empty line.
    std::string params = "old";
    EXPECT_EQ(s.GetSessionCommand(c.commands, params), c.want) << c.line;
    EXPECT_EQ(params, c.params) << c.line;
  }
}

// Descriptors above 1024 are waited on with poll, never a select set.
TEST(SocketLargeDescriptors, EverythingWorksAbove1024) {
  rlimit lim{};
  ::getrlimit(RLIMIT_NOFILE, &lim);
  // The 1100 duplicates below need room, and so do the sockets and whatever the process already
  // holds.
  if (lim.rlim_max < 1200) GTEST_SKIP() << "hard descriptor limit below 1200";
  // Copied before the soft limit is raised, so the last call can restore it. Raising the soft
  // limit up to the hard one needs no privilege.
  const rlimit old = lim;
  lim.rlim_cur = lim.rlim_max;
  ::setrlimit(RLIMIT_NOFILE, &lim);
  std::vector<int> extra;
  // Each dup takes the lowest free number, so after 1100 of them the next socket lands above 1024,
  // the size of a select set.
  for (int i = 0; i < 1100; ++i) extra.push_back(::dup(0));
  {
    // The block closes the three sockets before the extra descriptors go and the old limit
    // returns.
    TWKQJSock server;
    server.SetBindTo("127.0.0.1");
    TWKQJNewListen l;
    ASSERT_TRUE(server.Listen(l));
    EXPECT_GT(server.SocketHandle, 1024);
    TWKQJSock client, session;
    ASSERT_TRUE(client.ConnectTo("127.0.0.1", static_cast<uint16_t>(server.GetLocalPort())));
    ASSERT_TRUE(server.Accept(&session));
    EXPECT_TRUE(session.IsWriteable());
    EXPECT_FALSE(session.IsReadable());
    client.WriteLn("high");
    EXPECT_TRUE(session.WaitForData(2000));
    EXPECT_TRUE(session.IsReadable());
    EXPECT_EQ(session.ReadLn(2000), "high");
  }
  for (int fd : extra) ::close(fd);
  ::setrlimit(RLIMIT_NOFILE, &old);
}

}  // namespace
}  // namespace vantrel
