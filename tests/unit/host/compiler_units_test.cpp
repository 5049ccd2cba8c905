// The unit loader attached to a real compiler: uses clauses, preloaded
// units, namespaces, the server variant, registration errors and plug-ins
// declaring on the compiler.  Most cases record the registrations instead of
// running them; the recording REGISTER_TOBJECT declares a TObject so that
// the loader's own classes types can be declared over it.
#include "host/compiler_units.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <set>

#include "engine/base/exceptions.h"
#include "engine/base/tokenizer.h"
#include "engine/compiler/compiler.h"
#include "engine/compiler/engine_init.h"
#include "engine/vm/interpreter.h"

namespace vantrel {
namespace {

namespace fs = std::filesystem;
using Strings = std::vector<std::string>;

void NoOp(PParamArray) {}

class CompilerUnits : public ::testing::Test {
 protected:
  void SetUp() override {
    InitCompilerUnit();
    char tmpl[] = "/tmp/kq2_cunits_XXXXXX";
    ASSERT_NE(::mkdtemp(tmpl), nullptr);
    dir_ = tmpl;
    ::chmod(tmpl, 0755);
  }
  void TearDown() override {
    c_.reset();  // unloads the plug-ins before their files go
    fs::remove_all(dir_);
  }

  // A compiler over Src with the loader attached, recording registrations
  // and lines.
  TZaroCompiler& Make(const std::string& Src, bool Server = false) {
    NewCompiler(Src);
    TUnitLoaderOptions o;
    o.ServerVariant = Server;
    o.Folder = dir_;
    o.WriteLine = [this](std::string_view l) { lines_.emplace_back(l); };
    o.Registration = [this](TZaroCompiler& C, std::string_view r) {
      steps_.emplace_back(r);
      if (r == "REGISTER_TOBJECT") C.AddGlobalType("type Pointer", "TObject");
      if (r == failing_) ZaroException("registration failed");
      return true;
    };
    AttachUnitLoader(*c_, std::move(o));
    return *c_;
  }
  // A compiler over Src with the loader attached and the units' own
  // registration routines running, recording the loader's lines.
  void MakeWithUnits(const std::string& Src, bool Server) {
    NewCompiler(Src);
    TUnitLoaderOptions o;
    o.ServerVariant = Server;
    o.Folder = dir_;
    o.WriteLine = [this](std::string_view l) { lines_.emplace_back(l); };
    AttachUnitLoader(*c_, std::move(o));
  }
  // A bare compiler over Src with the string type the hosts declare.
  void NewCompiler(const std::string& Src) {
    c_ = std::make_unique<TZaroCompiler>(new TZaroTokenizerString(Src, "t.p"), true);
    c_->AddGlobalType(c_->GetBaseType(ltAnsiString)->CreateCopy(false), "string", true);
  }
  Strings NamespaceNames() const {
    Strings out;
    for (const TNamespaceRec* r : c_->Namespaces) out.push_back(r->UnitName);
    return out;
  }
  std::ptrdiff_t StepAt(std::string_view s) const {
    return std::find(steps_.begin(), steps_.end(), s) - steps_.begin();
  }
  // Replaces foo.so by a new file (the old one may still be mapped: the
  // compiler that loaded it goes first).
  void InstallPlugin(const std::string& Variant) {
    c_.reset();
    const std::string to = dir_ + "/foo.so";
    fs::remove(to);
    fs::copy_file(std::string(VANTREL_TEST_PLUGINS) + "/" + Variant + "/foo.so", to,
                  fs::copy_options::overwrite_existing);
    ::chmod(to.c_str(), 0755);
  }
  // Compiles; the engine error's message, or "" when it compiled.
  static std::string Compiles(TZaroCompiler& C, bool KeepUnits = false) {
    try {
      C.Compile(KeepUnits);
    } catch (const Exception& e) {
      return e.Message();
    }
    return {};
  }
  // Compiles and expects an engine error; its message.
  std::string CompileError(TZaroCompiler& C) {
    try {
      C.Compile(false);
    } catch (const zrException& e) {
      return e.Message();
    }
    ADD_FAILURE() << "compiled";
    return {};
  }

  std::string dir_;
  std::unique_ptr<TZaroCompiler> c_;
  Strings steps_, lines_;
  std::string failing_;
};

TEST_F(CompilerUnits, UsesClauseLoadsThroughTheLoader) {
  struct Case {
    const char* Uses;
    Strings Loaded;
    std::vector<const char*> FirstAndLast;  // first and last registration
  };
  const Case cases[] = {
      {"strings", {"strings", "streams", "classes"}, {"REGISTER_TOBJECT", "REGISTER_STRING"}},
      {"Strings, strings", {"strings", "streams", "classes"}, {"REGISTER_TOBJECT", "REGISTER_STRING"}},
      {"crt, display, CRT", {"display"}, {"REGISTER_CRT", "REGISTER_CRT"}},
      {"databases", {"databases", "collections", "classes", "strings", "streams"},
       {"REGISTER_TOBJECT", "REGISTER_TSQL3QUERY"}},
      {"aspell", {"aspell", "classes"}, {"REGISTER_TOBJECT", "REGISTER_ASPELL"}},
      {"hash, hashs, hashes", {"hashes"}, {"REGISTER_HASH", "REGISTER_HASH"}},
      {"compression", {"compressions"}, {"REGISTER_COMPRESSION", "REGISTER_COMPRESSION"}},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.Uses);
    steps_.clear();
    TZaroCompiler& c = Make(std::string("uses ") + k.Uses + "; begin end.");
    ASSERT_EQ(Compiles(c), "");
    EXPECT_EQ(c.LoadedUnits, k.Loaded);
    Strings ns = NamespaceNames();
    ns.erase(std::remove(ns.begin(), ns.end(), "system"), ns.end());
    EXPECT_EQ(ns, k.Loaded);  // one namespace per unit, named after it
    for (const std::string& u : k.Loaded) EXPECT_NE(c.GetGlobalVar(u), nullptr) << u;
    ASSERT_FALSE(steps_.empty());
    EXPECT_EQ(steps_.front(), k.FirstAndLast[0]);
    EXPECT_EQ(steps_.back(), k.FirstAndLast[1]);
    const std::set<std::string> once(steps_.begin(), steps_.end());
    EXPECT_EQ(once.size(), steps_.size());  // each registration once
    EXPECT_TRUE(lines_.empty());
  }
  // crt is no namespace of its own.
  TZaroCompiler& c = Make("uses crt; begin end.");
  c.Compile(false);
  EXPECT_EQ(c.GetGlobalVar("crt"), nullptr);
  EXPECT_NE(c.GetGlobalVar("display"), nullptr);
}

TEST_F(CompilerUnits, ClassesTypesFollowTObject) {
  TZaroCompiler& c = Make("uses classes; var s: TSeekOrigin; begin s := soEnd; end.");
  ASSERT_EQ(Compiles(c), "");
  for (const TLoaderType& t : ClassesLoaderTypes()) EXPECT_NE(c.GetGlobalType(t.Name), nullptr) << t.Name;
  EXPECT_EQ(StepAt("REGISTER_TOBJECT"), 0);
  EXPECT_EQ(StepAt("REGISTER_TPERSISTENT"), 1);
}

// Every unit, named by itself and by each alias, loads through its real
// registration routines in both programs' loaders.
TEST_F(CompilerUnits, EveryUnitLoadsByEachName) {
  for (const TUnitTableEntry& row : UnitTable()) {
    std::vector<std::string> names{std::string(row.Name)};
    for (std::string_view a : row.Aliases) names.emplace_back(a);
    for (const bool server : {false, true}) {
      if (server && row.InterpreterOnly) continue;
      for (const std::string& name : names) {
        SCOPED_TRACE(name + (server ? " (server)" : ""));
        lines_.clear();
        MakeWithUnits("uses " + name + "; begin end.", server);
        ASSERT_EQ(Compiles(*c_), "");
        ASSERT_FALSE(c_->LoadedUnits.empty());
        EXPECT_EQ(c_->LoadedUnits.front(), row.Name);
        EXPECT_NE(c_->GetGlobalVar(std::string(row.Name)), nullptr);
        const bool missesDisplay = server && row.Name == "all";
        EXPECT_EQ(lines_, missesDisplay ? Strings{"$Warning: unknown unit: display"} : Strings{});
      }
    }
  }
}

TEST_F(CompilerUnits, AllWithChainsPreloaded) {
  TZaroCompiler& c = Make("uses all; begin end.");
  c.LoadedUnits = {"chains"};
  ASSERT_EQ(Compiles(c, true), "");
  const Strings expected = {"chains",      "all",          "display",     "environment",   "streams",     "classes",
                            "math",        "datetime",     "variants",    "strings",       "sorts",       "bbs",
                            "expressions", "collections",  "logging",     "sockets",       "ansisockets", "inifiles",
                            "compressions", "ciphers",     "hashes",      "bits",          "stdlib",      "balancedtrees",
                            "databases",   "htmltools",    "pdfdoc",      "wvsgraphics",   "http",        "aspell"};
  EXPECT_EQ(c.LoadedUnits, expected);
  EXPECT_EQ(StepAt("REGISTER_CHAINING"), 0);  // before the script's text
  EXPECT_LT(StepAt("REGISTER_QUELLIN"), StepAt("REGISTER_TGRAPH"));
  EXPECT_LT(StepAt("REGISTER_TQJSOCK"), StepAt("REGISTER_QUELLIN"));
  EXPECT_LT(StepAt("REGISTER_TGRAPH"), static_cast<std::ptrdiff_t>(steps_.size()));
  EXPECT_TRUE(lines_.empty());
  EXPECT_NE(c.GetGlobalVar("all"), nullptr);
}

TEST_F(CompilerUnits, ServerVariant) {
  TZaroCompiler& c = Make("uses crt; begin end.", true);
  ASSERT_EQ(Compiles(c), "");
  EXPECT_EQ(lines_, Strings{"$Warning: unknown unit: crt"});
  EXPECT_EQ(c.LoadedUnits, Strings{"crt"});
  EXPECT_NE(c.GetGlobalVar("crt"), nullptr);  // the unknown name still has its namespace

  lines_.clear();
  TZaroCompiler& s = Make("uses all; begin end.", true);
  ASSERT_EQ(Compiles(s), "");
  EXPECT_EQ(lines_, Strings{"$Warning: unknown unit: display"});
  EXPECT_EQ(s.LoadedUnits.size(), 30u);
  EXPECT_EQ(StepAt("REGISTER_CRT"), static_cast<std::ptrdiff_t>(steps_.size()));
}

TEST_F(CompilerUnits, UnknownUnitsAndClashes) {
  TZaroCompiler& c = Make("uses nosuch; begin end.");
  ASSERT_EQ(Compiles(c), "");
  EXPECT_EQ(lines_, Strings{"$Warning: unknown unit: nosuch"});

  lines_.clear();
  std::FILE* f = std::fopen((dir_ + "/nosuch.u").c_str(), "w");
  ASSERT_NE(f, nullptr);
  std::fclose(f);
  TZaroCompiler& m = Make("uses nosuch; begin end.");
  ASSERT_EQ(Compiles(m), "");
  EXPECT_TRUE(lines_.empty());

  // Undeclared routines of an unknown unit fail where they are used.
  EXPECT_NE(CompileError(Make("uses nosuch; begin NoSuchRoutine; end.")).find("Unknown declaration \"NoSuchRoutine\""),
            std::string::npos);

  // A unit whose name is already a global: its namespace constant clashes.
  TZaroCompiler& d = Make("uses appendtolog; begin end.");
  d.AddGlobalProcedure("AppendToLog(Msg:String)", reinterpret_cast<void*>(&NoOp));
  EXPECT_EQ(CompileError(d), "Duplicate declaration \"appendtolog\" at line 1, column 17 in file \"t.p\"");
}

TEST_F(CompilerUnits, RegistrationErrorFailsTheCompile) {
  failing_ = "REGISTER_TSTREAM";
  // Reported where the uses clause stands.
  EXPECT_EQ(CompileError(Make("uses strings; begin end.")), "registration failed at line 1, column 13 in file \"t.p\"");
  EXPECT_EQ(steps_.back(), "REGISTER_TSTREAM");  // nothing after it
}

TEST_F(CompilerUnits, PluginDeclaresOnTheCompiler) {
  InstallPlugin("full");
  TZaroCompiler& c = Make("uses foo, foo; var f: TFoo; begin end.");
  ASSERT_EQ(Compiles(c), "");
  EXPECT_EQ(c.DllHandles.size(), 1u);  // the hook ran once
  EXPECT_NE(c.GetGlobalVar("foo"), nullptr);
  EXPECT_NE(c.GetGlobalType("TFoo"), nullptr);
  EXPECT_NE(c.GetGlobalType("TFooColour"), nullptr);
  EXPECT_TRUE(lines_.empty());

  // The setter was not exported, so it is not declared.
  EXPECT_NE(CompileError(Make("uses foo; var f: TFoo; begin f.setSize(1); end.")).find("\"setSize\""),
            std::string::npos);
}

TEST_F(CompilerUnits, PluginErrorsEndTheCompile) {
  InstallPlugin("missing");
  TZaroCompiler& c = Make("uses foo;\nbegin end.");
  EXPECT_EQ(CompileError(c).rfind("Export \"foo_missing\" not found in \"./foo.so\" at line 1, column ", 0), 0u);
  EXPECT_EQ(c.DllHandles.size(), 1u);  // unloaded with the compiler
  EXPECT_EQ(c.GetGlobalVar("FooAdd"), nullptr);  // nothing after the error

  InstallPlugin("badheader");
  const std::string parser = CompileError(Make("uses foo; begin end."));
  EXPECT_NE(parser.find("expected"), std::string::npos) << parser;

  // The next compile links normally.
  InstallPlugin("full");
  ASSERT_EQ(Compiles(Make("uses foo; begin end.")), "");
  EXPECT_NE(c_->GetGlobalVar("FooAdd"), nullptr);
}

TEST_F(CompilerUnits, PluginEdgeCases) {
  InstallPlugin("nohook");
  ASSERT_EQ(Compiles(Make("uses foo; begin end.")), "");
  EXPECT_EQ(lines_, Strings{"VantrelLinkHook Hook not found."});

  lines_.clear();
  c_.reset();
  fs::remove(dir_ + "/foo.so");
  std::FILE* f = std::fopen((dir_ + "/foo.so").c_str(), "w");
  ASSERT_NE(f, nullptr);
  std::fputs("not a library\n", f);
  std::fclose(f);
  TZaroCompiler& c = Make("uses foo; begin end.");
  ASSERT_EQ(Compiles(c), "");
  EXPECT_TRUE(lines_.empty());
  EXPECT_TRUE(c.DllHandles.empty());
  EXPECT_NE(c.GetGlobalVar("foo"), nullptr);
}

TEST_F(CompilerUnits, UnsafePluginAsRoot) {
  InstallPlugin("full");
  ::chmod((dir_ + "/foo.so").c_str(), 0777);
  NewCompiler("uses foo; begin end.");
  TUnitLoaderOptions o;
  o.Folder = dir_;
  o.EffectiveUid = 0;
  o.WriteLine = [this](std::string_view l) { lines_.emplace_back(l); };
  AttachUnitLoader(*c_, std::move(o));
  ASSERT_EQ(Compiles(*c_), "");
  EXPECT_EQ(lines_, Strings{"$Warning: unsafe plug-in not loaded: ./foo.so"});
  EXPECT_TRUE(c_->DllHandles.empty());
  EXPECT_NE(c_->GetGlobalVar("foo"), nullptr);
  EXPECT_EQ(c_->GetGlobalVar("FooAdd"), nullptr);
}

// The server's loader serves the databases unit as kq2's does: its real
// registrations run and the script sees the unit's classes.
TEST_F(CompilerUnits, ServerVariantServesDatabases) {
  for (bool server : {false, true}) {
    SCOPED_TRACE(server);
    MakeWithUnits("uses databases; var q: TSQL3Query; m: TMemDataset; begin m.Init(nil); q.Init; end.", server);
    ASSERT_EQ(Compiles(*c_), "");
    EXPECT_TRUE(lines_.empty());
    EXPECT_EQ(c_->LoadedUnits, (Strings{"databases", "collections", "classes", "strings", "streams"}));
  }
}

}  // namespace
}  // namespace vantrel

