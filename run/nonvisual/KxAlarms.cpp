#include "KxAlarms.h"

#include <algorithm>
#include <cmath>

#include "SysUtils.h"
#include "vcl/ExtCtrls.h"

namespace kx {

VCL_ENUM(TKxTriggerKind, tkOneShot, tkEachSecond, tkEachMinute, tkEachHour, tkEachDay, tkEachMonth, tkEachYear)

VCL_CLASS_EX(TKxAlarmItem, TCollectionItem, &DefaultFactory<TKxAlarmItem>, {
  using I = TKxAlarmItem;
  Published<I>(Rec)
      .Prop("Name", &I::GetName, &I::SetName)
      .Prop("Time", &I::GetTime, &I::SetTime)
      .Prop("Kind", &I::GetKind, &I::SetKind).Default(tkOneShot);
})
VCL_CLASS_EX(TKxAlarmItems, TOwnedCollection, nullptr, {})
VCL_CLASS_EX(TKxAlarms, TKxComponent, &DefaultFactory<TKxAlarms>, {
  using A = TKxAlarms;
  Published<A>(Rec)
      .Prop("Alarms", &A::GetAlarms, &A::SetAlarms)
      .Prop("Active", &A::GetActive, &A::SetActive).Default(0)
      .Prop("OnAlarm", &A::OnAlarm);
})

void TKxAlarmItem::Assign(TPersistent* Source) {
  if (auto* S = dynamic_cast<TKxAlarmItem*>(Source)) {
    FName = S->FName;
    FTime = S->FTime;
    FKind = S->FKind;
    FDay = S->FDay;
    return;
  }
  TCollectionItem::Assign(Source);
}

void TKxAlarmItem::SetTime(TDateTime Value) {
  FTime = Value;
  Word Y, M, D;
  DecodeDate(Value, Y, M, D);
  FDay = D;
}

TKxAlarmItems::TKxAlarmItems(TPersistent* AOwner) : TOwnedCollection(AOwner, TKxAlarmItem::StaticClass()) {}

void TKxAlarmItems::Assign(TPersistent* Source) {
  if (auto* S = dynamic_cast<TKxAlarmItems*>(Source)) {
    if (S == this) return;
    TCollectionUpdate U(this);
    Clear();
    for (Integer I = 0; I < S->Count(); ++I) Add()->Assign(S->GetItems(I));
    return;
  }
  TOwnedCollection::Assign(Source);
}

namespace {

constexpr double MsPerDay = 86400000.0;

// Time moved by a number of calendar months, on the alarm's own Day, or on
// the month's last day when the month is too short for it.
TDateTime AlarmMonthStep(TDateTime Time, Integer Months, Word Day) {
  const TDateTime Next = IncMonth(Time, Months);
  Word Y, M, D;
  DecodeDate(Next, Y, M, D);
  if (D == 0 || Day == 0) return Next;  // a time outside the calendar
  const Word Last = MonthDays[IsLeapYear(Y)][M];
  TTimeStamp S = DateTimeToTimeStamp(Next);
  S.Date += Integer(std::min(Day, Last)) - Integer(D);
  return TimeStampToDateTime(S);
}

// The first time of the alarm's series (Time, Time + one period, ...) that
// lies after Now, at least one period on; Day is the day of the month a
// monthly or yearly series keeps.
TDateTime NextAlarmTime(TDateTime Time, TKxTriggerKind Kind, TDateTime Now, Word Day) {
  double PeriodMs = 0;
  switch (Kind) {
    case tkEachSecond: PeriodMs = 1000; break;
    case tkEachMinute: PeriodMs = 60000; break;
    case tkEachHour: PeriodMs = 3600000; break;
    case tkEachDay: PeriodMs = MsPerDay; break;
    case tkEachMonth:
    case tkEachYear: {
      // Calendar steps: 31 January goes to the end of February and then to
      // 31 March; a yearly alarm keeps its date whatever year the check
      // falls in, and 29 February comes back in every leap year.
      const Integer Months = Kind == tkEachMonth ? 1 : 12;
      Integer K = 1;
      TDateTime Next = AlarmMonthStep(Time, Months, Day);
      while (Next <= Now) Next = AlarmMonthStep(Time, ++K * Months, Day);
      return Next;
    }
    default: return Time;
  }
  TTimeStamp S = DateTimeToTimeStamp(Time), N = DateTimeToTimeStamp(Now);
  const double From = double(S.Date) * MsPerDay + S.Time;
  const double To = double(N.Date) * MsPerDay + N.Time;
  double Steps = To < From ? 1 : std::floor((To - From) / PeriodMs) + 1;
  double Next = From + Steps * PeriodMs;
  TTimeStamp R;
  R.Date = Integer(std::floor(Next / MsPerDay));
  R.Time = Integer(Next - double(R.Date) * MsPerDay);
  return TimeStampToDateTime(R);
}

}  // namespace

TKxAlarms::TKxAlarms(TComponent* AOwner)
    : TKxComponent(AOwner), FAlarms(new TKxAlarmItems(this)), FTimer(new TTimer(this)) {
  FTimer->SetEnabled(false);
  FTimer->SetInterval(500);
  FTimer->SetOnTimer(TNotifyEvent::Bind<&TKxAlarms::OnTimer>(this));
  FLast = DateTimeToTimeStamp(Now());
}

TKxAlarms::~TKxAlarms() {
  *FAlive = false;
  FTimer->SetEnabled(false);
  FAlarms.reset();
}

void TKxAlarms::UpdateTimer() { FTimer->SetEnabled(FRunning); }

void TKxAlarms::Add(const String& AName, TDateTime ATime, TKxTriggerKind AKind) {
  if (AKind == tkOneShot && ATime < Now()) return;
  TKxAlarmItem* Item = FAlarms->Add();
  Item->SetName(AName);
  Item->SetTime(ATime);
  Item->SetKind(AKind);
  FRunning = FActive;
  UpdateTimer();
}

void TKxAlarms::Delete(Integer Index) {
  FAlarms->Delete(Index);
  FRunning = FActive && FAlarms->Count() > 0;
  UpdateTimer();
}

void TKxAlarms::DoAlarm(TKxAlarmItem* Alarm, TDateTime TriggerTime) {
  if (auto Handler = OnAlarm) Handler(this, Alarm, TriggerTime);
}

void TKxAlarms::ResetAlarms() {
  const TDateTime Current = Now();
  for (Integer I = 0; I < FAlarms->Count(); ++I)
    if (FAlarms->GetItems(I)->GetTime() < Current) FAlarms->GetItems(I)->SetTime(Current);
}

void TKxAlarms::SetActive(bool Value) {
  FActive = Value;
  FRunning = Value && FAlarms->Count() > 0;
  FLast = DateTimeToTimeStamp(Now());
  if (FRunning) ResetAlarms();
  UpdateTimer();
}

void TKxAlarms::OnTimer(TObject*) { CheckAlarms(); }

void TKxAlarms::CheckAlarms() {
  if (FChecking) return;
  FChecking = true;
  std::shared_ptr<bool> Alive = FAlive;
  struct TReset {
    std::shared_ptr<bool> Alive;
    bool& Flag;
    ~TReset() { if (*Alive) Flag = false; }
  } Reset{Alive, FChecking};
  if (FAlarms->Count() == 0) return;
  const TDateTime Current = Now();
  const TTimeStamp Stamp = DateTimeToTimeStamp(Current);
  if (!(Stamp.Time - FLast.Time >= 1000 || Stamp.Date > FLast.Date)) return;
  FLast = Stamp;
  for (Integer I = FAlarms->Count() - 1; I >= 0; --I) {
    if (I >= FAlarms->Count()) continue;  // a handler deleted alarms
    TKxAlarmItem* Item = FAlarms->GetItems(I);
    if (Item->GetTime() > Current) continue;
    const Integer ID = Item->ID();
    DoAlarm(Item, Current);
    if (!*Alive) return;
    // The handler may have deleted the alarm, or others before it (which
    // moves it down): it is looked up again by its ID, and the walk goes on
    // below its new place.
    Item = static_cast<TKxAlarmItem*>(FAlarms->FindItemID(ID));
    if (!Item) {
      I = std::min(I, FAlarms->Count());
      continue;
    }
    I = Item->GetIndex();
    if (Item->GetKind() == tkOneShot)
      Delete(I);
    else
      Item->FTime = NextAlarmTime(Item->FTime, Item->FKind, Current, Item->FDay);  // keeps FDay
  }
}

}  // namespace kx
