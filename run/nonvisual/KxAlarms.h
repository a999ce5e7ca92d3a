// Named alarms, each with a date and time and a repetition kind, checked on a
// 500 ms timer: OnAlarm fires for every alarm that is due, a repeating one
// then moves on to its next time after the check and a one-time one goes.
#pragma once

#include <memory>

#include "KxComponentBase.h"

namespace vcl {
class TTimer;
}

namespace kx {
using namespace vcl;

// Repetition of an alarm, by position: once, every second, minute, hour,
// day, calendar month and calendar year.
enum TKxTriggerKind { tkOneShot, tkEachSecond, tkEachMinute, tkEachHour, tkEachDay, tkEachMonth, tkEachYear };
VCL_DECLARE_ENUM(TKxTriggerKind)

class TKxAlarmItem : public TCollectionItem {
  VCL_DECLARE_CLASS(TKxAlarmItem, TCollectionItem)
 public:
  explicit TKxAlarmItem(TCollection* Collection) : TCollectionItem(Collection) {}
  void Assign(TPersistent* Source) override;
  const String& GetName() const { return FName; }
  void SetName(const String& Value) { FName = Value; }
  TDateTime GetTime() const { return FTime; }
  // Also the day of the month a monthly or yearly alarm keeps.
  void SetTime(TDateTime Value);
  TKxTriggerKind GetKind() const { return FKind; }
  void SetKind(TKxTriggerKind Value) { FKind = Value; }

 private:
  friend class TKxAlarms;
  String FName;
  TDateTime FTime = 0;
  TKxTriggerKind FKind = tkOneShot;
  // The day of the month the alarm was set for: a step into a shorter month
  // takes that month's last day, and the next step comes back to this one.
  Word FDay = 30;
};

class TKxAlarmItems : public TOwnedCollection {
  VCL_DECLARE_CLASS(TKxAlarmItems, TOwnedCollection)
 public:
  explicit TKxAlarmItems(TPersistent* AOwner);
  TKxAlarmItem* Add() { return static_cast<TKxAlarmItem*>(TOwnedCollection::Add()); }
  TKxAlarmItem* GetItems(Integer Index) const { return static_cast<TKxAlarmItem*>(GetItem(Index)); }
  void SetItems(Integer Index, TKxAlarmItem* Value) { GetItems(Index)->Assign(Value); }
  void Assign(TPersistent* Source) override;
};

using TKxAlarmEvent = TEvent<void(TObject* Sender, const TKxAlarmItem* Alarm, TDateTime TriggerTime)>;

class TKxAlarms : public TKxComponent {
  VCL_DECLARE_CLASS(TKxAlarms, TKxComponent)
 public:
  explicit TKxAlarms(TComponent* AOwner);
  ~TKxAlarms() override;

  // A one-time alarm whose time has passed is not added.
  void Add(const String& AName, TDateTime ATime, TKxTriggerKind AKind = tkOneShot);
  void Delete(Integer Index);
  // Every alarm time that lies in the past becomes now.
  void ResetAlarms();
  // The timer's check; tests and applications with a timer of their own may
  // call it.
  void CheckAlarms();

  TKxAlarmItems* GetAlarms() const { return FAlarms.get(); }
  void SetAlarms(TKxAlarmItems* Value) { FAlarms->Assign(Value); }
  bool GetActive() const { return FActive; }
  void SetActive(bool Value);
  // Whether the timer runs.
  bool Running() const { return FRunning; }

  TKxAlarmEvent OnAlarm;

 protected:
  virtual void DoAlarm(TKxAlarmItem* Alarm, TDateTime TriggerTime);

 private:
  void OnTimer(TObject* Sender);
  void UpdateTimer();
  std::unique_ptr<TKxAlarmItems> FAlarms;
  bool FActive = false;
  bool FRunning = false;
  TTimer* FTimer = nullptr;
  TTimeStamp FLast{};
  bool FChecking = false;
  std::shared_ptr<bool> FAlive = std::make_shared<bool>(true);
};

}  // namespace kx
