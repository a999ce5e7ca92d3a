// What the day view shows around the user's work: pictures in appointments,
// the outline that follows a drag, the hints, the auto-scroll that carries a
// drag past the edge of the data area, and double clicks that end an edit.
#include <gtest/gtest.h>

#include <functional>

#include "DaysTestSupport.h"

using namespace kx;
using namespace tftest;

namespace {

// Drives a shown day view with simulated mouse moves, presses and clicks, and checks both what it
// reports and what it paints. SetUp fixes colours, row height and time format so that pixels and
// hint texts can be compared exactly. Shot paints the view into a bitmap and Px reads that bitmap,
// so a pixel is only as fresh as the last Shot. Positions are worked out in client coordinates by
// Cell and Handle and turned into screen coordinates by Scr before they go to the mouse
// simulation. Pump lets the view handle each input before the next one or before a check.
class DaysFeedbackTest : public DaysFixture {
 protected:
  // The plain white background without dithering makes an exact colour comparison possible, and
  // the time format is the one the hint tests spell out in their expected texts.
  void SetUp() override {
    V->SetBounds(0, 0, 500, 300);
    V->SetBorderStyle(bsNone);
    V->SetDitheredBackground(false);
    V->SetColor(clWhite);
    V->SetRowHeight(14);
    V->SetTimeFormat("hh:nn");
    Form->Show();
    Pump();
  }
  static void Pump() { Application->ProcessMessages(); }
  // Each call replaces the bitmap, so a reference kept from an earlier call no longer holds. Px
  // needs at least one call before it, because B starts out empty.
  TBitmap& Shot() {
    B = std::make_unique<TBitmap>(V->ClientWidth(), V->ClientHeight());
    V->PaintTo(B->Canvas(), 0, 0);
    return *B;
  }
  TColor Px(Integer X, Integer Y) { return ColorToRGB(B->Canvas()->GetPixel(X, Y)); }
  TPoint Scr(TPoint P) { return V->ClientToScreen(P); }
  // A point in the middle of the column and 4 pixels below the top of the row that holds Time, in
  // client coordinates. It follows the current scroll position, so it must be asked for after
  // scrolling.
  TPoint Cell(Integer Col, TDateTime Time) {
    const TRect R = V->CellRect(Col, V->TimeToRow(Time));
    return TPoint(R.Left + RectWidth(R) / 2, R.Top + 4);
  }
  // A point inside the grab handle of an appointment in column 0. In these tests a drag from the
  // top handle moves the appointment and a drag from the bottom one sizes it.
  TPoint Handle(const String& ID, bool Top) {
    const TRect R = Top ? V->GetTopGrabHandleRect(0, Find(ID)) : V->GetBottomGrabHandleRect(0, Find(ID));
    return TPoint(R.Left + 8, (R.Top + R.Bottom) / 2);
  }
  // A press, a small move and a move to To, with the button still held.
  void PressAndMove(TPoint From, TPoint To) {
    SimulateClick(Scr(TPoint(2, 2)), TSimButton::Right);  // no double click with the last press
    Pump();
    // Press, short step and jump are pumped one by one, so the view handles each as its own
    // message instead of seeing only the last position.
    SimulateMouseDown(Scr(From));
    Pump();
    SimulateMouseMove(Scr(TPoint(From.X, From.Y + 3)));
    Pump();
    SimulateMouseMove(Scr(To));
    Pump();
  }
  static std::unique_ptr<TBitmap> Solid(TColor Color, Integer W = 8, Integer H = 8) {
    auto Bmp = std::make_unique<TBitmap>(W, H);
    Bmp->Canvas()->Brush()->SetColor(Color);
    Bmp->Canvas()->FillRect(TRect(0, 0, W, H));
    return Bmp;
  }
  // Dates count in days, so 0.5 / 86400 is half a second. That absorbs floating-point rounding but
  // still tells neighbouring rows apart.
  static bool Near(TDateTime A, TDateTime B) { return std::abs(A - B) < 0.5 / 86400; }
  std::unique_ptr<TBitmap> B;
};

TEST_F(DaysFeedbackTest, PicturesStandLeftOfTheTextInTheirOrder) {
  TCustomImageList Custom(8, 8), State(8, 8);
  Custom.Add(Solid(clBlue).get(), nullptr);
  State.Add(Solid(clRed).get(), nullptr);
  State.Add(Solid(clLime).get(), nullptr);
  M->SetCustomImages(&Custom);
  M->SetStateImages(&State);
  // An enabled alarm maps to state image 0, which is red, and a disabled one to image 1, which is
  // lime. The colours below thus tell which state was drawn.
  M->StateImageMap()->SetImage(spAlarmEnabled, 0);
  M->StateImageMap()->SetImage(spAlarmDisabled, 1);
  Appt("a", 9, 0, 11, 0);
  Column();
  V->TimeToTop(Hm(8));
  V->SetOptions(V->GetOptions() + TKxTFDaysOptions{agoShowPics});
  TKxTFAppt* A = Find("a");
  A->ImageMap()->Add("phone", 0);
  A->SetAlarmEnabled(true);
  TRect R;
  ASSERT_TRUE(V->TryGetApptRect(0, A, R));
  // The first picture starts one pixel right of the appointment bar. Y lies 4 pixels down, inside
  // pictures that are 6 or 8 pixels high.
  const Integer X0 = R.Left + V->GetApptBar()->GetWidth() + 1, Y = R.Top + 4;
  struct {
    const char* Name;
    std::function<void()> Set;
    std::vector<TColor> Want;  // the colour at each picture's place, 10 pixels apart
  } Cases[] = {
      {"custom image, then the alarm", [] {}, {clBlue, clRed}},
      {"alarm off", [&] { A->SetAlarmEnabled(false); }, {clBlue, clLime}},
      {"glyph first",
       [&] {
         auto G = Solid(clYellow, 6, 6);
         A->GetGlyph()->SetGraphic(G.get());
       },
       {clYellow, clBlue, clLime}},
  };
  // The cases build on each other: the alarm switched off in the second is still off in the third,
  // which therefore expects lime after the glyph and the custom image.
  for (auto& C : Cases) {
    C.Set();
    Shot();
    Integer X = X0;
    for (TColor Want : C.Want) {
      EXPECT_EQ(Px(X + 2, Y), ColorToRGB(Want)) << C.Name << " at " << X - X0;
      // The next place is the picture's width plus a gap of 2. In the third case the 6 pixel glyph
      // puts the pictures at offsets 0, 8 and 18; without it they stand at 0 and 10.
      X += (Want == clYellow ? 6 : 8) + 2;
    }
  }
  // DrawPics draws the images (not the glyph) from the corner it is given
  // and moves the top below them.
  TBitmap Pad(60, 20);
  TRect At(0, 0, 60, 20);
  V->DrawPics(Pad.Canvas(), At, A);
  // An 8 pixel image and a gap of 2 move the top from 0 to 10. The second image covers 10 to 17
  // across, so the pixel at 12 is inside it.
  EXPECT_EQ(At.Top, 10);
  EXPECT_EQ(ColorToRGB(Pad.Canvas()->GetPixel(2, 2)), ColorToRGB(clBlue));
  EXPECT_EQ(ColorToRGB(Pad.Canvas()->GetPixel(12, 2)), ColorToRGB(clLime));
  // Without the option, and when not all fit with PicsAllOrNone, none is drawn.
  V->SetOptions(V->GetOptions() - TKxTFDaysOptions{agoShowPics});
  Shot();
  // The glyph comes first when pictures are drawn, so the absence of yellow at the first place is
  // enough to show that it was left out.
  EXPECT_NE(Px(X0 + 2, Y), ColorToRGB(clYellow));
  V->SetOptions(V->GetOptions() + TKxTFDaysOptions{agoShowPics});
  V->GetThresholds()->SetPicsAllOrNone(true);
  V->SetAutoSizeCols(false);
  // Glyph and two images need 6 + 2 + 8 + 2 + 8 = 26 pixels, besides the bar. A 30 pixel column
  // cannot give them that, and the glyph must not be drawn alone even though it would fit.
  V->GetCols()->Items(0)->SetWidth(30);
  ASSERT_TRUE(V->TryGetApptRect(0, A, R));
  Shot();
  EXPECT_NE(Px(R.Left + V->GetApptBar()->GetWidth() + 3, Y), ColorToRGB(clYellow));
  // Both lists are locals of this test while the manager belongs to the fixture and lives longer,
  // so it has to let go of them here.
  M->SetCustomImages(nullptr);
  M->SetStateImages(nullptr);
}

TEST_F(DaysFeedbackTest, AnOutlineFollowsSizingAndMovingAndGoesAtTheEnd) {
  Appt("a", 9, 0, 10, 0);
  Column();
  V->TimeToTop(Hm(8));
  V->SetOptions(V->GetOptions() + TKxTFDaysOptions{agoShowApptHints});
  struct {
    const char* Name;
    bool Top;
    TDateTime To, OutlineFrom, OutlineTo, HintStart, HintEnd;
  } Cases[] = {
      {"size", false, Hm(11), Hm(9), Hm(11), Hm(9), Hm(11, 30)},
      {"move", true, Hm(12), Hm(12), Hm(14), Hm(12), Hm(14, 30)},
  };
  // The second case starts from the result of the first. Sizing to the 11:00 row ends the
  // appointment at 11:30, since the half-hour row is included; moving those two and a half hours
  // to 12:00 ends them at 14:30. The last outlined row is then the one that starts at 14:00, which
  // is why OutlineTo is half an hour before HintEnd.
  for (auto& C : Cases) {
    SCOPED_TRACE(C.Name);
    V->SetSelAppt(Find("a"));
    PressAndMove(Handle("a", C.Top), Cell(0, C.To));
    ASSERT_EQ(V->DragOutline().size(), 1u);
    const TRect O = V->DragOutline()[0];
    const TRect First = V->CellRect(0, V->TimeToRow(C.OutlineFrom));
    const TRect Last = V->CellRect(0, V->TimeToRow(C.OutlineTo));
    EXPECT_EQ(O.Top, First.Top);
    EXPECT_EQ(O.Bottom, Last.Bottom);
    // The outline is drawn: its right edge shows over the empty cells below.
    const Integer Y = Last.Top + 5;
    Shot();
    // Taken while the button is still down, two pixels inside the outline's right edge and in its
    // last row. The same pixel is read again after the release.
    const TColor During = Px(O.Right - 2, Y);
    // The hint shows the times the appointment would get.
    EXPECT_EQ(V->HintWindow()->HintType(), shtStartEnd);
    EXPECT_EQ(V->HintWindow()->HintText(),
              FormatDateTime("hh:nn", C.HintStart) + " - " + FormatDateTime("hh:nn", C.HintEnd));
    SimulateMouseUp(Scr(Cell(0, C.To)));
    Pump();
    EXPECT_TRUE(V->DragOutline().empty());
    EXPECT_EQ(V->State(), agsNormal);
    // Without a selection, nothing drawn for a selected appointment can be mistaken for a leftover
    // of the outline.
    V->SetSelAppt(nullptr);
    Shot();
    EXPECT_NE(Px(O.Right - 2, Y), During);
  }
  EXPECT_TRUE(Near(Find("a")->StartDateTime(), DayA + Hm(12)));
  EXPECT_TRUE(Near(Find("a")->EndDateTime(), DayA + Hm(14, 30)));
}

TEST_F(DaysFeedbackTest, ADragPastTheBottomScrollsOnTheTimerUntilRelease) {
  Appt("a", 9, 0, 10, 0);
  Column();
  V->TimeToTop(Hm(8));
  const TRect Data = V->GetDataAreaRect();
  const TPoint Below(Data.Left + 20, Data.Bottom + 6);
  struct {
    const char* Name;
    bool Sizing;
  } Cases[] = {{"selecting", false}, {"sizing", true}};
  // Both cases scroll the view, so each puts 08:00 back on top and notes the bottom row of that
  // first page before it presses.
  for (auto& C : Cases) {
    SCOPED_TRACE(C.Name);
    V->TimeToTop(Hm(8));
    const Integer Bottom = V->BottomRow();
    if (C.Sizing) V->SetSelAppt(Find("a"));
    // Selecting starts on the cell of 12:00, which is clear of the appointment at 9:00. Sizing
    // starts on the bottom handle. Both end 6 pixels below the data area, which is what starts the
    // scrolling.
    PressAndMove(C.Sizing ? Handle("a", false) : Cell(0, Hm(12)), Below);
    EXPECT_EQ(V->AutoScrollDir(), asdDown);
    // Read after the drag has reached its place, so rows scrolled during the moves are not counted
    // among those the ticks bring.
    const Integer Held = V->GetTopRow();
    // Time passes only through Clock, so the timer is stepped without waiting. Three separate
    // advances must bring at least three rows.
    Clock.Advance(60);
    Clock.Advance(60);
    Clock.Advance(60);
    EXPECT_GE(V->GetTopRow(), Held + 3) << "each tick scrolls";
    if (!C.Sizing) {
      // The selection grows with the scrolling: its end stays on the focused row, which runs on
      // past the last row of the first page.
      EXPECT_EQ(V->GetSelEnd().Y, V->GetFocusedRow());
      EXPECT_GT(V->GetSelEnd().Y, Bottom + 3);
    }
    SimulateMouseUp(Scr(Below));
    Pump();
    EXPECT_FALSE(V->AutoScrolling());
    const Integer Released = V->GetTopRow();
    Clock.Advance(60);
    Clock.Advance(60);
    EXPECT_EQ(V->GetTopRow(), Released) << "the release stops the timer";
    if (C.Sizing) {
      // The end follows the rows brought into view, past the first page.
      EXPECT_GT(V->BottomRow(), Bottom + 2);
      // The bottom row itself is included, so the end is that row's start plus 30 minutes. If the
      // bottom row started at 17:00, the appointment would end at 17:30.
      EXPECT_TRUE(Near(Find("a")->EndDateTime(), DayA + V->RowToTime(V->BottomRow()) + Hm(0, 30)))
          << Find("a")->EndDateTime();
      // The release also writes the new end to the store, as a number of days.
      EXPECT_TRUE(Near(StrToFloat(Store.Field("a", "EndAt")), Find("a")->EndDateTime()));
    }
  }
}

TEST_F(DaysFeedbackTest, HintsShowTheAppointmentAndTheColumnTitle) {
  Appt("a", 9, 0, 10, 0);
  Column();
  Find("a")->SetDescription("Dentist");
  V->GetCols()->Items(0)->SetTitle("Room one");
  V->TimeToTop(Hm(8));
  V->SetOptions(V->GetOptions() + TKxTFDaysOptions{agoShowApptHints, agoShowColHdrHints});
  TRect R;
  ASSERT_TRUE(V->TryGetApptRect(0, Find("a"), R));
  SimulateMouseMove(Scr(TPoint(R.Left + 12, R.Top + 6)));
  // The move alone already fills in the hint's type and text; no time has passed on the clock yet.
  Pump();
  EXPECT_EQ(V->HintWindow()->HintType(), shtAppt);
  EXPECT_EQ(V->HintWindow()->HintText(), "09:00 - 10:00\r\nDentist");
  // The view's OnShowHint may change the hint before it shows.
  V->SetOnShowHint([](TObject*, TKxTFHintType, TObject*, TRect&, String& Text) { Text = "Changed"; });
  // Lets the hint's delay run out. The handler was set after the text had been read above, so the
  // new text can only come from the showing itself.
  Clock.Advance(3000);
  EXPECT_EQ(V->HintWindow()->HintText(), "Changed");
  V->SetOnShowHint(TKxTFShowHintEvent());
  // Row -1 is the column header.
  const TRect H = V->CellRect(0, -1);
  SimulateMouseMove(Scr(TPoint(H.Left + 20, H.Top + 5)));
  Pump();
  EXPECT_EQ(V->HintWindow()->HintType(), shtCell);
  EXPECT_EQ(V->HintWindow()->HintText(), "Room one");
  // Without the options the hints stay empty.
  V->SetOptions(V->GetOptions() - TKxTFDaysOptions{agoShowApptHints, agoShowColHdrHints});
  const TRect H1 = V->CellRect(1, -1);
  SimulateMouseMove(Scr(TPoint(H1.Left + 20, H1.Top + 5)));
  Pump();
  EXPECT_EQ(V->HintWindow()->HintText(), "");
}

TEST_F(DaysFeedbackTest, ADoubleClickKeepsTheEditedText) {
  Appt("a", 9, 0, 10, 0);
  Column();
  V->TimeToTop(Hm(8));
  TRect R;
  ASSERT_TRUE(V->TryGetApptRect(0, Find("a"), R));
  const TPoint In = Scr(TPoint(R.Left + 12, R.Top + 6));
  // One click on the appointment is enough to open the editor over it.
  SimulateClick(In);
  Pump();
  ASSERT_TRUE(V->Editor()->GetVisible());
  V->Editor()->SetText("Call back");
  // The double click lands on the appointment itself (the editor sits
  // inside it): simulate it on the view's part the editor leaves free.
  V->Perform(WM_LBUTTONDBLCLK, MK_LBUTTON, MakeLParam(Word(R.Left + 2), Word(R.Top + 2)));
  Pump();
  EXPECT_FALSE(V->Editor()->GetVisible());
  EXPECT_EQ(Find("a")->GetDescription(), "Call back");
  EXPECT_EQ(Store.Field("a", "Descr"), "Call back");
}

TEST_F(DaysFeedbackTest, ScrollYearsKeepsTheDayWithinTheMonth) {
  V->GetTemplate()->SetLinearName("Room");
  // With the linear template active, GotoDate and ScrollYears show their result in the template's
  // start date.
  V->GetTemplate()->SetActiveTemplate(agtLinear);
  struct {
    TDateTime From;
    Integer N;
    TDateTime Want;
  } Cases[] = {
      {EncodeDate(2024, 2, 29), 1, EncodeDate(2025, 2, 28)},
      {EncodeDate(2024, 2, 29), -4, EncodeDate(2020, 2, 29)},
      {EncodeDate(2023, 7, 14), -10, EncodeDate(2013, 7, 14)},
  };
  // One year on from 29 February 2024 there is no such day, so the 28th is taken. Four years back,
  // 2020 is a leap year again and the 29th stays.
  for (auto& C : Cases) {
    V->GotoDate(C.From);
    V->ScrollYears(C.N);
    EXPECT_EQ(V->GetTemplate()->GetLinearStartDate(), C.Want) << C.N;
  }
  V->GotoDate(EncodeDate(2023, 7, 14));
  // 3000 years before 2023 lies outside the calendar. The call must throw before it changes the
  // start date.
  EXPECT_THROW(V->ScrollYears(-3000), EKxTFDaysError);
  EXPECT_EQ(V->GetTemplate()->GetLinearStartDate(), EncodeDate(2023, 7, 14));
}

}  // namespace

namespace {

TEST_F(DaysFeedbackTest, AnEditorTooSmallAsksTheApplication) {
  Appt("a", 9, 0, 10, 0);
  Column();
  V->TimeToTop(Hm(8));
  V->SetAutoSizeCols(false);
  // An editor narrower than 20 pixels counts as too small. The 120 pixel column leaves enough
  // room, the 30 pixel column does not.
  V->GetThresholds()->SetEditWidth(20);
  struct {
    const char* Name;
    Integer ColWidth;
    bool Fail;
    bool Raised, Shown, Border;
  } Cases[] = {
      {"room enough", 120, false, false, true, false},
      {"placed elsewhere", 30, false, true, true, true},
      {"refused", 30, true, true, false, false},
  };
  for (auto& C : Cases) {
    SCOPED_TRACE(C.Name);
    V->GetCols()->Items(0)->SetWidth(C.ColWidth);
    V->SetSelAppt(nullptr);
    TRect R;
    ASSERT_TRUE(V->TryGetApptRect(0, Find("a"), R));
    const TRect Wide(R.Left, R.Top, R.Left + 150, R.Top + 40);
    bool Raised = false;
    // Bounds and Fail carry the answer back. The handler gets the narrow rectangle and puts a wide
    // one in its place; with Fail left false the editor opens there, and with Fail true it does
    // not open at all.
    V->OnFailEditor = [&](TObject*, Integer Col, TKxTFAppt* A, TRect& Bounds, bool& Fail) {
      Raised = true;
      EXPECT_EQ(Col, 0);
      EXPECT_EQ(A, Find("a"));
      EXPECT_LT(RectWidth(Bounds), 20);
      Bounds = Wide;
      Fail = C.Fail;
    };
    V->EditAppt(0, Find("a"));
    EXPECT_EQ(Raised, C.Raised);
    EXPECT_EQ(V->Editor()->GetVisible(), C.Shown);
    // An editor placed by the application gets a single border, while one in its usual place has
    // none.
    if (C.Shown) { EXPECT_EQ(V->Editor()->GetBorderStyle() == bsSingle, C.Border); }
    if (C.Border) { EXPECT_EQ(V->Editor()->Width(), 150); }
    // Ends the edit before the next case changes the column's width.
    V->FinishEditAppt();
  }
}

}  // namespace
