// brelvox2: the connection server.
#include "engine/compiler/core_template.h"
#include "host/server_program.h"

namespace vantrel {
// Made by core_template_gen when the program is built.
extern const TZaroCoreTemplate kZaroCoreTemplate;
}  // namespace vantrel

int main(int argc, char** argv) {
  vantrel::ZaroSetCoreTemplate(&vantrel::kZaroCoreTemplate);
  return vantrel::BrelvoxMain(argc, argv);
}
