// A list box shown as a top-level popup, and the object that completes an
// edit's text from the entries of a list box as the user types.
#pragma once

#include "KxExStdCtrls.h"

namespace kx {
using namespace vcl;

// The first of Items that begins with Prefix (case ignored), or -1.
Integer IndexOfPrefix(TStrings* Items, const String& Prefix);

// A list box in a popup window of its own. Shown with Popup, it holds the
// mouse: a click outside closes it (Deactivate, OnDeactivate), a release
// inside chooses the row under the pointer (OnValueSelect). It never takes
// the activation from the form it serves.
class TKxPopupListBox : public TKxExCustomListBox {
  VCL_DECLARE_CLASS(TKxPopupListBox, TKxExCustomListBox)
 public:
  explicit TKxPopupListBox(TComponent* AOwner);
  // Shows the list with its top-left corner at Origin (screen).
  void Popup(const TPoint& Origin);
  void CloseUp();
  bool IsShowing() const { return FShown; }
  TNotifyEvent OnDeactivate;
  TNotifyEvent OnValueSelect;

  void WndProc(TMessage& M) override;

 protected:
  void CreateParams(TCreateParams& Params) override;
  virtual void Deactivate();
  void MouseDown(TMouseButton Button, TShiftState Shift, Integer X, Integer Y) override;
  void MouseUp(TMouseButton Button, TShiftState Shift, Integer X, Integer Y) override;
  bool FShown = false;
  bool FPressedInside = false;
};

// Completes an edit's text from a list box's entries: each typed character
// that makes the text the start of an entry (case ignored) fills in the
// rest of that entry, selected, and makes it the list's current row.
class TKxEditListBoxAutoComplete : public TObject {
  VCL_DECLARE_CLASS(TKxEditListBoxAutoComplete, TObject)
 public:
  TKxEditListBoxAutoComplete(TCustomEdit* AEdit, TCustomListBox* AListBox);
  TCustomEdit* GetEdit() const { return FEdit; }
  void SetEdit(TCustomEdit* V) { FEdit = V; }
  TCustomListBox* GetListBox() const { return FListBox; }
  void SetListBox(TCustomListBox* V) { FListBox = V; }
  // Handles one typed character (its code point, as OnKeyPress gets it);
  // Key becomes 0 when it was used.
  void AutoComplete(char32_t& Key);
  // Fired before each match, so the owner can fill the list.
  TNotifyEvent OnAutoCompleteStart;

 private:
  TCustomEdit* FEdit;
  TCustomListBox* FListBox;
};

}  // namespace kx
