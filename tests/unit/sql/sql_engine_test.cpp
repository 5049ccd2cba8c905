// The engine object's state: record-set numbering, catalogs and tables.
#include "sql/sql_engine.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <thread>

#include "../rtl/temp_folder.h"

namespace vantrel::sql {
namespace {

// Record-set numbers are 1-based positions, not stable handles. With sets 1, 2 and 3 in place,
// releasing 1 moves the old 3 down to 2, so a number kept across a release may name another set.
// Numbers outside the range give nullptr or false.
TEST(SqlEngineState, NamesNumbersAndRelease) {
  TruqSQL e;
  EXPECT_EQ(e.Error(), "");
  EXPECT_EQ(e.UniqueName(), "$$$0");
  EXPECT_EQ(e.UniqueName(), "$$$1");
  EXPECT_EQ(e.UniqueName(), "$$$2");
  EXPECT_EQ(e.AddRecordSet("x"), 1);
  EXPECT_EQ(e.AddRecordSet("x"), 2);
  EXPECT_EQ(e.AddRecordSet("y"), 3);
  EXPECT_EQ(e.GetRecordSet(0), nullptr);
  EXPECT_EQ(e.GetRecordSet(4), nullptr);
  // Taken before the release, so the pointer comparison proves that the same object moved to
  // position 2.
  TruqRecordSet* third = e.GetRecordSet(3);
  EXPECT_TRUE(e.ReleaseRecordSet(1));
  EXPECT_EQ(e.GetRecordSet(2), third);
  EXPECT_EQ(e.GetRecordSetCount(), 2);
  EXPECT_FALSE(e.ReleaseRecordSet(5));
  EXPECT_FALSE(e.ReleaseRecordSet(0));
  // The set was added as "y": lookup ignores case, and a miss is -1 because 0 is no valid position
  // either.
  EXPECT_EQ(e.IndexOfRecordSet("Y"), 2);
  EXPECT_EQ(e.IndexOfRecordSet("z"), -1);
  // Sets left open (saved or not) are freed with the engine.
  e.GetRecordSet(1)->Modified = true;
}

TEST(SqlEngineState, QueryObjects) {
  TruqSQL e;
  TruqSQLQuery* a = e.AddQuery();
  TruqSQLQuery* b = e.AddQuery();
  EXPECT_EQ(a->Engine, &e);
  EXPECT_EQ(e.QueryCount(), 2);
  EXPECT_TRUE(e.DeleteQuery(a));
  EXPECT_FALSE(e.DeleteQuery(a));
  EXPECT_EQ(e.QueryCount(), 1);
  (void)b;
}

TEST(SqlEngineState, OpenCatalog) {
  vantrel::testing::TempFolder dir;
  TruqSQL e;
  // Success is -1 and failure 0, the convention the statement tests share.
  EXPECT_EQ(e.OpenCatalog(dir.Path()), -1);
  EXPECT_EQ(e.Catalog(), dir.Path());
  EXPECT_FALSE(e.InMemory());
  // The in-memory name is recognised despite outer spaces and upper case, yet Catalog() hands back
  // the text exactly as given.
  for (const char* mem : {":memory:", " :MEMORY: "}) {
    EXPECT_EQ(e.OpenCatalog(mem), -1) << mem;
    EXPECT_TRUE(e.InMemory());
    EXPECT_EQ(e.Catalog(), mem);
  }
  // Goes back to a real folder first, so that the failing opens have an earlier catalog to leave
  // in place.
  e.OpenCatalog(dir.Path());
  EXPECT_EQ(e.OpenCatalog("/no/such/folder"), 0);
  EXPECT_EQ(e.Error(), "Catalog /no/such/folder does not exist");
  EXPECT_EQ(e.Catalog(), dir.Path());
  EXPECT_FALSE(e.InMemory());
  dir.Write("file", "x");
  EXPECT_EQ(e.OpenCatalog(dir / "file"), 0);
}

struct Catalog {
  vantrel::testing::TempFolder dir;
  Catalog() {
    std::filesystem::create_directory(dir / "cat");
    dir.Write("cat/users.csv", "id;name\n1;ann\n2;bob\n");
    dir.Write("cat/empty.csv", "");
    dir.Write("cat/t.csv", "a;b\n1;2\n");
    // Makes "../t" point at a file that exists, so its refusal must come from the name check and
    // not from a missing file.
    dir.Write("t.csv", "secret\nx\n");  // next to the catalog folder
  }
  std::string Path() const { return dir / "cat"; }
};

TEST(SqlEngineState, OpenTable) {
  Catalog c;
  TruqSQL e;
  EXPECT_FALSE(e.OpenTable("t", true));  // no catalog yet
  EXPECT_EQ(e.GetRecordSetCount(), 0);
  ASSERT_EQ(e.OpenCatalog(c.Path()), -1);

  EXPECT_FALSE(e.OpenTable("Users", true));  // only Users.csv is tried
  EXPECT_EQ(e.GetRecordSetCount(), 0);

  EXPECT_TRUE(e.OpenTable("t", true));
  TruqRecordSet* t = e.GetRecordSet(1);
  ASSERT_NE(t, nullptr);
  EXPECT_EQ(t->Name, "t");
  EXPECT_TRUE(t->Persistent);
  EXPECT_FALSE(t->Modified);
  EXPECT_EQ(t->FieldNames, (std::vector<std::string>{"a", "b"}));
  EXPECT_EQ(t->GetRecordCount(), 1);

  EXPECT_TRUE(e.OpenTable("users", true));
  EXPECT_FALSE(e.OpenTable("USERS", true));
  EXPECT_EQ(e.GetRecordSetCount(), 2);

  // A file without a header returns false but still adds a set with no fields, so false does not
  // mean that nothing was opened.
  EXPECT_FALSE(e.OpenTable("empty", true));
  ASSERT_EQ(e.GetRecordSetCount(), 3);
  EXPECT_EQ(e.GetRecordSet(3)->GetFieldCount(), 0);
  EXPECT_EQ(e.IndexOfRecordSet("empty"), 3);

  // The explicit length 3 keeps the embedded NUL; without it the string would end at "x".
  for (const std::string& bad : {std::string("../t"), std::string("a/b"), std::string("x\0y", 3), std::string(""),
                                 std::string("a\nb")}) {
    EXPECT_FALSE(e.OpenTable(bad, true)) << bad;
    EXPECT_FALSE(IsValidTableName(bad)) << bad;
    EXPECT_EQ(e.TablePath(bad), "");
  }
  EXPECT_EQ(e.GetRecordSetCount(), 3);
  EXPECT_EQ(e.TablePath("t"), c.Path() + "/t.csv");
}

TEST(SqlEngineState, InMemoryCatalogAddsEmptySets) {
  TruqSQL e;
  ASSERT_EQ(e.OpenCatalog(":memory:"), -1);
  // In memory there is no file to load, so the result is false although the set is added. The name
  // check still applies: "../m" leaves the count at 1.
  EXPECT_FALSE(e.OpenTable("m", true));
  ASSERT_EQ(e.GetRecordSetCount(), 1);
  EXPECT_FALSE(e.GetRecordSet(1)->Persistent);
  EXPECT_EQ(e.GetRecordSet(1)->Name, "m");
  EXPECT_FALSE(e.OpenTable("../m", true));
  EXPECT_EQ(e.GetRecordSetCount(), 1);
}

TEST(SqlEngineState, EachEngineHasItsOwnErrorText) {
  TruqSQL a, b;
  // Both engines fail at the same time with different paths. An error buffer shared between them
  // could show one engine's path in the other's message.
  std::thread ta([&] {
    for (int i = 0; i < 200; ++i) a.OpenCatalog("/no/such/a");
  });
  std::thread tb([&] {
    for (int i = 0; i < 200; ++i) b.OpenCatalog("/no/such/b");
  });
  ta.join();
  tb.join();
  EXPECT_EQ(a.Error(), "Catalog /no/such/a does not exist");
  EXPECT_EQ(b.Error(), "Catalog /no/such/b does not exist");
  TruqSQL fresh;
  EXPECT_EQ(fresh.Error(), "");
}

}  // namespace
}  // namespace vantrel::sql
