/*
 * Paints control backgrounds, close buttons and scroll arrows, and protects device contexts while
 * controls print their client area. A background is either a plain fill or the parent's own
 * drawing, made by sending the parent its erase message with the origin shifted to the child's
 * place. For buttons, GetElementDetails packs an element into part and state numbers and
 * DrawElement unpacks them, so the two must change together. InitUnit puts a context-restoring
 * handler in front of the earlier print-client handler, and FinalUnit takes it out if it is still
 * the current one.
 */
#include "KxThemes.h"

#include <algorithm>

#include "Units.h"

namespace kx {

VCL_CLASS(TThemeServices, TObject)

namespace {

// Restores a device context to a saved level however the scope is left.
class TSavedDC {
 public:
  // DC must not be null, since it is used at once; the users below check the result of FromHandle
  // first.
  explicit TSavedDC(TDeviceContext* DC) : FDC(DC), FLevel(DC->Save()) {}
  ~TSavedDC() { FDC->Restore(FLevel); }
  // A copy would restore the same level a second time.
  TSavedDC(const TSavedDC&) = delete;
  TSavedDC& operator=(const TSavedDC&) = delete;

 private:
  TDeviceContext* FDC;
  Integer FLevel;
};

// Lets Control's parent erase (and, with PaintClient, paint) into DC as if
// DC were the parent's, shifted so that the parent's point Offset lands on
// DC's current origin. Clip (in DC's current coordinates) limits what the
// parent may touch; null leaves the clip as it is.
void PerformEraseBackground(TControl* Control, HDC DC, const TPoint& Offset, const TRect* Clip,
                            bool PaintClient = false) {
  TWinControl* Parent = Control->Parent();
  TDeviceContext* D = TDeviceContext::FromHandle(DC);
  if (!Parent || !D) return;
  TSavedDC Saved(D);
  // Clipping comes before the origin moves, because Clip is given in the unshifted coordinates.
  if (Clip) D->IntersectClipRect(*Clip);
  // For a control at (10, 20) and an origin of (0, 0), the origin becomes (10, 20), so the
  // parent's pixel at that point lands on the child's top left corner.
  if (Offset != TPoint()) D->SetWindowOrg(D->WindowOrg() + Offset);
  Parent->Perform(WM_ERASEBKGND, WPARAM(DC), LPARAM(DC));
  if (PaintClient) Parent->Perform(WM_PRINTCLIENT, WPARAM(DC), LPARAM(PRF_CLIENT));
}

// Whether the control shows a plain fill rather than its parent's background.
bool FillsSolid(TControl* Control, TColor Color, bool NeedsParentBackground) {
  if (!Control || Control->ComponentState().Contains(csDesigning)) return true;
  TWinControl* Parent = Control->Parent();
  if (!Parent) return true;
  TColor ParentColor = Parent->GetColor();
  // The RGB comparison treats a system colour and a literal of the same value as equal. A control
  // whose colour really differs from its parent's gets its own fill.
  if (Color != ParentColor && ColorToRGB(Color) != ColorToRGB(ParentColor)) return true;
  if (!ThemeServices()->ThemesEnabled()) return true;
  // csParentBackground matters only to callers that pass NeedsParentBackground; for the others the
  // parent shows through at this point.
  return NeedsParentBackground && !Control->ControlStyle.Contains(csParentBackground);
}

void PaintParentBackground(TControl* Control, HDC DC, const TRect& R) {
  // Windowed controls without double buffering take the handle route, which also has the parent
  // paint its client content. Graphic and double-buffered controls get the erase step alone.
  // FillsSolid has already established that Control and its parent exist.
  auto* Win = dynamic_cast<TWinControl*>(Control);
  if (Win && !Win->GetDoubleBuffered()) {
    ThemeServices()->DrawParentBackground(Win->Handle(), DC, nullptr, false, &R);
    return;
  }
  PerformEraseBackground(Control, DC, TPoint(Control->Left(), Control->Top()), &R);
}

}  // namespace

void TThemeServices::DrawParentBackground(HWND Wnd, HDC DC, const void* Details, bool OnlyIfTransparent,
                                          const TRect* Bounds) {
  TWinControl* Control = FindControl(Wnd);
  if (!Control) return;
  PerformEraseBackground(Control, DC, TPoint(Control->Left(), Control->Top()), Bounds, true);
}

namespace {

constexpr Integer WP_CLOSEBUTTON = 18;
constexpr Integer WP_SMALLCLOSEBUTTON = 19;
constexpr Integer SBP_ARROWBTN = 1;
constexpr Integer StateNormal = 1;
constexpr Integer StatePushed = 3;

// The order is fixed by DrawElement, which casts a state group number from 0 to 3 to this type.
enum class TArrow { Up, Down, Left, Right };

TBrushData SolidBrush(TColor Color) {
  TBrushData B;
  B.Color = ColorToRGB(Color);
  return B;
}

void FillBox(TDeviceContext* D, Integer L, Integer T, Integer R, Integer B, TColor Color) {
  // Right and bottom are exclusive. Empty boxes are skipped, so DrawBevel can pass strips that
  // vanish on very small buttons.
  if (R > L && B > T) D->FillRect(TRect(L, T, R, B), SolidBrush(Color));
}

// A classic two-pixel bevel: raised for a normal button, sunken when pushed.
void DrawBevel(TDeviceContext* D, const TRect& R, bool Pushed) {
  // The Light colours go to the top and left edges, the Dark ones to the bottom and right, so a
  // pushed button has dark tones in the Light variables.
  const TColor OuterLight = Pushed ? cl3DDkShadow : clBtnHighlight;
  const TColor OuterDark = Pushed ? clBtnHighlight : cl3DDkShadow;
  const TColor InnerDark = Pushed ? clBtnHighlight : clBtnShadow;
  const TColor InnerLight = Pushed ? clBtnShadow : clBtnFace;
  FillBox(D, R.Left, R.Top, R.Right, R.Bottom, clBtnFace);
  // The light strips stop one pixel short, leaving the top right and bottom left corners to the
  // dark strips. On a button 10 wide this one covers x 0 to 8, and the right edge takes 9.
  FillBox(D, R.Left, R.Top, R.Right - 1, R.Top + 1, OuterLight);
  FillBox(D, R.Left, R.Top, R.Left + 1, R.Bottom - 1, OuterLight);
  FillBox(D, R.Left, R.Bottom - 1, R.Right, R.Bottom, OuterDark);
  FillBox(D, R.Right - 1, R.Top, R.Right, R.Bottom, OuterDark);
  FillBox(D, R.Left + 1, R.Top + 1, R.Right - 2, R.Top + 2, InnerLight);
  FillBox(D, R.Left + 1, R.Top + 1, R.Left + 2, R.Bottom - 2, InnerLight);
  FillBox(D, R.Left + 1, R.Bottom - 2, R.Right - 1, R.Bottom - 1, InnerDark);
  FillBox(D, R.Right - 2, R.Top + 1, R.Right - 1, R.Bottom - 1, InnerDark);
}

// The square the glyph fits in: centred in R, inside the bevel, shifted one
// pixel right and down when the button is pushed.
TRect GlyphBox(const TRect& R, bool Pushed) {
  const Integer Side = std::min(R.Width(), R.Height());
  // A 20 by 16 button has Side 16, Margin 4 and Size 8, so the box starts at (6, 4), or (7, 5)
  // when pushed. A Side of 7 or less leaves under 2 pixels, and the glyph is not drawn.
  const Integer Margin = std::max<Integer>(3, Side / 4);
  const Integer Size = std::max<Integer>(0, Side - 2 * Margin);
  const Integer Shift = Pushed ? 1 : 0;
  return Bounds(R.Left + (R.Width() - Size) / 2 + Shift, R.Top + (R.Height() - Size) / 2 + Shift, Size, Size);
}

void DrawCross(TDeviceContext* D, const TRect& G) {
  if (G.Width() < 2) return;
  TPenData Pen;
  Pen.Color = ColorToRGB(clBtnText);
  D->SelectPen(Pen);
  // Two strokes per diagonal give the cross its weight at small sizes.
  for (Integer Dx = 0; Dx < 2; ++Dx) {
    D->MoveTo(G.Left + Dx, G.Top);
    // LineTo leaves out its end point, so the ends lie one pixel beyond the box. In a box from 0
    // to 8 the first stroke covers (0, 0) to (7, 7).
    D->LineTo(G.Right + Dx, G.Bottom);
    D->MoveTo(G.Right - 1 + Dx, G.Top);
    D->LineTo(G.Left - 1 + Dx, G.Bottom);
  }
}

void DrawArrow(TDeviceContext* D, const TRect& G, TArrow Arrow) {
  if (G.Width() < 2) return;
  const Integer Half = G.Width() / 2;
  const Integer Cx = G.Left + Half, Cy = G.Top + Half;
  // At least 1, so that the smallest box still gives a triangle with some height. A box of 8 at
  // the origin has Half 4 and Depth 2, and its up arrow is (0, 6), (8, 6), (4, 2).
  const Integer Depth = std::max<Integer>(1, Half / 2);
  TPoint P[3];
  switch (Arrow) {
    case TArrow::Up:
      P[0] = TPoint(Cx - Half, Cy + Depth), P[1] = TPoint(Cx + Half, Cy + Depth), P[2] = TPoint(Cx, Cy - Depth);
      break;
    case TArrow::Down:
      P[0] = TPoint(Cx - Half, Cy - Depth), P[1] = TPoint(Cx + Half, Cy - Depth), P[2] = TPoint(Cx, Cy + Depth);
      break;
    case TArrow::Left:
      P[0] = TPoint(Cx + Depth, Cy - Half), P[1] = TPoint(Cx + Depth, Cy + Half), P[2] = TPoint(Cx - Depth, Cy);
      break;
    case TArrow::Right:
      P[0] = TPoint(Cx - Depth, Cy - Half), P[1] = TPoint(Cx - Depth, Cy + Half), P[2] = TPoint(Cx + Depth, Cy);
      break;
  }
  TPenData Pen;
  Pen.Color = ColorToRGB(clBtnText);
  D->SelectPen(Pen);
  D->SelectBrush(SolidBrush(clBtnText));
  D->Polygon(P, 3);
}

}  // namespace

TThemedElementDetails TThemeServices::GetElementDetails(TThemedWindow Detail) const {
  switch (Detail) {
    case twCloseButtonNormal: return {teWindow, WP_CLOSEBUTTON, StateNormal};
    case twCloseButtonPushed: return {teWindow, WP_CLOSEBUTTON, StatePushed};
    case twSmallCloseButtonNormal: return {teWindow, WP_SMALLCLOSEBUTTON, StateNormal};
    case twSmallCloseButtonPushed: return {teWindow, WP_SMALLCLOSEBUTTON, StatePushed};
    // Part 0 makes DrawElement return without drawing.
    default: return {teWindow, 0, 0};
  }
}

TThemedElementDetails TThemeServices::GetElementDetails(TThemedScrollBar Detail) const {
  if (Detail == tsScrollBarDontCare) return {teScrollBar, 0, 0};
  // Normal and pushed alternate from tsArrowBtnUpNormal; each direction
  // takes four states in the system's numbering.
  const Integer Index = Integer(Detail) - Integer(tsArrowBtnUpNormal);
  // Index 5, the pushed left arrow, gives 1 + 2 * 4 + 2 = 11. DrawElement reads that back as step
  // 10: group 2 is Left, and remainder 2 means pushed.
  return {teScrollBar, SBP_ARROWBTN, 1 + (Index / 2) * 4 + (Index % 2) * 2};
}

void TThemeServices::DrawElement(HDC DC, const TThemedElementDetails& Details, const TRect& R,
                                 const TRect* Clip) const {
  TDeviceContext* D = TDeviceContext::FromHandle(DC);
  if (!D || Details.Part == 0 || R.IsEmpty()) return;
  TSavedDC Saved(D);
  if (Clip) D->IntersectClipRect(*Clip);
  if (Details.Element == teWindow) {
    const bool Pushed = Details.State == StatePushed;
    DrawBevel(D, R, Pushed);
    DrawCross(D, GlyphBox(R, Pushed));
    return;
  }
  // The limits here and at the cast below keep an unexpected state inside TArrow: state 0 draws a
  // normal up arrow, and states above 16 draw a right arrow.
  const Integer Step = std::max<Integer>(0, Details.State - 1);
  const bool Pushed = (Step % 4) >= 2;
  const auto Arrow = TArrow(std::min<Integer>(3, Step / 4));
  DrawBevel(D, R, Pushed);
  DrawArrow(D, GlyphBox(R, Pushed), Arrow);
}

TThemeServices* ThemeServices() {
  // Created on first use and owned here, so callers must not delete it.
  static TThemeServices Services;
  return &Services;
}

void DrawThemedBackground(TControl* Control, TCanvas* Canvas, const TRect& R, bool NeedsParentBackground) {
  // The canvas's current brush colour stands for the control's background, so it must be set
  // before the call.
  DrawThemedBackground(Control, Canvas, R, Canvas->Brush()->GetColor(), NeedsParentBackground);
}

void DrawThemedBackground(TControl* Control, TCanvas* Canvas, const TRect& R, TColor Color,
                          bool NeedsParentBackground) {
  if (FillsSolid(Control, Color, NeedsParentBackground)) {
    TBrush* Brush = Canvas->Brush();
    // The caller's brush colour is put back after the fill.
    TColor Kept = Brush->GetColor();
    if (Kept != Color) Brush->SetColor(Color);
    Canvas->FillRect(R);
    if (Kept != Color) Brush->SetColor(Kept);
    return;
  }
  PaintParentBackground(Control, Canvas->GetHandle(), R);
}

void DrawThemedBackground(TControl* Control, HDC DC, const TRect& R, TColor BrushColor,
                          bool NeedsParentBackground) {
  TDeviceContext* D = TDeviceContext::FromHandle(DC);
  if (!D) return;
  if (FillsSolid(Control, BrushColor, NeedsParentBackground)) {
    // The brush goes straight to FillRect, so nothing selected in the context needs restoring.
    TBrushData B;
    B.Color = ColorToRGB(BrushColor);
    D->FillRect(R, B);
    return;
  }
  PaintParentBackground(Control, DC, R);
}

void IncludeThemeStyle(TControl* Control, TControlStyle Style) {
  if (Control && ThemeServices()->ThemesEnabled()) Control->ControlStyle += Style;
}

void ExcludeThemeStyle(TControl* Control, TControlStyle Style) {
  // Removes the flags even if the control had them before IncludeThemeStyle; with themes off,
  // neither call changes anything.
  if (Control && ThemeServices()->ThemesEnabled()) Control->ControlStyle -= Style;
}

TRect DrawThemedButtonFace(TControl* Control, TCanvas* Canvas, const TRect& Client, Integer BevelWidth,
                           TButtonStyle Style, bool IsRounded, bool IsDown, bool IsFocused, bool IsHot) {
  TRect R = Client;
  Canvas->Brush()->SetColor(clBtnFace);
  Canvas->FillRect(R);
  if (Style == bsWin31 || IsFocused) {
    Canvas->Brush()->SetColor(clWindowFrame);
    Canvas->FrameRect(R);
    // Moves the bevel inside the frame. A focused 75 by 25 face with BevelWidth 1 goes from (1, 1,
    // 74, 24) to (2, 2, 73, 23) in Frame3D, and that interior is returned.
    InflateRect(R, -1, -1);
  }
  TColor TopLeft = IsDown ? clBtnShadow : clBtnHighlight, BottomRight = IsDown ? clBtnHighlight : clBtnShadow;
  if (BevelWidth > 0) Frame3D(Canvas, R, TopLeft, BottomRight, BevelWidth);
  Canvas->Brush()->SetColor(clBtnFace);
  return R;
}

namespace {

// The handler that was installed before ours; null means there was none, and the inherited
// printing runs directly.
TPrintClientHandler PreviousPrintClientHandler = nullptr;

// A control asked to print its client area into a context may leave its
// own pens, brushes, fonts, origins and clipping selected there; the caller
// gets the context back as it gave it.
void RestoringPrintClient(TWinControl* Control, TMessage& Message, void (*Inherited)(TWinControl*, TMessage&)) {
  TDeviceContext* D = TDeviceContext::FromHandle(HDC(Message.WParam));
  auto Print = [&] {
    if (PreviousPrintClientHandler)
      PreviousPrintClientHandler(Control, Message, Inherited);
    else
      Inherited(Control, Message);
  };
  // Without a known context there is nothing to save, but the message must still be handled.
  if (!D) {
    Print();
    return;
  }
  TSavedDC Saved(D);
  Print();
}

void InitUnit() { PreviousPrintClientHandler = SetPrintClientHandler(&RestoringPrintClient); }

void FinalUnit() {
  // Setting a handler returns the one it replaces, which is how the current one is found. If it is
  // ours, the chain is back as it was before InitUnit. Otherwise it is reinstalled, and
  // PreviousPrintClientHandler stays set for calls that still arrive through it.
  TPrintClientHandler Current = SetPrintClientHandler(PreviousPrintClientHandler);
  if (Current == &RestoringPrintClient) {
    PreviousPrintClientHandler = nullptr;
    return;
  }
  // A handler installed over ours may still call through it: leave both.
  SetPrintClientHandler(Current);
}

}  // namespace

VCL_UNIT(KxThemes, "", InitUnit, FinalUnit)

}  // namespace kx
