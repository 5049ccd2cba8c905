// The unit wvsgraphics: the graphics session TGraphics over a web request.
#include "net/http_objects.h"
#include "units/wvsgraphics_unit.h"

namespace vantrel {

namespace {

// Init(Request:TQuellinRequest): a nil or freed request raises.
void GraphInit(PParamArray P) {
  // Runs before the allocation, so a request that raises leaves no TGraph behind.
  TQuellinRequest& request = RequiredArg<TQuellinRequest>(P, 1);
  InitHandle(P, new TGraph(request));
}
int16_t GraphResult(TGraph& G) { return G.ErrorCode; }
// Answers for the code passed in, not for the graph's own ErrorCode; only 0 has a text.
std::string_view GraphErrorMsg(TGraph&, int16_t Code) { return Code == 0 ? "Success." : ""; }
int16_t GraphMaxX(TGraph& G) { return G.MaxX(); }
int16_t GraphMaxY(TGraph& G) { return G.MaxY(); }
int16_t GraphMaxColor(TGraph&) { return 32767; }
// Sends the buffer to the response but leaves the graph alive; the script still has to call Free.
void GraphClose(TGraph& G, TQuellinResponse& Response) { Response.Write(G.Internal_Buffer); }
void GraphFree(PParamArray P) { FreeHandle(P); }

}  // namespace

TUnitRows TGraphDeclarations() {
  // Rows are kept in call order, so the class is declared before the members that belong to it.
  // The three properties have a getter only. Init and Free use natives that take P directly,
  // because they create and release the handle.
  TDeclarationList d("TGraphics");
  d.Constant("grOk", "Longint", 0)
      .Class("TObject")
      .Proc("TGraphics.Init(Request:TQuellinRequest)", &GraphInit)
      .Func("TGraphics.Result:SmallInt", &Func<&GraphResult>)
      .Func("TGraphics.ErrorMsg(EM:SmallInt):String", &Func<&GraphErrorMsg>)
      .Property("MaxX", "Smallint", &Func<&GraphMaxX>, nullptr)
      .Property("MaxY", "Smallint", &Func<&GraphMaxY>, nullptr)
      .Property("MaxColor", "Smallint", &Func<&GraphMaxColor>, nullptr)
      .Proc("TGraphics.Close(Response:TQuellinResponse)", &Proc<&GraphClose>)
      .Proc("TGraphics.Free();", &GraphFree);
  return d.Take();
}

void REGISTER_TGRAPH(TZaroCompiler& C) { RegisterUnitRows(C, TGraphDeclarations()); }

}  // namespace vantrel
