// What the table handler tests share: a handler subclass that rejects
// records on demand, records progress reports and can fail on the n-th
// report, and small tables of people built byte by byte.
#pragma once

#include <gtest/gtest.h>

#include <array>
#include <cstdio>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "dbf_fixtures.h"
#include "interop_peers.h"
#include "xb_test_env.h"
#include "xbase/db_handler.h"
#include "xbase/xb_errors.h"

namespace xbtest {

class TestHandler : public vantrel::XBO_dBHandler {
 public:
  using XBO_dBHandler::XBO_dBHandler;
  std::set<int32_t> reject;
  int filterCalls = 0;
  std::vector<std::array<int32_t, 3>> progress;
  size_t failAt = 0;  // raise from the n-th progress report (0: never)

  bool XbTestFilter() override {
    ++filterCalls;
    if (reject.count(RECNUMBER)) return false;
    return XBO_dBHandler::XbTestFilter();
  }
  void XbStatusUpdate(int32_t a, int32_t b, int32_t c) override {
    progress.push_back({a, b, c});
    if (failAt && progress.size() == failAt) throw vantrel::EZivazadError("injected failure");
  }
};

// NAME C(10), CITY C(10), QTY N(5), OK L.
inline std::vector<FieldDef> PeopleFields() {
  return {{"NAME", 'C', 10, 0}, {"CITY", 'C', 10, 0}, {"QTY", 'N', 5, 0}, {"OK", 'L', 1, 0}};
}

struct Person {
  std::string name, city = "";
  int qty = 0;
  bool ok = false;
  bool deleted = false;
};

inline std::string PersonRecord(const Person& p) {
  char qty[8];
  std::snprintf(qty, sizeof qty, "%5d", p.qty);
  std::string r = p.deleted ? "*" : " ";
  std::string n = p.name, c = p.city;
  n.resize(10, ' ');
  c.resize(10, ' ');
  return r + n + c + qty + (p.ok ? "T" : "F");
}

inline void WritePeople(const std::string& path, const std::vector<Person>& people) {
  std::vector<std::string> recs;
  for (const Person& p : people) recs.push_back(PersonRecord(p));
  WriteBytes(path, MakeDbf(0x03, PeopleFields(), recs));
}

template <class H = TestHandler>
std::unique_ptr<H> OpenTable(const std::string& path, bool shared = false, const std::string& password = "") {
  return vantrel::XbOpenTable<H>(path, password, true, shared);
}

// The message of what F raises ("" when nothing).
template <class F>
std::string Raised(F&& f) {
  try {
    f();
  } catch (const vantrel::Exception& e) {
    return e.Message();
  }
  return "";
}

// Names of the records in the current order, from the first.
inline std::vector<std::string> Walk(vantrel::XBO_dBHandler& h) {
  std::vector<std::string> out;
  h.XbGetRec(vantrel::TOP_RECORD);
  while (!h.FILE_EOF) {
    out.push_back(h.XbStringGet("NAME"));
    h.XbGetRec(vantrel::NEXT_RECORD);
  }
  return out;
}

inline std::vector<Person> FivePeople() {
  return {{"ANN", "ROME", 5}, {"BOB", "OSLO", 3}, {"CAT", "ROME", 9}, {"DAN", "LIMA", 1}, {"EVE", "OSLO", 7}};
}

// A table of people in a scratch folder, open in a test handler.
struct PeopleTable {
  ScratchDir dir;
  std::unique_ptr<TestHandler> h;
  explicit PeopleTable(const std::vector<Person>& people = FivePeople(), bool shared = false) {
    WritePeople(dir / "t.dbf", people);
    h = OpenTable(dir / "t.dbf", shared);
  }
  // Builds an index file on KEY (closing every open one).
  void Make(const std::string& file, const std::string& key, const std::string& forExpr = "",
            vantrel::XBsetSortStatus order = vantrel::Ascending) {
    h->XbIndexTo(file, "", key, forExpr, vantrel::Duplicates, order);
  }
  // Builds it and opens it.
  void Index(const std::string& file, const std::string& key, const std::string& forExpr = "") {
    Make(file, key, forExpr);
    ASSERT_EQ(h->XbIndexRoute(file), 0);
  }
  int32_t OpenCount() const {
    int32_t n = 0;
    for (int32_t i = 1; i <= vantrel::INDEXESAVAIL; ++i) n += h->IndexStack[i] ? 1 : 0;
    return n;
  }
};

// The Perl reader's "key|record" lines of a single-tag NDX or NTX file.
inline std::vector<std::string> IndexKeys(const std::string& file) {
  return Lines("/usr/bin/perl " + kTools + "index_keys.pl '" + file + "' C");
}

// The python3-dbfread peer's lines for a table.
inline std::vector<std::string> PeerRead(const std::string& table) {
  return Lines("/usr/bin/python3 " + kTools + "xbase_table_peer.py '" + table + "'");
}

}  // namespace xbtest
