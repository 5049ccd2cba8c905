// Small helpers shared by the data-access tests.
#pragma once

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "data/dataset.h"
#include "data/mem_dataset.h"
#include "rtl/exceptions.h"

namespace vantrel::testing_data {

// A memory data set with ID (integer, required) and NAME (string 20), open,
// holding one record per name with IDs 1, 2, ...
inline std::unique_ptr<TMemDataset> MakeNames(const std::vector<std::string>& Names) {
  auto ds = std::make_unique<TMemDataset>(nullptr);
  ds->FieldDefs()->Add("ID", ftInteger, 0, true);
  ds->FieldDefs()->Add("NAME", ftString, 20);
  ds->CreateTable();
  ds->Open();
  int id = 1;
  for (const std::string& n : Names) {
    ds->Append();
    ds->FieldByName("ID")->SetAsInteger(id++);
    ds->FieldByName("NAME")->SetAsString(n);
    ds->Post();
  }
  ds->First();
  return ds;
}

// The NAME values in cursor order from the first record (the cursor ends at EOF).
inline std::string Names(TDataSet& ds, const char* Field = "NAME") {
  std::string out;
  ds.First();
  while (!ds.Eof()) {
    if (!out.empty()) out += ",";
    out += ds.FieldByName(Field)->AsString();
    ds.Next();
  }
  return out;
}

// F raises EDatabaseError with exactly Message.
inline void ExpectDbError(const std::function<void()>& F, const std::string& Message) {
  try {
    F();
    ADD_FAILURE() << "expected " << Message;
  } catch (const EDatabaseError& e) {
    EXPECT_EQ(std::string(e.what()), Message);
  }
}

}  // namespace vantrel::testing_data
