// Mouse gestures: trails to direction strings, the events, and the hook that
// recognises gestures drawn with the simulated mouse over a form.
#include "KxMouseGesture.h"
#include "NonVisualUtilSupport.h"
#include "win/Windows.h"

using namespace kx;
using namespace nvutiltest;

namespace {

// Feeds moves (relative steps) from (100, 100) and answers the gesture.
String NvGestureOf(TKxMouseGesture& G, std::initializer_list<std::pair<int, int>> Steps) {
  Integer X = 100, Y = 100;
  G.StartMouseGesture(X, Y);
  for (auto [Dx, Dy] : Steps) G.TrailMouseGesture(X += Dx, Y += Dy);
  return G.Gesture();
}

}  // namespace

TEST(MouseGesture, TrailsBecomeDirectionCharacters) {
  TKxMouseGesture G(nullptr);
  const struct {
    std::initializer_list<std::pair<int, int>> Steps;
    const char* Gesture;
  } Cases[] = {
      {{{6, 6}}, ""},                           // below the grid step
      {{{20, 0}, {20, 2}, {20, -3}}, "R"},      // one character for a straight stroke
      {{{20, 10}}, "3"},                        // ratio 0.5: diagonal
      {{{20, 4}}, "R"},                         // ratio 0.2: straight
      {{{-10, -10}}, "7"},                      // equal parts are diagonal
      {{{-10, 10}}, "1"}, {{{10, -10}}, "9"},
      {{{0, -20}, {0, 20}}, "UD"},
      {{{-20, 0}, {-20, 0}, {0, 30}, {-20, 1}}, "LDL"},
  };
  for (const auto& C : Cases) EXPECT_EQ(NvGestureOf(G, C.Steps), C.Gesture);
}

TEST(MouseGesture, EndFiresTheEventOfTheGesture) {
  TKxMouseGesture G(nullptr);
  std::vector<String> Fired;
  auto Log = [&](const char* Name) { return TNotifyEvent([&Fired, Name](TObject*) { Fired.push_back(Name); }); };
  G.OnMouseGestureRight = Log("right");
  G.OnMouseGestureLeftUpperEdge = Log("7");
  G.OnMouseGestureCancelled = Log("cancelled");
  NvGestureOf(G, {{30, 0}});
  G.EndMouseGesture();
  NvGestureOf(G, {{-12, -12}});
  G.EndMouseGesture();
  NvGestureOf(G, {{2, 2}});
  G.EndMouseGesture();
  NvGestureOf(G, {{30, 0}, {-30, 0}});  // "RL": no event without a custom handler
  G.EndMouseGesture();
  EXPECT_EQ(Fired, (std::vector<String>{"right", "7", "cancelled"}));

  // A custom handler takes every gesture, one-character ones too.
  Fired.clear();
  G.OnMouseGestureCustomInterpretation = [&](TObject*, const String& S) { Fired.push_back("custom " + S); };
  NvGestureOf(G, {{30, 0}, {-30, 0}});
  G.EndMouseGesture();
  NvGestureOf(G, {{30, 0}});
  G.EndMouseGesture();
  EXPECT_EQ(Fired, (std::vector<String>{"custom RL", "custom R"}));

  G.SetActive(false);
  Fired.clear();
  NvGestureOf(G, {{30, 0}});
  G.EndMouseGesture();
  EXPECT_TRUE(Fired.empty());
}

TEST(MouseGesture, SettersReplaceValuesOutOfRangeAndTheTrailLimitCounts) {
  TKxMouseGesture G(nullptr);
  G.SetGrid(5);
  G.SetTrailLimit(50);
  G.SetDelay(100);
  G.SetTrailInterval(0);
  EXPECT_EQ(G.GetGrid(), 15);
  EXPECT_EQ(G.GetTrailLimit(), 1000);
  EXPECT_EQ(G.GetDelay(), 500);
  EXPECT_EQ(G.GetTrailInterval(), 2);
  G.SetGrid(40);  // step 20
  EXPECT_EQ(NvGestureOf(G, {{15, 0}}), "");

  // Moves past the limit are no longer followed; what came before counts.
  G.SetTrailLimit(100);
  G.StartMouseGesture(0, 0);
  for (int I = 1; I <= 100; ++I) G.TrailMouseGesture(0, I * 30);
  G.TrailMouseGesture(3000, 3000);
  EXPECT_EQ(G.Gesture(), "D");
  EXPECT_FALSE(G.InProgress());
}

namespace {

class MouseGestureHookTest : public ::testing::Test {
 protected:
  void SetUp() override {
    Form.reset(CreateNewForm<TForm>(nullptr));
    Form->SetBounds(50, 50, 400, 300);
    Form->Show();
    testsupport::Pump();
  }
  void TearDown() override {
    ResetInputState();
    Form.reset();
  }
  // Draws a trail with Button held, in client points of the form.
  void Draw(std::initializer_list<std::pair<int, int>> Points, TSimButton Button = TSimButton::Right) {
    auto It = Points.begin();
    SimulateMouseDown(testsupport::At(Form.get(), It->first, It->second), Button);
    testsupport::Pump();
    for (++It; It != Points.end(); ++It) {
      SimulateMouseMove(testsupport::At(Form.get(), It->first, It->second));
      testsupport::Pump();
    }
    SimulateMouseUp(testsupport::At(Form.get(), (Points.end() - 1)->first, (Points.end() - 1)->second), Button);
    testsupport::Pump();
  }
  std::unique_ptr<TForm> Form;
};

}  // namespace

TEST_F(MouseGestureHookTest, GesturesDrawnOverTheFormsWindowsAreRecognised) {
  std::unique_ptr<TKxMouseGestureHook> Hook(new TKxMouseGestureHook(nullptr));
  ASSERT_TRUE(Hook->HookInstalled());
  std::vector<String> Seen;
  Hook->SetMouseGestureCustomInterpretation([&](TObject*, const String& S) { Seen.push_back(S); });
  Draw({{100, 100}, {140, 100}, {180, 100}, {180, 140}, {180, 180}});
  Draw({{100, 100}, {100, 60}, {60, 20}});
  EXPECT_EQ(Seen, (std::vector<String>{"RD", "U7"}));

  // Another button draws nothing until MouseButton names it.
  Draw({{100, 100}, {140, 100}}, TSimButton::Left);
  EXPECT_EQ(Seen.size(), 2u);
  Hook->SetMouseButton(mbLeft);
  Draw({{100, 100}, {60, 100}}, TSimButton::Left);
  ASSERT_EQ(Seen.size(), 3u);
  EXPECT_EQ(Seen[2], "L");

  Hook->SetActive(false);
  Draw({{100, 100}, {60, 100}}, TSimButton::Left);
  EXPECT_EQ(Seen.size(), 3u);
}

TEST_F(MouseGestureHookTest, ASecondHookFailsAndLeavesTheFirstWorking) {
  std::unique_ptr<TKxMouseGestureHook> Hook(new TKxMouseGestureHook(nullptr));
  TKxMouseGesture* Recogniser = Hook->MouseGesture();
  ASSERT_NE(Recogniser, nullptr);
  EXPECT_THROW(new TKxMouseGestureHook(nullptr), EQuillException);
  EXPECT_EQ(Hook->MouseGesture(), Recogniser);
  int Downs = 0;
  Recogniser->OnMouseGestureDown = [&](TObject*) { ++Downs; };
  Draw({{100, 100}, {100, 140}});
  EXPECT_EQ(Downs, 1) << Recogniser->Gesture();

  // A form file holding a hook component still reads: that one stays
  // without hook, and freeing it spares the working one.
  RegisterClass(TKxMouseGestureHook::StaticClass());
  auto Second = NvUtilFromText("object F: TForm\n  object G: TKxMouseGestureHook\n  end\nend\n");
  auto* G2 = dynamic_cast<TKxMouseGestureHook*>(Second->FindComponent("G"));
  ASSERT_NE(G2, nullptr);
  EXPECT_FALSE(G2->HookInstalled());
  Second.reset();
  EXPECT_EQ(Hook->MouseGesture(), Recogniser);
  Draw({{100, 100}, {100, 140}});
  EXPECT_EQ(Downs, 2);

  // Gone, a new one can be made; a hook for all threads is refused.
  Hook.reset();
  EXPECT_EQ(TKxMouseGestureHook::GetMouseGesture(), nullptr);
  EXPECT_THROW(TKxMouseGestureHook(nullptr, 0), EQuillException);
  Hook.reset(new TKxMouseGestureHook(nullptr));
  EXPECT_TRUE(Hook->HookInstalled());
}
