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
  // The least note the frame's grips size to: the width of the zones, and
  // a height that keeps each of the three zones 5 pixels tall.
  static constexpr Integer MinNoteWidth = 20, MinNoteHeight = 15;
  TControl* Control() const { return FControl; }
  // Handle 1 to 8 (client coordinates).
  TRect HandleRect(Integer Index) const { return FHandles[size_t(Index - 1)]; }

  VCL_BEGIN_MESSAGE_MAP
    VCL_MESSAGE_HANDLER(WM_NCHITTEST, WMNCHitTest, TMessage)
    VCL_MESSAGE_HANDLER(WM_LBUTTONDOWN, WMLButtonDown, TMessage)
    VCL_MESSAGE_HANDLER(WM_MOVE, WMMove, TMessage)
    VCL_MESSAGE_HANDLER(CM_RELEASE, CMRelease, TMessage)
    VCL_MESSAGE_HANDLER(WM_GETMINMAXINFO, WMGetMinMaxInfo, TMessage)
    VCL_MESSAGE_HANDLER(WM_ENTERSIZEMOVE, WMEnterSizeMove, TMessage)
    VCL_MESSAGE_HANDLER(WM_EXITSIZEMOVE, WMExitSizeMove, TMessage)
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
  // Sizing stops where the note keeps its three zones within reach.
  void WMGetMinMaxInfo(TMessage& M);
  // While the user drags the frame, the note's left and top edges stay
  // inside the parent: a note moved or sized past the parent's left or top
  // edge can still be framed, edited and coloured.
  void WMEnterSizeMove(TMessage& M);
  void WMExitSizeMove(TMessage& M);

 private:
  void SizerControlExit(TObject* Sender);
  void ComputeHandles();
  void FollowSizer();
  void KeepInReach();
  TControl* FControl;
  std::array<TRect, 8> FHandles;
  bool FDragging = false, FKeeping = false;
  TRect FLast;  // the frame's bounds when the drag began
};

}  // namespace kx
