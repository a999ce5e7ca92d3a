// The form layer: keyboard cues of the Ex form and the owner of the
// library's dialogs.
#include <vector>

#include "ExTestSupport.h"
#include "KxComponent.h"
#include "KxExForms.h"
#include "KxExStdCtrls.h"

using namespace kx;
using namespace extest;

namespace {

// These tests show and key the Ex form and check which WM_CHANGEUISTATE messages its window
// receives, then check which window owns a newly made library form. Watch wraps the form's window
// procedure and collects the wParams in UIStates, so a test installs it before the step it
// measures. UIState packs the expected value, action in the low word and flags in the high word.
// The owner tests arrange the main and active forms first and then read the owner of the new
// dialog's window.
constexpr WPARAM UIState(Integer Action, Integer Flags) { return WPARAM(Action) | (WPARAM(Flags) << 16); }

class ExFormsTest : public ExFixture {
 protected:
  // Records the WM_CHANGEUISTATE messages a form's window receives.
  void Watch(TCustomForm* F) {
    // Old is captured from the current procedure before the assignment, so the wrapper forwards to
    // the earlier procedure and not to itself. It also holds the fixture's this, so a watched form
    // must be gone before the fixture is.
    F->WindowProc = TWndMethod([this, F, Old = F->WindowProc](TMessage& M) {
      if (M.Msg == WM_CHANGEUISTATE) UIStates.push_back(M.WParam);
      (void)F;
      Old(M);
    });
  }
  // Grows until a test clears it; a test that measures several steps must clear it between them.
  std::vector<WPARAM> UIStates;
};

TEST_F(ExFormsTest, BothConstructorsLeaveTheDefaultHintColour) {
  std::unique_ptr<TKxExForm> A(new TKxExForm(nullptr));
  std::unique_ptr<TKxExForm> B(new TKxExForm(nullptr, 0));
  std::unique_ptr<TKxForm> C(new TKxForm(nullptr, 0));
  // The class object returns a plain TComponent; the cast further down relies on its having
  // created a TKxForm.
  std::unique_ptr<TComponent> D(TKxForm::StaticClass()->CreateComponent(nullptr));
  EXPECT_EQ(A->HintColor, clDefault);
  EXPECT_EQ(B->HintColor, clDefault);
  EXPECT_EQ(C->HintColor, clDefault);
  EXPECT_EQ(static_cast<TKxForm*>(D.get())->HintColor, clDefault);
  EXPECT_FALSE(C->DotNetHighlighting);
}

TEST_F(ExFormsTest, AReleasedFormIsFreedWithoutBeingTouchedAgain) {
  // A raw pointer without a delete: ReleaseForm makes the form free itself, at the latest while
  // Pump handles messages, and a second delete would free it twice.
  auto* F = new TKxForm(nullptr, 0);
  F->DotNetHighlighting = true;
  bool Destroyed = false;
  F->OnDestroy = TNotifyEvent([&](TObject*) { Destroyed = true; });
  F->ReleaseForm();
  Pump();
  EXPECT_TRUE(Destroyed);
}

TEST_F(ExFormsTest, ShowingTheFormInitialisesTheKeyboardCues) {
  auto* F = CreateNewForm<TKxExForm>(nullptr);
  F->SetBounds(100, 100, 200, 150);
  // Must come before Show, or the cue sent while showing would be missed.
  Watch(F);
  F->Show();
  Pump();
  EXPECT_EQ(UIStates, std::vector<WPARAM>{UIState(UIS_INITIALIZE, 0)});
  EXPECT_TRUE(IsWindowVisible(F->Handle())) << "the framework showed the form after the cue";
  F->Hide();
  Pump();
  EXPECT_EQ(UIStates.size(), 1u) << "hiding sends nothing";
  EXPECT_FALSE(IsWindowVisible(F->Handle()));
  delete F;
}

TEST_F(ExFormsTest, TabArrowsAndAltShowTheCuesOtherKeysDoNot) {
  auto* F = CreateNewForm<TKxExForm>(nullptr);
  Watch(F);
  // An expected -1 means that no message may arrive. The packed values are positive, for example
  // UIS_CLEAR with UISF_HIDEFOCUS is 2 + (1 << 16) = 0x10002, so the sign alone tells the two
  // kinds of row apart.
  const std::pair<Word, LRESULT> Keys[] = {
      {VK_TAB, UIState(UIS_CLEAR, UISF_HIDEFOCUS)},   {VK_LEFT, UIState(UIS_CLEAR, UISF_HIDEFOCUS)},
      {VK_UP, UIState(UIS_CLEAR, UISF_HIDEFOCUS)},    {VK_RIGHT, UIState(UIS_CLEAR, UISF_HIDEFOCUS)},
      {VK_DOWN, UIState(UIS_CLEAR, UISF_HIDEFOCUS)},
      {VK_MENU, UIState(UIS_CLEAR, UISF_HIDEFOCUS | UISF_HIDEACCEL)},
      {'A', -1},  {VK_RETURN, -1}, {VK_ESCAPE, -1}, {VK_SHIFT, -1},
  };
  for (auto [Key, Expected] : Keys) {
    SCOPED_TRACE(Key);
    UIStates.clear();
    // The key goes straight to the form as a dialog key, so the form needs neither to be shown nor
    // to have the focus.
    F->Perform(CM_DIALOGKEY, Key);
    if (Expected < 0) {
      EXPECT_TRUE(UIStates.empty());
    } else {
      EXPECT_EQ(UIStates, std::vector<WPARAM>{WPARAM(Expected)});
    }
  }
  delete F;
}

TEST_F(ExFormsTest, APressedTabShowsTheFocusAndStillMovesIt) {
  auto* F = CreateNewForm<TKxExForm>(nullptr);
  F->SetBounds(100, 100, 200, 150);
  auto* E1 = new TKxExCustomEdit(F);
  E1->SetBounds(10, 10, 80, 21);
  E1->SetParent(F);
  auto* E2 = new TKxExCustomEdit(F);
  E2->SetBounds(10, 40, 80, 21);
  E2->SetParent(F);
  F->Show();
  Pump();
  E1->SetFocus();
  Pump();
  UIStates.clear();
  // Watching starts after the form is shown and focused, which keeps the initialising cue out of
  // the list; the Tab alone must account for the single entry.
  Watch(F);
  SimulateKeyPress(VK_TAB);
  Pump();
  EXPECT_TRUE(E2->Focused());
  EXPECT_EQ(UIStates, std::vector<WPARAM>{UIState(UIS_CLEAR, UISF_HIDEFOCUS)});
  delete F;
}

// ---------------------------------------------------------------------------
// Owners of the library's dialogs
// ---------------------------------------------------------------------------
class KxFormOwnerTest : public ExFixture {
 protected:
  // Runs after a failed test too, so the next one does not start with this test's main form. It
  // comes before the base fixture pumps messages.
  void TearDown() override {
    Application->SetMainForm(nullptr);
    ExFixture::TearDown();
  }
  // Asking for Handle creates the window if there is none yet, so the owner is the one chosen at
  // that moment, even for a form that is not shown.
  static HWND OwnerOf(TWinControl* F) { return GetWindow(F->Handle(), GW_OWNER); }
};

TEST_F(KxFormOwnerTest, WithoutFormsTheApplicationWindowOwnsTheDialog) {
  ASSERT_EQ(Screen->ActiveForm(), nullptr);
  std::unique_ptr<TKxForm> D(new TKxForm(nullptr, 0));
  EXPECT_EQ(OwnerOf(D.get()), Application->Handle());
  EXPECT_NE(GetWindowLong(D->Handle(), GWL_STYLE) & LONG_PTR(WS_POPUP), 0);
}

TEST_F(KxFormOwnerTest, TheMainFormOwnsTheDialogWhenNoFormIsActive) {
  auto* Main = CreateNewForm<TForm>(nullptr);
  // Main is set but not shown, which leaves ActiveForm null and forces the choice onto the main
  // form.
  Application->SetMainForm(Main);
  ASSERT_EQ(Screen->ActiveForm(), nullptr);
  std::unique_ptr<TKxForm> D(new TKxForm(nullptr, 0));
  EXPECT_EQ(OwnerOf(D.get()), Main->Handle());
  // The dialog goes before its owner, since destroying an owner window also destroys the windows
  // it owns.
  D.reset();
  delete Main;
}

TEST_F(KxFormOwnerTest, ADialogOpenedFromAnotherDialogIsOwnedByIt) {
  auto* Main = CreateNewForm<TForm>(nullptr);
  Main->SetBounds(0, 0, 300, 200);
  Application->SetMainForm(Main);
  Main->Show();
  Pump();
  auto* First = new TKxForm(nullptr, 0);
  First->SetBounds(20, 20, 200, 100);
  EXPECT_EQ(OwnerOf(First), Main->Handle());
  First->Show();
  Pump();
  ASSERT_EQ(Screen->ActiveForm(), First);
  auto* Second = new TKxForm(nullptr, 0);
  EXPECT_EQ(OwnerOf(Second), First->Handle());

  // A window recreated while its own form is active is not owned by itself.
  First->RecreateWnd();
  EXPECT_NE(OwnerOf(First), First->Handle());
  // First is the active form during its own recreation, so the choice has to pass over it and come
  // back to Main.
  EXPECT_EQ(OwnerOf(First), Main->Handle());
  delete Second;
  delete First;
  delete Main;
}

}  // namespace
