/*
 * Passes dataset events on to registered connectors and offers the dataset and its fields through
 * one flat set of methods. An event reaches the data link, which calls Notify, and Notify sends it
 * as a message to the connectors in the order they registered. In the other direction, dataset
 * calls go through Required, which raises an error when no dataset is assigned, and field calls go
 * through AsField, which checks the TObject handle that callers pass. BeginUpdate and EndUpdate
 * must be paired and may be nested.
 */
#include "KxDataSource.h"

#include <algorithm>

#include "db/DBConsts.h"

namespace kx {

// ---------------------------------------------------------------------------
// The link
// ---------------------------------------------------------------------------
void TKxDataSourceDataLink::ActiveChanged() { FSource->Notify(KX_DC_ACTIVECHANGED); }
void TKxDataSourceDataLink::LayoutChanged() { FSource->Notify(KX_DC_LAYOUTCHANGED); }
// The field is not passed on: connectors learn that the record changed, not which field, and have
// to read again what they show.
void TKxDataSourceDataLink::RecordChanged(TField*) { FSource->Notify(KX_DC_RECORDCHANGED); }
// The dataset asks for this before it posts, which gives connectors the chance to write pending
// input into their fields.
void TKxDataSourceDataLink::UpdateData() { FSource->Notify(KX_DC_UPDATEDATA); }

// ---------------------------------------------------------------------------
// TKxDataSource
// ---------------------------------------------------------------------------
VCL_CLASS_EX(TKxDataSource, TDataSource, &DefaultFactory<TKxDataSource>, {
  Published<TKxDataSource>(Rec).Implements<IKxDataSource>().Implements<IKxDataConnectorRegistry>();
})

TKxDataSource::TKxDataSource(TComponent* AOwner) : TDataSource(AOwner) {
  FSourceLink = new TKxDataSourceDataLink(this);
  // Events raised while attaching find an empty connector list and go nowhere.
  FSourceLink->SetDataSource(this);
}

TKxDataSource::~TKxDataSource() {
  // Every connector drops this source, the last registered first; each one
  // unregisters itself on the way.
  for (Integer I = Integer(FConnectors.size()) - 1; I >= 0; --I) {
    // Leads back into RemoveDataConnector, so the list shrinks during the loop.
    FConnectors[size_t(I)]->SetDataSource(nullptr);
    I = std::min(I, Integer(FConnectors.size()));
  }
  FConnectors.clear();
  // Freed here, while the TDataSource base it is attached to still exists.
  delete FSourceLink;
  FSourceLink = nullptr;
}

// Null and repeated connectors are ignored, so a connector gets an event once however often it
// registers. The list does not own them.
void TKxDataSource::AddDataConnector(TKxDataConnector* Connector) {
  if (Connector && std::find(FConnectors.begin(), FConnectors.end(), Connector) == FConnectors.end())
    FConnectors.push_back(Connector);
}

// A connector that is not in the list is ignored, so removing it twice has no effect.
void TKxDataSource::RemoveDataConnector(TKxDataConnector* Connector) {
  auto It = std::find(FConnectors.begin(), FConnectors.end(), Connector);
  if (It != FConnectors.end()) FConnectors.erase(It);
}

void TKxDataSource::Notify(UINT Code) {
  // Handlers may add or remove connectors, which would invalidate iterators of FConnectors. One
  // added during the round is not in the copy and waits for the next event.
  const std::vector<TKxDataConnector*> Snapshot = FConnectors;
  for (TKxDataConnector* C : Snapshot) {
    // A connector that left during this round (or went) is not called.
    if (std::find(FConnectors.begin(), FConnectors.end(), C) == FConnectors.end()) continue;
    // A fresh message for each connector keeps a result left by one from reaching the next.
    TMessage Msg{};
    Msg.Msg = Code;
    C->Dispatch(Msg);
  }
}

// DatabaseError throws, so the result is never null. A dataset that is assigned but closed passes,
// which Open relies on.
TDataSet* TKxDataSource::Required() {
  TDataSet* D = TDataSource::GetDataSet();
  if (!D) DatabaseError(SDataSetClosed);
  return D;
}

TField* TKxDataSource::AsField(TObject* Field) {
  // A null handle gives a null cast and so ends in the same error as an object of another class.
  auto* F = dynamic_cast<TField*>(Field);
  if (!F) DatabaseError("Not a field of a dataset");
  return F;
}

void TKxDataSource::DataSetEdit() { Required()->Edit(); }
// Answers false without a dataset, where the methods around it raise an error.
bool TKxDataSource::CanModify() {
  TDataSet* D = TDataSource::GetDataSet();
  return D && D->CanModify();
}
void TKxDataSource::First() { Required()->First(); }
void TKxDataSource::Last() { Required()->Last(); }
void TKxDataSource::Next() { Required()->Next(); }
void TKxDataSource::Prior() { Required()->Prior(); }
bool TKxDataSource::Eof() { return Required()->Eof(); }
bool TKxDataSource::Bof() { return Required()->Bof(); }
Integer TKxDataSource::RecordCount() { return Required()->RecordCount(); }
TField* TKxDataSource::FieldByName(const String& FieldName) { return Required()->FieldByName(FieldName); }
// Gives null for an unknown name, where FieldByName raises an error; such a null must not be
// passed on to the field methods below.
TField* TKxDataSource::FindField(const String& FieldName) { return Required()->FindField(FieldName); }
void TKxDataSource::GetFieldNames(TStrings* List) { Required()->GetFieldNames(List); }
Integer TKxDataSource::GetRecNo() { return Required()->RecNo(); }
void TKxDataSource::SetRecNo(Integer Value) { Required()->SetRecNoValue(Value); }
void TKxDataSource::Append() { Required()->Append(); }
void TKxDataSource::Insert() { Required()->Insert(); }
void TKxDataSource::Post() { Required()->Post(); }
void TKxDataSource::Cancel() { Required()->Cancel(); }
void TKxDataSource::Delete() { Required()->Delete(); }
void TKxDataSource::Open() { Required()->Open(); }
void TKxDataSource::Close() { Required()->Close(); }
// Returns the distance really moved, which is shorter when the start or end of the data is
// reached.
Integer TKxDataSource::MoveBy(Integer Distance) { return Required()->MoveBy(Distance); }
bool TKxDataSource::Locate(const String& KeyFields, const Variant& KeyValues, TLocateOptions Options) {
  return Required()->Locate(KeyFields, KeyValues, Options);
}

// The outermost call alone disables the controls and marks the current record; nested calls just
// count.
void TKxDataSource::BeginUpdate() {
  if (FUpdateCount == 0) {
    TDataSet* D = Required();
    D->DisableControls();
    try {
      FUpdateBookmark = D->GetBookmark();
    } catch (...) {
      // Undoes DisableControls, as the count is still 0 and no EndUpdate would do it.
      D->EnableControls();
      throw;
    }
  }
  ++FUpdateCount;
}

void TKxDataSource::EndUpdate() {
  // A call without a matching BeginUpdate is ignored, which keeps the count from going negative.
  if (FUpdateCount == 0) return;
  if (--FUpdateCount > 0) return;
  // Taken out of the member before the cursor moves, so that a new bracket opened by an event
  // handler can store its own bookmark.
  TBookmark Mark = std::move(FUpdateBookmark);
  FUpdateBookmark.clear();
  // Must still be the dataset that BeginUpdate saw, since the bookmark and the disabled controls
  // belong to it.
  TDataSet* D = Required();
  try {
    if (!Mark.empty() && D->BookmarkValid(Mark)) D->GotoBookmark(Mark);
  } catch (Exception&) {
    // The record the bracket began on may be gone; that is no failure.
  }
  // Comes after the move, so the controls refresh once, on the final record.
  D->EnableControls();
}

Integer TKxDataSource::GetFieldCount() { return Required()->FieldCount(); }
// Index counts from 0. The returned object is the handle that the field methods below expect.
TObject* TKxDataSource::GetField(Integer Index) { return Required()->Fields()->Fields(Index); }
String TKxDataSource::GetFieldName(TObject* Field) { return AsField(Field)->GetFieldName(); }
TFieldType TKxDataSource::GetFieldType(TObject* Field) { return AsField(Field)->GetDataType(); }
Integer TKxDataSource::GetFieldSize(TObject* Field) { return AsField(Field)->GetSize(); }
String TKxDataSource::GetFieldDisplayLabel(TObject* Field) { return AsField(Field)->GetDisplayLabel(); }
Integer TKxDataSource::GetFieldDisplayWidth(TObject* Field) { return AsField(Field)->GetDisplayWidth(); }
void TKxDataSource::SetFieldDisplayWidth(TObject* Field, Integer Value) { AsField(Field)->SetDisplayWidth(Value); }
String TKxDataSource::GetFieldEditMask(TObject* Field) { return AsField(Field)->GetEditMask(); }
bool TKxDataSource::GetFieldReadOnly(TObject* Field) { return AsField(Field)->GetReadOnly(); }
bool TKxDataSource::GetFieldVisible(TObject* Field) { return AsField(Field)->GetVisible(); }
bool TKxDataSource::GetFieldRequired(TObject* Field) { return AsField(Field)->GetRequired(); }
void TKxDataSource::FieldClear(TObject* Field) { AsField(Field)->Clear(); }
bool TKxDataSource::GetFieldIsNull(TObject* Field) { return AsField(Field)->IsNull(); }
bool TKxDataSource::GetFieldIsBlob(TObject* Field) { return AsField(Field)->IsBlob(); }
bool TKxDataSource::GetFieldCanModify(TObject* Field) { return AsField(Field)->CanModify(); }
Variant TKxDataSource::GetFieldOldValue(TObject* Field) { return AsField(Field)->OldValue(); }
Variant TKxDataSource::GetFieldValue(TObject* Field) { return AsField(Field)->GetValue(); }
// As with the typed setters below, the dataset normally has to be in edit or insert state first,
// for example through DataSetEdit.
void TKxDataSource::SetFieldValue(TObject* Field, const Variant& Value) { AsField(Field)->SetValue(Value); }
String TKxDataSource::GetFieldString(TObject* Field) { return AsField(Field)->AsString(); }
void TKxDataSource::SetFieldString(TObject* Field, const String& Value) { AsField(Field)->SetAsString(Value); }
WideString TKxDataSource::GetFieldWideString(TObject* Field) {
  // Goes by way of AsString, so a null field gives that text and not a null Variant.
  return VarToWideStr(Variant(AsField(Field)->AsString()));
}
void TKxDataSource::SetFieldWideString(TObject* Field, const WideString& Value) {
  // Field text is held as UTF-8, so the wide text is converted before it is stored.
  AsField(Field)->SetAsString(Utf16ToUtf8(Value));
}
Integer TKxDataSource::GetFieldInteger(TObject* Field) { return AsField(Field)->AsInteger(); }
void TKxDataSource::SetFieldInteger(TObject* Field, Integer Value) { AsField(Field)->SetAsInteger(Value); }
Double TKxDataSource::GetFieldFloat(TObject* Field) { return AsField(Field)->AsFloat(); }
void TKxDataSource::SetFieldFloat(TObject* Field, Double Value) { AsField(Field)->SetAsFloat(Value); }
TDateTime TKxDataSource::GetFieldDateTime(TObject* Field) { return AsField(Field)->AsDateTime(); }
void TKxDataSource::SetFieldDateTime(TObject* Field, TDateTime Value) { AsField(Field)->SetAsDateTime(Value); }
bool TKxDataSource::GetFieldBoolean(TObject* Field) { return AsField(Field)->AsBoolean(); }
void TKxDataSource::SetFieldBoolean(TObject* Field, bool Value) { AsField(Field)->SetAsBoolean(Value); }

}  // namespace kx
