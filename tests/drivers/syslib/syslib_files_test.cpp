// The system library through kq2 itself: for each case a folder made with
// mkdtemp receives the fixtures, kq2 runs there with the script by its
// absolute path, its standard output and exit status are compared, and the
// files it left are read back (with cmp, od and stat where an outside tool
// can judge them) before the folder is removed.  The console line editor is
// driven through a pseudo-terminal.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <optional>
#include <regex>
#include <string>
#include <thread>
#include <vector>

#include "../kq2_child.h"

namespace vantrel {
namespace {

using testing::CaseFolder;
using testing::Kq2Child;
using testing::Kq2Result;
using testing::RunKq2;
using testing::ToolOutput;

// $DIR in EXPECTED stands for the case folder.
std::string WithFolder(std::string expected, const CaseFolder& dir) {
  // Replaces the mark wherever it occurs, so one expected text may name the folder more than once.
  const std::string mark = "$DIR";
  // Each pass searches again from the start and replaces one mark. The loop ends because a folder
  // path holds no "$DIR" itself; a path that did would put the mark back on every pass.
  for (std::size_t at; (at = expected.find(mark)) != std::string::npos;)
    expected.replace(at, mark.size(), dir.Path().string());
  return expected;
}

// The column of an error line is the call node's choice (the routine's or
// its first argument's): only the message and the line are compared.
std::string WithoutColumns(const std::string& text) {
  static const std::regex column(", column [0-9]+ in file");
  // An expected text already written with "column *" has no digits to match and passes through
  // unchanged, so the same function can be applied to both sides of a comparison.
  return std::regex_replace(text, column, ", column * in file");
}

// Builds n bytes by calling byteAt with each index from 0 to n - 1. The result is cut down to a
// char, so a generator should stay within 0..255 if its values are to be told apart.
std::string Bytes(std::size_t n, auto byteAt) {
  std::string s(n, '\0');
  for (std::size_t i = 0; i < n; ++i) s[i] = static_cast<char>(byteAt(i));
  return s;
}

// A file put into the case folder before the script runs. The bytes are a std::string because they
// may hold a NUL: z.bin is built as std::string("ab\0", 3), where a bare literal would stop after
// "ab".
struct TFile {
  const char* Name;
  std::string Bytes;
};
struct TLeft {
  const char* Name;
  std::optional<std::string> Bytes;  // nullopt: the file must not exist
};

// One row of the table below: what goes into the folder, what is run there, and what must come
// out. A row with a new name is a new test; no other code has to change.
struct TFileCase {
  // Also becomes the end of the gtest test name, so it must be unique in the table and use only
  // letters, digits and underscores.
  const char* Name;
  std::vector<TFile> Fixtures;
  const char* Script;
  const char* Out;  // $DIR for the case folder
  // The rows expect 1 where a runtime error ends the script and 0 otherwise. An error caught by
  // the script's own try, as in EraseOfAnOpenFileIsRefused, still gives 0.
  int Status;
  // Only the names listed are looked at; other files the script leaves go unnoticed. With an empty
  // list the case rests on the output and the status alone.
  std::vector<TLeft> Left;
};

// gtest finds this by argument-dependent lookup, so it has to stay in the namespace of the type.
// Without it a failing case would be reported as a dump of the struct's raw bytes.
void PrintTo(const TFileCase& c, std::ostream* os) { *os << c.Name; }

// Holds no state of its own: each case makes its folder inside the test body, so the cases share
// nothing and can run in any order.
class SyslibFiles : public ::testing::TestWithParam<TFileCase> {};

TEST_P(SyslibFiles, Case) {
  const TFileCase& t = GetParam();
  CaseFolder dir;
  // Fixtures must be in place before the run, since scripts open them by bare name relative to the
  // folder.
  for (const TFile& f : t.Fixtures) dir.Write(f.Name, f.Bytes);
  const Kq2Result r = RunKq2(dir, t.Script);
  // Both sides go through WithoutColumns, so the real column becomes the same "*" that the table
  // holds. The folder is filled in first, as its path follows the column in an error line.
  EXPECT_EQ(WithoutColumns(r.Out), WithoutColumns(WithFolder(t.Out, dir)));
  EXPECT_EQ(r.Status, t.Status);
  // The checks on output and status are non-fatal, so the files are still examined after a
  // mismatch there and one run shows the whole picture.
  for (const TLeft& l : t.Left) {
    // Nothing to read for a file that must be absent, hence the jump to the next entry.
    if (!l.Bytes) {
      EXPECT_FALSE(dir.Exists(l.Name)) << l.Name;
      continue;
    }
    // Fatal, because the reads below need the file. It ends the test body, so later entries of the
    // list are not checked once one file is missing.
    ASSERT_TRUE(dir.Exists(l.Name)) << l.Name;
    EXPECT_EQ(dir.Read(l.Name), *l.Bytes) << l.Name;
    // The same judged by cmp against a copy of the expected bytes.
    dir.Write("expected.cmp", *l.Bytes);
    // cmp prints nothing and exits with 0 when the files agree, so the output is exactly "same".
    // When they differ, the echo is skipped and cmp's own message shows where. The paths go into
    // the command unquoted and so must not contain spaces.
    EXPECT_EQ(ToolOutput("cmp " + (dir / l.Name).string() + " " + (dir / "expected.cmp").string() + " && echo same"),
              "same\n")
        << l.Name;
  }
}

// One full read of 65535 bytes leaves 4465 for the second. The period of 251 shares no factor with
// power-of-two block sizes, so a block that is repeated or shifted shows up in the values. These
// strings must stay above kFileCases: globals in one source file are initialised from top to
// bottom, and the table copies them.
const std::string k70000 = Bytes(70000, [](std::size_t i) { return i % 251; });
// Exactly as long as one read and the largest count a Word can hold. A full read leaves the end
// unreported (65535 False), and only the following empty read reports it (0 True).
const std::string k65535 = Bytes(65535, [](std::size_t i) { return i % 253; });
// Starts with 'A', the first character the case reads. The position is then already 100, not 1,
// because it counts what has been fetched into the buffer; the other 99 bytes come with the next
// read.
const std::string k100 = Bytes(100, [](std::size_t i) { return 'A' + i % 26; });
// 'x' sits at index 32768 and the newline at 32769, both beyond the first 32768 bytes. The search
// has to carry on past them, and the count of 32770 includes the terminator.
const std::string k32768x = std::string(32768, 'a') + "x\n";

// The rows are independent of each other. Where a script sets a variable before a call (n := 9, v
// := 77), the point is to show that the call really writes its result, even when that result is 0.
const TFileCase kFileCases[] = {
    {"UntypedWriteSizeTruncate",
     {},
     "var f: File; buf: array[0..3] of Byte; n: Longint;\n"
     "begin\n"
     "  buf[0] := 65; buf[1] := 66; buf[2] := 67; buf[3] := 68;\n"
     "  AssignFile(f, 'b.bin');\n"
     "  Rewrite(f, 1);\n"
     "  BlockWrite(f, buf, 4, n);\n"
     "  WriteLn(n, ' ', FileSize(f), ' ', FilePos(f));\n"
     "  SeekFile(f, 2);\n"
     "  Truncate(f);\n"
     "  CloseFile(f);\n"
     "end.\n",
     "4 4 4\n",
     0,
     {{"b.bin", "AB"}}},
    {"UntypedRecordsOfFourBytes",
     {},
     "var f: File; buf8: array[0..7] of Byte; n: Longint; i: Integer;\n"
     "begin\n"
     "  for i := 0 to 7 do buf8[i] := 48 + i;\n"
     "  AssignFile(f, 'r.bin');\n"
     "  Rewrite(f, 4);\n"
     "  BlockWrite(f, buf8, 2, n);\n"
     "  WriteLn(n, ' ', FileSize(f));\n"
     "  CloseFile(f);\n"
     "end.\n",
     "2 2\n",
     0,
     {{"r.bin", "01234567"}}},
    {"UntypedReadIntoStringReopenAndCloseTwice",
     {{"b.bin", "wxyz"}},
     "var f: File; s: String; n: Longint;\n"
     "begin\n"
     "  s := 'ab';\n"
     "  AssignFile(f, 'b.bin');\n"
     "  Reset(f, 1);\n"
     "  BlockRead(f, s, 10, n);\n"
     "  WriteLn(n, ' ', Length(s), ' ', Copy(s, 1, 4), ' ', EndOfFile(f));\n"
     "  CloseFile(f);\n"
     "  Reset(f, 1);\n"
     "  s := '';\n"
     "  BlockRead(f, s, 2, n);\n"
     "  WriteLn(n, ' ', s, ' ', EndOfFile(f));\n"
     "  CloseFile(f);\n"
     "  CloseFile(f);\n"
     "  WriteLn('not here');\n"
     "end.\n",
     "4 10 wxyz True\n2 wx False\nRuntime error: \"File not open\" at line 14, column * in file \"$DIR/case.p\"\n",
     1,
     {{"b.bin", "wxyz"}}},
    {"UntypedRenameAndEraseOfAMissingFile",
     {{"b.bin", "data"}},
     "var f, g: File;\n"
     "begin\n"
     "  AssignFile(f, 'b.bin');\n"
     "  RenameFile(f, 'c.bin');\n"
     "  AssignFile(g, 'missing.bin');\n"
     "  EraseFile(g);\n"
     "end.\n",
     "Runtime error: \"File not found\" at line 6, column * in file \"$DIR/case.p\"\n",
     1,
     {{"c.bin", "data"}, {"b.bin", std::nullopt}}},
    {"QuietResetLeavesTheCodeForIOResultOrTheNextRaisingRoutine",
     {},
     "var f: File; buf: array[0..3] of Byte; n: Longint; sz: Int64;\n"
     "begin\n"
     "  AssignFile(f, 'none.bin');\n"
     "  Reset(f, 1);\n"
     "  WriteLn(IOResult, ' ', IOResult);\n"
     "  Reset(f, 1);\n"
     "  buf[0] := 7;\n"
     "  BlockRead(f, buf, 4, n);\n"
     "  WriteLn(buf[0]);\n"
     "  sz := FileSize(f);\n"
     "  WriteLn('not here');\n"
     "end.\n",
     "2 0\n7\nRuntime error: \"File not found\" at line 10, column * in file \"$DIR/case.p\"\n",
     1,
     {{"none.bin", std::nullopt}}},
    {"TextWriteThenRead",
     {},
     "var t: TextFile;\n"
     "begin\n"
     "  AssignText(t, 'a.txt');\n"
     "  Rewrite(t);\n"
     "  WriteLnText(t, 'x');\n"
     "  WriteText(t, 'y');\n"
     "  CloseText(t);\n"
     "  Reset(t);\n"
     "  WriteLn(ReadLnText(t));\n"
     "  WriteLn(EndOfText(t));\n"
     "  WriteLn(ReadLnText(t));\n"
     "  WriteLn(EndOfText(t));\n"
     "  CloseText(t);\n"
     "end.\n",
     "x\nFalse\ny\nTrue\n",
     0,
     {{"a.txt", "x\ny"}}},
    {"TextAppend",
     {{"a.txt", "x\ny"}},
     "var t: TextFile;\n"
     "begin\n"
     "  AssignText(t, 'a.txt');\n"
     "  Append(t);\n"
     "  WriteLnText(t, 'z');\n"
     "  CloseText(t);\n"
     "end.\n",
     "",
     0,
     {{"a.txt", "x\nyz\n"}}},
    {"SeekEOFWritesItsResult",
     {{"s1.txt", "x\n  \n"}, {"s2.txt", "x\ny"}},
     "var t, u: TextFile; v: Int64; s: String;\n"
     "begin\n"
     "  AssignText(t, 's1.txt'); Reset(t); s := ReadLnText(t);\n"
     "  v := 77; v := SeekEOF(t); WriteLn(v);\n"
     "  AssignText(u, 's2.txt'); Reset(u); s := ReadLnText(u);\n"
     "  v := 77; v := SeekEOF(u); WriteLn(v);\n"
     "  WriteLn(ReadLnText(u));\n"
     "end.\n",
     "-1\n0\ny\n",
     0,
     {}},
    {"TextWrongDirectionAndNeverOpened",
     {},
     "var t, r: TextFile; s: String; b: Boolean;\n"
     "begin\n"
     "  AssignText(t, 'w.txt'); Rewrite(t);\n"
     "  s := ReadLnText(t); WriteLn(IOResult);\n"
     "  CloseText(t);\n"
     "  Reset(t); WriteText(t, 'q'); WriteLn(IOResult);\n"
     "  CloseText(t);\n"
     "  AssignText(r, 'w.txt');\n"
     "  b := EndOfText(r);\n"
     "end.\n",
     "104\n105\nRuntime error: \"File not open\" at line 9, column * in file \"$DIR/case.p\"\n",
     1,
     {{"w.txt", ""}}},
    {"TextFlushRenameErase",
     {},
     "var t, r: TextFile; s: String;\n"
     "begin\n"
     "  AssignText(t, 'a.txt'); Rewrite(t); WriteText(t, 'abc'); FlushText(t);\n"
     "  AssignText(r, 'a.txt'); Reset(r); s := ReadLnText(r); WriteLn(s); CloseText(r);\n"
     "  CloseText(t);\n"
     "  RenameText(t, 'n.txt');\n"
     "  AssignText(r, 'n.txt'); Reset(r); s := ReadLnText(r); WriteLn(s); CloseText(r);\n"
     "  EraseText(t);\n"
     "  WriteLn(IOResult);\n"
     "end.\n",
     "abc\nabc\n0\n",
     0,
     {{"a.txt", std::nullopt}, {"n.txt", std::nullopt}}},
    // An open file is not erased: what it holds, and what is written to it
    // afterwards, stays; the quiet routine leaves "Access denied" for
    // IOResult (5), the raising one raises it.
    {"EraseOfAnOpenFileIsRefused",
     {},
     "var t: TextFile; f: File; b: array[0..3] of Byte; n: Longint;\n"
     "begin\n"
     "  AssignText(t, 'log.txt'); Rewrite(t); WriteLnText(t, 'important');\n"
     "  EraseText(t);\n"
     "  WriteLn(IOResult);\n"
     "  WriteLnText(t, 'more'); CloseText(t);\n"
     "  EraseText(t);\n"
     "  WriteLn(IOResult);\n"
     "  AssignFile(f, 'data.bin'); Rewrite(f, 1); b[0] := 65; b[1] := 66; b[2] := 67; b[3] := 68;\n"
     "  BlockWrite(f, b, 4, n);\n"
     "  try\n"
     "    EraseFile(f);\n"
     "  except\n"
     "    WriteLn(Exception.ClassName, ' ', Exception.Message);\n"
     "  end;\n"
     "  CloseFile(f);\n"
     "end.\n",
     "5\n0\nEInOutError Access denied\n",
     0,
     {{"log.txt", std::nullopt}, {"data.bin", "ABCD"}}},
    {"ReaderBlocksAcrossTheBuffer",
     {{"big.bin", k70000}},
     "var bf: BFile; buf: array[0..65534] of Byte; n: Word;\n"
     "begin\n"
     "  AssignBFile(bf, 'big.bin'); ResetBFile(bf);\n"
     "  ReadBFile(bf, buf, 65535, n); WriteLn(n, ' ', EndOfBFile(bf), ' ', buf[0], ' ', buf[65534]);\n"
     "  ReadBFile(bf, buf, 65535, n); WriteLn(n, ' ', EndOfBFile(bf), ' ', buf[0], ' ', buf[4464]);\n"
     "  ReadBFile(bf, buf, 65535, n); WriteLn(n, ' ', EndOfBFile(bf));\n"
     "  CloseBFile(bf);\n"
     "end.\n",
     // 65534 mod 251 = 23; 65535 mod 251 = 24; 69999 mod 251 = 221
     "65535 False 0 23\n4465 True 24 221\n0 True\n",
     0,
     {}},
    {"ReaderExactlyOneRead",
     {{"f.bin", k65535}},
     "var bf: BFile; buf: array[0..65534] of Byte; n: Word;\n"
     "begin\n"
     "  AssignBFile(bf, 'f.bin'); ResetBFile(bf);\n"
     "  ReadBFile(bf, buf, 65535, n); WriteLn(n, ' ', EndOfBFile(bf));\n"
     "  ReadBFile(bf, buf, 65535, n); WriteLn(n, ' ', EndOfBFile(bf));\n"
     "end.\n",
     "65535 False\n0 True\n",
     0,
     {}},
    {"ReaderEmptyFile",
     {{"e.bin", ""}},
     "var bf: BFile; buf: array[0..15] of Byte; n: Word;\n"
     "begin\n"
     "  AssignBFile(bf, 'e.bin'); ResetBFile(bf);\n"
     "  n := 9; ReadBFile(bf, buf, 16, n); WriteLn(n, ' ', EndOfBFile(bf));\n"
     "end.\n",
     "0 True\n",
     0,
     {}},
    {"ReaderCharPositionAndEnd",
     {{"c.bin", k100}},
     "var bf: BFile; buf: array[0..127] of Byte; n: Word; c: Char;\n"
     "begin\n"
     "  AssignBFile(bf, 'c.bin'); ResetBFile(bf);\n"
     "  c := ReadBFileChar(bf);\n"
     "  WriteLn(c, ' ', GetBFilePos(bf), ' ', GetBFileSize(bf), ' ', bf.bufSiz, ' ', bf.bufPtr);\n"
     "  ReadBFile(bf, buf, 128, n); WriteLn(n);\n"
     "  WriteLn(Ord(ReadBFileChar(bf)), ' ', Ord(PeekBFileChar(bf)), ' ', EndOfBFile(bf));\n"
     "end.\n",
     "A 100 100 100 1\n99\n0 0 True\n",
     0,
     {}},
    {"ReaderToCharAndText",
     {{"l.bin", "ab\ncd"}, {"z.bin", std::string("ab\0", 3)}},
     "var bf, bz: BFile; buf: array[0..15] of Char; n: Word; found: Boolean;\n"
     "function Got: String;\n"
     "var i: Integer;\n"
     "begin\n"
     "  Result := '';\n"
     "  for i := 0 to n - 1 do Result := Result + buf[i];\n"
     "  Result := StrToHex(Result);\n"
     "end;\n"
     "begin\n"
     "  AssignBFile(bf, 'l.bin'); ResetBFile(bf);\n"
     "  found := ReadBFileToChar(bf, buf, 16, #10, n); WriteLn(Got, ' ', n, ' ', found);\n"
     "  found := ReadBFileToChar(bf, buf, 16, #10, n); WriteLn(Got, ' ', n, ' ', found);\n"
     "  AssignBFile(bz, 'z.bin'); ResetBFile(bz);\n"
     "  found := ReadBFileText(bz, buf, 2, n); WriteLn(Got, ' ', n, ' ', found);\n"
     "  found := ReadBFileText(bz, buf, 2, n); WriteLn(Got, ' ', n, ' ', found);\n"
     "end.\n",
     "61620A 3 True\n6364 2 False\n6162 2 True\n00 1 True\n",
     0,
     {}},
    {"ReaderTerminatorInTheSecondBlock",
     {{"x.bin", k32768x}},
     "var bf: BFile; buf: array[0..65534] of Char; n: Word; found: Boolean;\n"
     "begin\n"
     "  AssignBFile(bf, 'x.bin'); ResetBFile(bf);\n"
     "  found := ReadBFileToChar(bf, buf, 65535, #10, n);\n"
     "  WriteLn(n, ' ', found, ' ', buf[0], ' ', buf[32767], ' ', buf[32768], ' ', Ord(buf[32769]));\n"
     "end.\n",
     "32770 True a a x 10\n",
     0,
     {}},
    {"ReaderMissingFileAndNeverOpened",
     {},
     "var bf, bn: BFile; buf: array[0..15] of Byte; n: Word;\n"
     "begin\n"
     "  AssignBFile(bf, 'none.bin'); ResetBFile(bf);\n"
     "  WriteLn(BFileIOResult, ' ', BFileIOResult, ' ', IOResult);\n"
     "  n := 9; ReadBFile(bf, buf, 16, n); WriteLn(n, ' ', EndOfBFile(bf));\n"
     "  AssignBFile(bn, 'none.bin');\n"
     "  n := 9; ReadBFile(bn, buf, 16, n);\n"
     "  WriteLn(n, ' ', Ord(ReadBFileChar(bn)), ' ', EndOfBFile(bn));\n"
     "end.\n",
     "2 2 0\n0 True\n0 0 True\n",
     0,
     {}},
    {"ReaderCloseThenResetStartsAgain",
     {{"abc.bin", "abc"}},
     "var bf: BFile;\n"
     "begin\n"
     "  AssignBFile(bf, 'abc.bin'); ResetBFile(bf);\n"
     "  Write(ReadBFileChar(bf), ReadBFileChar(bf), ' ');\n"
     "  CloseBFile(bf); WriteLn(EndOfBFile(bf));\n"
     "  ResetBFile(bf);\n"
     "  WriteLn(ReadBFileChar(bf));\n"
     "end.\n",
     "ab True\na\n",
     0,
     {}},
    {"WholeFileRoutines",
     {},
     "begin\n"
     "  AppendToFile('log.txt', 'a');\n"
     "  AppendToFile('log.txt', 'b');\n"
     "  AppendToFile('del.txt', 'x');\n"
     "  WriteLn(DeleteFile('del.txt'), ' ', DeleteFile('del.txt'));\n"
     "  AppendToFile('nodir/x.txt', 'c');\n"
     "end.\n",
     "True False\nRuntime error: \"File not found\" at line 6, column * in file \"$DIR/case.p\"\n",
     1,
     {{"log.txt", "a\nb\n"}, {"del.txt", std::nullopt}, {"nodir", std::nullopt}}},
    {"NamesWithANulByteNameNoFile",
     {{"a", "kept"}},
     "var f: File;\n"
     "begin\n"
     "  WriteLn(DeleteFile('a'#0'b'), ' ', SetFileDate('a'#0'x', 5), ' ', SetCurrentDir('.'#0'x'), ' ', LastOSError);\n"
     "  AssignFile(f, 'a'#0'd'); Rewrite(f, 1); WriteLn(IOResult);\n"
     "  AppendToFile('a'#0'c', 'x');\n"
     "end.\n",
     "False False False 2\n3\nRuntime error: \"Invalid filename\" at line 5, column * in file \"$DIR/case.p\"\n",
     1,
     {{"a", "kept"}}},
};

// The generator takes the row's name as the suffix, giving Kq2/SyslibFiles.Case/TextAppend instead
// of a bare index, so a single row can be picked with a filter.
INSTANTIATE_TEST_SUITE_P(Kq2, SyslibFiles, ::testing::ValuesIn(kFileCases),
                         [](const auto& info) { return std::string(info.param.Name); });

// Text written to a file by od, for the byte check the tool gives.
TEST(SyslibFilesTools, TextBytesAsOdShowsThem) {
  CaseFolder dir;
  // One line written with an end of line and one without, so that the dump shows both where a
  // newline is added and where it is not.
  const Kq2Result r = RunKq2(dir,
                             "var t: TextFile;\nbegin\n  AssignText(t, 'a.txt'); Rewrite(t);\n"
                             "  WriteLnText(t, 'x'); WriteText(t, 'y'); CloseText(t);\nend.\n");
  EXPECT_EQ(r.Status, 0);
  // -An drops the offsets and -tx1 prints each byte in hex: 'x' is 78, the line end is a single
  // 0a, and 'y' is 79 with nothing after it.
  EXPECT_EQ(ToolOutput("od -An -tx1 " + (dir / "a.txt").string()), " 78 0a 79\n");
}

// Text still buffered when a script ends must reach the file, both when the script runs to its
// last line and when it stops through Halt. The two runs share a folder but write different files,
// so neither result can hide the other.
TEST(SyslibFilesTools, TextNeverClosedReachesTheDisk) {
  CaseFolder dir;
  const Kq2Result r = RunKq2(dir,
                             "var t: TextFile;\nbegin\n  AssignText(t, 'u.txt'); Rewrite(t);\n"
                             "  WriteLnText(t, 'x');\nend.\n");
  EXPECT_EQ(r.Status, 0);
  EXPECT_EQ(dir.Read("u.txt"), "x\n");
  // Halt skips the host's clean-up, but not the run's files.
  const Kq2Result h = RunKq2(dir,
                             "var t: TextFile;\nbegin\n  AssignText(t, 'h.txt'); Rewrite(t);\n"
                             "  WriteText(t, 'y');\n  Halt(4);\nend.\n");
  // Halt's argument comes back as the exit status, which also proves that the script got as far as
  // Halt.
  EXPECT_EQ(h.Status, 4);
  // The text is written out as it stands, with no line end added.
  EXPECT_EQ(dir.Read("h.txt"), "y");
}

// ---- Dates and the clock --------------------------------------------------------------

TEST(SyslibDatesKq2, SetFileDateTakesLocalUnixSeconds) {
  // Etc/GMT-2 has the POSIX sign and lies two hours east of UTC, so local time is 7200 seconds
  // ahead: 1000007200 there is the same instant as 1000000000 in UTC.
  struct {
    const char* Tz;
    const char* Ts;
  } const zones[] = {{"UTC", "1000000000"}, {"Etc/GMT-2", "1000007200"}};
  // A new folder for each zone, so the second run cannot pass on the date the first one set.
  for (const auto& z : zones) {
    CaseFolder dir;
    dir.Write("log.txt", "a\n");
    Kq2Child::Options opts;
    // The zone is given to the child alone; the test process keeps its own.
    opts.Env = {{"TZ", z.Tz}};
    const Kq2Result r =
        RunKq2(dir, std::string("begin\n  WriteLn(SetFileDate('log.txt', ") + z.Ts + "));\nend.\n", "", opts);
    EXPECT_EQ(r.Out, "True\n") << z.Tz;
    // %Y prints seconds since the epoch whatever the zone, so both rows must give the same number.
    EXPECT_EQ(ToolOutput("stat -c %Y " + (dir / "log.txt").string()), "1000000000\n") << z.Tz;
  }
}

TEST(SyslibDatesKq2, TimeStampCountsOnTheLocalClock) {
  struct {
    const char* Tz;
    // Seconds the local clock is ahead of UTC, added to the real time to get the expected stamp.
    long long Offset;
  } const zones[] = {{"UTC", 0}, {"Etc/GMT-2", 7200}};
  for (const auto& z : zones) {
    CaseFolder dir;
    Kq2Child::Options opts;
    opts.Env = {{"TZ", z.Tz}};
    const Kq2Result r = RunKq2(dir, "begin\n  WriteLn(TimeStamp);\nend.\n", "", opts);
    // Read after the script has finished, so the stamp may lag behind it by the time the process
    // takes to end.
    const long long now = std::atoll(ToolOutput("TZ=UTC date +%s").c_str());
    const long long got = std::atoll(r.Out.c_str());
    // Two seconds allow for that lag and for rounding to whole seconds. A zone offset left out
    // would miss by 7200 and still fail, as would output that is no number, which atoll turns into
    // 0.
    EXPECT_LE(std::llabs(got - (now + z.Offset)), 2) << z.Tz << ": " << r.Out;
  }
}

// ---- Process --------------------------------------------------------------------------

TEST(SyslibProcessKq2, ProcessIdIsTheChildsPid) {
  CaseFolder dir;
  const Kq2Result r = RunKq2(dir, "begin\n  WriteLn(GetProcessID);\nend.\n");
  // r.Pid belongs to the process that was started, so kq2 has to be that process itself; a shell
  // remaining between the two would have a different id.
  EXPECT_EQ(r.Out, std::to_string(r.Pid) + "\n");
}

// ---- Global lock in kq2 ---------------------------------------------------------------------

TEST(SyslibLockKq2, LockFileExistsWhileHeldAndGoesWithTheRun) {
  CaseFolder dir;
  // The script stops in ReadLn after each change of the lock, which holds the state still while
  // the test looks at the disk.
  dir.Write("lock.p",
            "var s: String;\nbegin\n  GLock;\n  WriteLn('locked');\n  s := ReadLn;\n  GUnlock;\n"
            "  WriteLn('unlocked');\n  s := ReadLn;\n  GLock;\n  WriteLn('again');\n  s := ReadLn;\nend.\n");
  // Started as a live child, unlike the other scripts here, because the lock file has to be seen
  // while the script is running.
  Kq2Child child(dir, "lock.p");
  // Named after the child's process id and kept in /tmp, so removing the case folder would not
  // take it away.
  const std::string lockFile = "/tmp/" + std::to_string(child.Pid()) + ".lck";
  // The line is printed after GLock returns, so once it arrives the file must exist. No sleep is
  // needed.
  ASSERT_TRUE(child.ReadUntil("locked\n"));
  // %a gives the mode in octal and %F the kind of file: readable and writable by the owner alone,
  // and with no contents.
  EXPECT_EQ(ToolOutput("stat -c %a:%F " + lockFile), "600:regular empty file\n");
  child.Send("\n");
  ASSERT_TRUE(child.ReadUntil("unlocked\n"));
  // symlink_status does not follow links, so even a dangling link left under this name would count
  // as still there.
  EXPECT_FALSE(testing::fs::exists(testing::fs::symlink_status(lockFile)));
  child.Send("\n");
  ASSERT_TRUE(child.ReadUntil("again\n"));
  EXPECT_TRUE(testing::fs::exists(lockFile));
  // The script ends still holding the lock: the file goes with the run.
  EXPECT_EQ(child.Finish(), 0);
  EXPECT_FALSE(testing::fs::exists(testing::fs::symlink_status(lockFile)));
}

// ---- Console line editor on a terminal -----------------------------------------------------------

struct TKeysCase {
  const char* Name;
  const char* Args;                 // ReadLn's arguments ("" for none)
  // Where one chunk ends matters for Esc: sent alone it is the Esc key, but "\x1b[A" in one piece
  // is an arrow key. In new rows, remember that a C++ hex escape swallows any hex digits after it.
  std::vector<std::string> Chunks;  // sent one after the other, with a pause between
  const char* Out;                  // echo and "[" + result + "]"
};

void PrintTo(const TKeysCase& c, std::ostream* os) { *os << c.Name; }

class SyslibConsole : public ::testing::TestWithParam<TKeysCase> {};

// Types keys at a ReadLn on a pseudo-terminal and compares everything the terminal receives: the
// echo, the bells and the line the script prints afterwards.
TEST_P(SyslibConsole, LineEditor) {
  const TKeysCase& t = GetParam();
  CaseFolder dir;
  // With no arguments the call is written without parentheses, so the defaults are what is tested.
  const std::string call = *t.Args ? std::string("ReadLn(") + t.Args + ")" : std::string("ReadLn");
  dir.Write("keys.p", "var s: String;\nbegin\n  s := " + call + ";\n  WriteLn('[', s, ']');\nend.\n");
  Kq2Child::Options opts;
  opts.Terminal = true;
  // Optional so that the constructor can run inside the try while the child lives on after it.
  std::optional<Kq2Child> child;
  try {
    child.emplace(dir, "keys.p", opts);
  } catch (const std::runtime_error& e) {
    // A machine without pseudo-terminals skips the case instead of failing it. The macro returns
    // from the test, so the child is set whenever the code below runs.
    GTEST_SKIP() << "no pseudo-terminal here: " << e.what();
  }
  // Keys sent before raw mode would be echoed and edited by the terminal driver itself, and the
  // output would no longer be the line editor's.
  ASSERT_TRUE(child->WaitForRawTerminal()) << "the line editor never took the terminal";
  for (const std::string& chunk : t.Chunks) {
    child->Send(chunk);
    std::this_thread::sleep_for(std::chrono::milliseconds(150));  // longer than a lone Esc's wait
  }
  EXPECT_EQ(child->Finish(), 0);
  // Compared only after the child has finished, so the bracketed result line is included.
  EXPECT_EQ(child->Output(), t.Out);
}

// "\a" is the bell and "\b \b" rubs out one character: step back, overwrite with a blank, step
// back. So "ab", a backspace and Enter give "ab\b \b\n[a]\n". With a limit of 3, the 'd' of "abcd"
// rings and is dropped. When Esc or Tab ends the input no newline is echoed, hence "a[a]\n".
const TKeysCase kKeysCases[] = {
    {"MaxchRingsOnTheFourthKey", "3", {"abcd\r"}, "abc\a\n[abc]\n"},
    {"BackspaceOnEmptyRings", "", {"\b\r"}, "\a\n[]\n"},
    {"BackspaceErases", "", {"ab\b\r"}, "ab\b \b\n[a]\n"},
    {"DeleteErasesToo", "", {"ab\x7f\r"}, "ab\b \b\n[a]\n"},
    {"EscapeEndsWithEscExit", "80, True", {"a", "\x1b"}, "a[a]\n"},
    {"EscapeRingsWithout", "", {"a", "\x1b", "\r"}, "a\a\n[a]\n"},
    {"TabEndsWithTabAdvance", "80, False, True", {"a\t"}, "a[a]\n"},
    {"TabIsTextWithout", "", {"a\tb\r"}, "a\tb\n[a\tb]\n"},
    {"ArrowKeysAreIgnored", "", {"a\x1b[Ab\r"}, "ab\n[ab]\n"},
    {"ControlKeysRing", "", {"\x01\r"}, "\a\n[]\n"},
};

INSTANTIATE_TEST_SUITE_P(Kq2, SyslibConsole, ::testing::ValuesIn(kKeysCases),
                         [](const auto& info) { return std::string(info.param.Name); });

}  // namespace
}  // namespace vantrel
