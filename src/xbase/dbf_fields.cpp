/*
 * Gives typed access to the fields of the current record of an xBase table. A field is found by
 * name or number, and its bytes in CURRECORD are read or written as text, number, date, logical or
 * memo, in the form that its type and FILEVERS call for. Text writes end in XbFieldPutN and binary
 * numbers are copied in by XbNumberPutN; both flag the field in CURRECCHG. Memo fields hold a
 * block number, which leads to the data in the memo object. XbOpen must run first, as it also
 * links the fields and some table functions to the expression engine.
 */
#include "xbase/dbf_fields.h"

#include <cmath>
#include <cstring>

#include "rtl/convert.h"
#include "rtl/exceptions.h"
#include "rtl/format.h"
#include "xbase/dbf_date.h"
#include "xbase/xb_errors.h"
#include "xbase/xb_tools.h"

namespace vantrel {

namespace {


// Strips blanks only; tabs and NUL bytes stay.
std::string TrimRight(std::string s) {
  while (!s.empty() && s.back() == ' ') s.pop_back();
  return s;
}

std::string TrimBoth(const std::string& s) {
  size_t b = 0, e = s.size();
  while (b < e && s[b] == ' ') ++b;
  while (e > b && s[e - 1] == ' ') --e;
  return s.substr(b, e - b);
}

// Milliseconds of the version 0x30 T field count from this Julian day.
constexpr int64_t XBTIMESTAMPDIFF = 1721425;

// Refuses a value beyond 32 bits instead of letting the later cast wrap it, so 2147483648 raises
// and does not turn negative.
int64_t CheckedToInt32(Extended x) {
  const int64_t v = CheckedTruncToInt64(x);
  if (v < INT32_MIN || v > INT32_MAX) throw EInvalidOp("Invalid floating point operation");
  return v;
}

}  // namespace

// Takes one name from a list split by semicolons and moves POS, which counts from 1, past the
// separator. For "NAME;CITY" POS goes from 1 to 6 and then to 11, beyond the length of 9, which is
// how a caller's loop ends. An empty item between two semicolons comes back as an empty name.
std::string XBEXTRACTFIELDNAME(const std::string& FIELDS, int32_t& POS) {
  if (POS < 1) POS = 1;
  const size_t start = static_cast<size_t>(POS - 1);
  if (start >= FIELDS.size()) {
    POS = static_cast<int32_t>(FIELDS.size()) + 1;
    return "";
  }
  size_t end = FIELDS.find(';', start);
  if (end == std::string::npos) end = FIELDS.size();
  POS = static_cast<int32_t>(end) + 2;
  return TrimBoth(FIELDS.substr(start, end - start));
}

namespace {

// The table-bound functions.
class TableFunction : public TxbUserDefFunction {
 public:
  TableFunction(XBO_dBaseFld* table, const char* name, int which) : DATATABLE(table), name_(name), which_(which) {}
  std::string FunctionName() const override { return name_; }
  void FunctionResult(TxbExpFunction& Caller, XbValue& BufVar, TxbExpResultType& ExpResult) override {
    switch (which_) {
      case 0:
        BufVar = XbValue::OfNumber(DATATABLE->RECNUMBER);
        ExpResult = rtFloat;
        return;
      case 1:
        BufVar = XbValue::OfBool(DATATABLE->XbDelFlag());
        ExpResult = rtBoolean;
        return;
      case 2:
        BufVar = XbValue::OfBool(DATATABLE->FILE_TOF);
        ExpResult = rtBoolean;
        return;
      case 3:
        BufVar = XbValue::OfBool(DATATABLE->FILE_EOF);
        ExpResult = rtBoolean;
        return;
      default: break;
    }
    // The remaining functions take a field name as their argument. BufVar first receives that
    // argument and is then overwritten with the result.
    TxbExpResultType t;
    Caller.FetchArg(0, BufVar, t, rtText);
    const std::string name = XbUpper(BufVar.AsText());
    if (which_ == 4) {
      BufVar = XbValue::OfText(std::string(1, DATATABLE->XbAnalyzeField(name).DBFIELDTYPE()));
      ExpResult = rtText;
    } else if (which_ == 5) {
      BufVar = XbValue::OfNumber(DATATABLE->XbAnalyzeField(name).DBFIELDLGTH());
      ExpResult = rtFloat;
    } else {
      // An unknown name gives 0 here, while TYPE and LEN go through XbAnalyzeField, which raises
      // an error for it.
      BufVar = XbValue::OfNumber(DATATABLE->XbFieldNo(name));
      ExpResult = rtFloat;
    }
  }
  XBO_dBaseFld* DATATABLE;

 private:
  const char* name_;
  int which_;
};

// One variable per field.
class TxblDBFFieldVars : public TxbUserDefFieldVar {
 public:
  TxblDBFFieldVars(const std::string& names, XBO_dBaseFld* table, int32_t field)
      : TxbUserDefFieldVar(names), DATAFIELD(field), DATATABLE(table) {}
  int32_t FieldVarType() const override { return XBSQLTYPEVARDBF; }
  void FieldVarResult(XbValue& BufVar, TxbExpResultType& ExpResult) override {
    const char t = DATATABLE->XbFieldType(DATAFIELD);
    switch (t) {
      case 'B':
      case 'F':
      case 'I':
      case 'N':
      case 'T':
      case 'Y':
        BufVar = XbValue::OfNumber(static_cast<double>(DATATABLE->XbNumberGetN(DATAFIELD)));
        ExpResult = rtFloat;
        return;
      case 'C':
        BufVar = XbValue::OfText(DATATABLE->XbFieldGetN(DATAFIELD));
        ExpResult = rtText;
        return;
      case 'D':
        BufVar = XbValue::OfNumber(DATATABLE->XbDateGetN(DATAFIELD));
        ExpResult = rtDate;
        return;
      case 'G':
      case 'M':
      case 'P': {
        std::string text;
        if (DATATABLE->XbMemoSizeN(DATAFIELD) >= 1) {
          text = DATATABLE->XbStringGetN(DATAFIELD);
          // The text ends at the first NUL, so data stored behind it in the memo does not reach
          // the expression.
          const size_t zero = text.find('\0');
          if (zero != std::string::npos) text.resize(zero);
        }
        BufVar = XbValue::OfText(text);
        ExpResult = rtText;
        return;
      }
      case 'L':
        BufVar = XbValue::OfBool(DATATABLE->XbLogicGetN(DATAFIELD));
        ExpResult = rtBoolean;
        return;
      default:
        BufVar = XbValue::OfText(DATATABLE->XbFieldGetN(DATAFIELD));
        ExpResult = rtMemo;
        return;
    }
  }
  int32_t DATAFIELD;
  XBO_dBaseFld* DATATABLE;
};

}  // namespace

std::string TxbDBFFields::FieldDescriptor() const {
  return FFIELDNAME + ";" + std::string(1, FFIELDTYPE) + ";" + std::to_string(FFIELDLEN) + ";" +
         std::to_string(FFIELDDEC);
}

// The base class opens the table first, because the loops below need NUMFIELDS and the field
// descriptors. The expression link and the field list are then built anew, so opening again leaves
// no entries of the former table.
void XBO_dBaseFld::XbOpen() {
  XBO_dBaseDBF::XbOpen();
  DBFEXPLINK = std::make_unique<TxbExpUserLink>();
  static const char* const kNames[] = {"RECNO", "DELETED", "BOF", "EOF", "TYPE", "LEN", "FIELDNO"};
  for (int i = 0; i < 7; ++i) DBFEXPLINK->RegisterFunction(new TableFunction(this, kNames[i], i));
  FDBFFIELDLIST.clear();
  for (int32_t n = 1; n <= NUMFIELDS; ++n) {
    const std::string name = Field(n).DBFIELDNAME();
    FDBFFIELDLIST.push_back(TxbDBFFields{name, Field(n).DBFIELDLGTH(), Field(n).DBFIELDDEC(), Field(n).DBFIELDTYPE(), n,
                                         static_cast<int32_t>(Field(n).DBFIELDOFFSET())});
    // Each variable answers to two names: field NAME in a table with alias CUST is registered as
    // "NAME;CUST.NAME".
    auto* v = new TxblDBFFieldVars(name + ";" + DALIAS + "." + name, this, n);
    v->VarLength = Field(n).StoredLength();
    DBFEXPLINK->RegisterFieldVar(v);  // a second field of one name is refused here
  }
  OEMCHARS = true;
  WITHINDEX = INDEXFLAG != 0;
  XbClearFldChanged();
}

// The change flags describe edits to the record in the buffer, so they are cleared once another
// one is read.
void XBO_dBaseFld::XbGetRec(int32_t RECNUM) {
  XBO_dBaseDBF::XbGetRec(RECNUM);
  XbClearFldChanged();
}

void XBO_dBaseFld::XbClearFldChanged() { std::fill(CURRECCHG.begin(), CURRECCHG.end(), 0); }

// Slot 0 of CURRECCHG stands for the deletion mark and slot N for field N. An index outside the
// vector sets no flag, but RECMODIFIED is still raised when asked for.
void XBO_dBaseFld::Mark(int32_t N, bool Modified) {
  if (N >= 0 && static_cast<size_t>(N) < CURRECCHG.size()) CURRECCHG[static_cast<size_t>(N)] = 1;
  if (Modified) RECMODIFIED = true;
}

bool XBO_dBaseFld::XbFieldLocate(const std::string& ST, int32_t& I) const {
  const std::string want = XbUpper(TrimRight(ST));
  for (int32_t n = 1; n <= NUMFIELDS; ++n) {
    if (XbUpper(Field(n).DBFIELDNAME()) == want) {
      I = n;
      return true;
    }
  }
  return false;
}

int32_t XBO_dBaseFld::XbFieldNo(const std::string& Name) const {
  int32_t i = 0;
  return XbFieldLocate(Name, i) ? i : 0;
}

// Finds a field that has to exist. XbRaise must not return here, since i is still 0 after a failed
// search and fields count from 1.
const XBR_DBFFIELD& XBO_dBaseFld::XbAnalyzeField(const std::string& ST) {
  int32_t i = 0;
  if (!XbFieldLocate(ST, i)) XbRaise(XBERRFIELDNAME, {DFFILENAME + "->" + ST});
  FIELDPTR = &Field(i);
  return Field(i);
}

int32_t XBO_dBaseFld::CheckField(const std::string& ST, const char* Types) {
  const XBR_DBFFIELD& f = XbAnalyzeField(ST);
  // strchr also matches the terminating NUL, so a type byte of 0 would pass as allowed without the
  // second test.
  if (!std::strchr(Types, f.DBFIELDTYPE()) || f.DBFIELDTYPE() == 0) XbRaise(XBERRFIELDTYPE, {ST});
  return f.DBFIELDNUM();
}

// Tells whether the field's bytes are a binary value and not text. The same type letter can mean
// either: B is a double in a VFP3FILE table and a memo block number in others.
bool XBO_dBaseFld::IsVfpBinary(int32_t N) const {
  if (FILEVERS != VFP3FILE || !InRange(N)) return false;
  return std::strchr("BGIMTY", Field(N).DBFIELDTYPE()) != nullptr && Field(N).DBFIELDTYPE() != 0;
}

// Returns the bytes at full stored length, with padding, and for binary fields also with any NULs.
std::string XBO_dBaseFld::XbFieldGetN(int32_t N) {
  if (!InRange(N)) return "";
  FIELDPTR = &Field(N);
  return std::string(reinterpret_cast<const char*>(FieldBytes(N)), static_cast<size_t>(Field(N).StoredLength()));
}

bool XBO_dBaseFld::XbFieldPutN(int32_t N, const std::string& S) {
  if (!InRange(N)) return false;
  const XBR_DBFFIELD& f = Field(N);
  FIELDPTR = &f;
  const size_t len = static_cast<size_t>(f.StoredLength());
  uint8_t* p = FieldBytes(N);
  // The blanks go in first, so a shorter value leaves no rest of the old one. C, D and L are then
  // set to the left and other types to the right: "12" in an N field of width 5 is stored as "
  // 12". Text longer than the field keeps its first bytes.
  std::memset(p, ' ', len);
  if (!S.empty()) {
    const size_t n = std::min(S.size(), len);
    const char t = f.DBFIELDTYPE();
    if (t == 'C' || t == 'D' || t == 'L') std::memcpy(p, S.data(), n);
    else std::memcpy(p + (len - n), S.data(), n);
  }
  Mark(N, true);
  return true;
}

Extended XBO_dBaseFld::XbNumberGetN(int32_t N) {
  if (!InRange(N)) return 0;
  const XBR_DBFFIELD& f = Field(N);
  FIELDPTR = &f;
  if (IsVfpBinary(N)) {
    // The field's bytes, zero-extended to the type's width (a damaged
    // descriptor may declare fewer).
    uint8_t p[8] = {};
    std::memcpy(p, FieldBytes(N), std::min<size_t>(8, static_cast<size_t>(f.StoredLength())));
    switch (f.DBFIELDTYPE()) {
      case 'B': {
        double d;
        std::memcpy(&d, p, 8);
        return d;
      }
      case 'I':
      case 'G':
      case 'M':
        // Four blanks are an unfilled field and count as 0; read as an integer they would be
        // 538976288.
        if (std::memcmp(p, "    ", 4) == 0) return 0;
        return static_cast<int32_t>(XbGetLE32(p));
      case 'T': {
        // Day and time are joined into one count of milliseconds. Julian day 2451545 with time 0
        // gives 730120 days, or 63082368000000.
        const int64_t day = static_cast<int32_t>(XbGetLE32(p));
        const int64_t ms = static_cast<int32_t>(XbGetLE32(p + 4));
        if (day == 0 && ms == 0) return 0;
        return static_cast<Extended>((day - XBTIMESTAMPDIFF) * 86400000LL + ms);
      }
      case 'Y': {
        int64_t v;
        std::memcpy(&v, p, 8);
        // The field holds a whole number of ten-thousandths, so a stored 12345 is 1.2345.
        return static_cast<Extended>(v) / 10000;
      }
    }
  }
  // Other fields hold the number as text, including the memo block numbers of tables that are not
  // VFP3FILE. A blank field is 0, but text that is no number raises an error naming file, field
  // and content.
  const std::string raw = XbFieldGetN(N);
  std::string text = TrimRight(raw);
  if (text.empty()) return 0;
  size_t b = 0;
  while (b < text.size() && text[b] == ' ') ++b;
  Extended v = 0;
  if (!TryStrToFloat(std::string_view(text).substr(b), v))
    XbRaise(XBERRFIELDNUMBER, {EXTRACTFILENAMEONLY(DFFILENAME) + "->" + f.DBFIELDNAME() + " (" + TrimBoth(raw) + ")"});
  return v;
}

// Stores a number in the form XbNumberGetN reads back. Types I, T and Y are accepted in a VFP3FILE
// table only; a type that is not allowed raises an error before the record is touched.
bool XBO_dBaseFld::XbNumberPutN(int32_t N, Extended R) {
  if (!InRange(N)) return false;
  const XBR_DBFFIELD& f = Field(N);
  FIELDPTR = &f;
  const char t = f.DBFIELDTYPE();
  const bool vfp = FILEVERS == VFP3FILE;
  if (!(t == 'B' || t == 'F' || t == 'G' || t == 'M' || t == 'N' || (vfp && (t == 'I' || t == 'T' || t == 'Y'))))
    XbRaise(XBERRFIELDTYPE, {f.DBFIELDNAME()});
  if (IsVfpBinary(N)) {
    uint8_t p[8] = {};
    switch (t) {
      case 'B': {
        const double d = static_cast<double>(R);
        std::memcpy(p, &d, 8);
        break;
      }
      case 'G':
      case 'I':
      case 'M': XbPutLE32(p, static_cast<uint32_t>(static_cast<int32_t>(CheckedToInt32(R)))); break;
      case 'T':
        // Zero is written as eight zero bytes, the empty form, and not as day 1721425, which would
        // also read back as 0.
        if (R == 0) {
          std::memset(p, 0, 8);
        } else {
          const int64_t days = CheckedTruncToInt64(R / 86400000);
          const int64_t ms = CheckedTruncToInt64(R - static_cast<Extended>(days) * 86400000);
          XbPutLE32(p, static_cast<uint32_t>(days + XBTIMESTAMPDIFF));
          XbPutLE32(p + 4, static_cast<uint32_t>(ms));
        }
        break;
      case 'Y': {
        // Rounding comes before the cut to an integer, so a product that falls a hair short of a
        // whole number does not lose one ten-thousandth.
        const Extended scaled = std::nearbyint(R * 10000);
        const int64_t v = CheckedTruncToInt64(scaled);
        std::memcpy(p, &v, 8);
        break;
      }
    }
    // Only the field's own bytes take the value.
    std::memcpy(FieldBytes(N), p, std::min<size_t>(t == 'B' || t == 'T' || t == 'Y' ? 8 : 4,
                                                     static_cast<size_t>(f.StoredLength())));
    Mark(N, false);
    return true;
  }
  const int dec = f.DBFIELDDEC();
  std::string text = Format("%.*f", {dec, R});
  const size_t width = f.DBFIELDLGTH();
  // A number that does not fit raises an error while the old value is still in place. With width 6
  // and 2 decimals, 3.14159 becomes "  3.14", but 12345.6 needs the eight characters of "12345.60"
  // and is refused.
  if (text.size() > width) XbRaise(XBERRNUMBERTOOBIG, {f.DBFIELDNAME() + " - " + text});
  text = std::string(width - text.size(), ' ') + text;
  return XbFieldPutN(N, text);
}

int32_t XBO_dBaseFld::XbDateGetN(int32_t N) {
  if (!InRange(N)) return 0;
  const std::string raw = XbFieldGetN(N);
  const std::string text = raw.substr(0, 8);
  int32_t j = XBDATEJULINV;
  // Text that CTOD cannot read at all is treated like eight digits that form no date, so both end
  // in the same field error. A blank field is no error and gives 0.
  try {
    j = DBFDATE.CTOD(text);
  } catch (const EConvertError&) {
    j = XBDATEJULINV;
  }
  if (j == XBDATEJULINV)
    XbRaise(XBERRFIELDDATE, {EXTRACTFILENAMEONLY(DFFILENAME) + "->" + Field(N).DBFIELDNAME() + " (" + TrimBoth(raw) + ")"});
  return j < 0 ? 0 : j;
}

bool XBO_dBaseFld::XbDatePutN(int32_t N, int32_t JUL) {
  if (!InRange(N)) return false;
  if (Field(N).DBFIELDTYPE() != 'D') return false;
  // The invalid value has to be stopped here, because DTOS would turn it into blanks and so
  // quietly empty the field. A JUL of 0 does clear it.
  if (JUL == XBDATEJULINV) XbRaise(XBERRFIELDINPUT, {"Date", Field(N).DBFIELDNAME()});
  return XbFieldPutN(N, DBFDATE.DTOS(JUL));
}

// Looks at the first byte alone; whatever is not in LOGICALTRUE reads as false.
bool XBO_dBaseFld::XbLogicGetN(int32_t N) {
  if (!InRange(N)) return false;
  const char c = static_cast<char>(FieldBytes(N)[0]);
  return c != 0 && LOGICALTRUE.find(c) != std::string_view::npos;
}

bool XBO_dBaseFld::XbLogicPutN(int32_t N, bool B) {
  if (!InRange(N)) return false;
  if (Field(N).DBFIELDTYPE() != 'L') XbRaise(XBERRFIELDINPUT, {"Logical", Field(N).DBFIELDNAME()});
  return XbFieldPutN(N, B ? "T" : "F");
}

// Gives the field as text for display: blanks trimmed, dates in the locale's layout, and markers
// in place of binary or general data.
std::string XBO_dBaseFld::XbStringGetN(int32_t N) {
  if (!InRange(N)) return "";
  const XBR_DBFFIELD& f = Field(N);
  const char t = f.DBFIELDTYPE();
  if (FILEVERS == VFP3FILE && (t == 'I' || t == 'T' || t == 'Y')) return TrimRight(XbFieldGetN(N));
  switch (t) {
    case 'C': return TrimRight(XbFieldGetN(N));
    case 'N':
    case 'F': {
      const std::string s = TrimBoth(XbFieldGetN(N));
      // A blank number is shown as zero with the field's decimals, such as "0.00" for two.
      if (s.empty()) return Format("%.*f", {static_cast<int>(f.DBFIELDDEC()), Extended(0)});
      return s;
    }
    case 'L': return XbLogicGetN(N) ? "T" : "F";
    case 'D': return DBFDATE.DTOC(XbDateGetN(N));
    case 'B':
    case 'G': {
      bool filled;
      if (IsVfpBinary(N)) filled = XbNumberGetN(N) > 0;
      else filled = TrimBoth(XbFieldGetN(N)) > "0";
      if (t == 'B') return filled ? "--BINARY--" : "--binary--";
      return filled ? "-GENERAL--" : "-general--";
    }
    case 'M': {
      int32_t size = XbMemoSizeN(N);
      if (size <= 0) return "";
      std::string buf(static_cast<size_t>(size), '\0');
      // size is passed by reference, and the buffer is then cut to the value it has after the
      // load.
      XbMemoLoadN(N, buf.data(), size);
      buf.resize(static_cast<size_t>(size));
      return buf;
    }
  }
  return TrimRight(XbFieldGetN(N));
}

// Parses the text by the field's type and hands it to the matching typed setter. Types without a
// case of their own are stored as raw text.
bool XBO_dBaseFld::XbStringPutN(int32_t FNUM, const std::string& ST) {
  if (!InRange(FNUM)) return false;
  const XBR_DBFFIELD& f = Field(FNUM);
  switch (f.DBFIELDTYPE()) {
    // Blank text clears the date. Eight digits that form no date are refused in XbDatePutN, while
    // other unreadable text leaves CTOD as an EConvertError.
    case 'D': return XbDatePutN(FNUM, DBFDATE.CTOD(ST));
    case 'N':
    case 'F': {
      const std::string s = TrimBoth(ST);
      Extended v = 0;
      // Empty text skips the parse and stores 0.
      if (!s.empty() && !TryStrToFloat(s, v)) XbRaise(XBERRFIELDINPUT, {"Number", f.DBFIELDNAME()});
      return XbNumberPutN(FNUM, v);
    }
    case 'L': {
      // The first character decides if it is in one of the two sets, and empty text counts as F.
      // Otherwise the text must be a finite number whose whole part is not 0 to be true, so ".5"
      // gives false.
      const char c = ST.empty() ? 'F' : ST[0];
      bool b;
      if (LOGICALTRUE.find(c) != std::string_view::npos) {
        b = true;
      } else if (LOGICALFALSE.find(c) != std::string_view::npos) {
        b = false;
      } else {
        Extended v = 0;
        if (!TryStrToFloat(TrimBoth(ST), v) || !std::isfinite(static_cast<double>(v)))
          XbRaise(XBERRFIELDINPUT, {"Logical", f.DBFIELDNAME()});
        b = std::trunc(v) != 0;
      }
      return XbLogicPutN(FNUM, b);
    }
    case 'M': {
      if (IsVfpBinary(FNUM) || FILEVERS != VFP3FILE) {
        int32_t cb = static_cast<int32_t>(ST.size());
        XbMemoSaveN(FNUM, ST.data(), cb);
        return true;
      }
      break;
    }
  }
  return XbFieldPutN(FNUM, ST);
}

int32_t XBO_dBaseFld::XbFieldLength(int32_t N) const { return InRange(N) ? Field(N).DBFIELDLGTH() : 0; }
int32_t XBO_dBaseFld::XbFieldDecimals(int32_t N) const {
  // A C field has no decimals, whatever its descriptor holds.
  if (!InRange(N) || Field(N).DBFIELDTYPE() == 'C') return 0;
  return Field(N).DBFIELDDEC();
}
std::string XBO_dBaseFld::XbFieldName(int32_t N) const { return InRange(N) ? Field(N).DBFIELDNAME() : ""; }
char XBO_dBaseFld::XbFieldType(int32_t N) const { return InRange(N) ? Field(N).DBFIELDTYPE() : '\0'; }
int32_t XBO_dBaseFld::XbFieldOffset(int32_t N) const {
  return InRange(N) ? static_cast<int32_t>(Field(N).DBFIELDOFFSET()) : 0;
}

std::string XBO_dBaseFld::XbFieldGet(const std::string& ST) { return XbFieldGetN(XbAnalyzeField(ST).DBFIELDNUM()); }
bool XBO_dBaseFld::XbFieldPut(const std::string& ST, const std::string& S) {
  return XbFieldPutN(XbAnalyzeField(ST).DBFIELDNUM(), S);
}
std::string XBO_dBaseFld::XbStringGet(const std::string& ST) { return XbStringGetN(XbAnalyzeField(ST).DBFIELDNUM()); }
bool XBO_dBaseFld::XbStringPut(const std::string& ST, const std::string& S) {
  return XbStringPutN(XbAnalyzeField(ST).DBFIELDNUM(), S);
}
// Access by name takes the types listed in the string; T and Y are not among them, so such fields
// raise XBERRFIELDTYPE here and are reached by number.
Extended XBO_dBaseFld::XbNumberGet(const std::string& ST) { return XbNumberGetN(CheckField(ST, "NBFGIM")); }
bool XBO_dBaseFld::XbNumberPut(const std::string& ST, Extended R) { return XbNumberPutN(CheckField(ST, "NBFGIM"), R); }
int32_t XBO_dBaseFld::XbDateGet(const std::string& ST) { return XbDateGetN(CheckField(ST, "D")); }
bool XBO_dBaseFld::XbDatePut(const std::string& ST, int32_t JUL) { return XbDatePutN(CheckField(ST, "D"), JUL); }
bool XBO_dBaseFld::XbLogicGet(const std::string& ST) { return XbLogicGetN(CheckField(ST, "L")); }
bool XBO_dBaseFld::XbLogicPut(const std::string& ST, bool B) { return XbLogicPutN(CheckField(ST, "L"), B); }

// Starts an empty record. The fill also covers byte 0, so the record is not marked as deleted.
// Zeros must follow it, since blanks left in a binary field such as a double would read as a
// meaningless number. The event comes last, when the buffer and flags are complete.
void XBO_dBaseFld::XbBlank() {
  std::memset(CURRECORD, ' ', static_cast<size_t>(RECLEN));
  for (int32_t n = 1; n <= NUMFIELDS; ++n) {
    const char t = Field(n).DBFIELDTYPE();
    if (t == 'F' || t == 'N' || IsVfpBinary(n)) XbNumberPutN(n, 0);
  }
  std::fill(CURRECCHG.begin(), CURRECCHG.end(), 1);
  RECMODIFIED = true;
  XbDBFEvent(DBRECORDCHANGE, 0);
}

// The mark is byte 0 of the record, '*' for deleted and blank for live. The record is written at
// once, unless it already carries the mark.
void XBO_dBaseFld::XbDeleteRec() {
  if (CURRECORD[0] == '*') return;
  CURRECORD[0] = '*';
  Mark(0, true);
  XbPutRec(RECNUMBER);
}

void XBO_dBaseFld::XbUndelete() {
  if (CURRECORD[0] == ' ') return;
  CURRECORD[0] = ' ';
  Mark(0, true);
  XbPutRec(RECNUMBER);
}

// Returns null for a field that holds no memo, and the callers turn that into size 0, a failed
// load or a save result of 0. B counts as a memo only outside VFP3FILE, where it is not a double.
XBobjMemo* XBO_dBaseFld::XbMemoFieldCheck(int32_t N) {
  if (!InRange(N)) return nullptr;
  const char t = Field(N).DBFIELDTYPE();
  if (t != 'G' && t != 'M' && !(t == 'B' && FILEVERS != VFP3FILE)) return nullptr;
  return XbMemo();
}

int32_t XBO_dBaseFld::MemoBlock(int32_t N) {
  // The range test below is negated so that a NaN, which fails both comparisons, also gives -1, as
  // does a fraction such as 12.5.
  const Extended v = XbNumberGetN(N);
  // A block number from the field: anything that is no LongInt goes on as
  // -1, which the memo object refuses as a bad record.
  if (!(v >= 0 && v <= 2147483647.0) || std::trunc(v) != v) return -1;
  return static_cast<int32_t>(v);
}

int32_t XBO_dBaseFld::XbMemoSizeN(int32_t N) {
  XBobjMemo* memo = XbMemoFieldCheck(N);
  if (!memo) return 0;
  return memo->moMemoSize(MemoBlock(N));
}

bool XBO_dBaseFld::XbMemoLoadN(int32_t FNUM, void* BUF, int32_t& CB) {
  XBobjMemo* memo = XbMemoFieldCheck(FNUM);
  if (!memo) return false;
  memo->moMemoRead(BUF, MemoBlock(FNUM), CB);
  return true;
}

int32_t XBO_dBaseFld::XbMemoSaveN(int32_t FNUM, const void* BUF, int32_t& CB) {
  XBobjMemo* memo = XbMemoFieldCheck(FNUM);
  if (!memo) return 0;
  int32_t blk = MemoBlock(FNUM);
  const int32_t r = memo->moMemoWrite(BUF, blk, CB);
  // The field is set after the memo write, from blk and CB as they stand then, and an empty memo
  // is recorded as block 0.
  XbNumberPutN(FNUM, CB == 0 ? 0 : blk);
  // Needed because XbNumberPutN, on a binary field, flags the field but does not raise
  // RECMODIFIED.
  Mark(FNUM, true);
  return r;
}

// Fills a caller's buffer with field values by pointing CURRECORD at it and using the normal
// setters. BUFFER must have room for RECLEN bytes, as XbBlank fills that many. Values pair with
// the names in order, a missing value is put as empty text, and surplus names or values are
// ignored.
void XBO_dBaseFld::XbStuffABuffer(uint8_t* BUFFER, const std::string& KEYFIELDS,
                                  const std::vector<std::optional<std::string>>& VALUES) {
  CURRECORD = BUFFER;
  try {
    XbBlank();
    std::vector<std::string> names;
    int32_t pos = 1;
    while (pos <= static_cast<int32_t>(KEYFIELDS.size())) names.push_back(XBEXTRACTFIELDNAME(KEYFIELDS, pos));
    for (size_t i = 0; i < VALUES.size() && i < names.size(); ++i) XbStringPut(names[i], VALUES[i].value_or(""));
  } catch (...) {
    // The setters can raise on bad input, so the record pointer has to be put back on this path
    // too; otherwise later field access would go to the caller's buffer.
    CURRECORD = CURRECHOLD;
    throw;
  }
  CURRECORD = CURRECHOLD;
}

void XBO_dBaseFld::XbStuffABuffer(uint8_t* BUFFER, const std::string& KEYFIELDS,
                                  const std::optional<std::string>& VALUE) {
  // A single value goes to the first field named in KEYFIELDS; the others stay as XbBlank left
  // them.
  XbStuffABuffer(BUFFER, KEYFIELDS, std::vector<std::optional<std::string>>{VALUE});
}

}  // namespace vantrel
