// The unit databases (aliases db and database): its declaration lists, one
// per registration routine, and the helpers its wrappers share.  Every
// wrapper is generated from a C++ signature (class_binding.h); this header
// adds the readers of the unit's own argument kinds (enumerations, small
// sets, Currency, Variant and wide-string arguments).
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

// Enumerations pass as 32-bit ordinals, small sets as 32-bit masks.
template <class E>
struct TEnumArg {
  static E Get(PParamArray P, int I) { return static_cast<E>(syslib::Arg<int32_t>(P, I)); }
};
template <>
struct TArgOf<TFieldType> : TEnumArg<TFieldType> {};
template <>
struct TArgOf<TBlobStreamMode> : TEnumArg<TBlobStreamMode> {};
template <class E>
struct TArgOf<TSmallSet<E>> {
  static TSmallSet<E> Get(PParamArray P, int I) { return TSmallSet<E>::FromMask(syslib::Arg<uint32_t>(P, I)); }
};
template <>
struct TArgOf<Currency> {
  static Currency Get(PParamArray P, int I) { return Currency{syslib::Arg<int64_t>(P, I)}; }
};
template <>
struct TArgOf<std::u16string_view> {
  static std::u16string_view Get(PParamArray P, int I) { return UStrView(P[I]); }
};

// A Variant argument: the address of the script's 24-byte value.
struct TVariantArg {
  const void* Value;
};
template <>
struct TArgOf<TVariantArg> {
  static TVariantArg Get(PParamArray P, int I) { return {P[I]}; }
};

// A Pointer (or PChar) argument, passed through unread.
struct TRawPointer {
  void* Ptr;
};
template <>
struct TArgOf<TRawPointer> {
  static TRawPointer Get(PParamArray P, int I) { return {syslib::Arg<void*>(P, I)}; }
};

// The result slot of a Variant takes the value over.
void PutVariantResult(void* Result, ScopedVariant& V);
// Writes Line and a line end to standard output (the channel of Write).
void WriteStdoutLine(std::string_view Line);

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
TClassDeclarations DbClassDeclarations();        // the 23 classes
TClassDeclarations DbTypeDeclarations1();        // TBookmark .. TXBASEDBFType
TClassDeclarations TFieldDefsAddDeclarations();  // the two TFieldDefs.Add
TClassDeclarations DbTypeDeclarations2();        // TBlobType .. PDataChangeEvent
TClassDeclarations TCustomConnectionDeclarations();
TClassDeclarations TDatabaseDeclarations();
TClassDeclarations TDataSourceDeclarations();
TClassDeclarations TDatasetDeclarations();
TClassDeclarations TFieldDeclarations();
TClassDeclarations TBlobFieldDeclarations();
TClassDeclarations TFieldsDeclarations();
TClassDeclarations TFixedFormatDatasetDeclarations();
TClassDeclarations TSDFDatasetDeclarations();
TClassDeclarations TCSVDatasetDeclarations();
TClassDeclarations TMemDatasetDeclarations();
TClassDeclarations TBufDatasetDeclarations();
TClassDeclarations TZivazadDatasetDeclarations();
TClassDeclarations TruqSQLDeclarations();
TClassDeclarations DbExportDeclarations();
TClassDeclarations TODBCQueryDeclarations();
TClassDeclarations TSQL3QueryDeclarations();

// Everything REGISTER_DB declares, in order.
TClassDeclarations DbDeclarations();

void REGISTER_DB(TZaroCompiler& C);
void REGISTER_TODBCQUERY(TZaroCompiler& C);
void REGISTER_TSQL3QUERY(TZaroCompiler& C);

}  // namespace vantrel
