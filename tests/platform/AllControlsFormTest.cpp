// One form holding every standard and common control, rendered as a whole:
// each control must paint its own face in its own place, with nothing
// painted over it by its neighbours or the form.
#include "ControlsTestSupport.h"
#include "vcl/Buttons.h"
#include "vcl/CheckLst.h"
#include "vcl/ComCtrls.h"
#include "vcl/ExtCtrls.h"
#include "vcl/Mask.h"

using namespace vcl;
using namespace ctltest;

namespace {

class AllControlsFormTest : public ControlsFixture {
 protected:
  template <class C>
  C* Add(TWinControl* Parent, Integer L, Integer T, Integer W, Integer H) {
    auto* Ctl = new C(Form);
    Ctl->SetParent(Parent);
    Ctl->SetBounds(L, T, W, H);
    return Ctl;
  }
  // The colour of a control's client point in the rendered form.
  TColor Px(TControl* C, Integer X, Integer Y) {
    TRect FR;
    GetWindowRect(Form->Handle(), FR);
    TPoint P = C->ClientToScreen(TPoint(X, Y));
    return ColorToRGB(Img->Canvas()->GetPixel(P.X - FR.Left, P.Y - FR.Top));
  }
  // Whether any pixel of the control's client rectangle R differs from Back.
  bool Ink(TControl* C, const TRect& R, TColor Back) {
    for (Integer Y = R.Top; Y < R.Bottom; ++Y)
      for (Integer X = R.Left; X < R.Right; ++X)
        if (Px(C, X, Y) != ColorToRGB(Back)) return true;
    return false;
  }
  void TearDown() override {
    delete Form;
    ControlsFixture::TearDown();
  }
  TForm* Form = CreateNewForm<TForm>(nullptr);
  std::unique_ptr<TBitmap> Img;
};

TEST_F(AllControlsFormTest, EveryControlPaintsItsFaceInItsPlace) {
  Form->SetBounds(0, 0, 640, 480);
  auto* Status = new TStatusBar(Form);
  Status->SetParent(Form);
  Status->Panels()->Add()->SetText("Ready");
  Status->Panels()->GetItem(0)->SetWidth(100);
  auto* Pages = new TPageControl(Form);
  Pages->SetParent(Form);
  Pages->SetAlign(alClient);
  auto* Sheet = new TTabSheet(Form);
  Sheet->SetPageControl(Pages);
  Sheet->SetCaption("All");

  auto* Label = Add<TLabel>(Sheet, 8, 8, 60, 16);
  Label->SetCaption("Label");
  auto* Edit = Add<TEdit>(Sheet, 80, 6, 120, 22);
  Edit->SetText("Edit");
  auto* Mask = Add<TMaskEdit>(Sheet, 80, 32, 120, 22);
  Mask->SetEditMask("000;1;_");
  auto* Memo = Add<TMemo>(Sheet, 8, 60, 190, 50);
  Memo->Lines()->Add("Memo");
  auto* Check = Add<TCheckBox>(Sheet, 220, 6, 100, 20);
  Check->SetCaption("Check");
  Check->SetChecked(true);
  auto* Radio = Add<TRadioButton>(Sheet, 220, 30, 100, 20);
  Radio->SetCaption("Radio");
  Radio->SetChecked(true);
  auto* Button = Add<TButton>(Sheet, 220, 56, 90, 26);
  Button->SetCaption("Button");
  auto* Bit = Add<TBitBtn>(Sheet, 320, 56, 90, 26);
  Bit->SetKind(bkOK);
  auto* Speed = Add<TSpeedButton>(Sheet, 420, 56, 26, 26);
  Speed->SetCaption("S");
  Speed->SetGroupIndex(1);
  Speed->SetDown(true);
  auto* Combo = Add<TComboBox>(Sheet, 330, 6, 120, 22);
  Combo->Items()->Add("Combo");
  Combo->SetItemIndex(0);
  auto* List = Add<TListBox>(Sheet, 8, 120, 90, 60);
  List->Items()->Add("List");
  auto* Checks = Add<TCheckListBox>(Sheet, 108, 120, 90, 60);
  Checks->Items()->Add("Checked");
  Checks->SetChecked(0, true);
  auto* Tree = Add<TTreeView>(Sheet, 220, 90, 120, 90);
  Tree->Items()->AddChild(Tree->Items()->Add(nullptr, "Root"), "Child")->MakeVisible();
  auto* View = Add<TListView>(Sheet, 350, 90, 150, 90);
  View->SetViewStyle(vsReport);
  View->Columns()->Add()->SetCaption("Column");
  View->Items()->Add()->SetCaption("Item");
  auto* Progress = Add<TProgressBar>(Sheet, 8, 190, 190, 16);
  Progress->SetPosition(50);
  auto* Picker = Add<TDateTimePicker>(Sheet, 220, 190, 120, 22);
  Picker->SetDate(EncodeDate(2024, 2, 29));
  auto* Hot = Add<THotKey>(Sheet, 350, 190, 120, 22);
  auto* Static = Add<TStaticText>(Sheet, 8, 220, 120, 18);
  Static->SetCaption("Static");
  Static->SetBorderStyle(sbsSunken);
  auto* Bevel = Add<TBevel>(Sheet, 140, 220, 60, 20);
  auto* Shape = Add<TShape>(Sheet, 220, 220, 40, 20);
  Shape->Brush()->SetColor(clRed);
  auto* Panel = Add<TPanel>(Sheet, 280, 220, 100, 30);
  Panel->SetCaption("Panel");
  auto* Group = Add<TGroupBox>(Sheet, 400, 220, 100, 50);
  Group->SetCaption("Group");
  auto* Scroll = Add<TScrollBox>(Sheet, 8, 250, 120, 40);
  auto* Far = Add<TPanel>(Scroll, 0, 200, 50, 20);  // out of view: the box scrolls
  (void)Far;

  Form->Show();
  Pump();
  Img = RenderControl(Form);

  // Text-bearing controls show ink inside, on their own background.
  for (TControl* C : std::initializer_list<TControl*>{Edit, Mask, Memo, Combo, List, Checks, Tree, View, Picker, Hot})
    EXPECT_TRUE(Ink(C, TRect(4, 4, C->ClientWidth() - 20, C->ClientHeight() - 4), clWindow)) << C->ClassName();
  for (TControl* C : std::initializer_list<TControl*>{Label, Check, Radio, Button, Bit, Static, Panel, Group})
    EXPECT_TRUE(Ink(C, TRect(2, 2, C->Width() - 4, C->Height() - 4), clBtnFace)) << C->ClassName();
  // Window-coloured fields, the red shape, the progress fill and the status bar face.
  EXPECT_EQ(Px(Edit, Edit->ClientWidth() - 4, Edit->ClientHeight() / 2), ColorToRGB(clWindow));
  EXPECT_EQ(Px(Shape, 20, 10), ColorToRGB(clRed));
  auto Filled = [&](Integer X0, Integer X1) {
    for (Integer X = X0; X < X1; ++X)
      if (Px(Progress, X, 8) == ColorToRGB(clHighlight)) return true;
    return false;
  };
  EXPECT_TRUE(Filled(2, 40));     // half way: blocks on the left ...
  EXPECT_FALSE(Filled(110, 185));  // ... none on the right

  EXPECT_EQ(Px(Status, Status->ClientWidth() / 2, Status->ClientHeight() / 2), ColorToRGB(clBtnFace));
  // Three-dimensional edges: the bevel's light and dark lines, the edit's sunken frame.
  EXPECT_NE(Px(Bevel, 0, 10), Px(Bevel, 59, 10));
  EXPECT_NE(Px(Edit, -1, 5), ColorToRGB(clWindow));
  // The scroll box offers its bar for the panel out of view.
  EXPECT_GT(Scroll->VertScrollBar()->Range(), Scroll->ClientHeight());
}

}  // namespace
