// A chain request ends the run without running the script's finally parts,
// but every open frame still runs its own handler (the one that finalizes
// its variables), innermost first, and the flag stays bChain.
#include "vm_test_support.h"

namespace vmtest {
namespace {

using Log = std::vector<std::string>;

// The program's frame (try block, then its storage) around a user
// try..finally that calls a routine.  The routine's frame opens with its try
// block and holds another user try..finally around `inner` (a native call).
// Handlers log their names; `frameNative` runs in the routine's frame
// handler before it logs.
struct ChainProgram {
  Program p;
  void Build(TZaroImportedProc inner, TZaroImportedProc frameNative) {
    uint64_t* r = p.Cell(0);
    int32_t mainFrame = p.e._IncTry(0, TRY_NOEXCEPT);
    p.e._ExpandVar(16);
    int32_t except = p.e._IncTry(0, TRY_NOFINALLY);
    int32_t user = p.e._IncTry(0, TRY_NOEXCEPT);
    p.e._IncCall_Ptr(r, 0);
    p.Log("after call");
    p.e._DecTry();
    int32_t uh = p.Log("main finally");
    p.e._EndTry();
    p.e._DecTry();
    int32_t skip = p.e._JmpR(0);
    int32_t eh = p.Log("main except");
    p.e._CatchException();
    p.e._EndTry();
    int32_t afterExcept = p.Here();
    p.e._DecTry();
    int32_t mh = p.Log("main frame");
    p.e._PopVar();
    p.e._EndTry();
    p.e._Op(ocNone, nullptr);

    int32_t routine = p.e._IncTry(0, TRY_NOEXCEPT);
    int32_t ruser = p.e._IncTry(0, TRY_NOEXCEPT);
    p.CallNative(inner);
    p.Log("after chain");
    p.e._DecTry();
    int32_t ruh = p.Log("routine finally");
    p.e._EndTry();
    p.e._DecTry();
    int32_t rh = p.CallNative(frameNative);
    p.Log("routine frame");
    p.e._DecCall_EndTry();

    *r = static_cast<uint64_t>(routine);
    p.PatchTry(mainFrame, mh, TRY_NOEXCEPT);
    p.PatchTry(except, eh, TRY_NOFINALLY);
    p.PatchTry(user, uh, TRY_NOEXCEPT);
    p.PatchTry(routine, rh, TRY_NOEXCEPT);
    p.PatchTry(ruser, ruh, TRY_NOEXCEPT);
    int32_t o = skip;
    p.e._JmpR(afterExcept - skip, o, nullptr);
  }
};

TEST_F(VmTest, ChainReleasesTheOpenFramesOnly) {
  for (bool sw : {false, true}) {
    SCOPED_TRACE(sw ? "switch" : "goto");
    rec.Clear();
    ChainProgram c;
    c.Build(NAct, NEmpty);
    rec.action = [&] { c.p.ctx.DOCONTINUE = bChain; };
    EXPECT_NO_THROW(c.p.Run({}, 0, sw));
    EXPECT_EQ(rec.log, (Log{"routine frame", "main frame"}));
    EXPECT_EQ(c.p.ctx.DOCONTINUE.load(), bChain);
  }
}

TEST_F(VmTest, WithoutAChainEveryPartRuns) {
  ChainProgram c;
  c.Build(NEmpty, NEmpty);
  c.p.Run();
  EXPECT_EQ(rec.log, (Log{"after chain", "routine finally", "routine frame", "after call", "main finally",
                          "main frame"}));
  EXPECT_EQ(c.p.ctx.DOCONTINUE.load(), bTrue);
}

// A frame whose release fails ends the run there: no handler of the script
// takes the exception, nothing is reported, and the request stands.
TEST_F(VmTest, FailingReleaseAfterAChainEndsTheRun) {
  ChainProgram c;
  c.Build(NAct, NThrowCounted);
  rec.action = [&] { c.p.ctx.DOCONTINUE = bChain; };
  EXPECT_NO_THROW(c.p.Run());
  EXPECT_TRUE(rec.log.empty());
  EXPECT_EQ(c.p.ctx.DOCONTINUE.load(), bChain);
}

}  // namespace
}  // namespace vmtest
