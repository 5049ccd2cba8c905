/*
 * Checks how variants become the tagged argument records that Format reads. Without a container a
 * record can only hold the value itself or point into the variant, so a double is refused; with a
 * container the record may point into the container's storage instead. The tests go from the table
 * of type codes over single values to whole arrays and one container used for several values in
 * turn.
 */
#include "engine/base/var_rec.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "rtl/exceptions.h"
#include "rtl/format.h"

namespace vantrel {
namespace {

TEST(VarRec, KindsOfTypeCodes) {
  struct Case {
    uint16_t code;
    int64_t kind;
  };
  // The bits of 0x6000 do not change the kind: 0x2003 gives the same as 3, 0x4005 the same as 5,
  // and 0x6100 the same as 256.
  const Case cases[] = {
      {2, 0},    {3, 0},    {14, 0},   {16, 0},     {17, 0},     {18, 0},  {19, 16}, {20, 16}, {4, 3},
      {5, 3},    {6, 12},   {8, 15},   {9, 14},     {11, 1},     {21, 17}, {256, 4}, {0, 13},  {1, 13},
      {7, 13},   {258, 13}, {12, 13},  {0x2003, 0}, {0x4005, 3}, {0x6100, 4},
  };
  for (const Case& c : cases) EXPECT_EQ(VarTypeToVType(c.code), c.kind) << c.code;
}

TEST(VarRec, WithoutContainer) {
  ScopedVariant i, d, s, l, q;
  VarFromInt32(i.get(), -7);
  VarFromDouble(d.get(), 2.5);
  VarFromText(s.get(), "abc");
  VarFromUInt32(l.get(), 4294967295u);
  VarFromUInt64(q.get(), 18446744073709551615ull);
  TVarRec r = VariantToVarRec(*i.get());
  EXPECT_EQ(r.VType, vtInteger);
  EXPECT_EQ(r.VInteger, -7);
  EXPECT_THROW(VariantToVarRec(*d.get()), EVariantError);
  try {
    VariantToVarRec(*s.get());
  } catch (const EVariantError& e) {
    EXPECT_EQ(e.Message(), "Invalid variant cast");
  }
  r = VariantToVarRec(*l.get());
  EXPECT_EQ(r.VType, vtInt64);
  // The record points into the variant, so l has to outlive r; Format reads the number through
  // this pointer.
  EXPECT_EQ(r.VInt64, static_cast<const void*>(&l.get()->VInt64));
  EXPECT_EQ(Format("%d", std::span<const TVarRec>(&r, 1)), "4294967295");
  r = VariantToVarRec(*q.get());
  EXPECT_EQ(r.VType, vtQWord);
  EXPECT_EQ(Format("%u", std::span<const TVarRec>(&r, 1)), "18446744073709551615");
}

TEST(VarRec, ArrayOfVariants) {
  std::vector<ScopedVariant> v(3);
  VarFromInt32(v[0].get(), 5);
  VarFromDouble(v[1].get(), 2.5);
  VarFromText(v[2].get(), "abc");
  std::vector<Variant> raw;
  for (auto& h : v) raw.push_back(*h.get());  // shallow views; the holders own the values
  TVarRecList list = VariantArrToConstArr(raw);
  ASSERT_EQ(list.VarRecs.size(), 3u);
  EXPECT_EQ(list.VarRecs[0].VType, 0);
  EXPECT_EQ(list.VarRecs[1].VType, 3);
  EXPECT_EQ(list.VarRecs[2].VType, 4);
  EXPECT_EQ(list.VarRecs[1].VExtended, static_cast<const void*>(&list.Containers[1].CExtended));
  EXPECT_EQ(list.VarRecs[2].VString, static_cast<const void*>(&list.Containers[2].CShortString));
  // Records 1 and 2 point at containers, so those pointers must still reach live containers once
  // the list has moved.
  TVarRecList moved = std::move(list);
  EXPECT_EQ(Format("%d %.1f %s", moved.VarRecs), "5 2.5 abc");
}

TEST(VarRec, ContainerKeepsItsOwnCopy) {
  TVarRecContainer c;
  TVarRec r;
  {
    ScopedVariant s;
    VarFromText(s.get(), "temp");
    VarFromText(s.get(), "kept");
    Variant wrapped{};
    VarCopy(&wrapped, s.get());
    r = VariantToVarRec(wrapped, c);
    // Both the wrapped variant and s are gone before r is read, so the text can only come from c.
    VarClear(&wrapped);
  }
  EXPECT_EQ(r.VType, vtString);
  EXPECT_EQ(Format("%s", std::span<const TVarRec>(&r, 1)), "kept");
  ScopedVariant cur;
  VarFromCurrency(cur.get(), Currency{15000});
  r = VariantToVarRec(*cur.get(), c);
  EXPECT_EQ(r.VType, vtCurrency);
  EXPECT_EQ(r.VCurrency, static_cast<const void*>(&c.CCurrency));
  ScopedVariant w;
  VarFromUtf16(w.get(), u"wide");
  r = VariantToVarRec(*w.get(), c);
  EXPECT_EQ(r.VType, vtWideString);
  EXPECT_EQ(r.VWideString, c.CVar.VString);
  EXPECT_EQ(Format("%s", std::span<const TVarRec>(&r, 1)), "wide");
}

}  // namespace
}  // namespace vantrel
