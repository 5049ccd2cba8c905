// The data-access layer's enumerations, sets and small shared types.
//
// Every enumeration keeps the ordinals the script unit declares, so values
// pass between script and native code unchanged.  Sets are 32-bit masks with
// bit n for the member of ordinal n (the compiler's small set).
#pragma once

#include <cstdint>
#include <functional>
#include <string>

#include "rtl/dynarray.h"

namespace vantrel {

class TDataSet;
class TField;

enum TFieldType : int32_t {
  ftUnknown, ftString, ftSmallint, ftInteger, ftWord, ftBoolean, ftFloat, ftCurrency, ftBCD, ftDate,
  ftTime, ftDateTime, ftBytes, ftVarBytes, ftAutoInc, ftBlob, ftMemo, ftGraphic, ftFmtMemo, ftParadoxOle,
  ftDBaseOle, ftTypedBinary, ftCursor, ftFixedChar, ftWideString, ftLargeint, ftADT, ftArray, ftReference,
  ftDataSet, ftOraBlob, ftOraClob, ftVariant, ftInterface, ftIDispatch, ftGuid, ftTimeStamp, ftFMTBcd,
  ftFixedWideChar, ftWideMemo
};
inline constexpr int kFieldTypeCount = 40;
static_assert(ftString == 1 && ftInteger == 3 && ftBoolean == 5 && ftFloat == 6 && ftDate == 9 && ftDateTime == 11 &&
              ftAutoInc == 14 && ftBlob == 15 && ftMemo == 16 && ftFixedChar == 23 && ftWideString == 24 &&
              ftLargeint == 25 && ftWideMemo == 39);
// The enumerator's name ("ftString"); "" outside the enumeration.
const char* FieldTypeName(TFieldType T);
// ftBlob .. ftWideMemo that hold contents reached through blob streams.
bool IsBlobFieldType(TFieldType T);

// The states of a data set.  The script declaration stops at dsOpening; the
// two after it are used by native code only.
enum TDataSetState : int32_t {
  dsInactive, dsBrowse, dsEdit, dsInsert, dsCalcFields, dsFilter, dsNewValue, dsOldValue, dsCurValue,
  dsBlockRead, dsInternalCalc, dsOpening, dsSetKey, dsRefreshFields
};
static_assert(dsOpening == 11 && dsSetKey == 12 && dsRefreshFields == 13);

enum TBlobStreamMode : int32_t { bmRead, bmWrite, bmReadWrite };
enum TUpdateStatus : int32_t { usUnmodified, usModified, usInserted, usDeleted };
enum TFieldKind : int32_t { fkData, fkCalculated, fkLookup, fkInternalCalc };
enum TLocateOption : int32_t { loCaseInsensitive, loPartialKey };
enum TFilterOption : int32_t { foCaseInsensitive, foNoPartialCompare };
enum TResyncModeItem : int32_t { rmExact, rmCenter };
enum TIndexOption : int32_t { ixPrimary, ixUnique, ixDescending, ixCaseInsensitive, ixExpression, ixNonMaintained };
enum TParamType : int32_t { ptUnknown, ptInput, ptOutput, ptInputOutput, ptResult };
enum TFieldAttribute : int32_t { faHiddenCol, faIsReadOnly, faRequired, faLink, faUnnamed, faFixed };
enum TProviderFlag : int32_t { pfInUpdate, pfInWhere, pfInKey, pfHidden };
enum TDataAction : int32_t { daFail, daAbort, daRetry };

// A set of small enumerations: bit n for ordinal n.
template <typename E>
struct TSmallSet {
  uint32_t Mask = 0;
  constexpr TSmallSet() = default;
  constexpr TSmallSet(std::initializer_list<E> Items) {
    for (E e : Items) Mask |= 1u << static_cast<uint32_t>(e);
  }
  static constexpr TSmallSet FromMask(uint32_t M) {
    TSmallSet s;
    s.Mask = M;
    return s;
  }
  constexpr bool Contains(E e) const { return (Mask >> static_cast<uint32_t>(e)) & 1u; }
  constexpr void Include(E e) { Mask |= 1u << static_cast<uint32_t>(e); }
  constexpr void Exclude(E e) { Mask &= ~(1u << static_cast<uint32_t>(e)); }
  constexpr bool Empty() const { return Mask == 0; }
  friend constexpr bool operator==(TSmallSet, TSmallSet) = default;
};
using TLocateOptions = TSmallSet<TLocateOption>;
using TFilterOptions = TSmallSet<TFilterOption>;
using TResyncMode = TSmallSet<TResyncModeItem>;
using TIndexOptions = TSmallSet<TIndexOption>;
using TFieldKinds = TSmallSet<TFieldKind>;
using TFieldAttributes = TSmallSet<TFieldAttribute>;
using TProviderFlags = TSmallSet<TProviderFlag>;
using TParamTypes = TSmallSet<TParamType>;
using TUpdateStatusSet = TSmallSet<TUpdateStatus>;
static_assert(sizeof(TLocateOptions) == 4);
static_assert(TLocateOptions{loPartialKey}.Mask == 2);
static_assert(TResyncMode{rmExact, rmCenter}.Mask == 3);
static_assert(TIndexOptions{ixExpression}.Mask == 16);

// The framework's record fetch.
enum TGetMode : int32_t { gmCurrent, gmNext, gmPrior };
enum TGetResult : int32_t { grOK, grBOF, grEOF, grError };

// Where a record buffer stands: on a record, parked before the first or
// after the last, or a record being inserted.  Stored as 4 bytes.
enum TBookmarkFlag : int32_t { bfCurrent = 0, bfBOF = 1, bfEOF = 2, bfInserted = 3 };
static_assert(sizeof(TBookmarkFlag) == 4);

// The record information block that data sets keep in their record buffers:
// the record's number, its update status and its bookmark flag.
struct TRecInfo {
  int32_t RecordNumber;
  int32_t UpdateStatus;  // a TUpdateStatus
  int32_t BookmarkFlag;  // a TBookmarkFlag
};
static_assert(sizeof(TRecInfo) == 12);

// A record buffer: a raw byte block the data set's class allocates.
using TRecordBuffer = uint8_t*;

// A bookmark: a reference-counted byte block (the value layer's dynamic
// array of bytes), nil for none.  Its address (Block) is what scripts hold.
using TBookmark = DynArrayOf<uint8_t>;

// What a data set tells its data sources and their links.
enum TDataEvent : int32_t {
  deFieldChange, deRecordChange, deDataSetChange, deDataSetScroll, deLayoutChange, deUpdateRecord,
  deUpdateState, deCheckBrowseMode, dePropertyChange, deFieldListChange, deFocusControl, deParentScroll,
  deConnectChange, deReconcileError, deDisabledStateChange
};

// An event value that came from a script: a code address and an object
// address.  The layer stores and returns it but never calls it.
struct TMethodRef {
  void* Code = nullptr;
  void* Data = nullptr;
  friend bool operator==(const TMethodRef&, const TMethodRef&) = default;
};

// Native events.
using TDataSetNotifyEvent = std::function<void(TDataSet* DataSet)>;
using TFilterRecordEvent = std::function<void(TDataSet* DataSet, bool& Accept)>;
using TFieldNotifyEvent = std::function<void(TField* Sender)>;
using TNotifyEventFn = std::function<void(class TObject* Sender)>;

}  // namespace vantrel
