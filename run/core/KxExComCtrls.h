// The message-dispatch layer applied to the framework's common controls.
#pragma once

#include "KxExControls.h"
#include "vcl/ComCtrls.h"

namespace kx {

// Each class here applies the windowed message layer to one framework common control and inherits
// the template's constructor, adding no behaviour of its own. A message enters the template's
// WndProc, passes through the overridable methods and by default ends in the framework class.
// TKxExTreeView stands on TTreeView, not on TKxExCustomTreeView, so an override added to one tree
// class does not reach the other.
class TKxExCustomTreeView : public TKxExWinControlT<TCustomTreeView> {
  VCL_DECLARE_CLASS(TKxExCustomTreeView, TKxExWinControlT<TCustomTreeView>)
 public:
  using TKxExWinControlT<TCustomTreeView>::TKxExWinControlT;
};

class TKxExTreeView : public TKxExWinControlT<TTreeView> {
  VCL_DECLARE_CLASS(TKxExTreeView, TKxExWinControlT<TTreeView>)
 public:
  using TKxExWinControlT<TTreeView>::TKxExWinControlT;
};

class TKxExListView : public TKxExWinControlT<TListView> {
  VCL_DECLARE_CLASS(TKxExListView, TKxExWinControlT<TListView>)
 public:
  using TKxExWinControlT<TListView>::TKxExWinControlT;
};

class TKxExHotKey : public TKxExWinControlT<THotKey> {
  VCL_DECLARE_CLASS(TKxExHotKey, TKxExWinControlT<THotKey>)
 public:
  using TKxExWinControlT<THotKey>::TKxExWinControlT;
};

class TKxExProgressBar : public TKxExWinControlT<TProgressBar> {
  VCL_DECLARE_CLASS(TKxExProgressBar, TKxExWinControlT<TProgressBar>)
 public:
  using TKxExWinControlT<TProgressBar>::TKxExWinControlT;
};

class TKxExDateTimePicker : public TKxExWinControlT<TDateTimePicker> {
  VCL_DECLARE_CLASS(TKxExDateTimePicker, TKxExWinControlT<TDateTimePicker>)
 public:
  using TKxExWinControlT<TDateTimePicker>::TKxExWinControlT;
};

}  // namespace kx
