// One run of the delimited-text reader and writer over arbitrary bytes: byte
// 0 picks the delimiter (bits 0-1: comma, semicolon, tab, bar) and whether
// the first record names the fields (bit 2); the rest is the file.
//
// The reader either refuses the text with EDatabaseError or reads records
// that, written and read again, are the same.  The CSV data set over the
// same bytes as a file either refuses to open (and the file is left as it
// was) or reads every value the reader read, and after a write-back reads
// the same values again.  A broken rule is returned as a description (empty
// when all held); an exception other than EDatabaseError escapes to the
// caller (the fuzzer reports it, the mutation test fails).
#pragma once

#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "data/fields.h"
#include "data/text_dataset.h"
#include "rtl/exceptions.h"

namespace vantrel::fuzz {

using DelimitedRows = std::vector<std::vector<std::string>>;

// In memory where the machine has /dev/shm: the data set syncs every file
// it writes.
inline const std::string& DelimitedScratch() {
  static const std::string dir = [] {
    char shm[] = "/dev/shm/csvfuzzXXXXXX";
    if (const char* d = mkdtemp(shm)) return std::string(d);
    char tmpl[] = "/tmp/csvfuzzXXXXXX";
    const char* d = mkdtemp(tmpl);
    return std::string(d ? d : "/tmp");
  }();
  return dir;
}

inline std::string DelimitedFileBytes(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// Every field of every record, as text.
inline DelimitedRows DelimitedDatasetRows(TSDFDataset& d) {
  DelimitedRows rows;
  d.First();
  while (!d.Eof()) {
    std::vector<std::string> r;
    for (TField* f : *d.Fields()) r.push_back(f->AsString());
    rows.push_back(std::move(r));
    d.Next();
  }
  return rows;
}

inline std::string RunDelimitedInput(const uint8_t* data, size_t size) {
  if (size < 1 || size > 65536) return {};
  static const char kDelimiters[] = {',', ';', '\t', '|'};
  const char delimiter = kDelimiters[data[0] & 3];
  const bool header = (data[0] & 4) != 0;
  const std::string text(reinterpret_cast<const char*>(data + 1), size - 1);

  DelimitedRows records;
  bool refused = false;
  try {
    records = ParseDelimitedText(text, delimiter, "input");
  } catch (const EDatabaseError&) {
    refused = true;
  }
  if (!refused) {
    std::string written;
    for (const auto& r : records) written += FormatDelimitedLine(r, delimiter) + "\n";
    DelimitedRows again;
    try {
      again = ParseDelimitedText(written, delimiter, "output");
    } catch (const EDatabaseError& e) {
      return std::string("the reader refused what the writer wrote: ") + e.what();
    }
    if (again != records) return "written and read again, the records differ";
  }

  const std::string path = DelimitedScratch() + "/f.csv";
  {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << text;
  }
  DelimitedRows before;
  try {
    TCSVDataset d(nullptr);
    d.SetFileName(path);
    d.SetDelimiter(delimiter);
    d.SetFirstLineAsSchema(header);
    d.Open();
    if (refused) return "the data set opened a file the reader refuses";
    before = DelimitedDatasetRows(d);
    // Each value the reader read, in its field; missing ones are empty.
    const std::size_t skip = header && !records.empty() ? 1 : 0;
    if (before.size() != records.size() - skip) return "the data set holds another number of records";
    for (std::size_t r = 0; r < before.size(); ++r)
      for (std::size_t k = 0; k < before[r].size(); ++k) {
        const auto& rec = records[r + skip];
        if (before[r][k] != (k < rec.size() ? rec[k] : std::string())) return "the data set changed a value";
      }
    if (!d.IsEmpty()) {
      d.First();
      d.Edit();
      d.Fields()->Fields(0)->SetAsString(d.Fields()->Fields(0)->AsString());
      d.Post();
    }
    d.Close();
  } catch (const EDatabaseError&) {
    if (DelimitedFileBytes(path) != text) return "a file the data set refused was changed";
    return {};
  }
  TCSVDataset d(nullptr);
  d.SetFileName(path);
  d.SetDelimiter(delimiter);
  d.SetFirstLineAsSchema(header);
  try {
    d.Open();
  } catch (const EDatabaseError& e) {
    return std::string("the data set refused the file it wrote: ") + e.what();
  }
  if (DelimitedDatasetRows(d) != before) return "written back and read again, the values differ";
  d.Close();
  return {};
}

}  // namespace vantrel::fuzz
