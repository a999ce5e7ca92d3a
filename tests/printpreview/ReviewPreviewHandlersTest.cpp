// The preview and its renderers with handlers that free what they are
// handed, and text that must reach the paper whole.
#include <algorithm>
#include <limits>
#include <vector>

#include "KxPrvwRender.h"
#include "PreviewSupport.h"
#include "PrintingSupport.h"
#include "vcl/Printers.h"

using namespace previewtest;
using printtest::PageText;
using printtest::PdfInfo;
using printtest::TTempDir;

namespace {

std::unique_ptr<TPrinter> ReviewPdfPrinter(const String& File) {
  auto P = std::make_unique<TPrinter>();
  TDeviceMode M;
  M.PaperName = "A4";
  M.Resolution = 300;
  P->SetPrinter("PDF file", "", File, M);
  return P;
}

Integer ReviewCount(const std::string& S, char C) { return Integer(std::count(S.begin(), S.end(), C)); }

class ReviewPreviewFixture : public PreviewFixture {};

// An add-page handler that frees the preview's form: adding stops there.
TEST_F(ReviewPreviewFixture, AddPageHandlerMayFreeThePreview) {
  Preview->OnAddPage = [this](TObject*, Integer, TCanvas* C, TRect, TRect Print, bool& More) {
    C->TextOut(Print.Left, Print.Top, "gone");
    Form.reset();
    More = true;
  };
  Preview->Add();
  EXPECT_EQ(Form, nullptr);
}

// A renderer freed by the application's own handler while it renders: the
// preview is left with the application's handler, never with the freed
// renderer's.
TKxPreviewRenderStrings* ReviewFreedRenderer = nullptr;
Integer ReviewOwnPages = 0;

TEST_F(ReviewPreviewFixture, RendererFreedWhileRenderingLeavesNoDanglingHandler) {
  ReviewFreedRenderer = new TKxPreviewRenderStrings(nullptr);
  ReviewOwnPages = 0;
  for (Integer I = 0; I < 3; ++I) ReviewFreedRenderer->GetStrings()->Add("Line " + IntToStr(I));
  ReviewFreedRenderer->SetPrintPreview(Preview);
  // Captures nothing: the renderer holds this handler while it runs.
  Preview->OnAddPage = [](TObject*, Integer, TCanvas*, TRect, TRect, bool& More) {
    ++ReviewOwnPages;
    More = false;
    if (auto* R = ReviewFreedRenderer) {
      ReviewFreedRenderer = nullptr;
      delete R;
    }
  };
  ReviewFreedRenderer->CreatePreview(false);
  EXPECT_EQ(ReviewFreedRenderer, nullptr);
  EXPECT_EQ(ReviewOwnPages, 1);
  Preview->Add();
  EXPECT_EQ(ReviewOwnPages, 2);
  EXPECT_EQ(Preview->GetPageCount(), 2);
}

// A printer event that frees the preview: printing stops, the document ends.
TEST_F(ReviewPreviewFixture, PrinterEventMayFreeThePreviewMidRange) {
  TTempDir Dir;
  AddNumberedPages(4);
  auto Printer = ReviewPdfPrinter(Dir / "freed.pdf");
  TKxPreviewPrinter PP(nullptr);
  PP.SetPrinterProperty(Printer.get());
  PP.SetPrintPreview(Preview);
  PP.OnNewPage = [this](TObject*, Integer) { Form.reset(); };
  PP.Print();
  EXPECT_EQ(Form, nullptr);
  EXPECT_EQ(PP.GetPrintPreview(), nullptr);
  EXPECT_FALSE(PP.GetPrinting());
}

// A word far wider than the page is cut into pieces that each fit: every
// character is printed.
TEST_F(ReviewPreviewFixture, StringsRendererPrintsEveryCharacterOfAnOverlongWord) {
  TTempDir Dir;
  TKxPreviewRenderStrings R(nullptr);
  R.SetPrintPreview(Preview);
  R.GetFont()->SetName("DejaVu Sans");
  R.GetFont()->SetSize(30);
  R.GetStrings()->Add("Start");
  R.GetStrings()->Add(String(300, 'x'));
  R.GetStrings()->Add("End");
  ASSERT_TRUE(R.CreatePreview(false));
  auto Printer = ReviewPdfPrinter(Dir / "long.pdf");
  TKxPreviewPrinter PP(nullptr);
  PP.SetPrinterProperty(Printer.get());
  PP.SetPrintPreview(Preview);
  PP.Print();
  std::string All;
  for (Integer P = 1; P <= Preview->GetPageCount(); ++P) All += PageText(Dir / "long.pdf", P);
  EXPECT_EQ(ReviewCount(All, 'x'), 300);
  EXPECT_NE(All.find("End"), std::string::npos);
}

}  // namespace

namespace {

// Ranges as the printer is given them, on five pages: ends out of range
// mean the last page, a reversed range runs downwards.
TEST_F(ReviewPreviewFixture, PrintRangeOddRangesToPdf) {
  TTempDir Dir;
  AddNumberedPages(5);
  struct Case {
    Integer Start, End, Copies;
    bool Collate;
    std::vector<Integer> Want;
  } Cases[] = {{3, 99, 1, false, {4, 5}},
               {99, 2, 1, false, {5, 4, 3}},
               {-1, 0, 1, false, {5, 4, 3, 2, 1}},
               {0, 1, 2, true, {1, 2, 1, 2}},
               {1, 1, 0, false, {2}}};
  Integer N = 0;
  for (const Case& C : Cases) {
    SCOPED_TRACE(std::to_string(C.Start) + ".." + std::to_string(C.End));
    const String File = Dir / ("odd" + IntToStr(N++) + ".pdf");
    auto Printer = ReviewPdfPrinter(File);
    TKxPreviewPrinter PP(nullptr);
    PP.SetPrinterProperty(Printer.get());
    Preview->PrintRange(&PP, C.Start, C.End, C.Copies, C.Collate);
    ASSERT_EQ(PdfInfo(File, "Pages"), std::to_string(C.Want.size()));
    for (size_t I = 0; I < C.Want.size(); ++I)
      EXPECT_NE(PageText(File, Integer(I + 1)).find("Page " + std::to_string(C.Want[I])), std::string::npos)
          << "sheet " << I;
  }
}

// An empty line of a strings report keeps its line on the page.
TEST_F(ReviewPreviewFixture, StringsRendererKeepsEmptyLines) {
  TKxPreviewRenderStrings R(nullptr);
  R.SetPrintPreview(Preview);
  R.GetFont()->SetName("DejaVu Sans");
  R.GetFont()->SetSize(40);
  R.GetStrings()->Add("Top");
  for (Integer I = 0; I < 3; ++I) R.GetStrings()->Add("");
  R.GetStrings()->Add("Bottom");
  std::vector<Integer> Tops;
  ASSERT_TRUE(R.CreatePreview(false));
  TBitmap Page(496, 702);
  Page.Canvas()->StretchDraw(TRect(0, 0, 496, 702), Preview->GetPage(0));
  // The first rows of each run of rows holding ink, from the top.
  bool Before = false;
  for (Integer Y = 0; Y < 702; ++Y) {
    bool Ink = false;
    for (Integer X = 20; X < 400 && !Ink; ++X)
      Ink = testsupport::Luma(TColor(ColorToRGB(Page.Canvas()->GetPixel(X, Y)))) < 100;
    if (Ink && !Before) Tops.push_back(Y);
    Before = Ink;
  }
  ASSERT_GE(Tops.size(), 2u);
  // 40 points at 300 dpi shown at a fifth: about 33 pixels a line; four
  // lines lie between the tops of "Top" and "Bottom".
  EXPECT_GT(Tops.back() - Tops.front(), 3 * 33);
}

}  // namespace

namespace {

// The scroll hint's box: text width + 6 by text height + 4, its left at
// the client's right less the text width and 12, its top 4 pixels above
// the pointer.
TEST_F(ReviewPreviewFixture, ScrollHintSitsBesideThePointer) {
  AddNumberedPages(5);
  Preview->OnScrollHint = [](TObject*, Integer, String& Hint) { Hint = "Page 3 of 5"; };
  const TPoint Pointer = At(Preview, 100, 200);
  SimulateMouseMove(Pointer);
  Pump();
  FreezeTickCount(true);
  Preview->Perform(WM_VSCROLL, SB_LINEDOWN, 0);
  THintWindow* Hint = nullptr;
  for (Integer I = 0; I < Application->ComponentCount(); ++I)
    if (auto* H = dynamic_cast<THintWindow*>(Application->Components(I)))
      if (H->GetVisible()) Hint = H;
  ASSERT_NE(Hint, nullptr);
  Hint->Canvas()->SetFont(Hint->GetFont());
  const TSize Ext = Hint->Canvas()->TextExtent("Page 3 of 5");
  const TPoint Left = Preview->ClientToScreen(TPoint(Preview->ClientWidth() - Ext.cx - 12, 0));
  const TRect B = Hint->BoundsRect();
  EXPECT_EQ(B.Left, Left.X);
  EXPECT_EQ(B.Top, Pointer.Y - 4);
  EXPECT_EQ(B.Width(), Ext.cx + 6);
  EXPECT_EQ(B.Height(), Ext.cy + 4);
  Preview->Perform(WM_VSCROLL, SB_ENDSCROLL, 0);
  AdvanceTickCount(600);
  Pump();
  FreezeTickCount(false);
}

}  // namespace

namespace {

// Scales far past any zoom keep every size in range: no wrapped sizes, no
// negative scroll ranges, pages still drawn and hit.
TEST_F(ReviewPreviewFixture, HugeScalesStayInRange) {
  AddNumberedPages(50);
  Preview->GetOptions()->SetScaleMode(smScale);
  for (Cardinal Scale : {Cardinal(100000), Cardinal(0x7FFFFFFF), Cardinal(0xFFFFFFFF)}) {
    SCOPED_TRACE(Scale);
    Preview->GetOptions()->SetScale(Scale);
    Pump();
    if (Scale > 100000) {
      EXPECT_LT(Preview->GetOptions()->GetScale(), Scale);
    }
    const TRect R = Preview->CellRect(0, 0);
    EXPECT_GT(R.Width(), 0);
    EXPECT_GT(R.Height(), 0);
    Preview->Perform(WM_VSCROLL, SB_BOTTOM, 0);
    Preview->Perform(WM_HSCROLL, SB_RIGHT, 0);
    EXPECT_GE(Preview->ScrollPosY(), 0);
    EXPECT_GE(Preview->ScrollPosX(), 0);
    Preview->Repaint();
    Pump();
  }
}

}  // namespace

namespace {

// A copy count far past any print run, stopped by the printer after a few
// sheets: sheets are made one by one, not listed up front.
TEST_F(ReviewPreviewFixture, HugeCopyCountsPrintSheetBySheet) {
  TTempDir Dir;
  AddNumberedPages(2);
  auto Printer = ReviewPdfPrinter(Dir / "many.pdf");
  TKxPreviewPrinter PP(nullptr);
  PP.SetPrinterProperty(Printer.get());
  Integer Sheets = 0;
  PP.OnNewPage = [&](TObject* Sender, Integer) {
    if (++Sheets == 3) static_cast<TKxPreviewPrinter*>(Sender)->Abort();
  };
  Preview->PrintRange(&PP, 0, 1, 0x7FFFFFFF, true);
  EXPECT_EQ(Sheets, 3);
  EXPECT_FALSE(PP.GetPrinting());
}

}  // namespace

namespace {

// The user's ways of scrolling: the bar's arrow clicked, the wheel over the
// control, in a page mode and in the pixel mode.
TEST_F(ReviewPreviewFixture, BarArrowAndWheelScrollInEveryKindOfMode) {
  AddNumberedPages(20);
  for (TKxPreviewScaleMode M : {smFullPage, smPageWidth}) {
    SCOPED_TRACE(Integer(M));
    Preview->GetOptions()->SetScaleMode(M);
    Preview->First();
    Pump();
    const TRect W = Preview->BoundsRect();
    const TPoint Arrow = Form->ClientToScreen(TPoint(W.Right - 4 - GetSystemMetrics(SM_CXVSCROLL) / 2,
                                                     W.Bottom - 4 - GetSystemMetrics(SM_CYHSCROLL) -
                                                         GetSystemMetrics(SM_CYVSCROLL) / 2));
    ResetInputState();
    SimulateClick(Arrow);
    Pump();
    const Integer AfterArrow = Preview->ScrollPosY();
    EXPECT_GT(AfterArrow, 0);
    Preview->SetFocus();
    SimulateMouseWheel(At(Preview, 50, 50), -1);
    Pump();
    EXPECT_GT(Preview->ScrollPosY(), AfterArrow);
  }
}

}  // namespace

namespace {

// A scroll-hint handler that frees the preview's form: no hint is shown for
// a preview that is gone.
TEST_F(ReviewPreviewFixture, ScrollHintHandlerMayFreeThePreview) {
  AddNumberedPages(5);
  Preview->OnScrollHint = [this](TObject*, Integer, String& Hint) {
    Hint = "gone";
    Form.reset();
  };
  Preview->Perform(WM_VSCROLL, SB_LINEDOWN, 0);
  EXPECT_EQ(Form, nullptr);
}

}  // namespace

namespace {

// OnChange freeing the preview's form, reached by adding pages, by an
// option, and by a resize.
TEST_F(ReviewPreviewFixture, ChangeHandlerMayFreeThePreview) {
  struct Case {
    const char* What;
    void (*Act)(TKxPreviewControl*, TForm*);
  } Cases[] = {
      {"add", [](TKxPreviewControl* P, TForm*) { P->Add(); }},
      {"option", [](TKxPreviewControl* P, TForm*) { P->GetOptions()->SetDrawMargins(false); }},
      {"scale mode", [](TKxPreviewControl* P, TForm*) { P->GetOptions()->SetScaleMode(smScale); }},
      {"resize", [](TKxPreviewControl* P, TForm* F) { F->SetBounds(0, 0, 500, 400); }},
  };
  for (const Case& C : Cases) {
    SCOPED_TRACE(C.What);
    if (!Form) SetUp();
    Integer Others = 0;
    Preview->OnOptionsChange = [&](TObject*) { ++Others; };
    Preview->OnScaleModeChange = [&](TObject*) { ++Others; };
    Preview->OnChange = [this](TObject*) { Form.reset(); };
    C.Act(Preview, Form.get());
    EXPECT_EQ(Form, nullptr);
    EXPECT_EQ(Others, 0);
  }
}

}  // namespace

namespace {

// Extreme shadow offsets widen the spacings without wrapping them: small
// ones exactly, huge ones to a size the layout can still add up; the
// preview paints and scrolls.
TEST_F(ReviewPreviewFixture, ExtremeShadowOffsetsKeepSpacingsWhole) {
  AddNumberedPages(3);
  TKxPreviewPageOptions* O = Preview->GetOptions();
  for (Integer Off : {std::numeric_limits<Integer>::min(), -40, 40, std::numeric_limits<Integer>::max()}) {
    SCOPED_TRACE(Off);
    O->GetShadow()->SetOffset(Off);
    const Cardinal Want = (Off == 40 || Off == -40) ? 40u : O->GetHorzSpacing();
    EXPECT_EQ(O->GetHorzSpacing(), Want);
    EXPECT_EQ(O->GetVertSpacing(), Want);
    EXPECT_GE(O->GetHorzSpacing(), 40u);
    EXPECT_LE(O->GetHorzSpacing(), Cardinal(std::numeric_limits<Integer>::max() / 64));
    Preview->Perform(WM_VSCROLL, SB_BOTTOM, 0);
    Preview->Repaint();
    Pump();
  }
}

}  // namespace

namespace {

// Spacings far past any screen (as a damaged form file may give them) lay
// the pages out without wrapping: the preview still paints and scrolls.
TEST_F(ReviewPreviewFixture, HugeSpacingsStayInRange) {
  AddNumberedPages(3);
  for (TKxPreviewScaleMode M : {smFullPage, smScale, smAutoScale}) {
    for (Cardinal S : {Cardinal(0x7FFFFFFF), Cardinal(0xFFFFFFFF)}) {
      SCOPED_TRACE(std::to_string(Integer(M)) + " " + std::to_string(S));
      Preview->GetOptions()->SetScaleMode(M);
      Preview->GetOptions()->SetHorzSpacing(S);
      Preview->GetOptions()->SetVertSpacing(S);
      Preview->Perform(WM_VSCROLL, SB_BOTTOM, 0);
      Preview->Perform(WM_HSCROLL, SB_RIGHT, 0);
      EXPECT_GE(Preview->ScrollPosY(), 0);
      Preview->Repaint();
      Pump();
      Preview->GetOptions()->SetHorzSpacing(8);
      Preview->GetOptions()->SetVertSpacing(8);
    }
  }
}

}  // namespace
