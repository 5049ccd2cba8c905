/*
 * Resolves the names of a uses clause against a constant table and has the target declare what
 * each unit offers. HANDLEUSES drives it: the alias is mapped, the name is recorded on the target,
 * the units the row needs are served by recursion, and the row's own routines run last. A name
 * without a row goes on to a file lookup in the search folder and ends, if nothing is there, in a
 * warning. What has been loaded is known only from the target's list, so one loader can serve
 * several targets.
 */
#include "host/unit_loader.h"

#include <sys/stat.h>
#include <unistd.h>

#include <array>

#include "host/chains.h"
#include "units/ansisockets_unit.h"
#include "units/aspell_unit.h"
#include "units/balancedtrees_unit.h"
#include "units/bbs_unit.h"
#include "units/bits_unit.h"
#include "units/ciphers_unit.h"
#include "units/classes_unit.h"
#include "units/collections_unit.h"
#include "units/compressions_unit.h"
#include "units/databases/db_binding.h"
#include "units/datetime_unit.h"
#include "units/display/display_unit.h"
#include "units/environment_unit.h"
#include "units/expressions_unit.h"
#include "units/hashes_unit.h"
#include "units/htmltools_unit.h"
#include "units/http_unit.h"
#include "units/inifiles_unit.h"
#include "units/logging_unit.h"
#include "units/math_unit.h"
#include "units/pdfdoc_unit.h"
#include "units/streams_unit_process.h"
#include "units/sockets_unit.h"
#include "units/sorts_unit.h"
#include "units/stdlib_unit.h"
#include "units/streams_unit.h"
#include "units/strings_unit.h"
#include "units/variants_unit.h"
#include "units/wvsgraphics_unit.h"

namespace vantrel {

namespace {

// R(X) yields a routine's address together with its name as text, so a row cannot pair one routine
// with another's name.
#define R VANTREL_REGISTRATION

// The unit table: one row per unit, in the order a name is looked up.
// Joining a unit is one row here over its registration routine(s).
constexpr TUnitTableEntry kUnitTable[] = {
    // unit, aliases, units loaded first, registration routines in order
    {"datetime", "", "", {R(REGISTER_DATETIME)}},
    {"display", "crt", "", {R(REGISTER_CRT)}, false, true},
    {"environment", "dos", "streams", {R(REGISTER_ENVIRONMENT)}},
    {"math", "", "", {R(REGISTER_MATH)}},
    {"variants", "", "", {R(REGISTER_VARIANTS)}},
    {"classes", "object", "", {R(REGISTER_TOBJECT), R(REGISTER_TPERSISTENT), R(REGISTER_TCOMPONENT)}, true},
    {"streams", "", "classes",
     {R(REGISTER_TSTREAM), R(REGISTER_THANDLESTREAM), R(REGISTER_TFILESTREAM), R(REGISTER_TCUSTOMMEMORYSTREAM),
      R(REGISTER_TMEMORYSTREAM), R(REGISTER_TSTRINGSTREAM), R(REGISTER_TOUTPUTPIPESTREAM),
      R(REGISTER_TINPUTPIPESTREAM), R(REGISTER_TPROCESS)}},
    {"strings", "", "streams",
     {R(REGISTER_TSTRINGS), R(REGISTER_TSTRINGLIST), R(REGISTER_STRINGS), R(REGISTER_STRING)}},
    {"sorts", "", "", {R(REGISTER_SORTS)}},
    {"bbs", "", "strings", {R(REGISTER_BBS)}},
    {"expressions", "", "strings", {R(REGISTER_TREGEXPR)}},
    {"collections", "", "classes",
     {R(REGISTER_TCOLLECTION_FORWARD), R(REGISTER_TCOLLECTIONITEM), R(REGISTER_TCOLLECTION)}},
    {"logging", "", "classes", {R(REGISTER_TLOGGING)}},
    {"sockets", "socket", "classes", {R(REGISTER_TQJSOCK)}},
    {"ansisockets", "", "sockets", {R(REGISTER_ANSIBBS)}},
    {"inifiles", "", "strings", {R(REGISTER_TINIFILE)}},
    {"compressions", "compression", "", {R(REGISTER_COMPRESSION)}},
    {"ciphers", "", "", {R(REGISTER_CIPHER)}},
    {"hashes", "hash hashs", "", {R(REGISTER_HASH)}},
    {"bits", "", "", {R(REGISTER_BITSEQUENCE)}},
    {"stdlib", "", "", {R(REGISTER_STDLIB)}},
    {"balancedtrees", "", "classes", {R(REGISTER_TBALANCEDTREES)}},
    {"databases", "db database", "collections strings",
     {R(REGISTER_DB), R(REGISTER_TODBCQUERY), R(REGISTER_TSQL3QUERY)}},
    {"htmltools", "", "strings", {R(REGISTER_HTMLTOOLS)}},
    {"pdfdoc", "", "strings", {R(REGISTER_PDF)}},
    // The graphics unit declares over TObject and the two http classes.
    {"wvsgraphics", "", "classes http", {R(REGISTER_TGRAPH)}},
    {"chains", "", "", {R(REGISTER_CHAINING)}},
    {"aspell", "", "classes", {R(REGISTER_ASPELL)}},
    {"all", "",
     "display environment math datetime variants classes streams strings sorts bbs expressions collections "
     "logging sockets ansisockets inifiles compressions ciphers hashes bits stdlib balancedtrees databases "
     "htmltools pdfdoc wvsgraphics chains aspell",
     {}},
    {"http", "", "strings sockets", {R(REGISTER_QUELLIN)}},
};
// These checks tie the table to its "all" row, which sits at index 28 and names 28 units: each row
// but itself and http, which comes in through wvsgraphics. A new unit changes the row count, and a
// row put ahead of "all" shifts the index, so the numbers and the list have to be revised
// together.
static_assert(std::size(kUnitTable) == 30);
static_assert(kUnitTable[28].LoadsFirst.size() == 28);

#undef R

// The order matters: PNotifyEvent points to TNotifyEvent, which has to be declared before it.
constexpr TLoaderType kClassesTypes[] = {
    {"TNotifyEvent", "Procedure(Sender:TObject)"},
    {"PNotifyEvent", "^TNotifyEvent"},
    {"THandle", "LongWord"},
    {"DWord", "LongWord"},
    {"TComponentFileName", "string"},
    {"TSeekOrigin", "(soBeginning, soCurrent, soEnd)"},
    {"TCaption", "string"},
};

// stat follows symbolic links, so a link to a regular file counts, while a folder, a missing path
// or a failed call gives False.
bool IsRegularFile(const std::string& Path) {
  struct stat st {};
  return ::stat(Path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

}  // namespace

std::span<const TLoaderType> ClassesLoaderTypes() { return kClassesTypes; }
std::span<const TUnitTableEntry> UnitTable() { return kUnitTable; }

TUnitLoader::TUnitLoader(bool ServerVariant, std::string Folder) : FServer(ServerVariant), FFolder(std::move(Folder)) {}

// Only aliases are compared; a unit's own name and an unknown name both come back unchanged. The
// result may view the caller's characters, so it must not outlive them.
std::string_view TUnitLoader::MapAlias(std::string_view Name) const {
  for (const TUnitTableEntry& row : kUnitTable) {
    // On the server crt therefore stays crt, and FindUnit has no row of that name.
    if (FServer && row.InterpreterOnly) continue;
    for (std::string_view alias : row.Aliases)
      if (alias == Name) return row.Name;
  }
  return Name;
}

const TUnitTableEntry* TUnitLoader::FindUnit(std::string_view Name) const {
  for (const TUnitTableEntry& row : kUnitTable) {
    // Unit names are unique in the table, so the first match settles the search. A null for a
    // hidden row makes HANDLEUSES treat display on the server like a name it does not know.
    if (row.Name == Name) return (FServer && row.InterpreterOnly) ? nullptr : &row;
  }
  return nullptr;
}

bool TUnitLoader::ISUNITLOADED(const std::vector<std::string>& LoadedUnits, std::string_view Name) {
  for (const std::string& u : LoadedUnits)
    if (u == Name) return true;
  return false;
}

bool TUnitLoader::IsPluginUnitName(std::string_view Name) {
  // Without this test an empty name would pass the loop and stand for a file called ".so".
  if (Name.empty()) return false;
  for (const char c : Name) {
    if (!((c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '_')) return false;
  }
  return true;
}

// Worked out at each call, so a relative folder follows the working folder of the moment. With
// /srv as the working folder, "" gives "/srv/", "lib" gives "/srv/lib/" and "/opt/u" gives
// "/opt/u/".
std::string TUnitLoader::SearchFolder() const {
  std::string folder = FFolder;
  if (folder.empty() || folder[0] != '/') {
    char buf[4096];
    std::string cwd = ::getcwd(buf, sizeof buf) != nullptr ? std::string(buf) : std::string(".");
    folder = folder.empty() ? cwd : cwd + "/" + folder;
  }
  if (folder.back() != '/') folder += '/';
  return folder;
}

bool TUnitLoader::HANDLEUSES(TUnitLoaderTarget& Target, std::string_view Name) const {
  const std::string name(MapAlias(Name));
  if (ISUNITLOADED(Target.LoadedUnits(), name)) return true;
  // Recorded before anything is loaded, so a unit reached again through its own dependencies ends
  // the recursion at the check above. An unknown name is recorded too and so warns once per
  // target. The list keeps the order of requests, not of registration: "db" on an empty target
  // records databases, collections, classes, strings, streams, while the routines run for classes,
  // collections, streams, strings, databases.
  Target.LoadedUnits().push_back(name);
  Target.AddUnitNamespace(name);

  if (const TUnitTableEntry* row = FindUnit(name)) {
    for (std::string_view first : row->LoadsFirst) {
      if (!ISUNITLOADED(Target.LoadedUnits(), first)) HANDLEUSES(Target, first);
    }
    bool first = true;
    // A row without routines, such as "all", has done its work once its dependencies are served.
    for (const TUnitRegistration& routine : row->Registrations) {
      Target.RunRegistration(routine);
      if (first && row->LoaderTypesAfterFirst) {
        for (const TLoaderType& t : kClassesTypes) Target.AddGlobalType(t.TypeText, t.Name);
      }
      first = false;
    }
    return true;
  }

  const std::string folder = SearchFolder();
  // Only plain names are looked up as plug-ins; no name can form a path.
  if (IsPluginUnitName(name) && IsRegularFile(folder + name + ".so")) {
    Target.LoadPlugin(folder, name);
    return true;
  }
  // The marker file is not read; its presence only keeps the warning away. Names the plug-in rule
  // refuses, such as one with a dot, still get here, so the slash is ruled out separately.
  if (name.find('/') == std::string::npos && IsRegularFile(folder + name + ".u")) return true;
  Target.WriteLine("$Warning: unknown unit: " + name);
  return true;
}

}  // namespace vantrel
