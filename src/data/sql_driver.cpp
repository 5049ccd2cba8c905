#include "data/sql_driver.h"

#include <algorithm>
#include <mutex>
#include <thread>
#include <utility>
#include <vector>

namespace vantrel {

namespace {

// Every open connection with the thread that opened it.  A driver is used
// by the thread that opened it, so only that thread closes it here.
struct TOpenConnections {
  std::mutex mutex;
  std::vector<std::pair<std::thread::id, TSqlDriver*>> open;
};

TOpenConnections& Open() {
  static TOpenConnections* const o = new TOpenConnections();  // outlives every thread
  return *o;
}

}  // namespace

void RegisterOpenConnection(TSqlDriver* Driver) {
  TOpenConnections& o = Open();
  std::lock_guard guard(o.mutex);
  o.open.emplace_back(std::this_thread::get_id(), Driver);
}

void UnregisterConnection(TSqlDriver* Driver) noexcept {
  TOpenConnections& o = Open();
  std::lock_guard guard(o.mutex);
  std::erase_if(o.open, [Driver](const auto& e) { return e.second == Driver; });
}

void CloseThreadConnections() noexcept {
  std::vector<TSqlDriver*> mine;
  {
    TOpenConnections& o = Open();
    std::lock_guard guard(o.mutex);
    const std::thread::id self = std::this_thread::get_id();
    for (const auto& e : o.open)
      if (e.first == self) mine.push_back(e.second);
  }
  for (TSqlDriver* d : mine) {
    try {
      d->Disconnect();  // unregisters it
    } catch (...) {
    }
    UnregisterConnection(d);
  }
}

}  // namespace vantrel
