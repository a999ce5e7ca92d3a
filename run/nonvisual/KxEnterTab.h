// Makes Enter move the focus like Tab on its form. A small picture at design
// time, invisible at run time; a button keeps its Enter (it is pressed)
// while AllowDefault is set, unless OnHandleEnter says otherwise.
#pragma once

#include <memory>

#include "KxComponent.h"

namespace kx {
using namespace vcl;

using TKxEnterAsTabEvent = TEvent<void(TObject* Sender, TWinControl* AControl, bool& Handled)>;

class TKxEnterAsTab : public TKxExGraphicControl {
  VCL_DECLARE_CLASS(TKxEnterAsTab, TKxExGraphicControl)
 public:
  explicit TKxEnterAsTab(TComponent* AOwner);
  ~TKxEnterAsTab() override;
  // Keeps the position; the size is always 28 by 28.
  void SetBounds(Integer ALeft, Integer ATop, Integer AWidth, Integer AHeight) override;

  bool GetEnterAsTab() const { return FEnterAsTab; }
  void SetEnterAsTab(bool Value) { FEnterAsTab = Value; }
  // Visible is not written by the designer (where the picture shows), so a
  // form it wrote loads the component invisible at run time.
  bool IsVisibleStored() const { return !ComponentState().Contains(csDesigning); }
  bool GetAllowDefault() const { return FAllowDefault; }
  void SetAllowDefault(bool Value) { FAllowDefault = Value; }

  TKxEnterAsTabEvent OnHandleEnter;

  VCL_BEGIN_MESSAGE_MAP
    VCL_MESSAGE_HANDLER(CM_DIALOGKEY, CMDialogKey, TMessage)
  VCL_END_MESSAGE_MAP(TKxExGraphicControl)

 protected:
  void Paint() override;
  // Whether Enter belongs to the control: true for buttons.
  virtual bool EnterHandled(TWinControl* AControl);

 private:
  void CMDialogKey(TMessage& Message);
  bool FEnterAsTab = true;
  bool FAllowDefault = true;
  std::unique_ptr<TBitmap> FBitmap;
};

}  // namespace kx
