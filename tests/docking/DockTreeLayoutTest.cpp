// Zone-tree structure and geometry: docking, removing, hiding, showing and
// resizing, checked against the zone shape and the controls' bounds.
#include "DockTestSupport.h"

using namespace docktest;

namespace {

class DockTreeLayout : public DockFixture {
 protected:
  void SetUp() override {
    DockFixture::SetUp();
    A = Tool("A");
    B = Tool("B");
    C = Tool("C");
  }
  TForm *A = nullptr, *B = nullptr, *C = nullptr;
};

struct TDockStep {
  const char* Name;
  TAlign Align;
  const char* DropOn;  // nullptr: none
};

struct TLayoutCase {
  const char* Title;
  std::vector<TDockStep> Steps;
  const char* Shape;
  std::vector<std::pair<const char*, TRect>> Bounds;
};

TEST_F(DockTreeLayout, DockingBuildsTheZoneShapeAndPlacesEveryForm) {
  // Panel client 300 x 200; the grabber strip (18) sits on top of every zone
  // and the splitter (4) ends every zone that has a visible one after it.
  const std::vector<TLayoutCase> Cases = {
      {"first fills the site", {{"A", alLeft, nullptr}}, "N[A]", {{"A", TRect(0, 18, 300, 200)}}},
      {"bottom goes after", {{"A", alLeft, nullptr}, {"B", alBottom, nullptr}}, "H[A,B]",
       {{"A", TRect(0, 18, 300, 96)}, {"B", TRect(0, 118, 300, 200)}}},
      {"top goes before", {{"A", alLeft, nullptr}, {"B", alTop, nullptr}}, "H[B,A]",
       {{"B", TRect(0, 18, 300, 96)}, {"A", TRect(0, 118, 300, 200)}}},
      {"none and client act as right", {{"A", alLeft, nullptr}, {"B", alNone, nullptr}, {"C", alClient, nullptr}},
       "V[A,B,C]", {{"A", TRect(0, 18, 96, 200)}, {"B", TRect(100, 18, 196, 200)}, {"C", TRect(200, 18, 300, 200)}}},
      {"across a horizontal parent wraps the drop zone",
       {{"A", alLeft, nullptr}, {"B", alBottom, nullptr}, {"C", alLeft, "B"}}, "H[A,V[C,B]]",
       {{"A", TRect(0, 18, 300, 96)}, {"C", TRect(0, 118, 146, 200)}, {"B", TRect(150, 118, 300, 200)}}},
      {"across the root makes a new root", {{"A", alLeft, nullptr}, {"B", alBottom, nullptr}, {"C", alRight, nullptr}},
       "V[H[A,B],C]", {}},
  };
  for (const auto& Case : Cases) {
    SCOPED_TRACE(Case.Title);
    for (const auto& S : Case.Steps) {
      TControl* Drop = nullptr;
      for (auto* T : Tools)
        if (S.DropOn && T->GetName() == S.DropOn) Drop = T;
      TForm* F = S.Name[0] == 'A' ? A : S.Name[0] == 'B' ? B : C;
      ASSERT_TRUE(F->ManualDock(Panel, Drop, S.Align));
    }
    EXPECT_EQ(Shape(), Case.Shape);
    for (const auto& [Name, R] : Case.Bounds) {
      TForm* F = Name[0] == 'A' ? A : Name[0] == 'B' ? B : C;
      EXPECT_EQ(F->BoundsRect(), R) << Name;
      EXPECT_EQ(F->Parent(), Panel);
    }
    for (TForm* F : {A, B, C})
      if (F->HostDockSite()) {
        ASSERT_TRUE(F->ManualDock(nullptr));
      }
    EXPECT_EQ(Panel->DockClientCount(), 0);
  }
}

TEST_F(DockTreeLayout, SharingALengthGivesTheRemainderToTheLastChild) {
  struct {
    Integer Width;
    Integer Forms;
    std::vector<Integer> Limits;
  } Cases[] = {{300, 3, {100, 200, 300}}, {100, 3, {33, 66, 100}}, {10, 4, {2, 4, 6, 8}}};
  TForm* D = Tool("D");
  for (const auto& Case : Cases) {
    Panel->SetWidth(Case.Width);
    TForm* Forms[] = {A, B, C, D};
    for (Integer I = 0; I < Case.Forms; ++I) ASSERT_TRUE(Forms[I]->ManualDock(Panel, nullptr, alRight));
    Tree()->TopZone()->ResetChildren(nullptr);
    std::vector<Integer> Limits;
    for (auto* Z = Tree()->TopZone()->ChildZones; Z; Z = Z->NextSibling) Limits.push_back(Z->ZoneLimit);
    EXPECT_EQ(Limits, Case.Limits) << Case.Width << "/" << Case.Forms;
    for (Integer I = 0; I < Case.Forms; ++I) ASSERT_TRUE(Forms[I]->ManualDock(nullptr));
  }
}

TEST_F(DockTreeLayout, RemovingCollapsesTheTree) {
  ASSERT_TRUE(A->ManualDock(Panel, nullptr, alLeft));
  ASSERT_TRUE(B->ManualDock(Panel, nullptr, alBottom));
  // One of two under the top zone: the other is stretched over the site.
  ASSERT_TRUE(B->ManualDock(nullptr));
  EXPECT_EQ(Shape(), "H[A]");
  EXPECT_EQ(A->BoundsRect(), TRect(0, 18, 300, 200));
  EXPECT_EQ(B->Parent(), nullptr);
  EXPECT_TRUE(B->Floating());

  // One of two under an inner zone: the inner zone becomes a leaf.
  ASSERT_TRUE(B->ManualDock(Panel, nullptr, alBottom));
  ASSERT_TRUE(C->ManualDock(Panel, B, alLeft));
  ASSERT_EQ(Shape(), "H[A,V[C,B]]");
  ASSERT_TRUE(C->ManualDock(nullptr));
  EXPECT_EQ(Shape(), "H[A,B]");
  EXPECT_EQ(B->BoundsRect(), TRect(0, 118, 300, 200));
  // Freeing a docked form takes its zone along.
  delete B;
  Tools.erase(std::find(Tools.begin(), Tools.end(), B));
  EXPECT_EQ(Shape(), "H[A]");
}

TEST_F(DockTreeLayout, HidingAndShowingKeepsThePlace) {
  ASSERT_TRUE(A->ManualDock(Panel, nullptr, alLeft));
  ASSERT_TRUE(B->ManualDock(Panel, nullptr, alBottom));
  ASSERT_TRUE(C->ManualDock(Panel, B, alLeft));
  // Hiding the only visible zone of an inner zone hides the inner zone too.
  B->Hide();
  EXPECT_EQ(Shape(), "H[A,V[C,B-]]");
  C->Hide();
  EXPECT_EQ(Shape(), "H[A,V[C-,B-]-]");
  EXPECT_EQ(A->BoundsRect(), TRect(0, 18, 300, 200));
  EXPECT_EQ(Tree()->TopZone()->ChildZones->NextSibling->LastVisibleChildZone(), nullptr);
  C->Show();
  EXPECT_EQ(Shape(), "H[A,V[C,B-]]");
  EXPECT_EQ(C->BoundsRect(), TRect(0, 118, 300, 200));
  B->Show();
  EXPECT_EQ(Shape(), "H[A,V[C,B]]");
  EXPECT_EQ(B->Left(), 150);

  // Show one alone, then hide one alone.
  Tree()->ShowSingleControl(A);
  EXPECT_TRUE(A->Visible());
  EXPECT_FALSE(B->Visible());
  EXPECT_FALSE(C->Visible());
  EXPECT_EQ(A->BoundsRect(), TRect(0, 18, 300, 200));
  Tree()->HideSingleControl(A);
  EXPECT_FALSE(A->Visible());
  EXPECT_TRUE(B->Visible());
  EXPECT_TRUE(C->Visible());
}

TEST_F(DockTreeLayout, GrowingTheSiteMovesOnlyTheLastZone) {
  for (TForm* F : {A, B, C}) ASSERT_TRUE(F->ManualDock(Panel, nullptr, alRight));
  ASSERT_EQ(A->BoundsRect(), TRect(0, 18, 96, 200));
  Panel->SetWidth(420);
  EXPECT_EQ(A->BoundsRect(), TRect(0, 18, 96, 200));
  EXPECT_EQ(B->BoundsRect(), TRect(100, 18, 196, 200));
  EXPECT_EQ(C->BoundsRect(), TRect(200, 18, 420, 200));
  Panel->SetHeight(150);
  EXPECT_EQ(C->BoundsRect(), TRect(200, 18, 420, 150));
}

TEST_F(DockTreeLayout, ClientLimitsSkipHiddenZonesAtTheStart) {
  for (TForm* F : {A, B, C}) ASSERT_TRUE(F->ManualDock(Panel, nullptr, alRight));
  // Zones end at 100, 200 and 300: the limits are the first and the last
  // splitter.
  EXPECT_EQ(Tree()->GetDockClientLimit(doVertical, true), 100);
  EXPECT_EQ(Tree()->GetDockClientLimit(doVertical, false), 200);
  // With the first zone hidden, B spans 0..200 and C 200..300.
  A->Hide();
  EXPECT_EQ(Tree()->TopZone()->LastVisibleChildZone(), nullptr);
  EXPECT_EQ(Tree()->GetDockClientLimit(doVertical, true), C->Left());
}

TEST_F(DockTreeLayout, TheSideOfAClientFollowsItsBoundsAgainstTheDropControl) {
  const struct {
    TRect Client, Drop;
    TAlign Align;
  } Cases[] = {
      {TRect(0, 0, 100, 40), TRect(0, 20, 100, 100), alTop},
      {TRect(0, 0, 40, 100), TRect(20, 0, 100, 100), alLeft},
      {TRect(0, 60, 100, 120), TRect(0, 0, 100, 100), alBottom},
      {TRect(60, 0, 120, 100), TRect(0, 0, 100, 100), alRight},
  };
  for (const auto& C : Cases) {
    A->SetBoundsRect(C.Client);
    B->SetBoundsRect(C.Drop);
    TControl* Drop = B;
    EXPECT_EQ(Tree()->GetDockAlign(A, Drop), C.Align) << int(C.Align);
  }
  TControl* None = nullptr;
  EXPECT_EQ(Tree()->GetDockAlign(A, None), alRight);
}

TEST_F(DockTreeLayout, ControlQueryListsTheDockedForms) {
  for (TForm* F : {A, B, C}) ASSERT_TRUE(F->ManualDock(Panel, nullptr, alRight));
  C->Hide();
  TList L;
  L.Add(this);  // cleared first
  Tree()->ControlQuery(Panel, &L);
  ASSERT_EQ(L.Count(), 3);
  EXPECT_EQ(L[0], static_cast<void*>(A));
  EXPECT_EQ(L[2], static_cast<void*>(C));
  EXPECT_THROW(Tree()->ControlQuery(Panel, nullptr), EAssertionFailed);
}

TEST_F(DockTreeLayout, WalksAndLookupsFollowTheLinks) {
  ASSERT_TRUE(A->ManualDock(Panel, nullptr, alLeft));
  ASSERT_TRUE(B->ManualDock(Panel, nullptr, alBottom));
  ASSERT_TRUE(C->ManualDock(Panel, B, alLeft));
  TKxDockZone* Top = Tree()->TopZone();
  TKxDockZone* ZA = Top->ChildZones;
  EXPECT_EQ(Tree()->FindControlZone(A), ZA);
  Integer Level = -1;
  EXPECT_EQ(Tree()->FindControlZoneAndLevel(B, Level), Tree()->FindControlZone(B));
  EXPECT_EQ(Level, 2);
  EXPECT_EQ(Top->ChildTotal(), 4);
  EXPECT_EQ(ZA->VisibleNextSiblingTotal(), 3);
  // A hidden zone is found only when asked for.
  C->Hide();
  EXPECT_EQ(Tree()->FindControlZone(C), nullptr);
  EXPECT_NE(Tree()->FindControlZone(C, true), nullptr);
  EXPECT_TRUE(Tree()->HasZoneWithControl(C));
  // Removing a zone that holds no control is refused and changes nothing.
  EXPECT_THROW(Tree()->RemoveZone(Top), EKxDockError);
  EXPECT_THROW(Tree()->RemoveZone(nullptr), EKxDockError);
  EXPECT_EQ(Shape(), "H[A,V[C-,B]]");
  // Frame rectangles, and the site size of a panel that is not on a side.
  EXPECT_EQ(Tree()->GetFrameRect(A), TRect(0, 0, 300, 96));
  EXPECT_THROW(Tree()->GetFrameRect(nullptr), EKxDockError);
  EXPECT_THROW(Tree()->GetDockSiteSize(), EKxDockError);
  Panel->SetAlign(alLeft);
  EXPECT_EQ(Tree()->GetDockSiteSize(), Panel->Width());
}

}  // namespace
