// How often the data grid draws each data cell in one paint, and what the
// cell drawing events see of DefaultDrawing.
#include <gtest/gtest.h>

#include "GridTestSupport.h"

namespace {

using namespace kxtest;

class KxDBGridCellPaintTest : public GridFixture<> {
 protected:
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
  Fill(3);
  G->SetDataSource(Source.get());
  G->HandleNeeded();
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
  Fill(2);
  G->SetDataSource(Source.get());
  G->HandleNeeded();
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

}  // namespace
