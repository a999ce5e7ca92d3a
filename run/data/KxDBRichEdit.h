// A rich edit on one field: a blob holds formatted text (read and written as
// RTF unless PlainText), any other field shows and takes its text.
#pragma once

#include "KxRichEdit.h"
#include "db/DBCtrls.RichEdit.h"

namespace kx {
using namespace vcl;

// The library's rich edit with the framework's field link: with AutoDisplay
// off a blob shows "(label)" until a double click or Enter loads it; typing
// and formatting put the dataset in edit mode; leaving the control writes
// the content back; Esc throws the change away.
class TKxDBRichEdit : public TDBRichEditT<TKxCustomRichEdit> {
  VCL_DECLARE_CLASS(TKxDBRichEdit, TKxCustomRichEdit)
 public:
  explicit TKxDBRichEdit(TComponent* AOwner);
};

}  // namespace kx
