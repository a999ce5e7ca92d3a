// The drawn controls driven the way a user meets them: markup whose last run
// fits only on a new line, handlers and dialogs that outlive the note, a
// latching press taken back, the sizing frame pulled past the note, and track
// bar ranges at the ends of the integer type and from form files.
#include <algorithm>
#include <climits>
#include <cstdlib>

#include "../formfiles/FormStreamSupport.h"
#include "BrennControlsSupport.h"
#include "KxBitmapButton.h"
#include "KxMarkupCommon.h"
#include "KxMarkupViewer.h"
#include "KxSticker.h"
#include "KxTracker.h"

using namespace brennctl;
using namespace kx;

namespace {

struct ReviewViewerFixture : TBrennFormTest {
  TKxMarkupViewer* V = nullptr;
  void SetUp() override {
    TBrennFormTest::SetUp();
    V = Add<TKxMarkupViewer>(10, 10);
    Pump();
  }
  void Paint() {
    V->Repaint();
    Pump();
  }
  Integer TextWidthOf(const TKxHTMLElement* R, const String& S) {
    TBitmap M(1, 1);
    R->ApplyFont(M.Canvas());
    return M.Canvas()->TextWidth(S);
  }
};

// A last run without a blank that does not fit after what its line holds
// starts the next line; it must still be laid out and drawn there.
TEST_F(ReviewViewerFixture, ALastRunThatFitsOnlyOnANewLineIsDrawn) {
  V->SetText("<b>aaaa</b>bbbbbbbbbbbb");
  ASSERT_EQ(V->Elements().Count(), 2);
  const TKxHTMLElement* First = V->Elements().Item(0);
  const TKxHTMLElement* Second = V->Elements().Item(1);
  const Integer W1 = TextWidthOf(First, "aaaa"), W2 = TextWidthOf(Second, "bbbbbbbbbbbb");
  // Room for either run alone, not for both.
  const Integer Room = std::max(W1, W2) + 4;
  ASSERT_LT(Room, W1 + W2);
  V->SetMarginRight(5);
  V->SetBounds(V->Left(), V->Top(), Room + 5 + V->ScrollBar()->Width(), 100);
  Paint();
  EXPECT_EQ(Second->SolText, "bbbbbbbbbbbb");
  EXPECT_GE(V->DocumentHeight(), 5 + First->Height + Second->Height);
  // Ink on the second line.
  const TRect Ink = InkBounds(*V->DrawBitmap(), clWhite);
  EXPECT_GE(Ink.Bottom, 5 + First->Height + Second->Height / 2);
}

}  // namespace

namespace {

struct ReviewHandlerFixture : TBrennFormTest {};

// A handler of the press may free the note (closing what shows it); the
// note's own zone handling must not run on it afterwards.
TEST_F(ReviewHandlerFixture, ANoteFreedByItsPressHandlerIsLeftAlone) {
  for (Integer Y : {5, 30, 50}) {  // sizer, text and colour zones
    SCOPED_TRACE(Y);
    auto* S = Add<TKxSticker>(100, 100);
    Pump();
    S->OnMouseDown = [&S](TObject*, TMouseButton, TShiftState, Integer, Integer) {
      auto* X = S;
      S = nullptr;
      delete X;
    };
    Click(S, 5, Y);
    EXPECT_EQ(S, nullptr);
    for (Integer I = 0; I < F->ControlCount(); ++I) EXPECT_EQ(dynamic_cast<TKxStickSizer*>(F->Controls(I)), nullptr);
  }
}

// The text editor is up while the application frees the note (a timer, a
// handler of the editor): the editor closes normally and nothing touches
// the note afterwards.
TEST_F(ReviewHandlerFixture, ANoteFreedWhileItsTextEditorIsUp) {
  auto* S = Add<TKxSticker>(100, 100);
  S->SetCaption("old");
  Pump();
  bool Closed = false;
  Application->SetModalHook([&](TCustomForm* D) {
    auto* X = S;
    S = nullptr;
    delete X;
    D->Close();
    Closed = true;
  });
  Click(S, 5, 30);
  Application->SetModalHook(nullptr);
  EXPECT_TRUE(Closed);
  EXPECT_EQ(S, nullptr);
}

// A latching button toggles with a click: a press taken back by releasing
// outside the button changes nothing, as it fires no OnClick.
TEST_F(ReviewHandlerFixture, ALatchingPressReleasedOutsideLeavesDownAsItWas) {
  auto* B = Add<TKxBitmapButton>(20, 20);
  TBitmap Pic(20, 20);
  Pic.Canvas()->Brush()->SetColor(clLime);
  Pic.Canvas()->FillRect(TRect(0, 0, 20, 20));
  Pic.Canvas()->Brush()->SetColor(clRed);
  Pic.Canvas()->FillRect(TRect(5, 5, 15, 15));
  B->SetBitmap(&Pic);
  B->SetLatching(true);
  int Clicks = 0;
  B->OnClick = [&](TObject*) { ++Clicks; };
  Pump();
  Click(B, 10, 10);
  ASSERT_EQ(Clicks, 1);
  ASSERT_TRUE(B->GetDown());
  struct {
    TPoint Up;
    bool Down;
    int Clicks;
  } Cases[] = {{TPoint(60, 60), true, 1},   // outside: taken back
               {TPoint(-3, 8), true, 1},    // just left of it
               {TPoint(12, 12), false, 2},  // on it again: a click
               {TPoint(60, 60), false, 2}};
  for (const auto& C : Cases) {
    SCOPED_TRACE(C.Up.X);
    Down(B, 10, 10);
    EXPECT_TRUE(B->Pushed());
    Up(B, C.Up.X, C.Up.Y);
    EXPECT_FALSE(B->Pushed());
    EXPECT_EQ(B->GetDown(), C.Down);
    EXPECT_EQ(Clicks, C.Clicks);
  }
}

// The whole integer range is a range like any other: the thumb goes to the
// ends and a press in the middle gives a value near the middle, with no
// arithmetic overflow.
TEST_F(ReviewHandlerFixture, ATrackerOverTheWholeIntegerRange) {
  auto* T = Add<TKxTracker>(20, 20);
  T->SetMinimum(INT_MIN);
  T->SetMaximum(INT_MAX);
  ASSERT_EQ(T->GetMinimum(), INT_MIN);
  ASSERT_EQ(T->GetMaximum(), INT_MAX);
  T->SetValue(INT_MAX);
  EXPECT_EQ(T->GetValue(), INT_MAX);
  EXPECT_EQ(T->ThumbPosition(), T->ThumbMax());
  T->SetTrackPositionColored(true);
  Pump();
  Shot();
  T->SetValue(INT_MIN);
  EXPECT_EQ(T->ThumbPosition(), T->ThumbMin());
  Shot();
  Integer Got = 0;
  T->OnChangedValue = [&](TObject*, Integer V) { Got = V; };
  Click(T, 75, 12);
  EXPECT_EQ(T->GetValue(), Got);
  EXPECT_LT(std::abs(double(Got)), 1e8);
}

}  // namespace

namespace {

struct ReviewStickerFrameFixture : TBrennFormTest {
  TKxSticker* S = nullptr;
  void SetUp() override {
    TBrennFormTest::SetUp();
    S = Add<TKxSticker>(100, 100);
    Pump();
  }
  TKxStickSizer* Frame() {
    for (Integer I = 0; I < F->ControlCount(); ++I)
      if (auto* X = dynamic_cast<TKxStickSizer*>(F->Controls(I))) return X;
    return nullptr;
  }
  void DragScreen(TPoint A, TPoint B) {
    AdvanceTickCount(2000);
    SimulateMouseDown(A);
    Pump();
    SimulateMouseMove(B);
    Pump();
    SimulateMouseUp(B);
    Pump();
  }
};

// Grips dragged past the opposite side leave a note that can still be
// framed, edited and coloured, the opposite side staying where it was.
TEST_F(ReviewStickerFrameFixture, GripsSizeTheNoteDownToItsZonesAndNoFurther) {
  const Integer MinW = TKxStickSizer::MinNoteWidth, MinH = TKxStickSizer::MinNoteHeight;
  Click(S, 5, 5);
  TKxStickSizer* Z = Frame();
  ASSERT_NE(Z, nullptr);
  struct {
    TPoint Grip, By;
    TRect Note;
  } Cases[] = {
      {TPoint(66, 66), TPoint(-300, -300), TRect(100, 100, 100 + MinW, 100 + MinH)},  // bottom-right
      {TPoint(2, 2), TPoint(300, 300), TRect(100, 100, 100 + MinW, 100 + MinH)},      // top-left, already least
  };
  for (const auto& C : Cases) {
    SCOPED_TRACE(C.Grip.X);
    const TPoint A = At(Z, C.Grip.X < 5 ? 2 : Z->Width() - 2, C.Grip.Y < 5 ? 2 : Z->Height() - 2);
    DragScreen(A, A + C.By);
    EXPECT_EQ(S->BoundsRect(), C.Note);
    EXPECT_EQ(Z->BoundsRect(), TRect(C.Note.Left - 2, C.Note.Top - 2, C.Note.Right + 2, C.Note.Bottom + 2));
  }
  // The top-left grip pulled outward again grows the note from the fixed
  // bottom-right corner.
  DragScreen(At(Z, 2, 2), At(Z, 2, 2) - TPoint(40, 30));
  EXPECT_EQ(S->BoundsRect(), TRect(60, 70, 100 + MinW, 100 + MinH));
  // Pushed inward past the opposite side, the left edge stops at the least width.
  DragScreen(At(Z, 2, Z->Height() / 2), At(Z, 2, Z->Height() / 2) + TPoint(500, 0));
  EXPECT_EQ(S->BoundsRect(), TRect(100, 70, 100 + MinW, 100 + MinH));
  // The note still frames itself from its top zone.
  delete Z;
  Pump();
  Click(S, 2, 1);
  EXPECT_NE(Frame(), nullptr);
}


// The frame dragged or sized past the form's left or top edge stops there,
// so the note can be framed again from its top zone (past the right and
// bottom edges the form scrolls to it).
TEST_F(ReviewStickerFrameFixture, TheNoteStaysWithinReachOfItsParent) {
  struct {
    TPoint By;
    TRect Note;
  } Cases[] = {{TPoint(-2000, -2000), TRect(0, 0, 65, 65)},  // up and left
               {TPoint(-2000, 0), TRect(0, 100, 65, 165)},   // along one edge
               {TPoint(0, -2000), TRect(100, 0, 165, 65)}};
  for (const auto& C : Cases) {
    SCOPED_TRACE(testing::Message() << C.By.X << "," << C.By.Y);
    S->SetBounds(100, 100, 65, 65);
    Click(S, 5, 5);
    TKxStickSizer* Z = Frame();
    ASSERT_NE(Z, nullptr);
    DragScreen(At(Z, 30, 30), At(Z, 30, 30) + C.By);
    EXPECT_EQ(S->BoundsRect(), C.Note);
    delete Z;
    Pump();
    Click(S, 2, 2);  // the top zone is still there to press
    ASSERT_NE(Frame(), nullptr);
    delete Frame();
    Pump();
  }
  S->SetBounds(100, 100, 65, 65);
  Click(S, 5, 5);
  TKxStickSizer* Z = Frame();
  ASSERT_NE(Z, nullptr);
  // The top-left grip pulled past the form's corner stops at it; the
  // opposite corner stays.
  DragScreen(At(Z, 2, 2), At(Z, 2, 2) - TPoint(2000, 2000));
  EXPECT_EQ(S->BoundsRect(), TRect(0, 0, 165, 165));
  // Within the form the frame goes where the pointer takes it.
  DragScreen(At(Z, 30, 30), At(Z, 30, 30) + TPoint(40, 20));
  EXPECT_EQ(S->BoundsRect(), TRect(40, 20, 205, 185));
}
}  // namespace

namespace {

// A stored range lies wherever the user put it: one above the default
// Maximum or below the default Minimum comes back whole, with its value.
TEST(ReviewTrackerStreamTest, AStoredRangeComesBackWhereverItLies) {
  RegisterClasses({TKxTracker::StaticClass()});
  struct {
    Integer Min, Max, Value;
  } Cases[] = {{150, 200, 170}, {-300, -200, -250}, {100, 101, 101}, {-10, 50, 20}};
  for (bool AsText : {false, true})
    for (const auto& C : Cases) {
      SCOPED_TRACE(testing::Message() << (AsText ? "text " : "binary ") << C.Min << ".." << C.Max);
      std::unique_ptr<TForm> F(CreateNewForm<TForm>(nullptr));
      auto* T = new TKxTracker(F.get());
      T->SetParent(F.get());
      T->SetName("Tracker");
      if (C.Min >= 100) {
        T->SetMaximum(C.Max);
        T->SetMinimum(C.Min);
      } else {
        T->SetMinimum(C.Min);
        T->SetMaximum(C.Max);
      }
      T->SetValue(C.Value);
      ASSERT_EQ(T->GetMinimum(), C.Min);
      ASSERT_EQ(T->GetMaximum(), C.Max);
      auto Copy = formfiles::ReadBack<TForm>(F.get(), AsText);
      auto* T2 = dynamic_cast<TKxTracker*>(Copy->FindComponent("Tracker"));
      ASSERT_NE(T2, nullptr);
      EXPECT_EQ(T2->GetMinimum(), C.Min);
      EXPECT_EQ(T2->GetMaximum(), C.Max);
      EXPECT_EQ(T2->GetValue(), C.Value);
      EXPECT_EQ(T2->ThumbPosition(), T->ThumbPosition());
    }
  // A damaged file with the ends crossed, or a value outside them, gives a
  // range that holds.
  struct {
    const char* Props;
    Integer Min, Max, Value;
  } Damaged[] = {{"Minimum = 500\n  Maximum = 400\n  Value = 450\n", 0, 100, 100},
                 {"Minimum = 10\n  Maximum = 20\n  Value = 99\n", 10, 20, 20}};
  for (const auto& D : Damaged) {
    SCOPED_TRACE(D.Props);
    const String Form = String("object Tracker: TKxTracker\n  ") + D.Props + "end\n";
    TMemoryStream Text, Bin;
    Text.Write(Form.data(), Integer(Form.size()));
    Text.SetPosition(0);
    ObjectTextToBinary(&Text, &Bin);
    Bin.SetPosition(0);
    TKxTracker T(nullptr);
    Bin.ReadComponent(&T);
    EXPECT_EQ(T.GetMinimum(), D.Min);
    EXPECT_EQ(T.GetMaximum(), D.Max);
    EXPECT_EQ(T.GetValue(), D.Value);
  }
}

}  // namespace
