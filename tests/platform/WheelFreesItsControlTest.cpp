// A wheel handler that frees the control it is handed, or the control's
// form: the wheel ends there and the controls that remain take the next
// input. (The address sanitizer reports any later use of the freed ones.)
#include "ControlsTestSupport.h"

#include "vcl/ComponentWatch.h"
#include "vcl/StdCtrls.h"

using namespace vcl;
using namespace ctltest;

namespace {

class WheelFreesItsControlTest : public ControlsFixture {};

TEST_F(WheelFreesItsControlTest, AWheelHandlerFreeingItsControlOrFormEndsTheWheel) {
  for (bool FreeForm : {false, true}) {
    SCOPED_TRACE(FreeForm ? "the form" : "the edit");
    TForm* F = CreateNewForm<TForm>(nullptr);
    F->SetBounds(100, 100, 400, 300);
    auto* Other = new TEdit(F);
    Other->SetParent(F);
    Other->SetBounds(10, 250, 120, 24);
    auto* E = new TEdit(F);
    E->SetParent(F);
    E->SetBounds(10, 10, 150, 24);
    TComponentWatch FormWatch(F);
    int Calls = 0;
    E->OnMouseWheel = [&](TObject*, TShiftState, Integer, TPoint, bool&) {
      ++Calls;
      if (FreeForm) delete F;
      else delete E;
    };
    F->Show();
    Pump();
    E->SetFocus();  // the wheel goes to the focused control
    Pump();
    SimulateMouseWheel(E->ClientToScreen(TPoint(20, 10)), -120);
    Pump();
    EXPECT_EQ(Calls, 1);
    EXPECT_EQ(FormWatch.Gone(), FreeForm);
    if (!FreeForm) {
      Other->SetFocus();
      SimulateText("ok");
      Pump();
      EXPECT_EQ(Other->GetText(), "ok");
      delete F;
    }
  }
}

}  // namespace
