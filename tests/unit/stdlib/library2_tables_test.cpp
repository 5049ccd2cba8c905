// The registration tables of the hashes, compressions, ciphers, bits,
// stdlib and htmltools units: every declaration text, character for
// character and in registration order, and the row kinds.
#include <gtest/gtest.h>

#include <span>
#include <string>
#include <vector>

#include "units/aspell_unit.h"
#include "units/balancedtrees_unit.h"
#include "units/bits_unit.h"
#include "units/ciphers_unit.h"
#include "units/compressions_unit.h"
#include "units/hashes_unit.h"
#include "units/htmltools_unit.h"
#include "units/inifiles_unit.h"
#include "units/logging_unit.h"
#include "units/sorts_unit.h"
#include "units/stdlib_unit.h"
#include "units/variants_unit.h"

namespace vantrel {
namespace {

// Compares the rows that library units register with literal lists, so that a changed character, a
// moved row or a wrong kind fails a test. Plain routine tables go through one helper that checks
// text, kind and address; class tables are first flattened to strings, and long tables are checked
// by size and a few fixed positions. Expected rows hold bare pointers, so generated texts need
// storage that outlives the comparison. A last test compares two forms of one hash on growing
// input.
struct Expected {
  const char* Text;
  // True expects a Function row, false a Procedure row; no other kind can be expressed here.
  bool Function;
};

// Walks both lists by index, so position is part of the check. A routine inserted in the middle
// makes the sizes differ and is reported once, not as a mismatch on each later row.
void ExpectRows(std::span<const TUnitRow> rows, const std::vector<Expected>& want) {
  // Must stop the helper before the loop, which indexes rows by the length of want. It returns
  // from this helper only; the calling test goes on.
  ASSERT_EQ(rows.size(), want.size());
  for (std::size_t i = 0; i < want.size(); ++i) {
    // Adds the expected text to each failure in this turn, since the kind and address checks alone
    // wouldn't say which routine they concern.
    SCOPED_TRACE(want[i].Text);
    EXPECT_EQ(rows[i].Text, want[i].Text);
    EXPECT_EQ(rows[i].Kind, want[i].Function ? EUnitRowKind::Function : EUnitRowKind::Procedure);
    // A row with the right text but no wrapper behind it would otherwise pass.
    EXPECT_NE(rows[i].Address, nullptr);
  }
}

TEST(Library2Tables, Hashes) {
  // These 25 rows are spelled out because their signatures vary. With the 17 generated below and
  // the final one, the table must have 43 rows. Adler32ByChar is the one procedure: it hands its
  // result back through the var parameter.
  std::vector<Expected> w = {
      {"CRC64ByChar(Ch:Char;starting_crc:QWord):QWord", true},
      {"CRC64(S:AnsiString;starting_crc:QWord):QWord", true},
      {"CRC32ByChar(Ch:Char;starting_crc:LONGINT):LONGINT", true},
      {"CRC32(S:AnsiString;starting_crc:LONGINT):String", true},
      {"CRC32Ex(S:AnsiString;starting_crc:LONGINT):LONGINT", true},
      {"CRC24ByChar(Ch:Char;starting_crc:LONGINT):LONGINT", true},
      {"CRC24(S:AnsiString;starting_crc:LONGINT):String", true},
      {"CRC16ByChar(Ch:Char;starting_crc:word):word", true},
      {"CRC16(S:AnsiString;starting_crc:word):String", true},
      {"CRCARCByChar(Ch:Char;starting_crc:word):word", true},
      {"CRCARC(S:AnsiString;starting_crc:word):String", true},
      {"ChecksumByChar(Ch:Char;starting_crc:Smallint):Smallint", true},
      {"Checksum(S:AnsiString;starting_crc:Smallint):String", true},
      {"InternetChecksum(S:AnsiString;starting_crc:LongWord):String", true},
      {"Kermit16(S:AnsiString;starting_crc:Word):String", true},
      {"Adler32ByChar(Ch:Char;var starting_crc:Longword)", false},
      {"Adler32(S:AnsiString;starting_crc:Longword):String", true},
      {"MD2(S:AnsiString):AnsiString", true},
      {"MD4(S:AnsiString):AnsiString", true},
      {"MD5(S:AnsiString):AnsiString", true},
      {"SHA1(S:AnsiString):AnsiString", true},
      {"SHA256(S:AnsiString):AnsiString", true},
      {"RIPEMD160(S:AnsiString):AnsiString", true},
      {"SEDOL(S:AnsiString):Char", true},
      {"LUNHTEST(creditcardnumber:string):boolean", true},
  };
  static const std::string names[] = {"KRHash", "RSHash", "JSHash", "PJWHash", "ELFHash", "BKDRHash",
                                      "SDBMHash", "DJBHash", "DEKHash", "BPHash", "FNVHash", "FNV1aHash",
                                      "APHash", "CKHash", "Murmur2", "Hashof", "SuperFastHash"};
  // Owns the generated texts, because Expected keeps only the c_str() pointers.
  static std::vector<std::string> texts;
  // Static storage survives a repeated run in the same process; without the clear, a second run
  // would append the 17 names again and fail on size.
  texts.clear();
  for (const std::string& n : names) texts.push_back(n + "(Str:String):String");
  // Pointers are taken in a second loop, once texts has stopped growing. A push_back that
  // reallocates would move the strings, and a short string keeps its characters inside the object,
  // so earlier pointers could dangle.
  for (const std::string& t : texts) w.push_back({t.c_str(), true});
  // Kept out of the generated names because it returns Cardinal rather than String.
  w.push_back({"SuperFastHashLargeData(Str:String):Cardinal", true});
  ExpectRows(HashesUnitRows(), w);
}

TEST(Library2Tables, Compressions) {
  std::vector<Expected> w;
  static std::vector<std::string> texts;
  texts.clear();
  // The ten routines share one signature, so only the name varies; the first text becomes
  // "LH6Compress(InSource:String;Var OutData:String)". They are procedures, with the output going
  // through the Var parameter.
  for (const char* n : {"LH6Compress", "LH6Decompress", "BHCompress", "BHDecompress", "LZCompress", "LZDecompress",
                        "LZWCompress", "LZWDecompress", "SynCompress", "SynDecompress"})
    texts.push_back(std::string(n) + "(InSource:String;Var OutData:String)");
  for (const std::string& t : texts) w.push_back({t.c_str(), false});
  ExpectRows(CompressionsUnitRows(), w);
}

TEST(Library2Tables, Ciphers) {
  // All nine are functions. Parameter names and the presence of const are part of the text, so
  // EncodeStr and DecodeStr differ in more than the name.
  ExpectRows(CiphersUnitRows(),
             {{"EncodeStr(const InString:String):String", true},
              {"DecodeStr(InString:String):String", true},
              {"EncodeB64(const InString:String):String", true},
              {"DecodeB64(InString:String):String", true},
              {"Affine(const S:String;bDecrypt:Boolean;coprime,key:Integer):String", true},
              {"AtBash(const S:String):String", true},
              {"CaesarianShift(const S:String;shift:Integer):String", true},
              {"ROT13(const S:String):String", true},
              {"Vigenere(sSource,sKey:String;bDecrypt:Boolean;iTableSize:Longint):String", true}});
}

TEST(Library2Tables, Bits) {
  // The three procedures change their first argument in place through var. The four BitCount rows
  // can be told apart only by parameter type, so their order and the ";overload" suffix matter to
  // the comparison.
  ExpectRows(BitsUnitRows(),
             {{"bitsReverse(var bits_:Longword;Const bitLength:Byte)", false},
              {"bitsAsString(const bits_:Longword;Const bitLength:Byte):String", true},
              {"bitsPlus(const bitSeq1,bitSeq2:Longword;Const bitLength:Byte):Longword", true},
              {"bitsEqual(const bitSeq1,bitSeq2:Longword;Const bitLength:Byte):boolean", true},
              {"ClearBit(var Value:QWord;Index:Byte)", false},
              {"SetBit(var Value:QWord;Index:Byte;State:Boolean)", false},
              {"GetBit(Value:QWord;Index:Byte):Boolean", true},
              {"BitScanForward(BB:Int64):Integer", true},
              {"BitScanBackward(BB:Int64):Integer", true},
              {"BitCount(B:Byte):Byte;overload", true},
              {"BitCount(W:Word):Byte;overload", true},
              {"BitCount(W:LongWord):Byte;overload", true},
              {"BitCount(W:LargeWord):Byte;overload", true}});
}

TEST(Library2Tables, Stdlib) {
  // Only free is a procedure. The mixed spelling of the types, such as SmallInt and smallint, is
  // deliberate input to an exact, case-sensitive comparison.
  ExpectRows(StdlibUnitRows(), {{"atof(S:String):Double", true},
                                {"atoi(S:String):SmallInt", true},
                                {"atol(S:String):LongInt", true},
                                {"calloc(e,s:Longint):Pointer", true},
                                {"free(p:Pointer)", false},
                                {"malloc(s:Longint):Pointer", true},
                                {"realloc(p:Pointer;s:Longint):Pointer", true},
                                {"rand():smallint", true}});
}

TEST(Library2Tables, HtmlTools) {
  // Default values belong to the declaration text: "=False", "=76" and "=#13#10" are compared like
  // any other characters.
  ExpectRows(HtmlToolsUnitRows(),
             {{"HTMLGetFields(Data:String;var List:TStringList)", false},
              {"HTMLFieldCount(Data:String):Longint", true},
              {"HTMLFieldExists(Data,Name:String):Boolean", true},
              {"HTMLGetValue(Data,Name:String):String", true},
              {"IPIntToIPStr(const IPAddr:LongWord):string", true},
              {"IPStrToIPInt(IPAddr:string):LongWord", true},
              {"EscapeDecode(const S:string):string", true},
              {"EscapeEncode(const S:string;const SpaceAsPlus:Boolean=False):string", true},
              {"HTMLSpecialCharsEncode(const S:string):string", true},
              {"HTMLSpecialCharsDecode(const S:string):string", true},
              {"ChunkSplit(const S:string;len:Word=76;E:String=#13#10):string", true}});
}

// Turns rows into strings so that a whole table can be compared in one expectation. A class row
// keeps its name and parent in separate fields, so both are joined: Name TLogging with Text
// TObject gives "class TLogging over TObject". Other rows give their text alone, so their kind
// isn't checked.
std::vector<std::string> Texts(const TUnitRows& d) {
  std::vector<std::string> r;
  for (const TUnitRow& x : d)
    r.push_back(x.Kind == EUnitRowKind::Class ? "class " + x.Name + " over " + x.Text : x.Text);
  return r;
}

TEST(Library2Tables, ClassUnits) {
  // The class row must come first, ahead of its methods. Trailing semicolons and empty parentheses
  // are kept as registered: "TLogging.Init;" has one form and "TLogging.Free();" another.
  EXPECT_EQ(Texts(TLoggingDeclarations()),
            (std::vector<std::string>{"class TLogging over TObject", "TLogging.Init;", "TLogging.Writeln(Const S:String);",
                                      "TLogging.Flush;", "TLogging.getLogFilename():String",
                                      "TLogging.setLogFilename(const Value:String)", "TLogging.Free();"}));
  const std::vector<std::string> ini = Texts(TIniFileDeclarations());
  // Stops the test before the fixed positions below are read, the highest being 23 and the last
  // row. The size also catches added or lost rows that those samples would miss.
  ASSERT_EQ(ini.size(), 29u);
  EXPECT_EQ(ini.front(), "class TIniFile over TObject");
  EXPECT_EQ(ini[1], "TIniFile.Init(Const Filename:String)");
  EXPECT_EQ(ini[8], "TIniFile.ReadTimestamp(const Section,Ident:String;Default:TTimestamp):TTimestamp");
  EXPECT_EQ(ini[23], "TIniFile.UpdateFile");
  EXPECT_EQ(ini.back(), "TIniFile.Free()");
  // The parent here is Pointer, not TObject as for the other classes in this test.
  EXPECT_EQ(Texts(TBalancedTreeDeclarations()),
            (std::vector<std::string>{"class TBalancedStringTree over Pointer", "TBalancedStringTree.Init()",
                                      "TBalancedStringTree.Free()", "TBalancedStringTree.IsEmpty():Boolean",
                                      "TBalancedStringTree.Insert(S:String):Boolean",
                                      "TBalancedStringTree.Delete(S:String)",
                                      "TBalancedStringTree.Exists(S:string):Boolean"}));
  // An array type row precedes the class. Only its text is compared, because Texts adds the name
  // for class rows alone.
  EXPECT_EQ(Texts(TWordSpellerDeclarations()),
            (std::vector<std::string>{"array of string", "class TWordSpeller over TObject", "TWordSpeller.Init",
                                      "TWordSpeller.SpellCheck(Const V:String):TSuggestionArray",
                                      "TWordSpeller.getMode():String", "TWordSpeller.setMode(const Value:String)",
                                      "TWordSpeller.getEncoding():String", "TWordSpeller.setEncoding(const Value:String)",
                                      "TWordSpeller.getLanguage():String", "TWordSpeller.setLanguage(const Value:String)",
                                      "TWordSpeller.Free()"}));
}

TEST(Library2Tables, VariantsAndSorts) {
  // Listed in registration order, which isn't numeric: VarDate (7) comes before VarCurrency (6),
  // and VarUInt64 (21) follows VarUString (258). Sorting this list by value would break the
  // index-by-index comparison.
  const std::vector<std::pair<std::string, int64_t>> constants = {
      {"VarEmpty", 0},      {"VarNull", 1},       {"VarSmallInt", 2},  {"VarInteger", 3},  {"VarSingle", 4},
      {"VarDouble", 5},     {"VarDate", 7},       {"VarCurrency", 6},  {"VarOleStr", 8},   {"VarDispatch", 9},
      {"VarError", 10},     {"VarBoolean", 11},   {"VarVariant", 12},  {"VarUnknown", 13}, {"VarShortInt", 16},
      {"VarByte", 17},      {"VarWord", 18},      {"VarLongWord", 19}, {"VarInt64", 20},   {"VarStrArg", 72},
      {"VarString", 256},   {"VarAny", 257},      {"VarUString", 258}, {"VarUInt64", 21},  {"VarTypeMask", 4095},
      {"VarArray", 8192},   {"VarByRef", 16384}};
  const auto rows = VariantsConstantRows();
  ASSERT_EQ(rows.size(), constants.size());
  for (std::size_t i = 0; i < rows.size(); ++i) {
    EXPECT_EQ(rows[i].Name, constants[i].first);
    EXPECT_EQ(rows[i].IntValue, constants[i].second) << constants[i].first;
    EXPECT_EQ(rows[i].Kind, EUnitRowKind::ConstLongInt);
  }
  const auto routines = VariantsRoutineRows();
  // The 41 routines are sampled at the first, last and two inner positions; a row added or moved
  // before a sample shifts it and fails.
  ASSERT_EQ(routines.size(), 41u);
  EXPECT_EQ(routines[0].Text, "function VarType(const V: Variant): TVarType;");
  EXPECT_EQ(routines[13].Text, "function VarIsArray(const A: Variant; AResolveByRef: EvalBool = True): EvalBool;");
  EXPECT_EQ(routines[30].Text, "procedure VarArrayRedim(var A: Variant; HighBound: LongInt);");
  EXPECT_EQ(routines[40].Text,
               "procedure VarArraySet(var A: Variant; const Value: Variant; Indices: array of Int32);");
  // Headers in this table begin with a keyword, unlike the other tables, which start at the name.
  // rfind with position 0 is a prefix test: it gives 0 when the text starts with the keyword and
  // npos otherwise. This ties each row's kind to its own header.
  for (const TUnitRow& r : routines)
    EXPECT_EQ(std::string(r.Text).rfind(r.Kind == EUnitRowKind::Function ? "function " : "procedure ", 0), 0u) << r.Text;
  // The sorts work in place on a Var array, so each is a procedure.
  ExpectRows(SortsUnitRows(), {{"QuickSortWordArray(Var Words:TWordArray)", false},
                               {"QuickSortIntegerArray(Var Integers:TIntegerArray)", false},
                               {"QuickSortInt64Array(Var Int64s:TInt64Array)", false},
                               {"QuickSortCardinalArray(Var Cardinals:TCardinalArray)", false},
                               {"QuickSortStringArray(Var Strings:TStringArray)", false}});
}

// The large-data form of SuperFastHash takes four groups per turn; it must
// agree with the plain form at every remainder and group count.
TEST(Library2Hashes, SuperFastHashFormsAgree) {
  std::string s;
  // The string grows by one byte per turn, so n is its length at the comparison. With four-byte
  // groups, length 199 means 12 turns of 16 bytes, one more group and 3 bytes over.
  for (int n = 0; n < 200; ++n) {
    EXPECT_EQ(HashSuperFast(s), HashSuperFastLarge(s)) << n;
    // Gives bytes from 128 to 255 only: n = 0 adds 128, n = 1 adds 165, n = 4 adds 148. Such bytes
    // are negative where char is signed, so forms that widen them differently would disagree.
    s.push_back(static_cast<char>(128 + (n * 37) % 128));
  }
  // The loop shows only that both forms agree on the empty string; this pins the value itself.
  EXPECT_EQ(HashSuperFastLarge(""), 0u);
}

}  // namespace
}  // namespace vantrel
