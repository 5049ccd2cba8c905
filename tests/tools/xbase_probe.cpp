// Prints every record of a DBF table through XBO_dBaseFld in the line form
// of xbase_table_peer.py, so that a test can compare the two:
//     <deleted flag>|<field>=<value>|...
// (live records first, then deleted ones).  Usage: xbase_probe TABLE
#include <cstdio>
#include <string>
#include <vector>

#include "rtl/exceptions.h"
#include "rtl/format.h"
#include "xbase/dbf_date.h"
#include "xbase/dbf_fields.h"
#include "xbase_hex.h"

using namespace vantrel;

namespace {

using xbtest::Hex;

std::string Value(XBO_dBaseFld& t, int32_t n) {
  const char type = t.XbFieldType(n);
  const bool vfp = t.FILEVERS == 0x30;
  std::string raw = t.XbFieldGetN(n);
  // True for an empty string too, since find_first_not_of then also returns npos.
  const bool blank = raw.find_first_not_of(' ') == std::string::npos;
  switch (type) {
    case 'N':
    case 'F':
      // A blank number prints as nothing, which keeps it distinct from a stored zero, "0.0000".
      return blank ? "" : Format("%.4f", {t.XbNumberGetN(n)});
    case 'Y':
    case 'B':
      if (vfp) return Format("%.4f", {t.XbNumberGetN(n)});
      break;
    case 'I':
      if (vfp) return Format("%d", {static_cast<int64_t>(t.XbNumberGetN(n))});
      break;
    case 'T': {
      if (!vfp) break;
      const int64_t ms = static_cast<int64_t>(t.XbNumberGetN(n));
      if (ms == 0) return "";
      const int32_t jul = static_cast<int32_t>(ms / 86400000 + 1721425);
      // The remainder is the time of day: 45296789 ms prints as 12:34:56.789.
      const int64_t in = ms % 86400000;
      const std::string d = DBFDATE.DTOS(jul);
      return Format("%s-%s-%sT%.2d:%.2d:%.2d.%.3d",
                    {d.substr(0, 4), d.substr(4, 2), d.substr(6, 2), static_cast<int>(in / 3600000),
                     static_cast<int>(in / 60000 % 60), static_cast<int>(in / 1000 % 60), static_cast<int>(in % 1000)});
    }
    case 'D': return blank ? "" : DBFDATE.DTOS(t.XbDateGetN(n));
    // The raw text is tested first because the getter's result only picks between T and F, and
    // could not show an unset value.
    case 'L': return raw == " " || raw == "?" ? "?" : (t.XbLogicGetN(n) ? "T" : "F");
    case 'M': return Hex(t.XbStringGetN(n));
    default: break;
  }
  while (!raw.empty() && raw.back() == ' ') raw.pop_back();
  return raw;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: xbase_probe TABLE\n");
    return 2;
  }
  try {
    auto t = XbOpenTable<XBO_dBaseFld>(argv[1], "", false, false);
    // Lines are held back until the whole table is read, so an Exception on the way leaves
    // standard output empty.
    std::vector<std::string> live, dead;
    for (int32_t r = 1; r <= t->NUMRECS; ++r) {
      t->XbGetRec(r);
      std::string line = t->XbDelFlag() ? "*" : " ";
      for (int32_t n = 1; n <= t->NUMFIELDS; ++n) line += "|" + t->XbFieldName(n) + "=" + Value(*t, n);
      (t->XbDelFlag() ? dead : live).push_back(line);
    }
    for (const auto& l : live) std::printf("%s\n", l.c_str());
    for (const auto& l : dead) std::printf("%s\n", l.c_str());
  } catch (const Exception& e) {
    std::fprintf(stderr, "%s\n", e.Text().c_str());
    return 1;
  }
  return 0;
}
