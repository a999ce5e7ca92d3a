// The day view driven by simulated keys, clicks and the wheel where an edit
// ends (Escape, a click elsewhere, a drag), where a drag's hint follows the
// mouse, and where the keys meet an empty view or the ends of the calendar;
// and an appointment holding one very long word.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>

#include "DaysTestSupport.h"

using namespace kx;
using namespace tftest;

namespace {

class DaysEditAndEndsTest : public DaysFixture {
 protected:
  void SetUp() override {
    V->SetBounds(0, 0, 500, 400);
    V->SetBorderStyle(bsNone);
    V->SetRowHeight(14);
    V->SetTimeFormat("hh:nn");
    Form->Show();
    Pump();
    // Every post reaches the store through the fixture's handler; count them.
    TKxTFApptEvent Save = M->OnPostAppt;
    M->OnPostAppt = TKxTFApptEvent([this, Save](TObject* S, TKxTFAppt* A) {
      Posted.push_back(A->ID());
      Save(S, A);
    });
    Application->OnException = [this](TObject*, Exception* E) { Shown.push_back(E->Message()); };
  }
  void TearDown() override { Application->OnException = nullptr; }
  static void Pump() { Application->ProcessMessages(); }
  void Key(Integer VK, bool Shift = false, bool Ctrl = false, bool Alt = false) {
    SimulateKeyPress(VK, Shift, Ctrl, Alt);
    Pump();
  }
  TPoint Scr(TPoint P) { return V->ClientToScreen(P); }
  TPoint Body(const String& ID) {
    TRect R;
    EXPECT_TRUE(V->TryGetApptRect(0, Find(ID), R)) << ID;
    return TPoint(R.Left + 12, R.Top + 6);
  }
  TPoint CellAt(TDateTime Time) {
    const TRect R = V->CellRect(0, V->TimeToRow(Time));
    return TPoint(R.Left + RectWidth(R) / 2, R.Top + 4);
  }
  TPoint GrabAt(const String& ID, bool Top) {
    const TRect R = Top ? V->GetTopGrabHandleRect(0, Find(ID)) : V->GetBottomGrabHandleRect(0, Find(ID));
    return TPoint(R.Left + 8, (R.Top + R.Bottom) / 2);
  }
  void ClickAt(TPoint P) {
    // A right click first: two left clicks in a row would be a double click.
    SimulateClick(Scr(TPoint(2, 2)), TSimButton::Right);
    Pump();
    SimulateClick(Scr(P));
    Pump();
  }
  void DragTo(TPoint From, TPoint To) {
    SimulateClick(Scr(TPoint(2, 2)), TSimButton::Right);
    Pump();
    SimulateMouseDown(Scr(From));
    Pump();
    SimulateMouseMove(Scr(TPoint(From.X, From.Y + 3)));
    Pump();
    SimulateMouseMove(Scr(To));
    Pump();
    SimulateMouseUp(Scr(To));
    Pump();
  }
  // Opens the editor on an appointment by clicking its body.
  void OpenEditor(const String& ID) {
    ClickAt(Body(ID));
    ASSERT_EQ(V->GetSelAppt(), Find(ID));
    ASSERT_TRUE(V->Editor()->GetVisible());
    ASSERT_EQ(V->Editor()->Appt, Find(ID));
  }
  Integer PostsOf(const String& ID) { return Integer(std::count(Posted.begin(), Posted.end(), ID)); }

  std::vector<String> Posted;
  std::vector<String> Shown;
};

TEST_F(DaysEditAndEndsTest, EscapeDropsTheTypedTextWhateverEndsTheEditLater) {
  Store.Add("a", "Room", DayA + Hm(9), DayA + Hm(10), "Dentist");
  Appt("b", 12, 0, 13, 0);
  Column();
  V->TimeToTop(Hm(8));
  struct {
    const char* Name;
    std::function<void()> Then;
  } Cases[] = {
      {"a click on another appointment", [&] { ClickAt(Body("b")); }},
      {"a wheel notch", [&] {
         SimulateMouseWheel(Scr(CellAt(Hm(11))), -120);
         Pump();
       }},
      {"a double click", [&] {
         V->Perform(WM_LBUTTONDBLCLK, MK_LBUTTON, MakeLParam(Word(2), Word(60)));
         Pump();
       }},
  };
  for (auto& C : Cases) {
    SCOPED_TRACE(C.Name);
    V->SetSelAppt(nullptr);
    V->TimeToTop(Hm(8));
    Posted.clear();
    OpenEditor("a");
    Key('X');
    Key('Y');
    ASSERT_NE(V->Editor()->GetText(), "Dentist") << "the keys reach the editor";
    Key(VK_ESCAPE);
    EXPECT_FALSE(V->Editor()->GetVisible());
    C.Then();
    EXPECT_EQ(Find("a")->GetDescription(), "Dentist");
    EXPECT_EQ(Store.Field("a", "Descr"), "Dentist");
    EXPECT_EQ(PostsOf("a"), 0);
  }
  EXPECT_TRUE(Shown.empty());
}

TEST_F(DaysEditAndEndsTest, AnEditWritesOnlyWhatTheUserChangedAndKeepsLineBreaks) {
  const String Two = "Line one\r\nLine two";
  struct {
    const char* Name;
    bool Type;  // an X typed at the caret (the start of the text)
    bool Move;  // the edit ends by dragging the appointment to 12:00
    String Want;
  } Cases[] = {
      {"opened and left", false, false, Two},
      {"opened and moved", false, true, Two},
      {"typed into and left", true, false, "xLine one\r\nLine two"},
  };
  Integer N = 0;
  for (auto& C : Cases) {
    SCOPED_TRACE(C.Name);
    // A fresh view and manager for each case, the store keeps its records.
    Build();
    SetUp();
    const String ID = "a" + IntToStr(N++);
    Store.Add(ID, "Room", DayA + Hm(9), DayA + Hm(10), Two);
    Column();
    V->TimeToTop(Hm(8));
    OpenEditor(ID);
    EXPECT_EQ(V->Editor()->GetText(), "Line oneLine two") << "shown without its line breaks";
    if (C.Type) Key('X');
    if (C.Move)
      DragTo(GrabAt(ID, true), CellAt(Hm(12)));
    else
      ClickAt(CellAt(Hm(15)));
    EXPECT_FALSE(V->Editor()->GetVisible());
    EXPECT_TRUE(AnsiSameText(Find(ID)->GetDescription(), C.Want)) << Find(ID)->GetDescription();
    EXPECT_TRUE(AnsiSameText(Store.Field(ID, "Descr"), C.Want)) << Store.Field(ID, "Descr");
    // Only a change is posted: the new text, or the move.
    EXPECT_EQ(PostsOf(ID), C.Type || C.Move ? 1 : 0);
    if (C.Move) { EXPECT_NEAR(Find(ID)->StartDateTime(), DayA + Hm(12), 1.0 / 86400); }
  }
  EXPECT_TRUE(Shown.empty());
}

// Options changed while the editor is open: editing switched off drops
// what was typed (a quick-entry appointment with it); the text shown with
// or without its line breaks switched over writes the edit as it was shown.
TEST_F(DaysEditAndEndsTest, OptionsChangedDuringAnEditEndItSoundly) {
  Store.Add("a", "Room", DayA + Hm(9), DayA + Hm(10), "Line one\r\nLine two");
  Column();
  V->TimeToTop(Hm(8));
  const Integer Records = Store.Table->RecordCount();

  V->SetFocus();
  V->SetSelStart(TPoint(0, V->TimeToRow(Hm(14))));
  SimulateText("q");
  Pump();
  ASSERT_TRUE(V->Editor()->GetVisible());
  ASSERT_TRUE(V->Editor()->QuickEntry);
  V->SetOptions(V->GetOptions() - TKxTFDaysOptions{agoEditing});
  Pump();
  EXPECT_FALSE(V->Editor()->GetVisible());
  EXPECT_EQ(V->GetSelAppt(), nullptr) << "the new appointment is gone";
  EXPECT_EQ(V->GetCols()->Items(0)->Schedule()->ApptCount(), 1);
  EXPECT_EQ(Store.Table->RecordCount(), Records);
  EXPECT_TRUE(Posted.empty());

  V->SetOptions(V->GetOptions() + TKxTFDaysOptions{agoEditing});
  OpenEditor("a");
  Key('X');
  V->SetOptions(V->GetOptions() + TKxTFDaysOptions{agoFormattedDesc});
  Pump();
  EXPECT_FALSE(V->Editor()->GetVisible());
  EXPECT_TRUE(AnsiSameText(Find("a")->GetDescription(), "xLine one\r\nLine two")) << Find("a")->GetDescription();
  EXPECT_TRUE(AnsiSameText(Store.Field("a", "Descr"), "xLine one\r\nLine two"));
  EXPECT_EQ(PostsOf("a"), 1);
  EXPECT_TRUE(Shown.empty());
}

TEST_F(DaysEditAndEndsTest, TheStartEndHintFollowsEveryMoveOfADrag) {
  Appt("a", 9, 0, 10, 0);
  Column();
  V->TimeToTop(Hm(8));
  V->SetOptions(V->GetOptions() + TKxTFDaysOptions{agoShowApptHints, agoShowSelHint});
  enum TWhat { Size, Move, Select };
  struct {
    const char* Name;
    TWhat What;
    TDateTime First, Second;
    const char *FirstHint, *SecondHint;
  } Cases[] = {
      {"sizing", Size, Hm(11), Hm(13), "09:00 - 11:30", "09:00 - 13:30"},
      {"moving", Move, Hm(12), Hm(14), "12:00 - 13:00", "14:00 - 15:00"},
      {"selecting from 15:00", Select, Hm(16), Hm(17), "15:00 - 16:29", "15:00 - 17:29"},
  };
  for (auto& C : Cases) {
    SCOPED_TRACE(C.Name);
    V->SetSelAppt(C.What == Select ? nullptr : Find("a"));
    SimulateClick(Scr(TPoint(2, 2)), TSimButton::Right);
    Pump();
    const TPoint From = C.What == Select ? CellAt(Hm(15)) : GrabAt("a", C.What == Move);
    SimulateMouseDown(Scr(From));
    Pump();
    SimulateMouseMove(Scr(TPoint(From.X, From.Y + 3)));
    Pump();
    SimulateMouseMove(Scr(CellAt(C.First)));
    Pump();
    EXPECT_EQ(V->HintWindow()->HintType(), shtStartEnd);
    EXPECT_EQ(V->HintWindow()->HintText(), C.FirstHint);
    SimulateMouseMove(Scr(CellAt(C.Second)));
    Pump();
    EXPECT_EQ(V->HintWindow()->HintText(), C.SecondHint);
    // What shows on screen is that text too.
    EXPECT_TRUE(V->HintWindow()->Showing());
    EXPECT_EQ(V->HintWindow()->GetText(), C.SecondHint);
    SimulateMouseUp(Scr(CellAt(C.Second)));
    Pump();
    EXPECT_EQ(V->State(), agsNormal);
    // Back to 09:00 - 10:00 for the next case.
    Find("a")->SetStartEnd(DayA, Hm(9), DayA, Hm(10));
  }
  EXPECT_TRUE(Shown.empty());
}

TEST_F(DaysEditAndEndsTest, KeysOnAViewWithoutColumnsShowNoError) {
  V->SetFocus();
  Pump();
  // Every key of the view's table, alone, with Shift, Ctrl, Alt and Ctrl+Shift.
  const Integer Keys[] = {VK_RETURN, VK_PRIOR, VK_NEXT, VK_END, VK_HOME, VK_LEFT, VK_RIGHT,
                          VK_UP,     VK_DOWN,  VK_INSERT, VK_DELETE, VK_F1, VK_F12};
  for (Integer VK : Keys)
    for (Integer Mods : {0, 1, 2, 4, 3}) {
      Key(VK, Mods & 1, Mods & 2, Mods & 4);
      EXPECT_EQ(V->GetSelAppt(), nullptr) << VK << " " << Mods;
    }
  EXPECT_TRUE(Shown.empty()) << (Shown.empty() ? "" : Shown.front());
  // With columns but none focused, Alt+Left looks at the first column.
  Appt("a", 9, 0, 10, 0);
  Column();
  V->SetFocus();
  Pump();
  Key(VK_LEFT, false, false, true);
  EXPECT_EQ(V->GetSelAppt(), Find("a"));
  EXPECT_TRUE(Shown.empty()) << (Shown.empty() ? "" : Shown.front());
}

TEST_F(DaysEditAndEndsTest, DatesStopAtTheEndsOfTheYearsOneTo9999) {
  const TDateTime First = EncodeDate(1, 1, 1), Last = EncodeDate(9999, 12, 31);
  TKxTFDaysTemplate* T = V->GetTemplate();
  T->SetLinearName("Room");
  T->SetLinearDayCount(7);
  T->SetActiveTemplate(agtLinear);
  V->SetFocus();
  Pump();
  auto Start = [&] {
    return T->GetActiveTemplate() == agtLinear ? T->GetLinearStartDate() : T->GetCompDate();
  };
  // Keys at an end change nothing and show nothing; where a step fits, it
  // is taken.
  struct {
    const char* Name;
    TDateTime From;
    Integer VK;
    TDateTime Want;
  } Keys[] = {
      {"Ctrl+Right at the last week", Last - 6, VK_RIGHT, Last - 6},
      {"Ctrl+Down at the last week", Last - 6, VK_DOWN, Last - 6},
      {"Ctrl+Down a week before it", Last - 13, VK_DOWN, Last - 6},
      {"Ctrl+Next at the last week", Last - 6, VK_NEXT, Last - 6},
      {"Ctrl+Right a day before it", Last - 7, VK_RIGHT, Last - 6},
      {"Ctrl+Left at the first day", First, VK_LEFT, First},
      {"Ctrl+Up at the first day", First, VK_UP, First},
      {"Ctrl+Prior at the first day", First, VK_PRIOR, First},
      {"Ctrl+Prior in February of year 1", First + 40, VK_PRIOR, First + 9},
  };
  for (auto& C : Keys) {
    V->GotoDate(C.From);
    Key(C.VK, false, true);
    EXPECT_EQ(Start(), C.Want) << C.Name;
  }
  EXPECT_TRUE(Shown.empty()) << (Shown.empty() ? "" : Shown.front());
  EXPECT_EQ(V->GetCols()->Items(6)->GetSchedDate(), Start() + 6);

  // Members asked to go past an end raise and leave the date.
  struct {
    const char* Name;
    TKxTFDaysTemplates Template;
    TDateTime From;
    std::function<void()> Go;
  } Calls[] = {
      {"NextDate", agtLinear, Last - 6, [&] { V->NextDate(); }},
      {"ScrollDays", agtLinear, Last - 10, [&] { V->ScrollDays(7); }},
      {"ScrollMonths", agtLinear, Last - 35, [&] { V->ScrollMonths(1); }},
      {"GotoDate", agtLinear, Last - 6, [&] { V->GotoDate(Last); }},
      {"PrevDate", agtLinear, First, [&] { V->PrevDate(); }},
      {"ScrollMonths back", agtLinear, First + 20, [&] { V->ScrollMonths(-1); }},
      {"ScrollMonths far", agtLinear, First + 20, [&] { V->ScrollMonths(-2147483647); }},
      {"comparative NextDate", agtComparative, Last, [&] { V->NextDate(); }},
      {"comparative PrevDate", agtComparative, First, [&] { V->PrevDate(); }},
  };
  for (auto& C : Calls) {
    T->SetActiveTemplate(C.Template);
    V->GotoDate(C.From);
    EXPECT_THROW(C.Go(), EKxTFDaysError) << C.Name;
    EXPECT_EQ(Start(), C.From) << C.Name;
  }
  // A comparative view shows one day: the last one itself is fine.
  V->GotoDate(Last - 1);
  V->NextDate();
  EXPECT_EQ(T->GetCompDate(), Last);
}

TEST_F(DaysEditAndEndsTest, ALongWordRunsOnInTheLinesOfItsAppointment) {
  // One word far wider than its box: it is broken where it reaches the
  // edge, so the box's lower lines hold the rest of it.
  Store.Add("a", "Room", DayA + Hm(9), DayA + Hm(12), String(20000, 'm'));
  Column();
  V->TimeToTop(Hm(8));
  V->GetApptAttr()->SetColor(clWhite);
  V->GetApptAttr()->GetFont()->SetColor(clBlack);
  TRect R;
  ASSERT_TRUE(V->TryGetApptRect(0, Find("a"), R));
  TBitmap Probe(10, 10);
  Probe.Canvas()->Font()->Assign(V->GetApptAttr()->GetFont());
  const Integer LineH = Probe.Canvas()->TextHeight("m");
  ASSERT_GT(RectHeight(R), 4 * LineH);
  const Integer Left = R.Left + V->GetApptBar()->GetWidth() + 4;
  for (bool Formatted : {false, true}) {
    SCOPED_TRACE(Formatted ? "formatted" : "one line");
    V->SetOptions(Formatted ? V->GetOptions() + TKxTFDaysOptions{agoFormattedDesc}
                            : V->GetOptions() - TKxTFDaysOptions{agoFormattedDesc});
    Shot();
    // The third line of the box, away from its frame.
    Integer Ink = 0;
    for (Integer Y = R.Top + 2 * LineH + 3; Y < R.Top + 3 * LineH; ++Y)
      for (Integer X = Left; X < R.Right - 4; ++X) {
        const TColor P = Px(X, Y);
        Ink += (P & 0xFF) + ((P >> 8) & 0xFF) + ((P >> 16) & 0xFF) < 300;
      }
    EXPECT_GT(Ink, 20);
  }
}

}  // namespace
