// The database logon dialog and the connection list it keeps in an
// application storage: every successful or explicitly added logon (user,
// password, database, group, shortcut key) becomes an entry the user can
// pick again from a list, from trees by user, database or group, or with its
// shortcut key. Descendants for a kind of session override the operations
// that move data between the session and a connection record, connect, and
// tell whether the session is connected.
//
// Passwords: an entry keeps the password as OnEncryptPassword gives it. A
// password is written to the storage only through that handler: without it
// no password is saved, and a list read with plain passwords is written back
// without them. A handler that fails raises. Exports never hold passwords.
#pragma once

#include "KxBaseDBPasswordDialog.h"
#include "KxPropertyStore.h"

namespace vcl {
class TPopupMenu;
class TMenuItem;
}  // namespace vcl

namespace kx {

enum TKxDBLogonDialogActivePage { ldapConnectList, ldapUserTree, ldapDatabaseTree, ldapGroupTree };
VCL_DECLARE_ENUM(TKxDBLogonDialogActivePage)

class TKxBaseConnectionInfo;
using TKxLogonDialogFillListEvent = TEvent<void(TStrings* List)>;
using TKxLogonDialogEncryptDecryptEvent = TEvent<void(String& Password)>;
using TKxLogonDialogBaseSessionEvent = TEvent<bool(TComponent* Session)>;
using TKxLogonDialogConnectionInfoEvent = TEvent<void(TKxBaseConnectionInfo* ConnectionInfo)>;

class TKxBaseDBLogonDialogOptions : public TPersistent {
  VCL_DECLARE_CLASS(TKxBaseDBLogonDialogOptions, TPersistent)
 public:
  TKxBaseDBLogonDialogOptions();
  ~TKxBaseDBLogonDialogOptions() override;
  void Assign(TPersistent* Source) override;
  bool AddConnectionsToDatabaseComboBox = true;
  bool AllowNullPasswords = false;
  bool DatabasenameCaseSensitive = false;
  Char PasswordChar = '*';
  bool UsernameCaseSensitive = false;
  bool SaveLastConnect = true;
  bool SavePasswords = true;
  bool SetLastConnectToTop = true;
  bool ShowConnectGroup = true;
  bool ShowConnectionsExport = true;
  bool ShowSavePasswords = false;
  bool ShowShortcuts = true;
  bool AllowPasswordChange = false;
  TKxBaseDBPasswordDialogOptions* PasswordDialogOptions() const { return FPasswordDialogOptions; }

 private:
  TKxBaseDBPasswordDialogOptions* FPasswordDialogOptions;
};

class TKxBaseDBOracleLogonDialogOptions : public TKxBaseDBLogonDialogOptions {
  VCL_DECLARE_CLASS(TKxBaseDBOracleLogonDialogOptions, TKxBaseDBLogonDialogOptions)
 public:
  void Assign(TPersistent* Source) override;
  bool ShowConnectAs = true;
};

// One connection entry.
class TKxBaseConnectionInfo : public TKxCustomPropertyStore {
  VCL_DECLARE_CLASS(TKxBaseConnectionInfo, TKxCustomPropertyStore)
 public:
  explicit TKxBaseConnectionInfo(TComponent* AOwner = nullptr);
  String GetDatabase() const { return FDatabase; }
  void SetDatabase(const String& Value) { FDatabase = Trim(Value); }
  String GetGroup() const { return FGroup; }
  void SetGroup(const String& Value) { FGroup = Trim(Value); }
  // The stored form of the password.
  String GetPassword() const { return FPassword; }
  void SetPassword(const String& Value) { FPassword = Value; }
  String GetShortCutText() const;
  // A text that is no shortcut gives none.
  void SetShortCutText(const String& Value);
  String GetUsername() const { return FUsername; }
  void SetUsername(const String& Value) { FUsername = Trim(Value); }
  Word ShortCut() const { return FShortCut; }
  void SetShortCut(Word Value) { FShortCut = Value; }
  // Whether the password is part of what the store saves.
  bool SavePassword() const { return FSavePassword; }
  void SetSavePassword(bool Value);
  // user "@" database, of the trimmed values.
  String Key() const { return FUsername + "@" + FDatabase; }
  // The entry's text in lists and trees.
  virtual String ConnectString(bool ShowShortCut, bool ShowGroup) const;

 private:
  String FDatabase, FGroup, FPassword, FUsername;
  Word FShortCut = 0;
  bool FSavePassword = true;
};

class TKxBaseOracleConnectionInfo : public TKxBaseConnectionInfo {
  VCL_DECLARE_CLASS(TKxBaseOracleConnectionInfo, TKxBaseConnectionInfo)
 public:
  using TKxBaseConnectionInfo::TKxBaseConnectionInfo;
  String GetConnectAs() const { return FConnectAs; }
  void SetConnectAs(const String& Value) { FConnectAs = UpperCase(Trim(Value)); }
  String ConnectString(bool ShowShortCut, bool ShowGroup) const override;

 private:
  String FConnectAs = "NORMAL";
};

class TKxBaseConnectionList : public TKxCustomPropertyListStore {
  VCL_DECLARE_CLASS(TKxBaseConnectionList, TKxCustomPropertyListStore)
 public:
  explicit TKxBaseConnectionList(TComponent* AOwner);
  ~TKxBaseConnectionList() override;

  TKxBaseConnectionInfo* GetLastConnect() const { return FLastConnect; }
  // Copies the values.
  void SetLastConnect(TKxBaseConnectionInfo* Value) { FLastConnect->Assign(Value); }
  TKxDBLogonDialogActivePage ActivePage = ldapConnectList;
  bool GroupByDatabase = false;
  bool GroupByUser = false;
  // Stored with the list: its passwords were written through an encryption
  // handler. A list without it holds passwords as typed (or none).
  bool PasswordsEncrypted = false;
  bool GetSavePasswords() const { return FSavePasswords; }
  // Sets the password flag of every entry and of LastConnect.
  void SetSavePasswords(bool Value);

  Integer ConnectionCount() const { return GetCount(); }
  // Null outside 0 .. count - 1.
  TKxBaseConnectionInfo* GetConnection(Integer Index) const;
  Integer IndexOfNames(const String& Username, const String& Database) const;
  // Takes the entry: replaces those of the same key, takes its shortcut
  // from the others, and puts it first.
  void AddConnection(TKxBaseConnectionInfo* Info);
  void RemoveConnection(Integer Index);
  void MoveConnection(Integer From, Integer To);
  // Adds a copy of each entry of Source (after clearing when asked); the
  // copies stand at the top in Source's order.
  void CopyContents(TKxBaseConnectionList* Source, bool ClearFirst);
  // A new entry of the list's kind.
  TKxBaseConnectionInfo* NewConnection();

 protected:
  TPersistent* CreateObject() override;
  virtual TKxBaseConnectionInfo* CreateConnectionInfo() { return new TKxBaseConnectionInfo(nullptr); }
  // Replaces LastConnect by an entry of the descendant's kind (taken over).
  void ReplaceLastConnect(TKxBaseConnectionInfo* Value);

 private:
  TKxBaseConnectionInfo* FLastConnect;
  bool FSavePasswords = true;
};

class TKxBaseOracleConnectionList : public TKxBaseConnectionList {
  VCL_DECLARE_CLASS(TKxBaseOracleConnectionList, TKxBaseConnectionList)
 public:
  // Its last logon keeps the role too.
  explicit TKxBaseOracleConnectionList(TComponent* AOwner);

 protected:
  TKxBaseConnectionInfo* CreateConnectionInfo() override { return new TKxBaseOracleConnectionInfo(nullptr); }
};

class TKxBaseDBLogonDialog : public TKxBaseDBDialog {
  VCL_DECLARE_CLASS(TKxBaseDBLogonDialog, TKxBaseDBDialog)
 public:
  explicit TKxBaseDBLogonDialog(TComponent* AOwner);
  ~TKxBaseDBLogonDialog() override;

  // Both made on first use, of the classes the descendant chooses.
  TKxBaseDBLogonDialogOptions* GetOptions() const;
  void SetOptions(TKxBaseDBLogonDialogOptions* Value) { GetOptions()->Assign(Value); }
  TKxBaseConnectionList* ConnectionList() const;
  void SetSession(TComponent* Value) override;
  void SetAppStorage(TKxCustomAppStorage* Value) override;
  void SetAppStoragePath(const String& Value) override;

  // Whether passwords are kept: the option, and the check box when shown.
  bool SavePasswords() const;
  String EncryptPassword(const String& Password) const;
  String DecryptPassword(const String& Password) const;
  bool ChangePassword();
  // Connects with what the dialog holds (the connect button).
  void ConnectToSession();
  // The fifty-one shortcut texts offered (first empty), then OnFillShortcutList.
  void FillShortCutList(TStrings* List);
  void FillAllConnectionLists();
  void ExportConnectionList();
  void ImportConnectionList();

  TKxLogonDialogConnectionInfoEvent BeforeTransferConnectionInfoToSessionData;
  TKxLogonDialogConnectionInfoEvent AfterTransferSessionDataToConnectionInfo;
  TKxLogonDialogEncryptDecryptEvent OnDecryptPassword;
  TKxLogonDialogEncryptDecryptEvent OnEncryptPassword;
  TKxLogonDialogFillListEvent OnFillDatabaseList;
  TKxLogonDialogFillListEvent OnFillShortcutList;
  TKxLogonDialogBaseSessionEvent OnSessionConnect;

 protected:
  virtual void ClearControlInterfaceObjects();
  virtual void ClearFormControls();
  virtual void ConnectSession() {}
  virtual void CreateAdditionalConnectDialogControls(TComponent* AOwner, TWinControl* AParent) {}
  virtual TKxBaseDBPasswordDialog* CreatePasswordChangeDialog() { return nullptr; }
  virtual void FillAdditionalPopupMenuEntries(TPopupMenu* Menu);
  virtual void FillDatabaseComboBoxDefaultValues(TStrings* List) {}
  virtual TKxBaseConnectionList* CreateConnectionListObject(TComponent* AOwner);
  virtual TKxBaseDBLogonDialogOptions* CreateOptionsObject();
  virtual void ResizeFormControls();
  virtual void TransferConnectionInfoFromDialog(TKxBaseConnectionInfo* Info);
  virtual void TransferConnectionInfoToDialog(TKxBaseConnectionInfo* Info);
  virtual void TransferSessionDataFromConnectionInfo(TKxBaseConnectionInfo* Info) {}
  virtual void TransferSessionDataToConnectionInfo(TKxBaseConnectionInfo* Info) {}
  void CreateFormControls(TCustomForm* Form) override;
  // A labelled field on a top-aligned panel of the left panel.
  TWinControl* AddFieldPanel(TWinControl* Parent, const String& PanelName, const String& LabelName,
                             const String& Caption, TWinControl*& Field, const String& FieldName, bool Combo);
  TCustomForm* FForm = nullptr;
  TWinControl* FLeftPanel = nullptr;

 private:
  void DoSessionConnect();
  void TransferSessionDataFromDialog();
  void TransferSessionDataToDialog();
  void SetConnectBtnEnabled();
  void SetButtonState();
  TKxBaseConnectionInfo* SelectedConnection() const;
  void LoadSettings();
  void StoreSettings();
  void FillListBox();
  void FillTree(TWinControl* Tree, bool ByUser);
  void FillGroupTree();
  void FillGroupComboBox();
  void FillDatabaseComboBox();
  void FormShow(TObject* Sender);
  void FormClose(TObject* Sender, TCloseAction& Action);
  void FormKeyDown(TObject* Sender, Word& Key, TShiftState Shift);
  String FieldText(TWinControl* C) const;
  void SetFieldText(TWinControl* C, const String& S);

  mutable TKxBaseDBLogonDialogOptions* FOptions = nullptr;
  mutable TKxBaseConnectionList* FConnectionList = nullptr;
  bool FGroupByDatabase = false;
  bool FGroupByUser = false;

 protected:
  TWinControl* FUserNameEdit = nullptr;
  TWinControl* FPasswordEdit = nullptr;
  TWinControl* FDatabaseComboBox = nullptr;
  TWinControl* FShortCutComboBox = nullptr;
  TWinControl* FConnectGroupComboBox = nullptr;
  TWinControl* FConnectPanel = nullptr;
  TWinControl* FShortCutPanel = nullptr;
  TWinControl* FConnectGroupPanel = nullptr;
  TWinControl* FButtonPanel = nullptr;
  TButton* FConnectBtn = nullptr;
  TButton* FCancelBtn = nullptr;
  TButton* FAdditionalBtn = nullptr;
  TButton* FAddToListBtn = nullptr;
  TButton* FGetFromListBtn = nullptr;
  TButton* FRemoveFromListBtn = nullptr;
  TWinControl* FPageControl = nullptr;
  TWinControl* FListBox = nullptr;
  TWinControl* FUserTree = nullptr;
  TWinControl* FDatabaseTree = nullptr;
  TWinControl* FGroupTree = nullptr;
  TWinControl* FGroupByDatabaseCheckBox = nullptr;
  TWinControl* FGroupByUserCheckBox = nullptr;
  TWinControl* FSavePasswordsCheckBox = nullptr;
  TPopupMenu* FPopupMenu = nullptr;
};

class TKxBaseDBOracleLogonDialog : public TKxBaseDBLogonDialog {
  VCL_DECLARE_CLASS(TKxBaseDBOracleLogonDialog, TKxBaseDBLogonDialog)
 public:
  using TKxBaseDBLogonDialog::TKxBaseDBLogonDialog;
  TKxBaseDBOracleLogonDialogOptions* OracleOptions() const {
    return static_cast<TKxBaseDBOracleLogonDialogOptions*>(GetOptions());
  }

 protected:
  TKxBaseConnectionList* CreateConnectionListObject(TComponent* AOwner) override;
  TKxBaseDBLogonDialogOptions* CreateOptionsObject() override;
  void ClearControlInterfaceObjects() override;
  void ClearFormControls() override;
  void CreateAdditionalConnectDialogControls(TComponent* AOwner, TWinControl* AParent) override;
  void ResizeFormControls() override;
  void TransferConnectionInfoFromDialog(TKxBaseConnectionInfo* Info) override;
  void TransferConnectionInfoToDialog(TKxBaseConnectionInfo* Info) override;

 private:
  TWinControl* FConnectAsPanel = nullptr;
  TWinControl* FConnectAsComboBox = nullptr;
};

}  // namespace kx
