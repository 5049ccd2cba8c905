// The CDX tag builder.
#include "xbase/cdx_build.h"

#include <algorithm>
#include <cstring>

#include "xbase/dbf_fields.h"
#include "xbase/xb_errors.h"
#include "xbase/xb_tools.h"

namespace vantrel {

XBobjSortCDX::XBobjSortCDX(XBobjCDXTag* ATag, bool Uniq, bool /*Ascnd*/, const uint8_t* CollateTable)
    : TxbSort(ATag->KeyLength, Uniq, true, CollateTable), tag_(ATag) {
  // Counts the table's records, not the keys, so it may be higher than the number of keys that
  // arrive. AddToNode uses it to guess whether a full leaf needs a successor; Finish and Level
  // correct a wrong guess.
  KeyTot = ATag->Table() ? ATag->Table()->NUMRECS : 0;
  // Three bytes to start with, so that the record number and the two
  // counts always fill the entry (no unused bits between them).
  Params = CdxLeafParams::For(ATag->KeyLength, 3, 24, KeyTot);
}

XBobjSortCDX::~XBobjSortCDX() = default;

XBobjSortCDX::Node& XBobjSortCDX::Level(int32_t L) {
  // The last slot is never used, because Finish looks at the slot above each level to see whether
  // that level is the top. With 32 slots the levels run from 0 to 30.
  if (L < 0 || L >= static_cast<int32_t>(nodes_.size()) - 1) tag_->Owner->RaiseCorrupted(tag_);
  auto& slot = nodes_[static_cast<size_t>(L)];
  if (!slot) {
    slot = std::make_unique<Node>();
    // A new node has no left neighbour yet. Spill sets this link when the buffer is used again for
    // the next node.
    XbPutLE32(slot->buf.data() + cdxblk::LEFT_PTR, 0xFFFFFFFFu);
    XbPutLE16(slot->buf.data() + cdxblk::NODE_ATR, L == 0 ? 2 : 0);
    if (L == 0) Params.Put(slot->buf.data());
    slot->page = tag_->Owner->GetAvailPage();
  } else if (slot->page < 0) {
    // A node that was taken for the last one gets a successor after all.
    slot->page = tag_->Owner->GetAvailPage();
    if (slot->writtenPage >= 0) {
      // The node before was written with -1 as its right link, so its kept copy is patched and
      // written again; otherwise the sibling chain would break here.
      XbPutLE32(slot->written.data() + cdxblk::RGHT_PTR, static_cast<uint32_t>(slot->page));
      tag_->Owner->PageWrite(slot->writtenPage, slot->written.data(), CDXBLOKSIZE);
    }
  }
  return *slot;
}

void XBobjSortCDX::Write(Node& N, int32_t Right) {
  XbPutLE32(N.buf.data() + cdxblk::RGHT_PTR, static_cast<uint32_t>(Right));
  tag_->Owner->PageWrite(N.page, N.buf.data(), CDXBLOKSIZE);
  // The copy lets Level or Finish change the right link later, after buf has been reused for the
  // next node.
  N.written = N.buf;
  N.writtenPage = N.page;
}

void XBobjSortCDX::OutputWord() {
  TxbVariant key(0);
  int32_t rec = 0;
  XBO_dBaseFld* t = tag_->Table();
  std::string k;
  while (GetNextKey(&key, rec)) {
    k.assign(reinterpret_cast<const char*>(key.Memory), static_cast<size_t>(std::max(key.SizeOfVar, 0)));
    if (key.TypeOfVar == xbvtBinary)
      while (!k.empty() && k.back() == '\0') k.pop_back();
    ++KeyCnt;
    if (t) t->XbStatusUpdate(StatusIndexWr, KeyCnt, 0);
    AddToNode(0, rec, rec, k);
    LASTTAG = rec;
    // LASTKEY and LASTTAG hold the highest key so far; Finish uses them for the entries on the
    // tree's right edge.
    LASTKEY.swap(k);
  }
}

// A leaf stores only what differs from the key before. With kl 10, "SMYTHE" after "SMITH" has t =
// 4 trailing and d = 2 shared bytes, so only "YTHE" is stored. Entries grow up from EXTDATA while
// key bytes grow down from the block's end.
void XBobjSortCDX::AddToNode(int32_t L, int32_t RecNo, int32_t Link, const std::string& Key) {
  Node& n = Level(L);
  uint8_t* b = n.buf.data();
  const int32_t kl = tag_->KeyLength;
  const int32_t len = std::min<int32_t>(static_cast<int32_t>(Key.size()), kl);
  const auto* key = reinterpret_cast<const uint8_t*>(Key.data());
  if (L == 0) {
    if (n.count == 0) {
      std::memset(b + cdxblk::EXTDATA, 0, EXTSPACE);
      n.free = EXTSPACE;
      n.keyEnd = CDXBLOKSIZE;
      n.prev.clear();
    }
    const int32_t t = kl - len;
    int32_t d = 0;
    if (n.count > 0) {
      const int32_t m = std::min<int32_t>(len, static_cast<int32_t>(n.prev.size()));
      while (d < m && static_cast<uint8_t>(n.prev[static_cast<size_t>(d)]) == key[d]) ++d;
    }
    XBobjCDXTag::PutLeafEntry(b, Params, n.count, static_cast<uint32_t>(RecNo), d, t);
    n.keyEnd -= len - d;
    std::memcpy(b + n.keyEnd, key + d, static_cast<size_t>(len - d));
    n.free -= Params.ShortBytes + kl - d - t;
    ++n.count;
    XbPutLE16(b + cdxblk::ENTRY_CT, static_cast<uint16_t>(n.count));
    XbPutLE16(b + cdxblk::FREESPACE, static_cast<uint16_t>(n.free));
    n.prev.assign(Key, 0, static_cast<size_t>(len));
    // The leaf is written as soon as a further entry might not fit, so the next call always starts
    // with enough room.
    if (Params.ShortBytes + tag_->EntryLength > n.free)
      Spill(L, 2, KeyCnt < KeyTot ? tag_->Owner->GetAvailPage() : -1, RecNo, Key);
    return;
  }
  if (n.count == 0) std::memset(b + cdxblk::INTDATA, 0, cdxblk::INTSPACE);
  uint8_t* e = b + cdxblk::INTDATA + n.count * tag_->EntryLength;
  // Keys arrive without their padding, but interior entries have a fixed width, so the rest is
  // filled here. The record number follows at kl and the child page at kl + 4.
  std::memset(e, tag_->KeyType == 'C' ? ' ' : 0, static_cast<size_t>(kl));
  std::memcpy(e, key, static_cast<size_t>(len));
  MakeLeft2RightInt(RecNo, e + kl);
  MakeLeft2RightInt(Link, e + kl + 4);
  ++n.count;
  XbPutLE16(b + cdxblk::ENTRY_CT, static_cast<uint16_t>(n.count));
  if (n.count >= tag_->MaxKeys) Spill(L, 0, Closing ? -1 : tag_->Owner->GetAvailPage(), RecNo, Key);
}

void XBobjSortCDX::Spill(int32_t L, uint16_t Attr, int32_t Right, int32_t RecNo, const std::string& Key) {
  Node& n = *nodes_[static_cast<size_t>(L)];
  XbPutLE16(n.buf.data() + cdxblk::NODE_ATR, Attr);
  const int32_t page = n.page;
  // The write must come first: the lines after it turn the same buffer into the successor, with
  // this page as its left neighbour. The parent receives the key just added, which is the highest
  // in the written node.
  Write(n, Right);
  XbPutLE32(n.buf.data() + cdxblk::LEFT_PTR, static_cast<uint32_t>(page));
  n.page = Right;
  n.count = 0;
  AddToNode(L + 1, RecNo, page, Key);
}

// Works from the leaves up, since closing a level can add an entry to the one above, which may
// fill and create another. Call it once, after OutputWord.
void XBobjSortCDX::Finish() {
  Closing = true;
  for (size_t l = 0; l + 1 < nodes_.size(); ++l) {
    if (!nodes_[l]) continue;
    Node& n = *nodes_[l];
    if (n.count > 0) {
      const bool top = !nodes_[l + 1];
      if (top) {
        tag_->RootBlock = n.page;
        // Adds the root mark to the node type: a leaf's 2 becomes 3, an interior node's 0 becomes
        // 1.
        XbPutLE16(n.buf.data() + cdxblk::NODE_ATR,
                  static_cast<uint16_t>(XbGetLE16(n.buf.data() + cdxblk::NODE_ATR) + 1));
      }
      Write(n, -1);
      if (!top) AddToNode(static_cast<int32_t>(l) + 1, LASTTAG, n.page, LASTKEY);
    } else if (n.writtenPage >= 0 && static_cast<int32_t>(XbGetLE32(n.written.data() + cdxblk::RGHT_PTR)) != -1) {
      // The level's last node was written when it filled: it ends the level.
      XbPutLE32(n.written.data() + cdxblk::RGHT_PTR, 0xFFFFFFFFu);
      tag_->Owner->PageWrite(n.writtenPage, n.written.data(), CDXBLOKSIZE);
    }
  }
  for (auto& n : nodes_) n.reset();
}

}  // namespace vantrel
