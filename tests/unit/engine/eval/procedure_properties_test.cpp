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

// The operand sizes a procedure reads (Right unused by unary procedures and
// assignments, but passed all the same).
std::size_t OperandSize(EZaroBaseType t) { return t == ltUnknown ? 16 : static_cast<std::size_t>(ZaroTypeSize[t]); }

struct RunResult {
  Bytes dest;
  std::string error;
  const char* name = "";
  bool operator==(const RunResult&) const = default;
};

void PrintTo(const RunResult& r, std::ostream* os) {
  *os << HexText(r.dest) << (r.error.empty() ? "" : " / ") << r.error;
}

// A ShortString result is its length byte and that many characters; the
// bytes after them are not part of the value.
Bytes ValueBytes(const TEvalProcInfo& p, Bytes dest) {
  if (DestTypeOf(p) == ltShortString && !dest.empty()) dest.resize(std::min<std::size_t>(dest.size(), dest[0] + 1u));
  return dest;
}

RunResult Once(const TEvalProcInfo& p, const Bytes& l, const Bytes& r) {
  const Outcome o = RunProc(p.Proc(), l, r, static_cast<std::size_t>(p.DestSize), DestTypeOf(p));
  return {o.threw ? o.dest : ValueBytes(p, o.dest), o.threw ? o.class_name + ": " + o.message : ""};
}

// The type an operand of P is read as (an assignment reads its source, of
// the right type, at Left).
EZaroBaseType OperandType(const TEvalProcInfo& p, int which) {
  if (which == 0) return p.Op == op_Assign ? p.Right : p.Left;
  return p.Right;
}

// The representation of a string or Variant slot (WideString and
// UnicodeString share one), ltUnknown for the other types.
EZaroBaseType Representation(EZaroBaseType t) {
  if (t == ltWideString) return ltUnicodeString;
  return IsManagedType(t) || t == ltShortString ? t : ltUnknown;
}

// Whether the code that calls P may name an operand's own slot as Dest: a
// string or Variant slot only ever holds a value of its own kind, so the
// destination of a string or Variant result can only be an operand of the
// same kind; any other destination can be any operand.
bool MayAlias(const TEvalProcInfo& p, int which) {
  const EZaroBaseType dest = Representation(DestTypeOf(p));
  return dest == ltUnknown || dest == Representation(OperandType(p, which));
}

// Runs P with Dest sharing the storage of the operand WHICH (0 Left, 1 Right).
RunResult Aliased(const TEvalProcInfo& p, Bytes l, Bytes r, int which) {
  const std::size_t size = static_cast<std::size_t>(p.DestSize);
  const EZaroBaseType dest_type = DestTypeOf(p);
  Bytes& shared = which == 0 ? l : r;
  const Bytes original = shared;
  if (shared.size() < size) shared.resize(size, 0);
  RunResult out;
  try {
    p.Proc()(shared.data(), l.data(), r.data());
  } catch (const Exception& e) {
    out.error = std::string(e.ClassName()) + ": " + e.Message();
    // A failing procedure leaves Dest alone, which here is the operand.
    EXPECT_TRUE(std::equal(original.begin(), original.end(), shared.begin()));
    out.dest = IsManagedType(dest_type) ? Bytes{} : Bytes(size, kPrefill);
    return out;
  }
  if (IsManagedType(dest_type)) {
    const std::string text = DescribeManaged(dest_type, shared.data());
    ReleaseManaged(dest_type, shared.data());
    out.dest.assign(text.begin(), text.end());
  } else {
    out.dest = ValueBytes(p, Bytes(shared.begin(), shared.begin() + static_cast<std::ptrdiff_t>(size)));
  }
  return out;
}

// The samples at Left and Right: an assignment reads its source, of the
// right type, at Left; unary procedures and assignments get a dummy Right.
std::vector<Bytes> LeftSamples(const TEvalProcInfo& p) {
  return Samples(p.Op == op_Assign ? p.Right : p.Left);
}
std::vector<Bytes> RightSamples(const TEvalProcInfo& p) {
  if (p.Op == op_Assign || p.Right == ltUnknown) return {Bytes(1, 0)};
  if (p.Op == op_Index) return {Bytes(16, 0x22)};  // ZRETMETHOD_IDX: a TMethod record
  return Samples(p.Right);
}

// The method-of-object procedures take addresses, not operand values: DOT's
// Right is an object address, IDX's operands TMethod records.
bool TakesAddresses(const TEvalProcInfo& p) { return p.Op == op_Dot; }

std::vector<RunResult> RunAll() {
  std::vector<RunResult> all;
  for (const TEvalFamily& f : EvalFamilies())
    for (const TEvalProcInfo& p : f.Rows()) {
      if (TakesAddresses(p)) continue;
      for (const Bytes& l : LeftSamples(p))
        for (const Bytes& r : RightSamples(p))
          all.push_back(Once(p, l, r)), all.back().name = p.Name();
    }
  return all;
}

TEST(ProcedureProperties, SamplesCoverEveryCell) {
  for (const TEvalFamily& f : EvalFamilies())
    for (const TEvalProcInfo& p : f.Rows()) {
      EXPECT_FALSE(Samples(p.Left).empty()) << p.Name();
      if (p.Right != ltUnknown) {
        EXPECT_FALSE(Samples(p.Right).empty()) << p.Name();
      }
      for (const Bytes& b : Samples(p.Left)) EXPECT_EQ(b.size(), OperandSize(p.Left)) << p.Name();
    }
}

TEST(ProcedureProperties, OperandsReadBeforeDestIsWritten) {
  for (const TEvalFamily& f : EvalFamilies())
    for (const TEvalProcInfo& p : f.Rows()) {
      if (TakesAddresses(p)) continue;
      const bool unary = p.Right == ltUnknown || p.Op == op_Assign;
      for (const Bytes& l : LeftSamples(p))
        for (const Bytes& r : RightSamples(p)) {
          const RunResult separate = Once(p, l, r);
          if (MayAlias(p, 0)) {
            RunResult left = Aliased(p, l, r, 0);
            if (!separate.error.empty()) left.dest = separate.dest;
            EXPECT_EQ(left, separate) << p.Name() << " with Dest = Left";
          }
          if (unary || !MayAlias(p, 1)) continue;
          RunResult right = Aliased(p, l, r, 1);
          if (!separate.error.empty()) right.dest = separate.dest;
          EXPECT_EQ(right, separate) << p.Name() << " with Dest = Right";
        }
    }
}

TEST(ProcedureProperties, WritesExactlyDestSizeAndKeepsTheFpEnvironment) {
  const FpEnv before = ReadFpEnv();
  for (const TEvalFamily& f : EvalFamilies())
    for (const TEvalProcInfo& p : f.Rows()) {
      if (TakesAddresses(p)) continue;
      if (p.Result == ltLongBool) {
        EXPECT_EQ(p.DestSize, 4) << p.Name();
      }
      if (p.Result != ltUnknown) {
        EXPECT_EQ(p.DestSize, ZaroTypeSize[p.Result]) << p.Name();
      }
      for (const Bytes& l : LeftSamples(p))
        for (const Bytes& r : RightSamples(p)) {
          const Outcome o = RunProc(p.Proc(), l, r, static_cast<std::size_t>(p.DestSize), DestTypeOf(p));
          EXPECT_TRUE(o.canary_intact) << p.Name();
          if (o.threw) {
            EXPECT_TRUE(o.dest_unchanged) << p.Name();
          }
          if (!o.threw && p.Result == ltLongBool) {
            const int32_t v = As<int32_t>(o.dest);
            EXPECT_TRUE(v == 0 || v == -1) << p.Name();
          }
          const FpEnv after = ReadFpEnv();
          ASSERT_EQ(after, before) << p.Name() << " changed the floating-point control words";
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
