// PCRE2's 8-bit library, loaded on first use (see rtl/lazy_library.h).
#pragma GCC visibility push(hidden)
#define PCRE2_CODE_UNIT_WIDTH 8
#include <pcre2.h>
#pragma GCC visibility pop

#include "rtl/lazy_library.h"

// Each entry gives X three things: a routine's name, its parameter list and the same parameters as
// call arguments. The parentheses keep the commas of a list inside one macro argument, so the
// second and third parts must agree in number and order. The names carry the suffix _8 because
// PCRE2 gives each code unit width its own set of symbols; with the width set to 8, pcre2_match in
// regex.cpp turns into pcre2_match_8. The entries are the PCRE2 routines that regex.cpp calls.
#define VANTREL_PCRE2_ROUTINES(X)                                                                         \
  X(pcre2_compile_8, (PCRE2_SPTR p, PCRE2_SIZE n, uint32_t o, int* e, PCRE2_SIZE* eo, pcre2_compile_context* c), \
    (p, n, o, e, eo, c))                                                                                  \
  X(pcre2_code_free_8, (pcre2_code * c), (c))                                                             \
  X(pcre2_get_error_message_8, (int e, PCRE2_UCHAR* b, PCRE2_SIZE n), (e, b, n))                         \
  X(pcre2_match_data_create_from_pattern_8, (const pcre2_code* c, pcre2_general_context* g), (c, g))      \
  X(pcre2_match_data_free_8, (pcre2_match_data * d), (d))                                                 \
  X(pcre2_match_context_create_8, (pcre2_general_context * g), (g))                                       \
  X(pcre2_match_context_free_8, (pcre2_match_context * c), (c))                                           \
  X(pcre2_set_match_limit_8, (pcre2_match_context * c, uint32_t n), (c, n))                               \
  X(pcre2_set_depth_limit_8, (pcre2_match_context * c, uint32_t n), (c, n))                               \
  X(pcre2_set_heap_limit_8, (pcre2_match_context * c, uint32_t n), (c, n))                                \
  X(pcre2_match_8,                                                                                        \
    (const pcre2_code* c, PCRE2_SPTR s, PCRE2_SIZE n, PCRE2_SIZE st, uint32_t o, pcre2_match_data* d,     \
     pcre2_match_context* x),                                                                             \
    (c, s, n, st, o, d, x))                                                                               \
  X(pcre2_get_ovector_count_8, (pcre2_match_data * d), (d))                                               \
  X(pcre2_pattern_info_8, (const pcre2_code* c, uint32_t w, void* r), (c, w, r))                          \
  X(pcre2_get_ovector_pointer_8, (pcre2_match_data * d), (d))

// The list goes in as a bare name. A function-like macro expands just where parentheses follow it,
// so the receiving macro can apply it to an X of its own.
VANTREL_LAZY_LIBRARY(Pcre2Library, VANTREL_PCRE2_SONAME, VANTREL_PCRE2_ROUTINES)
