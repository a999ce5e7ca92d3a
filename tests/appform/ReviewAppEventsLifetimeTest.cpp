// Application events and hot keys freed by the handlers they run.
#include "AppFormTestSupport.h"
#include "KxAppEvent.h"
#include "KxAppHotKey.h"
#include "vcl/AppExtras.h"
#include "win/Desktop.h"

namespace appformtest {
namespace {

class ReviewAppEventsLifetimeTest : public AppFormFixture {
 protected:
  void SetUp() override {
    AppFormFixture::SetUp();
    SavedIdle = Application->OnIdle;
    SavedMessage = Application->OnMessage;
  }
  void TearDown() override {
    Application->OnIdle = SavedIdle;
    Application->OnMessage = SavedMessage;
    ApplicationExtras().OnMinimize = nullptr;
    AppFormFixture::TearDown();
  }
  TIdleEvent SavedIdle;
  TMessageEvent SavedMessage;
  String Log;
};

// The last instance freed inside its own handler unhooks the dispatcher
// while the dispatcher runs: the event still reaches the application's own
// handler, and the application gets that handler back.
TEST_F(ReviewAppEventsLifetimeTest, LastInstanceFreedByItsOwnHandler) {
  const TIdleEvent AppIdle([this](TObject*, bool& Done) {
    Log += "app";
    Done = false;
  });
  Application->OnIdle = AppIdle;
  auto* A = new TKxAppEvents(nullptr);
  A->OnIdle = TIdleEvent([&](TObject*, bool& Done) {
    Log += "A";
    Done = false;
    delete A;
  });
  TMsg M{};
  Application->Idle(M);
  EXPECT_EQ(Log, "Aapp");
  EXPECT_TRUE(Application->OnIdle == AppIdle);

  // The same through an event with a Handled flag and a notification.
  const TMessageEvent AppMessage([this](TMsg&, bool&) { Log += "msg"; });
  Application->OnMessage = AppMessage;
  auto* B = new TKxAppEvents(nullptr);
  B->OnMessage = TMessageEvent([&](TMsg&, bool&) {
    Log += "B";
    delete B;
  });
  Log.clear();
  bool Handled = false;
  Application->OnMessage(M, Handled);
  EXPECT_EQ(Log, "Bmsg");
  EXPECT_TRUE(Application->OnMessage == AppMessage);

  auto* C = new TKxAppEvents(nullptr);
  C->OnMinimize = TNotifyEvent([&](TObject*) {
    Log += "C";
    delete C;
  });
  Log.clear();
  ApplicationExtras().OnMinimize(Application);
  EXPECT_EQ(Log, "C");
  EXPECT_FALSE(ApplicationExtras().OnMinimize.Assigned());
}

// A hot key whose handlers free it: the press and a failed registration
// touch nothing afterwards, and the combination is free again.
TEST_F(ReviewAppEventsLifetimeTest, HotKeyFreedByItsHandlers) {
  auto* H = new TKxApplicationHotKey(Form.get());
  H->SetHotKey(TShortCut(scCtrl | scAlt | 'U'));
  Integer Presses = 0;
  H->OnHotKey = TNotifyEvent([&](TObject* S) {
    ++Presses;
    delete static_cast<TKxApplicationHotKey*>(S);
  });
  H->SetActive(true);
  ASSERT_TRUE(H->GetActive());
  SimulateKeyPress('U', false, true, true);
  Pump();
  EXPECT_EQ(Presses, 1);
  SimulateKeyPress('U', false, true, true);
  Pump();
  EXPECT_EQ(Presses, 1);
  EXPECT_TRUE(RegisterHotKey(Form->Handle(), 777, MOD_CONTROL | MOD_ALT, 'U'));
  UnregisterHotKey(Form->Handle(), 777);

  std::unique_ptr<TForm> Other(CreateNewForm<TForm>(nullptr));
  Other->HandleNeeded();
  ASSERT_TRUE(RegisterHotKey(Other->Handle(), 778, MOD_CONTROL, 'Y'));
  auto* G = new TKxApplicationHotKey(Form.get());
  G->SetHotKey(TShortCut(scCtrl | 'Y'));
  Integer Failures = 0;
  G->OnHotKeyRegisterFailed = TKxHotKeyRegisterFailed([&](TObject* S, TShortCut& K) {
    ++Failures;
    K = TShortCut(scCtrl | 'Z');
    delete static_cast<TKxApplicationHotKey*>(S);
  });
  G->SetActive(true);  // must not touch G once the handler freed it
  EXPECT_EQ(Failures, 1);
  EXPECT_TRUE(RegisterHotKey(Other->Handle(), 779, MOD_CONTROL, 'Z')) << "a freed component kept a key";
}

}  // namespace
}  // namespace appformtest

namespace appformtest {
namespace {

// The owner's window made anew (a new border style, the form embedded in a
// panel): the hot key keeps working on the new window.
TEST_F(ReviewAppEventsLifetimeTest, HotKeyFollowsARecreatedOwnerWindow) {
  auto* H = new TKxApplicationHotKey(Form.get());
  H->SetHotKey(TShortCut(scCtrl | scAlt | 'R'));
  Integer Presses = 0;
  H->OnHotKey = TNotifyEvent([&](TObject*) { ++Presses; });
  Form->Show();
  Pump();
  H->SetActive(true);
  ASSERT_TRUE(H->GetActive());
  const HWND Before = Form->Handle();
  Form->SetBorderStyle(bsDialog);
  Pump();
  (void)Form->Handle();
  ASSERT_NE(Form->Handle(), Before) << "the window was not made anew";
  SimulateKeyPress('R', false, true, true);
  Pump();
  EXPECT_EQ(Presses, 1);
  EXPECT_TRUE(H->GetActive());
  H->SetActive(false);
  SimulateKeyPress('R', false, true, true);
  Pump();
  EXPECT_EQ(Presses, 1);
}

}  // namespace
}  // namespace appformtest

namespace appformtest {
namespace {

// A settings handler that frees its instance (and the next one) while the
// application's window hooks run.
TEST_F(ReviewAppEventsLifetimeTest, SettingsHandlersFreeingInstances) {
  auto* A = new TKxAppEvents(nullptr);
  auto* B = new TKxAppEvents(nullptr);
  auto* C = new TKxAppEvents(nullptr);
  String Seen;
  A->OnSettingsChanged = TNotifyEvent([&](TObject*) { Seen += "A"; });
  B->OnSettingsChanged = TNotifyEvent([&](TObject*) {
    Seen += "B";
    // Copies first: freeing B frees this handler too.
    TKxAppEvents *Self = B, *Next = C;
    delete Self;
    delete Next;
  });
  C->OnSettingsChanged = TNotifyEvent([&](TObject*) { Seen += "C"; });
  SendMessage(Application->Handle(), WM_SETTINGCHANGE, 0, 0);
  EXPECT_NE(Seen.find('B'), String::npos);
  Seen.clear();
  SendMessage(Application->Handle(), WM_SETTINGCHANGE, 0, 0);
  EXPECT_EQ(Seen, "A");
  delete A;
}

}  // namespace
}  // namespace appformtest
