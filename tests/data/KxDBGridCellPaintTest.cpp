// How often the data grid draws each data cell in one paint, and what the
// cell drawing events see of DefaultDrawing.
#include <gtest/gtest.h>

#include "GridTestSupport.h"

namespace {

using namespace kxtest;

class KxDBGridCellPaintTest : public GridFixture<> {
 protected:
  // The grid on a dataset of N records, with a window.
  void Open(Integer N) {
    Fill(N);
    G->SetDataSource(Source.get());
    G->HandleNeeded();
  }
  // Paints the grid once off screen; returns how many times the NAME
  // field's text was asked for, by row text.
  std::map<String, Integer> PaintCountingNames() {
    std::map<String, Integer> Asked;
    DS->FieldByName("NAME")->SetOnGetText([&Asked](TField* Sender, String& Text, bool) {
      Text = Sender->AsString();
      ++Asked[Text];
    });
    TBitmap Target(600, 300);
    G->PaintTo(Target.Canvas(), 0, 0);
    DS->FieldByName("NAME")->SetOnGetText(nullptr);
    return Asked;
  }
};

TEST_F(KxDBGridCellPaintTest, EachDataCellTextIsDrawnOncePerPaint) {
  Open(3);
  for (bool Default : {true, false}) {
    SCOPED_TRACE(Default ? "DefaultDrawing on" : "DefaultDrawing off");
    G->SetDefaultDrawing(Default);
    auto Asked = PaintCountingNames();
    // With default drawing the grid draws the text itself, once; without
    // it nothing of the grid's asks for the text.
    for (const char* Name : {"P1", "P2", "P3"}) EXPECT_EQ(Asked[Name], Default ? 1 : 0) << Name;
  }
}

TEST_F(KxDBGridCellPaintTest, CellEventsSeeTheGridsDefaultDrawing) {
  Open(2);
  for (bool Default : {true, false}) {
    G->SetDefaultDrawing(Default);
    std::vector<bool> Seen;
    G->OnDrawColumnCell = [&](TObject*, const TRect&, Integer, TColumn*, TGridDrawState) {
      Seen.push_back(G->GetDefaultDrawing());
    };
    TBitmap Target(600, 300);
    G->PaintTo(Target.Canvas(), 0, 0);
    ASSERT_FALSE(Seen.empty());
    for (bool S : Seen) EXPECT_EQ(S, Default);
    EXPECT_EQ(G->GetDefaultDrawing(), Default);
  }
  G->OnDrawColumnCell = nullptr;
}

// Without default drawing the event draws the cell itself, with the
// grid's default text when it asks for it: once.
TEST_F(KxDBGridCellPaintTest, EventDrawingTheDefaultTextDrawsItOnce) {
  Open(2);
  G->SetDefaultDrawing(false);
  G->OnDrawColumnCell = [&](TObject*, const TRect& R, Integer DataCol, TColumn* Column, TGridDrawState State) {
    G->DefaultDrawColumnCell(R, DataCol, Column, State);
  };
  auto Asked = PaintCountingNames();
  for (const char* Name : {"P1", "P2"}) EXPECT_EQ(Asked[Name], 1) << Name;
  G->OnDrawColumnCell = nullptr;
}

// The grid draws each data cell whole: when its drawing of a cell starts,
// the framework has not filled the cell (here: with the selected row's
// highlight) before it.
TEST_F(KxDBGridCellPaintTest, TheFrameworkLeavesDataCellsToTheGrid) {
  Open(3);
  G->SetOptions(G->Options() + TDBGridOptions{dgRowSelect, dgAlwaysShowSelection});
  G->SetColor(clWhite);
  G->SetDefaultDrawing(true);
  const TRect R = G->CellRect(G->IndicatorOffset(), G->Row());
  TColor Seen = clNone;
  G->OnGetCellParams = [&](TObject*, TField*, TFont*, TColor&, bool Highlight) {
    if (Highlight && Seen == clNone) Seen = G->Canvas()->GetPixel(R.Right - 3, R.Bottom - 3);
  };
  TBitmap Target(600, 300);
  G->PaintTo(Target.Canvas(), 0, 0);
  G->OnGetCellParams = nullptr;
  EXPECT_EQ(Seen, clWhite);
  EXPECT_EQ(Target.Canvas()->GetPixel(R.Right - 3, R.Bottom - 3), ColorToRGB(clHighlight));
}

// A cell event that switches default drawing off during a paint keeps it off.
TEST_F(KxDBGridCellPaintTest, DefaultDrawingSetByACellEventStays) {
  Open(2);
  G->SetDefaultDrawing(true);
  G->OnDrawColumnCell = [&](TObject*, const TRect&, Integer, TColumn*, TGridDrawState) {
    G->SetDefaultDrawing(false);
  };
  TBitmap Target(600, 300);
  G->PaintTo(Target.Canvas(), 0, 0);
  G->OnDrawColumnCell = nullptr;
  EXPECT_FALSE(G->GetDefaultDrawing());
}

// A text cell shows its text where the canvas's text formatter puts it in
// the cell's margins, whatever its alignment, and a text the formatter lays
// out (a tab, a line break) the way the formatter lays it out.
TEST_F(KxDBGridCellPaintTest, TextCellsShowTheTextWhereTheFormatterPutsIt) {
  struct TCase {
    const char* Text;
    TAlignment Alignment;
  };
  const TCase Cases[] = {
      {"Oslo", taLeftJustify},       {"Oslo", taRightJustify},    {"Oslo", taCenter},
      {"WWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWW", taLeftJustify},        {"WWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWW", taRightJustify},
      {"a\tb", taLeftJustify},        {"top\nbottom", taCenter},
  };
  Open(3);
  G->SetDefaultRowHeight(34);  // room for a second line
  const Integer Col = ColOf("CITY");
  TColumn* Column = G->Columns()->Items(Col - G->IndicatorOffset());
  for (const TCase& Case : Cases) {
    SCOPED_TRACE(String(Case.Text) + " / alignment " + IntToStr(Integer(Case.Alignment)));
    DS->First();
    DS->Next();
    DS->Edit();
    DS->FieldByName("CITY")->SetAsString(Case.Text);
    DS->Post();
    DS->First();
    Column->SetAlignment(Case.Alignment);
    TBitmap Target(600, 300);
    G->PaintTo(Target.Canvas(), 0, 0);
    const TRect R = G->CellRect(Col, 2);
    // The same text through the formatter, on the cell's own background.
    TBitmap Want(600, 300);
    TCanvas* W = Want.Canvas();
    W->Brush()->SetColor(Target.Canvas()->GetPixel(R.Right - 1, R.Bottom - 1));
    W->FillRect(R);
    W->SetFont(Column->Font());
    W->Brush()->SetStyle(bsClear);
    TRect T(R.Left + 2, R.Top + 2, R.Right - 2, R.Bottom);
    String Text = Case.Text;
    TTextFormat Format{tfExpandTabs, tfNoPrefix};
    if (Case.Alignment == taRightJustify) Format.Include(tfRight);
    if (Case.Alignment == taCenter) Format.Include(tfCenter);
    W->TextRect(T, Text, Format);
    Integer Ink = 0, Differ = 0;
    for (Integer Y = R.Top; Y < R.Bottom; ++Y)
      for (Integer X = R.Left; X < R.Right; ++X) {
        const TColor Got = Target.Canvas()->GetPixel(X, Y);
        if (Got != W->GetPixel(X, Y)) ++Differ;
        if (Got != W->GetPixel(R.Right - 1, R.Bottom - 1)) ++Ink;
      }
    EXPECT_GT(Ink, 10) << "the text shows";
    EXPECT_EQ(Differ, 0);
  }
}

}  // namespace
