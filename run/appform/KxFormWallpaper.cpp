#include "KxFormWallpaper.h"

#include <cstdlib>

namespace kx {

VCL_ENUM(TKxOffsetMode, omRows, omColumns)

TKxFormWallpaper::TKxFormWallpaper(TComponent* AOwner) : TKxExGraphicControl(AOwner), FImage(std::make_unique<TPicture>()) {
  FImage->OnChange = TNotifyEvent::Bind<&TKxFormWallpaper::PictureChanged>(this);
  SetAlign(alClient);
}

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
  const Integer Columns = (std::abs(FOffset - PW) + W) / PW;
  for (Integer I = 0; I <= Columns; ++I) {
    const Integer ShiftY = FOffsetMode == omColumns && (I & 1) ? FOffset - PH : 0;
    const Integer Rows = (std::abs(ShiftY) + H) / PH;
    for (Integer J = 0; J <= Rows; ++J) {
      const Integer ShiftX = FOffsetMode == omRows && (J & 1) ? FOffset - PW : 0;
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
