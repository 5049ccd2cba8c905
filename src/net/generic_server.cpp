/*
 * Accepts connections on one thread and gives each its own session thread, keeping count of the
 * sessions until they are freed. Start listens and loops; a connection is put in the shared
 * registry, handed to RunSession on a new thread, and leaves through SessionEnded, which also
 * serves sessions whose thread never started. Turns of the loop that accept nothing check the
 * idle, midnight and noon events. An owner shuts down in the order Stop, ShutdownSessions,
 * WaitForSessions, since a loop still running could add sessions during the wait.
 */
#include "net/generic_server.h"

#include <sys/socket.h>

#include <chrono>
#include <cmath>
#include <cstdio>
#include <new>
#include <system_error>
#include <utility>

#include "rtl/exceptions.h"
#include "util/environment.h"

namespace vantrel {

namespace {

// The newline is joined on first so that text and line end go out in one call, and lines of
// different threads do not mix.
void Line(const std::string& text) {
  std::fputs((text + "\n").c_str(), stdout);
  std::fflush(stdout);
}

std::string MessageOf(const std::exception& e) {
  if (const auto* ours = dynamic_cast<const Exception*>(&e)) return ours->Message();
  if (dynamic_cast<const std::bad_alloc*>(&e) != nullptr) return "Out of memory";
  return e.what();
}

constexpr const char* kNoHandler = "You must hook OnProcessSession before starting the server!";
// How long one turn of the accept loop waits for a connection.
constexpr int64_t kAcceptWaitMs = 30;

// The time of day in ten-thousandths of a day, cut to a whole number. One step is 8.64 seconds, so
// 12:00:00 is 0.5 and gives 5000 until about 12:00:08.
int32_t NoonValue() {
  const double now = static_cast<double>(NOW());
  return static_cast<int32_t>((now - std::floor(now)) * 10000.0);
}

}  // namespace

// The lock is held for the whole close, linger included, which is how ShutdownUnlessClosing can
// tell that a close is under way.
void TWKQJGenericServerSession::CloseGracefully() {
  std::lock_guard<std::mutex> g(FCloseLock);
  TWKQJSock::CloseGracefully();
}

void TWKQJGenericServerSession::CloseNow() {
  std::lock_guard<std::mutex> g(FCloseLock);
  TWKQJSock::CloseNow();
}

void TWKQJGenericServerSession::ShutdownUnlessClosing() {
  std::unique_lock<std::mutex> closing(FCloseLock, std::try_to_lock);
  // A handle of -1 means already closed. shutdown leaves the descriptor open, so closing it
  // remains the session's own task.
  if (closing.owns_lock() && SocketHandle != -1) ::shutdown(SocketHandle, SHUT_RDWR);
}

// FToday starts as the current day, so OnMidnight waits for a real change of date. The default
// thread starter reads SessionStackSize at each call, so a size set after construction still
// counts.
TWKQJGenericServer::TWKQJGenericServer()
    : Description("Vantrel generic server: one thread per connection"), FToday(std::floor(NOW())) {
  StartSessionThread = [this](TQJThreadHook Func, void* Sender) {
    int error = 0;
    if (STARTOOTHREAD(std::move(Func), Sender, SessionStackSize, &error)) return true;
    throw std::system_error(error, std::generic_category(), "cannot start a session thread");
  };
}

// A std::thread that is still joinable when destroyed ends the process, so the join in Stop has to
// come first.
TWKQJGenericServer::~TWKQJGenericServer() { Stop(); }

void TWKQJGenericServer::Start(const std::string& BindToIPv4, uint16_t Port) {
  if (FLoopRunning.load()) return;
  FFailedToStart = -1;
  if (!OnProcessSession) throw Exception(kNoHandler);
  FLoopRunning = true;
  TWKQJNewListen params;
  params.Port = Port;
  params.AcceptQueue = 128;
  if (IsUDPMode()) params.SetUseUDP(true);
  SetBindTo(BindToIPv4);
  if (!Listen(params)) {
    // 22 fills in when Listen fails without leaving a status, because a reported 0 would mean that
    // the server is listening.
    const int32_t status = LastCommandStatus() != 0 ? LastCommandStatus() : 22;
    if (status == 13 && Port < 1025) Line("Listener Thread: OS Kernel blocks ports 1-1024 for non-root users!");
    FFailedToStart = status;
    FLoopRunning = false;
    return;
  }
  // Active before the start is reported: StartInBackground returns on the
  // report, and a Stop right after it must find a loop to end, not one
  // that sets Active again and runs for ever.
  FActive = true;
  FFailedToStart = 0;
  // The session object exists before the accept that fills it, and is kept over turns that accept
  // nothing.
  auto spare = std::make_unique<TWKQJGenericServerSession>();
  int64_t idle_deadline = net_detail::Deadline(IdleTimeout);
  bool idle_fired = false, noon_fired = false;
  while (FActive.load()) {
    // A connection leaves the backlog only under FAcceptLock with the pause
    // flag clear: once Pause has returned nothing more is taken, even when
    // the flag was set while this thread waited for a connection.
    bool accepted = false;
    if (!FSuspended.load() && WaitReadable(kAcceptWaitMs) > 0) {
      std::lock_guard<std::mutex> g(FAcceptLock);
      accepted = !FSuspended.load() && Accept(spare.get());
    }
    if (accepted) {
      idle_deadline = net_detail::Deadline(IdleTimeout);
      idle_fired = false;
      TWKQJGenericServerSession* session = spare.release();
      session->FPListener = &FSelf;
      if (IsUDPMode()) {
        FErrStatus = 0;
        FPSessionData.reset();
        session->SetSessionData(ReadStr(-1));
        session->SetIsUDPMode(true);
        session->SockClientSetGlobal(PeerIPAddress(), static_cast<uint16_t>(PeerPort()));
      }
      session->FRegistry = FRegistry;
      {
        // Counted before the thread starts: a short session could otherwise end first, and
        // WaitForSessions could see 0 while one is still on its way.
        std::lock_guard<std::mutex> g(FRegistry->Lock);
        ++FRegistry->Live;
        FRegistry->Sessions.insert(session);
      }
      std::string failure;
      try {
        if (!StartSessionThread([this](void* s) { RunSession(static_cast<TWKQJGenericServerSession*>(s)); },
                                session))
          failure = "the session thread could not be started";
      } catch (const std::exception& e) {
        // An empty failure means success below, so an exception without a message gets the general
        // text.
        failure = MessageOf(e);
        if (failure.empty()) failure = "the session thread could not be started";
      }
      // Once the thread has started, the session belongs to it and may already be freed; only the
      // failure path may still touch it.
      if (!failure.empty()) {
        // Nothing was handed on: close and free the connection, with no
        // counters and no session events.
        Line("Fork Exception: " + failure);
        if (OnSessionRefused) {
          try {
            OnSessionRefused(session, failure);
          } catch (...) {
          }
        }
        session->CloseGracefully();
        // Takes back the registry entry and the count made above, and frees the session.
        SessionEnded(session);
      }
      spare = std::make_unique<TWKQJGenericServerSession>();
      continue;
    }
    // A paused turn skips the wait for a connection, so this sleep keeps the loop from spinning.
    if (FSuspended.load()) DOSLEEPEX(1);
    PROCESSWINDOWSMESSAGEQUEUE();
    // Idle time runs from the last accepted connection, whether or not sessions are still busy,
    // and the event fires once until the next one arrives.
    if (OnGoingIdle && !idle_fired && net_detail::Passed(idle_deadline)) {
      idle_fired = true;
      FireQuietly(OnGoingIdle);
    }
    // Whole days are compared, so the change is noticed on a later turn even if none ran exactly
    // at midnight.
    const TDateTime today = std::floor(NOW());
    if (OnMidnight && today != FToday) {
      FireQuietly(OnMidnight);
      noon_fired = false;
      FToday = today;
    }
    if (OnNoon && !noon_fired && NoonValue() == 5000) {
      noon_fired = true;
      FireQuietly(OnNoon);
      while (NoonValue() == 5000 && FActive.load()) DOSLEEPEX(10);
    }
  }
  spare.reset();
  FFailedToStart = -1;
  CloseNow();
  // Cleared last: until then another Start returns at once and cannot listen before this socket is
  // closed.
  FLoopRunning = false;
}

// An exception let through here would leave Start with FLoopRunning still set, and later starts
// would return without doing anything.
void TWKQJGenericServer::FireQuietly(const TNotifyEvent& Event) {
  try {
    Event(&FSelf);
  } catch (...) {
  }
}

void TWKQJGenericServer::StartInBackground(const std::string& BindToIPv4, uint16_t Port) {
  if (FLoopRunning.load()) return;
  FFailedToStart = -1;
  // Checked here as well, so that the caller gets the exception; on the listener thread it would
  // only become the status 1000.
  if (!OnProcessSession) throw Exception(kNoHandler);
  if (FListenerThread.joinable()) FListenerThread.join();  // a loop that has ended
  // Fifteen characters hold the longest dotted address, 255.255.255.255.
  const std::string bind_to = BindToIPv4.substr(0, 15);
  try {
    FListenerThread = std::thread([this, bind_to, Port] {
      try {
        Start(bind_to, Port);
      } catch (...) {
        // Start failed before it could report: the starting thread must
        // not wait forever.
        int32_t expected = -1;
        // Replaces only the -1 of a start not yet reported; a status that Start has already set
        // stays.
        FFailedToStart.compare_exchange_strong(expected, 1000);
      }
    });
  } catch (const std::system_error& e) {
    Line(std::string("Background exception ") + e.what());
    FFailedToStart = 1000;
    return;
  }
  while (FFailedToStart.load() < 0) DOSLEEPEX(1);
}

void TWKQJGenericServer::Stop() {
  FActive = false;
  PROCESSWINDOWSMESSAGEQUEUE();
  // A thread cannot join itself. When an event handler calls Stop, the loop ends after the handler
  // returns, and a later Stop or StartInBackground does the join.
  if (FListenerThread.joinable() && FListenerThread.get_id() != std::this_thread::get_id()) FListenerThread.join();
}

void TWKQJGenericServer::Pause() {
  std::lock_guard<std::mutex> g(FAcceptLock);  // waits for an accept under way
  FSuspended = true;
  PROCESSWINDOWSMESSAGEQUEUE();
}

void TWKQJGenericServer::Resume() {
  FSuspended = false;
  PROCESSWINDOWSMESSAGEQUEUE();
}

// Runs on the session's thread and ends in SessionEnded on each path. counted records that
// OnAcceptConnection let the session in: a refused one, or one whose handler threw there, gets no
// OnEndSession and no change to the counters.
void TWKQJGenericServer::RunSession(TWKQJGenericServerSession* Session) {
  bool counted = false;
  try {
    if (OnAcceptConnection && !OnAcceptConnection(Session)) {
      Session->Disconnect();
      SessionEnded(Session);
      return;
    }
    ++FActiveConnectionCount;
    counted = true;
    const TDateTime latest = NOW();
    FLatestConnection.store(latest, std::memory_order_relaxed);
    TDateTime zero = 0;
    // Zero means no connection yet, so only the first session's time is stored.
    FFirstConnection.compare_exchange_strong(zero, latest, std::memory_order_relaxed);
    const int64_t started = net_detail::NowMs();
    try {
      OnProcessSession(Session);
    } catch (const std::exception& e) {
      Line("Exception in Generic Server OnProcessSession: " + MessageOf(e));
    } catch (...) {
      Line("Exception in Generic Server OnProcessSession: ");
    }
    const auto elapsed = static_cast<uint32_t>(net_detail::NowMs() - started);
    uint32_t longest = FLongestConnection.load(std::memory_order_relaxed);
    // A failed exchange reloads longest. With 500 stored and 800 elapsed, another thread storing
    // 900 first makes the exchange fail, and the loop ends with 900 kept.
    while (elapsed > longest &&
           !FLongestConnection.compare_exchange_weak(longest, elapsed, std::memory_order_relaxed)) {
    }
  } catch (...) {
  }
  Session->Disconnect();
  if (counted && OnEndSession) {
    try {
      OnEndSession(Session);
    } catch (...) {
    }
  }
  // Must come before SessionEnded: after that the owner may find no live session and free the
  // server.
  if (counted) --FActiveConnectionCount;
  SessionEnded(Session);
}

// The session leaves the registry before it is freed; the decrement and
// notify are the thread's last touch, on the shared registry.
void TWKQJGenericServer::SessionEnded(TWKQJGenericServerSession* Session) {
  // A local reference, because the session's own goes with it and the server may be freed as soon
  // as Live reaches 0.
  std::shared_ptr<TWKQJSessionRegistry> registry = Session->FRegistry;
  {
    std::lock_guard<std::mutex> g(registry->Lock);
    registry->Sessions.erase(Session);
  }
  Session->FRegistry.reset();
  // Freed outside the lock but before Live drops, so a True from WaitForSessions also means that
  // the session objects are gone.
  delete Session;
  std::lock_guard<std::mutex> g(registry->Lock);
  --registry->Live;
  registry->Changed.notify_all();
}

// Returns at once when nothing is live; a timeout of 0 just tests the count.
bool TWKQJGenericServer::WaitForSessions(uint32_t TimeoutMS) {
  std::unique_lock<std::mutex> g(FRegistry->Lock);
  return FRegistry->Changed.wait_for(g, std::chrono::milliseconds(TimeoutMS), [this] { return FRegistry->Live == 0; });
}

void TWKQJGenericServer::ShutdownSessions() {
  // Sessions leave the set under this lock before they are freed, so each pointer is valid during
  // the walk, and no call in it waits for a lingering close.
  std::lock_guard<std::mutex> g(FRegistry->Lock);
  for (TWKQJGenericServerSession* s : FRegistry->Sessions) s->ShutdownUnlessClosing();
}

}  // namespace vantrel
