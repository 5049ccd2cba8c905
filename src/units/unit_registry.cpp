/*
 * Maps registration names to the functions that declare a script unit on a compiler. The table is
 * a constant array in an unnamed namespace, so other files reach it only through
 * UnitRegistrations, which hands out a view without the first row. A caller finds a row by its
 * name and calls the function pointer beside it with the compiler to fill; no routine is run from
 * here.
 */
#include "units/unit_registry.h"

#include <iterator>

#include "units/bbs_unit.h"
#include "units/class_units.h"

#include "units/databases/db_binding.h"
#include "units/datetime_unit.h"
#include "units/environment_unit.h"
#include "units/hashes_unit.h"
#include "units/library2_classes.h"
#include "units/display/display_unit.h"
#include "units/math_unit.h"
#include "units/pdfdoc_unit.h"
#include "units/process_binding.h"
#include "units/regexpr_binding.h"
#include "units/small_units.h"
#include "units/sorts_unit.h"
#include "units/net/net_units.h"
#include "units/strings_unit.h"
#include "units/variants_unit.h"

namespace vantrel {

// One line per registration routine: declare it here, list it below.
// (Keep both lists in the unit table's order of units.)

namespace {

// The string and the address in a row are matched by hand: a misspelt string still compiles, but
// the routine is then not found under the expected name. A missing definition, by contrast, fails
// at link time, because the table takes the address of each routine.
constexpr TUnitRegistration kRegistrations[] = {
    {"", nullptr},  // placeholder so that the table is never empty
    {"REGISTER_TOBJECT", &REGISTER_TOBJECT},
    {"REGISTER_TPERSISTENT", &REGISTER_TPERSISTENT},
    {"REGISTER_TCOMPONENT", &REGISTER_TCOMPONENT},
    {"REGISTER_TSTREAM", &REGISTER_TSTREAM},
    {"REGISTER_THANDLESTREAM", &REGISTER_THANDLESTREAM},
    {"REGISTER_TFILESTREAM", &REGISTER_TFILESTREAM},
    {"REGISTER_TCUSTOMMEMORYSTREAM", &REGISTER_TCUSTOMMEMORYSTREAM},
    {"REGISTER_TMEMORYSTREAM", &REGISTER_TMEMORYSTREAM},
    {"REGISTER_TSTRINGSTREAM", &REGISTER_TSTRINGSTREAM},
    {"REGISTER_TOUTPUTPIPESTREAM", &REGISTER_TOUTPUTPIPESTREAM},
    {"REGISTER_TINPUTPIPESTREAM", &REGISTER_TINPUTPIPESTREAM},
    {"REGISTER_TPROCESS", &REGISTER_TPROCESS},
    {"REGISTER_TSTRINGS", &REGISTER_TSTRINGS},
    {"REGISTER_TSTRINGLIST", &REGISTER_TSTRINGLIST},
    {"REGISTER_TCOLLECTION_FORWARD", &REGISTER_TCOLLECTION_FORWARD},
    {"REGISTER_TCOLLECTIONITEM", &REGISTER_TCOLLECTIONITEM},
    {"REGISTER_TCOLLECTION", &REGISTER_TCOLLECTION},
    {"REGISTER_CRT", &REGISTER_CRT},
    {"REGISTER_ENVIRONMENT", &REGISTER_ENVIRONMENT},
    {"REGISTER_DATETIME", &REGISTER_DATETIME},
    {"REGISTER_MATH", &REGISTER_MATH},
    {"REGISTER_STRINGS", &REGISTER_STRINGS},
    {"REGISTER_STRING", &REGISTER_STRING},
    {"REGISTER_PDF", &REGISTER_PDF},
    {"REGISTER_BBS", &REGISTER_BBS},
    {"REGISTER_TREGEXPR", &REGISTER_TREGEXPR},
    {"REGISTER_TQJSOCK", &REGISTER_TQJSOCK},
    {"REGISTER_ANSIBBS", &REGISTER_ANSIBBS},
    {"REGISTER_QUELLIN", &REGISTER_QUELLIN},
    {"REGISTER_TGRAPH", &REGISTER_TGRAPH},
    {"REGISTER_HASH", &REGISTER_HASH},
    {"REGISTER_COMPRESSION", &REGISTER_COMPRESSION},
    {"REGISTER_CIPHER", &REGISTER_CIPHER},
    {"REGISTER_BITSEQUENCE", &REGISTER_BITSEQUENCE},
    {"REGISTER_STDLIB", &REGISTER_STDLIB},
    {"REGISTER_HTMLTOOLS", &REGISTER_HTMLTOOLS},
    {"REGISTER_TLOGGING", &REGISTER_TLOGGING},
    {"REGISTER_TINIFILE", &REGISTER_TINIFILE},
    {"REGISTER_TBALANCEDTREES", &REGISTER_TBALANCEDTREES},
    {"REGISTER_SORTS", &REGISTER_SORTS},
    {"REGISTER_VARIANTS", &REGISTER_VARIANTS},
    {"REGISTER_ASPELL", &REGISTER_ASPELL},
    {"REGISTER_DB", &REGISTER_DB},
    {"REGISTER_TODBCQUERY", &REGISTER_TODBCQUERY},
    {"REGISTER_TSQL3QUERY", &REGISTER_TSQL3QUERY},
};

}  // namespace

std::span<const TUnitRegistration> UnitRegistrations() {
  std::span<const TUnitRegistration> all(kRegistrations);
  // Drops the placeholder, whose Proc is null, so that callers can call the Proc of each row they
  // get without testing it. The placeholder must stay first: a real row in its place would be
  // hidden, and the null one exposed. The view points at static storage and stays valid until the
  // program ends.
  return all.subspan(1);
}

}  // namespace vantrel
