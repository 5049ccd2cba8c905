// The script unit "strings": the string-list classes (REGISTER_TSTRINGS,
// REGISTER_TSTRINGLIST), the extras (REGISTER_STRINGS) and the routine
// library with the type TTextLineBreakStyle (REGISTER_STRING).
#pragma once

#include <span>
#include <string>
#include <string_view>

#include "units/class_binding.h"
#include "units/unit_decl.h"

namespace vantrel {

TUnitRows TStringsDeclarations();
TUnitRows TStringListDeclarations();
void REGISTER_TSTRINGS(TZaroCompiler& C);
void REGISTER_TSTRINGLIST(TZaroCompiler& C);

std::span<const TUnitRow> StringsExtrasRows();   // REGISTER_STRINGS: 25 routines
std::span<const TUnitRow> StringRoutineRows();   // REGISTER_STRING: the type, then 87 routines
void REGISTER_STRINGS(TZaroCompiler& C);
void REGISTER_STRING(TZaroCompiler& C);

// Pieces with logic of their own, exposed for tests.
std::string ConvertToWords(double N, bool UseCurrency);
bool IsMatch(std::string_view Pattern, std::string_view Text, bool CaseInsensitive);
long double FuzzyMatch(std::string_view S1, std::string_view S2);

}  // namespace vantrel
