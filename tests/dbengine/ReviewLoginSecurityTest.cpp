// Logins driven as a user gives them: what an unknown user costs against a
// known one, what is left of the password and of a typed server once the
// database is open, where "name@server" may send a login, handlers that
// free what they were handed, and users tables that are missing or cannot
// be written.
#include <memory>
#include <vector>

#include "DbEngineFixture.h"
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

// The letters ë, ñ and € take more than one byte in UTF-8, so each test that types this password
// also sends non-ASCII text through the edits and the hash.
const char* const RvLgPassword = "sëcret-ñ€";

// A component whose loading can be finished from the test.
class RvLgLoadable : public TKxDBSecurity {
 public:
  using TKxDBSecurity::TKxDBSecurity;
  // Stands in for the form reader, which calls Loaded once a component's properties have been
  // read.
  void FinishLoading() { Loaded(); }
};

// Each test starts with three users: märta with a real hash, olle with a password stored as plain
// text, and bruten with a row that has the shape of a hash but a "zz" part that is not
// hexadecimal. Message boxes are not shown; their texts collect in Boxes and each is answered with
// IDOK.
class ReviewLoginSecurity : public dbetest::DbEngineTest {
 protected:
  void SetUp() override {
    DbEngineTest::SetUp();
    // Must come before the rows are added, because märta's hash is made with this setting. A later
    // rise above 1000 turns her row into an outdated one.
    SetPasswordHashRounds(1000);
    FreezeTickCount(true);
    ResetInputState();
    Application->SetMessageBoxHook([this](const String& Text, const String&, UINT) {
      Boxes.push_back(Text);
      return IDOK;
    });
    auto T = NewTable("users");
    T->FieldDefs()->Add("Name", ftString, 30, true);
    T->FieldDefs()->Add("Pwd", ftString, 128);
    T->IndexDefs()->Add("", "Name", {ixPrimary, ixUnique});
    T->CreateTable();
    T->Open();
    auto Add = [&](const char* Name, const String& Pwd) {
      T->Append();
      T->FieldByName("Name")->SetAsString(Name);
      T->FieldByName("Pwd")->SetAsString(Pwd);
      T->Post();
    };
    Add("märta", HashUserPassword(RvLgPassword));
    Add("olle", "plain-row");
    Add("bruten", "pbkdf2-sha256$1000$zz$00");
  }
  // The hooks live in the global Application and hold references to the fixture or to locals of a
  // test, so they are removed before the remaining messages are pumped. ResetTerminated is needed
  // because one test leaves the application terminated, which would carry over to the next.
  void TearDown() override {
    SetPasswordHashHook(nullptr);
    Application->SetModalHook(nullptr);
    Application->SetMessageBoxHook(nullptr);
    Application->ProcessMessages();
    Application->ResetTerminated();
    ResetInputState();
    FreezeTickCount(false);
    DbEngineTest::TearDown();
  }
  static void Pump() { Application->ProcessMessages(); }
  static void Click(TControl* C) {
    // Aims at the middle of the control: one 80 wide and 20 high is hit at (40, 10), converted to
    // screen coordinates. The pump lets the click's handlers run before the caller goes on.
    SimulateClick(C->ClientToScreen(TPoint(C->GetWidth() / 2, C->GetHeight() / 2)));
    Pump();
  }
  static void Type(TEdit* E, const String& Text) {
    // A second try in the same form would otherwise be appended to the text of the first. The
    // click then gives the edit the focus, which the simulated keys need.
    E->SetText(String());
    Click(E);
    SimulateText(Text);
    Pump();
  }
  static void Finish(TCustomForm* F) {
    // Keeps a result the form already has and cancels only a form still open, so the modal call
    // returns even when no try was accepted.
    if (F->ModalResult() == mrNone) F->SetModalResult(mrCancel);
  }
  // One try per entry (user, password), each ended with a click on OK.
  void Answer(std::vector<std::pair<String, String>> Tries) {
    // Tries is captured by value because the hook runs later, inside Login, when the argument of
    // Answer is gone.
    Application->SetModalHook([Tries](TCustomForm* F) {
      auto* L = dynamic_cast<TKxLoginForm*>(F);
      ASSERT_NE(L, nullptr);
      for (auto& [User, Password] : Tries) {
        // Once a try has closed the form, the entries after it are not typed.
        if (F->ModalResult() != mrNone) break;
        Type(L->UserNameEdit, User);
        Type(L->PasswordEdit, Password);
        Click(L->OkBtn);
      }
      Finish(F);
    });
  }
  std::unique_ptr<TKxDBSecurity> Security() {
    auto S = std::make_unique<TKxDBSecurity>(nullptr);
    S->SetDatabase(Db.get());
    S->SetUsersTableName("users");
    S->SetLoginNameField("Name");
    S->SetPasswordField("Pwd");
    S->SetAttemptNumber(1);
    return S;
  }
  std::vector<String> Boxes;
};

TEST_F(ReviewLoginSecurity, EveryRefusedLoginCostsOnePasswordHashWhetherTheUserExistsOrNot) {
  int Hashes = 0;
  // Counts hash computations instead of measuring time, so the result does not depend on the speed
  // of the machine.
  SetPasswordHashHook([&] { ++Hashes; });
  auto S = Security();
  struct Case {
    const char* User;
    const char* Password;
  } Cases[] = {{"märta", "wrong"}, {"nobody", "wrong"}, {"olle", "wrong"}, {"bruten", "wrong"}, {"", ""}};
  for (const Case& C : Cases) {
    Hashes = 0;
    Answer({{C.User, C.Password}});
    EXPECT_FALSE(S->Login()) << C.User;
    // Unknown, plain-text, malformed and empty users must cost the same single hash as a wrong
    // password for märta; otherwise the response time would tell which names exist.
    EXPECT_EQ(Hashes, 1) << "user '" << C.User << "'";
  }
  ASSERT_EQ(Boxes.size(), 5u);
  // The message must not tell the cases apart either: all five refusals show the same text.
  for (const String& B : Boxes) EXPECT_EQ(B, Boxes[0]);

  Hashes = 0;
  Answer({{"märta", RvLgPassword}});
  EXPECT_TRUE(S->Login());
  // A successful login also costs one hash, since märta's row already has the current number of
  // rounds and needs no new one.
  EXPECT_EQ(Hashes, 1);
}

TEST_F(ReviewLoginSecurity, ThePasswordIsNotLeftInTheDatabaseParamsOrItsFormFile) {
  Db->Close();
  Db->Params()->SetValue("USER NAME", "app");
  Db->Params()->SetValue("PASSWORD", "placeholder");
  auto S = Security();
  for (const char* Typed : {"wrong", RvLgPassword}) {
    Answer({{"märta", Typed}});
    S->Login();
    EXPECT_EQ(Db->Params()->Values("PASSWORD"), "") << Typed;
    // Values gives an empty string for a missing entry as well as for an empty one, so the index
    // check is what proves that the entry itself is still there.
    EXPECT_GE(Db->Params()->IndexOfName("PASSWORD"), 0) << "the next login still asks";
    EXPECT_EQ(Db->Params()->Values("USER NAME"), "märta");
    TStringStream Out;
    // Streams the database as a form file would and searches the output for the typed text, which
    // covers every stored property and not just Params.
    Out.WriteComponent(Db.get());
    EXPECT_EQ(Out.DataString().find(Typed), String::npos);
  }
  EXPECT_TRUE(Db->Connected());
}

TEST_F(ReviewLoginSecurity, AServerAfterTheAtSignMustBeOneTheApplicationNamed) {
  TStringList AliasParams;
  AliasParams.SetValue("SERVER NAME", "backup.example");
  // Makes backup.example the second known server, next to main.example from the database's own
  // Params. Aliases belong to the shared session, so this one is deleted at the end.
  Session()->AddAlias("RvLgServerAlias", "INTRBASE", &AliasParams);
  // Server is what the list must hold after an accepted name, and is not used for refused ones.
  // The match ignores case but keeps the typed spelling, so MAIN.example stays as typed. An at
  // sign with nothing after it is refused, while no at sign at all leaves the server alone.
  struct Case {
    const char* Typed;
    bool Accepted;
    const char* Server;
  } Cases[] = {{"scott@main.example", true, "main.example"},
               {"scott@MAIN.example", true, "MAIN.example"},
               {"scott@backup.example", true, "backup.example"},
               {"scott@evil.example", false, ""},
               {"scott@", false, ""},
               {"scott", true, "main.example"}};
  for (const Case& C : Cases) {
    TDatabase D(nullptr);
    D.SetDriverName("INTRBASE");
    D.Params()->SetValue("SERVER NAME", "main.example");
    TKxDBLoginDialog Dlg(dmAppLogin, false);
    Dlg.Database = &D;
    Dlg.Form()->UserNameEdit->SetText(C.Typed);
    Dlg.Form()->PasswordEdit->SetText("pw");
    TStringList P;
    P.SetValue("SERVER NAME", "main.example");
    if (C.Accepted) {
      Dlg.FillParams(&P);
      EXPECT_EQ(P.Values("USER NAME"), "scott") << C.Typed;
      EXPECT_EQ(P.Values("SERVER NAME"), C.Server) << C.Typed;
    } else {
      // The refusal must come before anything is written: the list keeps the server it started
      // with and gets no password.
      EXPECT_THROW(Dlg.FillParams(&P), EDatabaseError) << C.Typed;
      EXPECT_EQ(P.Values("SERVER NAME"), "main.example") << C.Typed;
      EXPECT_EQ(P.Values("PASSWORD"), "") << C.Typed;
    }
  }
  Session()->DeleteAlias("RvLgServerAlias");
}

// Handlers that free the component they were handed: the login ends as
// failed and nothing touches the freed component.
TEST_F(ReviewLoginSecurity, AHandlerThatFreesTheComponentEndsTheLoginSafely) {
  enum Where { InLoginFailure, InCheckUser, InGetPassword, InBeforeLogin };
  for (Where W : {InLoginFailure, InCheckUser, InGetPassword, InBeforeLogin}) {
    // Ownership leaves the unique_ptr because the handler does the deleting. It also sets S to
    // null, which proves that it ran; the delete at the end of the round then does nothing, or
    // frees S if the handler was never called.
    TKxDBSecurity* S = Security().release();
    // Three attempts leave room for all the tries below. Two of them are correct, so a login that
    // carried on after the component was freed could still succeed and be noticed.
    S->SetAttemptNumber(3);
    auto Free = [&S] {
      delete S;
      S = nullptr;
    };
    switch (W) {
      case InLoginFailure:
        S->OnLoginFailure = TKxDBLoginEvent([&](TObject*, const String&, const String&) { Free(); });
        break;
      case InCheckUser:
        S->OnCheckUser = TCheckUserEvent([&](TTable*, const String&) {
          Free();
          // Approves the user although the component is gone; Login must still report failure.
          return true;
        });
        break;
      case InGetPassword:
        S->OnGetPassword = TKxLoginPasswordEvent([&](TObject*, const String&, String&) { Free(); });
        break;
      case InBeforeLogin: S->BeforeLogin = TNotifyEvent([&](TObject*) { Free(); }); break;
    }
    Db->Close();
    Db->Params()->SetValue("PASSWORD", "");
    // In the VCL, setting a value to an empty string removes the entry, so Add puts back an empty
    // PASSWORD. Db is shared by all four rounds, and each one starts from this state.
    Db->Params()->Add("PASSWORD=");
    Answer({{"nobody", "x"}, {"märta", RvLgPassword}, {"märta", RvLgPassword}});
    EXPECT_FALSE(S->Login()) << int(W);
    EXPECT_EQ(S, nullptr) << int(W);
    delete S;
  }
}

TEST_F(ReviewLoginSecurity, AnUnlockHandlerThatFreesTheComponentClosesTheForm) {
  TKxDBSecurity* S = Security().release();
  S->OnUnlock = TKxCheckUnlockEvent([&](TObject*, const String&, bool& Allow) {
    delete S;
    S = nullptr;
    // Both handlers allow the unlock, yet the result must be false because the component no longer
    // exists.
    Allow = true;
  });
  S->OnUnlockApp = TKxUnlockAppEvent([](TObject*, const String&, const String&, bool& Allow) { Allow = true; });
  Answer({{"", "x"}});
  EXPECT_FALSE(S->UnlockApplication());
  EXPECT_EQ(S, nullptr);
}

TEST_F(ReviewLoginSecurity, AMissingUsersTableRefusesEveryoneAndLeavesTheDatabaseClosed) {
  auto S = Security();
  S->SetUsersTableName("nosuchusers");
  Answer({{"märta", RvLgPassword}});
  const bool LoggedIn = S->Login();
  EXPECT_FALSE(LoggedIn);
  // A refused login must not leave the database open, even when the refusal comes from the missing
  // table and not from the password.
  EXPECT_FALSE(Db->Connected());
  ASSERT_EQ(Boxes.size(), 1u);
  EXPECT_NE(Boxes[0].find("nosuchusers"), String::npos) << Boxes[0];
}

// The database freed by a handler while the login form is open: the next
// try fails with a message instead of reaching the freed database.
TEST_F(ReviewLoginSecurity, TheDatabaseFreedWhileTheLoginFormIsOpenFailsTheNextTry) {
  auto S = Security();
  S->SetAttemptNumber(2);
  // Runs after the first try, with the form still open. The second try has the right password, so
  // its failure comes from the missing database.
  S->OnLoginFailure = TKxDBLoginEvent([&](TObject*, const String&, const String&) { Db.reset(); });
  Answer({{"nobody", "x"}, {"märta", RvLgPassword}});
  EXPECT_FALSE(S->Login());
  EXPECT_EQ(S->GetDatabase(), nullptr);
  EXPECT_EQ(Boxes.size(), 1u);
  // Fills the fixture's Db again, which the handler left null, under a new name on the same
  // directory.
  Db = OpenDb("RvLgAgain", Dir);
}

TEST_F(ReviewLoginSecurity, TheDatabaseFreedWhileThePasswordFormIsOpenFailsThePress) {
  auto S = Security();
  Answer({{"märta", RvLgPassword}});
  ASSERT_TRUE(S->Login());
  // Drops whatever the login showed, so the count below covers ChangePassword alone.
  Boxes.clear();
  Application->SetModalHook([&](TCustomForm* F) {
    auto* C = static_cast<TKxChPswdForm*>(F);
    // The database goes before anything is typed. The old password is right and the two new ones
    // match, so the input gives no reason to refuse.
    Db.reset();
    Type(C->OldPswd, RvLgPassword);
    Type(C->NewPswd, "n");
    Type(C->ConfirmNewPswd, "n");
    Click(C->OkBtn);
    Finish(F);
  });
  EXPECT_FALSE(S->ChangePassword());
  ASSERT_EQ(Boxes.size(), 2u);
  EXPECT_EQ(Boxes[1], RsPasswordNotChanged);
  Db = OpenDb("RvLgAgain2", Dir);
}

// A users table the application may read but not write (no update right):
// old rows that would be rewritten still log in and stay as they were.
TEST_F(ReviewLoginSecurity, ARowThatCannotBeRewrittenStillLogsIn) {
  // The trigger makes each update of users fail while reads still work, which imitates a missing
  // update right.
  Db->Execute("create trigger RvLgNoUpdate before update on users begin select raise(abort, 'no right'); end");
  auto S = Security();
  Answer({{"olle", "plain-row"}});
  EXPECT_TRUE(S->Login());
  EXPECT_EQ(Value("select Pwd from users where Name = 'olle'"), "plain-row");
  SetPasswordHashRounds(2000);  // the hash of märta is now weaker than new ones
  const String Before = Value("select Pwd from users where Name = 'märta'");
  Answer({{"märta", RvLgPassword}});
  EXPECT_TRUE(S->Login());
  EXPECT_EQ(Value("select Pwd from users where Name = 'märta'"), Before);
  // The failed rewrite is not reported to the user, since the login itself succeeded.
  EXPECT_TRUE(Boxes.empty());
  Answer({{"olle", "plain-rov"}});
  EXPECT_FALSE(S->Login()) << "a wrong password is still refused";
}

// The database's login prompt: an unnamed server is refused in the form,
// which stays open for another try.
TEST_F(ReviewLoginSecurity, TheLoginPromptKeepsTheFormOpenForAnUnnamedServer) {
  // D has a driver but no server; main.example is named only in the list P handed to the prompt.
  TDatabase D(nullptr);
  D.SetDriverName("INTRBASE");
  TStringList P;
  P.SetValue("SERVER NAME", "main.example");
  P.SetValue("USER NAME", "scott");
  bool StayedOpen = false;
  Application->SetModalHook([&](TCustomForm* F) {
    auto* L = static_cast<TKxLoginForm*>(F);
    Type(L->UserNameEdit, "scott@evil.example");
    Type(L->PasswordEdit, "pw");
    Click(L->OkBtn);
    // Read between the two tries, because the second OK may close the form and the state after the
    // first would be lost.
    StayedOpen = F->ModalResult() == mrNone;
    Type(L->UserNameEdit, "scott@main.example");
    Type(L->PasswordEdit, "pw2");
    Click(L->OkBtn);
    Finish(F);
  });
  OnLoginDialog(&D, &P, 3, true);
  EXPECT_TRUE(StayedOpen);
  ASSERT_EQ(Boxes.size(), 1u);
  EXPECT_NE(Boxes[0].find("evil.example"), String::npos) << Boxes[0];
  EXPECT_EQ(P.Values("USER NAME"), "scott");
  EXPECT_EQ(P.Values("SERVER NAME"), "main.example");
  EXPECT_EQ(P.Values("PASSWORD"), "pw2");
}

// A login at form load that raises (a handler, the storage, the alias
// list) has failed too: the application ends.
TEST_F(ReviewLoginSecurity, ALoginThatRaisesAtFormLoadEndsTheApplication) {
  RvLgLoadable S(nullptr);
  S.SetDatabase(Db.get());
  S.BeforeLogin = TNotifyEvent([](TObject*) { throw Exception("storage gone"); });
  // The exception must still reach the caller; ending the application does not replace it.
  EXPECT_THROW(S.FinishLoading(), Exception);
  EXPECT_TRUE(Application->Terminated());
}

// A server typed after the at sign serves that login only: the database's
// own server (and what its form file says) stays the application's.
TEST_F(ReviewLoginSecurity, ATypedServerDoesNotBecomeTheDatabasesServer) {
  Db->Close();
  Db->SetDriverName("INTRBASE");
  Db->Params()->SetValue("SERVER NAME", "main.example");
  Db->Params()->Add("PASSWORD=");
  TStringList AliasParams;
  AliasParams.SetValue("SERVER NAME", "backup.example");
  Session()->AddAlias("RvLgBackupAlias", "INTRBASE", &AliasParams);
  String SeenServer;
  auto S = Security();
  // Reads the server at the moment of connecting, the point where the typed one must be in Params.
  // After Login returns, the application's own server is back.
  Db->AfterConnect = TNotifyEvent([&](TObject*) { SeenServer = Db->Params()->Values("SERVER NAME"); });
  Answer({{"märta@backup.example", RvLgPassword}});
  EXPECT_TRUE(S->Login());
  EXPECT_EQ(SeenServer, "backup.example") << "the login went to the typed server";
  EXPECT_EQ(Db->Params()->Values("SERVER NAME"), "main.example");
  // The handler writes to a local of this test, so it has to go before the database outlives that
  // variable.
  Db->AfterConnect = nullptr;
  Session()->DeleteAlias("RvLgBackupAlias");
}

}  // namespace
