// One run of the expression parser over arbitrary text: parsed over a small
// table (NAME C(12), AMT N(8,2), BORN D, OK L, NOTE M with one record),
// rebuilt and evaluated.  Only the engine's exceptions and the value
// layer's conversion and arithmetic errors may come out.
#pragma once

#include <unistd.h>

#include <memory>
#include <string>

#include "expression_errors.h"
#include "rtl/exceptions.h"
#include "xbase/dbf_build.h"
#include "xbase/dbf_fields.h"
#include "xbase/expr_handler.h"
#include "xbase/xb_errors.h"

namespace vantrel::fuzz {

inline const std::string& ExprScratch() {
  static const std::string dir = [] {
    char tmpl[] = "/tmp/exprfuzzXXXXXX";
    const char* d = mkdtemp(tmpl);
    return std::string(d ? d : "/tmp");
  }();
  return dir;
}

inline XBO_dBaseFld& ExprTable() {
  static std::unique_ptr<XBO_dBaseFld> table = [] {
    const std::string path = ExprScratch() + "/cust.dbf";
    XBCREATEDBF2(path, 'C', {"NAME,C,12,0", "AMT,N,8,2", "BORN,D,8,0", "OK,L,1,0", "NOTE,M,10,0"}).reset();
    auto t = XbOpenTable<XBO_dBaseFld>(path, "", true, false);
    t->XbBlank();
    t->XbStringPut("NAME", "SMITH");
    t->XbStringPut("AMT", "12.5");
    t->XbStringPut("BORN", "19800101");
    t->XbStringPut("OK", "T");
    t->XbStringPut("NOTE", "a memo");
    t->XbAppend();
    t->XbGetRec(1);
    return t;
  }();
  return *table;
}

inline void RunExprInput(const uint8_t* data, size_t size) {
  if (size > 4096) return;
  const std::string text(reinterpret_cast<const char*>(data), size);
  XBO_dBaseFld& t = ExprTable();
  WithExpressionErrors([&] {
    TxbExpHandler h(t.DBFEXPLINK.get(), text, "CUST");
    (void)h.GetExpression();
    (void)h.EnumerateType(17);
    XbValue v;
    h.ExpressionResult(v);
    TxbVariant out;
    h.ExpressionAsVariant(out);
  });
}

}  // namespace vantrel::fuzz
