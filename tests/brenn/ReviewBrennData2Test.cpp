// The formula outline, the spell checker and the year planner past their
// main paths: drops with nothing selected, failed saves, long and looping
// chains of formulas, words beside typographic punctuation, years at the
// ends of the dates, a new first weekday, form files that hold the grid's
// cell counts, loads whose handler frees the planner, double clicks off the
// selected day and the note editor.
#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <fstream>
#include <sstream>
#include <sys/resource.h>
#include <unistd.h>

#include "BrennControlsSupport.h"
#include "KxBrennConst.h"
#include "KxSpellerForm.h"
#include "KxVekTreeView.h"
#include "KxYearGrid.h"
#include "KxYearGridEditForm.h"
#include "SysUtils.h"
#include "vcl/Dialogs.h"
#include "vcl/Forms.h"

using namespace kx;
using brennctl::Pump;

namespace {

struct ReviewVekOutline : brennctl::TBrennFormTest {
  TKxVekTreeView* T = nullptr;
  void SetUp() override {
    TBrennFormTest::SetUp();
    ClearDialogAnswers();
    ClearShownDialogs();
    T = Add<TKxVekTreeView>(10, 10, 300, 260);
    T->SetHideSelection(false);
    Pump();
    T->SetFocus();
    Pump();
  }
  void TearDown() override {
    ClearDialogAnswers();
    ClearShownDialogs();
    TBrennFormTest::TearDown();
  }
  void Build(const String& Outline) {
    T->GetItems()->BeginUpdate();
    T->GetItems()->Clear();
    std::vector<TTreeNode*> Last;
    std::istringstream In(Outline);
    std::string Line;
    while (std::getline(In, Line)) {
      size_t Depth = 0;
      while (Depth < Line.size() && Line[Depth] == '\t') ++Depth;
      TTreeNode* Parent = Depth == 0 ? nullptr : Last[Depth - 1];
      TTreeNode* N = T->GetItems()->AddChild(Parent, Line.substr(Depth));
      Last.resize(Depth);
      Last.push_back(N);
    }
    T->GetItems()->EndUpdate();
    Pump();
  }
  String Dump() {
    String S;
    for (TTreeNode* N : T->GetItems()->ToList()) S += String(size_t(N->GetLevel()), '\t') + N->GetText() + "\n";
    return S;
  }
  TTreeNode* Node(const String& Text) {
    for (TTreeNode* N : T->GetItems()->ToList())
      if (N->GetText() == Text) return N;
    return nullptr;
  }
  TPoint LabelPoint(TTreeNode* N) {
    const TRect R = N->DisplayRect(true);
    return TPoint(R.Left + 4, (R.Top + R.Bottom) / 2);
  }
};

// A drop of the outline's own drag with nothing selected ends without
// OnDragDrop; a node dropped onto its own descendant stays where it is.
TEST_F(ReviewVekOutline, ADropWithNothingSelectedEndsWithoutTheEvent) {
  Build("a\n\ta1\n\t\ta2\nb");
  T->FullExpand();
  Pump();
  Integer Drops = 0;
  T->OnDragDrop = [&](TObject*, TObject*, Integer, Integer) { ++Drops; };
  T->SetSelected(nullptr);
  TPoint P = LabelPoint(Node("b"));
  static_cast<TControl*>(T)->DragDrop(T, P.X, P.Y);
  EXPECT_EQ(Drops, 0);
  EXPECT_EQ(Dump(), "a\n\ta1\n\t\ta2\nb\n");
  T->SetSelected(Node("a"));
  P = LabelPoint(Node("a2"));
  static_cast<TControl*>(T)->DragDrop(T, P.X, P.Y);
  EXPECT_EQ(Drops, 1);
  EXPECT_EQ(Dump(), "a\n\ta1\n\t\ta2\nb\n");
}

// Ctrl+S into an existing file whose new text cannot be written whole
// (writes past a size limit fail) raises and leaves the old file as it was.
TEST_F(ReviewVekOutline, AFailedSaveKeepsTheOldFile) {
  const String File = "/tmp/rvdata2-" + IntToStr(Integer(getpid())) + "-outline.txt";
  { std::ofstream(File, std::ios::binary) << "old=1\r\n\t1\r\n"; }
  Build("long=" + String(300, '1') + "\nx=2");
  T->SetFileName(File);
  struct rlimit Old {};
  ::getrlimit(RLIMIT_FSIZE, &Old);
  auto OldSignal = std::signal(SIGXFSZ, SIG_IGN);
  struct rlimit Small = Old;
  Small.rlim_cur = 64;
  ::setrlimit(RLIMIT_FSIZE, &Small);
  bool Raised = false;
  try {
    T->DoSaveTree();
  } catch (...) {
    Raised = true;
  }
  ::setrlimit(RLIMIT_FSIZE, &Old);
  std::signal(SIGXFSZ, OldSignal);
  EXPECT_TRUE(Raised);
  std::ifstream In(File, std::ios::binary);
  std::stringstream Back;
  Back << In.rdbuf();
  EXPECT_EQ(Back.str(), "old=1\r\n\t1\r\n");
  // Without the limit the outline is written.
  T->DoSaveTree();
  std::ifstream In2(File, std::ios::binary);
  std::stringstream Back2;
  Back2 << In2.rdbuf();
  EXPECT_EQ(Back2.str().substr(0, 8), "long=111");
  std::remove(File.c_str());
}

// Words end at typographic quotes, dashes and the ellipsis, as they end at
// their ASCII forms; the typographic apostrophe stays inside its word.
TEST(ReviewSpellWords, QuotesAndDashesOutsideAsciiEndWords) {
  TKxSpeller S(nullptr);
  S.SetDictionary("/usr/share/dict/american-english");
  std::vector<String> Shown;
  Application->SetModalHook([&](TCustomForm* F) {
    auto* D = static_cast<TKxSpellerForm*>(F);
    Shown.push_back(D->TxtSpell->GetText());
    F->SetModalResult(mrCancel);
  });
  const char* const Known[] = {
      "He said \xE2\x80\x9Chello\xE2\x80\x9D to me\xE2\x80\x94" "and left\xE2\x80\xA6 now",
      "\xC2\xABquote\xC2\xBB \xC2\xBFwhat? 3\xC3\x97" "4 \xE2\x80\x98single\xE2\x80\x99 don\xE2\x80\x99t",
      "caf\xC3\xA9s caf\xC3\xA9",
  };
  for (const char* K : Known) {
    SCOPED_TRACE(K);
    Shown.clear();
    String Text = K;
    S.Spell(Text);
    EXPECT_TRUE(Shown.empty()) << Shown.front();
  }
  // An unknown word next to a dash is shown without it.
  Shown.clear();
  String Text = "fine\xE2\x80\x94wrlds\xE2\x80\x9D ok";
  S.Spell(Text);
  ASSERT_EQ(Shown.size(), 1u);
  EXPECT_EQ(Shown[0], "wrlds");
  Application->SetModalHook(nullptr);
}

// A year whose dates do not all encode is refused before anything changes;
// 9999, the last year a date holds, is a whole year.
TEST(ReviewYearRange, YearsOutsideTheDatesAreRefusedAndTheLastYearIsWhole) {
  TKxYearGrid G(nullptr);
  G.SetYear(2024);
  G.SetDateInfo(EncodeDate(2024, 5, 6), "kept");
  for (Integer Y : {10000, -1, 65536 + 2024}) {
    SCOPED_TRACE(Y);
    EXPECT_THROW(G.SetYear(Y), EKxYearGridError);
    EXPECT_EQ(G.GetYear(), 2024);
    String S;
    EXPECT_TRUE(G.GetDateInfo(EncodeDate(2024, 5, 6), S));
    EXPECT_EQ(S, "kept");
  }
  G.SetYear(9999);
  EXPECT_EQ(G.GetYear(), 9999);
  EXPECT_EQ(G.DaysInMonth(12), 31);
  EXPECT_EQ(G.DaysInMonth(11), 30);
  EXPECT_EQ(G.Data(0, 0).DisplayText, "9999");
  // 31 December 9999 is a Friday: with Monday first it lies in slot 3 + 30.
  Integer C = 0, R = 0;
  ASSERT_TRUE(G.DateToCell(EncodeDate(9999, 12, 31), C, R));
  EXPECT_EQ(G.Data(C, R).DisplayText, "31");
  G.SetYear(1);
  EXPECT_EQ(G.Data(0, 0).DisplayText, "1");
}

// A new first weekday moves every day under its weekday with its note,
// colour and mark.
TEST(ReviewYearWeekday, ANewFirstWeekdayKeepsTheNotes) {
  TKxYearGrid G(nullptr);
  G.SetYear(2024);
  const TDateTime Day = EncodeDate(2024, 2, 29);
  G.SetDateInfo(Day, "leap note");
  Integer C = 0, R = 0;
  ASSERT_TRUE(G.DateToCell(Day, C, R));
  const Integer OldSlot = C;
  G.SetFirstDayOfWeek(wdSunday);
  ASSERT_TRUE(G.DateToCell(Day, C, R));
  EXPECT_NE(C, OldSlot);
  EXPECT_EQ(G.Data(C, R).DisplayText, "29");
  String S;
  EXPECT_TRUE(G.GetDateInfo(Day, S));
  EXPECT_EQ(S, "leap note");
  // No other slot holds it.
  Integer Notes = 0;
  for (Integer DI = 0; DI < TKxYearGrid::DaySlots; ++DI)
    for (Integer MI = 0; MI < TKxYearGrid::MonthSlots; ++MI) Notes += !G.Data(DI, MI).InfoText.empty();
  EXPECT_EQ(Notes, 1);
}


// The planner keeps the cell counts of the draw grid published: a form file
// that holds them (as one written by a grid that publishes them) reads.
TEST(ReviewYearForm, AFormFileWithTheCellCountsReads) {
  RegisterClasses({TKxYearGrid::StaticClass()});
  for (const char* Name : {"ColCount", "RowCount", "FixedCols", "FixedRows"})
    EXPECT_NE(GetPropInfo(TKxYearGrid::StaticClass(), Name), nullptr) << Name;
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
  if (T.find("ColCount") == std::string::npos)
    T.insert(P, "ColCount = 38\n    RowCount = 13\n    FixedCols = 1\n    FixedRows = 1\n    ");
  TMemoryStream Edited, Again;
  Edited.WriteBuffer(T.data(), Integer(T.size()));
  Edited.SetPosition(0);
  ObjectTextToBinary(&Edited, &Again);
  Again.SetPosition(0);
  std::unique_ptr<TForm> Copy(CreateNewForm<TForm>(nullptr));
  Again.ReadComponent(Copy.get());
  auto* G2 = dynamic_cast<TKxYearGrid*>(Copy->FindComponent("Planner"));
  ASSERT_NE(G2, nullptr);
  EXPECT_EQ(G2->GetColCount(), 38);
  EXPECT_EQ(G2->GetRowCount(), 13);
  EXPECT_EQ(G2->GetYear(), 2020);
}

// The note editor shows a note's lines as the memo's lines, without a CR
// left as a character at their ends, and OK gives the note back unchanged.
TEST(ReviewYearEditor, TheEditorShowsANotesLinesWithoutStrayCharacters) {
  TKxYearGrid G(nullptr);
  G.SetYear(2024);
  G.SetCol(G.StartDay(1));
  G.SetRow(1);
  ASSERT_EQ(G.Data(G.GetCol(), G.GetRow()).DisplayText, "1");
  for (const char* Note : {"first <note>\r\nsecond line", "lone\rcr", "lf\nonly"}) {
    SCOPED_TRACE(Note);
    G.SetSelDateText(Note);
    String Shown;
    Integer Lines = 0;
    Application->SetModalHook([&](TCustomForm* F) {
      auto* E = static_cast<TYearGridEditForm*>(F);
      Shown = E->Memo1->GetText();
      Lines = E->Memo1->GetLines()->GetCount();
      F->SetModalResult(mrOk);
    });
    G.EditCurrentDay();
    Application->SetModalHook(nullptr);
    EXPECT_EQ(Shown.find('\r'), String::npos);
    EXPECT_EQ(Lines, 2);
    String Back = G.GetSelDateText();
    const String N = Note;
    const size_t Br = N.find_first_of("\r\n");
    EXPECT_EQ(Back, N.substr(0, Br) + "\r\n" + N.substr(N.find_last_of("\r\n") + 1));
  }
}

// Opening a day's editor and pressing OK without a change changes nothing:
// a colour chosen for a day without a note stays.
TEST(ReviewYearEditor, OkWithoutAChangeKeepsTheDaysColour) {
  TKxYearGrid G(nullptr);
  G.SetYear(2024);
  G.SetCol(G.StartDay(4) + 9);
  G.SetRow(4);
  ASSERT_EQ(G.Data(G.GetCol(), G.GetRow()).DisplayText, "10");
  ClearDialogAnswers();
  QueueColorAnswer(clLime);
  G.ColorCurrentDay();
  ClearDialogAnswers();
  ASSERT_TRUE(G.Data(G.GetCol(), G.GetRow()).Custom);
  Application->SetModalHook([](TCustomForm* F) { F->SetModalResult(mrOk); });
  G.EditCurrentDay();
  Application->SetModalHook(nullptr);
  EXPECT_TRUE(G.Data(G.GetCol(), G.GetRow()).Custom);
  EXPECT_EQ(G.Data(G.GetCol(), G.GetRow()).CustomColor, clLime);
}


// Each formula naming the one below it: the last is worked out first and
// the first gets the length of the chain, however long it is.
TEST_F(ReviewVekOutline, ALongChainOfFormulasBelowIsWorkedOut) {
  const Integer N = 1000;
  String O;
  for (Integer I = 0; I + 1 < N; ++I) O += "a" + IntToStr(I) + "=a" + IntToStr(I + 1) + "+1\n";
  O += "a" + IntToStr(N - 1) + "=1\n";
  Build(O);
  T->Recalculate();
  EXPECT_TRUE(ShownDialogs().empty());
  TTreeNode* First = T->GetItems()->GetFirstNode();
  ASSERT_NE(First->GetFirstChild(), nullptr);
  EXPECT_EQ(First->GetFirstChild()->GetText(), IntToStr(N));
  // Shared dependencies are worked out once; a loop through three formulas
  // names the formula it came back to.
  struct Case {
    const char* Outline;
    const char* After;
    const char* Failed;
  };
  const Case Cases[] = {
      {"d=b+c\nb=a\nc=a*3\na=2", "d=b+c\n\t8\nb=a\n\t2\nc=a*3\n\t6\na=2\n\t2\n", nullptr},
      {"x=1\na=b\nb=c\nc=a+x", "x=1\n\t1\na=b\nb=c\nc=a+x\n", "b"},
      {"s=s+1", "s=s+1\n", "s+1"},
  };
  for (const Case& C : Cases) {
    SCOPED_TRACE(C.Outline);
    ClearShownDialogs();
    Build(C.Outline);
    if (C.Failed) QueueMessageAnswer(mrOk);
    T->Recalculate();
    EXPECT_EQ(Dump(), String(C.After));
    ASSERT_EQ(ShownDialogs().size(), C.Failed ? 1u : 0u);
    if (C.Failed) {
      EXPECT_EQ(ShownDialogs()[0].Text, Format(RsRecalculateErr, {String(C.Failed)}));
    }
  }
}

// Recalculating a long outline, each formula naming the one before it,
// takes time in proportion to its length: 8000 formulas took over ten
// seconds when every name was looked up by walking the list and every
// result node was added outside an update.
TEST_F(ReviewVekOutline, ALongOutlineIsRecalculatedWhole) {
  const Integer N = 4000;
  String O = "a0=1\n";
  for (Integer I = 1; I < N; ++I) O += "a" + IntToStr(I) + "=a" + IntToStr(I - 1) + "+1\n";
  Build(O);
  T->Recalculate();
  T->Recalculate();
  EXPECT_EQ(T->GetItems()->ToList().back()->GetText(), IntToStr(N));
  EXPECT_TRUE(ShownDialogs().empty());
}

// A year file of another year switches the planner to it; a handler of
// that change may free the planner, and the load then ends.
TEST(ReviewYearLoad, TheYearChangeHandlerOfALoadMayFreeThePlanner) {
  const String File = "/tmp/rvdata2-" + IntToStr(Integer(getpid())) + "-year.txt";
  {
    TKxYearGrid Src(nullptr);
    Src.SetYear(2031);
    Src.SetDateInfo(EncodeDate(2031, 1, 2), "note");
    Src.SaveYear(File);
  }
  auto* G = new TKxYearGrid(nullptr);
  G->SetYear(2024);
  Integer Changes = 0;
  G->OnYearChanged = [&](TObject*, Integer Y) {
    ++Changes;
    EXPECT_EQ(Y, 2031);
    delete G;
  };
  G->LoadYear(File);
  EXPECT_EQ(Changes, 1);
  std::remove(File.c_str());
}

// A double click on a header cell or an empty slot (which do not take the
// selection) opens no editor for the day selected before; one on a day
// edits that day.
struct ReviewYearClicks : brennctl::TBrennFormTest {};
TEST_F(ReviewYearClicks, ADoubleClickOffTheSelectedDayEditsNothing) {
  F->SetBounds(0, 0, 900, 420);
  auto* G = Add<TKxYearGrid>(5, 5);
  G->SetYear(2024);
  Pump();
  Integer Opened = 0;
  Application->SetModalHook([&](TCustomForm* Fm) {
    ++Opened;
    static_cast<TYearGridEditForm*>(Fm)->Memo1->SetText("typed");
    Fm->SetModalResult(mrOk);
  });
  auto Centre = [&](Integer C, Integer R) {
    const TRect Rc = G->CellRect(C, R);
    return TPoint((Rc.Left + Rc.Right) / 2, (Rc.Top + Rc.Bottom) / 2);
  };
  Integer C = 0, R = 0;
  ASSERT_TRUE(G->DateToCell(EncodeDate(2024, 3, 5), C, R));
  Click(G, Centre(C, R).X, Centre(C, R).Y);
  ASSERT_EQ(G->GetCol(), C);
  // The month name of March, the first slot of March (1 March 2024 is a
  // Friday) and the weekday initial above it.
  for (const TPoint Cell : {TPoint(0, 3), TPoint(1, 3), TPoint(1, 0)}) {
    SCOPED_TRACE(Cell.X * 100 + Cell.Y);
    AdvanceTickCount(2000);
    SimulateDblClick(At(G, Centre(Cell.X, Cell.Y).X, Centre(Cell.X, Cell.Y).Y));
    Pump();
    EXPECT_EQ(Opened, 0);
    EXPECT_EQ(G->GetSelDateText(), "");
  }
  AdvanceTickCount(2000);
  SimulateDblClick(At(G, Centre(C, R).X, Centre(C, R).Y));
  Pump();
  EXPECT_EQ(Opened, 1);
  EXPECT_EQ(G->GetSelDateText(), "typed");
  Application->SetModalHook(nullptr);
}

}  // namespace
