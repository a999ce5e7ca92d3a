// Bitmap output (stretching, tiling, masks, disabled looks) and images of
// windows painted into a device context.
#include <cmath>
#include <memory>

#include "KxcUtils.h"

namespace kx {

namespace {
TDeviceContext& DCOf(TBitmap& B) { return *TDeviceContext::FromHandle(B.Canvas()->GetHandle()); }

std::unique_ptr<TBitmap> NewBitmap(Integer W, Integer H, bool Mono) {
  auto B = std::make_unique<TBitmap>();
  if (Mono) B->SetMonochrome(true);
  B->SetSize(W, H);
  return B;
}

void Fill(TBitmap& B, TColor Color) {
  TBrushData Brush;
  Brush.Color = ColorToRGB(Color);
  DCOf(B).FillRect(TRect(0, 0, B.Width(), B.Height()), Brush);
}

// A monochrome copy of Source: pixels of Key become white (1), others black.
std::unique_ptr<TBitmap> MaskOf(TBitmap& Source, TColor Key) {
  auto M = NewBitmap(Source.Width(), Source.Height(), true);
  TDeviceContext& S = DCOf(Source);
  TColor Keep = S.SetBkColor(ColorToRGB(Key));
  DCOf(*M).BitBlt(0, 0, Source.Width(), Source.Height(), &S, 0, 0, SRCCOPY);
  S.SetBkColor(Keep);
  return M;
}

// Paints Color into Dest where Mask is white, at (DX, DY).
void PaintThroughMask(TBitmap& Dest, TBitmap& Mask, TColor Color, Integer DX, Integer DY) {
  TDeviceContext& D = DCOf(Dest);
  Integer Level = D.Save();
  TBrushData B;
  B.Color = ColorToRGB(Color);
  D.SelectBrush(B);
  D.SetTextColor(clBlack);
  D.SetBkColor(clWhite);
  D.BitBlt(DX, DY, Mask.Width(), Mask.Height(), &DCOf(Mask), 0, 0, 0x00E20746);
  D.Restore(Level);
}

// Image (SX, SY, W, H) to the target at (X, Y), leaving the target where the
// image has the transparent colour.
void PutImage(TDeviceContext& Target, Integer X, Integer Y, Integer W, Integer H, TBitmap& Image, Integer SX,
              Integer SY, bool Transparent, TColor Key) {
  if (W <= 0 || H <= 0) return;
  if (!Transparent) {
    Target.BitBlt(X, Y, W, H, &DCOf(Image), SX, SY, SRCCOPY);
    return;
  }
  auto Part = NewBitmap(W, H, false);
  TDeviceContext& P = DCOf(*Part);
  P.BitBlt(0, 0, W, H, &DCOf(Image), SX, SY, SRCCOPY);
  auto Mask = MaskOf(*Part, Key);
  auto Back = NewBitmap(W, H, false);
  TDeviceContext& Bk = DCOf(*Back);
  Bk.BitBlt(0, 0, W, H, &Target, X, Y, SRCCOPY);
  Bk.SetBkColor(clWhite);
  Bk.SetTextColor(clBlack);
  P.SetBkColor(clWhite);
  P.SetTextColor(clBlack);
  Bk.BitBlt(0, 0, W, H, &DCOf(*Mask), 0, 0, SRCAND);
  TDeviceContext& M = DCOf(*Mask);
  M.BitBlt(0, 0, W, H, &M, 0, 0, NOTSRCCOPY);
  P.BitBlt(0, 0, W, H, &M, 0, 0, SRCAND);
  Bk.BitBlt(0, 0, W, H, &P, 0, 0, SRCPAINT);
  Target.BitBlt(X, Y, W, H, &Bk, 0, 0, SRCCOPY);
}

// Every pixel of FromColor becomes ToColor: a mask of those pixels, and the
// new colour painted through it.
void ReplaceColor(TBitmap& Bitmap, TColor FromColor, TColor ToColor) {
  auto Mask = MaskOf(Bitmap, FromColor);
  PaintThroughMask(Bitmap, *Mask, ToColor, 0, 0);
}
}  // namespace

TColor GetTransparentColor(TBitmap* Bitmap, TcrvAutoTransparentColor Mode) {
  if (Mode == ftcUser || !IsItAFilledBitmap(Bitmap)) return clBlack;
  const Integer R = Bitmap->Width() - 1, B = Bitmap->Height() - 1;
  TPoint P = Mode == ftcLeftBottomPixel ? TPoint(0, B)
             : Mode == ftcRightTopPixel ? TPoint(R, 0)
             : Mode == ftcRightBottomPixel ? TPoint(R, B)
                                            : TPoint(0, 0);
  return DCOf(*Bitmap).GetPixel(P.X, P.Y);
}

bool IsItAFilledBitmap(TBitmap* Bitmap) { return Bitmap && Bitmap->Width() > 0 && Bitmap->Height() > 0; }

void CreateBitmapExt(HDC DC, TBitmap* Source, TRect& R, Integer X, Integer Y, TcrvWallpaperOption Wallpaper,
                     TcrvDrawState DrawState, bool Transparent, TColor TransparentColor, TColor) {
  TDeviceContext* Target = TDeviceContext::FromHandle(DC);
  if (!Target || !IsItAFilledBitmap(Source)) return;
  const Integer OX = R.Left + X, OY = R.Top + Y;
  Integer W = Source->Width(), H = Source->Height();
  auto Work = NewBitmap(W, H, false);
  Fill(*Work, TransparentColor);
  TDeviceContext& WD = DCOf(*Work);
  switch (DrawState) {
    case fdsDisabled: {
      // The dark pixels of the source, embossed on the button face. The mask
      // is taken from a colour copy, so a monochrome source (whose copy to a
      // mask would keep its bits as they are) gives its black pixels too.
      WD.SetTextColor(clBlack);
      WD.SetBkColor(clWhite);
      WD.BitBlt(0, 0, W, H, &DCOf(*Source), 0, 0, SRCCOPY);
      auto Mask = MaskOf(*Work, clBlack);
      Fill(*Work, clBtnFace);
      PaintThroughMask(*Work, *Mask, clBtnHighlight, 1, 1);
      PaintThroughMask(*Work, *Mask, clBtnShadow, 0, 0);
      break;
    }
    case fdsDelicate:
      WD.BitBlt(0, 0, W, H, &DCOf(*Source), 0, 0, SRCCOPY);
      ReplaceColor(*Work, clWhite, clBtnHighlight);
      ReplaceColor(*Work, clGray, clBtnShadow);
      break;
    default: WD.BitBlt(0, 0, W, H, &DCOf(*Source), 0, 0, SRCCOPY); break;
  }
  Integer NW = W, NH = H;
  if (Wallpaper == fwoStretch) {
    NW = R.Width();
    NH = R.Height();
  } else if (Wallpaper == fwoPropStretch) {
    const double Scale = std::min(double(R.Width()) / W, double(R.Height()) / H);
    NW = Integer(std::trunc(W * Scale));
    NH = Integer(std::trunc(H * Scale));
  }
  const TColor Key = DrawState == fdsDisabled ? clBtnFace : TransparentColor;
  // Only what the target can show is built and copied: a huge R costs no
  // more than the visible part of it.
  const TRect Clip = Target->ClipBox();
  if (NW != W || NH != H) {
    if (NW <= 0 || NH <= 0) return;
    TRect Seen;
    if (!IntersectRect(Seen, TRect(OX, OY, OX + NW, OY + NH), Clip)) return;
    // The visible part of the stretched image: the same pixels as a part of
    // the whole stretched copy.
    auto Scaled = NewBitmap(Seen.Width(), Seen.Height(), false);
    const Integer SX = OX - Seen.Left, SY = OY - Seen.Top;
    DCOf(*Scaled).StretchBlt(TRect(SX, SY, SX + NW, SY + NH), &WD, TRect(0, 0, W, H), SRCCOPY);
    return PutImage(*Target, Seen.Left, Seen.Top, Seen.Width(), Seen.Height(), *Scaled, 0, 0, Transparent, Key);
  }
  if (Wallpaper != fwoTile) return PutImage(*Target, OX, OY, W, H, *Work, 0, 0, Transparent, Key);
  // Tiles from the first one that meets the clip box to the last one.
  auto FirstTile = [](Integer Origin, Integer Size, Integer ClipStart) {
    return ClipStart <= Origin ? Origin : Origin + Integer((Int64(ClipStart) - Origin) / Size * Size);
  };
  const Integer EndX = std::min(R.Right, Clip.Right), EndY = std::min(R.Bottom, Clip.Bottom);
  for (Integer TX = FirstTile(OX, W, Clip.Left); TX < EndX; TX += W)
    for (Integer TY = FirstTile(OY, H, Clip.Top); TY < EndY; TY += H)
      PutImage(*Target, TX, TY, std::min(W, R.Right - TX), std::min(H, R.Bottom - TY), *Work, 0, 0, Transparent, Key);
}

void DrawBitmapExt(HDC DC, TBitmap* Source, const TRect& R, Integer X, Integer Y, TcrvWallpaperOption Wallpaper,
                   TcrvDrawState DrawState, bool Transparent, TColor TransparentColor, TColor DisabledMaskColor) {
  TRect Copy = R;
  CreateBitmapExt(DC, Source, Copy, X, Y, Wallpaper, DrawState, Transparent, TransparentColor, DisabledMaskColor);
}

// ---------------------------------------------------------------------------
// Images of windows
// ---------------------------------------------------------------------------
namespace {
struct TSavedState {
  TDeviceContext& D;
  Integer Level = D.Save();
  ~TSavedState() { D.Restore(Level); }
};

void PaintByMessage(TControl* Child, TDeviceContext& D, HDC DC, const TPoint& Origin) {
  TSavedState Keep{D};
  D.SetViewportOrg(Origin);
  D.IntersectClipRect(TRect(0, 0, Child->Width(), Child->Height()));
  Child->Perform(WM_PAINT, WPARAM(DC), 0);
}
}  // namespace

void GetParentImageRect(TControl* Control, const TRect& R, HDC DC) {
  TDeviceContext* D = TDeviceContext::FromHandle(DC);
  TWinControl* P = Control ? Control->Parent() : nullptr;
  if (!D || !P) return;
  TRect C;
  IntersectRect(C, Control->BoundsRect(), R);
  {
    TSavedState Keep{*D};
    D->SetViewportOrg(TPoint(-R.Left, -R.Top));
    D->IntersectClipRect(TRect(0, 0, R.Right, R.Bottom));
    TKxcPublicWinControl::PaintWindowOf(P, DC);
  }
  for (Integer I = 0; I < P->ControlCount(); ++I) {
    TControl* Child = P->Controls(I);
    if (Child == Control) break;
    if (dynamic_cast<TWinControl*>(Child) || !Child->Visible()) continue;
    TRect Meet;
    if (!IntersectRect(Meet, Child->BoundsRect(), C)) continue;
    PaintByMessage(Child, *D, DC, TPoint(Child->Left() - R.Left, Child->Top() - R.Top));
  }
}

void GetWindowImageFrom(TWinControl* Control, Integer X, Integer Y, bool DrawSelf, bool DrawChildWindows, HDC DC) {
  TDeviceContext* D = TDeviceContext::FromHandle(DC);
  if (!D || !Control) return;
  if (DrawSelf) {
    TSavedState Keep{*D};
    D->SetViewportOrg(TPoint(X, Y));
    TKxcPublicWinControl::PaintWindowOf(Control, DC);
  }
  for (Integer I = 0; I < Control->ControlCount(); ++I) {
    TControl* Child = Control->Controls(I);
    auto* Win = dynamic_cast<TWinControl*>(Child);
    // What cannot be seen is not part of the image, windowed or not.
    if (!Child->Visible()) continue;
    if (DrawChildWindows && Win) {
      GetWindowImageFrom(Win, X + Child->Left(), Y + Child->Top(), true, true, DC);
      continue;
    }
    PaintByMessage(Child, *D, DC, TPoint(X + Child->Left(), Y + Child->Top()));
  }
}

void GetWindowImage(TWinControl* Control, bool DrawSelf, bool DrawChildWindows, HDC DC) {
  GetWindowImageFrom(Control, 0, 0, DrawSelf, DrawChildWindows, DC);
}

}  // namespace kx
