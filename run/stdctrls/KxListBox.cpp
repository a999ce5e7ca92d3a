/*
 * Runs a list box as a topmost popup window and completes an edit's text from list entries. Popup
 * shows the window and captures the mouse, so presses outside it also arrive in MouseDown, which
 * closes the list, while a left release after a press inside selects a row in MouseUp. CloseUp
 * undoes both the capture and the showing. The completion object works separately, on an edit and
 * a list box it is given, and finds its entry with IndexOfPrefix.
 */
#include "KxListBox.h"

#include "TypInfo.h"

namespace kx {

VCL_CLASS_EX(TKxPopupListBox, TKxExCustomListBox, &DefaultFactory<TKxPopupListBox>, {
  Published<TKxPopupListBox>(Rec)
      .Redeclare("ParentColor").Default(false)
      .Redeclare("TabStop").Default(false)
      .Redeclare("Visible").Default(false);
})

TKxPopupListBox::TKxPopupListBox(TComponent* AOwner) : TKxExCustomListBox(AOwner) {
  FVisible = false;
  FTabStop = false;
}

void TKxPopupListBox::CreateParams(TCreateParams& P) {
  TKxExCustomListBox::CreateParams(P);
  // As a popup without a parent window, the list is not clipped to the form.
  P.Style = (P.Style & ~WS_CHILD) | WS_POPUP | WS_BORDER;
  P.ExStyle = WS_EX_TOOLWINDOW | WS_EX_TOPMOST | WS_EX_NOACTIVATE;
  P.WndParent = 0;
}

void TKxPopupListBox::WndProc(TMessage& M) {
  if (M.Msg == WM_MOUSEACTIVATE) {
    // Refuses the activation but still lets the click through as a normal mouse message.
    M.Result = MA_NOACTIVATE;
    return;
  }
  TKxExCustomListBox::WndProc(M);
}

void TKxPopupListBox::Popup(const TPoint& Origin) {
  SetBounds(Origin.X, Origin.Y, Width(), Height());
  FVisible = true;
  UpdateShowing();
  SetWindowPos(Handle(), HWND_TOPMOST, Origin.X, Origin.Y, Width(), Height(), SWP_SHOWWINDOW | SWP_NOACTIVATE);
  FShown = true;
  // Holding the mouse is how a click anywhere else reaches the list.
  SetCapture(Handle());
}

void TKxPopupListBox::CloseUp() {
  if (!FShown) return;
  // Cleared before the capture is released, so a nested call returns at once.
  FShown = false;
  if (HandleAllocated() && GetCapture() == Handle()) ReleaseCapture();
  FVisible = false;
  UpdateShowing();
}

void TKxPopupListBox::Deactivate() {
  // Closed first, so the handler already finds IsShowing false.
  CloseUp();
  if (OnDeactivate) OnDeactivate(this);
}

void TKxPopupListBox::MouseDown(TMouseButton Button, TShiftState Shift, Integer X, Integer Y) {
  // The capture delivers presses from outside too, with coordinates beyond the client rectangle.
  FPressedInside = PtInRect(GetClientRect(), TPoint(X, Y));
  if (!FPressedInside) {
    Deactivate();
    return;
  }
  TKxExCustomListBox::MouseDown(Button, Shift, X, Y);
}

void TKxPopupListBox::MouseUp(TMouseButton Button, TShiftState Shift, Integer X, Integer Y) {
  TKxExCustomListBox::MouseUp(Button, Shift, X, Y);
  // A release without a press inside, such as the end of the click that opened the list, chooses
  // nothing.
  if (!FShown || !FPressedInside || Button != mbLeft) return;
  FPressedInside = false;
  Integer I = ItemAtPos(TPoint(X, Y), true);
  if (I >= 0) {
    SetItemIndex(I);
    if (OnValueSelect) OnValueSelect(this);
  }
  // The release gave the mouse back; an open list holds it again.
  if (FShown) SetCapture(Handle());
}

// An empty Prefix matches the first entry; null Items gives -1.
Integer IndexOfPrefix(TStrings* Items, const String& Prefix) {
  for (Integer I = 0; Items && I < Items->Count(); ++I) {
    String Entry = Items->Get(I);
    if (Entry.size() >= Prefix.size() && SameText(Entry.substr(0, Prefix.size()), Prefix)) return I;
  }
  return -1;
}

// ---------------------------------------------------------------------------
// TKxEditListBoxAutoComplete
// ---------------------------------------------------------------------------
VCL_CLASS_EX(TKxEditListBoxAutoComplete, TObject, nullptr, (void)0)

TKxEditListBoxAutoComplete::TKxEditListBoxAutoComplete(TCustomEdit* AEdit, TCustomListBox* AListBox)
    : FEdit(AEdit), FListBox(AListBox) {}

void TKxEditListBoxAutoComplete::AutoComplete(char32_t& Key) {
  // Codes below 32 are control keys such as Backspace, which must not trigger a completion.
  if (!FEdit || Key < 32 || FEdit->GetReadOnly()) return;
  // Fired before the list box is checked and searched, so the handler can still supply either the
  // list or its entries.
  if (OnAutoCompleteStart) OnAutoCompleteStart(this);
  if (!FListBox) return;
  String T = FEdit->GetText();
  // Only the text before the selection counts, so the tail filled in last time is replaced. With
  // "Ap" before the selection and "p" typed, Typed is "App"; the entry "Apple" then leaves "le"
  // selected, from position 3 with length 2.
  String Typed = T.substr(0, size_t(FEdit->GetSelStart())) + TypedCharText(Key);
  Integer I = IndexOfPrefix(FListBox->Items(), Typed);
  if (I < 0) return;
  String Entry = FListBox->Items()->Get(I);
  // Marks the character as used, since the new text already contains it.
  Key = 0;
  FEdit->SetText(Entry);
  FEdit->SetSelStart(Integer(Typed.size()));
  FEdit->SetSelLength(Integer(Entry.size() - Typed.size()));
  FListBox->SetItemIndex(I);
}

}  // namespace kx
