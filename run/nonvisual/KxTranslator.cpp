/*
 * Writes the published properties of a component tree to XML and applies such XML back to live
 * objects through their type information. One document, FXML, serves both directions:
 * ComponentToXML clears and refills it, the loading members replace its content, and the form and
 * text lookups use whatever it holds, so they need a load first. Reading runs through
 * TranslateComponent, which sets attributes, pairs child elements with owned components by name
 * and hands other elements to the appliers for nested objects. The skip list filters writing and
 * reading, the allowed names only reading. Errors met while applying end up in FLastError and
 * leave earlier changes in place.
 */
#include "KxTranslator.h"

#include <algorithm>

#include "KxSimpleXML.h"
#include "SysUtils.h"
#include "vcl/ComCtrls.ListView.h"
#include "vcl/ComCtrls.TreeView.h"
#include "vcl/Controls.h"
#include "vcl/Forms.h"

namespace kx {

namespace {

// "\n" in a file's text values stands for a line break.
String TrLineBreaks(const String& S) { return StringReplace(S, "\\n", sLineBreak, {rfReplaceAll}); }

bool TrIsText(TTypeKind K) { return K == tkString || K == tkLString || K == tkWString || K == tkUString; }
// The kinds whose whole value fits in one attribute text. Class properties are not among them;
// they are read from child elements.
bool TrIsSimple(TTypeKind K) { return K == tkInteger || K == tkEnumeration || K == tkSet || TrIsText(K); }

// An enumeration value from its ordinal as a number or its name; false
// when the text names no value of the enumeration.
bool TrEnumValue(PPropInfo P, const String& Text, Int64& Value) {
  Integer N;
  // A result of 0 counts as a number only when the text is exactly "0"; other text that yields 0
  // goes on to the name lookup. With a range of 0..3, "2" gives 2 and "7" is refused.
  if ((TryStrToInt(Text, N) && N != 0) || Text == "0") {
    if (N < P->PropType->MinValue || N > P->PropType->MaxValue) return false;
    Value = N;
    return true;
  }
  Integer V = GetEnumValue(P->PropType, Text);
  if (V < 0) return false;
  Value = V;
  return true;
}

// An integer property from a file's text: a value beyond the property's
// type is refused (a range error), never set wrapped.
void TrSetInteger(TObject* Obj, PPropInfo P, const String& Text) {
  // Parsed as 64 bits so that a number too large for the property is still seen whole by the range
  // check below.
  Int64 V = StrToInt64(Text);
  PTypeInfo T = P->PropType;
  // The check applies only where the type information gives a real range, MinValue below MaxValue;
  // otherwise the value is passed on as it is. For a range of 0..255, "300" raises here and the
  // property keeps its old value.
  if (T && T->MinValue < T->MaxValue && (V < T->MinValue || V > T->MaxValue))
    throw ERangeError(Format("%s: %s is out of range", {P->Name, Text}));
  SetOrdProp(Obj, P, V);
}

}  // namespace

// ---------------------------------------------------------------------------
// String variables
// ---------------------------------------------------------------------------
VCL_CLASS_EX(TKxTranslatorStrings, TKxComponent, &DefaultFactory<TKxTranslatorStrings>, {})

TKxTranslatorStrings::TKxTranslatorStrings(TComponent* AOwner) : TKxComponent(AOwner) {}
TKxTranslatorStrings::~TKxTranslatorStrings() = default;

// Keeps the address of the variable, not its text, so GetValue and SetString work on the program's
// own string. A name bound twice is not refused, but IndexOf finds only the first binding.
Integer TKxTranslatorStrings::Add(const String& Name, String& Variable) {
  FItems.push_back({Name, &Variable});
  return GetCount() - 1;
}

Integer TKxTranslatorStrings::IndexOf(const String& Name) const {
  for (Integer I = 0; I < GetCount(); ++I)
    if (SameText(FItems[size_t(I)].Name, Name)) return I;
  return -1;
}

String TKxTranslatorStrings::GetString(Integer Index) const {
  if (Index < 0 || Index >= GetCount()) throw EListError(Format("List index out of bounds (%d)", {Index}));
  return FItems[size_t(Index)].Name;
}

// Unlike GetString and SetString, a bad index gives an empty string here and raises nothing.
String TKxTranslatorStrings::GetValue(Integer Index) const {
  if (Index < 0 || Index >= GetCount() || !FItems[size_t(Index)].Variable) return String();
  return *FItems[size_t(Index)].Variable;
}

void TKxTranslatorStrings::SetString(Integer Index, const String& Value) {
  if (Index < 0 || Index >= GetCount()) throw EListError(Format("List index out of bounds (%d)", {Index}));
  if (FItems[size_t(Index)].Variable) *FItems[size_t(Index)].Variable = Value;
}

// ---------------------------------------------------------------------------
// The translator
// ---------------------------------------------------------------------------
VCL_CLASS_EX(TKxTranslator, TKxComponent, &DefaultFactory<TKxTranslator>, {})

TKxTranslator::TKxTranslator(TComponent* AOwner)
    : TKxComponent(AOwner), FXML(new TKxSimpleXML(nullptr)), FAllowed(new TStringList) {
  // Component names are the keys by which elements find their components, so a file must not
  // change them; the writer leaves them out as attributes too.
  SkipProperty(TComponent::StaticClass(), "Name");
}

// Defined here because the header only declares TKxSimpleXML, and unique_ptr needs the complete
// type to delete it.
TKxTranslator::~TKxTranslator() = default;

// Walks from the class up through its parents and compares names without regard to case, so a
// descendant also counts as the named class. A null class gives false.
bool TKxTranslator::IsObject(TClass AClass, const String& ClassName) {
  for (TClass C = AClass; C; C = C->Parent)
    if (SameText(C->Name, ClassName)) return true;
  return false;
}

// --- skip list ---
void TKxTranslator::SkipProperty(TClass AClass, const String& PropName) {
  if (!AClass) return;
  if (!FSkipList) FSkipList.reset(new std::vector<TSkipEntry>);
  // Entries are matched by the exact class; inheritance counts only when the list is asked, in
  // InSkipList. A base class and its descendant can therefore have separate entries.
  auto It = std::find_if(FSkipList->begin(), FSkipList->end(), [&](const TSkipEntry& E) { return E.Class == AClass; });
  // Keeps the names in order and drops one that is already there in another case: adding "caption"
  // to a list with "Caption" changes nothing.
  auto Insert = [](std::vector<String>& Names, const String& Name) {
    auto Less = [](const String& A, const String& B) { return CompareText(A, B) < 0; };
    auto Pos = std::lower_bound(Names.begin(), Names.end(), Name, Less);
    if (Pos == Names.end() || !SameText(*Pos, Name)) Names.insert(Pos, Name);
  };
  // An entry without names stands for the whole class, so an empty PropName leaves Names empty on
  // purpose.
  if (It == FSkipList->end()) {
    TSkipEntry E{AClass, {}};
    if (!PropName.empty()) E.Names.push_back(PropName);
    FSkipList->push_back(std::move(E));
    if (AClass->InheritsFrom(TPersistent::StaticClass())) {
      try {
        RegisterClass(AClass);
      } catch (const Exception&) {
        // Registered already under that name: nothing to add.
      }
    }
    return;
  }
  // An empty name widens an existing entry to the whole class. An entry that already covers the
  // whole class stays so, since adding one name to it would narrow it.
  if (PropName.empty())
    It->Names.clear();
  else if (!It->Names.empty())
    Insert(It->Names, PropName);
}

void TKxTranslator::UnskipProperty(TClass AClass, const String& PropName) {
  if (!FSkipList) return;
  auto It = std::find_if(FSkipList->begin(), FSkipList->end(), [&](const TSkipEntry& E) { return E.Class == AClass; });
  if (It == FSkipList->end()) return;
  if (PropName.empty())
    It->Names.clear();
  else
    It->Names.erase(std::remove_if(It->Names.begin(), It->Names.end(),
                                   [&](const String& N) { return SameText(N, PropName); }),
                    It->Names.end());
  // An entry whose last name was taken out has to go: left in the list with no names, it would
  // mean that the whole class is skipped.
  if (It->Names.empty()) FSkipList->erase(It);
  if (FSkipList->empty()) FSkipList.reset();
}

// This also drops the entry for Name that the constructor made; a caller who still wants names
// protected must add it again.
void TKxTranslator::ClearSkipList() { FSkipList.reset(); }

bool TKxTranslator::InSkipList(TClass AClass) {
  if (!FSkipList || !AClass) return false;
  for (size_t I = 0; I < FSkipList->size(); ++I) {
    TSkipEntry& E = (*FSkipList)[I];
    // Moving the hit to the front shifts the earlier entries back by one: a hit on the third of A,
    // B, C gives C, A, B. The reference E then no longer denotes the found entry, so nothing may
    // use it after the rotate.
    if (AClass->InheritsFrom(E.Class) && E.Names.empty()) {
      // Found by a whole-class question: first in line for the next one.
      std::rotate(FSkipList->begin(), FSkipList->begin() + I, FSkipList->begin() + I + 1);
      return true;
    }
  }
  return false;
}

// Looks only at entries that list names; an entry for a whole class does not answer here. The
// writer and TranslateComponent therefore ask the whole-class question separately.
bool TKxTranslator::InSkipList(TClass AClass, const String& PropName) {
  if (PropName.empty()) return InSkipList(AClass);
  if (!FSkipList || !AClass) return false;
  for (const TSkipEntry& E : *FSkipList)
    if (AClass->InheritsFrom(E.Class) &&
        std::any_of(E.Names.begin(), E.Names.end(), [&](const String& N) { return SameText(N, PropName); }))
      return true;
  return false;
}

std::vector<TClass> TKxTranslator::SkipListClasses() const {
  std::vector<TClass> R;
  if (FSkipList)
    for (const TSkipEntry& E : *FSkipList) R.push_back(E.Class);
  return R;
}

bool TKxTranslator::Allowed(const String& PropName) const {
  // An empty list sets no limit; the first name added turns it into a list of the only properties
  // a file may set.
  return FAllowed->Count() == 0 || FAllowed->IndexOf(PropName) >= 0;
}

// --- writing ---
void TKxTranslator::WriteObject(TObject* Obj, TKxSimpleXMLElem* Elem, bool Recurse) {
  if (!Obj) return;
  TClass Cls = Obj->ClassType();
  // Skipping a class leaves out its own properties only. The owned components are still written by
  // the loop at the end.
  if (!InSkipList(Cls)) {
    if (IsObject(Cls, "TKxTranslatorStrings")) {
      auto* S = static_cast<TKxTranslatorStrings*>(Obj);
      // Replaces the component's name on the element, which is why TranslateComponent has a
      // special rule for elements named "Variables".
      Elem->SetName("Variables");
      for (Integer I = 0; I < S->GetCount(); ++I) {
        TKxSimpleXMLElem* It = Elem->GetItems()->Add("Item");
        It->GetProperties()->Add("Name", S->GetString(I));
        It->GetProperties()->Add("Value", S->GetValue(I));
      }
      return;
    }
    for (PPropInfo P : GetPropList(Cls)) {
      // A property that cannot be written could not be set again on reading, so it is left out.
      if (!P->IsWritable() || InSkipList(Cls, P->Name)) continue;
      TKxSimpleXMLProps* Attrs = Elem->GetProperties();
      switch (P->Kind()) {
        case tkInteger:
          if (P->Name == "ShortCut")
            Attrs->Add(P->Name, ShortCutToText(TShortCut(GetOrdProp(Obj, P))));
          else
            Attrs->Add(P->Name, IntToStr(GetOrdProp(Obj, P)));
          break;
        case tkEnumeration: Attrs->Add(P->Name, GetEnumProp(Obj, P)); break;
        case tkString:
        case tkLString:
        case tkWString:
        case tkUString: Attrs->Add(P->Name, GetStrProp(Obj, P)); break;
        case tkSet: Attrs->Add(P->Name, GetSetProp(Obj, P, false)); break;
        case tkClass: {
          TObject* V = GetObjectProp(Obj, P);
          // A null object gets no element. Otherwise the form of the output follows the class of
          // the object found there, not the declared type of the property.
          if (!V) break;
          TClass VC = V->ClassType();
          if (IsObject(VC, "TTreeNodes")) {
            auto* Nodes = static_cast<TTreeNodes*>(V);
            TKxSimpleXMLElem* E = Elem->GetItems()->Add(P->Name);
            for (Integer I = 0; I < Nodes->Count(); ++I) {
              TTreeNode* N = Nodes->Item(I);
              // Leaving out a node does not renumber the others, because Index is the position in
              // the tree's list and the reader looks the node up by it.
              if (!N || InSkipList(N->ClassType())) continue;
              TKxSimpleXMLElem* It = E->GetItems()->Add("Item");
              It->GetProperties()->Add("Index", I);
              It->GetProperties()->Add("Value", N->Text());
            }
          } else if (IsObject(VC, "TListItems")) {
            auto* Items = static_cast<TListItems*>(V);
            TKxSimpleXMLElem* E = Elem->GetItems()->Add(P->Name);
            // The table is written flat, one element per cell. The item at position 2 with two
            // subitems gives three elements, each with Index 2, and Columns 0 (the caption), 1 and
            // 2.
            for (Integer I = 0; I < Items->Count(); ++I) {
              TListItem* Item = Items->Item(I);
              if (!Item || InSkipList(Item->ClassType())) continue;
              TKxSimpleXMLElem* It = E->GetItems()->Add("Item");
              It->GetProperties()->Add("Index", I);
              It->GetProperties()->Add("Column", 0);
              It->GetProperties()->Add("Value", Item->Caption());
              TStrings* Sub = Item->GetSubItems();
              for (Integer J = 0; Sub && J < Sub->Count(); ++J) {
                TKxSimpleXMLElem* S = E->GetItems()->Add("Item");
                S->GetProperties()->Add("Index", I);
                S->GetProperties()->Add("Column", J + 1);
                S->GetProperties()->Add("Value", Sub->Strings(J));
              }
            }
          } else if (IsObject(VC, "TStrings")) {
            auto* L = static_cast<TStrings*>(V);
            TKxSimpleXMLElem* E = Elem->GetItems()->Add(P->Name);
            for (Integer I = 0; I < L->Count(); ++I) {
              TKxSimpleXMLElem* It = E->GetItems()->Add("Item");
              It->GetProperties()->Add("Index", I);
              It->GetProperties()->Add("Value", L->Strings(I));
            }
          } else if (IsObject(VC, "TCollection")) {
            auto* C = static_cast<TCollection*>(V);
            TKxSimpleXMLElem* E = Elem->GetItems()->Add(P->Name);
            for (Integer I = 0; I < C->Count(); ++I) {
              TCollectionItem* Item = C->GetItem(I);
              if (InSkipList(Item->ClassType())) continue;
              String Name = Item->DisplayName();
              // The display name only makes the file easier to read; ApplyCollection finds the
              // item by Index and does not look at the element's name.
              TKxSimpleXMLElem* It = E->GetItems()->Add(Name.empty() ? String("Item") : Name);
              It->GetProperties()->Add("Index", I);
              WriteObject(Item, It, Recurse);
            }
          } else if (!IsObject(VC, "TComponent")) {
            // Any other object is nested under the property's name. Components are excluded by the
            // test above, since a reference may lead to a component elsewhere in the tree, or back
            // to this one.
            WriteObject(V, Elem->GetItems()->Add(P->Name), Recurse);
          }
          break;
        }
        default: break;
      }
    }
  }
  if (Recurse)
    if (auto* C = dynamic_cast<TComponent*>(Obj))
      for (Integer I = 0; I < C->ComponentCount(); ++I) {
        TComponent* Child = C->Components(I);
        // The name becomes the element's name, so a child without one is left out together with
        // everything it owns.
        if (Child->Name().empty()) continue;
        WriteObject(Child, Elem->GetItems()->Add(Child->Name()), true);
      }
}

String TKxTranslator::ComponentToXML(TComponent* AComponent, bool Recurse) {
  TKxSimpleXMLElem* Root = FXML->GetRoot();
  // The document is shared with the reading side, so a loaded translation is lost here, even when
  // the call then returns an empty string.
  Root->Clear();
  if (!AComponent) return String();
  if (AComponent == Application) {
    // The title serves as an element name one level below "Translation", the place where
    // TranslateApplication looks for it.
    if (Application->Title.empty()) return String();
    Root->SetName("Translation");
    WriteObject(AComponent, Root->GetItems()->Add(Application->Title), Recurse);
  } else {
    if (AComponent->Name().empty()) return String();
    Root->SetName(AComponent->Name());
    WriteObject(AComponent, Root, Recurse);
  }
  return FXML->SaveToString();
}

// --- reading ---
bool TKxTranslator::Fail(const String& Why) {
  // Returns false so that a caller can record the reason and report failure in one statement.
  FLastError = Why;
  return false;
}

bool TKxTranslator::Load(const std::function<void()>& Loader) {
  // Only loading decides the result. Errors met later, while properties are being set, also go to
  // FLastError, so it can hold a text although the call returned true; with several errors the
  // last one stays.
  FLastError.clear();
  try {
    Loader();
    return true;
  } catch (const Exception& E) {
    return Fail(E.Message());
  } catch (const std::exception& E) {
    return Fail(E.what());
  }
}

TKxSimpleXMLElem* TKxTranslator::FindItemNamed(TKxSimpleXMLElem* Elem, const String& Name, bool Deep) {
  // A null element means the document's root. The starting element is tested before its children,
  // whether or not Deep is set.
  if (!Elem) Elem = FXML->GetRoot();
  if (AnsiSameText(Elem->GetName(), Name)) return Elem;
  if (!Deep) return Elem->GetItems()->ItemNamed(Name);
  // Goes depth first in document order, so the first match wins: a match deep inside the first
  // child is found before the second child itself.
  for (Integer I = 0; I < Elem->GetItems()->Count(); ++I)
    if (TKxSimpleXMLElem* R = FindItemNamed(Elem->GetItems()->Item(I), Name, true)) return R;
  return nullptr;
}

void TKxTranslator::ApplyAttributes(TObject* Obj, TKxSimpleXMLElem* Elem) {
  if (!Obj) return;
  TClass Cls = Obj->ClassType();
  TKxSimpleXMLProps* Attrs = Elem->GetProperties();
  for (Integer I = 0; I < Attrs->Count(); ++I) {
    TKxSimpleXMLProp* A = Attrs->Item(I);
    // The try stands inside the loop so that one bad value costs one attribute and the others are
    // still applied.
    try {
      PPropInfo P = GetPropInfo(Obj, A->GetName());
      // Unknown, read-only, skipped and not allowed names are passed over without an error, so a
      // file may hold attributes that this object lacks.
      if (!P || !TrIsSimple(P->Kind()) || !P->IsWritable() || InSkipList(Cls, P->Name) || !Allowed(P->Name)) continue;
      const String& V = A->GetValue();
      switch (P->Kind()) {
        case tkInteger:
          // The writer stores a shortcut as its text, not as a number, so it has to be turned back
          // here; the mask keeps the low 16 bits.
          if (P->Name == "ShortCut")
            SetOrdProp(Obj, P, Int64(TextToShortCut(V) & 0xFFFF));
          else
            TrSetInteger(Obj, P, V);
          break;
        case tkEnumeration: {
          Int64 Value;
          // A name the enumeration lacks leaves the property as it was.
          if (TrEnumValue(P, V, Value)) SetOrdProp(Obj, P, Value);
          break;
        }
        case tkSet: SetSetProp(Obj, P, V); break;
        // Only text kinds get here, as TrIsSimple has let through nothing else beyond the kinds
        // handled above.
        default: SetStrProp(Obj, P, TrLineBreaks(V)); break;
      }
    } catch (const Exception& E) {
      FLastError = E.Message();  // this attribute only; the next one follows
    }
  }
}

void TKxTranslator::ApplyNested(TObject* Obj, TKxSimpleXMLElem* Elem) {
  if (!Obj) return;
  // A collection's child elements stand for items, not properties, so they must not be looked up
  // by property name.
  if (IsObject(Obj->ClassType(), "TCollection")) {
    ApplyCollection(Obj, Elem);
    return;
  }
  TClass Cls = Obj->ClassType();
  for (Integer I = 0; I < Elem->GetItems()->Count(); ++I) {
    TKxSimpleXMLElem* Child = Elem->GetItems()->Item(I);
    try {
      if (Child->GetName().empty()) continue;
      PPropInfo P = GetPropInfo(Obj, Child->GetName());
      if (!P || !P->IsWritable() || InSkipList(Cls, P->Name) || !Allowed(P->Name)) continue;
      // Here the value is the element's own text, where ApplyAttributes takes it from an
      // attribute.
      const String& V = Child->GetValue();
      switch (P->Kind()) {
        case tkInteger: TrSetInteger(Obj, P, V); break;
        case tkEnumeration: {
          Int64 Value;
          if (TrEnumValue(P, V, Value)) SetOrdProp(Obj, P, Value);
          break;
        }
        case tkString:
        case tkLString:
        case tkUString: SetStrProp(Obj, P, TrLineBreaks(V)); break;
        case tkSet: SetSetProp(Obj, P, V); break;
        case tkClass:
          // Descends into the nested object, attributes first and then its child elements, as deep
          // as the XML goes. Objects that are components are left alone, as in the writer.
          if (TObject* Sub = GetObjectProp(Obj, P); Sub && !IsObject(Sub->ClassType(), "TComponent")) {
            ApplyAttributes(Sub, Child);
            ApplyNested(Sub, Child);
          }
          break;
        default: break;
      }
    } catch (const Exception& E) {
      FLastError = E.Message();
    }
  }
}

void TKxTranslator::ApplyCollection(TObject* Coll, TKxSimpleXMLElem* Elem) {
  auto* C = static_cast<TCollection*>(Coll);
  for (Integer I = 0; I < Elem->GetItems()->Count(); ++I) {
    TKxSimpleXMLElem* Child = Elem->GetItems()->Item(I);
    // A missing Index reads as -1 and is refused by the next test. Items are only changed, never
    // added: with three items, Index 3 is passed over.
    Int64 Index = Child->GetProperties()->IntValue("Index", -1);
    if (Index < 0 || Index >= C->Count()) continue;
    TCollectionItem* Item = C->GetItem(Integer(Index));
    ApplyAttributes(Item, Child);
    ApplyNested(Item, Child);
  }
}

void TKxTranslator::ApplyStrings(TObject* List, TKxSimpleXMLElem* Elem) {
  auto* L = static_cast<TStrings*>(List);
  TKxSimpleXMLElems* Items = Elem->GetItems();
  // A CDATA section as first child replaces the whole list, so the number of lines may change.
  // Without one, lines are set singly by Index and the count stays as it is.
  if (Items->Count() > 0 && dynamic_cast<TKxSimpleXMLElemCData*>(Items->Item(0))) {
    L->SetTextStr(Items->Item(0)->GetValue());
    return;
  }
  for (Integer I = 0; I < Items->Count(); ++I) {
    TKxSimpleXMLProps* A = Items->Item(I)->GetProperties();
    if (!A->ItemNamed("Index")) continue;
    Int64 Index = A->IntValue("Index", -1);
    if (Index >= 0 && Index < L->Count()) L->Put(Integer(Index), A->Value("Value"));
  }
}

void TKxTranslator::ApplyTreeNodes(TObject* Nodes, TKxSimpleXMLElem* Elem) {
  auto* N = static_cast<TTreeNodes*>(Nodes);
  for (Integer I = 0; I < Elem->GetItems()->Count(); ++I) {
    TKxSimpleXMLProps* A = Elem->GetItems()->Item(I)->GetProperties();
    Int64 Index = A->IntValue("Index", -1);
    // Only nodes that exist get a new text; the shape of the tree is never changed.
    if (Index < 0 || Index >= N->Count()) continue;
    if (TTreeNode* Node = N->Item(Integer(Index))) Node->SetText(A->Value("Value"));
  }
}

void TKxTranslator::ApplyListItems(TObject* Items, TKxSimpleXMLElem* Elem) {
  auto* L = static_cast<TListItems*>(Items);
  for (Integer I = 0; I < Elem->GetItems()->Count(); ++I) {
    TKxSimpleXMLProps* A = Elem->GetItems()->Item(I)->GetProperties();
    Int64 Index = A->IntValue("Index", -1);
    // Column must be given: without it the value is -1 and the element is ignored, rather than
    // taken for the caption.
    Int64 Column = A->IntValue("Column", -1);
    if (Index < 0 || Index >= L->Count() || Column < 0) continue;
    TListItem* Item = L->Item(Integer(Index));
    if (!Item) continue;
    if (Column == 0) {
      Item->SetCaption(A->Value("Value"));
    } else {
      TStrings* Sub = Item->GetSubItems();
      // Column 1 is the first subitem, hence the minus one. With two subitems, Column 2 sets the
      // entry at 1, while Column 3 is dropped because 2 is not below the count.
      if (Sub && Column - 1 < Sub->Count()) Sub->Put(Integer(Column - 1), A->Value("Value"));
    }
  }
}

void TKxTranslator::TranslateComponent(TComponent* AComponent, TKxSimpleXMLElem* Elem) {
  if (!AComponent || !Elem) return;
  TClass Cls = AComponent->ClassType();
  if (IsObject(Cls, "TKxTranslatorStrings")) {
    auto* S = static_cast<TKxTranslatorStrings*>(AComponent);
    for (Integer I = 0; I < Elem->GetItems()->Count(); ++I) {
      TKxSimpleXMLProps* A = Elem->GetItems()->Item(I)->GetProperties();
      // Bindings are found by name, so the order of the elements does not matter; a name the
      // program has not bound is ignored.
      Integer Index = S->IndexOf(A->Value("Name"));
      if (Index >= 0) S->SetString(Index, TrLineBreaks(A->Value("Value")));
    }
    return;
  }
  // Each component has its own try: an error in an owned component is caught in the nested call,
  // and its siblings are still translated.
  try {
    if (!InSkipList(Cls)) ApplyAttributes(AComponent, Elem);
    // A "Variables" element goes to the next strings component of the
    // owner when no component bears that name, the way the writer names
    // every strings component.
    std::vector<TComponent*> StringsLeft;
    for (Integer J = 0; J < AComponent->ComponentCount(); ++J)
      if (IsObject(AComponent->Components(J)->ClassType(), "TKxTranslatorStrings"))
        StringsLeft.push_back(AComponent->Components(J));
    for (Integer I = 0; I < Elem->GetItems()->Count(); ++I) {
      TKxSimpleXMLElem* Child = Elem->GetItems()->Item(I);
      const String& Name = Child->GetName();
      if (Name.empty()) continue;
      TComponent* Owned = nullptr;
      // Owned components are tried before properties, so an element that bears the name of both
      // goes to the component.
      for (Integer J = 0; J < AComponent->ComponentCount() && !Owned; ++J)
        if (SameText(AComponent->Components(J)->Name(), Name)) Owned = AComponent->Components(J);
      if (!Owned && Name == "Variables" && !StringsLeft.empty()) Owned = StringsLeft.front();
      if (Owned) {
        // Takes the component off the waiting list whichever way it was found. With two unmatched
        // "Variables" elements and two strings components, the first element fills the first
        // component and the second fills the next.
        StringsLeft.erase(std::remove(StringsLeft.begin(), StringsLeft.end(), Owned), StringsLeft.end());
        TranslateComponent(Owned, Child);
        continue;
      }
      PPropInfo P = GetPropInfo(AComponent, Name);
      // At this level only class properties are read from elements; the component's simple
      // properties come from its attributes.
      if (!P || P->Kind() != tkClass || !P->IsWritable() || InSkipList(Cls, P->Name) || !Allowed(P->Name)) continue;
      TObject* V = GetObjectProp(AComponent, P);
      // A reference to another component is not the component's own text
      // (the writer leaves it out): a file does not reach through it.
      if (!V || IsObject(V->ClassType(), "TComponent")) continue;
      // Lists, nodes and list items need their own appliers because their elements address entries
      // by Index. The last branch takes everything else, collections included, which ApplyNested
      // passes on to ApplyCollection.
      if (IsObject(V->ClassType(), "TStrings"))
        ApplyStrings(V, Child);
      else if (IsObject(V->ClassType(), "TTreeNodes"))
        ApplyTreeNodes(V, Child);
      else if (IsObject(V->ClassType(), "TListItems"))
        ApplyListItems(V, Child);
      else {
        ApplyAttributes(V, Child);
        ApplyNested(V, Child);
      }
    }
  } catch (const Exception& E) {
    // What was applied stays applied; the rest of this component is left.
    FLastError = E.Message();
  }
}

void TKxTranslator::TranslateApplication() {
  TKxSimpleXMLElem* Root = FXML->GetRoot();
  // First takes the root itself as the application's element, so forms that the application owns
  // can stand directly below the root under their names.
  TranslateComponent(Application, Root);
  // The file written for the application holds it one level down, in the
  // element named after its title.
  if (Application && !Application->Title.empty() && SameText(Root->GetName(), "Translation"))
    if (TKxSimpleXMLElem* E = Root->GetItems()->ItemNamed(Application->Title)) TranslateComponent(Application, E);
}

bool TKxTranslator::Translate(const String& FileName) {
  // A failed load returns before any object has been touched.
  if (!Load([&] { FXML->LoadFromFile(FileName); })) return false;
  TranslateApplication();
  return true;
}

bool TKxTranslator::Translate(TStream* Stream) {
  if (!Load([&] { FXML->LoadFromStream(Stream); })) return false;
  TranslateApplication();
  return true;
}

bool TKxTranslator::TranslateString(const String& S) {
  if (!Load([&] { FXML->LoadFromString(S); })) return false;
  TranslateApplication();
  return true;
}

namespace {
bool TrEachForm(TKxTranslator& T) {
  // Without a Screen there are no forms to translate, which counts as success.
  if (!Screen) return true;
  try {
    // The cast selects the overload that takes a form and uses the loaded document. An exception
    // ends the loop, and the forms already done keep their new texts.
    for (Integer I = 0; I < Screen->FormCount(); ++I) T.Translate(static_cast<TCustomForm*>(Screen->Forms(I)));
  } catch (const Exception&) {
    return false;
  }
  return true;
}
}  // namespace

bool TKxTranslator::TranslateScreen(const String& FileName) {
  // The file is loaded once for all forms, and the forms are reached only if that worked.
  return Load([&] { FXML->LoadFromFile(FileName); }) && TrEachForm(*this);
}

bool TKxTranslator::TranslateScreen(TStream* Stream) {
  return Load([&] { FXML->LoadFromStream(Stream); }) && TrEachForm(*this);
}

bool TKxTranslator::TranslateScreenString(const String& S) {
  return Load([&] { FXML->LoadFromString(S); }) && TrEachForm(*this);
}

bool TKxTranslator::Translate(const String& FileName, TCustomForm* Form) {
  if (!Load([&] { FXML->LoadFromFile(FileName); })) return false;
  // Load guards only the loading, so errors from translating the form need this second try to
  // become a false result as well.
  try {
    Translate(Form);
  } catch (const Exception& E) {
    return Fail(E.Message());
  }
  return true;
}

void TKxTranslator::Translate(TStream* Stream, TCustomForm* Form) {
  // Does not go through Load: an exception reaches the caller, and FLastError is not cleared
  // first.
  FXML->LoadFromStream(Stream);
  Translate(Form);
}

void TKxTranslator::TranslateString(const String& S, TCustomForm* Form) {
  FXML->LoadFromString(S);
  Translate(Form);
}

void TKxTranslator::Translate(TCustomForm* Form) {
  if (!Form) return;
  String Name = Form->Name();
  // Cuts the name at its first underscore, so "MainForm_1" and "MainForm_2" both use the element
  // "MainForm". A form named "Edit_Order" is looked up as "Edit".
  size_t Cut = Name.find('_');
  if (Cut != String::npos) Name.resize(Cut);
  // The search covers the whole document, so the element may lie at any depth; a form without one
  // stays as it is.
  if (TKxSimpleXMLElem* E = FindItemNamed(nullptr, Name, true)) TranslateComponent(Form, E);
}

String TKxTranslator::Translate(const String& Category, const String& Item) {
  TKxSimpleXMLElem* C = FindItemNamed(nullptr, Category, true);
  if (!C) return String();
  // The search begins with the category element itself, so an Item equal to Category returns that
  // element.
  TKxSimpleXMLElem* I = FindItemNamed(C, Item, true);
  if (!I) return String();
  // The element's own text comes first and the Value attribute is used only when that text is
  // empty. A missing category or item gives an empty string.
  if (!I->GetValue().empty()) return I->GetValue();
  return I->GetProperties()->Value("Value");
}

}  // namespace kx
