// A form's labels, buttons, memos, check boxes, radio buttons, edits, combo
// boxes and list boxes as an HTML page whose elements stand at the
// controls' positions. Every text taken from a control (captions, hints,
// names, values, items, font names) is written with its special characters
// as entities, and attribute values stand in double quotes.
#pragma once

#include "KxComponent.h"

namespace vcl {
class TCustomForm;
}

namespace kx {

class TKxFormToHtml : public TKxComponent {
  VCL_DECLARE_CLASS(TKxFormToHtml, TKxComponent)
 public:
  explicit TKxFormToHtml(TComponent* AOwner) : TKxComponent(AOwner) {}
  void FormToHtml(TCustomForm* Form, const String& FileName);
  // The page's lines.
  void FormToHtmlStrings(TCustomForm* Form, TStrings* Lines);
};

}  // namespace kx
