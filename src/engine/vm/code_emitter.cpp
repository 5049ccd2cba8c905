/*
 * Writes instructions into one growing code buffer and tracks the stack depth that the code
 * reaches. An instruction begins with _Op, which writes the opcode and, where the build keeps
 * them, a source position; its operands follow, each given a place by CheckOffset, which
 * overwrites existing code or appends at FCodeCur. The Offset reference passed from writer to
 * writer holds the place of the next piece, and -1 asks for appending. Growth can move the buffer,
 * so places are kept as offsets and turned into addresses just before a write. Delete closes gaps
 * and corrects the registered code pointers.
 */
#include "engine/vm/code_emitter.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <new>

#include <sys/mman.h>

#include "engine/base/build_layout.h"
#include "engine/base/exceptions.h"

namespace vantrel {

namespace {
constexpr std::size_t kCodeAlignment = 64;
// Code of this size and more lives in a mapping of its own, which the
// kernel may back with huge pages: a large script's code is written once,
// front to back, and touching it page by page (a fault per 4 KiB) costs
// more than compiling it on machines where faults are dear.
constexpr std::size_t kMappedCode = std::size_t{4} << 20;

void AdviseHugePages(void* p, std::size_t size) {
#ifdef MADV_HUGEPAGE
  madvise(p, size, MADV_HUGEPAGE);  // advice only: without it the code still works
#else
  (void)p;
  (void)size;
#endif
}
}  // namespace

// Reset also makes the first allocation, because SetCodeSize grows whenever there is no buffer
// yet.
TZaroCodeEmitterBase::TZaroCodeEmitterBase() { Reset(); }

TZaroCodeEmitterBase::~TZaroCodeEmitterBase() {
  // The two kinds of memory need different release calls. For a mapping FAllocated is the
  // page-rounded length that munmap needs; a heap block is freed from FBuffer, its real start, and
  // not from the aligned start of the code.
  if (FMapped) {
    munmap(FBuffer, FAllocated);
  } else {
    std::free(FBuffer);
  }
}

// ---------------------------------------------------------------------------
// Buffer.

void TZaroCodeEmitterBase::GrowBuffer(std::size_t Need) {
  // FCodeSize grows in the fixed steps callers expect; the allocation
  // behind it doubles so that long code is not copied quadratically.
  const std::size_t alloc = std::max<std::size_t>({Need, FAllocated * 2, 256});
  // With 2 MiB allocated, one byte more doubles the request to 4 MiB and moves the code into a
  // mapping. From then on doubling asks for at least 8 MiB, so a mapped buffer does not go back to
  // the heap.
  if (alloc >= kMappedCode) {
    // A mapping is page-aligned, so the code starts on a cache line.
    const std::size_t bytes = (alloc + 4095) & ~std::size_t{4095};
    // mremap carries the existing contents along, even to a new address, so the copy further down
    // is needed just for the first move out of the heap.
    void* p = FMapped ? mremap(FBuffer, FAllocated, bytes, MREMAP_MAYMOVE)
                      : mmap(nullptr, bytes, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    // No member has been changed yet, so after a failure the old buffer, offset and size still
    // belong together.
    if (p == MAP_FAILED) throw std::bad_alloc();
    // The advice covers the whole new range, which has grown and may lie elsewhere.
    AdviseHugePages(p, bytes);
    auto* q = static_cast<uint8_t*>(p);
    if (!FMapped) {
      // FOffset is still the heap block's offset here; it must not be set to 0 before this copy
      // has read the code from its old place.
      if (FCodeSize > 0) std::memcpy(q, FBuffer + FOffset, static_cast<std::size_t>(FCodeSize));
      std::free(FBuffer);
    }
    FBuffer = q;
    FOffset = 0;
    FAllocated = bytes;
    FMapped = true;
    return;
  }
  // The 63 extra bytes leave room for shifting the start by 0 to 63 bytes. FAllocated does not
  // count them: it is the room available from the aligned start.
  auto* p = static_cast<uint8_t*>(std::realloc(FBuffer, alloc + kCodeAlignment - 1));
  if (p == nullptr) throw std::bad_alloc();
  // The code starts on a cache line: instructions are not multiples of 8
  // bytes long, so some of their 8-byte operands straddle two lines, and
  // which ones is then a property of the code alone.  From malloc's
  // 16-byte alignment it would depend on what the heap held before, and
  // the same loop could run a sixth slower from one start than from
  // another.  (realloc keeps the bytes at the old distance from the
  // allocation's start; they move to the new one.)
  const std::size_t offset = (kCodeAlignment - reinterpret_cast<uintptr_t>(p) % kCodeAlignment) % kCodeAlignment;
  // For a block 16 bytes past a 64-byte boundary the new offset is 48. If the old one was 32,
  // source and destination can overlap, which is why this is memmove. FOffset still has to hold
  // the old distance at this point.
  if (offset != FOffset && FCodeSize > 0) std::memmove(p + offset, p + FOffset, static_cast<std::size_t>(FCodeSize));
  FBuffer = p;
  FOffset = offset;
  FAllocated = alloc;
}

// Sets the usable size, not the write position FCodeCur; a negative size counts as 0. Shrinking
// keeps the allocation. Growing may move the buffer, so addresses into the code taken before the
// call must not be used after it, and _PCode is set again each time.
void TZaroCodeEmitterBase::SetCodeSize(int32_t Size) {
  if (Size < 0) Size = 0;
  const std::size_t need = static_cast<std::size_t>(Size);
  if (need > FAllocated || FBuffer == nullptr) GrowBuffer(need);
  uint8_t* code = FBuffer + FOffset;
  // New heap memory has undefined contents, and after a shrink the old code is still there.
  // Clearing from the old size onward makes the added part zero in both cases.
  if (Size > FCodeSize) std::memset(code + FCodeSize, 0, static_cast<std::size_t>(Size - FCodeSize));
  FCodeSize = Size;
  _PCode = code;
}

void TZaroCodeEmitterBase::EnsureCodeGrowth(uint16_t Len) {
  // The comparison is strict, so at least one byte stays free behind the code: with a size of 256
  // and FCodeCur at 250, a piece of 5 bytes fits and one of 6 makes the buffer grow. The sum is
  // taken in 64 bits so that it cannot overflow.
  if (static_cast<int64_t>(FCodeCur) + Len < FCodeSize) return;
  // A piece longer than the usual step gets a step of its own length, so one call is enough.
  int32_t step = CodeGrowSize < Len ? Len : CodeGrowSize;
  SetCodeSize(FCodeSize + step);
}

// The emitter's own writers call each other by their class's name: no
// emitter overrides them, and so every instruction's head and record is
// written without a virtual call.

int32_t TZaroCodeEmitterBase::CheckOffset(int32_t& Offset, uint16_t Len) {
  // A piece that lies wholly within the written code is overwritten in place; otherwise it goes to
  // the end and Offset is changed to say so. With FCodeCur at 100, offset 96 and length 4
  // overwrite, while offset 96 and length 8 append at 100. An offset equal to FCodeCur appends
  // too, which is how the pieces of one instruction follow each other.
  if (Offset < 0 || static_cast<int64_t>(Offset) + Len > FCodeCur) {
    Offset = FCodeCur;
    TZaroCodeEmitterBase::EnsureCodeGrowth(Len);
    FCodeCur += Len;
  }
  return Offset;
}

int32_t TZaroCodeEmitterBase::AppendCode(std::span<const uint8_t> Bytes) {
  // Copies finished code to the end as it is. Neither the tracked stack depth nor the registered
  // code pointers change, so a caller that needs them updated must do that itself.
  const int32_t start = FCodeCur;
  const int64_t end = static_cast<int64_t>(FCodeCur) + static_cast<int64_t>(Bytes.size());
  // Keeps two growth steps free below the 32-bit limit, so that the size worked out below still
  // fits an int32_t.
  if (end > INT32_MAX - 2 * static_cast<int64_t>(CodeGrowSize)) throw std::bad_alloc();
  // Instruction by instruction, the size grows by CodeGrowSize whenever the
  // next piece would reach it: the smallest such size above the end.
  if (end >= FCodeSize) {
    // With a size of 1024, a step of 1024 and an end of 3000, the loop stops at 3072.
    int64_t size = FCodeSize;
    while (end >= size) size += CodeGrowSize;
    SetCodeSize(static_cast<int32_t>(size));
  }
  // The address is taken after the resize because the buffer may have moved. An empty span may
  // have a null data pointer, which memcpy must not be given.
  if (!Bytes.empty()) std::memcpy(At(start), Bytes.data(), Bytes.size());
  FCodeCur = static_cast<int32_t>(end);
  return start;
}

int32_t TZaroCodeEmitterBase::CheckOffset(uint16_t Len) {
  // A negative offset never lies in written code, so this form appends.
  int32_t Offset = -1;
  return CheckOffset(Offset, Len);
}

int32_t TZaroCodeEmitterBase::getCodeOffset(int32_t Offset) { return Offset < 0 ? 0 : Offset; }

void TZaroCodeEmitterBase::Reset() {
  // Makes the emitter ready for new code while keeping the memory it has. Only newly added bytes
  // are zeroed by SetCodeSize, so earlier code can remain in the buffer beyond FCodeCur until it
  // is overwritten.
  SetCodeSize(CodeGrowSize);
  FCodePointers.clear();
  FCodePointerSet.clear();
  // The registered pointers are dropped together with the code, since the positions they refer to
  // no longer describe it.
  FCodeCur = 0;
  NewStack(0, 0);
}

// ---------------------------------------------------------------------------
// Stack tracking.

void TZaroCodeEmitterBase::IncStack(int64_t Size) {
  // Without FullEmit the depth and its maximum stay as NewStack left them.
  if (!FullEmit) return;
  // The addition is done unsigned, where wrapping is defined, and the result is read as signed. A
  // depth of 8 lowered by 12 gives -4, which the next line turns into 0.
  FStackPos = static_cast<int32_t>(static_cast<uint32_t>(FStackPos) + static_cast<uint32_t>(Size));
  if (FStackPos < 0) FStackPos = 0;
  // FMaxStack is a high-water mark: lowering the depth leaves it alone, and NewStack is what sets
  // it anew.
  if (FStackPos > FMaxStack) FMaxStack = FStackPos;
}

void TZaroCodeEmitterBase::DecStack(int64_t Size) { TZaroCodeEmitterBase::IncStack(-Size); }

int32_t TZaroCodeEmitterBase::NewStack(int32_t Size, int32_t Max) {
  // Only the former depth is returned. A caller that wants to go back to an outer state must save
  // the maximum before calling.
  int32_t old = FStackPos;
  FStackPos = Size;
  FMaxStack = Max;
  return old;
}

// ---------------------------------------------------------------------------
// Code pointers and deletion.

int32_t TZaroCodeEmitterBase::addCodePointer(PCodePos P) {
  // The set finds duplicates quickly while the vector keeps the order and the indexes. Null and
  // already registered pointers give -1. The emitter writes through P later, so the position it
  // points to must stay alive until it is deleted here or by Reset.
  if (P == nullptr || !FCodePointerSet.insert(P).second) return -1;
  FCodePointers.push_back(P);
  return static_cast<int32_t>(FCodePointers.size() - 1);
}

void TZaroCodeEmitterBase::deleteCodePointer(int32_t Index) {
  if (Index < 0 || static_cast<std::size_t>(Index) >= FCodePointers.size())
    ZaroExceptionFmt("Invalid index \"%d\"", {Index});
  // The set entry goes first because the vector element is needed to find it. Entries behind Index
  // move down by one, so indexes returned earlier for them are no longer right.
  FCodePointerSet.erase(FCodePointers[static_cast<std::size_t>(Index)]);
  FCodePointers.erase(FCodePointers.begin() + Index);
}

void TZaroCodeEmitterBase::deleteCodePointer(PCodePos P) {
  // An unregistered pointer is ignored here, whereas a bad index in the other overload is
  // reported.
  if (FCodePointerSet.erase(P) == 0) return;
  // Searches from the back, so a recently registered pointer is found soon.
  auto it = std::find(FCodePointers.rbegin(), FCodePointers.rend(), P);
  // The base of a reverse iterator lies one element behind the one it refers to; stepping once
  // more before taking it gives a forward iterator to the match itself.
  FCodePointers.erase(std::next(it).base());
}

void TZaroCodeEmitterBase::adjustCodePointers(int32_t Pos, int32_t Offset) {
  for (PCodePos p : FCodePointers) {
    // The comparison looks at the low 32 bits of the position, while the change is added to the
    // full 64-bit value.
    int32_t low = static_cast<int32_t>(static_cast<uint32_t>(*p));
    // A position equal to Pos stays. After 8 bytes are deleted at 40, a position of 64 becomes 56
    // and one of 40 remains 40.
    if (low > Pos) *p += static_cast<uint64_t>(static_cast<int64_t>(Offset));
  }
}

void TZaroCodeEmitterBase::Delete(int32_t StartOffset, int32_t Len) {
  // An empty range, or one that is not wholly within the written code, is ignored without an
  // error.
  if (Len <= 0 || StartOffset < 0 || static_cast<int64_t>(StartOffset) + Len > FCodeCur) return;
  // The tail moves down over the gap and may overlap itself. Its length is worked out from the old
  // FCodeCur, so the end is lowered afterwards.
  std::memmove(At(StartOffset), At(StartOffset + Len),
               static_cast<std::size_t>(FCodeCur - StartOffset - Len));
  FCodeCur -= Len;
  // Only registered positions follow the move. A relative distance stored in the code itself is
  // not changed, so a caller that deletes between a jump and its target has to correct it.
  adjustCodePointers(StartOffset, -Len);
}

void TZaroCodeEmitterBase::Delete(int32_t StartOffset, int32_t Len, int32_t& Offset) {
  Delete(StartOffset, Len);
  if (Offset > StartOffset) Offset -= Len;
}

// ---------------------------------------------------------------------------
// Value writers.

#define VANTREL_WRITER(Name, Type, Effect)                                         \
  void TZaroCodeEmitterBase::Name(Type V, void* Pos) {                             \
    VmStore<Type>(Pos, V);                                                         \
    Effect;                                                                        \
  }                                                                                \
  int32_t TZaroCodeEmitterBase::Name(Type V, int32_t& Offset) {                    \
    int32_t at = TZaroCodeEmitterBase::CheckOffset(Offset, sizeof(Type));          \
    TZaroCodeEmitterBase::Name(V, static_cast<void*>(At(at)));                     \
    Offset = at + static_cast<int32_t>(sizeof(Type));                              \
    return at;                                                                     \
  }
// Each line makes two writers. The first stores at a given address and then applies the effect;
// the second finds room with CheckOffset, calls the first, moves Offset past the value and returns
// where it began. With FCodeCur at 20 and Offset -1, _Int32 writes at 20, returns 20 and leaves
// Offset at 24, so the next writer appends there. Effects also run when a value is overwritten, so
// rewriting a _StackInc or _ParamSize changes the tracked depth again.
VANTREL_WRITER(_Int8, int8_t, )
VANTREL_WRITER(_UInt8, uint8_t, )
VANTREL_WRITER(_Int16, int16_t, )
VANTREL_WRITER(_UInt16, uint16_t, )
VANTREL_WRITER(_Int32, int32_t, )
VANTREL_WRITER(_UInt32, uint32_t, )
VANTREL_WRITER(_Int64, int64_t, )
VANTREL_WRITER(_UInt64, uint64_t, )
VANTREL_WRITER(_Pointer, void*, )
VANTREL_WRITER(_OpCode, opCode, )
VANTREL_WRITER(_CodePos, TCodePos, )
VANTREL_WRITER(_CodeOffset, TCodeOffset, )
VANTREL_WRITER(_EvalProc, TZaroEvalProc, )
VANTREL_WRITER(_StackInc, TStackInc, TZaroCodeEmitterBase::IncStack(V))
VANTREL_WRITER(_StackOffset, TStackOffset, )
VANTREL_WRITER(_VarStackOffset, TVarStackOffset, )
VANTREL_WRITER(_PointerOffset, TPointerOffset, )
VANTREL_WRITER(_ParamSize, TParamSize, TZaroCodeEmitterBase::DecStack(static_cast<int64_t>(V)))
#undef VANTREL_WRITER

void TZaroCodeEmitterBase::WriteField(TOperandFieldKind Kind, uint64_t Value, uint8_t* Pos) {
  // Values arrive as raw 64-bit patterns and are cast back to the field's type, so a negative jump
  // distance survives the trip. Going through the named writers keeps their stack effects: a
  // kStackInc field raises the tracked depth and a kParamSize field lowers it.
  switch (Kind) {
    case TOperandFieldKind::kUInt32:
      TZaroCodeEmitterBase::_UInt32(static_cast<uint32_t>(Value), Pos);
      break;
    case TOperandFieldKind::kPointer:
      TZaroCodeEmitterBase::_Pointer(reinterpret_cast<void*>(static_cast<uintptr_t>(Value)), Pos);
      break;
    case TOperandFieldKind::kCodePos:
      TZaroCodeEmitterBase::_CodePos(Value, Pos);
      break;
    case TOperandFieldKind::kCodeOffset:
      TZaroCodeEmitterBase::_CodeOffset(static_cast<TCodeOffset>(Value), Pos);
      break;
    case TOperandFieldKind::kEvalProc:
      TZaroCodeEmitterBase::_EvalProc(reinterpret_cast<TZaroEvalProc>(static_cast<uintptr_t>(Value)), Pos);
      break;
    case TOperandFieldKind::kStackInc:
      TZaroCodeEmitterBase::_StackInc(static_cast<TStackInc>(Value), Pos);
      break;
    case TOperandFieldKind::kStackOffset:
      TZaroCodeEmitterBase::_StackOffset(Value, Pos);
      break;
    case TOperandFieldKind::kVarStackOffset:
      TZaroCodeEmitterBase::_VarStackOffset(Value, Pos);
      break;
    case TOperandFieldKind::kPointerOffset:
      TZaroCodeEmitterBase::_PointerOffset(static_cast<TPointerOffset>(Value), Pos);
      break;
    case TOperandFieldKind::kParamSize:
      TZaroCodeEmitterBase::_ParamSize(Value, Pos);
      break;
    // Nothing is stored, so the bytes keep what the buffer already holds.
    case TOperandFieldKind::kReserved4:
      break;
  }
}

// ---------------------------------------------------------------------------
// Instruction head.

int32_t TZaroCodeEmitterBase::_DocPos(const TDocPos& P, int32_t& Offset) {
  if constexpr (!kInstructionPositions) {
    (void)P;
    // In a build without instruction positions the head is the opcode alone, and Offset stays put
    // so that the operands follow directly.
    return Offset;
  } else {
    int32_t at = TZaroCodeEmitterBase::CheckOffset(Offset, 16);
    // The name's block lives as long as the process: the header keeps the
    // reference itself.
    uint64_t name;
    std::memcpy(&name, static_cast<const void*>(&P.FileName), sizeof name);
    uint8_t* p = At(at);
    // The line is at 0, the column at 4 and the name reference at 8, which together fill the 16
    // bytes reserved above.
    VmStore<uint32_t>(p, P.Line);
    VmStore<uint32_t>(p + 4, P.Col);
    VmStore<uint64_t>(p + 8, name);
    Offset = at + 16;
    return at;
  }
}

int32_t TZaroCodeEmitterBase::_DocPos(const TDocPos* P, int32_t& Offset) {
  // A missing position is written as NullDocPos and not left out, so the length of the head does
  // not depend on the caller.
  return TZaroCodeEmitterBase::_DocPos(P != nullptr ? *P : NullDocPos, Offset);
}
int32_t TZaroCodeEmitterBase::_DocPos(int32_t& Offset) { return _DocPos(NullDocPos, Offset); }
int32_t TZaroCodeEmitterBase::_DocPos(const TDocPos& P) {
  int32_t Offset = -1;
  return _DocPos(P, Offset);
}
int32_t TZaroCodeEmitterBase::_DocPos(const TDocPos* P) {
  int32_t Offset = -1;
  return _DocPos(P, Offset);
}
int32_t TZaroCodeEmitterBase::_DocPos() {
  int32_t Offset = -1;
  return _DocPos(NullDocPos, Offset);
}

int32_t TZaroCodeEmitterBase::_Op(opCode Op, int32_t& Offset, const TDocPos* Pos) {
  // _OpCode moves Offset behind the opcode and _DocPos moves it behind the position, so the caller
  // can write operands at Offset right away. The value returned is the start of the head, which is
  // where the instruction can be found again for patching.
  int32_t result = TZaroCodeEmitterBase::_OpCode(Op, Offset);
  TZaroCodeEmitterBase::_DocPos(Pos, Offset);
  return result;
}

int32_t TZaroCodeEmitterBase::_Op(opCode Op, const TDocPos* Pos) {
  int32_t Offset = -1;
  return _Op(Op, Offset, Pos);
}

int32_t TZaroCodeEmitterBase::EmitRecord(opCode Op, const TRecordLayout& Rec,
                                         std::initializer_list<uint64_t> Values, int32_t& Offset,
                                         const TDocPos* Pos) {
  int32_t result = TZaroCodeEmitterBase::_Op(Op, Offset, Pos);
  // The whole record is reserved in one step, so the buffer does not move while the fields are
  // written and the size includes any padding and reserved bytes.
  int32_t at = TZaroCodeEmitterBase::CheckOffset(Offset, Rec.size);
  // Values holds one entry for each field that is not reserved, in record order. The count is not
  // checked, so a list that is too short would be read past its end.
  const uint64_t* v = Values.begin();
  for (uint8_t i = 0; i < Rec.count; ++i) {
    const TOperandField& f = Rec.fields[i];
    // Skipped without taking a value, which is why _IncTry passes just two.
    if (f.kind == TOperandFieldKind::kReserved4) continue;
    WriteField(f.kind, *v++, At(at) + f.offset);
  }
  // Goes to the end of the record, not of the last field, so that the next instruction starts
  // behind the reserved bytes.
  Offset = at + Rec.size;
  return result;
}

// ---------------------------------------------------------------------------
// Control emitters.

#define VANTREL_APPEND_FORM(Call) \
  int32_t Offset = -1;            \
  return Call;

int32_t TZaroCodeEmitterBase::_IsInternal(int32_t& Offset, const TDocPos* Pos) {
  int32_t r = _Op(ocIsInternal, Offset, Pos);
  DecStack(4);
  return r;
}
int32_t TZaroCodeEmitterBase::_IsInternal(const TDocPos* Pos){VANTREL_APPEND_FORM(_IsInternal(Offset, Pos))}

int32_t TZaroCodeEmitterBase::_InitStackLen(TStackOffset Len, int32_t& Offset, const TDocPos* Pos) {
  int32_t r = _Op(ocInitStackLen, Offset, Pos);
  _StackOffset(Len, Offset);
  // Len is an absolute depth here, so the difference is added: at a depth of 24, a Len of 40 adds
  // 16. Using IncStack also raises the maximum and respects FullEmit.
  IncStack(static_cast<int64_t>(Len) - FStackPos);
  return r;
}
int32_t TZaroCodeEmitterBase::_InitStackLen(TStackOffset Len, const TDocPos* Pos){
    VANTREL_APPEND_FORM(_InitStackLen(Len, Offset, Pos))}
#define VANTREL_LEN_EMITTER(Name, Op, Effect)                                                 \
  int32_t TZaroCodeEmitterBase::Name(TStackOffset Len, int32_t& Offset, const TDocPos* Pos) { \
    int32_t r = _Op(Op, Offset, Pos);                                                         \
    _StackOffset(Len, Offset);                                                                \
    Effect;                                                                                   \
    return r;                                                                                 \
  }                                                                                           \
  int32_t TZaroCodeEmitterBase::Name(TStackOffset Len, const TDocPos* Pos) {                  \
    VANTREL_APPEND_FORM(Name(Len, Offset, Pos))                                               \
  }
// Each line makes an emitter that writes a head and then Len, and a second form that appends.
// _GrowStack alone also raises the tracked depth by Len.
VANTREL_LEN_EMITTER(_InitVarLen, ocInitVarLen, )
    VANTREL_LEN_EMITTER(_GrowStack, ocGrowStack, IncStack(static_cast<int64_t>(Len)))
        VANTREL_LEN_EMITTER(_ExpandVar, ocExpandVar, )
            VANTREL_LEN_EMITTER(_ExpandVarAndInit, ocExpandVarAndInit, )
                VANTREL_LEN_EMITTER(_GrowVar, ocGrowVar, )
                    VANTREL_LEN_EMITTER(_GrowVarAndInit, ocGrowVarAndInit, )
#undef VANTREL_LEN_EMITTER

int32_t TZaroCodeEmitterBase::_InitStack(TStackOffset Len, const void* Type, int32_t& Offset, const TDocPos* Pos) {
  // The type is stored in the code as a plain address, so it must stay alive as long as that code
  // is in use. The tracked depth is not changed here.
  return EmitRecord(ocInitStack, TOC_InitStack, {Len, static_cast<uint64_t>(reinterpret_cast<uintptr_t>(Type))},
                    Offset, Pos);
}
int32_t TZaroCodeEmitterBase::_InitStack(TStackOffset Len, const void* Type, const TDocPos* Pos) {
  VANTREL_APPEND_FORM(_InitStack(Len, Type, Offset, Pos))
}

int32_t TZaroCodeEmitterBase::_PopStackToVar(TStackOffset ASize, TVarStackOffset VarStackOffset, int32_t& Offset,
                                             const TDocPos* Pos) {
  int32_t r = EmitRecord(ocPopStackToVar, TOC_PopStackToVar, {ASize, VarStackOffset}, Offset, Pos);
  // The value leaves the stack, so the depth falls by ASize; _PopVarToStack makes the opposite
  // change.
  DecStack(static_cast<int64_t>(ASize));
  return r;
}
int32_t TZaroCodeEmitterBase::_PopStackToVar(TStackOffset ASize, TVarStackOffset VarStackOffset,
                                             const TDocPos* Pos){
    VANTREL_APPEND_FORM(_PopStackToVar(ASize, VarStackOffset, Offset, Pos))}

int32_t TZaroCodeEmitterBase::_PopVarToStack(TStackOffset ASize, TVarStackOffset VarStackOffset,
                                             int32_t& Offset, const TDocPos* Pos) {
  // Uses the record layout of _PopStackToVar, since both consist of a size and a variable offset.
  // A change to that layout affects both instructions.
  int32_t r = EmitRecord(ocPopVarToStack, TOC_PopStackToVar, {ASize, VarStackOffset}, Offset, Pos);
  IncStack(static_cast<int64_t>(ASize));
  return r;
}
int32_t TZaroCodeEmitterBase::_PopVarToStack(TStackOffset ASize, TVarStackOffset VarStackOffset,
                                             const TDocPos* Pos){
    VANTREL_APPEND_FORM(_PopVarToStack(ASize, VarStackOffset, Offset, Pos))}
#define VANTREL_BARE_EMITTER(Name, Op)                                                                     \
  int32_t TZaroCodeEmitterBase::Name(int32_t& Offset, const TDocPos* Pos) { return _Op(Op, Offset, Pos); } \
  int32_t TZaroCodeEmitterBase::Name(const TDocPos* Pos) { VANTREL_APPEND_FORM(Name(Offset, Pos)) }
// These instructions have no operands, and their emitters leave the tracked depth alone.
VANTREL_BARE_EMITTER(_PopVar, ocPopVar) VANTREL_BARE_EMITTER(_JmpVar, ocJmpVar)
    VANTREL_BARE_EMITTER(_DecTry, ocDecTry) VANTREL_BARE_EMITTER(_EndTry, ocEndTry)
        VANTREL_BARE_EMITTER(_CatchException, ocCatchException) VANTREL_BARE_EMITTER(_DecCall, ocDecCall)
            VANTREL_BARE_EMITTER(_DecCall_EndTry, ocDecCall_EndTry)
#undef VANTREL_BARE_EMITTER

                int32_t TZaroCodeEmitterBase::_JmpSafe(TCodePos Target, int32_t& Offset, const TDocPos* Pos) {
  // The head's start is returned, not the operand's. To patch the target later, a caller has to
  // skip the head first.
  int32_t r = _Op(ocJmpSafe, Offset, Pos);
  _CodePos(Target, Offset);
  return r;
}
int32_t TZaroCodeEmitterBase::_JmpSafe(TCodePos Target,
                                       const TDocPos* Pos){VANTREL_APPEND_FORM(_JmpSafe(Target, Offset, Pos))}

int32_t TZaroCodeEmitterBase::_JmpSafeR(TCodeOffset Jmp, int32_t& Offset, const TDocPos* Pos) {
  int32_t r = _Op(ocJmpSafeR, Offset, Pos);
  _CodeOffset(Jmp, Offset);
  return r;
}
int32_t TZaroCodeEmitterBase::_JmpSafeR(TCodeOffset Jmp,
                                        const TDocPos* Pos){VANTREL_APPEND_FORM(_JmpSafeR(Jmp, Offset, Pos))}

int32_t TZaroCodeEmitterBase::_IncTry(TCodeOffset AJmp, uint32_t AJmpFinally, int32_t& Offset,
                                      const TDocPos* Pos) {
  // Bytes 12-15 of the record are reserved: left as the buffer holds them.
  return EmitRecord(ocIncTry, TOC_IncTry, {static_cast<uint64_t>(AJmp), AJmpFinally}, Offset, Pos);
}
int32_t TZaroCodeEmitterBase::_IncTry(TCodeOffset AJmp, uint32_t AJmpFinally, const TDocPos* Pos) {
  VANTREL_APPEND_FORM(_IncTry(AJmp, AJmpFinally, Offset, Pos))
}

// ---------------------------------------------------------------------------
// Calls and invocations.

#define VANTREL_OC_INCCALL(S)                                                                            \
  int32_t TZaroCodeEmitterBase::_IncCall_##S(                                                            \
      VANTREL_FIELDS_TOC_Invoke_##S(VANTREL_EMIT_PARAM) int32_t& Offset, const TDocPos* Pos) {           \
    return EmitRecord(ocIncCall_##S, TOC_Invoke_##S, {VANTREL_FIELDS_TOC_Invoke_##S(VANTREL_EMIT_BITS)}, \
                      Offset, Pos);                                                                      \
  }
// A native call without result writes the matching script call, then its own
// head over the call's head.
#define VANTREL_OC_INVOKE(S)                                                                   \
  int32_t TZaroCodeEmitterBase::_InvokeImported_##S(                                           \
      VANTREL_FIELDS_TOC_Invoke_##S(VANTREL_EMIT_PARAM) int32_t& Offset, const TDocPos* Pos) { \
    int32_t start = _IncCall_##S(VANTREL_FIELDS_TOC_Invoke_##S(VANTREL_EMIT_ARG) Offset, Pos); \
    int32_t head = start;                                                                      \
    _Op(ocInvokeImported_##S, head, Pos);                                                      \
    return start;                                                                              \
  }
#include "engine/vm/opcodes.def"

// ---------------------------------------------------------------------------
// Jumps.

int32_t TZaroCodeEmitterBase::_Jmp(TCodePos Target, int32_t& Offset, const TDocPos* Pos) {
  // Stores a TCodePos, while _JmpR stores a TCodeOffset; the two operands are not interchangeable.
  int32_t r = _Op(ocJmp, Offset, Pos);
  _CodePos(Target, Offset);
  return r;
}
int32_t TZaroCodeEmitterBase::_Jmp(TCodePos Target,
                                   const TDocPos* Pos){VANTREL_APPEND_FORM(_Jmp(Target, Offset, Pos))}

int32_t TZaroCodeEmitterBase::_JmpR(TCodeOffset Jmp, int32_t& Offset, const TDocPos* Pos) {
  int32_t r = _Op(ocJmpR, Offset, Pos);
  _CodeOffset(Jmp, Offset);
  return r;
}
int32_t TZaroCodeEmitterBase::_JmpR(TCodeOffset Jmp,
                                    const TDocPos* Pos){VANTREL_APPEND_FORM(_JmpR(Jmp, Offset, Pos))}
#undef VANTREL_APPEND_FORM

int32_t TZaroCodeEmitterBase::_JmpR_Var(TCodeOffset Jmp, TVarStackOffset AVarStackOffset, int32_t& Offset) {
  // Writes only the operand record and no head, unlike _JmpR. The caller writes the opcode first
  // and passes the Offset that _Op left behind it. The value returned is therefore the start of
  // the record.
  int32_t at = CheckOffset(Offset, TOC_JmpR_Var.size);
  _CodeOffset(Jmp, static_cast<void*>(At(at)));
  _VarStackOffset(AVarStackOffset, static_cast<void*>(At(at + 8)));
  Offset = at + TOC_JmpR_Var.size;
  return at;
}

int32_t TZaroCodeEmitterBase::_JmpR_Ptr(TCodeOffset Jmp, void* APtr, int32_t& Offset) {
  int32_t at = CheckOffset(Offset, TOC_JmpR_Ptr.size);
  _CodeOffset(Jmp, static_cast<void*>(At(at)));
  // The address is stored as it is, so what it points to must stay valid as long as the code is
  // used.
  _Pointer(APtr, static_cast<void*>(At(at + 8)));
  Offset = at + TOC_JmpR_Ptr.size;
  return at;
}

int32_t TZaroCodeEmitterBase::_JmpR_PVar(TCodeOffset Jmp, TVarStackOffset AVarStackOffset,
                                         TPointerOffset APointerOffset, int32_t& Offset) {
  // Reserving the full record first keeps the three writes inside the code, at 0, 8 and 16, and
  // lets them use fixed addresses without further growth.
  int32_t at = CheckOffset(Offset, TOC_JmpR_PVar.size);
  _CodeOffset(Jmp, static_cast<void*>(At(at)));
  _VarStackOffset(AVarStackOffset, static_cast<void*>(At(at + 8)));
  _PointerOffset(APointerOffset, static_cast<void*>(At(at + 16)));
  Offset = at + TOC_JmpR_PVar.size;
  return at;
}

}  // namespace vantrel
