/*
 * Registers the rich edit classes and wraps a set of helper functions as members. Zoom, undo and
 * link detection keep no state in this class: each accessor passes the control itself to a helper.
 * Link clicks are handled in MouseDown, which finds the link first and reports it after the
 * inherited handling.
 */
#include "KxRichEdit.h"

#include "TypInfo.h"
#include "vcl/ComCtrls.RichEdit.extras.h"

namespace kx {

VCL_CLASS_EX(TKxCustomRichEdit, TCustomRichEdit, nullptr, {
  PublishExWinControl<TKxCustomRichEdit>(Rec);
  Published<TKxCustomRichEdit>(Rec).RedeclareDefaults({{"Cursor", crIBeam}, {"ParentColor", 0}, {"Color", clWindow}, {"TabStop", 1}});
})
VCL_CLASS_EX(TKxRichEdit, TKxCustomRichEdit, &DefaultFactory<TKxRichEdit>, {
  Published<TKxRichEdit>(Rec)
      .Prop("HideScrollBars", &TKxRichEdit::GetHideScrollBars, &TKxRichEdit::SetHideScrollBars).Default(true)
      .Prop("Lines", &TKxRichEdit::GetLines, &TKxRichEdit::SetLines)
      .Redeclare("Caption").Stored(false)  // the text is written as Lines
      .Prop("PlainText", &TKxRichEdit::GetPlainText, &TKxRichEdit::SetPlainText).Default(false)
      .Prop("ReadOnly", &TKxRichEdit::GetReadOnly, &TKxRichEdit::SetReadOnly).Default(false)
      .Prop("OnChange", &TKxRichEdit::OnChange)
      .Prop("OnResizeRequest", &TKxRichEdit::OnResizeRequest)
      .Prop("OnSelectionChange", &TKxRichEdit::OnSelectionChange);
})

TKxCustomRichEdit::TKxCustomRichEdit(TComponent* AOwner) : TKxExWinControlT<TCustomRichEdit>(AOwner) {
  // Every new control starts with an undo limit of 100 and link detection switched on;
  // SetUndoLimit and SetAutoURLDetect change the same settings later.
  SetRichEditUndoLimit(this, 100);
  SetRichEditDetectUrls(this, true);
}

Integer TKxCustomRichEdit::GetZoom() const { return RichEditZoom(this); }
void TKxCustomRichEdit::SetZoom(Integer V) { SetRichEditZoom(this, V); }
Integer TKxCustomRichEdit::GetUndoLimit() const { return RichEditUndoLimit(this); }
void TKxCustomRichEdit::SetUndoLimit(Integer V) { SetRichEditUndoLimit(this, V); }
bool TKxCustomRichEdit::CanUndo() const { return RichEditCanUndo(this); }
void TKxCustomRichEdit::Undo() { RichEditUndo(this); }
void TKxCustomRichEdit::Redo() { RichEditRedo(this); }
bool TKxCustomRichEdit::GetAutoURLDetect() const { return RichEditDetectUrls(this); }
void TKxCustomRichEdit::SetAutoURLDetect(bool V) { SetRichEditDetectUrls(this, V); }

// Answers the message with 1 when the helper reports success and 0 otherwise, a result that the
// Undo method drops.
void TKxCustomRichEdit::WMUndo(TMessage& M) { M.Result = RichEditUndo(this) ? 1 : 0; }

void TKxCustomRichEdit::MouseDown(TMouseButton Button, TShiftState Shift, Integer X, Integer Y) {
  // Looked up before the inherited call, which may run code that changes the text under the
  // pointer. Without a handler the lookup is skipped and Url stays empty.
  String Url = OnURLClick ? RichEditUrlAt(this, X, Y) : String();
  TKxExWinControlT<TCustomRichEdit>::MouseDown(Button, Shift, X, Y);
  // Last: the handler may free the edit.
  if (!Url.empty() && OnURLClick) OnURLClick(this, Url, Button);
}

void TKxCustomRichEdit::SetPlainText(bool V) {
  // Setting the current value again does nothing, so the inherited setter runs only on a real
  // change.
  if (V == GetPlainText()) return;
  // The class name is required here; an unqualified call would come back to this method.
  TCustomRichEdit::SetPlainText(V);
}

}  // namespace kx
