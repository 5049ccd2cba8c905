// The index tag base shared by every index format: one ordering of a table
// with its root page object and its current key.  A format supplies its page
// layout through PageLoad and PageStore and its header through GetTagRoot.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "xbase/index_file.h"
#include "xbase/index_key.h"

namespace vantrel {

class XBobjIndexTag {
 public:
  explicit XBobjIndexTag(XBobjIndexFile* AOwner);
  virtual ~XBobjIndexTag();
  XBobjIndexTag(const XBobjIndexTag&) = delete;
  XBobjIndexTag& operator=(const XBobjIndexTag&) = delete;

  std::string TagSig = "UNK";
  std::string TagName;
  std::string KeyExpr;
  int16_t KeyLength = 0;
  int16_t DefaultLen = 0;
  uint16_t EntryLength = 0;
  uint16_t MaxKeys = 0;
  uint16_t MinKeys = 0;
  std::string ForExpr;
  XBobjIndexFile* Owner = nullptr;
  int32_t TagBlock = 0;
  int32_t RootBlock = 0;
  std::unique_ptr<XBobjIndexKey> RootPage;
  bool TagChanged = false;
  bool AscendKey = true;
  bool UniqueKey = false;
  bool Conditional = false;
  char KeyType = 'C';
  XBobjIndexKeyData CurKeyInfo;
  int32_t CurKeyPage = 0;
  bool TagBOF = false;
  bool TagEOF = false;
  bool KeyUpdated = false;
  bool InvertCmpr = false;
  bool InvertRead = false;
  bool TagUpdating = false;

  // Format operations.
  virtual int32_t GetTagRoot() { return RootBlock; }
  virtual bool PageLoad(int32_t PN, XBobjIndexKey* PIK);
  virtual bool PageStore(XBobjIndexKey* PIK);
  virtual bool TagStore();

  // Puts a new root page above the splitting root PIK: the new root keeps
  // the old root's address, PIK moves to a fresh page.
  void SetRoot(XBobjIndexKey* PIK);
  // Writes the changed pages back (children before parents) and closes.
  void TagClose();
  // "FILE->TAG", the argument of the corruption message.
  std::string CorruptName() const;
};

}  // namespace vantrel
