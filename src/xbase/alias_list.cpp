// The process-wide alias list of table folders ("NAME=path" entries),
// loaded from the configuration file's section "Alias" on first use and
// shared by every data set.  Every read and change holds one mutex.
#include "xbase/alias_list.h"

#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <mutex>

#include "data/db_messages.h"
#include "rtl/ini_file.h"
#include "util/string_util.h"
#include "xbase/xb_errors.h"
#include "xbase/dbf_dataset.h"

namespace vantrel {

namespace {

// Entries keeps the file's order, with added aliases at the end. Hold Lock for any use of it.
struct AliasStore {
  std::mutex Lock;
  std::vector<std::string> Entries;
};

// A function-local static is built on the first call, under the language's own guard, so it is
// ready even for code that runs during static initialization.
AliasStore& Store() {
  static AliasStore s;
  return s;
}

// Set only through EnsureLoaded. A direct call of LoadConfiguration leaves it unset, so the first
// access after that reads the file again and replaces the list.
std::once_flag gLoaded;

std::string NameOf(const std::string& Entry) {
  const size_t eq = Entry.find('=');
  return eq == std::string::npos ? Entry : Entry.substr(0, eq);
}

// The entry index of Name (letter case ignored); -1 when none.  The lock
// is held by the caller.
int64_t FindLocked(const std::vector<std::string>& Entries, const std::string& Name) {
  // The first match wins when a name occurs twice. Lines without "=" are passed over, so an index
  // returned from here always points at an entry that has one.
  const std::string key = UpperAscii(Name);
  for (size_t i = 0; i < Entries.size(); ++i) {
    const size_t eq = Entries[i].find('=');
    if (eq != std::string::npos && UpperAscii(Entries[i].substr(0, eq)) == key) return static_cast<int64_t>(i);
  }
  return -1;
}

// Call this before taking the store's lock: LoadConfiguration locks the same mutex, which is not
// recursive. If loading throws, call_once leaves the flag unset and the next access tries again.
void EnsureLoaded() {
  std::call_once(gLoaded, [] { LoadConfiguration(); });
}

bool IsDefaultDirectory(const std::string& S) { return UpperAscii(S) == "DEFAULT DIRECTORY"; }

}  // namespace

std::string AliasConfigurationFile() {
  const char* e = std::getenv("VANTREL_XBASE_CONF");
  // A variable that is set but empty counts as not set.
  return e != nullptr && *e != '\0' ? std::string(e) : std::string("/etc/xbase.conf");
}

void LoadConfiguration() {
  const TIniFile ini(AliasConfigurationFile());
  // The file is read before the lock is taken, so other threads wait only for the move.
  std::vector<std::string> lines = ini.ReadSectionLines("Alias");
  AliasStore& s = Store();
  std::lock_guard<std::mutex> guard(s.Lock);
  s.Entries = std::move(lines);
}

std::vector<std::string> AliasEntries() {
  EnsureLoaded();
  AliasStore& s = Store();
  std::lock_guard<std::mutex> guard(s.Lock);
  return s.Entries;
}

std::optional<std::string> AliasPath(const std::string& Name) {
  EnsureLoaded();
  AliasStore& s = Store();
  std::lock_guard<std::mutex> guard(s.Lock);
  const int64_t i = FindLocked(s.Entries, Name);
  if (i < 0) return std::nullopt;
  const std::string& e = s.Entries[static_cast<size_t>(i)];
  // The path begins after the first "=", so it may contain others: "DATA=/a=b" gives "/a=b".
  return e.substr(e.find('=') + 1);
}

bool AliasAddIfMissing(const std::string& Name, const std::string& Path) {
  EnsureLoaded();
  AliasStore& s = Store();
  std::lock_guard<std::mutex> guard(s.Lock);
  // The test and the append share one lock, so two threads cannot both add the same name.
  if (FindLocked(s.Entries, Name) >= 0) return false;
  s.Entries.push_back(Name + "=" + Path);
  return true;
}

std::string ProgramFolder() {
  char buf[4096];
  // readlink writes no terminating zero; the string's length comes from n. For "/opt/app/run" the
  // result is "/opt/app/".
  const ssize_t n = ::readlink("/proc/self/exe", buf, sizeof buf - 1);
  if (n <= 0) return "./";
  std::string p(buf, static_cast<size_t>(n));
  const size_t slash = p.rfind('/');
  return slash == std::string::npos ? "./" : p.substr(0, slash + 1);
}

// ---- The data set's side ----------------------------------------------------------------------

void TZivazadDataSet::AddAlias(const std::string& AliasValue, const std::string& PathValue) {
  // The name is stored trimmed and in upper case. Unlike SetDatabaseName, which accepts a name
  // already listed, this raises an error for it.
  const std::string name = UpperAscii(TRIM(AliasValue));
  if (!AliasAddIfMissing(name, TRIM(PathValue))) DatabaseErrorFmtRaise(XbMessage(XBERRALIASASSIGNED), {name});
}

void TZivazadDataSet::SetDatabaseName(const std::string& Value) {
  if (Value == FDatabaseName) return;
  std::string v = Value;
  if (!IsDefaultDirectory(v)) {
    // One trailing slash is dropped, so "/data/" and "/data" become one name, but the root "/"
    // stays.
    if (!v.empty() && v.back() == '/' && v.size() > 1) v.pop_back();
    // A value not yet listed is entered as an alias of itself. A known alias keeps its path,
    // because the add is refused.
    if (!v.empty()) AliasAddIfMissing(v, v);
  }
  // Runs before the field is assigned, so the old name stays if this raises.
  CheckInactive();
  FDatabaseName = v;
}

std::string TZivazadDataSet::ConvertDatabaseNameAlias() const {
  if (FDatabaseName.empty()) return "";
  std::string folder;
  if (IsDefaultDirectory(FDatabaseName))
    folder = ProgramFolder();
  else
    folder = AliasPath(FDatabaseName).value_or(FDatabaseName);
  if (!folder.empty() && folder.back() != '/') folder += '/';
  return folder;
}

void TZivazadDataSet::GetDatabaseNames(TStrings* List) {
  List->Clear();
  for (const std::string& e : AliasEntries()) List->Add(NameOf(e));
}

}  // namespace vantrel
