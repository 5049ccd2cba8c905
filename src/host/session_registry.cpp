#include "host/session_registry.h"

#include "engine/compiler/compiler.h"
#include "net/generic_server.h"

namespace vantrel {

TSessionRegistry& TSessionRegistry::Instance() {
  static TSessionRegistry registry;
  return registry;
}

void TSessionRegistry::Add(uint64_t Tid, TSessionControl* Control) {
  std::lock_guard<std::mutex> g(FLock);
  FSessions[Tid] = Control;
}

void TSessionRegistry::Remove(uint64_t Tid) {
  std::lock_guard<std::mutex> g(FLock);
  FSessions.erase(Tid);
}

// The flag first, then the run: a session that starts a pass sets the run
// going and then looks at the flag again.
void TSessionRegistry::Stop(TSessionControl& C, bool ShutDownConnection) {
  C.StopRequested.store(true);
  if (TZaroCompiler* c = C.Compiler.load()) c->SetDoContinue(TInitBool::bFalse);
  // Through the session's close lock: a descriptor being closed (and maybe
  // reused at once by another connection) is never shut down from here.
  if (ShutDownConnection && C.Connection != nullptr) C.Connection->ShutdownUnlessClosing();
}

bool TSessionRegistry::RequestStop(uint64_t Tid) {
  std::lock_guard<std::mutex> g(FLock);
  auto it = FSessions.find(Tid);
  if (it == FSessions.end()) return false;
  Stop(*it->second, true);
  return true;
}

int TSessionRegistry::RequestStopAll() {
  std::lock_guard<std::mutex> g(FLock);
  for (auto& [tid, c] : FSessions) Stop(*c, false);
  return static_cast<int>(FSessions.size());
}

void TSessionRegistry::RepeatStops() {
  std::lock_guard<std::mutex> g(FLock);
  for (auto& [tid, c] : FSessions)
    if (c->StopRequested.load()) Stop(*c, false);
}

bool TSessionRegistry::Contains(uint64_t Tid) {
  std::lock_guard<std::mutex> g(FLock);
  return FSessions.count(Tid) != 0;
}

int TSessionRegistry::Count() {
  std::lock_guard<std::mutex> g(FLock);
  return static_cast<int>(FSessions.size());
}

}  // namespace vantrel
