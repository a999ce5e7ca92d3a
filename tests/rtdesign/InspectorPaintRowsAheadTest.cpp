// The bevelled look draws every row's separator and divider before the
// first row's texts (the dividers as long lines), and the rows' texts leave
// out filling their boxes again over the view's fill. The pixels must be
// those of each row drawing its own lines and filling its boxes, as a
// painter that paints the rows one by one gets them.
#include <string>
#include <vector>

#include "InspectorControlSupport.h"

namespace insptest::paintrowsahead {

namespace {

// The rows of the view painted one by one after its fill, each as the
// single-row repaint draws it: its own lines, its boxes filled.
class TRowsAheadPlainPainter : public TKxInspectorBorlandPainter {
  VCL_DECLARE_CLASS(TRowsAheadPlainPainter, TKxInspectorBorlandPainter)
 public:
  using TKxInspectorBorlandPainter::TKxInspectorBorlandPainter;
  void Paint() override {
    TRect R = FInspector->ViewRect();
    FCanvas->FillRect(R);
    const Integer Sel = FInspector->GetSelectedIndex();
    bool SelPainted = false;
    for (Integer Row = FInspector->GetTopIndex(); R.Top < R.Bottom && Row < FInspector->VisibleCount(); ++Row) {
      if (Row == Sel) SelPainted = true;
      PaintItem(R, Row);
    }
    if (!SelPainted && Sel >= 0) HideEditor();
  }
};

VCL_CLASS_EX(TRowsAheadPlainPainter, TKxInspectorBorlandPainter, nullptr, (void)0)

std::vector<uint32_t> RowsAheadPixels(TKxCustomInspector* I) {
  TBitmap B;
  B.SetSize(I->GetWidth(), I->GetHeight());
  I->PaintTo(B.Canvas(), 0, 0);
  TPixmap P = B.Pixels();
  return std::vector<uint32_t>(P.Bits, P.Bits + size_t(P.Width) * P.Height);
}

std::string RowsAheadDiffer(const std::vector<uint32_t>& A, const std::vector<uint32_t>& B, Integer Width) {
  if (A.size() != B.size()) return "the sizes differ";
  size_t Differ = 0, First = 0;
  for (size_t K = 0; K < A.size(); ++K)
    if (A[K] != B[K] && Differ++ == 0) First = K;
  if (!Differ) return "";
  return std::to_string(Differ) + " pixels differ, the first at x " + std::to_string(First % size_t(Width)) +
         ", y " + std::to_string(First / size_t(Width));
}

}  // namespace

class InspectorPaintRowsAhead : public TypedInspectorUiFixture {
 protected:
  void SetUp() override {
    TypedInspectorUiFixture::SetUp();
    Insp->SetStyle(isBorland);
    Inspect(Button);
  }
  TKxInspectorBorlandPainter* Look() { return dynamic_cast<TKxInspectorBorlandPainter*>(Insp->GetActivePainter()); }
  // The reference painter's pixels, with the look's settings; the look is
  // put back with them after.
  std::vector<uint32_t> Reference() {
    const bool Ellipsis = Look()->GetDrawNameEndEllipsis();
    const TOnKxInspectorSetItemColors Colors = Look()->OnSetItemColors;
    auto* P = new TRowsAheadPlainPainter(Form);
    P->SetDrawNameEndEllipsis(Ellipsis);
    P->OnSetItemColors = Colors;
    Insp->SetPainter(P);
    Pump();
    std::vector<uint32_t> Px = RowsAheadPixels(Insp);
    Insp->SetPainter(nullptr);
    delete P;
    Look()->SetDrawNameEndEllipsis(Ellipsis);
    Look()->OnSetItemColors = Colors;
    Pump();
    return Px;
  }
  void Expect(const char* Scene) {
    SCOPED_TRACE(Scene);
    ASSERT_NE(Look(), nullptr);
    Pump();
    const std::vector<uint32_t> A = RowsAheadPixels(Insp);
    const std::vector<uint32_t> B = Reference();
    EXPECT_EQ(RowsAheadDiffer(A, B, Insp->GetWidth()), "");
  }

};

TEST_F(InspectorPaintRowsAhead, RowsComeOutAsEachDrawingItsOwnLinesAndBoxes) {
  ASSERT_GT(Insp->VisibleCount(), 10);
  Expect("plain rows");
  Insp->SetSelectedIndex(RowIndex("Caption"));
  Expect("a row selected");
  Insp->SetSelectedIndex(Insp->GetTopIndex());
  Expect("the first row selected");
  Insp->SetSelectedIndex(RowIndex("Caption"));
  Insp->SetFocus();
  Expect("a row selected, focused");
  Row("Font")->SetExpanded(true);
  Pump();
  Expect("a row expanded");
  PickRow("Size");
  Expect("an editor open");
  Insp->SetTopIndex(4);
  Expect("scrolled");
  Insp->SetSelectedIndex(Insp->GetTopIndex() + 1);
  Insp->SetTopIndex(Insp->GetTopIndex() + 2);
  Expect("the selected row scrolled out above");
  Insp->SetTopIndex(0);
  Insp->GetActivePainter()->SetDrawNameEndEllipsis(true);
  Insp->SetDivider(50);
  Expect("names cut with an ellipsis");
  Insp->GetActivePainter()->SetDrawNameEndEllipsis(false);
  Expect("a short divider");
  Insp->SetWidth(90);
  Expect("a narrow view");
  Insp->SetWidth(30);
  Expect("a very narrow view");
}

TEST_F(InspectorPaintRowsAhead, ACompoundRowComesOutAsBefore) {
  static Integer V[3] = {1, 22, 333};
  auto* C = new TKxInspectorCompoundItem(Insp->GetRoot(), nullptr);
  for (Integer I = 0; I < 3; ++I)
    C->AddColumn(TKxInspectorVarData::New(C, String(1, char('A' + I)), TypeInfo<Integer>(), &V[I]));
  Pump();
  ASSERT_GE(Insp->VisibleIndex(C), 0);
  Insp->SetTopIndex(std::max<Integer>(0, Insp->VisibleIndex(C) - 3));
  Expect("a compound row");
  Insp->SetSelectedIndex(Insp->VisibleIndex(C));
  Expect("a compound row selected");
  Insp->SetSelectedIndex(Insp->VisibleIndex(C) - 1);
  Expect("the row above a compound row selected");
  Insp->SetSelectedIndex(-1);
  delete C;
  Pump();
}

TEST_F(InspectorPaintRowsAhead, WhatTheItemColourHandlerDrawsOrSetsReachesTheValueBox) {
  // A handler that draws into the value's box: the box is filled again
  // over it, as before.
  Look()->OnSetItemColors = TOnKxInspectorSetItemColors([](TKxCustomInspectorItem* Item, TCanvas* Canvas) {
    const TColor Saved = Canvas->Brush()->GetColor();
    Canvas->Brush()->SetColor(clRed);
    Canvas->FillRect(Item->GetRects(iprValue));
    Canvas->Brush()->SetColor(Saved);
  });
  Expect("a handler drawing red into the value's box");
  Repaint();
  Shoot();
  for (Integer K = 1; K < 8; ++K) {
    const TRect V = Insp->VisibleItems(K)->GetRects(iprValue);
    if (!V.IsEmpty() && !Insp->VisibleItems(K)->GetMultiline())
      EXPECT_NE(Pixel(V.Left + 100, V.Bottom - 1), Rgb(clRed)) << "row " << K;
  }
  // A handler that sets a brush: the value's box takes it.
  // A row of one line near the top.
  TKxCustomInspectorItem* Target = nullptr;
  for (Integer K = 1; K < 8 && !Target; ++K)
    if (!Insp->VisibleItems(K)->GetMultiline() && !Insp->VisibleItems(K)->IsCategory()) Target = Insp->VisibleItems(K);
  ASSERT_NE(Target, nullptr);
  Look()->OnSetItemColors = TOnKxInspectorSetItemColors([Target](TKxCustomInspectorItem* Item, TCanvas* Canvas) {
    if (Item == Target) Canvas->Brush()->SetColor(clYellow);
  });
  Expect("a handler setting a yellow brush");
  Repaint();
  Shoot();
  const TRect Box = Target->GetRects(iprValue);
  ASSERT_FALSE(Box.IsEmpty());
  // Past the end of the text, within the view.
  EXPECT_EQ(Pixel(Box.Left + 100, Box.Bottom - 1), Rgb(clYellow));
  Look()->OnSetItemColors = nullptr;
}

}  // namespace insptest::paintrowsahead
