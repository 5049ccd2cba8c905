/*
 * Keeps a set of strings in a binary search tree whose root node is a member of the object, so the
 * root is refilled or cleared but never deleted. INSERT, SEARCHKEY and DELETE walk down from it,
 * with smaller keys on the left and greater ones on the right. DELETE hangs detached subtrees in
 * again through Reinsert, which uses INSERT.
 */
#include "util/balanced_tree.h"

#include <vector>

namespace vantrel {

TBalancedStringTree::~TBalancedStringTree() {
  DestroySubtree(FRoot.LEFT);
  DestroySubtree(FRoot.RIGHT);
}

void TBalancedStringTree::DestroySubtree(TNode* N) {
  std::vector<TNode*> pending;
  if (N) pending.push_back(N);
  while (!pending.empty()) {
    TNode* n = pending.back();
    pending.pop_back();
    if (n->LEFT) pending.push_back(n->LEFT);
    if (n->RIGHT) pending.push_back(n->RIGHT);
    delete n;
  }
}

TBalancedStringTree::TNode* TBalancedStringTree::INSERT(std::string_view AKEY) {
  if (ISEMPTY()) {
    FRoot.KEY.assign(AKEY);
    return &FRoot;
  }
  TNode* n = &FRoot;
  for (;;) {
    const int c = std::string_view(n->KEY).compare(AKEY);
    if (c == 0) return nullptr;
    // A reference to the child pointer itself, so assigning to next links the new node into its
    // parent.
    TNode*& next = c < 0 ? n->RIGHT : n->LEFT;
    if (next == nullptr) {
      next = new TNode{std::string(AKEY)};
      return next;
    }
    n = next;
  }
}

bool TBalancedStringTree::SEARCHKEY(std::string_view AKEY) const {
  if (ISEMPTY()) return false;
  const TNode* n = &FRoot;
  while (n) {
    const int c = std::string_view(n->KEY).compare(AKEY);
    if (c == 0) return true;
    n = c < 0 ? n->RIGHT : n->LEFT;
  }
  return false;
}

void TBalancedStringTree::Reinsert(TNode* Old) {
  TNode* n = INSERT(Old->KEY);
  if (n != nullptr) {
    n->LEFT = Old->LEFT;
    n->RIGHT = Old->RIGHT;
  } else {
    // Cannot happen for a detached subtree; keep its nodes from leaking.
    DestroySubtree(Old->LEFT);
    DestroySubtree(Old->RIGHT);
  }
  delete Old;
}

void TBalancedStringTree::DELETE(std::string_view AKEY) {
  if (ISEMPTY()) return;
  TNode* parent = &FRoot;
  TNode* x = &FRoot;
  for (;;) {
    const int c = std::string_view(x->KEY).compare(AKEY);
    if (c == 0) break;
    TNode* next = c < 0 ? x->RIGHT : x->LEFT;
    if (next == nullptr) return;
    parent = x;
    x = next;
  }
  TNode* xl = x->LEFT;
  TNode* xr = x->RIGHT;
  if (x != &FRoot) {
    if (parent->LEFT == x)
      parent->LEFT = nullptr;
    else
      parent->RIGHT = nullptr;
    delete x;
    // x is already unhooked, so each subtree finds its new place from the root.
    if (xl) Reinsert(xl);
    if (xr) Reinsert(xr);
    return;
  }
  if (xl) {
    // The left child moves up into the root. With root "m" and children "f" and "t", "f" becomes
    // the root and "t" is inserted again on its right.
    FRoot.KEY = std::move(xl->KEY);
    FRoot.LEFT = xl->LEFT;
    FRoot.RIGHT = xl->RIGHT;
    delete xl;
    if (xr) Reinsert(xr);
  } else if (xr) {
    FRoot.KEY = std::move(xr->KEY);
    FRoot.LEFT = xr->LEFT;
    FRoot.RIGHT = xr->RIGHT;
    delete xr;
  } else {
    FRoot.KEY.clear();
  }
}

}  // namespace vantrel
