// The chained application events and the system-wide hot key.
#include <algorithm>

#include "AppFormTestSupport.h"
#include "KxAppEvent.h"
#include "KxAppHotKey.h"
#include "win/Desktop.h"

namespace appformtest {
namespace {

// Application and Screen outlive a single test, so the fixture saves their handlers and puts them
// back. The idle, message and exception handlers are also cleared, which leaves a test with just
// the handlers it installs itself.
class AppEventsTest : public AppFormFixture {
 protected:
  void SetUp() override {
    AppFormFixture::SetUp();
    SavedIdle = Application->OnIdle;
    SavedMessage = Application->OnMessage;
    SavedException = Application->OnException;
    SavedFormChange = Screen->OnActiveFormChange;
    Application->OnIdle = nullptr;
    Application->OnMessage = nullptr;
    Application->OnException = nullptr;
  }
  void TearDown() override {
    Application->OnIdle = SavedIdle;
    Application->OnMessage = SavedMessage;
    Application->OnException = SavedException;
    Screen->OnActiveFormChange = SavedFormChange;
    // Hooks installed by a test capture its local variables by reference, so none may stay in
    // place once the test body has returned.
    Application->SetMessageBoxHook(nullptr);
    AppFormFixture::TearDown();
  }
  // An OnIdle handler that notes its name; Done stays false so the idle
  // call does not wait for a message.
  TIdleEvent Note(const String& Name) {
    // Name is captured by value because the handler runs long after Note has returned; Log is
    // reached through the fixture.
    return TIdleEvent([this, Name](TObject*, bool& Done) {
      Log += Name;
      Done = false;
    });
  }
  // Runs one idle pass directly with an empty message, so a test controls exactly how often the
  // handlers are called.
  void Idle() {
    TMsg M{};
    Application->Idle(M);
  }
  String Log;
  TIdleEvent SavedIdle;
  TMessageEvent SavedMessage;
  TExceptionEvent SavedException;
  TNotifyEvent SavedFormChange;
};

TEST_F(AppEventsTest, NewestRunsFirstAndEachMayStopTheChain) {
  Application->OnIdle = Note("app");
  auto* A = new TKxAppEvents(Form.get());
  auto* B = new TKxAppEvents(Form.get());
  A->OnIdle = Note("A");
  B->OnIdle = Note("B");
  Idle();
  // The instance created last runs first and the application's own handler last: B, then A, then
  // app.
  EXPECT_EQ(Log, "BAapp");

  Log.clear();
  // An unchained instance still gets the event itself but passes it to nobody, so both A and the
  // application's handler stay silent.
  B->SetChained(false);
  Idle();
  EXPECT_EQ(Log, "B");

  Log.clear();
  // Chaining is switched on again first, so that only CancelDispatch can be what stops the event
  // below.
  B->SetChained(true);
  B->OnIdle = TIdleEvent([&](TObject*, bool& Done) {
    Log += "B";
    Done = false;
    B->CancelDispatch();
  });
  Idle();
  EXPECT_EQ(Log, "B");
  // The cancel holds for one event only.
  Log.clear();
  B->OnIdle = Note("B");
  Idle();
  EXPECT_EQ(Log, "BAapp");
}

TEST_F(AppEventsTest, AHandledMessageStopsAtTheNewerInstance) {
  auto* A = new TKxAppEvents(Form.get());
  auto* B = new TKxAppEvents(Form.get());
  Integer SeenByA = 0, SeenByB = 0;
  // WM_USER + 77 is 1101, in the range for private window messages. Both handlers compare against
  // it because Pump also delivers unrelated messages.
  const UINT Probe = WM_USER + 77;
  A->OnMessage = TMessageEvent([&](TMsg& M, bool&) { SeenByA += M.message == Probe; });
  B->OnMessage = TMessageEvent([&](TMsg& M, bool& Handled) {
    if (M.message != Probe) return;
    ++SeenByB;
    // Setting Handled ends the dispatch, so A, though created earlier and still chained, does not
    // see the message.
    Handled = true;
  });
  Form->HandleNeeded();
  // The message has to be posted: a sent one goes straight to the window procedure and never
  // passes the message loop, where OnMessage is raised.
  PostMessage(Form->Handle(), Probe, 0, 0);
  Pump();
  EXPECT_EQ(SeenByB, 1);
  EXPECT_EQ(SeenByA, 0);
}

TEST_F(AppEventsTest, AnExceptionNobodyHandlesIsShownByTheApplication) {
  new TKxAppEvents(Form.get());
  String Shown;
  // Takes the place of the real message box, which would be modal and hold up the test until
  // someone closed it.
  Application->SetMessageBoxHook([&](const String& Text, const String&, UINT) {
    Shown = Text;
    return IDOK;
  });
  try {
    throw Exception("Disk full");
  } catch (...) {
    // Must be called inside the catch block, since it takes no exception argument and works on the
    // one being handled.
    Application->HandleException(nullptr);
  }
  // The VCL adds a full stop to a message that lacks one, so "Disk full" is shown as "Disk full.".
  EXPECT_EQ(Shown, "Disk full.");
}

// Freeing the instances in any order, also from inside their own handler,
// leaves the chain working and, once the last is gone, gives the
// application back the handlers it had before the first came.
TEST_F(AppEventsTest, TheApplicationGetsItsHandlersBackInEveryFreeingOrder) {
  // Has to start in ascending order: next_permutation returns false after the last arrangement, so
  // only a sorted start covers all six orders of three instances.
  std::vector<int> Order = {0, 1, 2};
  do {
    Log.clear();
    Application->OnIdle = Note("app");
    // A copy to compare with at the end, when the application must hold this very handler again
    // and not merely one that behaves alike.
    const TIdleEvent Own = Application->OnIdle;
    Screen->OnActiveFormChange = TNotifyEvent([&](TObject*) { Log += "screen"; });
    const TNotifyEvent OwnScreen = Screen->OnActiveFormChange;
    std::vector<TKxAppEvents*> E;
    for (int I = 0; I < 3; ++I) {
      E.push_back(new TKxAppEvents(Form.get()));
      E.back()->OnIdle = Note(String(1, char('0' + I)));
    }
    EXPECT_TRUE(AppEventsHooked());
    Idle();
    EXPECT_EQ(Log, "210app");
    for (int I : Order) {
      delete E[size_t(I)];
      // A null slot marks the instance as gone, and the loop that builds Want skips it.
      E[size_t(I)] = nullptr;
      // Idle waits for a message when no handler says otherwise.
      if (!(Application->OnIdle == Own) && !AppEventsHooked()) break;
      Log.clear();
      Idle();
      // Builds the expected text from the survivors, newest first. With the order 1, 0, 2 the log
      // reads "20app", then "2app", then "app".
      String Want;
      for (int J = 2; J >= 0; --J)
        if (E[size_t(J)]) Want += String(1, char('0' + J));
      EXPECT_EQ(Log, Want + "app");
    }
    EXPECT_FALSE(AppEventsHooked());
    EXPECT_TRUE(Application->OnIdle == Own);
    EXPECT_TRUE(Screen->OnActiveFormChange == OwnScreen);
  } while (std::next_permutation(Order.begin(), Order.end()));
}

TEST_F(AppEventsTest, AnInstanceFreedByItsOwnHandlerPassesTheEventOn) {
  Application->OnIdle = Note("app");
  auto* A = new TKxAppEvents(Form.get());
  auto* B = new TKxAppEvents(Form.get());
  A->OnIdle = Note("A");
  B->OnIdle = TIdleEvent([&](TObject*, bool& Done) {
    Log += "B";
    Done = false;
    // Comes last on purpose: the running lambda is stored in B->OnIdle, so after the delete its
    // captures may no longer be used. The dispatcher must likewise go on to A without touching B.
    delete B;
  });
  Idle();
  EXPECT_EQ(Log, "BAapp");
  Log.clear();
  Idle();
  EXPECT_EQ(Log, "Aapp");
}

// The component keeps no value of its own at run time: a write through it shows in Application,
// and a write to Application shows through it.
TEST_F(AppEventsTest, SettingsAreTheApplicationsAtRunTime) {
  auto* E = new TKxAppEvents(Form.get());
  const Integer Pause = Application->HintPause;
  E->SetHintPause(900);
  EXPECT_EQ(Application->HintPause, 900);
  Application->HintPause = 700;
  EXPECT_EQ(E->GetHintPause(), 700);
  Application->HintPause = Pause;
  E->SetMouseDragThreshold(9);
  EXPECT_EQ(Mouse->DragThreshold, 9);
  // Mouse is shared by all tests, so the threshold goes back to 5, the VCL default.
  E->SetMouseDragThreshold(5);
}

TEST_F(AppEventsTest, AFailingSettingsHandlerGoesToTheExceptionHandling) {
  auto* E = new TKxAppEvents(Form.get());
  String Seen;
  E->OnSettingsChanged = TNotifyEvent([](TObject*) { throw Exception("bad settings"); });
  E->OnException = TExceptionEvent([&](TObject*, Exception* X) { Seen = X->Message(); });
  // A sent message is handled before SendMessage returns, so Seen can be checked at once without
  // pumping. The exception must end up in OnException and not escape through this call.
  SendMessage(Application->Handle(), WM_SETTINGCHANGE, 0, 0);
  EXPECT_EQ(Seen, "bad settings");
}

TEST_F(AppEventsTest, AFormFileKeepsTheSettings) {
  // The reader finds classes by the name stored in the form file, so the class must be registered
  // before the copy is read.
  RegisterClass(TKxAppEvents::StaticClass());
  auto* E = new TKxAppEvents(Form.get());
  E->SetName("Events");
  E->SetChained(false);
  E->SetHintHidePause(4000);
  std::unique_ptr<TForm> Copy = RoundTripForm(Form.get());
  auto* C = dynamic_cast<TKxAppEvents*>(Copy->FindComponent("Events"));
  ASSERT_NE(C, nullptr);
  EXPECT_FALSE(C->GetChained());
  EXPECT_EQ(Application->HintHidePause, 4000);
  E->SetHintHidePause(2500);
}

// ---------------------------------------------------------------------------
// Hot key
// ---------------------------------------------------------------------------
class HotKeyTest : public AppFormFixture {
 protected:
  // Returns the hot key still inactive, so a test can change it before registration. The form owns
  // it and frees it.
  TKxApplicationHotKey* Make(TShortCut Key) {
    auto* H = new TKxApplicationHotKey(Form.get());
    H->SetHotKey(Key);
    H->OnHotKey = TNotifyEvent([this](TObject*) { ++Presses; });
    return H;
  }
  void Press(Integer VK, bool Shift, bool Ctrl, bool Alt) {
    SimulateKeyPress(VK, Shift, Ctrl, Alt);
    // Windows posts WM_HOTKEY to the queue, so the event does not fire until the messages are
    // pumped.
    Pump();
  }
  Integer Presses = 0;
};

TEST_F(HotKeyTest, ThePressedCombinationFiresTheEventAndOthersDoNot) {
  TKxApplicationHotKey* H = Make(TShortCut(scCtrl | scAlt | 'K'));
  H->SetActive(true);
  ASSERT_TRUE(H->GetActive());
  // Ctrl+K without Alt: a combination matches only when all its modifiers are down.
  Press('K', false, true, false);
  EXPECT_EQ(Presses, 0);
  Press('K', false, true, true);
  EXPECT_EQ(Presses, 1);
  H->SetActive(false);
  Press('K', false, true, true);
  EXPECT_EQ(Presses, 1);
}

TEST_F(HotKeyTest, ATakenCombinationFailsAndCanBeReplaced) {
  std::unique_ptr<TForm> Other(CreateNewForm<TForm>(nullptr));
  Other->HandleNeeded();
  // Plays the part of another program. Windows grants a combination once, so the component's
  // attempt at Ctrl+J must fail.
  ASSERT_TRUE(RegisterHotKey(Other->Handle(), 900, MOD_CONTROL, 'J'));

  TKxApplicationHotKey* H = Make(TShortCut(scCtrl | 'J'));
  H->SetActive(true);
  EXPECT_FALSE(H->GetActive());

  // Offered another combination, it takes it (with the Windows key).
  H->SetWindowsKey(true);
  H->OnHotKeyRegisterFailed = TKxHotKeyRegisterFailed([](TObject*, TShortCut& K) {
    // K comes in as the refused combination and goes out as the one to try next. The Windows key
    // is not part of it, since a TShortCut has no bit for that key; it comes from SetWindowsKey.
    if (K == TShortCut(scCtrl | 'J')) K = TShortCut(scShift | 'J');
  });
  // With the Windows key on, the component asks for Ctrl+Win+J, which would still be free. Taking
  // it too forces the failure event, whose answer leads to Shift+Win+J.
  ASSERT_TRUE(RegisterHotKey(Other->Handle(), 901, MOD_CONTROL | MOD_WIN, 'J'));
  H->SetActive(true);
  EXPECT_TRUE(H->GetActive());
  EXPECT_EQ(H->GetHotKey(), TShortCut(scShift | 'J'));
  SimulateKeyDown(VK_LWIN);
  Press('J', true, false, false);
  SimulateKeyUp(VK_LWIN);
  Pump();
  EXPECT_EQ(Presses, 1);

  // Without the event it stays off until the other program lets go.
  H->SetActive(false);
  H->OnHotKeyRegisterFailed = nullptr;
  H->SetWindowsKey(false);
  H->SetHotKey(TShortCut(scCtrl | 'J'));
  H->SetActive(true);
  EXPECT_FALSE(H->GetActive());
  // Frees plain Ctrl+J. The second registration, 901, may stay, because it includes the Windows
  // key and the component no longer does.
  UnregisterHotKey(Other->Handle(), 900);
  H->SetActive(true);
  EXPECT_TRUE(H->GetActive());
}

TEST_F(HotKeyTest, ChangingTheKeyWhileActiveRegistersTheNewOne) {
  TKxApplicationHotKey* H = Make(TShortCut(scCtrl | 'Q'));
  H->SetActive(true);
  // No SetActive call follows: changing the key must itself drop Ctrl+Q and register Ctrl+W.
  H->SetHotKey(TShortCut(scCtrl | 'W'));
  EXPECT_TRUE(H->GetActive());
  Press('Q', false, true, false);
  EXPECT_EQ(Presses, 0);
  Press('W', false, true, false);
  EXPECT_EQ(Presses, 1);
  // The old combination is free again.
  std::unique_ptr<TForm> Other(CreateNewForm<TForm>(nullptr));
  Other->HandleNeeded();
  // Succeeds only if the component has really unregistered Ctrl+Q, which a missing event alone
  // would not prove.
  EXPECT_TRUE(RegisterHotKey(Other->Handle(), 1, MOD_CONTROL, 'Q'));
}

// A hot key lives as long as its window: a form freed with its key active
// leaves the combination free for others.
TEST_F(HotKeyTest, AFreedOwnerReleasesTheCombination) {
  auto* F = CreateNewForm<TForm>(nullptr);
  auto* H = new TKxApplicationHotKey(F);
  H->SetHotKey(TShortCut(scCtrl | 'P'));
  H->SetActive(true);
  ASSERT_TRUE(H->GetActive());
  // Deleting the form also deletes H, which it owns, so H must not be used from here on.
  delete F;
  TKxApplicationHotKey* Mine = Make(TShortCut(scCtrl | 'P'));
  Mine->SetActive(true);
  EXPECT_TRUE(Mine->GetActive());
}

}  // namespace
}  // namespace appformtest
