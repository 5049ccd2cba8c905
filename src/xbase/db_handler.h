// XBO_dBHandler: the table handler.  A DBF table with field access plus up
// to 63 open index files, a selected tag that orders navigation, a filter
// held as a bit set of record numbers, a read window for physical-order
// scans, seek, locate and text search, and the maintenance operations
// (password change, copy, pack, zap, sort to a new table).
//
// Every override of the table layer still performs the inherited
// behaviour.  Operations that change the handler's state (selected tag,
// window, table state, filter switch, the record pointer) put it back
// before an exception leaves them, through the guards of
// db_handler_guards.h.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "rtl/format.h"
#include "rtl/variant.h"
#include "xbase/dbf_fields.h"
#include "xbase/huge_set.h"
#include "xbase/index_file.h"
#include "xbase/index_tag.h"
#include "xbase/sorter.h"

namespace vantrel {

class TxbExpHandler;

inline constexpr int32_t INDEXESAVAIL = 63;
inline constexpr uint16_t DBFCACHESIZE = 32768;
inline constexpr const char* INDEXEXT = ".ndx";

enum XBsetSortStatus : uint8_t {
  Ascending = 0,
  Descending = 1,
  SortUp = 2,
  SortDown = 3,
  SortDictUp = 4,
  SortDictDown = 5,
  NoSort = 6,
  AscendingGeneral = 7,
  DescendingGeneral = 8
};

// A named expression variable with a fixed value.
class TxbFilterVariables : public TxbUserDefFieldVar {
 public:
  XbValue FValue;
  TxbExpResultType FType;
  TxbFilterVariables(const std::string& AName, TxbExpResultType AType);
  void FieldVarResult(XbValue& BufVar, TxbExpResultType& ExpResult) override;
};

class XBO_dBHandler : public XBO_dBaseFld {
 public:
  XBobjIndexTag* IndexMaster = nullptr;
  std::string PrimaryTagName;
  // Places 1 to 63; place 0 is never used.
  std::array<std::unique_ptr<XBobjIndexFile>, INDEXESAVAIL + 1> IndexStack;
  int64_t CacheFirst = -1;
  int64_t CacheLast = 0;
  std::vector<uint8_t> CachePtr;
  int32_t CacheRecs = 0;
  int32_t CacheSize = 0;
  bool CacheRead = false;
  bool CacheAllowed = true;
  bool xbvFound = false;
  bool xbvFindNear = false;
  bool xbvRecRead = false;
  bool DoingSort = false;
  bool ResyncIndex = false;
  bool ActiveIndexChg = false;
  std::unique_ptr<TxbHugeSet> FFilterSet;
  std::unique_ptr<TxbExpHandler> FFilterHndlr;
  std::string FFilterExpr;
  bool FFilterLive = false;
  bool FFilterOn = false;
  bool FOptimizeFilter = false;
  int32_t xbFilterTime = 0;
  uint16_t SearchMode = 1;
  // Disk reads that refilled the window (a statistic for tests and tuning).
  int64_t CacheFills = 0;

  // Stores the settings; XbOpen (through XbOpenTable) opens the table.
  XBO_dBHandler(const std::string& FName, const std::string& APassword, bool ReadWrite, bool Shared);
  ~XBO_dBHandler() override;

  // ---- record access and navigation
  int32_t XbRead(int64_t Blk, void* Dat, uint32_t Len) override;
  void XbWrite(int64_t Blk, const void* Dat, uint32_t Len) override;
  bool XbRename(const std::string& NewName) override;
  void XbAppend() override;
  bool XbDBFEvent(DBFILEEVENT Event, int32_t Action) override;
  void XbGetRec(int32_t RecNum) override;
  void XbPutRec(int32_t RecNum) override;
  void XbSetLockProtocol(XBSETLOKPROTOCOL LokProtocol) override;
  bool XbWithIndex() override;

  virtual bool XbFind(const std::string& ST);
  virtual int32_t XbHuntDuplicate(const std::string& ST, const std::string& KY);
  virtual void XbSkip(int32_t RecCnt);
  virtual bool XbTestFilter();
  virtual bool XbLockIndexes();
  virtual void XbSetPassword(const std::string& APassword);

  void XbRefresh() { XbGetRec(SAME_RECORD); }
  int32_t XbRecordCount(bool Exact);
  void XbSetDBFCacheAllowed(bool TF);
  void XbSetDBFCache(bool TF);
  int32_t XbGetKey(int32_t RecNum, std::string& KeySt);

  // ---- filters
  void XbSetFilterExpr(const std::string& FiltExpr, bool Insensitive, bool WildCards, bool Refresh);
  void XbSetFilterActive(bool Value);
  void XbRefreshFilter();

  // ---- ranges on the master tag
  bool XbSetRange(const std::string& RLo, const std::string& RHi, bool LoIn, bool HiIn, bool Partial);
  void XbResetRange();

  // ---- index locks
  bool XbUnLockIndexes();
  bool XbLockActiveIndex();
  bool XbUnLockActiveIndex();

  // ---- index files and tags
  int32_t XbIndex(const std::string& INames, const std::string& Tag);
  int32_t XbIndexRoute(const std::string& IName);
  std::string XbIndexFileExtend(const std::string& IName) const;
  int32_t XbIndexFileIsOpen(const std::string& IName) const;
  int32_t XbIndexFileRemove(const std::string& IName);
  int32_t XbIndexFileKill(const std::string& IName);
  void XbIndexClear();
  int32_t XbIndexInsert(std::unique_ptr<XBobjIndexFile>& IX);
  XBobjIndexTag* XbIndexPointer(int32_t Value) const;
  bool XbIndexKeyValue(int32_t Value, TxbVariant& ExpVar);
  void XbIndexOrder(int32_t Value);
  XBobjIndexTag* XbIndexExpressionFind(const std::string& Value, bool Partial, bool UseConditional);
  int32_t XbIndexTagRemove(const std::string& IName, const std::string& Tag);
  int32_t XbIndexTo(const std::string& IName, const std::string& Tag, const std::string& KeyExpr,
                    const std::string& ForExpr, XBsetIndexUnique Uniq, XBsetSortStatus Ascnd);
  bool XbMemoryIndexAdd(const std::string& Tag, const std::string& KeyExpr, const std::string& ForExpr,
                        XBsetIndexUnique Uniq, XBsetSortStatus Ascnd);
  int32_t XbSetTagTo(const std::string& TName, bool SameRec);
  void XbReindex();

  // ---- seek, locate, keys, text search
  // KeyValues: one value per listed field (nullopt is the script's Null).
  bool XbLocateRecord(const std::string& KeyFields, const std::vector<std::optional<std::string>>& KeyValues,
                      bool IsInsensitive, bool IsPartial, int32_t RecNum);
  // KeyValues as a script value: one value, or an array of values in the
  // order of the fields (Null and Empty elements as the empty text).
  bool XbLocateRecord(const std::string& KeyFields, const Variant& KeyValues, bool IsInsensitive, bool IsPartial,
                      int32_t RecNum);
  std::string XbBuildKey(const TVarRec* KeyValues, size_t Count, TxbExpHandler* ExprHandler);
  std::string XbBuildKey(std::initializer_list<FormatArg> KeyValues, TxbExpHandler* ExprHandler);
  uint16_t XbSearchDBF(const std::string& S, uint16_t& FNum, int32_t& FromRec, int32_t ToRec);
  double XbGetIndexPercent(int32_t RecN, bool Exact);
  void XbSetIndexPercent(double APct, bool Exact);

  // ---- maintenance
  void XbRewriteMemoRecord();
  void XbCopyFile(const std::string& FilName, const std::string& APassword);
  void XbCopyRecord(XBO_dBHandler* FilObj);
  void XbCopyMemoRecord(XBO_dBHandler* DF);
  void XbCopyStructure(const std::string& FilName);
  void XbPack();
  void XbPackMemo();
  void XbZap();
  void XbSortFile(const std::string& FilName, const std::string& APassword, const std::string& ZFld,
                  XBsetSortStatus IsAscend);
  class XBobjSortDB;
  void XbLoadToIndex(XBobjSortDB& IxColl, const std::string& ZFld);
  void XbCopyFromIndex(XBobjSortDB& IxColl, const std::string& FilName, const std::string& APassword);

  // Whether the master tag has an active range.
  bool MasterRangeActive() const;

 protected:
  // One filter bit (False without a set).
  bool FilterBit(int32_t N) const { return FFilterSet && FFilterSet->BitValue(N); }
  bool EvalFilter();
  [[noreturn]] void RaiseNoFullAccess(const char* What, const std::string& Name) const;
  void RequireExclusive(const char* What) const;
  // The visible records copied to FilName (PreCreated: an empty file this
  // object has just made exclusively, written without following links).
  void CopyVisible(const std::string& FilName, const std::string& APassword, bool PreCreated);
  // Refuses a target that is this table's own file or memo file.
  void RefuseSelfTarget(const char* What, const std::string& FilName) const;
  // The tag named Name in the first open file that holds one (its place
  // into *Place); nullptr when none does.
  XBobjIndexTag* FindTag(const std::string& Name, int32_t* Place = nullptr) const;

 private:
  // The end marks the last write event set from the master tag.
  bool postWriteFlags_ = false;
  bool postWriteEOF_ = false;
  bool postWriteTOF_ = false;
};

// The rename of XbPack's file swap; tests may refuse it (nullptr restores
// the system's rename).
using XbRenameFn = int (*)(const char* From, const char* To);
void SetXbRenameHook(XbRenameFn Fn);

// The sorter of XbSortFile: records are written to NewFile in key order.
class XBO_dBHandler::XBobjSortDB : public TxbSort {
 public:
  using TxbSort::TxbSort;
  XBO_dBHandler* CurFile = nullptr;
  XBO_dBHandler* NewFile = nullptr;
  int32_t KeyCnt = 0;
  void OutputWord();
};

}  // namespace vantrel
