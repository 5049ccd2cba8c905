// The multi-threaded generic server: the object is itself the listening
// socket; one listener thread runs the accept loop and fires the idle,
// midnight and noon events, and every accepted connection runs the owner's
// session handler on its own thread, which then closes and frees it.
//
// An owner frees a server only after WaitForSessions returned True: until
// then session threads may still reach it through FPListener.
#pragma once

#include <atomic>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <thread>

#include "net/socket.h"
#include "util/threads.h"

namespace vantrel {

class TWKQJGenericServer;

// The live sessions of one server, shared with its session threads so that
// a thread's last touch (the decrement and notify) never reaches a freed
// server.
struct TWKQJSessionRegistry {
  std::mutex Lock;
  std::condition_variable Changed;
  int32_t Live = 0;
  std::set<class TWKQJGenericServerSession*> Sessions;
};

class TWKQJGenericServerSession : public TWKQJSock {
  VANTREL_RTL_CLASS(TWKQJGenericServerSession, TWKQJSock)
 public:
  // The server's own reference to itself, valid for the server's life.
  TWKQJGenericServer* const* FPListener = nullptr;

  // Closing takes the session's own close lock, so that a shutdown from
  // another thread (ShutdownUnlessClosing) never acts on a descriptor number
  // that is being closed.  Not the registry's: a graceful close lingers
  // until the peer has taken the data (up to 8 s), and every session's end
  // and the listener's next accept would wait for it.
  void CloseGracefully() override;
  void CloseNow() override;
  // Shuts the connection down both ways unless it is closed or its close is
  // under way (a close needs no shutdown, and one that lingers is not
  // waited for).  For other threads, while the session lives.
  void ShutdownUnlessClosing();

 private:
  friend class TWKQJGenericServer;
  std::shared_ptr<TWKQJSessionRegistry> FRegistry;
  std::mutex FCloseLock;
};

// Sender: the session object for the session events; the address of the
// server's own reference (what sessions hold in FPListener) for the idle,
// midnight and noon events.
using TNotifyEvent = std::function<void(void* Sender)>;
using TWKQJSockOnSuccess = std::function<bool(void* Sender)>;

class TWKQJGenericServer : public TWKQJSock {
  VANTREL_RTL_CLASS(TWKQJGenericServer, TWKQJSock)
 public:
  TWKQJGenericServer();
  // Stops the loop and joins the listener thread; sessions are not waited
  // for here (see WaitForSessions).
  ~TWKQJGenericServer() override;

  void* Configuration = nullptr;  // the owner's; never used or freed here
  std::string Description;
  TWKQJSockOnSuccess OnAcceptConnection;
  TNotifyEvent OnProcessSession;
  TNotifyEvent OnEndSession;
  TNotifyEvent OnGoingIdle;
  TNotifyEvent OnMidnight;
  TNotifyEvent OnNoon;
  uint32_t IdleTimeout = 120000;
  // The stack of every session thread, in bytes (0: the platform's default,
  // which the owner lowers to what its sessions need).
  std::size_t SessionStackSize = 0;
  // Starts a session thread: False, or an exception whose message says why,
  // when it could not be started.  Replaceable by tests.
  std::function<bool(TQJThreadHook, void*)> StartSessionThread;
  // Called on the listener thread with the session object and the reason
  // when a session thread could not be started, before the connection is
  // closed.
  std::function<void(void* Sender, const std::string& Reason)> OnSessionRefused;

  bool Active() const { return FActive.load(); }
  bool Suspended() const { return FSuspended.load(); }
  int32_t FailedToStart() const { return FFailedToStart.load(); }
  int32_t ActiveConnectionCount() const { return FActiveConnectionCount.load(); }
  uint32_t LongestConnection() const { return FLongestConnection.load(std::memory_order_relaxed); }
  TDateTime FirstConnection() const { return FFirstConnection.load(std::memory_order_relaxed); }
  TDateTime LatestConnection() const { return FLatestConnection.load(std::memory_order_relaxed); }

  // Listens and runs the accept loop on the calling thread until Stop.
  void Start(const std::string& BindToIPv4, uint16_t Port);
  // Runs Start on the listener thread; returns once FailedToStart is no
  // longer negative (1000 when the thread could not be started).
  void StartInBackground(const std::string& BindToIPv4, uint16_t Port);
  // Ends the loop and joins the listener thread (unless called on it).
  void Stop();
  // Once Pause returns, new connections wait in the backlog until Resume.
  void Pause();
  void Resume();

  // Waits until no session thread of this server is alive; False when
  // TimeoutMS passed first.
  bool WaitForSessions(uint32_t TimeoutMS);
  // Shuts down both directions of every live session's connection, so
  // that blocked reads return as from a closed peer.
  void ShutdownSessions();

 private:
  void RunSession(TWKQJGenericServerSession* Session);
  void SessionEnded(TWKQJGenericServerSession* Session);
  void FireQuietly(const TNotifyEvent& Event);

  TWKQJGenericServer* FSelf = this;
  TDateTime FToday = 0;
  std::atomic<bool> FActive{false};
  std::atomic<bool> FSuspended{false};
  std::mutex FAcceptLock;  // the pause flag's check and the accept, against Pause
  std::atomic<bool> FLoopRunning{false};
  std::atomic<int32_t> FFailedToStart{-1};
  std::atomic<int32_t> FActiveConnectionCount{0};
  std::atomic<uint32_t> FLongestConnection{0};
  std::atomic<TDateTime> FFirstConnection{0};
  std::atomic<TDateTime> FLatestConnection{0};
  std::shared_ptr<TWKQJSessionRegistry> FRegistry = std::make_shared<TWKQJSessionRegistry>();
  std::thread FListenerThread;
};

}  // namespace vantrel
