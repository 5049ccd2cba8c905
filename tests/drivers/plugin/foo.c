/* Test plug-in "foo".  One file, built in several variants:
 *   FOO_VARIANT_FULL       the hook and all its declarations
 *   FOO_VARIANT_NOHOOK     no VANTRELLINKHOOK export
 *   FOO_VARIANT_MISSING    an AGF naming an export the library lacks
 *   FOO_VARIANT_BADHEADER  an AGF with a malformed header */
#include <stdint.h>
#include <string.h>

#include "host/vantrel_plugin.h"

#define FOO_EXPORT __attribute__((visibility("default")))

static int32_t hook_calls = 0;

FOO_EXPORT void foo_add(void **args, void *result) {
  *(int32_t *)result = *(int32_t *)args[0] + *(int32_t *)args[1];
}

FOO_EXPORT void foo_set(void **args) { *(int32_t *)args[0] = 42; }

FOO_EXPORT void foo_len(void **args, void *result) {
  const char *s = *(const char **)args[0];
  *(int32_t *)result = s ? (int32_t)strlen(s) : 0;
}

FOO_EXPORT void foo_calls(void **args, void *result) {
  (void)args;
  *(int32_t *)result = hook_calls;
}

FOO_EXPORT void foo_getsize(void **args, void *result) {
  (void)args;
  *(int32_t *)result = 7;
}

#ifndef FOO_VARIANT_NOHOOK
FOO_EXPORT void VANTRELLINKHOOK(uint64_t h, uint64_t c, AGP_t agp, AGF_t agf, AGT_t agt, AGC_t agc, AGCV_t agcv) {
  if (h != 0 && agp && agf && agt && agc && agcv) ++hook_calls;
#if defined(FOO_VARIANT_MISSING)
  agf(h, c, "foo_missing", "FooMissing:Integer");
#elif defined(FOO_VARIANT_BADHEADER)
  agf(h, c, "foo_add", "FooAdd(a,b:Integer:Integer");
#endif
  agf(h, c, "foo_add", "FooAdd(a,b:Integer):Integer");
  agp(h, c, "foo_set", "FooSet(var X:Integer)");
  agf(h, c, "foo_len", "FooLen(const S:String):Integer");
  agf(h, c, "foo_calls", "FooHookCalls:Integer");
  agt(c, "(fooRed, fooGreen)", "TFooColour");
  agc(c, "TFoo", "Pointer");
  agcv(h, c, "TFoo", "Size", "Integer", "foo_getsize", NULL);
}
#endif
