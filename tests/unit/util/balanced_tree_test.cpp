// The string tree against a std::set model: random inserts and deletes of
// non-empty keys, with Insert, Exists and IsEmpty agreeing after every step.
#include <gtest/gtest.h>

#include <random>
#include <set>
#include <string>

#include "util/balanced_tree.h"

namespace vantrel {
namespace {

TEST(BalancedStringTree, AgreesWithASetModel) {
  std::mt19937 rng(23);
  std::uniform_int_distribution<int> key(0, 299), op(0, 2);
  TBalancedStringTree tree;
  std::set<std::string> model;
  for (int step = 0; step < 10000; ++step) {
    const std::string k = "k" + std::to_string(key(rng));
    if (op(rng) < 2) {
      const bool added = tree.INSERT(k) != nullptr;
      ASSERT_EQ(added, model.insert(k).second) << "step " << step;
    } else {
      tree.DELETE(k);
      model.erase(k);
    }
    ASSERT_EQ(tree.ISEMPTY(), model.empty()) << "step " << step;
    const std::string probe = "k" + std::to_string(key(rng));
    ASSERT_EQ(tree.SEARCHKEY(probe), model.count(probe) == 1) << "step " << step;
    if (step % 500 == 0)
      for (int i = 0; i < 300; ++i) {
        const std::string p = "k" + std::to_string(i);
        ASSERT_EQ(tree.SEARCHKEY(p), model.count(p) == 1) << "step " << step << " key " << p;
      }
  }
}

// The empty key moved up to the root by deleting the root keeps the rest
// of the tree: the others stay findable, and nothing is dropped.
TEST(BalancedStringTree, EmptyKeyAtTheRootKeepsTheTree) {
  TBalancedStringTree tree;
  for (const char* k : {"b", "", "a", "c"}) tree.INSERT(k);
  tree.DELETE("b");
  EXPECT_FALSE(tree.ISEMPTY());
  EXPECT_TRUE(tree.SEARCHKEY("a"));
  EXPECT_TRUE(tree.SEARCHKEY("c"));
  EXPECT_TRUE(tree.SEARCHKEY(""));
  EXPECT_EQ(tree.INSERT("d") != nullptr, true);
  EXPECT_TRUE(tree.SEARCHKEY("a"));
  tree.DELETE("a");
  tree.DELETE("c");
  tree.DELETE("d");
  EXPECT_TRUE(tree.ISEMPTY());  // the empty key alone at the root
}

// A chain as deep as the sorted inserts make it is destroyed without
// recursion.
TEST(BalancedStringTree, DeepChainIsFreed) {
  auto* tree = new TBalancedStringTree;
  TBalancedStringTree::TNode* n = tree->INSERT("a");
  for (int i = 0; i < 200000; ++i) {
    // Attach below the last node directly: the same shape as sorted inserts
    // without their quadratic walk.
    n->RIGHT = new TBalancedStringTree::TNode{"b" + std::to_string(i)};
    n = n->RIGHT;
  }
  delete tree;
}

}  // namespace
}  // namespace vantrel
