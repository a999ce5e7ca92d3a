// Datasets, fields, field and index definitions, parameters, data sources
// and data links.
//
// A dataset has two faces. Clients open it, move through it, edit, post and
// search it through the public members of TDataSet. Implementers derive
// from TDataSet and supply the record-level protocol (the protected virtual
// Internal... members, GetRecord, bookmarks and field data); TDataSet keeps
// the ring of record buffers, the state machine, the events and the
// notifications of data sources and their links.
//
// The record-buffer ring
// - The dataset holds BufferCount buffers for the records that linked
//   controls show (at least one), plus one spare. Buffers 0..RecordCount-1
//   hold valid records in order; ActiveRecord is the current one. The spare
//   (TempBuffer, always FBuffers[RecordCount]) receives the next record
//   GetRecord fetches and scratch work such as filtering.
// - CurrentRecord is the buffer the implementer's cursor sits on, or -1 when
//   unknown (CursorPosChanged). UpdateCursorPos moves the implementer's
//   cursor back to the active record through InternalSetToRecord (or
//   InternalFirst/InternalLast for buffers flagged bfBOF/bfEOF).
// - Buffers come from AllocRecordBuffer and go back through
//   FreeRecordBuffer; TDataSet never looks inside them except through the
//   bookmark and field-data members.
//
// Native field-data formats (what GetFieldData/SetFieldData exchange and
// what record buffers are expected to hold; DataSize bytes per field):
//   ftString, ftFixedChar, ftGuid   Size + 1 bytes, zero-terminated UTF-8
//   ftWideString, ftFixedWideChar   2 * Size + 2 bytes: a 16-bit byte count,
//                                   then the UTF-16 code units
//   ftSmallint / ftWord / ftBoolean int16 / uint16 / int16 (0 or -1 style:
//                                   any non-zero value is True)
//   ftInteger, ftAutoInc            int32
//   ftLargeint                      int64
//   ftFloat, ftCurrency             double
//   ftBCD, ftFMTBcd                 TBcd (34 bytes)
//   ftDate                          int32: days since 0001-01-01, plus one
//   ftTime                          int32: milliseconds since midnight
//   ftDateTime                      double: milliseconds since 0001-01-01
//                                   (TTimeStamp Date * MSecsPerDay + Time)
//   ftTimeStamp, ftOraTimeStamp     TSQLTimeStamp (16 bytes)
//   ftBytes                         Size bytes
//   ftVarBytes                      2 + Size bytes: a 16-bit length, then data
//   ftVariant                       a Variant object (16 bytes); copy it by
//                                   assignment, never byte-wise
//   blobs (ftBlob, ftMemo, ...)     no inline data: CreateBlobStream
// Fields that read or write with NativeFormat false go through DataConvert:
// date and time fields use a TDateTime, TBCDField a Currency and wide-string
// fields a WideString object.
//
// C++ differences worth knowing
// - A virtual member called from a base-class destructor runs the base
//   version, so a descendant must close itself in its own destructor
//   (Destroying(); Close();) while its InternalClose and FreeRecordBuffer
//   still exist.
// - GetFieldData and SetFieldData are overloaded virtuals: a descendant that
//   overrides one form should add `using TDataSet::GetFieldData;` (and
//   SetFieldData) so the other forms stay visible.
// - Bookmarks are byte vectors (TBookmark); an empty one is "no bookmark",
//   and FreeBookmark just empties it.
#pragma once

#include <memory>
#include <vector>

#include "Classes.h"
#include "DBConsts.h"
#include "SysUtils.h"
#include "Variants.h"

namespace vcl {

class TDataSet;
class TField;
class TFields;
class TFieldDef;
class TFieldDefs;
class TFieldDefList;
class TFieldList;
class TDataSource;
class TDataLink;
class TIndexDefs;
class TLookupList;
class TObjectField;
class TParams;
class TParam;

// ---------------------------------------------------------------------------
// Errors
// ---------------------------------------------------------------------------
VCL_DECLARE_EXCEPTION(EDatabaseError, Exception)

// Raises EDatabaseError with Message, prefixed with "Name: " when Component
// has a name.
[[noreturn]] void DatabaseError(const String& Message, TComponent* Component = nullptr);
[[noreturn]] void DatabaseErrorFmt(const String& Message, TConstArray Args, TComponent* Component = nullptr);

// ---------------------------------------------------------------------------
// Enumerations
// ---------------------------------------------------------------------------
// Text alignment of fields and of the controls that show them.

enum TFieldType {
  ftUnknown, ftString, ftSmallint, ftInteger, ftWord, ftBoolean, ftFloat, ftCurrency, ftBCD,
  ftDate, ftTime, ftDateTime, ftBytes, ftVarBytes, ftAutoInc, ftBlob, ftMemo, ftGraphic,
  ftFmtMemo, ftParadoxOle, ftDBaseOle, ftTypedBinary, ftCursor, ftFixedChar, ftWideString,
  ftLargeint, ftADT, ftArray, ftReference, ftDataSet, ftOraBlob, ftOraClob, ftVariant,
  ftInterface, ftIDispatch, ftGuid, ftTimeStamp, ftFMTBcd, ftFixedWideChar, ftWideMemo,
  ftOraTimeStamp, ftOraInterval
};
VCL_DECLARE_ENUM(TFieldType)
using TFieldTypes = Set<TFieldType>;
using TBlobType = TFieldType;
constexpr TFieldType ftLastFieldType = ftOraInterval;

enum TDataSetState {
  dsInactive, dsBrowse, dsEdit, dsInsert, dsSetKey, dsCalcFields, dsFilter, dsNewValue,
  dsOldValue, dsCurValue, dsBlockRead, dsInternalCalc, dsOpening
};
VCL_DECLARE_ENUM(TDataSetState)
using TDataSetStates = Set<TDataSetState>;
inline const TDataSetStates dsEditModes{dsEdit, dsInsert, dsSetKey};
inline const TDataSetStates dsWriteModes{dsEdit,   dsInsert,   dsSetKey,      dsCalcFields,
                                         dsFilter, dsNewValue, dsInternalCalc};

enum TDataEvent {
  deFieldChange, deRecordChange, deDataSetChange, deDataSetScroll, deLayoutChange,
  deUpdateRecord, deUpdateState, deCheckBrowseMode, dePropertyChange, deFieldListChange,
  deFocusControl, deParentScroll, deConnectChange, deReconcileError, deDisabledStateChange
};
VCL_DECLARE_ENUM(TDataEvent)

enum TFieldKind { fkData, fkCalculated, fkLookup, fkInternalCalc, fkAggregate };
VCL_DECLARE_ENUM(TFieldKind)
using TFieldKinds = Set<TFieldKind>;

enum TGetMode { gmCurrent, gmNext, gmPrior };
enum TGetResult { grOK, grBOF, grEOF, grError };
enum TBookmarkFlag { bfCurrent, bfBOF, bfEOF, bfInserted };
enum TBlobStreamMode { bmRead, bmWrite, bmReadWrite };
VCL_DECLARE_ENUM(TBlobStreamMode)

enum TLocateOption { loCaseInsensitive, loPartialKey };
VCL_DECLARE_ENUM(TLocateOption)
using TLocateOptions = Set<TLocateOption>;

enum TFilterOption { foCaseInsensitive, foNoPartialCompare };
VCL_DECLARE_ENUM(TFilterOption)
using TFilterOptions = Set<TFilterOption>;
VCL_DECLARE_SET(TFilterOptions)

enum TResyncModeItem { rmExact, rmCenter };
using TResyncMode = Set<TResyncModeItem>;

enum TDataAction { daFail, daAbort, daRetry };
VCL_DECLARE_ENUM(TDataAction)

enum TUpdateStatus { usUnmodified, usModified, usInserted, usDeleted };
VCL_DECLARE_ENUM(TUpdateStatus)
using TUpdateStatusSet = Set<TUpdateStatus>;
enum TUpdateKind { ukModify, ukInsert, ukDelete };

enum TFieldAttribute { faHiddenCol, faReadonly, faRequired, faLink, faUnNamed, faFixed };
VCL_DECLARE_ENUM(TFieldAttribute)
using TFieldAttributes = Set<TFieldAttribute>;
VCL_DECLARE_SET(TFieldAttributes)

enum TIndexOption { ixPrimary, ixUnique, ixDescending, ixCaseInsensitive, ixExpression, ixNonMaintained };
VCL_DECLARE_ENUM(TIndexOption)
using TIndexOptions = Set<TIndexOption>;
VCL_DECLARE_SET(TIndexOptions)

enum TProviderFlag { pfInUpdate, pfInWhere, pfInKey, pfHidden };
VCL_DECLARE_ENUM(TProviderFlag)
using TProviderFlags = Set<TProviderFlag>;
VCL_DECLARE_SET(TProviderFlags)

enum TParamType { ptUnknown, ptInput, ptOutput, ptInputOutput, ptResult };
VCL_DECLARE_ENUM(TParamType)
using TParamTypes = Set<TParamType>;

// ---------------------------------------------------------------------------
// Type tables
// ---------------------------------------------------------------------------
constexpr Integer dsMaxStringSize = 8192;

// "String", "Integer", ... (the names SFieldTypeMismatch reports).
extern const char* const FieldTypeNames[ftLastFieldType + 1];
// The Variant type a field of each type reads as.
extern const TVarType FieldTypeVarMap[ftLastFieldType + 1];
inline const TFieldTypes ftBlobTypes{ftBlob,     ftMemo,   ftGraphic, ftFmtMemo, ftParadoxOle, ftDBaseOle,
                                     ftTypedBinary, ftOraBlob, ftOraClob, ftWideMemo};
inline const TFieldTypes ObjectFieldTypes{ftADT, ftArray, ftReference, ftDataSet};
inline const TFieldTypes ftStringTypes{ftString, ftFixedChar, ftWideString, ftFixedWideChar, ftGuid};

using TRecordBuffer = Byte*;
using TBookmark = std::vector<Byte>;
using TBookmarkStr = TBookmark;
using TFieldRef = TField**;

// The next name of a ';'-separated list, trimmed. Pos is one-based and is
// moved past the separator.
String ExtractFieldName(const String& Fields, Integer& Pos);

// ---------------------------------------------------------------------------
// BCD values
// ---------------------------------------------------------------------------
// A packed decimal: Precision digits in Fraction (two per byte, high nibble
// first, the decimal point Places digits from the right), sign in bit 7 of
// SignSpecialPlaces and Places in its low six bits.
struct TBcd {
  Byte Precision = 0;
  Byte SignSpecialPlaces = 0;
  Byte Fraction[32] = {};
};
static_assert(sizeof(TBcd) == 34);

extern const TBcd NullBcd;
// Decimal text with '.' (or the settings' DecimalSeparator) and an optional
// sign; at most 64 digits. Raises EDatabaseError (SInvalidBcdValue).
TBcd StrToBcd(const String& S);
TBcd StrToBcd(const String& S, const TFormatSettings& Settings);
bool TryStrToBcd(const String& S, TBcd& Bcd);
bool TryStrToBcd(const String& S, TBcd& Bcd, const TFormatSettings& Settings);
String BcdToStr(const TBcd& Bcd);
String BcdToStr(const TBcd& Bcd, const TFormatSettings& Settings);
TBcd DoubleToBcd(Double Value);
Double BcdToDouble(const TBcd& Bcd);
TBcd IntegerToBcd(Integer Value);
Integer BcdToInteger(const TBcd& Bcd, bool Truncate = false);
// Rounds to Decimals places (halves away from zero).
bool CurrToBCD(Currency Curr, TBcd& Bcd, Integer Precision = 32, Integer Decimals = 4);
// False when the value does not fit a Currency; more than four places round.
bool BCDToCurr(const TBcd& Bcd, Currency& Curr);
TBcd CurrencyToBcd(Currency Curr);
Currency BcdToCurrency(const TBcd& Bcd);
// -1, 0 or 1.
Integer BcdCompare(const TBcd& A, const TBcd& B);
Word BcdPrecision(const TBcd& Bcd);  // significant digits, the places included
Word BcdScale(const TBcd& Bcd);
bool IsBcdNegative(const TBcd& Bcd);
// Fits the value into Precision digits with Scale places (rounding); false
// when the integer part does not fit.
bool NormalizeBcd(const TBcd& InBcd, TBcd& OutBcd, Integer Precision, Integer Places);
String FormatBcd(const String& Format, const TBcd& Bcd);

// ---------------------------------------------------------------------------
// SQL time stamps
// ---------------------------------------------------------------------------
struct TSQLTimeStamp {
  SmallInt Year = 0;
  Word Month = 0;
  Word Day = 0;
  Word Hour = 0;
  Word Minute = 0;
  Word Second = 0;
  LongWord Fractions = 0;  // milliseconds
};
static_assert(sizeof(TSQLTimeStamp) == 16);
extern const TSQLTimeStamp NullSQLTimeStamp;
TSQLTimeStamp DateTimeToSQLTimeStamp(TDateTime DateTime);
// Raises EDatabaseError (SInvalidSqlTimeStamp) for values that are no date.
TDateTime SQLTimeStampToDateTime(const TSQLTimeStamp& TimeStamp);
String SQLTimeStampToStr(const String& Format, const TSQLTimeStamp& TimeStamp);
TSQLTimeStamp StrToSQLTimeStamp(const String& S);
bool TryStrToSQLTimeStamp(const String& S, TSQLTimeStamp& TimeStamp);

// Native ftDate/ftTime/ftDateTime values.
union TDateTimeRec {
  Integer Date;
  Integer Time;
  Double DateTime;
};

// ---------------------------------------------------------------------------
// Events
// ---------------------------------------------------------------------------
using TFieldNotifyEvent = TEvent<void(TField* Sender)>;
using TFieldGetTextEvent = TEvent<void(TField* Sender, String& Text, bool DisplayText)>;
using TFieldSetTextEvent = TEvent<void(TField* Sender, const String& Text)>;
using TDataSetNotifyEvent = TEvent<void(TDataSet* DataSet)>;
using TDataSetErrorEvent = TEvent<void(TDataSet* DataSet, EDatabaseError* E, TDataAction& Action)>;
using TFilterRecordEvent = TEvent<void(TDataSet* DataSet, bool& Accept)>;
using TDataChangeEvent = TEvent<void(TObject* Sender, TField* Field)>;

// ---------------------------------------------------------------------------
// Named items and definition collections
// ---------------------------------------------------------------------------
class TNamedItem : public TCollectionItem {
  VCL_DECLARE_CLASS(TNamedItem, TCollectionItem)
 public:
  using TCollectionItem::TCollectionItem;
  const String& GetName() const { return FName; }
  String Name() const { return FName; }
  // Raises EDatabaseError (SDuplicateName) when another item of a
  // definition collection has the name.
  virtual void SetName(const String& Value);
  String GetDisplayName() const override { return FName; }
  void SetDisplayName(const String& Value) override { SetName(Value); }

 protected:
  String FName;
};

// A collection of definitions that belongs to a dataset.
class TDefCollection : public TOwnedCollection {
  VCL_DECLARE_CLASS(TDefCollection, TOwnedCollection)
 public:
  TDefCollection(TDataSet* ADataSet, TPersistent* AOwner, TClass AClass);
  // Item by name (case-insensitive), or null.
  TNamedItem* Find(const String& AName) const;
  void GetItemNames(TStrings* List) const;
  Integer IndexOf(const String& AName) const;
  TDataSet* DataSet() const { return FDataSet; }
  TDataSet* GetDataSet() const { return FDataSet; }
  bool Updated() const { return FUpdated; }
  bool GetUpdated() const { return FUpdated; }
  void SetUpdated(bool Value) { FUpdated = Value; }
  const TNotifyEvent& GetOnUpdate() const { return FOnUpdate; }
  void SetOnUpdate(const TNotifyEvent& Value) { FOnUpdate = Value; }
  // Runs Method unless the definitions are up to date, then marks them so.
  void UpdateDefs(const std::function<void()>& Method);

 protected:
  void Update(TCollectionItem* Item) override;

 private:
  TDataSet* FDataSet;
  TNotifyEvent FOnUpdate;
  bool FUpdated = false;
  bool FInternalUpdate = false;
};

// ---------------------------------------------------------------------------
// Field definitions
// ---------------------------------------------------------------------------
class TFieldDef : public TNamedItem {
  VCL_DECLARE_CLASS(TFieldDef, TNamedItem)
 public:
  explicit TFieldDef(TCollection* Owner);
  TFieldDef(TFieldDefs* Owner, const String& Name, TFieldType DataType, Integer Size, bool Required,
            Integer FieldNo);
  ~TFieldDef() override;
  void Assign(TPersistent* Source) override;

  TFieldDef* AddChild();
  bool HasChildDefs() const;
  // Creates the field this definition describes, of FieldClass, owned by
  // Owner and bound to the dataset (or to ParentField).
  TField* CreateField(TComponent* Owner, TObjectField* ParentField = nullptr,
                      const String& FieldName = String(), bool CheckName = true);
  TClass FieldClass() const;
  TClass GetFieldClass() const { return FieldClass(); }

  TFieldAttributes GetAttributes() const { return FAttributes; }
  TFieldAttributes Attributes() const { return FAttributes; }
  void SetAttributes(TFieldAttributes Value);
  TFieldDefs* ChildDefs();
  TFieldDefs* GetChildDefs() { return ChildDefs(); }
  void SetChildDefs(TFieldDefs* Value);
  TFieldType GetDataType() const { return FDataType; }
  TFieldType DataType() const { return FDataType; }
  // Also picks the type's usual size (20 for strings, 4 for BCD, 38 for
  // GUIDs, ...) when Size was 0.
  void SetDataType(TFieldType Value);
  // Explicit number, or the one-based position in the dataset's flattened
  // definition list.
  Integer GetFieldNo() const;
  Integer FieldNo() const { return GetFieldNo(); }
  void SetFieldNo(Integer Value) { FFieldNo = Value; }
  bool GetInternalCalcField() const { return FInternalCalcField; }
  void SetInternalCalcField(bool Value) { FInternalCalcField = Value; }
  TFieldDef* ParentDef() const;
  Integer GetPrecision() const { return FPrecision; }
  Integer Precision() const { return FPrecision; }
  void SetPrecision(Integer Value);
  bool GetRequired() const { return FAttributes.Contains(faRequired); }
  bool Required() const { return GetRequired(); }
  void SetRequired(bool Value);
  Integer GetSize() const;
  Integer Size() const { return GetSize(); }
  void SetSize(Integer Value);
  TDataSet* DataSet() const;

 private:
  TFieldAttributes FAttributes;
  TFieldDefs* FChildDefs = nullptr;
  TFieldType FDataType = ftUnknown;
  Integer FFieldNo = 0;
  Integer FPrecision = 0;
  Integer FSize = 0;
  bool FInternalCalcField = false;
};

class TFieldDefs : public TDefCollection {
  VCL_DECLARE_CLASS(TFieldDefs, TDefCollection)
 public:
  // AOwner is the dataset, or the parent definition for child definitions.
  explicit TFieldDefs(TPersistent* AOwner);
  TFieldDef* AddFieldDef();
  void Add(const String& Name, TFieldType DataType, Integer Size = 0, bool Required = false);
  // By name (case-insensitive); raises EDatabaseError (SFieldNotFound).
  TFieldDef* Find(const String& Name) const;
  // Brings the definitions up to date from the dataset (InitFieldDefs).
  void Update();
  TFieldDef* GetItem(Integer Index) const { return static_cast<TFieldDef*>(TCollection::GetItem(Index)); }
  TFieldDef* Items(Integer Index) const { return GetItem(Index); }
  TFieldDef* operator[](Integer Index) const { return GetItem(Index); }
  bool HiddenFields() const { return FHiddenFields; }
  void SetHiddenFields(bool Value) { FHiddenFields = Value; }
  TFieldDef* ParentDef() const { return FParentDef; }

 private:
  TFieldDef* FParentDef = nullptr;
  bool FHiddenFields = false;
};

// All definitions of a dataset, child definitions included, in order; a
// child's name is "Parent.Child".
class TFieldDefList : public TObject {
  VCL_DECLARE_CLASS(TFieldDefList, TObject)
 public:
  explicit TFieldDefList(TDataSet* ADataSet) : FDataSet(ADataSet) {}
  Integer Count() const;
  Integer GetCount() const { return Count(); }
  TFieldDef* FieldDefs(Integer Index) const;
  TFieldDef* operator[](Integer Index) const { return FieldDefs(Index); }
  String Strings(Integer Index) const;
  TFieldDef* Find(const String& Name) const;
  // Raises EDatabaseError (SFieldNotFound).
  TFieldDef* FieldByName(const String& Name) const;
  Integer IndexOf(const String& Name) const;
  Integer IndexOf(const TFieldDef* Def) const;
  void Invalidate() { FValid = false; }

 private:
  void Build() const;
  TDataSet* FDataSet;
  mutable std::vector<std::pair<String, TFieldDef*>> FItems;
  mutable bool FValid = false;
};

// ---------------------------------------------------------------------------
// Index definitions
// ---------------------------------------------------------------------------
class TIndexDef : public TNamedItem {
  VCL_DECLARE_CLASS(TIndexDef, TNamedItem)
 public:
  explicit TIndexDef(TCollection* Owner);
  TIndexDef(TIndexDefs* Owner, const String& Name, const String& Fields, TIndexOptions Options);
  void Assign(TPersistent* Source) override;

  const String& GetFields() const { return FFields; }
  String Fields() const { return FFields; }
  void SetFields(const String& Value);
  const String& GetExpression() const { return FExpression; }
  String Expression() const { return FExpression; }
  void SetExpression(const String& Value);
  TIndexOptions GetOptions() const { return FOptions; }
  TIndexOptions Options() const { return FOptions; }
  void SetOptions(TIndexOptions Value);
  const String& GetDescFields() const { return FDescFields; }
  String DescFields() const { return FDescFields; }
  void SetDescFields(const String& Value);
  const String& GetCaseInsFields() const { return FCaseInsFields; }
  String CaseInsFields() const { return FCaseInsFields; }
  void SetCaseInsFields(const String& Value);
  const String& GetSource() const { return FSource; }
  String Source() const { return FSource; }
  void SetSource(const String& Value) { FSource = Value; }
  Integer GetGroupingLevel() const { return FGroupingLevel; }
  Integer GroupingLevel() const { return FGroupingLevel; }
  void SetGroupingLevel(Integer Value) { FGroupingLevel = Value; }
  // The field list, or the expression for expression indexes.
  String FieldExpression() const { return FOptions.Contains(ixExpression) ? FExpression : FFields; }

 private:
  String FFields, FExpression, FDescFields, FCaseInsFields, FSource;
  TIndexOptions FOptions;
  Integer FGroupingLevel = 0;
};

class TIndexDefs : public TDefCollection {
  VCL_DECLARE_CLASS(TIndexDefs, TDefCollection)
 public:
  explicit TIndexDefs(TDataSet* ADataSet);
  TIndexDef* AddIndexDef();
  void Add(const String& Name, const String& Fields, TIndexOptions Options);
  // By name (case-insensitive); raises EDatabaseError (SIndexNotFound).
  TIndexDef* Find(const String& Name) const;
  // The first index whose leading fields are Fields (case-insensitive
  // options matching CaseInsensitive), or null.
  TIndexDef* GetIndexForFields(const String& Fields, bool CaseInsensitive) const;
  // As GetIndexForFields for the primary or first matching index; raises
  // EDatabaseError (SNoIndexForFields) when there is none.
  TIndexDef* FindIndexForFields(const String& Fields) const;
  void Update();
  TIndexDef* GetItem(Integer Index) const { return static_cast<TIndexDef*>(TCollection::GetItem(Index)); }
  TIndexDef* Items(Integer Index) const { return GetItem(Index); }
  TIndexDef* operator[](Integer Index) const { return GetItem(Index); }
};

// ---------------------------------------------------------------------------
// Lookup lists (the cache of lookup fields)
// ---------------------------------------------------------------------------
class TLookupList : public TObject {
  VCL_DECLARE_CLASS(TLookupList, TObject)
 public:
  void Add(const Variant& AKey, const Variant& AValue);
  void Clear() { FList.clear(); }
  // Null when the key is not in the list. Multi-field keys are variant
  // arrays compared element by element.
  Variant ValueOfKey(const Variant& AKey) const;
  Integer Count() const { return Integer(FList.size()); }

 private:
  std::vector<std::pair<Variant, Variant>> FList;
};

// ---------------------------------------------------------------------------
// TField
// ---------------------------------------------------------------------------
class TField : public TComponent {
  VCL_DECLARE_CLASS(TField, TComponent)
 public:
  explicit TField(TComponent* AOwner);
  ~TField() override;

  void Assign(TPersistent* Source) override;
  // Sets the field from one element of an open array (SetFields,
  // AppendRecord); a null pointer clears it.
  void AssignValue(const TVarRec& Value);
  virtual void Clear();
  // Asks the linked control showing this field to take the focus.
  void FocusControl();
  // Reads the field into Buffer (null: only tests for a value); false when
  // the field is null.
  bool GetData(void* Buffer, bool NativeFormat = true) const;
  // Writes Buffer (null clears the field) through the dataset.
  void SetData(const void* Buffer, bool NativeFormat = true);
  virtual bool IsBlob() const { return false; }
  virtual bool IsValidChar(Char InputChar) const;
  void RefreshLookupList();
  // Fires OnValidate with the value being written readable through the
  // field itself. Implementers call it from SetFieldData before storing.
  virtual void Validate(const void* Buffer);

  // Typed access
  virtual bool GetAsBoolean() const;
  virtual void SetAsBoolean(bool Value);
  virtual Currency GetAsCurrency() const;
  virtual void SetAsCurrency(Currency Value);
  virtual TDateTime GetAsDateTime() const;
  virtual void SetAsDateTime(TDateTime Value);
  virtual Double GetAsFloat() const;
  virtual void SetAsFloat(Double Value);
  virtual Integer GetAsInteger() const;
  virtual void SetAsInteger(Integer Value);
  virtual Int64 GetAsLargeInt() const;
  virtual void SetAsLargeInt(Int64 Value);
  virtual String GetAsString() const;
  virtual void SetAsString(const String& Value);
  virtual WideString GetAsWideString() const;
  virtual void SetAsWideString(const WideString& Value);
  virtual Variant GetAsVariant() const;
  void SetAsVariant(const Variant& Value);
  virtual TBcd GetAsBCD() const;
  virtual void SetAsBCD(const TBcd& Value);
  virtual TSQLTimeStamp GetAsSQLTimeStamp() const;
  virtual void SetAsSQLTimeStamp(const TSQLTimeStamp& Value);

  bool AsBoolean() const { return GetAsBoolean(); }
  Currency AsCurrency() const { return GetAsCurrency(); }
  TDateTime AsDateTime() const { return GetAsDateTime(); }
  Double AsFloat() const { return GetAsFloat(); }
  Integer AsInteger() const { return GetAsInteger(); }
  Int64 AsLargeInt() const { return GetAsLargeInt(); }
  String AsString() const { return GetAsString(); }
  WideString AsWideString() const { return GetAsWideString(); }
  Variant AsVariant() const { return GetAsVariant(); }
  TBcd AsBCD() const { return GetAsBCD(); }
  TSQLTimeStamp AsSQLTimeStamp() const { return GetAsSQLTimeStamp(); }
  Variant Value() const { return GetAsVariant(); }
  Variant GetValue() const { return GetAsVariant(); }
  void SetValue(const Variant& V) { SetAsVariant(V); }
  // The value as the edit and display texts (through OnGetText / GetText)
  // and the edit text written back (through OnSetText / SetText).
  String GetDisplayText() const;
  String DisplayText() const { return GetDisplayText(); }
  String GetEditText() const;
  String Text() const { return GetEditText(); }
  void SetEditText(const String& Value);
  void SetText(const String& Value) { SetEditText(Value); }
  // The value before the current edit, and the pending value.
  Variant GetOldValue() const;
  Variant OldValue() const { return GetOldValue(); }
  Variant GetNewValue() const;
  Variant NewValue() const { return GetNewValue(); }
  void SetNewValue(const Variant& Value);
  Variant GetCurValue() const;
  Variant CurValue() const { return GetCurValue(); }

  virtual bool GetIsNull() const;
  bool IsNull() const { return GetIsNull(); }
  virtual bool GetCanModify() const;
  bool CanModify() const { return GetCanModify(); }
  bool GetIsIndexField() const;
  bool IsIndexField() const { return GetIsIndexField(); }
  bool Calculated() const { return FFieldKind == fkCalculated; }
  bool Lookup() const { return FFieldKind == fkLookup; }
  void SetLookup(bool Value) { SetFieldKind(Value ? fkLookup : fkData); }
  void SetCalculated(bool Value) { SetFieldKind(Value ? fkCalculated : fkData); }

  // Structure
  TDataSet* GetDataSet() const { return FDataSet; }
  TDataSet* DataSet() const { return FDataSet; }
  virtual void SetDataSet(TDataSet* ADataSet);
  TFieldType GetDataType() const { return FDataType; }
  TFieldType DataType() const { return FDataType; }
  virtual Integer GetDataSize() const;
  Integer DataSize() const { return GetDataSize(); }
  Integer GetSize() const { return FSize; }
  Integer Size() const { return FSize; }
  void SetSize(Integer Value);
  Integer GetFieldNo() const { return FFieldNo; }
  Integer FieldNo() const { return FFieldNo; }
  Integer Offset() const { return FOffset; }
  Integer GetIndex() const;
  Integer Index() const { return GetIndex(); }
  void SetIndex(Integer Value);
  const String& GetFieldName() const { return FFieldName; }
  String FieldName() const { return FFieldName; }
  void SetFieldName(const String& Value);
  String FullName() const;
  TFieldKind GetFieldKind() const { return FFieldKind; }
  TFieldKind FieldKind() const { return FFieldKind; }
  void SetFieldKind(TFieldKind Value);
  TObjectField* ParentField() const { return FParentField; }
  TFields* Fields() const { return FFields; }

  // Presentation
  TAlignment GetAlignment() const { return FAlignment; }
  TAlignment Alignment() const { return FAlignment; }
  void SetAlignment(TAlignment Value);
  String GetDisplayLabel() const { return DisplayName(); }
  String DisplayLabel() const { return DisplayName(); }
  void SetDisplayLabel(const String& Value);
  String DisplayName() const { return FDisplayLabel.empty() ? FFieldName : FDisplayLabel; }
  Integer GetDisplayWidth() const { return FDisplayWidth > 0 ? FDisplayWidth : GetDefaultWidth(); }
  Integer DisplayWidth() const { return GetDisplayWidth(); }
  void SetDisplayWidth(Integer Value);
  const String& GetEditMask() const { return FEditMask; }
  String EditMask() const { return FEditMask; }
  void SetEditMask(const String& Value);
  bool GetVisible() const { return FVisible; }
  bool Visible() const { return FVisible; }
  void SetVisible(bool Value);
  bool GetReadOnly() const { return FReadOnly; }
  bool ReadOnly() const { return FReadOnly; }
  void SetReadOnly(bool Value);
  bool GetRequired() const { return FRequired; }
  bool Required() const { return FRequired; }
  void SetRequired(bool Value) { FRequired = Value; }
  const TSysCharSet& GetValidChars() const { return FValidChars; }
  TSysCharSet ValidChars() const { return FValidChars; }
  void SetValidChars(const TSysCharSet& Value) { FValidChars = Value; }
  const String& GetOrigin() const { return FOrigin; }
  String Origin() const { return FOrigin; }
  void SetOrigin(const String& Value) { FOrigin = Value; }
  TProviderFlags GetProviderFlags() const { return FProviderFlags; }
  void SetProviderFlags(TProviderFlags Value) { FProviderFlags = Value; }
  const String& GetDefaultExpression() const { return FDefaultExpression; }
  void SetDefaultExpression(const String& Value) { FDefaultExpression = Value; }
  const String& GetCustomConstraint() const { return FCustomConstraint; }
  void SetCustomConstraint(const String& Value) { FCustomConstraint = Value; }
  const String& GetConstraintErrorMessage() const { return FConstraintErrorMessage; }
  void SetConstraintErrorMessage(const String& Value) { FConstraintErrorMessage = Value; }

  // Lookup definition
  TDataSet* GetLookupDataSet() const { return FLookupDataSet; }
  TDataSet* LookupDataSet() const { return FLookupDataSet; }
  void SetLookupDataSet(TDataSet* Value);
  const String& GetLookupKeyFields() const { return FLookupKeyFields; }
  String LookupKeyFields() const { return FLookupKeyFields; }
  void SetLookupKeyFields(const String& Value);
  const String& GetLookupResultField() const { return FLookupResultField; }
  String LookupResultField() const { return FLookupResultField; }
  void SetLookupResultField(const String& Value);
  const String& GetKeyFields() const { return FKeyFields; }
  String KeyFields() const { return FKeyFields; }
  void SetKeyFields(const String& Value);
  bool GetLookupCache() const { return FLookupCache; }
  bool LookupCache() const { return FLookupCache; }
  void SetLookupCache(bool Value);
  TLookupList* LookupList();

  // Events
  const TFieldNotifyEvent& GetOnChange() const { return FOnChange; }
  void SetOnChange(const TFieldNotifyEvent& Value) { FOnChange = Value; }
  const TFieldNotifyEvent& GetOnValidate() const { return FOnValidate; }
  void SetOnValidate(const TFieldNotifyEvent& Value) { FOnValidate = Value; }
  const TFieldGetTextEvent& GetOnGetText() const { return FOnGetText; }
  void SetOnGetText(const TFieldGetTextEvent& Value) { FOnGetText = Value; }
  const TFieldSetTextEvent& GetOnSetText() const { return FOnSetText; }
  void SetOnSetText(const TFieldSetTextEvent& Value) { FOnSetText = Value; }

  // Streaming: fields are children of their dataset.
  bool HasParent() const override { return true; }
  TComponent* GetParentComponent() const override;
  void SetParentComponent(TComponent* AParent) override;
  void ReadState(TReader* Reader) override;

 protected:
  friend class TDataSet;
  friend class TFields;
  friend class TFieldDef;

  // "(Memo)" style description: the class name without T and Field, in
  // parentheses, upper case when the field has a value.
  String GetClassDesc() const;
  [[noreturn]] void AccessError(const String& TypeName) const;
  [[noreturn]] void RangeError(Extended Value, Extended Min, Extended Max) const;
  virtual void Bind(bool Binding);
  void CalcLookupValue();
  virtual void Change();
  virtual void CheckInactive() const;
  virtual void CheckTypeSize(Integer Value) const;
  virtual void FreeBuffers() {}
  virtual Integer GetDefaultWidth() const { return 10; }
  virtual void GetText(String& Text, bool DisplayText) const;
  virtual void SetTextValue(const String& Value);
  virtual void SetVarValue(const Variant& Value);
  virtual void SetFieldType(TFieldType Value) { SetDataType(Value); }
  void SetDataType(TFieldType Value);
  void Notification(TComponent* AComponent, TOperation Operation) override;
  void PropertyChanged(bool LayoutAffected);
  void ValidateLookupInfo(bool All);
  void CheckDataSet() const;

  TDataSet* FDataSet = nullptr;
  TFields* FFields = nullptr;
  TObjectField* FParentField = nullptr;
  String FFieldName;
  TFieldType FDataType = ftUnknown;
  TFieldKind FFieldKind = fkData;
  Integer FSize = 0;
  Integer FOffset = 0;
  Integer FFieldNo = 0;
  Integer FDisplayWidth = 0;
  String FDisplayLabel;
  String FEditMask;
  String FOrigin;
  String FDefaultExpression;
  String FCustomConstraint;
  String FConstraintErrorMessage;
  TProviderFlags FProviderFlags{pfInWhere, pfInUpdate};
  TAlignment FAlignment = taLeftJustify;
  bool FVisible = true;
  bool FReadOnly = false;
  bool FRequired = false;
  TSysCharSet FValidChars;
  TDataSet* FLookupDataSet = nullptr;
  String FKeyFields, FLookupKeyFields, FLookupResultField;
  bool FLookupCache = false;
  std::unique_ptr<TLookupList> FLookupList;
  TFieldNotifyEvent FOnChange, FOnValidate;
  TFieldGetTextEvent FOnGetText;
  TFieldSetTextEvent FOnSetText;

 private:
  bool IsDisplayLabelStored() const { return !FDisplayLabel.empty(); }
  bool IsDisplayWidthStored() const { return FDisplayWidth > 0; }
  void CopyValidatingValue(void* Buffer, bool NativeFormat) const;
  // The value being written while OnValidate runs.
  const void* FValueBuffer = nullptr;
  bool FValueBufferNative = true;
  bool FValidating = false;
};
using TFieldClass = TClass;

// ---------------------------------------------------------------------------
// String fields
// ---------------------------------------------------------------------------
class TStringField : public TField {
  VCL_DECLARE_CLASS(TStringField, TField)
 public:
  explicit TStringField(TComponent* AOwner);
  Integer GetDataSize() const override { return FSize + 1; }
  bool GetAsBoolean() const override;
  void SetAsBoolean(bool Value) override;
  TDateTime GetAsDateTime() const override;
  void SetAsDateTime(TDateTime Value) override;
  Double GetAsFloat() const override;
  void SetAsFloat(Double Value) override;
  Integer GetAsInteger() const override;
  void SetAsInteger(Integer Value) override;
  Int64 GetAsLargeInt() const override;
  void SetAsLargeInt(Int64 Value) override;
  String GetAsString() const override;
  void SetAsString(const String& Value) override;
  Variant GetAsVariant() const override;
  // Reads the text; false when the field is null.
  bool GetValue(String& Value) const;
  bool GetFixedChar() const { return FFixedChar; }
  bool FixedChar() const { return FFixedChar; }
  void SetFixedChar(bool Value);
  bool GetTransliterate() const { return FTransliterate; }
  void SetTransliterate(bool Value) { FTransliterate = Value; }

 protected:
  void CheckTypeSize(Integer Value) const override;
  Integer GetDefaultWidth() const override { return FSize; }
  void SetVarValue(const Variant& Value) override;
  void SetFieldType(TFieldType Value) override;

  bool FFixedChar = false;
  bool FTransliterate = true;
};

class TWideStringField : public TStringField {
  VCL_DECLARE_CLASS(TWideStringField, TStringField)
 public:
  explicit TWideStringField(TComponent* AOwner);
  Integer GetDataSize() const override { return 2 * FSize + 2; }
  String GetAsString() const override;
  void SetAsString(const String& Value) override;
  WideString GetAsWideString() const override;
  void SetAsWideString(const WideString& Value) override;
  Variant GetAsVariant() const override;
  bool GetValue(WideString& Value) const;

 protected:
  void SetFieldType(TFieldType Value) override;
};

class TGuidField : public TStringField {
  VCL_DECLARE_CLASS(TGuidField, TStringField)
 public:
  explicit TGuidField(TComponent* AOwner);
  TGUID GetAsGuid() const;
  void SetAsGuid(const TGUID& Value);

 protected:
  void CheckTypeSize(Integer Value) const override;
  Integer GetDefaultWidth() const override { return 38; }
};

// ---------------------------------------------------------------------------
// Numeric fields
// ---------------------------------------------------------------------------
class TNumericField : public TField {
  VCL_DECLARE_CLASS(TNumericField, TField)
 public:
  explicit TNumericField(TComponent* AOwner);
  const String& GetDisplayFormat() const { return FDisplayFormat; }
  String DisplayFormat() const { return FDisplayFormat; }
  void SetDisplayFormat(const String& Value);
  const String& GetEditFormat() const { return FEditFormat; }
  String EditFormat() const { return FEditFormat; }
  void SetEditFormat(const String& Value);

 protected:
  // The format GetText uses: the display format for display texts, the
  // edit format (or the display format when it is empty) for edit texts.
  const String& TextFormat(bool DisplayText) const;
  String FDisplayFormat;
  String FEditFormat;
};

class TIntegerField : public TNumericField {
  VCL_DECLARE_CLASS(TIntegerField, TNumericField)
 public:
  explicit TIntegerField(TComponent* AOwner);
  Integer GetDataSize() const override;
  Double GetAsFloat() const override;
  void SetAsFloat(Double Value) override;
  Integer GetAsInteger() const override;
  void SetAsInteger(Integer Value) override;
  Int64 GetAsLargeInt() const override;
  void SetAsLargeInt(Int64 Value) override;
  String GetAsString() const override;
  void SetAsString(const String& Value) override;
  Variant GetAsVariant() const override;
  bool GetValue(Integer& Value) const;
  Integer GetMaxValue() const { return FMaxValue; }
  Integer MaxValue() const { return FMaxValue; }
  void SetMaxValue(Integer Value) { FMaxValue = Value; }
  Integer GetMinValue() const { return FMinValue; }
  Integer MinValue() const { return FMinValue; }
  void SetMinValue(Integer Value) { FMinValue = Value; }

 protected:
  Integer GetDefaultWidth() const override { return 11; }
  void GetText(String& Text, bool DisplayText) const override;
  void SetVarValue(const Variant& Value) override;
  // Range check against MinValue/MaxValue, or the type's range when both are 0.
  void CheckRange(Int64 Value) const;
  Integer FMinValue = 0, FMaxValue = 0;
  Int64 FMinRange = -2147483647LL - 1, FMaxRange = 2147483647LL;
};

class TSmallintField : public TIntegerField {
  VCL_DECLARE_CLASS(TSmallintField, TIntegerField)
 public:
  explicit TSmallintField(TComponent* AOwner);

 protected:
  Integer GetDefaultWidth() const override { return 6; }
};

class TWordField : public TIntegerField {
  VCL_DECLARE_CLASS(TWordField, TIntegerField)
 public:
  explicit TWordField(TComponent* AOwner);

 protected:
  Integer GetDefaultWidth() const override { return 5; }
};

class TAutoIncField : public TIntegerField {
  VCL_DECLARE_CLASS(TAutoIncField, TIntegerField)
 public:
  explicit TAutoIncField(TComponent* AOwner);
};

class TLargeintField : public TNumericField {
  VCL_DECLARE_CLASS(TLargeintField, TNumericField)
 public:
  explicit TLargeintField(TComponent* AOwner);
  Integer GetDataSize() const override { return 8; }
  Double GetAsFloat() const override;
  void SetAsFloat(Double Value) override;
  Integer GetAsInteger() const override;
  void SetAsInteger(Integer Value) override;
  Int64 GetAsLargeInt() const override;
  void SetAsLargeInt(Int64 Value) override;
  String GetAsString() const override;
  void SetAsString(const String& Value) override;
  Variant GetAsVariant() const override;
  bool GetValue(Int64& Value) const;
  Int64 GetMaxValue() const { return FMaxValue; }
  void SetMaxValue(Int64 Value) { FMaxValue = Value; }
  Int64 GetMinValue() const { return FMinValue; }
  void SetMinValue(Int64 Value) { FMinValue = Value; }

 protected:
  Integer GetDefaultWidth() const override { return 15; }
  void GetText(String& Text, bool DisplayText) const override;
  void SetVarValue(const Variant& Value) override;
  Int64 FMinValue = 0, FMaxValue = 0;
};

class TFloatField : public TNumericField {
  VCL_DECLARE_CLASS(TFloatField, TNumericField)
 public:
  explicit TFloatField(TComponent* AOwner);
  Integer GetDataSize() const override { return 8; }
  Currency GetAsCurrency() const override;
  void SetAsCurrency(Currency Value) override;
  Double GetAsFloat() const override;
  void SetAsFloat(Double Value) override;
  Integer GetAsInteger() const override;
  void SetAsInteger(Integer Value) override;
  Int64 GetAsLargeInt() const override;
  void SetAsLargeInt(Int64 Value) override;
  String GetAsString() const override;
  void SetAsString(const String& Value) override;
  Variant GetAsVariant() const override;
  bool GetValue(Double& Value) const;
  bool GetCurrency() const { return FCurrency; }
  void SetCurrency(bool Value);
  Double GetMaxValue() const { return FMaxValue; }
  Double MaxValue() const { return FMaxValue; }
  void SetMaxValue(Double Value) { FMaxValue = Value; }
  Double GetMinValue() const { return FMinValue; }
  Double MinValue() const { return FMinValue; }
  void SetMinValue(Double Value) { FMinValue = Value; }
  Integer GetPrecision() const { return FPrecision; }
  Integer Precision() const { return FPrecision; }
  // Clamped to 2..15 significant digits.
  void SetPrecision(Integer Value);
  bool IsValidChar(Char InputChar) const override;

 protected:
  Integer GetDefaultWidth() const override { return FPrecision + 1; }
  void GetText(String& Text, bool DisplayText) const override;
  void SetVarValue(const Variant& Value) override;
  bool FCurrency = false;
  Double FMinValue = 0, FMaxValue = 0;
  Integer FPrecision = 15;
};

class TCurrencyField : public TFloatField {
  VCL_DECLARE_CLASS(TCurrencyField, TFloatField)
 public:
  explicit TCurrencyField(TComponent* AOwner);
};

// A BCD field of up to four places read as a Currency (TBcd natively).
class TBCDField : public TNumericField {
  VCL_DECLARE_CLASS(TBCDField, TNumericField)
 public:
  explicit TBCDField(TComponent* AOwner);
  Integer GetDataSize() const override { return Integer(sizeof(TBcd)); }
  TBcd GetAsBCD() const override;
  void SetAsBCD(const TBcd& Value) override;
  Currency GetAsCurrency() const override;
  void SetAsCurrency(Currency Value) override;
  Double GetAsFloat() const override;
  void SetAsFloat(Double Value) override;
  Integer GetAsInteger() const override;
  void SetAsInteger(Integer Value) override;
  String GetAsString() const override;
  void SetAsString(const String& Value) override;
  Variant GetAsVariant() const override;
  bool GetValue(Currency& Value) const;
  bool GetCurrency() const { return FCurrency; }
  void SetCurrency(bool Value);
  Currency GetMaxValue() const { return FMaxValue; }
  void SetMaxValue(Currency Value) { FMaxValue = Value; }
  Currency GetMinValue() const { return FMinValue; }
  void SetMinValue(Currency Value) { FMinValue = Value; }
  Integer GetPrecision() const { return FPrecision; }
  Integer Precision() const { return FPrecision; }
  void SetPrecision(Integer Value);
  bool IsValidChar(Char InputChar) const override;

 protected:
  void CheckTypeSize(Integer Value) const override;
  Integer GetDefaultWidth() const override;
  void GetText(String& Text, bool DisplayText) const override;
  void SetVarValue(const Variant& Value) override;
  void CheckRange(Currency Value) const;
  bool FCurrency = false;
  Currency FMinValue, FMaxValue;
  Integer FPrecision = 0;
};

// A BCD field of any precision and scale, read as a TBcd.
class TFMTBCDField : public TNumericField {
  VCL_DECLARE_CLASS(TFMTBCDField, TNumericField)
 public:
  explicit TFMTBCDField(TComponent* AOwner);
  Integer GetDataSize() const override { return Integer(sizeof(TBcd)); }
  TBcd GetAsBCD() const override;
  void SetAsBCD(const TBcd& Value) override;
  Currency GetAsCurrency() const override;
  void SetAsCurrency(Currency Value) override;
  Double GetAsFloat() const override;
  void SetAsFloat(Double Value) override;
  Integer GetAsInteger() const override;
  void SetAsInteger(Integer Value) override;
  Int64 GetAsLargeInt() const override;
  void SetAsLargeInt(Int64 Value) override;
  String GetAsString() const override;
  void SetAsString(const String& Value) override;
  // A Currency when the value fits one exactly, else a Double.
  Variant GetAsVariant() const override;
  bool GetValue(TBcd& Value) const;
  bool GetCurrency() const { return FCurrency; }
  void SetCurrency(bool Value) { FCurrency = Value; }
  const String& GetMaxValue() const { return FMaxValue; }
  void SetMaxValue(const String& Value) { FMaxValue = Value; }
  const String& GetMinValue() const { return FMinValue; }
  void SetMinValue(const String& Value) { FMinValue = Value; }
  Integer GetPrecision() const { return FPrecision; }
  void SetPrecision(Integer Value);
  bool IsValidChar(Char InputChar) const override;

 protected:
  void CheckTypeSize(Integer Value) const override;
  Integer GetDefaultWidth() const override;
  void GetText(String& Text, bool DisplayText) const override;
  void SetVarValue(const Variant& Value) override;
  bool FCurrency = false;
  String FMinValue, FMaxValue;
  Integer FPrecision = 15;
};

// ---------------------------------------------------------------------------
// Boolean field
// ---------------------------------------------------------------------------
class TBooleanField : public TField {
  VCL_DECLARE_CLASS(TBooleanField, TField)
 public:
  explicit TBooleanField(TComponent* AOwner);
  Integer GetDataSize() const override { return 2; }
  bool GetAsBoolean() const override;
  void SetAsBoolean(bool Value) override;
  String GetAsString() const override;
  void SetAsString(const String& Value) override;
  Variant GetAsVariant() const override;
  // "True text;False text" (the texts of STextTrue and STextFalse by default).
  const String& GetDisplayValues() const { return FDisplayValues; }
  String DisplayValues() const { return FDisplayValues; }
  void SetDisplayValues(const String& Value);

 protected:
  Integer GetDefaultWidth() const override;
  void SetVarValue(const Variant& Value) override;
  String FDisplayValues;
  String FTextValues[2];  // [false], [true]
};

// ---------------------------------------------------------------------------
// Date and time fields
// ---------------------------------------------------------------------------
class TDateTimeField : public TField {
  VCL_DECLARE_CLASS(TDateTimeField, TField)
 public:
  explicit TDateTimeField(TComponent* AOwner);
  Integer GetDataSize() const override { return 8; }
  TDateTime GetAsDateTime() const override;
  void SetAsDateTime(TDateTime Value) override;
  Double GetAsFloat() const override;
  void SetAsFloat(Double Value) override;
  String GetAsString() const override;
  void SetAsString(const String& Value) override;
  Variant GetAsVariant() const override;
  TSQLTimeStamp GetAsSQLTimeStamp() const override;
  void SetAsSQLTimeStamp(const TSQLTimeStamp& Value) override;
  bool GetValue(TDateTime& Value) const;
  const String& GetDisplayFormat() const { return FDisplayFormat; }
  String DisplayFormat() const { return FDisplayFormat; }
  void SetDisplayFormat(const String& Value);

 protected:
  Integer GetDefaultWidth() const override { return 18; }
  void GetText(String& Text, bool DisplayText) const override;
  void SetVarValue(const Variant& Value) override;
  String FDisplayFormat;
};

class TDateField : public TDateTimeField {
  VCL_DECLARE_CLASS(TDateField, TDateTimeField)
 public:
  explicit TDateField(TComponent* AOwner);
  Integer GetDataSize() const override { return 4; }

 protected:
  Integer GetDefaultWidth() const override { return 10; }
};

class TTimeField : public TDateTimeField {
  VCL_DECLARE_CLASS(TTimeField, TDateTimeField)
 public:
  explicit TTimeField(TComponent* AOwner);
  Integer GetDataSize() const override { return 4; }

 protected:
  Integer GetDefaultWidth() const override { return 10; }
};

class TSQLTimeStampField : public TField {
  VCL_DECLARE_CLASS(TSQLTimeStampField, TField)
 public:
  explicit TSQLTimeStampField(TComponent* AOwner);
  Integer GetDataSize() const override { return Integer(sizeof(TSQLTimeStamp)); }
  TSQLTimeStamp GetAsSQLTimeStamp() const override;
  void SetAsSQLTimeStamp(const TSQLTimeStamp& Value) override;
  TDateTime GetAsDateTime() const override;
  void SetAsDateTime(TDateTime Value) override;
  Double GetAsFloat() const override;
  void SetAsFloat(Double Value) override;
  String GetAsString() const override;
  void SetAsString(const String& Value) override;
  Variant GetAsVariant() const override;
  const String& GetDisplayFormat() const { return FDisplayFormat; }
  void SetDisplayFormat(const String& Value);

 protected:
  Integer GetDefaultWidth() const override { return 18; }
  void GetText(String& Text, bool DisplayText) const override;
  void SetVarValue(const Variant& Value) override;
  String FDisplayFormat;
};

// ---------------------------------------------------------------------------
// Binary fields
// ---------------------------------------------------------------------------
class TBinaryField : public TField {
  VCL_DECLARE_CLASS(TBinaryField, TField)
 public:
  explicit TBinaryField(TComponent* AOwner);
  // The bytes as a string of bytes.
  String GetAsString() const override;
  void SetAsString(const String& Value) override;
  // A varByte array.
  Variant GetAsVariant() const override;

 protected:
  void CheckTypeSize(Integer Value) const override;
  void GetText(String& Text, bool DisplayText) const override;
  void SetVarValue(const Variant& Value) override;
  // The value's bytes; false when null.
  virtual bool GetBytes(String& Bytes) const = 0;
  virtual void SetBytes(const String& Bytes) = 0;
};

class TBytesField : public TBinaryField {
  VCL_DECLARE_CLASS(TBytesField, TBinaryField)
 public:
  explicit TBytesField(TComponent* AOwner);
  Integer GetDataSize() const override { return FSize; }

 protected:
  bool GetBytes(String& Bytes) const override;
  void SetBytes(const String& Bytes) override;
};

class TVarBytesField : public TBinaryField {
  VCL_DECLARE_CLASS(TVarBytesField, TBinaryField)
 public:
  explicit TVarBytesField(TComponent* AOwner);
  Integer GetDataSize() const override { return FSize + 2; }

 protected:
  bool GetBytes(String& Bytes) const override;
  void SetBytes(const String& Bytes) override;
};

// ---------------------------------------------------------------------------
// Blob fields
// ---------------------------------------------------------------------------
class TBlobField : public TField {
  VCL_DECLARE_CLASS(TBlobField, TField)
 public:
  explicit TBlobField(TComponent* AOwner);
  Integer GetDataSize() const override { return 0; }
  bool IsBlob() const override { return true; }
  void Assign(TPersistent* Source) override;
  // Empties the blob (a write stream truncates it).
  void Clear() override;
  bool GetIsNull() const override;
  // Replaces the blob with the rest of Stream / the whole file.
  void LoadFromStream(TStream* Stream);
  void LoadFromFile(const String& FileName);
  void SaveToStream(TStream* Stream) const;
  void SaveToFile(const String& FileName) const;
  void LoadFromStrings(TStrings* Strings);
  void SaveToStrings(TStrings* Strings) const;
  String GetAsString() const override;
  void SetAsString(const String& Value) override;
  Variant GetAsVariant() const override;
  Integer BlobSize() const;
  TBlobType GetBlobType() const { return FDataType; }
  TBlobType BlobType() const { return FDataType; }
  void SetBlobType(TBlobType Value);
  bool GetModified() const { return FModified; }
  bool Modified() const { return FModified; }
  void SetModified(bool Value);
  bool GetTransliterate() const { return FTransliterate; }
  void SetTransliterate(bool Value) { FTransliterate = Value; }

 protected:
  void AssignTo(TPersistent* Dest) override;
  void CheckTypeSize(Integer Value) const override;
  void FreeBuffers() override;
  void GetText(String& Text, bool DisplayText) const override;
  void SetFieldType(TFieldType Value) override;
  void SetVarValue(const Variant& Value) override;
  // A stream over the value; raises when the dataset offers none.
  std::unique_ptr<TStream> OpenBlob(TBlobStreamMode Mode) const;
  bool FModified = false;
  bool FTransliterate = false;
};

class TMemoField : public TBlobField {
  VCL_DECLARE_CLASS(TMemoField, TBlobField)
 public:
  explicit TMemoField(TComponent* AOwner);
};

// A memo whose blob holds UTF-16LE text; AsString converts to UTF-8.
class TWideMemoField : public TBlobField {
  VCL_DECLARE_CLASS(TWideMemoField, TBlobField)
 public:
  explicit TWideMemoField(TComponent* AOwner);
  String GetAsString() const override;
  void SetAsString(const String& Value) override;
  WideString GetAsWideString() const override;
  void SetAsWideString(const WideString& Value) override;
  Variant GetAsVariant() const override;
};

// A blob holding a graphic in its file format (what TGraphic::SaveToStream
// writes). Assign takes a TPicture or TGraphic; AssignTo(TPicture) loads it.
class TGraphicField : public TBlobField {
  VCL_DECLARE_CLASS(TGraphicField, TBlobField)
 public:
  explicit TGraphicField(TComponent* AOwner);
  void Assign(TPersistent* Source) override;

 protected:
  void AssignTo(TPersistent* Dest) override;
};

// ---------------------------------------------------------------------------
// Variant field and object fields
// ---------------------------------------------------------------------------
class TVariantField : public TField {
  VCL_DECLARE_CLASS(TVariantField, TField)
 public:
  explicit TVariantField(TComponent* AOwner);
  Integer GetDataSize() const override { return Integer(sizeof(Variant)); }
  bool GetAsBoolean() const override;
  void SetAsBoolean(bool Value) override;
  Currency GetAsCurrency() const override;
  void SetAsCurrency(Currency Value) override;
  TDateTime GetAsDateTime() const override;
  void SetAsDateTime(TDateTime Value) override;
  Double GetAsFloat() const override;
  void SetAsFloat(Double Value) override;
  Integer GetAsInteger() const override;
  void SetAsInteger(Integer Value) override;
  Int64 GetAsLargeInt() const override;
  void SetAsLargeInt(Int64 Value) override;
  String GetAsString() const override;
  void SetAsString(const String& Value) override;
  Variant GetAsVariant() const override;

 protected:
  void CheckTypeSize(Integer Value) const override {}
  void SetVarValue(const Variant& Value) override;
};

// A field made of child fields (ADT). Its children live in its own Fields
// list and in the dataset's FieldList, not in the dataset's Fields.
class TObjectField : public TField {
  VCL_DECLARE_CLASS(TObjectField, TField)
 public:
  explicit TObjectField(TComponent* AOwner);
  ~TObjectField() override;
  TFields* ChildFields() const { return FChildFields.get(); }
  Integer FieldCount() const;
  // The child values as a variant array; Null when every child is null.
  Variant GetAsVariant() const override;
  String GetAsString() const override;
  bool GetIsNull() const override;

 protected:
  void SetVarValue(const Variant& Value) override;
  void CheckTypeSize(Integer Value) const override {}
  std::unique_ptr<TFields> FChildFields;
};

class TADTField : public TObjectField {
  VCL_DECLARE_CLASS(TADTField, TObjectField)
 public:
  explicit TADTField(TComponent* AOwner);
};

// ---------------------------------------------------------------------------
// TFields: the fields of a dataset (or the children of an object field)
// ---------------------------------------------------------------------------
class TFields : public TObject {
  VCL_DECLARE_CLASS(TFields, TObject)
 public:
  explicit TFields(TDataSet* ADataSet);
  ~TFields() override;
  void Add(TField* Field);
  // Raises EDatabaseError: SFieldNameMissing for an empty name,
  // SDuplicateFieldName for a name already in the list.
  void CheckFieldName(const String& FieldName) const;
  // Raises SFieldNotFound for the first ';'-separated name not in the list.
  void CheckFieldNames(const String& FieldNames) const;
  // Frees every field (last first).
  void Clear();
  TField* FindField(const String& FieldName) const;
  TField* FieldByName(const String& FieldName) const;
  TField* FieldByNumber(Integer FieldNo) const;
  void GetFieldNames(TStrings* List) const;
  Integer IndexOf(const TField* Field) const;
  void Remove(TField* Field);
  Integer Count() const { return Integer(FList.size()); }
  Integer GetCount() const { return Count(); }
  // Raises EDatabaseError (SFieldIndexError) outside 0..Count-1.
  TField* GetField(Integer Index) const;
  TField* Fields(Integer Index) const { return GetField(Index); }
  TField* operator[](Integer Index) const { return GetField(Index); }
  void SetFieldIndex(TField* Field, Integer Value);
  TDataSet* DataSet() const { return FDataSet; }
  TObjectField* ParentField() const { return FParentField; }
  auto begin() const { return FList.begin(); }
  auto end() const { return FList.end(); }
  const TNotifyEvent& GetOnChange() const { return FOnChange; }
  void SetOnChange(const TNotifyEvent& Value) { FOnChange = Value; }

 protected:
  friend class TObjectField;
  friend class TField;
  virtual void Changed();
  TDataSet* FDataSet;
  TObjectField* FParentField = nullptr;
  std::vector<TField*> FList;
  TNotifyEvent FOnChange;
};

// Every field of a dataset, children of object fields included; a child's
// name is "Parent.Child".
class TFieldList : public TObject {
  VCL_DECLARE_CLASS(TFieldList, TObject)
 public:
  explicit TFieldList(TDataSet* ADataSet) : FDataSet(ADataSet) {}
  Integer Count() const;
  TField* Fields(Integer Index) const;
  TField* operator[](Integer Index) const { return Fields(Index); }
  String Strings(Integer Index) const;
  TField* Find(const String& Name) const;
  TField* FieldByName(const String& Name) const;
  void Invalidate() { FValid = false; }

 private:
  void Build() const;
  TDataSet* FDataSet;
  mutable std::vector<std::pair<String, TField*>> FItems;
  mutable bool FValid = false;
};

// ---------------------------------------------------------------------------
// TDataSet
// ---------------------------------------------------------------------------
// A watch on an object, set up on the stack around a call to code that may
// free it. The object keeps the innermost watch in its member FWatch (and
// befriends this class); its destructor calls Release, after which every
// watch on it answers Gone. Watches nest.
template <class T>
class TStackWatch {
 public:
  explicit TStackWatch(T* Object) : FObject(Object), FPrior(Object->FWatch) { Object->FWatch = this; }
  ~TStackWatch() {
    if (FObject) FObject->FWatch = FPrior;
  }
  TStackWatch(const TStackWatch&) = delete;
  TStackWatch& operator=(const TStackWatch&) = delete;
  // Whether the object was freed since the watch began.
  bool Gone() const { return !FObject; }
  // Tells every watch from the innermost out that the object is gone.
  static void Release(TStackWatch* Innermost) {
    for (TStackWatch* W = Innermost; W; W = W->FPrior) W->FObject = nullptr;
  }

 private:
  T* FObject;
  TStackWatch* FPrior;
};

class TDataSet : public TComponent {
  VCL_DECLARE_CLASS(TDataSet, TComponent)
 public:
  explicit TDataSet(TComponent* AOwner);
  ~TDataSet() override;

  // --- Opening and closing ---
  void Open() { SetActive(true); }
  void Close() { SetActive(false); }
  bool GetActive() const { return FState != dsInactive && FState != dsOpening; }
  bool Active() const { return GetActive(); }
  virtual void SetActive(bool Value);
  void CheckActive() const;    // SDataSetClosed
  void CheckInactive() const;  // SDataSetOpen (ignored while loading)

  // --- Editing ---
  void Append();
  void AppendRecord(TConstArray Values);
  virtual void Cancel();
  // Posts a pending edit (when modified; cancels it otherwise) and a key.
  void CheckBrowseMode();
  void ClearFields();
  virtual void Delete();
  void Edit();
  void Insert();
  void InsertRecord(TConstArray Values);
  virtual void Post();
  // Sets the first fields, in order, from Values (edit or insert state).
  void SetFields(TConstArray Values);
  // Has the linked controls write their pending values into the record.
  void UpdateRecord();
  virtual TUpdateStatus UpdateStatus() const { return usUnmodified; }

  // --- Navigation ---
  void First();
  void Last();
  void Next() { MoveBy(1); }
  void Prior() { MoveBy(-1); }
  // Returns how many records it moved (negative backwards).
  Integer MoveBy(Integer Distance);
  bool GetBof() const { return FBOF; }
  bool Bof() const { return FBOF; }
  bool GetEof() const { return FEOF; }
  bool Eof() const { return FEOF; }
  bool IsEmpty() const { return FActiveRecord >= FRecordCount; }
  void Refresh();
  virtual void Resync(TResyncMode Mode);
  void CursorPosChanged() { FCurrentRecord = -1; }
  void UpdateCursorPos();
  Integer RecNo() { return GetRecNo(); }
  void SetRecNoValue(Integer Value) { SetRecNo(Value); }
  Integer RecordCount() { return GetRecordCount(); }
  virtual bool IsSequenced() { return true; }
  bool FindFirst() { return FindRecord(true, true); }
  bool FindLast() { return FindRecord(true, false); }
  bool FindNext() { return FindRecord(false, true); }
  bool FindPrior() { return FindRecord(false, false); }
  bool Found() const { return FFound; }

  // --- Controls ---
  void DisableControls();
  void EnableControls();
  bool ControlsDisabled() const { return FDisableCount != 0; }
  // Sends a notification to the data sources (and through them to their links).
  virtual void DataEvent(TDataEvent Event, NativeInt Info);
  bool IsLinkedTo(TDataSource* DataSource) const;
  virtual TDataSource* GetDataSource() const { return nullptr; }
  TDataSource* DataSource() const { return GetDataSource(); }

  // --- Bookmarks ---
  virtual TBookmark GetBookmark();
  void GotoBookmark(const TBookmark& Bookmark);
  void FreeBookmark(TBookmark& Bookmark) { Bookmark.clear(); }
  virtual bool BookmarkValid(const TBookmark& Bookmark) { return false; }
  // -1, 0 or 1.
  virtual Integer CompareBookmarks(const TBookmark& Bookmark1, const TBookmark& Bookmark2) { return 0; }
  TBookmark GetBookmarkStr() { return GetBookmark(); }
  TBookmark Bookmark() { return GetBookmark(); }
  void SetBookmark(const TBookmark& Value) { GotoBookmark(Value); }
  bool BookmarkAvailable();
  Integer BookmarkSize() const { return FBookmarkSize; }

  // --- Fields ---
  TField* FieldByName(const String& FieldName);
  TField* FindField(const String& FieldName);
  TField* FieldByNumber(Integer FieldNo) { return FFields->FieldByNumber(FieldNo); }
  TFields* Fields() const { return FFields.get(); }
  Integer FieldCount() const { return FFields->Count(); }
  TFieldDefs* FieldDefs() const { return FFieldDefs.get(); }
  void SetFieldDefs(TFieldDefs* Value);
  TFieldDefList* FieldDefList() const { return FFieldDefList.get(); }
  TFieldList* FieldList() const { return FFieldList.get(); }
  void GetFieldList(std::vector<TField*>& List, const String& FieldNames);
  void GetFieldList(TList* List, const String& FieldNames);
  void GetFieldNames(TStrings* List);
  void CheckFieldName(const String& FieldName) const { FFields->CheckFieldName(FieldName); }
  void CheckFieldNames(const String& FieldNames) const { FFields->CheckFieldNames(FieldNames); }
  // One field's value, or a variant array for ';'-separated names.
  Variant GetFieldValue(const String& FieldName);
  void SetFieldValue(const String& FieldName, const Variant& Value);
  Variant FieldValues(const String& FieldName) { return GetFieldValue(FieldName); }
  bool DefaultFields() const { return FDefaultFields; }
  bool GetObjectView() const { return FObjectView; }
  void SetObjectView(bool Value);

  // --- Field data (implementers answer the first two forms) ---
  virtual bool GetFieldData(TField* Field, void* Buffer);
  virtual bool GetFieldData(Integer FieldNo, void* Buffer);
  virtual bool GetFieldData(TField* Field, void* Buffer, bool NativeFormat);
  virtual TStream* CreateBlobStream(TField* Field, TBlobStreamMode Mode) { return nullptr; }
  virtual bool GetCurrentRecord(TRecordBuffer Buffer) { return false; }
  TRecordBuffer ActiveBuffer() const { return FBuffers.empty() ? nullptr : FBuffers[FActiveRecord]; }
  virtual Integer Translate(const char* Src, char* Dest, bool ToOem);

  // --- Searching ---
  // The first record whose key fields match KeyValues (one value, or a
  // variant array with one element per ';'-separated field). The default
  // scans the records through GetRecord; descendants may do better.
  virtual bool Locate(const String& KeyFields, const Variant& KeyValues, TLocateOptions Options);
  // ResultFields of the first record matching; Null when none. Does not move.
  virtual Variant Lookup(const String& KeyFields, const Variant& KeyValues, const String& ResultFields);

  // --- Filtering ---
  const String& GetFilter() const { return FFilterText; }
  String Filter() const { return FFilterText; }
  void SetFilter(const String& Value) { SetFilterText(Value); }
  bool GetFiltered() const { return FFiltered; }
  bool Filtered() const { return FFiltered; }
  TFilterOptions GetFilterOptions() const { return FFilterOptions; }
  TFilterOptions FilterOptions() const { return FFilterOptions; }
  virtual void SetFiltered(bool Value);
  virtual void SetFilterOptions(TFilterOptions Value);
  virtual void SetFilterText(const String& Value);
  const TFilterRecordEvent& GetOnFilterRecord() const { return FOnFilterRecord; }
  virtual void SetOnFilterRecord(const TFilterRecordEvent& Value);

  // --- Status ---
  TDataSetState GetState() const { return FState; }
  TDataSetState State() const { return FState; }
  bool GetModified() const { return FModified; }
  bool Modified() const { return FModified; }
  bool GetCanModifyValue() { return GetCanModify(); }
  bool CanModify() { return GetCanModify(); }
  bool GetAutoCalcFields() const { return FAutoCalcFields; }
  bool AutoCalcFields() const { return FAutoCalcFields; }
  void SetAutoCalcFields(bool Value) { FAutoCalcFields = Value; }
  bool IsUniDirectional() const { return FIsUniDirectional; }
  Word RecordSize() { return GetRecordSize(); }
  Integer BufferCount() const { return FBufferCount; }
  Integer ActiveRecord() const { return FActiveRecord; }

  // --- Events ---
  TDataSetNotifyEvent BeforeOpen, AfterOpen, BeforeClose, AfterClose, BeforeInsert, AfterInsert,
      BeforeEdit, AfterEdit, BeforePost, AfterPost, BeforeCancel, AfterCancel, BeforeDelete,
      AfterDelete, BeforeScroll, AfterScroll, BeforeRefresh, AfterRefresh, OnCalcFields,
      OnNewRecord;
  TDataSetErrorEvent OnDeleteError, OnEditError, OnPostError;

  // Streaming: persistent fields are written as children of the dataset.
  void GetChildren(TGetChildProc Proc, TComponent* Root) override;
  void Loaded() override;

 protected:
  friend class TField;
  friend class TFields;
  friend class TDataSource;
  friend class TDataLink;
  friend class TFieldDefs;
  friend class TFieldDef;
  friend class TDefCollection;
  friend class TIndexDefs;
  friend class TFieldList;
  friend class TBlobField;

  // --- The implementer protocol ---
  virtual TRecordBuffer AllocRecordBuffer() { return nullptr; }
  virtual void FreeRecordBuffer(TRecordBuffer& Buffer) { Buffer = nullptr; }
  virtual void GetBookmarkData(TRecordBuffer Buffer, void* Data) = 0;
  virtual TBookmarkFlag GetBookmarkFlag(TRecordBuffer Buffer) = 0;
  virtual void SetBookmarkData(TRecordBuffer Buffer, const void* Data) = 0;
  virtual void SetBookmarkFlag(TRecordBuffer Buffer, TBookmarkFlag Value) = 0;
  // Fetches the current, next or prior record into Buffer. DoCheck asks for
  // an exception instead of grError.
  virtual TGetResult GetRecord(TRecordBuffer Buffer, TGetMode GetMode, bool DoCheck) = 0;
  virtual Word GetRecordSize() = 0;
  virtual void InternalAddRecord(void* Buffer, bool Append) = 0;
  virtual void InternalCancel() {}
  virtual void InternalClose() = 0;
  virtual void InternalDelete() = 0;
  virtual void InternalEdit() {}
  virtual void InternalFirst() = 0;
  virtual void InternalGotoBookmark(const void* Bookmark) = 0;
  virtual void InternalHandleException() = 0;
  virtual void InternalInitFieldDefs() = 0;
  virtual void InternalInitRecord(TRecordBuffer Buffer) = 0;
  virtual void InternalInsert() {}
  virtual void InternalLast() = 0;
  virtual void InternalOpen() = 0;
  // The default checks required fields.
  virtual void InternalPost();
  virtual void InternalRefresh() {}
  virtual void InternalSetToRecord(TRecordBuffer Buffer) = 0;
  virtual bool IsCursorOpen() = 0;
  virtual void SetFieldData(TField* Field, const void* Buffer) {}
  virtual void SetFieldData(TField* Field, const void* Buffer, bool NativeFormat);
  virtual bool GetCanModify() { return true; }
  virtual Integer GetRecNo() { return -1; }
  virtual void SetRecNo(Integer Value) {}
  virtual Integer GetRecordCount() { return -1; }
  virtual bool GetIsIndexField(TField* Field) { return false; }
  virtual void ClearCalcFields(TRecordBuffer Buffer) {}
  virtual void CloseBlob(TField* Field) {}
  // Converts between the native buffer form and the form fields hand to
  // GetData/SetData with NativeFormat false (see the header comment).
  virtual void DataConvert(TField* Field, const void* Source, void* Dest, bool ToNative);
  virtual bool FindRecord(bool Restart, bool GoForward) { return false; }
  virtual void InitRecord(TRecordBuffer Buffer);
  virtual void RefreshInternalCalcFields(TRecordBuffer Buffer) {}
  virtual void DefChanged(TObject* Sender) {}
  virtual TClass GetFieldClass(TFieldType FieldType) const;
  virtual void UpdateIndexDefs() {}

  // --- Calculated fields ---
  // Computes the calculated and lookup fields of Buffer (state dsCalcFields).
  void GetCalcFields(TRecordBuffer Buffer);
  virtual void CalculateFields(TRecordBuffer Buffer);
  TRecordBuffer CalcBuffer() const { return FCalcBuffer; }
  Integer CalcFieldsSize() const { return FCalcFieldsSize; }
  Integer BlobFieldCount() const { return FBlobFieldCount; }
  bool InternalCalcFields() const { return FInternalCalcFields; }

  // --- Open/close steps ---
  virtual void OpenCursor(bool InfoQuery = false);
  virtual void CloseCursor();
  void OpenCursorComplete();
  void DoInternalOpen();
  virtual void InitFieldDefs();
  virtual void InitFieldDefsFromFields();
  virtual void CreateFields();
  virtual void BindFields(bool Binding);
  virtual void DestroyFields();
  void SetBookmarkSize(Integer Value) { FBookmarkSize = Value; }
  void SetUniDirectional(bool Value) { FIsUniDirectional = Value; }
  void CheckBiDirectional() const;
  void CheckCanModify();
  void CheckRequiredFields();
  void CheckOperation(const std::function<void()>& Operation, const TDataSetErrorEvent& ErrorEvent);

  // --- Buffers ---
  TRecordBuffer TempBuffer() const { return FBuffers.empty() ? nullptr : FBuffers[FRecordCount]; }
  TRecordBuffer GetBuffer(Integer Index) const { return FBuffers[Index]; }
  Integer RecordCountInBuffers() const { return FRecordCount; }
  Integer CurrentRecord() const { return FCurrentRecord; }
  void SetBufListSize(Integer Value);
  virtual void SetBufferCount(Integer Value);
  void UpdateBufferCount();
  void ClearBuffers();
  void ActivateBuffers();
  void MoveBuffer(Integer CurIndex, Integer NewIndex);
  void SetCurrentRecord(Integer Index);
  bool GetNextRecord();
  bool GetPriorRecord();
  Integer GetNextRecords();
  Integer GetPriorRecords();
  void FreeFieldBuffers();

  // --- State ---
  void SetState(TDataSetState Value);
  // A state for internal work (calculating, filtering, reading old values)
  // that sends no notifications; RestoreState goes back.
  TDataSetState SetTempState(TDataSetState Value);
  void RestoreState(TDataSetState Value);
  void SetModified(bool Value) { FModified = Value; }
  Variant GetStateFieldValue(TDataSetState State, TField* Field);
  void SetStateFieldValue(TDataSetState State, TField* Field, const Variant& Value);
  // Scans the records (from the first) into a spare buffer without moving the
  // visible records. Returns true with the cursor on the match; the match's
  // buffer is active only while Visit runs.
  bool ScanRecords(const std::function<bool()>& Match, const std::function<void()>& Visit);
  bool RecordMatches(const std::vector<TField*>& Fields, const Variant& KeyValues, TLocateOptions Options);

  // --- Event hooks ---
  virtual void DoAfterCancel();
  virtual void DoAfterClose();
  virtual void DoAfterDelete();
  virtual void DoAfterEdit();
  virtual void DoAfterInsert();
  virtual void DoAfterOpen();
  virtual void DoAfterPost();
  virtual void DoAfterRefresh();
  virtual void DoAfterScroll();
  virtual void DoBeforeCancel();
  virtual void DoBeforeClose();
  virtual void DoBeforeDelete();
  virtual void DoBeforeEdit();
  virtual void DoBeforeInsert();
  virtual void DoBeforeOpen();
  virtual void DoBeforePost();
  virtual void DoBeforeRefresh();
  virtual void DoBeforeScroll();
  virtual void DoOnCalcFields();
  virtual void DoOnNewRecord();

  void SetChildOrder(TComponent* Child, Integer Order) override;

  // Protected state that descendants read and adjust.
  std::vector<TRecordBuffer> FBuffers;
  Integer FBufferCount = 0;
  Integer FRecordCount = 0;
  Integer FActiveRecord = 0;
  Integer FCurrentRecord = -1;
  bool FBOF = true;
  bool FEOF = true;
  Integer FBookmarkSize = 0;
  Integer FCalcFieldsSize = 0;
  Integer FBlobFieldCount = 0;
  bool FInternalCalcFields = false;
  TRecordBuffer FCalcBuffer = nullptr;
  TDataSetState FState = dsInactive;
  bool FModified = false;
  bool FDefaultFields = false;
  TFilterRecordEvent FOnFilterRecord;
  String FFilterText;
  bool FFiltered = false;
  TFilterOptions FFilterOptions;
  bool FFound = false;

  // A watch on the dataset around a call to the user's handlers: a handler
  // may free the dataset (with the form that owns it), and the caller must
  // then leave it alone.
  using TDataSetWatch = TStackWatch<TDataSet>;
  friend class TStackWatch<TDataSet>;

 private:
  void BeginInsertAppend();
  void EndInsertAppend();
  void DoInsertAppendRecord(TConstArray Values, bool DoAppend);
  void UpdateCalcFields(TField* Field);
  void AddDataSource(TDataSource* DataSource);
  void RemoveDataSource(TDataSource* DataSource);
  std::vector<TDataLink*> ActiveLinks() const;

  std::unique_ptr<TFields> FFields;
  std::unique_ptr<TFieldDefs> FFieldDefs;
  std::unique_ptr<TFieldDefList> FFieldDefList;
  std::unique_ptr<TFieldList> FFieldList;
  std::vector<TDataSource*> FDataSources;
  Integer FDisableCount = 0;
  TDataSetState FDisableState = dsInactive;
  TDataEvent FEnableEvent = deDataSetChange;
  bool FInternalOpenComplete = false;
  bool FAutoCalcFields = true;
  bool FObjectView = false;
  bool FStreamedActive = false;
  bool FIsUniDirectional = false;
  TDataSetWatch* FWatch = nullptr;
};

// Publishes what dataset descendants usually publish: Active,
// AutoCalcFields, FieldDefs, Filter, Filtered, FilterOptions, ObjectView and
// every dataset event. Call it from the descendant's class registration:
//   Published<TMyData> P(Rec);
//   PublishDataSetMembers(P);
template <class C>
void PublishDataSetMembers(Published<C>& P) {
  P.Prop("Active", &TDataSet::GetActive, &TDataSet::SetActive)
      .Default(0)
      .Prop("AutoCalcFields", &TDataSet::GetAutoCalcFields, &TDataSet::SetAutoCalcFields)
      .Default(1)
      .Prop("FieldDefs", &TDataSet::FieldDefs, &TDataSet::SetFieldDefs)
      .Prop("Filter", &TDataSet::GetFilter, &TDataSet::SetFilter)
      .Prop("Filtered", &TDataSet::GetFiltered, &TDataSet::SetFiltered)
      .Default(0)
      .Prop("FilterOptions", &TDataSet::GetFilterOptions, &TDataSet::SetFilterOptions)
      .Type(TFilterOptionsTypeInfo())
      .Default(0)
      .Prop("ObjectView", &TDataSet::GetObjectView, &TDataSet::SetObjectView)
      .Default(0)
      .Prop("BeforeOpen", &TDataSet::BeforeOpen)
      .Prop("AfterOpen", &TDataSet::AfterOpen)
      .Prop("BeforeClose", &TDataSet::BeforeClose)
      .Prop("AfterClose", &TDataSet::AfterClose)
      .Prop("BeforeInsert", &TDataSet::BeforeInsert)
      .Prop("AfterInsert", &TDataSet::AfterInsert)
      .Prop("BeforeEdit", &TDataSet::BeforeEdit)
      .Prop("AfterEdit", &TDataSet::AfterEdit)
      .Prop("BeforePost", &TDataSet::BeforePost)
      .Prop("AfterPost", &TDataSet::AfterPost)
      .Prop("BeforeCancel", &TDataSet::BeforeCancel)
      .Prop("AfterCancel", &TDataSet::AfterCancel)
      .Prop("BeforeDelete", &TDataSet::BeforeDelete)
      .Prop("AfterDelete", &TDataSet::AfterDelete)
      .Prop("BeforeScroll", &TDataSet::BeforeScroll)
      .Prop("AfterScroll", &TDataSet::AfterScroll)
      .Prop("BeforeRefresh", &TDataSet::BeforeRefresh)
      .Prop("AfterRefresh", &TDataSet::AfterRefresh)
      .Prop("OnCalcFields", &TDataSet::OnCalcFields)
      .Prop("OnDeleteError", &TDataSet::OnDeleteError)
      .Prop("OnEditError", &TDataSet::OnEditError)
      .Prop("OnFilterRecord", &TDataSet::GetOnFilterRecord, &TDataSet::SetOnFilterRecord)
      .Prop("OnNewRecord", &TDataSet::OnNewRecord)
      .Prop("OnPostError", &TDataSet::OnPostError);
}

// Keeps a dataset's controls disabled for the scope.
class TDisableControls {
 public:
  explicit TDisableControls(TDataSet* DataSet) : FDataSet(DataSet) { FDataSet->DisableControls(); }
  ~TDisableControls() { FDataSet->EnableControls(); }
  TDisableControls(const TDisableControls&) = delete;
  TDisableControls& operator=(const TDisableControls&) = delete;

 private:
  TDataSet* FDataSet;
};

// ---------------------------------------------------------------------------
// TDataSource
// ---------------------------------------------------------------------------
class TDataSource : public TComponent {
  VCL_DECLARE_CLASS(TDataSource, TComponent)
 public:
  explicit TDataSource(TComponent* AOwner);
  ~TDataSource() override;

  // Puts the dataset in edit mode when AutoEdit is on and it is browsing.
  void Edit();
  // True when this source feeds DataSet, directly or through a chain of
  // master-detail sources.
  bool IsLinkedTo(TDataSet* DataSet) const;

  bool GetAutoEdit() const { return FAutoEdit; }
  bool AutoEdit() const { return FAutoEdit; }
  void SetAutoEdit(bool Value) { FAutoEdit = Value; }
  TDataSet* GetDataSet() const { return FDataSet; }
  TDataSet* DataSet() const { return FDataSet; }
  // Raises EDatabaseError (SCircularDataLink) for a dataset fed by this source.
  void SetDataSet(TDataSet* ADataSet);
  bool GetEnabled() const { return FEnabled; }
  bool Enabled() const { return FEnabled; }
  void SetEnabled(bool Value);
  TDataSetState GetState() const { return FState; }
  TDataSetState State() const { return FState; }
  Integer DataLinkCount() const { return Integer(FDataLinks.size()); }
  TDataLink* DataLinks(Integer Index) const { return FDataLinks[Index]; }

  TNotifyEvent OnStateChange;
  TDataChangeEvent OnDataChange;
  TNotifyEvent OnUpdateData;

 protected:
  friend class TDataSet;
  friend class TDataLink;
  virtual void DataEvent(TDataEvent Event, NativeInt Info);
  void Notification(TComponent* AComponent, TOperation Operation) override;

 private:
  void AddDataLink(TDataLink* DataLink);
  void RemoveDataLink(TDataLink* DataLink);
  // Non-visual links (details) first, then visual ones; each group from
  // the last added to the first.
  void NotifyDataLinks(TDataEvent Event, NativeInt Info);
  void SetState(TDataSetState Value);
  void UpdateState();

  // A watch on the source around the links' and the user's handlers, which
  // may free it; made on the stack, so a notice allocates nothing.
  using TSourceWatch = TStackWatch<TDataSource>;
  friend class TStackWatch<TDataSource>;
  TSourceWatch* FWatch = nullptr;
  TDataSet* FDataSet = nullptr;
  std::vector<TDataLink*> FDataLinks;
  TDataSetState FState = dsInactive;
  bool FEnabled = true;
  bool FAutoEdit = true;
};

// ---------------------------------------------------------------------------
// Data links
// ---------------------------------------------------------------------------
class TDataLink : public TPersistent {
  VCL_DECLARE_CLASS(TDataLink, TPersistent)
 public:
  TDataLink();
  ~TDataLink() override;

  // Puts the dataset in edit mode (unless the link is read-only); true when
  // the link is editing afterwards.
  virtual bool Edit();
  void UpdateRecord();
  virtual bool ExecuteAction(TBasicAction* Action) { return false; }
  virtual bool UpdateAction(TBasicAction* Action) { return false; }
  Integer MoveBy(Integer Distance);

  bool GetActive() const { return FActive; }
  bool Active() const { return FActive; }
  // The active record's index among this link's buffers.
  Integer GetActiveRecord() const;
  Integer ActiveRecord() const { return GetActiveRecord(); }
  void SetActiveRecord(Integer Value);
  bool GetBOF() const;
  bool GetEOF() const;
  Integer GetBufferCount() const { return FBufferCount; }
  Integer BufferCount() const { return FBufferCount; }
  void SetBufferCount(Integer Value);
  TDataSet* GetDataSet() const;
  TDataSet* DataSet() const { return GetDataSet(); }
  TDataSource* GetDataSource() const { return FDataSource; }
  TDataSource* DataSource() const { return FDataSource; }
  // Raises EDatabaseError (SDataSourceChange) while DataSourceFixed.
  void SetDataSource(TDataSource* ADataSource);
  bool GetDataSourceFixed() const { return FDataSourceFixed; }
  bool DataSourceFixed() const { return FDataSourceFixed; }
  void SetDataSourceFixed(bool Value) { FDataSourceFixed = Value; }
  bool GetEditing() const { return FEditing; }
  bool Editing() const { return FEditing; }
  bool GetReadOnly() const { return FReadOnly; }
  bool ReadOnly() const { return FReadOnly; }
  void SetReadOnly(bool Value);
  // How many of this link's buffers hold records.
  Integer GetRecordCount() const;
  Integer RecordCount() const { return GetRecordCount(); }
  // Visual links (controls) hear of changes after non-visual ones (details).
  bool GetVisualControl() const { return FVisualControl; }
  bool VisualControl() const { return FVisualControl; }
  void SetVisualControl(bool Value) { FVisualControl = Value; }

 protected:
  friend class TDataSource;
  friend class TDataSet;
  virtual void ActiveChanged() {}
  virtual void CheckBrowseMode() {}
  virtual void DataEvent(TDataEvent Event, NativeInt Info);
  virtual void DataSetChanged() { RecordChanged(nullptr); }
  virtual void DataSetScrolled(Integer Distance) { DataSetChanged(); }
  virtual void EditingChanged() {}
  virtual void FocusControl(TFieldRef Field) {}
  virtual void LayoutChanged() { DataSetChanged(); }
  virtual void RecordChanged(TField* Field) {}
  virtual void UpdateData() {}
  virtual void UpdateState();
  void SetActive(bool Value);
  void SetEditing(bool Value);
  void UpdateRange();
  Integer FirstRecord() const { return FFirstRecord; }

  // A watch on the link around a call out to its owner: the owner's
  // handlers may free the control, and the link with it, and the caller must
  // then leave the link alone.
  using TLinkWatch = TStackWatch<TDataLink>;
  friend class TStackWatch<TDataLink>;

 private:
  TLinkWatch* FWatch = nullptr;
  TDataSource* FDataSource = nullptr;
  // Set anew each time the link is attached to a source: a notice tells a
  // link only while it is the very attachment the notice began with (a link
  // freed meanwhile may have a new one at its address).
  uint64_t FAttachSerial = 0;
  Integer FFirstRecord = 0;
  Integer FBufferCount = 1;
  bool FReadOnly = false;
  bool FActive = false;
  bool FVisualControl = false;
  bool FEditing = false;
  bool FUpdating = false;
  bool FDataSourceFixed = false;
};

// Moves the focus to a control. The control layer installs it; without it
// FocusControl requests are ignored.
extern bool (*DataLinkFocusControlHook)(TComponent* Control);

// A link to one field of the data source's dataset, for a control that
// edits that field.
class TFieldDataLink : public TDataLink {
  VCL_DECLARE_CLASS(TFieldDataLink, TDataLink)
 public:
  TFieldDataLink();
  bool Edit() override;
  // The control's value changed; UpdateData reports it when the record is written.
  void Modified() { FModified = true; }
  // Throws away the control's pending value (RecordChanged(nullptr)).
  void Reset() { RecordChanged(nullptr); }

  bool GetCanModify() const;
  bool CanModify() const { return GetCanModify(); }
  TComponent* GetControl() const { return FControl; }
  TComponent* Control() const { return FControl; }
  void SetControl(TComponent* Value) { FControl = Value; }
  bool GetEditing() const { return FEditing; }
  bool Editing() const { return FEditing; }
  TField* GetField() const { return FField; }
  TField* Field() const { return FField; }
  const String& GetFieldName() const { return FFieldName; }
  String FieldName() const { return FFieldName; }
  void SetFieldName(const String& Value);
  bool IsModified() const { return FModified; }

  TNotifyEvent OnDataChange;
  TNotifyEvent OnEditingChange;
  TNotifyEvent OnUpdateData;
  TNotifyEvent OnActiveChange;

 protected:
  void ActiveChanged() override;
  void EditingChanged() override;
  void FocusControl(TFieldRef Field) override;
  void LayoutChanged() override;
  void RecordChanged(TField* Field) override;
  void UpdateData() override;

 private:
  void SetEditingState(bool Value);
  void SetField(TField* Value);
  void UpdateField();

  TField* FField = nullptr;
  String FFieldName;
  TComponent* FControl = nullptr;
  bool FEditing = false;
  bool FModified = false;
};

// A link whose owner is a detail dataset (or another non-visual consumer).
class TDetailDataLink : public TDataLink {
  VCL_DECLARE_CLASS(TDetailDataLink, TDataLink)
 public:
  virtual TDataSet* GetDetailDataSet() const { return nullptr; }
  TDataSet* DetailDataSet() const { return GetDetailDataSet(); }
};

// The link of a detail dataset to its master: it collects the master's
// fields named by FieldNames and reports when their values change.
class TMasterDataLink : public TDetailDataLink {
  VCL_DECLARE_CLASS(TMasterDataLink, TDetailDataLink)
 public:
  explicit TMasterDataLink(TDataSet* ADataSet);
  TDataSet* GetDetailDataSet() const override { return FDataSet; }
  const String& GetFieldNames() const { return FFieldNames; }
  String FieldNames() const { return FFieldNames; }
  void SetFieldNames(const String& Value);
  const std::vector<TField*>& Fields() const { return FFields; }

  TNotifyEvent OnMasterChange;
  TNotifyEvent OnMasterDisable;

 protected:
  void ActiveChanged() override;
  void CheckBrowseMode() override;
  void LayoutChanged() override { ActiveChanged(); }
  void RecordChanged(TField* Field) override;

 private:
  TDataSet* FDataSet;
  String FFieldNames;
  std::vector<TField*> FFields;
};

// What a grid hears from its link. The grid implements it; the link keeps
// the mapping of grid columns to fields.
class TGridDataLinkClient {
 public:
  virtual void LinkActive(bool Value) = 0;
  virtual void DataChanged() = 0;
  virtual void EditingChanged() = 0;
  virtual void LayoutChanged() = 0;
  virtual void RecordChanged(TField* Field) = 0;
  virtual void Scroll(Integer Distance) = 0;
  virtual void UpdateData() = 0;
  // Selects the field's column and focuses the grid; true when it did.
  virtual bool FocusField(TField* Field) = 0;

 protected:
  ~TGridDataLinkClient() = default;
};

class TGridDataLink : public TDataLink {
  VCL_DECLARE_CLASS(TGridDataLink, TDataLink)
 public:
  explicit TGridDataLink(TGridDataLinkClient* AGrid);
  ~TGridDataLink() override;
  // Maps the next column to the named field (-1 when the dataset lacks it
  // and SparseMap is on); false when the field is missing otherwise.
  bool AddMapping(const String& FieldName);
  void ClearMapping() { FFieldMap.clear(); }
  // The grid's pending cell edit will be written by UpdateData.
  void Modified() { FModified = true; }
  void Reset();
  // The column that shows the field at FieldIndex of the dataset's Fields,
  // or -1.
  Integer GetMappedIndex(Integer FieldIndex) const;
  Integer FieldCount() const { return Integer(FFieldMap.size()); }
  // The field of a mapped column (null for a sparse one).
  TField* Fields(Integer I) const;
  bool SparseMap() const { return FSparseMap; }
  void SetSparseMap(bool Value) { FSparseMap = Value; }
  bool IsModified() const { return FModified; }
  TGridDataLinkClient* Grid() const { return FGrid; }

 protected:
  void ActiveChanged() override;
  void DataSetChanged() override;
  void DataSetScrolled(Integer Distance) override;
  void FocusControl(TFieldRef Field) override;
  void EditingChanged() override;
  void LayoutChanged() override;
  void RecordChanged(TField* Field) override;
  void UpdateData() override;

 private:
  TGridDataLinkClient* FGrid;
  std::vector<Integer> FFieldMap;  // field index in the dataset's Fields, or -1
  bool FModified = false;
  bool FInUpdateData = false;
  bool FSparseMap = false;
};

// The field named FieldName of DataSet; raises EDatabaseError
// (SFieldNotFound) in the name of Control when there is none.
TField* GetFieldProperty(TDataSet* DataSet, TComponent* Control, const String& FieldName);

// ---------------------------------------------------------------------------
// Parameters
// ---------------------------------------------------------------------------
class TParam : public TCollectionItem {
  VCL_DECLARE_CLASS(TParam, TCollectionItem)
 public:
  explicit TParam(TCollection* ACollection);
  TParam(TParams* AParams, TParamType AParamType);
  void Assign(TPersistent* Source) override;
  // Type, value and name of Field.
  void AssignField(TField* Field);
  // Type and value of Field, keeping this parameter's name.
  void AssignFieldValue(TField* Field, const Variant& Value);
  void Clear();
  void GetData(void* Buffer) const;
  Integer GetDataSize() const;
  void SetData(const void* Buffer);
  void LoadFromFile(const String& FileName, TBlobType BlobType);
  void LoadFromStream(TStream* Stream, TBlobType BlobType);
  void SetBlobData(const void* Buffer, Integer Size);

  bool GetAsBoolean() const;
  void SetAsBoolean(bool Value);
  Currency GetAsCurrency() const;
  void SetAsCurrency(Currency Value);
  TBcd GetAsBCD() const;
  void SetAsBCD(const TBcd& Value);
  TDateTime GetAsDateTime() const;
  void SetAsDateTime(TDateTime Value);
  void SetAsDate(TDateTime Value);
  void SetAsTime(TDateTime Value);
  Double GetAsFloat() const;
  void SetAsFloat(Double Value);
  Integer GetAsInteger() const;
  void SetAsInteger(Integer Value);
  void SetAsSmallInt(Integer Value);
  void SetAsWord(Integer Value);
  Int64 GetAsLargeInt() const;
  void SetAsLargeInt(Int64 Value);
  String GetAsString() const;
  void SetAsString(const String& Value);
  void SetAsMemo(const String& Value);
  void SetAsBlob(const String& Value);
  Variant GetAsVariant() const { return FData; }
  void SetAsVariant(const Variant& Value);
  String AsString() const { return GetAsString(); }
  Integer AsInteger() const { return GetAsInteger(); }
  Variant Value() const { return FData; }
  void SetValue(const Variant& V) { SetAsVariant(V); }
  String GetText() const { return GetAsString(); }
  String Text() const { return GetAsString(); }
  void SetText(const String& Value);

  bool Bound() const { return FBound; }
  void SetBound(bool Value) { FBound = Value; }
  TFieldType GetDataType() const { return FDataType; }
  TFieldType DataType() const { return FDataType; }
  void SetDataType(TFieldType Value);
  bool IsNull() const { return FNull || VarIsClear(FData) || VarIsNull(FData); }
  const String& GetName() const { return FName; }
  String Name() const { return FName; }
  void SetName(const String& Value) { FName = Value; }
  TParamType GetParamType() const { return FParamType; }
  TParamType ParamType() const { return FParamType; }
  void SetParamType(TParamType Value) { FParamType = Value; }
  Integer GetSize() const { return FSize; }
  void SetSize(Integer Value) { FSize = Value; }
  Integer GetPrecision() const { return FPrecision; }
  void SetPrecision(Integer Value) { FPrecision = Value; }
  Integer GetNumericScale() const { return FNumericScale; }
  void SetNumericScale(Integer Value) { FNumericScale = Value; }
  const String& GetNativeStr() const { return FNativeStr; }
  void SetNativeStr(const String& Value) { FNativeStr = Value; }
  String GetDisplayName() const override;
  TParams* ParamsOwner() const;

 protected:
  void DefineProperties(TFiler* Filer) override;

 private:
  void SetTypedValue(TFieldType Type, const Variant& Value);
  TParamType FParamType = ptUnknown;
  TFieldType FDataType = ftUnknown;
  Variant FData;
  String FName;
  String FNativeStr;
  Integer FSize = 0, FPrecision = 0, FNumericScale = 0;
  bool FNull = true;
  bool FBound = false;
};

class TParams : public TCollection {
  VCL_DECLARE_CLASS(TParams, TCollection)
 public:
  explicit TParams(TPersistent* Owner = nullptr);
  void AddParam(TParam* Value);
  void RemoveParam(TParam* Value);
  TParam* CreateParam(TFieldType FldType, const String& ParamName, TParamType ParamType);
  // Copies the values of the parameters of Value with the same names.
  void AssignValues(TParams* Value);
  // By name (case-insensitive), or null.
  TParam* FindParam(const String& Value) const;
  // Raises EDatabaseError (SParameterNotFound).
  TParam* ParamByName(const String& Value) const;
  void GetParamList(std::vector<TParam*>& List, const String& ParamNames) const;
  bool IsEqual(TParams* Value) const;
  // Finds ":name" (or ':"any name"') parameters in SQL outside quotes ("::"
  // is left alone, as in casts) and, with DoCreate, creates one parameter per
  // occurrence; returns the SQL with each parameter replaced by "?".
  String ParseSQL(const String& SQL, bool DoCreate);
  Variant GetParamValues(const String& ParamName) const;
  void SetParamValues(const String& ParamName, const Variant& Value);
  TParam* GetItem(Integer Index) const { return static_cast<TParam*>(TCollection::GetItem(Index)); }
  TParam* Items(Integer Index) const { return GetItem(Index); }
  TParam* operator[](Integer Index) const { return GetItem(Index); }
  TPersistent* GetOwner() const override { return FOwner; }

 private:
  TPersistent* FOwner;
};

}  // namespace vcl
