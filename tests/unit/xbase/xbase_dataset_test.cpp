// The table data set: field definitions, the record buffer and bookmark
// bytes, field conversions to and from the table (checked in the stored
// bytes and with python3-dbfread), cursor and counts, editing and locks,
// and damaged files.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "data/db_messages.h"
#include "data/fields.h"
#include "memo_fixtures.h"
#include "rtl/exceptions.h"
#include "util/xbase_os.h"
#include "xbase_dataset_fixtures.h"

namespace vantrel::xbase_dataset_test {
namespace {

using xbtest::DataSetOver;
using xbtest::FieldDef;
using xbtest::MakeDbf;
using xbtest::PeerRead;
using xbtest::PeopleDataSet;
using xbtest::Person;
using xbtest::Raised;
using xbtest::ReadBytes;
using xbtest::ScratchDir;
using xbtest::WriteBytes;

// The handler's record pointer is home after every operation.
void ExpectHome(TZivazadDataSet& ds) { EXPECT_TRUE(ds.HandlerPointerHome()); }

// Numeric fields with no decimals are typed by width: here 4 digits give a small integer and 9 an
// integer, while 10 digits can exceed 32 bits, so that type depends on LargeIntegerAs. Any
// decimals give a float, as N52 shows. BIG checks that a character field wider than 255 keeps its
// full size.
TEST(XbaseDataSet, FieldDefinitionsFollowTheTypeLetters) {
  ScratchDir dir;
  const std::vector<FieldDef> fields = {{"N4", 'N', 4, 0},  {"N9", 'N', 9, 0},  {"N10", 'N', 10, 0},
                                        {"N52", 'N', 5, 2}, {"F82", 'F', 8, 2}, {"BIG", 'C', 300, 0},
                                        {"OK", 'L', 1, 0},  {"D", 'D', 8, 0}};
  WriteBytes(dir / "a.dbf", MakeDbf(0x03, fields, {}));
  // Pairs a LargeIntegerAs setting with the type expected for N10, the one field in this table
  // whose type changes with it.
  struct Case {
    TxbIntFields as;
    TFieldType n10;
  };
  for (const Case& c : {Case{TxbIntFields::asLargeInt, ftLargeint}, Case{TxbIntFields::asInteger, ftInteger},
                        Case{TxbIntFields::asFloat, ftFloat}}) {
    auto ds = DataSetOver(dir, "a.dbf");
    // The asLargeInt case leaves the property untouched, so the first round also proves that large
    // integers are the default.
    if (c.as != TxbIntFields::asLargeInt) ds->SetLargeIntegerAs(c.as);
    ds->Open();
    EXPECT_EQ(ds->FieldByName("N4")->DataType(), ftSmallint);
    EXPECT_EQ(ds->FieldByName("N9")->DataType(), ftInteger);
    EXPECT_EQ(ds->FieldByName("N10")->DataType(), c.n10);
    EXPECT_EQ(ds->FieldByName("N52")->DataType(), ftFloat);
    EXPECT_EQ(ds->FieldByName("F82")->DataType(), ftFloat);
    EXPECT_EQ(ds->FieldByName("BIG")->DataType(), ftString);
    EXPECT_EQ(ds->FieldByName("BIG")->Size(), 300);
    EXPECT_EQ(ds->FieldByName("OK")->DataType(), ftBoolean);
    EXPECT_EQ(ds->FieldByName("D")->DataType(), ftDate);
    ExpectHome(*ds);
  }
  // The schema text, one line per field, also after a reopen.
  auto ds = DataSetOver(dir, "a.dbf");
  // Opening twice on one object shows that the definitions are rebuilt on reopening and not
  // appended to the old ones; a second copy of the eight lines would break the comparison below.
  ds->Open();
  ds->Close();
  ds->Open();
  EXPECT_EQ(ds->GetSchema(),
            "N4,N,4,0\r\nN9,N,9,0\r\nN10,N,10,0\r\nN52,N,5,2\r\nF82,F,8,2\r\nBIG,C,300,0\r\nOK,L,1,0\r\nD,D,8,0\r\n");

  // Visual FoxPro binary fields and memo fields.
  WriteBytes(dir / "v.dbf", MakeDbf(0x30, {{"I", 'I', 4, 0}, {"T", 'T', 8, 0}, {"Y", 'Y', 8, 0}}, {}));
  auto v = DataSetOver(dir, "v.dbf");
  v->Open();
  EXPECT_EQ(v->FieldByName("I")->DataType(), ftInteger);
  EXPECT_EQ(v->FieldByName("T")->DataType(), ftDateTime);
  EXPECT_EQ(v->FieldByName("Y")->DataType(), ftCurrency);
  WriteBytes(dir / "m.dbf", MakeDbf(0x83, {{"M", 'M', 10, 0}, {"B", 'B', 10, 0}, {"G", 'G', 10, 0}}, {}));
  // The memo file stands beside the table under the same base name and is written before the open.
  WriteBytes(dir / "m.dbt", xbtest::NewMemoDb3());
  auto m = DataSetOver(dir, "m.dbf");
  m->Open();
  EXPECT_EQ(m->FieldByName("M")->DataType(), ftMemo);
  EXPECT_EQ(m->FieldByName("B")->DataType(), ftBlob);
  EXPECT_EQ(m->FieldByName("G")->DataType(), ftBlob);
}

// Every failed open here has to leave the data set inactive. Where a file is at fault, its bytes
// are compared with a copy taken beforehand, so an open that tried to repair or rewrite it would
// be caught.
TEST(XbaseDataSet, UnknownTypeLetterAndDamagedFilesLeaveItClosed) {
  ScratchDir dir;
  WriteBytes(dir / "q.dbf", MakeDbf(0x03, {{"ODD", 'Q', 4, 0}}, {}));
  auto q = DataSetOver(dir, "q.dbf");
  EXPECT_EQ(Raised([&] { q->Open(); }), "FieldType for field ODD is unknown");
  EXPECT_FALSE(q->Active());
  EXPECT_EQ(q->DBFHandle(), nullptr);

  // A damaged header, a damaged index, a wrong password: the layer's own
  // text, the data set closed, every file untouched.
  std::vector<uint8_t> bad = MakeDbf(0x03, xbtest::PeopleFields(), {xbtest::PersonRecord({"ANN", "ROME", 5})});
  // Byte 10 is the low half of the header's 16-bit little-endian record length.
  bad[10] = 7;  // a record length that the fields do not add up to
  WriteBytes(dir / "h.dbf", bad);
  auto h = DataSetOver(dir, "h.dbf");
  EXPECT_EQ(Raised([&] { h->Open(); }), "Table Header for " + dir / "h.dbf" + " is invalid");
  EXPECT_FALSE(h->Active());
  EXPECT_EQ(ReadBytes(dir / "h.dbf"), bad);

  xbtest::WritePeople(dir / "t.dbf", xbtest::FivePeople());
  // The junk fills whole 512-byte index blocks, so the open has to reject the content and not
  // merely a short file.
  std::vector<uint8_t> junk(1024, 0xEE);
  WriteBytes(dir / "x.ndx", junk);
  const auto table = ReadBytes(dir / "t.dbf");
  auto t = DataSetOver(dir, "t.dbf");
  // The index is named without a directory, yet the message below carries the full path: the name
  // is resolved against the table's directory. The index fails after the table itself is found
  // good, so the null handle checks that the table is let go again.
  t->IndexFiles()->Add("x.ndx");
  EXPECT_EQ(Raised([&] { t->Open(); }), "Index file " + dir / "x.ndx" + " is corrupted");
  EXPECT_FALSE(t->Active());
  EXPECT_EQ(t->DBFHandle(), nullptr);
  EXPECT_EQ(ReadBytes(dir / "x.ndx"), junk);
  EXPECT_EQ(ReadBytes(dir / "t.dbf"), table);

  std::vector<uint8_t> enc = MakeDbf(0x03, xbtest::PeopleFields(), {xbtest::PersonRecord({"ANN", "ROME", 5})});
  xbtest::EncipherDbf(enc, "right");
  WriteBytes(dir / "e.dbf", enc);
  auto e = DataSetOver(dir, "e.dbf");
  e->SetEncrypted("wrong");
  EXPECT_EQ(Raised([&] { e->Open(); }), "Invalid Password for encrypted file " + dir / "e.dbf");
  EXPECT_FALSE(e->Active());
  EXPECT_EQ(ReadBytes(dir / "e.dbf"), enc);
  // The same object is tried again with the right password, which shows that a failed open leaves
  // nothing behind that would block the next one.
  e->SetEncrypted("right");
  e->Open();
  EXPECT_EQ(e->FieldByName("NAME")->AsString(), "ANN");

  auto none = DataSetOver(dir, "");
  EXPECT_EQ(Raised([&] { none->Open(); }), "Table name missing");
  // The data set's own texts are database errors; the table layer's pass
  // through unchanged.
  EXPECT_THROW(none->Open(), EDatabaseError);
  EXPECT_THROW(h->Open(), EZivazadError);
  // A name without an extension gets .dbf appended, both in the message and in FileName
  // afterwards, even though the open fails.
  auto missing = DataSetOver(dir, "nope");
  EXPECT_EQ(Raised([&] { missing->Open(); }), "Cannot find file " + dir / "nope.dbf");
  EXPECT_EQ(missing->FileName(), "nope.dbf");
}

// Pins the byte layout of a record buffer. The 54 bytes are 26 for the stored record, 5 for the
// calculated field and 23 for the record info and bookmark. A change to any part moves the offsets
// of those behind it.
TEST(XbaseDataSet, RecordBufferAndBookmarkBytes) {
  ScratchDir dir;
  std::vector<std::string> recs;
  // Going up to 42 gives a record number of two digits, so the padding of the bookmark text can be
  // told from a fixed prefix.
  for (int i = 1; i <= 42; ++i) recs.push_back(xbtest::PersonRecord({"P" + std::to_string(i), "X", i}));
  WriteBytes(dir / "t.dbf", MakeDbf(0x03, {{"NAME", 'C', 10, 0}, {"CITY", 'C', 10, 0}, {"QTY", 'N', 5, 0}}, recs));
  auto ds = DataSetOver(dir, "t.dbf");
  ds->Open();
  // The first open is there to fill FieldDefs. The field objects are then created while the data
  // set is closed, the calculated one is added beside them, and the second open uses this set.
  ds->Close();
  for (int32_t i = 0; i < ds->FieldDefs()->Count(); ++i) ds->FieldDefs()->Items(i)->CreateField(ds.get());
  auto* calc = new TIntegerField(ds.get());
  calc->SetFieldName("TWICE");
  calc->SetFieldKind(fkCalculated);
  calc->SetDataSet(ds.get());
  ds->OnCalcFields = [](TDataSet* d) {
    d->FieldByName("TWICE")->SetAsInteger(2 * d->FieldByName("QTY")->AsInteger());
  };
  ds->Open();
  // One flag byte plus the four bytes of a 32-bit integer.
  EXPECT_EQ(ds->CalcFieldsSize(), 5);
  // The stored record is 1 + 10 + 10 + 5 = 26 bytes, the first being the deletion mark. The 23 at
  // the end are 12 bytes of TRecInfo and 11 of bookmark, so the parts start at 0, 26, 31 and 43.
  EXPECT_EQ(ds->RecBufSize(), 26u + 5u + 23u);
  ds->SetRecNo(42);
  EXPECT_EQ(ds->FieldByName("TWICE")->AsInteger(), 84);
  const uint8_t* b = ds->ActiveBuffer();
  // The leading blank is the deletion mark of a live record; the name starts at byte 1.
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(b), 4), " P42");
  EXPECT_EQ(b[26], 1);  // the calculated field's flag
  int32_t twice = 0;
  // Copied out and not read through a cast pointer, because the offsets 27 and 31 are not aligned
  // for the types stored there.
  std::memcpy(&twice, b + 27, 4);
  EXPECT_EQ(twice, 84);
  TRecInfo info;
  std::memcpy(&info, b + 31, sizeof info);
  EXPECT_EQ(info.RecordNumber, 42);
  EXPECT_EQ(info.BookmarkFlag, bfCurrent);
  // The bookmark is the record number right-justified in ten columns and closed by a NUL, which
  // makes the eleven bytes that BookmarkSize reports.
  EXPECT_EQ(std::memcmp(b + 43, "        42\0", 11), 0);
  EXPECT_EQ(ds->BookmarkSize(), 11);
  TBookmark bm = ds->GetBookmark();
  ASSERT_FALSE(bm.IsEmpty());
  EXPECT_EQ(std::memcmp(bm.Block(), "        42\0", 11), 0);
  // Moves off record 42 first, so that GotoBookmark has to do the work.
  ds->First();
  ds->GotoBookmark(bm);
  EXPECT_EQ(ds->RecNo(), 42);
  ExpectHome(*ds);
}

// The stored record is 1 + 65534 = 65535 bytes, the largest value 16 bits can hold. Adding 5 and
// 23 gives 65563, which would wrap to 27 in a 16-bit size and leave a buffer far too small for the
// record.
TEST(XbaseDataSet, RecordNear64KiBWithCalculatedFieldsDoesNotWrap) {
  ScratchDir dir;
  const std::string big(65534, 'z');
  WriteBytes(dir / "w.dbf", MakeDbf(0x03, {{"WIDE", 'C', 65534, 0}}, {" " + big}));
  auto ds = DataSetOver(dir, "w.dbf");
  ds->Open();
  ds->Close();
  ds->FieldDefs()->Items(0)->CreateField(ds.get());
  auto* calc = new TIntegerField(ds.get());
  calc->SetFieldName("LEN");
  calc->SetFieldKind(fkCalculated);
  calc->SetDataSet(ds.get());
  ds->OnCalcFields = [](TDataSet* d) {
    d->FieldByName("LEN")->SetAsInteger(static_cast<int32_t>(d->FieldByName("WIDE")->AsString().size()));
  };
  ds->Open();
  EXPECT_EQ(ds->RecBufSize(), 65535u + 5u + 23u);
  EXPECT_EQ(ds->FieldByName("LEN")->AsInteger(), 65534);
  // Posting a shorter value has to recompute the calculated field: the text reads back without its
  // padding, so LEN falls from 65534 to 5.
  ds->Edit();
  ds->FieldByName("WIDE")->SetAsString("short");
  ds->Post();
  EXPECT_EQ(ds->FieldByName("WIDE")->AsString(), "short");
  EXPECT_EQ(ds->FieldByName("LEN")->AsInteger(), 5);
  EXPECT_EQ(ds->RecNo(), 1);
}

TEST(XbaseDataSet, BookmarksValidityAndOrder) {
  PeopleDataSet p;
  TZivazadDataSet& ds = *p.ds;
  EXPECT_FALSE(ds.BookmarkValid(nullptr));
  // The table has five records, so 0 and 6 lie just outside the valid range and 5 is its upper
  // end. Text that is no number is invalid too, not an error.
  EXPECT_FALSE(ds.BookmarkValid("         0"));
  EXPECT_FALSE(ds.BookmarkValid("         6"));
  EXPECT_FALSE(ds.BookmarkValid("abc"));
  EXPECT_TRUE(ds.BookmarkValid("         5"));
  // 9 against 10 is the pair that a comparison of unpadded text would get wrong, since the digit 9
  // sorts after 1. A null bookmark sorts before a real one and equals another null.
  EXPECT_EQ(ds.CompareBookmarks("         9", "        10"), -1);
  EXPECT_EQ(ds.CompareBookmarks("        10", "         9"), 1);
  EXPECT_EQ(ds.CompareBookmarks("         9", "         9"), 0);
  EXPECT_EQ(ds.CompareBookmarks(nullptr, nullptr), 0);
  EXPECT_EQ(ds.CompareBookmarks(nullptr, "         9"), -1);
  EXPECT_EQ(ds.CompareBookmarks("         9", nullptr), 1);
  ds.SetRecNo(3);
  TBookmark bm = ds.GetBookmark();
  ds.Close();
  // Exclusive use is set while the data set is closed and takes effect with the next open, ahead
  // of Zap.
  ds.SetExclusive(true);
  ds.Open();
  ds.Zap();
  // Zap removed all records, so a bookmark taken on record 3 before the reopen now points at
  // nothing. The message ends with the ten-column bookmark text itself, which explains the run of
  // blanks.
  EXPECT_EQ(Raised([&] { ds.GotoBookmark(bm); }), "Bookmark is invalid for table t.dbf         3");
  ExpectHome(ds);
}

// A table holding one record of each case of the conversions.
struct ConvTable {
  // Members are destroyed in reverse order, so with dir declared first the data set goes away
  // while its directory object still exists. Keep this order.
  ScratchDir dir;
  std::unique_ptr<TZivazadDataSet> ds;
  // Each string must be a whole 33-byte record: the deletion mark and fields of 10, 9, 4, 1 and 8
  // bytes. Rec builds them in that form.
  explicit ConvTable(const std::vector<std::string>& recs) {
    WriteBytes(dir / "c.dbf", MakeDbf(0x03,
                                      {{"NAME", 'C', 10, 0},
                                       {"N9", 'N', 9, 0},
                                       {"N4", 'N', 4, 0},
                                       {"OK", 'L', 1, 0},
                                       {"D", 'D', 8, 0}},
                                      recs));
    ds = DataSetOver(dir, "c.dbf");
    ds->Open();
  }
  // Looks the field up on each call, so no field pointer is kept between steps.
  TField* F(const char* n) { return ds->FieldByName(n); }
};

// Builds a live record for ConvTable. Values are padded on the right and cut if too long, so a
// number that should be right-justified must come with its own leading blanks, as in "      2.5".
std::string Rec(const std::string& name, const std::string& n9, const std::string& n4, const std::string& ok,
                const std::string& d) {
  auto pad = [](std::string s, size_t n) {
    s.resize(n, ' ');
    return s;
  };
  return " " + pad(name, 10) + pad(n9, 9) + pad(n4, 4) + pad(ok, 1) + pad(d, 8);
}

// The five records walk through the edge cases: halves in an integer field, the letters accepted
// as true, and dates that are blank, all zeros, in month 13 or a digit short. Each of those dates
// reads as null and raises no error.
TEST(XbaseDataSet, FieldValuesReadFromTheTable) {
  ConvTable t({Rec("abc", "      2.5", "   1", "y", "20240105"), Rec("", "      3.5", "   1", "J", "        "),
               Rec("x", "1", "1", "F", "00000000"), Rec("x", "1", "1", " ", "20241305"),
               Rec("x", "1", "1", "T", "2024010 ")});
  TZivazadDataSet& ds = *t.ds;
  EXPECT_EQ(t.F("NAME")->AsString(), "abc");
  // Rounding goes to the even neighbour: 2.5 gives 2 here and 3.5 gives 4 in the next record.
  // Cutting would give 3 there, and rounding halves up would give 3 here.
  EXPECT_EQ(t.F("N9")->AsInteger(), 2);
  EXPECT_TRUE(t.F("OK")->AsBoolean());
  // In its native form a boolean is a 16-bit value with -1 for true and 0 for false, so test it
  // against zero and not against 1.
  int16_t b = 0;
  ASSERT_TRUE(t.F("OK")->GetData(&b));
  EXPECT_EQ(b, -1);
  int32_t day = 0;
  ASSERT_TRUE(t.F("D")->GetData(&day));
  // The native date counts days with 1 January of year 1 as day 1. AsDateTime counts from 30
  // December 1899, which is 693594 days later: 738890 - 693594 = 45296.
  EXPECT_EQ(day, 738890);
  EXPECT_EQ(t.F("D")->AsDateTime(), 45296);
  EXPECT_EQ(t.F("D")->AsString(), "2024-01-05");
  ds.Next();
  // A character field of blanks counts as null, not as an empty string.
  EXPECT_TRUE(t.F("NAME")->IsNull());
  EXPECT_EQ(t.F("N9")->AsInteger(), 4);
  EXPECT_TRUE(t.F("OK")->AsBoolean());
  EXPECT_TRUE(t.F("D")->IsNull());
  ds.Next();
  EXPECT_FALSE(t.F("OK")->AsBoolean());
  EXPECT_FALSE(t.F("OK")->IsNull());
  ASSERT_TRUE(t.F("OK")->GetData(&b));
  EXPECT_EQ(b, 0);
  EXPECT_TRUE(t.F("D")->IsNull());
  ds.Next();
  EXPECT_FALSE(t.F("OK")->AsBoolean());
  // A blank logical reads as false but is not null, unlike a blank string or date.
  EXPECT_FALSE(t.F("OK")->IsNull());
  EXPECT_TRUE(t.F("D")->IsNull());
  ds.Next();
  EXPECT_TRUE(t.F("D")->IsNull());
  ExpectHome(ds);
  ds.Close();
  // A field with no owner and no data set, asked for while the table is closed: the name matches a
  // column, yet the answer must be false and not a crash.
  TStringField loose(nullptr);
  loose.SetFieldName("NAME");
  EXPECT_FALSE(ds.GetFieldData(&loose, nullptr));
}

// A number that does not fit the integer type asked for is refused with the
// range error, never cut to the type's limit; a wider reading stays exact.
TEST(XbaseDataSet, IntegersThatDoNotFitAreRefused) {
  ScratchDir dir;
  // N11 holds values that fit 64 bits but not 32. N20 holds one value beyond 64 bits and one
  // exactly at their lower limit. N4 is the control that must go on reading normally beside them.
  const std::vector<FieldDef> fields = {{"N11", 'N', 11, 0}, {"N20", 'N', 20, 0}, {"N4", 'N', 4, 0}};
  WriteBytes(dir / "n.dbf", MakeDbf(0x03, fields, {std::string(" ") + "12345678901" + "99999999999999999999" + "9999",
                                                    std::string(" ") + "-9876543210" + "-9223372036854775808" + "-999"}));
  auto range = [](const std::string& value, const std::string& field) {
    return "Value " + value + " is out of range for field '" + field + "'";
  };
  for (const TxbIntFields as : {TxbIntFields::asLargeInt, TxbIntFields::asInteger, TxbIntFields::asFloat}) {
    const std::string label = "LargeIntegerAs " + std::to_string(static_cast<int>(as));
    // A new data set for each setting, with the property set before Open, because the open chooses
    // the field types by it.
    auto ds = DataSetOver(dir, "n.dbf");
    ds->SetLargeIntegerAs(as);
    ds->Open();
    TField* n11 = ds->FieldByName("N11");
    TField* n20 = ds->FieldByName("N20");
    EXPECT_EQ(Raised([&] { n11->AsInteger(); }), range("12345678901", "N11")) << label;
    EXPECT_EQ(Raised([&] { n11->AsLongint(); }), range("12345678901", "N11")) << label;
    // A refused reading must not make the field look empty.
    EXPECT_FALSE(n11->IsNull()) << label;
    if (as == TxbIntFields::asInteger) {
      // The field's own type cannot hold the value: every reading says so.
      EXPECT_EQ(Raised([&] { n11->AsFloat(); }), range("12345678901", "N11")) << label;
      EXPECT_EQ(Raised([&] { n11->AsString(); }), range("12345678901", "N11")) << label;
    } else {
      EXPECT_EQ(n11->AsLargeint(), 12345678901LL) << label;
      EXPECT_EQ(n11->AsFloat(), 12345678901.0) << label;
      EXPECT_EQ(n11->AsString(), "12345678901") << label;
    }
    if (as == TxbIntFields::asFloat) {
      // Twenty nines cannot be held exactly in a double; the nearest one is 1e20. The messages
      // therefore show 1E20 for the float field and a one with twenty zeros for the other types,
      // not the stored digits.
      EXPECT_EQ(n20->AsFloat(), 1e20) << label;
      EXPECT_EQ(Raised([&] { n20->AsLargeint(); }), range("1E20", "N20")) << label;
    } else {
      EXPECT_EQ(Raised([&] { n20->AsLargeint(); }), range("100000000000000000000", "N20")) << label;
    }
    EXPECT_EQ(ds->FieldByName("N4")->AsInteger(), 9999) << label;
    ds->Next();
    EXPECT_EQ(Raised([&] { n11->AsInteger(); }), range("-9876543210", "N11")) << label;
    // The lower limit of 64 bits is still in range and must come back exactly, which a check that
    // is off by one or a detour through the negated value would spoil.
    if (as == TxbIntFields::asLargeInt) { EXPECT_EQ(n20->AsLargeint(), INT64_MIN) << label; }
    EXPECT_EQ(ds->FieldByName("N4")->AsInteger(), -999) << label;
    ExpectHome(*ds);
  }
}

TEST(XbaseDataSet, FieldValuesWrittenToTheTable) {
  ConvTable t({Rec("abc", "1", "1", "F", "20240105")});
  TZivazadDataSet& ds = *t.ds;
  // Outside an edit the assignment is refused before anything is stored; the same field is then
  // set after Edit.
  EXPECT_EQ(Raised([&] { t.F("NAME")->SetAsString("q"); }), "Dataset not in edit or insert mode");
  ds.Edit();
  t.F("NAME")->SetAsString("xy");
  t.F("N4")->SetAsInteger(12);
  t.F("OK")->SetAsBoolean(true);
  t.F("D")->SetAsDateTime(45297);
  ds.Post();
  ExpectHome(ds);
  // Goes past the field objects to the table handler to see the stored bytes; its field numbers
  // start at 1. Text is padded on the right, numbers on the left, and day 45297 is written as
  // 20240106.
  DBFObject* h = ds.DBFHandle();
  h->XbGetRec(1);
  EXPECT_EQ(h->XbFieldGetN(1), "xy        ");
  EXPECT_EQ(h->XbFieldGetN(3), "  12");
  EXPECT_EQ(h->XbFieldGetN(4), "T");
  EXPECT_EQ(h->XbFieldGetN(5), "20240106");
  ds.Edit();
  // A cleared date is stored as eight blanks, the same form that reads back as null.
  t.F("D")->Clear();
  ds.Post();
  h->XbGetRec(1);
  EXPECT_EQ(h->XbFieldGetN(5), "        ");
  // Closed first, so the outside reader sees the finished file. The untouched N9 and the cleared
  // date are checked along with the changed fields.
  ds.Close();
  const auto lines = PeerRead(t.dir / "c.dbf");
  {
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_EQ(lines[0], " |NAME=xy|N9=1.0000|N4=12.0000|OK=T|D=");
  }
}

TEST(XbaseDataSet, VisualFoxProDateTimeKeepsItsBytes) {
  ScratchDir dir;
  std::string rec = " ";
  // The stored form is a Julian day number and the milliseconds since midnight, both 32-bit
  // little-endian: 13:05:07.042 is 47107042 ms. The loops below put the low byte first whatever
  // the byte order of the machine.
  const uint32_t jd = 2460315, ms = 47107042;
  for (int i = 0; i < 4; ++i) rec += static_cast<char>(jd >> (8 * i));
  for (int i = 0; i < 4; ++i) rec += static_cast<char>(ms >> (8 * i));
  WriteBytes(dir / "v.dbf", MakeDbf(0x30, {{"T", 'T', 8, 0}}, {rec}));
  const auto before = ReadBytes(dir / "v.dbf");
  auto ds = DataSetOver(dir, "v.dbf");
  ds->Open();
  double native = 0;
  ASSERT_TRUE(ds->FieldByName("T")->GetData(&native));
  // Milliseconds on the day count used for dates: 738890 * 86400000 + 47107042 = 63840143107042.
  // That is well below 2^53, so a double holds it exactly and the round trip loses nothing.
  EXPECT_EQ(native, 63840143107042.0);
  EXPECT_EQ(ds->FieldByName("T")->AsString(), "2024-01-05 13:05:07.042");
  ds->Edit();
  ds->FieldByName("T")->SetData(&native);
  ds->Post();
  ds->Close();
  auto after = ReadBytes(dir / "v.dbf");
  ASSERT_EQ(after.size(), before.size());
  // The file ends with a one-byte end mark and the single record stands just before it. Only the
  // record is compared, not the header.
  const size_t head = after.size() - 1 - rec.size();
  EXPECT_EQ(std::string(after.begin() + static_cast<long>(head), after.end() - 1), rec);
}

TEST(XbaseDataSet, CursorCountsAndRecordNumbers) {
  std::vector<Person> people = xbtest::FivePeople();
  people[1].deleted = true;
  PeopleDataSet p(people);
  TZivazadDataSet& ds = *p.ds;
  EXPECT_EQ(ds.RecordCount(), 5);
  // Without ExactCount the count is the physical five, deleted record included. With it, hidden
  // records are left out, and the counting must not move the cursor, which is why RecNo and the
  // name are checked straight after.
  ds.SetExactCount(true);
  ds.SetRecNo(4);
  EXPECT_EQ(ds.RecordCount(), 4);
  EXPECT_EQ(ds.RecNo(), 4);
  EXPECT_EQ(p.Name(), "DAN");
  EXPECT_EQ(p.Names(), (std::vector<std::string>{"ANN", "CAT", "DAN", "EVE"}));
  // Under an index the record number stays the physical one.
  ds.IndexOn(p.dir / "q.ndx", "", "QTY", "", Duplicates, Ascending);
  ds.Index(p.dir / "q.ndx", "Q");
  // In QTY order DAN comes first and CAT last, while RecNo goes on giving their places in the
  // file, 4 and 3.
  ds.First();
  EXPECT_EQ(p.Name(), "DAN");
  EXPECT_EQ(ds.RecNo(), 4);
  ds.Last();
  EXPECT_EQ(p.Name(), "CAT");
  EXPECT_EQ(ds.RecNo(), 3);
  ExpectHome(ds);
}

TEST(XbaseDataSet, InsertAppendsDeleteAndRecall) {
  PeopleDataSet p;
  TZivazadDataSet& ds = *p.ds;
  ds.SetRecNo(2);
  // Although the cursor is on record 2, the new record goes to the end of the file as number 6,
  // since a table of this format is not shifted to make room.
  ds.Insert();
  ds.FieldByName("NAME")->SetAsString("NEW");
  ds.Post();
  EXPECT_EQ(ds.RecNo(), 6);
  EXPECT_EQ(ds.DBFHandle()->NUMRECS, 6);
  ds.Last();
  EXPECT_EQ(p.Name(), "NEW");
  // The deleted record is hidden, so the cursor falls back to EVE, the last one still visible.
  // UseDeleted then brings the marked record into view, which Recall needs in order to have it as
  // the current one.
  ds.Delete();
  EXPECT_EQ(p.Name(), "EVE");
  EXPECT_FALSE(ds.IsDeleted());
  ds.SetUseDeleted(true);
  ds.Last();
  EXPECT_TRUE(ds.IsDeleted());
  ds.Recall();
  EXPECT_FALSE(ds.IsDeleted());
  ExpectHome(ds);
  ds.Close();
  auto names = p.PeerNames();
  ASSERT_FALSE(names.empty());
  // The leading blank is the deletion mark as the outside reader saw it; a record still deleted
  // would start with an asterisk.
  EXPECT_EQ(names.back(), " NEW");
  PeopleDataSet e(std::vector<Person>{});
  EXPECT_EQ(Raised([&] { e.ds->Recall(); }), "Cannot perform this operation on an empty dataset");
}

// Delete and Recall while an edit is open give the edit up: the mark goes
// on the record as stored, the unposted change reaches neither the table
// nor the index, and the edit's record lock is released (a shared table
// then lets the next record be edited). Natural and index order, deleted
// records visible or hidden.
TEST(XbaseDataSet, DeleteAndRecallGiveAnOpenEditUp) {
  for (bool indexed : {false, true}) {
    for (bool visible : {false, true}) {
      const std::string label = std::string(indexed ? "indexed" : "natural") + (visible ? ", visible" : ", hidden");
      // Left closed by the fixture so that UseDeleted can be set before the open.
      PeopleDataSet p(xbtest::FivePeople(), false);
      TZivazadDataSet& ds = *p.ds;
      ds.SetUseDeleted(visible);
      ds.Open();
      if (indexed) {
        ds.IndexOn(p.dir / "n.ndx", "", "NAME", "", Duplicates, Ascending);
        ds.Index("n.ndx", "N");
      }
      ds.SetRecNo(2);
      ds.Edit();
      ds.FieldByName("NAME")->SetAsString("ZED");
      ds.Delete();
      EXPECT_EQ(ds.State(), dsBrowse) << label;
      ExpectHome(ds);
      // The outside reader lists live records before deleted ones, so BOB comes last with his
      // asterisk. He is BOB and not ZED: the mark was written on the stored record.
      EXPECT_EQ(p.PeerNames(), (std::vector<std::string>{" ANN", " CAT", " DAN", " EVE", "*BOB"})) << label;
      // The names are alphabetical in the file as well, so one expected list serves both orders.
      // An index entry for ZED would move the record to the end.
      EXPECT_EQ(p.Names(), visible ? (std::vector<std::string>{"ANN", "BOB", "CAT", "DAN", "EVE"})
                                   : (std::vector<std::string>{"ANN", "CAT", "DAN", "EVE"}))
          << label;
      ds.SetRecNo(3);
      // An empty text from Raised means that nothing was thrown. If the lock on record 2 were
      // still held, this edit of record 3 would fail.
      EXPECT_EQ(Raised([&] {
                  ds.Edit();
                  ds.FieldByName("NAME")->SetAsString("CAL");
                  ds.Post();
                }),
                "")
          << label;
      // Recall needs the deleted record as the current one, so this half runs where deleted
      // records are visible.
      if (visible) {
        ds.SetRecNo(2);
        ASSERT_TRUE(ds.IsDeleted()) << label;
        ds.Edit();
        // ABE sorts before ANN, so if the dropped change had reached the index, BOB would no
        // longer stand second in the list below.
        ds.FieldByName("NAME")->SetAsString("ABE");
        ds.Recall();
        EXPECT_EQ(ds.State(), dsBrowse) << label;
        EXPECT_FALSE(ds.IsDeleted()) << label;
        EXPECT_EQ(p.Name(), "BOB") << label;
        ExpectHome(ds);
        EXPECT_EQ(p.PeerNames(), (std::vector<std::string>{" ANN", " BOB", " CAL", " DAN", " EVE"})) << label;
        EXPECT_EQ(p.Names(), (std::vector<std::string>{"ANN", "BOB", "CAL", "DAN", "EVE"})) << label;
        ds.SetRecNo(4);
        EXPECT_EQ(Raised([&] {
                    ds.Edit();
                    ds.Post();
                  }),
                  "")
            << label;
      }
      EXPECT_EQ(ds.RecordCount(), 5) << label;
      if (indexed) {
        // ZED must be missing from the index. Finding ANN proves that the search itself works, so
        // the miss means something.
        EXPECT_FALSE(ds.Find("ZED", true, false)) << label;
        EXPECT_TRUE(ds.Find("ANN", true, false)) << label;
      }
    }
  }
}

TEST(XbaseDataSet, ReadOnlyStaysReadOnly) {
  PeopleDataSet p(xbtest::FivePeople(), false);
  p.ds->SetReadOnly(true);
  p.ds->Open();
  // Changing the property on an open data set has no effect: what was set before the open holds,
  // and Edit is still refused.
  p.ds->SetReadOnly(false);
  EXPECT_TRUE(p.ds->ReadOnly());
  EXPECT_EQ(Raised([&] { p.ds->Edit(); }), "Cannot modify a read-only dataset");
}

TEST(XbaseDataSet, BusyOperationsRefuseOtherWork) {
  PeopleDataSet p;
  TZivazadDataSet& ds = *p.ds;
  std::string during;
  // The status callback runs in the middle of the operation, which makes it the place to try a
  // second one. Only the first message is kept, and it is cleared between the two operations.
  ds.OnStatus = [&](int32_t, int32_t, int32_t) {
    if (during.empty()) during = Raised([&] { ds.First(); });
  };
  ds.IndexOn(p.dir / "n.ndx", "", "NAME", "", Duplicates, Ascending);
  EXPECT_EQ(during, "Table is busy building an index");
  during.clear();
  ds.CopyTo(p.dir / "copy.dbf", "");
  EXPECT_EQ(during, "Table is busy copying");
  // The callback captures locals by reference, so it is taken off once it is done with. The plain
  // First then shows that the busy state ended with the copy.
  ds.OnStatus = nullptr;
  ds.First();
  ExpectHome(ds);
}

TEST(XbaseDataSet, LocksSeenFromAnotherProcess) {
  PeopleDataSet p(xbtest::FivePeople(), false);
  // Shared use must be set before the open, or the second process further down could not open the
  // table.
  p.ds->SetExclusive(false);
  p.ds->Open();
  TZivazadDataSet& ds = *p.ds;
  const std::string file = p.dir / "t.dbf";
  // The probes look from a child process, since what matters is what another user of the file
  // would meet. Each lock is tested before, during and after, so one left over from FLock cannot
  // pass for the one taken by RLock.
  EXPECT_FALSE(xbtest::ChildProbe(file, 0, 0).locked);
  ASSERT_TRUE(ds.FLock());
  EXPECT_TRUE(xbtest::ChildProbe(file, 0, 0).locked);
  ds.Unlock();
  EXPECT_FALSE(xbtest::ChildProbe(file, 0, 0).locked);
  ASSERT_TRUE(ds.RLock());
  EXPECT_TRUE(xbtest::ChildProbe(file, 0, 0).locked);
  ds.Unlock();
  EXPECT_FALSE(xbtest::ChildProbe(file, 0, 0).locked);
  EXPECT_EQ(ds.ExternalChange(), 0);
  // Another process writes the table.
  const pid_t pid = fork();
  if (pid == 0) {
    try {
      auto other = DataSetOver(p.dir, "t.dbf");
      other->Open();
      other->Edit();
      other->FieldByName("NAME")->SetAsString("ZED");
      other->Post();
      other->Close();
    } catch (const Exception& e) {
      std::fprintf(stderr, "child: %s\n", e.Message().c_str());
      _exit(1);
    }
    _exit(0);
  }
  int status = 0;
  // Waiting for the child ensures its write is complete before the change is looked for; its exit
  // code tells a failed child from an unnoticed change.
  waitpid(pid, &status, 0);
  ASSERT_EQ(WEXITSTATUS(status), 0);
  EXPECT_EQ(ds.ExternalChange(), 2);
}

TEST(XbaseDataSet, FailedFetchWithTheCheckIsAnError) {
  PeopleDataSet p(xbtest::FivePeople(), false);
  TZivazadDataSet& ds = *p.ds;
  // One buffer and no cache force each record to be fetched from the file. Otherwise records read
  // ahead at the open could hide the truncation.
  ds.SetBufferCount(1);
  ds.SetDBFCache(false);
  ds.Open();
  // The file loses its last three records behind the header's back.
  ASSERT_EQ(::truncate((p.dir / "t.dbf").c_str(), static_cast<off_t>(ds.DBFHandle()->RecordOffset(3))), 0);
  ds.First();
  ds.Next();
  // First and one Next reach record 2. The next step asks for a record the header counts but the
  // file lacks, and this must be raised as an error, not passed off as the end of the table.
  const std::string msg = Raised([&] { ds.Next(); });
  EXPECT_EQ(msg, "Record request beyond range of table") << ds.RecNo() << " " << ds.Eof();
  EXPECT_TRUE(ds.HandlerPointerHome());
}

// Stands in for the system's lock call and turns every request down.
bool RefuseLock(int32_t, int64_t, int64_t) { return false; }

TEST(XbaseDataSet, EditWaitsForAnotherProcessAndRefusedLocks) {
  PeopleDataSet p(xbtest::FivePeople(), false);
  p.ds->Open();
  TZivazadDataSet& ds = *p.ds;
  // A lock the system refuses.
  SetXbLockFileSource(&RefuseLock);
  // Raised catches the exception, so the line that restores the normal lock source is reached. The
  // source is global to the process and would otherwise spoil the later part of this test.
  const std::string refused = Raised([&] { ds.Edit(); });
  SetXbLockFileSource(nullptr);
  EXPECT_EQ(refused, "Record is locked by another user");
  EXPECT_EQ(ds.State(), dsBrowse);
  EXPECT_TRUE(ds.HandlerPointerHome());

  // Another process edits record 1 and holds its lock for a while; Edit
  // here waits for it and starts from the record as it was then stored.
  int ready[2];
  // The pipe orders the two processes: the child sends one byte once its edit holds the lock, and
  // the parent reads it before trying its own Edit. Without it the parent might get the lock first
  // and the wait would go untested.
  ASSERT_EQ(pipe(ready), 0);
  const pid_t pid = fork();
  if (pid == 0) {
    close(ready[0]);
    try {
      auto other = DataSetOver(p.dir, "t.dbf");
      other->Open();
      other->Edit();
      other->FieldByName("NAME")->SetAsString("HELD");
      if (write(ready[1], "x", 1) != 1) _exit(2);
      // Holds the lock for 200 ms, long enough for the parent to reach Edit and have to wait.
      usleep(200000);
      other->Post();
      other->Close();
    } catch (...) {
      _exit(1);
    }
    _exit(0);
  }
  // The parent closes its copy of the writing end, so that if the child dies early the read
  // returns 0 and the test fails instead of hanging.
  close(ready[1]);
  char c = 0;
  ASSERT_EQ(read(ready[0], &c, 1), 1);
  close(ready[0]);
  ds.Edit();
  // The record was loaded before the child changed it, so seeing HELD proves that Edit read it
  // again after getting the lock. Starting from the old buffer would let a post undo the other
  // user's change.
  EXPECT_EQ(p.Name(), "HELD");
  ds.Cancel();
  int status = 0;
  waitpid(pid, &status, 0);
  EXPECT_EQ(WEXITSTATUS(status), 0);
}

}  // namespace
}  // namespace vantrel::xbase_dataset_test
