// Streams and string lists on files, through kq2: each case runs its
// script in a fresh folder, and the files it leaves are judged by outside
// tools (xxd, python3, cmp) before the folder is removed.
#include <gtest/gtest.h>

#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <memory>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "../kq2_child.h"

namespace vantrel {
namespace {

using testing::CaseFolder;
using testing::Kq2Result;
using testing::RunKq2;
using testing::TimeScale;
using testing::ToolOutput;

// xxd breaks its plain dump into lines, so tr joins them and a caller can compare the whole file
// with one literal. The path goes to the shell inside single quotes, so a name must not hold one
// itself.
std::string Hex(const CaseFolder& dir, const std::string& name) {
  std::string out = ToolOutput("xxd -p '" + (dir / name).string() + "' | tr -d '\\n'");
  return out;
}

// The script writes one value of each kind, reads them back in the same order, then tries one more
// byte. The file is then decoded twice from outside, so an error made alike in writing and reading
// would still show.
TEST(ClassesFiles, WrittenBytesReadBackByOutsideTools) {
  CaseFolder dir;
  const Kq2Result r = RunKq2(dir, R"(program w; uses streams;
var F: TFileStream; s: string;
begin
  F.Init('w.bin', fmCreate); F.WriteAnsiString(''); F.WriteDWord($01020304); F.WriteWord($0102); F.WriteByte(7);
  F.WriteAnsiString('ab'); F.Free;
  F.Init('w.bin', fmOpenRead);
  s := F.ReadAnsiString; Write('[', s, '] ');
  WriteLn(F.ReadDWord, ' ', F.ReadWord, ' ', F.ReadByte, ' ', F.ReadAnsiString, ' ', F.getPosition, ' ', F.getSize);
  try F.ReadByte; except WriteLn(Exception.ClassName, ': ', Exception.Message); end;
  F.Free;
end.
)");
  // $01020304 is 16909060 and $0102 is 258. The size is 4 + 4 + 2 + 1 for the empty string, DWord,
  // Word and Byte, plus 4 + 2 for 'ab', which makes 17. Position 17 is therefore the end, and the
  // extra ReadByte must raise.
  EXPECT_EQ(r.Out, "[] 16909060 258 7 ab 17 17\nEReadError: Read beyond end of stream\n");
  // Numbers are stored low byte first, and a string is a 4-byte length followed by its bytes:
  // 02000000 6162 for 'ab', 00000000 alone for the empty one.
  EXPECT_EQ(Hex(dir, "w.bin"), "0000000004030201020107020000006162");
  // The '<' turns off struct's alignment padding. The five fields then take 15 bytes, the last of
  // them the length 2, and d[-2:] is the text that follows it.
  EXPECT_EQ(ToolOutput("/usr/bin/python3 -c \"import struct; d=open('" + (dir / "w.bin").string() +
                       "','rb').read(); print(struct.unpack_from('<iIHBi', d), d[-2:])\""),
            "(0, 16909060, 258, 7, 2) b'ab'\n");
}

TEST(ClassesFiles, FileAndHandleStreams) {
  CaseFolder dir;
  // The file has content beforehand so that the script's fmCreate has something to truncate; size
  // 0 in the output and the empty file at the end depend on it.
  dir.Write("five.bin", "12345");
  dir.Write("data.txt", "hello");
  const Kq2Result r = RunKq2(dir, R"(program f; uses streams;
var F, G: TFileStream; H: THandleStream; b: Byte; i, fd: Integer;
procedure Report; begin WriteLn(Exception.ClassName, ': ', Exception.Message); end;
begin
  F.Init('five.bin', fmCreate); WriteLn(F.getSize, ' ', F.getFileName); F.Free;
  try F.Init('/nonexistent/d/x', fmCreate); except Report; end;
  try F.Init('missing.bin', fmOpenRead); except Report; end;
  F.Init('data.txt', fmOpenRead or $40);
  WriteLn(F.getFileName, ' ', F.getSize);
  H.Init(F.getHandle);
  b := H.ReadByte; WriteLn(Chr(b));
  H.Free;
  b := F.ReadByte; WriteLn(Chr(b), ' ', F.getPosition);
  WriteLn(F.Write(i, 4));
  try F.WriteBuffer(i, 4); except Report; end;
  fd := F.getHandle;
  F.Free;
  H.Init(fd);
  try H.Seek(0, soCurrent); except Report; end;
  H.Free;
  G.Init('rw.bin', fmCreate or $20); G.WriteAnsiString('x'); G.Free;
  G.Init('rw.bin', fmOpenReadWrite); G.Seek(0, soEnd); G.WriteByte(65); WriteLn(G.getSize); G.Free;
end.
)");
  // H is built on F's descriptor, so both share one file offset: H takes 'h', then F takes 'e' and
  // stands at 2. F can still read after H.Free, so that leaves the descriptor open, while F.Free
  // closes it and H's later Seek fails. On the read-only file Write reports 0 bytes, where
  // WriteBuffer raises.
  EXPECT_EQ(r.Out,
            "0 five.bin\n"
            "EFCreateError: Cannot create file \"/nonexistent/d/x\": No such file or directory\n"
            "EFOpenError: Cannot open file \"missing.bin\": No such file or directory\n"
            "data.txt 5\nh\ne 2\n0\n"
            "EWriteError: Could not write all bytes to stream\n"
            "EStreamError: Cannot seek: Bad file descriptor\n"
            "6\n");
  EXPECT_EQ(dir.Read("five.bin"), "");
  // The first open writes length 1 and 'x', 5 bytes; the reopened stream seeks to the end and adds
  // 65, which is hex 41, giving the 6 bytes the script reported.
  EXPECT_EQ(Hex(dir, "rw.bin"), "010000007841");
}

TEST(ClassesFiles, MemoryStreamFiles) {
  CaseFolder dir;
  const Kq2Result r = RunKq2(dir, R"(program m; uses streams;
var M, M2: TMemoryStream; C: TCustomMemoryStream;
begin
  M.Init; M.WriteByte(1); M.WriteByte(2); M.WriteByte(3); M.SaveToFile('m.bin');
  M2.Init; M2.LoadFromFile('m.bin'); WriteLn(M2.getSize, ' ', M2.getPosition);
  M2.SaveToFile('m2.bin');
  try M2.LoadFromFile('none.bin'); except WriteLn(Exception.ClassName); end;
  WriteLn(M2.getSize);
  C.Init; C.SaveToFile('e.bin'); C.Free;
  M.Free; M2.Free;
end.
)");
  // Loading leaves the position at 0, ready to read. The second 3 shows that a load which fails to
  // open its file keeps the earlier content.
  EXPECT_EQ(r.Out, "3 0\nEFOpenError\n3\n");
  EXPECT_EQ(Hex(dir, "m.bin"), "010203");
  // std::system gives 0 only when cmp ran and found the files identical, so a missing file fails
  // here too.
  EXPECT_EQ(std::system(("cmp -s '" + (dir / "m.bin").string() + "' '" + (dir / "m2.bin").string() + "'").c_str()),
            0);
  // Saving an empty stream must still create the file, so its existence is checked apart from its
  // content.
  EXPECT_TRUE(dir.Exists("e.bin"));
  EXPECT_EQ(dir.Read("e.bin"), "");
}

TEST(ClassesFiles, PositionsBeyondThirtyTwoBits) {
  CaseFolder dir;
  const Kq2Result r = RunKq2(dir, R"(program big; uses streams;
var F: TFileStream; H: THandleStream; T: TStream;
procedure Report; begin WriteLn(Exception.ClassName, ': ', Exception.Message); end;
begin
  F.Init('big.bin', fmCreate);
  H.Init(F.getHandle);
  WriteLn(H.Seek(3221225472, soBeginning));
  H.WriteByte(1);
  WriteLn(H.Seek(0, soEnd));
  try WriteLn(F.getSize); except Report; end;
  try WriteLn(F.getPosition); except Report; end;
  T := F;
  try WriteLn(T.Seek(0, 2)); except Report; end;
  H.Free; F.Free;
end.
)");
  // 3221225472 is 3 * 2^30, above the signed 32-bit maximum of 2147483647. THandleStream's Seek
  // returns it whole, and the byte written there makes the size one more. F shares the handle, so
  // its getSize and getPosition, and Seek through a TStream variable, meet the same large values
  // and must raise instead of wrapping.
  EXPECT_EQ(r.Out,
            "3221225472\n3221225473\n"
            "ERangeError: Range check error\nERangeError: Range check error\nERangeError: Range check error\n");
  // stat counts the hole left by the seek, so one written byte is enough to reach this size.
  EXPECT_EQ(ToolOutput("stat -c %s '" + (dir / "big.bin").string() + "'"), "3221225473\n");
}

TEST(ClassesFiles, HostileStringLengthFailsAtOnce) {
  CaseFolder dir;
  // A length of 2 GB - 1 in a 10-byte file, and a negative one.
  dir.Write("huge.bin", std::string("\xff\xff\xff\x7f", 4) + "abcdef");
  // The text is a separate literal because a hex escape takes every hex digit after it, and all of
  // "abcdef" are hex digits.
  dir.Write("neg.bin", std::string("\xff\xff\xff\xff", 4) + "abcdef");
  const Kq2Result r = RunKq2(dir, R"(program h; uses streams;
var F: TFileStream;
begin
  F.Init('huge.bin', fmOpenRead);
  try F.ReadAnsiString; except WriteLn(Exception.ClassName, ': ', Exception.Message); end;
  WriteLn(F.getPosition); F.Free;
  F.Init('neg.bin', fmOpenRead);
  try F.ReadAnsiString; except WriteLn(Exception.ClassName, ': ', Exception.Message); end;
  WriteLn(F.getPosition); F.Free;
end.
)");
  // Both failures leave the position at 0, in front of the length prefix, not after its 4 bytes.
  EXPECT_EQ(r.Out,
            "EReadError: Read beyond end of stream\n0\n"
            "EReadError: Invalid string length -1\n0\n");
}

// The input ends its lines in three ways, LF, CR LF and a lone CR, and the final CR must not add
// an empty fourth line.
TEST(ClassesFiles, StringListFiles) {
  CaseFolder dir;
  dir.Write("in.txt", "a\nb\r\nc\r");
  const Kq2Result r = RunKq2(dir, R"(program sl; uses strings;
var L: TStringList; M: TMemoryStream;
begin
  L.Init; L.LoadFromFile('in.txt'); WriteLn(L.getCount, ' ', L.getStrings(2));
  L.SaveToFile('out.txt');
  try L.LoadFromFile('missing.txt'); except WriteLn(Exception.ClassName); end;
  WriteLn(L.getCount);
  M.Init; M.WriteByte(88);
  L.SaveToStream(M); WriteLn(M.getSize);
  M.setPosition(2); L.LoadFromStream(M); WriteLn(L.getCount, ' ', L.getStrings(0));
  M.Free; L.Free;
end.
)");
  // The list saves as 9 bytes, which after the one byte already in M makes 10. Position 2 lies
  // just past 'a', so the load sees CR LF, b, c: three lines, the first empty. The 3 before that
  // shows that a failed load keeps the old lines.
  EXPECT_EQ(r.Out, "3 c\nEFOpenError\n3\n10\n3 \n");
  EXPECT_EQ(Hex(dir, "out.txt"), "610d0a620d0a630d0a");
}

// What a user writes first: a list filled, sorted, saved, loaded into
// another list; a memory stream written and read back; objects made and
// freed in a loop.
TEST(ClassesFiles, FirstScript) {
  CaseFolder dir;
  const Kq2Result r = RunKq2(dir, R"(program first; uses strings;
var L, L2: TStringList; M: TMemoryStream; i, total: Integer; s: string;
begin
  L.Init;
  L.Add('pear'); L.Add('apple'); L.Add('fig'); L.Add('Banana');
  L.Sort;
  L.SaveToFile('fruit.txt');
  L2.Init; L2.LoadFromFile('fruit.txt');
  WriteLn(L2.getCount, ' ', L2.getStrings(0), ' ', L2.getStrings(3), ' ', L.EqualsStrings(L2));
  M.Init;
  for i := 0 to L2.getCount - 1 do M.WriteAnsiString(L2.getStrings(i));
  M.setPosition(0);
  s := '';
  while M.getPosition < M.getSize do s := s + M.ReadAnsiString + ';';
  WriteLn(s);
  total := 0;
  for i := 1 to 200 do
  begin
    L.Free; L.Init; L.setText('a'#10'b'); total := total + L.getCount;
  end;
  WriteLn(total);
  L.Free; L2.Free; M.Free;
end.
)");
  // The sort ignores case: by byte value 'Banana' would come before 'apple'. 400 is 200 rounds of
  // a two-line text, each on a list freed and initialised again.
  EXPECT_EQ(r.Out, "4 apple pear True\napple;Banana;fig;pear;\n400\n");
  EXPECT_EQ(r.Status, 0);
  EXPECT_EQ(dir.Read("fruit.txt"), "apple\r\nBanana\r\nfig\r\npear\r\n");
}


// A FIFO in a case folder, and a child process that writes DATA into it
// once a reader has opened it, then ends.  Finish waits for the child until
// a deadline and kills it by its pid when it is still there (a reader that
// never came leaves it blocked in its open).
class FifoWriter {
 public:
  // The constructor returns in the parent at once. Opening a FIFO for writing blocks until a
  // reader comes, so doing it here without a child would hang the test before the script starts.
  FifoWriter(const CaseFolder& dir, const std::string& name, const std::string& data) {
    const std::string path = (dir / name).string();
    if (::mkfifo(path.c_str(), 0600) != 0) throw std::runtime_error("mkfifo failed");
    pid_ = ::fork();
    if (pid_ < 0) throw std::runtime_error("fork failed");
    // The child never leaves this block: it ends through _exit, which skips the exit handlers and
    // buffered output inherited from the test process. Its exit code is 0 only when every byte was
    // written.
    if (pid_ == 0) {
      const int fd = ::open(path.c_str(), O_WRONLY);
      std::size_t at = 0;
      while (fd >= 0 && at < data.size()) {
        // A write may take only part of the data, so the loop goes on from the count reached so
        // far; an interrupted call is simply repeated.
        const ssize_t n = ::write(fd, data.data() + at, data.size() - at);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) break;
        at += static_cast<std::size_t>(n);
      }
      ::_exit(fd >= 0 && at == data.size() ? 0 : 1);
    }
  }
  // With the deadline already reached, a child still running is killed almost at once, so a test
  // that stops early leaves no blocked process behind. After an earlier Finish this does nothing.
  ~FifoWriter() { Finish(std::chrono::steady_clock::now()); }
  FifoWriter(const FifoWriter&) = delete;
  FifoWriter& operator=(const FifoWriter&) = delete;

  // 0 when all of the data went into the FIFO; -1 when the child was killed.
  int Finish(std::chrono::steady_clock::time_point deadline) {
    // A repeated call returns the stored result. It must not go on with pid_ at -1, because kill
    // with -1 signals every process the user may signal.
    if (pid_ <= 0) return status_;
    int status = 0;
    for (;;) {
      // WNOHANG makes waitpid return 0 while the child runs, which lets the loop watch the
      // deadline. A child ended by a signal counts as -1, an incomplete write as 1.
      if (::waitpid(pid_, &status, WNOHANG) == pid_) {
        status_ = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
        break;
      }
      // The second waitpid may block, but only briefly after SIGKILL, and it reaps the child so
      // that no zombie remains.
      if (std::chrono::steady_clock::now() > deadline) {
        ::kill(pid_, SIGKILL);
        ::waitpid(pid_, &status, 0);
        status_ = -1;
        break;
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    pid_ = -1;
    return status_;
  }

 private:
  pid_t pid_ = -1;
  int status_ = -1;
};

// Every routine that reads a whole file by its name reads one that cannot
// seek (a FIFO, as a pipe or a terminal) as it comes, to its end, instead
// of asking it for a size ("Cannot seek: Illegal seek", and CopyFile left
// an empty target).  The data is more than a pipe holds and more than one
// read gives; each reader has a FIFO of its own and leaves what it read in
// a file of its own.
TEST(ClassesFiles, WholeFileReadersOnFifos) {
  CaseFolder dir;
  std::string data;
  // Starting at 100000 keeps each number at six digits, so a line is 24 bytes and the whole
  // 144000, against the 65536 a Linux pipe holds by default.
  for (int i = 0; i < 6000; ++i) data += "line " + std::to_string(100000 + i) + " of the FIFO\n";
  const char* const names[] = {"mem", "stream", "copyfrom", "copyfile", "load", "list", "blob"};
  std::vector<std::unique_ptr<FifoWriter>> writers;
  // All FIFOs must exist before the script runs, since it opens them by name. The pointers are
  // needed because a FifoWriter can be neither copied nor moved.
  for (const char* name : names) writers.push_back(std::make_unique<FifoWriter>(dir, std::string(name) + ".fifo", data));
  const Kq2Result r = RunKq2(dir, R"(program fifos; uses streams, environment, strings, databases;
var M: TMemoryStream; F, G: TFileStream; L: TStringList; D: TMemDataset; Defs: TFieldDefs; B: TBlobField;
  s: string;
procedure Report; begin WriteLn(Exception.ClassName, ': ', Exception.Message); end;
begin
  M.Init;
  try M.LoadFromFile('mem.fifo'); WriteLn('TMemoryStream.LoadFromFile ', M.getSize); except Report; end;
  M.SaveToFile('mem.got');
  try
    F.Init('stream.fifo', fmOpenRead);
    try M.LoadFromStream(F); WriteLn('TMemoryStream.LoadFromStream ', M.getSize); except Report; end;
    F.Free;
  except Report; end;
  M.SaveToFile('stream.got');
  M.Free;
  try
    F.Init('copyfrom.fifo', fmOpenRead); G.Init('copyfrom.got', fmCreate);
    try WriteLn('TStream.CopyFrom ', G.CopyFrom(F, 0)); except Report; end;
    G.Free; F.Free;
  except Report; end;
  try WriteLn('CopyFile ', CopyFile('copyfile.fifo', 'copyfile.got')); except Report; end;
  WriteLn('LoadFromFile ', LoadFromFile('load.fifo', s), ' ', SaveToFile('load.got', s));
  L.Init;
  try L.LoadFromFile('list.fifo'); WriteLn('TStringList.LoadFromFile ', L.getCount); except Report; end;
  L.Free;
  D.Init(nil); Defs := D.getFieldDefs; Defs.Add('DATA', ftBlob, 0); D.CreateTable; D.Open; D.Append;
  B := TBlobField(D.getFieldByName('DATA'));
  try B.LoadFromFile('blob.fifo'); WriteLn('TBlobField.LoadFromFile ', B.getBlobSize); except Report; end;
  D.Post; B.SaveToFile('blob.got'); D.Free;
end.
)");
  const std::string size = std::to_string(data.size());
  // The byte counts must equal the full data, CopyFrom with a count of 0 included. The list
  // reports lines instead, and the two zeros are the results of LoadFromFile and SaveToFile.
  EXPECT_EQ(r.Out, "TMemoryStream.LoadFromFile " + size + "\nTMemoryStream.LoadFromStream " + size +
                       "\nTStream.CopyFrom " + size + "\nCopyFile True\nLoadFromFile 0 0\nTStringList.LoadFromFile 6000\n"
                       "TBlobField.LoadFromFile " + size + "\n");
  // One deadline serves all writers, so several stuck children together cost a single timeout, not
  // one each.
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5) * TimeScale();
  for (std::size_t i = 0; i < writers.size(); ++i) EXPECT_EQ(writers[i]->Finish(deadline), 0) << names[i];
  // "list" is left out because the script saves no copy of it; its line count stands in. Comparing
  // inside EXPECT_TRUE keeps a mismatch from printing both long strings.
  for (const char* name : {"mem", "stream", "copyfrom", "copyfile", "load", "blob"})
    EXPECT_TRUE(dir.Read(std::string(name) + ".got") == data) << name;
}

}  // namespace
}  // namespace vantrel
