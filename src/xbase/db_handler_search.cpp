// The table handler's searches: seek in the selected tag, duplicate hunt,
// locate by field values, key building, text search and key positions.
#include <cctype>
#include <cmath>
#include <cstring>
#include <optional>

#include "rtl/convert.h"
#include "rtl/shortstring.h"
#include "rtl/strings.h"
#include "rtl/variant.h"
#include "rtl/variant_array.h"
#include "util/string_util.h"
#include "xbase/db_handler.h"
#include "xbase/db_handler_guards.h"
#include "xbase/dbf_date.h"
#include "xbase/expr_handler.h"
#include "xbase/xb_errors.h"
#include "xbase/xb_tools.h"

namespace vantrel {

using dbh::CacheState;
using dbh::IndexLocks;
using dbh::MasterTag;
using dbh::RecordPointer;
using dbh::TableState;

namespace {

// Strips trailing blanks only; tabs stay. It shortens partial keys before a seek and lets the text
// search ignore the padding behind a value.
std::string TrimRight(std::string s) {
  while (!s.empty() && s.back() == ' ') s.pop_back();
  return s;
}

// A key expression whose whole value is UPPER(...): its keys hold no
// lower-case letters, so a case-insensitive search can seek in it.
bool CaseFoldedKey(const std::string& Expr) {
  std::string e;
  for (char c : Expr)
    if (c != ' ') e += c;
  // "UPPER()" is the shortest text that can pass, hence 7. Blanks were dropped above, so "UPPER(
  // NAME )" passes as well.
  if (e.size() < 7 || XbUpper(e.substr(0, 6)) != "UPPER(" || e.back() != ')') return false;
  // The parenthesis that UPPER( opens must be the one that ends the text.
  int depth = 0;
  char quote = 0;
  // Starts on the parenthesis at index 5. "UPPER(NAME)" returns to depth 0 on its last character
  // and is accepted; "UPPER(A)+UPPER(B)" returns to 0 at index 7 of 17 characters and is refused.
  for (size_t i = 5; i < e.size(); ++i) {
    const char c = e[i];
    // Parentheses inside a quoted literal must not change the depth, so everything up to the
    // matching quote is passed over.
    if (quote) {
      if (c == quote) quote = 0;
    } else if (c == '"' || c == '\'') {
      quote = c;
    } else if (c == '(') {
      ++depth;
    } else if (c == ')' && --depth == 0) {
      return i + 1 == e.size();
    }
  }
  return false;
}

// The text of one key value.
std::string KeyValueText(const TVarRec& r) {
  // Types without a case give an empty text, as does a null VText; neither raises an error.
  switch (r.VType) {
    case vtInteger: return IntToStr(r.VInteger);
    case vtBoolean: return r.VBoolean ? "T" : "F";
    case vtChar: return std::string(1, r.VChar);
    case vtExtended: {
      Extended e;
      std::memcpy(&e, r.VExtended, sizeof e);
      return FloatToStr(e);
    }
    case vtString: return std::string(SStrView(r.VString));
    case vtAnsiString: return std::string(AStrBlockView(r.VAnsiString));
    case vtCurrency: {
      Currency c{};
      std::memcpy(&c.count, r.VCurrency, sizeof c.count);
      return CurrToStr(c);
    }
    case vtVariant: return VarToUtf8(r.VVariant);
    case vtInt64: {
      int64_t v;
      std::memcpy(&v, r.VInt64, sizeof v);
      return IntToStr(v);
    }
    case vtStringView: return r.VText ? std::string(*r.VText) : std::string();
    default: return std::string();
  }
}

}  // namespace

bool XBO_dBHandler::XbFind(const std::string& ST) {
  // Cleared first, so each early return below leaves a "not found" state behind.
  xbvFound = false;
  if (NUMRECS == 0) return false;
  IndexLocks locks(this, USEREADLOCKINDEX);
  if (!locks.Held()) return false;
  // Without a selected tag there is nothing to seek in. FILE_EOF is set after the bottom record is
  // read, leaving the last record in the buffer with the end flag up.
  if (!IndexMaster) {
    XbGetRec(BTTM_RECORD);
    FILE_EOF = true;
    return false;
  }
  XBobjIndexKeyData key(256);
  key.PutString(ST);
  key.Tag = -1;
  const int32_t RNUM = IndexMaster->KeyFind(&key);
  if (RNUM > 0) {
    // The key was found, but its record may be filtered out or deleted. Skipping on can leave the
    // run of equal keys, which is why the key is compared again below before xbvFound is set.
    XBO_dBaseFld::XbGetRec(RNUM);
    while ((!XbTestFilter() || (XbDelFlag() && !USEDELETEDREC)) && !FILE_EOF) XbSkip(1);
    if (!FILE_EOF) {
      IndexMaster->AdjustValue(&key, false);
      // Compare reports through pos how far the two keys agree. With XBVEXACTMATCH off, a pos
      // beyond the search key's own size means that all of it was matched.
      int32_t pos = 0;
      xbvFound = key.Compare(&IndexMaster->CurKeyInfo, pos, MATCHISEXACT, nullptr) == 0;
      // A search key that is a prefix of the index key matches partially.
      if (!xbvFound && !XBVEXACTMATCH) xbvFound = key.SizeOfVar < pos;
      if (!xbvFound && !xbvFindNear) {
        XbGetRec(BTTM_RECORD);
        FILE_EOF = true;
      }
    }
  } else {
    xbvFound = false;
    // No key matched. A near search stays at the place the tag stopped, unless that lies behind
    // the last key; any other search ends at the bottom with FILE_EOF set.
    if (IndexMaster->TagEOF || !xbvFindNear) {
      XbGetRec(BTTM_RECORD);
      FILE_EOF = true;
    } else {
      // Takes the record number from the tag's present position, then reads that record through
      // the handler, which may itself run into the end of the file.
      RECNUMBER = IndexMaster->KeyRead(SAME_RECORD);
      XbGetRec(SAME_RECORD);
      if (FILE_EOF) {
        XbGetRec(BTTM_RECORD);
        FILE_EOF = true;
      }
    }
  }
  return xbvFound;
}

// Searches the tag named ST without making it the selected one. The result is -1 both when the
// index lock is not obtained and when no such tag exists.
int32_t XBO_dBHandler::XbHuntDuplicate(const std::string& ST, const std::string& KY) {
  IndexLocks locks(this, USEREADLOCKINDEX);
  if (!locks.Held()) return -1;
  XBobjIndexTag* tag = FindTag(ST);
  if (!tag) return -1;
  XBobjIndexKeyData key(256);
  key.PutString(KY);
  key.Tag = -1;
  // Puts XBVEXACTMATCH back on each way out, including an exception from the hunt, so later
  // searches keep the caller's setting.
  struct Exact {
    bool& flag;
    bool was;
    ~Exact() { flag = was; }
  } exact{XBVEXACTMATCH, XBVEXACTMATCH};
  XBVEXACTMATCH = true;
  return tag->HuntDuplicate(&key);
}

// Seeks in a tag when one fits the fields and the search starts from the top; otherwise compares
// record by record. A nonzero RecNum continues a search behind that record.
bool XBO_dBHandler::XbLocateRecord(const std::string& KeyFields,
                                   const std::vector<std::optional<std::string>>& KeyValues, bool IsInsensitive,
                                   bool IsPartial, int32_t RecNum) {
  bool result = false;
  XbGetRec(TOP_RECORD);
  if (FILE_TOF) return false;
  // The wanted values are laid over the record buffer. Key expressions and field reads then return
  // them in the form stored records have, so the buffer holds no real record until the next read.
  XbStuffABuffer(CURRECORD, KeyFields, KeyValues);
  MasterTag master(this, false);
  XBobjIndexTag* chosen = nullptr;
  const bool rangeActive = MasterRangeActive();
  // An active range on the selected tag must keep limiting the search, so no other tag is
  // considered and the scan below runs in that tag.
  if (!rangeActive) {
    // The field list is normalised for comparison with a tag's: "Name; City" becomes "NAME;CITY;".
    // Order counts, so a tag on CITY and NAME does not fit.
    std::string wanted;
    for (char c : UpperAscii(KeyFields))
      if (c != ' ') wanted += c;
    if (wanted.empty() || wanted.back() != ';') wanted += ';';
    // Keys of no character field (numbers, dates, logicals) have no case.
    bool caseFree = true;
    // One character field, or one name that is not found, is enough to make the letter case
    // matter.
    for (int32_t pos = 1; caseFree && pos <= static_cast<int32_t>(KeyFields.size());) {
      int32_t n = 0;
      caseFree = XbFieldLocate(XBEXTRACTFIELDNAME(KeyFields, pos), n) && std::string_view("NFDL").find(XbFieldType(n)) != std::string_view::npos;
    }
    auto fits = [&](XBobjIndexTag* t) {
      if (!t || !t->ExprHandlr) return false;
      std::string list = UpperAscii(t->ExprHandlr->EnumerateType(XBSQLTYPEVARDBF));
      if (list.empty()) list.assign(1, ';');
      for (char& c : list)
        if (c == '+' || c == '-') c = ';';
      // Only a key on exactly these fields serves: a longer key would be
      // sought with its further fields blank.
      if (list != wanted) return false;
      // A key of character fields answers only a search that heeds the
      // case as the key does: a case-insensitive one a key that folds the
      // case itself (UPPER of the fields, as the scan compares), any other
      // one a key that keeps the case as written.
      return caseFree || CaseFoldedKey(t->ExprHandlr->GetExpression()) == IsInsensitive;
    };
    // The selected tag is preferred when it fits, even if it has a FOR condition.
    if (fits(master.Kept())) chosen = master.Kept();
    for (int32_t n = 1; !chosen; ++n) {
      XBobjIndexTag* t = XbIndexPointer(n);
      if (!t) break;
      // A tag with a FOR condition may lack records, so a miss in it would not prove that the
      // table has no match.
      if (t != master.Kept() && !t->ForExpr.empty()) continue;
      if (fits(t)) chosen = t;
    }
  }
  IndexMaster = rangeActive ? master.Kept() : chosen;
  // A seek lands on the first match from the top, so it cannot continue behind a given record;
  // that case goes to the scan.
  if (chosen && RecNum == 0) {
    // Evaluates the tag's expression over the stuffed buffer, which yields the search key just as
    // the index would build it.
    TxbVariant v(256);
    chosen->ExprHandlr->ExpressionAsVariant(v);
    std::string key = v.GetString();
    // A partial value is a prefix: the blanks behind it are not sought.
    if (IsPartial) key = TrimRight(key);
    XBVEXACTMATCH = !IsPartial;
    xbvFindNear = false;
    result = XbFind(key);
  } else {
    CacheState cache(this);
    if (!MasterRangeActive()) {
      // With no range to respect, the scan runs in record order with the cache on; the guard above
      // looks after the previous cache setting.
      IndexMaster = nullptr;
      XbSetDBFCache(true);
    }
    // The values must be read back before the first XbGetRec below, which overwrites the stuffed
    // buffer.
    std::vector<std::string> names, values;
    for (int32_t pos = 1; pos <= static_cast<int32_t>(KeyFields.size());) {
      names.push_back(XBEXTRACTFIELDNAME(KeyFields, pos));
      const std::string v = XbStringGet(names.back());
      values.push_back(IsInsensitive ? UpperAscii(v) : v);
    }
    // Reads RecNum first and then steps on, so the record found last time is not found again.
    if (RecNum != 0) {
      XbGetRec(RecNum);
      XbGetRec(NEXT_RECORD);
    } else {
      XbGetRec(TOP_RECORD);
    }
    while (!result && !FILE_EOF) {
      bool all = true;
      for (size_t i = 0; i < names.size() && all; ++i) {
        std::string f = XbStringGet(names[i]);
        if (IsInsensitive) f = UpperAscii(f);
        // Only the last field may match partially. If its wanted value has 3 characters, a longer
        // field text is cut to its first 3; earlier fields must be equal in full.
        if (IsPartial && i + 1 == names.size() && f.size() > values[i].size()) f.resize(values[i].size());
        all = f == values[i];
      }
      if (all) result = true;
      else XbGetRec(NEXT_RECORD);
    }
  }
  // The caller's tag is selected again before the match is re-read, so the final read happens in
  // the caller's order.
  IndexMaster = master.Kept();
  if (result) XbGetRec(RECNUMBER);
  return result;
}

bool XBO_dBHandler::XbLocateRecord(const std::string& KeyFields, const Variant& KeyValues, bool IsInsensitive,
                                   bool IsPartial, int32_t RecNum) {
  // Null and empty variants become nullopt, which keeps "no value" apart from an empty text.
  auto text = [](const void* v) -> std::optional<std::string> {
    const uint16_t t = VarType(v) & VarTypeMask;
    if (t == VarNull || t == VarEmpty) return std::nullopt;
    return VarToUtf8(v);
  };
  std::vector<std::optional<std::string>> values;
  if (VarType(&KeyValues) & VarArray) {
    // An array of more than one dimension supplies no values at all. The loop uses the array's own
    // bounds, which need not start at 0.
    if (VarArrayDimCount(&KeyValues) == 1) {
      for (int64_t i = VarArrayLowBound(&KeyValues, 1), hi = VarArrayHighBound(&KeyValues, 1); i <= hi; ++i) {
        ScopedVariant element;
        const int64_t at[1] = {i};
        VarArrayGetElement(element.get(), &KeyValues, at);
        values.push_back(text(element.get()));
      }
    }
  } else {
    values.push_back(text(&KeyValues));
  }
  return XbLocateRecord(KeyFields, values, IsInsensitive, IsPartial, RecNum);
}

// Builds a key without touching the current record: the values go into a blank scratch record and
// the expression is evaluated over that.
std::string XBO_dBHandler::XbBuildKey(const TVarRec* KeyValues, size_t Count, TxbExpHandler* ExprHandler) {
  std::vector<std::string> names;
  const std::string list = ExprHandler->EnumerateType(XBSQLTYPEVARDBF);
  for (int32_t pos = 1; pos <= static_cast<int32_t>(list.size());) {
    std::string n = XBEXTRACTFIELDNAME(list, pos);
    if (!n.empty()) names.push_back(n);
  }
  // Fewer values than fields are accepted, and the remaining fields stay blank; more values than
  // fields raise an error.
  if (names.size() < Count) XbRaise(XBERRCOLLECTIONINDEX);
  std::string fields;
  std::vector<std::optional<std::string>> values;
  for (size_t i = 0; i < Count; ++i) {
    fields += names[i] + ";";
    values.emplace_back(KeyValueText(KeyValues[i]));
  }
  std::vector<uint8_t> scratch(static_cast<size_t>(RECLEN) + 1, ' ');
  XbStuffABuffer(scratch.data(), fields, values);
  // Field reads go to the scratch record while this guard lives. The scratch vector is declared
  // earlier, so it outlives the guard.
  RecordPointer lent(this, scratch.data());
  TxbVariant v(256);
  ExprHandler->ExpressionAsVariant(v);
  return v.GetString();
}

std::string XBO_dBHandler::XbBuildKey(std::initializer_list<FormatArg> KeyValues, TxbExpHandler* ExprHandler) {
  std::vector<TVarRec> recs;
  for (const FormatArg& a : KeyValues) recs.push_back(a.Rec());
  return XbBuildKey(recs.data(), recs.size(), ExprHandler);
}

// Returns 0 for no match, the position from 1 in a character or memo field, or 1 for other types.
// FNum 0 searches all fields; on a hit FNum and FromRec tell where it was.
uint16_t XBO_dBHandler::XbSearchDBF(const std::string& S, uint16_t& FNum, int32_t& FromRec, int32_t ToRec) {
  if (FNum > NUMFIELDS || S.empty()) return 0;
  const bool insensitive = SearchMode & 1;
  bool exact = SearchMode & 2;
  const bool wild = SearchMode & 4;
  const bool honourFilter = SearchMode & 8;
  const bool selectedOrder = SearchMode & 16;
  const bool startOnly = SearchMode & 32;
  const int32_t f1 = FNum ? FNum : 1, f2 = FNum ? FNum : NUMFIELDS;
  std::string pat = insensitive ? UpperAscii(S) : S;
  bool beginsAny = false, endsAny = false, marks = false;
  if (wild) {
    // Each outer star is removed and kept as a flag. "*SON" leaves "SON" with beginsAny set, so
    // the match may start anywhere but must reach the end of the value.
    if (!pat.empty() && pat.front() == '*') {
      beginsAny = true;
      pat.erase(0, 1);
    }
    if (!pat.empty() && pat.back() == '*') {
      endsAny = true;
      pat.pop_back();
    }
    // Question marks are overlaid on the value from its first character, which works only if the
    // match starts there; hence not after a leading star.
    if (!beginsAny && pat.find('?') != std::string::npos) marks = true;
    if (beginsAny || endsAny || marks) exact = false;
  } else {
    beginsAny = !startOnly;
    endsAny = !exact;
  }
  // Values of the pattern, computed once.
  std::optional<int32_t> dateValue;
  Extended numberValue = 0;
  const bool numberOk = TryStrToFloat(TRIM(S), numberValue);
  // Any first character outside LOGICALTRUE counts as false, so every search text has a logical
  // value.
  const bool logicValue = LOGICALTRUE.find(S[0]) != std::string_view::npos;

  auto matchText = [&](std::string value) -> int32_t {
    if (insensitive) value = UpperAscii(value);
    if (value.size() < pat.size() || pat.empty()) return 0;
    // For "J?N" the value "JAN" becomes "J?N", and the plain comparison below then succeeds.
    if (marks)
      for (size_t i = 0; i < pat.size(); ++i)
        if (pat[i] == '?') value[i] = '?';
    if (exact) return value.compare(0, pat.size(), pat) == 0 ? 1 : 0;
    const size_t at = value.find(pat);
    if (at == std::string::npos) return 0;
    if (at > 0 && !beginsAny) return 0;
    // Padding is not part of the value: "*SON" in "JOHNSON   " is found at 4, and 4 + 3 equals the
    // trimmed length 7, so the result is 5.
    if (!endsAny && at + pat.size() != TrimRight(value).size()) return 0;
    return static_cast<int32_t>(at + 1);
  };

  XbStatusUpdate(StatusStart, StatusSearch, NUMRECS);
  const int32_t remembered = RECNUMBER;
  // Unless dismissed, this guard takes the table back to the starting record, also when the search
  // is left by an exception.
  dbh::RecordBack back(this, remembered);
  int32_t n = 1;
  int32_t found = 0;
  int32_t field = f1;
  {
    MasterTag master(this, !selectedOrder);
    TableState state(this, !honourFilter && USEDELETEDREC ? DBINDEX : DSTATE, DSTATE);
    CacheState cache(this);
    if (!IndexMaster) XbSetDBFCache(true);
    // A nonzero FromRec is itself skipped, so passing back the last hit finds the next one.
    if (FromRec != 0) {
      XbGetRec(FromRec);
      XbSkip(1);
    } else {
      XbGetRec(TOP_RECORD);
    }
    while (!FILE_EOF && (ToRec == 0 || RECNUMBER <= ToRec)) {
      for (field = f1; field <= f2 && found == 0; ++field) {
        switch (XbFieldType(field)) {
          case 'C': found = matchText(XbFieldGetN(field)); break;
          case 'D':
            // Converted once, at the first date field met. -1 stands for a text that is no date.
            if (!dateValue) {
              dateValue = -1;
              if (std::isdigit(static_cast<unsigned char>(S[0]))) {
                try {
                  dateValue = DBFDATE.CTOD(S);
                } catch (const Exception&) {
                  dateValue = -1;
                }
              }
            }
            if (XbDateGetN(field) == *dateValue) found = 1;
            break;
          case 'F':
          case 'N':
            if (numberOk && XbNumberGetN(field) == numberValue) found = 1;
            break;
          case 'L':
            // Logical fields count only when asked for by number; in a search of all fields nearly
            // any text would match them as false.
            if (FNum != 0 && XbLogicGetN(field) == logicValue) found = 1;
            break;
          case 'M': {
            const int32_t size = XbMemoSizeN(field);
            if (size > 0) {
              std::vector<uint8_t> buf(static_cast<size_t>(size) + 16);
              int32_t cb = size;
              XbMemoLoadN(field, buf.data(), cb);
              const int32_t at = insensitive
                                     ? SEARCHBUFI(pat.data(), buf.data(), 0, static_cast<int32_t>(pat.size()), cb)
                                     : SEARCHBUF(pat.data(), buf.data(), 0, static_cast<int32_t>(pat.size()), cb);
              // Positions count from 1, as in character fields.
              if (at >= 0) found = at + 1 > 65535 ? 65535 : at + 1;
            }
            break;
          }
          default: break;
        }
        // Leaves before the loop's increment, so field still names the field that matched.
        if (found) break;
      }
      if (found) break;
      ++n;
      XbStatusUpdate(StatusSearch, n, 0);
      XbGetRec(NEXT_RECORD);
    }
    // After a miss the loop has stepped one past the last field. FNum is overwritten even then, so
    // a caller that passed 0 must set it again before another search of all fields.
    if (field > f2) field = f2;
  }
  XbStatusUpdate(StatusStop, n, 0);
  FNum = static_cast<uint16_t>(field);
  if (found) {
    back.Dismiss();
    FromRec = RECNUMBER;
    // Read again now that the block's guards have ended and the caller's order and state apply.
    XbGetRec(RECNUMBER);
  } else if (remembered > 0) {
    back.Restore();
  } else {
    back.Dismiss();
  }
  // Memo positions are capped because the result has 16 bits: 65536 would wrap to 0 and read as
  // "not found".
  return static_cast<uint16_t>(found);
}

// Moves the table to RecN when it is not current, and does so even if no tag is selected and the
// result is 0.
double XBO_dBHandler::XbGetIndexPercent(int32_t RecN, bool Exact) {
  if (RecN != RECNUMBER) XbGetRec(RecN);
  if (!IndexMaster) return 0;
  dbh::ActiveIndexLock lock(this, Exact);
  return IndexMaster->GetKeyPercent(RecN, Exact);
}

void XBO_dBHandler::XbSetIndexPercent(double APct, bool Exact) {
  if (!IndexMaster) return;
  {
    dbh::ActiveIndexLock lock(this, Exact);
    const int32_t rec = IndexMaster->SetKeyPercent(APct, Exact);
    if (rec > 0) XbGetRec(rec);
  }
  // Runs after the index lock's scope has ended, and also when the tag gave no record for the
  // percentage.
  XbGetRec(SAME_RECORD);
}

}  // namespace vantrel
