/*
 * Implements toolbar and menu actions that work on the dataset behind a data component.
 * SetDataComponent gives an action its own control engine, looked up in the registered engine
 * list, and nearly everything else goes through that engine. The update cycle calls UpdateTarget,
 * which turns engine answers such as open, at end or in edit mode into the Enabled state.
 * ExecuteTarget usually runs the base version first, so user events fire, and then does the
 * action's own work on the engine or straight on the dataset. The larger actions build a parameter
 * dialog, read its values after it closes and apply them with the controls disabled. At unit start
 * a hook is set that supplies the record edit dialog with its button actions.
 */
#include "KxDBActions.h"

#include <cmath>
#include <limits>

#include "KxDBActionsConst.h"
#include "KxDialogs.h"
#include "KxParameterList.h"
#include "TypInfo.h"
#include "Units.h"
#include "db/DBConsts.h"
#include "vcl/Clipbrd.h"

namespace kx {

namespace {
// Keeps the engine's controls disabled for a scope, also when it throws.
class TEngineControlsGuard {
 public:
  // The engine is used without a null check here and in the destructor, so callers test
  // ControlEngine() before they build a guard.
  explicit TEngineControlsGuard(TKxDatabaseActionBaseControlEngine* E) : FEngine(E) { FEngine->DisableControls(); }
  ~TEngineControlsGuard() { FEngine->EnableControls(); }
  // A copy would run the destructor twice for one DisableControls and unbalance the pair.
  TEngineControlsGuard(const TEngineControlsGuard&) = delete;
  TEngineControlsGuard& operator=(const TEngineControlsGuard&) = delete;

 private:
  // Not owned; the engine has to outlive the guard.
  TKxDatabaseActionBaseControlEngine* FEngine;
};

// Converts with the fraction cut off and pins values outside the range to the nearest end. The
// comparison comes before the cast because casting an out-of-range Double to an integer is
// undefined in C++.
Integer ClampToInteger(Double V) {
  if (V >= Double(std::numeric_limits<Integer>::max())) return std::numeric_limits<Integer>::max();
  if (V <= Double(std::numeric_limits<Integer>::min())) return std::numeric_limits<Integer>::min();
  return Integer(V);
}
}  // namespace

// ---------------------------------------------------------------------------
// TKxDatabaseActionList
// ---------------------------------------------------------------------------
VCL_CLASS_EX(TKxDatabaseActionList, TActionList, &DefaultFactory<TKxDatabaseActionList>, {
  using L = TKxDatabaseActionList;
  RegisterEventType("TKxChangeDataComponent", TKxChangeDataComponent::Signature());
  Published<L>(Rec)
      .Prop("DataComponent", &L::GetDataComponent, &L::SetDataComponent)
      .Prop("OnChangeDataComponent", &L::OnChangeDataComponent);
})

void TKxDatabaseActionList::SetDataComponent(TComponent* Value) {
  // An unchanged component ends here, so neither the actions nor the event see it. The action's
  // own SetDataComponent has no such test and rebuilds its engines.
  if (Value == FDataComponent) return;
  FDataComponent = Value;
  // Asks the component to report its destruction, which arrives in Notification below.
  if (Value) Value->FreeNotification(this);
  // The list may hold ordinary actions too; the cast passes over them.
  for (Integer I = 0; I < ActionCount(); ++I)
    if (auto* A = dynamic_cast<TKxDatabaseBaseAction*>(Actions(I))) A->SetDataComponent(Value);
  // Fires last, when the database actions in the list are already bound to the new component.
  if (OnChangeDataComponent) OnChangeDataComponent(Value);
}

void TKxDatabaseActionList::Notification(TComponent* AComponent, TOperation Operation) {
  TActionList::Notification(AComponent, Operation);
  // Going through SetDataComponent rather than just clearing the field also makes the actions let
  // go of the dying component.
  if (Operation == opRemove && AComponent == FDataComponent) SetDataComponent(nullptr);
}

// ---------------------------------------------------------------------------
// TKxDatabaseBaseAction
// ---------------------------------------------------------------------------
VCL_CLASS_EX(TKxDatabaseBaseAction, TAction, &DefaultFactory<TKxDatabaseBaseAction>, {
  using A = TKxDatabaseBaseAction;
  RegisterEventType("TKxDatabaseExecuteEvent", TKxDatabaseExecuteEvent::Signature());
  RegisterEventType("TKxDatabaseExecuteDataSourceEvent", TKxDatabaseExecuteDataSourceEvent::Signature());
  Published<A>(Rec)
      .Prop("OnChangeDataComponent", &A::OnChangeDataComponent)
      .Prop("OnExecute", &A::OnExecute)
      .Prop("OnExecuteDataSource", &A::OnExecuteDataSource)
      .Prop("DataComponent", &A::GetDataComponent, &A::SetDataComponent);
})

TKxDatabaseBaseAction::TKxDatabaseBaseAction(TComponent* AOwner) : TAction(AOwner) {
  // An action created with a database action list as its owner starts with that list's component.
  // With another owner it has no engine until SetDataComponent is called.
  if (auto* L = dynamic_cast<TKxDatabaseActionList*>(AOwner)) SetDataComponent(L->GetDataComponent());
}

// The engines are created without an owner, so nobody else deletes them.
TKxDatabaseBaseAction::~TKxDatabaseBaseAction() { FreeEngines(); }

// Clears the pointers as well as deleting, because DataSet() and DatasetEngine() read a null
// pointer as "no engine" and SetDataComponent may find no replacement.
void TKxDatabaseBaseAction::FreeEngines() {
  delete FDatasetEngine;
  FDatasetEngine = nullptr;
  delete FControlEngine;
  FControlEngine = nullptr;
}

// Rebinds the action: drop the old engines, find the engine class for the new component, create an
// instance and bind it. If no class is found the action stays without an engine, and Update then
// disables it.
void TKxDatabaseBaseAction::SetDataComponent(TComponent* Value) {
  // Only a component that is really being replaced loses its registration; setting the same one
  // again keeps it.
  if (FDataComponent && FDataComponent != Value) FDataComponent->RemoveFreeNotification(this);
  FDataComponent = Value;
  if (Value) Value->FreeNotification(this);
  FreeEngines();
  if (TKxDatabaseActionEngineList* List = RegisteredDatabaseActionEngineList()) {
    // The registered engines only choose the class: every action works with
    // an engine of its own, so two actions never share one.
    if (TKxDatabaseActionBaseControlEngine* Found = List->GetControlEngine(Value)) {
      // Creates a new object of the class of the engine found. The null owner leaves its deletion
      // to FreeEngines.
      FControlEngine = static_cast<TKxDatabaseActionBaseControlEngine*>(Found->ClassType()->CreateComponent(nullptr));
      // Must come before DatasetEngine(), which asks this engine for the dataset.
      FControlEngine->SetDatacomponent(Value);
      // Called for its side effect of creating the dataset engine now. Later calls check it again,
      // since the dataset can change.
      DatasetEngine();
    }
  }
  // Fires also for a null or unchanged component and when no engine was found, so handlers must
  // not count on ControlEngine() being set.
  if (OnChangeDataComponent) OnChangeDataComponent(Value);
}

// Returns the cached engine while it is bound to the current dataset and otherwise replaces it,
// which is why the field is mutable. If a data source moves from one dataset to another, the next
// call deletes the first engine and creates one for the second. Callers should therefore not keep
// the pointer for later.
TKxDatabaseActionBaseDatasetEngine* TKxDatabaseBaseAction::DatasetEngine() const {
  TDataSet* D = DataSet();
  if (FDatasetEngine && D && FDatasetEngine->Datacomponent() == D) return FDatasetEngine;
  // Reached when the dataset changed or is gone, so an engine bound to a former dataset is not
  // kept.
  delete FDatasetEngine;
  FDatasetEngine = nullptr;
  TKxDatabaseActionEngineList* List = RegisteredDatabaseActionEngineList();
  if (!D || !List) return nullptr;
  // When no engine class fits the dataset the result is null, and the search is repeated on the
  // next call.
  if (TKxDatabaseActionBaseDatasetEngine* Found = List->GetDatasetEngine(D)) {
    FDatasetEngine = static_cast<TKxDatabaseActionBaseDatasetEngine*>(Found->ClassType()->CreateComponent(nullptr));
    FDatasetEngine->SetDatacomponent(D);
  }
  return FDatasetEngine;
}

bool TKxDatabaseBaseAction::Update() {
  const bool Handled = TAction::Update();
  // An action that has an engine but was not handled keeps its present state.
  if (!Handled && !FControlEngine) SetEnabledState(false);
  return Handled;
}

void TKxDatabaseBaseAction::Notification(TComponent* AComponent, TOperation Operation) {
  TAction::Notification(AComponent, Operation);
  // Passing null frees the engines that were bound to the component being destroyed.
  if (Operation == opRemove && AComponent == FDataComponent) SetDataComponent(nullptr);
}

void TKxDatabaseBaseAction::SetEnabledState(bool Value) {
  if (GetEnabled() != Value) SetEnabled(Value);
}

// The loosest rule: a closed dataset is enough. Descendants add their own conditions.
void TKxDatabaseBaseAction::UpdateTarget(TObject*) { SetEnabledState(HasDataSetAndControls()); }

// Most concrete actions call this before their own work, so an assigned event runs in addition to
// the built-in operation and does not replace it. With both events assigned, only OnExecute fires.
void TKxDatabaseBaseAction::ExecuteTarget(TObject* Target) {
  if (OnExecute)
    OnExecute(this, FControlEngine, FDataComponent);
  else if (OnExecuteDataSource)
    OnExecuteDataSource(this, DataSource());
  else
    TAction::ExecuteTarget(Target);
}

// Without an engine these queries answer false. For EngineEof and EngineBof this means that false
// alone does not prove there is a record to move to, so the navigation rules test
// CanNavigateHere() first.
bool TKxDatabaseBaseAction::EngineIsActive() const { return FControlEngine && FControlEngine->IsActive(); }
bool TKxDatabaseBaseAction::EngineHasData() const { return FControlEngine && FControlEngine->HasData(); }
bool TKxDatabaseBaseAction::EngineCanInsert() const { return FControlEngine && FControlEngine->CanInsert(); }
bool TKxDatabaseBaseAction::EngineCanUpdate() const { return FControlEngine && FControlEngine->CanUpdate(); }
bool TKxDatabaseBaseAction::EngineCanDelete() const { return FControlEngine && FControlEngine->CanDelete(); }
bool TKxDatabaseBaseAction::EngineEof() const { return FControlEngine && FControlEngine->Eof(); }
bool TKxDatabaseBaseAction::EngineBof() const { return FControlEngine && FControlEngine->Bof(); }
bool TKxDatabaseBaseAction::EngineCanNavigate() const { return FControlEngine && FControlEngine->CanNavigate(); }
bool TKxDatabaseBaseAction::EngineCanRefresh() const { return FControlEngine && FControlEngine->CanRefresh(); }
// False without an engine as well, so the shared rules in the header also require a dataset or an
// engine.
bool TKxDatabaseBaseAction::EngineControlsDisabled() const {
  return FControlEngine && FControlEngine->ControlsDisabled();
}
bool TKxDatabaseBaseAction::EngineEditModeActive() const {
  return FControlEngine && FControlEngine->EditModeActive();
}
// The counts and the record number give -1 without an engine, which keeps that case apart from a
// real 0.
Integer TKxDatabaseBaseAction::EngineFieldCount() const { return FControlEngine ? FControlEngine->FieldCount() : -1; }
Integer TKxDatabaseBaseAction::EngineRecordCount() const {
  return FControlEngine ? FControlEngine->RecordCount() : -1;
}
Integer TKxDatabaseBaseAction::EngineRecNo() const { return FControlEngine ? FControlEngine->RecNo() : -1; }
Integer TKxDatabaseBaseAction::EngineSelectedRowsCount() const {
  return FControlEngine ? FControlEngine->SelectedRowsCount() : -1;
}

// ---------------------------------------------------------------------------
// Bases
// ---------------------------------------------------------------------------
VCL_CLASS_EX(TKxDatabaseSimpleAction, TKxDatabaseBaseAction, &DefaultFactory<TKxDatabaseSimpleAction>, {
  using A = TKxDatabaseSimpleAction;
  Published<A>(Rec)
      .Prop("IsActive", &A::IsActive).Default(true)
      .Prop("HasData", &A::HasData).Default(true)
      .Prop("CanInsert", &A::CanInsert).Default(false)
      .Prop("CanUpdate", &A::CanUpdate).Default(false)
      .Prop("CanDelete", &A::CanDelete).Default(false)
      .Prop("EditModeActive", &A::EditModeActive).Default(false)
      .Prop("ManualEnabled", &A::GetManualEnabled, &A::SetManualEnabled).Default(true);
})

void TKxDatabaseSimpleAction::UpdateTarget(TObject*) {
  // Each flag is a requirement only while it is set: a term such as (!CanUpdate ||
  // EngineCanUpdate()) is true whenever CanUpdate is false. A cleared flag thus means "does not
  // matter", not "must not be so". With the defaults the action needs an open dataset that has
  // data.
  SetEnabledState(HasDataSetAndControls() && FManualEnabled && (!IsActive || EngineIsActive()) &&
                  (!HasData || EngineHasData()) && (!CanInsert || EngineCanInsert()) &&
                  (!CanUpdate || EngineCanUpdate()) && (!CanDelete || EngineCanDelete()) &&
                  (!EditModeActive || EngineEditModeActive()));
}

void TKxDatabaseSimpleAction::SetManualEnabled(bool Value) {
  FManualEnabled = Value;
  // Applies the change at once; the other flags are plain fields and count from the next update.
  // Setting true does not force the action on, as the remaining conditions still hold.
  UpdateTarget(this);
}

// The (void)0 stands in for the registration body, as this class publishes no properties of its
// own.
VCL_CLASS_EX(TKxDatabaseBaseActiveAction, TKxDatabaseBaseAction, &DefaultFactory<TKxDatabaseBaseActiveAction>, (void)0)

void TKxDatabaseBaseActiveAction::UpdateTarget(TObject*) { SetEnabledState(IsActiveWithControls()); }

VCL_CLASS_EX(TKxDatabaseBaseEditAction, TKxDatabaseBaseActiveAction, &DefaultFactory<TKxDatabaseBaseEditAction>,
             (void)0)

void TKxDatabaseBaseEditAction::UpdateTarget(TObject*) {
  // One permitted kind of change is enough here; the concrete editing actions replace this with
  // the exact right they need.
  SetEnabledState(IsActiveWithControls() && (EngineCanInsert() || EngineCanUpdate() || EngineCanDelete()));
}

// Has no UpdateTarget of its own, so a descendant that does not override it is enabled whenever
// the dataset is open and its controls are not disabled.
VCL_CLASS_EX(TKxDatabaseBaseNavigateAction, TKxDatabaseBaseActiveAction,
             &DefaultFactory<TKxDatabaseBaseNavigateAction>, (void)0)

// ---------------------------------------------------------------------------
// Navigation
// ---------------------------------------------------------------------------
VCL_CLASS(TKxDatabaseFirstAction, TKxDatabaseBaseNavigateAction)
VCL_CLASS(TKxDatabaseLastAction, TKxDatabaseBaseNavigateAction)
VCL_CLASS(TKxDatabasePriorAction, TKxDatabaseBaseNavigateAction)
VCL_CLASS(TKxDatabaseNextAction, TKxDatabaseBaseNavigateAction)

void TKxDatabaseFirstAction::UpdateTarget(TObject*) { SetEnabledState(CanNavigateHere() && !EngineBof()); }
// The forward moves, Last and Next, are disabled at the end of the data; First and Prior are
// disabled at its beginning.
void TKxDatabaseLastAction::UpdateTarget(TObject*) { SetEnabledState(CanNavigateHere() && !EngineEof()); }
void TKxDatabasePriorAction::UpdateTarget(TObject*) { SetEnabledState(CanNavigateHere() && !EngineBof()); }
void TKxDatabaseNextAction::UpdateTarget(TObject*) { SetEnabledState(CanNavigateHere() && !EngineEof()); }

void TKxDatabaseFirstAction::ExecuteTarget(TObject* Target) {
  TKxDatabaseBaseAction::ExecuteTarget(Target);
  // The engine is fetched after the events have run, because a handler may have changed the data
  // component.
  if (ControlEngine()) ControlEngine()->First();
}

void TKxDatabaseLastAction::ExecuteTarget(TObject* Target) {
  TKxDatabaseBaseAction::ExecuteTarget(Target);
  if (ControlEngine()) ControlEngine()->Last();
}

void TKxDatabasePriorAction::ExecuteTarget(TObject* Target) {
  TKxDatabaseBaseAction::ExecuteTarget(Target);
  if (ControlEngine()) ControlEngine()->MoveBy(-1);
}

void TKxDatabaseNextAction::ExecuteTarget(TObject* Target) {
  TKxDatabaseBaseAction::ExecuteTarget(Target);
  if (ControlEngine()) ControlEngine()->MoveBy(1);
}

// Passes nullptr where the concrete classes pass a default factory.
VCL_CLASS_EX(TKxDatabaseBaseBlockAction, TKxDatabaseBaseNavigateAction, nullptr, {
  Published<TKxDatabaseBaseBlockAction>(Rec).Prop("BlockSize", &TKxDatabaseBaseBlockAction::BlockSize).Default(50);
})
VCL_CLASS(TKxDatabasePriorBlockAction, TKxDatabaseBaseBlockAction)
VCL_CLASS(TKxDatabaseNextBlockAction, TKxDatabaseBaseBlockAction)

void TKxDatabaseBaseBlockAction::MoveBlock(Integer Direction) {
  if (!ControlEngine()) return;
  // Has to be created before the move and live until after it, so that the controls stay disabled
  // throughout.
  TEngineControlsGuard Guard(ControlEngine());
  // Direction carries the sign: with BlockSize 50, a Direction of -1 gives MoveBy(-50).
  ControlEngine()->MoveBy(Direction * BlockSize);
}

// One record before the current one is enough; a full block need not be available.
void TKxDatabasePriorBlockAction::UpdateTarget(TObject*) { SetEnabledState(CanNavigateHere() && !EngineBof()); }
void TKxDatabaseNextBlockAction::UpdateTarget(TObject*) { SetEnabledState(CanNavigateHere() && !EngineEof()); }

void TKxDatabasePriorBlockAction::ExecuteTarget(TObject* Target) {
  TKxDatabaseBaseAction::ExecuteTarget(Target);
  MoveBlock(-1);
}

void TKxDatabaseNextBlockAction::ExecuteTarget(TObject* Target) {
  TKxDatabaseBaseAction::ExecuteTarget(Target);
  MoveBlock(1);
}

// ---------------------------------------------------------------------------
// Refresh
// ---------------------------------------------------------------------------
VCL_CLASS_EX(TKxDatabaseRefreshAction, TKxDatabaseBaseNavigateAction, &DefaultFactory<TKxDatabaseRefreshAction>, {
  using A = TKxDatabaseRefreshAction;
  Published<A>(Rec)
      .Prop("RefreshLastPosition", &A::RefreshLastPosition).Default(true)
      .Prop("RefreshAsOpenClose", &A::RefreshAsOpenClose).Default(false);
})

void TKxDatabaseRefreshAction::UpdateTarget(TObject*) {
  // Asks for the right to refresh instead of the right to navigate.
  SetEnabledState(IsActiveWithControls() && EngineCanRefresh());
}

void TKxDatabaseRefreshAction::ExecuteTarget(TObject* Target) {
  TKxDatabaseBaseAction::ExecuteTarget(Target);
  Refresh();
}

// Works on the dataset itself. The position is saved first, then the data is reread, then the
// position is restored if it still exists.
void TKxDatabaseRefreshAction::Refresh() {
  TDataSet* D = DataSet();
  if (!D) return;
  TBookmark Mark;
  // Must be taken before the dataset closes. Without RefreshLastPosition the bookmark stays empty
  // and no return is tried.
  if (RefreshLastPosition) Mark = D->GetBookmark();
  if (RefreshAsOpenClose) {
    D->Close();
    D->Open();
  } else {
    D->Refresh();
  }
  // The order matters: the bookmark is checked only on an open dataset and only if one was taken.
  // If its record has gone, the dataset stays where the reread left it.
  if (!RefreshLastPosition || !D->Active() || Mark.empty() || !D->BookmarkValid(Mark)) return;
  try {
    D->GotoBookmark(Mark);
  } catch (Exception&) {
    // The dataset was reread: staying on its first record is no failure.
  }
}

// ---------------------------------------------------------------------------
// Position
// ---------------------------------------------------------------------------
VCL_CLASS_EX(TKxDatabasePositionAction, TKxDatabaseBaseNavigateAction, &DefaultFactory<TKxDatabasePositionAction>, {
  using A = TKxDatabasePositionAction;
  Published<A>(Rec)
      .Prop("MinCountSelectedRows", &A::MinCountSelectedRows).Default(2)
      .Prop("ShowSelectedRows", &A::ShowSelectedRows).Default(true);
})

String TKxDatabasePositionAction::PositionCaption() const {
  // Each number is padded to three places, which keeps the caption's width steady for counts up to
  // 999.
  const String Zero = Format(" %3d / %3d ", {0, 0});
  try {
    if (!EngineIsActive() || EngineRecordCount() == 0) return Zero;
    // With MinCountSelectedRows at 2, record 5 of 120 with three rows selected shows "5 / 120
    // (3)", and with one row selected just "5 / 120", apart from the padding.
    if (ShowSelectedRows && EngineSelectedRowsCount() >= MinCountSelectedRows)
      return Format(" %3d / %3d (%d)", {EngineRecNo(), EngineRecordCount(), EngineSelectedRowsCount()});
    return Format(" %3d / %3d ", {EngineRecNo(), EngineRecordCount()});
  } catch (Exception&) {
    // This runs inside UpdateTarget, so an engine that fails to answer gives the zero caption
    // instead of an exception during the update.
    return Zero;
  }
}

void TKxDatabasePositionAction::UpdateTarget(TObject*) {
  SetEnabledState(IsActiveWithControls() && EngineHasData() && EngineCanNavigate());
  const String C = PositionCaption();
  // Updates are frequent, so the caption is written only when its text differs.
  if (C != GetCaption()) SetCaption(C);
}

void TKxDatabasePositionAction::ExecuteTarget(TObject* Target) {
  TKxDatabaseBaseAction::ExecuteTarget(Target);
  ShowPositionDialog();
}

// Asks for a number and a kind of movement, then moves the dataset directly. Cancelling or leaving
// the number empty moves nothing.
void TKxDatabasePositionAction::ShowPositionDialog() {
  TDataSet* D = DataSet();
  if (!D) return;
  TKxParameterList List(this);
  auto* Current = new TKxEditParameter(&List);
  Current->SetSearchName("CurrentPosition");
  Current->SetReadOnly(true);
  Current->SetCaption(RsDBPosCurrentPosition);
  // The same record number the action's caption shows.
  Current->SetAsString(IntToStr(D->RecNo()) + " / " + IntToStr(D->RecordCount()));
  Current->SetWidth(150);
  Current->SetLabelWidth(80);
  List.AddParameter(Current);
  auto* NewPos = new TKxEditParameter(&List);
  NewPos->SetSearchName("NewPosition");
  NewPos->SetCaption(RsDBPosNewPosition);
  NewPos->SetAsString(String());
  NewPos->SetWidth(150);
  NewPos->SetLabelWidth(80);
  List.AddParameter(NewPos);
  auto* Kind = new TKxRadioGroupParameter(&List);
  Kind->SetSearchName("Kind");
  Kind->SetCaption(RsDBPosMovementType);
  Kind->SetWidth(305);
  Kind->SetHeight(54);
  Kind->SetColumns(2);
  // The order of these items fixes the case numbers in the switch below: 0 absolute, 1 forward, 2
  // backward, 3 percental. Change both together.
  for (const String& Item : {RsDBPosAbsolute, RsDBPosForward, RsDBPosBackward, RsDBPosPercental})
    Kind->ItemList()->Add(Item);
  Kind->SetItemIndex(0);
  List.AddParameter(Kind);
  List.ArrangeSettings().WrapControls = true;
  List.ArrangeSettings().MaxWidth = 350;
  List.SetCaption(RsDBPosDialogCaption);
  if (!List.ShowParameterDialog()) return;
  const String Text = NewPos->AsString();
  if (Text.empty()) return;
  // Created only after the dialog has closed, so the controls stay live while it is open. It also
  // covers StrToInt, which throws on text that is not a number before any move is made.
  TDisableControls Guard(D);
  // Typed numbers reach the ends of the integer range: the distances are
  // worked out in 64 bits and clamped, a move past either end stops there.
  const Int64 N = StrToInt(Text);
  switch (Kind->GetItemIndex()) {
    case 0:
      // Record numbers start at 1, so the distance from the first record is one less: typing 10
      // gives MoveBy(9). Typing 0 gives MoveBy(-1), which stays on the first record.
      D->First();
      D->MoveBy(ClampToInteger(N - 1));
      break;
    case 1:
      D->MoveBy(ClampToInteger(N));
      break;
    case 2:
      // N is an Int64, so even the smallest Integer can be negated without overflow. A negative
      // number typed here moves forward.
      D->MoveBy(ClampToInteger(-N));
      break;
    case 3: {
      // Rounded half to even, as the default floating-point mode does.
      const Double R = std::nearbyint(Double(N) * (Double(D->RecordCount()) / 100.0));
      // With 25 records, 50 percent is 12.5, rounded to 12; First and MoveBy(11) then land on
      // record 12. 0 percent stays on the first record and anything over 100 stops on the last.
      D->First();
      D->MoveBy(ClampToInteger(R - 1));
      break;
    }
    default:
      break;
  }
}

// ---------------------------------------------------------------------------
// Editing
// ---------------------------------------------------------------------------
VCL_CLASS(TKxDatabaseInsertAction, TKxDatabaseBaseEditAction)
VCL_CLASS(TKxDatabaseEditAction, TKxDatabaseBaseEditAction)
VCL_CLASS(TKxDatabasePostAction, TKxDatabaseBaseEditAction)
VCL_CLASS(TKxDatabaseCancelAction, TKxDatabaseBaseEditAction)
VCL_CLASS_EX(TKxDatabaseDeleteAction, TKxDatabaseBaseEditAction, &DefaultFactory<TKxDatabaseDeleteAction>,
             { Published<TKxDatabaseDeleteAction>(Rec).Prop("ConfirmDelete", &TKxDatabaseDeleteAction::ConfirmDelete).Default(true); })

void TKxDatabaseInsertAction::UpdateTarget(TObject*) {
  // Does not ask for data, since an empty dataset can take its first record.
  SetEnabledState(IsActiveWithControls() && EngineCanInsert() && !EngineEditModeActive());
}

void TKxDatabaseEditAction::UpdateTarget(TObject*) {
  // Needs an existing record, and no edit already under way.
  SetEnabledState(IsActiveWithControls() && EngineCanUpdate() && EngineHasData() && !EngineEditModeActive());
}

void TKxDatabaseDeleteAction::UpdateTarget(TObject*) {
  SetEnabledState(IsActiveWithControls() && EngineCanDelete() && EngineHasData() && !EngineEditModeActive());
}

// Post and Cancel are the counterpart of the actions above: they are enabled only while an edit is
// pending.
void TKxDatabasePostAction::UpdateTarget(TObject*) { SetEnabledState(IsActiveWithControls() && EngineEditModeActive()); }

void TKxDatabaseCancelAction::UpdateTarget(TObject*) {
  SetEnabledState(IsActiveWithControls() && EngineEditModeActive());
}

void TKxDatabaseInsertAction::ExecuteTarget(TObject* Target) {
  TKxDatabaseBaseAction::ExecuteTarget(Target);
  // Leaves the dataset in insert state; the record is stored only by a later post.
  if (DataSet()) DataSet()->Insert();
}

void TKxDatabaseEditAction::ExecuteTarget(TObject* Target) {
  TKxDatabaseBaseAction::ExecuteTarget(Target);
  if (DataSet()) DataSet()->Edit();
}

void TKxDatabaseDeleteAction::ExecuteTarget(TObject* Target) {
  TKxDatabaseBaseAction::ExecuteTarget(Target);
  // Tested before the question, so the user is not asked when there is nothing to delete from.
  if (!DataSet()) return;
  // A deleted record cannot be brought back: ask first unless told not to.
  if (ConfirmDelete && KxMessageDlg(SDeleteRecordQuestion, mtConfirmation, mbYesNo, 0, mbYes) != mrYes) return;
  DataSet()->Delete();
}

void TKxDatabasePostAction::ExecuteTarget(TObject* Target) {
  TKxDatabaseBaseAction::ExecuteTarget(Target);
  if (DataSet()) DataSet()->Post();
}

void TKxDatabaseCancelAction::ExecuteTarget(TObject* Target) {
  TKxDatabaseBaseAction::ExecuteTarget(Target);
  if (DataSet()) DataSet()->Cancel();
}

VCL_CLASS_EX(TKxDatabaseCopyAction, TKxDatabaseBaseEditAction, &DefaultFactory<TKxDatabaseCopyAction>, {
  using A = TKxDatabaseCopyAction;
  RegisterEventType("TKxDatabaseBeforeCopyRecord", TKxDatabaseBeforeCopyRecord::Signature());
  RegisterEventType("TKxDatabaseOnCopyRecord", TKxDatabaseOnCopyRecord::Signature());
  RegisterEventType("TKxDatabaseAfterCopyRecord", TKxDatabaseAfterCopyRecord::Signature());
  Published<A>(Rec)
      .Prop("BeforeCopyRecord", &A::BeforeCopyRecord)
      .Prop("AfterCopyRecord", &A::AfterCopyRecord)
      .Prop("OnCopyRecord", &A::OnCopyRecord);
})

void TKxDatabaseCopyAction::UpdateTarget(TObject*) {
  // Needs both the right to insert and a record to copy from.
  SetEnabledState(IsActiveWithControls() && EngineCanInsert() && EngineHasData() && !EngineEditModeActive());
}

void TKxDatabaseCopyAction::ExecuteTarget(TObject* Target) {
  TKxDatabaseBaseAction::ExecuteTarget(Target);
  CopyRecord();
}

// Reads the current record's values into memory, inserts a new record and fills it from them. The
// copy is not posted here, so the user can still change or cancel it.
void TKxDatabaseCopyAction::CopyRecord() {
  TDataSet* D = DataSet();
  if (!D || !D->Active()) return;
  // A pending edit is stored first, so the copy starts from the saved record. If the post throws,
  // nothing is copied.
  if (D->State() == dsEdit || D->State() == dsInsert) D->Post();
  if (D->State() == dsBrowse) {
    bool RefreshAllowed = true;
    if (BeforeCopyRecord) BeforeCopyRecord(D, RefreshAllowed);
    // A handler that sets RefreshAllowed to false stops the whole copy, before anything is
    // inserted.
    if (!RefreshAllowed) return;
  }
  // The values must be read before Insert, because afterwards the fields belong to the new record.
  std::vector<Variant> Values;
  Values.reserve(size_t(D->FieldCount()));
  for (Integer I = 0; I < D->FieldCount(); ++I) Values.push_back(D->Fields()->Fields(I)->GetValue());
  D->Insert();
  try {
    // Fields and values are paired by index. The second bound keeps the index inside Values should
    // the field count grow after Insert.
    for (Integer I = 0; I < D->FieldCount() && size_t(I) < Values.size(); ++I) {
      TField* F = D->Fields()->Fields(I);
      // With a handler assigned no value is copied automatically: it is called for fields that
      // cannot be modified too, and has to set the values itself.
      if (OnCopyRecord)
        OnCopyRecord(F, Values[size_t(I)]);
      else if (F->CanModify())
        // Read-only, calculated and lookup fields take no value: the new
        // record gets its own.
        F->SetValue(Values[size_t(I)]);
    }
  } catch (...) {
    // No half-copied record is left behind in insert state.
    if (D->State() == dsInsert) D->Cancel();
    // The caller still learns of the failure, and AfterCopyRecord is not fired.
    throw;
  }
  // Runs after the fields are filled and before this action's copy is posted, so a handler can
  // still adjust the new record.
  if (AfterCopyRecord) AfterCopyRecord(D);
}

// ---------------------------------------------------------------------------
// Record window, open and close
// ---------------------------------------------------------------------------
VCL_CLASS_EX(TKxDatabaseSingleRecordWindowAction, TKxDatabaseBaseActiveAction,
             &DefaultFactory<TKxDatabaseSingleRecordWindowAction>, {
               using A = TKxDatabaseSingleRecordWindowAction;
               Published<A>(Rec).Prop("Options", &A::GetOptions, &A::SetOptions);
             })

TKxDatabaseSingleRecordWindowAction::TKxDatabaseSingleRecordWindowAction(TComponent* AOwner)
    : TKxDatabaseBaseActiveAction(AOwner), FOptions(std::make_unique<TKxShowSingleRecordWindowOptions>()) {}

TKxDatabaseSingleRecordWindowAction::~TKxDatabaseSingleRecordWindowAction() = default;

void TKxDatabaseSingleRecordWindowAction::UpdateTarget(TObject*) { SetEnabledState(IsActiveWithControls()); }

void TKxDatabaseSingleRecordWindowAction::ExecuteTarget(TObject* Target) {
  TKxDatabaseBaseAction::ExecuteTarget(Target);
  // Lends the options to the engine; the action remains their owner.
  if (ControlEngine()) ControlEngine()->ShowSingleRecordWindow(FOptions.get());
}

VCL_CLASS(TKxDatabaseOpenAction, TKxDatabaseBaseActiveAction)
VCL_CLASS(TKxDatabaseCloseAction, TKxDatabaseBaseActiveAction)

void TKxDatabaseOpenAction::UpdateTarget(TObject*) { SetEnabledState(DataSet() && !EngineIsActive()); }

void TKxDatabaseCloseAction::UpdateTarget(TObject*) {
  // Disabled during an edit, so the user has to post or cancel before closing.
  SetEnabledState(DataSet() && EngineIsActive() && !EngineEditModeActive());
}

void TKxDatabaseOpenAction::ExecuteTarget(TObject* Target) {
  TKxDatabaseBaseAction::ExecuteTarget(Target);
  if (DataSet()) DataSet()->Open();
}

void TKxDatabaseCloseAction::ExecuteTarget(TObject* Target) {
  TKxDatabaseBaseAction::ExecuteTarget(Target);
  if (DataSet()) DataSet()->Close();
}

// ---------------------------------------------------------------------------
// Modify all
// ---------------------------------------------------------------------------
VCL_CLASS_EX(TKxDatabaseModifyAllAction, TKxDatabaseBaseEditAction, &DefaultFactory<TKxDatabaseModifyAllAction>, {
  using A = TKxDatabaseModifyAllAction;
  Published<A>(Rec).Prop("EnabledOnlyIfSelectedRows", &A::EnabledOnlyIfSelectedRows).Default(true);
})

void TKxDatabaseModifyAllAction::UpdateTarget(TObject*) {
  // While EnabledOnlyIfSelectedRows is set, one selected row is not enough and two are.
  // EngineSelectedRowsCount gives -1 without an engine, which fails the test too.
  SetEnabledState(IsActiveWithControls() && EngineCanUpdate() && !EngineEditModeActive() &&
                  (!EnabledOnlyIfSelectedRows || EngineSelectedRowsCount() > 1));
}

// Does not call the base version, so OnExecute and OnExecuteDataSource do not fire for this
// action.
void TKxDatabaseModifyAllAction::ExecuteTarget(TObject*) { ModifyAll(); }

// Lets the user choose a field and a value, then edits and posts the selected rows one by one.
// Rows posted before a later failure stay changed.
Integer TKxDatabaseModifyAllAction::ModifyAll() {
  TKxDatabaseActionBaseControlEngine* E = ControlEngine();
  if (!E) return 0;
  TKxParameterList List(this);
  List.SetCaption(SModifyAllCaption);
  List.SetOkButtonCaption(SModifyAllOkButton);
  auto* FieldParam = new TKxComboBoxParameter(&List);
  FieldParam->SetSearchName("ModifyField");
  FieldParam->SetCaption(SModifyAllModifyField);
  FieldParam->SetLabelArrangeMode(lamAbove);
  FieldParam->SetWidth(330);
  // Offers only fields that are both visible and writable.
  for (Integer I = 0; I < E->FieldCount(); ++I) {
    const String Name = E->FieldById(I)->GetFieldName();
    if (!E->IsFieldReadOnly(Name) && E->IsFieldVisible(Name)) FieldParam->ItemList()->Add(Name);
  }
  TField* Selected = E->GetSelectedField();
  // The selected field is proposed if it is on offer. A read-only or hidden one gives -1, and the
  // first field in the list is taken instead.
  const Integer SelectedIndex = Selected ? FieldParam->ItemList()->IndexOf(Selected->GetFieldName()) : -1;
  if (SelectedIndex >= 0)
    FieldParam->SetItemIndex(SelectedIndex);
  else if (FieldParam->ItemList()->Count() > 0)
    FieldParam->SetItemIndex(0);
  List.AddParameter(FieldParam);
  auto* ClearParam = new TKxCheckBoxParameter(&List);
  ClearParam->SetSearchName("ClearFieldValues");
  ClearParam->SetCaption(SModifyAllClearFieldValues);
  ClearParam->SetWidth(150);
  List.AddParameter(ClearParam);
  auto* ChangeTo = new TKxEditParameter(&List);
  ChangeTo->SetSearchName("ChangeTo");
  ChangeTo->SetCaption(SModifyAllChangeTo);
  ChangeTo->SetLabelArrangeMode(lamAbove);
  ChangeTo->SetWidth(330);
  // Refers to the check box by its search name, so this string and the one set on ClearParam must
  // stay the same.
  ChangeTo->AddDisableReason("ClearFieldValues", true);
  List.AddParameter(ChangeTo);
  auto* OnlyIfNull = new TKxCheckBoxParameter(&List);
  OnlyIfNull->SetSearchName("OnlyIfNull");
  OnlyIfNull->SetCaption(SModifyAllOnlyIfNull);
  OnlyIfNull->SetWidth(150);
  // Matches the loop below, where clearing ignores the only-if-null choice.
  OnlyIfNull->AddDisableReason("ClearFieldValues", true);
  List.AddParameter(OnlyIfNull);
  List.SetWidth(360);
  if (!List.ShowParameterDialog()) return 0;

  const String FieldName = FieldParam->AsString();
  // The name is empty when no field was on offer; the method then ends with 0 and without the
  // closing message.
  TField* Field = FieldName.empty() ? nullptr : E->FieldByName(FieldName);
  if (!Field) return 0;
  const bool Clear = ClearParam->AsBoolean();
  const bool OnlyNull = OnlyIfNull->AsBoolean();
  const String NewText = ChangeTo->AsString();
  TDataSet* D = DataSet();
  Integer Changed = 0;
  {
    // The inner block ends the guard before the closing message, so the controls are enabled again
    // when the count is shown.
    TEngineControlsGuard Guard(E);
    for (Integer I = 0; I < E->SelectedRowsCount(); ++I) {
      try {
        // A row that cannot be reached is skipped and not counted.
        if (!E->GotoSelectedRow(I)) continue;
        // Reads the field of the row just reached, so this test must follow GotoSelectedRow.
        if (!Clear && OnlyNull && !Field->IsNull()) continue;
        D->Edit();
        if (Clear)
          Field->Clear();
        else
          Field->SetAsString(NewText);
        D->Post();
        // Counts only after a successful post: of five selected rows, with one refused and one
        // skipped as not null, three are reported.
        ++Changed;
      } catch (Exception& Ex) {
        // One refused row must not stop the others; the user learns why.
        if (D->State() == dsEdit || D->State() == dsInsert) D->Cancel();
        // Shown after the failed edit has been cancelled, so the next row starts from a clean
        // state. The loop then goes on.
        KxMessageDlg(Ex.Message(), mtError, TMsgDlgButtons{mbOK}, 0, mbOK);
      }
    }
  }
  KxMessageDlg(Format(SModifyAllRowsChanged, {Changed}), mtInformation, TMsgDlgButtons{mbOK}, 0, mbOK);
  return Changed;
}

// ---------------------------------------------------------------------------
// SQL statement
// ---------------------------------------------------------------------------
VCL_CLASS_EX(TKxDatabaseShowSQLStatementAction, TKxDatabaseBaseAction,
             &DefaultFactory<TKxDatabaseShowSQLStatementAction>, {
               using A = TKxDatabaseShowSQLStatementAction;
               Published<A>(Rec).Prop("WordWrap", &A::WordWrap).Default(true);
             })

void TKxDatabaseShowSQLStatementAction::UpdateTarget(TObject*) {
  // The dataset need not be open. What counts is whether an engine exists for it and can give the
  // SQL text.
  SetEnabledState(DataSet() && DatasetEngine() && DatasetEngine()->SupportsGetSQL());
}

// Like the modify action, this skips the base version and its events.
void TKxDatabaseShowSQLStatementAction::ExecuteTarget(TObject*) { ShowSQLStatement(); }

void TKxDatabaseShowSQLStatementAction::ShowSQLStatement() {
  TKxDatabaseActionBaseDatasetEngine* E = DatasetEngine();
  if (!E) return;
  TKxParameterList List(this);
  auto* Memo = new TKxMemoParameter(&List);
  Memo->SetSearchName("SQLStatement");
  // The text is for reading only; what reaches the clipboard is asked from the engine again and
  // not taken from the memo.
  Memo->SetReadOnly(true);
  Memo->SetScrollBars(ssBoth);
  Memo->SetWordWrap(WordWrap);
  Memo->SetAsString(E->GetSQL());
  Memo->SetWidth(500);
  Memo->SetHeight(350);
  List.AddParameter(Memo);
  List.ArrangeSettings().WrapControls = true;
  List.ArrangeSettings().MaxWidth = 650;
  List.SetCaption(SShowSQLStatementCaption);
  // The OK button becomes the copy button, so confirming the dialog means copying and closing it
  // otherwise leaves the clipboard alone.
  List.SetOkButtonCaption(SSQLStatementClipboardButton);
  // The statement reaches the clipboard only when the user asks for it.
  if (List.ShowParameterDialog()) Clipboard()->SetAsText(E->GetSQL());
}

// ---------------------------------------------------------------------------
// Unit start and end: the record edit dialog's buttons get their actions
// from here while the unit runs.
// ---------------------------------------------------------------------------
namespace {
// The record dialog's Cancel closes the dialog in every state, so its action
// never disables the button; it still cancels an edit when executed.
class TKxEditDialogCancelAction : public TKxDatabaseCancelAction {
 public:
  using TKxDatabaseCancelAction::TKxDatabaseCancelAction;
  void UpdateTarget(TObject*) override { SetEnabledState(true); }
  // Overridden together with UpdateTarget because the inherited Update disables an action that has
  // no engine. Returning true reports the update as handled.
  bool Update() override {
    SetEnabledState(true);
    return true;
  }
};

// Any kind other than edbkPost gets the cancel action.
TBasicAction* CreateDialogButtonAction(TKxEditDialogButtonKind Kind, TComponent* Owner) {
  if (Kind == edbkPost) return new TKxDatabasePostAction(Owner);
  return new TKxEditDialogCancelAction(Owner);
}

// Called separately from creation, so an action can be made before its data component is known.
// Actions of other classes are left as they are.
void BindDialogButtonAction(TBasicAction* Action, TComponent* DataComponent) {
  if (auto* A = dynamic_cast<TKxDatabaseBaseAction*>(Action)) A->SetDataComponent(DataComponent);
}

void InitUnit() {
  // Hands over plain function pointers, so the dialog gets its actions through the hook alone.
  SetDataSourceEditDialogActionHook({&CreateDialogButtonAction, &BindDialogButtonAction});
}

// Takes the hook back at unit end, so the dialog no longer calls these functions after that.
void FinalUnit() { ClearDataSourceEditDialogActionHook(); }
}  // namespace

VCL_UNIT(KxDBActions, "KxDBActionsEngine", InitUnit, FinalUnit)

}  // namespace kx
