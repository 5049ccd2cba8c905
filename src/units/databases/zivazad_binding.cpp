// The unit databases: TZivazadDataset, the data set over xBase tables.
#include "units/databases/db_binding.h"

namespace vantrel {

TClassDeclarations TZivazadDatasetDeclarations() { return {}; }

}  // namespace vantrel
