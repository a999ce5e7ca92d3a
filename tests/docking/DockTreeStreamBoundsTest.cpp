// Zone-tree streams made to hurt: more zones than any site holds, and sizes
// at the ends of the integer range, are refused with the layout unchanged; a
// stream at the bounds still loads.
#include "DockTestSupport.h"

#include <limits>

using namespace docktest;

namespace {

// Builds a stream record by record.
struct TStreamText {
  std::string Bytes;
  // A stream opens with the base tree's version and the top limit; with another version it would
  // be refused for that alone and no bound would be tested.
  TStreamText(Integer TopXY = 200) {
    Int(0x00040000);
    Int(TopXY);
  }
  void Int(Integer V) { Bytes.append(reinterpret_cast<const char*>(&V), 4); }
  // A record takes 20 bytes plus the name. The second flag after the limit is 1 only when the zone
  // names a form.
  void Zone(Integer Level, Byte Orientation, Integer Limit, const std::string& Name = "", Integer VisibleSize = 0) {
    Int(Level);
    Bytes.push_back(char(Orientation));
    Int(Limit);
    Bytes += {char(1), char(Name.empty() ? 0 : 1)};
    Int(VisibleSize);
    Bytes.push_back(char(1));
    Int(Integer(Name.size()));
    Bytes += Name;
  }
  void Load(TKxDockTree* Tree) {
    TMemoryStream S;
    S.WriteBuffer(Bytes.data(), Int64(Bytes.size()));
    // Writing leaves the position at the end, so loading needs the rewind.
    S.SetPosition(0);
    Tree->LoadFromStream(&S);
  }
};

// One root over Count nameless leaves with limits 0 to Count - 1. With 5000 the largest limit is
// 4999, which is no extreme value, so the count is what gets the stream refused.
TStreamText Siblings(int Count) {
  TStreamText T;
  T.Zone(0, 1, 300);
  for (int I = 0; I < Count; ++I) T.Zone(1, 0, I);
  T.Int(-1);
  return T;
}

// Orientation 2 puts A and B side by side, and B ends at 300. Each parameter is one field that a
// case can push to an extreme while the others stay valid.
TStreamText TwoForms(Integer TopXY, Integer RootLimit, Integer LimitA, Integer SizeB) {
  TStreamText T(TopXY);
  T.Zone(0, 2, RootLimit);
  T.Zone(1, 0, LimitA, "A");
  T.Zone(1, 0, 300, "B", SizeB);
  T.Int(-1);
  return T;
}

class DockTreeStreamBounds : public DockFixture {};

TEST_F(DockTreeStreamBounds, OversizedStreamsAreRefusedAndTheLayoutStays) {
  auto* A = Tool("A");
  auto* B = Tool("B");
  ASSERT_TRUE(A->ManualDock(Panel, nullptr, alLeft));
  ASSERT_TRUE(B->ManualDock(Panel, nullptr, alRight));
  const std::string Before = Shape();
  const TRect AR = A->BoundsRect();
  const Integer Big = std::numeric_limits<Integer>::max(), Small = std::numeric_limits<Integer>::min();
  const std::vector<std::pair<const char*, TStreamText>> Cases = {
      {"more zones than a site holds", Siblings(5000)},
      {"top size at the integer end", TwoForms(Big, 200, 150, 0)},
      {"root limit at the integer end", TwoForms(300, Small, 150, 0)},
      {"zone limit at the integer end", TwoForms(300, 200, Big, 0)},
      {"visible size at the integer end", TwoForms(300, 200, 150, Small)},
  };
  for (const auto& [Title, Stream] : Cases) {
    SCOPED_TRACE(Title);
    // Load is not const, so the const case is copied first.
    TStreamText T = Stream;
    EXPECT_THROW(T.Load(Tree()), EKxDockError);
    EXPECT_EQ(Shape(), Before);
    EXPECT_EQ(A->BoundsRect(), AR);
  }
  // Within the bounds the same shapes load.
  for (auto* F : {A, B}) ASSERT_TRUE(F->ManualDock(nullptr));
  TStreamText Fine = TwoForms(300, 200, 150, 0);
  Fine.Load(Tree());
  EXPECT_EQ(Shape(), "V[A,B]");
  // These leaves name no form, so a count of exactly 4000 also shows that the zones of A and B
  // were replaced.
  Siblings(4000).Load(Tree());
  EXPECT_EQ(Tree()->TopZone()->ChildCount(), 4000);
}

}  // namespace
