/*
 * Sets up a recursive POSIX mutex through a temporary attribute object, which is destroyed even
 * when a step after its own initialisation fails.
 */
#include "util/classes.h"

namespace vantrel {

int32_t INITIALIZECRITICALSECTION(pthread_mutexattr_t& Attr, pthread_mutex_t& zrCriticalSection) {
  int rc = pthread_mutexattr_init(&Attr);
  if (rc != 0) return rc;
  rc = pthread_mutexattr_settype(&Attr, PTHREAD_MUTEX_RECURSIVE);
  if (rc == 0) rc = pthread_mutex_init(&zrCriticalSection, &Attr);
  const int destroyed = pthread_mutexattr_destroy(&Attr);
  return rc != 0 ? rc : destroyed;
}

}  // namespace vantrel
