// Lookup list box and lookup combo box.
#include "db/DBCtrls.internal.h"

#include <algorithm>
#include <limits>

#include "vcl/ComponentWatch.h"
#include "vcl/Forms.h"

namespace vcl {

using namespace dbctrls;

namespace {

// Lets the user choose a key from the rows of a second dataset and stores it in a field of the
// bound record. Two links feed the shared base: FDataLink supplies the current key, while
// FListLink reports changes of the list, whose keys and texts LoadRows caches in FRows. FKeyValue
// is matched against these rows to find the shown text and the selected row. A choice in the list
// box or in the combo box's popup goes through SelectKeyValue, which writes the master field, or
// just the key when there is none. Changes to the list drop the cache, and the next row access
// fills it again.
bool SameKey(const Variant& A, const Variant& B) {
  // Null and unassigned count as the same missing key, so the two match each other, but neither
  // matches a real value such as 0.
  if (VarIsNull(A) || VarIsEmpty(A) || VarIsNull(B) || VarIsEmpty(B))
    return (VarIsNull(A) || VarIsEmpty(A)) && (VarIsNull(B) || VarIsEmpty(B));
  try {
    return VarSameValue(A, B);
  } catch (Exception&) {
    return false;
  }
}

}  // namespace

// ---------------------------------------------------------------------------
// TLookupListDataLink
// ---------------------------------------------------------------------------
VCL_CLASS_EX(TLookupListDataLink, TDataLink, nullptr, (void)0)

void TLookupListDataLink::ActiveChanged() {
  // Opening or closing the dataset can replace its field objects, so the fields are looked up
  // again and not just the rows.
  if (FControl) FControl->UpdateListFields();
}

void TLookupListDataLink::DataSetChanged() {
  if (FControl) FControl->ListLinkChanged();
}

void TLookupListDataLink::LayoutChanged() {
  if (FControl) FControl->UpdateListFields();
}

// ---------------------------------------------------------------------------
// TDBLookupControl
// ---------------------------------------------------------------------------
VCL_CLASS_EX(TDBLookupControl, TCustomControl, nullptr, {
  Published<TDBLookupControl>(Rec).Redeclare("ParentColor").Default(false).Redeclare("TabStop").Default(true);
})

TDBLookupControl::TDBLookupControl(TComponent* AOwner)
    : TFieldControl(AOwner),
      FListLink(std::make_unique<TLookupListDataLink>(this)) {
  ControlStyle = TControlStyle{csOpaque, csClickEvents, csDoubleClicks, csCaptureMouse};
  // These fields are set directly, without their setters. TabStop true and ParentColor false match
  // the defaults redeclared for streaming above.
  FTabStop = true;
  FColor = clWindow;
  FParentColor = false;
  FDataLink->OnDataChange = TNotifyEvent::Bind<&TDBLookupControl::DataLinkRecordChanged>(this);
  FDataLink->OnActiveChange = TNotifyEvent::Bind<&TDBLookupControl::DataLinkActiveChanged>(this);
}

TDBLookupControl::~TDBLookupControl() {
  // The link goes before the source it may be attached to, and both go while the control is still
  // whole.
  FListLink.reset();
  delete FLookupSource;
}

TDataSet* TDBLookupControl::ListDataSet() const { return FListLink->DataSet(); }

void TDBLookupControl::SetDataSource(TDataSource* Value) {
  SetControlDataSource(FDataLink.get(), this, Value);
  DataLinkActiveChanged(nullptr);
}

void TDBLookupControl::SetDataField(const String& Value) {
  FDataLink->SetFieldName(Value);
  DataLinkActiveChanged(nullptr);
}

void TDBLookupControl::SetListSource(TDataSource* Value) {
  // In lookup mode the list source, key field and list field come from the lookup field, so
  // setting one of them by hand is refused with an exception.
  if (FLookupMode) DatabaseError(SPropDefByLookup, this);
  FListLink->SetDataSource(Value);
  if (Value) Value->FreeNotification(this);
  UpdateListFields();
}

void TDBLookupControl::SetKeyField(const String& Value) {
  if (FLookupMode) DatabaseError(SPropDefByLookup, this);
  FKeyFieldName = Value;
  UpdateListFields();
}

void TDBLookupControl::SetListField(const String& Value) {
  if (FLookupMode) DatabaseError(SPropDefByLookup, this);
  FListFieldName = Value;
  UpdateListFields();
}

void TDBLookupControl::SetListFieldIndex(Integer Value) {
  if (FListFieldIndex == Value) return;
  // Negative values become 0. An index past the last field is kept as it is and limited only where
  // UpdateListFields uses it.
  FListFieldIndex = std::max(0, Value);
  UpdateListFields();
}

void TDBLookupControl::Notification(TComponent* AComponent, TOperation Operation) {
  TFieldControl::Notification(AComponent, Operation);
  if (Operation != opRemove) return;
  // FLookupSource is left out because the control owns it and deletes it itself. For that source
  // it is the removal of its dataset that matters, handled below.
  if (FListLink && AComponent == FListLink->DataSource() && AComponent != FLookupSource) {
    FListLink->SetDataSource(nullptr);
    UpdateListFields();
  }
  if (FLookupSource && AComponent == FLookupSource->DataSet()) FLookupSource->SetDataSet(nullptr);
}

void TDBLookupControl::Loaded() {
  TCustomControl::Loaded();
  // Properties are read one after another, so the binding is worked out again once all of them are
  // in place.
  DataLinkActiveChanged(nullptr);
}

// A lookup field brings its own list, key and shown field; the key is kept
// in the field its KeyFields names.
void TDBLookupControl::DataLinkActiveChanged(TObject*) {
  if (!FDataLink) return;
  // The old state is cleared before anything below can raise an exception, so an incomplete lookup
  // definition does not leave a pointer to the former master field.
  FMasterField = nullptr;
  bool WasLookup = FLookupMode;
  FLookupMode = false;
  TField* F = FDataLink->Active() ? FDataLink->Field() : nullptr;
  if (F && F->FieldKind() == fkLookup) {
    TDataSet* List = F->LookupDataSet();
    if (!List) DatabaseErrorFmt(SLookupInfoError, {F->DisplayName()}, this);
    // The list cannot be the bound dataset itself: reading the rows moves the list's current
    // record, which would move the record being edited.
    if (List == FDataLink->DataSet()) DatabaseError(SCircularDataLink, this);
    if (!FLookupSource) FLookupSource = new TDataSource(nullptr);
    FLookupSource->SetDataSet(List);
    List->FreeNotification(this);
    FLookupMode = true;
    FKeyFieldName = F->LookupKeyFields();
    FListFieldName = F->LookupResultField();
    FListLink->SetDataSource(FLookupSource);
    FMasterField = GetFieldProperty(FDataLink->DataSet(), this, F->KeyFields());
  } else {
    // Leaving lookup mode detaches the link from the private source, so the former field's list is
    // no longer shown.
    if (WasLookup) FListLink->SetDataSource(nullptr);
    // Only a stored data field takes the key directly; for other kinds FMasterField stays null.
    if (F && F->FieldKind() == fkData) FMasterField = F;
  }
  // The list is set up before the key is read, so that the key's text is looked up in the new
  // rows.
  UpdateListFields();
  DataLinkRecordChanged(nullptr);
}

// Brings FKeyValue in line with the record without firing OnChange, which only SetKeyValue does.
// An unchanged key still refreshes the text, since the list may have changed. With no data source
// at all the key is kept, so a value set through SetKeyValue survives in an unbound control.
void TDBLookupControl::DataLinkRecordChanged(TObject*) {
  if (FMasterField) {
    Variant V = FMasterField->AsVariant();
    if (!SameKey(V, FKeyValue)) {
      FKeyValue = V;
      UpdateText();
      KeyValueChanged();
      return;
    }
  } else if (FDataLink && FDataLink->DataSource() && !FDataLink->Field()) {
    // Bound to nothing usable: no key is chosen.
    if (!VarIsNull(FKeyValue) && !VarIsEmpty(FKeyValue)) {
      FKeyValue = Null();
      UpdateText();
      KeyValueChanged();
      return;
    }
  }
  UpdateText();
}

void TDBLookupControl::UpdateListFields() {
  // All cached fields and rows are dropped first. If finding a field below raises an exception,
  // the list stays inactive and empty instead of using fields of the former dataset.
  FKeyField = nullptr;
  FListField = nullptr;
  FListActive = false;
  FRowsValid = false;
  FRows.clear();
  TDataSet* DS = FListLink ? FListLink->DataSet() : nullptr;
  if (FListLink && FListLink->Active() && DS && !FKeyFieldName.empty()) {
    FKeyField = GetFieldProperty(DS, this, FKeyFieldName);
    std::vector<TField*> Fields;
    if (!FListFieldName.empty()) DS->GetFieldList(Fields, FListFieldName);
    if (Fields.empty()) FListField = FKeyField;
    else FListField = Fields[size_t(std::min<Integer>(FListFieldIndex, Integer(Fields.size()) - 1))];
    FListActive = true;
  }
  UpdateText();
  ListLinkDataChanged();
}

void TDBLookupControl::ListLinkChanged() {
  // LoadRows moves the list's record itself; the notices this causes must not discard the rows it
  // is collecting.
  if (FLoadingRows) return;
  FRowsValid = false;
  UpdateText();
  ListLinkDataChanged();
}

// The rows are read once per change of the list dataset, with its controls
// disabled and its current record kept. A list dataset that is being edited
// is not moved: its rows are read again once it is browsing.
void TDBLookupControl::LoadRows() {
  // A nested call during loading returns here, and its caller sees just the rows read so far.
  if (FRowsValid || FLoadingRows) return;
  FRows.clear();
  TDataSet* DS = ListDataSet();
  if (!FListActive || !DS || DS->State() != dsBrowse) return;
  FLoadingRows = true;
  // The list dataset's events may free it, or this control with its form:
  // the reading stops there and the rows read so far are dropped (a freed
  // control ends its caller with a silent abort).
  TComponentWatch Self(this), ListWatch(DS);
  auto Gone = [&] { return Self.Gone() || ListWatch.Gone(); };
  TBookmark Mark = DS->GetBookmark();
  DS->DisableControls();
  try {
    DS->First();
    while (!Gone() && !DS->Eof()) {
      // Key and shown text are copied, so painting and searching later need not move the dataset.
      FRows.push_back({FKeyField->AsVariant(), FListField->DisplayText()});
      DS->Next();
    }
    if (!Gone() && !Mark.empty()) DS->GotoBookmark(Mark);
  } catch (...) {
    if (!ListWatch.Gone()) DS->EnableControls();
    if (!Self.Gone()) {
      FLoadingRows = false;
      if (ListWatch.Gone()) FRows.clear();
    }
    throw;
  }
  // Controls are enabled while FLoadingRows is still set, so that a notice sent at this point is
  // ignored by ListLinkChanged. Clearing the flag first would let it invalidate the rows just
  // read.
  if (!ListWatch.Gone()) DS->EnableControls();
  if (Self.Gone()) Abort();
  FLoadingRows = false;
  if (ListWatch.Gone()) {
    FRows.clear();
    return;
  }
  FRowsValid = true;
}

Integer TDBLookupControl::RowCountInList() {
  LoadRows();
  return Integer(FRows.size());
}

// Returns a copy of the key, so it stays valid in SelectKeyValue even when a handler there causes
// the rows to be read again. A row out of range gives Null.
Variant TDBLookupControl::RowKey(Integer Row) {
  LoadRows();
  return Row >= 0 && Row < Integer(FRows.size()) ? FRows[size_t(Row)].Key : Null();
}

String TDBLookupControl::RowText(Integer Row) {
  LoadRows();
  return Row >= 0 && Row < Integer(FRows.size()) ? FRows[size_t(Row)].Text : String();
}

// The first matching row wins. With no match the result is -1, for which RowText returns an empty
// string, so UpdateText clears the shown text.
Integer TDBLookupControl::KeyRow() {
  LoadRows();
  for (size_t I = 0; I < FRows.size(); ++I)
    if (SameKey(FRows[I].Key, FKeyValue)) return Integer(I);
  return -1;
}

void TDBLookupControl::UpdateText() {
  String Old = FText;
  FText = RowText(KeyRow());
  if (FText != Old) Invalidate();
}

void TDBLookupControl::SetKeyValue(const Variant& Value) {
  if (SameKey(Value, FKeyValue)) return;
  FKeyValue = Value;
  UpdateText();
  KeyValueChanged();
  if (OnChange) OnChange(this);
}

// The field that takes the key may differ from the control's field (a
// lookup field cannot be modified itself): edit mode is asked for on the
// key's behalf.
bool TDBLookupControl::CanModify() {
  // Without a master field there is no record to put into edit mode, and ReadOnly alone decides.
  if (!FMasterField) return !GetReadOnly();
  if (GetReadOnly() || !FMasterField->CanModify()) return false;
  // The qualified call runs the base link's Edit instead of the field link's own, because the
  // field to be changed is FMasterField, checked above, and not the lookup field the link is bound
  // to.
  return FDataLink->TDataLink::Edit();
}

void TDBLookupControl::SelectKeyValue(const Variant& Value) {
  // A handler may free the record's dataset, or this control with its form.
  TComponentWatch Self(this);
  if (FMasterField) {
    // FMasterField is tested again because asking for edit mode can run handlers that rebind the
    // control and clear it.
    if (!CanModify() || Self.Gone() || !FMasterField) return;
    FMasterField->SetAsVariant(Value);
    if (Self.Gone()) return;
    // Takes over the value the field now holds, which may differ from the one written. If the link
    // has already reported the change, the keys match and just the text is refreshed.
    DataLinkRecordChanged(nullptr);
  } else {
    if (GetReadOnly()) return;
    SetKeyValue(Value);
    if (Self.Gone()) return;
  }
  Invalidate();
  Click();
}

void TDBLookupControl::CMExit(TMessage& M) {
  // A refused value raises an exception here, so the exit message is not passed on and the control
  // keeps the focus.
  UpdateRecordOrRefocus(this, FDataLink.get());
  TCustomControl::Dispatch(M);
}

void TDBLookupControl::WMFocus(TMessage& M) {
  TCustomControl::Dispatch(M);
  // The focus frame and highlight depend on Focused(), so the control is redrawn after the message
  // has been handled.
  Invalidate();
}

// ---------------------------------------------------------------------------
// TDBLookupListBox
// ---------------------------------------------------------------------------
VCL_CLASS_EX(TDBLookupListBox, TDBLookupControl, &DefaultFactory<TDBLookupListBox>, {
  Published<TDBLookupListBox>(Rec)
      .Prop("DataField", &TDBLookupListBox::GetDataField, &TDBLookupListBox::SetDataField)
      .Prop("DataSource", &TDBLookupListBox::GetDataSource, &TDBLookupListBox::SetDataSource)
      .Prop("KeyField", &TDBLookupListBox::GetKeyField, &TDBLookupListBox::SetKeyField)
      .Prop("ListField", &TDBLookupListBox::GetListField, &TDBLookupListBox::SetListField)
      .Prop("ListFieldIndex", &TDBLookupListBox::GetListFieldIndex, &TDBLookupListBox::SetListFieldIndex).Default(0)
      .Prop("ListSource", &TDBLookupListBox::GetListSource, &TDBLookupListBox::SetListSource)
      .Prop("ReadOnly", &TDBLookupListBox::GetReadOnly, &TDBLookupListBox::SetReadOnly).Default(false)
      .Prop("RowCount", &TDBLookupListBox::GetRowCount, &TDBLookupListBox::SetRowCount).Default(7)
      .Prop("BorderStyle", &TDBLookupListBox::GetBorderStyle, &TDBLookupListBox::SetBorderStyle)
      .Default(bsSingle);
})

TDBLookupListBox::TDBLookupListBox(TComponent* AOwner) : TDBLookupControl(AOwner) {
  SetBounds(0, 0, 121, FRowCount * ItemHeight() + 4);
}

// The font is measured on a small bitmap, which needs no window of the control; the constructor
// already calls this. The 2 extra pixels leave one above and one below the text.
Integer TDBLookupListBox::ItemHeight() {
  TBitmap B(1, 1);
  B.Canvas()->SetFont(GetFont());
  return B.Canvas()->TextHeight("Wg") + 2;
}

void TDBLookupListBox::SetBorderStyle(TBorderStyle Value) {
  if (FBorderStyle == Value) return;
  FBorderStyle = Value;
  Invalidate();
}

void TDBLookupListBox::SetRowCount(Integer Value) {
  // At least one row, and no more than a height in pixels can hold.
  Value = std::clamp(Value, 1, std::max(1, (std::numeric_limits<Integer>::max() - 4) / std::max(1, ItemHeight())));
  if (FRowCount == Value) return;
  FRowCount = Value;
  SetHeight(FRowCount * ItemHeight() + 4);
  Invalidate();
}

// Rows start 2 pixels below the top edge. With 15-pixel rows and FTopRow 3, Y = 40 gives 3 + 38 /
// 15 = row 5. Points in the top border or past the last row give -1.
Integer TDBLookupListBox::RowAt(Integer Y) {
  Integer Row = FTopRow + (Y - 2) / ItemHeight();
  return Y >= 2 && Row < RowCountInList() ? Row : -1;
}

// Scrolls no further than needed. With 7 rows visible from row 0, row 9 sets FTopRow to 9 - 7 + 1
// = 3, so rows 3 to 9 show.
void TDBLookupListBox::MakeVisible(Integer Row) {
  if (Row < 0) return;
  if (Row < FTopRow) FTopRow = Row;
  else if (Row >= FTopRow + FRowCount) FTopRow = Row - FRowCount + 1;
}

void TDBLookupListBox::KeyValueChanged() {
  MakeVisible(KeyRow());
  Invalidate();
}

void TDBLookupListBox::SelectRow(Integer Row) {
  Integer N = RowCountInList();
  if (N == 0) return;
  // Keys may ask for rows outside the list: Page Up from row 3 with 7 visible rows asks for -4 and
  // selects row 0.
  Row = std::clamp(Row, 0, N - 1);
  if (!CanModify()) {
    MessageBeep(0);
    return;
  }
  // OnClick may free this list box with its form.
  TComponentWatch Self(this);
  SelectKeyValue(RowKey(Row));
  if (!Self.Gone()) MakeVisible(Row);
}

void TDBLookupListBox::Paint() {
  TCanvas* C = Canvas();
  TRect R = GetClientRect();
  C->Brush()->SetStyle(bsSolid);
  C->Brush()->SetColor(GetColor());
  C->FillRect(R);
  if (FBorderStyle == bsSingle) SunkenFrame(C, R);
  else InflateRect(R, -2, -2);
  C->IntersectClipRect(R);
  C->SetFont(GetFont());
  Integer H = ItemHeight();
  Integer Selected = KeyRow();
  Integer N = RowCountInList();
  for (Integer Row = FTopRow; Row < N && Row < FTopRow + FRowCount; ++Row) {
    TRect IR(R.Left, R.Top + (Row - FTopRow) * H, R.Right, R.Top + (Row - FTopRow + 1) * H);
    bool Sel = Row == Selected;
    C->Brush()->SetColor(Sel ? clHighlight : GetColor());
    C->Font()->SetColor(!GetEnabled() ? clGrayText : Sel ? clHighlightText : GetFont()->GetColor());
    C->FillRect(IR);
    C->Brush()->SetStyle(bsClear);
    C->TextRect(IR, IR.Left + 2, IR.Top + 1, RowText(Row));
    C->Brush()->SetStyle(bsSolid);
    if (Sel && Focused()) C->DrawFocusRect(IR);
  }
}

void TDBLookupListBox::KeyDown(Word& Key, TShiftState Shift) {
  // OnKeyDown may free this list box with its form.
  TComponentWatch Self(this);
  TDBLookupControl::KeyDown(Key, Shift);
  if (Self.Gone()) return;
  // Without a matching key this is -1, so Down selects row 0, and Up is sent there explicitly.
  Integer Cur = KeyRow();
  switch (Key) {
    case VK_UP: SelectRow(Cur < 0 ? 0 : Cur - 1); break;
    case VK_DOWN: SelectRow(Cur + 1); break;
    case VK_PRIOR: SelectRow(Cur - FRowCount); break;
    case VK_NEXT: SelectRow(Cur + FRowCount); break;
    case VK_HOME: SelectRow(0); break;
    case VK_END: SelectRow(RowCountInList() - 1); break;
    default: return;
  }
  Key = 0;
}

void TDBLookupListBox::MouseDown(TMouseButton Button, TShiftState Shift, Integer X, Integer Y) {
  if (Button == mbLeft) {
    TComponentWatch Self(this);
    if (CanFocus() && !Focused()) SetFocus();
    if (Self.Gone()) return;
    Integer Row = RowAt(Y);
    if (Row >= 0) SelectRow(Row);
    if (Self.Gone()) return;
  }
  TDBLookupControl::MouseDown(Button, Shift, X, Y);
}

// ---------------------------------------------------------------------------
// TDBLookupComboBox and its list
// ---------------------------------------------------------------------------
class TPopupDataList : public TPopupListWindow {
 public:
  explicit TPopupDataList(TDBLookupComboBox* Combo) : FCombo(Combo) {}
  Integer Highlight = -1;
  Integer Top = 0;
  Integer ItemHeight() {
    TBitmap B(1, 1);
    B.Canvas()->SetFont(FCombo->GetFont());
    return B.Canvas()->TextHeight("Wg") + 2;
  }
  // At least one row is reported even for an empty list, so the popup never shrinks to no height.
  // Paint and the mouse handlers check the real row count.
  Integer Rows() { return std::max(1, std::min(FCombo->FDropDownRows, FCombo->RowCountInList())); }
  void MoveHighlight(Integer Row) {
    Integer N = FCombo->RowCountInList();
    if (N == 0) return;
    // Stops at the ends of the list instead of wrapping, then scrolls just far enough to show the
    // row. An empty list keeps its former highlight.
    Highlight = std::clamp(Row, 0, N - 1);
    if (Highlight < Top) Top = Highlight;
    else if (Highlight >= Top + Rows()) Top = Highlight - Rows() + 1;
    Invalidate();
  }

 protected:
  void Paint() override {
    TCanvas* C = Canvas();
    C->Brush()->SetColor(clWindow);
    C->FillRect(GetClientRect());
    C->SetFont(FCombo->GetFont());
    Integer H = ItemHeight();
    for (Integer Row = Top; Row < FCombo->RowCountInList() && Row < Top + Rows(); ++Row) {
      TRect R(0, (Row - Top) * H, ClientWidth(), (Row - Top + 1) * H);
      bool Sel = Row == Highlight;
      C->Brush()->SetColor(Sel ? clHighlight : clWindow);
      C->Font()->SetColor(Sel ? clHighlightText : clWindowText);
      C->FillRect(R);
      C->Brush()->SetStyle(bsClear);
      C->TextRect(R, R.Left + 2, R.Top + 1, FCombo->RowText(Row));
      C->Brush()->SetStyle(bsSolid);
    }
  }
  void MouseMove(TShiftState Shift, Integer X, Integer Y) override {
    Integer Row = Top + Y / ItemHeight();
    // Merely moves the highlight; the combo box's key does not change until the list is closed
    // with acceptance.
    if (Row >= 0 && Row < FCombo->RowCountInList() && Row != Highlight) {
      Highlight = Row;
      Invalidate();
    }
  }
  void MouseUp(TMouseButton Button, TShiftState Shift, Integer X, Integer Y) override {
    TPopupListWindow::MouseUp(Button, Shift, X, Y);
    Integer Row = Top + Y / ItemHeight();
    if (PtInRect(GetClientRect(), TPoint(X, Y)) && Row >= 0 && Row < FCombo->RowCountInList()) {
      // CloseUp takes the chosen row from Highlight, so it must be set before the call. Releasing
      // the button outside the list chooses nothing.
      Highlight = Row;
      FCombo->CloseUp(true);
    }
  }

 private:
  TDBLookupComboBox* FCombo;
};

VCL_CLASS_EX(TDBLookupComboBox, TDBLookupControl, &DefaultFactory<TDBLookupComboBox>, {
  Published<TDBLookupComboBox>(Rec)
      .Prop("DataField", &TDBLookupComboBox::GetDataField, &TDBLookupComboBox::SetDataField)
      .Prop("DataSource", &TDBLookupComboBox::GetDataSource, &TDBLookupComboBox::SetDataSource)
      .Prop("DropDownAlign", &TDBLookupComboBox::GetDropDownAlign, &TDBLookupComboBox::SetDropDownAlign)
      .Default(taLeftJustify)
      .Prop("DropDownRows", &TDBLookupComboBox::GetDropDownRows, &TDBLookupComboBox::SetDropDownRows).Default(7)
      .Prop("DropDownWidth", &TDBLookupComboBox::GetDropDownWidth, &TDBLookupComboBox::SetDropDownWidth)
      .Default(0)
      .Prop("KeyField", &TDBLookupComboBox::GetKeyField, &TDBLookupComboBox::SetKeyField)
      .Prop("ListField", &TDBLookupComboBox::GetListField, &TDBLookupComboBox::SetListField)
      .Prop("ListFieldIndex", &TDBLookupComboBox::GetListFieldIndex, &TDBLookupComboBox::SetListFieldIndex)
      .Default(0)
      .Prop("ListSource", &TDBLookupComboBox::GetListSource, &TDBLookupComboBox::SetListSource)
      .Prop("ReadOnly", &TDBLookupComboBox::GetReadOnly, &TDBLookupComboBox::SetReadOnly).Default(false);
})

TDBLookupComboBox::TDBLookupComboBox(TComponent* AOwner) : TDBLookupControl(AOwner) { SetBounds(0, 0, 145, 21); }

// Defined after TPopupDataList because deleting the popup needs the complete class. The popup goes
// first, as it reads its font and rows from this combo box.
TDBLookupComboBox::~TDBLookupComboBox() { FList.reset(); }

Integer TDBLookupComboBox::HighlightedRow() const { return FListVisible ? FList->Highlight : -1; }

TRect TDBLookupComboBox::ListRect() const { return FListVisible ? FList->BoundsRect() : TRect(); }

void TDBLookupComboBox::DropDown() {
  // CanModify may put the record into edit mode, so it is asked last, once it is known that a list
  // can be opened.
  if (FListVisible || !ListActive() || !CanModify()) return;
  if (OnDropDown) {
    // The handler may free the list's dataset, or this control with its form.
    TComponentWatch Self(this);
    OnDropDown(this);
    if (Self.Gone() || !ListActive()) return;
  }
  if (!FList) FList = std::make_unique<TPopupDataList>(this);
  // The popup is created once and reused, so its scroll position and highlight from the last time
  // are cleared. MoveHighlight then shows the current key: with 7 rows, key row 10 gives Top = 4.
  // Without a key, row 0 is highlighted.
  FList->Top = 0;
  FList->Highlight = -1;
  FList->MoveHighlight(std::max(0, KeyRow()));
  Integer H = FList->Rows() * FList->ItemHeight() + 2;
  Integer W = FDropDownWidth > 0 ? FDropDownWidth : Width();
  TPoint P = ClientToScreen(TPoint(0, Height()));
  // A list wider than the control moves left: with Width() 145 and W 200, right alignment shifts
  // it by -55 and centring by -55 / 2 = -27.
  if (FDropDownAlign == taRightJustify) P.X += Width() - W;
  else if (FDropDownAlign == taCenter) P.X += (Width() - W) / 2;
  FList->SetBounds(P.X, P.Y, W, H);
  // The popup is shown without activation so that the focus stays here. KeyDown steers the list
  // from this control, and losing the focus would close it through WMKillFocus.
  SetWindowPos(FList->Handle(), HWND_TOPMOST, P.X, P.Y, W, H, SWP_SHOWWINDOW | SWP_NOACTIVATE);
  FListVisible = true;
  Invalidate();
}

void TDBLookupComboBox::CloseUp(bool Accept) {
  if (!FListVisible) return;
  Integer Row = FList->Highlight;
  // The flag is cleared before the window is hidden and before any handler runs, so a nested
  // CloseUp returns at once and the row cannot be accepted twice.
  FListVisible = false;
  ShowWindow(FList->Handle(), SW_HIDE);
  Invalidate();
  // Closing an empty list leaves Row at -1: nothing is selected, but OnCloseUp still fires.
  if (Accept && Row >= 0) {
    TComponentWatch Self(this);
    SelectKeyValue(RowKey(Row));
    if (Self.Gone()) return;
  }
  if (OnCloseUp) OnCloseUp(this);
}

void TDBLookupComboBox::Paint() {
  TCanvas* C = Canvas();
  TRect R = GetClientRect();
  C->Brush()->SetStyle(bsSolid);
  C->Brush()->SetColor(GetEnabled() ? GetColor() : clBtnFace);
  C->FillRect(R);
  SunkenFrame(C, R);
  // The button takes the right 17 pixels inside the frame: with R.Right at 143 it spans 126 to
  // 143, and the text area ends at 126.
  TRect Button(R.Right - 17, R.Top, R.Right, R.Bottom);
  TRect Text(R.Left, R.Top, Button.Left, R.Bottom);
  C->Brush()->SetColor(clBtnFace);
  C->FillRect(Button);
  TRect BF = Button;
  Frame3D(C, BF, clBtnHighlight, clBtnShadow, 1);
  Integer CX = (Button.Left + Button.Right) / 2, CY = (Button.Top + Button.Bottom) / 2;
  C->Brush()->SetColor(GetEnabled() ? clBlack : clGrayText);
  C->Pen()->SetColor(GetEnabled() ? clBlack : clGrayText);
  C->Polygon({TPoint(CX - 3, CY - 1), TPoint(CX + 3, CY - 1), TPoint(CX, CY + 2)});
  // While the list is open its own highlight marks the choice, so the closed part is drawn plain.
  bool Sel = Focused() && !FListVisible;
  C->Brush()->SetColor(Sel ? clHighlight : GetColor());
  C->SetFont(GetFont());
  if (Sel) C->Font()->SetColor(clHighlightText);
  else if (!GetEnabled()) C->Font()->SetColor(clGrayText);
  TRect TR = Text;
  InflateRect(TR, -1, -1);
  // A fixed sample text gives the line height, so the baseline does not depend on the value shown.
  // For a 15-pixel area and a 13-pixel line the text starts (15 - 13) / 2 = 1 pixel down.
  Integer TY = TR.Top + (TR.Height() - C->TextHeight("Wg")) / 2;
  String S = GetText();
  if (Sel) C->FillRect(TRect(TR.Left, TY, std::min(TR.Right, TR.Left + C->TextWidth(S) + 4), TY + C->TextHeight("Wg")));
  // The clear brush keeps TextRect from painting over the highlight bar drawn just before.
  C->Brush()->SetStyle(bsClear);
  C->TextRect(TR, TR.Left + 2, TY, S);
  C->Brush()->SetStyle(bsSolid);
}

void TDBLookupComboBox::KeyDown(Word& Key, TShiftState Shift) {
  // OnKeyDown may free this combo box with its form.
  TComponentWatch Self(this);
  TDBLookupControl::KeyDown(Key, Shift);
  if (Self.Gone()) return;
  if ((Key == VK_DOWN && Shift.Contains(ssAlt)) || Key == VK_F4) {
    // The key that opens the list also closes it, and doing so accepts the highlighted row as
    // Enter does.
    if (FListVisible) CloseUp(true);
    else DropDown();
    Key = 0;
    return;
  }
  if (FListVisible) {
    switch (Key) {
      case VK_RETURN: CloseUp(true); break;
      case VK_ESCAPE: CloseUp(false); break;
      case VK_UP: FList->MoveHighlight(FList->Highlight - 1); break;
      case VK_DOWN: FList->MoveHighlight(FList->Highlight + 1); break;
      case VK_PRIOR: FList->MoveHighlight(FList->Highlight - FDropDownRows); break;
      case VK_NEXT: FList->MoveHighlight(FList->Highlight + FDropDownRows); break;
      case VK_HOME: FList->MoveHighlight(0); break;
      case VK_END: FList->MoveHighlight(RowCountInList() - 1); break;
      // Keys the open list does not use keep their value and go on to further handling; the others
      // are set to 0 below.
      default: return;
    }
    Key = 0;
    return;
  }
  // Closed, the arrows step through the list directly.
  if (Key != VK_UP && Key != VK_DOWN) return;
  Integer N = RowCountInList();
  Integer Row = KeyRow();
  // Up from row 0 gives -1 and Down from the last row gives N; both are refused below, so stepping
  // stops at the ends. Without a matching key either arrow starts at row 0.
  Integer Next = Key == VK_UP ? (Row < 0 ? 0 : Row - 1) : Row + 1;
  Key = 0;
  // CanModify is tested last, so an arrow pressed at either end does not put the record into edit
  // mode. The key has already been consumed by then.
  if (N == 0 || Next < 0 || Next >= N || !CanModify()) return;
  SelectKeyValue(RowKey(Next));
}

void TDBLookupComboBox::MouseDown(TMouseButton Button, TShiftState Shift, Integer X, Integer Y) {
  if (Button == mbLeft) {
    TComponentWatch Self(this);
    if (CanFocus() && !Focused()) SetFocus();
    if (Self.Gone()) return;
    // A click on the control while its list is open closes the list without taking the highlighted
    // row.
    if (FListVisible) CloseUp(false);
    else DropDown();
    if (Self.Gone()) return;
  }
  TDBLookupControl::MouseDown(Button, Shift, X, Y);
}

void TDBLookupComboBox::CMCancelMode(TMessage& M) {
  // A message naming the popup itself must not close it, or a click in the list would hide it
  // before MouseUp could accept the row. The cast makes the compared address that of the TControl
  // part.
  if (FList && M.LParam == LPARAM(static_cast<TControl*>(FList.get()))) return;
  CloseUp(false);
}

void TDBLookupComboBox::WMKillFocus(TMessage& M) {
  // Losing the focus discards the highlighted row, so moving to another control never changes the
  // key by itself.
  CloseUp(false);
  TDBLookupControl::Dispatch(M);
}

}  // namespace vcl
