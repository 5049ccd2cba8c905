/*
 * Runs QJJAMOBJ against real message base files and compares both its answers and the raw bytes on
 * disk. The .jhr file holds a 1024-byte base header followed by the messages' headers and
 * subfields, .jdt the text, .jdx one key and header offset per message number, and .jlr the
 * last-read records. The usual order of a write is LockMB, NewMessage or EditMessage, AddSubs and
 * AddMsgText, Post, UnlockMB. A call reports through its return value and through APIMsg, and the
 * tests check both because they can differ. The later tests set several objects, threads or
 * processes against each other on one base.
 */
#include "documents/jam/jam_base.h"

#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstring>
#include <future>
#include <memory>
#include <thread>

#include "documents/jam/jam_dates.h"
#include "jam_test_util.h"
#include "rtl/strings.h"
#include "util/digest/checksums.h"

namespace vantrel {
namespace {

using jamtest::HdrInfo;
using jamtest::IdxRec;
using jamtest::Message;
using jamtest::Read32;
using jamtest::Sub;

// Fixture with the steps shared by the tests: opening a base, posting a complete message and
// unpacking a subfield list.
class Jam : public jamtest::JamFolder {
 protected:
  // The caller owns the object, and destroying it closes the base. OpenMB creates the files when
  // they are missing, so this also makes a new base.
  std::unique_ptr<QJJAMOBJ> Open(const std::string& Name = "mb") {
    auto j = std::make_unique<QJJAMOBJ>();
    j->SetPathFilename(Base(Name));
    EXPECT_TRUE(j->OpenMB());
    return j;
  }
  // Adds one message to Who with the given subfields and text lines.
  static int32_t Add(QJJAMOBJ& J, const std::string& Who, const std::vector<std::string>& Lines = {"Hello"}) {
    int32_t n = 0;
    EXPECT_TRUE(J.LockMB(true));
    EXPECT_TRUE(J.NewMessage(Who, n));
    EXPECT_TRUE(J.AddSubs(JAMSFLD_RECVRNAME, Who));
    // False for the first line starts a new text; true afterwards adds to it.
    bool append = false;
    for (const auto& l : Lines) {
      EXPECT_TRUE(J.AddMsgText(l, append));
      append = true;
    }
    J.Post(0);
    // Passing true raises the base's ModCounter by one, which the tests with a child process and
    // with two writers rely on.
    EXPECT_TRUE(J.UnlockMB(true));
    return n;
  }
  struct Node {
    uint16_t Type;
    std::string Value;
  };
  // The nodes of a list GetSubs returned, which then frees it: the list
  // is the caller's.
  static std::vector<Node> Walk(CHEATSUBSPTR Head) {
    std::vector<Node> r;
    CHEATSUBSPTR P = Head;
    while (P != nullptr) {
      Node n;
      void* v;
      // A node is packed: the type in bytes 0 to 1, the value pointer from byte 2 and the next
      // pointer from byte 10. The pointers are not aligned, so they are copied out with memcpy.
      // The offset 10 assumes 8-byte pointers.
      std::memcpy(&n.Type, reinterpret_cast<char*>(P), 2);
      std::memcpy(&v, reinterpret_cast<char*>(P) + 2, sizeof v);
      // Copies the text, because the list it belongs to is freed before this function returns.
      n.Value = std::string(AStrBlockView(v));
      r.push_back(n);
      std::memcpy(&P, reinterpret_cast<char*>(P) + 10, sizeof P);
    }
    DisposeSubs(Head);
    return r;
  }
};

TEST_F(Jam, NewBase) {
  auto j = Open();
  const std::string info = Bytes(Base() + ".jhr");
  // The base header has a fixed size, so the first message header lies at offset 1024.
  ASSERT_EQ(info.size(), 1024u);
  EXPECT_EQ(info.substr(0, 4), std::string("JAM\0", 4));
  EXPECT_EQ(Read32(info, 4), 1709622249);
  EXPECT_EQ(Read32(info, 16), -1);
  EXPECT_EQ(Read32(info, 20), 1);
  EXPECT_EQ(info.substr(8, 8), std::string(8, '\0'));
  EXPECT_EQ(info.substr(24), std::string(1000, '\0'));
  for (const char* ext : {".jdt", ".jdx", ".jlr"}) EXPECT_EQ(Bytes(Base() + ext), "") << ext;
  EXPECT_EQ(j->Status(), jsOpening);
  EXPECT_TRUE(j->IsOpen());
  // Opening an open base counts as success and only APIMsg tells that nothing was done. CreateMB
  // acts the same way here and leaves the open base alone.
  EXPECT_TRUE(j->OpenMB());
  EXPECT_EQ(j->APIMsg(), JAMAPIMSG_ISOPEN);
  EXPECT_TRUE(j->CreateMB());
  EXPECT_EQ(j->APIMsg(), JAMAPIMSG_ISOPEN);
  // Gives the files some content, so that the sizes at the end show that CreateMB on a closed base
  // starts it afresh.
  Add(*j, "Bob");
  j->CloseMB();
  testing::internal::CaptureStdout();
  EXPECT_TRUE(j->CreateMB());
  EXPECT_EQ(testing::internal::GetCapturedStdout(), "Creating MB " + Base() + "\n");
  EXPECT_EQ(Bytes(Base() + ".jhr").size(), 1024u);
  EXPECT_EQ(Bytes(Base() + ".jdt"), "");
}

TEST_F(Jam, WritingAMessage) {
  auto j = Open();
  ASSERT_TRUE(j->LockMB(true));
  int32_t n = 0;
  ASSERT_TRUE(j->NewMessage("Bob", n));
  EXPECT_EQ(n, 1);
  EXPECT_EQ(j->Status(), jsInsert);
  // Read before Post: NewMessage puts the header on disk at once, 76 bytes after the first 1024.
  std::string h = Bytes(Base() + ".jhr");
  ASSERT_EQ(h.size(), 1100u);
  std::string want("JAM\0\x01\x00\x00\x00", 8);
  // Seventeen 32-bit numbers after the 8 bytes above make up the 76 bytes. Message number 1 is the
  // eleventh of them, at offset 48.
  for (int64_t v : {0, 0, -1, -1, 0, 0, 0, 0, 1709622249, 0, 1, 1, 0, 0, 0, -1, 0}) jamtest::Le32(want, v);
  EXPECT_EQ(h.substr(1024), want);
  // Low byte first: the recipient key 0x0A344EBF, then the header offset 0x400, which is 1024.
  EXPECT_EQ(Bytes(Base() + ".jdx"), std::string("\xBF\x4E\x34\x0A\x00\x04\x00\x00", 8));
  ASSERT_TRUE(j->AddSubs(3, "Bob"));
  // Eight bytes of type and length, then the data without a terminator, so "Bob" takes 11 bytes.
  // The literal is split because the B would otherwise be read as part of the hex escape.
  EXPECT_EQ(Bytes(Base() + ".jhr").substr(1100), std::string("\x03\x00\x00\x00\x03\x00\x00\x00" "Bob", 11));
  EXPECT_EQ(j->Hdr().SubfieldLen, 11);
  ASSERT_TRUE(j->AddMsgText("Hello", false));
  j->Post(0);
  ASSERT_TRUE(j->UnlockMB(true));
  h = Bytes(Base() + ".jhr");
  // Post has brought the header on disk up to date: 11 bytes of subfields at offset 8, and at
  // offset 64 a text length of 6, "Hello" plus its line end.
  EXPECT_EQ(Read32(h, 1024 + 8), 11);
  EXPECT_EQ(Read32(h, 1024 + 64), 6);
  EXPECT_EQ(Bytes(Base() + ".jdt"), "Hello\r");
  EXPECT_EQ(Read32(h, 8), 1);   // ModCounter
  EXPECT_EQ(Read32(h, 12), 1);  // ActiveMsgs
  EXPECT_EQ(Read32(h, 24), 1);  // HighWater
}

// A line of up to 67 characters gets a hard end, \r, and one from 68 on a soft end, \x8D, which
// lets a reader join it with the next line. A long line that starts with a blank or a quote mark
// such as "ab>" keeps the hard end. A line that already ends in \r, \x8D or NUL is stored
// unchanged.
TEST_F(Jam, LineEnds) {
  const std::string l67(67, 'a'), l68(68, 'a'), l80(80, 'a');
  // Both special lines are 80 long like l80, so only the way they begin can account for the
  // different end.
  const std::string blank80 = " " + std::string(79, 'a');
  const std::string quote80 = "ab>" + std::string(77, 'a');
  const struct {
    std::string S, Stored;
  } cases[] = {{"Hello", "Hello\r"},  {"", "\r"},
               {l67, l67 + "\r"},      {l68, l68 + "\x8D"},
               {l80, l80 + "\x8D"},    {blank80, blank80 + "\r"},
               {quote80, quote80 + "\r"}, {"x\r", "x\r"},
               {"x\x8D", "x\x8D"},     {std::string("x\0", 2), std::string("x\0", 2)}};
  auto j = Open();
  for (const auto& c : cases) {
    int32_t n;
    ASSERT_TRUE(j->NewMessage("x", n));
    // The old size of the text file is where the new text must start, which TxtOffset confirms
    // below.
    const auto before = Bytes(Base() + ".jdt").size();
    ASSERT_TRUE(j->AddMsgText(c.S, true));  // the first line starts a new text whatever Append says
    j->Post(0);
    EXPECT_EQ(Bytes(Base() + ".jdt").substr(before), c.Stored);
    EXPECT_EQ(j->Hdr().TxtOffset, static_cast<int32_t>(before));
  }
  int32_t n;
  ASSERT_TRUE(j->NewMessage("x", n));
  ASSERT_TRUE(j->AddMsgText("one", false));
  ASSERT_TRUE(j->AddMsgText("two", true));
  // Two lines of three characters, each with its line end: 4 + 4.
  EXPECT_EQ(j->Hdr().TxtLen, 8);
}

TEST_F(Jam, Reading) {
  auto j = Open();
  Add(*j, "Bob", {"abc", "def"});
  // The line already ends in \x8D, so nothing is added and the stored text is 101 bytes.
  Add(*j, "Long", {std::string(100, 'x') + "\x8D"});
  int32_t n;
  ASSERT_TRUE(j->LockMB(true));
  ASSERT_TRUE(j->NewMessage("Spaced", n));
  ASSERT_TRUE(j->AddMsgText(std::string(78, 'y') + " " + std::string(20, 'z') + "\r", false));
  j->Post(0);
  ASSERT_EQ(j->GotoMsg(1), 1);
  EXPECT_EQ(j->APIMsg(), 0);
  EXPECT_EQ(j->Status(), jsBrowse);
  const auto nodes = Walk(j->GetSubs());
  ASSERT_EQ(nodes.size(), 1u);
  EXPECT_EQ(nodes[0].Type, 3);
  EXPECT_EQ(nodes[0].Value, "Bob");
  EXPECT_EQ(Walk(j->GetSubs()).size(), 1u);  // asked again, the same list
  // The code after each line is 0 while text remains and 14 once the end is reached. Message 1 is
  // asked once too often and gives an empty line with 14. The 100 characters of message 2 have no
  // blank and are cut into 69 and 31. Message 3 breaks at its blank, which belongs to neither
  // line.
  const struct {
    int32_t Msg;
    std::vector<std::pair<std::string, int32_t>> Lines;
  } texts[] = {{1, {{"abc", 0}, {"def", 14}, {"", 14}}},
               {2, {{std::string(69, 'x'), 0}, {std::string(31, 'x'), 14}}},
               {3, {{std::string(78, 'y'), 0}, {std::string(20, 'z'), 14}}}};
  for (const auto& t : texts) {
    ASSERT_EQ(j->GotoMsg(t.Msg), t.Msg);
    bool first = true;
    for (const auto& [line, code] : t.Lines) {
      // True starts again at the beginning of the text; false goes on from where the last call
      // stopped.
      EXPECT_EQ(j->GetMsgText(first), line) << t.Msg;
      EXPECT_EQ(j->APIMsg(), code) << t.Msg;
      first = false;
    }
  }
  EXPECT_EQ(j->Hdr().Signature[3], '\0');
  ASSERT_TRUE(j->NewMessage("x", n));
  // A message without subfields gives a null list together with an error code, not an empty list.
  EXPECT_EQ(j->GetSubs(), nullptr);
  EXPECT_EQ(j->APIMsg(), JAMAPIMSG_CANTRDFILE);
}

// Keys ignore case. They equal the common CRC-32 without its final inversion: for "abc" that CRC
// is 0x352441C2, and its inverse is 0xCADBBE3D. An empty name therefore leaves the starting value
// 0xFFFFFFFF, which is the -1 that the index uses for no recipient.
TEST_F(Jam, RecipientKeys) {
  const struct {
    const char* Name;
    uint32_t Key;
  } keys[] = {{"bob", 0x0A344EBFu}, {"abc", 0xCADBBE3Du}, {"", 0xFFFFFFFFu}, {"BoB", 0x0A344EBFu}};
  for (const auto& k : keys) EXPECT_EQ(static_cast<uint32_t>(JamNameKey(k.Name)), k.Key) << k.Name;
  // For the same "abc" this differs from JamNameKey, so the two functions cannot replace each
  // other.
  EXPECT_EQ(static_cast<uint32_t>(CRC32BYSTRING("abc", -1)), 0x359A672Fu);
  EXPECT_EQ(static_cast<uint32_t>(JamLegacyNameKey("Bob")), 0xF57597ADu);

  auto j = Open();
  Add(*j, "Bob");
  Add(*j, "Alice");
  Add(*j, "bob");
  ASSERT_TRUE(j->LockMB(true));
  ASSERT_EQ(j->First(), 1);
  EXPECT_EQ(j->Find("BOB"), 1);
  EXPECT_EQ(j->FindNext("BOB"), 3);
  // Running out of matches is no error: the result is 0 and APIMsg stays 0.
  EXPECT_EQ(j->FindNext("BOB"), 0);
  EXPECT_EQ(j->APIMsg(), 0);
  // Find begins at the start again, even though the search before it had run to the end.
  EXPECT_EQ(j->Find("bob"), 1);
  EXPECT_EQ(j->Find("Carol"), 0);
  EXPECT_EQ(j->APIMsg(), 0);
}

TEST_F(Jam, LegacyKeysAreFoundAndConverted) {
  const std::string m1 = Message(1, {{3, "Bob"}});
  const std::string m2 = Message(2, {{2, "Someone"}});
  // The high bit marks the message as deleted. Its index record below still has a live key, so the
  // -1 found later must come from ReindexMB.
  const std::string m3 = Message(3, {{3, "Carol"}}, 1 | static_cast<int64_t>(0x80000000u));
  Write(Base() + ".jhr", HdrInfo() + m1 + m2 + m3);
  // Message 1 is indexed under the older key of "Bob". Find must match it as it stands, and
  // ReindexMB must then replace it with the current key.
  Write(Base() + ".jdx", IdxRec(0xF57597AD, 1024) + IdxRec(-1, 1024 + m1.size()) +
                             IdxRec(JamNameKey("Carol"), 1024 + m1.size() + m2.size()));
  auto j = Open();
  ASSERT_TRUE(j->LockMB(true));
  ASSERT_EQ(j->First(), 1);
  EXPECT_EQ(j->Find("Bob"), 1);
  ASSERT_TRUE(j->ReindexMB());
  EXPECT_EQ(j->Status(), jsInactive);
  const std::string idx = Bytes(Base() + ".jdx");
  ASSERT_EQ(idx.size(), 24u);
  EXPECT_EQ(static_cast<uint32_t>(Read32(idx, 0)), 0x0A344EBFu);
  EXPECT_EQ(Read32(idx, 8), -1);   // no recipient
  EXPECT_EQ(Read32(idx, 16), -1);  // deleted
  // A deleted message loses its key but keeps its offset, so it can still be reached by number.
  EXPECT_EQ(Read32(idx, 20), static_cast<int64_t>(1024 + m1.size() + m2.size()));
}

TEST_F(Jam, ReindexFillsGaps) {
  const std::string long_name(300, 'N');
  const std::string m1 = Message(1, {{6, "subject"}, {3, "Ann"}});
  const std::string m0 = Message(0, {{3, "Old"}});  // below BaseMsgNum
  const std::string m2 = Message(2, {{3, long_name}});
  const std::string m5 = Message(5, {{3, "Eve"}});
  // No index is written here, so ReindexMB has to build it from the headers alone.
  Write(Base() + ".jhr", HdrInfo() + m1 + m0 + m2 + m5);
  auto j = Open();
  ASSERT_TRUE(j->LockMB(true));
  ASSERT_TRUE(j->ReindexMB());
  const std::string idx = Bytes(Base() + ".jdx");
  // Five records of 8 bytes for numbers 1 to 5. The slot follows from the message number, not from
  // the order in the header file, and message 0 gets none.
  ASSERT_EQ(idx.size(), 40u);
  EXPECT_EQ(Read32(idx, 0), JamNameKey("Ann"));
  EXPECT_EQ(Read32(idx, 8), JamNameKey(long_name));
  EXPECT_EQ(Read32(idx, 12), static_cast<int64_t>(1024 + m1.size() + m0.size()));
  // Numbers 3 and 4 have no header, so key and offset are both -1, and GotoMsg(3) fails below.
  EXPECT_EQ(idx.substr(16, 16), std::string(16, '\xFF'));
  EXPECT_EQ(Read32(idx, 32), JamNameKey("Eve"));
  ASSERT_TRUE(j->LockMB(true));
  EXPECT_EQ(j->GotoMsg(3), -1);
  EXPECT_EQ(j->APIMsg(), JAMAPIMSG_SEEKERROR);
  EXPECT_EQ(j->GotoMsg(5), 5);
  int32_t n;
  ASSERT_TRUE(j->NewMessage(long_name, n));
  // The next number follows the last index slot, not the count of messages, of which only three
  // are indexed.
  EXPECT_EQ(n, 6);
  // The 300-character name must give the same key here as when ReindexMB read it from a subfield.
  EXPECT_EQ(Read32(Bytes(Base() + ".jdx"), 40), JamNameKey(long_name));
}

TEST_F(Jam, PositioningErrors) {
  auto j = Open();
  ASSERT_TRUE(j->LockMB(true));
  // In an empty base First and Last both fail, but with different codes.
  EXPECT_EQ(j->Last(), -1);
  EXPECT_EQ(j->APIMsg(), JAMAPIMSG_SEEKERROR);
  EXPECT_EQ(j->First(), -1);
  EXPECT_EQ(j->APIMsg(), JAMAPIMSG_CANTRDFILE);
  EXPECT_EQ(j->Status(), jsInactive);
  j->UnlockMB(false);
  Add(*j, "a");
  Add(*j, "b");
  // Add has released its lock, so moving within the base is refused until the next LockMB.
  EXPECT_EQ(j->GotoMsg(1), -1);
  EXPECT_EQ(j->APIMsg(), JAMAPIMSG_ISNOTLOCKED);
  EXPECT_EQ(j->First(), -1);
  EXPECT_EQ(j->APIMsg(), JAMAPIMSG_ISNOTLOCKED);
  EXPECT_EQ(j->Last(), -1);
  EXPECT_FALSE(j->ReindexMB());
  EXPECT_EQ(j->APIMsg(), JAMAPIMSG_ISNOTLOCKED);
  EXPECT_FALSE(j->UnlockMB(false));
  EXPECT_EQ(j->APIMsg(), JAMAPIMSG_ISNOTLOCKED);
  ASSERT_TRUE(j->LockMB(true));
  EXPECT_EQ(j->Last(), 2);
  EXPECT_EQ(j->Next(), -1);
  EXPECT_EQ(j->APIMsg(), JAMAPIMSG_CANTRDFILE);
  // A failed Next does not disturb the number of the last message.
  EXPECT_EQ(j->LastMsgNum(), 2);
  EXPECT_EQ(j->GotoMsg(0), -1);
  EXPECT_EQ(j->APIMsg(), JAMAPIMSG_INVMSGNUM);
  EXPECT_EQ(j->First(), 1);
  EXPECT_TRUE(j->BOF());
  // From message 1 this asks for number 0, which is below the valid range.
  EXPECT_EQ(j->Prior(), -1);
  EXPECT_EQ(j->APIMsg(), JAMAPIMSG_INVMSGNUM);
  EXPECT_FALSE(j->EOF_());
  EXPECT_EQ(j->Next(), 2);
  EXPECT_TRUE(j->EOF_());
  int32_t n;
  ASSERT_TRUE(j->NewMessage("c", n));
  // While a new message is pending, neither moving on nor editing another message is allowed;
  // Cancel ends that state.
  EXPECT_EQ(j->Next(), -1);
  EXPECT_EQ(j->APIMsg(), JAMAPIMSG_INVMSGNUM);
  EXPECT_FALSE(j->EditMessage(1));
  EXPECT_EQ(j->APIMsg(), JAMAPIMSG_CANNOTEDIT);
  j->Cancel();
  EXPECT_FALSE(j->EditMessage(77));
  EXPECT_EQ(j->APIMsg(), JAMAPIMSG_CANTFINDMSG);
  // Outside the insert and edit states.
  ASSERT_EQ(j->GotoMsg(1), 1);
  EXPECT_FALSE(j->SetHdrField(&JAMHDR::Cost, 5));
  EXPECT_EQ(j->APIMsg(), JAMAPIMSG_NOTEDITINSERT);
  EXPECT_FALSE(j->AddSubs(3, "x"));
  EXPECT_EQ(j->APIMsg(), JAMAPIMSG_NOTEDITINSERT);
  EXPECT_FALSE(j->AddMsgText("x", false));
  EXPECT_EQ(j->APIMsg(), JAMAPIMSG_NOTEDITINSERT);
  // These two return nothing, so APIMsg is the only sign of the refusal.
  for (auto op : {&QJJAMOBJ::Cancel, &QJJAMOBJ::Delete}) {
    (j.get()->*op)();
    EXPECT_EQ(j->APIMsg(), JAMAPIMSG_NOTEDITINSERT);
  }
  j->Post(0);
  EXPECT_EQ(j->APIMsg(), JAMAPIMSG_NOTEDITINSERT);
}

// Calls on a base that was never opened must fail quietly. CloseMB, BOF and EOF_ still answer
// true, so only the code shows that the base is closed.
TEST_F(Jam, ClosedBase) {
  QJJAMOBJ j;
  j.SetPathFilename(Base());
  // Each variable starts with a value that differs from its expected outcome or shows a change:
  // NewMessage must leave n at 42, while GetLastRead must set a and b to -1 even when it fails.
  int32_t n = 42, a = 0, b = 0;
  const struct {
    // Results are widened to one type, so that true and false, message numbers and a text length
    // fit the same table.
    std::function<int64_t()> Call;
    int64_t Result;
    int32_t Code;
  } cases[] = {
      {[&] { return int64_t(j.NewMessage("x", n)); }, 0, 5},
      {[&] { return int64_t(j.EditMessage(1)); }, 0, 5},
      {[&] { return int64_t(j.AddSubs(3, "x")); }, 0, 5},
      {[&] { return int64_t(j.AddMsgText("x", false)); }, 0, 5},
      {[&] { return int64_t(j.GetSubs() != nullptr); }, 0, 5},
      {[&] { return int64_t(j.Find("x")); }, 0, 5},
      {[&] { return int64_t(j.GotoMsg(1)); }, -1, 5},
      {[&] { return int64_t(j.First()); }, -1, 5},
      {[&] { return int64_t(j.Last()); }, -1, 5},
      {[&] { return int64_t(j.LockMB(true)); }, 0, 5},
      {[&] { return int64_t(j.UnlockMB(true)); }, 0, 5},
      {[&] { return int64_t(j.ReindexMB()); }, 0, 5},
      {[&] { return int64_t(j.GetLastRead(1, 2, a, b)); }, 0, 5},
      {[&] { return int64_t(j.SetLastRead(1, 2, 3, 4)); }, 0, 5},
      {[&] { return int64_t(j.CloseMB()); }, 1, 5},
      {[&] { return int64_t(j.BOF()); }, 1, 5},
      {[&] { return int64_t(j.EOF_()); }, 1, 5},
      {[&] { return int64_t(j.GetMsgText(true).size()); }, 0, 9},
      {[&] { return int64_t(j.FindNext("x")); }, 0, 9},
  };
  int i = 0;
  for (const auto& c : cases) {
    EXPECT_EQ(c.Call(), c.Result) << i;
    // Read right after the call, because the next one sets its own code.
    EXPECT_EQ(j.APIMsg(), c.Code) << i;
    ++i;
  }
  EXPECT_EQ(n, 42);
  EXPECT_EQ(a, -1);
  EXPECT_EQ(b, -1);
}

TEST_F(Jam, EditCancelDelete) {
  auto j = Open();
  Add(*j, "Bob");
  ASSERT_TRUE(j->LockMB(true));
  int32_t n;
  ASSERT_TRUE(j->NewMessage("Ann", n));
  j->Cancel();
  EXPECT_EQ(j->Status(), jsBrowse);
  // Cancel does not take the new message back: its number and header remain, with no subfields and
  // no text.
  ASSERT_EQ(j->GotoMsg(n), n);
  EXPECT_EQ(j->Hdr().SubfieldLen, 0);
  EXPECT_EQ(j->Hdr().TxtLen, 0);
  const std::string before = Bytes(Base() + ".jhr");
  ASSERT_TRUE(j->EditMessage(1));
  // Subfields lie directly behind their header, and the header of message 2 follows those of
  // message 1, so an existing message has no room to grow. The comparison below shows that nothing
  // was written.
  EXPECT_FALSE(j->AddSubs(3, "Mallory"));
  EXPECT_EQ(j->APIMsg(), JAMAPIMSG_CANNOTEDIT);
  EXPECT_EQ(Bytes(Base() + ".jhr"), before);
  EXPECT_TRUE(j->SetHdrField(&JAMHDR::TimesRead, 5));
  j->Delete();
  j->Post(0);
  ASSERT_TRUE(j->UnlockMB(true));
  const std::string h = Bytes(Base() + ".jhr");
  // The deleted bit is added to the 1 that NewMessage had set, so the other attributes survive.
  EXPECT_EQ(static_cast<uint32_t>(Read32(h, 1024 + 52)), 0x80000001u);
  EXPECT_EQ(Read32(h, 1024 + 12), 5);
  EXPECT_EQ(Read32(h, 12), 1);  // ActiveMsgs: only Bob was posted new; edits and cancels do not count
  ASSERT_TRUE(j->LockMB(true));
  ASSERT_EQ(j->First(), 1);
  EXPECT_EQ(j->Find("Bob"), 1);  // the key stays until ReindexMB
  ASSERT_TRUE(j->ReindexMB());
  EXPECT_EQ(Read32(Bytes(Base() + ".jdx"), 0), -1);
}

TEST_F(Jam, LastRead) {
  auto j = Open();
  int32_t a = 0, b = 0;
  EXPECT_FALSE(j->GetLastRead(11, 7, a, b));
  EXPECT_EQ(j->APIMsg(), JAMAPIMSG_CANTFINDUSER);
  EXPECT_EQ(a, -1);
  EXPECT_EQ(b, -1);
  ASSERT_TRUE(j->SetLastRead(11, 7, 3, 5));
  // One record takes 16 bytes. Setting the same user again overwrites it in place, and a different
  // user adds a second record, for 32 bytes.
  EXPECT_EQ(Bytes(Base() + ".jlr").size(), 16u);
  ASSERT_TRUE(j->SetLastRead(11, 7, 4, 6));
  EXPECT_EQ(Bytes(Base() + ".jlr").size(), 16u);
  ASSERT_TRUE(j->SetLastRead(12, 7, 1, 1));
  // Rewrites the first record after the second exists; the reads below show that each kept its own
  // values.
  ASSERT_TRUE(j->SetLastRead(11, 7, 3, 5));
  EXPECT_EQ(Bytes(Base() + ".jlr").size(), 32u);
  ASSERT_TRUE(j->GetLastRead(11, 7, a, b));
  EXPECT_EQ(a, 3);
  EXPECT_EQ(b, 5);
  ASSERT_TRUE(j->GetLastRead(12, 7, a, b));
  EXPECT_EQ(a, 1);
}

TEST_F(Jam, CloseUnlinkAndLocks) {
  auto j = Open();
  ASSERT_TRUE(j->LockMB(true));
  auto k = Open();
  testing::internal::CaptureStdout();
  EXPECT_FALSE(k->LockMB(true));  // this thread holds it through j: refused at once
  EXPECT_EQ(testing::internal::GetCapturedStdout(), "Lock failed on HdrHandle " + std::to_string(k->HdrHandle()) + "\n");
  EXPECT_EQ(k->APIMsg(), JAMAPIMSG_CANTLKFILE);
  // Closes without unlocking first. The lock must go with it, or k could not take it below.
  EXPECT_TRUE(j->CloseMB());
  EXPECT_FALSE(j->HaveLock());
  EXPECT_TRUE(k->LockMB(true));
  EXPECT_TRUE(k->UnlockMB(false));
  EXPECT_FALSE(k->UnlinkMB());
  EXPECT_EQ(k->APIMsg(), JAMAPIMSG_ISOPEN);
  k->CloseMB();
  EXPECT_TRUE(k->UnlinkMB());
  // The code is set although the call succeeded, so only the return value tells whether the files
  // were removed.
  EXPECT_EQ(k->APIMsg(), JAMAPIMSG_ISNOTOPEN);
  for (const char* ext : {".jhr", ".jdt", ".jdx", ".jlr"}) EXPECT_FALSE(std::filesystem::exists(Base() + ext));
}

TEST_F(Jam, AnotherThreadWaitsForTheLock) {
  auto j = Open();
  ASSERT_TRUE(j->LockMB(true));
  std::atomic<bool> got{false};
  // The async policy forces a real thread; a deferred task would not run until get and would never
  // compete for the lock. The thread uses its own object, as each writer must.
  auto other = std::async(std::launch::async, [&] {
    QJJAMOBJ k;
    k.SetPathFilename(Base());
    k.OpenMB();
    const bool ok = k.LockMB(true);
    got = true;
    k.UnlockMB(false);
    return ok;
  });
  // Gives the other thread time to reach LockMB, so that the check below finds it waiting.
  std::this_thread::sleep_for(std::chrono::milliseconds(100));
  EXPECT_FALSE(got.load());  // still waiting while this object holds the lock
  ASSERT_TRUE(j->UnlockMB(false));
  // The limit turns a lock that is never handed over into a failed check here.
  ASSERT_EQ(other.wait_for(std::chrono::seconds(20)), std::future_status::ready);
  EXPECT_TRUE(other.get());
}

TEST_F(Jam, AChildProcessHoldsTheLock) {
  // The child reports over the first pipe that it has the lock, and the parent tells it over the
  // second to let go.
  int ready[2], go[2];
  ASSERT_EQ(pipe(ready), 0);
  ASSERT_EQ(pipe(go), 0);
  { auto j = Open(); }
  // The base was created and closed just above, so the child opens its own handles and inherits
  // none.
  const pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    QJJAMOBJ c;
    c.SetPathFilename(Base());
    c.OpenMB();
    const bool ok = c.LockMB(true);
    char x = ok ? '1' : '0';
    // The child uses _exit throughout, so that the test framework's exit work does not run a
    // second time in the copied process.
    if (write(ready[1], &x, 1) != 1) _exit(2);
    if (read(go[0], &x, 1) != 1) _exit(2);
    c.UnlockMB(true);
    _exit(0);
  }
  char x = 0;
  // Blocks until the child holds the lock, so the waiter below is sure to find it taken.
  ASSERT_EQ(read(ready[0], &x, 1), 1);
  ASSERT_EQ(x, '1');
  std::atomic<bool> got{false};
  auto waiter = std::async(std::launch::async, [&] {
    QJJAMOBJ k;
    k.SetPathFilename(Base());
    k.OpenMB();
    const bool ok = k.LockMB(true);
    got = true;
    // The child's UnlockMB(true) raised the counter to 1, so this also checks that the object sees
    // the header as the other process left it.
    return ok && k.HdrInfo().ModCounter == 1;
  });
  std::this_thread::sleep_for(std::chrono::milliseconds(100));
  EXPECT_FALSE(got.load());
  ASSERT_EQ(write(go[1], "g", 1), 1);
  ASSERT_EQ(waiter.wait_for(std::chrono::seconds(20)), std::future_status::ready);
  EXPECT_TRUE(waiter.get());
  int status = 0;
  ASSERT_EQ(waitpid(child, &status, 0), child);
  EXPECT_EQ(WEXITSTATUS(status), 0);
  for (int fd : {ready[0], ready[1], go[0], go[1]}) close(fd);
}

TEST_F(Jam, FreeingAnOpenObjectClosesIt) {
  const int before = jamtest::OpenDescriptors();
  auto j = Open();
  ASSERT_TRUE(j->LockMB(true));
  for (int i = 0; i < 10; ++i) DisposeSubs(j->GetSubs());
  // One descriptor for each of the four files; reading subfields repeatedly must not add more.
  EXPECT_EQ(jamtest::OpenDescriptors(), before + 4);
  j.reset();
  EXPECT_EQ(jamtest::OpenDescriptors(), before);
  auto k = Open();
  // Works only if destroying the first object also released its lock.
  EXPECT_TRUE(k->LockMB(true));
}

TEST_F(Jam, DamagedAndForeignSubfields) {
  // Longer than 65535 bytes, so a length cut to 16 bits would show up in the value read back.
  const std::string big(70000, 'B');
  const std::string good = Message(1, {{3, "Bob"}, {2000, big}});
  // The third entry is the length claimed in the file, 500 here for three bytes of data.
  const std::string bad1 = Message(2, {{3, "Bob", 500}});  // runs past SubfieldLen
  const std::string bad2 = Message(3, {{3, "Bob"}, {6, "x", 400}});
  Write(Base() + ".jhr", HdrInfo() + good + bad1 + bad2);
  Write(Base() + ".jdx", IdxRec(JamNameKey("Bob"), 1024) + IdxRec(-1, 1024 + good.size()) +
                             IdxRec(-1, 1024 + good.size() + bad1.size()));
  auto j = Open();
  ASSERT_TRUE(j->LockMB(true));
  ASSERT_EQ(j->GotoMsg(1), 1);
  const auto nodes = Walk(j->GetSubs());
  ASSERT_EQ(nodes.size(), 2u);
  EXPECT_EQ(nodes[1].Value.size(), 70000u);
  EXPECT_EQ(nodes[1].Value, big);
  ASSERT_EQ(j->GotoMsg(2), 2);
  EXPECT_EQ(j->GetSubs(), nullptr);
  EXPECT_EQ(j->APIMsg(), 59);
  ASSERT_EQ(j->GotoMsg(3), 3);
  // The first subfield of this message is sound, but one bad length discards the whole list.
  EXPECT_EQ(j->GetSubs(), nullptr);
  EXPECT_EQ(j->APIMsg(), 84);
  EXPECT_FALSE(j->ReindexMB());  // the bad recipient length stops it
  EXPECT_EQ(j->APIMsg(), 59);
  int32_t n;
  ASSERT_TRUE(j->LockMB(true));
  ASSERT_TRUE(j->NewMessage("x", n));
  const std::string before = Bytes(Base() + ".jhr");
  // A size that is accepted when read is refused when written, and neither the file nor
  // SubfieldLen may change.
  EXPECT_FALSE(j->AddSubs(2000, big));
  EXPECT_EQ(j->APIMsg(), JAMAPIMSG_CANTWRFILE);
  EXPECT_EQ(Bytes(Base() + ".jhr"), before);
  EXPECT_EQ(j->Hdr().SubfieldLen, 0);
  j->CloseMB();
  EXPECT_EQ(j->FindNext("Bob"), 0);
  EXPECT_EQ(j->APIMsg(), JAMAPIMSG_CANTRDFILE);
}

TEST_F(Jam, BadSignatureOrRevision) {
  std::string badSig = Message(1, {{3, "Bob"}});
  badSig[3] = 'X';
  std::string badRev = Message(2, {{3, "Bob"}});
  // Lowest byte of the revision number, which is 1 in a regular header.
  badRev[4] = 2;
  Write(Base() + ".jhr", HdrInfo() + badSig + badRev);
  Write(Base() + ".jdx", IdxRec(-1, 1024) + IdxRec(-1, 1024 + badSig.size()));
  auto j = Open();
  ASSERT_TRUE(j->LockMB(true));
  const struct {
    int32_t Msg, Code;
  } cases[] = {{1, JAMAPIMSG_BADHEADERSIG}, {2, JAMAPIMSG_BADHEADERREV}};
  for (const auto& c : cases) {
    // Positioning does not look at the signature or revision, and neither does EditMessage. The
    // damage is reported by the calls that use the message's contents.
    ASSERT_EQ(j->GotoMsg(c.Msg), c.Msg);
    EXPECT_EQ(j->GetSubs(), nullptr);
    EXPECT_EQ(j->APIMsg(), c.Code);
    ASSERT_TRUE(j->EditMessage(c.Msg));
    EXPECT_FALSE(j->AddMsgText("x", false));
    EXPECT_EQ(j->APIMsg(), c.Code);
    j->Cancel();
  }
}

TEST_F(Jam, TwoWriters) {
  { auto j = Open(); }
  // Results are not checked in the threads; the files are compared after both have finished. The
  // lock spans the whole message, from taking its number to Post, so that the two writers cannot
  // mix their headers or take the same number.
  auto writer = [this] {
    QJJAMOBJ j;
    j.SetPathFilename(Base());
    j.OpenMB();
    for (int i = 0; i < 50; ++i) {
      int32_t n;
      j.LockMB(true);
      j.NewMessage("Bob", n);
      j.AddSubs(3, "Bob");
      j.AddMsgText("line " + std::to_string(n), false);
      j.Post(0);
      j.UnlockMB(true);
    }
  };
  std::thread a(writer), b(writer);
  a.join();
  b.join();
  const std::string idx = Bytes(Base() + ".jdx");
  const std::string hdr = Bytes(Base() + ".jhr");
  ASSERT_EQ(idx.size(), 800u);
  for (int i = 0; i < 100; ++i) {
    // The second half of each index record leads to a header whose number, at offset 48, must
    // match the slot. A lost or doubled number would break the sequence from 1 to 100.
    const int64_t off = Read32(idx, static_cast<std::size_t>(i) * 8 + 4);
    EXPECT_EQ(Read32(hdr, static_cast<std::size_t>(off) + 48), i + 1);
  }
  // Two writers with 50 rounds each: the first counter rises once per unlock, and the active count
  // below it once per posted message.
  EXPECT_EQ(Read32(hdr, 8), 100);
  EXPECT_EQ(Read32(hdr, 12), 100);
  EXPECT_EQ(Read32(hdr, 24), 100);
}

}  // namespace
}  // namespace vantrel
