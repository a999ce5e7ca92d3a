// The container, the check box and the progress bar.
#include "KxXPButtons.h"
#include "KxXPStdCtrls.h"
#include "XPTestSupport.h"

namespace {
using namespace kx;
using namespace xptest;

// Containers, check boxes and progress bars are put on a live form, changed through setters or
// simulated input, and checked through their properties and single pixels. Pixel positions are
// worked out from the default sizes, so a changed default shifts the expected places too. The last
// test writes a form holding these controls, a button, a tool button and a style manager to a
// stream, and reads it into a second form to see what survives.
class XPStdCtrlsTest : public XPFormFixture {};

TEST_F(XPStdCtrlsTest, Defaults) {
  auto* C = Add<TKxXPContainer>(0, 0);
  EXPECT_EQ(C->Width(), 185);
  EXPECT_EQ(C->Height(), 41);
  EXPECT_EQ(C->GetBoundColor(), clGray);
  EXPECT_EQ(C->GetEnabledMode(), emNormal);
  EXPECT_TRUE(C->GetShowBoundLines());
  EXPECT_EQ(C->GetSpacing(), 5);
  auto* K = Add<TKxXPCheckbox>(0, 50);
  EXPECT_EQ(K->Width(), 161);
  EXPECT_EQ(K->Height(), 17);
  EXPECT_EQ(K->GetCheckSize(), 13);
  EXPECT_EQ(K->GetSpacing(), 3);
  auto* P = Add<TKxXPProgressBar>(0, 80);
  EXPECT_EQ(P->GetSteps(), 7);
  EXPECT_EQ(P->GetBarColorFrom(), TColor(0x31D329));
  EXPECT_EQ(P->GetBarColorTo(), TColor(0xADEFAD));
  EXPECT_FALSE(P->GetParentColor());
  EXPECT_EQ(P->GetMax(), 100);
}

TEST_F(XPStdCtrlsTest, ContainerPassesItsEnabledStateOnAndDrawsBoundLines) {
  auto* C = Add<TKxXPContainer>(10, 10, 150, 60);
  C->SetColor(clWhite);
  auto* A = new TKxXPButton(Form.get());
  // The container is the parent and the form the owner; the enabled state is passed on to the
  // children by parent.
  A->SetParent(C);
  A->SetBounds(60, 30, 40, 20);
  auto* B = new TKxXPButton(Form.get());
  B->SetParent(C);
  B->SetBounds(100, 30, 40, 20);
  // Disabled on its own before the container's state changes, to see what becomes of such a child.
  B->SetEnabled(false);
  Integer Changed = 0;
  C->OnEnabledChanged = [&](TObject*) { ++Changed; };
  C->SetEnabledMode(emAffectChilds);
  C->SetEnabled(false);
  EXPECT_FALSE(A->GetEnabled());
  C->SetEnabled(true);
  EXPECT_TRUE(A->GetEnabled());
  // Enabling the container enables every child, B included; the state a child had before is not
  // restored.
  EXPECT_TRUE(B->GetEnabled());
  // One event for each of the two changes is the least expected; further ones are tolerated.
  EXPECT_GE(Changed, 2);

  C->SetBoundLines(TKxXPBoundLines{blTop, blLeft});
  // Column 40 in the top row is away from the left line, so this is the top line alone, in the
  // default clGray.
  EXPECT_EQ(PixelOf(C, 40, 0), TColor(0x808080));
  EXPECT_EQ(C->ClientRect().Left, 0);
  TRect R = C->ClientRect();
  C->SetShowBoundLines(false);
  // With the lines hidden the same pixel shows the container's own white.
  EXPECT_EQ(PixelOf(C, 40, 0), TColor(0xFFFFFF));
  (void)R;
}

TEST_F(XPStdCtrlsTest, CheckboxTogglesByClickAndSpace) {
  auto* K = Add<TKxXPCheckbox>(10, 10);
  K->SetCaption("Remember");
  Integer Clicks = 0;
  K->OnClick = [&](TObject*) { ++Clicks; };
  // The click falls on the caption, not on the square: the whole control reacts.
  ClickAt(K, 40, 8);
  EXPECT_TRUE(K->GetChecked());
  EXPECT_EQ(Clicks, 1);
  // The green check mark of the Windows XP theme inside the square.
  bool Green = false;
  // These columns and rows take in the whole square, so the mark is found whatever its exact
  // shape.
  for (Integer X = 0; X < 16; ++X)
    for (Integer Y = 0; Y < 17; ++Y) Green |= PixelOf(K, X, Y) == TColor(0x21A621);
  EXPECT_TRUE(Green);
  SimulateKeyPress(VK_SPACE);
  Pump();
  EXPECT_FALSE(K->GetChecked());
  // Toggling by Space changes the state but does not raise OnClick, so the count from the mouse
  // click stays.
  EXPECT_EQ(Clicks, 1);
  // The square's border.
  EXPECT_EQ(PixelOf(K, 2, 2), TColor(0x845118));
  // Its face: white at the top, the hot face's warm yellow under the pointer.
  SimulateMouseMove(At(Form.get(), 300, 300));
  Pump();
  EXPECT_EQ(PixelOf(K, 3, 3), TColor(0xFFFFFF));
  SimulateMouseMove(At(K, 60, 8));
  Pump();
  // The warm yellow is red 0xFF, green 0xF3, blue 0xCE. Hovering over the caption is enough to
  // light the square.
  EXPECT_EQ(PixelOf(K, 3, 3), TColor(0xCEF3FF));
}

TEST_F(XPStdCtrlsTest, RightToLeftCheckboxPutsItsSquareOnTheRight) {
  auto* K = Add<TKxXPCheckbox>(10, 10);
  K->SetBiDiMode(bdRightToLeft);
  const Integer S = 13, W = K->Width(), Y0 = (K->Height() - S) / 2;
  // The square's left border is now at column 161 - 13 - 2 = 146, checked at row 7.
  EXPECT_EQ(PixelOf(K, W - S - 2, Y0 + 5), TColor(0x845118));
  // Column 2 is where the border would be if reading from left to right.
  EXPECT_NE(PixelOf(K, 2, Y0 + 5), TColor(0x845118));
}

TEST_F(XPStdCtrlsTest, ProgressBarFrameAndBlocks) {
  auto* P = Add<TKxXPProgressBar>(10, 10, 150, 17);
  const Integer W = 150, H = 17;
  // At 0 %: the frame and Color inside.
  EXPECT_EQ(PixelOf(P, 0, H / 2), TColor(0x686868));
  // The frame bends inwards at the corner: (1, 1) has its colour, while (0, 0) lies outside it.
  EXPECT_EQ(PixelOf(P, 1, 1), TColor(0x686868));
  EXPECT_EQ(PixelOf(P, 20, H / 2), TColor(ColorToRGB(clWindow)));
  // The magenta corners show the parent.
  EXPECT_EQ(PixelOf(P, 0, 0), TColor(ColorToRGB(clBtnFace)));
  P->SetPosition(100);
  // A full block bar: cylinder shading, BarColorFrom near the middle, never past W - 3.
  const TColor Mid = PixelOf(P, 6, H / 2);
  // Compares the red channel only, which is 0x29 in BarColorFrom; the shading may move it by up to
  // 31.
  EXPECT_LT(std::abs(Integer(Mid & 0xFF) - 0x29), 0x20) << std::hex << Mid;
  const TColor Edge = PixelOf(P, 6, 3);
  // Towards the edge the cylinder gets paler, nearer to BarColorTo, so its red channel rises.
  EXPECT_GT(Integer(Edge & 0xFF), Integer(Mid & 0xFF));
  // Even at 100 the blocks stop short of column 147, which keeps its light grey.
  EXPECT_EQ(PixelOf(P, W - 3, H / 2), TColor(0xEFEFEF));
  P->SetSmooth(true);
  P->SetPosition(50);
  // At half way column 140 is still background, while column 10 is already filled.
  EXPECT_EQ(PixelOf(P, W - 10, H / 2), TColor(ColorToRGB(clWindow)));
  EXPECT_NE(PixelOf(P, 10, H / 2), TColor(ColorToRGB(clWindow)));
}

TEST_F(XPStdCtrlsTest, FormFileRoundTripOfTheControls) {
  // Each class that occurs in the stream must be registered, the invisible style manager too, or
  // the reader could not create it from its name.
  for (TClass C : {TKxXPContainer::StaticClass(), TKxXPCheckbox::StaticClass(), TKxXPProgressBar::StaticClass(),
                   TKxXPButton::StaticClass(), TKxXPToolButton::StaticClass(), TKxXPStyleManager::StaticClass()})
    RegisterClass(C);
  auto* C = Add<TKxXPContainer>(0, 0);
  C->SetName("Box");
  C->SetBoundLines(TKxXPBoundLines{blBottom});
  C->SetShowCaption(true);
  // Owned by the form, so it is streamed along with the controls that refer to it.
  auto* M = new TKxXPStyleManager(Form.get());
  M->SetName("Styles");
  M->SetTheme(OfficeXP);
  auto* K = Add<TKxXPCheckbox>(0, 50);
  K->SetName("Check");
  K->SetChecked(true);
  // The reference is stored by component name, which is why the manager was given one, and is
  // resolved within the new form.
  K->SetStyleManager(M);
  // Being attached and following the manager are separate settings, and both have to survive.
  K->GetStyle()->SetUseStyleManager(false);
  auto* P = Add<TKxXPProgressBar>(0, 80);
  P->SetName("Bar");
  P->SetPosition(40);
  auto* B = Add<TKxXPButton>(0, 120);
  B->SetName("Btn");
  B->SetDefault(true);
  B->SetLayout(blGlyphTop);
  auto* T = Add<TKxXPToolButton>(0, 160);
  T->SetName("Tool");
  T->SetToolType(ttPopup);
  TMemoryStream Bin, Text, Again;
  Bin.WriteComponent(Form.get());
  Bin.SetPosition(0);
  // The stream is turned into text and back, so both formats of the form file are covered.
  ObjectBinaryToText(&Bin, &Text);
  Text.SetPosition(0);
  ObjectTextToBinary(&Text, &Again);
  Again.SetPosition(0);
  std::unique_ptr<TForm> Copy(CreateNewForm<TForm>(nullptr));
  Again.ReadComponent(Copy.get());
  auto* C2 = dynamic_cast<TKxXPContainer*>(Copy->FindComponent("Box"));
  auto* K2 = dynamic_cast<TKxXPCheckbox*>(Copy->FindComponent("Check"));
  auto* P2 = dynamic_cast<TKxXPProgressBar*>(Copy->FindComponent("Bar"));
  auto* B2 = dynamic_cast<TKxXPButton*>(Copy->FindComponent("Btn"));
  auto* T2 = dynamic_cast<TKxXPToolButton*>(Copy->FindComponent("Tool"));
  // Stops here if a control is missing or has the wrong type, before its pointer is used.
  ASSERT_TRUE(C2 && K2 && P2 && B2 && T2);
  EXPECT_EQ(C2->GetBoundLines(), TKxXPBoundLines{blBottom});
  EXPECT_TRUE(C2->GetShowCaption());
  EXPECT_TRUE(K2->GetChecked());
  ASSERT_NE(K2->GetStyleManager(), nullptr);
  EXPECT_EQ(K2->GetStyleManager()->GetTheme(), OfficeXP);
  EXPECT_FALSE(K2->GetStyle()->GetUseStyleManager());
  // Reading the reference registers the new check box with the new manager exactly once.
  EXPECT_EQ(K2->GetStyleManager()->Controls().size(), 1u);
  EXPECT_EQ(P2->GetPosition(), 40);
  EXPECT_TRUE(B2->GetDefault());
  EXPECT_EQ(B2->GetLayout(), blGlyphTop);
  EXPECT_EQ(T2->GetToolType(), ttPopup);
}

}  // namespace
