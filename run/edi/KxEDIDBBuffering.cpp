/*
 * Turns EDI guides into a database layout in two stages that meet in three profile datasets, for
 * loops, segments and elements. The profilers walk a guide and record its loops, its segments and
 * its elements, with the highest occurrence count and length seen. The buffer then reads those
 * records, builds field definitions and passes them to event handlers, which do the actual
 * creating and altering of tables. The datasets belong to others, and both sides drop their
 * references through free notifications. As handlers may free a component or dataset in mid-run,
 * the code looks again after events before it goes on.
 */
#include "KxEDIDBBuffering.h"

#include <map>

#include "KxEDIModel.h"
#include "SysUtils.h"
#include "Variants.h"
#include "vcl/ComponentWatch.h"

namespace kx {

VCL_CLASS(EKxEDIError, EQuillException)

const String RsENoProfileDatasets = "The element, segment and loop profile datasets must all be set";

namespace {

// Stands for "in no loop". The slash makes it fail the identifier test, so EdiCheckLoop has to let
// it through before that test.
const String EdiNoLoop = "N/A";

// The ranges are compared directly, so the answer does not depend on the locale, and bytes outside
// ASCII are refused.
bool EdiIdChar(char C) { return (C >= 'A' && C <= 'Z') || (C >= 'a' && C <= 'z') || (C >= '0' && C <= '9') || C == '_'; }

// An ID from a guide: 1 to 64 ASCII letters, digits or underscores.
bool EdiIsIdPart(const String& S) {
  if (S.empty() || S.size() > 64) return false;
  for (char C : S)
    if (!EdiIdChar(C)) return false;
  return true;
}

// Unlike an ID, a prefix or suffix may be empty. It may also begin with a digit, because the
// complete name is checked later by EdiCheckName.
bool EdiIsAffix(const String& S) {
  for (char C : S)
    if (!EdiIdChar(C)) return false;
  return S.size() <= 32;
}

[[noreturn]] void EdiRefuse(const String& What, const String& Value) {
  throw EKxEDIError(Format("The %s \"%s\" is not a plain identifier", {What, Value}));
}

void EdiCheckId(const String& What, const String& Value) {
  if (!EdiIsIdPart(Value)) EdiRefuse(What, Value);
}

// EmptyAllowed is false just for the owner in a loop record, which must name a loop or be N/A.
void EdiCheckLoop(const String& What, const String& Value, bool EmptyAllowed) {
  if (Value == EdiNoLoop || (EmptyAllowed && Value.empty())) return;
  EdiCheckId(What, Value);
}

void EdiCheckName(const String& What, const String& Name) {
  if (!IsEDIIdentifier(Name)) EdiRefuse(What, Name);
}

String EdiText(TDataSet* DS, const char* Field) { return DS->FieldByName(Field)->GetAsString(); }
Integer EdiInt(TDataSet* DS, const char* Field) { return DS->FieldByName(Field)->GetAsInteger(); }

// A text that does not fit its string field would be stored cut, which
// makes another ID of it and one never found again: refused instead.
void EdiCheckFits(TDataSet* DS, const char* Field, const String& Value) {
  auto* F = dynamic_cast<TStringField*>(DS->FieldByName(Field));
  // Fields that are not string fields, and those without a positive size, are not limited here.
  if (!F || F->Size() <= 0) return;
  size_t Length = Value.size();
  // The size of a wide field counts characters, while Value is held as UTF-8 bytes. Continuation
  // bytes have the top bits 10 and are not counted: C3 A9, one accented letter, gives C3 & C0 =
  // C0, counted, and A9 & C0 = 80, skipped, so the length is 1.
  if (dynamic_cast<TWideStringField*>(F)) {
    Length = 0;
    for (unsigned char C : Value) Length += (C & 0xC0) != 0x80;
  }
  if (Length > size_t(F->Size()))
    throw EKxEDIError(Format("\"%s\" is longer than the %d characters field %s of %s holds",
                             {Value, F->Size(), String(Field), DS->GetName()}));
}

// A profile dataset that must still be there: a handler may have freed it.
TDataSet* EdiNeed(TDataSet* DS) {
  if (!DS) throw EKxEDIError(RsENoProfileDatasets);
  return DS;
}

}  // namespace

// This is the rule for complete table and field names, stricter than the one for an ID at its
// start: "850" passes as an ID, but not as a name, because of the leading digit.
bool IsEDIIdentifier(const String& Name) {
  if (Name.empty() || Name.size() > 128) return false;
  // The cast is needed because isdigit is undefined for a negative char.
  if (std::isdigit(static_cast<unsigned char>(Name[0]))) return false;
  for (char C : Name)
    if (!EdiIdChar(C)) return false;
  return true;
}

// ---------------------------------------------------------------------------
// TKxEDIDBProfiler
// ---------------------------------------------------------------------------
VCL_CLASS_EX(TKxEDIDBProfiler, TKxComponent, &DefaultFactory<TKxEDIDBProfiler>, {
  Published<TKxEDIDBProfiler>(Rec)
      .Prop("ElementProfiles", &TKxEDIDBProfiler::GetElementProfiles, &TKxEDIDBProfiler::SetElementProfiles)
      .Prop("SegmentProfiles", &TKxEDIDBProfiler::GetSegmentProfiles, &TKxEDIDBProfiler::SetSegmentProfiles)
      .Prop("LoopProfiles", &TKxEDIDBProfiler::GetLoopProfiles, &TKxEDIDBProfiler::SetLoopProfiles)
      .Prop("OnAfterProfiledTransactionSet", &TKxEDIDBProfiler::OnAfterProfiledTransactionSet)
      .Prop("OnAfterProfiledSegment", &TKxEDIDBProfiler::OnAfterProfiledSegment);
})
VCL_CLASS(TKxEDIDBSpecProfiler, TKxEDIDBProfiler)
VCL_CLASS(TKxEDIDBSEFProfiler, TKxEDIDBProfiler)

TKxEDIDBProfiler::~TKxEDIDBProfiler() {
  // Going through the setters also withdraws the free notifications, so the datasets no longer
  // refer to this object.
  SetElementProfiles(nullptr);
  SetSegmentProfiles(nullptr);
  SetLoopProfiles(nullptr);
}

void TKxEDIDBProfiler::SetRef(TDataSet*& Field, TDataSet* Value) {
  // Setting the same dataset again must not touch the notification that is already in place.
  if (Field == Value) return;
  if (Field) Field->RemoveFreeNotification(this);
  Field = Value;
  if (Value) Value->FreeNotification(this);
}

void TKxEDIDBProfiler::Notification(TComponent* AComponent, TOperation Operation) {
  TKxComponent::Notification(AComponent, Operation);
  if (Operation != opRemove) return;
  // These are separate tests and not an else chain, because one dataset may sit in more than one
  // of the slots.
  if (AComponent == FElementProfiles) FElementProfiles = nullptr;
  if (AComponent == FSegmentProfiles) FSegmentProfiles = nullptr;
  if (AComponent == FLoopProfiles) FLoopProfiles = nullptr;
}

void TKxEDIDBProfiler::DoAfterProfiledTransactionSet(TObject* TransactionSet) {
  if (OnAfterProfiledTransactionSet) OnAfterProfiledTransactionSet(this, TransactionSet);
}

void TKxEDIDBProfiler::DoAfterProfiledSegment(TObject* Segment) {
  if (OnAfterProfiledSegment) OnAfterProfiledSegment(this, Segment);
}

void TKxEDIDBProfiler::ClearProfile() {
  for (TDataSet* DS : {FElementProfiles, FSegmentProfiles, FLoopProfiles}) {
    if (!DS) continue;
    if (!DS->Active()) DS->Open();
    // With a filter on, hidden records would survive the clearing. Delete moves on to a
    // neighbouring record, so the loop runs until the dataset is empty. Slots that are not set are
    // skipped.
    DS->SetFiltered(false);
    DS->First();
    while (!DS->IsEmpty()) DS->Delete();
  }
}

void TKxEDIDBProfiler::AddElement(const String& SegmentId, const String& ElementId, const String& ElementType,
                                  Integer MaximumLength) {
  TDataSet* DS = EdiNeed(FElementProfiles);
  // The texts are checked before Append, so a refused one does not leave the dataset in insert
  // mode with a half-filled record.
  EdiCheckFits(DS, "SegmentId", SegmentId);
  EdiCheckFits(DS, "ElementId", ElementId);
  EdiCheckFits(DS, "ElementType", ElementType);
  DS->Append();
  DS->FieldByName("SegmentId")->SetAsString(SegmentId);
  DS->FieldByName("ElementId")->SetAsString(ElementId);
  // A new record starts at one occurrence. Further ones raise the count through UpdateElement.
  DS->FieldByName("ElementCount")->SetAsInteger(1);
  DS->FieldByName("ElementType")->SetAsString(ElementType);
  DS->FieldByName("MaximumLength")->SetAsInteger(MaximumLength);
  DS->Post();
}

// Edits the current record and does not look up the two IDs, which is why they have no names.
// ElementExist must have returned true just before, with the cursor still on the record it found.
void TKxEDIDBProfiler::UpdateElement(const String&, const String&, const String& ElementType,
                                     Integer MaximumLength, Integer Count) {
  TDataSet* DS = EdiNeed(FElementProfiles);
  EdiCheckFits(DS, "ElementType", ElementType);
  DS->Edit();
  // Count and length only grow: a recorded count of 2 stays when a later segment has the element
  // once. The type is simply the last one seen.
  if (Count > EdiInt(DS, "ElementCount")) DS->FieldByName("ElementCount")->SetAsInteger(Count);
  DS->FieldByName("ElementType")->SetAsString(ElementType);
  if (MaximumLength > EdiInt(DS, "MaximumLength")) DS->FieldByName("MaximumLength")->SetAsInteger(MaximumLength);
  DS->Post();
}

void TKxEDIDBProfiler::AddSegment(const String& SegmentId, const String& OwnerLoopId, const String& ParentLoopId) {
  TDataSet* DS = EdiNeed(FSegmentProfiles);
  EdiCheckFits(DS, "SegmentId", SegmentId);
  EdiCheckFits(DS, "OwnerLoopId", OwnerLoopId);
  EdiCheckFits(DS, "ParentLoopId", ParentLoopId);
  DS->Append();
  DS->FieldByName("SegmentId")->SetAsString(SegmentId);
  DS->FieldByName("OwnerLoopId")->SetAsString(OwnerLoopId);
  DS->FieldByName("ParentLoopId")->SetAsString(ParentLoopId);
  DS->Post();
}

void TKxEDIDBProfiler::AddLoop(const String& OwnerLoopId, const String& ParentLoopId) {
  TDataSet* DS = EdiNeed(FLoopProfiles);
  EdiCheckFits(DS, "OwnerLoopId", OwnerLoopId);
  EdiCheckFits(DS, "ParentLoopId", ParentLoopId);
  DS->Append();
  DS->FieldByName("OwnerLoopId")->SetAsString(OwnerLoopId);
  DS->FieldByName("ParentLoopId")->SetAsString(ParentLoopId);
  DS->Post();
}

// Locate leaves the cursor on the record it finds, and UpdateElement depends on that. Case is
// ignored, so "n1" and "N1" are the same ID in all three lookups.
bool TKxEDIDBProfiler::ElementExist(const String& SegmentId, const String& ElementId) {
  EdiNeed(FElementProfiles)->First();
  return FElementProfiles->Locate("SegmentId;ElementId", VarArrayOf({SegmentId, ElementId}), {loCaseInsensitive});
}

bool TKxEDIDBProfiler::SegmentExist(const String& SegmentId, const String& OwnerLoopId,
                                    const String& ParentLoopId) {
  EdiNeed(FSegmentProfiles)->First();
  return FSegmentProfiles->Locate("SegmentId;OwnerLoopId;ParentLoopId",
                                  VarArrayOf({SegmentId, OwnerLoopId, ParentLoopId}), {loCaseInsensitive});
}

bool TKxEDIDBProfiler::LoopExist(const String& OwnerLoopId, const String& ParentLoopId) {
  EdiNeed(FLoopProfiles)->First();
  return FLoopProfiles->Locate("OwnerLoopId;ParentLoopId", VarArrayOf({OwnerLoopId, ParentLoopId}),
                               {loCaseInsensitive});
}

// Filters are switched off so that the lookups see every record; otherwise an existing one would
// be missed and added again. Records already there are kept, so profiling several guides in turn
// merges them.
void TKxEDIDBProfiler::PrepareDataSets() {
  if (!FElementProfiles || !FSegmentProfiles || !FLoopProfiles) throw EKxEDIError(RsENoProfileDatasets);
  for (TDataSet* DS : {FElementProfiles, FSegmentProfiles, FLoopProfiles}) {
    DS->SetFiltered(false);
    if (!DS->Active()) DS->Open();
  }
}

void TKxEDIDBProfiler::ProfileSegment(TObject* Segment, const String& SegmentId, const String& OwnerLoopId,
                                      const String& ParentLoopId, const std::vector<TElementVisit>& Elements) {
  // Every text of the segment is checked to fit before the first record changes.
  TDataSet* Loops = EdiNeed(FLoopProfiles);
  // These three pointers serve the checks below. The methods called afterwards read the members
  // again through EdiNeed.
  TDataSet* Segments = EdiNeed(FSegmentProfiles);
  TDataSet* Items = EdiNeed(FElementProfiles);
  for (TDataSet* DS : {Loops, Segments}) {
    EdiCheckFits(DS, "OwnerLoopId", OwnerLoopId);
    EdiCheckFits(DS, "ParentLoopId", ParentLoopId);
  }
  EdiCheckFits(Segments, "SegmentId", SegmentId);
  for (const TElementVisit& E : Elements) {
    EdiCheckFits(Items, "SegmentId", SegmentId);
    EdiCheckFits(Items, "ElementId", E.ElementId);
    EdiCheckFits(Items, "ElementType", E.ElementType);
  }
  // The loop is recorded first, then the segment, then its elements, each only if its key is not
  // there yet.
  if (!LoopExist(OwnerLoopId, ParentLoopId)) AddLoop(OwnerLoopId, ParentLoopId);
  if (!SegmentExist(SegmentId, OwnerLoopId, ParentLoopId)) AddSegment(SegmentId, OwnerLoopId, ParentLoopId);
  // The counts start afresh for each segment. If element 98 comes twice in it and is new, the
  // first visit adds it with a count of 1, and the second finds it with N = 2 and raises the count
  // to 2.
  std::map<String, Integer> Occurrences;
  for (const TElementVisit& E : Elements) {
    Integer N = ++Occurrences[E.Key];
    if (ElementExist(SegmentId, E.ElementId))
      UpdateElement(SegmentId, E.ElementId, E.ElementType, E.MaximumLength, N);
    else
      AddElement(SegmentId, E.ElementId, E.ElementType, E.MaximumLength);
  }
  // The handler runs after the records are posted. It may free this object, so nothing may be
  // touched after it, and BuildProfile checks its watch on return.
  DoAfterProfiledSegment(Segment);
}

// A handler may free the profiler: the walk then ends at once.
void TKxEDIDBSpecProfiler::BuildProfile(TEDIFileSpec* Spec) {
  // Runs before the null test, so a missing dataset is reported even when there is no guide.
  PrepareDataSets();
  if (!Spec) return;
  // The watch is a local, so it can still be asked once this object has been freed.
  TComponentWatch Watch(this);
  for (const auto& Interchange : Spec->Interchanges)
    for (const auto& Group : Interchange->FunctionalGroups)
      for (const auto& Set : Group->TransactionSets) {
        for (const auto& Seg : Set->Segments) {
          std::vector<TElementVisit> Visits;
          // The element ID alone is enough as the key, since ProfileSegment counts within one
          // segment.
          for (const TEDIElementSpec& E : Seg->Elements)
            Visits.push_back({E.ElementId, E.ElementId, E.ElementType, E.MaximumLength});
          ProfileSegment(Seg.get(), Seg->SegmentId, Seg->OwnerLoopId, Seg->ParentLoopId, Visits);
          if (Watch.Gone()) return;
        }
        DoAfterProfiledTransactionSet(Set.get());
        if (Watch.Gone()) return;
      }
}

void TKxEDIDBSEFProfiler::BuildProfile(TEDISEFFile* Sef) {
  PrepareDataSets();
  if (!Sef) return;
  TComponentWatch Watch(this);
  for (const auto& Set : Sef->Sets) {
    for (const auto& Seg : Set->Segments) {
      // Entries in the segment that are not plain elements fail the cast and are left out of the
      // profile, so whatever they may contain is not counted.
      std::vector<TElementVisit> Visits;
      for (const auto& Obj : Seg->Elements)
        if (auto* E = dynamic_cast<TEDISEFElement*>(Obj.get()))
          Visits.push_back({Seg->SegmentId + E->Id, E->Id, E->ElementType, E->MaximumLength});
      ProfileSegment(Seg.get(), Seg->SegmentId, Seg->OwnerLoopId, Seg->ParentLoopId, Visits);
      if (Watch.Gone()) return;
    }
    DoAfterProfiledTransactionSet(Set.get());
    if (Watch.Gone()) return;
  }
}

// ---------------------------------------------------------------------------
// Field definitions
// ---------------------------------------------------------------------------
VCL_CLASS_EX(TKxEDIFieldDef, TCollectionItem, &DefaultFactory<TKxEDIFieldDef>, {
  Published<TKxEDIFieldDef>(Rec)
      .Prop("FieldName", &TKxEDIFieldDef::GetFieldName, &TKxEDIFieldDef::SetFieldName)
      .Prop("FieldType", &TKxEDIFieldDef::GetFieldType, &TKxEDIFieldDef::SetFieldType)
      .Prop("DataType", &TKxEDIFieldDef::GetDataType, &TKxEDIFieldDef::SetDataType)
      .Default(ftUnknown)
      .Prop("MaximumLength", &TKxEDIFieldDef::GetMaximumLength, &TKxEDIFieldDef::SetMaximumLength)
      .Default(0)
      .Prop("UpdateStatus", &TKxEDIFieldDef::GetUpdateStatus, &TKxEDIFieldDef::SetUpdateStatus)
      .Default(usUnmodified);
})
VCL_CLASS_EX(TKxEDIFieldDefs, TCollection, nullptr, (void)0)

void TKxEDIFieldDef::Assign(TPersistent* Source) {
  // The fields are copied directly. A source of another class goes to the inherited Assign, which
  // in the VCL refuses it with a conversion error.
  if (auto* S = dynamic_cast<TKxEDIFieldDef*>(Source)) {
    FFieldName = S->FFieldName;
    FFieldType = S->FFieldType;
    FDataType = S->FDataType;
    FMaximumLength = S->FMaximumLength;
    FUpdateStatus = S->FUpdateStatus;
    return;
  }
  TCollectionItem::Assign(Source);
}

// ---------------------------------------------------------------------------
// TKxEDIDBBuffer
// ---------------------------------------------------------------------------
VCL_CLASS_EX(TKxEDIDBBuffer, TKxComponent, &DefaultFactory<TKxEDIDBBuffer>, {
  Published<TKxEDIDBBuffer>(Rec)
      .Prop("ElementProfiles", &TKxEDIDBBuffer::GetElementProfiles, &TKxEDIDBBuffer::SetElementProfiles)
      .Prop("SegmentProfiles", &TKxEDIDBBuffer::GetSegmentProfiles, &TKxEDIDBBuffer::SetSegmentProfiles)
      .Prop("LoopProfiles", &TKxEDIDBBuffer::GetLoopProfiles, &TKxEDIDBBuffer::SetLoopProfiles)
      .Prop("KeySuffix", &TKxEDIDBBuffer::GetKeySuffix, &TKxEDIDBBuffer::SetKeySuffix)
      .Stored(&TKxEDIDBBuffer::KeySuffixStored)
      .Prop("LoopKeyPrefix", &TKxEDIDBBuffer::GetLoopKeyPrefix, &TKxEDIDBBuffer::SetLoopKeyPrefix)
      .Stored(&TKxEDIDBBuffer::LoopKeyPrefixStored)
      .Prop("SegmentKeyPrefix", &TKxEDIDBBuffer::GetSegmentKeyPrefix, &TKxEDIDBBuffer::SetSegmentKeyPrefix)
      .Prop("ElementNonKeyPrefix", &TKxEDIDBBuffer::GetElementNonKeyPrefix,
            &TKxEDIDBBuffer::SetElementNonKeyPrefix)
      .Stored(&TKxEDIDBBuffer::ElementNonKeyPrefixStored)
      .Prop("OnBeforeOpenDataSets", &TKxEDIDBBuffer::OnBeforeOpenDataSets)
      .Prop("OnAfterOpenDataSets", &TKxEDIDBBuffer::OnAfterOpenDataSets)
      .Prop("OnBeforeCloseDataSets", &TKxEDIDBBuffer::OnBeforeCloseDataSets)
      .Prop("OnAfterCloseDataSets", &TKxEDIDBBuffer::OnAfterCloseDataSets)
      .Prop("OnTableExists", &TKxEDIDBBuffer::OnTableExists)
      .Prop("OnCreateTable", &TKxEDIDBBuffer::OnCreateTable)
      .Prop("OnCheckForFieldChanges", &TKxEDIDBBuffer::OnCheckForFieldChanges)
      .Prop("OnAlterTable", &TKxEDIDBBuffer::OnAlterTable)
      .Prop("OnResolveFieldDefType", &TKxEDIDBBuffer::OnResolveFieldDefType)
      .Prop("OnBeforeApplyElementFilter", &TKxEDIDBBuffer::OnBeforeApplyElementFilter);
})

TKxEDIDBBuffer::~TKxEDIDBBuffer() {
  SetElementProfiles(nullptr);
  SetSegmentProfiles(nullptr);
  SetLoopProfiles(nullptr);
}

// The old dataset's notification is withdrawn before the new one is asked for, and Notification
// below clears a slot when its dataset is freed.
void TKxEDIDBBuffer::SetRef(TDataSet*& Field, TDataSet* Value) {
  if (Field == Value) return;
  if (Field) Field->RemoveFreeNotification(this);
  Field = Value;
  if (Value) Value->FreeNotification(this);
}

void TKxEDIDBBuffer::Notification(TComponent* AComponent, TOperation Operation) {
  TKxComponent::Notification(AComponent, Operation);
  if (Operation != opRemove) return;
  if (AComponent == FElementProfiles) FElementProfiles = nullptr;
  if (AComponent == FSegmentProfiles) FSegmentProfiles = nullptr;
  if (AComponent == FLoopProfiles) FLoopProfiles = nullptr;
}

// The form writer leaves out an empty text, which is not the default of
// these three; it is written under the property's own name and reads back
// through it.
void TKxEDIDBBuffer::DefineProperties(TFiler* Filer) {
  TKxComponent::DefineProperties(Filer);
  // On an inherited form the ancestor is a buffer too, and then the empty texts are not written
  // here.
  bool Inherited = dynamic_cast<TKxEDIDBBuffer*>(Filer->Ancestor()) != nullptr;
  auto Empty = [](TWriter* W) { W->WriteString(String()); };
  Filer->DefineProperty("KeySuffix", nullptr, Empty, !Inherited && FKeySuffix.empty());
  Filer->DefineProperty("LoopKeyPrefix", nullptr, Empty, !Inherited && FLoopKeyPrefix.empty());
  Filer->DefineProperty("ElementNonKeyPrefix", nullptr, Empty, !Inherited && FElementNonKeyPrefix.empty());
}

void TKxEDIDBBuffer::DoBeforeOpenDataSets() {
  if (OnBeforeOpenDataSets) OnBeforeOpenDataSets(this);
}
void TKxEDIDBBuffer::DoAfterOpenDataSets() {
  if (OnAfterOpenDataSets) OnAfterOpenDataSets(this);
}
void TKxEDIDBBuffer::DoBeforeCloseDataSets() {
  if (OnBeforeCloseDataSets) OnBeforeCloseDataSets(this);
}
void TKxEDIDBBuffer::DoAfterCloseDataSets() {
  if (OnAfterCloseDataSets) OnAfterCloseDataSets(this);
}

bool TKxEDIDBBuffer::DoTableExists(const String& TableName) {
  // Without a handler the answer is false, so each table is then treated as new and goes to
  // OnCreateTable.
  bool Exists = false;
  if (OnTableExists) OnTableExists(this, TableName, Exists);
  return Exists;
}

void TKxEDIDBBuffer::DoCreateTable(TKxEDIFieldDefs* FieldDefs, const String& TableName) {
  if (OnCreateTable) OnCreateTable(this, FieldDefs, TableName);
}
void TKxEDIDBBuffer::DoCheckForFieldChanges(TKxEDIFieldDefs* FieldDefs, const String& TableName) {
  if (OnCheckForFieldChanges) OnCheckForFieldChanges(this, FieldDefs, TableName);
}
void TKxEDIDBBuffer::DoAlterTable(TKxEDIFieldDefs* FieldDefs, const String& TableName) {
  if (OnAlterTable) OnAlterTable(this, FieldDefs, TableName);
}
void TKxEDIDBBuffer::DoResolveFieldDefDataType(TKxEDIFieldDef* FieldDef) {
  if (OnResolveFieldDefType) OnResolveFieldDefType(this, FieldDef);
}

bool TKxEDIDBBuffer::DoBeforeApplyElementFilter(TDataSet* DataSet, const String& TableName) {
  // The built-in filter is used unless a handler sets this to false, which means it has filtered
  // the dataset itself.
  bool Apply = true;
  if (OnBeforeApplyElementFilter) OnBeforeApplyElementFilter(this, DataSet, TableName, Apply);
  return Apply;
}

void TKxEDIDBBuffer::OpenProfileDataSets() {
  if (!FElementProfiles || !FSegmentProfiles || !FLoopProfiles) throw EKxEDIError(RsENoProfileDatasets);
  TComponentWatch Watch(this);
  DoBeforeOpenDataSets();
  if (Watch.Gone()) return;
  // Tested a second time because the handler just called may have freed or replaced a dataset.
  if (!FElementProfiles || !FSegmentProfiles || !FLoopProfiles) throw EKxEDIError(RsENoProfileDatasets);
  FSegmentProfiles->Open();
  FElementProfiles->Open();
  FLoopProfiles->Open();
  DoAfterOpenDataSets();
}

void TKxEDIDBBuffer::CloseProfileDataSets() {
  TComponentWatch Watch(this);
  DoBeforeCloseDataSets();
  if (Watch.Gone()) return;
  // The pointers are read after the event, so a dataset freed by its handler is already null and
  // is skipped.
  for (TDataSet* DS : {FSegmentProfiles, FElementProfiles, FLoopProfiles})
    if (DS && DS->Active()) DS->Close();
  // This must stay the last step, since the handler may free the buffer.
  DoAfterCloseDataSets();
}

bool TKxEDIDBBuffer::TableExists(const String& TableName) { return DoTableExists(TableName); }

// The order of the tests and the case of the letters matter. Any type beginning with N, such as
// "N0" or "N2", becomes an integer. A handler of OnResolveFieldDefType can replace the choice for
// a single field.
TFieldType TKxEDIDBBuffer::DataTypeOf(const String& T) {
  if (T.empty()) return ftString;
  if (T[0] == 'N') return ftInteger;
  if (T == "R") return ftFloat;
  if (T == "DT") return ftDate;
  if (T == "TM") return ftTime;
  if (T == "B") return ftBlob;
  return ftString;  // "ID", "AN" and anything unknown
}

// Must build the same name that CreateLoopFieldDefs gives the parent loop's primary key. With a
// prefix "L_" and a suffix "_K", loop N1 gives "L_N1_K", while an empty loop or N/A gives "TS_K",
// the key of the transaction set.
String TKxEDIDBBuffer::ForeignKeyName(const String& Loop) const {
  if (Loop.empty() || Loop == EdiNoLoop) return "TS" + FKeySuffix;
  return FLoopKeyPrefix + Loop + FKeySuffix;
}

namespace {

void EdiAddDef(TKxEDIFieldDefs* Defs, const String& Name, const String& Type, TFieldType DataType, Integer Length,
               TUpdateStatus Status) {
  // Checked before Add, so a refused name leaves no empty definition in the collection.
  EdiCheckName("field name", Name);
  TKxEDIFieldDef* D = Defs->Add();
  D->SetFieldName(Name);
  D->SetFieldType(Type);
  D->SetDataType(DataType);
  D->SetMaximumLength(Length);
  D->SetUpdateStatus(Status);
}

}  // namespace

void TKxEDIDBBuffer::CreateLoopFieldDefs(TKxEDIFieldDefs* FieldDefs, const String& LoopTable,
                                         const String& ParentLoopId, TUpdateStatus Status) {
  // One collection is reused for table after table, so what the previous one left is removed
  // first.
  FieldDefs->Clear();
  if (LoopTable == EdiNoLoop) return;
  // LoopTable already carries the loop prefix, so just the suffix is added. The foreign key is
  // built from the bare parent ID, and ForeignKeyName adds the prefix there.
  EdiAddDef(FieldDefs, LoopTable + FKeySuffix, "PKey", ftInteger, 1, Status);
  EdiAddDef(FieldDefs, ForeignKeyName(ParentLoopId), "FKey", ftInteger, 1, Status);
}

// Lays out a segment table as its own key, a key to the owning loop and then one field per element
// occurrence. The parent loop is not needed here, as the owner's table already points to it.
void TKxEDIDBBuffer::CreateFieldDefs(TKxEDIFieldDefs* FieldDefs, const String& SegmentId, const String& OwnerLoopId,
                                     const String&, TUpdateStatus Status) {
  FieldDefs->Clear();
  EdiAddDef(FieldDefs, FSegmentKeyPrefix + SegmentId + FKeySuffix, "PKey", ftInteger, 1, Status);
  EdiAddDef(FieldDefs, ForeignKeyName(OwnerLoopId), "FKey", ftInteger, 1, Status);
  TDataSet* DS = EdiNeed(FElementProfiles);
  // A handler may free the buffer (the layout then ends at once) or the
  // element dataset (which stops it with an error).
  TComponentWatch Watch(this);
  auto Survived = [&] {
    // The watch must be asked first, because FElementProfiles is a member and cannot be read once
    // the buffer is gone.
    if (Watch.Gone()) return false;
    if (FElementProfiles != DS) throw EKxEDIError(RsENoProfileDatasets);
    return true;
  };
  // A filter left from the segment before must not decide what a handler
  // that filters by itself sees.
  DS->SetFiltered(false);
  bool Apply = DoBeforeApplyElementFilter(DS, SegmentId);
  if (!Survived()) return;
  // If the handler declined, the dataset is read as the handler left it, filtered or not.
  if (Apply) {
    DS->SetFilter("SegmentId = " + QuotedStr(SegmentId));
    DS->SetFiltered(true);
  }
  for (DS->First(); !DS->Eof(); DS->Next()) {
    Integer N = EdiInt(DS, "ElementCount");
    // CheckNames has tested this already, but handlers have run since then and the records may
    // have changed. The IDs are checked again for the same reason.
    if (N > MaxElementCount)
      throw EKxEDIError(Format("Element \"%s\" counts %d occurrences, more than the %d a table takes",
                               {EdiText(DS, "ElementId"), N, MaxElementCount}));
    String Id = EdiText(DS, "ElementId");
    EdiCheckId("element ID", Id);
    String Type = EdiText(DS, "ElementType");
    Integer Length = EdiInt(DS, "MaximumLength");
    // The values were read into locals because the handler below may move the dataset. A count of
    // 3 for element 98 gives names ending in 98_1, 98_2 and 98_3, and a count of 0 gives no field.
    for (Integer I = 1; I <= N; ++I) {
      EdiAddDef(FieldDefs, FElementNonKeyPrefix + Id + "_" + IntToStr(I), Type, DataTypeOf(Type), Length, Status);
      // The handler gets the definition just added, which is the last in the collection, and can
      // change its type before the table event.
      DoResolveFieldDefDataType(FieldDefs->Items(FieldDefs->Count() - 1));
      if (!Survived()) return;
    }
  }
}

// Every ID of the three datasets and every name made from them, checked
// before the first table event.
void TKxEDIDBBuffer::CheckNames() {
  // The prefixes and the suffix go first, because they are part of the names tested below.
  for (const auto& [What, Value] : {std::pair<const char*, const String*>{"key suffix", &FKeySuffix},
                                    {"loop key prefix", &FLoopKeyPrefix},
                                    {"segment key prefix", &FSegmentKeyPrefix},
                                    {"element prefix", &FElementNonKeyPrefix}})
    if (!EdiIsAffix(*Value)) EdiRefuse(What, *Value);
  TDataSet* L = FLoopProfiles;
  for (L->First(); !L->Eof(); L->Next()) {
    String Owner = EdiText(L, "OwnerLoopId"), Parent = EdiText(L, "ParentLoopId");
    EdiCheckLoop("loop ID", Owner, false);
    EdiCheckLoop("loop ID", Parent, true);
    // Segments outside any loop hang from the transaction set, so N/A gets no table and has no
    // names to test.
    if (Owner == EdiNoLoop) continue;
    EdiCheckName("table name", FLoopKeyPrefix + Owner);
    EdiCheckName("field name", FLoopKeyPrefix + Owner + FKeySuffix);
    EdiCheckName("field name", ForeignKeyName(Parent));
  }
  TDataSet* S = FSegmentProfiles;
  for (S->First(); !S->Eof(); S->Next()) {
    String Seg = EdiText(S, "SegmentId"), Owner = EdiText(S, "OwnerLoopId");
    EdiCheckId("segment ID", Seg);
    EdiCheckLoop("loop ID", Owner, true);
    EdiCheckLoop("loop ID", EdiText(S, "ParentLoopId"), true);
    // The segment ID is the table name as it stands, without a prefix, so it must also pass the
    // stricter name rule and may not begin with a digit.
    EdiCheckName("table name", Seg);
    EdiCheckName("field name", FSegmentKeyPrefix + Seg + FKeySuffix);
    EdiCheckName("field name", ForeignKeyName(Owner));
  }
  TDataSet* E = FElementProfiles;
  // A filter left on would hide elements from the check.
  E->SetFiltered(false);
  for (E->First(); !E->Eof(); E->Next()) {
    EdiCheckId("segment ID", EdiText(E, "SegmentId"));
    String Id = EdiText(E, "ElementId");
    EdiCheckId("element ID", Id);
    Integer N = EdiInt(E, "ElementCount");
    if (N > MaxElementCount)
      throw EKxEDIError(Format("Element \"%s\" counts %d occurrences, more than the %d a table takes",
                               {Id, N, MaxElementCount}));
    // The highest number makes the longest name, so testing it covers the lower ones: with a count
    // of 12, a name ending in _12 that fits means _1 to _11 fit as well. A count below 1 is tested
    // as 1.
    EdiCheckName("field name", FElementNonKeyPrefix + Id + "_" + IntToStr(std::max(N, 1)));
  }
}

// A handler that frees the buffer ends the layout at once, with nothing of
// the buffer touched again.
void TKxEDIDBBuffer::SyncProfilesWithBuffer() {
  TKxEDIFieldDefs Defs;
  // Set up before the datasets are opened, because the opening events can already free the buffer.
  TComponentWatch Watch(this);
  OpenProfileDataSets();
  if (Watch.Gone()) return;
  try {
    CheckNames();
    // The loop and segment records are read first: handlers may move or
    // refilter the datasets they are handed.
    std::vector<std::pair<String, String>> Loops;
    for (FLoopProfiles->First(); !FLoopProfiles->Eof(); FLoopProfiles->Next())
      Loops.emplace_back(EdiText(FLoopProfiles, "OwnerLoopId"), EdiText(FLoopProfiles, "ParentLoopId"));
    struct TSeg {
      String Id, Owner, Parent;
    };
    std::vector<TSeg> Segs;
    for (FSegmentProfiles->First(); !FSegmentProfiles->Eof(); FSegmentProfiles->Next())
      Segs.push_back({EdiText(FSegmentProfiles, "SegmentId"), EdiText(FSegmentProfiles, "OwnerLoopId"),
                      EdiText(FSegmentProfiles, "ParentLoopId")});

    // Loop tables come before segment tables, since the foreign keys of the segments refer to
    // them.
    for (const auto& [Owner, Parent] : Loops) {
      if (Owner == EdiNoLoop) continue;
      String Table = FLoopKeyPrefix + Owner;
      bool Exists = TableExists(Table);
      if (Watch.Gone()) return;
      if (!Exists) {
        CreateLoopFieldDefs(&Defs, Table, Parent, usInserted);
        DoCreateTable(&Defs, Table);
      } else {
        CreateLoopFieldDefs(&Defs, Table, Parent, usUnmodified);
        // For an existing table the first event lets a handler mark differences in the
        // definitions' UpdateStatus and the second lets it act on them. The second is raised
        // whether or not something was marked.
        DoCheckForFieldChanges(&Defs, Table);
        if (Watch.Gone()) return;
        DoAlterTable(&Defs, Table);
      }
      if (Watch.Gone()) return;
    }
    for (const TSeg& S : Segs) {
      bool Exists = TableExists(S.Id);
      if (Watch.Gone()) return;
      // The status tells handlers whether the fields belong to a new table or to one that exists.
      CreateFieldDefs(&Defs, S.Id, S.Owner, S.Parent, Exists ? usUnmodified : usInserted);
      if (Watch.Gone()) return;
      if (Exists) {
        DoCheckForFieldChanges(&Defs, S.Id);
        if (Watch.Gone()) return;
        DoAlterTable(&Defs, S.Id);
      } else {
        DoCreateTable(&Defs, S.Id);
      }
      if (Watch.Gone()) return;
    }
  } catch (...) {
    // After an error the datasets are closed as after a normal run and the exception goes on to
    // the caller. If the buffer is gone, its members must not be read, so nothing is closed.
    if (!Watch.Gone()) CloseProfileDataSets();
    throw;
  }
  CloseProfileDataSets();
}

}  // namespace kx
