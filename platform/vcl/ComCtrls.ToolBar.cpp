// TToolWindow, TToolButton and TToolBar.
#include "vcl/ComCtrls.ToolBar.h"

#include <algorithm>

#include "TypInfo.h"
#include "vcl/ActnList.h"

namespace vcl {

// Draws a bar with raised or lowered edge lines, and lays out the push, check, drop-down and
// separator buttons placed on it in rows. A button holds its own state and asks its parent bar for
// images, flatness and captions when it paints; a change that affects size goes back to the bar,
// which places its controls again. Layout does the placing arithmetic both for real moves and for
// auto sizing, so the two agree. Check buttons standing next to each other form a group by
// position alone, worked out afresh when needed. Menus and image lists belong to others and are
// held through free notifications that clear the pointers.
VCL_ENUM(TEdgeBorder, ebLeft, ebTop, ebRight, ebBottom)
VCL_SET(TEdgeBorders, TEdgeBorder)
VCL_ENUM(TEdgeStyle, esNone, esRaised, esLowered)
VCL_ENUM(TToolButtonStyle, tbsButton, tbsCheck, tbsDropDown, tbsSeparator, tbsDivider)

namespace {

// One line of an edge: raised is light above and left, lowered the reverse.
TColor EdgeColor(TEdgeStyle S, bool TopOrLeft) {
  // Raised with top or left gives true == true, so light; lowered with bottom or right gives false
  // == false, also light. esNone would pass for lowered here, so PaintEdges leaves it out before
  // asking.
  return (S == esRaised) == TopOrLeft ? clBtnHighlight : clBtnShadow;
}

}  // namespace

// ---------------------------------------------------------------------------
// TToolWindow
// ---------------------------------------------------------------------------
VCL_CLASS_EX(TToolWindow, TCustomControl, nullptr, {
  Published<TToolWindow>(Rec)
      .Prop("EdgeBorders", &TToolWindow::GetEdgeBorders, &TToolWindow::SetEdgeBorders)
      .Type(TEdgeBordersTypeInfo())
      .Default(TEdgeBorders{ebTop})
      .Prop("EdgeInner", &TToolWindow::GetEdgeInner, &TToolWindow::SetEdgeInner).Default(esRaised)
      .Prop("EdgeOuter", &TToolWindow::GetEdgeOuter, &TToolWindow::SetEdgeOuter).Default(esLowered);
})

TToolWindow::TToolWindow(TComponent* AOwner) : TCustomControl(AOwner) {
  ControlStyle = TControlStyle{csAcceptsControls, csCaptureMouse, csClickEvents, csDoubleClicks, csOpaque};
}

void TToolWindow::SetEdgeBorders(TEdgeBorders V) {
  if (V == FEdgeBorders) return;
  FEdgeBorders = V;
  EdgesChanged();
}

void TToolWindow::SetEdgeInner(TEdgeStyle V) {
  if (V == FEdgeInner) return;
  FEdgeInner = V;
  EdgesChanged();
}

void TToolWindow::SetEdgeOuter(TEdgeStyle V) {
  if (V == FEdgeOuter) return;
  FEdgeOuter = V;
  EdgesChanged();
}

// Edges take room from the client area, so the children have to be placed again as well as the bar
// repainted.
void TToolWindow::EdgesChanged() {
  Realign();
  Invalidate();
}

// Each side that is switched on gives up EdgeWidth() pixels. With only ebTop on and a width of 2,
// R.Top moves down by 2 and the other sides stay. The tool bar's layout and auto sizing start from
// this rectangle.
void TToolWindow::AdjustClientRect(TRect& R) {
  TCustomControl::AdjustClientRect(R);
  const Integer E = EdgeWidth();
  if (FEdgeBorders.Contains(ebLeft)) R.Left += E;
  if (FEdgeBorders.Contains(ebTop)) R.Top += E;
  if (FEdgeBorders.Contains(ebRight)) R.Right -= E;
  if (FEdgeBorders.Contains(ebBottom)) R.Bottom -= E;
}

// The fill covers the whole client rectangle, so the edges must come after it.
void TToolWindow::Paint() {
  FillSolid(Canvas(), GetClientRect(), GetColor());
  PaintEdges();
}

void TToolWindow::PaintEdges() {
  TCanvas* C = Canvas();
  const TRect R = GetClientRect();
  // Outer line first, then the inner one, one pixel further in.
  Integer In = 0;
  for (TEdgeStyle S : {FEdgeOuter, FEdgeInner}) {
    // A style of esNone does not advance In. With no outer line, the inner one is therefore drawn
    // at the very border instead of one pixel in.
    if (S == esNone) continue;
    if (FEdgeBorders.Contains(ebTop)) FillSolid(C, TRect(R.Left, R.Top + In, R.Right, R.Top + In + 1), EdgeColor(S, true));
    if (FEdgeBorders.Contains(ebLeft)) FillSolid(C, TRect(R.Left + In, R.Top, R.Left + In + 1, R.Bottom), EdgeColor(S, true));
    // Right and bottom bounds are exclusive: with R.Bottom at 29 and In at 1, the line covers row
    // 27.
    if (FEdgeBorders.Contains(ebBottom))
      FillSolid(C, TRect(R.Left, R.Bottom - In - 1, R.Right, R.Bottom - In), EdgeColor(S, false));
    if (FEdgeBorders.Contains(ebRight))
      FillSolid(C, TRect(R.Right - In - 1, R.Top, R.Right - In, R.Bottom), EdgeColor(S, false));
    ++In;
  }
}

// ---------------------------------------------------------------------------
// TToolButton
// ---------------------------------------------------------------------------
VCL_CLASS_EX(TToolButton, TGraphicControl, &DefaultFactory<TToolButton>, {
  Published<TToolButton>(Rec)
      .Prop("Action", &TToolButton::GetAction, &TToolButton::SetAction)
      .Prop("AllowAllUp", &TToolButton::GetAllowAllUp, &TToolButton::SetAllowAllUp).Default(false)
      .Prop("Down", &TToolButton::GetDown, &TToolButton::SetDown).Default(false)
      .Prop("DropdownMenu", &TToolButton::GetDropdownMenu, &TToolButton::SetDropdownMenu)
      .Prop("Grouped", &TToolButton::GetGrouped, &TToolButton::SetGrouped).Default(false)
      .Prop("ImageIndex", &TToolButton::GetImageIndex, &TToolButton::SetImageIndex).Default(-1)
      .Prop("Indeterminate", &TToolButton::GetIndeterminate, &TToolButton::SetIndeterminate).Default(false)
      .Prop("Marked", &TToolButton::GetMarked, &TToolButton::SetMarked).Default(false)
      .Prop("Style", &TToolButton::GetStyle, &TToolButton::SetStyle).Default(tbsButton)
      .Prop("Wrap", &TToolButton::GetWrap, &TToolButton::SetWrap).Default(false);
})

TToolButton::TToolButton(TComponent* AOwner) : TGraphicControl(AOwner) {
  ControlStyle = TControlStyle{csCaptureMouse, csSetCaption, csClickEvents};
  // The same size as the bar's default ButtonWidth and ButtonHeight; on a bar, the layout replaces
  // it.
  SetBounds(0, 0, 23, 22);
}

// SetParent is called while the object is still a TToolButton, so this class's version runs and
// the bar is rearranged. In the base destructor the call would no longer reach it.
TToolButton::~TToolButton() {
  if (FDropdownMenu) FDropdownMenu->RemoveFreeNotification(this);
  // The bar closes the gap.
  if (GetParent()) SetParent(nullptr);
}

// Null when there is no parent or the parent is another kind of control, so callers have to check.
TToolBar* TToolButton::ToolBar() const { return dynamic_cast<TToolBar*>(GetParent()); }

// The bar does nothing while it is loading or already arranging, and there may be no bar at all,
// hence the button's own Invalidate.
void TToolButton::Relayout() {
  if (TToolBar* B = ToolBar()) B->ArrangeControls();
  Invalidate();
}

// The old bar must be read before the base call changes the parent. Moving between bars arranges
// both; setting the same bar again arranges it once.
void TToolButton::SetParent(TWinControl* AParent) {
  TToolBar* Old = ToolBar();
  TGraphicControl::SetParent(AParent);
  if (Old && Old != ToolBar()) Old->ArrangeControls();
  if (TToolBar* New = ToolBar()) New->ArrangeControls();
}

// This button first, then its grouped check neighbours to the left and to the right. For check
// buttons A, B, C, a separator and D, all four grouped, B gives {B, A, C} and D gives only itself.
// A button that is not a grouped check button also gives only itself.
std::vector<TToolButton*> TToolButton::Group() {
  std::vector<TToolButton*> R{this};
  TToolBar* B = ToolBar();
  if (!B || !FGrouped || FStyle != tbsCheck) return R;
  std::vector<TToolButton*> All;
  for (Integer I = 0; I < B->ButtonCount(); ++I) All.push_back(B->Buttons(I));
  auto Me = std::find(All.begin(), All.end(), this);
  auto InGroup = [](TToolButton* T) { return T->FGrouped && T->FStyle == tbsCheck; };
  // Each walk stops at the first button that is not a grouped check button. Other kinds of control
  // do not split a group, since Buttons() passes over them.
  for (auto It = Me; It != All.begin() && InGroup(*(It - 1)); --It) R.push_back(*(It - 1));
  for (auto It = Me + 1; It != All.end() && InGroup(*It); ++It) R.push_back(*It);
  return R;
}

void TToolButton::SetDown(bool V) {
  if (V == FDown) return;
  // While loading the test is left out, as the neighbours it depends on may not have been read
  // yet.
  if (!V && FGrouped && FStyle == tbsCheck && !FAllowAllUp && !ComponentState().Contains(csLoading)) {
    // The one button of a group that must keep one down stays down.
    bool Other = false;
    for (TToolButton* T : Group()) Other = Other || (T != this && T->FDown);
    if (!Other) return;
  }
  // For a button outside a group the loop below finds only the button itself and changes nothing.
  FDown = V;
  if (V)
    for (TToolButton* T : Group())
      if (T != this && T->FDown) {
        // Set directly, since SetDown(false) would go through the keep-one-down test and walk the
        // group again.
        T->FDown = false;
        T->Invalidate();
      }
  Invalidate();
}

void TToolButton::SetDropdownMenu(TPopupMenu* V) {
  if (V == FDropdownMenu) return;
  if (FDropdownMenu) FDropdownMenu->RemoveFreeNotification(this);
  FDropdownMenu = V;
  if (V) V->FreeNotification(this);
  if (FStyle == tbsDropDown) Relayout();
}

void TToolButton::Notification(TComponent* AComponent, TOperation Operation) {
  TGraphicControl::Notification(AComponent, Operation);
  // Without this, MouseDown and the destructor would use a menu that has been freed.
  if (Operation == opRemove && AComponent == FDropdownMenu) FDropdownMenu = nullptr;
}

// A repaint is enough: the bar sizes buttons by the image list's dimensions, not by whether a
// button has an image.
void TToolButton::SetImageIndex(Integer V) {
  if (V == FImageIndex) return;
  FImageIndex = V;
  Invalidate();
}

// DrawFace shows an indeterminate button as a disabled one, but the mouse handling still looks
// only at GetEnabled().
void TToolButton::SetIndeterminate(bool V) {
  if (V == FIndeterminate) return;
  FIndeterminate = V;
  Invalidate();
}

void TToolButton::SetMarked(bool V) {
  if (V == FMarked) return;
  FMarked = V;
  Invalidate();
}

void TToolButton::SetStyle(TToolButtonStyle V) {
  if (V == FStyle) return;
  // Read before FStyle changes. Switching between separator and divider keeps the width, while a
  // 23 pixel button becomes 8 wide. The way back needs no width here, because the layout gives
  // ordinary buttons the bar's size.
  const bool WasSpacer = FStyle == tbsSeparator || FStyle == tbsDivider;
  FStyle = V;
  const bool Spacer = V == tbsSeparator || V == tbsDivider;
  // A separator keeps its own width; one made from a button starts at 8.
  if (Spacer && !WasSpacer && !ComponentState().Contains(csLoading)) SetWidth(8);
  Relayout();
}

void TToolButton::SetWrap(bool V) {
  if (V == FWrap) return;
  FWrap = V;
  Relayout();
}

void TToolButton::Click() {
  // Toggled before the base click, so a click handler sees the new state. In a group that must
  // keep one down, clicking the down button leaves it down, yet the click still goes through.
  if (FStyle == tbsCheck) SetDown(!FDown);
  TGraphicControl::Click();
}

void TToolButton::MouseDown(TMouseButton Button, TShiftState Shift, Integer X, Integer Y) {
  TGraphicControl::MouseDown(Button, Shift, X, Y);
  if (Button != mbLeft || !GetEnabled() || FStyle == tbsSeparator || FStyle == tbsDivider) return;
  // The arrow part opens the menu and returns before tracking starts, so it never shows as
  // pressed, even when no menu is set.
  if (FStyle == tbsDropDown && X >= Width() - DropDownWidth) {
    if (FDropdownMenu) {
      TPoint P = ClientToScreen(TPoint(0, Height()));
      FDropdownMenu->Popup(P.X, P.Y);
    }
    return;
  }
  // FTracking lasts until the left button is released; FPressed follows whether the mouse is over
  // the button meanwhile.
  FTracking = FPressed = true;
  Invalidate();
}

void TToolButton::MouseMove(TShiftState Shift, Integer X, Integer Y) {
  TGraphicControl::MouseMove(Shift, X, Y);
  if (!FTracking) return;
  const bool Inside = PtInRect(GetClientRect(), TPoint(X, Y));
  if (Inside != FPressed) {
    FPressed = Inside;
    Invalidate();
  }
}

void TToolButton::MouseUp(TMouseButton Button, TShiftState Shift, Integer X, Integer Y) {
  TGraphicControl::MouseUp(Button, Shift, X, Y);
  if (!FTracking || Button != mbLeft) return;
  // The click itself comes from the control's click handling.
  FTracking = FPressed = false;
  Invalidate();
}

void TToolButton::Paint() {
  TCanvas* C = Canvas();
  TToolBar* Bar = ToolBar();
  const TRect R = GetClientRect();
  if (FStyle == tbsSeparator) return;
  if (FStyle == tbsDivider) {
    // A two pixel groove in the middle: at a width of 8, the dark line is in column 3 and the
    // light one in column 4.
    const Integer X = R.Width() / 2 - 1;
    FillSolid(C, TRect(X, R.Top, X + 1, R.Bottom), clBtnShadow);
    FillSolid(C, TRect(X + 1, R.Top, X + 2, R.Bottom), clBtnHighlight);
    return;
  }
  DrawFace(C, Bar);
}

void TToolButton::DrawFace(TCanvas* C, TToolBar* Bar) {
  TRect R = GetClientRect();
  const bool Flat = Bar && Bar->GetFlat();
  const bool Pushed = FPressed || FDown;
  // Flat implies that Bar is not null, so the second test may use it. Only a flat and transparent
  // bar leaves the background unfilled, and then FMarked does not show.
  if (!Flat || !Bar->GetTransparent()) FillSolid(C, R, FMarked ? clBtnHighlight : clBtnFace);
  TRect Face = R;
  if (FStyle == tbsDropDown) Face.Right -= DropDownWidth;
  // The rectangle is taken by value, so Face keeps its full size for placing the image and caption
  // even if Frame3D shrinks what it is given.
  auto Frame = [&](TRect F) {
    if (Pushed)
      Frame3D(C, F, clBtnShadow, clBtnHighlight, 1);
    else
      Frame3D(C, F, clBtnHighlight, clBtnShadow, 1);
  };
  // A flat bar frames a button only while it is down.
  if (!Flat || Pushed) {
    Frame(Face);
    if (FStyle == tbsDropDown) Frame(TRect(Face.Right, R.Top, R.Right, R.Bottom));
  }
  if (FStyle == tbsDropDown) {
    // The arrow: a small triangle pointing down.
    const Integer AX = Face.Right + DropDownWidth / 2, AY = R.Height() / 2 - 1;
    // Rows of 5, 3 and 1 pixels, centred on AX.
    for (Integer I = 0; I < 3; ++I) FillSolid(C, TRect(AX - 2 + I, AY + I, AX + 3 - I, AY + I + 1), clBtnText);
  }
  const Integer Shift = Pushed ? 1 : 0;
  TCustomImageList* Images = Bar ? Bar->GetImages() : nullptr;
  const bool Enabled = GetEnabled() && !FIndeterminate;
  // Without a disabled list the normal images are used, and Draw is told through its last argument
  // that the button is disabled.
  if (Bar && !Enabled && Bar->GetDisabledImages()) Images = Bar->GetDisabledImages();
  const bool ShowCaption = Bar && Bar->GetShowCaptions() && !GetCaptionProp().empty();
  // Checked against the list chosen above: an index beyond the end of a shorter disabled list
  // draws no image.
  const bool HasImage = Images && FImageIndex >= 0 && FImageIndex < Images->Count();
  const Integer IW = HasImage ? Images->GetWidth() : 0, IH = HasImage ? Images->GetHeight() : 0;
  C->SetFont(GetFont());
  // A clear brush keeps the text from painting a box over the face. It is set back to solid at the
  // end for later drawing on this canvas.
  C->Brush()->SetStyle(bsClear);
  C->Font()->SetColor(Enabled ? clBtnText : clGrayText);
  const Integer TW = ShowCaption ? C->TextWidth(GetCaptionProp()) : 0, TH = ShowCaption ? C->TextHeight(GetCaptionProp()) : 0;
  if (ShowCaption && Bar->GetList()) {
    // Image and caption side by side, from the left.
    Integer X = Face.Left + 4 + Shift;
    if (HasImage) {
      Images->Draw(C, X, (Face.Height() - IH) / 2 + Shift, FImageIndex, Enabled);
      X += IW + 4;
    }
    C->TextOut(X, (Face.Height() - TH) / 2 + Shift, GetCaptionProp());
  } else {
    // With a 16 pixel image and 13 pixel text the total is 16 + 13 + 2 = 31. In a face 40 high the
    // image starts at 4 and the caption at 22.
    const Integer Total = IH + (ShowCaption ? TH + (HasImage ? 2 : 0) : 0);
    Integer Y = (Face.Height() - Total) / 2 + Shift;
    if (HasImage) {
      Images->Draw(C, Face.Left + (Face.Width() - IW) / 2 + Shift, Y, FImageIndex, Enabled);
      Y += IH + 2;
    }
    if (ShowCaption) C->TextOut(Face.Left + (Face.Width() - TW) / 2 + Shift, Y, GetCaptionProp());
  }
  C->Brush()->SetStyle(bsSolid);
}

// ---------------------------------------------------------------------------
// TToolBar
// ---------------------------------------------------------------------------
VCL_CLASS_EX(TToolBar, TToolWindow, &DefaultFactory<TToolBar>, {
  Published<TToolBar>(Rec)
      .Redeclare("Align").Default(alTop)
      .Prop("ButtonHeight", &TToolBar::GetButtonHeight, &TToolBar::SetButtonHeight).Default(22)
      .Prop("ButtonWidth", &TToolBar::GetButtonWidth, &TToolBar::SetButtonWidth).Default(23)
      .Prop("DisabledImages", &TToolBar::GetDisabledImages, &TToolBar::SetDisabledImages)
      .Prop("Flat", &TToolBar::GetFlat, &TToolBar::SetFlat).Default(false)
      .Prop("HotImages", &TToolBar::GetHotImages, &TToolBar::SetHotImages)
      .Prop("Images", &TToolBar::GetImages, &TToolBar::SetImages)
      .Prop("Indent", &TToolBar::GetIndent, &TToolBar::SetIndent).Default(0)
      .Prop("List", &TToolBar::GetList, &TToolBar::SetList).Default(false)
      .Prop("ShowCaptions", &TToolBar::GetShowCaptions, &TToolBar::SetShowCaptions).Default(false)
      .Prop("Transparent", &TToolBar::GetTransparent, &TToolBar::SetTransparent).Default(false)
      .Prop("Wrapable", &TToolBar::GetWrapable, &TToolBar::SetWrapable).Default(true);
})

TToolBar::TToolBar(TComponent* AOwner) : TToolWindow(AOwner) {
  SetBounds(Left(), Top(), 150, 29);
  SetAlign(alTop);
}

// The lists are not owned; they only have to stop notifying this bar.
TToolBar::~TToolBar() {
  for (TCustomImageList* L : {FImages, FHotImages, FDisabledImages})
    if (L) L->RemoveFreeNotification(this);
}

Integer TToolBar::ButtonCount() const {
  Integer N = 0;
  for (Integer I = 0; I < ControlCount(); ++I) N += dynamic_cast<TToolButton*>(Controls(I)) != nullptr;
  return N;
}

TToolButton* TToolBar::Buttons(Integer Index) const {
  // N counts up only for tool buttons, because && stops at a null cast. With a button, an edit and
  // a button on the bar, Buttons(1) is the third control. A negative index matches nothing and
  // ends in the exception.
  for (Integer I = 0, N = 0; I < ControlCount(); ++I)
    if (auto* B = dynamic_cast<TToolButton*>(Controls(I)); B && N++ == Index) return B;
  throw EListError("List index out of bounds (" + IntToStr(Index) + ")");
}

void TToolBar::SetImageList(TCustomImageList*& Field, TCustomImageList* V) {
  if (Field == V) return;
  if (Field) Field->RemoveFreeNotification(this);
  Field = V;
  if (V) V->FreeNotification(this);
  // With captions shown, the button size depends on the image size. ArrangeControls also repaints
  // the bar.
  ArrangeControls();
}

void TToolBar::Notification(TComponent* AComponent, TOperation Operation) {
  TToolWindow::Notification(AComponent, Operation);
  if (Operation != opRemove) return;
  // No early stop, as one list may be set in several of the fields.
  for (TCustomImageList** L : {&FImages, &FHotImages, &FDisabledImages})
    if (*L == AComponent) *L = nullptr;
}

void TToolBar::SetButtonHeight(Integer V) {
  if (V == FButtonHeight) return;
  FButtonHeight = V;
  ArrangeControls();
}

void TToolBar::SetButtonWidth(Integer V) {
  if (V == FButtonWidth) return;
  FButtonWidth = V;
  ArrangeControls();
}

void TToolBar::SetFlat(bool V) {
  if (V == FFlat) return;
  FFlat = V;
  Invalidate();
  // Flatness is drawn by the buttons themselves and changes no sizes, so they are repainted
  // without a new layout.
  for (Integer I = 0; I < ButtonCount(); ++I) Buttons(I)->Invalidate();
}

void TToolBar::SetIndent(Integer V) {
  if (V == FIndent) return;
  FIndent = V;
  ArrangeControls();
}

void TToolBar::SetList(bool V) {
  if (V == FList) return;
  FList = V;
  ArrangeControls();
}

void TToolBar::SetShowCaptions(bool V) {
  if (V == FShowCaptions) return;
  FShowCaptions = V;
  ArrangeControls();
}

void TToolBar::SetTransparent(bool V) {
  if (V == FTransparent) return;
  FTransparent = V;
  Invalidate();
}

void TToolBar::SetWrapable(bool V) {
  if (V == FWrapable) return;
  FWrapable = V;
  ArrangeControls();
}

// One size for all buttons: the largest any of them needs, and at least ButtonWidth by
// ButtonHeight. With 16 by 16 images and a caption of 40 by 13, a stacked button needs 48 by 37,
// and one with List on needs 68 by 22.
TPoint TToolBar::ButtonSize() {
  TPoint S(FButtonWidth, FButtonHeight);
  if (!FShowCaptions) return S;
  const Integer IW = FImages ? FImages->GetWidth() : 0, IH = FImages ? FImages->GetHeight() : 0;
  // Only lends its canvas for measuring text.
  TBitmap Measure(1, 1);
  for (Integer I = 0; I < ButtonCount(); ++I) {
    TToolButton* B = Buttons(I);
    if (B->GetStyle() == tbsSeparator || B->GetStyle() == tbsDivider || B->GetCaptionProp().empty()) continue;
    Measure.Canvas()->SetFont(B->GetFont());
    const Integer TW = Measure.Canvas()->TextWidth(B->GetCaptionProp());
    const Integer TH = Measure.Canvas()->TextHeight(B->GetCaptionProp());
    const Integer Arrow = B->GetStyle() == tbsDropDown ? TToolButton::DropDownWidth : 0;
    if (FList) {
      S.X = std::max(S.X, 8 + (IW ? IW + 4 : 0) + TW + Arrow);
      S.Y = std::max(S.Y, std::max(IH, TH) + 6);
    } else {
      S.X = std::max(S.X, 8 + std::max(IW, TW) + Arrow);
      S.Y = std::max(S.Y, IH + (IW ? 2 : 0) + TH + 6);
    }
  }
  return S;
}

// Places the controls row by row and returns the bottom of the last row, or the top of the area
// when there are none. It moves nothing itself: the rectangles go to Places, which may be null
// when only the height is wanted.
Integer TToolBar::Layout(Integer ClientRight, std::vector<std::pair<TControl*, TRect>>* Places) {
  TRect Area = GetClientRect();
  AdjustClientRect(Area);
  const TPoint Size = ButtonSize();
  Integer X = Area.Left + FIndent, Y = Area.Top, RowHeight = 0;
  bool BreakAfter = false;
  for (Integer I = 0; I < ControlCount(); ++I) {
    TControl* C = Controls(I);
    if (!C->GetVisible() && !ComponentState().Contains(csDesigning)) continue;
    auto* B = dynamic_cast<TToolButton*>(C);
    Integer W = C->Width(), H = C->Height();
    if (B) {
      const bool Spacer = B->GetStyle() == tbsSeparator || B->GetStyle() == tbsDivider;
      H = Size.Y;
      // Spacers keep their own width. The arrow's width is added only without captions, since
      // ButtonSize has already counted it otherwise.
      if (!Spacer) W = Size.X + (B->GetStyle() == tbsDropDown && !FShowCaptions ? TToolButton::DropDownWidth : 0);
    }
    // The first control of a row never wraps, so one wider than the bar gets a row without an
    // empty one before it. From X = 0 with a right limit of 100, four 23 pixel buttons end at 92;
    // a fifth would reach 115 and wraps.
    const bool Full = FWrapable && X > Area.Left + FIndent && X + W > ClientRight;
    if (BreakAfter || Full) {
      X = Area.Left + FIndent;
      Y += RowHeight;
      RowHeight = 0;
    }
    if (Places) Places->push_back({C, TRect(X, Y, X + W, Y + H)});
    X += W;
    RowHeight = std::max(RowHeight, H);
    // Acts on the next control placed, so Wrap on the last button adds no empty row. It breaks the
    // row even when Wrapable is off.
    BreakAfter = B && B->GetWrap();
  }
  return Y + RowHeight;
}

void TToolBar::ArrangeControls() {
  // SetBounds on a child can lead back here through AlignControls; FArranging stops that
  // recursion.
  if (FArranging || ComponentState().Contains(csLoading) || ComponentState().Contains(csDestroying)) return;
  FArranging = true;
  try {
    TRect Area = GetClientRect();
    AdjustClientRect(Area);
    std::vector<std::pair<TControl*, TRect>> Places;
    Layout(Area.Right, &Places);
    for (auto& [C, R] : Places) C->SetBounds(R.Left, R.Top, R.Width(), R.Height());
  } catch (...) {
    // Left set after an exception, the flag would block every later arrangement.
    FArranging = false;
    throw;
  }
  // Cleared before AdjustSize, so that a size change there can arrange the controls again.
  FArranging = false;
  if (GetAutoSize()) AdjustSize();
  Invalidate();
}

// The bar places its children itself, in control order, whatever their own alignment.
void TToolBar::AlignControls(TControl*, TRect&) { ArrangeControls(); }

bool TToolBar::CanAutoSize(Integer& NewWidth, Integer& NewHeight) {
  TRect Area = GetClientRect();
  AdjustClientRect(Area);
  const Integer Bottom = Layout(Area.Right, nullptr);
  // Adds the room below the usable area, such as a bottom edge. With a 2 pixel top edge and one
  // row of 22 the result is 24, or 26 with a bottom edge of 2 as well. The width stays as
  // proposed, as rows are broken at the current one.
  NewHeight = Bottom + (GetClientRect().Bottom - Area.Bottom);
  (void)NewWidth;
  return true;
}

void TToolBar::Paint() {
  // A transparent bar lets what lies behind show: edges only.
  if (FTransparent)
    PaintEdges();
  else
    TToolWindow::Paint();
}

}  // namespace vcl
