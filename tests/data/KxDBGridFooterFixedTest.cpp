// The grid footer over a grid with fixed data columns, and over objects freed
// beneath it.
#include "GridTestSupport.h"
#include "KxDBGridFooter.h"

using namespace kx;
using namespace kxtest;
using namespace ctltest;

namespace {

// These tests attach a footer to a grid whose columns are already built, change the grid or its
// data source, then read the footer's panels back. Panel widths stand in for identity: a panel
// belongs to the column whose width it carries, plus one pixel. SetUp creates the footer with the
// form as parent and leaves attaching to each test, since fixed columns, handlers and column state
// are set first.
class KxDBGridFooterFixedTest : public GridFixture<> {
 protected:
  void SetUp() override {
    GridFixture::SetUp();
    Foot = new TKxDBGridFooter(F);
    Foot->SetParent(F);
    Foot->SetBounds(0, 300, 600, 20);
  }
  std::vector<Integer> Widths() {
    std::vector<Integer> W;
    for (Integer I = 0; I < Foot->Panels()->Count(); ++I) W.push_back(Foot->Panels()->Items(I)->GetWidth());
    return W;
  }
  // ColOf counts the indicator as column 0 while Columns() starts at 0, hence the minus one.
  Integer WidthOf(const String& FieldName) { return G->Columns()->Items(ColOf(FieldName) - 1)->Width() + 1; }
  TKxDBGridFooter* Foot = nullptr;
};

TEST_F(KxDBGridFooterFixedTest, FixedColumnsKeepTheirPanelsWhileTheGridScrolls) {
  Fill(5);
  G->SetFixedCols(1);
  ShowFocused();
  G->Columns()->SetState(csCustomized);
  Foot->SetDBGrid(G);
  G->SetLeftCol(ColOf("CITY"));
  std::vector<Integer> W = Widths();
  ASSERT_GE(W.size(), 4u);
  EXPECT_EQ(W[1], WidthOf("ID")) << "the fixed column's panel stays first";
  EXPECT_EQ(W[2], WidthOf("CITY")) << "then the first column in view";
  Foot->SetIgnoreHorzScrolling(true);
  W = Widths();
  EXPECT_EQ(W[1], WidthOf("ID"));
  EXPECT_EQ(W[2], WidthOf("NAME")) << "the first column after the fixed one";
  // One panel per column, plus the indicator's in front and one closing panel.
  EXPECT_EQ(W.size(), size_t(G->Columns()->Count() + 2));
}

TEST_F(KxDBGridFooterFixedTest, TheDataSourceFreedUnderTheFooter) {
  Fill(2);
  ShowFocused();
  G->Columns()->SetState(csCustomized);
  Integer Calls = 0;
  Foot->OnCalculate = [&](TObject*, const String&, Variant& V) {
    ++Calls;
    V = 1;
  };
  Foot->Columns()->Add()->SetFieldName("QTY");
  Foot->SetDBGrid(G);
  ASSERT_EQ(Foot->DataSource(), Source.get());
  // The footer took this source from the grid, so both must drop it here.
  Source.reset();
  EXPECT_EQ(Foot->DataSource(), nullptr);
  Foot->ReCalc();
  EXPECT_TRUE(VarIsNull(Foot->Columns()->Items(0)->Value)) << "no data: nothing calculated";
  G->Columns()->Items(0)->SetWidth(90);  // a layout change still redraws safely
  EXPECT_GE(Foot->Panels()->Count(), 2);
}

}  // namespace
