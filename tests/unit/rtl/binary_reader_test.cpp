/*
 * Tests the buffered reader that works on a BufFile record and reports failures through the global
 * BFError. A test writes a file into a temporary folder, opens it with the fixture's Open, and
 * checks byte counts, contents and the end flag after each read. The end flag is raised by a read
 * that comes up short, not by one that takes exactly the last byte. BFError is kept apart from the
 * result that IoResultTake returns, and both outlive a single test, so they are cleared before
 * each one.
 */
#include "rtl/binary_reader.h"

#include <cstring>
#include <memory>
#include <vector>

#include <gtest/gtest.h>

#include "rtl/io_result.h"
#include "rtl/run_resources.h"
#include "temp_folder.h"

namespace vantrel {
namespace {

using testing::ShellOutput;
using testing::TempFolder;

// One BufFile serves a whole test, so the reference Open returns stays good when Open is called
// again for another file. Members are destroyed in reverse order: the reader goes before the
// folder that holds its file, and the scope before the run_ it refers to.
class BinaryReader : public ::testing::Test {
 protected:
  void SetUp() override {
    IoResultTake();
    BFError = 0;
  }
  // A reader over NAME, assigned and opened.
  BufFile& Open(const std::string& name) {
    // Assigning only names the file; the reset opens it, and a failure there shows in BFError
    // rather than as an exception.
    AssignBF(*bf_, dir_ / name);
    ResetBF(*bf_);
    return *bf_;
  }

  RunResources run_;
  RunResources::Scope scope_{run_};
  TempFolder dir_;
  std::unique_ptr<BufFile> bf_ = std::make_unique<BufFile>();
  std::vector<char> dest_ = std::vector<char>(70000, '\x55');
};

TEST_F(BinaryReader, LargeReadsCrossBlocksAndStopAtTheEnd) {
  // The slash binds tighter than the plus, so the folder path is joined first and the quotes go
  // around the whole path.
  ShellOutput("head -c 70000 /dev/urandom > '" + dir_ / "big.bin" + "'");
  const std::string data = dir_.Read("big.bin");
  ASSERT_EQ(data.size(), 70000u);
  BufFile& bf = Open("big.bin");
  EXPECT_EQ(GetBFSize(bf), 70000);
  uint16_t n = 0;
  ReadBF(bf, dest_.data(), 65535, n);
  EXPECT_EQ(n, 65535);
  EXPECT_FALSE(EOFBF(bf));
  EXPECT_EQ(std::memcmp(dest_.data(), data.data(), 65535), 0);
  ReadBF(bf, dest_.data(), 65535, n);
  // 70000 less the 65535 already read leaves 4465, and this short count is what raises the end
  // flag.
  EXPECT_EQ(n, 4465);
  EXPECT_TRUE(EOFBF(bf));
  EXPECT_EQ(std::memcmp(dest_.data(), data.data() + 65535, 4465), 0);
  // Reading again at the end gives 0 bytes and is no error.
  ReadBF(bf, dest_.data(), 65535, n);
  EXPECT_EQ(n, 0);
  EXPECT_EQ(BFError, 0);
}

TEST_F(BinaryReader, ExactlyTheFileSizeLeavesEndForTheNextRead) {
  ShellOutput("head -c 65535 /dev/zero > '" + dir_ / "z.bin" + "'");
  BufFile& bf = Open("z.bin");
  uint16_t n = 0;
  ReadBF(bf, dest_.data(), 65535, n);
  EXPECT_EQ(n, 65535);
  // The request was met in full, so the end is not known yet; the next read finds nothing and sets
  // the flag.
  EXPECT_FALSE(EOFBF(bf));
  ReadBF(bf, dest_.data(), 65535, n);
  EXPECT_EQ(n, 0);
  EXPECT_TRUE(EOFBF(bf));
}

TEST_F(BinaryReader, EmptyFile) {
  dir_.Write("e.bin", "");
  BufFile& bf = Open("e.bin");
  EXPECT_EQ(bf.BufSiz, 0);
  // Opening an empty file does not mark the end either; it takes a read to find out.
  EXPECT_FALSE(EOFBF(bf));
  uint16_t n = 7;
  ReadBF(bf, dest_.data(), 10, n);
  EXPECT_EQ(n, 0);
  EXPECT_TRUE(EOFBF(bf));
}

TEST_F(BinaryReader, SingleBytesAndPositions) {
  std::string data(100, 'a');
  data[0] = 'F';
  data[1] = 'S';
  dir_.Write("h.bin", data);
  BufFile& bf = Open("h.bin");
  EXPECT_EQ(PeekBFChar(bf), 'F');
  EXPECT_EQ(ReadBFChar(bf), 'F');
  EXPECT_EQ(GetBFPos(bf), 100);  // the whole file sits in the buffer
  EXPECT_EQ(GetBFSize(bf), 100);
  EXPECT_EQ(bf.BufSiz, 100);
  EXPECT_EQ(bf.BufPtr, 1);
  EXPECT_EQ(PeekBFChar(bf), 'S');
  // Peeking leaves BufPtr where it was, so the 99 bytes read next still begin with the S.
  EXPECT_EQ(bf.BufPtr, 1);
  uint16_t n = 0;
  ReadBF(bf, dest_.data(), 99, n);
  EXPECT_EQ(n, 99);
  // At the end a character read gives a zero byte, which looks the same as a zero byte in the
  // data; the end flag tells them apart.
  EXPECT_EQ(ReadBFChar(bf), '\0');
  EXPECT_EQ(PeekBFChar(bf), '\0');
  EXPECT_TRUE(EOFBF(bf));
}

TEST_F(BinaryReader, PiecesEndingInADelimiter) {
  dir_.Write("t.bin", "ab\ncd");
  BufFile& bf = Open("t.bin");
  uint16_t n = 0;
  EXPECT_TRUE(ReadBFToChar(bf, dest_.data(), 100, '\n', n));
  EXPECT_EQ(std::string(dest_.data(), n), "ab\n");
  // False means that the piece stopped at the end of the file without its delimiter, yet its bytes
  // are still delivered.
  EXPECT_FALSE(ReadBFToChar(bf, dest_.data(), 100, '\n', n));
  EXPECT_EQ(std::string(dest_.data(), n), "cd");
  EXPECT_TRUE(EOFBF(bf));

  // The explicit length of 3 keeps the zero byte, at which the literal would otherwise be cut.
  dir_.Write("z.bin", std::string("ab\0", 3));
  Open("z.bin");
  EXPECT_TRUE(ReadBFText(bf, dest_.data(), 2, n));  // the cut drops the terminator: still true
  EXPECT_EQ(std::string(dest_.data(), n), "ab");
  // The terminator dropped by the cut was not consumed: it comes now as a piece of one byte.
  EXPECT_TRUE(ReadBFText(bf, dest_.data(), 2, n));
  EXPECT_EQ(n, 1);
  EXPECT_EQ(dest_[0], '\0');
}

TEST_F(BinaryReader, DelimiterInTheSecondBlock) {
  dir_.Write("l.bin", std::string(32768, 'q') + "x\nrest");
  BufFile& bf = Open("l.bin");
  uint16_t n = 0;
  EXPECT_TRUE(ReadBFToChar(bf, dest_.data(), 65535, '\n', n));
  // The newline has index 32769 and counts as part of the piece, hence 32770. The four bytes from
  // 32766 are the last two q, the x and the newline.
  EXPECT_EQ(n, 32770);
  EXPECT_EQ(std::string(dest_.data() + 32766, 4), "qqx\n");
  EXPECT_FALSE(ReadBFToChar(bf, dest_.data(), 65535, '\n', n));
  EXPECT_EQ(std::string(dest_.data(), n), "rest");
}

TEST_F(BinaryReader, MissingFileReportsThroughBFError) {
  BufFile& bf = Open("missing.bin");
  EXPECT_EQ(BFError, 2);
  EXPECT_EQ(BFError, 2);  // reading it does not clear it
  EXPECT_EQ(IoResultTake(), 0);
  uint16_t n = 9;
  ReadBF(bf, dest_.data(), 10, n);
  // Unlike a refused read that leaves the count alone, this one sets it to 0.
  EXPECT_EQ(n, 0);
  EXPECT_TRUE(EOFBF(bf));
  EXPECT_EQ(BFError, 103);  // the fill found the file not open
  EXPECT_EQ(IoResultTake(), 0);
}

TEST_F(BinaryReader, AssignedButNeverOpenedReadsNothing) {
  dir_.Write("n.bin", "data");
  AssignBF(*bf_, dir_ / "n.bin");
  uint16_t n = 9;
  ReadBF(*bf_, dest_.data(), 4, n);
  EXPECT_EQ(n, 0);
  EXPECT_FALSE(ReadBFText(*bf_, dest_.data(), 4, n));
  EXPECT_EQ(n, 0);
  EXPECT_EQ(ReadBFChar(*bf_), '\0');
  EXPECT_TRUE(EOFBF(*bf_));
  IoResultTake();
}

TEST_F(BinaryReader, CloseThenResetStartsAgain) {
  dir_.Write("r.bin", "xyz");
  BufFile& bf = Open("r.bin");
  EXPECT_EQ(ReadBFChar(bf), 'x');
  EXPECT_EQ(ReadBFChar(bf), 'y');
  CloseBF(bf);
  EXPECT_EQ(BFError, 0);
  EXPECT_TRUE(EOFBF(bf));
  // The name survives the close, so a reset alone reopens the file from its first byte.
  ResetBF(bf);
  EXPECT_EQ(ReadBFChar(bf), 'x');
  CloseBF(bf);
  CloseBF(bf);
  // Closing a file that is already closed reports 103, the same code as reading one that is not
  // open.
  EXPECT_EQ(BFError, 103);
}

TEST_F(BinaryReader, FieldsWrittenByTheScriptStayInsideTheBuffer) {
  dir_.Write("w.bin", "abc");
  BufFile& bf = Open("w.bin");
  EXPECT_EQ(ReadBFChar(bf), 'a');
  bf.BufSiz = 1000000;  // nonsense from a script
  bf.BufPtr = -5;
  uint16_t n = 0;
  ReadBF(bf, dest_.data(), 10, n);
  // Only the bound is checked, since with such fields the bytes delivered are not defined by the
  // file.
  EXPECT_LE(n, 10);
  bf.BufSiz = 40000;
  bf.BufPtr = -1;
  EXPECT_NO_FATAL_FAILURE(PeekBFChar(bf));
  EXPECT_LE(bf.BufSiz, bfBufSize);
}

}  // namespace
}  // namespace vantrel
