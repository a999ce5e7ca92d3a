/*
 * Fills a combo box with one field's text from the records of a dataset and keeps the chosen line
 * and the current record together. The link reports dataset events: opening reads the list, a
 * change rebuilds it and a scroll shifts the choice, while Select goes the other way and moves the
 * dataset. Both directions share FChanging, which stops one move from setting off the opposite
 * one. ReadList stores a bookmark for each line it adds, so FBookmarks and Items must be filled
 * and cleared together.
 */
#include "KxDBSearchComboBox.h"

#include "FlagGuard.h"
#include "KxDBPublished.internal.h"
#include "TypInfo.h"

namespace kx {

// The link and the custom combo box are registered without a factory; the final class has one. The
// custom class publishes the three data properties, and the final class adds those of an ordinary
// combo box.
VCL_CLASS_EX(TKxSearchComboBoxLink, TDataLink, nullptr, (void)0)
VCL_CLASS_EX(TKxDBCustomSearchComboBox, TKxCustomComboBox, nullptr, {
  Published<TKxDBCustomSearchComboBox>(Rec)
      .Prop("DataField", &TKxDBCustomSearchComboBox::GetDataField, &TKxDBCustomSearchComboBox::SetDataField)
      .Prop("DataResult", &TKxDBCustomSearchComboBox::GetDataResult, &TKxDBCustomSearchComboBox::SetDataResult)
      .Prop("DataSource", &TKxDBCustomSearchComboBox::GetDataSource, &TKxDBCustomSearchComboBox::SetDataSource);
})
VCL_CLASS_EX(TKxDBSearchComboBox, TKxDBCustomSearchComboBox, &DefaultFactory<TKxDBSearchComboBox>, {
  Published<TKxDBSearchComboBox>(Rec)
      .Prop("AutoComplete", &TKxDBSearchComboBox::GetAutoComplete, &TKxDBSearchComboBox::SetAutoComplete)
      .Default(true)
      .Prop("AutoDropDown", &TKxDBSearchComboBox::GetAutoDropDown, &TKxDBSearchComboBox::SetAutoDropDown)
      .Default(false)
      .Prop("OnChange", &TKxDBSearchComboBox::OnChange)
      .Prop("OnSelect", &TKxDBSearchComboBox::OnSelect)
      .Prop("CharCase", &TKxDBSearchComboBox::GetCharCase, &TKxDBSearchComboBox::SetCharCase).Default(ecNormal)
      .Prop("DropDownCount", &TKxDBSearchComboBox::GetDropDownCount, &TKxDBSearchComboBox::SetDropDownCount)
      .Default(8)
      .Prop("ItemHeight", &TKxDBSearchComboBox::GetItemHeight, &TKxDBSearchComboBox::SetItemHeight)
      .Prop("MaxLength", &TKxDBSearchComboBox::GetMaxLength, &TKxDBSearchComboBox::SetMaxLength).Default(0)
      .Prop("ParentColor", &TKxDBSearchComboBox::GetParentColor, &TKxDBSearchComboBox::SetParentColor).Default(false)
      .Prop("Style", &TKxDBSearchComboBox::GetStyle, &TKxDBSearchComboBox::SetStyle).Default(csDropDown)
      .Prop("TabStop", &TKxDBSearchComboBox::GetTabStop, &TKxDBSearchComboBox::SetTabStop).Default(true)
      .Prop("Text", &TKxDBSearchComboBox::GetCaptionProp, &TKxDBSearchComboBox::SetCaption)
      .Prop("OnCloseUp", &TKxDBSearchComboBox::OnCloseUp)
      .Prop("OnDrawItem", &TKxDBSearchComboBox::OnDrawItem)
      .Prop("OnDropDown", &TKxDBSearchComboBox::OnDropDown)
      .Prop("OnMeasureItem", &TKxDBSearchComboBox::OnMeasureItem)
      .Prop("OnParentColorChange", &TKxDBSearchComboBox::OnParentColorChange);
  Published<TKxDBSearchComboBox> P(Rec);
  P.Prop("PopupMenu", &TKxDBSearchComboBox::GetPopupMenu, &TKxDBSearchComboBox::SetPopupMenu);
  dbctl::PublishFlat(Rec, true);
})

void TKxSearchComboBoxLink::ActiveChanged() {
  // Closing drops the field pointer, which may not outlive the open dataset, and the bookmarks
  // with it.
  if (!Active()) {
    FDataField = nullptr;
    FComboBox->ClearList();
    return;
  }
  // A null field means that nothing was resolved for this opening. A name set while the dataset
  // was closed was merely stored, and is looked up here.
  if (!FDataField) {
    FComboBox->ResolveField();
    FComboBox->ReadList();
  }
}

void TKxSearchComboBoxLink::DataSetChanged() {
  // Rebuilding walks the dataset and can raise further change events, so FInChange blocks a second
  // rebuild inside the first. FChanging skips the events caused by the combo box's own move.
  if (FInChange || FComboBox->FChanging || !DataSet()) return;
  TFlagGuard G(FInChange);
  FComboBox->RebuildList();
}

void TKxSearchComboBoxLink::DataSetScrolled(Integer Distance) {
  if (Distance == 0 || FComboBox->FChanging) return;
  TFlagGuard G(FComboBox->FChanging);
  FComboBox->SetItemIndex(FComboBox->GetItemIndex() + Distance);
}

TKxDBCustomSearchComboBox::TKxDBCustomSearchComboBox(TComponent* AOwner)
    : TKxCustomComboBox(AOwner), FDataLink(std::make_unique<TKxSearchComboBoxLink>(this)) {}

TKxDBCustomSearchComboBox::~TKxDBCustomSearchComboBox() {
  ClearList();
  FDataLink.reset();
}

void TKxDBCustomSearchComboBox::Notification(TComponent* AComponent, TOperation Operation) {
  TKxCustomComboBox::Notification(AComponent, Operation);
  // Lets go of a data source that is being freed, so that the link does not keep a dangling
  // pointer.
  if (Operation == opRemove && FDataLink && AComponent == GetDataSource()) SetDataSource(nullptr);
}

void TKxDBCustomSearchComboBox::ResolveField() {
  TDataSet* D = FDataLink->DataSet();
  FDataLink->FDataField = D && !FDataLink->FDataFieldName.empty() ? D->FieldByName(FDataLink->FDataFieldName) : nullptr;
}

void TKxDBCustomSearchComboBox::SetDataField(const String& V) {
  FDataLink->FDataFieldName = V;
  if (!FDataLink->Active()) return;
  ResolveField();
  // An empty name resolves to null. The rebuild then clears the old lines and reads no new ones.
  RebuildList();
}

void TKxDBCustomSearchComboBox::Refresh() { RebuildList(); }

void TKxDBCustomSearchComboBox::RebuildList() {
  // Walking the records would post the one being edited: while a record is
  // edited the list waits for the dataset's next change (the record posted
  // or cancelled), which rebuilds it.
  if (TDataSet* D = FDataLink->DataSet()) {
    TDataSetState S = D->State();
    if (S == dsEdit || S == dsInsert || S == dsSetKey) return;
  }
  // ReadList also clears, but only after its own checks. Clearing here is what empties the list
  // when there is no field or the dataset is closed.
  ClearList();
  ReadList();
}

void TKxDBCustomSearchComboBox::ClearList() {
  FBookmarks.clear();
  if (!ComponentState().Contains(csDestroying)) Items()->Clear();
}

// Walks the dataset once from the first record and then returns to the record it started on.
// Controls are disabled meanwhile so that they do not follow the walk, and are enabled again on
// failure too, since the two calls must balance.
void TKxDBCustomSearchComboBox::ReadList() {
  TField* F = FDataLink->FDataField;
  TDataSet* D = FDataLink->DataSet();
  if (!F || !D || !D->Active()) return;
  ClearList();
  TBookmark Current = D->GetBookmark();
  Integer Found = -1;
  D->DisableControls();
  try {
    D->First();
    while (!D->Eof()) {
      TBookmark B = D->GetBookmark();
      // The position is taken before the bookmark is added: if the third record is the current
      // one, two bookmarks are stored and Found becomes 2. It stays -1 when no record matches,
      // which leaves no line chosen.
      if (Found < 0 && B == Current) Found = Integer(FBookmarks.size());
      FBookmarks.push_back(B);
      Items()->Add(F->DisplayText());
      D->Next();
    }
    if (!Current.empty()) D->GotoBookmark(Current);
  } catch (...) {
    D->EnableControls();
    throw;
  }
  D->EnableControls();
  SetItemIndex(Found);
}

void TKxDBCustomSearchComboBox::Select() {
  TDataSet* D = FDataLink->DataSet();
  Integer I = GetItemIndex();
  // The index is checked against the bookmarks, as a line without one has no record to go to. The
  // guard ends before the inherited Select, so the dataset is already on the chosen record when
  // that runs.
  if (!FChanging && I >= 0 && I < Integer(FBookmarks.size()) && D && FDataLink->FDataField) {
    TFlagGuard G(FChanging);
    D->GotoBookmark(FBookmarks[size_t(I)]);
  }
  TKxCustomComboBox::Select();
}

// Looks up the record whose field equals the text and returns its DataResult value, without moving
// the dataset. The result is Null when there is no dataset or no DataResult name.
Variant TKxDBCustomSearchComboBox::GetResult() {
  TDataSet* D = FDataLink->DataSet();
  if (!D || FDataResult.empty()) return Null();
  return D->Lookup(GetDataField(), GetText(), FDataResult);
}

}  // namespace kx
