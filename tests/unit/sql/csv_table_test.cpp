// The table file format: reading, writing and the round trip.
#include "sql/csv_table.h"

#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cerrno>
#include <filesystem>
#include <random>
#include <string>
#include <vector>

#include "../rtl/temp_folder.h"
#include "rtl/atomic_file.h"
#include "rtl/exceptions.h"
#include "sql/record_set.h"

namespace vantrel::sql {
namespace {

using Cells = std::vector<std::string>;

// Checks the table format from single cells up to whole files: fixed cases pin how text splits
// into cells and how a cell is quoted, then seeded random tables must survive saving and loading.
// The last tests make a save fail, through a write hook or folder permissions, and look at what is
// left on disk. Rows flattens a record set for these comparisons and keeps each record's own
// length, so an empty record differs from one holding an empty cell.
std::vector<Cells> Rows(TruqRecordSet& s) {
  std::vector<Cells> out;
  for (int i = 0; i < s.GetRecordCount(); ++i) {
    Cells c;
    TruqRecord* r = s.GetRecord(i);
    for (int k = 0; k < r->GetFieldCount(); ++k) c.push_back(r->GetField(k).Value);
    out.push_back(c);
  }
  return out;
}

// Backslash escapes count only inside double quotes, and there \n stands for CR while \l stands
// for LF: "it's\nfine" reads as it's, CR, fine, but 'x\ny' keeps its backslash. Column names keep
// their quotes. A final line end adds no record, while an empty line between others gives a record
// without cells.
TEST(CsvTable, ReadingLines) {
  struct Case {
    std::string bytes;
    Cells columns;
    std::vector<Cells> rows;
  } cases[] = {
      {"a;b\n1;2\n", {"a", "b"}, {{"1", "2"}}},
      {"a;b\r1;2\r\n3;4", {"a", "b"}, {{"1", "2"}, {"3", "4"}}},
      {"a\nx;'y;z';w", {"a"}, {{"x", "y;z", "w"}}},
      {"a\n`q;r`;\"s\"", {"a"}, {{"q;r", "s"}}},
      {"a\n1;;3\n1;2;", {"a"}, {{"1", "", "3"}, {"1", "2", ""}}},
      {"a\n\nb", {"a"}, {{}, {"b"}}},
      {"a\na/;b", {"a"}, {{"a/;b"}}},
      {"'a';b\n1", {"'a'", "b"}, {{"1"}}},
      {"a\n\"it's\\nfine\";x", {"a"}, {{"it's\rfine", "x"}}},
      {"a\n\"a\\\"b;c\";d", {"a"}, {{"a\"b;c", "d"}}},
      {"a\na\\lb;C:\\temp", {"a"}, {{"a\\lb", "C:\\temp"}}},
      {"a\n\"x\\qy\"", {"a"}, {{"x\\qy"}}},
      // A lone backslash shows the item was not written by this engine
      // (which doubles every backslash): all of its characters are kept.
      {"a\n\"it's C:\\data\\0001\"", {"a"}, {{"it's C:\\data\\0001"}}},
      {"a\n\"x\\ty\\\"", {"a"}, {{"x\\ty\\"}}},
      {"a\n'x\\ny'", {"a"}, {{"x\\ny"}}},
      {"a\n\"\"", {"a"}, {{""}}},
      {"a\n'", {"a"}, {{"'"}}},
      {"\n", {}, {}},
  };
  for (const Case& c : cases) {
    TruqRecordSet s;
    s.LoadFromText(c.bytes);
    EXPECT_EQ(s.FieldNames, c.columns) << c.bytes;
    EXPECT_EQ(Rows(s), c.rows) << c.bytes;
  }
  // A record is as wide as its own line, not as the header: the empty second line gives one record
  // with no fields, so even index 0 throws although two columns exist.
  TruqRecordSet s;
  s.LoadFromText("a;b\n\n");
  ASSERT_EQ(s.GetRecordCount(), 1);
  try {
    s.GetRecord(0)->GetField(0);
    ADD_FAILURE();
  } catch (const Exception& e) {
    EXPECT_EQ(e.Message(), "fieldcount:0");
  }
}

// The explicit length 5 keeps the NUL inside the cell. That cell is written as a, \0, \n for the
// CR, \t, b, all in double quotes; an LF becomes \l instead.
TEST(CsvTable, WritingCells) {
  struct Case {
    std::string cell;
    std::string written;
  } cases[] = {
      {"plain text", "plain text"},
      {"a;b", "\"a;b\""},
      {"it's", "\"it's\""},
      {"say \"hi\"; bye", "\"say \\\"hi\\\"; bye\""},
      {"x/", "\"x\\/\""},
      {"C:\\temp", "\"C:\\\\temp\""},
      {"line1\nline2", "\"line1\\lline2\""},
      {"`q`", "\"`q`\""},
      {std::string("a\0\r\tb", 5), "\"a\\0\\n\\tb\""},
      {"01/02/2024", "\"01\\/02\\/2024\""},
  };
  for (const Case& c : cases) {
    std::string out;
    AppendCsvCell(c.cell, out);
    EXPECT_EQ(out, c.written) << c.cell;
    // Reads back unchanged, alone and beside other cells.
    for (const std::string& line : {out, "x;" + out + ";y"}) {
      Cells cells;
      SplitCsvRow(line, cells);
      ASSERT_FALSE(cells.empty());
      // Between two neighbours the cell must come back as the middle one of exactly three. If a
      // semicolon inside it were taken as a separator there would be more, and "<split>" makes the
      // comparison fail.
      const std::string& got = line == out ? cells[0] : cells.size() == 3 ? cells[1] : std::string("<split>");
      EXPECT_EQ(got, c.cell) << line;
    }
  }
  // A lone empty cell needs the quotes, because an empty line reads back as a record with no
  // cells. With two empty cells the separator already shows them.
  EXPECT_EQ(JoinCsvRow({""}), "\"\"");
  EXPECT_EQ(JoinCsvRow({"", ""}), ";");
  EXPECT_EQ(JoinCsvRow({}), "");
}

TEST(CsvTable, FileRoundTripKeepsBytes) {
  vantrel::testing::TempFolder dir;
  dir.Write("t.csv", "a;b\n1;2\n");
  TruqRecordSet s;
  ASSERT_TRUE(s.LoadFromFile(dir / "t.csv"));
  EXPECT_FALSE(s.Modified);
  ASSERT_TRUE(s.SaveToFile(dir / "t.csv"));
  EXPECT_EQ(dir.Read("t.csv"), "a;b\n1;2\n");
  // Both loads return false but leave different states: a missing file keeps the two loaded
  // columns, an empty one clears them.
  EXPECT_FALSE(s.LoadFromFile(dir / "missing.csv"));
  EXPECT_EQ(s.GetFieldCount(), 2);  // untouched
  dir.Write("empty.csv", "");
  EXPECT_FALSE(s.LoadFromFile(dir / "empty.csv"));
  EXPECT_EQ(s.GetFieldCount(), 0);
}

// Random tables of awkward cells come back cell for cell.
TEST(CsvTable, PropertyRoundTrip) {
  vantrel::testing::TempFolder dir;
  // The fixed seed gives the same tables on each run, so the round number in a failure message is
  // enough to find its table again.
  std::mt19937 gen(36);
  // Without the length 11 the literal would end at its NUL and the space after it would be lost
  // too. \xE9 alone is not valid UTF-8, so cells must pass through as plain bytes.
  const std::string pool = std::string(";'\"`/\\\r\n\t\0 ", 11) + "abXY\xE9";
  for (int round = 0; round < 10000; ++round) {
    TruqRecordSet s;
    const int cols = 1 + gen() % 5;
    for (int c = 0; c < cols; ++c) s.FieldNames.push_back("c" + std::to_string(c));
    const int rows = gen() % 21;
    for (int r = 0; r < rows; ++r) {
      s.AddRecord();
      for (int c = 0; c < cols; ++c) {
        std::string cell;
        // Length 0 is possible, so one-column tables also exercise the quoted empty cell.
        const int len = gen() % 21;
        for (int k = 0; k < len; ++k) cell += pool[gen() % pool.size()];
        s.FRecords.back()->SetField(c, cell);
      }
    }
    const std::string text = s.SaveToText();
    TruqRecordSet back;
    back.LoadFromText(text);
    ASSERT_EQ(back.FieldNames, s.FieldNames) << round;
    ASSERT_EQ(Rows(back), Rows(s)) << "round " << round << "\n" << text;
    if (round % 1000 == 0) {
      ASSERT_TRUE(s.SaveToFile(dir / "p.csv"));
      TruqRecordSet file;
      ASSERT_TRUE(file.LoadFromFile(dir / "p.csv"));
      ASSERT_EQ(Rows(file), Rows(s));
    }
  }
}

TEST(CsvTable, RandomFilesNeverCrash) {
  vantrel::testing::TempFolder dir;
  std::mt19937 gen(7);
  const std::string pool = std::string(";'\"`/\\\r\n\t\0 ", 11) + "ab";
  for (int i = 0; i < 2000; ++i) {
    std::string bytes;
    const int len = gen() % 300;
    // About a third of the bytes take any value; the rest come from the pool, to hit quotes,
    // escapes and line ends often.
    for (int k = 0; k < len; ++k) bytes += gen() % 3 ? pool[gen() % pool.size()] : static_cast<char>(gen());
    TruqRecordSet s;
    // Writing files is slow on some disks: every tenth input goes through a
    // file, the rest through the same parser from memory.
    if (i % 10 == 0) {
      dir.Write("r.csv", bytes);
      s.LoadFromFile(dir / "r.csv");
    } else {
      s.LoadFromText(bytes);
    }
    // No result is checked; building each row's text just makes sure that whatever was parsed can
    // also be written out.
    for (auto& r : s.FRecords) (void)r->GetRow();
  }
}

ssize_t FailingWrite(int, const void*, std::size_t) {
  // A failed write returns -1 with the reason in errno; the test looks for the text of ENOSPC in
  // the exception.
  errno = ENOSPC;
  return -1;
}

std::vector<std::string> FolderEntries(const std::string& path) {
  std::vector<std::string> names;
  // The iterator skips the dot entries, so a list holding just t.csv proves that no temporary file
  // stayed behind.
  for (const auto& e : std::filesystem::directory_iterator(path)) names.push_back(e.path().filename());
  return names;
}

TEST(CsvTable, SavingIsAllOrNothing) {
  vantrel::testing::TempFolder dir;
  dir.Write("t.csv", "a\nold\n");
  // Set before the saves so that the check after the successful one can show that the file's mode
  // is kept.
  ASSERT_EQ(::chmod((dir / "t.csv").c_str(), 0640), 0);
  TruqRecordSet s;
  ASSERT_TRUE(s.LoadFromFile(dir / "t.csv"));
  s.GetRecord(0)->SetField(0, "new");

  SetAtomicWriteHook(&FailingWrite);
  try {
    s.SaveToFile(dir / "t.csv");
    ADD_FAILURE() << "the failing write was not reported";
  } catch (const EInOutError& e) {
    EXPECT_NE(e.Message().find("No space left on device"), std::string::npos) << e.Message();
  }
  // The hook must be cleared before the second save, which has to reach the disk. That save uses
  // the same record set, so the edit must have outlived the failure.
  SetAtomicWriteHook(nullptr);
  EXPECT_EQ(dir.Read("t.csv"), "a\nold\n");
  EXPECT_EQ(FolderEntries(dir.Path()), (std::vector<std::string>{"t.csv"}));

  ASSERT_TRUE(s.SaveToFile(dir / "t.csv"));
  EXPECT_EQ(dir.Read("t.csv"), "a\nnew\n");
  struct stat st {};
  ASSERT_EQ(::stat((dir / "t.csv").c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0640u);
  EXPECT_EQ(FolderEntries(dir.Path()), (std::vector<std::string>{"t.csv"}));

  // A missing folder is the platform's error, and nothing is left behind.
  EXPECT_THROW(s.SaveToFile(dir / "no/t.csv"), EInOutError);
}

// In a folder its user may not write, a file the user may write is
// rewritten in place and one the user may not write is refused and keeps
// its text; neither leaves anything beside it.  The save runs in a child
// that becomes the user nobody.
TEST(CsvTable, ReadOnlyFolderRewritesOnlyAWritableFile) {
  struct Case {
    mode_t mode;
    int want_status;
    const char* want_text;
  } cases[] = {{0666, 0, "a\nnew\n"}, {0444, 2, "a\nold\n"}};
  for (const Case& c : cases) {
    vantrel::testing::TempFolder dir;
    dir.Write("t.csv", "a\nold\n");
    ASSERT_EQ(::chmod((dir / "t.csv").c_str(), c.mode), 0);
    // Comes after the file is in place. Without write permission on the folder, no new file can be
    // created beside t.csv and renamed over it.
    ASSERT_EQ(::chmod(dir.Path().c_str(), 0555), 0);
    // The outcome leaves the child as a number, since a test failure recorded there would not
    // reach the parent; text and folder are checked by the parent afterwards.
    const int status = vantrel::testing::ExitStatusAsNobody([&] {
      TruqRecordSet s;
      if (!s.LoadFromFile(dir / "t.csv")) return 4;
      s.GetRecord(0)->SetField(0, "new");
      try {
        s.SaveToFile(dir / "t.csv");
      } catch (const EInOutError&) {
        return 2;
      }
      return 0;
    });
    ::chmod(dir.Path().c_str(), 0755);
    EXPECT_EQ(status, c.want_status) << std::oct << c.mode
                                     << " (0: saved, 2: refused, 3: could not become nobody, 4: not read)";
    EXPECT_EQ(dir.Read("t.csv"), c.want_text) << std::oct << c.mode;
    EXPECT_EQ(FolderEntries(dir.Path()), (std::vector<std::string>{"t.csv"}));
  }
}

}  // namespace
}  // namespace vantrel::sql
