// Index keys and node pages: the in-memory B-tree model every index format
// is searched and maintained through.
//
// A key (XBobjIndexKeyData) is a typed value with two links: Tag (record
// number in a leaf, child page address in an interior page) and Xtra (a
// record number carried by formats whose interior keys are real keys).  A
// page (XBobjIndexKey) is an ordered list of keys.  Each page object caches
// at most one child, so the pages in memory always form one path from the
// tag's root down to the leaf of the current key.  A format translates disk
// pages to and from key lists through the tag's PageLoad and PageStore.
#pragma once

#include <cstdint>
#include <cstring>
#include <memory>

#include "xbase/xb_variant.h"

namespace vantrel {

class XBobjIndexTag;

class XBobjIndexKeyData : public TxbVariant {
 public:
  int32_t Xtra = 0;
  int32_t Tag = 0;

  explicit XBobjIndexKeyData(uint16_t Size = 0) : TxbVariant(Size) {}
  // Copies value, length, type, Xtra and Tag.
  bool AssignLinks(const XBobjIndexKeyData* Other);
  // A new key (buffer grown as needed) that the caller owns.
  XBobjIndexKeyData* CloneLinks() const;
  // Copies value, length, type and Tag (not Xtra): what a read hands over.
  void AssignRead(const XBobjIndexKeyData* Entry);
  // Text of Len bytes at P (what PutString does, without a string between).
  void PutText(const void* P, int32_t Len) {
    CheckBuffer(Len);
    if (Len > 0) std::memcpy(Memory, P, static_cast<size_t>(Len));
    TypeOfVar = xbvtText;
  }
};

// The page kinds have a namespace of their own: the data layer's parameter
// kinds share the name ptUnknown, and the xBase data set sees both.
namespace xbpage {
enum XBsetPageType : uint8_t { ptUnknown = 0, ptRoot = 1, ptNode = 2, ptLeaf = 3, ptRootLeaf = 4 };
}  // namespace xbpage
using namespace xbpage;

class XBobjIndexKey : public TxbCollection<XBobjIndexKeyData> {
 public:
  int32_t Page = 0;
  int32_t Left = -1;
  int32_t Right = -1;
  XBobjIndexKey* Owner = nullptr;        // parent page (not owned)
  std::unique_ptr<XBobjIndexKey> Child;  // cached child page (owned)
  XBobjIndexTag* TagParent = nullptr;
  XBsetPageType PageType = xbpage::ptUnknown;
  int32_t CurKey = -9;
  bool Changed = false;
  bool NewRoot = false;
  bool IsRoot = false;
  bool LastEntry = false;
  bool Reload = false;
  uint16_t Space = 0;
  uint32_t RNMask = 0;
  uint8_t DCMask = 0, TCMask = 0, RNBits = 0, DCBits = 0, TCBits = 0, ReqByte = 0;
  bool ChkBOF = false, ChkEOF = false;

  // Loads the page at once when APage > 0.
  XBobjIndexKey(XBobjIndexTag* ATag, XBobjIndexKey* AOwner, int32_t APage);
  // Frees the entries and the cached child without writing anything; use
  // ReleasePage to write changed pages back.
  ~XBobjIndexKey() override;
  // Entries go back to the tag's key pool.
  void FreeItem(XBobjIndexKeyData* Item) override;

  // Writes back and frees a page object the caller has taken ownership of:
  // the cached child first, then the page itself when changed, then a root
  // created above it by a split during that store.  Pages are thus written
  // bottom-up.
  static void ReleasePage(XBobjIndexKey* P);

  bool IsLeaf() const { return PageType >= ptLeaf; }
  XBobjIndexKeyData* Entry(int32_t i) const { return items_[static_cast<size_t>(i)]; }
  // Inserts an owned entry at index i (clipped to 0..Count).
  void InsertAt(int32_t i, XBobjIndexKeyData* Item);
  // Removes and frees entry i.
  void DeleteAt(int32_t i);
  // Removes entry i without freeing it; the caller owns it.
  XBobjIndexKeyData* TakeAt(int32_t i);

  bool PageLoad();
  bool PageStore();
  bool PageFlush();
  bool GetChild(int32_t ATag);

  bool ReadTopKey();
  bool ReadBottomKey();
  bool ReadNextKey();
  bool ReadPreviousKey();
  bool ReadCurrentKey();

  int32_t SeekKey(int32_t ATag, const XBobjIndexKeyData* Key, int32_t IfPartial);
  int32_t SeekNodeTag(int32_t ATag) const;
  bool SeekRecNum(int32_t RNum);
  int32_t RetrieveKey(XBobjIndexKeyData* Key);

  void InsertKey(const XBobjIndexKeyData* Key, bool AddAfter);
  void DeleteKey();
  void AddNodeKey(const XBobjIndexKeyData* Key);
  void DeleteNodeKey();
  void ReplaceNodeKey(const XBobjIndexKeyData* Key);

  int32_t ReadPercentile(double APct);
  double ShowPercentile() const;

 private:
  XBobjIndexKey* Deepest();
  void ReadEntry(int32_t i);  // a navigation read of leaf entry i
  int32_t CompareKey(const XBobjIndexKeyData* Key, const XBobjIndexKeyData* E, int32_t IfPartial) const;
};

}  // namespace vantrel
