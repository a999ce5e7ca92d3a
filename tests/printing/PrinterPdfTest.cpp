// The PDF file printer: multi-page documents checked with poppler's tools,
// the device capabilities of the printer's handle and the errors of misuse.
#include <memory>

#include "PrintingSupport.h"
#include "vcl/Printers.h"
#include "win/Windows.h"

using namespace vcl;
using namespace printtest;

namespace {

// A printer on the PDF file printer with an A5 sheet at 72 pixels per inch
// (so one pixel is one point of the PDF).
std::unique_ptr<TPrinter> PdfPrinter(const String& File, Integer Resolution = 72, const String& Paper = "A5") {
  auto P = std::make_unique<TPrinter>();
  TDeviceMode M;
  M.PaperName = Paper;
  M.Resolution = Resolution;
  P->SetPrinter("PDF file", "", File, M);
  return P;
}

// The first page: text in two fonts, a filled rectangle, a thick line, a
// bitmap stretched to twice its size and text cut by a clip rectangle.
void DrawFirstPage(TCanvas* C) {
  C->Brush()->SetStyle(bsClear);
  C->Font()->SetName("DejaVu Sans");
  C->Font()->SetSize(14);
  C->TextOut(20, 20, "First page alpha");
  C->Font()->SetName("Liberation Serif");
  C->Font()->SetStyle(TFontStyles{fsBold});
  C->TextOut(20, 50, "Serif bold line");
  C->Pen()->SetColor(clBlack);
  C->Brush()->SetStyle(bsSolid);
  C->Brush()->SetColor(clRed);
  C->Rectangle(20, 100, 120, 160);
  C->Pen()->SetColor(clBlue);
  C->Pen()->SetWidth(6);
  C->MoveTo(150, 110);
  C->LineTo(350, 110);
  TBitmap Bmp(20, 20);
  Bmp.Canvas()->Brush()->SetColor(clLime);
  Bmp.Canvas()->FillRect(TRect(0, 0, 20, 20));
  C->StretchDraw(TRect(150, 130, 190, 170), &Bmp);
  // Only the left half of a black bar shows through the clip.
  Integer Level = C->SaveState();
  C->IntersectClipRect(TRect(20, 200, 120, 260));
  C->Brush()->SetColor(clBlack);
  C->FillRect(TRect(20, 200, 220, 260));
  C->RestoreState(Level);
}

}  // namespace

TEST(PrinterPdf, MultiPageDocumentKeepsTextShapesBitmapAndClip) {
  TTempDir Dir;
  String File = Dir / "doc.pdf";
  auto P = PdfPrinter(File);
  P->Title = "Three pages";
  P->BeginDoc();
  EXPECT_TRUE(P->Printing());
  EXPECT_EQ(P->PageNumber(), 1);
  EXPECT_EQ(P->Canvas()->ClipRect(), TRect(0, 0, P->PageWidth(), P->PageHeight()));
  DrawFirstPage(P->Canvas());
  P->NewPage();
  EXPECT_EQ(P->PageNumber(), 2);
  P->Canvas()->Font()->SetName("DejaVu Sans Mono");
  P->Canvas()->TextOut(30, 30, "Second page omega");
  P->NewPage();
  P->Canvas()->TextOut(30, 30, "Third page \xC3\xBC\xE2\x82\xAC");  // ü€
  P->EndDoc();
  EXPECT_FALSE(P->Printing());
  EXPECT_EQ(P->LastOutput(), File);

  EXPECT_EQ(PdfInfo(File, "Pages"), "3");
  EXPECT_EQ(PdfInfo(File, "Page size").substr(0, 13), "420 x 595 pts");  // A5 in whole pixels of 1/72 inch
  EXPECT_EQ(PdfInfo(File, "Title"), "Three pages");
  String P1 = PageText(File, 1), P2 = PageText(File, 2), P3 = PageText(File, 3);
  EXPECT_NE(P1.find("First page alpha"), String::npos) << P1;
  EXPECT_NE(P1.find("Serif bold line"), String::npos) << P1;
  EXPECT_EQ(P1.find("omega"), String::npos);
  EXPECT_NE(P2.find("Second page omega"), String::npos) << P2;
  EXPECT_NE(P3.find("Third page \xC3\xBC\xE2\x82\xAC"), String::npos) << P3;
  // Text stays text: the fonts are embedded, not drawn as pixels.
  String Fonts = printtest::Run("pdffonts '" + File + "'");
  EXPECT_NE(Fonts.find("DejaVuSans"), String::npos) << Fonts;
  EXPECT_NE(Fonts.find("LiberationSerif-Bold"), String::npos) << Fonts;

  // The first page as poppler draws it against the headless canvas.
  TRenderedPage Page = RenderPage(File, 1, 72, Dir / "page1");
  ASSERT_EQ(Page.Width, P->PageWidth());
  ASSERT_EQ(Page.Height, P->PageHeight());
  TBitmap Screen(Page.Width, Page.Height);
  Screen.Canvas()->Brush()->SetColor(clWhite);
  Screen.Canvas()->FillRect(TRect(0, 0, Page.Width, Page.Height));
  Screen.Canvas()->Font()->PixelsPerInch = 72;  // the printer's points
  DrawFirstPage(Screen.Canvas());
  struct {
    int X, Y;
    TColor Expected;
  } Probes[] = {
      {70, 130, clRed},     // inside the rectangle
      {20, 130, clBlack},   // its pen
      {250, 110, clBlue},   // the thick line
      {250, 114, clWhite},  // below the line
      {170, 150, clLime},   // the stretched bitmap
      {188, 168, clLime},   // its far corner, twice the bitmap's size
      {70, 230, clBlack},   // the bar inside the clip
      {170, 230, clWhite},  // the bar outside the clip
      {300, 300, clWhite},
  };
  for (const auto& Pr : Probes) {
    EXPECT_TRUE(Near(Page.At(Pr.X, Pr.Y), Pr.Expected)) << Pr.X << "," << Pr.Y;
    EXPECT_TRUE(Near(Screen.Canvas()->GetPixel(Pr.X, Pr.Y), Pr.Expected)) << Pr.X << "," << Pr.Y;
  }
  // The text covers about the same ink on paper as on screen.
  auto Ink = [&](auto Get) {
    int N = 0;
    for (int Y = 15; Y < 80; ++Y)
      for (int X = 15; X < 300; ++X) N += GetRValue(ColorToRGB(Get(X, Y))) < 128;
    return N;
  };
  int Paper = Ink([&](int X, int Y) { return Page.At(X, Y); });
  int Headless = Ink([&](int X, int Y) { return Screen.Canvas()->GetPixel(X, Y); });
  EXPECT_GT(Paper, 200);
  EXPECT_NEAR(Paper, Headless, Headless / 3);
}

TEST(PrinterPdf, DeviceCapsFollowPaperOrientationAndResolution) {
  TTempDir Dir;
  struct {
    const char* Paper;
    Integer Dpi;
    TPrinterOrientation Orientation;
    Integer Width, Height;
  } Cases[] = {
      {"A4", 300, poPortrait, 2480, 3508},
      {"A4", 150, poLandscape, 1754, 1240},
      {"Letter", 100, poPortrait, 850, 1100},
      {"na_legal_8.5x14in", 72, poLandscape, 1008, 612},
  };
  for (const auto& C : Cases) {
    auto P = PdfPrinter(Dir / "x.pdf", C.Dpi, C.Paper);
    P->SetOrientation(C.Orientation);
    HDC H = P->Handle();
    SCOPED_TRACE(C.Paper);
    EXPECT_EQ(GetDeviceCaps(H, LOGPIXELSX), C.Dpi);
    EXPECT_EQ(GetDeviceCaps(H, LOGPIXELSY), C.Dpi);
    EXPECT_EQ(GetDeviceCaps(H, HORZRES), C.Width);
    EXPECT_EQ(GetDeviceCaps(H, VERTRES), C.Height);
    EXPECT_EQ(GetDeviceCaps(H, PHYSICALWIDTH), C.Width);
    EXPECT_EQ(GetDeviceCaps(H, PHYSICALHEIGHT), C.Height);
    EXPECT_EQ(GetDeviceCaps(H, PHYSICALOFFSETX), 0);
    EXPECT_EQ(GetDeviceCaps(H, PHYSICALOFFSETY), 0);
    EXPECT_EQ(P->PageWidth(), C.Width);
    EXPECT_EQ(P->PageHeight(), C.Height);
    // A font of 10 points is 10/72 inch high on the printer.
    P->Canvas()->Font()->SetSize(10);
    EXPECT_EQ(P->Canvas()->Font()->GetHeight(), -MulDiv(10, C.Dpi, 72));
  }
  TBitmap Screen(64, 48);
  EXPECT_EQ(GetDeviceCaps(Screen.Canvas()->GetHandle(), LOGPIXELSY), 96);
  EXPECT_EQ(GetDeviceCaps(Screen.Canvas()->GetHandle(), HORZRES), 64);
}

TEST(PrinterPdf, SettingsRoundTripAndMisuseRaises) {
  TTempDir Dir;
  auto P = PdfPrinter(Dir / "a.pdf", 150, "Letter");
  P->SetCopies(3);
  String Device, Driver, Port;
  TDeviceMode M;
  P->GetPrinter(Device, Driver, Port, M);
  EXPECT_EQ(Device, "PDF file");
  EXPECT_EQ(Port, Dir / "a.pdf");
  EXPECT_EQ(M.PaperName, "na_letter_8.5x11in");
  EXPECT_EQ(M.PaperWidth, 2159);
  EXPECT_EQ(M.Resolution, 150);
  EXPECT_EQ(M.Copies, 3);
  EXPECT_NE(P->Printers()->IndexOf("PDF file"), -1);
  EXPECT_GT(P->Fonts()->Count(), 0);

  EXPECT_THROW(P->NewPage(), EPrinter);
  EXPECT_THROW(P->EndDoc(), EPrinter);
  EXPECT_THROW(P->SetCopies(0), EPrinter);
  EXPECT_THROW(P->SetPrinterIndex(P->Printers()->Count()), EPrinter);
  TDeviceMode Bad;
  Bad.PaperName = "tabloid-of-dreams";
  EXPECT_THROW(P->SetPrinter("PDF file", "", "", Bad), EPrinter);
  EXPECT_THROW(P->SetPrinter("No such printer", "", "", TDeviceMode()), EPrinter);
  P->GetPrinter(Device, Driver, Port, M);  // unchanged by the refused calls
  EXPECT_EQ(M.PaperName, "na_letter_8.5x11in");

  P->BeginDoc();
  EXPECT_THROW(P->BeginDoc(), EPrinter);
  EXPECT_THROW(P->SetOrientation(poLandscape), EPrinter);
  P->Canvas()->TextOut(10, 10, "never printed");
  P->Abort();
  EXPECT_TRUE(P->Aborted());
  EXPECT_FALSE(P->Printing());
  EXPECT_FALSE(std::filesystem::exists(Dir / "a.pdf"));

  // A file that cannot be written is reported, not ignored.
  P->FileName = Dir / "missing/folder/out.pdf";
  P->BeginDoc();
  EXPECT_THROW(P->EndDoc(), EPrinter);
  EXPECT_FALSE(P->Printing());
}

TEST(PrinterPdf, GlobalPrinterCanBeReplaced) {
  TPrinter* Mine = new TPrinter();
  TPrinter* Old = SetPrinter(Mine);
  EXPECT_EQ(Printer(), Mine);
  delete SetPrinter(Old);
  EXPECT_NE(Printer(), nullptr);
}
