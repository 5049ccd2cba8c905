// The code emitter: value writers and the offset rule, buffer growth,
// deletion and code pointers, stack tracking, and the bytes every
// instruction emitter writes.
#include "engine/vm/code_emitter.h"

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "engine/base/exceptions.h"
#include "engine/vm/instruction_pos.h"
#include "engine/vm/instruction_size.h"

namespace {

using namespace vantrel;

// Copies with memcpy because operands follow a head of OCSIZE bytes and need not be aligned for T.
// There is no range check: pos plus the size of T must lie inside the buffer.
template <typename T>
T At(const TZaroCodeEmitterBase& e, int32_t pos) {
  T v;
  std::memcpy(&v, static_cast<const uint8_t*>(e.Code()) + pos, sizeof v);
  return v;
}

// Appends len bytes of `byte`.
void AppendBytes(TZaroCodeEmitterBase& e, int32_t len, uint8_t byte) {
  for (int32_t i = 0; i < len; ++i) {
    // Set anew for each byte, since the writer moves it to the end of what it wrote.
    int32_t o = -1;
    e._UInt8(byte, o);
  }
}

TEST(CodeEmitter, FreshAndResetState) {
  TZaroCodeEmitterBase e;
  EXPECT_EQ(e.CodeLen(), 0);
  EXPECT_EQ(e.CodeSize(), 256);
  EXPECT_EQ(e.CodeGrowSize, 256);
  EXPECT_TRUE(e.FullEmit);
  EXPECT_NE(e.Code(), nullptr);
  EXPECT_EQ(*e.GetPCode(), e.Code());
  // 600 bytes force the buffer past its first 256, and a code pointer and a stack depth are added,
  // so that Reset has something to undo in each of the states checked below.
  AppendBytes(e, 600, 1);
  int64_t dummy = 5;
  e.addCodePointer(reinterpret_cast<PCodePos>(&dummy));
  e.NewStack(9, 12);
  e.Reset();
  EXPECT_EQ(e.CodeLen(), 0);
  EXPECT_EQ(e.CodeSize(), 256);
  EXPECT_NE(e.Code(), nullptr);
  EXPECT_EQ(*e.GetPCode(), e.Code());
  EXPECT_EQ(e.CodePointerCount(), 0);
  EXPECT_EQ(e.StackPos(), 0);
  EXPECT_EQ(e.MaxStack(), 0);
}

TEST(CodeEmitter, OffsetFormWriters) {
  TZaroCodeEmitterBase e;
  // Append.
  int32_t o = -1;
  // The rule of the offset form: the return value is where the value starts, and Offset moves to
  // where it ends. -1 stands for the end of the code.
  EXPECT_EQ(e._UInt32(0x11223344u, o), 0);
  EXPECT_EQ(o, 4);
  EXPECT_EQ(e.CodeLen(), 4);
  o = -1;
  EXPECT_EQ(e._Int64(-2, o), 4);
  EXPECT_EQ(o, 12);
  EXPECT_EQ(e.CodeLen(), 12);
  // In place where the bytes fit.
  o = 2;
  EXPECT_EQ(e._UInt16(0xBEEF, o), 2);
  EXPECT_EQ(o, 4);
  EXPECT_EQ(e.CodeLen(), 12);
  EXPECT_EQ(At<uint16_t>(e, 2), 0xBEEF);
  // The first value lies in memory as 44 33 22 11. Overwriting bytes 2 and 3 leaves the low half,
  // 0x3344, alone.
  EXPECT_EQ(At<uint16_t>(e, 0), 0x3344);
  // Past the end: appended as a whole, the bytes at the given offset untouched.
  o = 8;
  // Eight bytes at 8 would end at 16, past the length of 12. The value is not split: it goes to 12
  // as a whole, and the Int64 at 4 to 11 still reads -2.
  EXPECT_EQ(e._UInt64(0x0102030405060708ull, o), 12);
  EXPECT_EQ(o, 20);
  EXPECT_EQ(e.CodeLen(), 20);
  EXPECT_EQ(At<int64_t>(e, 4), -2);
  EXPECT_EQ(At<uint64_t>(e, 12), 0x0102030405060708ull);
  // An Offset equal to CodeLen appends like -1.
  o = 20;
  EXPECT_EQ(e._Int8(-1, o), 20);
  EXPECT_EQ(e.CodeLen(), 21);
  EXPECT_EQ(e.getCodeOffset(-1), 0);
  EXPECT_EQ(e.getCodeOffset(12), 12);
  // Every width.
  TZaroCodeEmitterBase w;
  // Starts as -1 and is then carried from writer to writer. Each one leaves it at the end of the
  // code, where the next one appends.
  int32_t p = -1;
  w._Int8(1, p);
  w._UInt8(2, p);
  w._Int16(3, p);
  w._UInt16(4, p);
  w._Int32(5, p);
  w._UInt32(6, p);
  w._Int64(7, p);
  w._UInt64(8, p);
  w._Pointer(&p, p);
  w._OpCode(ocJmp, p);
  w._CodePos(9, p);
  w._CodeOffset(10, p);
  w._EvalProc(nullptr, p);
  w._StackInc(11, p);
  w._StackOffset(12, p);
  w._VarStackOffset(13, p);
  w._PointerOffset(14, p);
  w._ParamSize(15, p);
  // The plain values take 38 bytes, the opcode 4, and the eight operand writers from _CodePos to
  // _ParamSize 8 each: 38 + 4 + 64 = 106.
  EXPECT_EQ(p, 1 + 1 + 2 + 2 + 4 + 4 + 8 + 8 + 8 + 4 + 8 * 8);
  EXPECT_EQ(w.CodeLen(), p);
}

TEST(CodeEmitter, BufferGrowth) {
  TZaroCodeEmitterBase e;
  AppendBytes(e, 250, 7);
  EXPECT_EQ(e.CodeSize(), 256);
  // CheckOffset reserves bytes at the end of the code. 250 + 5 = 255 stays under 256, so the
  // buffer is kept.
  e.CheckOffset(5);
  EXPECT_EQ(e.CodeSize(), 256);
  EXPECT_EQ(e.CodeLen(), 255);

  TZaroCodeEmitterBase f;
  AppendBytes(f, 250, 7);
  f.CheckOffset(6);
  // 250 + 6 = 256 fills the buffer exactly, and that already makes it grow by CodeGrowSize.
  // GetPCode must then show the new block.
  EXPECT_EQ(f.CodeSize(), 512);
  EXPECT_EQ(f.CodeLen(), 256);
  EXPECT_EQ(*f.GetPCode(), f.Code());
  // Contents kept, new bytes zero.
  EXPECT_EQ(At<uint8_t>(f, 249), 7);

  TZaroCodeEmitterBase g;
  AppendBytes(g, 400, 1);
  EXPECT_EQ(g.CodeSize(), 512);
  g.CheckOffset(300);
  // A request larger than CodeGrowSize sets the step itself: 400 + 300 = 700 does not fit into
  // 512, so the buffer grows by 300 to 812, not by 256.
  EXPECT_EQ(g.CodeSize(), 812);
  EXPECT_EQ(g.CodeLen(), 700);
  EXPECT_EQ(*g.GetPCode(), g.Code());
  EXPECT_EQ(At<uint8_t>(g, 399), 1);
  EXPECT_EQ(At<uint8_t>(g, 400), 0);
  EXPECT_EQ(At<uint8_t>(g, 699), 0);

  // A long program grows step by step; the code stays intact.
  TZaroCodeEmitterBase h;
  for (uint32_t i = 0; i < 20000; ++i) {
    int32_t o = -1;
    h._UInt32(i, o);
  }
  EXPECT_EQ(h.CodeLen(), 80000);
  // Four bytes at a time never ask for more than CodeGrowSize, so the size stays a multiple of
  // 256, unlike the 812 above.
  EXPECT_EQ(h.CodeSize() % 256, 0);
  for (uint32_t i = 0; i < 20000; i += 997) EXPECT_EQ(At<uint32_t>(h, static_cast<int32_t>(4 * i)), i);
}

// The code starts on a 64-byte line after every growth, wherever the
// allocator puts (or moves) the block, and every byte written before a
// growth is there after it.  Blocks of odd sizes taken between the growths
// make the allocator place the code at other offsets from a line.
TEST(CodeEmitter, CodeStartsOnACacheLineAndKeepsItsBytes) {
  // Keeps the odd blocks alive to the end of the test, so the allocator can't hand the same holes
  // out again.
  std::vector<std::unique_ptr<char[]>> crowd;
  TZaroCodeEmitterBase e;
  uint32_t written = 0;
  void* last = nullptr;
  int moves = 0;
  for (int round = 0; round < 200; ++round) {
    for (int k = 0; k < 40; ++k, ++written) {
      int32_t o = -1;
      // The product wraps modulo 2^32, and as the factor is odd, different indexes give different
      // values. A word that ended up in the wrong place would therefore show.
      e._UInt32(written * 2654435761u, o);
    }
    // Sizes run from 1 to 113 bytes.
    crowd.emplace_back(new char[1 + (round * 37) % 113]);
    ASSERT_EQ(reinterpret_cast<uintptr_t>(e.Code()) % 64, 0u) << round;
    ASSERT_EQ(*e.GetPCode(), e.Code());
    // Counts changes of address; the first round counts as one because last starts as null.
    if (e.Code() != last) ++moves, last = e.Code();
  }
  // Without several real moves the alignment checks above would have tested one lucky block.
  EXPECT_GT(moves, 3);
  for (uint32_t i = 0; i < written; ++i)
    ASSERT_EQ(At<uint32_t>(e, static_cast<int32_t>(4 * i)), i * 2654435761u) << i;
}

// Large code moves from the heap to a mapping of its own and grows there:
// through both moves and every growth after them the bytes stay, the code
// stays on a cache line, and the code pointer follows.  A reset keeps the
// emitter usable and zeroes what is written next.
TEST(CodeEmitter, LargeCodeKeepsItsBytesThroughEveryMove) {
  TZaroCodeEmitterBase e;
  std::vector<uint8_t> chunk(64 * 1024);
  const int chunks = 300;  // about 19 MiB: past the heap and several mapping growths
  for (int c = 0; c < chunks; ++c) {
    // The factor 31 makes neighbouring chunks differ at the same index, so a chunk copied to the
    // wrong place is noticed.
    for (std::size_t i = 0; i < chunk.size(); ++i) chunk[i] = static_cast<uint8_t>(c * 31 + i * 7);
    // AppendCode returns where the chunk starts; with 65536 bytes each, chunk 2 must start at
    // 131072.
    ASSERT_EQ(e.AppendCode(chunk), c * static_cast<int32_t>(chunk.size()));
    ASSERT_EQ(reinterpret_cast<uintptr_t>(e.Code()) % 64, 0u) << c;
    ASSERT_EQ(*e.GetPCode(), e.Code());
  }
  // Samples every seventh chunk at steps of 4093 bytes, which keeps the check quick while still
  // reaching across the whole code.
  for (int c = 0; c < chunks; c += 7)
    for (std::size_t i = 0; i < chunk.size(); i += 4093)
      ASSERT_EQ(At<uint8_t>(e, c * static_cast<int32_t>(chunk.size()) + static_cast<int32_t>(i)),
                static_cast<uint8_t>(c * 31 + i * 7))
          << c << " " << i;
  e.Reset();
  EXPECT_EQ(e.CodeLen(), 0);
  AppendBytes(e, 300, 9);
  EXPECT_EQ(At<uint8_t>(e, 299), 9);
  e.CheckOffset(100);
  // Byte 350 held 350 * 7 modulo 256 = 146 before the reset. The 300 new bytes end before it, so
  // the zero shows that reserved space is cleared and not left with old code.
  EXPECT_EQ(At<uint8_t>(e, 350), 0);
}

// Code pointers are addresses of positions kept outside the emitter, which it corrects when code
// in front of them is removed. The variables must therefore live as long as the emitter may still
// adjust them.
TEST(CodeEmitter, DeleteAndCodePointers) {
  TZaroCodeEmitterBase e;
  for (int i = 0; i < 32; ++i) {
    int32_t o = -1;
    // Each byte holds its own index, so after a deletion a byte tells where it came from.
    e._UInt8(static_cast<uint8_t>(i), o);
  }
  // One position at the start of the range deleted later, one inside it, one behind it, and the
  // ENDJUMP marker, which is no place in the code.
  TCodePos a = 10, b = 11, c = 20, d = ENDJUMP;
  EXPECT_EQ(e.addCodePointer(nullptr), -1);
  EXPECT_EQ(e.addCodePointer(&a), 0);
  EXPECT_EQ(e.addCodePointer(&b), 1);
  EXPECT_EQ(e.addCodePointer(&c), 2);
  EXPECT_EQ(e.addCodePointer(&d), 3);
  // An address already in the list is refused with -1, like null. Entered twice, it would be moved
  // twice by one deletion.
  EXPECT_EQ(e.addCodePointer(&c), -1);
  EXPECT_EQ(e.CodePointerCount(), 4);

  // Bad ranges change nothing.
  for (auto [start, len] : {std::pair{10, 0}, {-1, 4}, {30, 4}, {10, -3}}) {
    // Refused in turn: a length of zero, a start before the code, an end at 34 of 32 bytes, and a
    // negative length.
    e.Delete(start, len);
    EXPECT_EQ(e.CodeLen(), 32);
    EXPECT_EQ(a, 10u);
    EXPECT_EQ(b, 11u);
  }
  int32_t w30 = 30, w10 = 10;
  // Removes bytes 10 to 13, so byte 14 moves to 10 and the last byte, 31, to 27. The third
  // argument is a position of the caller's that is corrected too: 30 - 4 = 26.
  e.Delete(10, 4, w30);
  e.Delete(40, 4, w10);  // out of range: nothing, and w10 stays
  EXPECT_EQ(w30, 26);
  EXPECT_EQ(w10, 10);
  EXPECT_EQ(e.CodeLen(), 28);
  EXPECT_EQ(At<uint8_t>(e, 9), 9);
  EXPECT_EQ(At<uint8_t>(e, 10), 14);
  EXPECT_EQ(At<uint8_t>(e, 27), 31);
  // Only positions behind the start of the deletion move, so 10 stays. The test is the start alone
  // and not the end: 11 lay inside the removed bytes and still loses 4, which gives 7.
  EXPECT_EQ(a, 10u);
  EXPECT_EQ(b, 7u);
  EXPECT_EQ(c, 16u);
  EXPECT_EQ(d, ENDJUMP);

  int32_t w10b = 10;
  // A deletion in front of the caller's position pulls it back by the deleted length, 10 - 2 = 8.
  e.Delete(2, 2, w10b);
  EXPECT_EQ(w10b, 8);

  e.deleteCodePointer(&b);
  EXPECT_EQ(e.CodePointerCount(), 3);
  // This overload takes an index, the one above an address. With b gone the list is a, c, d;
  // removing index 0 drops a and moves c to the front.
  e.deleteCodePointer(0);
  EXPECT_EQ(e.CodePointer(0), &c);
  EXPECT_THROW(e.deleteCodePointer(5), zrException);
  try {
    e.deleteCodePointer(-1);
  } catch (const zrException& ex) {
    EXPECT_EQ(ex.Message(), "Invalid index \"-1\"");
  }
  EXPECT_EQ(e.CodePointerCount(), 2);
  // adjustCodePointers moves only positions behind Pos (low 32 bits signed).
  TCodePos x = 5, y = 6;
  TZaroCodeEmitterBase f;
  f.addCodePointer(&x);
  f.addCodePointer(&y);
  // Pos itself is not behind Pos: 5 stays and 6 becomes 106.
  f.adjustCodePointers(5, 100);
  EXPECT_EQ(x, 5u);
  EXPECT_EQ(y, 106u);
}

// The emitter predicts the operand stack's depth while it writes, and keeps the highest depth
// reached. Each pair below sets a known depth and maximum, emits one instruction and checks both.
TEST(CodeEmitter, StackTracking) {
  TZaroCodeEmitterBase e;
  auto state = [&](int32_t depth, int32_t max) { e.NewStack(depth, max); };
  auto expect = [&](int32_t depth, int32_t max) {
    EXPECT_EQ(e.StackPos(), depth);
    EXPECT_EQ(e.MaxStack(), max);
  };
  state(4, 40);
  // Taking 10 from a depth of 4 stops at 0 and leaves the maximum alone.
  e.DecStack(10);
  expect(0, 40);
  state(12, 30);
  // NewStack returns the depth it replaces, so a caller can put it back later.
  EXPECT_EQ(e.NewStack(5, 7), 12);
  expect(5, 7);
  state(16, 40);
  e._InitStackLen(64);
  expect(64, 64);
  state(24, 24);
  // 24 - 16 bytes of parameters + 8 for the result = 16; the maximum stays at 24.
  e._InvokeImported_Var_Stk(0, 16, 8);
  expect(16, 24);
  state(8, 8);
  e._InvokeImported_Var(0, 8);
  expect(0, 8);
  state(10, 10);
  // The condition itself is popped, 2 bytes for the 16-bit form. The PStk form pops the 8-byte
  // pointer instead (10 - 8 = 2), and the Var form pops nothing.
  e._JmpRIf16_Stk(0);
  expect(8, 10);
  state(10, 10);
  e._JmpRIf16_PStk(0);
  expect(2, 10);
  state(10, 10);
  e._JmpRIf16_Var(0, 0);
  expect(10, 10);
  state(8, 8);
  e._PopStackToVar(4, 0);
  expect(4, 8);
  state(8, 8);
  // Moves 4 bytes onto the stack: 8 + 4 = 12, which also lifts the maximum.
  e._PopVarToStack(4, 0);
  expect(12, 12);
  state(8, 8);
  e._IsInternal();
  expect(4, 8);
  state(0, 0);
  e._Eval__StkD_PtrL_PtrR(nullptr, nullptr, nullptr, 8);
  expect(8, 8);
  state(16, 16);
  // This form has no STACKINC operand, so the tracked depth does not change although both operands
  // lie on the stack.
  e._Eval__PtrD_PStkL_PStkR(nullptr, nullptr);
  expect(16, 16);
  state(0, 0);
  e._GrowStack(24);
  expect(24, 24);
  // The parameter size is consumed before the increment is added.
  state(8, 8);
  // 8 - 16 stops at 0, and adding 8 gives 8. Adding first would give 8 + 8 - 16 = 0, so the order
  // shows in the result.
  e._InvokeImported_Ptr_Stk(nullptr, 16, 8);
  expect(8, 8);

  // With FullEmit off nothing is tracked, but the values are stored.
  e.FullEmit = false;
  state(8, 8);
  int32_t at = e._InvokeImported_Var_Stk(1, 16, 8);
  e._InitStackLen(64);
  e._GrowStack(64);
  e.IncStack(100);
  e.DecStack(100);
  e._Eval__StkD_PtrL_PtrR(nullptr, nullptr, nullptr, 8);
  int32_t o = -1;
  e._StackInc(32, o);
  e._ParamSize(32, o);
  expect(8, 8);
  // The record holds the routine's offset, the parameter size and the increment, 8 bytes each, so
  // the last two sit at 8 and 16 behind the head.
  EXPECT_EQ(At<uint64_t>(e, at + static_cast<int32_t>(OCSIZE) + 8), 16u);
  EXPECT_EQ(At<int64_t>(e, at + static_cast<int32_t>(OCSIZE) + 16), 8);
  // o is the end of the code after two 8-byte values, so the increment starts 16 before it.
  EXPECT_EQ(At<int64_t>(e, o - 16), 32);
}

TEST(CodeEmitter, InstructionPlacement) {
  TZaroCodeEmitterBase e;
  EXPECT_EQ(e._PopVar(), 0);
  EXPECT_EQ(e.CodeLen(), static_cast<int32_t>(OCSIZE));
  int32_t start = e._PopStackToVar(4, 8);
  EXPECT_EQ(start, static_cast<int32_t>(OCSIZE));
  // Two heads and two 8-byte operands: 20 + 20 + 16 = 56 with positions in the head, 4 + 4 + 16 =
  // 24 without.
  EXPECT_EQ(e.CodeLen(), kInstructionPositions ? 56 : 24);
  EXPECT_EQ(At<uint64_t>(e, kInstructionPositions ? 40 : 8), 4u);
  EXPECT_EQ(At<uint64_t>(e, kInstructionPositions ? 48 : 16), 8u);
  EXPECT_EQ(At<uint32_t>(e, start), static_cast<uint32_t>(ocPopStackToVar));

  // Rewriting a conditional jump in place at its remembered start.
  e.FullEmit = false;
  // A jump whose distance is not known yet is written with 0 and its start remembered. FullEmit is
  // off meanwhile, so this first version does not touch the tracked stack.
  int32_t jmp = e._JmpRIfNot32_PVar(0, 16, -8);
  e._PopVar();
  int32_t len = e.CodeLen();
  e.FullEmit = true;
  int32_t o = jmp;
  // Writing the same instruction at its old start replaces it byte for byte: the length stays,
  // Offset ends behind it, and the _PopVar that follows is still intact there.
  EXPECT_EQ(e._JmpRIfNot32_PVar(1234, 16, -8, o), jmp);
  EXPECT_EQ(e.CodeLen(), len);
  EXPECT_EQ(o, jmp + static_cast<int32_t>(InstructionLength(ocJmpRIfNot32_PVar)));
  EXPECT_EQ(At<int64_t>(e, jmp + static_cast<int32_t>(OCSIZE)), 1234);
  EXPECT_EQ(At<uint32_t>(e, o), static_cast<uint32_t>(ocPopVar));

  // Append forms write the opcode of their name.
  TZaroCodeEmitterBase g;
  g._GrowVar(12);
  EXPECT_EQ(At<uint32_t>(g, 0), static_cast<uint32_t>(ocGrowVar));
  EXPECT_EQ(At<uint64_t>(g, OCSIZE), 12u);
}

TEST(CodeEmitter, IncTryLeavesTheReservedBytes) {
  TZaroCodeEmitterBase e;
  AppendBytes(e, 40, 0xAA);
  int32_t o = 0;
  // The instruction needs OCSIZE + 16 bytes, at most 36, so it fits into the 40 and is written in
  // place.
  EXPECT_EQ(e._IncTry(-5, TRY_NOEXCEPT, o), 0);
  EXPECT_EQ(o, static_cast<int32_t>(OCSIZE + 16));
  EXPECT_EQ(e.CodeLen(), 40);
  EXPECT_EQ(At<uint32_t>(e, 0), static_cast<uint32_t>(ocIncTry));
  EXPECT_EQ(At<int64_t>(e, OCSIZE), -5);
  EXPECT_EQ(At<uint32_t>(e, OCSIZE + 8), TRY_NOEXCEPT);
  // The last four bytes of the record are skipped, not cleared: Offset moves past them, but the
  // old 0xAA filling is still there.
  EXPECT_EQ(At<uint32_t>(e, OCSIZE + 12), 0xAAAAAAAAu);
  // Appended: 36 bytes in kq2.
  TZaroCodeEmitterBase f;
  EXPECT_EQ(f._IncTry(1, 2), 0);
  EXPECT_EQ(f.CodeLen(), kInstructionPositions ? 36 : 20);
}

TEST(CodeEmitter, PositionsInTheHead) {
  TZaroCodeEmitterBase e;
  AppendBytes(e, 20, 0xAA);
  int32_t o = 0;
  // A null position is written as 16 zero bytes when heads carry positions. When they don't, not a
  // byte is written and Offset stays.
  e._DocPos(static_cast<const TDocPos*>(nullptr), o);
  if (kInstructionPositions) {
    EXPECT_EQ(o, 16);
    for (int i = 0; i < 16; ++i) EXPECT_EQ(At<uint8_t>(e, i), 0) << i;
    EXPECT_EQ(At<uint8_t>(e, 16), 0xAA);
  } else {
    EXPECT_EQ(o, 0);
    EXPECT_EQ(At<uint8_t>(e, 0), 0xAA);
  }
  // The name outlives every TDocPos that carried it: the emitter keeps it.
  TZaroCodeEmitterBase g;
  int32_t at;
  {
    // The name is put together at run time and p dies at the end of this block, so the read below
    // can't be leaning on a literal or on p itself.
    TDocPos p{3, 7, std::string("t") + ".p"};
    at = g._JmpSafe(ENDJUMP, &p);
    g._JmpSafe(ENDJUMP, &p);  // the same name again
  }
  TDocPos read = ReadInstructionPos(static_cast<uint8_t*>(g.Code()) + at);
  if (kInstructionPositions) {
    EXPECT_EQ(read.Line, 3u);
    EXPECT_EQ(read.Col, 7u);
    EXPECT_EQ(read.FileName.view(), "t.p");
    // The line follows the 4-byte opcode, and the column follows the line.
    EXPECT_EQ(At<uint32_t>(g, at + 4), 3u);
    EXPECT_EQ(At<uint32_t>(g, at + 8), 7u);
  } else {
    EXPECT_EQ(read, NullDocPos);
  }
}

TEST(CodeEmitter, InvokeWithoutResultWritesItsOwnHead) {
  TZaroCodeEmitterBase e;
  e._PopVar();
  TDocPos p{5, 6, "x.p"};
  int32_t start = e._InvokeImported_Var(24, 8, &p);
  // The instruction in front makes the right start non-zero, so a return value of 0 would be
  // noticed.
  EXPECT_EQ(start, static_cast<int32_t>(OCSIZE));
  EXPECT_EQ(e.CodeLen(), start + static_cast<int32_t>(OCSIZE + 16));
  EXPECT_EQ(At<uint32_t>(e, start), static_cast<uint32_t>(ocInvokeImported_Var));
  EXPECT_EQ(At<uint64_t>(e, start + OCSIZE), 24u);
  EXPECT_EQ(At<uint64_t>(e, start + OCSIZE + 8), 8u);
  if (kInstructionPositions) {
    EXPECT_EQ(At<uint32_t>(e, start + 4), 5u);
    EXPECT_EQ(At<uint32_t>(e, start + 8), 6u);
  }
  EXPECT_EQ(InstructionLength(ocInvokeImported_Var), kInstructionPositions ? 36u : 20u);
}

// ---------------------------------------------------------------------------
// Every generated emitter: each parameter lands in the field of its name.

uint64_t ValueFor(const char* field) {
  // Distinct, recognisable 8-byte values per field name.
  uint64_t h = 0x9E3779B97F4A7C15ull;
  // Mixes the characters of the name into one number. The same name gives the same value each
  // time, so the check can work out what to expect from the field's name alone.
  for (const char* p = field; *p; ++p) h = (h ^ static_cast<uint8_t>(*p)) * 0x100000001B3ull;
  return h;
}
template <typename T>
T Arg(const char* field) {
  // Cut down to T, so a 4-byte parameter receives the low half of the value; CheckFields compares
  // with that same half.
  uint64_t v = ValueFor(field);
  if constexpr (std::is_pointer_v<T>)
    return reinterpret_cast<T>(static_cast<uintptr_t>(v));
  else
    return static_cast<T>(v);
}

// What was seen around one emitted instruction. It is collected first and checked once the whole
// run is written, so damage done by a later emitter is caught as well.
struct Emitted {
  opCode op;
  int32_t start;
  int32_t end;
  int32_t depthBefore;
  int32_t depthAfter;
  int64_t stackInc;  // the AStackInc passed, 0 when none
  int64_t paramSize;
};

// Expands to one argument made from the field's own name. The trailing comma lets the list be
// followed by the position argument, and also lets it be empty.
#define TEST_ARG(field, kind, param) Arg<vmfield::kind>(#field),

// Compares length, opcode, operands and stack depth with the opcode's record layout. Two
// parameters swapped in an emitter would put one name's value into the other's field.
void CheckFields(const TZaroCodeEmitterBase& e, const Emitted& x) {
  const TOpcodeInfo& info = OpcodeInfo(x.op);
  SCOPED_TRACE(info.name);
  EXPECT_EQ(x.end - x.start, static_cast<int32_t>(InstructionLength(info)));
  EXPECT_EQ(At<uint32_t>(e, x.start), static_cast<uint32_t>(x.op));
  for (uint8_t i = 0; i < info.record->count; ++i) {
    const TOperandField& f = info.record->fields[i];
    int32_t at = x.start + static_cast<int32_t>(OCSIZE) + f.offset;
    if (f.kind == TOperandFieldKind::kUInt32) {
      // Reserved bytes match neither branch and are not compared, because the emitters leave them
      // as they are.
      EXPECT_EQ(At<uint32_t>(e, at), static_cast<uint32_t>(ValueFor(f.name))) << f.name;
    } else if (f.kind != TOperandFieldKind::kReserved4) {
      EXPECT_EQ(At<uint64_t>(e, at), ValueFor(f.name)) << f.name;
    }
  }
  // Depth: minus the parameter size (floored at 0), plus the increment.
  int64_t d = x.depthBefore;
  // The test values are far larger than real sizes, so the sum is done on the low 32 bits,
  // unsigned to avoid signed overflow. With a depth of 100 and low bits 0xFFFFFFF0, which is -16,
  // the result is 116.
  d = static_cast<int32_t>(static_cast<uint32_t>(d) - static_cast<uint32_t>(x.paramSize));
  if (d < 0) d = 0;
  d = static_cast<int32_t>(static_cast<uint32_t>(d) + static_cast<uint32_t>(x.stackInc));
  if (d < 0) d = 0;
  EXPECT_EQ(x.depthAfter, d);
}

TEST(CodeEmitter, EveryEvaluationEmitter) {
  TZaroCodeEmitterBase e;
  std::vector<Emitted> all;
  int32_t before = 0;
  // The emitter call is an argument of record, so it has run before this body starts; CodeLen and
  // StackPos are then already the values after the instruction. The depth seen here becomes the
  // next one's starting depth.
  auto record = [&](opCode op, int32_t start, bool hasInc) {
    Emitted x{op,     start,        e.CodeLen(),
              before, e.StackPos(), hasInc ? static_cast<int64_t>(ValueFor("STACKINC")) : 0,
              0};
    all.push_back(x);
    before = e.StackPos();
  };
// opcodes.def calls this once for each evaluation opcode, so a new opcode is tested without an
// edit here, apart from the count below: 4 destinations x 5 left x 5 right = 100.
#define VANTREL_OC_EVAL(d, l, r)                                                        \
  record(ocEval_##d##D_##l##L_##r##R,                                                   \
         e._Eval__##d##D_##l##L_##r##R(VANTREL_EVAL_FIELDS(TEST_ARG, d, l, r) nullptr), \
         TOC_Eval__##d##D_##l##L_##r##R.Has("STACKINC"));
#include "engine/vm/opcodes.def"
  ASSERT_EQ(all.size(), 100u);
  for (const Emitted& x : all) CheckFields(e, x);

  // The offset form rewrites in place.
  ASSERT_EQ(all[47].op, ocEval_VarD_PStkL_StkR);
  int32_t o = all[47].start;
  int32_t len = e.CodeLen();
  // The record begins with the procedure, so the first number, 1, lies 8 bytes behind the head.
  EXPECT_EQ(e._Eval__VarD_PStkL_StkR(nullptr, 1, 2, 3, 4, o), all[47].start);
  EXPECT_EQ(o, all[47].end);
  EXPECT_EQ(e.CodeLen(), len);
  EXPECT_EQ(At<uint64_t>(e, all[47].start + OCSIZE + 8), 1u);
}

TEST(CodeEmitter, EvaluationEmitterExamples) {
  TZaroCodeEmitterBase e;
  e._PopVar();
  e._PopVar();
  int32_t n = e.CodeLen();
  int dummy[3];
  TZaroEvalProc proc = [](void*, const void*, const void*) {};
  EXPECT_EQ(e._Eval__PtrD_PtrL_PtrR(proc, &dummy[0], &dummy[1], &dummy[2]), n);
  // A head of 20 or 4 bytes and four 8-byte values: 20 + 32 = 52, or 4 + 32 = 36.
  EXPECT_EQ(e.CodeLen(), n + (kInstructionPositions ? 52 : 36));
  EXPECT_EQ(At<uint64_t>(e, n + OCSIZE + 0), reinterpret_cast<uintptr_t>(proc));
  EXPECT_EQ(At<uint64_t>(e, n + OCSIZE + 8), reinterpret_cast<uintptr_t>(&dummy[0]));
  EXPECT_EQ(At<uint64_t>(e, n + OCSIZE + 16), reinterpret_cast<uintptr_t>(&dummy[1]));
  EXPECT_EQ(At<uint64_t>(e, n + OCSIZE + 24), reinterpret_cast<uintptr_t>(&dummy[2]));
  // The PStk left operand beside a Stk right one carries SOFFSETL.
  int32_t s = e._Eval__VarD_PStkL_StkR(proc, 11, 22, 33, -44);
  EXPECT_EQ(e.CodeLen() - s, static_cast<int32_t>(OCSIZE + 40));
  EXPECT_EQ(At<uint64_t>(e, s + OCSIZE + 8), 11u);
  EXPECT_EQ(At<uint64_t>(e, s + OCSIZE + 16), 22u);
  EXPECT_EQ(At<uint64_t>(e, s + OCSIZE + 24), 33u);
  EXPECT_EQ(At<int64_t>(e, s + OCSIZE + 32), -44);
  // Offset -1 behaves as the append form and leaves Offset at the end.
  int32_t o = -1;
  int32_t t = e._Eval__StkD_StkL_StkR(proc, 8, 4, -4, o);
  EXPECT_EQ(t, s + static_cast<int32_t>(OCSIZE + 40));
  EXPECT_EQ(o, e.CodeLen());
  // Inside the code where it fits: in place.
  o = t;
  EXPECT_EQ(e._Eval__StkD_StkL_StkR(proc, 16, 8, -8, o), t);
  EXPECT_EQ(o, e.CodeLen());
  EXPECT_EQ(At<uint64_t>(e, t + OCSIZE + 8), 16u);
}

TEST(CodeEmitter, EveryCallAndInvokeEmitter) {
  TZaroCodeEmitterBase e;
  std::vector<Emitted> all;
  auto record = [&](opCode op, int32_t before, int32_t start, bool hasInc) {
    all.push_back({op, start, e.CodeLen(), before, e.StackPos(),
                   hasInc ? static_cast<int64_t>(ValueFor("STACKINC")) : 0,
                   static_cast<int64_t>(ValueFor("PARAMSIZE"))});
  };
  // A depth large enough that the parameter size does not floor it.
  auto deep = [&] {
    // Close to the largest int32_t.
    e.NewStack(0x7FFFFFF0, 0x7FFFFFF0);
    return e.StackPos();
  };
  int32_t b;
// The depth is set in a statement of its own because C++ does not fix the order in which arguments
// are evaluated; inside the call it might run after the emitter.
#define VANTREL_OC_INCCALL(S) \
  b = deep();                 \
  record(ocIncCall_##S, b, e._IncCall_##S(VANTREL_FIELDS_TOC_Invoke_##S(TEST_ARG) nullptr), false);
#define VANTREL_OC_INVOKE(S)                                                                              \
  b = deep();                                                                                             \
  record(ocInvokeImported_##S, b, e._InvokeImported_##S(VANTREL_FIELDS_TOC_Invoke_##S(TEST_ARG) nullptr), \
         false);
#define VANTREL_OC_INVOKE_D(S, D)                                                            \
  b = deep();                                                                                \
  record(ocInvokeImported_##S##_##D, b,                                                      \
         e._InvokeImported_##S##_##D(VANTREL_FIELDS_TOC_Invoke_##S##_##D(TEST_ARG) nullptr), \
         TOC_Invoke_##S##_##D.Has("STACKINC"));
#include "engine/vm/opcodes.def"
  ASSERT_EQ(all.size(), 21u);
  for (const Emitted& x : all) CheckFields(e, x);
}

TEST(CodeEmitter, EveryConditionalJumpEmitter) {
  struct Case {
    opCode op;
    int32_t start, end, after;
  };
  TZaroCodeEmitterBase e;
  std::vector<Case> all;
  // Any address would do; it is compared and not followed.
  void* ptr = &all;
#define JMP_ARGS_Stk
#define JMP_ARGS_PStk
// The operands each mode takes between the jump distance and the position. The two stack modes
// define theirs as empty, as the operand is found at the top of the stack.
#define JMP_ARGS_Var 0x1111,
#define JMP_ARGS_Ptr ptr,
#define JMP_ARGS_PVar 0x2222, -0x33,
// The depth starts at 100 for each jump, so the depth afterwards shows what that jump alone
// popped. Two senses, four widths and five modes make the 40 counted below.
#define VANTREL_OC_JMPRIF(Sense, W, M)                                     \
  {                                                                        \
    e.NewStack(100, 100);                                                  \
    int32_t s = e._JmpR##Sense##W##_##M(-0x77, JMP_ARGS_##M nullptr);      \
    all.push_back({ocJmpR##Sense##W##_##M, s, e.CodeLen(), e.StackPos()}); \
  }
#include "engine/vm/opcodes.def"
  ASSERT_EQ(all.size(), 40u);
  for (const Case& c : all) {
    const TOpcodeInfo& info = OpcodeInfo(c.op);
    SCOPED_TRACE(info.name);
    EXPECT_EQ(c.end - c.start, static_cast<int32_t>(InstructionLength(info)));
    EXPECT_EQ(At<uint32_t>(e, c.start), static_cast<uint32_t>(c.op));
    int32_t r = c.start + static_cast<int32_t>(OCSIZE);
    EXPECT_EQ(At<int64_t>(e, r), -0x77);
    switch (info.a) {
      case EOperandMode::Stk:
        // The value itself is popped, so an 8-bit condition leaves 99 and a 64-bit one 92. Behind
        // a pointer it is 92 at every width, as 8 bytes of address go.
        EXPECT_EQ(c.after, 100 - info.width / 8);
        break;
      case EOperandMode::PStk:
        EXPECT_EQ(c.after, 92);
        break;
      case EOperandMode::Var:
        EXPECT_EQ(c.after, 100);
        EXPECT_EQ(At<uint64_t>(e, r + 8), 0x1111u);
        break;
      case EOperandMode::Ptr:
        EXPECT_EQ(c.after, 100);
        EXPECT_EQ(At<uint64_t>(e, r + 8), reinterpret_cast<uintptr_t>(ptr));
        break;
      case EOperandMode::PVar:
        EXPECT_EQ(c.after, 100);
        EXPECT_EQ(At<uint64_t>(e, r + 8), 0x2222u);
        // The pointer offset is negative to show that its sign survives the way into the 8-byte
        // field.
        EXPECT_EQ(At<int64_t>(e, r + 16), -0x33);
        break;
    }
  }
}

// One row for each instruction that steers the run or the stacks. The values differ from row to
// row, so an operand written by the wrong emitter does not pass.
TEST(CodeEmitter, ControlEmitters) {
  struct Case {
    const char* name;
    std::function<int32_t(TZaroCodeEmitterBase&)> emit;
    opCode op;
    uint64_t value;  // the 8-byte operand when there is one
  };
  const Case cases[] = {
      {"_IsInternal", [](auto& e) { return e._IsInternal(); }, ocIsInternal, 0},
      {"_InitStackLen", [](auto& e) { return e._InitStackLen(64); }, ocInitStackLen, 64},
      {"_InitVarLen", [](auto& e) { return e._InitVarLen(65); }, ocInitVarLen, 65},
      {"_InitStack", [](auto& e) { return e._InitStack(66, nullptr); }, ocInitStack, 66},
      {"_GrowStack", [](auto& e) { return e._GrowStack(67); }, ocGrowStack, 67},
      {"_ExpandVar", [](auto& e) { return e._ExpandVar(68); }, ocExpandVar, 68},
      {"_ExpandVarAndInit", [](auto& e) { return e._ExpandVarAndInit(69); }, ocExpandVarAndInit, 69},
      {"_GrowVar", [](auto& e) { return e._GrowVar(70); }, ocGrowVar, 70},
      {"_GrowVarAndInit", [](auto& e) { return e._GrowVarAndInit(71); }, ocGrowVarAndInit, 71},
      {"_PopStackToVar", [](auto& e) { return e._PopStackToVar(72, 5); }, ocPopStackToVar, 72},
      {"_PopVarToStack", [](auto& e) { return e._PopVarToStack(73, 5); }, ocPopVarToStack, 73},
      {"_PopVar", [](auto& e) { return e._PopVar(); }, ocPopVar, 0},
      {"_JmpVar", [](auto& e) { return e._JmpVar(); }, ocJmpVar, 0},
      {"_JmpSafe", [](auto& e) { return e._JmpSafe(74); }, ocJmpSafe, 74},
      {"_JmpSafeR", [](auto& e) { return e._JmpSafeR(-75); }, ocJmpSafeR, static_cast<uint64_t>(-75)},
      {"_IncTry", [](auto& e) { return e._IncTry(76, 3); }, ocIncTry, 76},
      {"_DecTry", [](auto& e) { return e._DecTry(); }, ocDecTry, 0},
      {"_EndTry", [](auto& e) { return e._EndTry(); }, ocEndTry, 0},
      {"_CatchException", [](auto& e) { return e._CatchException(); }, ocCatchException, 0},
      {"_DecCall", [](auto& e) { return e._DecCall(); }, ocDecCall, 0},
      {"_DecCall_EndTry", [](auto& e) { return e._DecCall_EndTry(); }, ocDecCall_EndTry, 0},
      {"_Jmp", [](auto& e) { return e._Jmp(77); }, ocJmp, 77},
      {"_JmpR", [](auto& e) { return e._JmpR(-78); }, ocJmpR, static_cast<uint64_t>(-78)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TZaroCodeEmitterBase e;
    // Puts one bare head in front, so the expected start is OCSIZE and not 0.
    e._PopVar();
    int32_t start = c.emit(e);
    EXPECT_EQ(start, static_cast<int32_t>(OCSIZE));
    EXPECT_EQ(e.CodeLen() - start, static_cast<int32_t>(InstructionLength(c.op)));
    EXPECT_EQ(At<uint32_t>(e, start), static_cast<uint32_t>(c.op));
    // Instructions without operands end after the head, where there is nothing to read. For those
    // with two operands only the first is compared, such as the 72 of _PopStackToVar and not its
    // 5.
    if (OpcodeInfo(c.op).RecordSize() > 0) {
      EXPECT_EQ(At<uint64_t>(e, start + OCSIZE), c.value);
    }
  }
}

}  // namespace
