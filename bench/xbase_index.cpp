// NDX, NTX and MDX index builds, seeks and inserts, the key sorter alone,
// and the table handler's seeks, indexed appends, filter build and sort to
// a new table, beside the sqlite3 shell on the same rows (make bench only).
//   xbase_index_bench [FOLDER [RECORDS]]
#include <chrono>
#include <cstring>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "xbase/cdx_file.h"
#include "xbase/db_handler.h"
#include "xbase/dbf_fields.h"
#include "xbase/mdx.h"
#include "xbase/memory_index.h"
#include "xbase/ndx.h"
#include "xbase/ntx.h"
#include "xbase/sorter.h"

using namespace vantrel;

namespace {

// Updates its index file on the record write event, as the table handler does.
class BenchTable : public XBO_dBaseFld {
 public:
  using XBO_dBaseFld::XBO_dBaseFld;
  // Borrowed, not owned. main points it at an open index file for one insert run and clears it
  // before that file is destroyed; while it is null, writes to the table update no index.
  XBobjIndexFile* ix = nullptr;
  bool XbDBFEvent(DBFILEEVENT Event, int32_t Action) override {
    if (Event == DBPOSTWRITE && ix) ix->TagUpdate(RECNUMBER, Action == 0);
    return XBO_dBaseFld::XbDBFEvent(Event, Action);
  }
};

// Wall-clock seconds, so a result can stand beside the "real" figure of the sqlite3 shell's timer.
double Time(const std::function<void()>& fn) {
  const auto a = std::chrono::steady_clock::now();
  fn();
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - a).count();
}

std::string RandomName(std::mt19937& rng) {
  // The length is 8 to 19 characters, so a name fits the 20-wide NAME field. Equal seeds give
  // equal sequences, which lets separate runs insert the same names.
  std::string s(8 + rng() % 12, 'A');
  for (auto& c : s) c = static_cast<char>('A' + rng() % 26);
  return s;
}

// The sqlite3 shell's "Run Time: real" lines, in order.
std::string gSqliteFound;

std::vector<double> Sqlite(const std::string& script) {
  std::vector<double> r;
  // No database file is named, so the shell works on a temporary database and CREATE TABLE can't
  // meet tables of an earlier run.
  FILE* p = popen(("sqlite3 < '" + script + "'").c_str(), "r");
  if (!p) return r;
  char line[512];
  while (fgets(line, sizeof line, p)) {
    double v;
    if (std::sscanf(line, "Run Time: real %lf", &v) == 1)
      r.push_back(v);
    else if (std::strchr(line, ',') && gSqliteFound.empty())
      gSqliteFound = line;  // count and record sum of the probe join
  }
  pclose(p);
  return r;
}

// A zero in theirs means there is no sqlite3 figure and prints dashes. The last column is ours
// over theirs: 0.5 s against 2.0 s prints 0.25, and below 1 means ours was faster.
void Line(const char* what, double ours, double theirs) {
  if (theirs > 0)
    std::printf("%-34s %9.3f s %9.3f s %8.2f\n", what, ours, theirs, ours / theirs);
  else
    std::printf("%-34s %9.3f s %9s   %8s\n", what, ours, "-", "-");
}

// The table handler on its copy of the rows, opened shared so that every
// write takes the index locks.
void HandlerRows(const std::string& dir, const std::vector<std::string>& names, const std::vector<int>& probe,
                 int inserts, double seekSql, double insertSql, double filterSql, double sortSql) {
  auto h = XbOpenTable<XBO_dBHandler>(dir + "/handler.dbf", "", true, true);
  // These three index builds are set-up and stay outside every timed section.
  h->XbIndexTo("hname.ndx", "", "NAME", "", Duplicates, Ascending);
  h->XbIndexTo("hname.cdx", "NAME", "NAME", "", Duplicates, Ascending);
  h->XbIndexTo("hqty.cdx", "QTY", "QTY", "", Duplicates, Ascending);
  h->XBVEXACTMATCH = true;
  for (const char* file : {"hname.ndx", "hname.cdx"}) {
    h->XbIndex(file, "");
    // The tag in the NDX goes by the file's base name, while the CDX tag was given the name NAME
    // above.
    h->XbSetTagTo(std::string(file) == "hname.ndx" ? "hname" : "NAME", false);
    long long found = 0, sum = 0;
    const double s = Time([&] {
      for (int p : probe) {
        if (h->XbFind(names[static_cast<size_t>(p)])) {
          ++found;
          // The sum of record numbers can be compared with sqlite3's rowid sum: equal counts alone
          // would not show that the same rows were found.
          sum += h->RECNUMBER;
        }
      }
    });
    char label[64];
    std::printf("  (handler, %s: found %lld, record sum %lld)\n", file, found, sum);
    std::snprintf(label, sizeof label, "handler: 100,000 XbFind, %s", file);
    Line(label, s, seekSql);
  }
  h->XbIndex("hname.ndx,hqty.cdx", "");
  // The same seed as for insert.sql, so the handler appends the very names that sqlite3 inserts.
  std::mt19937 r2(7);
  const double appends = Time([&] {
    for (int i = 0; i < inserts; ++i) {
      h->XbBlank();
      h->XbStringPutN(1, RandomName(r2));
      h->XbNumberPutN(2, 1.0);
      h->XbAppend();
    }
  });
  Line("handler: 100,000 XbAppend, NDX+CDX", appends, insertSql);
  h->XbIndexClear();
  h->XbSetFilterActive(true);
  const double filter = Time([&] { h->XbSetFilterExpr("QTY > 500", false, false, false); });
  long long passed = 0;
  // The filter's bits are numbered like records, from 1 to NUMRECS. The rows appended above have
  // QTY 1.0 and fail the condition, so only original rows add to the count.
  for (int32_t r = 1; r <= h->NUMRECS; ++r) passed += h->FFilterSet->BitValue(r) ? 1 : 0;
  std::printf("  (handler filter: %lld records pass, the table now holding %d)\n", passed, h->NUMRECS);
  Line("handler: XbSetFilterExpr QTY > 500", filter, filterSql);
  h->XbSetFilterExpr("", false, false, false);
  h.reset();
  // The sort reads the original rows, as the sqlite3 shell does.
  h = XbOpenTable<XBO_dBHandler>(dir + "/hsort.dbf", "", true, false);
  Line("handler: XbSortFile on NAME", Time([&] { h->XbSortFile(dir + "/hsorted.dbf", "", "NAME", SortUp); }),
       sortSql);
}

}  // namespace

int main(int argc, char** argv) {
  const std::string dir = argc > 1 ? argv[1] : "/tmp";
  const int n = argc > 2 ? std::atoi(argv[2]) : 1000000;
  const int probes = 100000, inserts = 100000;
  // The fixed seed makes names, quantities and probes repeat from run to run, so timings and
  // record sums can be compared.
  std::mt19937 rng(42);
  std::vector<std::string> names(static_cast<size_t>(n));
  // The table and the same rows as CSV, written byte by byte.
  {
    // A record is one flag byte plus the two fields, 1 + 20 + 12 = 33 bytes. The header is a
    // 32-byte block, two 32-byte field descriptors and the end byte, 97 in all.
    const int recLen = 1 + 20 + 12, headLen = 32 * 3 + 1;
    std::vector<uint8_t> h(static_cast<size_t>(headLen), 0);
    h[0] = 0x03;
    h[1] = 124;
    h[2] = 1;
    h[3] = 1;
    // The record count goes in low byte first: 1000000 is 0x000F4240 and is stored as 40 42 0F 00.
    for (int i = 0; i < 4; ++i) h[4 + i] = static_cast<uint8_t>(static_cast<uint32_t>(n) >> (8 * i));
    // Only the low bytes of the two lengths are written, which is enough for 97 and 33. With seven
    // fields the header would be 257 bytes and would need its high byte set too.
    h[8] = static_cast<uint8_t>(headLen);
    h[10] = static_cast<uint8_t>(recLen);
    const char* fn[2] = {"NAME", "QTY"};
    const char ft[2] = {'C', 'N'};
    const int fl[2] = {20, 12}, fd[2] = {0, 2};
    for (int f = 0; f < 2; ++f) {
      // The descriptors start at offsets 32 and 64. The buffer was zero-filled, so the shorter
      // field names are already padded.
      uint8_t* d = &h[32 + 32 * f];
      std::memcpy(d, fn[f], std::strlen(fn[f]));
      d[11] = static_cast<uint8_t>(ft[f]);
      d[16] = static_cast<uint8_t>(fl[f]);
      d[17] = static_cast<uint8_t>(fd[f]);
    }
    h[32 * 3] = 0x0D;
    FILE* dbf = std::fopen((dir + "/bench.dbf").c_str(), "wb");
    FILE* csv = std::fopen((dir + "/bench.csv").c_str(), "wb");
    if (!dbf || !csv) return 1;
    std::fwrite(h.data(), 1, h.size(), dbf);
    char rec[64];
    for (int i = 0; i < n; ++i) {
      names[static_cast<size_t>(i)] = RandomName(rng);
      const double q = static_cast<double>(rng() % 100000000) / 100.0;
      // The leading blank marks the record as not deleted. The largest quantity, 999999.99, takes
      // 9 of its 12 columns, so each record comes out at exactly recLen bytes.
      std::snprintf(rec, sizeof rec, " %-20s%12.2f", names[static_cast<size_t>(i)].c_str(), q);
      std::fwrite(rec, 1, static_cast<size_t>(recLen), dbf);
      std::fprintf(csv, "%s,%.2f\n", names[static_cast<size_t>(i)].c_str(), q);
    }
    std::fputc(0x1A, dbf);
    // Both files must be closed before the copies below are made, or buffered records could be
    // left out of them.
    std::fclose(dbf);
    std::fclose(csv);
    // The handler's rows run on their own copy of the same rows.
    for (const char* copy : {"/handler.dbf", "/hsort.dbf"})
      std::filesystem::copy_file(dir + "/bench.dbf", dir + copy, std::filesystem::copy_options::overwrite_existing);
  }
  std::vector<int> probe(static_cast<size_t>(probes));
  // Probes are 0-based positions in names and may repeat; position p is record p + 1, and the same
  // rowid in sqlite3.
  for (auto& p : probe) p = static_cast<int>(rng() % static_cast<uint32_t>(n));
  {
    FILE* pc = std::fopen((dir + "/probe.csv").c_str(), "wb");
    for (int p : probe) std::fprintf(pc, "%s\n", names[static_cast<size_t>(p)].c_str());
    std::fclose(pc);
    FILE* ic = std::fopen((dir + "/insert.sql").c_str(), "wb");
    // One transaction surrounds all the inserts, so sqlite3 commits once and not after every row.
    std::fprintf(ic, "BEGIN;\n");
    std::mt19937 r2(7);
    for (int i = 0; i < inserts; ++i) std::fprintf(ic, "INSERT INTO t VALUES('%s',1.0);\n", RandomName(r2).c_str());
    std::fprintf(ic, "COMMIT;\n");
    std::fclose(ic);
    FILE* s = std::fopen((dir + "/bench.sql").c_str(), "wb");
    // The timer starts after the imports, so loading is not measured. The order of the statements
    // fixes the positions read below: 0 index build, 1 probe join, 2 filter count, 3 sorted copy,
    // 4 and up the insert script. A statement added in between would shift them.
    std::fprintf(s,
                 "CREATE TABLE t(name TEXT, qty REAL);\nCREATE TABLE probe(name TEXT);\n.mode csv\n"
                 ".import '%s/bench.csv' t\n.import '%s/probe.csv' probe\n.timer on\n"
                 "CREATE INDEX ix ON t(name);\n"
                 "SELECT count(*), sum(t.rowid) FROM probe JOIN t ON t.name = probe.name;\n"
                 "SELECT count(*) FROM t WHERE qty > 500;\n"
                 "CREATE TABLE s AS SELECT * FROM t ORDER BY name;\n"
                 ".read '%s/insert.sql'\n",
                 dir.c_str(), dir.c_str(), dir.c_str());
    std::fclose(s);
  }
  const std::vector<double> sq = Sqlite(dir + "/bench.sql");
  // A timing that sqlite3 did not deliver reads as 0, which Line prints as a dash.
  auto at = [&](size_t i) { return i < sq.size() ? sq[i] : 0.0; };
  double insertSql = 0;
  // Sums the timer lines of BEGIN, each INSERT and COMMIT.
  for (size_t i = 4; i < sq.size(); ++i) insertSql += sq[i];

  std::printf("sqlite3 probe join: count,rowid sum = %s", gSqliteFound.empty() ? "?\n" : gSqliteFound.c_str());
  std::printf("%-34s %11s %11s %8s\n", "operation", "ours", "sqlite3", "ratio");
  BenchTable t(dir + "/bench.dbf", "", true, false);
  t.XbOpen();
  // The file object lives inside the timed function, so its destruction counts as part of the
  // build, here and in the builds below.
  const double ndxBuild = Time([&] {
    XBobjNDXFile f(&t, "bname", true, false, true, true);
    f.AddTag("bname", "NAME", "", true, false);
  });
  Line("NDX build on NAME", ndxBuild, at(0));
  const double ntxBuild = Time([&] {
    XBobjNTXFile f(&t, "bname", true, false, true, true);
    f.AddTag("bname", "NAME", "", true, false);
  });
  Line("NTX build on NAME", ntxBuild, at(0));
  Line("NDX build on QTY", Time([&] {
         XBobjNDXFile f(&t, "bqty", true, false, true, true);
         f.AddTag("bqty", "QTY", "", true, false);
       }),
       0);
  // MDX: both tags in one file.
  Line("MDX build on NAME", Time([&] {
         XBobjMDXFile f(&t, "bmdx", true, false, true, true);
         f.AddTag("NAME", "NAME", "", true, false);
       }),
       at(0));
  Line("MDX build on QTY (vs index on name)", Time([&] {
         // The last two arguments are false, unlike in the build before, because this tag joins
         // the file that build made; the order of the two must stay.
         XBobjMDXFile f(&t, "bmdx", true, false, false, false);
         f.AddTag("QTY", "QTY", "", true, false);
       }),
       at(0));
  // CDX: both tags in one file.
  Line("CDX build on NAME", Time([&] {
         XBobjCDXFile f(&t, "bcdx", true, false, true, true);
         f.AddTag("NAME", "NAME", "", true, false);
       }),
       at(0));
  Line("CDX build on QTY (vs index on name)", Time([&] {
         XBobjCDXFile f(&t, "bcdx", true, false, false, false);
         f.AddTag("QTY", "QTY", "", true, false);
       }),
       at(0));
  Line("memory index build on NAME", Time([&] {
         XBobjMIXFile m(&t, "bmix");
         m.AddTag("NAME", "NAME", "", true, false);
       }),
       at(0));
  // The files the seek and insert rows go through, each searched by its
  // tag NAME (or its only tag).
  struct Kind {
    const char* label;
    std::function<std::unique_ptr<XBobjIndexFile>()> open;
  };
  const std::vector<Kind> kinds = {
      {"NDX", [&] { return std::make_unique<XBobjNDXFile>(&t, "bname", true, false, false, false); }},
      {"NTX", [&] { return std::make_unique<XBobjNTXFile>(&t, "bname", true, false, false, false); }},
      {"CDX", [&] { return std::make_unique<XBobjCDXFile>(&t, "bcdx", true, false, false, false); }},
      {"MDX", [&] { return std::make_unique<XBobjMDXFile>(&t, "bmdx", true, false, false, false); }},
  };
  auto nameTag = [](XBobjIndexFile& f) {
    // The NDX and NTX files were built with the tag name bname, so the look-up by NAME falls back
    // to their first tag.
    XBobjIndexTag* tag = f.TagByName("NAME");
    return tag ? tag : f.TagByNumber(0);
  };
  char label[64];
  for (const Kind& kind : kinds) {
    std::unique_ptr<XBobjIndexFile> f = kind.open();
    XBobjIndexTag* tag = nameTag(*f);
    long long found = 0, sum = 0;
    t.XBVEXACTMATCH = true;
    const double s = Time([&] {
      XBobjIndexKeyData k(0);
      for (int p : probe) {
        k.PutString(names[static_cast<size_t>(p)]);
        k.Tag = IgnoreRecNum;
        const int32_t r = tag->KeyFind(&k);
        // KeyFind returns the record number, and 0 counts as not found.
        if (r) {
          ++found;
          sum += r;
        }
      }
    });
    std::printf("  (%s found %lld, record sum %lld)\n", kind.label, found, sum);
    std::snprintf(label, sizeof label, "100,000 seeks through %s", kind.label);
    Line(label, s, at(1));
  }
  // All kinds append to the same table, but only the attached file follows. Each index should
  // therefore end with the original rows plus its own inserts, 1,100,000 keys by default, while
  // the table keeps growing from kind to kind.
  for (const Kind& kind : kinds) {
    std::unique_ptr<XBobjIndexFile> f = kind.open();
    std::mt19937 r2(7);
    t.ix = f.get();
    const double s = Time([&] {
      for (int i = 0; i < inserts; ++i) {
        t.XbBlank();
        t.XbStringPutN(1, RandomName(r2));
        t.XbAppend();
      }
    });
    // Detached before f goes out of scope, so that no later write reaches a destroyed index file.
    t.ix = nullptr;
    // Both sides must hold every row: count the keys after the inserts.
    XBobjIndexTag* tag = nameTag(*f);
    long long keys = 0;
    tag->TagOpen(0);
    // Walks the tag in key order; a record number of 0 ends the walk.
    for (int32_t r = tag->KeyRead(TOP_RECORD); r != 0; r = tag->KeyRead(NEXT_RECORD)) ++keys;
    tag->TagClose();
    std::printf("  (%s keys after the inserts %lld)\n", kind.label, keys);
    std::snprintf(label, sizeof label, "100,000 inserts with %s", kind.label);
    Line(label, s, insertSql);
  }
  // The handler works on copies made before the inserts above, so it starts from the original
  // rows.
  HandlerRows(dir, names, probe, inserts, at(1), insertSql, at(2), at(3));
  Line("sorter: 1,000,000 keys", Time([&] {
         TxbSort s(21, false, true);
         TxbVariant v(0);
         std::mt19937 r3(3);
         for (int i = 0; i < 1000000; ++i) {
           v.PutString(RandomName(r3));
           s.AddKey(&v, i + 1);
         }
         int32_t rec;
         // The empty loop drains the sorter, so the time covers reading the keys back in order as
         // well as adding them.
         while (s.GetNextKey(&v, rec)) {
         }
       }),
       0);
  return 0;
}
