// Every class a design surface allows, given values other than its defaults,
// through cut and paste and through a save and load: the design's form text
// is the same afterwards.
#include "DesignTestSupport.h"

#include <functional>

#include "vcl/ExtCtrls.h"

namespace rtdtest {

namespace {

String RoundTripText(TKxDesignSurface* S) {
  TStringStream Out("");
  S->SaveToStream(&Out);
  return Out.DataString();
}

// One class under test. Fill runs once on the new control before the first save; Check, which may
// be null, runs on the pasted control and again on the loaded one.
struct TRoundTripCase {
  TClass Class;
  std::function<void(TControl*)> Fill;
  // What the form text alone would not show went wrong.
  std::function<void(TControl*)> Check;
};

// Casts to the class a case expects. A mismatch is recorded with EXPECT_NE because the ASSERT
// macros return without a value and cannot be used in a function that returns one.
template <class T>
T* As(TControl* C) {
  auto* R = dynamic_cast<T*>(C);
  EXPECT_NE(R, nullptr);
  return R;
}

std::vector<TRoundTripCase> RoundTripCases() {
  return {
      {TButton::StaticClass(), [](TControl* C) { C->SetCaption("Go"); }, nullptr},
      {TLabel::StaticClass(), [](TControl* C) { As<TLabel>(C)->SetWordWrap(true); C->SetCaption("Name:"); }, nullptr},
      {TEdit::StaticClass(), [](TControl* C) { As<TEdit>(C)->SetText("typed"); As<TEdit>(C)->SetMaxLength(9); },
       nullptr},
      {TMemo::StaticClass(), [](TControl* C) { As<TMemo>(C)->Lines()->Add("one"); As<TMemo>(C)->Lines()->Add("two"); },
       nullptr},
      {TCheckBox::StaticClass(), [](TControl* C) { As<TCheckBox>(C)->SetChecked(true); C->SetCaption("On"); },
       [](TControl* C) { EXPECT_TRUE(As<TCheckBox>(C)->GetChecked()); }},
      {TRadioButton::StaticClass(), [](TControl* C) { As<TRadioButton>(C)->SetChecked(true); }, nullptr},
      {TListBox::StaticClass(),
       [](TControl* C) {
         As<TListBox>(C)->Items()->Add("a");
         As<TListBox>(C)->Items()->Add("b");
       },
       nullptr},
      {TComboBox::StaticClass(),
       [](TControl* C) {
         auto* B = As<TComboBox>(C);
         B->Items()->Add("red");
         B->Items()->Add("green");
         B->Items()->Add("blue");
         // The index is set after the items because an index past the items is refused with
         // EListError. Of the three items, index 2 is "blue", which Check expects as the text.
         B->SetItemIndex(2);
       },
       [](TControl* C) {
         EXPECT_EQ(As<TComboBox>(C)->GetItemIndex(), 2);
         EXPECT_EQ(As<TComboBox>(C)->GetText(), "blue");
       }},
      {TGroupBox::StaticClass(), [](TControl* C) { C->SetCaption("Group"); }, nullptr},
      {TPanel::StaticClass(), [](TControl* C) { C->SetCaption("Panel"); As<TPanel>(C)->SetBevelOuter(bvLowered); },
       nullptr},
      {TRadioGroup::StaticClass(),
       [](TControl* C) {
         auto* G = As<TRadioGroup>(C);
         G->Items()->Add("Yes");
         G->Items()->Add("No");
         G->SetItemIndex(1);
         G->SetColumns(2);
       },
       [](TControl* C) {
         auto* G = As<TRadioGroup>(C);
         // A group with two items must have exactly two child buttons. Buttons that were streamed
         // and then made again from the items would raise the count. The ASSERT leaves only this
         // lambda, not the test.
         ASSERT_EQ(G->ControlCount(), 2);
         EXPECT_EQ(G->GetItemIndex(), 1);
         EXPECT_TRUE(G->Buttons(1)->GetChecked());
         EXPECT_FALSE(G->Buttons(0)->GetChecked());
       }},
      {TBevel::StaticClass(), [](TControl* C) { As<TBevel>(C)->SetShape(bsFrame); }, nullptr},
      {TShape::StaticClass(), [](TControl* C) { As<TShape>(C)->SetShape(stCircle); }, nullptr},
      {TStaticText::StaticClass(), [](TControl* C) { C->SetCaption("Static"); }, nullptr},
      {TScrollBar::StaticClass(),
       [](TControl* C) {
         As<TScrollBar>(C)->SetMax(50);
         As<TScrollBar>(C)->SetPosition(20);
       },
       [](TControl* C) { EXPECT_EQ(As<TScrollBar>(C)->GetPosition(), 20); }},
  };
}

}  // namespace

TEST_F(DesignFixture, EveryAllowedClassSurvivesCutPasteSaveAndLoad) {
  const std::vector<TRoundTripCase> Cases = RoundTripCases();
  // All classes are checked and registered before the first case runs, since reading form text
  // back finds a class by its registered name.
  for (const TRoundTripCase& Case : Cases) {
    ASSERT_TRUE(S()->IsClassAllowed(Case.Class)) << Case.Class->Name;
    RegisterClass(Case.Class);
  }
  for (const TRoundTripCase& Case : Cases) {
    const String Cls = Case.Class->Name;
    SCOPED_TRACE(Cls);
    // Owned by P, so FindComponent on P finds it by name below.
    auto* C = dynamic_cast<TControl*>(Case.Class->CreateComponent(P));
    ASSERT_NE(C, nullptr);
    // The name is the class name without its leading T and with a 1 added: TButton gives Button1.
    C->SetName(Cls.substr(1) + "1");
    C->SetParent(P);
    C->SetBounds(30, 40, 150, 60);
    C->SetHint("tip");
    C->SetTag(7);
    Case.Fill(C);
    S()->SetActive(true);
    const String Before = RoundTripText(S());
    // Guards the comparisons below: if the common properties were not written at all, the texts
    // could match without proving anything.
    EXPECT_NE(Before.find("Tag = 7"), String::npos) << Before;

    // Cut and pasted back: the same name is free again.
    S()->Select(C);
    S()->CutComponents();
    // The name must be free before the paste, or the pasted control could not come back under it
    // and the text would differ from Before.
    EXPECT_EQ(P->FindComponent(Cls.substr(1) + "1"), nullptr);
    S()->PasteComponents();
    ASSERT_EQ(S()->Count(), 1);
    // From here on the control is reached through the selection, which holds the pasted one. C
    // pointed to the control that was cut and is not used again.
    if (Case.Check) Case.Check(S()->Selection(0));
    EXPECT_EQ(RoundTripText(S()), Before) << "after paste";

    // Loads over the pasted control, so this also shows that a load replaces the design: a
    // leftover would appear as a second object in the text.
    TStringStream In(Before);
    S()->LoadFromStream(&In);
    auto* Loaded = dynamic_cast<TControl*>(P->FindComponent(Cls.substr(1) + "1"));
    ASSERT_NE(Loaded, nullptr);
    if (Case.Check) Case.Check(Loaded);
    EXPECT_EQ(RoundTripText(S()), Before) << "after load";
    // Empties the design so that the next case's text holds only its own control.
    S()->Clear();
  }
}

// A streamed index comes before the items it points into.
TEST_F(DesignFixture, StreamedIndexWaitsForItsItems) {
  RegisterClasses({TComboBox::StaticClass(), TRadioGroup::StaticClass()});
  // Combo and Group are the indexes expected after the load. With the two items x and y, index 1
  // is kept and selects y, while 5 ends as -1, which means no choice.
  struct {
    const char* Why;
    const char* Index;
    Integer Combo, Group;
  } Cases[] = {{"in range", "1", 1, 1}, {"past the items", "5", -1, -1}};
  for (const auto& Case : Cases) {
    const String Text = String("object Design: TKxDesignPanel\n"
                               "  object ComboBox1: TComboBox\n    ItemIndex = ") + Case.Index +
                        "\n    Items.Strings = (\n      'x'\n      'y')\n  end\n"
                        "  object RadioGroup1: TRadioGroup\n    ItemIndex = " + Case.Index +
                        "\n    Items.Strings = (\n      'x'\n      'y')\n  end\nend\n";
    TStringStream In(Text);
    // The second round loads over the first, so the -1 expected there also shows that the earlier
    // choice of 1 does not survive.
    S()->LoadFromStream(&In);
    auto* Combo = dynamic_cast<TComboBox*>(P->FindComponent("ComboBox1"));
    auto* Group = dynamic_cast<TRadioGroup*>(P->FindComponent("RadioGroup1"));
    ASSERT_NE(Combo, nullptr) << Case.Why;
    ASSERT_NE(Group, nullptr) << Case.Why;
    EXPECT_EQ(Combo->GetItemIndex(), Case.Combo) << Case.Why;
    // Index 1 must bring the text y along; with no choice the text must be empty.
    EXPECT_EQ(Combo->GetText(), Case.Combo >= 0 ? "y" : "") << Case.Why;
    EXPECT_EQ(Group->GetItemIndex(), Case.Group) << Case.Why;
    ASSERT_EQ(Group->ControlCount(), 2) << Case.Why;
    // The check mark has to follow the index: button 1 is checked for index 1 and unchecked for
    // -1.
    EXPECT_EQ(Group->Buttons(1)->GetChecked(), Case.Group == 1) << Case.Why;
  }
  // Once loaded, a wrong index is refused again.
  auto* Combo = dynamic_cast<TComboBox*>(P->FindComponent("ComboBox1"));
  // These are the controls of the last case, with two items each, so 5 is out of range. While
  // streaming, the same value gave -1 without an exception.
  EXPECT_THROW(Combo->SetItemIndex(5), EListError);
  auto* Group = dynamic_cast<TRadioGroup*>(P->FindComponent("RadioGroup1"));
  EXPECT_THROW(Group->SetItemIndex(5), EListError);
}

TEST_F(DesignFixture, EscapeStopsAtTheContainersChildren) {
  auto* Sub = Add<TPanel>(P, 20, 20, 250, 200, "Panel1");
  auto* B = Add<TButton>(Sub, 10, 10, 60, 25, "Button1");
  auto* Top = Add<TButton>(P, 300, 20, 60, 25, "Button2");
  S()->SetActive(true);
  Integer Changes = 0;
  // The handler is already set when Select(B) runs below, so the expected count of 1 means that
  // only the step made by Escape was reported and the selection made by code was not.
  S()->OnSelectionChange = [&Changes](TObject*) { ++Changes; };
  const TRect Panel = P->BoundsRect();
  S()->Select(B);
  // Simulated keys go to the focused window, so without this the first Escape would not reach the
  // design.
  FocusDesign();
  Key(VK_ESCAPE);
  ASSERT_EQ(S()->Count(), 1);
  EXPECT_EQ(S()->Selection(0), Sub);
  EXPECT_EQ(Changes, 1) << "walking up changes the selection";
  // Sub's parent is the design panel itself, so there is no further step up and the selection
  // stays.
  Key(VK_ESCAPE);
  ASSERT_EQ(S()->Count(), 1);
  EXPECT_EQ(S()->Selection(0), Sub) << "the container is never selected";
  // Keys and a drag still work on the top-level control, never on the design.
  Click(310, 30);
  Key(VK_ESCAPE);
  ASSERT_EQ(S()->Count(), 1);
  EXPECT_EQ(S()->Selection(0), Top);
  Key(VK_RIGHT, false, true);
  Key(VK_DOWN, true, false);
  Drag(310, 30, 318, 38);
  // The button starts at (300, 20, 360, 45). Ctrl+Right moves it by 1 to left 301, Shift+Down
  // makes it 1 taller, 26, and the drag adds 8 both ways: left 309, top 28, right 309 + 60 = 369,
  // bottom 28 + 26 = 54.
  EXPECT_EQ(Top->BoundsRect(), TRect(309, 28, 369, 54));
  EXPECT_EQ(P->BoundsRect(), Panel);
  // A program that selects the container itself cannot move it either.
  S()->Select(P);
  // Tries a move and then a resize; neither may change the panel's bounds.
  Key(VK_RIGHT, false, true);
  Key(VK_RIGHT, true, false);
  EXPECT_EQ(P->BoundsRect(), Panel);
}

}  // namespace rtdtest
