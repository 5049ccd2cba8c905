/*
 * Hashes texts through two shuffled byte tables and keeps words with their number pairs in nested
 * bucket lists. AddString of TqpStringHashList picks a slot by the primary hash; a second word
 * there turns the slot into a TqpHashItems under the secondary hash, and a collision inside that
 * into a TqpHashStrings, which is scanned in order. Lookups walk the same path. Texts that the
 * compare function calls equal must therefore get equal hashes at both levels, or a lookup stops
 * at the wrong slot.
 */
#include "sql/string_hash_list.h"

#include <random>

namespace vantrel::sql {

namespace {

// Holds both tables and the draw count; everything is filled in by the constructor and read
// through const references afterwards.
struct HashTables {
  std::array<uint8_t, 256> sensitive{};
  std::array<uint8_t, 256> insensitive{};
  int draws = 0;
  HashTables() {
    for (int i = 0; i < 256; ++i) sensitive[i] = static_cast<uint8_t>(i);
    // A generator of our own: the process generator is left alone.
    std::mt19937 gen(255);
    // Neither i nor j is ever 0 at the swap, so entry 0 keeps the value 0 while the other 255
    // entries change places among themselves.
    for (int i = 1; i <= 255; ++i) {
      uint32_t j;
      do {
        uint64_t u = gen();
        ++draws;
        // Scales a 32-bit draw to 0..254: a draw of 2147483648 gives 127. A 0 is drawn again, and
        // the rejected draw still counts in draws.
        j = static_cast<uint32_t>((u * 255u) >> 32);
      } while (j == 0);
      std::swap(sensitive[i], sensitive[j]);
    }
    // Must run after the shuffle, since it copies finished entries: 'A' (65) takes the entry of
    // 'a' (97). Only A to Z are folded; bytes above 127 keep their own entry.
    for (int b = 0; b < 256; ++b) {
      int lower = (b >= 'A' && b <= 'Z') ? b + 32 : b;
      insensitive[b] = sensitive[lower];
    }
  }
};

const HashTables& Tables() {
  static const HashTables tables;
  return tables;
}

// Limit caps how many leading bytes count, and Shift sets the range: 12 keeps r below 65536, 7
// keeps it below 2048. Each byte enters as two 4-bit halves, low half first.
template <int Shift, std::size_t Limit>
int32_t Mix(std::string_view s, const std::array<uint8_t, 256>& t) {
  uint32_t r = 0;
  std::size_t n = s.size() < Limit ? s.size() : Limit;
  for (std::size_t i = 0; i < n; ++i) {
    uint32_t b = t[static_cast<uint8_t>(s[i])];
    r = (r >> 4) ^ (((b ^ r) & 15u) << Shift);
    r = (r >> 4) ^ (((r ^ (b >> 4)) & 15u) << Shift);
  }
  // A hash of 0 names no bucket, so it is replaced by 1..8 taken from the length; the empty text
  // gets 1.
  if (r == 0) r = static_cast<uint32_t>(s.size() % 8) + 1;
  return static_cast<int32_t>(r);
}

// Starts from the length and adds at most two bytes, each step landing in 1..128. With length 2
// and table values 10 and 200 it goes 2, 13, 86. The empty text gives 0, which no list stores.
int32_t Tiny(std::string_view s, const std::array<uint8_t, 256>& t) {
  int32_t r = static_cast<int32_t>(s.size());
  for (std::size_t i = 0; i < s.size() && i < 2; ++i) r = (r + t[static_cast<uint8_t>(s[i])]) % 128 + 1;
  return r;
}

}  // namespace

const std::array<uint8_t, 256>& QPHASHTABLE() { return Tables().sensitive; }
const std::array<uint8_t, 256>& QPINSENSITIVEHASHTABLE() { return Tables().insensitive; }
int QPHashTableDraws() { return Tables().draws; }

int32_t CrcHash(std::string_view s) { return Mix<12, SIZE_MAX>(s, QPHASHTABLE()); }
int32_t ICrcHash(std::string_view s) { return Mix<12, SIZE_MAX>(s, QPINSENSITIVEHASHTABLE()); }
int32_t SmallCrcHash(std::string_view s) { return Mix<7, 3>(s, QPHASHTABLE()); }
int32_t ISmallCrcHash(std::string_view s) { return Mix<7, 3>(s, QPINSENSITIVEHASHTABLE()); }
int32_t TinyHash(std::string_view s) { return Tiny(s, QPHASHTABLE()); }
int32_t ITinyHash(std::string_view s) { return Tiny(s, QPINSENSITIVEHASHTABLE()); }

// Uses only the length, the last byte and the first byte, so texts that agree in these share a
// slot. A one-byte text mixes its byte in twice.
int32_t HashSecondaryOne(std::string_view s) {
  if (s.empty()) return 0;
  const auto& t = QPINSENSITIVEHASHTABLE();
  int32_t r = static_cast<int32_t>(s.size() % 0x7fffffff);
  r = (r + t[static_cast<uint8_t>(s.back())]) % 16 + 1;
  r = (r + t[static_cast<uint8_t>(s.front())]) % 16 + 1;
  return r;
}

// Mixes every byte from the end to the front, giving 1..32, or 0 for the empty text. The modulo on
// the length keeps the start value from going negative.
int32_t HashSecondaryTwo(std::string_view s) {
  const auto& t = QPINSENSITIVEHASHTABLE();
  int32_t r = static_cast<int32_t>(s.size() % 0x7fffffff);
  for (std::size_t i = s.size(); i-- > 0;) r = (r + t[static_cast<uint8_t>(s[i])]) % 32 + 1;
  return r;
}

bool HashCompare(std::string_view a, std::string_view b) { return a == b; }

// Equal table entries mean equal letters apart from case, because the case-sensitive table is a
// permutation and gives no two bytes the same value.
bool IHashCompare(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  const auto& t = QPINSENSITIVEHASHTABLE();
  for (std::size_t i = 0; i < a.size(); ++i)
    if (t[static_cast<uint8_t>(a[i])] != t[static_cast<uint8_t>(b[i])]) return false;
  return true;
}

// ---- Lists ------------------------------------------------------------------------

TqpHashSlot* TqpBaseStringHashList::Get(int32_t index) {
  if (index < 1 || index > Capacity()) return nullptr;
  return &FList[static_cast<std::size_t>(index) - 1];
}

void TqpBaseStringHashList::Put(int32_t index, TqpHashSlot slot) {
  if (index < 1 || index > Capacity()) return;
  FList[static_cast<std::size_t>(index) - 1] = std::move(slot);
}

void TqpBaseStringHashList::SetCapacity(int32_t n) {
  if (n > Capacity()) FList.resize(static_cast<std::size_t>(n));
}

void TqpBaseStringHashList::Clear() {
  FList.clear();
  FList.shrink_to_fit();
}

namespace {

// Adds a word at slot h of `table`: alone in an empty slot, else to the
// slot's nested list, which `make_nested` starts (with the slot's word
// first) when the slot held a single word.  A slot below 1 takes nothing.
template <class MakeNested>
void AddToSlot(TqpBaseStringHashList& table, int32_t h, std::string_view s, int32_t id, int32_t ex_id,
               MakeNested make_nested) {
  using Nested = typename decltype(make_nested())::element_type;
  // Growth comes before Get because resizing may move the slots and leave an earlier pointer
  // dangling. The table grows just to h, so its capacity is the highest hash stored so far.
  if (h > table.Capacity()) table.SetCapacity(h);
  TqpHashSlot* slot = table.Get(h);
  if (!slot) return;
  if (slot->Empty()) {
    slot->word = std::make_unique<TqpHashWord>(std::string(s), id, ex_id);
  } else if (slot->list) {
    // AddString is not virtual, so this cast decides which one runs; every nested list in the
    // table must be of the type make_nested returns.
    static_cast<Nested*>(slot->list.get())->AddString(s, id, ex_id);
  } else {
    // The older word goes in first so that lookups meet it first. A slot then holds a list and no
    // word, as the lookups test the word before the list.
    auto nested = make_nested();
    nested->AddString(slot->word->S, slot->word->ID, slot->word->ExID);
    nested->AddString(s, id, ex_id);
    slot->word.reset();
    slot->list = std::move(nested);
  }
}

// True, with the word's numbers in id and ex_id, when the word is s.
bool TakeIfSame(const TqpHashWord& word, std::string_view s, TqpStringHashCompare compare, int32_t& id,
                int32_t& ex_id) {
  if (!compare(word.S, s)) return false;
  id = word.ID;
  ex_id = word.ExID;
  return true;
}

}  // namespace

void TqpHashStrings::AddString(std::string_view s, int32_t id, int32_t ex_id) {
  TqpHashSlot slot;
  slot.word = std::make_unique<TqpHashWord>(std::string(s), id, ex_id);
  FList.push_back(std::move(slot));
}

void TqpHashItems::AddString(std::string_view s, int32_t id, int32_t ex_id) {
  AddToSlot(*this, FHash ? FHash(s) : 0, s, id, ex_id, [] { return std::make_unique<TqpHashStrings>(); });
}

bool TqpHashItems::Find(std::string_view s, TqpStringHashCompare compare, int32_t& id, int32_t& ex_id) const {
  int32_t h = FHash ? FHash(s) : 0;
  if (h < 1 || h > Capacity()) return false;
  const TqpHashSlot& slot = FList[static_cast<std::size_t>(h) - 1];
  if (slot.word) return TakeIfSame(*slot.word, s, compare, id, ex_id);
  if (slot.list) {
    const auto& strings = static_cast<const TqpHashStrings&>(*slot.list);
    for (int32_t i = 1; i <= strings.Capacity(); ++i) {
      // Get has no const form, hence the cast; the entry is only read.
      const TqpHashSlot* entry = const_cast<TqpHashStrings&>(strings).Get(i);
      if (entry && entry->word && TakeIfSame(*entry->word, s, compare, id, ex_id)) return true;
    }
  }
  return false;
}

void TqpStringHashList::AddString(std::string_view s, int32_t id, int32_t ex_id) {
  AddToSlot(*this, FHash ? FHash(s) : 0, s, id, ex_id,
            [this] { return std::make_unique<TqpHashItems>(FSecondaryHash); });
}

bool TqpStringHashList::Hash(std::string_view s, int32_t& id, int32_t& ex_id) const {
  return HashEx(s, id, ex_id, FHash ? FHash(s) : 0);
}

// Takes a primary hash the caller already has; it must be the one FHash gives for s. Both numbers
// stay -1 when nothing matches.
bool TqpStringHashList::HashEx(std::string_view s, int32_t& id, int32_t& ex_id, int32_t bucket) const {
  id = -1;
  ex_id = -1;
  if (bucket < 1 || bucket > Capacity()) return false;
  const TqpHashSlot& slot = FList[static_cast<std::size_t>(bucket) - 1];
  if (slot.word) return TakeIfSame(*slot.word, s, FCompare, id, ex_id);
  if (slot.list) {
    int32_t a, b;
    if (static_cast<const TqpHashItems&>(*slot.list).Find(s, FCompare, a, b)) {
      id = a;
      ex_id = b;
      return true;
    }
  }
  return false;
}

}  // namespace vantrel::sql
