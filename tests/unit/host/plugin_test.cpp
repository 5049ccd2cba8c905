/*
 * Loads small test libraries through DODLLLOAD and checks what they declare, which errors come out
 * and which files are refused. The fixture copies a library variant into a private folder, and its
 * Load passes along a RecordingSink, a handle list and a line collector. Declarations made by a
 * library's hook end up in the sink as text and addresses, so tests can compare the text and call
 * the routines directly. Handles gather in one list, which UnloadPlugins empties before the folder
 * is removed.
 */
#include "host/plugin.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>

#include "engine/base/exceptions.h"

namespace vantrel {
namespace {

namespace fs = std::filesystem;

using Strings = std::vector<std::string>;
using NativeFunc = void (*)(void**, void*);
using NativeProc = void (*)(void**);

// Records the declarations; refuses a header whose brackets do not match,
// as the parser would.
class RecordingSink : public TPluginSink {
 public:
  // Check runs before anything is recorded, so a refused header leaves no trace in calls. The
  // address is filed under the header without the word "function", which is the key the tests look
  // up.
  void AddGlobalFunction(const std::string& Header, void* Address) override {
    Check(Header);
    calls.push_back("function " + Header);
    addresses[Header] = Address;
  }
  void AddGlobalProcedure(const std::string& Header, void* Address) override {
    Check(Header);
    calls.push_back("procedure " + Header);
    addresses[Header] = Address;
  }
  void AddGlobalType(const std::string& TypeText, const std::string& Name) override {
    calls.push_back("type " + Name + " = " + TypeText);
  }
  void AddClass(const std::string& Name, const std::string& Parent) override {
    calls.push_back("class " + Name + " = type " + Parent);
  }
  // Records which accessors were given, but keeps just the read address, under a name such as
  // "TFoo.getSize".
  void AddClassVar(const std::string& Obj, const std::string& Item, const std::string& Typ, void* Read,
                   void* Write) override {
    calls.push_back("property " + Obj + "." + Item + ":" + Typ + (Read ? " read" : "") + (Write ? " write" : ""));
    addresses[Obj + ".get" + Item] = Read;
  }
  // Adds 1 for an opening and subtracts 1 for a closing bracket, so "F(a:Integer" ends at 1 and is
  // refused. The sum alone is tested, not the order of the brackets.
  static void Check(const std::string& Header) {
    int depth = 0;
    for (char c : Header) depth += c == '(' ? 1 : c == ')' ? -1 : 0;
    if (depth != 0) ZaroException("\")\" expected");
  }
  Strings calls;
  std::map<std::string, void*> addresses;
};

const Strings kFullDeclarations = {
    "function FooAdd(a,b:Integer):Integer",
    "procedure FooSet(var X:Integer)",
    "function FooLen(const S:String):Integer",
    "function FooHookCalls:Integer",
    "type TFooColour = (fooRed, fooGreen)",
    "class TFoo = type Pointer",
    "property TFoo.Size:Integer read",
};

class Plugin : public ::testing::Test {
 protected:
  void SetUp() override {
    char tmpl[] = "/tmp/kq2_plugin_XXXXXX";
    ASSERT_NE(::mkdtemp(tmpl), nullptr);
    // The slash at the end matters, because file names are appended to dir_ without a separator.
    dir_ = std::string(tmpl) + "/";
    ::chmod(tmpl, 0755);
  }
  void TearDown() override {
    UnloadPlugins(handles_);
    fs::remove_all(dir_);
  }
  // Copies the test plug-in built as Variant into the private folder.
  void Install(const std::string& Variant, const std::string& Unit = "foo") {
    const std::string from = std::string(VANTREL_TEST_PLUGINS) + "/" + Variant + "/foo.so";
    ASSERT_TRUE(fs::exists(from)) << from;
    fs::copy_file(from, dir_ + Unit + ".so", fs::copy_options::overwrite_existing);
    ::chmod((dir_ + Unit + ".so").c_str(), 0755);
  }
  // Uid stands for the user the file check is made for, so a test can ask for the root rules
  // without being root. By default it is the real effective user; when that is root, the 0755
  // modes set by SetUp and Install are needed for the load to succeed.
  TPluginLoadResult Load(const std::string& Unit = "foo", unsigned Uid = ::geteuid()) {
    return DODLLLOAD(dir_, Unit, sink_, handles_, [this](std::string_view l) { output_.emplace_back(l); }, Uid);
  }
  std::string dir_;
  RecordingSink sink_;
  std::vector<int64_t> handles_;
  Strings output_;
};

TEST_F(Plugin, HookDeclaresThroughTheCallbacks) {
  Install("full");
  ASSERT_EQ(Load(), TPluginLoadResult::Linked);
  EXPECT_EQ(sink_.calls, kFullDeclarations);
  EXPECT_TRUE(output_.empty());
  ASSERT_EQ(handles_.size(), 1u);
  EXPECT_NE(handles_[0], 0);

  // The addresses are the library's routines, callable as natives.
  int32_t a = 2, b = 3, r = 0;
  // Natives get an array of pointers to their arguments and write the result through the second
  // parameter: here 2 + 3 puts 5 in r.
  void* args[2] = {&a, &b};
  reinterpret_cast<NativeFunc>(sink_.addresses.at("FooAdd(a,b:Integer):Integer"))(args, &r);
  EXPECT_EQ(r, 5);
  int32_t x = 0;
  // A var parameter has the same form, and the routine stores its 42 straight into x.
  void* setArgs[1] = {&x};
  reinterpret_cast<NativeProc>(sink_.addresses.at("FooSet(var X:Integer)"))(setArgs);
  EXPECT_EQ(x, 42);
  const char* text = "abcd";
  // A string argument is the address of a character pointer; a null pointer there is the empty
  // string, so the length is 0.
  const char* nil = nullptr;
  void* lenArgs[1] = {&text};
  reinterpret_cast<NativeFunc>(sink_.addresses.at("FooLen(const S:String):Integer"))(lenArgs, &r);
  EXPECT_EQ(r, 4);
  lenArgs[0] = &nil;
  reinterpret_cast<NativeFunc>(sink_.addresses.at("FooLen(const S:String):Integer"))(lenArgs, &r);
  EXPECT_EQ(r, 0);
  // The hook ran once, with a handle and all five callbacks.
  reinterpret_cast<NativeFunc>(sink_.addresses.at("FooHookCalls:Integer"))(nullptr, &r);
  EXPECT_EQ(r, 1);
  void* self = nullptr;
  void* getArgs[1] = {&self};
  reinterpret_cast<NativeFunc>(sink_.addresses.at("TFoo.getSize"))(getArgs, &r);
  EXPECT_EQ(r, 7);
}

TEST_F(Plugin, LibraryWithoutHook) {
  Install("nohook");
  EXPECT_EQ(Load(), TPluginLoadResult::NoHook);
  EXPECT_EQ(output_, Strings{"VantrelLinkHook Hook not found."});
  EXPECT_TRUE(sink_.calls.empty());
  EXPECT_EQ(handles_.size(), 1u);  // stays loaded until the compiler goes
}

TEST_F(Plugin, FileThatIsNotALibrary) {
  std::ofstream(dir_ + "foo.so") << "not a library\n";
  EXPECT_EQ(Load(), TPluginLoadResult::NotLoadable);
  EXPECT_TRUE(output_.empty());
  EXPECT_TRUE(handles_.empty());
  EXPECT_TRUE(sink_.calls.empty());
}

TEST_F(Plugin, MissingExportEndsTheHookCallWithAnError) {
  Install("missing");
  try {
    Load();
    FAIL() << "no error";
  } catch (const zrException& e) {
    EXPECT_EQ(e.Message(), "Export \"foo_missing\" not found in \"./foo.so\"");
  }
  // Once an error is kept, the later callbacks of that call do nothing.
  EXPECT_TRUE(sink_.calls.empty());
  // The library was already on the list when its hook failed, so TearDown still unloads it.
  EXPECT_EQ(handles_.size(), 1u);
}

// The sink refuses the header while the library's hook is running, and the error still comes out
// of Load with its message intact. The second load shows that this error doesn't carry over to the
// next plug-in.
TEST_F(Plugin, DeclarationErrorInsideACallbackReachesTheCaller) {
  Install("badheader");
  try {
    Load();
    FAIL() << "no error";
  } catch (const zrException& e) {
    EXPECT_EQ(e.Message(), "\")\" expected");
  }
  EXPECT_TRUE(sink_.calls.empty());
  // A later plug-in loads normally.
  Install("full", "bar");
  sink_.calls.clear();
  EXPECT_EQ(Load("bar"), TPluginLoadResult::Linked);
  EXPECT_EQ(sink_.calls, kFullDeclarations);
}

// Write permission for others (0777) or for the group (0775) is enough for a refusal under uid 0.
// The check comes before loading, so a refused file leaves no handle and no declaration.
TEST_F(Plugin, RootLoadsOnlySafeFiles) {
  Install("full");
  const std::string file = dir_ + "foo.so";
  const std::string folder = dir_.substr(0, dir_.size() - 1);
  // Any other uid takes any file.
  ::chmod(file.c_str(), 0777);
  EXPECT_TRUE(PluginFileIsSafe(file, 1000));
  EXPECT_FALSE(PluginFileIsSafe(file, 0));
  EXPECT_EQ(Load("foo", 0), TPluginLoadResult::Unsafe);
  EXPECT_EQ(output_, Strings{"$Warning: unsafe plug-in not loaded: ./foo.so"});
  EXPECT_TRUE(handles_.empty());
  EXPECT_TRUE(sink_.calls.empty());

  ::chmod(file.c_str(), 0775);
  EXPECT_FALSE(PluginFileIsSafe(file, 0));
  ::chmod(file.c_str(), 0755);
  // Acceptance under uid 0 needs files owned by root, and the chown below needs root as well, so
  // these cases run just for that user.
  if (::geteuid() == 0) {
    EXPECT_TRUE(PluginFileIsSafe(file, 0));
    ::chmod(folder.c_str(), 0777);
    EXPECT_FALSE(PluginFileIsSafe(file, 0));
    ::chmod(folder.c_str(), 0755);
    // A link is judged by every folder on its way: one into a folder
    // others may write is refused, one into a safe folder taken.
    const std::string open = dir_ + "open", shut = dir_ + "shut";
    ASSERT_EQ(::mkdir(open.c_str(), 0777), 0);
    // mkdir's mode is cut down by the umask, so the write bits for others have to be set again.
    ASSERT_EQ(::chmod(open.c_str(), 0777), 0);
    ASSERT_EQ(::mkdir(shut.c_str(), 0755), 0);
    // Hard links share owner and mode with foo.so, so the two copies differ in nothing but their
    // folder.
    ASSERT_EQ(::link(file.c_str(), (open + "/real.so").c_str()), 0);
    ASSERT_EQ(::link(file.c_str(), (shut + "/real.so").c_str()), 0);
    ASSERT_EQ(::symlink("open/real.so", (dir_ + "via_open.so").c_str()), 0);
    ASSERT_EQ(::symlink("shut/real.so", (dir_ + "via_shut.so").c_str()), 0);
    // Reaches the open folder through two links, so checking the first target alone wouldn't
    // reveal it.
    ASSERT_EQ(::symlink("via_open.so", (dir_ + "via_link.so").c_str()), 0);
    // A link to itself has to be refused instead of being followed without end.
    ASSERT_EQ(::symlink("loop.so", (dir_ + "loop.so").c_str()), 0);
    EXPECT_FALSE(PluginFileIsSafe(dir_ + "via_open.so", 0));
    EXPECT_TRUE(PluginFileIsSafe(dir_ + "via_shut.so", 0));
    EXPECT_FALSE(PluginFileIsSafe(dir_ + "via_link.so", 0));
    EXPECT_FALSE(PluginFileIsSafe(dir_ + "loop.so", 0));
    // The mode is still 0755, so the refusal comes from the owner alone.
    ASSERT_EQ(::chown(file.c_str(), 65534, 65534), 0);
    EXPECT_FALSE(PluginFileIsSafe(file, 0));
  } else {
    // Without root the file is not owned by root, so uid 0 refuses it.
    EXPECT_FALSE(PluginFileIsSafe(file, 0));
  }
  EXPECT_FALSE(PluginFileIsSafe(dir_ + "none.so", 0));
}

// A library without a hook takes a place in the list like a linked one. TearDown later calls
// UnloadPlugins again on the emptied list.
TEST_F(Plugin, UnloadEmptiesTheList) {
  Install("full");
  Install("nohook", "bar");
  Load();
  Load("bar");
  EXPECT_EQ(handles_.size(), 2u);
  UnloadPlugins(handles_);
  EXPECT_TRUE(handles_.empty());
  EXPECT_EQ(PluginDisplayName("foo"), "./foo.so");
}

}  // namespace
}  // namespace vantrel
