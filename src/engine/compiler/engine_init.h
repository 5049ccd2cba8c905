// Process start-up of the script engine: the evaluation grid and type
// system, the tree's intrinsic node factory, the makers of the
// internal-method names and the parser's hooks over the intrinsic nodes.
// Hosts call InitCompilerUnit once before the first compiler is made
// (later calls do nothing).
#pragma once

namespace vantrel {

void InitCompilerUnit();

}  // namespace vantrel
