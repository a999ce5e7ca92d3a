// The members of the navigation pane family: buttons, header, divider,
// icon panel, splitter, pages and the pane.
#include <algorithm>

#include "KxNavigationPane.h"
#include "KxQuillUtils.h"
#include "KxZEBUtils.h"
#include "vcl/Forms.h"

namespace kx {

namespace {
// The band count is passed on as a Byte, so it is clamped first; 300 would otherwise wrap round to
// 44.
void Gradient(TCanvas* C, const TRect& R, TColor From, TColor To, Integer Bands = 32, TFillDirection D = fdTopDown) {
  GradientFillRect(C, R, From, To, D, Byte(std::clamp(Bands, 0, 255)));
}
void BoldIcon(TFont* F) {
  F->Assign(Screen->IconFont());
  F->SetStyle(TFontStyles{fsBold});
}

// The protocol's shared steps. NavSetManager answers false when nothing
// changed.
template <class C>
bool NavSetManager(C* Self, TKxNavStyleState& S, TKxNavPaneStyleManager* V) {
  // Leaves before the flag is touched, so that receiving the same manager again does not end the
  // following of the parent. This is also what stops the exchange of messages between parent and
  // child.
  if (V == S.Manager) return false;
  // While a form file is read, the stored ParentStyleManager stands: the
  // manager reference is resolved after it was read.
  if (!Self->ComponentState().Contains(csLoading)) S.ParentStyleManager = false;
  if (S.Manager) {
    // The old manager gives up the link and the notification while the pointer is still valid;
    // only then does the new one get them.
    S.Manager->UnregisterChanges(S.Link.get());
    S.Manager->RemoveFreeNotification(Self);
  }
  S.Manager = V;
  if (V) {
    V->RegisterChanges(S.Link.get());
    V->FreeNotification(Self);
  }
  return true;
}

// Accepts any control, because the macro below compiles this call into classes that may not be
// windowed. For those the cast yields null and nothing is sent.
void NavBroadcast(TControl* C, TKxNavPaneStyleManager* M) {
  auto* Self = dynamic_cast<TWinControl*>(C);
  if (!Self) return;
  for (Integer I = 0; I < Self->ControlCount(); ++I)
    Self->Controls(I)->Perform(CM_PARENTSTYLEMANAGERCHANGED, WPARAM(static_cast<TControl*>(Self)), LPARAM(M));
}

// Only a change to true asks the parent to announce its manager; setting the flag to false keeps
// the present one.
void NavSetParentFlag(TControl* Self, TKxNavStyleState& S, bool V) {
  if (V == S.ParentStyleManager) return;
  S.ParentStyleManager = V;
  if (V && Self->Parent()) Self->Parent()->Perform(CM_PARENTSTYLEMANAGERCHANGE, 0, 0);
}

// True when the message came from another control and this member follows
// its parent's manager.
bool NavFollows(TControl* Self, const TKxNavStyleState& S, const TMessage& M) {
  return reinterpret_cast<TControl*>(M.WParam) != Self && S.ParentStyleManager;
}
// The result may be null, when the parent has no manager; the setters take that as detaching.
TKxNavPaneStyleManager* NavManagerOf(const TMessage& M) {
  return reinterpret_cast<TKxNavPaneStyleManager*>(M.LParam);
}
}  // namespace

// Writes the two style setters for a class that has an FStyle member and a DoStyleChange method.
// The style is applied only for a new manager that is not null. With BroadcastOnSet the children
// are told on every call, even when the manager is the same.
#define KX_NAV_STYLE_IMPL(Cls, BroadcastOnSet)                                 \
  void Cls::SetStyleManager(TKxNavPaneStyleManager* V) {                       \
    const bool Changed = NavSetManager(this, FStyle, V);                       \
    if (Changed && V) DoStyleChange(V);                                        \
    if (BroadcastOnSet) NavBroadcast(this, V);                       \
  }                                                                            \
  void Cls::SetParentStyleManager(bool V) { NavSetParentFlag(this, FStyle, V); }

// ---------------------------------------------------------------------------
// Large button
// ---------------------------------------------------------------------------
VCL_CLASS_EX(TKxNavPanelButton, TKxCustomGraphicButton, &DefaultFactory<TKxNavPanelButton>, {
  using B = TKxNavPanelButton;
  Published<B>(Rec)
      .Redeclare("Width").Default(125)
      .Redeclare("Height").Default(28)
      .Redeclare("ParentFont").Default(false)
      .Prop("Alignment", &B::GetAlignment, &B::SetAlignment).Default(taLeftJustify)
      .Prop("AllowAllUp", &B::GetAllowAllUp, &B::SetAllowAllUp).Default(false)
      .Prop("Down", &B::GetDown, &B::SetDown).Default(false)
      .Prop("DropDownMenu", &B::GetDropDownMenu, &B::SetDropDownMenu)
      .Prop("GroupIndex", &B::GetGroupIndex, &B::SetGroupIndex).Default(0)
      .Prop("HotTrack", &B::GetHotTrack, &B::SetHotTrack).Default(true)
      .Prop("HotTrackFont", &B::GetHotTrackFont, &B::SetHotFont)
      .Prop("HotTrackFontOptions", &B::GetHotTrackFontOptions, &B::SetHotTrackFontOptions)
      .Default(DefaultTrackFontOptions)
      .Prop("WordWrap", &B::GetWordWrap, &B::SetWordWrap).Default(false)
      .Prop("Colors", &B::GetColors, &B::SetColors).Stored(&B::IsColorsStored)
      .Prop("StyleManager", &B::GetStyleManager, &B::SetStyleManager)
      .Prop("ParentStyleManager", &B::GetParentStyleManager, &B::SetParentStyleManager).Default(true)
      .Prop("ImageIndex", &B::GetImageIndex, &B::SetImageIndex).Default(-1)
      .Prop("Images", &B::GetImages, &B::SetImages);
})

TKxNavPanelButton::TKxNavPanelButton(TComponent* AOwner)
    : TKxCustomGraphicButton(AOwner), FColors(std::make_unique<TKxNavPanelColors>()) {
  FColors->OnChange = [this](TObject*) { Invalidate(); };
  FStyle.Link->OnChange = TNotifyEvent::Bind<&TKxNavPanelButton::DoStyleChange>(this);
  // PaintButton fills the whole client area with a gradient, so nothing behind the button needs to
  // be drawn first.
  ControlStyle = ControlStyle + TControlStyle{csOpaque, csDisplayDragImage};
  SetFlat(true);
  SetHotTrack(true);
  BoldIcon(GetFont());
  TFont Hot;
  Hot.Assign(GetFont());
  Hot.SetStyle(TFontStyles{fsBold});
  SetHotFont(&Hot);
  // The size equals the published defaults, so an unchanged button writes neither width nor height
  // to the form file.
  SetBounds(Left(), Top(), 125, 28);
}

TKxNavPanelButton::~TKxNavPanelButton() = default;
KX_NAV_STYLE_IMPL(TKxNavPanelButton, false)

void TKxNavPanelButton::DoStyleChange(TObject*) {
  // What a form file holds stands while it is read.
  if (!FStyle.Manager || ComponentState().Contains(csLoading)) return;
  FColors->Assign(FStyle.Manager->GetColors());
  GetFont()->Assign(FStyle.Manager->GetFonts()->GetNavPanelFont());
  SetHotFont(FStyle.Manager->GetFonts()->GetNavPanelHotTrackFont());
  SetHotTrackFontOptions(FStyle.Manager->GetFonts()->GetNavPanelHotTrackFontOptions());
}

void TKxNavPanelButton::SetImageIndex(Integer V) {
  if (V == FImageIndex) return;
  FImageIndex = V;
  Invalidate();
}
void TKxNavPanelButton::SetImages(TCustomImageList* V) {
  if (V == FImages) return;
  FImages = V;
  Invalidate();
}
void TKxNavPanelButton::SetAlignment(TAlignment V) {
  if (V == FAlignment) return;
  FAlignment = V;
  Invalidate();
}
void TKxNavPanelButton::SetWordWrap(bool V) {
  if (V == FWordWrap) return;
  FWordWrap = V;
  Invalidate();
}

void TKxNavPanelButton::Notification(TComponent* AComponent, TOperation Operation) {
  TKxCustomGraphicButton::Notification(AComponent, Operation);
  if (Operation != opRemove) return;
  if (AComponent == FStyle.Manager) SetStyleManager(nullptr);
  if (AComponent == FImages) FImages = nullptr;
}

void TKxNavPanelButton::WndProc(TMessage& M) {
  if (M.Msg == CM_PARENTSTYLEMANAGERCHANGED) {
    // The setter clears the following flag when the manager is new, so the flag is set again after
    // it; the order of the two calls matters. The message ends here, as the button has no children
    // to tell.
    if (NavFollows(this, FStyle, M)) {
      SetStyleManager(NavManagerOf(M));
      SetParentStyleManager(true);
    }
    return;
  }
  TKxCustomGraphicButton::WndProc(M);
}

// Picks one gradient by state, then draws the image, the text and the separator over it. Hovering
// is tested before Down, so a selected button under the mouse shows the hot colours. A pressed
// button uses the selected colours in reverse order, which makes it look sunken.
void TKxNavPanelButton::PaintButton(TCanvas* C) {
  TRect R = GetClientRect();
  const bool Inside = FStates.Contains(gbHot), Pressed = FStates.Contains(gbPushed);
  const TKxNavPanelColors& K = *FColors;
  if (GetHotTrack() && Inside) {
    if (Pressed) Gradient(C, R, K.GetButtonSelectedColorTo(), K.GetButtonSelectedColorFrom());
    else Gradient(C, R, K.GetButtonHotColorFrom(), K.GetButtonHotColorTo());
  } else if (GetDown()) {
    Gradient(C, R, K.GetButtonSelectedColorFrom(), K.GetButtonSelectedColorTo());
  } else if (Pressed) {
    Gradient(C, R, K.GetButtonSelectedColorTo(), K.GetButtonSelectedColorFrom());
  } else {
    Gradient(C, R, K.GetButtonColorFrom(), K.GetButtonColorTo());
  }
  InflateRect(R, -4, -4);
  if (FImages && FImageIndex >= 0) {
    // Centred vertically: an image 16 high in a button of 28 starts at 6. The text then begins at
    // 4 + 16 + 4 = 24.
    FImages->Draw(C, 4, (Height() - FImages->GetHeight()) / 2, FImageIndex, true);
    R.Left += FImages->GetWidth() + 4;
  }
  if (!GetText().empty()) {
    // The hot font is used only while the mouse is over the button and it is not pressed.
    C->SetFont(GetHotTrack() && Inside && !Pressed ? GetHotTrackFont() : GetFont());
    C->Brush()->SetStyle(bsClear);
    const Integer A = FAlignment == taRightJustify ? DT_RIGHT : FAlignment == taCenter ? DT_CENTER : DT_LEFT;
    const Integer W = FWordWrap ? DT_WORDBREAK : DT_SINGLELINE;
    TRect R2 = R;
    // DT_CALCRECT measures without drawing and changes the rectangle it is given, hence the copy.
    DrawText(C, GetText(), -1, R2, A | W | DT_VCENTER | DT_CALCRECT);
    // DT_VCENTER works for single-line text only, so wrapped text is moved down by hand. In a
    // button of 28 the text area is 20 high, and text of 13 moves down by 3.
    if (FWordWrap) OffsetRect(R, 0, ((R.Bottom - R.Top) - (R2.Bottom - R2.Top)) / 2);
    DrawText(C, GetText(), -1, R, A | W | DT_VCENTER);
  }
  // The colour clNone switches the separator off.
  if (K.GetButtonSeparatorColor() != clNone) {
    C->Pen()->SetColor(K.GetButtonSeparatorColor());
    // A bottom-aligned button has its neighbour above and draws the line on its top edge; any
    // other draws it on the bottom edge.
    const Integer Y = GetAlign() == alBottom ? 0 : ClientHeight() - 1;
    C->MoveTo(0, Y);
    // LineTo leaves out its end point, so the line is taken past the last pixel to cover the full
    // width.
    C->LineTo(Width() + 1, Y);
  }
}

// ---------------------------------------------------------------------------
// Icon button
// ---------------------------------------------------------------------------
VCL_CLASS_EX(TKxNavIconButton, TKxCustomGraphicButton, &DefaultFactory<TKxNavIconButton>, {
  using B = TKxNavIconButton;
  Published<B>(Rec)
      .Redeclare("Width").Default(22)
      .Redeclare("Height").Default(22)
      .Redeclare("ParentFont").Default(false)
      .Prop("AllowAllUp", &B::GetAllowAllUp, &B::SetAllowAllUp).Default(false)
      .Prop("Down", &B::GetDown, &B::SetDown).Default(false)
      .Prop("DropDownMenu", &B::GetDropDownMenu, &B::SetDropDownMenu)
      .Prop("GroupIndex", &B::GetGroupIndex, &B::SetGroupIndex).Default(0)
      .Prop("ButtonType", &B::GetButtonType, &B::SetButtonType).Default(nibDropDown)
      .Prop("Colors", &B::GetColors, &B::SetColors).Stored(&B::IsColorsStored)
      .Prop("Images", &B::GetImages, &B::SetImages)
      .Prop("ImageIndex", &B::GetImageIndex, &B::SetImageIndex).Default(-1)
      .Prop("StyleManager", &B::GetStyleManager, &B::SetStyleManager)
      .Prop("ParentStyleManager", &B::GetParentStyleManager, &B::SetParentStyleManager).Default(true);
})

TKxNavIconButton::TKxNavIconButton(TComponent* AOwner)
    : TKxCustomGraphicButton(AOwner), FChangeLink(std::make_unique<TChangeLink>()),
      FColors(std::make_unique<TKxNavPanelColors>()) {
  // A change inside the image list repaints the button, even though the list pointer stays the
  // same.
  FChangeLink->OnChange = [this](TObject*) { Invalidate(); };
  FColors->OnChange = [this](TObject*) { Invalidate(); };
  FStyle.Link->OnChange = TNotifyEvent::Bind<&TKxNavIconButton::DoStyleChange>(this);
  SetBounds(Left(), Top(), 22, 22);
  BoldIcon(GetFont());
}

TKxNavIconButton::~TKxNavIconButton() {
  // The change link is freed together with this button, so the list must forget it first.
  if (FImages) FImages->UnRegisterChanges(FChangeLink.get());
}
KX_NAV_STYLE_IMPL(TKxNavIconButton, false)

void TKxNavIconButton::DoStyleChange(TObject*) {
  // What a form file holds stands while it is read.
  if (!FStyle.Manager || ComponentState().Contains(csLoading)) return;
  FColors->Assign(FStyle.Manager->GetColors());
  GetFont()->Assign(FStyle.Manager->GetFonts()->GetDividerFont());
}

void TKxNavIconButton::SetImageIndex(Integer V) {
  if (V == FImageIndex) return;
  FImageIndex = V;
  Invalidate();
}
void TKxNavIconButton::SetImages(TCustomImageList* V) {
  if (V == FImages) return;
  // The change link and the free notification are always moved as a pair: the first reports new
  // images, the second the end of the list.
  if (FImages) {
    FImages->UnRegisterChanges(FChangeLink.get());
    FImages->RemoveFreeNotification(this);
  }
  FImages = V;
  if (FImages) {
    FImages->RegisterChanges(FChangeLink.get());
    FImages->FreeNotification(this);
  }
  Invalidate();
}
void TKxNavIconButton::SetButtonType(TKxNavIconButtonType V) {
  if (V == FButtonType) return;
  FButtonType = V;
  Invalidate();
}

void TKxNavIconButton::Notification(TComponent* AComponent, TOperation Operation) {
  TKxCustomGraphicButton::Notification(AComponent, Operation);
  if (Operation != opRemove) return;
  if (AComponent == FStyle.Manager) SetStyleManager(nullptr);
  // The list is on its way out, so only the pointer is cleared; the destructor then finds null and
  // leaves it alone.
  if (AComponent == FImages) FImages = nullptr;
}

void TKxNavIconButton::WndProc(TMessage& M) {
  if (M.Msg == CM_PARENTSTYLEMANAGERCHANGED) {
    if (NavFollows(this, FStyle, M)) {
      SetStyleManager(NavManagerOf(M));
      SetParentStyleManager(true);
    }
    return;
  }
  TKxCustomGraphicButton::WndProc(M);
}

namespace {
// The end point X2 is not painted, so the line covers X2 - X1 pixels. The glyphs below count on
// this.
void HLine(TCanvas* C, Integer X1, Integer X2, Integer Y) {
  C->MoveTo(X1, Y);
  C->LineTo(X2, Y);
}
}  // namespace

// Paints a background only when the button is hovered or down; otherwise the parent's gradient
// shows through. The glyphs are built from horizontal lines, so they need no image list.
void TKxNavIconButton::Paint() {
  TCanvas* C = Canvas();
  TRect R = GetClientRect();
  C->Brush()->SetStyle(bsClear);
  // Leaves the first and last pixel rows free of the gradient. A bottom-aligned icon panel draws
  // its frame line on the first row.
  InflateRect(R, 0, -1);
  const bool Inside = FStates.Contains(gbHot), Pressed = FStates.Contains(gbPushed);
  if (Inside && Pressed) Gradient(C, R, FColors->GetButtonSelectedColorFrom(), FColors->GetButtonSelectedColorTo());
  else if (Inside) Gradient(C, R, FColors->GetButtonHotColorFrom(), FColors->GetButtonHotColorTo());
  else if (GetDown()) Gradient(C, R, FColors->GetButtonSelectedColorFrom(), FColors->GetButtonSelectedColorTo());
  // Moves the glyph one pixel right and down while the button is pressed.
  const Integer P = Pressed ? 1 : 0;
  C->Pen()->SetColor(clBlack);
  C->Pen()->SetStyle(psSolid);
  switch (FButtonType) {
    case nibDropDown: {
      // Shrinks the rectangle to about 7 by 12 around its centre. For a button of 22 by 28 the
      // area is 22 by 26 at this point, and the glyph starts at X = 7, Y = 8.
      InflateRect(R, (7 - (R.Right - R.Left)) / 2, (12 - (R.Bottom - R.Top)) / 2);
      if (Pressed) OffsetRect(R, 1, 1);
      const Integer X = R.Left, Y = R.Top;
      // Upper halves of two chevrons pointing right, four pixels apart: three rows, each two
      // pixels wide and one pixel further right.
      for (Integer I = 0; I < 3; ++I) {
        HLine(C, X + I, X + I + 2, Y + I);
        HLine(C, X + I + 4, X + I + 6, Y + I);
      }
      // Lower halves, running back to the left. Their first row falls on the last row of the upper
      // halves, so a chevron is five rows high.
      for (Integer I = 0; I < 3; ++I) {
        HLine(C, X + 2 - I + 0, X + 4 - I, Y + 2 + I);
        HLine(C, X + 6 - I, X + 8 - I, Y + 2 + I);
      }
      // A triangle pointing down, with rows 7, 5, 3 and 1 pixels wide.
      for (Integer I = 0; I < 4; ++I) HLine(C, X + I, X + 7 - I, Y + 8 + I);
      break;
    }
    case nibImage:
      // An index outside the list draws nothing, so a page with image index -1 has an empty icon
      // button.
      if (FImages && FImageIndex >= 0 && FImageIndex < FImages->Count())
        FImages->Draw(C, (Width() - FImages->GetWidth()) / 2 + P, (Height() - FImages->GetHeight()) / 2 + P, FImageIndex,
                      GetEnabled());
      break;
    case nibDropArrow: {
      // Centres a glyph 9 wide and 5 high; its rows shrink from 9 pixels to 1 in steps of two.
      const Integer X = R.Left + ((R.Right - R.Left) - 9) / 2 + P, Y = R.Top + ((R.Bottom - R.Top) - 5) / 2 + P;
      for (Integer I = 0; I <= 4; ++I) HLine(C, X + I, X + 9 - I, Y + I);
      break;
    }
    case nibClose: {
      // Two diagonals of eight rows, each stroke two pixels wide. The second starts seven pixels
      // further right and runs back, which makes the cross nine pixels wide.
      Integer X = (ClientWidth() - 8) / 2 + P;
      const Integer Y = (ClientHeight() - 8) / 2 + P;
      for (Integer I = 0; I <= 7; ++I) HLine(C, X + I, X + I + 2, Y + I);
      X += 7;
      for (Integer I = 0; I <= 7; ++I) HLine(C, X - I, X - I + 2, Y + I);
      break;
    }
  }
  // Gives a button without a background a visible outline in the form designer.
  if (ComponentState().Contains(csDesigning)) {
    C->Pen()->SetStyle(psDot);
    C->Rectangle(GetClientRect());
  }
}

// ---------------------------------------------------------------------------
// Header
// ---------------------------------------------------------------------------
VCL_CLASS_EX(TKxNavPanelHeader, TKxExCustomControl, &DefaultFactory<TKxNavPanelHeader>, {
  using H = TKxNavPanelHeader;
  Published<H>(Rec)
      .Redeclare("Width").Default(225)
      .Redeclare("Height").Default(27)
      .Redeclare("ParentFont").Default(false)
      .Prop("Alignment", &H::GetAlignment, &H::SetAlignment).Default(taLeftJustify)
      .Prop("WordWrap", &H::GetWordWrap, &H::SetWordWrap).Default(false)
      .Prop("ColorFrom", &H::GetColorFrom, &H::SetColorFrom).Type(TypeInfoColor()).Default(0xD0835C)
      .Prop("ColorTo", &H::GetColorTo, &H::SetColorTo).Type(TypeInfoColor()).Default(0x903B09)
      .Prop("Images", &H::GetImages, &H::SetImages)
      .Prop("ImageIndex", &H::GetImageIndex, &H::SetImageIndex).Default(-1)
      .Prop("StyleManager", &H::GetStyleManager, &H::SetStyleManager)
      .Prop("ParentStyleManager", &H::GetParentStyleManager, &H::SetParentStyleManager).Default(true);
})

TKxNavPanelHeader::TKxNavPanelHeader(TComponent* AOwner)
    : TKxExCustomControl(AOwner), FChangeLink(std::make_unique<TChangeLink>()) {
  FChangeLink->OnChange = [this](TObject*) { Invalidate(); };
  FStyle.Link->OnChange = TNotifyEvent::Bind<&TKxNavPanelHeader::DoStyleChange>(this);
  ControlStyle = ControlStyle + TControlStyle{csAcceptsControls, csOpaque};
  GetFont()->SetName("Arial");
  GetFont()->SetSize(12);
  GetFont()->SetStyle(TFontStyles{fsBold});
  GetFont()->SetColor(clWhite);
  SetBounds(Left(), Top(), 225, 27);
}

TKxNavPanelHeader::~TKxNavPanelHeader() {
  // The list would otherwise keep a pointer to a change link that is freed with the header.
  if (FImages) FImages->UnRegisterChanges(FChangeLink.get());
}
// Passes true because the header accepts child controls, which have to learn of a manager set on
// it.
KX_NAV_STYLE_IMPL(TKxNavPanelHeader, true)

void TKxNavPanelHeader::DoStyleChange(TObject*) {
  // What a form file holds stands while it is read.
  if (!FStyle.Manager || ComponentState().Contains(csLoading)) return;
  // The fields are written directly, so the two colours and the font need only the one repaint at
  // the end.
  FColorFrom = FStyle.Manager->GetColors()->GetHeaderColorFrom();
  FColorTo = FStyle.Manager->GetColors()->GetHeaderColorTo();
  GetFont()->Assign(FStyle.Manager->GetFonts()->GetHeaderFont());
  Invalidate();
}

void TKxNavPanelHeader::SetColorFrom(TColor V) {
  if (V == FColorFrom) return;
  FColorFrom = V;
  Invalidate();
}
void TKxNavPanelHeader::SetColorTo(TColor V) {
  if (V == FColorTo) return;
  FColorTo = V;
  Invalidate();
}
void TKxNavPanelHeader::SetImageIndex(Integer V) {
  if (V == FImageIndex) return;
  FImageIndex = V;
  Invalidate();
}
void TKxNavPanelHeader::SetImages(TCustomImageList* V) {
  if (V == FImages) return;
  if (FImages) {
    FImages->UnRegisterChanges(FChangeLink.get());
    FImages->RemoveFreeNotification(this);
  }
  FImages = V;
  if (FImages) {
    // Both registrations are needed: one repaints the header when images change, the other lets
    // Notification clear FImages when the list is destroyed.
    FImages->RegisterChanges(FChangeLink.get());
    FImages->FreeNotification(this);
  }
  Invalidate();
}
void TKxNavPanelHeader::SetAlignment(TAlignment V) {
  if (V == FAlignment) return;
  FAlignment = V;
  Invalidate();
}
void TKxNavPanelHeader::SetWordWrap(bool V) {
  if (V == FWordWrap) return;
  FWordWrap = V;
  Invalidate();
}
void TKxNavPanelHeader::TextChanged() {
  TKxExCustomControl::TextChanged();
  Invalidate();
}

void TKxNavPanelHeader::Notification(TComponent* AComponent, TOperation Operation) {
  TKxExCustomControl::Notification(AComponent, Operation);
  if (Operation != opRemove) return;
  if (AComponent == FStyle.Manager) SetStyleManager(nullptr);
  if (AComponent == FImages) FImages = nullptr;
}

void TKxNavPanelHeader::WndProc(TMessage& M) {
  switch (M.Msg) {
    case CM_PARENTSTYLEMANAGERCHANGED:
      // When following, the header takes the parent's manager and then sets the flag again, which
      // the setter has cleared. Either way it announces its own manager to its children
      // afterwards.
      if (NavFollows(this, FStyle, M)) {
        SetStyleManager(NavManagerOf(M));
        SetParentStyleManager(true);
      }
      NavBroadcast(this, FStyle.Manager);
      return;
    case CM_PARENTSTYLEMANAGERCHANGE: NavBroadcast(this, FStyle.Manager); return;
    case CM_CONTROLCHANGE:
      // The base class deals with the added or removed child first; then the present children are
      // told the manager.
      TKxExCustomControl::WndProc(M);
      NavBroadcast(this, FStyle.Manager);
      return;
    default: TKxExCustomControl::WndProc(M);
  }
}

// Draws the gradient, then the text, then the image. The image goes to the side the text leaves
// free, or below the text when that is centred.
void TKxNavPanelHeader::Paint() {
  TCanvas* C = Canvas();
  TRect R = GetClientRect();
  Gradient(C, R, FColorFrom, FColorTo);
  const Integer TH = C->TextHeight(GetText().empty() ? String("Wq") : GetText());
  // The index is checked against the list here, so a list that has become shorter simply shows no
  // image.
  const bool Usable = FImages && FImageIndex >= 0 && FImageIndex < FImages->Count();
  if (!GetText().empty()) {
    C->SetFont(GetFont());
    InflateRect(R, -4, 0);
    C->Brush()->SetStyle(bsClear);
    const Integer A = FAlignment == taRightJustify ? DT_RIGHT : FAlignment == taCenter ? DT_CENTER : DT_LEFT;
    // DT_NOPREFIX shows an ampersand as it stands, which is why the page strips the hotkey mark
    // before handing over its caption.
    const Integer Flags =
        A | (FWordWrap ? DT_WORDBREAK : DT_SINGLELINE) | DT_VCENTER | DT_NOPREFIX | DT_END_ELLIPSIS;
    TRect R2 = R;
    DrawText(C, GetText(), -1, R2, Flags | DT_CALCRECT);
    // Wrapped text has to be centred by hand, as DT_VCENTER ignores it: text 19 high in a header
    // of 27 moves down by 4.
    if (FWordWrap) OffsetRect(R, 0, (Height() - (R2.Bottom - R2.Top)) / 2);
    // Centred text moves up by half the image height to make room for the image under it.
    if (Usable && FAlignment == taCenter) OffsetRect(R, 0, -FImages->GetHeight() / 2);
    DrawText(C, GetText(), -1, R, Flags);
  }
  if (!Usable) return;
  Integer Y = (Height() - FImages->GetHeight()) / 2, X;
  switch (FAlignment) {
    // R was narrowed by 4 on both sides if there is text, so the image then keeps that margin;
    // without text it touches the right edge.
    case taLeftJustify: X = R.Right - FImages->GetWidth(); break;
    case taRightJustify: X = R.Left + 4; break;
    default:
      X = (Width() - FImages->GetWidth()) / 2;
      if (!GetText().empty()) Y = FWordWrap ? R.Top + TH + 4 : (C->TextHeight("Wq") + Height()) / 2 + 4;
  }
  // Keeps at least 4 pixels below the image. With a header of 27 and an image of 16, Y is at most
  // 7, so a centred image that would start at 25 is pulled up to 7.
  Y = std::min(Y, Height() - FImages->GetHeight() - 4);
  FImages->Draw(C, X, Y, FImageIndex, true);
}

// ---------------------------------------------------------------------------
// Divider
// ---------------------------------------------------------------------------
VCL_CLASS_EX(TKxNavPanelDivider, TKxExSplitter, &DefaultFactory<TKxNavPanelDivider>, {
  using D = TKxNavPanelDivider;
  Published<D>(Rec)
      .Redeclare("Width").Default(125)
      .Redeclare("Height").Default(19)
      .Redeclare("Align").Default(alNone)
      .Redeclare("AutoSnap").Default(false)
      .Redeclare("Cursor").Default(crSizeNS)
      .Redeclare("ResizeStyle").Default(rsUpdate)
      .Prop("Alignment", &D::GetAlignment, &D::SetAlignment).Default(taLeftJustify)
      .Prop("ColorFrom", &D::GetColorFrom, &D::SetColorFrom).Type(TypeInfoColor()).Default(0xFFDBBC)
      .Prop("ColorTo", &D::GetColorTo, &D::SetColorTo).Type(TypeInfoColor()).Default(0xF2C0A4)
      .Prop("FrameColor", &D::GetFrameColor, &D::SetFrameColor).Type(TypeInfoColor()).Default(0x6F2F0C)
      .Prop("StyleManager", &D::GetStyleManager, &D::SetStyleManager)
      .Prop("ParentStyleManager", &D::GetParentStyleManager, &D::SetParentStyleManager).Default(true);
})

TKxNavPanelDivider::TKxNavPanelDivider(TComponent* AOwner) : TKxExSplitter(AOwner) {
  FStyle.Link->OnChange = TNotifyEvent::Bind<&TKxNavPanelDivider::DoStyleChange>(this);
  // These values repeat the published defaults; if the two drift apart, unchanged properties would
  // be written to form files, or changed ones left out.
  SetAlign(alNone);
  SetAutoSnap(false);
  SetResizeStyle(rsUpdate);
  ControlStyle.Include(csOpaque);
  SetCursor(crSizeNS);
  GetFont()->Assign(Screen->IconFont());
  SetBounds(Left(), Top(), 125, 19);
}

TKxNavPanelDivider::~TKxNavPanelDivider() = default;
KX_NAV_STYLE_IMPL(TKxNavPanelDivider, false)

void TKxNavPanelDivider::DoStyleChange(TObject*) {
  // What a form file holds stands while it is read.
  if (!FStyle.Manager || ComponentState().Contains(csLoading)) return;
  TKxNavPanelColors* K = FStyle.Manager->GetColors();
  // Writes the fields, not the setters, so that one Invalidate at the end covers colours and font.
  FColorFrom = K->GetDividerColorFrom();
  FColorTo = K->GetDividerColorTo();
  FFrameColor = K->GetFrameColor();
  GetFont()->Assign(FStyle.Manager->GetFonts()->GetDividerFont());
  Invalidate();
}

void TKxNavPanelDivider::SetColorFrom(TColor V) {
  if (V == FColorFrom) return;
  FColorFrom = V;
  Invalidate();
}
void TKxNavPanelDivider::SetColorTo(TColor V) {
  if (V == FColorTo) return;
  FColorTo = V;
  Invalidate();
}
void TKxNavPanelDivider::SetFrameColor(TColor V) {
  if (V == FFrameColor) return;
  FFrameColor = V;
  Invalidate();
}
void TKxNavPanelDivider::SetAlignment(TAlignment V) {
  if (V == FAlignment) return;
  FAlignment = V;
  Invalidate();
}
void TKxNavPanelDivider::TextChanged() {
  TKxExSplitter::TextChanged();
  Invalidate();
}

void TKxNavPanelDivider::RequestAlign() {
  // Only the two split cursors are exchanged; any other cursor was chosen by the user of the
  // control and is kept.
  if (GetCursor() != crSizeNS && GetCursor() != crSizeWE) return;
  SetCursor(GetAlign() == alLeft || GetAlign() == alRight ? crSizeWE : crSizeNS);
}

void TKxNavPanelDivider::Notification(TComponent* AComponent, TOperation Operation) {
  TKxExSplitter::Notification(AComponent, Operation);
  if (Operation == opRemove && AComponent == FStyle.Manager) SetStyleManager(nullptr);
}

void TKxNavPanelDivider::WndProc(TMessage& M) {
  if (M.Msg == CM_PARENTSTYLEMANAGERCHANGED) {
    // Taking over the manager clears the following flag, so it is set again right after.
    if (NavFollows(this, FStyle, M)) {
      SetStyleManager(NavManagerOf(M));
      SetParentStyleManager(true);
    }
    return;
  }
  TKxExSplitter::WndProc(M);
}

void TKxNavPanelDivider::Paint() {
  TCanvas* C = Canvas();
  TRect R = GetClientRect();
  Gradient(C, R, FColorFrom, FColorTo);
  if (!GetText().empty()) {
    C->SetFont(GetFont());
    // The margin of 7 applies only on the side the text is aligned to; centred text uses the full
    // width.
    if (FAlignment == taLeftJustify) R.Left += 7;
    if (FAlignment == taRightJustify) R.Right -= 7;
    C->Brush()->SetStyle(bsClear);
    const Integer A = FAlignment == taRightJustify ? DT_RIGHT : FAlignment == taCenter ? DT_CENTER : DT_LEFT;
    DrawText(C, GetText(), -1, R, A | DT_VCENTER | DT_SINGLELINE | DT_NOPREFIX | DT_EDITCONTROL);
  }
  C->Pen()->SetColor(FFrameColor);
  // The frame colour is used for a single line along the bottom edge.
  C->MoveTo(0, ClientHeight() - 1);
  C->LineTo(Width(), ClientHeight() - 1);
}

// ---------------------------------------------------------------------------
// Icon panel
// ---------------------------------------------------------------------------
VCL_CLASS_EX(TKxIconPanel, TKxExCustomControl, &DefaultFactory<TKxIconPanel>, {})

TKxIconPanel::TKxIconPanel(TComponent* AOwner)
    : TKxExCustomControl(AOwner), FColors(std::make_unique<TKxNavPanelColors>()) {
  FColors->OnChange = [this](TObject*) { Invalidate(); };
  FStyle.Link->OnChange = TNotifyEvent::Bind<&TKxIconPanel::DoStyleChange>(this);
  ControlStyle = ControlStyle + TControlStyle{csAcceptsControls, csOpaque};
  // Matches the pane's default button height; the pane sets it again when ButtonHeight changes.
  SetHeight(28);
  FDropButton = new TKxNavIconButton(this);
  // Stays hidden until SetDropDownMenu is given a menu.
  FDropButton->SetVisible(false);
  FDropButton->SetButtonType(nibDropDown);
  // Group 0 keeps this button out of the group of page icons, so a click on it does not release
  // the selected page.
  FDropButton->SetGroupIndex(0);
  FDropButton->SetWidth(22);
  // Starts to the right of the panel, so that alRight places it outermost, before any page icon is
  // added.
  FDropButton->SetLeft(Width() + 10);
  FDropButton->SetAlign(alRight);
  FDropButton->SetParent(this);
  FDropButton->OnDropDownMenu = TContextPopupEvent::Bind<&TKxIconPanel::DoDropDownMenu>(this);
}

TKxIconPanel::~TKxIconPanel() = default;

// Announces the manager to the children even when it has not changed, as the macro does with
// BroadcastOnSet.
void TKxIconPanel::SetStyleManager(TKxNavPaneStyleManager* V) {
  if (NavSetManager(this, FStyle, V) && V) DoStyleChange(V);
  NavBroadcast(this, V);
}
void TKxIconPanel::SetParentStyleManager(bool V) { NavSetParentFlag(this, FStyle, V); }

void TKxIconPanel::DoStyleChange(TObject*) {
  // What a form file holds stands while it is read.
  if (!FStyle.Manager || ComponentState().Contains(csLoading)) return;
  SetColors(FStyle.Manager->GetColors());
  GetFont()->Assign(FStyle.Manager->GetFonts()->GetNavPanelFont());
}

// The panel takes a copy of the values, and its change handler repaints it. The drop button must
// be told separately, as it does not read the panel's colours.
void TKxIconPanel::SetColors(TKxNavPanelColors* V) {
  FColors->Assign(V);
  FDropButton->SetColors(V);
}

void TKxIconPanel::SetDropDownMenu(TPopupMenu* V) {
  FDropButton->SetDropDownMenu(V);
  // The button exists only to open the menu, so null hides it again.
  FDropButton->SetVisible(V != nullptr);
}

void TKxIconPanel::DoDropDownMenu(TObject*, TPoint MousePos, bool& Handled) {
  // Passes the drop button's event on with the panel as sender; the pane's handler does the same
  // one level up.
  if (OnDropDownMenu) OnDropDownMenu(this, MousePos, Handled);
}

void TKxIconPanel::Notification(TComponent* AComponent, TOperation Operation) {
  TKxExCustomControl::Notification(AComponent, Operation);
  if (Operation == opRemove && AComponent == FStyle.Manager) SetStyleManager(nullptr);
}

void TKxIconPanel::WndProc(TMessage& M) {
  switch (M.Msg) {
    case CM_PARENTSTYLEMANAGERCHANGED:
      // SetStyleManager already tells the children, so nothing further is sent. A panel that does
      // not follow its parent changes nothing, and its children keep what they have.
      if (NavFollows(this, FStyle, M)) {
        SetStyleManager(NavManagerOf(M));
        SetParentStyleManager(true);
      }
      return;
    case CM_PARENTSTYLEMANAGERCHANGE: NavBroadcast(this, FStyle.Manager); return;
    default: TKxExCustomControl::WndProc(M);
  }
}

void TKxIconPanel::Paint() {
  TCanvas* C = Canvas();
  Gradient(C, GetClientRect(), FColors->GetButtonColorFrom(), FColors->GetButtonColorTo());
  C->Pen()->SetColor(FColors->GetFrameColor());
  // At the bottom of a pane the line goes on the top edge, towards the large buttons; otherwise on
  // the bottom edge.
  const Integer Y = GetAlign() == alBottom ? 0 : ClientHeight() - 1;
  C->MoveTo(0, Y);
  C->LineTo(Width() + 1, Y);
}

// ---------------------------------------------------------------------------
// Splitter
// ---------------------------------------------------------------------------
VCL_CLASS_EX(TKxOutlookSplitter, TKxExSplitter, &DefaultFactory<TKxOutlookSplitter>, {
  using S = TKxOutlookSplitter;
  Published<S>(Rec)
      .Redeclare("Align").Default(alBottom)
      .Redeclare("AutoSnap").Default(false)
      .Redeclare("Cursor").Default(crSizeNS)
      .Redeclare("ResizeStyle").Default(rsUpdate)
      .Redeclare("Height").Default(7)
      .Prop("DragZone", &S::GetDragZone, &S::SetDragZone).Default(0)
      .Prop("ColorFrom", &S::GetColorFrom, &S::SetColorFrom).Type(TypeInfoColor()).Default(0xB78676)
      .Prop("ColorTo", &S::GetColorTo, &S::SetColorTo).Type(TypeInfoColor()).Default(0xA03D09)
      .Prop("StyleManager", &S::GetStyleManager, &S::SetStyleManager)
      .Prop("ParentStyleManager", &S::GetParentStyleManager, &S::SetParentStyleManager).Default(true);
})

TKxOutlookSplitter::TKxOutlookSplitter(TComponent* AOwner) : TKxExSplitter(AOwner) {
  FStyle.Link->OnChange = TNotifyEvent::Bind<&TKxOutlookSplitter::DoStyleChange>(this);
  ControlStyle.Include(csOpaque);
  SetAlign(alBottom);
  SetAutoSnap(false);
  SetResizeStyle(rsUpdate);
  SetHeight(7);
  SetCursor(crSizeNS);
  // The cursor that MouseMove puts back when the mouse returns to the drag zone.
  FOldCursor = crSizeNS;
}

TKxOutlookSplitter::~TKxOutlookSplitter() = default;
KX_NAV_STYLE_IMPL(TKxOutlookSplitter, false)

void TKxOutlookSplitter::DoStyleChange(TObject*) {
  // What a form file holds stands while it is read.
  if (!FStyle.Manager || ComponentState().Contains(csLoading)) return;
  FColorFrom = FStyle.Manager->GetColors()->GetSplitterColorFrom();
  FColorTo = FStyle.Manager->GetColors()->GetSplitterColorTo();
  Invalidate();
}

void TKxOutlookSplitter::SetColorFrom(TColor V) {
  if (V == FColorFrom) return;
  FColorFrom = V;
  Invalidate();
}
void TKxOutlookSplitter::SetColorTo(TColor V) {
  if (V == FColorTo) return;
  FColorTo = V;
  Invalidate();
}
void TKxOutlookSplitter::SetDragZone(Integer V) {
  if (V == FDragZone) return;
  FDragZone = V;
  Invalidate();
}

void TKxOutlookSplitter::EnabledChanged() {
  TKxExSplitter::EnabledChanged();
  Invalidate();
}

void TKxOutlookSplitter::RequestAlign() {
  // A cursor that is not one of the two split cursors stays, including crDefault, which MouseMove
  // sets outside the drag zone.
  if (GetCursor() != crSizeNS && GetCursor() != crSizeWE) return;
  SetCursor(GetAlign() == alLeft || GetAlign() == alRight ? crSizeWE : crSizeNS);
}

// The drag zone is a length along the splitter, centred on it. In a horizontal splitter 200 wide,
// a zone of 50 runs from 75 to 125. A zone of 0 or less, or one at least as long as the splitter,
// means the whole area.
TRect TKxOutlookSplitter::GetDragZoneRect() {
  TRect R = GetClientRect();
  if (FDragZone <= 0) return R;
  switch (GetAlign()) {
    case alLeft:
    case alRight:
      if (FDragZone < ClientHeight()) {
        R.Top = (ClientHeight() - FDragZone) / 2;
        R.Bottom = R.Top + FDragZone;
      }
      break;
    case alTop:
    case alBottom:
      if (FDragZone < ClientWidth()) {
        R.Left = (ClientWidth() - FDragZone) / 2;
        R.Right = R.Left + FDragZone;
      }
      break;
    default: break;
  }
  return R;
}

bool TKxOutlookSplitter::MouseInDragZone(Integer X, Integer Y) {
  return FDragZone <= 0 || GetDragZoneRect().Contains(TPoint(X, Y));
}

void TKxOutlookSplitter::MouseDown(TMouseButton Button, TShiftState Shift, Integer X, Integer Y) {
  // A left press outside the zone is dropped before the base class sees it, so no drag can start
  // there. Other buttons pass through.
  if (Button == mbLeft && !MouseInDragZone(X, Y)) return;
  TKxExSplitter::MouseDown(Button, Shift, X, Y);
}

void TKxOutlookSplitter::MouseMove(TShiftState Shift, Integer X, Integer Y) {
  TKxExSplitter::MouseMove(Shift, X, Y);
  // The cursor is saved only when it is not yet crDefault. Without that test, a second move
  // outside the zone would save crDefault and the split cursor would be lost.
  if (MouseInDragZone(X, Y)) {
    if (GetCursor() != FOldCursor) SetCursor(FOldCursor);
  } else if (GetCursor() != crDefault) {
    FOldCursor = GetCursor();
    SetCursor(crDefault);
  }
}

void TKxOutlookSplitter::Notification(TComponent* AComponent, TOperation Operation) {
  TKxExSplitter::Notification(AComponent, Operation);
  if (Operation == opRemove && AComponent == FStyle.Manager) SetStyleManager(nullptr);
}

void TKxOutlookSplitter::WndProc(TMessage& M) {
  if (M.Msg == CM_PARENTSTYLEMANAGERCHANGED) {
    // Follows the parent's manager and then restores the flag that the setter has cleared.
    if (NavFollows(this, FStyle, M)) {
      SetStyleManager(NavManagerOf(M));
      SetParentStyleManager(true);
    }
    return;
  }
  TKxExSplitter::WndProc(M);
}

void TKxOutlookSplitter::Paint() {
  TCanvas* C = Canvas();
  const TRect R = GetClientRect();
  const Integer W = R.Right - R.Left, H = R.Bottom - R.Top;
  const bool Horizontal = GetAlign() == alTop || GetAlign() == alBottom;
  // Asks for as many bands as the splitter is thick: with a height of 7 there are seven, so each
  // pixel row gets its own shade. The colours run across the splitter, whichever way it lies.
  Gradient(C, R, FColorFrom, FColorTo, (Horizontal ? H : W) % 256, Horizontal ? fdTopDown : fdLeftRight);
  // A disabled splitter shows only its gradient, as there is nothing to take hold of.
  if (!GetEnabled()) return;
  // The grip is ten dots, four pixels apart, so it starts 20 pixels before the middle. In a
  // splitter 200 wide the first dot is at 80.
  TRect G = Horizontal ? TRect(R.Left + W / 2 - 20, R.Top + H / 2 - 1, 0, 0)
                       : TRect(R.Left + W / 2 - 1, R.Top + H / 2 - 20, 0, 0);
  G.Right = G.Left + 2;
  G.Bottom = G.Top + 2;
  for (Integer I = 0; I < 10; ++I) {
    C->Brush()->SetStyle(bsSolid);
    C->Brush()->SetColor(cl3DDkShadow);
    C->FillRect(G);
    // The white square overlaps the dark one by a single pixel, which is then coloured with
    // FColorFrom, so the dot looks raised.
    OffsetRect(G, 1, 1);
    C->Brush()->SetColor(clWhite);
    C->FillRect(G);
    C->SetPixel(G.Left, G.Top, FColorFrom);
    // Together with the shift by 1, 1 above, this moves on by exactly four pixels along the
    // splitter and by none across it.
    if (Horizontal) OffsetRect(G, 3, -1);
    else OffsetRect(G, -1, 3);
  }
}

}  // namespace kx
