// The message catalogue, the exception classes and message formatting.
#include "xbase/xb_errors.h"

#include <gtest/gtest.h>

#include <string>

namespace vantrel::xb_errors_test {
namespace {

// One expected catalogue row. The id is the lookup key for the three accessor functions, and the
// other members are what those functions must return for it.
struct CatalogueCase {
  XbErr id;
  // The id's spelling as a string. XbSetMessage finds an entry by this same string, so renaming an
  // id also changes the key that translations have to use.
  const char* name;
  // The template before formatting, with its %s and %d still in place. Their number and order must
  // match the argument list that is passed to XbRaise or Format for this id.
  const char* text;
  // Decides which exception XbRaise throws: Error gives EZivazadError, Encryption gives
  // EZivazadEncryption and Expression gives EZivazadExpression. The raise test below checks one id
  // of each class.
  XbErrClass cls;
};

// Every entry with its exact default text (the odd ones included).
const CatalogueCase kCatalogue[] = {
    {XBERRGETFILESIZE, "XBERRGETFILESIZE", "Error getting FileSize for file %s", XbErrClass::Error},
    {XBERRFLUSHFAILED, "XBERRFLUSHFAILED", "Error on Flush for file %s", XbErrClass::Error},
    {XBERRLOCKACTIVE, "XBERRLOCKACTIVE", "Another lock active on file %s", XbErrClass::Error},
    {XBERRLOCKFAILED, "XBERRLOCKFAILED", "Can not Lock file %s", XbErrClass::Error},
    {XBERRNOSUCHFILE, "XBERRNOSUCHFILE", "File %s could not be found", XbErrClass::Error},
    {XBERRREADFAILED, "XBERRREADFAILED", "Error on Read of file %s", XbErrClass::Error},
    {XBERRRENAMEFAILED, "XBERRRENAMEFAILED", "Error on Rename of file %s", XbErrClass::Error},
    {XBERRRESETFAILED, "XBERRRESETFAILED", "Access denied to file %s", XbErrClass::Error},
    {XBERRREWRITEFAILED, "XBERRREWRITEFAILED", "Could not create file %s", XbErrClass::Error},
    {XBERRNOFULLACCESS, "XBERRNOFULLACCESS", "%s requires full access to file %s", XbErrClass::Error},
    {XBERRTRUNCATEFAILED, "XBERRTRUNCATEFAILED", "Error in Truncate of file %s", XbErrClass::Error},
    {XBERRUNLOCKFAILED, "XBERRUNLOCKFAILED", "Error in Unlock of file %s", XbErrClass::Error},
    {XBERRDBFHEADER, "XBERRDBFHEADER", "Table Header for %s is invalid", XbErrClass::Error},
    {XBERRDBFRECORDNO, "XBERRDBFRECORDNO", "Record number %d is not in table %s", XbErrClass::Error},
    {XBERRNOPASSWORD, "XBERRNOPASSWORD", "No Password for encrypted file %s", XbErrClass::Encryption},
    {XBERRUNEXPECTEDPASSWORD, "XBERRUNEXPECTEDPASSWORD", "A Password is included for unencrypted file %s",
     XbErrClass::Encryption},
    {XBERRBADPASSWORD, "XBERRBADPASSWORD", "Invalid Password for encrypted file %s", XbErrClass::Encryption},
    {XBERRFIELDNAME, "XBERRFIELDNAME", "There is no field name %s", XbErrClass::Error},
    {XBERRFIELDTYPE, "XBERRFIELDTYPE", "Field %s is the incorrect type", XbErrClass::Error},
    {XBERRFIELDINPUT, "XBERRFIELDINPUT", "Invalid %s value for field %s", XbErrClass::Error},
    {XBERRFIELDNUMBER, "XBERRFIELDNUMBER", "Invalid numeric value in field %s", XbErrClass::Error},
    {XBERRNUMBERTOOBIG, "XBERRNUMBERTOOBIG", "numeric value too big in field %s", XbErrClass::Error},
    {XBERRFIELDDATE, "XBERRFIELDDATE", "Invalid date in field %s", XbErrClass::Error},
    {XBERRBADMEMORECORD, "XBERRBADMEMORECORD", "Memo record is bad in %s", XbErrClass::Error},
    {XBERRFILTEREXPRESSION, "XBERRFILTEREXPRESSION", "Filter expression must return boolean result",
     XbErrClass::Error},
    {XBERRINDEXCORRUPTED, "XBERRINDEXCORRUPTED", "Index file %s is corrupted", XbErrClass::Error},
    {XBERRINDEXTAGMISSING, "XBERRINDEXTAGMISSING", "Cannot find index tag %s", XbErrClass::Error},
    {XBERRINDEXTAGEMPTY, "XBERRINDEXTAGEMPTY", "Tag field is empty", XbErrClass::Error},
    {XBERRINDEXKEY, "XBERRINDEXKEY", "No index key has been created", XbErrClass::Error},
    {XBERRCONSTRUCTBAD, "XBERRCONSTRUCTBAD", "Expression cannot be evaluated", XbErrClass::Error},
    {XBERRSORTLENGTH, "XBERRSORTLENGTH", "Sort key length must be 1-%d bytes, is %d", XbErrClass::Error},
    {XBERRSORTBEGUN, "XBERRSORTBEGUN", "Cannot add sort keys after beginning retrieval", XbErrClass::Error},
    {XBERRVARIANTSORT, "XBERRVARIANTSORT", "Variant type cannot be sorted", XbErrClass::Error},
    {XBERRVARIANTAPPEND, "XBERRVARIANTAPPEND", "Variant type is not valid for append", XbErrClass::Error},
    {XBERRVARIANTTYPES, "XBERRVARIANTTYPES", "Variant types mismatch for compare", XbErrClass::Error},
    {XBERRNOSUCHFUNCTION, "XBERRNOSUCHFUNCTION", "There is no function for %s", XbErrClass::Expression},
    {XBERRARGVALUENEEDED, "XBERRARGVALUENEEDED", "%s needed for Argument %d of %s", XbErrClass::Expression},
    {XBERRARGRANGE, "XBERRARGRANGE", "Argument for %s must be %s", XbErrClass::Expression},
    {XBERRMISSINGSIDE, "XBERRMISSINGSIDE", "Target value missing for %s operation", XbErrClass::Expression},
    {XBERROPCONFLICT, "XBERROPCONFLICT", "The two sides of an operation do not match", XbErrClass::Expression},
    {XBERRARGINVALID, "XBERRARGINVALID", "A %s value is required but invalid", XbErrClass::Expression},
    {XBERRARGEMPTY, "XBERRARGEMPTY", "A value is required for %s", XbErrClass::Expression},
    {XBERRARGNOTSAME, "XBERRARGNOTSAME", "All arguments for %s must be of the same type", XbErrClass::Expression},
    {XBERRFIELDINVALID, "XBERRFIELDINVALID", "Field/variable %s is unknown", XbErrClass::Expression},
    {XBERRNOENDPAREND, "XBERRNOENDPAREND", "Missing closing parentheses", XbErrClass::Expression},
    {XBERRNOENDPERIOD, "XBERRNOENDPERIOD", "Missing closing period", XbErrClass::Expression},
    {XBERRNOENDQUOTE, "XBERRNOENDQUOTE", "Missing closing \"%s\" on literal", XbErrClass::Expression},
    {XBERRNOTRUEFALSE, "XBERRNOTRUEFALSE", "Expecting \".T.\" or \".F.\"", XbErrClass::Expression},
    {XBERRSYNTAX, "XBERRSYNTAX", "Syntax Error in expression \"%s\"", XbErrClass::Expression},
    {XBERRTABLEISNIL, "XBERRTABLEISNIL", "A table is not assigned to this object", XbErrClass::Error},
    {XBERRTABLEISACTIVE, "XBERRTABLEISACTIVE", "Cannot perform this operation on an open table", XbErrClass::Error},
    {XBERROVERWRITETABLE, "XBERROVERWRITETABLE", "Table exists.  Do you want to overwrite?", XbErrClass::Error},
    {XBERRINVALIDFIELDLIST, "XBERRINVALIDFIELDLIST", "Field list is invalid", XbErrClass::Error},
    {XBERRNOTABLENAME, "XBERRNOTABLENAME", "Table name missing", XbErrClass::Error},
    {XBERRCANNOTFINDFILE, "XBERRCANNOTFINDFILE", "Cannot find file %s", XbErrClass::Error},
    {XBERRERRORGETTINGFILE, "XBERRERRORGETTINGFILE", "Error getting %s", XbErrClass::Error},
    {XBERRINDEXALREADYOPEN, "XBERRINDEXALREADYOPEN", "Index file %s already open", XbErrClass::Error},
    {XBERRRECORDOUTOFRANGE, "XBERRRECORDOUTOFRANGE", "Record request beyond range of table", XbErrClass::Error},
    {XBERRDELETERECORD, "XBERRDELETERECORD", "Cannot delete the record", XbErrClass::Error},
    {XBERRUNDELETERECORD, "XBERRUNDELETERECORD", "Cannot recall the record", XbErrClass::Error},
    {XBERRINVALIDBOOKMARK, "XBERRINVALIDBOOKMARK", "Bookmark is invalid for table ", XbErrClass::Error},
    {XBERRRECORDLOCKALREADY, "XBERRRECORDLOCKALREADY", "Record is locked by another user", XbErrClass::Error},
    {XBERRBUSYINDEXING, "XBERRBUSYINDEXING", "Table is busy building an index", XbErrClass::Error},
    {XBERRBUSYCOPYING, "XBERRBUSYCOPYING", "Table is busy copying", XbErrClass::Error},
    {XBERRNOTEDITING, "XBERRNOTEDITING", "Dataset not in edit or insert mode", XbErrClass::Error},
    {XBERRRELATIONINDEX, "XBERRRELATIONINDEX", "Master/Detail relation failed, no index open for %s",
     XbErrClass::Error},
    {XBERRRELATIONFIELDS, "XBERRRELATIONFIELDS", "Master/Detail relation failed, field missmatch for %s",
     XbErrClass::Error},
    {XBERRALIASASSIGNED, "XBERRALIASASSIGNED", "Alias %s already assigned", XbErrClass::Error},
    {XBERRFIELDTYPEUNKNOWN, "XBERRFIELDTYPEUNKNOWN", "FieldType for field %s is unknown", XbErrClass::Error},
    {XBERRINDEXFIND, "XBERRINDEXFIND", "No index is assigned for Find operation", XbErrClass::Error},
    {XBERRZIVAZADERROR, "XBERRZIVAZADERROR", "Zivazad Error", XbErrClass::Error},
    {XBERRZIVAZADSUBCODE, "XBERRZIVAZADSUBCODE", "Subcode", XbErrClass::Error},
    {XBERRNOTBROWSING, "XBERRNOTBROWSING", "Dataset is not in browse mode", XbErrClass::Error},
    {XBERRDATASETREADONLY, "XBERRDATASETREADONLY", "Cannot modify a read-only dataset", XbErrClass::Error},
    {XBERRINVALIDFILEOBJECT, "XBERRINVALIDFILEOBJECT", "File object class is invalid or nil", XbErrClass::Error},
    {XBERRPATHNOTFOUND, "XBERRPATHNOTFOUND", "Path %s not found", XbErrClass::Error},
    {XBERRACCESSDENIED, "XBERRACCESSDENIED", "File %s access denied", XbErrClass::Error},
    {XBERRLOCKVIOLATED, "XBERRLOCKVIOLATED", "File %s lock violated", XbErrClass::Error},
    {XBERRFILEALREADYOPEN, "XBERRFILEALREADYOPEN", "File %s is open by another process", XbErrClass::Error},
    {XBERRSEEKFAILED, "XBERRSEEKFAILED", "Error in FileSeek of file %s at block %d", XbErrClass::Error},
    {XBERRCLOSEFAILED, "XBERRCLOSEFAILED", "Error in Close of file %s", XbErrClass::Error},
    {XBERRREADFAILEDEX, "XBERRREADFAILEDEX", "Error on Read of file %s at block %d", XbErrClass::Error},
    {XBERRWRITEFAILED, "XBERRWRITEFAILED", "Error writing to %s", XbErrClass::Error},
    {XBERRWRITEFAILEDEX, "XBERRWRITEFAILEDEX", "Error writing to %s at block %d", XbErrClass::Error},
    {XBERRBADENDPAREND, "XBERRBADENDPAREND", "Unexpected closing parentheses found", XbErrClass::Error},
    {XBERRCOLLECTIONINDEX, "XBERRCOLLECTIONINDEX", "Collection index out of range", XbErrClass::Error},
    {XBERRFIELDDATA, "XBERRFIELDDATA", "Field data is incorrect for %s", XbErrClass::Error},
    {XBERRFIELDPOSITION, "XBERRFIELDPOSITION", "Invalid field number %s in %s", XbErrClass::Error},
    {XBERRINDEXKEYSYNC, "XBERRINDEXKEYSYNC", "Cannot find key in %s to match current record", XbErrClass::Error},
    {XBERRINDEXOPEN, "XBERRINDEXOPEN", "Index file %s had errors on open", XbErrClass::Error},
    {XBERRINDEXLOCKS, "XBERRINDEXLOCKS", "Could not lock indexes for Table %s", XbErrClass::Error},
    {XBERRINDEXCOLLATE, "XBERRINDEXCOLLATE", "General collate is invalid for file %s", XbErrClass::Error},
};

// Walks the table above and asks the library for each id's name, text and class. A new message id
// needs a row of its own here, because the size check fails as soon as the table and XBERR_COUNT
// differ. Keep one row per id, since that check compares totals only.
TEST(XbCatalogue, EveryEntryHasItsExactTextNameAndClass) {
  ASSERT_EQ(std::size(kCatalogue), static_cast<size_t>(XBERR_COUNT));
  for (const auto& c : kCatalogue) {
    // Adds the entry's name to a failure inside the loop, which would otherwise show only the
    // source line shared by all rows.
    SCOPED_TRACE(c.name);
    // Compares characters. Both sides are C strings, for which EXPECT_EQ would compare the
    // pointers.
    EXPECT_STREQ(XbMessageName(c.id), c.name);
    // Holds only while no translation is set. A text replaced through XbSetMessage and not reset
    // by an earlier test in the same process would fail here.
    EXPECT_EQ(XbMessage(c.id), c.text);
    EXPECT_EQ(XbMessageClass(c.id), c.cls);
  }
}

// Block offsets in memo files can pass the 32-bit range. These formats are constants used
// directly, not catalogue ids, and their arguments mix a number, a path and an offset that fill
// the placeholders from left to right.
TEST(XbCatalogue, LiteralFormatsTakeSixtyFourBitOffsets) {
  // 5368709120 is 5 * 2^30, above the 32-bit maximum of 2147483647. Cut to 32 bits it would print
  // as 1073741824, so the full number in the result shows that the width is kept.
  EXPECT_EQ(Format(XbFmtReadFailed, {9, "/d/t.dbt", int64_t{5368709120}}),
            "Error 9 in Read of file /d/t.dbt at block 5368709120");
  // A negative offset must stay signed: read as an unsigned 64-bit number, -1 would print as
  // 18446744073709551615.
  EXPECT_EQ(Format(XbFmtSeekFailed, {22, "/x", int64_t{-1}}), "Error 22 in FileSeek of file /x at block -1");
  EXPECT_EQ(Format(XbFmtWriteFailed, {9, "/x", int64_t{0}}), "Error 9 in Write of file /x at block 0");
  // A catalogue text goes through the same Format. The first %d takes the limit, 240, and the
  // second takes the rejected length, 300.
  EXPECT_EQ(Format(XbMessage(XBERRSORTLENGTH), {240, 300}), "Sort key length must be 1-240 bytes, is 300");
}

// Raises one message of each class and catches it by the matching type. If XbRaise threw some
// unrelated type, the handler would not take it and the test framework would report the escaped
// exception as a failure.
TEST(XbCatalogue, RaiseUsesTheEntrysClassAndFormatsItsArguments) {
  try {
    XbRaise(XBERRNOSUCHFILE, {"/d/x.dbf"});
    // Reached only if XbRaise returns. FAIL records the failure and leaves the test function, so
    // the later blocks do not run.
    FAIL();
  } catch (const EZivazadError& e) {
    // Message holds the formatted text alone, while Text puts the class name and a colon in front
    // of it. Code that shows or compares errors has to pick the right one of the two.
    EXPECT_EQ(e.Message(), "File /d/x.dbf could not be found");
    EXPECT_EQ(e.Text(), "EZivazadError: File /d/x.dbf could not be found");
    // A handler for EZivazadError would also accept a class derived from it, so the name check
    // pins down the exact class that was thrown.
    EXPECT_STREQ(e.ClassName(), "EZivazadError");
  }
  try {
    XbRaise(XBERRBADPASSWORD, {"/d/t.dbf"});
    FAIL();
  } catch (const EZivazadEncryption& e) {
    // The same id supplies both the template and the class, so the prefix changes to
    // EZivazadEncryption although the call looks like the one above.
    EXPECT_EQ(e.Text(), "EZivazadEncryption: Invalid Password for encrypted file /d/t.dbf");
  }
  try {
    // This text has no placeholders, so the call passes no argument list. The quotes around .T.
    // and .F. belong to the message itself.
    XbRaise(XBERRNOTRUEFALSE);
    FAIL();
  } catch (const EZivazadExpression& e) {
    EXPECT_EQ(e.Text(), "EZivazadExpression: Expecting \".T.\" or \".F.\"");
  }
  // All three are Exceptions of the run-time layer.
  try {
    // Catching by the base type is what lets callers handle these errors together with others of
    // the run-time layer. The %s stands between double quotes in the template, so the single quote
    // passed here ends up inside them.
    XbRaise(XBERRNOENDQUOTE, {"'"});
  } catch (const Exception& e) {
    EXPECT_EQ(e.Message(), "Missing closing \"'\" on literal");
  }
}

// Replaces one template by name, checks that raising uses it, then restores the default. The
// replacement lives in the catalogue, not in this test, so it affects every later lookup of the
// same id until the reset.
TEST(XbCatalogue, ATranslationReplacesATextUntilReset) {
  // An assertion that stops the test, because the checks after it make sense only once the new
  // text is in place. The replacement keeps the %s, so the file name still has a slot to go to.
  ASSERT_TRUE(XbSetMessage("XBERRNOSUCHFILE", "Datei %s fehlt"));
  // An unknown name is refused with false and no exception, so a caller that loads translations
  // has to look at the result to notice a misspelt key.
  EXPECT_FALSE(XbSetMessage("XBERRNOSUCHTHING", "x"));
  try {
    XbRaise(XBERRNOSUCHFILE, {"a"});
  } catch (const EZivazadError& e) {
    // The argument "a" is put into the translated template at raise time: "Datei %s fehlt" becomes
    // "Datei a fehlt".
    EXPECT_EQ(e.Message(), "Datei a fehlt");
  }
  // Must run before the test ends. Otherwise the German text would stay for the rest of the
  // process, and the exact-text test would fail if it ran afterwards.
  XbResetMessages();
  EXPECT_EQ(XbMessage(XBERRNOSUCHFILE), "File %s could not be found");
}

}  // namespace
}  // namespace vantrel::xb_errors_test
