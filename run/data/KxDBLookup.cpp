/*
 * Ties a data field to a key in a second dataset. The base control holds the key in FValue,
 * searches for its record and writes a new key to the master field; the list on top of it shows
 * the lookup records and lets the user choose. Data events come in through two links, one for each
 * side, and refresh the key and the view. A choice runs the other way, through SelectCurrent,
 * SelectKeyValue and SetFieldValue. Painting, searching and scrolling share the lookup dataset's
 * cursor, so cursor, FRecordIndex and FValue have to be kept in step.
 */
#include "KxDBLookup.h"
#include "KxDBPublished.internal.h"

#include <algorithm>

#include "KxDBLookupConst.h"
#include "KxData.internal.h"
#include "KxDBUtils.h"
#include "KxTypes.h"
#include "SysUtils.h"
#include "db/DBConsts.h"
#include "vcl/Forms.h"
#include "vcl/StdCtrls.h"

namespace kx {

VCL_ENUM(TLookupListStyle, lsFixed, lsDelimited)
VCL_ENUM(TDropDownAlign, daLeft, daRight, daCenter)

namespace {
// The tick of the last incremental-search key of any lookup control: typing
// into one control and then another continues no search across the pause.
Cardinal SearchTickCount = 0;
// Counted in characters, not bytes.
constexpr Integer MaxSearchLength = 32;
// Milliseconds, as GetTickCount counts them.
constexpr Cardinal SearchTimeout = 2000;

// The cast makes bytes from 128 up count as text; as a signed char they would be negative and fail
// the test.
bool IsLetterKey(Char Key) { return static_cast<unsigned char>(Key) >= 32; }

}  // namespace

void ApplyLookupMode(TField* DataField, bool& LookupMode, TField*& MasterField, TDataSource* LookupSource,
                     TDataLink* ListLink, String& KeyFieldName) {
  // A lookup field holds no key of its own. If its KeyFields is CustNo and its LookupKeyFields is
  // No, CustNo becomes the master field that is written and No the key searched for in the list.
  const bool Lookup = DataField && DataField->FieldKind() == fkLookup;
  const bool WasLookup = LookupMode;
  // The mode is set before the list is attached or detached: attaching runs
  // the control's list set-up at once, and that set-up reads the mode to
  // pick the lookup result field as the shown field.
  LookupMode = Lookup;
  if (Lookup) {
    MasterField = DataField->DataSet()->FieldByName(DataField->KeyFields());
    KeyFieldName = DataField->LookupKeyFields();
    // Here neither the source nor its dataset would change, so the two calls below might bring no
    // event. Detaching first makes the list set-up run for the new result field.
    if (ListLink->DataSource() == LookupSource && LookupSource->DataSet() == DataField->LookupDataSet()) {
      ListLink->SetDataSource(nullptr);  // rebuilt below for the new field
    }
    LookupSource->SetDataSet(DataField->LookupDataSet());
    ListLink->SetDataSource(LookupSource);
  } else if (WasLookup) {
    // A list source that the user set is left alone: this is for a control that was in lookup mode
    // until now. The link is detached before the names and dataset it used are cleared.
    ListLink->SetDataSource(nullptr);
    KeyFieldName.clear();
    LookupSource->SetDataSet(nullptr);
  }
}

void CheckListSideChangeable(bool LookupMode, TDataLink* DataLink) {
  // The lookup field decides the list side by itself, so setting a part of it by hand raises an
  // error.
  if (LookupMode) _DBError(SPropDefByLookup);
  if (DataLink->DataSourceFixed()) _DBError(SDataSourceFixed);
}

void SetListLinkSource(TDataLink* ListLink, TDataSource* Source) {
  TDataSource* Old = ListLink->DataSource();
  try {
    ListLink->SetDataSource(Source);
  } catch (...) {
    // The link goes back to its former source when the new one cannot be attached, and the caller
    // still gets the exception.
    ListLink->SetDataSource(Old);
    throw;
  }
}

// ---------------------------------------------------------------------------
// Links
// ---------------------------------------------------------------------------
VCL_CLASS_EX(TKxDataSourceLink, TDataLink, nullptr, (void)0)
VCL_CLASS_EX(TLookupSourceLink, TDataLink, nullptr, (void)0)

void TKxDataSourceLink::ActiveChanged() {
  if (FDataControl) FDataControl->DataLinkActiveChanged();
}
void TKxDataSourceLink::LayoutChanged() {
  if (FDataControl) FDataControl->CheckDataLinkActiveChanged();
}
void TKxDataSourceLink::RecordChanged(TField* Field) {
  if (FDataControl) FDataControl->DataLinkRecordChanged(Field);
}
void TKxDataSourceLink::FocusControl(TFieldRef Field) {
  // Setting the reference to null tells the data set that the request has been met, so this is
  // done only when the control really took the focus.
  if (FDataControl && *Field && *Field == FDataControl->Field() && FDataControl->FocusDataField()) *Field = nullptr;
}

void TLookupSourceLink::ActiveChanged() {
  if (FDataControl) FDataControl->ListLinkActiveChanged();
}
void TLookupSourceLink::LayoutChanged() {
  if (FDataControl) FDataControl->ListLinkActiveChanged();
}
void TLookupSourceLink::DataSetChanged() {
  if (FDataControl) FDataControl->ListLinkDataChanged();
}

// ---------------------------------------------------------------------------
// TKxLookupControl
// ---------------------------------------------------------------------------
VCL_CLASS_EX(TKxLookupControl, TKxExCustomControl, nullptr, (void)0)

TKxLookupControl::TKxLookupControl(TComponent* AOwner) : TKxExCustomControl(AOwner) {
  FDataLink = std::make_unique<TKxDataSourceLink>();
  FDataLink->FDataControl = this;
  FDataLink->SetVisualControl(true);
  FLookupLink = std::make_unique<TLookupSourceLink>();
  FLookupLink->FDataControl = this;
  // This source has no owner, so the destructor has to delete it.
  FLookupSource = new TDataSource(nullptr);
  FLocate.reset(CreateLocate(nullptr));
}

TKxLookupControl::~TKxLookupControl() {
  // Taking a link apart can still send events, so the way back to this half-destroyed control is
  // cut first.
  FDataLink->FDataControl = nullptr;
  FLookupLink->FDataControl = nullptr;
  FLookupLink.reset();
  FDataLink.reset();
  // Deleted after the link, which in lookup mode still points to it.
  delete FLookupSource;
}

Variant TKxLookupControl::GetKeyValue() const {
  if (!ValueIsEmpty(FValue)) return Variant(FValue);
  // Null stands for an empty key just when FValue is the empty string and FEmptyStrIsNull is set.
  // Otherwise callers see FEmptyValue.
  if (FValue.empty() && FEmptyStrIsNull) return Null();
  return Variant(FEmptyValue);
}

void TKxLookupControl::SetKeyValue(const Variant& V) {
  // Null and unassigned both mean that no key is chosen.
  if (VarIsNull(V) || VarIsEmpty(V)) SetValue(FEmptyValue);
  else SetValue(VarToStr(V));
}

void TKxLookupControl::SetValue(const String& S) {
  if (S == FValue) return;
  // When the field can be edited the key is written there and FValue follows through the link's
  // record event. Without that, only the control changes.
  if (CanModify() && FDataLink->DataSource() && FDataLink->Edit())
    SetFieldValue(FMasterField ? FMasterField : FDataField, S);
  else SetValueKey(S);
  Change();
}

void TKxLookupControl::SetValueKey(const String& S) {
  // The control alone changes here and no field is written. The early return also spares a new
  // search for the same key.
  if (S == FValue) return;
  FValue = S;
  KeyValueChanged();
}

void TKxLookupControl::SetDisplayValue(const String& S) {
  if (S != FDisplayValue && CanModify() && FDataLink->DataSource() && Locate(FDisplayField, S, true)) {
    // A successful Locate on the display field has already put the found key into FValue.
    if (FDataLink->Edit()) SetFieldValue(FMasterField ? FMasterField : FDataField, FValue);
    return;
  }
  if (S == FDisplayValue) return;
  FDisplayValue = S;
  DisplayValueChanged();
  Change();
}

void TKxLookupControl::SetFieldValue(TField* AField, const String& S) {
  if (!AField) return;
  if (S == FEmptyValue) {
    // An empty key is stored in one of two ways: as Null when FEmptyValue is the empty string and
    // FEmptyStrIsNull is set, otherwise as the text of FEmptyValue, such as "0".
    if (FEmptyValue.empty() && FEmptyStrIsNull) AField->Clear();
    else AField->SetAsString(FEmptyValue);
    return;
  }
  AField->SetAsString(S);
}

void TKxLookupControl::UpdateDisplayValue() {
  // The text is read at the cursor, so the record of FValue has to be located before this is
  // called.
  if (ValueIsEmpty(FValue) || !FDisplayField) FDisplayValue.clear();
  else FDisplayValue = FDisplayField->AsString();
}

void TKxLookupControl::UpdateKeyValue() {
  FValue = FMasterField ? FMasterField->AsString() : FEmptyValue;
  KeyValueChanged();
}

void TKxLookupControl::SelectKeyValue(const String& S) {
  if (FMasterField) {
    // A search may have taken the found key already: when the field does
    // not take it, the control goes back to the field's key.
    try {
      if (!CanModify() || !FDataLink->Edit()) {
        // Reading the field again puts back its key.
        DataLinkRecordChanged(nullptr);
        return;
      }
      if (FDataField == FMasterField) FDataField->DataSet()->Edit();
      SetFieldValue(FMasterField, S);
    } catch (...) {
      DataLinkRecordChanged(nullptr);
      throw;
    }
  } else {
    // Without a master field the key lives in the control alone.
    SetValueKey(S);
  }
  UpdateDisplayValue();
  Invalidate();
  // Click is the sign that the user has chosen; subclasses hang their own events on it.
  Click();
}

void TKxLookupControl::ResetField() {
  // A bound control whose data set does not go into edit mode keeps its key.
  if (FDataLink->DataSource() && FMasterField && !FDataLink->Edit()) return;
  if (FDataLink->Edit()) SetFieldValue(FMasterField ? FMasterField : FDataField, FEmptyValue);
  FValue = FEmptyValue;
  FDisplayValue.clear();
  SetText(FDisplayEmpty);
  Invalidate();
  Click();
}

void TKxLookupControl::Change() {
  if (OnChange) OnChange(this);
}

bool TKxLookupControl::CanModify() {
  if (!FListActive || GetReadOnly()) return false;
  // Once a data source is set there must also be a master field that can be changed. An unbound
  // control needs no more than an active list and no read-only flag.
  if (FDataLink->DataSource()) return FMasterField && FMasterField->CanModify();
  return true;
}

bool TKxLookupControl::Locate(TField* SearchField, const String& S, bool Exact) {
  try {
    FLocate->SetIndexSwitch(FIndexSwitch);
    // An empty text is not searched for and counts as not found.
    if (S.empty() || !SearchField) return false;
    TDataSet* DS = ListDataSet();
    if (!DS || !DS->Active()) return false;
    if (FLocate->DataSet() != DS) FLocate->SetDataSet(DS);
    if (!FLocate->Locate(SearchField->FieldName(), S, Exact, !FIgnoreCase, true)) return false;
    // A search by the shown text takes the key of the record it finds, although nothing is written
    // yet. SelectKeyValue undoes this when the field does not accept the key.
    if (SearchField == FDisplayField && FKeyField) FValue = FKeyField->AsString();
    UpdateDisplayValue();
    return true;
  } catch (Exception&) {
    // A search that raises counts as not found, so callers test one result.
    return false;
  }
}

bool TKxLookupControl::LocateKey() {
  if (ValueIsEmpty(FValue)) return false;
  try {
    // On success the list dataset stands on the record of the key, which callers rely on when they
    // read fields or step from there.
    return Locate(FKeyField, FValue, true);
  } catch (Exception&) {
    return false;
  }
}

bool TKxLookupControl::LocateDisplay() {
  try {
    return Locate(FDisplayField, FDisplayValue, true);
  } catch (Exception&) {
    return false;
  }
}

bool TKxLookupControl::SearchText(String& S) {
  if (!FDisplayField) return false;
  if (!S.empty()) {
    if (!Locate(FDisplayField, S, false)) return false;
    SelectKeyValue(FKeyField->AsString());
    // The text comes back in the record's own spelling: "sm" that finds "Smith" becomes "Sm".
    S = Copy(FDisplayField->DisplayText(), 1, static_cast<Integer>(S.size()));
    return true;
  }
  ListDataSet()->First();
  SelectKeyValue(FKeyField->AsString());
  return false;
}

void TKxLookupControl::ProcessSearchKey(Char Key) {
  if (!FDisplayField) return;
  // Tab and Escape end the search, and with it any character that is half typed.
  if (Key == '\t' || Key == 27) {
    FSearchText.clear();
    FTypedBytes.clear();
    return;
  }
  if (Key != '\b' && !IsLetterKey(Key)) return;
  if (!CanModify()) return;
  // A character is searched for once all its bytes are in.
  String Typed;
  if (Key == '\b') FTypedBytes.clear();
  else if (!TakeTypedChar(FTypedBytes, Key, Typed)) return;
  if (!FPopup) {
    Cardinal Now = GetTickCount();
    // The unsigned difference stays right when the tick counter wraps: a last key 256 ms before
    // the wrap and the next one 500 ms after it give 756. An open drop-down does not come here, so
    // its search does not run out.
    if (Now - SearchTickCount > SearchTimeout) FSearchText.clear();
    SearchTickCount = Now;
  }
  // Only a character that narrows the search chooses a record: emptying the
  // text with Backspace, or typing past the longest search, leaves the key
  // (and the data field) alone.
  if (Key == '\b') {
    if (FSearchText.empty()) return;
    // Takes off a whole character, which may be several bytes.
    String S = detail::WithoutLastChar(FSearchText);
    if (S.empty()) {
      FSearchText.clear();
      return;
    }
    // A shorter text that finds nothing leaves the search where it was.
    if (SearchText(S)) FSearchText = S;
    return;
  }
  if (detail::CharCount(FSearchText) >= MaxSearchLength) return;
  String S = FSearchText + Typed;
  // A character that finds nothing is not added, so the next one is tried after the same text as
  // before.
  if (SearchText(S)) FSearchText = S;
}

String TKxLookupControl::DoFormatLine() {
  if (!FLookupFormat.empty()) {
    std::vector<TVarRec> Args;
    std::vector<String> Texts;
    // All texts are in place before the arguments are made from them, so no string moves while a
    // TVarRec may refer to it. Texts also has to outlive the call of Format.
    Texts.reserve(FListFields.size());
    for (TField* F : FListFields) Texts.push_back(F->DisplayText());
    for (const String& T : Texts) Args.push_back(TVarRec(T));
    return Format(FLookupFormat, Args);
  }
  String Line;
  for (size_t I = 0; I < FListFields.size(); ++I) {
    // With ';' as the delimiter, "Smith" and "Rome" give "Smith; Rome".
    if (I > 0) {
      Line += FFieldsDelimiter;
      Line += ' ';
    }
    Line += FListFields[I]->DisplayText();
  }
  return Line;
}

Integer TKxLookupControl::GetWindowWidth() {
  TBitmap B(1, 1);
  B.Canvas()->SetFont(GetFont());
  Integer M = B.Canvas()->TextWidth("M");
  Integer W = 0;
  // Fields of 10 and 20 characters with an M of 8 pixels need 84 + 164 = 248, to which the scroll
  // bar is added. The factor and the 4 must match the column widths in DrawItemText.
  for (TField* F : FListFields) W += F->DisplayWidth() * M + 4;
  W += GetSystemMetrics(SM_CXVSCROLL);
  return std::min(W, Screen->Width());
}

Integer TKxLookupControl::DefaultTextHeight() const {
  TBitmap B(1, 1);
  B.Canvas()->SetFont(GetFont());
  return B.Canvas()->TextHeight("W");
}

// ItemHeight can make the rows higher than the font needs, but not lower.
Integer TKxLookupControl::GetTextHeight() const { return std::max(DefaultTextHeight(), FItemHeight); }

Integer TKxLookupControl::GetBorderSize() {
  TCreateParams P{};
  CreateParams(P);
  // An empty client area is grown by the window styles, so what comes out is the top and bottom
  // border together. No window has to exist for this.
  TRect R(0, 0, 0, 0);
  AdjustWindowRectEx(R, P.Style, false, P.ExStyle);
  return R.Height();
}

TGraphic* TKxLookupControl::GetPicture(bool Current, bool Empty, Integer& TextMargin) {
  (void)Current;
  TextMargin = 0;
  TGraphic* Graphic = nullptr;
  // The handler gives back both the picture and the width of the strip kept free for it. Without a
  // handler there is neither.
  if (OnGetImage) OnGetImage(this, Empty, Graphic, TextMargin);
  return Graphic;
}

void TKxLookupControl::DrawPicture(TCanvas* ACanvas, const TRect& Rect, TGraphic* Graphic) {
  if (!Graphic || Graphic->Empty()) return;
  // Composed apart so that a picture larger than its strip stays inside it.
  TBitmap B(Rect.Width(), Rect.Height());
  // What is already painted goes under the picture, so its transparent parts show the row's
  // colour.
  B.Canvas()->CopyRect(TRect(0, 0, Rect.Width(), Rect.Height()), ACanvas, Rect);
  // A picture 24 high in a strip of 16 starts at -4 and loses the same amount at the top and at
  // the bottom.
  B.Canvas()->Draw((Rect.Width() - Graphic->Width()) / 2, (Rect.Height() - Graphic->Height()) / 2, Graphic);
  ACanvas->Draw(Rect.Left, Rect.Top, &B);
}

// --- Linking ---
void TKxLookupControl::CheckNotCircular() {
  if (!FDataLink->Active()) return;
  TDataSet* Data = FDataLink->DataSet();
  // Both sides on one dataset would mean that looking through the list moves the very record being
  // edited, so this is refused.
  bool SameSource = FDataLink->DataSource() && FDataLink->DataSource() == FLookupLink->DataSource();
  if (SameSource || (Data && Data == ListDataSet())) _DBError(SCircularDataLink);
}

void TKxLookupControl::CheckNotLookup() { CheckListSideChangeable(FLookupMode, FDataLink.get()); }

void TKxLookupControl::DataLinkActiveChanged() {
  // Cleared before the new field is looked up, so a wrong field name that raises leaves no pointer
  // to an old field.
  FDataField = nullptr;
  FMasterField = nullptr;
  if (FDataLink->Active() && !FDataFieldName.empty()) {
    CheckNotCircular();
    FDataField = FDataLink->DataSet()->FieldByName(FDataFieldName);
    FMasterField = FDataField;
  }
  ApplyLookupMode(FDataField, FLookupMode, FMasterField, FLookupSource, FLookupLink.get(), FLookupFieldName);
  DataLinkRecordChanged(nullptr);
}

void TKxLookupControl::CheckDataLinkActiveChanged() {
  if (!FDataLink->Active() || FDataFieldName.empty()) return;
  // A new layout can bring new field objects under the same name, so the pointers are compared and
  // fetched again.
  TField* F = FDataLink->DataSet()->FieldByName(FDataFieldName);
  if (F == FDataField) return;
  FDataField = F;
  FMasterField = FLookupMode ? FDataLink->DataSet()->FieldByName(F->KeyFields()) : F;
  DataLinkRecordChanged(nullptr);
}

void TKxLookupControl::DataLinkRecordChanged(TField* AField) {
  // An event for another field is of no interest. Null means that the whole record may have
  // changed.
  if (AField && AField != FMasterField) return;
  if (FMasterField && FMasterField->DataSet() && FMasterField->DataSet()->Active())
    SetValueKey(FMasterField->AsString());
  else SetValueKey(FEmptyValue);
}

void TKxLookupControl::ListLinkActiveChanged() {
  // Everything is reset first and FListActive is set at the very end, so a missing field that
  // raises leaves the list inactive.
  FListActive = false;
  FKeyField = nullptr;
  FDisplayField = nullptr;
  FListFields.clear();
  TDataSet* DS = ListDataSet();
  FLocate->SetDataSet(DS);
  if (FLookupLink->Active() && !FLookupFieldName.empty()) {
    CheckNotCircular();
    FKeyField = DS->FieldByName(FLookupFieldName);
    DS->GetFieldList(FListFields, FLookupDisplay);
    if (FLookupMode) {
      TField* Result = DS->FieldByName(FDataField->LookupResultField());
      auto It = std::find(FListFields.begin(), FListFields.end(), Result);
      // The result field of the lookup has to be shown; when the display list does not name it, it
      // goes in front.
      if (It == FListFields.end()) FListFields.insert(FListFields.begin(), Result);
      FDisplayField = Result;
    } else {
      // With no display fields given, the key itself is shown.
      if (FListFields.empty()) FListFields.push_back(FKeyField);
      // An index outside the fields counts as 0.
      Integer I = FDisplayIndex >= 0 && FDisplayIndex < static_cast<Integer>(FListFields.size()) ? FDisplayIndex : 0;
      FDisplayField = FListFields[I];
    }
    // Counts the fields the format asks for: "%s (%s)" needs two. The step past the second
    // character keeps "%%s" from being counted, as that is a percent sign and a letter.
    Integer Places = 0;
    for (size_t I = 0; I + 1 < FLookupFormat.size(); ++I) {
      if (FLookupFormat[I] != '%') continue;
      Char N = FLookupFormat[I + 1];
      if (N == 's' || N == 'S') ++Places;
      ++I;
    }
    // A format that asks for more fields than there are is dropped, so DoFormatLine does not run
    // out of arguments.
    if (Places > static_cast<Integer>(FListFields.size())) FLookupFormat.clear();
    FListActive = true;
  }
}

bool TKxLookupControl::FocusDataField() {
  if (!CanFocus()) return false;
  SetFocus();
  return true;
}

void TKxLookupControl::Notification(TComponent* AComponent, TOperation Operation) {
  TKxExCustomControl::Notification(AComponent, Operation);
  if (Operation != opRemove) return;
  // A removal notice can come while the control is being built or taken down, when the links may
  // not be there.
  if (FDataLink && AComponent == FDataLink->DataSource()) SetDataSource(nullptr);
  // The private source is left out, as SetLookupSource raises an error in lookup mode.
  if (FLookupLink && AComponent == FLookupLink->DataSource() && AComponent != FLookupSource) SetLookupSource(nullptr);
  if (AComponent == FMasterField) FMasterField = nullptr;
}

void TKxLookupControl::FocusSet(HWND PreviousWindow) {
  FFocused = true;
  Invalidate();
  TKxExCustomControl::FocusSet(PreviousWindow);
}

void TKxLookupControl::FocusKilled(HWND NextWindow) {
  FFocused = false;
  Invalidate();
  TKxExCustomControl::FocusKilled(NextWindow);
}

// Enter, Escape and Tab are not asked for, so they stay with the form.
void TKxLookupControl::GetDlgCode(TDlgCodes& Code) { Code = TDlgCodes{dgcArrows, dgcChars}; }

// --- Properties ---
TDataSource* TKxLookupControl::GetDataSource() const { return FDataLink->DataSource(); }

void TKxLookupControl::SetDataSource(TDataSource* V) {
  FDataLink->SetDataSource(V);
  // The source may belong to another form, and this makes it tell us through Notification when it
  // goes.
  if (V) V->FreeNotification(this);
}

void TKxLookupControl::SetDataField(const String& V) {
  if (V == FDataFieldName) return;
  FDataFieldName = V;
  DataLinkActiveChanged();
}

TDataSource* TKxLookupControl::GetLookupSource() const {
  // In lookup mode the link holds the private source, which is not shown as a property.
  return FLookupMode ? nullptr : FLookupLink->DataSource();
}

void TKxLookupControl::SetLookupSource(TDataSource* V) {
  CheckNotLookup();
  SetListLinkSource(FLookupLink.get(), V);
  if (V) V->FreeNotification(this);
  FLocate->SetDataSet(ListDataSet());
  // The field's key is read again, as it may be found in the new list.
  if (FListActive) DataLinkRecordChanged(nullptr);
}

String TKxLookupControl::GetLookupField() const { return FLookupMode ? String() : FLookupFieldName; }

void TKxLookupControl::ChangeListProperty(String& Prop, const String& V) {
  if (ChangeListSetting(Prop, V, [this] { ListLinkActiveChanged(); }) && FListActive) DataLinkRecordChanged(nullptr);
}

void TKxLookupControl::SetLookupField(const String& V) {
  CheckNotLookup();
  ChangeListProperty(FLookupFieldName, V);
}

void TKxLookupControl::SetLookupDisplay(const String& V) { ChangeListProperty(FLookupDisplay, V); }

void TKxLookupControl::SetLookupDisplayIndex(Integer V) {
  if (V == FDisplayIndex) return;
  FDisplayIndex = V;
  // The shown field is picked during the list set-up, so that has to run again.
  ListLinkActiveChanged();
  if (FListActive) DataLinkRecordChanged(nullptr);
}

void TKxLookupControl::SetUseRecordCount(bool V) {
  if (V == FUseRecordCount) return;
  FUseRecordCount = V;
  ListLinkActiveChanged();
  if (FListActive) DataLinkRecordChanged(nullptr);
}

void TKxLookupControl::SetLookupFormat(const String& V) {
  // The whole format is checked before it is stored, so a bad one leaves the old in place. "%s"
  // and "%%" pass; "%d" and a single percent sign at the end raise an error.
  for (size_t I = 0; I < V.size(); ++I) {
    if (V[I] != '%') continue;
    if (I + 1 >= V.size()) throw EQuillException(RsEInvalidFormatNotAllowed);
    Char N = V[I + 1];
    if (N != '%' && N != 's' && N != 'S')
      throw EQuillException(Format(RsEInvalidFormatsNotAllowed, {QuotedStr(V.substr(I, 2))}));
    ++I;
  }
  ChangeListProperty(FLookupFormat, V);
}

void TKxLookupControl::SetListStyle(TLookupListStyle V) {
  if (V == FListStyle) return;
  FListStyle = V;
  Invalidate();
}

void TKxLookupControl::SetFieldsDelimiter(Char V) {
  if (V == FFieldsDelimiter) return;
  FFieldsDelimiter = V;
  if (FListStyle == lsDelimited) Invalidate();
}

void TKxLookupControl::SetEmptyValue(const String& V) {
  if (V == FEmptyValue) return;
  // A control that was empty stays empty under the new value. The data field is not written.
  if (FValue == FEmptyValue) FValue = V;
  FEmptyValue = V;
}

void TKxLookupControl::SetEmptyStrIsNull(bool V) {
  if (V == FEmptyStrIsNull) return;
  FEmptyStrIsNull = V;
  // The field is written again, so an empty key changes between Null and text along with the flag.
  if (CanModify() && FDataLink->DataSource() && FDataLink->Edit())
    SetFieldValue(FMasterField ? FMasterField : FDataField, FValue);
}

void TKxLookupControl::SetDisplayEmpty(const String& V) {
  if (V == FDisplayEmpty) return;
  // Has to run before the new text is stored: the combo compares with the old one, and the list
  // counts its rows from the argument.
  UpdateDisplayEmpty(V);
  FDisplayEmpty = V;
  if (!Reading()) Invalidate();
}

void TKxLookupControl::SetEmptyItemColor(TColor V) {
  if (V == FEmptyItemColor) return;
  FEmptyItemColor = V;
  if (!FDisplayEmpty.empty() && !Reading()) Invalidate();
}

void TKxLookupControl::SetItemHeight(Integer V) {
  // While the form is being read the font may still change, so the value is not held to the text
  // height yet.
  FItemHeight = Reading() ? V : std::max(V, DefaultTextHeight());
  RowHeightChanged();
}

bool TKxLookupControl::GetReadOnly() const { return FDataLink->ReadOnly(); }
void TKxLookupControl::SetReadOnly(bool V) { FDataLink->SetReadOnly(V); }

// ---------------------------------------------------------------------------
// TKxDBLookupList
// ---------------------------------------------------------------------------
VCL_CLASS_EX(TKxDBLookupList, TKxLookupControl, &DefaultFactory<TKxDBLookupList>, {
  PublishLookupControl<TKxDBLookupList>(Rec);
  Published<TKxDBLookupList>(Rec)
      .Prop("BorderStyle", &TKxDBLookupList::GetBorderStyle, &TKxDBLookupList::SetBorderStyle)
      .Default(bsSingle);
  Published<TKxDBLookupList> PD(Rec);
  dbctl::PublishPopupAndDock(PD);
})

TKxDBLookupList::TKxDBLookupList(TComponent* AOwner) : TKxLookupControl(AOwner) {
  // Here csDoubleClicks is wanted: MouseDown tells a double click by ssDouble.
  ControlStyle = TControlStyle{csOpaque, csDoubleClicks, csCaptureMouse, csClickEvents};
  FTabStop = true;
  FColor = clWindow;
  FParentColor = false;
  SetWidth(121);
  // The row count is set through the height, from which SetBounds then counts FRowCount and sizes
  // the link's buffer.
  SetRowCount(7);
}

TKxDBLookupList::~TKxDBLookupList() {
  if (FTimerActive && HandleAllocated()) KillTimer(Handle(), 1);
}

void TKxDBLookupList::CreateParams(TCreateParams& P) {
  TKxLookupControl::CreateParams(P);
  P.Style |= WS_VSCROLL;
  if (FBorderStyle == bsSingle) P.ExStyle |= WS_EX_CLIENTEDGE;
}

void TKxDBLookupList::UpdateBufferCount(Integer Rows) {
  // The empty row is no record: 7 rows with an empty one need a buffer of 6. The link keeps at
  // least one.
  Integer N = std::max(1, Rows - (EmptyRowVisible() ? 1 : 0));
  if (FLookupLink->BufferCount() != N) FLookupLink->SetBufferCount(N);
}

void TKxDBLookupList::SetBounds(Integer ALeft, Integer ATop, Integer AWidth, Integer AHeight) {
  Integer Border = GetBorderSize();
  Integer TH = GetTextHeight();
  // Part of a row does not count: a height of 100 with a border of 4 and rows of 13 gives 7 rows,
  // and the height becomes 95.
  FRowCount = std::max(1, (AHeight - Border) / TH);
  UpdateBufferCount(FRowCount);
  if (!Reading()) AHeight = Border + FRowCount * TH;
  TKxLookupControl::SetBounds(ALeft, ATop, AWidth, AHeight);
}

void TKxDBLookupList::SetRowCount(Integer N) {
  // The count is held between 1 and 50.
  N = std::min(std::max(N, 1), 50);
  SetHeight(N * GetTextHeight() + GetBorderSize());
}

void TKxDBLookupList::ReapplyHeight() { SetRowCount(FRowCount); }

void TKxDBLookupList::SetBorderStyle(TBorderStyle V) {
  if (V == FBorderStyle) return;
  FBorderStyle = V;
  RecreateWnd();
  if (!Reading()) ReapplyHeight();  // Loaded does it once all is read
}

void TKxDBLookupList::Loaded() {
  TKxLookupControl::Loaded();
  // The rows are counted again from the stored height: while reading they
  // were counted with the row height of before ItemHeight was read.
  SetBounds(Left(), Top(), Width(), Height());
}

void TKxDBLookupList::FontChanged() {
  TKxLookupControl::FontChanged();
  if (!Reading()) ReapplyHeight();
}

void TKxDBLookupList::RowHeightChanged() {
  if (!Reading()) ReapplyHeight();
}

void TKxDBLookupList::UpdateDisplayEmpty(const String& NewText) {
  // FDisplayEmpty still has the old text here, so the room for the empty row is judged by the new
  // one.
  Integer Rows = std::max(1, FRowCount - (NewText.empty() ? 0 : 1));
  if (FLookupLink->BufferCount() == Rows) return;
  FLookupLink->SetBufferCount(Rows);
  ListDataChanged();
}

void TKxDBLookupList::ListDataChanged() {
  if (FListActive) {
    FRecordIndex = FLookupLink->ActiveRecord();
    FRecordCount = FUseRecordCount ? ListDataSet()->RecordCount() : FLookupLink->RecordCount();
    // False means that no key is chosen and the list stands at its start; Paint then frames the
    // first row without highlighting it.
    FKeySelected = !(ValueIsEmpty(FValue) && ListDataSet()->Bof());
  } else {
    FRecordIndex = 0;
    FRecordCount = 0;
    FKeySelected = false;
  }
  if (HandleAllocated()) {
    UpdateScrollBar();
    Invalidate();
  }
}

void TKxDBLookupList::ListLinkActiveChanged() {
  try {
    TKxLookupControl::ListLinkActiveChanged();
  } catch (...) {
    // The base has already marked the list inactive, so this clears the rows before the error goes
    // on.
    ListDataChanged();
    throw;
  }
  // During a choice the cursor is where the user put it, so the list is refreshed without a new
  // search.
  if (!FListActive || FLockPosition) ListDataChanged();
  else if (FMasterField) UpdateKeyValue();
  else KeyValueChanged();
}

void TKxDBLookupList::ListLinkDataChanged() { ListDataChanged(); }

void TKxDBLookupList::KeyValueChanged() {
  // A key that is not in the list shows the list from its start. FValue is kept.
  if (FListActive && !FLockPosition && !LocateKey()) ListDataSet()->First();
  ListDataChanged();
}

void TKxDBLookupList::DisplayValueChanged() {
  if (FListActive && !FLockPosition && !LocateDisplay()) ListDataSet()->First();
  ListDataChanged();
}

void TKxDBLookupList::SelectCurrent() {
  // Writing the key sends events back to this control, and KeyValueChanged would then search and
  // move the cursor in the middle of the choice.
  FLockPosition = true;
  struct TUnlock {
    bool& F;
    // The lock is released by the destructor, so an exception from the write cannot leave the list
    // locked.
    ~TUnlock() { F = false; }
  } Unlock{FLockPosition};
  if (FSelectEmpty) ResetField();
  // An empty lookup table has no record to choose: the key stays.
  else if (!ListDataSet()->IsEmpty()) SelectKeyValue(FKeyField->AsString());
}

void TKxDBLookupList::KeyDown(Word& Key, TShiftState Shift) {
  TKxLookupControl::KeyDown(Key, Shift);
  FSelectEmpty = false;
  if (!CanModify()) return;
  const Integer R = FRowCount, E = EmptyRowVisible() ? 1 : 0;
  Integer Delta = 0;
  bool HomeEnd = false;
  switch (Key) {
    // A page keeps one row in view: 7 rows with an empty one move by 5 records.
    case VK_PRIOR: Delta = -(R - E - 1); break;
    case VK_NEXT: Delta = R - E - 1; break;
    case VK_END:
    case VK_HOME: HomeEnd = true; break;
    case VK_LEFT:
    case VK_UP: Delta = -1; break;
    case VK_RIGHT:
    case VK_DOWN: Delta = 1; break;
    default: return;
  }
  TDataSet* DS = ListDataSet();
  // The empty row is above the first record, so going up from it stays on it.
  if (ValueIsEmpty(FValue) && E && Delta < 0) FSelectEmpty = true;
  FSearchText.clear();
  if (HomeEnd) {
    FSelectEmpty = false;
    if (Key == VK_HOME) DS->First();
    else DS->Last();
  } else if (!FSelectEmpty) {
    // Step from the row of the current key, not from wherever the lookup
    // dataset's cursor happens to be.
    Integer Row = -1;
    // Making each buffered row active in turn lets FKeyField be read for that row without moving
    // the dataset.
    for (Integer I = 0; I < FLookupLink->RecordCount() && Row < 0; ++I) {
      FLookupLink->SetActiveRecord(I);
      if (!ValueIsEmpty(FValue) && FKeyField->AsString() == FValue) Row = I;
    }
    // The link must point at the real row again before the dataset is moved.
    FLookupLink->SetActiveRecord(FRecordIndex);
    // The key is outside the buffer: the list goes back to it, or to the first record, and no step
    // is taken this time.
    if (Row < 0) {
      KeyValueChanged();
      Delta = 0;
    } else if (Row != FRecordIndex) {
      // With the key in row 2 and the cursor in row 5 this moves by -3, so that Delta counts from
      // the key.
      DS->MoveBy(Row - FRecordIndex);
    }
    if (Delta != 0) {
      DS->MoveBy(Delta);
      // Bof is set once a move tries to pass the first record, and the next row up from there is
      // the empty one.
      if (DS->Bof() && Delta < 0 && E) FSelectEmpty = true;
    }
  }
  SelectCurrent();
  Key = 0;
}

void TKxDBLookupList::KeyPress(Char& Key) {
  TKxLookupControl::KeyPress(Key);
  // The inherited call comes first, so an OnKeyPress handler can change or clear the character
  // before it is searched for.
  ProcessSearchKey(Key);
}

void TKxDBLookupList::SelectItemAt(Integer X, Integer Y) {
  (void)X;
  // A drag above or below the list counts as being on the first or last visible row.
  Y = std::max(0, std::min(Y, ClientHeight() - 1));
  Integer Row = Y / GetTextHeight();
  Integer E = EmptyRowVisible() ? 1 : 0;
  if (Row == 0 && E) {
    FSelectEmpty = true;
  } else {
    FSelectEmpty = false;
    if (FRecordCount == 0) return;
    // A click below the last record chooses that record: row 4 with an empty row and 2 records
    // gives min(3, 1) = 1. The move is then made relative to the current row.
    Integer Target = std::min(Row - E, FRecordCount - 1);
    ListDataSet()->MoveBy(Target - FRecordIndex);
  }
  SelectCurrent();
}

void TKxDBLookupList::MouseDown(TMouseButton Button, TShiftState Shift, Integer X, Integer Y) {
  if (Button == mbLeft) {
    FSearchText.clear();
    // A drop-down leaves the focus with its combo.
    if (!FPopup) {
      if (CanFocus() && !Focused()) SetFocus();
      if (!Focused()) return;
    }
    if (CanModify()) {
      if (Shift.Contains(ssDouble)) {
        Integer Row = Y / GetTextHeight();
        // A double click counts when it is on the row that the first press has chosen. It starts
        // no drag.
        if (Row == FRecordIndex + (EmptyRowVisible() ? 1 : 0)) DblClick();
      } else {
        SetMouseCapture(true);
        FTracking = true;
        SelectItemAt(X, Y);
      }
    }
  }
  TKxLookupControl::MouseDown(Button, Shift, X, Y);
}

void TKxDBLookupList::MouseMove(TShiftState Shift, Integer X, Integer Y) {
  if (FTracking) {
    SelectItemAt(X, Y);
    // The timer sends no mouse position, so the last one is kept for it.
    FMousePos = Y;
    TimerScroll();
  }
  TKxLookupControl::MouseMove(Shift, X, Y);
}

void TKxDBLookupList::MouseUp(TMouseButton Button, TShiftState Shift, Integer X, Integer Y) {
  if (FTracking) {
    StopTracking();
    SelectItemAt(X, Y);
  }
  TKxLookupControl::MouseUp(Button, Shift, X, Y);
}

void TKxDBLookupList::StopTracking() {
  // Called for both a release and a cancel, so a second call has to do nothing.
  if (!FTracking) return;
  if (FTimerActive && HandleAllocated()) KillTimer(Handle(), 1);
  FTimerActive = false;
  FTracking = false;
  SetMouseCapture(false);
}

void TKxDBLookupList::TimerScroll() {
  if (!FListActive) return;
  Integer Delta = 0, Speed = 0;
  if (FMousePos < 0) {
    Delta = -1;
    // The speed is the distance in pixels between the mouse and the list.
    Speed = -FMousePos;
  } else if (FMousePos >= ClientHeight()) {
    Delta = 1;
    Speed = FMousePos - ClientHeight() + 1;
  }
  if (Delta == 0) {
    if (FTimerActive) KillTimer(Handle(), 1);
    FTimerActive = false;
    return;
  }
  // At either end of the data nothing moves, so nothing is chosen again.
  if (ListDataSet()->MoveBy(Delta) != 0) {
    FSelectEmpty = false;
    SelectCurrent();
  }
  // Five pixels outside give 125 ms between steps, and from 14 pixels on the value is held at 0.
  // The timer has the same number each time, so this replaces the running one.
  SetTimer(Handle(), 1, static_cast<UINT>(std::max(0, 200 - 15 * Speed)));
  FTimerActive = true;
}

void TKxDBLookupList::UpdateScrollBar() {
  Integer Min = 0, Max = 0, Pos = 0;
  TDataSet* DS = ListDataSet();
  if (FListActive && DS) {
    Integer Visible = VisibleRecords();
    // Without a record count a full buffer is taken as a sign that there may be more records.
    bool More = FUseRecordCount ? FRecordCount > Visible : FLookupLink->RecordCount() == Visible;
    if (More) {
      if (FUseRecordCount && DS->RecNo() != -1) {
        Max = FRecordCount - 1;
        // RecNo counts from 1 and the scroll bar from 0.
        Pos = DS->RecNo() - 1;
      } else {
        // When the position is not known the bar has five places: 0 for the start, 4 for the end
        // and 2 for anywhere between.
        Max = 4;
        Pos = DS->Bof() ? 0 : DS->Eof() ? 4 : 2;
      }
    }
  }
  if (Min == FScrollMin && Max == FScrollMax && Pos == FScrollPos) return;
  FScrollMin = Min;
  FScrollMax = Max;
  FScrollPos = Pos;
  TScrollInfo SI{};
  SI.cbSize = sizeof(SI);
  SI.fMask = SIF_RANGE | SIF_POS;
  SI.nMin = Min;
  SI.nMax = Max;
  SI.nPos = Pos;
  SetScrollInfo(Handle(), SB_VERT, SI, true);
}

void TKxDBLookupList::Scroll(Integer Code, Integer Pos) {
  FSearchText.clear();
  if (!FListActive) return;
  TDataSet* DS = ListDataSet();
  const Integer V = VisibleRecords(), I = FRecordIndex;
  switch (Code) {
    // The cursor must leave the visible rows before they scroll. With 7 rows and the cursor in row
    // 2, -3 brings in one row at the top and, for a line down, 5 brings in one at the bottom.
    case SB_LINEUP: DS->MoveBy(-(I + 1)); break;
    case SB_LINEDOWN: DS->MoveBy(V - I); break;
    // With the same numbers this is -8, which makes the old top row the last one. A page down is
    // 10 and makes the old last row the first.
    case SB_PAGEUP: DS->MoveBy(1 - I - V); break;
    case SB_PAGEDOWN: DS->MoveBy(2 * V - I - 2); break;
    case SB_THUMBPOSITION:
      switch (Pos) {
        case 0: DS->First(); break;
        // Places 1 and 3 of the five-place bar are a page up and a page down.
        case 1: DS->MoveBy(1 - I - V); break;
        case 3: DS->MoveBy(2 * V - I - 2); break;
        case 4: DS->Last(); break;
        default: break;
      }
      break;
    case SB_TOP: DS->First(); break;
    case SB_BOTTOM: DS->Last(); break;
    default: break;
  }
}

bool TKxDBLookupList::WheelDown(TShiftState Shift) {
  if (!FLookupLink->Active()) return false;
  const Integer V = VisibleRecords(), I = FRecordIndex;
  bool Fine = Shift.Contains(ssShift) || Shift.Contains(ssCtrl);
  // With 7 rows and the cursor in row 2, Shift or Ctrl moves 5 records and scrolls one row;
  // without them it is 7 records and three rows. The key does not change, and false is returned
  // when nothing moved.
  return ListDataSet()->MoveBy(Fine ? V - I : V - I + V / 2 - 1) != 0;
}

bool TKxDBLookupList::WheelUp(TShiftState Shift) {
  if (!FLookupLink->Active()) return false;
  const Integer V = VisibleRecords(), I = FRecordIndex;
  bool Fine = Shift.Contains(ssShift) || Shift.Contains(ssCtrl);
  return ListDataSet()->MoveBy(Fine ? -(I + 1) : -I - V / 2) != 0;
}

bool TKxDBLookupList::DoMouseWheelDown(TShiftState Shift, TPoint MousePos) {
  return TKxLookupControl::DoMouseWheelDown(Shift, MousePos) || WheelDown(Shift);
}

bool TKxDBLookupList::DoMouseWheelUp(TShiftState Shift, TPoint MousePos) {
  return TKxLookupControl::DoMouseWheelUp(Shift, MousePos) || WheelUp(Shift);
}

void TKxDBLookupList::WndProc(TMessage& M) {
  switch (M.Msg) {
    case WM_TIMER:
      if (M.WParam == 1) {
        TimerScroll();
        return;
      }
      break;
    // The position is the high word. The message is used up here and does not go to the base.
    case WM_VSCROLL: Scroll(static_cast<Integer>(M.WParam & 0xFFFF), static_cast<short>((M.WParam >> 16) & 0xFFFF)); return;
    case CM_CANCELMODE: StopTracking(); break;
    default: break;
  }
  TKxLookupControl::WndProc(M);
}

void TKxDBLookupList::DrawItemText(TCanvas* C, const TRect& Rect, bool IsEmptyRow, bool Selected) {
  (void)Selected;
  // The texts are read from the link's active record, which Paint sets before each call.
  Integer TY = Rect.Top + (Rect.Height() - C->TextHeight("Wg")) / 2;
  C->FillRect(Rect);
  if (FListStyle == lsDelimited) {
    C->TextRect(Rect, Rect.Left + 2, TY, IsEmptyRow ? FDisplayEmpty : DoFormatLine());
    return;
  }
  Integer M = C->TextWidth("M");
  Integer X = Rect.Left;
  TColor Line = ColorToRGB(GetColor()) == ColorToRGB(clBtnFace) ? clBtnShadow : clBtnFace;
  for (size_t J = 0; J < FListFields.size(); ++J) {
    TField* F = FListFields[J];
    bool Last = J + 1 == FListFields.size();
    Integer W = Last ? ClientWidth() - X : F->DisplayWidth() * M + 4;
    // The empty row has its text in the first column and leaves the others blank.
    String S = IsEmptyRow ? (J == 0 ? FDisplayEmpty : String()) : F->DisplayText();
    Integer TW = C->TextWidth(S);
    Integer Start = 2;
    TAlignment A = IsEmptyRow ? taLeftJustify : F->Alignment();
    // Right-to-left alignment mirrors the fields' alignment.
    if (UseRightToLeftAlignment() && A != taCenter) A = A == taLeftJustify ? taRightJustify : taLeftJustify;
    if (A == taRightJustify) Start = W - TW - 3;
    else if (A == taCenter) Start = (W - TW) / 2;
    TRect Col(X, Rect.Top, X + W, Rect.Bottom);
    C->TextRect(Col, X + Start, TY, S);
    if (!Last) {
      C->Pen()->SetColor(Line);
      C->MoveTo(Col.Right, Rect.Top);
      C->LineTo(Col.Right, Rect.Bottom);
    }
    X += W + (Last ? 0 : 1);
    if (X >= ClientWidth()) break;
  }
}

void TKxDBLookupList::Paint() {
  TCanvas* C = Canvas();
  C->SetFont(GetFont());
  const Integer TH = GetTextHeight();
  const Integer E = EmptyRowVisible() ? 1 : 0;
  for (Integer I = 0; I < FRowCount; ++I) {
    TRect R(0, I * TH, ClientWidth(), (I + 1) * TH);
    Integer RecIdx = I - E;
    C->Font()->SetColor(GetFont()->GetColor());
    C->Brush()->SetColor(GetColor());
    // With neither a key nor an empty row, the first row gets the focus frame but no highlight.
    bool Selected = !FKeySelected && I == 0 && !E;
    bool IsEmptyRow = E && I == 0;
    // Rows below the last record, or of an inactive list, are just filled with the background.
    if (I < E + FRecordCount && FListActive) {
      if (!IsEmptyRow) {
        // This lets the fields read row RecIdx of the buffer while the dataset stays on its
        // record.
        FLookupLink->SetActiveRecord(RecIdx);
        if (!ValueIsEmpty(FValue) && FKeyField->AsString() == FValue) {
          C->Font()->SetColor(clHighlightText);
          C->Brush()->SetColor(clHighlight);
          Selected = true;
        }
      } else if (ValueIsEmpty(FValue)) {
        C->Font()->SetColor(clHighlightText);
        C->Brush()->SetColor(clHighlight);
        Selected = true;
      } else {
        C->Brush()->SetColor(FEmptyItemColor);
      }
      Integer Margin = 0;
      TGraphic* Pic = GetPicture(false, IsEmptyRow, Margin);
      if (Margin < 1) {
        DrawItemText(C, R, IsEmptyRow, Selected);
      } else {
        // Picture and text are put together apart from the screen; the text gets the rest of the
        // row to the right of the margin.
        TBitmap B(R.Width(), R.Height());
        TCanvas* BC = B.Canvas();
        BC->SetFont(C->Font());
        BC->Brush()->SetColor(C->Brush()->GetColor());
        BC->Pen()->SetColor(C->Pen()->GetColor());
        TRect PR(0, 0, Margin, R.Height());
        BC->FillRect(PR);
        DrawPicture(BC, PR, Pic);
        DrawItemText(BC, TRect(Margin, 0, R.Width(), R.Height()), IsEmptyRow, Selected);
        C->Draw(R.Left, R.Top, &B);
      }
    } else {
      C->FillRect(R);
    }
    if (Selected && (FFocused || FPopup)) C->DrawFocusRect(R);
  }
  // The loop leaves the link on the last row it painted. Without this, later reads of the fields
  // would get that row's values.
  if (FRecordCount > 0 && FListActive) FLookupLink->SetActiveRecord(FRecordIndex);
}

}  // namespace kx
