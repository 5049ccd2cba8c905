// What the table data-set tests share: tables built byte by byte in a
// scratch folder and a data set opened over one of them.
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "db_handler_fixtures.h"
#include "xbase/dbf_dataset.h"

namespace xbtest {

// A data set over DIR/NAME (not opened).
inline std::unique_ptr<vantrel::TZivazadDataSet> DataSetOver(const ScratchDir& dir, const std::string& name) {
  auto ds = std::make_unique<vantrel::TZivazadDataSet>(nullptr);
  ds->SetDatabaseName(dir.path() + "/");
  ds->SetTableName(name);
  return ds;
}

// The five people of the handler tests in t.dbf, opened in a data set.
struct PeopleDataSet {
  ScratchDir dir;
  std::unique_ptr<vantrel::TZivazadDataSet> ds;
  explicit PeopleDataSet(const std::vector<Person>& people = FivePeople(), bool open = true) {
    WritePeople(dir / "t.dbf", people);
    ds = DataSetOver(dir, "t.dbf");
    if (open) ds->Open();
  }
  std::string Name() const { return ds->FieldByName("NAME")->AsString(); }
  // The names from the first record on, in the current order.
  std::vector<std::string> Names() {
    std::vector<std::string> out;
    ds->First();
    while (!ds->Eof()) {
      out.push_back(Name());
      ds->Next();
    }
    return out;
  }
  // The table's live records as python3-dbfread reads them (NAME only).
  std::vector<std::string> PeerNames() {
    std::vector<std::string> out;
    for (const std::string& l : PeerRead(dir / "t.dbf")) {
      const size_t a = l.find("|NAME="), b = l.find('|', a + 1);
      if (a != std::string::npos) out.push_back(l.substr(0, 1) + l.substr(a + 6, b - a - 6));
    }
    return out;
  }
};

}  // namespace xbtest
