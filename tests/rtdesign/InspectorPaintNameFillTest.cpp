// The flat look fills a row's name area and the item draws its name there
// without filling its box a second time: the pixels are those of the item
// filling its box itself, and an overriding DrawName that draws first or
// changes the brush still gets its box filled.
#include <string>
#include <vector>

#include "InspectorControlSupport.h"

namespace insptest::paintnamefill {

namespace {

// What the rows' DrawName does before the inherited one.
enum TNameFillMode { nfPlain, nfDrawNothingFirst, nfRedBoxFirst, nfYellowBrush };
TNameFillMode NameFillMode = nfPlain;

class TNameFillItem : public TTextItem {
  VCL_DECLARE_CLASS(TNameFillItem, TTextItem)
 public:
  using TTextItem::TTextItem;
  void DrawName(TCanvas* ACanvas) override {
    const TRect Box = GetRects(iprName);
    switch (NameFillMode) {
      case nfPlain: break;
      case nfDrawNothingFirst:
        // A drawing call that changes no pixel: the inherited DrawName
        // then fills its box itself, as before the look vouched for it.
        ACanvas->FillRect(TRect());
        break;
      case nfRedBoxFirst: {
        const TColor Saved = ACanvas->Brush()->GetColor();
        ACanvas->Brush()->SetColor(clRed);
        ACanvas->FillRect(Box);
        ACanvas->Brush()->SetColor(Saved);
        break;
      }
      case nfYellowBrush: ACanvas->Brush()->SetColor(clYellow); break;
    }
    TTextItem::DrawName(ACanvas);
  }
};

VCL_CLASS_EX(TNameFillItem, TTextItem, nullptr, (void)0)

const bool NameFillRegistered = [] {
  RegisterInspectorItemClass(TNameFillItem::StaticClass(), [](TKxCustomInspectorItem* P, TKxCustomInspectorData* D)
                                                               -> TKxCustomInspectorItem* { return new TNameFillItem(P, D); });
  return true;
}();

std::vector<uint32_t> NameFillPixels(TKxCustomInspector* I) {
  TBitmap B;
  B.SetSize(I->GetWidth(), I->GetHeight());
  I->PaintTo(B.Canvas(), 0, 0);
  TPixmap P = B.Pixels();
  return std::vector<uint32_t>(P.Bits, P.Bits + size_t(P.Width) * P.Height);
}

std::string NameFillDiffer(const std::vector<uint32_t>& A, const std::vector<uint32_t>& B) {
  if (A.size() != B.size()) return "the sizes differ";
  size_t Differ = 0, First = 0;
  for (size_t K = 0; K < A.size(); ++K)
    if (A[K] != B[K] && Differ++ == 0) First = K;
  return Differ ? std::to_string(Differ) + " pixels differ, the first at offset " + std::to_string(First) : "";
}

}  // namespace

class InspectorPaintNameFill : public InspectorUiFixture {
 protected:
  void SetUp() override {
    InspectorUiFixture::SetUp();
    (void)NameFillRegistered;
    NameFillMode = nfPlain;
    Insp->BeforeItemCreate = TInspectorItemBeforeCreateEvent(
        [](TObject*, TKxCustomInspectorData*, TClass& C) { C = TNameFillItem::StaticClass(); });
    Insp->SetStyle(isDotNet);
    Insp->SetHeight(300);
    Insp->SetDivider(120);
    Inspect(Button);
  }
  void TearDown() override {
    NameFillMode = nfPlain;
    InspectorUiFixture::TearDown();
  }
  std::vector<uint32_t> PaintIn(TNameFillMode Mode) {
    NameFillMode = Mode;
    std::vector<uint32_t> P = NameFillPixels(Insp);
    NameFillMode = nfPlain;
    return P;
  }
};

TEST_F(InspectorPaintNameFill, NamesOnTheFilledAreaComeOutAsWithTheirBoxesFilled) {
  ASSERT_GT(Insp->VisibleCount(), 5);
  struct Scene {
    const char* Name;
    Integer Selected, Top, Width, Divider;
    bool Focus;
  };
  const Scene Scenes[] = {
      {"plain rows", -1, 0, 300, 120, false},
      {"a row selected", 2, 0, 300, 120, false},
      {"a row selected, focused", 2, 0, 300, 120, true},
      {"scrolled", 3, 2, 300, 120, true},
      {"names cut at a short divider", -1, 0, 300, 40, false},
      {"narrow view", 1, 0, 60, 120, false},
  };
  for (const Scene& S : Scenes) {
    SCOPED_TRACE(S.Name);
    Insp->SetWidth(S.Width);
    Insp->SetDivider(S.Divider);
    Insp->SetSelectedIndex(S.Selected);
    Insp->SetTopIndex(S.Top);
    if (S.Focus) Insp->SetFocus();
    Pump();
    EXPECT_EQ(NameFillDiffer(PaintIn(nfPlain), PaintIn(nfDrawNothingFirst)), "");
    // The red the override put in the box is covered by the box's fill.
    EXPECT_EQ(NameFillDiffer(PaintIn(nfPlain), PaintIn(nfRedBoxFirst)), "");
  }
}

TEST_F(InspectorPaintNameFill, ABrushChangedBeforeTheNameFillsItsBox) {
  Insp->SetSelectedIndex(-1);
  Pump();
  NameFillMode = nfYellowBrush;
  Insp->Invalidate();
  Shoot();
  NameFillMode = nfPlain;
  const Integer Row = RowIndex("Caption");
  const TRect Box = Insp->VisibleItems(Row)->GetRects(iprName);
  ASSERT_FALSE(Box.IsEmpty());
  // The last pixel of the box lies past the name's text.
  EXPECT_EQ(Pixel(Box.Right - 1, Box.Bottom - 1), Rgb(clYellow));
  EXPECT_NE(Pixel(Box.Left - 1, Box.Top), Rgb(clYellow)) << "the area outside the box keeps the look's colour";
}

}  // namespace insptest::paintnamefill
