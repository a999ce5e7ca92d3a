// Images of windows: what lies behind a control, and a window with its
// children painted into a bitmap.
#include <gtest/gtest.h>

#include "../support/FormSupport.h"
#include "CrvSupport.h"
#include "KxcUtils.h"
#include "vcl/Forms.h"

using namespace crvtest;
using namespace kx;

namespace {

// A windowed control that paints its colour.
class TCrvSolidWindow : public TCustomControl {
 public:
  using TCustomControl::TCustomControl;

 protected:
  void Paint() override {
    Canvas()->GetBrush()->SetColor(GetColor());
    Canvas()->FillRect(GetClientRect());
  }
};

// A graphic control that paints its colour.
class TCrvSolidShape : public TGraphicControl {
 public:
  using TGraphicControl::TGraphicControl;

 protected:
  void Paint() override {
    Canvas()->GetBrush()->SetColor(GetColor());
    Canvas()->FillRect(GetClientRect());
  }
};

struct TCrvImageFixture : ::testing::Test {
  TForm* F = nullptr;
  TCrvSolidWindow* Host = nullptr;
  template <class T>
  T* Add(TWinControl* Parent, TColor Color, const TRect& R) {
    auto* C = new T(F);
    C->SetParent(Parent);
    C->SetColor(Color);
    C->SetBounds(R.Left, R.Top, R.Width(), R.Height());
    return C;
  }
  void SetUp() override {
    F = CreateNewForm<TForm>(nullptr);
    F->SetBounds(20, 20, 300, 300);
    Host = Add<TCrvSolidWindow>(F, clGreen, TRect(0, 0, 100, 100));
    F->Show();
    testsupport::Pump();
  }
  void TearDown() override {
    delete F;
    testsupport::Pump();
  }
};

TEST_F(TCrvImageFixture, ParentImageBehindAControl) {
  Add<TCrvSolidShape>(Host, clBlue, TRect(10, 10, 30, 30));
  Add<TCrvSolidWindow>(Host, clRed, TRect(12, 12, 20, 20));  // windowed: not part of the image
  auto* Target = Add<TCrvSolidShape>(Host, clFuchsia, TRect(5, 5, 45, 45));
  Add<TCrvSolidShape>(Host, clYellow, TRect(35, 35, 45, 45));  // above the target
  auto B = Filled(40, 40, clWhite);
  GetParentImageRect(Target, Target->BoundsRect(), HandleOf(*B));
  EXPECT_EQ(Px(*B, 0, 0), clGreen);
  EXPECT_EQ(Px(*B, 6, 6), clBlue);
  EXPECT_EQ(Px(*B, 9, 9), clBlue);  // the windowed sibling is left out
  EXPECT_EQ(Px(*B, 32, 32), clGreen);
  EXPECT_EQ(CountColor(*B, clFuchsia, TRect(0, 0, 40, 40)), 0);
  EXPECT_EQ(CountColor(*B, clWhite, TRect(0, 0, 40, 40)), 0);
  // A part of the area: its top-left lands at the context's origin.
  auto Part = Filled(10, 10, clWhite);
  GetParentImageRect(Target, TRect(25, 25, 35, 35), HandleOf(*Part));
  EXPECT_EQ(Px(*Part, 0, 0), clBlue);
  EXPECT_EQ(Px(*Part, 6, 6), clGreen);
  // Without a parent nothing happens.
  TCrvSolidShape Loose(nullptr);
  GetParentImageRect(&Loose, TRect(0, 0, 10, 10), HandleOf(*Part));
  EXPECT_EQ(Px(*Part, 0, 0), clBlue);
}

TEST_F(TCrvImageFixture, WindowImageWithOrWithoutChildWindows) {
  Add<TCrvSolidShape>(Host, clBlue, TRect(10, 10, 30, 30));
  auto* Child = Add<TCrvSolidWindow>(Host, clRed, TRect(50, 50, 90, 90));
  Add<TCrvSolidWindow>(Child, clWhite, TRect(5, 5, 15, 15));
  Add<TCrvSolidShape>(Child, clYellow, TRect(20, 20, 30, 30));
  auto All = Filled(120, 120, clBlack);
  GetWindowImage(Host, true, true, HandleOf(*All));
  EXPECT_EQ(Px(*All, 0, 0), clGreen);
  EXPECT_EQ(Px(*All, 15, 15), clBlue);
  EXPECT_EQ(Px(*All, 52, 52), clRed);
  EXPECT_EQ(Px(*All, 57, 57), clWhite);
  EXPECT_EQ(Px(*All, 72, 72), clYellow);
  EXPECT_EQ(Px(*All, 110, 110), clBlack);

  auto Shallow = Filled(120, 120, clBlack);
  GetWindowImage(Host, true, false, HandleOf(*Shallow));
  EXPECT_EQ(Px(*Shallow, 52, 52), clRed);
  EXPECT_EQ(Px(*Shallow, 57, 57), clRed);  // the grandchild window is not painted
  EXPECT_EQ(Px(*Shallow, 72, 72), clYellow);

  auto Offset = Filled(120, 120, clBlack);
  GetWindowImageFrom(Host, 10, 20, false, true, HandleOf(*Offset));
  EXPECT_EQ(Px(*Offset, 5, 5), clBlack);  // the host itself is left out
  EXPECT_EQ(Px(*Offset, 25, 35), clBlue);
  EXPECT_EQ(Px(*Offset, 62, 72), clRed);
}

}  // namespace
