/*
 * Lets a database action query and move through a dataset without knowing whether it is bound to a
 * data source or a grid. After SetDatacomponent binds an engine, a query goes from the component
 * to its data source and on to the dataset through virtual lookups, so the grid engine redirects
 * them by overriding the first step. The engine list owns the instances it creates and searches
 * them by Supports. The record window takes its settings from an options object and, for a grid,
 * gets its controls from a callback. Registration takes effect only between InitUnit and
 * FinalUnit, while the list exists.
 */
#include "KxDBActionsEngine.h"

#include "KxDBActionsConst.h"
#include "TypInfo.h"
#include "Units.h"
#include "db/DBGrids.h"
#include "vcl/Forms.h"

namespace kx {

// ---------------------------------------------------------------------------
// Base engines
// ---------------------------------------------------------------------------
VCL_CLASS_EX(TKxDatabaseActionBaseEngine, TComponent, &DefaultFactory<TKxDatabaseActionBaseEngine>, (void)0)

TKxDatabaseActionBaseEngine::TKxDatabaseActionBaseEngine(TComponent* AOwner) : TComponent(AOwner) {}

// Moves the free notification from the old component to the new one. Binding the same component
// again skips the removal, and a null Value just unbinds the engine.
void TKxDatabaseActionBaseEngine::SetDatacomponent(TComponent* Value) {
  if (FDatacomponent && FDatacomponent != Value) FDatacomponent->RemoveFreeNotification(this);
  FDatacomponent = Value;
  if (Value) Value->FreeNotification(this);
}

// The base accepts no component, so a list search passes over an engine class that doesn't
// override this.
bool TKxDatabaseActionBaseEngine::Supports(TComponent*) { return false; }

// Every engine forgets a component that goes away, the dataset engines
// included: their dataset would otherwise dangle.
void TKxDatabaseActionBaseEngine::Notification(TComponent* AComponent, TOperation Operation) {
  TComponent::Notification(AComponent, Operation);
  // The call is virtual, so a dataset engine also clears its own FDataset here. Setting
  // FDatacomponent to null directly would leave that second pointer behind.
  if (Operation == opRemove && AComponent == FDatacomponent) SetDatacomponent(nullptr);
}

VCL_CLASS_EX(TKxDatabaseActionBaseDatasetEngine, TKxDatabaseActionBaseEngine,
             &DefaultFactory<TKxDatabaseActionBaseDatasetEngine>, (void)0)

void TKxDatabaseActionBaseDatasetEngine::SetDatacomponent(TComponent* Value) {
  // The base must run first, as it handles the notifications. FDataset then stays null unless
  // Supports accepts the component and it really is a TDataSet; with this class's own Supports,
  // which returns false, it is therefore null for every component.
  TKxDatabaseActionBaseEngine::SetDatacomponent(Value);
  FDataset = Value && Supports(Value) ? dynamic_cast<TDataSet*>(Value) : nullptr;
}

// ---------------------------------------------------------------------------
// The data source engine
// ---------------------------------------------------------------------------
VCL_CLASS_EX(TKxDatabaseActionBaseControlEngine, TKxDatabaseActionBaseEngine,
             &DefaultFactory<TKxDatabaseActionBaseControlEngine>, (void)0)

TKxDatabaseActionBaseControlEngine::TKxDatabaseActionBaseControlEngine(TComponent* AOwner)
    : TKxDatabaseActionBaseEngine(AOwner) {}

void TKxDatabaseActionBaseControlEngine::SetDatacomponent(TComponent* Value) {
  TKxDatabaseActionBaseEngine::SetDatacomponent(Value);
}

TDataSource* TKxDatabaseActionBaseControlEngine::DataSource() const {
  // The lookup methods are virtual and not const, so the cast is what lets this const accessor
  // reach the override of a derived engine.
  return const_cast<TKxDatabaseActionBaseControlEngine*>(this)->GetDataSource(FDatacomponent);
}

TDataSet* TKxDatabaseActionBaseControlEngine::DataSet() const {
  return const_cast<TKxDatabaseActionBaseControlEngine*>(this)->GetDataSet(FDatacomponent);
}

// Accepts data sources only; a null component fails the cast and gives false.
bool TKxDatabaseActionBaseControlEngine::Supports(TComponent* AComponent) {
  return dynamic_cast<TDataSource*>(AComponent) != nullptr;
}

TDataSource* TKxDatabaseActionBaseControlEngine::GetDataSource(TComponent* AComponent) {
  return dynamic_cast<TDataSource*>(AComponent);
}

// Goes through the virtual GetDataSource rather than casting by itself. That is why the grid
// engine gets the right dataset for all inherited queries and moves by overriding GetDataSource
// alone.
TDataSet* TKxDatabaseActionBaseControlEngine::GetDataSet(TComponent* AComponent) {
  TDataSource* S = GetDataSource(AComponent);
  return S ? S->DataSet() : nullptr;
}

bool TKxDatabaseActionBaseControlEngine::IsActive() {
  TDataSet* D = DataSet();
  return D && D->Active();
}

// Relies on the dataset's own RecordCount, so a count of 0 or below gives false, just as a missing
// dataset does.
bool TKxDatabaseActionBaseControlEngine::HasData() {
  TDataSet* D = DataSet();
  return D && D->RecordCount() > 0;
}

// A result of -1 means there is no dataset, which callers can tell from a dataset with 0 fields.
// RecordCount and RecNo use the same marker.
Integer TKxDatabaseActionBaseControlEngine::FieldCount() {
  TDataSet* D = DataSet();
  return D ? D->FieldCount() : -1;
}

Integer TKxDatabaseActionBaseControlEngine::RecordCount() {
  TDataSet* D = DataSet();
  return D ? D->RecordCount() : -1;
}

Integer TKxDatabaseActionBaseControlEngine::RecNo() {
  TDataSet* D = DataSet();
  return D ? D->RecNo() : -1;
}

// The dataset has a single CanModify flag for all changes. CanUpdate and CanDelete call this
// virtual method, so overriding it in a derived engine changes all three answers unless they are
// overridden too.
bool TKxDatabaseActionBaseControlEngine::CanInsert() {
  TDataSet* D = DataSet();
  return D && D->CanModify();
}

bool TKxDatabaseActionBaseControlEngine::CanUpdate() { return CanInsert(); }
bool TKxDatabaseActionBaseControlEngine::CanDelete() { return CanInsert(); }

bool TKxDatabaseActionBaseControlEngine::Eof() {
  TDataSet* D = DataSet();
  return D && D->Eof();
}

bool TKxDatabaseActionBaseControlEngine::Bof() {
  TDataSet* D = DataSet();
  return D && D->Bof();
}

bool TKxDatabaseActionBaseControlEngine::ControlsDisabled() {
  TDataSet* D = DataSet();
  return D && D->ControlsDisabled();
}

// Calls should be paired with EnableControls on the same dataset, because datasets count the
// nesting. The dataset is looked up anew in each call, so rebinding the engine in between would
// re-enable a different one.
void TKxDatabaseActionBaseControlEngine::DisableControls() {
  if (TDataSet* D = DataSet()) D->DisableControls();
}

void TKxDatabaseActionBaseControlEngine::EnableControls() {
  if (TDataSet* D = DataSet()) D->EnableControls();
}

// Counts both editing an existing record and inserting a new one; browsing or a closed dataset
// gives false.
bool TKxDatabaseActionBaseControlEngine::EditModeActive() {
  TDataSet* D = DataSet();
  return D && (D->State() == dsEdit || D->State() == dsInsert);
}

// Index is zero-based and is handed to the field list unchecked, so callers should keep it from 0
// to FieldCount() - 1.
TField* TKxDatabaseActionBaseControlEngine::FieldById(Integer Index) {
  TDataSet* D = DataSet();
  return D ? D->Fields()->Fields(Index) : nullptr;
}

TField* TKxDatabaseActionBaseControlEngine::FieldByName(const String& Name) {
  TDataSet* D = DataSet();
  return D ? D->FieldByName(Name) : nullptr;
}

void TKxDatabaseActionBaseControlEngine::FillFieldList(TStrings* List, bool OnlyVisible) {
  // Clearing comes before the dataset check, so without a dataset the caller gets an empty list
  // and not the names of an earlier one.
  List->Clear();
  TDataSet* D = DataSet();
  if (!D) return;
  for (Integer I = 0; I < D->FieldCount(); ++I) {
    const String Name = D->Fields()->Fields(I)->GetFieldName();
    // Visibility is asked by name through the virtual IsFieldVisible, so a derived engine can
    // apply its own rule here.
    if (!OnlyVisible || IsFieldVisible(Name)) List->Add(Name);
  }
}

void TKxDatabaseActionBaseControlEngine::First() {
  if (TDataSet* D = DataSet()) D->First();
}

void TKxDatabaseActionBaseControlEngine::Last() {
  if (TDataSet* D = DataSet()) D->Last();
}

// A negative Distance moves towards the first record: 5 goes five records forward, -1 goes one
// back.
void TKxDatabaseActionBaseControlEngine::MoveBy(Integer Distance) {
  if (TDataSet* D = DataSet()) D->MoveBy(Distance);
}

// False means a hidden field or no dataset. An unknown name doesn't give false, since FieldByName
// raises the dataset's error first.
bool TKxDatabaseActionBaseControlEngine::IsFieldVisible(const String& Name) {
  TField* F = FieldByName(Name);
  return F && F->GetVisible();
}

bool TKxDatabaseActionBaseControlEngine::IsFieldReadOnly(const String& Name) {
  TField* F = FieldByName(Name);
  return F && F->GetReadOnly();
}

// Passes an empty callback, so ShowRecordDialog leaves the dialog's own way of building controls
// in place.
void TKxDatabaseActionBaseControlEngine::ShowSingleRecordWindow(TKxShowSingleRecordWindowOptions* Options) {
  ShowRecordDialog(Options, TKxCreateDataControlsEvent());
}

void TKxDatabaseActionBaseControlEngine::ShowRecordDialog(TKxShowSingleRecordWindowOptions* Options,
                                                          const TKxCreateDataControlsEvent& OnCreate) {
  TKxDynControlDataSourceEditDialog Dialog;
  if (Options) Options->SetOptionsToDialog(&Dialog);
  TKxDynControlEngineDB* D = Dialog.GetDynControlEngineDB();
  // A component the dialog's control engine can handle itself is passed as it is; otherwise the
  // dialog gets the data source behind it, which for a grid engine is the grid's.
  if (D && D->SupportsDataComponent(FDatacomponent))
    Dialog.SetDataComponent(FDatacomponent);
  else
    Dialog.SetDataComponent(DataSource());
  // Must be set before ShowDialog. An empty OnCreate isn't assigned, so whatever the dialog
  // already holds stays.
  if (OnCreate) Dialog.OnCreateDataControlsEvent = OnCreate;
  Dialog.ShowDialog();
}

// ---------------------------------------------------------------------------
// The grid engine
// ---------------------------------------------------------------------------
VCL_CLASS_EX(TKxDatabaseActionDBGridControlEngine, TKxDatabaseActionBaseControlEngine,
             &DefaultFactory<TKxDatabaseActionDBGridControlEngine>, (void)0)

TKxDatabaseActionDBGridControlEngine::TKxDatabaseActionDBGridControlEngine(TComponent* AOwner)
    : TKxDatabaseActionBaseControlEngine(AOwner) {}

TCustomDBGrid* TKxDatabaseActionDBGridControlEngine::GetCustomDBGrid(TComponent* AComponent) {
  return dynamic_cast<TCustomDBGrid*>(AComponent);
}

TCustomDBGrid* TKxDatabaseActionDBGridControlEngine::Grid() const {
  return const_cast<TKxDatabaseActionDBGridControlEngine*>(this)->GetCustomDBGrid(FDatacomponent);
}

// Uses the virtual GetCustomDBGrid, so a derived engine that finds its grid in another way only
// needs to override that method.
bool TKxDatabaseActionDBGridControlEngine::Supports(TComponent* AComponent) {
  return GetCustomDBGrid(AComponent) != nullptr;
}

TField* TKxDatabaseActionDBGridControlEngine::GetSelectedField() {
  TCustomDBGrid* G = Grid();
  return G ? G->SelectedField() : nullptr;
}

// Replaces the first step of the inherited lookup: the component is a grid here, and its data
// source may itself be null.
TDataSource* TKxDatabaseActionDBGridControlEngine::GetDataSource(TComponent* AComponent) {
  TCustomDBGrid* G = GetCustomDBGrid(AComponent);
  return G ? G->DataSource() : nullptr;
}

Integer TKxDatabaseActionDBGridControlEngine::SelectedRowsCount() {
  TCustomDBGrid* G = Grid();
  return G ? G->SelectedRows()->Count() : 0;
}

bool TKxDatabaseActionDBGridControlEngine::GotoSelectedRow(Integer Index) {
  // Without a grid the count is 0, so every index fails here. Passing this test therefore proves
  // that Grid() below isn't null. With three selected rows, indexes 0 to 2 pass and 3 is refused.
  if (Index < 0 || Index >= SelectedRowsCount()) return false;
  TDataSet* D = DataSet();
  if (!D || !D->Active()) return false;
  D->GotoBookmark(Grid()->SelectedRows()->Items(Index));
  return true;
}

void TKxDatabaseActionDBGridControlEngine::ShowSingleRecordWindow(TKxShowSingleRecordWindowOptions* Options) {
  // The lambda captures this engine, so the engine must stay alive until ShowRecordDialog returns.
  ShowRecordDialog(Options, TKxCreateDataControlsEvent([this](TKxDynControlEngineDB* E, TWinControl* P,
                                                              TKxCreateDBFieldsOnControlOptions* O) {
                     OnCreateDataControls(E, P, O);
                   }));
}

void TKxDatabaseActionDBGridControlEngine::OnCreateDataControls(TKxDynControlEngineDB* ADynControlEngineDB,
                                                                TWinControl* AParentControl,
                                                                TKxCreateDBFieldsOnControlOptions* AFieldCreateOptions) {
  TCustomDBGrid* G = Grid();
  if (!G) return;
  // Measured once on the parent control and reused for the width of each field's control.
  const Integer XWidth = FieldTextXWidth(AParentControl);
  TDataSet* D = DataSet();
  TDBGridColumns* Columns = G->Columns();
  for (Integer I = 0; I < Columns->Count(); ++I) {
    TColumn* Column = Columns->Items(I);
    TField* F = Column->Field();
    // ShowInvisibleFields brings back hidden columns, but a column without a field is skipped
    // regardless, as there is nothing to bind a control to.
    if ((!Column->Visible() && !AFieldCreateOptions->ShowInvisibleFields) || !F) continue;
    TControl* C = ADynControlEngineDB->CreateDBFieldControl(F, AParentControl, AParentControl, String(), DataSource());
    if (IsFieldReadOnly(F->GetFieldName())) C->SetEnabled(false);
    C->SetWidth(FieldControlWidth(ADynControlEngineDB, F, C->GetWidth(), XWidth, AFieldCreateOptions));
    // Applies when either the whole dataset or just this field is read-only. The property is
    // looked up by name first because not every control class publishes ParentColor, and
    // SetOrdProp needs it to exist.
    if (AFieldCreateOptions->UseParentColorForReadOnly && ((D && !D->CanModify()) || F->GetReadOnly()) &&
        GetPropInfo(C, "ParentColor"))
      SetOrdProp(C, "ParentColor", 1);
    // The label always stands above the control here, whatever the options say.
    TWinControl* Panel = ADynControlEngineDB->GetDynControlEngine()->CreateLabelledPanel(
        AParentControl, AParentControl, String(), "&" + Column->Title()->Caption(), dynamic_cast<TWinControl*>(C),
        true, 0);
    // The step is applied to the panel, which holds both label and control, and so comes after the
    // panel is created.
    ApplyFieldWidthStep(Panel, AFieldCreateOptions);
  }
}

// ---------------------------------------------------------------------------
// The engine list
// ---------------------------------------------------------------------------
VCL_CLASS(TKxDatabaseActionEngineList, TList)

TKxDatabaseActionEngineList::~TKxDatabaseActionEngineList() {
  // The engines were created without an owner, so the list has to delete them. Clear then drops
  // the stale pointers before the base destructor runs.
  for (Integer I = Count() - 1; I >= 0; --I) delete Engines(I);
  Clear();
}

void TKxDatabaseActionEngineList::RegisterEngine(TClass AEngineClass) {
  // Checking the ancestry first is what makes the static_cast below valid. For a class TButton the
  // message reads "TButton is not a database action engine class".
  if (!AEngineClass || !AEngineClass->InheritsFrom(TKxDatabaseActionBaseEngine::StaticClass()))
    throw EQuillException(Format(RsEDBActionEngineClass, {AEngineClass ? AEngineClass->Name : String("nil")}));
  Add(static_cast<TKxDatabaseActionBaseEngine*>(AEngineClass->CreateComponent(nullptr)));
}

// Dataset engines share this list, so the cast filters them out before Supports is asked. The
// result still belongs to the list and must not be deleted by the caller; it is null when no
// engine accepts the component.
TKxDatabaseActionBaseControlEngine* TKxDatabaseActionEngineList::GetControlEngine(TComponent* AComponent) const {
  for (Integer I = 0; I < Count(); ++I)
    if (auto* E = dynamic_cast<TKxDatabaseActionBaseControlEngine*>(Engines(I)); E && E->Supports(AComponent))
      return E;
  return nullptr;
}

// InitUnit registers control engines only, so this returns null until a dataset engine whose
// Supports accepts the component has been registered.
TKxDatabaseActionBaseDatasetEngine* TKxDatabaseActionEngineList::GetDatasetEngine(TComponent* AComponent) const {
  for (Integer I = 0; I < Count(); ++I)
    if (auto* E = dynamic_cast<TKxDatabaseActionBaseDatasetEngine*>(Engines(I)); E && E->Supports(AComponent))
      return E;
  return nullptr;
}

// ---------------------------------------------------------------------------
// Record window options
// ---------------------------------------------------------------------------
VCL_CLASS_EX(TKxShowSingleRecordWindowOptions, TPersistent, &DefaultFactory<TKxShowSingleRecordWindowOptions>, {
  using O = TKxShowSingleRecordWindowOptions;
  Published<O>(Rec)
      .Prop("DialogCaption", &O::DialogCaption)
      .Prop("PostButtonCaption", &O::PostButtonCaption)
      .Prop("CancelButtonCaption", &O::CancelButtonCaption)
      .Prop("CloseButtonCaption", &O::CloseButtonCaption)
      .Prop("BorderStyle", &O::BorderStyle).Default(bsDialog)
      .Prop("Position", &O::Position).Default(poScreenCenter)
      .Prop("Top", &O::Top).Default(0)
      .Prop("Left", &O::Left).Default(0)
      .Prop("Width", &O::Width).Default(640)
      .Prop("Height", &O::Height).Default(480)
      .Prop("ArrangeConstraints", &O::GetArrangeConstraints, &O::SetArrangeConstraints)
      .Prop("ArrangeSettings", &O::GetArrangeSettings, &O::SetArrangeSettings)
      .Prop("FieldCreateOptions", &O::GetFieldCreateOptions, &O::SetFieldCreateOptions);
})

TKxShowSingleRecordWindowOptions::TKxShowSingleRecordWindowOptions()
    : PostButtonCaption(RsSRWPostButtonCaption),
      CancelButtonCaption(RsSRWCancelButtonCaption),
      CloseButtonCaption(RsSRWCloseButtonCaption),
      FArrangeSettings(new TKxRecordDialogArrangeSettings),
      FArrangeConstraints(new TKxRecordDialogArrangeConstraints),
      FFieldCreateOptions(new TKxCreateDBFieldsOnControlOptions) {}

TKxShowSingleRecordWindowOptions::~TKxShowSingleRecordWindowOptions() {
  delete FFieldCreateOptions;
  delete FArrangeConstraints;
  delete FArrangeSettings;
}

void TKxShowSingleRecordWindowOptions::Assign(TPersistent* Source) {
  auto* S = dynamic_cast<TKxShowSingleRecordWindowOptions*>(Source);
  // A source of another class, or null, is left to TPersistent, which reports the failed
  // assignment.
  if (!S) return TPersistent::Assign(Source);
  DialogCaption = S->DialogCaption;
  PostButtonCaption = S->PostButtonCaption;
  CancelButtonCaption = S->CancelButtonCaption;
  CloseButtonCaption = S->CloseButtonCaption;
  BorderStyle = S->BorderStyle;
  Position = S->Position;
  Top = S->Top;
  Left = S->Left;
  Width = S->Width;
  Height = S->Height;
  // The setters copy the contents into this object's own nested objects. Copying the pointers
  // instead would make both destructors delete the same objects.
  SetArrangeConstraints(S->FArrangeConstraints);
  SetArrangeSettings(S->FArrangeSettings);
  SetFieldCreateOptions(S->FFieldCreateOptions);
}

void TKxShowSingleRecordWindowOptions::SetOptionsToDialog(TKxDynControlDataSourceEditDialog* Dialog) {
  if (!Dialog) return;
  Dialog->DialogCaption = DialogCaption;
  Dialog->PostButtonCaption = PostButtonCaption;
  Dialog->CancelButtonCaption = CancelButtonCaption;
  Dialog->CloseButtonCaption = CloseButtonCaption;
  Dialog->Position = Position;
  Dialog->BorderStyle = BorderStyle;
  Dialog->Top = Top;
  Dialog->Left = Left;
  Dialog->Width = Width;
  Dialog->Height = Height;
  // The three nested objects are passed by pointer, and this object goes on owning them.
  Dialog->SetArrangeConstraints(FArrangeConstraints);
  Dialog->SetArrangeSettings(FArrangeSettings);
  Dialog->SetFieldCreateOptions(FFieldCreateOptions);
}

// ---------------------------------------------------------------------------
// Registration
// ---------------------------------------------------------------------------
namespace {
// Returns a reference to the pointer, so InitUnit and FinalUnit can replace the list itself
// through it. It is null until InitUnit runs.
TKxDatabaseActionEngineList*& EngineList() {
  static TKxDatabaseActionEngineList* L = nullptr;
  return L;
}

void InitUnit() {
  // The list must exist before the two calls below, because RegisterActionEngine silently ignores
  // a class while there is none.
  EngineList() = new TKxDatabaseActionEngineList;
  RegisterActionEngine(TKxDatabaseActionBaseControlEngine::StaticClass());
  RegisterActionEngine(TKxDatabaseActionDBGridControlEngine::StaticClass());
}

void FinalUnit() {
  delete EngineList();
  // Resetting the pointer makes later callers see null, and a late registration is ignored instead
  // of reaching a deleted list.
  EngineList() = nullptr;
}
}  // namespace

TKxDatabaseActionEngineList* RegisteredDatabaseActionEngineList() { return EngineList(); }

void RegisterActionEngine(TClass AEngineClass) {
  if (EngineList()) EngineList()->RegisterEngine(AEngineClass);
}

VCL_UNIT(KxDBActionsEngine, "", InitUnit, FinalUnit)

}  // namespace kx
