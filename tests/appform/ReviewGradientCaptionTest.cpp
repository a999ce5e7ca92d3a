// The gradient caption's popup menu under presses that end elsewhere and
// handlers that free the form, and the caption as painted.
#include "AppFormTestSupport.h"
#include "KxGradientCaption.h"
#include "vcl/Menus.h"

namespace appformtest {
namespace {

class ReviewGradientCaptionTest : public AppFormFixture {
 protected:
  void TearDown() override {
    SetPopupMenuHook(nullptr);
    AppFormFixture::TearDown();
  }
  TPoint ClientPoint(TForm* F) { return F->ClientToScreen(TPoint(F->ClientWidth() / 2, F->ClientHeight() / 2)); }
};

// Only a right press and release both on the frame open the menu.
TEST_F(ReviewGradientCaptionTest, APressOrReleaseOffTheFrameOpensNoMenu) {
  auto* Gradient = new TKxGradientCaption(Form.get());
  auto* Menu = new TPopupMenu(Form.get());
  Gradient->SetPopupMenu(Menu);
  Form->Show();
  Pump();
  Gradient->Update();
  Integer Opened = 0;
  SetPopupMenuHook([&](TPopupMenu*) { ++Opened; });
  const TPoint Cap = CaptionPoint(Form.get()), Client = ClientPoint(Form.get());

  // Pressed on the frame, released in the client area.
  SimulateMouseDown(Cap, TSimButton::Right);
  SimulateMouseMove(Client);
  SimulateMouseUp(Client, TSimButton::Right);
  Pump();
  EXPECT_EQ(Opened, 0);
  // Then pressed in the client area and released on the frame: this is not
  // a right click on the frame either.
  SimulateMouseDown(Client, TSimButton::Right);
  SimulateMouseMove(Cap);
  SimulateMouseUp(Cap, TSimButton::Right);
  Pump();
  EXPECT_EQ(Opened, 0) << "a press that began elsewhere opened the menu";
  // A whole click on the frame still opens it.
  SimulateClick(Cap, TSimButton::Right);
  Pump();
  EXPECT_EQ(Opened, 1);
}

// A menu item chosen from the caption's menu frees the form that owns the
// caption and the menu: the menu's loop must not touch the menu afterwards.
TEST_F(ReviewGradientCaptionTest, FormFreedByAMenuItem) {
  TForm* F = CreateNewForm<TForm>(nullptr);
  F->SetBounds(100, 100, 400, 300);
  auto* Gradient = new TKxGradientCaption(F);
  auto* Menu = new TPopupMenu(F);
  auto* Close = new TMenuItem(Menu);
  Close->SetCaption("Close");
  Menu->Items()->Add(Close);
  Integer Clicked = 0;
  Close->OnClick = TNotifyEvent([&](TObject*) {
    ++Clicked;
    delete F;
  });
  Gradient->SetPopupMenu(Menu);
  F->Show();
  Pump();
  Gradient->Update();
  SetPopupMenuHook([&](TPopupMenu* M) { M->Choose(Close); });
  SimulateClick(CaptionPoint(F), TSimButton::Right);
  Pump();
  EXPECT_EQ(Clicked, 1);
}

}  // namespace
}  // namespace appformtest
