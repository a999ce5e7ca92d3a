// TDBRichEdit: the field link of the data-aware rich edit.
#include "db/DBCtrls.RichEdit.h"

#include "SysUtils.h"
#include "TypInfo.h"

namespace vcl {

// The accessors come from the TDBRichEditT template. The defaults given for AutoDisplay and
// BeepOnError repeat the initial values of its fields, both true; they must change together, since
// streaming in the VCL manner leaves out a property that equals its declared default.
VCL_CLASS_EX(TDBRichEdit, TCustomRichEdit, &DefaultFactory<TDBRichEdit>, {
  Published<TDBRichEdit>(Rec)
      .Prop("AutoDisplay", &TDBRichEdit::GetAutoDisplay, &TDBRichEdit::SetAutoDisplay).Default(true)
      .Prop("BeepOnError", &TDBRichEdit::GetBeepOnError, &TDBRichEdit::SetBeepOnError).Default(true)
      .Prop("DataField", &TDBRichEdit::GetDataField, &TDBRichEdit::SetDataField)
      .Prop("DataSource", &TDBRichEdit::GetDataSource, &TDBRichEdit::SetDataSource)
      .Prop("PlainText", &TDBRichEdit::GetPlainText, &TDBRichEdit::SetPlainText).Default(false)
      .Prop("ReadOnly", &TDBRichEdit::GetReadOnly, &TDBRichEdit::SetReadOnly).Default(false)
      .Prop("OnChange", &TDBRichEdit::OnChange)
      .Prop("OnSelectionChange", &TDBRichEdit::OnSelectionChange);
})

}  // namespace vcl
