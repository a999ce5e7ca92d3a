/*
 * Draws a button inside a masked edit that drops down a popup or runs an action, and builds a date
 * edit with a calendar on top of it. A click or the click key goes through DoClick to
 * PopupDropDown, which loads the popup from the edit and shows it. Closing meets in PopupCloseUp,
 * which reads the popup's value, hides it and hands an accepted value to AcceptPopup and
 * AcceptValue. The popup is made not to take the focus, so the edit passes keys on to it. The date
 * edit keeps its date only as masked text, which GetDate parses anew.
 */
#include "KxToolEdit.h"

#include <algorithm>

#include "DateUtils.h"
#include "KxEdit.h"
#include "KxStdCtrlsConst.h"
#include "KxSysUtils.h"
#include "TypInfo.h"
#include "vcl/ComponentWatch.h"
#include "vcl/Forms.h"
#include "vcl/StdCtrls.h"

namespace kx {

VCL_ENUM(TKxPopupAlign, epaRight, epaLeft)
VCL_ENUM(TKxImageKind, ikCustom, ikDefault, ikDropDown, ikEllipsis)
VCL_ENUM(TDayOfWeekName, Sun, Mon, Tue, Wed, Thu, Fri, Sat)


// ---------------------------------------------------------------------------
// TKxPopupWindow
// ---------------------------------------------------------------------------
VCL_CLASS_EX(TKxPopupWindow, TCustomControl, nullptr, (void)0)

TKxPopupWindow::TKxPopupWindow(TComponent* AOwner) : TCustomControl(AOwner) {
  // Stays null if the owner is not a windowed control.
  FEditControl = dynamic_cast<TWinControl*>(AOwner);
  ControlStyle = TControlStyle{csCaptureMouse, csClickEvents, csOpaque, csDoubleClicks, csAcceptsControls};
  FVisible = false;
  FTabStop = false;
  FColor = clWindow;
  FParentColor = false;
  SetBounds(0, 0, 150, 150);
}

void TKxPopupWindow::CreateParams(TCreateParams& P) {
  TCustomControl::CreateParams(P);
  // A top-level window without a parent, so the popup can reach beyond the edges of the edit's
  // form. The extended styles keep it on top, off the taskbar and from being activated.
  P.Style = WS_POPUP | WS_BORDER;
  P.ExStyle = WS_EX_TOOLWINDOW | WS_EX_TOPMOST | WS_EX_NOACTIVATE;
  P.WndParent = 0;
}

void TKxPopupWindow::WndProc(TMessage& M) {
  // A click on the popup leaves the activation and the focus with the editor.
  if (M.Msg == WM_MOUSEACTIVATE) {
    M.Result = MA_NOACTIVATE;
    return;
  }
  TCustomControl::WndProc(M);
}

void TKxPopupWindow::Show(const TPoint& Origin) {
  SetBounds(Origin.X, Origin.Y, Width(), Height());
  FVisible = true;
  // Showing through the framework makes the windows of the controls inside.
  UpdateShowing();
  // Raises the window without activating it, so the focus stays in the edit.
  SetWindowPos(Handle(), HWND_TOPMOST, Origin.X, Origin.Y, Width(), Height(), SWP_SHOWWINDOW | SWP_NOACTIVATE);
  FShown = true;
  Invalidate();
}

// Only hides: the window object and the controls in it stay for the next drop-down.
void TKxPopupWindow::Hide() {
  FShown = false;
  FVisible = false;
  UpdateShowing();
}

// Does not hide the popup itself. It reports the wish to close, and the edit's PopupCloseUp,
// hooked up in SetPopup, does the rest.
void TKxPopupWindow::CloseUp(bool Accept) {
  if (OnCloseUp) OnCloseUp(this, Accept);
}

// Climbs the chain of parents, so a control inside the popup counts as well; null gives false.
bool TKxPopupWindow::Contains(TControl* Control) const {
  for (TControl* C = Control; C; C = C->Parent())
    if (C == this) return true;
  return false;
}

void TKxPopupWindow::KeyPress(Char& Key) {
  TCustomControl::KeyPress(Key);
  // Enter accepts and Esc cancels. The answer is noted first because the key is cleared before
  // CloseUp runs its handler.
  if (Key == '\r' || Key == 27) {
    bool Accept = Key == '\r';
    Key = 0;
    CloseUp(Accept);
  }
}

void TKxPopupWindow::KeyDown(Word& Key, TShiftState Shift) { TCustomControl::KeyDown(Key, Shift); }

// ---------------------------------------------------------------------------
// Painting shared by the edits with a button
// ---------------------------------------------------------------------------
namespace {

// A small filled triangle pointing down, centred on (X, Y).
void DrawDownArrow(TCanvas* C, Integer X, Integer Y, TColor Color) {
  C->Pen()->SetColor(Color);
  for (Integer I = 0; I < 4; ++I) {
    // The end point is not drawn, so the four rows are 7, 5, 3 and 1 pixels wide.
    C->MoveTo(X - 3 + I, Y - 1 + I);
    C->LineTo(X + 4 - I, Y - 1 + I);
  }
}

void DrawEllipsis(TCanvas* C, Integer X, Integer Y, TColor Color) {
  C->Brush()->SetColor(Color);
  // Three dots of 2 by 2 pixels, 4 apart: for X = 10 they start at 5, 9 and 13.
  for (Integer I = -1; I <= 1; ++I) C->FillRect(TRect(X + I * 4 - 1, Y, X + I * 4 + 1, Y + 2));
}

}  // namespace

// Returns false when the caller has to paint by its own means: with the focus, where caret and
// selection are needed, or for left-aligned text under StandardPaint. True means the aligned text
// has been drawn here.
bool PaintComboEdit(TKxCustomComboEdit* Editor, const String& Text, TAlignment Alignment, bool StandardPaint,
                    TCanvas* ACanvas, TMessage& Message) {
  Message.Result = 0;
  if (!Editor || !ACanvas) return false;
  if (Editor->Focused() || (StandardPaint && Alignment == taLeftJustify)) return false;
  String Shown = Text;
  // UTF-8 continuation bytes have 10 as their top bits and are not counted, so a two-byte letter
  // shows one mask character.
  if (Char P = Editor->GetPasswordChar()) {
    // One mask character per character, not per byte.
    size_t N = size_t(std::count_if(Text.begin(), Text.end(), [](char C) { return (Byte(C) & 0xC0) != 0x80; }));
    Shown = String(N, P);
  }
  PaintAlignedEdit(Editor, ACanvas, Editor->EditTextArea(), Shown, Alignment);
  return true;
}

// ---------------------------------------------------------------------------
// TKxCustomComboEdit
// ---------------------------------------------------------------------------
VCL_CLASS_EX(TKxCustomComboEdit, TKxExCustomMaskEdit, nullptr,
             Published<TKxCustomComboEdit>(Rec).RedeclareDefaults({{"Cursor", crIBeam}, {"ParentColor", 0}, {"Color", clWindow}, {"TabStop", 1}}))

namespace {
template <class C>
void PublishComboEdit(TClassRec* Rec) {
  // ClickKey's default 32808 is Alt (32768) plus VK_DOWN (40), as set in the constructor of
  // TKxCustomComboEdit; change both together.
  Published<C>(Rec)
      .Prop("Alignment", &C::GetAlignment, &C::SetAlignment).Default(taLeftJustify)
      .Prop("AlwaysShowPopup", &C::GetAlwaysShowPopup, &C::SetAlwaysShowPopup).Default(false)
      .Prop("AutoSelect", &C::GetAutoSelect, &C::SetAutoSelect).Default(true)
      .Prop("BeepOnError", &C::GetBeepOnError, &C::SetBeepOnError).Default(true)
      .Prop("ButtonFlat", &C::GetButtonFlat, &C::SetButtonFlat).Default(false)
      .Prop("ButtonHint", &C::GetButtonHint, &C::SetButtonHint)
      .Prop("ButtonWidth", &C::GetButtonWidth, &C::SetButtonWidth).Default(21)
      .Prop("ClickKey", &C::GetClickKey, &C::SetClickKey).Default(32808)
      .Prop("DirectInput", &C::GetDirectInput, &C::SetDirectInput).Default(true)
      .Prop("ImageKind", &C::GetImageKind, &C::SetImageKind)
      .Prop("MaxLength", &C::GetMaxLength, &C::SetMaxLength).Default(0)
      .Prop("PopupAlign", &C::GetPopupAlign, &C::SetPopupAlign).Default(epaRight)
      .Prop("ReadOnly", &C::GetReadOnly, &C::SetReadOnly).Default(false)
      .Prop("TabStop", &C::GetTabStop, &C::SetTabStop).Default(true)
      .Prop("OnButtonClick", &C::OnButtonClick)
      .Prop("OnChange", &C::OnChange);
}
}  // namespace

VCL_CLASS_EX(TKxComboEdit, TKxCustomComboEdit, &DefaultFactory<TKxComboEdit>, {
  PublishComboEdit<TKxComboEdit>(Rec);
  Published<TKxComboEdit>(Rec)
      .Prop("EditMask", &TKxComboEdit::GetEditMask, &TKxComboEdit::SetEditMask)
      .Prop("ShowButton", &TKxComboEdit::GetShowButton, &TKxComboEdit::SetShowButton).Default(true)
      .Prop("Text", &TKxComboEdit::GetCaptionProp, &TKxComboEdit::SetCaption);
})

TKxCustomComboEdit::TKxCustomComboEdit(TComponent* AOwner) : TKxExCustomMaskEdit(AOwner) {
  FClickKey = ShortCut(VK_DOWN, TShiftState{ssAlt});
  // Mouse capture keeps move and release messages coming while the button is held and the pointer
  // leaves the edit.
  ControlStyle.Include(csCaptureMouse);
}

TKxCustomComboEdit::~TKxCustomComboEdit() {
  // The popup goes first: it calls back into the edit while it closes.
  if (FPopup) {
    // Unhooked first, so that closing during the delete cannot call PopupCloseUp on an edit being
    // destroyed.
    FPopup->OnCloseUp = nullptr;
    delete FPopup;
    // Cleared because methods such as GetPopupVisible test the pointer and may still be called
    // during the rest of the destruction.
    FPopup = nullptr;
  }
}

// The edit owns the popup from here on: its destructor deletes it. Closing requests from the popup
// are routed to PopupCloseUp.
void TKxCustomComboEdit::SetPopup(TKxPopupWindow* APopup) {
  FPopup = APopup;
  if (FPopup) FPopup->OnCloseUp = TKxPopupCloseUpEvent([this](TObject* S, bool A) { PopupCloseUp(S, A); });
}

bool TKxCustomComboEdit::GetPopupVisible() const { return FPopup && FPopup->IsShowing(); }

void TKxCustomComboEdit::SetButtonWidth(Integer V) {
  // Negative widths become 0, which ButtonRect treats as no button.
  V = std::max(0, V);
  if (FButtonWidth == V) return;
  FButtonWidth = V;
  Invalidate();
  TComponent* O = GetOwner();
  // A negative group index means no group. During loading nothing spreads, since each edit gets
  // its own width from the form file.
  if (FGroupIndex < 0 || !O || ComponentState().Contains(csLoading) || O->ComponentState().Contains(csLoading))
    return;
  for (Integer I = 0; I < O->ComponentCount(); ++I) {
    auto* E = dynamic_cast<TKxCustomComboEdit*>(O->Components(I));
    if (!E || E == this || E->FGroupIndex != FGroupIndex || E->FButtonWidth == V) continue;
    if (E->ComponentState().Contains(csLoading) || E->ComponentState().Contains(csDestroying)) continue;
    // Writes the field and not the property, as the setter would walk the whole group again from
    // each sibling.
    E->FButtonWidth = V;
    E->Invalidate();
  }
}

void TKxCustomComboEdit::SetShowButton(bool V) {
  if (FShowButton == V) return;
  FShowButton = V;
  Invalidate();
}

void TKxCustomComboEdit::SetAlignment(TAlignment V) {
  if (FAlignment == V) return;
  FAlignment = V;
  Invalidate();
}

void TKxCustomComboEdit::SetImageKind(TKxImageKind V) {
  if (FImageKind == V) return;
  FImageKind = V;
  Invalidate();
}

void TKxCustomComboEdit::SetButtonFlat(bool V) {
  if (FButtonFlat == V) return;
  FButtonFlat = V;
  Invalidate();
}

// Copies the picture, so the caller keeps its bitmap; null removes the one held.
void TKxCustomComboEdit::SetGlyph(TBitmap* V) {
  if (!V) {
    FGlyph.reset();
  } else {
    if (!FGlyph) FGlyph = std::make_unique<TBitmap>();
    FGlyph->Assign(V);
  }
  Invalidate();
}

bool TKxCustomComboEdit::HintShow(THintInfo& HintInfo) {
  bool R = TKxExCustomMaskEdit::HintShow(HintInfo);
  TRect B = ButtonRect();
  // Over the button its own hint replaces the edit's. Narrowing the cursor area to the button
  // makes the hint be asked for again once the pointer leaves it.
  if (!FButtonHint.empty() && PtInRect(B, HintInfo.CursorPos)) {
    HintInfo.HintStr = FButtonHint;
    HintInfo.CursorRect = B;
  }
  return R;
}

void TKxCustomComboEdit::DoBeepOnError() {
  if (FBeepOnError) MessageBeep(0);
}

// An empty rectangle stands for "no button", and TextArea and DrawButton test for it.
TRect TKxCustomComboEdit::ButtonRect() {
  if (!FShowButton || FButtonWidth == 0) return TRect();
  TRect R = GetClientRect();
  if (GetBorderStyle() != bsNone) InflateRect(R, -2, -2);
  // With a border, a client width of 100 and a button of 21, the button spans 77 to 98 and the
  // text area ends at 76.
  return TRect(std::max(R.Left, R.Right - FButtonWidth), R.Top, R.Right, R.Bottom);
}

TRect TKxCustomComboEdit::TextArea() {
  TRect R = TKxExCustomMaskEdit::TextArea();
  TRect B = ButtonRect();
  if (!B.IsEmpty()) R.Right = std::max(R.Left, B.Left - 1);
  return R;
}

void TKxCustomComboEdit::DrawButton(TCanvas* C) {
  TRect B = ButtonRect();
  if (B.IsEmpty()) return;
  C->Brush()->SetColor(clBtnFace);
  C->FillRect(B);
  TRect F = B;
  // The button also looks pressed for as long as the popup is open.
  bool Down = FButtonPressed || GetPopupVisible();
  if (FButtonFlat || IsFlat()) {
    if (Down) Frame3D(C, F, clBtnShadow, clBtnHighlight, 1);
  } else if (Down) {
    Frame3D(C, F, clBtnShadow, clBtnShadow, 1);
  } else {
    Frame3D(C, F, clBtnFace, cl3DDkShadow, 1);
    Frame3D(C, F, clBtnHighlight, clBtnShadow, 1);
  }
  // A pressed button moves its picture one pixel right and down.
  Integer X = (B.Left + B.Right) / 2 + (Down ? 1 : 0);
  Integer Y = (B.Top + B.Bottom) / 2 - 1 + (Down ? 1 : 0);
  TColor Ink = GetEnabled() ? clBtnText : clGrayText;
  bool Custom = FImageKind == ikCustom;
  // For the custom kind the image list comes first, then the glyph, then an ellipsis; an index
  // outside the list falls through to the next choice.
  if (Custom && FImages && FImageIndex >= 0 && FImageIndex < FImages->Count()) {
    FImages->Draw(C, X - FImages->GetWidth() / 2, Y + 1 - FImages->GetHeight() / 2, FImageIndex, GetEnabled());
  } else if (Custom && FGlyph && !FGlyph->Empty()) {
    // One picture of NumGlyphs: up, disabled, pressed.
    Integer N = std::clamp<Integer>(FNumGlyphs, 1, 4);
    // A picture 64 wide with 4 glyphs gives cells of 16; the lower bound keeps a cell at least one
    // pixel wide.
    Integer W = std::max(1, FGlyph->Width() / N);
    // Cell 1 is for disabled and cell 2 for pressed, each used only if the picture has that many;
    // otherwise cell 0 serves.
    Integer Pick = !GetEnabled() && N >= 2 ? 1 : Down && N >= 3 ? 2 : 0;
    TRect Dest(X - W / 2, Y + 1 - FGlyph->Height() / 2, 0, 0);
    Dest.Right = Dest.Left + W;
    Dest.Bottom = Dest.Top + FGlyph->Height();
    // Drawn as buttons draw glyphs: the glyph's transparent colour (its
    // bottom-left pixel unless set) lets the button show through.
    TBitmap Cell(W, FGlyph->Height());
    Cell.Canvas()->CopyRect(TRect(0, 0, W, FGlyph->Height()), FGlyph->Canvas(),
                            TRect(Pick * W, 0, Pick * W + W, FGlyph->Height()));
    Cell.SetTransparentColor(FGlyph->GetTransparentColor());
    Cell.SetTransparent(true);
    C->Draw(Dest.Left, Dest.Top, &Cell);
  } else if (FImageKind == ikEllipsis || Custom) {
    DrawEllipsis(C, X, Y + 1, Ink);
  } else {
    DrawDownArrow(C, X, Y, Ink);
  }
}

void TKxCustomComboEdit::Paint() {
  TMessage M{};
  if (!PaintComboEdit(this, GetText(), FAlignment, true, Canvas(), M)) {
    // The edit's own painting clips to its text; the button lies outside.
    Canvas()->DC()->Save();
    TKxExCustomMaskEdit::Paint();
    Canvas()->DC()->Restore(-1);
  }
  if (IsFlat() && GetBorderStyle() != bsNone) {
    // The sunken two-line border becomes one line in the shadow colour.
    TRect R = GetClientRect();
    // Frame3D shrinks the rectangle it is given, so the second call draws the line just inside the
    // first.
    Frame3D(Canvas(), R, clBtnShadow, clBtnShadow, 1);
    TColor Inner = GetEnabled() ? GetColor() : clBtnFace;
    Frame3D(Canvas(), R, Inner, Inner, 1);
  }
  // Drawn last, over whatever the text and border painting left in that area.
  DrawButton(Canvas());
}

void TKxCustomComboEdit::SetNumGlyphs(Integer V) {
  // Raises before anything is stored, so a bad count leaves the old one in force.
  if (V < 1 || V > 4) throw EInvalidOperation(Format("NumGlyphs %d is out of range (1 to 4)", {V}));
  if (V == FNumGlyphs) return;
  FNumGlyphs = V;
  Invalidate();
}

void TKxCustomComboEdit::SetImages(TCustomImageList* V) {
  if (V == FImages) return;
  // The free notification moves along with the pointer; it is what lets Notification clear FImages
  // when the list is destroyed first.
  if (FImages) FImages->RemoveFreeNotification(this);
  FImages = V;
  if (FImages) FImages->FreeNotification(this);
  Invalidate();
}

void TKxCustomComboEdit::SetImageIndex(Integer V) {
  if (V == FImageIndex) return;
  FImageIndex = V;
  Invalidate();
}

void TKxCustomComboEdit::SetFlat(bool V) {
  FParentFlat = false;
  if (V == FFlat) return;
  FFlat = V;
  Invalidate();
}

void TKxCustomComboEdit::SetParentFlat(bool V) {
  if (V == FParentFlat) return;
  FParentFlat = V;
  Invalidate();
}

// While the edit follows its parent, Flat is looked up by name among the parent's published
// properties, so the parent needs no common base class. No parent or no such property means not
// flat.
bool TKxCustomComboEdit::IsFlat() const {
  if (!FParentFlat) return FFlat;
  TWinControl* P = GetParent();
  return P && IsPublishedProp(P, "Flat") && GetOrdProp(P, "Flat") != 0;
}

void TKxCustomComboEdit::Notification(TComponent* AComponent, TOperation Operation) {
  TKxExCustomMaskEdit::Notification(AComponent, Operation);
  // The list is being destroyed; keeping the pointer would make the next DrawButton read freed
  // memory.
  if (Operation == opRemove && AComponent == FImages) {
    FImages = nullptr;
    Invalidate();
  }
}

// Needs a popup. It goes below the edit, or above if it would pass the bottom of the work area: an
// edit at 700, 21 high, with a popup of 160 and a work area ending at 740 gives 540.
TPoint TKxCustomComboEdit::PopupOrigin() {
  TRect Work = GetWorkArea();
  TPoint P = ClientToScreen(TPoint(0, 0));
  Integer W = FPopup->Width(), H = FPopup->Height();
  // Right alignment matches the right edges: an edit at 100, 120 wide, puts a popup of 150 at 70.
  Integer X = FPopupAlign == epaRight ? P.X + Width() - W : P.X;
  Integer Y = P.Y + Height();
  if (Y + H > Work.Bottom) Y = P.Y - H;
  // The left and top limits are applied last, so a popup larger than the work area keeps its upper
  // left corner on the screen.
  X = std::max(Work.Left, std::min(X, Work.Right - W));
  return TPoint(X, std::max(Work.Top, Y));
}

void TKxCustomComboEdit::ShowPopup(const TPoint& Origin) { FPopup->Show(Origin); }

void TKxCustomComboEdit::HidePopup() { FPopup->Hide(); }

Variant TKxCustomComboEdit::GetPopupValue() { return FPopup ? FPopup->GetValue() : Variant(GetText()); }

void TKxCustomComboEdit::SetPopupValue(const Variant& Value) {
  if (FPopup) FPopup->SetValue(Value);
}

// A hook for descendants, which may change the value or refuse it by returning false; here it is
// taken as it is.
bool TKxCustomComboEdit::AcceptPopup(Variant& Value) {
  (void)Value;
  return true;
}

void TKxCustomComboEdit::AcceptValue(const Variant& Value) {
  String S = VarToStr(Value);
  // An equal text is not written again, so accepting the same value does not mark the edit as
  // modified.
  if (S != GetText()) {
    SetText(S);
    SetModified(true);
  }
}

// A hook called by Change when the text changes while the popup is open.
void TKxCustomComboEdit::PopupChange() {}

void TKxCustomComboEdit::PopupDropDown(bool DisableEdit) {
  if (!FPopup || GetPopupVisible() || !GetEnabled()) return;
  // The edit needs the focus, because the popup gets its keys through the edit's KeyDown and
  // KeyPress.
  if (CanFocus() && !Focused()) SetFocus();
  // Loaded before showing, so the popup appears with the edit's current value.
  SetPopupValue(Variant(GetText()));
  FPopupEditDisabled = DisableEdit;
  ShowPopup(PopupOrigin());
  Invalidate();
  if (OnPopupShown) OnPopupShown(this);
}

void TKxCustomComboEdit::PopupCloseUp(TObject* Sender, bool Accept) {
  (void)Sender;
  // FClosing stops a second run, as hiding the popup or a handler below may lead back here.
  if (!GetPopupVisible() || FClosing) return;
  FClosing = true;
  // Handlers below (accepting, the change, the hidden popup) may free the
  // edit: nothing of it is touched once it is gone.
  TComponentWatch Watch(this);
  // Clears FClosing on each way out, exceptions included, unless the edit is gone and the
  // reference with it. Declared after Watch, it is destroyed before it and can still ask it.
  struct TDone {
    bool& F;
    const TComponentWatch& W;
    ~TDone() {
      if (!W.Gone()) F = false;
    }
  } Done{FClosing, Watch};
  Variant V = GetPopupValue();
  HidePopup();
  FPopupEditDisabled = false;
  // A press on the button may have left the mouse captured by the edit; that ends with the popup.
  if (GetCapture() && HandleAllocated() && GetCapture() == Handle()) ReleaseCapture();
  Invalidate();
  if (Accept && !GetReadOnly()) {
    const bool Take = AcceptPopup(V);
    if (Watch.Gone()) return;
    // AcceptPopup has its say first, so a refused value never gets as far as asking EditCanModify.
    if (Take && EditCanModify()) {
      AcceptValue(V);
      if (Watch.Gone()) return;
      if (GetAutoSelect() && Focused()) SelectAll();
    }
  }
  if (Watch.Gone()) return;
  // Fires after the new text is in place, and for a cancelled popup too.
  if (OnPopupHidden) OnPopupHidden(this);
}

void TKxCustomComboEdit::ButtonClick() {
  if (OnButtonClick) OnButtonClick(this);
}

// With a popup the button toggles it, and closing this way discards the choice. ButtonClick, and
// so OnButtonClick, is reached only without a popup.
void TKxCustomComboEdit::DoClick() {
  if (!GetEnabled()) return;
  if (FPopup) {
    if (GetPopupVisible()) PopupCloseUp(FPopup, false);
    else PopupDropDown(true);
    return;
  }
  ButtonClick();
}

void TKxCustomComboEdit::Change() {
  if (GetPopupVisible()) PopupChange();
  TKxExCustomMaskEdit::Change();
}

void TKxCustomComboEdit::KeyDown(Word& Key, TShiftState Shift) {
  // Tested before the popup's keys, so the same key opens the popup and closes it again. With
  // neither popup nor button the key stays an ordinary one.
  if (FClickKey != 0 && ShortCut(Key, Shift) == FClickKey && (FPopup || FShowButton)) {
    Key = 0;
    DoClick();
    return;
  }
  if (GetPopupVisible()) {
    if (Key == VK_RETURN || Key == VK_ESCAPE) {
      bool Accept = Key == VK_RETURN;
      Key = 0;
      PopupCloseUp(FPopup, Accept);
      return;
    }
    // If the drop-down took the keys from the edit, all go to the popup; otherwise only the
    // vertical moves do, and the rest still edit the text.
    if (FPopupEditDisabled || Key == VK_UP || Key == VK_DOWN || Key == VK_PRIOR || Key == VK_NEXT) {
      FPopup->KeyDown(Key, Shift);
      Key = 0;
      return;
    }
  }
  TKxExCustomMaskEdit::KeyDown(Key, Shift);
}

void TKxCustomComboEdit::KeyPress(Char& Key) {
  if (GetPopupVisible()) {
    if (Key == '\r' || Key == 27) {
      // The key-down already closed the popup; the character is the same key.
      Key = 0;
      return;
    }
    if (FPopupEditDisabled) {
      FPopup->KeyPress(Key);
      Key = 0;
      return;
    }
  }
  // Without direct input typing is refused with a beep; Enter and Esc are let by, as they do not
  // change the text.
  if (!FDirectInput && Key != '\r' && Key != 27) {
    Key = 0;
    DoBeepOnError();
    return;
  }
  if (Key == '\r' || Key == 27) return;
  TKxExCustomMaskEdit::KeyPress(Key);
}

void TKxCustomComboEdit::MouseDown(TMouseButton Button, TShiftState Shift, Integer X, Integer Y) {
  if (Button == mbLeft && PtInRect(ButtonRect(), TPoint(X, Y))) {
    if (CanFocus() && !Focused()) SetFocus();
    // The focus was refused, for instance by the exit check of another control, so the click does
    // nothing.
    if (!Focused() && CanFocus()) return;
    FButtonPressed = true;
    FTracking = true;
    Invalidate();
    TComponentWatch Watch(this);
    DoClick();  // a calendar dialog's handlers may free the edit
    // Goes past the edit's handler, as the press was on the button and must not act on the text.
    if (!Watch.Gone()) TCustomControl::MouseDown(Button, Shift, X, Y);
    return;
  }
  // Without direct input there is no text to click into, so a press anywhere in the edit works
  // like the button.
  if (Button == mbLeft && !FDirectInput && FPopup) {
    if (CanFocus() && !Focused()) SetFocus();
    DoClick();
    return;
  }
  TKxExCustomMaskEdit::MouseDown(Button, Shift, X, Y);
}

void TKxCustomComboEdit::MouseMove(TShiftState Shift, Integer X, Integer Y) {
  // While the button is held, its pressed look follows the pointer in and out, and the text sees
  // no mouse moves.
  if (FTracking) {
    bool In = PtInRect(ButtonRect(), TPoint(X, Y));
    if (In != FButtonPressed) {
      FButtonPressed = In;
      Invalidate();
    }
    return;
  }
  TKxExCustomMaskEdit::MouseMove(Shift, X, Y);
}

void TKxCustomComboEdit::MouseUp(TMouseButton Button, TShiftState Shift, Integer X, Integer Y) {
  // Only the look is reset here; the click itself already ran on the press.
  if (FTracking) {
    FTracking = false;
    FButtonPressed = false;
    Invalidate();
  }
  TKxExCustomMaskEdit::MouseUp(Button, Shift, X, Y);
}

void TKxCustomComboEdit::CMCancelMode(TMessage& M) {
  auto* Sender = reinterpret_cast<TControl*>(M.LParam);
  // LParam carries the control that was clicked. The edit and anything inside the popup leave it
  // open; other controls close it without accepting.
  if (Sender == this || (FPopup && FPopup->Contains(Sender))) return;
  if (GetPopupVisible()) PopupCloseUp(FPopup, false);
}

void TKxCustomComboEdit::WMKillFocus(TWMKillFocus& M) {
  // Closed before the message goes on, so no popup is left standing over another window; the
  // choice is discarded.
  if (GetPopupVisible()) PopupCloseUp(FPopup, false);
  inherited::Dispatch(reinterpret_cast<TMessage&>(M));
}

void TKxCustomComboEdit::WMGetDlgCode(TMessage& M) {
  inherited::Dispatch(M);
  // Without this a dialog would use Enter and Esc for its default and cancel buttons, and they
  // would not reach KeyDown to close the popup.
  if (GetPopupVisible()) M.Result |= DLGC_WANTALLKEYS;
}

// ---------------------------------------------------------------------------
// TKxPopupCalendar
// ---------------------------------------------------------------------------
namespace {
// A month calendar that draws its weekend days in their own colour and
// gives its arrows hints of their own.
class TKxWeekendCalendar : public TMonthCalendar {
 public:
  using TMonthCalendar::TMonthCalendar;
  // Days has one bit per weekday, starting with Sunday as bit 0: Sunday and Saturday together are
  // 1 + 64 = 65.
  void SetWeekendLook(Byte Days, TColor Color) {
    if (Days == FDays && Color == FColor) return;
    FDays = Days;
    FColor = Color;
    Invalidate();
  }
  void SetPageColor(TColor Color) {
    if (Color == FPage) return;
    FPage = Color;
    Invalidate();
  }
  void SetArrowHints(const String& Previous, const String& Next) {
    FPrevHint = Previous;
    FNextHint = Next;
    // The application asks for a hint only of a control that has one.
    SetHint(Previous.empty() && Next.empty() ? String() : Previous + Next);
    SetShowHint(!GetHint().empty());
  }
  void WndProc(TMessage& M) override {
    if (M.Msg == CM_HINTSHOW && M.LParam) {
      auto& Info = *reinterpret_cast<THintInfo*>(M.LParam);
      TRect P = PrevButtonRect(), N = NextButtonRect();
      const bool OnPrev = P.Contains(Info.CursorPos), OnNext = N.Contains(Info.CursorPos);
      // Away from both arrows the text is emptied, so the joined hint set in SetArrowHints is not
      // displayed itself.
      Info.HintStr = OnPrev ? FPrevHint : OnNext ? FNextHint : String();
      if (OnPrev || OnNext) Info.CursorRect = OnPrev ? P : N;
      M.Result = 0;
      return;
    }
    TMonthCalendar::WndProc(M);
  }

 protected:
  void Paint() override {
    TMonthCalendar::Paint();
    // Comes before the recolouring below, because the weekend cells are filled in the window
    // colour and need the page colour too.
    PaintWeekends();
    if (ColorToRGB(FPage) == ColorToRGB(clWindow)) return;
    // The page colour takes the place of the window colour the calendar
    // drew its page in.
    TCanvas* C = Canvas();
    const TRect R = GetClientRect();
    if (R.IsEmpty()) return;
    // The finished page is copied off and drawn back with its window-coloured pixels replaced by
    // the brush colour.
    TBitmap Drawn;
    Drawn.SetSize(R.Width(), R.Height());
    Drawn.Canvas()->CopyRect(R, C, R);
    C->Brush()->SetStyle(bsSolid);
    C->Brush()->SetColor(FPage);
    C->BrushCopy(R, &Drawn, R, clWindow);
  }

  void PaintWeekends() {
    if (!FDays) return;
    // Weekend days of the month shown, other than the chosen one, get their
    // number again in the weekend colour.
    TCanvas* C = Canvas();
    Word Y, Mo, D;
    DecodeDate(GetVisibleMonth(), Y, Mo, D);
    const TDate Sel = DateOf(GetDate());
    const TDate Now_ = DateOf(Today());
    // 31 steps cover the longest month; the break ends shorter ones at the first day of the next.
    for (TDate Day = GetVisibleMonth(); Day < GetVisibleMonth() + 31; Day += 1) {
      Word DY, DM, DD;
      DecodeDate(Day, DY, DM, DD);
      if (DM != Mo) break;
      // DayOfWeek counts from 1 for Sunday, so Wednesday is 4, becomes 3 and is tested with the
      // mask 8.
      const Integer Dow = DayOfWeek(Day) - 1;  // 0 Sunday
      // The chosen day keeps its highlight and days outside the limits keep their own look.
      if (!(FDays & (1 << Dow)) || Day == Sel || !InRange(Day)) continue;
      TRect R = DayRect(Day);
      if (R.IsEmpty()) continue;
      C->Brush()->SetStyle(bsSolid);
      C->Brush()->SetColor(clWindow);
      // Wipes the number the calendar drew, or the two would be painted over each other.
      C->FillRect(R);
      C->Font()->SetColor(FColor);
      C->Brush()->SetStyle(bsClear);
      String Num = IntToStr(Integer(DD));
      TRect T = R;
      C->DC()->DrawText(Num, T, DT_SINGLELINE | DT_VCENTER | DT_CENTER | DT_NOPREFIX);
      // The fill above covers the whole cell, so the frame marking today has to be drawn after it.
      if (Day == Now_ && GetShowToday()) {
        C->Brush()->SetColor(clRed);
        C->FrameRect(R);
      }
    }
  }

 private:
  Byte FDays = 0;
  TColor FColor = clRed;
  TColor FPage = clWindow;
  String FPrevHint, FNextHint;
};

// The calendar inside the popup. It takes no tab stop, gets its keys from the edit through
// PressKey, and asks the popup to close when a day is picked.
class TKxCalendarBody : public TKxWeekendCalendar {
 public:
  TKxCalendarBody(TKxPopupWindow* Popup) : TKxWeekendCalendar(Popup), FPopup(Popup) { FTabStop = false; }
  void PressKey(Word& Key, TShiftState Shift) { KeyDown(Key, Shift); }

 protected:
  void DaySelected(TDate Day) override {
    TMonthCalendar::DaySelected(Day);
    // A day outside the limits leaves the popup open. This call stays last: accepting may free the
    // edit, and the popup and this calendar with it.
    if (InRange(Day)) FPopup->CloseUp(true);
  }

 private:
  TKxPopupWindow* FPopup;
};
}  // namespace

VCL_CLASS_EX(TKxPopupCalendar, TKxPopupWindow, nullptr, (void)0)

TKxPopupCalendar::TKxPopupCalendar(TComponent* AOwner) : TKxPopupWindow(AOwner) {
  FCalendar = new TKxCalendarBody(this);
  FCalendar->SetParent(this);
  TSize S = FCalendar->PreferredSize();
  // The extra 2 pixels make room for the window's one-pixel border on each side.
  SetBounds(0, 0, S.cx + 2, S.cy + 2);
  FCalendar->SetAlign(alClient);
}

Variant TKxPopupCalendar::GetValue() { return VarFromDateTime(FCalendar->GetDate()); }

void TKxPopupCalendar::SetValue(const Variant& Value) {
  // Null, empty and NullDate values all open the calendar at today.
  TDateTime D = Date();
  if (!VarIsNull(Value) && !VarIsEmpty(Value)) {
    TDateTime V = VarToDateTime(Value);
    if (V != NullDate) D = V;
  }
  FCalendar->SetDate(DateOf(D));
  FCalendar->SetVisibleMonth(DateOf(D));
}

void TKxPopupCalendar::SetWeekendLook(Byte Days, TColor Color) {
  // The cast holds because the constructor creates FCalendar as a TKxCalendarBody; the casts below
  // rest on the same.
  static_cast<TKxCalendarBody*>(FCalendar)->SetWeekendLook(Days, Color);
}

void TKxPopupCalendar::SetPageColor(TColor Color) {
  SetColor(Color);
  static_cast<TKxCalendarBody*>(FCalendar)->SetPageColor(Color);
}

void TKxPopupCalendar::SetArrowHints(const String& Previous, const String& Next) {
  static_cast<TKxCalendarBody*>(FCalendar)->SetArrowHints(Previous, Next);
}

void TKxPopupCalendar::KeyDown(Word& Key, TShiftState Shift) {
  static_cast<TKxCalendarBody*>(FCalendar)->PressKey(Key, Shift);
}

TRect TKxPopupCalendar::DayRect(TDate Day) {
  TRect R = FCalendar->DayRect(Day);
  // Shifts the cell from the calendar's coordinates to the popup's.
  OffsetRect(R, FCalendar->Left(), FCalendar->Top());
  return R;
}

// ---------------------------------------------------------------------------
// TKxCustomDateEdit
// ---------------------------------------------------------------------------
VCL_CLASS_EX(TKxCustomDateEdit, TKxCustomComboEdit, nullptr, (void)0)
VCL_CLASS_EX(TKxDateEdit, TKxCustomDateEdit, &DefaultFactory<TKxDateEdit>, {
  PublishComboEdit<TKxDateEdit>(Rec);
  Published<TKxDateEdit>(Rec)
      .Prop("CheckOnExit", &TKxDateEdit::GetCheckOnExit, &TKxDateEdit::SetCheckOnExit).Default(false)
      .Prop("DateAutoBetween", &TKxDateEdit::GetDateAutoBetween, &TKxDateEdit::SetDateAutoBetween).Default(true)
      .Prop("DefaultToday", &TKxDateEdit::GetDefaultToday, &TKxDateEdit::SetDefaultToday).Default(false)
      .Prop("MaxDate", &TKxDateEdit::GetMaxDate, &TKxDateEdit::SetMaxDate).Type(TypeInfoDate())
      .Prop("MinDate", &TKxDateEdit::GetMinDate, &TKxDateEdit::SetMinDate).Type(TypeInfoDate())
      .Prop("StartOfWeek", &TKxDateEdit::GetStartOfWeek, &TKxDateEdit::SetStartOfWeek).Default(Mon);
  // MaxLength follows the date mask: never stored.
  Published<TKxDateEdit>(Rec)
      .Prop("MaxLength", &TKxDateEdit::GetMaxLength, &TKxDateEdit::SetMaxLength)
      .Default(0)
      .Stored(false);
})

TKxCustomDateEdit::TKxCustomDateEdit(TComponent* AOwner)
    : TKxCustomComboEdit(AOwner), FMinDate(NullDate), FMaxDate(NullDate),
      FCalendarHints(std::make_unique<TStringList>()) {
  FImageKind = ikDefault;
  // The popup has to exist before UpdateMask, which passes the limits, colours and hints on to it.
  SetPopup(new TKxPopupCalendar(this));
  FCalendarHints->SetOnChange([this](TObject*) { UpdatePopup(); });
  UpdateMask();
}

void TKxCustomDateEdit::SetWeekends(Byte V) {
  // Keeps the seven weekday bits, with Sunday as bit 0.
  V &= 0x7F;
  if (V == FWeekends) return;
  FWeekends = V;
  UpdatePopup();
}

void TKxCustomDateEdit::SetWeekendColor(TColor V) {
  if (V == FWeekendColor) return;
  FWeekendColor = V;
  UpdatePopup();
}

void TKxCustomDateEdit::SetCalendarHints(TStrings* V) {
  // No explicit update is needed: the list's change event, set in the constructor, calls
  // UpdatePopup.
  if (V) FCalendarHints->Assign(V);
  else FCalendarHints->Clear();
}

void TKxCustomDateEdit::SetYearDigits(Integer V) {
  // Only 2 asks for two-digit years; UpdateFormat turns the other values into four digits.
  if (V < 0 || V > 2) throw ERangeError(Format("Year digits %d is out of range", {V}));
  if (V == FYearDigits) return;
  FYearDigits = V;
  UpdateMask();
}

void TKxCustomDateEdit::SetPopupColor(TColor V) {
  if (V == FPopupColor) return;
  FPopupColor = V;
  UpdatePopup();
}

void TKxCustomDateEdit::SetCalendarStyle(Integer V) {
  if (V < 0 || V > 1) throw ERangeError(Format("Calendar style %d is out of range", {V}));
  FCalendarStyle = V;
}

void TKxCustomDateEdit::PopupDropDown(bool DisableEdit) {
  // Style 1 asks in a modal dialog in place of the popup; style 0 uses the popup.
  if (FCalendarStyle == 1) {
    if (GetEnabled() && !GetPopupVisible()) ShowCalendarDialog();
    return;
  }
  TKxCustomComboEdit::PopupDropDown(DisableEdit);
}

void TKxCustomDateEdit::ShowCalendarDialog() {
  // The form has no owner and is held here, while the controls made below belong to the form and
  // go with it.
  std::unique_ptr<TForm> Dlg(CreateNewForm<TForm>(nullptr));
  Dlg->SetBorderStyle(bsDialog);
  Dlg->SetText(FDialogTitle);
  auto* Cal = new TKxWeekendCalendar(Dlg.get());
  Cal->SetParent(Dlg.get());
  const TSize S = Cal->PreferredSize();
  Cal->SetBounds(8, 8, S.cx, S.cy);
  // The edit counts from Sunday and the calendar from Monday: Mon is 1 and becomes 0, Sun is 0 and
  // becomes 6.
  Cal->SetFirstDayOfWeek(TCalDayOfWeek((Integer(FStartOfWeek) + 6) % 7));
  if (FMinDate != NullDate) Cal->SetMinDate(DateOf(FMinDate));
  if (FMaxDate != NullDate) Cal->SetMaxDate(DateOf(FMaxDate));
  Cal->SetWeekendLook(FWeekends, FWeekendColor);
  Cal->SetPageColor(FPopupColor);
  Cal->SetArrowHints(FCalendarHints->Count() > 0 ? FCalendarHints->Strings(0) : String(),
                     FCalendarHints->Count() > 1 ? FCalendarHints->Strings(1) : String());
  const TDateTime D = GetDate();
  // An empty or unreadable date starts the calendar at today.
  const TDate Start = D == NullDate ? DateOf(Date()) : DateOf(Clamp(D));
  Cal->SetDate(Start);
  Cal->SetVisibleMonth(Start);
  auto* Ok = new TButton(Dlg.get());
  Ok->SetParent(Dlg.get());
  Ok->SetName("OKButton");
  Ok->SetText("OK");
  Ok->SetModalResult(mrOk);
  Ok->SetDefault(true);
  auto* Cancel = new TButton(Dlg.get());
  Cancel->SetParent(Dlg.get());
  Cancel->SetName("CancelButton");
  Cancel->SetText("Cancel");
  Cancel->SetModalResult(mrCancel);
  Cancel->SetCancel(true);
  // 8 above the calendar, its height, and 8 below it.
  const Integer BY = 16 + S.cy;
  // With a calendar 220 wide, OK starts at 70 and Cancel at 153: two buttons of 75 with a gap of
  // 8, flush with the calendar's right edge.
  Ok->SetBounds(std::max(8, 8 + S.cx - 2 * 75 - 8), BY, 75, 25);
  Cancel->SetBounds(std::max(8, 8 + S.cx - 75), BY, 75, 25);
  Dlg->SetClientWidth(S.cx + 16);
  Dlg->SetClientHeight(BY + 25 + 8);
  Dlg->SetPosition(poScreenCenter);
  // The modal loop and the accept handler may free the edit.
  TComponentWatch Watch(this);
  const bool Taken = Dlg->ShowModal() == mrOk;
  // Read before the form is destroyed, since the calendar goes with it.
  const TDate Chosen = DateOf(Cal->GetDate());
  Dlg.reset();
  if (Watch.Gone()) return;
  if (CanFocus()) SetFocus();
  // Moving the focus can run handlers too, so the watch is asked again even after the test above.
  if (!Taken || Watch.Gone()) return;
  Variant V = VarFromDateTime(Chosen);
  if (GetReadOnly()) return;
  // From here on the steps match those of PopupCloseUp: the hook may change or refuse the date,
  // then EditCanModify decides, then the text is set.
  const bool Take = AcceptPopup(V);
  if (Watch.Gone() || !Take || !EditCanModify()) return;
  AcceptValue(V);
  if (!Watch.Gone() && GetAutoSelect() && Focused()) SelectAll();
}

// Builds a format and an edit mask whose places line up one to one, as a mask needs fixed widths.
// With a year width of 4 and "_" as blank, "d/m/yyyy" gives the format "dd/mm/yyyy" and the mask
// "!99/99/9999;1;_".
void FixedWidthDateFormat(const String& Source, Char Blank, String& Format, String& Mask, Integer YearWidth) {
  Format.clear();
  String Places;
  for (size_t I = 0; I < Source.size();) {
    char C = char(std::tolower(Byte(Source[I])));
    size_t J = I;
    while (J < Source.size() && std::tolower(Byte(Source[J])) == C) ++J;
    if (C == 'y' || C == 'm' || C == 'd') {
      size_t N = C == 'y' ? size_t(YearWidth == 2 ? 2 : 4) : 2;
      Format += String(N, C);
      Places += String(N, '9');
    } else {
      for (size_t K = I; K < J; ++K) {
        // The date separator is written as "/", which stands for the separator in force. Other
        // characters get a backslash in the mask, so that they are taken literally.
        bool Sep = Source[K] == '/' || Source[K] == DateSeparator();
        Format += Sep ? '/' : Source[K];
        Places += Sep ? String("/") : String("\\") + Source[K];
      }
    }
    I = J;
  }
  Mask = "!" + Places + ";1;" + String(1, Blank);
}

void TKxCustomDateEdit::UpdateFormat() {
  FixedWidthDateFormat(ShortDateFormat(), FBlanksChar, FDateFormat, FDateMask, FYearDigits == 2 ? 2 : 4);
}

void TKxCustomDateEdit::SetStartOfWeek(TDayOfWeekName V) {
  if (FStartOfWeek == V) return;
  FStartOfWeek = V;
  UpdatePopup();
}

void TKxCustomDateEdit::UpdatePopup() {
  // Does nothing if there is no popup or it is of another kind.
  if (auto* P = dynamic_cast<TKxPopupCalendar*>(FPopup)) {
    // The calendar counts its weekdays from Monday.
    P->Calendar()->SetFirstDayOfWeek(TCalDayOfWeek((Integer(FStartOfWeek) + 6) % 7));
    // Both limits are lifted first, so that a new minimum is not held against an old maximum.
    P->Calendar()->SetMinDate(0);
    P->Calendar()->SetMaxDate(0);
    if (FMinDate != NullDate) P->Calendar()->SetMinDate(DateOf(FMinDate));
    if (FMaxDate != NullDate) P->Calendar()->SetMaxDate(DateOf(FMaxDate));
    P->SetWeekendLook(FWeekends, FWeekendColor);
    P->SetPageColor(FPopupColor);
    if (FCalendarHints)
      P->SetArrowHints(FCalendarHints->Count() > 0 ? FCalendarHints->Strings(0) : String(),
                       FCalendarHints->Count() > 1 ? FCalendarHints->Strings(1) : String());
  }
}

void TKxCustomDateEdit::UpdateMask() {
  // Read before the format changes, because GetDate parses the text by the old one; the date is
  // written back in the new form at the end.
  TDateTime D = GetDate();
  UpdateFormat();
  UpdatePopup();
  SetEditMask(FDateMask);
  SetDate(D);
}

void TKxCustomDateEdit::SetBlanksChar(Char V) {
  // Control characters cannot stand for a blank place and are ignored.
  if (FBlanksChar == V || V < ' ') return;
  FBlanksChar = V;
  UpdateMask();
}

// Blanks and separators of the mask are always part of the text, so "empty" means that it holds no
// digit.
bool TKxCustomDateEdit::IsEmptyText() {
  String T = TControl::GetText();
  return std::none_of(T.begin(), T.end(), [](char C) { return std::isdigit(Byte(C)); });
}

// Gives NullDate both for empty text and for text that is no date; CheckValidDate tells the two
// apart with IsEmptyText.
TDateTime TKxCustomDateEdit::GetDate() {
  if (FDateFormat.empty() || IsEmptyText()) return NullDate;
  // Works on a copy, so the format set for this parse does not reach the global settings.
  TFormatSettings FS = FormatSettings;
  FS.ShortDateFormat = FDateFormat;
  TDateTime D;
  return TryStrToDate(TControl::GetText(), D, FS) ? D : NullDate;
}

// NullDate as the value means "no date" and is never moved into the range; NullDate as a limit
// means that side is open.
TDateTime TKxCustomDateEdit::Clamp(TDateTime Value) const {
  if (Value == NullDate || !FDateAutoBetween) return Value;
  if (FMinDate != NullDate && Value < FMinDate) Value = FMinDate;
  if (FMaxDate != NullDate && Value > FMaxDate) Value = FMaxDate;
  return Value;
}

void TKxCustomDateEdit::SetDate(TDateTime Value) {
  if (Value != NullDate) Value = Clamp(DateOf(Value));
  String T = Value == NullDate ? String() : FormatDateTime(FDateFormat, Value);
  TKxInternalChange Internal(this);
  SetText(T);
  // A date set by code does not count as an edit by the user; ApplyDate sets the flag again
  // afterwards.
  SetModified(false);
}

namespace {
// Limits the calendar refuses (a day before the first it shows) raise and
// leave the ones in force, so a form file never holds a limit it cannot read.
template <class UpdateFn>
void ApplyDateLimits(TDateTime& FMin, TDateTime& FMax, TDateTime Min, TDateTime Max, UpdateFn Update) {
  const TDateTime OldMin = FMin, OldMax = FMax;
  // FMin and FMax refer to the edit's own fields, which Update reads, so they must be stored
  // before it runs.
  FMin = Min;
  FMax = Max;
  try {
    Update();
  } catch (...) {
    FMin = OldMin;
    FMax = OldMax;
    // Brings the popup back to the old limits as well, before the error goes on to the caller.
    Update();
    throw;
  }
}
}  // namespace

void TKxCustomDateEdit::SetMinDate(TDateTime V) {
  TDateTime Min = V == NullDate ? V : DateOf(V);
  // A minimum above the maximum takes the maximum along: with 10 as the maximum day, a minimum of
  // 20 makes both 20. SetMaxDate does the reverse.
  ApplyDateLimits(FMinDate, FMaxDate, Min, FMaxDate != NullDate && Min != NullDate && FMaxDate < Min ? Min : FMaxDate,
                  [this] { UpdatePopup(); });
  // Brings the date shown into the new range; an empty edit stays empty.
  if (FDateAutoBetween && GetDate() != NullDate) SetDate(GetDate());
}

void TKxCustomDateEdit::SetMaxDate(TDateTime V) {
  TDateTime Max = V == NullDate ? V : DateOf(V);
  ApplyDateLimits(FMinDate, FMaxDate, FMinDate != NullDate && Max != NullDate && FMinDate > Max ? Max : FMinDate, Max,
                  [this] { UpdatePopup(); });
  if (FDateAutoBetween && GetDate() != NullDate) SetDate(GetDate());
}

void TKxCustomDateEdit::SetDateAutoBetween(bool V) {
  if (FDateAutoBetween == V) return;
  FDateAutoBetween = V;
  // Switching the check on applies it to the present date at once; switching it off changes
  // nothing in the text.
  if (V && GetDate() != NullDate) SetDate(GetDate());
}

void TKxCustomDateEdit::CheckValidDate() {
  // Empty text is valid, and the limits are not tested here.
  if (IsEmptyText() || GetDate() != NullDate) return;
  // The focus goes back before the error is raised, so the user ends up at the text that needs
  // correcting.
  if (CanFocus() && !Focused()) SetFocus();
  throw EConvertError(Format(RsEInvalidDate, {TControl::GetText()}));
}

void TKxCustomDateEdit::ApplyDate(TDateTime Value) {
  SetDate(Value);
  // Must follow SetDate, which clears the flag.
  SetModified(true);
  SelectAll();
}

Variant TKxCustomDateEdit::GetPopupValue() { return FPopup->GetValue(); }

void TKxCustomDateEdit::SetPopupValue(const Variant& Value) {
  (void)Value;
  // Asks the edit for its date and not the passed text, which may be half typed. No date goes on
  // as Null, and the calendar then opens at today.
  TDateTime D = GetDate();
  FPopup->SetValue(D == NullDate ? Variant(Null()) : VarFromDateTime(D));
}

bool TKxCustomDateEdit::AcceptPopup(Variant& Value) {
  TDateTime D = VarToDateTime(Value);
  bool Action = true;
  // The handler may change the date or refuse it through Action; a changed date goes back to the
  // caller in Value.
  if (OnAcceptDate) OnAcceptDate(this, D, Action);
  if (Action) Value = VarFromDateTime(D);
  return Action;
}

void TKxCustomDateEdit::AcceptValue(const Variant& Value) {
  // A null or empty value clears the edit.
  if (VarIsNull(Value) || VarIsEmpty(Value)) ApplyDate(NullDate);
  else ApplyDate(VarToDateTime(Value));
}

void TKxCustomDateEdit::DoExit() {
  // Skipped at design time. An invalid date raises here, and the inherited exit below is then not
  // run.
  if (FCheckOnExit && !ComponentState().Contains(csDesigning)) CheckValidDate();
  TKxCustomComboEdit::DoExit();
}

}  // namespace kx
