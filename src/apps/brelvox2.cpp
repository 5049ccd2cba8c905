// brelvox2: the connection server.
#include "engine/compiler/core_template.h"
#include "host/server_program.h"

int main(int argc, char** argv) {
  // The core template is set before BrelvoxMain runs, whose result becomes the exit status.
  vantrel::SetCoreTemplate(&vantrel::kZaroCoreTemplate);
  return vantrel::BrelvoxMain(argc, argv);
}
