// The collapsible group box: a body and a caption box, each with bevels,
// gradient and colours. A click on the caption box collapses the box to its
// caption and back; boxes of one group index on one owner can work as an
// accordion. Dragging inside the box scrolls a parent scroll box.
#pragma once

#include <memory>

#include "KxcCommClasses.h"
#include "vcl/StdCtrls.h"

namespace kx {

enum TCaptionAlignment { fcaNone, fcaLeft, fcaRight, fcaCenter, fcaWidth };
VCL_DECLARE_ENUM(TCaptionAlignment)

class TKxcGroupBox : public TCustomGroupBox {
  VCL_DECLARE_CLASS(TKxcGroupBox, TCustomGroupBox)
 public:
  explicit TKxcGroupBox(TComponent* AOwner);
  ~TKxcGroupBox() override;

  // Collapses or expands as a click does: group rules, then OnCollapsed or
  // OnExpanded. Nothing while loading.
  void Collapse(bool Value);

  TKxcBevelOptions* GetBorder() const { return FBorder.get(); }
  void SetBorder(TKxcBevelOptions* V) { FBorder->Assign(V); }
  TCaptionAlignment GetCaptionAlignment() const { return FCaptionAlignment; }
  void SetCaptionAlignment(TCaptionAlignment V);
  TKxcBevelOptions* GetCaptionBorder() const { return FCaptionBorder.get(); }
  void SetCaptionBorder(TKxcBevelOptions* V) { FCaptionBorder->Assign(V); }
  TKxcGradient* GetCaptionGradient() const { return FCaptionGradient.get(); }
  void SetCaptionGradient(TKxcGradient* V) { FCaptionGradient->Assign(V); }
  TKxcPointClass* GetCaptionShift() const { return FCaptionShift.get(); }
  void SetCaptionShift(TKxcPointClass* V) { FCaptionShift->Assign(V); }
  TcrvTextStyle GetCaptionTextStyle() const { return FCaptionTextStyle; }
  void SetCaptionTextStyle(TcrvTextStyle V);
  bool GetCollapsed() const { return FCollapsed; }
  // At once, without group rules or events; collapsing needs fgoCanCollapse.
  void SetCollapsed(bool V);
  TKxcGroupBoxColors* GetColors() const { return FColors.get(); }
  void SetColors(TKxcGroupBoxColors* V) { FColors->Assign(V); }
  TKxcGradient* GetGradient() const { return FGradient.get(); }
  void SetGradient(TKxcGradient* V) { FGradient->Assign(V); }
  TKxcIllumination* GetIllumination() const { return FIllumination.get(); }
  void SetIllumination(TKxcIllumination* V) { FIllumination->Assign(V); }
  TcrvGroupBoxOptions GetOptions() const { return FOptions; }
  void SetOptions(TcrvGroupBoxOptions V);
  bool GetTransparent() const { return FTransparent; }
  void SetTransparent(bool V);
  bool GetTransparentCaption() const { return FTransparentCaption; }
  void SetTransparentCaption(bool V);
  Integer GetGroupIndex() const { return FGroupIndex; }
  void SetGroupIndex(Integer V);
  // Created on first read.
  TBitmap* GetGlyphCollapsed() const;
  void SetGlyphCollapsed(TBitmap* V);
  TBitmap* GetGlyphExpanded() const;
  void SetGlyphExpanded(TBitmap* V);
  // The height the box has while expanded.
  Integer FullHeight() const { return FFullHeight; }
  // The caption box, computed again from the caption and the font.
  TRect CaptionRect();

  TNotifyEvent AfterPaint;
  TNotifyEvent OnCollapsed;
  TNotifyEvent OnExpanded;

  VCL_BEGIN_MESSAGE_MAP
    VCL_MESSAGE_HANDLER(CM_ENABLEDCHANGED, CMEnabledChanged, TMessage)
    VCL_MESSAGE_HANDLER(CM_TEXTCHANGED, CMTextChanged, TMessage)
    VCL_MESSAGE_HANDLER(WM_CAPTURECHANGED, WMMouseLost, TMessage)
    VCL_MESSAGE_HANDLER(WM_CANCELMODE, WMMouseLost, TMessage)
  VCL_END_MESSAGE_MAP(TCustomGroupBox)

 protected:
  void DefineProperties(TFiler* Filer) override;
  void AdjustClientRect(TRect& Rect) override;
  void CreateParams(TCreateParams& Params) override;
  void Paint() override;
  void MouseDown(TMouseButton Button, TShiftState Shift, Integer X, Integer Y) override;
  void MouseMove(TShiftState Shift, Integer X, Integer Y) override;
  void MouseUp(TMouseButton Button, TShiftState Shift, Integer X, Integer Y) override;
  void CMEnabledChanged(TMessage& M);
  void CMTextChanged(TMessage& M);
  // A press that loses the mouse ends the drag.
  void WMMouseLost(TMessage& M);

 private:
  void StyleChanged(TObject* Sender);
  // Collapses or expands at once; false when nothing changed.
  bool ChangeState(bool Value);
  template <class F>
  void ForEachGroupPeer(F Fn);
  void ComputeCaptionRect();
  Integer WidestGlyph() const;

  std::unique_ptr<TKxcBevelOptions> FBorder, FCaptionBorder;
  std::unique_ptr<TKxcGradient> FCaptionGradient, FGradient;
  std::unique_ptr<TKxcPointClass> FCaptionShift;
  std::unique_ptr<TKxcGroupBoxColors> FColors;
  std::unique_ptr<TKxcIllumination> FIllumination;
  mutable std::unique_ptr<TBitmap> FGlyphCollapsed, FGlyphExpanded;
  TCaptionAlignment FCaptionAlignment = fcaNone;
  TcrvTextStyle FCaptionTextStyle = fstNone;
  bool FCollapsed = false;
  TcrvGroupBoxOptions FOptions{fgoCanCollapse,     fgoFilledCaption, fgoFluentlyCollapse, fgoFluentlyExpand,
                               fgoHideChildrenWhenCollapsed, fgoSaveChildFocus};
  bool FTransparent = false, FTransparentCaption = false;
  Integer FGroupIndex = 0;
  TRect FCaptionRect;
  Integer FFullHeight = 0;
  bool FDragging = false;
  Integer FDragStartY = 0;
  TWinControl* FFocusedChild = nullptr;
};

}  // namespace kx
