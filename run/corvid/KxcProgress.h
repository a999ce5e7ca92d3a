// The family's progress bar: a bevelled box with a background gradient, a
// foreground gradient filled to the percentage, segment gaps and a caption
// that formats the percentage.
#pragma once

#include <memory>

#include "KxExControls.h"
#include "KxcCommClasses.h"

namespace kx {

extern const String RsProgressCaption;

class TKxcProgress : public TKxExGraphicControl, public IKxNoSubclassMarker {
  VCL_DECLARE_CLASS(TKxcProgress, TKxExGraphicControl)
 public:
  explicit TKxcProgress(TComponent* AOwner);
  ~TKxcProgress() override;
  bool GetInterface(const TGUID& IID, void** Obj) override;
  HRESULT QueryInterface(const TGUID& IID, void** Obj) override {
    return TKxExGraphicControl::QueryInterface(IID, Obj);
  }
  Integer AddRef() override { return TKxExGraphicControl::AddRef(); }
  Integer Release() override { return TKxExGraphicControl::Release(); }

  Integer GetPercent() const { return FPercent; }
  // Values outside 0..100 are ignored.
  void SetPercent(Integer V);
  TKxcGradient* GetGradient() const { return FGradient.get(); }
  // The filled share keeps following Percent.
  void SetGradient(TKxcGradient* V);
  TKxcGradient* GetGradientBack() const { return FGradientBack.get(); }
  void SetGradientBack(TKxcGradient* V) { FGradientBack->Assign(V); }
  TKxcSimleLabelColors* GetColors() const { return FColors.get(); }
  void SetColors(TKxcSimleLabelColors* V) { FColors->Assign(V); }
  TBevelCut GetBevelInner() const { return FBevelInner; }
  void SetBevelInner(TBevelCut V);
  TBevelCut GetBevelOuter() const { return FBevelOuter; }
  void SetBevelOuter(TBevelCut V);
  bool GetBevelBold() const { return FBevelBold; }
  void SetBevelBold(bool V);
  Integer GetStep() const { return FStep; }
  void SetStep(Integer V);
  Integer GetInterspace() const { return FInterspace; }
  void SetInterspace(Integer V);
  TAlignment GetCaptionAlignment() const { return FCaptionAlignment; }
  void SetCaptionAlignment(TAlignment V);
  TcrvLabelDir GetCaptionDirection() const { return FCaptionDirection; }
  void SetCaptionDirection(TcrvLabelDir V);
  TcrvTextStyle GetCaptionStyle() const { return FCaptionStyle; }
  void SetCaptionStyle(TcrvTextStyle V);
  TcrvProgressOptions GetOptions() const { return FOptions; }
  void SetOptions(TcrvProgressOptions V);
  // The caption as drawn: Caption formatted with the percentage, or
  // Caption itself when it is no valid format for one integer.
  String CaptionText();

 protected:
  void Paint() override;
  void TextChanged() override;

 private:
  void StyleChanged(TObject* Sender);
  void RepaintNow();

  Integer FPercent = 0;
  std::unique_ptr<TKxcGradient> FGradient, FGradientBack;
  std::unique_ptr<TKxcSimleLabelColors> FColors;
  TBevelCut FBevelInner = bvLowered, FBevelOuter = bvNone;
  bool FBevelBold = false;
  Integer FStep = 3, FInterspace = 1;
  TAlignment FCaptionAlignment = taCenter;
  TcrvLabelDir FCaptionDirection = fldLeftRight;
  TcrvTextStyle FCaptionStyle = fstShadow;
  TcrvProgressOptions FOptions;
  std::unique_ptr<TBitmap> FBuffer, FBackground;
  bool FBackgroundStale = true;
  // The parent's colour the background copy was filled with.
  TColor FBackgroundFill = clNone;
};

}  // namespace kx
