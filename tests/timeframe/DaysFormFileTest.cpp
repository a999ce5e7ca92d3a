// Column templates, and the day view written to a form file and read back
// in the binary and the text format.
#include "DaysTestSupport.h"

#include "TypInfo.h"
#include "../formfiles/FormStreamSupport.h"

using namespace tftest;

namespace {

// Checks that a template keeps the view's columns in step with its names and dates, and that a
// view written to a form file comes back the same. The template tests change one setting at a time
// and compare the whole column list, written as short strings, after each change. The form file
// tests build a form, stream it, read it into a second form and compare the two views; some edit
// the text form in between to feed in values the view would not write itself. The last test
// compares a fresh view with its declared defaults, on which leaving values out of a file depends.
class DaysTemplateTest : public DaysFixture {
 protected:
  // Writes each column as its name and its distance in days from DayA, so "Room@3" is Room three
  // days later. The cast to Int64 drops any time of day.
  std::vector<String> Columns() {
    std::vector<String> R;
    for (TCollectionItem* I : *V->GetCols()) {
      auto* C = static_cast<TKxTFDaysCol*>(I);
      R.push_back(C->GetSchedName() + "@" + IntToStr(Int64(C->GetSchedDate()) - Int64(DayA)));
    }
    return R;
  }
};

TEST_F(DaysTemplateTest, LinearTemplateLaysOutConsecutiveDays) {
  TKxTFDaysTemplate* T = V->GetTemplate();
  // Once the template is active it owns the whole list, so this column must be gone from the first
  // comparison.
  Column("Stray");
  T->SetLinearName("Room");
  T->SetLinearStartDate(DayA);
  T->SetLinearDayCount(5);
  T->SetActiveTemplate(agtLinear);
  using L = std::vector<String>;
  EXPECT_EQ(Columns(), (L{"Room@0", "Room@1", "Room@2", "Room@3", "Room@4"}));
  // The end date is the last day shown, not the day after it: five days from DayA end at DayA + 4.
  EXPECT_NEAR(T->GetLinearEndDate(), DayA + 4, 1e-9);
  for (TCollectionItem* I : *V->GetCols()) EXPECT_TRUE(static_cast<TKxTFDaysCol*>(I)->Connected());

  // The start stays and the day count follows: from DayA to DayA + 1 makes two columns.
  T->SetLinearEndDate(DayA + 1);
  EXPECT_EQ(Columns(), (L{"Room@0", "Room@1"}));
  // A count or an end date beyond ten years of columns is refused, and the
  // columns stay as they were.
  EXPECT_THROW(T->SetLinearDayCount(10000000), EKxTFDaysError);
  EXPECT_THROW(T->SetLinearEndDate(DayA + 1e7), EKxTFDaysError);
  EXPECT_EQ(Columns(), (L{"Room@0", "Room@1"}));
  EXPECT_NEAR(T->GetLinearEndDate(), DayA + 1, 1e-9);
  // Moving the start keeps the number of days, so the two columns go to days 7 and 8 and the end
  // date moves along.
  T->SetLinearStartDate(DayA + 7);
  EXPECT_EQ(Columns(), (L{"Room@7", "Room@8"}));
  T->SetLinearName("Hall");
  EXPECT_EQ(Columns(), (L{"Hall@7", "Hall@8"}));
  V->GetCols()->Items(0)->SetIndex(1);  // columns keep their order under the template
  EXPECT_EQ(Columns(), (L{"Hall@7", "Hall@8"}));
  V->GetCols()->MoveCol(0, 1);
  EXPECT_EQ(Columns(), (L{"Hall@7", "Hall@8"}));

  // Editing a column by hand leaves the template.
  V->GetCols()->Items(1)->SetSchedName("Room");
  EXPECT_EQ(T->GetActiveTemplate(), agtNone);
  EXPECT_EQ(Columns(), (L{"Hall@7", "Room@8"}));
}

// Here there is one column for each name in the list, all on the same date.
TEST_F(DaysTemplateTest, ComparativeTemplateFollowsItsNameList) {
  TKxTFDaysTemplate* T = V->GetTemplate();
  T->SetCompDate(DayA);
  TKxTFCompNamesList* N = T->GetCompNames();
  N->Add("A");
  N->Add("B");
  N->Add("C");
  Integer DateEvents = 0;
  // Attached after the first SetCompDate, so that one is not counted. The single event expected
  // below belongs to the later date change; activating the template and editing the list must
  // raise none.
  V->OnDateChanged = TNotifyEvent([&](TObject*) { ++DateEvents; });
  T->SetActiveTemplate(agtComparative);
  using L = std::vector<String>;
  EXPECT_EQ(Columns(), (L{"A@0", "B@0", "C@0"}));

  N->Delete(1);
  N->Add("D");
  EXPECT_EQ(Columns(), (L{"A@0", "C@0", "D@0"}));
  T->SetCompDate(DayA + 2);
  EXPECT_EQ(Columns(), (L{"A@2", "C@2", "D@2"}));
  EXPECT_EQ(DateEvents, 1);

  // Moving a column moves the name; the list's own notice moves nothing back.
  Form->Show();
  // The focus belongs to the column, not to the place: when the focused column moves from 0 to 2,
  // the focused index becomes 2 as well.
  V->SetFocusedCol(0);
  V->GetCols()->MoveCol(0, 2);
  EXPECT_EQ(Columns(), (L{"C@2", "D@2", "A@2"}));
  EXPECT_EQ(N->Get(2), "A");
  EXPECT_EQ(V->GetFocusedCol(), 2);
  // The list reads C, D, A at this point, so moving entry 0 to place 1 swaps the first two
  // columns.
  N->Move(0, 1);  // and a move of the list moves the columns
  EXPECT_EQ(Columns(), (L{"D@2", "C@2", "A@2"}));

  // Until the matching end call, changes to the list are held back from the columns: the count
  // stays 3 with two names added and becomes 5 in one go.
  T->BeginCompNamesUpdate();
  N->Add("E");
  N->Add("F");
  EXPECT_EQ(V->GetCols()->Count(), 3);
  T->EndCompNamesUpdate();
  EXPECT_EQ(V->GetCols()->Count(), 5);
}

// ---------------------------------------------------------------------------
// Form files
// ---------------------------------------------------------------------------
enum class FileFormat { Binary, Text };

// Holds the source form with a manager and a view on it. The parameter decides whether RoundTrip
// goes through the binary or the text format, so each test here runs once for either.
class DaysFormFileTest : public ::testing::TestWithParam<FileFormat> {
 protected:
  void SetUp() override {
    // The reader creates components from the class names in the file, so both classes must be
    // registered before anything is read.
    RegisterClasses({TKxTFScheduleManager::StaticClass(), TKxTFDays::StaticClass()});
    Src.reset(CreateNewForm<TForm>(nullptr));
    Src->SetBounds(0, 0, 900, 700);
    auto* M = new TKxTFScheduleManager(Src.get());
    // Names are needed in the file: the view's link to its manager is written by name, and DaysOf
    // looks the view up as "Days".
    M->SetName("Manager");
    V = new TKxTFDays(Src.get());
    V->SetName("Days");
    V->SetParent(Src.get());
    V->SetScheduleManager(M);
  }

  std::unique_ptr<TForm> RoundTrip() {
    return formfiles::ReadBack<TForm>(Src.get(), GetParam() == FileFormat::Text);
  }

  // Gives null when the form has no component of that name. The cast itself does not check the
  // type.
  static TKxTFDays* DaysOf(TForm* F) { return static_cast<TKxTFDays*>(F->FindComponent("Days")); }

  std::unique_ptr<TForm> Src;
  // Owned by Src and freed with it.
  TKxTFDays* V;
};

TEST_P(DaysFormFileTest, GeometryColumnsAndBlocksComeBack) {
  V->SetBounds(10, 10, 640, 480);
  V->SetGranularity(15);
  V->SetGridStartTime(Hm(7));
  V->SetGridEndTime(Hm(19));
  V->SetColHdrHeight(25);
  V->SetRowHdrWidth(60);
  V->SetGrouping(grResource);
  V->SetGroupHdrHeight(31);
  // Column widths are set by hand below, so the view must not fit them to its own width.
  V->SetAutoSizeCols(false);
  V->SetDefColWidth(150);
  const char* Names[] = {"Room", "Hall", "Yard", "Attic"};
  for (Integer I = 0; I < 4; ++I) {
    TKxTFDaysCol* C = V->GetCols()->Add();
    C->SetSchedule(Names[I], DayA + I);
    C->SetWidth(140 + 10 * I);
  }
  V->GetCols()->Items(3)->SetSchedName("Grenier – étage");  // any text
  V->SetLeftCol(1);
  V->SetTopRow(4);
  V->GetTimeBlockProps()->SetDayStart(Hm(8));
  V->GetTimeBlockProps()->SetBlockGran(30);
  V->GetTimeBlockProps()->SetBlockHdrWidth(40);
  for (Integer L : {2, 3}) V->GetTimeBlocks()->Add()->SetLength(L);
  V->GetTimeBlocks()->Items(0)->SetName("Morning");
  V->GetTimeBlocks()->Items(1)->SetTitle("Later");
  V->GetPrimeTime()->SetEndTime(Hm(20));
  V->GetPrimeTime()->SetStartTime(Hm(18));  // read before the end: no check while loading
  V->GetApptBar()->SetWidth(7);
  V->SetOptions(TKxTFDaysOptions{agoMoveCols, agoFormattedDesc});
  // Values that equal what other instances of the class start with.
  V->GetSelHdrAttr()->SetParentFont(true);
  V->GetSelFancyRowHdrAttr()->SetTickColor(clGray);
  V->GetTimeBlockProps()->GetSelBlockHdrAttr()->SetParentFont(true);
  // Assigning a font ends the use of the parent's font, even though this one comes from an
  // attribute that still follows the parent. The copy must therefore come back with ParentFont
  // false.
  V->GetHdrAttr()->SetFont(V->GetSelHdrAttr()->GetFont());
  V->SetWeekend(TTFDaysOfWeek{dowFriday});

  auto Copy = RoundTrip();
  TKxTFDays* W = DaysOf(Copy.get());
  ASSERT_NE(W, nullptr);
  EXPECT_EQ(W->GetGranularity(), 15);
  EXPECT_NEAR(W->GetGridStartTime(), Hm(7), 1e-9);
  EXPECT_NEAR(W->GetGridEndTime(), Hm(19), 1e-9);
  EXPECT_EQ(W->GetColHdrHeight(), 25);
  EXPECT_EQ(W->GetGroupHdrHeight(), 31);
  EXPECT_EQ(W->GetGrouping(), grResource);
  EXPECT_EQ(W->GetLeftCol(), 1);
  EXPECT_EQ(W->GetTopRow(), 4);
  EXPECT_EQ(W->GetOptions(), (TKxTFDaysOptions{agoMoveCols, agoFormattedDesc}));
  EXPECT_EQ(W->GetWeekend(), TTFDaysOfWeek{dowFriday});
  EXPECT_EQ(W->GetApptBar()->GetWidth(), 7);
  EXPECT_TRUE(W->GetSelHdrAttr()->GetParentFont());
  EXPECT_TRUE(W->GetTimeBlockProps()->GetSelBlockHdrAttr()->GetParentFont());
  EXPECT_EQ(W->GetSelFancyRowHdrAttr()->GetTickColor(), clGray);
  EXPECT_FALSE(W->GetHdrAttr()->GetParentFont());
  EXPECT_NEAR(W->GetPrimeTime()->GetStartTime(), Hm(18), 1e-9);
  EXPECT_NEAR(W->GetPrimeTime()->GetEndTime(), Hm(20), 1e-9);
  ASSERT_EQ(W->GetCols()->Count(), 4);
  for (Integer I = 0; I < 4; ++I) {
    TKxTFDaysCol *A = V->GetCols()->Items(I), *B = W->GetCols()->Items(I);
    EXPECT_EQ(B->GetSchedName(), A->GetSchedName());
    EXPECT_NEAR(B->GetSchedDate(), A->GetSchedDate(), 1e-9);
    EXPECT_EQ(B->GetWidth(), A->GetWidth());
    EXPECT_EQ(B->GetTitle(), A->GetTitle());
    EXPECT_TRUE(B->Connected());
  }
  ASSERT_EQ(W->GetTimeBlocks()->Count(), 2);
  EXPECT_EQ(W->GetTimeBlocks()->Items(0)->GetName(), "Morning");
  EXPECT_EQ(W->GetTimeBlocks()->Items(1)->GetTitle(), "Later");
  EXPECT_EQ(W->GetTimeBlockProps()->GetBlockGran(), 30);

  // The same cells under the same points.
  for (Integer Y : {0, 20, 40, 56, 57, 100, 333, 470})
    for (Integer X : {0, 39, 40, 99, 100, 239, 240, 420, 630}) {
      TKxTFDaysCoord A = V->PtToCell(X, Y), B = W->PtToCell(X, Y);
      EXPECT_EQ(B.Col, A.Col) << X << "," << Y;
      EXPECT_EQ(B.Row, A.Row) << X << "," << Y;
      EXPECT_EQ(B.CellX, A.CellX) << X << "," << Y;
      EXPECT_EQ(B.CellY, A.CellY) << X << "," << Y;
    }
  Integer S, E;
  // The grid starts at 7:00 in rows of 15 minutes, so the blocks' day start of 8:00 is row 4. The
  // first block has 2 units of 30 minutes and takes rows 4 to 7; the second has 3 units, or 6
  // rows, and takes 8 to 13.
  W->GetBlockStartEndRows(8, S, E);
  EXPECT_EQ(S, 8);
  EXPECT_EQ(E, 13);
}

TEST_P(DaysFormFileTest, TemplatesRebuildTheirColumnsOnLoading) {
  TKxTFDaysTemplate* T = V->GetTemplate();
  T->SetLinearName("Room");
  T->SetLinearStartDate(DayA);
  T->SetLinearDayCount(3);
  T->SetActiveTemplate(agtLinear);
  V->SetLeftCol(2);
  auto Copy = RoundTrip();
  TKxTFDays* W = DaysOf(Copy.get());
  // Exactly three: the columns must be neither missing nor doubled by being both read and rebuilt.
  ASSERT_EQ(W->GetCols()->Count(), 3);
  // A left column of 2 is possible only with all three columns there, so it has to survive the
  // rebuilding.
  EXPECT_EQ(W->GetLeftCol(), 2);
  EXPECT_NEAR(W->GetCols()->Items(2)->GetSchedDate(), DayA + 2, 1e-9);
  EXPECT_EQ(W->GetTemplate()->GetActiveTemplate(), agtLinear);
  EXPECT_EQ(W->GetTemplate()->GetLinearDayCount(), 3);

  T->SetActiveTemplate(agtNone);
  T->GetCompNames()->Add("North");
  T->GetCompNames()->Add("South");
  T->SetCompDate(DayA + 1);
  T->SetActiveTemplate(agtComparative);
  Copy = RoundTrip();
  // The assignment above freed the first copy together with its view, so W must be looked up
  // again.
  W = DaysOf(Copy.get());
  ASSERT_EQ(W->GetCols()->Count(), 2);
  EXPECT_EQ(W->GetCols()->Items(1)->GetSchedName(), "South");
  EXPECT_NEAR(W->GetCols()->Items(1)->GetSchedDate(), DayA + 1, 1e-9);
}

// A form file written by hand may name a left column the view does not have.
TEST_P(DaysFormFileTest, ALeftColumnBeyondTheColumnsIsBroughtIn) {
  // Two columns, so 0 and 1 are the only left columns the view has.
  V->GetCols()->Add()->SetSchedule("Room", DayA);
  V->GetCols()->Add()->SetSchedule("Hall", DayA);
  V->SetLeftCol(1);
  // The form is written in binary, turned into text to be edited, and turned back into binary for
  // reading. A stream stands at its end after writing, hence the return to position 0 before each
  // read.
  TMemoryStream Bin;
  Bin.WriteComponent(Src.get());
  Bin.SetPosition(0);
  TStringStream Text;
  ObjectBinaryToText(&Bin, &Text);
  String T = Text.DataString();
  const size_t At = T.find("LeftCol = 1");
  ASSERT_NE(At, String::npos) << T;
  // 11 is the length of "LeftCol = 1". The parameter does not choose a format here but one of two
  // wrong values: 9 lies past the last column and must become 1, -7 lies before the first and must
  // become 0.
  T.replace(At, 11, GetParam() == FileFormat::Text ? "LeftCol = 9" : "LeftCol = -7");
  TStringStream Edited(T), Again;
  ObjectTextToBinary(&Edited, &Again);
  Again.SetPosition(0);
  std::unique_ptr<TForm> F(CreateNewForm<TForm>(nullptr));
  Again.ReadComponent(F.get());
  TKxTFDays* W = DaysOf(F.get());
  EXPECT_EQ(W->GetLeftCol(), GetParam() == FileFormat::Text ? 1 : 0);
  // Turning points into cells and cells into rectangles must work with the corrected left column.
  EXPECT_NO_THROW(W->PtToCell(300, 100));
  EXPECT_NO_THROW(W->CellRect(0, 0));
}

// A form file written by hand may hold template dates whose columns would
// leave the years 1 to 9999: reading it stops with the view's error.
TEST(DaysFormFileDatesTest, TemplateDatesOutsideTheCalendarAreRefusedOnReading) {
  RegisterClasses({TKxTFScheduleManager::StaticClass(), TKxTFDays::StaticClass()});
  std::unique_ptr<TForm> Src(CreateNewForm<TForm>(nullptr));
  auto* V = new TKxTFDays(Src.get());
  V->SetName("Days");
  V->SetParent(Src.get());
  TKxTFDaysTemplate* T = V->GetTemplate();
  T->SetLinearName("Room");
  T->SetLinearStartDate(DayA);
  T->SetLinearDayCount(7);
  T->GetCompNames()->Add("North");
  T->SetCompDate(DayA);
  // Only the linear template is active, but the comparative date is written as well. The last case
  // shows that a date is checked even when its template is not in use.
  T->SetActiveTemplate(agtLinear);
  TMemoryStream Bin;
  Bin.WriteComponent(Src.get());
  Bin.SetPosition(0);
  TStringStream Text;
  ObjectBinaryToText(&Bin, &Text);
  const String Written = Text.DataString();
  struct {
    const char* Prop;
    const char* Value;
  } Cases[] = {
      {"LinearStartDate", "2958465"},  // 9999-12-31, the last of seven columns beyond it
      {"LinearStartDate", "-693594"},  // 0000-12-31
      {"CompDate", "2958466"},         // 10000-01-01
  };
  for (auto& C : Cases) {
    SCOPED_TRACE(String(C.Prop) + " = " + C.Value);
    String Edited = Written;
    const size_t At = Edited.find(String(C.Prop) + " = ");
    ASSERT_NE(At, String::npos) << Written;
    // The value starts after the name and the three characters of " = ", and ends before the line
    // break. For LinearStartDate that is 15 + 3 = 18 characters on; the line break itself is kept.
    const size_t From = At + strlen(C.Prop) + 3, To = Edited.find_first_of("\r\n", From);
    Edited.replace(From, To - From, C.Value);
    TStringStream In(Edited), Again;
    ObjectTextToBinary(&In, &Again);
    Again.SetPosition(0);
    // A new form for each case, so nothing a broken-off read left behind reaches the next one.
    std::unique_ptr<TForm> F(CreateNewForm<TForm>(nullptr));
    try {
      Again.ReadComponent(F.get());
      ADD_FAILURE() << "read without an error";
    } catch (Exception& E) {
      // The catch takes every Exception, so the message is what tells the view's refusal from some
      // other reading error.
      EXPECT_NE(E.Message().find("1 to 9999"), String::npos) << E.Message();
    }
  }
}

// Runs each test of the fixture twice, once for each format.
INSTANTIATE_TEST_SUITE_P(Formats, DaysFormFileTest, ::testing::Values(FileFormat::Binary, FileFormat::Text));

// Every published value a fresh view holds is its declared default, so a
// form file that leaves a value out means exactly that value.
void ExpectDefaults(TObject* O, const String& Path, int Depth) {
  // Goes through the published properties and into the objects they hold, adding to Path so that a
  // failure names the full way, such as "PrimeTime.StartTime".
  for (PPropInfo P : GetPropList(O->ClassType())) {
    const String Name = Path + P->Name;
    if (P->Kind() == tkClass) {
      TObject* Sub = GetObjectProp(O, P);
      // A component held by a property is a link to another object rather than a part of this one,
      // so it is not entered. The depth limit ends the descent if parts refer back to each other.
      if (Sub && Depth < 3 && !dynamic_cast<TComponent*>(Sub)) ExpectDefaults(Sub, Name + ".", Depth + 1);
      continue;
    }
    if (P->Name == "TabOrder" || !P->IsReadable()) continue;  // the parent's count
    // With a declared default the value must equal it. Without one, a stored function must answer
    // that there is nothing to write. Properties with neither are passed over.
    if (P->Default != NoDefault) {
      EXPECT_TRUE(IsDefaultPropValue(O, P)) << Name;
    } else if (P->StoredFn) {
      EXPECT_FALSE(IsStoredProp(O, P)) << Name;
    }
  }
}

TEST(DaysPublishedTest, AFreshViewHoldsItsDeclaredDefaults) {
  std::unique_ptr<TForm> F(CreateNewForm<TForm>(nullptr));
  auto* V = new TKxTFDays(F.get());
  V->SetParent(F.get());
  ExpectDefaults(V, "", 0);
  // The walk above only compares the values with their declarations. These lines pin down the
  // numbers themselves, so changing a default and its declaration together is noticed too.
  EXPECT_EQ(V->GetColHdrHeight(), 30);
  EXPECT_EQ(V->GetColor(), clSilver);
  EXPECT_FALSE(V->GetParentColor());
  EXPECT_EQ(V->GetWidth(), 400);
  EXPECT_EQ(V->GetHeight(), 300);
  // A property or event that is not published would not be written to a form file at all.
  for (const char* P : {"Granularity", "ColHdrHeight", "GroupHdrHeight", "Options", "Weekend",
                        "OnGranularityChanging", "OnGetApptDrawInfo", "TimeBlocks", "PrimeTime",
                        "OnShowHint", "OnFailEditor"})
    EXPECT_TRUE(IsPublishedProp(V, P)) << P;
}

}  // namespace
