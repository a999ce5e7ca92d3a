// The error indicator: a small icon beside each control of a form that has
// an error text, the text shown as the icon's hint. A newly set error makes
// its icon blink a few times before it stays; a worker thread times the
// blinking and hands each step to the GUI thread.
//
// The worker waits on the platform's clock (GetTickCount64), so a test that
// freezes the clock steps the blinking by advancing it.
#pragma once

#include <atomic>
#include <vector>

#include "Classes.Threads.h"
#include "KxComponentBase.h"
#include "vcl/Controls.h"

namespace vcl {
class TCustomImageList;
class TChangeLink;
}  // namespace vcl

namespace kx {

class IKxErrorIndicatorClient;

class IKxErrorIndicator : public IInterface {
 public:
  static const TGUID IID;  // {5BCB5404-9C17-4CC6-96EC-46567CA19A12}
  virtual void BeginUpdate() = 0;
  virtual void EndUpdate() = 0;
  virtual void IndicatorSetError(TControl* AControl, const String& ErrorMessage) = 0;
  virtual void SetClientError(IKxErrorIndicatorClient* AClient) = 0;

 protected:
  ~IKxErrorIndicator() = default;
};

// An object that carries its own control and error text. The indicator
// calls GetControl and GetErrorMessage only.
class IKxErrorIndicatorClient : public IInterface {
 public:
  static const TGUID IID;  // {9871F250-631E-4119-B073-71B28711C9B8}
  virtual IKxErrorIndicator* GetErrorIndicator() = 0;
  virtual void SetErrorIndicator(IKxErrorIndicator* Value) = 0;
  virtual TControl* GetControl() = 0;
  virtual void SetErrorMessage(const String& Value) = 0;
  virtual String GetErrorMessage() = 0;

 protected:
  ~IKxErrorIndicatorClient() = default;
};

enum TKxErrorBlinkStyle { ebsAlwaysBlink, ebsBlinkIfDifferentError, ebsNeverBlink };
VCL_DECLARE_ENUM(TKxErrorBlinkStyle)

enum TKxErrorImageAlignment { eiaBottomLeft, eiaBottomRight, eiaMiddleLeft, eiaMiddleRight, eiaTopLeft, eiaTopRight };
VCL_DECLARE_ENUM(TKxErrorImageAlignment)

class TKxErrorIndicator;

// The icon beside one control. Its hint is the error text; its parent is
// the parent of the control it belongs to.
class TKxErrorControl : public TGraphicControl {
  VCL_DECLARE_CLASS(TKxErrorControl, TGraphicControl)
 public:
  TKxErrorControl(TKxErrorIndicator* AIndicator);
  ~TKxErrorControl() override;

  TControl* GetControl() const { return FControl; }
  void SetControl(TControl* Value);
  TCustomImageList* GetImages() const { return FImages; }
  void SetImages(TCustomImageList* Value);
  Integer GetImageIndex() const { return FImageIndex; }
  void SetImageIndex(Integer Value);
  Integer GetImagePadding() const { return FImagePadding; }
  void SetImagePadding(Integer Value) { FImagePadding = Value; }
  TKxErrorImageAlignment GetImageAlignment() const { return FImageAlignment; }
  void SetImageAlignment(TKxErrorImageAlignment Value) { FImageAlignment = Value; }
  Integer GetBlinkCount() const { return FBlinkCount; }
  void SetBlinkCount(Integer Value) { FBlinkCount = Value; }
  String GetError() const { return GetHint(); }

  // The icon's rectangle in its parent beside the control (empty without a
  // control or an image list).
  TRect CalcBoundsRect() const;
  // One blink step: shown unless erasing while the countdown runs.
  void DrawImage(bool Erase);

  // Moves the icon to CalcBoundsRect (kept as it is without an image list).
  void PlaceIcon();

 protected:
  void Paint() override;
  void Notification(TComponent* AComponent, TOperation Operation) override;

 private:
  TKxErrorIndicator* FIndicator;
  TCustomImageList* FImages = nullptr;
  Integer FImageIndex = 0;
  Integer FImagePadding = 0;
  TControl* FControl = nullptr;
  TKxErrorImageAlignment FImageAlignment = eiaMiddleRight;
  Integer FBlinkCount = 0;
};

using TKxBlinkEvent = TEvent<void(TObject* Sender, bool Erase)>;

// Sleeps BlinkRate milliseconds of the platform clock, then runs the blink
// event in the GUI thread, flipping the erase flag each time. Deadlines
// follow one another from the moment the thread was made, so a frozen clock
// advanced by whole rates steps the blinking exactly.
class TKxBlinkThread : public TThread {
  VCL_DECLARE_CLASS(TKxBlinkThread, TThread)
 public:
  TKxBlinkThread(Integer ABlinkRate);
  TKxBlinkEvent OnBlink;

 protected:
  void Execute() override;

 private:
  bool WaitForTick(UInt64 Deadline);
  void DoBlinkStep();
  Integer FBlinkRate;
  UInt64 FStart;
  bool FErase = false;
};

class TKxErrorIndicator : public TKxComponent, public IKxErrorIndicator {
  VCL_DECLARE_CLASS(TKxErrorIndicator, TKxComponent)
 public:
  explicit TKxErrorIndicator(TComponent* AOwner);
  ~TKxErrorIndicator() override;

  HRESULT QueryInterface(const TGUID& IID, void** Obj) override { return TKxComponent::QueryInterface(IID, Obj); }
  Integer AddRef() override { return -1; }
  Integer Release() override { return -1; }

  void SetError(TControl* AControl, const String& ErrorMessage);
  // Raises EQuillException for a control without an entry.
  String GetError(TControl* AControl) const;
  void SetImageAlignment(TControl* AControl, TKxErrorImageAlignment Value);
  TKxErrorImageAlignment GetImageAlignment(TControl* AControl) const;
  void SetImagePadding(TControl* AControl, Integer Value);
  Integer GetImagePadding(TControl* AControl) const;
  void ClearErrors();
  void BeginUpdate() override;
  void EndUpdate() override;
  void IndicatorSetError(TControl* AControl, const String& ErrorMessage) override;
  void SetClientError(IKxErrorIndicatorClient* AClient) override;

  Integer GetBlinkRate() const { return FBlinkRate; }
  void SetBlinkRate(Integer Value);
  TKxErrorBlinkStyle GetBlinkStyle() const { return FBlinkStyle; }
  void SetBlinkStyle(TKxErrorBlinkStyle Value);
  TCustomImageList* GetImages() const { return FImages; }
  void SetImages(TCustomImageList* Value);
  Integer GetImageIndex() const { return FImageIndex; }
  void SetImageIndex(Integer Value);

  Integer GetCount() const { return Integer(FControls.size()); }
  TKxErrorControl* GetControl(Integer Index) const { return FControls.at(size_t(Index)); }
  Integer IndexOf(TControl* AControl) const;
  // The icon of a control, or null.
  TKxErrorControl* IconOf(TControl* AControl) const;
  bool BlinkThreadRunning() const { return FThread != nullptr; }
  // Blink steps run so far (for tests that step a frozen clock).
  Integer BlinkSteps() const { return FBlinkSteps; }
  // The image list that icons draw from now (Images, or the built-in one).
  TCustomImageList* CurrentImages() const;

 protected:
  void Notification(TComponent* AComponent, TOperation Operation) override;

 private:
  friend class TKxErrorControl;
  Integer Add(TControl* AControl);
  void Delete(Integer Index);
  void StartThread();
  void StopThread();
  // After a stop that does not end the blinking on purpose: blinking that
  // had not finished goes on, and no icon with an error stays erased.
  void ResumeBlinking();
  void UpdateImages();
  void ImageListChange(TObject* Sender);
  void DoBlink(TObject* Sender, bool Erase);
  void IconGone(TKxErrorControl* Icon);
  void DropIcon(TKxErrorControl* Icon);
  void WatchControl(TControl* AControl);

  Integer FBlinkRate = 250;
  TKxErrorBlinkStyle FBlinkStyle = ebsBlinkIfDifferentError;
  TCustomImageList* FImages = nullptr;
  Integer FImageIndex = 0;
  Integer FUpdateCount = 0;
  Integer FBlinkSteps = 0;
  std::vector<TKxErrorControl*> FControls;
  TKxBlinkThread* FThread = nullptr;
  TChangeLink* FChangeLink = nullptr;
  TCustomImageList* FDefaultImages = nullptr;
  bool FClearing = false;
};

}  // namespace kx
