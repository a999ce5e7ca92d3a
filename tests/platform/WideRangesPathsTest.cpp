// Values at the ends of their range, driven as a user or a form file gives
// them: wide pens where the clip cuts the shape, lines with far-away ends,
// ranged controls through a stream, a track bar's thumb drag that loses the
// mouse, ticks and thumb over the whole Integer range.
#include "ControlsTestSupport.h"
#include "Graphics.h"
#include "vcl/ComCtrls.h"
#include "win/Windows.h"

using namespace vcl;
using namespace ctltest;

namespace {

struct TPenShapeOf {
  const char* Name;
  std::function<void(TCanvas*)> Draw;
};

// The shape drawn whole on a large canvas, and drawn on a small one whose
// view lies inside it: the small picture is a piece of the large one.
TEST(WidePenEnds, ClippedWidePenMatchesTheWholeShape) {
  const TPenShapeOf Shapes[] = {
      {"line", [](TCanvas* C) { C->MoveTo(20, 30); C->LineTo(380, 250); }},
      {"polyline", [](TCanvas* C) { C->Polyline({TPoint(20, 20), TPoint(380, 60), TPoint(150, 280)}); }},
      {"rectangle", [](TCanvas* C) { C->Rectangle(40, 40, 360, 260); }},
      {"ellipse", [](TCanvas* C) { C->Ellipse(40, 40, 360, 260); }},
      {"round rectangle", [](TCanvas* C) { C->RoundRect(40, 40, 360, 260, 60, 60); }},
      {"pie", [](TCanvas* C) { C->Pie(40, 40, 360, 260, 360, 150, 40, 150); }},
      {"arc", [](TCanvas* C) { C->Arc(40, 40, 360, 260, 360, 150, 40, 150); }},
      {"chord", [](TCanvas* C) { C->Chord(40, 40, 360, 260, 360, 150, 40, 150); }},
      {"polygon", [](TCanvas* C) { C->Polygon({TPoint(30, 30), TPoint(370, 80), TPoint(200, 270)}); }},
  };
  const TRect Views[] = {TRect(0, 0, 60, 60), TRect(150, 100, 230, 170), TRect(330, 230, 400, 300),
                         TRect(180, 20, 240, 70)};
  for (Integer Width : {3, 25, 61}) {
    for (const auto& S : Shapes) {
      TBitmap Whole(400, 300);
      TCanvas* W = Whole.Canvas();
      W->Brush()->SetColor(clWhite);
      W->FillRect(TRect(0, 0, 400, 300));
      W->Brush()->SetColor(clYellow);
      W->Pen()->SetColor(clBlack);
      W->Pen()->SetWidth(Width);
      S.Draw(W);
      for (const TRect& V : Views) {
        SCOPED_TRACE(String(S.Name) + " pen " + std::to_string(Width) + " view " + std::to_string(V.Left) + "," +
                     std::to_string(V.Top));
        TBitmap Piece(400, 300);
        TCanvas* C = Piece.Canvas();
        C->Brush()->SetColor(clWhite);
        C->FillRect(TRect(0, 0, 400, 300));
        const Integer Level = C->SaveState();
        C->IntersectClipRect(V);
        C->Brush()->SetColor(clYellow);
        C->Pen()->SetColor(clBlack);
        C->Pen()->SetWidth(Width);
        S.Draw(C);
        C->RestoreState(Level);
        Integer Bad = 0;
        TPoint First(-1, -1);
        for (Integer Y = V.Top; Y < V.Bottom; ++Y)
          for (Integer X = V.Left; X < V.Right; ++X)
            if (C->GetPixel(X, Y) != W->GetPixel(X, Y)) {
              if (!Bad) First = TPoint(X, Y);
              ++Bad;
            }
        EXPECT_EQ(Bad, 0) << "first at " << First.X << "," << First.Y;
      }
    }
  }
}

// Ranged controls written to a stream and read back keep the range they
// had, wherever it lies (below zero, above the default maximum).
TEST(RangedStreaming, RangesSurviveAStream) {
  struct {
    const char* Why;
    Integer Min, Max, Pos;
  } Cases[] = {{"below zero", -30, -20, -25}, {"above the defaults", 200, 300, 250}, {"wide", -MaxInt - 1, MaxInt, 7}};
  RegisterClasses({TTrackBar::StaticClass(), TProgressBar::StaticClass(), TScrollBar::StaticClass(),
                   TUpDown::StaticClass()});
  for (const auto& Case : Cases) {
    SCOPED_TRACE(Case.Why);
    auto Trip = [&](auto* Made, auto Set, auto Get) {
      std::unique_ptr<TComponent> Src(Made);
      try {
        Set(Made);
      } catch (Exception&) {
        return;  // a range the control does not take at all
      }
      TMemoryStream M;
      M.WriteComponent(Made);
      M.SetPosition(0);
      std::unique_ptr<TComponent> Back;
      try {
        Back.reset(M.ReadComponent(nullptr));
      } catch (Exception& E) {
        ADD_FAILURE() << Made->ClassName() << " " << Get(Made) << " cannot be read back: " << E.Message();
        return;
      }
      auto* B = dynamic_cast<std::remove_pointer_t<decltype(Made)>*>(Back.get());
      ASSERT_NE(B, nullptr);
      EXPECT_EQ(Get(B), Get(Made)) << Made->ClassName();
    };
    auto Range = [&](auto* C) {
      if (Case.Min > C->GetMax()) {
        C->SetMax(Case.Max);
        C->SetMin(Case.Min);
      } else {
        C->SetMin(Case.Min);
        C->SetMax(Case.Max);
      }
      C->SetPosition(Case.Pos);
    };
    auto Read = [](auto* C) {
      return std::to_string(C->GetMin()) + ".." + std::to_string(C->GetMax()) + "@" + std::to_string(C->GetPosition());
    };
    Trip(new TTrackBar(nullptr), Range, Read);
    Trip(new TProgressBar(nullptr), Range, Read);
    Trip(new TScrollBar(nullptr), Range, Read);
    Trip(new TUpDown(nullptr), Range, Read);
  }
}

}  // namespace

namespace {

class TrackBarEnds : public ControlsFixture {
 protected:
  void SetUp() override {
    ControlsFixture::SetUp();
    F = CreateNewForm<TForm>(nullptr);
    F->SetBounds(100, 100, 600, 300);
    T = new TTrackBar(F);
    T->SetParent(F);
    T->SetBounds(10, 10, 400, 45);
    F->Show();
    Pump();
  }
  void TearDown() override {
    delete F;
    ControlsFixture::TearDown();
  }
  TForm* F = nullptr;
  TTrackBar* T = nullptr;
};

// A thumb dragged and then let go of by a lost capture (another window took
// the mouse): moving the mouse over the bar afterwards moves nothing.
TEST_F(TrackBarEnds, LostCaptureEndsTheThumbDrag) {
  T->SetMax(100);
  T->SetPosition(50);
  Pump();
  const TRect Thumb = T->ThumbRect();
  const TPoint On((Thumb.Left + Thumb.Right) / 2, (Thumb.Top + Thumb.Bottom) / 2);
  SimulateMouseDown(T->ClientToScreen(On));
  Pump();
  ReleaseCapture();
  Pump();
  SimulateMouseUp(F->ClientToScreen(TPoint(580, 250)));  // released over the form, past the bar
  Pump();
  SimulateMouseMove(T->ClientToScreen(TPoint(30, On.Y)));
  Pump();
  EXPECT_EQ(T->GetPosition(), 50);
}

// Ticks and thumb over the whole Integer range on a short, a vertical and a
// one-pixel channel, every frequency end: ticks lie in the channel and each
// maps to its own pixel; the thumb stays on the bar.
TEST_F(TrackBarEnds, TicksAndThumbAtTheEnds) {
  struct {
    Integer W, H;
    TTrackBarOrientation O;
  } Shapes[] = {{400, 45, trHorizontal}, {45, 400, trVertical}, {20, 45, trHorizontal}, {5, 5, trHorizontal}};
  for (const auto& Sh : Shapes) {
    T->SetOrientation(Sh.O);
    T->SetBounds(10, 10, Sh.W, Sh.H);
    for (Integer Freq : {1, 3, 1000, MaxInt}) {
      for (auto R : {std::pair<Integer, Integer>{-MaxInt - 1, MaxInt}, {0, 0}, {MaxInt - 1, MaxInt}, {-5, 5}}) {
        SCOPED_TRACE(std::to_string(Sh.W) + "x" + std::to_string(Sh.H) + " freq " + std::to_string(Freq) + " " +
                     std::to_string(R.first) + ".." + std::to_string(R.second));
        T->SetMin(-MaxInt - 1);
        T->SetMax(R.second);
        T->SetMin(R.first);
        T->SetFrequency(Freq);
        for (Integer Pos : {R.first, R.second}) {
          T->SetPosition(Pos);
          const TRect Th = T->ThumbRect();
          const Integer Len = Sh.O == trHorizontal ? T->Width() : T->Height();
          const Integer A = Sh.O == trHorizontal ? Th.Left : Th.Top, B = Sh.O == trHorizontal ? Th.Right : Th.Bottom;
          EXPECT_GE(A, 0);
          EXPECT_LE(B, std::max(Len, 2 * 10));
        }
        const std::vector<Integer> Ticks = T->Ticks();
        ASSERT_FALSE(Ticks.empty());
        EXPECT_EQ(Ticks.front(), R.first == R.second ? R.second : R.first);
        EXPECT_EQ(Ticks.back(), R.second);
        for (size_t I = 1; I < Ticks.size(); ++I) ASSERT_LT(Ticks[I - 1], Ticks[I]);
        EXPECT_LE(Ticks.size(), size_t(std::max(T->Width(), T->Height())));
        T->Repaint();
      }
    }
  }
}

}  // namespace

namespace {

// A line given by far-away ends draws, inside the canvas, where the same
// line given by near ends draws.
TEST(WidePenEnds, FarEndsDrawTheSameLine) {
  for (Integer Width : {1, 5}) {
    auto Draw = [Width](TPoint A, TPoint B) {
      auto Bmp = std::make_unique<TBitmap>(100, 100);
      TCanvas* C = Bmp->Canvas();
      C->Brush()->SetColor(clWhite);
      C->FillRect(TRect(0, 0, 100, 100));
      C->Pen()->SetColor(clBlack);
      C->Pen()->SetWidth(Width);
      C->MoveTo(A.X, A.Y);
      C->LineTo(B.X, B.Y);
      return Bmp;
    };
    auto Near = Draw(TPoint(-200, -100), TPoint(200, 100));
    auto Far = Draw(TPoint(-2000000000, -1000000000), TPoint(2000000000, 1000000000));
    SCOPED_TRACE("pen " + std::to_string(Width));
    for (Integer X : {10, 50, 90}) {
      Integer NearY = -1, FarY = -1;
      for (Integer Y = 0; Y < 100; ++Y) {
        if (NearY < 0 && Near->Canvas()->GetPixel(X, Y) == clBlack) NearY = Y;
        if (FarY < 0 && Far->Canvas()->GetPixel(X, Y) == clBlack) FarY = Y;
      }
      EXPECT_NEAR(FarY, NearY, 1) << "x " << X;
    }
  }
}

}  // namespace
