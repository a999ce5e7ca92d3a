// Inspector items demo: a panel with a button and an edit beside an inspector
// that shows the button's real values: Booleans as check boxes, anchors and
// alignment as boxes, colours with swatches, sets with their members. It
// ticks the button's Default box with the space bar, sets a colour by name,
// and renders the form to inspectoritemsdemo.png (in the folder given as the
// argument). With --display the form opens on the X display instead.
#include <cstdio>

#include "DemoDisplay.h"
#include "KxInspExtraEditors.h"
#include "KxInspector.h"
#include "SysUtils.h"
#include "vcl/ExtCtrls.h"
#include "vcl/Forms.h"
#include "vcl/StdCtrls.h"

using namespace vcl;
using namespace kx;

int main(int argc, char** argv) {
  bool DisplayFailed = false;
  const bool Live = demo::WantsDisplay(argc, argv, DisplayFailed);
  if (DisplayFailed) return 1;
  String Folder = !Live && argc > 1 ? IncludeTrailingPathDelimiter(String(argv[1])) : String();
  TKxInspectorAlignItem::RegisterAsDefaultItem();
  TKxInspectorAnchorsItem::RegisterAsDefaultItem();
  TKxInspectorColorItem::RegisterAsDefaultItem();

  auto* Form = CreateNewForm<TForm>(nullptr);
  Form->SetCaption("Inspector items");
  Form->SetBounds(40, 40, 720, 520);
  auto* Host = new TPanel(Form);
  Host->SetParent(Form);
  Host->SetBounds(8, 8, 330, 470);
  auto* Button = new TButton(Form);
  Button->SetName("Button1");
  Button->SetParent(Host);
  Button->SetBounds(20, 20, 120, 32);
  Button->SetCaption("Go");
  auto* Insp = new TKxInspector(Form);
  Insp->SetName("Inspector");
  Insp->SetParent(Form);
  Insp->SetBounds(346, 8, 350, 470);
  Insp->SetDivider(130);
  Insp->AfterItemCreate = TInspectorItemEvent([](TObject*, TKxCustomInspectorItem* I) {
    if (auto* B = dynamic_cast<TKxInspectorBooleanItem*>(I)) B->SetShowAsCheckBox(true);
  });
  Insp->OnItemValueError = TInspectorValueErrorEvent([](TObject*, TKxCustomInspectorItem*, Exception* E) {
    std::printf("refused: %s\n", E->Message().c_str());
  });
  Insp->AddComponent(Button, "Button1", true);
  Form->Show();
  Application->ProcessMessages();
  if (Live) {
    demo::RunUntilClosed(Form);
    delete Form;
    return 0;
  }
  auto Select = [Insp](const char* Prop) {
    for (Integer I = 0; I < Insp->VisibleCount(); ++I)
      if (Insp->VisibleItems(I)->GetDisplayName() == Prop) Insp->SetSelectedIndex(I);
    Insp->SetFocus();
    Application->ProcessMessages();
  };
  Select("Default");
  SimulateKeyPress(VK_SPACE);
  Application->ProcessMessages();
  Select("Cursor");
  try {
    Insp->GetSelected()->SetDisplayValue("40000");
  } catch (Exception& E) {
    std::printf("cursor 40000 refused: %s\n", E.Message().c_str());
  }
  std::printf("Button1: default %d, cursor %d\n", Button->GetDefault() ? 1 : 0, Integer(Button->GetCursor()));
  Select("Anchors");
  Application->ProcessMessages();
  auto Img = RenderControl(Form);
  Img->SaveToFile(Folder + "inspectoritemsdemo.png");
  delete Form;
  return 0;
}
