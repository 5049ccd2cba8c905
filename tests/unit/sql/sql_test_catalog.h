// A fresh catalog folder with an engine pointed at it, for the statement
// tests.
#pragma once

#include <filesystem>
#include <initializer_list>
#include <string>
#include <vector>

#include "../rtl/temp_folder.h"
#include "sql/sql_engine.h"

namespace vantrel::sql::testing {

inline const char* kSalesTable =
    "id;city;qty;price;name\n"
    "1;Oslo;3;2.5;ann\n"
    "2;Rome;1;10;bob\n"
    "3;Oslo;5;4;cid\n";

class Db {
 public:
  Db() : Db({{"t", kSalesTable}}) {}
  Db(std::initializer_list<std::pair<std::string, std::string>> files) {
    std::filesystem::create_directory(Cat());
    for (const auto& [name, bytes] : files) Write(name, bytes);
    e.OpenCatalog(Cat());
  }
  std::string Cat() const { return dir / "cat"; }
  std::string File(const std::string& table) const { return Cat() + "/" + table + ".csv"; }
  void Write(const std::string& table, const std::string& bytes) const { dir.Write("cat/" + table + ".csv", bytes); }
  std::string Read(const std::string& table) const { return dir.Read("cat/" + table + ".csv"); }
  bool Exists(const std::string& table) const { return dir.Exists("cat/" + table + ".csv"); }

  int32_t Run(std::string_view sql) { return e.SQLDirect(sql); }
  // The error of a statement the engine refuses (SQLDirect gives 0), or
  // "accepted: N" when it gives N.
  std::string Refused(std::string_view sql) {
    const int32_t n = Run(sql);
    return n == 0 ? e.Error() : "accepted: " + std::to_string(n);
  }
  // The rows of set N, cells joined by "|".
  std::vector<std::string> Rows(int32_t n) {
    std::vector<std::string> out;
    TruqRecordSet* s = e.GetRecordSet(n);
    if (!s) return {"<no set>"};
    for (int32_t i = 0; i < s->GetRecordCount(); ++i) {
      TruqRecord* r = s->GetRecord(i);
      std::string line;
      for (int32_t k = 0; k < r->GetFieldCount(); ++k) line += (k ? "|" : "") + r->GetField(k).Value;
      out.push_back(line);
    }
    return out;
  }
  std::string Columns(int32_t n) {
    TruqRecordSet* s = e.GetRecordSet(n);
    return s ? s->GetShortFieldList() : "<no set>";
  }
  // Runs a SELECT and gives its rows (the set is released).
  std::vector<std::string> Query(std::string_view sql) {
    const int32_t n = Run(sql);
    if (n <= 0) return {"<" + std::to_string(n) + ": " + e.Error() + ">"};
    std::vector<std::string> rows = Rows(n);
    e.ReleaseRecordSet(n);
    return rows;
  }
  std::vector<std::string> Table(const std::string& name) {
    const int32_t n = e.IndexOfTable(name);
    return n > 0 ? Rows(n) : std::vector<std::string>{"<no table>"};
  }

  vantrel::testing::TempFolder dir;
  TruqSQL e;
};

}  // namespace vantrel::sql::testing
