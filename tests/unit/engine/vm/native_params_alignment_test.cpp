// A native routine reads its argument block as an array of pointers, so the
// block it is handed is pointer-aligned wherever the operand stack holds it;
// the values stay where they are for a result written into the block's place.
#include "vm_test_support.h"

namespace vmtest {
namespace {

struct SeenArgs {
  uintptr_t address = 0;
  std::vector<const void*> args;
};
inline std::vector<SeenArgs> seen;

// Plain pointer loads, as the library's natives do.
void NReadTwo(PParamArray p) { seen.push_back({reinterpret_cast<uintptr_t>(p), {p[0], p[1]}}); }
void NReadTwoFunc(PParamArray p, void* res) {
  seen.push_back({reinterpret_cast<uintptr_t>(p), {p[0], p[1]}});
  Store<uint64_t>(res, 0x0102030405060708ull);
}

TEST_F(VmTest, NativeArgumentBlockIsPointerAlignedAtEveryOffset) {
  static const char a[] = "a", b[] = "b";
  // Bytes below the block: 8 leaves it aligned, 4 as after a 4-byte
  // temporary, 1 and 7 after byte-sized pops.
  for (uint32_t below : {8u, 4u, 1u, 7u}) {
    SCOPED_TRACE(below);
    seen.clear();
    rec.Clear();
    Program p;
    p.e._GrowStack(below);
    p.PushPtr(a);
    p.PushPtr(b);
    p.CallNative(NReadTwo, 16);
    // The function form writes its result where the block lay.
    p.PushPtr(b);
    p.PushPtr(a);
    p.e._InvokeImported_Ptr_Stk(p.Cell(Bits(reinterpret_cast<void*>(NReadTwoFunc))), 16, 8);
    p.CallNative(NRecord);
    p.Run();
    ASSERT_EQ(seen.size(), 2u);
    EXPECT_EQ(seen[0].address % alignof(void*), 0u);
    EXPECT_EQ(seen[0].args, (std::vector<const void*>{a, b}));
    EXPECT_EQ(seen[1].address % alignof(void*), 0u);
    EXPECT_EQ(seen[1].args, (std::vector<const void*>{b, a}));
    ASSERT_EQ(rec.calls.size(), 1u);
    const NativeCall& c = rec.calls[0];
    EXPECT_EQ(c.machine.StackPos, below + 8);
    ASSERT_GE(c.stackHead.size(), below + 8u);
    EXPECT_EQ(Load<uint64_t>(c.stackHead.data() + below), 0x0102030405060708ull);
  }
}

// A block whose size is not a multiple of 8 (a pointer and a 4-byte value)
// comes whole to the routine off alignment too, its last bytes included.
void NReadPointerAndWord(PParamArray p) {
  uint32_t word;
  std::memcpy(&word, &p[1], 4);
  seen.push_back({reinterpret_cast<uintptr_t>(p), {p[0], reinterpret_cast<const void*>(uintptr_t{word})}});
}

TEST_F(VmTest, NativeArgumentBlockOfTwelveBytesComesWhole) {
  static const char a[] = "a";
  for (uint32_t below : {8u, 4u, 1u}) {
    SCOPED_TRACE(below);
    seen.clear();
    Program p;
    p.e._GrowStack(below);
    p.PushPtr(a);
    p.Push32(0xA1B2C3D4u);
    p.CallNative(NReadPointerAndWord, 12);
    p.Run();
    ASSERT_EQ(seen.size(), 1u);
    EXPECT_EQ(seen[0].address % alignof(void*), 0u);
    EXPECT_EQ(seen[0].args, (std::vector<const void*>{a, reinterpret_cast<const void*>(uintptr_t{0xA1B2C3D4u})}));
  }
}

}  // namespace
}  // namespace vmtest
