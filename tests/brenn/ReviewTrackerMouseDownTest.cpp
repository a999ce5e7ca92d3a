// The painted track bar passes every press to its OnMouseDown handler, on
// the thumb's track or off it, with either button, before the value moves.
#include <vector>

#include "BrennControlsSupport.h"
#include "KxTracker.h"

using namespace brennctl;
using namespace kx;

namespace {

struct ReviewTrackerPressTest : TBrennFormTest {
  struct TPress {
    TMouseButton Button;
    Integer X, Y;
    Integer ValueThen;
  };
  TKxTracker* T = nullptr;
  std::vector<TPress> Presses;
  std::vector<Integer> Changes;
  void SetUp() override {
    TBrennFormTest::SetUp();
    T = Add<TKxTracker>(20, 20);
    T->OnMouseDown = [this](TObject* Sender, TMouseButton B, TShiftState, Integer X, Integer Y) {
      EXPECT_EQ(Sender, T);
      Presses.push_back({B, X, Y, T->GetValue()});
    };
    T->OnChangedValue = [this](TObject*, Integer V) { Changes.push_back(V); };
    Pump();
  }
};

TEST_F(ReviewTrackerPressTest, EveryPressReachesOnMouseDown) {
  struct {
    const char* Name;
    Integer X, Y;
    TSimButton Sim;
    TMouseButton Button;
    size_t ChangesAfter;
  } Cases[] = {{"left on the track", 75, 12, TSimButton::Left, mbLeft, 1},
               {"left above the track", 75, 2, TSimButton::Left, mbLeft, 0},
               {"right on the track", 75, 12, TSimButton::Right, mbRight, 0}};
  for (const auto& C : Cases) {
    SCOPED_TRACE(C.Name);
    Presses.clear();
    Changes.clear();
    T->SetValue(10);
    Click(T, C.X, C.Y, C.Sim);
    ASSERT_EQ(Presses.size(), 1u);
    EXPECT_EQ(Presses[0].Button, C.Button);
    EXPECT_EQ(Presses[0].X, C.X);
    EXPECT_EQ(Presses[0].Y, C.Y);
    EXPECT_EQ(Presses[0].ValueThen, 10);  // the handler sees the value before the press moves it
    EXPECT_EQ(Changes.size(), C.ChangesAfter);
  }
  EXPECT_EQ(T->GetValue(), 10);
}

TEST_F(ReviewTrackerPressTest, APressStillDragsTheThumbWithAHandlerSet) {
  Down(T, 75, 12);
  EXPECT_EQ(T->GetValue(), 50);
  Move(T, 134, 12);
  Up(T, 134, 12);
  EXPECT_EQ(T->GetValue(), 99);
  ASSERT_EQ(Presses.size(), 1u);
  EXPECT_EQ(Changes, (std::vector<Integer>{50, 99}));
}

TEST_F(ReviewTrackerPressTest, AHandlerMayFreeTheBarItWasHanded) {
  bool Freed = false;
  T->OnMouseDown = [&](TObject* Sender, TMouseButton, TShiftState, Integer, Integer) {
    Freed = true;  // before the delete, which frees this handler too
    delete Sender;
  };
  Click(T, 75, 12);
  EXPECT_TRUE(Freed);
  EXPECT_TRUE(Changes.empty());
  EXPECT_EQ(F->ControlCount(), 0);
}

}  // namespace
