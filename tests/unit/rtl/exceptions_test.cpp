/*
 * Checks how exception classes are numbered, named, worded and caught. A table holds the class
 * names in index order, each with a factory, and the first test walks it to compare index, name
 * and constructed object in both directions. Names that match no class fall back to index 41. The
 * remaining tests build or throw exceptions directly to check default messages, the text form, the
 * conversion from std::bad_alloc and which base classes catch which members.
 */
#include "rtl/exceptions.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace vantrel {
namespace {

// One factory per class, generated from the same list the kinds come from.
struct Made {
  const char* listed;
  // Null for zrException, which has a name and an index but is not constructed here; the test
  // skips the object checks for it.
  std::function<std::unique_ptr<Exception>()> make;
};

// The string and the class come from one token, so they cannot drift apart. The trailing comma
// lets rows stand side by side without separators.
#define MAKE_ROW(Name) {#Name, [] { return std::unique_ptr<Exception>(new Name()); }},
const std::vector<Made>& Factories() {
  // The position in this table is the kind index, so the order matters: EVariantError is 40,
  // zrException 41 and EZeroDivide 42. A row put in the middle shifts all those after it.
  static const std::vector<Made> rows = {
      MAKE_ROW(EAbort) MAKE_ROW(EAbstractError) MAKE_ROW(EAccessViolation) MAKE_ROW(EArgumentException)
      MAKE_ROW(EArgumentOutOfRangeException) MAKE_ROW(EAssertionFailed) MAKE_ROW(EBusError)
      MAKE_ROW(EControlC) MAKE_ROW(EConvertError) MAKE_ROW(EDivByZero) MAKE_ROW(EExternal)
      MAKE_ROW(EExternalException) MAKE_ROW(EFormatError) MAKE_ROW(EHeapMemoryError) MAKE_ROW(EInOutError)
      MAKE_ROW(EInterror) MAKE_ROW(EIntfCastError) MAKE_ROW(EIntOverflow) MAKE_ROW(EInvalidCast)
      MAKE_ROW(EInvalidContainer) MAKE_ROW(EInvalidInsert) MAKE_ROW(EInvalidOp) MAKE_ROW(EInvalidPointer)
      MAKE_ROW(EMathError) MAKE_ROW(ENoConstructException) MAKE_ROW(ENoThreadSupport)
      MAKE_ROW(ENotImplemented) MAKE_ROW(ENoWideStringSupport) MAKE_ROW(EObjectCheck) MAKE_ROW(EOSError)
      MAKE_ROW(EOutOfMemory) MAKE_ROW(EOverflow) MAKE_ROW(EPackageError) MAKE_ROW(EPrivilege)
      MAKE_ROW(EPropReadOnly) MAKE_ROW(EPropWriteOnly) MAKE_ROW(ERangeError) MAKE_ROW(ESafecallException)
      MAKE_ROW(EStackOverflow) MAKE_ROW(EUnderflow) MAKE_ROW(EVariantError)
      {"zrException", nullptr},
      MAKE_ROW(EZeroDivide) MAKE_ROW(EDatabaseError) MAKE_ROW(EUpdateError)};
  return rows;
}
#undef MAKE_ROW

TEST(ExceptionKinds, EveryKindHasItsClassNameAndIndex) {
  const auto& rows = Factories();
  // A hard stop, because the loop below indexes the rows by kind and a short table would be read
  // past its end.
  ASSERT_EQ(rows.size(), 45u);
  for (int k = 0; k < kExceptionKindCount; ++k) {
    SCOPED_TRACE(rows[k].listed);
    EXPECT_STREQ(ExceptionKindName(k), rows[k].listed);
    if (rows[k].make) {
      auto e = rows[k].make();
      EXPECT_STREQ(e->ClassName(), rows[k].listed);
      EXPECT_EQ(ExceptionKindOf(e->ClassName()), k);
    }
  }
  EXPECT_STREQ(ExceptionKindName(0), "EAbort");
  EXPECT_STREQ(ExceptionKindName(15), "EInterror");
  EXPECT_STREQ(ExceptionKindName(41), "zrException");
  EXPECT_STREQ(ExceptionKindName(44), "EUpdateError");
}

TEST(ExceptionKinds, UnknownNamesCountAsTheEngineKind) {
  // The lookup is exact and case-sensitive. "zrException" gives 41 as well, so its own name and an
  // unknown one cannot be told apart by the result.
  for (const char* name : {"einterror", "EFoo", "", "zrException", "EINTERROR"})
    EXPECT_EQ(ExceptionKindOf(name), 41) << name;
}

TEST(ExceptionKinds, DefaultMessagesAndTextForm) {
  struct Row {
    std::unique_ptr<Exception> e;
    const char* message;
  };
  Row rows[] = {
      {std::make_unique<EDivByZero>(), "Division by zero"},
      {std::make_unique<EZeroDivide>(), "Division by zero"},
      {std::make_unique<EInvalidOp>(), "Invalid floating point operation"},
      {std::make_unique<EOverflow>(), "Floating point overflow"},
      {std::make_unique<EUnderflow>(), "Floating point underflow"},
      {std::make_unique<ERangeError>(), "Range check error"},
      {std::make_unique<EOutOfMemory>(), "Out of memory"},
      {std::make_unique<EInvalidPointer>(), "Invalid pointer operation"},
      {std::make_unique<EAccessViolation>(), "Access violation"},
      {std::make_unique<EStackOverflow>(), "Stack overflow"},
      {std::make_unique<EAssertionFailed>(), "Assertion failed"},
  };
  for (auto& r : rows) {
    EXPECT_EQ(r.e->Message(), r.message) << r.e->ClassName();
    // The text form is class name, colon, space and message, as in "EDivByZero: Division by zero";
    // what() below gives the message alone.
    EXPECT_EQ(r.e->Text(), std::string(r.e->ClassName()) + ": " + r.message);
  }
  EConvertError c("\"12a\" is an invalid integer");
  EXPECT_EQ(c.Text(), "EConvertError: \"12a\" is an invalid integer");
  EXPECT_STREQ(c.what(), "\"12a\" is an invalid integer");
}

TEST(ExceptionKinds, BadAllocBecomesOutOfMemory) {
  // The inner handler converts and throws anew, and the outer one catches by a base class.
  // Catching by reference keeps the real class, so the name is still EOutOfMemory.
  try {
    try {
      throw std::bad_alloc();
    } catch (const std::bad_alloc& b) {
      throw OutOfMemoryFrom(b);
    }
  } catch (const EHeapMemoryError& e) {
    EXPECT_STREQ(e.ClassName(), "EOutOfMemory");
    EXPECT_EQ(e.Message(), "Out of memory");
  }
}

TEST(ExceptionKinds, FamiliesCatchTheirMembers) {
  // The two zero divisions share a message but not a family: EDivByZero is caught as EInterror,
  // EZeroDivide as EMathError.
  EXPECT_THROW(throw EDivByZero(), EInterror);
  EXPECT_THROW(throw EZeroDivide(), EMathError);
  EXPECT_THROW(throw EOverflow(), EMathError);
  EXPECT_THROW(throw EUpdateError(), EDatabaseError);
  EXPECT_THROW(throw EVariantError("x"), Exception);
}

}  // namespace
}  // namespace vantrel
