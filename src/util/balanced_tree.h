// The string tree of the script unit balancedtrees: an unbalanced binary
// search tree ordered by bytes, whose root node is the object itself.  An empty key
// in a root without children means an empty tree (a root whose key is the
// empty string, moved up there by a deletion, still holds its children).  Walks and destruction are iterative, so
// a degenerate tree (sorted inserts) never exhausts the stack.
#pragma once

#include <string>
#include <string_view>

#include "rtl/object.h"

namespace vantrel {

class TBalancedStringTree : public TObject {
  VANTREL_RTL_CLASS(TBalancedStringTree, TObject)
 public:
  struct TNode {
    std::string KEY;
    TNode* LEFT = nullptr;
    TNode* RIGHT = nullptr;
  };

  TBalancedStringTree() = default;
  ~TBalancedStringTree() override;
  TBalancedStringTree(const TBalancedStringTree&) = delete;
  TBalancedStringTree& operator=(const TBalancedStringTree&) = delete;

  bool ISEMPTY() const { return FRoot.KEY.empty() && FRoot.LEFT == nullptr && FRoot.RIGHT == nullptr; }
  // The node that now holds AKEY, or nullptr when it was there already.
  TNode* INSERT(std::string_view AKEY);
  bool SEARCHKEY(std::string_view AKEY) const;
  void DELETE(std::string_view AKEY);

 private:
  // Re-inserts the subtree whose old root is Old: a new node with its key
  // takes its children; Old goes alone.
  void Reinsert(TNode* Old);
  static void DestroySubtree(TNode* N);
  TNode FRoot;
};

}  // namespace vantrel
