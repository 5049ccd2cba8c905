#include "rtl/strings.h"

#include <gtest/gtest.h>
#include <sys/single_threaded.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "rtl/exceptions.h"

namespace vantrel {
namespace {

// The bytes from the header's start (-24) to the terminator.
std::string HeaderAndData(const void* block) {
  const auto* p = static_cast<const unsigned char*>(block) - 24;
  const std::size_t n = 24 + static_cast<std::size_t>(StrBlockLength(block) + 1) * StrBlockElemSize(block);
  std::string out;
  char buf[4];
  for (std::size_t i = 0; i < n; ++i) {
    std::snprintf(buf, sizeof buf, "%02X ", p[i]);
    out += buf;
  }
  return out;
}

// A value slot inside "script memory": deliberately unaligned.
struct ScriptMemory {
  alignas(8) unsigned char bytes[64] = {};
  void* At(std::size_t offset) { return bytes + offset; }
};

TEST(StringLayout, EightBitHeaderBytes) {
  AnsiString s("abc");
  EXPECT_EQ(HeaderAndData(s.Block()),
            "E9 FD 01 00 00 00 00 00 "
            "01 00 00 00 00 00 00 00 "
            "03 00 00 00 00 00 00 00 "
            "61 62 63 00 ");
  EXPECT_EQ(s.CodePage(), 65001);
}

TEST(StringLayout, Utf16HeaderBytes) {
  UnicodeString s(u"ab");
  EXPECT_EQ(HeaderAndData(s.Block()),
            "B0 04 02 00 00 00 00 00 "
            "01 00 00 00 00 00 00 00 "
            "02 00 00 00 00 00 00 00 "
            "61 00 62 00 00 00 ");
}

TEST(StringLayout, ValuesAreOnePointerAndNilIsEmpty) {
  static_assert(sizeof(AnsiString) == 8 && sizeof(UnicodeString) == 8);
  AnsiString e;
  EXPECT_EQ(e.Block(), nullptr);
  EXPECT_EQ(e.Length(), 0);
  EXPECT_STREQ(e.c_str(), "");
  EXPECT_EQ(AnsiString("").Block(), nullptr);
  EXPECT_EQ(UnicodeString(u"").Block(), nullptr);
  // A code page of 0 in a header means the default.
  ScriptMemory m;
  AStrSetText(m.At(3), "x", kCodePageDefault);
  EXPECT_EQ(StrBlockCodePage(StrSlotGet(m.At(3))), 65001);
  AStrRelease(m.At(3));
}

TEST(StringLayout, StaticLiteralBlock) {
  static constinit StrLiteral lit("hey");
  static_assert(offsetof(decltype(lit), chars) == 24);
  AnsiString s = AnsiString::Share(lit.Block());
  EXPECT_EQ(s.View(), "hey");
  EXPECT_EQ(s.RefCount(), -1);
  EXPECT_EQ(s.CodePage(), 65001);
  static constinit StrLiteral wlit(u"hi");
  UnicodeString w = UnicodeString::Share(wlit.Block());
  EXPECT_EQ(w.View(), u"hi");
  EXPECT_EQ(StrBlockCodePage(w.Block()), 1200);
}

// A header whose code page is 0 (as a zero-filled block made elsewhere may
// have) reads as the default code page everywhere.
TEST(StringLayout, CodePageZeroIsTheDefault) {
  static constinit StrLiteral zero("\xC3\xA9", kCodePageDefault);
  EXPECT_EQ(StrBlockCodePage(zero.Block()), 0);
  AnsiString z = AnsiString::Share(zero.Block()), u("\xC3\xA9");
  EXPECT_TRUE(z == u);
  EXPECT_EQ(z.CodePage(), 0);
  EXPECT_EQ(z.ToUnicode().View(), u"\u00E9");
  AnsiString joined = z + u;  // no conversion: the same code page
  EXPECT_EQ(joined.View(), "\xC3\xA9\xC3\xA9");
  EXPECT_EQ(joined.CodePage(), 65001);
  EXPECT_TRUE(AnsiString("\xE9", kCodePageLatin1) == z);
}

TEST(StringRefCount, Cases) {
  ScriptMemory m;
  void* a = m.At(1);
  void* b = m.At(9);
  void* c = m.At(17);

  // Assignment shares the block (1 -> 2); release frees it at 0.
  AStrSetText(a, "hello");
  EXPECT_EQ(StrBlockRefCount(StrSlotGet(a)), 1);
  AStrAssign(b, a);
  EXPECT_EQ(StrSlotGet(a), StrSlotGet(b));
  EXPECT_EQ(StrBlockRefCount(StrSlotGet(a)), 2);
  AStrRelease(b);
  EXPECT_EQ(StrSlotGet(b), nullptr);
  EXPECT_EQ(StrBlockRefCount(StrSlotGet(a)), 1);
  // Assigning to a slot that already holds the same block changes nothing.
  AStrAssign(a, a);
  EXPECT_EQ(StrBlockRefCount(StrSlotGet(a)), 1);
  // A destination's old value is released.
  AStrSetText(b, "other");
  AStrAssign(b, a);
  EXPECT_EQ(StrBlockRefCount(StrSlotGet(a)), 2);
  AStrRelease(a);
  AStrRelease(b);  // freed here (LeakSanitizer would see a leak otherwise)

  // A literal keeps -1 through any number of assignments and releases.
  void* lit = AStrBlockNewLiteral("lit");
  StrSlotPut(c, lit);
  for (int i = 0; i < 5; ++i) {
    AStrAssign(a, c);
    AStrAssign(b, a);
    EXPECT_EQ(StrBlockRefCount(lit), -1);
    AStrRelease(a);
    AStrRelease(b);
    EXPECT_EQ(StrBlockRefCount(lit), -1);
  }
  {
    AnsiString w = AnsiString::FromSlot(c);
    AnsiString w2 = w;
  }
  EXPECT_EQ(StrBlockRefCount(lit), -1);
  EXPECT_EQ(AStrView(c), "lit");
  StrSlotPut(c, nullptr);
  StrBlockFreeLiteral(lit);
}

TEST(StringRefCount, MakeUnique) {
  const struct {
    const char* name;
    int holders;  // 1 sole, 2 shared, 0 literal
    bool copies;
  } cases[] = {{"sole", 1, false}, {"shared", 2, true}, {"literal", 0, true}};
  for (const auto& k : cases) {
    SCOPED_TRACE(k.name);
    ScriptMemory m;
    void* a = m.At(0);
    void* b = m.At(8);
    void* block = k.holders == 0 ? AStrBlockNewLiteral("data") : AStrBlockNew("data");
    StrSlotPut(a, block);
    if (k.holders == 2) AStrAssign(b, a);
    char* p = AStrUnique(a);
    EXPECT_EQ(p != block, k.copies);
    EXPECT_EQ(StrBlockRefCount(p), 1);
    p[0] = 'D';
    EXPECT_EQ(AStrView(a), "Data");
    // The other holders are unchanged.
    EXPECT_EQ(AStrBlockView(block), k.copies ? "data" : "Data");
    if (k.holders == 2) {
      EXPECT_EQ(StrBlockRefCount(block), 1);
      EXPECT_EQ(AStrView(b), "data");
    }
    if (k.holders == 0) {
      EXPECT_EQ(StrBlockRefCount(block), -1);
    }
    AStrRelease(a);
    AStrRelease(b);
    if (k.holders == 0) StrBlockFreeLiteral(block);
  }
  // UTF-16 and nil.
  ScriptMemory m;
  EXPECT_EQ(UStrUnique(m.At(0)), nullptr);
  UnicodeString u(u"xy"), v = u;
  u.MutableData()[1] = u'Z';
  EXPECT_EQ(u.View(), u"xZ");
  EXPECT_EQ(v.View(), u"xy");
  EXPECT_EQ(v.RefCount(), 1);
}

TEST(StringRefCount, SetLength) {
  const struct {
    const char* start;  // nullptr: nil
    bool shared;
    int64_t length;
    std::string expect;  // with zero bytes for new characters
  } cases[] = {
      {"abcdef", false, 3, "abc"},
      {"abc", false, 5, std::string("abc\0\0", 5)},
      {"abc", true, 2, "ab"},
      {"abc", true, 5, std::string("abc\0\0", 5)},
      {"abc", false, 0, ""},
      {"abc", true, -4, ""},
      {nullptr, false, 3, std::string(3, '\0')},
      {nullptr, false, 0, ""},
      {"abc", false, 3, "abc"},
  };
  for (const auto& k : cases) {
    SCOPED_TRACE(std::string(k.start ? k.start : "(nil)") + " -> " + std::to_string(k.length));
    ScriptMemory m;
    void* a = m.At(5);
    void* b = m.At(13);
    if (k.start) AStrSetText(a, k.start);
    if (k.shared) AStrAssign(b, a);
    AStrSetLength(a, k.length);
    void* p = StrSlotGet(a);
    if (k.expect.empty()) {
      EXPECT_EQ(p, nullptr);
    } else {
      ASSERT_NE(p, nullptr);
      EXPECT_EQ(AStrView(a), k.expect);
      EXPECT_EQ(static_cast<const char*>(p)[k.length], '\0');  // the terminator stays
      EXPECT_EQ(StrBlockRefCount(p), 1);
    }
    if (k.shared) {
      EXPECT_EQ(AStrView(b), k.start);
      EXPECT_EQ(StrBlockRefCount(StrSlotGet(b)), 1);
    }
    AStrRelease(a);
    AStrRelease(b);
  }
  // UTF-16: the same rules with two-byte elements.
  UnicodeString u(u"hello"), w = u;
  u.SetLength(7);
  EXPECT_EQ(u.View(), std::u16string_view(u"hello\0\0", 7));
  EXPECT_EQ(u.c_str()[7], u'\0');
  EXPECT_EQ(w.View(), u"hello");
  u.SetLength(2);
  EXPECT_EQ(u.View(), u"he");
  u.SetLength(0);
  EXPECT_TRUE(u.IsEmpty());
  // A literal is copied, never resized in place.
  static constinit StrLiteral lit("literal");
  AnsiString l = AnsiString::Share(lit.Block());
  l.SetLength(3);
  EXPECT_EQ(l.View(), "lit");
  EXPECT_EQ(std::string_view(lit.chars), "literal");
}

TEST(StringRefCount, FailedLengthChangeKeepsTheString) {
  for (bool shared : {false, true}) {
    AnsiString s("abc"), other;
    if (shared) other = s;
    void* before = s.Block();
    EXPECT_THROW(s.SetLength(int64_t{1} << 50), EOutOfMemory);
    EXPECT_EQ(s.Block(), before);
    EXPECT_EQ(s.View(), "abc");
    EXPECT_EQ(s.RefCount(), shared ? 2 : 1);
    UnicodeString u;
    EXPECT_THROW(u.SetLength(int64_t{1} << 40), EOutOfMemory);
    EXPECT_TRUE(u.IsEmpty());
  }
}

TEST(StringRefCount, AtomicAcrossEightThreads) {
  for (bool literal : {false, true}) {
    SCOPED_TRACE(literal ? "literal" : "heap");
    void* block = literal ? AStrBlockNewLiteral("shared") : AStrBlockNew("shared");
    const int64_t before = StrBlockRefCount(block);
    std::vector<std::thread> threads;
    for (int t = 0; t < 8; ++t) {
      threads.emplace_back([block] {
        void* shared = block;
        unsigned char slot[8] = {};
        for (int i = 0; i < 100000; ++i) {
          StrSlotAssign(slot, &shared);
          StrSlotRelease(slot);
        }
      });
    }
    for (auto& t : threads) t.join();
    EXPECT_EQ(StrBlockRefCount(block), before);
    if (literal)
      StrBlockFreeLiteral(block);
    else
      StrBlockRelease(block);
  }
}

// Counts change by plain stores until a process starts its second thread.
// The case needs a process that has started none: in any other it runs
// itself again in a fresh copy of this program (ctest, which runs the suite
// alone, gives it one at once).
TEST(StringRefCountFirstThread, CountsHoldWhenASecondThreadStarts) {
  if (!__libc_single_threaded) {
    ASSERT_EQ(std::getenv("VANTREL_FIRST_THREAD_CHILD"), nullptr) << "the fresh process has started a thread";
    const std::string self = std::filesystem::read_symlink("/proc/self/exe").string();
    const std::string command = "VANTREL_FIRST_THREAD_CHILD=1 '" + self +
                                "' --gtest_filter=StringRefCountFirstThread.CountsHoldWhenASecondThreadStarts"
                                " >/dev/null 2>&1";
    EXPECT_EQ(std::system(command.c_str()), 0);
    return;
  }
  // Shared on the only thread, released on a second one and on this one
  // while both run, then the last holder frees it.
  void* block = AStrBlockNew("handed over");
  std::vector<AnsiString> holders;
  for (int i = 0; i < 4; ++i) holders.push_back(AnsiString::Share(block));
  EXPECT_EQ(StrBlockRefCount(block), 5);
  std::vector<AnsiString> theirs(holders.begin(), holders.begin() + 2);
  holders.erase(holders.begin(), holders.begin() + 2);
  EXPECT_EQ(StrBlockRefCount(block), 5);
  std::thread t([moved = std::move(theirs)]() mutable {
    for (int i = 0; i < 10000; ++i) {
      AnsiString extra = moved[0];
      moved[1] = extra;
    }
    moved.clear();
  });
  for (int i = 0; i < 10000; ++i) {
    AnsiString extra = holders[0];
    holders[1] = extra;
  }
  t.join();
  EXPECT_FALSE(__libc_single_threaded);
  EXPECT_EQ(StrBlockRefCount(block), 3);
  holders.clear();
  EXPECT_EQ(StrBlockRefCount(block), 1);
  EXPECT_EQ(AStrBlockView(block), "handed over");
  StrBlockRelease(block);
}

int Sign(int v) { return v < 0 ? -1 : v > 0; }

TEST(StringCompare, Ordinal) {
  const struct {
    const char* l;  // nullptr: nil
    const char* r;
    int expect;
  } cases[] = {
      {nullptr, "", 0},       {nullptr, "a", -1},      {"B", "a", -1},    {"ab", "abc", -1},
      {"abc", "abc", 0},      {"abd", "abc", 1},       {"\xC3\xA9", "z", 1},  // unsigned bytes
      {"a\x80", "a\x7F", 1},  {nullptr, nullptr, 0},
  };
  for (const auto& k : cases) {
    SCOPED_TRACE(std::string(k.l ? k.l : "(nil)") + " vs " + (k.r ? k.r : "(nil)"));
    AnsiString l = k.l ? AnsiString(k.l) : AnsiString(), r = k.r ? AnsiString(k.r) : AnsiString();
    EXPECT_EQ(Sign(AStrCompare(l.Slot(), r.Slot())), k.expect);
    EXPECT_EQ(Sign(AStrCompare(r.Slot(), l.Slot())), -k.expect);
    EXPECT_EQ(AStrEqual(l.Slot(), r.Slot()), k.expect == 0);
    // The same in UTF-16.
    UnicodeString ul = l.ToUnicode(), ur = r.ToUnicode();
    EXPECT_EQ(Sign(UStrCompare(ul.Slot(), ur.Slot())), k.expect);
    EXPECT_EQ(UStrEqual(ul.Slot(), ur.Slot()), k.expect == 0);
  }
  // Separate blocks with the same text are equal.
  AnsiString x("abc"), y("abc");
  EXPECT_NE(x.Block(), y.Block());
  EXPECT_TRUE(x == y);
  // UTF-16 compares unsigned code units: U+FF00 > U+D800 > 'a'.
  UnicodeString hi(std::u16string(1, char16_t(0xFF00))), sur(std::u16string(1, char16_t(0xD800)));
  EXPECT_GT(hi.Compare(sur), 0);
  EXPECT_GT(sur.Compare(UnicodeString(u"a")), 0);
  // Different code pages are compared as UTF-8.
  AnsiString latin("\xE9", kCodePageLatin1), utf8("\xC3\xA9");
  EXPECT_TRUE(latin == utf8);
  EXPECT_LT(AnsiString("\xE9z", kCodePageLatin1).Compare(AnsiString("\xC3\xAA")), 0);
}

TEST(StringCompare, EqualityAtEveryLengthAndPosition) {
  // Two blocks of one text at every length up to past the long-text bound,
  // then one byte (or code unit) changed at each position in turn: the
  // word-wise compare must see every byte, and only the text's own.
  ScriptMemory m;
  void* a = m.At(3);  // unaligned slots
  void* b = m.At(13);
  for (std::size_t n = 0; n <= 70; ++n) {
    std::string text;
    for (std::size_t i = 0; i < n; ++i) text += i % 5 == 2 ? '\0' : static_cast<char>('A' + i % 26);
    SCOPED_TRACE("length " + std::to_string(n));
    AStrSetText(a, text);
    AStrSetText(b, text);
    EXPECT_TRUE(AStrEqual(a, b));
    UnicodeString ua = AnsiString(text).ToUnicode(), ub = AnsiString(text).ToUnicode();
    EXPECT_TRUE(ua == ub);
    for (std::size_t k = 0; k < n; ++k) {
      std::string other = text;
      other[k] = static_cast<char>(other[k] ^ 0x80);
      AStrSetText(b, other);
      EXPECT_FALSE(AStrEqual(a, b)) << "at " << k;
      EXPECT_FALSE(AStrEqual(b, a)) << "at " << k;
      std::u16string wide(ua.View());
      wide[k] = static_cast<char16_t>(wide[k] ^ 0x100);
      EXPECT_FALSE(ua == UnicodeString(wide)) << "at " << k;
    }
    // The same bytes and one more: not equal either way.
    AStrSetText(b, text + '\0');
    EXPECT_FALSE(AStrEqual(a, b));
    EXPECT_FALSE(AStrEqual(b, a));
  }
  AStrRelease(a);
  AStrRelease(b);
  // Two code pages: the same ASCII bytes, and one text in a byte each way.
  EXPECT_TRUE(AnsiString("abc", kCodePageLatin1) == AnsiString("abc"));
  EXPECT_FALSE(AnsiString("abd", kCodePageLatin1) == AnsiString("abc"));
  EXPECT_TRUE(AnsiString("x\xE9y", kCodePageLatin1) == AnsiString("x\xC3\xA9y"));
}

TEST(StringConcat, NewBlocksAndOperandsUnchanged) {
  ScriptMemory m;
  void* l = m.At(1);
  void* r = m.At(9);
  void* d = m.At(17);
  AStrSetText(l, "ab", kCodePageLatin1);
  AStrSetText(r, "cd");
  void* lb = StrSlotGet(l);
  void* rb = StrSlotGet(r);
  AStrConcat(d, l, r);
  void* db = StrSlotGet(d);
  EXPECT_EQ(AStrView(d), "abcd");
  EXPECT_NE(db, lb);
  EXPECT_NE(db, rb);
  EXPECT_EQ(StrBlockCodePage(db), 65001);  // the default code page
  EXPECT_EQ(AStrView(l), "ab");
  EXPECT_EQ(AStrView(r), "cd");
  EXPECT_EQ(StrBlockRefCount(lb), 1);
  EXPECT_EQ(StrBlockRefCount(rb), 1);
  // Latin-1 operands are converted into the result's code page.
  AStrSetText(l, "\xE9", kCodePageLatin1);
  AStrConcat(d, l, r);
  EXPECT_EQ(AStrView(d), "\xC3\xA9" "cd");
  AStrRelease(l);
  AStrRelease(r);
  AStrRelease(d);

  UnicodeString ul(u"ab"), ur(u"cd");
  UnicodeString ud = ul + ur;
  EXPECT_EQ(ud.View(), u"abcd");
  EXPECT_EQ(StrBlockCodePage(ud.Block()), 1200);
  EXPECT_EQ(StrBlockElemSize(ud.Block()), 2);
  EXPECT_EQ(ul.View(), u"ab");
  EXPECT_EQ(ur.View(), u"cd");
}

TEST(StringConcat, Aliasing) {
  // s := s + s, s := t + s, with the destination shared or sole.
  for (bool shared : {false, true}) {
    SCOPED_TRACE(shared ? "shared" : "sole");
    AnsiString s("xy"), keep;
    if (shared) keep = s;
    AStrConcat(s.Slot(), s.Slot(), s.Slot());
    EXPECT_EQ(s.View(), "xyxy");
    AStrConcat(s.Slot(), AnsiString("<").Slot(), s.Slot());
    EXPECT_EQ(s.View(), "<xyxy");
    AStrConcat(s.Slot(), s.Slot(), AnsiString(">").Slot());
    EXPECT_EQ(s.View(), "<xyxy>");
    if (shared) {
      EXPECT_EQ(keep.View(), "xy");
    }
    UnicodeString u(u"ab"), ukeep;
    if (shared) ukeep = u;
    UStrConcat(u.Slot(), u.Slot(), u.Slot());
    EXPECT_EQ(u.View(), u"abab");
    if (shared) {
      EXPECT_EQ(ukeep.View(), u"ab");
    }
  }
  // Empty operands: the other one is shared.
  AnsiString a("a"), e;
  AnsiString r1 = a + e, r2 = e + a, r3 = e + e;
  EXPECT_EQ(r1.Block(), a.Block());
  EXPECT_EQ(r2.Block(), a.Block());
  EXPECT_EQ(r3.Block(), nullptr);
}

// A char or ShortString joined as text gives what joining its own block
// gives: the same characters, code page and sharing of a lone operand.
TEST(StringConcat, TextOperandAsItsOwnBlockWould) {
  struct Case {
    const char* name;
    std::string_view slot_text;
    uint16_t slot_code_page;
    std::string_view text;
    bool text_first;
  };
  const Case cases[] = {
      {"text after", "abc", kCodePageUtf8, ",", false},
      {"text before", "abc", kCodePageUtf8, "<", true},
      {"empty string, text after", "", kCodePageUtf8, "x", false},
      {"empty string, text before", "", kCodePageUtf8, "x", true},
      {"empty text", "abc", kCodePageUtf8, "", false},
      {"both empty", "", kCodePageUtf8, "", true},
      {"Latin-1 string converted", "\xE9", kCodePageLatin1, "!", false},
      {"Latin-1 string after text", "\xE9", kCodePageLatin1, "!", true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    AnsiString s(c.slot_text, c.slot_code_page), t(c.text), expect, got;
    if (c.text_first) AStrConcat(expect.Slot(), t.Slot(), s.Slot());
    else AStrConcat(expect.Slot(), s.Slot(), t.Slot());
    AStrConcatText(got.Slot(), s.Slot(), c.text, c.text_first);
    EXPECT_EQ(got.View(), expect.View());
    EXPECT_EQ(got.Block() == s.Block(), expect.Block() == s.Block());
    if (got.Block()) {
      EXPECT_EQ(StrBlockCodePage(got.Block()), StrBlockCodePage(expect.Block()));
    }
    EXPECT_EQ(s.View(), c.slot_text);
  }
}

TEST(StringConcat, TextAppendedInPlace) {
  // s := s + ',' grows a sole block in place; a shared one is left alone.
  AnsiString s("ab");
  AStrConcatText(s.Slot(), s.Slot(), ",", false);
  EXPECT_EQ(s.View(), "ab,");
  AnsiString keep = s;
  AStrConcatText(s.Slot(), s.Slot(), ";", false);
  EXPECT_EQ(s.View(), "ab,;");
  EXPECT_EQ(keep.View(), "ab,");
  // s := s + s[1]: the char lies in the block that grows (and may move).
  AnsiString t(std::string(40, 'q') + "z");
  for (int i = 0; i < 200; ++i) AStrConcatText(t.Slot(), t.Slot(), t.View().substr(40, 1), false);
  EXPECT_EQ(t.View(), std::string(40, 'q') + std::string(201, 'z'));
  EXPECT_EQ(t.c_str()[t.Length()], '\0');
}

TEST(StringConcat, AppendingInALoop) {
  AnsiString s;
  std::string expect;
  for (int i = 1; i <= 20000; ++i) {
    const std::string piece = std::to_string(i) + ",";
    s += AnsiString(piece);
    expect += piece;
  }
  EXPECT_EQ(s.View(), expect);
  EXPECT_EQ(s.c_str()[s.Length()], '\0');
  UnicodeString u;
  for (int i = 0; i < 5000; ++i) u += UnicodeString(u"ab");
  EXPECT_EQ(u.Length(), 10000);
  EXPECT_EQ(u.c_str()[10000], u'\0');
}

TEST(StringSetText, SoleBlockRewrittenSharedAndLiteralKept) {
  // Each case: the slot's value, how it is held, and the new text (a part of
  // the old one when FROM >= 0: the text then lies in the block it replaces).
  enum Holder { kSole, kShared, kLiteral };
  struct Case {
    const char* name;
    std::string old_text;
    Holder holder;
    std::string text;
    int from;  // >= 0: TEXT is old_text.substr(from, text.size()) read in place
  };
  const std::vector<Case> cases = {
      {"same length", "abcd", kSole, "wxyz", -1},
      {"shorter", "abcdefgh", kSole, "xy", -1},
      {"own tail, overlapping", "abcdefgh", kSole, "cdefgh", 2},
      {"own head", "abcdefgh", kSole, "abc", 0},
      {"much longer", "ab", kSole, std::string(300, 'q'), -1},
      {"much shorter", std::string(300, 'p'), kSole, "z", -1},
      {"shared", "abcd", kShared, "wxyz", -1},
      {"shared, own part", "abcdefgh", kShared, "defg", 3},
      {"literal", "abcd", kLiteral, "wxyz", -1},
      {"to empty", "abcd", kSole, "", -1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ScriptMemory m;
    void* slot = m.At(3);
    void* lit = nullptr;
    AnsiString other;
    if (c.holder == kLiteral) {
      lit = AStrBlockNewLiteral(c.old_text);
      StrSlotPut(slot, lit);
    } else {
      AStrSetText(slot, c.old_text);
      if (c.holder == kShared) other = AnsiString::FromSlot(slot);
    }
    const std::string_view text =
        c.from >= 0 ? AStrView(slot).substr(static_cast<std::size_t>(c.from), c.text.size()) : std::string_view(c.text);
    AStrSetText(slot, text, kCodePageLatin1);
    EXPECT_EQ(AStrView(slot), c.text);
    if (!c.text.empty()) {
      EXPECT_EQ(static_cast<const char*>(StrSlotGet(slot))[c.text.size()], '\0');
      EXPECT_EQ(StrBlockRefCount(StrSlotGet(slot)), 1);
      EXPECT_EQ(StrBlockCodePage(StrSlotGet(slot)), kCodePageLatin1);
      EXPECT_EQ(StrBlockElemSize(StrSlotGet(slot)), 1);
    }
    // Another holder's value never changes.
    if (c.holder == kShared) { EXPECT_EQ(other.View(), c.old_text); }
    if (c.holder == kLiteral) { EXPECT_EQ(AStrBlockView(lit), c.old_text); }
    AStrRelease(slot);
    StrBlockFreeLiteral(lit);
  }
}

TEST(StringSetText, UnicodeBlockInAnAnsiSlotIsReplaced) {
  // A block of two-byte elements is never rewritten as bytes.
  UnicodeString u(u"abcd");
  void* slot = u.Slot();
  AStrSetText(slot, "wxyz");
  EXPECT_EQ(StrBlockElemSize(StrSlotGet(slot)), 1);
  EXPECT_EQ(AStrView(slot), "wxyz");
  AStrRelease(slot);
}

TEST(ValueBlocks, ReusedBlocksAreWholeAndThreadsEndCleanly) {
  // Blocks of every small size go back and forth between allocation and
  // release, also on threads that end while holding freed blocks and with
  // blocks made on one thread and freed on another; each block handed out
  // has the room asked for, and realloc keeps its bytes.
  std::vector<void*> from_main;
  for (std::size_t bytes = 1; bytes <= 200; bytes += 7) {
    auto* p = static_cast<unsigned char*>(AllocValueBlock(bytes));
    std::memset(p, static_cast<int>(bytes), bytes);
    from_main.push_back(p);
  }
  std::thread t([&] {
    for (void* p : from_main) FreeValueBlock(p);  // made on the main thread
    for (int round = 0; round < 50; ++round) {
      std::vector<unsigned char*> held;
      for (std::size_t bytes = 1; bytes <= 200; bytes += 3) {
        auto* p = static_cast<unsigned char*>(AllocValueBlock(bytes));
        std::memset(p, 0xAB, bytes);  // all of it writable
        held.push_back(p);
      }
      for (std::size_t i = 0; i < held.size(); i += 2) {
        auto* q = static_cast<unsigned char*>(ReallocValueBlock(held[i], 300));
        EXPECT_EQ(q[0], 0xAB);
        held[i] = q;
      }
      for (unsigned char* p : held) FreeValueBlock(p);
    }
  });
  t.join();
  for (int i = 0; i < 1000; ++i) {
    AnsiString s(std::string(static_cast<std::size_t>(i % 120), 'x') + "!");
    EXPECT_EQ(s.View().back(), '!');
  }
}

TEST(StringConversion, BetweenKinds) {
  ScriptMemory m;
  void* a = m.At(1);
  void* u = m.At(9);
  AStrSetText(a, "h\xC3\xA9\xFF");
  UStrFromAStr(u, a);
  EXPECT_EQ(UStrView(u), std::u16string(u"h\u00E9\uFFFD"));
  AStrFromUStr(a, u);
  EXPECT_EQ(AStrView(a), "h\xC3\xA9\xEF\xBF\xBD");
  AStrFromUStr(a, u, kCodePageLatin1);
  EXPECT_EQ(AStrView(a), "h\xE9?");
  EXPECT_EQ(StrBlockCodePage(StrSlotGet(a)), kCodePageLatin1);
  UStrFromAStr(u, a);  // from the string's own code page
  EXPECT_EQ(UStrView(u), std::u16string(u"h\u00E9?"));
  AStrToCodePage(a, a, kCodePageUtf8);
  EXPECT_EQ(AStrView(a), "h\xC3\xA9?");
  AStrFromChar(a, 'z');
  EXPECT_EQ(AStrView(a), "z");
  UStrFromAnsiChar(u, '\xC8');  // byte 200 -> U+00C8
  EXPECT_EQ(UStrView(u), std::u16string(1, char16_t(0xC8)));
  AStrFromWideChar(a, 0x263A);
  EXPECT_EQ(AStrView(a), "\xE2\x98\xBA");
  AStrFromWideChar(a, 0xD800);  // a lone surrogate
  EXPECT_EQ(AStrView(a), "\xEF\xBF\xBD");
  UStrFromWideChar(u, 0x263A);
  EXPECT_EQ(UStrView(u), std::u16string(1, char16_t(0x263A)));
  UStrSetText(u, u"");
  EXPECT_EQ(StrSlotGet(u), nullptr);
  AStrFromUStr(a, u);
  EXPECT_EQ(StrSlotGet(a), nullptr);
  EXPECT_EQ(UnicodeString(u"\u20AC").ToAnsi().View(), "\xE2\x82\xAC");
  EXPECT_EQ(UnicodeString::FromBytes("\xE9", kCodePageLatin1).View(), u"\u00E9");
  EXPECT_EQ(UnicodeString(u"x\u00E9").ToUtf8(), "x\xC3\xA9");
}

TEST(StringWrapper, OwnershipMoves) {
  AnsiString a("text");
  void* block = a.Block();
  AnsiString b = std::move(a);
  EXPECT_TRUE(a.IsEmpty());  // NOLINT: moved-from is empty by contract
  EXPECT_EQ(b.Block(), block);
  EXPECT_EQ(b.RefCount(), 1);
  AnsiString c;
  c = b;
  EXPECT_EQ(b.RefCount(), 2);
  c = AnsiString("new");
  EXPECT_EQ(b.RefCount(), 1);
  // Detach and Adopt hand the reference over without counting.
  void* raw = b.Detach();
  EXPECT_TRUE(b.IsEmpty());
  AnsiString d = AnsiString::Adopt(raw);
  EXPECT_EQ(d.RefCount(), 1);
  // StoreTo assigns into a slot in script memory.
  ScriptMemory m;
  d.StoreTo(m.At(3));
  EXPECT_EQ(d.RefCount(), 2);
  AStrRelease(m.At(3));
  EXPECT_EQ(d.RefCount(), 1);
  EXPECT_TRUE(AnsiString("a") < AnsiString("b"));
  EXPECT_EQ(d[0], 't');
  const std::string from_std = "std";
  AnsiString e = from_std;
  EXPECT_EQ(e.ToStdString(), "std");
}

}  // namespace
}  // namespace vantrel

namespace vantrel {
namespace {

// A pinned block outlives its last reference and stays where it is: the
// last of the release and the unpin frees it (the sanitizer builds see a
// leak or a use after free otherwise); a change of length that needs more
// room moves the string, not the block, and a shorter one stays in place.
TEST(StringPins, PinnedBlockStaysUntilUnpinned) {
  void* slot = nullptr;
  AStrSetText(&slot, "pinned text");
  void* block = StrSlotGet(&slot);
  StrBlockPin(block);
  EXPECT_TRUE(StrBlockPinned(block));
  EXPECT_EQ(StrBlockRefCount(block), 1);  // a pin is no reference
  AStrRelease(&slot);
  static_cast<char*>(block)[0] = 'P';  // the block is still there
  EXPECT_EQ(AStrBlockView(block), "Pinned text");
  StrBlockUnpin(block);

  AStrSetText(&slot, "grow me");
  block = StrSlotGet(&slot);
  StrBlockPin(block);
  AStrSetLength(&slot, 4);
  EXPECT_EQ(StrSlotGet(&slot), block);  // shorter: in place
  AStrSetLength(&slot, 100000);
  EXPECT_NE(StrSlotGet(&slot), block);  // no room: a new block, the old one kept
  EXPECT_EQ(AStrBlockView(block), "grow");
  StrBlockUnpin(block);
  AStrRelease(&slot);
}

// A release and an unpin on two threads free the block once.
TEST(StringPins, ReleaseAndUnpinOnTwoThreads) {
  void* slot = nullptr;
  for (int i = 0; i < 200; ++i) {
    AStrSetText(&slot, "shared between threads");
    void* block = StrSlotGet(&slot);
    void* other = nullptr;
    StrSlotAssign(&other, &slot);
    StrBlockPin(block);
    std::thread t([&] { AStrRelease(&other); });
    AStrRelease(&slot);
    StrBlockUnpin(block);
    t.join();
  }
}

}  // namespace
}  // namespace vantrel
