/*
 * Implements a print preview: Add records each page as a metafile in the pixels of a reference
 * device, and the control paints the pages scaled, in a scrollable grid. The device info, options
 * and selection objects report changes to the control, whose Change works out sizes, scale and
 * scroll ranges again, tells the host and repaints. Scroll bars, most keys and the wheel arrive as
 * scroll messages and end in DoScroll, which stores the position that GridOrigin subtracts when
 * cells are placed. PrintRange plays the same metafiles on a printer. Host events may free the
 * control, so code that runs on after one first asks a TComponentWatch.
 */
#include "KxPrvwDoc.h"

#include <algorithm>
#include <cassert>
#include <cmath>
#include <limits>

#include "FlagGuard.h"
#include "KxThemes.h"
#include "vcl/ComponentWatch.h"
#include "vcl/Forms.h"
#include "win/DeviceCaps.h"

namespace kx {

// smFullPage, smPageWidth and smColsRows derive the scale from the client area, smScale keeps the
// one set, and smAutoScale derives columns and rows from the scale, fitting the scale only when
// not even one page has room.
VCL_ENUM(TKxPreviewScaleMode, smFullPage, smPageWidth, smScale, smAutoScale, smColsRows)

const TGUID IKxPrinter::IID = TGUID::FromString("{FDCCB7CD-8DF7-48B9-9924-CE439AE97999}");

VCL_CLASS_EX(TKxDeviceInfo, TPersistent, &DefaultFactory<TKxDeviceInfo>, {
  using C = TKxDeviceInfo;
  Published<C>(Rec)
      // A device context of the running program: read here, set with
      // SetReferenceHandle, never written to a form file.
      .Prop("ReferenceHandle", &C::GetReferenceHandleValue, nullptr).Default(0).Stored(false)
      .Prop("LogPixelsX", &C::GetLogPixelsX, &C::SetLogPixelsX).NoDefault()
      .Prop("LogPixelsY", &C::GetLogPixelsY, &C::SetLogPixelsY).NoDefault()
      .Prop("PhysicalWidth", &C::GetPhysicalWidth, &C::SetPhysicalWidth).NoDefault()
      .Prop("PhysicalHeight", &C::GetPhysicalHeight, &C::SetPhysicalHeight).NoDefault()
      .Prop("PageWidth", &C::GetPageWidth, &C::SetPageWidth).NoDefault()
      .Prop("PageHeight", &C::GetPageHeight, &C::SetPageHeight).NoDefault()
      .Prop("OffsetLeft", &C::GetOffsetLeft, &C::SetOffsetLeft).NoDefault()
      .Prop("OffsetTop", &C::GetOffsetTop, &C::SetOffsetTop).NoDefault()
      .Prop("OffsetRight", &C::GetOffsetRight, &C::SetOffsetRight).NoDefault()
      .Prop("OffsetBottom", &C::GetOffsetBottom, &C::SetOffsetBottom).NoDefault();
})
VCL_CLASS_EX(TKxPageShadow, TPersistent, &DefaultFactory<TKxPageShadow>, {
  using C = TKxPageShadow;
  Published<C>(Rec)
      .Prop("Color", &C::GetColor, &C::SetColor).Type(TypeInfoColor()).Default(Int64(clBlack))
      .Prop("Offset", &C::GetOffset, &C::SetOffset).Default(4);
})
VCL_CLASS_EX(TKxPreviewPageOptions, TPersistent, &DefaultFactory<TKxPreviewPageOptions>, {
  using C = TKxPreviewPageOptions;
  Published<C>(Rec)
      .Prop("Color", &C::GetColor, &C::SetColor).Type(TypeInfoColor()).Default(Int64(clWhite))
      .Prop("Cols", &C::GetCols, &C::SetCols).Default(1)
      .Prop("DrawMargins", &C::GetDrawMargins, &C::SetDrawMargins).Default(true)
      .Prop("HorzSpacing", &C::GetHorzSpacing, &C::SetHorzSpacing).Default(8)
      .Prop("Rows", &C::GetRows, &C::SetRows).NoDefault()
      .Prop("Shadow", &C::GetShadow, &C::SetShadow)
      .Prop("VertSpacing", &C::GetVertSpacing, &C::SetVertSpacing).Default(8)
      .Prop("Scale", &C::GetScale, &C::SetScale).Default(100)
      .Prop("ScaleMode", &C::GetScaleMode, &C::SetScaleMode).Default(smFullPage);
})
VCL_CLASS_EX(TKxPreviewSelection, TPersistent, &DefaultFactory<TKxPreviewSelection>, {
  using C = TKxPreviewSelection;
  Published<C>(Rec)
      .Prop("Color", &C::GetColor, &C::SetColor).Type(TypeInfoColor()).Default(Int64(clNavy))
      .Prop("Width", &C::GetWidth, &C::SetWidth).Default(4)
      .Prop("Visible", &C::GetVisible, &C::SetVisible).Default(true);
})
VCL_CLASS_EX(TKxCustomPreviewControl, TKxExCustomControl, nullptr, {})
VCL_CLASS_EX(TKxPreviewControl, TKxCustomPreviewControl, &DefaultFactory<TKxPreviewControl>, {
  using C = TKxPreviewControl;
  PublishExWinControl<C>(Rec);
  Published<C>(Rec)
      .Redeclare("Color").Default(Int64(clAppWorkSpace))
      .Redeclare("ParentColor").Default(false)
      .Redeclare("TabStop").Default(true)
      .Redeclare("Width").Default(150)
      .Redeclare("Height").Default(250)
      .Prop("TopRow", &C::GetTopRowProp, &C::SetTopRow).Stored(false)
      .Prop("ScrollBars", &C::GetScrollBars, &C::SetScrollBars).Default(ssBoth)
      .Prop("HideScrollBars", &C::GetHideScrollBars, &C::SetHideScrollBars).Default(false)
      .Prop("SelectedPage", &C::GetSelectedPage, &C::SetSelectedPage).Default(-1)
      .Prop("BorderStyle", &C::GetBorderStyle, &C::SetBorderStyle).Default(bsSingle)
      .Prop("DeviceInfo", &C::GetDeviceInfo, &C::SetDeviceInfo)
      .Prop("Options", &C::GetOptions, &C::SetOptions)
      .Prop("Selection", &C::GetSelection, &C::SetSelection)
      .Prop("OnChange", &C::OnChange)
      .Prop("OnDeviceInfoChange", &C::OnDeviceInfoChange)
      .Prop("OnOptionsChange", &C::OnOptionsChange)
      .Prop("OnScaleModeChange", &C::OnScaleModeChange)
      .Prop("OnVertScroll", &C::OnVertScroll)
      .Prop("OnHorzScroll", &C::OnHorzScroll)
      .Prop("OnAfterScroll", &C::OnAfterScroll)
      .Prop("OnScrollHint", &C::OnScrollHint)
      .Prop("OnAddPage", &C::OnAddPage)
      .Prop("OnDrawPreviewPage", &C::OnDrawPreviewPage);
})

namespace {
// Round to the nearest integer, ties to even (as the framework's Round).
Integer RoundEven(double V) { return Integer(std::nearbyint(V)); }
// Rounds up for A of 0 or more: 7 pages in 3 columns give (7 + 2) / 3 = 3 rows. A divisor of 0 or
// less gives 0 instead of a division error.
Integer CeilDiv(Integer A, Integer B) { return B <= 0 ? 0 : (A + B - 1) / B; }
}  // namespace

// ---------------------------------------------------------------------------
// TKxDeviceInfo
// ---------------------------------------------------------------------------
TKxDeviceInfo::TKxDeviceInfo() = default;

// Only the screen context fetched by GetScreenDC is owned and released here; the reference handle
// stays with whoever set it.
TKxDeviceInfo::~TKxDeviceInfo() {
  if (FScreenDC) ReleaseDC(0, FScreenDC);
}

// While FUpdating is not zero the notice is dropped here, not queued.
void TKxDeviceInfo::Changed() {
  if (FUpdating == 0 && OnChange) OnChange(this);
}

void TKxDeviceInfo::Set(Cardinal& F, Cardinal V) {
  if (F == V) return;
  F = V;
  Changed();
}

// At 300 pixels per inch, 2480 x 3507 pixels are about 210 x 297 mm, an A4 sheet. No notice is
// sent from here; SetReferenceHandle sends it after the call.
void TKxDeviceInfo::DefaultDeviceInfo() {
  FReferenceHandle = nullptr;
  FLogPixelsX = FLogPixelsY = 300;
  FPhysicalWidth = 2480;
  FPhysicalHeight = 3507;
  FPageWidth = 2400;
  FPageHeight = 3281;
  FOffsetLeft = FOffsetTop = FOffsetRight = FOffsetBottom = 40;
}

// The fields are written directly and reported once, so a listener never sees a half-copied
// device. The handle is copied as a bare value: both objects then name the same device context.
// The source's screen context is not taken over, since each object releases its own.
void TKxDeviceInfo::Assign(TPersistent* Source) {
  auto* S = dynamic_cast<TKxDeviceInfo*>(Source);
  if (!S) return TPersistent::Assign(Source);
  FReferenceHandle = S->FReferenceHandle;
  FLogPixelsX = S->FLogPixelsX;
  FLogPixelsY = S->FLogPixelsY;
  FPhysicalWidth = S->FPhysicalWidth;
  FPhysicalHeight = S->FPhysicalHeight;
  FPageWidth = S->FPageWidth;
  FPageHeight = S->FPageHeight;
  FOffsetLeft = S->FOffsetLeft;
  FOffsetTop = S->FOffsetTop;
  FOffsetRight = S->FOffsetRight;
  FOffsetBottom = S->FOffsetBottom;
  Changed();
}

// Null returns to the built-in default page. Otherwise the measures are read from the device once;
// later changes of the device are not followed until the handle is set again.
void TKxDeviceInfo::SetReferenceHandle(HDC DC) {
  if (!DC) {
    DefaultDeviceInfo();
    Changed();
    return;
  }
  // A negative answer becomes 0 before the cast, which would otherwise turn it into a huge
  // unsigned value.
  auto Cap = [DC](Integer I) { return Cardinal(std::max(0, GetDeviceCaps(DC, I))); };
  const Cardinal Px = Cap(LOGPIXELSX), Py = Cap(LOGPIXELSY);
  // Checked before any field is written, so a refused device leaves the former values in place.
  if (Px == 0 || Py == 0) throw EInvalidOperation("The reference device tells no resolution");
  FReferenceHandle = DC;
  FLogPixelsX = Px;
  FLogPixelsY = Py;
  FPageWidth = Cap(HORZRES);
  FPageHeight = Cap(VERTRES);
  // A screen context reports no physical page size (0); the printable size then stands for the
  // whole page.
  FPhysicalWidth = std::max(FPageWidth, Cap(PHYSICALWIDTH));
  FPhysicalHeight = std::max(FPageHeight, Cap(PHYSICALHEIGHT));
  FOffsetLeft = Cap(PHYSICALOFFSETX);
  FOffsetTop = Cap(PHYSICALOFFSETY);
  // The device tells only the left and top offsets. The right one is what remains: 2480 physical -
  // 2400 printable - 40 left = 40. With no difference between the two widths the left offset is
  // mirrored. Int64 keeps a negative remainder from wrapping around, so that it can be raised to
  // 0.
  FOffsetRight = FPageWidth == FPhysicalWidth
                     ? FOffsetLeft
                     : Cardinal(std::max<Int64>(0, Int64(FPhysicalWidth) - FPageWidth - FOffsetLeft));
  FOffsetBottom = FPageHeight == FPhysicalHeight
                      ? FOffsetTop
                      : Cardinal(std::max<Int64>(0, Int64(FPhysicalHeight) - FPageHeight - FOffsetTop));
  Changed();
}

Int64 TKxDeviceInfo::GetReferenceHandleValue() const { return Int64(reinterpret_cast<intptr_t>(FReferenceHandle)); }

void TKxDeviceInfo::SetReferenceHandleValue(Int64 V) {
  SetReferenceHandle(reinterpret_cast<HDC>(static_cast<intptr_t>(V)));
}

Integer TKxDeviceInfo::InchToXPx(Single Inches) const { return RoundEven(Single(FLogPixelsX) * Inches); }
Integer TKxDeviceInfo::InchToYPx(Single Inches) const { return RoundEven(Single(FLogPixelsY) * Inches); }
// Goes through inches: at 300 pixels per inch, 50.8 mm are 2 inches and so 600 pixels.
Integer TKxDeviceInfo::MMToXPx(Single MM) const { return InchToXPx(MM / 25.4f); }
Integer TKxDeviceInfo::MMToYPx(Single MM) const { return InchToYPx(MM / 25.4f); }
// A resolution of 0 can be stored through Set, so the divisor is raised to at least 1.
Single TKxDeviceInfo::XPxToInch(Integer Pixels) const { return Single(Pixels) / Single(std::max<Cardinal>(1, FLogPixelsX)); }
Single TKxDeviceInfo::YPxToInch(Integer Pixels) const { return Single(Pixels) / Single(std::max<Cardinal>(1, FLogPixelsY)); }
Single TKxDeviceInfo::XPxToMM(Integer Pixels) const { return XPxToInch(Pixels) * 25.4f; }
Single TKxDeviceInfo::YPxToMM(Integer Pixels) const { return YPxToInch(Pixels) * 25.4f; }

// Each call releases the context handed out by the call before, so a caller must neither keep the
// result across calls nor release it itself. ScreenDpiX and ScreenDpiY come through here as well.
HDC TKxDeviceInfo::GetScreenDC() {
  if (FScreenDC) ReleaseDC(0, FScreenDC);
  FScreenDC = GetDC(0);
  return FScreenDC;
}

// ---------------------------------------------------------------------------
// Shadow, options, selection
// ---------------------------------------------------------------------------
void TKxPageShadow::Assign(TPersistent* Source) {
  // Unlike the setters, this notifies even when the values were equal already.
  auto* S = dynamic_cast<TKxPageShadow*>(Source);
  if (!S) return TPersistent::Assign(Source);
  FColor = S->FColor;
  FOffset = S->FOffset;
  if (OnChange) OnChange(this);
}

void TKxPageShadow::SetColor(TColor V) {
  if (V == FColor) return;
  FColor = V;
  if (OnChange) OnChange(this);
}

void TKxPageShadow::SetOffset(Integer V) {
  if (V == FOffset) return;
  FOffset = V;
  if (OnChange) OnChange(this);
}

TKxPreviewPageOptions::TKxPreviewPageOptions() : FShadow(std::make_unique<TKxPageShadow>()) {
  // The shadow's changes are passed on as changes of the options, so the control needs to listen
  // to the options alone.
  FShadow->OnChange = TNotifyEvent::Bind<&TKxPreviewPageOptions::ShadowChanged>(this);
}

TKxPreviewPageOptions::~TKxPreviewPageOptions() { FShadow->OnChange = nullptr; }

void TKxPreviewPageOptions::Changed() {
  if (OnChange) OnChange(this);
}

void TKxPreviewPageOptions::Assign(TPersistent* Source) {
  auto* S = dynamic_cast<TKxPreviewPageOptions*>(Source);
  if (!S) return TPersistent::Assign(Source);
  FColor = S->FColor;
  FCols = S->FCols;
  FDrawMargins = S->FDrawMargins;
  FHorzSpacing = S->FHorzSpacing;
  FRows = S->FRows;
  FVertSpacing = S->FVertSpacing;
  FScale = S->FScale;
  FScaleMode = S->FScaleMode;
  // The shadow is silenced while it is copied; otherwise the control would lay itself out once for
  // the shadow and again for the Changed below.
  auto Keep = FShadow->OnChange;
  FShadow->OnChange = nullptr;
  FShadow->Assign(S->FShadow.get());
  FShadow->OnChange = Keep;
  // A new scale mode taken over by Assign is reported through OnChange, not through
  // OnScaleModeChange.
  Changed();
}

void TKxPreviewPageOptions::SetColor(TColor V) {
  if (V == FColor) return;
  FColor = V;
  Changed();
}
void TKxPreviewPageOptions::SetCols(Cardinal V) {
  // Raised to 1 before the comparison, so setting 0 where 1 is stored counts as no change.
  V = std::max<Cardinal>(1, V);
  if (V == FCols) return;
  FCols = V;
  Changed();
}
void TKxPreviewPageOptions::SetDrawMargins(bool V) {
  if (V == FDrawMargins) return;
  FDrawMargins = V;
  Changed();
}
namespace {
// Spacings and shadows beyond any screen are read as this many pixels, so
// that the layout's sums stay within Integer.
constexpr Cardinal MaxPreviewSpacing = 1u << 16;
}  // namespace

// The gap is at least as wide as the shadow reaches, so a shadow does not run under the
// neighbouring page: a spacing of 8 with a shadow offset of -12 reads as 12. The Int64 step lets
// abs take the lowest Integer too.
Cardinal TKxPreviewPageOptions::GetHorzSpacing() const {
  return std::min(MaxPreviewSpacing,
                  std::max<Cardinal>(FHorzSpacing, Cardinal(std::abs(Int64(FShadow->GetOffset())))));
}
void TKxPreviewPageOptions::SetHorzSpacing(Cardinal V) {
  // Compared with the stored value, not the one the getter reports: a spacing hidden by a larger
  // shadow offset is kept and shows again when the shadow shrinks.
  if (V == FHorzSpacing) return;
  FHorzSpacing = V;
  Changed();
}
// The same rule for the rows: the larger of spacing and shadow reach, at most MaxPreviewSpacing.
Cardinal TKxPreviewPageOptions::GetVertSpacing() const {
  return std::min(MaxPreviewSpacing,
                  std::max<Cardinal>(FVertSpacing, Cardinal(std::abs(Int64(FShadow->GetOffset())))));
}
void TKxPreviewPageOptions::SetVertSpacing(Cardinal V) {
  if (V == FVertSpacing) return;
  FVertSpacing = V;
  Changed();
}
void TKxPreviewPageOptions::SetRows(Cardinal V) {
  V = std::max<Cardinal>(1, V);
  if (V == FRows) return;
  FRows = V;
  Changed();
}
// A percentage, with 1 as the smallest. The layout may replace it afterwards, depending on the
// scale mode.
void TKxPreviewPageOptions::SetScale(Cardinal V) {
  V = std::max<Cardinal>(1, V);
  if (V == FScale) return;
  FScale = V;
  Changed();
}
void TKxPreviewPageOptions::SetScaleMode(TKxPreviewScaleMode V) {
  if (V == FScaleMode) return;
  FScaleMode = V;
  // One event or the other, not both: the control's handlers for them each run Change, so raising
  // both would lay out and repaint twice.
  if (OnScaleModeChange)
    OnScaleModeChange(this);
  else
    Changed();
}

void TKxPreviewSelection::Assign(TPersistent* Source) {
  auto* S = dynamic_cast<TKxPreviewSelection*>(Source);
  if (!S) return TPersistent::Assign(Source);
  FColor = S->FColor;
  FWidth = S->FWidth;
  FVisible = S->FVisible;
  // One notice for the three values together.
  if (OnChange) OnChange(this);
}
void TKxPreviewSelection::SetColor(TColor V) {
  if (V == FColor) return;
  FColor = V;
  if (OnChange) OnChange(this);
}
void TKxPreviewSelection::SetWidth(Integer V) {
  if (V == FWidth) return;
  FWidth = V;
  if (OnChange) OnChange(this);
}
void TKxPreviewSelection::SetVisible(bool V) {
  if (V == FVisible) return;
  FVisible = V;
  if (OnChange) OnChange(this);
}

// ---------------------------------------------------------------------------
// The scroll hint: one window shared by all previews, owned by the
// application, shown and hidden in the GUI thread only.
// ---------------------------------------------------------------------------
namespace {
THintWindow* GScrollHint = nullptr;
TComponentWatch* GScrollHintWatch = nullptr;
constexpr UINT_PTR HintTimerId = 0x4B58;  // "KX"

THintWindow* ScrollHintWindow() {
  // The application owns the window and may have freed it. The pointer is then only forgotten, not
  // deleted, and a new window is made below.
  if (GScrollHint && GScrollHintWatch && GScrollHintWatch->Gone()) {
    delete GScrollHintWatch;
    GScrollHintWatch = nullptr;
    GScrollHint = nullptr;
  }
  if (!GScrollHint) {
    // The host's own hint window class is used when it has set one, so scroll hints look like its
    // other hints.
    TClass Cls = Application && Application->HintWindowClass ? Application->HintWindowClass
                                                             : THintWindow::StaticClass();
    GScrollHint = static_cast<THintWindow*>(Cls->Create(Application));
    delete GScrollHintWatch;
    GScrollHintWatch = new TComponentWatch(GScrollHint);
  }
  return GScrollHint;
}

void HideSharedHint() {
  // Hiding must not create the window, so ScrollHintWindow is not used here.
  if (!GScrollHint || (GScrollHintWatch && GScrollHintWatch->Gone())) return;
  GScrollHint->SetVisible(false);
  GScrollHint->ActivateHint(TRect(), String());
  // ActivateHint shows the window even for an empty text, hence the second hiding.
  GScrollHint->SetVisible(false);
}
}  // namespace

// ---------------------------------------------------------------------------
// TKxCustomPreviewControl
// ---------------------------------------------------------------------------
TKxCustomPreviewControl::TKxCustomPreviewControl(TComponent* AOwner)
    : TKxExCustomControl(AOwner),
      FBuffer(std::make_unique<TBitmap>()),
      FOptions(std::make_unique<TKxPreviewPageOptions>()),
      FDeviceInfo(std::make_unique<TKxDeviceInfo>()),
      FSelection(std::make_unique<TKxPreviewSelection>()) {
  FPages.reserve(64);
  FOptions->OnChange = TNotifyEvent::Bind<&TKxCustomPreviewControl::OptionsChanged>(this);
  FOptions->OnScaleModeChange = TNotifyEvent::Bind<&TKxCustomPreviewControl::ScaleModeChanged>(this);
  // The selection shares the options' handler, so a new selection colour or width also raises
  // OnOptionsChange.
  FSelection->OnChange = TNotifyEvent::Bind<&TKxCustomPreviewControl::OptionsChanged>(this);
  FDeviceInfo->OnChange = TNotifyEvent::Bind<&TKxCustomPreviewControl::DeviceInfoChanged>(this);
  SetColor(clAppWorkSpace);
  ControlStyle = ControlStyle + TControlStyle{csAcceptsControls, csCaptureMouse, csClickEvents, csOpaque,
                                              csDoubleClicks};
  IncludeThemeStyle(this, TControlStyle{csNeedsBorderPaint});
  SetBounds(Left(), Top(), 150, 250);
  SetTabStop(true);
}

TKxCustomPreviewControl::~TKxCustomPreviewControl() {
  // Set first: from here on Change does nothing, and Clear is allowed even when the control is
  // freed in the middle of Add.
  FDestroying = true;
  // Add is still on the stack when its handler frees the control. The page being drawn, which is
  // the last one, moves into Add's local pointer so that the canvas recording it keeps a live
  // metafile.
  if (FOrphanSlot && !FPages.empty()) *FOrphanSlot = std::move(FPages.back());
  // The timer that would have hidden the shared hint goes with this control's window, so the hint
  // is hidden now.
  if (FHintTimer) HideSharedHint();
  FOptions->OnChange = nullptr;
  FOptions->OnScaleModeChange = nullptr;
  FSelection->OnChange = nullptr;
  FDeviceInfo->OnChange = nullptr;
  Clear();
}

// The layout is brought up to date first, so the host's handler already reads the new sizes and
// scale. The two handlers below keep the same order.
void TKxCustomPreviewControl::OptionsChanged(TObject*) {
  TComponentWatch Alive(this);  // OnChange may free the control
  Change();
  if (!Alive.Gone() && OnOptionsChange) OnOptionsChange(this);
}

void TKxCustomPreviewControl::ScaleModeChanged(TObject*) {
  TComponentWatch Alive(this);  // OnChange may free the control
  Change();
  if (!Alive.Gone() && OnScaleModeChange) OnScaleModeChange(this);
}

void TKxCustomPreviewControl::DeviceInfoChanged(TObject*) {
  TComponentWatch Alive(this);  // OnChange may free the control
  Change();
  if (!Alive.Gone() && OnDeviceInfoChange) OnDeviceInfoChange(this);
}

void TKxCustomPreviewControl::CreateParams(TCreateParams& Params) {
  TKxExCustomControl::CreateParams(Params);
  if (FBorderStyle == bsSingle) {
    if (GetCtl3D()) {
      // With the 3D look the sunken client edge takes the place of the flat border; having both
      // styles would draw two frames.
      Params.Style &= ~WS_BORDER;
      Params.ExStyle |= WS_EX_CLIENTEDGE;
    } else {
      Params.Style |= WS_BORDER;
    }
  }
  if (FScrollBars == ssVertical || FScrollBars == ssBoth) Params.Style |= WS_VSCROLL;
  if (FScrollBars == ssHorizontal || FScrollBars == ssBoth) Params.Style |= WS_HSCROLL;
}

void TKxCustomPreviewControl::CreateWnd() {
  TKxExCustomControl::CreateWnd();
  // The client size and the scroll bars depend on the window, so the layout made before it existed
  // is done again.
  Change();
}

void TKxCustomPreviewControl::CMCtl3DChanged(TMessage& M) {
  // Only the single border depends on the 3D look. CreateParams picks the style, so the window has
  // to be made anew.
  if (FBorderStyle == bsSingle && HandleAllocated()) RecreateWnd();
  (void)M;
}

void TKxCustomPreviewControl::SetBorderStyle(TBorderStyle V) {
  if (V == FBorderStyle) return;
  FBorderStyle = V;
  if (HandleAllocated()) RecreateWnd();
}

void TKxCustomPreviewControl::SetScrollBars(TScrollStyle V) {
  if (V == FScrollBars) return;
  FScrollBars = V;
  // The window is not recreated here: CalcScrollRange shows or hides the bars of the existing one.
  Change();
}

void TKxCustomPreviewControl::SetHideScrollBars(bool V) {
  if (V == FHideScrollBars) return;
  FHideScrollBars = V;
  Change();
}

// The index is not checked: one without a page, such as -1, simply draws no selection frame.
void TKxCustomPreviewControl::SetSelectedPage(Integer V) {
  if (V == FSelectedPage) return;
  FSelectedPage = V;
  Invalidate();
}

// Records pages until the OnAddPage handler no longer asks for more, and returns the last one. At
// least one page is added: a handler that asks for more on two pages and not on the third leaves
// three. Returns null when a handler freed the control.
TMetafile* TKxCustomPreviewControl::Add() {
  // The page being drawn has to stay the last in the list, because the destructor hands over
  // exactly that one.
  if (FAdding) throw EInvalidOperation("Pages cannot be added while a page is being added");
  TMetafile* Last = nullptr;
  // A handler may free the control (closing its form) while it draws: the
  // page it draws on is then handed here and freed after the drawing.
  std::unique_ptr<TMetafile> Orphan;
  TComponentWatch Alive(this);
  FAdding = true;
  FOrphanSlot = &Orphan;
  try {
    while (true) {
      auto M = std::make_unique<TMetafile>();
      M->SetWidth(Integer(FDeviceInfo->GetPhysicalWidth()));
      M->SetHeight(Integer(FDeviceInfo->GetPhysicalHeight()));
      Last = M.get();
      // Listed before it is drawn, so the handler finds the page counted and the destructor finds
      // it at the back.
      FPages.push_back(std::move(M));
      const bool More = DoAddPage(Last, GetPageCount() - 1);
      if (Alive.Gone()) return nullptr;
      if (!More) break;
    }
  } catch (...) {
    // The flags are members, so they are reset only while the control still exists.
    if (!Alive.Gone()) {
      FAdding = false;
      FOrphanSlot = nullptr;
    }
    throw;
  }
  FAdding = false;
  FOrphanSlot = nullptr;
  // One layout for all the pages of this call, after FAdding is reset, so that an OnChange handler
  // may add or delete pages again.
  Change();
  return Last;
}

bool TKxCustomPreviewControl::DoAddPage(TMetafile* AMetafile, Integer PageIndex) {
  bool NeedMorePages = false;
  TKxDeviceInfo* D = FDeviceInfo.get();
  // The drawing reaches the metafile when this canvas is destroyed at the end of the method, so
  // the page is complete only after the return.
  TMetafileCanvas Canvas(AMetafile, D->GetReferenceHandle());
  // The page is drawn in the reference device's pixels: the canvas answers
  // for that device while the page is drawn (a recording context would
  // answer as the screen).
  const bool OwnCaps = true;
  HDC DC = Canvas.GetHandle();
  if (OwnCaps) {
    TDeviceCaps Caps;
    Caps.Technology = DT_RASPRINTER;
    Caps.PixelsX = Integer(D->GetPageWidth());
    Caps.PixelsY = Integer(D->GetPageHeight());
    Caps.PhysicalWidth = Integer(D->GetPhysicalWidth());
    Caps.PhysicalHeight = Integer(D->GetPhysicalHeight());
    Caps.OffsetX = Integer(D->GetOffsetLeft());
    Caps.OffsetY = Integer(D->GetOffsetTop());
    Caps.LogPixelsX = Integer(D->GetLogPixelsX());
    Caps.LogPixelsY = Integer(D->GetLogPixelsY());
    RegisterDeviceCaps(DC, Caps);
  }
  try {
    TFont* F = Canvas.Font();
    // Setting PixelsPerInch alone would keep the height in pixels. Setting the point size again
    // recomputes it for the page: 10 points at 300 pixels per inch are about 42 pixels.
    const Integer Size = F->GetSize();
    F->PixelsPerInch = Integer(D->GetLogPixelsY());
    F->SetSize(Size);
    if (OnAddPage) {
      const TRect PageRect(0, 0, Integer(D->GetPhysicalWidth()), Integer(D->GetPhysicalHeight()));
      // The part of the sheet the device can print. With the default device this is (40, 40, 2440,
      // 3467) within a page of 2480 x 3507.
      const TRect PrintRect(PageRect.Left + Integer(D->GetOffsetLeft()), PageRect.Top + Integer(D->GetOffsetTop()),
                            PageRect.Right - Integer(D->GetOffsetRight()),
                            PageRect.Bottom - Integer(D->GetOffsetBottom()));
      OnAddPage(this, PageIndex, &Canvas, PageRect, PrintRect, NeedMorePages);
    }
  } catch (...) {
    // The registration is tied to the handle's value, which the system may reuse, so it is taken
    // back on failure as well.
    if (OwnCaps) UnregisterDeviceCaps(DC);
    throw;
  }
  // The handler may have freed the control, so from here on only locals are used, no members and
  // no D.
  if (OwnCaps) UnregisterDeviceCaps(DC);
  return NeedMorePages;
}

void TKxCustomPreviewControl::Delete(Integer Index) {
  if (FAdding) throw EInvalidOperation("Pages cannot be deleted while a page is being added");
  if (Index < 0 || Index >= GetPageCount())
    throw EListError(Format("List index out of bounds (%d)", {Index}));
  FPages.erase(FPages.begin() + Index);
  // An index past the new end is dropped: with page 2 of three selected, deleting any page leaves
  // indexes 0 and 1, and the selection becomes -1.
  if (FSelectedPage >= GetPageCount()) FSelectedPage = -1;
  Change();
}

void TKxCustomPreviewControl::Clear() {
  if (FAdding && !FDestroying) throw EInvalidOperation("Pages cannot be cleared while a page is being added");
  FPages.clear();
  // During destruction the pages go without a layout or an OnChange event.
  if (!FDestroying && !ComponentState().Contains(csDestroying)) {
    FSelectedPage = -1;
    Change();
  }
}

// The control keeps ownership; the pointer is valid until the page is deleted or the pages are
// cleared.
TMetafile* TKxCustomPreviewControl::GetPage(Integer Index) const {
  if (Index < 0 || Index >= GetPageCount())
    throw EListError(Format("List index out of bounds (%d)", {Index}));
  return FPages[size_t(Index)].get();
}

void TKxCustomPreviewControl::BeginUpdate() { ++FUpdateCount; }

// Calls nest, and only the outermost one lays out and repaints. A call without its BeginUpdate is
// ignored, so the counter cannot go below zero.
void TKxCustomPreviewControl::EndUpdate() {
  if (FUpdateCount == 0) return;
  if (--FUpdateCount == 0) Change();
}

void TKxCustomPreviewControl::First() { SetTopRow(0); }
// One past the last row on purpose; SetTopRow brings it back to the last.
void TKxCustomPreviewControl::Last() { SetTopRow(FTotalRows); }
void TKxCustomPreviewControl::Next() { SetTopRow(GetTopRow() + 1); }
void TKxCustomPreviewControl::Prior() { SetTopRow(GetTopRow() - 1); }

// At least 1, so that a device giving no answer does not make the page sizes collapse to zero.
Integer TKxCustomPreviewControl::ScreenDpiX() { return std::max(1, GetDeviceCaps(FDeviceInfo->GetScreenDC(), LOGPIXELSX)); }
Integer TKxCustomPreviewControl::ScreenDpiY() { return std::max(1, GetDeviceCaps(FDeviceInfo->GetScreenDC(), LOGPIXELSY)); }

void TKxCustomPreviewControl::Change() {
  if (FDestroying) return;
  // The order matters. The first pass finds the visible columns and rows that UpdateScale needs,
  // UpdateScale may then change the scale, and the second pass turns that scale into pixel sizes.
  // CalcScrollRange needs the final grid size.
  UpdateSizes();
  UpdateScale();
  UpdateSizes();
  CalcScrollRange();
  if (OnChange) {
    TComponentWatch Alive(this);  // the handler may free the control
    // Raised before the repaint, so what the handler changes is already in the picture.
    OnChange(this);
    if (Alive.Gone()) return;
  }
  if (HandleAllocated()) Repaint();
}

void TKxCustomPreviewControl::UpdateSizes() {
  TKxDeviceInfo* D = FDeviceInfo.get();
  const Integer Sx = ScreenDpiX(), Sy = ScreenDpiY();
  const Integer Lx = std::max<Integer>(1, Integer(D->GetLogPixelsX()));
  const Integer Ly = std::max<Integer>(1, Integer(D->GetLogPixelsY()));
  {
    // A scale beyond what the grid of all pages can measure in pixels is
    // brought down to the largest that can (and reads back so).
    const Int64 Room = Int64(std::numeric_limits<Integer>::max() / 2) / std::max(1, GetPageCount());
    // The page in screen pixels at 100 percent: 2480 pixels at 300 per inch on a 96 per inch
    // screen are 794.
    const Int64 BW = std::max(1, MulDiv(Integer(D->GetPhysicalWidth()), Sx, Lx));
    const Int64 BH = std::max(1, MulDiv(Integer(D->GetPhysicalHeight()), Sy, Ly));
    const Int64 HS = Int64(FOptions->GetHorzSpacing()), VS = Int64(FOptions->GetVertSpacing());
    // Each page gets an equal share of the pixel room, less its spacing; divided by the page's
    // size at 100 percent this gives the largest percentage. Int64 is needed because the share
    // times 100 exceeds Integer.
    const Int64 Most = std::max<Int64>(1, std::min((Room - HS) * 100 / BW, (Room - VS) * 100 / BH));
    // Written to the field, not through SetScale, whose notice would call Change again from inside
    // Change. The other writes to the options during layout do the same.
    if (Int64(FOptions->FScale) > Most) FOptions->FScale = Cardinal(Most);
  }
  const Integer Scale = Integer(FOptions->GetScale());
  // First to screen pixels, then scaled, rounding at each step: 2480 becomes 794, and at 50
  // percent 397.
  auto X = [&](Cardinal V) { return MulDiv(MulDiv(Integer(V), Sx, Lx), Scale, 100); };
  auto Y = [&](Cardinal V) { return MulDiv(MulDiv(Integer(V), Sy, Ly), Scale, 100); };
  FPageWidth = X(D->GetPhysicalWidth());
  FPageHeight = Y(D->GetPhysicalHeight());
  FMargins = TRect(X(D->GetOffsetLeft()), Y(D->GetOffsetTop()), X(D->GetOffsetRight()), Y(D->GetOffsetBottom()));
  FPageRect = TRect(0, 0, FPageWidth, FPageHeight);
  // Relative to the page's own corner; DrawPages moves it to each cell.
  FPrintRect = TRect(FMargins.Left, FMargins.Top, FPageWidth - FMargins.Right, FPageHeight - FMargins.Bottom);
  const Integer CW = ClientWidth(), CH = ClientHeight();
  const Integer HS = Integer(FOptions->GetHorzSpacing()), VS = Integer(FOptions->GetVertSpacing());
  const Integer N = GetPageCount();
  const TKxPreviewScaleMode Mode = FOptions->GetScaleMode();
  if (Mode == smFullPage || Mode == smPageWidth) {
    FVisibleCols = FVisibleRows = 1;
  } else if (FPageWidth >= CW) {
    FVisibleCols = FVisibleRows = 1;
  } else if (Mode == smColsRows && FPageHeight >= CH) {
    FVisibleCols = FVisibleRows = 1;
  } else if (Mode == smAutoScale) {
    // As many columns as fit, but no more than there are pages: a client width of 1000 with
    // spacing 8 and pages of 200 gives 992 / 208 = 4.
    FVisibleCols = std::max(1, std::min(N, std::max(1, (CW - HS) / (HS + FPageWidth))));
    // FTotalRows still holds the earlier value here; in this mode UpdateScale renews it between
    // Change's two passes.
    FVisibleRows = std::min(std::max(1, (CH - VS) / (VS + FPageHeight)), FTotalRows);
    // No more rows than the pages fill: 5 pages in 3 columns need 2 rows, even if 4 would fit.
    if (FVisibleRows > 1 && FVisibleRows * FVisibleCols > N)
      FVisibleRows = std::min(CeilDiv(N, FVisibleCols), FTotalRows);
    // When not even one page fits with spacing on both sides, a single page is shown and the scale
    // is fitted to it. The page sizes above were computed with the old scale, so the new one takes
    // effect in the next pass.
    if (!(2 * HS + FPageWidth < CW && 2 * VS + FPageHeight < CH)) {
      FVisibleCols = FVisibleRows = 1;
      FOptions->FScale = Cardinal(std::max(1, GetOptimalScale()));
    }
  } else {
    const Integer Cols = Integer(FOptions->GetCols()), Rows = Integer(FOptions->GetRows());
    // The columns and rows asked for are cut to what the pages fill: 3 columns with 2 pages become
    // 2.
    FVisibleCols = std::max(1, std::min(Cols, N));
    FVisibleRows = std::max(1, std::min(Rows, CeilDiv(N, Cols)));
  }
  FVisibleCols = std::max(1, FVisibleCols);
  FVisibleRows = std::max(1, FVisibleRows);
  // At least one row, also without pages, because a blank page is then shown.
  FTotalRows = std::max(1, CeilDiv(N, FVisibleCols));
  // Spacing goes around every page: two rows of 100 pixels with spacing 8 make 2 * 108 + 8 = 224.
  FMaxHeight = (VS + FPageHeight) * FTotalRows + VS;
  FMaxWidth = (HS + FPageWidth) * FVisibleCols + HS;
}

void TKxCustomPreviewControl::UpdateScale() {
  const Integer HS = Integer(FOptions->GetHorzSpacing());
  switch (FOptions->GetScaleMode()) {
    case smFullPage:
      FOptions->FCols = FOptions->FRows = 1;
      FTotalRows = std::max(1, GetPageCount() - 1);
      FOptions->FScale = Cardinal(std::max(1, GetOptimalScale()));
      break;
    case smPageWidth:
      FOptions->FCols = FOptions->FRows = 1;
      FTotalRows = std::max(1, GetPageCount() - 1);
      // The height of 0 takes it out of the choice, so the width alone decides.
      FOptions->FScale = Cardinal(std::max(1, GetLesserScale(0, ClientWidth() - 2 * HS - GetSystemMetrics(SM_CYHSCROLL))));
      break;
    case smScale:
      // The grid may only shrink here; the scale stays as the user set it.
      FVisibleCols = std::min(FVisibleCols, Integer(FOptions->GetCols()));
      FVisibleRows = std::min(FVisibleRows, Integer(FOptions->GetRows()));
      break;
    case smAutoScale:
      // The grid found by UpdateSizes is written back, so Cols and Rows read as what is shown.
      FOptions->FCols = Cardinal(FVisibleCols);
      FOptions->FRows = Cardinal(FVisibleRows);
      FTotalRows = std::max(1, CeilDiv(GetPageCount(), FVisibleCols));
      break;
    case smColsRows: FOptions->FScale = Cardinal(std::max(1, GetOptimalScale())); break;
  }
}

// Splits the client area among the visible cells and takes the spacing off each. With a client
// area of 800 x 600, spacing 8 and one page of 794 x 1122 pixels at 100 percent, 776 x 576 remain,
// which allows 98 and 51 percent; the result is 51. A tiny window can give a result below 1, so
// callers raise it.
Integer TKxCustomPreviewControl::GetOptimalScale() {
  const Integer HS = Integer(FOptions->GetHorzSpacing()), VS = Integer(FOptions->GetVertSpacing());
  return GetLesserScale((ClientHeight() - VS) / std::max(1, FVisibleRows) - 2 * VS,
                        (ClientWidth() - HS) / std::max(1, FVisibleCols) - 2 * HS);
}

// The percentage at which a page fits the given pixels in both directions. A measure of 0 is left
// out of the choice, and two of them give 0.
Integer TKxCustomPreviewControl::GetLesserScale(Integer AHeight, Integer AWidth) {
  TKxDeviceInfo* D = FDeviceInfo.get();
  const Integer Lx = std::max<Integer>(1, Integer(D->GetLogPixelsX()));
  const Integer Ly = std::max<Integer>(1, Integer(D->GetLogPixelsY()));
  const Integer PW = std::max(1, MulDiv(Integer(D->GetPhysicalWidth()), ScreenDpiX(), Lx));
  const Integer PH = std::max(1, MulDiv(Integer(D->GetPhysicalHeight()), ScreenDpiY(), Ly));
  const Integer W = AWidth != 0 ? MulDiv(AWidth, 100, PW) : 0;
  const Integer H = AHeight != 0 ? MulDiv(AHeight, 100, PH) : 0;
  if (W != 0 && H != 0) return std::min(W, H);
  return W != 0 ? W : H;
}

// In page mode the view moves by whole rows and paints only pages that are entirely visible;
// otherwise it scrolls in smaller steps and shows parts of pages.
bool TKxCustomPreviewControl::IsPageMode() {
  switch (FOptions->GetScaleMode()) {
    case smFullPage:
    case smAutoScale:
    case smColsRows: return true;
    // A fixed scale counts as page mode only while a whole page with its spacing fits the client
    // height.
    case smScale: return ClientHeight() >= 2 * Integer(FOptions->GetVertSpacing()) + FPageHeight;
    default: return false;
  }
}

void TKxCustomPreviewControl::CalcScrollRange() {
  const Integer HRange = std::max(0, FMaxWidth - ClientWidth());
  const Integer VRange = GetPageCount() == 0 ? 0 : std::max(0, FMaxHeight - ClientHeight());
  // The positions follow the ranges at once.
  FScrollPos.X = std::clamp(FScrollPos.X, 0, HRange);
  // Clamped even without a window, since CellRect and ItemAtPos use the positions regardless.
  FScrollPos.Y = std::clamp(FScrollPos.Y, 0, VRange);
  if (!HandleAllocated()) return;
  auto Bar = [&](Integer Kind, Integer Range, Integer Pos, bool Wanted) {
    TScrollInfo SI;
    // SIF_DISABLENOSCROLL keeps an unneeded bar visible but disabled; without it Windows removes
    // the bar.
    SI.fMask = SIF_RANGE | SIF_PAGE | SIF_POS | (FHideScrollBars ? 0 : SIF_DISABLENOSCROLL);
    SI.nMin = 0;
    SI.nMax = Range;
    // With a page size of 0 the thumb can reach nMax itself, so nMax is the largest position and
    // not the height of the content.
    SI.nPage = 0;
    SI.nPos = Pos;
    SetScrollInfo(WindowHandle(), Kind, SI, true);
    ShowScrollBar(WindowHandle(), Kind, Wanted && !FHideScrollBars);
    if (Wanted && !FHideScrollBars)
      EnableScrollBar(WindowHandle(), UINT(Kind), Range > 0 ? ESB_ENABLE_BOTH : ESB_DISABLE_BOTH);
  };
  Bar(SB_HORZ, HRange, FScrollPos.X, FScrollBars == ssHorizontal || FScrollBars == ssBoth);
  Bar(SB_VERT, VRange, FScrollPos.Y, FScrollBars == ssVertical || FScrollBars == ssBoth);
}

TPoint TKxCustomPreviewControl::GridOrigin() {
  const Integer HS = Integer(FOptions->GetHorzSpacing()), VS = Integer(FOptions->GetVertSpacing());
  // Centres a grid smaller than the client area: 1000 wide with one page of 400 and spacing 8
  // gives (1000 - 408) / 2 = 296. A larger grid starts at the spacing and is moved by the scroll
  // position.
  const Integer X = std::max(HS, (ClientWidth() - (HS + FPageWidth) * FVisibleCols) / 2) - FScrollPos.X;
  // Outside page mode the rows start at the top, since the pages run on below the window.
  Integer Y = IsPageMode() ? std::max(VS, (ClientHeight() - (VS + FPageHeight) * FVisibleRows) / 2) : VS;
  Y -= FScrollPos.Y;
  return TPoint(X, Y);
}

// Rows count from the first page, not from the first visible row, so rows scrolled away get a
// negative top.
TRect TKxCustomPreviewControl::CellRect(Integer Row, Integer Col) {
  const TPoint O = GridOrigin();
  const Integer HS = Integer(FOptions->GetHorzSpacing()), VS = Integer(FOptions->GetVertSpacing());
  return Bounds(O.X + (HS + FPageWidth) * Col, O.Y + (VS + FPageHeight) * Row, FPageWidth, FPageHeight);
}

Integer TKxCustomPreviewControl::GetTopRow() {
  const Integer Step = std::max(1, Integer(FOptions->GetVertSpacing()) + FPageHeight);
  // Rounds up to the first row whose top is not scrolled away: with a step of 108, position 50
  // gives row 1.
  return std::min(CeilDiv(FScrollPos.Y, Step), FTotalRows - 1);
}

void TKxCustomPreviewControl::SetTopRow(Integer V) {
  V = std::clamp(V, 0, std::max(0, FTotalRows - 1));
  const Integer Step = Integer(FOptions->GetVertSpacing()) + FPageHeight;
  const Integer VRange = GetPageCount() == 0 ? 0 : std::max(0, FMaxHeight - ClientHeight());
  // The last rows may not reach the top. Three rows with a step of 108 and spacing 8 are 332 high;
  // in a client height of 200 the range is 132, so row 2 stops there instead of at 216. No scroll
  // event is raised on this path.
  FScrollPos.Y = std::clamp(V * Step, 0, VRange);
  if (HandleAllocated()) SetScrollPos(WindowHandle(), SB_VERT, FScrollPos.Y, true);
  Invalidate();
}

void TKxCustomPreviewControl::BoundsChanged() {
  // Read before Change, because a new size can change the scale and with it the height of a row.
  // Page modes then return to the same row.
  const Integer Row = GetTopRow();
  TComponentWatch Alive(this);  // OnChange may free the control
  Change();
  if (!Alive.Gone() && IsPageMode()) SetTopRow(Row);
}

void TKxCustomPreviewControl::GetDlgCode(TDlgCodes& Code) {
  // The arrows scroll (KeyDown), so the form does not move the focus with them.
  Code.Include(dgcAllKeys);
  Code.Include(dgcArrows);
  Code.Exclude(dgcNative);
}

// Paint fills the whole client area from its buffer, so erasing first would only flicker.
bool TKxCustomPreviewControl::DoEraseBackground(TCanvas*, LPARAM) { return true; }

void TKxCustomPreviewControl::Paint() {
  // Painting is skipped during an update; the outermost EndUpdate repaints.
  if (IsUpdating()) return;
  const Integer W = ClientWidth(), H = ClientHeight();
  if (W <= 0 || H <= 0) return;
  FBuffer->SetSize(W, H);
  DrawPages(FBuffer->Canvas(), TPoint());
  Canvas()->Draw(0, 0, FBuffer.get());
}

void TKxCustomPreviewControl::DrawShadow(TCanvas* C, TRect& APageRect) {
  // The same limit as for the spacing, so the shadow stays within the gap. A negative offset casts
  // it up and to the left.
  const Integer Off = std::clamp(FOptions->GetShadow()->GetOffset(), -Integer(MaxPreviewSpacing),
                                 Integer(MaxPreviewSpacing));
  if (Off == 0) return;
  TRect S = APageRect;
  OffsetRect(S, Off, Off);
  C->Brush()->SetStyle(bsSolid);
  C->Brush()->SetColor(FOptions->GetShadow()->GetColor());
  C->FillRect(S);
}

void TKxCustomPreviewControl::DrawPreview(TCanvas* C, Integer PageIndex, const TRect& APageRect,
                                          const TRect& APrintRect) {
  // The host's handler runs after the page, so its drawing lies on top.
  C->StretchDraw(APageRect, FPages[size_t(PageIndex)].get());
  DoDrawPreviewPage(PageIndex, C, APageRect, APrintRect);
}

void TKxCustomPreviewControl::DoDrawPreviewPage(Integer PageIndex, TCanvas* Canvas, const TRect& PageRect,
                                                const TRect& PrintRect) {
  if (OnDrawPreviewPage) OnDrawPreviewPage(this, PageIndex, Canvas, PageRect, PrintRect);
}

void TKxCustomPreviewControl::DrawPages(TCanvas* C, const TPoint&) {
  const TRect Client = ClientRect();
  C->Brush()->SetStyle(bsSolid);
  C->Brush()->SetColor(GetColor());
  C->FillRect(Client);
  const Integer N = GetPageCount();
  const bool PageMode = IsPageMode();
  // N rows are enough even for one column; with more columns the later rows end at once at the
  // index check. Without pages the loop still runs once, for the blank page.
  for (Integer Row = 0; Row <= std::max(0, N - 1); ++Row) {
    for (Integer Col = 0; Col < FVisibleCols; ++Col) {
      const Integer Index = Row * FVisibleCols + Col;
      if (N > 0 && Index >= N) break;
      TRect R = CellRect(Row, Col);
      TRect Dummy;
      // Page modes leave out a page that is cut off by an edge, other modes draw whatever part is
      // in view.
      const bool Visible = PageMode ? (R.Left >= Client.Left && R.Top >= Client.Top && R.Right <= Client.Right &&
                                       R.Bottom <= Client.Bottom)
                                    : IntersectRect(Dummy, R, Client);
      if (!Visible) continue;
      // Before the page, which covers all of the shadow but the strip that sticks out.
      DrawShadow(C, R);
      C->Brush()->SetStyle(bsSolid);
      C->Brush()->SetColor(FOptions->GetColor());
      C->FillRect(R);
      TRect P = FPrintRect;
      OffsetRect(P, R.Left, R.Top);
      if (N > 0) DrawPreview(C, Index, R, P);
      // A clear brush, so the frames drawn by Rectangle do not paint over the page.
      C->Brush()->SetStyle(bsClear);
      C->Pen()->SetStyle(psSolid);
      C->Pen()->SetWidth(1);
      C->Pen()->SetColor(clWindowText);
      C->Rectangle(R);
      if (N > 0 && Index == FSelectedPage && FSelection->GetVisible()) {
        C->Pen()->SetColor(FSelection->GetColor());
        C->Pen()->SetWidth(FSelection->GetWidth());
        C->Rectangle(R);
        // The pen is shared with the margin frame and the next cells, so its width is put back.
        C->Pen()->SetWidth(1);
      }
      // A device without margins has a print area equal to the page, and the dotted frame would
      // only cover the page's own.
      if (FOptions->GetDrawMargins() && P != R) {
        C->Pen()->SetStyle(psDot);
        C->Pen()->SetColor(clWindowText);
        C->Rectangle(P);
        C->Pen()->SetStyle(psSolid);
      }
      C->Brush()->SetStyle(bsSolid);
      if (N == 0) return;  // one blank page
    }
  }
}

// The page index at a client position, -1 in the gaps. Without Existing, an empty cell of the last
// row counts too: 5 pages in 3 columns can give index 5.
Integer TKxCustomPreviewControl::ItemAtPos(TPoint Pos, bool Existing) {
  const Integer N = GetPageCount();
  const Integer CW = ClientWidth(), CH = ClientHeight();
  for (Integer Row = 0; Row < FTotalRows; ++Row) {
    TRect R;
    for (Integer Col = 0; Col < FVisibleCols; ++Col) {
      R = CellRect(Row, Col);
      if (R.Contains(Pos)) {
        const Integer Index = Row * FVisibleCols + Col;
        if (Existing && Index >= N) return -1;
        return Index;
      }
    }
    if (R.Right > CW) break;
    // The next row begins below the client area, so no later row can be hit.
    if (CellRect(Row + 1, 0).Top > CH) break;
  }
  return -1;
}

void TKxCustomPreviewControl::MouseDown(TMouseButton Button, TShiftState Shift, Integer X, Integer Y) {
  TComponentWatch Watch(this);
  TKxExCustomControl::MouseDown(Button, Shift, X, Y);
  if (Watch.Gone()) return;
  if (CanFocus()) SetFocus();
  const Integer I = ItemAtPos(TPoint(X, Y), true);
  // A click between the pages keeps the selection.
  if (I >= 0) SetSelectedPage(I);
}

// The common end of the scrolling paths. The scroll event comes before the position is stored and
// OnAfterScroll after it; each may free the control, so the watch is asked before members are used
// again.
void TKxCustomPreviewControl::DoScroll(Integer Kind, Integer NewPos) {
  const bool Vert = Kind == SB_VERT;
  const Integer Range = Vert ? (GetPageCount() == 0 ? 0 : std::max(0, FMaxHeight - ClientHeight()))
                             : std::max(0, FMaxWidth - ClientWidth());
  NewPos = std::clamp(NewPos, 0, Range);
  TComponentWatch Watch(this);
  if (Vert && OnVertScroll) OnVertScroll(this, NewPos);
  if (!Vert && OnHorzScroll) OnHorzScroll(this, NewPos);
  if (Watch.Gone()) return;
  // Whatever NewPos holds after the event is brought into the range again before it is stored.
  NewPos = std::clamp(NewPos, 0, Range);
  if (Vert)
    FScrollPos.Y = NewPos;
  else
    FScrollPos.X = NewPos;
  if (HandleAllocated()) SetScrollPos(WindowHandle(), Kind, NewPos, true);
  if (Vert) ScrollHint(NewPos);
  if (Watch.Gone()) return;
  if (OnAfterScroll) OnAfterScroll(this);
  if (Watch.Gone()) return;
  Invalidate();
}

void TKxCustomPreviewControl::WMHScroll(TWMScroll& M) {
  M.Result = 0;
  if (IsPageMode()) return;
  // Lines and pages both move by a third of the page: 200 pixels for a page 600 wide.
  const Integer Step = std::max(1, FPageWidth / 3);
  Integer Pos = FScrollPos.X;
  switch (M.ScrollCode) {
    case SB_LINELEFT:
    case SB_PAGELEFT: Pos -= Step; break;
    case SB_LINERIGHT:
    case SB_PAGERIGHT: Pos += Step; break;
    case SB_THUMBPOSITION:
    case SB_THUMBTRACK: {
      TScrollInfo SI;
      SI.fMask = SIF_TRACKPOS;
      // The message carries only 16 bits of the position; GetScrollInfo gives the full one for
      // large grids.
      if (HandleAllocated() && GetScrollInfo(WindowHandle(), SB_HORZ, SI)) Pos = SI.nTrackPos; else Pos = M.Pos;
      // The thumb has not moved, so no events are raised.
      if (Pos == FScrollPos.X) return;
      break;
    }
    case SB_LEFT: Pos = 0; break;
    // Beyond the range; DoScroll cuts it to the largest position.
    case SB_RIGHT: Pos = FMaxWidth; break;
    default: return;
  }
  DoScroll(SB_HORZ, Pos);
}

void TKxCustomPreviewControl::WMVScroll(TWMScroll& M) {
  M.Result = 0;
  const bool PageMode = IsPageMode();
  Integer Step = Integer(FOptions->GetVertSpacing()) + FPageHeight;
  // Page mode moves by a whole row, other modes by a third of one.
  if (!PageMode) Step /= 3;
  Step = std::max(1, Step);
  Integer Pos = FScrollPos.Y;
  switch (M.ScrollCode) {
    case SB_LINEUP:
    case SB_PAGEUP: Pos -= Step; break;
    case SB_LINEDOWN:
    case SB_PAGEDOWN: Pos += Step; break;
    case SB_THUMBPOSITION:
    case SB_THUMBTRACK: {
      TScrollInfo SI;
      SI.fMask = SIF_TRACKPOS;
      if (HandleAllocated() && GetScrollInfo(WindowHandle(), SB_VERT, SI)) Pos = SI.nTrackPos; else Pos = M.Pos;
      // Dragging snaps down to the start of a row: with a step of 108, position 250 becomes 216.
      if (PageMode) Pos = Pos / Step * Step;
      if (Pos == FScrollPos.Y) return;
      break;
    }
    case SB_TOP: Pos = 0; break;
    case SB_BOTTOM: Pos = FMaxHeight; break;
    case SB_ENDSCROLL: HideScrollHint(); return;
    default: return;
  }
  DoScroll(SB_VERT, Pos);
}

void TKxCustomPreviewControl::KeyDown(Word& Key, TShiftState Shift) {
  TComponentWatch Watch(this);  // OnKeyDown and the scroll handlers may free the control
  TKxExCustomControl::KeyDown(Key, Shift);
  // A key of 0 means the OnKeyDown handler has used it up; combinations with Alt are left alone.
  if (Watch.Gone() || Key == 0 || Shift.Contains(ssAlt)) return;
  // Sent as scroll messages, so keys follow the same steps and limits as the scroll bars.
  auto Send = [this](UINT Msg, Integer Code) { Perform(Msg, WPARAM(Code), 0); };
  switch (Key) {
    case VK_UP: Send(WM_VSCROLL, SB_LINEUP); break;
    case VK_DOWN: Send(WM_VSCROLL, SB_LINEDOWN); break;
    case VK_LEFT: Send(WM_HSCROLL, SB_LINELEFT); break;
    case VK_RIGHT: Send(WM_HSCROLL, SB_LINERIGHT); break;
    case VK_HOME: Send(WM_VSCROLL, SB_TOP); break;
    case VK_END: Send(WM_VSCROLL, SB_BOTTOM); break;
    case VK_PRIOR:
    case VK_NEXT: {
      // A screenful: the rows shown in page modes, else the client height.
      const Integer Screen = IsPageMode()
                                 ? (Integer(FOptions->GetVertSpacing()) + FPageHeight) * std::max(1, FVisibleRows)
                                 : ClientHeight();
      const Integer Step = std::max(1, Screen);
      // Calls DoScroll directly, because a scroll message cannot carry this distance: two visible
      // rows with a step of 108 move by 216.
      DoScroll(SB_VERT, Key == VK_PRIOR ? FScrollPos.Y - Step : FScrollPos.Y + Step);
      break;
    }
    default: return;
  }
  // Marks the key as handled; other keys returned above unchanged. Key belongs to the caller, so
  // this holds even when the control is gone.
  Key = 0;
  if (!Watch.Gone()) HideScrollHint();
}

bool TKxCustomPreviewControl::DoMouseWheel(TShiftState Shift, Integer WheelDelta, TPoint MousePos) {
  if (TKxExCustomControl::DoMouseWheel(Shift, WheelDelta, MousePos)) return true;
  const Integer VRange = GetPageCount() == 0 ? 0 : std::max(0, FMaxHeight - ClientHeight());
  if (VRange != 0) {
    TComponentWatch Watch(this);
    // One step per call, whatever the size of the delta; a positive delta scrolls up.
    Perform(WM_VSCROLL, WheelDelta > 0 ? SB_PAGEUP : SB_PAGEDOWN, 0);
    if (Watch.Gone()) return true;
    Invalidate();
    HideScrollHint();
  }
  // Reported as handled even when there is nothing to scroll.
  return true;
}

void TKxCustomPreviewControl::ScrollHint(Integer Pos) {
  if (!OnScrollHint) return;
  String Hint;
  TComponentWatch Alive(this);  // the handler may free the control
  OnScrollHint(this, Pos, Hint);
  if (Alive.Gone() || Hint.empty() || !HandleAllocated()) return;
  THintWindow* W = ScrollHintWindow();
  if (!W->GetVisible()) W->SetColor(Application ? Application->HintColor : clInfoBk);
  TCanvas* C = W->Canvas();
  // The text is measured in the font the hint window draws with, otherwise the box would not fit
  // it.
  C->SetFont(W->GetFont());
  const TSize Ext = C->TextExtent(Hint);
  const TPoint Cursor = ScreenToClient(vcl::Mouse->GetCursorPos());
  // Level with the cursor at the right edge: the box is 6 pixels wider than the text, so starting
  // 12 pixels further left leaves a gap of 6.
  const TPoint TopLeft = ClientToScreen(TPoint(ClientWidth() - Ext.cx - 12, Cursor.Y - 4));
  W->ActivateHint(Bounds(TopLeft.X, TopLeft.Y, Ext.cx + 6, Ext.cy + 4), Hint);
}

void TKxCustomPreviewControl::WMTimer(TMessage& M) {
  if (M.WParam != HintTimerId) return;
  // A window timer repeats until it is killed; this one is meant to fire once.
  KillTimer(WindowHandle(), HintTimerId);
  FHintTimer = 0;
  HideSharedHint();
}

void TKxCustomPreviewControl::HideScrollHint() {
  if (!GScrollHint || !HandleAllocated()) return;
  // Hidden a moment later, from a timer of this control (the GUI thread).
  const Integer Delay = 500;
  // Setting the same timer id again restarts the wait, so the hint stays during continued
  // scrolling and goes 500 ms after the last call.
  FHintTimer = SetTimer(WindowHandle(), HintTimerId, UINT(Delay > 0 ? Delay : Application->HintHidePause), nullptr);
}

}  // namespace kx

namespace kx {

// Prints the pages from StartPage to EndPage as one document, backwards when EndPage is the
// smaller. Does nothing without a printer, without pages or while the printer is busy with a
// document.
void TKxCustomPreviewControl::PrintRange(IKxPrinter* APrinter, Integer StartPage, Integer EndPage, Integer Copies,
                                         bool Collate) {
  if (!APrinter || APrinter->GetPrinting()) return;
  const Integer N = GetPageCount();
  if (N == 0) return;
  // An index out of range means the last page, for the start as well as the end.
  if (StartPage < 0 || StartPage >= N) StartPage = N - 1;
  if (EndPage < 0 || EndPage >= N) EndPage = N - 1;
  Copies = std::max(1, Copies);
  const Integer Step = EndPage < StartPage ? -1 : 1;
  const Int64 Count = Int64(std::abs(EndPage - StartPage)) + 1;
  // Sheets are worked out one by one (a copy count may be huge).
  auto SheetPage = [&](Int64 Sheet) {
    // Pages 2 to 4 in 2 copies: collated, the sheets are 2, 3, 4, 2, 3, 4; otherwise 2, 2, 3, 3,
    // 4, 4.
    const Int64 Offset = Collate ? Sheet % Count : Sheet / Copies;
    return Integer(StartPage + Step * Offset);
  };
  bool First = true;
  // The printer's events may free this control (closing its form): the
  // document then ends with the sheets printed so far.
  TComponentWatch Alive(this);
  for (Int64 Sheet = 0; Sheet < Count * Copies; ++Sheet) {
    const Integer P = SheetPage(Sheet);
    // Asked before each sheet, so an abort ends the document without starting another page.
    if (APrinter->GetAborted()) {
      if (APrinter->GetPrinting()) APrinter->EndDoc();
      return;
    }
    // BeginDoc opens the first page itself; NewPage there would leave a blank sheet.
    if (First)
      APrinter->BeginDoc();
    else
      APrinter->NewPage();
    First = false;
    if (Alive.Gone()) break;
    if (P >= GetPageCount()) continue;  // a handler took pages away
    HDC DC = APrinter->GetHandle();
    // The metafile covers the whole sheet, but the printer's origin is the corner of its printable
    // area. Drawing at minus the offsets, such as (-40, -40), puts the page's corner back on the
    // sheet's corner.
    const Integer OX = GetDeviceCaps(DC, PHYSICALOFFSETX), OY = GetDeviceCaps(DC, PHYSICALOFFSETY);
    APrinter->GetCanvas()->Draw(-OX, -OY, FPages[size_t(P)].get());
  }
  if (APrinter->GetPrinting()) APrinter->EndDoc();
}

}  // namespace kx
