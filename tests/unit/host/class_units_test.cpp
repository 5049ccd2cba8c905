// The object, stream, string-list and collection units on a real compiler
// with the unit loader: load orders, constants that are constants, and
// collections, which scripts only get from native code (here a test-only
// NewTestCollection registered next to the unit), and native routines as
// a string list's handler and compare function.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "engine/base/exceptions.h"
#include "engine/base/tokenizer.h"
#include "engine/compiler/compiler.h"
#include "engine/compiler/engine_init.h"
#include "engine/vm/interpreter.h"
#include "host/chains.h"
#include "host/compiler_units.h"
#include "rtl/collection.h"
#include "rtl/string_list.h"
#include "rtl/strings.h"
#include "units/classes_unit.h"
#include "units/collections_unit.h"
#include "units/streams_unit.h"
#include "units/strings_unit.h"

namespace vantrel {
namespace {

using Strings = std::vector<std::string>;

std::vector<std::string>* gSaid = nullptr;

void Say(PParamArray P) { gSaid->emplace_back(AStrView(P[0])); }
// A native notification handler: the list is its argument.
void NativeNotify(PParamArray P) {
  TObject* sender;
  std::memcpy(&sender, P[0], sizeof sender);
  gSaid->push_back(std::string("native ") + sender->ClassName());
}
// A native compare function: longer lines first.
void NativeCompare(PParamArray P, void* Result) {
  TStringList* list;
  int32_t a, b;
  std::memcpy(&list, P[0], sizeof list);
  std::memcpy(&a, P[1], sizeof a);
  std::memcpy(&b, P[2], sizeof b);
  const int32_t r = static_cast<int32_t>(list->Get(b).size()) - static_cast<int32_t>(list->Get(a).size());
  std::memcpy(Result, &r, sizeof r);
}
void NewTestCollection(PParamArray, void* Result) {
  TObject* c = new TCollection;
  std::memcpy(Result, &c, sizeof c);
}

class ClassUnits : public ::testing::Test {
 protected:
  void SetUp() override {
    InitCompilerUnit();
    gSaid = &said_;
  }
  void TearDown() override { gSaid = nullptr; }

  // Compiles Src as kq2 does (chains preloaded, the loader attached), with
  // Say and NewTestCollection added after the collections unit; "" or the
  // compile error.
  std::string Compile(const std::string& Src) {
    c_ = std::make_unique<TZaroCompiler>(new TZaroTokenizerString(Src, "t.p"), true);
    c_->AddGlobalType(c_->GetBaseType(ltAnsiString)->CreateCopy(false), "string", true);
    c_->AddGlobalProcedure("Say(const S:string)", reinterpret_cast<void*>(&Say));
    TUnitLoaderOptions o;
    o.WriteLine = [this](std::string_view l) { lines_.emplace_back(l); };
    o.Registration = [](TZaroCompiler& C, std::string_view R) {
      if (R == "REGISTER_TSTRINGLIST") {
        REGISTER_TSTRINGLIST(C);
        C.AddGlobalProcedure("NativeNotify(Sender:TObject)", reinterpret_cast<void*>(&NativeNotify));
        C.AddGlobalFunction("NativeCompare(List:TStringList;Index1,Index2:Integer):Integer",
                            reinterpret_cast<void*>(&NativeCompare));
        return true;
      }
      if (R != "REGISTER_TCOLLECTION") return false;
      REGISTER_TCOLLECTION(C);
      C.AddGlobalFunction("NewTestCollection():TCollection", reinterpret_cast<void*>(&NewTestCollection));
      return true;
    };
    AttachUnitLoader(*c_, std::move(o));
    host_ = c_.get();
    c_->LoadedUnits = {"chains"};
    AddChainHostObjects(*c_, &host_);
    try {
      c_->Compile(true);
    } catch (const zrException& e) {
      return e.Message();
    }
    return "";
  }
  void Run() {
    c_->SetDoContinue(bTrue);
    RunCode(*c_, c_->Emitter()->Code(), static_cast<std::size_t>(c_->Emitter()->CodeLen()));
  }

  std::unique_ptr<TZaroCompiler> c_;
  TZaroCompiler* host_ = nullptr;
  Strings said_, lines_;
};

TEST_F(ClassUnits, LoadOrders) {
  const struct {
    const char* Uses;
    Strings Loaded;
  } cases[] = {
      {"object", {"chains", "classes"}},
      {"streams, object", {"chains", "streams", "classes"}},
      {"strings", {"chains", "strings", "streams", "classes"}},
      {"collections", {"chains", "collections", "classes"}},
      {"streams, classes", {"chains", "streams", "classes"}},
  };
  for (const auto& t : cases) {
    ASSERT_EQ(Compile(std::string("uses ") + t.Uses + "; begin end."), "") << t.Uses;
    EXPECT_EQ(c_->LoadedUnits, t.Loaded) << t.Uses;
    EXPECT_TRUE(lines_.empty()) << t.Uses;
  }
  // The loader's own types come between TObject and TPersistent.
  ASSERT_EQ(Compile("uses classes; var e: TNotifyEvent; o: TSeekOrigin; begin o := soCurrent; end."), "");
}

TEST_F(ClassUnits, ConstantsAreConstants) {
  const std::string err = Compile("uses classes; begin fmCreate := 1; end.");
  EXPECT_NE(err, "");
  EXPECT_NE(Compile("uses classes; begin dupAccept := 5; end."), "");
  EXPECT_EQ(Compile("uses classes; var v: Variant; begin v := dupAccept; end."), "");
}

TEST_F(ClassUnits, Collections) {
  ASSERT_EQ(Compile(R"(
uses collections;
var C: TCollection; A, B, X, Y, Z, N: TCollectionItem;
procedure Report; begin Say(Exception.ClassName + ': ' + Exception.Message); end;
begin
  C := NewTestCollection;
  A := C.Add; B := C.Add;
  Say(IntToStr(C.getCount) + ' ' + IntToStr(A.getID) + ' ' + IntToStr(B.getID) + ' ' + IntToStr(B.getIndex));
  Say(A.getDisplayName + ' ' + A.GetNamePath + ' ' + C.GetNamePath);
  if C.Owner = nil then Say('no owner');
  C.Delete(0); N := C.Add;
  Say('new id ' + IntToStr(N.getID) + ' count ' + IntToStr(C.getCount));
  X := C.Insert(0);
  Say('inserted ' + IntToStr(X.getIndex) + ' id ' + IntToStr(X.getID));
  if C.FindItemID(1) = B then Say('found 1');
  if C.FindItemID(99) = nil then Say('no 99');
  N.setIndex(0); Say('moved ' + IntToStr(N.getIndex));
  C.Exchange(0, 1); Y := C.getItems(0); Z := C.getItems(1);
  Say('exchanged ' + IntToStr(Y.getID) + ' ' + IntToStr(Z.getID));
  X.Free; Say('after Free ' + IntToStr(C.getCount));
  B.setCollection(nil); Say('left ' + IntToStr(C.getCount) + ' ' + IntToStr(B.getIndex));
  B.Free;
  A.Init(C); Say('init in C: ' + IntToStr(C.getCount));
  B.Init(nil); B.setDisplayName('x'); Say(B.getDisplayName + ' ' + B.GetNamePath);
  C.setItems(0, B); Y := C.getItems(0); Say('item 0 is ' + Y.getDisplayName);
  try C.Delete(5); except Report; end;
  try C.getItems(5); except Report; end;
  try C.setItems(0, nil); except Report; end;
  X := C.getItems(0);
  C.Clear; Say('cleared ' + IntToStr(C.getCount));
  try X.getID; except Report; end;
  try A.getID; except Report; end;
  A := C.Add;
  C.Free;
  try A.getID; except Report; end;
  B.Free;
end.)"),
            "");
  Run();
  const Strings expected = {
      "2 0 1 1",
      "TCollectionItem TCollection[0] TCollection",
      "no owner",
      "new id 2 count 2",
      "inserted 0 id 3",
      "found 1",
      "no 99",
      "moved 0",
      "exchanged 3 2",
      "after Free 2",
      "left 1 -1",
      "init in C: 2",
      "x TCollectionItem",
      "item 0 is x",
      "EListError: List index 5 out of range",
      "EListError: List index 5 out of range",
      "EObjectCheck: Object reference is nil",
      "cleared 0",
      "EAccessViolation: Access violation",
      "EAccessViolation: Access violation",
      "EAccessViolation: Access violation",
  };
  EXPECT_EQ(said_, expected);
}

// Native routines as handler and compare function: the same call path
// hands them the argument block instead of running script code.
TEST_F(ClassUnits, NativeRoutineValues) {
  ASSERT_EQ(Compile(R"(
uses strings;
var L: TStringList;
begin
  L.Init;
  L.setOnChange(@NativeNotify);
  L.Add('a'); L.Add('ccc'); L.Add('bb');
  L.setOnChange(nil);
  L.CustomSort(@NativeCompare);
  Say(L.getStrings(0) + ' ' + L.getStrings(1) + ' ' + L.getStrings(2));
  L.Free;
end.)"),
            "");
  Run();
  const Strings expected = {"native TStringList", "native TStringList", "native TStringList", "ccc bb a"};
  EXPECT_EQ(said_, expected);
}


// The streams' untyped buffers are raw memory: a variable holding references
// is refused where the call names it (reading into a string variable once
// overwrote its reference and the bytes after it, and the run died in the
// release of the string); the buffer's bytes themselves still come and go.
TEST_F(ClassUnits, StreamBuffersTakeNoReferences) {
  const std::string vars =
      "uses streams; type TR = record n: Integer; s: string; end; "
      "var St: TStringStream; M: TMemoryStream; H: THandleStream; F: TFileStream; "
      "s: string; w: WideString; a: array of Byte; r: TR; sa: array[0..1] of string; v: Variant; "
      "i: Integer; b: array[0..3] of Byte; p: Pointer; ";
  const struct {
    const char* Call;
    const char* Refused;  // the type named in the message
  } refused[] = {
      {"St.Read(s, 12)", "AnsiString"},
      {"M.Write(s, Length(s))", "AnsiString"},
      {"M.Write('text', 4)", "AnsiString"},
      {"M.Write(a, 4)", "array of UInt8"},
      {"St.ReadBuffer(a, 4)", "array of UInt8"},
      {"M.WriteBuffer(w, 4)", "WideString"},
      {"H.Read(v, 16)", "Variant"},
      {"F.Write(sa, 16)", "array [0..1] of AnsiString"},
      {"St.ReadBuffer(r, 4)", "record"},
  };
  for (const auto& t : refused) {
    const std::string err = Compile(vars + "begin " + t.Call + "; end.");
    EXPECT_NE(err.find("A buffer of raw bytes cannot be of type \"" + std::string(t.Refused)), std::string::npos)
        << t.Call << ": " << err;
    EXPECT_NE(err.find("at line 1, column "), std::string::npos) << t.Call << ": " << err;
  }
  // Characters, elements, plain variables and what an untyped pointer
  // points at are the buffer's bytes.
  ASSERT_EQ(Compile(vars + R"(
begin
  St.Init('abcdefgh');
  SetLength(s, 3);
  St.Read(s[1], 3);
  SetLength(a, 2);
  St.Read(a[0], 2);
  St.ReadBuffer(b, 2);
  p := @i;
  i := 0;
  St.Read(p^, 1);
  M.Init;
  M.Write(s[1], Length(s));
  M.WriteBuffer(a[0], 2);
  M.Write(b, 2);
  M.Write(i, 1);
  Say(s + ' ' + IntToStr(a[1]) + ' ' + IntToStr(b[0]) + ' ' + IntToStr(i) + ' ' + IntToStr(M.getSize));
  M.Free;
  St.Free;
end.)"),
            "");
  Run();
  const Strings expected = {"abc 101 102 104 8"};
  EXPECT_EQ(said_, expected);
}

// A call through a routine variable is not checked for its buffer: a
// raw-buffer routine is refused as the value of a procedural type, where
// it is assigned, returned or passed (f := @M.Read; f(s, 16) read raw bytes
// over the string's reference and the run died); routines without a raw
// buffer, BlockRead's string form among them, are values as before.
TEST_F(ClassUnits, RawBufferRoutinesAreNoRoutineValues) {
  const std::string prelude =
      "uses streams; type TReadFn = function(var Buffer; Count: Longint): Longint of object; "
      "TWriteFn = function(constref Buffer; Count: Longint): Longint of object; "
      "TBlockRead = procedure(var F: File; var Buf; Count: Longint; var NumRead: Longint); "
      "TBlockWrite64 = procedure(var F: File; var Buf; Count: Int64; var NumWrite: Int64); "
      "TBFileRead = procedure(var bf: BFile; var bfr; Count: Word; var actCount: Word); "
      "TR = record Fn: TReadFn; end; "
      "var M: TMemoryStream; f: TReadFn; w: TWriteFn; p: TBlockRead; q: TBlockWrite64; b: TBFileRead; "
      "r: TR; fa: array of TReadFn; ";
  const struct {
    const char* Decls;  // after the prelude
    const char* Body;   // the statements of the main block
    const char* Type;   // the type named in the message
    const char* At;     // where the message points: its last place in the text
  } refused[] = {
      {"", "f := @M.Read", "TReadFn", ":="},
      {"", "w := @M.Write", "TWriteFn", ":="},
      {"", "f := @M.ReadBuffer", "TReadFn", ":="},
      {"", "p := @BlockRead", "TBlockRead", ":="},
      {"", "q := @BlockWrite", "TBlockWrite64", ":="},
      {"", "b := @ReadBFile", "TBFileRead", ":="},
      {"", "r.Fn := @M.Read", "TReadFn", ":="},
      {"", "SetLength(fa, 1); fa[0] := @M.Read", "TReadFn", ":="},
      {"procedure Use(Fn: TReadFn); begin end; ", "Use(@M.Read)", "TReadFn", ".Read"},
      {"procedure Use(const Fn: TReadFn); begin end; ", "Use(@M.Read)", "TReadFn", ".Read"},
      {"procedure Use(constref P: TBlockRead); begin end; ", "Use(@BlockRead)", "TBlockRead", "BlockRead)"},
      {"function Get: TBlockRead; begin Result := @BlockRead; end; ", "", "TBlockRead", ":="},
      {"function Get: TBlockRead; begin Exit(@BlockRead); end; ", "", "TBlockRead", "Exit"},
  };
  for (const auto& t : refused) {
    const std::string src = prelude + t.Decls + "begin " + t.Body + "; end.";
    const std::string err = Compile(src);
    const std::size_t at = src.rfind(t.At);
    ASSERT_NE(at, std::string::npos) << t.At;
    EXPECT_NE(err.find("A routine with a buffer of raw bytes cannot be a value of type \"" + std::string(t.Type) +
                       "\", whose calls could pass it a variable that holds references"),
              std::string::npos)
        << t.Decls << t.Body << ": " << err;
    EXPECT_NE(err.find("at line 1, column " + std::to_string(at + 1) + " "), std::string::npos)
        << t.Decls << t.Body << ": " << err;
  }
  // The routines themselves are called as before; a script routine with an
  // untyped parameter and BlockRead's string form stay routine values.
  ASSERT_EQ(Compile(prelude + R"(
type
  TAny = function(var Buffer; Count: Longint): Longint;
  TReadStr = procedure(var F: File; var Buf: string; Count: Longint; var NumRead: Longint);
function Measure(var Buffer; Count: Longint): Longint;
begin
  Result := Count;
end;
var g: TAny; rs: TReadStr; s: string; bytes: array[0..3] of Byte;
begin
  g := @Measure;
  s := 'xyz';
  rs := @BlockRead;
  M.Init;
  M.Write(s[1], Length(s));
  M.Seek(0, soBeginning);
  Say(IntToStr(g(s, 3)) + ' ' + s + ' ' + IntToStr(M.Read(bytes, 4)) + ' ' + IntToStr(bytes[2]) + ' ' +
      IntToStr(Ord(Assigned(@rs))));
  M.Free;
end.)"),
            "");
  Run();
  const Strings expected = {"3 xyz 3 122 1"};
  EXPECT_EQ(said_, expected);
}

}  // namespace
}  // namespace vantrel
