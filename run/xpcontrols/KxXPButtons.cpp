/*
 * Turns mouse, keyboard and dialog-key input into clicks and into the hot, pressed and focused
 * pictures of a push button and a small tool button. The base control keeps the shared state
 * (DrawState, LeftButtonDown, SiblingActive), which Paint and the key handlers read. Setters and
 * change callbacks store a value and invalidate, so the picture, its place and the caption's place
 * are worked out anew in Paint. Image lists and menus are plain pointers that are not owned here;
 * Notification drops them when their target is freed.
 */
#include "KxXPButtons.h"

#include <algorithm>

#include "KxXPCoreUtils.h"
#include "KxXPResources.h"
#include "vcl/ActnList.h"
#include "vcl/ComponentWatch.h"
#include "vcl/Forms.h"
#include "vcl/Menus.h"

namespace kx {

VCL_ENUM(TKxXPLayout, blGlyphLeft, blGlyphRight, blGlyphTop, blGlyphBottom)
VCL_ENUM(TKxXPToolType, ttArrowLeft, ttArrowRight, ttClose, ttMaximize, ttMinimize, ttPopup, ttRestore, ttImage)

// ---------------------------------------------------------------------------
// TKxXPCustomButtonActionLink
// ---------------------------------------------------------------------------
VCL_CLASS_EX(TKxXPCustomButtonActionLink, TControlActionLink, nullptr, {})

TKxXPCustomButtonActionLink::TKxXPCustomButtonActionLink(TObject* AClient)
    : TControlActionLink(AClient), FButton(dynamic_cast<TKxXPCustomButton*>(AClient)) {}

// An action link that goes away while the button lives leaves the button to repaint without it.
// The button's destructor clears FButton first, so the link then touches nothing.
TKxXPCustomButtonActionLink::~TKxXPCustomButtonActionLink() {
  if (FButton) FButton->LockedInvalidate();
}

// The button has no ImageIndex property of its own: the value is kept as
// its action image index.
void TKxXPCustomButtonActionLink::SetImageIndex(Integer Value) {
  // FButton is null when the client is not a TKxXPCustomButton or when the button is already being
  // destroyed. The index is stored unchecked; Paint tests it against the image list before
  // drawing.
  if (!FButton) return;
  FButton->FActionImageIndex = Value;
  FButton->LockedInvalidate();
}

// ---------------------------------------------------------------------------
// TKxXPCustomButton
// ---------------------------------------------------------------------------
VCL_CLASS_EX(TKxXPCustomButton, TKxXPCustomStyleControl, nullptr, {})
VCL_CLASS_EX(TKxXPButton, TKxXPCustomButton, &DefaultFactory<TKxXPButton>, {
  using B = TKxXPButton;
  Published<B>(Rec)
      .Hide("OnDblClick")  // no double clicks: they come as clicks
      .Prop("Action", &B::GetAction, &B::SetAction)
      .Redeclare("TabStop").Default(true)
      .Redeclare("Width").Default(73)
      .Redeclare("Height").Default(21)
      .Prop("AutoGray", &B::GetAutoGray, &B::SetAutoGray).Default(true)
      .Prop("Cancel", &B::GetCancel, &B::SetCancel).Default(false)
      .Prop("Default", &B::GetDefault, &B::SetDefault).Default(false)
      .Prop("Glyph", &B::GetGlyph, &B::SetGlyph)
      .Prop("Layout", &B::GetLayout, &B::SetLayout).Default(blGlyphLeft)
      .Prop("ModalResult", &B::GetModalResult, &B::SetModalResult).Default(0)
      .Prop("ShowAccelChar", &B::GetShowAccelChar, &B::SetShowAccelChar).Default(true)
      .Prop("ShowFocusRect", &B::GetShowFocusRect, &B::SetShowFocusRect).Default(false)
      .Prop("SmoothEdges", &B::GetSmoothEdges, &B::SetSmoothEdges).Default(true)
      .Prop("Spacing", &B::GetSpacing, &B::SetSpacing).Default(3)
      .Prop("WordWrap", &B::GetWordWrap, &B::SetWordWrap).Default(true)
      .Prop("Style", &B::GetStyle, &B::SetStyle)
      .Prop("StyleManager", &B::GetStyleManager, &B::SetStyleManager);
})

TKxXPCustomButton::TKxXPCustomButton(TComponent* AOwner)
    : TKxXPCustomStyleControl(AOwner),
      FGlyph(std::make_unique<TPicture>()),
      FImageChangeLink(std::make_unique<TChangeLink>()),
      FBgGradient(std::make_unique<TBitmap>()),
      FCkGradient(std::make_unique<TBitmap>()),
      FFcGradient(std::make_unique<TBitmap>()),
      FHlGradient(std::make_unique<TBitmap>()) {
  // Without csDoubleClicks the second press of a quick pair arrives as an ordinary press, so fast
  // clicking gives one click per press.
  ControlStyle = ControlStyle - TControlStyle{csDoubleClicks};
  SetTabStop(true);
  FGlyph->OnChange = TNotifyEvent::Bind<&TKxXPCustomButton::GlyphChanged>(this);
  FImageChangeLink->OnChange = TNotifyEvent::Bind<&TKxXPCustomButton::ImageListChange>(this);
  SetBounds(Left(), Top(), 73, 21);
}

TKxXPCustomButton::~TKxXPCustomButton() {
  // The link outlives this part of the button: it must not repaint it.
  if (auto* L = dynamic_cast<TKxXPCustomButtonActionLink*>(ActionLink())) L->FButton = nullptr;
  // The list keeps a pointer to the change link, which dies with this button, so the link has to
  // be taken out first. The glyph's handler is cleared for the same reason: the picture must not
  // call back into a button that is being torn down.
  if (FLinkedImages) FLinkedImages->UnRegisterChanges(FImageChangeLink.get());
  FGlyph->OnChange = nullptr;
}

void TKxXPCustomButton::GlyphChanged(TObject*) { LockedInvalidate(); }

TControlActionLink* TKxXPCustomButton::CreateActionLink() { return new TKxXPCustomButtonActionLink(this); }

// While the button is held, only having left it counts: held and hot gives false, held and not hot
// gives true. The default-button test comes last and can turn false into true, but only if the
// button can take the focus and no XP control is the form's active control.
bool TKxXPCustomButton::IsSpecialDrawState(bool IgnoreDefault) const {
  bool Special = DrawState.Contains(dsClicked) ? !DrawState.Contains(dsHighlight)
                                              : DrawState.Contains(dsHighlight) || DrawState.Contains(dsFocused);
  if (!IgnoreDefault && FDefault && const_cast<TKxXPCustomButton*>(this)->CanFocus() && !SiblingActive)
    Special = true;
  return Special;
}

// The pressed, focus and hot gradients are built only here, so they always follow the last resize.
// The face gradient may also be rebuilt by Paint, because its size depends on the draw state as
// well. Colours are in TColor order, blue-green-red: 0x0096E7 is red E7, green 96, blue 00, the
// orange end of the hot ring.
void TKxXPCustomButton::HookResized() {
  TKxXPCustomStyleControl::HookResized();
  const Integer W = Width(), H = Height();
  // At 73 x 21 the face is 71 x 19 in the plain state and 67 x 15 inside the ring. The default
  // button is ignored here, so Paint corrects the size for it.
  const Integer A = IsSpecialDrawState(true) ? 6 : 2;
  KxXPCreateGradientRect(W - A, H - A, clWhite, TColor(0xE7EBEF), 64, gsTop, true, FBgGradient.get());
  KxXPCreateGradientRect(W - 2, H - 2, TColor(0xC6CFD6), TColor(0xEBF3F7), 64, gsTop, true, FCkGradient.get());
  KxXPCreateGradientRect(W - 2, H - 2, TColor(0xFFE7CE), TColor(0xEF846D), 64, gsTop, true, FFcGradient.get());
  KxXPCreateGradientRect(W - 2, H - 2, TColor(0xCEF3FF), TColor(0x0096E7), 64, gsTop, true, FHlGradient.get());
  LockedInvalidate();
}

// Null when there is no action, when the action is not a TCustomAction, or when it belongs to no
// action list; callers test for null instead of checking each step.
TCustomImageList* TKxXPCustomButton::ActionImages() const {
  auto* A = dynamic_cast<TCustomAction*>(GetAction());
  return A && A->GetActionList() ? A->GetActionList()->GetImages() : nullptr;
}

void TKxXPCustomButton::ActionChange(TObject* Sender, bool CheckDefaults) {
  TKxXPCustomStyleControl::ActionChange(Sender, CheckDefaults);
  auto* A = dynamic_cast<TCustomAction*>(Sender);
  TCustomImageList* Images = ActionImages();
  if (A && Images) {
    // The change link follows the list of the current action: it leaves the old list before it
    // joins the new one, so a change in the old list no longer reaches this button.
    // FreeNotification lets Notification clear the pointer if the list is freed first.
    if (FLinkedImages != Images) {
      if (FLinkedImages) FLinkedImages->UnRegisterChanges(FImageChangeLink.get());
      Images->RegisterChanges(FImageChangeLink.get());
      Images->FreeNotification(this);
      FLinkedImages = Images;
    }
    const Integer I = A->GetImageIndex();
    // An index outside the list leaves the earlier value in place; ImageListChange is the one that
    // resets it to -1.
    if (I >= 0 && I < Images->Count()) FActionImageIndex = I;
  }
  LockedInvalidate();
}

// The list may have grown or shrunk, so the index is taken from the action again. With 5 images an
// action index of 4 is kept; after one image is removed the same 4 is out of range and becomes -1,
// and Paint falls back to the glyph.
void TKxXPCustomButton::ImageListChange(TObject*) {
  auto* A = dynamic_cast<TCustomAction*>(GetAction());
  TCustomImageList* Images = ActionImages();
  FActionImageIndex = A && Images && A->GetImageIndex() >= 0 && A->GetImageIndex() < Images->Count()
                          ? A->GetImageIndex()
                          : -1;
  LockedInvalidate();
}

void TKxXPCustomButton::Notification(TComponent* AComponent, TOperation Operation) {
  TKxXPCustomStyleControl::Notification(AComponent, Operation);
  // The list is compared with FLinkedImages, not with ActionImages, since the action may already
  // refer to another list when this notice comes.
  if (Operation == opRemove && AComponent == FLinkedImages) {
    FLinkedImages = nullptr;
    FActionImageIndex = -1;
  }
}

void TKxXPCustomButton::WndProc(TMessage& Message) {
  if (Message.Msg != CM_DIALOGKEY || Designing()) {
    TKxXPCustomStyleControl::WndProc(Message);
    return;
  }
  // The base handles the key first and may free the control, hence the watch. A nonzero Result
  // means somebody has already taken the key, and the button must not click as well.
  TComponentWatch Watch(this);
  TKxXPCustomStyleControl::WndProc(Message);
  if (Watch.Gone() || Message.Result != 0) return;
  const Word Key = Word(Message.WParam);
  const bool Shifted = GetKeyState(VK_SHIFT) < 0 || GetKeyState(VK_CONTROL) < 0 || GetKeyState(VK_MENU) < 0;
  // Enter works for the focused button, or for the default one while no XP control is active. Esc
  // needs Cancel and no Shift, Ctrl or Alt held; the modifiers are not looked at for Enter.
  const bool Wanted = (Key == VK_RETURN && (Focused() || (FDefault && !SiblingActive))) ||
                      (Key == VK_ESCAPE && FCancel && !Shifted);
  if (Wanted && CanFocus()) {
    // The result is set before Click, because the click handler may close the form or free the
    // button.
    Message.Result = 1;
    Click();
  }
}

void TKxXPCustomButton::KeyDown(Word& Key, TShiftState Shift) {
  TComponentWatch Watch(this);
  TKxXPCustomStyleControl::KeyDown(Key, Shift);
  if (Watch.Gone()) return;
  // Space imitates a mouse press: dsHighlight makes Paint show the pressed face even when the
  // cursor is elsewhere, and HookMouseDown sets dsClicked. LeftButtonDown stays false, which is
  // how KeyUp recognises a press made by the keyboard.
  if (Key == VK_SPACE && Shift.Empty()) {
    DrawState.Include(dsHighlight);
    HookMouseDown();
  }
}

void TKxXPCustomButton::KeyUp(Word& Key, TShiftState Shift) {
  TComponentWatch Watch(this);
  TKxXPCustomStyleControl::KeyUp(Key, Shift);
  // Only a press made by the keyboard ends here; one held by the mouse
  // ends (and clicks) when the button comes up.
  if (Watch.Gone() || !DrawState.Contains(dsClicked) || LeftButtonDown) return;
  TPoint P;
  // KeyDown turned the highlight on without the mouse, so it is kept only if the cursor really is
  // over the button; otherwise the button would stay hot until the mouse had entered and left it.
  if (!GetCursorPos(P) || !ClientRect().Contains(ScreenToClient(P))) DrawState.Exclude(dsHighlight);
  DrawState.Exclude(dsClicked);
  LockedInvalidate();
  // Click is the last step, after the state is settled, since its handler may free the button.
  Click();
}

// Works from back to front: background, state ring, face, border, then picture, focus rectangle
// and caption. The caption is measured before the picture is placed, because the two are centred
// as one group.
void TKxXPCustomButton::Paint() {
  TCanvas* C = Canvas();
  const Integer W = Width(), H = Height();
  C->Brush()->SetStyle(bsSolid);
  C->Brush()->SetColor(GetColor());
  C->FillRect(ClientRect());
  const bool Special = IsSpecialDrawState();
  const bool Pressed = DrawState.Contains(dsHighlight) && DrawState.Contains(dsClicked);
  // The ring gradient covers everything inside the border, and the smaller face drawn over it
  // leaves only two pixels of it visible. Hot wins over focused or default. When pressed, the
  // full-size pressed gradient covers the ring again.
  if (Special) C->Draw(1, 1, DrawState.Contains(dsHighlight) ? FHlGradient.get() : FFcGradient.get());
  if (Pressed) {
    C->Draw(1, 1, FCkGradient.get());
  } else {
    // The face leaves the two-pixel ring free in the special state, the
    // default button's included.
    const Integer S = Special ? 1 : 0;
    // The state may have changed since the gradient was made, so its size is checked here. A 73 x
    // 21 default button that is neither hot nor focused gets 71 x 19 from HookResized and needs 67
    // x 15 at (3, 3).
    if (FBgGradient->GetWidth() != W - 2 - 4 * S || FBgGradient->GetHeight() != H - 2 - 4 * S)
      KxXPCreateGradientRect(W - 2 - 4 * S, H - 2 - 4 * S, clWhite, TColor(0xE7EBEF), 64, gsTop, true,
                             FBgGradient.get());
    C->Draw(1 + 2 * S, 1 + 2 * S, FBgGradient.get());
  }
  C->Brush()->SetStyle(bsClear);
  C->Pen()->SetColor(Enabled() ? TColor(0x733800) : TColor(0xBDC7CE));
  C->RoundRect(0, 0, W, H, 5, 5);
  // Short lines in a lighter pen are drawn across the four corners to soften the steps of the
  // rounded border; a disabled button uses its border colour for both.
  if (FSmoothEdges) {
    C->Pen()->SetColor(Enabled() ? TColor(0xAD9E7B) : TColor(0xBDC7CE));
    KxXPDrawLine(C, 0, 1, 2, 0);
    KxXPDrawLine(C, W - 2, 0, W, 2);
    KxXPDrawLine(C, 0, H - 2, 2, H);
    KxXPDrawLine(C, W - 3, H, W, H - 3);
  }
  Integer Flags = DT_END_ELLIPSIS;
  if (FWordWrap) Flags |= DT_WORDBREAK;

  TBitmap Picture;
  TCustomImageList* Images = ActionImages();
  // The action's image goes before the button's own glyph. An index outside the list, or no list
  // at all, falls through to the glyph, and an empty glyph leaves Picture empty.
  if (Images && FActionImageIndex >= 0 && FActionImageIndex < Images->Count())
    Images->GetBitmap(FActionImageIndex, &Picture);
  else if (FGlyph->GetGraphic() && !FGlyph->GetGraphic()->GetEmpty())
    Picture.Assign(FGlyph->GetGraphic());
  const bool HasPicture = !Picture.GetEmpty();
  if (HasPicture && FAutoGray && !Enabled()) KxXPConvertToGray2(&Picture);
  C->SetFont(GetFont());
  const String Caption = GetText();
  const Integer PW = Picture.GetWidth(), PH = Picture.GetHeight();
  TRect R = ClientRect();
  // Shifts the rectangle by the room the picture needs, so that centring the measured text later
  // centres picture and text together. It matters only when both are present; a lone picture or
  // caption is centred by itself.
  if (HasPicture && !Caption.empty()) switch (FLayout) {
      case blGlyphLeft: R.Left += PW + FSpacing; break;
      case blGlyphRight:
        R.Left -= PW + FSpacing;
        R.Right -= 2 * (PW + FSpacing);
        Flags |= DT_RIGHT;
        break;
      case blGlyphTop: R.Top += PH + FSpacing; break;
      case blGlyphBottom: R.Top -= PH + FSpacing; break;
    }
  if (!Caption.empty()) {
    KxXPRenderText(this, C, Caption, GetFont(), Enabled(), FShowAccelChar, R, Flags | DT_CALCRECT);
    // With W = 73, a 16-pixel picture on the left and spacing 3, the text starts at 19. If it
    // measures 30 it ends at 49, moves by (73 - 49) / 2 = 12 to 31..61, and the picture lands at
    // 31 - 16 - 3 = 12, leaving 12 pixels free on both sides.
    OffsetRect(R, (W - R.Right) / 2, (H - R.Bottom) / 2);
  }
  const Integer P = Pressed ? 1 : 0;
  // The caption moves one pixel right and down while pressed. A picture beside it takes that shift
  // from R on the layout axis and from P on the other, so the two move as one.
  if (Pressed) OffsetRect(R, 1, 1);
  if (HasPicture) {
    Picture.SetTransparent(true);
    Integer X = (W - PW) / 2 + P, Y = (H - PH) / 2 + P;
    if (!Caption.empty()) switch (FLayout) {
        case blGlyphLeft: X = R.Left - PW - FSpacing; break;
        case blGlyphRight: X = R.Right + FSpacing; break;
        case blGlyphTop: Y = R.Top - PH - FSpacing; break;
        case blGlyphBottom: Y = R.Bottom + FSpacing; break;
      }
    C->Draw(X, Y, &Picture);
  }
  // The rectangle starts at (3, 3) and is W - 6 by H - 6, exactly the face inside the ring.
  if (DrawState.Contains(dsFocused) && FShowFocusRect) C->DrawFocusRect(Bounds(3, 3, W - 6, H - 6));
  if (!Caption.empty()) {
    C->Brush()->SetStyle(bsClear);
    KxXPRenderText(this, C, Caption, GetFont(), Enabled(), FShowAccelChar, R, Flags);
  }
}

// An equal value returns early and saves a repaint; the setters below follow the same pattern, and
// those that do more say so.
void TKxXPCustomButton::SetAutoGray(bool V) {
  if (V == FAutoGray) return;
  FAutoGray = V;
  LockedInvalidate();
}

void TKxXPCustomButton::SetDefault(bool V) {
  if (V == FDefault) return;
  FDefault = V;
  if (TCustomForm* F = GetParentForm(this)) {
    // The form and its XP controls are told as if the focus had moved, so each control refreshes
    // SiblingActive and its look. FDefault has to be stored before this, since the handlers may
    // read it.
    F->Perform(CM_FOCUSCHANGED, 0, LPARAM(F->GetActiveControl()));
    NotifyFocusChanged(F);
  }
  LockedInvalidate();
}

// No repaint is asked for here: the picture reports its change through OnChange, which the
// constructor bound to GlyphChanged.
void TKxXPCustomButton::SetGlyph(TPicture* V) { FGlyph->Assign(V); }

void TKxXPCustomButton::SetLayout(TKxXPLayout V) {
  if (V == FLayout) return;
  FLayout = V;
  LockedInvalidate();
}

void TKxXPCustomButton::SetShowAccelChar(bool V) {
  if (V == FShowAccelChar) return;
  FShowAccelChar = V;
  LockedInvalidate();
}

void TKxXPCustomButton::SetShowFocusRect(bool V) {
  if (V == FShowFocusRect) return;
  FShowFocusRect = V;
  LockedInvalidate();
}

void TKxXPCustomButton::SetSmoothEdges(bool V) {
  if (V == FSmoothEdges) return;
  FSmoothEdges = V;
  LockedInvalidate();
}

void TKxXPCustomButton::SetSpacing(Byte V) {
  if (V == FSpacing) return;
  FSpacing = V;
  LockedInvalidate();
}

void TKxXPCustomButton::SetWordWrap(bool V) {
  if (V == FWordWrap) return;
  FWordWrap = V;
  LockedInvalidate();
}

// ---------------------------------------------------------------------------
// TKxXPCustomToolButton
// ---------------------------------------------------------------------------
VCL_CLASS_EX(TKxXPCustomToolButton, TKxXPCustomStyleControl, nullptr, {})
VCL_CLASS_EX(TKxXPToolButton, TKxXPCustomToolButton, &DefaultFactory<TKxXPToolButton>, {
  using B = TKxXPToolButton;
  Published<B>(Rec)
      .Hide("OnDblClick")  // no double clicks: they come as clicks
      .Redeclare("ParentColor").Default(false)
      .Redeclare("Color").Default(Int64(clBlack))
      .Redeclare("Width").Default(15)
      .Redeclare("Height").Default(15)
      .Prop("ToolType", &B::GetToolType, &B::SetToolType).Default(ttClose)
      .Prop("DropDownMenu", &B::GetDropDownMenu, &B::SetDropDownMenu)
      .Prop("Images", &B::GetImages, &B::SetImages)
      .Prop("ImageIndex", &B::GetImageIndex, &B::SetImageIndex).NoDefault()
      .Prop("Style", &B::GetStyle, &B::SetStyle)
      .Prop("StyleManager", &B::GetStyleManager, &B::SetStyleManager);
})

TKxXPCustomToolButton::TKxXPCustomToolButton(TComponent* AOwner)
    : TKxXPCustomStyleControl(AOwner), FChangeLink(std::make_unique<TChangeLink>()) {
  ControlStyle = ControlStyle - TControlStyle{csDoubleClicks};
  SetColor(clBlack);
  // Any change in the image list repaints the button; the index is left alone because Paint checks
  // its range.
  FChangeLink->OnChange = [this](TObject*) { LockedInvalidate(); };
  SetBounds(Left(), Top(), 15, 15);
}

TKxXPCustomToolButton::~TKxXPCustomToolButton() {
  if (FImages) FImages->UnRegisterChanges(FChangeLink.get());
}

void TKxXPCustomToolButton::HookResized() {
  // Built-in glyph types are held at 15 x 15; only ttImage may have another size. SetBounds can
  // bring control back here through WM_SIZE, but then the size already fits and the recursion
  // ends.
  if (FToolType != ttImage && (Width() != 15 || Height() != 15)) SetBounds(Left(), Top(), 15, 15);
}

void TKxXPCustomToolButton::Paint() {
  TCanvas* C = Canvas();
  const TRect R = ClientRect();
  C->Brush()->SetStyle(bsSolid);
  // The background takes the parent's colour, because the button's own Color is used to tint the
  // glyph.
  C->Brush()->SetColor(ParentColorValue());
  C->FillRect(R);
  if (Designing()) C->DrawFocusRect(R);
  C->Brush()->SetStyle(bsClear);
  const TKxXPTheme T = Theme();
  const bool Hot = DrawState.Contains(dsHighlight), Down = DrawState.Contains(dsClicked);
  // WindowsXP draws a frame whether the button is hot or held and left. The other theme draws only
  // when hot: a border, then a fill one pixel inside it that is darker while pressed.
  if (T == WindowsXP) {
    if (Down && !Hot) KxXPFrame3D(C, R, clWhite, clBlack, false);
    if (Hot) KxXPFrame3D(C, R, clWhite, clBlack, Down);
  } else if (Hot) {
    C->Pen()->SetColor(TColor(0x663300));
    C->Rectangle(R);
    C->Brush()->SetStyle(bsSolid);
    C->Brush()->SetColor(Down ? TColor(0xCC9999) : TColor(0xD6BEB5));
    C->FillRect(TRect(R.Left + 1, R.Top + 1, R.Right - 1, R.Bottom - 1));
  }
  // Only WindowsXP moves the image by one pixel when pressed; the other theme shows the press by
  // its fill.
  const Integer P = T == WindowsXP && Down ? 1 : 0;
  if (FToolType == ttImage) {
    if (FImages && FImageIndex >= 0 && FImageIndex < FImages->Count())
      FImages->Draw(C, (Width() - FImages->GetWidth()) / 2 + P, (Height() - FImages->GetHeight()) / 2 + P,
                    FImageIndex, dsTransparent, itImage, Enabled());
    return;
  }
  TBitmap B;
  // The resource name comes from the enumerator's name without its first two letters: ttClose
  // gives KxXPCustomToolButtonClose. Renaming an enumerator therefore needs a resource of the
  // matching name.
  LoadXPGlyph(&B, "KxXPCustomToolButton" + GetEnumName(TypeInfo<TKxXPToolType>(), FToolType).substr(2));
  // The order sets the priority: pressed and hot is white, then disabled is gray, then Color
  // applies. With clBlack, the default, the bitmap keeps the colours it was loaded with.
  if (Down && Hot)
    KxXPColorizeBitmap(&B, clWhite);
  else if (!Enabled())
    KxXPColorizeBitmap(&B, clGray);
  else if (GetColor() != clBlack)
    KxXPColorizeBitmap(&B, GetColor());
  B.SetTransparentColor(TColor(0xC0C0C0));
  B.SetTransparent(true);
  C->Draw((Width() - B.GetWidth()) / 2 + P, (Height() - B.GetHeight()) / 2 + P, &B);
}

void TKxXPCustomToolButton::MouseDown(TMouseButton Button, TShiftState Shift, Integer X, Integer Y) {
  TComponentWatch Watch(this);
  TKxXPCustomStyleControl::MouseDown(Button, Shift, X, Y);
  if (Watch.Gone() || !FDropDownMenu) return;
  // The menu opens at the button's lower left corner. The base has run first, so the button is
  // already in its pressed state while the menu is up.
  const TPoint P = ClientToScreen(TPoint(0, Height()));
  FDropDownMenu->Popup(P.X, P.Y);
  if (Watch.Gone()) return;
  TMsg M;
  // Popup returns when the menu has closed. Mouse messages still queued are thrown away, so the
  // click that dismissed the menu does not press this button and open the menu again.
  while (PeekMessage(M, 0, WM_MOUSEFIRST, WM_MOUSELAST, PM_REMOVE)) {
  }
  // The menu may have swallowed the button-up, so the window that holds the mouse is told to
  // cancel. If that is this control, the base WndProc ends the press through CancelPress, without
  // a click.
  if (HWND Cap = GetCapture()) SendMessage(Cap, WM_CANCELMODE, 0, 0);
}

void TKxXPCustomToolButton::Notification(TComponent* AComponent, TOperation Operation) {
  TKxXPCustomStyleControl::Notification(AComponent, Operation);
  if (Operation != opRemove) return;
  if (AComponent == FDropDownMenu) FDropDownMenu = nullptr;
  if (AComponent == FImages) {
    FImages = nullptr;
    LockedInvalidate();
  }
}

void TKxXPCustomToolButton::SetToolType(TKxXPToolType V) {
  if (V == FToolType) return;
  FToolType = V;
  // Has to follow the assignment, because HookResized looks at FToolType: going from ttImage at 32
  // x 32 to ttClose snaps the button back to 15 x 15.
  HookResized();
  LockedInvalidate();
}

void TKxXPCustomToolButton::SetDropDownMenu(TPopupMenu* V) {
  if (V == FDropDownMenu) return;
  FDropDownMenu = V;
  if (V) V->FreeNotification(this);
  LockedInvalidate();
}

void TKxXPCustomToolButton::SetImages(TCustomImageList* V) {
  if (V == FImages) return;
  // The link leaves the old list before FImages is replaced; otherwise the old list would go on
  // repainting this button and would keep a pointer to a link it outlives.
  if (FImages) FImages->UnRegisterChanges(FChangeLink.get());
  FImages = V;
  if (V) {
    V->RegisterChanges(FChangeLink.get());
    V->FreeNotification(this);
  }
  LockedInvalidate();
}

// Any value is accepted. Paint draws no image for one outside the list, so the index may be set
// before the list is assigned or filled.
void TKxXPCustomToolButton::SetImageIndex(Integer V) {
  if (V == FImageIndex) return;
  FImageIndex = V;
  LockedInvalidate();
}

}  // namespace kx
