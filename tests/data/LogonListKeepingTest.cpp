// What the logon dialog's connection list keeps: the order of its entries
// through export and import, and passwords of a list written without
// encryption once an encryption handler is set.
#include <memory>

#include "DataTestSupport.h"
#include "KxAppDBStorage.h"
#include "KxAppIniStorage.h"
#include "KxBaseDBLogonDialog.h"
#include "KxDataConst.h"
#include "KxMemoryDataset.h"
#include "vcl/Dialogs.h"
#include "vcl/Forms.h"
#include "vcl/StdCtrls.h"

using namespace kx;

namespace {

// Connects whatever the password; remembers the one it was given.
class TKeepingLogonDialog : public TKxBaseDBLogonDialog {
 public:
  using TKxBaseDBLogonDialog::TKxBaseDBLogonDialog;
  String SessionPassword;
  bool SessionIsConnected() override { return FConnected; }

 protected:
  void TransferSessionDataFromConnectionInfo(TKxBaseConnectionInfo* Info) override {
    SessionPassword = Info->GetPassword();
  }
  void ConnectSession() override { FConnected = true; }

 private:
  bool FConnected = false;
};

class LogonListKeepingTest : public ::testing::Test {
 protected:
  void SetUp() override {
    Storage = std::make_unique<TKxAppIniFileStorage>(nullptr);
    Storage->SetDefaultSection("Root");
    D = std::make_unique<TKeepingLogonDialog>(nullptr);
    D->SetAppStorage(Storage.get());
    D->SetAppStoragePath("Logon");
    D->SetSession(&Session);
  }
  void TearDown() override {
    Application->SetModalHook(nullptr);
    D.reset();
    ClearDialogAnswers();
    ClearShownDialogs();
  }
  void Add(const char* User, const char* Db) {
    TKxBaseConnectionInfo* I = D->ConnectionList()->NewConnection();
    I->SetUsername(User);
    I->SetDatabase(Db);
    D->ConnectionList()->AddConnection(I);
  }
  std::vector<String> Keys() const {
    std::vector<String> R;
    for (Integer I = 0; I < D->ConnectionList()->ConnectionCount(); ++I)
      R.push_back(D->ConnectionList()->GetConnection(I)->Key());
    return R;
  }
  // An older list, written while passwords were kept as typed.
  void StoreOlderPlainList() {
    TKxBaseConnectionList Old(nullptr);
    Old.SetAppStorage(Storage.get());
    Old.SetPath("Logon");
    Old.GetLastConnect()->SetUsername("ADAMS");
    Old.GetLastConnect()->SetDatabase("DB1");
    Old.GetLastConnect()->SetPassword("plain1");
    TKxBaseConnectionInfo* I = Old.NewConnection();
    I->SetUsername("BAKER");
    I->SetDatabase("DB2");
    I->SetPassword("plain2");
    Old.AddConnection(I);
    Old.StoreProperties();
    Old.SetAppStorage(nullptr);
  }
  // Runs the dialog once with Action inside it.
  void Run(const std::function<void(TCustomForm*)>& Action) {
    Application->SetModalHook([&](TCustomForm* F) {
      Action(F);
      if (F->ModalResult() == mrNone) F->SetModalResult(mrCancel);
    });
    D->Execute();
  }
  TComponent Session{nullptr};
  std::unique_ptr<TKxAppIniFileStorage> Storage;
  std::unique_ptr<TKeepingLogonDialog> D;
};

TEST_F(LogonListKeepingTest, ExportAndImportKeepTheListsOrder) {
  Add("C", "Z");
  Add("B", "Y");
  Add("A", "X");
  const std::vector<String> Order = {"A@X", "B@Y", "C@Z"};
  ASSERT_EQ(Keys(), Order);
  kxtest::TTempDir Dir;
  for (const char* Name : {"list.xml", "list.ini"}) {
    SCOPED_TRACE(Name);
    const String File = Dir.File(Name);
    Run([&](TCustomForm*) {
      QueueFileAnswer(File);
      D->ExportConnectionList();
    });
    Run([&](TCustomForm*) {
      QueueFileAnswer(File);
      QueueMessageAnswer(mrNo);  // overwrite
      D->ImportConnectionList();
    });
    EXPECT_EQ(Keys(), Order);
  }
  // Appended entries stand at the top in the file's order.
  const String File = Dir.File("list.xml");
  D->ConnectionList()->Clear();
  Add("D", "W");
  Run([&](TCustomForm*) {
    QueueFileAnswer(File);
    QueueMessageAnswer(mrYes);  // append
    D->ImportConnectionList();
  });
  EXPECT_EQ(Keys(), (std::vector<String>{"A@X", "B@Y", "C@Z", "D@W"}));
}

TEST_F(LogonListKeepingTest, PlainPasswordsAreNotWrittenBackOnceAHandlerEncrypts) {
  StoreOlderPlainList();
  ASSERT_NE(Storage->GetAsString().find("plain2"), String::npos);
  // A handler whose decryption takes any text (as a simple cipher does).
  D->OnEncryptPassword = TKxLogonDialogEncryptDecryptEvent([](String& P) { P = "enc:" + P; });
  D->OnDecryptPassword = TKxLogonDialogEncryptDecryptEvent([](String& P) {
    if (P.rfind("enc:", 0) == 0) P = P.substr(4);
  });
  auto Typed = [&](const char* Name) {
    return dynamic_cast<TEdit*>(D->DialogForm()->FindComponent(Name))->GetText();
  };
  Run([&](TCustomForm* F) {
    EXPECT_EQ(Typed("UserNameEdit"), "ADAMS");
    EXPECT_EQ(Typed("PasswordEdit"), "") << "a plain password is not taken for an encrypted one";
    dynamic_cast<TEdit*>(D->DialogForm()->FindComponent("PasswordEdit"))->SetText("typed");
    D->ConnectToSession();
    EXPECT_EQ(F->ModalResult(), mrOk);
  });
  EXPECT_EQ(D->SessionPassword, "typed");
  const String Ini = Storage->GetAsString();
  EXPECT_EQ(Ini.find("plain"), String::npos) << Ini;
  EXPECT_EQ(Storage->ReadString("Logon\\LastConnect\\Password"), "enc:typed");

  // The list written now is known to be encrypted: its password comes back.
  Run([&](TCustomForm*) { EXPECT_EQ(Typed("PasswordEdit"), "typed"); });
}

// A list kept in a dataset: storing it again leaves nothing of a removed
// entry behind, its password least of all.
TEST(LogonListInADataset, AStoredListKeepsNoRemovedEntry) {
  TKxMemoryData Table(nullptr);
  Table.FieldDefs()->Add("Section", ftString, 80);
  Table.FieldDefs()->Add("KeyName", ftString, 40);
  Table.FieldDefs()->Add("Value", ftString, 80);
  Table.Open();
  TDataSource Source(nullptr);
  Source.SetDataSet(&Table);
  TKxAppDBStorage Storage(nullptr);
  Storage.SetDataSource(&Source);
  Storage.SetSectionField("Section");
  Storage.SetKeyField("KeyName");
  Storage.SetValueField("Value");
  TKxBaseConnectionList L(nullptr);
  L.SetAppStorage(&Storage);
  L.SetPath("Logon");
  for (const char* User : {"OLD", "NEW"}) {
    TKxBaseConnectionInfo* I = L.NewConnection();
    I->SetUsername(User);
    I->SetDatabase("DB");
    I->SetPassword(String("enc:") + User);
    L.AddConnection(I);
  }
  L.StoreProperties();
  L.RemoveConnection(L.IndexOfNames("OLD", "DB"));
  L.StoreProperties();
  for (Table.First(); !Table.Eof(); Table.Next())
    EXPECT_EQ(Table.FieldByName("Value")->AsString().find("OLD"), String::npos)
        << Table.FieldByName("Section")->AsString() << "\\" << Table.FieldByName("KeyName")->AsString();
  L.Clear();
  L.LoadProperties();
  ASSERT_EQ(L.ConnectionCount(), 1);
  EXPECT_EQ(L.GetConnection(0)->GetPassword(), "enc:NEW");
}

}  // namespace

namespace {

// An encryption handler that fails (a key store gone): the failing step
// raises, and the stored list keeps every entry and password it had.
TEST_F(LogonListKeepingTest, AFailingHandlerLosesNothingStored) {
  D->OnEncryptPassword = TKxLogonDialogEncryptDecryptEvent([](String& P) { P = "enc:" + P; });
  D->OnDecryptPassword = TKxLogonDialogEncryptDecryptEvent([](String& P) {
    if (P.rfind("enc:", 0) == 0) P = P.substr(4);
  });
  auto Edit = [&](const char* Name) { return dynamic_cast<TEdit*>(D->DialogForm()->FindComponent(Name)); };
  auto Type = [&](const char* User, const char* Password) {
    Edit("UserNameEdit")->SetText(User);
    Edit("PasswordEdit")->SetText(Password);
    dynamic_cast<TComboBox*>(D->DialogForm()->FindComponent("DatabaseComboBox"))->SetText("DB");
  };
  Run([&](TCustomForm*) {
    Type("ADAMS", "secret1");
    D->ConnectToSession();
  });
  const String Stored = Storage->GetAsString();
  ASSERT_NE(Stored.find("enc:secret1"), String::npos) << Stored;

  // The dialog cannot show the session's password encrypted, nor the
  // stored one decrypted: it raises before anything is shown or stored.
  const auto Working = D->OnEncryptPassword;
  const auto Decrypting = D->OnDecryptPassword;
  D->OnEncryptPassword = TKxLogonDialogEncryptDecryptEvent([](String&) { throw EConvertError("no key"); });
  EXPECT_THROW(Run([&](TCustomForm*) { ADD_FAILURE() << "shown"; }), EConvertError);
  D->OnEncryptPassword = Working;
  D->OnDecryptPassword = TKxLogonDialogEncryptDecryptEvent([](String&) { throw EConvertError("no key"); });
  EXPECT_THROW(Run([&](TCustomForm*) { ADD_FAILURE() << "shown"; }), EConvertError);
  EXPECT_EQ(Storage->GetAsString(), Stored);
  // Failing only once shown: connecting and adding raise, nothing is kept.
  D->OnDecryptPassword = Decrypting;
  Run([&](TCustomForm* F) {
    EXPECT_EQ(Edit("PasswordEdit")->GetText(), "secret1");
    D->OnEncryptPassword = TKxLogonDialogEncryptDecryptEvent([](String&) { throw EConvertError("no key"); });
    Type("BAKER", "secret2");
    EXPECT_THROW(D->ConnectToSession(), EConvertError);
    EXPECT_NE(F->ModalResult(), mrOk);
    EXPECT_THROW(dynamic_cast<TButton*>(D->DialogForm()->FindComponent("AddToListBtn"))->Click(), EConvertError);
  });
  EXPECT_EQ(Storage->GetAsString(), Stored);
  EXPECT_EQ(D->ConnectionList()->ConnectionCount(), 0);
}

}  // namespace

namespace {

// Without an encryption handler, storing the list again leaves no password
// of an older list behind, an entry's included, and writes none typed.
TEST_F(LogonListKeepingTest, WithoutAHandlerNoPasswordOfAnOlderListStays) {
  StoreOlderPlainList();
  Run([&](TCustomForm* F) {
    dynamic_cast<TEdit*>(D->DialogForm()->FindComponent("UserNameEdit"))->SetText("X");
    dynamic_cast<TEdit*>(D->DialogForm()->FindComponent("PasswordEdit"))->SetText("typed");
    dynamic_cast<TComboBox*>(D->DialogForm()->FindComponent("DatabaseComboBox"))->SetText("DB");
    D->ConnectToSession();
    EXPECT_EQ(F->ModalResult(), mrOk);
  });
  EXPECT_EQ(Storage->GetAsString().find("plain"), String::npos) << Storage->GetAsString();
  EXPECT_EQ(Storage->GetAsString().find("typed"), String::npos) << Storage->GetAsString();
}

}  // namespace
