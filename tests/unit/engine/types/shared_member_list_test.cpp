// Member lists shared by shallow copies and by the types of type names: the
// list lives as long as any declaration that uses it, whatever the order in
// which the compiler frees them.
#include <gtest/gtest.h>

#include <memory>

#include "engine/types/record_types.h"
#include "types_test_util.h"

namespace vantrel::test {
namespace {

TEST(SharedMemberLists, ShallowCopyOutlivesTheOriginal) {
  InitTypesUnit();
  TestCompiler C;
  auto* original = new TZaroType(ltInt32, &C, "TOrig", nullptr);
  TZaroGlobalVar* member = original->NewGlobalVarP(nullptr, "K", nullptr);
  original->addSubDeclaration(member);
  TZaroType* copy = original->CreateCopy(false);
  C.AddManagedType(copy);
  EXPECT_EQ(copy->ManagedDeclarations(), original->ManagedDeclarations());
  EXPECT_TRUE(copy->HasSubDeclaration("K", bTrue));
  EXPECT_FALSE(copy->FreeDecls);
  // The original goes first: its members with it, the list stays for the
  // copy.
  delete original;
  ASSERT_NE(copy->ManagedDeclarations(), nullptr);
  EXPECT_FALSE(copy->HasSubDeclaration("K", bTrue));
  // The compiler then empties and frees its types, the copy among them.
  C.ManagedDeclarations->ClearSubDeclarations();
  C.Clear();
}

TEST(SharedMemberLists, CopyFreedFirstLeavesTheOriginalIntact) {
  InitTypesUnit();
  TestCompiler C;
  auto* original = new TZaroType(ltInt32, &C, "TOrig", nullptr);
  original->addSubDeclaration(original->NewGlobalVarP(nullptr, "K", nullptr));
  delete original->CreateCopy(false);
  EXPECT_TRUE(original->HasSubDeclaration("K", bTrue));
  delete original;
}

TEST(SharedMemberLists, ParentListOfATypeNameOutlivesTheNamedType) {
  InitTypesUnit();
  TestCompiler C;
  auto* named = new TZaroType(ltInt32, &C, "TNamed", nullptr);
  named->addSubDeclaration(named->NewGlobalVarP(nullptr, "K", nullptr));
  auto* typeOfType = new TZaroType_Type(named, &C, "", nullptr);
  EXPECT_TRUE(typeOfType->HasSubDeclaration("K", bTrue));
  delete named;
  // The parent list is still there (empty): the search does not reach
  // freed memory.
  EXPECT_FALSE(typeOfType->HasSubDeclaration("K", bTrue));
  delete typeOfType;
}

TEST(SharedMemberLists, RecordCopiesShareFieldsAndMembers) {
  InitTypesUnit();
  TestCompiler C;
  auto* rec = new TZaroType_Record(&C, nullptr, "TRec", nullptr);
  rec->AddField(C.T(ltInt32), "a", 8);
  TZaroType* copy = rec->CreateCopy(false);
  delete rec;
  EXPECT_EQ(copy->GetSize(), 4);
  EXPECT_TRUE(static_cast<TZaroType_Record*>(copy)->HasChild("a"));
  delete copy;
}

}  // namespace
}  // namespace vantrel::test
