// One run of the text-file SQL engine over arbitrary statement text: a
// fresh engine over a scratch catalog holding two small tables (t and u,
// rewritten before every run, every other file removed), the text run
// through SQLDirect, then every open result set read cell by cell.  The
// limits are lowered so that a join or a growing text fails quickly.
//
// Only the exceptions that the engine lets through from lower layers may
// come out: a value that reads as no truth value (EVariantError), a short
// row ("fieldcount:"), file errors.  A text that names CONNECT is skipped:
// the harness never lets the engine near a folder other than its own.
#pragma once

#include <dirent.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <string>
#include <string_view>

#include "rtl/exceptions.h"
#include "sql/record_set.h"
#include "sql/sql_engine.h"
#include "sql/sql_strings.h"

namespace vantrel::fuzz {

inline const std::string& SqlScratch() {
  static const std::string dir = [] {
    char tmpl[] = "/tmp/sqlfuzzXXXXXX";
    const char* d = mkdtemp(tmpl);
    return std::string(d ? d : "/tmp/sqlfuzz-none");
  }();
  return dir;
}

inline void SqlPutFile(const std::string& path, std::string_view bytes) {
  FILE* f = std::fopen(path.c_str(), "wb");
  if (!f) return;
  std::fwrite(bytes.data(), 1, bytes.size(), f);
  std::fclose(f);
}

// The scratch catalog as every run starts it.
inline void ResetSqlCatalog() {
  const std::string& dir = SqlScratch();
  if (DIR* d = opendir(dir.c_str())) {
    while (dirent* e = readdir(d)) {
      const std::string name = e->d_name;
      if (name != "." && name != "..") ::unlink((dir + "/" + name).c_str());
    }
    closedir(d);
  }
  SqlPutFile(dir + "/t.csv", "id;city;qty;price;name\n1;Oslo;3;2.5;ann\n2;Rome;1;10;bob\n3;Oslo;5;4;cid\n4;;x;-1;\n");
  SqlPutFile(dir + "/u.csv", "id;tag\n1;a\n3;b\n3;c\n9;d\n");
}

inline void RunSqlInput(const uint8_t* data, size_t size) {
  if (size > 65536) return;
  const std::string text(reinterpret_cast<const char*>(data), size);
  if (sql::AsciiLower(text).find("connect") != std::string::npos) return;
  ResetSqlCatalog();
  sql::TruqSQL engine;
  engine.Limits.MaxRows = 5000;
  engine.Limits.MaxBytes = 1 << 20;
  engine.Limits.MaxJoinRows = 20000;
  if (engine.OpenCatalog(SqlScratch()) != -1) return;
  try {
    (void)engine.SQLDirect(text);
  } catch (const EVariantError&) {
  } catch (const EConvertError&) {
  } catch (const EInOutError&) {
  } catch (const Exception& e) {
    // A short row's cell: the record sets' own error.
    if (e.Message().rfind("fieldcount:", 0) != 0) throw;
  }
  (void)engine.Error();
  for (int32_t n = 1; n <= engine.GetRecordSetCount(); ++n) {
    sql::TruqRecordSet* set = engine.GetRecordSet(n);
    for (int32_t r = 0; r < set->GetRecordCount(); ++r) {
      sql::TruqRecord* row = set->GetRecord(r);
      for (int32_t c = 0; c < row->GetFieldCount(); ++c) (void)row->GetField(c).Value.size();
    }
    (void)set->SaveToText();
  }
}

}  // namespace vantrel::fuzz
