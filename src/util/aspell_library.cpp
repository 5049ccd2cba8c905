// GNU Aspell, loaded on first use (see rtl/lazy_library.h).
#pragma GCC visibility push(hidden)
#include <aspell.h>
#pragma GCC visibility pop

#include "rtl/lazy_library.h"

// One row for each Aspell function: its name, its parameters with their types, and the same
// parameters as bare call arguments. The last two lists must agree in number and order, because
// the first declares what the second passes on. The macro yields nothing until it is given an X,
// and a further Aspell function needs a row here before it can be called through the library.
#define VANTREL_ASPELL_ROUTINES(X)                                                                 \
  X(new_aspell_config, (), ())                                                                     \
  X(delete_aspell_config, (AspellConfig * c), (c))                                                 \
  X(aspell_config_replace, (AspellConfig * c, const char* k, const char* v), (c, k, v))            \
  X(new_aspell_speller, (AspellConfig * c), (c))                                                   \
  X(to_aspell_speller, (AspellCanHaveError * e), (e))                                              \
  X(delete_aspell_speller, (AspellSpeller * s), (s))                                               \
  X(aspell_error_number, (const AspellCanHaveError* e), (e))                                       \
  X(aspell_error_message, (const AspellCanHaveError* e), (e))                                      \
  X(delete_aspell_can_have_error, (AspellCanHaveError * e), (e))                                   \
  X(aspell_speller_check, (AspellSpeller * s, const char* w, int n), (s, w, n))                    \
  X(aspell_speller_suggest, (AspellSpeller * s, const char* w, int n), (s, w, n))                  \
  X(aspell_word_list_elements, (const AspellWordList* l), (l))                                     \
  X(aspell_string_enumeration_next, (AspellStringEnumeration * e), (e))                            \
  X(aspell_string_enumeration_next_wide, (AspellStringEnumeration * e, int w), (e, w))             \
  X(delete_aspell_string_enumeration, (AspellStringEnumeration * e), (e))

// Expands the list into AspellLibrary. Since loading waits for the first use, a program that never
// checks spelling also starts where Aspell is not installed.
VANTREL_LAZY_LIBRARY(AspellLibrary, VANTREL_ASPELL_SONAME, VANTREL_ASPELL_ROUTINES)
