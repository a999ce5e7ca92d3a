// Zone-tree streams whose structure is wrong: a form named by the top or an
// inner zone, a form kept outside the site, limits beyond any window. Each
// is refused with the layout unchanged; zones of forms that are gone leave
// no empty inner zone behind.
#include "DockTestSupport.h"

using namespace docktest;

namespace {

// A stream written record by record.
struct TShapeStream {
  std::string Bytes;
  explicit TShapeStream(Integer TopXY = 300) {
    Int(0x00040000);
    Int(TopXY);
  }
  TShapeStream& Int(Integer V) {
    Bytes.append(reinterpret_cast<const char*>(&V), 4);
    return *this;
  }
  TShapeStream& Zone(Integer Level, Byte Orientation, Integer Limit, const std::string& Name = "", bool Inside = true) {
    Int(Level);
    Bytes.push_back(char(Orientation));
    Int(Limit);
    Bytes += {char(1), char(Name.empty() ? 0 : 1)};
    Int(0);
    Bytes.push_back(char(Inside ? 1 : 0));
    Int(Integer(Name.size()));
    Bytes += Name;
    return *this;
  }
  TShapeStream& End() { return Int(-1); }
  void Load(TKxDockTree* Tree) const {
    TMemoryStream S;
    S.WriteBuffer(Bytes.data(), Int64(Bytes.size()));
    S.SetPosition(0);
    Tree->LoadFromStream(&S);
  }
};

class DockTreeStreamShape : public DockFixture {};

TEST_F(DockTreeStreamShape, StreamsOfAWrongShapeAreRefusedAndTheLayoutStays) {
  auto* A = Tool("A");
  auto* B = Tool("B");
  auto* C = Tool("C");
  ASSERT_TRUE(A->ManualDock(Panel, nullptr, alLeft));
  ASSERT_TRUE(B->ManualDock(Panel, nullptr, alRight));
  const std::string Before = Shape();
  const TRect AR = A->BoundsRect();
  const struct {
    const char* What;
    TShapeStream Stream;
  } Cases[] = {
      {"a top zone naming a form", TShapeStream().Zone(0, 2, 200, "C").Zone(1, 0, 150, "A").End()},
      {"an inner zone naming a form",
       TShapeStream().Zone(0, 2, 200).Zone(1, 1, 150, "C").Zone(2, 0, 100, "A").Zone(1, 0, 300, "B").End()},
      {"a floating form kept outside the site",
       TShapeStream().Zone(0, 2, 200).Zone(1, 0, 150, "C", false).Zone(1, 0, 300, "A").End()},
      {"a limit far outside any site", TShapeStream().Zone(0, 2, 200).Zone(1, 0, 100000, "A").End()},
      {"a negative limit", TShapeStream().Zone(0, 2, 200).Zone(1, 0, -50, "A").Zone(1, 0, 300, "B").End()},
      {"a site larger than any window", TShapeStream(9000).Zone(0, 2, 200).Zone(1, 0, 150, "A").End()},
  };
  for (const auto& Case : Cases) {
    SCOPED_TRACE(Case.What);
    EXPECT_THROW(Case.Stream.Load(Tree()), EKxDockError);
    EXPECT_EQ(Shape(), Before);
    EXPECT_EQ(A->BoundsRect(), AR);
    EXPECT_EQ(C->HostDockSite(), nullptr);
  }
  // The form a refused stream named is freed: nothing in the tree holds it.
  Tools.erase(std::find(Tools.begin(), Tools.end(), C));
  delete C;
  Pump();
  Tree()->ResetBounds(true);
  Tree()->UpdateAll();
  // The largest limits still load.
  for (auto* F : {A, B}) ASSERT_TRUE(F->ManualDock(nullptr));
  TShapeStream(8192).Zone(0, 2, 8192).Zone(1, 0, 150, "A").Zone(1, 0, 8192, "B").End().Load(Tree());
  EXPECT_EQ(Shape(), "V[A,B]");
}

TEST_F(DockTreeStreamShape, ZonesOfFormsThatAreGoneLeaveNoEmptyInnerZone) {
  auto* A = Tool("A");
  auto* B = Tool("B");
  TShapeStream()
      .Zone(0, 2, 200)
      .Zone(1, 0, 100, "A")
      .Zone(1, 1, 200)
      .Zone(2, 0, 100, "Gone1")
      .Zone(2, 0, 200, "Gone2")
      .Zone(1, 0, 300, "B")
      .End()
      .Load(Tree());
  EXPECT_EQ(Shape(), "V[A,B]");
  // Both leave by their grabbers: no walk meets a zone without children.
  for (auto* F : {A, B}) {
    Drag(At(Panel, F->Left() + 12, F->Top() - 9), TPoint(900, 700));
    EXPECT_EQ(F->HostDockSite(), nullptr);
  }
  EXPECT_EQ(Tree()->TopZone()->ChildZones, nullptr);
}

}  // namespace
