// The engine's locate object and the clone datasets it searches on.
#include <algorithm>
#include <memory>
#include <vector>

#include "KxBdeUtils.h"
#include "SysUtils.h"
#include "db/BDE.h"
#include "db/DBConsts.h"
#include "vcl/Forms.h"

namespace kx {

VCL_CLASS_EX(TKxDBLocate, TKxLocateObject, nullptr, (void)0)
VCL_CLASS_EX(TKxCloneDataset, TBDEDataSet, &DefaultFactory<TKxCloneDataset>, {
  Published<TKxCloneDataset>(Rec).Prop("ReadOnly", &TKxCloneDataset::ReadOnly, &TKxCloneDataset::SetReadOnly).Default(0);
})
VCL_CLASS_EX(TKxCloneDbDataset, TDBDataSet, &DefaultFactory<TKxCloneDbDataset>, {
  Published<TKxCloneDbDataset>(Rec)
      .Prop("ReadOnly", &TKxCloneDbDataset::ReadOnly, &TKxCloneDbDataset::SetReadOnly)
      .Default(0);
})
VCL_CLASS_EX(TKxCloneTable, TTable, &DefaultFactory<TKxCloneTable>, (void)0)

namespace {
// The data utilities make their locate objects through the engine's from
// the start of this package on; the hook is put back when it unloads, so
// that it never points into an unloaded library.
struct TLocateHook {
  TCreateLocateObject Saved;
  TLocateHook() : Saved(CreateLocateObject) { CreateLocateObject = &CreateDbLocate; }
  ~TLocateHook() {
    if (CreateLocateObject == &CreateDbLocate) CreateLocateObject = Saved;
  }
} GLocateHook;

// A cursor handle is its open dataset: the clone hears when that goes, and
// forgets the handle then (its copy of the rows stays readable).
void WatchSource(TComponent* Self, TComponent*& Watched, void* Handle) {
  if (Watched) Watched->RemoveFreeNotification(Self);
  Watched = Handle ? static_cast<TBDEDataSet*>(Handle) : nullptr;
  if (Watched) Watched->FreeNotification(Self);
}

bool IsStringField(TField* F) {
  TFieldType T = F->DataType();
  return T == ftString || T == ftWideString || T == ftFixedChar || T == ftFixedWideChar;
}

// Searches Table (on its current index, which is the lookup field) for the
// lookup value; Matches tells for a prefix search whether the record found
// begins with it.
template <class MatchFn>
bool SearchOnIndex(TTable* Table, const String& FieldName, const String& Value, bool Exact, MatchFn&& Matches) {
  Table->SetKey();
  Table->FieldByName(FieldName)->SetAsString(Value);
  // The key takes the value cut to the field's size: a record found is the
  // one searched for only when it matches the whole value.
  if (Exact) return Table->GotoKey() && Matches(Table->FieldByName(FieldName));
  Table->GotoNearest();
  return !Table->Eof() && Matches(Table->FieldByName(FieldName));
}
}  // namespace

// ===========================================================================
// TKxDBLocate
// ===========================================================================
void TKxDBLocate::CheckFieldType(TField* Field) {
  TFieldType T = Field->DataType();
  if (T == ftDate || T == ftTime || T == ftDateTime) return;
  ConvertStringToLogicType(nullptr, FieldLogicMap(T), Word(Field->DataSize()), Field->FieldName(), FSearchValue,
                           nullptr);
}

bool TKxDBLocate::UseKey() {
  auto* T = dynamic_cast<TTable*>(FDataSet);
  if (!T) return false;
  TDatabase* Db = T->Database();
  bool Local = !Db || !Db->IsSQLBased();
  if (!(FSearchField->IsIndexField() || (FIndexSwitch && (FMatchCase || Local)))) return false;
  if (!FExactMatch && !IsStringField(FSearchField)) return false;
  // A table in exclusive use refuses a second table object: the search
  // then goes another way rather than answering "not found".
  if (T->Exclusive() && !SameText(T->IndexFieldNames(), FSearchField->FieldName())) return false;
  TIndexDefs* Defs = T->IndexDefs();
  Defs->Update();
  for (Integer I = 0; I < Defs->Count(); ++I) {
    TIndexDef* D = Defs->Items(I);
    if (D->Options().Contains(ixExpression)) continue;
    if (IsStringField(FSearchField) && D->Options().Contains(ixCaseInsensitive) == FMatchCase) continue;
    if (SameText(D->Fields(), FSearchField->FieldName())) {
      FKeyIndex = D->Options().Contains(ixPrimary) ? String() : D->Name();
      return true;
    }
  }
  return false;
}

bool TKxDBLocate::LocateKey() {
  auto* T = dynamic_cast<TTable*>(FDataSet);
  if (!T) return false;
  T->CheckBrowseMode();
  const String Name = FSearchField->FieldName();
  // Texts are compared with the lookup value; other values were found by
  // their key, which holds them whole.
  auto Match = [this](TField* F) { return !IsStringField(F) || MatchesLookup(F); };
  if (SameText(T->IndexFieldNames(), Name)) return SearchOnIndex(T, Name, FSearchValue, FExactMatch, Match);
  std::unique_ptr<TKxCloneTable> Clone;
  try {
    Clone.reset(new TKxCloneTable(T));
    Clone->SetReadOnly(true);
    Clone->InitFromTable(T, true);
    if (FKeyIndex.empty()) Clone->SetIndexFieldNames(Name);
    else Clone->SetIndexName(FKeyIndex);
  } catch (const Exception&) {
    // No second cursor on this table: the search reads the table itself.
    Clone.reset();
    return LocateFull();
  }
  if (!SearchOnIndex(Clone.get(), Name, FSearchValue, FExactMatch, Match)) return false;
  // The clone holds every row of the table: of the matching ones the first
  // that the table shows (within its range, through its filter) is the one
  // found.
  TField* Key = Clone->FieldByName(Name);
  const Variant Found = Key->GetAsVariant();
  auto Same = [&] { return IsStringField(Key) ? MatchesLookup(Key) : Key->GetAsVariant() == Found; };
  for (; !Clone->Eof() && Same(); Clone->Next()) {
    if (DbiSetToCursor(T->Handle(), Clone->Handle()) != DBIERR_NONE) continue;  // outside the range
    try {
      T->Resync({rmExact, rmCenter});
      return true;
    } catch (const EDatabaseError&) {
      // Hidden by the table's filter.
    }
  }
  T->CursorPosChanged();
  return false;
}

bool TKxDBLocate::LocateFilter() {
  if (FExactMatch || IsStringField(FSearchField) || !dynamic_cast<TDBDataSet*>(FDataSet))
    return TKxLocateObject::LocateFilter();
  TCursor Saved = Screen ? Screen->GetCursor() : crDefault;
  if (Screen) Screen->SetCursor(crHourGlass);
  struct TRestore {
    TCursor C;
    ~TRestore() {
      if (Screen) Screen->SetCursor(C);
    }
  } Restore{Saved};
  return LocateCallback();
}

bool TKxDBLocate::LocateCallback() {
  auto* D = static_cast<TDBDataSet*>(FDataSet);
  D->CheckBrowseMode();
  std::unique_ptr<TKxCloneDbDataset> Clone;
  try {
    Clone.reset(new TKxCloneDbDataset(D));
    Clone->SetReadOnly(true);
    Clone->InitFromDataSet(D, true);
    Clone->SetOnFilterRecord(TFilterRecordEvent::Bind<&TKxDBLocate::RecordFilter>(this));
    Clone->SetFiltered(true);
  } catch (const Exception&) {
    Clone.reset();
    return LocateFull();
  }
  // The clone keeps the rows in bookmark order: of the records that match,
  // the one that comes first in the dataset's own order is taken, passing
  // over those the dataset's own filter hides.
  std::vector<std::pair<uint32_t, TBookmark>> Found;
  for (Clone->First(); !Clone->Eof(); Clone->Next()) {
    if (DbiSetToCursor(D->Handle(), Clone->Handle()) != DBIERR_NONE) continue;
    uint32_t Seq = 0;
    if (DbiGetSeqNo(D->Handle(), Seq) != DBIERR_NONE) continue;
    Found.push_back({Seq, Clone->GetBookmark()});
  }
  std::stable_sort(Found.begin(), Found.end(),
                   [](const auto& A, const auto& B) { return A.first < B.first; });
  for (const auto& [Seq, Mark] : Found) {
    Clone->GotoBookmark(Mark);
    Check(DbiSetToCursor(D->Handle(), Clone->Handle()));
    try {
      D->Resync({rmExact, rmCenter});
      return true;
    } catch (const EDatabaseError&) {
      // Hidden by the dataset's filter: not one of its records.
    }
  }
  D->CursorPosChanged();
  return false;
}

void TKxDBLocate::RecordFilter(TDataSet* DataSet, bool& Accept) {
  Accept = MatchesLookup(DataSet->FieldByName(FSearchField->FieldName()));
}

bool TKxDBLocate::FilterApplicable() { return IsFilterApplicable(FDataSet); }

TKxLocateObject* CreateDbLocate() { return new TKxDBLocate(); }

bool IsFilterApplicable(TDataSet* DataSet) {
  auto* E = dynamic_cast<TBDEDataSet*>(DataSet);
  if (!E) return true;
  // The engine takes filters as an expression or a callback: a callback
  // that lets every record through tests whether the cursor takes one.
  hDBIFilter F = nullptr;
  DBIResult R = DbiAddFilter(E->Handle(), 0, 0, false, String(), TFilterOptions(),
                             [](std::uintptr_t, TRecordBuffer, Integer) -> Integer { return 1; }, F);
  if (R != DBIERR_NONE && R != DBIERR_NOSUCHFILTER) return false;
  if (F) DbiDropFilter(E->Handle(), F);
  return true;
}

namespace {
bool FindIn(TBDEDataSet* DataSet, const String& Value, const String& FieldName, bool Exact) {
  std::unique_ptr<TKxDBLocate> L(new TKxDBLocate());
  L->SetDataSet(DataSet);
  if (auto* DB = dynamic_cast<TDBDataSet*>(DataSet)) {
    TDatabase* Db = DB->Database();
    L->SetIndexSwitch(!Db || !Db->IsSQLBased());
  }
  return L->Locate(FieldName, Value, Exact, false, true);
}
}  // namespace

bool DataSetFindValue(TBDEDataSet* DataSet, const String& Value, const String& FieldName) {
  return FindIn(DataSet, Value, FieldName, true);
}

bool DataSetFindLike(TBDEDataSet* DataSet, const String& Value, const String& FieldName) {
  return FindIn(DataSet, Value, FieldName, false);
}

// ===========================================================================
// Clone datasets
// ===========================================================================
template <class Base>
void TKxCloneCursorDataset<Base>::SetSourceHandle(void* Value) {
  if (Value == FSourceHandle) return;
  this->Close();
  WatchSource(this, FSource, Value);
  FSourceHandle = Value;
  if (Value) this->Open();
}

template <class Base>
void TKxCloneCursorDataset<Base>::Notification(TComponent* AComponent, TOperation Operation) {
  Base::Notification(AComponent, Operation);
  if (Operation == opRemove && AComponent == FSource) {
    FSource = nullptr;
    FSourceHandle = nullptr;
  }
}

template <class Base>
void TKxCloneCursorDataset<Base>::SetReadOnly(bool Value) {
  this->CheckInactive();
  FReadOnly = Value;
}

template <class Base>
void* TKxCloneCursorDataset<Base>::CreateHandle() {
  if (!FSourceHandle) DatabaseError("The clone has no source cursor", this);
  hDBICur C = nullptr;
  Check(DbiCloneCursor(FSourceHandle, FReadOnly, false, C));
  return C;
}

template class TKxCloneCursorDataset<TBDEDataSet>;
template class TKxCloneCursorDataset<TDBDataSet>;

TKxCloneDataset::~TKxCloneDataset() {
  Destroying();
  Close();
}

TKxCloneDbDataset::~TKxCloneDbDataset() {
  Destroying();
  Close();
}

void TKxCloneDbDataset::InitFromDataSet(TDBDataSet* Source, bool Reset) {
  if (Source->Handle() != SourceHandle() || !Active()) {
    SetSourceHandle(nullptr);
    SetSessionName(Source->SessionName());
    SetDatabaseName(Source->DatabaseName());
  }
  SetSourceHandle(Source->Handle());
  SetFilter(Source->Filter());
  SetOnFilterRecord(Source->GetOnFilterRecord());
  if (!Reset) {
    SetFiltered(Source->Filtered());
  } else {
    SetFiltered(false);
    First();
  }
}

TKxCloneTable::~TKxCloneTable() {
  Destroying();
  Close();
}

void TKxCloneTable::SetSourceHandle(void* Value) {
  if (Value == FSourceHandle) return;
  Close();
  FSourceHandle = Value;
  if (Value) Open();
}

void TKxCloneTable::InitFromTable(TTable* SourceTable, bool Reset) {
  SetSourceHandle(nullptr);
  SetTableType(SourceTable->TableType());
  SetTableName(SourceTable->TableName());
  SetSessionName(SourceTable->SessionName());
  SetDatabaseName(SourceTable->DatabaseName());
  if (!Reset) {
    if (!SourceTable->IndexName().empty()) SetIndexName(SourceTable->IndexName());
    else if (!SourceTable->IndexFieldNames().empty()) SetIndexFieldNames(SourceTable->IndexFieldNames());
  }
  SetSourceHandle(SourceTable->Handle());
  SetFilter(SourceTable->Filter());
  SetOnFilterRecord(SourceTable->GetOnFilterRecord());
  if (!Reset) {
    SetFiltered(SourceTable->Filtered());
  } else {
    SetFiltered(false);
    Check(DbiResetRange(Handle()));
    SetIndexName(String());
    SetIndexFieldNames(String());
    First();
  }
}

}  // namespace kx
