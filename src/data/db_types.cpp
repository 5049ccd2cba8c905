/*
 * Gives field types their printable names and tells which of them count as blobs.
 */
#include "data/db_types.h"

namespace vantrel {

namespace {
// Indexed by ordinal, so the order must follow TFieldType: ftMemo is 16 and finds entry 16.
constexpr const char* kFieldTypeNames[kFieldTypeCount] = {
    "ftUnknown",   "ftString",   "ftSmallint",      "ftInteger",    "ftWord",      "ftBoolean",  "ftFloat",
    "ftCurrency",  "ftBCD",      "ftDate",          "ftTime",       "ftDateTime",  "ftBytes",    "ftVarBytes",
    "ftAutoInc",   "ftBlob",     "ftMemo",          "ftGraphic",    "ftFmtMemo",   "ftParadoxOle", "ftDBaseOle",
    "ftTypedBinary", "ftCursor", "ftFixedChar",     "ftWideString", "ftLargeint",  "ftADT",      "ftArray",
    "ftReference", "ftDataSet",  "ftOraBlob",       "ftOraClob",    "ftVariant",   "ftInterface", "ftIDispatch",
    "ftGuid",      "ftTimeStamp", "ftFMTBcd",       "ftFixedWideChar", "ftWideMemo"};
}  // namespace

const char* FieldTypeName(TFieldType T) {
  const int i = static_cast<int>(T);
  // Ordinals such as -1 or 40 would read outside the table.
  return i >= 0 && i < kFieldTypeCount ? kFieldTypeNames[i] : "";
}

bool IsBlobFieldType(TFieldType T) {
  switch (T) {
    // ftParadoxOle (19) and ftOraBlob (30) lie between ftBlob and ftWideMemo yet answer false, so
    // a range test cannot replace this list.
    case ftBlob: case ftMemo: case ftGraphic: case ftFmtMemo: case ftTypedBinary: case ftWideMemo:
      return true;
    default:
      return false;
  }
}

}  // namespace vantrel
