// Scroll ranges through form text: a range set by hand comes back with the
// scrolled position, and form text written by earlier versions (which stored
// the range AutoScroll computed) still reads with AutoScroll on.
#include <gtest/gtest.h>

#include <memory>

#include "ControlsTestSupport.h"
#include "FormTextSupport.h"
#include "vcl/Forms.h"
#include "vcl/StdCtrls.h"

using namespace vcl;
using namespace ctltest;
using namespace formtext;

namespace {
class FormScrollRange : public ControlsFixture {
 protected:
  void SetUp() override {
    ControlsFixture::SetUp();
    RegisterClasses({TButton::StaticClass(), TScrollBox::StaticClass()});
  }
};
}  // namespace

TEST_F(FormScrollRange, ScrolledBoxWithoutAutoScrollKeepsRangeAndPosition) {
  std::unique_ptr<TForm> Form(CreateNewForm<TForm>(nullptr));
  Form->SetName("Scrolled");
  Form->SetBounds(0, 0, 300, 300);
  auto* Box = new TScrollBox(Form.get());
  Box->SetName("Box");
  Box->SetParent(Form.get());
  Box->SetBounds(0, 0, 200, 150);
  Box->SetAutoScroll(false);
  Box->VertScrollBar()->SetRange(1000);
  Box->HorzScrollBar()->SetRange(700);
  Form->HandleNeeded();
  Box->VertScrollBar()->SetPosition(300);
  Box->HorzScrollBar()->SetPosition(120);
  const String Text = TextOf(Form.get());
  auto Back = ReadForm(Text);
  Back->HandleNeeded();
  auto* B = static_cast<TScrollBox*>(Back->FindComponent("Box"));
  ASSERT_NE(B, nullptr);
  EXPECT_FALSE(B->AutoScroll());
  EXPECT_EQ(B->VertScrollBar()->GetRange(), 1000);
  EXPECT_EQ(B->HorzScrollBar()->GetRange(), 700);
  EXPECT_EQ(B->VertScrollBar()->GetPosition(), 300);
  EXPECT_EQ(B->HorzScrollBar()->GetPosition(), 120);
  EXPECT_EQ(TextOf(Back.get()), Text);
}

TEST_F(FormScrollRange, EarlierFormTextWithComputedRangesKeepsAutoScroll) {
  // Written before computed ranges stopped being stored: AutoScroll is on
  // (its default, so not written) and the ranges are there all the same.
  const String Text =
      "object Old: TForm\n"
      "  Left = 0\n  Top = 0\n  Width = 200\n  Height = 150\n"
      "  HorzScrollBar.Range = 580\n"
      "  VertScrollBar.Range = 425\n"
      "  object Far: TButton\n    Left = 500\n    Top = 400\n    Width = 80\n    Height = 25\n  end\n"
      "end\n";
  auto Back = ReadForm(Text);
  Back->HandleNeeded();
  EXPECT_TRUE(Back->AutoScroll());
  EXPECT_EQ(Back->HorzScrollBar()->GetRange(), 580);
  EXPECT_EQ(Back->VertScrollBar()->GetRange(), 425);
  EXPECT_EQ(TextOf(Back.get()).find("Range"), String::npos);
}

TEST_F(FormScrollRange, RangesBeforeAutoScrollOffInTheStreamAreKept) {
  const String Text =
      "object Hand: TForm\n"
      "  Left = 0\n  Top = 0\n  Width = 200\n  Height = 150\n"
      "  HorzScrollBar.Range = 900\n"
      "  AutoScroll = False\n"
      "end\n";
  auto Back = ReadForm(Text);
  Back->HandleNeeded();
  EXPECT_FALSE(Back->AutoScroll());
  EXPECT_EQ(Back->HorzScrollBar()->GetRange(), 900);
}
