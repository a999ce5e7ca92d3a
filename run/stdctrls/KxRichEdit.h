// The library's rich edit: the framework's rich edit with the library's
// message-dispatch layer, so data-aware and other families build on it the
// same way as on the library's other edits.
#pragma once

#include "KxExControls.h"
#include "vcl/ComCtrls.RichEdit.h"

namespace kx {
using namespace vcl;

// A click on a web address the edit shows as a link.
using TKxURLClickEvent = TEvent<void(TObject* Sender, const String& URLText, TMouseButton Button)>;

class TKxCustomRichEdit : public TKxExWinControlT<TCustomRichEdit> {
  VCL_DECLARE_CLASS(TKxCustomRichEdit, TKxExWinControlT<TCustomRichEdit>)
 public:
  explicit TKxCustomRichEdit(TComponent* AOwner);
  // Switching between rich and plain text keeps the text; what Lines read
  // and write afterwards follows the new setting.
  void SetPlainText(bool V) override;

  // Size of the text on the screen in percent (2 to 6400; printing is not
  // zoomed). Other values raise ERichEditError.
  Integer GetZoom() const;
  void SetZoom(Integer V);
  // Changes Ctrl+Z (and WM_UNDO) takes back, 100 by default; Ctrl+Y does
  // them again. A run of typing is one change; 0 keeps none.
  Integer GetUndoLimit() const;
  void SetUndoLimit(Integer V);
  bool CanUndo() const;
  void Undo();
  void Redo();
  // Web addresses in the text are drawn as links and a click on one fires
  // OnURLClick with the address (on by default).
  bool GetAutoURLDetect() const;
  void SetAutoURLDetect(bool V);
  TKxURLClickEvent OnURLClick;

  VCL_BEGIN_MESSAGE_MAP
    VCL_MESSAGE_HANDLER(WM_UNDO, WMUndo, TMessage)
  VCL_END_MESSAGE_MAP(TKxExWinControlT<TCustomRichEdit>)

 protected:
  void MouseDown(TMouseButton Button, TShiftState Shift, Integer X, Integer Y) override;
  void WMUndo(TMessage& M);
};

class TKxRichEdit : public TKxCustomRichEdit {
  VCL_DECLARE_CLASS(TKxRichEdit, TKxCustomRichEdit)
 public:
  using TKxCustomRichEdit::TKxCustomRichEdit;
};

}  // namespace kx
