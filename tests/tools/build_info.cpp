// Prints what the tree builds: the targets, the two engine layouts and the
// sizes of the script value types.  `make run` runs it until kq2 exists.
#include <cstdio>

int main() {
  std::printf("Vantrel build\n");
  std::printf("  libraries: vantrel_rtl, vantrel_util, vantrel_engine_kq2, vantrel_engine_brelvox2\n");
  std::printf("  engine layouts: kq2 (source position in every instruction), brelvox2 (none)\n");
  std::printf("  kq2 and brelvox2 are not built yet\n");
  return 0;
}
