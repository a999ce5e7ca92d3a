/*
 * Searches datasets, saves and restores field layouts, and builds SQL WHERE fragments. The
 * scanning searches test the current record first, then move the cursor, and rely on a bookmark to
 * go back when nothing matches. A locator keeps the searched field, text and bookmark in its own
 * members while one Locate call runs, so its virtual steps can share them. The SQL builders send
 * field names through one helper and values through a writer chosen by field type, which raises a
 * database error for input it can't write. Two globals, the locator factory and the server date
 * format, are read at each use.
 */
#include "KxDBUtils.h"

#include <algorithm>
#include <cmath>
#include <optional>
#include <vector>

#include "DateUtils.h"
#include "KxAppStorage.h"
#include "KxDBUtilsConst.h"
#include "KxFoundationUtils.h"
#include "KxSysUtils.h"
#include "SysUtils.h"
#include "Units.h"
#include "vcl/Dialogs.h"
#include "vcl/Forms.h"

namespace kx {

VCL_ENUM(TCommit, ctNone, ctStep, ctAll)
VCL_CLASS(EKxScriptError, Exception)
VCL_CLASS(TKxLocateObject, TObject)

TCreateLocateObject CreateLocateObject = nullptr;
// FormatDateTime replaces a bare '/' with the locale's date separator, so the slashes stand in
// single quotes to come out as they are on every machine. The double quotes around the date are
// quoted for the same reason: they are text to be written, not format characters.
String ServerDateFmt = "'\"'mm'/'dd'/'yyyy'\"'";

namespace {

// Only this unit's finalisation matters: whatever factory a package left in
// the hook must not be called once the data package is gone.
void InitDBUtilsUnit() {}
void FinalDBUtilsUnit() { CreateLocateObject = nullptr; }

}  // namespace

VCL_UNIT(KxDBUtils, "", InitDBUtilsUnit, FinalDBUtilsUnit)

namespace {

// Moves DataSet to Bookmark when that can work; a failed move is no error.
bool ReturnToBookmark(TDataSet* DataSet, const TBookmark& Bookmark) {
  // The conditions run in this order because a closed dataset can't be asked about its records or
  // a bookmark. Bof and Eof together mean there are no records to go to.
  if (!DataSet->Active() || Bookmark.empty() || (DataSet->Bof() && DataSet->Eof()) ||
      !DataSet->BookmarkValid(Bookmark))
    return false;
  try {
    // The move can still raise, for instance when the record is gone after a reopen. Callers treat
    // the return as best effort, so the exception becomes False.
    DataSet->GotoBookmark(Bookmark);
    return true;
  } catch (const Exception&) {
    return false;
  }
}

// Null and Unassigned count as the same "no value" when keys are compared.
bool IsNoValue(const Variant& V) { return VarIsNull(V) || VarIsEmpty(V); }

// Compares one field of the current record with one key. String fields compare as text and other
// types as variants, so the partial-key and case options affect string fields only.
bool FieldMatches(TField* Field, const Variant& Key, TLocateOptions Options) {
  if (Field->DataType() == ftString) {
    // A Null key matches only a null field. An empty text key also matches a null field, because
    // AsString gives an empty text for it.
    if (VarIsNull(Key)) return Field->IsNull();
    String S = Field->AsString();
    const String K = VarToStr(Key);
    // The field text is cut to the key's length, so key "Smi" matches "Smith" while a text shorter
    // than the key still fails.
    if (Options.Contains(loPartialKey)) S = Copy(S, 1, Length(K));
    return Options.Contains(loCaseInsensitive) ? AnsiCompareText(S, K) == 0 : AnsiCompareStr(S, K) == 0;
  }
  const Variant V = Field->Value();
  // Settled before the comparison below: a missing value on one side alone is a mismatch, and
  // missing values on both sides are a match.
  if (IsNoValue(V) || IsNoValue(Key)) return IsNoValue(V) && IsNoValue(Key);
  try {
    // Variants whose types can't be converted to each other raise EVariantError, which here just
    // means that the record doesn't match.
    return V == Key;
  } catch (const EVariantError&) {
    return false;
  }
}

// All fields must match. With several fields KeyValues must be a variant array holding at least
// one element for each, in the order of Fields. An empty field list matches any record.
bool RecordMatches(const std::vector<TField*>& Fields, const Variant& KeyValues, TLocateOptions Options) {
  if (Fields.empty()) return true;
  if (Fields.size() == 1) {
    // A one-element array (as GetValues gives for one field) is its element.
    if (VarIsArray(KeyValues) && VarArrayHighBound(KeyValues, 1) == VarArrayLowBound(KeyValues, 1))
      return FieldMatches(Fields[0], KeyValues.GetElement({VarArrayLowBound(KeyValues, 1)}), Options);
    return FieldMatches(Fields[0], KeyValues, Options);
  }
  // The array need not start at 0, so elements are addressed from its own low bound: with a low
  // bound of 1, field 0 takes element 1.
  const Integer Low = VarArrayLowBound(KeyValues, 1);
  for (size_t I = 0; I < Fields.size(); ++I)
    if (!FieldMatches(Fields[I], KeyValues.GetElement({Low + Integer(I)}), Options)) return false;
  return true;
}

}  // namespace

// ---------------------------------------------------------------------------
// Record locator
// ---------------------------------------------------------------------------
void TKxLocateObject::SetDataSet(TDataSet* Value) {
  // Called while FDataSet still holds the old dataset, so an override can let go of whatever it
  // keeps for that one.
  ActiveChanged();
  FDataSet = Value;
}

namespace {

// Folds only A to Z, by adding 32 ('A' 65 becomes 'a' 97). Bytes from 0x80 up pass unchanged, so
// this alone is not enough for other letters.
unsigned char FoldAscii(unsigned char C) { return C >= 'A' && C <= 'Z' ? C + 32 : C; }

bool IsAsciiText(std::string_view S) {
  for (const char C : S)
    if (static_cast<unsigned char>(C) >= 0x80) return false;
  return true;
}

}  // namespace

// Folds the key and checks it for ASCII once, so that a scan over many records only has to look at
// each record's text.
TKxTextMatch::TKxTextMatch(const String& Key, bool Whole, bool MatchCase)
    : FKey(Key), FFolded(Key), FWhole(Whole), FMatchCase(MatchCase), FKeyAscii(IsAsciiText(Key)) {
  for (char& C : FFolded) C = char(FoldAscii(static_cast<unsigned char>(C)));
}

// Tries the cheapest comparison that gives the right answer. With key "Smi", no Whole and no
// MatchCase, "SMITH" is cut to "SMI", both sides are ASCII, and its folded bytes equal "smi".
bool TKxTextMatch::Matches(std::string_view Text) const {
  if (!FWhole && Text.size() > FKey.size()) Text = Text.substr(0, FKey.size());
  // Texts compared with case are the same when their bytes are.
  if (FMatchCase) return Text == FKey;
  // Both sides must be ASCII for the bytewise fold. If either is not, the comparison goes to
  // AnsiCompareText, which knows the case rules of other letters.
  if (FKeyAscii && IsAsciiText(Text)) {
    if (Text.size() != FFolded.size()) return false;
    for (size_t I = 0; I < Text.size(); ++I)
      if (FoldAscii(static_cast<unsigned char>(Text[I])) != static_cast<unsigned char>(FFolded[I])) return false;
    return true;
  }
  return AnsiCompareText(String(Text), FKey) == 0;
}

bool TKxLocateObject::MatchesLookup(TField* Field) const {
  return TKxTextMatch(FSearchValue, FExactMatch, FMatchCase).Matches(Field->AsString());
}

// Chooses the search in order of preference: the current record, a descendant's key search, the
// dataset's own Locate, then a full scan. Because the current record is tried first, the record
// found need not be the first match in the dataset.
bool TKxLocateObject::Locate(const String& KeyField, const String& KeyValue, bool Exact, bool CaseSensitive,
                             bool DisableControls) {
  if (!FDataSet) return false;
  // Settles a pending edit or insert before the cursor moves; an error while posting leaves here
  // before any search state is set.
  FDataSet->CheckBrowseMode();
  FSearchField = FDataSet->FieldByName(KeyField);
  FDataSet->CursorPosChanged();
  FSearchValue = KeyValue;
  FExactMatch = Exact;
  FMatchCase = CaseSensitive;

  // Declared before the state reset so that controls come back last.
  std::optional<TDisableControls> Controls;
  // Runs on every way out below, exceptions included, so no field pointer or bookmark outlives the
  // search. SearchField and SearchValue are therefore only meaningful to code called during
  // Locate, while ExactMatch and MatchCase keep their last values.
  struct TResetState {
    TKxLocateObject* Self;
    ~TResetState() {
      Self->FSearchValue.clear();
      Self->FSearchField = nullptr;
      Self->FDataSet->FreeBookmark(Self->FSavedBookmark);
    }
  } Reset{this};

  const TFieldType Type = FSearchField->DataType();
  if (Type != ftString && Type != ftWideString) {
    // Case means nothing for numbers, dates and the like, so their texts are compared exactly as
    // they are, whatever the caller passed.
    FMatchCase = true;
    try {
      CheckFieldType(FSearchField);
    } catch (const Exception&) {
      return false;
    }
  }
  if (DisableControls) Controls.emplace(FDataSet);
  // Must be taken before any search step moves the cursor, since it is the only way back.
  FSavedBookmark = FDataSet->GetBookmark();
  if (MatchesLookup(FSearchField)) return true;
  bool Result;
  if (UseKey())
    Result = LocateKey();
  else if (FilterApplicable())
    Result = LocateFilter();
  else
    Result = LocateFull();
  // The searches may leave the cursor anywhere when they fail; LocateFull, for one, ends at Eof.
  if (!Result) ReturnToBookmark(FDataSet, FSavedBookmark);
  return Result;
}

bool TKxLocateObject::FilterApplicable() {
  // Other kinds, such as calculated and lookup fields, go to LocateFull, which reads their text
  // record by record.
  const TFieldKind Kind = FSearchField->FieldKind();
  return Kind == fkData || Kind == fkInternalCalc;
}

bool TKxLocateObject::LocateFilter() {
  const TCursor SaveCursor = Screen ? Screen->GetCursor() : crDefault;
  if (Screen) Screen->SetCursor(crHourGlass);
  // Puts the cursor back even when the dataset's Locate raises. Screen is tested again because it
  // may be nil.
  struct TRestoreCursor {
    TCursor Cursor;
    ~TRestoreCursor() {
      if (Screen) Screen->SetCursor(Cursor);
    }
  } Restore{SaveCursor};
  TLocateOptions Options;
  if (!FMatchCase) Options.Include(loCaseInsensitive);
  if (!FExactMatch) Options.Include(loPartialKey);
  const Variant Key = FSearchValue.empty() ? Unassigned() : Variant(FSearchValue);
  return FDataSet->Locate(FSearchField->FieldName(), Key, Options);
}

// The key is built once outside the loop. On failure the dataset stays at its end, and Locate
// moves it back.
bool TKxLocateObject::LocateFull() {
  const TKxTextMatch Key(FSearchValue, FExactMatch, FMatchCase);
  FDataSet->First();
  while (!FDataSet->Eof()) {
    if (Key.Matches(FSearchField->AsString())) return true;
    FDataSet->Next();
  }
  return false;
}

TKxLocateObject* CreateLocate(TDataSet* DataSet) {
  // The hook is read at each call, so a factory set or cleared later takes effect at once. A
  // factory may answer nil, hence the test before binding.
  TKxLocateObject* Result = CreateLocateObject ? CreateLocateObject() : new TKxLocateObject;
  if (Result && DataSet) Result->SetDataSet(DataSet);
  return Result;
}

// ---------------------------------------------------------------------------
// Small routines
// ---------------------------------------------------------------------------
bool NameDelimiter(Char C) {
  switch (C) {
    case '\n': case '\r': case ' ': case ')': case ',': case '.': case ';':
      return true;
    default:
      return false;
  }
}

bool IsLiteral(Char C) { return C == '"' || C == '\''; }

void _DBError(const String& Msg) { throw EDatabaseError(Msg); }

bool ConfirmDelete() {
  // Keeps the question from appearing under an hourglass left by running work. The previous cursor
  // is not put back.
  if (Screen) Screen->SetCursor(crDefault);
  return MessageDlg(SDeleteRecordQuestion, mtConfirmation, mbYesNo, 0) == mrYes;
}

void ConfirmDataSetCancel(TDataSet* DataSet) {
  if (DataSet->State() != dsEdit && DataSet->State() != dsInsert) return;
  // Moves text still being typed in a control into the record; without it Modified could miss the
  // last change and the edit would be cancelled without a question.
  DataSet->UpdateRecord();
  if (!DataSet->Modified()) {
    DataSet->Cancel();
    return;
  }
  switch (MessageDlg(RsConfirmSave, mtConfirmation, TMsgDlgButtons{mbYes, mbNo, mbCancel}, 0)) {
    case mrYes:
      DataSet->Post();
      break;
    case mrNo:
      DataSet->Cancel();
      break;
    default:
      // Raises the silent EAbort, so the caller's action, such as closing a form, stops and the
      // edit stays open.
      Abort();
  }
}

void RefreshQuery(TDataSet* DataSet) {
  TDisableControls Controls(DataSet);
  TBookmark Bookmark;
  // The bookmark has to be taken before Close. A dataset that was closed has none and simply stays
  // where Open puts it.
  if (DataSet->Active()) Bookmark = DataSet->GetBookmark();
  DataSet->Close();
  DataSet->Open();
  ReturnToBookmark(DataSet, Bookmark);
}

String ExtractFieldNameEx(const String& Fields, Integer& Pos) { return ExtractFieldName(Fields, Pos); }

bool IsDataSetEmpty(TDataSet* DataSet) { return !DataSet->Active() || (DataSet->Bof() && DataSet->Eof()); }

void CheckRequiredField(TField* Field) {
  // Fields the user can't fill in are skipped, as raising for them would leave no way to satisfy
  // the check.
  if (Field->ReadOnly() || Field->Calculated() || !Field->IsNull()) return;
  // Focus moves before the raise, so the user is already at the field when the message appears.
  Field->FocusControl();
  _DBError(Format(SFieldRequired, {Field->DisplayName()}));
}

void CheckRequiredFields(std::initializer_list<TField*> Fields) {
  for (TField* F : Fields) CheckRequiredField(F);
}

void CheckRequiredFields(const std::vector<TField*>& Fields) {
  for (TField* F : Fields) CheckRequiredField(F);
}

String DataSetSectionName(TDataSet* DataSet) {
  // The cast gives nil both for an owner that is no form and for no owner at all, and both fall
  // back to the component name.
  if (auto* Form = dynamic_cast<TCustomForm*>(DataSet->GetOwner())) return GetDefaultSection(Form);
  return DataSet->GetName();
}

// ---------------------------------------------------------------------------
// Searching
// ---------------------------------------------------------------------------
bool DataSetLocateThrough(TDataSet* DataSet, const String& KeyFields, const Variant& KeyValues,
                          TLocateOptions Options) {
  DataSet->CheckBrowseMode();
  if (DataSet->IsEmpty()) return false;
  std::vector<TField*> Fields;
  DataSet->GetFieldList(Fields, KeyFields);
  // Tested before controls are disabled and a bookmark is taken, so a match on the current record
  // costs no cursor movement.
  if (RecordMatches(Fields, KeyValues, Options)) return true;
  TDisableControls Disable(DataSet);
  const TBookmark Start = DataSet->GetBookmark();
  DataSet->First();
  while (!DataSet->Eof()) {
    if (RecordMatches(Fields, KeyValues, Options)) return true;
    DataSet->Next();
  }
  if (DataSet->BookmarkValid(Start)) DataSet->GotoBookmark(Start);
  return false;
}

// Finds the lower bound of the prefix by bisection with relative moves. It relies on RecordCount
// being the number of records that can be walked and on the sort order agreeing with CompareStr.
bool DataSetSortedSearch(TDataSet* DataSet, const String& Value, const String& FieldName, bool IgnoreCase) {
  if (!DataSet) return false;
  TField* Field = DataSet->FindField(FieldName);
  if (!Field) return false;
  if (Field->DataType() != ftString)
    _DBError(Format(SFieldTypeMismatch,
                    {Field->DisplayName(), String(FieldTypeNames[ftString]), String(FieldTypeNames[Field->DataType()])}));

  TDisableControls Controls(DataSet);
  const TBookmark Saved = DataSet->GetBookmark();
  DataSet->First();
  const Integer Count = DataSet->RecordCount();
  // Nothing can start with Value in a dataset without records, not even an
  // empty Value.
  if (DataSet->Bof() && DataSet->Eof()) {
    ReturnToBookmark(DataSet, Saved);
    return false;
  }
  if (Value.empty()) return true;

  const String Key = IgnoreCase ? AnsiUpperCase(Value) : Value;
  // Cuts the text to the length of Value before comparing, so every record with the prefix
  // compares equal and these records form one block in the sorted data.
  auto RecordKey = [&] {
    String S = Field->AsString();
    if (Length(S) > Length(Value)) S = Copy(S, 1, Length(Value));
    return IgnoreCase ? AnsiUpperCase(S) : S;
  };
  // Cur is the zero-based position the cursor is on, 0 after First. It must follow each MoveBy, or
  // later offsets would be wrong.
  Integer Low = 0, High = Count - 1, Cur = 0;
  bool Result = false;
  while (Low <= High) {
    // The sum is formed unsigned because two large positive Integers could overflow a signed one.
    const Integer Mid = Integer((unsigned(Low) + unsigned(High)) / 2);
    if (Mid != Cur) {
      DataSet->MoveBy(Mid - Cur);
      Cur = Mid;
    }
    const Integer C = CompareStr(Key, RecordKey());
    if (C > 0) {
      Low = Mid + 1;
    } else {
      // A match does not end the search; it goes on to the left for an earlier one. For "Ab",
      // "Ba", "Bb", "Ca" and Value "B", Mid 1 matches and High becomes 0, then Mid 0 gives "A" and
      // Low becomes 1, the first match.
      High = Mid - 1;
      if (C == 0) Result = true;
    }
  }
  if (Result) {
    // Low is now the first position not below the key, but the cursor is on the last Mid tested,
    // which may be another record.
    if (Low != Cur) DataSet->MoveBy(Low - Cur);
    while (Low < Count && RecordKey() != Key) {
      ++Low;
      DataSet->MoveBy(1);
    }
  } else {
    ReturnToBookmark(DataSet, Saved);
  }
  return Result;
}

// ---------------------------------------------------------------------------
// Field layouts
// ---------------------------------------------------------------------------
namespace {
// Dataset and field name together form the value name, so several datasets can share one folder.
// Saving and restoring must both build it here.
String FieldValuePath(TDataSet* DataSet, TField* Field, const String& Folder) {
  return TKxCustomAppStorage::ConcatPaths({Folder, DataSet->GetName() + Field->FieldName()});
}
}  // namespace

void InternalSaveFields(TDataSet* DataSet, TKxCustomAppStorage* AppStorage, const String& Path) {
  const String Folder = Path.empty() ? DataSetSectionName(DataSet) : Path;
  // For example, the third field with width 15 and visible is stored as "2,15,1", since Index
  // counts from 0.
  for (TField* Field : *DataSet->Fields())
    AppStorage->WriteString(FieldValuePath(DataSet, Field, Folder),
                            IntToStr(Field->Index()) + "," + IntToStr(Field->DisplayWidth()) + "," +
                                IntToStr(Field->Visible() ? 1 : 0));
}

void InternalRestoreFields(TDataSet* DataSet, TKxCustomAppStorage* AppStorage, const String& Path,
                           bool RestoreVisible) {
  const String Folder = Path.empty() ? DataSetSectionName(DataSet) : Path;
  const Integer Count = DataSet->FieldCount();
  TFieldArray Fields(Count);
  // Positions are copied before anything moves, because SetIndex shifts the other fields. The copy
  // also gives fields without a stored value their present position.
  for (Integer I = 0; I < Count; ++I) {
    TField* Field = DataSet->Fields()->GetField(I);
    Fields[I] = {Field, Field->Index()};
  }
  const TSysCharSet Delims{' ', ','};
  for (TFieldArrayItem& Item : Fields) {
    const String Text = AppStorage->ReadString(FieldValuePath(DataSet, Item.Field, Folder), String());
    if (Text.empty()) continue;
    Item.Index = StrToIntDef(ExtractWord(1, Text, Delims), Item.Index);
    // A stored width is taken within what a column can show.
    const Integer Width = StrToIntDef(ExtractWord(2, Text, Delims), Item.Field->DisplayWidth());
    Item.Field->SetDisplayWidth(std::clamp(Width, 0, MaxRestoredDisplayWidth));
    if (RestoreVisible) {
      const Integer Visible = StrToIntDef(ExtractWord(3, Text, Delims), Item.Field->Visible() ? 1 : 0);
      // Numbers other than 0 and 1 leave the visibility alone.
      if (Visible == 0 || Visible == 1) Item.Field->SetVisible(Visible == 1);
    }
  }
  // Position by position, the first field that claims it moves there.
  for (Integer P = 0; P < Count; ++P)
    for (const TFieldArrayItem& Item : Fields)
      if (Item.Index == P) {
        // Filling positions from the left keeps those already set in place. With A, B, C stored as
        // 2, 0, 1 the order becomes B, A, C, then B, C, A. If two fields claim one position, the
        // later one stays where the shifts leave it, and an index outside 0 to Count - 1 is never
        // applied.
        Item.Field->SetIndex(P);
        break;
      }
}

void SaveFields(TDataSet* DataSet, TKxCustomAppStorage* AppStorage, const String& Path) {
  InternalSaveFields(DataSet, AppStorage, TKxCustomAppStorage::ConcatPaths({Path, DataSetSectionName(DataSet)}));
}

void RestoreFields(TDataSet* DataSet, TKxCustomAppStorage* AppStorage, const String& Path, bool RestoreVisible) {
  InternalRestoreFields(DataSet, AppStorage, TKxCustomAppStorage::ConcatPaths({Path, DataSetSectionName(DataSet)}),
                        RestoreVisible);
}

void AssignRecord(TDataSet* Source, TDataSet* Dest, bool ByName) {
  if (!dsEditModes.Contains(Dest->State())) _DBError(SNotEditing);
  if (ByName) {
    for (TField* F : *Source->Fields()) {
      TField* D = Dest->FindField(F->FieldName());
      // Fields that Dest lacks are skipped, and auto-increment values are left for the database to
      // assign.
      if (D && D->DataType() != ftAutoInc) D->SetValue(F->Value());
    }
    return;
  }
  // Pairs definitions by position up to the shorter list, then finds each field by its
  // definition's name. The order of the field objects, which a restored layout may change, plays
  // no part.
  const Integer N = std::min(Source->FieldDefs()->Count(), Dest->FieldDefs()->Count());
  for (Integer I = 0; I < N; ++I) {
    TField* D = Dest->FindField(Dest->FieldDefs()->GetItem(I)->Name());
    TField* S = Source->FindField(Source->FieldDefs()->GetItem(I)->Name());
    if (D && S && D->DataType() != ftAutoInc) D->SetValue(S->Value());
  }
}

// ---------------------------------------------------------------------------
// SQL builders
// ---------------------------------------------------------------------------
namespace {

// Stands for "no restriction" and can still be joined to other conditions with AND.
const String AlwaysTrue = "0=0";

bool IsNameChar(unsigned char C) {
  return (C >= 'A' && C <= 'Z') || (C >= 'a' && C <= 'z') || (C >= '0' && C <= '9') || C == '_' || C == '$' ||
         C >= 0x80;
}

// Plain identifiers (not starting with a digit) or delimited ones ("...",
// `...` or [...], the closing character doubled inside) joined by '.'.
bool IsSafeSQLName(const String& Name) {
  const size_t L = Name.size();
  size_t I = 0;
  for (;;) {
    const Char Open = I < L ? Name[I] : '\0';
    if (Open == '"' || Open == '`' || Open == '[') {
      const Char Close = Open == '[' ? ']' : Open;
      ++I;
      bool Closed = false;
      while (I < L) {
        if (Name[I] == Close) {
          // A doubled closing character belongs to the name, so both are skipped; a single one
          // ends the part.
          if (I + 1 < L && Name[I + 1] == Close) {
            I += 2;
            continue;
          }
          ++I;
          Closed = true;
          break;
        }
        ++I;
      }
      if (!Closed) return false;
    } else {
      if (I < L && Name[I] >= '0' && Name[I] <= '9') return false;
      const size_t Start = I;
      while (I < L && IsNameChar(Name[I])) ++I;
      if (I == Start) return false;
    }
    if (I == L) return true;
    if (Name[I] != '.') return false;
    ++I;
  }
}

// The field name as it may stand in the condition.
String SQLFieldName(const String& FieldName) {
  if (FieldName.empty()) _DBError(RsESQLEmptyFieldName);
  if (IsSafeSQLName(FieldName)) return FieldName;
  // The whole name becomes one identifier, dots included, so 2nd turns into "2nd".
  return AnsiQuotedStr(FieldName, '"');
}

bool IsDecimalDigit(Char C) { return C >= '0' && C <= '9'; }

// An SQL numeric literal: [sign] digits [. digits] [e [sign] digits].
bool IsSQLNumber(const String& S) {
  size_t I = 0;
  const size_t L = S.size();
  if (I < L && (S[I] == '+' || S[I] == '-')) ++I;
  size_t Digits = 0;
  while (I < L && IsDecimalDigit(S[I])) ++I, ++Digits;
  if (I < L && S[I] == '.') {
    ++I;
    while (I < L && IsDecimalDigit(S[I])) ++I, ++Digits;
  }
  if (Digits == 0) return false;
  if (I < L && (S[I] == 'e' || S[I] == 'E')) {
    ++I;
    if (I < L && (S[I] == '+' || S[I] == '-')) ++I;
    const size_t Start = I;
    while (I < L && IsDecimalDigit(S[I])) ++I;
    if (I == Start) return false;
  }
  return I == L;
}

// The normalised form serves only the lookup; the caller's own spelling is returned, trimmed. "not
// like" is looked up as "NOT LIKE". The entire text must equal an entry, so an operator with
// anything added to it raises.
String SQLOperator(const String& Operator) {
  // Blanks collapsed and letters upper-cased before the comparison.
  String Norm;
  for (Char C : Trim(Operator)) {
    if (C == ' ' || C == '\t' || C == '\r' || C == '\n') {
      if (!Norm.empty() && Norm.back() != ' ') Norm += ' ';
    } else {
      Norm += (C >= 'a' && C <= 'z') ? Char(C - 'a' + 'A') : C;
    }
  }
  static const char* const Allowed[] = {
      "=", "<>", "!=", "<", ">", "<=", ">=", "LIKE", "NOT LIKE", "ILIKE", "NOT ILIKE", "CONTAINING",
      "NOT CONTAINING", "STARTING", "STARTING WITH", "NOT STARTING", "NOT STARTING WITH", "SIMILAR TO",
      "NOT SIMILAR TO"};
  for (const char* A : Allowed)
    if (Norm == A) return Trim(Operator);
  _DBError(Format(RsESQLBadOperator, {Operator}));
}

String SQLNumber(const String& FieldName, Double Value) {
  // Infinity and NaN have no SQL literal.
  if (!std::isfinite(Value)) _DBError(Format(RsESQLBadNumber, {FieldName}));
  TFormatSettings FS;
  FS.DecimalSeparator = '.';
  return Format("%g", {Value}, FS);
}

String SQLDate(TDateTime Value) { return FormatDateTime(ServerDateFmt, Value); }

bool IsDateType(TFieldType T) { return T == ftDate || T == ftTime || T == ftDateTime; }

bool IsTextType(TFieldType T) {
  switch (T) {
    case ftString: case ftFixedChar: case ftWideString: case ftFixedWideChar: case ftGuid: case ftMemo:
    case ftWideMemo: case ftFmtMemo: case ftOraClob: return true;
    default: return false;
  }
}

bool IsNumericType(TFieldType T) {
  switch (T) {
    case ftSmallint: case ftInteger: case ftWord: case ftFloat: case ftCurrency: case ftBCD: case ftAutoInc:
    case ftLargeint: case ftFMTBcd:
      return true;
    default:
      return false;
  }
}

// The value text of a field that is neither the plain string type nor a date.
String SQLValue(const String& FieldName, const String& Value, TFieldType FieldType) {
  // Text is quoted even when it reads as a number: W = 007 would compare
  // numbers, and '007' is not 7.
  if (IsTextType(FieldType)) return QuotedStr(Value);
  const String S = Trim(Value);
  // Comes before the type checks, so 1 or 0 is accepted for a Boolean field as well, and a number
  // for a type not listed above goes in unquoted.
  if (IsSQLNumber(S)) return S;
  if (IsNumericType(FieldType)) _DBError(Format(RsESQLNotANumber, {Value, FieldName}));
  if (FieldType == ftBoolean) {
    if (SameText(S, "TRUE") || SameText(S, "FALSE")) return UpperCase(S);
    _DBError(Format(RsESQLNotABoolean, {Value, FieldName}));
  }
  return QuotedStr(Value);
}

}  // namespace

String DateToSQL(TDateTime Value) { return IntToStr(Int64(std::trunc(Value))); }

String FormatSQLDateRange(TDateTime Date1, TDateTime Date2, const String& FieldName) {
  const bool Null1 = Date1 == NullDate, Null2 = Date2 == NullDate;
  // Two equal dates give a plain equality; the null test keeps two open ends from being taken for
  // one day.
  if (Date1 == Date2 && !Null1) return SQLFieldName(FieldName) + " = " + SQLDate(Date1);
  if (Null1 && Null2) return AlwaysTrue;
  const String Name = SQLFieldName(FieldName);
  if (Null1) return Name + " < " + SQLDate(IncDay(Date2, 1));
  if (Null2) return Name + " > " + SQLDate(IncDay(Date1, -1));
  return "(" + Name + " < " + SQLDate(IncDay(Date2, 1)) + ") AND (" + Name + " > " + SQLDate(IncDay(Date1, -1)) + ")";
}

// Date1 = 1 March 2004 and Date2 = 3 March 2004 on field D give (D < "03/04/2004") AND (D >=
// "03/01/2004") with the default format. The upper end is the day after, exclusive, so times
// during the last day are included.
String FormatSQLDateRangeEx(TDateTime Date1, TDateTime Date2, const String& FieldName) {
  const bool Null1 = Date1 == NullDate, Null2 = Date2 == NullDate;
  if (Null1 && Null2) return AlwaysTrue;
  const String Name = SQLFieldName(FieldName);
  if (Null1) return Name + " < " + SQLDate(IncDay(Date2, 1));
  if (Null2) return Name + " >= " + SQLDate(Date1);
  return "(" + Name + " < " + SQLDate(IncDay(Date2, 1)) + ") AND (" + Name + " >= " + SQLDate(Date1) + ")";
}

// For Qty from 5 to 10 with 0 as both empty markers and Inclusive, the result is (Qty <= 10) AND
// (Qty >= 5). Equal ends of 7 give Qty = 7.
String FormatSQLNumericRange(const String& FieldName, Double LowValue, Double HighValue, Double LowEmpty,
                             Double HighEmpty, bool Inclusive) {
  // [Inclusive][0 = lower end, 1 = upper end]
  static const char* const Operators[2][2] = {{">", "<"}, {">=", "<="}};
  const char* LowOp = Operators[Inclusive][0];
  const char* HighOp = Operators[Inclusive][1];
  if (LowValue == HighValue && LowValue != LowEmpty)
    return SQLFieldName(FieldName) + " = " + SQLNumber(FieldName, LowValue);
  const bool NoLow = LowValue == LowEmpty, NoHigh = HighValue == HighEmpty;
  if (NoLow && NoHigh) return AlwaysTrue;
  const String Name = SQLFieldName(FieldName);
  const String High = Name + " " + HighOp + " " + SQLNumber(FieldName, HighValue);
  const String Low = Name + " " + LowOp + " " + SQLNumber(FieldName, LowValue);
  if (NoLow) return High;
  if (NoHigh) return Low;
  return "(" + High + ") AND (" + Low + ")";
}

String StrMaskSQL(const String& Value) {
  // A wildcard typed by the user means the pattern is already complete: "Smi" becomes "*Smi*",
  // while "Sm?th" stays as it is.
  if (Value.empty() || Value.find_first_of("*?") != String::npos) return Value;
  return "*" + Value + "*";
}

String FormatSQLCondition(const String& FieldName, const String& Operator, const String& Value,
                          TFieldType FieldType, bool Exact) {
  const bool IsString = FieldType == ftString;
  const bool IsDate = IsDateType(FieldType);
  // Only plain strings and dates have a looser match, so every other type is compared exactly
  // whatever Exact says.
  const bool ExactMatch = Exact || !(IsString || IsDate);
  String Text;
  TDateTime D = NullDate;
  bool Empty;
  if (IsDate) {
    D = StrToDateDef(Value, NullDate);
    Empty = D == NullDate;
    Text = SQLDate(D);
  } else {
    Empty = Value.empty();
    Text = Value;
    if (!ExactMatch) {
      // The user's '*' and '?' become LIKE's '%' and '_'. "Smi" on field Name ends up as Name LIKE
      // '%Smi%'.
      Text = StringReplace(StrMaskSQL(Text), "*", "%", {rfReplaceAll});
      Text = StringReplace(Text, "?", "_", {rfReplaceAll});
    }
  }
  if (Empty) return AlwaysTrue;
  if (IsString)
    Text = QuotedStr(Text);
  else if (!IsDate)
    Text = SQLValue(FieldName, Text, FieldType);
  // An explicit operator must pass the list. Otherwise exact matches use "=", strings LIKE, and
  // what remains, the dates, ">=".
  const String Op = !Operator.empty() ? SQLOperator(Operator)
                    : ExactMatch      ? String("=")
                    : IsString        ? String("LIKE")
                                      : String(">=");
  const String Name = SQLFieldName(FieldName);
  // A stored time of day would defeat a plain equality, so the day becomes a half-open range: 31
  // December 2004 gives >= "12/31/2004" and < "01/01/2005".
  if (FieldType == ftDateTime && ExactMatch)
    return "(" + Name + " >= " + Text + ") and (" + Name + " < " + SQLDate(IncDay(D, 1)) + ")";
  return Name + " " + Op + " " + Text;
}

String FormatAnsiSQLCondition(const String& FieldName, const String& Operator, const String& Value,
                              TFieldType FieldType, bool Exact) {
  if (Exact || FieldType != ftString) return FormatSQLCondition(FieldName, Operator, Value, FieldType, Exact);
  // The slash must be doubled first, or the slashes added for '_' and '%' would be doubled too.
  // "50%_a" becomes "50/%/_a". '*' and '?' are left alone, so they still act as wildcards.
  String Escaped = StringReplace(Value, "/", "//", {rfReplaceAll});
  Escaped = StringReplace(Escaped, "_", "/_", {rfReplaceAll});
  Escaped = StringReplace(Escaped, "%", "/%", {rfReplaceAll});
  const String Result = FormatSQLCondition(FieldName, Operator, Escaped, FieldType, Exact);
  return Escaped != Value ? Result + " ESCAPE'/'" : Result;
}

}  // namespace kx
