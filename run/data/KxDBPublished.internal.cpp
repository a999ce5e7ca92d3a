/*
 * Makes published properties whose values live outside the control. PublishUnsupported builds a
 * property record whose accessors read and write one store for the whole process, keyed by control
 * and then by property name. An ordinal or string that equals its default is not stored, so
 * reading falls back to the default. Every accessor takes the store's lock first. The store is
 * itself a component, because that lets it hear of freed controls and freed reference targets and
 * drop their entries.
 */
#include "KxDBPublished.internal.h"

#include <map>
#include <memory>
#include <mutex>

#include "Classes.h"

namespace kx {
namespace dbctl {

namespace {

std::unique_ptr<TPropInfo> NewProp(TClassRec* Rec, const char* Name, PTypeInfo Type) {
  auto P = std::make_unique<TPropInfo>();
  P->Name = Name;
  P->PropType = Type;
  P->Owner = Rec;
  // The index is the number of properties so far: with five present the new one gets 5. A record
  // must therefore be added before the next is made for the same class, or both would carry the
  // same index.
  P->NameIndex = Integer(Rec->Props.size());
  return P;
}

// The values of the kept settings, per control. A control's values go when
// it is freed; a reference to a component that is freed is cleared.
class TKeptSettings : public TComponent {
 public:
  TKeptSettings() : TComponent(nullptr) {}

  struct Values {
    std::map<String, Int64> Ords;
    std::map<String, String> Strs;
    std::map<String, TMethod> Methods;
    std::map<String, TComponent*> Refs;
    std::map<String, std::unique_ptr<TStringList>> Lists;
  };

  // The control's values, made (and the control watched) on first use.
  Values& For(const TObject* O) {
    // Getters pass a const object, yet watching it needs a mutable one, hence the cast. Anything
    // but a component is refused, as its end could not be noticed and its entry would stay behind.
    auto* C = const_cast<TComponent*>(dynamic_cast<const TComponent*>(O));
    if (!C) throw EPropertyError(O->ClassName() + ": settings are kept only for components");
    auto It = FValues.find(C);
    if (It != FValues.end()) return It->second;
    C->FreeNotification(this);
    // Creates the entry. A std::map does not move its elements, so the reference stays good while
    // other controls are added.
    return FValues[C];
  }
  // Null when the control has no values kept.
  const Values* Find(const TObject* O) const {
    // Looks up by bare address, so the TObject pointer must equal the TComponent pointer that For
    // used as the key.
    auto It = FValues.find(static_cast<const void*>(O));
    return It == FValues.end() ? nullptr : &It->second;
  }
  void Watch(TComponent* C) { C->FreeNotification(this); }
  // Recursive, so a thread already inside an accessor can enter Notification without blocking
  // itself.
  std::recursive_mutex Lock;

 protected:
  void Notification(TComponent* AComponent, TOperation Operation) override {
    TComponent::Notification(AComponent, Operation);
    if (Operation != opRemove) return;
    std::lock_guard<std::recursive_mutex> G(Lock);
    // The freed component may have values of its own and also be the target of other controls'
    // references, so both are dropped. Only its address is used here.
    FValues.erase(AComponent);
    for (auto& [Control, V] : FValues)
      for (auto It = V.Refs.begin(); It != V.Refs.end();)
        It = It->second == AComponent ? V.Refs.erase(It) : std::next(It);
  }

 private:
  std::map<const void*, Values> FValues;
};

// Never freed: controls freed at exit still tell it.
TKeptSettings& Kept() {
  static TKeptSettings* K = new TKeptSettings;
  return *K;
}

}  // namespace

TPropInfo* PublishUnsupported(TClassRec* Rec, const char* Name, PTypeInfo Type, Int64 Default) {
  auto P = NewProp(Rec, Name, Type);
  const String N = Name;
  using Guard = std::lock_guard<std::recursive_mutex>;
  switch (Type->Kind) {
    case tkClass:
      if (Type->ClassType && Type->ClassType->InheritsFrom(TStrings::StaticClass())) {
        // A list of the control's own: a form file fills it.
        P->GetObj = [N](const TObject* O) -> TObject* {
          Guard G(Kept().Lock);
          // Even a read creates the list, since the caller needs an object to fill; the store
          // keeps owning it.
          auto& L = Kept().For(O).Lists[N];
          if (!L) L = std::make_unique<TStringList>();
          return L.get();
        };
        P->SetObj = [N](TObject* O, TObject* V) {
          Guard G(Kept().Lock);
          auto& L = Kept().For(O).Lists[N];
          if (!L) L = std::make_unique<TStringList>();
          // Copies the lines, so the caller keeps its own list; null empties the kept list instead
          // of removing it.
          if (auto* S = dynamic_cast<TStrings*>(V)) L->Assign(S);
          else if (!V) L->Clear();
          else throw EPropertyError(O->ClassName() + "." + N + " takes a string list");
        };
      } else {
        P->GetObj = [N](const TObject* O) -> TObject* {
          Guard G(Kept().Lock);
          const auto* V = Kept().Find(O);
          if (!V) return nullptr;
          auto It = V->Refs.find(N);
          return It == V->Refs.end() ? nullptr : It->second;
        };
        P->SetObj = [N, Type](TObject* O, TObject* V) {
          Guard G(Kept().Lock);
          if (!V) {
            // Find comes first because For would create an entry and start watching just to clear
            // nothing.
            if (Kept().Find(O)) Kept().For(O).Refs.erase(N);
            return;
          }
          auto* C = dynamic_cast<TComponent*>(V);
          if (!C || (Type->ClassType && !V->InheritsFrom(Type->ClassType)))
            throw EPropertyError(O->ClassName() + "." + N + " takes a " +
                                 (Type->ClassType ? Type->ClassType->Name : String("component")));
          Kept().For(O).Refs[N] = C;
          Kept().Watch(C);
        };
      }
      break;
    case tkMethod:
      P->GetMethod = [N](const TObject* O) {
        Guard G(Kept().Lock);
        const auto* V = Kept().Find(O);
        if (!V) return TMethod();
        auto It = V->Methods.find(N);
        return It == V->Methods.end() ? TMethod() : It->second;
      };
      P->SetMethod = [N](TObject* O, const TMethod& M) {
        Guard G(Kept().Lock);
        if (M.Assigned()) Kept().For(O).Methods[N] = M;
        else if (Kept().Find(O)) Kept().For(O).Methods.erase(N);
      };
      break;
    default:
      P->Default = Default;
      P->GetOrd = [N, Default](const TObject* O) {
        Guard G(Kept().Lock);
        const auto* V = Kept().Find(O);
        if (!V) return Default;
        auto It = V->Ords.find(N);
        return It == V->Ords.end() ? Default : It->second;
      };
      P->SetOrd = [N, Default](TObject* O, Int64 V) {
        Guard G(Kept().Lock);
        // Only a value other than the default takes room. With default 1, setting 0 stores it and
        // setting 1 again erases it.
        if (V != Default) Kept().For(O).Ords[N] = V;
        else if (Kept().Find(O)) Kept().For(O).Ords.erase(N);
      };
      break;
  }
  return AddPublishedProp(Rec, std::move(P));
}

TPropInfo* PublishUnsupported(TClassRec* Rec, const char* Name, const String& Default) {
  auto P = NewProp(Rec, Name, TypeInfo<String>());
  const String N = Name;
  using Guard = std::lock_guard<std::recursive_mutex>;
  P->GetStr = [N, Default](const TObject* O) {
    Guard G(Kept().Lock);
    const auto* V = Kept().Find(O);
    if (!V) return Default;
    auto It = V->Strs.find(N);
    return It == V->Strs.end() ? Default : It->second;
  };
  P->SetStr = [N, Default](TObject* O, const String& V) {
    Guard G(Kept().Lock);
    if (V != Default) Kept().For(O).Strs[N] = V;
    else if (Kept().Find(O)) Kept().For(O).Strs.erase(N);
  };
  return AddPublishedProp(Rec, std::move(P));
}

PTypeInfo ImeModeTypeInfo() {
  // Made once, so callers share one type record. The order of the names gives the ordinals:
  // imDontCare is fourth, which is 3, the value of ImeDontCare.
  static PTypeInfo Info =
      NewEnumTypeInfo("TImeMode", {"imDisable", "imClose", "imOpen", "imDontCare", "imSAlpha", "imAlpha", "imHira",
                                   "imSKata", "imKata", "imChinese", "imSHanguel", "imHanguel"});
  return Info;
}

PTypeInfo ClipboardCommandsTypeInfo() {
  // Five commands take bits 0 to 4, so the full set is 1+2+4+8+16 = 31, as AllClipboardCommands
  // has it.
  static PTypeInfo Info = NewSetTypeInfo(
      "TKxClipboardCommands", NewEnumTypeInfo("TKxClipboardCommand", {"caCopy", "caCut", "caPaste", "caClear", "caUndo"}));
  return Info;
}

void PublishFlat(TClassRec* Rec, bool WithParentFlat) {
  PublishUnsupported(Rec, "Flat", TypeInfo<bool>(), 0);
  if (WithParentFlat) PublishUnsupported(Rec, "ParentFlat", TypeInfo<bool>(), 1);
}

void PublishImeSettings(TClassRec* Rec, bool WithOEMConvert) {
  PublishUnsupported(Rec, "ImeMode", ImeModeTypeInfo(), ImeDontCare);
  PublishUnsupported(Rec, "ImeName", String());
  if (WithOEMConvert) PublishUnsupported(Rec, "OEMConvert", TypeInfo<bool>(), 0);
}

}  // namespace dbctl
}  // namespace kx
