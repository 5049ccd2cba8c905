// kq2: the command-line interpreter.  Compiles one script file in memory and
// runs it on the virtual machine, on the console; with -g it writes the .px
// image instead.  The program lives in src/host/kq2_program.
#include "engine/compiler/core_template.h"
#include "host/kq2_program.h"

int main(int argc, char** argv) {
  vantrel::SetCoreTemplate(&vantrel::kZaroCoreTemplate);
  return vantrel::Kq2Main(argc, argv);
}
