// The vertical data grid.
#include "KxcVertDBGrid.h"

#include <algorithm>

#include "vcl/ComponentWatch.h"
#include "win/Windows.h"

namespace kx {

class TKxcCustomVertDBSGrid::TLink : public TDataLink {
 public:
  explicit TLink(TKxcCustomVertDBSGrid* Grid) : FGrid(Grid) { SetVisualControl(true); }

 protected:
  void ActiveChanged() override { FGrid->LinkChanged(); }
  void DataSetChanged() override { FGrid->LinkChanged(); }
  void DataSetScrolled(Integer) override { FGrid->LinkChanged(); }
  void LayoutChanged() override { FGrid->LinkChanged(); }
  void RecordChanged(TField* Field) override {
    if (!Field) FGrid->LinkChanged();
    else if (!FGrid->FInternal) FGrid->LinkChanged();
  }
  // Called as the record is written (post, scroll, check of browse mode).
  void UpdateData() override { FGrid->LinkUpdateData(); }

 private:
  TKxcCustomVertDBSGrid* FGrid;
};

namespace {
bool IsStringType(TFieldType T) {
  return T == ftString || T == ftWideString || T == ftFixedChar || T == ftFixedWideChar || T == ftMemo ||
         T == ftWideMemo || T == ftFmtMemo || T == ftGuid;
}
bool IsFloatType(TFieldType T) { return T == ftFloat || T == ftCurrency || T == ftBCD || T == ftFMTBcd; }
bool IsIntegerType(TFieldType T) {
  return T == ftSmallint || T == ftInteger || T == ftWord || T == ftLargeint || T == ftAutoInc;
}

// Counts the grid's own work on the dataset, so its data events do not
// refill the rows under the edit. The dataset's handlers (before and after
// edit or post) may free the grid: the count is then left alone.
struct TInternalScope {
  TComponentWatch Watch;
  Integer& N;
  TInternalScope(TComponent* Grid, Integer& AN) : Watch(Grid), N(AN) { ++N; }
  ~TInternalScope() {
    if (!Watch.Gone()) --N;
  }
};
}  // namespace

TKxcCustomVertDBSGrid::TKxcCustomVertDBSGrid(TComponent* AOwner)
    : TKxcStringGrid(AOwner), FLink(std::make_unique<TLink>(this)) {
  SetColCount(2);
  // Every row is a field: only column 0 (the captions) is fixed.
  SetFixedRows(0);
  SetRowCount(1);
  // The captions name the fields, down column 0 (along the first row they
  // would write over the first field's value).
  SetVertCaptions(true);
}

TKxcCustomVertDBSGrid::~TKxcCustomVertDBSGrid() {
  FInternal = 1;
  FLink->SetDataSource(nullptr);
}

TDataSource* TKxcCustomVertDBSGrid::GetDataSource() const { return FLink->DataSource(); }

void TKxcCustomVertDBSGrid::SetDataSource(TDataSource* Value) {
  if (Value == FLink->DataSource()) return;
  if (TDataSource* Old = FLink->DataSource()) Old->RemoveFreeNotification(this);
  FEditRow = -1;
  FLink->SetDataSource(Value);
  if (Value) Value->FreeNotification(this);
  LinkChanged();
}

void TKxcCustomVertDBSGrid::Notification(TComponent* AComponent, TOperation Operation) {
  TKxcStringGrid::Notification(AComponent, Operation);
  if (Operation == opRemove && FLink && AComponent == FLink->DataSource()) {
    FEditRow = -1;
    FLink->SetDataSource(nullptr);
    LinkChanged();
  }
}

TDataSet* TKxcCustomVertDBSGrid::GetDataSet() const { return FLink->DataSource() ? FLink->DataSet() : nullptr; }

// The rows are about to stand for other fields: an edit typed for a row
// goes into the field it was typed for first.
bool TKxcCustomVertDBSGrid::SettleEdit() {
  if (FEditRow < 0) return true;
  TComponentWatch Watch(this);
  SaveEditTextToDB();
  if (Watch.Gone()) return false;
  HideMemo();
  return true;
}

void TKxcCustomVertDBSGrid::SetShowFromFieldNo(Word V) {
  if (!SettleEdit()) return;
  FShowFromFieldNo = V;
  FillGridWithData();
}

void TKxcCustomVertDBSGrid::SetNumFieldsToShow(Word V) {
  if (!SettleEdit()) return;
  FNumFieldsToShow = V;
  FillGridWithData();
}

TField* TKxcCustomVertDBSGrid::FieldOfRow(Integer ARow) const {
  TDataSet* DS = GetDataSet();
  if (!DS || !DS->Active() || ARow < 0 || ARow >= FNumFieldsToShow) return nullptr;
  const Integer I = FShowFromFieldNo + ARow;
  return I < DS->FieldCount() ? DS->Fields()->GetField(I) : nullptr;
}

void TKxcCustomVertDBSGrid::HideMemo() {
  if (Editor() && Editor()->GetVisible()) {
    Editor()->SetVisible(false);
    if (Editor()->Focused() && CanFocus()) SetFocus();
  }
}

void TKxcCustomVertDBSGrid::LinkChanged() {
  if (FInternal || ComponentState().Contains(csDestroying)) return;
  // Another record (or another dataset): an edit typed for the old one is
  // not carried over.
  FEditRow = -1;
  FEditText.clear();
  FOwnChanges = false;
  HideMemo();
  FillGridWithData();
}

void TKxcCustomVertDBSGrid::FillGridWithData() {
  if (ComponentState().Contains(csDestroying)) return;
  TDataSet* DS = GetDataSet();
  const Integer Avail = DS && DS->Active() ? std::max<Integer>(0, DS->FieldCount() - FShowFromFieldNo) : 0;
  const Integer N = std::min<Integer>(Avail, FNumFieldsToShow);
  if (N == 0) {
    // The framework's grid keeps one row: it stays empty and stands for no
    // field.
    HideMemo();
    SetRowCount(1);
    SetCells(0, 0, String());
    SetCells(1, 0, String());
    ApplyCaptions();
    Invalidate();
    return;
  }
  if (RowCount() != N) SetRowCount(N);
  const bool Empty = DS->IsEmpty() && DS->State() != dsInsert;
  for (Integer R = 0; R < N; ++R) {
    TField* F = DS->Fields()->GetField(FShowFromFieldNo + R);
    if (R >= GetCaptions()->Count()) SetCells(0, R, F->GetDisplayLabel());
    if (R == FEditRow) continue;
    SetCells(1, R, Empty ? String() : F->AsString());
  }
  ApplyCaptions();
  Invalidate();
}

void TKxcCustomVertDBSGrid::SetDataToField(TField* Field, const String& Text) {
  if (!Field) return;
  const TFieldType T = Field->DataType();
  if (IsStringType(T)) {
    Field->SetAsString(Text);
  } else if (Text.empty()) {
    Field->Clear();
  } else if (IsFloatType(T)) {
    Field->SetAsFloat(StrToFloat(Text));
  } else if (IsIntegerType(T)) {
    Field->SetAsString(IntToStr(StrToInt64(Text)));
  } else {
    // Booleans, dates, times and the rest: the field's own text conversion.
    Field->SetText(Text);
  }
}

String TKxcCustomVertDBSGrid::GetDataFromField(TField* Field) {
  if (!Field || Field->IsNull()) return String();
  const TFieldType T = Field->DataType();
  if (IsFloatType(T)) return FloatToStr(Field->AsFloat());
  return Field->AsString();
}

bool TKxcCustomVertDBSGrid::PendingDiffers() const {
  TField* F = FieldOfRow(FEditRow);
  if (!F) return false;
  TDataSet* DS = GetDataSet();
  const bool Empty = DS->IsEmpty() && DS->State() != dsInsert;
  return (Empty ? String() : F->AsString()) != FEditText;
}

void TKxcCustomVertDBSGrid::StartEdit() {
  TDataSet* DS = GetDataSet();
  if (!DS || DS->State() == dsEdit || DS->State() == dsInsert) return;
  if (FLink->ReadOnly()) return;
  TInternalScope Scope(this, FInternal);
  // As the data link edits, through the data source (whose AfterEdit may
  // free the grid and its link).
  if (TDataSource* S = FLink->DataSource()) S->Edit();
}

bool TKxcCustomVertDBSGrid::CanEditCell(Integer ACol, Integer ARow) {
  if (ACol != 1) return false;
  TField* F = FieldOfRow(ARow);
  TDataSet* DS = GetDataSet();
  if (!F || !DS || !DS->CanModify() || FLink->ReadOnly()) return false;
  if (F->FieldKind() != fkData || F->GetReadOnly() || !F->CanModify()) return false;
  // A data source that does not edit by itself leaves a browsed record
  // alone, as every data-aware control does.
  if (!GetDataSource()->GetAutoEdit() && DS->State() != dsEdit && DS->State() != dsInsert) return false;
  return true;
}

bool TKxcCustomVertDBSGrid::CanEditModify() { return CanEditCell(Col(), Row()); }

void TKxcCustomVertDBSGrid::SetEditText(Integer ACol, Integer ARow, const String& Value) {
  if (FSkip) {
    // The text handed back as the edit closes after Esc is dropped.
    FSkip = false;
    return;
  }
  if (ACol != 1 || !FieldOfRow(ARow)) return;
  TComponentWatch Watch(this);
  if (FEditRow >= 0 && FEditRow != ARow && PendingDiffers()) SaveEditTextToDB();
  if (Watch.Gone()) return;
  FEditText = Value;
  FEditRow = ARow;
  if (PendingDiffers()) StartEdit();
  if (Watch.Gone()) return;
  TKxcStringGrid::SetEditText(ACol, ARow, Value);
}

void TKxcCustomVertDBSGrid::LinkUpdateData() {
  // The record is being written: the pending text goes into its field.
  if (FEditRow < 0 || !PendingDiffers()) return;
  TInternalScope Scope(this, FInternal);
  SetDataToField(FieldOfRow(FEditRow), FEditText);
}

void TKxcCustomVertDBSGrid::SaveEditTextToDB() {
  TDataSet* DS = GetDataSet();
  if (FEditRow < 0 || !DS) return;
  TComponentWatch Watch(this);
  if (PendingDiffers()) {
    StartEdit();
    if (Watch.Gone()) return;
    TInternalScope Scope(this, FInternal);
    const bool Others = DS->Modified() && !FOwnChanges;
    SetDataToField(FieldOfRow(FEditRow), FEditText);
    if (Watch.Gone()) return;
    // Until posted, the record's changes are the grid's own unless another
    // control had changed it before: Esc may then cancel them.
    FOwnChanges = !Others;
    DS->Post();
  } else if (DS->State() == dsEdit || DS->State() == dsInsert) {
    TInternalScope Scope(this, FInternal);
    DS->Post();
  }
  if (Watch.Gone()) return;
  FOwnChanges = false;
  FEditRow = -1;
  FEditText.clear();
  FillGridWithData();
}

void TKxcCustomVertDBSGrid::UndoEditText() {
  if (FEditRow < 0) return;
  const Integer R = FEditRow;
  FEditRow = -1;
  FEditText.clear();
  TDataSet* DS = GetDataSet();
  // An edit that changed nothing else is cancelled; so is one whose only
  // changes are the grid's own, written for a post that was refused.
  const bool Own = FOwnChanges;
  FOwnChanges = false;
  if (DS && (DS->State() == dsEdit || DS->State() == dsInsert) && (!DS->Modified() || Own)) {
    TComponentWatch Watch(this);
    {
      TInternalScope Scope(this, FInternal);
      DS->Cancel();
    }
    if (Watch.Gone()) return;
  }
  if (TField* F = FieldOfRow(R)) SetCells(1, R, DS->IsEmpty() && DS->State() != dsInsert ? String() : GetDataFromField(F));
}

bool TKxcCustomVertDBSGrid::SelectCell(Integer ACol, Integer ARow) {
  // Moving to another row writes the edit of the row left.
  if (FEditRow >= 0 && ARow != FEditRow && PendingDiffers()) {
    TComponentWatch Watch(this);
    SaveEditTextToDB();
    if (Watch.Gone()) return false;
  }
  return TKxcStringGrid::SelectCell(ACol, ARow);
}

void TKxcCustomVertDBSGrid::CMChildKeyVert(TMessage& M) {
  const Integer Key = Integer(M.WParam);
  if (Key == VK_RETURN && Editor() && Editor()->GetVisible()) {
    M.Result = 1;
    TComponentWatch Watch(this);
    SaveEditTextToDB();
    if (Watch.Gone()) return;
    HideMemo();
    M.Result = 1;
    return;
  }
  if (Key == VK_ESCAPE && Editor() && Editor()->GetVisible()) {
    const Integer R = FEditRow;
    M.Result = 1;
    TComponentWatch Watch(this);
    UndoEditText();
    if (Watch.Gone()) return;
    HideMemo();
    if (R >= 0) InvalidateRow(R);
    M.Result = 1;
    return;
  }
  inherited::Dispatch(M);
}

void TKxcCustomVertDBSGrid::KeyDown(Word& Key, TShiftState Shift) {
  switch (Key) {
    case VK_RETURN: {
      TComponentWatch Watch(this);
      SaveEditTextToDB();
      if (!Watch.Gone()) TKxcStringGrid::KeyDown(Key, Shift);
      return;
    }
    case VK_ESCAPE:
      if (InplaceEditor() && InplaceEditor()->Visible()) {
        FSkip = true;
        UndoEditText();
      }
      Key = 0;
      return;
    case VK_LEFT:
    case VK_RIGHT:
      if (TInplaceEdit* E = InplaceEditor(); E && E->Visible()) {
        if (Key == VK_RIGHT) E->SetSelStart(E->GetSelLength());
        E->SetSelLength(0);
      }
      Key = 0;
      return;
    default:
      TKxcStringGrid::KeyDown(Key, Shift);
  }
}

void TKxcCustomVertDBSGrid::KeyPress(Char& Key) {
  if (Key == '\r') {
    TComponentWatch Watch(this);
    SaveEditTextToDB();
    if (Watch.Gone()) return;
  } else if (Key == '\x1b' && InplaceEditor() && InplaceEditor()->Visible()) {
    // The text the closing editor hands back is dropped: the cell shows the
    // field's again.
    FSkip = true;
    TComponentWatch Watch(this);
    UndoEditText();
    if (Watch.Gone()) return;
    TKxcStringGrid::KeyPress(Key);
    FSkip = false;
    return;
  }
  TKxcStringGrid::KeyPress(Key);
}

void TKxcCustomVertDBSGrid::DoExit() {
  TDataSet* DS = GetDataSet();
  TComponentWatch Watch(this);
  if (DS && (FEditRow >= 0 || DS->State() == dsEdit || DS->State() == dsInsert)) SaveEditTextToDB();
  if (!Watch.Gone()) TKxcStringGrid::DoExit();
}

VCL_CLASS_EX(TKxcCustomVertDBSGrid, TKxcStringGrid, nullptr, (void)0)
VCL_CLASS_EX(TKxcVertDBSGrid, TKxcCustomVertDBSGrid, &DefaultFactory<TKxcVertDBSGrid>, {
  using C = TKxcVertDBSGrid;
  Published<C>(Rec)
      .Redeclare("ColCount")
      .Default(2)
      .Redeclare("RowCount")
      .Default(1)
      .Redeclare("FixedRows")
      .Default(0)
      .Prop("DataSource", &C::GetDataSource, &C::SetDataSource)
      .Prop("ShowFromFieldNo", &C::GetShowFromFieldNo, &C::SetShowFromFieldNo)
      .Default(0)
      .Prop("NumFieldsToShow", &C::GetNumFieldsToShow, &C::SetNumFieldsToShow)
      .Default(100);
})

}  // namespace kx
