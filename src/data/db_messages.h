// The messages of the data-access layer.  All are raised as EDatabaseError
// (DatabaseError) unless a routine says otherwise; %s and %d are filled in
// order with DatabaseErrorFmt.
#pragma once

#include <initializer_list>
#include <string>
#include <string_view>

namespace vantrel {

// Messages without a placeholder can go straight to DatabaseError, which throws the text
// unformatted. Those with %s or %d need DatabaseErrorFmtRaise, or the marker itself stays in the
// text.
inline constexpr const char* SNotOpen = "Cannot perform this operation on a closed dataset";
// TFieldDefs::Add raises this before it touches the collection.
inline constexpr const char* SActiveDataset = "Cannot perform this operation on an open dataset";
inline constexpr const char* SDatasetEmpty = "Cannot perform this operation on an empty dataset";
inline constexpr const char* SNotEditing = "Dataset not in edit or insert mode";
inline constexpr const char* SDatasetReadOnly = "Cannot modify a read-only dataset";
inline constexpr const char* SReadOnlyField = "Field '%s' cannot be modified";
inline constexpr const char* SNeedField = "Field '%s' must have a value";
inline constexpr const char* SFieldNotFound = "Field '%s' not found";
// The value comes first, the field second: {"300", "Age"} gives "Value 300 is out of range for
// field 'Age'".
inline constexpr const char* SRangeError = "Value %s is out of range for field '%s'";
// TFieldDef::CreateField passes the enumerator's name, then the field's: {"ftCursor", "C1"} gives
// "Unsupported field type ftCursor for field 'C1'".
inline constexpr const char* SUnsupportedFieldType = "Unsupported field type %s for field '%s'";
inline constexpr const char* SNoFieldsDefined = "No fields defined";
inline constexpr const char* SRecordNotFound = "Record not found";
inline constexpr const char* SInvalidFilter = "Filter expression is invalid: %s";
inline constexpr const char* SCircularDataLink = "Circular datalinks are not allowed";
inline constexpr const char* SFileNotFound = "File %s not found";
inline constexpr const char* SInvalidPacket = "Invalid data packet in file %s";
inline constexpr const char* SDatabaseNotAssigned = "Database not assigned";
inline constexpr const char* SDatabaseNotConnected = "Database not connected";
inline constexpr const char* STransactionNotAssigned = "Transaction not assigned";
inline constexpr const char* STransactionActive = "Transaction already active";
inline constexpr const char* STransactionNotActive = "Transaction not active";
inline constexpr const char* SDuplicateFieldName = "Duplicate field name '%s'";
inline constexpr const char* SNotABlobField = "Field '%s' is not a blob field";
// The size goes ahead of the field name and must already be text, since the arguments are string
// views.
inline constexpr const char* SInvalidFieldSize = "Invalid field size %s for field '%s'";
inline constexpr const char* SNoDataSet = "Field '%s' has no dataset";
inline constexpr const char* SParamNotFound = "Parameter \"%s\" not found";
inline constexpr const char* SRecordTooLarge = "Record layout of %s bytes is too large";
inline constexpr const char* SUnterminatedQuote = "Unterminated quoted value at line %d of %s";
inline constexpr const char* STextAfterQuote = "Unexpected text after a quoted value at line %d of %s";
inline constexpr const char* SNulInText = "NUL character at line %d of %s";
inline constexpr const char* SInvalidDelimiter = "A quote, a line break or NUL cannot be the delimiter";

// Fills each "%s" (or "%d") of Fmt with the next argument, in order.
std::string DatabaseErrorFmt(std::string_view Fmt, std::initializer_list<std::string_view> Args);
// Raises EDatabaseError with Message.
[[noreturn]] void DatabaseError(std::string_view Message);
// The argument views need to live only for the call, because their text is copied into a string
// before the throw. As it does not return, a caller can go on after a failed check without an else
// branch.
[[noreturn]] void DatabaseErrorFmtRaise(std::string_view Fmt, std::initializer_list<std::string_view> Args);

}  // namespace vantrel
