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

#include <cstddef>
#include <initializer_list>
#include <iterator>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace vantrel {

class TZaroCompiler;

// A unit's registration routine: declares what the unit offers on C.
using TUnitRegistrationProc = void (*)(TZaroCompiler& C);

// One registration routine of a unit: the routine and its name (what a
// recording host and the unit pages see).
struct TUnitRegistration {
  std::string_view Name;
  TUnitRegistrationProc Proc;
};
// A row's registration: VANTREL_REGISTRATION(REGISTER_TOBJECT).
#define VANTREL_REGISTRATION(Routine) ::vantrel::TUnitRegistration{#Routine, &Routine}

// Unit names written as one text, separated by single spaces ("hash hashs"),
// read as a range of names in their order.
class TUnitNames {
 public:
  constexpr TUnitNames() = default;
  constexpr TUnitNames(const char* Text) : FText(Text) {}  // NOLINT: rows write the text itself

  class iterator {
   public:
    using iterator_category = std::input_iterator_tag;
    using value_type = std::string_view;
    using difference_type = std::ptrdiff_t;
    using pointer = void;
    using reference = std::string_view;
    constexpr iterator() = default;
    constexpr explicit iterator(std::string_view Rest) : FRest(Rest) {}
    constexpr std::string_view operator*() const { return FRest.substr(0, FRest.find(' ')); }
    constexpr iterator& operator++() {
      const std::size_t space = FRest.find(' ');
      FRest = space == std::string_view::npos ? std::string_view() : FRest.substr(space + 1);
      return *this;
    }
    constexpr iterator operator++(int) {
      iterator before = *this;
      ++*this;
      return before;
    }
    constexpr bool operator==(const iterator& Other) const {
      return FRest.data() == Other.FRest.data() && FRest.size() == Other.FRest.size();
    }

   private:
    std::string_view FRest;
  };
  // An empty text has no names: its first iterator is the end.
  constexpr iterator begin() const { return iterator(FText.empty() ? std::string_view() : FText); }
  constexpr iterator end() const { return iterator(); }
  constexpr bool empty() const { return FText.empty(); }
  constexpr std::size_t size() const {
    std::size_t n = 0;
    for (iterator i = begin(); i != end(); ++i) ++n;
    return n;
  }

 private:
  std::string_view FText;
};

// A row's registration routines, in the order they run.
class TUnitRegistrations {
 public:
  static constexpr std::size_t kMost = 9;  // streams runs nine
  constexpr TUnitRegistrations() = default;
  constexpr TUnitRegistrations(std::initializer_list<TUnitRegistration> List) {
    if (List.size() > kMost) throw "a unit runs at most kMost registration routines";
    for (const TUnitRegistration& r : List) FItems[FCount++] = r;
  }
  constexpr const TUnitRegistration* begin() const { return FItems; }
  constexpr const TUnitRegistration* end() const { return FItems + FCount; }
  constexpr std::size_t size() const { return FCount; }
  constexpr bool empty() const { return FCount == 0; }

 private:
  TUnitRegistration FItems[kMost] = {};
  std::size_t FCount = 0;
};

// One row of the unit table (one unit).
struct TUnitTableEntry {
  std::string_view Name;
  TUnitNames Aliases;
  TUnitNames LoadsFirst;
  TUnitRegistrations Registrations;
  // classes: the loader declares its own seven types right after the first
  // registration routine (REGISTER_TOBJECT), since they need TObject.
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
  // Runs one registration routine of the table.
  virtual void RunRegistration(const TUnitRegistration& Routine) = 0;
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
