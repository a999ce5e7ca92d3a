// Printing a form: its image on a page of the printer.
#include "vcl/Forms.h"
#include "vcl/Printers.h"
#include "win/Windows.h"

namespace vcl {

VCL_ENUM(TPrintScale, poNone, poProportional, poPrintToFit)

void TCustomForm::Print() {
  // The image is taken before the print job begins, so a form that cannot be drawn starts no
  // document.
  std::unique_ptr<TBitmap> Image = GetFormImage();
  TPrinter* P = Printer();
  P->BeginDoc();
  try {
    Integer W = Image->Width(), H = Image->Height();
    Integer PageW = P->PageWidth(), PageH = P->PageHeight();
    switch (PrintScale) {
      case poProportional: {
        HDC Screen = GetDC(0);
        Integer ScreenPpi = GetDeviceCaps(Screen, LOGPIXELSX);
        ReleaseDC(0, Screen);
        Integer Ppi = GetDeviceCaps(P->Handle(), LOGPIXELSX);
        // A form 480 pixels wide on a 96 ppi screen becomes 480 * 600 / 96 = 3000 dots on a 600
        // ppi printer.
        W = MulDiv(W, Ppi, ScreenPpi);
        H = MulDiv(H, Ppi, ScreenPpi);
        break;
      }
      case poPrintToFit: {
        // As large as the page allows, keeping the form's proportions.
        if (Int64(PageW) * H <= Int64(PageH) * W) {
          // A 400 x 300 form on a 2000 x 3000 page takes this branch (600000 <= 1200000) and
          // prints at 2000 x 1500.
          H = Integer(Int64(H) * PageW / std::max(1, W));
          W = PageW;
        } else {
          W = Integer(Int64(W) * PageH / std::max(1, H));
          H = PageH;
        }
        break;
      }
      default: break;
    }
    P->Canvas()->StretchDraw(TRect(0, 0, W, H), Image.get());
    P->EndDoc();
  } catch (...) {
    if (P->Printing()) P->Abort();
    throw;
  }
}

}  // namespace vcl
