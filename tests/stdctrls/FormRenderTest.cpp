// A form holding the standard controls, rendered to a PNG file and checked
// at the pixels that tell whether each control drew itself.
#include <cstdio>

#include "DateUtils.h"
#include "KxBaseEdits.h"
#include "KxDatePickerEdit.h"
#include "KxDateTimePicker.h"
#include "KxHTControls.h"
#include "KxLabel.h"
#include "KxPanel.h"
#include "KxProgressBar.h"
#include "KxSpin.h"
#include "KxToolEdit.h"
#include "StdCtrlsTestSupport.h"
#include "vcl/StdCtrls.h"

using namespace vcl;
using namespace kx;
using namespace stdtest;

namespace {

class FormRenderTest : public StdFixture {};

TEST_F(FormRenderTest, FormOfStandardControlsRendersToPNG) {
  auto* Title = Add<TKxLabel>(10, 8);
  Title->SetCaption("Order");
  Title->SetShadowSize(1);
  auto* Date = Add<TKxDateEdit>(10, 30, 140, 22);
  Date->SetDate(EncodeDate(2024, 7, 1));
  auto* Amount = Add<TKxCalcEdit>(160, 30, 120, 22);
  Amount->SetDisplayFormat(",0.00");
  Amount->SetValue(1234.5);
  auto* Qty = Add<TKxSpinEdit>(290, 30, 70, 22);
  Qty->SetValue(3);
  auto* Due = Add<TKxDatePickerEdit>(10, 60, 160, 22);
  Due->SetShowCheckbox(true);
  Due->SetDate(EncodeDate(2024, 8, 15));
  auto* Shipped = Add<TKxDateTimePicker>(180, 60, 180, 22);
  Shipped->SetDate(Shipped->GetNullDate());
  auto* Bar = Add<TKxProgressBar>(10, 92, 350, 14);
  Bar->SetSmooth(true);
  Bar->SetPosition(40);
  auto* Note = Add<TKxHTLabel>(10, 114);
  Note->SetAutoSize(true);
  Note->SetCaption("<b>Status:</b> <font color=\"#008000\">paid</font>");
  auto* Panel = Add<TKxPanel>(10, 140, 350, 40);
  Panel->SetBevelOuter(bvLowered);
  for (const char* Cap : {"One", "Two", "Three"}) {
    auto* L = new TKxLabel(F);
    L->SetParent(Panel);
    L->SetCaption(Cap);
  }
  Panel->GetArrangeSettings()->SetBorderLeft(4);
  Panel->GetArrangeSettings()->SetBorderTop(4);
  Panel->GetArrangeSettings()->SetDistanceHorizontal(10);
  Panel->GetArrangeSettings()->SetAutoArrange(true);
  Focus(Qty);

  String File = "stdctrls-form.png";
  SaveControlToPNG(F, File);
  ASSERT_TRUE(FileExists(File));
  std::unique_ptr<TBitmap> Img = RenderControl(F);
  TBitmap* I = Img.get();

  // The date edit's button shows its arrow; its text sits left of the button.
  TRect B = Date->ButtonRect();
  EXPECT_TRUE(DarkIn(I, Date, TRect(B.Left + 4, B.Top + 4, B.Right - 4, B.Bottom - 4)));
  EXPECT_TRUE(DarkIn(I, Date, TRect(4, 4, 40, 18)));
  // The unfocused calculator edit shows its number against the button.
  TRect AB = Amount->ButtonRect();
  EXPECT_TRUE(DarkIn(I, Amount, TRect(AB.Left - 20, 4, AB.Left - 1, 18)));
  EXPECT_FALSE(DarkIn(I, Amount, TRect(4, 4, 30, 18)));
  // The spin edit draws two buttons with arrows.
  TRect U = Qty->UpButtonRect(), D = Qty->DownButtonRect();
  EXPECT_TRUE(DarkIn(I, Qty, TRect(U.Left + 3, U.Top + 2, U.Right - 3, U.Bottom)));
  EXPECT_TRUE(DarkIn(I, Qty, TRect(D.Left + 3, D.Top, D.Right - 3, D.Bottom - 2)));
  // The checked date picker edit draws its tick.
  TRect CB = Due->CheckBoxRect();
  EXPECT_TRUE(DarkIn(I, Due, TRect(CB.Left + 2, CB.Top + 2, CB.Right - 2, CB.Bottom - 2)));
  // The null date-time picker shows grey text only.
  EXPECT_TRUE(DarkIn(I, Shipped, TRect(4, 4, 50, 18), 200));
  EXPECT_FALSE(DarkIn(I, Shipped, TRect(4, 4, 50, 18), 60));
  // The bar is filled to 40 percent.
  TPoint BO = InImage(Bar);
  EXPECT_EQ(I->Canvas()->GetPixel(BO.X + 100, BO.Y + 7), ColorToRGB(clHighlight));
  EXPECT_NE(I->Canvas()->GetPixel(BO.X + 300, BO.Y + 7), ColorToRGB(clHighlight));
  // The markup label's green word.
  TPoint NO = InImage(Note);
  bool Green = false;
  for (Integer Y = 0; Y < Note->Height(); ++Y)
    for (Integer X = 0; X < Note->Width(); ++X) {
      TColor C = ColorToRGB(I->Canvas()->GetPixel(NO.X + X, NO.Y + Y));
      Green = Green || (((C >> 8) & 0xFF) > 90 && (C & 0xFF) < 60 && ((C >> 16) & 0xFF) < 60);
    }
  EXPECT_TRUE(Green);
  // The panel put its labels in a row.
  EXPECT_EQ(Panel->Controls(0)->Left(), 4 + 1);
  EXPECT_EQ(Panel->Controls(1)->Left(), Panel->Controls(0)->Left() + Panel->Controls(0)->Width() + 10);
  std::remove(File.c_str());
}

}  // namespace
