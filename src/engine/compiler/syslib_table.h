// The system library every script sees without a uses clause: 78 types,
// 55 constants and 325 native routines (313 in the server build, which
// leaves out the twelve run-time error and Halt rows), as one list of rows
// in registration order.  Registering the library walks the list and makes
// each row's declaration through the host registration operations: a type
// from its form, a constant of its kind made constant at once, a routine
// from its header (stored unchanged; "function " or "procedure " goes in
// front when it is compiled) and its native.  Most routines and most
// types given as text wait instead until a compile first looks up a name
// they declare (the two indexes below).
#pragma once

#include <array>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "engine/base/types.h"

namespace vantrel {

enum class EZaroSysRowKind : uint8_t { Type, Constant, Routine };

// How a type row makes its type.
enum class EZaroSysTypeForm : uint8_t {
  Label,         // a new label type ("!label")
  ConstPointer,  // a new untyped pointer type whose target is constant
  BaseCopy,      // a copy of the base type Base (copy flag on: no identity of its own)
  IntBySize,     // the integer type of IntSize bytes and IntSigned (copy flag on)
  PointerTo,     // the compiler's pointer type to the base type Base (target not constant)
  Text,          // Decl compiled as a type under the row's name
  Distinct,      // a deep copy of Base with a type identity of its own (copy flag off)
};

// The value kind of a constant row (the AddGlobalVar overload it takes).
enum class EZaroSysConstKind : uint8_t { LongInt, LongWord, Int64, Extended, LongBool, Char, Pointer };

// Which native a routine row has.
enum class EZaroSysNative : uint8_t { None, Proc, Func };

// A row holds no pointer: its texts are places in one block of characters
// and its native a place in the table's list of procedures or functions, so
// the rows are read-only data as the program file holds them (a table of
// pointers would be written over by the loader at every start, page by page).
struct TSysRow {
  EZaroSysRowKind Kind = EZaroSysRowKind::Routine;
  EZaroSysTypeForm Form = EZaroSysTypeForm::Text;
  uint8_t IntSize = 0;
  bool IntSigned = false;
  EZaroSysConstKind ConstKind = EZaroSysConstKind::LongInt;
  bool InterpreterOnly = false;  // left out of the server build
  uint8_t Family = 0;            // a routine's family, 1 to 22 in table order
  EZaroSysNative Native = EZaroSysNative::None;
  EZaroBaseType Base = ltUnknown;
  uint32_t NativeAt = 0;  // the native's place in its list
  uint32_t NameAt = 0;    // the texts' places in the block (kNoText: none)
  uint32_t DeclAt = 0;
  // LongInt, LongWord, Int64, LongBool (-1/0), Char (its code), Pointer (0);
  // for an Extended constant, its place in the table's list of Extended
  // values (FloatValue reads it)
  int64_t IntValue = 0;

  static constexpr uint32_t kNoText = 0xFFFFFFFF;

  // The type or constant name; null for a routine.
  const char* Name() const;
  // The type's declaration text (Text form) or the routine header; or null.
  const char* Decl() const;
  TZaroImportedProc Proc() const;  // a procedure's native, else null
  TZaroImportedFunc Func() const;  // a function's native, else null
  // An Extended constant's value (0 for any other row).
  long double FloatValue() const;
};

// Every row, in registration order, for both builds.
std::span<const TSysRow> SystemLibraryRows();
// Whether a row is registered in a build (the server build leaves out the
// interpreter-only rows).
inline bool SysRowInBuild(const TSysRow& Row, bool ServerBuild) {
  return !(ServerBuild && Row.InterpreterOnly);
}
// The routine rows grouped by name, for registering a routine when a
// compile first looks its name up instead of with the rest of the library.
// A group holds every routine row of one name (compared without case) in
// table order.  Routines whose name a type or constant row also declares
// (an enumeration's members included), or whose header does not begin with
// a plain name, belong to no group: they are registered in order with the
// other rows.
struct TSysRoutineGroup {
  std::string_view Folded;   // the name folded to lower case
  uint32_t Hash = 0;         // ZaroHash(Folded), as declarations hash names
  std::span<const uint16_t> Rows;  // indices into SystemLibraryRows(), in the index's one list
};

// An open-addressed table of N slots (a power of two) over the first Count
// of Hashes: each entry at the first free slot from its hash on, -1 where
// none is.
template <std::size_t N, typename H>
constexpr std::array<int16_t, N> HashSlots(const H& Hashes, std::size_t Count) {
  std::array<int16_t, N> slots{};
  for (int16_t& s : slots) s = -1;
  for (std::size_t k = 0; k < Count; ++k) {
    std::size_t at = Hashes[k] & (N - 1);
    while (slots[at] >= 0) at = (at + 1) & (N - 1);
    slots[at] = static_cast<int16_t>(k);
  }
  return slots;
}

// The entry of such a table with hash Hash for which Is(entry) holds, or -1.
template <typename F>
int32_t FindSlot(std::span<const int16_t> Slots, uint32_t Hash, F&& Is) {
  const auto mask = static_cast<uint32_t>(Slots.size() - 1);
  for (uint32_t i = Hash & mask;; i = (i + 1) & mask) {
    const int32_t e = Slots[i];
    if (e < 0 || Is(static_cast<std::size_t>(e))) return e;
  }
}

// The lists of an index's entries, one array per field, and their names as
// places in one block of folded characters: constant data without a
// pointer in it (only the index object itself holds the lists' addresses).
struct TSysNameLists {
  std::span<const char> Chars;
  std::span<const uint32_t> NameAt, NameLength, Hash;
  std::string_view Folded(std::size_t K) const { return {Chars.data() + NameAt[K], NameLength[K]}; }
};

class TSysRoutineIndex {
 public:
  constexpr TSysRoutineIndex(TSysNameLists ANames, std::span<const uint32_t> ARowAt,
                             std::span<const uint32_t> ARowCount, std::span<const uint16_t> ARowList,
                             std::span<const int16_t> AGroupOfRow, std::span<const int16_t> ASlots)
      : FNames(ANames), FRowAt(ARowAt), FRowCount(ARowCount), FRowList(ARowList), FGroupOfRow(AGroupOfRow),
        FSlots(ASlots) {}
  std::size_t GroupCount() const { return FNames.Hash.size(); }
  TSysRoutineGroup Group(std::size_t G) const {
    return {FNames.Folded(G), FNames.Hash[G], FRowList.subspan(FRowAt[G], FRowCount[G])};
  }
  // The group of row I, or -1 (not a routine, or one registered in order).
  int32_t GroupOfRow(std::size_t I) const { return FGroupOfRow[I]; }
  // The group of the folded name Folded with hash Hash, or -1.
  int32_t Find(std::string_view Folded, uint32_t Hash) const {
    return FindSlot(FSlots, Hash, [&](std::size_t G) { return FNames.Hash[G] == Hash && FNames.Folded(G) == Folded; });
  }

 private:
  TSysNameLists FNames;
  std::span<const uint32_t> FRowAt, FRowCount;
  std::span<const uint16_t> FRowList;
  std::span<const int16_t> FGroupOfRow;
  std::span<const int16_t> FSlots;  // open addressing by hash, a power of two; -1 for empty
};

// The index of the table, built with the program (read-only data).
const TSysRoutineIndex& SysRoutineIndex();

// The type rows given as text that wait for the first look-up of a name
// they declare: the type's own name and, for an enumeration "(a, b, ...)",
// its members.  A row waits only when a search by name is the one way to
// reach what it makes:
// - its text is such an enumeration or holds no parenthesis at all (an
//   enumeration written inside another type would declare members of its
//   own);
// - its text does not begin with "type" (a type of its own takes the next
//   type number, which must not depend on when the row comes in);
// - no other row declares any of its names (their order would matter).
// Every other type row is registered in order with the rest.
struct TSysTypeName {
  std::string_view Folded;  // the name folded to lower case
  uint32_t Hash = 0;        // ZaroHash(Folded)
  uint16_t Type = 0;        // the waiting type that declares it (an index into Rows())
};

class TSysTypeIndex {
 public:
  constexpr TSysTypeIndex(std::span<const uint16_t> ARows, TSysNameLists ANames, std::span<const uint16_t> ATypeOf,
                          std::span<const int8_t> ATypeOfRow, std::span<const int16_t> ASlots)
      : FRows(ARows), FNames(ANames), FTypeOf(ATypeOf), FTypeOfRow(ATypeOfRow), FSlots(ASlots) {}
  // The waiting rows, in table order (indices into SystemLibraryRows()).
  std::span<const uint16_t> Rows() const { return FRows; }
  // Every name they declare: each type's own name, then its members.
  std::size_t NameCount() const { return FNames.Hash.size(); }
  TSysTypeName Name(std::size_t K) const { return {FNames.Folded(K), FNames.Hash[K], FTypeOf[K]}; }
  // The waiting type of row I, or -1 (registered in order).
  int32_t TypeOfRow(std::size_t I) const { return FTypeOfRow[I]; }
  // The waiting type that declares the folded name Folded with hash Hash,
  // or -1.
  int32_t Find(std::string_view Folded, uint32_t Hash) const {
    const int32_t n = FindSlot(
        FSlots, Hash, [&](std::size_t N) { return FNames.Hash[N] == Hash && FNames.Folded(N) == Folded; });
    return n < 0 ? -1 : FTypeOf[static_cast<std::size_t>(n)];
  }

 private:
  std::span<const uint16_t> FRows;
  TSysNameLists FNames;
  std::span<const uint16_t> FTypeOf;  // the waiting type of each name
  std::span<const int8_t> FTypeOfRow;
  std::span<const int16_t> FSlots;  // indices into the names by hash, as in the routine index
};

// The index of the waiting types, built with the program (read-only data).
const TSysTypeIndex& SysTypeIndex();

// The number of routine families and each one's name.
inline constexpr int kZaroSysFamilyCount = 22;
const char* SysFamilyName(int Family);

}  // namespace vantrel
