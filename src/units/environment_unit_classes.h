// TFindClass and TBinaryFileClass of the unit environment.
#pragma once

#include "units/class_binding.h"

namespace vantrel {

TUnitRows TFindClassDeclarations();
TUnitRows TBinaryFileClassDeclarations();

}  // namespace vantrel
