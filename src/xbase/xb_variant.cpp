/*
 * Keeps one value of a varying type as raw bytes in a heap buffer the object owns, and converts,
 * edits and compares it. Storing goes through SetValue or Append, which have CheckBuffer make room
 * and set the length before they copy the bytes and set the type. Reading switches on that type
 * and converts where it can. SizeOfBuf is the capacity and SizeOfVar the part in use, so trimming
 * and shorter values leave the block as it is. Compare settles on one type for both sides before
 * it looks at the bytes.
 */
#include "xbase/xb_variant.h"

#include <cmath>
#include <cstdlib>
#include <cstring>

#include "rtl/convert.h"
#include "rtl/fpcheck.h"
#include "xbase/dbf_date.h"
#include "xbase/xb_errors.h"
#include "xbase/xb_globals.h"

namespace vantrel {

namespace {

// The first N bytes of a value, zero-extended when it holds fewer.
template <class T>
T ReadPrefix(const uint8_t* mem, int32_t size) {
  // Going through a zeroed local array allows short and unaligned values; the bytes are taken in
  // the machine's own order, as PutFloat and PutDate store them.
  uint8_t tmp[sizeof(T)] = {};
  if (mem && size > 0) std::memcpy(tmp, mem, static_cast<size_t>(size) < sizeof(T) ? static_cast<size_t>(size) : sizeof(T));
  T v;
  std::memcpy(&v, tmp, sizeof(T));
  return v;
}

// Takes 64 bits so that the difference of two int32_t lengths cannot overflow.
inline int32_t Sign(int64_t d) { return d < 0 ? -1 : (d > 0 ? 1 : 0); }

}  // namespace

TxbVariant::TxbVariant(uint16_t Size) {
  if (Size != 0) {
    // This reserves capacity only and sets neither length nor type. The block comes from the
    // malloc family because the destructor and CheckBuffer release it with free.
    Memory = static_cast<uint8_t*>(std::calloc(Size, 1));
    if (!Memory) throw std::bad_alloc();
    SizeOfBuf = Size;
  }
}

TxbVariant::~TxbVariant() { std::free(Memory); }

void TxbVariant::Clear() {
  std::free(Memory);
  Memory = nullptr;
  SizeOfBuf = 0;
  SizeOfVar = 0;
  TypeOfVar = xbvtUnknown;
}

bool TxbVariant::Assign(const TxbVariant* Source) {
  // Must come before Clear, which would destroy the value about to be copied.
  if (Source == this) return true;
  Clear();
  // A null Source leaves this value cleared.
  if (!Source) return false;
  if (Source->SizeOfBuf > 0 && Source->Memory) {
    // The full capacity is copied, not just SizeOfVar. If the allocation fails, the old value is
    // already gone and the object stays cleared.
    Memory = static_cast<uint8_t*>(std::malloc(static_cast<size_t>(Source->SizeOfBuf)));
    if (!Memory) throw std::bad_alloc();
    std::memcpy(Memory, Source->Memory, static_cast<size_t>(Source->SizeOfBuf));
    SizeOfBuf = Source->SizeOfBuf;
  }
  SizeOfVar = Source->SizeOfVar;
  TypeOfVar = Source->TypeOfVar;
  return true;
}

void TxbVariant::CheckBuffer(int32_t Len) {
  if (Len < 0) Len = 0;
  if (SizeOfBuf < Len) {
    // The new block is obtained before the old one is freed, so a failed allocation leaves the old
    // value intact.
    uint8_t* fresh = static_cast<uint8_t*>(std::calloc(static_cast<size_t>(Len), 1));
    if (!fresh) throw std::bad_alloc();
    if (Memory && SizeOfBuf > 0) std::memcpy(fresh, Memory, static_cast<size_t>(SizeOfBuf));
    std::free(Memory);
    Memory = fresh;
    SizeOfBuf = Len;
  }
  // The block never shrinks here. When it was already large enough, bytes past the old length are
  // leftovers and not zeros, so Append and the padding methods fill the added part themselves.
  SizeOfVar = Len;
}

void TxbVariant::SetValue(const void* Buffer, int32_t Length, TxbVariantType Type) {
  CheckBuffer(Length);
  // memmove allows Buffer to lie inside Memory, but only while Length fits SizeOfBuf; otherwise
  // CheckBuffer has already freed that block.
  if (Length > 0 && Buffer) std::memmove(Memory, Buffer, static_cast<size_t>(Length));
  TypeOfVar = Type;
}

void TxbVariant::Append(const void* Buffer, int32_t Length, TxbVariantType Type) {
  // Must be read first, because CheckBuffer overwrites SizeOfVar with the new length.
  const int32_t old = SizeOfVar;
  CheckBuffer(old + Length);
  std::memmove(Memory + old, Buffer, static_cast<size_t>(Length));
  TypeOfVar = Type;
}

void TxbVariant::PutString(const std::string& S) { SetValue(S.data(), static_cast<int32_t>(S.size()), xbvtText); }
void TxbVariant::PutPChar(const char* P) {
  // A null P stores an empty text.
  SetValue(P, P ? static_cast<int32_t>(std::strlen(P)) : 0, xbvtText);
}
void TxbVariant::PutBinary(const void* Buffer, int32_t Length) { SetValue(Buffer, Length, xbvtBinary); }
void TxbVariant::PutFloat(double X) { SetValue(&X, 8, xbvtFloat); }
void TxbVariant::PutDate(int32_t Jul) { SetValue(&Jul, 4, xbvtDate); }
void TxbVariant::PutBoolean(bool B) {
  const uint8_t b = B ? 1 : 0;
  SetValue(&b, 1, xbvtBoolean);
}

void TxbVariant::AppendBinary(const void* Buffer, int32_t Length) {
  // Returns before the type is touched, so an empty append changes nothing; otherwise a value of
  // another type becomes xbvtBinary.
  if (!Buffer || Length <= 0) return;
  Append(Buffer, Length, xbvtBinary);
}

void TxbVariant::AppendString(const std::string& S) {
  if (S.empty()) return;
  // Text may follow text or binary, and the result is text. The other types, xbvtUnknown included,
  // raise the error.
  if (TypeOfVar != xbvtText && TypeOfVar != xbvtBinary) XbRaise(XBERRVARIANTAPPEND);
  Append(S.data(), static_cast<int32_t>(S.size()), xbvtText);
}

void TxbVariant::AppendPChar(const char* P) {
  if (!P || !*P) return;
  AppendString(P);
}

std::string TxbVariant::GetString() const {
  if (!HasData()) return "";
  switch (TypeOfVar) {
    case xbvtText:
    case xbvtBinary: return std::string(reinterpret_cast<const char*>(Memory), static_cast<size_t>(SizeOfVar));
    case xbvtFloat: return FloatToStr(GetFloat());
    case xbvtDate: return DBFDATE.DTOC(GetDate());
    case xbvtBoolean: return std::string(1, GetBoolean() ? LOGICALTRUE[0] : LOGICALFALSE[0]);
    case xbvtUnknown: break;
  }
  return "";
}

char* TxbVariant::GetPChar(char* Buffer, size_t Capacity) const {
  if (!Buffer || Capacity == 0) return Buffer;
  const std::string s = GetString();
  // Longer text is cut to leave one byte for the terminator.
  const size_t n = s.size() < Capacity - 1 ? s.size() : Capacity - 1;
  std::memcpy(Buffer, s.data(), n);
  Buffer[n] = 0;
  return Buffer;
}

double TxbVariant::GetFloat() const {
  if (!HasData()) return 0;
  switch (TypeOfVar) {
    case xbvtText: return CheckedToDouble(StrToFloat(GetString()));
    case xbvtFloat:
    // Binary data is taken as the raw bytes of a double, not parsed as digits.
    case xbvtBinary: return ReadPrefix<double>(Memory, SizeOfVar);
    case xbvtDate: return ReadPrefix<int32_t>(Memory, SizeOfVar);
    case xbvtBoolean: return Memory[0] != 0 ? 1 : 0;
    case xbvtUnknown: break;
  }
  return 0;
}

int32_t TxbVariant::GetDate() const {
  if (!HasData()) return 0;
  switch (TypeOfVar) {
    case xbvtText: return DBFDATE.CTOD(GetString());
    case xbvtFloat: {
      const double v = std::trunc(ReadPrefix<double>(Memory, SizeOfVar));
      // The range test comes before the cast, which is undefined for a double that int32_t cannot
      // hold. Written in this negated form it also turns NaN away.
      if (!(v >= 1 && v <= 2147483647.0)) return 0;
      // The day number goes through date text and back, and a result below 1 becomes 0, the empty
      // date.
      const int32_t j = DBFDATE.CTOD(DBFDATE.DTOS(static_cast<int32_t>(v)));
      return j < 1 ? 0 : j;
    }
    case xbvtDate:
    case xbvtBinary: return ReadPrefix<int32_t>(Memory, SizeOfVar);
    case xbvtBoolean:
    case xbvtUnknown: break;
  }
  return 0;
}

bool TxbVariant::GetBoolean() const {
  if (!HasData()) return false;
  switch (TypeOfVar) {
    // Only the first byte counts: "yes" is true, "1" is false.
    case xbvtText: return LOGICALTRUE.find(static_cast<char>(Memory[0])) != std::string_view::npos;
    case xbvtFloat: {
      const double v = ReadPrefix<double>(Memory, SizeOfVar);
      // The fraction is dropped first, so 0.5 is false and -1.5 true. NaN needs its own test
      // because it compares unequal to 0.
      return std::trunc(v) != 0 && !std::isnan(v);
    }
    case xbvtBoolean:
    case xbvtBinary: return Memory[0] != 0;
    case xbvtDate:
    case xbvtUnknown: break;
  }
  return false;
}

void* TxbVariant::GetBinary(void* Buffer, int32_t Length) const {
  if (!HasData()) return nullptr;
  // A shorter value leaves the rest of Buffer as it was.
  const int32_t n = Length < SizeOfVar ? Length : SizeOfVar;
  if (Buffer && n > 0) std::memcpy(Buffer, Memory, static_cast<size_t>(n));
  return Buffer;
}

std::string TxbVariant::GetHex() const {
  if (!HasData()) return "";
  static const char kHex[] = "0123456789ABCDEF";
  std::string out;
  // Three characters per byte, the last blank included: bytes 10 and 255 give "0A FF ".
  out.reserve(static_cast<size_t>(SizeOfVar) * 3);
  for (int32_t i = 0; i < SizeOfVar; ++i) {
    out += kHex[Memory[i] >> 4];
    out += kHex[Memory[i] & 15];
    out += ' ';
  }
  return out;
}

void TxbVariant::UpperCase(const uint8_t*) {
  // The value is converted to text first and stored back as text, so a float or date changes its
  // type too. The table argument is ignored and only ASCII letters change.
  std::string s = GetString();
  for (char& c : s)
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 32);
  PutString(s);
}

void TxbVariant::LowerCase(const uint8_t*) {
  std::string s = GetString();
  for (char& c : s)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c + 32);
  PutString(s);
}

void TxbVariant::PadL(int32_t Len) {
  if (TypeOfVar != xbvtText || Len <= SizeOfVar) return;
  const int32_t old = SizeOfVar;
  CheckBuffer(Len);
  // The text must move before the blanks are written over its old place, and the ranges may
  // overlap. For "AB" padded to 5 it moves to offset 3 and blanks fill 0..2.
  std::memmove(Memory + (Len - old), Memory, static_cast<size_t>(old));
  std::memset(Memory, ' ', static_cast<size_t>(Len - old));
}

void TxbVariant::PadR(int32_t Len) {
  if (TypeOfVar != xbvtText || Len <= SizeOfVar) return;
  const int32_t old = SizeOfVar;
  CheckBuffer(Len);
  std::memset(Memory + old, ' ', static_cast<size_t>(Len - old));
}

void TxbVariant::TrimL() {
  if (TypeOfVar != xbvtText || !Memory) return;
  int32_t k = 0;
  while (k < SizeOfVar && Memory[k] == ' ') ++k;
  if (k == 0) return;
  // Text of blanks only ends with length 0 and keeps its type and its block.
  std::memmove(Memory, Memory + k, static_cast<size_t>(SizeOfVar - k));
  SizeOfVar -= k;
}

void TxbVariant::TrimR() {
  if (TypeOfVar != xbvtText || !Memory) return;
  while (SizeOfVar > 0 && Memory[SizeOfVar - 1] == ' ') --SizeOfVar;
}

int32_t TxbVariant::Compare(const TxbVariant* Target, int32_t& EndPos, int32_t IfPartial,
                            const uint8_t* CollateTable) const {
  // An unknown left side is decided here, before the type check: it is below a Target with data
  // and equal to one without.
  if (TypeOfVar == xbvtUnknown) {
    EndPos = 0;
    return (Target && Target->HasData()) ? -1 : 0;
  }
  if (!Target) {
    EndPos = 0;
    return 1;
  }
  TxbVariantType type;
  // A binary side takes on the type of the other. Any other mix raises the error, as does an
  // unknown Target here, even against binary.
  if (TypeOfVar == Target->TypeOfVar) type = TypeOfVar;
  else if (TypeOfVar == xbvtBinary && Target->TypeOfVar != xbvtUnknown) type = Target->TypeOfVar;
  else if (Target->TypeOfVar == xbvtBinary) type = TypeOfVar;
  else XbRaise(XBERRVARIANTTYPES);

  EndPos = 0;
  const bool leftData = HasData(), rightData = Target->HasData();
  // A side without data sorts below one with data, and EndPos stays 0.
  if (!leftData || !rightData) {
    if (leftData == rightData) return 0;
    return leftData ? 1 : -1;
  }
  const uint8_t* l = Memory;
  const uint8_t* r = Target->Memory;
  const int32_t ln = SizeOfVar, rn = Target->SizeOfVar;
  switch (type) {
    case xbvtText: {
      int64_t d = 0;
      int32_t i = 0;
      for (; i < ln; ++i) {
        uint8_t a = l[i];
        // The right text counts as padded with blanks, so "AB  " equals "AB" when both go through
        // the same table.
        uint8_t b = i < rn ? r[i] : 0x20;
        if (CollateTable) {
          a = CollateTable[a];
          b = CollateTable[b];
        }
        d = static_cast<int64_t>(a) - b;
        EndPos = i + 1;
        if (d != 0) break;
      }
      if (d == 0) {
        EndPos = ln + 1;
        // All left bytes matched. A longer left side has matched the padding and is equal; a
        // negative d means the right text goes on.
        d = static_cast<int64_t>(ln) - rn;
        if (d > 0) d = 0;
      }
      // EndPos is past ln only when the left text ran out, which tells this case from a mismatch
      // on its last byte. "AB" against "ABC" has EndPos 3 and returns the sign of IfPartial.
      if (d < 0 && EndPos > ln) d = IfPartial;
      return Sign(d);
    }
    case xbvtFloat: {
      // NaN on either side fails both tests and so counts as equal. EndPos stays 0 for floats,
      // dates and booleans.
      const double a = ReadPrefix<double>(l, ln), b = ReadPrefix<double>(r, rn);
      if (a < b) return -1;
      if (a > b) return 1;
      return 0;
    }
    case xbvtDate: {
      const int32_t a = ReadPrefix<int32_t>(l, ln), b = ReadPrefix<int32_t>(r, rn);
      return a < b ? -1 : (a > b ? 1 : 0);
    }
    case xbvtBoolean:
      if (l[0] == r[0]) return 0;
      return l[0] != 0 ? 1 : -1;
    case xbvtBinary: {
      // Bytes compare unsigned, with no padding, collation or IfPartial; when the shared part
      // matches, the shorter value is lower, so {1, 2} against {1, 2, 0} gives -1 with EndPos 3.
      const int32_t n = ln < rn ? ln : rn;
      for (int32_t i = 0; i < n; ++i) {
        EndPos = i + 1;
        if (l[i] != r[i]) return l[i] < r[i] ? -1 : 1;
      }
      EndPos = n + 1;
      return Sign(static_cast<int64_t>(ln) - rn);
    }
    case xbvtUnknown: break;
  }
  return 0;
}

int32_t TxbVariant::CompareBin(const TxbVariant* Target, int32_t& EndPos, int32_t IfPartial,
                               const uint8_t* CollateTable) {
  const TxbVariantType saved = TypeOfVar;
  // Marked as binary, a float is compared byte by byte with a binary Target. A float Target still
  // makes Compare choose xbvtFloat. The type is changed in the object itself, so nothing else may
  // use it during the call.
  if (TypeOfVar == xbvtFloat) TypeOfVar = xbvtBinary;
  try {
    const int32_t r = Compare(Target, EndPos, IfPartial, CollateTable);
    TypeOfVar = saved;
    return r;
  } catch (...) {
    // Compare can raise on an unknown Target, and the value must not stay marked as binary then.
    TypeOfVar = saved;
    throw;
  }
}

}  // namespace vantrel
