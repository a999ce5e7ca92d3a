/*
 * Supplies the text row class and the form fixture that the inspector tests run on. SetUp makes
 * the inspector create TTextItem rows, which turn property data into text and back, and tests then
 * act on them with simulated input at points from NameAt and ValueAt. Shoot renders the inspector
 * and records Origin, and the header's Pixel reads from that stored bitmap. A test therefore has
 * to call Shoot before its first pixel check, and again after a change it wants to see.
 */
#include "InspectorControlSupport.h"

#include "KxInspector.h"

namespace insptest {

VCL_CLASS_EX(TTextItem, TKxCustomInspectorItem, nullptr, (void)0)

namespace {
const bool Registered = [] {
  RegisterInspectorItemClass(TTextItem::StaticClass(), [](TKxCustomInspectorItem* P, TKxCustomInspectorData* D)
                                                           -> TKxCustomInspectorItem* { return new TTextItem(P, D); });
  return true;
}();
}  // namespace

TTextItem::TTextItem(TKxCustomInspectorItem* P, TKxCustomInspectorData* D) : TKxCustomInspectorItem(P, D) {
  (void)Registered;
  // Data and type info may both be null here, as for a row made without a property; such a row
  // gets no value list flag.
  if (D && D->GetTypeInfo() && D->GetTypeInfo()->Kind == tkEnumeration)
    SetFlags(GetFlags() + TInspectorItemFlags{iifValueList});
}

String TTextItem::GetDisplayValue() const {
  TKxCustomInspectorData* D = GetData();
  PTypeInfo T = D->GetTypeInfo();
  switch (T->Kind) {
    case tkInteger: return IntToStr(Integer(D->GetAsOrdinal()));
    case tkEnumeration: return GetEnumName(T, Integer(D->GetAsOrdinal()));
    case tkClass: return "(" + T->Name + ")";
    default: return D->GetAsString();
  }
}

void TTextItem::SetDisplayValue(const String& V) {
  TKxCustomInspectorData* D = GetData();
  PTypeInfo T = D->GetTypeInfo();
  switch (T->Kind) {
    case tkInteger: D->SetAsOrdinal(StrToInt(V)); break;
    case tkEnumeration: {
      // A name outside the enumeration gives a negative ordinal. Throwing before SetAsOrdinal
      // leaves the property as it was.
      Integer E = GetEnumValue(T, V);
      if (E < 0) throw EKxInspector("'" + V + "' is not a value of " + T->Name);
      D->SetAsOrdinal(E);
      break;
    }
    default: D->SetAsString(V); break;
  }
}

void TTextItem::DoGetValueList(TStrings* S) {
  PTypeInfo T = GetData() ? GetData()->GetTypeInfo() : nullptr;
  // The Int64 counter can step past MaxValue without overflowing, even when that is the largest
  // Integer.
  if (T && T->Kind == tkEnumeration)
    for (Int64 I = T->MinValue; I <= T->MaxValue; ++I) S->Add(GetEnumName(T, Integer(I)));
  TKxCustomInspectorItem::DoGetValueList(S);
}

void InspectorUiFixture::SetUp() {
  // With the clock frozen, time moves when AdvanceTickCount is called, which is how Click keeps
  // two presses from merging into a double click.
  FreezeTickCount(true);
  ResetInputState();
  Pump();
  Form = CreateNewForm<TForm>(nullptr);
  Form->SetBounds(100, 100, 640, 420);
  Form->SetName("UiForm");
  Button = new TButton(Form);
  Button->SetName("Button1");
  Button->SetParent(Form);
  Button->SetBounds(400, 20, 90, 30);
  Button->SetCaption("Go");
  Insp = new TKxInspector(Form);
  Insp->SetName("Insp");
  Insp->SetParent(Form);
  Insp->SetBounds(10, 10, 300, 200);
  // Replaces the class the inspector would pick for a row. It has to be in place before a test
  // adds an object; the typed fixture clears it again to get the regular items.
  Insp->BeforeItemCreate = TInspectorItemBeforeCreateEvent(
      [](TObject*, TKxCustomInspectorData*, TClass& C) { C = TTextItem::StaticClass(); });
  Insp->OnItemValueError = TInspectorValueErrorEvent(
      [this](TObject*, TKxCustomInspectorItem*, Exception* E) { Errors.push_back(E->Message()); });
  Form->Show();
  Pump();
}

void InspectorUiFixture::TearDown() {
  // The form owns the button and the inspector, so this frees them too. The tick count is released
  // last, after the remaining messages have been handled.
  delete Form;
  Pump();
  ResetInputState();
  FreezeTickCount(false);
}

// Searches visible rows, so a child of a collapsed category is not found. With duplicate names the
// first one wins; a missing name records a failure and returns null, and the test goes on.
TKxCustomInspectorItem* InspectorUiFixture::Row(const String& Name) {
  for (Integer I = 0; I < Insp->VisibleCount(); ++I)
    if (Insp->VisibleItems(I)->GetDisplayName() == Name) return Insp->VisibleItems(I);
  ADD_FAILURE() << "no row " << Name;
  return nullptr;
}

TPoint InspectorUiFixture::NameAt(Integer Index) {
  // IdxToY counts from the start of the list, so the top row's position is taken off to get client
  // coordinates. With rows of 16, top index 2 and Index 5 this is 80 - 32 + 8 = 56.
  Integer Y = Insp->IdxToY(Index) - Insp->IdxToY(Insp->GetTopIndex()) + Insp->GetItemHeight() / 2;
  return TPoint(Insp->GetDividerAbs() - 20, Y);
}

TPoint InspectorUiFixture::ValueAt(Integer Index) {
  Integer Y = Insp->IdxToY(Index) - Insp->IdxToY(Insp->GetTopIndex()) + Insp->GetItemHeight() / 2;
  return TPoint(Insp->GetDividerAbs() + 30, Y);
}

void InspectorUiFixture::Shoot() {
  Pump();
  Shot = RenderControl(Insp);
  TRect W;
  // Origin is the offset of the client area inside the window rectangle. A frame 2 pixels wide on
  // each side gives (2, 2), which Pixel adds to client coordinates.
  GetWindowRect(Insp->Handle(), W);
  TPoint C = Insp->ClientToScreen(TPoint(0, 0));
  Origin = TPoint(C.X - W.Left, C.Y - W.Top);
}

}  // namespace insptest
