// Data sets for the export tests: memory data sets made from a list of
// field definitions and filled row by row through the field objects.
#pragma once

#include <dirent.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "data/mem_dataset.h"
#include "rtl/datetime.h"
#include "rtl/exceptions.h"

namespace vantrel::exporttest {

struct FieldSpec {
  std::string name;
  TFieldType type;
  int32_t size = 0;
};

// An open, empty memory data set with these fields.
inline std::unique_ptr<TMemDataset> MakeDataSet(const std::vector<FieldSpec>& specs) {
  auto ds = std::make_unique<TMemDataset>(nullptr);
  for (const auto& s : specs) ds->FieldDefs()->Add(s.name, s.type, s.size);
  ds->CreateDataset();
  return ds;
}

// Appends one record; FILL sets its fields.
inline void AddRow(TDataSet& ds, const std::function<void()>& fill) {
  ds.Append();
  fill();
  ds.Post();
}

inline TField& F(TDataSet& ds, int i) { return *ds.Fields()->Fields(i); }

// The data set of the exact-bytes cases: ten fields of the common types,
// record 1 with a value in each but PAID, record 2 empty.
inline std::unique_ptr<TMemDataset> TypesDataSet() {
  auto ds = MakeDataSet({{"NAME", ftString, 20},
                         {"AGE", ftInteger},
                         {"PRICE", ftFloat},
                         {"OK", ftBoolean},
                         {"BORN", ftDate},
                         {"AT", ftTime},
                         {"STAMP", ftDateTime},
                         {"ID", ftAutoInc},
                         {"PAID", ftCurrency},
                         {"NOTE", ftMemo}});
  TMemDataset& d = *ds;
  AddRow(d, [&] {
    F(d, 0).SetAsString("Bob");
    F(d, 1).SetAsInteger(42);
    F(d, 2).SetAsFloat(1.5);
    F(d, 3).SetAsBoolean(true);
    F(d, 4).SetAsDateTime(EncodeDate(2024, 1, 31));
    F(d, 5).SetAsDateTime(EncodeTime(13, 5, 7, 0));
    F(d, 6).SetAsDateTime(EncodeDate(2024, 1, 31) + EncodeTime(13, 5, 7, 42));
    F(d, 7).SetAsInteger(1);
    F(d, 9).SetAsString("n");
  });
  AddRow(d, [] {});
  // Set after the rows: a required field refuses the empty record.
  F(d, 0).SetRequired(true);
  F(d, 7).SetReadOnly(true);
  d.First();
  return ds;
}

// A string field that fails on AsString while armed, in the data set's
// second record.
class FailingField : public TStringField {
 public:
  using TStringField::TStringField;
  static inline bool armed = false;

 protected:
  std::string GetAsString() const override {
    if (armed && DataSet()->RecNo() == 2) throw EDatabaseError("Broken value in record 2");
    return TStringField::GetAsString();
  }
};

// One FailingField "A" and the records x, y and z.
inline std::unique_ptr<TMemDataset> FailingDataSet() {
  auto ds = std::make_unique<TMemDataset>(nullptr);
  ds->FieldDefs()->Add("A", ftString, 10);
  auto* f = new FailingField(ds.get());
  f->SetFieldName("A");
  f->SetSize(10);
  f->SetDataSet(ds.get());
  ds->CreateDataset();
  for (const char* v : {"x", "y", "z"}) AddRow(*ds, [&] { F(*ds, 0).SetAsString(v); });
  return ds;
}

// Open descriptors of this process.
inline int OpenDescriptors() {
  int n = 0;
  if (DIR* d = opendir("/proc/self/fd")) {
    while (readdir(d)) ++n;
    closedir(d);
  }
  return n;
}

}  // namespace vantrel::exporttest
