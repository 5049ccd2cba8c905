// Variant: byte layout, construction from every source type, copy and clear,
// type names and the owner hooks.
#include <gtest/gtest.h>

#include <cfloat>
#include <cstdio>
#include <string>
#include <vector>

#include "rtl/exceptions.h"
#include "rtl/shortstring.h"
#include "rtl/strings.h"
#include "rtl/variant.h"
#include "variant_test_values.h"

namespace vantrel {
namespace {

using namespace testing_variants;

// Checks the bytes of the Variant record and who owns what it points to. Values are built in a
// Slot, whose record sits between guard bytes, and Hex turns parts of it into text for comparison
// with the tables. The string tests follow the reference count of a block as Variants share, copy,
// overwrite and clear it. Types that Variant does not own itself go through global owner hooks;
// the tests that install hooks must put the default ones back, because the hooks outlive the test.
std::string Hex(const void* p, std::size_t n) {
  std::string out;
  // Room for two hex digits and the terminating zero.
  char buf[4];
  for (std::size_t i = 0; i < n; ++i) {
    // Read as unsigned char: a negative plain char would be sign-extended and print more than two
    // digits.
    std::snprintf(buf, sizeof buf, "%02X", static_cast<const unsigned char*>(p)[i]);
    if (i) out += ' ';
    out += buf;
  }
  return out;
}

// Script memory: a Variant at an unaligned address, with canaries around it.
struct Slot {
  // Bytes 0 to 2 and 27 to 39 are canaries; the 24-byte record takes 3 to 26.
  unsigned char bytes[40];
  Slot() {
    std::memset(bytes, 0xAA, sizeof bytes);
    std::memset(bytes + 3, 0, 24);  // Empty
  }
  void* v() { return bytes + 3; }
  std::string Code() const { return Hex(bytes + 3, 2); }
  // The record's bytes 2 to 7 and 16 to 23, which lie outside the type code and the value.
  std::string Slack() const { return Hex(bytes + 5, 6) + " | " + Hex(bytes + 19, 8); }
  std::string Value() const { return Hex(bytes + 11, 8); }
  bool CanariesIntact() const {
    // Samples the bytes that touch the record on both sides and the last one of the array.
    for (int i : {0, 1, 2, 27, 28, 39})
      if (bytes[i] != 0xAA) return false;
    return true;
  }
};

TEST(VariantLayout, RecordShape) {
  // The size and the value offset are fixed at build time, because the tests here address the
  // record by byte position.
  static_assert(sizeof(Variant) == 24 && kVariantSize == 24 && kVariantValueOffset == 8);
  Variant zero;
  unsigned char zeros[24] = {};
  EXPECT_EQ(std::memcmp(&zero, zeros, 24), 0);  // a zero-filled block is Empty
  // A plain byte array is accepted as a Variant, so memory that was zero-filled without any
  // constructor call reads as Empty.
  EXPECT_EQ(VarType(zeros), VarEmpty);
  EXPECT_EQ(VarToUtf8(zeros), "");
}

TEST(VariantLayout, ConstructionFromEveryNumericType) {
  // Spelled exactly as Slack() formats it: six bytes, a bar, eight bytes.
  const std::string kZero6 = "00 00 00 00 00 00 | 00 00 00 00 00 00 00 00";
  struct Case {
    const char* what;
    void (*make)(void* dest);
    const char* code;   // bytes 0-1
    const char* value;  // bytes 8-15
  };
  // Values are stored low byte first over eight bytes: signed ones are sign-extended, unsigned
  // ones and the 4-byte Single are filled with zeros. Currency 1.5 is the count 15000, or $3A98,
  // hence 98 3A. A Boolean is stored as 16 bits, all set for any nonzero source. The LongBool
  // $10000 has its low 16 bits clear, so it is True only if all 32 bits are tested.
  const Case cases[] = {
      {"UInt8 200", [](void* d) { VarFromUInt8(d, 200); }, "11 00", "C8 00 00 00 00 00 00 00"},
      {"Int8 -2", [](void* d) { VarFromInt8(d, -2); }, "10 00", "FE FF FF FF FF FF FF FF"},
      {"UInt16 65535", [](void* d) { VarFromUInt16(d, 65535); }, "12 00", "FF FF 00 00 00 00 00 00"},
      {"Int16 -2", [](void* d) { VarFromInt16(d, -2); }, "02 00", "FE FF FF FF FF FF FF FF"},
      {"UInt32 4294967295", [](void* d) { VarFromUInt32(d, 4294967295u); }, "13 00", "FF FF FF FF 00 00 00 00"},
      {"Int32 -2", [](void* d) { VarFromInt32(d, -2); }, "03 00", "FE FF FF FF FF FF FF FF"},
      {"UInt64 max", [](void* d) { VarFromUInt64(d, UINT64_MAX); }, "15 00", "FF FF FF FF FF FF FF FF"},
      {"Int64 -2", [](void* d) { VarFromInt64(d, -2); }, "14 00", "FE FF FF FF FF FF FF FF"},
      {"Single 1.5", [](void* d) { VarFromSingle(d, 1.5f); }, "04 00", "00 00 C0 3F 00 00 00 00"},
      {"Double 1.5", [](void* d) { VarFromDouble(d, 1.5); }, "05 00", "00 00 00 00 00 00 F8 3F"},
      {"Extended 1.5", [](void* d) { VarFromExtended(d, 1.5L); }, "05 00", "00 00 00 00 00 00 F8 3F"},
      {"Extended 0.1L rounds", [](void* d) { VarFromExtended(d, 0.1L); }, "05 00", "9A 99 99 99 99 99 B9 3F"},
      {"Currency 1.5", [](void* d) { VarFromCurrency(d, Currency{15000}); }, "06 00", "98 3A 00 00 00 00 00 00"},
      {"Date 2.5", [](void* d) { VarFromDate(d, 2.5); }, "07 00", "00 00 00 00 00 00 04 40"},
      {"WordBool 2", [](void* d) { VarFromWordBool(d, 2); }, "0B 00", "FF FF 00 00 00 00 00 00"},
      {"LongBool $10000", [](void* d) { VarFromLongBool(d, 0x10000); }, "0B 00", "FF FF 00 00 00 00 00 00"},
      {"Boolean False", [](void* d) { VarFromBool(d, false); }, "0B 00", "00 00 00 00 00 00 00 00"},
      {"Error 5", [](void* d) { VarFromError(d, 5); }, "0A 00", "05 00 00 00 00 00 00 00"},
  };
  for (const Case& c : cases) {
    Slot s;
    c.make(s.v());
    EXPECT_EQ(s.Code(), c.code) << c.what;
    EXPECT_EQ(s.Value(), c.value) << c.what;
    EXPECT_EQ(s.Slack(), kZero6) << c.what;
    EXPECT_TRUE(s.CanariesIntact()) << c.what;
  }
}

TEST(VariantLayout, ExtendedBeyondDoubleOverflowsAndKeepsTheDestination) {
  ScopedVariant v = VInt(7);
  // 1e4000 fits Extended but is far beyond Double, the type an Extended is stored as.
  EXPECT_THROW(VarFromExtended(v.get(), 1e4000L), EOverflow);
  EXPECT_EQ(Describe(*v.get()), "Integer 7");
  // The largest Double itself must still pass, which puts the limit exactly at the edge of the
  // format.
  VarFromExtended(v.get(), static_cast<Extended>(DBL_MAX));
  EXPECT_EQ(v.get()->VDouble, DBL_MAX);
}

TEST(VariantLayout, StringsAreSharedBlocks) {
  AnsiString a("abc");
  UnicodeString u(u"\u00e9t\u00e9");
  {
    ScopedVariant v;
    VarFromAStr(v.get(), a.Slot());
    EXPECT_EQ(v.Type(), VarString);
    // The Variant points at the string's own block and adds a hold to it, so the count of 2 stands
    // for a and v.
    EXPECT_EQ(v.get()->VString, a.Block());
    EXPECT_EQ(a.RefCount(), 2);
    ScopedVariant w;
    VarFromUStr(w.get(), u.Slot());
    // A UnicodeString is stored under the OleStr code, not UString.
    EXPECT_EQ(w.Type(), VarOleStr);
    EXPECT_EQ(w.get()->VString, u.Block());
    EXPECT_EQ(u.RefCount(), 2);
  }
  // Leaving the scope destroyed both Variants, which gave their holds back.
  EXPECT_EQ(a.RefCount(), 1);
  EXPECT_EQ(u.RefCount(), 1);

  // Characters and ShortStrings make new blocks; empty strings are nil.
  ScopedVariant c;
  // The same Variant takes all the following values, so each call also has to release the string
  // before it.
  VarFromAnsiChar(c.get(), 'A');
  EXPECT_EQ(Describe(*c.get()), "String 'A'");
  // The block made from a single character is tagged as UTF-8.
  EXPECT_EQ(StrBlockCodePage(c.get()->VString), kCodePageUtf8);
  ShortString ss = ShortString::From("short");
  VarFromShortString(c.get(), &ss);
  EXPECT_EQ(Describe(*c.get()), "String 'short'");
  VarFromWideChar(c.get(), u'\u20ac');
  EXPECT_EQ(c.Type(), VarOleStr);
  EXPECT_EQ(UStrBlockView(c.get()->VString), u"\u20ac");
  AnsiString empty;
  VarFromAStr(c.get(), empty.Slot());
  EXPECT_EQ(c.Type(), VarString);
  // An empty string keeps the type String with a nil block, so code that reads VString must accept
  // nil.
  EXPECT_EQ(c.get()->VString, nullptr);
}

TEST(VariantLayout, CopyClearAndOverwriteCountReferences) {
  AnsiString a("shared");
  ScopedVariant v, w;
  VarFromAStr(v.get(), a.Slot());
  VarCopy(w.get(), v.get());
  // The holders are a, v and w.
  EXPECT_EQ(a.RefCount(), 3);
  // Source and destination are the same record; the count must come out unchanged.
  VarCopy(w.get(), w.get());  // self copy
  EXPECT_EQ(a.RefCount(), 3);
  VarFromInt32(w.get(), 1);  // the destination is released before it is overwritten
  EXPECT_EQ(a.RefCount(), 2);
  VarClear(v.get());
  EXPECT_EQ(a.RefCount(), 1);
  EXPECT_EQ(v.Type(), VarEmpty);
  unsigned char zeros[24] = {};
  // Clearing zeroes the whole record, not just the type code.
  EXPECT_EQ(std::memcmp(v.get(), zeros, 24), 0);

  // A source inside the destination: the new value exists before the old goes.
  VarFromAStr(v.get(), a.Slot());
  // The slot passed as source is the destination's own value field, so releasing or zeroing the
  // destination first would destroy the source.
  VarFromAStr(v.get(), &v.get()->VString);
  EXPECT_EQ(a.RefCount(), 2);
  VarClear(v.get());

  // Literal blocks keep their count.
  static constinit StrLiteral lit("lit");
  ScopedVariant l;
  void* block = lit.Block();
  // The source is the address of a pointer to the block, so a local variable can stand in for a
  // string's slot.
  VarFromAStr(l.get(), &block);
  VarCopy(w.get(), l.get());
  VarClear(l.get());
  // A count of -1 marks a block that is not counted: the construction, the copy and the clear
  // above all left it alone.
  EXPECT_EQ(StrBlockRefCount(block), -1);
  EXPECT_EQ(Describe(*w.get()), "String 'lit'");
}

TEST(VariantLayout, ScopedVariantOwnsItsValue) {
  AnsiString a("x");
  {
    ScopedVariant v;
    VarFromAStr(v.get(), a.Slot());
    // Copying takes a hold, while the move on the next line hands it over and leaves the source
    // Empty. That makes three holders: a, v and moved.
    ScopedVariant copy = v;
    ScopedVariant moved = std::move(copy);
    EXPECT_EQ(a.RefCount(), 3);
    EXPECT_EQ(copy.Type(), VarEmpty);
    // Release() gives up ownership without changing the count, so the raw record has to be cleared
    // by hand or its hold would leak.
    Variant raw = moved.Release();
    EXPECT_EQ(a.RefCount(), 3);
    VarClear(&raw);
    EXPECT_EQ(a.RefCount(), 2);
  }
  EXPECT_EQ(a.RefCount(), 1);
}

TEST(VariantLayout, TypeNames) {
  // The array and by-reference flags are put in front of the name of the base type. Codes without
  // a name still give text with the code in hex: $0110 as Custom, $0030 as Unknown.
  const std::pair<uint16_t, const char*> names[] = {
      {VarEmpty, "Empty"},      {VarNull, "Null"},         {VarSmallInt, "SmallInt"}, {VarInteger, "Integer"},
      {VarSingle, "Single"},    {VarDouble, "Double"},     {VarCurrency, "Currency"}, {VarDate, "Date"},
      {VarOleStr, "OleStr"},    {VarDispatch, "Dispatch"}, {VarError, "Error"},       {VarBoolean, "Boolean"},
      {VarVariant, "Variant"},  {VarUnknown, "Unknown"},   {VarShortInt, "ShortInt"}, {VarByte, "Byte"},
      {VarWord, "Word"},        {VarLongWord, "LongWord"}, {VarInt64, "Int64"},       {VarUInt64, "UInt64"},
      {VarStrArg, "StrArg"},    {VarString, "String"},     {VarAny, "Any"},           {VarUString, "UString"},
      {VarArray | VarInteger, "Array of Integer"},         {VarByRef | VarDouble, "ByRef Double"},
      {0x0110, "Custom $0110"}, {0x0030, "Unknown $0030"},
  };
  for (const auto& [code, name] : names) EXPECT_EQ(VarTypeName(code), name) << code;
}

// The owner hooks: a later layer's values (arrays here) are copied and
// released through them.
int g_clears = 0, g_copies = 0;

// Hooks that count their calls and copy the Variant's bytes.
VariantOwnerHooks CountingHooks() {
  VariantOwnerHooks hooks;
  hooks.clear = [](Variant&) { ++g_clears; };
  hooks.copy = [](Variant& dest, const Variant& src) {
    ++g_copies;
    // Copies the bytes as they are, so both records carry the same value and a test can compare
    // them.
    dest = src;
  };
  return hooks;
}

TEST(VariantLayout, OwnerHooksHandleForeignValues) {
  SetVariantOwnerHooks(CountingHooks());
  {
    ScopedVariant arr = VRaw(VarArray | VarInteger, 0x1234);
    ScopedVariant copy;
    // The destination is Empty, so the copy hook runs once and the clear hook does not.
    VarCopy(copy.get(), arr.get());
    EXPECT_EQ(g_copies, 1);
    EXPECT_EQ(copy.get()->VUInt64, 0x1234u);
    ScopedVariant ref = VRaw(VarByRef | VarInteger, 0x99);  // a reference owns nothing
    VarCopy(copy.get(), ref.get());
    // The one clear is for the array that copy held; storing the reference itself called neither
    // hook.
    EXPECT_EQ(g_clears, 1);
  }
  // At the end of the scope arr goes through the clear hook, while copy and ref hold references
  // and need no release.
  EXPECT_EQ(g_clears, 2);
  EXPECT_EQ(g_copies, 1);
  // Puts the default hooks back for the tests that follow.
  SetVariantOwnerHooks(VariantOwnerHooks{});
}

// Copies between every pair of kinds: the destination ends with the
// source's 24 bytes; a string gains a holder and the one overwritten loses
// one; the owner hooks copy exactly the foreign sources and release exactly
// the foreign destinations, whatever the other side is.
TEST(VariantLayout, CopyBetweenEveryPairOfKinds) {
  SetVariantOwnerHooks(CountingHooks());
  AnsiString text("text");
  UnicodeString wide(u"wide");
  struct Kind {
    uint16_t code;
    bool foreign;
  };
  std::vector<Kind> kinds;
  // OleStr is left out here because it is added once with the other string kinds below. Of these
  // codes Dispatch and Unknown are the ones expected to go to the hooks.
  for (uint16_t code = 0; code < 32; ++code)
    if (code != VarOleStr) kinds.push_back({code, code == VarDispatch || code == VarUnknown});
  for (uint16_t code : {VarString, VarOleStr, VarUString, VarAny, VarStrArg}) kinds.push_back({code, false});
  kinds.push_back({static_cast<uint16_t>(VarArray | VarInteger), true});
  kinds.push_back({static_cast<uint16_t>(VarByRef | VarDouble), false});
  // A Variant of KIND: strings hold a block, the rest a pattern in every byte.
  auto make = [&](const Kind& k, uint8_t fill) {
    Variant v;
    // Fills the unused bytes too, so a copy that skipped them would be noticed; source and
    // destination get different patterns for the same reason.
    std::memset(static_cast<void*>(&v), fill, sizeof v);
    v.VType = k.code;
    if (k.code == VarString) {
      v.VString = text.Block();
      // The record is plain bytes with no owner, so its hold on the block is taken by hand.
      StrBlockAddRef(v.VString);
    } else if (k.code == VarOleStr || k.code == VarUString) {
      v.VString = wide.Block();
      StrBlockAddRef(v.VString);
    }
    return v;
  };
  for (const Kind& from : kinds) {
    for (const Kind& to : kinds) {
      SCOPED_TRACE(VarTypeName(from.code) + " into " + VarTypeName(to.code));
      Slot src, dest;
      const Variant sv = make(from, 0x5C);
      const Variant dv = make(to, 0xC5);
      std::memcpy(src.v(), &sv, sizeof sv);
      std::memcpy(dest.v(), &dv, sizeof dv);
      // Read after both records took their holds, so any change from here on comes from VarCopy.
      const int64_t text_count = text.RefCount(), wide_count = wide.RefCount();
      g_clears = g_copies = 0;
      VarCopy(dest.v(), src.v());
      EXPECT_EQ(Hex(dest.v(), 24), Hex(src.v(), 24));
      for (const Slot* slot : {&src, &dest}) {
        EXPECT_EQ(Hex(slot->bytes, 3), "AA AA AA");
        // All 13 bytes behind the record, 27 to 39, must still be canaries.
        EXPECT_EQ(Hex(slot->bytes + 27, 13), Hex(std::string(13, '\xAA').data(), 13));
      }
      EXPECT_EQ(g_copies, from.foreign ? 1 : 0);
      EXPECT_EQ(g_clears, to.foreign ? 1 : 0);
      auto holders = [](uint16_t code, uint16_t kind_code) { return code == kind_code ? 1 : 0; };
      // A String source adds a holder and a String destination loses one, so String into String
      // comes out even.
      EXPECT_EQ(text.RefCount(), text_count + holders(from.code, VarString) - holders(to.code, VarString));
      EXPECT_EQ(wide.RefCount(), wide_count + holders(from.code, VarOleStr) + holders(from.code, VarUString) -
                                     holders(to.code, VarOleStr) - holders(to.code, VarUString));
      g_clears = 0;
      // A Slot has no destructor that clears its record, so the holds left after the copy are
      // dropped here; otherwise the counts would grow from pair to pair.
      if (from.code == VarString || from.code == VarOleStr || from.code == VarUString) {
        StrBlockRelease(sv.VString);  // the source's and the copy's holds
        StrBlockRelease(sv.VString);
      }
    }
  }
  // Back to the single holder text, which shows that holds and releases balanced over all pairs.
  EXPECT_EQ(text.RefCount(), 1);
  EXPECT_EQ(wide.RefCount(), 1);
  SetVariantOwnerHooks(VariantOwnerHooks{});
}

}  // namespace
}  // namespace vantrel
