// Services of the inspector unit: the data register, the canvas-state stack,
// type information by name, the live-inspector list and the unit's globals.
#include <algorithm>
#include <new>
#include <unordered_set>

#include "KxInspector.h"
#include "KxInspector.internal.h"
#include "KxInspectorConst.h"
#include "Classes.Streaming.h"
#include "vcl/Forms.h"
#include "SysUtils.h"
#include "win/Windows.h"

// Slots on a pool's free lists are out of bounds for the address sanitizer.
#if defined(__SANITIZE_ADDRESS__)
#define KX_INSP_ASAN 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define KX_INSP_ASAN 1
#endif
#endif
#ifdef KX_INSP_ASAN
#include <sanitizer/asan_interface.h>
#define KX_INSP_POISON(P, N) ASAN_POISON_MEMORY_REGION(P, N)
#define KX_INSP_UNPOISON(P, N) ASAN_UNPOISON_MEMORY_REGION(P, N)
#else
// Without the sanitizer the macros vanish and their arguments are not evaluated.
#define KX_INSP_POISON(P, N) ((void)0)
#define KX_INSP_UNPOISON(P, N) ((void)0)
#endif

namespace kx {

// Keeps the state shared by inspectors: registered data objects, saved canvas settings, type
// information by name, live inspectors and pooled row memory. The data register files each object
// under a rising sequence number and a reference key, hands back an existing equal object instead
// of a second one, and tells listeners when an object leaves. Between BeginTeardown and
// EndTeardown departures may be collected and taken out of the tables together, so code reading
// the tables calls DropGone first. Most of this state hangs on one unit object, whose destructor
// takes it down in a fixed order.
VCL_CLASS(TKxInspDataReg, TPersistent)

// ---------------------------------------------------------------------------
// Data register
// ---------------------------------------------------------------------------
void TKxInspKeyTable::Grow() {
  // The old slots are moved aside first because Insert below writes into the new, empty table.
  std::vector<TSlot> Old;
  Old.swap(FSlots);
  // The size stays a power of two, since probing wraps with a mask of size - 1. It is computed
  // from live entries only, so a table filled with deleted marks may keep its size: 8 live entries
  // need 36 and get 64. That leaves enough room for the inserts below not to call Grow again.
  size_t Size = 16;
  while (Size < 4 * (FCount + 1)) Size *= 2;
  FSlots.resize(Size);
  FUsed = 0;
  FCount = 0;
  // Slots of earlier generations and deleted ones are left behind here, which resets FUsed to the
  // live count.
  for (const TSlot& S : Old)
    if (S.Generation == FGeneration && S.State == Full) Insert(S.Key, S.Data);
}

void TKxInspKeyTable::Insert(size_t Key, TKxCustomInspectorData* Data) {
  // At most half the slots in use (deleted ones count), so probes stay short.
  if (2 * (FUsed + 1) > FSlots.size()) Grow();
  // Keys may repeat, so nothing is compared: the first slot that is not full is taken. The loop
  // ends because at least half the slots are not in use.
  for (size_t I = Home(Key);; I = (I + 1) & (FSlots.size() - 1)) {
    TSlot& S = FSlots[I];
    const unsigned char St = StateOf(S);
    if (St == Full) continue;
    // A reused deleted slot is already counted in FUsed; only a fresh one adds to it.
    if (St == Empty) ++FUsed;
    S = TSlot{Key, Data, FGeneration, Full};
    ++FCount;
    return;
  }
}

void TKxInspKeyTable::Erase(size_t Key, const TKxCustomInspectorData* Data) {
  if (FSlots.empty()) return;
  for (size_t I = Home(Key);; I = (I + 1) & (FSlots.size() - 1)) {
    TSlot& S = FSlots[I];
    const unsigned char St = StateOf(S);
    if (St == Empty) return;
    if (St == Full && S.Key == Key && S.Data == Data) {
      // Marked deleted rather than empty, because an empty slot ends a probe and would hide
      // entries placed further along. FUsed therefore stays as it is until the next Grow or Clear.
      S.State = Deleted;
      --FCount;
      return;
    }
  }
}

void TKxInspKeyTable::Clear() {
  // The slots stay for the next fill (up to a bound): they are emptied by
  // moving on to the next generation, never touched one by one.
  if (FSlots.size() > MaxKeptSlots || ++FGeneration == 0) {
    std::vector<TSlot>().swap(FSlots);
    FGeneration = 1;
  }
  FCount = FUsed = 0;
}

// The register owns the objects still filed, and Clear deletes them.
TKxInspDataReg::~TKxInspDataReg() { Clear(); }

void TKxInspDataReg::File(TKxCustomInspectorData* Data) {
  // A new object may take the address of one gone: the tables forget the
  // gone ones first.
  DropGone();
  // Sequence numbers only rise, so appending keeps FByOrder sorted and open to binary search.
  Data->FRegSeq = FNextSeq++;
  // The key is remembered as filed, so the object can still be found in the table after its
  // reference has changed.
  Data->FRegKey = Data->ReferenceKey();
  FByOrder.emplace_back(Data->FRegSeq, Data);
  ++FOrderCount;
  FByKey.Insert(Data->FRegKey, Data);
  Data->FRegSubject = nullptr;
  if (Data->ListensForRemovals()) {
    if (const TKxCustomInspectorData* S = Data->RemovalSubject()) {
      Data->FRegSubject = S;
      // The mark lets Unfile skip the search for listeners when the departing object has none.
      const_cast<TKxCustomInspectorData*>(S)->FRegListenedTo = true;
      TListenerList& L = FSubjectListeners[S];
      // Each list is sorted by sequence number because Unfile bisects it while telling listeners.
      auto At = std::lower_bound(L.begin(), L.end(), Data->FRegSeq,
                                 [](const auto& P, uint64_t Seq) { return P.first < Seq; });
      L.insert(At, {Data->FRegSeq, Data});
    } else {
      FListeners.emplace(Data->FRegSeq, Data);
    }
  }
  Data->FRegistered = true;
}

// The key narrows the candidates and IsEqualReference decides, so objects that count as equal must
// return equal keys. Among several matches the most recently filed wins. Objects already gone must
// be dropped first, since the candidates are dereferenced.
TKxCustomInspectorData* TKxInspDataReg::Find(TKxCustomInspectorData* Data) const {
  const_cast<TKxInspDataReg*>(this)->DropGone();
  TKxCustomInspectorData* Best = nullptr;
  FByKey.ForEach(Data->ReferenceKey(), [&](TKxCustomInspectorData* E) {
    if ((E == Data || Data->IsEqualReference(E)) && (!Best || E->FRegSeq > Best->FRegSeq)) Best = E;
  });
  return Best;
}

// Gives the position in filing order of the equal object, or -1. Holes are packed away first
// because they would count in the index.
Integer TKxInspDataReg::Locate(TKxCustomInspectorData* Data) const {
  TKxCustomInspectorData* E = Find(Data);
  if (!E) return -1;
  const_cast<TKxInspDataReg*>(this)->PackOrder();
  auto It = std::lower_bound(FByOrder.begin(), FByOrder.end(), E->FRegSeq,
                             [](const auto& P, uint64_t Seq) { return P.first < Seq; });
  return Integer(It - FByOrder.begin());
}

void TKxInspDataReg::PackOrder() {
  // FOrderCount leaves holes out, so equal numbers mean there are none.
  if (FOrderCount == Integer(FByOrder.size())) return;
  std::erase_if(FByOrder, [](const auto& P) { return P.second == nullptr; });
}

void TKxInspDataReg::UnfileOrder(TKxCustomInspectorData* Data) {
  auto It = std::lower_bound(FByOrder.begin(), FByOrder.end(), Data->FRegSeq,
                             [](const auto& P, uint64_t Seq) { return P.first < Seq; });
  if (It == FByOrder.end() || It->first != Data->FRegSeq || It->second != Data) return;
  // The hole keeps its sequence number, so the list stays sorted and nothing has to shift.
  It->second = nullptr;
  --FOrderCount;
  // Objects mostly go newest first: the holes at the end go at once, the
  // others when they outnumber the objects.
  while (!FByOrder.empty() && !FByOrder.back().second) FByOrder.pop_back();
  // With 100 objects left, packing waits until the list exceeds 216 places, which spreads its cost
  // over many removals.
  if (Integer(FByOrder.size()) > 2 * FOrderCount + 16) PackOrder();
}

TKxCustomInspectorData* TKxInspDataReg::GetItems(Integer I) const {
  const_cast<TKxInspDataReg*>(this)->DropGone();
  if (I < 0 || I >= GetCount()) TList::Error(SListIndexError, I);
  const_cast<TKxInspDataReg*>(this)->PackOrder();
  return FByOrder[size_t(I)].second;
}

// Takes ownership of Data. If an equal object is already filed, Data is deleted and the filed one
// returned, so callers must go on with the result and not with the pointer they passed. Adding a
// filed object again returns it unchanged.
TKxCustomInspectorData* TKxInspDataReg::Add(TKxCustomInspectorData* Data) {
  TKxCustomInspectorData* E = Find(Data);
  if (!E) {
    File(Data);
    return Data;
  }
  if (E != Data) delete Data;
  return E;
}

// Takes the object out without freeing it. An object with no equal in the register is ignored, but
// one that merely equals a filed object raises, since the filed one was not the one meant.
void TKxInspDataReg::Remove(TKxCustomInspectorData* Data) {
  TKxCustomInspectorData* E = Find(Data);
  if (!E) return;
  if (E != Data) throw EKxInspectorData(RsEInspectorInternalError);
  Unfile(Data);
}

void TKxInspDataReg::UnfileKey(TKxCustomInspectorData* Data) {
  FByKey.Erase(Data->FRegKey, Data);
}

// To be called for a filed object after its reference has changed: the old entry is found by the
// stored key, then replaced. The sequence number stays, and with it the object's place in the
// order.
void TKxInspDataReg::Rekey(TKxCustomInspectorData* Data) {
  DropGone();
  UnfileKey(Data);
  Data->FRegKey = Data->ReferenceKey();
  FByKey.Insert(Data->FRegKey, Data);
}

void TKxInspDataReg::Unfile(TKxCustomInspectorData* Data) {
  if (!Data->FRegistered) return;
  // Listeners of every removal are rare: with one about, the tables stay
  // exact at each step.
  if (FTeardown > 0 && !FClearing && FListeners.empty()) {
    // The list grows once to what it can reach at most: growing it step by
    // step amid the frees would make the allocator sort through what they
    // left at every step.
    if (FGone.size() == FGone.capacity())
      FGone.reserve(FGone.empty() ? size_t(64) : std::max(2 * FGone.size(), size_t(FOrderCount)));
    // Only the address is kept; the object may be freed before DropGone runs, which compares
    // pointers and does not follow them.
    FGone.push_back(Data);
  } else {
    DropGone();
    UnfileOrder(Data);
    UnfileKey(Data);
  }
  if (!FListeners.empty()) FListeners.erase(Data->FRegSeq);
  if (Data->FRegSubject) {
    if (TListenerList* Own = SubjectListeners(Data->FRegSubject)) {
      // Members go newest first: search from the end.
      for (auto It = Own->end(); It != Own->begin();)
        if ((--It)->first == Data->FRegSeq) {
          Own->erase(It);
          break;
        }
      if (Own->empty()) ForgetSubject(Data->FRegSubject);
    }
    Data->FRegSubject = nullptr;
  }
  // Cleared before anyone is told, so a listener that leads back here for the same object returns
  // at once.
  Data->FRegistered = false;
  // Nobody is told while the whole register is being cleared, or when there is no listener at all.
  if (FClearing || (!Data->FRegListenedTo && FListeners.empty())) {
    if (Data->FRegListenedTo) ForgetSubject(Data);
    return;
  }
  // Newest first, the listeners of every removal and those of this object
  // alike; a listener may leave (and free itself, or others) while told, so
  // each step looks the next one up afresh.
  uint64_t Below = UINT64_MAX;
  for (;;) {
    TKxCustomInspectorData* Next = nullptr;
    uint64_t Seq = 0;
    auto It = FListeners.lower_bound(Below);
    if (It != FListeners.begin()) {
      --It;
      Seq = It->first;
      Next = It->second;
    }
    if (TListenerList* Sub = SubjectListeners(Data)) {
      auto J = std::lower_bound(Sub->begin(), Sub->end(), Below,
                                [](const auto& P, uint64_t Seq) { return P.first < Seq; });
      if (J != Sub->begin()) {
        --J;
        if (!Next || J->first > Seq) {
          Seq = J->first;
          Next = J->second;
        }
      }
    }
    if (!Next) break;
    // Taken before the call because the listener may be gone after it.
    Below = Seq;
    Next->NotifyRemoveData(Data);
  }
  // A list left behind would attach itself to a later object at the same address.
  ForgetSubject(Data);
}

TKxInspDataReg::TListenerList* TKxInspDataReg::SubjectListeners(const TKxCustomInspectorData* Subject) {
  // Remembers the last subject found, which saves the lookup when many listeners of one subject
  // leave in a row.
  if (Subject == FLastSubject && FLastSubjectList) return FLastSubjectList;
  auto It = FSubjectListeners.find(Subject);
  if (It == FSubjectListeners.end()) return nullptr;
  FLastSubject = Subject;
  FLastSubjectList = &It->second;  // a node's value: stays where it is
  return FLastSubjectList;
}

void TKxInspDataReg::ForgetSubject(const TKxCustomInspectorData* Subject) {
  // The remembered list lives in the node about to be erased, so it has to be forgotten first.
  if (Subject == FLastSubject) {
    FLastSubject = nullptr;
    FLastSubjectList = nullptr;
  }
  FSubjectListeners.erase(Subject);
}

// Calls nest; the departures are worked off when the outermost teardown ends.
void TKxInspDataReg::BeginTeardown() { ++FTeardown; }

void TKxInspDataReg::EndTeardown() {
  if (FTeardown > 0 && --FTeardown == 0) {
    // The tables are brought up to date before the watch is told that the teardown ended.
    DropGone();
    InspectorWatchTeardownEnded();
    // The list keeps its room for the next teardown, up to a bound.
    if (FGone.capacity() > (size_t(1) << 18)) std::vector<const TKxCustomInspectorData*>().swap(FGone);
  }
}

void TKxInspDataReg::DropGone() {
  if (FGone.empty()) return;
  // Holds because each object enters FGone once, its registered flag being cleared, and
  // FOrderCount is not lowered for it until now.
  if (Integer(FGone.size()) == FOrderCount) {
    // Everything filed went: the tables are emptied whole.
    FByOrder.clear();
    FByKey.Clear();
  } else {
    // A set makes one pass over the tables enough, instead of a search for each object gone.
    std::unordered_set<const TKxCustomInspectorData*> Gone(FGone.begin(), FGone.end());
    for (auto& P : FByOrder)
      if (P.second && Gone.count(P.second)) P.second = nullptr;
    std::erase_if(FByOrder, [](const auto& P) { return P.second == nullptr; });
    FByKey.EraseObjects(Gone);
  }
  FOrderCount = Integer(FByOrder.size());
  FGone.clear();
}

void TKxInspDataReg::Clear() {
  DropGone();
  // Resets the flag on every way out, including an exception from a destructor.
  struct Guard {
    bool& Flag;
    ~Guard() { Flag = false; }
  } G{FClearing};
  FClearing = true;
  // Deletes newest first and reads the end of the list afresh each round, since a destructor may
  // take other objects along. The loop relies on each deleted object unfiling itself; otherwise
  // the count would not fall.
  while (FOrderCount > 0) {
    PackOrder();
    TKxCustomInspectorData* D = FByOrder.back().second;
    delete D;  // unfiles itself
  }
}

TKxInspDataReg* DataRegister() { return InspectorUnit().DataRegister(); }

// ---------------------------------------------------------------------------
// Canvas states
// ---------------------------------------------------------------------------
class TCanvasState : public TPersistent {
 public:
  TBrush Brush;
  TPen Pen;
  TFont Font;
};

namespace {
constexpr Integer InitialCanvasSlots = 512, CanvasSlotGrowth = 128;

// The slots are made in advance and reused, so saving a state is mostly an assignment. They are
// held by pointer, so a state keeps its address when the vector grows.
std::vector<std::unique_ptr<TCanvasState>>& CanvasSlots() {
  auto& S = InspectorUnit().CanvasStates();
  if (S.empty()) {
    S.reserve(InitialCanvasSlots);
    for (Integer I = 0; I < InitialCanvasSlots; ++I) S.push_back(std::make_unique<TCanvasState>());
  }
  return S;
}
}  // namespace

// Pushes a copy of the brush, pen and font and returns its index, to be passed to ApplyCanvasState
// or RestoreCanvasState. Top moves by one per call, so one growth step is enough: index 512 takes
// the slots from 512 to 640.
Integer SaveCanvasState(TCanvas* Canvas) {
  auto& S = CanvasSlots();
  Integer& Top = InspectorUnit().CanvasTop();
  ++Top;
  if (Top >= Integer(S.size()))
    for (Integer I = 0; I < CanvasSlotGrowth; ++I) S.push_back(std::make_unique<TCanvasState>());
  TCanvasState& St = *S[size_t(Top)];
  St.Brush.Assign(Canvas->Brush());
  St.Pen.Assign(Canvas->Pen());
  St.Font.Assign(Canvas->Font());
  return Top;
}

// Leaves the stack as it is, so one saved state can be applied repeatedly.
void ApplyCanvasState(TCanvas* Canvas, Integer Index) {
  auto& S = CanvasSlots();
  if (Index < 0 || Index >= Integer(S.size())) TList::Error(SListIndexError, Index);
  TCanvasState& St = *S[size_t(Index)];
  Canvas->Brush()->Assign(&St.Brush);
  Canvas->Pen()->Assign(&St.Pen);
  Canvas->Font()->Assign(&St.Font);
}

// An index of -1 means the newest state. Restoring an older one also drops those above it: with 5,
// 6 and 7 saved, restoring 5 leaves the top at 4. A bad index raises before the top is changed.
void RestoreCanvasState(TCanvas* Canvas, Integer Index) {
  Integer& Top = InspectorUnit().CanvasTop();
  if (Index == -1) Index = Top;
  ApplyCanvasState(Canvas, Index);
  Top = Index - 1;
}

// Counts the slots allocated, not the states in use, and allocates the first 512 if there are none
// yet.
Integer CanvasStateSlots() { return Integer(CanvasSlots().size()); }

// ---------------------------------------------------------------------------
// Type information by name
// ---------------------------------------------------------------------------
// Publishes one property per type name the inspector resolves by name.
class TKxTypeInfoHelper : public TPersistent {
  VCL_DECLARE_CLASS(TKxTypeInfoHelper, TPersistent)
};

void AddTypeInfoHelperProp(TClassRec* Rec, const char* Name, PTypeInfo Type) {
  auto Info = std::make_unique<TPropInfo>();
  Info->Name = Name;
  Info->PropType = Type;
  Info->Owner = Rec;
  // Taken before the property is added, so the index equals its position in the list.
  Info->NameIndex = Integer(Rec->Props.size());
  // Only the type is ever read; the value is a constant nobody uses.
  Info->GetOrd = [](const TObject*) { return Int64(0); };
  AddPublishedProp(Rec, std::move(Info));
}

namespace {
// Names follow the pattern TypeInfoFromName builds: spaces become underscores and Prop is
// appended. Several names may share a type, as int, long and signed int share Integer.
void FillTypeInfoHelper(TClassRec* Rec) {
  const std::pair<const char*, PTypeInfo> Types[] = {
      {"AnsiCharProp", TypeInfo<Char>()},          {"AnsiStringProp", TypeInfo<String>()},
      {"BooleanProp", TypeInfo<Boolean>()},        {"ByteProp", TypeInfo<Byte>()},
      {"ByteBoolProp", TypeInfoByteBool()},        {"CardinalProp", TypeInfo<Cardinal>()},
      {"CharProp", TypeInfo<WideChar>()},          {"DoubleProp", TypeInfo<Double>()},
      {"ExtendedProp", TypeInfo<Extended>()},      {"Int64Prop", TypeInfo<Int64>()},
      {"IntegerProp", TypeInfo<Integer>()},        {"LongBoolProp", TypeInfoLongBool()},
      {"LongintProp", TypeInfo<Integer>()},        {"RealProp", TypeInfo<Double>()},
      {"ShortintProp", TypeInfo<ShortInt>()},      {"SingleProp", TypeInfo<Single>()},
      {"SmallintProp", TypeInfo<SmallInt>()},      {"TDateTimeProp", TypeInfoDateTime()},
      {"WideCharProp", TypeInfo<WideChar>()},      {"WordProp", TypeInfo<Word>()},
      {"WordBoolProp", TypeInfoWordBool()},        {"__int64Prop", TypeInfo<Int64>()},
      {"boolProp", TypeInfo<Boolean>()},           {"floatProp", TypeInfo<Single>()},
      {"intProp", TypeInfo<Integer>()},            {"longProp", TypeInfo<Integer>()},
      {"long_doubleProp", TypeInfo<Extended>()},   {"shortProp", TypeInfo<SmallInt>()},
      {"signed_charProp", TypeInfo<ShortInt>()},   {"signed_intProp", TypeInfo<Integer>()},
      {"signed_longProp", TypeInfo<Integer>()},    {"signed_shortProp", TypeInfo<SmallInt>()},
      {"unsigned_charProp", TypeInfo<Byte>()},     {"unsigned_intProp", TypeInfo<Cardinal>()},
      {"unsigned_longProp", TypeInfo<Cardinal>()}, {"unsigned_shortProp", TypeInfo<Word>()},
  };
  for (const auto& [Name, Type] : Types) AddTypeInfoHelperProp(Rec, Name, Type);
}
}  // namespace

VCL_CLASS_EX(TKxTypeInfoHelper, TPersistent, nullptr, FillTypeInfoHelper(Rec))

std::vector<TClass>& TInspectorUnit::TypeInfoHelpers() {
  // The built-in helper comes first in the list, so its names win over equal ones in helpers
  // registered later.
  if (FHelpers.empty()) FHelpers.push_back(TKxTypeInfoHelper::StaticClass());
  return FHelpers;
}

void RegisterTypeInfoHelper(TClass HelperClass) { InspectorUnit().TypeInfoHelpers().push_back(HelperClass); }

// For example unsigned int becomes unsigned_intProp, which the built-in helper publishes with the
// type of Cardinal. The first helper that knows the name decides; null means none does.
PTypeInfo TypeInfoFromName(const String& Name) {
  String PropName = Name;
  std::replace(PropName.begin(), PropName.end(), ' ', '_');
  PropName += "Prop";
  for (TClass C : InspectorUnit().TypeInfoHelpers())
    if (PPropInfo P = GetPropInfo(C, PropName)) return P->PropType;
  return nullptr;
}

// ---------------------------------------------------------------------------
// Live inspectors
// ---------------------------------------------------------------------------
namespace {
// Its address, not its value, identifies the hook when it is removed.
const char LiveHookId = 0;

bool LiveHook(TMessage& Message) {
  if (Message.Msg != CM_ACTIVATE && Message.Msg != CM_DEACTIVATE) return false;
  // Works on a copy, so a change to the list during the loop does not disturb it.
  auto Live = InspectorUnit().LiveInspectors();
  // Inspectors without a window are passed over, because asking for the handle would create one.
  // Messages are posted, so they are handled after this hook has returned.
  for (auto It = Live.rbegin(); It != Live.rend(); ++It)
    if ((*It)->HandleAllocated()) PostMessage((*It)->GetHandle(), Message.Msg, 0, 0);
  // False lets the application go on handling the message.
  return false;
}
}  // namespace

// Registering twice has no effect. The first inspector installs the application hook, and removing
// the last one takes it out.
void RegisterLiveInspector(TKxCustomInspector* Inspector) {
  auto& Live = InspectorUnit().LiveInspectors();
  if (std::find(Live.begin(), Live.end(), Inspector) != Live.end()) return;
  Live.push_back(Inspector);
  if (Live.size() == 1 && Application) Application->HookMainWindow(&LiveHook, &LiveHookId);
}

void UnregisterLiveInspector(TKxCustomInspector* Inspector) {
  auto& Live = InspectorUnit().LiveInspectors();
  auto It = std::find(Live.begin(), Live.end(), Inspector);
  if (It == Live.end()) return;
  Live.erase(It);
  if (Live.empty() && Application) Application->UnhookMainWindow(&LiveHookId);
}

Integer LiveInspectorCount() { return Integer(InspectorUnit().LiveInspectors().size()); }

// ---------------------------------------------------------------------------
// Row-sizing identifiers
// ---------------------------------------------------------------------------
namespace {
const std::pair<const char*, Integer> RowSizingNames[] = {
    {"irsNoReSize", irsNoReSize},
    {"irsNameHeight", irsNameHeight},
    {"irsValueHeight", irsValueHeight},
    {"irsItemHeight", irsItemHeight},
};

// Ignores case and leaves Value untouched when the name is unknown, so that a caller must check
// the result.
bool IdentToRowSizing(const String& Ident, Integer& Value) {
  for (const auto& [N, V] : RowSizingNames)
    if (SameText(Ident, N)) {
      Value = V;
      return true;
    }
  return false;
}

bool RowSizingToIdent(Integer Value, String& Ident) {
  for (const auto& [N, V] : RowSizingNames)
    if (V == Value) {
      Ident = N;
      return true;
    }
  return false;
}
}  // namespace

PTypeInfo TypeInfoItemRowSizing() {
  // Made once, on first use, together with the name conversions; later calls return the same
  // pointer.
  static PTypeInfo Info = [] {
    PTypeInfo T = NewOrdTypeInfo(tkInteger, "TItemRowSizing", otSLong, INT32_MIN, INT32_MAX);
    RegisterIntegerConsts(T, &IdentToRowSizing, &RowSizingToIdent);
    return T;
  }();
  return Info;
}

// ---------------------------------------------------------------------------
// Pooled storage of rows and data objects
// ---------------------------------------------------------------------------
#if KX_INSP_POOLED_ROWS
namespace {
// The one pool of the unit. Constant-initialised and never destroyed, so
// rows freed while the program ends still find it.
constinit TKxInspRowPool RowPoolShared;
}  // namespace
#endif

void* InspectorPoolAllocate(size_t Size) {
#if KX_INSP_POOLED_ROWS
  return RowPoolShared.Allocate(Size);
#else
  return ::operator new(Size);
#endif
}

// Size must be the one given at allocation, because the pool finds the free list from it.
void InspectorPoolRelease(void* P, size_t Size) noexcept {
#if KX_INSP_POOLED_ROWS
  RowPoolShared.Release(P, Size);
#else
  ::operator delete(P, Size);
#endif
}

void* TKxInspRowPool::Allocate(size_t Size) {
  if (Size == 0) Size = 1;
  if (Size > MaxSlot) return ::operator new(Size);
  // Sizes 1 to Grain share class 0 and Grain + 1 starts class 1, so each slot is its size rounded
  // up to a multiple of Grain.
  TSizeClass& C = FClasses[(Size - 1) / Grain];
  // An idle size's kept blocks are in use again.
  if (C.Live == 0) FIdleBytes -= C.Bytes;
  if (!C.Free) Carve(C, ((Size - 1) / Grain + 1) * Grain);
  TSlot* S = C.Free;
  // The head of the slot must be readable before the link is taken from it; the rest is opened
  // below.
  KX_INSP_UNPOISON(S, sizeof(TSlot));
  C.Free = S->Next;
  ++C.Live;
  if (Size > sizeof(TSlot)) KX_INSP_UNPOISON(S, Size);
  return S;
}

void TKxInspRowPool::Release(void* P, size_t Size) noexcept {
  if (!P) return;
  if (Size == 0) Size = 1;
  if (Size > MaxSlot) {
    ::operator delete(P, Size);
    return;
  }
  const size_t SlotSize = ((Size - 1) / Grain + 1) * Grain;
  TSizeClass& C = FClasses[(Size - 1) / Grain];
  auto* S = static_cast<TSlot*>(P);
  // The link is written before the slot is closed off. The slot goes to the front and is the next
  // one handed out.
  S->Next = C.Free;
  C.Free = S;
  KX_INSP_POISON(S, SlotSize);
  if (--C.Live != 0) return;
  // The size is idle: its blocks serve the next fill, within the bound.
  if (FIdleBytes + C.Bytes > FIdleBound && C.Blocks && C.Blocks->Next) ReleaseBlocks(C, SlotSize);
  // Added after a possible release, so the figure is what the size really keeps.
  FIdleBytes += C.Bytes;
}

void TKxInspRowPool::Carve(TSizeClass& C, size_t SlotSize) {
  const size_t Slots = C.NextSlots;
  auto* B = static_cast<TBlock*>(::operator new(HeaderSize + Slots * SlotSize));
  // New blocks go to the front, so the oldest is the last in the chain; ReleaseBlocks depends on
  // that.
  B->Next = C.Blocks;
  B->Slots = Slots;
  C.Blocks = B;
  C.Bytes += HeaderSize + Slots * SlotSize;
  ThreadSlots(C, B, SlotSize);
  // Each block has twice the slots of the one before, up to the limit, so many rows need few
  // allocations.
  C.NextSlots = std::min(2 * Slots, MaxBlockSlots(SlotSize));
}

// Every slot of the block onto the free list, first slot first out.
void TKxInspRowPool::ThreadSlots(TSizeClass& C, TBlock* B, size_t SlotSize) {
  char* First = reinterpret_cast<char*>(B) + HeaderSize;
  // Runs backwards because each slot is pushed to the front, which leaves the list in address
  // order.
  for (size_t I = B->Slots; I-- > 0;) {
    auto* S = reinterpret_cast<TSlot*>(First + I * SlotSize);
    KX_INSP_UNPOISON(S, sizeof(TSlot));
    S->Next = C.Free;
    C.Free = S;
    KX_INSP_POISON(S, SlotSize);
  }
}

size_t TKxInspRowPool::MaxBlockSlots(size_t SlotSize) {
  // Large slots would leave few or none within the byte limit, so the count does not fall below
  // that of a first block.
  return std::max<size_t>(FirstBlockSlots, MaxBlockBytes / SlotSize);
}

// The last slot of a size went: its blocks go, all but the first (and
// smallest) one, which stays for the next rows.
void TKxInspRowPool::ReleaseBlocks(TSizeClass& C, size_t SlotSize) noexcept {
  // Valid only with no slot of this size live, as the blocks are freed whole.
  TBlock* Keep = C.Blocks;
  while (Keep->Next) Keep = Keep->Next;
  for (TBlock* B = C.Blocks; B != Keep;) {
    TBlock* Next = B->Next;
    // Memory must be opened to the sanitizer again before it goes back to the general allocator.
    KX_INSP_UNPOISON(B, HeaderSize + B->Slots * SlotSize);
    ::operator delete(B);
    B = Next;
  }
  C.Blocks = Keep;
  C.Bytes = HeaderSize + Keep->Slots * SlotSize;
  // The old list runs through freed blocks, so it is discarded and rebuilt from the kept one.
  C.Free = nullptr;
  ThreadSlots(C, Keep, SlotSize);
  C.NextSlots = std::min(2 * Keep->Slots, MaxBlockSlots(SlotSize));
}

// Frees the blocks of every size without live slots; sizes in use are left alone. No idle size
// keeps memory afterwards, hence the zero at the end.
void TKxInspRowPool::Purge() noexcept {
  for (size_t K = 0; K < ClassCount; ++K) {
    TSizeClass& C = FClasses[K];
    if (C.Live != 0) continue;
    for (TBlock* B = C.Blocks; B;) {
      TBlock* Next = B->Next;
      KX_INSP_UNPOISON(B, HeaderSize + B->Slots * (K + 1) * Grain);
      ::operator delete(B);
      B = Next;
    }
    // Also returns the block size to its starting value, so growth begins anew.
    C = TSizeClass();
  }
  FIdleBytes = 0;
}

size_t TKxInspRowPool::LiveSlots(size_t Size) const {
  return Size == 0 || Size > MaxSlot ? 0 : FClasses[(Size - 1) / Grain].Live;
}

size_t TKxInspRowPool::BlockCount(size_t Size) const {
  if (Size == 0 || Size > MaxSlot) return 0;
  size_t N = 0;
  for (const TBlock* B = FClasses[(Size - 1) / Grain].Blocks; B; B = B->Next) ++N;
  return N;
}

// ---------------------------------------------------------------------------
// The unit's globals
// ---------------------------------------------------------------------------
TInspectorUnit& InspectorUnit() {
  // Built on first use, whatever the order in which other statics are initialised.
  static TInspectorUnit Unit;
  return Unit;
}

TKxInspDataReg* TInspectorUnit::DataRegister() {
  if (!FData) FData = std::make_unique<TKxInspDataReg>();
  return FData.get();
}

namespace {
// Kept outside the unit object so that it can be read before the unit exists and after it has been
// destroyed.
constinit bool UnitEnding = false;
}  // namespace

bool InspectorUnitEnding() noexcept { return UnitEnding; }

TInspectorUnit::~TInspectorUnit() {
  // Set first, so code running during the steps below can tell that the unit is ending.
  UnitEnding = true;
  FHelpers.clear();
  FCanvasStates.clear();
  if (!FLive.empty() && Application) Application->UnhookMainWindow(&LiveHookId);
  FLive.clear();
  // Cleared while FData still points to the register. A reset alone nulls the pointer before
  // destroying, and a call of DataRegister from a dying object would then create a new register.
  if (FData) FData->Clear();
  FData.reset();
  FBase.reset();
  FVar.reset();
  FProp.reset();
  FMap.reset();
  // The type information is held by a plain static pointer, which needs no destruction and is
  // still valid here.
  UnRegisterIntegerConsts(TypeInfoItemRowSizing(), &IdentToRowSizing, &RowSizingToIdent);
}

}  // namespace kx
