// The script unit "compressions" (alias "compression", REGISTER_COMPRESSION): the
// compressors of the utility library, one procedure each way.
#include "units/compressions_unit.h"

#include <string>
#include <utility>

#include "units/unit_decl.h"
#include "util/compress/bighuff.h"
#include "util/compress/lz78.h"
#include "util/compress/lzw.h"
#include "util/compress/synlz.h"
#include "util/lz6.h"

namespace vantrel {
namespace {

// OutData is written back only when the routine returns, so a damaged stream
// that raises leaves the script's variable as it was.
void LH6Compress(std::string in, std::string& out) {
  std::string r;
  LZ6ENCODE(in, r);
  out = std::move(r);
}
void LH6Decompress(std::string in, std::string& out) {
  std::string r;
  LZ6DECODE(in, r);
  out = std::move(r);
}
void BHCompress(std::string in, std::string& out) { BIGHUFF_COMPRESS(in, out); }
void BHDecompress(std::string in, std::string& out) { BIGHUFF_DECOMPRESS(in, out); }
void LZCompress(std::string in, std::string& out) { LZ_COMPRESS(in, out); }
void LZDecompress(std::string in, std::string& out) { LZ_DECOMPRESS(in, out); }
void LZWCompress(std::string in, std::string& out) { LZWCOMPRESS(in, out); }
void LZWDecompress(std::string in, std::string& out) { LZWDECOMPRESS(in, out); }
void SynCompress(std::string in, std::string& out) {
  COMPRESSSYNLZ(in, true);
  out = std::move(in);
}
void SynDecompress(std::string in, std::string& out) {
  COMPRESSSYNLZ(in, false);
  out = std::move(in);
}

#define FUNC VANTREL_UNIT_FUNC
#define PROC VANTREL_UNIT_PROC

}  // namespace

// Made on the unit's first use: a script that does not use the unit
// builds none of its rows.
std::span<const TUnitRow> CompressionsUnitRows() {
  static const TUnitRow rows[] = {
      PROC("LH6Compress(InSource:String;Var OutData:String)", LH6Compress),
      PROC("LH6Decompress(InSource:String;Var OutData:String)", LH6Decompress),
      PROC("BHCompress(InSource:String;Var OutData:String)", BHCompress),
      PROC("BHDecompress(InSource:String;Var OutData:String)", BHDecompress),
      PROC("LZCompress(InSource:String;Var OutData:String)", LZCompress),
      PROC("LZDecompress(InSource:String;Var OutData:String)", LZDecompress),
      PROC("LZWCompress(InSource:String;Var OutData:String)", LZWCompress),
      PROC("LZWDecompress(InSource:String;Var OutData:String)", LZWDecompress),
      PROC("SynCompress(InSource:String;Var OutData:String)", SynCompress),
      PROC("SynDecompress(InSource:String;Var OutData:String)", SynDecompress),
  };
  static_assert(std::size(rows) == 10);
  return rows;
}

#undef FUNC
#undef PROC

void REGISTER_COMPRESSION(TZaroCompiler& C) { RegisterUnitRows(C, CompressionsUnitRows()); }

}  // namespace vantrel
