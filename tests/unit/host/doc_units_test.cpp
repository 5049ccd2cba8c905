// The units pdfdoc and bbs on a real compiler with the unit loader: what
// they load first, that a second uses registers nothing, that a script
// naming every member compiles, and that the bbs constants are constants.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "engine/base/exceptions.h"
#include "engine/base/tokenizer.h"
#include "engine/compiler/compiler.h"
#include "engine/compiler/engine_init.h"
#include "host/chains.h"
#include "host/compiler_units.h"

namespace vantrel {
namespace {

// Holds the compiler after the compile so that a test can inspect LoadedUnits. Unlike a bare
// compiler, it also has the chain host objects.
class DocUnits : public ::testing::Test {
 protected:
  void SetUp() override { InitCompilerUnit(); }

  std::string Compile(const std::string& Src) {
    c_ = std::make_unique<TZaroCompiler>(new TZaroTokenizerString(Src, "t.p"), true);
    c_->AddGlobalType(c_->GetBaseType(ltAnsiString)->CreateCopy(false), "string", true);
    TUnitLoaderOptions o;
    // Output lines are collected and not cleared between compiles, so one check at the end of a
    // test covers every Compile call in it.
    o.WriteLine = [this](std::string_view l) { lines_.emplace_back(l); };
    AttachUnitLoader(*c_, std::move(o));
    // Set before AddChainHostObjects, which receives the address of this pointer and not the
    // compiler itself. It is a member so that the address stays valid after Compile returns.
    host_ = c_.get();
    // Seeds the list by hand, which is why every expected list below begins with "chains".
    c_->LoadedUnits = {"chains"};
    AddChainHostObjects(*c_, &host_);
    try {
      c_->Compile(true);
    } catch (const zrException& e) {
      // The message is returned rather than thrown on, so a failed comparison with "" prints what
      // the compiler objected to.
      return e.Message();
    }
    return "";
  }

  // Recreated by each Compile, so LoadedUnits describes the latest script alone.
  std::unique_ptr<TZaroCompiler> c_;
  TZaroCompiler* host_ = nullptr;
  std::vector<std::string> lines_;
};

TEST_F(DocUnits, PdfLoadsStringsFirstAndOnce) {
  ASSERT_EQ(Compile("uses pdfdoc; begin end."), "");
  // A unit is listed before the units it pulls in: pdfdoc stands ahead of strings, streams and
  // classes. The comparison is on the whole vector, so order and duplicates both count.
  EXPECT_EQ(c_->LoadedUnits, (std::vector<std::string>{"chains", "pdfdoc", "strings", "streams", "classes"}));
  // Names the unit three times, twice in one clause and once in a second clause. The list must
  // come out the same as for a single use.
  ASSERT_EQ(Compile("uses pdfdoc, pdfdoc; uses pdfdoc; begin end."), "");
  EXPECT_EQ(c_->LoadedUnits, (std::vector<std::string>{"chains", "pdfdoc", "strings", "streams", "classes"}));
  EXPECT_TRUE(lines_.empty());
}

TEST_F(DocUnits, PdfEveryMemberCompiles) {
  // The script is compiled and not run, so the objects and the stream need no real values; what
  // counts is that each name exists and accepts these argument types. Results are assigned to
  // typed variables (W for TextWidth, N for the page sizes) to check the return types as well.
  const std::string src = R"(
uses pdfdoc;
var D: TPDFDoc; C: TPDFCanvas; S: TStream; A: TByteArray; W: Single; N: Longint;
  cap: TLineCapStyle; join: TLineJoinStyle; mode: TTextRenderingMode; col: TPDFColor; r: TPdfRect;
  corners: TPdfCorners;
begin
  cap := lcProjectingSquareEnd; join := ljBevelJoin; mode := trFillStrokeClipping; col := $FF;
  r.Left := 1; r.Top := 2; r.Right := 3; r.Bottom := 4; corners := [pcTopLeft, pcTopRight];
  D.Init; D.NewDoc('t', 'a', 's', 'k', 0, 0, 'c', 'p'); D.AddPage; C := D.getCanvas;
  C.GSave; C.GRestore; C.Concat(1, 0, 0, 1, 0, 0); C.SetFlat(1); C.SetLineCap(cap); C.SetDash(A, 0);
  C.SetLineJoin(join); C.SetLineWidth(1); C.SetMiterLimit(2); C.MoveTo(0, 0); C.LineTo(1, 1);
  C.CurveToC(1, 2, 3, 4, 5, 6); C.CurveToV(1, 2, 3, 4); C.CurveToY(1, 2, 3, 4); C.Rectangle(0, 0, 1, 1);
  C.Closepath; C.Newpath; C.Stroke; C.ClosePathStroke; C.Fill; C.Eofill; C.FillStroke;
  C.ClosepathFillStroke; C.EofillStroke; C.ClosepathEofillStroke; C.Clip; C.Eoclip;
  C.SetCharSpace(1); C.SetWordSpace(1); C.SetHorizontalScaling(100); C.SetLeading(10);
  C.SetFontAndSize('/F0', 10); C.SetTextRenderingMode(mode); C.SetTextRise(1); C.BeginText; C.EndText;
  C.MoveTextPoint(1, 1); C.SetTextMatrix(1, 0, 0, 1, 0, 0); C.MoveToNextLine; C.ShowText('x');
  C.ShowTextNextLine('y'); C.ExecuteXObject('Im'); C.SetRGBFillColor(col); C.SetRGBStrokeColor(col);
  C.SetFont('Arial', 10); C.TextOut(1, 1, 'z'); W := C.TextWidth('abc');
  N := C.getPageWidth; C.setPageWidth(N); N := C.getPageHeight; C.setPageHeight(N);
  C.TextOutRotatedUp(1, 1, 'u');
  D.SaveToStream(S); D.FreeDoc; D.Free;
end.
)";
  EXPECT_EQ(Compile(src), "");
}

TEST_F(DocUnits, BbsLoadsStringsFirstAndOnce) {
  ASSERT_EQ(Compile("uses bbs; begin end."), "");
  EXPECT_EQ(c_->LoadedUnits, (std::vector<std::string>{"chains", "bbs", "strings", "streams", "classes"}));
  // Here strings is also named by the script after bbs has already brought it in, and it must
  // still appear once.
  ASSERT_EQ(Compile("uses bbs, strings; uses bbs; begin end."), "");
  EXPECT_EQ(c_->LoadedUnits, (std::vector<std::string>{"chains", "bbs", "strings", "streams", "classes"}));
  EXPECT_TRUE(lines_.empty());
}

TEST_F(DocUnits, BbsConstantsAreConstants) {
  // Each name gets a script of its own, because the first error ends a compile and would hide
  // whether the other names are refused too.
  for (const char* name : {"JAM_LOCAL", "JAM_DELETED", "JAMAPIMSG_NOTHING", "JAMSFLD_UNKNOWN", "JAM_HOLD"})
    EXPECT_NE(Compile(std::string("uses bbs; begin ") + name + " := 1; end."), "") << name;
  // The counterpart to the loop: reading JAM_DELETED and JAM_LOCAL compiles, so for these two the
  // refusal above is not due to an unknown name. JAM_DELETED is read into a LongWord and JAM_LOCAL
  // into a Longint.
  EXPECT_EQ(Compile("uses bbs; var w: LongWord; i: Longint; begin w := JAM_DELETED; i := JAM_LOCAL; end."), "");
}

TEST_F(DocUnits, BbsEveryMemberCompiles) {
  // As with the pdfdoc script, nothing is run. GetSubs is assigned to both P and Q so that its
  // result must fit the named pointer type as well as a pointer type written out in the var
  // section. Most setters are assigned to T, which checks that they return a Boolean.
  const std::string src = R"(
uses bbs;
var J: TQJJamObj; N, A, B: Longint; W: Word; S: string; P: CHEATSUBSPTR; Q: ^CHEATSUBS; T: Boolean;
begin
  J.Init; T := J.IsOpen; T := J.IsLocked; J.SetPathFilename('x'); T := J.OpenMB; T := J.CreateMB;
  T := J.CloseMB; T := J.UnlinkMB; T := J.ReindexMB; T := J.LockMB(True); T := J.UnlockMB(False);
  N := J.First; N := J.Next; N := J.Prior; N := J.Last; N := J.GotoMsg(1); T := J.BOF; T := J.EOF;
  T := J.NewMessage('a', N); T := J.EditMessage(1); T := J.AddSubs(JAMSFLD_SUBJECT, 's'); P := J.GetSubs;
  Q := J.GetSubs; T := J.AddMsgText('t', False); S := J.GetMsgText(True); J.Cancel; J.Delete; J.Post(0);
  J.Refresh; N := J.Find('a'); N := J.FindNext('a'); T := J.GetLastRead(1, 2, A, B);
  T := J.SetLastRead(1, 2, 3, 4);
  S := J.getFileSignature; N := J.getFileDateCreated; N := J.getFileModCounter; N := J.getFileActiveMsgs;
  N := J.getFilePassWordCRC; N := J.getFileBaseMsgNum; N := J.getFileHighWater;
  J.setFilePassWordCRC(1); J.setFileBaseMsgNum(1);
  S := J.getSignature; W := J.getRevision; W := J.getReservedWord; N := J.getSubfieldLen; N := J.getTimesRead;
  N := J.getMsgIdCRC; N := J.getReplyCRC; N := J.getReplyTo; N := J.getReply1st; N := J.getReplyNext;
  N := J.getDateWritten; N := J.getDateReceived; N := J.getDateProcessed; N := J.getMsgNum;
  N := J.getAttribute; N := J.getAttribute2; N := J.getTxtOffset; N := J.getTxtLen; N := J.getPassWordCRC;
  N := J.getCost; N := J.getAPIMsg; N := J.getFileErrNo;
  T := J.setReservedWord(W); T := J.setTimesRead(1); T := J.setMsgIdCRC(1); T := J.setReplyCRC(1);
  T := J.setReplyTo(1); T := J.setReply1st(1); T := J.setReplyNext(1); T := J.setDateWritten(1);
  T := J.setDateReceived(1); T := J.setDateProcessed(1); T := J.setAttribute(1); T := J.setAttribute2(1);
  T := J.setPassWordCRC(1); T := J.setCost(1);
  J.Free;
end.
)";
  EXPECT_EQ(Compile(src), "");
}

}  // namespace
}  // namespace vantrel
