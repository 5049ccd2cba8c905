// Properties every generated procedure has, checked over sample operands of
// its cell: it reads both operands before writing Dest (Dest may be Left or
// Right), writes exactly its DestSize bytes, leaves the x87 control word and
// MXCSR as it found them, and gives the same results on many threads at once.
#include <gtest/gtest.h>

#include <cmath>
#include <thread>

#include "eval_test_util.h"

namespace vantrel::evaltest {
namespace {

std::vector<Bytes> Samples(EZaroBaseType t) {
  switch (t) {
    case ltUInt8: case ltInt8: case ltBoolean: case ltByteBool: case ltAnsiChar:
      return {B<uint8_t>(0), B<uint8_t>(1), B<uint8_t>(3), B<uint8_t>(0xFF), B<uint8_t>(0x80)};
    case ltUInt16: case ltInt16: case ltWordBool: case ltWideChar:
      return {B<uint16_t>(0), B<uint16_t>(2), B<uint16_t>(0xFFFF), B<uint16_t>(0x8001), B<uint16_t>(0x0100)};
    case ltUInt32: case ltInt32: case ltLongBool:
      return {B<uint32_t>(0), B<uint32_t>(7), B<uint32_t>(0xFFFFFFFF), B<uint32_t>(0x80000000), B<uint32_t>(31)};
    case ltUInt64: case ltInt64:
      return {B<uint64_t>(0), B<uint64_t>(5), B<uint64_t>(~uint64_t{0}),
              B<uint64_t>(0x8000000000000000), B<uint64_t>(63)};
    case ltCurrency:
      return {B<int64_t>(0), B<int64_t>(15000), B<int64_t>(-1), B<int64_t>(INT64_MAX), B<int64_t>(-25000)};
    case ltSingle: return {B(0.0f), B(1.5f), B(-2.25f), B(3e38f), B(-0.1f)};
    case ltDouble: return {B(0.0), B(0.5), B(-3.75), B(1e300), B(7.0)};
    case ltExtended: return {X(0.0L), X(2.0L), X(-1e-3L), X(1e4000L), X(10.0L)};
    case ltSmallEnum: case ltLargeEnum: return {B<uint32_t>(0), B<uint32_t>(3), B<uint32_t>(31), B<uint32_t>(255)};
    case ltSmallSet: return {B<uint32_t>(0), B<uint32_t>(0x0000F00F), B<uint32_t>(0xFFFFFFFF)};
    case ltLargeSet: {
      Bytes a(32, 0), b(32, 0xFF), c(32);
      for (int i = 0; i < 32; ++i) c[i] = static_cast<uint8_t>(i * 37);
      return {a, b, c};
    }
    case ltPointer: case ltScriptMethod: case ltImportedMethod:
      return {B<uint64_t>(0), B<uint64_t>(0x1000), B<uint64_t>(0x8000000000000000)};
    case ltDynArray: return {B<uint64_t>(0)};  // nil only: a real block is tested on its own
    case ltUnknown: return {Bytes(16, 0), Bytes(16, 0x11)};  // the method-of-object operands
    default: return {};
  }
}

// The operand sizes a procedure reads (Right unused by unary procedures and
// assignments, but passed all the same).
std::size_t OperandSize(EZaroBaseType t) { return t == ltUnknown ? 16 : static_cast<std::size_t>(ZaroTypeSize[t]); }

struct RunResult {
  Bytes dest;
  std::string error;
  const char* name = "";
  bool operator==(const RunResult&) const = default;
};

RunResult Once(TZaroEvalProc p, const Bytes& l, const Bytes& r, std::size_t size) {
  const Outcome o = RunProc(p, l, r, size);
  return {o.dest, o.threw ? o.class_name + ": " + o.message : ""};
}

// Runs P with Dest sharing the storage of the operand WHICH (0 Left, 1 Right).
RunResult Aliased(TZaroEvalProc p, Bytes l, Bytes r, std::size_t size, int which) {
  Bytes& shared = which == 0 ? l : r;
  const Bytes original = shared;
  if (shared.size() < size) shared.resize(size, 0);
  RunResult out;
  try {
    p(shared.data(), l.data(), r.data());
  } catch (const Exception& e) {
    out.error = std::string(e.ClassName()) + ": " + e.Message();
    // A failing procedure leaves Dest alone, which here is the operand.
    EXPECT_TRUE(std::equal(original.begin(), original.end(), shared.begin()));
    out.dest = Bytes(size, kPrefill);
    return out;
  }
  out.dest.assign(shared.begin(), shared.begin() + static_cast<std::ptrdiff_t>(size));
  return out;
}

// The samples at Left and Right: an assignment reads its source, of the
// right type, at Left; unary procedures and assignments get a dummy Right.
std::vector<Bytes> LeftSamples(const TZaroEvalProcInfo& p) {
  return Samples(p.Op == op_Assign ? p.Right : p.Left);
}
std::vector<Bytes> RightSamples(const TZaroEvalProcInfo& p) {
  if (p.Op == op_Assign || p.Right == ltUnknown) return {Bytes(1, 0)};
  if (p.Op == op_Index) return {Bytes(16, 0x22)};  // ZRETMETHOD_IDX: a TMethod record
  return Samples(p.Right);
}

// The method-of-object procedures take addresses, not operand values: DOT's
// Right is an object address, IDX's operands TMethod records.
bool TakesAddresses(const TZaroEvalProcInfo& p) { return p.Op == op_Dot; }

std::vector<RunResult> RunAll() {
  std::vector<RunResult> all;
  for (const TZaroEvalFamily& f : ZaroEvalFamilies())
    for (const TZaroEvalProcInfo& p : f.Rows()) {
      if (TakesAddresses(p)) continue;
      for (const Bytes& l : LeftSamples(p))
        for (const Bytes& r : RightSamples(p))
          all.push_back(Once(p.Proc, l, r, static_cast<std::size_t>(p.DestSize))), all.back().name = p.Name;
    }
  return all;
}

TEST(ProcedureProperties, SamplesCoverEveryCell) {
  for (const TZaroEvalFamily& f : ZaroEvalFamilies())
    for (const TZaroEvalProcInfo& p : f.Rows()) {
      EXPECT_FALSE(Samples(p.Left).empty()) << p.Name;
      if (p.Right != ltUnknown) {
        EXPECT_FALSE(Samples(p.Right).empty()) << p.Name;
      }
      for (const Bytes& b : Samples(p.Left)) EXPECT_EQ(b.size(), OperandSize(p.Left)) << p.Name;
    }
}

TEST(ProcedureProperties, OperandsReadBeforeDestIsWritten) {
  for (const TZaroEvalFamily& f : ZaroEvalFamilies())
    for (const TZaroEvalProcInfo& p : f.Rows()) {
      if (TakesAddresses(p)) continue;
      const std::size_t size = static_cast<std::size_t>(p.DestSize);
      const bool unary = p.Right == ltUnknown || p.Op == op_Assign;
      for (const Bytes& l : LeftSamples(p))
        for (const Bytes& r : RightSamples(p)) {
          const RunResult separate = Once(p.Proc, l, r, size);
          RunResult left = Aliased(p.Proc, l, r, size, 0);
          if (!separate.error.empty()) left.dest = separate.dest;
          EXPECT_EQ(left, separate) << p.Name << " with Dest = Left";
          if (unary) continue;
          RunResult right = Aliased(p.Proc, l, r, size, 1);
          if (!separate.error.empty()) right.dest = separate.dest;
          EXPECT_EQ(right, separate) << p.Name << " with Dest = Right";
        }
    }
}

TEST(ProcedureProperties, WritesExactlyDestSizeAndKeepsTheFpEnvironment) {
  const FpEnv before = ReadFpEnv();
  for (const TZaroEvalFamily& f : ZaroEvalFamilies())
    for (const TZaroEvalProcInfo& p : f.Rows()) {
      if (TakesAddresses(p)) continue;
      if (p.Result == ltLongBool) {
        EXPECT_EQ(p.DestSize, 4) << p.Name;
      }
      if (p.Result != ltUnknown) {
        EXPECT_EQ(p.DestSize, ZaroTypeSize[p.Result]) << p.Name;
      }
      for (const Bytes& l : LeftSamples(p))
        for (const Bytes& r : RightSamples(p)) {
          const Outcome o = RunProc(p.Proc, l, r, static_cast<std::size_t>(p.DestSize));
          EXPECT_TRUE(o.canary_intact) << p.Name;
          if (o.threw) {
            EXPECT_TRUE(o.dest_unchanged) << p.Name;
          }
          if (!o.threw && p.Result == ltLongBool) {
            const int32_t v = As<int32_t>(o.dest);
            EXPECT_TRUE(v == 0 || v == -1) << p.Name;
          }
          const FpEnv after = ReadFpEnv();
          ASSERT_EQ(after, before) << p.Name << " changed the floating-point control words";
        }
    }
}

TEST(ProcedureProperties, SameResultsOnEightThreads) {
  const std::vector<RunResult> reference = RunAll();
  ASSERT_GT(reference.size(), 10000u);
  std::vector<std::vector<RunResult>> results(8);
  std::vector<std::thread> threads;
  for (int i = 0; i < 8; ++i) threads.emplace_back([&results, i] { results[i] = RunAll(); });
  for (auto& t : threads) t.join();
  for (const auto& r : results) {
    ASSERT_EQ(r.size(), reference.size());
    for (std::size_t i = 0; i < r.size(); ++i)
      ASSERT_TRUE(r[i] == reference[i]) << reference[i].name << ": " << HexText(r[i].dest) << " / " << r[i].error
                                        << " against " << HexText(reference[i].dest) << " / " << reference[i].error;
  }
}

}  // namespace
}  // namespace vantrel::evaltest
