// Enhanced metafiles read from any bytes: what loads must play back, draw
// (small, stretched and huge), save as EMF, load again at the same size and
// save the same bytes again. The corpus holds a file this library recorded
// (text, shapes, a bitmap, a clip) and one libEMF wrote.
#include "FuzzSupport.h"
#include "Graphics.h"

using namespace kxfuzz;

namespace {

String Saved(TMetafile& M) {
  TStringStream S;
  M.SaveToStream(&S);
  return S.DataString();
}

String SizeOf(TMetafile& M) {
  return IntToStr(M.Width()) + "x" + IntToStr(M.Height()) + " (" + IntToStr(M.GetMMWidth()) + "x" +
         IntToStr(M.GetMMHeight()) + ")";
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* Data, size_t Size) {
  TMetafile First;
  try {
    TStringStream In(Input(Data, Size));
    First.LoadFromStream(&In);
  } catch (Exception&) {
    return 0;
  }
  {
    TBitmap B(48, 40);
    TCanvas* C = B.Canvas();
    C->Draw(-3, -2, &First);
    C->StretchDraw(TRect(5, 4, 40, 33), &First);
    C->StretchDraw(TRect(-20000, -20000, 20000, 20000), &First);
  }
  const String Bytes = Saved(First);
  TMetafile Second;
  try {
    TStringStream In(Bytes);
    Second.LoadFromStream(&In);
  } catch (Exception& E) {
    Fail("a saved metafile does not load", E.Message());
  }
  ExpectSame("size after saving", SizeOf(First), SizeOf(Second));
  ExpectSame("saved again", Bytes, Saved(Second));
  return 0;
}
