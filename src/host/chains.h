// The chains unit: the script objects Chain (values handed from one script
// to the script it chains to, and the chain request itself) and Exception
// (the facts of the last exception raised while script code ran).
//
// The value types Chain.Store, Chain.Retrieve and the Chain.Read functions
// cover are one list, expanded everywhere: the declaration texts, the
// natives behind them and the registration.  Both objects are host objects
// whose storage is the host's own variable holding the running compiler, so
// every method reads the compiler as *(TZaroCompiler**)Params[0].
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "engine/compiler/chain_store.h"
#include "units/unit_decl.h"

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

// Everything REGISTER_CHAINING declares, in order.
// Class, Type, Procedure and Function rows.
TUnitRows ChainDeclarations();

// "(EAbort=0,EAbstractError,...,EUpdateError)": the 45 exception kinds.
std::string ExceptionTypeText();

// Copies the value stored under Name into Dest (Size bytes): the stored
// bytes, at most Size of them, and zeros for the rest.  A name that is not
// stored reads as all zeros.  Names are cut to 50 characters as the store
// cuts them.
void ChainReadValue(const TChainStore& Store, std::string_view Name, void* Dest, std::size_t Size);

class TZaroCompiler;

// REGISTER_CHAINING: declares the unit on C (ChainDeclarations, in order).
// The unit loader runs it for the unit "chains".
void REGISTER_CHAINING(TZaroCompiler& C);

// The type and variable names of the two host objects.
inline constexpr std::string_view kChainTypeName = "TChain";
inline constexpr std::string_view kChainVarName = "Chain";
inline constexpr std::string_view kExceptionTypeName = "TException";
inline constexpr std::string_view kExceptionVarName = "Exception";

// Adds the host-object records of Chain and Exception to C, both over
// CompilerVar: the host's variable that holds C while it compiles and runs
// (it must stay at its address for as long as C lives).
void AddChainHostObjects(TZaroCompiler& C, TZaroCompiler** CompilerVar);

}  // namespace vantrel
