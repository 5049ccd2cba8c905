// The running sessions of the server, keyed by the thread id its log lines
// show in braces: how the main thread asks one session (a kill request) or
// all of them (the stop) to end, cooperatively.
#pragma once

#include <atomic>
#include <cstdint>
#include <map>
#include <mutex>

namespace vantrel {

class TZaroCompiler;
class TWKQJGenericServerSession;

// One session's handles, owned by its thread; registered for its life.
struct TSessionControl {
  std::atomic<bool> StopRequested{false};
  // The compiler of the pass under way, or nil between passes.
  std::atomic<TZaroCompiler*> Compiler{nullptr};
  TWKQJGenericServerSession* Connection = nullptr;
};

class TSessionRegistry {
 public:
  static TSessionRegistry& Instance();

  void Add(uint64_t Tid, TSessionControl* Control);
  // After this returns, no request reaches Control any more.
  void Remove(uint64_t Tid);
  // Asks the session of thread Tid to stop: its chain loop starts no further
  // pass, its run leaves through its finally parts, and its connection is
  // shut down both ways.  False when no running session has that id.
  bool RequestStop(uint64_t Tid);
  // The same for every running session; the number asked.
  int RequestStopAll();
  // Repeats the run-stop request for sessions already asked (a finally part
  // that loops sets the machine going again).
  void RepeatStops();
  int Count();
  bool Contains(uint64_t Tid);

 private:
  void Stop(TSessionControl& C, bool ShutDownConnection);
  std::mutex FLock;
  std::map<uint64_t, TSessionControl*> FSessions;
};

}  // namespace vantrel
