// Prints what the tree builds: the targets, the two engine layouts and the
// sizes of the script value types.  `make run` runs it until kq2 exists.
#include <cstdio>

#include "rtl/currency.h"
#include "rtl/dynarray.h"
#include "rtl/extended.h"
#include "rtl/shortstring.h"
#include "rtl/strings.h"
#include "rtl/variant.h"

using namespace vantrel;

int main() {
  std::printf("Vantrel build\n");
  std::printf("  libraries: vantrel_rtl, vantrel_util, vantrel_engine_kq2, vantrel_engine_brelvox2\n");
  std::printf("  engine layouts: kq2 (source position in every instruction), brelvox2 (none)\n");
  std::printf("  value sizes in script memory (bytes):\n");
  std::printf("    AnsiString %zu, UnicodeString %zu, dynamic array %zu (one pointer, nil = empty)\n",
              sizeof(AnsiString), sizeof(UnicodeString), sizeof(void*));
  std::printf("    ShortString %zu, Currency %zu, Extended %zu, Variant %zu\n", sizeof(ShortString),
              sizeof(Currency), kExtendedSize, sizeof(Variant));
  std::printf("  kq2 and brelvox2 are not built yet\n");
  return 0;
}
