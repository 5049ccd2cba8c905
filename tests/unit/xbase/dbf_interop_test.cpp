// Tables against independent tools: tables built and written here read
// the same in python3-dbfread and the Perl XBase module; tables made by
// python3-dbf and the Perl module read the same here.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "dbf_fixtures.h"
#include "interop_peers.h"
#include "memo_fixtures.h"
#include "xbase/dbf_build.h"
#include "xbase/dbf_fields.h"

namespace vantrel::dbf_interop_test {
namespace {

using namespace xbtest;

// Exchanges tables with the Python and Perl readers in both directions and compares the results as
// text. Tables made here are filled through XbOpenTable and closed before a peer script prints
// them; tables made by the peers are read here, extended by one record, and two of them are
// printed again by a peer. Row and Line build the text expected from a peer, one line per record.
// Each test is skipped when the peers are not installed.
struct Row {
  bool deleted;
  std::string name, amt, rate, born, ok, note;
};

// Puts the note through Hex and the other values in as they stand. An empty value leaves its label
// bare, so a blank date gives "|BORN=|OK=?".
std::string Line(const Row& r, bool withNote) {
  std::string l = std::string(r.deleted ? "*" : " ") + "|NAME=" + r.name + "|AMT=" + (r.amt.empty() ? "" : r.amt) +
                  "|RATE=" + r.rate + "|BORN=" + r.born + "|OK=" + r.ok;
  if (withNote) l += "|NOTE=" + Hex(r.note);
  return l;
}

TEST(DbfInterop, OurTablesReadTheSameInThePeers) {
  if (!PeersPresent()) GTEST_SKIP() << "python3-dbfread or libdbd-xbase-perl missing";
  // The two flags select which peers read each kind; kind '4' goes to Perl alone and kind 'F' to
  // Python alone.
  struct Kind {
    char type;
    bool dbfread, perl;
  } kinds[] = {{'C', true, true}, {'4', false, true}, {'F', true, false}};
  // Longer than one 512-byte dBase III memo block, so the first memo takes blocks 1 and 2 and the
  // next starts at 3, as the dbview lines below show.
  std::string memo600;
  for (int i = 0; i < 600; ++i) memo600 += static_cast<char>('a' + i % 26);
  for (const auto& k : kinds) {
    SCOPED_TRACE(k.type);
    ScratchDir dir;
    const std::string path = dir / "t.dbf";
    XBCREATEDBF2(path, k.type, {"NAME,C,12,0", "AMT,N,8,2", "RATE,F,10,3", "BORN,D,8,0", "OK,L,1,0", "NOTE,M,10,0"})
        .reset();
    {
      // Opened exclusively and freed at the end of this block, so the file is complete and closed
      // before a peer opens it.
      auto t = XbOpenTable<XBO_dBaseFld>(path, "", true, false);
      t->XbBlank();
      t->XbStringPut("NAME", "SMITH");
      t->XbNumberPut("AMT", 12.5);
      t->XbStringPut("RATE", "-0.125");
      t->XbStringPut("BORN", "19800101");
      t->XbLogicPut("OK", true);
      t->XbStringPut("NOTE", memo600);
      t->XbAppend();
      t->XbBlank();  // empty date, blank logical
      t->XbAppend();
      t->XbBlank();
      t->XbStringPut("NAME", "GONE");
      t->XbStringPut("NOTE", "short");
      t->XbAppend();
      t->XbDeleteRec();
      // Record 1 has to be loaded first, because XbPutRec writes the whole current buffer and that
      // still holds GONE.
      t->XbGetRec(1);
      t->XbStringPut("AMT", "99.99");
      t->XbPutRec(1);
    }
    // The peer lines carry four decimals whatever the field declares: 99.99 in N,8,2 becomes
    // 99.9900. Blank numbers come out as zero and a blank logical as a question mark.
    const std::vector<Row> rows = {
        {false, "SMITH", "99.9900", "-0.1250", "19800101", "T", memo600},
        {false, "", "0.0000", "0.0000", "", "?", ""},
        {true, "GONE", "0.0000", "0.0000", "", "?", "short"},
    };
    std::vector<std::string> expect;
    for (const auto& r : rows) expect.push_back(Line(r, true));
    if (k.type == 'C' && std::system("command -v dbview >/dev/null 2>&1") == 0) {
      // dbview shows the stored fields and the deletion flags.
      EXPECT_EQ(Lines("dbview -D -b " + path),
                (std::vector<std::string>{" :SMITH       :   99.99:    -0.125:19800101:T:         1:",
                                          " :            :    0.00:     0.000:        : :          :",
                                          "*:GONE        :    0.00:     0.000:        : :         3:"}));
    }
    if (k.dbfread) { EXPECT_EQ(Lines("/usr/bin/python3 " + kTools + "xbase_table_peer.py " + path), expect); }
    if (k.perl) { EXPECT_EQ(Lines("/usr/bin/perl " + kTools + "xbase_table_peer.pl " + path), expect); }
  }
}

// A length of 300 does not fit the descriptor's one length byte: 300 is 0x012C, and a reader that
// ignored the high byte would see 44 characters.
TEST(DbfInterop, LongCharacterFieldsReadTheSameInPerl) {
  if (!PeersPresent()) GTEST_SKIP() << "libdbd-xbase-perl missing";
  ScratchDir dir;
  const std::string path = dir / "l.dbf";
  XBCREATEDBF2(path, 'C', {"LONG,C,300,0", "K,N,3,0"}).reset();
  std::string text;
  for (int i = 0; i < 300; ++i) text += static_cast<char>('a' + i % 26);
  {
    auto t = XbOpenTable<XBO_dBaseFld>(path, "", true, false);
    t->XbBlank();
    t->XbStringPut("LONG", text);
    t->XbNumberPut("K", 5);
    t->XbAppend();
  }
  EXPECT_EQ(Lines("/usr/bin/perl " + kTools + "xbase_table_peer.pl " + path),
            (std::vector<std::string>{" |LONG=" + text + "|K=5.0000"}));
}

TEST(DbfInterop, PeerTablesReadTheSameHere) {
  if (!PeersPresent()) GTEST_SKIP() << "python3-dbf or libdbd-xbase-perl missing";
  ScratchDir dir;
  ASSERT_EQ(std::system(("/usr/bin/python3 " + kTools + "xbase_memo_peer.py make " + dir.path()).c_str()), 0);
  ASSERT_EQ(std::system(("/usr/bin/perl " + kTools + "xbase_memo_peer.pl make " + dir.path()).c_str()), 0);
  // The Perl module marks its dBase IV tables 0x84; this engine knows them as 0x8B.
  auto x4 = ReadBytes(dir / "x4.dbf");
  x4[0] = 0x8B;
  WriteBytes(dir / "x4.dbf", x4);
  struct {
    const char* name;
    size_t fill;
  } tables[] = {{"p3", 510}, {"pf", 120}, {"x3", 510}, {"x4", 504}};
  std::string longText;
  for (int i = 0; i < 1500; ++i) longText += static_cast<char>('A' + i % 26);
  for (const auto& tb : tables) {
    SCOPED_TRACE(tb.name);
    // Record r holds texts[r - 1] as its note and the first three characters as its name: "",
    // "hel", "xxx", "ABC". The empty text checks a record without a memo.
    const std::vector<std::string> texts = {"", "hello", std::string(tb.fill, 'x'), longText};
    auto t = XbOpenTable<XBO_dBaseFld>(dir / (std::string(tb.name) + ".dbf"), "", true, false);
    ASSERT_EQ(t->NUMRECS, 4);
    for (int32_t r = 1; r <= 4; ++r) {
      t->XbGetRec(r);
      EXPECT_EQ(t->XbStringGet("NAME"), texts[static_cast<size_t>(r - 1)].substr(0, 3));
      EXPECT_EQ(t->XbStringGet("NOTE"), texts[static_cast<size_t>(r - 1)]);
    }
    // A record appended here reads back in the peers.
    t->XbBlank();
    t->XbStringPut("NAME", "NEW");
    t->XbStringPut("NOTE", "added here");
    // The table is freed at the end of each pass, so the peers below read closed files.
    t->XbAppend();
  }
  // The last line is the record appended here; the earlier ones came from the peer itself.
  EXPECT_EQ(Lines("/usr/bin/python3 " + kTools + "xbase_table_peer.py " + (dir / "p3.dbf")).back(),
            " |NAME=NEW|NOTE=" + Hex("added here"));
  EXPECT_EQ(Lines("/usr/bin/perl " + kTools + "xbase_table_peer.pl " + (dir / "x4.dbf")).back(),
            " |NAME=NEW|NOTE=" + Hex("added here"));
}

}  // namespace
}  // namespace vantrel::dbf_interop_test
