// The styled data grid over the memory dataset: drawn titles with glyphs,
// the title height, the wallpaper behind titles and indicator, and columns
// fitted to the width; and the header control sizing a grid's columns.
#include <memory>

#include "CrvControlsSupport.h"
#include "KxCsvData.h"
#include "KxMemoryDataset.h"
#include "SysUtils.h"
#include "KxcDBGrid.h"
#include "KxcGridHeaderControl.h"

using namespace crvctl;
using namespace kx;

namespace {

struct DGridTest : TCtlFormTest {
  TKxMemoryData* Data = nullptr;
  TDataSource* Source = nullptr;
  TKxcDBGrid* G = nullptr;
  void SetUp() override {
    TCtlFormTest::SetUp();
    Data = new TKxMemoryData(F);
    Data->FieldDefs()->Add("Name", ftString, 20);
    Data->FieldDefs()->Add("Qty", ftInteger);
    Data->FieldDefs()->Add("Note", ftString, 40);
    Data->Open();
    for (Integer I = 0; I < 5; ++I) {
      Data->Append();
      Data->FieldByName("Name")->SetAsString("Item " + IntToStr(I));
      Data->FieldByName("Qty")->SetAsInteger(I);
      Data->Post();
    }
    Data->First();
    Source = new TDataSource(F);
    Source->SetDataSet(Data);
    G = Add<TKxcDBGrid>(10, 10, 360, 200);
    G->SetDataSource(Source);
    Pump();
  }
  // The form image's point of a client point of the grid.
  TPoint DGridOnForm(Integer X, Integer Y) { return F->ScreenToClient(G->ClientToScreen(TPoint(X, Y))); }
  TColor DGridPx(Integer X, Integer Y) {
    const TPoint P = DGridOnForm(X, Y);
    return Shot()->Canvas()->GetPixel(P.X, P.Y);
  }
  // Pixels darker than mid grey inside a client rectangle of the grid.
  Integer DGridDark(const TRect& R) {
    auto B = Shot();
    Integer N = 0;
    for (Integer Y = R.Top; Y < R.Bottom; ++Y)
      for (Integer X = R.Left; X < R.Right; ++X) {
        const TPoint P = DGridOnForm(X, Y);
        N += testsupport::Luma(B->Canvas()->GetPixel(P.X, P.Y)) < 100;
      }
    return N;
  }
  std::unique_ptr<TImageList> DGridGlyphs(std::initializer_list<TColor> Colors) {
    auto L = std::make_unique<TImageList>(nullptr);
    L->SetWidth(8);
    L->SetHeight(8);
    for (TColor C : Colors) {
      auto B = crvtest::Filled(8, 8, C);
      crvtest::Put(*B, 0, 7, clLime);  // the transparent colour
      L->Add(B.get(), nullptr);
    }
    return L;
  }
};

}  // namespace

TEST_F(DGridTest, TitlesAreRaisedBoxesWithCentredCaptions) {
  G->SetCaptionHeight(40);
  Paint();
  EXPECT_EQ(G->RowHeights(0), 40);
  const TRect T = G->CellRect(2, 0);
  // The raised box: light top-left edge, dark bottom-right edge.
  EXPECT_EQ(DGridPx(T.Left + 10, T.Top), Rgb(clBtnHighlight));
  EXPECT_EQ(DGridPx(T.Left + 10, T.Bottom - 1), Rgb(clBtnShadow));
  // The caption stands in the middle band, nothing in the top and bottom bands.
  EXPECT_GT(DGridDark(TRect(T.Left + 2, T.Top + 12, T.Right - 2, T.Bottom - 12)), 0);
  EXPECT_EQ(DGridDark(TRect(T.Left + 2, T.Top + 2, T.Right - 2, T.Top + 10)), 0);
  // Aligned right, the caption's ink moves to the right half.
  const TRect Half(T.Left + 2, T.Top + 2, (T.Left + T.Right) / 2, T.Bottom - 3);
  const Integer CentreInk = DGridDark(Half);
  G->SetCaptionTextAlignment(taRightJustify);
  Paint();
  EXPECT_LT(DGridDark(Half), CentreInk);
}

TEST_F(DGridTest, ANegativeCaptionHeightFollowsTheWrappedCaption) {
  G->SetAutoColumnSize(false);
  G->Columns()->RebuildColumns();
  G->Columns()->Items(0)->SetWidth(40);
  G->Columns()->Items(0)->Title()->SetCaption("A long caption that wraps");
  G->SetCaptionHeight(-1);
  Shot();
  EXPECT_GT(G->RowHeights(0), 30) << "the tallest caption, not the last one painted";
  G->SetCaptionHeight(17);
  EXPECT_EQ(G->RowHeights(0), 17);
}

TEST_F(DGridTest, GlyphsStandBeforeTheCaptions) {
  auto L = DGridGlyphs({clRed, clBlue});
  G->SetGlyphs(L.get());
  G->SetCaptionHeight(30);
  Paint();
  auto Glyph = [&](Integer Col) {
    const TRect T = G->CellRect(Col, 0);
    return DGridPx(T.Left + 5, T.Top + 15);
  };
  EXPECT_EQ(Glyph(1), Rgb(clRed));
  EXPECT_EQ(Glyph(2), Rgb(clBlue));
  EXPECT_NE(Glyph(3), Rgb(clRed)) << "a column beyond the list shows no glyph";
  EXPECT_NE(Glyph(3), Rgb(clBlue));
  // The transparent corner shows the title, not the lime key.
  const TRect T = G->CellRect(1, 0);
  EXPECT_NE(DGridPx(T.Left + 2, T.Top + 11 + 7), Rgb(clLime));
  G->SetSingleGlyph(true);
  Paint();
  EXPECT_EQ(Glyph(3), Rgb(clRed)) << "every title shows glyph 0";
  // A list freed under the grid is let go.
  L.reset();
  EXPECT_EQ(G->GetGlyphs(), nullptr);
  Paint();
  EXPECT_NE(Glyph(1), Rgb(clRed));
}

TEST_F(DGridTest, TheWallpaperGoesBehindTitlesAndTheIndicator) {
  auto W = crvtest::Filled(6, 6, clFuchsia);
  G->SetBitmap(W.get());
  Paint();
  const TRect I = G->CellRect(0, 2), T = G->CellRect(1, 0), D = G->CellRect(1, 2);
  EXPECT_EQ(DGridPx(I.Left + 5, I.Top + 5), Rgb(clFuchsia)) << "no record indicator, the wallpaper";
  EXPECT_EQ(DGridPx(I.Left, I.Top + 5), Rgb(clBtnHighlight)) << "in a raised frame";
  EXPECT_EQ(DGridPx(T.Left + 5, T.Top + 5), Rgb(clFuchsia));
  EXPECT_NE(DGridPx(D.Left + 30, D.Top + 3), Rgb(clFuchsia)) << "data cells are the data grid's";
  // The image's picture stands in for an empty Bitmap.
  auto* Img = new TImage(F);
  auto Teal = crvtest::Filled(6, 6, clTeal);
  Img->Picture()->Bitmap()->Assign(Teal.get());
  G->SetImage(Img);
  G->SetBitmap(nullptr);
  Paint();
  EXPECT_EQ(DGridPx(I.Left + 5, I.Top + 5), Rgb(clTeal));
  delete Img;
  EXPECT_EQ(G->GetImage(), nullptr);
  Paint();
}

TEST_F(DGridTest, ColumnsAreFittedToTheClientWidth) {
  auto Total = [&](Integer From) {
    Integer S = 0;
    for (Integer I = From; I < G->Columns()->Count(); ++I) S += G->Columns()->Items(I)->Width() + 1;
    return S;
  };
  const Integer N = G->Columns()->Count();
  auto Room = [&] { return G->GetClientWidth() - 12 - N - (GetSystemMetrics(SM_CXHSCROLL) + 2); };
  EXPECT_EQ(Total(0), Room());
  // Fitting again at the same size changes nothing.
  const Integer W1 = G->Columns()->Items(1)->Width();
  G->UpdateSize();
  G->UpdateSize();
  EXPECT_EQ(G->Columns()->Items(1)->Width(), W1);
  // Off, the widths stay; back on, they are fitted at once.
  G->SetAutoColumnSize(false);
  for (Integer I = 0; I < N; ++I) G->Columns()->Items(I)->SetWidth(30);
  G->SetWidth(420);
  Pump();
  EXPECT_EQ(G->Columns()->Items(2)->Width(), 30);
  G->SetFixedWidthCols(1);
  G->SetAutoColumnSize(true);
  EXPECT_EQ(G->Columns()->Items(0)->Width(), 30) << "the fixed-width column keeps its width";
  EXPECT_EQ(Total(1), Room() - 30);
  // Too narrow for the fixed columns: nothing is fitted down to nothing.
  G->SetWidth(40);
  Pump();
  for (Integer I = 0; I < N; ++I) EXPECT_GT(G->Columns()->Items(I)->Width(), 0);
}

TEST_F(DGridTest, AnEmptyAndAClosedDatasetPaint) {
  Data->EmptyTable();
  Paint();
  Data->Close();
  Paint();
  G->SetDataSource(nullptr);
  Paint();
  SUCCEED();
}

TEST_F(DGridTest, OverACsvDatasetTheTitlesAreItsColumns) {
  const String Path = GetTempDirectory() + "kxc_dgrid_" + IntToStr(Integer(getpid())) + ".csv";
  {
    TStringList L;
    L.Add("City,People");
    L.Add("Köln,1084000");
    L.SaveToFile(Path);
  }
  auto* Csv = new TKxCsvDataSet(F);
  Csv->SetFileName(Path);
  Csv->SetCsvFieldDef("City,People:%");
  Csv->SetSavesChanges(false);
  Csv->Open();
  Source->SetDataSet(Csv);
  G->SetCaptionHeight(30);
  Pump();
  ASSERT_EQ(G->Columns()->Count(), 2);
  EXPECT_EQ(G->Columns()->Items(0)->Title()->Caption(), "City");
  const TRect T = G->CellRect(1, 0);
  EXPECT_GT(DGridDark(TRect(T.Left + 2, T.Top + 2, T.Right - 2, T.Bottom - 2)), 0);
  Source->SetDataSet(Data);
  delete Csv;
  DeleteFile(Path);
}

// --- The header control --------------------------------------------------

namespace {

struct HGridCase {
  std::vector<Integer> Sections;
  std::vector<const char*> Join;
  std::vector<Integer> Widths;
  bool Equal;
  std::vector<Integer> Expected;
};

}  // namespace

TEST(HGridHeader, ColumnsFollowTheSections) {
  const HGridCase Cases[] = {
      // Empty JoinColumns: one column per section; the first loses 3 for the border.
      {{100, 60, 80}, {}, {64, 64, 64, 64, 64}, true, {96, 59, 79, 64, 64}},
      // A span of two, and a line that is no integer counts as 1.
      {{100, 60, 80}, {"2", "x", "1"}, {64, 64, 64, 64, 64}, true, {46, 49, 59, 79, 64}},
      // A span past the last column is cut; sections beyond it change nothing.
      {{100, 60, 80}, {"2", "5", "1"}, {64, 64, 64}, true, {46, 49, 59}},
      // Proportions kept.
      {{100}, {"2"}, {30, 10, 64}, false, {71, 24, 64}},
      // Columns whose widths sum to 0 are left as they are.
      {{100, 50}, {"2", "1"}, {0, 0, 64}, true, {0, 0, 49}},
  };
  for (const auto& C : Cases) {
    std::unique_ptr<TForm> F(CreateNewForm<TForm>(nullptr));
    auto* H = new TKxcGridHeaderControl(F.get());
    H->SetParent(F.get());
    for (Integer W : C.Sections) H->GetSections()->Add()->SetWidth(W);
    auto* G = new TStringGrid(F.get());
    G->SetParent(F.get());
    G->SetFixedCols(0);
    G->SetColCount(Integer(C.Widths.size()));
    for (size_t I = 0; I < C.Widths.size(); ++I) G->SetColWidths(Integer(I), C.Widths[I]);
    TStringList J;
    for (const char* S : C.Join) J.Add(S);
    H->SetJoinColumns(&J);
    H->SetEqualSize(C.Equal);
    H->SetGrid(G);
    H->ResizeColumns();
    std::vector<Integer> Got;
    for (Integer I = 0; I < G->ColCount(); ++I) Got.push_back(G->ColWidths(I));
    EXPECT_EQ(Got, C.Expected) << "case with " << C.Sections.size() << " sections";
    EXPECT_GE(H->GetJoinColumns()->Count(), Integer(C.Sections.size()));
    if (C.Join.empty()) {
      EXPECT_EQ(H->GetJoinColumns()->Get(0), "1");
    }
  }
}

TEST_F(DGridTest, DraggingASectionEdgeSizesTheColumnsBelow) {
  G->SetAutoColumnSize(false);
  auto* H = Add<TKxcGridHeaderControl>(10, 220, 360, 24);
  H->GetSections()->Add()->SetWidth(120);
  H->GetSections()->Add()->SetWidth(100);
  H->SetGrid(G);
  H->ResizeColumns();
  EXPECT_EQ(G->ColWidths(1), 120 - 1 - 3 - 12) << "after the indicator, less border and indicator";
  EXPECT_EQ(G->ColWidths(2), 99);
  // The edge of the first section, dragged 30 pixels to the right.
  Down(H, 119, 10);
  AdvanceTickCount(20);
  SimulateMouseMove(At(H, 135, 10));
  Pump();
  SimulateMouseMove(At(H, 149, 10));
  Pump();
  Up(H, 149, 10);
  const Integer W = H->GetSections()->Items(0)->GetWidth();
  EXPECT_GE(W, 148);
  EXPECT_EQ(G->ColWidths(1), W - 1 - 3 - 12);
  EXPECT_EQ(G->ColWidths(2), 99);
  // The grid freed under the header is let go.
  delete G;
  EXPECT_EQ(H->GetGrid(), nullptr);
  EXPECT_NO_THROW(H->ResizeColumns());
}
