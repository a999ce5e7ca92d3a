// The message-dispatch layer applied to the framework's two data grids.
//
// Besides everything of the windowed layer, the grids can show their hints
// in a hint-window class of their own (CustomHintWindowClass; nil keeps the
// framework's class).
#pragma once

#include "KxExControls.h"
#include "db/DBGrids.h"

namespace kx {

template <class Base>
class TKxExDBGridT : public TKxExWinControlT<Base> {
 public:
  explicit TKxExDBGridT(TComponent* AOwner) : TKxExWinControlT<Base>(AOwner) {}

  THintWindowClass CustomHintWindowClass = nullptr;

 protected:
  bool HintShow(THintInfo& HintInfo) override {
    kx::GetHintColor(HintInfo, this, this->HintColor);
    if (CustomHintWindowClass) HintInfo.HintWindowClass = CustomHintWindowClass;
    return detail::ToBool(this->BaseWndProcEx(CM_HINTSHOW, 0, HintInfo));
  }
};

class TKxExCustomDBGrid : public TKxExDBGridT<TCustomDBGrid> {
  VCL_DECLARE_CLASS(TKxExCustomDBGrid, TKxExDBGridT<TCustomDBGrid>)
 public:
  using TKxExDBGridT<TCustomDBGrid>::TKxExDBGridT;
};

class TKxExDBGrid : public TKxExDBGridT<TDBGrid> {
  VCL_DECLARE_CLASS(TKxExDBGrid, TKxExDBGridT<TDBGrid>)
 public:
  using TKxExDBGridT<TDBGrid>::TKxExDBGridT;
};

}  // namespace kx
