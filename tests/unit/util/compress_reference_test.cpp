// The compressors against a second implementation of their stream formats
// (compress_reference.py, written from the format description alone).
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <random>
#include <string>
#include <vector>

#include "compress_corpus.h"
#include "util/compress/bighuff.h"
#include "util/compress/lz78.h"
#include "util/compress/lzw.h"
#include "util/compress/synlz.h"

namespace vantrel {
namespace {

// Runs each compressor over a shared set of inputs and compares it byte for byte with a Python
// program that implements the same stream formats. A table of coders wraps the different library
// signatures in one string-to-string form, so a single loop serves them all. The test first writes
// the inputs, our streams and a job list to a temporary directory, then starts Python once for the
// whole list, and only then reads the results back. It checks three things per pair: equal
// streams, our decoder on their stream, and their decoder on ours.
struct Coder {
  const char* name;
  std::function<std::string(const std::string&)> compress;
  std::function<std::string(const std::string&)> decompress;
};

// Allocates the bound that SYNLZCOMPRESSDESTLEN gives for the input length, lets the compressor
// write into it, then cuts the string to the length the compressor returned.
std::string SynLzPack(int32_t (*f)(const void*, int32_t, void*), const std::string& s) {
  std::string out(static_cast<size_t>(SYNLZCOMPRESSDESTLEN(static_cast<int32_t>(s.size()))), '\0');
  out.resize(static_cast<size_t>(f(s.data(), static_cast<int32_t>(s.size()), out.data())));
  return out;
}

// The decoded length is read from the start of the stream, which needs two bytes, so a shorter
// stream gives an empty result. A length mismatch returns the text "refused", which equals no
// corpus entry and so fails the comparison.
std::string SynLzUnpack(int32_t (*f)(const void*, int32_t, void*), const std::string& s) {
  const int32_t n = s.size() >= 2 ? SYNLZDECOMPRESSDESTLEN(s.data()) : 0;
  std::string out(static_cast<size_t>(n), '\0');
  if (n > 0 && f(s.data(), static_cast<int32_t>(s.size()), out.data()) != n) return "refused";
  return out;
}

std::vector<Coder> Coders() {
  // Adapts functions that write to an output parameter; each call starts with a fresh empty
  // string.
  auto via = [](void (*f)(const std::string&, std::string&)) {
    return [f](const std::string& in) {
      std::string out;
      f(in, out);
      return out;
    };
  };
  return {
      {"bighuff", via(BIGHUFF_COMPRESS), via(BIGHUFF_DECOMPRESS)},
      {"lz", via(LZ_COMPRESS), via(LZ_DECOMPRESS)},
      {"lzw", via(LZWCOMPRESS), via(LZWDECOMPRESS)},
      {"synlz1", [](const std::string& s) { return SynLzPack(SYNLZCOMPRESS1PAS, s); },
       [](const std::string& s) { return SynLzUnpack(SYNLZDECOMPRESS1PAS, s); }},
      {"synlz2", [](const std::string& s) { return SynLzPack(SYNLZCOMPRESS2, s); },
       [](const std::string& s) { return SynLzUnpack(SYNLZDECOMPRESS2, s); }},
  };
}

// About 30 inputs up to 300 KB: the edge sizes, texts, runs, periodic
// data, skewed byte counts and random bytes enough for an LZW reset.
std::vector<test::NamedInput> Corpus() {
  // The order matters: the test picks the 200 KB random entry by its index, 13, so new entries
  // belong after it.
  std::vector<test::NamedInput> v = {
      {"empty", ""},
      {"one byte", "x"},
      {"ab", "ab"},
      {"aaa", "aaa"},
      {"all bytes", test::AllBytes()},
      {"all bytes twice", test::AllBytes() + test::AllBytes()},
      {"ten digits", "0123456789"},
      {"eleven", "01234567890"},
      {"32 literals", test::RandomBytes(32, 1)},
      {"run 300", std::string(300, 'r')},
      {"run 70000", std::string(70000, '\0')},
      {"abc period", [] {
         std::string s;
         while (s.size() < 3000) s += "abc";
         return s;
       }()},
      {"text 300 KB", test::EnglishText(300000, 1)},
      {"random 200 KB", test::RandomBytes(200000, 2)},
  };
  // A fixed seed gives the same lengths and bytes on every run, so a failure can be repeated.
  std::mt19937 rng(30);
  for (int i = 0; i < 12; ++i) {
    const size_t n = 1 + rng() % 6000;
    v.push_back({"text " + std::to_string(i), test::EnglishText(n, static_cast<uint32_t>(i))});
  }
  for (int i = 0; i < 4; ++i) {
    std::string s(2000 + rng() % 3000, '\0');
    // The 15 letters weight the draw 8:4:2:1 for a, b, c and d; modulo 15 also keeps the literal's
    // terminating zero out.
    for (char& c : s) c = static_cast<char>("aaaaaaaabbbbccd"[rng() % 15]);
    v.push_back({"skewed " + std::to_string(i), s});
  }
  return v;
}

TEST(CompressReference, IdenticalStreamsBothWays) {
  const std::string script =
      (std::filesystem::path(VANTREL_TESTS_DIR) / "unit/util/compress_reference.py").string();
  const auto corpus = Corpus();
  const auto coders = Coders();
  int resets = 0;
  compress_detail::LzwCompressBytes(corpus[13].data, &resets);
  ASSERT_GE(resets, 1) << "the corpus must hold an LZW reset";
  test::TempDir dir;
  std::string jobs;
  for (size_t i = 0; i < corpus.size(); ++i) {
    const std::string in = dir.File("in" + std::to_string(i));
    test::WriteFile(in, corpus[i].data);
    for (const Coder& c : coders) {
      const std::string base = dir.File(std::string(c.name) + std::to_string(i));
      test::WriteFile(base + ".ours", c.compress(corpus[i].data));
      // Each input and coder pair adds two jobs, so 30 inputs and 5 coders make 300 lines.
      jobs += std::string("compress ") + c.name + " " + in + " " + base + ".theirs\n";
      jobs += std::string("decompress ") + c.name + " " + base + ".ours " + base + ".back\n";
    }
  }
  test::WriteFile(dir.File("jobs"), jobs);
  int status = 0;
  const std::string out =
      test::Capture(std::string(test::kPython) + " " + script + " batch " + dir.File("jobs") + " 2>&1", &status);
  ASSERT_EQ(status, 0) << out;
  for (size_t i = 0; i < corpus.size(); ++i)
    for (const Coder& c : coders) {
      const std::string base = dir.File(std::string(c.name) + std::to_string(i));
      const std::string theirs = test::ReadFile(base + ".theirs");
      // Comparing inside EXPECT_TRUE keeps up to 300 KB of binary data out of a failure message.
      EXPECT_TRUE(test::ReadFile(base + ".ours") == theirs) << c.name << " " << corpus[i].name;
      EXPECT_TRUE(c.decompress(theirs) == corpus[i].data) << c.name << " " << corpus[i].name;
      EXPECT_TRUE(test::ReadFile(base + ".back") == corpus[i].data) << c.name << " " << corpus[i].name;
    }
}

}  // namespace
}  // namespace vantrel
