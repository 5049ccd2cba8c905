/*
 * Writes new, empty DBF tables and, when a field needs one, an empty memo file beside them. A
 * builder gathers field descriptors through InsertField, which also sums the record length;
 * Complete then writes the table first and the memo file second. Derived builders change only the
 * memo type byte and the memo header. The creating functions at the end choose a builder by type
 * letter, feed it from a callback or from schema lines, and hand the open table file to the
 * caller. GOODTOGO decides whether anything is written, so it must be cleared before an error
 * leaves them.
 */
#include "xbase/dbf_build.h"

#include <time.h>

#include <cstring>

#include "rtl/convert.h"
#include "rtl/exceptions.h"
#include "util/environment.h"
#include "xbase/xb_tools.h"

namespace vantrel {

namespace {

std::string Trim(const std::string& s) {
  size_t b = 0, e = s.size();
  while (b < e && s[b] == ' ') ++b;
  while (e > b && s[e - 1] == ' ') --e;
  return s.substr(b, e - b);
}

// A field's name as its descriptor holds it: the first 10 bytes, upper case.
std::string DescriptorName(const std::string& S) {
  std::string name = S.substr(0, 10);
  for (char& c : name)
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 32);
  return name;
}

}  // namespace

// DBTITLE is taken from the finished FILENAME, which works because FILENAME is declared before it
// in the class.
XBO_DBFBuild::XBO_DBFBuild(const std::string& FNAME)
    : FILENAME(CHANGEFILEEXTEMPTY(Trim(FNAME), ".dbf")), DBTITLE(EXTRACTFILENAMEONLY(FILENAME)) {}

XBO_DB4Build::XBO_DB4Build(const std::string& FNAME) : XBO_DBFBuild(FNAME) { DBTYPEMEMO = DB4WITHMEMO; }
XBO_DBFoxBuild::XBO_DBFoxBuild(const std::string& FNAME) : XBO_DBFBuild(FNAME) { DBTYPEMEMO = FXPWITHMEMO; }

// Exceptions are swallowed here, since one leaving a destructor would end the program.
XBO_DBFBuild::~XBO_DBFBuild() {
  if (!completed_ && GOODTOGO) {
    try {
      Complete();
    } catch (...) {
    }
  }
}

// Fills one 32-byte descriptor: name from byte 0, type at 11, length at 16, decimals at 17. An
// empty name is ignored. Types of fixed size override the L and D passed in.
void XBO_DBFBuild::InsertField(const std::string& S, char T, int32_t L, int32_t D) {
  if (S.empty()) return;
  XBR_DBFFIELD f;
  const std::string name = DescriptorName(S);
  std::memcpy(f.b, name.data(), name.size());
  const char type = (T >= 'a' && T <= 'z') ? static_cast<char>(T - 32) : T;
  f.b[11] = static_cast<uint8_t>(type);
  int32_t len = L, dec = D;
  switch (type) {
    case 'B':
    case 'G':
    case 'M':
      len = 10;
      dec = 0;
      HASMEMO = true;
      break;
    case 'C':
      // A character length may exceed one byte, so its high part goes into the decimals byte and D
      // is ignored: 300 is stored as 1 and 44, and DBRECLEN grows by 44 + 256 = 300.
      dec = L / 256;
      len = L % 256;
      break;
    case 'D':
      len = 8;
      dec = 0;
      break;
    case 'L':
      len = 1;
      dec = 0;
      break;
    default: break;
  }
  f.b[16] = static_cast<uint8_t>(len);
  f.b[17] = static_cast<uint8_t>(dec);
  DBRECLEN += static_cast<uint8_t>(len) + (type == 'C' ? 256 * static_cast<uint8_t>(dec) : 0);
  FIELDS.push_back(f);
}

void XBO_DBFBuild::Complete() {
  // Set before any writing, so that the destructor does not try again after a failure.
  completed_ = true;
  if (!GOODTOGO) return;
  try {
    DFILE = std::make_unique<XBO_DiskFile>(FILENAME, true, false);
    DFILE->XbRewrite();
    // The table must come before the memo file, because writing the memo changes FILENAME.
    WriteDBF();
    if (HASMEMO) WriteDBT();
  } catch (...) {
    GOODTOGO = false;
    throw;
  }
}

void XBO_DBFBuild::WriteDBF() {
  const TimeOfDay now = CurrentTimeOfDay();
  const time_t secs = static_cast<time_t>(now.tv_sec);
  tm t{};
  localtime_r(&secs, &t);
  std::memset(HEADREC.b, 0, 32);
  HEADREC.b[0] = HASMEMO ? DBTYPEMEMO : DBTYPENOMO;
  // Two digits of the year: a tm_year of 124 gives 2024 and is stored as 24.
  HEADREC.b[1] = static_cast<uint8_t>((t.tm_year + 1900) % 100);
  HEADREC.b[2] = static_cast<uint8_t>(t.tm_mon + 1);
  HEADREC.b[3] = static_cast<uint8_t>(t.tm_mday);
  // Header length: 32 bytes, 32 for each field and one end mark. Three fields give 129, the offset
  // at which the first record will start.
  XbPutLE16(HEADREC.b + 8, static_cast<uint16_t>(32 * FIELDS.size() + 33));
  XbPutLE16(HEADREC.b + 10, static_cast<uint16_t>(DBRECLEN));
  DFILE->XbWrite(0, HEADREC.b, 32);
  for (size_t i = 0; i < FIELDS.size(); ++i) DFILE->XbWrite(32 * (static_cast<int64_t>(i) + 1), FIELDS[i].b, 32);
  const uint8_t tail[2] = {EOHMARK, EOFMARK};
  // With three fields the marks land at 128 and 129; the second one stands where the first record
  // will go.
  DFILE->XbWrite(32 * (static_cast<int64_t>(FIELDS.size()) + 1), tail, 2);
}

// Leaves FILENAME holding the memo's name. The memo file is closed here, while DFILE stays open
// for the caller.
void XBO_DBFBuild::WriteMemoFile(const std::string& Ext, const std::vector<uint8_t>& Bytes) {
  FILENAME = XbChangeFileExt(FILENAME, Ext);
  XBO_DiskFile memo(FILENAME, true, false);
  memo.XbRewrite();
  memo.XbWrite(0, Bytes.data(), static_cast<uint32_t>(Bytes.size()));
  memo.XbCloseFile();
}

// One 512-byte header block plus an end mark. The number 1 at the start is the next free block,
// right behind the header; the title is cut to the 504 bytes left after offset 8.
void XBO_DBFBuild::WriteDBT() {
  std::vector<uint8_t> b(513, 0);
  XbPutLE32(b.data(), 1);
  std::memcpy(b.data() + 8, DBTITLE.data(), std::min<size_t>(DBTITLE.size(), 504));
  b[512] = EOFMARK;
  WriteMemoFile(".dbt", b);
}

void XBO_DB4Build::WriteDBT() {
  std::vector<uint8_t> b(24, 0);
  XbPutLE32(b.data(), 1);
  // The title gets 8 bytes here, ending before the values set from byte 18 on.
  std::memcpy(b.data() + 8, DBTITLE.data(), std::min<size_t>(DBTITLE.size(), 8));
  b[18] = 0x02;
  b[19] = 0x01;
  XbPutLE32(b.data() + 20, 512);
  WriteMemoFile(".dbt", b);
}

void XBO_DBFoxBuild::WriteDBT() {
  std::vector<uint8_t> b(512, 0);
  // FoxPro keeps these numbers high byte first. Blocks are 64 bytes, so free block 8 starts at 8 *
  // 64 = 512, directly behind this header.
  MakeLeft2RightInt(8, b.data());
  b[6] = 0;
  b[7] = 64;
  WriteMemoFile(".fpt", b);
}

namespace {

// An unknown letter gives nullptr, so the caller can give up before any file is touched.
std::unique_ptr<XBO_DBFBuild> BuilderFor(const std::string& FNAME, char FTYPE) {
  switch (FTYPE) {
    case '3':
    case 'C': return std::make_unique<XBO_DBFBuild>(FNAME);
    case '4':
    case '5': return std::make_unique<XBO_DB4Build>(FNAME);
    case 'F': return std::make_unique<XBO_DBFoxBuild>(FNAME);
    default: return nullptr;
  }
}

}  // namespace

std::unique_ptr<XBO_DiskFile> XBCREATEDBFEX(const std::string& FNAME, char FTYPE, const DBINSERTFIELDPROC& FPROC) {
  if (FNAME.empty() || !FPROC) return nullptr;
  std::unique_ptr<XBO_DBFBuild> b = BuilderFor(FNAME, FTYPE);
  if (!b) return nullptr;
  std::string s;
  char t = 0;
  int32_t l = 0, d = 0;
  bool answer = false;
  try {
    for (int32_t n = 1;; ++n) {
      // A false answer ends the list without inserting its field, and the table is then not
      // written; an empty name with a true answer ends it normally.
      answer = FPROC(n, s, t, l, d);
      if (!answer || s.empty()) break;
      b->InsertField(s, t, l, d);
    }
  } catch (...) {
    // Without this the builder's destructor would complete the partial table while the exception
    // passes through.
    b->GOODTOGO = false;
    throw;
  }
  b->GOODTOGO = answer;
  b->Complete();
  // Taking DFILE out of the builder keeps the file open after the builder is gone. It is null when
  // nothing was written.
  return std::move(b->DFILE);
}

bool XBCREATEDBF(const std::string& FNAME, char FTYPE, const DBINSERTFIELDPROC& FPROC) {
  try {
    // The returned file is a temporary, so it is closed as soon as the comparison is done.
    return XBCREATEDBFEX(FNAME, FTYPE, FPROC) != nullptr;
  } catch (...) {
    return false;
  }
}

std::unique_ptr<XBO_DiskFile> XBCREATEDBF2(const std::string& FNAME, char FTYPE,
                                           const std::vector<std::string>& SCHEMA) {
  if (FNAME.empty() || SCHEMA.empty()) return nullptr;
  std::unique_ptr<XBO_DBFBuild> b;
  switch (FTYPE) {
    case '3':
    case 'C': b = std::make_unique<XBO_DBFBuild>(FNAME); break;
    case '4':
    case '5': b = std::make_unique<XBO_DB4Build>(FNAME); break;
    case 'F': b = std::make_unique<XBO_DBFoxBuild>(FNAME); break;
    default: return nullptr;
  }
  try {
    // A line is checked before its field goes in: a table that would not
    // open again (a type no reader knows, two fields of one name, no name)
    // or would hold another field than the one asked for (a length cut to
    // its low byte) is refused, and the builder then writes no file.
    std::vector<std::string> names;
    int64_t recordLength = 1;  // the deletion mark, then every field's bytes
    for (const std::string& line : SCHEMA) {
      std::vector<std::string> parts;
      size_t at = 0;
      // Splits at the first three commas. Any further comma stays in the decimals part, where the
      // number conversion rejects it.
      for (int k = 0; k < 3; ++k) {
        const size_t comma = line.find(',', at);
        if (comma == std::string::npos) throw EConvertError("Schema line \"" + line + "\" needs name, type, length and decimals");
        parts.push_back(line.substr(at, comma - at));
        at = comma + 1;
      }
      parts.push_back(line.substr(at));
      if (parts[1].empty()) throw EConvertError("Schema line \"" + line + "\" has no type");
      const auto bad = [&line](const char* what) { throw EConvertError("Schema line \"" + line + "\" " + what); };
      if (parts[0].empty()) bad("has no name");
      // Names are compared as stored, so CUSTOMERNAME1 and CUSTOMERNAME2 clash: both become
      // CUSTOMERNA.
      const std::string name = DescriptorName(parts[0]);
      for (const std::string& seen : names)
        if (seen == name) bad("repeats a field name");
      names.push_back(name);
      // Only the first character of the type counts, and it is not trimmed: "CHAR" is taken as C,
      // while " C" is refused.
      const char type = (parts[1][0] >= 'a' && parts[1][0] <= 'z') ? static_cast<char>(parts[1][0] - 32) : parts[1][0];
      const int32_t len = StrToInt(Trim(parts[2])), dec = StrToInt(Trim(parts[3]));
      switch (type) {
        case 'B': case 'G': case 'M': case 'D': case 'L': break;  // fixed sizes
        case 'C':
          if (len < 0 || len > 65535) bad("has a length outside 0 to 65535");
          break;
        case 'F': case 'N': case 'I': case 'T': case 'Y':
          // The descriptor holds this length in one byte. For N, length 6 with 4 decimals passes,
          // since 4 + 2 = 6; length 5 does not.
          if (len < 1 || len > 255) bad("has a length outside 1 to 255");
          // A number stored as text needs "0." before its decimals: a
          // narrower field could not hold even the blank record's 0.
          if (dec < 0 || (dec > 0 && len < dec + ((type == 'F' || type == 'N') ? 2 : 1)))
            bad("has more decimals than its length holds");
          break;
        default: bad("has a type no table reader knows");
      }
      // These sizes must stay in step with those InsertField assigns, or the limit would be
      // checked against a different record length.
      recordLength += type == 'D' ? 8 : type == 'L' ? 1 : (type == 'B' || type == 'G' || type == 'M') ? 10 : len;
      // The header keeps the record's length in 16 bits.
      if (recordLength > 65535) bad("makes a record longer than 65535 bytes");
      b->InsertField(parts[0], parts[1][0], len, dec);
    }
  } catch (...) {
    // Fields accepted before the bad line are already in the builder; clearing the flag stops its
    // destructor from writing them.
    b->GOODTOGO = false;
    throw;
  }
  b->GOODTOGO = true;
  b->Complete();
  return std::move(b->DFILE);
}

}  // namespace vantrel
