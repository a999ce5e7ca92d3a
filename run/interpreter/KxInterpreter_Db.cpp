/*
 * Makes the database field, field definition, index definition and constraint classes usable from
 * interpreted scripts, under the unit name "Db". The entry point at the end builds one TUnitReg on
 * the given adapter and passes it by reference through a chain of registration helpers. Opening a
 * class with R.Class or Creator directs the entries that follow to that class, so the order of the
 * statements is part of their meaning. When a script touches a member, the registered routine
 * takes the object from Self, the arguments from A, and passes a result back in V. Field values
 * and raw record data need more than a plain forward and have their own routines at the top.
 */
#include <vector>

#include "KxInterpreter_Db.internal.h"
#include "db/DBConstraints.h"

namespace kx {

VCL_CLASS_EX(TKxInterpreterDbEvent, TKxInterpreterEvent, nullptr, (void)0)

namespace KxInterpreter_Db {
using namespace adapt;

namespace {

// SetFieldType is for the field classes themselves; scripts reach it
// through its member address taken here.
struct TFieldTypeAccess : TField {
  // Inside a derived class the language lets a protected base member be named this way, and the
  // resulting pointer has the type of the class that declares the member. It can therefore be
  // applied to a plain TField pointer, and no TFieldTypeAccess object is ever created.
  static constexpr auto SetType = &TFieldTypeAccess::SetFieldType;
};

// Registered for both TField and TBlobField. The Variant is unnamed because the call has no
// result. If the member is virtual, the call through the member pointer still reaches the override
// of the actual field class.
void SetFieldTypeOf(Variant&, TKxInterpreterArgs& A) {
  TField* F = Self<TField>(A);
  (F->*TFieldTypeAccess::SetType)(Arg<TFieldType>(A, 0));
}

// Value of a field. A field class with an accessor of its own type (string,
// integer, float, Boolean, date-time, money) answers through that accessor,
// any other field through its Variant accessor. The entries of TField and
// of its descendants share this routine, so the result does not depend on
// which same-name entry the interpreter finds first.
void GetFieldValue(Variant& V, TKxInterpreterArgs& A) {
  TField* F = Self<TField>(A);
  // dynamic_cast also matches descendants, so a class derived from one of these takes its
  // ancestor's branch and needs no line of its own. The first match wins: a new test for a
  // descendant has to stand before the test for its ancestor, or it is not reached.
  if (auto* S = dynamic_cast<TStringField*>(F)) V = S->GetAsString();
  else if (auto* B = dynamic_cast<TBlobField*>(F)) V = B->GetAsString();
  else if (auto* I = dynamic_cast<TIntegerField*>(F)) V = I->GetAsInteger();
  else if (auto* Fl = dynamic_cast<TFloatField*>(F)) V = Fl->GetAsFloat();
  else if (auto* Bo = dynamic_cast<TBooleanField*>(F)) V = Bo->GetAsBoolean();
  else if (auto* D = dynamic_cast<TDateTimeField*>(F)) V = wrap::DateV(D->GetAsDateTime());
  else if (auto* C = dynamic_cast<TBCDField*>(F)) V = C->GetAsCurrency();
  else V = F->GetAsVariant();
}
// Mirrors the class split of GetFieldValue, so a type added to one belongs in the other too. The
// value is converted here, before the field sees it: a script number 5 assigned to a string field
// is turned into text by AsString and then given to SetAsString. Date-time fields take the value
// as a double, counting days with the time of day as the fraction, so 2.25 means 06:00 on the
// second day after the base date.
void SetFieldValue(const Variant& V, TKxInterpreterArgs& A) {
  TField* F = Self<TField>(A);
  if (dynamic_cast<TStringField*>(F) || dynamic_cast<TBlobField*>(F)) F->SetAsString(V.AsString());
  else if (dynamic_cast<TIntegerField*>(F)) F->SetAsInteger(From<Integer>(V));
  else if (dynamic_cast<TFloatField*>(F)) F->SetAsFloat(V.AsDouble());
  else if (dynamic_cast<TBooleanField*>(F)) F->SetAsBoolean(V.AsBoolean());
  else if (dynamic_cast<TDateTimeField*>(F)) F->SetAsDateTime(V.AsDouble());
  else if (dynamic_cast<TBCDField*>(F)) F->SetAsCurrency(V.AsCurrency());
  else F->SetAsVariant(V);
}

// The raw record data of a field travels as a string of its data size:
// GetData leaves it in its by-reference argument; SetData and Validate
// refuse a string shorter than the size, so the field never reads past it.
const String& FieldBuffer(TField* F, TKxInterpreterArgs& A, String& Scratch) {
  // The returned reference may refer to Scratch, which is why the caller declares that string and
  // must keep it alive for as long as it uses the result.
  const String& B = wrap::SRef(A, 0, Scratch);
  // Only a short string is refused. With a data size of 8, a string of 3 bytes raises the
  // exception, while 8 or 12 bytes pass and the surplus is left to the field to ignore. The check
  // is needed because the field receives a bare pointer without a length.
  if (Integer(B.size()) < F->GetDataSize())
    throw EInvalidOperation("Buffer of " + IntToStr(Integer(B.size())) + " bytes given where field " +
                            F->FieldName() + " needs " + IntToStr(F->GetDataSize()));
  return B;
}
void GetFieldData(Variant& V, TKxInterpreterArgs& A) {
  TField* F = Self<TField>(A);
  // The clamp to 0 keeps a negative size from becoming a huge unsigned allocation. The 16 extra
  // bytes mean the vector is never empty, so even a data size of 0 gives GetData a real, zeroed
  // buffer to write to.
  std::vector<char> Room(size_t(std::max<Integer>(F->GetDataSize(), 0)) + 16, '\0');
  bool Has = F->GetData(Room.data(), true);
  // The length is passed explicitly, so zero bytes inside the data survive: a size of 4 allocates
  // 20 bytes and returns exactly the first 4. When GetData reports no data, the argument becomes
  // an empty string and the script sees False as the result, so it should test the result before
  // using the string.
  A.Values[0] = Has ? String(Room.data(), size_t(F->GetDataSize())) : String();
  V = Has;
}
// Passes the same second argument, true, as GetFieldData does, so that bytes read by one can be
// handed to the other. Change the two together.
void SetFieldData(Variant&, TKxInterpreterArgs& A) {
  TField* F = Self<TField>(A);
  String Scratch;
  const String& B = FieldBuffer(F, A, Scratch);
  F->SetData(B.data(), true);
}
// Uses the same length check as SetFieldData, but hands the bytes to Validate and stores nothing
// itself.
void ValidateField(Variant&, TKxInterpreterArgs& A) {
  TField* F = Self<TField>(A);
  String Scratch;
  const String& B = FieldBuffer(F, A, Scratch);
  F->Validate(B.data());
}

// The attribute promises that control does not come back, so Unavailable has to throw. Getter and
// setter entries both call this, which means that even reading such a member raises an error
// instead of giving an empty value.
[[noreturn]] void NoDictionary(const String& Member) {
  Unavailable(Member, "fields carry no data-dictionary attributes here");
}

// Opens class T and gives it a one-argument Create. Entries added after this call belong to T
// until another class is opened.
template <class T>
void Creator(TUnitReg& R) {
  R.Class<T>();
  R.Get("Create", &NewOwned<T>, 1);
}

void RegisterFieldDefs(TUnitReg& R) {
  R.Class<TFieldDef>();
  // KX_GET wraps its statement into a routine with the same V and A as the named functions above.
  // The trailing 6 is the argument count and has to agree with the highest index read, here 0 to
  // 5.
  R.Get("Create", KX_GET(V = O2V(new TFieldDef(Arg<TFieldDefs*>(A, 0), Arg<String>(A, 1), Arg<TFieldType>(A, 2),
                                               Arg<Integer>(A, 3), Arg<bool>(A, 4), Arg<Integer>(A, 5)))),
        6);
  R.Get("CreateField", KX_GET(V = O2V(Self<TFieldDef>(A)->CreateField(Arg<TComponent*>(A, 0)))), 1);
  R.Prop<&TFieldDef::GetInternalCalcField, &TFieldDef::SetInternalCalcField>("InternalCalcField");
  R.Prop<&TFieldDef::GetPrecision, &TFieldDef::SetPrecision>("Precision");
  R.ReadOnly<&TFieldDef::GetDataType>("DataType");
  R.Get("FieldClass", KX_GET(V = C2V(Self<TFieldDef>(A)->FieldClass())));
  R.ReadOnly<&TFieldDef::GetFieldNo>("FieldNo");
  R.ReadOnly<&TFieldDef::GetSize>("Size");
  R.ReadOnly<&TFieldDef::Name>("Name");
  R.ReadOnly<&TFieldDef::GetRequired>("Required");

  R.Class<TFieldDefs>();
  R.Get("Create", KX_GET(V = O2V(new TFieldDefs(Arg<TDataSet*>(A, 0)))), 1);
  // V is not assigned, so Add acts as a procedure for the script; the new definition has to be
  // fetched through Find or Items.
  R.Get("Add", KX_GET(Self<TFieldDefs>(A)->Add(Arg<String>(A, 0), Arg<TFieldType>(A, 1), Arg<Integer>(A, 2),
                                               Arg<bool>(A, 3))),
        4);
  R.Get("Assign", KX_GET(Self<TFieldDefs>(A)->Assign(Arg<TFieldDefs*>(A, 0))), 1);
  R.Method<&TFieldDefs::Clear>("Clear");
  R.Method<&TFieldDefs::Update>("Update");
  R.Get("Find", KX_GET(V = O2V(Self<TFieldDefs>(A)->Find(Arg<String>(A, 0)))), 1);
  R.Get("IndexOf", KX_GET(V = Self<TFieldDefs>(A)->IndexOf(Arg<String>(A, 0))), 1);
  R.ReadOnly<&TFieldDefs::GetCount>("Count");
  // An indexed entry receives its index as an ordinary argument, at position 0.
  R.IGet("Items", KX_GET(V = O2V(Self<TFieldDefs>(A)->GetItem(Arg<Integer>(A, 0)))), 1);
}

void RegisterField(TUnitReg& R) {
  R.Class<TField>();
  R.Get("Create", &NewOwned<TField>, 1);
  R.Get("Assign", &Assign<TField>, 1);
  R.Method<&TField::Clear>("Clear");
  R.Method<&TField::FocusControl>("FocusControl");
  R.Method<&TField::RefreshLookupList>("RefreshLookupList");
  // GetData carries an extra list because GetFieldData writes its argument back through
  // A.Values[0]. SetData and Validate only read theirs and are registered without one.
  R.Get("GetData", &GetFieldData, 1, {0x4000});
  R.Get("SetData", &SetFieldData, 1);
  R.Get("Validate", &ValidateField, 1);
  R.Get("SetFieldType", &SetFieldTypeOf, 1);
  R.Get("IsBlob", KX_GET(V = Self<TField>(A)->IsBlob()));
  R.Get("IsValidChar", KX_GET(V = Self<TField>(A)->IsValidChar(wrap::C(A, 0))), 1);

  R.Prop<&TField::GetAsString, &TField::SetAsString>("AsString");
  // The name stays registered although nothing is behind it, so a script that uses it gets a
  // message naming the member and the reason. ImportedConstraint below is handled the same way.
  R.Get("AttributeSet", KX_GET(NoDictionary("TField.AttributeSet")));
  R.Set("AttributeSet", KX_SET(NoDictionary("TField.AttributeSet")));
  R.Prop<&TField::GetConstraintErrorMessage, &TField::SetConstraintErrorMessage>("ConstraintErrorMessage");
  R.Prop<&TField::GetCustomConstraint, &TField::SetCustomConstraint>("CustomConstraint");
  R.Prop<&TField::GetDefaultExpression, &TField::SetDefaultExpression>("DefaultExpression");
  R.Prop<&TField::GetDisplayLabel, &TField::SetDisplayLabel>("DisplayLabel");
  R.Prop<&TField::GetEditMask, &TField::SetEditMask>("EditMask");
  R.Prop<&TField::GetFieldName, &TField::SetFieldName>("FieldName");
  R.Get("ImportedConstraint", KX_GET(NoDictionary("TField.ImportedConstraint")));
  R.Set("ImportedConstraint", KX_SET(NoDictionary("TField.ImportedConstraint")));
  R.Prop<&TField::GetKeyFields, &TField::SetKeyFields>("KeyFields");
  R.Prop<&TField::GetLookupKeyFields, &TField::SetLookupKeyFields>("LookupKeyFields");
  R.Prop<&TField::GetLookupResultField, &TField::SetLookupResultField>("LookupResultField");
  R.Prop<&TField::GetOrigin, &TField::SetOrigin>("Origin");
  // Text is the editing form of the value and can be written, whereas DisplayText below comes from
  // a different getter and is read-only.
  R.Prop<&TField::GetEditText, &TField::SetEditText>("Text");
  R.ReadOnly<&TField::DisplayName>("DisplayName");
  R.ReadOnly<&TField::GetDisplayText>("DisplayText");
  // A second, read-only name for the same getter that EditMask uses.
  R.ReadOnly<&TField::GetEditMask>("EditMaskPtr");

  R.Prop<&TField::GetAsBoolean, &TField::SetAsBoolean>("AsBoolean");
  R.Prop<&TField::Calculated, &TField::SetCalculated>("Calculated");
  R.Prop<&TField::Lookup, &TField::SetLookup>("Lookup");
  R.Prop<&TField::GetLookupCache, &TField::SetLookupCache>("LookupCache");
  R.Prop<&TField::GetReadOnly, &TField::SetReadOnly>("ReadOnly");
  R.Prop<&TField::GetRequired, &TField::SetRequired>("Required");
  R.Prop<&TField::GetVisible, &TField::SetVisible>("Visible");
  R.ReadOnly<&TField::CanModify>("CanModify");
  // The only constraint a field holds here is its custom one.
  R.Get("HasConstraints", KX_GET(V = !Self<TField>(A)->GetCustomConstraint().empty()));
  R.ReadOnly<&TField::IsIndexField>("IsIndexField");
  R.ReadOnly<&TField::IsNull>("IsNull");

  R.Prop<&TField::GetAsInteger, &TField::SetAsInteger>("AsInteger");
  R.Prop<&TField::GetDisplayWidth, &TField::SetDisplayWidth>("DisplayWidth");
  R.Prop<&TField::GetIndex, &TField::SetIndex>("Index");
  R.Prop<&TField::GetSize, &TField::SetSize>("Size");
  R.ReadOnly<&TField::DataSize>("DataSize");
  R.ReadOnly<&TField::FieldNo>("FieldNo");
  R.ReadOnly<&TField::Offset>("Offset");

  R.Prop<&TField::GetAlignment, &TField::SetAlignment>("Alignment");
  R.Prop<&TField::GetFieldKind, &TField::SetFieldKind>("FieldKind");
  R.ReadOnly<&TField::GetDataType>("DataType");

  R.Prop<&TField::GetAsFloat, &TField::SetAsFloat>("AsFloat");
  // Written by hand instead of with R.Prop because the result has to pass through wrap::DateV to
  // reach the script as a date. The setter takes the value back as a double.
  R.Get("AsDateTime", KX_GET(V = wrap::DateV(Self<TField>(A)->GetAsDateTime())));
  R.Set("AsDateTime", KX_SET(Self<TField>(A)->SetAsDateTime(V.AsDouble())));
  R.Prop<&TField::GetAsCurrency, &TField::SetAsCurrency>("AsCurrency");

  R.Prop<&TField::GetAsVariant, &TField::SetAsVariant>("AsVariant");
  // The Value entry on the base class serves fields whose own class adds none; GetFieldValue still
  // looks at the actual object, so a descendant found through this entry is read by its own type.
  R.Get("Value", &GetFieldValue);
  R.Set("Value", &SetFieldValue);
  R.Prop<&TField::GetNewValue, &TField::SetNewValue>("NewValue");
  R.ReadOnly<&TField::GetCurValue>("CurValue");
  R.ReadOnly<&TField::GetOldValue>("OldValue");

  R.Prop<&TField::GetDataSet, &TField::SetDataSet>("DataSet");
  R.Prop<&TField::GetLookupDataSet, &TField::SetLookupDataSet>("LookupDataSet");
}

// The Value entries of the typed field classes (see GetFieldValue).
void TypedValue(TUnitReg& R) {
  R.Get("Value", &GetFieldValue);
  R.Set("Value", &SetFieldValue);
}

// Each property belongs to the class opened most recently above it. Currency, MaxValue, MinValue
// and Precision after the TFloatField line are therefore entries of TFloatField, and moving the
// TCurrencyField line above them would attach them to the wrong class.
void RegisterFieldClasses(TUnitReg& R) {
  Creator<TStringField>(R);
  TypedValue(R);
  R.Prop<&TStringField::GetTransliterate, &TStringField::SetTransliterate>("Transliterate");
  // Gets no Value entry of its own: an object that matches none of the tests in GetFieldValue is
  // read and written as a Variant.
  Creator<TNumericField>(R);
  R.Prop<&TNumericField::GetDisplayFormat, &TNumericField::SetDisplayFormat>("DisplayFormat");
  R.Prop<&TNumericField::GetEditFormat, &TNumericField::SetEditFormat>("EditFormat");
  Creator<TIntegerField>(R);
  TypedValue(R);
  R.Prop<&TIntegerField::GetMaxValue, &TIntegerField::SetMaxValue>("MaxValue");
  R.Prop<&TIntegerField::GetMinValue, &TIntegerField::SetMinValue>("MinValue");
  // These three add nothing but a constructor. Their other members have to be found on an
  // ancestor's entries.
  Creator<TSmallintField>(R);
  Creator<TWordField>(R);
  Creator<TAutoIncField>(R);
  Creator<TFloatField>(R);
  TypedValue(R);
  R.Prop<&TFloatField::GetCurrency, &TFloatField::SetCurrency>("Currency");
  R.Prop<&TFloatField::GetMaxValue, &TFloatField::SetMaxValue>("MaxValue");
  R.Prop<&TFloatField::GetMinValue, &TFloatField::SetMinValue>("MinValue");
  R.Prop<&TFloatField::GetPrecision, &TFloatField::SetPrecision>("Precision");
  Creator<TCurrencyField>(R);
  Creator<TBooleanField>(R);
  TypedValue(R);
  R.Prop<&TBooleanField::GetDisplayValues, &TBooleanField::SetDisplayValues>("DisplayValues");
  Creator<TDateTimeField>(R);
  TypedValue(R);
  R.Prop<&TDateTimeField::GetDisplayFormat, &TDateTimeField::SetDisplayFormat>("DisplayFormat");
  Creator<TDateField>(R);
  Creator<TTimeField>(R);
  // The binary base class has no storage of its own here; its two
  // descendants are made instead.
  R.Class<TBinaryField>();
  // Create is still registered, with its usual argument count, so that a script calling it is told
  // which classes to use instead.
  R.Get("Create", KX_NOPE("TBinaryField.Create", "the class is abstract; create a TBytesField or TVarBytesField"), 1);
  Creator<TBytesField>(R);
  Creator<TVarBytesField>(R);
  Creator<TBCDField>(R);
  TypedValue(R);
  R.Prop<&TBCDField::GetCurrency, &TBCDField::SetCurrency>("Currency");
  R.Prop<&TBCDField::GetMaxValue, &TBCDField::SetMaxValue>("MaxValue");
  R.Prop<&TBCDField::GetMinValue, &TBCDField::SetMinValue>("MinValue");
  Creator<TBlobField>(R);
  // Assign, Clear, IsBlob and SetFieldType repeat names already given to TField. The first three
  // are bound to TBlobField's own versions, while SetFieldType uses the same routine as the base
  // class.
  R.Get("Assign", &Assign<TBlobField>, 1);
  R.Method<&TBlobField::Clear>("Clear");
  R.Get("IsBlob", KX_GET(V = Self<TBlobField>(A)->IsBlob()));
  R.Method<&TBlobField::LoadFromFile>("LoadFromFile");
  R.Method<&TBlobField::LoadFromStream>("LoadFromStream");
  R.Method<&TBlobField::SaveToFile>("SaveToFile");
  R.Method<&TBlobField::SaveToStream>("SaveToStream");
  R.Get("SetFieldType", &SetFieldTypeOf, 1);
  R.ReadOnly<&TBlobField::BlobSize>("BlobSize");
  R.Prop<&TBlobField::GetModified, &TBlobField::SetModified>("Modified");
  TypedValue(R);
  R.Prop<&TBlobField::GetTransliterate, &TBlobField::SetTransliterate>("Transliterate");
  R.Prop<&TBlobField::GetBlobType, &TBlobField::SetBlobType>("BlobType");
  Creator<TMemoField>(R);
  Creator<TGraphicField>(R);
}

void RegisterIndexDefs(TUnitReg& R) {
  R.Enum({"ixPrimary", "ixUnique", "ixDescending", "ixCaseInsensitive", "ixExpression"});
  R.Class<TIndexDef>();
  // The 5 given to SetArg matches the five option names listed above. Adding an option means
  // changing it here and in the Add entry of TIndexDefs.
  R.Get("Create", KX_GET(V = O2V(new TIndexDef(Arg<TIndexDefs*>(A, 0), Arg<String>(A, 1), Arg<String>(A, 2),
                                               SetArg<TIndexOption>(A.Values[3], 5)))),
        4);
  R.ReadOnly<&TIndexDef::Expression>("Expression");
  R.ReadOnly<&TIndexDef::Fields>("Fields");
  R.ReadOnly<&TIndexDef::Name>("Name");
  // A set travels to the script as an integer wrapped by S2V, the reverse of what SetArg does for
  // the incoming options.
  R.Get("Options", KX_GET(V = S2V(Integer(uint32_t(Self<TIndexDef>(A)->GetOptions().ToInt())))));
  R.Prop<&TIndexDef::GetSource, &TIndexDef::SetSource>("Source");

  R.Class<TIndexDefs>();
  R.Get("Create", KX_GET(V = O2V(new TIndexDefs(Arg<TDataSet*>(A, 0)))), 1);
  R.Get("Add", KX_GET(Self<TIndexDefs>(A)->Add(Arg<String>(A, 0), Arg<String>(A, 1),
                                               SetArg<TIndexOption>(A.Values[2], 5))),
        3);
  R.Get("Assign", KX_GET(Self<TIndexDefs>(A)->Assign(Arg<TIndexDefs*>(A, 0))), 1);
  R.Method<&TIndexDefs::Clear>("Clear");
  R.Method<&TIndexDefs::Update>("Update");
  // No argument count is written here or for the other R.Method entries, since the signature is
  // part of the member pointer's type.
  R.Method<&TIndexDefs::FindIndexForFields>("FindIndexForFields");
  R.Method<&TIndexDefs::GetIndexForFields>("GetIndexForFields");
  R.Get("IndexOf", KX_GET(V = Self<TIndexDefs>(A)->IndexOf(Arg<String>(A, 0))), 1);
  R.ReadOnly<&TIndexDefs::GetCount>("Count");
  // One routine serves two entries. The named one answers Defs.Items[0]; the one added directly on
  // the adapter has no name and answers an index applied to the object itself, Defs[0]. Both end
  // in GetItem(0).
  auto Item = KX_GET(V = O2V(Self<TIndexDefs>(A)->GetItem(Arg<Integer>(A, 0))));
  R.IGet("Items", Item, 1);
  R.Adapter()->AddIDGet(TIndexDefs::StaticClass(), Item, 1, {0}, 0);
  R.Prop<&TIndexDefs::GetUpdated, &TIndexDefs::SetUpdated>("Updated");
}

void RegisterConstraints(TUnitReg& R) {
  R.Class<TCheckConstraint>();
  R.Get("Assign", &Assign<TCheckConstraint>, 1);
  R.ReadOnly<&TCheckConstraint::GetDisplayName>("GetDisplayName");
  R.Prop<&TCheckConstraint::GetCustomConstraint, &TCheckConstraint::SetCustomConstraint>("CustomConstraint");
  R.Prop<&TCheckConstraint::GetErrorMessage, &TCheckConstraint::SetErrorMessage>("ErrorMessage");
  // Unlike the member of the same name on TField, which raises an error, this one is a working
  // property.
  R.Prop<&TCheckConstraint::GetImportedConstraint, &TCheckConstraint::SetImportedConstraint>(
      "ImportedConstraint");
  R.Prop<&TCheckConstraint::GetFromDictionary, &TCheckConstraint::SetFromDictionary>("FromDictionary");

  R.Class<TCheckConstraints>();
  R.Get("Create", KX_GET(V = O2V(new TCheckConstraints(Arg<TPersistent*>(A, 0)))), 1);
  R.Get("Add", KX_GET(V = O2V(Self<TCheckConstraints>(A)->Add())));
  R.IGet("Items", KX_GET(V = O2V(Self<TCheckConstraints>(A)->Items(Arg<Integer>(A, 0)))), 1);
  // Items can be assigned here, while the Items entries of TFieldDefs and TIndexDefs are
  // read-only. The index comes in as argument 0 and the new element arrives separately in V, which
  // must convert to a TCheckConstraint pointer.
  R.Adapter()->AddISet(TCheckConstraints::StaticClass(), "Items",
                       KX_SET(Self<TCheckConstraints>(A)->SetItems(Arg<Integer>(A, 0), From<TCheckConstraint*>(V))),
                       1, {varNull});
}

}  // namespace

// Fills the adapter with everything scripts can use from this unit. Enum names are listed without
// values, so a name's number follows from its place: dsInactive is 0 and dsEdit is 2. Inserting or
// reordering names shifts the numbers that scripts pass to the C++ side, so the lists have to keep
// the order of the C++ enums.
void RegisterKxInterpreterAdapter(TKxInterpreterAdapter* Adapter) {
  TUnitReg R(Adapter, "Db");
  R.Enum({"dsInactive", "dsBrowse", "dsEdit", "dsInsert", "dsSetKey", "dsCalcFields", "dsFilter", "dsNewValue",
          "dsOldValue", "dsCurValue"});
  R.Enum({"deFieldChange", "deRecordChange", "deDataSetChange", "deDataSetScroll", "deLayoutChange",
          "deUpdateRecord", "deUpdateState", "deCheckBrowseMode", "dePropertyChange", "deFieldListChange",
          "deFocusControl"});
  R.Enum({"usUnmodified", "usModified", "usInserted", "usDeleted"});
  R.Class<EDatabaseError>();
  // Field types reach routines such as TFieldDefs.Add as these ordinals: ftUnknown is 0, so
  // ftInteger is 3.
  R.Enum({"ftUnknown", "ftString", "ftSmallint", "ftInteger", "ftWord", "ftBoolean", "ftFloat", "ftCurrency",
          "ftBCD", "ftDate", "ftTime", "ftDateTime", "ftBytes", "ftVarBytes", "ftAutoInc", "ftBlob", "ftMemo",
          "ftGraphic", "ftFmtMemo", "ftParadoxOle", "ftDBaseOle", "ftTypedBinary", "ftCursor"});
  RegisterFieldDefs(R);
  R.Enum({"fkData", "fkCalculated", "fkLookup", "fkInternalCalc"});
  RegisterField(R);
  RegisterFieldClasses(R);
  RegisterIndexDefs(R);
  RegisterLinks(R);
  RegisterConstraints(R);
  R.Enum({"bfCurrent", "bfBOF", "bfEOF", "bfInserted"});
  R.Enum({"gmCurrent", "gmNext", "gmPrior"});
  R.Enum({"grOK", "grBOF", "grEOF", "grError"});
  R.Enum({"rmExact", "rmCenter"});
  R.Enum({"daFail", "daAbort", "daRetry"});
  R.Enum({"ukModify", "ukInsert", "ukDelete"});
  R.Enum({"bmRead", "bmWrite", "bmReadWrite"});
  R.Enum({"loCaseInsensitive", "loPartialKey"});
  R.Enum({"foCaseInsensitive", "foNoPartialCompare"});
  RegisterDataSets(R);

  // Each entry ties an event type to the handler method whose parameters fit it, so that a script
  // routine can be attached to an event of that type. A new event type needs both a handler in
  // TKxInterpreterDbEvent and a line here.
  R.Event<TFieldNotifyEvent, &TKxInterpreterDbEvent::HandleFieldNotify>("TFieldNotifyEvent");
  R.Event<TFieldGetTextEvent, &TKxInterpreterDbEvent::HandleFieldGetText>("TFieldGetTextEvent");
  R.Event<TFieldSetTextEvent, &TKxInterpreterDbEvent::HandleFieldSetText>("TFieldSetTextEvent");
  R.Event<TDataChangeEvent, &TKxInterpreterDbEvent::HandleDataChange>("TDataChangeEvent");
  R.Event<TDataSetNotifyEvent, &TKxInterpreterDbEvent::HandleDataSetNotify>("TDataSetNotifyEvent");
  R.Event<TDataSetErrorEvent, &TKxInterpreterDbEvent::HandleDataSetError>("TDataSetErrorEvent");
  R.Event<TFilterRecordEvent, &TKxInterpreterDbEvent::HandleFilterRecord>("TFilterRecordEvent");

  // This is separate from the adapter: it registers the classes with the component streaming
  // system, which looks them up by name when it loads stored objects. A field class added above
  // for scripts needs its own place in this list to be found that way.
  RegisterClasses({TStringField::StaticClass(), TNumericField::StaticClass(), TIntegerField::StaticClass(),
                   TSmallintField::StaticClass(), TWordField::StaticClass(), TAutoIncField::StaticClass(),
                   TFloatField::StaticClass(), TCurrencyField::StaticClass(), TBooleanField::StaticClass(),
                   TDateTimeField::StaticClass(), TDateField::StaticClass(), TTimeField::StaticClass(),
                   TBinaryField::StaticClass(), TBytesField::StaticClass(), TVarBytesField::StaticClass(),
                   TBCDField::StaticClass(), TBlobField::StaticClass(), TMemoField::StaticClass(),
                   TGraphicField::StaticClass(), TDataSource::StaticClass(), TCheckConstraint::StaticClass(),
                   TCheckConstraints::StaticClass()});
}

}  // namespace KxInterpreter_Db
}  // namespace kx
