// The unit loader: serves every name of a script's uses clause (and the
// names the host lists before a compile).  It maps aliases, loads a unit
// once per compiler, gives each unit a namespace, loads the units a unit
// needs first and runs the unit's registration routines in order.  A name
// the table does not know goes to a native plug-in ("./<name>.so"), a ".u"
// marker file, or the warning "$Warning: unknown unit: <name>".
//
// The loader keeps no state of its own: what it records lives on the target
// it is handed (the compiler, through TUnitLoaderTarget).
#pragma once

#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace vantrel {

// One entry of the unit table (one unit).  Registrations are the names of the unit's
// registration routines, run in order; the target maps them to code.
struct TUnitTableEntry {
  std::string_view Name;
  std::span<const std::string_view> Aliases;
  std::span<const std::string_view> LoadsFirst;
  std::span<const std::string_view> Registrations;
  // classes: the loader declares its own seven types right after the first
  // registration routine (REGISTER_TOBJECT), since they need TObject; they
  // come with that routine and are skipped while it is a stand-in.
  bool LoaderTypesAfterFirst = false;
  // Only the interpreter has it (display and its alias crt).
  bool InterpreterOnly = false;
};

// The seven types the loader declares for classes, in order.
struct TLoaderType {
  std::string_view Name;
  std::string_view TypeText;
};
std::span<const TLoaderType> ClassesLoaderTypes();

// The whole table, in its order (30 rows).
std::span<const TUnitTableEntry> UnitTable();

// What the loader needs of the compiler it serves.
class TUnitLoaderTarget {
 public:
  virtual ~TUnitLoaderTarget() = default;
  // The compiler's LOADEDUNITS.
  virtual std::vector<std::string>& LoadedUnits() = 0;
  // The unit's namespace type with its TNamespaceRec, and the constant of
  // that type under the unit's name.
  virtual void AddUnitNamespace(const std::string& UnitName) = 0;
  // Runs one registration routine of the table.  False when the routine is
  // a stand-in for one not built yet (it declared nothing); what the loader
  // itself would declare on top of it is then skipped as well.
  virtual bool RunRegistration(std::string_view Routine) = 0;
  // Declares a global type from a type text.
  virtual void AddGlobalType(std::string_view TypeText, std::string_view Name) = 0;
  // DODLLLOAD: loads the plug-in of UnitName from Folder (already checked to
  // hold UnitName + ".so").
  virtual void LoadPlugin(const std::string& Folder, const std::string& UnitName) = 0;
  // One line on the program's output channel.
  virtual void WriteLine(std::string_view Line) = 0;
};

class TUnitLoader {
 public:
  // ServerVariant: the server's loader, without display and its alias crt.
  // Folder: where plug-ins and ".u" files are looked for; empty means the
  // current working folder.
  explicit TUnitLoader(bool ServerVariant = false, std::string Folder = {});

  // HANDLEUSES: serves one unit name (as the compiler passes it, lower
  // case).  Always True.
  bool HANDLEUSES(TUnitLoaderTarget& Target, std::string_view Name) const;

  // The name an alias stands for, or Name itself.  Exact comparison.
  std::string_view MapAlias(std::string_view Name) const;
  // The table row of a (mapped) name in this variant, or null.
  const TUnitTableEntry* FindUnit(std::string_view Name) const;

  // ISUNITLOADED: exact, case-sensitive comparison with each entry.
  static bool ISUNITLOADED(const std::vector<std::string>& LoadedUnits, std::string_view Name);

  // Names a plug-in may be looked up for: a-z, 0-9 and "_" only.
  static bool IsPluginUnitName(std::string_view Name);

  bool ServerVariant() const { return FServer; }
  // The folder searched, as an absolute path ending in "/".
  std::string SearchFolder() const;

 private:
  bool FServer;
  std::string FFolder;
};

}  // namespace vantrel
