// Corvid window decorations: a form with its caption painted in the family
// style (bevelled text box, tiled-free fill, own close button), two holes
// cut into it (an ellipse and a rounded square) through which the desktop
// shows, a shadow box hosting an edit, a bitmap image, a ruler, a wizard
// header, a help panel and a shade, and a styled hint shown beside them.
// Renders the screen around the form to corvid4demo.png in the folder given
// as the argument; with --display the form opens on the X display instead.
#include <cstdio>

#include "DemoDisplay.h"
#include "KxcCaption.h"
#include "KxcHint.h"
#include "KxcHoleShape.h"
#include "KxcRuler.h"
#include "KxcShade.h"
#include "gfx/Regions.h"
#include "vcl/Forms.h"

using namespace kx;

namespace {

// What the headless screen shows of the form: its window as painted (the
// hooked caption included), the desktop's checker through its holes.
void SaveScreen(TForm* Form, TKxcHint* Hint, const String& File) {
  TRect W;
  GetWindowRect(Form->Handle(), W);
  TBitmap Shot;
  Shot.SetSize(W.Width(), W.Height());
  CaptureWindow(Form->Handle(), Shot.Canvas()->GetHandle());
  HRGN Rgn = CreateRectRgn(0, 0, 0, 0);
  const bool Shaped = GetWindowRgn(Form->Handle(), Rgn) != 0;
  TBitmap Out;
  Out.SetSize(W.Width() + 40, W.Height() + 40);
  TCanvas* C = Out.Canvas();
  for (Integer Y = 0; Y < Out.Height(); Y += 10)
    for (Integer X = 0; X < Out.Width(); X += 10) {
      C->Brush()->SetColor(((X + Y) / 10) % 2 ? TColor(0x806040) : TColor(0xA08060));
      C->FillRect(TRect(X, Y, X + 10, Y + 10));
    }
  for (Integer Y = 0; Y < Shot.Height(); ++Y)
    for (Integer X = 0; X < Shot.Width(); ++X)
      if (!Shaped || PtInRegion(Rgn, X, Y)) C->SetPixel(X + 20, Y + 20, Shot.Canvas()->GetPixel(X, Y));
  DeleteRgn(Rgn);
  if (TKxcHintWindow* HW = Hint->OwnHintWindow()) {
    auto H = RenderControl(HW);
    C->Draw(HW->Left() - W.Left + 20, HW->Top() - W.Top + 20, H.get());
  }
  Out.SaveToPNGFile(File);
}

int Run(const String& Folder, bool OnDisplay) {
  auto* Form = CreateNewForm<TForm>(nullptr);
  Form->SetText("Corvid caption, holes, shadow and wizard header");
  Form->SetBounds(40, 40, 640, 470);
  Form->SetBorderIcons(TBorderIcons{});

  auto* Caption = new TKxcCaption(Form);
  Caption->SetTag(1);
  Caption->SetCaptionColor(TColor(0xE0C8A0));
  Caption->SetTextStyle(fstShadow);
  Caption->GetCaptBox()->SetOuter(bvRaised);
  Caption->GetFont()->SetStyle(TFontStyles{fsBold});

  auto* Header = new TKxcWizardHeader(Form);
  Header->SetParent(Form);
  Header->GetCaptions()->Add("Welcome");
  Header->GetCaptions()->Add("Choose the holes");
  Header->GetComments()->Add("First page");
  Header->GetComments()->Add("Two holes are cut into this form: the desktop shows through them.");
  Header->SetSymbol("?");

  for (Integer I = 0; I < 2; ++I) {
    auto* Hole = new TKxcHoleShape(Form);
    Hole->SetParent(Form);
    Hole->SetShape(I == 0 ? kx::stEllipse : kx::stRoundSquare);
    Hole->SetBevelInner(bvRaised);
    Hole->SetBounds(20 + I * 130, 80, 110, 90);
  }

  auto* Ruler = new TKxcRuler(Form);
  Ruler->SetParent(Form);
  Ruler->SetBounds(290, 80, 320, 28);
  Ruler->SetPosition(120);

  auto* Shadow = new TKxcShadow(Form);
  Shadow->SetParent(Form);
  Shadow->SetBounds(290, 125, 220, 30);
  Shadow->GetStyle()->SetOuter(bvLowered);
  auto* Edit = new TEdit(Form);
  Edit->SetParent(Form);
  Edit->SetText("Hosted in a shadow box");
  Shadow->SetControl(Edit);

  auto* Image = new TKxcBitmapImage(Form);
  Image->SetParent(Form);
  Image->SetBounds(20, 190, 160, 120);
  TBitmap Pic;
  Pic.SetSize(100, 50);
  for (Integer X = 0; X < 100; ++X) {
    Pic.Canvas()->Pen()->SetColor(TColor(RGB(Byte(X * 2), Byte(120), Byte(255 - X * 2))));
    Pic.Canvas()->MoveTo(X, 0);
    Pic.Canvas()->LineTo(X, 50);
  }
  Image->SetBitmap(&Pic);
  Image->SetBitmapOption(fwoPropStretch);
  Image->GetImageAlign()->SetVertical(fvaCenter);

  auto* Shade = new TKxcShade(Form);
  Shade->SetParent(Form);
  Shade->SetBounds(200, 190, 80, 120);

  auto* Help = new TKxcHelpPanel(Form);
  Help->SetParent(Form);
  Help->SetBounds(290, 190, 320, 16);
  Help->SetExpandedHeight(130);
  Help->GetStrings()->Add("The help panel shows read-only rich text.");
  Help->SetExpanded(true);

  auto* Hint = new TKxcHint(Form);
  Hint->GetStyle()->GetGradient()->SetFromColor(TColor(0xFFF0E0));
  Hint->GetStyle()->GetGradient()->SetToColor(TColor(0xE0C090));
  Hint->GetStyle()->GetGradient()->SetActive(true);
  Form->Show();
  Application->ProcessMessages();
  // The shade tints what lies behind it once, as it does in the designer.
  Shade->RemakeBackground();
  Caption->Repaint();
  Application->ProcessMessages();
  Hint->ShowHintAt(Form->Left() + 330, Form->Top() + 380, "A styled hint: one window, reused");
  Application->ProcessMessages();
  std::printf("a painted caption with its own close button, two holes, a shadow box, a ruler, a wizard header, "
              "a help panel, a shade and a styled hint\n");
  if (OnDisplay) return demo::ShowOrSave(Form, true, Folder, "corvid4demo.png");
  SaveScreen(Form, Hint, Folder + "corvid4demo.png");
  delete Form;
  return 0;
}

}  // namespace

int main(int argc, char** argv) { return demo::Main(argc, argv, Run); }
