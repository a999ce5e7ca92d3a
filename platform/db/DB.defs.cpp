// Errors, type tables, field and index definitions, lookup lists.
#include "DB.internal.h"

namespace vcl {

// Describes a dataset's columns and indexes as collections of definitions, and turns column
// definitions into live fields. A setter stores its value and calls Changed, which reaches
// TDefCollection::Update; that marks the dataset's flat definition list stale and, outside an
// internal refresh, clears the updated flag and tells the dataset. UpdateDefs guards the refresh
// in the other direction, when the dataset itself fills the collection. Nested columns hang below
// their parent through child definitions, and TFieldDefList flattens them under dotted names that
// it rebuilds on demand. Errors go out through DatabaseError, which does not return, so callers
// carry on below it as if the check had passed. TLookupList keeps key and value pairs for cached
// lookups.
VCL_CLASS(EDatabaseError, Exception)

VCL_ENUM(TFieldType, ftUnknown, ftString, ftSmallint, ftInteger, ftWord, ftBoolean, ftFloat, ftCurrency,
         ftBCD, ftDate, ftTime, ftDateTime, ftBytes, ftVarBytes, ftAutoInc, ftBlob, ftMemo, ftGraphic,
         ftFmtMemo, ftParadoxOle, ftDBaseOle, ftTypedBinary, ftCursor, ftFixedChar, ftWideString,
         ftLargeint, ftADT, ftArray, ftReference, ftDataSet, ftOraBlob, ftOraClob, ftVariant,
         ftInterface, ftIDispatch, ftGuid, ftTimeStamp, ftFMTBcd, ftFixedWideChar, ftWideMemo,
         ftOraTimeStamp, ftOraInterval)
VCL_ENUM(TDataSetState, dsInactive, dsBrowse, dsEdit, dsInsert, dsSetKey, dsCalcFields, dsFilter,
         dsNewValue, dsOldValue, dsCurValue, dsBlockRead, dsInternalCalc, dsOpening)
VCL_ENUM(TDataEvent, deFieldChange, deRecordChange, deDataSetChange, deDataSetScroll, deLayoutChange,
         deUpdateRecord, deUpdateState, deCheckBrowseMode, dePropertyChange, deFieldListChange,
         deFocusControl, deParentScroll, deConnectChange, deReconcileError, deDisabledStateChange)
VCL_ENUM(TFieldKind, fkData, fkCalculated, fkLookup, fkInternalCalc, fkAggregate)
VCL_ENUM(TBlobStreamMode, bmRead, bmWrite, bmReadWrite)
VCL_ENUM(TLocateOption, loCaseInsensitive, loPartialKey)
VCL_ENUM(TFilterOption, foCaseInsensitive, foNoPartialCompare)
VCL_SET(TFilterOptions, TFilterOption)
VCL_ENUM(TDataAction, daFail, daAbort, daRetry)
VCL_ENUM(TUpdateStatus, usUnmodified, usModified, usInserted, usDeleted)
VCL_ENUM(TFieldAttribute, faHiddenCol, faReadonly, faRequired, faLink, faUnNamed, faFixed)
VCL_SET(TFieldAttributes, TFieldAttribute)
VCL_ENUM(TIndexOption, ixPrimary, ixUnique, ixDescending, ixCaseInsensitive, ixExpression, ixNonMaintained)
VCL_SET(TIndexOptions, TIndexOption)
VCL_ENUM(TProviderFlag, pfInUpdate, pfInWhere, pfInKey, pfHidden)
VCL_SET(TProviderFlags, TProviderFlag)
VCL_ENUM(TParamType, ptUnknown, ptInput, ptOutput, ptInputOutput, ptResult)

const char* const FieldTypeNames[ftLastFieldType + 1] = {
    "Unknown",   "String",     "SmallInt",     "Integer",     "Word",       "Boolean",  "Float",
    "Currency",  "BCD",        "Date",         "Time",        "DateTime",   "Bytes",    "VarBytes",
    "AutoInc",   "Blob",       "Memo",         "Graphic",     "FmtMemo",    "ParadoxOle", "dBaseOle",
    "TypedBinary", "Cursor",   "FixedChar",    "WideString",  "Largeint",   "ADT",      "Array",
    "Reference", "DataSet",    "OraBlob",      "OraClob",     "Variant",    "Interface", "IDispatch",
    "Guid",      "TimeStamp",  "FMTBcd",       "FixedWideChar", "WideMemo", "OraTimeStamp", "OraInterval"};

// Indexed by TFieldType like the name table above, so a type added to the enum needs an entry at
// the same position in both. ftCurrency maps to varDouble and ftBCD to varCurrency, which fits the
// fields: TCurrencyField descends from TFloatField and holds a Double, while TBCDField trades in
// Currency.
const TVarType FieldTypeVarMap[ftLastFieldType + 1] = {
    varEmpty,    varString,   varSmallint, varInteger,  varInteger, varBoolean, varDouble,
    varDouble,   varCurrency, varDate,     varDate,     varDate,    varArray | varByte, varArray | varByte,
    varInteger,  varString,   varString,   varString,   varString,  varString,  varString,
    varString,   varEmpty,    varString,   varUString,  varInt64,   varVariant, varVariant,
    varVariant,  varEmpty,    varString,   varString,   varVariant, varUnknown, varDispatch,
    varString,   varDate,     varDouble,   varUString,  varUString, varDate,    varString};

// Ends with a throw on both paths; callers use the value they just checked without a return after
// the call. The component's name is put in front of the message only when there is a component and
// it has a name.
void DatabaseError(const String& Message, TComponent* Component) {
  if (Component && !Component->GetName().empty()) throw EDatabaseError(Component->GetName() + ": " + Message);
  throw EDatabaseError(Message);
}

void DatabaseErrorFmt(const String& Message, TConstArray Args, TComponent* Component) {
  DatabaseError(Format(Message, Args), Component);
}

// Takes one name from a semicolon list and moves Pos, which counts from 1, to the start of the
// next. For "A; B" the first call stops at position 2, returns "A" and sets Pos to 3; the second
// returns "B" trimmed and sets Pos to 5. Callers loop while Pos is not beyond the length.
String ExtractFieldName(const String& Fields, Integer& Pos) {
  Integer I = Pos;
  Integer Len = Length(Fields);
  while (I <= Len && Fields[I - 1] != ';') ++I;
  String Result = Trim(Copy(Fields, Pos, I - Pos));
  // Stepping over the separator puts Pos past the end for a list such as "A;", so a closing
  // semicolon yields no extra empty name. Two semicolons in a row do yield an empty one.
  if (I <= Len && Fields[I - 1] == ';') ++I;
  Pos = I;
  return Result;
}

// ---------------------------------------------------------------------------
// TNamedItem and TDefCollection
// ---------------------------------------------------------------------------
VCL_CLASS_EX(TNamedItem, TCollectionItem, &DefaultFactory<TNamedItem>, {
  Published<TNamedItem>(Rec).Prop("Name", &TNamedItem::GetName, &TNamedItem::SetName);
})

void TNamedItem::SetName(const String& Value) {
  if (Value == FName) return;
  auto* Defs = dynamic_cast<TDefCollection*>(Collection());
  // The SameName test lets an item take a new spelling of its own name; without it IndexOf would
  // find this very item and report a duplicate. Empty names skip the check, so several unnamed
  // items can stand side by side.
  if (!Value.empty() && Defs && !dbi::SameName(Value, FName) && Defs->IndexOf(Value) >= 0)
    DatabaseErrorFmt(SDuplicateName, {Value, Defs->ClassName()}, Defs->DataSet());
  FName = Value;
  Changed(false);
}

// Base of the field and index collections. It adds lookup by name, the updated flag and the link
// to the dataset that is told of changes.
VCL_CLASS(TDefCollection, TOwnedCollection)

TDefCollection::TDefCollection(TDataSet* ADataSet, TPersistent* AOwner, TClass AClass)
    : TOwnedCollection(AOwner, AClass), FDataSet(ADataSet) {}

// Gives nullptr for an unknown name. TFieldDefs::Find and TIndexDefs::Find build on this one but
// raise an error instead.
TNamedItem* TDefCollection::Find(const String& AName) const {
  Integer I = IndexOf(AName);
  return I < 0 ? nullptr : static_cast<TNamedItem*>(GetItem(I));
}

void TDefCollection::GetItemNames(TStrings* List) const {
  TStringsUpdate U(List);
  List->Clear();
  for (TCollectionItem* Item : *this) {
    auto* N = static_cast<TNamedItem*>(Item);
    if (!N->GetName().empty()) List->Add(N->GetName());
  }
}

// Linear search that returns the first match, or -1; the duplicate checks in SetName and the Add
// methods rest on it.
Integer TDefCollection::IndexOf(const String& AName) const {
  for (Integer I = 0; I < Count(); ++I)
    if (dbi::SameName(static_cast<TNamedItem*>(GetItem(I))->GetName(), AName)) return I;
  return -1;
}

// Runs Method once to fill the collection and then marks it up to date. The call does nothing
// while the definitions are current, or when Method itself leads back here.
void TDefCollection::UpdateDefs(const std::function<void()>& Method) {
  if (FUpdated || FInternalUpdate) return;
  FInternalUpdate = true;
  try {
    Method();
  } catch (...) {
    // After a failure FUpdated stays false, so the next call tries again; leaving FInternalUpdate
    // set would silence later change notices and block further refreshes.
    FInternalUpdate = false;
    throw;
  }
  FInternalUpdate = false;
  // Set after Method has finished, since the items it adds also pass through Update.
  FUpdated = true;
}

void TDefCollection::Update(TCollectionItem* Item) {
  // Comes before the FInternalUpdate test because the flat list goes stale during an internal
  // refresh as well, and it would otherwise keep pointers to definitions that were replaced.
  if (FDataSet && FDataSet->FFieldDefList) FDataSet->FFieldDefList->Invalidate();
  // Items being added by UpdateDefs are no outside edit: they must not clear the updated flag or
  // send a notice back to the dataset that is supplying them.
  if (FInternalUpdate) return;
  FUpdated = false;
  if (FOnUpdate) FOnUpdate(this);
  if (FDataSet && !FDataSet->ComponentState().Contains(csDestroying)) FDataSet->DefChanged(this);
}

// ---------------------------------------------------------------------------
// TFieldDef
// ---------------------------------------------------------------------------
VCL_CLASS_EX(TFieldDef, TNamedItem, &DefaultFactory<TFieldDef>, {
  Published<TFieldDef>(Rec)
      .Prop("Attributes", &TFieldDef::GetAttributes, &TFieldDef::SetAttributes)
      .Type(TFieldAttributesTypeInfo())
      .Default(0)
      .Prop("DataType", &TFieldDef::GetDataType, &TFieldDef::SetDataType)
      .Default(ftUnknown)
      .Prop("Precision", &TFieldDef::GetPrecision, &TFieldDef::SetPrecision)
      .Default(0)
      .Prop("Size", &TFieldDef::GetSize, &TFieldDef::SetSize)
      .NoDefault();
})

TFieldDef::TFieldDef(TCollection* Owner) : TNamedItem(Owner) {}

// Writes the members directly, so unlike TFieldDefs::Add it checks no duplicate name and puts in
// no default size: a Size of 0 stays 0 even for ftString.
TFieldDef::TFieldDef(TFieldDefs* Owner, const String& Name, TFieldType DataType, Integer Size, bool Required,
                     Integer FieldNo)
    : TNamedItem(Owner) {
  FName = Name;
  FDataType = DataType;
  FSize = Size;
  FFieldNo = FieldNo;
  if (Required) FAttributes.Include(faRequired);
  Changed(false);
}

TFieldDef::~TFieldDef() { delete FChildDefs; }

// Copies another definition with its children between BeginUpdate and EndUpdate. FFieldNo is left
// alone, so the target keeps its own number.
void TFieldDef::Assign(TPersistent* Source) {
  auto* S = dynamic_cast<TFieldDef*>(Source);
  if (!S) {
    TNamedItem::Assign(Source);
    return;
  }
  if (Collection()) Collection()->BeginUpdate();
  try {
    // The one step here that checks for a duplicate name, and it runs before the other members are
    // touched.
    SetName(S->FName);
    FDataType = S->FDataType;
    FSize = S->FSize;
    FPrecision = S->FPrecision;
    FAttributes = S->FAttributes;
    FInternalCalcField = S->FInternalCalcField;
    // The source's children are copied in depth; if it has none, those held here are cleared so
    // that no old structure survives.
    if (S->HasChildDefs()) ChildDefs()->Assign(S->FChildDefs);
    else if (FChildDefs) FChildDefs->Clear();
  } catch (...) {
    if (Collection()) Collection()->EndUpdate();
    throw;
  }
  if (Collection()) Collection()->EndUpdate();
}

TFieldDef* TFieldDef::AddChild() { return ChildDefs()->AddFieldDef(); }

// Tests without creating the collection, which ChildDefs would do; use this one for queries.
bool TFieldDef::HasChildDefs() const { return FChildDefs && FChildDefs->Count() > 0; }

// Creates the child collection on first use. This definition owns it and deletes it in its
// destructor.
TFieldDefs* TFieldDef::ChildDefs() {
  if (!FChildDefs) FChildDefs = new TFieldDefs(this);
  return FChildDefs;
}

void TFieldDef::SetChildDefs(TFieldDefs* Value) { ChildDefs()->Assign(Value); }

TDataSet* TFieldDef::DataSet() const {
  auto* Defs = dynamic_cast<TFieldDefs*>(Collection());
  return Defs ? Defs->DataSet() : nullptr;
}

TFieldDef* TFieldDef::ParentDef() const {
  auto* Defs = dynamic_cast<TFieldDefs*>(Collection());
  return Defs ? Defs->ParentDef() : nullptr;
}

void TFieldDef::SetAttributes(TFieldAttributes Value) {
  if (FAttributes == Value) return;
  FAttributes = Value;
  Changed(false);
}

// Works on a copy and hands it to SetAttributes, so setting the value already held sends no change
// notice.
void TFieldDef::SetRequired(bool Value) {
  TFieldAttributes A = FAttributes;
  if (Value) A.Include(faRequired);
  else A.Exclude(faRequired);
  SetAttributes(A);
}

// Resets size and precision to the defaults of the new type, so a size set earlier is lost. A
// definition of size 50 switched to ftString ends at 20, and one switched to ftInteger at 0.
void TFieldDef::SetDataType(TFieldType Value) {
  FDataType = Value;
  FPrecision = 0;
  switch (Value) {
    case ftString: case ftFixedChar: case ftWideString: case ftFixedWideChar: FSize = 20; break;
    case ftBCD: FSize = 4; break;
    case ftFMTBcd: FSize = 8; FPrecision = 15; break;
    case ftBytes: case ftVarBytes: FSize = 16; break;
    case ftGuid: FSize = 38; break;
    case ftArray: FSize = 10; break;
    default: FSize = 0; break;
  }
  Changed(false);
}

// An explicit number above 0 wins. Otherwise it is the position in the dataset's flat list plus
// one, which counts nested definitions too, and failing that the position in the own collection
// plus one.
Integer TFieldDef::GetFieldNo() const {
  if (FFieldNo > 0) return FFieldNo;
  if (TDataSet* DS = DataSet()) {
    Integer I = DS->FieldDefList()->IndexOf(this);
    if (I >= 0) return I + 1;
  }
  return GetIndex() + 1;
}

void TFieldDef::SetPrecision(Integer Value) {
  FPrecision = Value;
  Changed(false);
}

Integer TFieldDef::GetSize() const { return FSize; }

void TFieldDef::SetSize(Integer Value) {
  if (Value < 0) DatabaseError(SInvalidFieldSize, DataSet());
  FSize = Value;
  Changed(false);
}

// Without a dataset there is no class to choose, and the nullptr makes CreateField raise an error.
TClass TFieldDef::FieldClass() const {
  if (TDataSet* DS = DataSet()) return DS->GetFieldClass(FDataType);
  return nullptr;
}

// Builds the live field for this definition, places it in the parent field or the dataset, and
// does the same for the child definitions.
TField* TFieldDef::CreateField(TComponent* Owner, TObjectField* ParentField, const String& FieldName,
                               bool CheckName) {
  TClass Cls = FieldClass();
  if (!Cls) DatabaseErrorFmt(SUnknownFieldType, {FName}, DataSet());
  // Until release below, the unique_ptr frees the half-built field if a setter refuses its value.
  std::unique_ptr<TField> Result(static_cast<TField*>(Cls->Create(Owner)));
  Result->SetSize(FSize);
  // The name has to be in place before SetDataSet, which checks it against the dataset's fields
  // and refuses an empty one.
  Result->SetFieldName(FieldName.empty() ? FName : FieldName);
  Result->SetRequired(FAttributes.Contains(faRequired));
  Result->SetReadOnly(FAttributes.Contains(faReadonly));
  Result->SetFieldType(FDataType);
  if (auto* B = dynamic_cast<TBCDField*>(Result.get())) B->SetPrecision(FPrecision);
  else if (auto* F = dynamic_cast<TFMTBCDField*>(Result.get())) F->SetPrecision(FPrecision);
  if (FInternalCalcField) Result->SetFieldKind(fkInternalCalc);
  if (ParentField) {
    // A nested field gets its links written directly: TField::SetDataSet raises an error for a
    // field with a parent, and would list it among the dataset's top-level fields.
    Result->FParentField = ParentField;
    Result->FDataSet = ParentField->DataSet();
    ParentField->ChildFields()->Add(Result.get());
  } else {
    Result->SetDataSet(DataSet());
  }
  // The recursion passes the new object field as parent, so children land in its ChildFields. It
  // runs last because they copy their dataset from it.
  if (auto* Obj = dynamic_cast<TObjectField*>(Result.get()); Obj && HasChildDefs())
    for (TCollectionItem* Child : *FChildDefs) static_cast<TFieldDef*>(Child)->CreateField(Owner, Obj);
  return Result.release();
}

// ---------------------------------------------------------------------------
// TFieldDefs
// ---------------------------------------------------------------------------
VCL_CLASS_EX(TFieldDefs, TDefCollection, nullptr, (void)0)

static TDataSet* DataSetOfDefsOwner(TPersistent* AOwner) {
  // For a nested collection the dataset is found through the definition that owns it, once, when
  // the collection is built.
  if (auto* DS = dynamic_cast<TDataSet*>(AOwner)) return DS;
  if (auto* Def = dynamic_cast<TFieldDef*>(AOwner)) return Def->DataSet();
  return nullptr;
}

TFieldDefs::TFieldDefs(TPersistent* AOwner)
    : TDefCollection(DataSetOfDefsOwner(AOwner), AOwner, TFieldDef::StaticClass()),
      FParentDef(dynamic_cast<TFieldDef*>(AOwner)) {}

TFieldDef* TFieldDefs::AddFieldDef() { return static_cast<TFieldDef*>(TCollection::Add()); }

// Checks the name before an item exists, then fills the new item through its setters within one
// update.
void TFieldDefs::Add(const String& Name, TFieldType DataType, Integer Size, bool Required) {
  if (Name.empty()) DatabaseError(SFieldNameMissing, DataSet());
  if (IndexOf(Name) >= 0) DatabaseErrorFmt(SDuplicateName, {Name, ClassName()}, DataSet());
  BeginUpdate();
  TFieldDef* Def = nullptr;
  try {
    Def = AddFieldDef();
    Def->SetName(Name);
    Def->SetDataType(DataType);
    // Has to follow SetDataType, which overwrites the size. For ftString a Size of 30 replaces the
    // default 20, and 0 keeps the 20.
    if (Size != 0) Def->SetSize(Size);
    Def->SetRequired(Required);
  } catch (...) {
    // Takes the half-filled definition out again; deleting a null Def is harmless when AddFieldDef
    // itself failed.
    delete Def;
    EndUpdate();
    throw;
  }
  EndUpdate();
}

TFieldDef* TFieldDefs::Find(const String& Name) const {
  auto* Def = static_cast<TFieldDef*>(TDefCollection::Find(Name));
  if (!Def) DatabaseErrorFmt(SFieldNotFound, {Name}, DataSet());
  return Def;
}

// Asks the dataset for its definitions if they are not current; UpdateDefs keeps the items added
// by InitFieldDefs from counting as edits.
void TFieldDefs::Update() {
  if (TDataSet* DS = DataSet()) UpdateDefs([DS] { DS->InitFieldDefs(); });
}

// ---------------------------------------------------------------------------
// TFieldDefList
// ---------------------------------------------------------------------------
VCL_CLASS_EX(TFieldDefList, TObject, nullptr, (void)0)

static void AddFlatDefs(std::vector<std::pair<String, TFieldDef*>>& Items, const String& Prefix,
                        TFieldDefs* Defs) {
  // Lists a parent before its children. "Addr" with the child "City", followed by "Name", gives
  // "Addr", "Addr.City", "Name", so GetFieldNo reports 3 for an unnumbered "Name".
  for (TCollectionItem* Item : *Defs) {
    auto* Def = static_cast<TFieldDef*>(Item);
    String Name = Prefix + Def->GetName();
    Items.emplace_back(Name, Def);
    if (Def->HasChildDefs()) AddFlatDefs(Items, Name + ".", Def->ChildDefs());
  }
}

// Rebuilds when the list was marked stale, which TDefCollection::Update does on a change. The
// pointers belong to the collections, not to this list.
void TFieldDefList::Build() const {
  if (FValid) return;
  FItems.clear();
  AddFlatDefs(FItems, String(), FDataSet->FieldDefs());
  FValid = true;
}

Integer TFieldDefList::Count() const {
  Build();
  return Integer(FItems.size());
}

TFieldDef* TFieldDefList::FieldDefs(Integer Index) const {
  Build();
  if (Index < 0 || Index >= Integer(FItems.size())) TList::Error(SListIndexError, Index);
  return FItems[Index].second;
}

String TFieldDefList::Strings(Integer Index) const {
  Build();
  if (Index < 0 || Index >= Integer(FItems.size())) TList::Error(SListIndexError, Index);
  return FItems[Index].first;
}

Integer TFieldDefList::IndexOf(const String& Name) const {
  Build();
  for (size_t I = 0; I < FItems.size(); ++I)
    if (dbi::SameName(FItems[I].first, Name)) return Integer(I);
  return -1;
}

// Searches by identity, which GetFieldNo needs to turn a definition into its flat position.
Integer TFieldDefList::IndexOf(const TFieldDef* Def) const {
  Build();
  for (size_t I = 0; I < FItems.size(); ++I)
    if (FItems[I].second == Def) return Integer(I);
  return -1;
}

// IndexOf has already called Build, so the position fits FItems without another check.
TFieldDef* TFieldDefList::Find(const String& Name) const {
  Integer I = IndexOf(Name);
  return I < 0 ? nullptr : FItems[I].second;
}

TFieldDef* TFieldDefList::FieldByName(const String& Name) const {
  TFieldDef* Def = Find(Name);
  if (!Def) DatabaseErrorFmt(SFieldNotFound, {Name}, FDataSet);
  return Def;
}

// ---------------------------------------------------------------------------
// TIndexDef, TIndexDefs
// ---------------------------------------------------------------------------
VCL_CLASS_EX(TIndexDef, TNamedItem, &DefaultFactory<TIndexDef>, {
  Published<TIndexDef>(Rec)
      .Prop("CaseInsFields", &TIndexDef::GetCaseInsFields, &TIndexDef::SetCaseInsFields)
      .Prop("DescFields", &TIndexDef::GetDescFields, &TIndexDef::SetDescFields)
      .Prop("Expression", &TIndexDef::GetExpression, &TIndexDef::SetExpression)
      .Prop("Fields", &TIndexDef::GetFields, &TIndexDef::SetFields)
      .Prop("Options", &TIndexDef::GetOptions, &TIndexDef::SetOptions)
      .Type(TIndexOptionsTypeInfo())
      .Default(0)
      .Prop("Source", &TIndexDef::GetSource, &TIndexDef::SetSource)
      .Prop("GroupingLevel", &TIndexDef::GetGroupingLevel, &TIndexDef::SetGroupingLevel)
      .Default(0);
})

TIndexDef::TIndexDef(TCollection* Owner) : TNamedItem(Owner) {}

// Joins the owner's collection through the base constructor and writes the members directly,
// without the duplicate check that TIndexDefs::Add makes.
TIndexDef::TIndexDef(TIndexDefs* Owner, const String& Name, const String& Fields, TIndexOptions Options)
    : TNamedItem(Owner) {
  FName = Name;
  FFields = Fields;
  FOptions = Options;
  // For an expression index the Fields argument carries the expression; it moves to FExpression
  // and the field list is left empty.
  if (Options.Contains(ixExpression)) {
    FExpression = Fields;
    FFields.clear();
  }
  Changed(false);
}

void TIndexDef::Assign(TPersistent* Source) {
  auto* S = dynamic_cast<TIndexDef*>(Source);
  if (!S) {
    TNamedItem::Assign(Source);
    return;
  }
  SetName(S->FName);
  FFields = S->FFields;
  FExpression = S->FExpression;
  FDescFields = S->FDescFields;
  FCaseInsFields = S->FCaseInsFields;
  FSource = S->FSource;
  FOptions = S->FOptions;
  FGroupingLevel = S->FGroupingLevel;
  Changed(false);
}

void TIndexDef::SetFields(const String& Value) {
  FFields = Value;
  Changed(false);
}

void TIndexDef::SetExpression(const String& Value) {
  FExpression = Value;
  Changed(false);
}

void TIndexDef::SetOptions(TIndexOptions Value) {
  FOptions = Value;
  Changed(false);
}

void TIndexDef::SetDescFields(const String& Value) {
  FDescFields = Value;
  Changed(false);
}

void TIndexDef::SetCaseInsFields(const String& Value) {
  FCaseInsFields = Value;
  Changed(false);
}

VCL_CLASS_EX(TIndexDefs, TDefCollection, nullptr, (void)0)

TIndexDefs::TIndexDefs(TDataSet* ADataSet) : TDefCollection(ADataSet, ADataSet, TIndexDef::StaticClass()) {}

TIndexDef* TIndexDefs::AddIndexDef() { return static_cast<TIndexDef*>(TCollection::Add()); }

// The new definition is not leaked: it is handed this collection as its owner and is held there.
void TIndexDefs::Add(const String& Name, const String& Fields, TIndexOptions Options) {
  if (IndexOf(Name) >= 0) DatabaseErrorFmt(SDuplicateIndexName, {Name}, DataSet());
  new TIndexDef(this, Name, Fields, Options);
}

TIndexDef* TIndexDefs::Find(const String& Name) const {
  auto* Def = static_cast<TIndexDef*>(TDefCollection::Find(Name));
  if (!Def) DatabaseErrorFmt(SIndexNotFound, {Name}, DataSet());
  return Def;
}

// Finds an index that covers Fields in the given order. The first pass wants the same list, the
// second also takes an index that begins with it, so an exact index wins even when a longer one
// comes first. For "A;B" the second pass takes "A;B;C", but not "A;BC", since the character after
// the prefix must be a semicolon.
TIndexDef* TIndexDefs::GetIndexForFields(const String& Fields, bool CaseInsensitive) const {
  Integer L = Length(Fields);
  for (int Pass = 0; Pass < 2; ++Pass) {
    bool Exact = Pass == 0;
    for (Integer I = 0; I < Count(); ++I) {
      TIndexDef* Def = GetItem(I);
      if (Def->GetOptions().Contains(ixExpression)) continue;
      // A caller that asks for case-insensitive search gets just such an index; one that does not
      // may be given either kind.
      if (CaseInsensitive && !Def->GetOptions().Contains(ixCaseInsensitive)) continue;
      const String& F = Def->GetFields();
      if (Exact) {
        if (dbi::SameName(Fields, F)) return Def;
      } else if (dbi::SameName(Fields, Copy(F, 1, L)) && (Length(F) == L || F[size_t(L)] == ';')) {
        return Def;
      }
    }
  }
  return nullptr;
}

TIndexDef* TIndexDefs::FindIndexForFields(const String& Fields) const {
  TIndexDef* Def = GetIndexForFields(Fields, false);
  if (!Def) DatabaseErrorFmt(SNoIndexForFields, {Fields}, DataSet());
  return Def;
}

void TIndexDefs::Update() {
  if (TDataSet* DS = DataSet()) UpdateDefs([DS] { DS->UpdateIndexDefs(); });
}

// ---------------------------------------------------------------------------
// TLookupList
// ---------------------------------------------------------------------------
VCL_CLASS(TLookupList, TObject)

static bool KeysEqual(const Variant& A, const Variant& B) {
  // Keys over several fields arrive as arrays and are compared element by element, recursively. An
  // array does not equal a single value, even with one element.
  if (VarIsArray(A) || VarIsArray(B)) {
    if (!VarIsArray(A) || !VarIsArray(B)) return false;
    Integer LoA = VarArrayLowBound(A, 1), HiA = VarArrayHighBound(A, 1);
    Integer LoB = VarArrayLowBound(B, 1), HiB = VarArrayHighBound(B, 1);
    // Compares lengths rather than bounds, so an array over 0..1 can equal one over 1..2; the loop
    // adds an offset to either lower bound.
    if (HiA - LoA != HiB - LoB) return false;
    for (Integer I = 0; I <= HiA - LoA; ++I)
      if (!KeysEqual(A.GetElement({LoA + I}), B.GetElement({LoB + I}))) return false;
    return true;
  }
  // A null or empty key matches nothing, not even another null, so a row without a key finds no
  // lookup value. Inside an array one null part is enough to fail the match.
  if (VarIsNull(A) || VarIsNull(B) || VarIsEmpty(A) || VarIsEmpty(B)) return false;
  return VarCompareValue(A, B) == vrEqual;
}

// Appends without looking for the key; with duplicates ValueOfKey returns the pair added first.
void TLookupList::Add(const Variant& AKey, const Variant& AValue) { FList.emplace_back(AKey, AValue); }

// Scans the list from the front, so the cost grows with its length. An unknown key gives Null, the
// same as a key stored with a null value.
Variant TLookupList::ValueOfKey(const Variant& AKey) const {
  for (auto& [K, V] : FList)
    if (KeysEqual(K, AKey)) return V;
  return Null();
}

}  // namespace vcl
