/*
 * Lets the user tick which columns of a grid are visible and writes the choice back when the
 * dialog closes with OK. SetGrid only stores the grid and the mode; the lines are built on
 * activation, each carrying the index of its grid column. Clicks are checked at once so that one
 * line stays ticked, and nothing reaches the grid before FormClose. SetGrid therefore has to run
 * before the form is shown, and the grid has to live until it is closed.
 */
#include "KxDBGridSelectColumnForm.h"

#include "KxDialogs.h"

namespace kx {

// In the VCL a declared default only decides whether a value is written to a form file; it does
// not set the property. The constructor has to assign the same values, such as BorderWidth 2, so
// change both together.
VCL_CLASS_EX(TfrmSelectColumn, TKxForm, &DefaultFactory<TfrmSelectColumn>, {
  Published<TfrmSelectColumn>(Rec)
      .Redeclare("BorderIcons").Default(TBorderIcons())
      .Redeclare("BorderStyle").Default(bsSizeToolWin)
      .Redeclare("BorderWidth").Default(2)
      .Redeclare("FormStyle").Default(fsStayOnTop)
      .Redeclare("KeyPreview").Default(true)
      .Prop("NoSelectionWarning", &TfrmSelectColumn::NoSelectionWarning);
})

TfrmSelectColumn::TfrmSelectColumn(TComponent* AOwner) : TKxForm(AOwner, 0) {
  SetName("frmSelectColumn");
  SetCaption("Select columns");
  SetClientWidth(189);
  SetClientHeight(217);
  SetBorderStyle(bsSizeToolWin);
  SetBorderIcons(TBorderIcons{});
  SetBorderWidth(2);
  Constraints()->SetMinWidth(100);
  Constraints()->SetMinHeight(140);
  SetFormStyle(fsStayOnTop);
  SetKeyPreview(true);
  NoSelectionWarning = "At least one column must be visible!";
  Panel1 = new TPanel(this);
  Panel1->SetName("Panel1");
  Panel1->SetParent(this);
  Panel1->SetHeight(50);
  Panel1->SetAlign(alBottom);
  // Naming a panel also gives it that name as its caption, so the caption is emptied after
  // SetName, not before.
  Panel1->SetCaption(String());
  cbWithFieldName = new TCheckBox(this);
  cbWithFieldName->SetName("cbWithFieldName");
  cbWithFieldName->SetParent(Panel1);
  cbWithFieldName->SetBounds(4, 4, 180, 17);
  // Hidden until BuildList meets a column whose caption differs from its field name; without one
  // the option would change nothing.
  cbWithFieldName->SetVisible(false);
  cbWithFieldName->OnClick = [this](TObject*) { BuildList(); };
  ButtonOK = new TButton(this);
  ButtonOK->SetName("ButtonOK");
  ButtonOK->SetParent(Panel1);
  ButtonOK->SetBounds(56, 22, 75, 25);
  ButtonOK->SetCaption("&OK");
  ButtonOK->SetDefault(true);
  ButtonOK->SetModalResult(mrOk);
  clbList = new TCheckListBox(this);
  clbList->SetName("clbList");
  clbList->SetParent(this);
  clbList->SetAlign(alClient);
  clbList->SetItemHeight(13);
  clbList->OnClickCheck = [this](TObject* S) { ListClickCheck(S); };
  // BuildList can show the check box but does not hide it, so it is hidden first, and a grid
  // without differing captions then shows no option.
  OnActivate = [this](TObject*) {
    cbWithFieldName->SetVisible(false);
    BuildList();
  };
  OnClose = [this](TObject* S, TCloseAction& A) { FormClose(S, A); };
}

void TfrmSelectColumn::GetChildren(TGetChildProc Proc, TComponent* Root) {
  TKxForm::GetChildren(
      [&](TComponent* Child) {
        if (Child != Panel1 && Child != clbList) Proc(Child);
      },
      Root);
}

TfrmSelectColumn::~TfrmSelectColumn() {
  if (clbList) clbList->Items()->Clear();
}

void TfrmSelectColumn::SetGrid(TCustomDBGrid* Grid, TSelectColumn Mode) {
  FGrid = Grid;
  FMode = Mode;
}

// Fills the list from the grid's present state. Ticks come from the columns' Visible and not from
// earlier ticks in the list.
void TfrmSelectColumn::BuildList() {
  TStrings* Items = clbList->Items();
  Items->BeginUpdate();
  Items->Clear();
  // Leaves the list empty without a grid, but still has to pair the BeginUpdate above, or the list
  // would stop repainting.
  if (!FGrid) {
    Items->EndUpdate();
    return;
  }
  TDBGridColumns* Cols = FGrid->Columns();
  auto AddLine = [&](Integer ColIndex, bool Checked) {
    TColumn* C = Cols->Items(ColIndex);
    String Caption = C->Title()->Caption();
    // A caption "Customer" over field CUST_ID reads "Customer [CUST_ID]" once the box is ticked; a
    // caption "Name" over field NAME counts as equal, because case is ignored.
    if (!SameText(Caption, C->FieldName()) && !cbWithFieldName->Caption().empty()) {
      cbWithFieldName->SetVisible(true);
      if (cbWithFieldName->GetChecked()) Caption = Caption + " [" + C->FieldName() + "]";
    }
    Integer I = Items->AddObject(Caption, reinterpret_cast<TObject*>(intptr_t(ColIndex)));
    clbList->SetChecked(I, Checked);
  };
  TDataSet* DS = FGrid->DataSource() ? FGrid->DataSource()->DataSet() : nullptr;
  // Lines follow the dataset's field order here, with the first column found for each field. A
  // column without a matching field gets no line, so closing with OK leaves it as it was. Without
  // a dataset the grid's own order is used.
  if (FMode == scDataBase && DS) {
    for (Integer F = 0; F < DS->FieldCount(); ++F) {
      TField* Fld = DS->Fields()->Fields(F);
      for (Integer I = 0; I < Cols->Count(); ++I)
        if (SameText(Cols->Items(I)->FieldName(), Fld->FieldName())) {
          AddLine(I, Cols->Items(I)->Visible() && Fld->Visible());
          break;
        }
    }
  } else {
    for (Integer I = 0; I < Cols->Count(); ++I) AddLine(I, Cols->Items(I)->Visible());
  }
  Items->EndUpdate();
  if (Items->Count() > 0) clbList->SetItemIndex(0);
  // Tall enough for every line, up to 400 pixels of client.
  const Integer Need = Items->Count() * clbList->GetItemHeight();
  if (Need >= 400) {
    SetClientHeight(400);
  } else {
    // The list fills the form above the button panel, so growing the form grows the list, one line
    // per step. The counter ends the loop after 100 steps if something, such as a size limit,
    // keeps the list from growing. A short list does not shrink the form.
    Integer Guard = 0;
    while (clbList->GetClientHeight() < Need && Guard++ < 100) SetClientHeight(GetClientHeight() + clbList->GetItemHeight());
  }
}

// Counts the ticks afresh on each click. If the last one was just removed, it warns and ticks the
// selected line again; setting the tick in code repairs what the click undid.
void TfrmSelectColumn::ListClickCheck(TObject*) {
  FAnyChecked = false;
  for (Integer I = 0; I < clbList->Items()->Count(); ++I)
    if (clbList->GetChecked(I)) FAnyChecked = true;
  if (!FAnyChecked) {
    KxMessageDlg(NoSelectionWarning, mtWarning, TMsgDlgButtons{mbOK});
    Integer Sel = clbList->GetItemIndex();
    if (Sel >= 0) clbList->SetChecked(Sel, true);
    // With no line selected nothing could be ticked again, so the flag stays false and FormClose
    // will leave the grid unchanged.
    FAnyChecked = Sel >= 0;
  }
}

void TfrmSelectColumn::KeyDown(Word& Key, TShiftState Shift) {
  // KeyPreview lets the form see Escape before the list does. Clearing Key keeps the keystroke
  // from being handled any further.
  if (Key == VK_ESCAPE) {
    FNotCancelled = false;
    SetModalResult(mrCancel);
    Key = 0;
    return;
  }
  TKxForm::KeyDown(Key, Shift);
}

void TfrmSelectColumn::FormClose(TObject*, TCloseAction&) {
  // The ticks are applied only after OK, with no Escape pressed, at least one line ticked and a
  // grid assigned; any other way of closing leaves the columns alone.
  if (GetModalResult() != mrOk || !FNotCancelled || !FAnyChecked || !FGrid) return;
  // Groups the visibility changes into one layout update. An exception must still reach EndLayout
  // before it is passed on, or the grid would stay locked.
  FGrid->BeginLayout();
  try {
    for (Integer I = 0; I < clbList->Items()->Count(); ++I) {
      Integer ColIndex = Integer(reinterpret_cast<intptr_t>(clbList->Items()->Objects(I)));
      // The indexes date from the last BuildList, so one that no longer fits the column count is
      // skipped.
      if (ColIndex >= 0 && ColIndex < FGrid->Columns()->Count())
        FGrid->Columns()->Items(ColIndex)->SetVisible(clbList->GetChecked(I));
    }
  } catch (...) {
    FGrid->EndLayout();
    throw;
  }
  FGrid->EndLayout();
}

}  // namespace kx
