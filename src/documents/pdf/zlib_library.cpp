// zlib, loaded on first use (see rtl/lazy_library.h): only compressed PDF
// streams need it.
#pragma GCC visibility push(hidden)
#include <zlib.h>
#pragma GCC visibility pop

#include "rtl/lazy_library.h"

#define VANTREL_ZLIB_ROUTINES(X)                                                                      \
  X(compressBound, (uLong n), (n))                                                                    \
  X(compress2, (Bytef * d, uLongf * dn, const Bytef* s, uLong sn, int level), (d, dn, s, sn, level))

VANTREL_LAZY_LIBRARY(ZlibLibrary, VANTREL_ZLIB_SONAME, VANTREL_ZLIB_ROUTINES)
