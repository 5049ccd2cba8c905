// sql_driver: runs SQL text with the text-file SQL engine over a catalog.
//
//   sql_driver [--repeat N] [--header] CATALOG SQL
//   sql_driver --batch [--header] CATALOG < statements
//
// The SQL text runs N times (default 1); each run's result set is released
// before the next.  After the last run a result set is printed one row per
// line, cells joined by "|" (the column names first with --header); any
// other result prints its number.  A result of 0 prints the error text on
// standard error and exits with 1; an exception prints its message and
// exits with 2.
//
// --batch reads one SQL text per line from standard input and prints each
// result followed by a line "#END"; a failure prints "ERROR: " and the
// error text (or "EXCEPTION: " and the message) in place of the rows.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <iostream>
#include <string>

#include "sql/sql_engine.h"

using vantrel::sql::TruqRecordSet;
using vantrel::sql::TruqSQL;

namespace {

void PrintSet(TruqSQL& e, int32_t n, bool header, std::string& out) {
  TruqRecordSet* s = e.GetRecordSet(n);
  if (!s) return;
  if (header) {
    for (std::size_t i = 0; i < s->FieldNames.size(); ++i) out += (i ? "|" : "") + s->FieldNames[i];
    out += '\n';
  }
  for (int32_t r = 0; r < s->GetRecordCount(); ++r) {
    auto* row = s->GetRecord(r);
    for (int32_t c = 0; c < row->GetFieldCount(); ++c) {
      if (c) out += '|';
      out += row->GetField(c).Value;
    }
    out += '\n';
  }
}

int Usage() {
  std::fprintf(stderr, "usage: sql_driver [--repeat N] [--header] CATALOG SQL\n"
                       "       sql_driver --batch [--header] CATALOG < statements\n");
  return 64;
}

}  // namespace

int main(int argc, char** argv) {
  int repeat = 1;
  bool header = false, batch = false;
  int i = 1;
  for (; i < argc && argv[i][0] == '-' && argv[i][1] == '-'; ++i) {
    if (std::strcmp(argv[i], "--repeat") == 0 && i + 1 < argc) {
      repeat = std::atoi(argv[++i]);
      if (repeat < 1) return Usage();
    } else if (std::strcmp(argv[i], "--header") == 0) {
      header = true;
    } else if (std::strcmp(argv[i], "--batch") == 0) {
      batch = true;
    } else {
      return Usage();
    }
  }
  if (argc - i != (batch ? 1 : 2)) return Usage();
  TruqSQL engine;
  if (engine.OpenCatalog(argv[i]) == 0) {
    std::fprintf(stderr, "%s\n", engine.Error().c_str());
    return 1;
  }
  std::string out;
  if (batch) {
    std::string line;
    while (std::getline(std::cin, line)) {
      try {
        const int32_t r = engine.SQLDirect(line);
        if (r > 0) {
          PrintSet(engine, r, header, out);
          engine.ReleaseRecordSet(r);
        } else if (r == 0) {
          out += "ERROR: " + engine.Error() + "\n";
        } else {
          out += std::to_string(r) + "\n";
        }
      } catch (const std::exception& ex) {
        out += std::string("EXCEPTION: ") + ex.what() + "\n";
      }
      out += "#END\n";
    }
    std::fwrite(out.data(), 1, out.size(), stdout);
    return 0;
  }
  const std::string sql = argv[i + 1];
  try {
    int32_t r = 0;
    for (int run = 0; run < repeat; ++run) {
      r = engine.SQLDirect(sql);
      if (r == 0) {
        std::fprintf(stderr, "%s\n", engine.Error().c_str());
        return 1;
      }
      if (r > 0 && run + 1 < repeat) engine.ReleaseRecordSet(r);
    }
    if (r > 0)
      PrintSet(engine, r, header, out);
    else
      out = std::to_string(r) + "\n";
  } catch (const std::exception& ex) {
    std::fprintf(stderr, "%s\n", ex.what());
    return 2;
  }
  std::fwrite(out.data(), 1, out.size(), stdout);
  return 0;
}
