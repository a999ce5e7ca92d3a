// The tool panel: a gradient header with grip, caption, close and
// drop-down buttons, a strip of tool buttons and a body for other controls.
#include <algorithm>

#include "KxNavigationPane.h"
#include "KxQuillUtils.h"
#include "KxZEBUtils.h"
#include "vcl/ActnList.h"
#include "vcl/Forms.h"

namespace kx {

// These flags are combined in a set, so one point can carry several: a point at (-5, -5) is both
// above and to the left, and a point on the grip is reported as grabber as well as header.
VCL_ENUM(TKxToolPanelHitTestInfo, phtNowhere, phtAbove, phtBelow, phtToLeft, phtToRight, phtGrabber, phtHeader,
         phtClient)

namespace {
void ToolGradient(TCanvas* C, const TRect& R, TColor From, TColor To) {
  GradientFillRect(C, R, From, To, fdTopDown, 255);
}
// LineTo stops before its end point, so X2 itself is not painted. The glyph loops below count on
// this: a line from 3 to 4 is a single pixel.
void ToolLine(TCanvas* C, Integer X1, Integer Y1, Integer X2, Integer Y2) {
  C->MoveTo(X1, Y1);
  C->LineTo(X2, Y2);
}
}  // namespace

// ---------------------------------------------------------------------------
// The drawn tool button
// ---------------------------------------------------------------------------
VCL_CLASS_EX(TKxNavPanelToolButton, TKxCustomGraphicButton, nullptr, {})

TKxNavPanelToolButton::TKxNavPanelToolButton(TComponent* AOwner)
    : TKxCustomGraphicButton(AOwner), FChangeLink(std::make_unique<TChangeLink>()) {
  FChangeLink->OnChange = [this](TObject*) { Invalidate(); };
  SetHotTrack(true);
}

// The change link dies with the button while the image list, which the button does not own, may
// live on. Without this call the list would keep a pointer to a freed link.
TKxNavPanelToolButton::~TKxNavPanelToolButton() {
  if (FImages) FImages->UnRegisterChanges(FChangeLink.get());
}

// The list is borrowed, not owned. The change link repaints the button when the pictures change,
// and the free notification lets Notification drop the pointer when the list is destroyed. Both
// ties to the old list are undone before the pointer is replaced.
void TKxNavPanelToolButton::SetImages(TCustomImageList* V) {
  if (V == FImages) return;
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

void TKxNavPanelToolButton::SetImageIndex(Integer V) {
  if (V == FImageIndex) return;
  FImageIndex = V;
  Invalidate();
}

void TKxNavPanelToolButton::SetButtonType(TKxNavIconButtonType V) {
  // Refused here rather than when painting: a paint that raises would fail
  // every repaint of the form, far from the line that asked for it.
  if (V == nibDropDown) throw EQuillException("ButtonType not supported");
  if (V == FButtonType) return;
  FButtonType = V;
  Invalidate();
}

// Clearing the pointer keeps Paint and the destructor from touching an image list that no longer
// exists.
void TKxNavPanelToolButton::Notification(TComponent* AComponent, TOperation Operation) {
  TKxCustomGraphicButton::Notification(AComponent, Operation);
  if (Operation == opRemove && AComponent == FImages) FImages = nullptr;
}

// Works in two layers: first a background and frame chosen from the hot, pushed and down states,
// then the glyph for the button type on top. With no state set, the first layer is skipped and
// just the glyph is drawn.
void TKxNavPanelToolButton::Paint() {
  TCanvas* C = Canvas();
  const bool Inside = FStates.Contains(gbHot), Pressed = FStates.Contains(gbPushed);
  if (!FStates.Empty()) {
    C->Pen()->SetColor(TColor(0x6B2408));
    if (Inside) C->Brush()->SetColor(TColor(0xD6BEB5));
    if (Pressed || GetDown()) {
      // A pressed drop arrow that has a menu takes window colours instead of the usual pressed
      // fill, so that it reads as one piece with the open menu.
      if (FButtonType == nibDropArrow && GetDropDownMenu()) {
        C->Brush()->SetColor(clWindow);
        C->Pen()->SetColor(cl3DDkShadow);
        // The partial frame runs up the left side, across the top and down the right side. The
        // bottom edge stays open.
        if (FDrawPartialMenuFrame) {
          C->FillRect(GetClientRect());
          C->MoveTo(0, Height());
          C->LineTo(0, 0);
          C->LineTo(Width() - 1, 0);
          C->LineTo(Width() - 1, Height());
        } else {
          C->Rectangle(GetClientRect());
        }
      } else {
        C->Brush()->SetColor(TColor(0xB59284));
        C->Rectangle(GetClientRect());
      }
    } else if (Inside) {
      C->Rectangle(GetClientRect());
    }
  }
  switch (FButtonType) {
    case nibImage:
      // The picture is centred with integer division, so an odd pixel goes to the right or bottom:
      // a 16 pixel picture in a 19 pixel wide button starts at 1 and leaves 2 on the right.
      if (FImages)
        FImages->Draw(C, (Width() - FImages->GetWidth()) / 2, (Height() - FImages->GetHeight()) / 2, FImageIndex,
                      GetEnabled());
      break;
    case nibDropArrow: {
      TRect R = GetClientRect();
      // The text gives up room on the right for the arrow. In a button 100 pixels wide it runs
      // from 4 to 86, and the arrow then takes 87 to 93, because R is rebuilt with the 2 pixel
      // inset. Without text there is no inset and the arrow sits 2 pixels further right.
      if (!GetText().empty()) {
        InflateRect(R, -2, -2);
        C->SetFont(GetFont());
        // A clear brush keeps the text from painting a box over the hot or pressed fill.
        C->Brush()->SetStyle(bsClear);
        InflateRect(R, -2, 0);
        R.Right -= 10;
        DrawText(C, GetText(), -1, R, DT_END_ELLIPSIS | DT_NOPREFIX | DT_VCENTER | DT_SINGLELINE);
        R = GetClientRect();
        InflateRect(R, -2, -2);
      }
      const Integer X1 = R.Right - 11, X2 = R.Right - 4, Y = (ClientHeight() - 4) / 2;
      C->Pen()->SetColor(clWindowText);
      // Four rows, each a pixel shorter at both ends, give widths of 7, 5, 3 and 1: a triangle
      // pointing down.
      for (Integer I = 0; I < 4; ++I) ToolLine(C, X1 + I, Y + I, X2 - I, Y + I);
      break;
    }
    case nibClose: {
      C->Pen()->SetColor(Pressed ? clHighlightText : clWindowText);
      TRect R = GetClientRect();
      // Leaves a box of about 8 pixels in the middle. For an 18 by 18 button the inset is 9 - 4 =
      // 5, so the box runs from 5 to 13.
      InflateRect(R, -(Width() / 2 - 4), -(Height() / 2 - 4));
      if (Height() % 2 || Width() % 2) {
        ++R.Right;
        ++R.Bottom;
      }
      // Draws both diagonals row by row, two pixels thick. In the 18 pixel case the first row
      // paints 5, 6 and 12, 13, and the last row paints the same columns with the strokes swapped.
      for (Integer I = 0; I <= 7; ++I) {
        ToolLine(C, R.Left + I, R.Top + I, R.Left + I + 2, R.Top + I);
        ToolLine(C, R.Right - I, R.Top + I, R.Right - I - 2, R.Top + I);
      }
      break;
    }
    // SetButtonType refuses this type, so there is nothing to draw.
    case nibDropDown: break;
  }
}

// ---------------------------------------------------------------------------
// Collection
// ---------------------------------------------------------------------------
VCL_CLASS_EX(TKxNavPaneToolButton, TCollectionItem, &DefaultFactory<TKxNavPaneToolButton>, {
  using B = TKxNavPaneToolButton;
  Published<B>(Rec)
      .Prop("Action", &B::GetAction, &B::SetAction)
      .Prop("Hint", &B::GetHint, &B::SetHint)
      .Prop("ImageIndex", &B::GetImageIndex, &B::SetImageIndex).Default(-1)
      .Prop("Enabled", &B::GetEnabled, &B::SetEnabled).Default(true);
})

TKxNavPaneToolButton::TKxNavPaneToolButton(TCollection* Collection)
    : TCollectionItem(Collection), FButton(std::make_unique<TKxNavPanelToolButton>(nullptr)) {
  // The button is built without an owner component, so the item's smart pointer is what frees it.
  // It has no parent either until the panel's ButtonsChanged gives it one.
  FButton->SetButtonType(nibImage);
  FButton->SetImageIndex(-1);
}

TKxNavPaneToolButton::~TKxNavPaneToolButton() { FButton.reset(); }

// Linking an action copies its hint, enabled state and image index into the button. The current
// values are therefore read before the link is made and put back afterwards if the panel is still
// loading.
void TKxNavPaneToolButton::SetAction(TBasicAction* V) {
  // While the panel is read, the action is linked after the item's own
  // values: those read from the form file stand, as for any control.
  auto* Owner = dynamic_cast<TComponent*>(GetCollection() ? GetCollection()->GetOwner() : nullptr);
  // A collection item has no component state of its own, so the loading flag is looked up on the
  // collection's owner. An item without a collection counts as not loading.
  const bool Loading = Owner && Owner->ComponentState().Contains(csLoading);
  const String Hint = FButton->GetHint();
  const bool Enabled = FButton->GetEnabled();
  const Integer ImageIndex = FButton->GetImageIndex();
  FButton->SetAction(V);
  if (Loading) {
    FButton->SetHint(Hint);
    FButton->SetEnabled(Enabled);
    FButton->SetImageIndex(ImageIndex);
  }
  // The action's execute handler becomes the click, so the panel's own
  // button-click report does not run for it.
  if (V) FButton->OnClick = V->GetOnExecute();
}

// The action goes first because linking it overwrites the other three values. Set in this order,
// the source's own hint, index and enabled state win over those of the action. A source of another
// type is left to the base class.
void TKxNavPaneToolButton::Assign(TPersistent* Source) {
  auto* S = dynamic_cast<TKxNavPaneToolButton*>(Source);
  if (!S) return TCollectionItem::Assign(Source);
  SetAction(S->GetAction());
  SetHint(S->GetHint());
  SetImageIndex(S->GetImageIndex());
  SetEnabled(S->GetEnabled());
}

VCL_CLASS_EX(TKxNavPaneToolButtons, TOwnedCollection, nullptr, {})

TKxNavPaneToolButtons::TKxNavPaneToolButtons(TKxCustomNavPaneToolPanel* APanel)
    : TOwnedCollection(APanel, TKxNavPaneToolButton::StaticClass()), FPanel(APanel) {}

// Runs when the collection changes, and has the panel set up all its buttons again. This also
// renumbers them: after item 0 of three is deleted, the other two get tags 0 and 1.
void TKxNavPaneToolButtons::Update(TCollectionItem* Item) {
  TOwnedCollection::Update(Item);
  FPanel->ButtonsChanged();
}

// ---------------------------------------------------------------------------
// Tool panel
// ---------------------------------------------------------------------------
VCL_CLASS_EX(TKxCustomNavPaneToolPanel, TKxExCustomControl, nullptr, {})
VCL_CLASS_EX(TKxNavPaneToolPanel, TKxCustomNavPaneToolPanel, &DefaultFactory<TKxNavPaneToolPanel>, {
  using T = TKxNavPaneToolPanel;
  Published<T>(Rec)
      .Redeclare("Width").Default(185)
      .Redeclare("Height").Default(41)
      .Redeclare("BorderWidth").Default(0)
      .Redeclare("ParentColor").Default(true)
      .Redeclare("ParentFont").Default(false)
      .Prop("Background", &T::GetBackground, &T::SetBackground)
      .Prop("DrawPartialMenuFrame", &T::GetDrawPartialMenuFrame, &T::SetDrawPartialMenuFrame).Default(false)
      .Prop("Buttons", &T::GetButtons, &T::SetButtons)
      .Prop("ButtonWidth", &T::GetButtonWidth, &T::SetButtonWidth).Default(25)
      .Prop("ButtonHeight", &T::GetButtonHeight, &T::SetButtonHeight).Default(22)
      .Prop("CloseButton", &T::GetCloseButton, &T::SetCloseButton).Default(true)
      .Prop("Colors", &T::GetColors, &T::SetColors).Stored(&T::IsColorsStored)
      .Prop("DropDownMenu", &T::GetDropDownMenu, &T::SetDropDownMenu)
      .Prop("HeaderHeight", &T::GetHeaderHeight, &T::SetHeaderHeight).Default(29)
      .Prop("HeaderVisible", &T::GetHeaderVisible, &T::SetHeaderVisible).Default(true)
      .Prop("Images", &T::GetImages, &T::SetImages)
      .Prop("ShowGrabber", &T::GetShowGrabber, &T::SetShowGrabber).Default(true)
      .Prop("StyleManager", &T::GetStyleManager, &T::SetStyleManager)
      .Prop("ParentStyleManager", &T::GetParentStyleManager, &T::SetParentStyleManager).Default(true)
      .Prop("OnButtonClick", &T::OnButtonClick)
      .Prop("OnClose", &T::OnClose)
      .Prop("OnDropDownMenu", &T::OnDropDownMenu);
})

TKxCustomNavPaneToolPanel::TKxCustomNavPaneToolPanel(TComponent* AOwner)
    : TKxExCustomControl(AOwner), FChangeLink(std::make_unique<TChangeLink>()),
      FBackground(std::make_unique<TKxNavPaneBackgroundImage>()), FColors(std::make_unique<TKxNavPanelColors>()) {
  // Built with the parent colour on, the value the published default says,
  // so a panel that keeps it on writes nothing and reads back the same.
  SetParentColor(true);
  // The handlers set here may fire before FButtons is created further down. ButtonsChanged tests
  // for that and then just repaints.
  FColors->OnChange = [this](TObject*) { ButtonsChanged(); };
  FBackground->OnChange = [this](TObject*) { ButtonsChanged(); };
  // csOpaque promises that Paint covers the whole client area, which it does with the body and
  // header gradients. Keep that true when changing Paint.
  ControlStyle = TControlStyle{csAcceptsControls, csCaptureMouse, csClickEvents, csOpaque, csDoubleClicks,
                               csReplicatable};
  FButtons = std::make_unique<TKxNavPaneToolButtons>(this);
  FStyle.Link->OnChange = TNotifyEvent::Bind<&TKxCustomNavPaneToolPanel::DoStyleChange>(this);
  FChangeLink->OnChange = [this](TObject*) { ButtonsChanged(); };
  GetFont()->Assign(Screen->IconFont());
  GetFont()->SetStyle(TFontStyles{fsBold});
  // Both header buttons are owned by the panel as components, so the raw pointers are never
  // deleted here.
  FCloseButton = new TKxNavPanelToolButton(this);
  FCloseButton->SetButtonType(nibClose);
  FCloseButton->SetParent(this);
  FCloseButton->SetVisible(true);
  FCloseButton->OnClick = TNotifyEvent::Bind<&TKxCustomNavPaneToolPanel::DoCloseClick>(this);
  FDropDownButton = new TKxNavPanelToolButton(this);
  FDropDownButton->SetVisible(false);
  FDropDownButton->SetButtonType(nibDropArrow);
  FDropDownButton->OnDropDownMenu = TContextPopupEvent::Bind<&TKxCustomNavPaneToolPanel::DoDropDownMenu>(this);
  FDropDownButton->SetParent(this);
  // The size matches the published defaults. There is no parent yet, so AlignButtons gives both
  // header buttons empty bounds, and SetParent lays them out later.
  SetBounds(Left(), Top(), 185, 41);
}

TKxCustomNavPaneToolPanel::~TKxCustomNavPaneToolPanel() {
  if (FImages) FImages->UnRegisterChanges(FChangeLink.get());
  // reset() empties the pointer before it deletes the list, so a ButtonsChanged raised while the
  // items go away finds no list and leaves them alone.
  FButtons.reset();
}

// Moves the change link and free notification from the old manager to the new one, applies the new
// style, then hands the manager on to the child controls. The children are told even when the
// manager is unchanged.
void TKxCustomNavPaneToolPanel::SetStyleManager(TKxNavPaneStyleManager* V) {
  if (V != FStyle.Manager) {
    // Choosing a manager directly ends the following of the parent's. WndProc relies on
    // SetParentStyleManager to turn it back on when the new manager came from the parent. During
    // loading the flag is left as the form file has it.
    if (!ComponentState().Contains(csLoading)) FStyle.ParentStyleManager = false;
    if (FStyle.Manager) {
      FStyle.Manager->UnregisterChanges(FStyle.Link.get());
      FStyle.Manager->RemoveFreeNotification(this);
    }
    FStyle.Manager = V;
    if (V) {
      V->RegisterChanges(FStyle.Link.get());
      V->FreeNotification(this);
      DoStyleChange(V);
    }
  }
  for (Integer I = 0; I < ControlCount(); ++I)
    Controls(I)->Perform(CM_PARENTSTYLEMANAGERCHANGED, WPARAM(static_cast<TControl*>(this)), LPARAM(V));
}

// Turning this on asks the parent to announce its manager, and the answer comes back through
// WndProc. The flag must be set before the message is sent, because WndProc ignores the answer
// while it is off.
void TKxCustomNavPaneToolPanel::SetParentStyleManager(bool V) {
  if (V == FStyle.ParentStyleManager) return;
  FStyle.ParentStyleManager = V;
  if (V && Parent()) Parent()->Perform(CM_PARENTSTYLEMANAGERCHANGE, 0, 0);
}

// Copies the manager's colours and panel font over the panel's own, so values set by hand last
// until the next style change.
void TKxCustomNavPaneToolPanel::DoStyleChange(TObject*) {
  // What a form file holds stands while it is read.
  if (!FStyle.Manager || ComponentState().Contains(csLoading)) return;
  FColors->Assign(FStyle.Manager->GetColors());
  GetFont()->Assign(FStyle.Manager->GetFonts()->GetNavPanelFont());
}

// Prepares the tool buttons but does not place them: they are hidden, given images, click handler,
// tag and parent, and the panel is invalidated. The next Paint sets their final bounds and shows
// them, so the size given here is provisional.
void TKxCustomNavPaneToolPanel::ButtonsChanged() {
  if (FHeaderVisible && FButtons) {
    for (Integer I = 0; I < FButtons->Count(); ++I) {
      TKxNavPanelToolButton* B = FButtons->GetItem(I)->Button();
      if (!B) continue;
      B->SetVisible(false);
      B->SetBounds(0, 0, FButtonWidth - 3, FButtonHeight - 2);
      B->SetImages(FImages);
      // A button with an action keeps the action's execute handler. The others report through
      // InternalButtonClick.
      if (!B->GetAction()) B->OnClick = TNotifyEvent::Bind<&TKxCustomNavPaneToolPanel::InternalButtonClick>(this);
      // The tag is the item's index, which InternalButtonClick passes on to OnButtonClick.
      B->SetTag(I);
      B->SetParent(this);
    }
  }
  Invalidate();
}

// The sender is a drawn button and knows nothing of its collection item, so the index comes from
// the tag that ButtonsChanged stored.
void TKxCustomNavPaneToolPanel::InternalButtonClick(TObject* Sender) {
  if (auto* B = dynamic_cast<TControl*>(Sender); B && OnButtonClick) OnButtonClick(this, Integer(B->Tag()));
}

void TKxCustomNavPaneToolPanel::DoCloseClick(TObject*) {
  if (OnClose) OnClose(this);
}

void TKxCustomNavPaneToolPanel::DoDropDownMenu(TObject*, TPoint MousePos, bool& Handled) {
  if (OnDropDownMenu) OnDropDownMenu(this, MousePos, Handled);
}

// There is no separate field: the visibility of the close button is the property's value.
bool TKxCustomNavPaneToolPanel::GetCloseButton() const { return FCloseButton->GetVisible(); }

void TKxCustomNavPaneToolPanel::SetCloseButton(bool V) {
  if (V == GetCloseButton()) return;
  FCloseButton->SetVisible(V);
  // Setting the same bounds again serves to run AlignButtons, since the drop-down button may use
  // the space of a hidden close button.
  SetBounds(Left(), Top(), Width(), Height());
}

// While the panel is being destroyed the drop-down button may already be gone, so it is not asked.
TPopupMenu* TKxCustomNavPaneToolPanel::GetDropDownMenu() const {
  return ComponentState().Contains(csDestroying) ? nullptr : FDropDownButton->GetDropDownMenu();
}

void TKxCustomNavPaneToolPanel::SetDropDownMenu(TPopupMenu* V) {
  if (V == GetDropDownMenu()) return;
  FDropDownButton->SetDropDownMenu(V);
  // The drop-down button shows while there is a menu and then draws the caption itself. Without a
  // menu, Paint draws the caption.
  FDropDownButton->SetVisible(V != nullptr);
  SetBounds(Left(), Top(), Width(), Height());
  Invalidate();
}

void TKxCustomNavPaneToolPanel::SetHeaderVisible(bool V) {
  if (V == FHeaderVisible) return;
  FHeaderVisible = V;
  FDropDownButton->SetVisible(GetDropDownMenu() != nullptr);
  ButtonsChanged();
}

// A repaint is enough for the button width and height, because Paint works out the bounds of the
// tool buttons each time.
#define KX_TOOL_SETTER(N, F)                                 \
  void TKxCustomNavPaneToolPanel::Set##N(Integer V) {        \
    if (V == F) return;                                      \
    F = V;                                                   \
    Invalidate();                                            \
  }
KX_TOOL_SETTER(ButtonWidth, FButtonWidth)
KX_TOOL_SETTER(ButtonHeight, FButtonHeight)
KX_TOOL_SETTER(HeaderHeight, FHeaderHeight)
KX_TOOL_SETTER(EdgeRounding, FEdgeRounding)
#undef KX_TOOL_SETTER

void TKxCustomNavPaneToolPanel::SetShowGrabber(bool V) {
  if (V == FShowGrabber) return;
  FShowGrabber = V;
  Invalidate();
}

void TKxCustomNavPaneToolPanel::SetImages(TCustomImageList* V) {
  if (V == FImages) return;
  if (FImages) {
    FImages->UnRegisterChanges(FChangeLink.get());
    FImages->RemoveFreeNotification(this);
  }
  FImages = V;
  if (FImages) {
    FImages->RegisterChanges(FChangeLink.get());
    FImages->FreeNotification(this);
  }
  // Passes the list to the buttons that exist now. Those added later receive it in ButtonsChanged.
  for (Integer I = 0; I < FButtons->Count(); ++I)
    if (TKxNavPanelToolButton* B = FButtons->GetItem(I)->Button()) B->SetImages(V);
  Invalidate();
}

void TKxCustomNavPaneToolPanel::TextChanged() {
  TKxExCustomControl::TextChanged();
  // The drop-down button needs its own copy of the caption, because it stands in for the painted
  // one when a menu is set.
  FDropDownButton->SetText(GetText());
  Invalidate();
}

void TKxCustomNavPaneToolPanel::FontChanged() {
  TKxExCustomControl::FontChanged();
  Invalidate();
}

void TKxCustomNavPaneToolPanel::SetBounds(Integer ALeft, Integer ATop, Integer AWidth, Integer AHeight) {
  TKxExCustomControl::SetBounds(ALeft, ATop, AWidth, AHeight);
  AlignButtons();
}

// AlignButtons leaves the header buttons empty without a parent, so gaining or losing one has to
// lay them out again.
void TKxCustomNavPaneToolPanel::SetParent(TWinControl* AParent) {
  TKxExCustomControl::SetParent(AParent);
  AlignButtons();
}

// Places the close button at the right end of the header and lets the drop-down button fill the
// rest. The tool buttons are not handled here but in Paint.
void TKxCustomNavPaneToolPanel::AlignButtons() {
  // Bounds can be set before both buttons have been created.
  if (!FCloseButton || !FDropDownButton) return;
  // The left margin clears the grip when it is shown.
  const Integer L = FHeaderVisible && FShowGrabber ? 14 : 4;
  // The buttons are 18 pixels high, so a header of 18 or less has no room for them and both shrink
  // to nothing. In a header of 29 the top is (29 - 18) / 2 = 5.
  if (Parent() && FHeaderHeight > 18) {
    const Integer T = (FHeaderHeight - 18) / 2;
    const Integer W = ClientWidth();
    FCloseButton->SetBounds(W - 20, T, 18, 18);
    const bool Room = FCloseButton->GetVisible() || ComponentState().Contains(csDesigning);
    // With a client width of 185 and the grip shown, the drop-down button is 185 - 20 - 14 = 151
    // wide beside a close button and 185 - 14 - 4 = 167 without one. The designer reserves the
    // space even if the close button is off.
    FDropDownButton->SetBounds(L, T, Room ? W - 20 - L : W - L - 4, 18);
  } else {
    FCloseButton->SetBounds(0, 0, 0, 0);
    FDropDownButton->SetBounds(0, 0, 0, 0);
  }
}

// Keeps aligned child controls clear of the header and the button strip. With buttons the edge
// rounding cancels out: a header of 29 and a strip of 22 put the top at 51, and the 2 pixel inset
// makes it 53. Without buttons the rounding stays in as extra space.
void TKxCustomNavPaneToolPanel::AdjustClientRect(TRect& Rect) {
  if (FHeaderVisible) {
    Rect.Top += FHeaderHeight + FEdgeRounding;
    if (FButtons && FButtons->Count() > 0) Rect.Top += FButtonHeight - FEdgeRounding;
  }
  InflateRect(Rect, -2, -2);
  TKxExCustomControl::AdjustClientRect(Rect);
}

TKxToolPanelHitTestInfos TKxCustomNavPaneToolPanel::GetHitTestInfoAt(Integer X, Integer Y) {
  // phtNowhere stands for a hidden panel. A point outside a visible one gets direction flags
  // instead.
  if (!GetVisible()) return TKxToolPanelHitTestInfos{phtNowhere};
  TKxToolPanelHitTestInfos R;
  const Integer W = ClientWidth(), H = ClientHeight();
  if (X < 0) R.Include(phtToLeft);
  if (X > W) R.Include(phtToRight);
  if (Y < 0) R.Include(phtAbove);
  if (Y > H) R.Include(phtBelow);
  if (Y >= 0 && Y <= FHeaderHeight - FEdgeRounding && X >= 0 && X <= W) {
    R.Include(phtHeader);
    if (X <= 16 && FShowGrabber) R.Include(phtGrabber);
  }
  if (X >= 0 && X <= W && Y >= FHeaderHeight && Y <= H) R.Include(phtClient);
  return R;
}

// Paints from back to front: body, header, grip, caption, corners, button strip. It also positions
// and shows the tool buttons, so a button hidden by ButtonsChanged stays hidden until a paint has
// run.
void TKxCustomNavPaneToolPanel::Paint() {
  TCanvas* C = Canvas();
  C->Lock();
  // Unlocks the canvas on every way out, including the early returns below and an exception from a
  // drawing call.
  struct TUnlock {
    TCanvas* C;
    ~TUnlock() { C->Unlock(); }
  } Unlock{C};
  const TRect Client = GetClientRect();
  TRect R = Client;
  if (FHeaderVisible) R.Top += FHeaderHeight;
  ToolGradient(C, R, FColors->GetToolPanelColorFrom(), FColors->GetToolPanelColorTo());
  FBackground->DrawImage(C, R);
  if (!FHeaderVisible) return;
  R = TRect(Client.Left, Client.Top, Client.Right, Client.Top + FHeaderHeight);
  ToolGradient(C, R, FColors->GetToolPanelHeaderColorFrom(), FColors->GetToolPanelHeaderColorTo());
  // The same centring as in AlignButtons, so the grip lines up with the header buttons.
  const Integer T = (FHeaderHeight - 18) / 2 + R.Top;
  if (FShowGrabber) {
    TRect G(R.Left + 6, T + 2, R.Left + 8, T + 4);
    C->Brush()->SetStyle(bsSolid);
    // Four dots of 2 by 2 pixels, 4 apart. The white square is painted first, one pixel down and
    // right, and the frame coloured one over it, which leaves a light edge. In a header of 29 the
    // dots start at rows 7, 11, 15 and 19.
    for (Integer I = 0; I < 4; ++I) {
      OffsetRect(G, 1, 1);
      C->Brush()->SetColor(clWhite);
      C->FillRect(G);
      OffsetRect(G, -1, -1);
      C->Brush()->SetColor(FColors->GetFrameColor());
      C->FillRect(G);
      OffsetRect(G, 0, 4);
    }
    R.Left += 16;
  } else {
    R.Left += 12;
  }
  C->SetFont(GetFont());
  if (!GetDropDownMenu() && !ComponentState().Contains(csDesigning)) {
    OffsetRect(R, 2, -1);
    C->Brush()->SetStyle(bsClear);
    // Ends the text at the close button, so that a long caption gets its ellipsis before it.
    if (FCloseButton->GetVisible()) R.Right = FCloseButton->Left();
    DrawText(C, GetText(), -1, R, DT_END_ELLIPSIS | DT_SINGLELINE | DT_VCENTER);
  }
  const Integer H = FHeaderHeight, W = ClientWidth();
  const TColor HC = FColors->GetToolPanelHeaderColorTo();
  // Paints a run of header coloured pixels down from the first body row. Shrinking runs from both
  // sides towards the middle make the body look as if it had rounded top corners.
  auto Column = [&](Integer X, Integer Rows) {
    for (Integer Y = H; Y < H + Rows; ++Y) C->SetPixel(X, Y, HC);
  };
  Column(0, 4);
  Column(1, 3);
  Column(2, 2);
  Column(3, 1);
  Column(W - 1, 5);
  Column(W - 2, 3);
  Column(W - 3, 2);
  Column(W - 4, 1);
  C->SetPixel(W - 5, H, FColors->GetHeaderColorTo());
  if (!FButtons || FButtons->Count() == 0) return;
  R = Client;
  R.Top = FHeaderHeight;
  R.Right += 1;
  C->Brush()->SetStyle(bsSolid);
  C->Brush()->SetColor(FColors->GetFrameColor());
  C->Pen()->SetStyle(psClear);
  const Integer N = FButtons->Count();
  const TRect S(R.Left, R.Top, R.Left + N * FButtonWidth - 1, R.Top + FButtonHeight);
  // The round rectangle rounds all four corners, and the two fills after it square off the top
  // right and bottom left again. They stop one pixel short of S.Right and S.Bottom to match a
  // shape drawn without an outline.
  C->RoundRect(S.Left, S.Top, S.Right, S.Bottom, FEdgeRounding, FEdgeRounding);
  C->FillRect(TRect(S.Right - FEdgeRounding, S.Top, S.Right - 1, S.Top + FEdgeRounding));
  C->FillRect(TRect(S.Left, S.Bottom - FEdgeRounding, S.Left + FEdgeRounding, S.Bottom - 1));
  // The clear pen was for the strip's shape. The divider lines below would not show with it.
  C->Pen()->SetStyle(psSolid);
  for (Integer I = 0; I < N; ++I) {
    const Integer X = S.Left + I * FButtonWidth;
    TKxNavPanelToolButton* B = FButtons->GetItem(I)->Button();
    if (!B) continue;
    // Each button sits inside its cell: at a cell width of 25, button 1 starts at 28 and is 19
    // wide, which leaves 3 pixels on either side for the dividers.
    B->SetBounds(X + 3, S.Top + 2, FButtonWidth - 6, FButtonHeight - 4);
    B->SetVisible(true);
    // Neighbouring cells share a divider of two lines in different colours. At a width of 25, cell
    // 0 draws its right line at 24 and cell 1 its left line at 25. The outer ends of the strip get
    // none.
    if (I > 0) {
      C->Pen()->SetColor(TColor(0xE7EBEF));
      ToolLine(C, X, S.Top + 2, X, S.Bottom - 3);
    }
    if (I < N - 1) {
      C->Pen()->SetColor(TColor(0xCED3D6));
      ToolLine(C, X + FButtonWidth - 1, S.Top + 1, X + FButtonWidth - 1, S.Bottom - 4);
    }
  }
}

// Uses the setters rather than clearing the fields, so that links are undone, children hear of the
// lost style manager and the drop-down button is hidden along with its menu.
void TKxCustomNavPaneToolPanel::Notification(TComponent* AComponent, TOperation Operation) {
  TKxExCustomControl::Notification(AComponent, Operation);
  if (Operation != opRemove) return;
  if (AComponent == FImages) SetImages(nullptr);
  if (AComponent == FStyle.Manager) SetStyleManager(nullptr);
  if (FDropDownButton && AComponent == FDropDownButton->GetDropDownMenu()) SetDropDownMenu(nullptr);
}

void TKxCustomNavPaneToolPanel::WndProc(TMessage& M) {
  auto Broadcast = [this] {
    for (Integer I = 0; I < ControlCount(); ++I)
      Controls(I)->Perform(CM_PARENTSTYLEMANAGERCHANGED, WPARAM(static_cast<TControl*>(this)),
                           LPARAM(FStyle.Manager));
  };
  switch (M.Msg) {
    case CM_PARENTSTYLEMANAGERCHANGED:
      // The sender travels in WParam as a TControl pointer, and the panel skips messages it sent
      // itself. Senders must cast to TControl first, or the comparison may fail.
      if (reinterpret_cast<TControl*>(M.WParam) != this && FStyle.ParentStyleManager) {
        SetStyleManager(reinterpret_cast<TKxNavPaneStyleManager*>(M.LParam));
        // SetStyleManager has cleared the flag if the manager changed, so it is set again. That
        // asks the parent to announce once more, but then the manager is the same, the flag stays
        // on and the exchange ends.
        SetParentStyleManager(true);
      }
      return;
    case CM_PARENTSTYLEMANAGERCHANGE: Broadcast(); return;
    case CM_CONTROLCHANGE:
      // The base class handles the change first, and the broadcast then reaches the children as
      // they are now, so a newly added control picks up the manager.
      TKxExCustomControl::WndProc(M);
      Broadcast();
      return;
    default: TKxExCustomControl::WndProc(M);
  }
}

}  // namespace kx
