// The CDX tag builder: takes the sorted keys of a new tag and writes its
// nodes bottom-up, one 512-byte buffer per tree level, every node once and
// in key order, with sibling links on every level.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "xbase/cdx_tag.h"
#include "xbase/sorter.h"

namespace vantrel {

class XBobjSortCDX : public TxbSort {
 public:
  XBobjSortCDX(XBobjCDXTag* ATag, bool Uniq, bool Ascnd, const uint8_t* CollateTable);
  ~XBobjSortCDX() override;

  // Writes every sorted key into the leaves.
  void OutputWord();
  // Adds one entry at a level (0: leaves).
  void AddToNode(int32_t Level, int32_t RecNo, int32_t Link, const std::string& Key);
  // Writes the last node of every level and sets the tag's root.
  void Finish();

  int32_t KeyCnt = 0;
  int32_t KeyTot = 0;
  int32_t LASTTAG = 0;
  std::string LASTKEY;
  bool Closing = false;
  // Leaf packing of the builder's leaves.
  CdxLeafParams Params;

 private:
  struct Node {
    std::array<uint8_t, CDXBLOKSIZE> buf{};
    int32_t page = 0;   // where this node goes
    int32_t count = 0;  // entries so far
    int32_t free = EXTSPACE;
    int32_t keyEnd = CDXBLOKSIZE;  // leaf key bytes begin here
    std::string prev;              // previous key of the leaf
    // The node written last at this level (rewritten when it turns out to
    // be the level's last).
    std::array<uint8_t, CDXBLOKSIZE> written{};
    int32_t writtenPage = -1;
  };
  Node& Level(int32_t L);
  void Write(Node& N, int32_t Right);
  // Writes level L's full node (NODE_ATR Attr, right link Right), starts
  // its successor at Right and hands (Key, RecNo, the node's page) up.
  void Spill(int32_t L, uint16_t Attr, int32_t Right, int32_t RecNo, const std::string& Key);

  XBobjCDXTag* tag_;
  std::array<std::unique_ptr<Node>, 32> nodes_;
};

}  // namespace vantrel
