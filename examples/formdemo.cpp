// Form demo: builds a form of aligned panels and a few small controls in
// code, drives it with simulated input, and renders it to a PNG file; with
// --display it opens the form on the X display instead, until it is closed.
#include <cstdio>

#include "DemoDisplay.h"
#include "vcl/Forms.h"

using namespace vcl;

namespace {

// A panel with a caption, centred or at the top-left.
class TDemoPanel : public TCustomControl {
 public:
  explicit TDemoPanel(TComponent* AOwner) : TCustomControl(AOwner) {
    ControlStyle = TControlStyle{csAcceptsControls, csOpaque, csSetCaption};
    FParentColor = false;
    FColor = clBtnFace;
  }
  bool Centered = false;

 protected:
  void Paint() override {
    TRect R = GetClientRect();
    Canvas()->Brush()->SetColor(GetColor());
    Canvas()->FillRect(R);
    Canvas()->SetFont(Font());
    Canvas()->Brush()->SetStyle(bsClear);
    String S = GetText();
    InflateRect(R, -6, -4);
    TTextFormat F{tfSingleLine};
    if (Centered) F = TTextFormat{tfSingleLine, tfCenter, tfVerticalCenter};
    Canvas()->TextRect(R, S, F);
  }
};

// A focusable box that shows what was typed into it.
class TDemoEdit : public TCustomControl {
 public:
  explicit TDemoEdit(TComponent* AOwner) : TCustomControl(AOwner) {
    ControlStyle = TControlStyle{csCaptureMouse, csClickEvents, csOpaque};
    FTabStop = true;
    FParentColor = false;
    FColor = clWindow;
  }

 protected:
  void KeyPress(Char& Key) override {
    if (Key >= ' ') SetText(GetText() + Key);
    Invalidate();
    TCustomControl::KeyPress(Key);
  }
  void Paint() override {
    TRect R = GetClientRect();
    Canvas()->Brush()->SetColor(GetColor());
    Canvas()->FillRect(R);
    Canvas()->Pen()->SetColor(Focused() ? clHighlight : clBtnShadow);
    Canvas()->Brush()->SetStyle(bsClear);
    Canvas()->Rectangle(R);
    Canvas()->SetFont(Font());
    Canvas()->TextOut(4, 3, GetText());
  }
};

TDemoPanel* Panel(TWinControl* Parent, TAlign Align, Integer Size, TColor Color, const String& Caption) {
  auto* P = new TDemoPanel(Parent);
  P->SetParent(Parent);
  P->SetBounds(0, 0, Size, Size);
  P->SetAlign(Align);
  P->SetColor(Color);
  P->SetCaption(Caption);
  return P;
}

}  // namespace

int main(int argc, char** argv) {
  bool Failed;
  const bool OnDisplay = demo::WantsDisplay(argc, argv, Failed);
  if (Failed) return 1;
  auto* Form = CreateNewForm<TForm>(nullptr);
  Form->SetCaption("Customer details");
  Form->SetBounds(40, 40, 480, 320);
  auto* Header = Panel(Form, alTop, 36, clNavy, "Customers");
  Header->Font()->SetColor(clWhite);
  Header->Font()->SetStyle(TFontStyles{fsBold});
  Header->Font()->SetSize(12);
  auto* Nav = Panel(Form, alLeft, 110, clSilver, "Browse");
  auto* Status = Panel(Form, alBottom, 22, clBtnFace, "Ready");
  auto* Body = Panel(Form, alClient, 0, clWhite, "");
  Body->SetBorderWidth(8);
  const char* Labels[] = {"Name", "City", "Phone"};
  TDemoEdit* Edits[3];
  for (Integer I = 0; I < 3; ++I) {
    auto* L = Panel(Body, alNone, 0, clWhite, Labels[I]);
    L->SetBounds(12, 14 + I * 34, 60, 22);
    Edits[I] = new TDemoEdit(Body);
    Edits[I]->SetParent(Body);
    Edits[I]->SetBounds(80, 14 + I * 34, 220, 22);
  }
  for (const char* Item : {"Orders", "Invoices", "Reports"}) {
    auto* B = Panel(Nav, alTop, 26, clBtnFace, Item);
    B->Centered = true;
    B->SetBorderWidth(2);
  }
  Form->Show();
  Application->ProcessMessages();

  // Type into the first box, tab to the second and type there.
  SimulateText("Ada Lovelace");
  SimulateKeyPress(VK_TAB);
  SimulateText("London");
  Application->ProcessMessages();
  Status->SetCaption("Editing: " + Edits[0]->GetText() + ", " + Edits[1]->GetText());
  Application->ProcessMessages();

  if (OnDisplay) {
    demo::RunUntilClosed(Form);
    delete Form;
    return 0;
  }
  String File = argc > 1 ? String(argv[1]) : String("formdemo.png");
  SaveControlToPNG(Form, File);
  std::printf("Rendered the form \"%s\" (%dx%d) to %s\n", Form->GetText().c_str(), Form->Width(), Form->Height(),
              File.c_str());
  delete Form;
  return 0;
}
