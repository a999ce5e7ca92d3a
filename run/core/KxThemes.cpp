#include "KxThemes.h"

#include "Units.h"

namespace kx {

VCL_CLASS(TThemeServices, TObject)

namespace {

// Restores a device context to a saved level however the scope is left.
class TSavedDC {
 public:
  explicit TSavedDC(TDeviceContext* DC) : FDC(DC), FLevel(DC->Save()) {}
  ~TSavedDC() { FDC->Restore(FLevel); }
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
  if (Clip) D->IntersectClipRect(*Clip);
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
  if (Color != ParentColor && ColorToRGB(Color) != ColorToRGB(ParentColor)) return true;
  if (!ThemeServices()->ThemesEnabled()) return true;
  return NeedsParentBackground && !Control->ControlStyle.Contains(csParentBackground);
}

void PaintParentBackground(TControl* Control, HDC DC, const TRect& R) {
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

TThemeServices* ThemeServices() {
  static TThemeServices Services;
  return &Services;
}

void DrawThemedBackground(TControl* Control, TCanvas* Canvas, const TRect& R, bool NeedsParentBackground) {
  DrawThemedBackground(Control, Canvas, R, Canvas->Brush()->GetColor(), NeedsParentBackground);
}

void DrawThemedBackground(TControl* Control, TCanvas* Canvas, const TRect& R, TColor Color,
                          bool NeedsParentBackground) {
  if (FillsSolid(Control, Color, NeedsParentBackground)) {
    TBrush* Brush = Canvas->Brush();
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
    InflateRect(R, -1, -1);
  }
  TColor TopLeft = IsDown ? clBtnShadow : clBtnHighlight, BottomRight = IsDown ? clBtnHighlight : clBtnShadow;
  if (BevelWidth > 0) Frame3D(Canvas, R, TopLeft, BottomRight, BevelWidth);
  Canvas->Brush()->SetColor(clBtnFace);
  return R;
}

namespace {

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
  if (!D) {
    Print();
    return;
  }
  TSavedDC Saved(D);
  Print();
}

void InitUnit() { PreviousPrintClientHandler = SetPrintClientHandler(&RestoringPrintClient); }

void FinalUnit() {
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
