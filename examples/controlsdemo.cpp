// Controls demo: a form with the standard and common controls on five
// pages: the library's drawn buttons, a gradient and the focus border; a
// string grid and a data grid over a memory dataset; and the library's own
// edits, labels and panel.
// Each page is driven a little with simulated input and rendered to a PNG
// file (controlsdemo-<page>.png, in the folder given as the argument); with
// --display the form opens on the X display instead, until it is closed.
#include <cstdio>

#include "DemoDisplay.h"

#include "DateUtils.h"
#include "KxBaseEdits.h"
#include "KxButton.h"
#include "KxDatePickerEdit.h"
#include "KxDateTimePicker.h"
#include "KxMemoryDataset.h"
#include "KxExStdCtrls.h"
#include "KxHTControls.h"
#include "KxLabel.h"
#include "KxPanel.h"
#include "KxProgressBar.h"
#include "KxSpin.h"
#include "KxToolEdit.h"
#include "KxQuillUtils.h"
#include "KxThemes.h"
#include "KxZEBUtils.h"
#include "db/DBGrids.h"
#include "vcl/Buttons.h"
#include "vcl/CheckLst.h"
#include "vcl/ComCtrls.h"
#include "vcl/ExtCtrls.h"
#include "vcl/Forms.h"
#include "vcl/Grids.h"
#include "vcl/Mask.h"
#include "vcl/Menus.h"

using namespace vcl;
using namespace kx;

namespace {

// A drawn button: the classic face with its caption.
class TDemoGraphicButton : public TKxCustomGraphicButton {
 public:
  explicit TDemoGraphicButton(TComponent* AOwner) : TKxCustomGraphicButton(AOwner) {}

 protected:
  // Paints in layers: the inherited painting, then the themed face, then the caption. The caption
  // comes last because the face would cover it.
  void PaintButton(TCanvas* ACanvas) override {
    TKxCustomGraphicButton::PaintButton(ACanvas);
    // The button looks down both while it is latched as the chosen one of its group and while it
    // is being pressed.
    bool IsDown = GetDown() || GetStates().Contains(gbPushed);
    // The rectangle returned by the face drawing is the one the caption is centred in.
    TRect R = DrawThemedButtonFace(this, ACanvas, GetClientRect(), 2, bsNew, false, IsDown, false,
                                   GetStates().Contains(gbHot));
    ACanvas->Brush()->SetStyle(bsClear);
    // Moves the caption one pixel right and down, so that it follows the pressed face.
    if (IsDown) OffsetRect(R, 1, 1);
    String Text = Caption();
    ACanvas->TextRect(R, Text, TTextFormat{tfSingleLine, tfCenter, tfVerticalCenter});
  }
};

// Creates a control with its parent and bounds set. The owner is the parent's owner, or the parent
// itself if it has none; since the sheets are owned by the form, their controls are too, and
// deleting the form frees them.
template <class C>
C* Make(TWinControl* Parent, Integer L, Integer T, Integer W, Integer H) {
  auto* Ctl = new C(Parent->Owner() ? Parent->Owner() : Parent);
  Ctl->SetParent(Parent);
  Ctl->SetBounds(L, T, W, H);
  return Ctl;
}

// Adds a page at the end of the page control. The order of the calls in main fixes the page
// numbers used later: 0 Standard, 1 Lists, 2 Library, 3 Grids, 4 Edits.
TTabSheet* Sheet(TPageControl* Pages, const String& Caption) {
  auto* S = new TTabSheet(Pages->Owner());
  S->SetPageControl(Pages);
  S->SetCaption(Caption);
  return S;
}

// Paints two gradients into a paint box: 32 bands left to right, 16 top down.
class TGradientPainter : public TObject {
 public:
  // Bound as an OnPaint handler. The cast of Sender is unchecked, so it may be bound to a
  // TPaintBox only. The lower half starts where the upper one ends, which leaves no gap even when
  // the height is odd.
  void Paint(TObject* Sender) {
    auto* Box = static_cast<TPaintBox*>(Sender);
    TRect R = Box->GetClientRect();
    TRect Top = R, Bottom = R;
    Top.Bottom = R.Top + RectHeight(R) / 2;
    Bottom.Top = Top.Bottom;
    GradientFillRect(Box->Canvas(), Top, clNavy, clSkyBlue, fdLeftRight, 32);
    GradientFillRect(Box->Canvas(), Bottom, clMaroon, clYellow, fdTopDown, 16);
  }
};

}  // namespace

int main(int argc, char** argv) {
  bool Failed;
  const bool OnDisplay = demo::WantsDisplay(argc, argv, Failed);
  if (Failed) return 1;
  // Without a folder argument, or with the display option, the prefix stays empty and the files
  // would go to the current folder.
  String Folder = argc > 1 && !OnDisplay ? IncludeTrailingPathDelimiter(String(argv[1])) : String();

  auto* Form = CreateNewForm<TForm>(nullptr);
  Form->SetCaption("Controls");
  Form->SetBounds(40, 40, 600, 400);

  // The Exit item closes the form through the captured pointer. Its access key X is what the last
  // step of the demo presses, so the two have to agree.
  Form->SetMenu(NewMenu(Form, "", {
      NewSubMenu("&File", 0, "", {NewItem("&Open...", ShortCut('O', TShiftState{ssCtrl}), false, true, TNotifyEvent(), 0, ""),
                                  NewLine(), NewItem("E&xit", 0, false, true, TNotifyEvent([Form](TObject*) { Form->Close(); }), 0, "")}),
      NewSubMenu("&View", 0, "", {NewItem("&Lists", 0, false, true, TNotifyEvent(), 0, "")}),
      NewItem("&Help", 0, false, true, TNotifyEvent(), 0, "")}));

  auto* Status = new TStatusBar(Form);
  Status->SetParent(Form);
  Status->Panels()->Add()->SetText("Ready");
  Status->Panels()->GetItem(0)->SetWidth(160);
  Status->Panels()->Add()->SetText("4 pages");

  auto* Pages = new TPageControl(Form);
  Pages->SetParent(Form);
  Pages->SetAlign(alClient);

  // Standard controls.
  auto* Std = Sheet(Pages, "&Standard");
  auto* NameLabel = Make<TLabel>(Std, 12, 14, 60, 16);
  NameLabel->SetCaption("&Name:");
  auto* Name = Make<TEdit>(Std, 80, 10, 180, 22);
  // With this link the label's access key, Alt+N, moves the focus to the edit.
  NameLabel->SetFocusControl(Name);
  Make<TLabel>(Std, 12, 44, 60, 16)->SetCaption("Phone:");
  auto* Phone = Make<TMaskEdit>(Std, 80, 40, 180, 22);
  // The mask has three digits that may be left out and seven that are required. The 1 keeps the
  // brackets and the dash in the stored text, and the underscore marks the empty places. The
  // digits 2025550123 typed later show as (202) 555-0123.
  Phone->SetEditMask("(999) 000-0000;1;_");
  Make<TLabel>(Std, 12, 74, 60, 16)->SetCaption("Born:");
  auto* Born = Make<TDateTimePicker>(Std, 80, 70, 180, 22);
  Born->SetDate(EncodeDate(1815, 12, 10));
  Make<TLabel>(Std, 12, 104, 60, 16)->SetCaption("Hot key:");
  auto* Hot = Make<THotKey>(Std, 80, 100, 180, 22);
  auto* City = Make<TComboBox>(Std, 80, 130, 180, 22);
  City->Items()->Add("London");
  City->Items()->Add("Paris");
  City->SetItemIndex(0);
  auto* Active = Make<TCheckBox>(Std, 290, 10, 120, 20);
  Active->SetCaption("Active");
  Active->SetChecked(true);
  auto* Male = Make<TRadioButton>(Std, 290, 36, 120, 20);
  Male->SetCaption("Member");
  Make<TRadioButton>(Std, 290, 60, 120, 20)->SetCaption("Guest");
  Male->SetChecked(true);
  auto* Note = Make<TStaticText>(Std, 290, 90, 260, 20);
  Note->SetCaption("Fields marked with * are required");
  Note->SetBorderStyle(sbsSunken);
  const char* Tools[] = {"B", "I", "U"};
  for (Integer I = 0; I < 3; ++I) {
    auto* SB = Make<TSpeedButton>(Std, 290 + I * 26, 120, 24, 24);
    SB->SetCaption(Tools[I]);
    // A shared group index other than 0 makes the three buttons exclude each other, so only B
    // starts down.
    SB->SetGroupIndex(1);
    if (I == 0) SB->SetDown(true);
  }
  auto* Progress = Make<TProgressBar>(Std, 12, 170, 250, 18);
  Progress->SetPosition(65);
  auto* Ok = Make<TBitBtn>(Std, 290, 170, 90, 28);
  Ok->SetKind(bkOK);
  auto* Cancel = Make<TBitBtn>(Std, 390, 170, 90, 28);
  Cancel->SetKind(bkCancel);
  auto* Topics = Make<TCheckListBox>(Std, 12, 200, 250, 90);
  for (const char* T : {"Analytical engine", "Bernoulli numbers", "Notes"}) Topics->Items()->Add(T);
  Topics->SetChecked(0, true);
  Topics->SetChecked(2, true);
  (void)Hot;

  // Lists: a tree, a splitter and a report view.
  auto* Lists = Sheet(Pages, "&Lists");
  // The tree and the splitter are both aligned left, with the splitter starting at the tree's
  // right edge so that dragging it resizes the tree. The report takes what is left.
  auto* Tree = Make<TTreeView>(Lists, 0, 0, 180, 100);
  Tree->SetAlign(alLeft);
  TTreeNode* Root = Tree->Items()->Add(nullptr, "Customers");
  for (const char* C : {"Europe", "America", "Asia"}) {
    TTreeNode* N = Tree->Items()->AddChild(Root, C);
    Tree->Items()->AddChild(N, String(C) + " office");
  }
  // False opens one level only, so the tree shows the three regions and the office under Europe,
  // while America and Asia stay closed.
  Root->Expand(false);
  Root->getFirstChild()->Expand(false);
  auto* Split = Make<TSplitter>(Lists, 180, 0, 4, 100);
  Split->SetAlign(alLeft);
  auto* Report = Make<TListView>(Lists, 184, 0, 200, 100);
  Report->SetAlign(alClient);
  Report->SetViewStyle(vsReport);
  Report->Columns()->Add()->SetCaption("Name");
  Report->Columns()->GetItem(0)->SetWidth(140);
  Report->Columns()->Add()->SetCaption("City");
  Report->Columns()->GetItem(1)->SetWidth(120);
  const char* Rows[][2] = {{"Ada Lovelace", "London"}, {"Charles Babbage", "London"}, {"Emilie du Chatelet", "Paris"}};
  for (auto& Row : Rows) {
    TListItem* It = Report->Items()->Add();
    It->SetCaption(Row[0]);
    It->SubItems()->Add(Row[1]);
  }
  // Selects the second row, as list indexes start at 0.
  Report->SetItemIndex(1);

  // The library's drawn buttons, a gradient and the focus border.
  auto* Lib = Sheet(Pages, "Li&brary");
  auto* Gradient = Make<TPaintBox>(Lib, 12, 12, 260, 120);
  // The paint box keeps a pointer to this local object, so the form has to be deleted before main
  // returns; both ways out from here on do that.
  TGradientPainter Painter;
  Gradient->OnPaint = TNotifyEvent::Bind<&TGradientPainter::Paint>(&Painter);
  const char* Views[] = {"Day", "Week", "Month"};
  for (Integer I = 0; I < 3; ++I) {
    auto* B = Make<TDemoGraphicButton>(Lib, 290 + I * 84, 12, 80, 26);
    B->SetCaption(Views[I]);
    // The three views form one group, in which Week is down at the start.
    B->SetGroupIndex(7);
    if (I == 1) B->SetDown(true);
  }
  auto* Plain = Make<TKxExCustomEdit>(Lib, 290, 60, 240, 22);
  Plain->SetText("Border drawn by the library");
  Plain->DotNetHighlighting = true;
  auto* Focused = Make<TKxExCustomEdit>(Lib, 290, 92, 240, 22);
  Focused->SetText("Focused: highlighted border");
  Focused->DotNetHighlighting = true;

  // Grids: a string grid of cells and a data grid over a memory dataset.
  auto* Grids = Sheet(Pages, "&Grids");
  auto* Cells = Make<TStringGrid>(Grids, 0, 0, 200, 112);
  Cells->SetAlign(alTop);
  Cells->SetColCount(5);
  Cells->SetRowCount(5);
  Cells->SetDefaultRowHeight(20);
  // Adds to the default options instead of replacing them. The cell typed into later depends on
  // goEditing.
  Cells->SetOptions(Cells->Options() + TGridOptions{goEditing, goColSizing});
  const char* Heads[] = {"", "Q1", "Q2", "Q3", "Q4"};
  for (Integer C = 0; C < 5; ++C) Cells->SetCells(C, 0, Heads[C]);
  // Row 0 and column 0 hold the headings, so the figures start at 1. Region 2 in Q2, for example,
  // gets 2 * 100 + 2 * 17 = 234.
  for (Integer R = 1; R < 5; ++R) {
    Cells->SetCells(0, R, "Region " + IntToStr(R));
    for (Integer C = 1; C < 5; ++C) Cells->SetCells(C, R, IntToStr(R * 100 + C * 17));
  }
  // The dataset and the data source are not owned by the form. They are locals that outlive the
  // grid, because the form is deleted explicitly first; after that the source goes before the
  // dataset it points to.
  auto Data = std::make_unique<TKxMemoryData>(nullptr);
  Data->FieldDefs()->Add("ID", ftInteger);
  Data->FieldDefs()->Add("Name", ftString, 24);
  Data->FieldDefs()->Add("City", ftString, 16);
  Data->FieldDefs()->Add("Balance", ftFloat);
  // The field definitions have to be complete before this, since opening builds the fields from
  // them.
  Data->Open();
  const char* People[][2] = {{"Ada Lovelace", "London"},      {"Charles Babbage", "London"},
                             {"Emilie du Chatelet", "Paris"}, {"Alan Turing", "Manchester"},
                             {"Grace Hopper", "New York"},    {"Edsger Dijkstra", "Austin"}};
  Integer Id = 1;
  // Id goes up only after the whole record is built, so the number and the balance match: 1 with
  // 1234.5, up to 6 with 7407.
  for (auto& P : People) Data->AppendRecord({Id, P[0], P[1], Id * 1234.5}), ++Id;
  // Goes back from the last appended record to the first, from which MoveBy counts later.
  Data->First();
  TDataSource Source(nullptr);
  Source.SetDataSet(Data.get());
  auto* Table = Make<TDBGrid>(Grids, 0, 112, 200, 100);
  Table->SetAlign(alClient);
  Table->SetDataSource(&Source);
  // Creates a column for each field, so that the next lines can reach them by index: 1 is Name and
  // 2 is City.
  Table->Columns()->RebuildColumns();
  Table->Columns()->Items(1)->SetWidth(150);
  Table->Columns()->Items(2)->PickList()->SetCommaText("London,Paris,Manchester");

  // The library's edits with their popups, labels and an arranging panel.
  auto* Edits = Sheet(Pages, "&Edits");
  auto* Heading = Make<TKxHTLabel>(Edits, 12, 10, 300, 18);
  Heading->SetCaption("<b>Invoice</b> <font color=\"#808080\">(draft)</font>");
  Make<TKxLabel>(Edits, 12, 40, 60, 16)->SetCaption("Date:");
  auto* InvDate = Make<TKxDateEdit>(Edits, 90, 36, 140, 22);
  InvDate->SetDate(EncodeDate(1843, 9, 1));
  Make<TKxLabel>(Edits, 12, 70, 60, 16)->SetCaption("Amount:");
  auto* Amount = Make<TKxCalcEdit>(Edits, 90, 66, 140, 22);
  // The comma asks for thousands separators, and two decimals are always shown: 1234.5 appears as
  // 1,234.50.
  Amount->SetDisplayFormat(",0.00");
  Make<TKxLabel>(Edits, 12, 100, 60, 16)->SetCaption("Copies:");
  auto* Copies = Make<TKxSpinEdit>(Edits, 90, 96, 70, 22);
  Copies->SetMinValue(1);
  Copies->SetMaxValue(99);
  Copies->SetValue(1);
  Make<TKxLabel>(Edits, 250, 40, 60, 16)->SetCaption("Due:");
  auto* Due = Make<TKxDatePickerEdit>(Edits, 320, 36, 160, 22);
  Due->SetShowCheckbox(true);
  Due->SetDate(EncodeDate(1843, 10, 1));
  Make<TKxLabel>(Edits, 250, 70, 60, 16)->SetCaption("Paid:");
  auto* Paid = Make<TKxDateTimePicker>(Edits, 320, 66, 160, 22);
  // The null date stands for no date, so the invoice starts as not paid.
  Paid->SetDate(Paid->GetNullDate());
  auto* Done = Make<TKxProgressBar>(Edits, 12, 130, 468, 14);
  Done->SetSmooth(true);
  Done->SetPosition(60);
  auto* Tags = Make<TKxPanel>(Edits, 12, 156, 468, 40);
  Tags->SetBevelOuter(bvLowered);
  for (const char* T : {"Notes", "Engine", "Numbers", "Loom", "Poetry"}) {
    // These labels get no bounds of their own, because the panel arranges them.
    auto* L = new TKxLabel(Form);
    L->SetParent(Tags);
    L->SetCaption(T);
  }
  Tags->GetArrangeSettings()->SetBorderLeft(6);
  Tags->GetArrangeSettings()->SetBorderTop(6);
  Tags->GetArrangeSettings()->SetDistanceHorizontal(14);
  // Switched on last, when the labels, margins and distance are all in place.
  Tags->GetArrangeSettings()->SetAutoArrange(true);

  // The form has to be visible before any control can take the focus, and the simulated keys go to
  // the focused control.
  Form->Show();
  Application->ProcessMessages();

  // Type a name and a phone number on the first page.
  Name->SetFocus();
  SimulateText("Ada Lovelace");
  Application->ProcessMessages();
  Phone->SetFocus();
  SimulateText("2025550123");
  Application->ProcessMessages();
  // Reads the name back from the edit, so the status bar shows what the typing really left there.
  Status->Panels()->GetItem(0)->SetText("Editing " + Name->GetText());

  // On the edits page: a sum in the calculator, a day picked in the
  // calendar, two copies more.
  Pages->SetActivePageIndex(4);
  Application->ProcessMessages();
  Amount->SetFocus();
  // The last argument holds Alt down: Alt+Down opens the popup of a combo-style edit. The sum
  // typed into it, 1200+34.5, comes to 1234.5.
  SimulateKeyPress(VK_DOWN, false, false, true);
  SimulateText("1200+34.5");
  SimulateKeyPress(VK_RETURN);
  Application->ProcessMessages();
  InvDate->SetFocus();
  SimulateKeyPress(VK_DOWN, false, false, true);
  // One step right in the calendar goes from 1 to 2 September, and Enter takes that day.
  SimulateKeyPress(VK_RIGHT);
  SimulateKeyPress(VK_RETURN);
  Application->ProcessMessages();
  Copies->SetFocus();
  // Two steps up take the number of copies from 1 to 3, well inside the limits of 1 and 99.
  SimulateKeyPress(VK_UP);
  SimulateKeyPress(VK_UP);
  Application->ProcessMessages();

  // On a display the form opens with the typing above already done, and no files are written. The
  // form is deleted by hand here too, before the locals its controls point to.
  if (OnDisplay) {
    demo::RunUntilClosed(Form);
    delete Form;
    return 0;
  }
  // The names follow the order in which the pages were added, since one index is used for both.
  const char* Files[] = {"standard", "lists", "library", "grids", "edits"};
  for (Integer I = 0; I < 5; ++I) {
    Pages->SetActivePageIndex(I);
    // Both edits on this page have highlighting switched on, but only the one with the focus can
    // show it.
    if (I == 2) Focused->SetFocus();
    if (I == 3) {
      // Edit a cell of the string grid, then pick a record of the data grid.
      Cells->SetFocus();
      // Column 2, row 2 is Q2 of Region 2, where 999 takes the place of 234.
      Cells->SetCol(2);
      Cells->SetRow(2);
      SimulateText("999");
      SimulateKeyPress(VK_RETURN);
      Application->ProcessMessages();
      Table->SetFocus();
      // Two records on from the first is the third, Emilie du Chatelet. The grid follows because
      // it shows the dataset's current record.
      Data->MoveBy(2);
      Application->ProcessMessages();
    }
    if (I == 4) Copies->SetFocus();
    // Handles the waiting messages, so that the new page and focus are painted before the form is
    // saved.
    Application->ProcessMessages();
    String File = Folder + "controlsdemo-" + Files[I] + ".png";
    SaveControlToPNG(Form, File);
    std::printf("Rendered page \"%s\" to %s\n", StripHotkey(Pages->ActivePage()->Caption()).c_str(), File.c_str());
  }

  // The edits' popups are windows of their own: the calendar and the
  // calculator, open, each to a file of its own.
  struct {
    // The base class of the date and the calculator edit is enough here, since it gives access to
    // the popup.
    TKxCustomComboEdit* Edit;
    // Typed once the popup is open; the empty text for the calendar types nothing.
    const char* Keys;
    const char* Name;
  } Popups[] = {{InvDate, "", "calendar"}, {Amount, "12*3", "calculator"}};
  for (auto& P : Popups) {
    P.Edit->SetFocus();
    SimulateKeyPress(VK_DOWN, false, false, true);
    SimulateText(P.Keys);
    Application->ProcessMessages();
    String File = Folder + "controlsdemo-" + P.Name + ".png";
    // The popup can be saved only while it is open, so this comes before the Escape that closes
    // it. Closing it also clears the way for the next edit to take the focus.
    SaveControlToPNG(P.Edit->Popup(), File);
    std::printf("Rendered the %s popup to %s\n", P.Name, File.c_str());
    SimulateKeyPress(VK_ESCAPE);
    Application->ProcessMessages();
  }

  // File > Exit (Alt+F, X) closes the window, as its close button does.
  TPopupMenuHook Old = SetPopupMenuHook([](TPopupMenu*) { SimulateKeyPress('X'); });
  // The hook has to be in place before Alt+F is pressed: it runs when the File menu pops up and
  // presses X, which picks Exit. Without it the open menu would wait for a user.
  SimulateKeyPress('F', false, false, true);
  Application->ProcessMessages();
  // Puts the earlier hook back, so that later popup menus do not get an X as well.
  SetPopupMenuHook(Old);
  // Closing does not free the form, so it can still be asked. Either a hidden form or a terminated
  // application counts as closed.
  bool Closed = !Form->GetVisible() || Application->Terminated();
  std::printf(Closed ? "File > Exit closed the form\n" : "File > Exit left the form open\n");
  delete Form;
  // The exit code reports the check: 0 if Exit closed the form, 1 if it did not.
  return Closed ? 0 : 1;
}
