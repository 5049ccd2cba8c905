// The fixed-width and delimited text-file data sets; delimited files are
// checked with Python's csv module.
#include "data/text_dataset.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "../rtl/temp_folder.h"
#include "data/fields.h"
#include "error_text.h"
#include "rtl/exceptions.h"

namespace vantrel {
namespace {

using testing::ErrorText;
using testing::ShellOutput;
using testing::TempFolder;
using TextRows = std::vector<std::vector<std::string>>;


// Starts from First, so the caller's position does not matter, and leaves the cursor at the end.
// An Edit right afterwards therefore works on the last record. The values are copied as text and
// remain valid after the data set closes.
TextRows ReadTextRows(TDataSet& d) {
  TextRows rows;
  d.First();
  while (!d.Eof()) {
    std::vector<std::string> r;
    for (TField* f : *d.Fields()) r.push_back(f->AsString());
    rows.push_back(r);
    d.Next();
  }
  return rows;
}

std::vector<std::string> TextFieldNames(TDataSet& d) {
  std::vector<std::string> n;
  for (TField* f : *d.Fields()) n.push_back(f->FieldName());
  return n;
}

// The rows Python's csv module reads from a file, one line per row with
// the values' repr joined by "|".
std::string PythonCsvRows(const std::string& path) {
  // The path goes between single quotes in the shell command, so it must not contain one itself.
  // newline="" keeps Python from translating line breaks, and repr prints them as escapes, so a
  // value with a break still takes one output line.
  return ShellOutput("/usr/bin/python3 -c 'import csv,sys\n"
                     "for r in csv.reader(open(sys.argv[1], newline=\"\")): print(\"|\".join(map(repr, r)))' '" +
                     path + "'");
}

TEST(FixedFormatDataset, ReadsAndWritesFixedWidthLines) {
  TempFolder t;
  t.Write("p.txt", "Ann  030\nBob  017\n");
  // Both passes only read, and the file must come out of them byte for byte the same.
  for (bool trim : {true, false}) {
    TFixedFormatDataset d(nullptr);
    d.SetFileName(t / "p.txt");
    d.Schema()->Add("NAME=5");
    d.Schema()->Add("AGE=3");
    d.SetTrimSpace(trim);
    d.Open();
    EXPECT_EQ(TextFieldNames(d), (std::vector<std::string>{"NAME", "AGE"}));
    EXPECT_EQ(d.Fields()->Fields(0)->Size(), 5);
    // Trimming drops the padding that fills NAME to five characters. AGE is text too, so "030"
    // keeps its leading zero.
    EXPECT_EQ(ReadTextRows(d), trim ? (TextRows{{"Ann", "030"}, {"Bob", "017"}}) : (TextRows{{"Ann  ", "030"}, {"Bob  ", "017"}}));
    d.Close();
  }
  EXPECT_EQ(t.Read("p.txt"), "Ann  030\nBob  017\n");  // unchanged: not written
  TFixedFormatDataset d(nullptr);
  d.SetFileName(t / "p.txt");
  d.Schema()->SetText("NAME=5\nAGE=3\n");
  d.Open();
  // Values shorter than their field are padded on the right when written: "Cy" fills five
  // characters and "5" three, which gives "Cy   5  ".
  d.Append();
  d.FieldByName("NAME")->SetAsString("Cy");
  d.FieldByName("AGE")->SetAsString("5");
  d.Post();
  d.Close();
  EXPECT_EQ(t.Read("p.txt"), "Ann  030\nBob  017\nCy   5  \n");
  for (const char* name : {"p.txt"}) {
    // no stray temporary file is left beside it
    EXPECT_EQ(ShellOutput("ls '" + t.Path() + "'"), std::string(name) + "\n");
  }
}

TEST(FixedFormatDataset, WithoutSchemaOneLineField) {
  TempFolder t;
  // Lines ending in CR LF and in LF are mixed, and the empty line between them must still count as
  // a record.
  t.Write("l.txt", "first line\r\n\r\nthird\n");
  TFixedFormatDataset d(nullptr);
  d.SetFileName(t / "l.txt");
  // With a length of 8 the ten characters of "first line" split into "first li" and "ne".
  d.SetDefaultRecordLength(8);
  d.Open();
  // A line longer than the field keeps its rest in a second field.
  EXPECT_EQ(TextFieldNames(d), (std::vector<std::string>{"Line", "Field2"}));
  EXPECT_EQ(d.Fields()->Fields(0)->Size(), 8);
  EXPECT_EQ(ReadTextRows(d), (TextRows{{"first li", "ne"}, {"", ""}, {"third", ""}}));
  d.Close();
  // The fields are worked out anew at each Open: at 250 no line is too long, so the second field
  // is gone.
  d.SetDefaultRecordLength(250);
  d.Open();
  EXPECT_EQ(TextFieldNames(d), (std::vector<std::string>{"Line"}));
  EXPECT_EQ(d.Fields()->Fields(0)->Size(), 250);
  EXPECT_EQ(ReadTextRows(d), (TextRows{{"first line"}, {""}, {"third"}}));
}

TEST(FixedFormatDataset, TheRestOfALongLineIsKept) {
  TempFolder t;
  t.Write("r.txt", "Ann  030 tail, as it was  \nBob  017\n");
  TFixedFormatDataset d(nullptr);
  d.SetFileName(t / "r.txt");
  d.Schema()->SetText("NAME=5\nAGE=3\n");
  d.Open();
  EXPECT_EQ(TextFieldNames(d), (std::vector<std::string>{"NAME", "AGE", "Field3"}));
  // TrimSpace is on by default but leaves the rest field alone; its blanks at both ends have to
  // survive for the line to be written back as it was.
  EXPECT_EQ(ReadTextRows(d), (TextRows{{"Ann", "030", " tail, as it was  "}, {"Bob", "017", ""}}));
  d.Last();
  d.Edit();
  // "18" is padded to the three characters of AGE. Bob's rest is empty and adds nothing to his
  // line, while Ann's line keeps even its trailing blanks.
  d.FieldByName("AGE")->SetAsString("18");
  d.Post();
  d.Close();
  EXPECT_EQ(t.Read("r.txt"), "Ann  030 tail, as it was  \nBob  18 \n");
}

TEST(FixedFormatDataset, Settings) {
  TFixedFormatDataset d(nullptr);
  EXPECT_EQ(d.DefaultRecordLength(), 250);
  EXPECT_TRUE(d.TrimSpace());
  // A refused length leaves the former value in place.
  EXPECT_EQ(ErrorText([&] { d.SetDefaultRecordLength(-1); }), "ERangeError: Range check error");
  EXPECT_EQ(d.DefaultRecordLength(), 250);
  TStringList s;
  s.Add("A=3");
  // A schema line without a size takes the default record length, here 250. The file's line may be
  // shorter than that: B simply gets "def", what is left after A's three characters.
  s.Add("B");
  d.SetSchema(&s);
  EXPECT_EQ(d.Schema()->Text(), "A=3\nB\n");
  TempFolder t;
  t.Write("x.txt", "abcdef\n");
  d.SetFileName(t / "x.txt");
  d.Open();
  EXPECT_EQ(d.Fields()->Fields(1)->Size(), 250);
  EXPECT_EQ(ReadTextRows(d), (TextRows{{"abc", "def"}}));
  EXPECT_EQ(ErrorText([&] { d.SetFileName("y"); }), "EDatabaseError: Cannot perform this operation on an open dataset");
  d.Close();
  d.Schema()->SetText("A=x\n");
  // A bad size is accepted into the schema and reported at Open, which leaves the data set closed.
  EXPECT_EQ(ErrorText([&] { d.Open(); }), "EDatabaseError: Invalid field size x for field 'A'");
  EXPECT_FALSE(d.Active());
}

TEST(SDFDataset, ReadsQuotedValuesAndWritesWhatPythonReads) {
  TempFolder t;
  t.Write("p.csv", "NAME,AGE\nAnn,30\n\"B,ob\",\"1\"\"7\"\n");
  TCSVDataset d(nullptr);
  d.SetFileName(t / "p.csv");
  d.SetFirstLineAsSchema(true);
  d.Open();
  EXPECT_EQ(TextFieldNames(d), (std::vector<std::string>{"NAME", "AGE"}));
  EXPECT_EQ(ReadTextRows(d), (TextRows{{"Ann", "30"}, {"B,ob", "1\"7"}}));
  d.Append();
  // These values need quoting to survive: one holds a line break, the other quotes and blanks at
  // its ends. Python must read them back unchanged.
  d.FieldByName("NAME")->SetAsString("line\r\nbreak");
  d.FieldByName("AGE")->SetAsString(" \"q\" ");
  d.Post();
  d.Close();
  // Python knows nothing of a schema line, so the field names appear as its first row.
  EXPECT_EQ(PythonCsvRows(t / "p.csv"),
            "'NAME'|'AGE'\n'Ann'|'30'\n'B,ob'|'1\"7'\n'line\\r\\nbreak'|' \"q\" '\n");
}

TEST(SDFDataset, ReadsWhatPythonWrites) {
  TempFolder t;
  // The script sits in single quotes for the shell, so its own strings use double quotes. A
  // doubled backslash here leaves one for Python, which turns it into the line break or the quote.
  ShellOutput("/usr/bin/python3 -c 'import csv,sys\n"
              "w = csv.writer(open(sys.argv[1], \"w\", newline=\"\"))\n"
              "w.writerows([[\"id\", \"text\"], [\"1\", \"a,b\"], [\"2\", \"say \\\"hi\\\"\"], [\"3\", \"two\\nlines\"], "
              "[\"4\", \"\"]])' '" +
              (t / "py.csv") + "'");
  TSDFDataset d(nullptr);
  d.SetFileName(t / "py.csv");
  d.SetFirstLineAsSchema(true);
  d.SetAllowMultiline(true);
  d.Open();
  EXPECT_EQ(ReadTextRows(d), (TextRows{{"1", "a,b"}, {"2", "say \"hi\""}, {"3", "two\nlines"}, {"4", ""}}));
  // Written back after a change, Python reads the same rows.
  const std::string before = PythonCsvRows(t / "py.csv");
  d.First();
  d.Edit();
  // The id gets the value it already had, so the rows must equal those taken before. Parsed rows
  // are compared, not bytes, which leaves quoting and line endings free to differ.
  d.FieldByName("id")->SetAsString("1");
  d.Post();
  d.Close();
  EXPECT_EQ(PythonCsvRows(t / "py.csv"), before);
}

TEST(SDFDataset, LongValuesOfUnsizedFieldsSurvive) {
  TempFolder t;
  // 300 characters go past the 250 that an unsized field reports, so a value cut to the field's
  // size would show.
  const std::string longText(300, 'v');
  t.Write("l.csv", "A,B\n" + longText + ",x\nshort,y," + longText + "\n");
  TSDFDataset d(nullptr);
  d.SetFileName(t / "l.csv");
  d.SetFirstLineAsSchema(true);
  d.Open();
  EXPECT_EQ(ReadTextRows(d), (TextRows{{longText, "x", ""}, {"short", "y", longText}}));
  EXPECT_EQ(d.FieldByName("B")->Size(), 250);
  d.First();
  d.Edit();
  d.FieldByName("B")->SetAsString("z");
  d.Post();
  d.Close();
  // The second record's third value gives every record a third field, so the first is written with
  // an empty one at its end. The header line stays "A,B".
  EXPECT_EQ(t.Read("l.csv"), "A,B\n" + longText + ",z,\nshort,y," + longText + "\n");
}

TEST(SDFDataset, QuotedLineBreaksAreReadWholeAndKeptOnWriteBack) {
  // The value's line break is LF, CR LF or CR; AllowMultiline does not
  // change the reading.
  for (const std::string brk : {"\n", "\r\n", "\r"}) {
    for (bool multi : {true, false}) {
      TempFolder t;
      const std::string text = "a,\"two" + brk + "lines\",c\nd,e,f\n";
      t.Write("m.csv", text);
      TSDFDataset d(nullptr);
      d.SetFileName(t / "m.csv");
      d.SetAllowMultiline(multi);
      d.Open();
      // Without FirstLineAsSchema the first line is a record like the others, and the fields get
      // numbered names.
      EXPECT_EQ(TextFieldNames(d), (std::vector<std::string>{"Field1", "Field2", "Field3"}));
      EXPECT_EQ(ReadTextRows(d), (TextRows{{"a", "two" + brk + "lines", "c"}, {"d", "e", "f"}}));
      d.Append();
      d.Fields()->Fields(0)->SetAsString("g");
      d.Post();
      d.Close();
      // The old records come back byte for byte, with the line break inside the quotes as it was.
      // The fields left unset in the new record are written empty.
      EXPECT_EQ(t.Read("m.csv"), text + "g,,\n");
    }
  }
}

TEST(SDFDataset, UnreadableFilesAreRefusedAndLeftAsTheyWere) {
  struct Case {
    std::string text;
    std::string message;
  } cases[] = {
      {"A,B\n1,\"open\n2,3\n", "Unterminated quoted value at line 2 of "},
      {"A,B\r\n1,2\r\n\"x\"y,3\r\n", "Unexpected text after a quoted value at line 3 of "},
      {"A,B\n\"two\nlines\" ,3\n", "Unexpected text after a quoted value at line 3 of "},
      {std::string("A,B\n1,x\0y\n", 10), "NUL character at line 2 of "},
  };
  for (const Case& c : cases) {
    TempFolder t;
    t.Write("bad.csv", c.text);
    TCSVDataset d(nullptr);
    d.SetFileName(t / "bad.csv");
    d.SetFirstLineAsSchema(true);
    EXPECT_EQ(ErrorText([&] { d.Open(); }), "EDatabaseError: " + c.message + (t / "bad.csv")) << c.text;
    EXPECT_FALSE(d.Active());
    // Closing after a failed Open must not write: the file keeps its bytes and no other file
    // appears beside it.
    d.Close();
    EXPECT_EQ(t.Read("bad.csv"), c.text);
    EXPECT_EQ(ShellOutput("ls '" + t.Path() + "'"), "bad.csv\n");
  }
}

TEST(SDFDataset, ExtraValuesAreKeptUnlessRemoved) {
  TempFolder t;
  t.Write("x.csv", "A,B\n1,2,3\n4,5\n");
  {
    TSDFDataset d(nullptr);
    d.SetFileName(t / "x.csv");
    d.SetFirstLineAsSchema(true);
    d.Open();
    EXPECT_EQ(TextFieldNames(d), (std::vector<std::string>{"A", "B", "Field3"}));
    EXPECT_EQ(ReadTextRows(d), (TextRows{{"1", "2", "3"}, {"4", "5", ""}}));
    // Reading the rows left the cursor at the end, so this edits the last record and its "4"
    // becomes "7". The record is written with three values because Field3 exists, hence the comma
    // at its end.
    d.Edit();
    d.FieldByName("A")->SetAsString("7");
    d.Post();
    d.Close();
    EXPECT_EQ(t.Read("x.csv"), "A,B\n1,2,3\n7,5,\n");
  }
  TSDFDataset d(nullptr);
  d.SetFileName(t / "x.csv");
  d.SetFirstLineAsSchema(true);
  d.Open();
  // Drops what goes beyond the two header columns: the "3" of the first record and the empty third
  // value of the second.
  d.RemoveExtraColumns();
  d.Close();
  EXPECT_EQ(t.Read("x.csv"), "A,B\n1,2\n7,5\n");
}

TEST(SDFDataset, RemoveBlankRecords) {
  TempFolder t;
  t.Write("b.csv", "a,b\n\n , \nc,\n,\n");
  TSDFDataset d(nullptr);
  d.SetFileName(t / "b.csv");
  d.Open();
  EXPECT_EQ(d.RecordCount(), 5);
  // A record is blank when all its values are empty or just spaces. That removes the empty line, "
  // , " and ","; "c," stays because one of its values is filled.
  d.RemoveBlankRecords();
  EXPECT_EQ(ReadTextRows(d), (TextRows{{"a", "b"}, {"c", ""}}));
  d.Close();
  EXPECT_EQ(t.Read("b.csv"), "a,b\nc,\n");
}

TEST(SDFDataset, MissingFilesAndReadOnly) {
  TempFolder t;
  {
    TSDFDataset d(nullptr);
    d.SetFileName(t / "new.csv");
    d.SetFileMustExist(true);
    EXPECT_EQ(ErrorText([&] { d.Open(); }), "EDatabaseError: File " + (t / "new.csv") + " not found");
    EXPECT_FALSE(d.Active());
    d.SetFileMustExist(false);
    // The schema supplies the fields, since a missing file has no line to take them from. Open
    // does not create the file; Close does, even with no records.
    d.Schema()->SetText("A=5\nB=5\n");
    d.Open();
    EXPECT_TRUE(d.IsEmpty());
    EXPECT_FALSE(t.Exists("new.csv"));
    d.Close();
    EXPECT_TRUE(t.Exists("new.csv"));
    EXPECT_EQ(t.Read("new.csv"), "");
  }
  t.Write("r.csv", "x,y\n");
  TSDFDataset d(nullptr);
  d.SetFileName(t / "r.csv");
  d.SetReadOnly(true);
  d.Open();
  EXPECT_EQ(ErrorText([&] { d.Edit(); }), "EDatabaseError: Cannot modify a read-only dataset");
  EXPECT_EQ(ErrorText([&] { d.Append(); }), "EDatabaseError: Cannot modify a read-only dataset");
  EXPECT_EQ(ErrorText([&] { d.RemoveBlankRecords(); }), "EDatabaseError: Cannot modify a read-only dataset");
  // Unlike the calls before it, this raises no error on the read-only data set; the file has no
  // extra column to remove.
  d.RemoveExtraColumns();
  d.Close();
  EXPECT_EQ(t.Read("r.csv"), "x,y\n");
}

TEST(SDFDataset, ParserEdges) {
  struct Case {
    std::string text;
    TextRows rows;
  } cases[] = {
      {"", {}},
      {"a", {{"a"}}},
      {"a,b\r\nc,d\r\n", {{"a", "b"}, {"c", "d"}}},
      {"a\rb", {{"a"}, {"b"}}},
      {",\n", {{"", ""}}},
      {"a,", {{"a", ""}}},
      {"\n\n", {{""}, {""}}},
      {"\"\"", {{""}}},
      {"\"\"\"\"", {{"\""}}},
      {"a\"b,c\"", {{"a\"b", "c\""}}},  // a quote inside an unquoted value is kept
      {"\"a\r\nb\"", {{"a\r\nb"}}},
      {"\"a\rb\"\r\"c\nd\"\n", {{"a\rb"}, {"c\nd"}}},
      {"\"x,\"\"y\"\"\n\",\"\",z", {{"x,\"y\"\n", "", "z"}}},
  };
  // A final line break ends the last row without starting another, so "\n\n" is two rows of one
  // empty value, and an empty text has no rows. CR, LF and CR LF each end a row outside quotes and
  // belong to the value inside them.
  for (const Case& c : cases) EXPECT_EQ(ParseDelimitedText(c.text, ',', "t"), c.rows) << c.text;
  // In the second text the doubled quote stands for a quote character, so the value is never
  // closed. In the fourth a single blank after the closing quote is enough to be refused.
  for (const std::string bad : {"\"unterminated", "\"a\"\"", "\"a\"x,b", "a\n\"b\" ", "\"a\nb"})
    EXPECT_THROW(ParseDelimitedText(bad, ',', "t"), EDatabaseError) << bad;
  // The lengths are given because a string built from a plain literal would stop at the NUL. It is
  // refused both outside and inside quotes.
  EXPECT_THROW(ParseDelimitedText(std::string("x\0", 2), ',', "t"), EDatabaseError);
  EXPECT_THROW(ParseDelimitedText(std::string("\"x\0\"", 4), ',', "t"), EDatabaseError);
  // Only values holding the delimiter, a quote, CR or LF are quoted, and a quote inside is
  // doubled. With ';' as the delimiter a comma is ordinary text.
  EXPECT_EQ(FormatDelimitedLine({"a", "b,c", "d\"e", "", "f\ng", "h\ri"}, ','),
            "a,\"b,c\",\"d\"\"e\",,\"f\ng\",\"h\ri\"");
  EXPECT_EQ(FormatDelimitedLine({"a;b", "c,d"}, ';'), "\"a;b\";c,d");
  // A lone empty value is written as a pair of quotes, not as an empty line. With two empty values
  // the delimiter already shows the row.
  EXPECT_EQ(FormatDelimitedLine({""}, ','), "\"\"");
  EXPECT_EQ(FormatDelimitedLine({"", ""}, ','), ",");
  TSDFDataset d(nullptr);
  // These characters already have a meaning to the parser or are refused by it, so none can also
  // separate values.
  for (char c : {'"', '\r', '\n', '\0'})
    EXPECT_EQ(ErrorText([&] { d.SetDelimiter(c); }),
              "EDatabaseError: A quote, a line break or NUL cannot be the delimiter");
  d.SetDelimiter('\t');
  EXPECT_EQ(d.Delimiter(), '\t');
}

}  // namespace
}  // namespace vantrel
