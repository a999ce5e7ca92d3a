// Application and screen events shared by any number of forms and data
// modules: every TKxAppEvents joins one dispatcher, which hands each event
// to the newest instance first and on to the older ones (and finally to the
// handler the application had before) while each instance lets it through.
#pragma once

#include <memory>

#include "KxComponentBase.h"
#include "vcl/AppExtras.h"
#include "vcl/Forms.h"

namespace kx {

using TKxPaintIconEvent = TNotifyEvent;

class TKxAppEvents : public TKxComponent {
  VCL_DECLARE_CLASS(TKxAppEvents, TKxComponent)
 public:
  explicit TKxAppEvents(TComponent* AOwner);
  ~TKxAppEvents() override;

  // Keeps the event being dispatched from the older instances and from the
  // application's own handler.
  void CancelDispatch() { FCancelDispatch = true; }
  // The canvas OnPaintIcon draws on (made on first use).
  TCanvas* GetCanvas();
  TCanvas* Canvas() { return GetCanvas(); }
  // Pushes the stored settings into the application (run time).
  void UpdateAppProps();

  bool GetChained() const { return FChained; }
  void SetChained(bool V) { FChained = V; }
  TColor GetHintColor() const;
  void SetHintColor(TColor V);
  Integer GetHintPause() const;
  void SetHintPause(Integer V);
  bool GetShowHint() const;
  void SetShowHint(bool V);
  bool GetUpdateFormatSettings() const;
  void SetUpdateFormatSettings(bool V);
  Integer GetHintShortPause() const;
  void SetHintShortPause(Integer V);
  Integer GetHintHidePause() const;
  void SetHintHidePause(Integer V);
  bool GetShowMainForm() const;
  void SetShowMainForm(bool V);
  bool GetHintShortCuts() const;
  void SetHintShortCuts(bool V);
  bool GetUpdateMetricSettings() const;
  void SetUpdateMetricSettings(bool V);
  TBiDiMode GetBiDiMode() const;
  void SetBiDiMode(TBiDiMode V);
  String GetBiDiKeyboard() const;
  void SetBiDiKeyboard(const String& V);
  String GetNonBiDiKeyboard() const;
  void SetNonBiDiKeyboard(const String& V);
  bool GetMouseDragImmediate() const;
  void SetMouseDragImmediate(bool V);
  Integer GetMouseDragThreshold() const;
  void SetMouseDragThreshold(Integer V);

  TActionEvent OnActionExecute;
  TActionEvent OnActionUpdate;
  TShortCutEvent OnShortCut;
  TNotifyEvent OnActivate;
  TNotifyEvent OnDeactivate;
  TExceptionEvent OnException;
  TIdleEvent OnIdle;
  THelpEvent OnHelp;
  TNotifyEvent OnHint;
  TNotifyEvent OnMinimize;
  TNotifyEvent OnRestore;
  TShowHintEvent OnShowHint;
  TMessageEvent OnMessage;
  TNotifyEvent OnActiveControlChange;
  TNotifyEvent OnActiveFormChange;
  TKxPaintIconEvent OnPaintIcon;
  TNotifyEvent OnSettingsChanged;

 protected:
  void Loaded() override;
  virtual void PaintIcon();
  // The hook on the application's main window: true when it took the message.
  virtual bool MessageHook(TMessage& Msg);
  virtual void SettingsChanged();

 private:
  friend class TKxAppEventList;
  bool Running() const { return !ComponentState().Contains(csDesigning); }
  bool FChained = true;
  bool FCancelDispatch = false;
  std::shared_ptr<bool> FAlive = std::make_shared<bool>(true);
  TColor FHintColor = clInfoBk;
  Integer FHintPause = 500;
  bool FShowHint = true;
  bool FUpdateFormatSettings = true;
  Integer FHintShortPause = 50;
  Integer FHintHidePause = 2500;
  bool FShowMainForm = true;
  bool FHintShortCuts = true;
  bool FUpdateMetricSettings = true;
  TBiDiMode FBiDiMode = bdLeftToRight;
  String FBiDiKeyboard, FNonBiDiKeyboard;
  bool FMouseDragImmediate = true;
  Integer FMouseDragThreshold = 5;
  std::unique_ptr<TCanvas> FCanvas;
  bool FHooked = false;
};

// Whether the process-wide dispatcher has the application's and screen's
// events in hand (at least one instance exists at run time).
bool AppEventsHooked();

}  // namespace kx
