// One run of the table reader over arbitrary bytes: byte 0 picks where the
// input is cut into a .dbf and its memo file (by the table's version byte),
// then the table is opened read-only and exclusive, every record is read
// and every field goes through every typed getter, memos included.  Only
// the engine's exceptions and the value layer's conversion and arithmetic
// errors may come out.
#pragma once

#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <string>

#include "rtl/exceptions.h"
#include "xbase/dbf_fields.h"
#include "xbase/xb_errors.h"

namespace vantrel::fuzz {

inline const std::string& TableScratch() {
  static const std::string dir = [] {
    char tmpl[] = "/tmp/tablefuzzXXXXXX";
    const char* d = mkdtemp(tmpl);
    return std::string(d ? d : "/tmp");
  }();
  return dir;
}

inline void PutFile(const std::string& path, const uint8_t* data, size_t size) {
  FILE* f = std::fopen(path.c_str(), "wb");
  if (!f) return;
  if (size) std::fwrite(data, 1, size, f);
  std::fclose(f);
}

template <class F>
inline void Tolerate(F&& f) {
  try {
    f();
  } catch (const EZivazadError&) {
  } catch (const EZivazadEncryption&) {
  } catch (const EZivazadExpression&) {
  } catch (const EConvertError&) {
  } catch (const EInvalidOp&) {
  }
}

inline void RunTableInput(const uint8_t* data, size_t size) {
  if (size < 2 || size > 65536) return;
  // Byte 0 in 256ths of the rest: the share that is the table.
  const size_t rest = size - 1;
  const size_t cut = data[0] == 0 ? rest : rest * data[0] / 256;
  const std::string dir = TableScratch();
  PutFile(dir + "/t.dbf", data + 1, cut);
  PutFile(dir + "/t.dbt", data + 1 + cut, rest - cut);
  PutFile(dir + "/t.fpt", data + 1 + cut, rest - cut);
  Tolerate([&] {
    auto t = XbOpenTable<XBO_dBaseFld>(dir + "/t.dbf", "", false, false);
    const int32_t records = t->NUMRECS < 200 ? t->NUMRECS : 200;
    for (int32_t r = 1; r <= records; ++r) {
      Tolerate([&] { t->XbGetRec(r); });
      for (int32_t n = 0; n <= t->NUMFIELDS + 1; ++n) {
        Tolerate([&] { t->XbFieldGetN(n); });
        Tolerate([&] { t->XbStringGetN(n); });
        Tolerate([&] { t->XbNumberGetN(n); });
        Tolerate([&] { t->XbDateGetN(n); });
        Tolerate([&] { t->XbLogicGetN(n); });
        Tolerate([&] { t->XbMemoSizeN(n); });
      }
    }
  });
}

}  // namespace vantrel::fuzz
