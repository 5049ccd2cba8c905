#include "eval_test_util.h"

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <unistd.h>

#include "engine/base/exceptions.h"

namespace vantrel::evaltest {

std::string HexText(const Bytes& b) {
  std::string s;
  char buf[4];
  for (uint8_t c : b) {
    std::snprintf(buf, sizeof buf, "%02X ", c);
    s += buf;
  }
  if (!s.empty()) s.pop_back();
  return s;
}

Bytes IntBytes(EZaroBaseType t, uint64_t v) {
  Bytes b(static_cast<std::size_t>(ZaroTypeSize[t]));
  std::memcpy(b.data(), &v, b.size());
  return b;
}

Outcome RunProc(TZaroEvalProc proc, const Bytes& left, const Bytes& right, std::size_t dest_size) {
  auto block = [](const Bytes& b) -> std::unique_ptr<uint8_t[]> {
    if (b.empty()) return nullptr;
    std::unique_ptr<uint8_t[]> p(new uint8_t[b.size()]);
    std::memcpy(p.get(), b.data(), b.size());
    return p;
  };
  auto l = block(left), r = block(right);
  std::unique_ptr<uint8_t[]> d(new uint8_t[dest_size + 16]);
  std::memset(d.get(), kPrefill, dest_size);
  std::memset(d.get() + dest_size, kCanary, 16);
  Outcome o;
  try {
    proc(d.get(), l.get(), r.get());
  } catch (const Exception& e) {
    o.threw = true;
    o.message = e.Message();
    o.class_name = e.ClassName();
  }
  o.dest.assign(d.get(), d.get() + dest_size);
  for (std::size_t i = 0; i < 16; ++i) o.canary_intact = o.canary_intact && d[dest_size + i] == kCanary;
  for (std::size_t i = 0; i < dest_size; ++i) o.dest_unchanged = o.dest_unchanged && d[i] == kPrefill;
  return o;
}

CellOutcome RunCell(EOperator op, EZaroBaseType left_type, EZaroBaseType right_type, const Bytes& left,
                    const Bytes& right, std::size_t dest_size) {
  CellOutcome c;
  c.result = GETEVALRES(op, left_type, right_type);
  c.proc = GETEVALPROC(op, left_type, right_type);
  if (dest_size == 0) {
    const TZaroEvalProcInfo* info = ZaroEvalProcInfo(c.proc);
    dest_size = info ? static_cast<std::size_t>(info->DestSize) : 8;
  }
  static_cast<Outcome&>(c) = RunProc(c.proc, left, right, dest_size);
  return c;
}

std::string CellProcName(EOperator op, EZaroBaseType l, EZaroBaseType r) {
  const char* n = ZaroEvalProcName(ZAROEVALARR(op, l, r));
  return n ? n : "?";
}

std::vector<EZaroBaseType> AllBaseTypes() {
  std::vector<EZaroBaseType> v;
  for (std::size_t i = 0; i < kZaroBaseTypeCount; ++i) v.push_back(static_cast<EZaroBaseType>(i));
  return v;
}

std::vector<EOperator> AllOperators() {
  std::vector<EOperator> v;
  for (std::size_t i = 0; i < kOperatorCount; ++i) v.push_back(static_cast<EOperator>(i));
  return v;
}

FpEnv ReadFpEnv() {
  FpEnv e;
  asm volatile("fnstcw %0" : "=m"(e.x87));
  asm volatile("stmxcsr %0" : "=m"(e.mxcsr));
  e.mxcsr &= ~uint32_t{0x3F};
  return e;
}

namespace {

// A hardware floating-point trap is a failure of the grid: the procedures
// must report faults as exceptions with every trap masked.
void OnSigFpe(int) {
  static const char msg[] = "FAILED: SIGFPE raised inside an evaluation procedure\n";
  ssize_t n = write(2, msg, sizeof msg - 1);
  (void)n;
  _exit(3);
}

class GridEnvironment : public ::testing::Environment {
 public:
  void SetUp() override {
    std::signal(SIGFPE, OnSigFpe);
    InitEvalUnit();
  }
};

[[maybe_unused]] ::testing::Environment* const kEnvironment =
    ::testing::AddGlobalTestEnvironment(new GridEnvironment);

}  // namespace
}  // namespace vantrel::evaltest
