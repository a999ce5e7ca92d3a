// Tool bars: where the buttons go, what they draw, how check groups and
// drop-down buttons answer clicks, and what a form file keeps of them.
#include "ControlsTestSupport.h"
#include "FormTextSupport.h"
#include "vcl/ComCtrls.h"

using namespace vcl;
using namespace ctltest;

namespace {

class ToolBarTest : public ControlsFixture {
 protected:
  void SetUp() override {
    ControlsFixture::SetUp();
    F = CreateNewForm<TForm>(nullptr);
    F->SetName("Host");
    F->SetBounds(100, 100, 300, 200);
    Bar = new TToolBar(F);
    Bar->SetName("Bar");
    Bar->SetParent(F);
  }
  void TearDown() override {
    delete F;
    ControlsFixture::TearDown();
  }
  TToolButton* AddButton(const char* Name, TToolButtonStyle Style = tbsButton) {
    auto* B = new TToolButton(F);
    B->SetName(Name);
    B->SetStyle(Style);
    B->SetParent(Bar);
    return B;
  }
  // An image list of solid 16x16 squares, one per colour.
  TImageList* Squares(std::initializer_list<TColor> Colors) {
    auto* L = new TImageList(F);
    L->SetName("Images");
    for (TColor C : Colors) {
      TBitmap B(16, 16);
      B.Canvas()->Brush()->SetColor(C);
      B.Canvas()->FillRect(TRect(0, 0, 16, 16));
      L->Add(&B, nullptr);
    }
    return L;
  }
  TForm* F = nullptr;
  TToolBar* Bar = nullptr;
};

TColor ToolBarPixelOf(TBitmap* B, Integer X, Integer Y) { return ColorToRGB(B->Canvas()->GetPixel(X, Y)); }

TEST_F(ToolBarTest, ButtonsGoLeftToRightInRowsBelowTheTopEdge) {
  F->Show();  // the bar arranges its buttons again when it is resized
  Bar->SetIndent(4);
  auto* A = AddButton("A");
  auto* Sep = AddButton("Sep", tbsSeparator);
  auto* B = AddButton("B");
  // Aligned to the top, across the form; the default top edge takes two lines.
  EXPECT_EQ(Bar->GetAlign(), alTop);
  EXPECT_EQ(Bar->Width(), F->ClientWidth());
  EXPECT_EQ(A->BoundsRect(), TRect(4, 2, 27, 24));
  EXPECT_EQ(Sep->BoundsRect(), TRect(27, 2, 35, 24));
  EXPECT_EQ(B->BoundsRect(), TRect(35, 2, 58, 24));
  // A button's Wrap starts a new row; a bar too narrow wraps by itself.
  A->SetWrap(true);
  EXPECT_EQ(Sep->BoundsRect(), TRect(4, 24, 12, 46));
  A->SetWrap(false);
  Bar->SetAlign(alNone);
  Bar->SetWidth(40);
  EXPECT_EQ(B->BoundsRect(), TRect(4, 24, 27, 46));
  Bar->SetWrapable(false);
  EXPECT_EQ(B->Left(), 35);
  // Button size follows the bar; a separator keeps its own width.
  Bar->SetButtonWidth(30);
  Bar->SetButtonHeight(26);
  EXPECT_EQ(A->BoundsRect(), TRect(4, 2, 34, 28));
  EXPECT_EQ(Sep->Width(), 8);
  // A button taken off closes the gap.
  delete A;
  EXPECT_EQ(Sep->Left(), 4);
  // AutoSize: the bar's height follows its rows.
  Bar->SetWrapable(true);
  Bar->SetAutoSize(true);
  EXPECT_EQ(Bar->Height(), 2 + 26 * 2);
}

TEST_F(ToolBarTest, PaintsEdgesFramesImagesAndDividers) {
  Bar->SetImages(Squares({clRed, clBlue}));
  auto* A = AddButton("A");
  A->SetImageIndex(1);
  auto* D = AddButton("D", tbsDivider);
  auto* C = AddButton("C", tbsCheck);
  C->SetImageIndex(0);
  F->Show();
  Pump();
  auto Img = RenderControl(Bar);
  // The top edge: lowered outside, raised inside.
  EXPECT_EQ(ToolBarPixelOf(Img.get(), 100, 0), ColorToRGB(clBtnShadow));
  EXPECT_EQ(ToolBarPixelOf(Img.get(), 100, 1), ColorToRGB(clBtnHighlight));
  auto Btn = RenderControl(A);
  // A raised frame and the image in the middle.
  EXPECT_EQ(ToolBarPixelOf(Btn.get(), 0, 5), ColorToRGB(clBtnHighlight));
  EXPECT_EQ(ToolBarPixelOf(Btn.get(), 22, 5), ColorToRGB(clBtnShadow));
  EXPECT_EQ(ToolBarPixelOf(Btn.get(), 11, 11), ColorToRGB(clBlue));
  EXPECT_EQ(ToolBarPixelOf(Btn.get(), 2, 2), ColorToRGB(clBtnFace));
  // The divider's groove in its middle.
  auto Div = RenderControl(D);
  EXPECT_EQ(ToolBarPixelOf(Div.get(), 3, 10), ColorToRGB(clBtnShadow));
  EXPECT_EQ(ToolBarPixelOf(Div.get(), 4, 10), ColorToRGB(clBtnHighlight));
  // Down: the frame sinks and the image moves by a pixel.
  C->SetDown(true);
  auto Down = RenderControl(C);
  EXPECT_EQ(ToolBarPixelOf(Down.get(), 0, 5), ColorToRGB(clBtnShadow));
  EXPECT_EQ(ToolBarPixelOf(Down.get(), 3, 3), ColorToRGB(clBtnFace));
  EXPECT_EQ(ToolBarPixelOf(Down.get(), 19, 19), ColorToRGB(clRed));
  // A flat bar frames only buttons that are down.
  Bar->SetFlat(true);
  EXPECT_EQ(ToolBarPixelOf(RenderControl(A).get(), 0, 5), ColorToRGB(clBtnFace));
  EXPECT_EQ(ToolBarPixelOf(RenderControl(C).get(), 0, 5), ColorToRGB(clBtnShadow));
}

TEST_F(ToolBarTest, CheckGroupsKeepOneButtonDownAndClicksReachOnClick) {
  auto* A = AddButton("A", tbsCheck);
  auto* B = AddButton("B", tbsCheck);
  auto* Lone = AddButton("Lone", tbsCheck);
  AddButton("Sep", tbsSeparator);
  auto* C = AddButton("C", tbsCheck);
  for (auto* T : {A, B, C}) T->SetGrouped(true);
  F->Show();
  Pump();
  Integer Clicks = 0;
  B->OnClick = [&](TObject*) { ++Clicks; };
  SimulateClick(At(A, 5, 5));
  Pump();
  SimulateClick(At(B, 5, 5));
  Pump();
  EXPECT_FALSE(A->GetDown());
  EXPECT_TRUE(B->GetDown());
  EXPECT_EQ(Clicks, 1);
  // The button down stays down: the group keeps one.
  SimulateClick(At(B, 5, 5));
  Pump();
  EXPECT_TRUE(B->GetDown());
  // With AllowAllUp it comes up.
  B->SetAllowAllUp(true);
  SimulateClick(At(B, 5, 5));
  Pump();
  EXPECT_FALSE(B->GetDown());
  // An ungrouped check button toggles alone; a group ends at a button outside it.
  SimulateClick(At(Lone, 5, 5));
  Pump();
  SimulateClick(At(C, 5, 5));
  Pump();
  EXPECT_TRUE(Lone->GetDown());
  EXPECT_TRUE(C->GetDown());
  // A press released outside the button is no click.
  SimulateMouseDown(At(B, 5, 5));
  SimulateMouseMove(At(B, 60, 60));
  SimulateMouseUp(At(B, 60, 60));
  Pump();
  EXPECT_EQ(Clicks, 3);
}

TEST_F(ToolBarTest, FormFilesKeepTheBarItsButtonsAndTheirImages) {
  RegisterClasses({TToolBar::StaticClass(), TToolButton::StaticClass(), TImageList::StaticClass()});
  Bar->SetImages(Squares({clRed}));
  Bar->SetFlat(true);
  Bar->SetShowCaptions(true);
  Bar->SetEdgeBorders(TEdgeBorders{ebTop, ebBottom});
  auto* A = AddButton("A", tbsCheck);
  A->SetCaption("Open");
  A->SetImageIndex(0);
  A->SetDown(true);
  AddButton("Sep", tbsSeparator)->SetWidth(12);
  auto Back = formtext::ReadForm(formtext::TextOf(F));
  auto* Bar2 = static_cast<TToolBar*>(Back->FindComponent("Bar"));
  ASSERT_NE(Bar2, nullptr);
  EXPECT_TRUE(Bar2->GetFlat());
  EXPECT_TRUE(Bar2->GetShowCaptions());
  EXPECT_EQ(Bar2->GetEdgeBorders(), (TEdgeBorders{ebTop, ebBottom}));
  EXPECT_EQ(Bar2->GetImages(), Back->FindComponent("Images"));
  ASSERT_EQ(Bar2->ButtonCount(), 2);
  EXPECT_EQ(Bar2->Buttons(0)->GetStyle(), tbsCheck);
  EXPECT_TRUE(Bar2->Buttons(0)->GetDown());
  EXPECT_EQ(Bar2->Buttons(0)->GetImageIndex(), 0);
  EXPECT_EQ(Bar2->Buttons(0)->BoundsRect(), A->BoundsRect());
  EXPECT_EQ(Bar2->Buttons(1)->Width(), 12);
  // Freeing the image list leaves the bar without it.
  delete Back->FindComponent("Images");
  EXPECT_EQ(Bar2->GetImages(), nullptr);
}

}  // namespace
