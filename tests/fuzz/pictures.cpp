// Pictures of every format (BMP, PNG, ICO, JPEG, GIF, metafiles): what
// loads must draw, save, and load again as the same class and size; a
// lossless format saves the same bytes again.
#include <memory>

#include "FuzzSupport.h"
#include "GIFImg.h"
#include "Graphics.h"
#include "Jpeg.h"

using namespace kxfuzz;

namespace {

String Saved(TPicture& P) {
  TStringStream S;
  P.SaveToStream(&S);
  return S.DataString();
}

// Draws at its own size near the origin and stretched, with a clip, so
// huge pictures paint only what the small target shows.
void Draw(TGraphic* G) {
  TBitmap B(48, 40);
  TCanvas* C = B.Canvas();
  C->Draw(-3, -2, G);
  C->StretchDraw(TRect(5, 4, 40, 33), G);
  C->StretchDraw(TRect(-20000, -20000, 20000, 20000), G);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* Data, size_t Size) {
  TPicture First;
  try {
    TStringStream In(Input(Data, Size));
    First.LoadFromStream(&In);
  } catch (Exception&) {
    return 0;
  }
  TGraphic* G = First.GetGraphic();
  if (!G) Fail("a picture that loaded", "holds no graphic");
  Draw(G);
  const String Bytes = Saved(First);
  TPicture Second;
  try {
    TStringStream In(Bytes);
    Second.LoadFromStream(&In);
  } catch (Exception& E) {
    Fail("a saved picture does not load", G->ClassName() + ": " + E.Message());
  }
  TGraphic* H = Second.GetGraphic();
  ExpectSame("class after saving", G->ClassName(), H->ClassName());
  ExpectSame("size after saving", IntToStr(G->Width()) + "x" + IntToStr(G->Height()),
             IntToStr(H->Width()) + "x" + IntToStr(H->Height()));
  if (dynamic_cast<TMetafile*>(G)) {
    // A metafile of another program or of the earlier stream is saved in
    // this library's own EMF records; from that save on, the bytes hold.
    const String Again = Saved(Second);
    TPicture Third;
    TStringStream In(Again);
    Third.LoadFromStream(&In);
    ExpectSame("saved again", Again, Saved(Third));
  } else if (!dynamic_cast<TJPEGImage*>(G)) {
    ExpectSame("saved again", Bytes, Saved(Second));
  }
  return 0;
}
