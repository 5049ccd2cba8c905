#include "sql/sql_engine.h"

#include <sys/stat.h>

#include <algorithm>

#include "sql/sql_strings.h"

namespace vantrel::sql {

namespace {

bool IsDirectory(const std::string& path) {
  struct stat st {};
  return !path.empty() && ::stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

bool IsFile(const std::string& path) {
  struct stat st {};
  return ::stat(path.c_str(), &st) == 0 && !S_ISDIR(st.st_mode);
}

}  // namespace

bool IsValidTableName(std::string_view name) {
  if (name.empty()) return false;
  for (char c : name)
    if (c == '/' || static_cast<unsigned char>(c) < 32) return false;
  return true;
}

TruqSQL::TruqSQL() = default;
TruqSQL::~TruqSQL() {
  FQueries.clear();
  FRecordSets.clear();
}

int32_t TruqSQL::AddRecordSet(std::string_view name) {
  auto set = std::make_unique<TruqRecordSet>();
  set->Name.assign(name);
  FRecordSets.push_back(std::move(set));
  return static_cast<int32_t>(FRecordSets.size());
}

TruqRecordSet* TruqSQL::GetRecordSet(int32_t number) {
  if (number < 1 || number > GetRecordSetCount()) return nullptr;
  return FRecordSets[static_cast<std::size_t>(number) - 1].get();
}

bool TruqSQL::ReleaseRecordSet(int32_t number) {
  if (number < 1 || number > GetRecordSetCount()) return false;
  FRecordSets.erase(FRecordSets.begin() + (number - 1));
  return true;
}

int32_t TruqSQL::IndexOfRecordSet(std::string_view name) const {
  for (std::size_t i = 0; i < FRecordSets.size(); ++i)
    if (SameTextAscii(FRecordSets[i]->Name, name)) return static_cast<int32_t>(i) + 1;
  return -1;
}

int32_t TruqSQL::OpenCatalog(const std::string& folder) {
  FInMemoryDatabase = AsciiLower(TrimControl(folder)) == ":memory:";
  if (FInMemoryDatabase || IsDirectory(folder)) {
    FCatalog = folder;
    return -1;
  }
  Err("Catalog " + folder + " does not exist");
  return 0;
}

std::string TruqSQL::TablePath(std::string_view name) const {
  if (!IsValidTableName(name)) return {};
  std::string path = FCatalog;
  path += '/';
  path += name;
  path += ".csv";
  return path;
}

bool TruqSQL::OpenTable(std::string_view name, bool persistent) {
  if (!IsValidTableName(name)) return false;
  if (FInMemoryDatabase) persistent = false;
  if (persistent && !IsDirectory(FCatalog)) return false;
  if (IndexOfRecordSet(name) >= 0) return false;
  const std::string path = TablePath(name);
  if (persistent && !IsFile(path)) return false;
  AddRecordSet(name);
  TruqRecordSet* set = FRecordSets.back().get();
  set->Persistent = persistent;
  if (!persistent) return false;
  return set->LoadFromFile(path);
}

std::string TruqSQL::UniqueName() { return "$$$" + std::to_string(FNameCounter++); }

TruqSQLQuery* TruqSQL::AddQuery() {
  FQueries.push_back(std::make_unique<TruqSQLQuery>());
  FQueries.back()->Engine = this;
  return FQueries.back().get();
}

bool TruqSQL::DeleteQuery(TruqSQLQuery* query) {
  auto it = std::find_if(FQueries.begin(), FQueries.end(), [&](const auto& q) { return q.get() == query; });
  if (it == FQueries.end()) return false;
  FQueries.erase(it);
  return true;
}

}  // namespace vantrel::sql
