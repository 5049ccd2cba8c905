// ds_export: reads a delimited text file (its first line names the fields,
// quoted values may span lines) through the data layer's CSV data set and
// writes it as an XML data packet and as a spreadsheet.
//
//   ds_export FILE.csv OUT.xml OUT.xls
//
// Prints the record count; errors go to standard error with exit status 1.
#include <cstdio>
#include <exception>

#include "data/text_dataset.h"
#include "documents/export/xls_writer.h"
#include "documents/export/xml_export.h"

int main(int argc, char** argv) {
  if (argc != 4) {
    std::fprintf(stderr, "usage: ds_export FILE.csv OUT.xml OUT.xls\n");
    return 2;
  }
  try {
    vantrel::TCSVDataset ds(nullptr);
    ds.SetFileName(argv[1]);
    ds.SetFileMustExist(true);
    ds.SetFirstLineAsSchema(true);
    ds.SetAllowMultiline(true);
    ds.SetReadOnly(true);
    ds.Open();
    vantrel::DataSetToXML(ds, argv[2]);
    vantrel::DataSetToXLS(ds, argv[3]);
    std::printf("%d records\n", ds.RecordCount());
    ds.Close();
  } catch (const std::exception& e) {
    std::fprintf(stderr, "ds_export: %s\n", e.what());
    return 1;
  }
  return 0;
}
