// The day view driven as a user drives it: edits that take away characters
// next to a line break the editor does not show, the template's own date
// properties at the ends of the calendar, and hints over a very long word.
#include <gtest/gtest.h>

#include <functional>

#include "DaysTestSupport.h"

using namespace kx;
using namespace tftest;

namespace {

class DaysEditNearEnds : public DaysFixture {
 protected:
  void SetUp() override {
    V->SetBounds(0, 0, 500, 400);
    V->SetBorderStyle(bsNone);
    V->SetRowHeight(14);
    V->SetTimeFormat("hh:nn");
    Form->Show();
    Pump();
    Application->OnException = [this](TObject*, Exception* E) { Shown.push_back(E->Message()); };
  }
  void TearDown() override { Application->OnException = nullptr; }
  static void Pump() { Application->ProcessMessages(); }
  void Key(Integer VK, bool Shift = false) {
    SimulateKeyPress(VK, Shift);
    Pump();
  }
  TPoint Scr(TPoint P) { return V->ClientToScreen(P); }
  TPoint Body(const String& ID) {
    TRect R;
    EXPECT_TRUE(V->TryGetApptRect(0, Find(ID), R)) << ID;
    return TPoint(R.Left + 12, R.Top + 6);
  }
  TPoint EmptyCell() {
    const TRect R = V->CellRect(0, V->TimeToRow(Hm(15)));
    return TPoint(R.Left + RectWidth(R) / 2, R.Top + 4);
  }
  void ClickAt(TPoint P) {
    SimulateClick(Scr(TPoint(2, 2)), TSimButton::Right);
    Pump();
    SimulateClick(Scr(P));
    Pump();
  }
  String FirstShown() const { return Shown.empty() ? String() : Shown.front(); }
  std::vector<String> Shown;
};

// The editor shows "onetwo" for "one" CR LF "two"; each edit below changes
// characters on one side of the hidden break, so the break must stay.
TEST_F(DaysEditNearEnds, EditsBesideAHiddenLineBreakKeepIt) {
  const String Two = "one\r\ntwo";
  struct {
    const char* Name;
    Integer Caret;  // characters from the start of the shown text
    Integer VK;     // pressed there (with Shift when Typed is given)
    const char* Typed;
    String Want;
  } Cases[] = {
      {"Backspace at the end of the first line", 3, VK_BACK, nullptr, "on\r\ntwo"},
      {"Delete of the first line's last character", 2, VK_DELETE, nullptr, "on\r\ntwo"},
      {"the first line's last character typed over", 3, VK_LEFT, "E", "onE\r\ntwo"},
      {"Delete at the start of the second line", 3, VK_DELETE, nullptr, "one\r\nwo"},
      {"Backspace after the second line's first character", 4, VK_BACK, nullptr, "one\r\nwo"},
  };
  Integer N = 0;
  for (auto& C : Cases) {
    SCOPED_TRACE(C.Name);
    const String ID = "e" + IntToStr(N++);
    // A fresh view and manager for each case; the store keeps its records.
    Build();
    SetUp();
    Store.Add(ID, "Room", DayA + Hm(9), DayA + Hm(10), Two);
    Column();
    V->TimeToTop(Hm(8));
    ClickAt(Body(ID));
    ASSERT_TRUE(V->Editor()->GetVisible());
    ASSERT_EQ(V->Editor()->GetText(), "onetwo");
    for (Integer I = 0; I < C.Caret; ++I) Key(VK_RIGHT);
    Key(C.VK, C.Typed != nullptr);
    if (C.Typed) {
      SimulateText(C.Typed);
      Pump();
    }
    ClickAt(EmptyCell());
    ASSERT_FALSE(V->Editor()->GetVisible());
    EXPECT_EQ(Find(ID)->GetDescription(), C.Want);
    EXPECT_EQ(Store.Field(ID, "Descr"), C.Want);
  }
  EXPECT_TRUE(Shown.empty()) << FirstShown();
}

// Editing switched off while the editor is open stops the edit: what is
// typed afterwards reaches no appointment.
TEST_F(DaysEditNearEnds, SwitchingEditingOffStopsAnOpenEdit) {
  for (const TKxTFDaysOption Off : {agoEditing, agoShowText}) {
    SCOPED_TRACE(Off == agoEditing ? "without agoEditing" : "without agoShowText");
    Build();
    SetUp();
    Store.Add("a", "Room", DayA + Hm(9), DayA + Hm(10), "Dentist");
    Column();
    V->TimeToTop(Hm(8));
    ClickAt(Body("a"));
    ASSERT_TRUE(V->Editor()->GetVisible());
    V->SetOptions(V->GetOptions() - TKxTFDaysOptions{Off});
    Pump();
    EXPECT_FALSE(V->Editor()->GetVisible());
    SimulateText("late");
    Pump();
    Key(VK_RETURN);
    EXPECT_EQ(Find("a")->GetDescription().find("late"), String::npos) << Find("a")->GetDescription();
    EXPECT_EQ(Store.Field("a", "Descr"), "Dentist");
  }
  EXPECT_TRUE(Shown.empty()) << FirstShown();
}

// GotoDate and the date keys keep every column a day of the years 1 to
// 9999; the template's published date properties, set from code or a form
// file, are paths to the same columns.
TEST_F(DaysEditNearEnds, TheTemplatesDatePropertiesKeepColumnsInTheCalendar) {
  const TDateTime First = EncodeDate(1, 1, 1), Last = EncodeDate(9999, 12, 31);
  TKxTFDaysTemplate* T = V->GetTemplate();
  T->SetLinearName("Room");
  T->GetCompNames()->Add("Room");
  struct {
    const char* Name;
    TKxTFDaysTemplates Template;
    TDateTime From;
    std::function<void()> Set;
  } Cases[] = {
      {"a linear start on the last day", agtLinear, Last - 6, [&] { T->SetLinearStartDate(Last); }},
      {"a linear start before the first day", agtLinear, First, [&] { T->SetLinearStartDate(First - 1); }},
      {"more linear days at the last week", agtLinear, Last - 6, [&] { T->SetLinearDayCount(14); }},
      {"a comparative date after the last day", agtComparative, Last, [&] { T->SetCompDate(Last + 1); }},
      {"a comparative date before the first day", agtComparative, First, [&] { T->SetCompDate(First - 1); }},
  };
  for (auto& C : Cases) {
    SCOPED_TRACE(C.Name);
    T->SetLinearDayCount(7);
    T->SetActiveTemplate(C.Template);
    V->GotoDate(C.From);
    Pump();
    ASSERT_GT(V->GetCols()->Count(), 0);
    // Refused with the view's error or kept within the calendar: either way
    // no column shows a day outside it.
    try {
      C.Set();
    } catch (EKxTFDaysError&) {
    }
    Pump();
    for (Integer I = 0; I < V->GetCols()->Count(); ++I) {
      const TDateTime D = std::floor(V->GetCols()->Items(I)->GetSchedDate());
      EXPECT_GE(D, First) << "column " << I << ": " << V->GetCols()->Items(I)->GetTitle();
      EXPECT_LE(D, Last) << "column " << I << ": " << V->GetCols()->Items(I)->GetTitle();
    }
  }
  EXPECT_TRUE(Shown.empty()) << FirstShown();
}

// A hint over an appointment (or a column title) that holds one very long
// word shows on the screen; it must not end in an error for the user.
TEST_F(DaysEditNearEnds, AHintOverAVeryLongWordShowsWithoutAnError) {
  String Long;
  for (Integer I = 0; I < 20000; ++I) Long += char('a' + I % 26);
  Appt("a", 9, 0, 12, 0);
  TKxTFDaysCol* Col = Column();
  V->TimeToTop(Hm(8));
  V->SetOptions(V->GetOptions() + TKxTFDaysOptions{agoShowApptHints, agoShowColHdrHints});
  Find("a")->SetDescription(Long);
  Col->SetTitle(Long);
  Pump();
  const TRect Hdr = V->CellRect(0, -1);
  struct {
    const char* Name;
    TPoint At;
    TKxTFHintType Type;
  } Cases[] = {
      {"an appointment", Body("a"), shtAppt},
      {"a column title", TPoint((Hdr.Left + Hdr.Right) / 2, (Hdr.Top + Hdr.Bottom) / 2), shtCell},
  };
  for (auto& C : Cases) {
    SCOPED_TRACE(C.Name);
    Shown.clear();
    SimulateMouseMove(Scr(EmptyCell()));
    Pump();
    SimulateMouseMove(Scr(C.At));
    Pump();
    Clock.Advance(1500);
    EXPECT_TRUE(Shown.empty()) << FirstShown();
    EXPECT_EQ(V->HintWindow()->HintType(), C.Type);
    EXPECT_TRUE(V->HintWindow()->Showing());
    EXPECT_LE(V->HintWindow()->Width(), Screen->Width());
  }
}

}  // namespace
