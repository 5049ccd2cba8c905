// File names of source positions: one block per distinct name, shared by
// every way of naming it, on every thread, and alive after every holder.
#include "engine/base/doc_file_name.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "engine/base/types.h"

namespace vantrel {
namespace {

TEST(DocFileName, EveryFormOfOneNameSharesOneBlock) {
  const std::string text = "dir/unit one.p";
  std::unique_ptr<char[]> buffer(new char[text.size() + 1]);
  text.copy(buffer.get(), text.size());
  buffer[text.size()] = '\0';
  const TDocFileName forms[] = {
      TDocFileName(text),
      TDocFileName(std::string_view(buffer.get(), text.size())),
      TDocFileName(buffer.get()),
      TDocFileName(AnsiString(text)),
  };
  for (const TDocFileName& f : forms) {
    EXPECT_TRUE(f.SameBlock(forms[0]));
    EXPECT_EQ(f, forms[0]);
    EXPECT_EQ(f.view(), text);
    EXPECT_EQ(f.size(), text.size());
    EXPECT_STREQ(f.c_str(), text.c_str());
  }
  // The block reads as a run-time string of the same text.
  EXPECT_EQ(AStrBlockView(forms[0].Block()), text);

  struct Case {
    const char* a;
    const char* b;
    bool same;
  };
  const Case cases[] = {
      {"a.p", "a.p", true}, {"a.p", "A.p", false}, {"a.p", "a.p ", false}, {"", "", true}, {"", "x", false},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(TDocFileName(c.a) == TDocFileName(c.b), c.same) << c.a << " / " << c.b;
  }
  const TDocFileName none(""), null(static_cast<const char*>(nullptr)), dflt;
  for (const TDocFileName* e : {&none, &null, &dflt}) {
    EXPECT_TRUE(e->empty());
    EXPECT_EQ(e->Block(), nullptr);
    EXPECT_STREQ(e->c_str(), "");
  }
}

// A position made from a name whose text is gone (the string, the AnsiString
// and every other position) still reads the name.
TEST(DocFileName, OutlivesEveryHolderOfTheText) {
  TDocPos kept;
  {
    std::string text = "gone-" + std::to_string(12345) + ".p";
    AnsiString a(text);
    TDocPos p{3, 4, TDocFileName(a)};
    kept = p;
    text.assign(text.size(), 'x');
  }
  EXPECT_EQ(kept.FileName.view(), "gone-12345.p");
  EXPECT_EQ(kept.Line, 3u);
}

// Threads naming the same files at once get the one block each; names of
// their own stay apart.
TEST(DocFileName, ThreadsInternAtOnce) {
  constexpr int kThreads = 8;
  const TDocFileName shared("shared-by-threads.p");
  std::vector<std::thread> threads;
  std::vector<int> wrong(kThreads, 0);
  std::vector<const void*> own(kThreads, nullptr);
  for (int t = 0; t < kThreads; ++t)
    threads.emplace_back([&, t] {
      for (int i = 0; i < 500; ++i) {
        if (!TDocFileName(std::string("shared-by-threads.p")).SameBlock(shared)) ++wrong[t];
        TDocFileName mine("thread-" + std::to_string(t) + ".p");
        if (i == 0) own[t] = mine.Block();
        if (mine.Block() != own[t]) ++wrong[t];
      }
    });
  for (std::thread& th : threads) th.join();
  EXPECT_EQ(wrong, std::vector<int>(kThreads, 0));
  for (int t = 0; t < kThreads; ++t) {
    EXPECT_EQ(TDocFileName("thread-" + std::to_string(t) + ".p").Block(), own[t]);
    for (int u = 0; u < t; ++u) EXPECT_NE(own[t], own[u]);
  }
}

}  // namespace
}  // namespace vantrel
