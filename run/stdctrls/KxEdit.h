// The library's plain edit: the framework's edit whose text, when the edit
// has no focus, is drawn with an alignment.
#pragma once

#include "KxExStdCtrls.h"

namespace kx {
using namespace vcl;

// Draws Edit the way it shows unfocused: its background, its border, and
// Shown in TextArea with Alignment (the drawing the library's edits share).
void PaintAlignedEdit(TCustomEdit* Edit, TCanvas* C, const TRect& TextArea, const String& Shown, TAlignment Alignment);

class TKxCustomEdit : public TKxExCustomEdit {
  VCL_DECLARE_CLASS(TKxCustomEdit, TKxExCustomEdit)
 public:
  explicit TKxCustomEdit(TComponent* AOwner);
  TAlignment GetAlignment() const { return FAlignment; }
  void SetAlignment(TAlignment V);

 protected:
  void Paint() override;
  void Change() override;
  TAlignment FAlignment = taLeftJustify;
};

class TKxEdit : public TKxCustomEdit {
  VCL_DECLARE_CLASS(TKxEdit, TKxCustomEdit)
 public:
  using TKxCustomEdit::TKxCustomEdit;
};

}  // namespace kx
