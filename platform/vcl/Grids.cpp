/*
 * Implements a scrollable cell grid, the editor laid over its current cell, and a variant that
 * stores text and objects per cell. Keys, mouse and property setters end in MoveCurrent and
 * MoveTopLeft, which change the current cell, the anchor and the first scrolled cell, then repaint
 * and refresh the scroll bars. UpdateEdit places the editor from that shared state, and the editor
 * sends its text back through UpdateText as it changes. Event handlers may destroy the grid, so
 * code that calls one watches for that and returns without touching a member.
 */
#include "vcl/Grids.h"

#include <algorithm>
#include <cstdint>
#include <limits>

#include "vcl/ComponentWatch.h"

namespace vcl {

VCL_CLASS(EInvalidGridOperation, Exception)
VCL_ENUM(TGridOption, goFixedVertLine, goFixedHorzLine, goVertLine, goHorzLine, goRangeSelect, goDrawFocusSelected,
         goRowSizing, goColSizing, goRowMoving, goColMoving, goEditing, goTabs, goRowSelect, goAlwaysShowEditor,
         goThumbTracking)
VCL_SET(TGridOptions, TGridOption)
VCL_ENUM(TGridDrawStateItem, gdSelected, gdFocused, gdFixed)
VCL_ENUM(TGridState, gsNormal, gsSelecting, gsRowSizing, gsColSizing, gsRowMoving, gsColMoving)
VCL_ENUM(TEditStyle, esSimple, esEllipsis, esPickList)

const String SIndexOutOfRange = "Grid index out of range";
const String SFixedColTooBig = "Fixed column count must be less than column count";
const String SFixedRowTooBig = "Fixed row count must be less than row count";
const String SBadGridCount = "Grid count must not be negative";

namespace {

// Used both by the constructor and as the published default of Options, so the two cannot drift
// apart. goEditing is not among them: a new grid shows no editor until it is set.
const TGridOptions DefaultGridOptions{goFixedVertLine, goFixedHorzLine, goVertLine, goHorzLine, goRangeSelect};
// How close to a boundary the mouse must be to size a column or row.
constexpr Integer SizingZone = 3;

// Being noreturn, it can end a function that has a result, as TStringGridStrings::Add does,
// without a return after it.
[[noreturn]] void GridError(const String& Msg) { throw EInvalidGridOperation(Msg); }

// A sum of positions and sizes, held at the integer's range: a row or column
// may be as large as an integer goes, and what lies past it is out of view.
Integer AddSize(Integer A, Integer B) {
  // The sum is made in 64 bits and then clamped, so the largest integer plus 1 stays the largest
  // integer instead of turning negative. A negative position would pass the "still in view" tests
  // of the loops that add up extents.
  return Integer(std::clamp<std::int64_t>(std::int64_t(A) + B, std::numeric_limits<Integer>::min(),
                                          std::numeric_limits<Integer>::max()));
}

// Where index I ends up when the item at From moves to To.
Integer MovedIndex(Integer I, Integer From, Integer To) {
  // Moving 1 to 3 sends 1 to 3, 2 to 1 and 3 to 2, while 0 and 4 stay. Moving 3 to 1 sends 3 to 1,
  // 1 to 2 and 2 to 3. Two different indexes never end up on the same place, which MoveCells
  // relies on.
  if (I == From) return To;
  if (From < I && I <= To) return I - 1;
  if (To <= I && I < From) return I + 1;
  return I;
}

}  // namespace

// ---------------------------------------------------------------------------
// TInplaceEdit
// ---------------------------------------------------------------------------
VCL_CLASS_EX(TInplaceEdit, TCustomMaskEdit, nullptr, (void)0)

TInplaceEdit::TInplaceEdit(TComponent* AOwner) : TCustomMaskEdit(AOwner) {
  FAutoSize = false;  // the grid gives the cell's bounds
  FBorderStyle = bsNone;
  FTabStop = false;
  // Stays hidden until Move gives it a cell's bounds and shows it.
  FVisible = false;
  FParentCtl3D = false;
  FAutoSelect = false;
}

// Asks the dialog keyboard handling to leave arrows and characters to the editor. Tab is asked for
// only when the grid uses it to walk the cells; otherwise it goes on moving the focus between
// controls.
void TInplaceEdit::WMGetDlgCode(TMessage& M) {
  M.Result = DLGC_WANTARROWS | DLGC_WANTCHARS;
  if (FGrid && FGrid->FOptions.Contains(goTabs)) M.Result |= DLGC_WANTTAB;
}

// Start and end of the selection are both the text's length, which leaves no selection and the
// caret after the last character.
void TInplaceEdit::Deselect() { SetSelection(Integer(GetEditText().size()), Integer(GetEditText().size())); }

void TInplaceEdit::Hide() {
  if (!FShown) return;
  TCustomGrid* G = FGrid;
  if (G && HandleAllocated() && Focused() && G->CanFocus()) {
    // Taking the focus back runs this editor's OnExit (and the form's
    // focus handlers), which may free the grid, its form or this editor.
    // The exit check of a mask that refuses the text takes the focus back
    // (the editor still counts as shown) and tells the user: the editor
    // then stays, with its text to mend.
    TComponentWatch Watch(this), GridWatch(G);
    G->SetFocus();
    if (Watch.Gone() || GridWatch.Gone()) return;
    // FShown is still true during the focus change, so it tells two cases apart. If it is now
    // false, a handler has already hidden the editor through a nested call; if the editor has the
    // focus again, its text was refused. In both cases nothing is left to do here.
    if (!FShown || Focused()) return;
  }
  FShown = false;
  SetVisible(false);
  // The grid still remembers the edited cell at this point: HideEdit resets FInplaceCol and
  // FInplaceRow to -1 after Hide returns. With -1 the cell's rectangle would be empty and nothing
  // would be repainted.
  if (FGrid) FGrid->InvalidateCell(FGrid->FInplaceCol, FGrid->FInplaceRow);
}

// Serves both the first showing and a later change of place, since UpdateLoc comes here too.
// FShown is set before the window becomes visible, as SetFocus and Change refuse to act for an
// editor that does not count as shown.
void TInplaceEdit::Move(const TRect& Loc) {
  SetBounds(Loc.Left, Loc.Top, Loc.Width(), Loc.Height());
  FShown = true;
  SetVisible(true);
  BoundsChanged();
  Invalidate();
}

// A hidden editor is equal to no rectangle, even when its old bounds happen to match.
bool TInplaceEdit::PosEqual(const TRect& Rect) const { return FShown && BoundsRect() == Rect; }

void TInplaceEdit::SetFocus() {
  if (FShown && CanFocus()) TCustomMaskEdit::SetFocus();
}

void TInplaceEdit::UpdateLoc(const TRect& Loc) { Move(Loc); }

void TInplaceEdit::BoundsChanged() {}

// Loads mask, text and length limit of the grid's current cell. FUpdating is on meanwhile, so that
// Change does not write the text just read back into the grid. The mask is set before the text,
// and FOriginal is read back from the editor afterwards, so Escape restores the text in the form
// the editor holds.
void TInplaceEdit::UpdateContents() {
  if (!FGrid) return;
  // The grid's handlers may free the grid, and this editor with it.
  TComponentWatch Watch(this);
  FUpdating = true;
  try {
    const String Mask = FGrid->GetEditMask(FGrid->FCurrent.X, FGrid->FCurrent.Y);
    if (Watch.Gone()) return;
    SetEditMask(Mask);
    const String Text = FGrid->GetEditText(FGrid->FCurrent.X, FGrid->FCurrent.Y);
    if (Watch.Gone()) return;
    SetEditText(Text);
    SetMaxLength(FGrid->GetEditLimit());
  } catch (...) {
    // After an exception the flag is cleared too, or later typing would no longer reach the grid.
    // It is a member, so it may be touched only while the editor is alive.
    if (!Watch.Gone()) FUpdating = false;
    throw;
  }
  FUpdating = false;
  FOriginal = GetEditText();
  SetModified(false);
}

void TInplaceEdit::Change() {
  TCustomMaskEdit::Change();
  // Passes typing on to the grid at each change, not on leaving the cell. Changes made while
  // loading or while the editor is hidden are not the user's and stay out of the grid.
  if (!FUpdating && FGrid && FShown) FGrid->UpdateText();
}

// An editor without a grid cannot be changed.
bool TInplaceEdit::EditCanModify() { return FGrid && FGrid->CanEditModify(); }

// FGrid must be set; KeyDown has checked it. The grid's handlers may free this editor, so after
// the call only the caller's Key is touched, and callers return at once.
void TInplaceEdit::SendToGrid(Word& Key, TShiftState Shift) {
  TCustomGrid* G = FGrid;
  G->KeyDown(Key, Shift);
  Key = 0;
}

// Decides which keys belong to the grid. Up, Down, Page Up and Page Down go there at once; Left,
// Right, Home and End go there only with goAlwaysShowEditor and when they could not move the caret
// further. What remains is left to the edit control.
void TInplaceEdit::KeyDown(Word& Key, TShiftState Shift) {
  if (!FGrid) {
    TCustomMaskEdit::KeyDown(Key, Shift);
    return;
  }
  const bool Forward = FGrid->FOptions.Contains(goAlwaysShowEditor);
  const Integer Len = Integer(GetEditText().size());
  // A fully selected text counts as being at both ends: with "abc" selected (start 0, length 3)
  // Left and Right both leave the cell. With the caret after "a" neither is true and the arrows
  // stay in the text.
  const bool AtStart = FSelStart == 0 && (FSelLength == 0 || FSelLength == Len);
  const bool AtEnd = FSelStart + FSelLength == Len && (FSelLength == 0 || FSelLength == Len);
  const bool Caret = FSelLength == 0;
  switch (Key) {
    case VK_UP: case VK_DOWN: case VK_PRIOR: case VK_NEXT:
      SendToGrid(Key, Shift);
      return;
    case VK_LEFT:
      if (Forward && AtStart) { SendToGrid(Key, Shift); return; }
      break;
    case VK_RIGHT:
      if (Forward && AtEnd) { SendToGrid(Key, Shift); return; }
      break;
    case VK_HOME:
      // Home and End ask for a bare caret as well, so on a selected text the first press only
      // drops the selection and the second one moves in the grid.
      if (Forward && Caret && AtStart) { SendToGrid(Key, Shift); return; }
      break;
    case VK_END:
      if (Forward && Caret && AtEnd) { SendToGrid(Key, Shift); return; }
      break;
    case VK_ESCAPE:
      // The character that follows reaches the grid, which restores the cell.
      return;
    case VK_TAB:
      if (FGrid->FOptions.Contains(goTabs)) { SendToGrid(Key, Shift); return; }
      break;
    case VK_DELETE:
      // Delete produces no character, so KeyPress cannot stop it for a cell that may not be
      // modified; it is stopped here.
      if (!EditCanModify()) { Key = 0; return; }
      break;
    default:
      break;
  }
  TCustomMaskEdit::KeyDown(Key, Shift);
}

void TInplaceEdit::KeyPress(Char& Key) {
  if (!FGrid) {
    TCustomMaskEdit::KeyPress(Key);
    return;
  }
  switch (Key) {
    case '\r': case '\x1b': {
      // The grid acts on these: its OnKeyPress sees them first, as typed in
      // the grid.
      char32_t K = char32_t(Byte(Key));
      TCustomGrid* G = FGrid;
      // The handler may free the grid, and this editor with it.
      TComponentWatch Watch(G);
      if (G->OnKeyPress) G->OnKeyPress(G, K);
      Key = 0;
      // The handler may set K to 0 to swallow the key, or replace it. The grid's KeyPress takes a
      // single byte, so a replacement outside ASCII is not passed on.
      if (!Watch.Gone() && K && K < 0x80) {
        Char C = Char(K);
        G->KeyPress(C);
      }
      return;
    }
    case '\t':
      // The Tab key was dealt with in KeyDown; its character is dropped so that it does not land
      // in the text.
      Key = 0;
      return;
    default:
      break;
  }
  // The byte is compared unsigned, so the bytes of a multi-byte character count as printable and
  // are put to the grid as well. Control characters are not.
  if (Byte(Key) >= 32 && !FGrid->CanEditAcceptKey(Key)) {
    Key = 0;
    return;
  }
  // Backspace changes the text, so it needs permission to modify though it skipped the character
  // check above. Other control characters, such as the one for Ctrl+C, pass through and still work
  // in a cell that is read-only.
  if (Byte(Key) >= 32 || Key == '\b') {
    if (!EditCanModify()) {
      Key = 0;
      return;
    }
  }
  TCustomMaskEdit::KeyPress(Key);
}

// ---------------------------------------------------------------------------
// TInplaceEditList and its list
// ---------------------------------------------------------------------------
class TPopupPickList : public TCustomListBox {
 public:
  // The list has no owner: the editor holds it in a unique_ptr, and a component owner would be a
  // second one to free it.
  explicit TPopupPickList(TInplaceEditList* Edit) : TCustomListBox(nullptr), FEdit(Edit) {
    FVisible = false;
    FBorderStyle = bsNone;
    FTabStop = false;
  }
  void WndProc(TMessage& M) override {
    // Clicking the list must keep the focus in the editor.
    if (M.Msg == WM_MOUSEACTIVATE) {
      M.Result = MA_NOACTIVATE;
      return;
    }
    TCustomListBox::WndProc(M);
  }

 protected:
  void CreateParams(TCreateParams& P) override {
    TCustomListBox::CreateParams(P);
    // A popup window is not clipped to the grid, so the list may reach past the grid's or the
    // form's edge. The no-activate style, together with the answer to WM_MOUSEACTIVATE, keeps the
    // focus in the editor, which closes the list on losing it.
    P.Style = WS_POPUP | WS_BORDER | WS_VSCROLL;
    P.ExStyle = WS_EX_TOOLWINDOW | WS_EX_TOPMOST | WS_EX_NOACTIVATE;
    P.WndParent = 0;
  }
  void MouseDown(TMouseButton Button, TShiftState Shift, Integer X, Integer Y) override {
    Integer I = ItemAtPos(TPoint(X, Y), true);
    // Selects the row under the mouse on the press. A press below the last item leaves the
    // selection alone.
    if (I >= 0) SetItemIndex(I);
    TCustomControl::MouseDown(Button, Shift, X, Y);
  }
  void MouseUp(TMouseButton Button, TShiftState Shift, Integer X, Integer Y) override {
    TCustomControl::MouseUp(Button, Shift, X, Y);
    // The choice is taken on release, and only over an item. This must stay the last statement:
    // CloseUp may run OnSetEditText, which may free the editor and with it this list.
    if (Button == mbLeft && ItemAtPos(TPoint(X, Y), true) >= 0) FEdit->CloseUp(true);
  }

 private:
  // Not owned. The editor owns the list, so the pointer holds for as long as the list lives.
  TInplaceEditList* FEdit;
};

VCL_CLASS_EX(TInplaceEditList, TInplaceEdit, nullptr, (void)0)

TInplaceEditList::TInplaceEditList(TComponent* AOwner) : TInplaceEdit(AOwner) {
  FList = std::make_unique<TPopupPickList>(this);
}

// Defined here because destroying the unique_ptr needs the complete TPopupPickList, which is
// declared in this file.
TInplaceEditList::~TInplaceEditList() = default;

TStrings* TInplaceEditList::PickList() const { return FList->Items(); }

void TInplaceEditList::SetEditStyle(TEditStyle V) {
  if (FEditStyle == V) return;
  FEditStyle = V;
  Invalidate();
}

// An empty rectangle means that there is no button. Painting, caret placing and the mouse methods
// test for that instead of the style.
TRect TInplaceEditList::ButtonRect() {
  if (FEditStyle == esSimple) return TRect();
  TRect R = GetClientRect();
  return TRect(R.Right - ButtonWidth, R.Top, R.Right, R.Bottom);
}

Integer TInplaceEditList::PosFromPoint(Integer X, Integer Y) {
  TRect B = ButtonRect();
  // A point over the button counts as the last pixel before it, so the caret is never placed under
  // the button.
  if (!B.IsEmpty() && X >= B.Left) X = B.Left - 1;
  return TInplaceEdit::PosFromPoint(X, Y);
}

// An open list belongs to the cell the editor is leaving, so it is closed without taking its
// choice. The style is asked for anew, since cells of one grid may differ in it.
void TInplaceEditList::UpdateContents() {
  CloseUp(false);
  if (FGrid) SetEditStyle(FGrid->GetEditStyle(FGrid->FCurrent.X, FGrid->FCurrent.Y));
  TInplaceEdit::UpdateContents();
}

void TInplaceEditList::Paint() {
  TInplaceEdit::Paint();
  TRect B = ButtonRect();
  if (B.IsEmpty()) return;
  TCanvas* C = Canvas();
  C->Brush()->SetColor(clBtnFace);
  C->FillRect(B);
  TRect F = B;
  // Swapping highlight and shadow makes the button look sunken while it is pressed; the glyph
  // below moves one pixel right and down with it.
  Frame3D(C, F, FPressed ? clBtnShadow : clBtnHighlight, FPressed ? clBtnHighlight : clBtnShadow, 1);
  C->Brush()->SetColor(clBtnText);
  C->Pen()->SetColor(clBtnText);
  Integer CX = (B.Left + B.Right) / 2 + (FPressed ? 1 : 0), CY = (B.Top + B.Bottom) / 2 + (FPressed ? 1 : 0);
  if (FEditStyle == esPickList) {
    C->Polygon({TPoint(CX - 3, CY - 1), TPoint(CX + 3, CY - 1), TPoint(CX, CY + 2)});
  } else {
    // Draws the three dots of the ellipsis, two pixels wide each, centred at CX - 4, CX and CX +
    // 4.
    for (Integer I = -4; I <= 4; I += 4) C->FillRect(TRect(CX + I - 1, CY, CX + I + 1, CY + 2));
  }
}

TRect TInplaceEditList::ListRect() const {
  if (!FListVisible) return TRect();
  return FList->BoundsRect();
}

// Fills the list through OnGetPickListItems on each opening, so the handler can offer different
// choices per cell. The items it leaves are the ones shown; with none the list does not open, so
// an open list has at least one item.
void TInplaceEditList::DropDown() {
  if (FListVisible || FEditStyle != esPickList || !FGrid) return;
  if (OnGetPickListItems) OnGetPickListItems(FGrid->FCurrent.X, FGrid->FCurrent.Y, FList->Items());
  if (FList->Count() == 0) return;
  FList->SetFont(GetFont());
  Integer Rows = std::max(1, std::min(DropDownRows, FList->Count()));
  // The 2 is the one-pixel border above and below: 3 items of height 16 give 50.
  Integer H = Rows * FList->GetItemHeight() + 2;
  Integer W = std::max(Width(), 40);
  // The popup needs screen coordinates; its top left is the editor's bottom left corner.
  TPoint P = ClientToScreen(TPoint(0, Height()));
  FList->SetBounds(P.X, P.Y, W, H);
  FList->HandleNeeded();
  FList->SetItemIndex(ListStartIndex());
  // Shown without activating it. The start item was selected before, so the list appears with the
  // cell's present text marked.
  SetWindowPos(FList->Handle(), HWND_TOPMOST, P.X, P.Y, W, H, SWP_SHOWWINDOW | SWP_NOACTIVATE);
  FList->SetVisible(true);
  FListVisible = true;
  Invalidate();
}

// A text that is not among the choices gives -1, so the list opens with nothing selected.
Integer TInplaceEditList::ListStartIndex() { return FList->Items()->IndexOf(GetText()); }

Integer TInplaceEditList::ListItemIndex() const { return FList ? FList->ItemIndex() : -1; }

// Closes the list and, when Accept is set, puts the chosen text in the cell. FListVisible is
// cleared first, so a nested call, such as one from losing the focus, returns at once. The choice
// is copied before the list is hidden.
void TInplaceEditList::CloseUp(bool Accept) {
  if (!FListVisible) return;
  FListVisible = false;
  String Picked;
  Integer Index = FList->ItemIndex();
  if (Index >= 0) Picked = FList->Items()->Get(Index);
  if (FList->HandleAllocated()) ShowWindow(FList->Handle(), SW_HIDE);
  FList->SetVisible(false);
  Invalidate();
  // Choosing the text the cell already has is no change: the editor stays unmodified and the grid
  // is not told.
  if (!Accept || Index < 0 || Picked == GetText()) return;
  if (!EditCanModify()) return;
  // OnSetEditText may free the grid, and this editor with it.
  TComponentWatch Watch(this);
  SetText(Picked);
  if (Watch.Gone()) return;
  SetModified(true);
  if (FGrid) FGrid->UpdateText();
  if (Watch.Gone()) return;
  SelectAll();
}

void TInplaceEditList::EditButtonClick() {
  // The sender is the grid when there is one, so a handler on the form deals with the grid it
  // knows and not with the inner editor.
  if (OnEditButtonClick) OnEditButtonClick(FGrid ? static_cast<TObject*>(FGrid) : this);
}

// An open list takes the movement keys; otherwise they would reach the grid through the inherited
// method and leave the cell. Keys not used here go on to TInplaceEdit.
void TInplaceEditList::KeyDown(Word& Key, TShiftState Shift) {
  // Alt+Down closes an open list (below), it does not move in it.
  if (FListVisible && !(Key == VK_DOWN && Shift.Contains(ssAlt))) {
    Integer N = FList->Count(), I = FList->ItemIndex();
    switch (Key) {
      case VK_UP: FList->SetItemIndex(std::max(0, I - 1)); Key = 0; return;
      case VK_DOWN: FList->SetItemIndex(std::min(N - 1, I + 1)); Key = 0; return;
      case VK_PRIOR: FList->SetItemIndex(std::max(0, I - DropDownRows)); Key = 0; return;
      case VK_NEXT: FList->SetItemIndex(std::min(N - 1, std::max(0, I) + DropDownRows)); Key = 0; return;
      default: break;
    }
  }
  if ((Key == VK_DOWN && Shift.Contains(ssAlt)) || Key == VK_F4) {
    if (FListVisible) CloseUp(true);
    else DropDown();
    Key = 0;
    return;
  }
  if (FEditStyle == esEllipsis && Key == VK_RETURN && Shift.Contains(ssCtrl)) {
    EditButtonClick();
    Key = 0;
    return;
  }
  TInplaceEdit::KeyDown(Key, Shift);
}

void TInplaceEditList::KeyPress(Char& Key) {
  if (FListVisible && (Key == '\r' || Key == '\x1b')) {
    // Enter takes the choice and Escape drops it. The key ends here, so the grid does not also
    // close the editor or restore the cell's old text.
    CloseUp(Key == '\r');
    Key = 0;
    return;
  }
  TInplaceEdit::KeyPress(Key);
}

void TInplaceEditList::MouseDown(TMouseButton Button, TShiftState Shift, Integer X, Integer Y) {
  TRect B = ButtonRect();
  if (Button == mbLeft && !B.IsEmpty() && PtInRect(B, TPoint(X, Y))) {
    if (CanFocus() && !Focused()) SetFocus();
    // A second press on the button closes the list without a choice. It does not set FPressed, so
    // the release that follows does nothing.
    if (FListVisible) {
      CloseUp(false);
    } else {
      FPressed = true;
      Invalidate();
      if (FEditStyle == esPickList) DropDown();
    }
    // Goes past the edit's own handling, so a press on the button neither moves the caret nor
    // starts a selection, while the general mouse handling still runs.
    TControl::MouseDown(Button, Shift, X, Y);
    return;
  }
  TInplaceEdit::MouseDown(Button, Shift, X, Y);
}

void TInplaceEditList::MouseUp(TMouseButton Button, TShiftState Shift, Integer X, Integer Y) {
  bool WasPressed = FPressed;
  FPressed = false;
  if (WasPressed) Invalidate();
  TInplaceEdit::MouseUp(Button, Shift, X, Y);
  // A pick list has opened on the press; the ellipsis acts on release and only over the button, so
  // the user can still slide off to cancel.
  if (WasPressed && FEditStyle == esEllipsis && PtInRect(ButtonRect(), TPoint(X, Y))) EditButtonClick();
}

void TInplaceEditList::DblClick() {
  // A double click on a pick list cell steps to the next choice.
  if (FEditStyle == esPickList && !FListVisible && FGrid) {
    if (OnGetPickListItems) OnGetPickListItems(FGrid->FCurrent.X, FGrid->FCurrent.Y, FList->Items());
    Integer N = FList->Count();
    if (N > 0 && EditCanModify()) {
      Integer I = FList->Items()->IndexOf(GetText());
      // OnSetEditText may free the grid, and this editor with it.
      TComponentWatch Watch(this);
      // Wraps around: with 3 choices, index 2 gives (2 + 1) % 3 = 0. A text not in the list has
      // index -1 and gives the first choice.
      SetText(FList->Items()->Get((I + 1) % N));
      if (Watch.Gone()) return;
      SetModified(true);
      FGrid->UpdateText();
      if (Watch.Gone()) return;
      SelectAll();
      return;
    }
  }
  TInplaceEdit::DblClick();
}

void TInplaceEditList::WMKillFocus(TWMKillFocus& M) {
  // A list left open would float above other windows, as it is a topmost popup of its own. A click
  // in the list does not come through here, because the list never takes the focus.
  CloseUp(false);
  TInplaceEdit::WMKillFocus(M);
}

void TInplaceEditList::CMCancelMode(TMessage& M) {
  // LParam is the control that was clicked. A click in the list itself must not close it before
  // the mouse release makes the choice.
  if (reinterpret_cast<TControl*>(M.LParam) != FList.get()) CloseUp(false);
}

// ---------------------------------------------------------------------------
// TCustomGrid
// ---------------------------------------------------------------------------
// The size, the layout and the cell events are published by the plain grids
// only: a data grid takes its columns and rows from its dataset.
VCL_CLASS_EX(TCustomGrid, TCustomControl, nullptr, {
  Published<TCustomGrid>(Rec)
      .Redeclare("ParentColor").Default(false)
      .Redeclare("TabStop").Default(true)
      .Prop("Options", &TCustomGrid::GetOptions, &TCustomGrid::SetOptions)
      .Type(TGridOptionsTypeInfo())
      .Default(DefaultGridOptions)
      .Prop("DefaultDrawing", &TCustomGrid::GetDefaultDrawing, &TCustomGrid::SetDefaultDrawing).Default(true)
      .Prop("BorderStyle", &TCustomGrid::GetBorderStyle, &TCustomGrid::SetBorderStyle).Default(bsSingle)
      .Prop("FixedColor", &TCustomGrid::GetFixedColor, &TCustomGrid::SetFixedColor).Default(Int64(clBtnFace))
      .Prop("OnColumnMoved", &TCustomGrid::OnColumnMoved);
})

TCustomGrid::TCustomGrid(TComponent* AOwner) : TCustomControl(AOwner) {
  ControlStyle = TControlStyle{csCaptureMouse, csOpaque, csDoubleClicks, csClickEvents};
  FOptions = DefaultGridOptions;
  // Five columns and five rows, the same as the published defaults of ColCount and RowCount. The
  // lengths of these two vectors are the grid's size; no separate count is kept here.
  FColWidths.assign(5, FDefaultColWidth);
  FRowHeights.assign(5, FDefaultRowHeight);
  FTabStop = true;
  FColor = clWindow;
  // Cleared so that clWindow stays and the parent's colour does not replace it.
  FParentColor = false;
  SetBounds(0, 0, 320, 120);
}

TCustomGrid::~TCustomGrid() {
  Destroying();
  // The window goes while the grid's members are still alive, since messages sent during its
  // destruction are handled by methods that use them.
  if (FHandle) DestroyHandle();
}

void TCustomGrid::Notification(TComponent* AComponent, TOperation Operation) {
  TCustomControl::Notification(AComponent, Operation);
  // The editor may be freed by someone else. Forgetting the pointer and the edited cell here is
  // what makes the tests of FInplaceEdit after handlers meaningful.
  if (Operation == opRemove && AComponent && AComponent == FInplaceEdit) {
    FInplaceEdit = nullptr;
    FInplaceCol = FInplaceRow = -1;
  }
}

void TCustomGrid::CreateParams(TCreateParams& P) {
  TCustomControl::CreateParams(P);
  if (FBorderStyle == bsSingle) P.ExStyle |= WS_EX_CLIENTEDGE;
  if (FScrollBars == ssVertical || FScrollBars == ssBoth) P.Style |= WS_VSCROLL;
  if (FScrollBars == ssHorizontal || FScrollBars == ssBoth) P.Style |= WS_HSCROLL;
}

void TCustomGrid::CreateWnd() {
  TCustomControl::CreateWnd();
  // UpdateScrollRange does nothing without a window, so sizes set before this point reach the
  // scroll bars here.
  UpdateScrollRange();
}

void TCustomGrid::Resize() {
  // OnResize may free the grid (closing its form).
  TComponentWatch Watch(this);
  TCustomControl::Resize();
  if (Watch.Gone()) return;
  UpdateScrollRange();
  if (Watch.Gone()) return;
  if (FInplaceEdit && FInplaceEdit->Visible()) UpdateEdit();
}

// --- Geometry --------------------------------------------------------------

Integer TCustomGrid::ExtentOfCol(Integer I) const {
  // The room a column takes: its width plus the line after it, so 64 with a line of 1 gives 65. A
  // width of zero or less means hidden and takes no line either. One of the two line options is
  // enough to give room in both the fixed and the scrolled part, which keeps their columns
  // aligned.
  Integer W = FColWidths[size_t(I)];
  if (W <= 0) return 0;
  bool Lines = FOptions.Contains(goVertLine) || FOptions.Contains(goFixedVertLine);
  return AddSize(W, Lines ? FGridLineWidth : 0);
}

Integer TCustomGrid::ExtentOfRow(Integer I) const {
  Integer H = FRowHeights[size_t(I)];
  if (H <= 0) return 0;
  bool Lines = FOptions.Contains(goHorzLine) || FOptions.Contains(goFixedHorzLine);
  return AddSize(H, Lines ? FGridLineWidth : 0);
}

Integer TCustomGrid::FixedWidth() const {
  Integer W = 0;
  for (Integer I = 0; I < FFixedCols; ++I) W = AddSize(W, ExtentOfCol(I));
  return W;
}

Integer TCustomGrid::FixedHeight() const {
  Integer H = 0;
  for (Integer I = 0; I < FFixedRows; ++I) H = AddSize(H, ExtentOfRow(I));
  return H;
}

// The rectangle of a cell without its grid lines, in client coordinates. It is empty for an index
// outside the grid, a cell scrolled away, a hidden one, or one that starts past the view, and
// callers take empty as "not on screen". A cell that is partly in view gets its full size, not a
// clipped one.
TRect TCustomGrid::CellRect(Integer ACol, Integer ARow) {
  if (ACol < 0 || ARow < 0 || ACol >= ColCount() || ARow >= RowCount()) return TRect();
  if (ACol >= FFixedCols && ACol < FTopLeft.X) return TRect();
  if (ARow >= FFixedRows && ARow < FTopLeft.Y) return TRect();
  if (FColWidths[size_t(ACol)] <= 0 || FRowHeights[size_t(ARow)] <= 0) return TRect();
  TRect CR = GetClientRect();
  Integer X = 0;
  if (ACol < FFixedCols) {
    for (Integer I = 0; I < ACol; ++I) X = AddSize(X, ExtentOfCol(I));
  } else {
    X = FixedWidth();
    // With one fixed column, extents of 65 and column 3 leftmost, column 4 starts at 65 + 65 =
    // 130. The loop ends at the view's edge, so a far column costs no more than a screenful.
    for (Integer I = FTopLeft.X; I < ACol && X < CR.Right; ++I) X = AddSize(X, ExtentOfCol(I));
  }
  Integer Y = 0;
  if (ARow < FFixedRows) {
    for (Integer I = 0; I < ARow; ++I) Y = AddSize(Y, ExtentOfRow(I));
  } else {
    Y = FixedHeight();
    for (Integer I = FTopLeft.Y; I < ARow && Y < CR.Bottom; ++I) Y = AddSize(Y, ExtentOfRow(I));
  }
  if (X >= CR.Right || Y >= CR.Bottom) return TRect();
  return TRect(X, Y, AddSize(X, FColWidths[size_t(ACol)]), AddSize(Y, FRowHeights[size_t(ARow)]));
}

TGridCoord TCustomGrid::MouseCoord(Integer X, Integer Y) {
  TGridCoord R{-1, -1};
  // Walks the fixed items, then goes on from the first scrolled one, as they stand on the screen.
  // With one fixed column, extents of 65 and column 3 leftmost, 70 is past 65 but before 130 and
  // gives 3. A line belongs to the cell before it, and hidden items, having no extent, are never
  // hit.
  auto Find = [](Integer P, Integer Fixed, Integer First, Integer Count, auto Extent) {
    if (P < 0) return -1;
    Integer Pos = 0;
    for (Integer I = 0; I < Fixed; ++I) {
      Pos = AddSize(Pos, Extent(I));
      if (P < Pos) return I;
    }
    for (Integer I = First; I < Count; ++I) {
      Pos = AddSize(Pos, Extent(I));
      if (P < Pos) return I;
    }
    return -1;
  };
  TRect CR = GetClientRect();
  if (X >= CR.Right || Y >= CR.Bottom) return R;
  R.X = Find(X, FFixedCols, FTopLeft.X, ColCount(), [this](Integer I) { return ExtentOfCol(I); });
  R.Y = Find(Y, FFixedRows, FTopLeft.Y, RowCount(), [this](Integer I) { return ExtentOfRow(I); });
  // A point beside the last column or below the last row is no cell at all, so callers need to
  // test one coordinate only.
  if (R.X < 0 || R.Y < 0) return TGridCoord{-1, -1};
  return R;
}

void TCustomGrid::MouseToCell(Integer X, Integer Y, Integer& ACol, Integer& ARow) {
  TGridCoord C = MouseCoord(X, Y);
  ACol = C.X;
  ARow = C.Y;
}

// Counts the scrolled columns that fit completely. Hidden ones are passed over without being
// counted.
Integer TCustomGrid::VisibleColCount() {
  Integer Avail = GetClientRect().Width() - FixedWidth();
  Integer N = 0, Used = 0;
  for (Integer I = FTopLeft.X; I < ColCount(); ++I) {
    Integer E = ExtentOfCol(I);
    if (AddSize(Used, E) > Avail) break;
    // Cannot overflow: the saturated sum was just found to be no more than Avail.
    Used += E;
    if (E > 0) ++N;
  }
  // A first column wider than the view still counts as one, so paging moves and the scroll bar has
  // a page.
  if (N == 0 && FTopLeft.X < ColCount()) N = 1;
  return N;
}

Integer TCustomGrid::VisibleRowCount() {
  Integer Avail = GetClientRect().Height() - FixedHeight();
  Integer N = 0, Used = 0;
  for (Integer I = FTopLeft.Y; I < RowCount(); ++I) {
    Integer E = ExtentOfRow(I);
    if (AddSize(Used, E) > Avail) break;
    Used += E;
    if (E > 0) ++N;
  }
  if (N == 0 && FTopLeft.Y < RowCount()) N = 1;
  return N;
}

// Finds the column or row whose far boundary is within SizingZone of the mouse. SizingOfs keeps
// how far off the press was: a boundary at 65 and the mouse at 63 give -2, which MouseUp takes out
// again so the boundary does not jump.
void TCustomGrid::CalcSizingState(Integer X, Integer Y, TGridState& State, Integer& Index, Integer& SizingPos,
                                  Integer& SizingOfs) {
  State = gsNormal;
  Index = -1;
  SizingPos = 0;
  SizingOfs = 0;
  TRect CR = GetClientRect();
  auto Scan = [&](Integer P, Integer Fixed, Integer First, Integer Count, auto Extent, Integer Limit) {
    Integer Pos = 0;
    auto Check = [&](Integer I) {
      Integer E = Extent(I);
      // Hidden items are skipped. Their boundary coincides with the one before, which would
      // otherwise be matched twice.
      if (E == 0) return false;
      Pos = AddSize(Pos, E);
      if (std::abs(std::int64_t(P) - Pos) <= SizingZone) {
        Index = I;
        SizingPos = Pos;
        SizingOfs = P - Pos;
        return true;
      }
      return false;
    };
    for (Integer I = 0; I < Fixed; ++I)
      if (Check(I)) return true;
    for (Integer I = First; I < Count && Pos < Limit; ++I)
      if (Check(I)) return true;
    return false;
  };
  // Columns are sized in the band of fixed rows and rows in the band of fixed columns, so a grid
  // without fixed rows offers no column sizing. Where both could apply the column wins.
  if (FOptions.Contains(goColSizing) && Y < FixedHeight() &&
      Scan(X, FFixedCols, FTopLeft.X, ColCount(), [this](Integer I) { return ExtentOfCol(I); }, CR.Right)) {
    State = gsColSizing;
    return;
  }
  if (FOptions.Contains(goRowSizing) && X < FixedWidth() &&
      Scan(Y, FFixedRows, FTopLeft.Y, RowCount(), [this](Integer I) { return ExtentOfRow(I); }, CR.Bottom)) {
    State = gsRowSizing;
  }
}

// --- Properties ------------------------------------------------------------

void TCustomGrid::ChangeSize(Integer NewColCount, Integer NewRowCount) {
  Integer OldCols = ColCount(), OldRows = RowCount();
  if (NewColCount == OldCols && NewRowCount == OldRows) return;
  // Hiding a focused editor runs its OnExit, which may free the grid.
  TComponentWatch Watch(this);
  // HideEdit and not HideEditor: FEditorMode survives, and the end of this method can bring the
  // editor back on the clamped cell.
  HideEdit();
  if (Watch.Gone()) return;
  FColWidths.resize(size_t(NewColCount), FDefaultColWidth);
  FRowHeights.resize(size_t(NewRowCount), FDefaultRowHeight);
  auto ClampCoord = [this](TGridCoord& C) {
    // The lower bound is held to the last index, because std::clamp needs its bounds in order.
    // With 3 columns, one of them fixed, a current column of 4 becomes 2.
    C.X = std::clamp(C.X, std::min(FFixedCols, ColCount() - 1), ColCount() - 1);
    C.Y = std::clamp(C.Y, std::min(FFixedRows, RowCount() - 1), RowCount() - 1);
  };
  ClampCoord(FCurrent);
  ClampCoord(FAnchor);
  ClampCoord(FTopLeft);
  SizeChanged(OldCols, OldRows);
  UpdateScrollRange();
  Invalidate();
  if (FEditorMode) UpdateEdit();
}

void TCustomGrid::SetColCount(Integer V) {
  if (V < 0) GridError(SBadGridCount);
  // Zero is accepted but makes a grid of one column; the grid is never without a cell.
  if (V < 1) V = 1;
  // Keeps at least one column that scrolls: with 2 fixed columns a new count of 2 leaves 1 fixed,
  // and a count of 1 leaves none.
  if (V <= FFixedCols) FFixedCols = V - 1;
  ChangeSize(V, RowCount());
}

void TCustomGrid::SetRowCount(Integer V) {
  if (V < 0) GridError(SBadGridCount);
  if (V < 1) V = 1;
  if (V <= FFixedRows) FFixedRows = V - 1;
  ChangeSize(ColCount(), V);
}

void TCustomGrid::SetFixedCols(Integer V) {
  if (V < 0) GridError(SIndexOutOfRange);
  if (V >= ColCount()) GridError(SFixedColTooBig);
  if (FFixedCols == V) return;
  FFixedCols = V;
  // The current cell and the first scrolled column may not lie among the fixed ones, so both are
  // pushed right when needed. The anchor follows the current cell, which drops a range selection.
  FCurrent.X = std::max(FCurrent.X, V);
  FAnchor = FCurrent;
  FTopLeft.X = std::max(FTopLeft.X, V);
  TComponentWatch Watch(this);
  HideEdit();
  if (Watch.Gone()) return;
  UpdateScrollRange();
  Invalidate();
}

void TCustomGrid::SetFixedRows(Integer V) {
  if (V < 0) GridError(SIndexOutOfRange);
  if (V >= RowCount()) GridError(SFixedRowTooBig);
  if (FFixedRows == V) return;
  FFixedRows = V;
  FCurrent.Y = std::max(FCurrent.Y, V);
  FAnchor = FCurrent;
  FTopLeft.Y = std::max(FTopLeft.Y, V);
  TComponentWatch Watch(this);
  HideEdit();
  if (Watch.Gone()) return;
  UpdateScrollRange();
  Invalidate();
}

void TCustomGrid::SetDefaultColWidth(Integer V) {
  if (V < 0) GridError(SIndexOutOfRange);
  FDefaultColWidth = V;
  // Replaces widths that were set for single columns as well.
  std::fill(FColWidths.begin(), FColWidths.end(), V);
  ColWidthsChanged();
}

void TCustomGrid::SetDefaultRowHeight(Integer V) {
  if (V < 0) GridError(SIndexOutOfRange);
  FDefaultRowHeight = V;
  std::fill(FRowHeights.begin(), FRowHeights.end(), V);
  RowHeightsChanged();
}

Integer TCustomGrid::GetColWidths(Integer Index) const {
  if (Index < 0 || Index >= ColCount()) GridError(SIndexOutOfRange);
  return FColWidths[size_t(Index)];
}

void TCustomGrid::SetColWidths(Integer Index, Integer V) {
  if (Index < 0 || Index >= ColCount()) GridError(SIndexOutOfRange);
  if (FColWidths[size_t(Index)] == V) return;
  // Zero or less is allowed and hides the column: it then takes no room, is not drawn and is
  // stepped over by the arrow keys.
  FColWidths[size_t(Index)] = V;
  ColWidthsChanged();
}

Integer TCustomGrid::GetRowHeights(Integer Index) const {
  if (Index < 0 || Index >= RowCount()) GridError(SIndexOutOfRange);
  return FRowHeights[size_t(Index)];
}

void TCustomGrid::SetRowHeights(Integer Index, Integer V) {
  if (Index < 0 || Index >= RowCount()) GridError(SIndexOutOfRange);
  if (FRowHeights[size_t(Index)] == V) return;
  FRowHeights[size_t(Index)] = V;
  RowHeightsChanged();
}

void TCustomGrid::ColWidthsChanged() {
  // A top-left pulled back to fill the view tells OnTopLeftChanged, which
  // may free the grid.
  TComponentWatch Watch(this);
  UpdateScrollRange();
  if (Watch.Gone()) return;
  Invalidate();
  if (FInplaceEdit && FInplaceEdit->Visible()) UpdateEdit();
}

void TCustomGrid::RowHeightsChanged() {
  TComponentWatch Watch(this);
  UpdateScrollRange();
  if (Watch.Gone()) return;
  Invalidate();
  if (FInplaceEdit && FInplaceEdit->Visible()) UpdateEdit();
}

void TCustomGrid::SetGridLineWidth(Integer V) {
  if (V < 0) GridError(SIndexOutOfRange);
  if (FGridLineWidth == V) return;
  FGridLineWidth = V;
  // The thickness of horizontal lines changes too, but one call is enough, since the refresh it
  // starts covers both directions.
  ColWidthsChanged();
}

void TCustomGrid::SetOptions(TGridOptions V) {
  if (FOptions == V) return;
  // Row selection and an editor that is always open exclude each other, and row selection wins.
  // The local copy is changed, so the tests below see the same options that are stored.
  if (V.Contains(goRowSelect)) V.Exclude(goAlwaysShowEditor);
  FOptions = V;
  // Hiding a focused editor runs its OnExit, which may free the grid.
  TComponentWatch Watch(this);
  if (!V.Contains(goEditing) || V.Contains(goRowSelect)) HideEditor();
  if (Watch.Gone()) return;
  // Without range selection the anchor must equal the current cell; a range left from before
  // collapses.
  if (!V.Contains(goRangeSelect)) FAnchor = FCurrent;
  if (V.Contains(goAlwaysShowEditor)) SetEditorMode(true);
  UpdateScrollRange();
  Invalidate();
}

void TCustomGrid::SetDefaultDrawing(bool V) {
  if (FDefaultDrawing == V) return;
  FDefaultDrawing = V;
  Invalidate();
}

void TCustomGrid::SetBorderStyle(TBorderStyle V) {
  if (FBorderStyle == V) return;
  FBorderStyle = V;
  // The border, like the scroll bars below, is a window style set in CreateParams, so the window
  // is made again.
  RecreateWnd();
}

void TCustomGrid::SetScrollBars(TScrollStyle V) {
  if (FScrollBars == V) return;
  FScrollBars = V;
  RecreateWnd();
}

void TCustomGrid::SetFixedColor(TColor V) {
  if (FFixedColor == V) return;
  FFixedColor = V;
  Invalidate();
}

void TCustomGrid::SetCol(Integer V) {
  // The fixed columns can never hold the current cell.
  if (V < FFixedCols || V >= ColCount()) GridError(SIndexOutOfRange);
  if (V == FCurrent.X) return;
  MoveCurrent(V, FCurrent.Y, true, true);
}

void TCustomGrid::SetRow(Integer V) {
  if (V < FFixedRows || V >= RowCount()) GridError(SIndexOutOfRange);
  if (V == FCurrent.Y) return;
  MoveCurrent(FCurrent.X, V, true, true);
}

void TCustomGrid::SetLeftCol(Integer V) {
  if (V < FFixedCols || V >= ColCount()) GridError(SIndexOutOfRange);
  // The index was checked to be a scrolled column, but MoveTopLeft may still hold it back so that
  // the last columns fill the view. LeftCol may therefore end up smaller than asked.
  MoveTopLeft(V, FTopLeft.Y);
}

void TCustomGrid::SetTopRow(Integer V) {
  if (V < FFixedRows || V >= RowCount()) GridError(SIndexOutOfRange);
  MoveTopLeft(FTopLeft.X, V);
}

// The anchor and the current cell are opposite corners in any order: anchor (3, 5) and current (1,
// 2) give columns 1 to 3 and rows 2 to 5. With row selection the columns run over the whole
// scrolled part, wherever the corners are.
TGridRect TCustomGrid::GetSelection() const {
  TGridRect R;
  R.Left = std::min(FAnchor.X, FCurrent.X);
  R.Right = std::max(FAnchor.X, FCurrent.X);
  R.Top = std::min(FAnchor.Y, FCurrent.Y);
  R.Bottom = std::max(FAnchor.Y, FCurrent.Y);
  if (FOptions.Contains(goRowSelect)) {
    R.Left = FFixedCols;
    R.Right = ColCount() - 1;
  }
  return R;
}

void TCustomGrid::SetSelection(const TGridRect& V) {
  auto Valid = [this](Integer C, Integer R) {
    return C >= FFixedCols && C < ColCount() && R >= FFixedRows && R < RowCount();
  };
  if (!Valid(V.Left, V.Top) || !Valid(V.Right, V.Bottom)) GridError(SIndexOutOfRange);
  TGridRect S = V;
  if (!FOptions.Contains(goRangeSelect)) {
    S.Right = S.Left;
    S.Bottom = S.Top;
  }
  TComponentWatch Watch(this);
  // The top left corner is moved to first, so that OnSelectCell may refuse it and it is scrolled
  // into view. If the grid did not arrive there, the selection stays as MoveCurrent left it.
  MoveCurrent(S.Left, S.Top, true, true);
  if (Watch.Gone() || FCurrent.X != S.Left || FCurrent.Y != S.Top) return;
  // The far corner becomes the current cell directly, with no further OnSelectCell and no
  // scrolling.
  FCurrent = TGridCoord{S.Right, S.Bottom};
  FAnchor = TGridCoord{S.Left, S.Top};
  Invalidate();
}

void TCustomGrid::SetEditorMode(bool V) {
  // Switching on is not skipped when the mode is set but the editor is not visible, for example
  // after its cell was scrolled away; ShowEditor then tries again.
  if (V == FEditorMode && (!V || (FInplaceEdit && FInplaceEdit->Visible()))) return;
  if (V) ShowEditor();
  else HideEditor();
}

// --- Moving around ---------------------------------------------------------

void TCustomGrid::MoveTopLeft(Integer ALeft, Integer ATop) {
  // The last top-left that still fills the view.
  auto MaxStart = [](Integer Count, Integer Fixed, Integer Avail, auto Extent) {
    // Walks back from the last item while the sum fits. With 10 columns, 1 fixed, extents of 65
    // and 200 to fill, columns 9, 8 and 7 take 195 and 6 is too much, so 7 is the last start. If
    // all fit the result is the first scrolled item; if not even the last one fits it is the last
    // item itself.
    Integer Used = 0, I = Count - 1;
    for (; I >= Fixed; --I) {
      Used = AddSize(Used, Extent(I));
      if (Used > Avail) break;
    }
    return std::max(Fixed, std::min(Count - 1, I + 1));
  };
  TRect CR = GetClientRect();
  Integer MaxLeft = MaxStart(ColCount(), FFixedCols, CR.Width() - FixedWidth(),
                             [this](Integer I) { return ExtentOfCol(I); });
  Integer MaxTop = MaxStart(RowCount(), FFixedRows, CR.Height() - FixedHeight(),
                            [this](Integer I) { return ExtentOfRow(I); });
  ALeft = std::clamp(ALeft, FFixedCols, std::max(FFixedCols, MaxLeft));
  ATop = std::clamp(ATop, FFixedRows, std::max(FFixedRows, MaxTop));
  // Besides saving a repaint this ends the recursion: UpdateScrollRange calls MoveTopLeft at its
  // end, and OnTopLeftChanged is told of real changes only.
  if (ALeft == FTopLeft.X && ATop == FTopLeft.Y) return;
  FTopLeft = TGridCoord{ALeft, ATop};
  UpdateScrollPos();
  Invalidate();
  if (FInplaceEdit && FInplaceEdit->Visible()) {
    // An editor scrolled out of view hides, running its OnExit, which may
    // free the grid.
    TComponentWatch Watch(this);
    UpdateEdit();
    if (Watch.Gone()) return;
  }
  TopLeftChanged();
}

void TCustomGrid::TopLeftChanged() {
  if (OnTopLeftChanged) OnTopLeftChanged(this);
}

void TCustomGrid::ClampInView(Integer ACol, Integer ARow) {
  // Without a window there is no view to scroll into.
  if (!HandleAllocated()) return;
  TRect CR = GetClientRect();
  Integer NewLeft = FTopLeft.X, NewTop = FTopLeft.Y;
  if (ACol >= FFixedCols) {
    if (ACol < NewLeft) {
      NewLeft = ACol;
    } else {
      // Looks for the smallest start that still shows ACol completely. With 200 available, extents
      // of 65 and column 1 leftmost, going to column 5 adds up 5, 4 and 3, so column 3 becomes
      // leftmost. The maximum with NewLeft leaves the view alone when the column is already in it.
      Integer Avail = CR.Width() - FixedWidth(), Used = 0, I = ACol;
      for (; I >= FFixedCols; --I) {
        Used = AddSize(Used, ExtentOfCol(I));
        if (Used > Avail) break;
      }
      NewLeft = std::max(NewLeft, std::min(ACol, I + 1));
    }
  }
  if (ARow >= FFixedRows) {
    if (ARow < NewTop) {
      NewTop = ARow;
    } else {
      Integer Avail = CR.Height() - FixedHeight(), Used = 0, I = ARow;
      for (; I >= FFixedRows; --I) {
        Used = AddSize(Used, ExtentOfRow(I));
        if (Used > Avail) break;
      }
      NewTop = std::max(NewTop, std::min(ARow, I + 1));
    }
  }
  MoveTopLeft(NewLeft, NewTop);
}

bool TCustomGrid::SelectCell(Integer ACol, Integer ARow) {
  bool CanSelect = true;
  if (OnSelectCell) OnSelectCell(this, ACol, ARow, CanSelect);
  return CanSelect;
}

void TCustomGrid::MoveCurrent(Integer ACol, Integer ARow, bool MoveAnchor, bool Show) {
  if (ACol < 0 || ARow < 0 || ACol >= ColCount() || ARow >= RowCount()) GridError(SIndexOutOfRange);
  // OnSelectCell, OnTopLeftChanged and the editor's handlers may free the
  // grid (closing its form): nothing goes on with it then.
  TComponentWatch Watch(this);
  // Asked before anything changes, so a refusal leaves the current cell, the selection and the
  // editor as they were.
  if (!SelectCell(ACol, ARow) || Watch.Gone()) return;
  bool Moved = ACol != FCurrent.X || ARow != FCurrent.Y;
  // An editor that is always shown is not hidden between cells; it is carried over to the new one
  // by UpdateEdit below. Otherwise moving away ends editor mode.
  if (Moved && !FOptions.Contains(goAlwaysShowEditor)) {
    HideEditor();
    if (Watch.Gone()) return;
    // An editor whose text was refused stays on its cell.
    if (FInplaceEdit && FInplaceEdit->Visible()) return;
  }
  FCurrent = TGridCoord{ACol, ARow};
  // Leaving the anchor in place is what stretches the selection from it to the new cell.
  if (MoveAnchor || !FOptions.Contains(goRangeSelect)) FAnchor = FCurrent;
  if (Show) ClampInView(ACol, ARow);
  if (Watch.Gone()) return;
  Invalidate();
  if (Moved) {
    DoSelectionChanged();
    if (Watch.Gone()) return;
    if (FOptions.Contains(goAlwaysShowEditor)) UpdateEdit();
  }
}

void TCustomGrid::FocusCell(Integer ACol, Integer ARow, bool MoveAnchor) {
  TComponentWatch Watch(this);
  // Moves made by the user come through here and count as a click; the Col and Row properties call
  // MoveCurrent and do not.
  MoveCurrent(ACol, ARow, MoveAnchor, true);
  if (!Watch.Gone()) Click();
}

void TCustomGrid::MoveColumn(Integer FromIndex, Integer ToIndex) {
  if (FromIndex < 0 || FromIndex >= ColCount() || ToIndex < 0 || ToIndex >= ColCount())
    GridError(SIndexOutOfRange);
  if (FromIndex == ToIndex) return;
  // Hiding a focused editor runs its OnExit; OnColumnMoved too may free the
  // grid (closing its form).
  TComponentWatch Watch(this);
  HideEdit();
  if (Watch.Gone()) return;
  Integer W = FColWidths[size_t(FromIndex)];
  FColWidths.erase(FColWidths.begin() + FromIndex);
  // ToIndex is the place after the removal. Widths 10, 20, 30, 40 with 0 moved to 2 become 20, 30,
  // 40 and then 20, 30, 10, 40. MovedIndex renumbers the current cell and the anchor in the same
  // way, so they stay on their columns.
  FColWidths.insert(FColWidths.begin() + ToIndex, W);
  FCurrent.X = MovedIndex(FCurrent.X, FromIndex, ToIndex);
  FAnchor.X = MovedIndex(FAnchor.X, FromIndex, ToIndex);
  // Called when widths and current cell have their new places. TStringGrid overrides this step to
  // move its cells along before the event is raised.
  ColumnMoved(FromIndex, ToIndex);
  if (Watch.Gone()) return;
  Invalidate();
  if (FEditorMode) UpdateEdit();
}

void TCustomGrid::MoveRow(Integer FromIndex, Integer ToIndex) {
  if (FromIndex < 0 || FromIndex >= RowCount() || ToIndex < 0 || ToIndex >= RowCount())
    GridError(SIndexOutOfRange);
  if (FromIndex == ToIndex) return;
  // Hiding a focused editor runs its OnExit; OnRowMoved too may free the
  // grid (closing its form).
  TComponentWatch Watch(this);
  HideEdit();
  if (Watch.Gone()) return;
  Integer H = FRowHeights[size_t(FromIndex)];
  FRowHeights.erase(FRowHeights.begin() + FromIndex);
  FRowHeights.insert(FRowHeights.begin() + ToIndex, H);
  FCurrent.Y = MovedIndex(FCurrent.Y, FromIndex, ToIndex);
  FAnchor.Y = MovedIndex(FAnchor.Y, FromIndex, ToIndex);
  RowMoved(FromIndex, ToIndex);
  if (Watch.Gone()) return;
  Invalidate();
  if (FEditorMode) UpdateEdit();
}

void TCustomGrid::ColumnMoved(Integer FromIndex, Integer ToIndex) {
  if (OnColumnMoved) OnColumnMoved(this, FromIndex, ToIndex);
}

void TCustomGrid::RowMoved(Integer FromIndex, Integer ToIndex) {
  if (OnRowMoved) OnRowMoved(this, FromIndex, ToIndex);
}

// --- Scroll bars -----------------------------------------------------------

void TCustomGrid::UpdateScrollRange() {
  // Showing or hiding a bar resizes the client area, which leads through Resize back here. The
  // counter turns such nested calls away while the passes below are running.
  if (!HandleAllocated() || FUpdatingScroll) return;
  ++FUpdatingScroll;
  // Showing one bar narrows the view, which may call for the other.
  for (Integer Pass = 0; Pass < 2; ++Pass) {
    if (FScrollBars == ssVertical || FScrollBars == ssBoth) UpdateVertScrollBar();
    if (FScrollBars == ssHorizontal || FScrollBars == ssBoth) {
      Integer Scrolled = ColCount() - FFixedCols;
      TScrollInfo SI;
      SI.fMask = SIF_ALL;
      SI.nMin = 0;
      // The range counts scrolled columns from 0 and the page is the number in view. With 10
      // columns, 1 fixed and 4 in view, nMax is 8 and Windows lets the thumb go to 8 - 4 + 1 = 5,
      // which is column 6: columns 6 to 9 then fill the view.
      SI.nMax = std::max(0, Scrolled - 1);
      SI.nPage = UINT(VisibleColCount());
      SI.nPos = FTopLeft.X - FFixedCols;
      SetScrollInfo(WindowHandle(), SB_HORZ, SI, true);
      // The bar also stays while the grid is scrolled, so that there is a way back.
      ShowScrollBar(WindowHandle(), SB_HORZ, Scrolled > VisibleColCount() || FTopLeft.X > FFixedCols);
    }
  }
  --FUpdatingScroll;
  // A view that grew may leave the top-left past its last useful place.
  MoveTopLeft(FTopLeft.X, FTopLeft.Y);
}

void TCustomGrid::UpdateVertScrollBar() {
  Integer Scrolled = RowCount() - FFixedRows;
  TScrollInfo SI;
  SI.fMask = SIF_ALL;
  SI.nMin = 0;
  SI.nMax = std::max(0, Scrolled - 1);
  SI.nPage = UINT(VisibleRowCount());
  SI.nPos = FTopLeft.Y - FFixedRows;
  SetScrollInfo(WindowHandle(), SB_VERT, SI, true);
  ShowScrollBar(WindowHandle(), SB_VERT, Scrolled > VisibleRowCount() || FTopLeft.Y > FFixedRows);
}

// Moves the thumbs only; the ranges stay, as scrolling does not change the number of columns and
// rows.
void TCustomGrid::UpdateScrollPos() {
  if (!HandleAllocated()) return;
  if (FScrollBars == ssVertical || FScrollBars == ssBoth)
    SetScrollPos(WindowHandle(), SB_VERT, FTopLeft.Y - FFixedRows, true);
  if (FScrollBars == ssHorizontal || FScrollBars == ssBoth)
    SetScrollPos(WindowHandle(), SB_HORZ, FTopLeft.X - FFixedCols, true);
}

// A scroll bar command on one axis: the new first scrolled column or row.
void TCustomGrid::ScrollAxis(bool Vert, Integer Code, Integer Pos) {
  const Integer Fixed = Vert ? FFixedRows : FFixedCols;
  const Integer Cur = Vert ? FTopLeft.Y : FTopLeft.X;
  const Integer Page = std::max(1, Vert ? VisibleRowCount() : VisibleColCount());
  // Targets may lie outside the grid here, such as -1 after a page up; MoveTopLeft clamps them.
  // Pos counts from the first scrolled item, as UpdateScrollRange set it up, so the fixed count is
  // added.
  Integer New = Cur;
  switch (Code) {
    case SB_LINEUP: New = Cur - 1; break;
    case SB_LINEDOWN: New = Cur + 1; break;
    case SB_PAGEUP: New = Cur - Page; break;
    case SB_PAGEDOWN: New = Cur + Page; break;
    case SB_THUMBTRACK:
      // Without goThumbTracking New stays at the present place and the grid moves when the thumb
      // is let go.
      if (FOptions.Contains(goThumbTracking)) New = Fixed + Pos;
      break;
    case SB_THUMBPOSITION: New = Fixed + Pos; break;
    case SB_TOP: New = Fixed; break;
    case SB_BOTTOM: New = (Vert ? RowCount() : ColCount()) - 1; break;
    // Codes that carry no movement, such as the end of scrolling, stop here.
    default: return;
  }
  if (Vert) MoveTopLeft(FTopLeft.X, New);
  else MoveTopLeft(New, FTopLeft.Y);
}

void TCustomGrid::ScrollVert(Integer Code, Integer Pos) { ScrollAxis(true, Code, Pos); }
void TCustomGrid::ScrollHorz(Integer Code, Integer Pos) { ScrollAxis(false, Code, Pos); }

void TCustomGrid::WMHScroll(TWMScroll& M) { ScrollHorz(M.ScrollCode, M.Pos); }
void TCustomGrid::WMVScroll(TWMScroll& M) { ScrollVert(M.ScrollCode, M.Pos); }

// The wheel moves the current row, one row a notch.
bool TCustomGrid::DoMouseWheelDown(TShiftState Shift, TPoint MousePos) {
  TComponentWatch Watch(this);
  if (TCustomControl::DoMouseWheelDown(Shift, MousePos) || Watch.Gone()) return true;
  Word Key = VK_DOWN;
  // Goes straight to the grid's key handling, so OnKeyDown does not see a key that nobody pressed.
  // The empty shift state keeps a held Shift from extending the selection.
  GridKeyDown(Key, TShiftState());
  return true;
}

bool TCustomGrid::DoMouseWheelUp(TShiftState Shift, TPoint MousePos) {
  TComponentWatch Watch(this);
  if (TCustomControl::DoMouseWheelUp(Shift, MousePos) || Watch.Gone()) return true;
  Word Key = VK_UP;
  GridKeyDown(Key, TShiftState());
  return true;
}

// --- Editing ---------------------------------------------------------------

bool TCustomGrid::CanEditModify() { return FCanEditModify; }

// The one place that decides whether an editor may be open. FEditorMode is the user's wish;
// goAlwaysShowEditor replaces it. At design time, without a window, or with the current cell among
// the fixed ones there is none.
bool TCustomGrid::CanEditShow() {
  return FOptions.Contains(goEditing) && !FOptions.Contains(goRowSelect) &&
         (FEditorMode || FOptions.Contains(goAlwaysShowEditor)) && !ComponentState().Contains(csDesigning) &&
         HandleAllocated() && FCurrent.X >= FFixedCols && FCurrent.Y >= FFixedRows;
}

// The grid owns the editor, so it is freed with it. UpdateEdit also copes with a descendant that
// returns one with another owner.
TInplaceEdit* TCustomGrid::CreateEditor() { return new TInplaceEdit(this); }

String TCustomGrid::GetEditMask(Integer ACol, Integer ARow) {
  String Mask;
  if (OnGetEditMask) OnGetEditMask(this, ACol, ARow, Mask);
  return Mask;
}

String TCustomGrid::GetEditText(Integer ACol, Integer ARow) {
  String Text;
  if (OnGetEditText) OnGetEditText(this, ACol, ARow, Text);
  return Text;
}

void TCustomGrid::SetEditText(Integer ACol, Integer ARow, const String& Value) {
  if (OnSetEditText) OnSetEditText(this, ACol, ARow, Value);
}

void TCustomGrid::ShowEditor() {
  // Set before UpdateEdit, because CanEditShow looks at it.
  FEditorMode = true;
  TComponentWatch Watch(this);
  UpdateEdit();
  if (Watch.Gone()) return;
  // If no editor appeared, the mode is taken back, so the next key or click may try again. With
  // goAlwaysShowEditor it stays on, and the editor comes when its cell is in view.
  if (!FInplaceEdit || !FInplaceEdit->Visible()) FEditorMode = FOptions.Contains(goAlwaysShowEditor) && FEditorMode;
}

// Ends editor mode, where HideEdit alone just takes the editor away and lets it return. HideEdit
// sets the mode again when the editor keeps the focus over a refused text.
void TCustomGrid::HideEditor() {
  FEditorMode = false;
  HideEdit();
}

// Brings the editor in line with the current cell: hides it, loads it for a new cell, or just
// moves it. It can be called after any change of layout, as the same cell at the same place costs
// nothing and keeps the text being typed.
void TCustomGrid::UpdateEdit() {
  if (!CanEditShow()) {
    HideEdit();
    return;
  }
  if (!FInplaceEdit) {
    FInplaceEdit = CreateEditor();
    FInplaceEdit->FGrid = this;
    // An editor owned elsewhere still tells the grid when it is freed.
    if (FInplaceEdit->Owner() != this) FInplaceEdit->FreeNotification(this);
    FInplaceEdit->SetParent(this);
  }
  TRect R = CellRect(FCurrent.X, FCurrent.Y);
  if (R.IsEmpty()) {
    // The cell is scrolled away or hidden. FEditorMode is left as it is, so a later call can show
    // the editor again.
    HideEdit();
    return;
  }
  // A hidden editor counts as new even on the same cell, since the cell's text may have changed
  // meanwhile.
  bool NewCell = FInplaceCol != FCurrent.X || FInplaceRow != FCurrent.Y || !FInplaceEdit->Visible();
  FInplaceCol = FCurrent.X;
  FInplaceRow = FCurrent.Y;
  FCanEditModify = true;
  if (NewCell) {
    FInplaceEdit->SetFont(GetFont());
    // OnGetEditMask / OnGetEditText may free the grid (closing its form),
    // or the editor alone.
    TComponentWatch Watch(this);
    // Loaded before Move shows the editor, so the old cell's text is not seen at the new place.
    // FInplaceCol and FInplaceRow are already set, so text changes from here on go to the right
    // cell.
    FInplaceEdit->UpdateContents();
    if (Watch.Gone() || !FInplaceEdit) return;
    FInplaceEdit->SetColor(GetColor());
    FInplaceEdit->Move(R);
    FInplaceEdit->SelectAll();
  } else if (!FInplaceEdit->PosEqual(R)) {
    FInplaceEdit->UpdateLoc(R);
  }
  // The focus is taken over from the grid itself only, never from another control.
  if (Focused()) FInplaceEdit->SetFocus();
}

void TCustomGrid::UpdateText() {
  if (!FInplaceEdit || FInplaceCol < 0 || FInplaceRow < 0) return;
  // Writes to the cell the editor was opened on and not to FCurrent, which may already be another
  // cell.
  SetEditText(FInplaceCol, FInplaceRow, FInplaceEdit->GetEditText());
}

void TCustomGrid::HideEdit() {
  if (!FInplaceEdit || !FInplaceEdit->Visible()) {
    FInplaceCol = FInplaceRow = -1;
    return;
  }
  // Hiding a focused editor runs its OnExit, which may free the grid.
  TComponentWatch Watch(this);
  FInplaceEdit->Hide();
  if (Watch.Gone()) return;
  if (FInplaceEdit && FInplaceEdit->Visible()) {
    // The editor kept the focus (its text refused): it stays in editor mode.
    FEditorMode = true;
    return;
  }
  FInplaceCol = FInplaceRow = -1;
  Invalidate();
}

void TCustomGrid::InvalidateEditor() {
  // With no cell remembered, UpdateEdit takes the current one as new and reads mask and text
  // again.
  FInplaceCol = FInplaceRow = -1;
  UpdateEdit();
}

void TCustomGrid::InvalidateCell(Integer ACol, Integer ARow) {
  if (!HandleAllocated()) return;
  TRect R = CellRect(ACol, ARow);
  if (R.IsEmpty()) return;
  // One pixel more on each side, to take in what is drawn at the cell's edge.
  InflateRect(R, 1, 1);
  InvalidateRect(WindowHandle(), &R, false);
}

void TCustomGrid::InvalidateCol(Integer ACol) {
  for (Integer R = 0; R < RowCount(); ++R) {
    if (R >= FFixedRows && R < FTopLeft.Y) continue;
    if (CellRect(ACol, R).IsEmpty() && R >= FTopLeft.Y) break;
    InvalidateCell(ACol, R);
  }
}

void TCustomGrid::InvalidateRow(Integer ARow) {
  for (Integer C = 0; C < ColCount(); ++C) {
    if (C >= FFixedCols && C < FTopLeft.X) continue;
    if (CellRect(C, ARow).IsEmpty() && C >= FTopLeft.X) break;
    InvalidateCell(C, ARow);
  }
}

// --- Keyboard --------------------------------------------------------------

void TCustomGrid::WMGetDlgCode(TMessage& M) {
  M.Result = DLGC_WANTARROWS | DLGC_WANTCHARS;
  if (FOptions.Contains(goTabs)) M.Result |= DLGC_WANTTAB;
  if (FOptions.Contains(goEditing)) M.Result |= DLGC_WANTCHARS;
}

void TCustomGrid::KeyDown(Word& Key, TShiftState Shift) {
  // OnKeyDown may free the grid (closing its form).
  TComponentWatch Watch(this);
  TCustomControl::KeyDown(Key, Shift);
  // The handler runs first and may set Key to 0 to keep the grid from acting on it.
  if (Key != 0 && !Watch.Gone()) GridKeyDown(Key, Shift);
}

// Turns a key into a new current cell. Targets are worked out freely in the switch and clamped
// after it. Keys that are not used return with Key unchanged; a used key is set to 0 even when the
// cell stays where it is.
void TCustomGrid::GridKeyDown(Word& Key, TShiftState Shift) {
  if (!CanGridAcceptKey(Key, Shift)) return;
  // Scrolling tells OnTopLeftChanged, which may free the grid.
  TComponentWatch Watch(this);
  const bool Ctrl = Shift.Contains(ssCtrl);
  const bool RowSelect = FOptions.Contains(goRowSelect);
  Integer NewCol = FCurrent.X, NewRow = FCurrent.Y;
  Integer Page = std::max(1, VisibleRowCount());
  Integer LastCol = ColCount() - 1, LastRow = RowCount() - 1;
  // Steps over hidden columns and rows.
  auto StepRow = [&](Integer From, Integer Dir) {
    // Goes on in the same direction while rows are hidden. If it runs out of the grid or into the
    // fixed rows the result is From, so the current row does not move.
    Integer R = From + Dir;
    while (R >= FFixedRows && R <= LastRow && FRowHeights[size_t(R)] <= 0) R += Dir;
    return (R < FFixedRows || R > LastRow) ? From : R;
  };
  auto StepCol = [&](Integer From, Integer Dir) {
    Integer C = From + Dir;
    while (C >= FFixedCols && C <= LastCol && FColWidths[size_t(C)] <= 0) C += Dir;
    return (C < FFixedCols || C > LastCol) ? From : C;
  };
  switch (Key) {
    case VK_UP: NewRow = StepRow(NewRow, -1); break;
    case VK_DOWN: NewRow = StepRow(NewRow, 1); break;
    case VK_LEFT:
      // With the whole row selected there is no column to move to, so Left and Right scroll the
      // view instead.
      if (RowSelect) MoveTopLeft(FTopLeft.X - 1, FTopLeft.Y);
      else NewCol = StepCol(NewCol, -1);
      break;
    case VK_RIGHT:
      if (RowSelect) MoveTopLeft(FTopLeft.X + 1, FTopLeft.Y);
      else NewCol = StepCol(NewCol, 1);
      break;
    case VK_PRIOR:
      NewRow -= Page;
      // The view moves by the same number of rows as the current one, so the cell keeps its place
      // on the screen where the ends of the grid allow it.
      MoveTopLeft(FTopLeft.X, FTopLeft.Y - Page);
      break;
    case VK_NEXT:
      NewRow += Page;
      MoveTopLeft(FTopLeft.X, FTopLeft.Y + Page);
      break;
    case VK_HOME:
      if (Ctrl || RowSelect) NewRow = FFixedRows;
      else NewCol = FFixedCols;
      break;
    case VK_END:
      if (Ctrl || RowSelect) NewRow = LastRow;
      else NewCol = LastCol;
      break;
    case VK_TAB: {
      if (!FOptions.Contains(goTabs) || Shift.Contains(ssAlt)) return;
      bool Back = Shift.Contains(ssShift);
      Integer C = NewCol, R = NewRow;
      do {
        if (Back) {
          // Runs through the cells like lines of text and wraps at the ends. With 5 columns, 1
          // fixed, Tab from column 4 of row 2 goes to column 1 of row 3, and Shift+Tab goes back.
          // The loop passes hidden cells and stops at the starting cell if there is no other.
          if (--C < FFixedCols) { C = LastCol; if (--R < FFixedRows) R = LastRow; }
        } else {
          if (++C > LastCol) { C = FFixedCols; if (++R > LastRow) R = FFixedRows; }
        }
      } while ((FColWidths[size_t(C)] <= 0 || FRowHeights[size_t(R)] <= 0) && !(C == NewCol && R == NewRow));
      NewCol = C;
      NewRow = R;
      // Shift meant backwards here; left in, it would extend the selection further down.
      Shift.Exclude(ssShift);
      break;
    }
    case VK_F2:
      if (FOptions.Contains(goEditing)) SetEditorMode(true);
      Key = 0;
      return;
    default:
      return;
  }
  Key = 0;
  if (Watch.Gone()) return;
  // The lower bounds are held to the last index so that std::clamp gets them in order.
  NewCol = std::clamp(NewCol, std::min(FFixedCols, LastCol), LastCol);
  NewRow = std::clamp(NewRow, std::min(FFixedRows, LastRow), LastRow);
  bool Extend = Shift.Contains(ssShift) && FOptions.Contains(goRangeSelect);
  if (NewCol != FCurrent.X || NewRow != FCurrent.Y) FocusCell(NewCol, NewRow, !Extend);
}

void TCustomGrid::KeyPress(Char& Key) {
  TCustomControl::KeyPress(Key);
  // The inherited method may have cleared the key. Without goEditing no character means anything
  // to the grid.
  if (Key == 0 || !FOptions.Contains(goEditing)) return;
  if (Key == '\r') {
    // Enter opens the editor and closes it again. One that is always shown has nothing to toggle,
    // but the key is used up all the same.
    if (!FOptions.Contains(goAlwaysShowEditor)) {
      if (FEditorMode && FInplaceEdit && FInplaceEdit->Visible()) HideEditor();
      else ShowEditor();
    }
    Key = 0;
    return;
  }
  if (Key == '\x1b') {
    if (FInplaceEdit && FInplaceEdit->Visible()) {
      // Escape brings back the text the cell had when the editor opened.
      FInplaceEdit->FUpdating = true;
      // FUpdating keeps Change from reporting the text; UpdateText then writes it once, when the
      // editor again holds what the cell had at the start.
      FInplaceEdit->SetEditText(FInplaceEdit->FOriginal);
      FInplaceEdit->FUpdating = false;
      // OnSetEditText may free the grid (closing its form), or the editor.
      TComponentWatch Watch(this);
      UpdateText();
      if (Watch.Gone() || !FInplaceEdit) {
        Key = 0;
        return;
      }
      FInplaceEdit->SetModified(false);
      if (!FOptions.Contains(goAlwaysShowEditor)) HideEditor();
      else FInplaceEdit->SelectAll();
    }
    Key = 0;
    return;
  }
  // The rest of a character whose first byte opened the editor follows it.
  if ((Byte(Key) & 0xC0) == 0x80 && FInplaceEdit && FInplaceEdit->Visible()) {
    // In UTF-8 "é" is C3 A9. C3 opens the editor further down; A9 has 10 as its top bits and is
    // sent after it, so the character arrives whole.
    SendMessage(FInplaceEdit->Handle(), WM_CHAR, WPARAM(Byte(Key)), 0);
    Key = 0;
    return;
  }
  if (Byte(Key) < 32 || FEditorMode || !CanEditAcceptKey(Key)) return;
  TComponentWatch Watch(this);
  ShowEditor();
  if (Watch.Gone()) {
    Key = 0;
    return;
  }
  if (FInplaceEdit && FInplaceEdit->Visible()) {
    // The key that opened the editor is its first input. UpdateEdit has selected the whole text,
    // so typing replaces the cell's content.
    SendMessage(FInplaceEdit->Handle(), WM_CHAR, WPARAM(Byte(Key)), 0);
    Key = 0;
  }
}

// --- Mouse -----------------------------------------------------------------

void TCustomGrid::MouseDown(TMouseButton Button, TShiftState Shift, Integer X, Integer Y) {
  if (Button != mbLeft) {
    TCustomControl::MouseDown(Button, Shift, X, Y);
    return;
  }
  // OnEnter, OnSelectCell, OnClick and the editor's handlers may free the
  // grid (closing its form): nothing goes on with it then.
  TComponentWatch Watch(this);
  if (CanFocus() && !Focused()) SetFocus();
  if (Watch.Gone()) return;
  // The editor kept the focus (its text refused): the press ends there.
  if (!FOptions.Contains(goAlwaysShowEditor) && FInplaceEdit && FInplaceEdit->Visible() &&
      FInplaceEdit->Focused())
    return;
  TGridState State;
  // The boundary is stored in members here, because MouseUp needs it to work out the new size.
  CalcSizingState(X, Y, State, FSizingIndex, FSizingPos, FSizingOfs);
  if (State != gsNormal) {
    // The editor is hidden for the time of the drag, with FEditorMode kept; MouseUp shows it again
    // on the resized cell.
    FGridState = State;
    HideEdit();
    if (Watch.Gone()) return;
    TCustomControl::MouseDown(Button, Shift, X, Y);
    return;
  }
  TGridCoord Cell = MouseCoord(X, Y);
  if (Cell.X >= 0) {
    if (Cell.Y < FFixedRows && Cell.X >= FFixedCols && FOptions.Contains(goColMoving)) {
      FGridState = gsColMoving;
      // Start and target are the same at first, so a plain click on a heading moves nothing.
      FMoveIndex = FMovePos = Cell.X;
    } else if (Cell.X < FFixedCols && Cell.Y >= FFixedRows && FOptions.Contains(goRowMoving)) {
      FGridState = gsRowMoving;
      FMoveIndex = FMovePos = Cell.Y;
    } else if (Cell.X >= FFixedCols && Cell.Y >= FFixedRows) {
      bool Extend = Shift.Contains(ssShift) && FOptions.Contains(goRangeSelect);
      // A click on the cell that is already current opens the editor; a click elsewhere only goes
      // there. The second press of a double click is left to DblClick.
      if (!Extend && Cell == FCurrent && FOptions.Contains(goEditing) && !Shift.Contains(ssDouble)) {
        ShowEditor();
      } else {
        FocusCell(Cell.X, Cell.Y, !Extend);
        if (!Watch.Gone() && FOptions.Contains(goRangeSelect)) FGridState = gsSelecting;
      }
      if (Watch.Gone()) return;
    }
  }
  TCustomControl::MouseDown(Button, Shift, X, Y);
}

void TCustomGrid::MouseMove(TShiftState Shift, Integer X, Integer Y) {
  switch (FGridState) {
    case gsSelecting: {
      TGridCoord Cell = MouseCoord(X, Y);
      if (Cell.X >= FFixedCols && Cell.Y >= FFixedRows && !(Cell == FCurrent)) {
        // OnSelectCell may free the grid (closing its form).
        TComponentWatch Watch(this);
        // The anchor stays where the button went down, so the selection grows and shrinks with the
        // mouse. A cell that OnSelectCell refuses is not taken in.
        MoveCurrent(Cell.X, Cell.Y, false, true);
        if (Watch.Gone()) return;
      }
      break;
    }
    case gsColMoving: {
      // The height is held inside the band of fixed rows, so the drag goes on when the mouse slips
      // below it. With a band of 25 pixels Y is at most 24. The column is moved on release; here
      // only the target is noted.
      TGridCoord Cell = MouseCoord(X, std::min(Y, std::max(0, FixedHeight() - 1)));
      if (Cell.X >= FFixedCols) FMovePos = Cell.X;
      break;
    }
    case gsRowMoving: {
      TGridCoord Cell = MouseCoord(std::min(X, std::max(0, FixedWidth() - 1)), Y);
      if (Cell.Y >= FFixedRows) FMovePos = Cell.Y;
      break;
    }
    default:
      break;
  }
  TCustomControl::MouseMove(Shift, X, Y);
}

void TCustomGrid::MouseUp(TMouseButton Button, TShiftState Shift, Integer X, Integer Y) {
  // OnTopLeftChanged, OnColumnMoved, OnRowMoved and the editor's handlers
  // may free the grid (closing its form).
  TComponentWatch Watch(this);
  TGridState State = FGridState;
  // Back to normal before any handler runs, so a mouse message arriving meanwhile does not
  // continue the drag.
  FGridState = gsNormal;
  switch (State) {
    case gsColSizing: {
      // The boundary follows the mouse: the column's new width is what
      // lies between its left edge and the mouse.
      Integer Delta = (X - FSizingOfs) - FSizingPos;
      // Pressed at 63 for a boundary at 65 and released at 83, Delta is (83 + 2) - 65 = 20, so 64
      // becomes 84. The minimum of 1 keeps a drag from hiding the column, which the mouse could
      // not size open again.
      SetColWidths(FSizingIndex, std::max(1, AddSize(FColWidths[size_t(FSizingIndex)], Delta)));
      break;
    }
    case gsRowSizing: {
      Integer Delta = (Y - FSizingOfs) - FSizingPos;
      SetRowHeights(FSizingIndex, std::max(1, AddSize(FRowHeights[size_t(FSizingIndex)], Delta)));
      break;
    }
    case gsColMoving:
      if (FMovePos != FMoveIndex) MoveColumn(FMoveIndex, FMovePos);
      break;
    case gsRowMoving:
      if (FMovePos != FMoveIndex) MoveRow(FMoveIndex, FMovePos);
      break;
    default:
      break;
  }
  if (Watch.Gone()) return;
  if (State == gsColSizing || State == gsRowSizing) UpdateEdit();
  if (Watch.Gone()) return;
  TCustomControl::MouseUp(Button, Shift, X, Y);
}

void TCustomGrid::DblClick() {
  // OnDblClick may free the grid (closing its form).
  TComponentWatch Watch(this);
  TCustomControl::DblClick();
  if (Watch.Gone()) return;
  // No position comes with a double click, so the cursor is asked. It may be over another cell or
  // none, and the editor opens for the current one only.
  TPoint P = ScreenToClient(Mouse->GetCursorPos());
  TGridCoord Cell = MouseCoord(P.X, P.Y);
  if (Cell == FCurrent && FOptions.Contains(goEditing) && !FEditorMode) ShowEditor();
}

void TCustomGrid::CMCancelMode(TMessage& M) {
  FGridState = gsNormal;
  // Passed on so that an editor with an open list closes it when another control is clicked.
  if (FInplaceEdit) FInplaceEdit->Perform(CM_CANCELMODE, M.WParam, M.LParam);
  inherited::Dispatch(M);
}

void TCustomGrid::WMFocus(TMessage& M) {
  // The focus handlers and the editor's (shown on focus) may free the grid.
  TComponentWatch Watch(this);
  inherited::Dispatch(M);
  if (Watch.Gone()) return;
  if (M.Msg == WM_SETFOCUS && FOptions.Contains(goAlwaysShowEditor)) ShowEditor();
  if (Watch.Gone()) return;
  // Serves gaining and losing the focus, since the current cell looks different in each. With row
  // selection the whole row does, hence the full repaint.
  InvalidateCell(FCurrent.X, FCurrent.Y);
  if (FOptions.Contains(goRowSelect)) Invalidate();
}

void TCustomGrid::WMSetCursorGrid(TWMSetCursor& M) {
  TPoint P = ScreenToClient(Mouse->GetCursorPos());
  TGridState State = FGridState;
  if (State == gsNormal) {
    Integer I, Pos, Ofs;
    // While nothing is dragged the cursor depends on the boundary below it. During a drag the
    // stored state decides, so the cursor stays when the mouse runs ahead of the boundary.
    CalcSizingState(P.X, P.Y, State, I, Pos, Ofs);
  }
  if (State == gsColSizing || State == gsRowSizing) {
    ::vcl::SetCursor(Screen->Cursors(State == gsColSizing ? crHSplit : crVSplit));
    M.Result = 1;
    return;
  }
  inherited::Dispatch(reinterpret_cast<TMessage&>(M));
}

void TCustomGrid::CMFontChanged(TMessage& M) {
  inherited::Dispatch(M);
  if (FInplaceEdit) FInplaceEdit->SetFont(GetFont());
}

// With the default drawing a paint fills every cell, the lines between them
// (when both kinds are drawn) and what lies beyond the last column and row:
// an erase first would only fill the client area twice.
void TCustomGrid::WMEraseBkgndGrid(TWMEraseBkgnd& M) {
  // Room for a line is left as soon as one option of a direction is on, and Paint fills it in that
  // direction. With one direction off the answer is no and the erase is kept.
  const bool LinesFilled =
      FGridLineWidth <= 0 || ((FOptions.Contains(goVertLine) || FOptions.Contains(goFixedVertLine)) &&
                              (FOptions.Contains(goHorzLine) || FOptions.Contains(goFixedHorzLine)));
  if (FDefaultDrawing && LinesFilled) {
    M.Result = 1;
    return;
  }
  inherited::Dispatch(reinterpret_cast<TMessage&>(M));
}

// --- Painting --------------------------------------------------------------

void TCustomGrid::DrawCell(Integer ACol, Integer ARow, TRect ARect, TGridDrawState AState) {
  if (OnDrawCell) OnDrawCell(this, ACol, ARow, ARect, AState);
}

void TCustomGrid::PaintCell(Integer ACol, Integer ARow, const TRect& ARect, TGridDrawState AState) {
  if (FDefaultDrawing) {
    TCanvas* C = Canvas();
    C->Brush()->SetStyle(bsSolid);
    if (AState.Contains(gdFixed)) {
      C->Brush()->SetColor(FFixedColor);
    } else if (AState.Contains(gdSelected)) {
      C->Brush()->SetColor(clHighlight);
      // This changes the canvas font for good. Paint sets the grid's font again before each cell,
      // so the highlight colour does not reach the next one.
      C->Font()->SetColor(clHighlightText);
    } else {
      C->Brush()->SetColor(GetColor());
    }
    C->FillRect(ARect);
  }
  // The handler draws last, over the filled background. Without default drawing it gets the cell
  // untouched.
  DrawCell(ACol, ARow, ARect, AState);
}

void TCustomGrid::Paint3DFixed(const TRect& R) {
  TRect F = R;
  Frame3D(Canvas(), F, clBtnHighlight, clBtnShadow, 1);
}

void TCustomGrid::Paint() {
  TCanvas* C = Canvas();
  const TRect CR = GetClientRect();
  struct TSpan {
    Integer Index, Pos, Size;
  };
  auto Collect = [](Integer Fixed, Integer First, Integer Count, Integer Limit, auto SizeOf, auto Extent) {
    std::vector<TSpan> S;
    Integer Pos = 0;
    auto Add = [&](Integer I) {
      Integer E = Extent(I);
      // Size is the cell alone and Pos advances by the extent with its line, so the gap between
      // spans is where a line goes. Hidden items give no span. The position returned is the end of
      // what is drawn and may lie past the view.
      if (E > 0) S.push_back({I, Pos, SizeOf(I)});
      Pos = AddSize(Pos, E);
    };
    for (Integer I = 0; I < Fixed && Pos < Limit; ++I) Add(I);
    for (Integer I = First; I < Count && Pos < Limit; ++I) Add(I);
    return std::make_pair(S, Pos);
  };
  auto [Cols, Right] = Collect(FFixedCols, FTopLeft.X, ColCount(), CR.Right,
                               [this](Integer I) { return FColWidths[size_t(I)]; },
                               [this](Integer I) { return ExtentOfCol(I); });
  auto [Rows, Bottom] = Collect(FFixedRows, FTopLeft.Y, RowCount(), CR.Bottom,
                                [this](Integer I) { return FRowHeights[size_t(I)]; },
                                [this](Integer I) { return ExtentOfRow(I); });
  const TGridRect Sel = GetSelection();
  // The focus in the editor counts as the grid's own, so the selection does not change its look
  // when editing starts.
  const bool HasFocus = Focused() || (FInplaceEdit && FInplaceEdit->Visible() && FInplaceEdit->Focused());
  const bool RowSelect = FOptions.Contains(goRowSelect);
  const bool EditorShown = FInplaceEdit && FInplaceEdit->Visible();
  // OnDrawCell may free the grid (closing its form): nothing more is drawn.
  TComponentWatch Watch(this);
  for (const TSpan& RS : Rows) {
    for (const TSpan& CS : Cols) {
      TRect R(CS.Pos, RS.Pos, AddSize(CS.Pos, CS.Size), AddSize(RS.Pos, RS.Size));
      TGridDrawState State;
      bool Fixed = CS.Index < FFixedCols || RS.Index < FFixedRows;
      bool IsCurrent = CS.Index == FCurrent.X && RS.Index == FCurrent.Y;
      if (Fixed) {
        State.Include(gdFixed);
      } else {
        if (IsCurrent && HasFocus) State.Include(gdFocused);
        bool InSel = Sel.Contains(CS.Index, RS.Index);
        // Other cells of the range always show as selected. The current one stands out by its
        // focus mark instead and is filled as selected only with goRowSelect, or with
        // goDrawFocusSelected while the grid has the focus.
        if (InSel && (!IsCurrent || RowSelect || FOptions.Contains(goDrawFocusSelected) || !HasFocus))
          State.Include(gdSelected);
        if (InSel && !HasFocus && !RowSelect && IsCurrent) State.Exclude(gdSelected);
      }
      // The editor's window covers this cell, so drawing it would be wasted and could flicker.
      if (EditorShown && CS.Index == FInplaceCol && RS.Index == FInplaceRow) continue;
      C->SetFont(GetFont());
      PaintCell(CS.Index, RS.Index, R, State);
      if (Watch.Gone()) return;
      if (FDefaultDrawing && Fixed && GetCtl3D() &&
          (FOptions.Contains(goFixedVertLine) || FOptions.Contains(goFixedHorzLine)))
        Paint3DFixed(R);
      if (FDefaultDrawing && State.Contains(gdFocused) && !RowSelect) {
        C->Brush()->SetColor(GetColor());
        C->Font()->SetColor(clWindowText);
        C->DrawFocusRect(R);
      }
    }
    if (FDefaultDrawing && RowSelect && HasFocus && RS.Index == FCurrent.Y && !Cols.empty()) {
      Integer L = FixedWidth();
      C->Brush()->SetColor(GetColor());
      C->Font()->SetColor(clWindowText);
      // One focus rectangle around the scrolled part of the row takes the place of one per cell.
      // The line after the last column is left outside it.
      C->DrawFocusRect(TRect(L, RS.Pos, Right - (Cols.back().Index >= FFixedCols ? FGridLineWidth : 0), AddSize(RS.Pos, RS.Size)));
    }
  }
  // Grid lines: one stroke per boundary, in the colour of the part it crosses.
  const Integer FH = FixedHeight(), FW = FixedWidth();
  auto Line = [&](const TRect& R, TColor Color) {
    C->Brush()->SetStyle(bsSolid);
    C->Brush()->SetColor(Color);
    C->FillRect(R);
  };
  const TColor FixedLine = clBlack, NormalLine = clSilver;
  if (FGridLineWidth > 0) {
    const bool VLines = FOptions.Contains(goVertLine) || FOptions.Contains(goFixedVertLine);
    const bool HLines = FOptions.Contains(goHorzLine) || FOptions.Contains(goFixedHorzLine);
    if (VLines) {
      for (const TSpan& CS : Cols) {
        Integer X = AddSize(CS.Pos, CS.Size);
        bool FixedCol = CS.Index < FFixedCols;
        if (FixedCol) {
          Line(TRect(X, 0, AddSize(X, FGridLineWidth), Bottom),
               FOptions.Contains(goFixedVertLine) ? FixedLine : FFixedColor);
        } else {
          // A scrolled column's line has two parts. With fixed rows of 25 and an end at 125, 0 to
          // 25 is drawn in the fixed style and 25 to 125 in the normal one. Where the option for a
          // part is off its gap is filled with the background colour, since the erase may have
          // been skipped.
          Line(TRect(X, 0, AddSize(X, FGridLineWidth), std::min(FH, Bottom)),
               FOptions.Contains(goFixedVertLine) ? FixedLine : FFixedColor);
          if (Bottom > FH)
            Line(TRect(X, FH, AddSize(X, FGridLineWidth), Bottom), FOptions.Contains(goVertLine) ? NormalLine : GetColor());
        }
      }
    }
    if (HLines) {
      // Drawn after the vertical lines, so the crossings take the colour of the horizontal ones.
      for (const TSpan& RS : Rows) {
        Integer Y = AddSize(RS.Pos, RS.Size);
        bool FixedRow = RS.Index < FFixedRows;
        if (FixedRow) {
          Line(TRect(0, Y, Right, AddSize(Y, FGridLineWidth)), FOptions.Contains(goFixedHorzLine) ? FixedLine : FFixedColor);
        } else {
          Line(TRect(0, Y, std::min(FW, Right), AddSize(Y, FGridLineWidth)),
               FOptions.Contains(goFixedHorzLine) ? FixedLine : FFixedColor);
          if (Right > FW)
            Line(TRect(FW, Y, Right, AddSize(Y, FGridLineWidth)), FOptions.Contains(goHorzLine) ? NormalLine : GetColor());
        }
      }
    }
  }
  // What lies beyond the last column and row.
  C->Brush()->SetStyle(bsSolid);
  C->Brush()->SetColor(GetColor());
  // The right strip has the full height and the bottom one ends where it begins, so no corner is
  // filled twice.
  if (Right < CR.Right) C->FillRect(TRect(Right, 0, CR.Right, CR.Bottom));
  if (Bottom < CR.Bottom) C->FillRect(TRect(0, Bottom, std::min(Right, CR.Right), CR.Bottom));
}

// ---------------------------------------------------------------------------
// TDrawGrid
// ---------------------------------------------------------------------------
VCL_CLASS_EX(TDrawGrid, TCustomGrid, &DefaultFactory<TDrawGrid>, {
  Published<TDrawGrid>(Rec)
      .Prop("ColCount", &TDrawGrid::GetColCount, &TDrawGrid::SetColCount).Default(5)
      .Prop("RowCount", &TDrawGrid::GetRowCount, &TDrawGrid::SetRowCount).Default(5)
      .Prop("FixedCols", &TDrawGrid::GetFixedCols, &TDrawGrid::SetFixedCols).Default(1)
      .Prop("FixedRows", &TDrawGrid::GetFixedRows, &TDrawGrid::SetFixedRows).Default(1)
      .Prop("DefaultColWidth", &TDrawGrid::GetDefaultColWidth, &TDrawGrid::SetDefaultColWidth).Default(64)
      .Prop("DefaultRowHeight", &TDrawGrid::GetDefaultRowHeight, &TDrawGrid::SetDefaultRowHeight).Default(24)
      .Prop("GridLineWidth", &TDrawGrid::GetGridLineWidth, &TDrawGrid::SetGridLineWidth).Default(1)
      .Prop("ScrollBars", &TDrawGrid::GetScrollBars, &TDrawGrid::SetScrollBars).Default(ssBoth)
      .Prop("OnSelectCell", &TDrawGrid::OnSelectCell)
      .Prop("OnDrawCell", &TDrawGrid::OnDrawCell)
      .Prop("OnGetEditMask", &TDrawGrid::OnGetEditMask)
      .Prop("OnGetEditText", &TDrawGrid::OnGetEditText)
      .Prop("OnSetEditText", &TDrawGrid::OnSetEditText)
      .Prop("OnTopLeftChanged", &TDrawGrid::OnTopLeftChanged)
      .Prop("OnRowMoved", &TDrawGrid::OnRowMoved);
})

// ---------------------------------------------------------------------------
// TStringGrid
// ---------------------------------------------------------------------------
VCL_CLASS_EX(TStringGridStrings, TStrings, nullptr, (void)0)

Integer TStringGridStrings::GetCount() const { return FIsCol ? FGrid->RowCount() : FGrid->ColCount(); }

// The list is a view on one column or row and holds no text itself. FIndex is the fixed coordinate
// and Index runs along the other one.
String TStringGridStrings::Get(Integer Index) const {
  if (Index < 0 || Index >= GetCount()) GridError(SIndexOutOfRange);
  return FIsCol ? FGrid->GetCells(FIndex, Index) : FGrid->GetCells(Index, FIndex);
}

void TStringGridStrings::Put(Integer Index, const String& S) {
  if (Index < 0 || Index >= GetCount()) GridError(SIndexOutOfRange);
  if (FIsCol) FGrid->SetCells(FIndex, Index, S);
  else FGrid->SetCells(Index, FIndex, S);
}

TObject* TStringGridStrings::GetObject(Integer Index) const {
  if (Index < 0 || Index >= GetCount()) GridError(SIndexOutOfRange);
  return FIsCol ? FGrid->GetObjects(FIndex, Index) : FGrid->GetObjects(Index, FIndex);
}

void TStringGridStrings::PutObject(Integer Index, TObject* AObject) {
  if (Index < 0 || Index >= GetCount()) GridError(SIndexOutOfRange);
  if (FIsCol) FGrid->SetObjects(FIndex, Index, AObject);
  else FGrid->SetObjects(Index, FIndex, AObject);
}

// Empties the cells and drops their objects; Count stays, as it is the size of the grid.
void TStringGridStrings::Clear() {
  for (Integer I = 0; I < GetCount(); ++I) {
    Put(I, String());
    PutObject(I, nullptr);
  }
}

// A row or column has as many cells as the grid: it cannot grow or shrink.
void TStringGridStrings::Delete(Integer Index) { GridError(SIndexOutOfRange); }
void TStringGridStrings::Insert(Integer Index, const String& S) { GridError(SIndexOutOfRange); }

// Add fills the first empty cell, as adding to a fixed-size list can.
Integer TStringGridStrings::Add(const String& S) {
  for (Integer I = 0; I < GetCount(); ++I)
    if (Get(I).empty()) {
      Put(I, S);
      return I;
    }
  // No cell was empty. GridError throws, so no result is needed here.
  GridError(SIndexOutOfRange);
}

void TStringGridStrings::Assign(TPersistent* Source) {
  auto* S = dynamic_cast<TStrings*>(Source);
  if (!S) {
    TStrings::Assign(Source);
    return;
  }
  Integer N = GetCount();
  for (Integer I = 0; I < N; ++I) {
    // Covers all cells of the row or column: a source of 3 lines on 5 cells clears the last two,
    // and lines past the end are left out.
    Put(I, I < S->Count() ? S->Get(I) : String());
    PutObject(I, I < S->Count() ? S->GetObject(I) : nullptr);
  }
}

VCL_CLASS_EX(TStringGrid, TDrawGrid, &DefaultFactory<TStringGrid>, (void)0)

TStringGrid::TStringGrid(TComponent* AOwner) : TDrawGrid(AOwner) {}

TStringGrid::~TStringGrid() = default;

void TStringGrid::CheckCell(Integer ACol, Integer ARow) const {
  if (ACol < 0 || ARow < 0 || ACol >= ColCount() || ARow >= RowCount()) GridError(SIndexOutOfRange);
}

String TStringGrid::GetCells(Integer ACol, Integer ARow) const {
  CheckCell(ACol, ARow);
  // Cells are kept in a map keyed by row first and column second. A cell without text and object
  // has no entry, so a large empty grid costs nothing and reading does not create one.
  auto It = FCells.find({ARow, ACol});
  return It == FCells.end() ? String() : It->second.Text;
}

void TStringGrid::SetCells(Integer ACol, Integer ARow, const String& V) {
  CheckCell(ACol, ARow);
  auto Key = std::make_pair(ARow, ACol);
  auto It = FCells.find(Key);
  if (It == FCells.end()) {
    if (V.empty()) return;
    It = FCells.emplace(Key, TCell()).first;
  }
  if (It->second.Text == V) return;
  It->second.Text = V;
  // Keeps the rule that an entry has text or an object; a cell emptied of both goes away.
  if (It->second.Text.empty() && !It->second.Object) FCells.erase(It);
  InvalidateCell(ACol, ARow);
  // Text set by the program is loaded into an editor open on that cell. When the change came from
  // the editor the two texts are equal, which ends the circle of editor, grid and editor.
  if (FInplaceEdit && FInplaceEdit->Visible() && ACol == FInplaceCol && ARow == FInplaceRow &&
      FInplaceEdit->GetEditText() != V) {
    FInplaceEdit->UpdateContents();
  }
}

TObject* TStringGrid::GetObjects(Integer ACol, Integer ARow) const {
  CheckCell(ACol, ARow);
  auto It = FCells.find({ARow, ACol});
  return It == FCells.end() ? nullptr : It->second.Object;
}

void TStringGrid::SetObjects(Integer ACol, Integer ARow, TObject* V) {
  CheckCell(ACol, ARow);
  auto Key = std::make_pair(ARow, ACol);
  auto It = FCells.find(Key);
  if (It == FCells.end()) {
    if (!V) return;
    It = FCells.emplace(Key, TCell()).first;
  }
  // The grid keeps the bare pointer; nothing here frees the object when it is replaced or its cell
  // is dropped.
  It->second.Object = V;
  if (It->second.Text.empty() && !It->second.Object) FCells.erase(It);
}

TStrings* TStringGrid::Cols(Integer Index) {
  if (Index < 0 || Index >= ColCount()) GridError(SIndexOutOfRange);
  // The list is made on first use and kept, so asking again gives the same pointer. The grid owns
  // it, and it lasts until ChangeSize drops its column.
  auto& L = FColLists[Index];
  if (!L) L = std::make_unique<TStringGridStrings>(this, Index, true);
  return L.get();
}

TStrings* TStringGrid::Rows(Integer Index) {
  if (Index < 0 || Index >= RowCount()) GridError(SIndexOutOfRange);
  auto& L = FRowLists[Index];
  if (!L) L = std::make_unique<TStringGridStrings>(this, Index, false);
  return L.get();
}

void TStringGrid::ChangeSize(Integer NewColCount, Integer NewRowCount) {
  // Cells that fall outside the grid are gone, as are the lists of lost rows and columns.
  for (auto It = FCells.begin(); It != FCells.end();) {
    // The first part of the key is the row, the second the column.
    if (It->first.first >= NewRowCount || It->first.second >= NewColCount) It = FCells.erase(It);
    else ++It;
  }
  // The map is ordered, so with 3 columns left all lists from index 3 on go at once. A pointer got
  // from Cols for such a column is no longer valid.
  FColLists.erase(FColLists.lower_bound(NewColCount), FColLists.end());
  FRowLists.erase(FRowLists.lower_bound(NewRowCount), FRowLists.end());
  TDrawGrid::ChangeSize(NewColCount, NewRowCount);
}

void TStringGrid::MoveCells(bool Cols, Integer FromIndex, Integer ToIndex) {
  // Built as a new map because keys cannot be changed in place, and a cell moved within the old
  // one could land on one not yet moved. MovedIndex never joins two indexes, so no cell is lost.
  std::map<std::pair<Integer, Integer>, TCell> Moved;
  for (auto& [Key, Cell] : FCells) {
    auto K = Key;
    Integer& I = Cols ? K.second : K.first;
    I = MovedIndex(I, FromIndex, ToIndex);
    Moved.emplace(K, std::move(Cell));
  }
  FCells.swap(Moved);
}

void TStringGrid::ColumnMoved(Integer FromIndex, Integer ToIndex) {
  // The cells move before the event is raised, so a handler reads them at their new places.
  MoveCells(true, FromIndex, ToIndex);
  TDrawGrid::ColumnMoved(FromIndex, ToIndex);
}

void TStringGrid::RowMoved(Integer FromIndex, Integer ToIndex) {
  MoveCells(false, FromIndex, ToIndex);
  TDrawGrid::RowMoved(FromIndex, ToIndex);
}

void TStringGrid::DrawCell(Integer ACol, Integer ARow, TRect ARect, TGridDrawState AState) {
  if (FDefaultDrawing) {
    auto It = FCells.find({ARow, ACol});
    if (It != FCells.end() && !It->second.Text.empty()) {
      // The grid has filled the cell: the text goes over it.
      TCanvas* C = Canvas();
      TBrushStyle Saved = C->Brush()->GetStyle();
      // With a clear brush TextRect leaves the background alone, so the selection colour under the
      // text remains. The old style is put back before OnDrawCell runs, which then draws over the
      // text.
      C->Brush()->SetStyle(bsClear);
      C->TextRect(ARect, ARect.Left + 2, ARect.Top + 2, It->second.Text);
      C->Brush()->SetStyle(Saved);
    }
  }
  TDrawGrid::DrawCell(ACol, ARow, ARect, AState);
}

String TStringGrid::GetEditText(Integer ACol, Integer ARow) {
  String Text = GetCells(ACol, ARow);
  // The handler receives the cell's own text and may change what is offered for editing.
  if (OnGetEditText) OnGetEditText(this, ACol, ARow, Text);
  return Text;
}

void TStringGrid::SetEditText(Integer ACol, Integer ARow, const String& Value) {
  // Stored before OnSetEditText is raised, so the handler finds the new text in the cell. The
  // event comes last, since it may free the grid.
  SetCells(ACol, ARow, Value);
  TDrawGrid::SetEditText(ACol, ARow, Value);
}

}  // namespace vcl
