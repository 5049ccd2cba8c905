// Base classes of the utility library's objects: TWKQJComponent and its
// locking descendant TWKQJComponentCritical (one recursive mutex per
// object), FREEANDNIL and INITIALIZECRITICALSECTION.
#pragma once

#include <pthread.h>

#include <cstdint>
#include <mutex>
#include <string>

#include "rtl/object.h"

namespace vantrel {

// Derives from the run-time TObject, so that script bindings hand these
// objects out through the same handle checks as every other object.
class TWKQJComponent : public TObject {
  VANTREL_RTL_CLASS(TWKQJComponent, TObject)
 public:
  TWKQJComponent() = default;
  ~TWKQJComponent() override = default;

  // Property ReleaseDate: always "2019-12-18"; the setter ignores its argument.
  std::string GETRELEASEDATE() const { return "2019-12-18"; }
  void SETRELEASEDATE(const std::string&) {}
};

class TWKQJComponentCritical : public TWKQJComponent {
  VANTREL_RTL_CLASS(TWKQJComponentCritical, TWKQJComponent)
 public:
  TWKQJComponentCritical() = default;
  ~TWKQJComponentCritical() override = default;

  // Reads and writes share the one recursive mutex; calls may nest on a thread.
  void STARTINGREAD() { FCRITICALSECTION.lock(); }
  void FINISHEDREAD() { FCRITICALSECTION.unlock(); }
  void STARTINGWRITE() { FCRITICALSECTION.lock(); }
  void FINISHEDWRITE() { FCRITICALSECTION.unlock(); }

 protected:
  std::recursive_mutex FCRITICALSECTION;
};

// Initialises Attr as recursive, the mutex with it, then releases Attr;
// 0 or the first failing call's error number.
int32_t INITIALIZECRITICALSECTION(pthread_mutexattr_t& Attr, pthread_mutex_t& zrCriticalSection);

// Clears the variable, then frees the object it held.
template <class T>
void FREEANDNIL(T*& Obj) {
  T* held = Obj;
  Obj = nullptr;
  delete held;
}

}  // namespace vantrel
