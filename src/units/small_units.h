// The small script units over the utility library: "compressions"
// (REGISTER_COMPRESSION), "ciphers" (REGISTER_CIPHER), "bits"
// (REGISTER_BITSEQUENCE), "stdlib" (REGISTER_STDLIB) and "htmltools"
// (REGISTER_HTMLTOOLS).
#pragma once

#include <span>

#include "units/unit_decl.h"

namespace vantrel {

std::span<const TUnitRow> CompressionsUnitRows();  // 10 procedures
std::span<const TUnitRow> CiphersUnitRows();       // 9 functions
std::span<const TUnitRow> BitsUnitRows();          // 13 routines
std::span<const TUnitRow> StdlibUnitRows();        // 8 routines
std::span<const TUnitRow> HtmlToolsUnitRows();     // 11 routines
void REGISTER_COMPRESSION(TZaroCompiler& C);
void REGISTER_CIPHER(TZaroCompiler& C);
void REGISTER_BITSEQUENCE(TZaroCompiler& C);
void REGISTER_STDLIB(TZaroCompiler& C);
void REGISTER_HTMLTOOLS(TZaroCompiler& C);

}  // namespace vantrel
