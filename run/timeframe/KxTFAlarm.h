// A non-visual client that watches today's schedules of a list of names and
// raises OnAlarm for each appointment whose alarm is due, again after a
// snooze interval until the application dismisses it.
#pragma once

#include <memory>

#include "KxTFManager.h"

namespace kx {

using TKxTFAlarmEvent =
    TEvent<void(TObject* Sender, TKxTFAppt* AAppt, Integer& SnoozeMins, bool& Dismiss)>;

struct TKxTFAlarmInfo {
  TKxTFAppt* Appt = nullptr;
  Integer SnoozeMins = 0;
  bool Dismiss = false;
  // Date and time at which the alarm is due again: first at the
  // appointment's start time of day (less the advance) on the day of the
  // schedule that shows it, its own start day when that is later.
  TDateTime NextAlarmTime = 0;
  // The appointment's start less its advance when the entry was made: a
  // moved appointment or a changed advance times the entry afresh.
  TDateTime AlarmTime = 0;
  // While snoozing: the monotonic tick count (GetTickCount64) at which the
  // snooze is over, so a change of the wall clock does not stretch it; 0
  // before the first alarm.
  UInt64 SnoozeUntilTick = 0;
};

class TKxTFAlarm;

// Alarm entries keyed by appointment ID (case-insensitive), owning their infos.
class TKxTFAlarmList {
 public:
  explicit TKxTFAlarmList(TKxTFAlarm* Owner) : FOwner(Owner) {}
  ~TKxTFAlarmList() { Clear(); }
  // Due: when the first alarm is due (by default the appointment's start
  // less its advance).
  void AddAppt(TKxTFAppt* Appt);
  void AddAppt(TKxTFAppt* Appt, TDateTime Due);
  void DeleteAppt(TKxTFAppt* Appt);
  Integer IndexOfAppt(TKxTFAppt* Appt) const;
  TKxTFAlarmInfo* GetAlarmForAppt(TKxTFAppt* Appt) const;
  TKxTFAlarmInfo* GetAlarmForApptID(const String& ID) const;
  Integer Count() const { return FItems.Count(); }
  TKxTFAlarmInfo* Get(Integer I) const { return FItems.Object(I); }
  const String& IDAt(Integer I) const { return FItems.Key(I); }
  void Delete(Integer I);
  void Clear();

 private:
  TKxTFAlarm* FOwner;
  TKxTFKeyedList<TKxTFAlarmInfo> FItems;
};

class TKxTFAlarm : public TKxTFComponent {
  VCL_DECLARE_CLASS(TKxTFAlarm, TKxTFComponent)
 public:
  explicit TKxTFAlarm(TComponent* AOwner);
  ~TKxTFAlarm() override;

  TStrings* Resources() const { return FResources.get(); }
  void SetResources(TStrings* Value);
  Integer GetTimerInterval() const { return Integer(FTimer->GetInterval()); }
  void SetTimerInterval(Integer Value) { FTimer->SetInterval(Cardinal(Value)); }
  bool GetEnabled() const { return FTimer->GetEnabled(); }
  void SetEnabled(bool Value) { FTimer->SetEnabled(Value); }
  Integer DefaultSnoozeMins = 5;
  TKxTFAlarmEvent OnAlarm;
  TKxTFAlarmList* AlarmList() const { return FAlarmList.get(); }
  TDateTime CurrentDate() const { return FCurrentDate; }

  virtual void ConnectSchedules();
  virtual void DisconnectSchedules() { ReleaseSchedules(); }
  virtual void TimerCheck() { AlarmCheck(); }
  virtual void AlarmCheck();
  void DestroyApptNotification(TKxTFAppt* Appt) override;
  void Loaded() override;

 protected:
  void LeftManager() override;

 private:
  void InternalTimer(TObject* Sender);
  // The appointment of that ID as a held schedule shows it, or nil; with
  // FirstDay, also the earliest day of the held schedules that show it.
  TKxTFAppt* HeldAppt(const String& ID, TDateTime* FirstDay = nullptr) const;
  TKxTFWatch* FWatches = nullptr;
  bool Pending(TKxTFSched* S) const;
  void ReleaseStale();
  TTimer* FTimer;
  TDateTime FCurrentDate;
  std::unique_ptr<TStringList> FResources;
  std::unique_ptr<TKxTFAlarmList> FAlarmList;
};

}  // namespace kx
