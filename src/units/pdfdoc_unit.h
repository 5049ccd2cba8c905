// The unit pdfdoc: the PDF writer's types and the script classes TPDFCanvas
// and TPDFDoc over the native document and its canvas.
#pragma once

#include "units/class_binding.h"

namespace vantrel {

class TZaroCompiler;

// Everything REGISTER_PDF declares, in order.
TUnitRows PdfDocDeclarations();
void REGISTER_PDF(TZaroCompiler& C);

}  // namespace vantrel
