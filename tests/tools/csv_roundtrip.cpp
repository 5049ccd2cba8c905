// csv_roundtrip: opens a delimited text file with the data layer's CSV data
// set and writes it back, for the test that judges the result with Python's
// csv module.
//
//   csv_roundtrip FILE DELIMITER HEADER rewrite
//   csv_roundtrip FILE DELIMITER HEADER append VALUE...
//
// DELIMITER is one character ("tab" for a tab); HEADER is 1 when the first
// record names the fields.  rewrite edits the first record without changing
// it (so the whole file is written again); append adds a record of the
// given values, in field order.  Prints the record count; errors go to
// standard error with exit status 1.
#include <cstdio>
#include <cstring>
#include <exception>
#include <string>

#include "data/fields.h"
#include "data/text_dataset.h"

int main(int argc, char** argv) {
  if (argc < 5 || (std::strcmp(argv[4], "rewrite") != 0 && std::strcmp(argv[4], "append") != 0)) {
    std::fprintf(stderr, "usage: csv_roundtrip FILE DELIMITER HEADER rewrite|append [VALUE...]\n");
    return 2;
  }
  try {
    vantrel::TCSVDataset ds(nullptr);
    ds.SetFileName(argv[1]);
    ds.SetFileMustExist(true);
    ds.SetDelimiter(std::strcmp(argv[2], "tab") == 0 ? '\t' : argv[2][0]);
    ds.SetFirstLineAsSchema(std::strcmp(argv[3], "1") == 0);
    ds.Open();
    if (std::strcmp(argv[4], "rewrite") == 0) {
      if (!ds.IsEmpty()) {
        ds.First();
        ds.Edit();
        vantrel::TField* f = ds.Fields()->Fields(0);
        f->SetAsString(f->AsString());
        ds.Post();
      }
    } else {
      ds.Append();
      for (int k = 5; k < argc && k - 5 < ds.FieldCount(); ++k) ds.Fields()->Fields(k - 5)->SetAsString(argv[k]);
      ds.Post();
    }
    std::printf("%d records\n", ds.RecordCount());
    ds.Close();
  } catch (const std::exception& e) {
    std::fprintf(stderr, "csv_roundtrip: %s\n", e.what());
    return 1;
  }
  return 0;
}
