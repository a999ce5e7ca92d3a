// The schedule manager and what hangs off it: appointments, schedules, the
// schedule cache, the bases of the scheduling views and components, the date
// list and the state-picture map.
#pragma once

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <memory>
#include <memory_resource>
#include <unordered_map>
#include <utility>
#include <vector>

#include "vcl/ExtCtrls.h"
#include "KxComponentBase.h"
#include "KxExControls.h"
#include "KxResources.h"
#include "gfx/ImgList.h"

namespace kx {

class TKxTFScheduleManager;
class TKxTFSched;
class TKxTFAppt;
class TKxTFControl;
class TKxTFComponent;
class TKxTFCustomImageMap;

class EKxTFScheduleManagerError : public Exception {
 public:
  using Exception::Exception;
  Exception* Clone() const override { return new EKxTFScheduleManagerError(*this); }
  [[noreturn]] void Raise() const override { throw *this; }
};

enum TKxTFServNotifyCode {
  sncDestroyAppt, sncDestroySchedule, sncLoadAppt, sncSchedLoadAppt, sncSchedUnloadAppt,
  sncPostAppt, sncDeleteAppt, sncRequestSchedule, sncReleaseSchedule, sncConnectComponent,
  sncDisconnectComponent, sncConnectControl, sncDisconnectControl, sncConnectAppt,
  sncDisconnectAppt, sncRefresh
};

enum TKxTFSchedLoadMode { slmOnDemand, slmBatch };
VCL_DECLARE_ENUM(TKxTFSchedLoadMode)
// Scoped: the cache types share their short names with other families' enums.
enum class TKxTFScheduleManagerCacheType { ctNone, ctTimed, ctBuffer };
VCL_DECLARE_ENUM(TKxTFScheduleManagerCacheType)
enum TKxTFStatePic { spAlarmEnabled, spAlarmDisabled, spShared, spRecurring, spModified };

// Marks, on the stack, an object that a handler may free: the object's
// destructor sets Gone on every watch still open on it, so the code that
// called the handler stops instead of using it.
struct TKxTFWatch {
  explicit TKxTFWatch(TKxTFWatch*& Head) : Slot(Head), Prev(Head) { Slot = this; }
  ~TKxTFWatch() {
    if (!Gone) Slot = Prev;
  }
  TKxTFWatch(const TKxTFWatch&) = delete;
  TKxTFWatch& operator=(const TKxTFWatch&) = delete;
  // Run by the watched object's destructor.
  static void MarkAll(TKxTFWatch* Head) {
    for (TKxTFWatch* W = Head; W; W = W->Prev) W->Gone = true;
  }
  TKxTFWatch*& Slot;
  TKxTFWatch* Prev;
  bool Gone = false;
};

struct TKxTFTimeRange {
  TDateTime StartTime = 0;
  TDateTime EndTime = 0;
};
using TDynTimeRangeArray = std::vector<TKxTFTimeRange>;
using TDynApptArray = std::vector<TKxTFAppt*>;
using TDynSchedArray = std::vector<TKxTFSched*>;

using TKxTFSchedEvent = TEvent<void(TObject* Sender, TKxTFSched* Schedule)>;
using TKxTFApptEvent = TEvent<void(TObject* Sender, TKxTFAppt* Appt)>;
using TKxTFVarApptEvent = TEvent<void(TObject* Sender, TKxTFAppt*& Appt)>;
using TKxTFControlEvent = TEvent<void(TObject* Sender, TKxTFControl* aControl)>;
using TKxTFFlushEvent = TEvent<void(TObject* Sender, TObject* FlushObj, bool& FlushIt)>;
using TKxTFPostApptQueryEvent = TEvent<void(TObject* Sender, TKxTFAppt* Appt, bool& CanPost)>;
using TKxTFLoadBatchEvent =
    TEvent<void(TObject* Sender, const String& BatchName, TDateTime BatchStartDate,
                TDateTime BatchEndDate)>;
using TKxTFGetApptDisplayTextEvent =
    TEvent<void(TObject* Sender, TObject* Source, TKxTFAppt* Appt, String& DisplayText)>;
using TKxTFApptDescEvent = TEvent<void(TObject* Sender, TKxTFAppt* Appt, String& Description)>;

// Keys are mostly plain ASCII (IDs, names and day numbers): those fold
// without the full Unicode case mapping.
inline String FoldTFKey(const String& K) {
  String R(K);
  for (char& C : R) {
    if (static_cast<unsigned char>(C) >= 0x80) return AnsiLowerCase(K);
    if (C >= 'A' && C <= 'Z') C = char(C + ('a' - 'A'));
  }
  return R;
}

// True when two keys fold to the same text; plain ASCII needs no copy.
inline bool SameTFKey(const String& A, const String& B) {
  const size_t N = std::min(A.size(), B.size());
  for (size_t I = 0; I < N; ++I) {
    unsigned char X = static_cast<unsigned char>(A[I]), Y = static_cast<unsigned char>(B[I]);
    if (X >= 0x80 || Y >= 0x80) return FoldTFKey(A) == FoldTFKey(B);
    if (X != Y && (X | 0x20) != (Y | 0x20)) return false;
    if (X != Y && !((X | 0x20) >= 'a' && (X | 0x20) <= 'z')) return false;
  }
  return A.size() == B.size();
}

// A hash of a key as FoldTFKey folds it, without making the folded text for
// plain ASCII keys: keys that SameTFKey matches hash alike.
inline size_t HashTFKey(const String& K) {
  // One pass over plain ASCII; other text is hashed as it folds.
  UInt64 H = 14695981039346656037ull;
  for (char C : K) {
    unsigned char B = static_cast<unsigned char>(C);
    if (B >= 0x80) {
      H = 14695981039346656037ull;
      for (char F : FoldTFKey(K)) H = (H ^ static_cast<unsigned char>(F)) * 1099511628211ull;
      break;
    }
    if (B >= 'A' && B <= 'Z') B = static_cast<unsigned char>(B + ('a' - 'A'));
    H = (H ^ B) * 1099511628211ull;
  }
  return size_t(H ^ (H >> 29));
}

// Takes entry I (counted from Head) off a list whose entries before Head
// are gone already: taking the first one off moves nothing.
template <class V>
void EraseEntry(V& Items, size_t& Head, Integer I) {
  const size_t At = Head + size_t(I);
  if (I != 0) {
    Items.erase(Items.begin() + std::ptrdiff_t(At));
    return;
  }
  Items[At] = {};
  if (++Head == Items.size()) {
    Items.clear();
    Head = 0;
  } else if (Head > 32 && Head * 2 > Items.size()) {
    Items.erase(Items.begin(), Items.begin() + std::ptrdiff_t(Head));
    Head = 0;
  }
}

// How a keyed list hashes and compares its keys: text in any letter case, or
// a number (the manager's schedule keys).
template <class K>
struct TKxTFKeyTraits {
  static size_t Hash(K V) {
    UInt64 X = UInt64(V) * 0x9E3779B97F4A7C15ull;
    return size_t(X ^ (X >> 32));
  }
  static bool Same(K A, K B) { return A == B; }
};
template <>
struct TKxTFKeyTraits<String> {
  static size_t Hash(const String& V) { return HashTFKey(V); }
  static bool Same(const String& A, const String& B) { return SameTFKey(A, B); }
};

// An ordered list of (key, object) pairs in insertion order; text keys compare
// case-insensitively. Past a few entries a hash of the keys finds an entry
// without a scan; taking the first entry off costs no move.
template <class T, class K = String>
class TKxTFKeyedList {
  using Traits = TKxTFKeyTraits<K>;

 public:
  Integer Count() const { return Integer(FItems.size() - FHead); }
  T* Object(Integer I) const { return FItems[FHead + size_t(I)].second; }
  const K& Key(Integer I) const { return FItems[FHead + size_t(I)].first; }
  T* Find(const K& Key) const {
    if (FIndex) {
      auto It = FIndex->Map.find(Key);
      return It == FIndex->Map.end() ? nullptr : It->second.first;
    }
    for (size_t I = FHead; I < FItems.size(); ++I)
      if (Traits::Same(FItems[I].first, Key)) return FItems[I].second;
    return nullptr;
  }
  Integer IndexOf(const K& Key) const {
    T* O = Find(Key);
    if (!O) return -1;
    for (size_t I = FHead; I < FItems.size(); ++I)
      if (FItems[I].second == O && Traits::Same(FItems[I].first, Key)) return Integer(I - FHead);
    return -1;
  }
  Integer IndexOfObject(const T* O) const {
    for (size_t I = FHead; I < FItems.size(); ++I)
      if (FItems[I].second == O) return Integer(I - FHead);
    return -1;
  }
  void Add(const K& Key, T* O) {
    FItems.emplace_back(Key, O);
    if (FIndex) {
      Index(Key, O);
    } else if (Count() > SmallList) {
      FIndex = std::make_unique<TIndex>();
      for (size_t I = FHead; I < FItems.size(); ++I) Index(FItems[I].first, FItems[I].second);
    }
  }
  void Delete(Integer I) {
    if (FIndex) Unindex(FHead + size_t(I));
    EraseEntry(FItems, FHead, I);
  }
  bool Remove(const T* O) {
    Integer I = IndexOfObject(O);
    if (I >= 0) Delete(I);
    return I >= 0;
  }
  void Clear() {
    FItems.clear();
    FIndex.reset();
    FHead = 0;
  }
  // The objects as they are now, for walks that change the list.
  std::vector<T*> Objects() const {
    std::vector<T*> R;
    R.reserve(size_t(Count()));
    for (size_t I = FHead; I < FItems.size(); ++I) R.push_back(FItems[I].second);
    return R;
  }

 private:
  static constexpr Integer SmallList = 8;
  void Index(const K& Key, T* O) {
    auto [It, New] = FIndex->Map.try_emplace(Key, O, 0);
    ++It->second.second;  // the first entry of a key is the one found
  }
  void Unindex(size_t At) {
    const K& Key = FItems[At].first;
    T* O = FItems[At].second;
    auto It = FIndex->Map.find(Key);
    if (It == FIndex->Map.end()) return;
    if (--It->second.second == 0) {
      FIndex->Map.erase(It);
    } else if (It->second.first == O) {
      for (size_t I = FHead; I < FItems.size(); ++I)  // the next entry of the key takes over
        if (I != At && Traits::Same(FItems[I].first, Key)) {
          It->second.first = FItems[I].second;
          break;
        }
    }
  }
  struct THash {
    size_t operator()(const K& V) const { return Traits::Hash(V); }
  };
  struct TSame {
    bool operator()(const K& A, const K& B) const { return Traits::Same(A, B); }
  };
  std::vector<std::pair<K, T*>> FItems;
  size_t FHead = 0;  // entries before it were taken off the front
  // key -> (first object of that key, number of entries with it), made once
  // the list grows past a few entries; its nodes come from a pool the index
  // keeps, not one allocation each.
  struct TIndex {
    std::pmr::unsynchronized_pool_resource Pool;
    std::pmr::unordered_map<K, std::pair<T*, Integer>, THash, TSame> Map{&Pool};
  };
  std::unique_ptr<TIndex> FIndex;
};

// A list of a few values kept in order; the first ones live inside the list
// itself, so the common short list allocates nothing.
template <class T, size_t N>
class TKxTFSmallList {
 public:
  TKxTFSmallList() = default;
  TKxTFSmallList(const TKxTFSmallList& O) { *this = O; }
  TKxTFSmallList& operator=(const TKxTFSmallList& O) {
    if (this == &O) return *this;
    clear();
    for (size_t I = 0; I < O.size(); ++I) push_back(O[I]);
    return *this;
  }
  size_t size() const { return FCount; }
  bool empty() const { return FCount == 0; }
  const T& operator[](size_t I) const { return I < N ? FInline[I] : FMore[I - N]; }
  T& operator[](size_t I) { return I < N ? FInline[I] : FMore[I - N]; }
  void push_back(const T& V) {
    if (FCount < N)
      FInline[FCount] = V;
    else
      FMore.push_back(V);
    ++FCount;
  }
  void erase(size_t I) {
    for (size_t J = I; J + 1 < FCount; ++J) (*this)[J] = std::move((*this)[J + 1]);
    if (FCount > N)
      FMore.pop_back();
    else
      FInline[FCount - 1] = T();
    --FCount;
  }
  void clear() {
    for (size_t I = 0; I < std::min(FCount, N); ++I) FInline[I] = T();
    FMore.clear();
    FCount = 0;
  }

 private:
  T FInline[N] = {};
  std::vector<T> FMore;
  size_t FCount = 0;
};

// The appointments of a manager or a schedule in the order they came, found
// by ID in any letter case. An appointment's ID never changes, so it is its
// own key, and the hash of it is worked out once, when the appointment is
// made. Past a few entries an open-addressing table of those hashes finds an
// ID without a scan; taking the first entry off moves nothing.
class TKxTFApptList {
 public:
  Integer Count() const { return Integer(FItems.size() - FHead); }
  TKxTFAppt* Object(Integer I) const { return FItems[FHead + size_t(I)].Appt; }
  // The first entry with that ID, or nil; Hash is HashTFKey(ID).
  TKxTFAppt* Find(const String& ID) const { return Find(ID, HashTFKey(ID)); }
  TKxTFAppt* Find(const String& ID, size_t Hash) const;
  // The first entry with the ID of A (A itself or another of its ID), or nil.
  TKxTFAppt* FindLike(const TKxTFAppt* A) const;
  Integer IndexOf(const String& ID) const;
  Integer IndexOfObject(const TKxTFAppt* A) const;
  void Add(TKxTFAppt* A);
  void Delete(Integer I);
  bool Remove(const TKxTFAppt* A);
  void Clear();
  // Lets the table go before many entries are taken off; it is made again
  // when next needed.
  void DropIndex();

 private:
  static constexpr Integer SmallList = 8;
  struct TSlot {
    TKxTFAppt* Appt = nullptr;
    size_t Hash = 0;
  };
  TKxTFAppt* Scan(const String& ID, size_t Hash) const;
  void Index() const;
  void Place(const TSlot& E) const;
  void Unplace(const TKxTFAppt* A);
  void Grow();
  std::vector<TSlot> FItems;  // in list order, with their hashes at hand
  size_t FHead = 0;  // entries before it were taken off the front
  // None while the list is small or after DropIndex; a power of two.
  mutable std::vector<TSlot> FSlots;
  mutable size_t FPlaced = 0;
  // Entries whose ID an earlier entry has too: while there are any, an ID is
  // looked up in list order so that the first entry of an ID is found.
  mutable Integer FSharedIDs = 0;
};

// Picture of an appointment state, as image indexes into the manager's StateImages.
class TKxTFStateImageMap : public TPersistent {
  VCL_DECLARE_CLASS(TKxTFStateImageMap, TPersistent)
 public:
  explicit TKxTFStateImageMap(TKxTFScheduleManager* Manager) : FManager(Manager) {}
  Integer GetImage(TKxTFStatePic Pic) const { return FPics[Pic]; }
  void SetImage(TKxTFStatePic Pic, Integer Value);
  template <TKxTFStatePic P>
  Integer GetPic() const { return FPics[P]; }
  template <TKxTFStatePic P>
  void SetPic(Integer Value) { SetImage(P, Value); }
  void BeginUpdate() { FUpdating = true; }
  void EndUpdate();
  void Clear();
  void Assign(TPersistent* Source) override;
  virtual void Change();

 private:
  TKxTFScheduleManager* FManager;
  Integer FPics[5] = {-1, -1, -1, -1, -1};
  bool FUpdating = false;
};

// The cache settings of a manager: when schedules nobody holds are freed.
class TKxTFScheduleManagerCache : public TPersistent {
  VCL_DECLARE_CLASS(TKxTFScheduleManagerCache, TPersistent)
 public:
  explicit TKxTFScheduleManagerCache(TKxTFScheduleManager* Manager);
  ~TKxTFScheduleManagerCache() override;
  TKxTFScheduleManagerCacheType GetCacheType() const { return FCacheType; }
  void SetCacheType(TKxTFScheduleManagerCacheType Value);
  Integer GetTimedDelay() const { return FTimedDelay; }
  void SetTimedDelay(Integer Value);
  Integer GetBufferCount() const { return FBufferCount; }
  void SetBufferCount(Integer Value);
  void Assign(TPersistent* Source) override;
  virtual void FlushManager();
  virtual void TimerOnTimer(TObject* Sender);
  TTimer* Timer() const { return FTimer; }

 private:
  TKxTFScheduleManagerCacheType FCacheType = TKxTFScheduleManagerCacheType::ctTimed;
  Integer FTimedDelay = 30000;
  Integer FBufferCount = 7;
  TTimer* FTimer;
  TKxTFScheduleManager* FManager;
};

class TKxTFAppt : public TPersistent {
  VCL_DECLARE_CLASS(TKxTFAppt, TPersistent)
 public:
  // Raises when Manager is nil. An empty ID makes the manager generate one.
  TKxTFAppt(TKxTFScheduleManager* Manager, const String& AID);
  ~TKxTFAppt() override;
  // Loading and flushing make and free appointments by the thousand: freed
  // blocks are kept for the next ones.
  static void* operator new(size_t Size);
  static void operator delete(void* P, size_t Size);

  const String& ID() const { return FID; }
  TDateTime StartDate() const { return std::trunc(FStartDate); }
  TDateTime EndDate() const { return std::trunc(FEndDate); }
  // Times of day (0 <= time < 1), also when given as the fraction of a
  // date before 1899-12-30, whose fraction counts the other way.
  TDateTime StartTime() const { return std::abs(FStartTime - std::trunc(FStartTime)); }
  TDateTime EndTime() const { return std::abs(FEndTime - std::trunc(FEndTime)); }
  // In the host's encoding: before 1899-12-30 the time is subtracted.
  TDateTime StartDateTime() const { return ComposeDateTime(StartDate(), StartTime()); }
  TDateTime EndDateTime() const { return ComposeDateTime(EndDate(), EndTime()); }
  void SetStartEnd(TDateTime NewStartDate, TDateTime NewStartTime, TDateTime NewEndDate,
                   TDateTime NewEndTime);

  String GetDescription() const;
  void SetDescription(const String& Value);
  bool GetAlarmEnabled() const { return FAlarmEnabled; }
  void SetAlarmEnabled(bool Value);
  Integer GetAlarmAdvance() const { return FAlarmAdvance; }
  void SetAlarmAdvance(Integer Value);
  TColor GetColor() const { return FColor; }
  void SetColor(TColor Value);
  TColor GetBarColor() const { return FBarColor; }
  void SetBarColor(TColor Value);
  Integer Data = 0;
  bool Persistent = false;
  bool GetRefreshed() const { return FRefreshed; }
  void SetRefreshed(bool Value) { FRefreshed = Value; }
  // True once dbDeleteAppt took it out of the store: it posts no more until
  // it is given a schedule again (restored), which posts it anew.
  bool Deleted() const { return FDeleted; }
  // A watch that tells when this appointment has been freed.
  TKxTFWatch*& Watches() { return FWatches; }

  void AddSchedule(const String& SchedName);
  void RemoveSchedule(const String& SchedName);
  void AssignSchedules(const std::vector<String>& List);
  void ClearSchedules();
  Integer IndexOfSchedule(const String& SchedName) const;
  Integer ScheduleCount() const { return Integer(FSchedules.size()); }
  const String& GetSchedule(Integer I) const { return FSchedules[size_t(I)]; }
  bool Shared() const { return ScheduleCount() > 1; }
  Integer ConnectionCount() const { return Integer(FConnections.size()); }
  TKxTFSched* GetConnection(Integer I) const { return FConnections[size_t(I)]; }

  void Post();
  void Refresh();
  void Delete();
  void RefreshControls();
  void SetModified();
  virtual bool Modified() const { return FModified; }
  // Update blocks nest: the change is posted when the outermost block ends.
  void BeginUpdate() { ++FUpdateCount; }
  void EndUpdate();
  virtual void Notify(TObject* Sender, TKxTFServNotifyCode Code);
  // Pass a code on; a nil manager or schedule raises.
  void NotifyManager(TKxTFScheduleManager* Manager, TObject* Sender, TKxTFServNotifyCode Code);
  void NotifySchedule(TKxTFSched* Schedule, TObject* Sender, TKxTFServNotifyCode Code);
  void DeleteApptNotification();
  void RefreshNotification();
  void Assign(TPersistent* Source) override;
  TKxTFScheduleManager* ScheduleManager() const { return FManager; }
  // Made on first use: most appointments never show a picture.
  TKxTFCustomImageMap* ImageMap() const;
  // The appointment's own picture (made on first use); the writer copies.
  TPicture* GetGlyph() const;
  void SetGlyph(TPicture* Value) { GetGlyph()->Assign(Value); }
  // Without making them: the glyph when it holds a picture, and the image map
  // when one was made (painting asks this of every appointment it draws).
  TGraphic* GlyphGraphic() const;
  TKxTFCustomImageMap* ImageMapIfMade() const { return FImageMap; }
  void Connect(TKxTFSched* Schedule);
  void Disconnect(TKxTFSched* Schedule);

 protected:
  // Both answer False when a handler they ran freed this appointment.
  bool Change();
  void CheckConnections();
  void InternalClearSchedules();
  bool MarkAndChange();

 private:
  bool Busy() const;
  template <class T>
  void StoreAndMark(T& Field, const T& Value);
  TDateTime FStartDate = 0, FEndDate = 0, FStartTime = 0, FEndTime = 0;
  // The same as day numbers and times of day, for the schedules' queries.
  Int64 FStartDay = 0, FEndDay = 0;
  double FStartOfDay = 0, FEndOfDay = 0;
  void CacheSpan();
  String FDescription;
  bool FAlarmEnabled = false;
  Integer FAlarmAdvance = 0;
  TColor FColor = clDefault, FBarColor = clDefault;
  bool FRefreshed = false;
  bool FDestroying = false;
  String FID;
  size_t FIDHash = 0;  // HashTFKey(FID)
  bool FModified = false;
  TKxTFScheduleManager* FManager;
  // Most appointments belong to one schedule: no list of their own then.
  TKxTFSmallList<TKxTFSched*, 2> FConnections;
  TKxTFSmallList<String, 1> FSchedules;
  Integer IndexOfConnection(const TKxTFSched* S) const;
  bool FDeleting = false;
  bool FDeleted = false;
  // While its constructor raises OnCreateAppt: a handler that reloads or
  // flushes leaves it alone, the manager's end lets it go without freeing it.
  bool FCreating = false;
  TKxTFWatch* FWatches = nullptr;
  bool FListed = false;  // in its manager's list
  Integer FUpdateCount = 0;
  mutable TKxTFCustomImageMap* FImageMap = nullptr;
  mutable TPicture* FGlyph = nullptr;
  friend class TKxTFScheduleManager;
  friend class TKxTFSched;
  friend class TKxTFCustomImageMap;
  friend class TKxTFApptList;
};

class TKxTFSched : public TObject {
  VCL_DECLARE_CLASS(TKxTFSched, TObject)
 public:
  TKxTFSched(TKxTFScheduleManager* Manager, const String& SchedName, TDateTime SchedDate);
  ~TKxTFSched() override;

  const String& SchedName() const { return FSchedName; }
  TDateTime SchedDate() const { return FSchedDate; }
  String ScheduleID() const;
  // The key its manager lists it under (see TKxTFScheduleManager::ScheduleKey).
  UInt64 ScheduleKey() const { return FKey; }
  TKxTFScheduleManager* ScheduleManager() const { return FManager; }
  const String& GetSchedDisplayName() const { return FSchedDisplayName; }
  void SetSchedDisplayName(const String& Value);
  Integer Data = 0;
  bool Persistent = false;
  bool Cached() const { return FCached; }
  Cardinal CachedTime() const { return FCachedTime; }
  // A watch that tells when this schedule has been freed.
  TKxTFWatch*& Watches() { return FWatches; }

  virtual void Notify(TObject* Sender, TKxTFServNotifyCode Code);
  // Pass a code on; a nil manager or appointment raises.
  void NotifyManager(TKxTFScheduleManager* Manager, TObject* Sender, TKxTFServNotifyCode Code);
  void NotifyAppt(TKxTFAppt* Appt, TObject* Sender, TKxTFServNotifyCode Code);
  void AddAppt(TKxTFAppt* Appt);
  void RemoveAppt(TKxTFAppt* Appt);
  Integer ApptCount() const { return FAppts.Count(); }
  TKxTFAppt* GetAppt(Integer I) const { return FAppts.Object(I); }
  TKxTFAppt* ApptByID(const String& ID) const { return FAppts.Find(ID); }
  Integer ConControlCount() const { return FConControls.Count(); }
  TKxTFControl* GetConControl(Integer I) const { return FConControls.Object(I); }
  Integer ConComponentCount() const { return FConComponents.Count(); }
  TKxTFComponent* GetConComponent(Integer I) const { return FConComponents.Object(I); }
  void PostAppts();
  void Refresh();
  void CheckConnections();
  // Marks a schedule that nobody holds as cached from now.
  void ConnectionsOnChange();

  TKxTFAppt* GetFirstAppt() const;
  TKxTFAppt* GetLastAppt() const;
  virtual TDynTimeRangeArray GetFreeUsedTime(bool GetFree) const;
  TDynTimeRangeArray GetFreeTime() const { return GetFreeUsedTime(true); }
  TDynTimeRangeArray GetUsedTime() const { return GetFreeUsedTime(false); }
  virtual bool TimeIsFree(const TKxTFTimeRange& Range) const;
  bool TimeIsFree(TDateTime StartTime, TDateTime EndTime) const {
    return TimeIsFree(TKxTFTimeRange{StartTime, EndTime});
  }
  virtual bool ApptHasConflicts(TKxTFAppt* Appt) const;
  virtual TDynApptArray EnumConflicts(const TKxTFTimeRange& Range) const;
  TDynApptArray EnumConflicts(TDateTime StartTime, TDateTime EndTime) const {
    return EnumConflicts(TKxTFTimeRange{StartTime, EndTime});
  }
  virtual TDynApptArray EnumConflicts(TKxTFAppt* Appt) const;

 private:
  // The part of the appointment that lies on this schedule's day, as times of day.
  void DaySpan(const TKxTFAppt* A, double& S, double& E) const;
  TKxTFApptList FAppts;
  TKxTFKeyedList<TKxTFControl> FConControls;
  TKxTFKeyedList<TKxTFComponent> FConComponents;
  bool FDestroying = false;
  String FSchedDisplayName;
  String FSchedName;
  TDateTime FSchedDate;
  TKxTFScheduleManager* FManager;
  bool FCached = false;
  Cardinal FCachedTime = 0;
  UInt64 FKey = 0;  // the manager's key of (name, day)
  bool FQueued = false;  // in its manager's batch queue
  TKxTFWatch* FWatches = nullptr;
  friend class TKxTFScheduleManager;
};

using TKxTFSchedClass = TKxTFSched* (*)(TKxTFScheduleManager*, const String&, TDateTime);

class TKxTFScheduleManager : public TComponent {
  VCL_DECLARE_CLASS(TKxTFScheduleManager, TComponent)
 public:
  explicit TKxTFScheduleManager(TComponent* AOwner);
  ~TKxTFScheduleManager() override;

  // The key of a schedule: the name, a separator no day number contains, and
  // the day number, so no two (name, day) pairs share a key.
  static String GetScheduleID(const String& SchedName, TDateTime SchedDate);
  // The number a schedule is listed under: the name's number (names are
  // numbered once, in any letter case) with the day; 0 for a name no schedule
  // of this manager has.
  UInt64 ScheduleKey(const String& SchedName, TDateTime SchedDate) const;
  virtual String GenerateApptID();
  Integer ApptCount() const { return FAppts.Count(); }
  TKxTFAppt* GetAppt(Integer I) const { return FAppts.Object(I); }
  TKxTFAppt* FindAppt(const String& ID) const { return FAppts.Find(ID); }
  Integer ScheduleCount() const { return FSchedules.Count(); }
  TKxTFSched* GetSchedule(Integer I) const { return FSchedules.Object(I); }
  TKxTFSched* FindSchedule(const String& SchedName, TDateTime SchedDate) const;
  Integer ConControlCount() const { return FConControls.Count(); }
  TKxTFControl* GetConControl(Integer I) const { return FConControls.Object(I); }
  Integer ConComponentCount() const { return FConComponents.Count(); }
  TKxTFComponent* GetConComponent(Integer I) const { return FConComponents.Object(I); }

  TKxTFSched* RetrieveSchedule(const String& SchedName, TDateTime SchedDate, bool& LoadedNow);
  TKxTFSched* RequestSchedule(TKxTFControl* Requester, const String& SchedName,
                              TDateTime SchedDate);
  TKxTFSched* RequestSchedule(TKxTFControl* Requester, const String& SchedName,
                              TDateTime SchedDate, bool& LoadedNow);
  TKxTFSched* RequestSchedule(TKxTFComponent* Requester, const String& SchedName,
                              TDateTime SchedDate);
  TKxTFSched* RequestSchedule(TKxTFComponent* Requester, const String& SchedName,
                              TDateTime SchedDate, bool& LoadedNow);
  void ReleaseSchedule(TKxTFControl* Releaser, const String& SchedName, TDateTime SchedDate);
  void ReleaseSchedule(TKxTFComponent* Releaser, const String& SchedName, TDateTime SchedDate);
  void ConnectControl(TKxTFControl* C);
  void DisconnectControl(TKxTFControl* C);
  void ConnectComponent(TKxTFComponent* C);
  void DisconnectComponent(TKxTFComponent* C);
  virtual void Notify(TObject* Sender, TKxTFServNotifyCode Code);
  void NotifyAppt(TKxTFAppt* Appt, TObject* Sender, TKxTFServNotifyCode Code);
  void NotifySchedule(TKxTFSched* Sched, TObject* Sender, TKxTFServNotifyCode Code);
  void NotifyApptCtrl(TKxTFControl* C, TObject* Sender, TKxTFServNotifyCode Code);
  void NotifyComp(TKxTFComponent* C, TObject* Sender, TKxTFServNotifyCode Code);

  TKxTFAppt* RequestAppt(const String& ID, bool& New);
  TKxTFAppt* dbNewAppt(const String& ID);
  void dbPostAppt(TKxTFAppt* Appt);
  void dbDeleteAppt(TKxTFAppt* Appt);
  void dbDeleteAllAppt();
  void dbRefreshAppt(TKxTFAppt* Appt);
  void dbRefreshSched(TKxTFSched* Schedule);
  void dbRefreshAll();
  void dbRefreshOrphans();
  void PostAppts();
  void RefreshAppts();
  bool QueryPostAppt(TKxTFAppt* Appt);
  void PostAppt(TKxTFAppt* Appt);
  void DeleteAppt(TKxTFAppt* Appt);
  void AddAppt(TKxTFAppt* Appt);
  void RemoveAppt(TKxTFAppt* Appt);
  void RemoveSchedule(TKxTFSched* Schedule);
  virtual String GetApptDisplayText(TObject* Source, TKxTFAppt* Appt);
  virtual void SetApptDescription(TKxTFAppt* Appt, String& Description);
  virtual void GetApptDescription(TKxTFAppt* Appt, String& Description);

  virtual void RefreshConnections(TObject* Trigger);
  virtual void RequestRefresh(TKxTFControl* C, TKxTFSched* Schedule);
  virtual void RequestRefresh(TKxTFComponent* C, TKxTFSched* Schedule);
  virtual void NeedAppts(TKxTFSched* Schedule);
  virtual void LoadBatch(const String& BatchName, TDateTime BatchStartDate,
                         TDateTime BatchEndDate);
  void ReconcileRefresh(TObject* Scope);

  virtual void Flush(bool All = false);
  bool FlushObject(TObject* Obj);
  void FlushAppts();
  void AddToBatch(TKxTFSched* Schedule);
  void ProcessBatches();
  Integer BatchCount() const { return Integer(FBatch.size()); }

  bool AlwaysPost = false;
  bool GetAlwaysPost() const { return AlwaysPost; }
  void SetAlwaysPost(bool V) { AlwaysPost = V; }
  bool GetRefreshAutoReconcile() const { return RefreshAutoReconcile; }
  void SetRefreshAutoReconcile(bool V) { RefreshAutoReconcile = V; }
  TKxTFSchedLoadMode GetSchedLoadMode() const { return FSchedLoadMode; }
  void SetSchedLoadMode(TKxTFSchedLoadMode Value);
  bool RefreshAutoReconcile = false;
  TKxTFScheduleManagerCache* Cache() const { return FCache; }
  void SetCache(TKxTFScheduleManagerCache* Value) { FCache->Assign(Value); }
  TKxTFStateImageMap* StateImageMap() const { return FStateImageMap; }
  TCustomImageList* GetStateImages() const { return FStateImages; }
  void SetStateImages(TCustomImageList* Value) { SetImages(FStateImages, FStateLink, Value); }
  TCustomImageList* GetCustomImages() const { return FCustomImages; }
  void SetCustomImages(TCustomImageList* Value) { SetImages(FCustomImages, FCustomLink, Value); }
  // Every view repaints when an image list of the manager changes.
  virtual void ImageListChange(TObject* Sender);
  bool LoadingAppts() const { return FLoadingAppts; }
  // The date and time a new appointment starts at: now, or while the
  // application loads, the moment its load began (the clock is read once per
  // load, not once per appointment).
  TDateTime ApptCreationTime();
  // The tick count at which a schedule's holders changed: read once for all
  // the schedules that one release of a view or component lets go.
  Cardinal HoldersChangedTick();
  bool Refreshing() const { return FRefreshing; }
  bool IsDestroying() const { return FDestroying; }

  TKxTFSchedEvent OnNeedAppts;
  TKxTFApptEvent OnRefreshAppt;
  TKxTFSchedEvent OnRefreshSched;
  TNotifyEvent OnRefreshAll;
  TKxTFApptEvent OnDeleteAppt;
  TKxTFApptEvent OnPostAppt;
  TKxTFFlushEvent OnFlush;
  TKxTFApptEvent OnCreateAppt;
  TKxTFSchedEvent OnCreateSchedule;
  TKxTFApptEvent OnDestroyAppt;
  TKxTFSchedEvent OnDestroySchedule;
  TKxTFGetApptDisplayTextEvent OnGetApptDisplayText;
  TKxTFApptDescEvent OnGetApptDescription;
  TKxTFApptDescEvent OnSetApptDescription;
  TKxTFLoadBatchEvent OnLoadBatch;
  TNotifyEvent OnBatchesProcessed;
  TKxTFPostApptQueryEvent OnPostApptQuery;

  virtual void DoCreateApptEvent(TKxTFAppt* Appt);
  virtual void DoCreateScheduleEvent(TKxTFSched* Schedule);
  virtual void DoDestroyApptEvent(TKxTFAppt* Appt);
  virtual void DoDestroyScheduleEvent(TKxTFSched* Schedule);
  virtual TKxTFSched* CreateSchedule(const String& SchedName, TDateTime SchedDate);
  virtual TKxTFAppt* CreateAppt(const String& ID);

 protected:
  void Notification(TComponent* AComponent, TOperation Operation) override;

 private:
  void SetImages(TCustomImageList*& Field, TChangeLink* Link, TCustomImageList* Value);
  template <class R>
  TKxTFSched* Request(R* Requester, const String& Name, TDateTime Date, bool& LoadedNow);
  TCustomImageList* FStateImages = nullptr;
  TCustomImageList* FCustomImages = nullptr;
  // One change link per property: a link belongs to one list at a time.
  TChangeLink* FStateLink;
  TChangeLink* FCustomLink;
  TKxTFApptList FAppts;
  TKxTFKeyedList<TKxTFSched, UInt64> FSchedules;
  TKxTFKeyedList<TKxTFControl> FConControls;
  TKxTFKeyedList<TKxTFComponent> FConComponents;
  // Schedule names: their number and how many listed schedules use them.
  struct TNameHash {
    size_t operator()(const String& K) const { return HashTFKey(K); }
  };
  struct TNameSame {
    bool operator()(const String& A, const String& B) const { return SameTFKey(A, B); }
  };
  std::unordered_map<String, std::pair<uint32_t, Integer>, TNameHash, TNameSame> FNames;
  // The name looked up last, in its exact spelling, with its number: loading
  // asks for one name many times in a row.
  mutable String FLastName;
  mutable uint32_t FLastNameNo = 0;
  uint32_t FNextName = 1;
  static UInt64 MakeKey(uint32_t Name, TDateTime Day);
  void ListSchedule(TKxTFSched* Schedule);
  void UnlistSchedule(TKxTFSched* Schedule);
  TKxTFSchedLoadMode FSchedLoadMode = slmOnDemand;
  TKxTFStateImageMap* FStateImageMap;
  TKxTFScheduleManagerCache* FCache;
  bool FLoadingAppts = false;
  bool FRefreshing = false;
  bool FFlushing = false;
  bool FDestroying = false;
  // Queued schedules with their keys; put in reverse (name, day) order
  // before they are taken off the end. Rank: the place of the name in
  // collation order.
  struct TBatchEntry {
    TKxTFSched* Schedule;
    UInt64 Key;
    Integer Rank;
  };
  std::vector<TBatchEntry> FBatch;
  // The schedules of the batches processed so far in this run (a freed one
  // is set to nil), put back in the queue when a batch handler or
  // OnBatchesProcessed raises.
  std::vector<TKxTFSched*> FLoading;
  bool FBatchSorted = true;
  void Unqueue(const TBatchEntry& E);
  void Requeue();
  void SortBatch();
  TKxTFAppt* FApptBeingDestroyed = nullptr;
  // An operation that frees schedules or appointments runs their events,
  // whose handlers may free the manager: it opens a frame, which the
  // destructor marks, and stops as soon as its frame is marked.
  struct TFrame {
    explicit TFrame(TKxTFScheduleManager* M) : Prev(M->FFrames), Slot(M->FFrames) { Slot = this; }
    ~TFrame() {
      if (!Freed) Slot = Prev;
    }
    TFrame* Prev;
    TFrame*& Slot;
    bool Freed = false;
  };
  TFrame* FFrames = nullptr;
  // The ID that RequestAppt is making an appointment for, with the hash its
  // lookup worked out: the new appointment takes it rather than hash again.
  const String* FNewID = nullptr;
  size_t FNewIDHash = 0;
  friend class TKxTFAppt;
  Integer FIDSerial = 0;
  TDateTime FLoadTime = 0;
  bool FLoadTimeRead = false;
  // The view or component whose schedules are all being let go, if any: its
  // releases share one tick. Cleared when it ends or the holder disconnects.
  const void* FReleasing = nullptr;
  Cardinal FReleaseTick = 0;
  bool FReleaseTickRead = false;
  template <class B, class S>
  friend class TKxTFClientT;
};

// Drag state a view hands to the view it is dropped on.
struct TKxTFDragInfo {
  TKxTFControl* SourceControl = nullptr;
  TKxTFSched* Schedule = nullptr;
  TKxTFAppt* Appt = nullptr;
  TShiftState Shift;
};

// A set of days kept in day order.
class TKxTFDateList : public TObject {
 public:
  Integer Add(TDateTime Date);
  void Delete(Integer I);
  void Clear();
  Integer Count() const { return Integer(FDays.size()); }
  // A position outside the list raises the list index error.
  TDateTime GetDate(Integer I) const;
  Integer IndexOf(TDateTime Date) const;
  virtual void Change();
  TNotifyEvent OnChange;

 private:
  std::vector<Int64> FDays;
};

using TKxTFNavEvent = TEvent<void(TObject* Sender, TKxTFControl* aControl,
                                  TStrings* SchedNames, TKxTFDateList* Dates)>;

// What a view and a non-visual client share: the connection to a manager and
// the list of held schedules.
template <class Base, class Self>
class TKxTFClientT : public Base {
 public:
  using Base::Base;
  TKxTFScheduleManager* GetScheduleManager() const { return FScheduleManager; }
  TKxTFSched* RetrieveSchedule(const String& SchedName, TDateTime SchedDate);
  virtual void ReleaseSchedule(const String& SchedName, TDateTime SchedDate);
  void ReleaseSchedules();
  TKxTFSched* FindSchedule(const String& SchedName, TDateTime SchedDate) const;
  Integer ScheduleCount() const { return FSchedules.Count(); }
  TKxTFSched* GetSchedule(Integer I) const { return FSchedules.Object(I); }
  void ProcessBatches();
  void NotifyManager(TKxTFScheduleManager* Manager, TObject* Sender, TKxTFServNotifyCode Code);
  const String& GetDateFormat() const { return FDateFormat; }
  const String& GetTimeFormat() const { return FTimeFormat; }
  virtual void ReqSchedNotification(TKxTFSched* Schedule);
  virtual void RelSchedNotification(TKxTFSched* Schedule);
  virtual void DestroyApptNotification(TKxTFAppt*) {}
  virtual void DestroySchedNotification(TKxTFSched*) {}

 protected:
  void DoSetScheduleManager(TKxTFScheduleManager* Value, TKxTFServNotifyCode Disconnect,
                            TKxTFServNotifyCode Connect);
  // Run once this client has let go of its manager (set to another, nil, or
  // the manager freed): what it keeps of the manager's objects must go.
  virtual void LeftManager() {}
  void DoNotify(TObject* Sender, TKxTFServNotifyCode Code);
  TKxTFScheduleManager* FScheduleManager = nullptr;
  // Keyed as the manager keys them.
  TKxTFKeyedList<TKxTFSched, UInt64> FSchedules;
  String FDateFormat = "ddddd";
  String FTimeFormat = "t";
};

class TKxTFControl : public TKxTFClientT<TKxExCustomControl, TKxTFControl> {
 public:
  explicit TKxTFControl(TComponent* AOwner);
  ~TKxTFControl() override;
  void SetScheduleManager(TKxTFScheduleManager* Value);
  virtual void SetDateFormat(const String& Value);
  virtual void SetTimeFormat(const String& Value);
  virtual void Notify(TObject* Sender, TKxTFServNotifyCode Code) { DoNotify(Sender, Code); }
  virtual void Navigate(TKxTFControl* aControl, TStrings* SchedNames, TKxTFDateList* Dates) {}
  virtual void RefreshControl() { Invalidate(); }
  TKxTFDragInfo* DragInfo() const { return FDragInfo; }

  // The application's request to repaint a view.
  static constexpr UINT CN_REQUESTREFRESH = 0xBD01;

 protected:
  // The window styles of a view with the given border, which clips its children.
  void ViewParams(TCreateParams& Params, TBorderStyle Border);
  void MouseDown(TMouseButton Button, TShiftState Shift, Integer X, Integer Y) override;
  void DoStartDrag(TDragObject*& DragObject) override;
  void DoEndDrag(TObject* Target, Integer X, Integer Y) override;
  void WndProc(TMessage& Message) override;

 private:
  void EndDragInfo();
  TKxTFDragInfo* FDragInfo = nullptr;
  TShiftState FShift;
  // Watches of the mouse and drag handlers run here, which may free the view.
  TKxTFWatch* FWatches = nullptr;
};

class TKxTFComponent : public TKxTFClientT<TKxComponent, TKxTFComponent> {
  VCL_DECLARE_CLASS(TKxTFComponent, TKxComponent)
 public:
  explicit TKxTFComponent(TComponent* AOwner) : TKxTFClientT(AOwner) {}
  ~TKxTFComponent() override;
  void SetScheduleManager(TKxTFScheduleManager* Value);
  virtual void SetDateFormat(const String& Value) { FDateFormat = Value; }
  virtual void SetTimeFormat(const String& Value) { FTimeFormat = Value; }
  virtual void Notify(TObject* Sender, TKxTFServNotifyCode Code) { DoNotify(Sender, Code); }
  virtual void RefreshComponent() {}
  // At design time, tells the form designer that the form changed.
  void UpdateDesigner();
};

// Picture names of one appointment with their indexes into the manager's
// CustomImages; names are unique, compared case-insensitively.
class TKxTFCustomImageMap : public TPersistent {
 public:
  explicit TKxTFCustomImageMap(TKxTFAppt* Appt);
  Integer Count() const { return Integer(FItems.size()); }
  // A position outside the map raises the list index error.
  Integer GetImage(Integer I) const { return FItems[CheckIndex(I)].second; }
  void SetImage(Integer I, Integer Value) { FItems[CheckIndex(I)].second = Value; }
  const String& GetImageName(Integer I) const { return FItems[CheckIndex(I)].first; }
  void Add(const String& PicName, Integer ImageIndex);
  void Delete(Integer I);
  void Move(Integer From, Integer To);
  void Clear();
  Integer FindMapIndex(const String& PicName) const;
  Integer FindImageIndex(const String& PicName) const;
  void Change();
  void Assign(TPersistent* Source) override;

 private:
  size_t CheckIndex(Integer I) const;
  TKxTFAppt* FAppt;
  std::vector<std::pair<String, Integer>> FItems;
};

// Hint settings of a view; -1 and clDefault take the application's own.
class TKxTFHintProps : public TPersistent {
  VCL_DECLARE_CLASS(TKxTFHintProps, TPersistent)
 public:
  explicit TKxTFHintProps(TKxTFControl* Owner) : FOwner(Owner) {}
  TColor GetHintColor() const { return FHintColor; }
  void SetHintColor(TColor Value);
  Integer GetHintHidePause() const { return FHintHidePause; }
  void SetHintHidePause(Integer Value);
  Integer GetHintPause() const { return FHintPause; }
  void SetHintPause(Integer Value);
  void Assign(TPersistent* Source) override;
  virtual void Change() {}
  TKxTFControl* Owner() const { return FOwner; }

 private:
  TKxTFControl* FOwner;
  TColor FHintColor = clDefault;
  Integer FHintHidePause = -1;
  Integer FHintPause = -1;
};

enum TKxTFHintType { shtAppt, shtStartEnd, shtCell, shtObj };
using TKxTFShowHintEvent = TEvent<void(TObject* Sender, TKxTFHintType HintType, TObject* Ref,
                                       TRect& HintRect, String& HintText)>;

// The hint window of the scheduling views: shows a hint after a short
// delay and hides it after a longer one, both on a GUI timer.
class TKxTFHint : public THintWindow {
 public:
  explicit TKxTFHint(TKxTFControl* AOwner);
  ~TKxTFHint() override;
  Integer Pause = 3000;
  Integer ShortPause = 1000;
  TKxTFShowHintEvent OnShowHint;
  TKxTFHintProps* HintProps = nullptr;

  void SetPause(Integer Value) { Pause = Value; }
  void SetShortPause(Integer Value) { ShortPause = Value; }
  virtual void ApptHint(TKxTFAppt* Appt, Integer X, Integer Y, bool ShowDatesTimes,
                        bool ShowDesc, bool FormattedDesc = false,
                        const String& ExtraDesc = String());
  // ApptHint, StartEndHint, CellHint and MultiLineObjHint may run OnShowHint,
  // whose handler may free the view: a caller that goes on afterwards holds
  // a watch on the hint (Watches) and stops when it is gone.
  void StartEndHint(TDateTime StartDate, TDateTime EndDate, TDateTime StartTime,
                    TDateTime EndTime, Integer X, Integer Y, bool ShowDates);
  void CellHint(Integer Row, Integer Col, const String& HintText, const TRect& CellRect);
  void MultiLineObjHint(TObject* Obj, Integer X, Integer Y, TStrings* Hints);
  virtual void ReleaseHandle();
  void PrepTimer(bool Short);
  virtual void TimerOnTimer(TObject* Sender);
  // False when the OnShowHint handler freed this hint.
  bool DoHint(bool KeepShown);
  void ActivateHint(TRect Rect, const String& AHint) override;
  virtual void PropertyCheck();
  void SetHintText(TDateTime StartDate, TDateTime EndDate, TDateTime StartTime,
                   TDateTime EndTime, const String& Desc, bool ShowDatesTimes, bool ShowDesc);

  const String& HintText() const { return FHintText; }
  const TRect& HintRect() const { return FHintRect; }
  TKxTFHintType HintType() const { return FHintType; }
  bool Showing() const;
  TTimer* Timer() const { return FTimer; }
  // The appointment is being freed: the hint forgets it (and hides when it
  // shows or waits to show that appointment).
  void ForgetAppt(TKxTFAppt* Appt);
  // At most MaxWidth wide (and never wider or higher than the screen's work
  // area), with words longer than a line broken where they reach its end.
  TRect CalcHintRect(Integer MaxWidth, const String& AHint, void* AData) override;
  // A watch that tells when this hint has been freed (an OnShowHint handler
  // that closes the form frees the view and its hint).
  TKxTFWatch*& Watches() { return FWatches; }

 protected:
  void CreateParams(TCreateParams& Params) override;
  // Breaks long words as CalcHintRect measured them.
  void Paint() override;

 private:
  void ShowOrArm(bool ShowNow);
  TKxTFWatch* FWatches = nullptr;
  TTimer* FTimer;
  TKxTFControl* FRefControl;
  TKxTFAppt* FLastAppt = nullptr;
  TObject* FLastObj = nullptr;
  bool FShortTimer = true;
  TRect FHintRect{};
  String FHintText;
  Integer FOldX = -100, FOldY = -100;
  TKxTFHintType FHintType = shtAppt;
};

enum TKxTFDWNameSource { dwnsSysLong, dwnsSysShort, dwnsCustom };
VCL_DECLARE_ENUM(TKxTFDWNameSource)

// Day-of-week names for column titles (index 1 = Sunday .. 7 = Saturday).
class TKxTFDWNames : public TPersistent {
  VCL_DECLARE_CLASS(TKxTFDWNames, TPersistent)
 public:
  TKxTFDWNameSource GetSource() const { return FSource; }
  void SetSource(TKxTFDWNameSource Value);
  String GetDWN(Integer Index) const;
  void SetDWN(Integer Index, const String& Value);
  String GetDWName(Integer Index) const;
  // One reader and writer per day, for the published DWN_ properties.
  template <Integer I>
  String GetDWNOf() const { return GetDWN(I); }
  template <Integer I>
  void SetDWNOf(const String& Value) { SetDWN(I, Value); }
  void Assign(TPersistent* Source) override;
  virtual void Change();
  TNotifyEvent OnChange;

 private:
  TKxTFDWNameSource FSource = dwnsSysShort;
  String FNames[7] = {"S", "M", "T", "W", "T", "F", "S"};
};

}  // namespace kx

// The printer base belongs to this unit.
#include "KxTFManager.print.h"
