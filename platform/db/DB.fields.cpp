// TField and its descendants, TFields and TFieldList.
#include <cmath>
#include <cstring>

#include "DB.internal.h"
#include "Math.h"
#include "gfx/Graphics.h"

namespace vcl {

using dbi::SameName;

namespace {

// Implements a dataset's live fields: typed accessors that convert between a column's stored value
// and text, numbers, dates, variants and streams. Typed setters check and convert, then hand a
// buffer to TField::SetData and on to the dataset; getters go through GetData, which reads the
// dataset or, during validation, the value still being set. Blob fields use streams made by the
// dataset, and object fields hand the work to child fields. TFields owns its fields and reports
// changes of the list, while TFieldList flattens nested fields under dotted names and rebuilds
// when marked stale. Size, name, kind and dataset changes go through CheckInactive first; display
// properties may change on an open dataset, which then gets an event.
TSysCharSet AllChars() {
  TSysCharSet S;
  for (int C = 0; C < 256; ++C) S.Include(static_cast<unsigned char>(C));
  return S;
}

// Builds the set from a zero-terminated list; the cast to unsigned char keeps characters above 127
// from becoming negative set members.
TSysCharSet CharsOf(const char* Chars) {
  TSysCharSet S;
  for (const char* P = Chars; *P; ++P) S.Include(static_cast<unsigned char>(*P));
  return S;
}

// Restores a flag or pointer when the scope ends.
template <class T>
struct TRestoreValue {
  // A reference to the live variable beside a copy of its value. The variable must outlive the
  // guard, since the destructor writes to it, on an exception too.
  T& Ref;
  T Saved;
  explicit TRestoreValue(T& R) : Ref(R), Saved(R) {}
  ~TRestoreValue() { Ref = Saved; }
};

}  // namespace

// ---------------------------------------------------------------------------
// TField
// ---------------------------------------------------------------------------
VCL_CLASS_EX(TField, TComponent, &DefaultFactory<TField>, {
  RegisterEventType("TFieldNotifyEvent", TFieldNotifyEvent::Signature());
  RegisterEventType("TFieldGetTextEvent", TFieldGetTextEvent::Signature());
  RegisterEventType("TFieldSetTextEvent", TFieldSetTextEvent::Signature());
  Published<TField>(Rec)
      .Prop("Alignment", &TField::GetAlignment, &TField::SetAlignment)
      .Default(taLeftJustify)
      .Prop("CustomConstraint", &TField::GetCustomConstraint, &TField::SetCustomConstraint)
      .Prop("ConstraintErrorMessage", &TField::GetConstraintErrorMessage, &TField::SetConstraintErrorMessage)
      .Prop("DefaultExpression", &TField::GetDefaultExpression, &TField::SetDefaultExpression)
      .Prop("DisplayLabel", &TField::GetDisplayLabel, &TField::SetDisplayLabel)
      .Stored(&TField::IsDisplayLabelStored)
      .Prop("DisplayWidth", &TField::GetDisplayWidth, &TField::SetDisplayWidth)
      .Stored(&TField::IsDisplayWidthStored)
      .Prop("EditMask", &TField::GetEditMask, &TField::SetEditMask)
      .Prop("FieldKind", &TField::GetFieldKind, &TField::SetFieldKind)
      .Default(fkData)
      .Prop("FieldName", &TField::GetFieldName, &TField::SetFieldName)
      .Prop("Index", &TField::GetIndex, &TField::SetIndex)
      .Stored(false)
      .Prop("LookupDataSet", &TField::GetLookupDataSet, &TField::SetLookupDataSet)
      .Prop("LookupKeyFields", &TField::GetLookupKeyFields, &TField::SetLookupKeyFields)
      .Prop("LookupResultField", &TField::GetLookupResultField, &TField::SetLookupResultField)
      .Prop("KeyFields", &TField::GetKeyFields, &TField::SetKeyFields)
      .Prop("LookupCache", &TField::GetLookupCache, &TField::SetLookupCache)
      .Default(0)
      .Prop("Origin", &TField::GetOrigin, &TField::SetOrigin)
      .Prop("ProviderFlags", &TField::GetProviderFlags, &TField::SetProviderFlags)
      .Type(TProviderFlagsTypeInfo())
      .Default(TProviderFlags{pfInWhere, pfInUpdate})
      .Prop("ReadOnly", &TField::GetReadOnly, &TField::SetReadOnly)
      .Default(0)
      .Prop("Required", &TField::GetRequired, &TField::SetRequired)
      .Default(0)
      .Prop("Visible", &TField::GetVisible, &TField::SetVisible)
      .Default(1)
      .Prop("OnChange", &TField::GetOnChange, &TField::SetOnChange)
      .Prop("OnGetText", &TField::GetOnGetText, &TField::SetOnGetText)
      .Prop("OnSetText", &TField::GetOnSetText, &TField::SetOnSetText)
      .Prop("OnValidate", &TField::GetOnValidate, &TField::SetOnValidate);
})

TField::TField(TComponent* AOwner) : TComponent(AOwner), FValidChars(AllChars()) {}

TField::~TField() {
  // Out of the field list first: closing the dataset below frees the fields
  // that list still holds, which must not include this one.
  if (FFields) FFields->Remove(this);
  // A dataset that is itself being destroyed is left alone, since its own teardown is already
  // under way.
  if (FDataSet && !FDataSet->ComponentState().Contains(csDestroying)) {
    try {
      FDataSet->Close();
    } catch (...) {
      // a field going away must not take its dataset's close error with it
    }
  }
  if (FFields) FFields->Remove(this);
  if (FLookupDataSet) FLookupDataSet->RemoveFreeNotification(this);
}

// Guards the calls that need a dataset; GetData, SetData and the old, new and current value
// accessors start with it.
void TField::CheckDataSet() const {
  if (!FDataSet) DatabaseErrorFmt(SDataSetMissing, {DisplayName()});
}

// A null source clears the field. Another field is copied as a variant, so the two may differ in
// type as long as SetVarValue can convert.
void TField::Assign(TPersistent* Source) {
  if (!Source) {
    Clear();
    return;
  }
  if (auto* F = dynamic_cast<TField*>(Source)) {
    SetAsVariant(F->GetAsVariant());
    return;
  }
  TComponent::Assign(Source);
}

// Sets the field from one element of an open argument array by picking the setter for its type
// tag. A null pointer, or a null variant pointer, clears the field; other raw pointers, and
// objects that are not persistent, raise an error.
void TField::AssignValue(const TVarRec& Value) {
  switch (Value.VType) {
    case TVarRec::vtInteger: SetAsInteger(Value.VInteger); break;
    case TVarRec::vtInt64: SetAsLargeInt(Value.VInt64); break;
    case TVarRec::vtBoolean: SetAsBoolean(Value.VBoolean); break;
    case TVarRec::vtChar: SetAsString(String(1, Value.VChar)); break;
    // Extended is narrowed to Double, the widest type the float setters take.
    case TVarRec::vtExtended: SetAsFloat(Double(Value.VExtended)); break;
    case TVarRec::vtAnsiString:
    case TVarRec::vtString:
    case TVarRec::vtUnicodeString: SetAsString(Value.VAnsiString ? *Value.VAnsiString : String()); break;
    case TVarRec::vtPChar: SetAsString(Value.VPChar ? String(Value.VPChar) : String()); break;
    // The currency arrives as a scaled integer, so it is rebuilt with FromScaled rather than
    // converted as a number.
    case TVarRec::vtCurrency: SetAsCurrency(Currency::FromScaled(Value.VCurrency)); break;
    case TVarRec::vtVariant:
      if (Value.VVariant) SetAsVariant(*Value.VVariant);
      else Clear();
      break;
    case TVarRec::vtPointer:
      if (!Value.VPointer) {
        Clear();
        break;
      }
      DatabaseErrorFmt(SFieldValueError, {DisplayName()}, FDataSet);
    case TVarRec::vtObject:
      if (auto* P = dynamic_cast<TPersistent*>(Value.VObject)) {
        Assign(P);
        break;
      }
      DatabaseErrorFmt(SFieldValueError, {DisplayName()}, FDataSet);
    default: DatabaseErrorFmt(SFieldValueError, {DisplayName()}, FDataSet);
  }
}

// A null buffer means a null value throughout SetData, Validate and GetData.
void TField::Clear() { SetData(nullptr); }

void TField::FocusControl() {
  if (!FDataSet || !FDataSet->Active()) return;
  TField* Field = this;
  // Passes the address of a local pointer, not the field itself, so a listener can get at the
  // variable through the event's argument. The address is good only during the call.
  FDataSet->DataEvent(deFocusControl, reinterpret_cast<NativeInt>(&Field));
}

// The bytes a non-native value takes (the form fields use with
// NativeFormat false).
static Integer NonNativeSize(const TField* F) {
  switch (F->DataType()) {
    case ftDate: case ftTime: case ftDateTime: return 8;
    case ftBCD: return 8;
    default: return F->DataSize();
  }
}

// Copies the pending value out while a validation handler reads the field. If the caller wants the
// other of the two forms, the dataset converts; otherwise the copy depends on what the buffer
// holds.
void TField::CopyValidatingValue(void* Buffer, bool NativeFormat) const {
  if (NativeFormat != FValueBufferNative) {
    FDataSet->DataConvert(const_cast<TField*>(this), FValueBuffer, Buffer, NativeFormat);
    return;
  }
  // Variant and WideString buffers hold live objects. Copying their bytes would leave two objects
  // owning the same storage, so both are assigned.
  if (FDataType == ftVariant) {
    *static_cast<Variant*>(Buffer) = *static_cast<const Variant*>(FValueBuffer);
  } else if (!NativeFormat && (FDataType == ftWideString || FDataType == ftFixedWideChar)) {
    *static_cast<WideString*>(Buffer) = *static_cast<const WideString*>(FValueBuffer);
  } else {
    // The size must follow the form: with NativeFormat false dates and BCD values take 8 bytes,
    // whatever DataSize reports for them.
    std::memcpy(Buffer, FValueBuffer, size_t(NativeFormat ? DataSize() : NonNativeSize(this)));
  }
}

// Reads the value into Buffer and returns false for null. A null Buffer asks just for that answer,
// which is how GetIsNull uses it.
bool TField::GetData(void* Buffer, bool NativeFormat) const {
  CheckDataSet();
  // Inside OnValidate the field shows the value about to be stored, not the one in the record; no
  // pending buffer then means the new value is null.
  if (FValidating) {
    if (!FValueBuffer) return false;
    if (Buffer) CopyValidatingValue(Buffer, NativeFormat);
    return true;
  }
  return FDataSet->GetFieldData(const_cast<TField*>(this), Buffer, NativeFormat);
}

// Publishes the buffer in FValueBuffer while the dataset stores it, so that Validate and GetData
// can see the new value. Buffer has to stay alive only for the duration of the call.
void TField::SetData(const void* Buffer, bool NativeFormat) {
  CheckDataSet();
  // Saved because a handler may set this field again; the inner call then puts back the outer
  // buffer instead of leaving a pointer to a dead one.
  const void* SaveBuffer = FValueBuffer;
  const bool SaveNative = FValueBufferNative;
  FValueBuffer = Buffer;
  FValueBufferNative = NativeFormat;
  // A handler told of the change (the field's OnChange, the dataset's
  // OnCalcFields) may free the dataset and this field with it: the setter
  // then ends with a silent abort, touching neither.
  TDataSet::TDataSetWatch Watch(FDataSet);
  try {
    FDataSet->SetFieldData(this, Buffer, NativeFormat);
  } catch (...) {
    // Once the dataset is gone this field may be gone too, so its members are left alone and just
    // the exception goes on.
    if (!Watch.Gone()) {
      FValueBuffer = SaveBuffer;
      FValueBufferNative = SaveNative;
    }
    throw;
  }
  if (Watch.Gone()) Abort();
  FValueBuffer = SaveBuffer;
  FValueBufferNative = SaveNative;
}

// Calls OnValidate with FValidating set, so reads through GetData return the pending value. A
// handler refuses the value by raising an exception; the three guards then restore the field's
// state.
void TField::Validate(const void* Buffer) {
  if (!FOnValidate) return;
  // Guards come before the first change, so each member goes back to what it was, whether the
  // handler returns or throws.
  TRestoreValue<const void*> R1(FValueBuffer);
  TRestoreValue<bool> R2(FValueBufferNative);
  TRestoreValue<bool> R3(FValidating);
  // SetData already left the value in the form the field reads it; a
  // dataset that validates on its own passes the native form.
  if (!FValueBuffer) {
    FValueBuffer = Buffer;
    FValueBufferNative = true;
  }
  FValidating = true;
  FOnValidate(this);
}

bool TField::IsValidChar(Char InputChar) const { return FValidChars.Contains(static_cast<unsigned char>(InputChar)); }

// Raised by the base accessors below when a field type does not support the requested conversion.
// It does not return, so those getters have no return statement.
void TField::AccessError(const String& TypeName) const {
  DatabaseErrorFmt(SFieldAccessError, {DisplayName(), TypeName});
}

void TField::RangeError(Extended Value, Extended Min, Extended Max) const {
  DatabaseErrorFmt(SFieldRangeError, {Value, DisplayName(), Min, Max});
}

// From here on the base class refuses conversions, and descendants override those they can do.
// Some defaults are built on others: currency goes through float and large integers go through
// Integer, so a class that overrides the float pair gets currency with it.
bool TField::GetAsBoolean() const { AccessError("Boolean"); }
void TField::SetAsBoolean(bool) { AccessError("Boolean"); }
Currency TField::GetAsCurrency() const { return Currency(GetAsFloat()); }
void TField::SetAsCurrency(Currency Value) { SetAsFloat(Value.ToDouble()); }
TDateTime TField::GetAsDateTime() const { AccessError("DateTime"); }
void TField::SetAsDateTime(TDateTime) { AccessError("DateTime"); }
Double TField::GetAsFloat() const { AccessError("Float"); }
void TField::SetAsFloat(Double) { AccessError("Float"); }
Integer TField::GetAsInteger() const { AccessError("Integer"); }
void TField::SetAsInteger(Integer) { AccessError("Integer"); }
Int64 TField::GetAsLargeInt() const { return GetAsInteger(); }

// Checks the 32-bit range before narrowing: 2147483648 is refused instead of turning into a
// negative number. As this calls SetAsInteger, a class whose SetAsInteger calls SetAsLargeInt must
// override this method too, or the two would call each other without end.
void TField::SetAsLargeInt(Int64 Value) {
  if (Value < -Int64(MaxInt) - 1 || Value > MaxInt) RangeError(Extended(Value), -Extended(MaxInt) - 1, MaxInt);
  SetAsInteger(Integer(Value));
}

// A type without a text form shows its class description, such as "(Blob)", instead of raising an
// error.
String TField::GetAsString() const { return GetClassDesc(); }
void TField::SetAsString(const String&) { AccessError("String"); }
WideString TField::GetAsWideString() const { return dbi::Utf8ToWide(GetAsString()); }
void TField::SetAsWideString(const WideString& Value) { SetAsString(Utf16ToUtf8(Value)); }
Variant TField::GetAsVariant() const { AccessError("Variant"); }

// Null and empty variants become Clear here, so overrides of SetVarValue called from this method
// need no null case.
void TField::SetAsVariant(const Variant& Value) {
  if (VarIsNull(Value) || VarIsEmpty(Value)) Clear();
  else SetVarValue(Value);
}

void TField::SetVarValue(const Variant&) { AccessError("Variant"); }
TBcd TField::GetAsBCD() const { AccessError("BCD"); }
void TField::SetAsBCD(const TBcd&) { AccessError("BCD"); }
TSQLTimeStamp TField::GetAsSQLTimeStamp() const { AccessError("SQLTimeStamp"); }
void TField::SetAsSQLTimeStamp(const TSQLTimeStamp&) { AccessError("SQLTimeStamp"); }

// Makes a placeholder text from the class name, with the case showing whether there is data.
// "TMemoField" loses its "T" and "Field" and gives "(Memo)" for a null value, "(MEMO)" otherwise.
String TField::GetClassDesc() const {
  String S = ClassName();
  size_t I = !S.empty() && S[0] == 'T' ? 1 : 0;
  size_t L = S.size();
  // The length test keeps substr within the name, and keeps a class named just "Field" or "TField"
  // from going below zero; the latter gives "()".
  if (L - I >= 5 && SameText(S.substr(L - 5), "Field")) L -= 5;
  String Result = "(" + S.substr(I, L - I) + ")";
  if (!GetIsNull()) Result = AnsiUpperCase(Result);
  return Result;
}

void TField::GetText(String& Text, bool DisplayText) const { Text = GetAsString(); }

void TField::SetTextValue(const String& Value) { SetAsString(Value); }

// An OnGetText handler replaces GetText altogether and starts from an empty Result, so a handler
// that sets nothing shows nothing. The flag tells it whether the text is for display or, as in
// GetEditText, for editing.
String TField::GetDisplayText() const {
  String Result;
  if (FOnGetText) FOnGetText(const_cast<TField*>(this), Result, true);
  else GetText(Result, true);
  return Result;
}

String TField::GetEditText() const {
  String Result;
  if (FOnGetText) FOnGetText(const_cast<TField*>(this), Result, false);
  else GetText(Result, false);
  return Result;
}

// With an OnSetText handler the text is not stored here; the handler has to set the field's value
// itself.
void TField::SetEditText(const String& Value) {
  if (FOnSetText) FOnSetText(this, Value);
  else SetTextValue(Value);
}

// The old, new and current values are versions the dataset keeps per record. It reads the field in
// the state asked for, so a dataset is required even for a null result.
Variant TField::GetOldValue() const {
  CheckDataSet();
  return FDataSet->GetStateFieldValue(dsOldValue, const_cast<TField*>(this));
}

Variant TField::GetNewValue() const {
  CheckDataSet();
  return FDataSet->GetStateFieldValue(dsNewValue, const_cast<TField*>(this));
}

void TField::SetNewValue(const Variant& Value) {
  CheckDataSet();
  FDataSet->SetStateFieldValue(dsNewValue, this, Value);
}

Variant TField::GetCurValue() const {
  CheckDataSet();
  return FDataSet->GetStateFieldValue(dsCurValue, const_cast<TField*>(this));
}

bool TField::GetIsNull() const { return !GetData(nullptr); }

// A field without a positive number is not modifiable. While a search key is being entered, the
// read-only flag and the dataset's own CanModify do not count: what matters is whether the field
// belongs to the index.
bool TField::GetCanModify() const {
  if (!FDataSet || FFieldNo <= 0) return false;
  if (FDataSet->State() != dsSetKey) return !FReadOnly && FDataSet->CanModify();
  return GetIsIndexField();
}

bool TField::GetIsIndexField() const { return FDataSet && FDataSet->GetIsIndexField(const_cast<TField*>(this)); }

Integer TField::GetDataSize() const { return 0; }

void TField::SetDataType(TFieldType Value) { FDataType = Value; }

void TField::CheckInactive() const {
  if (FDataSet) FDataSet->CheckInactive();
}

// In the base class a size is allowed only for blobs; types with a size of their own override
// this. CreateField passes 0 for plain types, which is accepted.
void TField::CheckTypeSize(Integer Value) const {
  if (Value != 0 && !IsBlob()) DatabaseError(SInvalidFieldSize);
}

void TField::SetSize(Integer Value) {
  CheckInactive();
  CheckTypeSize(Value);
  FSize = Value;
}

// Moves the field between datasets. The checks come first, so a refused move leaves the field
// where it was: both datasets must pass CheckInactive, and the name must be neither empty nor
// taken in the new one.
void TField::SetDataSet(TDataSet* ADataSet) {
  if (ADataSet == FDataSet) return;
  // A nested field belongs to its parent's ChildFields and takes its dataset from there, so it
  // cannot be moved alone.
  if (FParentField) DatabaseErrorFmt(SFieldValueError, {DisplayName()}, ADataSet);
  if (FDataSet) FDataSet->CheckInactive();
  if (ADataSet) {
    ADataSet->CheckInactive();
    // Aggregate fields skip the name check, so they may lack a name or share one.
    if (FFieldKind != fkAggregate) ADataSet->Fields()->CheckFieldName(FFieldName);
  }
  if (FDataSet && FFields) FFields->Remove(this);
  FDataSet = nullptr;
  if (ADataSet) ADataSet->Fields()->Add(this);
  FDataSet = ADataSet;
}

Integer TField::GetIndex() const { return FFields ? FFields->IndexOf(this) : -1; }

void TField::SetIndex(Integer Value) {
  if (FFields) FFields->SetFieldIndex(this, Value);
}

void TField::SetFieldName(const String& Value) {
  if (Value == FFieldName) return;
  CheckInactive();
  // A new spelling that SameName treats as the current name is not checked, because FindField
  // would find this field and report a duplicate.
  if (FFields && !SameName(Value, FFieldName)) FFields->CheckFieldName(Value);
  FFieldName = Value;
  // A label that now equals the name is dropped, matching SetDisplayLabel, which stores such a
  // label as empty.
  if (FDisplayLabel == Value) FDisplayLabel.clear();
  if (FFields) FFields->Changed();
}

// Walks up through the parents: the field "City" inside "Addr" gives "Addr.City", the name under
// which TFieldList lists it.
String TField::FullName() const {
  if (FParentField) return FParentField->FullName() + "." + FFieldName;
  return FFieldName;
}

void TField::SetFieldKind(TFieldKind Value) {
  if (FFieldKind == Value) return;
  CheckInactive();
  FFieldKind = Value;
}

// Tells an open dataset that the look of a field changed: a layout event when widths or visibility
// are affected, a data event when just the text is. A closed dataset gets no event.
void TField::PropertyChanged(bool LayoutAffected) {
  if (FDataSet && FDataSet->Active()) FDataSet->DataEvent(LayoutAffected ? deLayoutChange : deDataSetChange, 0);
}

void TField::SetAlignment(TAlignment Value) {
  if (FAlignment == Value) return;
  FAlignment = Value;
  PropertyChanged(false);
}

void TField::SetDisplayLabel(const String& Value) {
  // A label equal to the field name is stored as empty, so it counts as no label of its own.
  // Comparing after this step keeps such an assignment from sending a needless event.
  String S = Value == FFieldName ? String() : Value;
  if (S == FDisplayLabel) return;
  FDisplayLabel = S;
  PropertyChanged(true);
}

void TField::SetDisplayWidth(Integer Value) {
  if (FDisplayWidth == Value) return;
  FDisplayWidth = Value;
  PropertyChanged(true);
}

void TField::SetEditMask(const String& Value) {
  FEditMask = Value;
  PropertyChanged(false);
}

void TField::SetVisible(bool Value) {
  if (FVisible == Value) return;
  FVisible = Value;
  PropertyChanged(true);
}

void TField::SetReadOnly(bool Value) {
  if (FReadOnly == Value) return;
  FReadOnly = Value;
  PropertyChanged(true);
}

// Asks for a free notification, so that Notification can clear the pointer when the lookup dataset
// goes away. A field cannot look up in its own dataset, which the code rejects as circular.
void TField::SetLookupDataSet(TDataSet* Value) {
  if (Value == FLookupDataSet) return;
  CheckInactive();
  if (Value && Value == FDataSet) DatabaseError(SCircularDataLink, this);
  if (FLookupDataSet) FLookupDataSet->RemoveFreeNotification(this);
  FLookupDataSet = Value;
  if (Value) Value->FreeNotification(this);
}

void TField::SetLookupKeyFields(const String& Value) {
  CheckInactive();
  FLookupKeyFields = Value;
}

void TField::SetLookupResultField(const String& Value) {
  CheckInactive();
  FLookupResultField = Value;
}

void TField::SetKeyFields(const String& Value) {
  CheckInactive();
  FKeyFields = Value;
}

// Switching the cache off frees the list. Switching it on fills nothing yet; that happens in
// RefreshLookupList, which Bind calls.
void TField::SetLookupCache(bool Value) {
  if (Value == FLookupCache) return;
  FLookupCache = Value;
  if (!Value) FLookupList.reset();
}

TLookupList* TField::LookupList() {
  if (!FLookupList) FLookupList = std::make_unique<TLookupList>();
  return FLookupList.get();
}

void TField::Notification(TComponent* AComponent, TOperation Operation) {
  TComponent::Notification(AComponent, Operation);
  if (Operation == opRemove && AComponent == FLookupDataSet) FLookupDataSet = nullptr;
}

// KeyFields is needed in both modes; with All set, the lookup side has to be complete as well. The
// names are then checked, and the lookup dataset is opened because its fields must be there to be
// found.
void TField::ValidateLookupInfo(bool All) {
  if ((All && (!FLookupDataSet || FLookupKeyFields.empty() || FLookupResultField.empty())) || FKeyFields.empty())
    DatabaseErrorFmt(SLookupInfoError, {DisplayName()}, FDataSet);
  FDataSet->CheckFieldNames(FKeyFields);
  if (All) {
    FLookupDataSet->Open();
    FLookupDataSet->CheckFieldNames(FLookupKeyFields);
    FLookupDataSet->FieldByName(FLookupResultField);
  }
}

// Reads the whole lookup dataset into the cache and leaves it open or closed as it was found.
void TField::RefreshLookupList() {
  if (!FLookupDataSet) return;
  // Has to be noted before ValidateLookupInfo, which opens the dataset.
  bool WasActive = FLookupDataSet->Active();
  ValidateLookupInfo(true);
  TDataSet* L = FLookupDataSet;
  struct TReactivate {
    TDataSet* DS;
    bool Active;
    ~TReactivate() {
      // Closes only what was opened for this pass. As D is declared after this guard it is
      // destroyed first, so controls are enabled again before the dataset closes.
      if (!Active && DS->Active()) DS->Close();
    }
  } Reactivate{L, WasActive};
  TLookupList* List = LookupList();
  // Start from empty: Add appends blindly and ValueOfKey takes the first match, so old pairs would
  // hide the new ones.
  List->Clear();
  TDisableControls D(L);
  L->First();
  while (!L->Eof()) {
    List->Add(L->GetFieldValue(FLookupKeyFields), L->GetFieldValue(FLookupResultField));
    L->Next();
  }
}

// Fills the lookup field for the current record. With the cache the value comes from the list, and
// a key that is not there gives Null; without it the lookup dataset is queried, and when that is
// closed the field keeps its value.
void TField::CalcLookupValue() {
  if (FLookupCache) {
    SetAsVariant(LookupList()->ValueOfKey(FDataSet->GetFieldValue(FKeyFields)));
  } else if (FLookupDataSet && FLookupDataSet->Active()) {
    SetAsVariant(
        FLookupDataSet->Lookup(FLookupKeyFields, FDataSet->GetFieldValue(FKeyFields), FLookupResultField));
  }
}

// Acts for lookup fields when the dataset binds its fields. The cached case needs no separate
// check, as RefreshLookupList validates as well.
void TField::Bind(bool Binding) {
  if (FFieldKind != fkLookup || !Binding) return;
  if (FLookupCache) RefreshLookupList();
  else ValidateLookupInfo(true);
}

void TField::Change() {
  if (FOnChange) FOnChange(this);
}

TComponent* TField::GetParentComponent() const { return FDataSet; }

void TField::SetParentComponent(TComponent* AParent) {
  // While loading, the dataset is set once the properties (the field's name
  // above all) have been read: see ReadState.
  if (ComponentState().Contains(csLoading)) return;
  SetDataSet(As<TDataSet>(AParent));
}

// By now the properties are read, so SetDataSet can check the real name; during SetParentComponent
// it would still have been empty.
void TField::ReadState(TReader* Reader) {
  TComponent::ReadState(Reader);
  if (auto* DS = dynamic_cast<TDataSet*>(Reader->Parent())) SetDataSet(DS);
}

// ---------------------------------------------------------------------------
// TStringField, TWideStringField, TGuidField
// ---------------------------------------------------------------------------
VCL_CLASS_EX(TStringField, TField, &DefaultFactory<TStringField>, {
  Published<TStringField>(Rec)
      .Prop("FixedChar", &TStringField::GetFixedChar, &TStringField::SetFixedChar)
      .Default(0)
      .Prop("Size", &TStringField::GetSize, &TStringField::SetSize)
      .Default(20)
      .Prop("Transliterate", &TStringField::GetTransliterate, &TStringField::SetTransliterate)
      .Default(1);
})

TStringField::TStringField(TComponent* AOwner) : TField(AOwner) {
  SetDataType(ftString);
  FSize = 20;
}

// Zero is accepted here, so a string field may have no room for text at all; the upper limit is
// dsMaxStringSize.
void TStringField::CheckTypeSize(Integer Value) const {
  if (Value < 0 || Value > dsMaxStringSize) DatabaseError(SInvalidFieldSize);
}

// ftFixedChar switches trimming on, but the other types do not switch it off.
void TStringField::SetFieldType(TFieldType Value) {
  if (Value == ftFixedChar) FFixedChar = true;
  SetDataType(Value);
}

// Changes the data type only between ftString and ftFixedChar; descendants with another type keep
// it and just get the trimming flag.
void TStringField::SetFixedChar(bool Value) {
  FFixedChar = Value;
  if (FDataType == ftString || FDataType == ftFixedChar) SetDataType(Value ? ftFixedChar : ftString);
}

// Reads the zero-terminated bytes into a buffer of Size + 1 and returns false for null. A field of
// Size 20 needs 21 bytes and stays on the stack; one of Size 300 needs 301 and uses the heap.
bool TStringField::GetValue(String& Value) const {
  // Fields of common sizes are read on the stack, as they are written.
  size_t Need = size_t(FSize) + 1;
  char Small[256];
  String Large;
  char* Buf = Small;
  if (Need > sizeof Small) {
    Large.assign(Need, '\0');
    Buf = Large.data();
  } else if (Need <= 32) {
    std::memset(Buf, 0, 32);  // a fixed size: cleared in place, no call
  } else {
    std::memset(Buf, 0, Need);
  }
  if (!GetData(Buf)) return false;
  // strnlen stops at Size, so a value that fills the whole field is read correctly even without a
  // closing zero.
  Value.assign(Buf, strnlen(Buf, size_t(FSize)));
  if (FFixedChar) Value = TrimRight(Value);
  return true;
}

String TStringField::GetAsString() const {
  // The usual short field: its text made straight from the bytes read,
  // without a value assigned over first.
  if (FSize < 32 && !FFixedChar) {
    char Buf[32] = {};
    if (!GetData(Buf)) return String();
    return String(Buf, strnlen(Buf, size_t(FSize)));
  }
  String S;
  if (!GetValue(S)) S.clear();
  return S;
}

// Stores at most Size bytes, so a longer value is shortened without an error.
void TStringField::SetAsString(const String& Value) {
  // The value cut at a character boundary within Size bytes, zero-filled;
  // fields of common sizes are filled on the stack.
  size_t Max = size_t(FSize);
  size_t N = Value.size();
  if (N > Max) {
    // Moves back while the first byte left out is a UTF-8 continuation byte, so a character is
    // kept whole or dropped. With Size 4, "abc€" has 6 bytes: byte 4 continues the euro sign, N
    // goes to 3, and "abc" is stored.
    N = Max;
    while (N > 0 && (static_cast<unsigned char>(Value[N]) & 0xC0) == 0x80) --N;
  }
  char Small[256];
  String Large;
  char* Buf = Small;
  if (Max + 1 > sizeof Small) {
    Large.assign(Max + 1, '\0');
    Buf = Large.data();
  }
  std::memcpy(Buf, Value.data(), N);
  // Fills the rest of the buffer, closing zero included, so no stray stack bytes reach the record.
  std::memset(Buf + N, 0, Max + 1 - N);
  SetData(Buf);
}

// Tells null from an empty string, which GetAsString cannot do.
Variant TStringField::GetAsVariant() const {
  String S;
  return GetValue(S) ? Variant(S) : Null();
}

void TStringField::SetVarValue(const Variant& Value) { SetAsString(VarToStr(Value)); }

// Looks at the first letter only: T or Y in either case is true, while an empty, null or other
// text is false.
bool TStringField::GetAsBoolean() const {
  String S = GetAsString();
  return !S.empty() && (S[0] == 'T' || S[0] == 't' || S[0] == 'Y' || S[0] == 'y');
}

// The text is cut to Size, so a column of one character keeps just the first letter.
void TStringField::SetAsBoolean(bool Value) { SetAsString(Copy(Value ? STextTrue : STextFalse, 1, FSize)); }
// The conversions below go through text and raise an error when it does not parse; that includes a
// null field, which reads as an empty string.
TDateTime TStringField::GetAsDateTime() const { return StrToDateTime(GetAsString()); }
void TStringField::SetAsDateTime(TDateTime Value) { SetAsString(DateTimeToStr(Value)); }
Double TStringField::GetAsFloat() const { return Double(StrToFloat(GetAsString())); }
void TStringField::SetAsFloat(Double Value) { SetAsString(FloatToStr(Value)); }
Integer TStringField::GetAsInteger() const { return StrToInt(GetAsString()); }
void TStringField::SetAsInteger(Integer Value) { SetAsString(IntToStr(Value)); }
Int64 TStringField::GetAsLargeInt() const { return StrToInt64(GetAsString()); }
void TStringField::SetAsLargeInt(Int64 Value) { SetAsString(IntToStr(static_cast<long long>(Value))); }

// Holds UTF-16 text. Values pass between field and dataset as WideString objects in the non-native
// form, and the UTF-8 accessors convert around that.
VCL_CLASS(TWideStringField, TStringField)

TWideStringField::TWideStringField(TComponent* AOwner) : TStringField(AOwner) { SetDataType(ftWideString); }

void TWideStringField::SetFieldType(TFieldType Value) {
  if (Value == ftFixedWideChar) FFixedChar = true;
  SetDataType(Value);
}

// Hands the dataset a WideString object to assign to, not raw bytes, hence the false for
// NativeFormat. Padding blanks are removed for fixed-width fields, as TStringField does with
// TrimRight.
bool TWideStringField::GetValue(WideString& Value) const {
  WideString W;
  if (!GetData(&W, false)) return false;
  if (FFixedChar)
    while (!W.empty() && W.back() == u' ') W.pop_back();
  Value = std::move(W);
  return true;
}

WideString TWideStringField::GetAsWideString() const {
  WideString W;
  return GetValue(W) ? W : WideString();
}

void TWideStringField::SetAsWideString(const WideString& Value) {
  // Size counts UTF-16 units here, not bytes as in TStringField.
  WideString W = Value.size() > size_t(FSize) ? Value.substr(0, size_t(FSize)) : Value;
  SetData(&W, false);
}

String TWideStringField::GetAsString() const { return Utf16ToUtf8(GetAsWideString()); }
void TWideStringField::SetAsString(const String& Value) { SetAsWideString(dbi::Utf8ToWide(Value)); }

Variant TWideStringField::GetAsVariant() const {
  WideString W;
  return GetValue(W) ? Variant(Utf16ToUtf8(W)) : Null();
}

VCL_CLASS_EX(TGuidField, TStringField, &DefaultFactory<TGuidField>,
             { Published<TGuidField>(Rec).Redeclare("Size").Default(38); })

TGuidField::TGuidField(TComponent* AOwner) : TStringField(AOwner) {
  SetDataType(ftGuid);
  FSize = 38;
}

// A GUID in text form has one length: 32 hex digits, 4 hyphens and 2 braces make 38.
void TGuidField::CheckTypeSize(Integer Value) const {
  if (Value != 38) DatabaseError(SInvalidFieldSize);
}

// A null or empty field gives a default TGUID instead of a parse error.
TGUID TGuidField::GetAsGuid() const {
  String S = GetAsString();
  return S.empty() ? TGUID() : StringToGUID(S);
}

void TGuidField::SetAsGuid(const TGUID& Value) { SetAsString(GUIDToString(Value)); }

// ---------------------------------------------------------------------------
// Numeric fields
// ---------------------------------------------------------------------------
VCL_CLASS_EX(TNumericField, TField, &DefaultFactory<TNumericField>, {
  Published<TNumericField>(Rec)
      .Prop("Alignment", &TNumericField::GetAlignment, &TNumericField::SetAlignment)
      .Default(taRightJustify)
      .Prop("DisplayFormat", &TNumericField::GetDisplayFormat, &TNumericField::SetDisplayFormat)
      .Prop("EditFormat", &TNumericField::GetEditFormat, &TNumericField::SetEditFormat);
})

TNumericField::TNumericField(TComponent* AOwner) : TField(AOwner) {
  FAlignment = taRightJustify;
  // Digits and signs only. Types with decimals let the separator through in their own IsValidChar,
  // because FormatSettings may change after the field is built.
  FValidChars = CharsOf("+-0123456789");
}

void TNumericField::SetDisplayFormat(const String& Value) {
  FDisplayFormat = Value;
  PropertyChanged(false);
}

void TNumericField::SetEditFormat(const String& Value) {
  FEditFormat = Value;
  PropertyChanged(false);
}

// Text for editing uses EditFormat and falls back to DisplayFormat; display text does not look at
// EditFormat. An empty result tells GetText to use its plain form.
const String& TNumericField::TextFormat(bool DisplayText) const {
  return DisplayText || FEditFormat.empty() ? FDisplayFormat : FEditFormat;
}

VCL_CLASS_EX(TIntegerField, TNumericField, &DefaultFactory<TIntegerField>, {
  Published<TIntegerField>(Rec)
      .Prop("MaxValue", &TIntegerField::GetMaxValue, &TIntegerField::SetMaxValue)
      .Default(0)
      .Prop("MinValue", &TIntegerField::GetMinValue, &TIntegerField::SetMinValue)
      .Default(0);
})

TIntegerField::TIntegerField(TComponent* AOwner) : TNumericField(AOwner) { SetDataType(ftInteger); }

// Has to agree with the variable types in GetValue and SetAsLargeInt: two bytes for ftSmallint and
// ftWord, four for the others.
Integer TIntegerField::GetDataSize() const {
  return FDataType == ftSmallint || FDataType == ftWord ? 2 : 4;
}

// Reads through a variable of the stored width. Two bytes read straight into an Integer would
// leave its upper half unset and lose the sign of a negative ftSmallint.
bool TIntegerField::GetValue(Integer& Value) const {
  switch (FDataType) {
    case ftSmallint: {
      SmallInt V;
      if (!GetData(&V)) return false;
      Value = V;
      return true;
    }
    case ftWord: {
      Word V;
      if (!GetData(&V)) return false;
      Value = V;
      return true;
    }
    default: return GetData(&Value);
  }
}

// Limits of 0 and 0 mean none were set, and the type's own range applies. Setting one of them
// activates both: with MaxValue 100 and MinValue left at 0, a value of -1 is refused.
void TIntegerField::CheckRange(Int64 Value) const {
  if (FMinValue != 0 || FMaxValue != 0) {
    if (Value < FMinValue || Value > FMaxValue) RangeError(Extended(Value), FMinValue, FMaxValue);
  } else if (Value < FMinRange || Value > FMaxRange) {
    RangeError(Extended(Value), Extended(FMinRange), Extended(FMaxRange));
  }
}

// Integer, float, text and variant values all end in SetAsLargeInt, so the range check and the
// narrowing stand in one place.
void TIntegerField::SetAsInteger(Integer Value) { SetAsLargeInt(Value); }

void TIntegerField::SetAsLargeInt(Int64 Value) {
  CheckRange(Value);
  switch (FDataType) {
    case ftSmallint: {
      SmallInt V = SmallInt(Value);
      SetData(&V);
      break;
    }
    case ftWord: {
      Word V = Word(Value);
      SetData(&V);
      break;
    }
    default: {
      Integer V = Integer(Value);
      SetData(&V);
      break;
    }
  }
}

// Null reads as 0; use GetIsNull or GetAsVariant to tell them apart.
Integer TIntegerField::GetAsInteger() const {
  Integer V;
  return GetValue(V) ? V : 0;
}

Int64 TIntegerField::GetAsLargeInt() const { return GetAsInteger(); }
Double TIntegerField::GetAsFloat() const { return GetAsInteger(); }

void TIntegerField::SetAsFloat(Double Value) {
  // The limit lies just under 2^63, about 9.223e18, so the rounded value fits an Int64 before
  // CheckRange sees it. NaN and the infinities fail isfinite.
  if (!std::isfinite(Value) || Value > 9.2e18 || Value < -9.2e18) RangeError(Value, Extended(FMinRange), Extended(FMaxRange));
  SetAsLargeInt(Round(Value));
}

String TIntegerField::GetAsString() const {
  Integer V;
  return GetValue(V) ? IntToStr(V) : String();
}

// Empty text means null. The rest is parsed as 64 bits, so a number too big for the column gets
// the range error with its limits and not a complaint about its form.
void TIntegerField::SetAsString(const String& Value) {
  if (Value.empty()) {
    Clear();
    return;
  }
  Int64 V;
  if (!TryStrToInt64(Value, V)) DatabaseErrorFmt(SInvalidIntegerValue, {Value, DisplayName()});
  SetAsLargeInt(V);
}

Variant TIntegerField::GetAsVariant() const {
  Integer V;
  return GetValue(V) ? Variant(V) : Null();
}

void TIntegerField::SetVarValue(const Variant& Value) { SetAsLargeInt(Value.AsInt64()); }

// Formatted text for display and editing; null shows as empty, even when a format is set.
// GetAsString ignores the formats.
void TIntegerField::GetText(String& Text, bool DisplayText) const {
  Integer V;
  if (!GetValue(V)) {
    Text.clear();
    return;
  }
  const String& Fmt = TextFormat(DisplayText);
  Text = Fmt.empty() ? IntToStr(V) : FormatFloat(Fmt, V);
}

// A 16-bit signed column; its type and range steer the shared code in TIntegerField.
VCL_CLASS(TSmallintField, TIntegerField)

TSmallintField::TSmallintField(TComponent* AOwner) : TIntegerField(AOwner) {
  SetDataType(ftSmallint);
  FMinRange = -32768;
  FMaxRange = 32767;
}

// A 16-bit unsigned column, from 0 to 65535.
VCL_CLASS(TWordField, TIntegerField)

TWordField::TWordField(TComponent* AOwner) : TIntegerField(AOwner) {
  SetDataType(ftWord);
  FMinRange = 0;
  FMaxRange = 65535;
}

VCL_CLASS(TAutoIncField, TIntegerField)

TAutoIncField::TAutoIncField(TComponent* AOwner) : TIntegerField(AOwner) { SetDataType(ftAutoInc); }

// Holds 64-bit values in its own Int64 buffer instead of sharing TIntegerField, whose GetValue
// works with 32 bits.
VCL_CLASS(TLargeintField, TNumericField)

TLargeintField::TLargeintField(TComponent* AOwner) : TNumericField(AOwner) { SetDataType(ftLargeint); }

bool TLargeintField::GetValue(Int64& Value) const { return GetData(&Value); }

Int64 TLargeintField::GetAsLargeInt() const {
  Int64 V;
  return GetValue(V) ? V : 0;
}

void TLargeintField::SetAsLargeInt(Int64 Value) {
  // As in TIntegerField, two zero limits mean no check; the full Int64 range is then allowed.
  if ((FMinValue != 0 || FMaxValue != 0) && (Value < FMinValue || Value > FMaxValue))
    RangeError(Extended(Value), Extended(FMinValue), Extended(FMaxValue));
  SetData(&Value);
}

// A value outside 32 bits raises an error rather than losing its upper half: 3000000000 can be
// read as a large integer but not as an Integer.
Integer TLargeintField::GetAsInteger() const {
  Int64 V = GetAsLargeInt();
  if (V < -Int64(MaxInt) - 1 || V > MaxInt) DatabaseErrorFmt(SFieldOutOfRange, {DisplayName()});
  return Integer(V);
}

void TLargeintField::SetAsInteger(Integer Value) { SetAsLargeInt(Value); }
Double TLargeintField::GetAsFloat() const { return Double(GetAsLargeInt()); }

void TLargeintField::SetAsFloat(Double Value) {
  // Same bound as in TIntegerField::SetAsFloat, needed before Round so that the result fits 64
  // bits.
  if (!std::isfinite(Value) || Value > 9.2e18 || Value < -9.2e18) DatabaseErrorFmt(SFieldOutOfRange, {DisplayName()});
  SetAsLargeInt(Round(Value));
}

String TLargeintField::GetAsString() const {
  Int64 V;
  return GetValue(V) ? IntToStr(static_cast<long long>(V)) : String();
}

void TLargeintField::SetAsString(const String& Value) {
  if (Value.empty()) {
    Clear();
    return;
  }
  Int64 V;
  if (!TryStrToInt64(Value, V)) DatabaseErrorFmt(SInvalidIntegerValue, {Value, DisplayName()});
  SetAsLargeInt(V);
}

Variant TLargeintField::GetAsVariant() const {
  Int64 V;
  return GetValue(V) ? Variant(static_cast<long long>(V)) : Null();
}

void TLargeintField::SetVarValue(const Variant& Value) { SetAsLargeInt(Value.AsInt64()); }

void TLargeintField::GetText(String& Text, bool DisplayText) const {
  Int64 V;
  if (!GetValue(V)) {
    Text.clear();
    return;
  }
  const String& Fmt = TextFormat(DisplayText);
  Text = Fmt.empty() ? IntToStr(static_cast<long long>(V)) : FormatFloat(Fmt, Extended(V));
}

VCL_CLASS_EX(TFloatField, TNumericField, &DefaultFactory<TFloatField>, {
  Published<TFloatField>(Rec)
      .Prop("currency", &TFloatField::GetCurrency, &TFloatField::SetCurrency)
      .Default(0)
      .Prop("MaxValue", &TFloatField::GetMaxValue, &TFloatField::SetMaxValue)
      .Prop("MinValue", &TFloatField::GetMinValue, &TFloatField::SetMinValue)
      .Prop("Precision", &TFloatField::GetPrecision, &TFloatField::SetPrecision)
      .Default(15);
})

TFloatField::TFloatField(TComponent* AOwner) : TNumericField(AOwner) { SetDataType(ftFloat); }

// Adds the current decimal separator and the exponent letter, so input such as 1.5E3 can be typed.
bool TFloatField::IsValidChar(Char InputChar) const {
  return TNumericField::IsValidChar(InputChar) || InputChar == FormatSettings.DecimalSeparator ||
         InputChar == 'E' || InputChar == 'e';
}

void TFloatField::SetCurrency(bool Value) {
  if (FCurrency == Value) return;
  FCurrency = Value;
  PropertyChanged(false);
}

// Clamps to 2..15 instead of raising an error, and compares afterwards: asking for 20 when 15 is
// set changes nothing and sends no event.
void TFloatField::SetPrecision(Integer Value) {
  if (Value < 2) Value = 2;
  if (Value > 15) Value = 15;
  if (FPrecision == Value) return;
  FPrecision = Value;
  PropertyChanged(false);
}

bool TFloatField::GetValue(Double& Value) const { return GetData(&Value); }

Double TFloatField::GetAsFloat() const {
  Double V;
  return GetValue(V) ? V : 0;
}

// The limits count as soon as one of them is not 0, as for integer fields.
void TFloatField::SetAsFloat(Double Value) {
  if ((FMinValue != 0 || FMaxValue != 0) && (Value < FMinValue || Value > FMaxValue))
    RangeError(Value, FMinValue, FMaxValue);
  SetData(&Value);
}

Currency TFloatField::GetAsCurrency() const { return Currency(GetAsFloat()); }
void TFloatField::SetAsCurrency(Currency Value) { SetAsFloat(Value.ToDouble()); }

Integer TFloatField::GetAsInteger() const {
  Double V = GetAsFloat();
  // Written as a negated condition so that NaN, which fails each comparison, is refused too. The
  // lower bound is included and the upper is not, which fits rounding halves to the even number:
  // -2147483648.5 becomes -2147483648, but 2147483647.5 would become 2147483648, one too many.
  if (!(V >= -2147483648.5 && V < 2147483647.5)) DatabaseErrorFmt(SFieldOutOfRange, {DisplayName()});
  return Integer(Round(V));
}

void TFloatField::SetAsInteger(Integer Value) { SetAsFloat(Value); }

Int64 TFloatField::GetAsLargeInt() const {
  Double V = GetAsFloat();
  // Keeps the value below 2^63 before rounding; the negated form also catches NaN.
  if (!(V >= -9.2e18 && V <= 9.2e18)) DatabaseErrorFmt(SFieldOutOfRange, {DisplayName()});
  return Round(V);
}

void TFloatField::SetAsLargeInt(Int64 Value) { SetAsFloat(Double(Value)); }

String TFloatField::GetAsString() const {
  Double V;
  return GetValue(V) ? FloatToStr(V) : String();
}

void TFloatField::SetAsString(const String& Value) {
  if (Value.empty()) {
    Clear();
    return;
  }
  Double V;
  if (!TryStrToFloat(Value, V)) DatabaseErrorFmt(SInvalidFloatValue, {Value, DisplayName()});
  SetAsFloat(V);
}

Variant TFloatField::GetAsVariant() const {
  Double V;
  return GetValue(V) ? Variant(V) : Null();
}

void TFloatField::SetVarValue(const Variant& Value) { SetAsFloat(Value.AsDouble()); }

// A format decides first, then the currency flag, then the general form with Precision digits. For
// editing, the currency case uses the fixed form, without the currency sign.
void TFloatField::GetText(String& Text, bool DisplayText) const {
  Double V;
  if (!GetValue(V)) {
    Text.clear();
    return;
  }
  const String& Fmt = TextFormat(DisplayText);
  if (!Fmt.empty()) {
    Text = FormatFloat(Fmt, V);
  } else if (FCurrency) {
    Text = FloatToStrF(V, DisplayText ? ffCurrency : ffFixed, FPrecision, FormatSettings.CurrencyDecimals);
  } else {
    Text = FloatToStrF(V, ffGeneral, FPrecision, 0);
  }
}

// A float field with the currency look switched on; its values are still stored and read as
// Double.
VCL_CLASS_EX(TCurrencyField, TFloatField, &DefaultFactory<TCurrencyField>,
             { Published<TCurrencyField>(Rec).Redeclare("currency").Default(true); })

TCurrencyField::TCurrencyField(TComponent* AOwner) : TFloatField(AOwner) {
  SetDataType(ftCurrency);
  FCurrency = true;
}

// ---------------------------------------------------------------------------
// BCD fields
// ---------------------------------------------------------------------------
VCL_CLASS_EX(TBCDField, TNumericField, &DefaultFactory<TBCDField>, {
  Published<TBCDField>(Rec)
      .Prop("currency", &TBCDField::GetCurrency, &TBCDField::SetCurrency)
      .Default(0)
      .Prop("MaxValue", &TBCDField::GetMaxValue, &TBCDField::SetMaxValue)
      .Prop("MinValue", &TBCDField::GetMinValue, &TBCDField::SetMinValue)
      .Prop("Precision", &TBCDField::GetPrecision, &TBCDField::SetPrecision)
      .Default(0)
      .Prop("Size", &TBCDField::GetSize, &TBCDField::SetSize)
      .Default(4);
})

TBCDField::TBCDField(TComponent* AOwner) : TNumericField(AOwner) {
  SetDataType(ftBCD);
  FSize = 4;
  FValidChars = CharsOf("+-0123456789");
}

// Adds the decimal separator but no exponent letter, unlike TFloatField.
bool TBCDField::IsValidChar(Char InputChar) const {
  return TNumericField::IsValidChar(InputChar) || InputChar == FormatSettings.DecimalSeparator;
}

void TBCDField::CheckTypeSize(Integer Value) const {
  if (Value < 0 || Value > 32) DatabaseError(SInvalidFieldSize);
}

// Two characters more than the digits: a precision of 10 gives 12. With no precision set the width
// is 10.
Integer TBCDField::GetDefaultWidth() const { return FPrecision > 0 ? FPrecision + 2 : 10; }

void TBCDField::SetCurrency(bool Value) {
  if (FCurrency == Value) return;
  FCurrency = Value;
  PropertyChanged(false);
}

// 0 is a valid precision here and means that none was given, as GetDefaultWidth shows.
void TBCDField::SetPrecision(Integer Value) {
  if (Value < 0) Value = 0;
  if (Value > 32) Value = 32;
  if (FPrecision == Value) return;
  FPrecision = Value;
  PropertyChanged(false);
}

// Reads the non-native form, in which the value is a Currency; GetAsBCD asks for the native TBcd
// instead.
bool TBCDField::GetValue(Currency& Value) const { return GetData(&Value, false); }

// Limits that are both zero switch the check off. The message is built from CurrToStr texts,
// because RangeError would take the limits as floating-point numbers.
void TBCDField::CheckRange(Currency Value) const {
  if ((FMinValue != Currency() || FMaxValue != Currency()) && (Value < FMinValue || Value > FMaxValue))
    DatabaseErrorFmt(SBcdFieldRangeError, {CurrToStr(Value), DisplayName(), CurrToStr(FMinValue), CurrToStr(FMaxValue)});
}

Currency TBCDField::GetAsCurrency() const {
  Currency C;
  return GetValue(C) ? C : Currency();
}

// The numeric and text setters meet here, so the limits are checked once and the value is handed
// over as a Currency with the non-native flag.
void TBCDField::SetAsCurrency(Currency Value) {
  CheckRange(Value);
  SetData(&Value, false);
}

TBcd TBCDField::GetAsBCD() const {
  TBcd B;
  return GetData(&B) ? B : NullBcd;
}

// Values pass through Currency, and one that BCDToCurr cannot turn into a Currency is refused.
void TBCDField::SetAsBCD(const TBcd& Value) {
  Currency C;
  if (!BCDToCurr(Value, C)) DatabaseErrorFmt(SFieldOutOfRange, {DisplayName()});
  SetAsCurrency(C);
}

Double TBCDField::GetAsFloat() const { return GetAsCurrency().ToDouble(); }

void TBCDField::SetAsFloat(Double Value) {
  // Currency is a 64-bit integer scaled by 10000, so its largest value is 922337203685477.5807;
  // the check stops whole numbers beyond that before the conversion could overflow.
  if (!std::isfinite(Value) || std::fabs(Value) > 922337203685477.0) DatabaseErrorFmt(SFieldOutOfRange, {DisplayName()});
  SetAsCurrency(Currency(Value));
}

Integer TBCDField::GetAsInteger() const {
  Double V = GetAsFloat();
  // The same bounds as in TFloatField::GetAsInteger, negated to catch NaN as well.
  if (!(V >= -2147483648.5 && V < 2147483647.5)) DatabaseErrorFmt(SFieldOutOfRange, {DisplayName()});
  return Integer(Round(V));
}

void TBCDField::SetAsInteger(Integer Value) { SetAsCurrency(Currency(Value)); }

String TBCDField::GetAsString() const {
  Currency C;
  return GetValue(C) ? CurrToStr(C) : String();
}

void TBCDField::SetAsString(const String& Value) {
  if (Value.empty()) {
    Clear();
    return;
  }
  Currency C;
  if (!TryStrToCurr(Value, C)) DatabaseErrorFmt(SInvalidFloatValue, {Value, DisplayName()});
  SetAsCurrency(C);
}

Variant TBCDField::GetAsVariant() const {
  Currency C;
  return GetValue(C) ? Variant(C) : Null();
}

void TBCDField::SetVarValue(const Variant& Value) { SetAsCurrency(Value.AsCurrency()); }

// A format comes first, then the currency look, then plain text. Working on the Currency value
// avoids a detour through Double.
void TBCDField::GetText(String& Text, bool DisplayText) const {
  Currency C;
  if (!GetValue(C)) {
    Text.clear();
    return;
  }
  const String& Fmt = TextFormat(DisplayText);
  if (!Fmt.empty()) Text = FormatCurr(Fmt, C);
  else if (FCurrency) Text = CurrToStrF(C, DisplayText ? ffCurrency : ffFixed, FormatSettings.CurrencyDecimals);
  else Text = CurrToStr(C);
}

VCL_CLASS_EX(TFMTBCDField, TNumericField, &DefaultFactory<TFMTBCDField>, {
  Published<TFMTBCDField>(Rec)
      .Prop("currency", &TFMTBCDField::GetCurrency, &TFMTBCDField::SetCurrency)
      .Default(0)
      .Prop("MaxValue", &TFMTBCDField::GetMaxValue, &TFMTBCDField::SetMaxValue)
      .Prop("MinValue", &TFMTBCDField::GetMinValue, &TFMTBCDField::SetMinValue)
      .Prop("Precision", &TFMTBCDField::GetPrecision, &TFMTBCDField::SetPrecision)
      .Default(15)
      .Prop("Size", &TFMTBCDField::GetSize, &TFMTBCDField::SetSize)
      .Default(8);
})

TFMTBCDField::TFMTBCDField(TComponent* AOwner) : TNumericField(AOwner) {
  SetDataType(ftFMTBcd);
  FSize = 8;
}

bool TFMTBCDField::IsValidChar(Char InputChar) const {
  return TNumericField::IsValidChar(InputChar) || InputChar == FormatSettings.DecimalSeparator;
}

// Here Size is the number of decimal places, as SetAsBCD uses it.
void TFMTBCDField::CheckTypeSize(Integer Value) const {
  if (Value < 0 || Value > 63) DatabaseError(SInvalidFieldSize);
}

Integer TFMTBCDField::GetDefaultWidth() const { return FPrecision + 2; }

// Unlike TBCDField the lowest precision is 1, so there is no setting for "not given".
void TFMTBCDField::SetPrecision(Integer Value) {
  if (Value < 1) Value = 1;
  if (Value > 64) Value = 64;
  if (FPrecision == Value) return;
  FPrecision = Value;
  PropertyChanged(false);
}

bool TFMTBCDField::GetValue(TBcd& Value) const { return GetData(&Value); }

TBcd TFMTBCDField::GetAsBCD() const {
  TBcd B;
  return GetValue(B) ? B : NullBcd;
}

// The other setters of this class end here. The value is first brought to the field's precision
// and scale, then compared with the limits, then stored.
void TFMTBCDField::SetAsBCD(const TBcd& Value) {
  TBcd Out;
  Integer Prec = FPrecision > 0 ? FPrecision : 64;
  // A number cannot have more decimals than digits: with Precision 5 and Size 8, 5 places are
  // used.
  Integer Places = FSize < Prec ? FSize : Prec;
  if (!NormalizeBcd(Value, Out, Prec, Places))
    DatabaseErrorFmt(SBcdFieldRangeError, {BcdToStr(Value), DisplayName(), String("-"), String("+")});
  TBcd Min, Max;
  // The limits are texts, and an empty one sets no bound on its side, so 0 can be a real limit
  // here. The comparison uses the normalized value, the one that will be stored, while the message
  // shows the value as given.
  if ((!FMinValue.empty() && TryStrToBcd(FMinValue, Min) && BcdCompare(Out, Min) < 0) ||
      (!FMaxValue.empty() && TryStrToBcd(FMaxValue, Max) && BcdCompare(Out, Max) > 0))
    DatabaseErrorFmt(SBcdFieldRangeError, {BcdToStr(Value), DisplayName(), FMinValue, FMaxValue});
  SetData(&Out);
}

// Null gives zero, but a value too large for Currency raises an error instead of being cut.
Currency TFMTBCDField::GetAsCurrency() const {
  TBcd B;
  if (!GetValue(B)) return Currency();
  Currency C;
  if (!BCDToCurr(B, C)) DatabaseErrorFmt(SFieldOutOfRange, {DisplayName()});
  return C;
}

void TFMTBCDField::SetAsCurrency(Currency Value) { SetAsBCD(CurrencyToBcd(Value)); }

Double TFMTBCDField::GetAsFloat() const {
  TBcd B;
  return GetValue(B) ? BcdToDouble(B) : 0;
}

void TFMTBCDField::SetAsFloat(Double Value) { SetAsBCD(DoubleToBcd(Value)); }

Integer TFMTBCDField::GetAsInteger() const {
  TBcd B;
  return GetValue(B) ? BcdToInteger(B) : 0;
}

void TFMTBCDField::SetAsInteger(Integer Value) { SetAsBCD(IntegerToBcd(Value)); }

// Rounds to no decimals first, then goes through text, so the digits are not squeezed through a
// Double. A value beyond 64 bits fails to parse and raises the range error.
Int64 TFMTBCDField::GetAsLargeInt() const {
  TBcd B;
  if (!GetValue(B)) return 0;
  TBcd R;
  if (!NormalizeBcd(B, R, 64, 0)) DatabaseErrorFmt(SFieldOutOfRange, {DisplayName()});
  Int64 V;
  // Both directions use invariant settings, so the user's separators cannot get into the text in
  // between.
  if (!TryStrToInt64(BcdToStr(R, TFormatSettings::Invariant()), V)) DatabaseErrorFmt(SFieldOutOfRange, {DisplayName()});
  return V;
}

void TFMTBCDField::SetAsLargeInt(Int64 Value) {
  SetAsBCD(StrToBcd(IntToStr(static_cast<long long>(Value)), TFormatSettings::Invariant()));
}

String TFMTBCDField::GetAsString() const {
  TBcd B;
  return GetValue(B) ? BcdToStr(B) : String();
}

void TFMTBCDField::SetAsString(const String& Value) {
  if (Value.empty()) {
    Clear();
    return;
  }
  TBcd B;
  if (!TryStrToBcd(Value, B)) DatabaseErrorFmt(SInvalidFloatValue, {Value, DisplayName()});
  SetAsBCD(B);
}

// Returns Currency when that holds the value exactly, and a Double otherwise. 12.5 comes back as
// Currency; 0.12345 has five decimals and becomes a Double, which may round long numbers.
Variant TFMTBCDField::GetAsVariant() const {
  TBcd B;
  if (!GetValue(B)) return Null();
  Currency C;
  if (BcdScale(B) <= 4 && BCDToCurr(B, C)) {
    // Converting back and comparing proves that nothing was lost on the way to Currency.
    TBcd Back = CurrencyToBcd(C);
    if (BcdCompare(Back, B) == 0) return Variant(C);
  }
  return Variant(BcdToDouble(B));
}

// Picks the path by the variant's type, so text, currency and whole numbers do not pass through a
// Double and keep their digits.
void TFMTBCDField::SetVarValue(const Variant& Value) {
  if (VarIsStr(Value)) SetAsString(VarToStr(Value));
  else if (VarType(Value) == varCurrency) SetAsCurrency(Value.AsCurrency());
  else if (VarIsOrdinal(Value)) SetAsLargeInt(Value.AsInt64());
  else SetAsFloat(Value.AsDouble());
}

void TFMTBCDField::GetText(String& Text, bool DisplayText) const {
  TBcd B;
  if (!GetValue(B)) {
    Text.clear();
    return;
  }
  const String& Fmt = TextFormat(DisplayText);
  // The currency look applies to display text only; for editing the full value is shown with its
  // own decimals.
  if (!Fmt.empty()) Text = FormatBcd(Fmt, B);
  else if (FCurrency && DisplayText) Text = FloatToStrF(BcdToDouble(B), ffCurrency, 18, FormatSettings.CurrencyDecimals);
  else Text = BcdToStr(B);
}

// ---------------------------------------------------------------------------
// TBooleanField
// ---------------------------------------------------------------------------
VCL_CLASS_EX(TBooleanField, TField, &DefaultFactory<TBooleanField>, {
  Published<TBooleanField>(Rec).Prop("DisplayValues", &TBooleanField::GetDisplayValues,
                                     &TBooleanField::SetDisplayValues);
})

TBooleanField::TBooleanField(TComponent* AOwner) : TField(AOwner) {
  SetDataType(ftBoolean);
  FTextValues[0] = STextFalse;
  FTextValues[1] = STextTrue;
}

// The text before the semicolon stands for true, the text after it for false: "Yes;No" sets
// FTextValues[1] to "Yes" and FTextValues[0] to "No". Without a semicolon the whole text is for
// true and false gets an empty one.
void TBooleanField::SetDisplayValues(const String& Value) {
  FDisplayValues = Value;
  if (Value.empty()) {
    FTextValues[0] = STextFalse;
    FTextValues[1] = STextTrue;
  } else {
    size_t P = Value.find(';');
    FTextValues[1] = Value.substr(0, P);
    FTextValues[0] = P == String::npos ? String() : Value.substr(P + 1);
  }
  PropertyChanged(true);
}

// The longer of the two texts sets the width.
Integer TBooleanField::GetDefaultWidth() const {
  return Integer(FTextValues[0].size() > FTextValues[1].size() ? FTextValues[0].size() : FTextValues[1].size());
}

bool TBooleanField::GetAsBoolean() const {
  SmallInt V;
  // Null reads as false. Any stored number other than 0 counts as true, although SetAsBoolean
  // writes -1.
  return GetData(&V) && V != 0;
}

void TBooleanField::SetAsBoolean(bool Value) {
  SmallInt V = Value ? -1 : 0;
  SetData(&V);
}

String TBooleanField::GetAsString() const {
  SmallInt V;
  if (!GetData(&V)) return String();
  return FTextValues[V != 0 ? 1 : 0];
}

void TBooleanField::SetAsString(const String& Value) {
  // Empty text selects the value whose own text is empty. When neither is, it means null.
  if (Value.empty()) {
    if (FTextValues[0].empty()) SetAsBoolean(false);
    else if (FTextValues[1].empty()) SetAsBoolean(true);
    else Clear();
    return;
  }
  Integer L = Length(Value);
  // A shortened text is enough: with "Yes;No", "y" gives true and "n" gives false. The false text
  // is tried first, so it wins when both texts begin with the letters given.
  if (AnsiSameText(Value, Copy(FTextValues[0], 1, L))) SetAsBoolean(false);
  else if (AnsiSameText(Value, Copy(FTextValues[1], 1, L))) SetAsBoolean(true);
  else DatabaseErrorFmt(SInvalidBoolValue, {Value, DisplayName()});
}

Variant TBooleanField::GetAsVariant() const {
  SmallInt V;
  return GetData(&V) ? Variant(V != 0) : Null();
}

void TBooleanField::SetVarValue(const Variant& Value) { SetAsBoolean(Value.AsBoolean()); }

// ---------------------------------------------------------------------------
// Date and time fields
// ---------------------------------------------------------------------------
VCL_CLASS_EX(TDateTimeField, TField, &DefaultFactory<TDateTimeField>, {
  Published<TDateTimeField>(Rec).Prop("DisplayFormat", &TDateTimeField::GetDisplayFormat,
                                      &TDateTimeField::SetDisplayFormat);
})

TDateTimeField::TDateTimeField(TComponent* AOwner) : TField(AOwner) { SetDataType(ftDateTime); }

void TDateTimeField::SetDisplayFormat(const String& Value) {
  FDisplayFormat = Value;
  PropertyChanged(false);
}

// Asks for the non-native form, so dates, times and combined values arrive as a TDateTime whatever
// the record holds.
bool TDateTimeField::GetValue(TDateTime& Value) const { return GetData(&Value, false); }

TDateTime TDateTimeField::GetAsDateTime() const {
  TDateTime D;
  return GetValue(D) ? D : 0;
}

void TDateTimeField::SetAsDateTime(TDateTime Value) {
  // A moment the calendar does not hold (NaN included) is refused rather
  // than stored as another one.
  if (!(Value >= MinDateTime && Value < std::floor(MaxDateTime) + 1)) RangeError(Value, MinDateTime, MaxDateTime);
  SetData(&Value, false);
}
Double TDateTimeField::GetAsFloat() const { return GetAsDateTime(); }
void TDateTimeField::SetAsFloat(Double Value) { SetAsDateTime(Value); }

String TDateTimeField::GetAsString() const {
  String S;
  GetText(S, false);
  return S;
}

void TDateTimeField::SetAsString(const String& Value) {
  if (Value.empty()) {
    Clear();
    return;
  }
  // The data type picks the parser, so a date column does not accept what only makes sense as a
  // time, and the other way round.
  switch (FDataType) {
    case ftDate: SetAsDateTime(StrToDate(Value)); break;
    case ftTime: SetAsDateTime(StrToTime(Value)); break;
    default: SetAsDateTime(StrToDateTime(Value)); break;
  }
}

Variant TDateTimeField::GetAsVariant() const {
  TDateTime D;
  return GetValue(D) ? VarFromDateTime(D) : Null();
}

void TDateTimeField::SetVarValue(const Variant& Value) { SetAsDateTime(VarToDateTime(Value)); }

TSQLTimeStamp TDateTimeField::GetAsSQLTimeStamp() const {
  TDateTime D;
  return GetValue(D) ? DateTimeToSQLTimeStamp(D) : NullSQLTimeStamp;
}

void TDateTimeField::SetAsSQLTimeStamp(const TSQLTimeStamp& Value) { SetAsDateTime(SQLTimeStampToDateTime(Value)); }

// DisplayFormat applies to display text. Otherwise dates use the short date form and times the
// long time form, while a combined value passes an empty format on to FormatDateTime. GetAsString
// takes this path with DisplayText false, so it ignores DisplayFormat.
void TDateTimeField::GetText(String& Text, bool DisplayText) const {
  TDateTime D;
  if (!GetValue(D)) {
    Text.clear();
    return;
  }
  String Fmt;
  if (DisplayText && !FDisplayFormat.empty()) Fmt = FDisplayFormat;
  else if (FDataType == ftDate) Fmt = FormatSettings.ShortDateFormat;
  else if (FDataType == ftTime) Fmt = FormatSettings.LongTimeFormat;
  Text = FormatDateTime(Fmt, D);
}

VCL_CLASS(TDateField, TDateTimeField)

TDateField::TDateField(TComponent* AOwner) : TDateTimeField(AOwner) { SetDataType(ftDate); }

VCL_CLASS(TTimeField, TDateTimeField)

TTimeField::TTimeField(TComponent* AOwner) : TDateTimeField(AOwner) { SetDataType(ftTime); }

// Stores a TSQLTimeStamp record rather than a TDateTime; the date and float accessors convert on
// the way in and out.
VCL_CLASS_EX(TSQLTimeStampField, TField, &DefaultFactory<TSQLTimeStampField>, {
  Published<TSQLTimeStampField>(Rec).Prop("DisplayFormat", &TSQLTimeStampField::GetDisplayFormat,
                                          &TSQLTimeStampField::SetDisplayFormat);
})

TSQLTimeStampField::TSQLTimeStampField(TComponent* AOwner) : TField(AOwner) { SetDataType(ftTimeStamp); }

void TSQLTimeStampField::SetDisplayFormat(const String& Value) {
  FDisplayFormat = Value;
  PropertyChanged(false);
}

TSQLTimeStamp TSQLTimeStampField::GetAsSQLTimeStamp() const {
  TSQLTimeStamp T;
  return GetData(&T) ? T : NullSQLTimeStamp;
}

void TSQLTimeStampField::SetAsSQLTimeStamp(const TSQLTimeStamp& Value) {
  SQLTimeStampToDateTime(Value);  // refuses values that are no date
  // Stores the record as given, not the converted date, so parts that a TDateTime would round are
  // kept.
  SetData(&Value);
}

TDateTime TSQLTimeStampField::GetAsDateTime() const {
  TSQLTimeStamp T;
  return GetData(&T) ? SQLTimeStampToDateTime(T) : 0;
}

void TSQLTimeStampField::SetAsDateTime(TDateTime Value) { SetAsSQLTimeStamp(DateTimeToSQLTimeStamp(Value)); }
Double TSQLTimeStampField::GetAsFloat() const { return GetAsDateTime(); }
void TSQLTimeStampField::SetAsFloat(Double Value) { SetAsDateTime(Value); }

String TSQLTimeStampField::GetAsString() const {
  String S;
  GetText(S, false);
  return S;
}

void TSQLTimeStampField::SetAsString(const String& Value) {
  if (Value.empty()) Clear();
  else SetAsSQLTimeStamp(StrToSQLTimeStamp(Value));
}

Variant TSQLTimeStampField::GetAsVariant() const {
  TSQLTimeStamp T;
  return GetData(&T) ? VarFromDateTime(SQLTimeStampToDateTime(T)) : Null();
}

void TSQLTimeStampField::SetVarValue(const Variant& Value) { SetAsDateTime(VarToDateTime(Value)); }

void TSQLTimeStampField::GetText(String& Text, bool DisplayText) const {
  TSQLTimeStamp T;
  if (!GetData(&T)) {
    Text.clear();
    return;
  }
  // DisplayFormat is used for display only; GetAsString gets the default form, which does not
  // change with a display setting.
  Text = SQLTimeStampToStr(DisplayText ? FDisplayFormat : String(), T);
}

// ---------------------------------------------------------------------------
// Binary fields
// ---------------------------------------------------------------------------
VCL_CLASS_EX(TBinaryField, TField, &DefaultFactory<TBinaryField>, {
  Published<TBinaryField>(Rec).Prop("Size", &TBinaryField::GetSize, &TBinaryField::SetSize).Default(16);
})

TBinaryField::TBinaryField(TComponent* AOwner) : TField(AOwner) { FSize = 16; }

// A size of 0 is refused. The upper limit of 65535 lets the length of a TVarBytesField value fit
// its 16-bit prefix.
void TBinaryField::CheckTypeSize(Integer Value) const {
  if (Value <= 0 || Value > 65535) DatabaseError(SInvalidFieldSize);
}

String TBinaryField::GetAsString() const {
  String B;
  return GetBytes(B) ? B : String();
}

// The string is taken as raw bytes, with no change of encoding, and may contain zeros.
void TBinaryField::SetAsString(const String& Value) { SetBytes(Value); }

Variant TBinaryField::GetAsVariant() const {
  String B;
  return GetBytes(B) ? dbi::BytesToVariant(B) : Null();
}

void TBinaryField::SetVarValue(const Variant& Value) {
  String B;
  if (!dbi::VariantToBytes(Value, B)) DatabaseErrorFmt(SInvalidVarByteArray, {DisplayName()});
  SetBytes(B);
}

// Views show a placeholder such as "(Bytes)" in place of the raw content; GetAsString still
// returns the bytes.
void TBinaryField::GetText(String& Text, bool DisplayText) const { Text = GetClassDesc(); }

VCL_CLASS(TBytesField, TBinaryField)

TBytesField::TBytesField(TComponent* AOwner) : TBinaryField(AOwner) { SetDataType(ftBytes); }

bool TBytesField::GetBytes(String& Bytes) const {
  String Buf(size_t(FSize), '\0');
  if (!GetData(Buf.data())) return false;
  Bytes = std::move(Buf);
  return true;
}

// The column has a fixed width: longer data is cut and shorter data is filled with zeros, so with
// Size 16 three bytes read back as 16.
void TBytesField::SetBytes(const String& Bytes) {
  String Buf = Bytes.substr(0, size_t(FSize));
  Buf.resize(size_t(FSize), '\0');
  SetData(Buf.data());
}

VCL_CLASS(TVarBytesField, TBinaryField)

TVarBytesField::TVarBytesField(TComponent* AOwner) : TBinaryField(AOwner) { SetDataType(ftVarBytes); }

// The buffer starts with a 16-bit length followed by Size bytes of data. Size 16 therefore needs
// 18 bytes, and a stored "abc" has length 3 and comes back as three bytes.
bool TVarBytesField::GetBytes(String& Bytes) const {
  String Buf(size_t(FSize) + 2, '\0');
  if (!GetData(Buf.data())) return false;
  Word Len;
  std::memcpy(&Len, Buf.data(), 2);
  // A length read from the record may be larger than the field; clamping it keeps the result
  // within Size.
  if (Len > FSize) Len = Word(FSize);
  Bytes = Buf.substr(2, Len);
  return true;
}

// Writes the layout that GetBytes reads. Data beyond Size is dropped, and the unused tail stays
// zero.
void TVarBytesField::SetBytes(const String& Bytes) {
  Word Len = Word(Bytes.size() > size_t(FSize) ? size_t(FSize) : Bytes.size());
  String Buf(size_t(FSize) + 2, '\0');
  std::memcpy(Buf.data(), &Len, 2);
  std::memcpy(Buf.data() + 2, Bytes.data(), Len);
  SetData(Buf.data());
}

// ---------------------------------------------------------------------------
// Blob fields
// ---------------------------------------------------------------------------
VCL_CLASS_EX(TBlobField, TField, &DefaultFactory<TBlobField>, {
  Published<TBlobField>(Rec)
      .Prop("BlobType", &TBlobField::GetBlobType, &TBlobField::SetBlobType)
      .Prop("Size", &TBlobField::GetSize, &TBlobField::SetSize)
      .Default(0);
})

TBlobField::TBlobField(TComponent* AOwner) : TField(AOwner) { SetDataType(ftBlob); }

void TBlobField::CheckTypeSize(Integer Value) const {
  if (Value < 0) DatabaseError(SInvalidFieldSize);
}

void TBlobField::SetFieldType(TFieldType Value) {
  SetDataType(Value);
  // The three text blob types switch transliteration on; the other types switch it off, as for
  // binary data.
  FTransliterate = Value == ftMemo || Value == ftFmtMemo || Value == ftOraClob;
}

void TBlobField::SetBlobType(TBlobType Value) {
  if (!ftBlobTypes.Contains(Value)) DatabaseError(SInvalidFieldKind, this);
  SetFieldType(Value);
}

// Setting the flag marks the dataset as modified too. Clearing it does not undo that, since other
// fields may have changed.
void TBlobField::SetModified(bool Value) {
  FModified = Value;
  if (Value && FDataSet) FDataSet->SetModified(true);
}

void TBlobField::FreeBuffers() {
  if (!FModified) return;
  // Cleared before CloseBlob, so a call that comes back here finds nothing left to do.
  FModified = false;
  if (FDataSet) FDataSet->CloseBlob(this);
}

// Gives the caller a stream it owns, made by the dataset. A dataset that returns none raises an
// error here, so the callers below do not test for null.
std::unique_ptr<TStream> TBlobField::OpenBlob(TBlobStreamMode Mode) const {
  CheckDataSet();
  std::unique_ptr<TStream> S(FDataSet->CreateBlobStream(const_cast<TBlobField*>(this), Mode));
  if (!S) DatabaseErrorFmt(SBlobNotSupported, {DisplayName()}, FDataSet);
  return S;
}

static String ReadAll(TStream* S) {
  String R;
  // Reads from the current position, so a stream that is already partly read gives just its
  // remainder.
  Int64 Size = S->Size() - S->Position();
  if (Size > 0) {
    R.resize(size_t(Size));
    S->ReadBuffer(R.data(), Size);
  }
  return R;
}

String TBlobField::GetAsString() const {
  auto S = OpenBlob(bmRead);
  return ReadAll(S.get());
}

// Opening for writing and then writing nothing leaves the blob empty, so empty text needs no
// special case. The stream closes when the method returns.
void TBlobField::SetAsString(const String& Value) {
  auto S = OpenBlob(bmWrite);
  if (!Value.empty()) S->WriteBuffer(Value.data(), Int64(Value.size()));
}

// A blob is emptied by opening a write stream and closing it unused, in place of the null buffer
// that TField::Clear sends.
void TBlobField::Clear() { OpenBlob(bmWrite); }

bool TBlobField::GetIsNull() const {
  // After a change the new content is judged by its stream, where a length of 0 counts as null; an
  // unmodified field asks the dataset.
  if (FModified) return OpenBlob(bmRead)->Size() == 0;
  return TField::GetIsNull();
}

Integer TBlobField::BlobSize() const { return Integer(OpenBlob(bmRead)->Size()); }

// The count of 0 asks CopyFrom for the whole source from its start, wherever its position is.
void TBlobField::LoadFromStream(TStream* Stream) {
  auto S = OpenBlob(bmWrite);
  S->CopyFrom(Stream, 0);
}

void TBlobField::SaveToStream(TStream* Stream) const {
  auto S = OpenBlob(bmRead);
  Stream->CopyFrom(S.get(), 0);
}

void TBlobField::LoadFromFile(const String& FileName) {
  TFileStream F(FileName, fmOpenRead | fmShareDenyWrite);
  LoadFromStream(&F);
}

void TBlobField::SaveToFile(const String& FileName) const {
  TFileStream F(FileName, fmCreate);
  SaveToStream(&F);
}

void TBlobField::LoadFromStrings(TStrings* Strings) { SetAsString(Strings->GetTextStr()); }

void TBlobField::SaveToStrings(TStrings* Strings) const { Strings->SetTextStr(GetAsString()); }

// Text blobs give a string and the other types a byte array. Null is tested first, so an empty
// blob does not turn into an empty array.
Variant TBlobField::GetAsVariant() const {
  if (GetIsNull()) return Null();
  String S = GetAsString();
  if (FDataType == ftMemo || FDataType == ftFmtMemo || FDataType == ftOraClob) return Variant(S);
  return dbi::BytesToVariant(S);
}

// A byte array is stored as it is; whatever VariantToBytes does not accept is stored as its text
// form.
void TBlobField::SetVarValue(const Variant& Value) {
  String B;
  if (!dbi::VariantToBytes(Value, B)) B = VarToStr(Value);
  SetAsString(B);
}

void TBlobField::GetText(String& Text, bool DisplayText) const { Text = GetClassDesc(); }

// The copy goes through memory, so the source is read to its end before this field opens its write
// stream. That matters when both are the same field, because opening for writing empties the blob.
void TBlobField::Assign(TPersistent* Source) {
  if (auto* B = dynamic_cast<TBlobField*>(Source)) {
    TMemoryStream M;
    B->SaveToStream(&M);
    LoadFromStream(&M);
    return;
  }
  if (auto* S = dynamic_cast<TStrings*>(Source)) {
    LoadFromStrings(S);
    return;
  }
  TField::Assign(Source);
}

void TBlobField::AssignTo(TPersistent* Dest) {
  if (auto* S = dynamic_cast<TStrings*>(Dest)) {
    SaveToStrings(S);
    return;
  }
  TField::AssignTo(Dest);
}

VCL_CLASS(TMemoField, TBlobField)

TMemoField::TMemoField(TComponent* AOwner) : TBlobField(AOwner) {
  SetDataType(ftMemo);
  FTransliterate = true;
}

VCL_CLASS(TWideMemoField, TBlobField)

TWideMemoField::TWideMemoField(TComponent* AOwner) : TBlobField(AOwner) { SetDataType(ftWideMemo); }

// Joins byte pairs, low byte first: AC 20 gives 0x20AC, the euro sign. Working on bytes makes the
// result the same on any machine, and an odd last byte is ignored.
WideString TWideMemoField::GetAsWideString() const {
  String Bytes = TBlobField::GetAsString();
  WideString W(Bytes.size() / 2, u'\0');
  for (size_t I = 0; I < W.size(); ++I)
    W[I] = char16_t(Byte(Bytes[2 * I]) | (Byte(Bytes[2 * I + 1]) << 8));
  return W;
}

// Writes the byte order that GetAsWideString reads. It calls the base SetAsString by name, since
// the override in this class would convert the bytes once more.
void TWideMemoField::SetAsWideString(const WideString& Value) {
  String Bytes(Value.size() * 2, '\0');
  for (size_t I = 0; I < Value.size(); ++I) {
    Bytes[2 * I] = char(Value[I] & 0xFF);
    Bytes[2 * I + 1] = char(Value[I] >> 8);
  }
  TBlobField::SetAsString(Bytes);
}

String TWideMemoField::GetAsString() const { return Utf16ToUtf8(GetAsWideString()); }
void TWideMemoField::SetAsString(const String& Value) { SetAsWideString(dbi::Utf8ToWide(Value)); }

// The base version would return a byte array, because ftWideMemo is not among the text types it
// knows.
Variant TWideMemoField::GetAsVariant() const {
  if (GetIsNull()) return Null();
  return Variant(GetAsString());
}

VCL_CLASS(TGraphicField, TBlobField)

TGraphicField::TGraphicField(TComponent* AOwner) : TBlobField(AOwner) { SetDataType(ftGraphic); }

void TGraphicField::Assign(TPersistent* Source) {
  TGraphic* G = nullptr;
  // A picture is unwrapped to the graphic inside, which may be null; the test below still treats
  // that as a picture and clears the field instead of passing it to the base class.
  if (auto* P = dynamic_cast<TPicture*>(Source)) G = P->GetGraphic();
  else G = dynamic_cast<TGraphic*>(Source);
  if (G || dynamic_cast<TPicture*>(Source)) {
    if (!G || G->Empty()) {
      Clear();
      return;
    }
    TMemoryStream M;
    G->SaveToStream(&M);
    // Back to the start after writing, so the load reads the image and not the end of the stream.
    M.SetPosition(0);
    LoadFromStream(&M);
    return;
  }
  TBlobField::Assign(Source);
}

void TGraphicField::AssignTo(TPersistent* Dest) {
  if (auto* P = dynamic_cast<TPicture*>(Dest)) {
    // A null field empties the picture, since there are no image bytes to load.
    if (GetIsNull()) {
      P->SetGraphic(nullptr);
      return;
    }
    TMemoryStream M;
    SaveToStream(&M);
    M.SetPosition(0);
    P->Bitmap()->LoadFromStream(&M);
    return;
  }
  TBlobField::AssignTo(Dest);
}

// ---------------------------------------------------------------------------
// TVariantField
// ---------------------------------------------------------------------------
VCL_CLASS(TVariantField, TField)

TVariantField::TVariantField(TComponent* AOwner) : TField(AOwner) { SetDataType(ftVariant); }

// The dataset fills a live Variant object, not plain bytes; CopyValidatingValue assigns it for the
// same reason.
Variant TVariantField::GetAsVariant() const {
  Variant V;
  if (!GetData(&V)) return Null();
  return V;
}

void TVariantField::SetVarValue(const Variant& Value) { SetData(&Value); }

// The accessors here convert through the variant, so the outcome depends on what was stored last.
// The setters go through SetAsVariant and so share its handling of null.
bool TVariantField::GetAsBoolean() const { return GetAsVariant().AsBoolean(); }
void TVariantField::SetAsBoolean(bool Value) { SetAsVariant(Value); }
Currency TVariantField::GetAsCurrency() const { return GetAsVariant().AsCurrency(); }
void TVariantField::SetAsCurrency(Currency Value) { SetAsVariant(Value); }
TDateTime TVariantField::GetAsDateTime() const { return VarToDateTime(GetAsVariant()); }
void TVariantField::SetAsDateTime(TDateTime Value) { SetAsVariant(VarFromDateTime(Value)); }
Double TVariantField::GetAsFloat() const { return GetAsVariant().AsDouble(); }
void TVariantField::SetAsFloat(Double Value) { SetAsVariant(Value); }
Integer TVariantField::GetAsInteger() const { return GetAsVariant().AsInteger(); }
void TVariantField::SetAsInteger(Integer Value) { SetAsVariant(Value); }
Int64 TVariantField::GetAsLargeInt() const { return GetAsVariant().AsInt64(); }
void TVariantField::SetAsLargeInt(Int64 Value) { SetAsVariant(static_cast<long long>(Value)); }
String TVariantField::GetAsString() const { return VarToStr(GetAsVariant()); }
void TVariantField::SetAsString(const String& Value) { SetAsVariant(Value); }

// ---------------------------------------------------------------------------
// Object fields
// ---------------------------------------------------------------------------
VCL_CLASS(TObjectField, TField)

TObjectField::TObjectField(TComponent* AOwner) : TField(AOwner), FChildFields(std::make_unique<TFields>(nullptr)) {
  // The child list has no dataset of its own; TFields::Changed finds one through this link to the
  // parent.
  FChildFields->FParentField = this;
}

// Frees the children while this field still exists, because Changed asks the parent for its
// dataset.
TObjectField::~TObjectField() { FChildFields->Clear(); }

Integer TObjectField::FieldCount() const { return FChildFields->Count(); }

// One element for each child, in order, or a single Null when all children are null. As a field
// without children counts as null, the array is not created with zero elements.
Variant TObjectField::GetAsVariant() const {
  if (GetIsNull()) return Null();
  Integer N = FieldCount();
  Variant V = VarArrayCreate({0, N - 1}, varVariant);
  for (Integer I = 0; I < N; ++I) V.PutElement({I}, FChildFields->GetField(I)->GetAsVariant());
  return V;
}

String TObjectField::GetAsString() const {
  String R = "(";
  for (Integer I = 0; I < FieldCount(); ++I) {
    if (I > 0) R += ", ";
    R += FChildFields->GetField(I)->GetAsString();
  }
  return R + ")";
}

// The field has no value of its own: it is null when its children are, and so also when it has
// none.
bool TObjectField::GetIsNull() const {
  for (TField* F : *FChildFields)
    if (!F->GetIsNull()) return false;
  return true;
}

// Hands out elements by position, starting at the array's own lower bound. Extra elements are
// ignored, and children beyond the end of the array keep their values.
void TObjectField::SetVarValue(const Variant& Value) {
  if (!VarIsArray(Value)) DatabaseErrorFmt(SFieldValueError, {DisplayName()}, FDataSet);
  Integer Lo = VarArrayLowBound(Value, 1), Hi = VarArrayHighBound(Value, 1);
  for (Integer I = 0; I < FieldCount() && Lo + I <= Hi; ++I)
    FChildFields->GetField(I)->SetAsVariant(Value.GetElement({Lo + I}));
}

VCL_CLASS(TADTField, TObjectField)

TADTField::TADTField(TComponent* AOwner) : TObjectField(AOwner) { SetDataType(ftADT); }

// ---------------------------------------------------------------------------
// TFields
// ---------------------------------------------------------------------------
VCL_CLASS_EX(TFields, TObject, nullptr, (void)0)

TFields::TFields(TDataSet* ADataSet) : FDataSet(ADataSet) {}

// The handler and dataset are dropped first, so that the notice sent by Clear does not reach
// either through these members.
TFields::~TFields() {
  FOnChange = nullptr;
  FDataSet = nullptr;
  Clear();
}

// Takes the field over, since Clear deletes what the list holds. It checks no name; SetDataSet
// does that beforehand.
void TFields::Add(TField* Field) {
  FList.push_back(Field);
  Field->FFields = this;
  Changed();
}

// Unlinks the field without deleting it, and does nothing for a field that is not in the list, so
// a second call is harmless.
void TFields::Remove(TField* Field) {
  auto It = std::find(FList.begin(), FList.end(), Field);
  if (It == FList.end()) return;
  FList.erase(It);
  Field->FFields = nullptr;
  Changed();
}

void TFields::Clear() {
  if (FList.empty()) return;
  while (!FList.empty()) {
    TField* F = FList.back();
    FList.pop_back();
    // Both links are cut before the delete; otherwise the field's destructor would call Remove on
    // this list and close the dataset.
    F->FDataSet = nullptr;
    F->FFields = nullptr;
    delete F;
  }
  Changed();
}

void TFields::Changed() {
  // A nested list has no dataset, so the notice goes to that of the parent field.
  TDataSet* DS = FDataSet ? FDataSet : FParentField ? FParentField->DataSet() : nullptr;
  if (DS && !DS->ComponentState().Contains(csDestroying)) DS->DataEvent(deFieldListChange, 0);
  // A dataset being freed is told nothing, but its flat list must not keep
  // a field that is gone: closing it still walks that list.
  else if (DS && DS->FieldList()) DS->FieldList()->Invalidate();
  if (FOnChange) FOnChange(this);
}

// Used before a field joins a list or is renamed, and raises an error for an empty or taken name.
void TFields::CheckFieldName(const String& FieldName) const {
  if (FieldName.empty()) DatabaseError(SFieldNameMissing, FDataSet);
  if (FindField(FieldName)) DatabaseErrorFmt(SDuplicateFieldName, {FieldName}, FDataSet);
}

void TFields::CheckFieldNames(const String& FieldNames) const {
  // ExtractFieldName moves Pos past each name, which ends the loop. An unknown name raises the
  // error in FieldByName, and an empty list passes.
  Integer Pos = 1;
  while (Pos <= Length(FieldNames)) FieldByName(ExtractFieldName(FieldNames, Pos));
}

TField* TFields::FindField(const String& FieldName) const {
  for (TField* F : FList)
    if (SameName(F->FFieldName, FieldName)) return F;
  return nullptr;
}

TField* TFields::FieldByName(const String& FieldName) const {
  TField* F = FindField(FieldName);
  if (!F) DatabaseErrorFmt(SFieldNotFound, {FieldName}, FDataSet);
  return F;
}

// Returns nullptr for an unknown number, where FieldByName raises an error.
TField* TFields::FieldByNumber(Integer FieldNo) const {
  for (TField* F : FList)
    if (F->FFieldNo == FieldNo) return F;
  return nullptr;
}

void TFields::GetFieldNames(TStrings* List) const {
  TStringsUpdate U(List);
  List->Clear();
  for (TField* F : FList) List->Add(F->FFieldName);
}

Integer TFields::IndexOf(const TField* Field) const {
  auto It = std::find(FList.begin(), FList.end(), Field);
  return It == FList.end() ? -1 : Integer(It - FList.begin());
}

// The index counts from 0, and one outside the list raises an error naming the dataset.
TField* TFields::GetField(Integer Index) const {
  if (Index < 0 || Index >= Count()) DatabaseError(SFieldIndexError, FDataSet);
  return FList[size_t(Index)];
}

// Moves the field so that it ends up at Value, clamped to the list. With A, B, C, D, moving A to 2
// removes it first and then inserts it before D, giving B, C, A, D.
void TFields::SetFieldIndex(TField* Field, Integer Value) {
  Integer Cur = IndexOf(Field);
  if (Cur < 0) return;
  if (Value < 0) Value = 0;
  if (Value >= Count()) Value = Count() - 1;
  if (Value == Cur) return;
  FList.erase(FList.begin() + Cur);
  FList.insert(FList.begin() + Value, Field);
  Field->PropertyChanged(true);
  Changed();
}

// ---------------------------------------------------------------------------
// TFieldList
// ---------------------------------------------------------------------------
VCL_CLASS_EX(TFieldList, TObject, nullptr, (void)0)

static void AddFlatFields(std::vector<std::pair<String, TField*>>& Items, TFields* Fields) {
  // A parent comes before its children, and the entries use the full name: "Addr", then
  // "Addr.City".
  for (TField* F : *Fields) {
    Items.emplace_back(F->FullName(), F);
    if (auto* Obj = dynamic_cast<TObjectField*>(F)) AddFlatFields(Items, Obj->ChildFields());
  }
}

// Rebuilds after the list was marked stale. It holds plain pointers owned by the TFields lists,
// which is why TFields::Changed invalidates it when a field goes.
void TFieldList::Build() const {
  if (FValid) return;
  FItems.clear();
  AddFlatFields(FItems, FDataSet->Fields());
  FValid = true;
}

Integer TFieldList::Count() const {
  Build();
  return Integer(FItems.size());
}

TField* TFieldList::Fields(Integer Index) const {
  Build();
  if (Index < 0 || Index >= Integer(FItems.size())) DatabaseError(SFieldIndexError, FDataSet);
  return FItems[size_t(Index)].second;
}

String TFieldList::Strings(Integer Index) const {
  Build();
  if (Index < 0 || Index >= Integer(FItems.size())) DatabaseError(SFieldIndexError, FDataSet);
  return FItems[size_t(Index)].first;
}

// Expects the full dotted name for a nested field, so "City" does not find "Addr.City". Gives
// nullptr when there is no match.
TField* TFieldList::Find(const String& Name) const {
  Build();
  for (auto& [N, F] : FItems)
    if (SameName(N, Name)) return F;
  return nullptr;
}

TField* TFieldList::FieldByName(const String& Name) const {
  TField* F = Find(Name);
  if (!F) DatabaseErrorFmt(SFieldNotFound, {Name}, FDataSet);
  return F;
}

}  // namespace vcl
