// The adapter registry, the argument block, variable lists and event objects.
#include <algorithm>
#include <atomic>
#include <mutex>
#include <utility>

#include "KxInterpreter.h"
#include "KxInterpreterEval.internal.h"
#include "SysUtils.h"

namespace kx {

// Holds the tables through which a script run finds host code and script declarations, together
// with the argument block, variable lists and event objects that calls pass through. Registration
// methods build an entry, append it to one of the adapter's lists and, for the lists searched by
// binary search, clear the sorted flag; a sort must come before the next such search. Lookups by
// plain scan work in any order. The adapter releases its entries on clearing, except that when it
// is destroyed during a run its contents move to the outermost run hold, which keeps them until it
// ends. Event objects go the other way: they carry a unit and function name and call the script
// through their owner.
VCL_CLASS_EX(TKxInterpreterIdentifier, TObject, nullptr, (void)0)
VCL_CLASS_EX(TKxInterpreterMethod, TKxInterpreterIdentifier, nullptr, (void)0)
VCL_CLASS_EX(TKxInterpreterDMethod, TKxInterpreterMethod, nullptr, (void)0)
VCL_CLASS_EX(TKxInterpreterIntfMethod, TKxInterpreterIdentifier, nullptr, (void)0)
VCL_CLASS_EX(TKxInterpreterClass, TKxInterpreterIdentifier, nullptr, (void)0)
VCL_CLASS_EX(TKxInterpreterConst, TKxInterpreterIdentifier, nullptr, (void)0)
VCL_CLASS_EX(TKxInterpreterRecMethod, TKxInterpreterIdentifier, nullptr, (void)0)
VCL_CLASS_EX(TKxInterpreterSrcUnit, TKxInterpreterIdentifier, nullptr, (void)0)
VCL_CLASS_EX(TKxInterpreterSrcFunction, TKxInterpreterIdentifier, nullptr, (void)0)
VCL_CLASS_EX(TKxInterpreterExtFunction, TKxInterpreterSrcFunction, nullptr, (void)0)
VCL_CLASS_EX(TKxInterpreterEventDesc, TKxInterpreterIdentifier, nullptr, (void)0)
VCL_CLASS_EX(TKxInterpreterAdapter, TObject, nullptr, (void)0)
VCL_CLASS_EX(TKxInterpreterEvent, TObject, nullptr, (void)0)

// ===========================================================================
// Argument block
// ===========================================================================
void TKxInterpreterArgs::Clear() {
  // Count alone says which slots of Types and Values are live, so those arrays are not wiped; old
  // values stay there until a later call overwrites them. Do not read a slot at or beyond Count.
  Count = 0;
  Obj = nullptr;
  ObjTyp = 0;
  HasVarArgs = false;
  Indexed = false;
  IndexHandled = false;
  FromScript = false;
  if (!Places.empty()) Places.clear();
  // The type test saves a VarClear on the usual call, where no target value was set.
  if (TargetValue.Data().VType != varEmpty) VarClear(TargetValue);
}

void TKxInterpreterArgs::OpenArray(Integer Index) {
  // The bound is the capacity of the block, not Count, so this guards the array access only;
  // whether the slot belongs to the current call is for the caller to know.
  if (Index < 0 || Index >= KxMaxArgs) KxInterpreterError(181, -1);
  V2OA(Values[size_t(Index)], OpenArrayItems, OpenArrayValues, OpenArrayCount);
}

void TKxInterpreterArgs::Delete(Integer Index) {
  if (Index < 0 || Index >= Count) return;
  // Closes the gap by moving types and values down together, so that each value keeps its own
  // type. With Count 4 and Index 1, slots 2 and 3 move to 1 and 2 and Count becomes 3; slot 3
  // keeps a leftover copy that Count now hides. An index outside the live range does nothing.
  for (Integer I = Index; I < Count - 1; ++I) {
    Types[size_t(I)] = Types[size_t(I) + 1];
    Values[size_t(I)] = Values[size_t(I) + 1];
  }
  --Count;
}

// ===========================================================================
// Identifier lists
// ===========================================================================
namespace {

void ReleaseEntry(TKxInterpreterIdentifier* E) {
  // A record descriptor is given up through Release, while the other entries are deleted outright.
  // Code that empties a list of entries has to go through here rather than call delete itself.
  if (auto* R = dynamic_cast<TKxInterpreterRecord*>(E)) R->Release();
  else delete E;
}

Integer ClassDepth(TClass C) {
  Integer D = 0;
  // Counts the class itself and its ancestors: a root class gives 1, its direct child 2, and a
  // null class 0. Only the order of the results matters to the method sort.
  for (; C; C = C->Parent) ++D;
  return D;
}

void CopyTypes(TKxParamTypes& Dest, const Word* Types, Integer Count) {
  // Slots past the declared types read as 0, so no by-reference bit can be left over in them.
  // Types beyond KxMaxArgs are cut off, and with Count 0 the pointer is not read, so it may be
  // null.
  Dest.fill(0);
  for (Integer I = 0; I < Count && I < KxMaxArgs; ++I) Dest[size_t(I)] = Types[I];
}

}  // namespace

void TKxInterpreterIdentifierList::Add(TKxInterpreterIdentifier* Item) {
  // The folded key is stored with the entry because the sort and the binary search compare keys,
  // not identifiers. The entry goes to the end whatever its key, so a sorted list is no longer
  // sorted after this, and the list's last item is the one just added; Assign relies on that.
  Item->Key = KxFoldName(Item->Identifier);
  FItems.push_back(Item);
  KxInterpreterLookupChanged();
}

void TKxInterpreterIdentifierList::Sort() {
  // Keys are rebuilt first, in case an identifier was changed after the entry was added. The
  // stable sort then keeps entries of equal name in the order of their registration.
  for (auto* E : FItems) E->Key = KxFoldName(E->Identifier);
  std::stable_sort(FItems.begin(), FItems.end(),
                   [](const TKxInterpreterIdentifier* A, const TKxInterpreterIdentifier* B) {
                     return A->Key < B->Key;
                   });
}

void TKxInterpreterMethodList::Sort() {
  for (auto* E : FItems) E->Key = KxFoldName(E->Identifier);
  // Deeper classes first among equal names: a descendant's entry is always
  // found before its ancestor's.
  std::stable_sort(FItems.begin(), FItems.end(),
                   [](const TKxInterpreterIdentifier* A, const TKxInterpreterIdentifier* B) {
                     // Name order has to come first, since FindKey searches by key alone; class
                     // depth only arranges the run of entries that share a name.
                     if (A->Key != B->Key) return A->Key < B->Key;
                     // These casts hold only while every entry in a method list is a
                     // TKxInterpreterMethod; an entry of another type must not be added to one.
                     auto* MA = static_cast<const TKxInterpreterMethod*>(A);
                     auto* MB = static_cast<const TKxInterpreterMethod*>(B);
                     // With the same name registered for a class of depth 2 and its descendant of
                     // depth 4, the entry of depth 4 comes first. An entry without a class has
                     // depth 0 and comes last.
                     return ClassDepth(MA->FClassType) > ClassDepth(MB->FClassType);
                   });
}

bool TKxInterpreterIdentifierList::Find(const String& Identifier, Integer& Index) const {
  return FindKey(KxFoldName(Identifier), Index);
}

bool TKxInterpreterIdentifierList::FindKey(const String& Key, Integer& Index) const {
  // Needs a list sorted by key. The search gives the first of several equal keys, so a caller can
  // walk forward from Index through all entries of that name.
  auto It = std::lower_bound(
      FItems.begin(), FItems.end(), Key,
      [](const TKxInterpreterIdentifier* E, const String& K) { return E->Key < K; });
  // Index is set on a miss too, to the place where the key would be inserted. For keys a, b, b, d,
  // looking for b gives 1 and true, looking for c gives 3 and false. It may equal the list size,
  // so test the result before using it.
  Index = Integer(It - FItems.begin());
  return It != FItems.end() && (*It)->Key == Key;
}

TKxInterpreterIdentifier* TKxInterpreterIdentifierList::IndexOf(const String& UnitName,
                                                                const String& Identifier) const {
  // Returns the entry, not a position. It scans from the end, so the latest of several equal names
  // wins, and it does not depend on the list being sorted. An empty UnitName accepts an entry of
  // any unit.
  for (auto It = FItems.rbegin(); It != FItems.rend(); ++It)
    if (Cmp((*It)->Identifier, Identifier) && (UnitName.empty() || Cmp((*It)->UnitName, UnitName)))
      return *It;
  return nullptr;
}

// ===========================================================================
// Entries
// ===========================================================================
TKxInterpreterClass::TKxInterpreterClass() : FFields(new TKxInterpreterVarList) {}
// The constructor makes the field list and the entry owns it, so a class entry must not share its
// FFields with another.
TKxInterpreterClass::~TKxInterpreterClass() { delete FFields; }

String TKxInterpreterFunctionDesc::GetParamType(Integer Index) const {
  if (Index < 0 || Index >= KxMaxArgs) return String();
  // The type word is given as decimal text with its flag bits included: a by-reference integer,
  // 0x4000 plus 3, comes out as 16387. An index outside the array gives an empty string, but an
  // index past ParamCount and inside the array is still answered.
  return IntToStr(Integer(ParamTypes[size_t(Index)]));
}

String TKxInterpreterFunctionDesc::GetParamTypeNames(Integer Index) const {
  if (Index < 0 || Index >= KxMaxArgs) return String();
  return ParamTypeNames[size_t(Index)];
}

String TKxInterpreterFunctionDesc::GetParamName(Integer Index) const {
  if (Index < 0 || Index >= KxMaxArgs) return String();
  return ParamNames[size_t(Index)];
}

String TKxInterpreterFunctionDesc::GetDefine() const {
  String Params;
  // Builds a declaration such as "function Sum(Var A: Integer; Const B: Integer): Integer;". A
  // ResTyp of 0 stands for no result, which turns the keyword into "procedure" and drops the
  // closing type.
  for (Integer I = 0; I < ParamCount && I < KxMaxArgs; ++I) {
    if (I > 0) Params += "; ";
    Word T = ParamTypes[size_t(I)];
    // The by-reference bit is tested before the top bit, which makes the word negative as a
    // SmallInt and marks a constant parameter. A word with both bits set is therefore shown as
    // Var.
    if (T & varByRef) Params += "Var ";
    else if (SmallInt(T) < 0) Params += "Const ";
    Params += ParamNames[size_t(I)] + ": " + ParamTypeNames[size_t(I)];
  }
  return Format("%s %s(%s)%s;", {ResTyp ? "function" : "procedure", Identifier, Params,
                                 ResTyp ? ": " + ResTypName : String()});
}

// One counter for the whole process, which only goes up. Code that remembers an answer together
// with the count can tell, by comparing counts, that some table has changed since, though not
// which one.
std::atomic<uint64_t> KxInterpreterLookupEpochCount{0};

void KxInterpreterLookupChanged() {
  // Relaxed order makes the increment atomic and nothing more: it does not make the changed lists
  // visible to another thread, so it cannot stand in for a lock around registration.
  KxInterpreterLookupEpochCount.fetch_add(1, std::memory_order_relaxed);
}

// ===========================================================================
// Variable lists
// ===========================================================================
void TKxInterpreterVarList::AddVar(const String& UnitName, const String& Identifier,
                                   const String& Typ, Word VTyp, const Variant& Value,
                                   const IKxInterpreterDataTypePtr&) {
  // A duplicate is refused before anything is allocated, so the list is unchanged when the error
  // is raised. With an empty UnitName the test matches the name in any unit. PushVar makes no such
  // test, because there a newer variable may hide an older one.
  if (FindVar(UnitName, Identifier)) KxInterpreterErrorN(111, -1, Identifier);
  auto* V = new TKxInterpreterVar;
  V->UnitName = UnitName;
  V->Identifier = Identifier;
  V->Typ = Typ;
  V->VTyp = VTyp;
  KxInterpreterVarCopy(V->Value, Value);
  FItems.push_back(V);
  // FChanges counts changes to the set of entries, not to their values. Each method that adds or
  // removes an entry has to move it, and SetValue leaves it alone.
  ++FChanges;
}

TKxInterpreterVar* TKxInterpreterVarList::FindVar(const String& UnitName,
                                                  const String& Identifier) const {
  // The scan runs from the newest entry back, so a local variable hides an older one of the same
  // name. An entry with Ref set stands for another variable, and that variable is what the caller
  // gets; reads and writes through the result therefore reach the original.
  for (auto It = FItems.rbegin(); It != FItems.rend(); ++It)
    if (Cmp((*It)->Identifier, Identifier) && (UnitName.empty() || Cmp((*It)->UnitName, UnitName)))
      return (*It)->Ref ? (*It)->Ref : *It;
  return nullptr;
}

TKxInterpreterVar* TKxInterpreterVarList::FindVisibleVar(const String& CurUnit,
                                                         const String& Identifier) const {
  // The current unit has the first say, even over a newer variable of that name from another unit.
  // Only when it has none does the search widen to all units, newest first.
  if (!CurUnit.empty())
    if (TKxInterpreterVar* V = FindVar(CurUnit, Identifier)) return V;
  return FindVar(String(), Identifier);
}

void TKxInterpreterVarList::DeleteVar(const String& UnitName, const String& Identifier) {
  // Removes just the newest match, which may bring an older variable of the same name back into
  // view. Unlike FindVar, it works on the entry itself and does not follow Ref to the variable
  // behind it.
  for (auto It = FItems.rbegin(); It != FItems.rend(); ++It)
    if (Cmp((*It)->Identifier, Identifier) &&
        (UnitName.empty() || Cmp((*It)->UnitName, UnitName))) {
      TKxInterpreterVar::Drop(*It);
      // A reverse iterator's base lies one past the element it refers to, hence the step before
      // base. For the element at index 3, It.base() is index 4 and std::next(It).base() is index
      // 3, the one to erase.
      FItems.erase(std::next(It).base());
      ++FChanges;
      // The erase has invalidated the iterator, so the loop must not go on from here.
      return;
    }
}

bool TKxInterpreterVarList::GetValue(const String& Identifier, Variant& Value,
                                     TKxInterpreterArgs& Args, const String& CurUnit) const {
  String UnitName;
  if (Args.Obj) {
    // Only a script unit qualifies a variable name.
    if (Args.ObjTyp != varObject()) return false;
    // The dynamic cast picks script units out of the objects a name may be qualified with. For any
    // other object the answer is false, which says that the name is no variable here and raises no
    // error.
    auto* U = dynamic_cast<TKxInterpreterSrcUnit*>(static_cast<TObject*>(Args.Obj));
    if (!U) return false;
    UnitName = U->Identifier;
  }
  // A qualified name is looked up in its own unit and does not fall back to other units; an
  // unqualified one starts at the current unit and may be found in another.
  TKxInterpreterVar* V = Args.Obj ? FindVar(UnitName, Identifier) : FindVisibleVar(CurUnit, Identifier);
  if (!V) return false;
  // A variable takes no arguments: given some in brackets (an 'on'
  // clause's variable named like the routine the script meant to call),
  // they would be dropped unread.
  if (Args.Count > 0 && !Args.Indexed) KxInterpreterError(181, -1);
  // For an indexed read the whole variable is handed back. IndexHandled is not set here, so the
  // index has not been applied to the result.
  KxInterpreterVarCopy(Value, V->Value);
  return true;
}

bool TKxInterpreterVarList::SetValue(const String& Identifier, const Variant& Value,
                                     TKxInterpreterArgs& Args, const String& CurUnit) {
  // Assignment through a qualifier is declined here, unlike reading, which accepts a script unit
  // as the qualifier.
  if (Args.Obj) return false;
  TKxInterpreterVar* V = FindVisibleVar(CurUnit, Identifier);
  if (!V) return false;
  // The mask strips the array and by-reference flags, leaving the element type: 0x2003, an array
  // of integers, gives 3.
  Word Base = V->VTyp & varTypeMask;
  // A var argument comes back holding the very array the variable shares
  // (a routine resized or filled it in place): there is nothing to copy.
  if (Value.Data().VType == varArray() && V->Value.Data().VType == varArray() &&
      KxInterpreterArrayOf(Value) == KxInterpreterArrayOf(V->Value))
    return true;
  // No conversion is made when the variable has no fixed type or the value already has the right
  // one; KxCharFit still sees the declared type name. Otherwise KxNilIntoArray gets the first
  // chance, and only if it declines is the value converted. An integer variable, base 3, given a
  // double, type 5, takes that last path.
  if (Base == 0 || Base == varVariant || Base == Value.Data().VType)
    KxInterpreterVarAssignment(V->Value, KxCharFit(V->Typ, Value));
  else if (!KxNilIntoArray(V->Value, Value))
    KxInterpreterVarAssignment(V->Value, KxVarAsTypeFor(V->Typ, Value, Base));
  return true;
}

void TKxInterpreterVarList::Clear() {
  // Newest first, as frames unwind.
  ++FChanges;
  // Each entry is dropped while it is still the last in the list and then popped, so the remaining
  // entries keep their order throughout. An empty list passes straight through, though FChanges
  // has moved all the same.
  while (!FItems.empty()) {
    TKxInterpreterVar::Drop(FItems.back());
    FItems.pop_back();
  }
}

TKxInterpreterVar* TKxInterpreterVarList::PushVar(const String& UnitName,
                                                  const String& Identifier, Word VTyp,
                                                  const Variant& Value) {
  // No search for an equal name is made: the new entry goes on top and hides older ones until it
  // is removed. Typ stays unset, so later assignments are fitted by VTyp alone. The returned
  // pointer is what RemoveVar and UnlinkVar identify the variable by.
  auto* V = new TKxInterpreterVar;
  V->UnitName = UnitName;
  V->Identifier = Identifier;
  V->VTyp = VTyp;
  V->Value = Value;
  FItems.push_back(V);
  ++FChanges;
  return V;
}

void TKxInterpreterVarList::RemoveVar(TKxInterpreterVar* Var) {
  // Matches by address, not by name, so a variable that hides another of the same name can be
  // removed without touching the older one. A variable that is not in the list is left alone.
  auto It = std::find(FItems.begin(), FItems.end(), Var);
  if (It == FItems.end()) return;
  TKxInterpreterVar::Drop(*It);
  FItems.erase(It);
  ++FChanges;
}

void TKxInterpreterVarList::LinkVar(TKxInterpreterVar* Var) {
  // Takes an existing variable as it is, with no copy and no test for duplicates. While it is
  // linked, Clear, DeleteVar and RemoveVar would drop it; whoever means to keep it must call
  // UnlinkVar first.
  FItems.push_back(Var);
  ++FChanges;
}

bool TKxInterpreterVarList::UnlinkVar(TKxInterpreterVar* Var) {
  // Variables usually leave in the reverse of the order they came, so the last place is tried
  // before the search. The variable is taken out without being dropped and stays the caller's to
  // dispose of.
  if (!FItems.empty() && FItems.back() == Var) {
    FItems.pop_back();
  } else {
    auto It = std::find(FItems.begin(), FItems.end(), Var);
    // Not linked here: the list and FChanges stay as they were, and false tells the caller so.
    if (It == FItems.end()) return false;
    FItems.erase(It);
  }
  ++FChanges;
  return true;
}

void TKxInterpreterVarList::Assign(const TKxInterpreterVarList& Source) {
  // Without this test, assigning a list to itself would clear the very entries about to be copied.
  if (&Source == this) return;
  Clear();
  ++FChanges;
  // Copies are appended in the source's order, because the lookups go from the end: the same
  // variable must stay the newest of its name. Each copy is a new entry, so pointers into the
  // source list do not refer to anything here.
  for (TKxInterpreterVar* S : Source.FItems) {
    auto* V = new TKxInterpreterVar;
    V->UnitName = S->UnitName;
    V->Identifier = S->Identifier;
    V->Typ = S->Typ;
    V->VTyp = S->VTyp;
    KxInterpreterVarCopy(V->Value, S->Value);
    FItems.push_back(V);
  }
}

// ===========================================================================
// Adapter: creation and clearing
// ===========================================================================
TKxInterpreterAdapter::TKxInterpreterAdapter(TKxInterpreterExpression* AOwner)
    : FOwner(AOwner),
      FSrcUnits(new TKxInterpreterIdentifierList),
      FExtUnits(new TKxInterpreterIdentifierList),
      FGetters(new TKxInterpreterMethodList(true)),
      FSetters(new TKxInterpreterMethodList(true)),
      FIndexedGetters(new TKxInterpreterMethodList(true)),
      FIndexedSetters(new TKxInterpreterMethodList(true)),
      FDefaultGetters(new TKxInterpreterIdentifierList),
      FDefaultSetters(new TKxInterpreterIdentifierList),
      FIntfGetters(new TKxInterpreterIdentifierList(true)),
      FDirectGetters(new TKxInterpreterIdentifierList),
      FClasses(new TKxInterpreterIdentifierList),
      FConsts(new TKxInterpreterIdentifierList),
      FFunctions(new TKxInterpreterIdentifierList),
      FRecords(new TKxInterpreterIdentifierList),
      FRecGetters(new TKxInterpreterIdentifierList),
      FRecSetters(new TKxInterpreterIdentifierList),
      FSrcFunctions(new TKxInterpreterIdentifierList),
      FExtFunctions(new TKxInterpreterIdentifierList),
      FEventHandlers(new TKxInterpreterIdentifierList),
      FEvents(new TKxInterpreterIdentifierList),
      FSrcVars(new TKxInterpreterVarList),
      FSrcClasses(new TKxInterpreterIdentifierList) {}

TKxInterpreterAdapter::~TKxInterpreterAdapter() {
  // Freed under a run that still reads what it holds: the outermost run
  // standing on it keeps that until it ends.
  if (FRunHold) {
    // Holds form a chain from the innermost run to the outermost. Each loses its pointer to this
    // adapter, so that its destructor will not write to freed memory, and the walk ends on the
    // outermost, which outlives the others.
    TRunHold* Outermost = FRunHold;
    for (TRunHold* H = FRunHold; H; H = H->FOuter) {
      H->FAdapter = nullptr;
      Outermost = H;
    }
    if (!Outermost->FHeir) Outermost->FHeir = new TKxInterpreterAdapter(FOwner);
    // The lists change hands as pointers and no entry is copied, so entry addresses that a run is
    // still using remain valid. This adapter is left with the heir's lists, which the code below
    // clears and deletes.
    SwapContents(*Outermost->FHeir);
    FRunHold = nullptr;
  }
  // Entries are released while the lists still exist; the deletes below are then left with empty
  // containers. A list added to the class needs its place here, in SwapContents and in one of the
  // two clearing methods.
  Clear();
  delete FSrcUnits;
  delete FExtUnits;
  delete FGetters;
  delete FSetters;
  delete FIndexedGetters;
  delete FIndexedSetters;
  delete FDefaultGetters;
  delete FDefaultSetters;
  delete FIntfGetters;
  delete FDirectGetters;
  delete FClasses;
  delete FConsts;
  delete FFunctions;
  delete FRecords;
  delete FRecGetters;
  delete FRecSetters;
  delete FSrcFunctions;
  delete FExtFunctions;
  delete FEventHandlers;
  delete FEvents;
  delete FSrcVars;
  delete FSrcClasses;
}

void TKxInterpreterAdapter::SwapContents(TKxInterpreterAdapter& Other) {
  // Every list and handler table is exchanged, but not FOwner or FRunHold, which belong to the
  // adapter object itself. A table left out here would be destroyed under the run that the swap is
  // meant to protect.
  std::swap(FSrcUnits, Other.FSrcUnits);
  std::swap(FExtUnits, Other.FExtUnits);
  std::swap(FGetters, Other.FGetters);
  std::swap(FSetters, Other.FSetters);
  std::swap(FIndexedGetters, Other.FIndexedGetters);
  std::swap(FIndexedSetters, Other.FIndexedSetters);
  std::swap(FDefaultGetters, Other.FDefaultGetters);
  std::swap(FDefaultSetters, Other.FDefaultSetters);
  std::swap(FIntfGetters, Other.FIntfGetters);
  std::swap(FDirectGetters, Other.FDirectGetters);
  std::swap(FClasses, Other.FClasses);
  std::swap(FConsts, Other.FConsts);
  std::swap(FFunctions, Other.FFunctions);
  std::swap(FRecords, Other.FRecords);
  std::swap(FRecGetters, Other.FRecGetters);
  std::swap(FRecSetters, Other.FRecSetters);
  std::swap(FOnGetHandlers, Other.FOnGetHandlers);
  std::swap(FOnSetHandlers, Other.FOnSetHandlers);
  std::swap(FSrcFunctions, Other.FSrcFunctions);
  std::swap(FExtFunctions, Other.FExtFunctions);
  std::swap(FEventHandlers, Other.FEventHandlers);
  std::swap(FEvents, Other.FEvents);
  std::swap(FSrcVars, Other.FSrcVars);
  std::swap(FSrcClasses, Other.FSrcClasses);
  // Neither side carries its sorted flag over; both will sort again before the next sorted lookup.
  // Sorting a list that is already in order does not move its entries, since the sort is stable.
  FSorted.store(false);
  Other.FSorted.store(false);
}

TKxInterpreterAdapter::TRunHold::TRunHold(TKxInterpreterAdapter* A) : FAdapter(A), FOuter(A ? A->FRunHold : nullptr) {
  // Puts this hold on top of the adapter's chain; FOuter already remembers the one below. A null
  // adapter gives a hold that does nothing.
  if (A) A->FRunHold = this;
}

TKxInterpreterAdapter::TRunHold::~TRunHold() {
  // Takes the top hold off again, which is right only if holds end in the reverse of the order
  // they began, as local objects do. FAdapter is null when the adapter was destroyed meanwhile,
  // and then there is no chain to restore.
  if (FAdapter) FAdapter->FRunHold = FOuter;
  // This is where contents taken over from a destroyed adapter are finally freed. Without an heir
  // the pointer is null and the delete does nothing.
  delete FHeir;
}

namespace {
void ClearEntries(TKxInterpreterIdentifierList* L) {
  // Release comes before the clear, as the list holds the only pointers this code can reach the
  // entries by.
  for (auto* E : L->Items()) ReleaseEntry(E);
  L->Items().clear();
}
}  // namespace

void TKxInterpreterAdapter::ClearSource() {
  // Drops what came from script text and leaves the host's registrations in place, so an adapter
  // can take new source without being filled again.
  ClearEntries(FSrcUnits);
  ClearEntries(FSrcFunctions);
  FSrcVars->Clear();
  // Field variables of all script classes are emptied before the first class entry is freed, so no
  // class is released while another still holds field values.
  for (auto* E : FSrcClasses->Items()) static_cast<TKxInterpreterClass*>(E)->FFields->Clear();
  ClearEntries(FSrcClasses);
}

// The casts bring the method lists to the base type, since a braced list in a for loop must have
// one element type.
void TKxInterpreterAdapter::ClearNonSource() {
  // Members that refer to record types go before the record types.
  for (auto* L : {FRecGetters, FRecSetters, FExtUnits, static_cast<TKxInterpreterIdentifierList*>(FGetters),
                  static_cast<TKxInterpreterIdentifierList*>(FSetters),
                  static_cast<TKxInterpreterIdentifierList*>(FIndexedGetters),
                  static_cast<TKxInterpreterIdentifierList*>(FIndexedSetters), FDefaultGetters,
                  FDefaultSetters, FIntfGetters, FDirectGetters, FClasses, FConsts, FFunctions,
                  FRecords, FExtFunctions, FEventHandlers, FEvents})
    ClearEntries(L);
  FOnGetHandlers.clear();
  FOnSetHandlers.clear();
  KxInterpreterLookupChanged();
}

void TKxInterpreterAdapter::Clear() {
  ClearSource();
  ClearNonSource();
}

void TKxInterpreterAdapter::SortOnce() {
  static std::mutex Lock;
  std::lock_guard<std::mutex> Hold(Lock);
  // The flag is tested again under the lock: of several threads arriving together, the first sorts
  // and the others find the work done. The mutex orders the accesses, so a relaxed load is enough.
  // It is static and thus shared by all adapters; Sort itself takes no lock.
  if (!FSorted.load(std::memory_order_relaxed)) Sort();
}

void TKxInterpreterAdapter::Sort() {
  // Only these lists are put in order; the others keep their order of registration and have to be
  // scanned. The registration methods for these same lists clear FSorted, and a list added here
  // needs that too.
  FConsts->Sort();
  FClasses->Sort();
  FFunctions->Sort();
  FGetters->Sort();
  FIntfGetters->Sort();
  FSetters->Sort();
  FIndexedGetters->Sort();
  FIndexedSetters->Sort();
  // Set last, so that a thread which sees true finds all the lists already in order.
  FSorted = true;
}

void TKxInterpreterAdapter::Assign(TKxInterpreterAdapter* Source) {
  // Assigning an adapter to itself would add to the lists while they are being walked.
  if (!Source || Source == this) return;
  // Gives a separate vector of typed pointers, used for the lists whose entries are all
  // TKxInterpreterMethod; interface and record methods are other types and are cast in their own
  // loops.
  auto Methods = [](TKxInterpreterIdentifierList* L) {
    std::vector<TKxInterpreterMethod*> R;
    for (auto* E : L->Items()) R.push_back(static_cast<TKxInterpreterMethod*>(E));
    return R;
  };
  // Entries are added to what this adapter already has; nothing is cleared first. They pass
  // through the same registration methods as host code, so keys and the sorted flag are kept
  // right. KxMaxArgs is given as the type count because a stored type array always has its full
  // length. FSrcVars and FSrcClasses are not touched.
  for (auto* M : Methods(Source->FGetters))
    AddGetEx(M->FClassType, M->Identifier, M->Func, M->ParamCount, M->ParamTypes.data(), KxMaxArgs,
             M->ResTyp, M->Data);
  for (auto* M : Methods(Source->FSetters))
    AddSetEx(M->FClassType, M->Identifier, M->SetFunc, M->ParamCount, M->ParamTypes.data(),
             KxMaxArgs, M->Data);
  for (auto* M : Methods(Source->FIndexedGetters))
    AddIGetEx(M->FClassType, M->Identifier, M->Func, M->ParamCount, M->ParamTypes.data(),
              KxMaxArgs, M->ResTyp, M->Data);
  for (auto* M : Methods(Source->FIndexedSetters))
    AddISetEx(M->FClassType, M->Identifier, M->SetFunc, M->ParamCount, M->ParamTypes.data(),
              KxMaxArgs, M->Data);
  for (auto* M : Methods(Source->FDefaultGetters))
    AddIDGetEx(M->FClassType, M->Func, M->ParamCount, M->ParamTypes.data(), KxMaxArgs, M->ResTyp,
               M->Data);
  for (auto* M : Methods(Source->FDefaultSetters))
    AddIDSetEx(M->FClassType, M->SetFunc, M->ParamCount, M->ParamTypes.data(), KxMaxArgs, M->Data);
  for (auto* E : Source->FIntfGetters->Items()) {
    auto* M = static_cast<TKxInterpreterIntfMethod*>(E);
    AddIntfGetEx(M->IID, M->Identifier, M->Func, M->ParamCount, M->ParamTypes.data(), KxMaxArgs,
                 M->ResTyp, M->Data);
  }
  for (auto* E : Source->FDirectGetters->Items()) {
    auto* M = static_cast<TKxInterpreterDMethod*>(E);
    AddDGetEx(M->FClassType, M->Identifier, M->DFunc, M->ParamCount, M->ParamTypes.data(),
              KxMaxArgs, M->DResTyp, M->CallConvention, M->Data);
  }
  for (auto* M : Methods(Source->FFunctions))
    AddFunctionEx(M->UnitName, M->Identifier, M->Func, M->ParamCount, M->ParamTypes.data(),
                  KxMaxArgs, M->ResTyp, M->Data);
  for (auto* E : Source->FExtUnits->Items()) AddExtUnitEx(E->Identifier, E->Data);
  for (auto* E : Source->FClasses->Items()) {
    auto* C = static_cast<TKxInterpreterClass*>(E);
    AddClassEx(C->UnitName, C->FClassType, C->Identifier, C->Data);
    // AddClassEx has just appended the copy, so it is the last item; this must run before anything
    // sorts or adds to the list. The fields are copied into the new entry's own list, leaving the
    // two adapters with nothing shared there.
    static_cast<TKxInterpreterClass*>(FClasses->Items().back())->FFields->Assign(*C->FFields);
  }
  for (auto* E : Source->FSrcFunctions->Items()) {
    // Name, unit and class are read from the descriptor, which is what FindFunDesc compares.
    TKxInterpreterFunctionDesc* D = static_cast<TKxInterpreterSrcFunction*>(E)->FunctionDesc;
    AddSrcFunEx(D->UnitName, D->Identifier, D->ClassIdentifier, D->BodyStart, D->BodyEnd,
                D->ParamCount, D->ParamTypes.data(), D->ParamTypeNames.data(),
                D->ParamNames.data(), D->ResTyp, D->ResTypName, D->ResDataType, E->Data);
  }
  for (auto* E : Source->FSrcUnits->Items()) {
    auto* U = static_cast<TKxInterpreterSrcUnit*>(E);
    String Uses;
    // Puts the names back into the comma-separated form that AddSrcUnitEx takes apart: A and B
    // become "A,B". If this adapter already has source for a unit of that name, that unit keeps
    // its own source and uses.
    for (size_t I = 0; I < U->FUsesList.size(); ++I) Uses += (I ? "," : "") + U->FUsesList[I];
    AddSrcUnitEx(U->Identifier, U->Source, Uses, U->Data);
  }
  for (auto* E : Source->FConsts->Items())
    AddConstEx(E->UnitName, E->Identifier, static_cast<TKxInterpreterConst*>(E)->Value, E->Data);
  // Records have to be copied before their getters and setters below, which look up their record
  // by name in this adapter.
  for (auto* E : Source->FRecords->Items()) {
    auto* R = static_cast<TKxInterpreterRecord*>(E);
    AddRecEx(R->UnitName, R->Identifier, R->InstanceSize, R->Fields.data(), R->FieldCount(),
             R->CreateProc, R->FreeProc, R->CopyProc, R->Data);
    // Fields of records declared in script keep their data types.
    auto* Copy = static_cast<TKxInterpreterRecord*>(FRecords->Items().back());
    // AddRecEx sets DataType to null in each field it takes, so the full field array is put back
    // over it.
    Copy->Fields = R->Fields;
  }
  for (auto* E : Source->FRecGetters->Items()) {
    auto* M = static_cast<TKxInterpreterRecMethod*>(E);
    // The record is passed by name, not by pointer, so that the new method refers to this
    // adapter's record and not to the source's, which may be freed earlier.
    AddRecGetEx(M->UnitName, M->RecordDesc ? M->RecordDesc->Identifier : String(), M->Identifier,
                M->Func, M->ParamCount, M->ParamTypes.data(), KxMaxArgs, M->ResTyp, M->Data);
  }
  for (auto* E : Source->FRecSetters->Items()) {
    auto* M = static_cast<TKxInterpreterRecMethod*>(E);
    AddRecSetEx(M->UnitName, M->RecordDesc ? M->RecordDesc->Identifier : String(), M->Identifier,
                M->SetFunc, M->ParamCount, M->ParamTypes.data(), KxMaxArgs, M->Data);
  }
  for (auto* E : Source->FExtFunctions->Items()) {
    auto* F = static_cast<TKxInterpreterExtFunction*>(E);
    TKxInterpreterFunctionDesc* D = F->FunctionDesc;
    AddExtFunEx(F->UnitName, F->Identifier, F->DllInstance, F->DllName, F->FunctionName,
                F->FunctionIndex, D->ParamCount, D->ParamTypes.data(), KxMaxArgs, D->ResTyp,
                F->Data);
  }
  for (auto* E : Source->FEventHandlers->Items()) {
    auto* H = static_cast<TKxInterpreterEventDesc*>(E);
    AddHandlerEx(H->UnitName, H->Identifier, H->EventClass, H->Code, H->Data);
  }
  for (auto* E : Source->FEvents->Items()) {
    auto* C = static_cast<TKxInterpreterClass*>(E);
    AddEventEx(C->UnitName, C->FClassType, C->Identifier, C->Data);
  }
  for (auto& H : Source->FOnGetHandlers) AddOnGet(H);
  for (auto& H : Source->FOnSetHandlers) AddOnSet(H);
}

// ===========================================================================
// Adapter: registration
// ===========================================================================
namespace {
template <class T>
T* NewMethod(TClass ClassType, const String& Identifier, Integer ParamCount, const Word* Types,
             Integer TypeCount, Word ResTyp, void* Data) {
  // Fills the part that the method kinds have in common. The caller still has to set the procedure
  // and add the entry to a list; until then nothing owns it.
  auto* M = new T;
  M->FClassType = ClassType;
  M->Identifier = Identifier;
  M->ParamCount = ParamCount;
  CopyTypes(M->ParamTypes, Types, TypeCount);
  M->ResTyp = ResTyp;
  M->Data = Data;
  return M;
}
// The pointer refers to the temporary array behind the braces, which lives until the end of the
// caller's full expression. That is long enough, because CopyTypes copies the words into the entry
// during the call.
inline const Word* TypesOf(std::initializer_list<Word> L) { return L.begin(); }
inline Integer CountOf(std::initializer_list<Word> L) { return Integer(L.size()); }
}  // namespace

void TKxInterpreterAdapter::AddSrcUnit(const String& Identifier, const String& Source,
                                       const String& UsesList) {
  AddSrcUnitEx(Identifier, Source, UsesList, nullptr);
}

void TKxInterpreterAdapter::AddSrcUnitEx(const String& Identifier, const String& Source,
                                         const String& UsesList, void* Data) {
  // A unit of that name may be listed already without its source; it is then filled in place
  // instead of being added twice.
  auto* U = static_cast<TKxInterpreterSrcUnit*>(FSrcUnits->IndexOf(String(), Identifier));
  if (!U) {
    U = new TKxInterpreterSrcUnit;
    U->Identifier = Identifier;
    FSrcUnits->Add(U);
  }
  // The first source that is not empty stays. A later call for the same name changes nothing,
  // neither the uses list nor Data.
  if (!U->Source.empty()) return;
  U->Identifier = Identifier;
  // The name was assigned again, perhaps in another spelling, so the key has to be folded again
  // along with it.
  U->Key = KxFoldName(Identifier);
  U->Source = Source;
  U->Data = Data;
  U->FUsesList.clear();
  size_t Start = 0;
  // Splits at commas and trims each name. For "A, B", of length 4, the first item is A with Start
  // moving to 2, the second is B with the comma taken as 4, and Start 5 ends the loop. An empty
  // item ends the list, which is also how an empty string gives no uses.
  while (Start <= UsesList.size()) {
    size_t Comma = UsesList.find(',', Start);
    if (Comma == String::npos) Comma = UsesList.size();
    String Item = Trim(UsesList.substr(Start, Comma - Start));
    if (Item.empty()) break;
    U->FUsesList.push_back(Item);
    Start = Comma + 1;
  }
}

void TKxInterpreterAdapter::AddExtUnit(const String& Identifier) { AddExtUnitEx(Identifier, nullptr); }

void TKxInterpreterAdapter::AddExtUnitEx(const String& Identifier, void* Data) {
  // An external unit has a name and no source; UnitExists accepts it just as it does a script
  // unit.
  auto* E = new TKxInterpreterIdentifier;
  E->Identifier = Identifier;
  E->Data = Data;
  FExtUnits->Add(E);
}

void TKxInterpreterAdapter::AddClass(const String& UnitName, TClass ClassType,
                                     const String& Identifier) {
  AddClassEx(UnitName, ClassType, Identifier, nullptr);
}

void TKxInterpreterAdapter::AddClassEx(const String& UnitName, TClass ClassType,
                                       const String& Identifier, void* Data) {
  auto* C = new TKxInterpreterClass;
  C->UnitName = UnitName;
  C->FClassType = ClassType;
  C->Identifier = Identifier;
  C->Data = Data;
  FClasses->Add(C);
  // Add put the entry at the end, out of key order, so the next binary search must wait for a
  // sort. The same holds wherever FSorted is cleared below.
  FSorted = false;
}

void TKxInterpreterAdapter::AddGet(TClass ClassType, const String& Identifier,
                                   TKxInterpreterGetProc GetFunc, Integer ParamCount,
                                   std::initializer_list<Word> ParamTypes, Word ResTyp) {
  // The short forms of registration take their types in braces and pass a null Data; the Ex forms
  // do the work.
  AddGetEx(ClassType, Identifier, GetFunc, ParamCount, TypesOf(ParamTypes), CountOf(ParamTypes),
           ResTyp, nullptr);
}

void TKxInterpreterAdapter::AddGetEx(TClass ClassType, const String& Identifier,
                                     TKxInterpreterGetProc GetFunc, Integer ParamCount,
                                     const Word* ParamTypes, Integer TypeCount, Word ResTyp,
                                     void* Data) {
  auto* M = NewMethod<TKxInterpreterMethod>(ClassType, Identifier, ParamCount, ParamTypes,
                                            TypeCount, ResTyp, Data);
  M->Func = GetFunc;
  FGetters->Add(M);
  FSorted = false;
}

void TKxInterpreterAdapter::AddSet(TClass ClassType, const String& Identifier,
                                   TKxInterpreterSetProc SetFunc, Integer ParamCount,
                                   std::initializer_list<Word> ParamTypes) {
  AddSetEx(ClassType, Identifier, SetFunc, ParamCount, TypesOf(ParamTypes), CountOf(ParamTypes),
           nullptr);
}

void TKxInterpreterAdapter::AddSetEx(TClass ClassType, const String& Identifier,
                                     TKxInterpreterSetProc SetFunc, Integer ParamCount,
                                     const Word* ParamTypes, Integer TypeCount, void* Data) {
  // A setter yields no value, so its result type is 0.
  auto* M = NewMethod<TKxInterpreterMethod>(ClassType, Identifier, ParamCount, ParamTypes,
                                            TypeCount, 0, Data);
  M->SetFunc = SetFunc;
  FSetters->Add(M);
  FSorted = false;
}

void TKxInterpreterAdapter::AddIGet(TClass ClassType, const String& Identifier,
                                    TKxInterpreterGetProc GetFunc, Integer ParamCount,
                                    std::initializer_list<Word> ParamTypes, Word ResTyp) {
  AddIGetEx(ClassType, Identifier, GetFunc, ParamCount, TypesOf(ParamTypes), CountOf(ParamTypes),
            ResTyp, nullptr);
}

void TKxInterpreterAdapter::AddIGetEx(TClass ClassType, const String& Identifier,
                                      TKxInterpreterGetProc GetFunc, Integer ParamCount,
                                      const Word* ParamTypes, Integer TypeCount, Word ResTyp,
                                      void* Data) {
  auto* M = NewMethod<TKxInterpreterMethod>(ClassType, Identifier, ParamCount, ParamTypes,
                                            TypeCount, ResTyp, Data);
  M->Func = GetFunc;
  FIndexedGetters->Add(M);
  FSorted = false;
}

void TKxInterpreterAdapter::AddISet(TClass ClassType, const String& Identifier,
                                    TKxInterpreterSetProc SetFunc, Integer ParamCount,
                                    std::initializer_list<Word> ParamTypes) {
  AddISetEx(ClassType, Identifier, SetFunc, ParamCount, TypesOf(ParamTypes), CountOf(ParamTypes),
            nullptr);
}

void TKxInterpreterAdapter::AddISetEx(TClass ClassType, const String& Identifier,
                                      TKxInterpreterSetProc SetFunc, Integer ParamCount,
                                      const Word* ParamTypes, Integer TypeCount, void* Data) {
  auto* M = NewMethod<TKxInterpreterMethod>(ClassType, Identifier, ParamCount, ParamTypes,
                                            TypeCount, 0, Data);
  M->SetFunc = SetFunc;
  FIndexedSetters->Add(M);
  FSorted = false;
}

void TKxInterpreterAdapter::AddIDGet(TClass ClassType, TKxInterpreterGetProc GetFunc,
                                     Integer ParamCount, std::initializer_list<Word> ParamTypes,
                                     Word ResTyp) {
  AddIDGetEx(ClassType, GetFunc, ParamCount, TypesOf(ParamTypes), CountOf(ParamTypes), ResTyp,
             nullptr);
}

void TKxInterpreterAdapter::AddIDGetEx(TClass ClassType, TKxInterpreterGetProc GetFunc,
                                       Integer ParamCount, const Word* ParamTypes,
                                       Integer TypeCount, Word ResTyp, void* Data) {
  // A default indexed property is reached through its class and has no name of its own, hence the
  // empty identifier. This list is not among those that Sort arranges, so FSorted is left alone.
  auto* M = NewMethod<TKxInterpreterMethod>(ClassType, String(), ParamCount, ParamTypes, TypeCount,
                                            ResTyp, Data);
  M->Func = GetFunc;
  FDefaultGetters->Add(M);
}

void TKxInterpreterAdapter::AddIDSet(TClass ClassType, TKxInterpreterSetProc SetFunc,
                                     Integer ParamCount, std::initializer_list<Word> ParamTypes) {
  AddIDSetEx(ClassType, SetFunc, ParamCount, TypesOf(ParamTypes), CountOf(ParamTypes), nullptr);
}

void TKxInterpreterAdapter::AddIDSetEx(TClass ClassType, TKxInterpreterSetProc SetFunc,
                                       Integer ParamCount, const Word* ParamTypes,
                                       Integer TypeCount, void* Data) {
  auto* M = NewMethod<TKxInterpreterMethod>(ClassType, String(), ParamCount, ParamTypes, TypeCount,
                                            0, Data);
  M->SetFunc = SetFunc;
  FDefaultSetters->Add(M);
}

void TKxInterpreterAdapter::AddIntfGet(const TGUID& IID, const String& Identifier,
                                       TKxInterpreterGetProc GetFunc, Integer ParamCount,
                                       std::initializer_list<Word> ParamTypes, Word ResTyp) {
  AddIntfGetEx(IID, Identifier, GetFunc, ParamCount, TypesOf(ParamTypes), CountOf(ParamTypes),
               ResTyp, nullptr);
}

void TKxInterpreterAdapter::AddIntfGetEx(const TGUID& IID, const String& Identifier,
                                         TKxInterpreterGetProc GetFunc, Integer ParamCount,
                                         const Word* ParamTypes, Integer TypeCount, Word ResTyp,
                                         void* Data) {
  // Interface methods are found by IID instead of a class and do not derive from
  // TKxInterpreterMethod, so NewMethod cannot build them.
  auto* M = new TKxInterpreterIntfMethod;
  M->IID = IID;
  M->Identifier = Identifier;
  M->ParamCount = ParamCount;
  CopyTypes(M->ParamTypes, ParamTypes, TypeCount);
  M->ResTyp = ResTyp;
  M->Func = GetFunc;
  M->Data = Data;
  FIntfGetters->Add(M);
  FSorted = false;
}

void TKxInterpreterAdapter::AddFunction(const String& UnitName, const String& Identifier,
                                        TKxInterpreterGetProc GetFunc, Integer ParamCount,
                                        std::initializer_list<Word> ParamTypes, Word ResTyp) {
  AddFunctionEx(UnitName, Identifier, GetFunc, ParamCount, TypesOf(ParamTypes),
                CountOf(ParamTypes), ResTyp, nullptr);
}

void TKxInterpreterAdapter::AddFunctionEx(const String& UnitName, const String& Identifier,
                                          TKxInterpreterGetProc GetFunc, Integer ParamCount,
                                          const Word* ParamTypes, Integer TypeCount, Word ResTyp,
                                          void* Data) {
  // A plain function has no class; its unit takes that place as the qualifier. That is why
  // FFunctions is sorted by name only, without the class depth rule of the method lists.
  auto* M = NewMethod<TKxInterpreterMethod>(nullptr, Identifier, ParamCount, ParamTypes, TypeCount,
                                            ResTyp, Data);
  M->UnitName = UnitName;
  M->Func = GetFunc;
  FFunctions->Add(M);
  FSorted = false;
}

void TKxInterpreterAdapter::AddDGet(TClass ClassType, const String& Identifier,
                                    TKxDirectProc GetFunc, Integer ParamCount,
                                    std::initializer_list<Word> ParamTypes, Word ResTyp,
                                    TCallConvention CallConvention) {
  AddDGetEx(ClassType, Identifier, GetFunc, ParamCount, TypesOf(ParamTypes), CountOf(ParamTypes),
            ResTyp, CallConvention, nullptr);
}

void TKxInterpreterAdapter::AddDGetEx(TClass ClassType, const String& Identifier,
                                      TKxDirectProc GetFunc, Integer ParamCount,
                                      const Word* ParamTypes, Integer TypeCount, Word ResTyp,
                                      TCallConvention CallConvention, void* Data) {
  auto* M = NewMethod<TKxInterpreterDMethod>(ClassType, Identifier, ParamCount, ParamTypes,
                                             TypeCount, ResTyp, Data);
  // The result type is stored twice, in the common ResTyp and in DResTyp; Assign reads DResTyp, so
  // the two must stay equal.
  M->DResTyp = ResTyp;
  M->CallConvention = CallConvention;
  M->DFunc = GetFunc;
  FDirectGetters->Add(M);
}

void TKxInterpreterAdapter::AddRec(const String& UnitName, const String& Identifier,
                                   Integer RecordSize,
                                   std::initializer_list<TKxInterpreterRecField> Fields,
                                   TKxRecCreateProc CreateFunc, TKxRecFreeProc DestroyFunc,
                                   TKxRecCopyProc CopyFunc) {
  AddRecEx(UnitName, Identifier, RecordSize, Fields.begin(), Integer(Fields.size()), CreateFunc,
           DestroyFunc, CopyFunc, nullptr);
}

void TKxInterpreterAdapter::AddRecEx(const String& UnitName, const String& Identifier,
                                     Integer RecordSize, const TKxInterpreterRecField* Fields,
                                     Integer FieldCount, TKxRecCreateProc CreateFunc,
                                     TKxRecFreeProc DestroyFunc, TKxRecCopyProc CopyFunc,
                                     void* Data) {
  auto* R = new TKxInterpreterRecord;
  R->UnitName = UnitName;
  R->Identifier = Identifier;
  R->InstanceSize = RecordSize;
  for (Integer I = 0; I < FieldCount; ++I) {
    // The field is copied so that its data type can be dropped without changing the caller's
    // array. Code that needs data types in the fields sets them afterwards, as Assign does.
    TKxInterpreterRecField F = Fields[I];
    F.DataType = nullptr;
    R->Fields.push_back(F);
  }
  R->CreateProc = CreateFunc;
  R->FreeProc = DestroyFunc;
  R->CopyProc = CopyFunc;
  R->Data = Data;
  FRecords->Add(R);
}

// Takes a descriptor that is already built, field data types included. The list gives it up
// through Release when it is cleared.
void TKxInterpreterAdapter::AddRecord(TKxInterpreterRecord* Rec) { FRecords->Add(Rec); }

void TKxInterpreterAdapter::AddRecGet(const String& UnitName, const String& RecordType,
                                      const String& Identifier, TKxInterpreterGetProc GetFunc,
                                      Integer ParamCount, std::initializer_list<Word> ParamTypes,
                                      Word ResTyp) {
  AddRecGetEx(UnitName, RecordType, Identifier, GetFunc, ParamCount, TypesOf(ParamTypes),
              CountOf(ParamTypes), ResTyp, nullptr);
}

void TKxInterpreterAdapter::AddRecGetEx(const String& UnitName, const String& RecordType,
                                        const String& Identifier, TKxInterpreterGetProc GetFunc,
                                        Integer ParamCount, const Word* ParamTypes,
                                        Integer TypeCount, Word ResTyp, void* Data) {
  auto* M = new TKxInterpreterRecMethod;
  M->UnitName = UnitName;
  // The record is looked up now, once. If it is not registered yet the descriptor stays null, and
  // adding the record later does not fill it in, so register a record before its members.
  M->RecordDesc = GetRec(RecordType);
  M->Identifier = Identifier;
  M->ParamCount = ParamCount;
  CopyTypes(M->ParamTypes, ParamTypes, TypeCount);
  M->ResTyp = ResTyp;
  M->Func = GetFunc;
  M->Data = Data;
  FRecGetters->Add(M);
}

void TKxInterpreterAdapter::AddRecSet(const String& UnitName, const String& RecordType,
                                      const String& Identifier, TKxInterpreterSetProc SetFunc,
                                      Integer ParamCount, std::initializer_list<Word> ParamTypes) {
  AddRecSetEx(UnitName, RecordType, Identifier, SetFunc, ParamCount, TypesOf(ParamTypes),
              CountOf(ParamTypes), nullptr);
}

void TKxInterpreterAdapter::AddRecSetEx(const String& UnitName, const String& RecordType,
                                        const String& Identifier, TKxInterpreterSetProc SetFunc,
                                        Integer ParamCount, const Word* ParamTypes,
                                        Integer TypeCount, void* Data) {
  auto* M = new TKxInterpreterRecMethod;
  M->UnitName = UnitName;
  // The same rule as for getters: the record must already be in this adapter.
  M->RecordDesc = GetRec(RecordType);
  M->Identifier = Identifier;
  M->ParamCount = ParamCount;
  CopyTypes(M->ParamTypes, ParamTypes, TypeCount);
  M->SetFunc = SetFunc;
  M->Data = Data;
  FRecSetters->Add(M);
}

void TKxInterpreterAdapter::AddConst(const String& UnitName, const String& Identifier,
                                     const Variant& Value) {
  AddConstEx(UnitName, Identifier, Value, nullptr);
}

void TKxInterpreterAdapter::AddConstEx(const String& UnitName, const String& Identifier,
                                       const Variant& Value, void* Data) {
  auto* C = new TKxInterpreterConst;
  C->UnitName = UnitName;
  C->Identifier = Identifier;
  C->Value = Value;
  C->Data = Data;
  FConsts->Add(C);
  FSorted = false;
}

void TKxInterpreterAdapter::AddExtFun(const String& UnitName, const String& Identifier,
                                      void* DllInstance, const String& DllName,
                                      const String& FunctionName, Integer FunctionIndex,
                                      Integer ParamCount, std::initializer_list<Word> ParamTypes,
                                      Word ResTyp) {
  AddExtFunEx(UnitName, Identifier, DllInstance, DllName, FunctionName, FunctionIndex, ParamCount,
              TypesOf(ParamTypes), CountOf(ParamTypes), ResTyp, nullptr);
}

void TKxInterpreterAdapter::AddExtFunEx(const String& UnitName, const String& Identifier,
                                        void* DllInstance, const String& DllName,
                                        const String& FunctionName, Integer FunctionIndex,
                                        Integer ParamCount, const Word* ParamTypes,
                                        Integer TypeCount, Word ResTyp, void* Data) {
  auto* F = new TKxInterpreterExtFunction;
  F->UnitName = UnitName;
  F->Identifier = Identifier;
  F->DllInstance = DllInstance;
  F->DllName = DllName;
  F->FunctionName = FunctionName;
  F->FunctionIndex = FunctionIndex;
  F->Data = Data;
  // The entry comes with its descriptor already made. Unit and name are written to both, since
  // code may hold either one. The library handle, names and index are only stored here; nothing is
  // loaded or resolved.
  TKxInterpreterFunctionDesc* D = F->FunctionDesc;
  D->UnitName = UnitName;
  D->Identifier = Identifier;
  D->ParamCount = ParamCount;
  CopyTypes(D->ParamTypes, ParamTypes, TypeCount);
  D->ResTyp = ResTyp;
  FExtFunctions->Add(F);
}

void TKxInterpreterAdapter::AddSrcFun(const String& UnitName, const String& Identifier,
                                      const String& ClassIdentifier, Integer BodyStart,
                                      Integer BodyEnd, Integer ParamCount, const Word* ParamTypes,
                                      const String* ParamTypeNames, const String* ParamNames,
                                      Word ResTyp, const String& ResTypName,
                                      const IKxInterpreterDataTypePtr& ResDataType, void* Data) {
  AddSrcFunEx(UnitName, Identifier, ClassIdentifier, BodyStart, BodyEnd, ParamCount, ParamTypes,
              ParamTypeNames, ParamNames, ResTyp, ResTypName, ResDataType, Data);
}

void TKxInterpreterAdapter::AddSrcFunEx(const String& UnitName, const String& Identifier,
                                        const String& ClassIdentifier, Integer BodyStart,
                                        Integer BodyEnd, Integer ParamCount,
                                        const Word* ParamTypes, const String* ParamTypeNames,
                                        const String* ParamNames, Word ResTyp,
                                        const String& ResTypName,
                                        const IKxInterpreterDataTypePtr& ResDataType, void* Data) {
  auto* F = new TKxInterpreterSrcFunction;
  F->UnitName = UnitName;
  F->Identifier = Identifier;
  F->Data = Data;
  TKxInterpreterFunctionDesc* D = F->FunctionDesc;
  D->UnitName = UnitName;
  D->Identifier = Identifier;
  D->ClassIdentifier = ClassIdentifier;
  D->BodyStart = BodyStart;
  D->BodyEnd = BodyEnd;
  // Parameters past the capacity are cut off, so the loop below stays within the fixed arrays and
  // readers may trust ParamCount as their bound.
  D->ParamCount = std::min(ParamCount, KxMaxArgs);
  for (Integer I = 0; I < D->ParamCount; ++I) {
    // Each of the three arrays may be null: a missing type reads as 0, and missing names stay
    // empty.
    D->ParamTypes[size_t(I)] = ParamTypes ? ParamTypes[I] : 0;
    if (ParamTypeNames) D->ParamTypeNames[size_t(I)] = ParamTypeNames[I];
    if (ParamNames) D->ParamNames[size_t(I)] = ParamNames[I];
  }
  D->ResTyp = ResTyp;
  D->ResTypName = ResTypName;
  D->ResDataType = ResDataType;
  FSrcFunctions->Add(F);
}

void TKxInterpreterAdapter::AddHandler(const String& UnitName, const String& Identifier,
                                       TKxInterpreterEventClass EventClass,
                                       TKxInterpreterEventCode Code) {
  AddHandlerEx(UnitName, Identifier, EventClass, Code, nullptr);
}

void TKxInterpreterAdapter::AddHandlerEx(const String& UnitName, const String& Identifier,
                                         TKxInterpreterEventClass EventClass,
                                         TKxInterpreterEventCode Code, void* Data) {
  auto* H = new TKxInterpreterEventDesc;
  H->UnitName = UnitName;
  H->Identifier = Identifier;
  H->EventClass = EventClass;
  H->Code = Code;
  H->Data = Data;
  FEventHandlers->Add(H);
}

void TKxInterpreterAdapter::AddEvent(const String& UnitName, TClass ClassType,
                                     const String& Identifier) {
  AddEventEx(UnitName, ClassType, Identifier, nullptr);
}

void TKxInterpreterAdapter::AddEventEx(const String& UnitName, TClass ClassType,
                                       const String& Identifier, void* Data) {
  // A class entry serves here as a pair of class and event name; its field list stays empty.
  // IsEvent reads both parts.
  auto* C = new TKxInterpreterClass;
  C->UnitName = UnitName;
  C->FClassType = ClassType;
  C->Identifier = Identifier;
  C->Data = Data;
  FEvents->Add(C);
}

void TKxInterpreterAdapter::AddSrcVar(const String& UnitName, const String& Identifier,
                                      const String& Typ, Word VTyp, const Variant& Value,
                                      const IKxInterpreterDataTypePtr& DataType) {
  FSrcVars->AddVar(UnitName, Identifier, Typ, VTyp, Value, DataType);
}

void TKxInterpreterAdapter::AddOnGet(const TKxInterpreterGetHandler& Handler) {
  FOnGetHandlers.push_back(Handler);
  // A handler may answer names that were looked up before it existed, so remembered answers have
  // to be made stale.
  KxInterpreterLookupChanged();
}

void TKxInterpreterAdapter::AddOnSet(const TKxInterpreterSetHandler& Handler) {
  FOnSetHandlers.push_back(Handler);
  // Member stores answered before may now be this handler's (see TKxSetterSite).
  KxInterpreterLookupChanged();
}

// ===========================================================================
// Adapter: queries
// ===========================================================================
TKxInterpreterRecord* TKxInterpreterAdapter::GetRec(const String& Identifier) const {
  // The first record registered under a name wins and units are not compared, so a second record
  // of the same name is not reached through this lookup.
  for (auto* E : std::as_const(*FRecords).Items())
    if (Cmp(E->Identifier, Identifier)) return static_cast<TKxInterpreterRecord*>(E);
  return nullptr;
}

bool TKxInterpreterAdapter::NewRecord(const String& RecordType, Variant& Value) {
  TKxInterpreterRecord* R = GetRec(RecordType);
  if (!R) return false;
  R->NewRecord(Value);
  return true;
}

bool TKxInterpreterAdapter::SetRecord(Variant& Value) {
  // Only a record variant with a holder behind it can be given a descriptor; the null test guards
  // the cast below.
  if (Value.Data().VType != varRecord() || !Value.Data().VPointer) return false;
  auto* H = static_cast<TKxInterpreterRecHolder*>(Value.Data().VPointer);
  // The holder knows its type by name, and the name is resolved against this adapter's records. If
  // there is no such record the holder is left as it was.
  TKxInterpreterRecord* R = GetRec(H->TypeName);
  if (!R) return false;
  H->SetRecordDesc(R);
  return true;
}

void TKxInterpreterAdapter::CheckArgs(TKxInterpreterArgs& Args, Integer ParamCount,
                                      const TKxParamTypes& ParamTypes) {
  // A ParamCount of -1 accepts any number of arguments. Otherwise the count must match exactly,
  // and the two errors tell too many, 181, from too few, 182.
  if (ParamCount != -1) {
    if (ParamCount < Args.Count) KxInterpreterError(181, -1);
    if (ParamCount > Args.Count) KxInterpreterError(182, -1);
  }
  // The declared types replace whatever the block held, so the by-reference test below follows the
  // declaration and not the values passed.
  Args.Types = ParamTypes;
  Args.HasVarArgs = false;
  for (Integer I = 0; I < Args.Count && I < KxMaxArgs; ++I) {
    if (!(Args.Types[size_t(I)] & varByRef)) continue;
    // HasVarArgs becomes true as soon as one by-reference argument names a variable. In a script
    // call P(X, 5) whose second parameter is by reference, index 1 names no variable and the error
    // reports argument 2. A call from host code may pass a plain value there.
    if (Args.NamesVariable(I)) Args.HasVarArgs = true;
    // A script's call must give each var parameter a variable to write to.
    else if (Args.FromScript) KxInterpreterErrorN2(191, -1, IntToStr(I + 1), Args.Identifier);
  }
}

TKxInterpreterFunctionDesc* TKxInterpreterAdapter::FindFunDesc(const String& UnitName,
                                                               const String& Identifier,
                                                               const String& ClassIdentifier) {
  const auto& Items = std::as_const(*FSrcFunctions).Items();
  // Searches from the newest function back. An empty class or unit name accepts any, so a search
  // by bare name can also find a method of a script class.
  for (auto It = Items.rbegin(); It != Items.rend(); ++It) {
    TKxInterpreterFunctionDesc* D = static_cast<TKxInterpreterSrcFunction*>(*It)->FunctionDesc;
    if (Cmp(D->Identifier, Identifier) &&
        (ClassIdentifier.empty() || Cmp(D->ClassIdentifier, ClassIdentifier)) &&
        (UnitName.empty() || Cmp(D->UnitName, UnitName)))
      return D;
  }
  // A plain function missing from the named unit is looked for once more in all units. The second
  // call has an empty unit name, so it cannot repeat itself. A method search, with a class given,
  // does not widen in this way.
  if (!UnitName.empty() && ClassIdentifier.empty()) return FindFunDesc(String(), Identifier, String());
  return nullptr;
}

void TKxInterpreterAdapter::CurUnitChanged(const String& NewUnitName, String& Source) {
  auto* U = static_cast<TKxInterpreterSrcUnit*>(FSrcUnits->IndexOf(String(), NewUnitName));
  // An unknown unit gives an empty Source, so the caller never keeps the text of the previous
  // unit.
  Source = U ? U->Source : String();
}

bool TKxInterpreterAdapter::UnitExists(const String& Identifier) {
  return FSrcUnits->IndexOf(String(), Identifier) || FExtUnits->IndexOf(String(), Identifier);
}

bool TKxInterpreterAdapter::IsEvent(TObject* Obj, const String& Identifier) {
  if (!Obj) return false;
  for (auto* E : std::as_const(*FEvents).Items()) {
    auto* C = static_cast<TKxInterpreterClass*>(E);
    // An event registered for a class also counts for objects of its descendants. Entries without
    // a class are passed over.
    if (C->FClassType && Obj->InheritsFrom(C->FClassType) && Cmp(C->Identifier, Identifier))
      return true;
  }
  return false;
}

TMethod TKxInterpreterAdapter::NewEvent(const String& UnitName, const String& FunctionName,
                                        const String& EventType, TKxInterpreterExpression* Owner,
                                        TObject* Instance, const String& PropName) {
  for (auto* E : std::as_const(*FEventHandlers).Items()) {
    auto* H = static_cast<TKxInterpreterEventDesc*>(E);
    // An entry lacking its factory or its code cannot make an event, so the search goes on to the
    // next one of that type.
    if (!Cmp(H->Identifier, EventType) || !H->EventClass || !H->Code) continue;
    TKxInterpreterEvent* Event = H->EventClass(Owner, Instance, UnitName, FunctionName, PropName);
    TMethod M = H->Code(Event);
    // The event object becomes the instance of the method pointer, so a call through it arrives at
    // the object that knows the script function. No list here keeps the object: M.Data is the only
    // pointer handed back, and the caller must see to its lifetime.
    M.Data = Event;
    return M;
  }
  // No usable handler for the type: the empty method tells the caller that nothing was created.
  return TMethod();
}

// The entry becomes the adapter's and is freed by ClearSource along with its field values.
void TKxInterpreterAdapter::AddSrcClass(TKxInterpreterClass* Entry) { FSrcClasses->Add(Entry); }

TKxInterpreterClass* TKxInterpreterAdapter::GetSrcClass(const String& Identifier) {
  return static_cast<TKxInterpreterClass*>(FSrcClasses->IndexOf(String(), Identifier));
}

// ===========================================================================
// The global adapter
// ===========================================================================
namespace {
TKxInterpreterAdapter* GGlobalAdapter = nullptr;
std::mutex GGlobalAdapterLock;
}  // namespace

TKxInterpreterAdapter* GlobalKxInterpreterAdapter() {
  std::lock_guard<std::mutex> Lock(GGlobalAdapterLock);
  // Made on first use, under the lock, so that two threads cannot each create one. It has no
  // owning expression, hence the null.
  if (!GGlobalAdapter) GGlobalAdapter = new TKxInterpreterAdapter(nullptr);
  return GGlobalAdapter;
}

void KxInterpreterFreeGlobalAdapter() {
  std::lock_guard<std::mutex> Lock(GGlobalAdapterLock);
  delete GGlobalAdapter;
  // With the pointer reset, the next request makes a new, empty adapter. Pointers obtained before
  // this call are no longer valid, so runs using them must have ended.
  GGlobalAdapter = nullptr;
}

// ===========================================================================
// Events
// ===========================================================================
TKxInterpreterEvent::TKxInterpreterEvent(TKxInterpreterExpression* AOwner, TObject* AInstance,
                                         const String& AUnitName, const String& AFunctionName,
                                         const String& APropName)
    : FOwner(AOwner),
      FInstance(AInstance),
      FUnitName(AUnitName),
      FFunctionName(AFunctionName),
      FPropName(APropName) {}

TKxInterpreterEvent::~TKxInterpreterEvent() { delete FArgs; }

TKxInterpreterArgs& TKxInterpreterEvent::GetArgs() {
  // The block is made at the first call and kept for later ones, so an event that never fires
  // costs no argument arrays. The destructor frees it.
  if (!FArgs) FArgs = new TKxInterpreterArgs;
  return *FArgs;
}

Variant TKxInterpreterEvent::CallFunction(TKxInterpreterArgs* Args,
                                          std::initializer_list<Variant> Params) {
  if (!Args) Args = &GetArgs();
  // Results and flags of the previous call must go before the new arguments are counted in from
  // slot 0.
  Args->Clear();
  for (const Variant& P : Params) {
    // Tested before the slot is written, so one argument too many raises the error and does not
    // run past the array.
    if (Args->Count >= KxMaxArgs) KxInterpreterError(181, -1);
    Args->Values[size_t(Args->Count++)] = P;
  }
  // The event only supplies the arguments and the target; finding and running the function is left
  // to the owner. A caller that passed its own Args still has the block in hand after the call.
  return FOwner->CallFunctionEx(FInstance, FUnitName, FFunctionName, Args, {Null()});
}

}  // namespace kx
