// The year planner filled the way a user fills it: clicks, double clicks
// into the note editor, the context menu with its dialogs, then saved,
// reloaded and exported.
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <unistd.h>

#include "../formfiles/FormStreamSupport.h"
#include "BrennControlsSupport.h"
#include "KxBrennConst.h"
#include "KxSpellerForm.h"
#include "KxVekTreeView.h"
#include "KxYearGrid.h"
#include "KxYearGridEditForm.h"
#include "SysUtils.h"
#include "vcl/Clipbrd.h"
#include "vcl/Dialogs.h"
#include "win/ShellAPI.h"

using namespace kx;
using brennctl::Pump;

namespace {

// The process id keeps test programs running side by side from sharing files. Stem carries its own
// extension, and the caller removes the file when done.
String YearTemp(const char* Stem) { return "/tmp/yeargrid-" + IntToStr(Integer(getpid())) + "-" + Stem; }

// A file that cannot be opened gives an empty text instead of raising, so a missing export shows
// up as a failed search in the caller. Binary mode keeps the line breaks as they are on disk.
String YearRead(const String& Name) {
  std::ifstream In(Name, std::ios::binary);
  std::stringstream S;
  S << In.rdbuf();
  return S.str();
}

// Holds one planner for 2024 whose today is 12 March, with the dialogs, menus and shell calls
// answered by the test. The helpers take a month and a day, ask the planner for the cell and act
// on it through simulated input, so a day is found wherever the current layout puts it.
struct YearGridTest : brennctl::TBrennFormTest {
  TKxYearGrid* G = nullptr;
  std::vector<String> Launched;
  TShellExecuteHook OldShell;
  void SetUp() override {
    TBrennFormTest::SetUp();
    F->SetBounds(0, 0, 900, 420);
    ClearDialogAnswers();
    ClearShownDialogs();
    // The hook captures the fixture, so TearDown has to put the old one back before the fixture
    // goes away. Files to be opened are noted in Launched and no program is started.
    OldShell = SetShellExecuteHook([this](HWND, const String& Op, const String& File, const String&, const String&,
                                          Integer) {
      if (Op == "open") Launched.push_back(File);
      // ShellExecute reports success with a value above 32, so 42 tells the planner that the file
      // was opened.
      return HINSTANCE(intptr_t(42));
    });
    G = Add<TKxYearGrid>(5, 5);
    G->SetYear(2024);
    G->SetToday(2024, 3, 12);
    Pump();
  }
  void TearDown() override {
    // The helpers clear these hooks themselves, but an exception leaving a helper would skip that,
    // and the hooks refer to the helper's local variables.
    Application->SetModalHook(nullptr);
    SetPopupMenuHook(nullptr);
    SetShellExecuteHook(OldShell);
    ClearDialogAnswers();
    ClearShownDialogs();
    TBrennFormTest::TearDown();
  }
  // Gives the middle of the day's cell in the planner's own coordinates. The year is fixed at
  // 2024: with the planner on another year DateToCell fails, the expectation reports it and the
  // point falls in cell 0, 0.
  TPoint DayPoint(Integer M, Integer D) {
    Integer C = 0, R = 0;
    EXPECT_TRUE(G->DateToCell(EncodeDate(2024, Word(M), Word(D)), C, R));
    const TRect Rc = G->CellRect(C, R);
    return TPoint((Rc.Left + Rc.Right) / 2, (Rc.Top + Rc.Bottom) / 2);
  }
  void ClickDay(Integer M, Integer D) {
    const TPoint P = DayPoint(M, D);
    Click(G, P.X, P.Y);
  }
  // Right-clicks the current cell and chooses the item with Caption.
  void Menu(const String& Caption) {
    // A failed ASSERT inside the hook leaves only the hook, and a menu that does not open never
    // runs it. Chosen catches both cases once the click is over.
    bool Chosen = false;
    SetPopupMenuHook([&](TPopupMenu* M) {
      TMenuItem* I = M->Items()->Find(Caption);
      ASSERT_NE(I, nullptr) << Caption;
      ASSERT_TRUE(I->GetEnabled()) << Caption;
      Chosen = true;
      M->Choose(I);
    });
    // The click goes to the cell already selected, so the caller picks the day first, usually with
    // ClickDay.
    const TRect Rc = G->CellRect(G->GetCol(), G->GetRow());
    Click(G, (Rc.Left + Rc.Right) / 2, (Rc.Top + Rc.Bottom) / 2, TSimButton::Right);
    // The hook refers to Chosen and Caption, which end with this call, so it must not stay
    // installed.
    SetPopupMenuHook(nullptr);
    EXPECT_TRUE(Chosen) << Caption;
  }
  // Opens the same menu as Menu does but closes it without choosing. An item that is not in the
  // menu counts as disabled.
  bool MenuEnabled(const String& Caption) {
    bool Enabled = false;
    SetPopupMenuHook([&](TPopupMenu* M) {
      if (TMenuItem* I = M->Items()->Find(Caption)) Enabled = I->GetEnabled();
      M->CloseMenu();
    });
    const TRect Rc = G->CellRect(G->GetCol(), G->GetRow());
    Click(G, (Rc.Left + Rc.Right) / 2, (Rc.Top + Rc.Bottom) / 2, TSimButton::Right);
    SetPopupMenuHook(nullptr);
    return Enabled;
  }
  // Double-clicks a day and types Note into the editor, closing it with OK.
  void EditDay(Integer M, Integer D, const String& Note) {
    // The double click below opens the editor as a modal form, so the work inside the editor has
    // to be prepared beforehand and runs from this hook.
    Application->SetModalHook([&](TCustomForm* Fm) {
      auto* E = dynamic_cast<TYearGridEditForm*>(Fm);
      ASSERT_NE(E, nullptr);
      E->Memo1->SelectAll();
      // Typing replaces the selected text, but an empty Note types nothing. The Delete key then
      // removes the old note.
      if (Note.empty()) SimulateKeyPress(VK_DELETE);
      SimulateText(Note);
      Pump();
      // Moving the clock on by two seconds keeps the click on OK from being paired with the
      // earlier clicks as a double click.
      AdvanceTickCount(2000);
      SimulateClick(E->BtnOK->ClientToScreen(TPoint(5, 5)));
      Pump();
    });
    const TPoint P = DayPoint(M, D);
    AdvanceTickCount(2000);
    SimulateDblClick(At(G, P.X, P.Y));
    Pump();
    Application->SetModalHook(nullptr);
  }
  // The expectation covers the date, not the note: a day of the shown year without a note passes
  // and gives an empty text.
  String Info(Integer M, Integer D) {
    String S;
    EXPECT_TRUE(G->GetDateInfo(EncodeDate(2024, Word(M), Word(D)), S));
    return S;
  }
  // StartDay is the slot of the 1st, so day D lies D - 1 slots further. 1 March 2024 is a Friday,
  // slot 5 with Monday first, which puts 5 March in slot 5 + 5 - 1 = 9.
  const TYearData& Slot(Integer M, Integer D) { return G->Data(G->StartDay(M) + D - 1, M); }
};

TEST_F(YearGridTest, MonthsLieUnderTheirWeekdays) {
  struct Case {
    // StartSlot is the place of the 1st within its week, counted from 1 at the chosen first
    // weekday. 1 September 2024, a Sunday, is slot 7 when weeks begin on Monday and slot 1 when
    // they begin on Sunday.
    Integer Year;
    TKxWeekDay First;
    Integer Month, StartSlot, Days;
  };
  const Case Cases[] = {
      {2024, wdMonday, 4, 1, 30},   // 1 April 2024 is a Monday
      {2024, wdMonday, 9, 7, 30},   // 1 September 2024 is a Sunday
      {2024, wdMonday, 2, 4, 29},   // leap February
      {2023, wdMonday, 2, 3, 28},
      {2024, wdSunday, 9, 1, 30},
      {2024, wdSunday, 4, 2, 30},
      {2024, wdSunday, 12, 1, 31},
  };
  for (const Case& C : Cases) {
    SCOPED_TRACE(IntToStr(C.Year) + "/" + IntToStr(C.Month));
    // One planner goes through all the cases, so a change of the first weekday or of the year has
    // to clear the old days as well as place the new ones.
    G->SetFirstDayOfWeek(C.First);
    G->SetYear(C.Year);
    EXPECT_EQ(G->StartDay(C.Month), C.StartSlot);
    EXPECT_EQ(G->DaysInMonth(C.Month), C.Days);
    EXPECT_EQ(G->Data(C.StartSlot, C.Month).DisplayText, "1");
    // Slot 0 holds the month's name, so there is an empty slot to check only when the month starts
    // after slot 1.
    if (C.StartSlot > 1) {
      EXPECT_EQ(G->Data(C.StartSlot - 1, C.Month).DisplayText, "");
    }
  }
  G->SetFirstDayOfWeek(wdMonday);
  G->SetYear(2024);
  EXPECT_EQ(G->Data(0, 0).DisplayText, "2024");
  EXPECT_EQ(G->Data(0, 3).DisplayText, "March");
  EXPECT_EQ(G->Data(1, 0).DisplayText, "M");
  // The second index 0 is the weekday header, and the weekend colour applies there too. With
  // Monday first, slots 6 and 7 are the weekend and slot 5 is a Friday.
  EXPECT_EQ(G->Data(6, 0).DefaultColor, clSilver);  // Saturday
  EXPECT_EQ(G->Data(7, 5).DefaultColor, clSilver);  // Sunday column
  EXPECT_EQ(G->Data(5, 5).DefaultColor, clWhite);
  // Dates map to cells in both orientations; another year has no cell.
  Integer C = 0, R = 0;
  for (TKxYearGridOrientation O : {yoHorizontal, yoVertical}) {
    G->SetOrientation(O);
    ASSERT_TRUE(G->DateToCell(EncodeDate(2024, 3, 1), C, R));
    Integer Day = 0, Month = 0;
    G->ColRowToDayMonth(C, R, Day, Month);
    EXPECT_EQ(Day, 1);
    EXPECT_EQ(Month, 3);
    // The month number is the row in the horizontal layout and the column in the vertical one.
    EXPECT_EQ(O == yoHorizontal ? R : C, 3);
    // A month of 31 days starting in slot 7 ends in slot 37, so with the title 38 columns are
    // needed. Turned round, the columns are the title and twelve months, 13.
    EXPECT_EQ(G->GetColCount(), O == yoHorizontal ? 38 : 13);
  }
  EXPECT_FALSE(G->DateToCell(EncodeDate(2025, 3, 1), C, R));
}

TEST_F(YearGridTest, FillByMouseAndMenuSaveReloadAndExport) {
  // The first cell of 2025 is no day: the day commands are off there.
  G->SetYear(2025);
  // 1 January 2025 is a Wednesday and lies in slot 3, which leaves slot 1 of January empty. In
  // 2024 the same cell is Monday, 1 January.
  EXPECT_FALSE(MenuEnabled(RsEdit));
  EXPECT_TRUE(MenuEnabled(RsYear));
  G->SetYear(2024);
  std::vector<TDateTime> Selected;
  G->OnSelectDate = [&](TObject*, TDateTime D, String, TColor) { Selected.push_back(D); };
  ClickDay(3, 5);
  ASSERT_EQ(Selected.size(), 1u);
  EXPECT_EQ(Selected[0], EncodeDate(2024, 3, 5));
  const Integer Col = G->GetCol(), Row = G->GetRow();
  // Header cells and empty slots do not take the selection.
  const TRect Head = G->CellRect(0, 2), Empty = G->CellRect(1, 3);  // 1 March 2024 is a Friday
  Click(G, Head.Left + 3, Head.Top + 3);
  Click(G, Empty.Left + 3, Empty.Top + 3);
  EXPECT_EQ(G->GetCol(), Col);
  EXPECT_EQ(G->GetRow(), Row);

  // The note holds markup characters and a line break on purpose: the year file and the HTML
  // export below must each write them in their own way. The typed return comes back as a CR LF
  // pair.
  EditDay(3, 5, "Dentist <b>&\rat 10");
  EXPECT_EQ(Info(3, 5), "Dentist <b>&\r\nat 10");
  EXPECT_TRUE(Slot(3, 5).Custom);
  // No colour was chosen yet. Writing the note alone marks the day as custom and gives it
  // NoteColor.
  EXPECT_EQ(Slot(3, 5).CustomColor, TKxYearGrid::NoteColor);
  EXPECT_TRUE(MenuEnabled(RsEdit));

  // The colour dialog opens and closes within Menu, so its answer has to be queued before.
  QueueColorAnswer(clLime);
  Menu(RsColor);
  EXPECT_EQ(Slot(3, 5).CustomColor, clLime);
  Menu(RsCopyItem);
  EXPECT_EQ(Clipboard()->GetAsText(), "Dentist <b>&\r\nat 10");
  ClickDay(7, 20);
  Menu(RsPasteItem);
  EXPECT_EQ(Info(7, 20), "Dentist <b>&\r\nat 10");
  ClickDay(8, 1);
  Clipboard()->SetAsText("Holiday");
  Menu(RsPasteItem);
  // The notes say "Dentist", so the upper case answer shows that the search ignores case. Found
  // days are marked with BookMark, which the second export below goes by.
  QueueInputAnswer("DENTIST");
  Menu(RsFindItem);
  EXPECT_TRUE(Slot(3, 5).BookMark);
  EXPECT_TRUE(Slot(7, 20).BookMark);
  EXPECT_FALSE(Slot(8, 1).BookMark);

  // The year file: 494 lines, the two-line note comes back as two lines.
  const String File = YearTemp("plan.txt");
  G->SetYearFile(File);
  G->SaveYear();
  const String Saved = YearRead(File);
  // Each cell takes one line, titles included: 38 columns times 13 rows are 494. A note's line
  // break is therefore written as two bars, or the count would depend on the notes.
  EXPECT_EQ(std::count(Saved.begin(), Saved.end(), '\n'), 494);
  EXPECT_NE(Saved.find("\"Dentist <b>&||at 10\""), std::string::npos);
  auto* G2 = Add<TKxYearGrid>(5, 250);
  G2->SetYear(2030);
  // The file carries its own year, so loading moves this planner from 2030 to 2024.
  G2->LoadYear(File);
  EXPECT_EQ(G2->GetYear(), 2024);
  String Back;
  ASSERT_TRUE(G2->GetDateInfo(EncodeDate(2024, 3, 5), Back));
  EXPECT_EQ(Back, "Dentist <b>&\r\nat 10");
  EXPECT_EQ(G2->Data(G2->StartDay(3) + 4, 3).CustomColor, clLime);
  EXPECT_TRUE(G2->Data(G2->StartDay(3) + 4, 3).Custom);
  ASSERT_TRUE(G2->GetDateInfo(EncodeDate(2024, 8, 1), Back));
  EXPECT_EQ(Back, "Holiday");

  // The HTML exports: all notes, then only the found ones; markup escaped.
  Menu(RsSaveAllInfo);
  // The page is written beside the year file with the extension changed, plan.txt giving plan.htm,
  // and is then opened through the shell hook.
  const String Htm = ChangeFileExt(File, ".htm");
  ASSERT_EQ(Launched.size(), 1u);
  EXPECT_EQ(Launched[0], Htm);
  const String All = YearRead(Htm);
  EXPECT_NE(All.find("<td width=20%>Tue 5-Mar-2024</td>"), std::string::npos);
  EXPECT_NE(All.find("<td>Dentist &lt;b&gt;&amp;<br>at 10</td>"), std::string::npos);
  EXPECT_NE(All.find("<td>Holiday</td>"), std::string::npos);
  // The note is the one source of this tag here, so finding it would mean the text went out
  // unescaped.
  EXPECT_EQ(All.find("<b>"), std::string::npos);
  Menu(RsSaveFoundInfo);
  ASSERT_EQ(Launched.size(), 2u);
  EXPECT_EQ(Launched[1], ExtractFilePath(Htm) + Format(RsFounds, {ExtractFileName(Htm)}));
  const String Found = YearRead(Launched[1]);
  EXPECT_NE(Found.find("Sat 20-Jul-2024"), std::string::npos);
  // The search for the dentist did not mark 1 August, so its note stays out of this page.
  EXPECT_EQ(Found.find("Holiday"), std::string::npos);
  Menu(RsClearFind);
  EXPECT_FALSE(Slot(3, 5).BookMark);
  // Cut and delete empty the note; no colour drops the colour.
  ClickDay(3, 5);
  // Dropping the colour leaves the note: the cut that follows still puts its text on the
  // clipboard, in place of "Holiday".
  Menu(RsNoColor);
  EXPECT_FALSE(Slot(3, 5).Custom);
  Menu(RsCutItem);
  EXPECT_EQ(Info(3, 5), "");
  EXPECT_EQ(Clipboard()->GetAsText(), "Dentist <b>&\r\nat 10");
  for (const String& N : {File, Htm, Launched[1]}) std::remove(N.c_str());
}

TEST_F(YearGridTest, TheNoteHandlerMayChangeOrRefuseANote) {
  // Text is passed by reference, and what the handler leaves in it is stored. For "no" the text is
  // changed to capitals too, but CanChange being false keeps the earlier note.
  G->OnInfoChanging = [](TObject*, String& Text, bool& CanChange) {
    if (Text == "no") CanChange = false;
    Text = UpperCase(Text);
  };
  EditDay(4, 2, "call Ann");
  EXPECT_EQ(Info(4, 2), "CALL ANN");
  EditDay(4, 2, "no");
  EXPECT_EQ(Info(4, 2), "CALL ANN");
  // An emptied note takes the day's colour away.
  G->OnInfoChanging = nullptr;
  EXPECT_TRUE(Slot(4, 2).Custom);
  EditDay(4, 2, "");
  EXPECT_EQ(Info(4, 2), "");
  EXPECT_FALSE(Slot(4, 2).Custom);
  // Today's hint without a note names today only.
  Integer C = 0, R = 0;
  G->DateToCell(EncodeDate(2024, 3, 12), C, R);
  EXPECT_EQ(G->CellHint(C, R), RsToday);
}

TEST_F(YearGridTest, ADamagedYearFileIsRefusedAndChangesNothing) {
  G->SetDateInfo(EncodeDate(2024, 6, 1), "keep me");
  const String Good = YearTemp("good.txt"), Bad = YearTemp("bad.txt");
  G->SaveYear(Good);
  std::vector<std::string> Lines;
  {
    std::istringstream In(YearRead(Good));
    std::string L;
    while (std::getline(In, L)) Lines.push_back(L);
  }
  ASSERT_EQ(Lines.size(), 494u);
  auto WriteBad = [&](std::vector<std::string> L) {
    std::ofstream Out(Bad, std::ios::binary);
    for (const std::string& S : L) Out << S << "\n";
  };
  struct Case {
    const char* What;
    std::function<void(std::vector<std::string>&)> Damage;
  };
  // Each case breaks one rule: the number of lines, the five fields, a known colour name, the
  // place of the days and a year in the first line. The swapped lines are well formed in
  // themselves, so they can be refused only by comparing them with the expected layout.
  const Case Cases[] = {
      {"short", [](auto& L) { L.resize(300); }},
      {"four fields", [](auto& L) { L[100] = "5,,clWhite,clWhite"; }},
      {"bad colour", [](auto& L) { L[150] = "4,note,clNoSuchColour,clWhite,false"; }},
      {"moved days", [](auto& L) { std::swap(L[40], L[41]); }},
      {"no year", [](auto& L) { L[0] = "year,,clWhite,clWhite,false"; }},
  };
  for (const Case& C : Cases) {
    SCOPED_TRACE(C.What);
    // Every case starts from the good lines with the note changed to "lost". A load that stored
    // some lines before noticing the damage would show that word on 1 June.
    std::vector<std::string> L = Lines;
    for (std::string& S : L) {
      const size_t P = S.find("keep me");
      if (P != std::string::npos) S.replace(P, 7, "lost");
    }
    C.Damage(L);
    WriteBad(L);
    EXPECT_THROW(G->LoadYear(Bad), EKxYearGridError);
    EXPECT_EQ(G->GetYear(), 2024);
    EXPECT_EQ(Info(6, 1), "keep me");
  }
  EXPECT_ANY_THROW(G->LoadYear(YearTemp("missing.txt")));
  EXPECT_EQ(Info(6, 1), "keep me");
  // A planner with another first weekday lays the days out otherwise.
  auto* Sunday = Add<TKxYearGrid>(5, 250);
  Sunday->SetFirstDayOfWeek(wdSunday);
  Sunday->SetYear(2024);
  // 1 June 2024 is a Saturday: slot 6 in the saved file, slot 7 when weeks begin on Sunday. The
  // same file loads once the first weekday matches again.
  EXPECT_THROW(Sunday->LoadYear(Good), EKxYearGridError);
  Sunday->SetFirstDayOfWeek(wdMonday);
  Sunday->LoadYear(Good);
  String S;
  Sunday->GetDateInfo(EncodeDate(2024, 6, 1), S);
  EXPECT_EQ(S, "keep me");
  // Nothing to save to or export to without a file name.
  G->SetYearFile("");
  EXPECT_THROW(G->SaveYear(), EKxYearGridError);
  EXPECT_THROW(G->SaveAsHTML(G), EKxYearGridError);
  std::remove(Good.c_str());
  std::remove(Bad.c_str());
}

TEST_F(YearGridTest, TheYearDialogTakesOnlyYearsInRange) {
  std::vector<Integer> Changed;
  G->OnYearChanged = [&](TObject*, Integer Y) { Changed.push_back(Y); };
  ClickDay(1, 10);
  for (const char* Answer : {"2051", "1998", "abc"}) {
    SCOPED_TRACE(Answer);
    ClearShownDialogs();
    QueueInputAnswer(Answer);
    // Only the text that is no number brings up a message. The two years out of range are refused
    // silently, so no message answer is queued for them.
    if (String(Answer) == "abc") QueueMessageAnswer(mrOk);
    Menu(RsYear);
    EXPECT_EQ(G->GetYear(), 2024);
    // The first dialog shown is the question for the year, so a message can only be the second.
    const bool Told = ShownDialogs().size() == 2 && ShownDialogs()[1].Text == Format(RsInvalidYear, {String(Answer)});
    EXPECT_EQ(Told, String(Answer) == "abc");
  }
  QueueInputAnswer("2030");
  Menu(RsYear);
  EXPECT_EQ(G->GetYear(), 2030);
  // The refused answers called no handler, or their years would stand in this list too.
  EXPECT_EQ(Changed, std::vector<Integer>{2030});
  EXPECT_EQ(G->Data(0, 0).DisplayText, "2030");
}

TEST_F(YearGridTest, HintsNameTodayAndNotesAndLeaveOtherControlsToTheirHandler) {
  G->SetDateInfo(EncodeDate(2024, 3, 12), "Review");
  G->SetDateInfo(EncodeDate(2024, 3, 13), "Lunch");
  Integer C = 0, R = 0;
  G->DateToCell(EncodeDate(2024, 3, 12), C, R);
  EXPECT_EQ(G->CellHint(C, R), RsToday + " Review");
  G->DateToCell(EncodeDate(2024, 3, 13), C, R);
  EXPECT_EQ(G->CellHint(C, R), "Lunch");
  G->DateToCell(EncodeDate(2024, 3, 14), C, R);
  EXPECT_EQ(G->CellHint(C, R), "");
  G->SetOrientation(yoVertical);
  G->DateToCell(EncodeDate(2024, 3, 13), C, R);
  EXPECT_EQ(G->CellHint(C, R), "Lunch");

  // Through the application's hint event: this grid's hints, and other
  // controls' hints handed to the handler the application had.
  auto* Other = Add<TPanel>(600, 300, 50, 50);
  Integer OtherHints = 0;
  // The fixture's planner has to go first: the test's handler must be in place before any planner
  // takes over the application's hint event, so that the planners find it there.
  delete G;
  G = nullptr;
  Application->OnShowHint = [&](String&, bool&, THintInfo&) { ++OtherHints; };
  const TShowHintEvent Before = Application->OnShowHint;
  auto* G1 = Add<TKxYearGrid>(5, 5);
  auto* G2 = Add<TKxYearGrid>(5, 250);
  G1->SetYear(2024);
  G1->SetDateInfo(EncodeDate(2024, 3, 13), "Lunch");
  G1->DateToCell(EncodeDate(2024, 3, 13), C, R);
  const TRect Rc = G1->CellRect(C, R);
  THintInfo Info;
  Info.HintControl = G1;
  // The position is two pixels inside the cell, in the planner's own coordinates.
  Info.CursorPos = TPoint(Rc.Left + 2, Rc.Top + 2);
  String Hint;
  bool Can = true;
  Application->OnShowHint(Hint, Can, Info);
  EXPECT_EQ(Hint, "Lunch");
  // The planner narrows the hint's area to this one cell, so moving to the next day asks for a
  // hint again.
  EXPECT_EQ(Info.CursorRect, Rc);
  Info.HintControl = Other;
  Application->OnShowHint(Hint, Can, Info);
  EXPECT_EQ(OtherHints, 1);
  // Freed in either order, the grids leave the application's handler.
  delete G1;
  // With the first planner freed and the second still there, the hint for the panel must still get
  // through to the test's handler.
  Application->OnShowHint(Hint, Can, Info);
  EXPECT_EQ(OtherHints, 2);
  delete G2;
  EXPECT_TRUE(Application->OnShowHint == Before);
  // The handler refers to OtherHints, a local variable, so it must not outlive the test.
  Application->OnShowHint = nullptr;
}

TEST(YearGridStreamTest, PlannerOutlineAndSpellerComeBackFromAFormFile) {
  // The reader creates components from the class names in the stream, so the classes have to be
  // registered before the form is read back.
  RegisterClasses({TKxYearGrid::StaticClass(), TKxVekTreeView::StaticClass(), TKxSpeller::StaticClass()});
  for (bool AsText : {false, true}) {
    SCOPED_TRACE(AsText ? "text" : "binary");
    std::unique_ptr<TForm> Fm(CreateNewForm<TForm>(nullptr));
    auto* G = new TKxYearGrid(Fm.get());
    G->SetParent(Fm.get());
    G->SetName("Planner");
    G->SetYear(2031);
    G->SetOrientation(yoVertical);
    G->SetFirstDayOfWeek(wdSunday);
    G->SetBorderColor(clAqua);
    G->SetHTMLFontName("Courier");
    G->SetHTMLBorder(true);
    G->GetCellMargins()->SetLeft(3);
    G->SetAutoSizeOptions(TKxAutoSizeOptions{aoGrid, aoRows});
    G->SetDaysAlignment(taRightJustify);
    auto* T = new TKxVekTreeView(Fm.get());
    T->SetParent(Fm.get());
    T->SetName("Outline");
    T->GetKeyMappings()->SetLoadTree(TextToShortCut("Ctrl+L"));
    T->SetFormuleColor(clRed);
    T->SetDefaultExt("vek");
    T->SetKeyMappingsEnabled(false);
    auto* S = new TKxSpeller(Fm.get());
    S->SetName("Speller");
    S->SetUserDictionary("/nonexistent/user.dic");

    auto Copy = formfiles::ReadBack<TForm>(Fm.get(), AsText);
    auto* G2 = dynamic_cast<TKxYearGrid*>(Copy->FindComponent("Planner"));
    ASSERT_NE(G2, nullptr);
    EXPECT_EQ(G2->GetYear(), 2031);
    EXPECT_EQ(G2->GetOrientation(), yoVertical);
    EXPECT_EQ(G2->GetColCount(), 13);
    EXPECT_EQ(G2->GetFirstDayOfWeek(), wdSunday);
    EXPECT_EQ(G2->GetBorderColor(), clAqua);
    EXPECT_EQ(G2->GetHTMLFontName(), "Courier");
    EXPECT_TRUE(G2->GetHTMLBorder());
    EXPECT_EQ(G2->GetCellMargins()->GetLeft(), 3);
    // Only the left margin was set. The top margin, like the Ctrl+S shortcut, the automatic size
    // and the drag mode below, checks that a value left alone comes back as its default.
    EXPECT_EQ(G2->GetCellMargins()->GetTop(), 1);
    EXPECT_EQ(G2->GetAutoSizeOptions(), (TKxAutoSizeOptions{aoGrid, aoRows}));
    EXPECT_EQ(G2->GetDaysAlignment(), taRightJustify);
    EXPECT_TRUE(G2->GetYearAutoSize());
    auto* T2 = dynamic_cast<TKxVekTreeView*>(Copy->FindComponent("Outline"));
    ASSERT_NE(T2, nullptr);
    EXPECT_EQ(T2->GetKeyMappings()->GetLoadTree(), TextToShortCut("Ctrl+L"));
    EXPECT_EQ(T2->GetKeyMappings()->GetSaveTree(), TextToShortCut("Ctrl+S"));
    EXPECT_EQ(T2->GetFormuleColor(), clRed);
    EXPECT_EQ(T2->GetDefaultExt(), "vek");
    EXPECT_FALSE(T2->GetKeyMappingsEnabled());
    EXPECT_EQ(T2->GetDragMode(), dmAutomatic);
    auto* S2 = dynamic_cast<TKxSpeller*>(Copy->FindComponent("Speller"));
    ASSERT_NE(S2, nullptr);
    EXPECT_EQ(S2->GetUserDictionary(), "/nonexistent/user.dic");
  }
}

TEST(YearGridStreamTest, TheOldGridYearEntrySetsTheYear) {
  RegisterClasses({TKxYearGrid::StaticClass()});
  std::unique_ptr<TForm> Fm(CreateNewForm<TForm>(nullptr));
  auto* G = new TKxYearGrid(Fm.get());
  G->SetParent(Fm.get());
  G->SetName("Planner");
  G->SetYear(2020);
  TMemoryStream Bin, Text;
  Bin.WriteComponent(Fm.get());
  Bin.SetPosition(0);
  ObjectBinaryToText(&Bin, &Text);
  std::string T(static_cast<const char*>(Text.Memory()), size_t(Text.Size()));
  const size_t P = T.find("Year = 2020");
  ASSERT_NE(P, std::string::npos);
  // The 11 characters of "Year = 2020" are replaced by the old entry, which makes the text look
  // like a form saved under the former name.
  T.replace(P, 11, "GridYear = 2029");
  TMemoryStream Edited, Again;
  Edited.WriteBuffer(T.data(), Integer(T.size()));
  Edited.SetPosition(0);
  ObjectTextToBinary(&Edited, &Again);
  // Writing leaves the stream at its end, so it is set back to the start before it is read.
  Again.SetPosition(0);
  std::unique_ptr<TForm> Copy(CreateNewForm<TForm>(nullptr));
  Again.ReadComponent(Copy.get());
  auto* G2 = dynamic_cast<TKxYearGrid*>(Copy->FindComponent("Planner"));
  ASSERT_NE(G2, nullptr);
  EXPECT_EQ(G2->GetYear(), 2029);
  // Written again, the year goes under its own name.
  TMemoryStream Bin2, Text2;
  Bin2.WriteComponent(Copy.get());
  Bin2.SetPosition(0);
  ObjectBinaryToText(&Bin2, &Text2);
  const std::string T2(static_cast<const char*>(Text2.Memory()), size_t(Text2.Size()));
  // "GridYear = 2029" contains the text looked for in the next line, so the old name has to be
  // ruled out separately.
  EXPECT_EQ(T2.find("GridYear"), std::string::npos);
  EXPECT_NE(T2.find("Year = 2029"), std::string::npos);
}

}  // namespace
