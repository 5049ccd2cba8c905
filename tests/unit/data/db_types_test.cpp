// The enumerations and sets keep the ordinals the script unit declares.
#include "data/db_types.h"

#include <gtest/gtest.h>

#include "data/blob_stream.h"
#include "data/connection.h"
#include "data/data_source.h"
#include "data/dataset.h"
#include "data/db_messages.h"
#include "data/filter_expr.h"
#include "data/mem_dataset.h"
#include "data/packet_format.h"
#include "rtl/exceptions.h"

namespace vantrel {
namespace {

// Pins down the numeric values of the data-access enumerations and sets, the size of two record
// types and the wording of formatted errors. The values are compared with literals, so inserting
// or reordering a member shows up here as a failure. Scripts depend on the same ordinals.
TEST(DbTypes, FieldTypeNamesFollowTheDeclaredOrder) {
  const char* declared =
      "ftUnknown, ftString, ftSmallint, ftInteger, ftWord, ftBoolean, ftFloat, ftCurrency, ftBCD, ftDate, "
      "ftTime, ftDateTime, ftBytes, ftVarBytes, ftAutoInc, ftBlob, ftMemo, ftGraphic, ftFmtMemo, ftParadoxOle, "
      "ftDBaseOle, ftTypedBinary, ftCursor, ftFixedChar, ftWideString, ftLargeint, ftADT, ftArray, ftReference, "
      "ftDataSet, ftOraBlob, ftOraClob, ftVariant, ftInterface, ftIDispatch, ftGuid, ftTimeStamp, ftFMTBcd, "
      "ftFixedWideChar, ftWideMemo";
  std::string joined;
  for (int i = 0; i < kFieldTypeCount; ++i) {
    if (i) joined += ", ";
    joined += FieldTypeName(static_cast<TFieldType>(i));
  }
  EXPECT_EQ(joined, declared);
  // The declared names have ordinals 0 to 39, so 40 is the first value past the end and yields an
  // empty text, not a null pointer.
  EXPECT_STREQ(FieldTypeName(static_cast<TFieldType>(40)), "");
}

TEST(DbTypes, OrdinalsAndMasks) {
  // A set's mask has bit n for the member with ordinal n: loPartialKey is 1 and gives 2, adding
  // loCaseInsensitive (0) gives 3, and ixExpression (4) gives 16. One int64_t pair serves
  // ordinals, masks and sizes alike.
  struct Case {
    int64_t got, want;
  } cases[] = {
      {dsInactive, 0},     {dsBrowse, 1},      {dsOpening, 11},      {dsSetKey, 12},        {dsRefreshFields, 13},
      {bmRead, 0},         {bmReadWrite, 2},   {usUnmodified, 0},    {usDeleted, 3},        {fkData, 0},
      {fkInternalCalc, 3}, {bfCurrent, 0},     {bfBOF, 1},           {bfEOF, 2},            {bfInserted, 3},
      {TLocateOptions{loPartialKey}.Mask, 2}, {TLocateOptions{loCaseInsensitive, loPartialKey}.Mask, 3},
      {TResyncMode{rmExact, rmCenter}.Mask, 3}, {TIndexOptions{ixExpression}.Mask, 16},
      {TFieldKinds{fkCalculated}.Mask, 2},     {TFilterOptions{foNoPartialCompare}.Mask, 2},
      {sizeof(TRecInfo), 12},                  {sizeof(TBookmarkFlag), 4},
  };
  for (const auto& c : cases) EXPECT_EQ(c.got, c.want);
}

TEST(DbTypes, MessageFormatting) {
  // Arguments fill the placeholders in order, so the type name or value comes first and the field
  // name second.
  EXPECT_EQ(DatabaseErrorFmt(SUnsupportedFieldType, {"ftADT", "X"}), "Unsupported field type ftADT for field 'X'");
  EXPECT_EQ(DatabaseErrorFmt(SRangeError, {"70000", "N"}), "Value 70000 is out of range for field 'N'");
  EXPECT_THROW(DatabaseError(SRecordNotFound), EDatabaseError);
}

}  // namespace
}  // namespace vantrel
