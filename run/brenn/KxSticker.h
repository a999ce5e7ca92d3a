// A windowless sticky note: a coloured square with word-wrapped text and a
// grey strip on its left edge. The strip's top zone puts a sizing frame
// (TKxStickSizer) around the note so it can be moved and sized at run time,
// its middle zone edits the text, its bottom zone picks the colour.
#pragma once

#include <array>

#include "KxExControls.h"

namespace kx {

class TKxSticker : public TKxExGraphicControl {
  VCL_DECLARE_CLASS(TKxSticker, TKxExGraphicControl)
 public:
  explicit TKxSticker(TComponent* AOwner);

  TColor GetStickColor() const { return FStickColor; }
  void SetStickColor(TColor V);
  // A modal editor for the text; answers the edited text however it closes.
  String CaptionDialog(const String& Caption);

 protected:
  void Paint() override;
  void TextChanged() override;
  void FontChanged() override;
  void MouseDown(TMouseButton Button, TShiftState Shift, Integer X, Integer Y) override;
  void MouseEnter(TControl* AControl) override;
  void MouseLeave(TControl* AControl) override;

 private:
  TColor FStickColor = TColor(0x00FFFF);
};

// The sizing frame around a control: eight handles that size it through
// the system's size loop, and a press anywhere else that moves it through
// the system's move loop. The control follows, 2 pixels inside the frame.
// The frame goes when it loses the focus.
class TKxStickSizer : public TKxExCustomControl {
  VCL_DECLARE_CLASS(TKxStickSizer, TKxExCustomControl)
 public:
  TKxStickSizer(TComponent* AOwner, TControl* AControl);
  TControl* Control() const { return FControl; }
  // Handle 1 to 8 (client coordinates).
  TRect HandleRect(Integer Index) const { return FHandles[size_t(Index - 1)]; }

  VCL_BEGIN_MESSAGE_MAP
    VCL_MESSAGE_HANDLER(WM_NCHITTEST, WMNCHitTest, TMessage)
    VCL_MESSAGE_HANDLER(WM_LBUTTONDOWN, WMLButtonDown, TMessage)
    VCL_MESSAGE_HANDLER(WM_MOVE, WMMove, TMessage)
    VCL_MESSAGE_HANDLER(CM_RELEASE, CMRelease, TMessage)
  VCL_END_MESSAGE_MAP(TKxExCustomControl)

 protected:
  void CreateHandle() override;
  void CreateParams(TCreateParams& Params) override;
  void Paint() override;
  void BoundsChanged() override;
  void Notification(TComponent* AComponent, TOperation Operation) override;
  void WMNCHitTest(TMessage& M);
  void WMLButtonDown(TMessage& M);
  void WMMove(TMessage& M);
  void CMRelease(TMessage& M);

 private:
  void SizerControlExit(TObject* Sender);
  void ComputeHandles();
  void FollowSizer();
  TControl* FControl;
  std::array<TRect, 8> FHandles;
};

}  // namespace kx
