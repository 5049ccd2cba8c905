// The script unit "ciphers" (REGISTER_CIPHER): the string ciphers and Base64 of
// the utility library.
#include "units/ciphers_unit.h"

#include <cstdint>
#include <string>

#include "units/unit_decl.h"
#include "util/cipher/letter_ciphers.h"
#include "util/cipher/string_cipher.h"

namespace vantrel {
namespace {

std::string EncodeStr(std::string s) { return ENCODESTR(s); }
std::string DecodeStr(std::string s) { return DECODESTR(s); }
std::string EncodeB64(std::string s) { return ENCODEB64(s); }
std::string DecodeB64(std::string s) { return DECODEB64(s); }
std::string Affine(std::string s, bool d, int32_t c, int32_t k) { return AFFINE(s, d, c, k); }
std::string AtBash(std::string s) { return ATBASH(s); }
std::string CaesarianShift(std::string s, int32_t n) { return CAESARIANSHIFT(s, n); }
std::string Rot13(std::string s) { return ROT13(s); }
std::string Vigenere(std::string s, std::string k, bool d, int32_t n) { return VIGENERE(s, k, d, n); }

#define FUNC VANTREL_UNIT_FUNC
#define PROC VANTREL_UNIT_PROC

}  // namespace

// Made on the unit's first use: a script that does not use the unit
// builds none of its rows.
std::span<const TUnitRow> CiphersUnitRows() {
  static const TUnitRow rows[] = {
      FUNC("EncodeStr(const InString:String):String", EncodeStr),
      FUNC("DecodeStr(InString:String):String", DecodeStr),
      FUNC("EncodeB64(const InString:String):String", EncodeB64),
      FUNC("DecodeB64(InString:String):String", DecodeB64),
      FUNC("Affine(const S:String;bDecrypt:Boolean;coprime,key:Integer):String", Affine),
      FUNC("AtBash(const S:String):String", AtBash),
      FUNC("CaesarianShift(const S:String;shift:Integer):String", CaesarianShift),
      FUNC("ROT13(const S:String):String", Rot13),
      FUNC("Vigenere(sSource,sKey:String;bDecrypt:Boolean;iTableSize:Longint):String", Vigenere),
  };
  static_assert(std::size(rows) == 9);
  return rows;
}

#undef FUNC
#undef PROC

void REGISTER_CIPHER(TZaroCompiler& C) { RegisterUnitRows(C, CiphersUnitRows()); }

}  // namespace vantrel
