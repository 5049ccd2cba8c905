// The xBase engine's exception classes and its message catalogue.
//
// Every failure of the engine raises one of the three classes below with a
// catalogue text formatted with its arguments; no numeric code travels with
// them.  The catalogue is one table of named texts (XBERR...) that a
// translation may replace at start-up (XbSetMessage) before anything reads
// it; afterwards it is only read.
#pragma once

#include <string>
#include <string_view>

#include "rtl/exceptions.h"
#include "rtl/format.h"

namespace vantrel {

// Thrown for entries marked Error, for ids outside the catalogue and for everything raised through
// XbRaiseText. The three classes are siblings under Exception, so a handler for this one does not
// catch a password or expression failure; a handler that wants all three has to catch Exception.
class EZivazadError : public Exception {
 public:
  // The message arrives fully formatted and is moved into the base. The XbErr id is not kept, so a
  // handler can tell failures of this class apart only by their text, which a translation may have
  // changed.
  explicit EZivazadError(std::string message) : Exception(std::move(message)) {}
  // The call is virtual, so a handler holding an Exception reference gets the name of the class
  // really thrown. Catch by reference: a copy made as Exception would lose it. The pointer is to a
  // literal and stays valid after the exception is gone.
  const char* ClassName() const override { return "EZivazadError"; }
};

// Thrown for the three password entries: XBERRNOPASSWORD, XBERRUNEXPECTEDPASSWORD and
// XBERRBADPASSWORD. The type lets a handler tell a password problem from other file errors without
// looking at the text. A handler for EZivazadError lets it pass.
class EZivazadEncryption : public Exception {
 public:
  // XbRaise picks this constructor through its switch over XbErrClass. A further class would need
  // its own enumerator and its own case there; without the case, control would leave the switch
  // and throw EZivazadError instead.
  explicit EZivazadEncryption(std::string message) : Exception(std::move(message)) {}
  // The name is written out by hand and has to be changed together with the type's name.
  const char* ClassName() const override { return "EZivazadEncryption"; }
};

// Thrown for the entries marked Expression, such as an unknown function, a missing parenthesis or
// a syntax error. The marking decides, not the wording: XBERRCONSTRUCTBAD, XBERRFILTEREXPRESSION
// and XBERRBADENDPAREND also speak of expressions or parentheses but are marked Error, so a
// handler for this class does not see them.
class EZivazadExpression : public Exception {
 public:
  // With the default text, XBERRSYNTAX raised with the argument A+ arrives here as: Syntax Error
  // in expression "A+".
  explicit EZivazadExpression(std::string message) : Exception(std::move(message)) {}
  // As in the two classes above, this gives the thrown type's name through a base reference, which
  // helps where a handler catches Exception and reports what it got.
  const char* ClassName() const override { return "EZivazadExpression"; }
};

// The class an entry is raised with.
enum class XbErrClass { Error, Encryption, Expression };

// (constant, default text, class).  Entries that nothing raises stay listed.
#define VANTREL_XB_CATALOGUE(X)                                                                        \
  /* disk files and locks */                                                                           \
  X(XBERRGETFILESIZE, "Error getting FileSize for file %s", Error)                                    \
  X(XBERRFLUSHFAILED, "Error on Flush for file %s", Error)                                            \
  X(XBERRLOCKACTIVE, "Another lock active on file %s", Error)                                         \
  X(XBERRLOCKFAILED, "Can not Lock file %s", Error)                                                   \
  X(XBERRNOSUCHFILE, "File %s could not be found", Error)                                             \
  X(XBERRREADFAILED, "Error on Read of file %s", Error)                                               \
  X(XBERRRENAMEFAILED, "Error on Rename of file %s", Error)                                           \
  X(XBERRRESETFAILED, "Access denied to file %s", Error)                                              \
  X(XBERRREWRITEFAILED, "Could not create file %s", Error)                                            \
  X(XBERRNOFULLACCESS, "%s requires full access to file %s", Error)                                   \
  X(XBERRTRUNCATEFAILED, "Error in Truncate of file %s", Error)                                       \
  X(XBERRUNLOCKFAILED, "Error in Unlock of file %s", Error)                                           \
  /* tables and fields */                                                                              \
  X(XBERRDBFHEADER, "Table Header for %s is invalid", Error)                                          \
  X(XBERRDBFRECORDNO, "Record number %d is not in table %s", Error)                                   \
  X(XBERRNOPASSWORD, "No Password for encrypted file %s", Encryption)                                 \
  X(XBERRUNEXPECTEDPASSWORD, "A Password is included for unencrypted file %s", Encryption)            \
  X(XBERRBADPASSWORD, "Invalid Password for encrypted file %s", Encryption)                           \
  X(XBERRFIELDNAME, "There is no field name %s", Error)                                               \
  X(XBERRFIELDTYPE, "Field %s is the incorrect type", Error)                                          \
  X(XBERRFIELDINPUT, "Invalid %s value for field %s", Error)                                          \
  X(XBERRFIELDNUMBER, "Invalid numeric value in field %s", Error)                                     \
  X(XBERRNUMBERTOOBIG, "numeric value too big in field %s", Error)                                    \
  X(XBERRFIELDDATE, "Invalid date in field %s", Error)                                                \
  X(XBERRBADMEMORECORD, "Memo record is bad in %s", Error)                                            \
  /* indexes and the table handler */                                                                  \
  X(XBERRFILTEREXPRESSION, "Filter expression must return boolean result", Error)                     \
  X(XBERRINDEXCORRUPTED, "Index file %s is corrupted", Error)                                         \
  X(XBERRINDEXTAGMISSING, "Cannot find index tag %s", Error)                                          \
  X(XBERRINDEXTAGEMPTY, "Tag field is empty", Error)                                                  \
  X(XBERRINDEXKEY, "No index key has been created", Error)                                            \
  X(XBERRCONSTRUCTBAD, "Expression cannot be evaluated", Error)                                       \
  X(XBERRSORTLENGTH, "Sort key length must be 1-%d bytes, is %d", Error)                              \
  X(XBERRSORTBEGUN, "Cannot add sort keys after beginning retrieval", Error)                          \
  X(XBERRVARIANTSORT, "Variant type cannot be sorted", Error)                                         \
  /* foundation types */                                                                               \
  X(XBERRVARIANTAPPEND, "Variant type is not valid for append", Error)                                \
  X(XBERRVARIANTTYPES, "Variant types mismatch for compare", Error)                                   \
  /* expressions */                                                                                    \
  X(XBERRNOSUCHFUNCTION, "There is no function for %s", Expression)                                   \
  X(XBERRARGVALUENEEDED, "%s needed for Argument %d of %s", Expression)                               \
  X(XBERRARGRANGE, "Argument for %s must be %s", Expression)                                          \
  X(XBERRMISSINGSIDE, "Target value missing for %s operation", Expression)                            \
  X(XBERROPCONFLICT, "The two sides of an operation do not match", Expression)                        \
  X(XBERRARGINVALID, "A %s value is required but invalid", Expression)                                \
  X(XBERRARGEMPTY, "A value is required for %s", Expression)                                          \
  X(XBERRARGNOTSAME, "All arguments for %s must be of the same type", Expression)                     \
  X(XBERRFIELDINVALID, "Field/variable %s is unknown", Expression)                                    \
  X(XBERRNOENDPAREND, "Missing closing parentheses", Expression)                                      \
  X(XBERRNOENDPERIOD, "Missing closing period", Expression)                                           \
  X(XBERRNOENDQUOTE, "Missing closing \"%s\" on literal", Expression)                                 \
  X(XBERRNOTRUEFALSE, "Expecting \".T.\" or \".F.\"", Expression)                                     \
  X(XBERRSYNTAX, "Syntax Error in expression \"%s\"", Expression)                                     \
  /* data-set adapter */                                                                               \
  X(XBERRTABLEISNIL, "A table is not assigned to this object", Error)                                 \
  X(XBERRTABLEISACTIVE, "Cannot perform this operation on an open table", Error)                      \
  X(XBERROVERWRITETABLE, "Table exists.  Do you want to overwrite?", Error)                           \
  X(XBERRINVALIDFIELDLIST, "Field list is invalid", Error)                                            \
  X(XBERRNOTABLENAME, "Table name missing", Error)                                                    \
  X(XBERRCANNOTFINDFILE, "Cannot find file %s", Error)                                                \
  X(XBERRERRORGETTINGFILE, "Error getting %s", Error)                                                 \
  X(XBERRINDEXALREADYOPEN, "Index file %s already open", Error)                                       \
  X(XBERRRECORDOUTOFRANGE, "Record request beyond range of table", Error)                             \
  X(XBERRDELETERECORD, "Cannot delete the record", Error)                                             \
  X(XBERRUNDELETERECORD, "Cannot recall the record", Error)                                           \
  X(XBERRINVALIDBOOKMARK, "Bookmark is invalid for table ", Error)                                    \
  X(XBERRRECORDLOCKALREADY, "Record is locked by another user", Error)                                \
  X(XBERRBUSYINDEXING, "Table is busy building an index", Error)                                      \
  X(XBERRBUSYCOPYING, "Table is busy copying", Error)                                                 \
  X(XBERRNOTEDITING, "Dataset not in edit or insert mode", Error)                                     \
  X(XBERRRELATIONINDEX, "Master/Detail relation failed, no index open for %s", Error)                 \
  X(XBERRRELATIONFIELDS, "Master/Detail relation failed, field missmatch for %s", Error)              \
  X(XBERRALIASASSIGNED, "Alias %s already assigned", Error)                                           \
  X(XBERRFIELDTYPEUNKNOWN, "FieldType for field %s is unknown", Error)                                \
  X(XBERRINDEXFIND, "No index is assigned for Find operation", Error)                                 \
  /* kept, raised by nothing */                                                                        \
  X(XBERRZIVAZADERROR, "Zivazad Error", Error)                                                        \
  X(XBERRZIVAZADSUBCODE, "Subcode", Error)                                                            \
  X(XBERRNOTBROWSING, "Dataset is not in browse mode", Error)                                         \
  X(XBERRDATASETREADONLY, "Cannot modify a read-only dataset", Error)                                 \
  X(XBERRINVALIDFILEOBJECT, "File object class is invalid or nil", Error)                             \
  X(XBERRPATHNOTFOUND, "Path %s not found", Error)                                                    \
  X(XBERRACCESSDENIED, "File %s access denied", Error)                                                \
  X(XBERRLOCKVIOLATED, "File %s lock violated", Error)                                                \
  X(XBERRFILEALREADYOPEN, "File %s is open by another process", Error)                                \
  X(XBERRSEEKFAILED, "Error in FileSeek of file %s at block %d", Error)                               \
  X(XBERRCLOSEFAILED, "Error in Close of file %s", Error)                                             \
  X(XBERRREADFAILEDEX, "Error on Read of file %s at block %d", Error)                                 \
  X(XBERRWRITEFAILED, "Error writing to %s", Error)                                                   \
  X(XBERRWRITEFAILEDEX, "Error writing to %s at block %d", Error)                                     \
  X(XBERRBADENDPAREND, "Unexpected closing parentheses found", Error)                                 \
  X(XBERRCOLLECTIONINDEX, "Collection index out of range", Error)                                     \
  X(XBERRFIELDDATA, "Field data is incorrect for %s", Error)                                          \
  X(XBERRFIELDPOSITION, "Invalid field number %s in %s", Error)                                       \
  X(XBERRINDEXKEYSYNC, "Cannot find key in %s to match current record", Error)                        \
  X(XBERRINDEXOPEN, "Index file %s had errors on open", Error)                                        \
  X(XBERRINDEXLOCKS, "Could not lock indexes for Table %s", Error)                                    \
  X(XBERRINDEXCOLLATE, "General collate is invalid for file %s", Error)

// Ids follow the order of the catalogue from 0: XBERRGETFILESIZE is 0, XBERRFLUSHFAILED 1,
// XBERRLOCKACTIVE 2. They index the entry table and the current texts directly, and XBERR_COUNT,
// coming last, equals the number of entries. Adding an entry in the middle shifts the ids after
// it, so anything kept outside the program should use the name, as XbSetMessage does. The fixed
// int type lets a value outside the list be held and then caught by the range check.
enum XbErr : int {
// Uses only the name and drops text and class; the entry table expands the same catalogue with all
// three. As both come from one list, an id and its row cannot drift apart. The trailing comma lets
// XBERR_COUNT follow the last entry.
#define VANTREL_XB_ENUM(name, text, cls) name,
  // The catalogue is a single macro joined by backslashes. An entry added at the end needs a
  // backslash on the line before it, and remarks inside must use the slash-star form, since a line
  // comment would swallow all the entries after it.
  VANTREL_XB_CATALOGUE(VANTREL_XB_ENUM)
#undef VANTREL_XB_ENUM
  XBERR_COUNT
};

// The disk file's three literal formats (not part of the catalogue).
inline constexpr std::string_view XbFmtSeekFailed = "Error %d in FileSeek of file %s at block %d";
// Takes the error number, the file name and the block number, in that order: 5, A.DBF and 12 give
// "Error 5 in Read of file A.DBF at block 12". XBERRREADFAILEDEX is worded much the same but has
// no place for the error number, so the two need different argument lists.
inline constexpr std::string_view XbFmtReadFailed = "Error %d in Read of file %s at block %d";
// Same argument order as the two formats above. Being constants outside the catalogue, these are
// not reached by XbSetMessage and stay as written here whatever translation is loaded. XbRaiseText
// accepts such a format directly.
inline constexpr std::string_view XbFmtWriteFailed = "Error %d in Write of file %s at block %d";

// The entry's name ("XBERRNOSUCHFILE"), current text and class.
const char* XbMessageName(XbErr id);
// Returns a reference to the stored string, not a copy. A later XbSetMessage or XbResetMessages
// changes that same string, so a held reference shows the new text and a character pointer taken
// from it may no longer be valid. An id outside the catalogue gives an empty string.
const std::string& XbMessage(XbErr id);
// Returns the text compiled into the entry table, which XbSetMessage does not touch and
// XbResetMessages copies back. An id outside the catalogue gives an empty string, not null.
const char* XbMessageDefault(XbErr id);
// The class is fixed by the catalogue; replacing an entry's text does not change what is thrown.
// An id outside the catalogue counts as Error, so XbRaise still throws something for it.
XbErrClass XbMessageClass(XbErr id);
// Replaces one text (a translation at start-up, before any other thread
// runs); False for an unknown name.
bool XbSetMessage(std::string_view name, std::string text);
// Restores every default text.
void XbResetMessages();

// Raises the entry's class with its text formatted with ARGS.
[[noreturn]] void XbRaise(XbErr id, std::initializer_list<FormatArg> args = {});
// Raises EZivazadError with FMT formatted with ARGS.
[[noreturn]] void XbRaiseText(std::string_view fmt, std::initializer_list<FormatArg> args);

}  // namespace vantrel
