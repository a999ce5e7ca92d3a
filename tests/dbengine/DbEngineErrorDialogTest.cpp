// The engine error dialog as the application's exception handler: the main
// text, the stack entry by entry, other exceptions passed on, the handler
// chain when the dialog is replaced.
#include <memory>
#include <vector>

#include "DbEngineFixture.h"
#include "KxBDEExceptionForm.h"
#include "KxDbEngineConst.h"
#include "vcl/Forms.h"
#include "vcl/StdCtrls.h"
#include "win/Windows.h"

using namespace kx;

namespace {

// Drives the engine error dialog end to end: an exception is thrown and caught in a helper, handed
// to the application, and ends in the dialog, an earlier handler or the framework's message box. A
// modal hook receives the dialog in place of a user, so the checks on its controls run inside that
// hook, while a message box hook collects text in Boxes. Handler and hooks hang on the global
// Application, so the fixture clears them around each test. This list is global because the
// handler that fills it is a plain function and cannot capture test state.
std::vector<String> GErrDlgGlobalSeen;
void ErrDlgGlobalHandler(TObject*, Exception* E) { GErrDlgGlobalSeen.push_back(E->Message()); }

class DbeErrorDialogTest : public ::testing::Test {
 protected:
  void SetUp() override {
    FreezeTickCount(true);
    ResetInputState();
    GErrDlgGlobalSeen.clear();
    Application->OnException = nullptr;
    // Returning IDOK answers the box at once. The lambda holds this, so TearDown has to remove it
    // before the fixture goes.
    Application->SetMessageBoxHook([this](const String& Text, const String&, UINT) {
      Boxes.push_back(Text);
      return IDOK;
    });
  }
  void TearDown() override {
    // Goes before OnException is cleared: deleting the dialog puts back the handler it replaced,
    // which may refer to locals of a finished test. A test that already deleted the dialog leaves
    // null here, and deleting null does nothing.
    delete DbErrorDialog();
    Application->SetModalHook(nullptr);
    Application->SetMessageBoxHook(nullptr);
    Application->OnException = nullptr;
    ResetInputState();
    FreezeTickCount(false);
  }
  static void Pump() { Application->ProcessMessages(); }
  static void Click(TControl* C) {
    SimulateClick(C->ClientToScreen(TPoint(C->GetWidth() / 2, C->GetHeight() / 2)));
    Pump();
  }
  // Raises E and lets the application handle it, as a message handler's
  // failure would be.
  template <class E>
  static void Handle(const E& X) {
    // HandleException is called inside the catch block, while the exception is still the current
    // one. The template keeps the static type, so an EDBEngineError is not sliced to its base when
    // thrown.
    try {
      throw X;
    } catch (...) {
      Application->HandleException(Application);
    }
  }
  // 13059 from the engine, then the server's own entry.
  static EDBEngineError ServerError() {
    // The padding, line break and tab are deliberate: the tests compare how the main text and the
    // entry text clean them up. This first entry is given no native code.
    EDBEngineError E(13059, "  General SQL error.  ");
    E.AddError(7, 335544569, " Dynamic SQL Error\r\ncolumn unknown\tX ");
    return E;
  }
  std::vector<String> Boxes;
};

TEST_F(DbeErrorDialogTest, TheServersMessageLeadsAndTheStackIsWalkedEntryByEntry) {
  DbErrorIntercept();
  int Shown = 0;
  Application->SetModalHook([&](TCustomForm* F) {
    auto* D = dynamic_cast<TKxBdeErrorDlg*>(F);
    ASSERT_NE(D, nullptr);
    ++Shown;
    // The server's entry is chosen over the general 13059 one; its outer blanks go, its line break
    // and tab stay.
    EXPECT_EQ(D->ErrorText->GetText(), "Dynamic SQL Error\r\ncolumn unknown\tX");
    EXPECT_FALSE(D->DetailsShown());
    EXPECT_EQ(D->DetailsPanel->GetHeight(), 0);
    // Measured rather than fixed, so the checks depend only on the 144 the panel adds and takes
    // away.
    const Integer Closed = D->ClientHeight();
    Click(D->DetailsBtn);
    ASSERT_TRUE(D->DetailsShown());
    EXPECT_EQ(D->DetailsBtn->GetText(), RsDetailsLeftCaption);
    EXPECT_EQ(D->ClientHeight(), Closed + 144);
    EXPECT_EQ(D->DetailsPanel->GetHeight(), 144);
    EXPECT_TRUE(D->DetailsPanel->GetEnabled());
    EXPECT_EQ(D->DbResult->GetText(), "13059");
    // 13059 is $3303: high byte $33 is the category, low byte $03 the subcode. For 7 the same
    // split gives $00 and $07.
    EXPECT_EQ(D->DbCatSub->GetText(), "[$33] [$03]");
    EXPECT_EQ(D->NativeResult->GetText(), "");
    EXPECT_FALSE(D->NativeLabel->GetEnabled());
    EXPECT_FALSE(D->Back->GetEnabled());
    EXPECT_TRUE(D->Next->GetEnabled());
    Click(D->Next);
    EXPECT_EQ(D->DbResult->GetText(), "7");
    EXPECT_EQ(D->DbCatSub->GetText(), "[$00] [$07]");
    EXPECT_EQ(D->NativeResult->GetText(), "335544569");
    EXPECT_TRUE(D->NativeLabel->GetEnabled());
    // In the entry view each control character becomes one blank, so CR LF leaves two and the tab
    // one.
    EXPECT_EQ(D->DbMessageText->GetText(), "Dynamic SQL Error  column unknown X");
    EXPECT_TRUE(D->Back->GetEnabled());
    EXPECT_FALSE(D->Next->GetEnabled());
    Click(D->Back);
    EXPECT_EQ(D->DbResult->GetText(), "13059");
    EXPECT_EQ(D->DbMessageText->GetText(), "General SQL error.");
    Click(D->DetailsBtn);
    EXPECT_FALSE(D->DetailsShown());
    EXPECT_EQ(D->ClientHeight(), Closed);
    Click(D->OKBtn);
    EXPECT_EQ(F->ModalResult(), mrOk);
  });
  Handle(ServerError());
  // A failed ASSERT only leaves the lambda, so this count also catches a hook that never ran or
  // met another form.
  EXPECT_EQ(Shown, 1);
  EXPECT_TRUE(Boxes.empty());
}

TEST_F(DbeErrorDialogTest, OneEntryLeavesBothStepButtonsOffAndTheEventMayRewordIt) {
  DbErrorIntercept();
  DbErrorDialog()->OnErrorMsg = TDBErrorEvent([](TDBError* E, String& Msg) { Msg = "Code " + IntToStr(E->ErrorCode()); });
  Application->SetModalHook([](TCustomForm* F) {
    auto* D = static_cast<TKxBdeErrorDlg*>(F);
    EXPECT_EQ(D->ErrorText->GetText(), "Code 10024");
    D->SetShowDetails(true);
    EXPECT_FALSE(D->Back->GetEnabled());
    EXPECT_FALSE(D->Next->GetEnabled());
    F->SetModalResult(mrOk);
  });
  EDBEngineError E(10024, "Key violation.");
  Handle(E);

  // A rewording that fails keeps the engine's text.
  DbErrorDialog()->OnErrorMsg = TDBErrorEvent([](TDBError*, String&) { throw Exception("broken"); });
  // Starts empty, so a dialog that never appears fails the final comparison.
  String Seen;
  Application->SetModalHook([&](TCustomForm* F) {
    Seen = static_cast<TKxBdeErrorDlg*>(F)->ErrorText->GetText();
    F->SetModalResult(mrOk);
  });
  Handle(E);
  EXPECT_EQ(Seen, "Key violation.");
}

TEST_F(DbeErrorDialogTest, OtherExceptionsGoToTheHandlersInstalledBeforeOrTheFrameworksDisplay) {
  DbErrorIntercept();
  int Modal = 0;
  Application->SetModalHook([&](TCustomForm* F) {
    ++Modal;
    F->SetModalResult(mrOk);
  });
  Handle(EConvertError("not a number"));
  EXPECT_EQ(Modal, 0);
  ASSERT_EQ(Boxes.size(), 1u);
  // The framework's display adds the closing period.
  EXPECT_EQ(Boxes[0], "not a number.");

  // With a handler installed before and a global one: both, in that order
  // after the global one; for engine errors only the global one.
  delete DbErrorDialog();
  std::vector<String> Before;
  // Set after the old dialog is deleted and before the new intercept, which takes it as the
  // handler to pass on to.
  Application->OnException = TExceptionEvent([&](TObject*, Exception* E) { Before.push_back(E->Message()); });
  DbErrorIntercept(&ErrDlgGlobalHandler);
  Handle(EConvertError("x"));
  EXPECT_EQ(Before, std::vector<String>{"x"});
  EXPECT_EQ(GErrDlgGlobalSeen, std::vector<String>{"x"});
  Handle(ServerError());
  EXPECT_EQ(Modal, 1);
  EXPECT_EQ(Before.size(), 1u);
  EXPECT_EQ(GErrDlgGlobalSeen.size(), 2u);
  EXPECT_EQ(Boxes.size(), 1u);
}

TEST_F(DbeErrorDialogTest, AnEngineErrorWhileOneIsShownIsPassedOnNotNested) {
  std::vector<String> Before;
  Application->OnException = TExceptionEvent([&](TObject*, Exception* E) { Before.push_back(E->Message()); });
  DbErrorIntercept();
  int Modal = 0;
  Application->SetModalHook([&](TCustomForm* F) {
    ++Modal;
    // Raised from within the shown dialog. Were it nested, this hook would run again and recurse
    // without end.
    Handle(EDBEngineError(10024, "second"));
    F->SetModalResult(mrOk);
  });
  Handle(ServerError());
  EXPECT_EQ(Modal, 1);
  EXPECT_EQ(Before, std::vector<String>{"second"});
}

TEST_F(DbeErrorDialogTest, ReplacingTheDialogKeepsTheHandlerChain) {
  std::vector<String> Original;
  Application->OnException = TExceptionEvent([&](TObject*, Exception* E) { Original.push_back(E->Message()); });
  DbErrorIntercept();
  // The first dialog is marked: the second may well sit at its address.
  DbErrorDialog()->SetTag(4242);
  DbErrorIntercept();
  ASSERT_NE(DbErrorDialog(), nullptr);
  EXPECT_NE(DbErrorDialog()->Tag(), 4242) << "a new dialog replaced the first";
  int Modal = 0;
  Application->SetModalHook([&](TCustomForm* F) {
    ++Modal;
    F->SetModalResult(mrOk);
  });
  Handle(ServerError());
  EXPECT_EQ(Modal, 1) << "one dialog";
  Handle(EConvertError("plain"));
  // Exactly one entry: a first dialog left in the chain would not add a second.
  EXPECT_EQ(Original, std::vector<String>{"plain"}) << "the second dialog passes on to the original handler";

  delete DbErrorDialog();
  EXPECT_EQ(DbErrorDialog(), nullptr);
  Handle(ServerError());
  EXPECT_EQ(Modal, 1);
  // "plain" and now the server error, which no dialog takes any more.
  EXPECT_EQ(Original.size(), 2u) << "the original handler is back";
}

}  // namespace
