// Run-time designer demo: a form with a palette, a design panel and an
// inspector that follows the design's selection. It drops a panel and two
// buttons, moves the first button with the mouse and nudges it with
// Ctrl+Right, deletes the second one with the Delete key (the inspector lets
// it go), types a new width for the first one into the inspector (its grab
// handles follow), and renders the form to designdemo.png (in the folder
// given as the argument). With --display the form opens on the X display:
// pick a class in the palette and click the design to drop it, click a
// control to inspect it, click a row and type to change it, Enter applies.
#include <cstdio>

#include "DemoDisplay.h"
#include "DemoInspector.h"
#include "KxDesignImp.h"
#include "KxDesignSurface.h"
#include "KxInspector.h"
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
  Form->SetBounds(40, 40, 900, 420);

  auto* Palette = new TListBox(Form);
  Palette->SetParent(Form);
  Palette->SetBounds(8, 8, 120, 370);
  for (const char* C : {"TButton", "TLabel", "TEdit", "TPanel", "TCheckBox"}) Palette->Items()->Add(C);

  auto* Design = new TKxDesignPanel(Form);
  Design->SetName("Design");
  Design->SetParent(Form);
  Design->SetBounds(136, 8, 440, 370);
  Design->SetCaption("");
  TKxDesignSurface* Surface = Design->Surface();

  TKxInspector* Insp = demo::NewInspector(Form, TRect(584, 8, 884, 378), 110);

  // The palette's choice is taken by the next click on the design.
  Surface->OnGetAddClass = [Palette](TObject*, String& Cls) {
    if (Palette->ItemIndex() < 0) return;
    Cls = Palette->Items()->Strings(Palette->ItemIndex());
    Palette->SetItemIndex(-1);
  };
  // The inspector shows a single selected control; with none or several it
  // is empty. A control deleted on the design leaves the selection first.
  Surface->OnSelectionChange = [Surface, Insp](TObject*) {
    TObject* Shown = Surface->Count() == 1 ? Surface->Selection(0) : nullptr;
    if (Insp->GetInspectObject() != Shown) Insp->SetInspectObject(Shown);
  };
  // Moved or sized on the design: the rows show the new values.
  Surface->OnChange = [Insp](TObject*) { Insp->RefreshValues(); };
  // Moved or sized through the inspector: the grab handles follow.
  Insp->OnItemValueChanged =
      TInspectorItemEvent([Surface](TObject*, TKxCustomInspectorItem*) { Surface->UpdateDesigner(); });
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
  Drop("TButton", TRect(300, 160, 400, 190));
  Surface->UpdateDesigner();
  Application->ProcessMessages();

  if (Live) {
    demo::RunUntilClosed(Form);
    delete Form;
    return 0;
  }
  auto Click = [](TControl* C) {
    TPoint At = C->ClientToScreen(TPoint(10, 10));
    SimulateMouseDown(At);
    SimulateMouseUp(At);
    Application->ProcessMessages();
  };
  auto Inspected = [Insp]() {
    auto* C = dynamic_cast<TComponent*>(Insp->GetInspectObject());
    return C ? C->Name() : String("nothing");
  };
  // Press on the first button, drag it 40 pixels down, nudge it right.
  auto* B1 = dynamic_cast<TControl*>(Design->FindComponent("Button1"));
  TPoint From = B1->ClientToScreen(TPoint(10, 10));
  SimulateMouseDown(From);
  Application->ProcessMessages();
  SimulateMouseMove(TPoint(From.X, From.Y + 40));
  SimulateMouseUp(TPoint(From.X, From.Y + 40));
  Application->ProcessMessages();
  SimulateKeyPress(VK_RIGHT, false, true);
  Application->ProcessMessages();
  std::printf("Button1 at %d,%d; %d selected; inspecting %s\n", B1->Left(), B1->Top(), Surface->Count(),
              Inspected().c_str());

  // Select the second button and delete it from the keyboard.
  Click(dynamic_cast<TControl*>(Design->FindComponent("Button2")));
  std::printf("inspecting %s\n", Inspected().c_str());
  SimulateKeyPress(VK_DELETE);
  Application->ProcessMessages();
  std::printf("Button2 deleted; inspecting %s\n", Inspected().c_str());

  // Back to the first button: a wider one typed into the inspector.
  Click(B1);
  demo::TypeIntoRow(Insp, "Width", "128");
  auto* Sel = dynamic_cast<TKxDesignSelector*>(Surface->Selector());
  TControl* Right = Sel && Sel->GetCount() == 1 ? Sel->Handles(0)->Strip(2) : nullptr;
  std::printf("Button1 width %d, right edge %d; right grab handles centred on %d\n", B1->Width(),
              B1->Left() + B1->Width(), Right ? Right->Left() + Right->Width() / 2 : -1);

  auto Img = RenderControl(Form);
  Img->SaveToFile(Folder + "designdemo.png");
  delete Form;
  return 0;
}
