/*
 * Builds the log viewer entirely in code and lets its user save or print the rows. The constructor
 * creates two actions, the pictures they share with the toolbar, the three-column list and the
 * save dialog. Whoever opens the form fills the list; both actions then turn its rows into text
 * through MakeLogLines, so a saved file and a printout hold the same lines.
 */
#include "KxLogForm.h"

#include "SysUtils.h"
#include "vcl/ActnList.h"
#include "vcl/ComCtrls.h"
#include "vcl/Dialogs.h"
#include "gfx/ImgList.h"
#include "vcl/Printers.h"

namespace kx {

VCL_CLASS_EX(TFoLog, TKxForm, nullptr, {})

namespace {

// A 16 x 16 picture on a magenta (transparent) ground: a disk for Save
// (Index 0) and a printer for Print (1).
void AddToolPicture(TImageList* List, int Index) {
  std::unique_ptr<TBitmap> B(new TBitmap);
  B->SetSize(16, 16);
  TCanvas* C = B->Canvas();
  C->Brush()->SetColor(clFuchsia);
  C->FillRect(TRect(0, 0, 16, 16));
  C->Pen()->SetColor(clBlack);
  if (Index == 0) {
    C->Brush()->SetColor(clNavy);
    C->Rectangle(1, 1, 15, 15);
    C->Brush()->SetColor(clWhite);
    C->Rectangle(4, 2, 12, 8);   // the label
    C->Brush()->SetColor(clSilver);
    C->Rectangle(5, 10, 11, 15);  // the shutter
  } else {
    C->Brush()->SetColor(clWhite);
    C->Rectangle(4, 1, 12, 7);    // the paper
    C->Brush()->SetColor(clSilver);
    C->Rectangle(1, 6, 15, 12);   // the body
    C->Brush()->SetColor(clWhite);
    C->Rectangle(4, 10, 12, 15);  // the sheet coming out
  }
  // Pixels in the mask color become transparent, so no part of a picture may be drawn in fuchsia.
  List->AddMasked(B.get(), clFuchsia);
}

}  // namespace

TFoLog::TFoLog(TComponent* AOwner) : TKxForm(AOwner, 0) {
  SetClientWidth(413);
  SetClientHeight(339);
  Constraints()->SetMinWidth(300);
  Constraints()->SetMinHeight(300);
  SetPosition(poScreenCenter);

  // The form owns the components created here and frees them with itself, so the fields are plain
  // pointers.
  ActionList = new TActionList(this);
  Save = new TAction(this);
  Save->SetActionList(ActionList);
  Save->SetCaption("Save");
  Save->SetHint("Save");
  Save->SetShortCut(ShortCut('S', {ssCtrl}));
  Save->SetImageIndex(0);
  Save->SetOnExecute(TNotifyEvent::Bind<&TFoLog::SaveExecute>(this));
  Print = new TAction(this);
  Print->SetActionList(ActionList);
  Print->SetCaption("&Print");
  Print->SetHint("Print");
  Print->SetShortCut(ShortCut('P', {ssCtrl}));
  Print->SetImageIndex(1);
  Print->SetOnExecute(TNotifyEvent::Bind<&TFoLog::PrintExecute>(this));

  Images = new TImageList(this);
  Images->SetWidth(16);
  Images->SetHeight(16);
  // The order matters: the pictures get the indexes 0 and 1 that the Save and Print actions refer
  // to.
  AddToolPicture(Images, 0);
  AddToolPicture(Images, 1);
  ActionList->SetImages(Images);

  ToolBar = new TToolBar(this);
  ToolBar->SetParent(this);
  ToolBar->SetImages(Images);
  ToolBar->SetFlat(true);
  ToolBar->SetShowHint(true);
  ToolBar->SetButtonWidth(24);
  for (TAction* A : {Save, Print}) {
    auto* B = new TToolButton(this);
    // The button takes its caption, hint, picture and click from the action, so later changes
    // belong on the action.
    B->SetParent(ToolBar);
    B->SetAction(A);
  }

  ListView = new TListView(this);
  ListView->SetParent(this);
  ListView->SetAlign(alClient);
  ListView->SetViewStyle(vsReport);
  ListView->SetReadOnly(true);
  ListView->SetRowSelect(true);
  ListView->SetGridLines(true);
  ListView->SetHotTrack(true);
  // The first column shows an item's caption, the others its subitems in order; MakeLogLines
  // relies on the same order.
  const struct { const char* Caption; Integer Width; } Cols[] = {{"Time", 115}, {"Title", 120}, {"Description", 150}};
  for (const auto& C : Cols) {
    TListColumn* Col = ListView->Columns()->Add();
    Col->SetCaption(C.Caption);
    Col->SetWidth(C.Width);
  }

  SaveDialog = new TSaveDialog(this);
  SaveDialog->SetDefaultExt("csv");
  SaveDialog->SetFilter("CSV File (*.csv)|*.csv|Binary File (*.dat)|*.dat");
}

void TFoLog::MakeLogLines(TStrings* Lines) {
  for (Integer I = 0; I < ListView->Items()->Count(); ++I) {
    TListItem* Item = ListView->Items()->Item(I);
    TStrings* S = Item->SubItems();
    // A row with fewer than two subitems gives empty texts instead of an index error.
    Lines->Add(Format("[%s] %s > %s", {Item->Caption(), S->Count() > 0 ? S->Strings(0) : String(),
                                       S->Count() > 1 ? S->Strings(1) : String()}));
  }
}

void TFoLog::SaveExecute(TObject*) {
  if (!SaveDialog->Execute()) return;
  std::unique_ptr<TStringList> L(new TStringList);
  MakeLogLines(L.get());
  L->SaveToFile(SaveDialog->GetFileName());
}

void TFoLog::PrintExecute(TObject*) {
  std::unique_ptr<TStringList> L(new TStringList);
  MakeLogLines(L.get());
  TPrinter* P = Printer();
  P->BeginDoc();
  try {
    TCanvas* C = P->Canvas();
    Integer Y = 0;
    for (Integer I = 0; I < L->Count(); ++I) {
      const Integer H = C->TextHeight(L->Strings(I));
      // Starts a new page when the line would cross the bottom edge: on a page 100 high with lines
      // of 30, the fourth would end at 120 and moves to the next page. The Y > 0 test keeps a line
      // taller than a page from leaving an empty page before it.
      if (Y + H > P->PageHeight() && Y > 0) {
        P->NewPage();
        Y = 0;
      }
      C->TextOut(0, Y, L->Strings(I));
      Y += H;
    }
  } catch (...) {
    // The job is dropped rather than left open, and the caller still sees the error; EndDoc is
    // reached only when every line was drawn.
    P->Abort();
    throw;
  }
  P->EndDoc();
}

}  // namespace kx
