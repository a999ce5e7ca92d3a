// Inspector demo: a design panel with a few controls beside a property
// inspector on the selected control. It selects the second button, types a
// new caption and width into the inspector with simulated keys, and renders
// the form to inspectordemo.png (in the folder given as the argument). With
// --display the form opens on the X display: click a control in the design
// to inspect it, click a row and type to change it, Enter applies.
#include <cstdio>

#include "DemoDisplay.h"
#include "DemoInspector.h"
#include "KxDesignSurface.h"
#include "KxInspector.h"
#include "SysUtils.h"
#include "vcl/Forms.h"
#include "vcl/StdCtrls.h"

using namespace vcl;
using namespace kx;

int main(int argc, char** argv) {
  bool DisplayFailed = false;
  const bool Live = demo::WantsDisplay(argc, argv, DisplayFailed);
  if (DisplayFailed) return 1;
  String Folder = !Live && argc > 1 ? IncludeTrailingPathDelimiter(String(argv[1])) : String();

  auto* Form = CreateNewForm<TForm>(nullptr);
  Form->SetCaption("Inspector");
  Form->SetBounds(40, 40, 760, 440);

  auto* Design = new TKxDesignPanel(Form);
  Design->SetName("Design");
  Design->SetParent(Form);
  Design->SetBounds(8, 8, 400, 390);
  Design->SetCaption("");

  TKxInspector* Insp = demo::NewInspector(Form, TRect(416, 8, 736, 398), 120);

  auto Add = [Design](auto* C, const char* Name, const char* Caption, TRect R) {
    C->SetName(Name);
    C->SetParent(Design);
    C->SetBoundsRect(R);
    C->SetCaption(Caption);
    return C;
  };
  Add(new TButton(Design), "OkButton", "OK", TRect(24, 24, 124, 54));
  auto* Second = Add(new TButton(Design), "CancelButton", "Cancel", TRect(24, 70, 124, 100));
  Add(new TCheckBox(Design), "Remember", "Remember me", TRect(24, 120, 200, 140));
  Add(new TLabel(Design), "Note", "Pick a control to inspect it", TRect(24, 160, 300, 180));

  TKxDesignSurface* Surface = Design->Surface();
  Surface->OnSelectionChange = [Surface, Insp](TObject*) {
    Insp->SetInspectObject(Surface->Count() == 1 ? Surface->Selection(0) : nullptr);
  };
  // A value the inspector wrote may move or size the control: the grab
  // handles follow.
  Insp->OnItemValueChanged =
      TInspectorItemEvent([Surface](TObject*, TKxCustomInspectorItem*) { Surface->UpdateDesigner(); });
  Form->Show();
  Design->SetActive(true);
  Surface->ClearSelection();
  // Select itself fires no event: the program says the selection changed.
  Surface->Select(Second);
  Surface->SelectionChange();
  Application->ProcessMessages();

  if (Live) {
    demo::RunUntilClosed(Form);
    delete Form;
    return 0;
  }
  // Type a caption and a width into the inspector, as a person would.
  demo::TypeIntoRow(Insp, "Caption", "Abort");
  demo::TypeIntoRow(Insp, "Width", "140");
  demo::TypeIntoRow(Insp, "Width", "wide");  // refused: the width stays 140
  std::printf("CancelButton: caption %s, width %d\n", Second->Caption().c_str(), Second->GetWidth());
  // Back to the first rows: anchors, the colour swatch, check boxes and the
  // Font row with its expand button.
  Insp->SetTopIndex(0);
  Insp->Update();
  Application->ProcessMessages();

  auto Img = RenderControl(Form);
  Img->SaveToFile(Folder + "inspectordemo.png");
  delete Form;
  return 0;
}
