// Logins over the engine: the login form typed into against a real users
// table with hashed passwords (and an old plain-text one), the database
// login prompt, unlocking, the password change form, and what is stored.
#include <algorithm>
#include <memory>
#include <vector>

#include "DbEngineFixture.h"
#include "KxAppIniStorage.h"
#include "KxBDECheckPasswordForm.h"
#include "KxBDELoginDialog.h"
#include "KxBDESecurity.h"
#include "KxDataConst.h"
#include "KxDbEngineConst.h"
#include "KxLoginDialog.h"
#include "vcl/Forms.h"
#include "vcl/StdCtrls.h"
#include "win/Windows.h"

using namespace kx;

namespace {

// Letters outside ASCII and the euro sign send multi-byte text through typing, hashing and
// comparing. The wrong try in the first test differs from it only in the last digit.
const char* const JuergenPassword = "pässwörd€1";

// A component whose loading can be finished from the test.
class TLoadableSecurity : public TKxDBSecurity {
 public:
  using TKxDBSecurity::TKxDBSecurity;
  void FinishLoading() { Loaded(); }
};

// Shared ground of the login tests. A test sets a modal hook first and then calls the component,
// because the hook runs inside that call while the form is open. The hooks capture the fixture and
// write what they saw into its members, which the test reads after the call returns.
class DbeLoginTest : public dbetest::DbEngineTest {
 protected:
  void SetUp() override {
    DbEngineTest::SetUp();
    // Must come before MakeUsers, which hashes with the rounds in force. The stored hash therefore
    // has 1000 rounds, fewer than the 2000 that a later test switches to.
    SetPasswordHashRounds(1000);
    FreezeTickCount(true);
    ResetInputState();
    // Message boxes are answered with OK at once and their texts kept in order, so a test can
    // count them and no box waits for a person.
    Application->SetMessageBoxHook([this](const String& Text, const String&, UINT) {
      Boxes.push_back(Text);
      return IDOK;
    });
    Storage = std::make_unique<TKxAppIniFileStorage>(nullptr);
    Storage->SetDefaultSection("Root");
    MakeUsers(128);
  }
  void TearDown() override {
    // The hooks hold a pointer to this fixture, so they are taken out before messages are pumped
    // once more and the members go away.
    Application->SetModalHook(nullptr);
    Application->SetMessageBoxHook(nullptr);
    ClearTermination();
    Storage.reset();
    ResetInputState();
    FreezeTickCount(false);
    DbEngineTest::TearDown();
  }

  // "users" (Name, Pwd of PwdSize characters): juergen with a hash,
  // "olga" with the plain text of an old table.
  void MakeUsers(Integer PwdSize) {
    auto T = NewTable("users");
    T->FieldDefs()->Add("Name", ftString, 30, true);
    T->FieldDefs()->Add("Pwd", ftString, PwdSize);
    T->IndexDefs()->Add("", "Name", {ixPrimary, ixUnique});
    T->CreateTable();
    T->Open();
    auto Add = [&](const char* Name, const String& Pwd) {
      T->Append();
      T->FieldByName("Name")->SetAsString(Name);
      T->FieldByName("Pwd")->SetAsString(Pwd);
      T->Post();
    };
    // A column under 120 characters is not given a hash: jürgen gets "x" there. With 128, as in
    // SetUp, he has a real hash; with 20, as in the short column test, only the plain-text row of
    // olga matters.
    Add("jürgen", PwdSize >= 120 ? HashUserPassword(JuergenPassword) : String("x"));
    Add("olga", "plain-old");
  }
  // Reads the column with a query of its own, not through the security component, so the tests
  // compare what really is in the table.
  String StoredPwd(const String& User) { return Value("select Pwd from users where Name = '" + User + "'"); }

  static void Pump() { Application->ProcessMessages(); }
  // Terminate posts a quit message: it is taken before the flag is reset.
  static void ClearTermination() {
    Pump();
    Application->ResetTerminated();
  }
  // Clicks the middle of the control in screen coordinates and handles the messages before
  // returning, so the caller can look at the result of the click straight away.
  static void Click(TControl* C) {
    SimulateClick(C->ClientToScreen(TPoint(C->GetWidth() / 2, C->GetHeight() / 2)));
    Pump();
  }
  // The edit may hold a remembered user or the text of the last try, so it is emptied first. The
  // click then gives it the focus, without which the typed text would go elsewhere. An empty Text
  // leaves the edit empty.
  static void Type(TEdit* E, const String& Text) {
    E->SetText(String());
    Click(E);
    SimulateText(Text);
    Pump();
  }
  // Keeps a result that a click has already set. A form still open is cancelled, so the modal call
  // returns even when the tries were used up without success.
  static void Finish(TCustomForm* F) {
    if (F->ModalResult() == mrNone) F->SetModalResult(mrCancel);
  }

  // Answers the login form once per entry of Tries (user, password), each
  // with a click on OK, while the form stays open.
  void AnswerLogins(std::vector<std::pair<String, String>> Tries) {
    // Tries is captured by value because the hook runs later, within Login, when the argument of
    // this method is gone. With no entries the hook only notes the offered user and cancels the
    // form.
    Application->SetModalHook([this, Tries](TCustomForm* F) {
      auto* L = dynamic_cast<TKxLoginForm*>(F);
      ASSERT_NE(L, nullptr);
      ++Shown;
      // Read before anything is typed, so it is the name the form itself put there.
      OfferedUser = L->UserNameEdit->GetText();
      for (auto& [User, Password] : Tries) {
        // Entries left over after the form has closed are not typed. Clicks thus tells how many
        // tries the form took: four entries with three allowed attempts give 3.
        if (F->ModalResult() != mrNone) break;
        Type(L->UserNameEdit, User);
        Type(L->PasswordEdit, Password);
        Click(L->OkBtn);
        ++Clicks;
      }
      Finish(F);
    });
  }

  // Each call makes a fresh component over the same database, users table and storage, so options
  // such as the attempt number start from their defaults. The component gets plain pointers to Db
  // and Storage, which stay owned by the fixture.
  std::unique_ptr<TLoadableSecurity> Security() {
    auto S = std::make_unique<TLoadableSecurity>(nullptr);
    S->SetDatabase(Db.get());
    S->SetUsersTableName("users");
    S->SetLoginNameField("Name");
    S->SetPasswordField("Pwd");
    S->SetAppStorage(Storage.get());
    S->SetAppStoragePath("Login");
    return S;
  }

  std::unique_ptr<TKxAppIniFileStorage> Storage;
  std::vector<String> Boxes;
  String OfferedUser;
  // Both add up over the whole test, across several logins, until a test sets them back: Shown
  // counts login forms, Clicks the presses of OK.
  int Shown = 0, Clicks = 0;
};

TEST_F(DbeLoginTest, ALoginIsTypedCheckedAgainstTheHashAndRememberedWithoutThePassword) {
  auto S = Security();
  AnswerLogins({{"jürgen", "pässwörd€2"}, {"jürgen", JuergenPassword}});
  ASSERT_TRUE(S->Login());
  EXPECT_EQ(Clicks, 2) << "a wrong password keeps the form open for another try";
  ASSERT_EQ(Boxes.size(), 1u);
  EXPECT_NE(Boxes[0].find(RsEInvalidUserName), String::npos);
  EXPECT_EQ(S->LoggedUser(), "jürgen");
  EXPECT_TRUE(Db->Connected());
  const String Stored = Storage->GetAsString();
  EXPECT_EQ(Storage->ReadString("Login\\" + RsLastLoginUserName), "jürgen");
  // Both typed passwords begin with this text, so one search through the whole storage finds
  // either of them under whatever key it might have been written.
  EXPECT_EQ(Stored.find("pässwörd"), String::npos) << Stored;
  EXPECT_TRUE(IsUserPasswordHash(StoredPwd("jürgen")));

  // The next login offers the last user.
  AnswerLogins({});
  // With no tries the form is cancelled, so the login fails, but the name has already been read
  // from it.
  EXPECT_FALSE(S->Login());
  EXPECT_EQ(OfferedUser, "jürgen");
}

TEST_F(DbeLoginTest, AnUnknownUserAndAWrongPasswordAreRefusedAlikeUntilTheTriesRunOut) {
  auto S = Security();
  S->SetAttemptNumber(3);
  // The fourth entry would be right but is not reached: an unknown user, a wrong password and an
  // empty one have used up the three attempts.
  AnswerLogins({{"nobody", JuergenPassword}, {"jürgen", "wrong"}, {"jürgen", ""}, {"jürgen", JuergenPassword}});
  EXPECT_FALSE(S->Login());
  EXPECT_EQ(Clicks, 3) << "the third failed try closes the form";
  ASSERT_EQ(Boxes.size(), 3u);
  EXPECT_EQ(Boxes[0], Boxes[1]) << "the message does not tell a wrong user from a wrong password";
  EXPECT_FALSE(Db->Connected()) << "a refused user leaves the database closed";
  EXPECT_EQ(S->LoggedUser(), "");
  EXPECT_EQ(Storage->ReadString("Login\\" + RsLastLoginUserName), "") << "nothing stored for a failed login";
}

TEST_F(DbeLoginTest, AFailedLoginWhenTheFormIsLoadedEndsTheApplication) {
  auto S = Security();
  S->SetAttemptNumber(1);
  AnswerLogins({{"jürgen", "wrong"}});
  // Finishing the loading runs the login by itself. Its failure is not returned to anyone; it
  // shows only in the application being terminated.
  S->FinishLoading();
  EXPECT_TRUE(Db->LoginPrompt());
  EXPECT_TRUE(Application->Terminated());
  // Without this the flag of the first round would still be set and the check after the successful
  // login would fail.
  ClearTermination();

  AnswerLogins({{"jürgen", JuergenPassword}});
  S->FinishLoading();
  EXPECT_FALSE(Application->Terminated());
  EXPECT_EQ(S->LoggedUser(), "jürgen");

  S->SetActive(false);
  // The two logins above have counted 2 by now; from zero, a single form shown would be noticed.
  Shown = 0;
  S->FinishLoading();
  EXPECT_EQ(Shown, 0) << "an inactive component shows nothing";
  EXPECT_FALSE(Application->Terminated());
}

TEST_F(DbeLoginTest, APlainTextRowOfAnOldTableLogsInAndIsRewrittenAsAHash) {
  auto S = Security();
  // One character short of the stored text, so a comparison that accepts a mere beginning would
  // let it through.
  AnswerLogins({{"olga", "plain-ol"}});
  S->SetAttemptNumber(1);
  EXPECT_FALSE(S->Login());
  EXPECT_EQ(StoredPwd("olga"), "plain-old") << "a failed try rewrites nothing";

  AnswerLogins({{"olga", "plain-old"}});
  ASSERT_TRUE(S->Login());
  const String Upgraded = StoredPwd("olga");
  // Both checks are needed: VerifyUserPassword also accepts a plain-text row, so on its own it
  // would pass if nothing had been rewritten.
  EXPECT_TRUE(IsUserPasswordHash(Upgraded)) << Upgraded;
  EXPECT_TRUE(VerifyUserPassword(Upgraded, "plain-old"));

  // Hashes of fewer rounds than new ones take are renewed the same way.
  SetPasswordHashRounds(2000);
  // The stored hash has 1000 rounds and new ones now take 2000, so this successful login writes a
  // new one whose text carries the new number.
  AnswerLogins({{"olga", "plain-old"}});
  ASSERT_TRUE(S->Login());
  EXPECT_NE(StoredPwd("olga"), Upgraded);
  EXPECT_NE(StoredPwd("olga").find("$2000$"), String::npos);
}

TEST_F(DbeLoginTest, TheCheckUserEventDecidesAndSeesTheUserBeingChecked) {
  auto S = Security();
  String Seen, SeenPassword;
  // The handler gets the table standing on the row of the typed user, and its result alone
  // decides: "anything" logs in although the row holds "plain-old".
  S->OnCheckUser = TCheckUserEvent([&](TTable* T, const String& Password) {
    Seen = S->LoggedUser();
    SeenPassword = Password;
    return T != nullptr && T->FieldByName("Name")->GetAsString() == "olga";
  });
  AnswerLogins({{"olga", "anything"}});
  ASSERT_TRUE(S->Login());
  EXPECT_EQ(Seen, "olga");
  EXPECT_EQ(SeenPassword, "anything");
  EXPECT_EQ(StoredPwd("olga"), "plain-old") << "the application's check leaves the column alone";

  // Without any check, a user of the table is enough.
  S->OnCheckUser = nullptr;
  // An empty field name switches off the built-in comparison too, so an existing user gets in with
  // whatever is typed.
  S->SetPasswordField("");
  AnswerLogins({{"olga", "whatever"}});
  EXPECT_TRUE(S->Login());
}

TEST_F(DbeLoginTest, ALoginFailureEventReplacesTheMessage) {
  auto S = Security();
  S->SetAttemptNumber(1);
  String FailedUser;
  // With a handler set, the failure goes to it with the typed name and no message box appears.
  S->OnLoginFailure = TKxDBLoginEvent([&](TObject*, const String& User, const String&) { FailedUser = User; });
  AnswerLogins({{"nobody", "x"}});
  EXPECT_FALSE(S->Login());
  EXPECT_EQ(FailedUser, "nobody");
  EXPECT_TRUE(Boxes.empty());
}

TEST_F(DbeLoginTest, ServerNamesAfterAnAtSignCountOnlyForServerDrivers) {
  struct Case {
    const char* Driver;
    const char* User;
    const char* Server;
  } Cases[] = {{"STANDARD", "scott@srv", ""}, {"", "scott@srv", ""}, {"INTRBASE", "scott", "srv"}};
  // For INTRBASE "scott@srv" is split into the user "scott" and the server "srv". For STANDARD and
  // for no driver the name stays whole and no server is filled in, although the parameters of the
  // database itself have one.
  for (const Case& C : Cases) {
    TDatabase D(nullptr);
    D.SetDriverName(C.Driver);
    D.Params()->SetValue("SERVER NAME", "srv");
    TKxDBLoginDialog Dlg(dmAppLogin, false);
    Dlg.Database = &D;
    Dlg.Form()->UserNameEdit->SetText("scott@srv");
    Dlg.Form()->PasswordEdit->SetText("pw");
    TStringList P;
    Dlg.FillParams(&P);
    EXPECT_EQ(P.Values("USER NAME"), String(C.Driver) == "INTRBASE" ? "scott" : "scott@srv") << C.Driver;
    EXPECT_EQ(P.Values("SERVER NAME"), C.Server) << C.Driver;
    EXPECT_EQ(P.Values("PASSWORD"), "pw");
  }
}

TEST_F(DbeLoginTest, TheDatabaseLoginPromptFillsTheParametersOrAbortsTheOpening) {
  // The prompt belongs to opening, so the database the fixture has open must be closed first.
  Db->Close();
  Db->Params()->SetValue("USER NAME", "admin");
  Db->Params()->SetValue("PASSWORD", "old");
  Db->SetLoginPrompt(true);
  Db->OnLogin = TLoginEvent([](TDatabase* D, TStrings* P) { OnLoginDialog(D, P, 3, true); });
  Application->SetModalHook([this](TCustomForm* F) {
    auto* L = static_cast<TKxLoginForm*>(F);
    EXPECT_EQ(L->UserNameEdit->GetText(), "admin");
    EXPECT_NE(L->HintLabel->GetText().find(Db->DatabaseName()), String::npos);
    Type(L->UserNameEdit, "börje");
    Type(L->PasswordEdit, "hemlig");
    Click(L->OkBtn);
    Finish(F);
  });
  Db->Open();
  EXPECT_TRUE(Db->Connected());
  EXPECT_EQ(Db->Params()->Values("USER NAME"), "börje");

  Db->Close();
  // Cancelling comes out of Open as the silent EAbort, and the database stays closed.
  Application->SetModalHook([](TCustomForm* F) { Click(static_cast<TKxLoginForm*>(F)->CancelBtn); });
  EXPECT_THROW(Db->Open(), EAbort);
  EXPECT_FALSE(Db->Connected());
}

TEST_F(DbeLoginTest, UnlockingAsksThePasswordOnceAndAWrongOneClosesTheForm) {
  int Checks = 0;
  auto Check = [&](const String& P) {
    ++Checks;
    return P == "ünlock";
  };
  for (const char* Typed : {"wrong", "ünlock"}) {
    Application->SetModalHook([&, Typed](TCustomForm* F) {
      auto* L = static_cast<TKxLoginForm*>(F);
      EXPECT_TRUE(L->UserNameEdit->GetReadOnly());
      EXPECT_EQ(L->UserNameEdit->GetText(), "jürgen");
      // Zero means no limit on the length of the typed password.
      EXPECT_EQ(L->PasswordEdit->GetMaxLength(), 0);
      Type(L->PasswordEdit, Typed);
      Click(L->OkBtn);
      EXPECT_NE(F->ModalResult(), mrNone) << "one click decides";
      Finish(F);
    });
    EXPECT_EQ(UnlockDialog("jürgen", Check, nullptr), String(Typed) == "ünlock");
  }
  // Two forms, one check each: the refused password did not get a second try.
  EXPECT_EQ(Checks, 2);
}

TEST_F(DbeLoginTest, TheUserPicksTheAliasWhichIsRememberedForTheNextLogin) {
  // Both aliases lead to the fixture's own directory, so the users table is found whichever one is
  // picked.
  Session()->AddStandardAlias("DbeLoginAliasA", Dir, "STANDARD");
  Session()->AddStandardAlias("DbeLoginAliasB", Dir, "STANDARD");
  auto S = Security();
  S->SetSelectAlias(true);
  std::vector<String> Offered;
  // A value the hook does not produce, so the checks below cannot pass if the form was never
  // shown.
  Integer Selected = -2;
  auto Answer = [&](const String& Alias) {
    // Alias is a parameter of Answer and is gone when the hook runs, hence the copy. Offered and
    // Selected live in the test and can be captured by reference.
    Application->SetModalHook([&, Alias](TCustomForm* F) {
      auto* L = static_cast<TKxLoginForm*>(F);
      EXPECT_TRUE(L->DatabaseComboBox->GetVisible());
      TStrings* Items = L->DatabaseComboBox->Items();
      Offered.clear();
      for (Integer I = 0; I < Items->Count(); ++I) Offered.push_back(Items->Strings(I));
      Selected = L->DatabaseComboBox->GetItemIndex();
      // The position depends on what other aliases the list holds, so it is reduced to -1 for
      // nothing selected, 1 for alias B and 0 for another one.
      Selected = Selected < 0 ? -1 : Items->IndexOf("DbeLoginAliasB") == Selected ? 1 : 0;
      Type(L->UserNameEdit, "jürgen");
      Type(L->PasswordEdit, JuergenPassword);
      // An empty Alias leaves the selection of the form as it is, so the second login uses the
      // remembered one.
      if (!Alias.empty()) L->DatabaseComboBox->SetItemIndex(Items->IndexOf(Alias));
      Click(L->OkBtn);
      Finish(F);
    });
  };
  Answer("DbeLoginAliasB");
  ASSERT_TRUE(S->Login());
  EXPECT_NE(std::find(Offered.begin(), Offered.end(), "DbeLoginAliasA"), Offered.end());
  EXPECT_EQ(Selected, -1) << "no alias yet";
  EXPECT_EQ(Db->AliasName(), "DbeLoginAliasB");
  EXPECT_EQ(Storage->ReadString("Login\\" + RsLastAliasName), "DbeLoginAliasB");

  Answer("");
  ASSERT_TRUE(S->Login());
  EXPECT_EQ(Selected, 1) << "the last alias is selected";
  // The aliases were added to the session, not to the fixture's database, so the test removes them
  // itself.
  Session()->DeleteAlias("DbeLoginAliasA");
  Session()->DeleteAlias("DbeLoginAliasB");
}

TEST_F(DbeLoginTest, TheApplicationUnlocksOnlyWithAPasswordACheckAccepts) {
  auto S = Security();
  AnswerLogins({{"jürgen", JuergenPassword}});
  // The unlock form shows the logged user, so somebody has to be logged in first.
  ASSERT_TRUE(S->Login());
  struct Case {
    bool WithCheck;
    const char* Typed;
    bool Unlocked;
  } Cases[] = {{true, JuergenPassword, true}, {true, "nope", false}, {false, JuergenPassword, false}};
  // The third case types the right password but has no handler: with nobody to accept it, the
  // application stays locked.
  for (const Case& C : Cases) {
    S->OnUnlock = nullptr;
    if (C.WithCheck)
      S->OnUnlock = TKxCheckUnlockEvent([](TObject*, const String& P, bool& Allow) { Allow = P == JuergenPassword; });
    S->SetAttemptNumber(1);
    Application->SetModalHook([&](TCustomForm* F) {
      auto* L = static_cast<TKxLoginForm*>(F);
      EXPECT_EQ(L->UserNameEdit->GetText(), "jürgen");
      Type(L->PasswordEdit, C.Typed);
      Click(L->OkBtn);
      Finish(F);
    });
    EXPECT_EQ(S->UnlockApplication(), C.Unlocked) << C.Typed << " " << C.WithCheck;
  }
}

TEST_F(DbeLoginTest, TheComponentLetsGoOfADatabaseAndAStorageThatGoAway) {
  auto S = Security();
  {
    auto Other = std::make_unique<TDatabase>(nullptr);
    // Other is destroyed at the end of this block, and the component must then drop its pointer
    // instead of keeping one to a dead object.
    S->SetDatabase(Other.get());
  }
  EXPECT_EQ(S->GetDatabase(), nullptr);
  Storage.reset();
  EXPECT_EQ(S->GetAppStorage(), nullptr);
  // And it can go first.
  S->SetDatabase(Db.get());
  // The opposite order: closing the database afterwards must not reach back to the component that
  // is gone.
  S.reset();
  Db->Close();
}

TEST_F(DbeLoginTest, TheIconsTakeTheDoubleClickHandlerAndTheHandCursor) {
  int DblClicks = 0;
  TNotifyEvent OnIcon([&](TObject*) { ++DblClicks; });
  Application->SetModalHook([&](TCustomForm* F) {
    auto* L = static_cast<TKxLoginForm*>(F);
    EXPECT_EQ(L->KeyImage->GetCursor(), crHand);
    TImage* I = L->AppIcon;
    SimulateDblClick(I->ClientToScreen(TPoint(I->GetWidth() / 2, I->GetHeight() / 2)));
    Pump();
    Finish(F);
  });
  // Without a check and with the form cancelled there is no unlocking; only the double click
  // counts here.
  EXPECT_FALSE(UnlockDialog("jürgen", nullptr, OnIcon));
  EXPECT_EQ(DblClicks, 1);
}

// ---------------------------------------------------------------------------
// Password change
// ---------------------------------------------------------------------------
class DbePasswordChangeTest : public DbeLoginTest {
 protected:
  // Each entry: old, new, confirmation, typed before a click on OK.
  void AnswerChanges(std::vector<std::tuple<String, String, String>> Presses) {
    // Works like AnswerLogins: the entries are copied into the hook, and those left after the form
    // closes are not typed or counted.
    Application->SetModalHook([this, Presses](TCustomForm* F) {
      auto* C = dynamic_cast<TKxChPswdForm*>(F);
      ASSERT_NE(C, nullptr);
      for (auto& [Old, New, Confirm] : Presses) {
        if (F->ModalResult() != mrNone) break;
        Type(C->OldPswd, Old);
        Type(C->NewPswd, New);
        Type(C->ConfirmNewPswd, Confirm);
        Click(C->OkBtn);
        ++Clicks;
      }
      Finish(F);
    });
  }
  std::unique_ptr<TLoadableSecurity> LoggedIn(const String& User, const String& Password) {
    auto S = Security();
    AnswerLogins({{User, Password}});
    // ASSERT_TRUE cannot be used in a function that returns a value, so a failed login is reported
    // and the test goes on.
    EXPECT_TRUE(S->Login());
    // The boxes and clicks of the login are dropped, so a test counts only those of the password
    // change.
    Boxes.clear();
    Clicks = 0;
    return S;
  }
};

TEST_F(DbePasswordChangeTest, AChangedPasswordLogsInAndTheOldOneNoLonger) {
  auto S = LoggedIn("jürgen", JuergenPassword);
  AnswerChanges({{JuergenPassword, "neu-ß", "neu-ß"}});
  ASSERT_TRUE(S->ChangePassword());
  ASSERT_EQ(Boxes.size(), 1u);
  EXPECT_EQ(Boxes[0], RsPasswordChanged);
  EXPECT_TRUE(IsUserPasswordHash(StoredPwd("jürgen")));

  S->SetAttemptNumber(1);
  AnswerLogins({{"jürgen", JuergenPassword}});
  EXPECT_FALSE(S->Login());
  AnswerLogins({{"jürgen", "neu-ß"}});
  EXPECT_TRUE(S->Login());
}

TEST_F(DbePasswordChangeTest, APlainTextRowIsStoredAsAHashByTheChange) {
  auto S = LoggedIn("olga", "plain-old");
  // The login upgraded it already; a table written meanwhile by an old
  // program has the plain text again.
  Db->Execute("update users set Pwd = 'plain-again' where Name = 'olga'");
  AnswerChanges({{"plain-again", "fresh", "fresh"}});
  ASSERT_TRUE(S->ChangePassword());
  // A plain "fresh" in the column would pass this check as well; the next one proves that it is a
  // hash.
  EXPECT_TRUE(VerifyUserPassword(StoredPwd("olga"), "fresh"));
  EXPECT_TRUE(IsUserPasswordHash(StoredPwd("olga")));
}

TEST_F(DbePasswordChangeTest, FailedPressesTellWhyAndTheLastAllowedOneClosesTheForm) {
  auto S = LoggedIn("jürgen", JuergenPassword);
  const String Before = StoredPwd("jürgen");
  // The first and third presses fail on the confirmation, the second on the old password. The
  // fourth would succeed but comes after the form has closed, so the stored hash must be exactly
  // the one from before.
  AnswerChanges({{JuergenPassword, "a", "b"}, {"wrong", "a", "a"}, {JuergenPassword, "c", "d"}, {JuergenPassword, "e", "e"}});
  EXPECT_FALSE(S->ChangePassword());
  EXPECT_EQ(Clicks, 3);
  EXPECT_EQ(Boxes, (std::vector<String>{RsPasswordsMismatch, RsPasswordNotChanged, RsPasswordsMismatch}));
  EXPECT_EQ(StoredPwd("jürgen"), Before);
}

TEST_F(DbePasswordChangeTest, NoTriesNoEventAndEmptyPasswords) {
  int Calls = 0;
  // No tries: the first press closes the form without asking anyone.
  auto S = LoggedIn("jürgen", JuergenPassword);
  S->SetAttemptNumber(0);
  // Would report success whenever it is called, so a failed change together with Calls at 0 shows
  // that it was not asked.
  S->OnChangePassword = TChangePasswordEvent([&](TTable*, const String&, const String&) { return ++Calls > 0; });
  AnswerChanges({{JuergenPassword, "x", "x"}});
  EXPECT_FALSE(S->ChangePassword());
  EXPECT_EQ(Calls, 0);
  EXPECT_TRUE(Boxes.empty());

  // No event and no password column: matching passwords change nothing.
  S->SetAttemptNumber(1);
  S->OnChangePassword = nullptr;
  S->SetPasswordField("");
  AnswerChanges({{JuergenPassword, "x", "x"}});
  EXPECT_FALSE(S->ChangePassword());
  EXPECT_EQ(Boxes, (std::vector<String>{RsPasswordNotChanged}));

  // Empty passwords refused: OK waits for all three edits.
  S->SetAllowEmptyPassword(false);
  // The button is looked at when the form opens, after two edits and after the third, and is
  // enabled only in the last case. The form is then cancelled, so nothing is changed.
  Application->SetModalHook([this](TCustomForm* F) {
    auto* C = static_cast<TKxChPswdForm*>(F);
    EXPECT_FALSE(C->OkBtn->GetEnabled());
    Type(C->OldPswd, "a");
    Type(C->NewPswd, "b");
    EXPECT_FALSE(C->OkBtn->GetEnabled());
    Type(C->ConfirmNewPswd, "b");
    EXPECT_TRUE(C->OkBtn->GetEnabled());
    Finish(F);
  });
  EXPECT_FALSE(S->ChangePassword());
}

TEST_F(DbePasswordChangeTest, AnEngineErrorIsShownAndCountsAsAFailedPress) {
  auto S = LoggedIn("jürgen", JuergenPassword);
  // Renamed after the login, which needed the real table, so it is the change that runs into the
  // engine's error.
  S->SetUsersTableName("nosuchtable");
  S->SetAttemptNumber(2);
  AnswerChanges({{JuergenPassword, "n", "n"}, {JuergenPassword, "n", "n"}, {JuergenPassword, "n", "n"}});
  EXPECT_FALSE(S->ChangePassword());
  EXPECT_EQ(Clicks, 2) << "the form stays open after the first error and closes after the second";
  // Each failed press shows two boxes, the engine's error and then the refusal: two presses make
  // 4.
  ASSERT_EQ(Boxes.size(), 4u);
  EXPECT_EQ(Boxes[1], RsPasswordNotChanged);
  EXPECT_NE(Boxes[0].find("nosuchtable"), String::npos) << Boxes[0];
}

TEST_F(DbePasswordChangeTest, APasswordColumnTooShortForAHashIsRefusedAndKept) {
  // Replaces the table of SetUp by one whose password column has 20 characters, too few for a
  // hash.
  Db->Execute("drop table users");
  MakeUsers(20);
  Db->Execute("update users set Pwd = 'short' where Name = 'olga'");
  auto S = Security();
  S->SetAttemptNumber(1);
  AnswerLogins({{"olga", "short"}});
  EXPECT_TRUE(S->Login()) << "the password matched: the row that cannot take the hash stays";
  EXPECT_EQ(StoredPwd("olga"), "short");
  // A change cannot be stored there: it is refused with the reason.
  Boxes.clear();
  // "longer" itself would fit into 20 characters, but its hash does not. The change is refused
  // rather than stored as plain text.
  AnswerChanges({{"short", "longer", "longer"}});
  EXPECT_FALSE(S->ChangePassword());
  ASSERT_FALSE(Boxes.empty());
  EXPECT_NE(Boxes.front().find("Pwd"), String::npos) << Boxes.front();
  EXPECT_EQ(StoredPwd("olga"), "short");
}

// ---------------------------------------------------------------------------
// The stored form
// ---------------------------------------------------------------------------
TEST(DbePasswordHash, HashesAreSaltedSelfDescribingAndCheckedStrictly) {
  // This test has no fixture, so it sets the rounds itself; the expected beginning of the hash
  // depends on them.
  SetPasswordHashRounds(1000);
  const String A = HashUserPassword("çà€"), B = HashUserPassword("çà€");
  EXPECT_NE(A, B) << "each hash has its own salt";
  EXPECT_EQ(A.rfind("pbkdf2-sha256$1000$", 0), 0u) << A;
  // Starts as true so that the false below shows it was really written. The loop further down
  // starts from false.
  bool Rehash = true;
  EXPECT_TRUE(VerifyUserPassword(A, "çà€", &Rehash));
  EXPECT_FALSE(Rehash);
  // Rehash is expected only for a matching plain-text row, which includes an empty row with an
  // empty password; a wrong password asks for none. The last four are damaged hashes: cut by two
  // characters, zero rounds, a salt that is not hexadecimal, and a number of rounds beyond 32
  // bits. All of them are refused.
  struct Case {
    String Stored, Password;
    bool Ok, Rehash;
  } Cases[] = {
      {A, "çà", false, false},
      {A, "", false, false},
      {"plain", "plain", true, true},
      {"plain", "plai", false, false},
      {"", "", true, true},
      {A.substr(0, A.size() - 2), "çà€", false, false},
      {"pbkdf2-sha256$0$00$00", "x", false, false},
      {"pbkdf2-sha256$1000$zz$" + String(64, '0'), "x", false, false},
      {"pbkdf2-sha256$999999999999$00$" + String(64, '0'), "x", false, false},
  };
  for (const Case& C : Cases) {
    bool R = false;
    EXPECT_EQ(VerifyUserPassword(C.Stored, C.Password, &R), C.Ok) << C.Stored;
    EXPECT_EQ(R, C.Rehash) << C.Stored;
  }
}

}  // namespace
