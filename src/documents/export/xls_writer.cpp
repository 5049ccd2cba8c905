/*
 * Writes a data set as a one-sheet spreadsheet file, a flat run of records that each carry a type
 * word, a length word and a body. DataSetToXLS puts out the opening records, the field names in
 * row 0, one row for each data record and the end record, in that order. Cells share CellHeader,
 * and the length given to it must match the bytes its caller writes next. Everything goes through
 * ExportFile's buffer, so a write error may show only at Close.
 */
#include "documents/export/xls_writer.h"

#include <algorithm>

#include "data/dataset.h"
#include "data/fields.h"

namespace vantrel {

namespace {

enum : uint16_t {
  kRecDimensions = 0x0000,
  kRecInteger = 0x0002,
  kRecNumber = 0x0003,
  kRecLabel = 0x0004,
  kRecEOF = 0x000A,
  kRecCodePage = 0x0042,
  kRecBOF = 0x0809,
};

// Row word, column word and the three attribute bytes.
constexpr uint16_t kCellHeaderSize = 7;
// A label's length is stored in a single byte.
constexpr std::size_t kMaxLabel = 255;

}  // namespace

// The alignments share the low bits as a number, so only one can hold and the first match wins.
// Locked, top border and centre together give 0x40, 0 and 0x22.
void SetCellAtribut(TSetOfAtribut Value, std::array<uint8_t, 3>& FAtribut) {
  FAtribut = {0, 0, 0};
  if (Value.Contains(acHidden)) FAtribut[0] |= 0x80;
  if (Value.Contains(acLocked)) FAtribut[0] |= 0x40;
  if (Value.Contains(acShaded)) FAtribut[2] |= 0x80;
  if (Value.Contains(acBottomBorder)) FAtribut[2] |= 0x40;
  if (Value.Contains(acTopBorder)) FAtribut[2] |= 0x20;
  if (Value.Contains(acRightBorder)) FAtribut[2] |= 0x10;
  if (Value.Contains(acLeftBorder)) FAtribut[2] |= 0x08;
  if (Value.Contains(acLeft))
    FAtribut[2] |= 1;
  else if (Value.Contains(acCenter))
    FAtribut[2] |= 2;
  else if (Value.Contains(acRight))
    FAtribut[2] |= 3;
  else if (Value.Contains(acFill))
    FAtribut[2] |= 4;
}

TXLSWriter::TXLSWriter(const std::string& vFileName) : FSTREAM(std::make_unique<ExportFile>(vFileName)) {}

void TXLSWriter::WriteBOF() {
  WriteWord(kRecBOF);
  // The length counts the body only, here three words.
  WriteWord(6);
  WriteWord(0);
  WriteWord(0x0010);  // worksheet
  WriteWord(0);
}

void TXLSWriter::WriteCodePage() {
  WriteWord(kRecCodePage);
  WriteWord(2);
  WriteWord(kXLSCodePage);
}

void TXLSWriter::WriteDimension() {
  WriteWord(kRecDimensions);
  WriteWord(8);
  WriteWord(0);
  // This record precedes the rows, so it states the limits rather than the real extent; MAXCOLS
  // must be raised before it is written.
  WriteWord(MAXROWS);
  WriteWord(0);
  WriteWord(MAXCOLS);
}

void TXLSWriter::WriteEOF() {
  WriteWord(kRecEOF);
  WriteWord(0);
}

// Whatever the names say, the first position is the row and the second the column: DataSetToXLS
// passes 0 and the field index for the header cells.
void TXLSWriter::CellHeader(uint16_t Type, uint16_t Length, uint16_t vCol, uint16_t vRow, TSetOfAtribut vAtribut) {
  std::array<uint8_t, 3> atribut;
  SetCellAtribut(vAtribut, atribut);
  WriteWord(Type);
  WriteWord(Length);
  WriteWord(vCol);
  WriteWord(vRow);
  for (uint8_t b : atribut) FSTREAM->PutByte(b);
}

void TXLSWriter::CellWord(uint16_t vCol, uint16_t vRow, uint16_t AValue, TSetOfAtribut vAtribut) {
  CellHeader(kRecInteger, kCellHeaderSize + 2, vCol, vRow, vAtribut);
  WriteWord(AValue);
}

void TXLSWriter::CellDouble(uint16_t vCol, uint16_t vRow, double AValue, TSetOfAtribut vAtribut) {
  CellHeader(kRecNumber, kCellHeaderSize + 8, vCol, vRow, vAtribut);
  FSTREAM->PutDouble(AValue);
}

void TXLSWriter::CellStr(uint16_t vCol, uint16_t vRow, std::string_view AValue, TSetOfAtribut vAtribut) {
  // Converted first because the header needs the final size: "abc" gives 7 + 1 + 3 = 11.
  const std::string text = Utf8ToSingleByteKeepingBytes(AValue, kXLSCodePage, kMaxLabel);
  CellHeader(kRecLabel, static_cast<uint16_t>(kCellHeaderSize + 1 + text.size()), vCol, vRow, vAtribut);
  FSTREAM->PutByte(static_cast<uint8_t>(text.size()));
  FSTREAM->Put(text);
}

void TXLSWriter::WriteField(uint16_t vCol, uint16_t vRow, TField& Field) {
  switch (Field.DataType()) {
    case ftString:
    case ftBoolean:
    case ftDate:
    case ftTime:
    case ftDateTime:
    case ftWideString:
      CellStr(vCol, vRow, Field.AsString());
      return;
    case ftSmallint:
    case ftInteger:
    case ftWord:
    case ftAutoInc:
      if (Field.IsNull()) break;
      // 65535 still fits an INTEGER cell; 65536 and -1 go out as doubles.
      if (const int32_t v = Field.AsInteger(); v >= 0 && v <= 0xFFFF)
        CellWord(vCol, vRow, static_cast<uint16_t>(v));
      else
        CellDouble(vCol, vRow, v);  // the INTEGER cell would keep it modulo 65536
      return;
    case ftFloat:
    case ftBCD:
      if (Field.IsNull()) break;
      CellDouble(vCol, vRow, Field.AsFloat());
      return;
    default:
      break;
  }
  // Null fields and the types without a cell of their own.
  CellStr(vCol, vRow, "");
}

void DataSetToXLS(TDataSet& DS, const std::string& FName) {
  TXLSWriter w(FName);
  const int32_t count = DS.FieldCount();
  if (count > w.MAXCOLS) w.MAXCOLS = static_cast<uint16_t>(std::min<int32_t>(count + 1, 0xFFFF));
  std::vector<TField*> fields(DS.Fields()->begin(), DS.Fields()->end());
  w.WriteBOF();
  w.WriteCodePage();
  w.WriteDimension();
  for (int32_t c = 0; c < count; ++c) w.CellStr(0, static_cast<uint16_t>(c), fields[c]->FieldName());
  // Wider than a word: a word would wrap from 65535 to 0 and overwrite the
  // header row.
  int64_t row = 1;
  DS.First();
  // Records beyond row MAXROWS are left out without an error. The data set stays where the loop
  // ended.
  while (!DS.Eof() && row <= w.MAXROWS) {
    for (int32_t c = 0; c < count; ++c) w.WriteField(static_cast<uint16_t>(row), static_cast<uint16_t>(c), *fields[c]);
    ++row;
    DS.Next();
  }
  w.WriteEOF();
  // Closed explicitly because ExportFile's destructor swallows a write error.
  w.Close();
}

}  // namespace vantrel
