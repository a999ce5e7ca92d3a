// Run-time designer demo: a form with a palette and a design panel. It drops
// a panel and two buttons, selects a button, moves it with the mouse and
// nudges it with Ctrl+Right, then renders the form to designdemo.png (in the
// folder given as the argument). With --display the form opens on the X
// display: pick a class in the palette and click the design to drop it.
#include <cstdio>

#include "DemoDisplay.h"
#include "KxDesignSurface.h"
#include "vcl/Forms.h"
#include "vcl/StdCtrls.h"

using namespace vcl;
using namespace kx;

int main(int argc, char** argv) {
  bool DisplayFailed = false;
  const bool Live = demo::WantsDisplay(argc, argv, DisplayFailed);
  if (DisplayFailed) return 1;
  String Folder = !Live && argc > 1 ? IncludeTrailingPathDelimiter(String(argv[1])) : String();
  RegisterClasses({TButton::StaticClass(), TLabel::StaticClass(), TEdit::StaticClass(), TPanel::StaticClass(),
                   TCheckBox::StaticClass()});

  auto* Form = CreateNewForm<TForm>(nullptr);
  Form->SetCaption("Designer");
  Form->SetBounds(40, 40, 640, 420);

  auto* Palette = new TListBox(Form);
  Palette->SetParent(Form);
  Palette->SetBounds(8, 8, 120, 370);
  for (const char* C : {"TButton", "TLabel", "TEdit", "TPanel", "TCheckBox"}) Palette->Items()->Add(C);

  auto* Design = new TKxDesignPanel(Form);
  Design->SetName("Design");
  Design->SetParent(Form);
  Design->SetBounds(136, 8, 488, 370);
  Design->SetCaption("");
  TKxDesignSurface* Surface = Design->Surface();
  // The palette's choice is taken by the next click on the design.
  Surface->OnGetAddClass = [Palette](TObject*, String& Cls) {
    if (Palette->ItemIndex() < 0) return;
    Cls = Palette->Items()->Strings(Palette->ItemIndex());
    Palette->SetItemIndex(-1);
  };
  Form->Show();
  Design->SetActive(true);

  auto Drop = [Surface](const char* Cls, TRect Where) {
    Surface->ClearSelection();
    Surface->AddClass = Cls;
    Surface->AddComponent();
    Surface->Selection(0)->SetBoundsRect(Where);
  };
  Drop("TPanel", TRect(24, 24, 264, 184));
  Drop("TButton", TRect(300, 40, 400, 70));
  Drop("TButton", TRect(300, 100, 400, 130));
  Surface->UpdateDesigner();
  Application->ProcessMessages();

  if (Live) {
    demo::RunUntilClosed(Form);
    delete Form;
    return 0;
  }
  // Press on the first button, drag it 40 pixels down, nudge it right.
  auto* B = dynamic_cast<TControl*>(Design->FindComponent("Button1"));
  TPoint From = B->ClientToScreen(TPoint(10, 10));
  SimulateMouseDown(From);
  Application->ProcessMessages();
  SimulateMouseMove(TPoint(From.X, From.Y + 40));
  SimulateMouseUp(TPoint(From.X, From.Y + 40));
  Application->ProcessMessages();
  SimulateKeyPress(VK_RIGHT, false, true);
  Application->ProcessMessages();
  std::printf("Button1 at %d,%d; %d selected\n", B->Left(), B->Top(), Surface->Count());

  auto Img = RenderControl(Form);
  Img->SaveToFile(Folder + "designdemo.png");
  delete Form;
  return 0;
}
