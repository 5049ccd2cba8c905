#include "host/unit_loader.h"

#include <sys/stat.h>
#include <unistd.h>

#include <array>

namespace vantrel {

namespace {

using SV = std::string_view;

constexpr SV kNone[] = {""};
constexpr std::span<const SV> kEmpty(kNone, 0);

// Aliases.
constexpr SV aDisplay[] = {"crt"};
constexpr SV aEnvironment[] = {"dos"};
constexpr SV aClasses[] = {"object"};
constexpr SV aSockets[] = {"socket"};
constexpr SV aCompressions[] = {"compression"};
constexpr SV aHashes[] = {"hash", "hashs"};
constexpr SV aDatabases[] = {"db", "database"};

// Units loaded first.
constexpr SV fStreams[] = {"streams"};
constexpr SV fClasses[] = {"classes"};
constexpr SV fStrings[] = {"strings"};
constexpr SV fSockets[] = {"sockets"};
constexpr SV fDatabases[] = {"collections", "strings"};
constexpr SV fHttp[] = {"strings", "sockets"};
// The graphics unit declares over TObject and the two http classes.
constexpr SV fGraphics[] = {"classes", "http"};
constexpr SV fAll[] = {"display",     "environment", "math",        "datetime",  "variants",      "classes",
                       "streams",     "strings",     "sorts",       "bbs",       "expressions",   "collections",
                       "logging",     "sockets",     "ansisockets", "inifiles",  "compressions",  "ciphers",
                       "hashes",      "bits",        "stdlib",      "balancedtrees", "databases", "htmltools",
                       "pdfdoc",      "wvsgraphics", "chains",      "aspell"};
static_assert(std::size(fAll) == 28);

// Registration routines.
constexpr SV rDatetime[] = {"REGISTER_DATETIME"};
constexpr SV rDisplay[] = {"REGISTER_CRT"};
constexpr SV rEnvironment[] = {"REGISTER_ENVIRONMENT"};
constexpr SV rMath[] = {"REGISTER_MATH"};
constexpr SV rVariants[] = {"REGISTER_VARIANTS"};
constexpr SV rClasses[] = {"REGISTER_TOBJECT", "REGISTER_TPERSISTENT", "REGISTER_TCOMPONENT"};
constexpr SV rStreams[] = {"REGISTER_TSTREAM",           "REGISTER_THANDLESTREAM",    "REGISTER_TFILESTREAM",
                           "REGISTER_TCUSTOMMEMORYSTREAM", "REGISTER_TMEMORYSTREAM",  "REGISTER_TSTRINGSTREAM",
                           "REGISTER_TOUTPUTPIPESTREAM", "REGISTER_TINPUTPIPESTREAM", "REGISTER_TPROCESS"};
constexpr SV rStrings[] = {"REGISTER_TSTRINGS", "REGISTER_TSTRINGLIST", "REGISTER_STRINGS", "REGISTER_STRING"};
constexpr SV rSorts[] = {"REGISTER_SORTS"};
constexpr SV rBbs[] = {"REGISTER_BBS"};
constexpr SV rExpressions[] = {"REGISTER_TREGEXPR"};
constexpr SV rCollections[] = {"REGISTER_TCOLLECTION_FORWARD", "REGISTER_TCOLLECTIONITEM", "REGISTER_TCOLLECTION"};
constexpr SV rLogging[] = {"REGISTER_TLOGGING"};
constexpr SV rSockets[] = {"REGISTER_TQJSOCK"};
constexpr SV rAnsiSockets[] = {"REGISTER_ANSIBBS"};
constexpr SV rIniFiles[] = {"REGISTER_TINIFILE"};
constexpr SV rCompressions[] = {"REGISTER_COMPRESSION"};
constexpr SV rCiphers[] = {"REGISTER_CIPHER"};
constexpr SV rHashes[] = {"REGISTER_HASH"};
constexpr SV rBits[] = {"REGISTER_BITSEQUENCE"};
constexpr SV rStdlib[] = {"REGISTER_STDLIB"};
constexpr SV rBalancedTrees[] = {"REGISTER_TBALANCEDTREES"};
constexpr SV rDatabases[] = {"REGISTER_DB", "REGISTER_TODBCQUERY", "REGISTER_TSQL3QUERY"};
constexpr SV rHtmlTools[] = {"REGISTER_HTMLTOOLS"};
constexpr SV rPdfDoc[] = {"REGISTER_PDF"};
constexpr SV rGraphics[] = {"REGISTER_TGRAPH"};
constexpr SV rChains[] = {"REGISTER_CHAINING"};
constexpr SV rAspell[] = {"REGISTER_ASPELL"};
constexpr SV rHttp[] = {"REGISTER_QUELLIN"};

constexpr TUnitTableEntry kUnitTable[] = {
    {"datetime", kEmpty, kEmpty, rDatetime},
    {"display", aDisplay, kEmpty, rDisplay, false, true},
    {"environment", aEnvironment, fStreams, rEnvironment},
    {"math", kEmpty, kEmpty, rMath},
    {"variants", kEmpty, kEmpty, rVariants},
    {"classes", aClasses, kEmpty, rClasses, true},
    {"streams", kEmpty, fClasses, rStreams},
    {"strings", kEmpty, fStreams, rStrings},
    {"sorts", kEmpty, kEmpty, rSorts},
    {"bbs", kEmpty, fStrings, rBbs},
    {"expressions", kEmpty, fStrings, rExpressions},
    {"collections", kEmpty, fClasses, rCollections},
    {"logging", kEmpty, fClasses, rLogging},
    {"sockets", aSockets, fClasses, rSockets},
    {"ansisockets", kEmpty, fSockets, rAnsiSockets},
    {"inifiles", kEmpty, fStrings, rIniFiles},
    {"compressions", aCompressions, kEmpty, rCompressions},
    {"ciphers", kEmpty, kEmpty, rCiphers},
    {"hashes", aHashes, kEmpty, rHashes},
    {"bits", kEmpty, kEmpty, rBits},
    {"stdlib", kEmpty, kEmpty, rStdlib},
    {"balancedtrees", kEmpty, fClasses, rBalancedTrees},
    {"databases", aDatabases, fDatabases, rDatabases},
    {"htmltools", kEmpty, fStrings, rHtmlTools},
    {"pdfdoc", kEmpty, fStrings, rPdfDoc},
    {"wvsgraphics", kEmpty, fGraphics, rGraphics},
    {"chains", kEmpty, kEmpty, rChains},
    {"aspell", kEmpty, fClasses, rAspell},
    {"all", kEmpty, fAll, kEmpty},
    {"http", kEmpty, fHttp, rHttp},
};
static_assert(std::size(kUnitTable) == 30);

constexpr TLoaderType kClassesTypes[] = {
    {"TNotifyEvent", "Procedure(Sender:TObject)"},
    {"PNotifyEvent", "^TNotifyEvent"},
    {"THandle", "LongWord"},
    {"DWord", "LongWord"},
    {"TComponentFileName", "string"},
    {"TSeekOrigin", "(soBeginning, soCurrent, soEnd)"},
    {"TCaption", "string"},
};

bool IsRegularFile(const std::string& Path) {
  struct stat st {};
  return ::stat(Path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

}  // namespace

std::span<const TLoaderType> ClassesLoaderTypes() { return kClassesTypes; }
std::span<const TUnitTableEntry> UnitTable() { return kUnitTable; }

TUnitLoader::TUnitLoader(bool ServerVariant, std::string Folder) : FServer(ServerVariant), FFolder(std::move(Folder)) {}

std::string_view TUnitLoader::MapAlias(std::string_view Name) const {
  for (const TUnitTableEntry& row : kUnitTable) {
    if (FServer && row.InterpreterOnly) continue;
    for (std::string_view alias : row.Aliases)
      if (alias == Name) return row.Name;
  }
  return Name;
}

const TUnitTableEntry* TUnitLoader::FindUnit(std::string_view Name) const {
  for (const TUnitTableEntry& row : kUnitTable) {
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
  if (Name.empty()) return false;
  for (const char c : Name) {
    if (!((c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '_')) return false;
  }
  return true;
}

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
  Target.LoadedUnits().push_back(name);
  Target.AddUnitNamespace(name);

  if (const TUnitTableEntry* row = FindUnit(name)) {
    for (std::string_view first : row->LoadsFirst) {
      if (!ISUNITLOADED(Target.LoadedUnits(), first)) HANDLEUSES(Target, first);
    }
    bool first = true;
    for (std::string_view routine : row->Registrations) {
      const bool built = Target.RunRegistration(routine);
      if (first && built && row->LoaderTypesAfterFirst) {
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
  if (name.find('/') == std::string::npos && IsRegularFile(folder + name + ".u")) return true;
  Target.WriteLine("$Warning: unknown unit: " + name);
  return true;
}

}  // namespace vantrel
