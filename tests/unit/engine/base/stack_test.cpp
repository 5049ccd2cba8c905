/*
 * Checks the growable stack and the subscriber list of the engine's base library. The stack tests
 * push, pop, import and resize, and read Cur, GetCount and Size apart, because Cur marks the top
 * element while Size is the room held. The notifier tests log calls in gCalls, which each of them
 * clears first, and a callback reaches the notifier under test through gNotifier.
 */
#include "engine/base/stack.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "rtl/strings.h"
#include "raised.h"

namespace vantrel {
namespace {

TEST(ZaroStack, StartLengths) {
  struct Case {
    uint32_t start;
    int32_t size;
    uint16_t grow;
  };
  // The expected GrowSize fits half the start length cut to 16 bits, with 1 in place of 0: 131072
  // / 2 = 65536 leaves 0, hence 1.
  const Case cases[] = {{0, 0, 1}, {1, 1, 1}, {8, 8, 4}, {16, 16, 8}, {131072, 131072, 1}, {131074, 131074, 1}};
  for (const Case& c : cases) {
    TZaroStack<int*> s(c.start);
    EXPECT_EQ(s.Size(), c.size) << c.start;
    EXPECT_EQ(s.GrowSize, c.grow) << c.start;
    EXPECT_EQ(s.Cur(), -1);
    EXPECT_EQ(s.GetCount(), 0);
  }
}

TEST(ZaroStack, PushPopAndGrowth) {
  TZaroStack<uint32_t> z(0);
  for (uint32_t i = 0; i < 3; ++i) {
    EXPECT_EQ(z.Push(i), static_cast<int32_t>(i));
    EXPECT_EQ(z.Size(), static_cast<int32_t>(i + 1));
  }
  TZaroStack<uint32_t> s(8);
  EXPECT_EQ(s.Push(7), 0);
  EXPECT_EQ(s.GetCount(), 1);
  // The eight slots are full after i = 7, so the push of 8 grows the stack by its GrowSize of 4 to
  // 12.
  for (uint32_t i = 1; i < 9; ++i) s.Push(i);
  EXPECT_EQ(s.Size(), 12);
  EXPECT_EQ(s.GetCurItem(), 8u);
  s.SetCurItem(80);
  EXPECT_EQ(s.Pop(), 80u);
  EXPECT_EQ(s.Pop(), 7u);
  EXPECT_EQ(s.GetCount(), 7);
  // Slots above Cur keep what they held; the check is against Size.
  EXPECT_EQ(s.GetItem(8), 80u);
  EXPECT_EQ(s.GetItem(11), 0u);
  EXPECT_EQ(Raised([&] { s.GetItem(12); }), "Out of stack range");
  EXPECT_EQ(Raised([&] { s.GetItem(-1); }), "Out of stack range");
  EXPECT_EQ(s.ExportToArray(), (std::vector<uint32_t>{7, 1, 2, 3, 4, 5, 6}));
  s.Reset();
  EXPECT_EQ(s.Size(), 0);
  EXPECT_EQ(s.Cur(), -1);
  EXPECT_TRUE(s.ExportToArray().empty());
}

TEST(ZaroStack, EmptyStackErrors) {
  TZaroStack<AnsiString> s(4);
  EXPECT_EQ(Raised([&] { s.Pop(); }), "Out of stack range");
  EXPECT_EQ(s.Cur(), -1);
  EXPECT_EQ(Raised([&] { s.GetCurItem(); }), "Out of stack range");
  EXPECT_EQ(Raised([&] { s.SetCurItem(AnsiString("x")); }), "Out of stack range");
  s.Push(AnsiString("a"));
  EXPECT_EQ(s.Pop().View(), "a");
  EXPECT_EQ(Raised([&] { s.Pop(); }), "Out of stack range");
}

TEST(ZaroStack, ImportMakesTheLastElementTheTop) {
  TZaroStack<uint32_t> s(2);
  s.ImportFromArray({1, 2, 3});
  EXPECT_EQ(s.Size(), 3);
  EXPECT_EQ(s.Cur(), 2);
  EXPECT_EQ(s.Pop(), 3u);
  s.ImportFromArray({});
  EXPECT_EQ(s.Cur(), -1);
  EXPECT_EQ(s.Push(5), 0);
}

TEST(ZaroStack, NeverShrinksBelowItsElements) {
  TZaroStack<uint32_t> s(0);
  for (uint32_t i = 0; i < 3; ++i) s.Push(i);
  s.Grow(-10);
  EXPECT_GE(s.Size(), 3);
  EXPECT_EQ(s.Pop(), 2u);
  // With GrowSize 0 a full stack must still make room for the pushes below.
  s.GrowSize = 0;
  s.Push(9);
  s.Push(10);
  s.Push(11);
  EXPECT_EQ(s.GetCount(), 5);
  EXPECT_EQ(s.Pop(), 11u);
  TZaroStack<uint32_t> e(4);
  e.Grow(-10);
  EXPECT_EQ(e.Size(), 0);
}

// ---------------------------------------------------------------------------
// Notifier

std::vector<int> gCalls;
TZaroNotifier<int>* gNotifier = nullptr;
// The tens digit tells the callback and the units digit carries the argument, so 21 means P2
// called with 1.
void P1(int s) { gCalls.push_back(10 + s); }
void P2(int s) { gCalls.push_back(20 + s); }
void P3(int s) { gCalls.push_back(30 + s); }
void RemoveOthers(int s) {
  gCalls.push_back(40 + s);
  gNotifier->DeleteProc(P1);
  gNotifier->DeleteProc(P2);
}

TEST(ZaroNotifier, OrderAndMembership) {
  gCalls.clear();
  TZaroNotifier<int> n;
  n.Notify(1);
  EXPECT_TRUE(gCalls.empty());
  n.AddProc(P1);
  n.AddProc(P2);
  n.AddProc(P1);
  n.AddProc(P3);
  EXPECT_EQ(n.Count(), 3);
  n.DeleteProc(RemoveOthers);  // absent: nothing
  n.Notify(1);
  // The last one added runs first, and adding P1 twice kept one entry in its first place.
  EXPECT_EQ(gCalls, (std::vector<int>{31, 21, 11}));
  n.DeleteProc(P2);
  gCalls.clear();
  n.Notify(2);
  EXPECT_EQ(gCalls, (std::vector<int>{32, 12}));
}

TEST(ZaroNotifier, SubscriberRemovingOthers) {
  gCalls.clear();
  TZaroNotifier<int> n;
  gNotifier = &n;
  n.AddProc(P1);
  n.AddProc(P2);
  // Added last, so it runs first and removes P1 and P2 before their turn; the Notify already under
  // way must not call them.
  n.AddProc(RemoveOthers);
  n.Notify(5);
  EXPECT_EQ(gCalls, (std::vector<int>{45}));
  EXPECT_EQ(n.Count(), 1);
  gNotifier = nullptr;
}

}  // namespace
}  // namespace vantrel
