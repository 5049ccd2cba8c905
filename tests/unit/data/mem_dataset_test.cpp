// The memory data sets: tables, the packet file, blob fields and streams.
#include "data/mem_dataset.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <random>

#include "data/blob_stream.h"
#include "data/db_messages.h"
#include "data/packet_format.h"
#include "data_test_util.h"
#include "rtl/exceptions.h"
#include "rtl/streams.h"

namespace vantrel {
namespace {

// Gives a test its own new directory and removes it with all its contents when the object goes out
// of scope, also when an assertion leaves the test early.
class TempDir {
 public:
  TempDir() {
    // mkdtemp writes the final name over the X characters in place, so this has to be a writable
    // array and not a pointer to a literal.
    char tmpl[] = "/tmp/vantrel_data_XXXXXX";
    FPath = mkdtemp(tmpl);
  }
  ~TempDir() { std::filesystem::remove_all(FPath); }
  std::string operator/(const std::string& name) const { return FPath + "/" + name; }

 private:
  std::string FPath;
};

// Binary mode on both helpers keeps the bytes as they are, which the comparisons of whole files
// need.
std::string ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}
void WriteFile(const std::string& path, const std::string& data) {
  // The temporary stream is flushed and closed at the end of this statement, so the file can be
  // read as soon as the function returns. Earlier contents are replaced.
  std::ofstream(path, std::ios::binary) << data;
}

using testing_data::ExpectDbError;

TEST(MemDataset, TablesFromDefinitions) {
  TMemDataset ds(nullptr);
  ds.FieldDefs()->Add("ID", ftInteger, 0, true);
  ds.FieldDefs()->Add("NAME", ftString, 20);
  // One of two ways to an open, empty table: CreateTable followed by Open here, CreateDataset
  // alone for buf below.
  ds.CreateTable();
  ds.Open();
  EXPECT_EQ(ds.FieldCount(), 2);
  EXPECT_TRUE(ds.IsEmpty());
  EXPECT_TRUE(ds.Bof());
  EXPECT_TRUE(ds.Eof());
  EXPECT_TRUE(ds.FieldByName("ID")->Required());
  ExpectDbError([&] { ds.FieldDefs()->Add("X", ftInteger); }, "Cannot perform this operation on an open dataset");
  ds.Close();
  // Field names clash without regard to case, and the message quotes the new spelling, not the
  // existing one.
  ExpectDbError([&] { ds.FieldDefs()->Add("id", ftInteger); }, "Duplicate field name 'id'");
  TBufDataset buf(nullptr);
  buf.FieldDefs()->Add("A", ftFloat);
  buf.CreateDataset();
  EXPECT_TRUE(buf.Active());
  EXPECT_TRUE(buf.IsEmpty());
  TBufDataset none(nullptr);
  ExpectDbError([&] { none.CreateDataset(); }, "No fields defined");
  TempDir dir;
  // The error must come before the file is created, so that a refused save leaves nothing on disk.
  ExpectDbError([&] { none.SaveToFile(dir / "none.pkt"); }, "No fields defined");
  EXPECT_FALSE(std::filesystem::exists(dir / "none.pkt"));
  // Post and Cancel in browse state change nothing.
  buf.Post();
  buf.Cancel();
  EXPECT_EQ(buf.State(), dsBrowse);
}

// (1,'a'), (2,null), (3,'c'), the third with a memo holding every byte.
std::string AllBytes() {
  std::string s;
  // The counter is an int because an eight-bit one could never reach 256 and the loop would not
  // end.
  for (int i = 0; i < 256; ++i) s.push_back(static_cast<char>(i));
  return s;
}

// Leaves the set open in browse state with the cursor on the third record, as appended. Tests that
// need the first record must call First. It is a template so that different data set classes can
// be filled alike.
template <typename T>
void FillSample(T& ds) {
  ds.FieldDefs()->Add("ID", ftInteger, 0, true);
  ds.FieldDefs()->Add("NAME", ftString, 20);
  ds.FieldDefs()->Add("WHEN", ftDateTime);
  ds.FieldDefs()->Add("MEMO", ftMemo);
  ds.CreateDataset();
  const char* names[] = {"a", nullptr, "c"};
  for (int i = 0; i < 3; ++i) {
    ds.Append();
    ds.FieldByName("ID")->SetAsInteger(i + 1);
    if (names[i]) ds.FieldByName("NAME")->SetAsString(names[i]);
    ds.FieldByName("WHEN")->SetAsString("2024-01-05 13:05:07.042");
    if (i == 2) ds.FieldByName("MEMO")->SetAsString(AllBytes());
    ds.Post();
  }
}

// Loads one saved file into both data set classes. Neither has definitions beforehand, so names,
// types, sizes and required flags must come from the packet, and loading must also open the set.
TEST(MemDataset, SaveAndLoadKeepDefinitionsAndRows) {
  TempDir dir;
  const std::string f = dir / "t.pkt";
  TMemDataset a(nullptr);
  FillSample(a);
  a.SaveToFile(f);
  EXPECT_TRUE(IsDataPacket(ReadFile(f)));
  for (int kind = 0; kind < 2; ++kind) {
    std::unique_ptr<TCustomBufDataset> b;
    if (kind == 0)
      b = std::make_unique<TMemDataset>(nullptr);
    else
      b = std::make_unique<TBufDataset>(nullptr);
    b->LoadFromFile(f);
    ASSERT_TRUE(b->Active());
    ASSERT_EQ(b->FieldDefs()->Count(), 4);
    const TFieldDef* d = b->FieldDefs()->Items(0);
    EXPECT_EQ(d->Name(), "ID");
    EXPECT_EQ(d->DataType(), ftInteger);
    EXPECT_TRUE(d->Required());
    EXPECT_EQ(b->FieldDefs()->Items(1)->Size(), 20);
    EXPECT_FALSE(b->FieldDefs()->Items(1)->Required());
    EXPECT_EQ(b->FieldDefs()->Items(3)->DataType(), ftMemo);
    EXPECT_EQ(b->RecordCount(), 3);
    std::string ids, names;
    for (b->First(); !b->Eof(); b->Next()) {
      ids += b->FieldByName("ID")->AsString();
      names += b->FieldByName("NAME")->IsNull() ? "<null>" : b->FieldByName("NAME")->AsString();
      EXPECT_EQ(b->FieldByName("WHEN")->AsString(), "2024-01-05 13:05:07.042");
      // Loaded rows start out unmodified, although in the set that was saved they had been
      // appended. The edit at the end of the loop shows that tracking starts from there.
      EXPECT_EQ(b->UpdateStatus(), usUnmodified);
    }
    EXPECT_EQ(ids, "123");
    EXPECT_EQ(names, "a<null>c");
    b->Last();
    EXPECT_EQ(b->FieldByName("MEMO")->AsString(), AllBytes());
    b->First();
    EXPECT_TRUE(b->FieldByName("MEMO")->IsNull());
    // Saved again, the file is the same.
    const std::string g = dir / "u.pkt";
    b->SaveToFile(g);
    // Byte equality means that a packet depends on nothing but definitions and rows, not on the
    // class or on how the rows got there.
    EXPECT_EQ(ReadFile(g), ReadFile(f));
    b->Edit();
    b->FieldByName("NAME")->SetAsString("e");
    b->Post();
    EXPECT_EQ(b->UpdateStatus(), usModified);
  }
}

// The edit is left open on purpose: SaveToFile has to post it, put the set back in browse state
// and write the new value.
TEST(MemDataset, SaveDuringAnEditPostsItFirst) {
  TempDir dir;
  TMemDataset a(nullptr);
  FillSample(a);
  a.First();
  a.Edit();
  a.FieldByName("NAME")->SetAsString("posted");
  a.SaveToFile(dir / "p.pkt");
  EXPECT_EQ(a.State(), dsBrowse);
  TMemDataset b(nullptr);
  b.LoadFromFile(dir / "p.pkt");
  // Read without a call to First, so this also needs loading to leave the cursor on the first
  // record.
  EXPECT_EQ(b.FieldByName("NAME")->AsString(), "posted");
}

TEST(MemDataset, DamagedPacketsAreRefused) {
  TempDir dir;
  const std::string f = dir / "t.pkt";
  TMemDataset a(nullptr);
  FillSample(a);
  a.SaveToFile(f);
  const std::string good = ReadFile(f);
  const std::string bad = dir / "bad.pkt";
  // Writes the data, loads it into a new set and expects one fixed message with the path, whatever
  // the damage. A failed load must leave the set closed.
  auto refused = [&](const std::string& data, const char* what) {
    SCOPED_TRACE(what);
    WriteFile(bad, data);
    TMemDataset b(nullptr);
    ExpectDbError([&] { b.LoadFromFile(bad); }, "Invalid data packet in file " + bad);
    EXPECT_FALSE(b.Active());
  };
  // Tries every shorter length, from the empty file to one byte short, so a cut inside any part of
  // the packet is covered.
  for (std::size_t cut = 0; cut < good.size(); ++cut) refused(good.substr(0, cut), "cut");
  // The record count (after the field definitions) made larger.
  std::string damaged = good;
  const std::size_t countAt = good.size() - 8;  // find the count by decoding positions
  TDataPacket p;
  ASSERT_TRUE(DecodePacket(good, p));
  // Walks to the record count: 16 bytes of header, then for each field its name and 11 fixed
  // bytes. ID takes 13 and NAME, WHEN and MEMO take 15 each, so the count is at 16 + 58 = 74.
  std::size_t pos = 16;
  for (const auto& d : p.Fields) pos += 2 + d.Name.size() + 4 + 4 + 1;
  uint32_t count = 0;
  // Copied with memcpy because the position need not be aligned for a 32-bit read. Finding 3 there
  // proves that the walk ended at the right place.
  std::memcpy(&count, damaged.data() + pos, 4);
  EXPECT_EQ(count, 3u);
  // 4 asks for one row more than there is, the largest value for far more than the input could
  // hold, and 2 leaves the bytes of a row unread.
  for (uint32_t v : {4u, 0xFFFFFFFFu, 2u}) {
    std::memcpy(damaged.data() + pos, &v, 4);
    refused(damaged, "count");
  }
  (void)countAt;
  refused("ID;NAME\n1;a\n", "text");
  refused(good + "x", "trailing");
  std::string type = good;
  type[16 + 2 + 2] = 99;  // the first field's type
  refused(type, "type");
  // Random damage never reads outside the input (checked under ASan).
  std::mt19937 rng(7);
  for (int i = 0; i < 300; ++i) {
    std::string d = good;
    // The result is ignored because a changed byte may still give a valid packet, for example
    // inside the memo text.
    d[rng() % d.size()] = static_cast<char>(rng());
    TDataPacket q;
    (void)DecodePacket(d, q);
  }
}

TEST(MemDataset, BlobStreamsAndFields) {
  TempDir dir;
  TMemDataset ds(nullptr);
  FillSample(ds);
  auto* memo = static_cast<TBlobField*>(ds.FieldByName("MEMO"));
  ds.First();
  // The error is due when the stream is created, before anything is written. The unique_ptr frees
  // the stream should the call return one after all.
  ExpectDbError([&] { std::unique_ptr<TStream>(ds.CreateBlobStream(memo, bmWrite)); },
                "Dataset not in edit or insert mode");
  ExpectDbError([&] { memo->SetAsString("x"); }, "Dataset not in edit or insert mode");
  // A read stream needs no edit state.
  ds.Last();
  {
    std::unique_ptr<TStream> s(ds.CreateBlobStream(memo, bmRead));
    EXPECT_EQ(s->Size(), 256);
  }
  EXPECT_EQ(memo->BlobSize(), 256);
  // A file through the field: load, post, save gives the same bytes.
  const std::string src = dir / "src.bin";
  const std::string dst = dir / "dst.bin";
  // Longer than a 16-bit length could express, and random, so a shortened or altered copy would
  // show.
  std::string content(70000, '\0');
  std::mt19937 rng(3);
  for (char& c : content) c = static_cast<char>(rng());
  WriteFile(src, content);
  ds.Edit();
  // The flag follows the edit: false after Edit, true once the field is loaded, false again after
  // Post.
  EXPECT_FALSE(memo->IsModified());
  memo->LoadFromFile(src);
  EXPECT_TRUE(memo->IsModified());
  EXPECT_EQ(memo->BlobSize(), 70000);
  ds.Post();
  EXPECT_FALSE(memo->IsModified());
  memo->SaveToFile(dst);
  EXPECT_EQ(ReadFile(dst), content);
  // A write stream hands back its contents when freed in edit state.
  ds.Edit();
  {
    std::unique_ptr<TStream> s(ds.CreateBlobStream(memo, bmReadWrite));
    // The stream opens with the present contents, so writing from the end makes 70000 + 2 bytes.
    // The field gets them when the inner block ends and frees the stream.
    s->Seek(0, TStream::soFromEnd);
    s->Write("!!", 2);
  }
  EXPECT_EQ(memo->BlobSize(), 70002);
  // Cancel has to undo blob changes too, even those that came in through a stream.
  ds.Cancel();
  EXPECT_EQ(memo->BlobSize(), 70000);
  // Empty contents read as null.
  ds.Edit();
  memo->SetAsString("");
  ds.Post();
  EXPECT_TRUE(memo->IsNull());
  ExpectDbError([&] { std::unique_ptr<TStream>(ds.CreateBlobStream(ds.FieldByName("ID"), bmRead)); },
                "Field 'ID' is not a blob field");
}

TEST(BlobStream, Bounds) {
  TBlobContentStream s;
  s.SetContents("0123456789");
  char buf[100];
  EXPECT_EQ(s.Read(buf, 100), 10);
  EXPECT_EQ(s.Read(buf, 100), 0);
  // Seeking before the start is allowed; it is the use of that position that differs: a read
  // returns 0 and a write throws.
  s.Seek(-5, TStream::soFromBeginning);
  EXPECT_EQ(s.Read(buf, 4), 0);
  EXPECT_THROW(s.Write("x", 1), EWriteError);
  // Writing beyond the end fills the gap with zero bytes: ten of them from 10 to 19, then "ab", 22
  // in all.
  s.Seek(20, TStream::soFromBeginning);
  EXPECT_EQ(s.Write("ab", 2), 2);
  EXPECT_EQ(s.Size(), 22);
  EXPECT_EQ(s.Contents().substr(10, 10), std::string(10, '\0'));
  EXPECT_EQ(s.Contents().substr(20), "ab");
  // The truncating style keeps only what lies before the position.
  TBlobContentStream t(true);
  t.SetContents("0123456789");
  t.Seek(3, TStream::soFromBeginning);
  t.Write("abcde", 5);
  EXPECT_EQ(t.Contents(), "012abcde");
  // The contents are 8 long, so position 12 leaves a gap of four zeros before the z. The expected
  // string is given its length, 13, because it would otherwise end at the first zero.
  t.Seek(12, TStream::soFromBeginning);
  t.Write("z", 1);
  EXPECT_EQ(t.Contents(), std::string("012abcde\0\0\0\0z", 13));
}

// Copies of a bookmark share one counted block. Freeing b gives up its share and leaves the copy
// as sole holder.
TEST(Bookmarks, FreeingReleasesTheBlock) {
  TMemDataset ds(nullptr);
  FillSample(ds);
  ds.Last();
  for (int i = 0; i < 100; ++i) {
    TBookmark b = ds.GetBookmark();
    TBookmark shared = b;
    EXPECT_EQ(b.RefCount(), 2);
    ds.FreeBookmark(b);
    EXPECT_EQ(shared.RefCount(), 1);
    ds.FreeBookmark(shared);
  }
}

}  // namespace
}  // namespace vantrel
