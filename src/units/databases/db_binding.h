// The unit databases (aliases db and database): its declaration lists, one
// per registration routine, and the helpers its wrappers share.  Every
// wrapper is generated from a C++ signature (engine/base/native_args.h);
// this header adds the readers of the unit's own argument kinds (small sets,
// raw pointers).
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

#include "data/dataset.h"
#include "data/db_types.h"
#include "rtl/currency.h"
#include "units/class_binding.h"

namespace vantrel {

class TZaroCompiler;

// Small sets pass as 32-bit masks.
template <class E>
struct native::Conv<TSmallSet<E>> {
  using H = TSmallSet<E>;
  static H Load(const void* a) { return TSmallSet<E>::FromMask(Conv<uint32_t>::Load(a)); }
};

// A Pointer (or PChar) argument, passed through unread.
struct TRawPointer {
  void* Ptr;
};
template <>
struct native::Conv<TRawPointer> {
  using H = TRawPointer;
  static H Load(const void* a) { return {Conv<void*>::Load(a)}; }
};

// Object handed out as a part of Owner (see MarkPart): returns Part.
template <class T>
T* HandOut(T* Part, const TObject* Owner) {
  MarkPart(Part, Owner);
  return Part;
}

// Bookmarks handed to scripts: the registry keeps the script's reference
// to each block until FreeBookmark or the data set's Free.
void* KeepScriptBookmark(TDataSet& DS, TBookmark Bookmark);
// The block when Address is a live script bookmark, else nil.
const void* ScriptBookmark(const void* Address);
// Releases the script's reference; False when Address is not registered.
bool ReleaseScriptBookmark(const void* Address);
// Releases every bookmark of DS.
void ReleaseScriptBookmarks(const TDataSet* DS);
// Number of bookmarks held for scripts (tests).
std::size_t ScriptBookmarkCount();

// Free of a data set: releases its script bookmarks, then frees it.
void DataSetFree(PParamArray P);

// The declaration lists, in the order REGISTER_DB walks them.
TUnitRows DbClassDeclarations();        // the 23 classes
TUnitRows DbTypeDeclarations1();        // TBookmark .. TXBASEDBFType
TUnitRows TFieldDefsAddDeclarations();  // the two TFieldDefs.Add
TUnitRows DbTypeDeclarations2();        // TBlobType .. PDataChangeEvent
TUnitRows TCustomConnectionDeclarations();
TUnitRows TDatabaseDeclarations();
TUnitRows TDataSourceDeclarations();
TUnitRows TDatasetDeclarations();
TUnitRows TFieldDeclarations();
TUnitRows TBlobFieldDeclarations();
TUnitRows TFieldsDeclarations();
TUnitRows TFixedFormatDatasetDeclarations();
TUnitRows TSDFDatasetDeclarations();
TUnitRows TCSVDatasetDeclarations();
TUnitRows TMemDatasetDeclarations();
TUnitRows TBufDatasetDeclarations();
TUnitRows TZivazadDatasetDeclarations();
TUnitRows TruqSQLDeclarations();
TUnitRows DbExportDeclarations();
TUnitRows TODBCQueryDeclarations();
TUnitRows TSQL3QueryDeclarations();

// Everything REGISTER_DB declares, in order.
TUnitRows DbDeclarations();

void REGISTER_DB(TZaroCompiler& C);
void REGISTER_TODBCQUERY(TZaroCompiler& C);
void REGISTER_TSQL3QUERY(TZaroCompiler& C);

}  // namespace vantrel
