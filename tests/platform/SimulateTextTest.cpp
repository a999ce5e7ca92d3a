// Typing text beyond the keyboard layout headless: every character reaches
// the focused window whole, in order with the keys around it.
#include "ControlsTestSupport.h"
#include "vcl/StdCtrls.h"

using namespace vcl;
using namespace ctltest;

namespace {

class SimulateTextTest : public ControlsFixture {};

TEST_F(SimulateTextTest, CharactersWithoutAKeyArriveWholeAndInOrder) {
  auto Form = std::unique_ptr<TForm>(CreateNewForm<TForm>(nullptr));
  Form->SetBounds(50, 50, 300, 120);
  auto* E = new TEdit(Form.get());
  E->SetParent(Form.get());
  E->SetBounds(5, 5, 200, 21);
  Form->Show();
  E->SetFocus();
  Pump();
  std::vector<Word> Downs;
  E->OnKeyDown = TKeyEvent([&](TObject*, Word& K, TShiftState) { Downs.push_back(K); });
  SimulateText("Ab Müller €5 日本語!");
  Pump();
  EXPECT_EQ(E->GetText(), "Ab Müller €5 日本語!");
  // Letters of the layout still come as their keys.
  ASSERT_FALSE(Downs.empty());
  EXPECT_EQ(Downs[1], Word('A'));
  // Backspace takes the last character whole.
  SimulateKeyPress(VK_BACK);
  SimulateKeyPress(VK_BACK);
  Pump();
  EXPECT_EQ(E->GetText(), "Ab Müller €5 日本");
}

}  // namespace
