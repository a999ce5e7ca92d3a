// Key handlers that free their own control (closing the form that holds
// it) and leave the key as it came: nothing is handed on to the freed
// control, and the next key goes nowhere.
#include "ControlsTestSupport.h"

using namespace vcl;
using namespace ctltest;

namespace {

// Sends a key to a focused edit whose handler deletes the form that owns it, and then sends more
// keys with the form gone. Each case builds a new form, sets one handler and simulates the input
// that triggers it. The handler changes neither the key nor the character, so the code that called
// it still has an unhandled key in hand when the control no longer exists.
class ReviewKeyFreesFormTest : public ControlsFixture {};

enum TReviewKeyEvent { rkKeyDown, rkKeyUp, rkKeyPress, rkKeyPressWide };

TEST_F(ReviewKeyFreesFormTest, AKeyHandlerFreeingItsControlLeavesTheKeyUnhandled) {
  struct {
    const char* Name;
    TReviewKeyEvent Event;
  } Cases[] = {
      {"OnKeyDown frees the form, the key left", rkKeyDown},
      {"OnKeyUp frees the form, the key left", rkKeyUp},
      {"OnKeyPress frees the form, the character left", rkKeyPress},
      {"OnKeyPress frees the form, a character of two bytes left", rkKeyPressWide},
  };
  for (auto& C : Cases) {
    SCOPED_TRACE(C.Name);
    TForm* F = CreateNewForm<TForm>(nullptr);
    F->SetBounds(100, 100, 300, 200);
    auto* E = new TTestEdit(F);
    E->Logging = false;
    E->DlgCode = DLGC_WANTARROWS;
    E->SetParent(F);
    E->SetBounds(10, 10, 150, 24);
    F->Show();
    Pump();
    E->SetFocus();
    Pump();
    bool Fired = false;
    auto Free = [&] {
      if (Fired) return;
      Fired = true;
      delete F;
      // The null pointer tells the check below that the form went, and makes the last delete of
      // the case do nothing.
      F = nullptr;
    };
    switch (C.Event) {
      case rkKeyDown:
        E->OnKeyDown = TKeyEvent([&](TObject*, Word&, TShiftState) { Free(); });
        SimulateKeyPress(VK_LEFT);
        break;
      case rkKeyUp:
        E->OnKeyUp = TKeyEvent([&](TObject*, Word&, TShiftState) { Free(); });
        SimulateKeyPress(VK_LEFT);
        break;
      case rkKeyPress:
        E->OnKeyPress = TKeyPressEvent([&](TObject*, char32_t&) { Free(); });
        SimulateText("q");
        break;
      case rkKeyPressWide:
        E->OnKeyPress = TKeyPressEvent([&](TObject*, char32_t&) { Free(); });
        // These two bytes are one UTF-8 character, so the handler receives a single char32_t.
        SimulateText("\xC3\xA9");
        break;
    }
    Pump();
    EXPECT_TRUE(Fired);
    EXPECT_EQ(F, nullptr);
    // The form is gone by now, so these keys have no control of this case left to reach.
    SimulateKeyPress(VK_RIGHT);
    SimulateText("z");
    Pump();
    delete F;
  }
}

}  // namespace
