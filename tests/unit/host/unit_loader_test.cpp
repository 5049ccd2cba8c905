/*
 * Feeds unit names to TUnitLoader and compares what the loader asks of the compiler with expected
 * lists. The fixture makes a temporary plug-in folder; its Uses helper builds a loader and a
 * RecordingTarget, hands over the names one at a time and returns the target. The tests then read
 * its vectors: loaded and namespaces for the units, steps for the order of registrations and type
 * declarations, plugins and output for names outside the table. The UnitTableShape tests check the
 * table of units itself.
 */
#include "host/unit_loader.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <set>

namespace vantrel {
namespace {

namespace fs = std::filesystem;

using Strings = std::vector<std::string>;

// Records everything the loader asks of the compiler.
class RecordingTarget : public TUnitLoaderTarget {
 public:
  Strings& LoadedUnits() override { return loaded; }
  void AddUnitNamespace(const std::string& UnitName) override { namespaces.push_back(UnitName); }
  void RunRegistration(const TUnitRegistration& Routine) override { steps.emplace_back(Routine.Name); }
  // Shares steps with RunRegistration, so a type declared too early or too late relative to a
  // registration shows up as a wrong order. THandle, for one, is kept as "type THandle =
  // LongWord".
  void AddGlobalType(std::string_view TypeText, std::string_view Name) override {
    steps.push_back("type " + std::string(Name) + " = " + std::string(TypeText));
  }
  void LoadPlugin(const std::string& Folder, const std::string& UnitName) override {
    plugins.push_back(Folder + UnitName + ".so");
  }
  void WriteLine(std::string_view Line) override { output.emplace_back(Line); }

  Strings loaded, namespaces, steps, plugins, output;
};

class UnitLoader : public ::testing::Test {
 protected:
  void SetUp() override {
    // mkdtemp overwrites the X characters in place, so the template must be a writable array and
    // not a pointer to a literal.
    char tmpl[] = "/tmp/kq2_units_XXXXXX";
    ASSERT_NE(::mkdtemp(tmpl), nullptr);
    dir_ = tmpl;
  }
  void TearDown() override { fs::remove_all(dir_); }
  // One target serves the whole list, so later names see the units that earlier ones loaded. The
  // next call starts with an empty target, while files in dir_ stay. HANDLEUSES is expected to
  // return true for unknown names as well.
  RecordingTarget Uses(std::initializer_list<std::string_view> names, bool server = false) {
    TUnitLoader loader(server, dir_);
    RecordingTarget t;
    for (std::string_view n : names) EXPECT_TRUE(loader.HANDLEUSES(t, n));
    return t;
  }
  void Touch(const std::string& name) { std::ofstream(dir_ + "/" + name) << "x"; }
  std::string dir_;
};

// The type lines come after REGISTER_TOBJECT, since TNotifyEvent mentions TObject, and
// PNotifyEvent follows the type it points to.
const Strings kClassesSteps = {"REGISTER_TOBJECT",
                               "type TNotifyEvent = Procedure(Sender:TObject)",
                               "type PNotifyEvent = ^TNotifyEvent",
                               "type THandle = LongWord",
                               "type DWord = LongWord",
                               "type TComponentFileName = string",
                               "type TSeekOrigin = (soBeginning, soCurrent, soEnd)",
                               "type TCaption = string",
                               "REGISTER_TPERSISTENT",
                               "REGISTER_TCOMPONENT"};
const Strings kStreamsSteps = {"REGISTER_TSTREAM",           "REGISTER_THANDLESTREAM",    "REGISTER_TFILESTREAM",
                               "REGISTER_TCUSTOMMEMORYSTREAM", "REGISTER_TMEMORYSTREAM",  "REGISTER_TSTRINGSTREAM",
                               "REGISTER_TOUTPUTPIPESTREAM", "REGISTER_TINPUTPIPESTREAM", "REGISTER_TPROCESS"};
const Strings kStringsSteps = {"REGISTER_TSTRINGS", "REGISTER_TSTRINGLIST", "REGISTER_STRINGS", "REGISTER_STRING"};
const Strings kCollectionsSteps = {"REGISTER_TCOLLECTION_FORWARD", "REGISTER_TCOLLECTIONITEM", "REGISTER_TCOLLECTION"};

Strings Concat(std::initializer_list<Strings> parts) {
  Strings out;
  for (const Strings& p : parts) out.insert(out.end(), p.begin(), p.end());
  return out;
}

// A unit's name enters loaded before the names of its dependencies, while steps gets the
// dependencies' registrations first. For databases the list reads databases, collections, classes,
// strings, streams, yet classes registers first, then collections, streams, strings and last the
// three database routines. A name met again is skipped: streams does not register classes a second
// time.
TEST_F(UnitLoader, DependenciesRegisterFirstButAreListedAfter) {
  struct Case {
    // An initializer_list only refers to its words. Aggregate initialisation keeps the arrays
    // behind them alive as long as cases itself; a constructor taking the list would end that.
    std::initializer_list<std::string_view> Uses;
    Strings Loaded;
    Strings Steps;
  };
  // Repeated names and aliases expect one load: crt, display, crt gives just display, because an
  // alias is mapped before the list of loaded units is checked.
  const Case cases[] = {
      {{"strings"}, {"strings", "streams", "classes"}, Concat({kClassesSteps, kStreamsSteps, kStringsSteps})},
      {{"strings", "strings"}, {"strings", "streams", "classes"}, Concat({kClassesSteps, kStreamsSteps, kStringsSteps})},
      {{"crt", "display", "crt"}, {"display"}, {"REGISTER_CRT"}},
      {{"databases"},
       {"databases", "collections", "classes", "strings", "streams"},
       Concat({kClassesSteps, kCollectionsSteps, kStreamsSteps, kStringsSteps,
               {"REGISTER_DB", "REGISTER_TODBCQUERY", "REGISTER_TSQL3QUERY"}})},
      {{"aspell"}, {"aspell", "classes"}, Concat({kClassesSteps, {"REGISTER_ASPELL"}})},
      {{"dos"}, {"environment", "streams", "classes"}, Concat({kClassesSteps, kStreamsSteps, {"REGISTER_ENVIRONMENT"}})},
      {{"object"}, {"classes"}, kClassesSteps},
      {{"socket"}, {"sockets", "classes"}, Concat({kClassesSteps, {"REGISTER_TQJSOCK"}})},
      {{"db"}, {"databases", "collections", "classes", "strings", "streams"},
       Concat({kClassesSteps, kCollectionsSteps, kStreamsSteps, kStringsSteps,
               {"REGISTER_DB", "REGISTER_TODBCQUERY", "REGISTER_TSQL3QUERY"}})},
      {{"database", "databases"}, {"databases", "collections", "classes", "strings", "streams"},
       Concat({kClassesSteps, kCollectionsSteps, kStreamsSteps, kStringsSteps,
               {"REGISTER_DB", "REGISTER_TODBCQUERY", "REGISTER_TSQL3QUERY"}})},
      {{"hash", "hashs", "hashes"}, {"hashes"}, {"REGISTER_HASH"}},
      {{"compression"}, {"compressions"}, {"REGISTER_COMPRESSION"}},
      {{"chains", "chains"}, {"chains"}, {"REGISTER_CHAINING"}},
      {{"ansisockets"}, {"ansisockets", "sockets", "classes"}, Concat({kClassesSteps, {"REGISTER_TQJSOCK", "REGISTER_ANSIBBS"}})},
      {{"http"}, {"http", "strings", "streams", "classes", "sockets"},
       Concat({kClassesSteps, kStreamsSteps, kStringsSteps, {"REGISTER_TQJSOCK", "REGISTER_QUELLIN"}})},
      {{"wvsgraphics"}, {"wvsgraphics", "classes", "http", "strings", "streams", "sockets"},
       Concat({kClassesSteps, kStreamsSteps, kStringsSteps, {"REGISTER_TQJSOCK", "REGISTER_QUELLIN", "REGISTER_TGRAPH"}})},
      {{"expressions"}, {"expressions", "strings", "streams", "classes"},
       Concat({kClassesSteps, kStreamsSteps, kStringsSteps, {"REGISTER_TREGEXPR"}})},
  };
  for (const Case& c : cases) {
    std::string label;
    for (std::string_view n : c.Uses) label += std::string(n) + " ";
    SCOPED_TRACE(label);
    const RecordingTarget t = Uses(c.Uses);
    EXPECT_EQ(t.loaded, c.Loaded);
    EXPECT_EQ(t.namespaces, c.Loaded);  // one namespace per unit, named after the unit
    EXPECT_EQ(t.steps, c.Steps);
    EXPECT_TRUE(t.output.empty());
    EXPECT_TRUE(t.plugins.empty());
  }
}

TEST_F(UnitLoader, AllLoadsThirtyUnitsAfterChains) {
  TUnitLoader loader(false, dir_);
  RecordingTarget t;
  t.loaded.push_back("chains");  // the host lists chains before a compile
  // A name still in loaded counts as loaded, so without the clear chains would be skipped and
  // REGISTER_CHAINING would not run. The loop needs the copy because HANDLEUSES appends to
  // t.loaded.
  std::vector<std::string> preset = t.loaded;
  t.loaded.clear();
  for (const std::string& n : preset) loader.HANDLEUSES(t, n);
  loader.HANDLEUSES(t, "all");
  const Strings expected = {"chains",   "all",          "display",     "environment",  "streams",   "classes",
                            "math",     "datetime",     "variants",    "strings",      "sorts",     "bbs",
                            "expressions", "collections", "logging",   "sockets",      "ansisockets", "inifiles",
                            "compressions", "ciphers",  "hashes",      "bits",         "stdlib",    "balancedtrees",
                            "databases", "htmltools",   "pdfdoc",      "wvsgraphics",  "http",      "aspell"};
  EXPECT_EQ(t.loaded, expected);
  EXPECT_TRUE(t.output.empty());
  // Every registration ran exactly once, and http before wvsgraphics.
  std::set<std::string> seen;
  for (const std::string& s : t.steps) EXPECT_TRUE(seen.insert(s).second) << s;
  // A name missing from steps gives steps.size(), which would satisfy a less-than check as its
  // right-hand side. The loop over UnitTable below therefore checks that the registrations are
  // present.
  const auto pos = [&](std::string_view s) { return std::find(t.steps.begin(), t.steps.end(), s) - t.steps.begin(); };
  EXPECT_LT(pos("REGISTER_QUELLIN"), pos("REGISTER_TGRAPH"));
  EXPECT_LT(pos("REGISTER_TOBJECT"), pos("REGISTER_TGRAPH"));
  EXPECT_EQ(pos("REGISTER_CHAINING"), 0);
  for (const TUnitTableEntry& row : UnitTable())
    for (const TUnitRegistration& r : row.Registrations) EXPECT_TRUE(seen.count(std::string(r.Name))) << r.Name;
}

TEST_F(UnitLoader, ServerVariantHasNoDisplay) {
  RecordingTarget t = Uses({"crt", "display"}, true);
  // For a server, crt is not mapped to display, so the two stay separate names, both listed and
  // both warned about.
  EXPECT_EQ(t.loaded, (Strings{"crt", "display"}));
  EXPECT_EQ(t.output, (Strings{"$Warning: unknown unit: crt", "$Warning: unknown unit: display"}));
  EXPECT_TRUE(t.steps.empty());

  t = Uses({"all"}, true);
  EXPECT_EQ(t.output, (Strings{"$Warning: unknown unit: display"}));
  EXPECT_EQ(t.loaded.size(), 30u);  // all, its 28 units (display among them) and http
  // The other aliases work the same.
  t = Uses({"dos"}, true);
  EXPECT_EQ(t.loaded.front(), "environment");
  EXPECT_TRUE(t.output.empty());
}

TEST_F(UnitLoader, UnknownUnits) {
  // A name outside the table is tried as a plug-in file, then as a ".u" marker, and ends in the
  // warning if neither exists. It is listed and given a namespace even so.
  RecordingTarget t = Uses({"nosuch"});
  EXPECT_EQ(t.loaded, Strings{"nosuch"});
  EXPECT_EQ(t.namespaces, Strings{"nosuch"});
  EXPECT_EQ(t.output, Strings{"$Warning: unknown unit: nosuch"});

  // A ".u" marker silences the warning and declares nothing.
  Touch("nosuch.u");
  t = Uses({"nosuch"});
  EXPECT_TRUE(t.output.empty());
  EXPECT_TRUE(t.plugins.empty());

  // A plug-in file wins over the marker.
  Touch("nosuch.so");
  t = Uses({"nosuch", "nosuch"});
  EXPECT_EQ(t.plugins, Strings{dir_ + "/nosuch.so"});
  EXPECT_TRUE(t.output.empty());

  // A folder named like a plug-in is not one.
  fs::create_directory(dir_ + "/odd.so");
  // Finding the name in the folder is not enough: a directory is passed over, and with no odd.u
  // present the lookup ends in the warning.
  t = Uses({"odd"});
  EXPECT_TRUE(t.plugins.empty());
  EXPECT_EQ(t.output, Strings{"$Warning: unknown unit: odd"});
}

TEST_F(UnitLoader, OnlyPlainNamesAreLookedUpAsPlugins) {
  // Lower-case letters, digits and the underscore pass. A dot, slash, hyphen, capital or byte
  // outside ASCII does not, so a name such as ../foo cannot lead out of the plug-in folder.
  for (std::string_view n : {"foo", "foo_2", "_", "a1"}) EXPECT_TRUE(TUnitLoader::IsPluginUnitName(n)) << n;
  for (std::string_view n : {"", "Foo", "foo.bar", "../foo", "foo-bar", "f\xc3\xa9"})
    EXPECT_FALSE(TUnitLoader::IsPluginUnitName(n)) << n;
  // A name with other characters goes on to the ".u" step and the warning.
  Touch("Foo.so");
  Touch("Foo.u");
  // Foo.so exists but is not considered because of the capital F; it is Foo.u that keeps the
  // output empty.
  RecordingTarget t = Uses({"Foo"});
  EXPECT_TRUE(t.plugins.empty());
  EXPECT_TRUE(t.output.empty());
  t = Uses({"Bar"});
  EXPECT_EQ(t.output, Strings{"$Warning: unknown unit: Bar"});
}

TEST_F(UnitLoader, NamesAreComparedExactly) {
  const TUnitLoader loader;
  EXPECT_EQ(loader.MapAlias("crt"), "display");
  EXPECT_EQ(loader.MapAlias("CRT"), "CRT");
  EXPECT_EQ(TUnitLoader(true).MapAlias("crt"), "crt");
  EXPECT_EQ(loader.FindUnit("Strings"), nullptr);
  ASSERT_NE(loader.FindUnit("strings"), nullptr);
  EXPECT_EQ(TUnitLoader(true).FindUnit("display"), nullptr);
  EXPECT_TRUE(TUnitLoader::ISUNITLOADED({"a", "strings"}, "strings"));
  EXPECT_FALSE(TUnitLoader::ISUNITLOADED({"a", "strings"}, "Strings"));
  // An upper-case name the compiler did not lower-case is a unit of its own.
  RecordingTarget t = Uses({"Strings"});
  EXPECT_EQ(t.output, Strings{"$Warning: unknown unit: Strings"});
}

TEST(UnitTableShape, RowsAndDependencies) {
  const auto table = UnitTable();
  ASSERT_EQ(table.size(), 30u);
  const TUnitLoader loader;
  std::set<std::string_view> names;
  std::set<TUnitRegistrationProc> routines;
  for (const TUnitTableEntry& row : table) {
    EXPECT_TRUE(names.insert(row.Name).second) << row.Name;
    // Every unit loaded first is a row of the table, and never an alias.
    for (std::string_view f : row.LoadsFirst) {
      // FindUnit does not resolve aliases, so an alias used as a dependency would be looked up in
      // vain. With the interpreter's loader, display is found as well.
      EXPECT_NE(loader.FindUnit(f), nullptr) << row.Name << " needs " << f;
      EXPECT_EQ(loader.MapAlias(f), f);
    }
    // Each routine is a real one, named, and serves one row only.
    for (const TUnitRegistration& r : row.Registrations) {
      EXPECT_NE(r.Proc, nullptr) << r.Name;
      EXPECT_EQ(r.Name.substr(0, 9), "REGISTER_") << r.Name;
      EXPECT_TRUE(routines.insert(r.Proc).second) << r.Name;
    }
    // The unit all registers nothing itself and works through the units it loads first; it is the
    // one row allowed to be empty.
    EXPECT_EQ(row.Registrations.empty(), row.Name == "all") << row.Name;
  }
  EXPECT_EQ(ClassesLoaderTypes().size(), 7u);
}

TEST(UnitTableShape, EveryUnitIsFoundByItsNameAndEachAlias) {
  for (const bool server : {false, true}) {
    SCOPED_TRACE(server ? "server" : "interpreter");
    const TUnitLoader loader(server);
    std::set<std::string_view> aliases;
    for (const TUnitTableEntry& row : UnitTable()) {
      // Compared by address: the loader has to return a pointer to the row in this same table, not
      // to a copy. A server expects nullptr for rows marked InterpreterOnly.
      const TUnitTableEntry* expected = server && row.InterpreterOnly ? nullptr : &row;
      EXPECT_EQ(loader.FindUnit(loader.MapAlias(row.Name)), expected) << row.Name;
      for (std::string_view alias : row.Aliases) {
        EXPECT_TRUE(aliases.insert(alias).second) << alias;
        EXPECT_EQ(loader.FindUnit(alias), nullptr) << alias << " is a name of its own";
        // Where the unit is withheld the alias maps to itself, so the warning names what the
        // program wrote: a server reports crt, not display.
        EXPECT_EQ(loader.MapAlias(alias), expected != nullptr ? row.Name : alias) << alias;
        EXPECT_EQ(loader.FindUnit(loader.MapAlias(alias)), expected) << alias;
      }
    }
    EXPECT_EQ(aliases, (std::set<std::string_view>{"crt", "dos", "object", "socket", "compression", "hash", "hashs",
                                                   "db", "database"}));
  }
}

// A TUnitNames is built from one string with spaces between the words and iterates as those words.
// Its size and empty have to agree with what the iteration yields.
TEST(UnitTableShape, NameListsReadWordByWord) {
  struct Case {
    TUnitNames Names;
    std::vector<std::string_view> Words;
  };
  const Case cases[] = {
      {"", {}},
      {"crt", {"crt"}},
      {"hash hashs", {"hash", "hashs"}},
      {"collections strings sockets", {"collections", "strings", "sockets"}},
  };
  for (const Case& c : cases) {
    const std::vector<std::string_view> words(c.Names.begin(), c.Names.end());
    EXPECT_EQ(words, c.Words);
    EXPECT_EQ(c.Names.size(), c.Words.size());
    EXPECT_EQ(c.Names.empty(), c.Words.empty());
  }
}

TEST_F(UnitLoader, FolderDefaultsToWorkingFolder) {
  const TUnitLoader loader;
  char buf[4096];
  ASSERT_NE(::getcwd(buf, sizeof buf), nullptr);
  // The folder ends in a slash in both cases, because plug-in paths are formed by appending the
  // unit name directly.
  EXPECT_EQ(loader.SearchFolder(), std::string(buf) + "/");
  EXPECT_EQ(TUnitLoader(false, dir_).SearchFolder(), dir_ + "/");
}

}  // namespace
}  // namespace vantrel
