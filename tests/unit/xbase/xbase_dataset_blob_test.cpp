// The table data set's memo stream and direct memo operations, the
// table-creation component (with its console question run in a child
// process) and the process-wide alias list.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <fstream>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "data/fields.h"
#include "rtl/exceptions.h"
#include "rtl/streams.h"
#include "xbase/alias_list.h"
#include "xbase_dataset_fixtures.h"

namespace vantrel::xbase_dataset_blob_test {
namespace {

using xbtest::DataSetOver;
using xbtest::MakeDbf;
using xbtest::Raised;
using xbtest::ReadBytes;
using xbtest::ScratchDir;
using xbtest::WriteBytes;

// NAME C(10), NOTE M in a dBase III table with an empty memo file.
struct MemoTable {
  // Declared before ds, so the data set is destroyed first, while the folder object still exists.
  ScratchDir dir;
  std::unique_ptr<TZivazadDataSet> ds;
  explicit MemoTable(int records = 1) {
    std::vector<std::string> recs;
    // The leading space is the record's live flag, followed by the NAME text. No memo number is
    // given, and the first test relies on NOTE being null at the start.
    for (int i = 0; i < records; ++i) recs.push_back(" R" + std::to_string(i + 1));
    WriteBytes(dir / "m.dbf", MakeDbf(0x83, {{"NAME", 'C', 10, 0}, {"NOTE", 'M', 10, 0}}, recs));
    WriteBytes(dir / "m.dbt", xbtest::NewMemoDb3());
    ds = DataSetOver(dir, "m.dbf");
    ds->Open();
  }
  TField* Note() { return ds->FieldByName("NOTE"); }
  std::unique_ptr<TStream> Stream(TBlobStreamMode m) {
    return std::unique_ptr<TStream>(ds->CreateBlobStream(Note(), m));
  }
  // Replaces the whole memo of the current record in one edit. The inner block destroys the stream
  // before Post, so no write stream is still open when the record is posted.
  void Store(const std::string& s) {
    ds->Edit();
    {
      auto w = Stream(bmWrite);
      w->Write(s);
    }
    ds->Post();
  }
  std::string Contents() {
    auto r = Stream(bmRead);
    std::string out(static_cast<size_t>(r->Size()), '\0');
    if (!out.empty()) r->ReadBuffer(out.data(), static_cast<int64_t>(out.size()));
    return out;
  }
};

// The steps build on one memo: ten bytes, cut to 8, stretched to 22, emptied, then "peer".
// Changing one write shifts the sizes expected further down.
TEST(XbaseDataSetBlob, StreamReadsWritesAndBounds) {
  MemoTable t;
  EXPECT_TRUE(t.Note()->IsNull());
  t.Store("0123456789");
  EXPECT_FALSE(t.Note()->IsNull());
  char buf[100];
  {
    auto r = t.Stream(bmRead);
    EXPECT_EQ(r->Read(buf, 100), 10);
    EXPECT_EQ(std::string(buf, 10), "0123456789");
    EXPECT_EQ(r->Read(buf, 100), 0);
    // Seek accepts a position before the start; the read there returns 0 bytes and does not raise.
    r->Seek(-5, TStream::soFromBeginning);
    EXPECT_EQ(r->Read(buf, 10), 0);
  }
  t.ds->Edit();
  {
    auto rw = t.Stream(bmReadWrite);
    // A write in the middle drops what lay behind it: 3 kept bytes plus the 5 of "abcde" give size
    // 8, so the old "89" is gone.
    rw->Seek(3, TStream::soFromBeginning);
    rw->Write("abcde");
    EXPECT_EQ(rw->Size(), 8);
  }
  t.ds->Post();
  EXPECT_EQ(t.Contents(), "012abcde");
  t.ds->Edit();
  {
    auto rw = t.Stream(bmReadWrite);
    // Writing past the end fills the gap with zero bytes: 8 old bytes, 12 zeros up to position 20,
    // then 2 new ones make 22.
    rw->Seek(20, TStream::soFromBeginning);
    rw->Write("xy");
    EXPECT_EQ(rw->Size(), 22);
    // Unlike a read, a write at a negative position raises, and the 22 bytes already in the stream
    // are still posted.
    rw->Seek(-1, TStream::soFromBeginning);
    EXPECT_THROW(rw->Write("q"), EWriteError);
  }
  t.ds->Post();
  EXPECT_EQ(t.Contents(), std::string("012abcde") + std::string(12, '\0') + "xy");

  // Not editing: no write stream; a modified read stream writes nothing.
  EXPECT_EQ(Raised([&] { t.Stream(bmWrite); }), "Dataset not in edit or insert mode");
  {
    auto r = t.Stream(bmRead);
    r->Write("zzz");
  }
  EXPECT_EQ(t.Contents().substr(0, 3), "012");

  // The direct operations.
  EXPECT_EQ(t.ds->GetBlobSize(t.Note()), 22u);
  std::vector<char> all(22);
  EXPECT_EQ(t.ds->GetBlob(t.Note(), all.data(), all.size()), 22);
  EXPECT_EQ(std::string(all.data(), 3), "012");
  char small[4];
  // A buffer shorter than the memo gets a partial copy, and the result is the count copied, 4, not
  // the memo's 22.
  EXPECT_EQ(t.ds->GetBlob(t.Note(), small, sizeof small), 4);
  EXPECT_EQ(Raised([&] { t.ds->SetBlob(t.Note(), "ab", 2); }), "Dataset not in edit or insert mode");

  // An empty memo: 0 bytes, the field null.
  t.Store("");
  EXPECT_TRUE(t.Note()->IsNull());
  EXPECT_EQ(t.ds->GetBlobSize(t.Note()), 0u);
  EXPECT_TRUE(t.ds->HandlerPointerHome());

  t.Store("peer");
  t.ds->Close();
  // The peer shows memo bytes in hex: 70 65 65 72 is "peer".
  const auto lines = xbtest::PeerRead(t.dir / "m.dbf");
  EXPECT_EQ(lines, (std::vector<std::string>{" |NAME=R1|NOTE=70656572"}));
}

// The record points to memo 99 in a newly made memo file. Open and NAME work all the same; the bad
// number matters only once a stream on NOTE is asked for, and the record stays readable after that
// exception.
TEST(XbaseDataSetBlob, MemoPastItsFileIsRefusedWhenRead) {
  ScratchDir dir;
  WriteBytes(dir / "m.dbf", MakeDbf(0x83, {{"NAME", 'C', 10, 0}, {"NOTE", 'M', 10, 0}}, {" R1               99"}));
  WriteBytes(dir / "m.dbt", xbtest::NewMemoDb3());
  auto ds = DataSetOver(dir, "m.dbf");
  ds->Open();
  EXPECT_EQ(ds->FieldByName("NAME")->AsString(), "R1");
  const std::string msg = Raised([&] { std::unique_ptr<TStream> s(ds->CreateBlobStream(ds->FieldByName("NOTE"), bmRead)); });
  EXPECT_EQ(msg.rfind("Memo record is bad in ", 0), 0u) << msg;
  EXPECT_EQ(ds->FieldByName("NAME")->AsString(), "R1");
  EXPECT_TRUE(ds->HandlerPointerHome());
}

// Runs Execute in a child process with Input on standard input; the child's
// standard output and result.
struct Answer {
  bool result = false;
  std::string output;
};

// A separate process lets descriptors 0 and 1 be replaced without touching the test runner's. The
// child works on a copy of c, so changes to the objects are lost with it; only what it writes to
// disk lasts into the next call.
Answer ExecuteInChild(TCreateZivazadDataSet& c, const ScratchDir& dir, const std::string& Input, bool closedInput) {
  const std::string in = dir / "stdin.txt", out = dir / "stdout.txt";
  WriteBytes(in, std::vector<uint8_t>(Input.begin(), Input.end()));
  const pid_t pid = fork();
  if (pid == 0) {
    // Closed input means end of file at the first read, not a missing descriptor.
    const int fi = closedInput ? open("/dev/null", O_RDONLY) : open(in.c_str(), O_RDONLY);
    const int fo = open(out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    dup2(fi, 0);
    dup2(fo, 1);
    bool r = false;
    try {
      r = c.Execute();
    } catch (...) {
      // _exit skips destructors and exit handlers, so the child does not tear down the parent's
      // fixtures. Status 3 reaches the caller as result false, the same as a refusal.
      _exit(3);
    }
    // _exit does not flush stdio buffers; without this the question could be missing from the
    // output file.
    std::fflush(stdout);
    _exit(r ? 0 : 1);
  }
  int status = 0;
  waitpid(pid, &status, 0);
  const auto bytes = ReadBytes(out);
  return {WEXITSTATUS(status) == 0, std::string(bytes.begin(), bytes.end())};
}

TEST(XbaseDataSetBlob, CreationComponent) {
  ScratchDir dir;
  TCreateZivazadDataSet c(nullptr);
  EXPECT_EQ(Raised([&] { c.Execute(); }), "A table is not assigned to this object");
  auto ds = DataSetOver(dir, "n.dbf");
  c.SetDBFTable(ds.get());
  EXPECT_EQ(Raised([&] { c.Execute(); }), "Field list is invalid");
  struct Case {
    std::vector<std::string> lines;
    bool valid;
  };
  // Refused are a name repeated in another case, a type of two letters, missing parts and a length
  // that is no number. Blank lines are skipped and extra semicolons at the end are allowed.
  for (const Case& k : {Case{{"NAME;C;20;0", "name;C;5;0"}, false}, Case{{"NAME;CC;20;0"}, false},
                        Case{{"NAME"}, false}, Case{{"NAME;C;x;0"}, false},
                        Case{{"", "NAME;C;20;0", "  ", "QTY;N;5;0;;"}, true}}) {
    TStringList lines;
    for (const auto& l : k.lines) lines.Add(l);
    c.SetCreateFields(&lines);
    if (!k.valid) {
      EXPECT_EQ(Raised([&] { c.Execute(); }), "Field list is invalid") << k.lines[0];
      continue;
    }
    c.SetDBFType(TXBASEDBFType::FoxPro);
    // Execute leaves the table open, which the check after the loop needs for its open-table
    // message.
    EXPECT_TRUE(c.Execute());
    EXPECT_TRUE(ds->Active());
    EXPECT_EQ(ds->GetSchema(), "NAME,C,20,0\r\nQTY,N,5,0\r\n");
  }
  EXPECT_EQ(Raised([&] { c.Execute(); }), "Cannot perform this operation on an open table");
  ds->Close();

  // The table exists now: the question and its answers.
  const std::string prompt = "Table exists.  Do you want to overwrite?\n";
  struct Reply {
    std::string input;
    bool closed;
    bool result;
  };
  // A y or Yes recreates the table in the child, so the next round still finds one and asks again.
  // End of input counts as no.
  for (const Reply& r : {Reply{"n\n", false, false}, Reply{"y\n", false, true}, Reply{"Yes\n", false, true},
                         Reply{"", true, false}}) {
    const Answer a = ExecuteInChild(c, dir, r.input, r.closed);
    EXPECT_EQ(a.result, r.result) << r.input;
    EXPECT_EQ(a.output, prompt) << r.input;
  }
  c.SetAutoOverwrite(true);
  EXPECT_EQ(ExecuteInChild(c, dir, "n\n", false).output, "");
  c.SetAutoOverwrite(false);
  // The setting is process-wide and inherited through fork, so it is changed before the child
  // starts and restored afterwards. Execute then returns false although a y is waiting.
  SetConsolePromptsAllowed(false);
  const Answer quiet = ExecuteInChild(c, dir, "y\n", false);
  SetConsolePromptsAllowed(true);
  EXPECT_FALSE(quiet.result);
  EXPECT_EQ(quiet.output, "");
}

TEST(XbaseDataSetBlob, AliasesFromTheConfigurationFile) {
  ScratchDir dir;
  const std::string conf = dir / "xbase.conf";
  // Only lines below [Alias] count. The comment is dropped, while a line without "=" and the
  // blanks around "=" are kept as written.
  std::ofstream(conf) << "[Other]\nA=1\n[Alias]\nDATA=/x\n; a comment\nplain line\nSHOP = /srv/shop\n";
  ::setenv("VANTREL_XBASE_CONF", conf.c_str(), 1);
  LoadConfiguration();
  EXPECT_EQ(AliasEntries(), (std::vector<std::string>{"DATA=/x", "plain line", "SHOP = /srv/shop"}));
  EXPECT_EQ(Raised([] { TZivazadDataSet::AddAlias("data", "/y"); }), "Alias DATA already assigned");
  TZivazadDataSet::AddAlias(" tables ", " /srv/t ");
  TZivazadDataSet ds(nullptr);
  ds.SetDatabaseName("tables");
  EXPECT_EQ(ds.ConvertDatabaseNameAlias(), "/srv/t/");
  // A folder used as database name registers itself as an alias, without its final slash;
  // resolving it puts the slash back.
  ds.SetDatabaseName("/srv/tables/");
  EXPECT_EQ(ds.DatabaseAlias(), "/srv/tables");
  EXPECT_EQ(AliasEntries().back(), "/srv/tables=/srv/tables");
  EXPECT_EQ(ds.ConvertDatabaseNameAlias(), "/srv/tables/");
  ds.SetDatabaseName("default directory");
  EXPECT_EQ(ds.ConvertDatabaseNameAlias(), ProgramFolder());
  EXPECT_EQ(ProgramFolder().back(), '/');
  TStringList names;
  ds.GetDatabaseNames(&names);
  // Three entries come from the file, one from AddAlias and one from the folder name; "default
  // directory" adds none.
  ASSERT_EQ(names.Count(), 5);
  EXPECT_EQ(names.Get(0), "DATA");
  EXPECT_EQ(names.Get(1), "plain line");
  EXPECT_EQ(names.Get(3), "TABLES");

  // Threads adding and resolving at once (run under the sanitizers).
  std::vector<std::thread> threads;
  for (int t = 0; t < 8; ++t)
    threads.emplace_back([t] {
      for (int i = 0; i < 200; ++i) {
        // The thread and loop numbers make each name unique, so no AddAlias is refused as a
        // duplicate and the final count is 5 + 1600.
        const std::string name = "T" + std::to_string(t) + "_" + std::to_string(i);
        TZivazadDataSet::AddAlias(name, "/p/" + name);
        TZivazadDataSet d(nullptr);
        d.SetDatabaseName(name);
        if (d.ConvertDatabaseNameAlias() != "/p/" + name + "/") std::abort();
      }
    });
  for (auto& th : threads) th.join();
  EXPECT_EQ(AliasEntries().size(), 5u + 8u * 200u);

  ::setenv("VANTREL_XBASE_CONF", (dir / "missing.conf").c_str(), 1);
  // Loading replaces the list instead of adding to it, so a missing file leaves it empty. This
  // also clears the shared list for later tests in the process.
  LoadConfiguration();
  EXPECT_TRUE(AliasEntries().empty());
  ::unsetenv("VANTREL_XBASE_CONF");
}

}  // namespace
}  // namespace vantrel::xbase_dataset_blob_test
