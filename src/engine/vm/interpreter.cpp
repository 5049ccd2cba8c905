#include "engine/vm/interpreter.h"

#include <pthread.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <thread>

#include "engine/base/exceptions.h"
#include "engine/vm/fault_guard.h"
#include "engine/vm/instruction_pos.h"
#include "engine/vm/machine.h"
#include "engine/vm/routine_call.h"
#include "rtl/binary_reader.h"
#include "rtl/io_result.h"
#include "rtl/strings.h"

namespace vantrel {

alignas(8) const uint8_t kVmEndMarker[20] = {};
static_assert(sizeof(kVmEndMarker) >= OCSIZE);

namespace {
thread_local TMachine* tCurrentMachine = nullptr;
}

void VmRaiseInvalidJump() { ZaroException("Invalid jump"); }
void VmRaiseUnknownOpcode() { ZaroException("Unknown opcode"); }
void VmRaiseStackOverflow() { throw EStackOverflow("Stack overflow"); }
void VmRaiseNilRoutine() { throw EAccessViolation("Access violation"); }

// ---------------------------------------------------------------------------
// Set-up and tear-down.

TMachine::TMachine(TRunContext& Compiler, const void* Code, std::size_t CodeLen,
                           std::span<const uint8_t> InitialVarStack, TCodePos InitialJump)
    : COMPILER(Compiler),
      CODEBASE(static_cast<const uint8_t*>(Code)),
      CODE(static_cast<const uint8_t*>(Code)),
      CODELEN(CodeLen),
      QUICKOWN(CodeLen),
      QUICK(&QUICKOWN),
      previous_(tCurrentMachine) {
  // A routine of the same code called back from a native routine (a sort's
  // comparison, a list's callback) runs once per call of that native's
  // loop: its stores start small and grow as any run's do, so that a call
  // does not pay for zeroing and freeing the room of a whole program.
  const bool callback = previous_ != nullptr && previous_->CODEBASE == CODEBASE && previous_->CODELEN == CODELEN;
  if (callback) {
    QUICK = previous_->QUICK;
    OPENINGS = previous_->OPENINGS;
  } else {
    OPENINGSOWN = std::make_unique<TRoutineOpening[]>(kOpeningSlots);
    OPENINGS = OPENINGSOWN.get();
  }
  STACK.SetLength(callback ? kCallbackStackSize : STACKSIZE);
  TRYSTACK.resize(callback ? kCallbackRecords : TRYSTACKSIZE);
  CALLSTACK.resize(callback ? kCallbackRecords : CALLSTACKSIZE);
  VARSTACKSTACK.resize(callback ? kCallbackRecords : VARSTACKSTACKSIZE);
  TVmBytes& first = VARSTACKSTACK[0].STACK;
  SizeVarBlock(first, std::max<std::size_t>(InitialVarStack.size(), callback ? kCallbackStackSize : VARSTACKSIZE));
  if (!InitialVarStack.empty()) std::memcpy(first.data(), InitialVarStack.data(), InitialVarStack.size());
  VARSTACKLEN = static_cast<uint32_t>(InitialVarStack.size());
  SyncBlock();
  TRYROOM = static_cast<uint32_t>(TRYSTACK.size());
  CODE = CODEBASE + InitialJump;
  FRAMEENTRY = CODE;
  ROOTENTRY = CODE;
  tCurrentMachine = this;
}

TMachine::~TMachine() {
  // Arguments of calls the run never made (it ended by an exception that
  // no handler of this run took), and the pins of calls it left so.
  if (OWNEDN != 0) ReleaseOwned(0);
  if (!PINS.empty()) ReleasePins(0);
  // The frames are released: the request stands for the host.
  if (CHAINING) COMPILER.DOCONTINUE.store(bChain, std::memory_order_relaxed);
  // A stop that ended a routine called from native code stops the run
  // that called it as well, once the native routine returns to it.
  TInitBool running = bTrue;
  if (STOPPED && NESTEDCALL)
    COMPILER.DOCONTINUE.compare_exchange_strong(running, bFalse, std::memory_order_relaxed);
  tCurrentMachine = previous_;
}

TMachine* TMachine::Current() { return tCurrentMachine; }

bool RequestHalt(int32_t Code) {
  TMachine* m = TMachine::Current();
  if (m == nullptr) return false;
  m->COMPILER.HALTCODE = Code;
  m->COMPILER.DOCONTINUE.store(bChain, std::memory_order_relaxed);
  return true;
}

// ---------------------------------------------------------------------------
// Operand stack and variable stack.

void TMachine::GrowStackTo(uint32_t Need) { STACK.SetLength(static_cast<std::size_t>(Need) + kStackReserve); }

void TMachine::SizeVarBlock(TVmBytes& Block, std::size_t N) {
  const std::size_t had = Block.size();
  if (N > had) {
    // The handlers that run for a pending exception (a "Stack overflow"
    // among them) may need frames of their own.
    const bool unwinding = static_cast<bool>(INJUMP.OBJ) || !SAVEDJUMPS.empty() ||
                           (CALLSTACKPOS > 0 && static_cast<bool>(CALLSTACK[CALLSTACKPOS - 1].JUMP.OBJ));
    const uint64_t limit = kMaxVarStackBytes + (unwinding ? kUnwindVarStackBytes : 0);
    if (VARBYTESBELOW + VARBYTES + (N - had) > limit) {
      // The blocks above the current one hold no frame (the deep calls
      // that made them have returned): their memory goes first.
      for (std::size_t i = VARSTACKINDEX + 1; i < VARSTACKSTACK.size(); ++i) {
        TVmBytes& b = VARSTACKSTACK[i].STACK;
        if (&b == &Block || b.size() == 0) continue;
        VARBYTES -= b.size();
        b = TVmBytes{};
      }
      if (VARBYTESBELOW + VARBYTES + (N - had) > limit) throw EStackOverflow("Stack overflow");
    }
  }
  Block.SetLength(N);
  VARBYTES = VARBYTES - had + N;
}

void TMachine::SetVarLen(uint64_t N) {
  SizeVarBlock(VarBlock(), VmFrameBytes(N));
  SyncBlock();
}

// The frame does not fit the current block: it opens the next one.
void TMachine::ExpandVarStackBlock(uint32_t Size) {
  uint32_t next = VARSTACKINDEX + 1;
  if (VARSTACKSTACK.size() <= next) VARSTACKSTACK.resize(next + kVarStackStackGrowth);
  TVmBytes& block = VARSTACKSTACK[next].STACK;
  if (Size > VARSTACKSIZE)
    SizeVarBlock(block, Size);
  else if (block.size() < Size)
    // A missing block, or one that an ocInitVarLen left too short for the
    // frame: a fresh least-size block.
    SizeVarBlock(block, VARSTACKSIZE);
  VARSTACKSTACK[VARSTACKINDEX].POS = VARSTACKLEN;
  VARSTACKINDEX = next;
  VARSTACKPOS = 0;
  VARSTACKLEN = Size;
  SyncBlock();
}

// The grown frame does not fit the current block: the block grows when the
// frame starts it, else the frame moves to the next block.
void TMachine::GrowVarStackBlock(uint32_t Size) {
  if (VARSTACKPOS == 0) {
    SizeVarBlock(VarBlock(), static_cast<uint32_t>(VARSTACKLEN + Size));
    VARSTACKLEN += Size;
    SyncBlock();
    return;
  }
  uint32_t oldLen = VARSTACKLEN - VARSTACKPOS;
  uint32_t left = VARSTACKINDEX;
  ExpandVarStack(oldLen + Size);
  TVarStackEntry& old = VARSTACKSTACK[left];
  old.POS -= oldLen;
  std::memcpy(VarBlock().data(), old.STACK.data() + old.POS, oldLen);
}

// ---------------------------------------------------------------------------
// Try blocks, safe jumps and the exception path.

// An ocIncTry that may open a frame (or finds the try stack full).
void TMachine::IncTryOpening(const uint8_t* Instr, uint32_t Sp) {
  if (TRYSTACK.size() <= TRYSTACKPOS) TRYSTACK.resize(TRYSTACKPOS + kTryStackGrowth);
  TRYROOM = static_cast<uint32_t>(TRYSTACK.size());
  bool frame = false;
  if (Instr == FRAMEENTRY) {
    FRAMEENTRY = nullptr;
    // A routine always opens with its frame's try block.  The program opens
    // with one only when it has storage, and then opens that storage next;
    // otherwise its first try block is a statement of the script.
    frame = CALLSTACKPOS > 0 || Instr != CODEBASE;
    if (!frame) {
      const std::size_t next = static_cast<std::size_t>(Instr - CODEBASE) + OCSIZE + TOC_IncTry.size;
      if (next + 4 <= CODELEN) {
        const uint32_t op = VmLoad<uint32_t>(CODEBASE + next);
        frame = op == ocExpandVar || op == ocExpandVarAndInit;
      }
    }
  }
  if (frame && CALLSTACKPOS == 0) ROOTFRAME = true;
  PushTry(Instr, frame, Sp);
}

const uint8_t* TMachine::StatementEnd(const uint8_t* Instr) const {
  if (const auto it = STATEMENTENDS.find(Instr); it != STATEMENTENDS.end()) return it->second;
  // Its own ocEndTry, past the try statements nested in it (each opens with
  // an ocIncTry and ends with one ocEndTry).
  const uint8_t* end = nullptr;
  uint32_t depth = 0;
  WalkCode(static_cast<std::size_t>(Instr - CODEBASE) + OCSIZE + TOC_IncTry.size, [&](std::size_t At, uint32_t Op) {
    if (Op == ocIncTry) {
      ++depth;
    } else if (Op == ocEndTry || Op == ocDecCall_EndTry) {
      if (depth == 0) {
        if (Op == ocEndTry) end = CODEBASE + At;
        return false;
      }
      --depth;
    }
    return true;
  });
  STATEMENTENDS.emplace(Instr, end);
  return end;
}

void TMachine::SaveJumpForTry(const uint8_t* Instr) {
  DropLeftJumps();
  const uint8_t* end = StatementEnd(Instr);
  if (end == nullptr) return;  // no end of its own: the statement runs as the machine always ran it
  SAVEDJUMPS.push_back({end, CALLSTACKPOS, TRYSTACKPOS, std::move(INJUMP), Instr, false});
  INJUMP = TINJUMP{};
}

void TMachine::SaveForFinally(uintptr_t Fin, const uint8_t* Instr) {
  DropLeftJumps();
  if (INJUMP.Idle()) return;
  const uint8_t* end = StatementEnd(Instr);
  if (end == nullptr) return;  // no end of its own: the part runs as the machine always ran it
  SAVEDJUMPS.push_back(
      {end, CALLSTACKPOS, TRYSTACKPOS, std::move(INJUMP), reinterpret_cast<const uint8_t*>(Fin), true});
  INJUMP = TINJUMP{};
}

int TMachine::RestoreJumpAtEnd(const uint8_t* Instr) {
  DropLeftJumps();
  if (SAVEDJUMPS.empty()) return 0;
  TSavedJump& s = SAVEDJUMPS.back();
  if (s.END != Instr || s.CALLP != CALLSTACKPOS || s.TRYP != TRYSTACKPOS) return 0;
  if (!INJUMP.Idle()) {
    // The statement ends with something of its own pending: that goes on,
    // and what was put aside is dropped, as when it had been replaced.
    DropSavedJump();
    return 0;
  }
  const int how = s.OWN ? 2 : 1;
  INJUMP = std::move(s.JUMP);
  SAVEDJUMPS.pop_back();
  // The exception in flight again is the one a handler reads.
  if (INJUMP.OBJ) {
    try {
      std::rethrow_exception(INJUMP.OBJ);
    } catch (const Exception& e) {
      RecordFacts(&e, INJUMP.POS != nullptr ? INJUMP.POS : Instr);
    } catch (...) {
      RecordFacts(nullptr, INJUMP.POS != nullptr ? INJUMP.POS : Instr);
    }
  }
  return how;
}

void TMachine::ReadGotoFacts() {
  GOTOFACTSREAD = true;
  INSTRUCTIONSTARTS.assign(CODELEN + 1, false);
  // A routine's code is skipped by the ocJmpR before it: the jump passes
  // from the routine's first instruction (its frame's ocIncTry) to just past
  // its return (ocDecCall_EndTry).  A try statement's body runs from past
  // its ocIncTry to its handler.
  const std::size_t jmpLen = InstructionLength(ocJmpR);
  const std::size_t retLen = InstructionLength(ocDecCall_EndTry);
  WalkCode(0, [&](std::size_t At, uint32_t Op) {
    INSTRUCTIONSTARTS[At] = true;
    if (Op == ocIncTry) {
      const TTryRecord t{.INSTR = CODEBASE + At};
      const auto base = reinterpret_cast<uintptr_t>(CODEBASE);
      const auto handler = static_cast<std::size_t>(t.JMP() - base);
      TRYBODIES.emplace_back(At, handler);
      // A statement's parts (a routine's frame has none: it ends with its
      // return, not an ocEndTry of its own).
      if (const uint8_t* end = StatementEnd(CODEBASE + At)) {
        const auto last = static_cast<std::size_t>(end - CODEBASE);
        const uintptr_t fin = t.JMPFINALLY();
        if (fin != 0 && fin != t.JMP()) {
          const auto finally = static_cast<std::size_t>(fin - base);
          TRYPARTS.emplace_back(handler, finally - 1);
          TRYPARTS.emplace_back(finally, last);
        } else {
          TRYPARTS.emplace_back(handler, last);
        }
      }
    } else if (Op == ocJmpR) {
      const int64_t dist = VmLoad<TCodeOffset>(CODEBASE + At + OCSIZE);
      const std::size_t start = At + jmpLen;
      if (dist > 0 && At + static_cast<std::size_t>(dist) <= CODELEN) {
        const std::size_t end = At + static_cast<std::size_t>(dist);
        if (start + 4 <= CODELEN && VmLoad<uint32_t>(CODEBASE + start) == ocIncTry && end >= start + retLen &&
            VmLoad<uint32_t>(CODEBASE + end - retLen) == ocDecCall_EndTry)
          ROUTINERANGES.emplace_back(start, end);
      }
    }
    return true;
  });
}

bool TMachine::GotoInvalid(const uint8_t* Instr, TCodePos Target) {
  // Known jumps (a goto loop's) are answered without walking the ranges.
  const std::pair<std::size_t, TCodePos> key{static_cast<std::size_t>(Instr - CODEBASE), Target};
  if (const auto it = GOTOSCHECKED.find(key); it != GOTOSCHECKED.end()) return it->second;
  if (!GOTOFACTSREAD) ReadGotoFacts();
  const bool invalid = !INSTRUCTIONSTARTS[static_cast<std::size_t>(Target)] || GotoCrossesRoutine(Instr, Target) ||
                       GotoEntersTry(Instr, Target);
  GOTOSCHECKED.emplace(key, invalid);
  return invalid;
}

bool TMachine::GotoCrossesRoutine(const uint8_t* Instr, TCodePos Target) const {
  // The innermost routine holding each position (nil: the program's own
  // code): the Goto and its target must lie in the same one.
  auto innermost = [this](std::size_t At) {
    const std::pair<std::size_t, std::size_t>* inner = nullptr;
    for (const auto& r : ROUTINERANGES)
      if (At >= r.first && At < r.second && (inner == nullptr || r.first >= inner->first)) inner = &r;
    return inner;
  };
  // A routine's first instruction opens its frame: a jump there, from the
  // routine itself too, would open a frame without a call.
  const auto* target = innermost(static_cast<std::size_t>(Target));
  if (target != nullptr && target->first == static_cast<std::size_t>(Target)) return true;
  return innermost(static_cast<std::size_t>(Instr - CODEBASE)) != target;
}

bool TMachine::GotoEntersTry(const uint8_t* Instr, TCodePos Target) const {
  const auto from = static_cast<std::size_t>(Instr - CODEBASE);
  const auto to = static_cast<std::size_t>(Target);
  for (const auto& [start, handler] : TRYBODIES)
    if (start < to && to < handler && !(start < from && from < handler)) return true;
  // Nor an except or a finally part from outside it: the part would run
  // without what it runs for, and its statement's end would close it twice.
  for (const auto& [first, last] : TRYPARTS)
    if (first <= to && to <= last && !(first <= from && from <= last)) return true;
  return false;
}

void TMachine::HandleSafeJump(const uint8_t* At) {
  uintptr_t target = INJUMP.JUMPSAFE;
  bool isEnd = target == EndTarget();
  while (TRYSTACKPOS > 0) {
    const TTryRecord& t = TRYSTACK[TRYSTACKPOS - 1];
    if (t.GUARD) {
      // An except part is left by a jump out of it (through the finally
      // part, unless the except part had ended already); a jump to its end,
      // the finally part's start, is its normal end.  Once the except part
      // has ended, its record waits for the statement's end: a jump that
      // stays inside the finally part (a loop's Break) leaves it there, for
      // what the finally part keeps aside counts it.
      if (!isEnd && t.JMP() <= target && target <= t.JMPFINALLY()) break;
      const bool inExcept = t.InExceptPart(At);
      if (!isEnd && !inExcept && t.JMPFINALLY() < target && target <= reinterpret_cast<uintptr_t>(t.END)) break;
      --TRYSTACKPOS;
      if (inExcept && !CHAINING) {
        CODE = reinterpret_cast<const uint8_t*>(t.JMPFINALLY());
        SaveForFinally(t.JMPFINALLY(), t.INSTR);
        return;
      }
      continue;
    }
    // A block is left by a jump past its handler, or back to its start or
    // before it (a Goto: the block opens anew from there).
    if (!isEnd && !(t.JMP() < target || target <= reinterpret_cast<uintptr_t>(t.INSTR))) break;
    --TRYSTACKPOS;
    if (const uintptr_t fin = t.JMPFINALLY(); fin != 0 && (!CHAINING || t.FRAME)) {
      // The jump stays pending: the finally part's ocEndTry continues it.
      CODE = reinterpret_cast<const uint8_t*>(fin);
      if (t.FRAME)
        DropLeftJumps();
      else
        SaveForFinally(fin, t.INSTR);
      return;
    }
  }
  if (isEnd) {
    CODE = kVmEndMarker;
  } else {
    CODE = reinterpret_cast<const uint8_t*>(target);
    INJUMP.JUMPSAFE = 0;
  }
  DropLeftJumps();
  // Landed outside a finally part (or statement) that kept something
  // aside: that is dropped, the jump replaced it.
  while (!isEnd && !SAVEDJUMPS.empty()) {
    const TSavedJump& s = SAVEDJUMPS.back();
    if (s.CALLP != CALLSTACKPOS || s.TRYP != TRYSTACKPOS) break;
    if (reinterpret_cast<uintptr_t>(s.FROM) <= target && target <= reinterpret_cast<uintptr_t>(s.END)) break;
    DropSavedJump();
  }
}

bool TMachine::TakeHandler(const uint8_t* At) {
  while (TRYSTACKPOS > 0) {
    TTryRecord& t = TRYSTACK[TRYSTACKPOS - 1];
    --TRYSTACKPOS;
    DropLeftJumps();
    uintptr_t to;
    bool finallyPart = false;
    if (t.GUARD) {
      // Raised in the except part: its finally part runs, the exception
      // still pending.  Raised later (in the finally part, after it ended
      // normally): the record is stale.
      if (!t.InExceptPart(At)) continue;
      to = t.JMPFINALLY();
      finallyPart = true;
    } else {
      to = t.JMP();
      finallyPart = !t.FRAME && t.JMPFINALLY() == to;
      if (!t.FRAME && t.ExceptAndFinally()) {
        // The except part runs under the same record, now guarding it.
        if (const uint8_t* end = StatementEnd(t.INSTR)) {
          t.GUARD = true;
          t.END = end;
          ++TRYSTACKPOS;
        }
      }
    }
    CODE = reinterpret_cast<const uint8_t*>(to);
    STACKPOS = t.STACKP;
    if (OWNEDN != 0) ReleaseOwned(STACKPOS);
    if (!PINS.empty()) ReleasePins(CALLSTACKPOS);
    if (finallyPart) SaveForFinally(to, t.INSTR);
    return true;
  }
  return false;
}

void TMachine::HandleException(const uint8_t* Self, const uint8_t* At) {
  if (TakeHandler(At)) return;
  CODE = Self;
  std::rethrow_exception(INJUMP.OBJ);
}

void TMachine::RecordFacts(const Exception* Ex, const uint8_t* At) {
  TRunContext& c = COMPILER;
  if (Ex != nullptr) {
    c.EXCEPTIONMESSAGE = Ex->Message();
    c.EXCEPTIONCLASSNAME = Ex->ClassName();
    c.EXCEPTIONTOSTRING = Ex->Text();
    c.EXCEPTIONTYPE = ExceptionKindOf(c.EXCEPTIONCLASSNAME);
  } else {
    c.EXCEPTIONMESSAGE.clear();
    c.EXCEPTIONCLASSNAME.clear();
    c.EXCEPTIONTOSTRING.clear();
    c.EXCEPTIONTYPE = kEngineExceptionKind;
  }
  TDocPos pos = ReadInstructionPos(At);
  c.EXCEPTIONLINE = static_cast<int32_t>(pos.Line);
  c.EXCEPTIONCOLUMN = static_cast<int32_t>(pos.Col);
  c.EXCEPTIONFILENAME = pos.FileName.str();
}

const uint8_t* TMachine::UserInstruction(const uint8_t* At) const {
  if constexpr (!kInstructionPositions) {
    return At;
  } else {
    // A core routine's instruction, or one without a place (the engine's
    // generated routines, as the finalizer Dispose calls).
    auto inCoreRoutine = [](const uint8_t* I) {
      const std::string name = ReadInstructionPos(I).FileName.str();
      return name.empty() || name[0] == '!';
    };
    if (At == nullptr || At < CODEBASE || At >= CODEBASE + CODELEN || !inCoreRoutine(At)) return At;
    for (uint32_t i = CALLSTACKPOS; i > 0; --i) {
      const uint8_t* caller = CALLSTACK[i - 1].CALLER;
      if (caller != nullptr && !inCoreRoutine(caller)) return caller;
    }
    return At;
  }
}

bool TMachine::TakeException(const std::exception_ptr& E, const Exception* Ex) {
  if (CHAINING) [[unlikely]] {
    // A frame failed to release its variables: no script code runs after a
    // chain request, so the run ends here (what is left stays unreleased).
    INJUMP = TINJUMP{};
    TRYSTACKPOS = 0;
    SAVEDJUMPS.clear();
    CODE = kVmEndMarker;
    return true;
  }
  const uint8_t* at = kInstructionPositions ? UserInstruction(CODE) : CODE;
  if (NESTEDFAULT) {
    if (E == NESTEDFAULT) at = NESTEDFAULTAT;
    NESTEDFAULT = nullptr;
  }
  if (E != INJUMP.OBJ) {
    INJUMP.POS = kInstructionPositions ? at : nullptr;
    // An exception raised in a finally part that an Exit, Break or Continue
    // is running replaces that jump: once handled, the run goes on after
    // the handler.  Only a stop's end of the run stays pending.
    if (!EndStays(INJUMP.JUMPSAFE)) INJUMP.JUMPSAFE = 0;
  }
  INJUMP.OBJ = E;  // an older, different pending exception is destroyed
  RecordFacts(Ex, at);
  if (TakeHandler(CODE)) return true;
  if (Ex == nullptr || NESTEDCALL) std::rethrow_exception(E);
  TDocPos pos = INJUMP.POS != nullptr ? ReadInstructionPos(INJUMP.POS) : TDocPos{};
  std::string message = COMPILER.EXCEPTIONMESSAGE;
  ZaroExceptionFmt("Runtime error: \"%s\"", {message}, pos);
}

bool TMachine::AfterLoop(bool GoBack) {
  switch (COMPILER.DOCONTINUE.load(std::memory_order_relaxed)) {
    case bUnknown:
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
      return true;
    case bFalse: {
      TInitBool expected = bFalse;
      if (COMPILER.DOCONTINUE.compare_exchange_strong(expected, bTrue, std::memory_order_relaxed)) {
        // No call the run has begun to set up is made now.
        if (OWNEDN != 0) ReleaseOwned(0);
        // At an except part's start (a handler has just been found) the
        // part takes the exception first: the stop leaves from inside it.
        if (CODE >= CODEBASE && CODE + OCSIZE <= CODEBASE + CODELEN && VmLoad<uint32_t>(CODE) == ocCatchException) {
          INJUMP.OBJ = nullptr;
          CODE += OCSIZE;
        }
        INJUMP.JUMPSAFE = EndTarget();
        if (!SettleFrame() && !StopAtPartEnd()) HandleSafeJump(CODE);
        STOPPED = true;
      }
      return true;
    }
    case bChain:
      if (!CHAINING && BeginChainUnwind()) return true;
      break;
    case bTrue:
      break;
  }
  return GoBack;
}

bool TMachine::StopAtPartEnd() {
  if (SAVEDJUMPS.empty()) return false;
  TSavedJump& s = SAVEDJUMPS.back();
  const auto at = reinterpret_cast<uintptr_t>(CODE);
  if (!s.OWN || s.CALLP != CALLSTACKPOS || s.TRYP != TRYSTACKPOS || at < reinterpret_cast<uintptr_t>(s.FROM) ||
      at > reinterpret_cast<uintptr_t>(s.END))
    return false;
  s.JUMP = std::move(INJUMP);
  INJUMP = TINJUMP{};
  return true;
}

bool TMachine::BeginChainUnwind() {
  // A routine whose frame has no try block open (still opening, or
  // releasing its variables) has a frame to release too.
  bool open = CALLSTACKPOS > 0 || ROOTFRAME || NESTEDCALL;
  for (uint32_t i = 0; i < TRYSTACKPOS && !open; ++i) open = TRYSTACK[i].FRAME;
  if (!open) return false;
  CHAINING = true;
  if (OWNEDN != 0) ReleaseOwned(0);
  // Whatever was pending (an exception in flight, an exit under way) is
  // dropped: only the end of the run is left to reach.
  for (uint32_t i = 0; i < CALLSTACKPOS; ++i) CALLSTACK[i].JUMP = TINJUMP{};
  SAVEDJUMPS.clear();
  INJUMP = TINJUMP{};
  INJUMP.JUMPSAFE = EndTarget();
  COMPILER.DOCONTINUE.store(bTrue, std::memory_order_relaxed);
  if (!SettleFrame()) HandleSafeJump(CODE);
  return true;
}

// A stop is noticed between two instructions, and two stretches of a
// routine have its frame open without the frame's own try block: the call
// has made the frame but the routine's ocIncTry has not run yet, and the
// routine's end (ocDecTry has closed the block, or an exception has taken
// it, and the handler is releasing the variables).  Jumping from there to a
// caller's handler would run that handler on the callee's frame: it would
// release the caller's variables at the callee's offsets (bytes released
// already, or never set).  Between the ocIncTry and the growth by the
// locals, the routine's own handler would release locals whose bytes are
// left over from earlier frames.
bool TMachine::SettleFrame() {
  // The frame of the running routine: its first instruction and the try
  // blocks open below it.  At depth 0, a routine called from native code
  // opens as a called routine does; the program's frame only when it has
  // opened its try block.
  const uint8_t* entry = nullptr;
  uint32_t tryBase = 0;
  if (CALLSTACKPOS > 0) {
    const TCallRecord& call = CALLSTACK[CALLSTACKPOS - 1];
    entry = call.ENTRY;
    tryBase = call.TRYP;
  } else if (NESTEDCALL) {
    entry = ROOTENTRY;
  } else if (!ROOTFRAME) {
    return false;
  }
  if (entry != nullptr) {
    const uint8_t* body = nullptr;
    const uint32_t locals = FrameLocals(static_cast<TCodePos>(entry - CODEBASE), body);
    if (body == nullptr) return false;  // not a routine's opening: nothing to settle
    // The opening is done here as the routine's first instructions do it,
    // the locals zeroed, so that its handler finds the frame whole.
    const uint8_t* afterTry = entry + OCSIZE + TOC_IncTry.size;
    if (CODE == entry && TRYSTACKPOS == tryBase) {
      IncTry(CODE, STACKPOS);
      CODE = afterTry;
    }
    if (locals > 0 && CODE == afterTry) {
      GrowVarStack(locals);
      std::memset(VarBlock().data() + (VARSTACKLEN - locals), 0, locals);
      CODE = body;
    }
    if (CODE == body && CODELEN - static_cast<std::size_t>(body - CODEBASE) >= OCSIZE + 8 &&
        VmLoad<uint32_t>(body) == ocInitStackLen) {
      ReserveStack(STACKPOS, VmLoad<uint64_t>(body + OCSIZE));
      CODE = body + OCSIZE + 8;
    }
  }
  // The end: the routine's own return (or the program's end) continues the
  // jump.
  return TRYSTACKPOS <= tryBase && (CALLSTACKPOS > 0 || ROOTFRAME);
}

// ---------------------------------------------------------------------------
// Calls.

PParamArray TMachine::AlignedParams(const uint8_t* Params, uint32_t Size) {
  const std::size_t n = std::max<std::size_t>(1, (Size + sizeof(void*) - 1) / sizeof(void*));
  if (ALIGNEDPARAMS.size() < n) [[unlikely]]
    ALIGNEDPARAMS.resize(n);
  // Word by word: a block of a few arguments is copied in place, without a
  // call of the library's copy for a handful of bytes.
  auto* to = reinterpret_cast<uint8_t*>(ALIGNEDPARAMS.data());
  uint32_t at = 0;
  for (; Size - at >= 8; at += 8) std::memcpy(to + at, Params + at, 8);
  for (; at < Size; ++at) to[at] = Params[at];
  return ALIGNEDPARAMS.data();
}

// The growth of the frame by the routine's locals, when the routine at
// Target opens as routines do: its frame's try block, then ocGrowVar or
// ocGrowVarAndInit.  Out: the instruction after that prefix.
uint32_t TMachine::FrameLocals(TCodePos Target, const uint8_t*& Body) const {
  constexpr std::size_t kTry = OCSIZE + TOC_IncTry.size, kGrow = OCSIZE + 8;
  Body = nullptr;
  if (Target >= CODELEN || CODELEN - Target < kTry) return 0;
  const uint8_t* at = CODEBASE + Target;
  if (VmLoad<uint32_t>(at) != ocIncTry) return 0;
  Body = at + kTry;
  if (CODELEN - Target < kTry + kGrow) return 0;
  const uint32_t op = VmLoad<uint32_t>(Body);
  if (op != ocGrowVar && op != ocGrowVarAndInit) return 0;
  const uint64_t n = VmLoad<uint64_t>(Body + OCSIZE);
  Body += kGrow;
  // Locals no stack holds (a huge static array) still ask for more than
  // the limit, so that the call fails before its frame opens: taken as
  // none, the routine's handler would finalize locals that were never there.
  return static_cast<uint32_t>(std::min<uint64_t>(n, kMaxVarStackBytes + 1));
}

const TRoutineOpening* TMachine::LearnOpening(TCodePos Target) {
  constexpr std::size_t kTry = OCSIZE + TOC_IncTry.size, kOp8 = OCSIZE + 8;
  const std::size_t room = CODELEN - Target;
  const uint8_t* entry = CODEBASE + Target;
  // Only a routine at a slot of the code: the common call and return
  // dispatch at its body, and after the call, without a test.
  if (Target % 4 != 0 || room < kTry || VmLoad<uint32_t>(entry) != ocIncTry) return nullptr;
  // The routine that sets a dynamic array's length takes the full path,
  // where its common cases are made at once (see DoIncCall).
  if (Target == COMPILER.ARRAYSETLENGTH) return nullptr;
  TRoutineOpening open;
  open.ENTRY = entry;
  open.BODY = entry + kTry;
  if (room >= kTry + kOp8) {
    const uint32_t op = VmLoad<uint32_t>(open.BODY);
    if (op == ocGrowVar || op == ocGrowVarAndInit) {
      const uint64_t n = VmLoad<uint64_t>(open.BODY + OCSIZE);
      if (n > UINT32_MAX / 2) return nullptr;
      open.LOCALS = static_cast<uint32_t>(n);
      open.ZERO = op == ocGrowVarAndInit;
      open.BODY += kOp8;
    }
  }
  if (static_cast<std::size_t>(CODEBASE + CODELEN - open.BODY) >= kOp8 &&
      VmLoad<uint32_t>(open.BODY) == ocInitStackLen) {
    open.RESERVESIZE = static_cast<uint32_t>(VmLoad<uint64_t>(open.BODY + OCSIZE));
    open.SKIP = static_cast<uint8_t>(kOp8);
  }
  const uint8_t* first = open.BODY + open.SKIP;
  open.EMPTY = static_cast<std::size_t>(CODEBASE + CODELEN - first) >= 2 * OCSIZE &&
               VmLoad<uint32_t>(first) == ocDecTry && VmLoad<uint32_t>(first + OCSIZE) == ocDecCall_EndTry;
  TRoutineOpening& slot = OPENINGS[(Target >> 2) % kOpeningSlots];
  slot = open;
  return &slot;
}

bool TMachine::RoutineDoesNothing(TCodePos Target) {
  if (Target == 0 || Target >= CODELEN) return false;
  const TRoutineOpening* open = &OPENINGS[(Target >> 2) % kOpeningSlots];
  if (reinterpret_cast<uintptr_t>(open->ENTRY) != reinterpret_cast<uintptr_t>(CODEBASE) + Target)
    open = LearnOpening(Target);
  return open != nullptr && open->EMPTY;
}

void TMachine::DoIncCall(uint32_t RecSize, TCodePos Target, TParamSize ParamSize) {
  // The routine that sets a dynamic array's length (five 8-byte arguments,
  // as the compiler calls it), made by the run context when it can, an
  // element disposal whose body does nothing counting as none: the
  // call then leaves what the call and the routine's return one after the
  // other leave (the arguments taken, nothing pending, the caller's frame).
  // Raised from there, an allocation's error is the call's, as the
  // routine's own errors are, its arguments still pushed.
  if (Target == COMPILER.ARRAYSETLENGTH && ParamSize == 40 && INJUMP.Idle() && COMPILER.ARRAYSETLENGTHNOW != nullptr &&
      COMPILER.ARRAYSETLENGTHNOW(STACK.data() + STACKPOS - 40,
                                 RoutineDoesNothing(VmLoad<TCodePos>(STACK.data() + STACKPOS - 16)))) {
    const uint32_t sp = STACKPOS - 40;
    INJUMP.POS = nullptr;
    FRAMEENTRY = nullptr;
    if (OWNEDN != 0) DropOwned(sp);
    CODE += OCSIZE + RecSize;
    STACKPOS = sp;
    return;
  }
  // Everything that can fail for want of memory comes before the call
  // changes anything: the callee's frame is opened with room for its
  // locals as well, so that the growth its first instructions ask for
  // cannot fail once its try block is open (the handler would finalize
  // locals that were never there).
  if (CALLSTACK.size() <= CALLSTACKPOS) CALLSTACK.resize(CALLSTACKPOS + kCallStackGrowth);
  if (TRYSTACK.size() <= TRYSTACKPOS) TRYSTACK.resize(TRYSTACKPOS + kTryStackGrowth);
  TRYROOM = static_cast<uint32_t>(TRYSTACK.size());
  CALLROOM = std::min<uint32_t>(static_cast<uint32_t>(CALLSTACK.size()), kMaxCallDepth - BASEDEPTH);
  const uint8_t* body = nullptr;
  const uint32_t locals = FrameLocals(Target, body);
  const uint32_t limit = kMaxCallDepth - BASEDEPTH;
  bool overflow = CALLSTACKPOS >= limit;
  if (overflow && CALLSTACKPOS < limit + kUnwindCallRoom) [[unlikely]] {
    // The handlers that release what an exception left (a "Stack overflow"
    // among them) call routines too, the release of a dynamic array: with
    // the exception pending here or in a call on the way past the limit,
    // such a call goes up to kUnwindCallRoom further.
    bool unwinding = static_cast<bool>(INJUMP.OBJ);
    for (uint32_t i = limit > 0 ? limit - 1 : 0; !unwinding && i < CALLSTACKPOS; ++i)
      unwinding = static_cast<bool>(CALLSTACK[i].JUMP.OBJ);
    overflow = !unwinding;
  }
  // A routine that does not open as routines do is refused before the call.
  if (overflow && body == nullptr) [[unlikely]]
    throw EStackOverflow("Stack overflow");
  uint32_t size = static_cast<uint32_t>(ParamSize);
  uint32_t callerFrame = VARSTACKPOS;
  uint32_t sp = STACKPOS - size;
  ExpandVarStack(size + locals);
  VARSTACKLEN -= locals;
  std::memcpy(FrameAddr(), STACK.data() + sp, size);
  // The callee's handler releases the parameters from here on (SettleFrame
  // opens its try block if a stop comes before its first instruction).
  DropOwned(sp);
  TCallRecord& c = CALLSTACK[CALLSTACKPOS];
  c.CALLEDFROM = CODE + OCSIZE + RecSize;
  if constexpr (kInstructionPositions) c.CALLER = CODE;
  c.VARSTACKP = callerFrame;
  c.STACKP = sp;
  c.ENTRY = CODEBASE + Target;
  c.TRYP = TRYSTACKPOS;
  c.JUMP = std::move(INJUMP);
  INJUMP = TINJUMP{};
  STACKPOS = sp;
  CODE = CODEBASE + Target;
  FRAMEENTRY = CODE;
  ++CALLSTACKPOS;
  if (overflow) [[unlikely]] {
    // One call too deep: the callee's frame opens as its own first
    // instructions would open it (its try block, its locals), and the error
    // rises there, so that its handler releases the arguments it was handed
    // and every frame below releases its own on the way out.  The error
    // names the call.
    IncTry(CODE, STACKPOS);
    if (locals > 0) {
      GrowVarStack(locals);
      std::memset(FrameAddr() + (VARSTACKLEN - VARSTACKPOS - locals), 0, locals);
    }
    CODE = body;
    throw EStackOverflow("Stack overflow");
  }
}

void TMachine::ReleaseOwned(uint32_t Sp) {
  while (OWNEDN != 0 && OWNED[OWNEDN - 1].AT >= Sp) {
    const TOwnedValue v = OWNED[--OWNEDN];
    if (COMPILER.FINALIZEVALUE == nullptr || v.TYPE == nullptr) continue;
    // The release runs on the unwinding path: a failure there has nowhere
    // to go, and the rest are released all the same.
    try {
      COMPILER.FINALIZEVALUE(STACK.data() + v.AT, v.TYPE);
    } catch (...) {
    }
  }
}

void TMachine::MergeJumps(TINJUMP& AJump, TINJUMP& Merge) {
  // An exception that leaves the callee replaces a jump the caller's
  // finally part was running (as one raised there would).
  if (AJump.OBJ && AJump.OBJ != Merge.OBJ && !EndStays(Merge.JUMPSAFE)) Merge.JUMPSAFE = 0;
  if (Merge.OBJ) {
    if (AJump.OBJ && AJump.OBJ != Merge.OBJ) {
      Merge.OBJ = nullptr;  // the callee's newer exception wins
    } else {
      AJump.OBJ = std::move(Merge.OBJ);
      AJump.POS = Merge.POS;
    }
  }
  // None lowest, then every target inside the code, then the end of the run.
  auto rank = [end = EndTarget()](uintptr_t t) { return t == end ? UINTPTR_MAX : t; };
  if (rank(Merge.JUMPSAFE) > rank(AJump.JUMPSAFE)) AJump.JUMPSAFE = Merge.JUMPSAFE;
  Merge = TINJUMP{};
}

void TMachine::DoDecCall() {
  if (CALLSTACKPOS == 0) {
    CODE = kVmEndMarker;
    return;
  }
  PopVar();
  --CALLSTACKPOS;
  TCallRecord& c = CALLSTACK[CALLSTACKPOS];
  CODE = c.CALLEDFROM;
  VARSTACKPOS = c.VARSTACKP;
  STACKPOS = c.STACKP;
  MergeJumps(INJUMP, c.JUMP);
}

void TMachine::DecCallEndTry(const uint8_t* Self) {
  TINJUMP before = INJUMP;
  DoDecCall();
  // What the callee left pending continues at the call, which ends just
  // before the return address.
  const uint8_t* call = CODE == kVmEndMarker ? CODE : CODE - 1;
  if (INJUMP.OBJ && INJUMP.OBJ == before.OBJ)
    HandleException(Self, call);
  else if (INJUMP.JUMPSAFE != 0 && INJUMP.JUMPSAFE == before.JUMPSAFE)
    HandleSafeJump(call);
}

// ---------------------------------------------------------------------------
// Entry points.

namespace {

// Runs Loop (the jump-table or the switch form) with bad memory accesses of
// the script turned into EAccessViolation "Access violation" at the
// instruction under way, as if it had thrown it: a try block of the script
// takes it, or the run ends with the run-time error.  The frames between the
// loop and the access are skipped without destructors (see fault_guard.h).
// The guard is armed once per entry and again after each fault, never per
// instruction; the loop keeps CODE and STACKPOS up to date for this.
void RunGuarded(TMachine& M, void (TMachine::*Loop)()) {
  TVmFaultGuard guard;
  while (sigsetjmp(guard.Jump, 0) != 0) {
    guard.Recover();
    EAccessViolation e("Access violation");
    if (!M.AfterLoop(M.TakeException(std::make_exception_ptr(e), &e))) return;
  }
  guard.Arm();
  (M.*Loop)();
}

}  // namespace

namespace {

// A run starts with none of the error codes the run before it on this
// thread left (the script that chained to this one, the session before):
// while an I/O code is pending, every file routine does nothing.
void ClearErrorCodes() {
  IoSetResult(kIoOk);
  SetLastOsError(0);
  BFError = 0;
}

}  // namespace

void RunCode(TRunContext& COMPILER, const void* CODE, std::size_t CODELEN,
             std::span<const uint8_t> INITIALVARSTACK, TCodePos INITIALJUMP) {
  ClearErrorCodes();
  RunResources::Scope resources(COMPILER.RUNRESOURCES);
  TMachine m(COMPILER, CODE, CODELEN, INITIALVARSTACK, INITIALJUMP);
  RunGuarded(m, &TMachine::RunGoto);
}

void RunCodeSwitchDispatch(TRunContext& COMPILER, const void* CODE, std::size_t CODELEN,
                           std::span<const uint8_t> INITIALVARSTACK, TCodePos INITIALJUMP) {
  ClearErrorCodes();
  RunResources::Scope resources(COMPILER.RUNRESOURCES);
  TMachine m(COMPILER, CODE, CODELEN, INITIALVARSTACK, INITIALJUMP);
  RunGuarded(m, &TMachine::RunSwitch);
}

namespace {

// What a run started from native code must find left of the thread's stack:
// the machine, its loop and the native routines it calls in turn.
constexpr std::size_t kNestedRunStackRoom = 512 * 1024;

// Bytes of the calling thread's stack below the caller's frame (the stack
// grows down); SIZE_MAX when the thread's stack cannot be told.
std::size_t StackRoomLeft() {
  thread_local const uintptr_t low = [] {
    uintptr_t l = 0;
    pthread_attr_t attr;
    if (pthread_getattr_np(pthread_self(), &attr) == 0) {
      void* addr = nullptr;
      std::size_t size = 0;
      if (pthread_attr_getstack(&attr, &addr, &size) == 0) l = reinterpret_cast<uintptr_t>(addr);
      pthread_attr_destroy(&attr);
    }
    return l;
  }();
  const auto here = reinterpret_cast<uintptr_t>(__builtin_frame_address(0));
  if (low == 0) return SIZE_MAX;
  return here > low ? here - low : 0;
}

}  // namespace

void TMachine::ReleasePins(uint32_t Depth) noexcept {
  while (!PINS.empty() && PINS.back().DEPTH >= Depth) {
    StrBlockUnpin(PINS.back().BLOCK);
    PINS.pop_back();
  }
}

void PinForCall(void* Block) {
  if (Block == nullptr || StrBlockIsLiteral(Block)) return;
  if (TMachine* m = TMachine::Current()) m->PINS.push_back({m->CALLSTACKPOS, Block});
  StrBlockPin(Block);
}

void UnpinForCall(void* Block) noexcept {
  if (Block == nullptr || StrBlockIsLiteral(Block)) return;
  if (TMachine* m = TMachine::Current()) {
    // The latest pin of the block: pins of one frame nest.
    for (std::size_t i = m->PINS.size(); i-- > 0;) {
      if (m->PINS[i].BLOCK != Block) continue;
      m->PINS.erase(m->PINS.begin() + static_cast<std::ptrdiff_t>(i));
      StrBlockUnpin(Block);
      return;
    }
    return;  // taken off already, by a handler the pin's call was left for
  }
  StrBlockUnpin(Block);
}

namespace {
thread_local int tRoutineCallsSkipped = 0;
}  // namespace

TRoutineCallsSkipped::TRoutineCallsSkipped() { ++tRoutineCallsSkipped; }
TRoutineCallsSkipped::~TRoutineCallsSkipped() { --tRoutineCallsSkipped; }

void CallRoutineValue(uint64_t Routine, std::span<const TRoutineArg> Args, void* Result) {
  if (tRoutineCallsSkipped != 0) return;
  TMachine* m = TMachine::Current();
  if (m == nullptr) throw ENotImplemented("A routine value is called outside a run");
  // A routine that reaches itself again through native code is bounded as
  // a script's own recursion is: its calls count towards the call depth
  // limit, and the nested runs are bounded by their number and by the
  // thread's stack.
  const uint64_t depth = uint64_t{m->BASEDEPTH} + m->CALLSTACKPOS + 1;
  if (depth >= kMaxCallDepth || m->NESTING + 1 >= kMaxNestedRuns || StackRoomLeft() < kNestedRunStackRoom)
    throw EStackOverflow("Stack overflow");
  const bool script = Routine < m->CODELEN && m->CODELEN - Routine >= 4 &&
                      VmLoad<uint32_t>(m->CODEBASE + Routine) == ocIncTry;
  if (!script) {
    if (Routine == 0) throw EAccessViolation("Access violation");
    std::vector<void*> block;
    block.reserve(Args.size() + 1);
    for (const TRoutineArg& a : Args) block.push_back(const_cast<void*>(a.Address));
    if (block.empty()) block.push_back(nullptr);
    if (Result != nullptr)
      reinterpret_cast<TZaroImportedFunc>(Routine)(block.data(), Result);
    else
      reinterpret_cast<TZaroImportedProc>(Routine)(block.data());
    return;
  }
  // The frame a script call builds: each value argument's bytes, each
  // by-reference argument's address, then the result's address.
  std::vector<uint8_t> frame;
  auto append = [&frame](const void* P, std::size_t N) {
    const auto* b = static_cast<const uint8_t*>(P);
    frame.insert(frame.end(), b, b + N);
  };
  for (const TRoutineArg& a : Args) {
    if (a.ByRef)
      append(&a.Address, sizeof(void*));
    else
      append(a.Address, a.Size);
  }
  if (Result != nullptr) append(&Result, sizeof(void*));
  RunResources::Scope resources(m->COMPILER.RUNRESOURCES);
  TMachine nested(m->COMPILER, m->CODEBASE, m->CODELEN, frame, static_cast<TCodePos>(Routine));
  nested.NESTEDCALL = true;
  nested.BASEDEPTH = static_cast<uint32_t>(depth);
  // The variable-stack limit is the thread's, as the call depth is: the
  // blocks of the runs below up to their current one stay while this runs.
  nested.VARBYTESBELOW = m->VARBYTESBELOW;
  for (uint32_t i = 0; i <= m->VARSTACKINDEX && i < m->VARSTACKSTACK.size(); ++i)
    nested.VARBYTESBELOW += m->VARSTACKSTACK[i].STACK.size();
  nested.NESTING = m->NESTING + 1;
  try {
    RunGuarded(nested, &TMachine::RunGoto);
  } catch (...) {
    m->NESTEDFAULT = std::current_exception();
    m->NESTEDFAULTAT = kInstructionPositions ? nested.INJUMP.POS : nested.CODE;
    throw;
  }
}

bool OpenPointerText(const void* Target) {
  TMachine* m = TMachine::Current();
  return m == nullptr || m->POINTERTEXTS.insert(Target).second;
}

void ClosePointerText(const void* Target) {
  if (TMachine* m = TMachine::Current()) m->POINTERTEXTS.erase(Target);
}

bool SnapshotRunningMachine(TMachineSnapshot& Out) {
  TMachine* m = TMachine::Current();
  if (m == nullptr) return false;
  auto rel = [m](uintptr_t a) -> int64_t {
    if (a == 0) return -1;
    if (a == reinterpret_cast<uintptr_t>(kVmEndMarker)) return -2;
    if (a == m->EndTarget()) return -2;
    return static_cast<int64_t>(a - reinterpret_cast<uintptr_t>(m->CODEBASE));
  };
  Out = TMachineSnapshot{};
  Out.Code = rel(reinterpret_cast<uintptr_t>(m->CODE));
  Out.CodeBase = m->CODEBASE;
  Out.Stack = m->STACK.data();
  Out.StackLen = static_cast<uint32_t>(m->STACK.size());
  Out.StackPos = m->STACKPOS;
  Out.VarStackIndex = m->VARSTACKINDEX;
  Out.VarStackPos = m->VARSTACKPOS;
  Out.VarStackLen = m->VARSTACKLEN;
  Out.Frame = m->FrameAddr();
  for (const TVarStackEntry& e : m->VARSTACKSTACK) {
    Out.BlockLens.push_back(static_cast<uint32_t>(e.STACK.size()));
    Out.BlockPos.push_back(e.POS);
    Out.BlockData.push_back(e.STACK.data());
  }
  Out.TryStackPos = m->TRYSTACKPOS;
  Out.TryStackLen = static_cast<uint32_t>(m->TRYSTACK.size());
  for (uint32_t i = 0; i < m->TRYSTACKPOS; ++i) {
    Out.TryHandlers.push_back(rel(m->TRYSTACK[i].JMP()));
    Out.TryFinally.push_back(rel(m->TRYSTACK[i].JMPFINALLY()));
  }
  Out.CallStackPos = m->CALLSTACKPOS;
  Out.CallStackLen = static_cast<uint32_t>(m->CALLSTACK.size());
  const TINJUMP* pending = &m->INJUMP;
  if (pending->Idle() && !m->SAVEDJUMPS.empty() && m->SAVEDJUMPS.back().OWN &&
      m->SAVEDJUMPS.back().CALLP == m->CALLSTACKPOS)
    pending = &m->SAVEDJUMPS.back().JUMP;
  Out.PendingException = pending->OBJ;
  Out.PendingSafeJump = rel(pending->JUMPSAFE);
  return true;
}

}  // namespace vantrel
