// The message-dispatch layer applied to the framework's standard controls.
#pragma once

#include "KxExControls.h"
#include "vcl/StdCtrls.h"

namespace kx {

// Adds no state or behaviour of its own: the constructors are inherited and the message handling
// comes from the template.
class TKxExCustomEdit : public TKxExWinControlT<TCustomEdit> {
  VCL_DECLARE_CLASS(TKxExCustomEdit, TKxExWinControlT<TCustomEdit>)
 public:
  using TKxExWinControlT<TCustomEdit>::TKxExWinControlT;
};

// Derives from TCustomMemo through the template, not from TKxExCustomEdit, so a change to that
// class does not reach memos.
class TKxExCustomMemo : public TKxExWinControlT<TCustomMemo> {
  VCL_DECLARE_CLASS(TKxExCustomMemo, TKxExWinControlT<TCustomMemo>)
 public:
  using TKxExWinControlT<TCustomMemo>::TKxExWinControlT;
};

class TKxExCustomComboBox : public TKxExWinControlT<TCustomComboBox> {
  VCL_DECLARE_CLASS(TKxExCustomComboBox, TKxExWinControlT<TCustomComboBox>)
 public:
  using TKxExWinControlT<TCustomComboBox>::TKxExWinControlT;
};

class TKxExCustomListBox : public TKxExWinControlT<TCustomListBox> {
  VCL_DECLARE_CLASS(TKxExCustomListBox, TKxExWinControlT<TCustomListBox>)
 public:
  using TKxExWinControlT<TCustomListBox>::TKxExWinControlT;
};

class TKxExButton : public TKxExWinControlT<TButton> {
  VCL_DECLARE_CLASS(TKxExButton, TKxExWinControlT<TButton>)
 public:
  using TKxExWinControlT<TButton>::TKxExWinControlT;
};

// The one class here on the graphic-control template; its registration must use the matching
// publisher, so change the base and the publisher together.
class TKxExCustomLabel : public TKxExGraphicControlT<TCustomLabel> {
  VCL_DECLARE_CLASS(TKxExCustomLabel, TKxExGraphicControlT<TCustomLabel>)
 public:
  using TKxExGraphicControlT<TCustomLabel>::TKxExGraphicControlT;
};

}  // namespace kx
