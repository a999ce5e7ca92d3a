// Scheduling demo: a week of appointments of one room in a day view (one
// column per day, half-hour rows), with the selected appointment showing its
// grab handles. Renders the form to timeframedemo.png in the folder given as
// the argument; with --display the form opens on the X display instead, where
// appointments can be dragged by their top handle, sized by the bottom one,
// and entered by selecting cells and typing (Enter keeps, Escape drops).
// A second form shows the same week beside a weeks view and a months view
// (timeframeglance.png); on the display appointments are dragged between
// the three views and dates are selected by clicking (Shift and Ctrl extend).
#include <cstdio>

#include "DemoDisplay.h"
#include "KxTFDays.h"
#include "KxTFMonths.h"
#include "KxTFWeeks.h"
#include "vcl/Forms.h"

using namespace kx;

namespace {

constexpr TDateTime Monday = 45012;  // 2023-03-27

struct Entry {
  Integer Day;
  Word H1, M1, H2, M2;
  const char* Text;
  TColor Color;
};

const Entry Week[] = {
    {0, 9, 0, 10, 30, "Team meeting", clDefault},
    {0, 11, 0, 12, 0, "Budget review", clMoneyGreen},
    {0, 9, 30, 11, 0, "Interview", clSkyBlue},
    {1, 8, 30, 9, 15, "Stand-up", clDefault},
    {1, 13, 0, 15, 0, "Workshop: planning the release", clCream},
    {2, 10, 0, 11, 30, "Customer call", clSkyBlue},
    {2, 10, 30, 12, 0, "Design review", clDefault},
    {2, 14, 0, 14, 45, "One-to-one", clMoneyGreen},
    {3, 9, 0, 17, 0, "Training day", clCream},
    {4, 8, 0, 8, 45, "Breakfast with the board", clDefault},
    {4, 15, 30, 17, 0, "Retrospective", clSkyBlue},
    {5, 10, 0, 12, 0, "Open house", clMoneyGreen},
    {6, 11, 0, 12, 30, "Maintenance window", clSilver},
};

// Writes the descriptions of a glance cell's appointments into its body,
// one line each.
void DrawCellAppts(TObject*, TCanvas* C, const TRect&, const TRect&, const TRect& Body,
                   TKxTFGlanceCellAttr* Attr, TKxTFGlanceCell* Cell) {
  C->SetFont(Attr->GetFont());
  C->Brush()->SetStyle(bsClear);
  const Integer LineHeight = C->TextHeight("Wq") + 1;
  Integer Y = Body.Top + 1;
  for (Integer S = 0; S < Cell->ScheduleCount(); ++S)
    for (Integer I = 0; I < Cell->GetSchedule(S)->ApptCount(); ++I) {
      if (Y + LineHeight > Body.Bottom) return;
      TKxTFAppt* A = Cell->GetSchedule(S)->GetAppt(I);
      const TRect R(Body.Left + 2, Y, Body.Right - 2, Y + LineHeight);
      C->TextRect(R, R.Left, R.Top, FormatDateTime("h:nn", A->StartTime()) + " " + A->GetDescription());
      Y += LineHeight;
    }
}

// The day view of Monday and Tuesday beside the week and its month.
TForm* MakeGlanceForm(TKxTFScheduleManager* Manager) {
  auto* Form = CreateNewForm<TForm>(nullptr);
  Form->SetText("The week at a glance");
  Form->SetBounds(80, 80, 1240, 600);
  auto* Days = new TKxTFDays(Form);
  Days->SetParent(Form);
  Days->SetBounds(0, 0, 300, 600);
  Days->SetAlign(alLeft);
  Days->SetDitheredBackground(false);
  Days->SetOptions(Days->GetOptions() + TKxTFDaysOptions{agoMoveAppt, agoSizeAppt});
  Days->SetScheduleManager(Manager);
  Days->GetTemplate()->SetLinearName("Room");
  Days->GetTemplate()->SetLinearDayCount(2);
  Days->GetTemplate()->SetLinearStartDate(Monday);
  Days->GetTemplate()->SetActiveTemplate(agtLinear);
  auto* Weeks = new TKxTFWeeks(Form);
  Weeks->SetParent(Form);
  Weeks->SetBounds(300, 0, 440, 600);
  Weeks->SetAlign(alLeft);
  Weeks->SetDisplayDate(Monday);
  Weeks->OnDrawCell = TKxTFGlanceDrawCellEvent(&DrawCellAppts);
  Weeks->SetScheduleManager(Manager);
  Weeks->GetSchedNames()->Add("Room");
  auto* Months = new TKxTFMonths(Form);
  Months->SetParent(Form);
  Months->SetAlign(alClient);
  Months->SetDisplayDate(Monday);
  Months->OnDrawCell = TKxTFGlanceDrawCellEvent(&DrawCellAppts);
  Months->SetScheduleManager(Manager);
  Months->GetSchedNames()->Add("Room");
  Months->SelectCell(Months->CellOfDate(Monday + 2), true);
  Form->Show();
  Application->ProcessMessages();
  Days->TimeToTop(EncodeTime(7, 30, 0, 0));
  std::printf("weeks view: %s, %d x %d cells; months view: %s, %d x %d cells from %s\n",
              Weeks->GetTitleAttr()->GetTitle().c_str(), Weeks->GetColCount(),
              Weeks->GetRowCount(), Months->GetTitleAttr()->GetTitle().c_str(),
              Months->GetColCount(), Months->GetRowCount(),
              FormatDateTime("yyyy-mm-dd", Months->GetOriginDate()).c_str());
  return Form;
}

int Run(const String& Folder, bool OnDisplay) {
  TKxTFScheduleManager Manager(nullptr);
  Manager.OnNeedAppts = TKxTFSchedEvent([&Manager](TObject*, TKxTFSched* S) {
    Integer N = 0;
    for (const Entry& E : Week) {
      ++N;
      if (Monday + E.Day != S->SchedDate()) continue;
      bool New;
      TKxTFAppt* A = Manager.RequestAppt("demo" + IntToStr(N), New);
      A->SetStartEnd(S->SchedDate(), EncodeTime(E.H1, E.M1, 0, 0), S->SchedDate(),
                     EncodeTime(E.H2, E.M2, 0, 0));
      A->SetDescription(E.Text);
      A->SetColor(E.Color);
      A->AddSchedule(S->SchedName());
    }
  });

  auto* Form = CreateNewForm<TForm>(nullptr);
  Form->SetText("A week in the day view");
  Form->SetBounds(60, 60, 1040, 640);
  auto* View = new TKxTFDays(Form);
  View->SetParent(Form);
  View->SetAlign(alClient);
  View->SetDitheredBackground(false);
  View->SetOptions(View->GetOptions() + TKxTFDaysOptions{agoMoveAppt, agoSizeAppt, agoEditing,
                                                         agoQuickEntry, agoShowApptHints});
  View->GetApptBar()->SetTimeStampStyle(tssFullI);
  View->SetScheduleManager(&Manager);
  View->GetTemplate()->SetLinearName("Room");
  View->GetTemplate()->SetLinearDayCount(7);
  View->GetTemplate()->SetLinearStartDate(Monday);
  View->GetTemplate()->SetActiveTemplate(agtLinear);
  Form->Show();
  Application->ProcessMessages();
  View->TimeToTop(EncodeTime(7, 30, 0, 0));
  View->SelFirstAppt();
  View->ClearSelection();  // the appointment alone shows as selected

  Integer Shown = 0;
  for (Integer C = 0; C < View->GetCols()->Count(); ++C)
    Shown += View->GetCols()->Items(C)->Schedule()->ApptCount();
  std::printf("%d columns from %s, %d rows of %d minutes, %d appointments\n",
              View->GetCols()->Count(), View->GetCols()->Items(0)->GetTitle().c_str(),
              View->RowCount(), View->GetGranularity(), Shown);

  TForm* Glance = MakeGlanceForm(&Manager);
  if (OnDisplay) {
    demo::RunUntilClosed(Form);
    delete Glance;
    delete Form;
    return 0;
  }
  SaveControlToPNG(Form, Folder + "timeframedemo.png");
  SaveControlToPNG(Glance, Folder + "timeframeglance.png");
  delete Glance;
  delete Form;
  return 0;
}

}  // namespace

int main(int argc, char** argv) { return demo::Main(argc, argv, Run); }
