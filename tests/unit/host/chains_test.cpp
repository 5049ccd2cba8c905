/*
 * Checks the chain store at three levels: the declaration tables that expose it to scripts, the
 * byte-level reads and writes of a bare store, and the native routines bound to those
 * declarations. The native tests look a routine up by its exact declaration text, cast its address
 * and call it with a block of argument addresses, just as a script call would. Each such routine
 * finds its compiler through a host variable, so that variable must hold the compiler before a
 * call. The last test compiles and runs a script, then reads what it stored from the compiler's
 * run state.
 */
#include "host/chains.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <memory>

#include "engine/base/exceptions.h"
#include "engine/base/tokenizer.h"
#include "engine/compiler/compiler.h"
#include "engine/compiler/engine_init.h"
#include "engine/vm/interpreter.h"
#include "rtl/strings.h"

namespace vantrel {
namespace {

// The order is part of the contract, because the values count up from EAbort=0. zrException, for
// example, comes out as 41, the number ExceptionFacts uses.
constexpr std::string_view kExceptionTypeText =
    "(EAbort=0,EAbstractError,EAccessViolation,EArgumentException,EArgumentOutOfRangeException,EAssertionFailed,"
    "EBusError,EControlC,EConvertError,EDivByZero,EExternal,EExternalException,EFormatError,EHeapMemoryError,"
    "EInOutError,EInterror,EIntfCastError,EIntOverflow,EInvalidCast,EInvalidContainer,EInvalidInsert,EInvalidOp,"
    "EInvalidPointer,EMathError,ENoConstructException,ENoThreadSupport,ENotImplemented,ENoWideStringSupport,"
    "EObjectCheck,EOSError,EOutOfMemory,EOverflow,EPackageError,EPrivilege,EPropReadOnly,EPropWriteOnly,ERangeError,"
    "ESafecallException,EStackOverflow,EUnderflow,EVariantError,zrException,EZeroDivide,EDatabaseError,EUpdateError)";

TEST(ChainsUnit, ExceptionTypeText) { EXPECT_EQ(ExceptionTypeText(), kExceptionTypeText); }

TEST(ChainsUnit, ValueTypesAndSizes) {
  // Entries are compared by position, so the order matters as well as the contents. String has
  // size 0 because it has no fixed byte count; the raw-byte test below leaves it out for that
  // reason.
  const std::pair<std::string_view, std::size_t> expected[] = {
      {"Boolean", 1}, {"ByteBool", 1}, {"WordBool", 2}, {"LongBool", 4}, {"Char", 1},    {"Int8", 1},
      {"Int16", 2},   {"Int32", 4},    {"Int64", 8},    {"UInt8", 1},    {"UInt16", 2},  {"UInt32", 4},
      {"UInt64", 8},  {"Single", 4},   {"Double", 8},   {"Extended", 10}, {"Currency", 8}, {"String", 0}};
  const auto types = ChainValueTypes();
  ASSERT_EQ(types.size(), std::size(expected));
  for (std::size_t i = 0; i < types.size(); ++i) {
    EXPECT_EQ(types[i].TypeName, expected[i].first);
    EXPECT_EQ(types[i].Size, expected[i].second) << expected[i].first;
  }
  // The reader names don't follow from the type names: Int8 is read by ReadShortInt and UInt64 by
  // ReadLargeWord.
  EXPECT_EQ(types[5].ReadName, "ReadShortInt");
  EXPECT_EQ(types[7].ReadName, "ReadLongint");
  EXPECT_EQ(types[12].ReadName, "ReadLargeWord");
}

TEST(ChainsUnit, DeclarationsInRegistrationOrder) {
  const auto decls = ChainDeclarations();
  // The sum follows the layout, 69 rows in all: class, Run, pointer Store, then 18 rows each for
  // Store, Retrieve and Read, three more methods, the enumeration, the second class and its seven
  // members. The typed blocks therefore start at 3, 21 and 39, and a type's index is added to the
  // start: UInt64 is type 12, so its reader is row 39 + 12 = 51.
  ASSERT_EQ(decls.size(), 1u + 1 + 1 + 18 * 3 + 3 + 1 + 1 + 7);
  EXPECT_EQ(decls[0].Kind, EUnitRowKind::Class);
  EXPECT_EQ(decls[0].Name, "TChain");
  EXPECT_EQ(decls[0].Text, "Pointer");
  EXPECT_EQ(decls[1].Text, "TChain.Run(FileName:String);");
  EXPECT_EQ(decls[2].Text, "TChain.Store(Name:String;Val:Pointer;Size:Longint); overload;");
  EXPECT_EQ(decls[3].Text, "TChain.Store(Name:String;Val:Boolean); overload;");
  EXPECT_EQ(decls[20].Text, "TChain.Store(Name:String;Val:String); overload;");
  EXPECT_EQ(decls[21].Text, "TChain.Retrieve(Name:String;Var Val:Boolean); overload;");
  EXPECT_EQ(decls[38].Text, "TChain.Retrieve(Name:String;Var Val:String); overload;");
  EXPECT_EQ(decls[39].Text, "TChain.ReadBoolean(Name:String):Boolean");
  EXPECT_EQ(decls[39].Kind, EUnitRowKind::Function);
  EXPECT_EQ(decls[44].Text, "TChain.ReadShortInt(Name:String):Int8");
  EXPECT_EQ(decls[51].Text, "TChain.ReadLargeWord(Name:String):UInt64");
  EXPECT_EQ(decls[56].Text, "TChain.ReadString(Name:String):String");
  EXPECT_EQ(decls[57].Text, "TChain.VarExists(Name:String):Boolean;");
  EXPECT_EQ(decls[58].Text, "TChain.Release(Name:String);");
  EXPECT_EQ(decls[59].Text, "TChain.Clear;");
  EXPECT_EQ(decls[60].Kind, EUnitRowKind::Type);
  EXPECT_EQ(decls[60].Name, "ExceptionType");
  EXPECT_EQ(decls[60].Text, kExceptionTypeText);
  EXPECT_EQ(decls[61].Name, "TException");
  EXPECT_EQ(decls[62].Text, "TException.Message:String;");
  EXPECT_EQ(decls[65].Text, "TException.ExceptionType:ExceptionType;");
  EXPECT_EQ(decls.back().Text, "TException.Column:Longint;");
}

TEST(ChainsUnit, TypedReadsCopyAtMostTheStoredBytes) {
  TChainStore store;
  const int32_t x = 0x04030201;
  store.ChainSet("p", 3, &x);  // three bytes kept
  // Starting from -1 shows that the byte not stored is cleared. On a little-endian machine the
  // kept bytes are 01 02 03, so the result is 0x00030201 = 197121; an untouched top byte would
  // leave 0xFF there.
  int32_t r = -1;
  ChainReadValue(store, "p", &r, sizeof r);
  EXPECT_EQ(r, 197121);

  // A missing name reads as zeros, at every size.
  unsigned char buf[10];
  std::memset(buf, 0xAA, sizeof buf);
  ChainReadValue(store, "none", buf, sizeof buf);
  for (unsigned char b : buf) EXPECT_EQ(b, 0);

  // Extended: 10 bytes stored and read back.
  long double e = 1.5L, back = 0;
  store.ChainSet("e", 10, &e);
  ChainReadValue(store, "e", &back, 10);
  EXPECT_EQ(back, 1.5L);

  // The bytes are reinterpreted without a type check.
  const int32_t bits = 1065353216;
  store.ChainSet("f", 4, &bits);
  float f = 0;
  ChainReadValue(store, "f", &f, sizeof f);
  EXPECT_EQ(f, 1.0f);

  // A longer stored value gives its first bytes; an empty one gives zeros.
  const int64_t big = 0x1122334455667788;
  store.ChainSet("big", 8, &big);
  uint16_t w = 0;
  ChainReadValue(store, "big", &w, sizeof w);
  // Little-endian storage puts the low bytes first, so two bytes of 0x1122334455667788 give
  // 0x7788.
  EXPECT_EQ(w, 0x7788);
  store.ChainSet("empty", std::string_view());
  int32_t z = 7;
  ChainReadValue(store, "empty", &z, sizeof z);
  EXPECT_EQ(z, 0);

  // Names are exact and cut to 50 characters.
  const std::string longName(51, 'n');
  const uint8_t one = 1;
  store.ChainSet(longName, 1, &one);
  uint8_t b = 0;
  ChainReadValue(store, longName.substr(0, 50), &b, 1);
  EXPECT_EQ(b, 1);
  // Cleared so that the second read has to find the value itself. It shows that the cut applies to
  // the name being looked up, not just to the name being stored.
  b = 0;
  ChainReadValue(store, longName, &b, 1);
  EXPECT_EQ(b, 1);
  // "p" was stored in lower case, so "P" is a missing name, and r drops from 197121 to 0.
  ChainReadValue(store, "P", &r, sizeof r);
  EXPECT_EQ(r, 0);
}

// The natives over a compiler held in a host variable, as scripts reach it.
class ChainNatives : public ::testing::Test {
 protected:
  void SetUp() override {
    InitCompilerUnit();
    compiler_ = std::make_unique<TZaroCompiler>(new TZaroTokenizerString("", "t.p"), true);
    self_ = compiler_.get();
    AStrSetText(&name_, "v");
  }
  void TearDown() override {
    AStrRelease(&name_);
    AStrRelease(&text_);
  }
  const TUnitRow& Decl(std::string_view Text) {
    // The text must match to the last character, including a trailing semicolon where the row has
    // one. When nothing matches, the failure is recorded but the test goes on with the first row,
    // only so that a valid reference can be returned.
    for (const TUnitRow& d : decls_)
      if (d.Text == Text) return d;
    ADD_FAILURE() << "no declaration " << Text;
    return decls_.front();
  }
  TUnitRows decls_ = ChainDeclarations();
  std::unique_ptr<TZaroCompiler> compiler_;
  TZaroCompiler* self_ = nullptr;  // the host variable: Params[0] is its address
  void* name_ = nullptr;           // a script string "v"
  void* text_ = nullptr;
};

TEST_F(ChainNatives, TypedFormsMoveExactlyTheirSize) {
  unsigned char stored[16];
  // Gives 0x11, 0x22 and so on up to 0xAA for the first ten bytes, the largest size tested. None
  // of these is 0 or the 0xEE filler, so a byte that was cleared or never written can't pass for a
  // copied one.
  for (int i = 0; i < 16; ++i) stored[i] = static_cast<unsigned char>(0x11 * (i % 15 + 1));
  const auto types = ChainValueTypes();
  for (const TChainValueType& t : types.first(types.size() - 1)) {
    SCOPED_TRACE(std::string(t.TypeName));
    const std::string type(t.TypeName);
    // Store: exactly Size bytes of the value.
    compiler_->ChainClear();
    // Every argument is passed by address: the compiler and the name as addresses of the variables
    // holding them, the value as the address of its bytes.
    void* storeArgs[] = {&self_, &name_, stored};
    reinterpret_cast<TZaroImportedProc>(Decl("TChain.Store(Name:String;Val:" + type + "); overload;").Address)(storeArgs);
    ASSERT_TRUE(compiler_->ChainVarExists("v"));
    // Record 0 is the one just stored because the store was cleared at the start of this round.
    EXPECT_EQ(compiler_->RunState().Records()[0].VarSize, static_cast<int32_t>(t.Size));

    // Retrieve and Read write exactly Size bytes and nothing beyond.
    unsigned char out[32];
    std::memset(out, 0xEE, sizeof out);
    void* retrieveArgs[] = {&self_, &name_, out};
    reinterpret_cast<TZaroImportedProc>(
        Decl("TChain.Retrieve(Name:String;Var Val:" + type + "); overload;").Address)(retrieveArgs);
    EXPECT_EQ(std::memcmp(out, stored, t.Size), 0);
    for (std::size_t i = t.Size; i < sizeof out; ++i) ASSERT_EQ(out[i], 0xEE) << "byte " << i;

    std::memset(out, 0xEE, sizeof out);
    void* readArgs[] = {&self_, &name_};
    // Functions take a second argument, the address that receives the result; procedures get the
    // argument block alone.
    reinterpret_cast<TZaroImportedFunc>(
        Decl("TChain." + std::string(t.ReadName) + "(Name:String):" + type).Address)(readArgs, out);
    EXPECT_EQ(std::memcmp(out, stored, t.Size), 0);
    for (std::size_t i = t.Size; i < sizeof out; ++i) ASSERT_EQ(out[i], 0xEE) << "byte " << i;

    // A missing name reads as Size zero bytes.
    compiler_->ChainClear();
    std::memset(out, 0xEE, sizeof out);
    reinterpret_cast<TZaroImportedFunc>(
        Decl("TChain." + std::string(t.ReadName) + "(Name:String):" + type).Address)(readArgs, out);
    for (std::size_t i = 0; i < t.Size; ++i) ASSERT_EQ(out[i], 0) << "byte " << i;
    for (std::size_t i = t.Size; i < sizeof out; ++i) ASSERT_EQ(out[i], 0xEE) << "byte " << i;
  }

  // VarExists is a one-byte Boolean.
  unsigned char b[4] = {0xEE, 0xEE, 0xEE, 0xEE};
  void* args[] = {&self_, &name_};
  reinterpret_cast<TZaroImportedFunc>(Decl("TChain.VarExists(Name:String):Boolean;").Address)(args, b);
  EXPECT_EQ(b[0], 0);
  EXPECT_EQ(b[1], 0xEE);
  // A value of no bytes still creates the name, so existence doesn't depend on size.
  compiler_->ChainSet("v", 0, nullptr);
  reinterpret_cast<TZaroImportedFunc>(Decl("TChain.VarExists(Name:String):Boolean;").Address)(args, b);
  EXPECT_EQ(b[0], 1);
  EXPECT_EQ(b[1], 0xEE);
}

TEST_F(ChainNatives, PointerFormAndRun) {
  const char bytes[] = "abcdef";
  const void* ptr = bytes;
  int32_t size = 3;
  // In this form the value argument is the address of a pointer variable, one level further from
  // the bytes than in the typed forms. Size then limits the copy, so 3 of "abcdef" stores "abc".
  void* args[] = {&self_, &name_, &ptr, &size};
  const auto store = reinterpret_cast<TZaroImportedProc>(
      Decl("TChain.Store(Name:String;Val:Pointer;Size:Longint); overload;").Address);
  store(args);
  EXPECT_EQ(compiler_->RunState().ChainGetString("v"), "abc");
  // A nil pointer with a size is refused rather than read.
  ptr = nullptr;
  EXPECT_THROW(store(args), EAccessViolation);
  // The refusal comes before the store is changed, so the earlier value survives.
  EXPECT_EQ(compiler_->RunState().ChainGetString("v"), "abc");
  // With size 0 nothing has to be read, so nil is accepted and the old value is replaced by an
  // empty one.
  size = 0;
  store(args);
  EXPECT_TRUE(compiler_->ChainVarExists("v"));
  EXPECT_EQ(compiler_->RunState().ChainGetString("v"), "");

  AStrSetText(&text_, "next");
  void* runArgs[] = {&self_, &text_};
  // Set to a different state first, so that bChain afterwards can only come from Run.
  compiler_->SetDoContinue(bTrue);
  reinterpret_cast<TZaroImportedProc>(Decl("TChain.Run(FileName:String);").Address)(runArgs);
  EXPECT_EQ(compiler_->DoContinue(), bChain);
  EXPECT_EQ(compiler_->ChainFileName(), "next");
}

TEST_F(ChainNatives, ExceptionFacts) {
  compiler_->EXCEPTIONMESSAGE = "m";
  compiler_->EXCEPTIONTOSTRING = "EFoo: m";
  compiler_->EXCEPTIONCLASSNAME = "EFoo";
  compiler_->EXCEPTIONFILENAME = "f.p";
  compiler_->EXCEPTIONLINE = 12;
  compiler_->EXCEPTIONCOLUMN = 34;
  compiler_->EXCEPTIONTYPE = 41;
  void* args[] = {&self_};
  const std::pair<std::string_view, std::string> strings[] = {{"TException.Message:String;", "m"},
                                                              {"TException.ToString:String;", "EFoo: m"},
                                                              {"TException.ClassName:String;", "EFoo"},
                                                              {"TException.Filename:String;", "f.p"}};
  for (const auto& [text, want] : strings) {
    // The result slot for a string is the script string variable itself. It is reused, so from the
    // second call on it already holds a string; TearDown releases the last one.
    reinterpret_cast<TZaroImportedFunc>(Decl(text).Address)(args, &text_);
    EXPECT_EQ(AStrView(&text_), want) << text;
  }
  const std::pair<std::string_view, int32_t> numbers[] = {{"TException.Line:Longint;", 12},
                                                          {"TException.Column:Longint;", 34},
                                                          {"TException.ExceptionType:ExceptionType;", 41}};
  for (const auto& [text, want] : numbers) {
    int32_t v = -1;
    reinterpret_cast<TZaroImportedFunc>(Decl(text).Address)(args, &v);
    EXPECT_EQ(v, want) << text;
  }
}

// The unit registered on a compiler and reached through host objects over
// a host variable, as kq2 does it.
TEST(ChainsUnit, ScriptReachesTheStoreThroughTheHostVariable) {
  InitCompilerUnit();
  TZaroCompiler* hostVar = nullptr;
  auto c = std::make_unique<TZaroCompiler>(new TZaroTokenizerString(R"(
var n: Integer;
begin
  n := 42;
  Chain.Store('n', n);
  Chain.Store('s', 'text');
  try
    raise 'x';
  except
    Chain.Store('line', Exception.Line);
  end;
  Chain.Run('next');
  Chain.Store('after', n);
end.)", "t.p"), true);
  // The host objects receive the address of hostVar, not its value, so it has to point at the
  // compiler by the time the script runs.
  hostVar = c.get();
  c->AddGlobalType(c->GetBaseType(ltAnsiString)->CreateCopy(false), "string", true);
  c->OnHandleUses = [](TZaroCompiler* C, const std::string& Name) {
    C->LoadedUnits.push_back(Name);
    if (Name == "chains") REGISTER_CHAINING(*C);
    return true;
  };
  // The script has no uses clause, so the unit is listed beforehand and Compile(true) keeps that
  // list.
  c->LoadedUnits.push_back("chains");
  AddChainHostObjects(*c, &hostVar);
  ASSERT_NO_THROW(c->Compile(true));
  c->SetDoContinue(bTrue);
  RunCode(*c, c->Emitter()->Code(), static_cast<std::size_t>(c->Emitter()->CodeLen()));
  EXPECT_EQ(c->DoContinue(), bChain);
  EXPECT_EQ(c->ChainFileName(), "next");
  int32_t n = 0, line = 0;
  ChainReadValue(c->RunState(), "n", &n, sizeof n);
  ChainReadValue(c->RunState(), "line", &line, sizeof line);
  EXPECT_EQ(n, 42);
  EXPECT_EQ(line, 8);
  EXPECT_EQ(c->RunState().ChainGetString("s"), "text");
  // Chain.Run ends the script at once, so the Store after it never executes.
  EXPECT_FALSE(c->ChainVarExists("after"));
}

}  // namespace
}  // namespace vantrel
