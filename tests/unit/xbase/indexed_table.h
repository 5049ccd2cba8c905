// A table that updates one index file after each record write, as the
// table handler does on the write events (for the index tests).
#pragma once

#include "xbase/dbf_fields.h"
#include "xbase/index_file.h"

namespace xbtest {

class IndexedTable : public vantrel::XBO_dBaseFld {
 public:
  using vantrel::XBO_dBaseFld::XBO_dBaseFld;
  vantrel::XBobjIndexFile* ix = nullptr;
  bool XbDBFEvent(vantrel::DBFILEEVENT Event, int32_t Action) override {
    if (Event == vantrel::DBPOSTWRITE && ix) ix->TagUpdate(RECNUMBER, Action == 0);
    return vantrel::XBO_dBaseFld::XbDBFEvent(Event, Action);
  }
};

}  // namespace xbtest
