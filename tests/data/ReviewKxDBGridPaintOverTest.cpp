// The data grid painted onto a canvas that already shows something: over
// red and over white the pictures match (nothing under the grid shows
// through its cells, its lines or the room beyond its rows and columns).
#include <gtest/gtest.h>

#include "GridTestSupport.h"

namespace {

using namespace kxtest;

class ReviewKxDBGridPaintOverTest : public GridFixture<> {
 protected:
  std::vector<uint32_t> Over(TColor Under) {
    TBitmap B(600, 300);
    B.Canvas()->Brush()->SetColor(Under);
    B.Canvas()->FillRect(TRect(0, 0, 600, 300));
    G->PaintTo(B.Canvas(), 0, 0);
    TPixmap P = B.Pixels();
    return std::vector<uint32_t>(P.Bits, P.Bits + size_t(P.Width) * P.Height);
  }
  Integer ShowThrough() {
    const std::vector<uint32_t> Red = Over(clRed), White = Over(clWhite);
    Integer N = 0;
    for (size_t I = 0; I < Red.size(); ++I) N += Red[I] != White[I];
    return N;
  }
};

TEST_F(ReviewKxDBGridPaintOverTest, NothingUnderTheGridShowsThrough) {
  Fill(4);
  G->SetDataSource(Source.get());
  G->HandleNeeded();
  struct TCase {
    const char* Name;
    std::function<void()> Set;
  };
  const TCase Cases[] = {
      {"defaults", [] {}},
      {"title buttons, memos shown, several rows selected",
       [this] {
         G->SetTitleButtons(true);
         G->SetShowMemos(true);
         G->SetMultiSelect(true);
         G->SelectedRows()->SetCurrentRowSelected(true);
       }},
      {"row select", [this] { G->SetOptions(G->GetOptions() + TDBGridOptions{dgRowSelect}); }},
      {"scrolled right", [this] { G->SetLeftCol(G->ColCount() - 1); }},
  };
  for (const TCase& Case : Cases) {
    SCOPED_TRACE(Case.Name);
    Case.Set();
    EXPECT_EQ(ShowThrough(), 0);
  }
}

}  // namespace
