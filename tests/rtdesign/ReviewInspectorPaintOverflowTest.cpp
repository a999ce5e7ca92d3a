// The bevelled look's paint draws every row's lines before the first row's
// texts and draws texts without filling their boxes where nothing was drawn
// in the row since the view's fill. What users draw from their handlers, on
// their own rows or past them, and watches they keep on the canvas, must
// come out as when each row draws its own lines and fills its boxes.
#include <functional>
#include <string>
#include <vector>

#include "InspectorControlSupport.h"

namespace insptest::reviewpaintoverflow {

namespace {

// Each row paints its own lines and fills its boxes, one after the other.
class TReviewOverflowRowPainter : public TKxInspectorBorlandPainter {
  VCL_DECLARE_CLASS(TReviewOverflowRowPainter, TKxInspectorBorlandPainter)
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

VCL_CLASS_EX(TReviewOverflowRowPainter, TKxInspectorBorlandPainter, nullptr, (void)0)

// A look of a user's: each row tinted yellow before the look draws it.
class TReviewOverflowTintPainter : public TKxInspectorBorlandPainter {
  VCL_DECLARE_CLASS(TReviewOverflowTintPainter, TKxInspectorBorlandPainter)
 public:
  using TKxInspectorBorlandPainter::TKxInspectorBorlandPainter;

 protected:
  void DoPaint() override {
    const TColor Saved = FCanvas->Brush()->GetColor();
    FCanvas->Brush()->SetColor(clYellow);
    FCanvas->FillRect(GetRects(iprItem));
    FCanvas->Brush()->SetColor(Saved);
    TKxInspectorBorlandPainter::DoPaint();
  }
};

VCL_CLASS_EX(TReviewOverflowTintPainter, TKxInspectorBorlandPainter, nullptr, (void)0)

// The same look, its rows painted one by one.
class TReviewOverflowTintRowPainter : public TReviewOverflowTintPainter {
  VCL_DECLARE_CLASS(TReviewOverflowTintRowPainter, TReviewOverflowTintPainter)
 public:
  using TReviewOverflowTintPainter::TReviewOverflowTintPainter;
  void Paint() override {
    TRect R = FInspector->ViewRect();
    FCanvas->FillRect(R);
    for (Integer Row = FInspector->GetTopIndex(); R.Top < R.Bottom && Row < FInspector->VisibleCount(); ++Row)
      PaintItem(R, Row);
  }
};

VCL_CLASS_EX(TReviewOverflowTintRowPainter, TReviewOverflowTintPainter, nullptr, (void)0)

// The flat look, its rows painted one by one.
class TReviewOverflowFlatRowPainter : public TKxInspectorDotNETPainter {
  VCL_DECLARE_CLASS(TReviewOverflowFlatRowPainter, TKxInspectorDotNETPainter)
 public:
  using TKxInspectorDotNETPainter::TKxInspectorDotNETPainter;
  void Paint() override {
    TRect R = FInspector->ViewRect();
    FCanvas->FillRect(R);
    for (Integer Row = FInspector->GetTopIndex(); R.Top < R.Bottom && Row < FInspector->VisibleCount(); ++Row)
      PaintItem(R, Row);
  }
};

VCL_CLASS_EX(TReviewOverflowFlatRowPainter, TKxInspectorDotNETPainter, nullptr, (void)0)

std::vector<uint32_t> ReviewOverflowPixels(TKxCustomInspector* I, TNotifyEvent Watch = nullptr) {
  TBitmap B;
  B.SetSize(I->GetWidth(), I->GetHeight());
  B.Canvas()->OnChanging = Watch;
  I->PaintTo(B.Canvas(), 0, 0);
  TPixmap P = B.Pixels();
  return std::vector<uint32_t>(P.Bits, P.Bits + size_t(P.Width) * P.Height);
}

std::string ReviewOverflowDiffer(const std::vector<uint32_t>& A, const std::vector<uint32_t>& B, Integer Width) {
  if (A.size() != B.size()) return "the sizes differ";
  size_t Differ = 0, First = 0;
  for (size_t K = 0; K < A.size(); ++K)
    if (A[K] != B[K] && Differ++ == 0) First = K;
  if (!Differ) return "";
  return std::to_string(Differ) + " pixels differ, the first at x " + std::to_string(First % size_t(Width)) +
         ", y " + std::to_string(First / size_t(Width));
}

}  // namespace

class ReviewInspectorPaintOverflow : public TypedInspectorUiFixture {
 protected:
  void SetUp() override {
    TypedInspectorUiFixture::SetUp();
    Insp->SetStyle(isBorland);
    Inspect(Button);
  }
  TKxInspectorBorlandPainter* Look() { return dynamic_cast<TKxInspectorBorlandPainter*>(Insp->GetActivePainter()); }
  std::vector<uint32_t> Reference() {
    const TOnKxInspectorSetItemColors Colors = Look()->OnSetItemColors;
    auto* P = new TReviewOverflowRowPainter(Form);
    P->OnSetItemColors = Colors;
    Insp->SetPainter(P);
    Pump();
    std::vector<uint32_t> Px = ReviewOverflowPixels(Insp);
    Insp->SetPainter(nullptr);
    delete P;
    Look()->OnSetItemColors = Colors;
    Pump();
    return Px;
  }
  void Expect(const char* Scene) {
    SCOPED_TRACE(Scene);
    ASSERT_NE(Look(), nullptr);
    Pump();
    const std::vector<uint32_t> A = ReviewOverflowPixels(Insp);
    const std::vector<uint32_t> B = Reference();
    EXPECT_EQ(ReviewOverflowDiffer(A, B, Insp->GetWidth()), "");
  }
  // Gives the row a height of its own: the item height and Factor steps of 7.
  void Resize(TKxCustomInspectorItem* Item, Integer Factor) {
    Item->GetRowSizing()->SetMinHeight(irsItemHeight);
    Item->GetRowSizing()->SetSizingFactor(7);
    Item->SetHeightFactor(Factor);
  }
  // A row of one line, not a category, from row From on.
  Integer PlainRow(Integer From) {
    for (Integer K = From; K < Insp->VisibleCount(); ++K)
      if (!Insp->VisibleItems(K)->GetMultiline() && !Insp->VisibleItems(K)->IsCategory()) return K;
    return -1;
  }
};

TEST_F(ReviewInspectorPaintOverflow, WhatAHandlerDrawsPastItsRowIsCoveredAsBefore) {
  // The handler of one row paints a red band over the whole next row and
  // leaves the brush red.
  const Integer K = PlainRow(2);
  ASSERT_GE(K, 0);
  TKxCustomInspectorItem* Target = Insp->VisibleItems(K);
  Look()->OnSetItemColors = TOnKxInspectorSetItemColors([Target](TKxCustomInspectorItem* Item, TCanvas* Canvas) {
    if (Item != Target) return;
    TRect R = Item->GetRects(iprItem);
    const Integer H = R.Height() + 1;
    R.Top += H;
    R.Bottom += H + 1;
    Canvas->Brush()->SetColor(clRed);
    Canvas->FillRect(R);
  });
  Expect("a row's handler painting over the next row");
  Insp->SetSelectedIndex(K);
  Expect("the selected row's handler painting over the next row");
  Insp->SetSelectedIndex(K + 1);
  Expect("a row's handler painting over the selected row");
  // A handler that measures the fonts while the rows are drawn.
  Look()->OnSetItemColors = TOnKxInspectorSetItemColors([this](TKxCustomInspectorItem*, TCanvas*) {
    EXPECT_GT(Insp->GetNameHeight(), 0);
    EXPECT_GT(Insp->GetValueHeight(), 0);
  });
  Expect("a handler measuring the fonts");
  Look()->OnSetItemColors = nullptr;
}

TEST_F(ReviewInspectorPaintOverflow, TheFlatLookCoversAHandlersDrawingPastItsRow) {
  Insp->SetStyle(isDotNet);
  auto* Flat = dynamic_cast<TKxInspectorDotNETPainter*>(Insp->GetActivePainter());
  ASSERT_NE(Flat, nullptr);
  TKxCustomInspectorItem* Target = Insp->VisibleItems(PlainRow(2));
  const TOnKxInspectorSetItemColors Over([Target](TKxCustomInspectorItem* Item, TCanvas* Canvas) {
    if (Item != Target) return;
    TRect R = Item->GetRects(iprItem);
    R.Top = R.Bottom;
    R.Bottom += 2 * (Item->GetHeight() + 1);
    Canvas->Brush()->SetColor(clRed);
    Canvas->FillRect(R);
  });
  Flat->OnSetItemColors = Over;
  Pump();
  const std::vector<uint32_t> A = ReviewOverflowPixels(Insp);
  auto* P = new TReviewOverflowFlatRowPainter(Form);
  P->OnSetItemColors = Over;
  Insp->SetPainter(P);
  Pump();
  const std::vector<uint32_t> B = ReviewOverflowPixels(Insp);
  Insp->SetPainter(nullptr);
  delete P;
  EXPECT_EQ(ReviewOverflowDiffer(A, B, Insp->GetWidth()), "");
}

TEST_F(ReviewInspectorPaintOverflow, RowsOfTheirOwnHeights) {
  const Integer K = PlainRow(2);
  ASSERT_GE(K, 0);
  Resize(Insp->VisibleItems(K), 3);
  Pump();
  ASSERT_EQ(Insp->VisibleItems(K)->GetHeight(), Insp->GetItemHeight() + 21);
  Expect("a tall row");
  Insp->SetSelectedIndex(K);
  Expect("a tall row selected");
  Insp->SetSelectedIndex(K - 1);
  Expect("the row above a tall row selected");
  Insp->SetSelectedIndex(-1);
  // A handler that makes a later row taller while the rows are drawn: each
  // painter starts from the row's old height.
  TKxCustomInspectorItem* Target = Insp->VisibleItems(K);
  TKxCustomInspectorItem* Later = Insp->VisibleItems(K + 2);
  Resize(Later, 1);
  Look()->OnSetItemColors = TOnKxInspectorSetItemColors([Target, Later](TKxCustomInspectorItem* Item, TCanvas*) {
    if (Item == Target) Later->SetHeightFactor(4);
  });
  Pump();
  ASSERT_EQ(Later->GetHeight(), Insp->GetItemHeight() + 28);
  Later->SetHeightFactor(1);
  const std::vector<uint32_t> A = ReviewOverflowPixels(Insp);
  auto* P = new TReviewOverflowRowPainter(Form);
  P->OnSetItemColors = Look()->OnSetItemColors;
  Insp->SetPainter(P);
  Pump();
  Later->SetHeightFactor(1);
  const std::vector<uint32_t> B = ReviewOverflowPixels(Insp);
  Insp->SetPainter(nullptr);
  delete P;
  Look()->OnSetItemColors = nullptr;
  EXPECT_EQ(ReviewOverflowDiffer(A, B, Insp->GetWidth()), "");
}

TEST_F(ReviewInspectorPaintOverflow, ALookOfTheUsersThatDrawsBeforeTheRow) {
  auto* A = new TReviewOverflowTintPainter(Form);
  Insp->SetPainter(A);
  Pump();
  const std::vector<uint32_t> Ours = ReviewOverflowPixels(Insp);
  Insp->SetPainter(nullptr);
  delete A;
  auto* B = new TReviewOverflowTintRowPainter(Form);
  Insp->SetPainter(B);
  Pump();
  const std::vector<uint32_t> Theirs = ReviewOverflowPixels(Insp);
  Insp->SetPainter(nullptr);
  delete B;
  EXPECT_EQ(ReviewOverflowDiffer(Ours, Theirs, Insp->GetWidth()), "");
}

TEST_F(ReviewInspectorPaintOverflow, ItemsChangedFromAHandlerWhileTheRowsAreDrawn) {
  // A handler that changes the rows while they are drawn: the rows after
  // it come out as when each row paints alone, from the same start.
  const Integer K = PlainRow(2);
  ASSERT_GE(K, 0);
  TKxCustomInspectorItem* Target = Insp->VisibleItems(K);
  struct TChange {
    const char* Scene;
    std::function<void()> Before, During;
  };
  TKxCustomInspectorItem* Font = Row("Font");
  const TChange Changes[] = {
      {"a category collapsed", [&] { Font->SetExpanded(true); }, [&] { Font->SetExpanded(false); }},
      {"a category expanded", [&] { Font->SetExpanded(false); }, [&] { Font->SetExpanded(true); }},
      {"the selection moved down", [&] { Insp->SetSelectedIndex(K + 4); },
       [&] { Insp->SetSelectedIndex(K + 1); }},
      {"the selection taken off", [&] { Insp->SetSelectedIndex(K + 2); }, [&] { Insp->SetSelectedIndex(-1); }},
  };
  for (const TChange& C : Changes) {
    SCOPED_TRACE(C.Scene);
    std::vector<uint32_t> Px[2];
    for (Integer Side = 0; Side < 2; ++Side) {
      TKxInspectorBorlandPainter* Ref = Side ? new TReviewOverflowRowPainter(Form) : nullptr;
      Insp->SetPainter(Ref);
      C.Before();
      Pump();
      Look()->OnSetItemColors = TOnKxInspectorSetItemColors([&](TKxCustomInspectorItem* Item, TCanvas*) {
        if (Item == Target) C.During();
      });
      Px[Side] = ReviewOverflowPixels(Insp);
      Look()->OnSetItemColors = nullptr;
      Insp->SetPainter(nullptr);
      delete Ref;
    }
    EXPECT_EQ(ReviewOverflowDiffer(Px[0], Px[1], Insp->GetWidth()), "");
  }
  Insp->SetSelectedIndex(-1);
  Expect("after the rows changed");
}

TEST_F(ReviewInspectorPaintOverflow, TheCanvasWatchOfTheUserIsCalledAndKept) {
  struct TCount {
    Integer Calls = 0;
  };
  auto Count = std::make_shared<TCount>();
  TCanvas* C = Insp->Canvas();
  const TNotifyEvent Mine([Count](TObject*) { ++Count->Calls; });
  C->OnChanging = Mine;
  Insp->SetSelectedIndex(PlainRow(2));
  ReviewOverflowPixels(Insp);
  EXPECT_GT(Count->Calls, 10);
  EXPECT_TRUE(C->OnChanging == Mine);
  // A watch that takes itself off at its first call stays off.
  Count->Calls = 0;
  C->OnChanging = TNotifyEvent([Count, C](TObject*) {
    ++Count->Calls;
    C->OnChanging = nullptr;
  });
  ReviewOverflowPixels(Insp);
  EXPECT_EQ(Count->Calls, 1);
  EXPECT_FALSE(C->OnChanging.Assigned());
  // A watch that raises in the middle of the rows: the paint's own watches
  // are not left on the canvas, and the next paint comes out as before.
  const std::vector<uint32_t> Before = ReviewOverflowPixels(Insp);
  for (Integer Stop : {3, 20, 40, 60}) {
    SCOPED_TRACE(Stop);
    Integer Seen = 0;
    const TNotifyEvent Raising([&Seen, Stop](TObject*) {
      if (++Seen == Stop) throw Exception("stop");
    });
    C->OnChanging = Raising;
    EXPECT_THROW(ReviewOverflowPixels(Insp), Exception);
    EXPECT_TRUE(C->OnChanging == Raising);
    C->OnChanging = nullptr;
    EXPECT_EQ(ReviewOverflowDiffer(ReviewOverflowPixels(Insp), Before, Insp->GetWidth()), "");
  }
}

}  // namespace insptest::reviewpaintoverflow
