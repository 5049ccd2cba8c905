// The index tag base shared by every index format: one ordering of a table
// with its key expression, optional FOR condition, root page object,
// current key and range.  A format supplies its header and page layout
// (TagLoad, TagStore, PageLoad, PageStore, GetTagRoot), its key encoding
// (AdjustValue) and its build (IndexTagNew).
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "xbase/huge_set.h"
#include "xbase/index_file.h"
#include "xbase/index_key.h"

namespace vantrel {

class TxbExpHandler;
class TxbSort;
class XBO_dBaseFld;

class XBobjIndexTag {
 public:
  explicit XBobjIndexTag(XBobjIndexFile* AOwner);
  // A format closes its tag in its own destructor (TagClose writes the
  // changed pages and the header); here the objects only go.
  virtual ~XBobjIndexTag();
  XBobjIndexTag(const XBobjIndexTag&) = delete;
  XBobjIndexTag& operator=(const XBobjIndexTag&) = delete;

  std::string TagSig = "UNK";
  std::string TagName;
  std::string KeyExpr;
  int16_t KeyLength = 0;
  int16_t DefaultLen = 0;
  uint16_t EntryLength = 0;
  uint16_t MaxKeys = 0;
  uint16_t MinKeys = 0;
  std::string ForExpr;
  XBobjIndexKeyData RangeLo;
  XBobjIndexKeyData RangeHi;
  int32_t RangeExtent = MATCHISEXACT;
  bool LoInRange = false;
  bool HiInRange = false;
  XBobjIndexFile* Owner = nullptr;
  int32_t TagBlock = 0;
  int32_t RootBlock = 0;
  // Keys of pages that went, kept with their buffers for the next page
  // loads.  Declared before RootPage: pages still in memory when the tag
  // goes give their keys back here first.
  std::vector<std::unique_ptr<XBobjIndexKeyData>> KeyPool;
  std::unique_ptr<XBobjIndexKey> RootPage;
  bool TagChanged = false;
  bool AscendKey = true;
  bool UniqueKey = false;
  bool Conditional = false;
  char KeyType = 'C';
  XBobjIndexKeyData CurKeyInfo;
  int32_t CurKeyPage = 0;
  bool TagBOF = false;
  bool TagEOF = false;
  bool KeyUpdated = false;
  bool InvertCmpr = false;
  bool InvertRead = false;
  bool TagUpdating = false;
  std::unique_ptr<TxbExpHandler> ExprHandlr;
  std::unique_ptr<TxbExpHandler> FltrHandlr;
  // Pages loaded since the tag was last opened; a sound tree never needs
  // many more than the file holds, so a walk past that bound is damage.
  int64_t PageLoads = 0;
  // The bound PageLoads was last checked against: the file is measured
  // again only when the loads pass it.
  int64_t PageLoadBound = 0;
  // Depth of TagOpen calls under way.
  int Reopening = 0;

  // Format operations.
  virtual void AdjustValue(TxbVariant* AKey, bool DoTrim);
  virtual bool IndexTagNew(const std::string& ITN, const std::string& KeyExp, const std::string& ForExp, bool Ascnd,
                           bool Uniq);
  virtual bool KeyAdd(const XBobjIndexKeyData* Key);
  virtual int32_t GetTagRoot() { return RootBlock; }
  virtual bool PageLoad(int32_t PN, XBobjIndexKey* PIK);
  virtual bool PageStore(XBobjIndexKey* PIK);
  virtual bool TagLoad();
  virtual bool TagStore();
  virtual void PostTagExpression();
  virtual void PostTagFilter();
  virtual bool SolveExpression(TxbVariant* AVar, bool& Chg);
  virtual bool SolveFilter();

  XBO_dBaseFld* Table() const;
  // The key type the compiled key expression gives on the current record
  // ('C', 'N' or 'D'); Default without a compiled expression.
  char EvaluatedKeyType(char Default);

  // Puts a new root page above the splitting root PIK: the new root keeps
  // the old root's address, PIK moves to a fresh page.
  void SetRoot(XBobjIndexKey* PIK);
  // Writes the changed pages back (children before parents), then the
  // header when changed.
  void TagClose();
  // Posn 0: first key; 1: the table's current record; 2: not positioned.
  void TagOpen(int32_t Posn);
  void TagFlush();
  int32_t KeyRead(int32_t TypRead);
  bool SetRange(TxbVariant* RLo, bool LoIn, TxbVariant* RHi, bool HiIn, bool Partial);
  int32_t KeyInRange();
  int32_t KeyFind(const XBobjIndexKeyData* Key);
  int32_t HuntDuplicate(const XBobjIndexKeyData* Key);
  int32_t KeySync(int32_t ATag);
  bool KeyUpdate(int32_t AKey, bool IsAppend);
  int32_t KeyFilter(const std::string& ArgOperator, const XBobjIndexKeyData* Key, TxbHugeSet* FilterSet);
  int32_t GetRangeCount();
  double GetKeyPercent(int32_t RNum, bool Exact);
  int32_t SetKeyPercent(double APct, bool Exact);

  // "FILE->TAG", the argument of the corruption message.
  std::string CorruptName() const;

  // A key for a page being loaded: empty, no type, both links 0 (taken
  // from KeyPool when it has one).
  XBobjIndexKeyData* NewPageKey() {
    if (KeyPool.empty()) return new XBobjIndexKeyData(0);
    XBobjIndexKeyData* k = KeyPool.back().release();
    KeyPool.pop_back();
    k->SizeOfVar = 0;
    k->TypeOfVar = xbvtUnknown;
    k->Xtra = 0;
    k->Tag = 0;
    return k;
  }
  // Takes a key a page no longer holds (freed when the pool is full).
  void RecycleKey(XBobjIndexKeyData* K) {
    if (KeyPool.size() < kKeyPoolMax)
      KeyPool.emplace_back(K);
    else
      delete K;
  }
  static constexpr size_t kKeyPoolMax = 4096;

 protected:
  // For a format's constructor: TagHdr -1 gives a new tag the next free
  // page for its header (written when the tag is stored); any other
  // address loads the header found there.
  void PlaceHeader(int32_t TagHdr);
  // For a format's destructor: writes the changed pages and the header; a
  // failure while the tag goes has nowhere to report to.
  void CloseQuietly() noexcept;
  // Key forms several formats share: a date as its day number in a double,
  // an empty date as 1E100 (after every real date); text, its trailing
  // blanks dropped when DoTrim.
  static void AdjustDateKey(TxbVariant* AKey);
  static void AdjustTextKey(TxbVariant* AKey, bool DoTrim);
  // Evaluates the key on the table's current record and takes its type and
  // length: text C (its length, a logical 1), a number N (NumLength), a
  // date D (DateLength), anything else C of length 0.  False when the key
  // cannot be evaluated.
  bool KeyFormFromValue(int16_t NumLength, int16_t DateLength);
  // Adds the key of every record the table's navigation yields to Sorter
  // (with ApplyFor only those that pass the FOR condition), reporting the
  // reading progress to the table; text keys are cut to KeyLength.
  void AddTableKeys(TxbSort& Sorter, bool ApplyFor);
  // A format's page read buffer, kept from load to load.
  std::vector<uint8_t> loadBuf_;

 private:
  void RangeTest();
  bool RangeActive() const { return RangeLo.SizeOfVar > 0 || RangeHi.SizeOfVar > 0; }
  int32_t Cmp(const TxbVariant* A, const TxbVariant* B, int32_t IfPartial) const;
  void LoadRoot();
  // Set by TagOpen right after it read the root, for the top read it makes.
  bool freshRoot_ = false;
};

}  // namespace vantrel
