// libFuzzer entry for the multi-tag index readers (make fuzz), and the
// input handler the bounded mutation test in tests/unit/xbase runs too
// (it includes this file with VANTREL_FUZZ_NO_ENTRY defined).
//
// Byte 0 picks the format (see MultiTagFormat), the rest is the file.  The
// file is opened over a fixed 20-record table (NAME C(10), QTY N(8,2),
// SOLD D); every tag is walked both ways under a step bound, searched with
// keys of its own type, filtered and positioned by percent; a record edit
// goes through TagUpdate; then a copy of the file gets a tag added and one
// deleted.  Only the engine's errors may come out (EZivazadError, and the
// expression error of a damaged key expression).
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "index_fuzz_harness.h"
#include "xbase/cdx_file.h"
#include "xbase/mdx.h"

namespace vantrel::fuzz {

enum class MultiTagFormat { Mdx = 0, Cdx = 1 };
inline constexpr int kMultiTagFormats = 2;

// The fixed table: 20 records of NAME C(10), QTY N(8,2), SOLD D (every
// fifth date empty).
inline std::vector<uint8_t> MultiTagFuzzTable() {
  std::vector<std::string> records;
  for (int i = 0; i < 20; ++i) {
    char rec[64];
    const int n = (i * 7) % 20;
    const double qty = (n - 8) * 12.25;
    char date[9];
    if (i % 5 == 4)
      std::snprintf(date, sizeof date, "        ");
    else
      std::snprintf(date, sizeof date, "2024%02d%02d", 1 + n % 12, 1 + n);
    std::snprintf(rec, sizeof rec, " %-10s%8.2f%s", ("NAME" + std::to_string(n)).c_str(), qty, date);
    records.push_back(rec);
  }
  return IndexFuzzDbf({{"NAME", 'C', 10, 0}, {"QTY", 'N', 8, 2}, {"SOLD", 'D', 8, 0}}, records);
}

// A search value of the tag's key type: finds 0..3, filter 4.
inline void MultiTagKey(XBobjIndexTag* tag, XBobjIndexKeyData& key, int i) {
  switch (tag->KeyType) {
    case 'N': {
      static const double v[] = {-24.5, 36.75, -1E9, 1E9, 0};
      key.PutFloat(v[i]);
      break;
    }
    case 'D': {
      static const int32_t v[] = {2460311, 2460400, 0, 9999999, 2460340};
      key.PutDate(v[i]);
      break;
    }
    default: {
      static const char* const v[] = {"NAME3", "NAME19", "A", "ZZZ", "NAME1"};
      key.PutString(v[i]);
      break;
    }
  }
}

// Opens (or creates) the index file "m" of the format beside the table;
// nullptr for a format not built here.
inline std::unique_ptr<XBobjIndexFile> OpenMultiTag(MultiTagFormat format, XBO_dBaseFld* t, const std::string& name,
                                                    bool create) {
  switch (format) {
    case MultiTagFormat::Mdx:
      return std::make_unique<XBobjMDXFile>(t, name, true, false, create, create);
    case MultiTagFormat::Cdx:
      return std::make_unique<XBobjCDXFile>(t, name, true, false, create, create);
  }
  return nullptr;
}

inline const char* MultiTagExt(MultiTagFormat format) { return format == MultiTagFormat::Mdx ? ".mdx" : ".cdx"; }

inline void ExerciseMultiTag(XBobjIndexFile& f, XBO_dBaseFld& t) {
  for (int32_t i = 0; i < f.TagCount() && i < 64; ++i) {
    XBobjIndexTag* tag = f.TagByNumber(i);
    ExerciseTag(tag, [tag](XBobjIndexKeyData& key, int k) { MultiTagKey(tag, key, k); });
  }
  t.XbGetRec(5);
  t.XbStringPutN(1, "NAME99");
  t.XbStringPutN(2, "-3.50");
  t.RECMODIFIED = true;
  f.TagUpdate(5, false);
  for (int32_t i = 0; i < f.TagCount(); ++i) f.TagByNumber(i)->TagClose();
}

// A copy of the file gets a tag added and its first tag deleted.
inline void ChangeMultiTagCopy(MultiTagFormat format, XBO_dBaseFld& t, const std::string& dir) {
  const std::string ext = MultiTagExt(format);
  const std::vector<uint8_t> bytes = IndexReadFile(dir + "/m" + ext);
  IndexWriteFile(dir + "/c" + ext, bytes.data(), bytes.size());
  auto f = OpenMultiTag(format, &t, "c", false);
  if (!f) return;
  f->AddTag("ADDED", "QTY", "", true, false);
  if (XBobjIndexTag* first = f->TagByNumber(0)) f->DeleteTag(std::string(first->TagName));
}

// Builds a sound file of the format with three tags over the fixed table
// (the seeds).
inline std::vector<uint8_t> MultiTagSeed(MultiTagFormat format) {
  const std::string dir = IndexScratch();
  const auto table = MultiTagFuzzTable();
  IndexWriteFile(dir + "/t.dbf", table.data(), table.size());
  {
    XBO_dBaseFld t(dir + "/t.dbf", "", true, false);
    t.XbOpen();
    auto f = OpenMultiTag(format, &t, "m", true);
    if (!f) return {};
    f->AddTag("NAME", "NAME", "", true, false);
    f->AddTag("QTY", "QTY", "", false, false);
    f->AddTag("SOLD", "SOLD", "QTY > 0", true, true);
  }
  std::vector<uint8_t> out(1, static_cast<uint8_t>(format));
  const std::vector<uint8_t> file = IndexReadFile(dir + "/m" + MultiTagExt(format));
  out.insert(out.end(), file.begin(), file.end());
  return out;
}

inline void RunMultiTagInput(const uint8_t* data, size_t size) {
  if (size < 1) return;
  const auto format = static_cast<MultiTagFormat>(data[0] % kMultiTagFormats);
  const std::string dir = IndexScratch();
  static const std::vector<uint8_t> table = MultiTagFuzzTable();
  IndexWriteFile(dir + "/t.dbf", table.data(), table.size());
  IndexWriteFile(dir + "/m" + MultiTagExt(format), data + 1, size - 1);
  XBO_dBaseFld t(dir + "/t.dbf", "", true, false);
  t.XbOpen();
  bool opened = true;
  WithExpressionErrors([&] {
    auto f = OpenMultiTag(format, &t, "m", false);
    if (!f) {
      opened = false;
      return;
    }
    ExerciseMultiTag(*f, t);
  });
  if (!opened) return;
  WithExpressionErrors([&] { ChangeMultiTagCopy(format, t, dir); });
}

}  // namespace vantrel::fuzz

#ifndef VANTREL_FUZZ_NO_ENTRY
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  vantrel::fuzz::RunMultiTagInput(data, size);
  return 0;
}
#endif
