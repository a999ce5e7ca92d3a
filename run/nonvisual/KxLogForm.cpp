#include "KxLogForm.h"

#include "SysUtils.h"
#include "vcl/ActnList.h"
#include "vcl/ComCtrls.h"
#include "vcl/Dialogs.h"
#include "vcl/Printers.h"

namespace kx {

VCL_CLASS_EX(TFoLog, TKxForm, nullptr, {})

TFoLog::TFoLog(TComponent* AOwner) : TKxForm(AOwner, 0) {
  SetClientWidth(413);
  SetClientHeight(339);
  Constraints()->SetMinWidth(300);
  Constraints()->SetMinHeight(300);
  SetPosition(poScreenCenter);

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

  ToolBar = new TToolBar(this);
  ToolBar->SetParent(this);
  ToolBar->SetFlat(true);
  ToolBar->SetShowHint(true);
  ToolBar->SetButtonWidth(24);
  for (TAction* A : {Print, Save}) {
    auto* B = new TToolButton(this);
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
      if (Y + H > P->PageHeight() && Y > 0) {
        P->NewPage();
        Y = 0;
      }
      C->TextOut(0, Y, L->Strings(I));
      Y += H;
    }
  } catch (...) {
    P->Abort();
    throw;
  }
  P->EndDoc();
}

}  // namespace kx
