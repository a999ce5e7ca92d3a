/*
 * Builds data-bound controls in two layers. The single-control creators all end in
 * CreateDBControl, which creates the control through the inherited CreateControl and then binds it
 * to a data source and field name; some add a caption or items afterwards. The bulk builder walks
 * the fields of an open dataset, lets GetFieldControlType pick a kind for each, sizes the control
 * with the free sizing functions and has the plain engine wrap it in a labelled panel.
 * IsControlTypeValid tests a control class against the interfaces its kind needs. A process-wide
 * pointer at the end holds the default engine.
 */
#include "KxDynControlEngineDB.h"

#include <memory>

namespace kx {

// These values are what Supports compares in IsControlTypeValid, so a changed GUID changes which
// control classes count as data-aware.
const TGUID IKxDynControlDatabase::IID = TGUID::FromString("{E9F43566-9D52-4DB3-8D58-ABC3366FA1BA}");
const TGUID IKxDynControlDBCheckbox::IID = TGUID::FromString("{5C3BAC5F-1340-43BF-8D59-A9A56A73A3C4}");

// Raised by CreateControlsFromDataSourceOnControl for any of the three missing pieces, so the text
// names them together. The closed-dataset message is separate because that check runs only once a
// dataset is known to exist.
const String RsEUnassignedMultiple = "The data source, its dataset or the parent control is not assigned";
const String RsEUnassignedDataSet = "The dataset is not open";
const String RsEUnassignedField = "The field is not assigned";

// ---------------------------------------------------------------------------
// Options
// ---------------------------------------------------------------------------
VCL_CLASS_EX(TKxCreateDBFieldsOnControlOptions, TPersistent, nullptr, {
  using O = TKxCreateDBFieldsOnControlOptions;
  Published<O>(Rec)
      .Prop("ShowInvisibleFields", &O::ShowInvisibleFields).Default(false)
      .Prop("LabelOnTop", &O::LabelOnTop).Default(true)
      .Prop("LabelDefaultWidth", &O::LabelDefaultWidth).Default(0)
      .Prop("FieldDefaultWidth", &O::FieldDefaultWidth).Default(0)
      .Prop("FieldMinWidth", &O::FieldMinWidth).Default(20)
      .Prop("FieldMaxWidth", &O::FieldMaxWidth).Default(300)
      .Prop("FieldWidthStep", &O::GetFieldWidthStep, &O::SetFieldWidthStep).Default(50)
      .Prop("UseFieldSizeForWidth", &O::UseFieldSizeForWidth).Default(true)
      .Prop("UseParentColorForReadOnly", &O::UseParentColorForReadOnly).Default(true);
})

void TKxCreateDBFieldsOnControlOptions::Assign(TPersistent* Source) {
  // A null source or one of another class gives a null cast and goes to the inherited Assign.
  // Nothing has been copied at that point, so the options are still unchanged.
  auto* S = dynamic_cast<TKxCreateDBFieldsOnControlOptions*>(Source);
  if (!S) return TPersistent::Assign(Source);
  ShowInvisibleFields = S->ShowInvisibleFields;
  LabelOnTop = S->LabelOnTop;
  LabelDefaultWidth = S->LabelDefaultWidth;
  FieldDefaultWidth = S->FieldDefaultWidth;
  FieldMinWidth = S->FieldMinWidth;
  FieldMaxWidth = S->FieldMaxWidth;
  // The step is the one option with a rule on its value, so it goes through its setter, which
  // keeps it at 1 or more. An option added to the class has to be added to this list as well, or
  // Assign silently leaves it behind.
  SetFieldWidthStep(S->FFieldWidthStep);
  UseFieldSizeForWidth = S->UseFieldSizeForWidth;
  UseParentColorForReadOnly = S->UseParentColorForReadOnly;
}

// ---------------------------------------------------------------------------
// The engine
// ---------------------------------------------------------------------------
VCL_CLASS_EX(TKxDynControlEngineDB, TKxCustomDynControlEngine, nullptr, (void)0)

TKxDynControlEngine* TKxDynControlEngineDB::GetDynControlEngine() const {
  // The default is looked up on each call and not stored, so an engine without its own setting
  // follows later changes of the default.
  return FDynControlEngine ? FDynControlEngine : DefaultDynControlEngine();
}

// The inherited check comes first and its refusal is final. After that the first matching kind
// decides, and kinds are compared without regard to case, so "dbmemo" is held to the same rules as
// "DBMemo".
bool TKxDynControlEngineDB::IsControlTypeValid(const TKxDynControlType& T, TClass C) {
  if (!TKxCustomDynControlEngine::IsControlTypeValid(T, C)) return false;
  // True only if the class supports all the listed interfaces; the first missing one ends the
  // test. It asks the class and not an instance, so no control has to be created for the check.
  auto Has = [C](std::initializer_list<TGUID> IIDs) {
    for (const TGUID& I : IIDs)
      if (!Supports(C, I)) return false;
    return true;
  };
  // Short local names for the interfaces that recur in the rules below.
  const TGUID Db = IKxDynControlDatabase::IID, Data = IKxDynControlData::IID, Items = IKxDynControlItems::IID;
  // Kinds with their own combination of interfaces are tested one by one; the two loops below
  // cover the groups that share one rule.
  if (SameText(T, kxctDBButtonEdit)) return Has({IKxDynControlPushButton::IID, Data});
  if (SameText(T, kxctDBMemo)) return Has({Items, Data, IKxDynControlMemoSettings::IID, Db});
  if (SameText(T, kxctDBRadioGroup)) return Has({Items, Data, Db});
  if (SameText(T, kxctDBComboBox)) return Has({Items, Data});
  // Single-value editors need both the value interface and the database interface.
  for (const TKxDynControlType& K : {kxctDBEdit, kxctDBCalculateEdit, kxctDBSpinEdit, kxctDBCheckBox, kxctDBDateTimeEdit,
                                     kxctDBDateEdit, kxctDBTimeEdit, kxctDBDirectoryEdit, kxctDBFileNameEdit})
    if (SameText(T, K)) return Has({Data, Db});
  // For these kinds only the database binding is demanded here.
  for (const TKxDynControlType& K : {kxctDBText, kxctDBListBox, kxctDBImage, kxctDBGrid})
    if (SameText(T, K)) return Has({Db});
  // A kind not named above, such as kxctDBNavigator, needs nothing beyond the inherited check.
  return true;
}

// The common path of all creators in this class. The control must exist before it can be bound,
// and captions or items are set by the callers after it returns.
TControl* TKxDynControlEngineDB::CreateDBControl(const TKxDynControlType& ControlType, TComponent* AOwner,
                                                 TWinControl* AParentControl, const String& AControlName,
                                                 TDataSource* ADataSource, const String& ADataField) {
  TControl* C = CreateControl(ControlType, AOwner, AParentControl, AControlName);
  // The binding goes through this interface and not through a concrete control class, which lets
  // each engine register its own classes for a kind.
  auto* Db = IntfCast<IKxDynControlDatabase>(C);
  Db->ControlSetDataSource(ADataSource);
  // Runs for every kind. The grid and navigator creators have no field to bind and pass an empty
  // name.
  Db->ControlSetDataField(ADataField);
  return C;
}

TWinControl* TKxDynControlEngineDB::CreateDBWinControl(const TKxDynControlType& ControlType, TComponent* AOwner,
                                                       TWinControl* AParentControl, const String& AControlName,
                                                       TDataSource* ADataSource, const String& ADataField) {
  // Goes through the virtual CreateDBControl, so an engine that overrides it also affects every
  // creator built on this helper.
  TControl* C = CreateDBControl(ControlType, AOwner, AParentControl, AControlName, ADataSource, ADataField);
  auto* W = dynamic_cast<TWinControl*>(C);
  // The kind's registered class decides whether the control is windowed, which can only be tested
  // at run time. Raising here means callers never get a null pointer back.
  if (!W) throw EQuillException("The control of kind '" + ControlType + "' is no windowed control");
  return W;
}

// Chooses by the field's data type alone; size, read-only state and lookup settings play no part.
// Kinds such as the combo box, radio group or spin edit are therefore not picked here and have to
// be requested through their own creators.
TKxDynControlType TKxDynControlEngineDB::GetFieldControlType(TField* AField) {
  // This check also protects CreateDBFieldControl, which asks for the kind before it reads the
  // field's name.
  if (!AField) throw EQuillException(RsEUnassignedField);
  switch (AField->GetDataType()) {
    case ftBoolean: return kxctDBCheckBox;
    case ftDate: return kxctDBDateEdit;
    case ftTime: return kxctDBTimeEdit;
    case ftDateTime: return kxctDBDateTimeEdit;
    // Both long-text types share the memo, and FieldControlWidth relies on that kind to give them
    // the maximum width.
    case ftMemo:
    case ftOraClob: return kxctDBMemo;
    case ftGraphic: return kxctDBImage;
    // Strings, numbers and all types without a case of their own end up in the plain edit.
    default: return kxctDBEdit;
  }
}

TControl* TKxDynControlEngineDB::CreateDBFieldControl(TField* Field, TComponent* AOwner, TWinControl* AParentControl,
                                                      const String& AControlName, TDataSource* ADataSource) {
  // Must stay ahead of the next line: a null field raises here, before GetFieldName is called on
  // it.
  const TKxDynControlType Kind = GetFieldControlType(Field);
  return CreateDBControl(Kind, AOwner, AParentControl, AControlName, ADataSource, Field->GetFieldName());
}

TControl* TKxDynControlEngineDB::CreateDBTextControl(TComponent* AOwner, TWinControl* AParentControl,
                                                     const String& AControlName, TDataSource* ADataSource,
                                                     const String& ADataField, const String& ACaption) {
  TControl* C = CreateDBControl(kxctDBText, AOwner, AParentControl, AControlName, ADataSource, ADataField);
  // The caption is set through a second interface, which the control has to support besides the
  // database one.
  IntfCast<IKxDynControlCommon>(C)->ControlSetCaption(ACaption);
  return C;
}

TWinControl* TKxDynControlEngineDB::CreateDBEditControl(TComponent* AOwner, TWinControl* AParentControl,
                                                        const String& AControlName, TDataSource* ADataSource,
                                                        const String& ADataField) {
  TWinControl* C = CreateDBWinControl(kxctDBEdit, AOwner, AParentControl, AControlName, ADataSource, ADataField);
  // The result of the cast is not used, and no edit setting is changed here.
  IntfCast<IKxDynControlEditSettings>(C);
  return C;
}

TWinControl* TKxDynControlEngineDB::CreateDBCheckboxControl(TComponent* AOwner, TWinControl* AParentControl,
                                                            const String& AControlName, TDataSource* ADataSource,
                                                            const String& ADataField, const String& ACaption) {
  TWinControl* C = CreateDBWinControl(kxctDBCheckBox, AOwner, AParentControl, AControlName, ADataSource, ADataField);
  IntfCast<IKxDynControlCommon>(C)->ControlSetCaption(ACaption);
  return C;
}

TWinControl* TKxDynControlEngineDB::CreateDBComboBoxControl(TComponent* AOwner, TWinControl* AParentControl,
                                                            const String& AControlName, TDataSource* ADataSource,
                                                            const String& ADataField, TStrings* AItems) {
  TWinControl* C = CreateDBWinControl(kxctDBComboBox, AOwner, AParentControl, AControlName, ADataSource, ADataField);
  IntfCast<IKxDynControlItems>(C)->ControlSetItems(AItems);
  return C;
}

TControl* TKxDynControlEngineDB::CreateDBImageControl(TComponent* AOwner, TWinControl* AParentControl,
                                                      const String& AControlName, TDataSource* ADataSource,
                                                      const String& ADataField) {
  // Uses CreateDBControl directly, without the windowed-control test, so a class registered for
  // images may be a plain TControl.
  return CreateDBControl(kxctDBImage, AOwner, AParentControl, AControlName, ADataSource, ADataField);
}

TWinControl* TKxDynControlEngineDB::CreateDBRadioGroupControl(TComponent* AOwner, TWinControl* AParentControl,
                                                              const String& AControlName, TDataSource* ADataSource,
                                                              const String& ADataField, const String& ACaption,
                                                              TStrings* AItems) {
  TWinControl* C =
      CreateDBWinControl(kxctDBRadioGroup, AOwner, AParentControl, AControlName, ADataSource, ADataField);
  IntfCast<IKxDynControlCommon>(C)->ControlSetCaption(ACaption);
  // A radio group is the one creator here that takes both a caption and items.
  IntfCast<IKxDynControlItems>(C)->ControlSetItems(AItems);
  return C;
}

TWinControl* TKxDynControlEngineDB::CreateDBMemoControl(TComponent* AOwner, TWinControl* AParentControl,
                                                        const String& AControlName, TDataSource* ADataSource,
                                                        const String& ADataField) {
  return CreateDBWinControl(kxctDBMemo, AOwner, AParentControl, AControlName, ADataSource, ADataField);
}

TWinControl* TKxDynControlEngineDB::CreateDBListBoxControl(TComponent* AOwner, TWinControl* AParentControl,
                                                           const String& AControlName, TDataSource* ADataSource,
                                                           const String& ADataField, TStrings* AItems) {
  TWinControl* C = CreateDBWinControl(kxctDBListBox, AOwner, AParentControl, AControlName, ADataSource, ADataField);
  IntfCast<IKxDynControlItems>(C)->ControlSetItems(AItems);
  return C;
}

// Defines one creator for a kind that needs nothing after binding. The signatures must match the
// declarations in the header, where some of these methods are virtual and others are not.
#define KX_DB_PLAIN_CREATION(Method_, Kind_)                                                                 \
  TWinControl* TKxDynControlEngineDB::Method_(TComponent* AOwner, TWinControl* AParentControl,             \
                                              const String& AControlName, TDataSource* ADataSource,        \
                                              const String& ADataField) {                                  \
    return CreateDBWinControl(Kind_, AOwner, AParentControl, AControlName, ADataSource, ADataField);       \
  }
KX_DB_PLAIN_CREATION(CreateDBDateTimeControl, kxctDBDateTimeEdit)
KX_DB_PLAIN_CREATION(CreateDBDateControl, kxctDBDateEdit)
KX_DB_PLAIN_CREATION(CreateDBTimeControl, kxctDBTimeEdit)
KX_DB_PLAIN_CREATION(CreateDBCalculateControl, kxctDBCalculateEdit)
KX_DB_PLAIN_CREATION(CreateDBSpinControl, kxctDBSpinEdit)
KX_DB_PLAIN_CREATION(CreateDBDirectoryControl, kxctDBDirectoryEdit)
KX_DB_PLAIN_CREATION(CreateDBFileNameControl, kxctDBFileNameEdit)
#undef KX_DB_PLAIN_CREATION

TWinControl* TKxDynControlEngineDB::CreateDBGridControl(TComponent* AOwner, TWinControl* AParentControl,
                                                        const String& AControlName, TDataSource* ADataSource) {
  return CreateDBWinControl(kxctDBGrid, AOwner, AParentControl, AControlName, ADataSource, String());
}

TWinControl* TKxDynControlEngineDB::CreateDBNavigatorControl(TComponent* AOwner, TWinControl* AParentControl,
                                                             const String& AControlName, TDataSource* ADataSource) {
  return CreateDBWinControl(kxctDBNavigator, AOwner, AParentControl, AControlName, ADataSource, String());
}

TDataSource* TKxDynControlEngineDB::GetDataSourceFromDataComponent(TComponent* ADataComponent) {
  // A null component gives null, just like a component that is no data source. TKxDataSource
  // derives from TDataSource and is accepted as it is.
  return dynamic_cast<TDataSource*>(ADataComponent);
}

bool TKxDynControlEngineDB::SupportsDataComponent(TComponent* ADataComponent) {
  // Asks the virtual lookup, so an engine that overrides it to accept further components is
  // reflected here too. Null is ruled out first and never reaches the lookup from this method.
  return ADataComponent && GetDataSourceFromDataComponent(ADataComponent);
}

bool TKxDynControlEngineDB::CreateControlsFromDataComponentOnControl(TComponent* ADataComponent,
                                                                     TWinControl* AControl,
                                                                     TKxCreateDBFieldsOnControlOptions* AOptions) {
  // An unsuitable component is answered with false, while a data source that lacks a dataset, or
  // has a closed one, raises an exception in the call below.
  TDataSource* S = GetDataSourceFromDataComponent(ADataComponent);
  return S ? CreateControlsFromDataSourceOnControl(S, AControl, AOptions) : false;
}

bool TKxDynControlEngineDB::CreateControlsFromDataSourceOnControl(TDataSource* ADataSource, TWinControl* AControl,
                                                                  TKxCreateDBFieldsOnControlOptions* AOptions) {
  // The conditions are ordered so that the dataset is only asked for once the data source is known
  // to be there.
  if (!ADataSource || !ADataSource->DataSet() || !AControl) throw EQuillException(RsEUnassignedMultiple);
  TDataSet* D = ADataSource->DataSet();
  if (!D->Active()) throw EQuillException(RsEUnassignedDataSet);
  // Holds the default options for the length of this call when the caller passes none; options
  // passed in stay the caller's.
  std::unique_ptr<TKxCreateDBFieldsOnControlOptions> Own;
  if (!AOptions) {
    Own = std::make_unique<TKxCreateDBFieldsOnControlOptions>();
    AOptions = Own.get();
  }
  // Measured once, since the parent's font is the same for all fields.
  const Integer XWidth = FieldTextXWidth(AControl);
  // Panels are created in the dataset's field order. Returning true means the walk finished, even
  // if every field was invisible and skipped.
  for (Integer I = 0; I < D->FieldCount(); ++I) {
    TField* F = D->Fields()->Fields(I);
    if (!F->GetVisible() && !AOptions->ShowInvisibleFields) continue;
    TControl* C = CreateDBFieldControl(F, AControl, AControl, String(), ADataSource);
    // The control's own width after creation serves as the starting value and survives if no
    // sizing rule applies.
    C->SetWidth(FieldControlWidth(this, F, C->GetWidth(), XWidth, AOptions));
    // A field counts as read-only if either the whole dataset or the field itself refuses changes.
    // The property lookup comes last and guards the assignment, because not every control class
    // publishes ParentColor.
    if (AOptions->UseParentColorForReadOnly && (!D->CanModify() || F->GetReadOnly()) &&
        GetPropInfo(C, "ParentColor"))
      SetOrdProp(C, "ParentColor", 1);
    // Null if the control is not windowed; the panel call then gets no focus control.
    auto* FocusControl = dynamic_cast<TWinControl*>(C);
    // The ampersand makes the first letter of the label its keyboard accelerator, so a field
    // labelled "Name" is reached with Alt+N. Fields whose labels start with the same letter share
    // that key.
    TWinControl* Panel = GetDynControlEngine()->CreateLabelledPanel(
        AControl, AControl, String(), "&" + F->GetDisplayLabel(), FocusControl, AOptions->LabelOnTop,
        AOptions->LabelDefaultWidth);
    // The step applies to the finished panel, not to the control inside it, so it has to come
    // after the panel is built.
    ApplyFieldWidthStep(Panel, AOptions);
  }
  return true;
}

// Parent must not be null, since its font is read when the cast fails.
Integer FieldTextXWidth(TWinControl* Parent) {
  if (auto* Custom = dynamic_cast<TCustomControl*>(Parent)) return Custom->Canvas()->TextWidth("X");
  // A parent without a canvas of its own: measure in its font.
  TBitmap Scratch(1, 1);
  // Nothing is drawn, so a bitmap of one pixel is enough; only its canvas font matters. Without
  // this assignment the text would be measured in the bitmap's default font.
  Scratch.Canvas()->Font()->Assign(Parent->Font());
  return Scratch.Canvas()->TextWidth("X");
}

// With an X width of 7 and the default options, a field of size 30 gets 210, one of size 100 is
// cut from 700 to 300, and one of size 2 is raised from 14 to 20.
Integer FieldControlWidth(TKxDynControlEngineDB* Engine, TField* Field, Integer Current, Integer XWidth,
                          TKxCreateDBFieldsOnControlOptions* Options) {
  // A fixed width wins over everything, including the minimum and maximum below.
  if (Options->FieldDefaultWidth > 0) return Options->FieldDefaultWidth;
  Integer W = Current;
  if (Options->UseFieldSizeForWidth) {
    // Fields that report no size keep the current width, except memos, which take the maximum if
    // one is set.
    if (Field->GetSize() > 0)
      W = Field->GetSize() * XWidth;
    else if (SameText(Engine->GetFieldControlType(Field), kxctDBMemo) && Options->FieldMaxWidth > 0)
      W = Options->FieldMaxWidth;
  } else if (Field->GetDisplayWidth() > 0) {
    // The display width is consulted only when sizing by field size is switched off.
    W = XWidth * Field->GetDisplayWidth();
  }
  // A limit of 0 or less is switched off. The maximum is tested first, so if it is set below the
  // minimum it still wins: with maximum 10 and minimum 20, a width of 15 becomes 10.
  if (Options->FieldMaxWidth > 0 && Options->FieldMaxWidth < W)
    W = Options->FieldMaxWidth;
  else if (Options->FieldMinWidth > 0 && Options->FieldMinWidth > W)
    W = Options->FieldMinWidth;
  return W;
}

void ApplyFieldWidthStep(TWinControl* Panel, TKxCreateDBFieldsOnControlOptions* Options) {
  const Integer Step = Options->GetFieldWidthStep();
  // With a step of 50, a width of 210 gives 210 / 50 = 4, plus 1, times 50 = 250. A width of 200
  // is already a multiple and stays. The test for a positive step also keeps the remainder from
  // dividing by zero.
  if (Step > 0 && Panel->GetWidth() % Step != 0) Panel->SetWidth((Panel->GetWidth() / Step + 1) * Step);
}

// ---------------------------------------------------------------------------
// The default engine
// ---------------------------------------------------------------------------
namespace {
// A static inside a function is ready whenever it is first asked for, so engines may register
// during the start-up of other units in any order. The reference lets the functions below both
// read and replace the pointer, which does not own the engine.
TKxDynControlEngineDB*& DefaultEngine() {
  static TKxDynControlEngineDB* E = nullptr;
  return E;
}
}  // namespace

void SetDefaultDynControlEngineDB(TKxDynControlEngineDB* Engine) {
  if (Engine) DefaultEngine() = Engine;
}

TKxDynControlEngineDB* DefaultDynControlEngineDB() { return DefaultEngine(); }

void ClearDefaultDynControlEngineDB(TKxDynControlEngineDB* Engine) {
  // Compares first, so an engine that was already replaced can go away without disturbing its
  // successor. No earlier default is brought back: after A and then B were set, clearing B leaves
  // none.
  if (DefaultEngine() == Engine) DefaultEngine() = nullptr;
}

}  // namespace kx
