// The message-dispatch layer on the framework form (with keyboard cues) and
// on the framework scroll box.
#pragma once

#include "KxExControls.h"
#include "vcl/Forms.h"

namespace kx {

// The framework form under the message-dispatch layer. As soon as the
// keyboard is used, focus rectangles (Tab, arrows) and accelerator
// underlines (Alt) appear.
class TKxExForm : public TKxExWinControlT<TForm> {
  VCL_DECLARE_CLASS(TKxExForm, TKxExWinControlT<TForm>)
  VCL_BEGIN_MESSAGE_MAP
    VCL_MESSAGE_HANDLER(CM_SHOWINGCHANGED, CMShowingChanged, TMessage)
    VCL_MESSAGE_HANDLER(CM_DIALOGKEY, CMDialogKey, TWMKey)
  VCL_END_MESSAGE_MAP(TKxExWinControlT<TForm>)

 public:
  // A form loaded from its resource (when its class has one).
  explicit TKxExForm(TComponent* AOwner);
  // A form without a resource (the framework's CreateNew).
  TKxExForm(TComponent* AOwner, Integer Dummy);

 protected:
  void CMShowingChanged(TMessage& Msg);
  void CMDialogKey(TWMKey& Msg);
};

// The framework scroll box under the message-dispatch layer.
class TKxExScrollBox : public TKxExWinControlT<TScrollBox> {
  VCL_DECLARE_CLASS(TKxExScrollBox, TKxExWinControlT<TScrollBox>)
 public:
  using TKxExWinControlT<TScrollBox>::TKxExWinControlT;
};

}  // namespace kx

// The library's form base, which code has long found here.
#include "KxComponent.h"
