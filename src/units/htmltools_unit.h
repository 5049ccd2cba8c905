// The script unit "htmltools" (REGISTER_HTMLTOOLS): form fields, HTML entities,
// URL escapes and IP address texts.
#pragma once

#include <span>

#include "units/unit_decl.h"

namespace vantrel {

std::span<const TUnitRow> HtmlToolsUnitRows();  // 11 routines
void REGISTER_HTMLTOOLS(TZaroCompiler& C);

}  // namespace vantrel
