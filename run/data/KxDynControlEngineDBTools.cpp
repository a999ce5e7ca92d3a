/*
 * Shows one record of a dataset in a modal form that is built, run and freed inside a single
 * ShowDialog call. SetDataComponent resolves the component to a data source through the
 * data-control engine, and the button handlers reach the dataset through that source. The handlers
 * touch the record and then set the form's modal result, which ShowDialog returns. An arranging
 * panel holds the field controls and its size drives the form's size. A process-wide hook may
 * supply actions for the post and cancel buttons, so it has to be installed before the dialog
 * opens.
 */
#include "KxDynControlEngineDBTools.h"

#include "KxDialogs.h"
#include "TypInfo.h"
#include "vcl/ActnList.h"
#include "vcl/Forms.h"
#include "vcl/Menus.h"

namespace kx {

// The ampersand marks the hotkey. Cancel takes C, so Close uses L to keep the three keys distinct.
const String RsSRWPostButtonCaption = "&Post";
const String RsSRWCancelButtonCaption = "&Cancel";
const String RsSRWCloseButtonCaption = "C&lose";

namespace {
// A function-local static is built on first use, so the hook can be installed while other units
// are still starting. All dialogs share this one object.
TKxDataSourceEditDialogActionHook& ActionHook() {
  static TKxDataSourceEditDialogActionHook H;
  return H;
}
}  // namespace

void SetDataSourceEditDialogActionHook(const TKxDataSourceEditDialogActionHook& Hook) { ActionHook() = Hook; }

// Assigning a default-constructed hook empties both functions, and OfferButtonAction then returns
// null for each button.
void ClearDataSourceEditDialogActionHook() { ActionHook() = TKxDataSourceEditDialogActionHook(); }

// The defaults declared here have to equal the values the constructors below set. A streamed
// property is skipped when it equals its declared default, so if the two drifted apart a reloaded
// object would come back with a different value.
VCL_CLASS_EX(TKxRecordDialogArrangeConstraints, TSizeConstraints, nullptr,
             Published<TKxRecordDialogArrangeConstraints>(Rec).RedeclareDefaults({{"MaxHeight", 480}, {"MaxWidth", 640}}))
VCL_CLASS_EX(TKxRecordDialogArrangeSettings, TKxArrangeSettings, nullptr,
             Published<TKxRecordDialogArrangeSettings>(Rec).RedeclareDefaults({{"AutoSize", asBoth},
                                     {"DistanceHorizontal", 3},
                                     {"DistanceVertical", 3},
                                     {"BorderLeft", 3},
                                     {"BorderTop", 3}}))
VCL_CLASS_EX(TKxDynControlDataSourceEditDialog, TObject, nullptr, {
  using D = TKxDynControlDataSourceEditDialog;
  RegisterEventType("TKxCreateDataControlsEvent", TKxCreateDataControlsEvent::Signature());
  Published<D>(Rec)
      .Prop("DataComponent", &D::GetDataComponent, &D::SetDataComponent)
      .Prop("PostButtonCaption", &D::PostButtonCaption)
      .Prop("CancelButtonCaption", &D::CancelButtonCaption)
      .Prop("CloseButtonCaption", &D::CloseButtonCaption)
      .Prop("PostButtonGlyph", &D::PostButtonGlyph)
      .Prop("CancelButtonGlyph", &D::CancelButtonGlyph)
      .Prop("CloseButtonGlyph", &D::CloseButtonGlyph)
      .Prop("DialogCaption", &D::DialogCaption)
      .Prop("DynControlEngineDB", &D::GetDynControlEngineDB, &D::SetDynControlEngineDB)
      .Prop("IncludeNavigator", &D::IncludeNavigator).Default(false)
      .Prop("BorderStyle", &D::BorderStyle).Default(bsDialog)
      .Prop("Position", &D::Position).Default(poScreenCenter)
      .Prop("Top", &D::Top).Default(0)
      .Prop("Left", &D::Left).Default(0)
      .Prop("Width", &D::Width).Default(0)
      .Prop("Height", &D::Height).Default(0)
      .Prop("OnCreateDataControlsEvent", &D::OnCreateDataControlsEvent)
      .Prop("ArrangeConstraints", &D::GetArrangeConstraints, &D::SetArrangeConstraints)
      .Prop("ArrangeSettings", &D::GetArrangeSettings, &D::SetArrangeSettings)
      .Prop("FieldCreateOptions", &D::GetFieldCreateOptions, &D::SetFieldCreateOptions);
})

TKxDynControlDataSourceEditDialog::TKxDynControlDataSourceEditDialog()
    : PostButtonCaption(RsSRWPostButtonCaption),
      CancelButtonCaption(RsSRWCancelButtonCaption),
      CloseButtonCaption(RsSRWCloseButtonCaption),
      FArrangeConstraints(std::make_unique<TKxRecordDialogArrangeConstraints>()),
      FArrangeSettings(std::make_unique<TKxRecordDialogArrangeSettings>()),
      FFieldCreateOptions(std::make_unique<TKxCreateDBFieldsOnControlOptions>()) {}

TKxRecordDialogArrangeConstraints::TKxRecordDialogArrangeConstraints() : TSizeConstraints(nullptr) {
  SetMaxHeight(480);
  SetMaxWidth(640);
}

TKxRecordDialogArrangeSettings::TKxRecordDialogArrangeSettings() {
  SetAutoSize(asBoth);
  SetDistanceHorizontal(3);
  SetDistanceVertical(3);
  SetBorderLeft(3);
  SetBorderTop(3);
  SetWrapControls(true);
}

TKxDynControlDataSourceEditDialog::~TKxDynControlDataSourceEditDialog() {
  FFieldCreateOptions.reset();
  FArrangeConstraints.reset();
  FArrangeSettings.reset();
}

// Resolved on each call, so while no engine is set a change of the default takes effect at once.
// The result can be null, which ShowDialog turns into an exception.
TKxDynControlEngineDB* TKxDynControlDataSourceEditDialog::GetDynControlEngineDB() const {
  return FDynControlEngineDB ? FDynControlEngineDB : DefaultDynControlEngineDB();
}

void TKxDynControlDataSourceEditDialog::SetDataComponent(TComponent* Value) {
  FDataComponent = Value;
  TKxDynControlEngineDB* D = GetDynControlEngineDB();
  FDataSource = D ? D->GetDataSourceFromDataComponent(Value) : nullptr;
}

// Asks the data source each time instead of caching, so a source that is pointed at another
// dataset is followed. Null when there is no source or it has no dataset.
TDataSet* TKxDynControlDataSourceEditDialog::DataSet() const {
  return FDataSource ? FDataSource->DataSet() : nullptr;
}

Integer TKxDynControlDataSourceEditDialog::ShowDialog() {
  TKxDynControlEngineDB* D = GetDynControlEngineDB();
  if (!D) throw EQuillException("No data-control engine is available for the record edit dialog");
  TKxDynControlEngine* E = D->GetDynControlEngine();
  // The unique_ptr owns the form, and the form owns the controls created below with F as their
  // owner. That is why the member pointers to them are plain and are never deleted here.
  std::unique_ptr<TCustomForm> Form(E->CreateDialogForm(DialogCaption, String()));
  FForm = Form.get();
  // Clears the member pointers on a normal return and on an exception alike. It is declared after
  // Form and so destroyed before it: the pointers are already null when the form is freed, and a
  // late size report from the panel finds FForm null and does nothing.
  struct TForget {
    TKxDynControlDataSourceEditDialog* D;
    ~TForget() {
      D->FForm = nullptr;
      D->FScrollBox = nullptr;
      D->FArrangePanel = nullptr;
      D->FNavigatorPanel = nullptr;
      D->FButtonPanel = nullptr;
      D->FPostAction = nullptr;
      D->FCancelAction = nullptr;
    }
  } Forget{this};
  TCustomForm* F = Form.get();
  F->SetPosition(Position);
  F->SetBorderStyle(BorderStyle);
  // A size of 0 keeps the form's own: a form without width could not lay
  // out its buttons (they are placed from the right edge).
  F->SetBounds(Left, Top, Width > 0 ? Width : F->GetWidth(), Height > 0 ? Height : F->GetHeight());
  F->SetFormStyle(fsNormal);
  F->SetBorderIcons(TBorderIcons());

  FButtonPanel = E->CreatePanelControl(F, F, String(), String(), alBottom);
  // The buttons are placed from this panel's right edge, so its width must be right before R is
  // read below.
  FButtonPanel->SetWidth(F->ClientWidth());
  TWinControl* FieldArea = E->CreatePanelControl(F, F, String(), String(), alClient);

  Integer R = FButtonPanel->GetWidth();
  struct TSpec {
    const String& Caption;
    TBitmap* Glyph;
    TNotifyEvent Click;
    bool IsClose;
    bool IsPost;
  };
  // Placement runs from right to left, so this order reads Post, Cancel, Close on screen. The
  // captions are held by reference, which is fine because the array does not outlive this call.
  const TSpec Buttons[] = {
      {CloseButtonCaption, CloseButtonGlyph, TNotifyEvent([this](TObject* S) { CloseClick(S); }), true, false},
      {CancelButtonCaption, CancelButtonGlyph, TNotifyEvent([this](TObject* S) { CancelClick(S); }), false, false},
      {PostButtonCaption, PostButtonGlyph, TNotifyEvent([this](TObject* S) { PostClick(S); }), false, true},
  };
  // A button with neither caption nor glyph is left out and takes no room. Otherwise R is the left
  // edge of the previous button: with a panel 400 wide and a close caption 30 wide without glyph,
  // W is 4 + 0 + 34 = 38 and Left is 400 - 38 - 5 = 357, and the next button ends 5 pixels left of
  // 357.
  for (const TSpec& B : Buttons) {
    if (B.Caption.empty() && !B.Glyph) continue;
    TButton* Btn = E->CreateButtonControl(F, FButtonPanel, String(), B.Caption, String(), B.Click, true, false);
    if (!B.IsClose && !B.IsPost) FCancelAction = OfferButtonAction(Btn, edbkCancel);
    FButtonPanel->SetHeight(Btn->GetHeight() + 6);
    if (B.IsPost) FPostAction = OfferButtonAction(Btn, edbkPost);
    Btn->SetTop(3);
    // The form is resized after the fields are arranged; the right anchor keeps each button at its
    // distance from the right edge when that happens.
    Btn->SetAnchors(TAnchors{akTop, akRight});
    Integer TextWidth = F->Canvas()->TextWidth(StripHotkey(B.Caption));
    Integer W = 4 + (B.Glyph ? B.Glyph->GetWidth() : 0) + (TextWidth > 0 ? TextWidth + 4 : 0);
    Btn->SetWidth(W);
    Btn->SetLeft(R - W - 5);
    R = Btn->GetLeft();
    // Each button goes to the front of the tab order, so the last one made comes first and tabbing
    // follows the screen from left to right.
    Btn->SetTabOrder(0);
    IKxDynControlPushButton* P = nullptr;
    if (Supports(Btn, IKxDynControlPushButton::IID, reinterpret_cast<void**>(&P))) {
      // Close is both the default and the cancel button, so Escape ends the dialog with mrAbort.
      // CloseClick does not touch the dataset, so a pending edit stays pending.
      P->ControlSetDefault(B.IsClose);
      P->ControlSetCancel(B.IsClose);
      if (B.Glyph) P->ControlSetGlyph(B.Glyph);
    }
  }

  FScrollBox = new TScrollBox(F);
  FScrollBox->SetParent(FieldArea);
  FScrollBox->SetAlign(alClient);
  FScrollBox->SetBorderStyle(bsNone);
  FScrollBox->SetAutoScroll(true);
  // The limits go on the form, not on the panel. With a maximum height of 480, fields arranged 700
  // high leave the form at 480 and the scroll box makes the rest reachable.
  F->Constraints()->Assign(FArrangeConstraints.get());

  FArrangePanel = new TKxPanel(F);
  FArrangePanel->SetAlign(alTop);
  FArrangePanel->SetBevelInner(bvNone);
  FArrangePanel->SetBevelOuter(bvNone);
  FArrangePanel->SetParent(FScrollBox);
  FArrangePanel->OnChangedWidth = TKxPanelChangedSizeEvent([this](TObject* S, Integer W) { ArrangePanelChangedWidth(S, W); });
  FArrangePanel->OnChangedHeight =
      TKxPanelChangedSizeEvent([this](TObject* S, Integer H) { ArrangePanelChangedHeight(S, H); });
  // Holds back the layout while the controls are being added; EnableArrange below is its
  // counterpart and must follow once they all exist.
  FArrangePanel->DisableArrange();
  FArrangePanel->SetArrangeSettings(FArrangeSettings.get());
  // The dialog's own settings stay as they are, so every showing lays the
  // fields out alike: without a width of their own they wrap at the form's
  // widest, or at the screen's when the form has no limit.
  if (FArrangeSettings->GetMaxWidth() == 0)
    FArrangePanel->GetArrangeSettings()->SetMaxWidth(
        FArrangeConstraints->GetMaxWidth() > 0 ? FArrangeConstraints->GetMaxWidth() : Screen->Width());

  // The navigator's parent is the field area, not the scroll box, so it stays in view while the
  // fields scroll. FNavigatorPanel stays null without it, which the height handler relies on.
  if (IncludeNavigator) {
    auto* NavPanel = new TKxPanel(F);
    NavPanel->SetBevelInner(bvNone);
    NavPanel->SetBevelOuter(bvNone);
    TWinControl* Nav = D->CreateDBNavigatorControl(F, NavPanel, String(), FDataSource);
    Nav->SetLeft(3);
    Nav->SetTop(3);
    NavPanel->SetAlign(alBottom);
    NavPanel->SetParent(FieldArea);
    NavPanel->SetHeight(Nav->GetHeight() + 6);
    FNavigatorPanel = NavPanel;
  }

  // A handler replaces the standard creation entirely: it has to fill the panel itself, and no
  // field controls are added after it.
  if (OnCreateDataControlsEvent)
    OnCreateDataControlsEvent(D, FArrangePanel, FFieldCreateOptions.get());
  else
    D->CreateControlsFromDataComponentOnControl(FDataComponent, FArrangePanel, FFieldCreateOptions.get());

  const TKxDataSourceEditDialogActionHook& Hook = ActionHook();
  for (TBasicAction* A : {FCancelAction, FPostAction})
    if (A && Hook.SetDataComponent) Hook.SetDataComponent(A, FDataComponent);

  FArrangePanel->GetArrangeSettings()->SetAutoArrange(true);
  FArrangePanel->EnableArrange();
  FArrangePanel->ArrangeControls();
  // The panel reports only sizes that changed: a panel whose arranged size
  // equals its first size would leave the form unsized.
  ArrangePanelChangedWidth(FArrangePanel, FArrangePanel->GetWidth());
  ArrangePanelChangedHeight(FArrangePanel, FArrangePanel->GetHeight());
  // The button panel was created first and would otherwise receive the focus first; this starts
  // the user in the fields.
  FieldArea->SetTabOrder(0);
  return F->ShowModal();
}

// Returns null, leaving the button as it was, when no hook is installed, the button takes no
// action link or the hook declines. FForm must be set already, since it becomes the action's owner
// and frees it.
TBasicAction* TKxDynControlDataSourceEditDialog::OfferButtonAction(TButton* Button, TKxEditDialogButtonKind Kind) {
  const TKxDataSourceEditDialogActionHook& Hook = ActionHook();
  IKxDynControlActionLink* Link = nullptr;
  if (!Hook.CreateAction || !Supports(Button, IKxDynControlActionLink::IID, reinterpret_cast<void**>(&Link)))
    return nullptr;
  TBasicAction* A = Hook.CreateAction(Kind, FForm);
  if (!A) return nullptr;
  // The action gets the button's caption before they are linked, because a linked control takes
  // its caption from the action.
  if (auto* C = dynamic_cast<TCustomAction*>(A)) C->SetCaption(Button->Caption());
  Link->ControlSetAction(A);
  return A;
}

// Outside edit and insert state the click does nothing and the form stays open. mrOk is set only
// after Post has returned, so a failed post cannot end the dialog as a success.
void TKxDynControlDataSourceEditDialog::PostClick(TObject*) {
  TDataSet* S = DataSet();
  if (!S || (S->State() != dsEdit && S->State() != dsInsert)) return;
  try {
    S->Post();
    FForm->SetModalResult(mrOk);
  } catch (Exception& Ex) {
    // The user's input stays in the form; the reason is said, not swallowed.
    FForm->SetModalResult(mrNone);
    KxMessageDlg(Ex.Message(), mtError, TMsgDlgButtons{mbOK}, 0, mbOK, GetDynControlEngineDB()->GetDynControlEngine());
  }
}

// Unlike PostClick this ends the dialog in any state; only a pending edit or insert is cancelled
// first.
void TKxDynControlDataSourceEditDialog::CancelClick(TObject*) {
  TDataSet* S = DataSet();
  if (S && (S->State() == dsEdit || S->State() == dsInsert)) S->Cancel();
  FForm->SetModalResult(mrCancel);
}

void TKxDynControlDataSourceEditDialog::CloseClick(TObject*) { FForm->SetModalResult(mrAbort); }

void TKxDynControlDataSourceEditDialog::ArrangePanelChangedWidth(TObject*, Integer W) {
  if (FForm) FForm->SetClientWidth(W);
}

// Adds up what surrounds the panel: fields 200 high with a button panel of 31 give 200 + 31 + 35 =
// 266, and a navigator panel of 31 makes it 297. FButtonPanel is used unchecked, so it must exist
// before the arranging panel can report a size.
void TKxDynControlDataSourceEditDialog::ArrangePanelChangedHeight(TObject*, Integer H) {
  if (!FForm) return;
  FForm->SetClientHeight(H + FButtonPanel->GetHeight() + 35 + (FNavigatorPanel ? FNavigatorPanel->GetHeight() : 0));
}

Integer ShowDataSourceEditDialog(TComponent* DataComponent, const String& DialogCaption,
                                 const String& PostButtonCaption, const String& CancelButtonCaption,
                                 const String& CloseButtonCaption, bool IncludeNavigator,
                                 TKxCreateDBFieldsOnControlOptions* FieldCreateOptions,
                                 TSizeConstraints* ArrangeConstraints, TKxArrangeSettings* ArrangeSettings,
                                 TKxDynControlEngineDB* DynControlEngineDB) {
  // The setters copy from the objects passed in, so the caller keeps ownership of them. The
  // captions replace the defaults even when empty, and as no glyphs are set here an empty caption
  // drops its button.
  TKxDynControlDataSourceEditDialog D;
  D.SetDataComponent(DataComponent);
  D.DialogCaption = DialogCaption;
  D.PostButtonCaption = PostButtonCaption;
  D.CancelButtonCaption = CancelButtonCaption;
  D.CloseButtonCaption = CloseButtonCaption;
  D.IncludeNavigator = IncludeNavigator;
  D.SetDynControlEngineDB(DynControlEngineDB);
  if (FieldCreateOptions) D.SetFieldCreateOptions(FieldCreateOptions);
  if (ArrangeSettings) D.SetArrangeSettings(ArrangeSettings);
  if (ArrangeConstraints) D.SetArrangeConstraints(ArrangeConstraints);
  return D.ShowDialog();
}

}  // namespace kx
