// One run of the NDX and NTX readers over an arbitrary index file: byte 0
// picks the format (even NDX, odd NTX), the rest is the file.  The file is
// opened over a fixed 20-record table, walked forward and backward under a
// step bound, searched, filtered, positioned by percent, and updated after
// a record edit.  Only the engine's errors may come out (EZivazadError, the
// expression error of a damaged key expression, and what evaluating a key
// expression raises on a record, as every expression does: a division by
// zero, a value that does not convert, an invalid operation); anything else
// escapes to the caller (the fuzzer reports it, the mutation test fails).
#pragma once

#include <fcntl.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "expression_errors.h"
#include "xbase/dbf_fields.h"
#include "xbase/ndx.h"
#include "xbase/ntx.h"
#include "xbase/xb_errors.h"

namespace vantrel::fuzz {

inline const std::string& IndexScratch() {
  static const std::string dir = [] {
    char tmpl[] = "/tmp/indexfuzzXXXXXX";
    const char* d = mkdtemp(tmpl);
    return std::string(d ? d : "/tmp");
  }();
  return dir;
}

struct IndexFuzzField {
  const char* name;
  char type;
  uint8_t length, decimals;
};

// A dBase III table of the fields and records (each record its deletion
// byte and fields, padded with blanks).
inline std::vector<uint8_t> IndexFuzzDbf(const std::vector<IndexFuzzField>& fields,
                                         const std::vector<std::string>& records) {
  const size_t headLen = 32 * (fields.size() + 1) + 1;
  size_t recLen = 1;
  for (const auto& f : fields) recLen += f.length;
  std::vector<uint8_t> b(headLen, 0);
  b[0] = 0x03;
  b[1] = 124;
  b[2] = 1;
  b[3] = 1;
  b[4] = static_cast<uint8_t>(records.size());
  b[8] = static_cast<uint8_t>(headLen);
  b[10] = static_cast<uint8_t>(recLen);
  for (size_t i = 0; i < fields.size(); ++i) {
    uint8_t* d = &b[32 + 32 * i];
    for (size_t k = 0; fields[i].name[k]; ++k) d[k] = static_cast<uint8_t>(fields[i].name[k]);
    d[11] = static_cast<uint8_t>(fields[i].type);
    d[16] = fields[i].length;
    d[17] = fields[i].decimals;
  }
  b[headLen - 1] = 0x0D;
  for (std::string rec : records) {
    rec.resize(recLen, ' ');
    b.insert(b.end(), rec.begin(), rec.end());
  }
  b.push_back(0x1A);
  return b;
}

// A dBase III table of 20 records with one C(100) field NAME.
inline std::vector<uint8_t> IndexFuzzTable() {
  std::vector<std::string> records;
  for (int i = 0; i < 20; ++i) records.push_back(" NAME" + std::to_string((i * 7) % 20));
  return IndexFuzzDbf({{"NAME", 'C', 100, 0}}, records);
}

// Writes over the file in place and cuts it to size: emptying a file
// before rewriting it makes some file systems flush it on close, which
// made each run wait for the disk.
inline void IndexWriteFile(const std::string& path, const uint8_t* data, size_t size) {
  const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT, 0644);
  if (fd < 0) return;
  size_t done = 0;
  while (done < size) {
    const ssize_t n = ::pwrite(fd, data + done, size - done, static_cast<off_t>(done));
    if (n <= 0) break;
    done += static_cast<size_t>(n);
  }
  if (::ftruncate(fd, static_cast<off_t>(size)) != 0) {
  }
  ::close(fd);
}

// The file's bytes (none when it cannot be read).
inline std::vector<uint8_t> IndexReadFile(const std::string& path) {
  std::vector<uint8_t> out;
  std::FILE* in = std::fopen(path.c_str(), "rb");
  if (!in) return out;
  int c;
  while ((c = std::fgetc(in)) != EOF) out.push_back(static_cast<uint8_t>(c));
  std::fclose(in);
  return out;
}

// Walks the tag both ways under a step bound, then finds, positions by
// percent and filters with the keys Fill puts into a search value (finds
// with 0..3, filters with 4).
template <class FillKey>
inline void ExerciseTag(XBobjIndexTag* tag, FillKey Fill) {
  tag->TagOpen(0);
  int steps = 0;
  for (int32_t r = tag->KeyRead(TOP_RECORD); r != 0 && steps < 200; r = tag->KeyRead(NEXT_RECORD)) ++steps;
  steps = 0;
  for (int32_t r = tag->KeyRead(BTTM_RECORD); r != 0 && steps < 200; r = tag->KeyRead(PREV_RECORD)) ++steps;
  for (int i = 0; i < 4; ++i) {
    XBobjIndexKeyData key(0);
    Fill(key, i);
    key.Tag = IgnoreRecNum;
    tag->KeyFind(&key);
  }
  tag->SetKeyPercent(0.5, false);
  tag->GetKeyPercent(3, false);
  for (int op = 129; op <= 134; ++op) {
    XBobjIndexKeyData key(0);
    Fill(key, 4);
    TxbHugeSet set;
    tag->KeyFilter(std::string(1, static_cast<char>(op)), &key, &set);
  }
}

inline void ExerciseIndex(XBobjIndexFile& f, XBO_dBaseFld& t) {
  XBobjIndexTag* tag = f.TagByNumber(0);
  if (!tag) return;
  ExerciseTag(tag, [](XBobjIndexKeyData& key, int i) {
    static const char* const texts[] = {"NAME3", "NAME19", "A", "ZZZ", "NAME1"};
    key.PutString(texts[i]);
  });
  t.XbGetRec(5);
  t.XbStringPutN(1, "NAME99");
  t.RECMODIFIED = true;
  f.TagUpdate(5, false);
  tag->TagClose();
}

// Builds the sound file of one format over the fixed table (seeds).
inline std::vector<uint8_t> IndexFuzzSeed(bool ntx) {
  const std::string dir = IndexScratch();
  const auto table = IndexFuzzTable();
  IndexWriteFile(dir + "/t.dbf", table.data(), table.size());
  {
    XBO_dBaseFld t(dir + "/t.dbf", "", true, false);
    t.XbOpen();
    std::unique_ptr<XBobjIndexFile> f;
    if (ntx)
      f = std::make_unique<XBobjNTXFile>(&t, "m", true, false, true, true);
    else
      f = std::make_unique<XBobjNDXFile>(&t, "m", true, false, true, true);
    f->AddTag("m", "NAME", "", true, false);
  }
  return IndexReadFile(dir + (ntx ? "/m.ntx" : "/m.ndx"));
}

inline void RunIndexInput(const uint8_t* data, size_t size) {
  if (size < 1) return;
  const bool ntx = data[0] & 1;
  const std::string dir = IndexScratch();
  static const std::vector<uint8_t> table = IndexFuzzTable();
  IndexWriteFile(dir + "/t.dbf", table.data(), table.size());
  IndexWriteFile(dir + (ntx ? "/m.ntx" : "/m.ndx"), data + 1, size - 1);
  WithExpressionErrors([&] {
    XBO_dBaseFld t(dir + "/t.dbf", "", true, false);
    t.XbOpen();
    std::unique_ptr<XBobjIndexFile> f;
    if (ntx)
      f = std::make_unique<XBobjNTXFile>(&t, "m", true, false, false, false);
    else
      f = std::make_unique<XBobjNDXFile>(&t, "m", true, false, false, false);
    ExerciseIndex(*f, t);
  });
}

}  // namespace vantrel::fuzz
