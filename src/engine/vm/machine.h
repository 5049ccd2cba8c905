// The state of one RunCode invocation and its slow paths.  Internal to the
// virtual machine (the loop sources and interpreter.cpp include it).
#pragma once

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <map>
#include <memory>
#include <new>
#include <span>
#include <unordered_set>
#include <vector>

#include "engine/base/types.h"
#include "engine/vm/instruction_size.h"
#include "engine/vm/interpreter.h"
#include "engine/vm/opcodes.h"
#include "engine/vm/quick_table.h"
#include "engine/vm/run_context.h"
#include "rtl/exceptions.h"

namespace vantrel {

// A byte array whose length changes keep the content and zero added bytes.
class TVmBytes {
 public:
  TVmBytes() = default;
  TVmBytes(const TVmBytes&) = delete;
  TVmBytes& operator=(const TVmBytes&) = delete;
  TVmBytes(TVmBytes&& o) noexcept : data_(o.data_), size_(o.size_) {
    o.data_ = nullptr;
    o.size_ = 0;
  }
  TVmBytes& operator=(TVmBytes&& o) noexcept {
    if (this != &o) {
      std::free(data_);
      data_ = o.data_;
      size_ = o.size_;
      o.data_ = nullptr;
      o.size_ = 0;
    }
    return *this;
  }
  ~TVmBytes() { std::free(data_); }

  uint8_t* data() const { return data_; }
  std::size_t size() const { return size_; }
  void SetLength(std::size_t n) {
    // Never a null buffer, so that addresses formed from it stay defined.
    auto* p = static_cast<uint8_t*>(std::realloc(data_, n > 0 ? n : 1));
    if (p == nullptr) throw std::bad_alloc();
    if (n > size_) std::memset(p + size_, 0, n - size_);
    data_ = p;
    size_ = n;
  }

 private:
  uint8_t* data_ = nullptr;
  std::size_t size_ = 0;
};

// What is pending in the running routine.  POS is the instruction whose
// header holds the position where OBJ arose (nil in brelvox2); addresses are
// 0 for none.
struct TINJUMP {
  std::exception_ptr OBJ;
  const uint8_t* POS = nullptr;
  uintptr_t JUMPSAFE = 0;

  // Nothing pending: no exception and no jump, tested as one word where an
  // empty exception_ptr is a null pointer (GCC's library).
  bool Idle() const {
#if defined(__GLIBCXX__)
    static_assert(sizeof(std::exception_ptr) == sizeof(uintptr_t));
    return (VmLoad<uintptr_t>(reinterpret_cast<const uint8_t*>(&OBJ)) | JUMPSAFE) == 0;
#else
    return !OBJ && JUMPSAFE == 0;
#endif
  }
};

struct TTryRecord {
  // The ocIncTry that opened the block.  Its handler addresses are read
  // from there when a handler is looked for, which is rare next to blocks
  // opening and closing (every call opens its frame's block).
  const uint8_t* INSTR = nullptr;
  uintptr_t JMP() const;
  uintptr_t JMPFINALLY() const;  // 0: no finally part
  // The operand stack's height when the block opened: its handler starts
  // from there, whatever an expression cut short by the exception had pushed.
  uint32_t STACKP = 0;
  // Opened by a frame's own code (the first instruction of a routine, or of
  // the program where it opens the program's storage): its handler only
  // finalizes the frame's variables and leaves the frame.
  bool FRAME = false;
  // Taken again for the except part of a try statement that has a finally
  // part too (see TakeHandler): while that part runs, an exception or a
  // jump out of it goes through the finally part.  END: the statement's
  // ocEndTry, where the record closes when the except part ended normally.
  bool GUARD = false;
  const uint8_t* END = nullptr;
  bool ExceptAndFinally() const;
  // At (an address inside an instruction) lies in the except part.
  bool InExceptPart(const uint8_t* At) const;
};

// What a finally part runs for (an exception in flight, an exit under way),
// kept aside while the part runs: the part's own statements (loops, jumps,
// try statements that raise and handle) neither see nor disturb it, and it
// goes on at the statement's end (its ocEndTry at END).  OWN false: kept
// aside at the start of a try statement that began with something pending
// (given back at its end for the code around it to go on).  Code from FROM
// to END is the part (or statement): a jump that lands outside it, or an
// exception that leaves it, drops what was kept (the newer wins).  TRYP:
// the try blocks open when it was put aside; once fewer are open the part
// was left.
struct TSavedJump {
  const uint8_t* END = nullptr;
  uint32_t CALLP = 0;
  uint32_t TRYP = 0;
  TINJUMP JUMP;
  const uint8_t* FROM = nullptr;
  bool OWN = false;
};

struct TCallRecord {
  const uint8_t* CALLEDFROM = nullptr;
  const uint8_t* CALLER = nullptr;  // the calling instruction (kq2 layout: its position names the call)
  const uint8_t* ENTRY = nullptr;  // the callee's first instruction
  uint32_t STACKP = 0;
  uint32_t VARSTACKP = 0;
  uint32_t TRYP = 0;  // try blocks open when the call was made
  TINJUMP JUMP;
};

struct TVarStackEntry {
  TVmBytes STACK;
  uint32_t POS = 0;
};

// How a routine opens, as every call of it reads it: its frame's try block
// (the ocIncTry at ENTRY), then usually the growth by its locals (ocGrowVar,
// or ocGrowVarAndInit when ZERO) and the operand-stack reserve
// (ocInitStackLen at BODY, SKIP bytes long).  A call whose operand stack
// already holds RESERVESIZE bytes above the arguments starts SKIP bytes past
// BODY; without a reserve both are 0.  EMPTY: the body closes the frame at
// once (ocDecTry, then ocDecCall_EndTry), as the finalisers of types that
// need none do.  Read from the code at a routine's first call; an empty
// slot has ENTRY nil.
struct TRoutineOpening {
  const uint8_t* ENTRY = nullptr;
  const uint8_t* BODY = nullptr;  // the instruction after the growth
  uint32_t LOCALS = 0;
  uint32_t RESERVESIZE = 0;  // the reserve's size, as the reserve tests it
  bool ZERO = false;
  uint8_t SKIP = 0;
  bool EMPTY = false;
};
static_assert(OCSIZE + 8 <= UINT8_MAX);

// The openings of the routines a run calls, a slot per code position (4
// bytes apart, wrapping): a second routine on a taken slot replaces the
// first.
inline constexpr std::size_t kOpeningSlots = 512;

// The loop's registers, kept in locals while instructions run.
struct TVmRegs {
  const uint8_t* code;
  uint8_t* stk;    // STACK base
  uint32_t sp;     // STACKPOS
  uint8_t* frame;  // current block + VARSTACKPOS
};

class TMachine {
 public:
  TMachine(TRunContext& Compiler, const void* Code, std::size_t CodeLen,
               std::span<const uint8_t> InitialVarStack, TCodePos InitialJump);
  ~TMachine();
  TMachine(const TMachine&) = delete;
  TMachine& operator=(const TMachine&) = delete;

  // The dispatch loop, by jump table or by switch.
  void RunGoto();
  void RunSwitch();

  static TMachine* Current();

  // -- state ---------------------------------------------------------------
  TRunContext& COMPILER;
  const uint8_t* CODEBASE;
  const uint8_t* CODE;
  std::size_t CODELEN;
  TVmBytes STACK;
  uint32_t STACKPOS = 0;
  std::vector<TVarStackEntry> VARSTACKSTACK;
  uint64_t VARBYTES = 0;  // the bytes all of VARSTACKSTACK's blocks hold
  // The bytes of frames held by the runs this one was called back from
  // (their blocks up to the current one stay while it runs): the limit on
  // the variable stack is the thread's.
  uint64_t VARBYTESBELOW = 0;
  uint32_t VARSTACKINDEX = 0;
  uint32_t VARSTACKPOS = 0;
  uint32_t VARSTACKLEN = 0;
  std::vector<TTryRecord> TRYSTACK;
  uint32_t TRYSTACKPOS = 0;
  std::vector<TCallRecord> CALLSTACK;
  uint32_t CALLSTACKPOS = 0;
  TINJUMP INJUMP;
  std::vector<TSavedJump> SAVEDJUMPS;  // innermost last
  // What a Goto's target is checked against, found on the first Goto by one
  // walk of the code (ReadGotoFacts): the code ranges of the script's
  // routines (from each routine's first instruction to past its return), the
  // bodies of the try statements (past each ocIncTry to its handler), their
  // except and finally parts (from each part's start to its last position,
  // the statement's ocEndTry for the last part), and which positions start
  // an instruction.
  std::vector<std::pair<std::size_t, std::size_t>> ROUTINERANGES;
  std::vector<std::pair<std::size_t, std::size_t>> TRYBODIES;
  std::vector<std::pair<std::size_t, std::size_t>> TRYPARTS;
  std::vector<bool> INSTRUCTIONSTARTS;
  bool GOTOFACTSREAD = false;
  // The answers of GotoInvalid, by the Goto's position and its target.
  std::map<std::pair<std::size_t, TCodePos>, bool> GOTOSCHECKED;
  // The ends of the try statements found so far (StatementEnd), by their
  // opening ocIncTry: a finally part that runs for an exit in a routine
  // called often is walked once.
  mutable std::unordered_map<const uint8_t*, const uint8_t*> STATEMENTENDS;
  // The instruction a frame opens with: the run's first one, then each
  // call's target until its first ocIncTry has run.
  const uint8_t* FRAMEENTRY;
  // The run's first instruction, and whether the frame it opens (a routine
  // called from native code, or the program with storage) has opened its
  // try block: at depth 0 a stop that finds no try block open then lands in
  // that frame's release.
  const uint8_t* ROOTENTRY;
  bool ROOTFRAME = false;
  // A stop (DOCONTINUE bFalse) has been taken by this run.
  bool STOPPED = false;
  // A chain request is releasing the frames (see BeginChainUnwind).
  bool CHAINING = false;
  // A routine called from native code (CallRoutineValue): an exception no
  // try block takes leaves as itself, for the native caller.
  bool NESTEDCALL = false;
  // An exception that left a routine called from native code of this run
  // (CallRoutineValue), with the instruction that raised it there: when it
  // reaches this run through the native routine, the error names that
  // instruction instead of the native call.
  std::exception_ptr NESTEDFAULT;
  const uint8_t* NESTEDFAULTAT = nullptr;
  // Script calls open below this run: those of the runs whose native
  // routines called into this one (CallRoutineValue), so that the call depth
  // limit counts them too.  NESTING counts those runs.
  uint32_t BASEDEPTH = 0;
  uint32_t NESTING = 0;
  // The pointer targets whose display text is being made (OpenPointerText):
  // a target reached again through its own fields is shown by address only.
  std::unordered_set<const void*> POINTERTEXTS;
  // The values of managed types that the operand stack holds for script
  // calls not yet made (see ocInitStack), by their offset, rising.  A call
  // takes those at or above its parameters' start into the callee's frame,
  // whose handler releases them; a run that leaves them behind (an
  // exception taken by a handler below them, a stop, a chain request, the
  // end of the run) releases them itself.
  struct TOwnedValue {
    uint32_t AT;
    const void* TYPE;
  };
  std::vector<TOwnedValue> OWNED;  // its first OWNEDN entries
  uint32_t OWNEDN = 0;
  // The string blocks pinned for calls under way (PinForCall), with the
  // call depth of the frame that pinned each, rising.  A handler taken at a
  // depth ends the statements of that frame and of the frames above it:
  // their pins come off (ReleasePins), as do those the run leaves.
  struct TPin {
    uint32_t DEPTH;
    void* BLOCK;
  };
  std::vector<TPin> PINS;
  void ReleasePins(uint32_t Depth) noexcept;
  // The argument block of the native call under way, when the operand stack
  // holds it off pointer alignment (see AlignedParams).
  std::vector<void*> ALIGNEDPARAMS;
  // The dispatch table of the code (see quick_table.h): this run's own, or
  // that of the run whose native routine called into this one on the same
  // code (the table depends on the code alone, and the runs share a thread).
  TVmQuickTable QUICKOWN;
  TVmQuickTable* QUICK;
  // The routine openings (see TRoutineOpening): this run's own, or those of
  // the run whose native routine called into this one on the same code.
  std::unique_ptr<TRoutineOpening[]> OPENINGSOWN;
  TRoutineOpening* OPENINGS = nullptr;
  // The loop's copy of QUICK's targets and slot count, and the targets less
  // twice CODEBASE (wrapping): the entry of the slot at code address A lies
  // at QBIAS + 2 * A (8 bytes for 4).  QBIAS is 0 without a table.
  const void* const* QTAB = nullptr;
  std::size_t QSLOTS = 0;
  uintptr_t QBIAS = 0;
  void TakeQuickTable() {
    QTAB = QUICK->Targets();
    QSLOTS = QUICK->Slots();
    QBIAS = QTAB != nullptr ? reinterpret_cast<uintptr_t>(QTAB) - 2 * reinterpret_cast<uintptr_t>(CODEBASE) : 0;
  }

  // The current block's bytes and length, kept beside VARSTACKSTACK for the
  // fast paths; SyncBlock after every change of the block or its length.
  uint8_t* VARBASE = nullptr;
  std::size_t VARSIZE = 0;
  // Room the fast paths may use without growing a store: try records, and
  // call records within the call depth limit (0 until the first call has
  // taken the full path, which sets it).
  uint32_t TRYROOM = 0;
  uint32_t CALLROOM = 0;

  TVmBytes& VarBlock() { return VARSTACKSTACK[VARSTACKINDEX].STACK; }
  // Sets a block's length, counting VARBYTES; "Stack overflow" when the
  // blocks would hold more than the limit (see kMaxVarStackBytes).
  void SizeVarBlock(TVmBytes& Block, std::size_t N);
  void SyncBlock() {
    VARBASE = VarBlock().data();
    VARSIZE = VarBlock().size();
  }
  uint8_t* FrameAddr() const { return VARBASE + VARSTACKPOS; }
  // CODEBASE + ENDJUMP, wrapping: the target of a jump to the end of the run.
  uintptr_t EndTarget() const {
    return reinterpret_cast<uintptr_t>(CODEBASE) + static_cast<uintptr_t>(ENDJUMP);
  }

  // -- stores: the common case inline, growth out of line ------------------
  void ReserveStack(uint32_t Pos, uint64_t N) {
    if (STACK.size() < Pos + static_cast<uint32_t>(N)) [[unlikely]]
      GrowStackTo(Pos + static_cast<uint32_t>(N));
  }
  void SetVarLen(uint64_t N);
  void ExpandVarStack(uint32_t Size) {
    if (static_cast<uint64_t>(VARSTACKLEN) + Size <= VARSIZE) [[likely]] {
      VARSTACKPOS = VARSTACKLEN;
      VARSTACKLEN += Size;
      return;
    }
    ExpandVarStackBlock(Size);
  }
  void GrowVarStack(uint32_t Size) {
    if (static_cast<uint64_t>(VARSTACKLEN) + Size <= VARSIZE) [[likely]] {
      VARSTACKLEN += Size;
      return;
    }
    GrowVarStackBlock(Size);
  }
  void PopVar() {
    if (VARSTACKPOS == 0 && VARSTACKINDEX > 0) [[unlikely]] {
      --VARSTACKINDEX;
      VARSTACKPOS = VARSTACKSTACK[VARSTACKINDEX].POS;
      SyncBlock();
    }
    VARSTACKLEN = VARSTACKPOS;
  }
  void IncTry(const uint8_t* Instr, uint32_t Sp) {
    if (TRYSTACKPOS < TRYROOM && Instr != FRAMEENTRY) [[likely]]
      PushTry(Instr, false, Sp);
    else
      IncTryOpening(Instr, Sp);
  }
  // The try record of the ocIncTry at Instr (the try stack has room), with
  // the operand stack at height Sp.
  void PushTry(const uint8_t* Instr, bool Frame, uint32_t Sp);
  // A script call and its callee's opening, when both take the common path;
  // false, with nothing changed, otherwise (the caller then tests the target
  // and DoIncCall makes the call).
  bool EnterCall(TVmRegs& r, uint32_t RecSize, TCodePos Target, uint32_t ParamSize);
  // The opening of the routine at Target (Target < CODELEN), read into its
  // slot; nil when the routine does not open as routines do.
  [[gnu::cold, gnu::noinline]] const TRoutineOpening* LearnOpening(TCodePos Target);
  // Whether Target is a routine of the code whose body closes its frame at
  // once (see TRoutineOpening::EMPTY): calling it changes nothing.
  bool RoutineDoesNothing(TCodePos Target);
  // A return with nothing pending on either side, from a frame that does
  // not start its block; false, with nothing changed, otherwise.
  bool LeaveCall(TVmRegs& r);

  // -- slow paths ------------------------------------------------------------
  void GrowStackTo(uint32_t Need);
  void ExpandVarStackBlock(uint32_t Size);
  void GrowVarStackBlock(uint32_t Size);
  void IncTryOpening(const uint8_t* Instr, uint32_t Sp);
  // Continues the pending safe jump, taken by the instruction at At (an
  // address inside it), through the try blocks it leaves.
  void HandleSafeJump(const uint8_t* At);
  // Sends the pending exception, raised by the instruction at At (an
  // address inside it), to the innermost open handler: false when no try
  // block is open.
  bool TakeHandler(const uint8_t* At);
  // At the ocEndTry at Instr: closes the record of the statement's except
  // part when it is the innermost one.
  [[gnu::cold]] void CloseGuard(const uint8_t* Instr) {
    if (TRYSTACK[TRYSTACKPOS - 1].END == Instr) --TRYSTACKPOS;
  }
  // The ocEndTry that ends the try statement opening at Instr, or nil.
  const uint8_t* StatementEnd(const uint8_t* Instr) const;
  // An ocIncTry at Instr with something pending: that goes aside until the
  // statement's ocEndTry (see TSavedJump).
  [[gnu::cold]] void SaveJumpForTry(const uint8_t* Instr);
  // At the ocEndTry at Instr, with things kept aside: when it ends the
  // innermost one and nothing new is pending, takes it back and answers 1
  // when the code around goes on (the ocEndTry then goes to the next
  // instruction), 2 when it goes on from here (a finally part's own); 0
  // otherwise.
  [[gnu::cold]] int RestoreJumpAtEnd(const uint8_t* Instr);
  // A Goto from Instr to code position Target leaves the code of the
  // routine that runs it, or lands in another routine's (its body, or its
  // first instruction), or on its own routine's first instruction: the
  // routine would run without its frame, or the frame would stay open (its
  // locals never released, a routine called back by native code left
  // without returning to it).
  bool GotoCrossesRoutine(const uint8_t* Instr, TCodePos Target) const;
  // Whether a Goto at Instr lands inside the body of a try statement it is
  // not in itself: the body would run without its block open, and the end
  // of the statement would close an enclosing block instead.
  bool GotoEntersTry(const uint8_t* Instr, TCodePos Target) const;
  [[gnu::cold]] void ReadGotoFacts();
  // What a Goto from Instr to Target may not do: land inside an instruction,
  // or either of the two above (answered once per pair).
  [[gnu::cold]] bool GotoInvalid(const uint8_t* Instr, TCodePos Target);
  // Visit(position, opcode) for each whole instruction from code position
  // From on, in order, until Visit returns false, an unknown opcode or the
  // end of the code.
  template <typename F>
  void WalkCode(std::size_t From, F&& Visit) const {
    for (std::size_t at = From; at + 4 <= CODELEN;) {
      const uint32_t op = VmLoad<uint32_t>(CODEBASE + at);
      if (op > kLastOpcode) return;
      const std::size_t len = InstructionLength(static_cast<opCode>(op));
      if (CODELEN - at < len || !Visit(at, op)) return;
      at += len;
    }
  }
  // Drops what statements left without reaching their end had put aside.
  // Called wherever try blocks close other than by ocDecTry (which closes
  // a statement's own block before its end is reached): the exception
  // path and the safe jumps.
  void DropLeftJumps() {
    while (!SAVEDJUMPS.empty() && SAVEDJUMPS.back().TRYP > TRYSTACKPOS) DropSavedJump();
  }
  // A stop noticed inside a finally part that runs for something (an
  // exception, an Exit): the stop takes the place of what the part runs
  // for, and the part runs to its end, where the stop goes on.
  bool StopAtPartEnd();
  // A jump to the end of the run that nothing replaces: a stop or a chain
  // request ending the run.  (The program's own Exit, or Halt without a
  // code, is replaced by an exception or a jump as any Exit is.)
  bool EndStays(uintptr_t Target) const { return Target == EndTarget() && (STOPPED || CHAINING); }
  // Drops the innermost thing kept aside; a stop's end of the run stays
  // pending.
  void DropSavedJump() {
    if (EndStays(SAVEDJUMPS.back().JUMP.JUMPSAFE)) INJUMP.JUMPSAFE = EndTarget();
    SAVEDJUMPS.pop_back();
  }
  // A finally part starting at Fin, of the try statement opening at Instr,
  // is about to run for what is pending: that goes aside until the
  // statement's end.
  void SaveForFinally(uintptr_t Fin, const uint8_t* Instr);
  // Continues the pending exception: at the innermost handler, or raised
  // again from Self when no try block is open.
  void HandleException(const uint8_t* Self, const uint8_t* At);
  // A copy of a native call's argument block (Size bytes at Params) at
  // pointer alignment.  The copy is the machine's: a native routine cannot
  // start another native call of the same run before it returns.
  PParamArray AlignedParams(const uint8_t* Params, uint32_t Size);
  void DoIncCall(uint32_t RecSize, TCodePos Target, TParamSize ParamSize);
  // The room of a managed value at operand stack offset At (zeroed) is the
  // run's until a call takes it over.
  void NoteOwned(uint32_t At, const void* Type) {
    DropOwned(At);
    if (OWNEDN == OWNED.size()) [[unlikely]]
      OWNED.resize(OWNEDN + 16);
    OWNED[OWNEDN++] = {At, Type};
  }
  // The values from Sp up went into a callee's frame.
  [[gnu::always_inline]] void DropOwned(uint32_t Sp) {
    while (OWNEDN != 0 && OWNED[OWNEDN - 1].AT >= Sp) --OWNEDN;
  }
  // The run abandons the values from Sp up: they are released.
  [[gnu::cold]] void ReleaseOwned(uint32_t Sp);
  uint32_t FrameLocals(TCodePos Target, const uint8_t*& Body) const;
  void DoDecCall();
  void DecCallEndTry(const uint8_t* Self);
  // Before a stop or a chain request leaves the running routine for its
  // callers' handlers: true when the routine is releasing its frame (its
  // own try block is closed), the end jump is then left pending for the
  // routine's return to continue; a frame still opening is first opened.
  bool SettleFrame();
  void MergeJumps(TINJUMP& AJump, TINJUMP& Merge);
  // The exception path: records E (Ex when it derives from Exception) and
  // hands it to the innermost try block; true when one took it over.  With
  // no try block open it raises the run-time error (or E itself).
  bool TakeException(const std::exception_ptr& E, const Exception* Ex);
  // Step 4 of the loop: true to run the loop again.
  bool AfterLoop(bool GoBack);
  // A chain request ends the run without running any finally part of the
  // script, but the open frames still release what their variables hold:
  // the run goes on to the end, entering only the frames' own handlers.
  // False when no frame is open (the run simply ends).
  bool BeginChainUnwind();

 private:
  void RecordFacts(const Exception* Ex, const uint8_t* At);
  // The instruction whose position an error at At reports: At itself, or,
  // inside a core routine written in the script language (a file named
  // "!..."), the innermost call made from the user's own code.
  const uint8_t* UserInstruction(const uint8_t* At) const;
  TMachine* previous_;
};

// Byte copies and clears of the small sizes frames and parameter blocks
// mostly have, without a call into the C library.
[[gnu::always_inline]] inline void VmCopy(uint8_t* Dst, const uint8_t* Src, std::size_t N) {
  if (N >= 8 && N <= 16) {
    const uint64_t a = VmLoad<uint64_t>(Src), b = VmLoad<uint64_t>(Src + N - 8);
    VmStore<uint64_t>(Dst, a);
    VmStore<uint64_t>(Dst + N - 8, b);
  } else if (N >= 4 && N < 8) {
    const uint32_t a = VmLoad<uint32_t>(Src), b = VmLoad<uint32_t>(Src + N - 4);
    VmStore<uint32_t>(Dst, a);
    VmStore<uint32_t>(Dst + N - 4, b);
  } else if (N != 0) {
    std::memcpy(Dst, Src, N);
  }
}
// Two 4-byte values of a pushed block as one 8-byte value, each read by a
// load of its own: the block was just written by the pushes, in 4- and
// 8-byte stores, and a load that spans two of them cannot take its bytes
// from the stores still in flight (it waits until both reach the cache,
// more than ten cycles on every call).  The empty asm keeps the compiler
// from merging the two loads into that one wide load.
[[gnu::always_inline]] inline uint64_t VmLoadPushedPair(const uint8_t* Src) {
  uint32_t lo = VmLoad<uint32_t>(Src), hi = VmLoad<uint32_t>(Src + 4);
  asm("" : "+r"(lo), "+r"(hi));
  return lo | uint64_t{hi} << 32;
}
// A script call's parameter block of at most this many bytes (a multiple of
// 4) is copied into the frame by the loop of VmCopyPushed; a longer one by
// memcpy, whose wide loads wait for the pushes to reach the cache.
inline constexpr std::size_t kVmPushedCopyMax = 64;
[[gnu::always_inline]] inline void VmCopyPushed(uint8_t* Dst, const uint8_t* Src, std::size_t N) {
  if (N % 4 != 0 || N > kVmPushedCopyMax) {
    VmCopy(Dst, Src, N);
    return;
  }
  // No helper lambda: in the dispatch loop the compiler may leave one out
  // of line, a call per pair of 4-byte values.  From 8 bytes on, 8 at a
  // time, the last 8 overlapping the ones before when N is not a multiple
  // of 8.
  if (N >= 8) {
    for (std::size_t i = 0; i + 8 < N; i += 8) VmStore<uint64_t>(Dst + i, VmLoadPushedPair(Src + i));
    VmStore<uint64_t>(Dst + N - 8, VmLoadPushedPair(Src + N - 8));
  } else if (N != 0) {
    VmStore<uint32_t>(Dst, VmLoad<uint32_t>(Src));
  }
}
[[gnu::always_inline]] inline void VmZero(uint8_t* Dst, std::size_t N) {
  if (N >= 8 && N <= 16) {
    VmStore<uint64_t>(Dst, 0);
    VmStore<uint64_t>(Dst + N - 8, 0);
  } else if (N >= 4 && N < 8) {
    VmStore<uint32_t>(Dst, 0);
    VmStore<uint32_t>(Dst + N - 4, 0);
  } else if (N != 0) {
    std::memset(Dst, 0, N);
  }
}

inline uintptr_t TTryRecord::JMP() const {
  return reinterpret_cast<uintptr_t>(INSTR) +
         static_cast<uintptr_t>(VmLoad<TCodeOffset>(INSTR + OCSIZE + VANTREL_FIELD_OFFSET(TOC_IncTry, "JMP")));
}

inline uintptr_t TTryRecord::JMPFINALLY() const {
  const uint32_t fin = VmLoad<uint32_t>(INSTR + OCSIZE + VANTREL_FIELD_OFFSET(TOC_IncTry, "JMPFINALLY"));
  if (fin == TRY_NOFINALLY) return 0;
  if (fin == TRY_NOEXCEPT) return JMP();
  return JMP() + static_cast<uintptr_t>(static_cast<intptr_t>(static_cast<int32_t>(fin)));
}

inline bool TTryRecord::ExceptAndFinally() const {
  const uint32_t fin = VmLoad<uint32_t>(INSTR + OCSIZE + VANTREL_FIELD_OFFSET(TOC_IncTry, "JMPFINALLY"));
  return fin != TRY_NOFINALLY && fin != TRY_NOEXCEPT;
}

inline bool TTryRecord::InExceptPart(const uint8_t* At) const {
  const uintptr_t a = reinterpret_cast<uintptr_t>(At);
  return a >= JMP() && a < JMPFINALLY();
}

inline void TMachine::PushTry(const uint8_t* Instr, bool Frame, uint32_t Sp) {
  TTryRecord& t = TRYSTACK[TRYSTACKPOS++];
  t.INSTR = Instr;
  t.STACKP = Sp;
  t.FRAME = Frame;
  t.GUARD = false;
}

// The common call: the stores have room, the call is not one too deep,
// nothing is pending in the caller, and the callee opens as routines do (its
// frame's try block, then the growth by its locals, usually then its
// operand-stack reserve) in a frame that fits the current block.  The call
// and that opening are made at once, exactly as the instructions one by one
// would make them: nothing between them can fail or be seen from outside (a
// stop noticed in between would open the frame the same way first, see
// SettleFrame).
[[gnu::always_inline]] inline bool TMachine::EnterCall(TVmRegs& r, uint32_t RecSize, TCodePos Target,
                                                           uint32_t ParamSize) {
  if (CALLSTACKPOS >= CALLROOM || TRYSTACKPOS >= TRYROOM || !INJUMP.Idle()) [[unlikely]]
    return false;
  // The slot's ENTRY stands for the routine's first instruction from here
  // on (one value fewer to keep).  Only a target inside the code, and not
  // at its start, ever fills a slot: one that matches needs no range test.
  const TRoutineOpening* open = &OPENINGS[(Target >> 2) % kOpeningSlots];
  if (reinterpret_cast<uintptr_t>(open->ENTRY) != reinterpret_cast<uintptr_t>(CODEBASE) + Target) [[unlikely]] {
    if (Target == 0 || Target >= CODELEN) [[unlikely]]
      return false;
    open = LearnOpening(Target);
    if (open == nullptr) [[unlikely]]
      return false;
  }
  const uint32_t locals = open->LOCALS;
  if (uint64_t{VARSTACKLEN} + ParamSize + locals > VARSIZE) [[unlikely]]
    return false;
  const uint32_t sp = r.sp - ParamSize;
  if (open->EMPTY) {
    // A body that does nothing: the call leaves what the call and the
    // return one after the other leave (the arguments taken, nothing
    // pending, the caller's frame), without opening a frame to close it.
    INJUMP.POS = nullptr;
    FRAMEENTRY = nullptr;
    if (OWNEDN != 0) [[unlikely]]
      DropOwned(sp);
    r.code += OCSIZE + RecSize;
    r.sp = sp;
    return true;
  }
  TCallRecord& c = CALLSTACK[CALLSTACKPOS++];
  c.CALLEDFROM = r.code + OCSIZE + RecSize;
  if constexpr (kInstructionPositions) c.CALLER = r.code;
  c.VARSTACKP = VARSTACKPOS;
  c.STACKP = sp;
  c.ENTRY = open->ENTRY;
  c.TRYP = TRYSTACKPOS;
  // The callee starts with nothing pending.  The caller had nothing pending
  // but maybe the position of an exception it caught, which a return does
  // not bring back: the record's POS counts only with its OBJ, which a call
  // made here leaves empty.
  INJUMP.POS = nullptr;
  VARSTACKPOS = VARSTACKLEN;
  VARSTACKLEN += ParamSize + locals;
  uint8_t* frame = VARBASE + VARSTACKPOS;
  VmCopyPushed(frame, r.stk + sp, ParamSize);
  FRAMEENTRY = nullptr;
  PushTry(open->ENTRY, true, sp);
  if (open->ZERO) VmZero(frame + ParamSize, locals);
  if (OWNEDN != 0) [[unlikely]]
    DropOwned(sp);
  // Past the reserve when the operand stack has room for it.
  const uint8_t* body = open->BODY;
  if (STACK.size() >= sp + open->RESERVESIZE) body += open->SKIP;
  r.code = body;
  r.sp = sp;
  r.frame = frame;
  return true;
}

[[gnu::always_inline]] inline bool TMachine::LeaveCall(TVmRegs& r) {
  const uint32_t calls = CALLSTACKPOS;
  const uint32_t frameAt = VARSTACKPOS;
  if (calls == 0 || frameAt == 0 || !INJUMP.Idle()) [[unlikely]]
    return false;
  const TCallRecord& c = CALLSTACK.data()[calls - 1];
  if (!c.JUMP.Idle()) [[unlikely]]
    return false;
  const uint32_t callerFrame = c.VARSTACKP;
  VARSTACKLEN = frameAt;
  CALLSTACKPOS = calls - 1;
  VARSTACKPOS = callerFrame;
  r.code = c.CALLEDFROM;
  r.sp = c.STACKP;
  r.frame = VARBASE + callerFrame;
  return true;
}

[[noreturn]] void VmRaiseInvalidJump();
[[noreturn]] void VmRaiseUnknownOpcode();
[[noreturn]] void VmRaiseNilRoutine();
[[noreturn]] void VmRaiseStackOverflow();

// A frame's growth as an instruction gives it (64 bits), as the variable
// stack keeps it (32 bits): one that no stack could hold (locals of a huge
// static array) is a stack overflow, never a size cut to its low bits.
inline uint32_t VmFrameBytes(uint64_t n) {
  if (n > kMaxVarStackBytes) [[unlikely]]
    VmRaiseStackOverflow();
  return static_cast<uint32_t>(n);
}

// The end-of-run marker: an instruction of OCSIZE zero bytes outside the code
// (opcode ocNone, empty position).
extern const uint8_t kVmEndMarker[20];

}  // namespace vantrel
