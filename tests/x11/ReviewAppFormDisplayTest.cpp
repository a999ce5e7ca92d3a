// Hot keys on an X server whose owner goes away: the grab on the root window
// ends with the window, so another client can take the combination at once.
#include <gtest/gtest.h>

#include "KxAppHotKey.h"
#include "vcl/Forms.h"
#include "win/Desktop.h"
#include "DisplayPump.h"

// Xlib after the platform headers: its macros clash with platform names.
#include <X11/Xlib.h>
#include <X11/keysym.h>

using namespace vcl;
using namespace kx;

namespace {

bool GReviewGrabRefused = false;
int ReviewNoteGrabError(::Display*, XErrorEvent* E) {
  if (E->error_code == BadAccess) GReviewGrabRefused = true;
  return 0;
}

// Whether another client can grab Ctrl+Alt+Sym on the root window now.
bool ReviewPeerCanGrab(::Display* Peer, KeySym Sym) {
  const KeyCode Code = XKeysymToKeycode(Peer, Sym);
  XSync(Peer, False);
  GReviewGrabRefused = false;
  auto* Old = XSetErrorHandler(&ReviewNoteGrabError);
  XGrabKey(Peer, Code, ControlMask | Mod1Mask, DefaultRootWindow(Peer), False, GrabModeAsync, GrabModeAsync);
  XSync(Peer, False);
  XSetErrorHandler(Old);
  const bool Granted = !GReviewGrabRefused;
  XUngrabKey(Peer, Code, ControlMask | Mod1Mask, DefaultRootWindow(Peer));
  XSync(Peer, False);
  return Granted;
}

class ReviewAppFormDisplayTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(StartDisplay(TDisplayMode::X11)) << "no X display";
    Peer = XOpenDisplay(nullptr);
    ASSERT_NE(Peer, nullptr);
  }
  void TearDown() override {
    if (Peer) XCloseDisplay(Peer);
    StopDisplay();
  }
  ::Display* Peer = nullptr;
};

TEST_F(ReviewAppFormDisplayTest, AFreedOwnerLetsGoOfTheGrabAtOnce) {
  // Freeing the form with the hot key active, and destroying only the
  // form's window while the component stays.
  for (bool HandleOnly : {false, true}) {
    auto* Form = CreateNewForm<TForm>(nullptr);
    Form->SetBounds(40, 40, 200, 120);
    Form->Show();
    PumpUntil([] { return false; }, 50);
    auto* H = new TKxApplicationHotKey(Form);
    H->SetHotKey(TShortCut(scCtrl | scAlt | 'G'));
    H->SetActive(true);
    ASSERT_TRUE(H->GetActive());
    ASSERT_FALSE(ReviewPeerCanGrab(Peer, XK_g)) << "the combination was not grabbed";
    if (HandleOnly)
      DestroyWindow(Form->Handle());
    else
      delete Form;
    PumpUntil([] { return false; }, 50);
    EXPECT_TRUE(ReviewPeerCanGrab(Peer, XK_g)) << (HandleOnly ? "window destroyed" : "form freed");
    if (HandleOnly) delete Form;
  }
}

}  // namespace
