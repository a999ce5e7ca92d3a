// The logon dialog and its connection list: typing a logon, connecting,
// the list and trees, shortcuts, what is stored (and what is never stored),
// export and import.
#include <memory>

#include "DataTestSupport.h"
#include "KxAppIniStorage.h"
#include "KxBaseDBLogonDialog.h"
#include "KxDataConst.h"
#include "vcl/ComCtrls.h"
#include "vcl/Dialogs.h"
#include "vcl/Forms.h"
#include "vcl/StdCtrls.h"

using namespace kx;

namespace {

// A session that "connects" when the password is right.
class TTestSession : public TComponent {
 public:
  using TComponent::TComponent;
  // Filled by the dialog's transfer step, so a test reads here what the dialog really passed on:
  // "scott" typed arrives as "SCOTT".
  String User, Password, Database;
  bool Connected = false;
};

// Supplies the session-specific steps of the base dialog. The outcome of a connection lives in the
// session's Connected flag, which ConnectSession writes and SessionIsConnected reads, so a test
// can also reset it from outside.
class TTestLogonDialog : public TKxBaseDBLogonDialog {
 public:
  using TKxBaseDBLogonDialog::TKxBaseDBLogonDialog;
  // The one password ConnectSession accepts. Tests change it when the logon comes from storage or
  // has no password at all.
  String RightPassword = "tiger";
  // The cast is unchecked: the session given to SetSession has to be a TTestSession.
  TTestSession* S() const { return static_cast<TTestSession*>(GetSession()); }
  bool SessionIsConnected() override { return S()->Connected; }

 protected:
  void TransferSessionDataFromConnectionInfo(TKxBaseConnectionInfo* Info) override {
    S()->User = Info->GetUsername();
    S()->Password = Info->GetPassword();
    S()->Database = Info->GetDatabase();
  }
  // Assigns the result of the comparison instead of only setting the flag, so a wrong password
  // also clears an earlier connection.
  void ConnectSession() override { S()->Connected = S()->Password == RightPassword; }
};

class LogonDialogTest : public ::testing::Test {
 protected:
  // Session, Storage and D are created without an owner, so TearDown has to delete them. The path
  // "Logon" is the prefix of the storage keys the tests read, such as Logon\LastConnect\Username.
  void SetUp() override {
    FreezeTickCount(true);
    ResetInputState();
    Session = new TTestSession(nullptr);
    Storage = new TKxAppIniFileStorage(nullptr);
    Storage->SetDefaultSection("Root");
    D = new TTestLogonDialog(nullptr);
    D->SetAppStorage(Storage);
    D->SetAppStoragePath("Logon");
    D->SetSession(Session);
  }
  // The modal hook goes first because its lambdas capture the fixture and use D. The dialog is
  // deleted before the storage and session it was given.
  void TearDown() override {
    Application->SetModalHook(nullptr);
    delete D;
    delete Storage;
    delete Session;
    ClearDialogAnswers();
    ClearShownDialogs();
    ResetInputState();
    FreezeTickCount(false);
  }
  static void Pump() { Application->ProcessMessages(); }
  static void Click(TControl* C) {
    SimulateClick(C->ClientToScreen(TPoint(C->GetWidth() / 2, C->GetHeight() / 2)));
    Pump();
  }
  // Finds a control of the current dialog form by its component name. A wrong name or type records
  // a failure but does not stop the test, and the caller still gets null.
  template <class T = TControl>
  T* Find(const char* Name) {
    auto* C = dynamic_cast<T*>(D->DialogForm()->FindComponent(Name));
    EXPECT_NE(C, nullptr) << Name;
    return C;
  }
  // The click comes first to give the control the focus, as the simulated text names no target of
  // its own.
  void Type(const char* Name, const String& Text) {
    auto* C = Find<TWinControl>(Name);
    Click(C);
    SimulateText(Text);
    Pump();
  }
  // One run of the dialog: fill, then Connect.
  bool Logon(const String& User, const String& Password, const String& Database,
             std::function<void()> Extra = nullptr) {
    // The hook plays the user while Execute runs the form. Values are captured by copy. Extra runs
    // after the fields are filled, and may itself close the form, in which case Connect is not
    // clicked. If the form is still open after Connect, it is cancelled, so a refused logon makes
    // Execute return false.
    Application->SetModalHook([=, this](TCustomForm* F) {
      Type("UserNameEdit", User);
      Type("PasswordEdit", Password);
      Type("DatabaseComboBox", Database);
      if (Extra) Extra();
      if (F->ModalResult() == mrNone) Click(Find("ConnectBtn"));
      if (F->ModalResult() == mrNone) F->SetModalResult(mrCancel);
    });
    return D->Execute();
  }
  TTestSession* Session = nullptr;
  TKxAppIniFileStorage* Storage = nullptr;
  TTestLogonDialog* D = nullptr;
};

TEST_F(LogonDialogTest, ALogonIsTypedConnectedAndRememberedWithoutItsPassword) {
  EXPECT_FALSE(Logon("scott", "wrong", "orcl")) << "a session that does not connect keeps the dialog open";
  EXPECT_EQ(Session->User, "SCOTT") << "user names are upper-cased unless case-sensitive";
  // The entry is added to the list before Connect is clicked, so storage then holds both list item
  // 0 and the last logon.
  EXPECT_TRUE(Logon("scott", "tiger", "orcl", [this] { Click(Find("AddToListBtn")); }));
  EXPECT_TRUE(Session->Connected);
  EXPECT_EQ(Session->Database, "ORCL");
  ASSERT_EQ(D->ConnectionList()->ConnectionCount(), 1);
  // Stored: the entry and the last logon, without any password.
  EXPECT_EQ(Storage->ReadString("Logon\\LastConnect\\Username"), "SCOTT");
  EXPECT_FALSE(Storage->ValueStored("Logon\\LastConnect\\Password"));
  EXPECT_FALSE(Storage->ValueStored("Logon\\" + RsConnectionListItemName + "0\\Password"));
  EXPECT_EQ(Storage->ReadString("Logon\\" + RsConnectionListItemName + "0\\Database"), "ORCL");
  // The default passed is false, so true can only come from a stored value: the setting is kept
  // although no password is.
  EXPECT_TRUE(Storage->ReadBoolean("Logon\\SavePasswords", false));

  // The next run of the program offers the last logon.
  Session->Connected = false;
  // A new dialog on the same storage stands for a restart: what it shows can only have been
  // stored. D is reassigned so that Find and TearDown work on the new dialog.
  delete D;
  D = new TTestLogonDialog(nullptr);
  D->SetAppStorage(Storage);
  D->SetAppStoragePath("Logon");
  D->SetSession(Session);
  Application->SetModalHook([this](TCustomForm* F) {
    EXPECT_EQ(Find<TEdit>("UserNameEdit")->GetText(), "SCOTT");
    EXPECT_EQ(Find<TEdit>("PasswordEdit")->GetText(), "") << "no password was kept";
    EXPECT_FALSE(Find<TButton>("ConnectBtn")->GetEnabled()) << "a password is needed";
    F->SetModalResult(mrCancel);
  });
  EXPECT_FALSE(D->Execute());
}

TEST_F(LogonDialogTest, WithAnEncryptionHandlerOnlyTheEncryptedFormIsStored) {
  // The prefix makes the stored form easy to tell from the typed one: "tiger" becomes "enc:tiger",
  // and decryption cuts those four characters off again. Text without the prefix passes through
  // decryption unchanged.
  D->OnEncryptPassword = TKxLogonDialogEncryptDecryptEvent([](String& P) { P = "enc:" + P; });
  D->OnDecryptPassword = TKxLogonDialogEncryptDecryptEvent([](String& P) {
    if (P.rfind("enc:", 0) == 0) P = P.substr(4);
  });
  EXPECT_TRUE(Logon("scott", "tiger", "orcl"));
  EXPECT_EQ(Session->Password, "tiger") << "the session gets the password as typed";
  EXPECT_EQ(Storage->ReadString("Logon\\LastConnect\\Password"), "enc:tiger");
  Application->SetModalHook([this](TCustomForm* F) {
    EXPECT_EQ(Find<TEdit>("PasswordEdit")->GetText(), "tiger");
    F->SetModalResult(mrCancel);
  });
  D->Execute();

  // A failing handler raises: never an empty password in silence.
  D->OnEncryptPassword = TKxLogonDialogEncryptDecryptEvent([](String&) { throw EConvertError("no key"); });
  EXPECT_THROW(D->EncryptPassword("x"), EConvertError);
}

TEST_F(LogonDialogTest, AListSavedWithPlainPasswordsIsReadButNotWrittenBackInPlainText) {
  // Written straight to storage, since without an encryption handler the dialog itself would not
  // store the password.
  Storage->WriteString("Logon\\LastConnect\\Username", "ADAMS");
  Storage->WriteString("Logon\\LastConnect\\Password", "plain");
  Storage->WriteString("Logon\\LastConnect\\Database", "DB1");
  Application->SetModalHook([this](TCustomForm* F) {
    EXPECT_EQ(Find<TEdit>("PasswordEdit")->GetText(), "plain");
    // Makes the loaded password the accepted one, so Connect works with nothing typed and the
    // dialog stores its last logon again.
    D->RightPassword = "plain";
    Click(Find("ConnectBtn"));
    if (F->ModalResult() == mrNone) F->SetModalResult(mrCancel);
  });
  EXPECT_TRUE(D->Execute());
  EXPECT_FALSE(Storage->ValueStored("Logon\\LastConnect\\Password"));
}

TEST_F(LogonDialogTest, EntriesAreUniqueShortcutsMoveAndTreesGroupThem) {
  TKxBaseConnectionList* L = D->ConnectionList();
  auto Add = [&](const char* User, const char* Db, const char* Group, const char* Key) {
    TKxBaseConnectionInfo* I = L->NewConnection();
    I->SetUsername(User);
    I->SetDatabase(Db);
    I->SetGroup(Group);
    I->SetShortCutText(Key);
    L->AddConnection(I);
  };
  // The third entry takes Ctrl+Num 1 from the first. The fourth has the key A@X again, so it
  // replaces the first entry and moves to the top, leaving three: A@X, A@Y, B@X.
  Add("A", "X", "dev, test", "Ctrl+Num 1");
  Add("B", "X", "", "");
  Add("A", "Y", "prod", "Ctrl+Num 1");
  Add("A", "X", "dev, test", "");
  ASSERT_EQ(L->ConnectionCount(), 3) << "the same user and database stand once";
  EXPECT_EQ(L->GetConnection(0)->Key(), "A@X") << "a re-added entry goes to the top";
  EXPECT_EQ(L->GetConnection(1)->Key(), "A@Y");
  EXPECT_EQ(L->GetConnection(1)->ConnectString(true, true), "A@Y (Ctrl+Num 1) - prod")
      << "the later entry took the shortcut";
  EXPECT_EQ(L->GetConnection(0)->GetShortCutText(), "");

  Application->SetModalHook([this](TCustomForm* F) {
    auto* Groups = Find<TTreeView>("GroupTreeView");
    std::vector<String> Tops;
    for (TTreeNode* N = Groups->GetItems()->GetFirstNode(); N; N = N->GetNextSibling())
      Tops.push_back(N->GetText() + ":" + IntToStr(N->Count()));
    // "dev, test" is split at the comma, so A@X stands under two groups. B@X has no group and
    // falls under the undefined one.
    EXPECT_EQ(Tops, (std::vector<String>{"dev:1", "test:1", "prod:1", RsGroupNameUndefined + ":1"}));
    auto* Users = Find<TTreeView>("UserTreeView");
    EXPECT_EQ(Users->GetItems()->GetFirstNode()->GetText(), "A");
    EXPECT_EQ(Users->GetItems()->GetFirstNode()->Count(), 2);
    auto* Shortcuts = Find<TComboBox>("ShortCutComboBox");
    // The count includes the empty first item, which leaves 50 real shortcuts.
    EXPECT_EQ(Shortcuts->Items()->Count(), 51);
    EXPECT_EQ(Shortcuts->Items()->Strings(0), "");
    // The shortcut key connects with its entry.
    D->RightPassword = "";
    // The entries were added without a password, so the dialog has to permit an empty one and the
    // session has to accept it.
    D->GetOptions()->AllowNullPasswords = true;
    Find<TWinControl>("UserNameEdit")->SetFocus();
    // Ctrl+Num 1 now belongs to A@Y, hence user A with database Y below.
    SimulateKeyPress(VK_NUMPAD1, false, true);
    Pump();
    EXPECT_EQ(F->ModalResult(), mrOk);
  });
  EXPECT_TRUE(D->Execute());
  EXPECT_EQ(Session->User, "A");
  EXPECT_EQ(Session->Database, "Y");
}

TEST_F(LogonDialogTest, ExportNeverHoldsPasswordsAndImportAppendsOrOverwrites) {
  D->OnEncryptPassword = TKxLogonDialogEncryptDecryptEvent([](String& P) { P = "enc:" + P; });
  TKxBaseConnectionList* L = D->ConnectionList();
  TKxBaseConnectionInfo* I = L->NewConnection();
  I->SetUsername("A");
  I->SetDatabase("X");
  // Given in its encrypted form; searching the export for "secret" would find it with or without
  // the prefix.
  I->SetPassword("enc:secret");
  L->AddConnection(I);
  kxtest::TTempDir Dir;
  const String File = Dir.File("list.xml");
  Application->SetModalHook([&](TCustomForm* F) {
    // The answer is queued before the call, because the export asks for its file name while it
    // runs.
    QueueFileAnswer(File);
    D->ExportConnectionList();
    F->SetModalResult(mrCancel);
  });
  D->Execute();
  const String Xml = kxtest::ReadFile(File);
  // Shows that the entry did reach the file, without which the missing password would prove
  // nothing.
  EXPECT_NE(Xml.find("X"), String::npos);
  EXPECT_EQ(Xml.find("secret"), String::npos) << "an export holds no password";

  // B@Z is not in the file, so it tells the two imports apart: appending keeps it, overwriting
  // drops it.
  TKxBaseConnectionInfo* J = L->NewConnection();
  J->SetUsername("B");
  J->SetDatabase("Z");
  L->AddConnection(J);
  Application->SetModalHook([&](TCustomForm* F) {
    QueueFileAnswer(File);
    QueueMessageAnswer(mrYes);  // append
    D->ImportConnectionList();
    F->SetModalResult(mrCancel);
  });
  D->Execute();
  EXPECT_EQ(L->ConnectionCount(), 2) << "append keeps B and replaces A@X";
  Application->SetModalHook([&](TCustomForm* F) {
    QueueFileAnswer(File);
    QueueMessageAnswer(mrNo);  // overwrite
    D->ImportConnectionList();
    F->SetModalResult(mrCancel);
  });
  D->Execute();
  ASSERT_EQ(L->ConnectionCount(), 1);
  EXPECT_EQ(L->GetConnection(0)->Key(), "A@X");
  EXPECT_EQ(L->GetConnection(0)->GetPassword(), "") << "imports bring no password";
}

TEST_F(LogonDialogTest, TheServerListsLastLogonKeepsItsRole) {
  // Both lists are local, so they are gone before TearDown deletes the storage they use.
  TKxBaseOracleConnectionList L(nullptr);
  auto* Last = dynamic_cast<TKxBaseOracleConnectionInfo*>(L.GetLastConnect());
  ASSERT_NE(Last, nullptr);
  Last->SetUsername("SYS");
  Last->SetDatabase("ORCL");
  Last->SetConnectAs("sysdba");
  L.SetAppStorage(Storage);
  L.SetPath("Server");
  L.StoreProperties();
  // A second list with the same storage and path starts without the values set above, so the user
  // and role it returns were read back.
  TKxBaseOracleConnectionList Read(nullptr);
  Read.SetAppStorage(Storage);
  Read.SetPath("Server");
  Read.LoadProperties();
  auto* ReadLast = dynamic_cast<TKxBaseOracleConnectionInfo*>(Read.GetLastConnect());
  ASSERT_NE(ReadLast, nullptr);
  EXPECT_EQ(ReadLast->GetUsername(), "SYS");
  // Set as "sysdba" and read back in upper case.
  EXPECT_EQ(ReadLast->GetConnectAs(), "SYSDBA");
}

}  // namespace
