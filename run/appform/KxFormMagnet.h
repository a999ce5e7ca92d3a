// Makes the form that owns it magnetic while the user drags it: its edges
// snap to the work area of its monitor and, optionally, to the outside of the
// application's main form; forms touching it edge to edge move along.
#pragma once

#include <functional>

#include "KxComponentBase.h"
#include "vcl/Forms.h"

namespace kx {

class TKxFormMagnet : public TKxComponent {
  VCL_DECLARE_CLASS(TKxFormMagnet, TKxComponent)
 public:
  // Milliseconds of a monotonic clock.
  using TClock = std::function<UInt64()>;

  explicit TKxFormMagnet(TComponent* AOwner);
  ~TKxFormMagnet() override;

  bool GetActive() const { return FActive; }
  void SetActive(bool V) { FActive = V; }
  bool GetScreenMagnet() const { return FScreenMagnet; }
  void SetScreenMagnet(bool V) { FScreenMagnet = V; }
  bool GetFormGlue() const { return FFormGlue; }
  void SetFormGlue(bool V) { FFormGlue = V; }
  Cardinal GetArea() const { return FArea; }
  void SetArea(Cardinal V) { FArea = V; }
  bool GetMainFormMagnet() const { return FMainFormMagnet; }
  void SetMainFormMagnet(bool V) { FMainFormMagnet = V; }

  // The clock that tells how long ago an edge last snapped; the platform's
  // tick count unless set (an empty clock restores it).
  void SetClock(TClock Clock);

  TCustomForm* Form() const { return FForm; }

  // Corrects the proposed window rectangle New of a move from Old.
  void MoveTo(const TRect& Old, TRect& New);
  void MagnetScreen(const TRect& Old, TRect& New, const TRect& WorkArea);
  void MagnetToMain(const TRect& Old, TRect& New, const TRect& MainRect);
  void GlueForms(const TRect& New);

 protected:
  // The hook before the form's window procedure; true when it consumed the
  // message (never: the corrected move goes on).
  virtual bool NewWndProc(TMessage& Msg);

 private:
  enum TEdge { eRight, eLeft, eTop, eBottom };
  bool Free(TEdge E) const;
  void Touch(TEdge E) {
    FTimes[E] = FClock();
    FTouched[E] = true;
  }
  TCustomForm* FForm = nullptr;
  bool FActive = false;
  bool FScreenMagnet = true;
  bool FFormGlue = true;
  Cardinal FArea = 15;
  bool FMainFormMagnet = false;
  // An edge that never snapped is free whatever the clock says.
  UInt64 FTimes[4] = {0, 0, 0, 0};
  bool FTouched[4] = {false, false, false, false};
  TClock FClock;
  bool FHooked = false;
};

}  // namespace kx
