// The library's rich edit: the framework's rich edit with the library's
// message-dispatch layer, so data-aware and other families build on it the
// same way as on the library's other edits.
#pragma once

#include "KxExControls.h"
#include "vcl/ComCtrls.RichEdit.h"

namespace kx {
using namespace vcl;

class TKxCustomRichEdit : public TKxExWinControlT<TCustomRichEdit> {
  VCL_DECLARE_CLASS(TKxCustomRichEdit, TKxExWinControlT<TCustomRichEdit>)
 public:
  explicit TKxCustomRichEdit(TComponent* AOwner);
  // Switching between rich and plain text keeps the text; what Lines read
  // and write afterwards follows the new setting.
  void SetPlainText(bool V) override;
};

class TKxRichEdit : public TKxCustomRichEdit {
  VCL_DECLARE_CLASS(TKxRichEdit, TKxCustomRichEdit)
 public:
  using TKxCustomRichEdit::TKxCustomRichEdit;
};

}  // namespace kx
