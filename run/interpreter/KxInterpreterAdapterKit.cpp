#include "KxInterpreterAdapterKit.internal.h"

#include <algorithm>
#include <unordered_map>
#include <vector>

#include "vcl/ComCtrls.h"
#include "vcl/Forms.h"
#include "vcl/StdCtrls.h"
#include "win/Messages.h"
#include "win/Windows.h"

namespace kx::adapt {

Integer ToSetBits(const Variant& V) { return Integer(uint32_t(KxSetBits(V))); }

namespace {
// The memory of a record value of the named type; error 109 otherwise.
const Integer* RecordOf(const Variant& V, const char* TypeName) {
  const TVarData& D = V.Data();
  if (D.VType != varRecord() || !D.VPointer) KxInterpreterError(109, -1);
  auto* H = static_cast<TKxInterpreterRecHolder*>(D.VPointer);
  if (!SameText(H->TypeName, TypeName) || !H->Data) KxInterpreterErrorN(109, -1, H->TypeName);
  return static_cast<const Integer*>(H->Data);
}
}  // namespace

TPoint ToPoint(const Variant& V) {
  const Integer* D = RecordOf(V, "TPoint");
  return TPoint(D[0], D[1]);
}
TRect ToRect(const Variant& V) {
  const Integer* D = RecordOf(V, "TRect");
  return TRect(D[0], D[1], D[2], D[3]);
}

Integer THandleTable::Add(std::string Data) {
  std::lock_guard<std::mutex> G(FLock);
  Integer H = FNext++;
  if (FNext <= 0) FNext = 0x1000;
  FItems[H] = std::move(Data);
  return H;
}
const std::string& THandleTable::Get(Integer Handle) const {
  std::lock_guard<std::mutex> G(FLock);
  auto It = FItems.find(Handle);
  if (It == FItems.end()) throw EInvalidOperation("Invalid handle " + IntToStr(Handle));
  return It->second;
}
void THandleTable::Remove(Integer Handle) {
  std::lock_guard<std::mutex> G(FLock);
  FItems.erase(Handle);
}
size_t THandleTable::Count() const {
  std::lock_guard<std::mutex> G(FLock);
  return FItems.size();
}
namespace {
// The objects Held marked, by the slot and generation of their object
// value: a freed object's key names nothing again.
struct THeldObjects {
  std::mutex Lock;
  std::unordered_map<uint64_t, String> Owners;
  size_t PruneAt = 256;
};
THeldObjects& HeldObjects() {
  static THeldObjects* T = new THeldObjects;  // lives to the end of the process
  return *T;
}
uint64_t HeldKey(const TVarData& D) {
  return uint64_t(D.Reserved2) | uint64_t(D.Reserved3) << 16 | uint64_t(D.Reserved1) << 32;
}
bool HeldKeyLive(uint64_t K) {
  TVarData D{};
  D.VType = varObject();
  D.Reserved1 = Word(K >> 32);
  D.Reserved2 = Word(K);
  D.Reserved3 = Word(K >> 16);
  return KxObjectSlotLive(D);
}
}  // namespace

Variant Held(TObject* O, const String& Owner) {
  Variant V = O2V(O);
  const TVarData& D = V.Data();
  if (!O || !(D.Reserved2 | D.Reserved3)) return V;
  THeldObjects& T = HeldObjects();
  std::lock_guard<std::mutex> G(T.Lock);
  if (T.Owners.size() >= T.PruneAt) {
    // Keys of objects freed since are dropped before the table grows.
    for (auto It = T.Owners.begin(); It != T.Owners.end();)
      It = HeldKeyLive(It->first) ? std::next(It) : T.Owners.erase(It);
    T.PruneAt = std::max<size_t>(256, T.Owners.size() * 2);
  }
  T.Owners.try_emplace(HeldKey(D), Owner);
  return V;
}

// O as a T when it is one, by the class records as Is tells it: a failed
// dynamic_cast walks the whole C++ hierarchy, and Free asks several of
// them of every object it frees.
template <class T>
T* KindOf(TObject* O) {
  return Is<T>(O) ? static_cast<T*>(O) : nullptr;
}

String HeldBy(TObject* O) {
  if (!O) return String();
  // The exception a handler runs for goes when the handler ends.
  if (O == KxHandledException() || KxExceptionHandled(O)) return "exception handler";
  if (O->FreeWatch()) {
    Variant V = O2V(O);
    THeldObjects& T = HeldObjects();
    std::lock_guard<std::mutex> G(T.Lock);
    auto It = T.Owners.find(HeldKey(V.Data()));
    if (It != T.Owners.end()) return It->second;
  }
  if (auto* C = KindOf<TComponent>(O))
    if (C->Owner() && C->ComponentStyle().Contains(csSubComponent)) return C->Owner()->ClassName();
  return String();
}

THandleTable& Handles() {
  static THandleTable* T = new THandleTable;  // lives to the end of the process
  return *T;
}

namespace {
// The senders of the script event handlers and the instances of the script
// methods running on this thread, innermost last, as checked values: one
// freed meanwhile is skipped, never read.
thread_local std::vector<Variant> GEventSenders;
// What TKeepAlive holds on this thread, as checked values.
thread_local std::vector<Variant> GKeptAlive;

// Whether Sender is C, or C owns it or holds it as a (grand)parent.
bool Encloses(const TComponent* C, TObject* Sender) {
  for (auto* X = dynamic_cast<TComponent*>(Sender); X; X = X->Owner())
    if (X == C) return true;
  if (auto* Ctl = dynamic_cast<TControl*>(Sender))
    for (TWinControl* P = Ctl->Parent(); P; P = P->Parent())
      if (P == C) return true;
  return false;
}

// Whether a running event handler or script method of this thread works on
// C or on something C holds.
bool RunsWithin(const TComponent* C) {
  for (const Variant& V : GEventSenders) {
    if (V.Data().VType != varObject() || !V.Data().VPointer || !KxObjectLive(V.Data()) ||
        KxIsClassAsObject(V.Data().VPointer))
      continue;
    if (Encloses(C, static_cast<TObject*>(V.Data().VPointer))) return true;
  }
  return false;
}

// Forms a script released while one of their events ran: the release is
// posted once the last of those events has returned, so handing the
// messages meanwhile (Application.ProcessMessages) frees nothing under it.
class TKxHeldReleases : public TComponent {
 public:
  TKxHeldReleases() : TComponent(nullptr) {}
  ~TKxHeldReleases() override {
    Destroying();
    for (TCustomForm* F : FForms) F->RemoveFreeNotification(this);
  }
  void Hold(TCustomForm* F) {
    if (std::find(FForms.begin(), FForms.end(), F) != FForms.end()) return;
    FForms.push_back(F);
    F->FreeNotification(this);
  }
  // Posts the release of every held form none of whose events runs now.
  void PostDue() {
    for (size_t I = 0; I < FForms.size();) {
      TCustomForm* F = FForms[I];
      if (RunsWithin(F)) {
        ++I;
        continue;
      }
      FForms.erase(FForms.begin() + std::ptrdiff_t(I));
      F->RemoveFreeNotification(this);
      if (!F->ComponentState().Contains(csDestroying)) F->ReleaseForm();
    }
  }
  bool Empty() const { return FForms.empty(); }

 protected:
  void Notification(TComponent* AComponent, TOperation Operation) override {
    TComponent::Notification(AComponent, Operation);
    if (Operation == opRemove) FForms.erase(std::remove(FForms.begin(), FForms.end(), AComponent), FForms.end());
  }

 private:
  std::vector<TCustomForm*> FForms;
};

TKxHeldReleases& HeldReleases() {
  thread_local TKxHeldReleases Held;
  return Held;
}
}  // namespace

void ReleaseForm(TCustomForm* F) {
  if (RunsWithin(F))
    HeldReleases().Hold(F);
  else
    F->ReleaseForm();
}

void HoldBusyReleases() {
  if (GEventSenders.empty() || !Screen) return;
  // A release already posted for such a form (a Close whose OnClose chose
  // caFree) is taken off the queue and held like a script's own.
  for (Integer I = 0; I < Screen->CustomFormCount(); ++I) {
    TCustomForm* F = Screen->CustomForms(I);
    if (!F->HandleAllocated() || !RunsWithin(F)) continue;
    TMsg Msg;
    bool Held = false;
    while (PeekMessage(Msg, F->Handle(), CM_RELEASE, CM_RELEASE, PM_REMOVE)) Held = true;
    if (Held) HeldReleases().Hold(F);
  }
}

Variant CallScript(TKxInterpreterEvent* E, TKxInterpreterArgs& Args, std::initializer_list<Variant> Params) {
  TKxInterpreterExpression* Owner = E->FOwner;
  TObject* Instance = E->FInstance;
  const String Unit = E->FUnitName, Function = E->FFunctionName;
  Args.Clear();
  for (const Variant& P : Params) Args.Values[size_t(Args.Count++)] = P;
  const Variant& First = Params.size() ? *Params.begin() : Variant();
  TKxObjectInUse Scope(First.Data().VType == varObject() ? First : Variant());
  return Owner->CallFunctionEx(Instance, Unit, Function, &Args, {Null()});
}

TKeepAlive::TKeepAlive(std::initializer_list<TComponent*> Kept) {
  for (TComponent* C : Kept)
    if (C) GKeptAlive.push_back(O2V(C)), ++FCount;
}
TKeepAlive::~TKeepAlive() { GKeptAlive.resize(GKeptAlive.size() - FCount); }

void GetSelTextBuf(Variant& V, TKxInterpreterArgs& A) {
  TCustomEdit* E = Self<TCustomEdit>(A);
  String Buffer = Arg<String>(A, 0);
  Integer Size = std::min<Integer>(Arg<Integer>(A, 1), Integer(Buffer.size()) + 1);
  if (Size <= 0) {
    V = 0;
    return;
  }
  std::vector<char> Room(size_t(Size), '\0');
  V = E->GetSelTextBuf(Room.data(), Size);
}

}  // namespace kx::adapt

namespace kx {
TKxObjectInUse::TKxObjectInUse(const Variant& Used) { adapt::GEventSenders.push_back(Used); }
TKxObjectInUse::~TKxObjectInUse() {
  adapt::GEventSenders.pop_back();
  if (!adapt::HeldReleases().Empty()) adapt::HeldReleases().PostDue();
}

Variant KxHeldObject(TObject* O, const String& Owner) { return adapt::Held(O, Owner); }

namespace {

// Whether C is, or owns at any depth, an interpreter whose code runs now.
bool HoldsRunningInterpreter(const TComponent* C) {
  if (auto* I = dynamic_cast<const TKxInterpreterFunction*>(C); I && I->Running()) return true;
  for (Integer K = 0; K < C->ComponentCount(); ++K)
    if (HoldsRunningInterpreter(C->Components(K))) return true;
  return false;
}

bool FreeAfterEventOf(TObject* O);

}  // namespace

bool KxFreeAfterEvent(TObject* O) {
  const bool Later = FreeAfterEventOf(O);
  // Freeing it now would free the interpreter running the script that
  // asks (or one that called it) under its feet.
  if (!Later)
    if (auto* C = adapt::KindOf<TComponent>(O); C && HoldsRunningInterpreter(C))
      throw EInvalidOperation("Cannot free " + C->ClassName() + " while a script of an interpreter it holds runs");
  return Later;
}

namespace {

bool FreeAfterEventOf(TObject* O) {
  // What belongs to another object is freed with it, never by a script.
  if (String Owner = adapt::HeldBy(O); !Owner.empty()) KxInterpreterErrorN2(113, -1, O->ClassName(), Owner);
  // A node or item whose deletion runs already (a script's Free in its own
  // deletion event) is left to finish it; a node above one being deleted
  // is refused, as its deletion would reach that one again.
  if (auto* N = adapt::KindOf<TTreeNode>(O)) {
    if (!N->GetDeleting() && N->DeletionRunsWithin()) N->Delete();  // raises
    return N->GetDeleting();
  }
  if (auto* I = adapt::KindOf<TListItem>(O)) return I->GetDeleting();
  auto* C = adapt::KindOf<TComponent>(O);
  if (!C) return false;
  if (!dynamic_cast<TCustomForm*>(C))
    for (const Variant& V : adapt::GKeptAlive) {
      if (!KxObjectLive(V.Data())) continue;
      auto* Kept = static_cast<TComponent*>(V.Data().VPointer);
      if (adapt::Encloses(C, Kept) || adapt::Encloses(Kept, C))
        throw EInvalidOperation("Cannot free " + C->ClassName() + " inside an event of " + Kept->ClassName() +
                                " that goes on using it; free it after the event");
    }
  bool Busy = false, ControlBusy = dynamic_cast<TControl*>(C) != nullptr;
  for (const Variant& V : adapt::GEventSenders) {
    if (V.Data().VType != varObject() || !V.Data().VPointer || !KxObjectLive(V.Data()) ||
        KxIsClassAsObject(V.Data().VPointer))
      continue;
    auto* Used = static_cast<TObject*>(V.Data().VPointer);
    if (adapt::Encloses(C, Used)) {
      Busy = true;
      if (dynamic_cast<TControl*>(Used)) ControlBusy = true;
    }
  }
  if (!Busy) return false;
  auto* F = dynamic_cast<TCustomForm*>(C);
  // A component that is no control and holds none of the busy ones (a timer
  // in its own OnTimer) is left by its event code at once: it is freed now.
  if (!F && !ControlBusy) return false;
  if (!F)
    throw EInvalidOperation("Cannot free " + C->ClassName() +
                            " inside an event of its own or of a control it holds; free its form instead");
  // The form goes once the messages are handled, after the event; for the
  // script it is gone now.
  KxForgetObject(F);
  adapt::ReleaseForm(F);
  return true;
}

}  // namespace
}  // namespace kx

namespace kx::adapt {

void Unavailable(const String& Member, const String& Why) {
  KxInterpreterErrorN(2, -1, Member + ": " + Why);
}

}  // namespace kx::adapt
