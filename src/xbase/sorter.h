// TxbSort: the in-memory key sorter every index builder derives from.  It
// takes (key, record number) pairs in any order and hands them back in key
// order (equal keys by record number), optionally one per key value.
//
// Keys go into a byte trie held in at most 32 blocks of 4096 nodes; when the
// blocks are full the trie is walked into a sorted run and emptied.  At
// retrieval the runs are merged by a linear selection.  Nothing is written
// to disk.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "xbase/xb_variant.h"

namespace vantrel {

inline constexpr int32_t KEYSPERPAGE = 4096;
inline constexpr int32_t SORTBLOCKLIMIT = 32;
inline constexpr uint8_t KEYISBINARY = 16;
inline constexpr uint8_t KEYISTEXT = 32;
inline constexpr uint8_t KEYISFLOAT = 48;
inline constexpr uint8_t KEYISDATE = 64;

class TxbSort {
 public:
  // Keys of at most Limit bytes (at most 240).  CollateTable: 256 weights
  // for text keys, or nullptr for byte order (the table is not copied).
  TxbSort(int32_t Limit, bool Unique, bool Ascending, const uint8_t* CollateTable = nullptr);
  virtual ~TxbSort();
  TxbSort(const TxbSort&) = delete;
  TxbSort& operator=(const TxbSort&) = delete;

  void AddKey(TxbVariant* Key, int32_t RecNo);
  bool GetFirstKey(TxbVariant* Key, int32_t& RecNo);
  bool GetNextKey(TxbVariant* Key, int32_t& RecNo);

  int32_t Count() const { return count_; }
  bool Ascending() const { return ascend_; }
  int32_t PointerCount() const { return pointerCount_; }
  // Sorted runs made so far (the trie still filling is not one yet).
  int32_t RunCount() const { return static_cast<int32_t>(runs_.size()); }

 private:
  struct Node {
    Node* levelN;  // first child
    Node* level0;  // next sibling, in sort order
    uint8_t status;  // type code of the key(s) that made or ended here
    uint8_t valu;
  };
  struct Run {
    std::vector<uint8_t> type;
    std::vector<std::string> keys;
    size_t pos = 0;
  };

  void StuffKey(const uint8_t* Bytes, int32_t Len, uint8_t Type);
  Node* GetTriePointer();
  bool SizeTriePointer(int32_t N);
  void CompressKeys();
  void Collect(Node* Parent, std::string& Buf, Run& R);
  void ReinitSorting();
  bool GetNextAvailKey(TxbVariant* Key, int32_t& RecNo);
  bool Begin(TxbVariant* Key, int32_t& RecNo);

  bool unique_;
  bool ascend_;
  int32_t limit_;
  const uint8_t* collate_;
  int32_t count_ = 0;
  bool collecting_ = true;
  int32_t pointerCount_ = 0;
  std::vector<std::unique_ptr<Node[]>> blocks_;
  int32_t curBlock_ = -1;
  int32_t keyPos_ = KEYSPERPAGE;
  Node root_{nullptr, nullptr, 0, 0};
  std::vector<Run> runs_;
  std::string work_;
  TxbVariant uniqueKey_;
  // The two keys a merge step compares, kept with their buffers.
  TxbVariant cmpA_, cmpB_;
  bool haveUnique_ = false;
};

}  // namespace vantrel
