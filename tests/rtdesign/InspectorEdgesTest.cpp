// The inspector driven at the edges a user reaches: amounts typed at the
// very ends of their range, Backspace on rows that take only list entries
// and whose empty text means nothing, the controls of another form freed
// under an open edit, many rows cleared, and the program ending with an
// inspector still alive.
#include <chrono>
#include <memory>

#include "InspectorControlSupport.h"
#include "KxInspector.sources.h"

namespace insptest::edges {

// A published amount of money.
class TEdgeAmounts : public TComponent {
  VCL_DECLARE_CLASS(TEdgeAmounts, TComponent)
 public:
  using TComponent::TComponent;
  Currency GetPrice() const { return FPrice; }
  void SetPrice(Currency V) { FPrice = V; }

 private:
  Currency FPrice = Currency(5);
};
VCL_CLASS_EX(TEdgeAmounts, TComponent, nullptr,
             { Published<TEdgeAmounts>(Rec).Prop("Price", &TEdgeAmounts::GetPrice, &TEdgeAmounts::SetPrice); })

class InspectorEdges : public TypedInspectorUiFixture {};

// The range error names the ends of the range; typing those very ends (or
// anything in the last few ten-thousandths) must be taken.
TEST_F(InspectorEdges, AmountsAtTheVeryEndsOfTheirRangeAreTaken) {
  auto* Thing = new TEdgeAmounts(Form);
  Insp->AddComponent(Thing, "Thing", true);
  Int64 Comp = 0;
  ASSERT_TRUE(TKxInspectorVarData::New(Insp->GetRoot(), "Comp", TypeInfoComp(), &Comp));
  Pump();
  struct Case {
    const char* Row;
    const char* Typed;
    bool Taken;
    Int64 Stored;  // scaled for amounts
  };
  const Case Cases[] = {
      {"Price", "922337203685477.5807", true, INT64_MAX},
      {"Price", "-922337203685477.5808", true, INT64_MIN},
      {"Price", "922337203685477.58", true, 9223372036854775800},
      {"Price", "922337203685477.5808", false, 0},
      {"Comp", "9223372036854775807", true, INT64_MAX},
      {"Comp", "-9223372036854775808", true, INT64_MIN},
      {"Comp", "9223372036854775808", false, 0},
  };
  for (const Case& C : Cases) {
    SCOPED_TRACE(String(C.Row) + " " + C.Typed);
    Errors.clear();
    Thing->SetPrice(Currency(5));
    Comp = 7;
    Row(C.Row)->InvalidateItem();
    PickRow(C.Row);
    Editor()->SelectAll();
    Type(C.Typed);
    Key(VK_RETURN);
    const String Row = C.Row;
    if (!C.Taken) {
      ASSERT_EQ(Errors.size(), 1u);
      EXPECT_EQ(Errors[0].find("Value must be between"), 0u) << Errors[0];
      EXPECT_EQ(Row == "Comp" ? Comp : Thing->GetPrice().Value, Row == "Comp" ? 7 : 50000);
      continue;
    }
    EXPECT_TRUE(Errors.empty()) << Errors.front();
    EXPECT_EQ(Row == "Comp" ? Comp : Thing->GetPrice().Value, C.Stored);
  }
}

// Rows that take only entries of their list, and for which the empty text
// is no value: Backspace and Delete change nothing, and walking on writes
// nothing and raises nothing.
TEST_F(InspectorEdges, BackspaceOnAListRowWhoseEmptyTextMeansNothing) {
  Inspect(Button);
  Row("Anchors")->SetExpanded(true);
  Pump();
  for (const char* Name : {"Enabled", "BiDiMode", "akLeft"}) {
    for (Integer VK : {VK_BACK, VK_DELETE}) {
      SCOPED_TRACE(String(Name) + (VK == VK_BACK ? " Backspace" : " Delete"));
      Errors.clear();
      PickRow(Name);
      const String Shown = Editor()->GetText();
      Key(VK);
      EXPECT_EQ(Editor()->GetText(), Shown) << "typed keys do not change a list row's text";
      Key(VK_DOWN);
      EXPECT_TRUE(Errors.empty()) << Errors.front();
      EXPECT_NE(Insp->GetSelected(), Row(Name)) << "the selection moved on";
    }
  }
  EXPECT_TRUE(Button->GetEnabled());
  EXPECT_EQ(Button->GetBiDiMode(), bdLeftToRight);
  EXPECT_TRUE(Button->GetAnchors().Contains(akLeft));
}

// The inspector on its own form, the inspected label and the edit it refers
// to on another: freeing that form while a member row of the edit holds
// typed text ends nothing and writes nowhere; the rows stay usable.
TEST_F(InspectorEdges, AnotherFormFreedWhileAMemberRowOfItsControlIsEdited) {
  TForm* Other = CreateNewForm<TForm>(nullptr);
  Other->SetBounds(700, 100, 300, 300);
  auto* Label = new TLabel(Other);
  Label->SetName("Label1");
  Label->SetParent(Other);
  auto* Target = new TEdit(Other);
  Target->SetName("Target");
  Target->SetParent(Other);
  Label->SetFocusControl(Target);
  Other->Show();
  Insp->AddComponent(Label, "Label", true);
  Pump();
  TKxCustomInspectorItem* Ref = Row("FocusControl");
  ASSERT_NE(Ref, nullptr);
  Ref->SetExpanded(true);
  Pump();
  TKxCustomInspectorItem* Member = nullptr;
  for (Integer M = 0; M < Ref->GetCount(); ++M)
    if (Ref->GetItems(M)->GetDisplayName() == "Hint") Member = Ref->GetItems(M);
  ASSERT_NE(Member, nullptr);
  Insp->SetSelected(Member);
  Shoot();
  Click(NameAt(Insp->GetSelectedIndex()));
  ASSERT_EQ(Insp->GetSelected(), Member);
  Type("typed");
  delete Other;
  Pump();
  Shoot();
  Key(VK_DOWN);
  Key(VK_UP);
  Click(NameAt(0));
  EXPECT_TRUE(Errors.empty()) << Errors.front();
}

// Clearing the rows of many buttons (with their set-member rows) leaves no
// row behind, and the inspector builds them again (how the time grows with
// the count is measured in bench/InspectorVsListBoxBench.cpp).
TEST_F(InspectorEdges, ClearingManyButtonsLeavesNoRows) {
  std::vector<std::unique_ptr<TButton>> Buttons;
  for (Integer I = 0; I < 300; ++I) Buttons.push_back(std::make_unique<TButton>(nullptr));
  Integer Rows = -1;
  for (int Round = 0; Round < 2; ++Round) {
    Insp->BeginUpdate();
    for (auto& B : Buttons) TKxInspectorPropData::New(Insp->GetRoot(), B.get(), tkProperties);
    Insp->EndUpdate();
    EXPECT_GE(Insp->GetRoot()->GetCount(), 300);
    if (Round == 1) {
      EXPECT_EQ(Insp->GetRoot()->GetCount(), Rows);
    }
    Rows = Insp->GetRoot()->GetCount();
    Insp->GetRoot()->Clear();
    EXPECT_EQ(Insp->GetRoot()->GetCount(), 0);
    Pump();
  }
}

// The program ends (statics going in their order) while a form with an
// inspector showing member rows is still alive.
TEST(InspectorExit, TheProgramEndsWithAnInspectorAlive) {
  EXPECT_EXIT(
      {
        TForm* F = CreateNewForm<TForm>(nullptr);
        auto* I = new TKxInspector(F);
        I->SetParent(F);
        I->SetBounds(0, 0, 300, 300);
        auto* L = new TLabel(F);
        L->SetParent(F);
        auto* E = new TEdit(F);
        E->SetParent(F);
        L->SetFocusControl(E);
        F->Show();
        I->AddComponent(L, "L", true);
        Pump();
        I->SetSelectedIndex(3);
        Pump();
        std::exit(0);
      },
      ::testing::ExitedWithCode(0), "");
}

}  // namespace insptest::edges
