// The chains unit's data: the value types Chain.Store, Chain.Retrieve and
// the Chain.Read functions cover (one list, expanded everywhere), the
// declaration texts of the unit in registration order, the ExceptionType
// enumeration text, and the typed read of a stored value.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "engine/compiler/chain_store.h"

namespace vantrel {

// X(script type, C++ type, size in bytes, Read function) for the fixed-size
// values, in declaration order; String follows them as the last type.
// Extended is the 10 bytes of the x87 format; Currency an 8-byte scaled
// integer.
#define VANTREL_CHAIN_VALUE_TYPES(X)             \
  X(Boolean, uint8_t, 1, ReadBoolean)            \
  X(ByteBool, uint8_t, 1, ReadByteBool)          \
  X(WordBool, uint16_t, 2, ReadWordBool)         \
  X(LongBool, uint32_t, 4, ReadLongBool)         \
  X(Char, char, 1, ReadChar)                     \
  X(Int8, int8_t, 1, ReadShortInt)               \
  X(Int16, int16_t, 2, ReadSmallInt)             \
  X(Int32, int32_t, 4, ReadLongint)              \
  X(Int64, int64_t, 8, ReadLargeInt)             \
  X(UInt8, uint8_t, 1, ReadByte)                 \
  X(UInt16, uint16_t, 2, ReadWord)               \
  X(UInt32, uint32_t, 4, ReadLongWord)           \
  X(UInt64, uint64_t, 8, ReadLargeWord)          \
  X(Single, float, 4, ReadSingle)                \
  X(Double, double, 8, ReadDouble)               \
  X(Extended, long double, 10, ReadExtended)     \
  X(Currency, int64_t, 8, ReadCurrency)

// A type of the list; Size 0 for String (its length).
struct TChainValueType {
  std::string_view TypeName;
  std::size_t Size;
  std::string_view ReadName;
};
// The 18 types in declaration order, String last.
std::span<const TChainValueType> ChainValueTypes();

// One declaration of the unit.
struct TChainDeclaration {
  enum Kind { Class, Procedure, Function, Type } DeclKind;
  std::string Text;    // the header (without "procedure"/"function"), the type text or the parent
  std::string Name;    // the class or type name (Class and Type only)
};
// Everything REGISTER_CHAINING declares, in order.
std::vector<TChainDeclaration> ChainDeclarations();

// "(EAbort=0,EAbstractError,...,EUpdateError)": the 45 exception kinds.
std::string ExceptionTypeText();

// Copies the value stored under Name into Dest (Size bytes): the stored
// bytes, at most Size of them, and zeros for the rest.  A name that is not
// stored reads as all zeros.  Names are cut to 50 characters as the store
// cuts them.
void ChainReadValue(const TZaroChainStore& Store, std::string_view Name, void* Dest, std::size_t Size);

}  // namespace vantrel
