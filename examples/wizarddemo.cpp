// Wizard and print preview demo: a wizard on its second page beside a node
// route map, and a preview of a few pages of text, pictures and a page
// number in the page-width mode. Writes wizarddemo.png and
// printpreviewdemo.png to the folder given as the argument; with --display
// the wizard opens on the X display instead.
#include <cstdio>

#include "DemoDisplay.h"
#include "KxPrvwRender.h"
#include "KxWizardRouteMaps.h"
#include "vcl/Forms.h"
#include "vcl/StdCtrls.h"

using namespace kx;

namespace {

TForm* WizardForm() {
  auto* Form = CreateNewForm<TForm>(nullptr);
  Form->SetText("Set up a backup");
  Form->SetBounds(60, 60, 600, 400);
  auto* W = new TKxWizard(Form);
  W->SetParent(Form);
  auto* Welcome = new TKxWizardWelcomePage(Form);
  Welcome->SetWizard(W);
  Welcome->SetCaption("Welcome");
  Welcome->SetSubtitle("This wizard copies your documents to a safe place.");
  auto* Folder = new TKxWizardInteriorPage(Form);
  Folder->SetWizard(W);
  Folder->SetCaption("Choose the folder");
  Folder->SetTitle("Choose the folder");
  Folder->SetSubtitle("Pick the folder whose files are copied.");
  Folder->GetPanel()->SetVisible(true);
  Folder->SetVisibleButtons(TKxWizardButtonSet{bkBack, bkNext, kx::bkCancel, kx::bkHelp});
  auto* Label = new TLabel(Form);
  Label->SetParent(Folder);
  Label->SetBounds(24, 110, 300, 20);
  Label->SetCaption("Folder: /home/user/Documents");
  auto* Schedule = new TKxWizardInteriorPage(Form);
  Schedule->SetWizard(W);
  Schedule->SetCaption("Schedule");
  Schedule->SetTitle("When to copy");
  auto* Done = new TKxWizardInteriorPage(Form);
  Done->SetWizard(W);
  Done->SetCaption("Finish");
  Done->SetTitle("Ready");
  Done->SetVisibleButtons(TKxWizardButtonSet{bkBack, bkFinish, kx::bkCancel});
  auto* Map = new TKxWizardRouteMapNodes(Form);
  Map->SetParent(W);
  Map->SetUsePageTitle(false);
  Form->Show();
  W->SetActivePage(Welcome);
  W->SelectNextPage();
  Application->ProcessMessages();
  return Form;
}

TForm* PreviewForm() {
  auto* Form = CreateNewForm<TForm>(nullptr);
  Form->SetText("Print preview");
  Form->SetBounds(60, 60, 620, 480);
  auto* P = new TKxPreviewControl(Form);
  P->SetParent(Form);
  P->SetAlign(alClient);
  P->GetOptions()->SetScaleMode(smColsRows);
  P->GetOptions()->SetCols(3);
  P->GetOptions()->SetRows(1);
  TKxPreviewRenderStrings R(nullptr);
  R.SetPrintPreview(P);
  R.GetFont()->SetName("DejaVu Sans");
  R.GetFont()->SetSize(16);
  for (Integer I = 1; I <= 150; ++I) R.GetStrings()->Add("Line " + IntToStr(I) + " of the printed report");
  // The application draws a page number over every rendered page.
  P->OnAddPage = [](TObject*, Integer Index, TCanvas* C, TRect, TRect Print, bool&) {
    C->Font()->SetSize(40);
    C->Font()->SetStyle(TFontStyles{fsBold});
    C->Font()->SetColor(clNavy);
    C->TextOut(Print.Right - 700, Print.Bottom - 200, "Page " + IntToStr(Index + 1));
  };
  R.CreatePreview(false);
  P->SetSelectedPage(1);
  Form->Show();
  Application->ProcessMessages();
  return Form;
}

int Run(const String& Folder, bool OnDisplay) {
  TForm* W = WizardForm();
  std::printf("a wizard on its second page beside a node route map\n");
  if (OnDisplay) return demo::ShowOrSave(W, true, Folder, "wizarddemo.png");
  demo::ShowOrSave(W, false, Folder, "wizarddemo.png");
  std::printf("three preview pages of a strings report with page numbers\n");
  return demo::ShowOrSave(PreviewForm(), false, Folder, "printpreviewdemo.png");
}

}  // namespace

int main(int argc, char** argv) { return demo::Main(argc, argv, Run); }
