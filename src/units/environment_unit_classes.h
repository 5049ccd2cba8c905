// TFindClass and TBinaryFileClass of the unit environment.
#pragma once

#include "units/class_binding.h"

namespace vantrel {

TClassDeclarations TFindClassDeclarations();
TClassDeclarations TBinaryFileClassDeclarations();

}  // namespace vantrel
