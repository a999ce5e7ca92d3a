/*
 * Keeps lists of text lines as components, with macros that are replaced by values when the
 * expanded text is asked for. Outside form loading, a change to a holder's lines comes back
 * through StringsChanged, which parses them again and rebuilds the macro list, carrying over
 * values and handlers by name; ExpandMacros later reads both to build the text. When a form is
 * saved, the key and the encoded lines go out together, and the version read before them decides
 * how they are decoded. The multi-holder is separate and simpler: named lists without macros,
 * looked up without regard to case.
 */
#include "KxStringHolder.h"

#include <algorithm>
#include <vector>

#include "KxNonVisualConst.h"
#include "KxSysUtils.h"
#include "SysUtils.h"

namespace kx {

// Value is written only when it is set. The holder's KeyString and Strings are marked as not
// stored because DefineProperties writes both as StrData.
VCL_CLASS_EX(TKxMacro, TCollectionItem, &DefaultFactory<TKxMacro>, {
  using M = TKxMacro;
  Published<M>(Rec)
      .Prop("Name", &M::GetName, &M::SetName)
      .Prop("Value", &M::GetAsVariant, &M::SetAsVariant)
      .Stored(&M::IsValueStored)
      .Prop("OnGetText", &M::OnGetText);
})
VCL_CLASS_EX(TKxMacros, TOwnedCollection, nullptr, {})
VCL_CLASS_EX(TKxStrHolder, TComponent, &DefaultFactory<TKxStrHolder>, {
  using H = TKxStrHolder;
  Published<H>(Rec)
      .Prop("Capacity", &H::GetCapacity, &H::SetCapacity).Default(0)
      .Prop("MacroChar", &H::GetMacroChar, &H::SetMacroChar).Default('%')
      .Prop("Macros", &H::GetMacros, &H::SetMacros)
      .Prop("OnExpandMacros", &H::OnExpandMacros)
      .Prop("Duplicates", &H::GetDuplicates, &H::SetDuplicates).Default(dupIgnore)
      .Prop("KeyString", &H::GetKeyString, &H::SetKeyString)
      .Stored(false)
      .Prop("Sorted", &H::GetSorted, &H::SetSorted).Default(0)
      .Prop("Strings", &H::GetStrings, &H::SetStrings)
      .Stored(false)
      .Prop("OnChange", &H::OnChange)
      .Prop("OnChanging", &H::OnChanging);
})
VCL_CLASS(EKxMultiStringHolderException, Exception)
VCL_CLASS_EX(TKxMultiStringHolderCollectionItem, TCollectionItem,
             &DefaultFactory<TKxMultiStringHolderCollectionItem>, {
  using I = TKxMultiStringHolderCollectionItem;
  Published<I>(Rec).Prop("Name", &I::GetName, &I::SetName).Prop("Strings", &I::GetStrings, &I::SetStrings);
})
VCL_CLASS_EX(TKxMultiStringHolderCollection, TOwnedCollection, nullptr, {})
VCL_CLASS_EX(TKxMultiStringHolder, TComponent, &DefaultFactory<TKxMultiStringHolder>, {
  using H = TKxMultiStringHolder;
  Published<H>(Rec).Prop("MultipleStrings", &H::GetMultipleStrings, &H::SetMultipleStrings);
})

namespace {

// These characters end an unquoted macro name. ParseString and ExpandMacros share the set and have
// to agree on it; a tab or a colon is not in it and becomes part of the name.
bool IsMacroDelimiter(Char C) {
  return C == '\n' || C == '\r' || C == ' ' || C == ')' || C == ',' || C == '.' || C == ';';
}
// Both kinds count alike: a literal opened by one may be closed by the other, and a single
// apostrophe opens one.
bool IsQuote(Char C) { return C == '\'' || C == '"'; }

}  // namespace

// ---------------------------------------------------------------------------
// Macros
// ---------------------------------------------------------------------------
void TKxMacro::Assign(TPersistent* Source) {
  if (auto* S = dynamic_cast<TKxMacro*>(Source)) {
    // Value and name are copied, the OnGetText handler is not, which is why ParseString carries
    // the handlers over itself.
    FData = VarIsEmpty(S->FData) ? Unassigned() : S->FData;
    SetName(S->FName);
    return;
  }
  TCollectionItem::Assign(Source);
}

String TKxMacro::GetDisplayName() const { return FName.empty() ? TCollectionItem::GetDisplayName() : FName; }

void TKxMacro::SetDisplayName(const String& Value) {
  if (TKxMacros* M = GetMacros()) {
    // The macro found may be this one, as when only the case of its name changes, and that is
    // allowed. Empty names may repeat.
    TKxMacro* Other = M->FindMacro(Value);
    if (!Value.empty() && Other && Other != this) throw EQuillException(SDuplicateString);
  }
  FName = Value;
}

TKxMacros* TKxMacro::GetMacros() const { return dynamic_cast<TKxMacros*>(GetCollection()); }

String TKxMacro::GetText() const {
  String Result = VarToStr(FData);
  if (auto Handler = OnGetText) Handler(const_cast<TKxMacro*>(this), FData, Result);
  return Result;
}

bool TKxMacro::IsEqual(const TKxMacro* Value) const {
  // Types are compared first, so the number 1 and the text "1" differ. The name must match in case
  // here, unlike in IndexOf, and handlers are not compared.
  if (VarType(FData) != VarType(Value->FData)) return false;
  const bool BothEmpty = VarIsEmpty(FData) && VarIsEmpty(Value->FData);
  return (BothEmpty || (!VarIsEmpty(FData) && FData == Value->FData)) && FName == Value->FName;
}

TKxMacros::TKxMacros(TPersistent* AOwner) : TOwnedCollection(AOwner, TKxMacro::StaticClass()) {}

Integer TKxMacros::IndexOf(const String& AName) const {
  for (Integer I = 0; I < Count(); ++I)
    if (AnsiSameText(GetItem(I)->GetName(), AName)) return I;
  return -1;
}

TKxMacro* TKxMacros::FindMacro(const String& Value) const {
  Integer I = IndexOf(Value);
  return I < 0 ? nullptr : GetItem(I);
}

TKxMacro* TKxMacros::MacroByName(const String& Value) const {
  TKxMacro* M = FindMacro(Value);
  if (!M) throw EQuillException(SInvalidPropertyValue);
  return M;
}

TKxMacro* TKxMacros::CreateMacro(const String& Name) {
  TKxMacro* M = Add();
  // Add has already put the macro into the list, so a refused name has to take it out again before
  // the exception goes on.
  try {
    M->SetName(Name);
  } catch (...) {
    delete M;
    throw;
  }
  return M;
}

bool TKxMacros::IsEqual(const TKxMacros* Value) const {
  if (Count() != Value->Count()) return false;
  for (Integer I = 0; I < Count(); ++I)
    if (!GetItem(I)->IsEqual(Value->GetItem(I))) return false;
  return true;
}

void TKxMacros::AssignValues(const TKxMacros* Value) {
  if (!Value || Value == this) return;
  // Since Assign also copies the name, a macro matched without regard to case takes over the
  // spelling used in Value.
  TCollectionUpdate U(this);
  for (Integer I = 0; I < Value->Count(); ++I)
    if (TKxMacro* M = FindMacro(Value->GetItem(I)->GetName())) M->Assign(Value->GetItem(I));
}

String TKxMacros::ParseString(const String& Value, bool DoCreate, Char SpecialChar) {
  TKxMacros Found(nullptr);
  String Result;
  // With macro character 0 the text comes back as it is and, with DoCreate, the list ends up
  // empty.
  if (SpecialChar != 0) {
    bool Literal = false;
    const size_t N = Value.size();
    size_t I = 0;
    // Example with '%': "a %X, 50%% '%Y'" gives "a ?, 50% '%Y'" and one macro X; inside the quotes
    // nothing is touched.
    while (I < N) {
      const Char C = Value[I];
      if (IsQuote(C)) {
        Literal = !Literal;
        Result += C;
        ++I;
      } else if (!Literal && C == SpecialChar && I + 1 < N && Value[I + 1] == SpecialChar) {
        Result += C;
        I += 2;
      } else if (!Literal && C == SpecialChar) {
        // The name runs to the first delimiter outside a literal.
        size_t J = I + 1;
        bool NameLiteral = false;
        while (J < N && (NameLiteral || !IsMacroDelimiter(Value[J]))) {
          // A name may itself be quoted, and a delimiter inside the quotes then belongs to it:
          // %"my name" gives my name once the quotes are cut off below.
          if (IsQuote(Value[J])) NameLiteral = !NameLiteral;
          ++J;
        }
        String Name = Value.substr(I + 1, J - I - 1);
        if (I + 1 < N && IsQuote(Value[I + 1])) {
          for (Char Q : {'\'', '"'}) {
            if (!Name.empty() && Name.front() == Q) Name.erase(0, 1);
            if (!Name.empty() && Name.back() == Q) Name.pop_back();
          }
        }
        // A name seen before, in whatever case, makes no second macro, though its reference still
        // becomes a "?".
        if (Found.IndexOf(Name) < 0) Found.Add()->SetName(Name);
        Result += '?';
        I = J;  // the delimiter that ended the name stays in the text
      } else {
        Result += C;
        ++I;
      }
    }
  } else {
    Result = Value;
  }
  if (DoCreate) {
    Found.AssignValues(this);
    // A macro whose name stays in the text keeps its text handler too, so
    // changing the lines does not silently undo what the application set.
    std::vector<TMacroTextEvent> Handlers;
    for (Integer I = 0; I < Found.Count(); ++I) {
      const TKxMacro* Old = FindMacro(Found.GetItem(I)->GetName());
      Handlers.push_back(Old ? Old->OnGetText : TMacroTextEvent());
    }
    TCollectionUpdate U(this);
    // Values and handlers have to be saved before this point, because the old macros go away here.
    // A TKxMacro pointer taken before a change to the lines must therefore be looked up again.
    Clear();
    for (Integer I = 0; I < Found.Count(); ++I) {
      TKxMacro* M = Add();
      M->SetName(Found.GetItem(I)->GetName());
      M->SetAsVariant(Found.GetItem(I)->GetAsVariant());
      M->OnGetText = Handlers[size_t(I)];
    }
  }
  return Result;
}

void TKxMacros::GetMacroList(std::vector<TKxMacro*>& List, const String& MacroNames) const {
  size_t Start = 0;
  // Start may equal the size, so "A;" asks for A and then for an empty name, which raises unless a
  // macro without a name exists.
  while (Start <= MacroNames.size()) {
    size_t End = MacroNames.find(';', Start);
    if (End == String::npos) End = MacroNames.size();
    List.push_back(MacroByName(Trim(MacroNames.substr(Start, End - Start))));
    Start = End + 1;
  }
}

Variant TKxMacros::GetMacroValue(const String& MacroName) const {
  if (MacroName.find(';') == String::npos) return MacroByName(MacroName)->GetAsVariant();
  std::vector<TKxMacro*> L;
  GetMacroList(L, MacroName);
  std::vector<Variant> Values;
  for (TKxMacro* M : L) Values.push_back(M->GetAsVariant());
  return VarArrayOf(std::span<const Variant>(Values.data(), Values.size()));
}

void TKxMacros::SetMacroValue(const String& MacroName, const Variant& Value) {
  if (MacroName.find(';') == String::npos) {
    MacroByName(MacroName)->SetAsVariant(Value);
    return;
  }
  std::vector<TKxMacro*> L;
  // All names are resolved before the first value is set, so an unknown one raises with nothing
  // changed. Value is indexed from 0: for "A;B" element 0 goes to A and element 1 to B.
  GetMacroList(L, MacroName);
  for (size_t I = 0; I < L.size(); ++I) L[I]->SetAsVariant(Value[Integer(I)]);
}

// ---------------------------------------------------------------------------
// The holder
// ---------------------------------------------------------------------------
TKxStrHolder::TKxStrHolder(TComponent* AOwner)
    : TComponent(AOwner), FStrings(new TStringList), FMacros(new TKxMacros(this)) {
  FStrings->SetOnChange(TNotifyEvent::Bind<&TKxStrHolder::StringsChanged>(this));
  FStrings->SetOnChanging(TNotifyEvent::Bind<&TKxStrHolder::StringsChanging>(this));
}

TKxStrHolder::~TKxStrHolder() {
  // FMacros is declared after FStrings and so destroyed before it; a notice from the lines during
  // destruction would otherwise reach a macro list already gone.
  FStrings->SetOnChange(nullptr);
  FStrings->SetOnChanging(nullptr);
}

TStrings* TKxStrHolder::GetStrings() const { return FStrings.get(); }

void TKxStrHolder::Assign(TPersistent* Source) {
  if (auto* S = dynamic_cast<TStrings*>(Source)) {
    FStrings->Assign(S);
    return;
  }
  if (auto* H = dynamic_cast<TKxStrHolder*>(Source)) {
    // Only the lines come over. Key, macro character and macro values are not taken from the other
    // holder.
    FStrings->Assign(H->FStrings.get());
    return;
  }
  TComponent::Assign(Source);
}

void TKxStrHolder::AssignTo(TPersistent* Dest) {
  if (auto* D = dynamic_cast<TStrings*>(Dest)) {
    D->Assign(FStrings.get());
    return;
  }
  TComponent::AssignTo(Dest);
}

void TKxStrHolder::SetMacroChar(Char Value) {
  if (Value == FMacroChar) return;
  FMacroChar = Value;
  RecreateMacros();
}

void TKxStrHolder::RecreateMacros() {
  // While a form is being read the macro list is left alone, since Macros is streamed as a
  // property of its own.
  if (ComponentState().Contains(csLoading) || ComponentState().Contains(csReading)) return;
  FMacros->ParseString(FStrings->Text(), true, FMacroChar);
}

void TKxStrHolder::StringsChanged(TObject*) {
  // The macros are rebuilt first, so an OnChange handler already finds those of the new lines.
  RecreateMacros();
  if (!ComponentState().Contains(csLoading) && !ComponentState().Contains(csReading)) Changed();
}

void TKxStrHolder::StringsChanging(TObject*) {
  if (!ComponentState().Contains(csLoading) && !ComponentState().Contains(csReading)) Changing();
}

void TKxStrHolder::Changed() {
  if (auto Handler = OnChange) Handler(this);
}
void TKxStrHolder::Changing() {
  if (auto Handler = OnChanging) Handler(this);
}
void TKxStrHolder::BeforeExpandMacros() {
  if (auto Handler = OnExpandMacros) Handler(this);
}

String TKxStrHolder::ExpandMacros() {
  // Called before the lines are read, so the handler can still set macro values or lines for this
  // expansion.
  BeforeExpandMacros();
  String Result;
  for (Integer I = 0; I < FStrings->Count(); ++I) Result += FStrings->Strings(I) + "\r\n";
  // Each macro gets its own pass, from the last to the first. Text inserted for a later macro may
  // thus hold a reference to an earlier one, whose pass is still to come.
  for (Integer M = FMacros->Count() - 1; M >= 0; --M) {
    TKxMacro* Macro = FMacros->GetItem(M);
    // References to a macro without a value stay in the text, and its OnGetText is not called.
    if (VarIsEmpty(Macro->GetAsVariant())) continue;
    const String Ref = String(1, FMacroChar) + Macro->GetName();
    // Built up in one pass: the quotes before an occurrence (the inserted
    // texts' included) are counted on from the last one, not again from
    // the start of the text.
    auto QuotesIn = [](const String& S, size_t From, size_t To) {
      return size_t(std::count_if(S.begin() + From, S.begin() + To, [](Char C) { return IsQuote(C); }));
    };
    String Out;
    size_t Pos = 0, Quotes = 0;
    for (;;) {
      const size_t P = Result.find(Ref, Pos);
      if (P == String::npos) break;
      const size_t After = P + Ref.size();
      // The name has to end here: with a macro A, "%AB" is no reference to it. An odd count of
      // quotes before the occurrence means that it lies inside a literal.
      const bool Ends = After >= Result.size() || IsMacroDelimiter(Result[After]);
      Quotes += QuotesIn(Result, Pos, P);
      if (!Ends || Quotes % 2 != 0) break;
      const String Text = Macro->GetText();
      Out.append(Result, Pos, P - Pos);
      Out += Text;
      Quotes += QuotesIn(Text, 0, Text.size());
      // Continues after the reference, so the inserted text is not searched in this pass and a
      // macro whose text names itself cannot loop. For "x=%A;" and the text 5, Out is now "x=5"
      // and Pos stands at the ";".
      Pos = After;
    }
    if (Pos > 0) Result = Out + Result.substr(Pos);
  }
  return Result;
}

void TKxStrHolder::DefineProperties(TFiler* Filer) {
  TComponent::DefineProperties(Filer);
  bool Store;
  if (auto* A = dynamic_cast<TKxStrHolder*>(Filer->Ancestor())) {
    bool Same = A->FStrings->Count() == FStrings->Count() && A->FKeyString == FKeyString;
    for (Integer I = 0; Same && I < FStrings->Count(); ++I)
      Same = AnsiSameText(A->FStrings->Strings(I), FStrings->Strings(I));
    // On an inherited form the data is also written when it equals the ancestor's but consists of
    // a key without lines.
    Store = !Same || (FStrings->Count() == 0 && !FKeyString.empty());
  } else {
    Store = FStrings->Count() > 0 || !FKeyString.empty();
  }
  // The version is defined before StrData so that it is read first: ReadStrings chooses the
  // decoding by it, and 0 remains when none was read.
  Filer->DefineProperty("InternalVer", [this](TReader* R) { ReadVersion(R); },
                        [this](TWriter* W) { WriteVersion(W); }, Filer->Ancestor() == nullptr);
  Filer->DefineProperty("StrData", [this](TReader* R) { ReadStrings(R); }, [this](TWriter* W) { WriteStrings(W); },
                        Store);
}

void TKxStrHolder::ReadVersion(TReader* Reader) { FStreamedVersion = Reader->ReadInteger(); }
// 1 stands for lines coded with XorEncode, so this number and WriteStrings belong together.
void TKxStrHolder::WriteVersion(TWriter* Writer) { Writer->WriteInteger(1); }

void TKxStrHolder::ReadStrings(TReader* Reader) {
  Reader->ReadListBegin();
  if (!Reader->EndOfList()) FKeyString = Reader->ReadString();
  {
    TStringsUpdate U(FStrings.get());
    FStrings->Clear();
    while (!Reader->EndOfList()) {
      const String S = Reader->ReadString();
      // Old forms (no version) were coded with XorString; their lines are
      // read whole.
      FStrings->Add(FStreamedVersion >= 1 ? XorDecode(FKeyString, S) : XorString(FKeyString, S));
    }
  }
  Reader->ReadListEnd();
}

void TKxStrHolder::WriteStrings(TWriter* Writer) {
  Writer->WriteListBegin();
  // Written even when empty, because ReadStrings takes the first string for the key and would
  // otherwise swallow a line.
  Writer->WriteString(FKeyString);
  for (Integer I = 0; I < FStrings->Count(); ++I) Writer->WriteString(XorEncode(FKeyString, FStrings->Strings(I)));
  Writer->WriteListEnd();
}

// ---------------------------------------------------------------------------
// The multi-holder
// ---------------------------------------------------------------------------
TKxMultiStringHolderCollectionItem::TKxMultiStringHolderCollectionItem(TCollection* Collection)
    : TCollectionItem(Collection), FStrings(new TStringList) {}

TKxMultiStringHolderCollectionItem::~TKxMultiStringHolderCollectionItem() = default;

String TKxMultiStringHolderCollectionItem::GetDisplayName() const { return FName.empty() ? RsNoName : FName; }

void TKxMultiStringHolderCollectionItem::SetDisplayName(const String& Value) {
  // Trimmed before the check, so " a " collides with an item named "A". Unnamed items may repeat.
  const String Name = Trim(Value);
  if (auto* C = dynamic_cast<TKxMultiStringHolderCollection*>(GetCollection()))
    for (Integer I = 0; I < C->Count(); ++I)
      if (C->GetItem(I) != this && !Name.empty() && AnsiSameText(C->GetItem(I)->GetName(), Name))
        throw EQuillException(SDuplicateString);
  FName = Name;
}

TStrings* TKxMultiStringHolderCollectionItem::GetStrings() const { return FStrings.get(); }
void TKxMultiStringHolderCollectionItem::SetStrings(TStrings* Value) { FStrings->Assign(Value); }

void TKxMultiStringHolderCollectionItem::Assign(TPersistent* Source) {
  if (auto* S = dynamic_cast<TKxMultiStringHolderCollectionItem*>(Source)) {
    FStrings->Assign(S->FStrings.get());
    SetName(S->FName);
    return;
  }
  TCollectionItem::Assign(Source);
}

TKxMultiStringHolderCollection::TKxMultiStringHolderCollection(TPersistent* AOwner)
    : TOwnedCollection(AOwner, TKxMultiStringHolderCollectionItem::StaticClass()) {}

TKxMultiStringHolderCollectionItem* TKxMultiStringHolderCollection::Insert(Integer Index) {
  TKxMultiStringHolderCollectionItem* Item = Add();
  // Add appends, so the new item is moved to its place afterwards.
  Item->SetIndex(Index);
  return Item;
}

bool TKxMultiStringHolderCollection::DoesNameExist(const String& Name) const {
  // Stored names are trimmed but Name is compared as given, so blanks around it prevent a match;
  // an empty Name finds an unnamed item.
  for (Integer I = 0; I < Count(); ++I)
    if (AnsiSameText(GetItem(I)->GetName(), Name)) return true;
  return false;
}

TKxMultiStringHolder::TKxMultiStringHolder(TComponent* AOwner)
    : TComponent(AOwner), FMultipleStrings(new TKxMultiStringHolderCollection(this)) {}

TKxMultiStringHolder::~TKxMultiStringHolder() = default;

TKxMultiStringHolderCollectionItem* TKxMultiStringHolder::GetItemByName(const String& Name) const {
  // Gives the first match and never null, which is what lets GetStringsByName use the result
  // unchecked.
  for (Integer I = 0; I < FMultipleStrings->Count(); ++I)
    if (AnsiSameText(FMultipleStrings->GetItem(I)->GetName(), Name)) return FMultipleStrings->GetItem(I);
  throw EKxMultiStringHolderException(Format(RsENoItemFoundWithName, {Name}));
}

}  // namespace kx
