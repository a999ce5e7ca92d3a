/*
 * Paints banded gradients, copies chosen attributes from one font to another and gives four extra
 * cursor numbers a shape. The gradient code cuts the rectangle into equal bands along one axis,
 * fills each with a solid blend of the two end colours and finishes with a tail strip, all under
 * one canvas lock. The cursor numbers depend on the global Screen: InitUnit fills them in when the
 * unit starts and FinalUnit resets them when it ends.
 */
#include "KxQuillUtils.h"

#include <algorithm>

#include "Units.h"
#include "vcl/Forms.h"

namespace kx {

VCL_ENUM(TFillDirection, fdTopDown, fdBottomUp, fdLeftRight, fdRightLeft)
VCL_ENUM(TKxTrackFontOption, hoFollowFont, hoPreserveCharSet, hoPreserveColor, hoPreserveHeight,
         hoPreserveName, hoPreservePitch, hoPreserveStyle)
VCL_SET(TKxTrackFontOptions, TKxTrackFontOption)

namespace {

struct TCanvasLock {
  explicit TCanvasLock(TCanvas* C) : Canvas(C) { Canvas->Lock(); }
  ~TCanvasLock() { Canvas->Unlock(); }
  TCanvas* Canvas;
};

void FillSolid(TDeviceContext& DC, const TRect& R, TColor Color) {
  TBrushData B;
  B.Color = Color;
  DC.FillRect(R, B);
}

// One channel of band I of Bands, wrapped to a byte as the OS's RGB does.
Byte BandChannel(Byte From, Byte To, Integer I, Integer Bands) {
  // The difference is taken as a signed Integer, so falling channels work too: from 200 to 100
  // over 3 bands gives 200, 150, 100. Bands must be at least 2, or the divisor is zero.
  return Byte(From + MulDiv(I, Integer(To) - Integer(From), Bands - 1));
}

}  // namespace

void GradientFillRect(TCanvas* Canvas, const TRect& ARect, TColor StartColor, TColor EndColor,
                      TFillDirection Direction, Byte Colors) {
  if (!Canvas) return;
  // Held by a local object so that the early returns below also unlock the canvas.
  TCanvasLock Lock(Canvas);
  if (StartColor == clNone && EndColor == clNone) return;
  // The device context has no mapping modes other than pixels: an empty
  // rectangle covers nothing.
  if (ARect.IsEmpty()) return;
  TColor From = ColorToRGB(StartColor), To = ColorToRGB(EndColor);
  bool Vertical = Direction == fdTopDown || Direction == fdBottomUp;
  // After the swap From always belongs to the top or left edge, so the band loop and the tail need
  // no reversed case.
  if (Direction == fdBottomUp || Direction == fdRightLeft) std::swap(From, To);
  TDeviceContext& DC = *Canvas->DC();
  if (Colors < 2 || From == To) {
    FillSolid(DC, ARect, From);
    return;
  }
  Integer Extent = Vertical ? ARect.Height() : ARect.Width();
  // The lower bound of 2 protects the division in BandChannel. An extent of 103 with 10 colours
  // gives 10 bands of 10 pixels and a tail of 3; an extent of 1 gives 2 bands of size 0, so the
  // loop is skipped and the tail alone paints the pixel.
  Integer Bands = std::max(2, std::min(Integer(Colors), Extent));
  Integer BandSize = Extent / Bands;
  Canvas->Pen()->SetStyle(psSolid);
  Canvas->Pen()->SetMode(pmCopy);
  if (BandSize > 0) {
    for (Integer I = 0; I < Bands; ++I) {
      TColor C = TColor(RGB(BandChannel(GetRValue(From), GetRValue(To), I, Bands),
                            BandChannel(GetGValue(From), GetGValue(To), I, Bands),
                            BandChannel(GetBValue(From), GetBValue(To), I, Bands)));
      TRect Band = ARect;
      if (Vertical) {
        Band.Top = ARect.Top + I * BandSize;
        Band.Bottom = Band.Top + BandSize;
      } else {
        Band.Left = ARect.Left + I * BandSize;
        Band.Right = Band.Left + BandSize;
      }
      FillSolid(DC, Band, C);
    }
  }
  Integer Rest = Extent % Bands;
  if (Rest > 0) {
    TRect Tail = ARect;
    if (Vertical)
      Tail.Top = ARect.Bottom - Rest;
    else
      Tail.Left = ARect.Right - Rest;
    FillSolid(DC, Tail, To);
  }
}

void UpdateTrackFont(TFont* TrackFont, TFont* Font, TKxTrackFontOptions TrackOptions) {
  // With DefaultTrackFontOptions the character set, height, name and pitch are copied, while
  // colour and style stay as they were.
  if (!TrackFont || !Font || !TrackOptions.Contains(hoFollowFont)) return;
  if (!TrackOptions.Contains(hoPreserveCharSet)) TrackFont->SetCharset(Font->GetCharset());
  if (!TrackOptions.Contains(hoPreserveColor)) TrackFont->SetColor(Font->GetColor());
  if (!TrackOptions.Contains(hoPreserveHeight)) TrackFont->SetHeight(Font->GetHeight());
  if (!TrackOptions.Contains(hoPreserveName)) TrackFont->SetName(Font->GetName());
  if (!TrackOptions.Contains(hoPreservePitch)) TrackFont->SetPitch(Font->GetPitch());
  if (!TrackOptions.Contains(hoPreserveStyle)) TrackFont->SetStyle(Font->GetStyle());
}

namespace {

// The library's drag cursors are the framework's drag cursors under the
// library's own numbers.
void InitUnit() {
  if (!Screen) return;
  try {
    // Three of the four numbers share the crMultiDrag shape; only crDragAlt takes crDrag.
    Screen->SetCursors(crMultiDragLink, Screen->GetCursors(crMultiDrag));
    Screen->SetCursors(crDragAlt, Screen->GetCursors(crDrag));
    Screen->SetCursors(crMultiDragAlt, Screen->GetCursors(crMultiDrag));
    Screen->SetCursors(crMultiDragLinkAlt, Screen->GetCursors(crMultiDrag));
  } catch (...) {
    // A screen without cursors leaves the numbers on the arrow.
  }
}

void FinalUnit() {
  // Screen may already be gone at shutdown.
  if (!Screen) return;
  for (TCursor C : {crMultiDragLink, crDragAlt, crMultiDragAlt, crMultiDragLinkAlt}) Screen->SetCursors(C, 0);
}

}  // namespace

VCL_UNIT(KxQuillUtils, "", InitUnit, FinalUnit)

}  // namespace kx
