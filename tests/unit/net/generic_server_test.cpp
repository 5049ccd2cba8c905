/*
 * Runs TWKQJGenericServer on the loopback interface with real clients and checks starting,
 * sessions, events, datagrams and load. A test hooks the handlers first, since a start without
 * OnProcessSession throws, then starts the server, as a rule on a port the kernel picks, and reads
 * that port back from the socket. Handlers run on the server's threads, so results travel through
 * atomics or a mutex, and Eventually or WaitForSessions gives them time to arrive. Running ties
 * the teardown to scope.
 */
#include "net/generic_server.h"

#include <gtest/gtest.h>

#include <sys/wait.h>

#include <pthread.h>

#include <algorithm>
#include <atomic>
#include <mutex>
#include <cstdlib>
#include <fstream>
#include <chrono>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "net_test_util.h"
#include "rtl/exceptions.h"
#include "util/environment.h"

namespace vantrel {
namespace {

using namespace std::chrono_literals;
using test::ElapsedMs;

// Polls `cond` every 5 ms for at most `ms`.
template <typename F>
bool Eventually(F cond, int ms = 3000) {
  const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
  while (std::chrono::steady_clock::now() < end) {
    if (cond()) return true;
    std::this_thread::sleep_for(5ms);
  }
  // One last check counts a condition that came true during the final sleep.
  return cond();
}

// Valid for events whose sender is a session, such as OnProcessSession and OnSessionRefused.
// OnGoingIdle passes the listener reference instead and must not go through this cast.
TWKQJGenericServerSession* AsSession(void* sender) { return static_cast<TWKQJGenericServerSession*>(sender); }

// The port a listening descriptor is bound to.
uint16_t BoundPort(int fd) {
  sockaddr_in a{};
  socklen_t len = sizeof a;
  ::getsockname(fd, reinterpret_cast<sockaddr*>(&a), &len);
  return ntohs(a.sin_port);
}

// A server on 127.0.0.1 and a port the kernel chooses; stopped and drained
// at the end.
struct Running {
  TWKQJGenericServer server;
  uint16_t port = 0;
  ~Running() {
    // The order matters: Stop ends the accept loop so that no new session appears,
    // ShutdownSessions then wakes handlers blocked in a read, and after that the wait can be
    // expected to finish.
    server.Stop();
    server.ShutdownSessions();
    EXPECT_TRUE(server.WaitForSessions(5000));
  }
  void Start() {
    // Port 0 lets the kernel pick a free port, which keeps parallel runs apart; the real number
    // has to be read back from the socket once FailedToStart has reported 0.
    server.StartInBackground("127.0.0.1", 0);
    ASSERT_EQ(server.FailedToStart(), 0);
    port = BoundPort(server.SocketHandle);
  }
};

TEST(GenericServerStart, Failures) {
  TWKQJGenericServer s;
  try {
    s.StartInBackground("127.0.0.1", test::FreePort());
    FAIL() << "no exception";
  } catch (const Exception& e) {
    EXPECT_EQ(e.Message(), "You must hook OnProcessSession before starting the server!");
  }
  EXPECT_THROW(s.Start("127.0.0.1", 1), Exception);
  test::RawListener busy;
  s.OnProcessSession = [](void*) {};
  s.StartInBackground("127.0.0.1", busy.Port());
  // The code is 13 for a busy port here and also for a refused bind in the tests below, so it does
  // not tell the two apart.
  EXPECT_EQ(s.FailedToStart(), 13);
  // A bind text of 16 characters is cut to 15: 127.0.0.1, not 127.0.0.19.
  Running r;
  r.server.OnProcessSession = [](void*) {};
  r.server.StartInBackground("127.000.000.0019", r.port);
  ASSERT_EQ(r.server.FailedToStart(), 0);
  sockaddr_in a{};
  socklen_t len = sizeof a;
  ::getsockname(r.server.SocketHandle, reinterpret_cast<sockaddr*>(&a), &len);
  EXPECT_EQ(a.sin_addr.s_addr, htonl(INADDR_LOOPBACK));
}

// A Stop right after StartInBackground has returned ends the listener
// loop: the loop is running (Active) by the time the start is reported, so
// the stop cannot come before it and leave the loop to run for ever (a
// hang here ends at the test's time limit).
TEST(GenericServerStart, StopRightAfterTheStartEndsTheLoop) {
  for (int i = 0; i < 100; ++i) {
    TWKQJGenericServer s;
    s.OnProcessSession = [](void*) {};
    s.StartInBackground("127.0.0.1", 0);
    ASSERT_EQ(s.FailedToStart(), 0);
    ASSERT_TRUE(s.Active()) << "round " << i;
    s.Stop();
    ASSERT_FALSE(s.Active());
  }
}

// A refused bind on a port below 1025 prints the ports line.
class RefusingBind : public SocketPlatform {
 public:
  // Fails the way the system call does, with errno set and -1 returned; the other socket calls
  // keep the base class's behaviour.
  int Bind(int, const sockaddr*, socklen_t) override {
    errno = EACCES;
    return -1;
  }
};

TEST(GenericServerStart, PrivilegedPortLine) {
  RefusingBind refusing;
  test::ScopedPlatform scope(&refusing);
  TWKQJGenericServer s;
  s.OnProcessSession = [](void*) {};
  testing::internal::CaptureStdout();
  s.StartInBackground("127.0.0.1", 80);
  EXPECT_EQ(testing::internal::GetCapturedStdout(),
            "Listener Thread: OS Kernel blocks ports 1-1024 for non-root users!\n");
  EXPECT_EQ(s.FailedToStart(), 13);
  testing::internal::CaptureStdout();
  // 1025 is the first port outside the message's range: the same refusal and the same code, but no
  // line.
  s.StartInBackground("127.0.0.1", 1025);
  EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
  EXPECT_EQ(s.FailedToStart(), 13);
}

// The same for real, as an unprivileged user: this binary runs the next
// test again under setpriv.
TEST(GenericServerStart, PrivilegedPortAsNobody) {
  // The variable is set in the command below, so the child process takes this branch and does not
  // launch a further child.
  if (std::getenv("VANTREL_AS_NOBODY")) {
    TWKQJGenericServer s;
    s.OnProcessSession = [](void*) {};
    testing::internal::CaptureStdout();
    s.StartInBackground("127.0.0.1", 80);
    EXPECT_EQ(testing::internal::GetCapturedStdout(),
              "Listener Thread: OS Kernel blocks ports 1-1024 for non-root users!\n");
    EXPECT_EQ(s.FailedToStart(), 13);
    return;
  }
  std::ifstream start_file("/proc/sys/net/ipv4/ip_unprivileged_port_start");
  int unprivileged_start = 0;
  // The refusal depends on this kernel setting: at 80 or lower, an unprivileged user may bind port
  // 80 and there is nothing to test. An unreadable file leads to a skip too.
  if (!(start_file >> unprivileged_start) || unprivileged_start <= 80)
    GTEST_SKIP() << "unprivileged users may bind port 80 here";
  char self[4096] = {};
  // readlink adds no terminator; the zeroed buffer with one byte held back supplies it.
  if (::readlink("/proc/self/exe", self, sizeof self - 1) <= 0) GTEST_SKIP() << "no /proc/self/exe";
  if (::access("/usr/bin/setpriv", X_OK) != 0) GTEST_SKIP() << "no setpriv";
  const std::string cmd = std::string("VANTREL_AS_NOBODY=1 /usr/bin/setpriv --reuid=65534 --regid=65534 --clear-groups ") +
                          self + " --gtest_filter=GenericServerStart.PrivilegedPortAsNobody > /dev/null 2>&1";
  const int rc = std::system(cmd.c_str());
  // The shell returns 126 or 127 when it cannot run or find the command, which says nothing about
  // the server, so that counts as a skip. Other statuses are compared with 0, the result of a
  // passing child.
  if (!WIFEXITED(rc) || WEXITSTATUS(rc) == 126 || WEXITSTATUS(rc) == 127) GTEST_SKIP() << "setpriv cannot run here";
  EXPECT_EQ(WEXITSTATUS(rc), 0);
}

TEST(GenericServerSessions, RejectedConnectionsAreNeverServed) {
  Running r;
  std::atomic<int> processed{0}, ended{0};
  r.server.OnAcceptConnection = [](void*) { return false; };
  r.server.OnProcessSession = [&](void*) { ++processed; };
  r.server.OnEndSession = [&](void*) { ++ended; };
  r.Start();
  TWKQJSock client;
  ASSERT_TRUE(client.ConnectTo("127.0.0.1", r.port));
  // An empty line can mean a timeout or a closed connection; the handle being -1 tells that it was
  // closed.
  EXPECT_EQ(client.ReadLn(3000), "");
  EXPECT_EQ(client.SocketHandle, -1);  // the server closed the connection
  EXPECT_TRUE(r.server.WaitForSessions(3000));
  EXPECT_EQ(processed.load(), 0);
  EXPECT_EQ(ended.load(), 0);
  EXPECT_EQ(r.server.ActiveConnectionCount(), 0);
}

TEST(GenericServerSessions, AHandlerThatRaises) {
  Running r;
  std::atomic<int> ended{0};
  r.server.OnProcessSession = [](void*) { throw Exception("boom"); };
  r.server.OnEndSession = [&](void*) { ++ended; };
  r.Start();
  // Capturing begins before the client connects, because the message is printed while the session
  // runs on another thread, and it ends after WaitForSessions for the same reason.
  testing::internal::CaptureStdout();
  TWKQJSock client;
  ASSERT_TRUE(client.ConnectTo("127.0.0.1", r.port));
  EXPECT_TRUE(Eventually([&] { return ended.load() == 1; }));
  EXPECT_TRUE(r.server.WaitForSessions(3000));
  EXPECT_EQ(testing::internal::GetCapturedStdout(), "Exception in Generic Server OnProcessSession: boom\n");
  EXPECT_EQ(r.server.ActiveConnectionCount(), 0);
}

TEST(GenericServerSessions, EchoTimingsAndListenerReference) {
  Running r;
  std::atomic<TWKQJGenericServer*> seen{nullptr};
  r.server.OnProcessSession = [&](void* sender) {
    TWKQJGenericServerSession* s = AsSession(sender);
    seen = *s->FPListener;
    std::this_thread::sleep_for(50ms);
    s->WriteLn("echo " + s->ReadLn(3000));
  };
  r.Start();
  TWKQJSock client;
  ASSERT_TRUE(client.ConnectTo("127.0.0.1", r.port));
  client.WriteLn("hi");
  EXPECT_EQ(client.ReadLn(3000), "echo hi");
  EXPECT_TRUE(r.server.WaitForSessions(3000));
  EXPECT_EQ(seen.load(), &r.server);
  EXPECT_GE(r.server.LongestConnection(), 50u);
  EXPECT_GT(r.server.FirstConnection(), 0);
  EXPECT_LE(r.server.FirstConnection(), r.server.LatestConnection());
}

TEST(GenericServerSessions, PauseKeepsClientsInTheBacklog) {
  Running r;
  std::atomic<int> served{0};
  r.server.OnProcessSession = [&](void* sender) {
    ++served;
    AsSession(sender)->WriteLn("served");
  };
  r.Start();
  r.server.Pause();  // in force when it returns: no wait for the loop
  TWKQJSock client;
  // The kernel completes the handshake from the listen backlog, so ConnectTo succeeds although
  // nobody accepts.
  ASSERT_TRUE(client.ConnectTo("127.0.0.1", r.port));
  std::this_thread::sleep_for(300ms);
  EXPECT_EQ(served.load(), 0);
  r.server.Resume();
  EXPECT_EQ(client.ReadLn(3000), "served");
}

TEST(GenericServerSessions, StopClosesThePort) {
  TWKQJGenericServer s;
  s.OnProcessSession = [](void*) {};
  s.StartInBackground("127.0.0.1", 0);
  ASSERT_EQ(s.FailedToStart(), 0);
  const uint16_t port = BoundPort(s.SocketHandle);
  s.Stop();
  EXPECT_EQ(s.FailedToStart(), -1);
  EXPECT_FALSE(s.Active());
  TWKQJSock client;
  EXPECT_FALSE(client.ConnectTo("127.0.0.1", port));
  // The same object starts again.
  s.StartInBackground("127.0.0.1", port);
  EXPECT_EQ(s.FailedToStart(), 0);
  s.Stop();
}

TEST(GenericServerEvents, IdleFiresOncePerQuietSpell) {
  Running r;
  std::atomic<int> idle{0};
  std::atomic<void*> sender{nullptr};
  std::atomic<const void*> listener_ref{nullptr};
  r.server.IdleTimeout = 100;
  r.server.OnGoingIdle = [&](void* s) {
    sender = s;
    ++idle;
  };
  r.server.OnProcessSession = [&](void* s) { listener_ref = AsSession(s)->FPListener; };
  r.Start();
  EXPECT_TRUE(Eventually([&] { return idle.load() == 1; }));
  // Three timeouts of 100 milliseconds pass without a second event; it takes a connection to arm
  // the event again.
  std::this_thread::sleep_for(300ms);
  EXPECT_EQ(idle.load(), 1);
  TWKQJSock client;
  ASSERT_TRUE(client.ConnectTo("127.0.0.1", r.port));
  EXPECT_TRUE(Eventually([&] { return idle.load() == 2; }));
  EXPECT_TRUE(r.server.WaitForSessions(3000));
  // The idle event's sender is the same reference that sessions hold in FPListener, so it has to
  // be dereferenced once to reach the server.
  EXPECT_EQ(sender.load(), listener_ref.load());
  EXPECT_EQ(*static_cast<TWKQJGenericServer* const*>(sender.load()), &r.server);
}

// The wall clock of the date events, moved by the test.
std::atomic<int64_t> g_fake_seconds{0};
TimeOfDay FakeClock() { return TimeOfDay{g_fake_seconds.load(), 0}; }

// Unix seconds of local time h:m:s, `days` after today.
int64_t LocalTime(int days, int h, int m, int s) {
  time_t now = ::time(nullptr);
  tm t{};
  ::localtime_r(&now, &t);
  // mktime normalises a day past the end of the month, so the 31st plus one becomes the 1st of the
  // next. With tm_isdst at -1 it works out daylight saving for that date itself.
  t.tm_mday += days;
  t.tm_hour = h;
  t.tm_min = m;
  t.tm_sec = s;
  t.tm_isdst = -1;
  return static_cast<int64_t>(::mktime(&t));
}

// The clock starts two seconds before midnight and is pushed through two midnights and two noons,
// once with a midnight handler and once without, since that handler decides whether noon can fire
// twice.
TEST(GenericServerEvents, MidnightAndNoon) {
  for (bool with_midnight : {true, false}) {
    // Set before the source is installed, so the server does not see the clock at its initial
    // zero.
    g_fake_seconds = LocalTime(0, 23, 59, 58);
    SetClockSource(FakeClock);
    {
      Running r;
      std::atomic<int> midnight{0}, noon{0};
      r.server.OnProcessSession = [](void*) {};
      if (with_midnight) r.server.OnMidnight = [&](void*) { ++midnight; };
      r.server.OnNoon = [&](void*) {
        // Counted before the throw; a second noon in the first pass also shows that the loop
        // outlives the exception.
        ++noon;
        throw Exception("swallowed");
      };
      r.Start();
      std::this_thread::sleep_for(100ms);
      EXPECT_EQ(midnight.load(), 0);
      g_fake_seconds = LocalTime(1, 0, 0, 2);
      if (with_midnight) {
        EXPECT_TRUE(Eventually([&] { return midnight.load() == 1; }));
      }
      g_fake_seconds = LocalTime(1, 12, 0, 2);  // inside the noon window
      EXPECT_TRUE(Eventually([&] { return noon.load() == 1; }));
      g_fake_seconds = LocalTime(1, 12, 0, 30);
      std::this_thread::sleep_for(100ms);
      g_fake_seconds = LocalTime(2, 0, 0, 2);
      if (with_midnight) {
        EXPECT_TRUE(Eventually([&] { return midnight.load() == 2; }));
      }
      // Without a midnight handler there is nothing to poll for, so this pause gives the loop time
      // to see the new day.
      std::this_thread::sleep_for(100ms);
      g_fake_seconds = LocalTime(2, 12, 0, 1);
      if (with_midnight) {
        EXPECT_TRUE(Eventually([&] { return noon.load() == 2; }));
      } else {
        // Without a midnight handler the noon event is never re-armed.
        std::this_thread::sleep_for(200ms);
        EXPECT_EQ(noon.load(), 1);
      }
      g_fake_seconds = LocalTime(2, 13, 0, 0);
      // midnight and noon are declared after r and destroyed before it, so the loop is stopped
      // while they still exist.
      r.server.Stop();
    }
    SetClockSource(nullptr);
  }
}

TEST(GenericServerSessions, SessionThreadThatCannotStart) {
  Running r;
  std::atomic<int> events{0};
  r.server.OnProcessSession = [&](void*) { ++events; };
  r.server.OnEndSession = [&](void*) { ++events; };
  // Stands in for a platform that cannot create a thread. The hook's false has to lead to a closed
  // connection and a connection count back at 0, with no handler called.
  r.server.StartSessionThread = [](TQJThreadHook, void*) { return false; };
  r.Start();
  testing::internal::CaptureStdout();
  TWKQJSock client;
  ASSERT_TRUE(client.ConnectTo("127.0.0.1", r.port));
  EXPECT_EQ(client.ReadLn(3000), "");
  EXPECT_EQ(client.SocketHandle, -1);
  EXPECT_TRUE(r.server.WaitForSessions(3000));
  const std::string out = testing::internal::GetCapturedStdout();
  EXPECT_EQ(out.rfind("Fork Exception: ", 0), 0u) << out;
  EXPECT_EQ(events.load(), 0);
  EXPECT_EQ(r.server.ActiveConnectionCount(), 0);
}

// Session threads get (at least) the stack the owner asks for; a session thread that
// cannot be made (here: a stack larger than the address space) refuses its
// connection with the platform's reason, on standard output and to
// OnSessionRefused, and nothing else happens.
TEST(GenericServerSessions, SessionStackSizeAndRefusal) {
  {
    Running r;
    // Larger than the platform's default; the platform may hand out a
    // larger stack it keeps from an ended thread.
    r.server.SessionStackSize = std::size_t{12} << 20;
    std::atomic<std::size_t> stack{0};
    r.server.OnProcessSession = [&](void*) {
      pthread_attr_t attr;
      // Stays 0 if the attributes cannot be read, which fails the comparison with 12 MiB (12 <<
      // 20, or 12582912 bytes).
      std::size_t size = 0;
      if (pthread_getattr_np(pthread_self(), &attr) == 0) {
        pthread_attr_getstacksize(&attr, &size);
        pthread_attr_destroy(&attr);
      }
      stack = size;
    };
    r.Start();
    TWKQJSock client;
    ASSERT_TRUE(client.ConnectTo("127.0.0.1", r.port));
    EXPECT_EQ(client.ReadLn(3000), "");
    EXPECT_TRUE(r.server.WaitForSessions(3000));
    EXPECT_GE(stack.load(), std::size_t{12} << 20);
  }
  Running r;
  r.server.SessionStackSize = std::size_t{1} << 50;
  std::atomic<int> events{0};
  std::mutex mu;
  std::vector<std::string> refused;
  r.server.OnProcessSession = [&](void*) { ++events; };
  r.server.OnEndSession = [&](void*) { ++events; };
  r.server.OnSessionRefused = [&](void* sender, const std::string& reason) {
    std::lock_guard<std::mutex> g(mu);
    refused.push_back(AsSession(sender)->PeerIPAddress() + " " + reason);
  };
  r.Start();
  testing::internal::CaptureStdout();
  TWKQJSock client;
  ASSERT_TRUE(client.ConnectTo("127.0.0.1", r.port));
  EXPECT_EQ(client.ReadLn(3000), "");
  EXPECT_EQ(client.SocketHandle, -1);
  EXPECT_TRUE(r.server.WaitForSessions(3000));
  const std::string out = testing::internal::GetCapturedStdout();
  EXPECT_EQ(out.rfind("Fork Exception: cannot start a session thread: ", 0), 0u) << out;
  EXPECT_EQ(std::count(out.begin(), out.end(), '\n'), 1) << out;
  EXPECT_EQ(events.load(), 0);
  std::lock_guard<std::mutex> g(mu);
  ASSERT_EQ(refused.size(), 1u);
  EXPECT_EQ(refused[0].rfind("127.0.0.1 cannot start a session thread: ", 0), 0u) << refused[0];
}

TEST(GenericServerDatagrams, OneDatagramPerSession) {
  Running r;
  r.server.SetIsUDPMode(true);
  std::atomic<int> waiting{-1};
  std::string got, peer;
  std::mutex mu;
  r.server.OnProcessSession = [&](void* sender) {
    TWKQJGenericServerSession* s = AsSession(sender);
    waiting = s->GetCountWaiting();
    std::lock_guard<std::mutex> g(mu);
    got = s->ReadStr(-1);
    peer = s->PeerIPAddress();
    s->Write("pong");
  };
  r.Start();
  TWKQJSock client;
  client.SetIsUDPMode(true);
  ASSERT_TRUE(client.ConnectTo("127.0.0.1", r.port));
  ASSERT_EQ(client.Write("ping"), 4);
  // A datagram sets up no connection, so WaitForSessions could return before the session exists.
  // Polling until waiting leaves -1 makes sure the handler has begun.
  ASSERT_TRUE(Eventually([&] { return waiting.load() >= 0; }));
  EXPECT_TRUE(r.server.WaitForSessions(3000));
  EXPECT_EQ(waiting.load(), 4);
  {
    std::lock_guard<std::mutex> g(mu);
    EXPECT_EQ(got, "ping");
    EXPECT_EQ(peer, "127.0.0.1");
  }
  // The reply may still be on its way, so the test waits up to 3 seconds for data before it reads.
  pollfd p{client.SocketHandle, POLLIN, 0};
  ASSERT_EQ(::poll(&p, 1, 3000), 1);
  EXPECT_EQ(client.ReadStr(-1), "pong");
}

TEST(GenericServerLoad, TwoHundredClientsTwentyAtATime) {
  // Taken before the server exists and compared after the inner block has destroyed it, so a
  // descriptor left open by one of the 200 connections shows.
  const int before = test::OpenDescriptorCount();
  {
    Running r;
    std::atomic<int> ended{0};
    r.server.OnProcessSession = [](void* sender) {
      TWKQJGenericServerSession* s = AsSession(sender);
      s->WriteLn(s->ReadLn(5000));
    };
    r.server.OnEndSession = [&](void*) { ++ended; };
    r.Start();
    std::atomic<int> good{0};
    for (int batch = 0; batch < 10; ++batch) {
      std::vector<std::thread> clients;
      for (int i = 0; i < 20; ++i)
        clients.emplace_back([&, batch, i] {
          const std::string token = "token-" + std::to_string(batch) + "-" + std::to_string(i);
          TWKQJSock c;
          if (!c.ConnectTo("127.0.0.1", r.port)) return;
          c.WriteLn(token);
          if (c.ReadLn(5000) == token) ++good;
        });
      // Joining the batch before the next starts caps the load at 20 clients at once; 10 batches
      // of 20 make the 200 expected below.
      for (auto& t : clients) t.join();
    }
    EXPECT_EQ(good.load(), 200);
    EXPECT_TRUE(r.server.WaitForSessions(5000));
    EXPECT_EQ(ended.load(), 200);
    EXPECT_EQ(r.server.ActiveConnectionCount(), 0);
  }
  EXPECT_EQ(test::OpenDescriptorCount(), before);
}

TEST(GenericServerLoad, StoppingWhileHandlersAreBlocked) {
  auto server = std::make_unique<TWKQJGenericServer>();
  std::atomic<int> inside{0}, returned{0};
  std::atomic<bool> found_server{true};
  TWKQJGenericServer* raw = server.get();
  server->OnProcessSession = [&, raw](void* sender) {
    TWKQJGenericServerSession* s = AsSession(sender);
    ++inside;
    // Waits far longer than the test's own limits, so a return in time has to come from
    // ShutdownSessions.
    s->ReadLn(60000);
    // Raised before found_server is written, so returned reaching 20 does not yet make
    // found_server final; the WaitForSessions below does.
    ++returned;
    found_server = found_server && *s->FPListener == raw && !(*s->FPListener)->Active();
  };
  server->StartInBackground("127.0.0.1", 0);
  ASSERT_EQ(server->FailedToStart(), 0);
  const uint16_t port = BoundPort(server->SocketHandle);
  std::vector<std::unique_ptr<TWKQJSock>> clients;
  for (int i = 0; i < 20; ++i) {
    clients.push_back(std::make_unique<TWKQJSock>());
    ASSERT_TRUE(clients.back()->ConnectTo("127.0.0.1", port));
  }
  ASSERT_TRUE(Eventually([&] { return inside.load() == 20; }));
  // Stop ends the accept loop without waiting for the sessions.
  server->Stop();
  EXPECT_EQ(returned.load(), 0);
  server->ShutdownSessions();
  EXPECT_TRUE(Eventually([&] { return returned.load() == 20; }, 10000));
  EXPECT_TRUE(server->WaitForSessions(5000));
  EXPECT_TRUE(found_server.load());
  // Destroyed last, because the handlers use the raw pointer and their reference to the server
  // until the sessions have ended.
  server.reset();
}

}  // namespace
}  // namespace vantrel
