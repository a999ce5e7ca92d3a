// A page recorded as a metafile and printed on the PDF file printer, the way
// documents of pages are printed: pens, clips and fonts that change from one
// drawing call to the next reach the paper each with its own call.
#include <memory>

#include "PrintingSupport.h"
#include "vcl/Printers.h"

using namespace vcl;
using namespace printtest;

namespace {

// Lines of two pens, one after another; a clip kept over a pen change and
// then given up; texts that go back and forth between two fonts.
void DrawChangingStates(TCanvas* C) {
  C->Pen()->SetWidth(3);
  C->Pen()->SetColor(clRed);
  C->MoveTo(10, 10);
  C->LineTo(200, 10);
  C->LineTo(200, 40);
  C->Pen()->SetColor(clBlue);
  C->MoveTo(10, 20);
  C->LineTo(190, 20);

  const Integer Level = C->SaveState();
  C->IntersectClipRect(TRect(10, 60, 110, 110));
  C->Brush()->SetColor(clLime);
  C->FillRect(TRect(0, 50, 300, 150));
  C->Pen()->SetColor(clBlack);  // a new state under the same clip
  C->MoveTo(150, 100);
  C->LineTo(290, 100);
  C->RestoreState(Level);
  C->Pen()->SetColor(clBlack);
  C->MoveTo(150, 130);
  C->LineTo(290, 130);

  C->Brush()->SetStyle(bsClear);
  C->Font()->SetSize(12);
  const char* Fonts[] = {"Liberation Serif", "Liberation Mono", "Liberation Serif"};
  const char* Texts[] = {"Serif one", "Mono two", "Serif three"};
  for (int I = 0; I < 3; ++I) {
    C->Font()->SetName(Fonts[I]);
    C->TextOut(20, 170 + 20 * I, Texts[I]);
  }
}

TEST(PrinterPagePlayback, PensClipsAndFontsChangeWithEveryCall) {
  TTempDir Dir;
  const std::string File = Dir / "states.pdf";
  auto P = std::make_unique<TPrinter>();
  TDeviceMode Mode;
  Mode.PaperName = "A5";
  Mode.Resolution = 72;
  P->SetPrinter("PDF file", "", File, Mode);
  TMetafile Page;
  Page.SetWidth(P->PageWidth());
  Page.SetHeight(P->PageHeight());
  {
    TMetafileCanvas C(&Page, P->Handle());
    C.Font()->PixelsPerInch = 72;
    DrawChangingStates(&C);
  }
  P->BeginDoc();
  P->Canvas()->Draw(0, 0, &Page);
  P->EndDoc();

  TRenderedPage R = RenderPage(File, 1, 72, Dir / "states");
  ASSERT_GT(R.Width, 300);
  struct Probe {
    int X, Y;
    TColor Expected;
  } Probes[] = {
      {100, 10, clRed},   {200, 30, clRed},     {100, 20, clBlue},  // each line in its own pen
      {50, 100, clLime},  {5, 100, clWhite},    {200, 70, clWhite},  // the fill inside the clip only
      {200, 100, clWhite},                                          // a line outside the clip
      {200, 130, clBlack},                                          // the clip given up
  };
  for (const Probe& Pr : Probes)
    EXPECT_TRUE(Near(R.At(Pr.X, Pr.Y), Pr.Expected)) << Pr.X << "," << Pr.Y;
  const std::string Fonts = printtest::Run("pdffonts '" + File + "'");
  EXPECT_NE(Fonts.find("LiberationSerif"), std::string::npos) << Fonts;
  EXPECT_NE(Fonts.find("LiberationMono"), std::string::npos) << Fonts;
  const std::string Text = PageText(File, 1);
  EXPECT_LT(Text.find("Serif one"), Text.find("Mono two")) << Text;
  EXPECT_LT(Text.find("Mono two"), Text.find("Serif three")) << Text;
}

}  // namespace
