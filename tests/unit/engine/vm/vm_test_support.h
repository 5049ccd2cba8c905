// Helpers for the virtual-machine tests: a program written with the real
// emitter, recording native routines and evaluation procedures, exceptions
// that count their live objects, and small value procedures.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <deque>
#include <functional>
#include <string>
#include <vector>

#include "engine/base/engine_layout.h"
#include "engine/base/exceptions.h"
#include "engine/vm/code_emitter.h"
#include "engine/vm/interpreter.h"

namespace vmtest {

using namespace vantrel;

// An exception that counts its live objects (copies included).
class ECounted : public Exception {
 public:
  static inline int live = 0;
  explicit ECounted(std::string msg) : Exception(std::move(msg)) { ++live; }
  ECounted(const ECounted& o) : Exception(o) { ++live; }
  ~ECounted() override { --live; }
  const char* ClassName() const override { return "ECounted"; }
};

// An exception whose class name is chosen at run time.
class ENamed : public Exception {
 public:
  ENamed(std::string cls, std::string msg) : Exception(std::move(msg)), cls_(std::move(cls)) {}
  const char* ClassName() const override { return cls_.c_str(); }

 private:
  std::string cls_;
};

// Something thrown outside the Exception base.
struct NotAnException {
  int value;
};

inline uint64_t Bits(const void* p) { return static_cast<uint64_t>(reinterpret_cast<uintptr_t>(p)); }
template <typename T>
T Load(const void* p) {
  T v;
  std::memcpy(&v, p, sizeof v);
  return v;
}
template <typename T>
void Store(void* p, T v) {
  std::memcpy(p, &v, sizeof v);
}

// ---------------------------------------------------------------------------
// Shared recording state; reset by the fixture.

// What a native saw.  The snapshot's addresses are valid only during the
// run; the first 64 bytes of the frame and the 64 bytes below the operand
// stack's top are copied.
struct NativeCall {
  std::string what;
  const void* params = nullptr;
  void* result = nullptr;
  TMachineSnapshot machine;
  std::vector<uint8_t> frame;
  std::vector<uint8_t> below;      // below[i] is the byte at top - 64 + i
  std::vector<uint8_t> stackHead;  // the first 64 bytes of the operand stack
  std::vector<uint8_t> blockHead;  // the first 64 bytes of the current block
  bool pending = false;            // an exception was pending (the snapshot's
  std::string pendingMessage;      // reference to it is dropped)
};

struct Recording {
  std::vector<NativeCall> calls;
  std::vector<std::string> log;
  int counter = 0;
  int chainAt = -1;
  std::function<void()> action;  // run by NAct
  void Clear() { *this = Recording{}; }
};
inline Recording rec;

inline NativeCall Capture(const char* what, PParamArray p, void* res) {
  NativeCall c;
  c.what = what;
  c.params = p;
  c.result = res;
  SnapshotRunningMachine(c.machine);
  const TMachineSnapshot& m = c.machine;
  uint32_t block = m.BlockLens[m.VarStackIndex];
  uint32_t n = block > m.VarStackPos ? std::min<uint32_t>(64, block - m.VarStackPos) : 0;
  c.frame.assign(m.Frame, m.Frame + n);
  if (m.StackPos >= 64) c.below.assign(m.Stack + m.StackPos - 64, m.Stack + m.StackPos);
  c.stackHead.assign(m.Stack, m.Stack + std::min<uint32_t>(64, m.StackLen));
  const uint8_t* b = m.BlockData[m.VarStackIndex];
  c.blockHead.assign(b, b + std::min<uint32_t>(64, block));
  if (c.machine.PendingException) {
    c.pending = true;
    try {
      std::rethrow_exception(c.machine.PendingException);
    } catch (const Exception& ex) {
      c.pendingMessage = ex.Message();
    } catch (...) {
    }
    c.machine.PendingException = nullptr;
  }
  return c;
}

// Natives.  Each takes its arguments as addresses in the parameter block.
inline void NRecord(PParamArray p) { rec.calls.push_back(Capture("proc", p, nullptr)); }
inline void NRecordFunc(PParamArray p, void* res) {
  rec.calls.push_back(Capture("func", p, res));
  Store<uint64_t>(res, 0x1122334455667788ull);
}
// Appends the text whose address is argument 0 to the log.
// (The block need not be 8-byte aligned: after a 1-byte pop it is not.)
inline void NLog(PParamArray p) { rec.log.emplace_back(Load<const char*>(p)); }
// Counts; at chainAt it records the machine and runs the action.
inline void NCount(PParamArray) {
  ++rec.counter;
  if (rec.counter == rec.chainAt) {
    rec.calls.push_back(Capture("count", nullptr, nullptr));
    if (rec.action) rec.action();
  }
}
inline void NAct(PParamArray) {
  if (rec.action) rec.action();
}
inline void NThrowCounted(PParamArray) { throw ECounted("counted"); }
inline void NEmpty(PParamArray) {}

// Evaluation procedures.
inline void PCopy4(void* d, const void* l, const void*) { std::memmove(d, l, 4); }
inline void PCopy8(void* d, const void* l, const void*) { std::memmove(d, l, 8); }
inline void PAddI32(void* d, const void* l, const void* r) {
  Store<int32_t>(d, static_cast<int32_t>(static_cast<uint32_t>(Load<int32_t>(l)) +
                                         static_cast<uint32_t>(Load<int32_t>(r))));
}
inline void PLtI32(void* d, const void* l, const void* r) {
  Store<int32_t>(d, Load<int32_t>(l) < Load<int32_t>(r) ? -1 : 0);
}
// What a recording evaluation procedure saw; the stack top and frame are
// as the machine last published them (at the last native call).
struct EvalCall {
  void* d;
  const void* l;
  const void* r;
};
inline std::vector<EvalCall> evalCalls;
inline void PRecord(void* d, const void* l, const void* r) {
  evalCalls.push_back({d, l, r});
  Store<uint32_t>(d, 0xC0FFEEu);
}
inline void PThrow(void*, const void*, const void*) { throw ECounted("eval failed"); }

// ---------------------------------------------------------------------------
// A program under construction.

class Program {
 public:
  TZaroCodeEmitterBase e;
  TRunContext ctx;
  std::deque<uint64_t> consts;  // stable cells for constants

  int32_t Here() const { return e.CodeLen(); }
  uint8_t* CodeAt(int32_t pos) { return static_cast<uint8_t*>(e.Code()) + pos; }

  uint64_t* Cell(uint64_t v) {
    consts.push_back(v);
    return &consts.back();
  }
  // Pushes an 8- or 4-byte constant (an evaluation with a Stk destination).
  int32_t Push64(uint64_t v) { return e._Eval__StkD_PtrL_PtrR(PCopy8, Cell(v), nullptr, 8); }
  int32_t Push32(uint32_t v) { return e._Eval__StkD_PtrL_PtrR(PCopy4, Cell(v), nullptr, 4); }
  int32_t PushPtr(const void* p) { return Push64(Bits(p)); }
  // Calls a native procedure held in a fresh cell (Ptr form), with psize
  // bytes of parameters.
  int32_t CallNative(TZaroImportedProc proc, uint64_t psize = 0) {
    return e._InvokeImported_Ptr(Cell(Bits(reinterpret_cast<void*>(proc))), psize);
  }
  // Logs text (which must outlive the run); returns the start of the code.
  int32_t Log(const char* text) {
    int32_t start = PushPtr(text);
    CallNative(NLog, 8);
    return start;
  }

  // Runs the program; an ocNone is appended first, so that code that runs
  // off its last instruction ends there.
  void Run(std::vector<uint8_t> frame = {}, TCodePos start = 0, bool switchDispatch = false) {
    e._Op(ocNone, nullptr);
    if (switchDispatch)
      RunCodeSwitchDispatch(ctx, e.Code(), static_cast<std::size_t>(e.CodeLen()), frame, start);
    else
      RunCode(ctx, e.Code(), static_cast<std::size_t>(e.CodeLen()), frame, start);
  }
  // Runs and returns the message of the zrException it must raise.
  std::string RunError(std::vector<uint8_t> frame = {}, bool switchDispatch = false) {
    try {
      Run(std::move(frame), 0, switchDispatch);
    } catch (const zrException& ex) {
      return ex.Message();
    }
    ADD_FAILURE() << "the run raised nothing";
    return {};
  }

  // Patches the 8-byte operand of the one-value instruction at pos.
  void PatchValue(int32_t pos, uint64_t v) { Store<uint64_t>(CodeAt(pos + static_cast<int32_t>(InstructionHeaderSize())), v); }
  // Patches the JMP of an ocIncTry at pos so that the handler is at handler.
  void PatchTry(int32_t pos, int32_t handler, uint32_t jmpFinally) {
    int32_t o = pos;
    e._IncTry(handler - pos, jmpFinally, o, nullptr);
  }
  // Emits Body (a callable that emits instructions) inside a try block
  // whose handler records the machine (NRecord) and takes the exception.
  template <class Body>
  void CatchRecorded(Body body) {
    int32_t t = e._IncTry(0, TRY_NOFINALLY);
    body();
    e._DecTry();
    int32_t h = CallNative(NRecord);
    e._CatchException();
    e._EndTry();
    PatchTry(t, h, TRY_NOFINALLY);
  }
};

class VmTest : public ::testing::Test {
 protected:
  void SetUp() override {
    rec.Clear();
    evalCalls.clear();
    ECounted::live = 0;
  }
  void TearDown() override { EXPECT_EQ(ECounted::live, 0) << "exception objects left alive"; }
};

}  // namespace vmtest
