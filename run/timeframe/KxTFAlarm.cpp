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

// The appointment's own alarm moment: its start less the advance. An entry
// keeps it to see the appointment moved or its advance changed.
TDateTime AlarmTimeOf(const TKxTFAppt* A) {
  return A->StartDateTime() - A->GetAlarmAdvance() * OneMinute;
}

// When the appointment alarms as the schedule of Day shows it: at its start
// time of day on that day, or on its own start day when that is later (an
// appointment that began on an earlier day alarms at its time of day), less
// the advance, which may reach back into the day before.
TDateTime AlarmTimeOn(const TKxTFAppt* A, TDateTime Day) {
  const TDateTime On = std::max(std::trunc(Day), A->StartDate());
  return ComposeDateTime(On, A->StartTime()) - A->GetAlarmAdvance() * OneMinute;
}
}  // namespace

void TKxTFAlarmList::AddAppt(TKxTFAppt* Appt) {
  if (Appt) AddAppt(Appt, AlarmTimeOf(Appt));
}

void TKxTFAlarmList::AddAppt(TKxTFAppt* Appt, TDateTime Due) {
  if (!Appt || FItems.Find(Appt->ID())) return;
  auto* Info = new TKxTFAlarmInfo;
  Info->Appt = Appt;
  Info->SnoozeMins = FOwner->DefaultSnoozeMins;
  Info->AlarmTime = AlarmTimeOf(Appt);
  Info->NextAlarmTime = Due;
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
  // A form file may name resources before a manager is chosen: they are
  // connected once one is (see InternalTimer).
  if (FScheduleManager) ConnectSchedules();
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
  // midnight).
  const double Today = std::trunc(Date());
  std::vector<TKxTFSched*> Held;
  for (Integer I = 0; I < ScheduleCount(); ++I) Held.push_back(GetSchedule(I));
  for (TKxTFSched* S : Held)
    if (((std::trunc(S->SchedDate()) != Today && std::trunc(S->SchedDate()) != Today + 1) ||
         FResources->IndexOf(S->SchedName()) < 0) && !Pending(S))
      ReleaseSchedule(S->SchedName(), S->SchedDate());
  // Entries stay, dismissed ones too, until their appointment is freed (the
  // manager tells) or the alarm leaves its manager: a dismissed alarm does
  // not come back when its schedule is held again.
}

void TKxTFAlarm::InternalTimer(TObject*) {
  if (std::trunc(Date()) != std::trunc(FCurrentDate)) {
    FCurrentDate = Date();
    if (FScheduleManager) ConnectSchedules();
  } else if (FScheduleManager && ScheduleCount() == 0 && FResources->Count() > 0) {
    ConnectSchedules();
  }
  // An OnAlarm handler may free this alarm.
  TKxTFWatch W(FWatches);
  TimerCheck();
  if (!W.Gone) ReleaseStale();
}

TKxTFAppt* TKxTFAlarm::HeldAppt(const String& ID, TDateTime* FirstDay) const {
  TKxTFAppt* Found = nullptr;
  for (Integer J = 0; J < ScheduleCount(); ++J)
    if (TKxTFAppt* A = GetSchedule(J)->ApptByID(ID)) {
      if (!FirstDay) return A;
      const TDateTime D = std::trunc(GetSchedule(J)->SchedDate());
      if (!Found || D < *FirstDay) *FirstDay = D;
      Found = A;
    }
  return Found;
}

void TKxTFAlarm::AlarmCheck() {
  TDateTime NowAt = Now();
  for (Integer I = 0; I < ScheduleCount(); ++I) {
    TKxTFSched* S = GetSchedule(I);
    for (Integer J = 0; J < S->ApptCount(); ++J) {
      TKxTFAppt* A = S->GetAppt(J);
      if (!A->GetAlarmEnabled()) continue;
      const TDateTime Due = AlarmTimeOn(A, S->SchedDate());
      if (NowAt > Due) FAlarmList->AddAppt(A, Due);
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
    TDateTime FirstDay = 0;
    TKxTFAppt* A = HeldAppt(ID, &FirstDay);
    if (A != Info->Appt || !A->GetAlarmEnabled()) continue;
    // Moved, or its advance changed: timed afresh from its new alarm time.
    if (AlarmTimeOf(A) != Info->AlarmTime) {
      Info->AlarmTime = AlarmTimeOf(A);
      Info->NextAlarmTime = AlarmTimeOn(A, FirstDay);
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

void TKxTFAlarm::LeftManager() {
  // The manager no longer tells this alarm of its appointments' end: no
  // entry may point at them. (Holding no schedules for a while, with the
  // Resources emptied, keeps the entries: a dismissed alarm stays dismissed.)
  FAlarmList->Clear();
}

void TKxTFAlarm::DestroyApptNotification(TKxTFAppt* Appt) {
  FAlarmList->DeleteAppt(Appt);
  TKxTFComponent::DestroyApptNotification(Appt);
}

}  // namespace kx
