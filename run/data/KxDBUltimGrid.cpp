/*
 * Turns title clicks into a list of sort fields and applies that list to the linked dataset
 * through an index, a sort text or a handler; it also searches the grid's columns record by
 * record. DoTitleClick builds the list and Sort checks it and puts it in force. FSortedFields is
 * replaced once a sort has been applied, so a failed one leaves the former list for the markers
 * and the next click. Searches save the position first, and FinishSearch then either keeps the
 * found cell or goes back.
 */
#include "KxDBUltimGrid.h"

#include "KxDBGridConst.h"
#include "StrUtils.h"
#include "TypInfo.h"
#include "vcl/Forms.h"

namespace kx {

VCL_ENUM(TSortWith, swIndex, swFields, swUserFunc)
VCL_CLASS_EX(TKxDBUltimGrid, TKxDBGrid, &DefaultFactory<TKxDBUltimGrid>, {
  // The sort markers follow the sort in force; a form file does not keep them.
  Published<TKxDBUltimGrid>(Rec)
      .Prop("SortedField", &TKxDBUltimGrid::GetSortedField, &TKxDBUltimGrid::SetSortedField)
      .Stored(false)
      .Prop("SortMarker", &TKxDBUltimGrid::GetSortMarker, &TKxDBUltimGrid::SetSortMarker)
      .Default(smNone)
      .Stored(false)
      .Prop("SortWith", &TKxDBUltimGrid::SortWith).Default(swIndex)
      .Prop("MultiColSort", &TKxDBUltimGrid::GetMultiColSort, &TKxDBUltimGrid::SetMultiColSort).Default(true)
      .Prop("OnIndexNotFound", &TKxDBUltimGrid::OnIndexNotFound)
      .Prop("OnUserSort", &TKxDBUltimGrid::OnUserSort)
      .Prop("OnCheckIfValidSortField", &TKxDBUltimGrid::OnCheckIfValidSortField)
      .Prop("OnRestoreGridPosition", &TKxDBUltimGrid::OnRestoreGridPosition);
})

namespace {
// The high bit of GetKeyState means the key is down; the low bit is only the toggle state, so it
// is masked out.
bool KeyHeld(Integer VK) { return (GetKeyState(VK) & 0x8000) != 0; }

// A field name inside the brackets of a sort text: a closing bracket is
// doubled so that the name cannot end the quoting early.
String BracketName(const String& Name) {
  // For example, a field named A]B becomes [A]]B].
  String R = "[";
  for (Char C : Name) {
    R += C;
    if (C == ']') R += ']';
  }
  return R + "]";
}

// Hourglass and disabled controls for the time of a long operation.
class TBusy {
 public:
  // Work is bracketed by object lifetime: the destructor restores the cursor and enables the
  // controls on early returns and exceptions too. A null dataset changes only the cursor.
  explicit TBusy(TDataSet* DS) : FDS(DS), FCursor(Screen->GetCursor()) {
    Screen->SetCursor(crHourGlass);
    if (FDS) FDS->DisableControls();
  }
  ~TBusy() {
    if (FDS) FDS->EnableControls();
    Screen->SetCursor(FCursor);
  }
  TBusy(const TBusy&) = delete;
  TBusy& operator=(const TBusy&) = delete;

 private:
  TDataSet* FDS;
  TCursor FCursor;
};
}  // namespace

TKxDBUltimGrid::TKxDBUltimGrid(TComponent* AOwner)
    : TKxDBGrid(AOwner), FSearchFields(std::make_unique<TStringList>()) {}

TKxDBUltimGrid::~TKxDBUltimGrid() = default;

// Looks the field up without regard to case and shows smUp for ascending, smDown for descending.
// FSortMarkerUpdating is raised just around the SetSortMarker call. False means the field takes no
// part in the sort.
bool TKxDBUltimGrid::SortMarkerAssigned(const String& AFieldName) {
  for (const TSortField& F : FSortedFields)
    if (SameText(F.Name, AFieldName)) {
      FSortMarkerUpdating = true;
      SetSortMarker(F.Order == SortAscending ? smUp : smDown);
      FSortMarkerUpdating = false;
      return true;
    }
  return false;
}

void TKxDBUltimGrid::SetMultiColSort(bool V) {
  if (FMultiColSort == V) return;
  FMultiColSort = V;
  // Leaving multi-column mode sorts again by the leading field alone, in its present order, so the
  // list never keeps more columns than the mode allows.
  if (!V && !FSortedFields.empty()) Sort(TSortFields{FSortedFields.front()});
}

// Works on a copy of the sort list and hands it to Sort. With NAME and CITY both ascending, a
// Shift-click on CITY gives NAME ascending, CITY descending; a plain click on CITY gives CITY
// descending alone. A plain click on a column outside the list starts a new ascending sort by it.
void TKxDBUltimGrid::DoTitleClick(Integer ACol, TField* AField) {
  FSortOK = false;
  try {
    if (AField) {
      const bool Multi = !FSortedFields.empty() && FMultiColSort && (KeyHeld(VK_SHIFT) || KeyHeld(VK_CONTROL));
      TSortFields New;
      if (!FSortedFields.empty()) {
        New = FSortedFields;
        auto It = std::find_if(New.begin(), New.end(),
                               [&](const TSortField& F) { return SameText(F.Name, AField->FieldName()); });
        if (It != New.end()) {
          const Byte Reversed = It->Order == SortAscending ? SortDescending : SortAscending;
          if (Multi) It->Order = Reversed;
          else New = TSortFields{TSortField{It->Name, Reversed}};
        } else if (Multi) {
          New.push_back(TSortField{AField->FieldName(), SortAscending});
        } else {
          New = TSortFields{TSortField{AField->FieldName(), SortAscending}};
        }
      } else {
        New = TSortFields{TSortField{AField->FieldName(), SortAscending}};
      }
      Sort(New);
    }
  } catch (...) {
    // OnTitleBtnClick is raised after a failed sort as well, before the exception travels on. The
    // normal call stands outside the try block, so an exception from the handler there does not
    // raise the event twice.
    if (OnTitleBtnClick) OnTitleBtnClick(this, ACol, AField);
    throw;
  }
  if (OnTitleBtnClick) OnTitleBtnClick(this, ACol, AField);
}

// Picks an index whose field list equals SortString as a whole, so NAME;CITY does not match
// CITY;NAME. On success it selects the index, records Fields as the sort in force and sets
// FSortOK.
bool TKxDBUltimGrid::FindIndex(TDataSet* DS, TSortFields& Fields, const String& SortString,
                               const String& DescFields) {
  auto* Defs = dynamic_cast<TIndexDefs*>(GetObjectProp(DS, "IndexDefs"));
  if (!Defs) return false;
  // The definitions are read again on each call, so an index created by OnIndexNotFound can be
  // found on the retry.
  Defs->Update();
  for (Integer I = 0; I < Defs->Count(); ++I) {
    TIndexDef* D = Defs->Items(I);
    if (!SameText(D->Fields(), SortString)) continue;
    bool Take = false;
    if (!DescFields.empty()) {
      if (SameText(D->DescFields(), DescFields)) {
        Take = true;
      } else if (D->DescFields().empty() && D->Options().Contains(ixDescending)) {
        Take = true;
        // An index that is descending as a whole lists no descending fields. Taking it turns every
        // entry to descending, so the recorded orders, and the markers drawn from them, agree with
        // the index.
        for (TSortField& F : Fields) F.Order = SortDescending;
      }
    } else {
      // An all-ascending request accepts only an index with no descending part at all.
      Take = D->DescFields().empty() && !D->Options().Contains(ixDescending);
    }
    if (Take) {
      SetStrProp(DS, "IndexName", D->Name());
      FSortedFields = Fields;
      FSortOK = true;
      return true;
    }
  }
  return false;
}

// Takes its list by value because the names are trimmed here and callers may pass entries of
// FSortedFields, which a successful sort overwrites.
void TKxDBUltimGrid::Sort(TSortFields FieldsToSort) {
  FSortOK = false;
  TDataSet* DS = LinkedDataSet();
  if (!DS || FieldsToSort.empty()) return;
  // Settles a pending edit or insert before the record order changes.
  DS->CheckBrowseMode();
  // An assigned handler takes precedence and overwrites the SortWith property, which stays
  // swUserFunc afterwards.
  if (OnUserSort) SortWith = swUserFunc;
  if (SortWith == swUserFunc && !OnUserSort) throw EQuillDbGridException(RsEKxDBGridUserSortNotAssigned);
  if ((SortWith == swIndex && !(IsPublishedProp(DS, "IndexDefs") && IsPublishedProp(DS, "IndexName"))) ||
      (SortWith == swFields && !IsPublishedProp(DS, "IndexFieldNames")))
    throw EQuillDbGridException(RsEKxDBGridIndexPropertyMissing);
  TBusy Busy(DS);
  String SortString, DescFields;
  TSortFields Used;
  bool LastUsable = false;
  for (TSortField& Entry : FieldsToSort) {
    Entry.Name = Trim(Entry.Name);
    TField* F = DS->FieldByName(Entry.Name);
    bool Usable;
    if (OnCheckIfValidSortField) {
      Usable = OnCheckIfValidSortField(this, F);
    } else {
      // Without a handler to decide, blobs, raw byte fields and fields that are neither data nor
      // internally calculated are refused.
      Usable = !F->IsBlob() && F->GetDataType() != ftBytes && F->GetDataType() != ftVarBytes &&
               (F->FieldKind() == fkData || F->FieldKind() == fkInternalCalc);
    }
    LastUsable = Usable;
    if (!Usable) {
      if (!BeepOnError) throw EQuillDbGridException(Format(RsEKxDBGridBadFieldKind, {Entry.Name}));
      MessageBeep(0);
      continue;
    }
    Used.push_back(Entry);
    // For NAME ascending and CITY descending, index mode builds NAME;CITY with CITY as DescFields.
    // The other modes put the direction into the text and leave DescFields empty.
    if (SortWith == swIndex) {
      SortString += (SortString.empty() ? "" : ";") + F->FieldName();
      if (Entry.Order == SortDescending) DescFields += (DescFields.empty() ? "" : ";") + F->FieldName();
    } else {
      SortString += (SortString.empty() ? "" : ",") + BracketName(F->FieldName()) +
                    (Entry.Order == SortAscending ? " ASC" : " DESC");
    }
  }
  // A newly Shift-clicked column is last in the list, so if it was refused with a beep the present
  // order stays untouched.
  if (!LastUsable || Used.empty()) return;
  switch (SortWith) {
    case swIndex:
      if (!FindIndex(DS, Used, SortString, DescFields)) {
        if (!OnIndexNotFound) throw EQuillDbGridException(Format(RsEKxDBGridIndexMissing, {SortString}));
        bool Retry = false;
        // The handler may create the index and set Retry for one more lookup, which throws if it
        // fails too. With Retry left false there is no exception and FSortOK stays false.
        OnIndexNotFound(this, Used, SortString, DescFields, Retry);
        if (Retry && !FindIndex(DS, Used, SortString, DescFields))
          throw EQuillDbGridException(Format(RsEKxDBGridIndexMissing, {SortString}));
      }
      break;
    case swFields:
      SetStrProp(DS, "IndexFieldNames", SortString);
      FSortedFields = Used;
      FSortOK = true;
      break;
    case swUserFunc: {
      bool OK = false;
      OnUserSort(this, Used, SortString, OK);
      FSortOK = OK;
      if (OK) FSortedFields = Used;
      break;
    }
  }
  Invalidate();
}

// ---------------------------------------------------------------------------
// Position and search
// ---------------------------------------------------------------------------
void TKxDBUltimGrid::SaveGridPosition() {
  TDataSet* DS = LinkedDataSet();
  if (!DS) return;
  FSavedBookmark = DS->GetBookmark();
  FSavedRowPos = DataLink()->ActiveRecord();
}

void TKxDBUltimGrid::RestoreGridPosition() {
  TDataSet* DS = LinkedDataSet();
  if (!DS) return;
  if (OnRestoreGridPosition) {
    DataLink()->SetActiveRecord(FSavedRowPos);
    // With a handler assigned, only the row is set here; moving to the bookmark is left to the
    // handler. Otherwise the bookmark is used, provided it is still valid.
    OnRestoreGridPosition(this, FSavedBookmark, FSavedRowPos);
  } else if (!FSavedBookmark.empty() && DS->BookmarkValid(FSavedBookmark)) {
    DS->GotoBookmark(FSavedBookmark);
  }
}

// Scans columns left to right within a record, then the next record, and stops on the first match
// with the dataset standing there. Without a match the dataset is left at its end and the result
// parameters are unchanged, so the caller has to restore the position.
bool TKxDBUltimGrid::PrivateSearch(Integer& ResultCol, TField*& ResultField, bool CaseSensitive,
                                   bool WholeFieldOnly, bool Next) {
  TDataSet* DS = LinkedDataSet();
  if (!DS) return false;
  const bool Indicator = TKxDBGrid::GetOptions().Contains(dgIndicator);
  SaveGridPosition();
  TBusy Busy(DS);
  Integer StartCol = 0;
  // Col() counts the indicator column, Columns() does not. With an indicator, Col() 3 is data
  // column 2, so the search goes on at index 3; without one, 1 is added to step past the current
  // cell.
  if (Next) StartCol = Col() + (Indicator ? 0 : 1);
  else DS->First();
  const String Wanted = VarToStr(FValueToSearch);
  while (!DS->Eof()) {
    for (Integer I = StartCol; I < Columns()->Count(); ++I) {
      TField* F = Columns()->Items(I)->Field();
      if (!F) continue;
      for (Integer K = 0; K < FSearchFields->Count(); ++K) {
        if (!SameText(FSearchFields->Strings(K), F->FieldName())) continue;
        // Text made by an OnGetText handler is compared as displayed, other fields by their plain
        // string value.
        const String Text = F->GetOnGetText() ? F->GetDisplayText() : F->AsString();
        if (Text.empty()) continue;
        bool Match;
        if (WholeFieldOnly) Match = CaseSensitive ? Text == Wanted : AnsiSameText(Text, Wanted);
        else Match = CaseSensitive ? ContainsStr(Text, Wanted) : ContainsText(Text, Wanted);
        if (Match) {
          ResultCol = I + (Indicator ? 1 : 0);
          ResultField = F;
          return true;
        }
      }
    }
    // Only the first record starts in mid-row; later ones are searched from their first column.
    StartCol = 0;
    DS->Next();
  }
  return false;
}

// A match found without Focus also returns to the saved position: the caller learns the column and
// field, but the current record does not change.
bool TKxDBUltimGrid::FinishSearch(bool Found, Integer ResultCol, bool Focus) {
  if (Found && Focus) {
    // A fixed column stays in view and is never entered: the record moves,
    // the cursor keeps its column.
    if (ResultCol >= TCustomGrid::FixedCols()) SetCol(ResultCol);
    if (GetVisible() && CanFocus()) SetFocus();
  } else {
    RestoreGridPosition();
  }
  return Found;
}

bool TKxDBUltimGrid::Search(const Variant& ValueToSearch, Integer& ResultCol, TField*& ResultField,
                            bool CaseSensitive, bool WholeFieldOnly, bool Focus) {
  // A refused call returns before the value is stored, so SearchNext still continues with the
  // previous one.
  if (FSearchFields->Count() == 0 || VarIsNull(ValueToSearch) || VarIsEmpty(ValueToSearch) ||
      VarToStr(ValueToSearch).empty() || !LinkedDataSet())
    return false;
  FValueToSearch = ValueToSearch;
  const bool Found = PrivateSearch(ResultCol, ResultField, CaseSensitive, WholeFieldOnly, false);
  return FinishSearch(Found, ResultCol, Focus);
}

bool TKxDBUltimGrid::SearchNext(Integer& ResultCol, TField*& ResultField, bool CaseSensitive, bool WholeFieldOnly,
                                bool Focus) {
  if (FSearchFields->Count() == 0 || VarIsNull(FValueToSearch) || VarIsEmpty(FValueToSearch) ||
      VarToStr(FValueToSearch).empty() || !LinkedDataSet())
    return false;
  // Continues from the current cell, not from the last match, so moving the cursor in between
  // changes where the search resumes.
  const bool Found = PrivateSearch(ResultCol, ResultField, CaseSensitive, WholeFieldOnly, true);
  return FinishSearch(Found, ResultCol, Focus);
}

}  // namespace kx
