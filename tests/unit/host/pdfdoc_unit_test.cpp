// The unit pdfdoc on a real compiler with the unit loader: what it loads
// first, that a second uses registers nothing, and that a script naming
// every member compiles.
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

// Builds a compiler by hand with the string type, the unit loader and the chain objects in place.
// The compiler stays in c_ after Compile, so a test can look at its LoadedUnits.
class PdfDocUnit : public ::testing::Test {
 protected:
  void SetUp() override { InitCompilerUnit(); }

  // Returns the compiler's error message, or an empty string on success, so a failed comparison
  // prints the reason. Each call replaces c_ with a fresh compiler, but lines_ keeps what earlier
  // calls wrote.
  std::string Compile(const std::string& Src) {
    c_ = std::make_unique<TZaroCompiler>(new TZaroTokenizerString(Src, "t.p"), true);
    c_->AddGlobalType(c_->GetBaseType(ltAnsiString)->CreateCopy(false), "string", true);
    TUnitLoaderOptions o;
    o.WriteLine = [this](std::string_view l) { lines_.emplace_back(l); };
    AttachUnitLoader(*c_, std::move(o));
    host_ = c_.get();
    c_->LoadedUnits = {"chains"};
    // Takes the address of host_ and not the pointer itself; as a member, host_ outlives this call
    // and stays at the same place for the whole test.
    AddChainHostObjects(*c_, &host_);
    try {
      c_->Compile(true);
    } catch (const zrException& e) {
      return e.Message();
    }
    return "";
  }

  std::unique_ptr<TZaroCompiler> c_;
  TZaroCompiler* host_ = nullptr;
  std::vector<std::string> lines_;
};

// "chains" leads the list because Compile presets it. pdfdoc stands ahead of the three units that
// come in with it, and naming it three times in the second script leaves the list unchanged. The
// last check covers both compiles, since lines_ isn't cleared between them.
TEST_F(PdfDocUnit, LoadsStringsFirstAndOnce) {
  ASSERT_EQ(Compile("uses pdfdoc; begin end."), "");
  EXPECT_EQ(c_->LoadedUnits, (std::vector<std::string>{"chains", "pdfdoc", "strings", "streams", "classes"}));
  ASSERT_EQ(Compile("uses pdfdoc, pdfdoc; uses pdfdoc; begin end."), "");
  EXPECT_EQ(c_->LoadedUnits, (std::vector<std::string>{"chains", "pdfdoc", "strings", "streams", "classes"}));
  EXPECT_TRUE(lines_.empty());
}

TEST_F(PdfDocUnit, EveryMemberCompiles) {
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

}  // namespace
}  // namespace vantrel
