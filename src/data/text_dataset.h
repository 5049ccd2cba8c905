// The text-file data sets.  Every field is a string field of its schema
// width.  A Schema line is "NAME=WIDTH"; a name without a width takes
// DefaultRecordLength (250 unless set).
//
// TFixedFormatDataset reads fixed-width lines: each field takes its width
// of characters in schema order (without a schema, one field "Line" of
// DefaultRecordLength characters), and what lies beyond the last field
// becomes one more field, Field<N+1>, written back as it was.  With
// TrimSpace (the default) the blanks around a value are dropped; written
// lines pad every value with blanks to its width and end with the file's
// own line end.
//
// TSDFDataset (also TCSVDataset) reads delimited records: values separated
// by the delimiter (","), one record a line (LF, CR LF or CR).  A value in
// double quotes may hold the delimiter, line breaks of any kind and "" for a
// quote; the record goes on to the value's closing quote.  A file that is
// not such text (a quoted value without its closing quote, anything but the
// delimiter or a line end after a closing quote, a NUL character) is refused
// with EDatabaseError naming the file and the line, and the data set stays
// closed.  AllowMultiline is kept as a setting; quoted line breaks are read
// either way.  The fields come from the Schema, else from the first record
// when FirstLineAsSchema is set, else they are named Field1 ... FieldN
// after the first record's values; every field (a Schema width too) is at
// least as wide as its longest value, and a longer value set later is kept
// whole (the field reads it whole; its Size stays).  Values beyond the
// fields become further fields Field<N+1> ... (as wide as their longest
// value) and are written back; RemoveExtraColumns drops them.  Records are
// written one a line, ended by the file's own line end (its first one; LF
// for a new file); values holding the delimiter, a quote, CR or LF are
// quoted, with inner quotes doubled, and a record of one empty value is
// written as "".  The header line is written back as the file held it,
// also where a blank or repeated name gave a field another name (Field2,
// name_1).
//
// The whole file is read when the data set opens.  Changes are written
// when it closes, to a temporary file in the same folder that is renamed
// over the original.  A missing file raises "File %s not found" with
// FileMustExist; without it the data set opens empty and the file is made
// when it closes.  A ReadOnly data set refuses changes and never writes.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "data/mem_dataset.h"
#include "rtl/string_list.h"

namespace vantrel {

class TFixedFormatDataset : public TCustomBufDataset {
  VANTREL_RTL_CLASS(TFixedFormatDataset, TCustomBufDataset)
 public:
  explicit TFixedFormatDataset(TComponent* AOwner);
  ~TFixedFormatDataset() override;

  const std::string& FileName() const { return FFileName; }
  // EDatabaseError on an open data set.
  void SetFileName(const std::string& Value);
  bool FileMustExist() const { return FFileMustExist; }
  void SetFileMustExist(bool Value) { FFileMustExist = Value; }
  bool TrimSpace() const { return FTrimSpace; }
  void SetTrimSpace(bool Value);
  int32_t DefaultRecordLength() const { return FDefaultRecordLength; }
  // ERangeError "Range check error" for a negative length (the value stays).
  void SetDefaultRecordLength(int64_t Value);
  TStringList* Schema() const { return FSchema.get(); }
  // Copies Value's lines (EDatabaseError on an open data set).
  void SetSchema(TStrings* Value);

  // Deletes the records whose values are all blank (an open data set).
  void RemoveBlankRecords();
  // Drops the values beyond the schema's fields: those of an open data set
  // are not written back, and a closed one does not read them.
  void RemoveExtraColumns();

 protected:
  void InternalOpen() override;
  void InternalLoadRecords() override;
  void InternalPost() override;
  void InternalDelete() override;
  void InternalAddRecord(TRecordBuffer Buffer, bool DoAppend) override;
  void DoBeforeClose() override;
  void InternalClose() override;

  // The records of the file's text, one vector of values each; the field
  // names when the text names them (the delimited first line).
  virtual std::vector<std::vector<std::string>> ParseRecords(const std::string& Text);
  virtual std::string FormatRecords(const std::vector<std::vector<std::string>>& Records);
  // Field names for a file without schema, after its records.
  virtual std::vector<std::string> DefaultFieldNames(const std::vector<std::vector<std::string>>& Records);

  // Fields named by the file or numbered (no schema) are made wide enough
  // for their longest value.
  virtual bool FitNamedFields() const { return false; }
  // Schema fields as (name, width).
  std::vector<std::pair<std::string, int32_t>> SchemaFields() const;
  void CheckInactiveSetting();

  // The names a delimited header line gave (empty for none), and that
  // line's values as the file held them (written back unchanged).
  std::vector<std::string> FHeaderNames;
  std::vector<std::string> FHeaderText;
  // The file's line end (its first one; LF for a file without one).
  std::string FLineEnd = "\n";
  int32_t FSchemaFieldCount = 0;

 private:
  void WriteBack();

  std::string FFileName;
  bool FFileMustExist = false;
  bool FTrimSpace = true;
  int32_t FDefaultRecordLength = 250;
  std::unique_ptr<TStringList> FSchema;
  bool FRemoveExtra = false;
  bool FChanged = false;
  bool FFileExisted = false;
  std::vector<std::vector<std::string>> FLoading;
};

class TSDFDataset : public TFixedFormatDataset {
  VANTREL_RTL_CLASS(TSDFDataset, TFixedFormatDataset)
 public:
  explicit TSDFDataset(TComponent* AOwner);
  // Closes while this class's own writer is still there: a data set freed
  // open writes its records back delimited, as Close does.
  ~TSDFDataset() override;

  char Delimiter() const { return FDelimiter; }
  // EDatabaseError for a quote, CR, LF or NUL (or on an open data set).
  void SetDelimiter(char Value);
  bool AllowMultiline() const { return FAllowMultiline; }
  void SetAllowMultiline(bool Value);
  // One setting, reached as FirstLineSchema and FirstLineIsSchema.
  bool FirstLineAsSchema() const { return FFirstLineAsSchema; }
  void SetFirstLineAsSchema(bool Value);

 protected:
  std::vector<std::vector<std::string>> ParseRecords(const std::string& Text) override;
  std::string FormatRecords(const std::vector<std::vector<std::string>>& Records) override;
  std::vector<std::string> DefaultFieldNames(const std::vector<std::vector<std::string>>& Records) override;
  bool FitNamedFields() const override { return true; }
  // A delimited file has no widths: a value longer than its field is kept
  // whole and written back whole.
  bool KeepsLongStrings() const override { return true; }

 private:
  char FDelimiter = ',';
  bool FAllowMultiline = false;
  bool FFirstLineAsSchema = false;
};

// There is no separate CSV class.
using TCSVDataset = TSDFDataset;

// The delimited-text reader and writer.  The reader's messages name Source
// (the file) and the line; it refuses what it cannot read whole.  LineEnd,
// when given, receives the first line end that ends a record (unchanged
// when none does).
std::vector<std::vector<std::string>> ParseDelimitedText(const std::string& Text, char Delimiter,
                                                         std::string_view Source, std::string* LineEnd = nullptr);
// One line (without its line end): quoted where a value needs it.
std::string FormatDelimitedLine(const std::vector<std::string>& Values, char Delimiter);

}  // namespace vantrel
