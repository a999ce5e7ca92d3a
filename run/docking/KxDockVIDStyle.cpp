/*
 * Lets forms dock on each other's edges or, over a title bar or tab strip, join as tab pages, and
 * paints gradients and holds the options for that look. While a drag moves over a form, the mouse
 * position becomes an alignment and a screen rectangle; the drag object shows these through one or
 * two alpha-blended feedback forms. The drop works the alignment out again from the drop point and
 * then docks into the panel, builds a conjoin host or builds a tab host. GLastDockRect carries the
 * latest rectangle between these steps and is emptied when a drag object is made or destroyed. The
 * conjoin options follow the system's caption look until a font, the grabber size or the splitter
 * width departs from it.
 */
#include "KxDockVIDStyle.h"

#include <cmath>
#include <functional>
#include <vector>

#include "KxDockControlForm.routines.h"
#include "KxDockSupportProc.h"

namespace kx {

namespace {

// Screen coordinates. One rectangle serves the whole program, so a drag must not inherit it from
// the one before; the drag object's constructor and destructor both empty it.
TRect GLastDockRect;

// A plain function per option type, so that a style can keep its option classes as function
// pointers.
template <class T>
TKxDockBasicServerOption* MakeOption(TKxDockObservableStyle* Style) {
  return new T(Style);
}

// The cast makes the lookup find ParentForm as the base class declares it for a const object, not
// a version the client class may declare.
TForm* FormOf(TKxDockClient* C) { return static_cast<const TKxDockBaseControl*>(C)->ParentForm(); }

// Stops a form that now sits inside a host from being a dock site of its own. A control without a
// window is left alone.
void NoSite(TControl* C) {
  if (auto* W = dynamic_cast<TWinControl*>(C)) KxDockSetDockSite(W, false);
}

// Windows locked for the life of the object, unless a layout is loading.
struct TWindowLock {
  // Read once, at construction: the destructor then unlocks exactly when the constructor locked,
  // even if loading starts or ends in between.
  bool On = !KxGlobalDockIsLoading();
  TWindowLock() {
    if (On) KxDockLockWindow(nullptr);
  }
  ~TWindowLock() {
    if (On) KxDockUnLockWindow();
  }
};

// Form becomes the first page of the dragged tab host Host, which takes
// Form's place and is docked into Site (floats for a null Site).
void TabHostTakesForm(TForm* Form, TKxDockTabHostForm* Host, TWinControl* Site) {
  // Taken before the dock below, which moves Form onto a page and so changes its bounds.
  const TRect Saved = Form->BoundsRect();
  Form->ManualDock(Host->PageControl, nullptr, alClient);
  // Docking has made a sheet Form's parent; index 0 puts that sheet before the pages Host brought
  // along.
  if (auto* Sheet = dynamic_cast<TKxDockTabSheet*>(Form->Parent())) Sheet->SetPageIndex(0);
  Host->PageControl->SetActivePageIndex(0);
  // Host goes to Form's former place first. With a null Site this is where it stays, floating.
  Host->SetBoundsRect(Saved);
  if (Site) Host->ManualDock(Site, nullptr, alClient);
  if (Form->GetFormStyle() == fsStayOnTop) Host->SetFormStyle(fsStayOnTop);
}

}  // namespace

TRect KxDockVIDLastDockRect() { return GLastDockRect; }
void KxDockVIDSetLastDockRect(const TRect& R) { GLastDockRect = R; }

// ---------------------------------------------------------------------------
// Gradient and drop geometry
// ---------------------------------------------------------------------------
namespace {

// The bands of a gradient as one line of pixels along its axis, drawn across
// the whole rectangle in one blit: every pixel still gets exactly the colour
// of the band that covers it.
class TGradientLine : public TGraphic {
 public:
  // Keeps a pointer into Line, not a copy, so Line must outlive the last draw. A vertical gradient
  // 300 pixels high is a pixmap 1 wide and 300 high; a horizontal one is 300 wide and 1 high.
  TGradientLine(const std::vector<uint32_t>& Line, Integer W, Integer H, bool Vertical) : FW(W), FH(H) {
    FPix.Bits = Line.data();
    FPix.Width = Vertical ? 1 : Integer(Line.size());
    FPix.Height = Vertical ? Integer(Line.size()) : 1;
    // A vertical line is one pixel per row.
    FPix.Stride = Vertical ? 1 : FPix.Width;
  }
  bool GetEmpty() const override { return FW <= 0 || FH <= 0; }
  Integer GetWidth() const override { return FW; }
  Integer GetHeight() const override { return FH; }
  // The size is fixed by the constructor, and there is nothing to load or save: these overrides
  // exist because TGraphic requires them.
  void SetWidth(Integer) override {}
  void SetHeight(Integer) override {}
  void LoadFromStream(TStream*) override {}
  void SaveToStream(TStream*) override {}

 protected:
  // Stretches the one-pixel line over R. Along the gradient the pixmap is as long as the
  // rectangle, so only the other direction is scaled.
  void Draw(TDeviceContext& DC, const TRect& R, Byte) override {
    DC.DrawPixmap(R, FPix, TRect(0, 0, FPix.Width, FPix.Height), TBlitKind::Rop, SRCCOPY);
  }

 private:
  TPixmap FPix;
  Integer FW, FH;
};

}  // namespace

// Splits the rectangle into 256 bands along the gradient and gives each one colour. The canvas
// stays locked throughout, and its brush is left solid afterwards.
void PaintGradientBackground(TCanvas* Canvas, const TRect& ARect, TColor StartColor, TColor EndColor, bool Vertical) {
  Canvas->Lock();
  // Unlocks on each return below and also when drawing throws.
  struct TUnlock {
    TCanvas* C;
    ~TUnlock() { C->Unlock(); }
  } Unlock{Canvas};
  Canvas->Brush()->SetStyle(bsSolid);
  // System colours such as clBtnFace are indexes, not channel values, and must be resolved before
  // they are split into red, green and blue.
  const TColor S = ColorToRGB(StartColor), E = ColorToRGB(EndColor);
  // One fill gives the same picture as 256 equal bands, and it also spares the work below.
  if (S == E) {
    Canvas->Brush()->SetColor(S);
    Canvas->FillRect(ARect);
    return;
  }
  const Integer SR = GetRValue(S), SG = GetGValue(S), SB = GetBValue(S);
  // Divided by 256, not 255, so the last band stops one step short of the end colour: from 0 to
  // 255, band 255 gets 254.
  const double DR = (GetRValue(E) - SR) / 256.0, DG = (GetGValue(E) - SG) / 256.0, DB = (GetBValue(E) - SB) / 256.0;
  // Round to nearest, ties to even.
  auto R = [](double V) { return Integer(std::nearbyint(V)); };
  // The steps may be negative. From 200 down to 100 the step is -0.390625, so band 128 gets 200 -
  // 50 = 150.
  auto BandColor = [&](Integer I) {
    return TColor(RGB(Byte(SR + R(I * DR)), Byte(SG + R(I * DG)), Byte(SB + R(I * DB))));
  };
  const Integer From = Vertical ? ARect.Top : ARect.Left, To = Vertical ? ARect.Bottom : ARect.Right;
  // Pixels per band, usually a fraction: 0.390625 for a length of 100. Rounding each band's two
  // ends from the same formula makes the end of one band the start of the next.
  const double Step = (To - From) / 256.0;
  // Must come before the line buffer is sized: a negative length turned into size_t would ask for
  // a huge vector.
  if (ARect.Width() <= 0 || ARect.Height() <= 0) {
    // An inverted rectangle: the bands one by one, as the canvas takes them.
    for (Integer I = 0; I < 256; ++I) {
      Canvas->Brush()->SetColor(BandColor(I));
      const Integer A = From + R(I * Step), B = std::min(To, From + R((I + 1) * Step));
      Canvas->FillRect(Vertical ? TRect(ARect.Left, A, ARect.Right, B) : TRect(A, ARect.Top, B, ARect.Bottom));
    }
    return;
  }
  // Band I covers From + Round(I * Step) up to From + Round((I + 1) * Step);
  // the bands follow each other without gaps up to To.
  std::vector<uint32_t> Line(size_t(To - From));
  for (Integer I = 0; I < 256; ++I) {
    const TColor C = BandColor(I);
    // TColor holds red in its lowest byte, the pixmap holds blue there, so the channels change
    // places: pure red 0x0000FF becomes 0xFFFF0000. The top byte makes the pixel opaque.
    const uint32_t Px = 0xFF000000u | (uint32_t(GetRValue(C)) << 16) | (uint32_t(GetGValue(C)) << 8) | GetBValue(C);
    // Offsets into Line, not canvas coordinates. For a length of 100, band 0 runs from 0 to 0 and
    // band 1 from 0 to 1, so the first pixel takes the colour of band 1.
    const Integer A = R(I * Step), B = std::min(To - From, R((I + 1) * Step));
    // Below 256 pixels many bands round to no width and are skipped.
    if (A < B) std::fill(Line.begin() + A, Line.begin() + B, Px);
  }
  // G points into Line; both live until the draw has finished.
  TGradientLine G(Line, ARect.Width(), ARect.Height(), Vertical);
  Canvas->Draw(ARect.Left, ARect.Top, &G);
}

// Tells which side of Target a drop at MousePos goes to. MousePos is in Target's client
// coordinates, DockRect comes back in screen coordinates and is left untouched when the result is
// alNone. In a client area of 500 by 400 the left zone is x 0 to 100, the right one 400 to 500,
// the top one y 0 to 80 and the bottom one 320 to 400; the middle gives alNone.
TAlign ComputeVIDDockingRect(TControl* Target, TControl* Dragged, TRect& DockRect, const TPoint& MousePos) {
  if (!Target) return alNone;
  const Integer W = Target->ClientWidth(), H = Target->ClientHeight(), Cap = KxDockGetSysCaptionHeight();
  // On a tab control a strip as high as a caption along the bottom counts as a tab drop, and the
  // bottom zone ends above it.
  const bool Tabs = Is<TKxDockCustomTabControl>(Target);
  // The title bar lies above the client area, hence the negative top.
  const TRect Caption(0, -Cap, W, 0);
  const TRect TabStrip = Tabs ? TRect(0, H - Cap, W, H) : TRect();
  const TRect Left(0, 0, W / 5, H), Top(W / 5, 0, (W / 5) * 4, H / 5), Right((W / 5) * 4, 0, W, H);
  const TRect Bottom = Tabs ? TRect(W / 5, (H / 5) * 4, (W / 5) * 4, H - Cap) : TRect(0, (H / 5) * 4, W, H);
  // Without a dragged control both sizes are 0: the alignment is still found, but the rectangle
  // for a side comes out with no depth.
  const Integer DW = Dragged ? Dragged->ClientWidth() : 0, DH = Dragged ? Dragged->ClientHeight() : 0;
  auto In = [&](const TRect& R) { return PtInRect(R, MousePos); };
  TAlign A = alNone;
  TRect R;
  // The order of the tests settles overlaps. The bottom zone of a plain form spans the full width,
  // yet its corners go to left and right because those are asked first.
  if (In(Caption) || In(TabStrip)) {
    A = alClient;
    R = TRect(0, -Cap, W, H);
  } else if (In(Left)) {
    A = alLeft;
    R = Left;
    // The hit zone is a fifth of the width, but the rectangle shows the room the form would take:
    // its own width, at most half of the target. With W = 500, a form 180 wide gives 180 and one
    // 400 wide gives 250.
    R.Right = std::min(W / 2, DW);
  } else if (In(Top)) {
    A = alTop;
    // Widened to the full width, although only the middle three fifths react to the mouse.
    R = TRect(0, 0, W, std::min(H / 2, DH));
  } else if (In(Right)) {
    A = alRight;
    R = Right;
    // Measured from the right edge: with W = 500 and a form 180 wide the rectangle runs from 320
    // to 500.
    R.Left = std::max(W / 2, W - DW);
  } else if (In(Bottom)) {
    A = alBottom;
    R = Bottom;
    R.Top = std::max(H / 2, H - DH);
  } else {
    return alNone;
  }
  const TPoint TL = Target->ClientToScreen(R.TopLeft()), BR = Target->ClientToScreen(R.BottomRight());
  DockRect = TRect(TL.X, TL.Y, BR.X, BR.Y);
  return A;
}

// ---------------------------------------------------------------------------
// TKxDockVIDConjoinServerOption
// ---------------------------------------------------------------------------
VCL_CLASS_EX(TKxDockVIDConjoinServerOption, TKxDockBasicConjoinServerOption, nullptr, {
  using C = TKxDockVIDConjoinServerOption;
  Published<C>(Rec)
      .Prop("ActiveFont", &C::GetActiveFont, &C::SetActiveFont)
      .Stored(&C::IsNotSystemInfo)
      .Prop("InactiveFont", &C::GetInactiveFont, &C::SetInactiveFont)
      .Stored(&C::IsNotSystemInfo)
      .Prop("TextAlignment", &C::GetTextAlignment, &C::SetTextAlignment)
      .Default(taLeftJustify)
      .Prop("ActiveTitleStartColor", &C::GetActiveTitleStartColor, &C::SetActiveTitleStartColor)
      .Type(TypeInfoColor())
      .NoDefault()
      .Stored(&C::IsNotSystemInfo)
      .Prop("ActiveTitleEndColor", &C::GetActiveTitleEndColor, &C::SetActiveTitleEndColor)
      .Type(TypeInfoColor())
      .NoDefault()
      .Stored(&C::IsNotSystemInfo)
      .Prop("ActiveTitleVerticalGradient", &C::GetActiveTitleVerticalGradient, &C::SetActiveTitleVerticalGradient)
      .Default(false)
      .Prop("ActiveDockGrabber", &C::GetActiveDockGrabber, &C::SetActiveDockGrabber)
      .Default(false)
      .Prop("InactiveTitleStartColor", &C::GetInactiveTitleStartColor, &C::SetInactiveTitleStartColor)
      .Type(TypeInfoColor())
      .NoDefault()
      .Stored(&C::IsNotSystemInfo)
      .Prop("InactiveTitleEndColor", &C::GetInactiveTitleEndColor, &C::SetInactiveTitleEndColor)
      .Type(TypeInfoColor())
      .NoDefault()
      .Stored(&C::IsNotSystemInfo)
      .Prop("InactiveTitleVerticalGradient", &C::GetInactiveTitleVerticalGradient,
            &C::SetInactiveTitleVerticalGradient)
      .Default(false)
      .Prop("TextEllipsis", &C::GetTextEllipsis, &C::SetTextEllipsis)
      .Default(true)
      .Prop("SystemInfo", &C::GetSystemInfo, &C::SetSystemInfo)
      .Default(true)
      .Redeclare("GrabbersSize")
      .Default(18)
      .Redeclare("SplitterWidth")
      .Default(4);
})

TKxDockVIDConjoinServerOption::TKxDockVIDConjoinServerOption(TKxDockObservableStyle* ADockStyle)
    : TKxDockBasicConjoinServerOption(ADockStyle),
      FActiveFont(std::make_unique<TFont>()),
      FInactiveFont(std::make_unique<TFont>()) {
  InUpdate([&] {
    SetGrabbersSize(18);
    SetDockSplitterWidth(4);
  });
  // Hooked before the system values are loaded. The changes that load makes to the fonts do reach
  // FontChanged, but FLoadingSystem keeps them from counting as the user's.
  FActiveFont->OnChange = [this](TObject* S) { FontChanged(S); };
  FInactiveFont->OnChange = [this](TObject* S) { FontChanged(S); };
  SetSystemInfo(true);
}

TKxDockVIDConjoinServerOption::~TKxDockVIDConjoinServerOption() {
  // The registered handler captures this object and would be called on a dead one if it stayed
  // registered.
  UnRegisterSettingChangeClient(this);
  FActiveFont->OnChange = nullptr;
  FInactiveFont->OnChange = nullptr;
}

// Switching on registers for system changes and overwrites the colours, fonts and sizes with the
// system's. Switching off keeps the present values and just stops following. Calls made while the
// values load are ignored.
void TKxDockVIDConjoinServerOption::SetSystemInfo(bool Value) {
  if (FLoadingSystem || Value == FSystemInfo) return;
  if (!Value) UnRegisterSettingChangeClient(this);
  // Set before the load below, which saves this flag and puts the saved value back at its end.
  FSystemInfo = Value;
  if (Value) {
    RegisterSettingChangeClient(this, [this](TObject* S) { SettingChange(S); });
    SetDefaultSystemCaptionInfo();
  }
}

// Loads the system's values with FLoadingSystem set, so that the setters and font events involved
// do not switch the system look off again.
void TKxDockVIDConjoinServerOption::SetDefaultSystemCaptionInfo() {
  InUpdate([&] {
    const bool Was = FSystemInfo;
    FLoadingSystem = true;
    // Puts both flags back even when a setter throws; with FLoadingSystem stuck, SetSystemInfo
    // would ignore every later call.
    struct TRestore {
      TKxDockVIDConjoinServerOption* O;
      bool Was;
      ~TRestore() {
        O->FLoadingSystem = false;
        O->FSystemInfo = Was;
      }
    } Restore{this, Was};
    FSystemInfo = false;
    UpdateDefaultSystemCaptionInfo();
  });
}

void TKxDockVIDConjoinServerOption::UpdateDefaultSystemCaptionInfo() {
  SetActiveTitleStartColor(KxDockGetActiveTitleBeginColor());
  SetActiveTitleEndColor(KxDockGetActiveTitleEndColor());
  SetActiveTitleVerticalGradient(false);
  SetInactiveTitleStartColor(KxDockGetInactiveTitleBeginColor());
  SetInactiveTitleEndColor(KxDockGetInactiveTitleEndColor());
  SetInactiveTitleVerticalGradient(false);
  SetActiveDockGrabber(false);
  SetTextAlignment(taLeftJustify);
  SetTextEllipsis(true);
  // One bold copy of the system's title font serves both states, which differ only in colour.
  TFont Bold;
  Bold.Assign(KxDockGetTitleFont());
  TFontStyles St = Bold.GetStyle();
  St.Include(fsBold);
  Bold.SetStyle(St);
  SetActiveFont(&Bold);
  SetInactiveFont(&Bold);
  // The colours come after the two font setters, so that the colour of Bold does not replace them.
  FActiveFont->SetColor(KxDockGetActiveTitleFontColor());
  FInactiveFont->SetColor(KxDockGetInactiveTitleFontColor());
  // The same 18 and 4 that Changed compares with: other values here would end the system look at
  // the next change.
  SetGrabbersSize(18);
  SetDockSplitterWidth(4);
}

// A font edited by hand ends the system look. The flag goes first, so that Changed reports its new
// value to the style.
void TKxDockVIDConjoinServerOption::FontChanged(TObject*) {
  SetSystemInfo(false);
  Changed();
}

void TKxDockVIDConjoinServerOption::SettingChange(TObject*) {
  if (FSystemInfo) SetDefaultSystemCaptionInfo();
}

// Checks after each change whether the options still match the system look, then tells the style
// the outcome.
void TKxDockVIDConjoinServerOption::Changed() {
  TKxDockBasicConjoinServerOption::Changed();
  // Halfway through a load the sizes may not be the final ones, so the test below has to wait.
  if (FLoadingSystem) return;
  // Can switch the flag off but not on, as its old value is part of the condition. A grabber size
  // of 20 clears it, and going back to 18 does not restore it.
  SetSystemInfo(FSystemInfo && GetGrabbersSize() == 18 && GetSplitterWidth() == 4);
  if (auto* S = dynamic_cast<TKxDockVIDStyle*>(DockStyle())) S->DoSystemInfoChange(FSystemInfo);
}

void TKxDockVIDConjoinServerOption::Assign(TPersistent* Source) {
  auto* S = dynamic_cast<TKxDockVIDConjoinServerOption*>(Source);
  if (!S) {
    TKxDockBasicConjoinServerOption::Assign(Source);
    return;
  }
  InUpdate([&] {
    SetTextEllipsis(S->FTextEllipsis);
    SetTextAlignment(S->FTextAlignment);
    SetInactiveTitleEndColor(S->FInactiveTitleEndColor);
    SetInactiveTitleStartColor(S->FInactiveTitleStartColor);
    SetInactiveTitleVerticalGradient(S->FInactiveTitleVerticalGradient);
    SetActiveTitleEndColor(S->FActiveTitleEndColor);
    SetActiveTitleStartColor(S->FActiveTitleStartColor);
    SetActiveTitleVerticalGradient(S->FActiveTitleVerticalGradient);
    SetActiveDockGrabber(S->FActiveDockGrabber);
    SetActiveFont(S->GetActiveFont());
    SetInactiveFont(S->GetInactiveFont());
    TKxDockBasicConjoinServerOption::Assign(Source);
    // Last, because a font copied above can clear the flag through FontChanged. If the source
    // follows the system, this may load the system's values again over the copied ones.
    SetSystemInfo(S->FSystemInfo);
  });
}

// ---------------------------------------------------------------------------
// TKxDockVIDTabServerOption
// ---------------------------------------------------------------------------
VCL_CLASS_EX(TKxDockVIDTabServerOption, TKxDockBasicTabServerOption, nullptr, {
  using C = TKxDockVIDTabServerOption;
  Published<C>(Rec)
      .Prop("ActiveSheetColor", &C::GetActiveSheetColor, &C::SetActiveSheetColor)
      .Type(TypeInfoColor())
      .Default(clBtnFace)
      .Prop("InactiveSheetColor", &C::GetInactiveSheetColor, &C::SetInactiveSheetColor)
      .Type(TypeInfoColor())
      .Default(clBtnShadow)
      .Prop("ActiveFont", &C::GetActiveFont, &C::SetActiveFont)
      .Prop("InactiveFont", &C::GetInactiveFont, &C::SetInactiveFont)
      .Prop("HotTrackColor", &C::GetHotTrackColor, &C::SetHotTrackColor)
      .Type(TypeInfoColor())
      .Default(clBlue)
      .Prop("ShowTabImages", &C::GetShowTabImages, &C::SetShowTabImages)
      .Default(false)
      .Redeclare("TabPosition")
      .Default(tpBottom)
      .Prop("ShowCloseButtonOnTabs", &C::GetShowCloseButtonOnTabs, &C::SetShowCloseButtonOnTabs)
      .NoDefault()
      .Prop("ShowCloseButtonOnGrabber", &C::GetShowCloseButtonOnGrabber, &C::SetShowCloseButtonOnGrabber)
      .Default(true);
})

TKxDockVIDTabServerOption::TKxDockVIDTabServerOption(TKxDockObservableStyle* ADockStyle)
    : TKxDockBasicTabServerOption(ADockStyle),
      FActiveFont(std::make_unique<TFont>()),
      FInactiveFont(std::make_unique<TFont>()) {
  SetTabPosition(tpBottom);
  // Set before the handlers are hooked, so that building the object does not report a font change.
  // White is meant for the dark clBtnShadow that inactive tabs have by default.
  FInactiveFont->SetColor(clWhite);
  FActiveFont->OnChange = [this](TObject* S) { FontChanged(S); };
  FInactiveFont->OnChange = [this](TObject* S) { FontChanged(S); };
}

TKxDockVIDTabServerOption::~TKxDockVIDTabServerOption() {
  // The handlers capture this object, so they are taken off before the fonts are destroyed.
  FActiveFont->OnChange = nullptr;
  FInactiveFont->OnChange = nullptr;
}

void TKxDockVIDTabServerOption::Assign(TPersistent* Source) {
  auto* S = dynamic_cast<TKxDockVIDTabServerOption*>(Source);
  if (!S) {
    TKxDockBasicTabServerOption::Assign(Source);
    return;
  }
  // The close-button flags are the target's own.
  InUpdate([&] {
    SetActiveFont(S->GetActiveFont());
    SetActiveSheetColor(S->FActiveSheetColor);
    SetHotTrackColor(S->FHotTrackColor);
    SetInactiveFont(S->GetInactiveFont());
    SetInactiveSheetColor(S->FInactiveSheetColor);
    SetShowTabImages(S->FShowTabImages);
    TKxDockBasicTabServerOption::Assign(Source);
  });
}

// ---------------------------------------------------------------------------
// TKxDockVIDStyle
// ---------------------------------------------------------------------------
VCL_CLASS_EX(TKxDockVIDStyle, TKxDockAdvStyle, &DefaultFactory<TKxDockVIDStyle>, {
  Published<TKxDockVIDStyle>(Rec)
      .Prop("AlwaysShowGrabber", &TKxDockVIDStyle::GetAlwaysShowGrabber, &TKxDockVIDStyle::SetAlwaysShowGrabber)
      .NoDefault()
      .Prop("SystemInfoChange", &TKxDockVIDStyle::SystemInfoChange)
      .Prop("ConjoinServerOption", &TKxDockVIDStyle::ConjoinServerOption, &TKxDockVIDStyle::SetConjoinServerOption)
      .Prop("TabServerOption", &TKxDockVIDStyle::TabServerOption, &TKxDockVIDStyle::SetTabServerOption);
})
VCL_CLASS_EX(TKxDockVIDSplitter, TKxDockSplitter, &DefaultFactory<TKxDockVIDSplitter>, (void)0)
VCL_CLASS_EX(TKxDockVIDPanel, TKxDockAdvPanel, &DefaultFactory<TKxDockVIDPanel>, (void)0)
VCL_CLASS_EX(TKxDockVIDConjoinPanel, TKxDockAdvConjoinPanel, &DefaultFactory<TKxDockVIDConjoinPanel>, (void)0)
VCL_CLASS_EX(TKxDockVIDDragDockObject, TKxDockDragDockObject, nullptr, (void)0)

TKxDockVIDStyle::TKxDockVIDStyle(TComponent* AOwner) : TKxDockAdvStyle(AOwner) {
  DockPanelClass = [](TComponent* Owner) -> TKxDockPanel* { return new TKxDockVIDPanel(Owner); };
  DockSplitterClass = [](TComponent* Owner) -> TKxDockSplitter* { return new TKxDockVIDSplitter(Owner); };
  ConjoinPanelClass = [](TComponent* Owner) -> TKxDockConjoinPanel* { return new TKxDockVIDConjoinPanel(Owner); };
  TabDockClass = &KxMakeTabs<TKxDockVIDTabPageControl>;
  // Dock panels and conjoin panels share one tree type and one zone type.
  // TKxDockVIDPanel::CreateDockManager reads the panel pair back from the server's style.
  DockPanelTreeClass = ConjoinPanelTreeClass = &KxMakeTree<TKxDockVIDTree>;
  DockPanelZoneClass = ConjoinPanelZoneClass = &KxMakeZone<TKxDockVIDZone>;
  ConjoinServerOptionClass = &MakeOption<TKxDockVIDConjoinServerOption>;
  TabServerOptionClass = &MakeOption<TKxDockVIDTabServerOption>;
}

// Decides whether a drop moves the focus to the active page of a tab host. A null style or one of
// another type counts as yes.
bool TKxDockVIDStyle::FocusesTabHostForm(TKxDockBasicStyle* Style) {
  auto* V = dynamic_cast<TKxDockVIDStyle*>(Style);
  return !V || V->FocusTabHostForm;
}

// Null when the style's option object is missing or of another type, so callers must test the
// result.
TKxDockVIDConjoinServerOption* TKxDockVIDStyle::VIDConjoinOption() const {
  return dynamic_cast<TKxDockVIDConjoinServerOption*>(ConjoinServerOption());
}

TKxDockVIDTabServerOption* TKxDockVIDStyle::VIDTabOption() const {
  return dynamic_cast<TKxDockVIDTabServerOption*>(TabServerOption());
}

void TKxDockVIDStyle::SetAlwaysShowGrabber(bool Value) {
  if (Value == FAlwaysShowGrabber) return;
  FAlwaysShowGrabber = Value;
  Changed();
}

void TKxDockVIDStyle::SetDockBaseControl(bool IsCreate, TKxDockBaseControl* Control) {
  TKxDockAdvStyle::SetDockBaseControl(IsCreate, Control);
  // Only on linking: unlinking a client does not give it its earlier setting back.
  if (auto* C = dynamic_cast<TKxDockClient*>(Control); C && IsCreate) C->SetDirectDrag(false);
}

void TKxDockVIDStyle::FormStartDock(TKxDockClient* Client, TKxDockDragDockObject*& Source) {
  TKxDockAdvStyle::FormStartDock(Client, Source);
  // Assigned after the base call, so that the drag runs with this style's object and its list of
  // source forms.
  Source = new TKxDockVIDDragDockObject(FormOf(Client));
}

void TKxDockVIDStyle::FormGetDockEdge(TKxDockClient* Client, TKxDockDragDockObject* Source, TPoint MousePos,
                                      TAlign& DropAlign) {
  TRect R;
  // Only the alignment is wanted here; the rectangle is thrown away.
  DropAlign = ComputeVIDDockingRect(FormOf(Client), Source ? Source->Control() : nullptr, R, MousePos);
}

// Offers the form as a site only near its edges and title bar, so that a drag across its middle
// passes over it.
void TKxDockVIDStyle::FormGetSiteInfo(TKxDockClient* Client, TKxDockDragDockObject* Source, TControl* Dragged,
                                      TRect& InfluenceRect, TPoint MousePos, bool& CanDock) {
  TForm* Form = FormOf(Client);
  CanDock = IsDockable(Form, Dragged, Source ? Source->DropOnControl : nullptr, Source ? Source->DropAlign : alNone);
  if (!CanDock) return;
  GetWindowRect(Form->Handle(), InfluenceRect);
  // Inside a panel the grabber above the form stands in for its title bar, so the area grows
  // upwards by its size.
  if (auto* P = dynamic_cast<TKxDockCustomPanel*>(Form->HostDockSite()))
    if (IKxDockManager* M = P->GetKxDockManager()) InfluenceRect.Top -= M->GetGrabberSize();
  if (!PtInRect(InfluenceRect, MousePos)) return;
  // Only a frame along the edges and the title bar take a drop.
  TRect Inner = InfluenceRect;
  InflateRect(Inner, -20, -20);
  // For a window of 400 by 300 at the origin and a caption with border of 26, Inner is x 20 to 380
  // and y 47 to 280. A mouse at (200, 150) is inside, so no drop is offered there.
  Inner.Top += KxDockGetSysCaptionHeightAndBorderWidth() + 1;
  if (PtInRect(Inner, MousePos)) {
    InfluenceRect = TRect();
    CanDock = false;
  }
}

void TKxDockVIDStyle::FormDockOver(TKxDockClient* Client, TKxDockDragDockObject* Source, Integer X, Integer Y,
                                   TDragState State, bool& Accept) {
  TForm* Form = FormOf(Client);
  // Uses the alignment the previous move left in Source; the one for this position is set further
  // down.
  Accept = Client->GetEnableDock() && Client->GetEachOtherDock() &&
           IsDockable(Form, Source->Control(), Source->DropOnControl, Source->DropAlign);
  if (State == dsDragMove) {
    TRect R;
    Source->SetDropAlign(ComputeVIDDockingRect(Form, Source->Control(), R, TPoint(X, Y)));
    // Outside the zones the shared rectangle becomes empty, while Source keeps the DockRect it
    // had.
    if (Source->DropAlign == alNone) R = TRect();
    else if (Accept) {
      // For a tab drop the computed rectangle starts a caption height above the client area; this
      // moves its top down past the title bar again.
      if (Source->DropAlign == alClient) R.Top += KxDockGetSysCaptionHeightAndBorderWidth() + 1;
      Source->DockRect = R;
    }
    GLastDockRect = R;
  } else if (State == dsDragLeave) {
    Source->SetDropAlign(alNone);
    // The rectangle belongs to this form: a drop elsewhere does not use it.
    GLastDockRect = TRect();
  }
  if (auto* V = dynamic_cast<TKxDockVIDDragDockObject*>(Source)) {
    // The old state must be saved before the new one overwrites it.
    V->OldState = V->CurrState;
    V->CurrState = State;
  }
}

// Three outcomes: a form in a server's panel takes the dragged one into that panel or into a tab
// host there; an edge drop elsewhere builds a conjoin host; a tab drop elsewhere builds a tab host
// or lets the dragged one take Form in.
void TKxDockVIDStyle::FormDockDrop(TKxDockClient* Client, TKxDockDragDockObject* Source, Integer X, Integer Y) {
  auto* V = dynamic_cast<TKxDockVIDDragDockObject*>(Source);
  if (V) V->CurrState = V->OldState = dsDragEnter;
  TForm* Form = FormOf(Client);
  TControl* C = Source->Control();
  if (!C || !IsDockable(Form, C, Source->DropOnControl, Source->DropAlign)) return;
  // Holds until the function returns, so the steps in between do not show on screen.
  TWindowLock Lock;
  TRect R;
  // Worked out afresh from the drop point, so the branches below do not depend on the alignment of
  // the last move.
  const TAlign Align = ComputeVIDDockingRect(Form, C, R, TPoint(X, Y));
  auto* Dragged = dynamic_cast<TKxDockTabHostForm*>(C);
  // A tab host without a page control cannot take pages, so it is handled like a plain form.
  if (Dragged && !Dragged->PageControl) Dragged = nullptr;
  if (auto* Site = dynamic_cast<TKxDockPanel*>(Form->HostDockSite())) {
    if (Align != alClient) {
      // Docking may resize the panel; its bounds are put back afterwards so that it keeps its
      // size.
      const TRect Saved = Site->BoundsRect();
      C->ManualDock(Site, nullptr, Align);
      Site->SetBoundsRect(Saved);
      NoSite(C);
    } else if (Dragged) {
      TabHostTakesForm(Form, Dragged, Site);
    } else {
      // The panel's top left corner on the screen, where the new host is placed before it is
      // docked.
      const TPoint P = Site->ClientToScreen(TPoint(0, 0));
      if (TKxDockTabHostForm* Host = Client->CreateTabHostAndDockControl(Form, C)) {
        NoSite(Form);
        NoSite(C);
        Host->SetTop(P.Y);
        Host->SetLeft(P.X);
        Host->SetVisible(true);
        Host->ManualDock(Site, nullptr, alClient);
      }
    }
    return;
  }
  TForm* Host = nullptr;
  if (Align == alTop || Align == alBottom || Align == alLeft || Align == alRight) {
    if ((Host = Client->CreateConjoinHostAndDockControl(Form, C, Align))) {
      NoSite(Form);
      NoSite(C);
      Host->SetVisible(true);
    }
  } else if (Align == alClient && Dragged) {
    // Form may have no host site here; the dragged host then takes its place as a floating window.
    TabHostTakesForm(Form, Dragged, Form->HostDockSite());
    return;
  } else if (Align == alClient && V) {
    // A dragged host is dissolved; its forms join Form as pages, in order.
    std::vector<TControl*> Forms;
    // Copied out first: the calls below take the dragged host apart, while the forms themselves
    // are still needed.
    for (Integer I = 0; I < V->GetSourceDockClientCount(); ++I) Forms.push_back(V->GetSourceDockClient(I));
    if (Forms.empty()) return;
    DoFloatForm(C);
    FreeAllDockableForm();
    TKxDockTabHostForm* Tabs = nullptr;
    for (TControl* F : Forms) {
      // The dragged host may be gone by now, so Source is pointed at a form that still exists.
      // After the loop it names the last page, whose dock sizes are read at the end.
      V->SetControl(F);
      if (!Tabs) {
        // The first form creates the tab host together with Form; the later ones are added to its
        // page control, which keeps their order.
        if (!(Tabs = Client->CreateTabHostAndDockControl(Form, F))) return;
        NoSite(Form);
      } else {
        F->ManualDock(Tabs->PageControl, nullptr, alClient);
      }
      NoSite(F);
    }
    Host = Tabs;
    if (!KxGlobalDockIsLoading() && FocusTabHostForm)
      if (TForm* Active = Tabs->GetActiveDockForm(); Active && Active->CanFocus()) Active->SetFocus();
    Host->SetVisible(true);
  }
  // A failed host creation or an alignment of alNone ends here with no host to size.
  if (!Host || !Source->Control()) return;
  // The host takes over the dragged control's dock width and height, so that docking it later
  // starts from those sizes.
  Host->SetLRDockWidth(Source->Control()->GetLRDockWidth());
  Host->SetTBDockHeight(Source->Control()->GetTBDockHeight());
}

// ---------------------------------------------------------------------------
// TKxDockVIDDragDockObject
// ---------------------------------------------------------------------------
namespace {
// Replaces each dockable host by the forms docked in it, to any depth. A tab host holding A and a
// conjoin host with B and C gives A, B, C. A host without a dockable control adds nothing.
void CollectForms(TControl* C, std::vector<TControl*>& Out) {
  auto* Host = dynamic_cast<TKxDockableForm*>(C);
  if (!Host) {
    Out.push_back(C);
    return;
  }
  if (TWinControl* D = Host->GetDockableControl())
    for (Integer I = 0; I < D->DockClientCount(); ++I) CollectForms(D->DockClients(I), Out);
}
}  // namespace

TKxDockVIDDragDockObject::TKxDockVIDDragDockObject(TControl* AControl) : TKxDockDragDockObject(AControl) {
  if (AControl) CollectForms(AControl, FSourceDockClients);
  // A new drag starts without the drop rectangle of an earlier one.
  GLastDockRect = TRect();
}

TKxDockVIDDragDockObject::~TKxDockVIDDragDockObject() {
  DropTabControl = nullptr;
  GLastDockRect = TRect();
}

// Gets the rectangle to show and records whether it stands for a tab drop. The brush and pen size
// also come back but are not used here.
void TKxDockVIDDragDockObject::GetVIDDrawRect(TRect& DrawRect, bool Erase) {
  if (!TargetControl()) SetDropAlign(alNone);
  TBrush* B;
  Integer Pen;
  GetBrush_PenSize_DrawRect(B, Pen, Erase, DrawRect);
  // Erasing concerns the image drawn last, so it looks at the previous alignment; drawing looks at
  // the present one. This must run before PrevDropAlign is updated.
  IsTabDockOver = (Erase && PrevDropAlign == alClient) || (!Erase && DropAlign == alClient);
  PrevDropAlign = DropAlign;
  PrevDragTarget = TargetControl();
}

// Shows one rectangle for a normal drop. Over a tab control it shows two: the page area and,
// beside it, the tab the form would get.
void TKxDockVIDDragDockObject::DefaultDockImage(bool Erase) {
  LastErase = Erase;
  TRect R;
  GetVIDDrawRect(R, Erase);
  TKxAlphaBlendedForm* Tab = GetAlphaBlendedTab();
  if (Erase) {
    FeedbackForm()->ShowAt(TRect());
    Tab->ShowAt(TRect());
    return;
  }
  // The page control named at an earlier move may be gone by now: it is
  // used only while it is the target or lies inside it.
  std::function<bool(TWinControl*)> Holds = [&](TWinControl* W) {
    if (!W) return false;
    // Compares addresses only, so a DropTabControl that has been freed is not touched. It is used
    // once the search has met it among the target's living controls.
    if (W == DropTabControl) return true;
    for (Integer I = 0; I < W->ControlCount(); ++I)
      if (Holds(dynamic_cast<TWinControl*>(W->Controls(I)))) return true;
    return false;
  };
  TKxDockVIDTabPageControl* P = DropTabControl && Holds(TargetControl()) ? DropTabControl : nullptr;
  bool Tabbed = false;
  TRect PCR;
  if (IsTabDockOver && P) {
    const TRect B = P->BoundsRect();
    const TPoint TL = P->ClientToScreen(B.TopLeft()), BR = P->ClientToScreen(B.BottomRight());
    PCR = TRect(TL.X, TL.Y, BR.X, BR.Y);
    // The two-part image needs the whole tab control inside R. PtInRect leaves out the right and
    // bottom edges, hence the 1 taken off the far corner.
    Tabbed = PtInRect(R, PCR.TopLeft()) && PtInRect(R, TPoint(PCR.Right - 1, PCR.Bottom - 1));
  }
  if (!Tabbed) {
    FeedbackForm()->ShowAt(R);
    Tab->ShowAt(TRect());
    return;
  }
  const Integer Offset = P->GetTabLeftOffset();
  Integer TabH = P->GetPanelTabHeight();
  // The new tab is drawn as wide as the first one present, or 30 wide when there are no tabs to
  // measure.
  Integer TabW = P->GetCount() == 0 || !P->Panel || P->Panel->SortCount() == 0 ? 30 : P->Panel->GetSorts(0)->TabWidth;
  // Leaves room for two tabs after the offset. With a width of 100, an offset of 5 and tabs of 60,
  // 100 is less than 125, so the tab becomes (100 - 5) / 2 = 47.
  if (PCR.Width() < 2 * TabW + Offset) TabW = (PCR.Width() - Offset) / 2;
  // The strip may take at most half the height: 24 in a control 40 high becomes 20.
  if (PCR.Height() < 2 * TabH) TabH = std::max(PCR.Height() / 2, 0);
  if (P->GetTabPosition() != tpTop && P->GetTabPosition() != tpBottom)
    throw EKxDockError(RsEDockCannotSetTabPosition);
  // For a control at the origin, 300 by 200, with tabs 60 by 20 and an offset of 5, the page
  // rectangle ends at y 180 and the tab starts at (5, 180).
  if (P->GetTabPosition() == tpBottom) {
    FeedbackForm()->ShowAt(TRect(PCR.Left, PCR.Top, PCR.Right, PCR.Bottom - TabH));
    Tab->ShowAt(Bounds(PCR.Left + Offset, PCR.Bottom - TabH, TabW, TabH));
  } else {
    FeedbackForm()->ShowAt(TRect(PCR.Left, PCR.Top + TabH, PCR.Right, PCR.Bottom));
    Tab->ShowAt(Bounds(PCR.Left + Offset, PCR.Top, TabW, TabH));
  }
}

// Asks the base class first. If that finds nothing and the target is a dock panel, the first
// visible client whose frame, as the tree reports it, contains the drag position is taken.
TControl* TKxDockVIDDragDockObject::GetDropCtl() {
  TControl* Result = TKxDockDragDockObject::GetDropCtl();
  auto* T = dynamic_cast<TKxDockCustomPanel*>(TargetControl());
  if (Result || !T) return Result;
  IKxDockManager* M = T->GetKxDockManager();
  if (!M) return nullptr;
  for (Integer I = 0; I < T->DockClientCount(); ++I) {
    TControl* C = T->DockClients(I);
    if (C->GetVisible() && PtInRect(M->GetFrameRectEx(C), DragPos)) return C;
  }
  return nullptr;
}

void TKxDockVIDDragDockObject::MouseMsg(TMessage& Message) {
  if (Message.Msg == WM_CAPTURECHANGED) {
    // A tab pressed on a strip is let go.
    TKxDockTabPanel* Strip = nullptr;
    // The page control the dragged form sits in comes first; the target's is tried only when the
    // form is in none.
    TControl* Form = KxGlobalDockClient ? KxGlobalDockClient->ParentForm() : nullptr;
    if (auto* P = Form ? dynamic_cast<TKxDockVIDTabPageControl*>(Form->HostDockSite()) : nullptr) Strip = P->Panel;
    else if (auto* T = dynamic_cast<TKxDockVIDTabPageControl*>(TargetControl())) Strip = T->Panel;
    // Losing the capture means the strip gets no button release of its own, so one is sent to it
    // before the base class handles the message.
    if (Strip) Strip->MouseUp(mbLeft, TShiftState(), 0, 0);
  }
  TKxDockDragDockObject::MouseMsg(Message);
}

// ---------------------------------------------------------------------------
// TKxDockVIDPanel and TKxDockVIDConjoinPanel
// ---------------------------------------------------------------------------
namespace {
// A form dropped as a tab onto the tab host it is already in.
bool TabOntoOwnHost(TKxDockDragDockObject* Source) {
  // A page's host site is the page control, and the parent of that is the tab host form. The drop
  // changes nothing when that form is also the drop control and the alignment asks for a tab.
  TControl* C = Source->Control();
  return C && C->HostDockSite() && Source->DropOnControl && C->HostDockSite()->Parent() == Source->DropOnControl &&
         Source->DropAlign == alClient;
}

void FocusDropped(TControl* C) {
  if (auto* W = dynamic_cast<TWinControl*>(C); W && W->Visible() && W->CanFocus()) W->SetFocus();
}
}  // namespace

IDockManager* TKxDockVIDPanel::CreateDockManager() {
  // Without a server or a style both factories are passed on as null.
  TKxDockBasicStyle* S = DockServer() ? DockServer()->GetDockStyle() : nullptr;
  return CreateDockManagerOf(S ? S->DockPanelTreeClass : nullptr, S ? S->DockPanelZoneClass : nullptr, S);
}

void TKxDockVIDPanel::CustomStartDock(TKxDockDragDockObject*& Source) { Source = new TKxDockVIDDragDockObject(this); }

void TKxDockVIDPanel::CustomGetSiteInfo(TKxDockDragDockObject* Source, TControl* Client, TRect& InfluenceRect,
                                        TPoint MousePos, bool& CanDock) {
  // An empty panel has no zones to ask, so the base class decides the area; otherwise the tree
  // does.
  if (VisibleDockClientCount() == 0) {
    TKxDockAdvPanel::CustomGetSiteInfo(Source, Client, InfluenceRect, MousePos, CanDock);
    return;
  }
  // The tree is asked only about a control that may dock, and it can still turn CanDock off.
  CanDock = IsDockable(this, Client, Source ? Source->DropOnControl : nullptr, Source ? Source->DropAlign : alNone);
  if (CanDock)
    if (IKxDockManager* M = GetKxDockManager()) M->GetSiteInfo(Client, InfluenceRect, MousePos, CanDock);
}

void TKxDockVIDPanel::CustomDockOver(TKxDockDragDockObject* Source, Integer X, Integer Y, TDragState State,
                                     bool& Accept) {
  TKxDockAdvPanel::CustomDockOver(Source, X, Y, State, Accept);
  if (!Accept || State != dsDragMove || !Is<TKxDockVIDDragDockObject>(Source)) return;
  // A copy: whatever alignment the tree writes into it, Source keeps its own.
  TAlign A = Source->DropAlign;
  if (IKxDockManager* M = GetKxDockManager()) M->GetDockEdge(Source->DockRect, Source->DragPos, A, Source->Control());
}

void TKxDockVIDPanel::CustomDockDrop(TKxDockDragDockObject* Source, Integer X, Integer Y) {
  TControl* C = Source->Control();
  // Opens the panel before the drop, and also when the next test finds that nothing has to move.
  if (Is<TKxDockableForm>(C)) ShowDockPanel(true, C, sdfClient);
  if (TabOntoOwnHost(Source)) return;
  TKxDockAdvPanel::CustomDockDrop(Source, X, Y);
  FocusDropped(Source->Control());
  // Runs after FocusDropped, so with a tab host as the panel's first control the focus ends on its
  // active page, unless the style turned that off.
  if (ControlCount() > 0 && TKxDockVIDStyle::FocusesTabHostForm(DockServer() ? DockServer()->GetDockStyle() : nullptr))
    if (auto* T = dynamic_cast<TKxDockTabHostForm*>(Controls(0)))
      if (TForm* F = T->GetActiveDockForm(); F && F->CanFocus()) F->SetFocus();
}

void TKxDockVIDPanel::UpdateCaption(TControl* Exclude) {
  TKxDockAdvPanel::UpdateCaption(Exclude);
  Invalidate();
}

void TKxDockVIDConjoinPanel::CustomGetSiteInfo(TKxDockDragDockObject* Source, TControl* Client,
                                               TRect& InfluenceRect, TPoint MousePos, bool& CanDock) {
  // The reverse order of the dock panel: the tree supplies the area, but its verdict on CanDock is
  // overwritten by IsDockable.
  if (IKxDockManager* M = GetKxDockManager()) M->GetSiteInfo(Client, InfluenceRect, MousePos, CanDock);
  CanDock = IsDockable(this, Client, Source ? Source->DropOnControl : nullptr, Source ? Source->DropAlign : alNone);
}

void TKxDockVIDConjoinPanel::CustomDockOver(TKxDockDragDockObject* Source, Integer X, Integer Y, TDragState State,
                                            bool& Accept) {
  TKxDockAdvConjoinPanel::CustomDockOver(Source, X, Y, State, Accept);
  if (!Accept || State != dsDragMove || !Is<TKxDockVIDDragDockObject>(Source)) return;
  TAlign A = Source->DropAlign;
  // Passes the rectangle shown last, where the dock panel passes DockRect.
  if (IKxDockManager* M = GetKxDockManager())
    M->GetDockEdge(Source->LastShownRect, Source->DragPos, A, Source->Control());
}

void TKxDockVIDConjoinPanel::CustomDockDrop(TKxDockDragDockObject* Source, Integer X, Integer Y) {
  if (TabOntoOwnHost(Source)) return;
  TKxDockAdvConjoinPanel::CustomDockDrop(Source, X, Y);
  // The window's title is emptied once the drop is done; UpdateCaption does the same for two or
  // more visible forms.
  if (TKxDockableForm* H = GetParentForm()) H->SetText(String());
  FocusDropped(Source->Control());
}

void TKxDockVIDConjoinPanel::UpdateCaption(TControl* Exclude) {
  // With fewer than two visible forms the base class sets the title. From two on it stays empty,
  // since no single form can name the window.
  if (VisibleDockClientCount() < 2) TKxDockAdvConjoinPanel::UpdateCaption(Exclude);
  else if (TKxDockableForm* H = GetParentForm()) H->SetText(String());
  Invalidate();
}

}  // namespace kx
