#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <string>
#include <thread>

#include "net/socket.h"
#include "net_test_util.h"

namespace vantrel {
namespace {

using namespace std::string_literals;
using test::ElapsedMs;
using test::TcpPair;

// A socket object over one end of a fresh loopback pair.
struct Connected {
  TcpPair pair;
  TWKQJSock sock;
  Connected() { sock.SocketHandle = pair.ours; }
};

TEST(SocketWrites, BytesAtThePeer) {
  struct Case {
    const char* call;
    std::function<int64_t(TWKQJSock&)> run;
    std::string bytes;
    int64_t result;
  } cases[] = {
      {"WriteLn", [](TWKQJSock& s) { return s.WriteLn("ABC"); }, "ABC\r\n", 5},
      {"WriteNull", [](TWKQJSock& s) { return s.WriteNull("ABC"); }, "ABC\0"s, 4},
      {"WriteWithSize", [](TWKQJSock& s) { return s.WriteWithSize("hello") ? 1 : 0; }, "\0\0\0\x05hello"s, 1},
      {"WriteWithSize ''", [](TWKQJSock& s) { return s.WriteWithSize("") ? 1 : 0; }, "", 0},
      {"WriteLongInt", [](TWKQJSock& s) { return s.WriteLongInt(1); }, "\0\0\0\x01"s, 4},
      {"WriteLongIntNoEndian", [](TWKQJSock& s) { return s.WriteLongIntNoEndian(1); }, "\x01\0\0\0"s, 4},
      {"WriteResultCode", [](TWKQJSock& s) { return s.WriteResultCode(250, "OK"); }, "250 OK\r\n", 8},
      {"WriteResultByCode none", [](TWKQJSock& s) { return s.WriteResultByCode(550, {{1, "a"}, {2, "b"}}); },
       "550 \r\n", 6},
      {"WriteResultByCode last wins", [](TWKQJSock& s) { return s.WriteResultByCode(1, {{1, "a"}, {1, "b"}}); },
       "1 b\r\n", 5},
      {"Write ''", [](TWKQJSock& s) { return s.Write(std::string()); }, "", 0},
      {"Write char", [](TWKQJSock& s) { return s.Write('z'); }, "z", 1},
  };
  for (const Case& c : cases) {
    Connected k;
    EXPECT_EQ(c.run(k.sock), c.result) << c.call;
    k.sock.WriteLn("|");  // a marker shows where the call's bytes end
    EXPECT_EQ(k.pair.Receive(c.bytes.size() + 3), c.bytes + "|\r\n") << c.call;
    EXPECT_NE(k.sock.SocketHandle, -1) << c.call;
  }
}

TEST(SocketReads, LineEnds) {
  Connected k;
  k.pair.Send("abc\r\ndef\n");
  EXPECT_EQ(k.sock.ReadLn(2000), "abc");
  EXPECT_EQ(k.sock.ReadLn(2000), "def");
  k.pair.Send("abc\n\rX");
  test::AwaitQueued(k.pair.ours, 6);
  EXPECT_EQ(k.sock.ReadLn(2000), "abc");
  EXPECT_EQ(k.sock.PeekString(), "X");
  EXPECT_EQ(k.sock.GetChar(), "X");
  k.pair.Send("a\n\nb\r");
  EXPECT_EQ(k.sock.ReadLn(2000), "a");
  EXPECT_EQ(k.sock.ReadLn(2000), "");
  EXPECT_EQ(k.sock.ReadLn(2000), "b");
  // A CR whose LF comes later: the LF starts the next (empty) line.
  k.pair.Send("abc\r");
  test::AwaitQueued(k.pair.ours, 4);
  EXPECT_EQ(k.sock.ReadLn(2000), "abc");
  std::this_thread::sleep_for(std::chrono::milliseconds(50));
  k.pair.Send("\n");
  EXPECT_EQ(k.sock.ReadLn(2000), "");
}

TEST(SocketReads, LongLinesAndDelimiters) {
  {
    Connected k;
    k.sock.SetTooManyCharacters(10);
    k.pair.Send(std::string(25, 'q'));
    test::AwaitQueued(k.pair.ours, 25);
    EXPECT_EQ(k.sock.ReadLn(2000), std::string(25, 'q'));
    EXPECT_FALSE(k.sock.LastReadTimeout());
  }
  {
    Connected k;
    k.pair.Send("a b\rc\r\n");
    EXPECT_EQ(k.sock.ReadCRLF(2000), "a b\rc");
  }
  {
    Connected k;
    k.pair.Send("abcX");
    std::thread later([&] {
      std::this_thread::sleep_for(std::chrono::milliseconds(50));
      k.pair.Send("YZdef");
    });
    EXPECT_EQ(k.sock.ReadToAnyDelimiter(2000, "XYZ"), "abc");
    later.join();
    test::AwaitQueued(k.pair.ours, 3);
    EXPECT_EQ(k.sock.GetCountWaiting(), 3);
    EXPECT_EQ(k.sock.ReadStr(-1), "def");
  }
  {
    Connected k;
    k.pair.Send("one\0two "s);
    EXPECT_EQ(k.sock.ReadNull(2000), "one");
    EXPECT_EQ(k.sock.ReadSpace(2000), "two");
  }
}

TEST(SocketReads, FramesIntegersAndFixedSizes) {
  struct Frame {
    std::string bytes, want;
  } frames[] = {{"\0\0\0\x03" "abc"s, "abc"}, {"\0\0\0\0"s, ""}, {"\0\0\x50\x01"s, ""}};
  for (const Frame& f : frames) {
    Connected k;
    k.pair.Send(f.bytes);
    EXPECT_EQ(k.sock.ReadWithSize(), f.want);
  }
  {
    Connected k;
    k.pair.Send("\0\0\0\x07" "seven!!"s + "\0\0\0\x02"s);
    EXPECT_EQ(k.sock.ReadWithSize(), "seven!!");
    EXPECT_EQ(k.sock.ReadLongInt(), 2);
  }
  {
    Connected k;
    k.pair.Send("abc");
    test::AwaitQueued(k.pair.ours, 3);
    k.pair.ClosePeer();
    EXPECT_EQ(k.sock.ReadLongInt(), -1);
  }
  {
    Connected k;
    k.pair.Send("12345");
    const auto t0 = std::chrono::steady_clock::now();
    EXPECT_EQ(k.sock.ReadString(10, 1000), "");
    EXPECT_GE(ElapsedMs(t0), 990);
    EXPECT_TRUE(k.sock.LastReadTimeout());
    EXPECT_EQ(k.sock.GetCountWaiting(), 5);
    EXPECT_EQ(k.sock.ReadStr(0), "");
    EXPECT_EQ(k.sock.ReadStr(-5), "");
    EXPECT_EQ(k.sock.ReadString(5, 1000), "12345");
  }
  {
    // The peer closes short of the count: the bytes that came stay to be
    // read, and the next read after them finds the close.
    Connected k;
    k.pair.Send("abc");
    test::AwaitQueued(k.pair.ours, 3);
    k.pair.ClosePeer();
    EXPECT_EQ(k.sock.ReadString(5, 300), "");
    EXPECT_EQ(k.sock.GetCountWaiting(), 3);
    EXPECT_EQ(k.sock.ReadStr(-1), "abc");
    char c;
    EXPECT_EQ(k.sock.Read(&c, 1), 0);
    EXPECT_FALSE(k.sock.IsConnected());
  }
  {
    Connected k;
    k.pair.Send(std::string(100, 'h'));
    test::AwaitQueued(k.pair.ours, 100);
    EXPECT_EQ(k.sock.ReadStr(-1), std::string(100, 'h'));
    k.pair.Send(std::string(300, 'j'));
    EXPECT_EQ(k.sock.ReadStr(300), std::string(300, 'j'));
  }
  {
    // A long read keeps its timeout: what came is returned when it ends.
    Connected k;
    k.pair.Send(std::string(60, 'k'));
    const auto t0 = std::chrono::steady_clock::now();
    EXPECT_EQ(k.sock.ReadString(251, 500), std::string(60, 'k'));
    EXPECT_GE(ElapsedMs(t0), 490);
    EXPECT_LT(ElapsedMs(t0), 5000);
    EXPECT_TRUE(k.sock.LastReadTimeout());
    k.pair.Send(std::string(300, 'm'));
    EXPECT_EQ(k.sock.ReadString(300, 5000), std::string(300, 'm'));
    EXPECT_FALSE(k.sock.LastReadTimeout());
  }
}

TEST(SocketReads, PeeksAndClosedPeers) {
  {
    Connected k;
    k.pair.Send("xyz");
    test::AwaitQueued(k.pair.ours, 3);
    EXPECT_EQ(k.sock.PeekString(), "xyz");
    EXPECT_EQ(k.sock.PeekChar(), 'x');
    EXPECT_EQ(k.sock.GetCountWaiting(), 3);
  }
  {
    Connected k;
    k.pair.ClosePeer();
    char buf[4];
    EXPECT_EQ(k.sock.Read(buf, 4), 0);
    EXPECT_TRUE(k.sock.LastReadTimeout());
    EXPECT_EQ(k.sock.SocketHandle, -1);
  }
  {
    Connected k;
    k.pair.ClosePeer();
    EXPECT_EQ(k.sock.GetChar(), "");
    EXPECT_EQ(k.sock.SocketHandle, -1);
  }
  {
    Connected k;
    k.pair.ClosePeer();
    EXPECT_EQ(k.sock.PeekString(), "");
    EXPECT_NE(k.sock.SocketHandle, -1);  // a peek closes nothing
  }
}

// Line reads keep their time limit on a silent peer and notice a close.
TEST(SocketReads, TimeLimitsAndCloses) {
  using Reader = std::function<std::string(TWKQJSock&, uint32_t)>;
  const Reader readers[] = {
      [](TWKQJSock& s, uint32_t t) { return s.ReadLn(t); },
      [](TWKQJSock& s, uint32_t t) { return s.ReadToAnyDelimiter(t, "XYZ"); },
  };
  for (const Reader& read : readers) {
    {
      Connected k;
      const auto t0 = std::chrono::steady_clock::now();
      EXPECT_EQ(read(k.sock, 300), "");
      EXPECT_GE(ElapsedMs(t0), 299);  // whole milliseconds of the socket's clock, as below
      EXPECT_TRUE(k.sock.LastReadTimeout());
      EXPECT_NE(k.sock.SocketHandle, -1);
    }
    {
      Connected k;
      k.pair.Send("ab");
      EXPECT_EQ(read(k.sock, 300), "ab");
      EXPECT_TRUE(k.sock.LastReadTimeout());
      EXPECT_NE(k.sock.SocketHandle, -1);
    }
    {
      Connected k;
      k.pair.Send("ab");
      test::AwaitQueued(k.pair.ours, 2);
      k.pair.ClosePeer();
      EXPECT_EQ(read(k.sock, 5000), "ab");
      EXPECT_TRUE(k.sock.LastReadTimeout());
      EXPECT_EQ(k.sock.SocketHandle, -1);
      EXPECT_FALSE(k.sock.IsConnected());
    }
    {
      Connected k;
      k.pair.Send("abc\r\n");
      test::AwaitQueued(k.pair.ours, 5);
      EXPECT_EQ(read(k.sock, 0), "");  // a limit of 0 ends at the first pass
      EXPECT_TRUE(k.sock.LastReadTimeout());
    }
  }
  // The largest limit waits for the line instead of ending at once.
  Connected k;
  std::thread later([&] {
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    k.pair.Send("late line\r\n");
  });
  EXPECT_EQ(k.sock.ReadLn(4294967295u), "late line");
  later.join();
}

// Deadlines are 64-bit milliseconds on the seam's monotonic clock: a clock
// far beyond 32 bits, or one about to pass a 32-bit boundary, changes
// nothing about a time limit.
class ShiftedClock : public SocketPlatform {
 public:
  explicit ShiftedClock(int64_t target) : shift_(target - SocketPlatform::MonotonicMs()) {}
  int64_t MonotonicMs() override { return SocketPlatform::MonotonicMs() + shift_; }

 private:
  int64_t shift_;
};

TEST(SocketReads, DeadlinesAcrossClockBoundaries) {
  for (int64_t start : {int64_t{4294967295} - 100, int64_t{65535999} - 100, int64_t{1} << 40}) {
    ShiftedClock clock(start);
    test::ScopedPlatform scope(&clock);
    Connected k;
    auto t0 = std::chrono::steady_clock::now();
    EXPECT_EQ(k.sock.ReadLn(300), "");
    // The limit counts whole milliseconds of the socket's clock: the read
    // may end up to one millisecond before 300 have passed on this one.
    EXPECT_GE(ElapsedMs(t0), 299) << start;
    EXPECT_TRUE(k.sock.LastReadTimeout());
    t0 = std::chrono::steady_clock::now();
    EXPECT_FALSE(k.sock.WaitForData(250));
    EXPECT_GE(ElapsedMs(t0), 240) << start;
    k.pair.Send("x");
    EXPECT_EQ(k.sock.ReadString(1, 1000), "x");
  }
}

TEST(SocketReads, SessionCommandOnASilentPeerEnds) {
  Connected k;
  std::string params;
  const auto t0 = std::chrono::steady_clock::now();
  EXPECT_EQ(k.sock.GetSessionCommand({"USER"}, params), -1);
  // The wait counts whole milliseconds of its own clock: it may end up to
  // one millisecond before five seconds have passed on this one.
  EXPECT_GE(ElapsedMs(t0), 4990);
}

TEST(SocketWrites, LargeWriteArrivesWhole) {
  Connected k;
  const std::string big = std::string(300000, 'b') + "end";
  std::string got;
  std::thread reader([&] { got = k.pair.Receive(big.size(), 10000); });
  EXPECT_EQ(k.sock.Write(big), static_cast<int32_t>(big.size()));
  reader.join();
  EXPECT_TRUE(got == big);
  EXPECT_EQ(k.sock.CharactersPerSecondWrittenBytes(), big.size());
}

TEST(SocketWrites, WritingToAVanishedPeerClosesWithoutASignal) {
  Connected k;
  k.pair.ClosePeer();
  int32_t total = 0;
  for (int i = 0; i < 50 && k.sock.SocketHandle != -1; ++i) total += k.sock.Write(std::string(65536, 'x'));
  EXPECT_EQ(k.sock.SocketHandle, -1);
  EXPECT_EQ(k.sock.Write("more"), 0);
  (void)total;
}

}  // namespace
}  // namespace vantrel
