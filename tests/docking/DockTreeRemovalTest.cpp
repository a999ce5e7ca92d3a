// Forms leaving a dock panel in every order: closed with the grabber, dragged
// out by it, freed while hidden. The tree never keeps a zone without forms.
#include "DockTestSupport.h"

using namespace docktest;

namespace {

class DockTreeRemoval : public DockFixture {
 protected:
  void SetUp() override {
    DockFixture::SetUp();
    Panel->SetBounds(10, 10, 400, 300);
    Pump();
  }
  // A above, B beside C, C over D.
  void Nest() {
    A = Tool("A");
    B = Tool("B");
    C = Tool("C");
    D = Tool("D");
    ASSERT_TRUE(A->ManualDock(Panel, nullptr, alLeft));
    ASSERT_TRUE(B->ManualDock(Panel, A, alBottom));
    ASSERT_TRUE(C->ManualDock(Panel, B, alRight));
    ASSERT_TRUE(D->ManualDock(Panel, C, alBottom));
    Pump();
    ASSERT_EQ(Shape(), "H[A,V[B,H[C,D]]]");
  }
  void CloseByGrabber(TControl* F) {
    SimulateClick(At(Panel, F->Left() + F->Width() - 11, F->Top() - 10));
    Pump();
  }
  void DragOutByGrabber(TControl* F) {
    Drag(At(Panel, F->Left() + 12, F->Top() - 9), TPoint(900, 700));
  }
  void Free(TForm* F) {
    Tools.erase(std::find(Tools.begin(), Tools.end(), F));
    delete F;
    Pump();
  }
  TToolForm *A = nullptr, *B = nullptr, *C = nullptr, *D = nullptr;
};

TEST_F(DockTreeRemoval, AnInnerZoneEmptiedByFreeingItsHiddenFormGoesToo) {
  Nest();
  CloseByGrabber(D);
  ASSERT_FALSE(D->Visible());
  DragOutByGrabber(C);
  ASSERT_EQ(C->HostDockSite(), nullptr);
  Free(D);
  EXPECT_EQ(Shape(), "H[A,V[B]]");
  DragOutByGrabber(B);
  EXPECT_EQ(B->HostDockSite(), nullptr);
  EXPECT_EQ(Shape(), "H[A]");
  EXPECT_EQ(A->BoundsRect(), TRect(0, 18, 400, 300));
  // The panel still takes forms where the zones were.
  ASSERT_TRUE(B->ManualDock(Panel, A, alBottom));
  EXPECT_EQ(Shape(), "H[A,B]");
}

TEST_F(DockTreeRemoval, EveryOrderOfLeavingLeavesNoEmptyZone) {
  // Each step: the form and whether it is closed, dragged out or freed.
  const std::vector<std::vector<std::pair<char, char>>> Orders = {
      {{'D', 'c'}, {'C', 'f'}, {'D', 'f'}, {'B', 'd'}, {'A', 'd'}},
      {{'C', 'c'}, {'D', 'c'}, {'C', 'f'}, {'D', 'f'}, {'B', 'd'}},
      {{'B', 'c'}, {'C', 'd'}, {'B', 'f'}, {'D', 'd'}, {'A', 'f'}},
      {{'A', 'c'}, {'B', 'c'}, {'A', 'f'}, {'C', 'd'}, {'B', 'f'}, {'D', 'd'}},
  };
  for (const auto& Steps : Orders) {
    Nest();
    std::string Trace;
    for (auto [Name, Step] : Steps) {
      Trace += std::string(1, Name) + Step + " ";
      SCOPED_TRACE(Trace);
      TToolForm* F = Name == 'A' ? A : Name == 'B' ? B : Name == 'C' ? C : D;
      if (Step == 'c') CloseByGrabber(F);
      else if (Step == 'd') DragOutByGrabber(F);
      else Free(F);
      const std::string S = Shape();
      EXPECT_EQ(S.find("[]", 2), std::string::npos) << S;  // only the top may be empty
      Tree()->ResetBounds(true);
    }
    for (auto* F : std::vector<TForm*>(Tools)) Free(F);
    EXPECT_EQ(Tree()->TopZone()->ChildZones, nullptr);
  }
}

}  // namespace
