// The unit databases: its declaration lists against the golden list typed
// from the unit's description, and its wrappers called with argument blocks
// laid out as the virtual machine lays them out (results at their declared
// widths, canaries around them), the RecNo walk, SetFieldValues, the
// script bookmark registry and the handle checks.
#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <functional>
#include <map>
#include <new>
#include <string>
#include <vector>

#include "data/mem_dataset.h"
#include "data/text_dataset.h"
#include "declaration_rows.h"
#include "rtl/exceptions.h"
#include "rtl/string_list.h"
#include "rtl/strings.h"
#include "sql/odbc_driver.h"
#include "sql/sqlite_driver.h"
#include "units/databases/db_binding.h"

namespace vantrel {
namespace {

using test::Rows;
using test::Texts;

// Checks the databases unit from two sides: the text of its declaration rows, and the behaviour of
// the native wrappers those rows point to. AllDeclarations joins three lists into one, which feeds
// both the golden comparison and the lookup in NativeOf. CallProc and CallFunc find a wrapper by
// its full row text and pass it the addresses of the arguments; CallFunc hands back raw bytes that
// As turns into a value. The fixture keeps one data set twice, as ds for direct access and as
// handle for the wrappers, and TearDown frees it if the test has not.
TUnitRows AllDeclarations() {
  TUnitRows all = DbDeclarations();
  // The general list comes first, then the ODBC query rows, then the SQLite ones.
  // MatchTheGoldenList compares by index, so a change of this order fails it.
  for (TUnitRows (*part)() : {&TODBCQueryDeclarations, &TSQL3QueryDeclarations})
    for (TUnitRow& r : part()) all.push_back(std::move(r));
  return all;
}

TEST(DatabasesDeclarations, MatchTheGoldenList) {
  std::ifstream in(VANTREL_TEST_DATA "/units/databases_declarations.txt");
  ASSERT_TRUE(in) << "golden list missing";
  Rows golden;
  for (std::string line; std::getline(in, line);)
    if (!line.empty()) golden.push_back(line);
  const Rows actual = Texts(AllDeclarations());
  // A fatal check, since the loop below indexes both lists by the golden size.
  ASSERT_EQ(actual.size(), golden.size());
  for (std::size_t i = 0; i < golden.size(); ++i) EXPECT_EQ(actual[i], golden[i]) << "row " << i;
}

TEST(DatabasesDeclarations, ClassAndTypeCounts) {
  int classes = 0, types = 0;
  for (const TUnitRow& d : AllDeclarations()) {
    // The comparison adds 1 for a match and 0 otherwise.
    classes += d.Kind == EUnitRowKind::Class;
    types += d.Kind == EUnitRowKind::Type;
  }
  EXPECT_EQ(classes, 32);
  EXPECT_EQ(types, 35);
}

// ---------------------------------------------------------------------------
// Calling wrappers.

void* NativeOf(const std::string& Row) {
  // Built once, on the first lookup, from the same rows the golden test checks. The key is the
  // whole RowText, with its leading "procedure " or "function ", so a caller must spell the header
  // exactly, spaces and semicolons included.
  static const std::map<std::string, void*> natives = [] {
    std::map<std::string, void*> m;
    // If two rows give the same text, emplace keeps the first.
    for (const TUnitRow& d : AllDeclarations()) m.emplace(test::RowText(d), d.Address);
    return m;
  }();
  auto it = natives.find(Row);
  if (it != natives.end()) return it->second;
  ADD_FAILURE() << "no row " << Row;
  return nullptr;
}
// Args holds one address per argument, the object handle first for a method. The wrapper reads
// through these addresses, so the variables must outlive the call. Exceptions pass through to the
// test, which the EXPECT_THROW checks rely on.
void CallProc(const std::string& Row, std::vector<void*> Args) {
  reinterpret_cast<TZaroImportedProc>(NativeOf(Row))(Args.data());
}
// Calls a function into a zeroed result slot of Width bytes with canaries
// around it; checks the canaries and returns the slot's bytes.
std::vector<uint8_t> CallFunc(const std::string& Row, std::vector<void*> Args, std::size_t Width) {
  // Sixteen canary bytes, the result, sixteen more. For a Width of 4 the block has 36 bytes: the
  // result is at 16 to 19 and the second canary at 20 to 35.
  std::vector<uint8_t> block(Width + 32, 0xA5);
  std::memset(block.data() + 16, 0, Width);
  reinterpret_cast<TZaroImportedFunc>(NativeOf(Row))(Args.data(), block.data() + 16);
  for (std::size_t i = 0; i < 16; ++i) {
    EXPECT_EQ(block[i], 0xA5) << Row << " wrote before its result";
    EXPECT_EQ(block[16 + Width + i], 0xA5) << Row << " wrote past its " << Width << " bytes";
  }
  // Only bytes are copied out. When the result is a string or a variant, the caller takes over
  // what the slot refers to and must release it.
  return {block.begin() + 16, block.begin() + 16 + static_cast<std::ptrdiff_t>(Width)};
}
// Copies with memcpy because the byte vector is not an object of type T; T must be a plain type
// that can be copied byte by byte. Width given to CallFunc must equal sizeof(T).
template <class T>
T As(const std::vector<uint8_t>& Bytes) {
  T v;
  EXPECT_EQ(Bytes.size(), sizeof v);
  std::memcpy(&v, Bytes.data(), sizeof v);
  return v;
}

// A memory data set of string fields A, B, C holding Rows rows "r1".."rN"
// in A.
class DatabasesWrappers : public ::testing::Test {
 protected:
  // Leaves B and C unset and the cursor on the first record. Tests count on that start, for
  // example the field read as "r1" and the first RecNo move.
  void Make(int32_t Rows) {
    ds = new TMemDataset(nullptr);
    for (const char* n : {"A", "B", "C"}) ds->FieldDefs()->Add(n, ftString, 10);
    ds->CreateTable();
    ds->Open();
    for (int32_t i = 1; i <= Rows; ++i) {
      ds->Append();
      ds->Fields()->Fields(0)->SetAsString("r" + std::to_string(i));
      ds->Post();
    }
    ds->First();
    handle = ds;
  }
  void TearDown() override {
    // Some tests free the data set themselves and others never make one, so both a null and a dead
    // handle are skipped here.
    if (handle != nullptr && TObject::IsLive(handle)) {
      std::vector<void*> a{&handle};
      DataSetFree(a.data());
    }
  }
  TMemDataset* ds = nullptr;
  TObject* handle = nullptr;
};

TEST_F(DatabasesWrappers, ResultsAreWrittenAtTheirDeclaredWidths) {
  Make(5);
  EXPECT_EQ(As<uint8_t>(CallFunc("function TDataset.getEOF():Boolean", {&handle}, 1)), 0);
  EXPECT_EQ(As<int32_t>(CallFunc("function TDataset.getRecordCount():Longint", {&handle}, 4)), 5);
  EXPECT_EQ(As<uint32_t>(CallFunc("function TDataset.getFilterOptions():TFilterOptions", {&handle}, 4)), 0u);
  TObject* field = ds->Fields()->Fields(0);
  EXPECT_EQ(As<int32_t>(CallFunc("function TField.getDataType():tfieldtype", {&field}, 4)), ftString);
  char c = '7';
  EXPECT_EQ(As<uint8_t>(CallFunc("function TField.IsValidChar(InputChar:Char):Boolean;", {&field, &c}, 1)), 1);
  {
    std::vector<uint8_t> slot = CallFunc("function TField.getAsString():string", {&field}, 8);
    EXPECT_EQ(AStrView(slot.data()), "r1");
    // The byte vector knows nothing of the string reference in the slot, so it is given back by
    // hand once the text has been compared.
    AStrRelease(slot.data());
  }
  // Int64, Currency and date-time results through numeric fields.
  int64_t big = 5000000000LL;
  // A second data set, apart from the fixture's, because Make creates string fields only. TearDown
  // does not know it, hence the delete at the end.
  TMemDataset* n = new TMemDataset(nullptr);
  n->FieldDefs()->Add("L", ftLargeint, 0);
  n->FieldDefs()->Add("F", ftFloat, 0);
  n->CreateTable();
  n->Open();
  n->Append();
  TObject* lf = n->Fields()->Fields(0);
  TObject* ff = n->Fields()->Fields(1);
  CallProc("procedure TField.setAsLargeint(const Value:largeint)", {&lf, &big});
  EXPECT_EQ(As<int64_t>(CallFunc("function TField.getAsLargeint():largeint", {&lf}, 8)), big);
  // Currency is a 64-bit integer counting ten-thousandths. 12345 is stored in the float field as
  // 1.2345, reads back as 12345 through the currency getter and as the double 1.2345 through the
  // date-time getter.
  Currency cur{12345};  // 1.2345
  CallProc("procedure TField.setAsCurrency(const Value:currency)", {&ff, &cur});
  EXPECT_EQ(As<int64_t>(CallFunc("function TField.getAsCurrency():currency", {&ff}, 8)), 12345);
  EXPECT_DOUBLE_EQ(As<double>(CallFunc("function TField.getAsDateTime():tdatetime", {&ff}, 8)), 1.2345);
  // A variant result takes 24 bytes and must be cleared after use. Its type follows the field, so
  // a float field gives a double.
  std::vector<uint8_t> v = CallFunc("function TField.getAsVariant():variant", {&ff}, 24);
  EXPECT_EQ(VarType(v.data()), VarDouble);
  VarClear(v.data());
  // The appended record was never posted; it is dropped before the data set goes.
  n->Cancel();
  delete n;
}

TEST_F(DatabasesWrappers, ArgumentsAreReadAtTheirDeclaredWidths) {
  ds = new TMemDataset(nullptr);
  // Set at once, so that TearDown frees the data set even if the fatal check on the field count
  // ends the test early.
  handle = ds;
  TObject* defs = ds->FieldDefs();
  AnsiString name("W");
  int32_t type = ftString;
  uint64_t size = 0xFFFFFFFFFFFF0007ULL;  // only the low 16 bits are the Word
  uint64_t required = 0xFFFFFFFFFFFFFF01ULL;  // only the low byte is the Boolean
  CallProc("procedure TFieldDefs.Add(const AName: string;ADataType: TFieldType;ASize: Word;ARequired: Boolean); "
           "overload",
           {&defs, name.Slot(), &type, &size, &required});
  ASSERT_EQ(ds->FieldDefs()->Count(), 1);
  // A wrapper that read all eight bytes of size would not get 7, because every bit above the low
  // 16 is set except where the mask keeps the Word.
  EXPECT_EQ(ds->FieldDefs()->Items(0)->Size(), 7);
  EXPECT_TRUE(ds->FieldDefs()->Items(0)->Required());
  ds->CreateTable();
  ds->Open();
  for (const char* s : {"Abc", "abd", "xyz"}) {
    ds->Append();
    ds->Fields()->Fields(0)->SetAsString(s);
    ds->Post();
  }
  // [loCaseInsensitive, loPartialKey] arrives as the mask 3.
  AnsiString keys("W");
  // With both options on, "AB" matches the start of "Abc" whatever the case. "abd" would match as
  // well, but the first record wins, so RecNo is 1.
  ScopedVariant value;
  VarFromText(value.get(), "AB");
  uint32_t options = 3;
  EXPECT_EQ(As<uint8_t>(CallFunc("function TDataSet.Locate(const KeyFields:String;const KeyValues:Variant;"
                                 "Options:TLocateOptions):Boolean;",
                                 {&handle, keys.Slot(), value.get(), &options}, 1)),
            1);
  EXPECT_EQ(ds->RecNo(), 1);
  // Without options the whole value must match in its exact case, and no record holds just "AB".
  options = 0;
  EXPECT_EQ(As<uint8_t>(CallFunc("function TDataSet.Locate(const KeyFields:String;const KeyValues:Variant;"
                                 "Options:TLocateOptions):Boolean;",
                                 {&handle, keys.Slot(), value.get(), &options}, 1)),
            0);
}

TEST_F(DatabasesWrappers, RecNoWalksAndStaysWhenUnchanged) {
  Make(5);
  int scrolls = 0;
  ds->AfterScroll = [&scrolls](TDataSet*) { ++scrolls; };
  const std::string set = "procedure TDataset.setRecNo(const Value:Longint)";
  struct Case {
    int32_t Target, RecNo;
    bool Eof;
  };
  // The cases run in sequence, each starting where the last one ended. Of five records, 3 is
  // reached directly, 0 stops at record 1 without Eof, and 99 stops at record 5 with Eof set. The
  // move to 2 then has to clear Eof again.
  for (const Case& k : {Case{3, 3, false}, Case{0, 1, false}, Case{99, 5, true}, Case{2, 2, false}}) {
    int32_t t = k.Target;
    CallProc(set, {&handle, &t});
    EXPECT_EQ(ds->RecNo(), k.RecNo) << k.Target;
    EXPECT_EQ(ds->Eof(), k.Eof) << k.Target;
  }
  // Drops the scrolls counted during the walk. The cursor is already on record 2, so setting 2
  // again must raise no AfterScroll.
  scrolls = 0;
  int32_t same = 2;
  CallProc(set, {&handle, &same});
  EXPECT_EQ(scrolls, 0);
  EXPECT_EQ(ds->RecNo(), 2);
}

TEST_F(DatabasesWrappers, SetFieldValues) {
  struct Case {
    const char* Text;
    const char* A;
    const char* B;
    const char* C;
    bool Raises;
  };
  // Fields start as x, y, z, so one that keeps its letter was not written. An item EOL in capitals
  // ends the assignment and leaves the later fields alone, while "eol" is an ordinary value.
  // Quotes keep a comma inside an item. A fourth value has no field: it raises for zero-based
  // index 3, after the first three were assigned.
  const Case cases[] = {
      {"", "x", "y", "z", false},
      {"a,b,c", "a", "b", "c", false},
      {"a,EOL,c", "a", "y", "z", false},
      {"a,eol", "a", "eol", "z", false},
      {"\"a,1\",b", "a,1", "b", "z", false},
      {"a,\"b\"", "a", "b\"", "z", false},
      {"a,\"b\",EOL", "a", "b", "z", false},
      {"a,b,c,d", "a", "b", "c", true},
  };
  Make(1);
  for (const Case& k : cases) {
    SCOPED_TRACE(k.Text);
    ds->Edit();
    ds->Fields()->Fields(0)->SetAsString("x");
    ds->Fields()->Fields(1)->SetAsString("y");
    ds->Fields()->Fields(2)->SetAsString("z");
    AnsiString text(k.Text);
    std::vector<void*> a{&handle, text.Slot()};
    if (k.Raises) {
      try {
        reinterpret_cast<TZaroImportedProc>(NativeOf("procedure TDataSet.SetFieldValues(CSV:String);"))(a.data());
        ADD_FAILURE() << "no error";
      } catch (const EListError& e) {
        EXPECT_EQ(e.Message(), "List index 3 out of range");
      }
    } else {
      CallProc("procedure TDataSet.SetFieldValues(CSV:String);", a);
    }
    // Checked for the raising case too: the values set before the error stay in the edit buffer.
    EXPECT_EQ(ds->Fields()->Fields(0)->AsString(), k.A);
    EXPECT_EQ(ds->Fields()->Fields(1)->AsString(), k.B);
    EXPECT_EQ(ds->Fields()->Fields(2)->AsString(), k.C);
    // Discards the edit, so the next case starts from the same record.
    ds->Cancel();
  }
}

TEST_F(DatabasesWrappers, BookmarksHandedToScriptsAreReleased) {
  Make(3);
  // The count is compared with its starting value, not with zero, so bookmarks left by other tests
  // do not matter.
  const std::size_t before = ScriptBookmarkCount();
  for (int i = 0; i < 100000; ++i) {
    std::vector<uint8_t> b = CallFunc("function TDataSet.GetBookmark:TBookmark;", {&handle}, 8);
    void* block = As<void*>(b);
    ASSERT_NE(block, nullptr);
    CallProc("procedure TDataSet.FreeBookmark(ABookmark:TBookmark);", {&handle, &block});
    // One pass is enough for the freed block. Its old address is still passed in, and must be
    // reported as not valid and compare as 0 with a null bookmark.
    if (i == 0) {
      EXPECT_EQ(As<uint8_t>(CallFunc("function TDataSet.BookmarkValid(ABookmark:TBookmark):Boolean;",
                                     {&handle, &block}, 1)),
                0);
      void* none = nullptr;
      EXPECT_EQ(As<int32_t>(CallFunc("function TDataSet.CompareBookmarks(Bookmark1:TBookmark;Bookmark2:TBookmark):"
                                     "LongInt;",
                                     {&handle, &block, &none}, 4)),
                0);
    }
  }
  EXPECT_EQ(ScriptBookmarkCount(), before);
  // Those not freed go with the data set.
  for (int i = 0; i < 3; ++i) (void)CallFunc("function TDataSet.GetBookmark:TBookmark;", {&handle}, 8);
  // Three bookmarks are held on purpose; freeing the data set must take them out of the registry.
  EXPECT_EQ(ScriptBookmarkCount(), before + 3);
  std::vector<void*> a{&handle};
  DataSetFree(a.data());
  EXPECT_EQ(ScriptBookmarkCount(), before);
  // Memory data sets load no client library.
  EXPECT_FALSE(sql::SQLiteLibraryLoaded());
  EXPECT_FALSE(sql::ODBCLibraryLoaded());
}

TEST_F(DatabasesWrappers, HandlesAndParts) {
  Make(2);
  TObject* field = nullptr;
  AnsiString name("A");
  std::vector<uint8_t> r = CallFunc("function TDataSet.getFieldByName(const FieldName:String):TField;",
                                    {&handle, name.Slot()}, 8);
  field = As<TObject*>(r);
  ASSERT_EQ(field, ds->Fields()->Fields(0));
  std::vector<void*> f{&field};
  // The field belongs to the data set, so a script may not free it. The call is refused and the
  // field stays alive.
  EXPECT_THROW(reinterpret_cast<TZaroImportedProc>(NativeOf("procedure TField.Free();"))(f.data()), EInvalidPointer);
  EXPECT_TRUE(TObject::IsLive(field));
  TObject* nil = nullptr;
  EXPECT_THROW(CallProc("procedure TDataSet.First;", {&nil}), EAccessViolation);
  // A live object of another class gives a cast error, unlike a null or a freed handle, which give
  // an access violation.
  TObject* wrong = ds->FieldDefs();
  EXPECT_THROW(CallProc("procedure TDataSet.First;", {&wrong}), EInvalidCast);
  // A copy of the address, so that the check does not depend on what DataSetFree leaves in handle.
  TObject* dead = handle;
  std::vector<void*> a{&handle};
  DataSetFree(a.data());
  EXPECT_THROW(CallProc("procedure TDataSet.First;", {&dead}), EAccessViolation);
  EXPECT_THROW(DataSetFree(a.data()), EAccessViolation);
}

// A part and its owner freed, and new objects made at their addresses (a
// later session's objects where an earlier session's had been; the same
// storage is used again here, so the addresses are the same for certain):
// the new one is no part, while the first part was one.
TEST(DatabasesParts, ANewObjectAtAFreedPartsAddressIsNoPart) {
  // Placement new into fixed storage gives control over the addresses. The objects are therefore
  // ended by explicit destructor calls and never deleted.
  alignas(TStringList) unsigned char ownerBox[sizeof(TStringList)];
  alignas(TStringList) unsigned char partBox[sizeof(TStringList)];
  auto* owner = new (ownerBox) TStringList;
  auto* part = new (partBox) TStringList;
  MarkPart(part, owner);
  EXPECT_TRUE(IsOwnedPart(part));
  TObject* handle = part;
  std::vector<void*> a{&handle};
  EXPECT_THROW(FreeHandle(a.data()), EInvalidPointer);  // a script cannot free a part
  EXPECT_TRUE(TObject::IsLive(part));
  part->~TStringList();
  owner->~TStringList();
  // Both addresses are in use again, the owner's as well, so asking whether the recorded owner's
  // address is live would not tell the new list from the old part.
  auto* again = new (ownerBox) TStringList;
  auto* list = new (partBox) TStringList;
  EXPECT_EQ(static_cast<void*>(list), static_cast<void*>(partBox));
  EXPECT_TRUE(TObject::IsLive(again));
  EXPECT_FALSE(IsOwnedPart(list));
  list->~TStringList();
  again->~TStringList();
}

TEST(DatabasesWrappersText, CsvAndSdfShareTheFirstLineSetting) {
  TObject* h = new TSDFDataset(nullptr);
  uint8_t on = 1;
  // A wrapper named for TCSVDataset is given a TSDFDataset object. The value is set under one name
  // and read under the other, then the other way round with 0, so both getters and both setters
  // must reach the same setting.
  CallProc("procedure TCSVDataset.setFirstlineIsSchema(const Value:boolean)", {&h, &on});
  EXPECT_EQ(As<uint8_t>(CallFunc("function TSDFDataset.getFirstlineSchema():boolean", {&h}, 1)), 1);
  uint8_t off = 0;
  CallProc("procedure TSDFDataset.setFirstlineSchema(const Value:boolean)", {&h, &off});
  EXPECT_EQ(As<uint8_t>(CallFunc("function TCSVDataset.getFirstlineIsSchema():boolean", {&h}, 1)), 0);
  delete h;
}

}  // namespace
}  // namespace vantrel
