// The renderers filling a preview (strings, rich text, pictures, controls)
// and the preview printer printing ranges to the PDF file printer.
#include <algorithm>
#include <sstream>
#include <vector>

#include "KxPrvwRender.h"
#include "KxRichEdit.h"
#include "PreviewSupport.h"
#include "PrintingSupport.h"
#include "vcl/ComCtrls.RichEdit.h"
#include "vcl/ExtCtrls.h"
#include "vcl/Printers.h"

using namespace previewtest;
using printtest::PageText;
using printtest::PdfInfo;
using printtest::TTempDir;

namespace {

// The PDF file printer at the preview's default page (A4, 300 dpi).
std::unique_ptr<TPrinter> PdfTo(const String& File) {
  // The caller owns the printer, and the tests hand only its raw pointer to a preview printer. No
  // document is open yet; printing starts it and writes the given file.
  auto P = std::make_unique<TPrinter>();
  TDeviceMode M;
  M.PaperName = "A4";
  M.Resolution = 300;
  P->SetPrinter("PDF file", "", File, M);
  return P;
}

// The numbers n of the "Line n" words in a text, in order.
std::vector<Integer> LineNumbers(const std::string& Text) {
  std::vector<Integer> N;
  std::istringstream In(Text);
  std::string W;
  while (In >> W)
    if (W == "Line" && In >> W) N.push_back(Integer(std::stol(W)));
  return N;
}

TEST(PreviewFit, ImagesFitTheirBoxByTheThreeFlags) {
  // For a 200 by 100 image, proportional stretching doubles it to 400 by 200, and centring puts
  // its top at (400 - 200) / 2 = 100. Without stretching it keeps its size, and without the ratio
  // it fills the box.
  const TRect Box(0, 0, 400, 400);
  struct {
    bool Center, Proportional, Stretch;
    TRect Want;
  } Cases[] = {{true, true, true, TRect(0, 100, 400, 300)},
               {true, true, false, TRect(100, 150, 300, 250)},
               {false, false, true, TRect(0, 0, 400, 400)},
               {false, true, false, TRect(0, 0, 200, 100)}};
  for (const auto& C : Cases) EXPECT_EQ(KxPreviewFitRect(200, 100, Box, C.Center, C.Proportional, C.Stretch), C.Want);
  // A taller image in a wide box keeps its ratio by the height.
  EXPECT_EQ(KxPreviewFitRect(100, 200, TRect(10, 10, 410, 110), false, true, true), TRect(10, 10, 60, 110));
}

TEST_F(PreviewFixture, StringsRendererPagesAndAppends) {
  TKxPreviewRenderStrings R(nullptr);
  // No preview is set yet either, so the check for lines has to come before the check for a
  // preview: the same call raises once there are lines.
  EXPECT_FALSE(R.CreatePreview(false)) << "no lines yet: nothing to render";
  R.GetStrings()->Add("one");
  R.GetStrings()->Add("two");
  R.GetStrings()->Add("three");
  EXPECT_THROW(R.CreatePreview(false), EKxPreviewError) << "lines but no preview";
  R.SetPrintPreview(Preview);
  // The application's own handler runs after each rendered page and is
  // put back afterwards.
  Integer Own = 0;
  Preview->OnAddPage = [&](TObject*, Integer, TCanvas*, TRect, TRect, bool&) { ++Own; };
  EXPECT_TRUE(R.CreatePreview(false));
  EXPECT_EQ(Preview->GetPageCount(), 1);
  EXPECT_EQ(Own, 1);
  EXPECT_TRUE(Preview->OnAddPage);
  Preview->OnAddPage = nullptr;
  AddNumberedPages(1);
  // True appends: one rendered page, one numbered page and one more rendered page make three. With
  // false the renderer would start over.
  EXPECT_TRUE(R.CreatePreview(true));
  EXPECT_EQ(Preview->GetPageCount(), 3);
  // A renderer outliving its preview forgets it.
  delete Preview;
  // The form's teardown no longer meets the deleted control, but the fixture's own pointer has to
  // be cleared by hand.
  Preview = nullptr;
  EXPECT_EQ(R.GetPrintPreview(), nullptr);
}

TEST_F(PreviewFixture, FiftyPagesOfStringsPrintEveryLineOnceInOrder) {
  TTempDir Dir;
  TKxPreviewRenderStrings R(nullptr);
  R.SetPrintPreview(Preview);
  R.GetFont()->SetName("DejaVu Sans");
  R.GetFont()->SetSize(30);
  // As many lines as make 50 pages, the last line too long for the page
  // (cut, not lost).
  auto Fill = [&R](Integer Lines) {
    R.GetStrings()->Clear();
    for (Integer I = 0; I + 1 < Lines; ++I) R.GetStrings()->Add("Line " + IntToStr(I));
    // The x's hold no "Line" word, so however many pieces this line is cut into, it still counts
    // as one number when the pages are read back.
    R.GetStrings()->Add("Line " + IntToStr(Lines - 1) + " " + String(300, 'x'));
    R.CreatePreview(false);
  };
  Integer Lines = 1000;
  // The fixture starts with no pages, so the first pass always fills 1000 lines. Later passes
  // correct the count from the pages it gave, and eight tries bound the search.
  for (Integer Try = 0; Try < 8 && Preview->GetPageCount() != 50; ++Try) {
    Fill(Lines);
    // The inner maximum avoids dividing by zero when there are no pages, the outer one keeps the
    // step from becoming zero.
    const Integer PerPage = std::max<Integer>(1, Lines / std::max<Integer>(1, Preview->GetPageCount()));
    // Taking off half a page aims at the middle of page 50 instead of its edge. If 1000 lines gave
    // 40 pages, a page holds 25 and the count grows by 10 * 25 - 12 to 1238, which is 49.5 pages
    // and so fills 50.
    if (Preview->GetPageCount() != 50) Lines += (50 - Preview->GetPageCount()) * PerPage - PerPage / 2;
  }
  ASSERT_EQ(Preview->GetPageCount(), 50);
  auto Printer = PdfTo(Dir / "strings.pdf");
  TKxPreviewPrinter PP(nullptr);
  PP.SetPrinterProperty(Printer.get());
  PP.SetPrintPreview(Preview);
  PP.Print();
  ASSERT_EQ(PdfInfo(Dir / "strings.pdf", "Pages"), "50");
  std::vector<Integer> All;
  for (Integer Page = 1; Page <= 50; ++Page) {
    auto N = LineNumbers(PageText(Dir / "strings.pdf", Page));
    EXPECT_FALSE(N.empty()) << "page " << Page;
    All.insert(All.end(), N.begin(), N.end());
  }
  // An equal count together with the match at each index proves that no line is lost, doubled or
  // moved across a page break.
  ASSERT_EQ(Integer(All.size()), R.GetStrings()->Count());
  for (Integer I = 0; I < Integer(All.size()); ++I) ASSERT_EQ(All[size_t(I)], I);
}

TEST_F(PreviewFixture, RichTextPagesThroughTheRichEditAndPrints) {
  TTempDir Dir;
  auto* Edit = new TRichEdit(Form.get());
  Edit->SetParent(Form.get());
  // The edit is far smaller than a page, and the second rich edit below gets no bounds at all.
  // Both must give the same number of pages, so the size of the control must not decide the
  // paging.
  Edit->SetBounds(0, 0, 100, 50);
  TKxPreviewRenderRichEdit R(nullptr);
  R.SetPrintPreview(Preview);
  EXPECT_THROW(R.CreatePreview(false), EKxPreviewError);
  R.SetRichEdit(Edit);
  EXPECT_FALSE(R.CreatePreview(false)) << "an empty edit renders nothing";
  Edit->GetLines()->BeginUpdate();
  for (Integer I = 0; I < 400; ++I) Edit->GetLines()->Add("Line " + IntToStr(I) + " of the rich text");
  Edit->GetLines()->EndUpdate();
  // The size set through SelAttributes applies to the selection, so the text has to be selected
  // first to change as a whole.
  Edit->SelectAll();
  Edit->SelAttributes()->SetSize(14);
  EXPECT_TRUE(R.CreatePreview(false));
  const Integer Pages = Preview->GetPageCount();
  EXPECT_GT(Pages, 3);
  for (TKxPreviewScaleMode M : {smFullPage, smPageWidth, smScale, smAutoScale, smColsRows}) {
    Preview->GetOptions()->SetScaleMode(M);
    Preview->Perform(WM_VSCROLL, SB_PAGEDOWN, 0);
    Pump();
    EXPECT_GT(Preview->ScrollPosY(), 0) << M;
    // Back to the top, so that the next mode's page down is measured from zero and not from where
    // this mode left off.
    Preview->First();
  }
  auto Printer = PdfTo(Dir / "rich.pdf");
  TKxPreviewPrinter PP(nullptr);
  PP.SetPrinterProperty(Printer.get());
  PP.SetPrintPreview(Preview);
  PP.Print();
  std::vector<Integer> All;
  for (Integer Page = 1; Page <= Pages; ++Page) {
    auto N = LineNumbers(PageText(Dir / "rich.pdf", Page));
    EXPECT_FALSE(N.empty()) << "page " << Page << " of " << Pages;
    All.insert(All.end(), N.begin(), N.end());
  }
  ASSERT_EQ(All.size(), 400u);
  for (Integer I = 0; I < 400; ++I) ASSERT_EQ(All[size_t(I)], I);
  // The library's rich edit pages the same text into as many pages.
  auto* KxEdit = new TKxRichEdit(Form.get());
  KxEdit->SetParent(Form.get());
  // RTF carries the font size along with the text; plain text would lose it and could page
  // differently.
  KxEdit->SetRTF(Edit->GetRTF());
  TKxPreviewRenderKxRichEdit KR(nullptr);
  KR.SetPrintPreview(Preview);
  KR.SetRichEdit(KxEdit);
  EXPECT_TRUE(KR.CreatePreview(false));
  EXPECT_EQ(Preview->GetPageCount(), Pages);
  // The rich edits freed under the renderers.
  delete Edit;
  // The renderer outlives the edit, so it has to drop its pointer when the edit is freed.
  EXPECT_EQ(R.GetRichEdit(), nullptr);
  delete KxEdit;
  EXPECT_EQ(KR.GetRichEdit(), nullptr);
}

TEST_F(PreviewFixture, PrintRangeRunsBackwardsAndRepeatsUncollatedCopies) {
  TTempDir Dir;
  AddNumberedPages(5);
  auto Printer = PdfTo(Dir / "range.pdf");
  TKxPreviewPrinter PP(nullptr);
  PP.SetPrinterProperty(Printer.get());
  std::vector<Integer> NewPages;
  PP.OnNewPage = [&](TObject*, Integer I) { NewPages.push_back(I); };
  // Indexes here are zero-based, so 2 down to 0 prints pages 3, 2 and 1. Without collating, both
  // copies of a page come out before the next page, which makes six sheets.
  Preview->PrintRange(&PP, 2, 0, 2, false);
  const char* Want[] = {"Page 3", "Page 3", "Page 2", "Page 2", "Page 1", "Page 1"};
  ASSERT_EQ(PdfInfo(Dir / "range.pdf", "Pages"), "6");
  for (Integer I = 0; I < 6; ++I) EXPECT_NE(PageText(Dir / "range.pdf", I + 1).find(Want[I]), std::string::npos) << I;
  // The event comes for each sheet after the first: six sheets give five calls, numbered from 0.
  EXPECT_EQ(NewPages, (std::vector<Integer>{0, 1, 2, 3, 4}));
  // Page numbers 2 to 3 of the printer are the preview's pages 1 and 2.
  Printer->FileName = Dir / "nums.pdf";
  PP.SetPrintPreview(Preview);
  PP.SetPrintRange(prPageNums);
  PP.SetFromPage(2);
  PP.SetToPage(3);
  // A copy count of zero is raised to one, so the print below still yields each page once.
  PP.SetCopies(0);
  EXPECT_EQ(PP.GetCopies(), 1);
  PP.Print();
  ASSERT_EQ(PdfInfo(Dir / "nums.pdf", "Pages"), "2");
  EXPECT_NE(PageText(Dir / "nums.pdf", 1).find("Page 2"), std::string::npos);
  EXPECT_NE(PageText(Dir / "nums.pdf", 2).find("Page 3"), std::string::npos);
}

TEST_F(PreviewFixture, PreviewPrinterRefusesWhatItCannotDo) {
  TKxPreviewPrinter PP(nullptr);
  EXPECT_THROW(PP.Print(), EKxPreviewError);
  EXPECT_THROW(PP.BeginDoc(), EKxPreviewError);
  EXPECT_THROW(PP.GetTitle(), EKxPreviewError);
  // Printing without a printer raises rather than printing nothing in silence.
  PP.SetPrintPreview(Preview);
  AddNumberedPages(1);
  EXPECT_THROW(PP.Print(), EKxPreviewError);
  TTempDir Dir;
  auto Printer = PdfTo(Dir / "busy.pdf");
  PP.SetPrinterProperty(Printer.get());
  // The document stays open until Abort, so the calls in between all meet a busy printer.
  PP.BeginDoc();
  TKxPreviewPrinter Other(nullptr);
  // A value that differs from the default shows whether a refused Assign has changed anything
  // before it raised.
  Other.SetCollate(true);
  EXPECT_THROW(PP.Assign(&Other), EKxPreviewError);
  EXPECT_THROW(PP.SetPrintPreview(nullptr), EKxPreviewError);
  EXPECT_FALSE(PP.GetCollate());
  // A busy printer prints nothing more.
  Preview->PrintRange(&PP, 0, 0, 1, true);
  PP.Abort();
  EXPECT_FALSE(PP.GetPrinting());
  // The same Assign that was refused during the document now succeeds, so the refusal depended on
  // the open document alone.
  PP.Assign(&Other);
  EXPECT_TRUE(PP.GetCollate());
  delete Preview;
  Preview = nullptr;
  EXPECT_EQ(PP.GetPrintPreview(), nullptr);
}

TEST_F(PreviewFixture, GraphicsAndControlRenderersDrawTheirPages) {
  TKxPreviewRenderGraphics G(nullptr);
  G.SetPrintPreview(Preview);
  EXPECT_FALSE(G.CreatePreview(false));
  for (TColor C : {clRed, clBlue}) {
    auto* Item = G.GetImages()->Add();
    // Twice as wide as high: stretched in proportion over the page width, the picture covers only
    // a band in the middle of the page.
    Item->GetPicture()->Bitmap()->SetSize(200, 100);
    Item->GetPicture()->Bitmap()->Canvas()->Brush()->SetColor(C);
    Item->GetPicture()->Bitmap()->Canvas()->FillRect(TRect(0, 0, 200, 100));
  }
  EXPECT_TRUE(G.CreatePreview(false));
  ASSERT_EQ(Preview->GetPageCount(), 2);
  // The second page shows the blue picture across the printable width.
  TBitmap Page(248, 351);
  // An A4 page at 300 dpi is about 2480 by 3508 pixels, so this bitmap shows it at a tenth. The
  // picture is at most 124 rows high here, so the centre lies inside it and row 20 lies above it.
  Page.Canvas()->StretchDraw(TRect(0, 0, 248, 351), Preview->GetPage(1));
  EXPECT_EQ(TColor(ColorToRGB(Page.Canvas()->GetPixel(124, 175))), ColorToRGB(clBlue));
  EXPECT_EQ(TColor(ColorToRGB(Page.Canvas()->GetPixel(124, 20))), ColorToRGB(clWhite));
  // A panel's image on one page.
  auto* Panel = new TPanel(Form.get());
  Panel->SetParent(Form.get());
  Panel->SetBounds(0, 0, 80, 40);
  Panel->SetColor(clLime);
  TKxPreviewRenderControl C(nullptr);
  C.SetPrintPreview(Preview);
  EXPECT_FALSE(C.CreatePreview(false));
  C.SetControl(Panel);
  EXPECT_TRUE(C.CreatePreview(false));
  ASSERT_EQ(Preview->GetPageCount(), 1);
  // The bitmap still holds the page drawn before; clearing it keeps old pixels from passing for
  // new ones.
  Page.Canvas()->FillRect(TRect(0, 0, 248, 351));
  Page.Canvas()->StretchDraw(TRect(0, 0, 248, 351), Preview->GetPage(0));
  EXPECT_EQ(TColor(ColorToRGB(Page.Canvas()->GetPixel(124, 175))), ColorToRGB(clLime));
  delete Panel;
  EXPECT_EQ(C.GetControl(), nullptr);
  // A form gives its client area only: at its own size the image starts
  // with the client's colour where a frame would show the caption.
  std::unique_ptr<TForm> Other(CreateNewForm<TForm>(nullptr));
  Other->SetBounds(0, 0, 400, 300);
  Other->SetColor(clLime);
  Other->Show();
  Pump();
  C.SetControl(Other.get());
  // With all three flags off the image is neither scaled nor moved, so its edges can be worked out
  // from the client size.
  C.SetStretch(false);
  C.SetProportional(false);
  C.SetCenter(false);
  EXPECT_TRUE(C.CreatePreview(false));
  Page.Canvas()->FillRect(TRect(0, 0, 248, 351));
  Page.Canvas()->StretchDraw(TRect(0, 0, 248, 351), Preview->GetPage(0));
  EXPECT_EQ(TColor(ColorToRGB(Page.Canvas()->GetPixel(5, 5))), ColorToRGB(clLime));
  // At a tenth, with the image starting at 4, a client width of 390 would end at 4 + 39 = 43. The
  // probes stay two pixels inside and outside that corner to allow for rounding.
  const Integer Right = 4 + Other->ClientWidth() / 10, Bottom = 4 + Other->ClientHeight() / 10;
  EXPECT_EQ(TColor(ColorToRGB(Page.Canvas()->GetPixel(Right - 2, Bottom - 2))), ColorToRGB(clLime));
  EXPECT_EQ(TColor(ColorToRGB(Page.Canvas()->GetPixel(Right + 2, Bottom + 2))), ColorToRGB(clWhite));
}

}  // namespace
