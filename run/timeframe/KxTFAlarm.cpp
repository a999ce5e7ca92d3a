#include "KxTFAlarm.h"

#include <algorithm>
#include <cmath>

namespace kx {

namespace {
constexpr double OneMinute = 1.0 / 1440.0;
// A snooze of N minutes is due at the check N minutes later, even when that
// check comes a hair early.
constexpr double DueSlack = 1.0 / 86400.0;
}

void TKxTFAlarmList::AddAppt(TKxTFAppt* Appt) {
  if (!Appt || FItems.Find(Appt->ID())) return;
  auto* Info = new TKxTFAlarmInfo;
  Info->Appt = Appt;
  Info->SnoozeMins = FOwner->DefaultSnoozeMins;
  Info->NextAlarmTime = Appt->StartDateTime() - Appt->GetAlarmAdvance() * OneMinute;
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
  for (Integer I = 0; I < FResources->Count(); ++I) RetrieveSchedule(FResources->Get(I), Date());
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
  TDateTime Today = Date();
  std::vector<TKxTFSched*> Held;
  for (Integer I = 0; I < ScheduleCount(); ++I) Held.push_back(GetSchedule(I));
  for (TKxTFSched* S : Held)
    if ((std::trunc(S->SchedDate()) != std::trunc(Today) ||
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
  TimerCheck();
  ReleaseStale();
}

void TKxTFAlarm::AlarmCheck() {
  TDateTime NowAt = Now();
  for (Integer I = 0; I < ScheduleCount(); ++I) {
    TKxTFSched* S = GetSchedule(I);
    for (Integer J = 0; J < S->ApptCount(); ++J) {
      TKxTFAppt* A = S->GetAppt(J);
      TDateTime Due = A->StartDateTime() - A->GetAlarmAdvance() * OneMinute;
      if (NowAt > Due && A->GetAlarmEnabled()) FAlarmList->AddAppt(A);
    }
  }
  for (Integer I = 0; I < FAlarmList->Count(); ++I) {
    TKxTFAlarmInfo* Info = FAlarmList->Get(I);
    if (Info->Dismiss || Info->NextAlarmTime >= NowAt + DueSlack) continue;
    Integer Snooze = Info->SnoozeMins;
    bool Dismiss = false;
    // The next alarm is a date and time, so a snooze past midnight fires.
    Info->NextAlarmTime = NowAt + Snooze * OneMinute;
    if (OnAlarm) {
      OnAlarm(this, Info->Appt, Snooze, Dismiss);
      Info->SnoozeMins = Snooze;
      Info->Dismiss = Dismiss;
      Info->NextAlarmTime = NowAt + Snooze * OneMinute;
    }
  }
}

void TKxTFAlarm::DestroyApptNotification(TKxTFAppt* Appt) {
  FAlarmList->DeleteAppt(Appt);
  TKxTFComponent::DestroyApptNotification(Appt);
}

}  // namespace kx
