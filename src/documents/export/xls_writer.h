// Single-sheet spreadsheet files in the BIFF2 record format, and the export
// of a data set into one.
//
// A file is a sequence of records, each a type word, a length word (the
// body's size) and the body, all little-endian:
//
//   BOF         $0809  6      words 0, $0010 (worksheet), 0
//   CODEPAGE    $0042  2      word 1250
//   DIMENSIONS  $0000  8      words: first row 0, MAXROWS, first column 0, MAXCOLS
//   INTEGER     $0002  9      row, column, 3 attribute bytes, unsigned word
//   NUMBER      $0003  15     row, column, 3 attribute bytes, IEEE double
//   LABEL       $0004  8 + n  row, column, 3 attribute bytes, n as a byte, n bytes of text
//   EOF         $000A  0
//
// Label text is converted from UTF-8 to the code page the file declares
// (Windows-1250; "?" for what it cannot hold; bytes that do not form UTF-8
// pass as they are) and then cut to 255 bytes.
//
// The cell routines write their first coordinate in the record's row
// position and the second in the column position.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "data/db_types.h"
#include "documents/export/export_file.h"
#include "rtl/charset.h"

namespace vantrel {

enum TAtributCell : uint8_t {
  acHidden,
  acLocked,
  acShaded,
  acBottomBorder,
  acTopBorder,
  acRightBorder,
  acLeftBorder,
  acLeft,
  acCenter,
  acRight,
  acFill
};

using TSetOfAtribut = TSmallSet<TAtributCell>;

// The three attribute bytes of a cell record: hidden $80 and locked $40 in
// byte 0; shaded $80 and the bottom, top, right and left borders $40, $20,
// $10, $08 in byte 2 together with the alignment, the first present of left
// 1, centre 2, right 3 and fill 4.  Byte 1 (font and format) stays 0.
void SetCellAtribut(TSetOfAtribut Value, std::array<uint8_t, 3>& FAtribut);

class TXLSWriter {
 public:
  // Creates the file, or truncates an existing one to length 0.
  explicit TXLSWriter(const std::string& vFileName);
  // Writes what is buffered and closes the file.
  ~TXLSWriter() = default;

  uint16_t MAXCOLS = 100;
  uint16_t MAXROWS = 65535;

  void WriteWord(uint16_t W) { FSTREAM->PutWord(W); }
  void WriteBOF();
  void WriteCodePage();
  void WriteDimension();
  void WriteEOF();

  void CellWord(uint16_t vCol, uint16_t vRow, uint16_t AValue, TSetOfAtribut vAtribut = {});
  void CellDouble(uint16_t vCol, uint16_t vRow, double AValue, TSetOfAtribut vAtribut = {});
  void CellStr(uint16_t vCol, uint16_t vRow, std::string_view AValue, TSetOfAtribut vAtribut = {});
  // One cell for the field's current value, by its type: text for strings,
  // Booleans, dates and times; INTEGER for small integer, integer, word
  // and auto-increment values 0-65535 and NUMBER for the others; NUMBER for
  // float and BCD; an empty LABEL for a null field and every other type.
  void WriteField(uint16_t vCol, uint16_t vRow, TField& Field);

  // Writes what is buffered and closes the file, raising a write error.
  void Close() { FSTREAM->Close(); }

 private:
  void CellHeader(uint16_t Type, uint16_t Length, uint16_t vCol, uint16_t vRow, TSetOfAtribut vAtribut);

  std::unique_ptr<ExportFile> FSTREAM;
};

// The code page the CODEPAGE record declares and label text is written in.
inline constexpr uint16_t kXLSCodePage = kCodePageWindows1250;

// Writes the data set to FName: BOF, CODEPAGE, DIMENSIONS, the field names
// in row 0, one row per record from the first (at most MAXROWS rows), EOF.
// The data set is left at its end.  The file is closed on every path; an
// error of the data set or the file goes to the caller unchanged.
void DataSetToXLS(TDataSet& DS, const std::string& FName);

}  // namespace vantrel
