// The grid footer: panels following the grid's columns, widths, scrolling,
// values from OnCalculate with display masks, recalculation, fixed columns,
// and a data source freed beneath the footer.
#include "GridTestSupport.h"
#include "KxDBGridFooter.h"

using namespace kx;
using namespace kxtest;
using namespace ctltest;

namespace {

class KxDBGridFooterTest : public GridFixture<> {
 protected:
  void SetUp() override {
    GridFixture::SetUp();
    Foot = new TKxDBGridFooter(F);
    Foot->SetParent(F);
    Foot->SetBounds(0, 300, 600, 20);
  }
  // Build the grid's columns before attaching the footer.
  void Attach() {
    Fill(30);
    ShowFocused();
    G->Columns()->SetState(csCustomized);
    Foot->SetDBGrid(G);
  }
  std::vector<Integer> Widths() {
    std::vector<Integer> W;
    for (Integer I = 0; I < Foot->Panels()->Count(); ++I) W.push_back(Foot->Panels()->Items(I)->GetWidth());
    return W;
  }
  String TextOf(const String& Field) {
    // Panel 0 is the indicator's; panels follow the visible columns.
    Integer P = 1;
    for (Integer I = G->LeftCol() - 1; I < G->Columns()->Count(); ++I, ++P)
      if (G->Columns()->Items(I)->FieldName() == Field) return Foot->Panels()->Items(P)->GetText();
    return "<none>";
  }
  TKxDBGridFooter* Foot = nullptr;
};

TEST_F(KxDBGridFooterTest, PanelsFollowTheColumnsWidthsAndScrolling) {
  Attach();
  EXPECT_EQ(Foot->DataSource(), Source.get());
  std::vector<Integer> W = Widths();
  ASSERT_GE(W.size(), 3u);
  EXPECT_EQ(W[0], 11 + 1) << "indicator plus the line width";
  EXPECT_EQ(W[1], G->Columns()->Items(0)->Width() + 1);
  EXPECT_EQ(W.back(), 1);
  // A column width change reaches the footer through the layout link.
  G->Columns()->Items(1)->SetWidth(133);
  EXPECT_EQ(Widths()[2], 134);
  // A hidden column has no panel.
  Foot->SetIgnoreHorzScrolling(true);
  EXPECT_EQ(Widths().size(), size_t(G->Columns()->Count() + 2));
  G->Columns()->Items(1)->SetVisible(false);
  EXPECT_EQ(Widths().size(), size_t(G->Columns()->Count() + 1));
  G->Columns()->Items(1)->SetVisible(true);
  Foot->SetIgnoreHorzScrolling(false);
  // Scrolling right shifts the panels, unless IgnoreHorzScrolling.
  G->SetLeftCol(3);
  EXPECT_EQ(Widths()[1], G->Columns()->Items(2)->Width() + 1);
  Foot->SetIgnoreHorzScrolling(true);
  EXPECT_EQ(Widths()[1], G->Columns()->Items(0)->Width() + 1);
  // IgnoreResizing: footer columns are WidthIfIgnore wide, the others 0.
  Foot->SetIgnoreHorzScrolling(false);
  G->SetLeftCol(1);
  TFooterColumn* FC = Foot->Columns()->Add();
  FC->SetFieldName("NAME");
  FC->SetWidthIfIgnore(70);
  Foot->SetIgnoreResizing(true);
  W = Widths();
  EXPECT_EQ(W[1], 0 + 1);   // ID
  EXPECT_EQ(W[2], 70 + 1);  // NAME
  // A data source set while a grid is assigned is replaced by the grid's.
  TDataSource Other(nullptr);
  Foot->SetDataSource(&Other);
  EXPECT_EQ(Foot->DataSource(), Source.get());
  // The grid going away leaves a footer without panels.
  delete G;
  G = nullptr;
  EXPECT_EQ(Foot->DBGrid(), nullptr);
  EXPECT_EQ(Foot->Panels()->Count(), 0);
}

TEST_F(KxDBGridFooterTest, ValuesAreCalculatedFormattedAndRecalculatedOnDataChanges) {
  Integer Calcs = 0;
  Foot->OnCalculate = [&](TObject*, const String& Field, Variant& V) {
    ++Calcs;
    if (Field == "AMOUNT") V = 3.14159;
    else if (Field == "QTY") V = 42;
    else if (Field == "ID") V = Integer(DS->RecordCount());
  };
  struct Case {
    const char* Field;
    const char* Mask;
    const char* Shown;
  } Cases[] = {
      {"AMOUNT", "%.2f", "3.14"},
      {"QTY", "%d", "42"},
      {"QTY", "%.2f", "42"},  // a mask that does not fit shows the value as it is
      {"AMOUNT", "", "3.14159"},
  };
  for (const Case& C : Cases) {
    SCOPED_TRACE(String(C.Field) + " " + C.Mask);
    Foot->Columns()->Clear();
    TFooterColumn* FC = Foot->Columns()->Add();
    FC->SetFieldName(C.Field);
    FC->SetDisplayMask(C.Mask);
    if (!DS->Active()) Attach();
    Foot->ReCalc();
    EXPECT_EQ(TextOf(C.Field), C.Shown);
  }
  Foot->Columns()->Clear();
  TFooterColumn* Count = Foot->Columns()->Add();
  Count->SetFieldName("ID");
  Count->SetAlignment(taRightJustify);
  Foot->OnDisplayText = [](TObject*, TFooterColumn*, const Variant& V, String& Text) { Text = "n=" + Text; };
  Foot->ReCalc();
  EXPECT_EQ(TextOf("ID"), "n=30");
  EXPECT_EQ(Foot->Panels()->Items(1)->GetAlignment(), taRightJustify);
  // Moving does not recalculate; posting does.
  const Integer Before = Calcs;
  DS->Next();
  DS->Next();
  EXPECT_EQ(Calcs, Before);
  DS->Append();
  DS->FieldByName("ID")->SetAsInteger(99);
  DS->Post();
  EXPECT_GT(Calcs, Before);
  EXPECT_EQ(TextOf("ID"), "n=31");
  // A new field name forgets the value.
  Count->SetFieldName("CITY");
  EXPECT_TRUE(VarIsNull(Count->Value));
}

TEST_F(KxDBGridFooterTest, ANullValueShowsNothingAndIsAskedForAgainWhenDrawn) {
  Attach();
  TFooterColumn* FC = Foot->Columns()->Add();
  FC->SetFieldName("AMOUNT");
  FC->SetDisplayMask("%.2f");
  bool Known = false;
  Integer Asked = 0;
  // Nothing to total yet: the handler leaves the value Null.
  Foot->OnCalculate = [&](TObject*, const String&, Variant& V) {
    ++Asked;
    if (Known) V = 2.5;
  };
  bool ShownNull = false;
  Foot->OnDisplayText = [&](TObject*, TFooterColumn*, const Variant& V, String&) { ShownNull = VarIsNull(V); };
  Foot->ReCalc();
  EXPECT_EQ(TextOf("AMOUNT"), "");
  EXPECT_TRUE(ShownNull);
  EXPECT_TRUE(VarIsNull(FC->Value));
  // Drawing asks again for a Null value, but keeps the answer to itself.
  Known = true;
  Asked = 0;
  Foot->DrawPanels();
  EXPECT_EQ(Asked, 1);
  EXPECT_EQ(TextOf("AMOUNT"), "2.50");
  EXPECT_FALSE(ShownNull);
  EXPECT_TRUE(VarIsNull(FC->Value));
}

TEST_F(KxDBGridFooterTest, AssignCopiesThePublishedValues) {
  TFooterColumns Other(nullptr);
  TFooterColumn* A = Other.Add();
  A->SetFieldName("NAME");
  A->SetDisplayMask("%d");
  A->SetWidthIfIgnore(12);
  A->SetBevel(pbRaised);
  A->Value = 5;
  Foot->SetColumns(&Other);
  ASSERT_EQ(Foot->Columns()->Count(), 1);
  TFooterColumn* B = Foot->Columns()->Items(0);
  EXPECT_EQ(B->GetFieldName(), "NAME");
  EXPECT_EQ(B->GetDisplayMask(), "%d");
  EXPECT_EQ(B->GetWidthIfIgnore(), 12);
  EXPECT_EQ(B->GetBevel(), pbRaised);
  EXPECT_TRUE(VarIsNull(B->Value));
  EXPECT_EQ(B->GetDisplayName(), "NAME");
}

}  // namespace

namespace {

TEST_F(KxDBGridFooterTest, RenderedFooterLinesUpWithTheColumns) {
  Foot->OnCalculate = [](TObject*, const String& Field, Variant& V) {
    if (Field == "ID") V = 888;
  };
  Foot->Columns()->Add()->SetFieldName("ID");
  Attach();
  Foot->ReCalc();
  Pump();
  auto Img = F->GetFormImage();
  TCanvas* C = Img->Canvas();
  // Panel 1 (ID) starts where the grid's first data column starts.
  TRect Cell = G->CellRect(1, 0);
  const Integer GridX = F->ScreenToClient(G->ClientToScreen(TPoint(Cell.Left, 0))).X;
  TRect P = Foot->PanelRect(1);
  const Integer FootX = F->ScreenToClient(Foot->ClientToScreen(TPoint(P.Left, 0))).X;
  EXPECT_NEAR(FootX, GridX, 2);
  // Its text is drawn inside the panel (dark pixels), the next panel is blank.
  auto Dark = [&](const TRect& R) {
    Integer N = 0;
    for (Integer X = R.Left + 2; X < R.Right - 2; ++X)
      for (Integer Y = R.Top + 2; Y < R.Bottom - 2; ++Y) {
        TPoint Q = F->ScreenToClient(Foot->ClientToScreen(TPoint(X, Y)));
        const Cardinal Px = Cardinal(C->GetPixel(Q.X, Q.Y));
        if ((Px & 0xFF) < 0x60 && ((Px >> 8) & 0xFF) < 0x60 && ((Px >> 16) & 0xFF) < 0x60) ++N;
      }
    return N;
  };
  EXPECT_GT(Dark(P), 5);
  EXPECT_EQ(Dark(Foot->PanelRect(2)), 0);
}

TEST_F(KxDBGridFooterTest, FixedColumnsKeepTheirPanelsWhileTheGridScrolls) {
  auto WidthOf = [&](const String& FieldName) { return G->Columns()->Items(ColOf(FieldName) - 1)->Width() + 1; };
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
  EXPECT_EQ(W.size(), size_t(G->Columns()->Count() + 2));
}

TEST_F(KxDBGridFooterTest, TheDataSourceFreedUnderTheFooter) {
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
  Source.reset();
  EXPECT_EQ(Foot->DataSource(), nullptr);
  Foot->ReCalc();
  EXPECT_TRUE(VarIsNull(Foot->Columns()->Items(0)->Value)) << "no data: nothing calculated";
  G->Columns()->Items(0)->SetWidth(90);  // a layout change still redraws safely
  EXPECT_GE(Foot->Panels()->Count(), 2);
}

}  // namespace
