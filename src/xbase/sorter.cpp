// The in-memory key sorter.
#include "xbase/sorter.h"

#include <cstring>

#include "xbase/xb_errors.h"
#include "xbase/xb_globals.h"

namespace vantrel {

TxbSort::TxbSort(int32_t Limit, bool Unique, bool Ascending, const uint8_t* CollateTable)
    : unique_(Unique), ascend_(Ascending), limit_(Limit), collate_(CollateTable), uniqueKey_(0) {
  // Limit counts key bytes alone; the four record-number bytes AddKey appends come on top. A Limit
  // above the maximum raises here, so no sorter object comes into being.
  if (Limit > MaxSortSize) XbRaise(XBERRSORTLENGTH, {MaxSortSize, Limit});
}

TxbSort::~TxbSort() = default;

// Turns the key into a byte string whose plain byte order is the key order, appends the record
// number and hands the result to StuffKey. Text loses its trailing blanks, but the length check
// comes first, so blanks beyond the limit still raise.
void TxbSort::AddKey(TxbVariant* Key, int32_t RecNo) {
  // Begin frees the node blocks, so nothing can be added once retrieval has begun.
  if (!collecting_) XbRaise(XBERRSORTBEGUN);
  const int32_t len = Key->SizeOfVar;
  if (len > limit_) XbRaise(XBERRSORTLENGTH, {limit_, len});
  uint8_t type;
  work_.assign(reinterpret_cast<const char*>(Key->Memory), static_cast<size_t>(len > 0 ? len : 0));
  switch (Key->TypeOfVar) {
    case xbvtText:
      while (!work_.empty() && work_.back() == ' ') work_.pop_back();
      type = KEYISTEXT;
      break;
    case xbvtFloat: {
      // Most significant byte first, sign bit set for positives and every
      // bit inverted for negatives: the bytes then sort like the numbers.
      uint8_t b[8] = {};
      std::memcpy(b, Key->Memory, len < 8 ? static_cast<size_t>(len) : 8);
      work_.assign(8, '\0');
      for (int i = 0; i < 8; ++i) work_[i] = static_cast<char>(b[7 - i]);
      // After the reversal the sign bit leads. 1.0 is 3F F0 and becomes BF F0; -1.0 is BF F0 and
      // becomes 40 0F followed by FF bytes, so -1.0 sorts first.
      if (static_cast<uint8_t>(work_[0]) & 0x80) {
        for (auto& ch : work_) ch = static_cast<char>(~static_cast<uint8_t>(ch));
      } else {
        work_[0] = static_cast<char>(static_cast<uint8_t>(work_[0]) | 0x80);
      }
      type = KEYISFLOAT;
      break;
    }
    case xbvtDate: {
      uint8_t b[4] = {};
      std::memcpy(b, Key->Memory, len < 4 ? static_cast<size_t>(len) : 4);
      work_.assign(4, '\0');
      for (int i = 0; i < 4; ++i) work_[i] = static_cast<char>(b[3 - i]);
      type = KEYISDATE;
      break;
    }
    case xbvtBinary:
      type = KEYISBINARY;
      break;
    default:
      // XbRaise does not return, so type is set whenever control gets past the switch.
      XbRaise(XBERRVARIANTSORT);
  }
  // The record number goes last and high byte first, so it decides between equal keys. Record 258
  // is stored as 00 00 01 02.
  const uint32_t r = static_cast<uint32_t>(RecNo);
  work_.push_back(static_cast<char>(r >> 24));
  work_.push_back(static_cast<char>(r >> 16));
  work_.push_back(static_cast<char>(r >> 8));
  work_.push_back(static_cast<char>(r));
  StuffKey(reinterpret_cast<const uint8_t*>(work_.data()), static_cast<int32_t>(work_.size()), type);
}

// Makes sure a key of N bytes fits before StuffKey starts on it, counting one new node per byte as
// the worst case. With the last block in use at position 4090, a 10-byte key would need 4100
// places, so the trie becomes a run first. In an earlier block a key may cross into the next one.
bool TxbSort::SizeTriePointer(int32_t N) {
  if (keyPos_ + N <= KEYSPERPAGE || static_cast<int32_t>(blocks_.size()) < SORTBLOCKLIMIT ||
      curBlock_ != SORTBLOCKLIMIT - 1)
    return true;
  CompressKeys();
  curBlock_ = 0;
  keyPos_ = 0;
  return false;
}

TxbSort::Node* TxbSort::GetTriePointer() {
  if (keyPos_ >= KEYSPERPAGE) {
    // New blocks are allocated until the limit is reached; after a compression the existing ones
    // are filled again from block 0.
    if (static_cast<int32_t>(blocks_.size()) < SORTBLOCKLIMIT) {
      blocks_.push_back(std::make_unique<Node[]>(KEYSPERPAGE));
      curBlock_ = static_cast<int32_t>(blocks_.size()) - 1;
    } else if (curBlock_ == SORTBLOCKLIMIT - 1) {
      CompressKeys();
      curBlock_ = 0;
    } else {
      ++curBlock_;
    }
    keyPos_ = 0;
  }
  ++pointerCount_;
  return &blocks_[static_cast<size_t>(curBlock_)][static_cast<size_t>(keyPos_++)];
}

void TxbSort::StuffKey(const uint8_t* Bytes, int32_t Len, uint8_t Type) {
  // This has to precede the walk: emptying the trie half way through a key would leave cur on a
  // node that is handed out again.
  SizeTriePointer(Len);
  // The collating table applies to the key text and not to the four record bytes. For ABC, Len is
  // 7 and textEnd is 3.
  const int32_t textEnd = Type == KEYISTEXT ? Len - 4 : -1;
  Node* cur = &root_;
  for (int32_t p = 0; p < Len; ++p) {
    const int c = Bytes[p];
    Node* prev = nullptr;
    Node* s = cur->levelN;
    int diff = 1;
    // Siblings are kept in sort order, so the search stops at the first one not before c. Adding B
    // between A and C stops at C with prev on A. Descending order swaps the operands, for the
    // record bytes too, so equal keys then come highest record first.
    while (s) {
      int a = c, b = s->valu;
      if (collate_ && p < textEnd) {
        a = collate_[a];
        b = collate_[b];
      }
      diff = ascend_ ? a - b : b - a;
      if (diff <= 0) break;
      prev = s;
      s = s->level0;
    }
    if (s && diff == 0) {
      cur = s;
      continue;
    }
    Node* n = GetTriePointer();
    // Blocks are reused without being cleared, so every field of the node has to be set here or in
    // the linking below.
    n->levelN = nullptr;
    n->valu = static_cast<uint8_t>(c);
    n->status = Type;
    if (prev) {
      n->level0 = prev->level0;
      prev->level0 = n;
    } else {
      n->level0 = cur->levelN;
      cur->levelN = n;
    }
    cur = n;
  }
  // Collect takes a key's type from its last node, so that node must carry the type of this key.
  cur->status = Type;
  ++count_;
}

// Walks the trie depth first, children in sibling order, which yields the keys already sorted. Buf
// holds the path from the root, and a node without children ends a key. The recursion goes one
// level deep per key byte.
void TxbSort::Collect(Node* Parent, std::string& Buf, Run& R) {
  for (Node* s = Parent->levelN; s; s = s->level0) {
    Buf.push_back(static_cast<char>(s->valu));
    if (!s->levelN) {
      R.type.push_back(s->status);
      R.keys.push_back(Buf);
    } else {
      Collect(s, Buf, R);
    }
    Buf.pop_back();
  }
}

void TxbSort::CompressKeys() {
  if (root_.levelN) {
    Run r;
    std::string buf;
    Collect(&root_, buf, r);
    runs_.push_back(std::move(r));
  }
  ReinitSorting();
}

void TxbSort::ReinitSorting() {
  // With no block allocated, a full position makes the next GetTriePointer call allocate one.
  keyPos_ = blocks_.empty() ? KEYSPERPAGE : 0;
  curBlock_ = blocks_.empty() ? -1 : 0;
  root_.levelN = nullptr;
  pointerCount_ = 0;
  collecting_ = true;
}

// Closes the collecting phase: what is left in the trie becomes the last run, and then the first
// key is fetched. With no keys at all it returns before collecting_ is cleared, so keys can still
// be added.
bool TxbSort::Begin(TxbVariant* Key, int32_t& RecNo) {
  CompressKeys();
  if (runs_.empty()) return false;
  // The runs hold their own copies of the keys, so the nodes are no longer needed.
  blocks_.clear();
  blocks_.shrink_to_fit();
  // CompressKeys has just set this to true. It must be false before GetNextAvailKey is called, or
  // that method would call Begin again without end.
  collecting_ = false;
  haveUnique_ = false;
  if (!GetNextAvailKey(Key, RecNo)) return false;
  if (unique_) {
    uniqueKey_.Assign(Key);
    haveUnique_ = true;
  }
  return true;
}

bool TxbSort::GetFirstKey(TxbVariant* Key, int32_t& RecNo) { return Begin(Key, RecNo); }

bool TxbSort::GetNextAvailKey(TxbVariant* Key, int32_t& RecNo) {
  if (collecting_) return Begin(Key, RecNo);
  // Linear selection over the runs' current keys; ties keep the earlier run.
  Run* best = nullptr;
  TxbVariant& a = cmpA_;
  TxbVariant& b = cmpB_;
  for (Run& r : runs_) {
    if (r.pos >= r.keys.size()) continue;
    if (!best) {
      best = &r;
      continue;
    }
    const std::string& ka = r.keys[r.pos];
    const std::string& kb = best->keys[best->pos];
    a.PutBinary(ka.data(), static_cast<int32_t>(ka.size()));
    b.PutBinary(kb.data(), static_cast<int32_t>(kb.size()));
    if (r.type[r.pos] == KEYISTEXT && best->type[best->pos] == KEYISTEXT) {
      a.TypeOfVar = xbvtText;
      b.TypeOfVar = xbvtText;
    }
    int32_t pos = 0;
    const int32_t cmp = a.CompareBin(&b, pos, 1, a.TypeOfVar == xbvtText ? collate_ : nullptr);
    if (ascend_ ? cmp < 0 : cmp > 0) best = &r;
  }
  if (!best) return false;
  const std::string& k = best->keys[best->pos];
  const uint8_t type = best->type[best->pos];
  ++best->pos;
  // The last four bytes are the record number; the key proper is what comes before them.
  const size_t n = k.size() - 4;
  const auto* u = reinterpret_cast<const uint8_t*>(k.data());
  RecNo = static_cast<int32_t>((static_cast<uint32_t>(u[n]) << 24) | (static_cast<uint32_t>(u[n + 1]) << 16) |
                               (static_cast<uint32_t>(u[n + 2]) << 8) | u[n + 3]);
  // Undoes the steps of AddKey in reverse: sign bit or inversion first, then the byte order.
  if (type == KEYISFLOAT && n == 8) {
    uint8_t b8[8];
    std::memcpy(b8, u, 8);
    if (b8[0] & 0x80)
      b8[0] &= 0x7F;
    else
      for (auto& ch : b8) ch = static_cast<uint8_t>(~ch);
    uint8_t out[8];
    for (int i = 0; i < 8; ++i) out[i] = b8[7 - i];
    double d;
    std::memcpy(&d, out, 8);
    Key->PutFloat(d);
  } else if (type == KEYISDATE && n == 4) {
    int32_t j = static_cast<int32_t>((static_cast<uint32_t>(u[0]) << 24) | (static_cast<uint32_t>(u[1]) << 16) |
                                     (static_cast<uint32_t>(u[2]) << 8) | u[3]);
    Key->PutDate(j);
  } else {
    // PutBinary loads the bytes by length; the type is then changed to text.
    Key->PutBinary(u, static_cast<int32_t>(n));
    if (type == KEYISTEXT) {
      Key->TypeOfVar = xbvtText;
      Key->TrimR();
    }
  }
  return true;
}

bool TxbSort::GetNextKey(TxbVariant* Key, int32_t& RecNo) {
  if (collecting_) return Begin(Key, RecNo);
  for (;;) {
    if (!GetNextAvailKey(Key, RecNo)) return false;
    if (!unique_) return true;
    int32_t pos = 0;
    // Equal keys arrive one after another, so comparing with the last key handed out is enough to
    // drop duplicates.
    if (haveUnique_ && uniqueKey_.CompareBin(Key, pos, -1, Key->TypeOfVar == xbvtText ? collate_ : nullptr) == 0) continue;
    uniqueKey_.Assign(Key);
    haveUnique_ = true;
    return true;
  }
}

}  // namespace vantrel
