#include "KxTFManager.h"

#include "vcl/Forms.h"

#include <algorithm>
#include <cmath>
#include <memory>
#include <optional>
#include <typeinfo>

namespace kx {

VCL_ENUM(TKxTFSchedLoadMode, slmOnDemand, slmBatch)
VCL_ENUM(TKxTFScheduleManagerCacheType, ctNone, ctTimed, ctBuffer)

VCL_CLASS_EX(TKxTFStateImageMap, TPersistent, nullptr, {
  using M = TKxTFStateImageMap;
  Published<M>(Rec)
      .Prop("AlarmEnabled", &M::GetPic<spAlarmEnabled>, &M::SetPic<spAlarmEnabled>)
      .Prop("AlarmDisabled", &M::GetPic<spAlarmDisabled>, &M::SetPic<spAlarmDisabled>)
      .Prop("Shared", &M::GetPic<spShared>, &M::SetPic<spShared>)
      .Prop("Recurring", &M::GetPic<spRecurring>, &M::SetPic<spRecurring>)
      .Prop("Modified", &M::GetPic<spModified>, &M::SetPic<spModified>);
})

VCL_CLASS_EX(TKxTFScheduleManagerCache, TPersistent, nullptr, {
  using C = TKxTFScheduleManagerCache;
  Published<C>(Rec)
      .Prop("CacheType", &C::GetCacheType, &C::SetCacheType)
      .Default(TKxTFScheduleManagerCacheType::ctTimed)
      .Prop("TimedDelay", &C::GetTimedDelay, &C::SetTimedDelay).Default(30000)
      .Prop("BufferCount", &C::GetBufferCount, &C::SetBufferCount).Default(7);
})

VCL_ENUM(TKxTFDWNameSource, dwnsSysLong, dwnsSysShort, dwnsCustom)

VCL_CLASS_EX(TKxTFHintProps, TPersistent, nullptr, {
  using H = TKxTFHintProps;
  Published<H>(Rec)
      .Prop("HintColor", &H::GetHintColor, &H::SetHintColor).Type(TypeInfoColor()).Default(clDefault)
      .Prop("HintHidePause", &H::GetHintHidePause, &H::SetHintHidePause).Default(-1)
      .Prop("HintPause", &H::GetHintPause, &H::SetHintPause).Default(-1);
})

// Source first: a form read back sets the custom names under the right source.
VCL_CLASS_EX(TKxTFDWNames, TPersistent, nullptr, {
  using D = TKxTFDWNames;
  Published<D>(Rec)
      .Prop("Source", &D::GetSource, &D::SetSource).Default(dwnsSysShort)
      .Prop("DWN_Sunday", &D::GetDWNOf<1>, &D::SetDWNOf<1>).NoDefault()
      .Prop("DWN_Monday", &D::GetDWNOf<2>, &D::SetDWNOf<2>).NoDefault()
      .Prop("DWN_Tuesday", &D::GetDWNOf<3>, &D::SetDWNOf<3>).NoDefault()
      .Prop("DWN_Wednesday", &D::GetDWNOf<4>, &D::SetDWNOf<4>).NoDefault()
      .Prop("DWN_Thursday", &D::GetDWNOf<5>, &D::SetDWNOf<5>).NoDefault()
      .Prop("DWN_Friday", &D::GetDWNOf<6>, &D::SetDWNOf<6>).NoDefault()
      .Prop("DWN_Saturday", &D::GetDWNOf<7>, &D::SetDWNOf<7>).NoDefault();
})

// Made only by a manager: no factory.
VCL_CLASS_EX(TKxTFAppt, TPersistent, nullptr, {
  using A = TKxTFAppt;
  Published<A>(Rec)
      .Prop("ID", &A::ID, nullptr)
      .Prop("StartDate", &A::StartDate, nullptr).Type(TypeInfoDate())
      .Prop("EndDate", &A::EndDate, nullptr).Type(TypeInfoDate())
      .Prop("StartTime", &A::StartTime, nullptr).Type(TypeInfoTime())
      .Prop("EndTime", &A::EndTime, nullptr).Type(TypeInfoTime())
      .Prop("StartDateTime", &A::StartDateTime, nullptr).Type(TypeInfoDateTime())
      .Prop("EndDateTime", &A::EndDateTime, nullptr).Type(TypeInfoDateTime())
      .Prop("Description", &A::GetDescription, &A::SetDescription)
      .Prop("AlarmEnabled", &A::GetAlarmEnabled, &A::SetAlarmEnabled)
      .Prop("AlarmAdvance", &A::GetAlarmAdvance, &A::SetAlarmAdvance)
      .Prop("Data", &A::Data)
      .Prop("Persistent", &A::Persistent)
      .Prop("Color", &A::GetColor, &A::SetColor).Type(TypeInfoColor()).Default(clDefault)
      .Prop("BarColor", &A::GetBarColor, &A::SetBarColor).Type(TypeInfoColor()).Default(clDefault)
      .Prop("Glyph", &A::GetGlyph, &A::SetGlyph);
})

VCL_CLASS_EX(TKxTFSched, TObject, nullptr, {
  using S = TKxTFSched;
  Published<S>(Rec)
      .Prop("SchedDisplayName", &S::GetSchedDisplayName, &S::SetSchedDisplayName)
      .Prop("SchedName", &S::SchedName, nullptr)
      .Prop("SchedDate", &S::SchedDate, nullptr).Type(TypeInfoDate())
      .Prop("ScheduleManager", &S::ScheduleManager, nullptr)
      .Prop("Data", &S::Data)
      .Prop("Persistent", &S::Persistent);
})

VCL_CLASS_EX(TKxTFComponent, TKxComponent, nullptr, {
  using C = TKxTFComponent;
  Published<C>(Rec).Prop("ScheduleManager", &C::GetScheduleManager, &C::SetScheduleManager);
})

VCL_CLASS_EX(TKxTFScheduleManager, TComponent, &DefaultFactory<TKxTFScheduleManager>, {
  using M = TKxTFScheduleManager;
  Published<M>(Rec)
      .Prop("AlwaysPost", &M::GetAlwaysPost, &M::SetAlwaysPost).Default(0)
      .Prop("OnNeedAppts", &M::OnNeedAppts)
      .Prop("OnRefreshAppt", &M::OnRefreshAppt)
      .Prop("OnRefreshSched", &M::OnRefreshSched)
      .Prop("OnRefreshAll", &M::OnRefreshAll)
      .Prop("OnDeleteAppt", &M::OnDeleteAppt)
      .Prop("OnPostAppt", &M::OnPostAppt)
      .Prop("OnFlush", &M::OnFlush)
      .Prop("OnCreateAppt", &M::OnCreateAppt)
      .Prop("OnCreateSchedule", &M::OnCreateSchedule)
      .Prop("OnDestroyAppt", &M::OnDestroyAppt)
      .Prop("OnDestroySchedule", &M::OnDestroySchedule)
      .Prop("OnGetApptDisplayText", &M::OnGetApptDisplayText)
      .Prop("OnGetApptDescription", &M::OnGetApptDescription)
      .Prop("OnSetApptDescription", &M::OnSetApptDescription)
      .Prop("SchedLoadMode", &M::GetSchedLoadMode, &M::SetSchedLoadMode).Default(slmOnDemand)
      .Prop("OnLoadBatch", &M::OnLoadBatch)
      .Prop("OnBatchesProcessed", &M::OnBatchesProcessed)
      .Prop("RefreshAutoReconcile", &M::GetRefreshAutoReconcile, &M::SetRefreshAutoReconcile)
      .Default(0)
      .Prop("StateImages", &M::GetStateImages, &M::SetStateImages)
      .Prop("CustomImages", &M::GetCustomImages, &M::SetCustomImages)
      .Prop("StateImageMap", &M::StateImageMap, nullptr)
      .Prop("Cache", &M::Cache, &M::SetCache)
      .Prop("OnPostApptQuery", &M::OnPostApptQuery);
})

namespace {

constexpr double ManagerSecond = 1.0 / 86400.0;
constexpr double ManagerMinute = 1.0 / 1440.0;

Int64 DayOf(TDateTime D) { return Int64(std::trunc(D)); }
// The time of day, also of a date before 1899-12-30 (whose fraction is negative).
double TimeOf(TDateTime D) { return std::abs(D - std::trunc(D)); }

[[noreturn]] void Fail(const String& Msg) { throw EKxTFScheduleManagerError(Msg); }

// The objects of the notification protocol are mostly of the exact classes
// named here: those are told apart by their type alone, without the walk of
// the class tree that a dynamic_cast makes; descendants still take that walk.
template <class T>
T* TFCast(TObject* O) {
  if (!O) return nullptr;
  if (typeid(*O) == typeid(T)) return static_cast<T*>(O);
  return dynamic_cast<T*>(O);
}

// Sets a flag for a scope and clears it on the way out, also on an exception.
struct TFlagScope {
  explicit TFlagScope(bool& F) : Flag(F) { Flag = true; }
  ~TFlagScope() { Flag = false; }
  bool& Flag;
};

}  // namespace

// ---------------------------------------------------------------------------
// TKxTFApptList
// ---------------------------------------------------------------------------

TKxTFAppt* TKxTFApptList::Scan(const String& ID, size_t Hash) const {
  for (size_t I = FHead; I < FItems.size(); ++I)
    if (FItems[I].Hash == Hash && SameTFKey(FItems[I].Appt->FID, ID)) return FItems[I].Appt;
  return nullptr;
}

TKxTFAppt* TKxTFApptList::Find(const String& ID, size_t Hash) const {
  if (FSlots.empty() && Count() > SmallList) Index();
  if (FSlots.empty() || FSharedIDs > 0) return Scan(ID, Hash);
  const size_t Mask = FSlots.size() - 1;
  for (size_t I = Hash & Mask; FSlots[I].Appt; I = (I + 1) & Mask)
    if (FSlots[I].Hash == Hash && SameTFKey(FSlots[I].Appt->FID, ID)) return FSlots[I].Appt;
  return nullptr;
}

TKxTFAppt* TKxTFApptList::FindLike(const TKxTFAppt* A) const { return Find(A->FID, A->FIDHash); }

Integer TKxTFApptList::IndexOf(const String& ID) const {
  TKxTFAppt* A = Find(ID);
  return A ? IndexOfObject(A) : -1;
}

Integer TKxTFApptList::IndexOfObject(const TKxTFAppt* A) const {
  for (size_t I = FHead; I < FItems.size(); ++I)
    if (FItems[I].Appt == A) return Integer(I - FHead);
  return -1;
}

void TKxTFApptList::Place(const TSlot& E) const {
  const size_t Mask = FSlots.size() - 1;
  size_t I = E.Hash & Mask;
  for (; FSlots[I].Appt; I = (I + 1) & Mask)
    if (FSlots[I].Hash == E.Hash && SameTFKey(FSlots[I].Appt->FID, E.Appt->FID)) ++FSharedIDs;
  FSlots[I] = E;
  ++FPlaced;
}

void TKxTFApptList::Index() const {
  size_t Capacity = 64;
  while (Capacity < FItems.size() * 2) Capacity *= 2;
  FSlots.assign(Capacity, TSlot{});
  FPlaced = 0;
  FSharedIDs = 0;
  for (size_t I = FHead; I < FItems.size(); ++I) Place(FItems[I]);
}

void TKxTFApptList::DropIndex() {
  FSlots.clear();
  FPlaced = 0;
  FSharedIDs = 0;
}

// Takes A's slot out, moving later slots of the same run back so that every
// lookup still reaches its entry without a marker for the hole.
void TKxTFApptList::Unplace(const TKxTFAppt* A) {
  const size_t Mask = FSlots.size() - 1;
  size_t Hole = A->FIDHash & Mask;
  while (FSlots[Hole].Appt != A) {
    if (!FSlots[Hole].Appt) return;
    Hole = (Hole + 1) & Mask;
  }
  --FPlaced;
  for (size_t J = (Hole + 1) & Mask; FSlots[J].Appt; J = (J + 1) & Mask) {
    const size_t Home = FSlots[J].Hash & Mask;
    // J's entry stays when its home lies cyclically in (Hole, J].
    const bool Stays = Hole <= J ? (Hole < Home && Home <= J) : (Hole < Home || Home <= J);
    if (Stays) continue;
    FSlots[Hole] = FSlots[J];
    Hole = J;
  }
  FSlots[Hole] = {};
  // One entry fewer that shares its ID with another, if A's ID is still listed.
  if (FSharedIDs > 0)
    for (size_t I = A->FIDHash & Mask; FSlots[I].Appt; I = (I + 1) & Mask)
      if (FSlots[I].Hash == A->FIDHash && SameTFKey(FSlots[I].Appt->FID, A->FID)) {
        --FSharedIDs;
        break;
      }
}

// A larger table with the slots of the old one; how many entries share an
// ID does not change.
void TKxTFApptList::Grow() {
  std::vector<TSlot> Old(FSlots.size() * 2);
  Old.swap(FSlots);
  const size_t Mask = FSlots.size() - 1;
  for (const TSlot& T : Old) {
    if (!T.Appt) continue;
    size_t I = T.Hash & Mask;
    while (FSlots[I].Appt) I = (I + 1) & Mask;
    FSlots[I] = T;
  }
}

void TKxTFApptList::Add(TKxTFAppt* A) {
  if (FItems.empty()) FItems.reserve(SmallList);
  FItems.push_back({A, A->FIDHash});
  if (!FSlots.empty()) {
    // At most half full, so the runs of taken slots stay short: most
    // lookups are for IDs not listed yet, and those walk a whole run.
    if ((FPlaced + 1) * 2 > FSlots.size()) Grow();
    Place(FItems.back());
  } else if (Count() > SmallList) {
    Index();
  }
}

void TKxTFApptList::Delete(Integer I) {
  if (!FSlots.empty()) Unplace(FItems[FHead + size_t(I)].Appt);
  EraseEntry(FItems, FHead, I);
}

bool TKxTFApptList::Remove(const TKxTFAppt* A) {
  Integer I = IndexOfObject(A);
  if (I >= 0) Delete(I);
  return I >= 0;
}

void TKxTFApptList::Clear() {
  FItems.clear();
  FHead = 0;
  DropIndex();
}

// ---------------------------------------------------------------------------
// TKxTFStateImageMap
// ---------------------------------------------------------------------------

void TKxTFStateImageMap::SetImage(TKxTFStatePic Pic, Integer Value) {
  Value = std::max(Value, -1);
  if (FPics[Pic] == Value) return;
  FPics[Pic] = Value;
  Change();
}

void TKxTFStateImageMap::EndUpdate() {
  if (!FUpdating) return;
  FUpdating = false;
  Change();
}

void TKxTFStateImageMap::Clear() {
  std::fill(std::begin(FPics), std::end(FPics), -1);
  Change();
}

void TKxTFStateImageMap::Assign(TPersistent* Source) {
  if (auto* S = dynamic_cast<TKxTFStateImageMap*>(Source)) {
    std::copy(std::begin(S->FPics), std::end(S->FPics), std::begin(FPics));
    Change();
    return;
  }
  TPersistent::Assign(Source);
}

void TKxTFStateImageMap::Change() {
  if (!FManager || FUpdating) return;
  if (FManager->ComponentState().Contains(csLoading) ||
      FManager->ComponentState().Contains(csDesigning))
    return;
  FManager->RefreshConnections(nullptr);
}

// ---------------------------------------------------------------------------
// TKxTFScheduleManagerCache
// ---------------------------------------------------------------------------

TKxTFScheduleManagerCache::TKxTFScheduleManagerCache(TKxTFScheduleManager* Manager)
    : FTimer(new TTimer(nullptr)), FManager(Manager) {
  FTimer->SetEnabled(false);
  FTimer->SetInterval(Cardinal(FTimedDelay));
  FTimer->SetOnTimer(TNotifyEvent([this](TObject* S) { TimerOnTimer(S); }));
  FTimer->SetEnabled(FCacheType == TKxTFScheduleManagerCacheType::ctTimed);
}

TKxTFScheduleManagerCache::~TKxTFScheduleManagerCache() { delete FTimer; }

void TKxTFScheduleManagerCache::SetCacheType(TKxTFScheduleManagerCacheType Value) {
  if (Value == FCacheType) return;
  FCacheType = Value;
  FTimer->SetEnabled(Value == TKxTFScheduleManagerCacheType::ctTimed);
  FlushManager();
}

void TKxTFScheduleManagerCache::SetTimedDelay(Integer Value) {
  Value = std::max(Value, 0);
  if (Value == FTimedDelay) return;
  FTimedDelay = Value;
  FTimer->SetEnabled(false);
  FTimer->SetInterval(Cardinal(Value));
  if (FCacheType == TKxTFScheduleManagerCacheType::ctTimed) {
    FTimer->SetEnabled(true);
    FlushManager();
  }
}

void TKxTFScheduleManagerCache::SetBufferCount(Integer Value) {
  Value = std::max(Value, 0);
  if (Value == FBufferCount) return;
  FBufferCount = Value;
  if (FCacheType == TKxTFScheduleManagerCacheType::ctBuffer) FlushManager();
}

void TKxTFScheduleManagerCache::Assign(TPersistent* Source) {
  if (auto* S = dynamic_cast<TKxTFScheduleManagerCache*>(Source)) {
    FCacheType = S->FCacheType;
    FTimedDelay = S->FTimedDelay;
    FBufferCount = S->FBufferCount;
    // The timer runs exactly when the copied settings say timed, also when it
    // was stopped before: a timed cache whose timer never runs would never free.
    FTimer->SetEnabled(false);
    FTimer->SetInterval(Cardinal(FTimedDelay));
    FTimer->SetEnabled(FCacheType == TKxTFScheduleManagerCacheType::ctTimed);
    FlushManager();
    return;
  }
  TPersistent::Assign(Source);
}

void TKxTFScheduleManagerCache::FlushManager() {
  if (FManager) FManager->Flush(false);
}

void TKxTFScheduleManagerCache::TimerOnTimer(TObject*) { FlushManager(); }

namespace {
// The IDs of the appointments that Take picks, for walks whose handlers may
// free or reload appointments: each is looked up again when its turn comes.
template <class L, class P>
std::vector<String> SnapshotIDs(const L& List, P&& Take) {
  std::vector<String> IDs;
  for (Integer I = 0; I < List.Count(); ++I)
    if (Take(List.Object(I))) IDs.push_back(List.Object(I)->ID());
  return IDs;
}
}  // namespace

// ---------------------------------------------------------------------------
// TKxTFAppt
// ---------------------------------------------------------------------------

namespace {
TKxTFScheduleManager* RequireManager(TKxTFScheduleManager* M) {
  if (!M) Fail(RsECouldNotCreateAppointmentObject);
  return M;
}
}  // namespace

TKxTFAppt::TKxTFAppt(TKxTFScheduleManager* Manager, const String& AID)
    : FManager(RequireManager(Manager)) {
  TDateTime N = FManager->ApptCreationTime();
  FStartDate = FEndDate = std::trunc(N);
  FStartTime = TimeOf(N);
  FEndTime = FStartTime + ManagerMinute;
  // Made in the day's last minute: the end belongs to the next day.
  if (FEndTime >= 1.0) {
    FEndDate += 1;
    FEndTime -= 1.0;
  }
  CacheSpan();
  FID = AID.empty() ? FManager->GenerateApptID() : AID;
  FIDHash = !AID.empty() && &AID == FManager->FNewID ? FManager->FNewIDHash : HashTFKey(FID);
  FManager->FNewID = nullptr;
  FManager->Notify(this, sncLoadAppt);
  // The handler may reload or flush (this appointment stays, being made) or
  // free the manager (this appointment is left without one, unlisted).
  FCreating = true;
  try {
    FManager->DoCreateApptEvent(this);
  } catch (...) {
    // Not made: nothing may keep pointing at it once the exception frees it.
    FCreating = false;
    FDestroying = true;
    TKxTFWatch::MarkAll(FWatches);
    if (FManager) FManager->RemoveAppt(this);
    delete FImageMap;
    delete FGlyph;
    throw;
  }
  FCreating = false;
}

TKxTFAppt::~TKxTFAppt() {
  FDestroying = true;
  TKxTFWatch::MarkAll(FWatches);
  // An appointment whose manager was freed while it was made has none.
  if (FManager) FManager->DoDestroyApptEvent(this);
  // A handler that freed the manager left this appointment without one.
  if (FManager) FManager->Notify(this, sncDestroyAppt);
  delete FImageMap;
  delete FGlyph;
}


TPicture* TKxTFAppt::GetGlyph() const {
  if (!FGlyph) FGlyph = new TPicture;
  return FGlyph;
}

TGraphic* TKxTFAppt::GlyphGraphic() const {
  TGraphic* G = FGlyph ? FGlyph->GetGraphic() : nullptr;
  return G && !G->Empty() ? G : nullptr;
}

TKxTFCustomImageMap* TKxTFAppt::ImageMap() const {
  if (!FImageMap) FImageMap = new TKxTFCustomImageMap(const_cast<TKxTFAppt*>(this));
  return FImageMap;
}

namespace {
// Freed appointment blocks of this thread, for the next appointments.
struct TApptBlocks {
  std::vector<void*> Free;
  ~TApptBlocks() {
    for (void* P : Free) ::operator delete(P);
  }
};
thread_local TApptBlocks ApptBlocks;
// Sanitized builds free every block, so a use after free is still caught.
#if defined(__SANITIZE_ADDRESS__)
constexpr size_t KeptApptBlocks = 0;
#else
constexpr size_t KeptApptBlocks = 1 << 16;
#endif
}  // namespace

void* TKxTFAppt::operator new(size_t Size) {
  auto& F = ApptBlocks.Free;
  if (Size != sizeof(TKxTFAppt) || F.empty()) return ::operator new(Size);
  void* P = F.back();
  F.pop_back();
  return P;
}

void TKxTFAppt::operator delete(void* P, size_t Size) {
  auto& F = ApptBlocks.Free;
  if (Size != sizeof(TKxTFAppt) || F.size() >= KeptApptBlocks) return ::operator delete(P);
  F.push_back(P);
}

void TKxTFAppt::CacheSpan() {
  FStartDay = DayOf(FStartDate);
  FEndDay = DayOf(FEndDate);
  FStartOfDay = StartTime();
  FEndOfDay = EndTime();
}

bool TKxTFAppt::Busy() const { return FManager->LoadingAppts() || FManager->Refreshing(); }

bool TKxTFAppt::MarkAndChange() {
  FModified = true;
  return Change();
}

bool TKxTFAppt::Change() {
  TKxTFWatch W(FWatches);
  if (!Busy() && FUpdateCount == 0) Post();
  // The post's handler may have freed this appointment, or its manager
  // (which frees the appointment too).
  if (W.Gone) return false;
  FManager->RefreshConnections(this);
  return true;
}

void TKxTFAppt::SetStartEnd(TDateTime NewStartDate, TDateTime NewStartTime,
                            TDateTime NewEndDate, TDateTime NewEndTime) {
  // An end at midnight is the last moment (23:59:59) of the day it closes:
  // the day before the end date when the appointment began earlier, else
  // the start day itself, so it reaches into no day where it takes no time.
  if (std::abs(TimeOf(NewEndTime)) <= 0.999 * ManagerSecond) {
    if (DayOf(NewEndDate) > DayOf(NewStartDate)) NewEndDate -= 1;
    NewEndTime = 86399.0 / 86400.0;
  }
  if (DayOf(NewStartDate) > DayOf(NewEndDate)) Fail(RsEInvalidStartAndEndDates);
  if (DayOf(NewStartDate) == DayOf(NewEndDate) && TimeOf(NewStartTime) >= TimeOf(NewEndTime))
    Fail(RsEInvalidStartAndEndTimes);
  FStartDate = NewStartDate;
  FStartTime = NewStartTime;
  FEndDate = NewEndDate;
  FEndTime = NewEndTime;
  CacheSpan();
  CheckConnections();
  if (!Busy()) MarkAndChange();
}

String TKxTFAppt::GetDescription() const {
  String D = FDescription;
  FManager->GetApptDescription(const_cast<TKxTFAppt*>(this), D);
  return D;
}

void TKxTFAppt::SetDescription(const String& Value) {
  String V = Value;
  TKxTFWatch W(FWatches);
  FManager->SetApptDescription(this, V);
  if (W.Gone || V == FDescription) return;  // the handler may free this appointment
  FDescription = V;
  if (!Busy()) MarkAndChange();
}

template <class T>
void TKxTFAppt::StoreAndMark(T& Field, const T& Value) {
  if (Field == Value) return;
  Field = Value;
  if (!Busy()) MarkAndChange();
}

void TKxTFAppt::SetAlarmEnabled(bool Value) { StoreAndMark(FAlarmEnabled, Value); }
void TKxTFAppt::SetAlarmAdvance(Integer Value) { StoreAndMark(FAlarmAdvance, std::max(Value, 0)); }
void TKxTFAppt::SetColor(TColor Value) { StoreAndMark(FColor, Value); }
void TKxTFAppt::SetBarColor(TColor Value) { StoreAndMark(FBarColor, Value); }

Integer TKxTFAppt::IndexOfSchedule(const String& SchedName) const {
  for (size_t I = 0; I < FSchedules.size(); ++I)
    if (SameTFKey(FSchedules[I], SchedName)) return Integer(I);
  return -1;
}

Integer TKxTFAppt::IndexOfConnection(const TKxTFSched* S) const {
  for (size_t I = 0; I < FConnections.size(); ++I)
    if (FConnections[I] == S) return Integer(I);
  return -1;
}

void TKxTFAppt::AddSchedule(const String& SchedName) {
  if (SchedName.empty()) return;
  if (IndexOfSchedule(SchedName) < 0) {
    FSchedules.push_back(SchedName);
    // A deleted appointment given a schedule again is restored: it posts.
    FDeleted = false;
    if (!Busy() && !MarkAndChange()) return;
  }
  for (Int64 D = DayOf(FStartDate); D <= DayOf(FEndDate); ++D)
    if (TKxTFSched* S = FManager->FindSchedule(SchedName, TDateTime(D))) Connect(S);
}

void TKxTFAppt::RemoveSchedule(const String& SchedName) {
  if (SchedName.empty()) return;
  Integer I = IndexOfSchedule(SchedName);
  if (I >= 0) {
    FSchedules.erase(size_t(I));
    if (!Busy() && !MarkAndChange()) return;
  }
  for (Int64 D = DayOf(FStartDate); D <= DayOf(FEndDate); ++D)
    if (TKxTFSched* S = FManager->FindSchedule(SchedName, TDateTime(D))) Disconnect(S);
}

void TKxTFAppt::AssignSchedules(const std::vector<String>& List) {
  FSchedules.clear();
  for (const String& N : List) FSchedules.push_back(N);
  if (!FSchedules.empty()) FDeleted = false;  // restored
  if (!Busy() && !MarkAndChange()) return;
  CheckConnections();
}

void TKxTFAppt::ClearSchedules() {
  FSchedules.clear();
  if (!Busy() && !MarkAndChange()) return;
  CheckConnections();
}

void TKxTFAppt::InternalClearSchedules() {
  FSchedules.clear();
  CheckConnections();
}

void TKxTFAppt::CheckConnections() {
  // By index and by copy: a connection's handlers may change the names.
  for (size_t I = 0; I < FSchedules.size(); ++I) {
    const String Name = FSchedules[I];
    for (Int64 D = DayOf(FStartDate); D <= DayOf(FEndDate); ++D) {
      TKxTFSched* S = FManager->FindSchedule(Name, TDateTime(D));
      if (S && IndexOfConnection(S) < 0) Connect(S);
    }
  }
  if (FConnections.empty()) return;
  const TKxTFSmallList<TKxTFSched*, 2> Now(FConnections);
  for (size_t I = 0; I < Now.size(); ++I) {
    TKxTFSched* S = Now[I];
    Int64 D = DayOf(S->SchedDate());
    if (IndexOfSchedule(S->SchedName()) < 0 || D < DayOf(FStartDate) || D > DayOf(FEndDate))
      Disconnect(S);
  }
}

void TKxTFAppt::Connect(TKxTFSched* Schedule) {
  if (!Schedule) return;
  Schedule->Notify(this, sncConnectAppt);
  // One schedule per key: the object itself tells whether it is connected.
  if (IndexOfConnection(Schedule) < 0) {
    FConnections.push_back(Schedule);
    FManager->RefreshConnections(Schedule);
  }
}

void TKxTFAppt::Disconnect(TKxTFSched* Schedule) {
  if (!Schedule) return;
  Schedule->Notify(this, sncDisconnectAppt);
  Integer I = IndexOfConnection(Schedule);
  if (I < 0) return;
  FConnections.erase(size_t(I));
  FManager->RefreshConnections(Schedule);
}

void TKxTFAppt::Post() { FManager->dbPostAppt(this); }
void TKxTFAppt::Refresh() { FManager->dbRefreshAppt(this); }
void TKxTFAppt::Delete() { FManager->dbDeleteAppt(this); }
void TKxTFAppt::RefreshControls() { FManager->RefreshConnections(this); }
void TKxTFAppt::SetModified() { MarkAndChange(); }

void TKxTFAppt::EndUpdate() {
  if (FUpdateCount == 0) return;
  if (--FUpdateCount == 0) Change();
}

namespace {
// Passes a code to a target that must be there.
template <class T>
void Forward(T* Target, const String& Missing, TObject* Sender, TKxTFServNotifyCode Code) {
  if (!Target) Fail(Missing);
  Target->Notify(Sender, Code);
}
}  // namespace

void TKxTFAppt::NotifyManager(TKxTFScheduleManager* Manager, TObject* Sender,
                              TKxTFServNotifyCode Code) {
  Forward(Manager, RsEScheduleManagerNotificationFailedSc, Sender, Code);
}

void TKxTFAppt::NotifySchedule(TKxTFSched* Schedule, TObject* Sender, TKxTFServNotifyCode Code) {
  Forward(Schedule, RsEScheduleNotificationFailed, Sender, Code);
}

void TKxTFAppt::Notify(TObject* Sender, TKxTFServNotifyCode Code) {
  switch (Code) {
    case sncPostAppt:  // a post ends every open update block
      FModified = false;
      FUpdateCount = 0;
      break;
    case sncDeleteAppt: InternalClearSchedules(); break;
    case sncConnectAppt: Connect(TFCast<TKxTFSched>(Sender)); break;
    case sncDisconnectAppt: Disconnect(TFCast<TKxTFSched>(Sender)); break;
    case sncRefresh: FModified = false; break;
    default: break;
  }
}

void TKxTFAppt::DeleteApptNotification() {
  TFlagScope G(FDeleting);
  InternalClearSchedules();
}

void TKxTFAppt::RefreshNotification() {
  FModified = false;
  FRefreshed = false;
}

void TKxTFAppt::Assign(TPersistent* Source) {
  auto* S = dynamic_cast<TKxTFAppt*>(Source);
  if (!S) {
    TPersistent::Assign(Source);
    return;
  }
  // Each step may post, and a post handler may free either appointment.
  TKxTFWatch W(FWatches), WS(S->FWatches);
  for (size_t I = 0; I < S->FSchedules.size() && !W.Gone && !WS.Gone; ++I)
    AddSchedule(String(S->FSchedules[I]));
  if (W.Gone || WS.Gone) return;
  if (S->FImageMap || FImageMap) ImageMap()->Assign(S->ImageMap());
  if (W.Gone || WS.Gone) return;
  SetStartEnd(S->StartDate(), S->StartTime(), S->EndDate(), S->EndTime());
  if (W.Gone || WS.Gone) return;
  SetDescription(S->GetDescription());
  if (W.Gone || WS.Gone) return;
  SetAlarmEnabled(S->FAlarmEnabled);
  if (W.Gone || WS.Gone) return;
  SetAlarmAdvance(S->FAlarmAdvance);
  if (W.Gone || WS.Gone) return;
  Data = S->Data;
}

// ---------------------------------------------------------------------------
// TKxTFSched
// ---------------------------------------------------------------------------

TKxTFSched::TKxTFSched(TKxTFScheduleManager* Manager, const String& SchedName,
                       TDateTime SchedDate)
    : FSchedName(SchedName), FSchedDate(SchedDate), FManager(Manager) {
  if (FManager) FManager->DoCreateScheduleEvent(this);
}

TKxTFSched::~TKxTFSched() {
  FDestroying = true;
  TKxTFWatch::MarkAll(FWatches);
  if (!FManager) return;
  FManager->DoDestroyScheduleEvent(this);
  // A handler that freed the manager left this schedule without one, its
  // holders and appointments gone.
  if (!FManager) return;
  while (FConControls.Count() > 0) {
    TKxTFControl* C = FConControls.Object(0);
    FManager->ReleaseSchedule(C, FSchedName, FSchedDate);
    FConControls.Remove(C);  // a view that lost the manager meanwhile
  }
  while (FConComponents.Count() > 0) {
    TKxTFComponent* C = FConComponents.Object(0);
    FManager->ReleaseSchedule(C, FSchedName, FSchedDate);
    FConComponents.Remove(C);
  }
  while (FAppts.Count() > 0) {
    TKxTFAppt* A = FAppts.Object(0);
    A->Notify(this, sncDisconnectAppt);
    FAppts.Remove(A);
  }
  FManager->Notify(this, sncDestroySchedule);
}

String TKxTFSched::ScheduleID() const {
  return TKxTFScheduleManager::GetScheduleID(FSchedName, FSchedDate);
}

void TKxTFSched::SetSchedDisplayName(const String& Value) {
  if (Value == FSchedDisplayName) return;
  FSchedDisplayName = Value;
  if (FManager) FManager->RefreshConnections(this);
}

void TKxTFSched::Notify(TObject* Sender, TKxTFServNotifyCode Code) {
  TKxTFControl* Ctl = nullptr;
  TKxTFComponent* Comp = nullptr;
  if ((Code == sncRequestSchedule || Code == sncReleaseSchedule) && Sender) {
    // Components are mostly of classes without a record of their own, which
    // the record of TKxTFComponent stands for: the records tell them apart
    // at no cost.
    if (Sender->ClassType()->InheritsFrom(TKxTFComponent::StaticClass()))
      Comp = static_cast<TKxTFComponent*>(Sender);
    else
      Ctl = TFCast<TKxTFControl>(Sender);
  }
  switch (Code) {
    case sncRequestSchedule:
      if (Ctl && FConControls.IndexOfObject(Ctl) < 0) FConControls.Add(String(), Ctl);
      if (Comp && FConComponents.IndexOfObject(Comp) < 0) FConComponents.Add(String(), Comp);
      ConnectionsOnChange();
      break;
    case sncReleaseSchedule:
      if (Ctl) FConControls.Remove(Ctl);
      if (Comp) FConComponents.Remove(Comp);
      ConnectionsOnChange();
      break;
    case sncConnectAppt:
      if (auto* A = TFCast<TKxTFAppt>(Sender); A && !FAppts.FindLike(A)) FAppts.Add(A);
      break;
    case sncDisconnectAppt:
      if (auto* A = TFCast<TKxTFAppt>(Sender)) {
        // One entry per ID: the appointment itself is that entry when listed.
        Integer I = FAppts.IndexOfObject(A);
        if (I < 0) I = FAppts.IndexOf(A->ID());
        if (I >= 0) FAppts.Delete(I);
      }
      break;
    default: break;
  }
}

void TKxTFSched::NotifyManager(TKxTFScheduleManager* Manager, TObject* Sender,
                               TKxTFServNotifyCode Code) {
  Forward(Manager, RsEScheduleManagerNotificationFailedSc, Sender, Code);
}

void TKxTFSched::NotifyAppt(TKxTFAppt* Appt, TObject* Sender, TKxTFServNotifyCode Code) {
  Forward(Appt, RsEAppointmentNotificationFailed, Sender, Code);
}

void TKxTFSched::ConnectionsOnChange() {
  if (FConControls.Count() == 0 && FConComponents.Count() == 0) {
    FCached = true;
    FCachedTime = FManager ? FManager->HoldersChangedTick() : GetTickCount();
  } else {
    FCached = false;
  }
}

void TKxTFSched::AddAppt(TKxTFAppt* Appt) {
  if (Appt) Appt->AddSchedule(FSchedName);
}

void TKxTFSched::RemoveAppt(TKxTFAppt* Appt) {
  if (Appt) Appt->RemoveSchedule(FSchedName);
}

void TKxTFSched::PostAppts() {
  // A post handler may free appointments, this schedule or the manager.
  TKxTFWatch W(FWatches);
  for (const String& ID : SnapshotIDs(FAppts, [](TKxTFAppt*) { return true; })) {
    if (W.Gone || !FManager) return;
    if (TKxTFAppt* A = FAppts.Find(ID)) FManager->dbPostAppt(A);
  }
}

void TKxTFSched::Refresh() { FManager->dbRefreshSched(this); }

void TKxTFSched::CheckConnections() {
  Int64 Day = DayOf(FSchedDate);
  for (Integer I = 0; I < FManager->ApptCount(); ++I) {
    TKxTFAppt* A = FManager->GetAppt(I);
    if (DayOf(A->StartDate()) <= Day && DayOf(A->EndDate()) >= Day &&
        A->IndexOfSchedule(FSchedName) >= 0 && !FAppts.FindLike(A))
      A->Notify(this, sncConnectAppt);
  }
}

TKxTFAppt* TKxTFSched::GetFirstAppt() const {
  TKxTFAppt* Best = nullptr;
  for (Integer I = 0; I < FAppts.Count(); ++I) {
    TKxTFAppt* A = FAppts.Object(I);
    if (DayOf(A->StartDate()) < DayOf(FSchedDate)) return A;
    if (!Best || A->StartTime() < Best->StartTime()) Best = A;
  }
  return Best;
}

TKxTFAppt* TKxTFSched::GetLastAppt() const {
  TKxTFAppt* Best = nullptr;
  for (Integer I = 0; I < FAppts.Count(); ++I) {
    TKxTFAppt* A = FAppts.Object(I);
    if (DayOf(A->EndDate()) > DayOf(FSchedDate)) return A;
    if (!Best || A->EndTime() > Best->EndTime()) Best = A;
  }
  return Best;
}

// An appointment that began on an earlier day occupies this day from
// midnight; one that ends on a later day occupies it up to midnight. The
// effective end lies one second before the end, so back-to-back appointments
// do not overlap.
void TKxTFSched::DaySpan(const TKxTFAppt* A, double& S, double& E) const {
  const Int64 Day = DayOf(FSchedDate);
  S = A->FStartDay < Day ? 0.0 : A->FStartOfDay;
  E = (A->FEndDay > Day ? 1.0 : A->FEndOfDay) - ManagerSecond;
}

namespace {
bool Overlaps(double S1, double E1, double S2, double E2) { return S1 <= E2 && E1 >= S2; }
}  // namespace

bool TKxTFSched::TimeIsFree(const TKxTFTimeRange& Range) const {
  return EnumConflicts(Range).empty();
}

TDynApptArray TKxTFSched::EnumConflicts(const TKxTFTimeRange& Range) const {
  TDynApptArray R;
  double RS = TimeOf(Range.StartTime), RE = TimeOf(Range.EndTime) - ManagerSecond;
  if (RE < RS - ManagerSecond / 2) RE += 1.0;  // a range that ends at midnight
  for (Integer I = 0; I < FAppts.Count(); ++I) {
    double S, E;
    DaySpan(FAppts.Object(I), S, E);
    if (Overlaps(S, E, RS, RE)) R.push_back(FAppts.Object(I));
  }
  return R;
}

TDynApptArray TKxTFSched::EnumConflicts(TKxTFAppt* Appt) const {
  TDynApptArray R;
  if (!Appt) return R;
  double AS, AE;
  DaySpan(Appt, AS, AE);
  for (Integer I = 0; I < FAppts.Count(); ++I) {
    TKxTFAppt* B = FAppts.Object(I);
    if (B == Appt) continue;
    double S, E;
    DaySpan(B, S, E);
    if (Overlaps(S, E, AS, AE)) R.push_back(B);
  }
  return R;
}

bool TKxTFSched::ApptHasConflicts(TKxTFAppt* Appt) const { return !EnumConflicts(Appt).empty(); }

TDynTimeRangeArray TKxTFSched::GetFreeUsedTime(bool GetFree) const {
  auto AtMinute = [](Integer M) { return EncodeTime(Word(M / 60), Word(M % 60), 0, 0); };
  if (FAppts.Count() == 0) {
    if (!GetFree) return {};
    return {TKxTFTimeRange{0, EncodeTime(23, 59, 59, 0)}};
  }
  std::vector<bool> Used(1440, false);
  for (Integer I = 0; I < FAppts.Count(); ++I) {
    double S, E;
    DaySpan(FAppts.Object(I), S, E);
    // Whole minutes with the seconds dropped, rounded so 10:00 is minute 600.
    Integer SM = Integer(std::floor(S * 1440 + 1e-7));
    Integer EM = std::min(1439, Integer(std::floor(E * 1440 + 1e-7)));
    for (Integer M = SM; M <= EM; ++M) Used[size_t(M)] = true;
  }
  TDynTimeRangeArray R;
  bool Sought = !GetFree;  // the state that is collected: used = true
  bool Prev = !Sought;
  Integer Open = -1;
  for (Integer M = 0; M < 1440; ++M) {
    bool State = Used[size_t(M)];
    if (State == Prev) continue;
    if (State == Sought) {
      Open = M;
    } else if (Open >= 0) {
      R.push_back({AtMinute(Open), AtMinute(M)});
      Open = -1;
    }
    Prev = State;
  }
  if (Open >= 0) R.push_back({AtMinute(Open), AtMinute(1439)});
  return R;
}

// ---------------------------------------------------------------------------
// TKxTFScheduleManager
// ---------------------------------------------------------------------------

TKxTFScheduleManager::TKxTFScheduleManager(TComponent* AOwner)
    : TComponent(AOwner),
      FStateLink(new TChangeLink),
      FCustomLink(new TChangeLink),
      FStateImageMap(new TKxTFStateImageMap(this)),
      FCache(new TKxTFScheduleManagerCache(this)) {
  FStateLink->OnChange = FCustomLink->OnChange =
      TNotifyEvent([this](TObject* S) { ImageListChange(S); });
}

TKxTFScheduleManager::~TKxTFScheduleManager() {
  FDestroying = true;
  while (FConControls.Count() > 0) {
    TKxTFControl* C = FConControls.Object(0);
    C->SetScheduleManager(nullptr);
    FConControls.Remove(C);
  }
  while (FConComponents.Count() > 0) {
    TKxTFComponent* C = FConComponents.Object(0);
    C->SetScheduleManager(nullptr);
    FConComponents.Remove(C);
  }
  // Schedules and appointments whose destructor is running (its event freed
  // the manager) are not freed again: they end without a manager, and the
  // operations that were freeing them stop.
  for (TFrame* F = FFrames; F; F = F->Prev) F->Freed = true;
  std::vector<TKxTFSched*> DyingScheds;
  std::vector<TKxTFAppt*> DyingAppts;
  if (FApptBeingDestroyed) DyingAppts.push_back(FApptBeingDestroyed);
  while (FSchedules.Count() > 0) {
    TKxTFSched* S = FSchedules.Object(0);
    if (!S->FDestroying) {
      delete S;
      continue;
    }
    UnlistSchedule(S);
    DyingScheds.push_back(S);
  }
  while (FAppts.Count() > 0) {
    TKxTFAppt* A = FAppts.Object(0);
    // One being made is its maker's: it ends without a manager.
    if (!A->FDestroying && !A->FCreating) {
      delete A;
      continue;
    }
    RemoveAppt(A);  // disconnected and unlisted, not freed
    if (FAppts.Count() > 0 && FAppts.Object(0) == A) FAppts.Delete(0);
    DyingAppts.push_back(A);
  }
  for (TKxTFSched* S : DyingScheds) {
    while (S->FAppts.Count() > 0) {
      TKxTFAppt* A = S->FAppts.Object(0);
      A->Notify(S, sncDisconnectAppt);
      S->FAppts.Remove(A);
    }
    S->FManager = nullptr;
  }
  for (TKxTFAppt* A : DyingAppts) A->FManager = nullptr;
  delete FStateImageMap;
  SetStateImages(nullptr);
  SetCustomImages(nullptr);
  delete FStateLink;
  delete FCustomLink;
  delete FCache;
}

void TKxTFScheduleManager::SetImages(TCustomImageList*& Field, TChangeLink* Link,
                                     TCustomImageList* Value) {
  if (Field == Value) return;
  TCustomImageList* Old = Field;
  Field = Value;
  if (Old) {
    // A list being freed has let its links go already (and is no longer a
    // list at this point): only a list that still holds the link is asked.
    if (Link->GetSender() == Old) Old->UnRegisterChanges(Link);
    // The old list keeps telling of its end while the other property shows it.
    if (Old != FStateImages && Old != FCustomImages) Old->RemoveFreeNotification(this);
  }
  if (Value) {
    Value->RegisterChanges(Link);
    Value->FreeNotification(this);
  }
}

void TKxTFScheduleManager::ImageListChange(TObject*) {
  if (!FDestroying) RefreshConnections(nullptr);
}

void TKxTFScheduleManager::Notification(TComponent* AComponent, TOperation Operation) {
  TComponent::Notification(AComponent, Operation);
  if (Operation != opRemove) return;
  bool Was = false;
  if (AComponent == FStateImages) FStateImages = nullptr, Was = true;
  if (AComponent == FCustomImages) FCustomImages = nullptr, Was = true;
  if (Was && !FDestroying) RefreshConnections(nullptr);
}

String TKxTFScheduleManager::GetScheduleID(const String& SchedName, TDateTime SchedDate) {
  return SchedName + "|" + IntToStr(DayOf(SchedDate));
}

String TKxTFScheduleManager::GenerateApptID() {
  // The tail comes from a generator that is not reseeded per call, and the ID
  // is checked against the list, so IDs made in one clock tick never collide.
  if (FIDSerial++ == 0) Randomize();
  String Base = FloatToStr(Now());
  for (;;) {
    String ID = Base;
    for (int I = 0; I < 5; ++I) ID += char(Random(25) + 65);
    if (!FindAppt(ID)) return ID;
  }
}

UInt64 TKxTFScheduleManager::MakeKey(uint32_t Name, TDateTime Day) {
  return (UInt64(Name) << 32) | uint32_t(int32_t(DayOf(Day)));
}

UInt64 TKxTFScheduleManager::ScheduleKey(const String& SchedName, TDateTime SchedDate) const {
  if (FLastNameNo && SchedName == FLastName) return MakeKey(FLastNameNo, SchedDate);
  auto It = FNames.find(SchedName);
  if (It == FNames.end()) return 0;
  FLastName = SchedName;
  FLastNameNo = It->second.first;
  return MakeKey(FLastNameNo, SchedDate);
}

TKxTFSched* TKxTFScheduleManager::FindSchedule(const String& SchedName,
                                               TDateTime SchedDate) const {
  UInt64 Key = ScheduleKey(SchedName, SchedDate);
  return Key ? FSchedules.Find(Key) : nullptr;
}

void TKxTFScheduleManager::ListSchedule(TKxTFSched* Schedule) {
  auto [It, New] = FNames.try_emplace(Schedule->SchedName(), FNextName, 0);
  if (New) ++FNextName;
  ++It->second.second;
  Schedule->FKey = MakeKey(It->second.first, Schedule->SchedDate());
  FSchedules.Add(Schedule->FKey, Schedule);
}

void TKxTFScheduleManager::UnlistSchedule(TKxTFSched* Schedule) {
  if (!FSchedules.Remove(Schedule)) return;
  auto It = FNames.find(Schedule->SchedName());
  if (It != FNames.end() && --It->second.second == 0) {
    if (It->second.first == FLastNameNo) FLastNameNo = 0;
    FNames.erase(It);
  }
}

TKxTFSched* TKxTFScheduleManager::CreateSchedule(const String& SchedName, TDateTime SchedDate) {
  return new TKxTFSched(this, SchedName, SchedDate);
}

TKxTFAppt* TKxTFScheduleManager::CreateAppt(const String& ID) { return new TKxTFAppt(this, ID); }

TKxTFSched* TKxTFScheduleManager::RetrieveSchedule(const String& SchedName, TDateTime SchedDate,
                                                   bool& LoadedNow) {
  LoadedNow = false;
  if (TKxTFSched* S = FindSchedule(SchedName, SchedDate)) return S;
  // OnCreateSchedule may free this manager: the schedule, not listed yet,
  // goes too, and nothing is handed back.
  TFrame F(this);
  TKxTFSched* S = CreateSchedule(SchedName, SchedDate);
  if (F.Freed) {
    S->FManager = nullptr;
    delete S;
    return nullptr;
  }
  ListSchedule(S);
  LoadedNow = true;
  if (FCache->GetCacheType() == TKxTFScheduleManagerCacheType::ctBuffer) Flush(false);
  if (F.Freed) return nullptr;
  S->CheckConnections();
  return S;
}

template <class R>
TKxTFSched* TKxTFScheduleManager::Request(R* Requester, const String& Name, TDateTime Date,
                                          bool& LoadedNow) {
  // The handlers of creating and loading may free this manager or the
  // schedule: then nil, or the schedule of that name and day found again.
  TFrame F(this);
  TKxTFSched* S = RetrieveSchedule(Name, Date, LoadedNow);
  if (F.Freed || !S) return nullptr;
  if (Requester) {
    S->Notify(Requester, sncRequestSchedule);
    Requester->Notify(S, sncRequestSchedule);
  } else if (LoadedNow) {
    // Nobody holds it: the cache may free it like any released schedule.
    S->ConnectionsOnChange();
  }
  if (LoadedNow) {
    TKxTFWatch W(S->FWatches);
    if (GetSchedLoadMode() == slmOnDemand)
      NeedAppts(S);
    else
      AddToBatch(S);
    if (F.Freed) return nullptr;
    if (W.Gone) return FindSchedule(Name, Date);
  }
  return S;
}

namespace {

template <class R>
void DoRelease(TKxTFScheduleManager* M, R* Releaser, const String& Name, TDateTime Date) {
  TKxTFSched* S = M->FindSchedule(Name, Date);
  if (!S) return;
  if (Releaser) {
    S->Notify(Releaser, sncReleaseSchedule);
    Releaser->Notify(S, sncReleaseSchedule);
  }
  if (M->Cache()->GetCacheType() == TKxTFScheduleManagerCacheType::ctBuffer) M->Flush(false);
}
}  // namespace

TKxTFSched* TKxTFScheduleManager::RequestSchedule(TKxTFControl* R, const String& N, TDateTime D) {
  bool L;
  return Request(R, N, D, L);
}
TKxTFSched* TKxTFScheduleManager::RequestSchedule(TKxTFControl* R, const String& N, TDateTime D,
                                                  bool& L) {
  return Request(R, N, D, L);
}
TKxTFSched* TKxTFScheduleManager::RequestSchedule(TKxTFComponent* R, const String& N,
                                                  TDateTime D) {
  bool L;
  return Request(R, N, D, L);
}
TKxTFSched* TKxTFScheduleManager::RequestSchedule(TKxTFComponent* R, const String& N, TDateTime D,
                                                  bool& L) {
  return Request(R, N, D, L);
}
void TKxTFScheduleManager::ReleaseSchedule(TKxTFControl* R, const String& N, TDateTime D) {
  DoRelease(this, R, N, D);
}
void TKxTFScheduleManager::ReleaseSchedule(TKxTFComponent* R, const String& N, TDateTime D) {
  DoRelease(this, R, N, D);
}

void TKxTFScheduleManager::ConnectControl(TKxTFControl* C) {
  if (C && FConControls.IndexOfObject(C) < 0) FConControls.Add(String(), C);
}

void TKxTFScheduleManager::DisconnectControl(TKxTFControl* C) {
  if (!C || FConControls.IndexOfObject(C) < 0) return;
  C->ReleaseSchedules();
  FConControls.Remove(C);
  if (FReleasing == C) FReleasing = nullptr;
}

void TKxTFScheduleManager::ConnectComponent(TKxTFComponent* C) {
  if (C && FConComponents.IndexOfObject(C) < 0) FConComponents.Add(String(), C);
}

void TKxTFScheduleManager::DisconnectComponent(TKxTFComponent* C) {
  if (!C || FConComponents.IndexOfObject(C) < 0) return;
  C->ReleaseSchedules();
  FConComponents.Remove(C);
  if (FReleasing == C) FReleasing = nullptr;
}

void TKxTFScheduleManager::Notify(TObject* Sender, TKxTFServNotifyCode Code) {
  switch (Code) {
    case sncDestroyAppt: RemoveAppt(TFCast<TKxTFAppt>(Sender)); break;
    case sncDestroySchedule: RemoveSchedule(TFCast<TKxTFSched>(Sender)); break;
    case sncLoadAppt: AddAppt(TFCast<TKxTFAppt>(Sender)); break;
    case sncConnectComponent: ConnectComponent(TFCast<TKxTFComponent>(Sender)); break;
    case sncDisconnectComponent: DisconnectComponent(TFCast<TKxTFComponent>(Sender)); break;
    case sncConnectControl: ConnectControl(TFCast<TKxTFControl>(Sender)); break;
    case sncDisconnectControl: DisconnectControl(TFCast<TKxTFControl>(Sender)); break;
    default: break;
  }
}

void TKxTFScheduleManager::NotifyAppt(TKxTFAppt* A, TObject* S, TKxTFServNotifyCode C) {
  if (A) A->Notify(S, C);
}
void TKxTFScheduleManager::NotifySchedule(TKxTFSched* T, TObject* S, TKxTFServNotifyCode C) {
  if (T) T->Notify(S, C);
}
void TKxTFScheduleManager::NotifyApptCtrl(TKxTFControl* T, TObject* S, TKxTFServNotifyCode C) {
  if (T) T->Notify(S, C);
}
void TKxTFScheduleManager::NotifyComp(TKxTFComponent* T, TObject* S, TKxTFServNotifyCode C) {
  if (T) T->Notify(S, C);
}

TKxTFAppt* TKxTFScheduleManager::RequestAppt(const String& ID, bool& New) {
  const size_t Hash = ID.empty() ? 0 : HashTFKey(ID);
  if (!ID.empty())
    if (TKxTFAppt* A = FAppts.Find(ID, Hash)) {
      New = false;
      return A;
    }
  New = true;
  // The appointment made for ID (by this class or a descendant's) takes the
  // hash; one made otherwise, or not made, finds no stale ID here.
  FNewID = &ID;
  FNewIDHash = Hash;
  // OnCreateAppt may free this manager: the appointment being made is left
  // without one; it is freed here and nothing is handed back.
  TFrame F(this);
  struct TForget {
    TFrame& F;
    TKxTFScheduleManager* M;
    ~TForget() {
      if (!F.Freed) M->FNewID = nullptr;
    }
  } G{F, this};
  TKxTFAppt* A = CreateAppt(ID);
  if (F.Freed) {
    delete A;
    return nullptr;
  }
  return A;
}

TKxTFAppt* TKxTFScheduleManager::dbNewAppt(const String& ID) {
  bool New;
  TFrame F(this);
  TKxTFAppt* A = RequestAppt(ID, New);
  if (F.Freed) return nullptr;  // an OnCreateAppt handler freed the manager
  if (!New) Fail(RsECouldNotCreateNewAppointment);
  return A;
}

bool TKxTFScheduleManager::QueryPostAppt(TKxTFAppt* Appt) {
  bool CanPost = true;
  if (OnPostApptQuery) OnPostApptQuery(this, Appt, CanPost);
  return CanPost;
}

void TKxTFScheduleManager::PostAppt(TKxTFAppt* Appt) {
  if (OnPostAppt) OnPostAppt(this, Appt);
}

void TKxTFScheduleManager::DeleteAppt(TKxTFAppt* Appt) {
  if (OnDeleteAppt) OnDeleteAppt(this, Appt);
}

void TKxTFScheduleManager::dbPostAppt(TKxTFAppt* Appt) {
  // A deleted appointment is no longer in the store: a late change (an
  // editor closing on it) must not write it back.
  if (!Appt || Appt->FDeleted) return;
  if (!AlwaysPost && !Appt->Modified()) return;
  // The handlers may free the appointment or the manager: stop then.
  TFrame F(this);
  TKxTFWatch W(Appt->FWatches);
  const bool CanPost = QueryPostAppt(Appt);
  if (F.Freed || W.Gone || !CanPost) return;
  PostAppt(Appt);
  if (F.Freed || W.Gone) return;
  Appt->Notify(this, sncPostAppt);
}

void TKxTFScheduleManager::dbDeleteAppt(TKxTFAppt* Appt) {
  if (!Appt) return;
  TFrame F(this);
  TKxTFWatch W(Appt->FWatches);
  DeleteAppt(Appt);
  if (F.Freed || W.Gone) return;
  Appt->FDeleted = true;
  Appt->Notify(this, sncDeleteAppt);
}

void TKxTFScheduleManager::dbDeleteAllAppt() {
  TFrame F(this);
  // An appointment still being made (its OnCreateAppt reloads) or being
  // freed stays where it is; the walk goes past it.
  Integer Kept = 0;
  for (Integer N = FAppts.Count(); !F.Freed && N > 0 && FAppts.Count() > Kept; --N) {
    TKxTFAppt* A = FAppts.Object(Kept);
    if (!A->FCreating) RemoveAppt(A);
    if (!F.Freed && FAppts.Count() > Kept && FAppts.Object(Kept) == A) ++Kept;
  }
}

void TKxTFScheduleManager::AddAppt(TKxTFAppt* Appt) {
  if (!Appt || (Appt->FManager == this && Appt->FListed)) return;
  FAppts.Add(Appt);
  Appt->FListed = Appt->FManager == this;
}

void TKxTFScheduleManager::RemoveAppt(TKxTFAppt* Appt) {
  if (!Appt || Appt == FApptBeingDestroyed) return;
  // One being made stays until its constructor is done, unless this
  // manager ends (it is then unlisted, not freed).
  if (Appt->FCreating && !FDestroying) return;
  if (Appt->FManager == this ? !Appt->FListed : FAppts.IndexOfObject(Appt) < 0) return;
  for (Integer I = 0; I < FConControls.Count(); ++I)
    FConControls.Object(I)->Notify(Appt, sncDestroyAppt);
  for (Integer I = 0; I < FConComponents.Count(); ++I)
    FConComponents.Object(I)->Notify(Appt, sncDestroyAppt);
  while (Appt->ConnectionCount() > 0) Appt->Notify(Appt->GetConnection(0), sncDisconnectAppt);
  FAppts.Remove(Appt);
  if (Appt->FManager == this) Appt->FListed = false;
  if (!Appt->FDestroying && !Appt->FCreating) {
    FApptBeingDestroyed = Appt;
    struct Clear {
      TKxTFScheduleManager* M;
      TFrame F{M};
      ~Clear() {
        if (!F.Freed) M->FApptBeingDestroyed = nullptr;
      }
    } G{this};
    delete Appt;
  }
}

void TKxTFScheduleManager::RemoveSchedule(TKxTFSched* Schedule) {
  if (!Schedule) return;
  for (Integer I = 0; I < FConControls.Count(); ++I)
    FConControls.Object(I)->Notify(Schedule, sncDestroySchedule);
  for (Integer I = 0; I < FConComponents.Count(); ++I)
    FConComponents.Object(I)->Notify(Schedule, sncDestroySchedule);
  UnlistSchedule(Schedule);
  // A freed schedule leaves the batch queue, so no batch reaches it later.
  std::replace(FLoading.begin(), FLoading.end(), Schedule, static_cast<TKxTFSched*>(nullptr));
  for (auto It = FBatch.begin(); It != FBatch.end();)
    if (It->Schedule == Schedule) {
      Unqueue(*It);
      It = FBatch.erase(It);
    } else {
      ++It;
    }
  Flush(false);
}

String TKxTFScheduleManager::GetApptDisplayText(TObject* Source, TKxTFAppt* Appt) {
  String T = Appt ? Appt->GetDescription() : String();
  if (OnGetApptDisplayText) OnGetApptDisplayText(this, Source, Appt, T);
  return T;
}

void TKxTFScheduleManager::SetApptDescription(TKxTFAppt* Appt, String& D) {
  if (OnSetApptDescription) OnSetApptDescription(this, Appt, D);
}

void TKxTFScheduleManager::GetApptDescription(TKxTFAppt* Appt, String& D) {
  if (OnGetApptDescription) OnGetApptDescription(this, Appt, D);
}

void TKxTFScheduleManager::RefreshConnections(TObject* Trigger) {
  if (FLoadingAppts || FRefreshing) return;
  if (!Trigger) {
    for (Integer I = 0; I < FConControls.Count(); ++I)
      RequestRefresh(FConControls.Object(I), nullptr);
    for (Integer I = 0; I < FConComponents.Count(); ++I)
      RequestRefresh(FConComponents.Object(I), nullptr);
    return;
  }
  // The four kinds are unrelated classes, so the order of the tests does
  // not matter: schedules and appointments, by far the most frequent
  // triggers, are tested first.
  if (auto* S = TFCast<TKxTFSched>(Trigger)) {
    for (Integer I = 0; I < S->ConControlCount(); ++I) RequestRefresh(S->GetConControl(I), S);
    for (Integer I = 0; I < S->ConComponentCount(); ++I) RequestRefresh(S->GetConComponent(I), S);
  } else if (auto* A = TFCast<TKxTFAppt>(Trigger)) {
    for (Integer I = 0; I < A->ConnectionCount(); ++I) RefreshConnections(A->GetConnection(I));
  } else if (auto* Comp = TFCast<TKxTFComponent>(Trigger)) {
    RequestRefresh(Comp, nullptr);
  } else if (auto* Ctl = TFCast<TKxTFControl>(Trigger)) {
    RequestRefresh(Ctl, nullptr);
  } else {
    Fail(RsEInvalidTriggerForRefreshControls);
  }
}

void TKxTFScheduleManager::RequestRefresh(TKxTFControl* C, TKxTFSched*) {
  NotifyApptCtrl(C, this, sncRefresh);
}

void TKxTFScheduleManager::RequestRefresh(TKxTFComponent* C, TKxTFSched*) {
  NotifyComp(C, this, sncRefresh);
}

namespace {
// A clock read every time, or once for as long as Scoped holds.
template <class T>
T ReadOnce(bool Scoped, bool& Read, T& Kept, T (*Clock)()) {
  if (!Scoped) return Clock();
  if (!Read) {
    Kept = Clock();
    Read = true;
  }
  return Kept;
}
}  // namespace

TDateTime TKxTFScheduleManager::ApptCreationTime() {
  return ReadOnce<TDateTime>(FLoadingAppts, FLoadTimeRead, FLoadTime, &Now);
}

Cardinal TKxTFScheduleManager::HoldersChangedTick() {
  return ReadOnce<Cardinal>(FReleasing != nullptr, FReleaseTickRead, FReleaseTick, &GetTickCount);
}

namespace {
// Runs Body with Flag set, then clears it and asks the views to repaint
// (Final names which), also when Body raised: what was loaded before the
// failure is shown. Nothing is touched when a handler freed the manager or
// the schedule named in Final.
template <class F>
void RunFlagged(TKxTFScheduleManager* M, bool& Flag, bool& Freed, TKxTFSched* Final,
                bool AllViews, F&& Body) {
  std::optional<TKxTFWatch> W;
  if (Final) W.emplace(Final->Watches());
  auto Finish = [&] {
    if (Freed) return;
    Flag = false;
    if (AllViews)
      M->RefreshConnections(nullptr);
    else if (!W->Gone)
      M->RefreshConnections(Final);
  };
  Flag = true;
  try {
    Body();
  } catch (...) {
    Finish();
    throw;
  }
  Finish();
}
}  // namespace

void TKxTFScheduleManager::NeedAppts(TKxTFSched* Schedule) {
  FLoadTimeRead = false;
  TFrame F(this);
  RunFlagged(this, FLoadingAppts, F.Freed, Schedule, !Schedule, [&] {
    if (OnNeedAppts) OnNeedAppts(this, Schedule);
  });
}

void TKxTFScheduleManager::LoadBatch(const String& Name, TDateTime Start, TDateTime End) {
  if (OnLoadBatch) OnLoadBatch(this, Name, Start, End);
}

void TKxTFScheduleManager::dbRefreshAppt(TKxTFAppt* Appt) {
  if (!Appt) return;
  TFrame F(this);
  TKxTFWatch W(Appt->FWatches);
  RunFlagged(this, FRefreshing, F.Freed, nullptr, true, [&] {
    Appt->Notify(this, sncRefresh);
    if (OnRefreshAppt) OnRefreshAppt(this, Appt);
    // The handler may have freed the appointment (a reload) or the manager.
    if (F.Freed || W.Gone) return;
    if (RefreshAutoReconcile) ReconcileRefresh(Appt);
  });
}

void TKxTFScheduleManager::dbRefreshSched(TKxTFSched* Schedule) {
  if (!Schedule) return;
  TFrame F(this);
  TKxTFWatch W(Schedule->FWatches);
  RunFlagged(this, FRefreshing, F.Freed, Schedule, false, [&] {
    for (Integer I = 0; I < Schedule->ApptCount(); ++I)
      Schedule->GetAppt(I)->Notify(this, sncRefresh);
    if (OnRefreshSched) OnRefreshSched(this, Schedule);
    if (F.Freed || W.Gone) return;
    if (RefreshAutoReconcile) ReconcileRefresh(Schedule);
  });
}

void TKxTFScheduleManager::dbRefreshAll() {
  TFrame F(this);
  RunFlagged(this, FRefreshing, F.Freed, nullptr, true, [&] {
    for (Integer I = 0; I < FAppts.Count(); ++I) FAppts.Object(I)->Notify(this, sncRefresh);
    if (OnRefreshAll) OnRefreshAll(this);
    if (F.Freed) return;
    if (RefreshAutoReconcile) ReconcileRefresh(this);
  });
}

void TKxTFScheduleManager::dbRefreshOrphans() {
  TFrame F(this);
  for (const String& ID :
       SnapshotIDs(FAppts, [](TKxTFAppt* A) { return A->ConnectionCount() == 0; })) {
    if (F.Freed) return;
    if (TKxTFAppt* A = FindAppt(ID); A && A->ConnectionCount() == 0) dbRefreshAppt(A);
  }
}

void TKxTFScheduleManager::RefreshAppts() {
  TFrame F(this);
  for (const String& ID : SnapshotIDs(FAppts, [](TKxTFAppt*) { return true; })) {
    if (F.Freed) return;
    if (TKxTFAppt* A = FindAppt(ID)) dbRefreshAppt(A);
  }
  if (!F.Freed) RefreshConnections(nullptr);
}

void TKxTFScheduleManager::PostAppts() {
  TFrame F(this);
  for (const String& ID : SnapshotIDs(FAppts, [](TKxTFAppt*) { return true; })) {
    if (F.Freed) return;
    if (TKxTFAppt* A = FindAppt(ID)) dbPostAppt(A);
  }
}

void TKxTFScheduleManager::ReconcileRefresh(TObject* Scope) {
  if (auto* A = TFCast<TKxTFAppt>(Scope)) {
    if (!A->GetRefreshed()) A->ClearSchedules();
  } else if (auto* S = TFCast<TKxTFSched>(Scope)) {
    Integer I = 0;
    while (I < S->ApptCount()) {
      TKxTFAppt* A = S->GetAppt(I);
      if (A->GetRefreshed()) {
        ++I;
      } else {
        Integer Before = S->ApptCount();
        A->ClearSchedules();
        if (S->ApptCount() == Before) ++I;
      }
    }
  } else if (Scope == this) {
    for (Integer I = 0; I < FAppts.Count(); ++I) ReconcileRefresh(FAppts.Object(I));
  } else {
    Fail(RsEInvalidScopeInReconcileRefresh);
  }
}

// --- Cache and batches ------------------------------------------------------

bool TKxTFScheduleManager::FlushObject(TObject* Obj) {
  if (!Obj) return false;
  if (auto* A = TFCast<TKxTFAppt>(Obj); A && A->FCreating) return false;  // still being made
  bool FlushIt = true;
  if (OnFlush) {
    TFrame F(this);
    // The handler may free the object itself (a reload): it is not freed twice.
    std::optional<TKxTFWatch> W;
    if (auto* A = TFCast<TKxTFAppt>(Obj))
      W.emplace(A->FWatches);
    else if (auto* S = TFCast<TKxTFSched>(Obj))
      W.emplace(S->FWatches);
    OnFlush(this, Obj, FlushIt);
    if (F.Freed) return false;  // the manager's end freed the object too
    if (W && W->Gone) return true;
  }
  if (FlushIt) delete Obj;
  return FlushIt;
}

void TKxTFScheduleManager::Flush(bool All) {
  if (FFlushing || FDestroying) return;
  // Cleared at the end, also on an exception, unless a handler freed the
  // manager: the walks below stop at once then.
  TFrame F(this);
  FFlushing = true;
  struct TClear {
    TFrame& F;
    bool& Flag;
    ~TClear() {
      if (!F.Freed) Flag = false;
    }
  } G{F, FFlushing};
  auto Walk = [this, &F](auto&& Take) {
    Integer I = 0;
    while (I < FSchedules.Count()) {
      TKxTFSched* S = FSchedules.Object(I);
      if (Take(S) && FlushObject(S)) {
        if (F.Freed) return;
        continue;
      }
      if (F.Freed) return;
      ++I;
    }
  };
  if (All) {
    Walk([](TKxTFSched* S) { return S->Cached() && !S->Persistent; });
  } else if (FCache->GetCacheType() == TKxTFScheduleManagerCacheType::ctNone) {
    return;
  } else if (FCache->GetCacheType() == TKxTFScheduleManagerCacheType::ctTimed) {
    Cardinal Now_ = GetTickCount();
    Cardinal Delay = Cardinal(FCache->GetTimedDelay());
    Walk([&](TKxTFSched* S) {
      return S->Cached() && !S->Persistent && Cardinal(Now_ - S->CachedTime()) >= Delay;
    });
  } else {
    std::vector<TKxTFSched*> Cached;
    for (Integer I = 0; I < FSchedules.Count(); ++I)
      if (FSchedules.Object(I)->Cached() && !FSchedules.Object(I)->Persistent)
        Cached.push_back(FSchedules.Object(I));
    // Oldest first, by the wrapped distance from now.
    Cardinal Now_ = GetTickCount();
    std::stable_sort(Cached.begin(), Cached.end(), [&](TKxTFSched* A, TKxTFSched* B) {
      return Cardinal(Now_ - A->CachedTime()) > Cardinal(Now_ - B->CachedTime());
    });
    Integer Excess = Integer(Cached.size()) - FCache->GetBufferCount();
    for (Integer I = 0; I < Excess && !F.Freed; ++I) FlushObject(Cached[size_t(I)]);
  }
  if (!F.Freed) FlushAppts();
}

void TKxTFScheduleManager::FlushAppts() {
  TFrame F(this);
  Integer I = 0, Freed = 0;
  while (I < FAppts.Count()) {
    TKxTFAppt* A = FAppts.Object(I);
    const bool Gone = A->ConnectionCount() == 0 && !A->Persistent && FlushObject(A);
    if (F.Freed) return;
    if (Gone) {
      // Many go: the ID table is made again once, later, rather than kept
      // up to date for each.
      if (++Freed == 64) FAppts.DropIndex();
      continue;
    }
    ++I;
  }
}

void TKxTFScheduleManager::AddToBatch(TKxTFSched* Schedule) {
  if (!Schedule) return;
  const UInt64 Key = Schedule->FManager == this && Schedule->FKey
                         ? Schedule->FKey
                         : ScheduleKey(Schedule->SchedName(), Schedule->SchedDate());
  // One entry per name and day. A schedule this manager lists is the only
  // one of its key, so its own mark tells; any other is compared.
  if (Schedule->FManager == this && Schedule->FKey) {
    if (Schedule->FQueued) return;
    Schedule->FQueued = true;
  } else {
    for (const TBatchEntry& E : FBatch)
      if (SameTFKey(E.Schedule->SchedName(), Schedule->SchedName()) &&
          DayOf(E.Schedule->SchedDate()) == DayOf(Schedule->SchedDate()))
        return;
  }
  FBatch.push_back({Schedule, Key, 0});
  FBatchSorted = false;
}

void TKxTFScheduleManager::Unqueue(const TBatchEntry& E) {
  if (E.Schedule->FManager == this) E.Schedule->FQueued = false;
}

// Ordered by name, then by day as a number, so one name's days stay together
// and in date order whatever their number of digits. Each name is collated
// once against the others rather than at every comparison of two entries.
void TKxTFScheduleManager::SortBatch() {
  if (FBatchSorted) return;
  FBatchSorted = true;
  std::vector<const String*> Names;
  std::vector<size_t> NameOf(FBatch.size());
  std::unordered_map<uint32_t, size_t> Numbered;  // a listed name's number -> its place in Names
  std::unordered_map<String, size_t> Unnumbered;  // other schedules, by exact name
  for (size_t I = 0; I < FBatch.size(); ++I) {
    const uint32_t No = uint32_t(FBatch[I].Key >> 32);
    const String& Name = FBatch[I].Schedule->SchedName();
    const size_t Place = No ? Numbered.try_emplace(No, Names.size()).first->second
                            : Unnumbered.try_emplace(Name, Names.size()).first->second;
    NameOf[I] = Place;
    if (Place == Names.size()) Names.push_back(&Name);
  }
  std::vector<size_t> Order(Names.size());
  for (size_t I = 0; I < Order.size(); ++I) Order[I] = I;
  std::stable_sort(Order.begin(), Order.end(), [&](size_t A, size_t B) {
    return AnsiCompareText(*Names[A], *Names[B]) < 0;
  });
  // Names that sort alike but are two names keep a rank each (in the order
  // they came), so the days of each still make one batch.
  std::vector<Integer> Rank(Names.size());
  for (size_t I = 0; I < Order.size(); ++I) Rank[Order[I]] = Integer(I);
  for (size_t I = 0; I < FBatch.size(); ++I) FBatch[I].Rank = Rank[NameOf[I]];
  // Last in order first: batches are taken off the end of the queue.
  std::stable_sort(FBatch.begin(), FBatch.end(), [](const TBatchEntry& A, const TBatchEntry& B) {
    if (A.Rank != B.Rank) return A.Rank > B.Rank;
    return DayOf(A.Schedule->SchedDate()) > DayOf(B.Schedule->SchedDate());
  });
}

void TKxTFScheduleManager::ProcessBatches() {
  if (FBatch.empty()) return;
  FLoadTimeRead = false;
  TFrame F(this);
  // Every batch of this run stays on record until OnBatchesProcessed has
  // run: whichever handler raises, the next ProcessBatches offers them all
  // again (those freed meanwhile excepted).
  FLoading.clear();
  RunFlagged(this, FLoadingAppts, F.Freed, nullptr, true, [&] {
    while (!FBatch.empty()) {
      SortBatch();  // again when a handler queued more
      // One batch: a run of consecutive days of one name (exact spelling),
      // from the end of the queue, where the first entries in order are.
      auto At = [this](size_t I) { return FBatch[I].Schedule; };
      const size_t Last = FBatch.size() - 1;
      size_t First = Last;
      while (First > 0 && At(First - 1)->SchedName() == At(First)->SchedName() &&
             DayOf(At(First - 1)->SchedDate()) == DayOf(At(First)->SchedDate()) + 1)
        --First;
      String Name = At(Last)->SchedName();
      TDateTime Start = At(Last)->SchedDate(), End = At(First)->SchedDate();
      // Off the queue while it loads (a handler may queue more).
      for (size_t I = First; I <= Last; ++I) {
        Unqueue(FBatch[I]);
        FLoading.push_back(FBatch[I].Schedule);
      }
      FBatch.erase(FBatch.begin() + std::ptrdiff_t(First), FBatch.end());
      try {
        LoadBatch(Name, Start, End);
      } catch (...) {
        if (!F.Freed) Requeue();
        throw;
      }
      if (F.Freed) return;
    }
    try {
      if (OnBatchesProcessed) OnBatchesProcessed(this);
    } catch (...) {
      if (!F.Freed) Requeue();
      throw;
    }
    if (!F.Freed) FLoading.clear();
  });
}

void TKxTFScheduleManager::Requeue() {
  std::vector<TKxTFSched*> Back;
  Back.swap(FLoading);
  for (TKxTFSched* S : Back)
    if (S) AddToBatch(S);
}

void TKxTFScheduleManager::SetSchedLoadMode(TKxTFSchedLoadMode Value) {
  if (Value != FSchedLoadMode && Value == slmOnDemand) ProcessBatches();
  FSchedLoadMode = Value;
}

void TKxTFScheduleManager::DoCreateApptEvent(TKxTFAppt* A) {
  if (OnCreateAppt) OnCreateAppt(this, A);
}
void TKxTFScheduleManager::DoCreateScheduleEvent(TKxTFSched* S) {
  if (OnCreateSchedule) OnCreateSchedule(this, S);
}
void TKxTFScheduleManager::DoDestroyApptEvent(TKxTFAppt* A) {
  if (OnDestroyAppt) OnDestroyAppt(this, A);
}
void TKxTFScheduleManager::DoDestroyScheduleEvent(TKxTFSched* S) {
  if (OnDestroySchedule) OnDestroySchedule(this, S);
}

// ---------------------------------------------------------------------------
// TKxTFDateList
// ---------------------------------------------------------------------------

Integer TKxTFDateList::Add(TDateTime Date) {
  Int64 D = DayOf(Date);
  auto It = std::lower_bound(FDays.begin(), FDays.end(), D);
  Integer I = Integer(It - FDays.begin());
  if (It == FDays.end() || *It != D) FDays.insert(It, D);
  Change();
  return I;
}

void TKxTFDateList::Delete(Integer I) {
  if (I < 0 || I >= Count()) TList::Error(SListIndexError, I);
  FDays.erase(FDays.begin() + I);
  Change();
}

TDateTime TKxTFDateList::GetDate(Integer I) const {
  if (I < 0 || I >= Count()) TList::Error(SListIndexError, I);
  return TDateTime(FDays[size_t(I)]);
}

void TKxTFDateList::Clear() {
  FDays.clear();
  Change();
}

Integer TKxTFDateList::IndexOf(TDateTime Date) const {
  auto It = std::lower_bound(FDays.begin(), FDays.end(), DayOf(Date));
  return It != FDays.end() && *It == DayOf(Date) ? Integer(It - FDays.begin()) : -1;
}

void TKxTFDateList::Change() {
  if (OnChange) OnChange(this);
}

// ---------------------------------------------------------------------------
// The view and component bases
// ---------------------------------------------------------------------------

template <class B, class S>
TKxTFSched* TKxTFClientT<B, S>::RetrieveSchedule(const String& SchedName, TDateTime SchedDate) {
  if (TKxTFSched* Found = FindSchedule(SchedName, SchedDate)) return Found;
  if (!FScheduleManager) Fail(RsECouldNotRetrieveSchedule);
  return FScheduleManager->RequestSchedule(static_cast<S*>(this), SchedName, SchedDate);
}

template <class B, class S>
void TKxTFClientT<B, S>::ReleaseSchedule(const String& SchedName, TDateTime SchedDate) {
  if (!FindSchedule(SchedName, SchedDate)) return;
  if (!FScheduleManager) Fail(RsECouldNotReleaseSchedule);
  FScheduleManager->ReleaseSchedule(static_cast<S*>(this), SchedName, SchedDate);
}

template <class B, class S>
void TKxTFClientT<B, S>::ReleaseSchedules() {
  // One tick for all: the schedules are let go in one go. A handler may
  // disconnect this holder or free the manager meanwhile; the manager then
  // forgets the holder itself, and this holder no longer has it.
  struct TReleasing {
    TKxTFClientT* Holder;
    TKxTFScheduleManager* M = nullptr;
    explicit TReleasing(TKxTFClientT* H) : Holder(H) {
      TKxTFScheduleManager* AM = H->FScheduleManager;
      if (!AM || AM->FReleasing) return;
      M = AM;
      M->FReleasing = static_cast<S*>(H);
      M->FReleaseTickRead = false;
    }
    ~TReleasing() {
      if (M && Holder->FScheduleManager == M && M->FReleasing == static_cast<S*>(Holder))
        M->FReleasing = nullptr;
    }
  } Releasing(this);
  while (FSchedules.Count() > 0) {
    TKxTFSched* First = FSchedules.Object(0);
    ReleaseSchedule(First->SchedName(), First->SchedDate());
    // never loop on a schedule the manager did not release
    if (FSchedules.Count() > 0 && FSchedules.Object(0) == First) FSchedules.Delete(0);
  }
}

template <class B, class S>
void TKxTFClientT<B, S>::ProcessBatches() {
  if (FScheduleManager && FScheduleManager->GetSchedLoadMode() == slmBatch)
    FScheduleManager->ProcessBatches();
}

template <class B, class S>
void TKxTFClientT<B, S>::NotifyManager(TKxTFScheduleManager* M, TObject* Sender,
                                       TKxTFServNotifyCode Code) {
  if (!M) Fail(RsEScheduleManagerNotificationFailedSc);
  M->Notify(Sender, Code);
}

template <class B, class S>
void TKxTFClientT<B, S>::ReqSchedNotification(TKxTFSched* Schedule) {
  if (!FSchedules.Find(Schedule->ScheduleKey())) FSchedules.Add(Schedule->ScheduleKey(), Schedule);
}

template <class B, class S>
TKxTFSched* TKxTFClientT<B, S>::FindSchedule(const String& SchedName, TDateTime SchedDate) const {
  if (FScheduleManager) {
    UInt64 Key = FScheduleManager->ScheduleKey(SchedName, SchedDate);
    return Key ? FSchedules.Find(Key) : nullptr;
  }
  // Without a manager there are no keys to ask for: compare names and days.
  for (Integer I = 0; I < FSchedules.Count(); ++I) {
    TKxTFSched* T = FSchedules.Object(I);
    if (SameTFKey(T->SchedName(), SchedName) && DayOf(T->SchedDate()) == DayOf(SchedDate))
      return T;
  }
  return nullptr;
}

template <class B, class S>
void TKxTFClientT<B, S>::RelSchedNotification(TKxTFSched* Schedule) {
  FSchedules.Remove(Schedule);
}

template <class B, class S>
void TKxTFClientT<B, S>::DoSetScheduleManager(TKxTFScheduleManager* Value,
                                              TKxTFServNotifyCode Disconnect,
                                              TKxTFServNotifyCode Connect) {
  if (Value == FScheduleManager) return;
  const bool Had = FScheduleManager != nullptr;
  if (FScheduleManager) NotifyManager(FScheduleManager, this, Disconnect);
  FScheduleManager = nullptr;
  if (Had) LeftManager();
  if (Value) {
    NotifyManager(Value, this, Connect);
    FScheduleManager = Value;
  }
}

template <class B, class S>
void TKxTFClientT<B, S>::DoNotify(TObject* Sender, TKxTFServNotifyCode Code) {
  switch (Code) {
    case sncDestroyAppt: {
      auto* A = TFCast<TKxTFAppt>(Sender);
      // A hint window of the view must not hand the freed appointment on.
      for (Integer I = 0; I < this->ComponentCount(); ++I)
        if (auto* H = dynamic_cast<TKxTFHint*>(this->Components(I))) H->ForgetAppt(A);
      DestroyApptNotification(A);
      break;
    }
    case sncDestroySchedule: DestroySchedNotification(TFCast<TKxTFSched>(Sender)); break;
    case sncRequestSchedule:
      if (auto* T = TFCast<TKxTFSched>(Sender)) ReqSchedNotification(T);
      break;
    case sncReleaseSchedule:
      if (auto* T = TFCast<TKxTFSched>(Sender)) RelSchedNotification(T);
      break;
    case sncRefresh:
      if constexpr (std::is_same_v<S, TKxTFControl>)
        static_cast<TKxTFControl*>(this)->RefreshControl();
      else
        static_cast<TKxTFComponent*>(this)->RefreshComponent();
      break;
    default: break;
  }
}

template class TKxTFClientT<TKxExCustomControl, TKxTFControl>;
template class TKxTFClientT<TKxComponent, TKxTFComponent>;

TKxTFControl::TKxTFControl(TComponent* AOwner) : TKxTFClientT(AOwner) {}

void TKxTFControl::ViewParams(TCreateParams& Params, TBorderStyle Border) {
  TKxTFClientT::CreateParams(Params);
  if (Border == bsSingle) {
    // A 3D control draws its border as a sunken client edge.
    if (GetCtl3D())
      Params.ExStyle |= WS_EX_CLIENTEDGE;
    else
      Params.Style |= WS_BORDER;
  }
  Params.Style |= WS_CLIPCHILDREN;
}

TKxTFControl::~TKxTFControl() {
  TKxTFWatch::MarkAll(FWatches);
  SetScheduleManager(nullptr);
  EndDragInfo();
}

void TKxTFControl::SetScheduleManager(TKxTFScheduleManager* Value) {
  DoSetScheduleManager(Value, sncDisconnectControl, sncConnectControl);
}

void TKxTFControl::SetDateFormat(const String& Value) {
  if (Value == FDateFormat) return;
  FDateFormat = Value;
  Invalidate();
}

void TKxTFControl::SetTimeFormat(const String& Value) {
  if (Value == FTimeFormat) return;
  FTimeFormat = Value;
  Invalidate();
}

void TKxTFControl::MouseDown(TMouseButton Button, TShiftState Shift, Integer X, Integer Y) {
  FShift = Shift;  // first: OnMouseDown may free this view
  TKxTFClientT::MouseDown(Button, Shift, X, Y);
}

void TKxTFControl::DoStartDrag(TDragObject*& DragObject) {
  TKxTFWatch Alive(FWatches);  // OnStartDrag may free this view
  TKxTFClientT::DoStartDrag(DragObject);
  if (Alive.Gone) return;
  EndDragInfo();
  FDragInfo = new TKxTFDragInfo;
  FDragInfo->SourceControl = this;
  FDragInfo->Shift = FShift;
}

void TKxTFControl::DoEndDrag(TObject* Target, Integer X, Integer Y) {
  TKxTFWatch Alive(FWatches);  // OnEndDrag may free this view
  TKxTFClientT::DoEndDrag(Target, X, Y);
  if (!Alive.Gone) EndDragInfo();
}

void TKxTFControl::WndProc(TMessage& Message) {
  if (Message.Msg == CN_REQUESTREFRESH) {
    Invalidate();
    return;
  }
  TKxTFClientT::WndProc(Message);
}

void TKxTFControl::EndDragInfo() {
  delete FDragInfo;
  FDragInfo = nullptr;
}

TKxTFComponent::~TKxTFComponent() { SetScheduleManager(nullptr); }

void TKxTFComponent::UpdateDesigner() {
  if (!ComponentState().Contains(csDesigning) || ComponentState().Contains(csUpdating)) return;
  try {
    if (auto* F = dynamic_cast<TCustomForm*>(Owner()))
      if (IDesignerHook* D = F->GetDesigner()) D->Modified();
  } catch (...) {
    // a designer that fails to take the news does not stop the component
  }
}

void TKxTFComponent::SetScheduleManager(TKxTFScheduleManager* Value) {
  DoSetScheduleManager(Value, sncDisconnectComponent, sncConnectComponent);
}

}  // namespace kx
