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

void TKxDatabaseActionBaseEngine::SetDatacomponent(TComponent* Value) {
  if (FDatacomponent && FDatacomponent != Value) FDatacomponent->RemoveFreeNotification(this);
  FDatacomponent = Value;
  if (Value) Value->FreeNotification(this);
}

bool TKxDatabaseActionBaseEngine::Supports(TComponent*) { return false; }

// Every engine forgets a component that goes away, the dataset engines
// included: their dataset would otherwise dangle.
void TKxDatabaseActionBaseEngine::Notification(TComponent* AComponent, TOperation Operation) {
  TComponent::Notification(AComponent, Operation);
  if (Operation == opRemove && AComponent == FDatacomponent) SetDatacomponent(nullptr);
}

VCL_CLASS_EX(TKxDatabaseActionBaseDatasetEngine, TKxDatabaseActionBaseEngine,
             &DefaultFactory<TKxDatabaseActionBaseDatasetEngine>, (void)0)

void TKxDatabaseActionBaseDatasetEngine::SetDatacomponent(TComponent* Value) {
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
  FDatasource = GetDataSource(Value);
  FDataset = GetDataSet(Value);
}

bool TKxDatabaseActionBaseControlEngine::Supports(TComponent* AComponent) {
  return dynamic_cast<TDataSource*>(AComponent) != nullptr;
}

TDataSource* TKxDatabaseActionBaseControlEngine::GetDataSource(TComponent* AComponent) {
  return dynamic_cast<TDataSource*>(AComponent);
}

TDataSet* TKxDatabaseActionBaseControlEngine::GetDataSet(TComponent* AComponent) {
  TDataSource* S = GetDataSource(AComponent);
  return S ? S->DataSet() : nullptr;
}

bool TKxDatabaseActionBaseControlEngine::IsActive() { return FDataset && FDataset->Active(); }
bool TKxDatabaseActionBaseControlEngine::HasData() { return FDataset && FDataset->RecordCount() > 0; }
Integer TKxDatabaseActionBaseControlEngine::FieldCount() { return FDataset ? FDataset->FieldCount() : -1; }
Integer TKxDatabaseActionBaseControlEngine::RecordCount() { return FDataset ? FDataset->RecordCount() : -1; }
Integer TKxDatabaseActionBaseControlEngine::RecNo() { return FDataset ? FDataset->RecNo() : -1; }
bool TKxDatabaseActionBaseControlEngine::CanInsert() { return FDataset && FDataset->CanModify(); }
bool TKxDatabaseActionBaseControlEngine::CanUpdate() { return FDataset && FDataset->CanModify(); }
bool TKxDatabaseActionBaseControlEngine::CanDelete() { return FDataset && FDataset->CanModify(); }
bool TKxDatabaseActionBaseControlEngine::Eof() { return FDataset && FDataset->Eof(); }
bool TKxDatabaseActionBaseControlEngine::Bof() { return FDataset && FDataset->Bof(); }
bool TKxDatabaseActionBaseControlEngine::ControlsDisabled() { return FDataset && FDataset->ControlsDisabled(); }

void TKxDatabaseActionBaseControlEngine::DisableControls() {
  if (FDataset) FDataset->DisableControls();
}

void TKxDatabaseActionBaseControlEngine::EnableControls() {
  if (FDataset) FDataset->EnableControls();
}

bool TKxDatabaseActionBaseControlEngine::EditModeActive() {
  return FDataset && (FDataset->State() == dsEdit || FDataset->State() == dsInsert);
}

TField* TKxDatabaseActionBaseControlEngine::FieldById(Integer Index) {
  return FDataset ? FDataset->Fields()->Fields(Index) : nullptr;
}

TField* TKxDatabaseActionBaseControlEngine::FieldByName(const String& Name) {
  return FDataset ? FDataset->FieldByName(Name) : nullptr;
}

void TKxDatabaseActionBaseControlEngine::FillFieldList(TStrings* List, bool OnlyVisible) {
  List->Clear();
  if (!FDataset) return;
  for (Integer I = 0; I < FDataset->FieldCount(); ++I) {
    const String Name = FDataset->Fields()->Fields(I)->GetFieldName();
    if (!OnlyVisible || IsFieldVisible(Name)) List->Add(Name);
  }
}

void TKxDatabaseActionBaseControlEngine::First() {
  if (FDataset) FDataset->First();
}

void TKxDatabaseActionBaseControlEngine::Last() {
  if (FDataset) FDataset->Last();
}

void TKxDatabaseActionBaseControlEngine::MoveBy(Integer Distance) {
  if (FDataset) FDataset->MoveBy(Distance);
}

bool TKxDatabaseActionBaseControlEngine::IsFieldVisible(const String& Name) {
  TField* F = FieldByName(Name);
  return F && F->GetVisible();
}

bool TKxDatabaseActionBaseControlEngine::IsFieldReadOnly(const String& Name) {
  TField* F = FieldByName(Name);
  return F && F->GetReadOnly();
}

void TKxDatabaseActionBaseControlEngine::ShowSingleRecordWindow(TKxShowSingleRecordWindowOptions* Options) {
  ShowRecordDialog(Options, TKxCreateDataControlsEvent());
}

void TKxDatabaseActionBaseControlEngine::ShowRecordDialog(TKxShowSingleRecordWindowOptions* Options,
                                                          const TKxCreateDataControlsEvent& OnCreate) {
  TKxDynControlDataSourceEditDialog Dialog;
  if (Options) Options->SetOptionsToDialog(&Dialog);
  TKxDynControlEngineDB* D = Dialog.GetDynControlEngineDB();
  if (D && D->SupportsDataComponent(FDatacomponent))
    Dialog.SetDataComponent(FDatacomponent);
  else
    Dialog.SetDataComponent(FDatasource);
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

void TKxDatabaseActionDBGridControlEngine::SetDatacomponent(TComponent* Value) {
  TKxDatabaseActionBaseControlEngine::SetDatacomponent(Value);
  FDBGrid = GetCustomDBGrid(Value);
}

bool TKxDatabaseActionDBGridControlEngine::Supports(TComponent* AComponent) {
  return GetCustomDBGrid(AComponent) != nullptr;
}

TField* TKxDatabaseActionDBGridControlEngine::GetSelectedField() {
  return FDBGrid ? FDBGrid->SelectedField() : nullptr;
}

TDataSource* TKxDatabaseActionDBGridControlEngine::GetDataSource(TComponent* AComponent) {
  TCustomDBGrid* G = GetCustomDBGrid(AComponent);
  return G ? G->DataSource() : nullptr;
}

Integer TKxDatabaseActionDBGridControlEngine::SelectedRowsCount() {
  return FDBGrid ? FDBGrid->SelectedRows()->Count() : 0;
}

bool TKxDatabaseActionDBGridControlEngine::GotoSelectedRow(Integer Index) {
  if (Index < 0 || Index >= SelectedRowsCount()) return false;
  TDataSet* D = DataSet();
  if (!D || !D->Active()) return false;
  D->GotoBookmark(FDBGrid->SelectedRows()->Items(Index));
  return true;
}

void TKxDatabaseActionDBGridControlEngine::ShowSingleRecordWindow(TKxShowSingleRecordWindowOptions* Options) {
  ShowRecordDialog(Options, TKxCreateDataControlsEvent([this](TKxDynControlEngineDB* E, TWinControl* P,
                                                              TKxCreateDBFieldsOnControlOptions* O) {
                     OnCreateDataControls(E, P, O);
                   }));
}

void TKxDatabaseActionDBGridControlEngine::OnCreateDataControls(TKxDynControlEngineDB* ADynControlEngineDB,
                                                                TWinControl* AParentControl,
                                                                TKxCreateDBFieldsOnControlOptions* AFieldCreateOptions) {
  if (!FDBGrid) return;
  const Integer XWidth = FieldTextXWidth(AParentControl);
  TDataSet* D = DataSource() ? DataSource()->DataSet() : nullptr;
  TDBGridColumns* Columns = FDBGrid->Columns();
  for (Integer I = 0; I < Columns->Count(); ++I) {
    TColumn* Column = Columns->Items(I);
    TField* F = Column->Field();
    if ((!Column->Visible() && !AFieldCreateOptions->ShowInvisibleFields) || !F) continue;
    TControl* C = ADynControlEngineDB->CreateDBFieldControl(F, AParentControl, AParentControl, String(), DataSource());
    if (IsFieldReadOnly(F->GetFieldName())) C->SetEnabled(false);
    C->SetWidth(FieldControlWidth(ADynControlEngineDB, F, C->GetWidth(), XWidth, AFieldCreateOptions));
    if (AFieldCreateOptions->UseParentColorForReadOnly && ((D && !D->CanModify()) || F->GetReadOnly()) &&
        GetPropInfo(C, "ParentColor"))
      SetOrdProp(C, "ParentColor", 1);
    // The label always stands above the control here, whatever the options say.
    TWinControl* Panel = ADynControlEngineDB->GetDynControlEngine()->CreateLabelledPanel(
        AParentControl, AParentControl, String(), "&" + Column->Title()->Caption(), dynamic_cast<TWinControl*>(C),
        true, 0);
    ApplyFieldWidthStep(Panel, AFieldCreateOptions);
  }
}

// ---------------------------------------------------------------------------
// The engine list
// ---------------------------------------------------------------------------
VCL_CLASS(TKxDatabaseActionEngineList, TList)

TKxDatabaseActionEngineList::~TKxDatabaseActionEngineList() {
  for (Integer I = Count() - 1; I >= 0; --I) delete Engines(I);
  Clear();
}

void TKxDatabaseActionEngineList::RegisterEngine(TClass AEngineClass) {
  if (!AEngineClass || !AEngineClass->InheritsFrom(TKxDatabaseActionBaseEngine::StaticClass()))
    throw EQuillException(Format(RsEDBActionEngineClass, {AEngineClass ? AEngineClass->Name : String("nil")}));
  Add(static_cast<TKxDatabaseActionBaseEngine*>(AEngineClass->CreateComponent(nullptr)));
}

TKxDatabaseActionBaseControlEngine* TKxDatabaseActionEngineList::GetControlEngine(TComponent* AComponent) const {
  for (Integer I = 0; I < Count(); ++I)
    if (auto* E = dynamic_cast<TKxDatabaseActionBaseControlEngine*>(Engines(I)); E && E->Supports(AComponent))
      return E;
  return nullptr;
}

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
      FArrangeSettings(new TKxArrangeSettings),
      FArrangeConstraints(new TSizeConstraints(nullptr)),
      FFieldCreateOptions(new TKxCreateDBFieldsOnControlOptions) {
  SetRecordDialogLayoutDefaults(FArrangeConstraints, FArrangeSettings);
}

TKxShowSingleRecordWindowOptions::~TKxShowSingleRecordWindowOptions() {
  delete FFieldCreateOptions;
  delete FArrangeConstraints;
  delete FArrangeSettings;
}

void TKxShowSingleRecordWindowOptions::Assign(TPersistent* Source) {
  auto* S = dynamic_cast<TKxShowSingleRecordWindowOptions*>(Source);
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
  Dialog->SetArrangeConstraints(FArrangeConstraints);
  Dialog->SetArrangeSettings(FArrangeSettings);
  Dialog->SetFieldCreateOptions(FFieldCreateOptions);
}

// ---------------------------------------------------------------------------
// Registration
// ---------------------------------------------------------------------------
namespace {
TKxDatabaseActionEngineList*& EngineList() {
  static TKxDatabaseActionEngineList* L = nullptr;
  return L;
}

void InitUnit() {
  EngineList() = new TKxDatabaseActionEngineList;
  RegisterActionEngine(TKxDatabaseActionBaseControlEngine::StaticClass());
  RegisterActionEngine(TKxDatabaseActionDBGridControlEngine::StaticClass());
}

void FinalUnit() {
  delete EngineList();
  EngineList() = nullptr;
}
}  // namespace

TKxDatabaseActionEngineList* RegisteredDatabaseActionEngineList() { return EngineList(); }

void RegisterActionEngine(TClass AEngineClass) {
  if (EngineList()) EngineList()->RegisterEngine(AEngineClass);
}

VCL_UNIT(KxDBActionsEngine, "", InitUnit, FinalUnit)

}  // namespace kx
