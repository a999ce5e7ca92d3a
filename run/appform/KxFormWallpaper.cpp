/*
 * Tiles a picture across the control through an off-screen bitmap, moving odd rows or odd columns
 * by FOffset. The setters and the picture's change event invalidate the control, and Paint draws
 * from the current fields. Each setter also runs ValidateOffset, as the upper limit follows both
 * the picture and the mode.
 */
#include "KxFormWallpaper.h"

#include <cstdlib>

namespace kx {

VCL_ENUM(TKxOffsetMode, omRows, omColumns)

TKxFormWallpaper::TKxFormWallpaper(TComponent* AOwner) : TKxExGraphicControl(AOwner), FImage(std::make_unique<TPicture>()) {
  FImage->OnChange = TNotifyEvent::Bind<&TKxFormWallpaper::PictureChanged>(this);
  SetAlign(alClient);
}

// Detached first, so that the picture cannot call back into a half-destroyed control while it is
// released.
TKxFormWallpaper::~TKxFormWallpaper() { FImage->OnChange = nullptr; }

void TKxFormWallpaper::PictureChanged(TObject*) { Invalidate(); }

void TKxFormWallpaper::SetImage(TPicture* Value) {
  FImage->Assign(Value);
  ValidateOffset();
  Invalidate();
}

void TKxFormWallpaper::SetOffset(Integer Value) {
  FOffset = Value;
  ValidateOffset();
  Invalidate();
}

void TKxFormWallpaper::SetOffsetMode(TKxOffsetMode Value) {
  FOffsetMode = Value;
  ValidateOffset();
  Invalidate();
}

void TKxFormWallpaper::ValidateOffset() {
  const Integer Limit = FOffsetMode == omRows ? FImage->Width() : FImage->Height();
  if (FOffset > Limit) FOffset = Limit;
}

void TKxFormWallpaper::Paint() {
  TGraphic* G = FImage->GetGraphic();
  const Integer PW = FImage->Width(), PH = FImage->Height();
  if (!G || PW <= 0 || PH <= 0) return;
  const Integer W = Width(), H = Height();
  TBitmap Buffer;
  Buffer.SetSize(W, H);
  TCanvas* B = Buffer.Canvas();
  // The tiles repeat every picture width (height): a shift is taken within
  // one period, which draws the same and keeps the loops short whatever the
  // offset (a large negative one).
  auto InPeriod = [](Int64 Shift, Integer Size) {
    Int64 D = Shift % Size;
    if (D > 0) D -= Size;
    return Integer(D);
  };
  // With PW 100, an offset of 30 gives -70 and one of -250 gives -50, so a shifted row never
  // starts right of the edge and leaves no gap. Int64 keeps the subtraction from overflowing.
  const Integer RowShift = InPeriod(Int64(FOffset) - PW, PW), ColumnShift = InPeriod(Int64(FOffset) - PH, PH);
  // For a shift of -70, W 250 and PW 100 this is 3; the loop includes it, so four tiles reach from
  // -70 to 330.
  const Integer Columns = (std::abs(RowShift) + W) / PW;
  for (Integer I = 0; I <= Columns; ++I) {
    const Integer ShiftY = FOffsetMode == omColumns && (I & 1) ? ColumnShift : 0;
    const Integer Rows = (std::abs(ShiftY) + H) / PH;
    for (Integer J = 0; J <= Rows; ++J) {
      const Integer ShiftX = FOffsetMode == omRows && (J & 1) ? RowShift : 0;
      B->Draw(ShiftX + I * PW, ShiftY + J * PH, G);
    }
  }
  Canvas()->Draw(0, 0, &Buffer);
}

VCL_CLASS_EX(TKxFormWallpaper, TKxExGraphicControl, &DefaultFactory<TKxFormWallpaper>, {
  using T = TKxFormWallpaper;
  PublishExGraphicControl<T>(Rec);
  Published<T>(Rec)
      .Redeclare("Align")
      .Default(alClient)
      .Prop("Image", &T::GetImage, &T::SetImage)
      .Prop("Offset", &T::GetOffset, &T::SetOffset)
      .Default(0)
      .Prop("OffsetMode", &T::GetOffsetMode, &T::SetOffsetMode)
      .Default(omRows);
})

}  // namespace kx
