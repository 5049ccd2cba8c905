// XBO_dBaseFld and the table builders: typed field access, memo fields,
// blank, delete and recall, key buffers, version 0x30 binary fields (made
// by python3-dbf), and tables built by XBCREATEDBF2.
#include "xbase/dbf_fields.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <memory>
#include <string>
#include <tuple>
#include <vector>

#include "dbf_fixtures.h"
#include "rtl/convert.h"
#include "rtl/exceptions.h"
#include "util/environment.h"
#include "xbase/dbf_build.h"
#include "xbase/expr_handler.h"
#include "xbase/xb_errors.h"

namespace vantrel::dbf_fields_test {
namespace {

using namespace xbtest;

// The lambda runs during static initialisation, before any test body, so the settings are in place
// for every test. Python processes started later through std::system and popen inherit both
// variables as well.
const bool kEnv = [] {
  setenv("TZ", "UTC", 1);
  setenv("LC_ALL", "C", 1);
  tzset();
  return true;
}();

// A clock that moves on by a millisecond at every reading.
int64_t gTicks = 0;
// The count is split into whole seconds and microseconds: the first reading adds 1000 microseconds
// to the base second, and the thousandth carries into the next second with 0 microseconds. The
// count is global and is not reset between uses.
TimeOfDay Ticking() {
  ++gTicks;
  return TimeOfDay{1709622249 + gTicks / 1000, (gTicks % 1000) * 1000};
}

// Field numbers in the tests count from 1 in this order, so AMT is 2 and NOTE is 5. A record takes
// 45 bytes: one delete flag, then 20 + 5 + 8 + 1 + 10. Changing a width or the order breaks the
// offsets and sizes that tests here spell out as numbers.
const std::vector<std::string> kSchema = {"NAME,C,20,0", "AMT,N,5,2", "BORN,D,8,0", "OK,L,1,0", "NOTE,M,10,0"};

// Turns a thrown library Exception into its message so that a test can compare the exact text.
// When nothing is thrown, the marker string comes back and the comparison fails with a readable
// difference. Other exception types pass through.
std::string ErrorOf(const std::function<void()>& f) {
  try {
    f();
  } catch (const Exception& e) {
    return e.Message();
  }
  return "<no error>";
}

// Creates the table in the scratch directory and opens it again as a typed field object. The table
// starts with no records, so a test calls XbBlank and XbAppend before it reads one back.
std::unique_ptr<XBO_dBaseFld> Build(const ScratchDir& dir, char type = 'C',
                                    const std::vector<std::string>& schema = kSchema) {
  XBCREATEDBF2(dir / "t.dbf", type, schema).reset();  // the builder's file must go before the open
  return XbOpenTable<XBO_dBaseFld>(dir / "t.dbf", "", true, false);
}

// Only the top byte is widened before its shift: shifting an int left by 24 could reach the sign
// bit once the byte is 0x80 or more. The caller must make sure that four bytes exist from the
// given position.
uint32_t Le32(const std::vector<uint8_t>& b, size_t at) {
  return b[at] | (b[at + 1] << 8) | (b[at + 2] << 16) | (static_cast<uint32_t>(b[at + 3]) << 24);
}

TEST(DbfBuild, BuildersWriteTablesAndMemoFiles) {
  // Each row pairs a type letter with the version byte and memo file expected for a schema holding
  // a memo field. 'C' and '3' give the same result, as do '4' and '5'.
  struct Case {
    char type;
    uint8_t version;
    const char* memoExt;
    size_t memoSize;
  } cases[] = {{'C', 0x83, ".dbt", 513}, {'3', 0x83, ".dbt", 513}, {'4', 0x8B, ".dbt", 24},
               {'5', 0x8B, ".dbt", 24},  {'F', 0xF5, ".fpt", 512}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.type);
    ScratchDir dir;
    // The name has no extension here, yet the table is read back below as t.dbf, so the builder
    // has to add it.
    auto file = XBCREATEDBF2(dir / "t", c.type, kSchema);
    ASSERT_NE(file, nullptr);
    EXPECT_FALSE(file->DFCLOSED);
    EXPECT_FALSE(file->DFFILESHRD);
    file.reset();
    const auto b = ReadBytes(dir / "t.dbf");
    // 194 bytes: a 32-byte header, five 32-byte field descriptors, the 0x0D terminator and the
    // 0x1A end mark. With no records, the header length stored at byte 8 is 193, the offset of
    // that end mark.
    ASSERT_EQ(b.size(), 32u * 6 + 2);
    EXPECT_EQ(b[0], c.version);
    EXPECT_EQ(Le32(b, 4), 0u);
    EXPECT_EQ(b[8] | (b[9] << 8), 193);
    EXPECT_EQ(b[10] | (b[11] << 8), 45);
    EXPECT_EQ(Str(b, 32, 4), "NAME");
    EXPECT_EQ(b[32 + 11], 'C');
    // Descriptors start at byte 32, so AMT, the second field, is at 64. Its length is at offset 16
    // and its decimals at offset 17, giving 5 and 2.
    EXPECT_EQ(b[64 + 16], 5);
    EXPECT_EQ(b[64 + 17], 2);
    EXPECT_EQ(b[192], 0x0D);
    EXPECT_EQ(b[193], 0x1A);
    const auto m = ReadBytes(dir / (std::string("t") + c.memoExt));
    EXPECT_EQ(m.size(), c.memoSize);
    // The 513 bytes are a 512-byte header block followed by one end mark. The other two layouts
    // carry no such extra byte and are checked through values in their headers instead.
    if (c.version == 0x83) { EXPECT_EQ(m[512], 0x1A); }
    if (c.version == 0x8B) { EXPECT_EQ(Le32(m, 20), 512u); }
    if (c.version == 0xF5) { EXPECT_EQ(m[3], 8); }
  }
  ScratchDir dir;
  // Without a memo field the version is 0x03 even for type '4'. The first line checks
  // upper-casing, the cut to ten characters and a long character field, whose length is split over
  // two bytes: 300 = 1 * 256 + 44, with the 1 in the decimals byte. The logical field is forced to
  // length 1 whatever the line says, so a record is 1 + 300 + 1 = 302 bytes.
  auto plain = XBCREATEDBF2(dir / "p.dbf", '4', {"customer_number,c,300,0", "x,l,5,5"});
  plain.reset();
  const auto b = ReadBytes(dir / "p.dbf");
  EXPECT_EQ(b[0], 0x03);
  EXPECT_EQ(Str(b, 32, 10), "CUSTOMER_N");
  EXPECT_EQ(b[32 + 16], 44);
  EXPECT_EQ(b[32 + 17], 1);
  EXPECT_EQ(b[64 + 16], 1);
  EXPECT_EQ(b[10] | (b[11] << 8), 302);
}

// Two kinds of refusal are kept apart: an empty path, an empty schema or an unknown type gives a
// null result, while a faulty schema line throws EConvertError. Callers therefore have to handle
// both.
TEST(DbfBuild, BadSchemasWriteNothing) {
  ScratchDir dir;
  EXPECT_EQ(XBCREATEDBF2("", 'C', kSchema), nullptr);
  EXPECT_EQ(XBCREATEDBF2(dir / "t.dbf", 'C', {}), nullptr);
  EXPECT_EQ(XBCREATEDBF2(dir / "t.dbf", 'X', kSchema), nullptr);
  // Names are compared as they would be stored: "id" clashes with "ID", and both CUSTOMER names
  // shrink to CUSTOMER_N. Sizes must fit their slots in the file: a numeric length of 256 exceeds
  // one byte, and two fields of 40000 make a record of 80001 bytes, past the 65535 that two bytes
  // hold.
  for (const std::vector<std::string>& bad : std::vector<std::vector<std::string>>{
           {"NAME,C,20,0", "AMT,N,x,2"}, {"NAME,C,20,0", "AMT"}, {"NAME,,20,0"}, {"NAME,C,20"},
           // tables that would not open again, or would hold another field
           {"ID,N,5,0", "id,C,5,0"}, {"CUSTOMER_NUMBER,C,5,0", "CUSTOMER_NAME,C,9,0"}, {"X,Q,5,0"}, {",C,5,0"},
           {"NOTE,C,70000,0"}, {"NOTE,C,-1,0"}, {"AMT,N,256,0"}, {"AMT,N,5,9"}, {"AMT,N,5,5"},
           {"AMT,N,5,-1"}, {"A,C,40000,0", "B,C,40000,0"}}) {
    EXPECT_THROW(XBCREATEDBF2(dir / "t.dbf", 'C', bad), EConvertError);
    EXPECT_TRUE(ReadBytes(dir / "t.dbf").empty());
  }
}

// A numeric field stored as text holds its blank 0 with every decimal
// ("0.00" needs 4 places) or the schema line is refused and no file made.
TEST(DbfBuild, NumericFieldsHoldZeroWithTheirDecimals) {
  // With decimals, the least width is the decimals plus two, for the leading zero and the point.
  // "0.0" needs 3 places, so F,2,1 is refused and F,3,1 passes, while N,20,18 sits exactly on the
  // limit. Without decimals one digit is enough.
  const struct {
    const char* line;
    bool accepted;
  } cases[] = {{"PCT,N,3,2", false}, {"PCT,N,4,2", true},  {"PCT,F,2,1", false},
               {"PCT,F,3,1", true},  {"PCT,N,1,0", true},  {"PCT,N,20,18", true}};
  for (const auto& c : cases) {
    ScratchDir dir;
    if (!c.accepted) {
      EXPECT_EQ(ErrorOf([&] { XBCREATEDBF2(dir / "t.dbf", '3', {c.line}); }),
                std::string("Schema line \"") + c.line + "\" has more decimals than its length holds");
      EXPECT_TRUE(ReadBytes(dir / "t.dbf").empty()) << c.line;
      continue;
    }
    auto t = Build(dir, '3', {c.line});
    t->XbBlank();
    t->XbAppend();
    t->XbGetRec(1);
    EXPECT_EQ(t->XbNumberGetN(1), 0) << c.line;
  }
}

TEST(DbfBuild, FieldsFromACallback) {
  ScratchDir dir;
  const std::vector<std::tuple<std::string, char, int32_t, int32_t>> fields = {{"NAME", 'C', 20, 0}, {"AMT", 'N', 8, 2}};
  // Makes a callback that hands out fields by number, from 1. Past the last field it clears the
  // name and returns endWith: true ends the list normally, false abandons the table. endWith is
  // captured by value because the returned lambda outlives this call; the field list is captured
  // by reference and must stay alive.
  auto supply = [&](bool endWith) {
    return [&fields, endWith](int32_t n, std::string& s, char& t, int32_t& l, int32_t& d) {
      if (n > static_cast<int32_t>(fields.size())) {
        s.clear();
        return endWith;
      }
      std::tie(s, t, l, d) = fields[static_cast<size_t>(n - 1)];
      return true;
    };
  };
  EXPECT_TRUE(XBCREATEDBF(dir / "a.dbf", 'C', supply(true)));
  {
    auto t = XbOpenTable<XBO_dBaseFld>(dir / "a.dbf", "", false, false);
    ASSERT_EQ(t->FDBFFIELDLIST.size(), 2u);
    EXPECT_EQ(t->FDBFFIELDLIST[0].FieldDescriptor(), "NAME;C;20;0");
    EXPECT_EQ(t->FDBFFIELDLIST[1].FieldDescriptor(), "AMT;N;8;2");
    // The offset counts from the start of the record, so it includes the delete flag: 1 + 20 = 21.
    EXPECT_EQ(t->FDBFFIELDLIST[1].FFIELDOFFSET, 21);
  }
  EXPECT_FALSE(XBCREATEDBF(dir / "b.dbf", 'C', supply(false)));  // ended by False: nothing written
  EXPECT_TRUE(ReadBytes(dir / "b.dbf").empty());
  // Throws only at the second field, after one good field has been supplied, so the error arrives
  // partway through. XBCREATEDBFEX lets it reach the caller, while XBCREATEDBF turns the same
  // failure into false.
  auto failing = [](int32_t n, std::string& s, char& t, int32_t& l, int32_t& d) -> bool {
    if (n == 2) throw EConvertError("bad field");
    s = "A";
    t = 'C';
    l = 1;
    d = 0;
    return true;
  };
  EXPECT_THROW(XBCREATEDBFEX(dir / "c.dbf", 'C', failing), EConvertError);
  EXPECT_TRUE(ReadBytes(dir / "c.dbf").empty());  // an error writes no half-built table
  EXPECT_FALSE(XBCREATEDBF(dir / "c.dbf", 'C', failing));
  EXPECT_EQ(XBCREATEDBFEX(dir / "d.dbf", 'X', supply(true)), nullptr);
}

TEST(DbfBuild, AFailingSchemaLeavesAnExistingTableAlone) {
  ScratchDir dir;
  WriteBytes(dir / "t.dbf", {1, 2, 3});
  // The first line is good and the second is not, so the whole schema has to be checked before the
  // target file is opened for writing; otherwise the three bytes would be lost.
  EXPECT_THROW(XBCREATEDBF2(dir / "t.dbf", '3', {"NAME,C,20,0", "AMT,N,x,0"}), EConvertError);
  EXPECT_EQ(ReadBytes(dir / "t.dbf"), (std::vector<uint8_t>{1, 2, 3}));
}

TEST(DbfFields, MalformedTablesAndMemoReferences) {
  ScratchDir dir;
  const std::string path = dir / "t.dbf";
  XBCREATEDBF2(path, '3', kSchema).reset();
  {
    auto t = XbOpenTable<XBO_dBaseFld>(path, "", true, false);
    t->XbBlank();
    t->XbAppend();
  }
  // A record count beyond what the file holds: opens, the missing record fails to read.
  auto bytes = ReadBytes(path);
  // Byte 4 is the low byte of the record count. One record was appended, so the header now claims
  // two that do not exist.
  bytes[4] = 3;
  WriteBytes(path, bytes);
  {
    auto t = XbOpenTable<XBO_dBaseFld>(path, "", true, false);
    EXPECT_EQ(t->NUMRECS, 3);
    EXPECT_EQ(ErrorOf([&] { t->XbGetRec(3); }), "Error on Read of file " + path);
    t->XbGetRec(1);
    // XbFieldPutN writes the raw reference text without going through the memo file, which lets
    // the test plant bad block numbers: a negative one, one past the end of a memo file that holds
    // no memos, and one that is not a number. The last fails in number conversion and so gives a
    // different message.
    t->XbFieldPutN(5, "-5");
    EXPECT_EQ(ErrorOf([&] { t->XbStringGetN(5); }), "Memo record is bad in " + (dir / "t.dbt"));
    t->XbFieldPutN(5, "99");
    EXPECT_EQ(ErrorOf([&] { t->XbStringGetN(5); }), "Memo record is bad in " + (dir / "t.dbt"));
    t->XbFieldPutN(5, "12345678xy");
    EXPECT_EQ(ErrorOf([&] { t->XbStringGetN(5); }), "Invalid numeric value in field t->NOTE (12345678xy)");
  }
  // A missing memo file is reported when a memo is first used.
  std::remove((dir / "t.dbt").c_str());
  // Opening succeeds although the memo file is gone.
  auto t = XbOpenTable<XBO_dBaseFld>(path, "", true, false);
  t->XbGetRec(1);
  EXPECT_EQ(ErrorOf([&] { t->XbStringPutN(5, "x"); }), "File " + (dir / "t.dbt") + " could not be found");
  // A 10-byte file and a header length past the end.
  WriteBytes(dir / "s.dbf", std::vector<uint8_t>(10, 0x03));
  EXPECT_EQ(ErrorOf([&] { XbOpenTable<XBO_dBaseFld>(dir / "s.dbf", "", false, false); }),
            "Error on Read of file " + (dir / "s.dbf"));
  // Bytes 8 and 9 hold the header length, low byte first, so this claims 0x7FFF = 32767 bytes, far
  // more than the file has. Here the open itself must fail.
  bytes[8] = 0xFF;
  bytes[9] = 0x7F;
  WriteBytes(dir / "h.dbf", bytes);
  EXPECT_EQ(ErrorOf([&] { XbOpenTable<XBO_dBaseFld>(dir / "h.dbf", "", false, false); }),
            "Error on Read of file " + (dir / "h.dbf"));
}

TEST(DbfFields, ShortBinaryFieldsStayInsideTheRecord) {
  // A version 0x30 table whose descriptors give binary fields fewer bytes
  // than their type holds.
  ScratchDir dir;
  WriteBytes(dir / "v.dbf", MakeDbf(0x30, {{"I", 'I', 1, 0}, {"Y", 'Y', 2, 0}}, {" \x05\x01\x02"}));
  auto t = XbOpenTable<XBO_dBaseFld>(dir / "v.dbf", "", true, false);
  t->XbGetRec(1);
  EXPECT_EQ(t->XbNumberGetN(1), 5);
  EXPECT_EQ(t->XbNumberGetN(2), static_cast<Extended>(0x0201) / 10000);
  t->XbNumberPutN(1, 7);
  t->XbNumberPutN(2, 0.0003);
  EXPECT_EQ(t->XbFieldGetN(1), "\x07");
  // 0.0003 is stored as the integer 3, cut to the two bytes the field has. The explicit length is
  // needed because the second byte is zero and would otherwise end the string.
  EXPECT_EQ(t->XbFieldGetN(2), std::string("\x03\x00", 2));
  // The byte just after the record must still be the end mark. Writing the full width of either
  // type would run over it.
  EXPECT_EQ(t->CURRECORD[t->RECLEN], 0x1A);
}

TEST(DbfFields, ReadsAndWrites) {
  ScratchDir dir;
  auto t = Build(dir);
  t->XbBlank();
  const int32_t NAME = 1, AMT = 2, BORN = 3, OK = 4;
  // A blanked numeric field holds a right-justified zero with its decimals, not spaces.
  EXPECT_EQ(t->XbFieldGetN(AMT), " 0.00");
  EXPECT_TRUE(t->RECMODIFIED);
  // "123.50" needs six characters and AMT has five, so the value is refused rather than cut.
  EXPECT_EQ(ErrorOf([&] { t->XbNumberPutN(AMT, 123.5); }), "numeric value too big in field AMT - 123.50");
  t->XbNumberPutN(AMT, 12.5);
  EXPECT_EQ(t->XbFieldGetN(AMT), "12.50");
  t->XbNumberPutN(AMT, -1.5);
  EXPECT_EQ(t->XbFieldGetN(AMT), "-1.50");
  t->XbNumberPutN(AMT, 2.345);
  EXPECT_EQ(t->XbFieldGetN(AMT), " 2.35");  // ties away from zero

  // Text for a logical field may be a letter or a number: any case shown is accepted, "2" counts
  // as true, and empty text is stored as false. Other text such as "x" is an error.
  struct {
    const char* in;
    const char* stored;
  } logicals[] = {{"y", "T"}, {"2", "T"}, {"0", "F"}, {"N", "F"}, {"", "F"}};
  for (const auto& l : logicals) {
    t->XbStringPutN(OK, l.in);
    EXPECT_EQ(t->XbFieldGetN(OK), l.stored) << l.in;
  }
  EXPECT_EQ(ErrorOf([&] { t->XbStringPutN(OK, "x"); }), "Invalid Logical value for field OK");
  EXPECT_EQ(ErrorOf([&] { t->XbStringPutN(AMT, "abc"); }), "Invalid Number value for field AMT");
  t->XbStringPutN(AMT, "");
  EXPECT_EQ(t->XbFieldGetN(AMT), " 0.00");

  t->XbStringPutN(BORN, "19800101");
  // Dates are handled as Julian day numbers; 2444240 is 1 January 1980.
  EXPECT_EQ(t->XbDateGetN(BORN), 2444240);
  EXPECT_EQ(t->XbStringGetN(BORN), "01/01/1980");
  EXPECT_EQ(ErrorOf([&] { t->XbStringPutN(BORN, "20241340"); }), "Invalid Date value for field BORN");
  // A date put on a field of the wrong type reports false, while the logical and numeric puts
  // below throw.
  EXPECT_FALSE(t->XbDatePutN(NAME, 2444240));
  EXPECT_EQ(ErrorOf([&] { t->XbLogicPutN(NAME, true); }), "Invalid Logical value for field NAME");
  EXPECT_EQ(ErrorOf([&] { t->XbNumberPutN(NAME, 1); }), "Field NAME is the incorrect type");
  EXPECT_EQ(ErrorOf([&] { t->XbDateGet("AMT"); }), "Field AMT is the incorrect type");
  EXPECT_EQ(ErrorOf([&] { t->XbFieldGet("NOPE"); }), "There is no field name " + (dir / "t.dbf") + "->NOPE");
  EXPECT_EQ(t->XbFieldNo("name  "), 1);
  // The numbers just outside the range 1 to 5. Access by number gives empty, zero or false results
  // here, unlike access by an unknown name, which throws.
  for (int32_t n : {0, 6}) {
    EXPECT_EQ(t->XbFieldGetN(n), "");
    EXPECT_FALSE(t->XbFieldPutN(n, "x"));
    EXPECT_EQ(t->XbNumberGetN(n), 0);
    EXPECT_FALSE(t->XbLogicGetN(n));
    EXPECT_EQ(t->XbFieldType(n), '\0');
    EXPECT_EQ(t->XbStringGetN(n), "");
  }

  t->XbFieldPutN(NAME, std::string(25, 'n'));
  EXPECT_EQ(t->XbFieldGetN(NAME), std::string(20, 'n'));
  // The raw put checks only the width: excess characters are cut from the right, leaving "12345",
  // and content is not validated. That is why the faulty number and the impossible date stored
  // below are reported only when a typed getter reads them.
  t->XbFieldPutN(AMT, "1234567");
  EXPECT_EQ(t->XbFieldGetN(AMT), "12345");
  t->XbFieldPutN(AMT, "12.5x");
  EXPECT_EQ(ErrorOf([&] { t->XbNumberGetN(AMT); }), "Invalid numeric value in field t->AMT (12.5x)");
  t->XbFieldPutN(BORN, "20240231");
  EXPECT_EQ(ErrorOf([&] { t->XbDateGetN(BORN); }), "Invalid date in field t->BORN (20240231)");
  t->XbFieldPutN(BORN, "");
  EXPECT_EQ(t->XbDateGetN(BORN), 0);
  EXPECT_EQ(t->XbStringGetN(BORN), "          ");
}

TEST(DbfFields, LongCharactersEmptyNumbersAndOddTables) {
  ScratchDir dir;
  auto t = Build(dir, 'C', {"LONG,C,300,0", "N1,N,5,1", "N2,N,6,2"});
  // For a long character field the reported length is just the low byte, 300 - 256 = 44, and the
  // decimals are reported as 0. Reading and writing still use all 300 bytes.
  EXPECT_EQ(t->XbFieldLength(1), 44);
  EXPECT_EQ(t->XbFieldDecimals(1), 0);
  EXPECT_EQ(t->XbFieldDecimals(3), 2);
  t->XbFieldPutN(1, std::string(300, 'x'));
  EXPECT_EQ(t->XbFieldGetN(1).size(), 300u);
  EXPECT_EQ(t->XbStringGetN(1), std::string(300, 'x'));
  t->XbFieldPutN(3, "");
  EXPECT_EQ(t->XbNumberGetN(3), 0);
  EXPECT_EQ(t->XbStringGetN(3), "0.00");
  t->XbBlank();
  EXPECT_EQ(t->XbFieldGetN(2), "  0.0");

  // Two fields of one name open; the second is reachable by number.
  ScratchDir dir2;
  WriteBytes(dir2 / "d.dbf", MakeDbf(0x03, {{"A", 'C', 2, 0}, {"A", 'C', 3, 0}}, {" xyabc"}));
  auto d = XbOpenTable<XBO_dBaseFld>(dir2 / "d.dbf", "", false, false);
  d->XbGetRec(1);
  EXPECT_EQ(d->XbStringGet("A"), "xy");
  EXPECT_EQ(d->XbStringGetN(2), "abc");
}

TEST(DbfFields, DeleteRecallAndChangeMarks) {
  ScratchDir dir;
  auto t = Build(dir);
  t->XbBlank();
  t->XbStringPut("NAME", "SMITH");
  t->XbAppend();
  t->XbGetRec(1);
  // Reading a record must clear the change marks that the earlier puts set.
  EXPECT_EQ(std::count(t->CURRECCHG.begin(), t->CURRECCHG.end(), 1), 0);
  t->XbDeleteRec();
  // HEADLEN is the file offset of the first record, whose first byte is the delete flag. The mark
  // is on disk without a call to XbPutRec.
  EXPECT_EQ(ReadBytes(dir / "t.dbf")[static_cast<size_t>(t->HEADLEN)], '*');
  EXPECT_TRUE(t->XbDelFlag());
  t->XbUndelete();
  EXPECT_EQ(ReadBytes(dir / "t.dbf")[static_cast<size_t>(t->HEADLEN)], ' ');
}

TEST(DbfFields, MemoFields) {
  ScratchDir dir;
  auto t = Build(dir);
  t->XbBlank();
  t->XbStringPutN(5, "hello");
  // The field holds the block number as right-justified text. Block 0 is the memo file's header,
  // so the first memo goes to block 1, and 0 stands for no memo.
  EXPECT_EQ(t->XbFieldGetN(5), "         1");
  EXPECT_EQ(t->XbStringGetN(5), "hello");
  EXPECT_EQ(t->XbMemoSizeN(5), 5);
  t->XbStringPutN(5, "");
  EXPECT_EQ(t->XbFieldGetN(5), "         0");
  char buf[4] = {'x', 'x', 'x', 'x'};
  int32_t cb = 4;
  EXPECT_FALSE(t->XbMemoLoadN(1, buf, cb));
  EXPECT_EQ(cb, 4);
  // A damaged block number reaches the memo object, which refuses it.
  t->XbFieldPutN(5, "-3");
  EXPECT_EQ(ErrorOf([&] { t->XbMemoSizeN(5); }), "Memo record is bad in " + (dir / "t.dbt"));
  // Eleven digits are cut to the field's ten, which still leaves a number too large for 32 bits.
  t->XbFieldPutN(5, "99999999999");
  EXPECT_EQ(ErrorOf([&] { t->XbMemoSizeN(5); }), "Memo record is bad in " + (dir / "t.dbt"));
}

TEST(DbfFields, EncipheredDbase3MemosCarryTheLengthPrefix) {
  ScratchDir dir;
  XBCREATEDBF2(dir / "t.dbf", 'C', {"NAME,C,4,0", "NOTE,M,10,0"}).reset();
  auto bytes = ReadBytes(dir / "t.dbf");
  // The table is built in plain form and then enciphered as a whole on disk, so opening it needs
  // the same password.
  EncipherDbf(bytes, "k");
  WriteBytes(dir / "t.dbf", bytes);
  {
    auto t = XbOpenTable<XBO_dBaseFld>(dir / "t.dbf", "k", true, false);
    t->XbBlank();
    t->XbStringPut("NOTE", "AB");
    t->XbAppend();
    t->XbGetRec(1);
    EXPECT_EQ(t->XbStringGet("NOTE"), "AB");
  }
  const auto memo = ReadBytes(dir / "t.dbt");
  // Offset 512 is block 1. The length 2 comes first, low byte first and not enciphered, then the
  // two enciphered characters, then two end marks.
  EXPECT_EQ(std::vector<uint8_t>(memo.begin() + 512, memo.begin() + 520),
            (std::vector<uint8_t>{2, 0, 0, 0, 0x2A, 0x29, 0x1A, 0x1A}));
}

TEST(DbfFields, ThisObjectsOwnWriteIsReportedOnASharedTable) {
  ScratchDir dir;
  XBCREATEDBF2(dir / "t.dbf", 'C', {"NAME,C,4,0"}).reset();
  // Each reading of this clock differs, so successive header stamps can be told apart.
  SetClockSource(&Ticking);
  auto t = XbOpenTable<XBO_dBaseFld>(dir / "t.dbf", "", true, true);
  t->XbBlank();
  t->XbAppend();
  // Uses up the change left by the append, so that the later check sees only the effect of
  // XbPutRec. Asking again afterwards gives 0 because each report clears the state.
  t->XbExternalChange();
  t->XbGetRec(1);
  t->XbStringPut("NAME", "X");
  t->XbPutRec(1);
  EXPECT_EQ(t->XbExternalChange(), 3);  // its own header stamp counts as external
  EXPECT_EQ(t->XbExternalChange(), 0);
  SetClockSource(nullptr);
}

TEST(DbfFields, KeyBuffers) {
  ScratchDir dir;
  auto t = Build(dir);
  std::vector<uint8_t> buf(static_cast<size_t>(t->RECLEN) + 1);
  // Values are paired with the names in the list by position and formatted as the fields would
  // store them. Offsets in the buffer match the record: byte 0 is the delete flag, NAME is at 1
  // and AMT at 21.
  t->XbStuffABuffer(buf.data(), "NAME;AMT", std::vector<std::optional<std::string>>{"Smith", "12.5"});
  EXPECT_EQ(Str(buf, 1, 20), "Smith" + std::string(15, ' '));
  EXPECT_EQ(Str(buf, 21, 5), "12.50");
  // Both are pointers: after the call the current record must be back on the object's own buffer
  // and not on the caller's. The same has to hold after the exception for an unknown name, checked
  // further down.
  EXPECT_EQ(t->CURRECORD, t->CURRECHOLD);
  t->XbStuffABuffer(buf.data(), "NAME", std::optional<std::string>("Jones"));
  EXPECT_EQ(Str(buf, 1, 5), "Jones");
  t->XbStuffABuffer(buf.data(), "NAME", std::optional<std::string>());
  EXPECT_EQ(Str(buf, 1, 20), std::string(20, ' '));
  // A last name of one character is taken too.
  ScratchDir dir2;
  auto u = Build(dir2, 'C', {"AB,C,3,0", "X,C,2,0"});
  std::vector<uint8_t> ub(static_cast<size_t>(u->RECLEN) + 1);
  u->XbStuffABuffer(ub.data(), "AB;X", std::vector<std::optional<std::string>>{"ab", "x"});
  EXPECT_EQ(Str(ub, 4, 2), "x ");
  u->XbStuffABuffer(ub.data(), "X", std::optional<std::string>("y"));
  EXPECT_EQ(Str(ub, 4, 2), "y ");
  EXPECT_THROW(u->XbStuffABuffer(ub.data(), "NOPE", std::optional<std::string>("y")), EZivazadError);
  EXPECT_EQ(u->CURRECORD, u->CURRECHOLD);
  // The position counts from 1 and is moved on by each call. The semicolon is character 4, so the
  // first call leaves 5; the last name ends the 6-character text, and the position becomes 8, as
  // if a separator stood at 7.
  int32_t pos = 1;
  EXPECT_EQ(XBEXTRACTFIELDNAME(" a ; b", pos), "a");
  EXPECT_EQ(pos, 5);
  EXPECT_EQ(XBEXTRACTFIELDNAME(" a ; b", pos), "b");
  EXPECT_EQ(pos, 8);
}


// Evaluates an expression against the table's current record and gives the result as text, with
// strings in quotes so that they differ from numbers. The handler is built inside the try, so
// parse errors also come back as their message; in that case the type argument is left unchanged.
std::string Eval(XBO_dBaseFld& t, const std::string& text, TxbExpResultType* type = nullptr) {
  try {
    TxbExpHandler h(t.DBFEXPLINK.get(), text);
    XbValue v;
    h.ExpressionResult(v);
    if (type) *type = h.ResultType;
    switch (v.kind) {
      case XbValue::Boolean: return v.bln ? ".T." : ".F.";
      case XbValue::Number: return FloatToStr(v.num);
      case XbValue::Text: return "\"" + v.text + "\"";
      case XbValue::Null: return "null";
    }
  } catch (const Exception& e) {
    return e.Message();
  }
  return "?";
}

TEST(DbfFields, TableBoundFunctionsAndFieldVariables) {
  ScratchDir dir;
  auto t = Build(dir);
  for (const char* name : {"ONE", "TWO", "THREE"}) {
    t->XbBlank();
    t->XbStringPut("NAME", name);
    t->XbStringPut("AMT", "1.25");
    t->XbStringPut("BORN", "19800101");
    t->XbStringPut("OK", "T");
    t->XbStringPut("NOTE", std::string("memo of ") + name);
    t->XbAppend();
  }
  t->XbGetRec(2);
  struct {
    const char* text;
    const char* result;
    TxbExpResultType type;
  } cases[] = {
      {"RECNO()", "2", rtFloat},
      {"DELETED()", ".F.", rtBoolean},
      {"BOF()", ".F.", rtBoolean},
      {"EOF()", ".F.", rtBoolean},
      {"TYPE(\"name\")", "\"C\"", rtText},
      {"FIELDNO(\"amt\")", "2", rtFloat},
      {"LEN(\"NAME\")", "4", rtFloat},  // the library's LEN wins
      {"t.AMT", "1.25", rtFloat},
      {"t->AMT", "1.25", rtFloat},
      {"AMT * 2", "2.5", rtFloat},
      {"NAME", "\"TWO                 \"", rtText},
      {"BORN", "2444240", rtDate},
      {"OK", ".T.", rtBoolean},
      {"NOTE", "\"memo of TWO\"", rtText},
      {"TYPE(\"NOPE\")", "", rtUnknown},
  };
  for (const auto& c : cases) {
    TxbExpResultType type = rtUnknown;
    const std::string got = Eval(*t, c.text, &type);
    // The expected message contains the scratch directory's path, which is not known when the
    // table of cases is written. The evaluation throws, so there is no result type to compare.
    if (std::string(c.text) == "TYPE(\"NOPE\")") {
      EXPECT_EQ(got, "There is no field name " + (dir / "t.dbf") + "->NOPE");
      continue;
    }
    EXPECT_EQ(got, c.result) << c.text;
    EXPECT_EQ(type, c.type) << c.text;
  }
  // Stepping past the last record is what sets the end-of-file state.
  t->XbGetRec(BTTM_RECORD);
  t->XbGetRec(NEXT_RECORD);
  EXPECT_EQ(Eval(*t, "EOF()"), ".T.");
  TxbExpHandler h(t->DBFEXPLINK.get(), "UPPER(NAME)+DTOS(BORN)+NAME");
  // Field names are listed in order of use, repeats included, each followed by a semicolon.
  EXPECT_EQ(h.EnumerateType(17), "NAME;BORN;NAME;");
  TxbExpHandler n(t->DBFEXPLINK.get(), "AMT * 1.5 + 2.125");
  // The three operands are AMT, 1.5 and 2.125. The decimal count is that of 2.125, the most among
  // them.
  EXPECT_EQ(n.ArgCount, 3);
  EXPECT_EQ(n.NumberLength, 5);
  EXPECT_EQ(n.DecimalCount, 3);
}

TEST(DbfFields, QualifiedNamesLongerThanTenCharactersFindTheirField) {
  ScratchDir dir;
  XBCREATEDBF2(dir / "cust.dbf", '3', {"AMOUNT,N,6,1", "CUSTOMERNU,C,4,0"}).reset();
  auto t = XbOpenTable<XBO_dBaseFld>(dir / "cust.dbf", "", true, false);
  t->XbBlank();
  t->XbNumberPut("AMOUNT", 2.5);
  t->XbStringPut("CUSTOMERNU", "C1");
  t->XbAppend();
  // "CUST.AMOUNT" has eleven characters, so the ten-character limit must apply to the field part
  // alone and not to the qualified name. CUSTOMERNUMBER is cut to CUSTOMERNU, and the last
  // comparison holds although the stored value has trailing blanks.
  EXPECT_EQ(Eval(*t, "CUST.AMOUNT"), "2.5");
  EXPECT_EQ(Eval(*t, "CUST->AMOUNT * 2"), "5");
  EXPECT_EQ(Eval(*t, "CUSTOMERNUMBER"), "\"C1  \"");
  EXPECT_EQ(Eval(*t, "cust.customernu = \"C1\""), ".T.");
}

TEST(DbfFields, VisualFoxProBinaryFieldsMadeByAPeer) {
  if (std::system("/usr/bin/python3 -c 'import dbf' >/dev/null 2>&1") != 0) GTEST_SKIP() << "python3-dbf missing";
  ScratchDir dir;
  const std::string script =
      "import dbf, datetime\n"
      "t = dbf.Table('" + (dir / "v.dbf") + "', 'n I; t T; y Y; b B; m M', dbf_type='vfp')\n"
      "t.open(dbf.READ_WRITE)\n"
      "t.append((7, datetime.datetime(2024,3,5,7,4,9), 12.3456, 1.5, 'memo text'))\n"
      "t.append()\n"
      "t.close()\n";
  WriteBytes(dir / "make.py", std::vector<uint8_t>(script.begin(), script.end()));
  ASSERT_EQ(std::system(("/usr/bin/python3 " + (dir / "make.py")).c_str()), 0);
  auto t = XbOpenTable<XBO_dBaseFld>(dir / "v.dbf", "", true, false);
  EXPECT_EQ(t->FILEVERS, 0x30);
  t->XbGetRec(1);
  EXPECT_EQ(t->XbNumberGetN(1), 7);
  // A date and time is read as milliseconds: the day number, counted with 1 January of year 1 as
  // day 1, times 86400000, plus the time of day. 07:04:09 is 25449 seconds.
  EXPECT_EQ(static_cast<int64_t>(t->XbNumberGetN(2)), 738950LL * 86400000LL + 25449000LL);
  int64_t stored;  // the peer's own rounding of 12.3456 to ten-thousandths
  // Copied with memcpy because a field may start at any offset in the record, so a direct 64-bit
  // read could be misaligned.
  std::memcpy(&stored, t->CURRECORD + t->XbFieldOffset(3), 8);
  EXPECT_NEAR(static_cast<double>(stored), 123456, 1);
  EXPECT_EQ(t->XbNumberGetN(3), static_cast<Extended>(stored) / 10000);
  EXPECT_EQ(t->XbNumberGetN(4), 1.5);
  EXPECT_EQ(t->XbStringGetN(5), "memo text");
  t->XbNumberPutN(3, 12.3456);
  int64_t y;
  std::memcpy(&y, t->CURRECORD + t->XbFieldOffset(3), 8);
  EXPECT_EQ(y, 123456);
  t->XbGetRec(2);
  EXPECT_EQ(t->XbNumberGetN(2), 0);  // eight zero bytes
  t->XbFieldPutN(1, "    ");
  EXPECT_EQ(t->XbNumberGetN(1), 0);  // four blanks

  // Values written here read back the same in python3-dbfread.
  if (std::system("/usr/bin/python3 -c 'import dbfread' >/dev/null 2>&1") != 0) return;
  t->XbGetRec(1);
  t->XbNumberPutN(1, -12);
  t->XbNumberPutN(2, static_cast<Extended>(738950LL * 86400000LL + 25449045LL));
  t->XbNumberPutN(3, 99.5001);
  t->XbNumberPutN(4, -0.25);
  t->XbStringPutN(5, "new memo");
  t->XbPutRec(1);
  // Closes the table before another process reads the file.
  t.reset();
  FILE* p = popen(("/usr/bin/python3 " + std::string(VANTREL_TESTS_DIR) + "/tools/xbase_table_peer.py " +
                   (dir / "v.dbf")).c_str(), "r");
  ASSERT_NE(p, nullptr);
  char line[512] = {};
  // Only the first line is read, which covers the record rewritten above. The 45 extra
  // milliseconds appear as .045, and the memo is printed as the hex codes of its characters.
  ASSERT_NE(fgets(line, sizeof line, p), nullptr);
  pclose(p);
  EXPECT_EQ(std::string(line), " |N=-12|T=2024-03-05T07:04:09.045|Y=99.5001|B=-0.2500|M=" +
                                   std::string("6e6577206d656d6f") + "\n");
}

}  // namespace
}  // namespace vantrel::dbf_fields_test
