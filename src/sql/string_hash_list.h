// A two-level hash list mapping texts to pairs of 32-bit integers: a
// primary bucket array; per primary bucket that more than one text reaches,
// a secondary bucket array; per secondary bucket that more than one text
// reaches, a plain list.  Buckets are numbered from 1; a hash below 1 names
// no bucket.  No level checks for duplicates: a text added twice is stored
// twice, and lookups find the entry added first.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace vantrel::sql {

// The permutation of 0..255 shuffled by MT19937 seeded with 255, and its
// case-blind companion (entry b is the entry of b's lower-case form).
const std::array<uint8_t, 256>& QPHASHTABLE();
const std::array<uint8_t, 256>& QPINSENSITIVEHASHTABLE();
// The number of generator draws the shuffle took.
int QPHashTableDraws();

using TqpStringHash = int32_t (*)(std::string_view);
using TqpStringHashCompare = bool (*)(std::string_view, std::string_view);

int32_t CrcHash(std::string_view s);
int32_t ICrcHash(std::string_view s);
int32_t SmallCrcHash(std::string_view s);
int32_t ISmallCrcHash(std::string_view s);
int32_t TinyHash(std::string_view s);
int32_t ITinyHash(std::string_view s);
// 1..16; 0 for the empty text.
int32_t HashSecondaryOne(std::string_view s);
int32_t HashSecondaryTwo(std::string_view s);
bool HashCompare(std::string_view a, std::string_view b);
bool IHashCompare(std::string_view a, std::string_view b);

class TqpBaseStringHashList;

class TqpHashWord {
 public:
  TqpHashWord(std::string s, int32_t id, int32_t ex_id) : S(std::move(s)), ID(id), ExID(ex_id) {}
  std::string S;
  int32_t ID;
  int32_t ExID;
};

// One slot: empty, a word, or a nested list.
struct TqpHashSlot {
  std::unique_ptr<TqpHashWord> word;
  std::unique_ptr<TqpBaseStringHashList> list;
  bool Empty() const { return !word && !list; }
};

class TqpBaseStringHashList {
 public:
  explicit TqpBaseStringHashList(TqpStringHash hash = nullptr) : FHash(hash) {}
  virtual ~TqpBaseStringHashList() = default;
  TqpBaseStringHashList(const TqpBaseStringHashList&) = delete;
  TqpBaseStringHashList& operator=(const TqpBaseStringHashList&) = delete;

  int32_t Capacity() const { return static_cast<int32_t>(FList.size()); }
  // The slot at INDEX (1..capacity), or nullptr.
  TqpHashSlot* Get(int32_t index);
  // Stores into slot INDEX when 1 <= INDEX <= capacity (the old content is
  // freed); otherwise nothing happens.
  void Put(int32_t index, TqpHashSlot slot);
  // Grows to N slots; never shrinks.
  void SetCapacity(int32_t n);
  // Frees every slot's content; the capacity becomes 0.
  void Clear();

 protected:
  std::vector<TqpHashSlot> FList;
  TqpStringHash FHash;
};

class TqpHashStrings : public TqpBaseStringHashList {
 public:
  void AddString(std::string_view s, int32_t id, int32_t ex_id);
};

class TqpHashItems : public TqpBaseStringHashList {
 public:
  explicit TqpHashItems(TqpStringHash hash) : TqpBaseStringHashList(hash) {}
  void AddString(std::string_view s, int32_t id, int32_t ex_id);
  bool Find(std::string_view s, TqpStringHashCompare compare, int32_t& id, int32_t& ex_id) const;
};

class TqpStringHashList : public TqpBaseStringHashList {
 public:
  TqpStringHashList(TqpStringHash primary, TqpStringHash secondary, TqpStringHashCompare compare)
      : TqpBaseStringHashList(primary), FSecondaryHash(secondary), FCompare(compare) {}
  void AddString(std::string_view s, int32_t id, int32_t ex_id);
  bool Hash(std::string_view s, int32_t& id, int32_t& ex_id) const;
  bool HashEx(std::string_view s, int32_t& id, int32_t& ex_id, int32_t bucket) const;

 private:
  TqpStringHash FSecondaryHash;
  TqpStringHashCompare FCompare;
};

}  // namespace vantrel::sql
