// The shaped form keeps its shape and loses its title bar again when its
// window is made anew while the shape is active.
#include "AppFormTestSupport.h"
#include "KxFormTransparent.h"
#include "gfx/Regions.h"
#include "vcl/ExtCtrls.h"

namespace appformtest {
namespace {

class ReviewTransparentRecreate : public AppFormFixture {
 protected:
  // A 120 x 90 mask whose white frame is cut out around a black block.
  void SetBlockMask(TKxTransparentForm* T) {
    TBitmap Mask;
    Mask.SetSize(120, 90);
    Mask.Canvas()->Brush()->SetColor(clWhite);
    Mask.Canvas()->FillRect(TRect(0, 0, 120, 90));
    Mask.Canvas()->Brush()->SetColor(clBlack);
    Mask.Canvas()->FillRect(TRect(20, 10, 100, 80));
    T->SetMask(&Mask);
  }
  // Whether the window has the block's shape: inside kept, corners cut.
  static bool HasBlockShape(HWND Wnd) {
    HRGN R = CreateRectRgn(0, 0, 0, 0);
    const bool Shaped = GetWindowRgn(Wnd, R) != 0 && PtInRegion(R, 50, 40) && !PtInRegion(R, 5, 5) &&
                        !PtInRegion(R, 110, 85);
    DeleteRgn(R);
    return Shaped;
  }
};

TEST_F(ReviewTransparentRecreate, ANewWindowGetsTheShapeAndLosesTheCaption) {
  struct {
    const char* Name;
    TFormBorderStyle Style;
    DWORD CaptionAfterOff;  // what switching the shape off leaves
  } Cases[] = {{"single", bsSingle, WS_CAPTION}, {"none", bsNone, 0}};
  for (const auto& C : Cases) {
    SCOPED_TRACE(C.Name);
    Form->SetBorderStyle(bsSizeable);
    auto* T = new TKxTransparentForm(Form.get());
    SetBlockMask(T);
    T->SetAutoSize(true);
    Form->Show();
    Pump();
    T->SetActive(true);
    const HWND Old = Form->Handle();
    ASSERT_TRUE(HasBlockShape(Old));
    Form->SetBorderStyle(C.Style);
    Pump();
    const HWND Wnd = Form->Handle();
    ASSERT_NE(Wnd, Old) << "the window was made anew";
    EXPECT_TRUE(T->GetActive());
    EXPECT_EQ(GetWindowLong(Wnd, GWL_STYLE) & (WS_CAPTION | WS_THICKFRAME), 0);
    EXPECT_TRUE(HasBlockShape(Wnd));
    T->SetActive(false);
    EXPECT_EQ(GetWindowLong(Wnd, GWL_STYLE) & WS_CAPTION, C.CaptionAfterOff);
    HRGN R = CreateRectRgn(0, 0, 0, 0);
    EXPECT_EQ(GetWindowRgn(Wnd, R), 0);
    DeleteRgn(R);
    delete T;
  }
}

TEST_F(ReviewTransparentRecreate, AnInactiveShapeLeavesTheNewWindowAlone) {
  auto* T = new TKxTransparentForm(Form.get());
  SetBlockMask(T);
  Form->Show();
  Pump();
  Form->SetBorderStyle(bsSingle);
  Pump();
  const HWND Wnd = Form->Handle();
  EXPECT_EQ(GetWindowLong(Wnd, GWL_STYLE) & WS_CAPTION, WS_CAPTION);
  HRGN R = CreateRectRgn(0, 0, 0, 0);
  EXPECT_EQ(GetWindowRgn(Wnd, R), 0);
  DeleteRgn(R);
  delete T;
  // Gone, it no longer follows the window.
  Form->SetBorderStyle(bsSizeable);
  Pump();
  EXPECT_EQ(GetWindowLong(Form->Handle(), GWL_STYLE) & WS_CAPTION, WS_CAPTION);
}

// A shaped form freed before the component (its owner, a panel, was moved
// off the form first) leaves the component nothing to touch.
TEST_F(ReviewTransparentRecreate, TheFormFreedFirstIsLetGo) {
  TForm* Other = CreateNewForm<TForm>(nullptr);
  auto* Holder = new TPanel(Other);
  Holder->SetParent(Other);
  auto* T = new TKxTransparentForm(Holder);
  SetBlockMask(T);
  T->SetActive(true);
  Holder->SetParent(nullptr);
  Other->RemoveComponent(Holder);
  delete Other;
  delete Holder;  // frees the component after its form
  SUCCEED();
}

}  // namespace
}  // namespace appformtest
