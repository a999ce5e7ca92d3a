/*
 * Runs a logon form over a stored list of connections. On show, LoadSettings reads the list, the
 * list controls are filled from it, and the fields take the session's data or, failing that, the
 * last connect. Connecting copies the fields into a temporary record, passes it to the session and
 * closes the form with OK once the session is connected; only then does closing store the list.
 * The list owns its entries, while list box rows and tree nodes hold bare pointers to them, so a
 * change of the list must be followed by FillAllConnectionLists. Entries hold passwords as
 * EncryptPassword returns them.
 */
#include "KxBaseDBLogonDialog.h"

#include <algorithm>
#include <memory>

#include "KxAppIniStorage.h"
#include "KxAppXMLStorage.h"
#include "KxDataConst.h"
#include "vcl/ComCtrls.h"
#include "vcl/Dialogs.h"
#include "vcl/Menus.h"
#include "vcl/StdCtrls.h"

namespace kx {

// The values double as tab indexes of the page control, so their order must match the order in
// which CreateFormControls adds the pages.
VCL_ENUM(TKxDBLogonDialogActivePage, ldapConnectList, ldapUserTree, ldapDatabaseTree, ldapGroupTree)

// ---------------------------------------------------------------------------
// Options
// ---------------------------------------------------------------------------
VCL_CLASS_EX(TKxBaseDBLogonDialogOptions, TPersistent, nullptr, {
  using O = TKxBaseDBLogonDialogOptions;
  Published<O>(Rec)
      .Prop("AddConnectionsToDatabaseComboBox", &O::AddConnectionsToDatabaseComboBox).Default(true)
      .Prop("AllowNullPasswords", &O::AllowNullPasswords).Default(false)
      .Prop("DatabasenameCaseSensitive", &O::DatabasenameCaseSensitive).Default(false)
      .Prop("PasswordChar", &O::PasswordChar).Default('*')
      .Prop("UsernameCaseSensitive", &O::UsernameCaseSensitive).Default(false)
      .Prop("SaveLastConnect", &O::SaveLastConnect).Default(true)
      .Prop("SavePasswords", &O::SavePasswords).Default(true)
      .Prop("SetLastConnectToTop", &O::SetLastConnectToTop).Default(true)
      .Prop("ShowConnectGroup", &O::ShowConnectGroup).Default(true)
      .Prop("ShowConnectionsExport", &O::ShowConnectionsExport).Default(true)
      .Prop("ShowSavePasswords", &O::ShowSavePasswords).Default(false)
      .Prop("ShowShortcuts", &O::ShowShortcuts).Default(true);
})

TKxBaseDBLogonDialogOptions::TKxBaseDBLogonDialogOptions()
    : FPasswordDialogOptions(new TKxBaseDBPasswordDialogOptions) {}

// The nested options belong to this object alone, which is why Assign copies their contents and
// not the pointer.
TKxBaseDBLogonDialogOptions::~TKxBaseDBLogonDialogOptions() { delete FPasswordDialogOptions; }

void TKxBaseDBLogonDialogOptions::Assign(TPersistent* Source) {
  auto* S = dynamic_cast<TKxBaseDBLogonDialogOptions*>(Source);
  // A source of another class is left to the inherited Assign. The early return also keeps the
  // copying below from using a null S.
  if (!S) return TPersistent::Assign(Source);
  if (S == this) return;
  AddConnectionsToDatabaseComboBox = S->AddConnectionsToDatabaseComboBox;
  AllowNullPasswords = S->AllowNullPasswords;
  DatabasenameCaseSensitive = S->DatabasenameCaseSensitive;
  PasswordChar = S->PasswordChar;
  UsernameCaseSensitive = S->UsernameCaseSensitive;
  SaveLastConnect = S->SaveLastConnect;
  SavePasswords = S->SavePasswords;
  SetLastConnectToTop = S->SetLastConnectToTop;
  ShowConnectGroup = S->ShowConnectGroup;
  ShowConnectionsExport = S->ShowConnectionsExport;
  ShowSavePasswords = S->ShowSavePasswords;
  ShowShortcuts = S->ShowShortcuts;
  // Not among the published properties above, so code that walks those would miss it; it has to be
  // copied by hand.
  AllowPasswordChange = S->AllowPasswordChange;
  FPasswordDialogOptions->Assign(S->FPasswordDialogOptions);
}

VCL_CLASS_EX(TKxBaseDBOracleLogonDialogOptions, TKxBaseDBLogonDialogOptions, nullptr, {
  Published<TKxBaseDBOracleLogonDialogOptions>(Rec)
      .Prop("ShowConnectAs", &TKxBaseDBOracleLogonDialogOptions::ShowConnectAs)
      .Default(true);
})

void TKxBaseDBOracleLogonDialogOptions::Assign(TPersistent* Source) {
  TKxBaseDBLogonDialogOptions::Assign(Source);
  // A plain options object as source still sets the common options and leaves ShowConnectAs as it
  // was.
  if (auto* S = dynamic_cast<TKxBaseDBOracleLogonDialogOptions*>(Source)) ShowConnectAs = S->ShowConnectAs;
}

// ---------------------------------------------------------------------------
// Entries
// ---------------------------------------------------------------------------
VCL_CLASS_EX(TKxBaseConnectionInfo, TKxCustomPropertyStore, &DefaultFactory<TKxBaseConnectionInfo>, {
  using I = TKxBaseConnectionInfo;
  Published<I>(Rec)
      .Prop("Database", &I::GetDatabase, &I::SetDatabase)
      .Prop("Group", &I::GetGroup, &I::SetGroup)
      .Prop("Password", &I::GetPassword, &I::SetPassword)
      .Prop("ShortCutText", &I::GetShortCutText, &I::SetShortCutText)
      .Prop("Username", &I::GetUsername, &I::SetUsername);
})

TKxBaseConnectionInfo::TKxBaseConnectionInfo(TComponent* AOwner) : TKxCustomPropertyStore(AOwner) {}

// A shortcut of 0 means none and is shown as empty text.
String TKxBaseConnectionInfo::GetShortCutText() const { return FShortCut ? ShortCutToText(FShortCut) : String(); }

void TKxBaseConnectionInfo::SetShortCutText(const String& Value) {
  // Blank text is mapped to 0 directly, which makes the empty first line of the shortcut list
  // clear the shortcut.
  FShortCut = Trim(Value).empty() ? 0 : TextToShortCut(Value);
}

void TKxBaseConnectionInfo::SetSavePassword(bool Value) {
  FSavePassword = Value;
  // Whether the password is stored is decided through the list of ignored properties. The password
  // held in memory is not changed by this.
  GetIgnoreProperties()->AddDelete("Password", Value);
}

String TKxBaseConnectionInfo::ConnectString(bool ShowShortCut, bool ShowGroup) const {
  String S = FUsername + (FPassword.empty() ? "@" : "/*****@") + FDatabase;
  if (ShowShortCut && FShortCut) S += " (" + GetShortCutText() + ")";
  if (ShowGroup && !FGroup.empty()) S += " - " + FGroup;
  return S;
}

VCL_CLASS_EX(TKxBaseOracleConnectionInfo, TKxBaseConnectionInfo, &DefaultFactory<TKxBaseOracleConnectionInfo>, {
  Published<TKxBaseOracleConnectionInfo>(Rec).Prop("ConnectAs", &TKxBaseOracleConnectionInfo::GetConnectAs,
                                                   &TKxBaseOracleConnectionInfo::SetConnectAs);
})

String TKxBaseOracleConnectionInfo::ConnectString(bool ShowShortCut, bool ShowGroup) const {
  // Built anew instead of extending the inherited text, because the role stands between shortcut
  // and group, as in "APP@DB1 [SYSDBA] - Test". The usual role NORMAL is not shown.
  String S = GetUsername() + (GetPassword().empty() ? "@" : "/*****@") + GetDatabase();
  if (ShowShortCut && ShortCut()) S += " (" + GetShortCutText() + ")";
  if (FConnectAs != "NORMAL") S += " [" + FConnectAs + "]";
  if (ShowGroup && !GetGroup().empty()) S += " - " + GetGroup();
  return S;
}

// ---------------------------------------------------------------------------
// The list
// ---------------------------------------------------------------------------
VCL_CLASS_EX(TKxBaseConnectionList, TKxCustomPropertyListStore, &DefaultFactory<TKxBaseConnectionList>, {
  using L = TKxBaseConnectionList;
  Published<L>(Rec)
      .Prop("LastConnect", &L::GetLastConnect, &L::SetLastConnect)
      .Prop("ActivePage", &L::ActivePage)
      .Prop("GroupByDatabase", &L::GroupByDatabase)
      .Prop("GroupByUser", &L::GroupByUser)
      .Prop("PasswordsEncrypted", &L::PasswordsEncrypted)
      .Default(false)
      .Prop("SavePasswords", &L::GetSavePasswords, &L::SetSavePasswords);
})

VCL_CLASS_EX(TKxBaseOracleConnectionList, TKxBaseConnectionList, &DefaultFactory<TKxBaseOracleConnectionList>,
             (void)0)

TKxBaseConnectionList::TKxBaseConnectionList(TComponent* AOwner)
    : TKxCustomPropertyListStore(AOwner), FLastConnect(new TKxBaseConnectionInfo(this)) {
  SetItemName(RsConnectionListItemName);
  // What is stored replaces what was there: a password read from an older
  // list is not left behind when passwords are no longer written.
  SetDeleteBeforeStore(true);
}

// FLastConnect needs no delete here: it is created with the list as its owner, and a component
// frees what it owns.
TKxBaseConnectionList::~TKxBaseConnectionList() = default;

// Takes the place of the current last connect, which is deleted, so pointers got from
// GetLastConnect before this call are no longer valid. Value should have the list as its owner,
// since nothing else frees it.
void TKxBaseConnectionList::ReplaceLastConnect(TKxBaseConnectionInfo* Value) {
  Value->SetSavePassword(FSavePasswords);
  delete FLastConnect;
  FLastConnect = Value;
}

TKxBaseOracleConnectionList::TKxBaseOracleConnectionList(TComponent* AOwner) : TKxBaseConnectionList(AOwner) {
  // While the base constructor runs, virtual calls do not reach this class, so it can only make
  // the plain kind of entry. That one is exchanged here for the kind with a role.
  ReplaceLastConnect(new TKxBaseOracleConnectionInfo(this));
}

// Objects requested through the store's own hook are made like those of the dialog, so they too
// start with the list's password setting.
TPersistent* TKxBaseConnectionList::CreateObject() { return NewConnection(); }

// The caller owns the new entry until AddConnection takes it.
TKxBaseConnectionInfo* TKxBaseConnectionList::NewConnection() {
  TKxBaseConnectionInfo* I = CreateConnectionInfo();
  I->SetSavePassword(FSavePasswords);
  return I;
}

void TKxBaseConnectionList::SetSavePasswords(bool Value) {
  FSavePasswords = Value;
  // The setting takes effect in each entry's own ignore list, so a change has to be passed on to
  // the entries present and to the last connect.
  for (Integer I = 0; I < ConnectionCount(); ++I) GetConnection(I)->SetSavePassword(Value);
  FLastConnect->SetSavePassword(Value);
}

TKxBaseConnectionInfo* TKxBaseConnectionList::GetConnection(Integer Index) const {
  // Gives null for an index out of range, and the cast does the same for an object that is no
  // connection.
  if (Index < 0 || Index >= ConnectionCount()) return nullptr;
  return dynamic_cast<TKxBaseConnectionInfo*>(GetObject(Index));
}

Integer TKxBaseConnectionList::IndexOfNames(const String& Username, const String& Database) const {
  // Builds the same "user@database" form that entries are filed under. The names are trimmed but
  // their case is not changed; that is up to the caller. The result is -1 when nothing matches,
  // which RemoveConnection and MoveConnection accept and ignore.
  return GetItems()->IndexOf(Trim(Username) + "@" + Trim(Database));
}

void TKxBaseConnectionList::RemoveConnection(Integer Index) {
  if (Index < 0 || Index >= ConnectionCount()) return;
  // Fetched before the item is deleted, because afterwards the index stands for the next entry.
  // Controls still showing this entry hold a dead pointer until they are refilled.
  TObject* O = GetObject(Index);
  GetItems()->Delete(Index);
  delete O;
}

void TKxBaseConnectionList::MoveConnection(Integer From, Integer To) {
  // From may be -1, straight from IndexOfNames. To is not checked and must be a valid index.
  if (From < 0 || From >= ConnectionCount() || From == To) return;
  GetItems()->Move(From, To);
}

// Takes over Info and puts it at the top, replacing entries with the same key. Info must not be in
// the list already, since the entry found under its key is deleted before Info is added.
void TKxBaseConnectionList::AddConnection(TKxBaseConnectionInfo* Info) {
  if (!Info) return;
  const String Key = Info->Key();
  // Runs downwards so that a removal does not shift the entries still to be looked at.
  for (Integer I = ConnectionCount() - 1; I >= 0; --I)
    if (GetItems()->Strings(I) == Key) RemoveConnection(I);
  Info->SetSavePassword(FSavePasswords);
  Integer Index = AddObject(Key, Info);
  // A shortcut belongs to one entry: the newcomer keeps it and another entry that had it is set to
  // 0. FormKeyDown can therefore take the first match.
  if (Info->ShortCut())
    for (Integer I = 0; I < ConnectionCount(); ++I)
      if (I != Index && GetConnection(I)->ShortCut() == Info->ShortCut()) GetConnection(I)->SetShortCut(0);
  // Done last, because the loop above still uses Index to leave out the new entry.
  MoveConnection(Index, 0);
}

// Copies the entries themselves, so the two lists can be changed and freed independently. Without
// ClearFirst, entries that Source does not name stay and end up below the copied ones.
void TKxBaseConnectionList::CopyContents(TKxBaseConnectionList* Source, bool ClearFirst) {
  if (ClearFirst) Clear();
  // Each added entry goes to the top: the last first keeps Source's order.
  for (Integer I = Source->ConnectionCount() - 1; I >= 0; --I) {
    TKxBaseConnectionInfo* Copy = NewConnection();
    Copy->Assign(Source->GetConnection(I));
    AddConnection(Copy);
  }
}

// ---------------------------------------------------------------------------
// The dialog
// ---------------------------------------------------------------------------
VCL_CLASS_EX(TKxBaseDBLogonDialog, TKxBaseDBDialog, &DefaultFactory<TKxBaseDBLogonDialog>, {
  using D = TKxBaseDBLogonDialog;
  Published<D>(Rec)
      .Prop("AppStorage", &D::GetAppStorage, &D::SetAppStorage)
      .Prop("AppStoragePath", &D::GetAppStoragePath, &D::SetAppStoragePath)
      .Prop("Options", &D::GetOptions, &D::SetOptions)
      .Prop("BeforeTransferConnectionInfoToSessionData", &D::BeforeTransferConnectionInfoToSessionData)
      .Prop("AfterTransferSessionDataToConnectionInfo", &D::AfterTransferSessionDataToConnectionInfo)
      .Prop("OnDecryptPassword", &D::OnDecryptPassword)
      .Prop("OnEncryptPassword", &D::OnEncryptPassword)
      .Prop("OnFillDatabaseList", &D::OnFillDatabaseList)
      .Prop("OnFillShortcutList", &D::OnFillShortcutList)
      .Prop("OnSessionConnect", &D::OnSessionConnect);
})

TKxBaseDBLogonDialog::TKxBaseDBLogonDialog(TComponent* AOwner) : TKxBaseDBDialog(AOwner) {}

TKxBaseDBLogonDialog::~TKxBaseDBLogonDialog() {
  // The list and the options have no owner, so they are freed here. The base destructor clears
  // session and storage afterwards, but its calls no longer reach the overrides of this class, so
  // the deleted list is not used again.
  delete FConnectionList;
  FConnectionList = nullptr;
  delete FOptions;
}

TKxBaseDBLogonDialogOptions* TKxBaseDBLogonDialog::GetOptions() const {
  // Made at first use and not in the constructor, where a derived class's CreateOptionsObject
  // could not be reached yet.
  if (!FOptions) FOptions = const_cast<TKxBaseDBLogonDialog*>(this)->CreateOptionsObject();
  return FOptions;
}

TKxBaseConnectionList* TKxBaseDBLogonDialog::ConnectionList() const {
  if (!FConnectionList) {
    // Made late for the same reason as the options. It starts with the storage and path known at
    // this moment; later changes are passed on by SetAppStorage and SetAppStoragePath.
    FConnectionList = const_cast<TKxBaseDBLogonDialog*>(this)->CreateConnectionListObject(nullptr);
    FConnectionList->SetAppStorage(GetAppStorage());
    FConnectionList->SetPath(GetAppStoragePath());
  }
  return FConnectionList;
}

TKxBaseConnectionList* TKxBaseDBLogonDialog::CreateConnectionListObject(TComponent* AOwner) {
  return new TKxBaseConnectionList(AOwner);
}

TKxBaseDBLogonDialogOptions* TKxBaseDBLogonDialog::CreateOptionsObject() { return new TKxBaseDBLogonDialogOptions; }

void TKxBaseDBLogonDialog::SetSession(TComponent* Value) {
  TKxBaseDBDialog::SetSession(Value);
  // Does nothing while no form is up; FormShow makes the same transfer later.
  TransferSessionDataToDialog();
}

void TKxBaseDBLogonDialog::SetAppStorage(TKxCustomAppStorage* Value) {
  // Has to run before the inherited setter, which changes what GetAppStorage returns and would
  // make the two look equal. When the storage is freed, the inherited Notification comes through
  // here with null, so the list lets go of it too.
  if (Value != GetAppStorage()) ConnectionList()->SetAppStorage(Value);
  TKxBaseDBDialog::SetAppStorage(Value);
}

void TKxBaseDBLogonDialog::SetAppStoragePath(const String& Value) {
  // As with the storage, the comparison needs the old path, so the list is told first.
  if (Value != GetAppStoragePath()) ConnectionList()->SetPath(Value);
  TKxBaseDBDialog::SetAppStoragePath(Value);
}

// The option has the last word: when it is off, the check box cannot turn saving on. When the box
// is hidden or there is no form, the option alone decides and the answer is true.
bool TKxBaseDBLogonDialog::SavePasswords() const {
  if (!GetOptions()->SavePasswords) return false;
  if (!GetOptions()->ShowSavePasswords || !FSavePasswordsCheckBox) return true;
  return VarToStr(IntfCast<IKxDynControlData>(FSavePasswordsCheckBox)->ControlGetValue()) == "True";
}

// Without a handler the text comes back unchanged, so callers can use this and DecryptPassword
// without asking whether one is set.
String TKxBaseDBLogonDialog::EncryptPassword(const String& Password) const {
  String S = Password;
  if (OnEncryptPassword) OnEncryptPassword(S);
  return S;
}

String TKxBaseDBLogonDialog::DecryptPassword(const String& Password) const {
  String S = Password;
  if (OnDecryptPassword) OnDecryptPassword(S);
  return S;
}

bool TKxBaseDBLogonDialog::ChangePassword() {
  if (!GetOptions()->AllowPasswordChange) return false;
  // A null result means that this dialog has no password form, and the answer is then false as if
  // the user had cancelled.
  std::unique_ptr<TKxBaseDBPasswordDialog> D(CreatePasswordChangeDialog());
  if (!D) return false;
  D->SetSession(GetSession());
  // The logon dialog's transfer events work on connection records, while the password dialog hands
  // over a bare text. A temporary record carries the password in and back out; its user name and
  // database are not filled in, so a handler can count on the password alone.
  D->AfterTransferPasswordFromSession = TKxPasswordDialogModifyPasswordEvent([this](String& Password) {
    if (!AfterTransferSessionDataToConnectionInfo) return;
    std::unique_ptr<TKxBaseConnectionInfo> R(ConnectionList()->NewConnection());
    R->SetPassword(Password);
    AfterTransferSessionDataToConnectionInfo(R.get());
    Password = R->GetPassword();
  });
  // The same bridge for the other direction, using the event that runs before data goes to the
  // session.
  D->BeforeTransferPasswordToSession = TKxPasswordDialogModifyPasswordEvent([this](String& Password) {
    if (!BeforeTransferConnectionInfoToSessionData) return;
    std::unique_ptr<TKxBaseConnectionInfo> R(ConnectionList()->NewConnection());
    R->SetPassword(Password);
    BeforeTransferConnectionInfoToSessionData(R.get());
    Password = R->GetPassword();
  });
  D->SetOptions(GetOptions()->PasswordDialogOptions());
  return D->Execute();
}

// --- field access through the engine's interfaces ---------------------------
String TKxBaseDBLogonDialog::FieldText(TWinControl* C) const {
  // A missing control reads as empty text, so optional fields need no test at the call and the
  // button checks still work after the pointers have been cleared.
  return C ? VarToStr(IntfCast<IKxDynControlData>(C)->ControlGetValue()) : String();
}

void TKxBaseDBLogonDialog::SetFieldText(TWinControl* C, const String& S) {
  if (C) IntfCast<IKxDynControlData>(C)->ControlSetValue(S);
}

// --- form -------------------------------------------------------------------
TWinControl* TKxBaseDBLogonDialog::AddFieldPanel(TWinControl* Parent, const String& PanelName,
                                                 const String& LabelName, const String& Caption, TWinControl*& Field,
                                                 const String& FieldName, bool Combo) {
  TKxDynControlEngine* E = GetDynControlEngine();
  TWinControl* Panel = E->CreatePanelControl(FForm, Parent, PanelName, "", alTop);
  auto* Border = IntfCast<IKxDynControlPanelBorder>(Panel);
  Border->ControlSetBevelInner(bvNone);
  Border->ControlSetBevelOuter(bvNone);
  // Panels aligned to the top are stacked by their Top value, so a large one puts the new panel
  // below its siblings: with three controls in the parent it is 600. Alignment then sets the real
  // position.
  Panel->SetTop(Parent->ControlCount() * 200);
  Field = Combo ? E->CreateComboBoxControl(FForm, Panel, FieldName, nullptr) : E->CreateEditControl(FForm, Panel, FieldName);
  TControl* Label = E->CreateLabelControl(FForm, Panel, LabelName, Caption, Field);
  Label->SetBounds(5, 2, 200, Label->GetHeight());
  Field->SetBounds(5, Label->GetTop() + Label->GetHeight() + 1, 200, Field->GetHeight());
  // The height follows from the controls and so from their font. With a label 13 high the field
  // starts at 2 + 13 + 1 = 16, and a field 21 high makes the panel 16 + 21 + 2 = 39.
  Panel->SetHeight(Field->GetTop() + Field->GetHeight() + 2);
  return Panel;
}

void TKxBaseDBLogonDialog::CreateFormControls(TCustomForm* Form) {
  TKxDynControlEngine* E = GetDynControlEngine();
  TKxBaseDBLogonDialogOptions* O = GetOptions();
  // ShowDialog sets FForm only after CreateForm has returned, but AddFieldPanel needs it as owner
  // while the form is still being built.
  FForm = Form;
  Form->SetName("DBDialog");
  Form->SetBounds(472, 229, Form->GetWidth(), Form->GetHeight());
  Form->SetBorderIcons(TBorderIcons{biSystemMenu, biMinimize, biMaximize, biHelp});
  Form->SetBorderStyle(bsDialog);
  Form->SetCaption(RsLogonToDatabase);
  Form->SetClientHeight(387);
  Form->SetClientWidth(590);
  Form->SetPosition(poScreenCenter);
  // Lets the form see keys before the focused control does, so an entry's shortcut works from any
  // field.
  if (auto* F = dynamic_cast<TForm*>(Form)) F->SetKeyPreview(true);
  Form->OnShow = TNotifyEvent([this](TObject* S) { FormShow(S); });
  Form->OnClose = TCloseEvent([this](TObject* S, TCloseAction& A) { FormClose(S, A); });
  Form->OnKeyDown = TKeyEvent([this](TObject* S, Word& K, TShiftState Sh) { FormKeyDown(S, K, Sh); });

  FButtonPanel = E->CreatePanelControl(Form, Form, "ButtonPanel", "", alBottom);
  FConnectBtn = E->CreateButtonControl(Form, FButtonPanel, "ConnectBtn", RsBtnConnect, "",
                                       TNotifyEvent([this](TObject*) { ConnectToSession(); }), true, false);
  // The left positions given to the three buttons are provisional; ResizeFormControls sets them
  // when the form is shown.
  FConnectBtn->SetBounds(60, 11, 90, 25);
  FCancelBtn = E->CreateButtonControl(Form, FButtonPanel, "CancelBtn", RsButtonCancelCaption, "",
                                      TNotifyEvent([this](TObject*) { FForm->SetModalResult(mrCancel); }), false, true);
  FCancelBtn->SetBounds(460, 11, 90, 25);
  FPopupMenu = new TPopupMenu(Form);
  FAdditionalBtn = E->CreateButtonControl(Form, FButtonPanel, "AdditionalBtn", RsBtnAdditional, "",
                                          TNotifyEvent([this](TObject*) {
                                            // Opens the menu at the button's upper right corner;
                                            // Popup expects screen coordinates.
                                            TPoint P = FAdditionalBtn->ClientToScreen(
                                                TPoint(FAdditionalBtn->GetWidth(), 0));
                                            FPopupMenu->Popup(P.X, P.Y);
                                          }));
  FAdditionalBtn->SetBounds(460, 11, 100, 25);
  FButtonPanel->SetHeight(47);
  FillAdditionalPopupMenuEntries(FPopupMenu);
  // Comes after the menu is filled, so the button is hidden when neither this class nor a derived
  // one added an entry.
  FAdditionalBtn->SetVisible(FPopupMenu->Items()->Count() > 0);

  TWinControl* Main = E->CreatePanelControl(Form, Form, "MainPanel", "", alClient);
  Main->SetTabOrder(0);
  IntfCast<IKxDynControlPanelBorder>(Main)->ControlSetBorderWidth(5);
  IntfCast<IKxDynControlPanelBorder>(Main)->ControlSetBevelOuter(bvNone);

  // The list area.
  TWinControl* ListPanel = E->CreatePanelControl(Form, Main, "ListPanel", "", alClient);
  ListPanel->SetTabOrder(1);
  ListPanel->SetAnchors(TAnchors{akTop, akRight, akBottom});
  IntfCast<IKxDynControlPanelBorder>(ListPanel)->ControlSetBevelOuter(bvNone);
  TControl* ListLabel = E->CreateLabelControl(Form, ListPanel, "ConnectListLabel", "Connection List", nullptr);
  ListLabel->SetAlign(alTop);
  ListLabel->SetHeight(18);
  // The group page is last, so leaving it out does not change the indexes 0 to 2 of the other
  // pages.
  TStringList Pages;
  for (const String& P : {RsPageDefaultList, RsPageByUser, RsPageByDatabase, RsPageByGroup})
    if (P != RsPageByGroup || O->ShowConnectGroup) Pages.Add(P);
  FPageControl = E->CreatePageControl(Form, ListPanel, "ConnectionListPageControl", &Pages);
  FPageControl->SetAlign(alClient);
  IntfCast<IKxDynControlTabControl>(FPageControl)->ControlSetOnChangeTab(TNotifyEvent([this](TObject*) { SetButtonState(); }));
  auto* PagesIntf = IntfCast<IKxDynControlPageControl>(FPageControl);
  auto OnPick = TNotifyEvent([this](TObject*) { SetButtonState(); });
  auto OnDouble = TNotifyEvent([this](TObject*) {
    // A double click on a heading selects no connection and does nothing. On an entry it fills the
    // fields first, since ConnectToSession reads them and not the selection.
    if (TKxBaseConnectionInfo* I = SelectedConnection()) {
      TransferConnectionInfoToDialog(I);
      ConnectToSession();
    }
  });
  FListBox = E->CreateListBoxControl(Form, PagesIntf->ControlGetPageByIndex(0), "ConnectListListBox", nullptr);
  FListBox->SetAlign(alClient);
  IntfCast<IKxDynControlData>(FListBox)->ControlSetOnChange(OnPick);
  IntfCast<IKxDynControlDoubleClick>(FListBox)->ControlSetOnDblClick(OnDouble);
  // Captures the local variables by reference, so it may be called only inside this method. The
  // handlers it installs capture just the dialog and can outlive it.
  auto MakeTree = [&](Integer Page, const char* Name) {
    TWinControl* T = E->CreateTreeViewControl(Form, PagesIntf->ControlGetPageByIndex(Page), Name);
    T->SetAlign(alClient);
    auto* TV = IntfCast<IKxDynControlTreeView>(T);
    TV->ControlSetReadOnly(true);
    TV->ControlSetOnChange(TTVChangedEvent([this](TObject*, TTreeNode*) { SetButtonState(); }));
    TV->ControlSetOnDblClick(OnDouble);
    return T;
  };
  FUserTree = MakeTree(1, "UserTreeView");
  FDatabaseTree = MakeTree(2, "DatabaseTreeView");
  // Without the group page FGroupTree and its two check boxes are not created. FillGroupTree and
  // LoadSettings test for that.
  if (O->ShowConnectGroup) {
    TWinControl* GroupPage = PagesIntf->ControlGetPageByIndex(3);
    TWinControl* GroupListPanel = E->CreatePanelControl(Form, GroupPage, "GroupListPanel", "", alBottom);
    GroupListPanel->SetHeight(25);
    IntfCast<IKxDynControlPanelBorder>(GroupListPanel)->ControlSetBevelOuter(bvNone);
    FGroupTree = MakeTree(3, "GroupTreeView");
    FGroupByDatabaseCheckBox =
        E->CreateCheckboxControl(Form, GroupListPanel, "GroupByDatabaseCheckBox", RsCheckBoxGroupByDatabase);
    FGroupByDatabaseCheckBox->SetBounds(0, 5, 116, 17);
    FGroupByDatabaseCheckBox->SetTabOrder(0);
    FGroupByUserCheckBox = E->CreateCheckboxControl(Form, GroupListPanel, "GroupByUserCheckBox", RsCheckBoxGroupByUser);
    FGroupByUserCheckBox->SetBounds(125, 5, 97, 17);
    // The two switches exclude each other; each change refills the tree.
    IntfCast<IKxDynControlData>(FGroupByDatabaseCheckBox)->ControlSetOnChange(TNotifyEvent([this](TObject*) {
      FGroupByDatabase = FieldText(FGroupByDatabaseCheckBox) == "True";
      // If this fires the other box's change event, that handler finds its own flag false,
      // switches nothing back and merely refills the tree, so the two do not call each other
      // endlessly.
      if (FGroupByDatabase && FGroupByUser) SetFieldText(FGroupByUserCheckBox, "False");
      FillGroupTree();
    }));
    IntfCast<IKxDynControlData>(FGroupByUserCheckBox)->ControlSetOnChange(TNotifyEvent([this](TObject*) {
      FGroupByUser = FieldText(FGroupByUserCheckBox) == "True";
      if (FGroupByUser && FGroupByDatabase) SetFieldText(FGroupByDatabaseCheckBox, "False");
      FillGroupTree();
    }));
  }
  FSavePasswordsCheckBox = E->CreateCheckboxControl(Form, ListPanel, "SavePasswordsCheckBox", RsCheckboxSavePasswords);
  FSavePasswordsCheckBox->SetAlign(alBottom);
  // The box is created even when it is hidden, so SavePasswords has to ask the option before it
  // believes the box.
  FSavePasswordsCheckBox->SetVisible(O->ShowSavePasswords);

  // The buttons between the fields and the list.
  TWinControl* ListBtnPanel = E->CreatePanelControl(Form, Main, "ListBtnPanel", "", alLeft);
  ListBtnPanel->SetWidth(32);
  auto ListButton = [&](const char* Name, const char* Caption, const String& Hint, Integer Top, auto Click) {
    TButton* B = E->CreateButtonControl(Form, ListBtnPanel, Name, Caption, Hint, TNotifyEvent(Click));
    B->SetBounds(4, Top, 23, 22);
    return B;
  };
  FAddToListBtn = ListButton("AddToListBtn", ">", RsBtnHintAddDefinitionToList, 45, [this](TObject*) {
    TKxBaseConnectionInfo* I = ConnectionList()->NewConnection();
    // Until AddConnection takes it the new entry belongs to this handler, so an error from reading
    // the fields or from an encrypting handler must free it.
    try {
      TransferConnectionInfoFromDialog(I);
    } catch (...) {
      delete I;
      throw;
    }
    ConnectionList()->AddConnection(I);
    // Needed at once, not just to show the new row: AddConnection may have deleted an entry with
    // the same key that rows and nodes still point to.
    FillAllConnectionLists();
  });
  FGetFromListBtn = ListButton("GetFromListBtn", "<", RsBtnHintSelectDefinitionFromList, 85, [this](TObject*) {
    if (TKxBaseConnectionInfo* I = SelectedConnection()) TransferConnectionInfoToDialog(I);
  });
  FRemoveFromListBtn = ListButton("RemoveFromListBtn", "X", RsBtnHintDeleteDefinitionFromList, 125, [this](TObject*) {
    TKxBaseConnectionInfo* I = SelectedConnection();
    if (!I) return;
    ConnectionList()->RemoveConnection(ConnectionList()->IndexOfNames(I->GetUsername(), I->GetDatabase()));
    FillAllConnectionLists();
  });

  // The fields.
  FLeftPanel = E->CreatePanelControl(Form, Main, "LeftPanel", "", alLeft);
  FLeftPanel->SetWidth(216);
  FLeftPanel->SetTabOrder(0);
  IntfCast<IKxDynControlPanelBorder>(FLeftPanel)->ControlSetBevelOuter(bvNone);
  FConnectPanel = E->CreatePanelControl(Form, FLeftPanel, "ConnectPanel", "", alTop);
  IntfCast<IKxDynControlPanelBorder>(FConnectPanel)->ControlSetBevelOuter(bvNone);
  FConnectPanel->SetHeight(126);
  auto Field = [&](const char* LabelName, const String& Caption, const char* Name, bool Combo, Integer Top,
                   Integer TabOrder) {
    TWinControl* C = Combo ? E->CreateComboBoxControl(Form, FConnectPanel, Name, nullptr)
                           : E->CreateEditControl(Form, FConnectPanel, Name);
    TControl* L = E->CreateLabelControl(Form, FConnectPanel, LabelName, Caption, C);
    L->SetBounds(5, Top, 200, L->GetHeight());
    // Edits start right below their label and the combo box one pixel lower. With a label 13 high,
    // the user name edit is at 2 + 13 = 15 and the database box at 82 + 13 + 1 = 96.
    C->SetBounds(5, Top + L->GetHeight() + (Combo ? 1 : 0), 200, C->GetHeight());
    C->SetTabOrder(TabOrder);
    // The handler enables both the connect button and the add button, so these have to exist
    // before the fields are made.
    IntfCast<IKxDynControlData>(C)->ControlSetOnChange(TNotifyEvent([this](TObject*) { SetConnectBtnEnabled(); }));
    return C;
  };
  FUserNameEdit = Field("UserNameLabel", RsUsername, "UserNameEdit", false, 2, 0);
  FPasswordEdit = Field("PasswordEditLabel", RsPassword, "PasswordEdit", false, 42, 1);
  IntfCast<IKxDynControlEditSettings>(FPasswordEdit)->ControlSetPasswordChar(O->PasswordChar);
  FDatabaseComboBox = Field("DatabaseLabel", RsDatabase, "DatabaseComboBox", true, 82, 2);
  // The list is only a help: a database that no entry names yet can be typed in.
  IntfCast<IKxDynControlFreeEntry>(FDatabaseComboBox)->ControlSetNewEntriesAllowed(true);
  FShortCutPanel = AddFieldPanel(FLeftPanel, "ShortCutPanel", "ShortCutLabel", RsShortcut, FShortCutComboBox,
                                 "ShortCutComboBox", true);
  TStringList ShortCuts;
  FillShortCutList(&ShortCuts);
  IntfCast<IKxDynControlItems>(FShortCutComboBox)->ControlSetItems(&ShortCuts);
  FShortCutPanel->SetVisible(O->ShowShortcuts);
  FConnectGroupPanel = AddFieldPanel(FLeftPanel, "ConnectGroupPanel", "ConnectGroupLabel", "Connect &Group",
                                     FConnectGroupComboBox, "ConnectGroupComboBox", true);
  IntfCast<IKxDynControlFreeEntry>(FConnectGroupComboBox)->ControlSetNewEntriesAllowed(true);
  FConnectGroupPanel->SetVisible(O->ShowConnectGroup);
  // Called last, so that panels added by a derived class through AddFieldPanel come below the
  // standard ones.
  CreateAdditionalConnectDialogControls(Form, FLeftPanel);
}

void TKxBaseDBLogonDialog::FillAdditionalPopupMenuEntries(TPopupMenu* Menu) {
  // With the option off nothing is added, and an otherwise empty menu hides its button.
  if (!GetOptions()->ShowConnectionsExport) return;
  auto* Export = new TMenuItem(Menu);
  Export->SetCaption(RSExportConnectionList);
  Export->OnClick = TNotifyEvent([this](TObject*) { ExportConnectionList(); });
  Menu->Items()->Add(Export);
  auto* Import = new TMenuItem(Menu);
  Import->SetCaption(RSImportConnectionList);
  Import->OnClick = TNotifyEvent([this](TObject*) { ImportConnectionList(); });
  Menu->Items()->Add(Import);
}

void TKxBaseDBLogonDialog::FillShortCutList(TStrings* List) {
  // The blank line lets the user choose no shortcut.
  List->Add(String());
  const TShiftState States[] = {TShiftState{ssCtrl}, TShiftState{ssShift, ssCtrl}, TShiftState{ssShift, ssAlt},
                                TShiftState{ssAlt, ssCtrl}, TShiftState{ssShift, ssAlt, ssCtrl}};
  // D runs from 1 to 10 and D % 10 turns the last into 0, so each set of modifiers lists the
  // keypad digits 1 to 9 and then 0. Five sets of ten make 50 lines, 51 with the blank one, before
  // the handler may change the list.
  for (const TShiftState& S : States)
    for (Integer D = 1; D <= 10; ++D) List->Add(ShortCutToText(ShortCut(Word(VK_NUMPAD0 + D % 10), S)));
  if (OnFillShortcutList) OnFillShortcutList(List);
}

void TKxBaseDBLogonDialog::ResizeFormControls() {
  // Makes a panel just high enough for its combo box: a box at 96 that is 21 high gives 96 + 21 +
  // 2 = 119. Without a box the height is 20.
  auto Fit = [](TWinControl* Panel, TWinControl* Combo) {
    if (Panel) Panel->SetHeight(Combo ? Combo->GetTop() + Combo->GetHeight() + 2 : 20);
  };
  Fit(FConnectPanel, FDatabaseComboBox);
  Fit(FConnectGroupPanel, FConnectGroupComboBox);
  Fit(FShortCutPanel, FShortCutComboBox);
  // Placed from the right edge inwards, so the cancel button must be set before the connect
  // button. With a client width of 590 and buttons 90 wide they stand at 495 and 400.
  FCancelBtn->SetLeft(FForm->ClientWidth() - FCancelBtn->GetWidth() - 5);
  FConnectBtn->SetLeft(FCancelBtn->GetLeft() - FConnectBtn->GetWidth() - 5);
  FAdditionalBtn->SetLeft(5);
}

void TKxBaseDBLogonDialog::ClearFormControls() {
  for (TWinControl* C : {FUserNameEdit, FPasswordEdit, FDatabaseComboBox, FShortCutComboBox, FConnectGroupComboBox})
    SetFieldText(C, String());
}

// The form owns these controls and frees them; here the pointers are only forgotten. Methods that
// may still be called test for null, so they do nothing instead of reaching into a form that is
// gone.
void TKxBaseDBLogonDialog::ClearControlInterfaceObjects() {
  FUserNameEdit = FPasswordEdit = FDatabaseComboBox = FShortCutComboBox = FConnectGroupComboBox = nullptr;
  FConnectPanel = FShortCutPanel = FConnectGroupPanel = FButtonPanel = FLeftPanel = nullptr;
  FPageControl = FListBox = FUserTree = FDatabaseTree = FGroupTree = nullptr;
  FGroupByDatabaseCheckBox = FGroupByUserCheckBox = FSavePasswordsCheckBox = nullptr;
  FConnectBtn = FCancelBtn = FAdditionalBtn = FAddToListBtn = FGetFromListBtn = FRemoveFromListBtn = nullptr;
  FPopupMenu = nullptr;
}

// --- state of the buttons ---------------------------------------------------
void TKxBaseDBLogonDialog::SetConnectBtnEnabled() {
  if (!FConnectBtn) return;
  bool On = !FieldText(FUserNameEdit).empty() && !FieldText(FDatabaseComboBox).empty() &&
            (GetOptions()->AllowNullPasswords || !FieldText(FPasswordEdit).empty());
  FConnectBtn->SetEnabled(On);
  FAddToListBtn->SetEnabled(On);
}

// Returns the entry selected on the page in front, or null. The pointer belongs to the list and is
// valid until that entry is removed or replaced.
TKxBaseConnectionInfo* TKxBaseDBLogonDialog::SelectedConnection() const {
  if (!FPageControl) return nullptr;
  Integer Page = IntfCast<IKxDynControlTabControl>(FPageControl)->ControlGetTabIndex();
  if (Page == ldapConnectList) {
    // The list box gives the index of the selected row as its value; an index out of range means
    // that no row is selected.
    Integer I = IntfCast<IKxDynControlData>(FListBox)->ControlGetValue().AsInteger();
    TStrings* Items = IntfCast<IKxDynControlItems>(FListBox)->ControlGetItems();
    if (I < 0 || I >= Items->Count()) return nullptr;
    return dynamic_cast<TKxBaseConnectionInfo*>(Items->GetObject(I));
  }
  TWinControl* Tree = Page == ldapUserTree ? FUserTree : Page == ldapDatabaseTree ? FDatabaseTree : FGroupTree;
  if (!Tree) return nullptr;
  TTreeNode* N = IntfCast<IKxDynControlTreeView>(Tree)->ControlGetSelected();
  // Nodes of the top level are headings. A second heading level in the group tree passes this test
  // but has no data, so it gives null too.
  if (!N || N->Level() < 1) return nullptr;
  return static_cast<TKxBaseConnectionInfo*>(N->GetData());
}

void TKxBaseDBLogonDialog::SetButtonState() {
  // Tab and selection events can arrive while the form is still being built, before these buttons
  // exist.
  if (!FGetFromListBtn) return;
  bool Selected = SelectedConnection() != nullptr;
  FGetFromListBtn->SetEnabled(Selected);
  FRemoveFromListBtn->SetEnabled(Selected);
}

// --- fills ------------------------------------------------------------------
void TKxBaseDBLogonDialog::FillAllConnectionLists() {
  if (!FForm) return;
  FillListBox();
  FillTree(FDatabaseTree, false);
  FillGroupTree();
  FillGroupComboBox();
  FillDatabaseComboBox();
  FillTree(FUserTree, true);
  // Clearing the controls has dropped the selection, so the buttons are brought into line last.
  SetButtonState();
}

void TKxBaseDBLogonDialog::FillListBox() {
  TStrings* Items = IntfCast<IKxDynControlItems>(FListBox)->ControlGetItems();
  Items->BeginUpdate();
  Items->Clear();
  for (Integer I = 0; I < ConnectionList()->ConnectionCount(); ++I) {
    TKxBaseConnectionInfo* C = ConnectionList()->GetConnection(I);
    // The row carries a pointer to the entry, which SelectedConnection returns; the text is only
    // for display and is not parsed.
    Items->AddObject(C->ConnectString(GetOptions()->ShowShortcuts, GetOptions()->ShowConnectGroup), C);
  }
  Items->EndUpdate();
}

void TKxBaseDBLogonDialog::FillTree(TWinControl* Tree, bool ByUser) {
  TTreeNodes* Nodes = IntfCast<IKxDynControlTreeView>(Tree)->ControlGetItems();
  Nodes->BeginUpdate();
  Nodes->Clear();
  // Remembers the heading node made for each name, in order of first appearance. Entries A@X, B@Y
  // and C@X by database give heading X with two children and Y with one.
  std::vector<std::pair<String, TTreeNode*>> Tops;
  for (Integer I = 0; I < ConnectionList()->ConnectionCount(); ++I) {
    TKxBaseConnectionInfo* C = ConnectionList()->GetConnection(I);
    const String Name = ByUser ? C->GetUsername() : C->GetDatabase();
    // Names are compared exactly, so spellings that differ in case get headings of their own.
    auto It = std::find_if(Tops.begin(), Tops.end(), [&](auto& P) { return P.first == Name; });
    TTreeNode* Top = It != Tops.end() ? It->second : Nodes->Add(nullptr, Name);
    if (It == Tops.end()) Tops.emplace_back(Name, Top);
    Nodes->AddChildObject(Top, C->ConnectString(GetOptions()->ShowShortcuts, GetOptions()->ShowConnectGroup), C);
  }
  Nodes->EndUpdate();
}

void TKxBaseDBLogonDialog::FillGroupTree() {
  if (!FGroupTree || !GetOptions()->ShowConnectGroup) return;
  TTreeNodes* Nodes = IntfCast<IKxDynControlTreeView>(FGroupTree)->ControlGetItems();
  Nodes->BeginUpdate();
  Nodes->Clear();
  // Returns the node with this text directly below Parent, or at the top level for null, and adds
  // it when there is none. Calling it for each level therefore builds a path without doubling
  // headings.
  auto Child = [&](TTreeNode* Parent, const String& Text) -> TTreeNode* {
    for (TTreeNode* N = Parent ? Parent->GetFirstChild() : Nodes->GetFirstNode(); N; N = N->GetNextSibling())
      if (N->GetText() == Text) return N;
    return Parent ? Nodes->AddChild(Parent, Text) : Nodes->Add(nullptr, Text);
  };
  for (Integer I = 0; I < ConnectionList()->ConnectionCount(); ++I) {
    TKxBaseConnectionInfo* C = ConnectionList()->GetConnection(I);
    TStringList Groups;
    // A group may be a comma list: an entry with "Dev,Test" appears under both headings, with both
    // nodes pointing to the same entry.
    Groups.SetCommaText(C->GetGroup());
    // Entries without a group are collected under a heading of their own, so they can be reached
    // on this page as well.
    if (Groups.Count() == 0) Groups.Add(RsGroupNameUndefined);
    for (Integer G = 0; G < Groups.Count(); ++G) {
      if (Groups.Strings(G).empty()) continue;
      TTreeNode* Parent = Child(nullptr, Groups.Strings(G));
      // At most one flag adds a second level, with the database taking precedence; with neither
      // set the entry hangs directly below its group.
      if (FGroupByDatabase)
        Parent = Child(Parent, C->GetDatabase());
      else if (FGroupByUser)
        Parent = Child(Parent, C->GetUsername());
      // The group is left out of the text because the heading already names it.
      Nodes->AddChildObject(Parent, C->ConnectString(GetOptions()->ShowShortcuts, false), C);
    }
  }
  Nodes->EndUpdate();
}

namespace {
void AddUnique(TStrings* List, const String& S) {
  // Skips empty texts and those already present in any case; the spelling that came first stays.
  if (S.empty()) return;
  for (Integer I = 0; I < List->Count(); ++I)
    if (SameText(List->Strings(I), S)) return;
  List->Add(S);
}
}  // namespace

void TKxBaseDBLogonDialog::FillGroupComboBox() {
  if (!FConnectGroupComboBox) return;
  TStringList L;
  L.SetSorted(true);
  for (Integer I = 0; I < ConnectionList()->ConnectionCount(); ++I) {
    TStringList Groups;
    Groups.SetCommaText(ConnectionList()->GetConnection(I)->GetGroup());
    for (Integer G = 0; G < Groups.Count(); ++G) AddUnique(&L, Groups.Strings(G));
  }
  // Replacing the items can disturb what the user has typed, so the text is saved and put back.
  String Keep = FieldText(FConnectGroupComboBox);
  IntfCast<IKxDynControlItems>(FConnectGroupComboBox)->ControlSetItems(&L);
  SetFieldText(FConnectGroupComboBox, Keep);
}

void TKxBaseDBLogonDialog::FillDatabaseComboBox() {
  TStringList Fill, L;
  // The order counts when spellings differ only in case: AddUnique keeps the first, so default
  // values win over the handler's and those over the databases of the entries.
  FillDatabaseComboBoxDefaultValues(&Fill);
  if (OnFillDatabaseList) OnFillDatabaseList(&Fill);
  if (GetOptions()->AddConnectionsToDatabaseComboBox)
    for (Integer I = 0; I < ConnectionList()->ConnectionCount(); ++I) Fill.Add(ConnectionList()->GetConnection(I)->GetDatabase());
  L.SetSorted(true);
  for (Integer I = 0; I < Fill.Count(); ++I) AddUnique(&L, Fill.Strings(I));
  // Kept for the same reason as in the group box; here the text also decides whether connecting is
  // allowed.
  String Keep = FieldText(FDatabaseComboBox);
  IntfCast<IKxDynControlItems>(FDatabaseComboBox)->ControlSetItems(&L);
  SetFieldText(FDatabaseComboBox, Keep);
}

// --- records and the session ------------------------------------------------
void TKxBaseDBLogonDialog::TransferConnectionInfoFromDialog(TKxBaseConnectionInfo* Info) {
  if (!Info || !FForm) return;
  TKxBaseDBLogonDialogOptions* O = GetOptions();
  String User = FieldText(FUserNameEdit), Db = FieldText(FDatabaseComboBox);
  // Names that ignore case are stored in upper case, so "app" and "APP" lead to the same key and
  // an entry is replaced instead of doubled.
  Info->SetUsername(O->UsernameCaseSensitive ? User : UpperCase(User));
  Info->SetPassword(EncryptPassword(FieldText(FPasswordEdit)));
  Info->SetDatabase(O->DatabasenameCaseSensitive ? Db : UpperCase(Db));
  // Hidden fields are not copied, so Info keeps the group and the shortcut it came with.
  if (O->ShowConnectGroup) Info->SetGroup(FieldText(FConnectGroupComboBox));
  if (O->ShowShortcuts) Info->SetShortCutText(FieldText(FShortCutComboBox));
}

void TKxBaseDBLogonDialog::TransferConnectionInfoToDialog(TKxBaseConnectionInfo* Info) {
  if (!Info || !FForm) return;
  SetFieldText(FUserNameEdit, Info->GetUsername());
  // With saving off the password field is left as it is and not cleared, so a password already
  // typed survives picking an entry.
  if (SavePasswords()) SetFieldText(FPasswordEdit, DecryptPassword(Info->GetPassword()));
  SetFieldText(FDatabaseComboBox, Info->GetDatabase());
  if (GetOptions()->ShowConnectGroup) SetFieldText(FConnectGroupComboBox, Info->GetGroup());
  if (GetOptions()->ShowShortcuts) SetFieldText(FShortCutComboBox, Info->GetShortCutText());
  // Puts the cursor on the first gap in the order user name, password, database. A complete entry
  // leaves the focus alone.
  TWinControl* Focus = Info->GetUsername().empty()   ? FUserNameEdit
                       : Info->GetPassword().empty() ? FPasswordEdit
                       : Info->GetDatabase().empty() ? FDatabaseComboBox
                                                     : nullptr;
  if (Focus && Focus->CanFocus()) Focus->SetFocus();
  SetConnectBtnEnabled();
}

// Works on a temporary record, so neither the list nor the last connect changes.
void TKxBaseDBLogonDialog::TransferSessionDataFromDialog() {
  std::unique_ptr<TKxBaseConnectionInfo> R(ConnectionList()->NewConnection());
  TransferConnectionInfoFromDialog(R.get());
  // Undoes the encryption that TransferConnectionInfoFromDialog has just applied: the event and
  // the session receive the password as typed.
  R->SetPassword(DecryptPassword(R->GetPassword()));
  if (BeforeTransferConnectionInfoToSessionData) BeforeTransferConnectionInfoToSessionData(R.get());
  TransferSessionDataFromConnectionInfo(R.get());
}

void TKxBaseDBLogonDialog::TransferSessionDataToDialog() {
  if (!FForm) return;
  std::unique_ptr<TKxBaseConnectionInfo> R(ConnectionList()->NewConnection());
  TransferSessionDataToConnectionInfo(R.get());
  // TransferConnectionInfoToDialog decrypts what it gets, so the session's plain password is
  // encrypted first. The handler called next therefore sees the encrypted form.
  R->SetPassword(EncryptPassword(R->GetPassword()));
  if (AfterTransferSessionDataToConnectionInfo) AfterTransferSessionDataToConnectionInfo(R.get());
  TransferConnectionInfoToDialog(R.get());
}

void TKxBaseDBLogonDialog::ConnectToSession() {
  // Refreshed first because shortcuts and double clicks come here without a click on the button. A
  // disabled button then means that something is missing, and an empty password field gets the
  // focus.
  SetConnectBtnEnabled();
  if (FConnectBtn && FConnectBtn->GetEnabled())
    DoSessionConnect();
  else if (FPasswordEdit && FieldText(FPasswordEdit).empty() && FPasswordEdit->CanFocus())
    FPasswordEdit->SetFocus();
}

void TKxBaseDBLogonDialog::DoSessionConnect() {
  if (GetOptions()->SetLastConnectToTop) {
    String User = FieldText(FUserNameEdit), Db = FieldText(FDatabaseComboBox);
    // The same case rules as for storing an entry; without them a name typed in lower case would
    // not match its key.
    if (!GetOptions()->UsernameCaseSensitive) User = UpperCase(User);
    if (!GetOptions()->DatabasenameCaseSensitive) Db = UpperCase(Db);
    // Happens before the attempt to connect, so the order changes even if that fails. A connection
    // that is not in the list gives -1 and moves nothing.
    ConnectionList()->MoveConnection(ConnectionList()->IndexOfNames(User, Db), 0);
  }
  TransferSessionDataFromDialog();
  // A handler replaces ConnectSession and does not run beside it, so it has to open the connection
  // itself.
  if (OnSessionConnect)
    OnSessionConnect(GetSession());
  else
    ConnectSession();
  // The form closes only if the session really is connected; otherwise it stays open for another
  // try with the fields as they are.
  if (SessionIsConnected()) FForm->SetModalResult(mrOk);
}

// --- show, close, keys --------------------------------------------------------
void TKxBaseDBLogonDialog::LoadSettings() {
  TKxBaseConnectionList* L = ConnectionList();
  // Set before loading, because entries made during the load take over this flag when they are
  // created.
  L->SetSavePasswords(SavePasswords());
  L->PasswordsEncrypted = false;  // a list stored without the flag is plain
  L->LoadProperties();
  if (OnEncryptPassword && !L->PasswordsEncrypted) {
    // Passwords of a list written without encryption are plain text: kept,
    // they would be written back as they are. The user types them again.
    for (Integer I = 0; I < L->ConnectionCount(); ++I) L->GetConnection(I)->SetPassword(String());
    L->GetLastConnect()->SetPassword(String());
  }
  if (GetOptions()->ShowSavePasswords) SetFieldText(FSavePasswordsCheckBox, L->GetSavePasswords() ? "True" : "False");
  FGroupByDatabase = L->GroupByDatabase;
  FGroupByUser = L->GroupByUser;
  if (FGroupByDatabaseCheckBox) SetFieldText(FGroupByDatabaseCheckBox, FGroupByDatabase ? "True" : "False");
  if (FGroupByUserCheckBox) SetFieldText(FGroupByUserCheckBox, FGroupByUser ? "True" : "False");
  // The stored page may no longer exist: the group page, index 3, becomes the database page, index
  // 2, when groups are not shown.
  Integer Page = std::min<Integer>(L->ActivePage, FGroupTree ? ldapGroupTree : ldapDatabaseTree);
  IntfCast<IKxDynControlTabControl>(FPageControl)->ControlSetTabIndex(Page);
}

void TKxBaseDBLogonDialog::StoreSettings() {
  TKxBaseConnectionList* L = ConnectionList();
  L->GroupByDatabase = FGroupByDatabase;
  L->GroupByUser = FGroupByUser;
  L->ActivePage =
      TKxDBLogonDialogActivePage(IntfCast<IKxDynControlTabControl>(FPageControl)->ControlGetTabIndex());
  // Comes before the block below, because it sets the flag in each entry again and would undo what
  // that block switches off.
  L->SetSavePasswords(SavePasswords());
  // Tells the next LoadSettings whether the stored passwords can be used with a decrypting
  // handler. It is set only if passwords are encrypted and saved at all.
  L->PasswordsEncrypted = bool(OnEncryptPassword) && L->GetSavePasswords();
  if (!OnEncryptPassword) {
    // No password is ever written in the clear.
    for (Integer I = 0; I < L->ConnectionCount(); ++I) L->GetConnection(I)->SetSavePassword(false);
    // Only the flags of the entries are changed; the list's own SavePasswords keeps the user's
    // choice, so the check box comes back as it was left.
    L->GetLastConnect()->SetSavePassword(false);
  }
  L->StoreProperties();
}

// The order matters: the settings decide how the lists are built, clearing must not wipe
// transferred data, and the session's data goes before the last connect, which is used only if the
// session gave no user name.
void TKxBaseDBLogonDialog::FormShow(TObject*) {
  LoadSettings();
  ResizeFormControls();
  ClearFormControls();
  FillAllConnectionLists();
  TransferSessionDataToDialog();
  if (FieldText(FUserNameEdit).empty() && GetOptions()->SaveLastConnect)
    TransferConnectionInfoToDialog(ConnectionList()->GetLastConnect());
  SetConnectBtnEnabled();
}

void TKxBaseDBLogonDialog::FormClose(TObject*, TCloseAction&) {
  if (FForm->ModalResult() == mrOk) {
    // The last connect is filled from the fields before storing, so that it goes out with the
    // list. After a cancel nothing is written.
    if (GetOptions()->SaveLastConnect) TransferConnectionInfoFromDialog(ConnectionList()->GetLastConnect());
    StoreSettings();
  }
  // Comes last, since storing still reads the check box, the tab and the fields.
  ClearControlInterfaceObjects();
}

void TKxBaseDBLogonDialog::FormKeyDown(TObject*, Word& Key, TShiftState Shift) {
  // Shift can also carry mouse button states; only the three modifier keys count in the
  // comparison.
  const TShiftState Mods = Shift * TShiftState{ssShift, ssAlt, ssCtrl};
  for (Integer I = 0; I < ConnectionList()->ConnectionCount(); ++I) {
    TKxBaseConnectionInfo* C = ConnectionList()->GetConnection(I);
    if (!C->ShortCut()) continue;
    Word K;
    TShiftState S;
    ShortCutToKey(C->ShortCut(), K, S);
    if (K == Key && S == Mods) {
      // Clears the key so that the focused field does not handle it as well.
      Key = 0;
      TransferConnectionInfoToDialog(C);
      ConnectToSession();
      // Connecting may have moved this entry to the top, so the loop must not go on with an index
      // that now means another one.
      return;
    }
  }
}

// --- export and import ------------------------------------------------------
namespace {
std::unique_ptr<TKxCustomAppStorage> StorageFor(const String& FileName) {
  // The extension decides, in any case: ".ini" gives an INI file and anything else, also no
  // extension, an XML file.
  if (UpperCase(ExtractFileExt(FileName)) == ".INI") {
    auto S = std::make_unique<TKxAppIniFileStorage>(nullptr);
    S->SetLocation(TFileLocation(0));
    S->SetFileName(FileName);
    return S;
  }
  auto S = std::make_unique<TKxAppXMLFileStorage>(nullptr);
  // XML element names cannot contain blanks, so blanks are replaced by an underscore.
  if (auto* O = dynamic_cast<TKxAppXMLStorageOptions*>(S->GetStorageOptions())) O->SetWhiteSpaceReplacement("_");
  S->SetLocation(TFileLocation(0));
  S->SetFileName(FileName);
  return S;
}
}  // namespace

void TKxBaseDBLogonDialog::ExportConnectionList() {
  TSaveDialog D(FForm);
  D.SetName("SaveDialog");
  D.SetFilter(RsConnectionListExportImportFilter);
  D.SetDefaultExt("xml");
  D.SetOptions(TOpenOptions{ofOverwritePrompt, ofHideReadOnly, ofPathMustExist, ofEnableSizing});
  if (!D.Execute()) return;
  // Declared before Copy, so it is destroyed after it and the list does not outlive the storage it
  // points to.
  std::unique_ptr<TKxCustomAppStorage> Storage = StorageFor(D.FileName());
  std::unique_ptr<TKxBaseConnectionList> Copy(CreateConnectionListObject(nullptr));
  // A copy is exported so that turning off passwords below does not touch the entries in use.
  Copy->CopyContents(ConnectionList(), true);
  Copy->SetAppStorage(Storage.get());
  Copy->SetPath(ConnectionList()->GetAppStoragePath());
  // Has to follow CopyContents: new entries take the list's flag when they are added, and this
  // call then switches it off for those present.
  Copy->SetSavePasswords(false);
  Copy->StoreProperties();
  // Takes the storage away from the copy before the final write, so the copy is no longer bound to
  // it.
  Copy->SetAppStorage(nullptr);
  Storage->Flush();
}

void TKxBaseDBLogonDialog::ImportConnectionList() {
  TOpenDialog D(FForm);
  D.SetName("OpenDialog");
  D.SetFilter(RsConnectionListExportImportFilter);
  D.SetDefaultExt("xml");
  D.SetOptions(TOpenOptions{ofHideReadOnly, ofExtensionDifferent, ofPathMustExist, ofFileMustExist, ofEnableSizing});
  if (!D.Execute()) return;
  std::unique_ptr<TKxCustomAppStorage> Storage = StorageFor(D.FileName());
  std::unique_ptr<TKxBaseConnectionList> Imported(CreateConnectionListObject(nullptr));
  // The file is read into a list of its own; the list in use stays untouched until the user has
  // answered.
  Imported->SetAppStorage(Storage.get());
  Imported->SetPath(ConnectionList()->GetAppStoragePath());
  // Exports carry no passwords; a hand-made file's passwords are not taken.
  Imported->SetSavePasswords(false);
  Imported->LoadProperties();
  Imported->SetAppStorage(nullptr);
  // Also the result for a file of some other kind or with its entries under another path. Stopping
  // here keeps an empty import from overwriting the list.
  if (Imported->ConnectionCount() == 0) {
    KxMessageDlg(RsNoConnectionEntriesFound, mtError, TMsgDlgButtons{mbOK}, 0, mbOK, GetDynControlEngine());
    return;
  }
  if (ConnectionList()->ConnectionCount() > 0) {
    // The captions and results pair up by position: append gives mrYes, overwrite mrNo and cancel
    // mrCancel.
    Integer R = KxMessageDlg(String(), RsConnectionListImportAppendOverwriteExistingEntries, mtConfirmation,
                             {RsConnectionListImportAppend, RsConnectionListImportOverwrite, RsButtonCancelCaption},
                             {mrYes, mrNo, mrCancel}, 0, 0, 2, GetDynControlEngine());
    if (R == mrCancel) return;
    if (R == mrNo) ConnectionList()->Clear();
  }
  // The file's order stands at the top.
  ConnectionList()->CopyContents(Imported.get(), false);
  FillAllConnectionLists();
}

// ---------------------------------------------------------------------------
// The server variant
// ---------------------------------------------------------------------------
VCL_CLASS_EX(TKxBaseDBOracleLogonDialog, TKxBaseDBLogonDialog, &DefaultFactory<TKxBaseDBOracleLogonDialog>, (void)0)

TKxBaseConnectionList* TKxBaseDBOracleLogonDialog::CreateConnectionListObject(TComponent* AOwner) {
  // This type of list makes its last connect with a role, which the two transfer methods below
  // look for.
  return new TKxBaseOracleConnectionList(AOwner);
}

TKxBaseDBLogonDialogOptions* TKxBaseDBOracleLogonDialog::CreateOptionsObject() {
  // OracleOptions relies on the options being of this type.
  return new TKxBaseDBOracleLogonDialogOptions;
}

void TKxBaseDBOracleLogonDialog::ClearControlInterfaceObjects() {
  TKxBaseDBLogonDialog::ClearControlInterfaceObjects();
  // The base class does not know these two controls, so they have to be forgotten here.
  FConnectAsPanel = FConnectAsComboBox = nullptr;
}

void TKxBaseDBOracleLogonDialog::ClearFormControls() {
  TKxBaseDBLogonDialog::ClearFormControls();
  // The base class leaves this field out, and NORMAL is the role that ConnectString treats as the
  // default.
  if (FConnectAsComboBox) IntfCast<IKxDynControlData>(FConnectAsComboBox)->ControlSetValue(String("NORMAL"));
}

void TKxBaseDBOracleLogonDialog::CreateAdditionalConnectDialogControls(TComponent*, TWinControl* AParent) {
  FConnectAsPanel = AddFieldPanel(AParent, "ConnectAsPanel", "ConnectAsLabel", RsConnectAs, FConnectAsComboBox,
                                  "ConnectAsComboBox", true);
  TStringList Roles;
  for (const char* R : {"NORMAL", "SYSDBA", "SYSOPER"}) Roles.Add(R);
  IntfCast<IKxDynControlItems>(FConnectAsComboBox)->ControlSetItems(&Roles);
  // The panel is made even when it is to stay hidden. The transfer methods therefore test the
  // option as well, and leave an entry's role alone when the user cannot see it.
  FConnectAsPanel->SetVisible(OracleOptions()->ShowConnectAs);
}

void TKxBaseDBOracleLogonDialog::ResizeFormControls() {
  TKxBaseDBLogonDialog::ResizeFormControls();
  // The panel's height depends on the box as it is when the form is shown, so it is fitted again
  // like the standard panels.
  if (FConnectAsPanel) FConnectAsPanel->SetHeight(FConnectAsComboBox->GetTop() + FConnectAsComboBox->GetHeight() + 2);
}

void TKxBaseDBOracleLogonDialog::TransferConnectionInfoFromDialog(TKxBaseConnectionInfo* Info) {
  TKxBaseDBLogonDialog::TransferConnectionInfoFromDialog(Info);
  // The cast gives null for an entry without a role; the common fields have been copied by then.
  auto* O = dynamic_cast<TKxBaseOracleConnectionInfo*>(Info);
  if (O && FConnectAsComboBox && OracleOptions()->ShowConnectAs)
    O->SetConnectAs(VarToStr(IntfCast<IKxDynControlData>(FConnectAsComboBox)->ControlGetValue()));
}

void TKxBaseDBOracleLogonDialog::TransferConnectionInfoToDialog(TKxBaseConnectionInfo* Info) {
  // The common part runs first and also sets the focus and the buttons. The role has no part in
  // those checks, so it can follow.
  TKxBaseDBLogonDialog::TransferConnectionInfoToDialog(Info);
  auto* O = dynamic_cast<TKxBaseOracleConnectionInfo*>(Info);
  if (O && FConnectAsComboBox && OracleOptions()->ShowConnectAs)
    IntfCast<IKxDynControlData>(FConnectAsComboBox)->ControlSetValue(O->GetConnectAs());
}

}  // namespace kx
