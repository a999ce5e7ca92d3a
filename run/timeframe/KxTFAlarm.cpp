#include "KxTFAlarm.h"

#include <algorithm>
#include <cmath>

namespace kx {

namespace {
constexpr double OneMinute = 1.0 / 1440.0;
// A snooze of N minutes is due at the check N minutes later, even when that
// check comes a hair early.
constexpr double DueSlack = 1.0 / 86400.0;
constexpr UInt64 DueSlackTicks = 1000;

TDateTime AlarmTimeOf(const TKxTFAppt* A) {
  return A->StartDateTime() - A->GetAlarmAdvance() * OneMinute;
}
}  // namespace

void TKxTFAlarmList::AddAppt(TKxTFAppt* Appt) {
  if (!Appt || FItems.Find(Appt->ID())) return;
  auto* Info = new TKxTFAlarmInfo;
  Info->Appt = Appt;
  Info->SnoozeMins = FOwner->DefaultSnoozeMins;
  Info->NextAlarmTime = Info->AlarmTime = AlarmTimeOf(Appt);
  FItems.Add(Appt->ID(), Info);
}

void TKxTFAlarmList::DeleteAppt(TKxTFAppt* Appt) {
  if (!Appt) return;
  Integer I = FItems.IndexOf(Appt->ID());
  if (I >= 0) Delete(I);
}

void TKxTFAlarmList::Delete(Integer I) {
  delete FItems.Object(I);
  FItems.Delete(I);
}

Integer TKxTFAlarmList::IndexOfAppt(TKxTFAppt* Appt) const {
  return Appt ? FItems.IndexOf(Appt->ID()) : -1;
}

TKxTFAlarmInfo* TKxTFAlarmList::GetAlarmForAppt(TKxTFAppt* Appt) const {
  return Appt ? FItems.Find(Appt->ID()) : nullptr;
}

TKxTFAlarmInfo* TKxTFAlarmList::GetAlarmForApptID(const String& ID) const {
  return FItems.Find(ID);
}

void TKxTFAlarmList::Clear() {
  while (FItems.Count() > 0) Delete(FItems.Count() - 1);
}

VCL_CLASS_EX(TKxTFAlarm, TKxTFComponent, &DefaultFactory<TKxTFAlarm>, {
  using A = TKxTFAlarm;
  Published<A>(Rec)
      .Prop("Resources", &A::Resources, &A::SetResources)
      .Prop("TimerInterval", &A::GetTimerInterval, &A::SetTimerInterval).Default(30000)
      .Prop("Enabled", &A::GetEnabled, &A::SetEnabled).Default(1)
      .Prop("DefaultSnoozeMins", &A::DefaultSnoozeMins).Default(5)
      .Prop("OnAlarm", &A::OnAlarm);
})

TKxTFAlarm::TKxTFAlarm(TComponent* AOwner)
    : TKxTFComponent(AOwner),
      FTimer(new TTimer(this)),
      FCurrentDate(Date()),
      FResources(std::make_unique<TStringList>()),
      FAlarmList(std::make_unique<TKxTFAlarmList>(this)) {
  FTimer->SetInterval(30000);
  FTimer->SetOnTimer(TNotifyEvent([this](TObject* S) { InternalTimer(S); }));
}

TKxTFAlarm::~TKxTFAlarm() {
  TKxTFWatch::MarkAll(FWatches);
  DisconnectSchedules();
  SetScheduleManager(nullptr);
  FAlarmList->Clear();
}

void TKxTFAlarm::SetResources(TStrings* Value) {
  FResources->Assign(Value);
  ConnectSchedules();
}

void TKxTFAlarm::Loaded() {
  TKxTFComponent::Loaded();
  ConnectSchedules();
}

void TKxTFAlarm::ConnectSchedules() {
  // The timer keeps the state it had: a disabled alarm stays disabled.
  bool WasEnabled = FTimer->GetEnabled();
  FTimer->SetEnabled(false);
  struct Restart {
    TTimer* T;
    bool On;
    ~Restart() { T->SetEnabled(On); }
  } R{FTimer, WasEnabled};
  // Tomorrow's schedules too: an alarm advance can reach back across
  // midnight (00:10 with 30 minutes alarms at 23:40).
  for (Integer I = 0; I < FResources->Count(); ++I) {
    RetrieveSchedule(FResources->Get(I), Date());
    RetrieveSchedule(FResources->Get(I), Date() + 1);
  }
  ReleaseStale();
}

bool TKxTFAlarm::Pending(TKxTFSched* S) const {
  for (Integer I = 0; I < S->ApptCount(); ++I)
    if (TKxTFAlarmInfo* Info = FAlarmList->GetAlarmForAppt(S->GetAppt(I)); Info && !Info->Dismiss)
      return true;
  return false;
}

void TKxTFAlarm::ReleaseStale() {
  // A schedule of another day or of a name taken out of Resources is let go,
  // unless one of its appointments still has an alarm to come (a snooze past
  // midnight); dismissed entries of appointments no longer shown are dropped.
  const double Today = std::trunc(Date());
  std::vector<TKxTFSched*> Held;
  for (Integer I = 0; I < ScheduleCount(); ++I) Held.push_back(GetSchedule(I));
  for (TKxTFSched* S : Held)
    if (((std::trunc(S->SchedDate()) != Today && std::trunc(S->SchedDate()) != Today + 1) ||
         FResources->IndexOf(S->SchedName()) < 0) && !Pending(S))
      ReleaseSchedule(S->SchedName(), S->SchedDate());
  auto Shown = [this](TKxTFAppt* A) {
    for (Integer J = 0; J < ScheduleCount(); ++J)
      if (GetSchedule(J)->ApptByID(A->ID()) == A) return true;
    return false;
  };
  for (Integer I = FAlarmList->Count() - 1; I >= 0; --I)
    if (FAlarmList->Get(I)->Dismiss && !Shown(FAlarmList->Get(I)->Appt)) FAlarmList->Delete(I);
}

void TKxTFAlarm::InternalTimer(TObject*) {
  if (std::trunc(Date()) != std::trunc(FCurrentDate)) {
    FCurrentDate = Date();
    ConnectSchedules();
  }
  // An OnAlarm handler may free this alarm.
  TKxTFWatch W(FWatches);
  TimerCheck();
  if (!W.Gone) ReleaseStale();
}

TKxTFAppt* TKxTFAlarm::HeldAppt(const String& ID) const {
  for (Integer J = 0; J < ScheduleCount(); ++J)
    if (TKxTFAppt* A = GetSchedule(J)->ApptByID(ID)) return A;
  return nullptr;
}

void TKxTFAlarm::AlarmCheck() {
  TDateTime NowAt = Now();
  for (Integer I = 0; I < ScheduleCount(); ++I) {
    TKxTFSched* S = GetSchedule(I);
    for (Integer J = 0; J < S->ApptCount(); ++J) {
      TKxTFAppt* A = S->GetAppt(J);
      if (NowAt > AlarmTimeOf(A) && A->GetAlarmEnabled()) FAlarmList->AddAppt(A);
    }
  }
  // By ID, each found again when its turn comes: a handler may delete and
  // flush an appointment (which takes its entry off the list), reload them
  // all, or free this alarm.
  std::vector<String> IDs;
  for (Integer I = 0; I < FAlarmList->Count(); ++I) IDs.push_back(FAlarmList->IDAt(I));
  TKxTFWatch W(FWatches);
  for (const String& ID : IDs) {
    TKxTFAlarmInfo* Info = FAlarmList->GetAlarmForApptID(ID);
    if (!Info) continue;
    // An appointment no held schedule shows any more (deleted, or moved to
    // another day) or whose alarm was switched off stays quiet.
    TKxTFAppt* A = HeldAppt(ID);
    if (A != Info->Appt || !A->GetAlarmEnabled()) continue;
    // Moved, or its advance changed: timed afresh from its new alarm time.
    if (AlarmTimeOf(A) != Info->AlarmTime) {
      Info->AlarmTime = Info->NextAlarmTime = AlarmTimeOf(A);
      Info->SnoozeUntilTick = 0;
      Info->Dismiss = false;
    }
    if (Info->Dismiss) continue;
    if (Info->SnoozeUntilTick ? GetTickCount64() + DueSlackTicks < Info->SnoozeUntilTick
                              : Info->NextAlarmTime >= NowAt + DueSlack)
      continue;
    Integer Snooze = Info->SnoozeMins;
    bool Dismiss = false;
    auto Snoozed = [&](TKxTFAlarmInfo* I) {
      I->SnoozeMins = Snooze;
      I->Dismiss = Dismiss;
      // The next alarm is a date and time, so a snooze past midnight fires;
      // it is counted on the tick count, which the wall clock does not move.
      I->NextAlarmTime = NowAt + Snooze * OneMinute;
      I->SnoozeUntilTick = GetTickCount64() + UInt64(std::max<Integer>(Snooze, 0)) * 60000u;
      if (I->SnoozeUntilTick == 0) I->SnoozeUntilTick = 1;
    };
    Snoozed(Info);
    if (OnAlarm) {
      OnAlarm(this, A, Snooze, Dismiss);
      if (W.Gone) return;
      if (TKxTFAlarmInfo* After = FAlarmList->GetAlarmForApptID(ID); After && After->Appt == A)
        Snoozed(After);
    }
  }
}

void TKxTFAlarm::RelSchedNotification(TKxTFSched* Schedule) {
  TKxTFComponent::RelSchedNotification(Schedule);
  // Entries of appointments no held schedule shows go: once the alarm
  // leaves its manager (which releases every schedule) none is left to
  // point at the manager's appointments.
  if (ScheduleCount() == 0) FAlarmList->Clear();
}

void TKxTFAlarm::DestroyApptNotification(TKxTFAppt* Appt) {
  FAlarmList->DeleteAppt(Appt);
  TKxTFComponent::DestroyApptNotification(Appt);
}

}  // namespace kx
