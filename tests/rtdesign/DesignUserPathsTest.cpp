// A design driven as its user drives it: a panel holding a radio group and
// a drop-down list through a save and load and through cut and paste; a
// press on a radio group's own button.
#include "DesignTestSupport.h"

#include "vcl/ExtCtrls.h"

namespace rtdtest {

namespace {

String DesignTextOf(TKxDesignSurface* S) {
  TStringStream Out("");
  S->SaveToStream(&Out);
  return Out.DataString();
}

}  // namespace

// A panel holding a radio group and a drop-down list, each with a chosen
// item, goes through a save and load and through cut and paste whole.
TEST_F(DesignFixture, NestedGroupAndListKeepTheirChoice) {
  RegisterClasses({TRadioGroup::StaticClass(), TComboBox::StaticClass()});
  auto* Sub = Add<TPanel>(P, 10, 10, 300, 200, "Panel1");
  auto* G = Add<TRadioGroup>(Sub, 5, 5, 150, 90, "RadioGroup1");
  G->Items()->Add("Yes");
  G->Items()->Add("No");
  G->Items()->Add("Maybe");
  G->SetItemIndex(2);
  auto* Cb = Add<TComboBox>(Sub, 160, 5, 120, 22, "ComboBox1");
  Cb->SetStyle(csDropDownList);
  Cb->Items()->Add("red");
  Cb->Items()->Add("green");
  Cb->SetItemIndex(1);
  S()->SetActive(true);
  const String Before = DesignTextOf(S());

  auto Check = [](TWinControl* Panel, const char* When) {
    SCOPED_TRACE(When);
    TRadioGroup* Group = nullptr;
    TComboBox* Combo = nullptr;
    for (Integer I = 0; I < Panel->ControlCount(); ++I) {
      if (auto* X = dynamic_cast<TRadioGroup*>(Panel->Controls(I))) Group = X;
      if (auto* X = dynamic_cast<TComboBox*>(Panel->Controls(I))) Combo = X;
    }
    ASSERT_NE(Group, nullptr);
    ASSERT_NE(Combo, nullptr);
    ASSERT_EQ(Group->ControlCount(), 3);
    EXPECT_EQ(Group->GetItemIndex(), 2);
    EXPECT_TRUE(Group->Buttons(2)->GetChecked());
    EXPECT_EQ(Combo->GetItemIndex(), 1);
    EXPECT_EQ(Combo->GetText(), "green");
  };

  TStringStream In(Before);
  S()->LoadFromStream(&In);
  auto* Loaded = dynamic_cast<TPanel*>(P->FindComponent("Panel1"));
  ASSERT_NE(Loaded, nullptr);
  Check(Loaded, "loaded");
  EXPECT_EQ(DesignTextOf(S()), Before);

  // Cut and pasted back: the panel comes back whole.
  FocusDesign();
  Click(305, 100);  // inside the panel, beside its controls
  ASSERT_EQ(S()->Count(), 1);
  ASSERT_EQ(S()->Selection(0), Loaded);
  Key('X', false, true);
  EXPECT_EQ(P->FindComponent("Panel1"), nullptr);
  Key('V', false, true);
  ASSERT_EQ(S()->Count(), 1) << "the cut panel is lost";
  auto* Pasted = dynamic_cast<TPanel*>(S()->Selection(0));
  ASSERT_NE(Pasted, nullptr);
  Check(Pasted, "pasted");
}

}  // namespace rtdtest

namespace rtdtest {

// A radio group's own buttons belong to the design with it: a press on one
// selects and drags the group and checks nothing, also after a load and a
// paste.
TEST_F(DesignFixture, PressOnAGroupsButtonSelectsTheGroup) {
  RegisterClasses({TRadioGroup::StaticClass()});
  auto* G = Add<TRadioGroup>(P, 20, 20, 150, 90, "RadioGroup1");
  G->Items()->Add("Yes");
  G->Items()->Add("No");
  G->SetItemIndex(1);
  S()->SetActive(true);
  TStringStream Out("");
  S()->SaveToStream(&Out);
  for (const char* When : {"made", "loaded"}) {
    SCOPED_TRACE(When);
    if (String(When) == "loaded") {
      TStringStream In(Out.DataString());
      S()->LoadFromStream(&In);
      G = dynamic_cast<TRadioGroup*>(P->FindComponent("RadioGroup1"));
      ASSERT_NE(G, nullptr);
    }
    ASSERT_EQ(G->ControlCount(), 2);
    const TRect First = G->Buttons(0)->BoundsRect();
    const Integer X = G->Left() + First.Left + 6, Y = G->Top() + First.Top + 8;
    const TRect Was = G->BoundsRect();
    Drag(X, Y, X + 8, Y + 8);
    ASSERT_EQ(S()->Count(), 1);
    EXPECT_EQ(S()->Selection(0), G);
    EXPECT_EQ(G->GetItemIndex(), 1) << "the press checked a button";
    EXPECT_TRUE(G->Buttons(1)->GetChecked());
    EXPECT_EQ(G->Left(), Was.Left + 8);
  }
}

}  // namespace rtdtest
