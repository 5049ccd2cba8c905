// The buffered byte file against a model kept in memory: random reads and
// writes inside and past the end with several buffer sizes, and the gaps
// after seeks that emptied the buffer.
#include "rtl/binary_file.h"

#include <gtest/gtest.h>

#include <random>
#include <string>

#include "rtl/exceptions.h"
#include "temp_folder.h"

namespace vantrel {
namespace {

// The step of 7 modulo the prime 251 repeats only after 251 bytes, which divides none of the
// buffer sizes used here, so data read from the wrong block shows up as a mismatch. With seed 5
// the bytes start 5, 12, 19.
std::string Pattern(std::size_t n, int seed) {
  std::string s(n, '\0');
  for (std::size_t i = 0; i < n; ++i) s[i] = static_cast<char>((i * 7 + static_cast<std::size_t>(seed)) % 251);
  return s;
}

TEST(BinaryFile, RandomReadsAndWritesMatchAModel) {
  for (const uint16_t bufSize : {uint16_t{16}, uint16_t{100}, uint16_t{8192}}) {
    testing::TempFolder tmp;
    std::string model = Pattern(30000, bufSize);
    tmp.Write("f", model);
    std::mt19937 rng(bufSize);
    TBinaryFile f;
    ASSERT_TRUE(f.OpenBinaryFile(tmp / "f", 2));
    f.SetBufferSize(bufSize);
    std::fflush(stdout);
    for (int step = 0; step < 2000; ++step) {
      // The file starts at 30000 bytes, so positions up to 32999 also start some steps past the
      // end.
      const uint32_t pos = rng() % 33000;
      const uint16_t len = static_cast<uint16_t>(1 + rng() % 300);
      ASSERT_TRUE(f.SeekBinaryFile(pos));
      if (rng() % 2 == 0) {
        std::string data(len, '\0');
        for (char& c : data) c = static_cast<char>(rng());
        ASSERT_TRUE(f.BlockWrite(data.data(), len));
        // The model grows first, because replace throws when pos is beyond the size. A write at
        // 32000 into 30000 bytes thus expects 2000 zero bytes before it.
        if (model.size() < pos + len) model.resize(pos + len, '\0');
        model.replace(pos, len, data);
      } else {
        std::string got(len, '\0');
        uint16_t n = 0;
        ASSERT_TRUE(f.BlockRead(got.data(), len, n));
        // A read is cut at the end of the data: 300 bytes asked at 29900 of 30000 give 100, and a
        // start at or past the end gives 0 while the call still succeeds.
        const std::size_t expect = pos >= model.size() ? 0 : std::min<std::size_t>(len, model.size() - pos);
        ASSERT_EQ(n, expect) << "step " << step << " pos " << pos << " buffer " << bufSize;
        // With n at 0, pos may lie past the end of the model, where substr would throw.
        if (n > 0) { ASSERT_EQ(got.substr(0, n), model.substr(pos, n)) << "step " << step; }
      }
    }
    // The disk is compared after the close, so writes still held in the buffer count too.
    ASSERT_TRUE(f.CloseBinaryFile());
    const std::string disk = tmp.Read("f");
    ASSERT_EQ(disk.size(), model.size()) << "buffer " << bufSize;
    EXPECT_TRUE(disk == model) << "buffer " << bufSize;
  }
}

TEST(BinaryFile, SeeksPastTheEndLeaveNoStaleBytes) {
  struct Case {
    const char* Name;
    uint32_t FirstSeek;
  };
  // The first seek varies where the file stands before the jump to 10500. The outcome must be the
  // same each time: 10000 old bytes, 500 zeros and the X, 10501 in all.
  for (const Case c : {Case{"inside, then past the end", 9000}, Case{"at the start", 0}, Case{"at the end", 10000}}) {
    testing::TempFolder tmp;
    const std::string orig = Pattern(10000, 5);
    tmp.Write("f", orig);
    TBinaryFile f;
    ASSERT_TRUE(f.OpenBinaryFile(tmp / "f", 2));
    ASSERT_TRUE(f.SeekBinaryFile(c.FirstSeek));
    ASSERT_TRUE(f.SeekBinaryFile(10500));
    ASSERT_TRUE(f.BlockWrite("X", 1));
    ASSERT_TRUE(f.CloseBinaryFile());
    std::fflush(stdout);
    const std::string disk = tmp.Read("f");
    ASSERT_EQ(disk.size(), 10501u) << c.Name;
    EXPECT_TRUE(disk.substr(0, 10000) == orig) << c.Name;
    EXPECT_EQ(disk.substr(10000, 500), std::string(500, '\0')) << c.Name;
    EXPECT_EQ(disk[10500], 'X') << c.Name;
  }
}

TEST(BinaryFile, RefusedStatesAndSizes) {
  testing::TempFolder tmp;
  TBinaryFile f;
  // The odd start value shows that a refused read leaves the count untouched.
  uint16_t n = 77;
  char buf[8] = {};
  EXPECT_FALSE(f.BlockRead(buf, 5, n));
  EXPECT_EQ(n, 77);
  EXPECT_FALSE(f.BlockWrite(buf, 5));
  EXPECT_FALSE(f.SeekBinaryFile(5));
  EXPECT_FALSE(f.CloseBinaryFile());
  EXPECT_THROW(f.BinaryFileSize(), EInOutError);
  EXPECT_THROW(f.SetBufferSize(0), ERangeError);
  // The refused size of 0 has not replaced the buffer size in force.
  EXPECT_EQ(f.BufferSize(), 8192);
  EXPECT_THROW(f.OpenBinaryFile(tmp / "missing/x", 2), EInOutError);
  EXPECT_FALSE(f.IsOpen());
  ASSERT_TRUE(f.OpenBinaryFile(tmp / "new", 0));
  EXPECT_EQ(f.BinaryFileSize(), 0u);
  EXPECT_THROW(f.BlockWrite(nullptr, 3), EAccessViolation);
  EXPECT_THROW(f.SeekBinaryFile(0x80000000u), EInOutError);
  EXPECT_TRUE(f.CloseBinaryFile());
}

}  // namespace
}  // namespace vantrel
