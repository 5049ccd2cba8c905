/*
 * Checks the LZ6 coder by round trips, fixed vectors, damaged streams and a second decoder written
 * in Python. Most tests go through ExpectRoundTrip, which packs a string, unpacks it and compares
 * the two. The inputs come from seeded generators, so a failure can be repeated. The Python
 * cross-check passes data through files in a scratch folder and reads the result from the exit
 * status. The tests also fix the error contract: a stream that ends early gives
 * LZCODE_ENDOFFILEERROR and leaves in the output only what was decoded.
 */
#include "util/lz6.h"

#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <random>
#include <sstream>
#include <string>

#include "compress_corpus.h"

namespace vantrel {
namespace {

namespace fs = std::filesystem;

using test::RandomBytes;

// Draws from a small set of words, so the text repeats itself often and gives the match search
// work, unlike RandomBytes.
std::string RandomText(size_t n, uint32_t seed) {
  static const char* words[] = {"the ",     "quick ",  "brown ", "fox ",     "jumps ",  "over ",   "lazy ",
                                "dog ",     "while ",  "script ", "compiles ", "bytecode ", "for ", "virtual ",
                                "machine ", "and ",    "runs ",   "it ",      "again, ",   "table ", "index ",
                                "record ",  "field ",  "value ",  "server ",  "session ",  "\n",     "begin ",
                                "end;\n",   "writeln(", "'hello'", ");\n",    "x := x + 1;\n"};
  return test::TextOfWords(words, n, seed);
}

// An ASSERT here leaves only this helper, so the caller goes on with its next input; the label
// tells which one failed.
void ExpectRoundTrip(const std::string& x, const char* what) {
  // The old content of the second string shows that decoding replaces the output and does not
  // append to it.
  std::string packed, back = "stale";
  const int32_t n = LZ6ENCODE(x, packed);
  ASSERT_EQ(n % 2, 0) << what;
  ASSERT_EQ(static_cast<size_t>(n), packed.size()) << what;
  ASSERT_EQ(LZ6DECODE(packed, back), static_cast<int32_t>(x.size())) << what;
  // Compared as a bool so that a failure does not print up to a megabyte of data.
  ASSERT_TRUE(back == x) << what;
}

class TempDir {
 public:
  TempDir() {
    // mkdtemp writes the final name into its argument, which therefore has to be a writable array
    // and not a literal.
    char tmpl[] = "/tmp/vantrel_lz6_XXXXXX";
    path_ = mkdtemp(tmpl);
  }
  ~TempDir() { fs::remove_all(path_); }
  std::string File(const std::string& name) const { return (fs::path(path_) / name).string(); }

 private:
  std::string path_;
};

void WriteFile(const std::string& path, const std::string& data) {
  std::ofstream(path, std::ios::binary).write(data.data(), static_cast<std::streamsize>(data.size()));
}

std::string ReadFile(const std::string& path) {
  std::ifstream f(path, std::ios::binary);
  std::stringstream ss;
  ss << f.rdbuf();
  return ss.str();
}

// Runs the test-only python coder; returns its exit status.
int Reference(const std::string& mode, const std::string& in, const std::string& out) {
  const fs::path script = fs::path(VANTREL_TESTS_DIR) / "unit/util/lz6_reference.py";
  const std::string cmd = "python3 " + script.string() + " " + mode + " " + in + " " + out;
  // system returns a wait status, not the exit code: exit 21 arrives as 21 * 256 = 5376 and must
  // be unpacked. A script that cannot be started gives a nonzero code too, so the callers' checks
  // for 0 fail.
  const int rc = std::system(cmd.c_str());
  return WIFEXITED(rc) ? WEXITSTATUS(rc) : -1;
}

TEST(Lz6Vectors, EmptyInputAndEmptyStream) {
  std::string out = "old";
  EXPECT_EQ(LZ6ENCODE("", out), 2);
  EXPECT_EQ(out, std::string("\x80\xBA", 2));
  out = "old";
  EXPECT_EQ(LZ6DECODE(std::string("\x80\xBA", 2), out), 0);
  EXPECT_EQ(out, "");
  out = "old";
  EXPECT_EQ(LZ6DECODE("", out), LZCODE_ENDOFFILEERROR);
  EXPECT_EQ(out, "");
  out = "old";
  EXPECT_EQ(LZ6DECODE("\x80", out), LZCODE_ENDOFFILEERROR);  // half a word
  EXPECT_EQ(out, "");
  // Bytes after the end word are ignored.
  EXPECT_EQ(LZ6DECODE(std::string("\x80\xBA\x12\x34\x56", 5), out), 0);
}

TEST(Lz6Vectors, DeterministicAndEven) {
  // A fixed seed and two runs over the same text: state left over from the first call would show
  // as a difference in the second.
  const std::string text = RandomText(50000, 7);
  std::string a, b;
  LZ6ENCODE(text, a);
  LZ6ENCODE(text, b);
  EXPECT_EQ(a, b);
  EXPECT_LT(a.size(), text.size() / 2);  // the text compresses
}

TEST(Lz6RoundTrip, SmallAndAllByteValues) {
  for (const char* s : {"", "a", "ab", "abc", "abcd", "aaaa"}) ExpectRoundTrip(s, s);
  std::string all;
  for (int i = 0; i < 256; ++i) all += static_cast<char>(i);
  ExpectRoundTrip(all, "all bytes");
  // Each byte value now recurs at a distance of 256, so matches are possible, while the single
  // pass above has none.
  ExpectRoundTrip(all + all + all, "all bytes thrice");
}

TEST(Lz6RoundTrip, BlockAndWindowBoundaries) {
  // 21904 is tried with both neighbours so that an error of one at that limit shows. The size also
  // serves as the seed, which gives each length its own data.
  for (size_t n : {16384u, 32768u, 21903u, 21904u, 21905u}) {
    ExpectRoundTrip(RandomBytes(n, static_cast<uint32_t>(n)), "random");
    ExpectRoundTrip(RandomText(n, static_cast<uint32_t>(n)), "text");
  }
}

TEST(Lz6RoundTrip, LargeInputsAndRuns) {
  ExpectRoundTrip(RandomBytes(1 << 20, 1), "1 MB random");
  ExpectRoundTrip(std::string(200, 'x'), "200 x");
  ExpectRoundTrip(std::string(100000, '\0'), "zeros");
  std::string lines;
  // Each line is 39 letters and a line feed, so the sample has 20 * 40 = 800 bytes.
  for (int i = 0; i < 20; ++i) lines.append(39, 'L').push_back('\n');
  ExpectRoundTrip(lines, "dictionary lines");
  // A long run codes as copies: far fewer bytes than the run.
  std::string packed;
  LZ6ENCODE(std::string(5000, 'x'), packed);
  EXPECT_LT(packed.size(), 400u);
}

TEST(Lz6RoundTrip, OneMegabyteOfTextInReasonableTime) {
  const std::string text = RandomText(1 << 20, 3);
  // A steady clock, because a change of the system time during the run must not alter the measured
  // span.
  const auto t0 = std::chrono::steady_clock::now();
  std::string packed;
  LZ6ENCODE(text, packed);
  const auto secs = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
  EXPECT_LT(secs, 30.0) << "the match search runs away";  // generous: catches a runaway search only
  std::string back;
  ASSERT_EQ(LZ6DECODE(packed, back), static_cast<int32_t>(text.size()));
  ASSERT_TRUE(back == text);

  // Cut off the last word: -21, and the output is exactly what was decoded.
  std::string cut = packed.substr(0, packed.size() - 2);
  // Text that the decoder must discard: if it stayed, the prefix comparison below would fail.
  std::string partial = "caller's old text";
  EXPECT_EQ(LZ6DECODE(cut, partial), LZCODE_ENDOFFILEERROR);
  EXPECT_LE(partial.size(), text.size());
  // Losing the last word may cost fewer than 200 bytes of text; everything before it must have
  // been delivered.
  EXPECT_GT(partial.size(), text.size() - 200);
  EXPECT_TRUE(text.compare(0, partial.size(), partial) == 0);
}

TEST(Lz6RoundTrip, CorruptStreamsNeverReadOutsideTheWindow) {
  std::mt19937 rng(99);
  for (int i = 0; i < 200; ++i) {
    // Lengths run from 2 to 401 bytes. Junk can end properly by chance, so both outcomes are
    // accepted, but a success must report the true output size.
    std::string junk = RandomBytes(2 + rng() % 400, rng());
    std::string out;
    const int32_t r = LZ6DECODE(junk, out);
    if (r >= 0) { EXPECT_EQ(static_cast<size_t>(r), out.size()); }
    else EXPECT_EQ(r, LZCODE_ENDOFFILEERROR);
  }
}

// The python coder knows only the stream format: its literal-only streams
// must equal ours for inputs of up to three bytes, and it must read every
// stream our encoder writes.
TEST(Lz6Reference, SecondDecoderReadsOurStreams) {
  TempDir dir;
  for (const char* s : {"a", "ab", "abc"}) {
    WriteFile(dir.File("lit.in"), s);
    ASSERT_EQ(Reference("literals", dir.File("lit.in"), dir.File("lit.out")), 0);
    std::string ours;
    LZ6ENCODE(s, ours);
    EXPECT_EQ(ReadFile(dir.File("lit.out")), ours) << s;
  }
  std::string lines;
  for (int i = 0; i < 20; ++i) lines.append(39, 'L').push_back('\n');
  // Text, incompressible bytes, long repeats, a single run, and a text of 21905 bytes followed by
  // random data, so that the content changes just past the limit tested above.
  const std::string samples[] = {RandomText(60000, 11), RandomBytes(30000, 12), lines, std::string(300, 'x'),
                                 RandomText(21905, 13) + RandomBytes(3000, 14)};
  for (const std::string& x : samples) {
    std::string packed;
    LZ6ENCODE(x, packed);
    WriteFile(dir.File("s.lz6"), packed);
    // Stops the test here on failure, as the file read next would be missing or left from the
    // previous sample.
    ASSERT_EQ(Reference("decode", dir.File("s.lz6"), dir.File("s.out")), 0);
    EXPECT_TRUE(ReadFile(dir.File("s.out")) == x) << x.size();
  }
  // A cut stream ends early for the reference decoder too.
  std::string packed;
  LZ6ENCODE(RandomText(5000, 15), packed);
  WriteFile(dir.File("cut.lz6"), packed.substr(0, packed.size() - 2));
  // An exit status cannot be negative, so the script reports the decoder's -21 as 21.
  EXPECT_EQ(Reference("decode", dir.File("cut.lz6"), dir.File("cut.out")), 21);
}

}  // namespace
}  // namespace vantrel
