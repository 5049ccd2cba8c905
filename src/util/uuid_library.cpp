// libuuid, loaded on first use (see rtl/lazy_library.h): only new GUIDs
// need it.
#pragma GCC visibility push(hidden)
#include <uuid/uuid.h>
#pragma GCC visibility pop

#include "rtl/lazy_library.h"

#define VANTREL_UUID_ROUTINES(X) X(uuid_generate_time, (uuid_t out), (out))

VANTREL_LAZY_LIBRARY(UuidLibrary, VANTREL_UUID_SONAME, VANTREL_UUID_ROUTINES)
