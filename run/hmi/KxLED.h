// A round lamp in one of two colours that can blink on a timer.
#pragma once

#include <memory>

#include "KxExControls.h"

namespace vcl {
class TBitmap;
class TTimer;
}  // namespace vcl

namespace kx {

class TKxCustomLED : public TKxExGraphicControl {
  VCL_DECLARE_CLASS(TKxCustomLED, TKxExGraphicControl)
 public:
  explicit TKxCustomLED(TComponent* AOwner);
  ~TKxCustomLED() override;

  bool GetActive() const { return FActive; }
  void SetActive(bool Value);
  TColor GetColorOn() const { return FColorOn; }
  void SetColorOn(TColor Value);
  TColor GetColorOff() const { return FColorOff; }
  void SetColorOff(TColor Value);
  Cardinal GetInterval() const;
  void SetInterval(Cardinal Value);
  bool GetStatus() const { return FStatus; }
  void SetStatus(bool Value);
  // Whether the blink timer runs.
  bool Blinking() const;
  void SetBounds(Integer ALeft, Integer ATop, Integer AWidth, Integer AHeight) override;

  TNotifyEvent OnChange;

 protected:
  void Paint() override;
  void ColorChanged() override;
  void Loaded() override;
  virtual void Blink(TObject* Sender);

 private:
  void ReloadLamp();
  std::unique_ptr<TBitmap> FLamp;
  std::unique_ptr<TBitmap> FMask;
  std::unique_ptr<TTimer> FTimer;
  TColor FColorOn = clLime;
  TColor FColorOff = clRed;
  bool FActive = false;
  bool FStatus = true;
};

class TKxLED : public TKxCustomLED {
  VCL_DECLARE_CLASS(TKxLED, TKxCustomLED)
 public:
  using TKxCustomLED::TKxCustomLED;
};

// The two 17 x 17 pictures of the lamp: a green lamp with a grey rim and a
// white highlight on black, and its mask (white outside, black on the lamp).
void DrawLEDLampPicture(TBitmap* Bitmap);
void DrawLEDMaskPicture(TBitmap* Bitmap);

}  // namespace kx
