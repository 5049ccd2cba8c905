// TxbVariant: one typed value in an owned byte buffer (index keys,
// expression results, field values), and TxbCollection, a pointer list that
// owns its items.
//
// The value's members are public: the index layer writes keys straight into
// Memory within SizeOfBuf and sets SizeOfVar and TypeOfVar itself.  (Other
// code calls them VarBuf, SizeBuf, SizeVar and TypeVar.)
#pragma once

#include <cstddef>
#include <cstdint>
#include <stdexcept>
#include <string>
#include <vector>

namespace vantrel {

enum TxbVariantType : uint8_t {
  xbvtUnknown = 0,
  xbvtText = 1,
  xbvtFloat = 2,
  xbvtDate = 3,
  xbvtBoolean = 4,
  xbvtBinary = 5
};
static_assert(sizeof(TxbVariantType) == 1);
static_assert(sizeof(double) == 8 && sizeof(int32_t) == 4 && sizeof(uint8_t) == 1,
              "float, date and boolean values are 8, 4 and 1 bytes");

class TxbVariant {
 public:
  uint8_t* Memory = nullptr;
  int32_t SizeOfBuf = 0;
  int32_t SizeOfVar = 0;
  TxbVariantType TypeOfVar = xbvtUnknown;

  explicit TxbVariant(uint16_t Size = 0);
  virtual ~TxbVariant();
  TxbVariant(const TxbVariant&) = delete;
  TxbVariant& operator=(const TxbVariant&) = delete;

  bool HasData() const { return Memory != nullptr && SizeOfVar != 0; }

  void Clear();
  bool Assign(const TxbVariant* Source);
  void CheckBuffer(int32_t Len);

  void PutString(const std::string& S);
  void PutPChar(const char* P);
  void PutBinary(const void* Buffer, int32_t Length);
  void PutFloat(double X);
  void PutDate(int32_t Jul);
  void PutBoolean(bool B);
  void AppendBinary(const void* Buffer, int32_t Length);
  void AppendString(const std::string& S);
  void AppendPChar(const char* P);

  std::string GetString() const;
  // Writes GetString zero-terminated into Buffer (Capacity bytes; the text
  // is cut to Capacity - 1).
  char* GetPChar(char* Buffer, size_t Capacity) const;
  double GetFloat() const;
  int32_t GetDate() const;
  bool GetBoolean() const;
  void* GetBinary(void* Buffer, int32_t Length) const;
  std::string GetHex() const;

  // ASCII case mapping of the value's text; the type becomes text.  The
  // table argument is not used.
  void UpperCase(const uint8_t* UpperTable = nullptr);
  void LowerCase(const uint8_t* LowerTable = nullptr);
  void PadL(int32_t Len);
  void PadR(int32_t Len);
  void TrimL();
  void TrimR();

  // -1, 0 or 1; EndPos is the 1-based position of the first differing byte
  // (one past the compared bytes when all matched).  Text shorter than a
  // target that matches it over its whole length gives IfPartial.
  int32_t Compare(const TxbVariant* Target, int32_t& EndPos, int32_t IfPartial,
                  const uint8_t* CollateTable = nullptr) const;
  // Compare with a float value taken as its stored bytes.
  int32_t CompareBin(const TxbVariant* Target, int32_t& EndPos, int32_t IfPartial,
                     const uint8_t* CollateTable = nullptr);

 private:
  void SetValue(const void* Buffer, int32_t Length, TxbVariantType Type);
  void Append(const void* Buffer, int32_t Length, TxbVariantType Type);
};

// A list that owns its items: FreeItem frees one (subclasses may keep them).
template <class T>
class TxbCollection {
 public:
  TxbCollection() = default;
  virtual ~TxbCollection() { FreeAllItems(); }
  TxbCollection(const TxbCollection&) = delete;
  TxbCollection& operator=(const TxbCollection&) = delete;

  virtual void FreeItem(T* Item) { delete Item; }
  void Add(T* Item) { items_.push_back(Item); }
  // Inserts Item before position i (clipped to 0..Count).
  void Insert(int32_t i, T* Item) {
    if (i < 0 || i > Count()) i = Count();
    items_.insert(items_.begin() + i, Item);
  }
  int32_t Count() const { return static_cast<int32_t>(items_.size()); }
  T* Items(int32_t i) const { return items_.at(static_cast<size_t>(i)); }
  int32_t IndexOf(const T* Item) const {
    for (size_t i = 0; i < items_.size(); ++i)
      if (items_[i] == Item) return static_cast<int32_t>(i);
    return -1;
  }
  // Removes Item and frees it; std::out_of_range when it is not listed.
  void FreeOne(T* Item) {
    const int32_t i = IndexOf(Item);
    if (i < 0) throw std::out_of_range("List index out of bounds (-1)");
    items_.erase(items_.begin() + i);
    FreeItem(Item);
  }
  void Remove(T* Item) {
    const int32_t i = IndexOf(Item);
    if (i >= 0) items_.erase(items_.begin() + i);
  }
  void FreeAll() { FreeAllItems(); }

 protected:
  std::vector<T*> items_;

 private:
  // Not virtual-dispatching from the destructor: a subclass that keeps its
  // items clears the list itself before it goes.
  void FreeAllItems() {
    for (T* item : items_) FreeItem(item);
    items_.clear();
  }
};

}  // namespace vantrel
