// Mouse gestures: a trail drawn with a button held becomes a short string of
// direction characters ("L", "R", "U", "D" and the keypad diagonals "7",
// "9", "1", "3"), and the one-character gestures fire events of their own.
// TKxMouseGestureHook drives a process-wide recogniser from a WH_MOUSE hook
// over the message queue of one thread, so gestures work over every window
// of that thread.
#pragma once

#include <memory>

#include "KxComponentBase.h"
#include "vcl/Controls.h"

namespace kx {
using namespace vcl;

using TOnMouseGestureCustomInterpretation = TEvent<void(TObject* Sender, const String& AGesture)>;

class TKxMouseGesture : public TKxComponent {
  VCL_DECLARE_CLASS(TKxMouseGesture, TKxComponent)
 public:
  explicit TKxMouseGesture(TComponent* AOwner);
  ~TKxMouseGesture() override;

  // The three steps of a gesture; nothing while Active is false. One
  // gesture uses one kind of coordinates (screen or client).
  void StartMouseGesture(Integer X, Integer Y);
  void TrailMouseGesture(Integer X, Integer Y);
  void EndMouseGesture();
  void AddGestureChar(Char C);
  void LoadGestureTable();

  bool GetActive() const { return FActive; }
  void SetActive(bool Value);
  Integer GetTrailLimit() const { return FTrailLimit; }
  void SetTrailLimit(Integer Value);
  Integer GetTrailInterval() const { return FTrailInterval; }
  void SetTrailInterval(Integer Value);
  Integer GetGrid() const { return FGrid; }
  void SetGrid(Integer Value);
  Integer GetDelay() const { return FDelay; }
  void SetDelay(Integer Value);
  // The characters collected by the gesture in progress (or the last one).
  const String& Gesture() const { return FGesture; }
  bool InProgress() const { return FInProgress; }

  TOnMouseGestureCustomInterpretation OnMouseGestureCustomInterpretation;
  TNotifyEvent OnMouseGestureCancelled;
  TNotifyEvent OnMouseGestureUp;
  TNotifyEvent OnMouseGestureDown;
  TNotifyEvent OnMouseGestureLeft;
  TNotifyEvent OnMouseGestureRight;
  TNotifyEvent OnMouseGestureLeftLowerEdge;
  TNotifyEvent OnMouseGestureRightLowerEdge;
  TNotifyEvent OnMouseGestureLeftUpperEdge;
  TNotifyEvent OnMouseGestureRightUpperEdge;

 protected:
  virtual void DoMouseGestureRight();
  virtual void DoMouseGestureLeft();
  virtual void DoMouseGestureUp();
  virtual void DoMouseGestureDown();
  virtual void DoMouseGestureLeftLowerEdge();
  virtual void DoMouseGestureRightUpperEdge();
  virtual void DoMouseGestureLeftUpperEdge();
  virtual void DoMouseGestureRightLowerEdge();
  virtual void DoMouseGestureCancelled();
  virtual bool DoMouseGestureCustomInterpretation(const String& AGesture);

 private:
  void Fire(const TNotifyEvent& E);
  Integer FTrailLimit = 1000;
  Integer FTrailInterval = 2;
  Integer FGrid = 15;
  Integer FGridHalf = 7;
  Integer FDelay = 500;
  bool FActive = true;
  Integer FTrailX = 0;
  Integer FTrailY = 0;
  Integer FTrailCount = 0;
  bool FInProgress = false;
  Integer FDTolerance = 75;
  Char FLastPushed = 0;
  String FGesture;
  std::unique_ptr<TStringList> FGestureList;
};

enum TKxActivationMode { amAppStart, amManual };
VCL_DECLARE_ENUM(TKxActivationMode)

// At most one per process; a second one made in code raises EQuillException
// (RsECannotHookTwice) and leaves the first one working. One read from a form
// file while another exists loads without hook (HookInstalled is false).
class TKxMouseGestureHook : public TKxComponent {
  VCL_DECLARE_CLASS(TKxMouseGestureHook, TKxComponent)
 public:
  explicit TKxMouseGestureHook(TComponent* AOwner);
  // ThreadID 0 (all threads) is not supported here: EQuillException.
  TKxMouseGestureHook(TComponent* AOwner, Cardinal ThreadID);
  ~TKxMouseGestureHook() override;

  // The process-wide recogniser the hook drives (null while no hook
  // component exists).
  static TKxMouseGesture* GetMouseGesture();
  TKxMouseGesture* MouseGesture() const { return GetMouseGesture(); }
  // Whether this component installed the hook.
  bool HookInstalled() const { return FHookInstalled; }

  bool GetActive() const { return FActive; }
  void SetActive(bool Value);
  // Written at run time only: the designer's is always false, and a form it
  // wrote loads the component active when ActivationMode is amAppStart.
  bool IsActiveStored() const { return !ComponentState().Contains(csDesigning); }
  TKxActivationMode GetActivationMode() const { return FActivationMode; }
  void SetActivationMode(TKxActivationMode Value) { FActivationMode = Value; }
  TMouseButton GetMouseButton() const { return FMouseButton; }
  void SetMouseButton(TMouseButton Value);
  TOnMouseGestureCustomInterpretation GetMouseGestureCustomInterpretation() const {
    return FOnMouseGestureCustomInterpretation;
  }
  void SetMouseGestureCustomInterpretation(const TOnMouseGestureCustomInterpretation& Value);

 protected:
  void CreateForThreadOrSystem(Cardinal ThreadID);
  void Loaded() override;
  virtual bool DoMouseGestureCustomInterpretation(const String& AGesture);

 private:
  bool FActive = false;
  TKxActivationMode FActivationMode = amAppStart;
  TMouseButton FMouseButton = mbRight;
  TOnMouseGestureCustomInterpretation FOnMouseGestureCustomInterpretation;
  HHOOK FCurrentHook = 0;
  bool FHookInstalled = false;
  bool FOwnsRecogniser = false;
  bool FActiveStreamed = false;  // Active read from the form being loaded
};

}  // namespace kx
