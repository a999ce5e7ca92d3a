/*
 * Measures how long named sections of a program take and shows the result in a list window.
 * Setting the names numbers them; enter and exit calls then work on those numbers, with a stack of
 * open sections so that a caller's total leaves out what it called. Start and Stop only bound the
 * period that the report takes as 100 percent, while the section counters need just Enabled.
 * ShowReport ends the period and copies the data into a modal form, which fills its list when
 * shown. Sorting, trimming and saving work on the list rows, not on the profiler.
 */
#include "KxProfilerForm.h"

#include <pwd.h>
#include <unistd.h>

#include <cmath>

#include "KxNonVisualConst.h"
#include "SysUtils.h"
#include "vcl/ComCtrls.h"
#include "vcl/Dialogs.h"
#include "vcl/ExtCtrls.h"
#include "vcl/StdCtrls.h"

namespace kx {

VCL_CLASS_EX(TKxProfiler, TKxComponent, &DefaultFactory<TKxProfiler>, {
  using P = TKxProfiler;
  Published<P>(Rec)
      .Prop("Enabled", &P::GetEnabled, &P::SetEnabled).Default(0)
      .Prop("Names", &P::GetNames, &P::SetNames)
      .Prop("Sorted", &P::GetSorted, &P::SetSorted).Default(0)
      .Prop("OnStart", &P::OnStart)
      .Prop("OnStop", &P::OnStop);
})
VCL_CLASS_EX(TProfReport, TKxForm, nullptr, {})

TKxProfiler::TKxProfiler(TComponent* AOwner)
    : TKxComponent(AOwner), FProfileInfo(KxMaxProfEntries), FNames(new TStringList),
      FStack(KxMaxStackSize) {}

TKxProfiler::~TKxProfiler() { Stop(); }

TStrings* TKxProfiler::GetNames() const { return FNames.get(); }

void TKxProfiler::SetNames(TStrings* Value) {
  FNames->Assign(Value);
  // Initialize switches profiling off and clears the totals, so Enabled has to be set again after
  // the names.
  Initialize();
}

void TKxProfiler::SetSorted(bool Value) {
  if (FSorted == Value) return;
  FSorted = Value;
  FNames->SetSorted(Value);
  // Sorting moves the lines and with them the IDs, so the sections are numbered anew; IDs kept by
  // a caller no longer fit.
  Initialize();
}

void TKxProfiler::SetEnabled(bool Value) {
  // Sections entered before a pause are not waited for: their exits come
  // to an empty stack and are passed over.
  if (Value && !FEnabled) FStackSize = 0;
  FEnabled = Value;
}

void TKxProfiler::Initialize() {
  FEnabled = false;
  FRunning = false;
  FStartTime = FEndTime = 0;
  FStackSize = 0;
  FLastProc = -1;
  // One slot per line, -1 for blank ones: the lines "A", "", "B" get 0, -1, 1, so the IDs run
  // without gaps.
  FNameIDs.assign(size_t(FNames->Count()), -1);
  for (Integer I = 0; I < FNames->Count(); ++I) {
    const String Line = FNames->Strings(I);
    if (Trim(Line).empty()) continue;
    // Checked before the increment: with 1024 names numbered FLastProc is 1023, and a further one
    // raises instead of indexing past FProfileInfo.
    if (FLastProc >= KxMaxProfEntries - 1)
      throw EQuillException(Format(RsEMaxNumberOfIDsExceededd, {KxMaxProfEntries - 1}));
    ++FLastProc;
    TKxProfEntry& E = FProfileInfo[size_t(FLastProc)];
    E.TimeSpent = 0;
    E.Calls = 0;
    E.Name = Line;
    FNameIDs[size_t(I)] = FLastProc;
  }
}

void TKxProfiler::DoStart() {
  if (auto Handler = OnStart) Handler(this);
}
void TKxProfiler::DoStop() {
  if (auto Handler = OnStop) Handler(this);
}

void TKxProfiler::Start() {
  if (!FEnabled || FRunning) return;
  // The handler runs before the first tick is taken, and in Stop after the last one, so its own
  // time is not part of the total.
  DoStart();
  FStartTime = GetTickCount();
  FRunning = true;
}

void TKxProfiler::Stop() {
  if (!FEnabled || !FRunning) return;
  FEndTime = GetTickCount();
  DoStop();
  FRunning = false;
}

void TKxProfiler::EnterID(Integer ID) {
  if (!FEnabled || ID < 0 || ID > FLastProc) return;
  const Cardinal Now = GetTickCount();
  if (FStackSize >= KxMaxStackSize) throw EQuillException(Format(RsEMaxStackSizeExceededd, {KxMaxStackSize}));
  FStack[size_t(FStackSize++)] = {ID, Now};
  TKxProfEntry& E = FProfileInfo[size_t(ID)];
  ++E.Calls;
  E.InTime = Now;
}

void TKxProfiler::ExitID(Integer ID) {
  if (!FEnabled || ID < 0 || ID > FLastProc) return;
  // A section entered before profiling was switched on has nothing to
  // close: the application must not fail for it.
  if (FStackSize == 0) return;
  if (FStack[size_t(FStackSize - 1)].ID != ID)
    throw EQuillException(
        Format(RsEProfilerUnbalancedExit, {ID, FStackSize == 0 ? -1 : FStack[size_t(FStackSize - 1)].ID}));
  const Cardinal Now = GetTickCount();
  // Unsigned subtraction gives the right span even when the tick counter wrapped to 0 in between.
  const Integer Elapsed = Integer(Now - FProfileInfo[size_t(ID)].InTime);
  // Example: A is entered at 100, B runs inside it from 130 to 150, A is left at 200. B gets 20
  // and A is charged -20 at once, then +100, which leaves 80. A total can therefore be negative
  // while its section is still open.
  FProfileInfo[size_t(ID)].TimeSpent += Elapsed;
  --FStackSize;
  // A caller's total holds its own time only, not that of the sections it
  // called.
  if (FStackSize > 0) FProfileInfo[size_t(FStack[size_t(FStackSize - 1)].ID)].TimeSpent -= Elapsed;
}

Integer TKxProfiler::IDOfName(const String& Name) const {
  Integer Line = FNames->IndexOf(Name);
  // An index past the table, from a line added since the last Initialize, counts as unknown, as
  // does a blank line.
  return Line < 0 || size_t(Line) >= FNameIDs.size() ? -1 : FNameIDs[size_t(Line)];
}

void TKxProfiler::EnterName(const String& Name) {
  Integer ID = IDOfName(Name);
  if (ID >= 0) EnterID(ID);
}

void TKxProfiler::ExitName(const String& Name) {
  Integer ID = IDOfName(Name);
  if (ID >= 0) ExitID(ID);
}

void TKxProfiler::ShowReport() {
  if (!FEnabled) return;
  if (FRunning) Stop();
  std::unique_ptr<TProfReport> R(new TProfReport(nullptr));
  R->SetData(*this);
  R->ShowModal();
}

// ---------------------------------------------------------------------------
// The report
// ---------------------------------------------------------------------------
namespace {

// Direction for ProfCompare, a plain function that has no form at hand; lvReportColumnClick sets
// it just before each sort.
bool GSortDescending = true;

double ProfNumber(const String& S) {
  Extended V;
  return TryStrToFloat(S, V) ? double(V) : -1.0;
}

Integer ProfCompare(LPARAM A, LPARAM B, LPARAM Column) {
  auto* I1 = reinterpret_cast<TListItem*>(A);
  auto* I2 = reinterpret_cast<TListItem*>(B);
  Integer R;
  if (Column == 0) {
    R = AnsiCompareText(I1->Caption(), I2->Caption());
  } else {
    const Integer K = Integer(Column) - 1;
    const String S1 = K < I1->SubItems()->Count() ? I1->SubItems()->Strings(K) : String();
    const String S2 = K < I2->SubItems()->Count() ? I2->SubItems()->Strings(K) : String();
    // Only the sign of the rounded difference counts: the difference itself
    // of runs longer than about 35 minutes does not fit an Integer.
    const double D = std::round(ProfNumber(S1) * 1000 - ProfNumber(S2) * 1000);
    R = D > 0 ? 1 : D < 0 ? -1 : 0;
  }
  // Descending order is the negated result: 12.50 against 12.00 gives 500, so 1, and -1 after the
  // turn, which puts the larger first.
  return GSortDescending ? -R : R;
}

String SystemUserName() {
  if (const passwd* P = getpwuid(getuid())) return String(P->pw_name).substr(0, 255);
  return String();
}

String SystemComputerName() {
  char Buf[256] = {};
  // The last byte is left out of the call and stays zero, so a cut name is still terminated.
  gethostname(Buf, sizeof Buf - 1);
  return Buf;
}

}  // namespace

TProfReport::TProfReport(TComponent* AOwner) : TKxForm(AOwner, 0) {
  SetCaption(RsDefCaption);
  SetClientWidth(445);
  SetClientHeight(264);
  SetPosition(poScreenCenter);
  SetBorderIcons({biSystemMenu});
  SetShowHint(true);
  // The rows are built when the form is shown, so SetData has to be called before ShowModal.
  OnShow = TNotifyEvent::Bind<&TProfReport::FormShow>(this);

  BottomPanel = new TPanel(this);
  BottomPanel->SetParent(this);
  BottomPanel->SetAlign(alBottom);
  BottomPanel->SetHeight(33);
  BottomPanel->SetCaption("");
  SaveBtn = new TButton(this);
  SaveBtn->SetParent(BottomPanel);
  SaveBtn->SetBounds(8, 4, 75, 25);
  SaveBtn->SetCaption("&Save...");
  SaveBtn->SetHint("Save report to a file (compatible with Excel)");
  SaveBtn->OnClick = TNotifyEvent::Bind<&TProfReport::SaveBtnClick>(this);
  TrimBtn = new TButton(this);
  TrimBtn->SetParent(BottomPanel);
  TrimBtn->SetBounds(88, 4, 75, 25);
  TrimBtn->SetCaption("&Trim");
  TrimBtn->SetHint("Remove unused calls from the list");
  TrimBtn->OnClick = TNotifyEvent::Bind<&TProfReport::TrimBtnClick>(this);
  OKPanel = new TPanel(this);
  OKPanel->SetParent(BottomPanel);
  OKPanel->SetAlign(alRight);
  OKPanel->SetWidth(90);
  OKPanel->SetCaption("");
  OKBtn = new TButton(this);
  OKBtn->SetParent(OKPanel);
  OKBtn->SetBounds(8, 4, 75, 25);
  OKBtn->SetCaption("&Close");
  OKBtn->SetHint("Close report window");
  OKBtn->SetCancel(true);
  OKBtn->SetDefault(true);
  OKBtn->SetModalResult(mrOk);
  OKBtn->OnClick = TNotifyEvent::Bind<&TProfReport::OKBtnClick>(this);

  lvReport = new TListView(this);
  lvReport->SetParent(this);
  lvReport->SetAlign(alClient);
  lvReport->SetViewStyle(vsReport);
  lvReport->SetBorderStyle(bsNone);
  lvReport->SetGridLines(true);
  lvReport->SetMultiSelect(true);
  lvReport->SetRowSelect(true);
  lvReport->SetReadOnly(true);
  lvReport->SetHint("Click the top column to sort the items");
  // Other code relies on this order: FormShow adds the subitems for columns 1 to 4 to match it,
  // and TrimBtnClick reads the calls from subitem 1.
  const struct { const char* Caption; Integer Width; bool Right; } Cols[] = {
      {"Function / Procedure ", 160, false}, {"Total time (ms)", 80, true}, {"Calls", 35, true},
      {"Average time (ms)", 100, true}, {"Percent (%)", 70, true}};
  for (const auto& C : Cols) {
    TListColumn* Col = lvReport->Columns()->Add();
    Col->SetCaption(C.Caption);
    Col->SetWidth(C.Width);
    if (C.Right) Col->SetAlignment(taRightJustify);
  }
  lvReport->OnColumnClick = TLVColumnClickEvent::Bind<&TProfReport::lvReportColumnClick>(this);
}

void TProfReport::SetData(const TKxProfiler& Profiler) {
  FStartTime = Profiler.FStartTime;
  FEndTime = Profiler.FEndTime;
  FLastProc = Profiler.FLastProc;
  FProfileInfo = Profiler.FProfileInfo;
}

void TProfReport::FormShow(TObject*) {
  FSortDescending = true;
  lvReport->Items()->Clear();
  const Integer Total = Integer(FEndTime - FStartTime);
  // With no run made, or one shorter than a tick, the total is 0; the list stays empty and the
  // division by Total is not reached.
  if (Total == 0) return;
  lvReport->Items()->BeginUpdate();
  for (Integer I = 0; I <= FLastProc; ++I) {
    const TKxProfEntry& E = FProfileInfo[size_t(I)];
    TListItem* Item = lvReport->Items()->Add();
    Item->SetCaption(E.Name);
    TStrings* S = Item->SubItems();
    if (E.Calls > 0) {
      // With 80 ms in 4 calls and a total of 200 ms the row reads 80.00, 4, 20.00, 40.00.
      S->Add(Format("%4.2f", {double(E.TimeSpent)}));
      S->Add(IntToStr(E.Calls));
      S->Add(Format("%4.2f", {double(E.TimeSpent) / E.Calls}));
      S->Add(Format("%4.2f", {double(E.TimeSpent) / Total * 100.0}));
    } else {
      // Zero calls would mean a division by zero for the average, so the row is fixed text;
      // TrimBtnClick looks for this "0".
      S->AddStrings({"0.00", "0", "0.00", "0.00"});
    }
  }
  lvReport->Items()->EndUpdate();
  SetCaption(Format(RsTotalElapsedTimedms, {RsDefCaption, Total}));
}

void TProfReport::lvReportColumnClick(TObject*, TListColumn* Column) {
  GSortDescending = FSortDescending;
  lvReport->CustomSort(&ProfCompare, LPARAM(Column->GetIndex()));
  // Holds the direction of the next click on whatever column: the first click after showing sorts
  // descending, the second ascending.
  FSortDescending = !FSortDescending;
}

void TProfReport::TrimBtnClick(TObject*) {
  // Runs from the end because a deletion shifts the rows after it, which have been dealt with by
  // then.
  for (Integer I = lvReport->Items()->Count() - 1; I >= 0; --I) {
    TListItem* Item = lvReport->Items()->Item(I);
    if (Item->SubItems()->Count() > 1 && Item->SubItems()->Strings(1) == "0") lvReport->Items()->Delete(I);
  }
}

void TProfReport::SaveToFile(const String& FileName) {
  std::unique_ptr<TStringList> L(new TStringList);
  L->Add(Format(RsDefHeader, {DateToStr(Date()), SystemUserName(), SystemComputerName()}));
  L->Add(RsProfilerCredit);
  String Line;
  for (Integer C = 0; C < lvReport->Columns()->Count(); ++C) Line += lvReport->Columns()->Items(C)->Caption() + "\t";
  L->Add(Line);
  // Rows are taken as the list now shows them, sorted and without the trimmed ones; each cell, the
  // last included, is followed by a tab.
  for (Integer I = 0; I < lvReport->Items()->Count(); ++I) {
    TListItem* Item = lvReport->Items()->Item(I);
    Line = Item->Caption() + "\t";
    for (Integer K = 0; K < Item->SubItems()->Count(); ++K) Line += Item->SubItems()->Strings(K) + "\t";
    L->Add(Line);
  }
  L->SaveToFile(FileName);
}

void TProfReport::SaveBtnClick(TObject*) {
  std::unique_ptr<TSaveDialog> D(new TSaveDialog(nullptr));
  D->SetFilter(RsTextFormatsasctxtinfdocAllFiles);
  if (D->Execute()) SaveToFile(D->GetFileName());
}

void TProfReport::OKBtnClick(TObject*) { Close(); }

}  // namespace kx
