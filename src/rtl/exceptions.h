// Exception classes of the run-time layer.  Every library error is one of
// these: a class name, a message, and the text form "ClassName: message"
// that the virtual machine records.
#pragma once

#include <exception>
#include <new>
#include <string>
#include <string_view>

namespace vantrel {

// Kind indexes, 0 to 44, in the order of exception_kinds.def.
enum class ExceptionKind : int {
#define VANTREL_EXCEPTION_KIND(name, parent, message) name,
#include "rtl/exception_kinds.def"
#undef VANTREL_EXCEPTION_KIND
};
inline constexpr int kExceptionKindCount = 45;
// Any class name outside the list counts as the engine's own kind.
inline constexpr int kEngineExceptionKind = static_cast<int>(ExceptionKind::zrException);
static_assert(static_cast<int>(ExceptionKind::EUpdateError) + 1 == kExceptionKindCount);
static_assert(kEngineExceptionKind == 41);
static_assert(static_cast<int>(ExceptionKind::EInterror) == 15);

// The name of kind K ("EAbort" for 0 ...); "" outside 0..44.
const char* ExceptionKindName(int kind);
// The default message of kind K ("" where it has none).
const char* ExceptionDefaultMessage(int kind);
// Exact, case-sensitive lookup; any other name (and "zrException") gives 41.
int ExceptionKindOf(std::string_view class_name);

// The root of every exception the libraries raise.
class Exception : public std::exception {
 public:
  explicit Exception(std::string message) : message_(std::move(message)) {}
  ~Exception() override = default;

  const std::string& Message() const { return message_; }
  void SetMessage(std::string message) { message_ = std::move(message); }
  virtual const char* ClassName() const { return "Exception"; }
  // "ClassName: message".
  std::string Text() const { return std::string(ClassName()) + ": " + message_; }
  const char* what() const noexcept override { return message_.c_str(); }

 private:
  std::string message_;
};

#define VANTREL_DEFINE_EXCEPTION(Name, Parent)                                        \
  class Name : public Parent {                                                        \
   public:                                                                            \
    Name() : Parent(ExceptionDefaultMessage(static_cast<int>(ExceptionKind::Name))) {} \
    explicit Name(std::string message) : Parent(std::move(message)) {}               \
    const char* ClassName() const override { return #Name; }                          \
  };

// Parents first; every kind of exception_kinds.def but zrException appears once
// (a test checks the names against the list).
VANTREL_DEFINE_EXCEPTION(EExternal, Exception)
VANTREL_DEFINE_EXCEPTION(EInterror, EExternal)
VANTREL_DEFINE_EXCEPTION(EMathError, EExternal)
VANTREL_DEFINE_EXCEPTION(EHeapMemoryError, Exception)
VANTREL_DEFINE_EXCEPTION(EArgumentException, Exception)
VANTREL_DEFINE_EXCEPTION(EAccessViolation, EExternal)
VANTREL_DEFINE_EXCEPTION(EDatabaseError, Exception)
VANTREL_DEFINE_EXCEPTION(EAbort, Exception)
VANTREL_DEFINE_EXCEPTION(EAbstractError, Exception)
VANTREL_DEFINE_EXCEPTION(EArgumentOutOfRangeException, EArgumentException)
VANTREL_DEFINE_EXCEPTION(EAssertionFailed, Exception)
VANTREL_DEFINE_EXCEPTION(EBusError, EAccessViolation)
VANTREL_DEFINE_EXCEPTION(EControlC, EExternal)
VANTREL_DEFINE_EXCEPTION(EConvertError, Exception)
VANTREL_DEFINE_EXCEPTION(EDivByZero, EInterror)
VANTREL_DEFINE_EXCEPTION(EExternalException, EExternal)
VANTREL_DEFINE_EXCEPTION(EFormatError, Exception)
VANTREL_DEFINE_EXCEPTION(EInOutError, Exception)
VANTREL_DEFINE_EXCEPTION(EIntfCastError, Exception)
VANTREL_DEFINE_EXCEPTION(EIntOverflow, EInterror)
VANTREL_DEFINE_EXCEPTION(EInvalidCast, Exception)
VANTREL_DEFINE_EXCEPTION(EInvalidContainer, Exception)
VANTREL_DEFINE_EXCEPTION(EInvalidInsert, Exception)
VANTREL_DEFINE_EXCEPTION(EInvalidOp, EMathError)
VANTREL_DEFINE_EXCEPTION(EInvalidPointer, EHeapMemoryError)
VANTREL_DEFINE_EXCEPTION(ENoConstructException, Exception)
VANTREL_DEFINE_EXCEPTION(ENoThreadSupport, Exception)
VANTREL_DEFINE_EXCEPTION(ENotImplemented, Exception)
VANTREL_DEFINE_EXCEPTION(ENoWideStringSupport, Exception)
VANTREL_DEFINE_EXCEPTION(EObjectCheck, Exception)
VANTREL_DEFINE_EXCEPTION(EOSError, Exception)
VANTREL_DEFINE_EXCEPTION(EOutOfMemory, EHeapMemoryError)
VANTREL_DEFINE_EXCEPTION(EOverflow, EMathError)
VANTREL_DEFINE_EXCEPTION(EPackageError, Exception)
VANTREL_DEFINE_EXCEPTION(EPrivilege, EExternal)
VANTREL_DEFINE_EXCEPTION(EPropReadOnly, Exception)
VANTREL_DEFINE_EXCEPTION(EPropWriteOnly, Exception)
VANTREL_DEFINE_EXCEPTION(ERangeError, EInterror)
VANTREL_DEFINE_EXCEPTION(ESafecallException, Exception)
VANTREL_DEFINE_EXCEPTION(EStackOverflow, EExternal)
VANTREL_DEFINE_EXCEPTION(EUnderflow, EMathError)
VANTREL_DEFINE_EXCEPTION(EVariantError, Exception)
VANTREL_DEFINE_EXCEPTION(EZeroDivide, EMathError)
VANTREL_DEFINE_EXCEPTION(EUpdateError, EDatabaseError)

// Exceptions of the object, stream and list classes.  They are outside the
// 45 kinds (ExceptionKindOf gives them 41) and carry their own class names.
#define VANTREL_DEFINE_CLASS_EXCEPTION(Name, Parent)                 \
  class Name : public Parent {                                       \
   public:                                                           \
    explicit Name(std::string message) : Parent(std::move(message)) {} \
    const char* ClassName() const override { return #Name; }          \
  };

VANTREL_DEFINE_CLASS_EXCEPTION(EStreamError, Exception)
VANTREL_DEFINE_CLASS_EXCEPTION(EReadError, EStreamError)
VANTREL_DEFINE_CLASS_EXCEPTION(EWriteError, EStreamError)
VANTREL_DEFINE_CLASS_EXCEPTION(EFOpenError, EStreamError)
VANTREL_DEFINE_CLASS_EXCEPTION(EFCreateError, EStreamError)
VANTREL_DEFINE_CLASS_EXCEPTION(EPipeSeek, EStreamError)
VANTREL_DEFINE_CLASS_EXCEPTION(EComponentError, Exception)
VANTREL_DEFINE_CLASS_EXCEPTION(EListError, Exception)
VANTREL_DEFINE_CLASS_EXCEPTION(EStringListError, EListError)
// A class looked up by a name that no class is registered under.
VANTREL_DEFINE_CLASS_EXCEPTION(EClassNotFound, Exception)

// What a caught std::bad_alloc becomes.
inline EOutOfMemory OutOfMemoryFrom(const std::bad_alloc&) { return EOutOfMemory(); }

}  // namespace vantrel
