// The painted track bar dragged with the mouse, and the sticky note moved
// and sized through its frame's grips, its text and colour dialogs.
#include <vector>

#include "BrennControlsSupport.h"
#include "KxSticker.h"
#include "KxTracker.h"
#include "vcl/Dialogs.h"
#include "vcl/StdCtrls.h"

using namespace brennctl;
using namespace kx;

namespace {

// ---------------------------------------------------------------------------
// The track bar
// ---------------------------------------------------------------------------
struct TrackerTest : TBrennFormTest {
  TKxTracker* T = nullptr;
  std::vector<Integer> Changes;
  void SetUp() override {
    TBrennFormTest::SetUp();
    T = Add<TKxTracker>(20, 20);
    T->OnChangedValue = [this](TObject*, Integer V) { Changes.push_back(V); };
    Pump();
  }
};

TEST_F(TrackerTest, TheDefaultGeometry) {
  EXPECT_EQ(T->Width(), 150);
  EXPECT_EQ(T->Height(), 24);
  EXPECT_EQ(T->ThumbMin(), 15);
  EXPECT_EQ(T->ThumbMax(), 135);
  EXPECT_EQ(T->TrackRect(), TRect(15, 9, 135, 15));
  EXPECT_EQ(T->HitRect(), TRect(15, 4, 135, 20));
  EXPECT_EQ(T->ThumbRect(), TRect(5, 4, 25, 20));
  struct {
    const char* Name;
    Int64 Default;
  } Cases[] = {{"Minimum", 0},     {"Maximum", 100},       {"Value", 0},           {"BackColor", 0xC0C0C0},
               {"TrackColor", 0x808080}, {"ThumbColor", 0xC0C0C0}, {"ThumbWidth", 20}, {"ThumbHeight", 16},
               {"TrackHeight", 6}, {"ShowCaption", 1},     {"TrackBorder", 1},     {"ThumbBorder", 0},
               {"BackBorder", 0},  {"CaptionBold", 0},     {"Orientation", ktbHorizontal},
               {"Width", 150},     {"Height", 24}};
  for (const auto& C : Cases) {
    SCOPED_TRACE(C.Name);
    PPropInfo P = GetPropInfo(T, C.Name);
    ASSERT_NE(P, nullptr);
    EXPECT_EQ(P->Default, C.Default);
    EXPECT_EQ(GetOrdProp(T, P), C.Default);
  }
}

TEST_F(TrackerTest, APressSetsTheValueOfItsPosition) {
  struct {
    Integer X, Value;
  } Cases[] = {{75, 50}, {18, 2}, {16, 1}, {134, 99}, {15, 0}};  // 2.5 rounds to even
  for (const auto& C : Cases) {
    SCOPED_TRACE(C.X);
    Changes.clear();
    Click(T, C.X, 12);
    EXPECT_EQ(T->GetValue(), C.Value);
    ASSERT_EQ(Changes.size(), 1u);
    EXPECT_EQ(Changes[0], C.Value);
  }
  Changes.clear();
  Click(T, 75, 2);  // above the hit rectangle
  EXPECT_EQ(T->GetValue(), 0);
  EXPECT_TRUE(Changes.empty());
  Click(T, 75, 12, TSimButton::Right);
  EXPECT_TRUE(Changes.empty());
}

TEST_F(TrackerTest, DraggingPastTheEndsGivesTheLimits) {
  Down(T, 75, 12);
  Move(T, 300, 12);
  EXPECT_EQ(T->GetValue(), 100);
  Move(T, -50, 30);
  EXPECT_EQ(T->GetValue(), 0);
  Move(T, 75, 30);
  EXPECT_EQ(T->GetValue(), 50);
  Up(T, 75, 30);
  const size_t Fired = Changes.size();
  EXPECT_EQ(Fired, 4u);  // the press and every move
  Move(T, 100, 12);      // released: no drag
  EXPECT_EQ(T->GetValue(), 50);
  EXPECT_EQ(Changes.size(), Fired);
}

TEST_F(TrackerTest, ValuesAndRangesSetInCode) {
  T->SetValue(33);
  EXPECT_EQ(T->ThumbPosition(), 55);
  T->SetValue(150);
  EXPECT_EQ(T->GetValue(), 33);
  T->SetMaximum(-5);
  EXPECT_EQ(T->GetMaximum(), 100);
  T->SetMaximum(20);
  EXPECT_EQ(T->GetValue(), 20);
  T->SetMinimum(30);
  EXPECT_EQ(T->GetMinimum(), 0);
  EXPECT_TRUE(Changes.empty());  // code never fires the event
  // A new size keeps the value and moves the thumb.
  T->SetBounds(20, 20, 250, 24);
  Pump();
  EXPECT_EQ(T->ThumbMax(), 235);
  EXPECT_EQ(T->ThumbPosition(), 235);
}

TEST_F(TrackerTest, TheTrackCanShowTheValueInItsColour) {
  T->SetMaximum(100);
  T->SetMinimum(50);
  T->SetValue(75);
  T->SetTrackPositionColored(true);
  T->SetShowCaption(false);
  EXPECT_EQ(PixelOf(T, 120, 12), TColor(0x404040));
  T->SetTrackPositionColored(false);
  EXPECT_EQ(PixelOf(T, 120, 12), TColor(0x808080));
}

TEST_F(TrackerTest, VerticalBarsAndBarsWithNoTrackLength) {
  T->SetBounds(20, 20, 24, 150);
  T->SetOrientation(ktbVertical);
  Pump();
  EXPECT_EQ(T->ThumbMin(), 13);
  Click(T, 12, 75);
  EXPECT_EQ(T->GetValue(), 50);
  // Made too short for its thumb during a drag: one value, and no division
  // by nothing.
  Down(T, 12, 75);
  T->SetBounds(20, 20, 24, 26);
  Pump();
  Move(T, 12, 13);
  Up(T, 12, 13);
  EXPECT_EQ(T->GetValue(), 0);
}

// ---------------------------------------------------------------------------
// The sticky note
// ---------------------------------------------------------------------------
struct StickerTest : TBrennFormTest {
  TKxSticker* S = nullptr;
  void SetUp() override {
    TBrennFormTest::SetUp();
    S = Add<TKxSticker>(100, 100);
    S->SetName("Note");
    Pump();
  }
  void TearDown() override {
    Application->SetModalHook(nullptr);
    ClearDialogAnswers();
    TBrennFormTest::TearDown();
  }
  TKxStickSizer* Sizer() {
    for (Integer I = 0; I < F->ControlCount(); ++I)
      if (auto* Z = dynamic_cast<TKxStickSizer*>(F->Controls(I))) return Z;
    return nullptr;
  }
  // A drag by screen points fixed at its start: the frame moves under the mouse.
  void Drag(TControl* C, TPoint From, TPoint To) {
    const TPoint A = At(C, From.X, From.Y), B = At(C, To.X, To.Y);
    AdvanceTickCount(2000);
    SimulateMouseDown(A);
    Pump();
    SimulateMouseMove(TPoint((A.X + B.X) / 2, (A.Y + B.Y) / 2));
    Pump();
    SimulateMouseMove(B);
    Pump();
    SimulateMouseUp(B);
    Pump();
  }
};

TEST_F(StickerTest, ThePressAboveTheFirstThirdFramesTheNote) {
  EXPECT_EQ(S->Width(), 65);
  EXPECT_EQ(S->GetStickColor(), TColor(0x00FFFF));
  EXPECT_EQ(GetPropInfo(S, "StickColor")->Default, 0x00FFFF);
  Click(S, 17, 10);  // right of the painted strip, inside the 20-pixel zone
  TKxStickSizer* Z = Sizer();
  ASSERT_NE(Z, nullptr);
  EXPECT_EQ(Z->Control(), S);
  EXPECT_EQ(Z->BoundsRect(), TRect(98, 98, 167, 167));
  EXPECT_TRUE(Z->Focused());
  // A press right of the zones makes none; a right press neither.
  delete Z;
  Click(S, 30, 10);
  Click(S, 5, 10, TSimButton::Right);
  EXPECT_EQ(Sizer(), nullptr);
}

TEST_F(StickerTest, TheFramesGripsSizeTheNoteAndItsInsideMovesIt) {
  Click(S, 5, 5);
  TKxStickSizer* Z = Sizer();
  ASSERT_NE(Z, nullptr);
  // Each grip answers its hit-test code.
  EXPECT_EQ(Z->Perform(WM_NCHITTEST, 0, PointToLParam(At(Z, 66, 66))), HTBOTTOMRIGHT);
  EXPECT_EQ(Z->Perform(WM_NCHITTEST, 0, PointToLParam(At(Z, 1, 1))), HTTOPLEFT);
  EXPECT_EQ(Z->Perform(WM_NCHITTEST, 0, PointToLParam(At(Z, 1, 34))), HTLEFT);
  EXPECT_EQ(Z->Perform(WM_NCHITTEST, 0, PointToLParam(At(Z, 34, 1))), HTTOP);
  EXPECT_EQ(Z->Perform(WM_NCHITTEST, 0, PointToLParam(At(Z, 30, 30))), HTCLIENT);
  // Bottom-right grip 10 pixels outward: a 75 x 75 note.
  Drag(Z, TPoint(66, 66), TPoint(76, 76));
  EXPECT_EQ(S->BoundsRect(), TRect(100, 100, 175, 175));
  EXPECT_EQ(Z->BoundsRect(), TRect(98, 98, 177, 177));
  // Top-left grip inward.
  Drag(Z, TPoint(2, 2), TPoint(12, 7));
  EXPECT_EQ(S->BoundsRect(), TRect(110, 105, 175, 175));
  // Anywhere else moves the frame and the note with it.
  Drag(Z, TPoint(30, 30), TPoint(50, 10));
  EXPECT_EQ(S->BoundsRect(), TRect(130, 85, 195, 155));
  EXPECT_EQ(S->Width(), 65);
  // The frame goes when the focus does.
  auto* E = new TEdit(F);
  E->SetParent(F);
  E->SetBounds(5, 5, 50, 20);
  E->SetFocus();
  Pump();
  EXPECT_EQ(Sizer(), nullptr);
  EXPECT_EQ(S->BoundsRect(), TRect(130, 85, 195, 155));
}

TEST_F(StickerTest, ANoteFreedUnderItsFrameTakesTheFrameAlong) {
  Click(S, 5, 5);
  ASSERT_NE(Sizer(), nullptr);
  delete S;
  Pump();
  EXPECT_EQ(Sizer(), nullptr);
}

TEST_F(StickerTest, TheMiddleZoneEditsTheTextHoweverTheEditorCloses) {
  S->SetCaption("old");
  Application->SetModalHook([](TCustomForm* D) {
    EXPECT_EQ(D->Width(), 350);
    EXPECT_EQ(D->Height(), 200);
    TMemo* M = nullptr;
    for (Integer I = 0; I < D->ControlCount(); ++I)
      if (auto* X = dynamic_cast<TMemo*>(D->Controls(I))) M = X;
    ASSERT_NE(M, nullptr);
    EXPECT_EQ(M->GetText(), "old");
    M->SetText("new text");
    D->Close();  // the close box
  });
  Click(S, 5, 30);
  EXPECT_EQ(S->GetText(), "new text");
}

TEST_F(StickerTest, TheBottomZonePicksTheColourAndCancelKeepsIt) {
  QueueCancelAnswer(TDialogKind::Color);
  Click(S, 5, 50);
  EXPECT_EQ(S->GetStickColor(), TColor(0x00FFFF));
  QueueColorAnswer(clLime);
  Click(S, 5, 50);
  EXPECT_EQ(S->GetStickColor(), clLime);
  EXPECT_EQ(PixelOf(S, 40, 60), TColor(clLime));
  EXPECT_EQ(PixelOf(S, 2, 60), TColor(clSilver));  // the strip
}

}  // namespace
