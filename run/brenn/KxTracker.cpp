// The painted track bar: geometry, the value <-> position mapping, mouse
// dragging and the off-screen paint.
#include "KxTracker.h"

#include <algorithm>
#include <cmath>

#include "TypInfo.h"
#include "vcl/ComponentWatch.h"

namespace kx {

// Maps a value in a range to a thumb position in pixels and back, and paints the bar. Two paths
// meet in FThumbPosition: property and size changes go from value to position through
// UpdatePosition, while the mouse goes from position to value through UpdateValue and reports
// through DoChangedValue. The geometry has an order: SetThumbMinMax finds the ends of the thumb's
// travel, SetTrackRect and the position build on them, and SetThumbRect builds on the position.
// While a form file is read, range and value are stored unchecked, and Loaded then puts them
// right.
VCL_ENUM(TktbOrientation, ktbHorizontal, ktbVertical)

VCL_CLASS_EX(TKxTracker, TKxExCustomControl, &DefaultFactory<TKxTracker>, {
  using C = TKxTracker;
  Published<C>(Rec)
      .RedeclareDefaults({{"Width", 150}, {"Height", 24}})
      .Prop("Minimum", &C::GetMinimum, &C::SetMinimum).Default(0)
      .Prop("Maximum", &C::GetMaximum, &C::SetMaximum).Default(100)
      .Prop("Value", &C::GetValue, &C::SetValue).Default(0)
      .Prop("Orientation", &C::GetOrientation, &C::SetOrientation).Default(ktbHorizontal)
      .Prop("BackBitmap", &C::GetBackBitmap, &C::SetBackBitmap)
      .Prop("BackColor", &C::GetBackColor, &C::SetBackColor).Type(TypeInfoColor()).Default(0xC0C0C0)
      .Prop("BackBorder", &C::GetBackBorder, &C::SetBackBorder).Default(false)
      .Prop("TrackColor", &C::GetTrackColor, &C::SetTrackColor).Type(TypeInfoColor()).Default(0x808080)
      .Prop("TrackPositionColored", &C::GetTrackPositionColored, &C::SetTrackPositionColored).Default(false)
      .Prop("TrackBorder", &C::GetTrackBorder, &C::SetTrackBorder).Default(true)
      .Prop("BorderColor", &C::GetBorderColor, &C::SetBorderColor).Type(TypeInfoColor()).Default(0)
      .Prop("ThumbColor", &C::GetThumbColor, &C::SetThumbColor).Type(TypeInfoColor()).Default(0xC0C0C0)
      .Prop("ThumbBorder", &C::GetThumbBorder, &C::SetThumbBorder).Default(false)
      .Prop("ThumbWidth", &C::GetThumbWidth, &C::SetThumbWidth).Default(20)
      .Prop("ThumbHeight", &C::GetThumbHeight, &C::SetThumbHeight).Default(16)
      .Prop("TrackHeight", &C::GetTrackHeight, &C::SetTrackHeight).Default(6)
      .Prop("ShowCaption", &C::GetShowCaption, &C::SetShowCaption).Default(true)
      .Prop("CaptionColor", &C::GetCaptionColor, &C::SetCaptionColor).Type(TypeInfoColor()).Default(0)
      .Prop("CaptionBold", &C::GetCaptionBold, &C::SetCaptionBold).Default(false)
      .Prop("OnChangedValue", &C::OnChangedValue);
})

namespace {
// In the default rounding mode halves go to the even neighbour: 2.5 gives 2, 3.5 gives 4.
Integer TrackerRound(double V) { return Integer(std::nearbyint(V)); }
}  // namespace

TKxTracker::TKxTracker(TComponent* AOwner) : TKxExCustomControl(AOwner), FBackBitmap(std::make_unique<TBitmap>()) {
  ControlStyle.Include(csCaptureMouse);  // a drag goes on past the bar's ends
  FBackBitmap->OnChange = [this](TObject* S) { BackBitmapChanged(S); };
  SetBounds(Left(), Top(), 150, 24);
  SetThumbMinMax();
  SetTrackRect();
  UpdatePosition();
  SetThumbRect();
}

// The handler captured this bar, so it is taken off before the bar's members are destroyed.
TKxTracker::~TKxTracker() { FBackBitmap->OnChange = nullptr; }

namespace {
bool TrackerLoading(const TComponent* C) { return C->ComponentState().Contains(csLoading); }
}  // namespace

void TKxTracker::Loaded() {
  TKxExCustomControl::Loaded();
  if (FMinimum >= FMaximum) {  // a damaged file: the default range
    FMinimum = 0;
    FMaximum = 100;
  }
  // Must follow the range repair, as clamp needs a lower bound that is not above the upper one.
  FValue = std::clamp(FValue, FMinimum, FMaximum);
  UpdatePosition();
}

void TKxTracker::SetMinimum(Integer V) {
  // Properties arrive one at a time, so a check against a maximum not yet read could refuse a good
  // minimum: 200 from a range of 200 to 300 would fail against the default 100.
  if (TrackerLoading(this)) {
    FMinimum = V;
    return;
  }
  // Refusing a minimum at or above the maximum keeps the span above zero. To go from 0..100 to
  // 200..300, set the maximum first, or the new minimum is ignored.
  if (V == FMinimum || V >= FMaximum) return;
  FMinimum = V;
  if (FValue < FMinimum) FValue = FMinimum;
  UpdatePosition();
}

void TKxTracker::SetMaximum(Integer V) {
  if (TrackerLoading(this)) {
    FMaximum = V;
    return;
  }
  if (V == FMaximum || V <= FMinimum) return;
  FMaximum = V;
  if (FValue > FMaximum) FValue = FMaximum;
  UpdatePosition();
}

void TKxTracker::SetValue(Integer V) {
  if (TrackerLoading(this)) {
    FValue = V;
    return;
  }
  // A value out of range is dropped, not clamped: 150 in 0..100 changes nothing. A change made
  // here does not raise OnChangedValue, which reports the mouse's work.
  if (V == FValue || V < FMinimum || V > FMaximum) return;
  FValue = V;
  UpdatePosition();
}

void TKxTracker::SetOrientation(TktbOrientation V) {
  if (V == FOrientation) return;
  FOrientation = V;
  // In the designer the bar turns by swapping width and height; at run time its bounds stay.
  // FOrientation is already set, so geometry recomputed on the resize follows the new direction.
  if (ComponentState().Contains(csDesigning)) SetBounds(Left(), Top(), Height(), Width());
  SetThumbMinMax();
  SetTrackRect();
  UpdatePosition();
}

// Fills the owned bitmap instead of replacing it, so the OnChange set in the constructor stays in
// place.
void TKxTracker::SetBackBitmap(TBitmap* V) { FBackBitmap->Assign(V); }

void TKxTracker::SetThumbWidth(Integer V) {
  if (V == FThumbWidth) return;
  FThumbWidth = V;
  SetThumbMinMax();
  SetThumbRect();
  SetTrackRect();
  Invalidate();
}

void TKxTracker::SetThumbHeight(Integer V) {
  if (V == FThumbHeight || V >= Height()) return;
  FThumbHeight = V;
  SetThumbMinMax();
  SetThumbRect();
  SetTrackRect();
  Invalidate();
}

void TKxTracker::SetTrackHeight(Integer V) {
  if (V == FTrackHeight || V >= (FOrientation == ktbHorizontal ? Height() : Width())) return;
  FTrackHeight = V;
  SetTrackRect();
  Invalidate();
}

// Half a thumb plus a margin of 5 pixels at both ends. Width 150 and thumb width 20 give 15 and
// 135, a travel of 120, and the thumb stops 5 pixels short of the bar's edge.
void TKxTracker::SetThumbMinMax() {
  if (FOrientation == ktbHorizontal) {
    FThumbMin = FThumbWidth / 2 + 5;
    FThumbMax = Width() - FThumbMin;
  } else {
    FThumbMin = FThumbHeight / 2 + 5;
    FThumbMax = Height() - FThumbMin;
  }
}

void TKxTracker::SetTrackRect() {
  const Integer W = Width(), H = Height();
  if (FOrientation == ktbHorizontal) {
    // Height 24 and track height 6 give M = 9 and a track from 9 to 15. An odd difference makes it
    // a pixel thicker: height 25 gives 9 to 16.
    const Integer M = (H - FTrackHeight) / 2;
    FTrackRect = TRect(FThumbMin, M, FThumbMax, H - M);
    // Widens the press area from the track to the thumb's thickness: thumb 16 and track 6 give G =
    // 5, so 4 to 20 in a bar 24 high. Its ends stay those of the track.
    const Integer G = (FThumbHeight - FTrackHeight) / 2;
    FHitRect = TRect(FTrackRect.Left, FTrackRect.Top - G, FTrackRect.Right, FTrackRect.Bottom + G);
  } else {
    const Integer M = (W - FTrackHeight) / 2;
    FTrackRect = TRect(M, FThumbMin, W - M, FThumbMax);
    const Integer G = (FThumbWidth - FTrackHeight) / 2;
    FHitRect = TRect(FTrackRect.Left - G, FTrackRect.Top, FTrackRect.Right + G, FTrackRect.Bottom);
  }
}

// Both sides take half the thumb, rounded down, so a horizontal thumb width of 21 is drawn 20
// wide.
void TKxTracker::SetThumbRect() {
  const Integer W = Width(), H = Height(), P = FThumbPosition;
  if (FOrientation == ktbHorizontal) {
    const Integer T = (H - FThumbHeight) / 2;
    FThumbRect = TRect(P - FThumbWidth / 2, T, P + FThumbWidth / 2, H - T);
  } else {
    const Integer L = (W - FThumbWidth) / 2;
    FThumbRect = TRect(L, P - FThumbHeight / 2, W - L, P + FThumbHeight / 2);
  }
}

void TKxTracker::UpdateValue() {
  // A track with no length (a bar narrower than two thumbs) has one value.
  if (FThumbMax <= FThumbMin) {
    FValue = FMinimum;
    return;
  }
  // The thumb keeps the mouse's position and does not snap to the rounded value. With a range of
  // 0..10 and a travel of 15 to 135, position 50 gives 2.92, so the value is 3, while
  // UpdatePosition would put 3 at 51.
  FValue = TrackerRound(double(FThumbPosition - FThumbMin) / (FThumbMax - FThumbMin) * (double(FMaximum) - FMinimum) +
                     FMinimum);
}

void TKxTracker::UpdatePosition() {
  // In floating point: the range may span more than the integer type holds.
  // While a form file is read the ends may meet for a moment.
  const double Span = double(FMaximum) - FMinimum;
  // Value 25 in 0..100 with a travel of 15 to 135 gives 15 + 0.25 * 120 = 45. An empty span puts
  // the thumb at the start instead of dividing by zero.
  FThumbPosition =
      FThumbMin + (Span > 0 ? TrackerRound((double(FValue) - FMinimum) / Span * (FThumbMax - FThumbMin)) : 0);
  SetThumbRect();
  Invalidate();
}

void TKxTracker::BoundsChanged() {
  TKxExCustomControl::BoundsChanged();
  SetThumbMinMax();
  SetTrackRect();
  UpdatePosition();
}

// Reports the background as done: Paint covers the client area from its bitmap, and erasing first
// would flicker.
bool TKxTracker::DoEraseBackground(TCanvas*, LPARAM) { return true; }

void TKxTracker::DoChangedValue(Integer NewValue) {
  if (OnChangedValue) OnChangedValue(this, NewValue);
}

void TKxTracker::MouseDown(TMouseButton Button, TShiftState Shift, Integer X, Integer Y) {
  // Inherited handling first, so OnMouseDown sees every press; its handler
  // may free the bar.
  TComponentWatch Watch(this);
  TKxExCustomControl::MouseDown(Button, Shift, X, Y);
  if (Watch.Gone()) return;
  if (Button != mbLeft || !PtInRect(FHitRect, TPoint(X, Y))) return;
  FDragging = true;
  FThumbPosition = FOrientation == ktbHorizontal ? X : Y;
  UpdateValue();
  SetThumbRect();
  Invalidate();
  // Comes last because the handler may free the bar. It is called for a press that leaves the
  // value unchanged too.
  DoChangedValue(FValue);
}

void TKxTracker::MouseMove(TShiftState Shift, Integer X, Integer Y) {
  TKxExCustomControl::MouseMove(Shift, X, Y);
  if (!Shift.Contains(ssLeft) || !FDragging) return;
  Integer P = FOrientation == ktbHorizontal ? X : Y;
  const Integer Start = FOrientation == ktbHorizontal ? FTrackRect.Left : FTrackRect.Top;
  const Integer End = FOrientation == ktbHorizontal ? FTrackRect.Right : FTrackRect.Bottom;
  // Past an end the thumb stops there: with a travel of 15 to 135, a mouse at 170 gives 135 and so
  // the maximum.
  if (P < Start) P = FThumbMin;
  if (P > End) P = FThumbMax;
  FThumbPosition = P;
  UpdateValue();
  SetThumbRect();
  Invalidate();
  DoChangedValue(FValue);
}

void TKxTracker::MouseUp(TMouseButton Button, TShiftState Shift, Integer X, Integer Y) {
  // Cleared before the inherited call, so an OnMouseUp handler runs with the drag already over.
  FDragging = false;
  TKxExCustomControl::MouseUp(Button, Shift, X, Y);
}

void TKxTracker::Paint() {
  const Integer W = Width(), H = Height();
  TBitmap Off(ClientWidth(), ClientHeight());
  // Copies the finished picture to the screen when Paint ends. Copy is declared after Off and so
  // destroyed before it, while the bitmap still exists.
  struct TCopyOnExit {
    TCanvas* To;
    TBitmap* From;
    ~TCopyOnExit() { To->Draw(0, 0, From); }
  } Copy{Canvas(), &Off};
  SetThumbMinMax();
  SetThumbRect();
  SetTrackRect();
  TCanvas* C = Off.Canvas();
  // Both sizes must be above zero, as they divide the client size below.
  if (FBackBitmap->GetWidth() > 0 && FBackBitmap->GetHeight() > 0) {
    const Integer TW = FBackBitmap->GetWidth(), TH = FBackBitmap->GetHeight();
    // The <= adds the tile that covers the remainder: width 150 with 64 pixel tiles needs columns
    // 0 to 2.
    for (Integer Col = 0; Col <= ClientWidth() / TW; ++Col)
      for (Integer Row = 0; Row <= ClientHeight() / TH; ++Row) C->Draw(Col * TW, Row * TH, FBackBitmap.get());
  } else {
    C->Brush()->SetStyle(bsSolid);
    C->Brush()->SetColor(FBackColor);
    C->Pen()->SetStyle(psSolid);
    C->Pen()->SetWidth(1);
    C->Pen()->SetColor(FBackBorder ? FBorderColor : FBackColor);
    C->Rectangle(0, 0, W, H);
  }
  TColor Track = FTrackColor;
  if (FTrackPositionColored) {
    // Scales the colour's channels by the value's place in the range: 0x808080 is black at the
    // minimum, 0x404040 halfway and unchanged at the maximum.
    const double F = (double(FValue) - FMinimum) / (double(FMaximum) - FMinimum);
    const Cardinal RGB = Cardinal(ColorToRGB(FTrackColor));
    const Cardinal R = Cardinal((RGB & 0xFF) * F), G = Cardinal(((RGB >> 8) & 0xFF) * F),
                   B = Cardinal(((RGB >> 16) & 0xFF) * F);
    Track = TColor(R | (G << 8) | (B << 16));
  }
  C->Brush()->SetStyle(bsSolid);
  C->Brush()->SetColor(Track);
  C->FillRect(FTrackRect);
  C->Pen()->SetStyle(psSolid);
  if (FTrackBorder) {
    // Frame3D shrinks the rectangle it is given, so it gets a copy and FTrackRect keeps its size.
    // Dark above and light below make the track look sunken; the thumb swaps them to look raised.
    TRect R = FTrackRect;
    Frame3D(C, R, clBlack, clBtnHighlight, 1);
  }
  C->Brush()->SetColor(FThumbColor);
  C->FillRect(FThumbRect);
  {
    TRect R = FThumbRect;
    Frame3D(C, R, clBtnHighlight, clBlack, 1);
  }
  if (FShowCaption) {
    C->Brush()->SetStyle(bsClear);
    // A copy of the control's font style, in which FCaptionBold alone decides on bold, whatever
    // the font itself says.
    TFontStyles S = GetFont()->GetStyle();
    if (FCaptionBold)
      S.Include(fsBold);
    else
      S.Exclude(fsBold);
    C->Font()->SetStyle(S);
    C->Font()->SetColor(FCaptionColor);
    String Text = IntToStr(FValue);
    // The caption is held to the thumb's rectangle, so a number too wide for it ends in an
    // ellipsis.
    TRect R = FThumbRect;
    C->DC()->DrawText(Text, R, DT_SINGLELINE | DT_CENTER | DT_VCENTER | DT_END_ELLIPSIS);
  }
}

}  // namespace kx
