// The library's combo box: typing completes the text from the items
// (AutoComplete) and may drop the list down (AutoDropDown).
#pragma once

#include "KxExStdCtrls.h"

namespace kx {
using namespace vcl;

class TKxCustomComboBox : public TKxExCustomComboBox {
  VCL_DECLARE_CLASS(TKxCustomComboBox, TKxExCustomComboBox)
 public:
  explicit TKxCustomComboBox(TComponent* AOwner);
  bool GetAutoComplete() const { return FAutoComplete; }
  void SetAutoComplete(bool V) { FAutoComplete = V; }
  bool GetAutoDropDown() const { return FAutoDropDown; }
  void SetAutoDropDown(bool V) { FAutoDropDown = V; }

 protected:
  void KeyPress(Char& Key) override;
  bool FAutoComplete = true;
  bool FAutoDropDown = false;
};

class TKxComboBox : public TKxCustomComboBox {
  VCL_DECLARE_CLASS(TKxComboBox, TKxCustomComboBox)
 public:
  using TKxCustomComboBox::TKxCustomComboBox;
};

}  // namespace kx
