// The .NET-style frame on a real X server (Xvfb, started by
// run-display-test.sh): the pointer moved through the XTest extension over
// a list box and off it again, the frame read back from the X window.
#include <gtest/gtest.h>

#include "DisplayPump.h"
#include "KxDotNetControls.h"
#include "vcl/Forms.h"
#include "XTestPeer.h"

using namespace vcl;
using namespace kx;

namespace {

class NetStyleDisplayTest : public XTestPeerTest {
 protected:
  void SetUp() override {
    XTestPeerTest::SetUp();
    if (HasFatalFailure()) return;
    SetDotNetFrameColors(clRed, clBlue);
  }
  void TearDown() override {
    delete Form;
    Application->ProcessMessages();
    SetDotNetFrameColors(TColor(0x733800), clGray);
    XTestPeerTest::TearDown();
  }
  // What the X window shows at a point of the control's window.
  TColor Shown(TWinControl* C, Integer X, Integer Y) {
    Settle();
    TRect FR, CR;
    GetWindowRect(Form->Handle(), FR);
    GetWindowRect(C->Handle(), CR);
    return OnDisplay(Form, CR.Left - FR.Left + X, CR.Top - FR.Top + Y);
  }
  TForm* Form = nullptr;
};

TEST_F(NetStyleDisplayTest, ThePointerOverAListBoxHighlightsItsFrameOnTheScreen) {
  Form = CreateNewForm<TForm>(nullptr);
  Form->SetBounds(60, 60, 360, 240);
  auto* Edit = new TKxDotNetEdit(Form);
  Edit->SetParent(Form);
  Edit->SetBounds(20, 20, 150, 24);
  auto* List = new TKxDotNetListBox(Form);
  List->SetParent(Form);
  List->SetBounds(20, 60, 150, 120);
  List->GetItems()->Add("one");
  Form->Show();
  ASSERT_TRUE(PumpUntil([&] { return DisplayWindowOf(Form->Handle()) != 0; }));
  Edit->SetFocus();
  MoveTo(Form->ClientToScreen(TPoint(300, 200)));
  EXPECT_EQ(Shown(List, 0, 60), TColor(clBlue)) << "resting";
  EXPECT_EQ(Shown(Edit, 0, 12), TColor(clRed)) << "focused";
  MoveTo(List->ClientToScreen(TPoint(40, 40)));
  EXPECT_EQ(Shown(List, 0, 60), TColor(clRed)) << "under the pointer";
  EXPECT_EQ(Shown(List, 1, 60), TColor(clRed)) << "under the pointer";
  MoveTo(Form->ClientToScreen(TPoint(300, 200)));
  EXPECT_EQ(Shown(List, 0, 60), TColor(clBlue)) << "left by the pointer";
  EXPECT_EQ(Shown(List, 1, 60), TColor(ColorToRGB(List->GetColor()))) << "left by the pointer";
}

}  // namespace
