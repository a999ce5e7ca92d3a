// Item registers: which item class shows a data object, chosen by score.
#include "KxInspector.h"
#include "KxInspectorConst.h"
#include "KxInspector.internal.h"
#include "vcl/Controls.h"
#include "SysUtils.h"

namespace kx {

// Decides which item class displays a data object. Each register holds entries that score the
// object by type, kind, name or owning class, and FindMatch walks them newest first, keeping the
// one the pairwise Compare prefers. Unless that entry scores 100 percent, the search goes on in
// the register of the nearest ancestor data class that has a different one, so special registers
// fall back on the general one. Registers are created on first request, through a table of getters
// keyed by data class, and they own their entries.
VCL_CLASS_EX(TKxCustomInspectorRegItem, TPersistent, nullptr, (void)0)
VCL_CLASS_EX(TKxInspectorTypeInfoRegItem, TKxCustomInspectorRegItem, nullptr, (void)0)
VCL_CLASS_EX(TKxInspectorTCaptionRegItem, TKxInspectorTypeInfoRegItem, nullptr, (void)0)
VCL_CLASS_EX(TKxInspectorTypeKindRegItem, TKxCustomInspectorRegItem, nullptr, (void)0)
VCL_CLASS_EX(TKxInspectorPropRegItem, TKxCustomInspectorRegItem, nullptr, (void)0)
VCL_CLASS_EX(TKxInspectorTypeInfoMapperRegItem, TKxCustomInspectorRegItem, nullptr, (void)0)
VCL_CLASS_EX(TKxInspectorRegister, TPersistent, nullptr, (void)0)

// ---------------------------------------------------------------------------
// Registrations
// ---------------------------------------------------------------------------
Integer TKxCustomInspectorRegItem::CompareTo(TKxCustomInspectorData* ADataObj, TKxCustomInspectorRegItem* Item) {
  // The sign names the winner, positive for this entry and negative for Item, and the size is the
  // winner's percentage. Equal percentages above zero give -PB, so Item takes the tie.
  Integer PA = MatchPercent(ADataObj), PB = Item->MatchPercent(ADataObj);
  return PA > PB ? PA : -PB;
}

Integer TKxCustomInspectorRegItem::CompareValues(TKxCustomInspectorData* ADataObj, TKxCustomInspectorRegItem* Item) {
  // Unlike in CompareTo, a tie goes to this entry: 100 against 100 gives 100, while 50 against 100
  // gives -100.
  Integer VA = MatchValue(ADataObj), VB = Item->MatchValue(ADataObj);
  return VA < VB ? -VB : VA;
}

Integer TKxCustomInspectorRegItem::Compare(TKxCustomInspectorData* ADataObj, TKxCustomInspectorRegItem* Item) {
  // Raw values of different entry classes have different scales, so percentages decide between
  // them. The call goes through Item so that its own CompareTo takes part, and the minus sign
  // turns the result back to this entry's view, which also turns a tie in this entry's favour.
  if (ClassType() != Item->ClassType()) return -Item->CompareTo(ADataObj, this);
  return CompareValues(ADataObj, Item);
}

Integer TKxInspectorTypeInfoRegItem::MatchValue(TKxCustomInspectorData* ADataObj) {
  PTypeInfo T = ADataObj->GetTypeInfo();
  if (!T || !FTypeInfo) return 0;
  if (T == FTypeInfo) return 100;
  // A descendant of the registered class scores half, so an entry for the exact type, at 100,
  // outranks this one.
  if (T->Kind == tkClass && FTypeInfo->Kind == tkClass && T->ClassType && FTypeInfo->ClassType &&
      T->ClassType->InheritsFrom(FTypeInfo->ClassType))
    return 50;
  return 0;
}

void TKxInspectorTCaptionRegItem::ApplyDefaults(TKxCustomInspectorItem* Item) {
  if (!Item) return;
  Item->SetAutoUpdate(true);
  Item->SetFlags(Item->GetFlags() + TInspectorItemFlags{iifMultiLine});
  Item->GetRowSizing()->SetSizingFactor(irsValueHeight);
  Item->GetRowSizing()->SetMinHeight(irsItemHeight);
  Item->GetRowSizing()->SetSizable(true);
}

Integer TKxInspectorTypeKindRegItem::MatchValue(TKxCustomInspectorData* ADataObj) {
  PTypeInfo T = ADataObj->GetTypeInfo();
  return T && T->Kind == FTypeKind ? 100 : 0;
}

// Reached through the base Compare when a type entry leads and this kind entry challenges it. The
// negated value, negated again there, keeps the type entry in front even where it scores lower:
// for a TFont descendant the font entry's 50 holds against the 100 of the tkClass entry.
Integer TKxInspectorTypeKindRegItem::CompareTo(TKxCustomInspectorData* ADataObj, TKxCustomInspectorRegItem* Item) {
  if (Item->InheritsFrom(TKxInspectorTypeInfoRegItem::StaticClass())) return -Item->MatchValue(ADataObj);
  return TKxCustomInspectorRegItem::CompareTo(ADataObj, Item);
}

// When the kind entry leads, raw values decide and a tie stays with it, so the order in which the
// two are visited matters.
Integer TKxInspectorTypeKindRegItem::Compare(TKxCustomInspectorData* ADataObj, TKxCustomInspectorRegItem* Item) {
  if (Item->InheritsFrom(TKxInspectorTypeInfoRegItem::StaticClass())) return CompareValues(ADataObj, Item);
  return TKxCustomInspectorRegItem::Compare(ADataObj, Item);
}

namespace {
// Flags of how an object class condition holds: 32 the instance's class is
// it, 16 it descends from it, 0 it fails (or the data has no instance).
Integer ObjectClassFlags(TKxCustomInspectorData* ADataObj, TClass ObjectClass) {
  auto* P = dynamic_cast<TKxInspectorPropData*>(ADataObj);
  if (!P || !P->GetInstance()) return 0;
  TClass C = P->GetInstance()->ClassType();
  // Equality is tested first because InheritsFrom is also true for the class itself.
  if (C == ObjectClass) return 32;
  return C->InheritsFrom(ObjectClass) ? 16 : 0;
}
}  // namespace

Integer TKxInspectorPropRegItem::MatchValue(TKxCustomInspectorData* ADataObj) {
  // An entry without any condition matches nothing, rather than everything.
  if (!FTypeInfo && FName.empty() && !FObjectClass) return 0;
  // Every condition that is set must hold, and each adds its bit. Compared as numbers the bits
  // rank the entries: an exact class (32) beats a descendant matched with name and exact type (16
  // + 8 + 2 = 26), and a name (8) beats a type (2).
  Integer Flags = 0;
  if (FTypeInfo) {
    PTypeInfo T = ADataObj->GetTypeInfo();
    if (!T) return 0;
    if (T == FTypeInfo) {
      Flags |= 2;
    } else if (T->Kind == FTypeInfo->Kind) {
      // Sharing the kind is enough for other types, but two class types must also be related, or
      // an entry for one class would accept every object property.
      if (T->Kind == tkClass &&
          !(T->ClassType && FTypeInfo->ClassType && T->ClassType->InheritsFrom(FTypeInfo->ClassType)))
        return 0;
      Flags |= 1;
    } else {
      return 0;
    }
  }
  if (!FName.empty()) {
    if (!SameText(ADataObj->GetName(), FName)) return 0;
    Flags |= 8;
  }
  if (FObjectClass) {
    Integer C = ObjectClassFlags(ADataObj, FObjectClass);
    if (!C) return 0;
    Flags |= C;
  }
  return Flags;
}

Integer TKxInspectorPropRegItem::MatchPercent(TKxCustomInspectorData* ADataObj) {
  Integer V = MatchValue(ADataObj);
  if (!V) return 0;
  // A condition left open costs a few points, a loose match costs half. The entry for the Name of
  // a TFont has no type condition, so it scores 100 - 8 = 92 on a TFont and 100 / 2 - 8 = 42 on a
  // descendant.
  Integer P = 100;
  if (FObjectClass) {
    if (V & 16) P /= 2;
  } else {
    P -= 8;
  }
  if (FName.empty()) P -= 4;
  if (FTypeInfo) {
    if (V & 1) P /= 2;
  } else {
    P -= 8;
  }
  return P;
}

Integer TKxInspectorPropRegItem::Compare(TKxCustomInspectorData* ADataObj, TKxCustomInspectorRegItem* Item) {
  // Against an entry of another class the result is this entry's own value, which is positive
  // whenever it matches, so a matching property entry keeps the lead whatever the other one
  // scores.
  if (Item->InheritsFrom(TKxInspectorPropRegItem::StaticClass()))
    return TKxCustomInspectorRegItem::Compare(ADataObj, Item);
  return MatchValue(ADataObj);
}

Integer TKxInspectorTypeInfoMapperRegItem::MatchValue(TKxCustomInspectorData* ADataObj) {
  if (!FObjectClass && FName.empty() && !FSource) return 0;
  Integer Sum = 0;
  if (FObjectClass) {
    Integer C = ObjectClassFlags(ADataObj, FObjectClass);
    if (!C) return 0;
    Sum += C;
  }
  if (!FName.empty()) {
    if (!SameText(ADataObj->GetName(), FName)) return 0;
    Sum += 8;
  }
  if (FSource) {
    // The type must be identical here; a related class or the same kind rejects the entry.
    if (ADataObj->GetTypeInfo() != FSource) return 0;
    Sum += 2;
  }
  return Sum;
}

Integer TKxInspectorTypeInfoMapperRegItem::MatchPercent(TKxCustomInspectorData* ADataObj) {
  Integer V = MatchValue(ADataObj);
  Integer Cls = (V & 32) ? 100 : (V & 16) ? 50 : 0;
  Integer Name = (V & 8) ? 100 : 0;
  Integer Type = (V & 2) ? 100 : 0;
  // The weights are 14 for type, 1 for name and 5 for class, out of 20. An exact type alone gives
  // 70, an exact class alone 25, and a descendant class with a name (100 + 250) / 20 = 17 after
  // truncation.
  return (Type * 14 + Name + Cls * 5) / 20;
}

// Uses percentages even between two mapper entries. The raw sums would put an exact class (32)
// above an exact type (2), while the weights put the type first, 70 to 25.
Integer TKxInspectorTypeInfoMapperRegItem::Compare(TKxCustomInspectorData* ADataObj,
                                                   TKxCustomInspectorRegItem* Item) {
  return CompareTo(ADataObj, Item);
}

// ---------------------------------------------------------------------------
// Register
// ---------------------------------------------------------------------------
TKxInspectorRegister::~TKxInspectorRegister() {
  for (TKxCustomInspectorRegItem* I : FItems) delete I;
}

// The register takes ownership, so the entry must come from new and be added once, to one
// register.
void TKxInspectorRegister::Add(TKxCustomInspectorRegItem* RegItem) { FItems.push_back(RegItem); }

void TKxInspectorRegister::Delete(Integer Index) {
  // GetItems raises on a bad index before anything changes, and the entry leaves the list before
  // it is freed.
  TKxCustomInspectorRegItem* I = GetItems(Index);
  FItems.erase(FItems.begin() + Index);
  delete I;
}

void TKxInspectorRegister::Delete(TKxCustomInspectorRegItem* RegItem) {
  Integer I = IndexOf(RegItem);
  if (I >= 0) Delete(I);
}

// Removes one entry, the newest with that item class. A class registered several times, as the
// string item is, needs a call for each entry.
void TKxInspectorRegister::Delete(TClass ItemClass) {
  Integer I = IndexOf(ItemClass);
  if (I >= 0) Delete(I);
}

Integer TKxInspectorRegister::IndexOf(const TKxCustomInspectorRegItem* RegItem) const {
  for (Integer I = GetCount() - 1; I >= 0; --I)
    if (FItems[size_t(I)] == RegItem) return I;
  return -1;
}

Integer TKxInspectorRegister::IndexOf(TClass ItemClass) const {
  for (Integer I = GetCount() - 1; I >= 0; --I)
    if (FItems[size_t(I)]->GetItemClass() == ItemClass) return I;
  return -1;
}

TKxCustomInspectorRegItem* TKxInspectorRegister::GetItems(Integer I) const {
  if (I < 0 || I >= GetCount()) TList::Error(SListIndexError, I);
  return FItems[size_t(I)];
}

Integer TKxInspectorRegister::Compare(TKxCustomInspectorData* ADataObj, TKxCustomInspectorRegItem* Item1,
                                      TKxCustomInspectorRegItem* Item2) {
  return Item1->Compare(ADataObj, Item2);
}

TKxCustomInspectorRegItem* TKxInspectorRegister::FindMatch(TKxCustomInspectorData* ADataObj) {
  TKxCustomInspectorRegItem* Best = nullptr;
  // Data without type information skips the entries here, but the ancestor registers below are
  // still asked.
  if (ADataObj->GetTypeInfo()) {
    for (auto It = FItems.rbegin(); It != FItems.rend(); ++It)
      if ((*It)->IsMatch(ADataObj) && (!Best || Best->Compare(ADataObj, *It) < 0)) Best = *It;
  }
  // A full score ends the search; a lower one still has to hold against the ancestors' best.
  if (Best && Best->MatchPercent(ADataObj) == 100) return Best;
  TClass DataBase = TKxCustomInspectorData::StaticClass();
  TClass C = FDataClass;
  // Climbs past classes that resolve to this same register, which would otherwise call itself
  // without end. A register made for the base data class leaves that hierarchy at the first step
  // and answers from its own entries.
  do {
    C = C->Parent;
  } while (C && C->InheritsFrom(DataBase) && ItemRegisterOf(C) == this);
  if (C && C->InheritsFrom(DataBase)) {
    TKxCustomInspectorRegItem* R = ItemRegisterOf(C)->FindMatch(ADataObj);
    if (R && (!Best || Best->Compare(ADataObj, R) < 0)) return R;
  }
  return Best;
}

// ---------------------------------------------------------------------------
// The registers of the data classes
// ---------------------------------------------------------------------------
namespace {
std::map<TClass, TKxItemRegisterGetter>& Getters() {
  // Allocated with new and not destroyed, so the table can still be read while other statics are
  // torn down.
  static auto* M = new std::map<TClass, TKxItemRegisterGetter>{
      {TKxCustomInspectorData::StaticClass(), [] { return InspectorUnit().BaseRegister(); }},
      {TKxInspectorVarData::StaticClass(), &TKxInspectorVarData::ItemRegister},
      {TKxInspectorPropData::StaticClass(), &TKxInspectorPropData::ItemRegister},
  };
  return *M;
}

// The kinds are added before the types on purpose. FindMatch visits the newest first, so a type
// entry such as the one for TFont already leads when the tkClass entry, also at 100, is compared
// with it.
void AddDefaultRegistrations(TKxInspectorRegister* R) {
  auto Kind = [R](TClass Item, TTypeKind K) { R->Add(new TKxInspectorTypeKindRegItem(Item, K)); };
  auto Type = [R](TClass Item, PTypeInfo T) { R->Add(new TKxInspectorTypeInfoRegItem(Item, T)); };
  TClass StringItem = TKxInspectorStringItem::StaticClass();
  Kind(StringItem, tkUString);
  Kind(StringItem, tkLString);
  Kind(StringItem, tkWString);
  Kind(StringItem, tkString);
  Kind(TKxInspectorIntegerItem::StaticClass(), tkInteger);
  Kind(TKxInspectorEnumItem::StaticClass(), tkEnumeration);
  Kind(TKxInspectorFloatItem::StaticClass(), tkFloat);
  Kind(TKxInspectorSetItem::StaticClass(), tkSet);
  Kind(TKxInspectorCharItem::StaticClass(), tkChar);
  Kind(TKxInspectorCharItem::StaticClass(), tkWChar);
  Kind(TKxInspectorInt64Item::StaticClass(), tkInt64);
  Kind(TKxInspectorClassItem::StaticClass(), tkClass);
  Kind(TKxInspectorTMethodItem::StaticClass(), tkMethod);
  R->Add(new TKxInspectorTCaptionRegItem(StringItem, TypeInfoCaption()));
  Type(TKxInspectorFontItem::StaticClass(), TypeInfo<TFont*>());
  TClass BooleanItem = TKxInspectorBooleanItem::StaticClass();
  Type(BooleanItem, TypeInfo<Boolean>());
  Type(BooleanItem, TypeInfoByteBool());
  Type(BooleanItem, TypeInfoWordBool());
  Type(BooleanItem, TypeInfoLongBool());
  Type(TKxInspectorTStringsItem::StaticClass(), TypeInfo<TStrings*>());
  Type(TKxInspectorComponentItem::StaticClass(), TypeInfo<TComponent*>());
  Type(TKxInspectorDateItem::StaticClass(), TypeInfoDate());
  Type(TKxInspectorTimeItem::StaticClass(), TypeInfoTime());
  Type(TKxInspectorDateTimeItem::StaticClass(), TypeInfoDateTime());
  Type(TKxInspectorVariantItem::StaticClass(), TypeInfo<Variant>());
}
}  // namespace

// Replaces the getter if the class already has one.
void RegisterDataClassRegister(TClass DataClass, TKxItemRegisterGetter Getter) { Getters()[DataClass] = Getter; }

// A data class without a getter of its own uses that of its nearest ancestor; null comes back when
// no ancestor has one.
TKxInspectorRegister* ItemRegisterOf(TClass DataClass) {
  for (TClass C = DataClass; C; C = C->Parent) {
    auto It = Getters().find(C);
    if (It != Getters().end()) return It->second();
  }
  return nullptr;
}

TKxInspectorRegister* TKxInspectorVarData::ItemRegister() { return InspectorUnit().VarRegister(); }
TKxInspectorRegister* TKxInspectorPropData::ItemRegister() { return InspectorUnit().PropRegister(); }
TKxInspectorRegister* TKxInspectorPropData::TypeInfoMapRegister() { return InspectorUnit().MapRegister(); }

TKxInspectorRegister* TInspectorUnit::BaseRegister() {
  if (!FBase) {
    FBase = std::make_unique<TKxInspectorRegister>(TKxCustomInspectorData::StaticClass());
    AddDefaultRegistrations(FBase.get());
  }
  return FBase.get();
}

TKxInspectorRegister* TInspectorUnit::VarRegister() {
  if (!FVar) FVar = std::make_unique<TKxInspectorRegister>(TKxInspectorVarData::StaticClass());
  return FVar.get();
}

TKxInspectorRegister* TInspectorUnit::PropRegister() {
  if (!FProp) {
    BaseRegister();
    FProp = std::make_unique<TKxInspectorRegister>(TKxInspectorPropData::StaticClass());
    FProp->Add(new TKxInspectorPropRegItem(TKxInspectorFontNameItem::StaticClass(), TFont::StaticClass(), "Name",
                                           nullptr));
  }
  return FProp.get();
}

TKxInspectorRegister* TInspectorUnit::MapRegister() {
  // Built for the base data class, so its FindMatch has no ancestor register to turn to and
  // unmapped data yields null instead of a default entry.
  if (!FMap) FMap = std::make_unique<TKxInspectorRegister>(TKxCustomInspectorData::StaticClass());
  return FMap.get();
}

}  // namespace kx
