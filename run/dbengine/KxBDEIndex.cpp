// The index combo box.
#include "KxBDEIndex.h"

#include "KxBdeUtils.h"
#include "SysUtils.h"

namespace kx {

// Fills a combo box with the indexes of a TTable reached through a data link and switches the
// table when an entry is picked. Link events and property setters lead to UpdateList, which
// refreshes the index definitions, refills the items and selects the one in force. In the other
// direction Change reads the picked entry through GetIndexFieldName and sets the table's field
// names or index name. Items hold raw TIndexDef pointers that belong to the table, so they must be
// refilled whenever the definitions are rebuilt. FUpdating keeps Change from switching the table
// during a refill.
VCL_ENUM(TKxIdxDisplayMode, dmFieldLabels, dmFieldNames, dmIndexName)
VCL_CLASS_EX(TKxDBIndexCombo, TKxExCustomComboBox, &DefaultFactory<TKxDBIndexCombo>, {
  Published<TKxDBIndexCombo>(Rec)
      .Redeclare("Caption")
      .Stored(false)  // the text is the chosen index
      .Prop("DataSource", &TKxDBIndexCombo::GetDataSource, &TKxDBIndexCombo::SetDataSource)
      .Prop("NoIndexItemName", &TKxDBIndexCombo::GetNoIndexItemName, &TKxDBIndexCombo::SetNoIndexItemName)
      .Prop("EnableNoIndex", &TKxDBIndexCombo::GetEnableNoIndex, &TKxDBIndexCombo::SetEnableNoIndex)
      .Default(0)
      .Prop("DisplayMode", &TKxDBIndexCombo::GetDisplayMode, &TKxDBIndexCombo::SetDisplayMode)
      .Default(Integer(dmFieldLabels))
      .Prop("DropDownCount", &TKxDBIndexCombo::GetDropDownCount, &TKxDBIndexCombo::SetDropDownCount)
      .Default(8)
      .Prop("ItemHeight", &TKxDBIndexCombo::GetItemHeight, &TKxDBIndexCombo::SetItemHeight)
      .Default(16)
      .Prop("Sorted", &TKxDBIndexCombo::GetSorted, &TKxDBIndexCombo::SetSorted)
      .Default(false)
      .Prop("TabStop", &TKxDBIndexCombo::GetTabStop, &TKxDBIndexCombo::SetTabStop)
      .Default(true)
      .Prop("OnChange", &TKxDBIndexCombo::OnChange)
      .Prop("OnDropDown", &TKxDBIndexCombo::OnDropDown)
      .Prop("OnCloseUp", &TKxDBIndexCombo::OnCloseUp)
      .Prop("OnSelect", &TKxDBIndexCombo::OnSelect);
})

namespace {
// The ';'-separated names of List, as one text of Sep-joined items.
String IndexJoinNames(const String& Names, const String& Sep, const std::function<String(const String&)>& Show) {
  String R;
  Integer Pos = 1;
  // ExtractFieldName moves Pos past the name it returns, which ends the loop. Empty names are
  // skipped, so "A;;B" joined with "; " gives "A; B".
  while (Pos <= Integer(Names.size())) {
    String N = ExtractFieldName(Names, Pos);
    if (N.empty()) continue;
    R += (R.empty() ? "" : Sep) + Show(N);
  }
  return R;
}

// Makes field lists comparable in SelectCurrent: "A; B" and "A;B" both become "A;B".
String IndexNormalizedFields(const String& Fields) {
  return IndexJoinNames(Fields, ";", [](const String& N) { return Trim(N); });
}
}  // namespace

void TKxKeyDataLink::ActiveChanged() { FCombo->ActiveChanged(); }
void TKxKeyDataLink::DataSetChanged() { FCombo->ActiveChanged(); }

TKxDBIndexCombo::TKxDBIndexCombo(TComponent* AOwner)
    : TKxExCustomComboBox(AOwner), FDataLink(std::make_unique<TKxKeyDataLink>(this)) {
  ControlStyle.Exclude(csSetCaption);
  SetStyle(csDropDownList);
}

// Unlinks while the combo is still whole, because the link calls back through its raw FCombo
// pointer.
TKxDBIndexCombo::~TKxDBIndexCombo() {
  Destroying();
  FDataLink->SetDataSource(nullptr);
}

TTable* TKxDBIndexCombo::Table() const { return dynamic_cast<TTable*>(FDataLink->DataSet()); }

void TKxDBIndexCombo::SetDataSource(TDataSource* Value) {
  if (DataSource()) DataSource()->RemoveFreeNotification(this);
  FDataLink->SetDataSource(Value);
  if (Value) Value->FreeNotification(this);
  // While the form is being streamed in, the setters only store; Loaded then fills the list once.
  if (!Loading()) ActiveChanged();
}

void TKxDBIndexCombo::SetNoIndexItemName(const String& Value) {
  FNoIndexItemName = Value;
  if (!Loading()) ActiveChanged();
}

void TKxDBIndexCombo::SetEnableNoIndex(bool Value) {
  if (Value == FEnableNoIndex) return;
  FEnableNoIndex = Value;
  if (!Loading()) ActiveChanged();
}

void TKxDBIndexCombo::SetDisplayMode(TKxIdxDisplayMode Value) {
  if (Value == FDisplayMode) return;
  FDisplayMode = Value;
  if (!Loading()) UpdateList();
}

void TKxDBIndexCombo::ActiveChanged() {
  TDataSet* D = FDataLink->DataSet();
  if (Enabled() && D && D->Active() && Table()) {
    UpdateList();
  } else {
    Items()->Clear();
    SetItemIndex(-1);
  }
}

void TKxDBIndexCombo::UpdateList() {
  TDataSet* D = FDataLink->DataSet();
  // Leaves the items alone when disabled or closed; emptying them is the job of ActiveChanged.
  if (!Enabled() || !D || !D->Active()) return;
  Items()->BeginUpdate();
  try {
    if (TTable* T = Table()) {
      FUpdating = true;
      // Refreshing can replace the TIndexDef objects the old items point to, so the refill follows
      // at once.
      T->IndexDefs()->Update();
      FillIndexList(Items());
      SelectCurrent();
    } else {
      Items()->Clear();
    }
  } catch (...) {
    // Without this reset a failed refill would leave Change ignoring the user's picks.
    FUpdating = false;
    Items()->EndUpdate();
    throw;
  }
  Items()->EndUpdate();
  FUpdating = false;
}

void TKxDBIndexCombo::FillIndexList(TStrings* List) {
  List->BeginUpdate();
  try {
    List->Clear();
    TTable* T = Table();
    if (T && T->Active()) {
      // Texts are unique regardless of case: of two indexes shown with the same text, only the
      // first is listed.
      auto Has = [&](const String& S) {
        for (Integer I = 0; I < List->Count(); ++I)
          if (SameText(List->Strings(I), S)) return true;
        return false;
      };
      for (Integer I = 0; I < T->IndexDefs()->Count(); ++I) {
        TIndexDef* Def = T->IndexDefs()->Items(I);
        if (Def->Options().Contains(ixExpression)) continue;
        String Text;
        if (FDisplayMode == dmIndexName) {
          Text = Def->Name();
          // The primary index has no name of its own.
          if (Text.empty() && Def->Options().Contains(ixPrimary) && FEnableNoIndex) Text = FNoIndexItemName;
        } else {
          // With the labels "Last Name" and "First Name", the fields "LNAME;FNAME" show as "Last
          // Name; First Name". A name without a field object is shown as it stands.
          Text = IndexJoinNames(Def->Fields(), "; ", [&](const String& N) {
            TField* F = T->FindField(N);
            if (!F) return N;
            return FDisplayMode == dmFieldLabels ? F->DisplayLabel() : F->FieldName();
          });
        }
        if (!Has(Text)) List->AddObject(Text, Def);
      }
      // The null object marks the no-index entry. It is not added when an unnamed primary index
      // has already taken its text.
      if (FEnableNoIndex && !Has(FNoIndexItemName)) List->AddObject(FNoIndexItemName, nullptr);
    }
  } catch (...) {
    List->EndUpdate();
    throw;
  }
  List->EndUpdate();
}

// Needs a table, which UpdateList has checked. The first entry matching by fields or by index name
// wins; the no-index text is tried only when the table has neither set, and otherwise nothing is
// selected.
void TKxDBIndexCombo::SelectCurrent() {
  TTable* T = Table();
  String Fields = IndexNormalizedFields(T->IndexFieldNames());
  Integer Found = -1;
  for (Integer I = 0; I < Items()->Count() && Found < 0; ++I) {
    auto* Def = static_cast<TIndexDef*>(Items()->Objects(I));
    if (!Def) continue;
    if ((!Fields.empty() && SameText(IndexNormalizedFields(Def->Fields()), Fields)) ||
        (!T->IndexName().empty() && SameText(Def->Name(), T->IndexName())))
      Found = I;
  }
  if (Found < 0 && FEnableNoIndex && T->IndexFieldNames().empty() && T->IndexName().empty())
    Found = Items()->IndexOf(FNoIndexItemName);
  SetItemIndex(Found);
}

bool TKxDBIndexCombo::GetIndexFieldName(String& Value) {
  Value.clear();
  Integer I = ItemIndex();
  if (I < 0) return true;
  auto* Def = static_cast<TIndexDef*>(Items()->Objects(I));
  if (!Def) return true;
  // Field names alone cannot ask for descending order, so such an index is chosen by name. An
  // ascending index on "A;B" returns true with "A;B".
  if (Def->Fields().empty() || Def->Options().Contains(ixDescending)) {
    Value = Def->Name();
    return false;
  }
  Value = Def->Fields();
  return true;
}

void TKxDBIndexCombo::Change() {
  TTable* T = Table();
  if (Enabled() && T && T->Active() && !FUpdating && !Loading()) {
    TBookmark Mark;
    // Only SQL-based databases get a bookmark; for others Mark stays empty and the return to the
    // record below is skipped.
    if (T->Database() && T->Database()->IsSQLBased()) Mark = T->GetBookmark();
    String Value;
    if (GetIndexFieldName(Value)) {
      T->SetIndexFieldNames(Value);
      // The order in force may have been set through either property, so the no-index choice
      // clears both.
      if (Value.empty() && T->IndexDefs()->Count() > 0) T->SetIndexName(String());
    } else {
      if (Value.empty()) T->SetIndexFieldNames(String());
      T->SetIndexName(Value);
    }
    if (!Mark.empty()) SetToBookmark(T, Mark);
  }
  // Runs last, when the table has already been switched, and also when the switch was skipped.
  TKxExCustomComboBox::Change();
}

// Disabling empties the list and enabling refills it, since ActiveChanged tests Enabled.
void TKxDBIndexCombo::EnabledChanged() {
  TKxExCustomComboBox::EnabledChanged();
  if (!Loading()) ActiveChanged();
}

void TKxDBIndexCombo::Loaded() {
  TKxExCustomComboBox::Loaded();
  ActiveChanged();
}

void TKxDBIndexCombo::Notification(TComponent* AComponent, TOperation Operation) {
  TKxExCustomComboBox::Notification(AComponent, Operation);
  if (Operation == opRemove && FDataLink && AComponent == DataSource()) SetDataSource(nullptr);
}

}  // namespace kx
