// Bottom-aligned controls are stacked by the Top they were given while the
// parent's alignment was held: the largest bottom edge ends lowest. Windowed
// and graphic controls mix, creation order does not count, and a control
// that is moved and resized afterwards takes its new place.
#include <gtest/gtest.h>

#include <memory>

#include "vcl/Controls.h"
#include "vcl/ExtCtrls.h"
#include "vcl/Forms.h"

using namespace vcl;

namespace {

TEST(AlignBottomByTop, ControlsStackInTheOrderOfTheirTops) {
  std::unique_ptr<TForm> Form(CreateNewForm<TForm>(nullptr));
  Form->SetBounds(0, 0, 200, 300);
  Form->Show();
  const Integer H = Form->ClientHeight();
  // Made last-first, so the creation order is the opposite of the wanted one.
  auto* Panel = new TPanel(Form.get());
  auto* Second = new TPaintBox(Form.get());
  auto* First = new TPaintBox(Form.get());
  auto* Splitter = new TPanel(Form.get());
  Form->DisableAlign();
  for (TControl* C : std::initializer_list<TControl*>{Panel, Second, First, Splitter}) {
    C->SetParent(Form.get());
    C->SetAlign(alBottom);
  }
  Splitter->SetBounds(0, 0, 10, 7);
  First->SetBounds(0, 7, 10, 28);
  Second->SetBounds(0, 35, 10, 28);
  Panel->SetBounds(0, H - 28, 10, 28);
  Form->EnableAlign();
  EXPECT_EQ(Panel->Top(), H - 28);
  EXPECT_EQ(Second->Top(), H - 56);
  EXPECT_EQ(First->Top(), H - 84);
  EXPECT_EQ(Splitter->Top(), H - 91);
  // The first one shrinks to nothing and the layout is given again.
  Form->DisableAlign();
  First->SetHeight(0);
  Splitter->SetTop(0);
  First->SetTop(7);
  Second->SetTop(7);
  Form->EnableAlign();
  EXPECT_EQ(Second->Top(), H - 56);
  EXPECT_EQ(First->Top() + First->Height(), Second->Top());
  EXPECT_EQ(Splitter->Top() + Splitter->Height(), First->Top());
}

}  // namespace
