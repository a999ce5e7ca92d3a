// The library's panel: optionally arranges its controls in rows (wrapping
// at its width or at a maximum width), sizes itself to them and reports
// its new width and height.
#pragma once

#include "KxExExtCtrls.h"

namespace kx {
using namespace vcl;

enum TKxAutoSizePanel { asNone, asWidth, asHeight, asBoth };
VCL_DECLARE_ENUM(TKxAutoSizePanel)

class TKxArrangeSettings : public TPersistent {
  VCL_DECLARE_CLASS(TKxArrangeSettings, TPersistent)
 public:
  TKxArrangeSettings() = default;
  void Assign(TPersistent* Source) override;

  bool GetAutoArrange() const { return FAutoArrange; }
  void SetAutoArrange(bool V);
  TKxAutoSizePanel GetAutoSize() const { return FAutoSize; }
  void SetAutoSize(TKxAutoSizePanel V);
  bool GetWrapControls() const { return FWrapControls; }
  void SetWrapControls(bool V);
  Integer GetBorderLeft() const { return FBorderLeft; }
  void SetBorderLeft(Integer V);
  Integer GetBorderTop() const { return FBorderTop; }
  void SetBorderTop(Integer V);
  Integer GetDistanceVertical() const { return FDistanceVertical; }
  void SetDistanceVertical(Integer V);
  Integer GetDistanceHorizontal() const { return FDistanceHorizontal; }
  void SetDistanceHorizontal(Integer V);
  // 0: no limit.
  Integer GetMaxWidth() const { return FMaxWidth; }
  void SetMaxWidth(Integer V);
  // Called after every change (the panel arranges again).
  std::function<void()> OnChangeProperty;

 private:
  void Changed();
  bool FAutoArrange = false;
  TKxAutoSizePanel FAutoSize = asNone;
  bool FWrapControls = true;
  Integer FBorderLeft = 0, FBorderTop = 0;
  Integer FDistanceVertical = 0, FDistanceHorizontal = 0;
  Integer FMaxWidth = 0;
};

using TKxPanelChangedSizeEvent = TEvent<void(TObject* Sender, Integer ChangedSize)>;

class TKxCustomPanel : public TKxExCustomPanel {
  VCL_DECLARE_CLASS(TKxCustomPanel, TKxExCustomPanel)
 public:
  explicit TKxCustomPanel(TComponent* AOwner);
  ~TKxCustomPanel() override;

  TKxArrangeSettings* GetArrangeSettings() const { return FArrangeSettings.get(); }
  // Copies the values of V.
  void SetArrangeSettings(TKxArrangeSettings* V);
  // Lays the visible child controls out in rows, in their order in the
  // panel, and sizes the panel as ArrangeSettings asks.
  void ArrangeControls();
  // Arranging is held while the count is above zero.
  void DisableArrange() { ++FArrangeLock; }
  void EnableArrange();
  TKxPanelChangedSizeEvent OnChangedWidth;
  TKxPanelChangedSizeEvent OnChangedHeight;

 protected:
  void AlignControls(TControl* AControl, TRect& Rect) override;
  void Resize() override;
  std::unique_ptr<TKxArrangeSettings> FArrangeSettings;
  Integer FArrangeLock = 0;
  bool FArranging = false;
};

class TKxPanel : public TKxCustomPanel {
  VCL_DECLARE_CLASS(TKxPanel, TKxCustomPanel)
 public:
  using TKxCustomPanel::TKxCustomPanel;
};

}  // namespace kx
