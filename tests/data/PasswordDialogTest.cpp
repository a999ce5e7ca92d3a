// The password change dialog, typed into as a user would: each check in
// turn, the events around the session, and the form built by the engine.
#include "DataTestSupport.h"
#include "KxBaseDBPasswordDialog.h"
#include "KxDataConst.h"
#include "vcl/Dialogs.h"
#include "vcl/Forms.h"
#include "vcl/StdCtrls.h"

using namespace kx;

namespace {

// A session whose password the dialog reads and changes.
class TSessionPasswordDialog : public TKxBaseDBPasswordDialog {
 public:
  using TKxBaseDBPasswordDialog::TKxBaseDBPasswordDialog;
  // Compared with what is typed as the old password. An accepted change is recorded in Received
  // and leaves this value alone, so later cases can type "secret" again.
  String Current = "secret";
  // Stays empty until the dialog hands a password over, which is how a test tells a stopped
  // attempt from one that reached the session.
  String Received;
  bool Accept = true;

 protected:
  String GetPasswordFromSession() override { return Current; }
  bool ChangePasswordInSession(const String& NewPassword) override {
    // Recorded before the answer is given, so a refused password shows up here too.
    Received = NewPassword;
    return Accept;
  }
};

class PasswordDialogTest : public ::testing::Test {
 protected:
  void SetUp() override {
    FreezeTickCount(true);
    ResetInputState();
    Session = new TComponent(nullptr);
    D = new TSessionPasswordDialog(nullptr);
    D->SetSession(Session);
  }
  void TearDown() override {
    // The hook goes first: the lambdas capture locals of the test by reference, and those are gone
    // by now.
    Application->SetModalHook(nullptr);
    // The dialog is deleted while the session it points to still exists. Session may already be
    // null here, which delete accepts.
    delete D;
    delete Session;
    ClearDialogAnswers();
    ClearShownDialogs();
    ResetInputState();
    FreezeTickCount(false);
  }
  static void Pump() { Application->ProcessMessages(); }
  static void Click(TControl* C) {
    // Aims at the middle of the control in screen coordinates; a 75 by 25 button is hit at 37, 12
    // from its corner.
    SimulateClick(C->ClientToScreen(TPoint(C->GetWidth() / 2, C->GetHeight() / 2)));
    Pump();
  }
  TControl* Find(const char* Name) {
    // Needs an open dialog, so it is called from inside a modal hook. The cast gives null for a
    // missing name and for a component that is no control.
    auto* C = dynamic_cast<TControl*>(D->DialogForm()->FindComponent(Name));
    EXPECT_NE(C, nullptr) << Name;
    return C;
  }
  void Type(const char* Edit, const String& Text) {
    // The click puts the focus on the edit; without it the text would go to whichever control had
    // the focus before.
    Click(Find(Edit));
    SimulateText(Text);
    Pump();
  }
  // Fills the three edits, presses Change and answers the box it shows;
  // the text of that box, and whether the dialog closed.
  std::pair<String, bool> Attempt(const String& Old, const String& New, const String& Retype) {
    std::pair<String, bool> Result;
    Application->SetModalHook([&](TCustomForm* F) {
      // The old-password edit is absent when the option is off, and Find would then report a
      // failure.
      if (D->GetOptions()->GetCheckOldPassword()) Type("OldPasswortEdit", Old);
      Type("NewPasswortEdit", New);
      Type("NewPasswortRetypeEdit", Retype);
      // Queued before the click, because the box opens while the click is being processed and
      // needs its answer there.
      QueueMessageAnswer(mrOk);
      Click(Find("ChangeBtn"));
      Result.first = ShownDialogs().empty() ? String() : ShownDialogs().back().Text;
      Result.second = F->ModalResult() == mrOk;
      // A rejected attempt leaves the dialog open, so it is cancelled here to let Execute return.
      if (!Result.second) F->SetModalResult(mrCancel);
    });
    // Without this, an attempt that shows no box would report the text of the previous one.
    ClearShownDialogs();
    D->Execute();
    return Result;
  }
  TComponent* Session = nullptr;
  TSessionPasswordDialog* D = nullptr;
};

TEST_F(PasswordDialogTest, TheChecksRunInOrderAndOnlyAGoodPasswordReachesTheSession) {
  struct Case {
    String Old, New, Retype, Message;
    bool Closed;
  };
  // Each rejected row breaks one rule: "abc" has 3 characters where 4 are needed, while "ab cd" is
  // long enough but holds a space.
  const Case Cases[] = {
      {"wrong", "abcd", "abcd", RsOldPasswordsMismatch, false},
      {"secret", "abcd", "abce", RsPasswordsMismatch, false},
      {"secret", "abc", "abc", Format(RsPasswordLengthToShort, {4}), false},
      {"secret", "ab cd", "ab cd", Format(RsPasswordNotAllowedCharacters, {String(" ")}), false},
      {"secret", "ab#d$", "ab#d$", RsPasswordChanged, true},
      {"secret", "abcd", "abcd", RsPasswordChanged, true},
  };
  for (const Case& C : Cases) {
    D->Received.clear();
    auto [Message, Closed] = Attempt(C.Old, C.New, C.Retype);
    EXPECT_EQ(Message, C.Message) << C.New;
    EXPECT_EQ(Closed, C.Closed) << C.New;
    EXPECT_EQ(D->Received, C.Closed ? C.New : String()) << "the session sees only an accepted password";
  }
  D->Accept = false;
  auto [Message, Closed] = Attempt("secret", "abcd", "abcd");
  EXPECT_EQ(Message, RsPasswordNotChanged);
  EXPECT_FALSE(Closed) << "a session that refuses keeps the dialog open";
}

TEST_F(PasswordDialogTest, LengthAndAllowedCharactersCountCharactersNotBytes) {
  // "\xc3\xa9" is e with an acute accent, "\xc2\xa8" a diaeresis, and
  // "\xc3\xa8" e with a grave accent, whose two bytes the other two hold.
  D->GetOptions()->SetAllowedPasswordCharacters("abc\xc3\xa9\xc2\xa8");
  struct Case {
    String New, Message;
  };
  // Three accented letters are 6 bytes but 3 characters, so they are too short for the minimum of
  // 4. The last row has 4 characters in 5 bytes and passes.
  const Case Cases[] = {
      {"\xc3\xa9\xc3\xa9\xc3\xa9", Format(RsPasswordLengthToShort, {4})},
      {"abc\xc3\xa8", Format(RsPasswordNotAllowedCharacters, {String("\xc3\xa8")})},
      {"abc\xc3\xa9", RsPasswordChanged},
  };
  // The simulated keyboard types ASCII only: the texts are pasted in.
  for (const Case& C : Cases) {
    String Message;
    Application->SetModalHook([&](TCustomForm* F) {
      dynamic_cast<TEdit*>(Find("OldPasswortEdit"))->SetText("secret");
      dynamic_cast<TEdit*>(Find("NewPasswortEdit"))->SetText(C.New);
      dynamic_cast<TEdit*>(Find("NewPasswortRetypeEdit"))->SetText(C.New);
      QueueMessageAnswer(mrOk);
      Click(Find("ChangeBtn"));
      Message = ShownDialogs().empty() ? String() : ShownDialogs().back().Text;
      if (F->ModalResult() != mrOk) F->SetModalResult(mrCancel);
    });
    ClearShownDialogs();
    D->Execute();
    EXPECT_EQ(Message, C.Message) << C.New;
  }
}

TEST_F(PasswordDialogTest, OptionsAndEventsShapeTheChange) {
  D->GetOptions()->SetCheckOldPassword(false);
  D->GetOptions()->SetAllowedPasswordCharacters("");
  D->GetOptions()->SetMinPasswordLength(2);
  bool ReadSession = false;
  D->AfterTransferPasswordFromSession = TKxPasswordDialogModifyPasswordEvent([&](String&) { ReadSession = true; });
  D->BeforeTransferPasswordToSession = TKxPasswordDialogModifyPasswordEvent([](String& P) { P = "<" + P + ">"; });
  Application->SetModalHook([&](TCustomForm* F) {
    EXPECT_EQ(F->FindComponent("OldPasswortEdit"), nullptr) << "no old-password edit";
    EXPECT_EQ(F->GetText(), RsChangePassword);
    auto* Edit = dynamic_cast<TEdit*>(Find("NewPasswortEdit"));
    // Inside the lambda a failed assertion leaves the hook, not the test.
    ASSERT_NE(Edit, nullptr);
    EXPECT_EQ(Edit->GetPasswordChar(), '*');
    Edit->SetText("a b\xc3\xa9");
    dynamic_cast<TEdit*>(Find("NewPasswortRetypeEdit"))->SetText("a b\xc3\xa9");
    QueueMessageAnswer(mrOk);
    Click(Find("ChangeBtn"));
  });
  EXPECT_TRUE(D->Execute());
  EXPECT_FALSE(ReadSession) << "the session's password is not read without the old-password check";
  EXPECT_EQ(D->Received, "<a b\xc3\xa9>") << "any character passes with an empty list; the event's change is sent";
  EXPECT_EQ(D->DialogForm(), nullptr);
}

TEST_F(PasswordDialogTest, WithoutASessionNothingShows) {
  D->SetSession(nullptr);
  EXPECT_THROW(D->Execute(), EAbort);
  D->SetSession(Session);
  delete Session;
  // Cleared so that TearDown does not delete the session a second time.
  Session = nullptr;
  EXPECT_EQ(D->GetSession(), nullptr) << "a session that goes is dropped";
  // Should a dialog open after all, it is cancelled, and the missing exception fails the test
  // instead of leaving it waiting.
  Application->SetModalHook([&](TCustomForm* F) { Click(Find("CancelBtn")); });
  EXPECT_THROW(D->Execute(), EAbort);
}

}  // namespace
