// The print preview: rendering a strings report of 10x and 100x the size
// into the preview and clearing it again, against a floor that writes the
// same lines straight onto metafile pages in the same run; and painting a
// grid of 50 pages, against stretching the same metafiles onto a bitmap;
// and a pair of rich texts of 800 and 8000 lines rendered into the preview,
// whose times grow with the text (about 10x), not with its square.
// Prints the times and the ratios to the floors.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <memory>

#include "CpuClock.h"
#include "KxPrvwRender.h"
#include "vcl/ComCtrls.h"
#include "vcl/Forms.h"

using namespace kx;

namespace {

struct Report {
  explicit Report(Integer Lines) : Form(CreateNewForm<TForm>(nullptr)), Renderer(nullptr) {
    Form->SetBounds(0, 0, 800, 600);
    Preview = new TKxPreviewControl(Form.get());
    Preview->SetParent(Form.get());
    Preview->SetAlign(alClient);
    Form->Show();
    Renderer.SetPrintPreview(Preview);
    Renderer.GetFont()->SetName("DejaVu Sans");
    Renderer.GetFont()->SetSize(12);
    for (Integer I = 0; I < Lines; ++I) Renderer.GetStrings()->Add("Line " + IntToStr(I) + " of the report");
  }
  void Render() {
    Renderer.CreatePreview(false);
    Preview->Clear();
  }
  // The same lines, as many per page as the renderer put there, written
  // with TextOut onto metafiles of the same size.
  void Floor(Integer PerPage) {
    std::vector<std::unique_ptr<TMetafile>> Pages;
    TStrings* S = Renderer.GetStrings();
    for (Integer I = 0; I < S->Count();) {
      auto M = std::make_unique<TMetafile>();
      M->SetWidth(2480);
      M->SetHeight(3507);
      {
        TMetafileCanvas C(M.get(), nullptr);
        C.Font()->PixelsPerInch = 300;
        C.SetFont(Renderer.GetFont());
        const Integer H = C.TextHeight("Wq");
        for (Integer Row = 0; Row < PerPage && I < S->Count(); ++Row, ++I) C.TextOut(40, 40 + Row * H, S->Get(I));
      }
      Pages.push_back(std::move(M));
    }
  }
  std::unique_ptr<TForm> Form;
  TKxPreviewControl* Preview = nullptr;
  TKxPreviewRenderStrings Renderer;
};

// A rich edit of Lines paragraphs rendered into a preview, page by page.
struct RichReport {
  explicit RichReport(Integer Lines) : Form(CreateNewForm<TForm>(nullptr)), Renderer(nullptr) {
    Form->SetBounds(0, 0, 800, 600);
    Preview = new TKxPreviewControl(Form.get());
    Preview->SetParent(Form.get());
    Preview->SetAlign(alClient);
    Edit = new TRichEdit(Form.get());
    Edit->SetParent(Form.get());
    Edit->SetBounds(0, 0, 200, 100);
    Form->Show();
    String Text;
    for (Integer I = 0; I < Lines; ++I) Text += "Line " + IntToStr(I) + " of the rich report\r\n";
    Edit->GetLines()->SetTextStr(Text);
    Renderer.SetPrintPreview(Preview);
    Renderer.SetRichEdit(Edit);
  }
  void Render() {
    Renderer.CreatePreview(false);
    Preview->Clear();
  }
  std::unique_ptr<TForm> Form;
  TKxPreviewControl* Preview = nullptr;
  TRichEdit* Edit = nullptr;
  TKxPreviewRenderRichEdit Renderer;
};

void BM_RenderRichEdit(benchmark::State& St) {
  RichReport R(Integer(St.range(0)));
  for (auto _ : St) R.Render();
}
BENCHMARK(BM_RenderRichEdit)->Arg(800)->Arg(8000)->Unit(benchmark::kMillisecond);

void BM_RenderStrings(benchmark::State& St) {
  Report R(Integer(St.range(0)));
  for (auto _ : St) R.Render();
}
BENCHMARK(BM_RenderStrings)->Arg(500)->Arg(5000)->Unit(benchmark::kMillisecond);

struct RatioReport {
  RatioReport() {
    for (Integer Lines : {500, 5000}) {
      Report R(Lines);
      R.Renderer.CreatePreview(false);
      const Integer Pages = R.Preview->GetPageCount();
      const Integer PerPage = (Lines + Pages - 1) / Pages;
      R.Preview->Clear();
      const double Render = Seconds([&] { R.Render(); }, 3);
      const double Floor = Seconds([&] { R.Floor(PerPage); }, 3);
      std::printf("strings report of %d lines (%d pages): render and clear %.1f ms, metafile floor %.1f ms; "
                  "ratio %.2fx\n",
                  Lines, Pages, Render * 1e3, Floor * 1e3, Render / Floor);
    }
    double RichTimes[2] = {};
    Integer RichPages[2] = {};
    for (Integer K = 0; K < 2; ++K) {
      RichReport R(K == 0 ? 800 : 8000);
      R.Renderer.CreatePreview(false);
      RichPages[K] = R.Preview->GetPageCount();
      R.Preview->Clear();
      RichTimes[K] = Seconds([&] { R.Render(); }, K == 0 ? 3 : 1);
    }
    std::printf("rich edit of 800 lines (%d pages) %.1f ms, of 8000 lines (%d pages) %.1f ms; ratio %.1fx for 10x "
                "the text\n",
                RichPages[0], RichTimes[0] * 1e3, RichPages[1], RichTimes[1] * 1e3, RichTimes[1] / RichTimes[0]);
    Report R(3000);
    R.Renderer.CreatePreview(false);
    R.Preview->GetOptions()->SetScaleMode(smAutoScale);
    R.Preview->GetOptions()->SetScale(8);
    const Integer Pages = R.Preview->GetPageCount();
    const double Paint = Seconds([&] { R.Preview->Repaint(); }, 5);
    TBitmap Grid(800, 600);
    const Integer W = R.Preview->PageWidthOnScreen(), H = R.Preview->PageHeightOnScreen();
    const Integer Cols = R.Preview->ColsShown(), Rows = R.Preview->RowsShown();
    const double Floor = Seconds(
        [&] {
          for (Integer I = 0; I < std::min(Pages, Cols * Rows); ++I)
            Grid.Canvas()->StretchDraw(Bounds(8 + (I % Cols) * (W + 8), 8 + (I / Cols) * (H + 8), W, H),
                                       R.Preview->GetPage(I));
        },
        5);
    std::printf("painting %d of %d pages (%d x %d): %.2f ms, stretch floor %.2f ms; ratio %.2fx\n",
                std::min(Pages, Cols * Rows), Pages, Cols, Rows, Paint * 1e3, Floor * 1e3, Paint / Floor);
  }
} TheReport;

}  // namespace
