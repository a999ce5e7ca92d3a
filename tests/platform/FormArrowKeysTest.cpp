// Arrow keys move the focus between the controls of a container only when
// pressed alone: with Ctrl or Shift held they stay with the focused control.
#include "ControlsTestSupport.h"

using namespace vcl;
using namespace ctltest;

namespace {

class FormArrowKeysTest : public ControlsFixture {
 protected:
  void SetUp() override {
    ControlsFixture::SetUp();
    Form = CreateNewForm<TForm>(nullptr);
    Form->SetBounds(100, 100, 408, 327);
    for (Integer I = 0; I < 3; ++I) {
      Edits[I] = new TTestEdit(Form);
      Edits[I]->SetBounds(10, 10 + 30 * I, 80, 21);
      Edits[I]->SetParent(Form);
    }
    Form->Show();
    Pump();
  }
  void TearDown() override {
    delete Form;
    ControlsFixture::TearDown();
  }
  Integer FocusedIndex() const {
    for (Integer I = 0; I < 3; ++I)
      if (Edits[I]->Focused()) return I;
    return -1;
  }
  TForm* Form = nullptr;
  TTestEdit* Edits[3] = {};
};

TEST_F(FormArrowKeysTest, OnlyPlainArrowsMoveTheFocus) {
  struct TCase {
    const char* What;
    Integer Key;
    bool Shift, Ctrl;
    Integer Focus;  // from the middle control
  };
  const TCase Cases[] = {
      {"Down", VK_DOWN, false, false, 2},       {"Right", VK_RIGHT, false, false, 2},
      {"Up", VK_UP, false, false, 0},           {"Left", VK_LEFT, false, false, 0},
      {"Ctrl+Down", VK_DOWN, false, true, 1},   {"Ctrl+Left", VK_LEFT, false, true, 1},
      {"Shift+Right", VK_RIGHT, true, false, 1}, {"Shift+Up", VK_UP, true, false, 1},
      {"Ctrl+Shift+Down", VK_DOWN, true, true, 1},
  };
  for (const TCase& C : Cases) {
    Edits[1]->SetFocus();
    Pump();
    ASSERT_EQ(FocusedIndex(), 1);
    bool Reached = false;
    Edits[1]->OnKeyDown = TKeyEvent([&](TObject*, Word& K, TShiftState) { Reached |= K == C.Key; });
    SimulateKeyPress(C.Key, C.Shift, C.Ctrl);
    Pump();
    Edits[1]->OnKeyDown = nullptr;
    EXPECT_EQ(FocusedIndex(), C.Focus) << C.What;
    // a key the form leaves alone goes on to the focused control
    EXPECT_EQ(Reached, C.Focus == 1) << C.What;
  }
}

}  // namespace
