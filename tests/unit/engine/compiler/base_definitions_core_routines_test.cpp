// The core array routines against a model: a script of random SetLength,
// Insert (self-insertion included), Delete and Copy steps on an array of
// AnsiString, each followed by the array's text, compared with the same steps
// on a std::vector<std::string>.  Under the sanitizer build the run also
// shows that no string is leaked or freed twice.
#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "base_definitions_run_util.h"

namespace vantrel::test {
namespace {

using TModel = std::vector<std::string>;

std::string Text(const TModel& m) {
  std::string s = "[";
  for (std::size_t i = 0; i < m.size(); ++i) {
    if (i > 0) s += ", ";
    s += m[i];
  }
  return s + "]";
}

// Copy's rules: a start before the first element counts from it, a start at
// or past the end or a count of 0 or less gives an empty array.
TModel ModelCopy(const TModel& m, int64_t start, int64_t count) {
  if (start < 0) start = 0;
  const int64_t len = static_cast<int64_t>(m.size());
  if (start >= len || count <= 0) return {};
  count = std::min(count, len - start);
  return TModel(m.begin() + start, m.begin() + start + count);
}

void ModelDelete(TModel& m, int64_t start, int64_t count) {
  if (start < 0) start = 0;
  const int64_t len = static_cast<int64_t>(m.size());
  if (start >= len || count <= 0) return;
  count = std::min(count, len - start);
  m.erase(m.begin() + start, m.begin() + start + count);
}

void ModelInsert(TModel& m, const TModel& src, int64_t start) {
  const int64_t len = static_cast<int64_t>(m.size());
  start = std::clamp<int64_t>(start, 0, len);
  m.insert(m.begin() + start, src.begin(), src.end());
}

TEST(CoreRoutinesModel, RandomStepsOnAnArrayOfStrings) {
  std::mt19937 rng(20261213);
  auto pick = [&](int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(rng); };
  std::ostringstream src;
  std::string want;
  TModel a;
  src << "var a, b: array of AnsiString; v: AnsiString;\nbegin\n";
  int fresh = 0;
  for (int step = 0; step < 1000; ++step) {
    const int len = static_cast<int>(a.size());
    switch (a.size() > 40 ? pick(0, 1) : pick(0, 6)) {
      case 0: {  // shrink or grow
        const int n = pick(-1, len + 3);
        src << "SetLength(a, " << n << ");";
        a.resize(static_cast<std::size_t>(std::max(n, 0)));
        break;
      }
      case 1: {
        const int start = pick(-1, len + 1), count = pick(0, 5);
        src << "Delete(a, " << start << ", " << count << ");";
        ModelDelete(a, start, count);
        break;
      }
      case 2: {  // one new element
        const int start = pick(0, len + 2);
        const std::string e = "e" + std::to_string(++fresh);
        src << "v := 'e' + ToStr(" << fresh << "); Insert(v, a, " << start << ");";
        ModelInsert(a, {e}, start);
        break;
      }
      case 3: {  // the array into itself
        const int start = pick(0, len + 1);
        src << "Insert(a, a, " << start << ");";
        const TModel copy = a;
        ModelInsert(a, copy, start);
        break;
      }
      case 4: {  // a slice of itself, shared for a while with b
        const int start = pick(-2, len + 1), count = pick(0, 4), at = pick(0, len);
        src << "b := Copy(a, " << start << ", " << count << "); Insert(b, a, " << at << ");";
        ModelInsert(a, ModelCopy(a, start, count), at);
        break;
      }
      case 5: {  // a copy replaces the array
        const int start = pick(-2, len), count = pick(0, len + 1);
        src << "a := Copy(a, " << start << ", " << count << ");";
        a = ModelCopy(a, start, count);
        break;
      }
      default: {  // a second holder, then a write through one of them
        if (len == 0) {
          src << "b := a;";
          break;
        }
        const int at = pick(0, len - 1);
        const std::string e = "w" + std::to_string(++fresh);
        src << "b := a; a[" << at << "] := 'w' + ToStr(" << fresh << "); SetLength(b, 0);";
        a[static_cast<std::size_t>(at)] = e;
        break;
      }
    }
    src << " WriteLn(a);\n";
    want += Text(a) + "\n";
  }
  src << "end.\n";
  TRunResult r = CompileRun(src.str());
  EXPECT_EQ(r.Error, "");
  EXPECT_EQ(std::count(r.Out.begin(), r.Out.end(), '\n'), 1000);
  // The first differing line names the step.
  std::istringstream got(r.Out), exp(want);
  std::string g, e;
  for (int line = 1; std::getline(exp, e); ++line) {
    if (!std::getline(got, g)) g = "<missing>";
    if (g != e) {
      ADD_FAILURE() << "step " << line << ": got " << g << ", want " << e;
      break;
    }
  }
}

}  // namespace
}  // namespace vantrel::test
