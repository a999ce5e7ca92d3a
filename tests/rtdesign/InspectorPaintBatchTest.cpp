// The inspector's rows painted with their texts gathered into few glyph
// calls: the same pixels as when every text is drawn at once, in both looks,
// for one control and for a hundred, selected, scrolled, expanded, with
// names cut by an ellipsis and a narrow view, painted into a bitmap and
// painted by the window and presented.
#include <string>
#include <vector>

#include "Graphics.internal.h"
#include "InspectorControlSupport.h"

namespace insptest::paintbatch {

namespace {

std::vector<uint32_t> PaintBatchPixels(TKxCustomInspector* I) {
  TBitmap B;
  B.SetSize(I->GetWidth(), I->GetHeight());
  I->PaintTo(B.Canvas(), 0, 0);
  TPixmap P = B.Pixels();
  return std::vector<uint32_t>(P.Bits, P.Bits + size_t(P.Width) * P.Height);
}

std::string PaintBatchDiffer(const std::vector<uint32_t>& A, const std::vector<uint32_t>& B) {
  if (A.size() != B.size()) return "the sizes differ";
  size_t Differ = 0, First = 0;
  for (size_t K = 0; K < A.size(); ++K)
    if (A[K] != B[K] && Differ++ == 0) First = K;
  return Differ ? std::to_string(Differ) + " pixels differ, the first at offset " + std::to_string(First) : "";
}

}  // namespace

class InspectorPaintBatch : public TypedInspectorUiFixture {
 protected:
  // The frame painted into a bitmap and the window as presented, each with
  // texts gathered against each with every text drawn at once.
  void ExpectSameGathered(const std::string& Scene) {
    SCOPED_TRACE(Scene);
    Pump();
    std::vector<uint32_t> Frame[2], Window[2];
    for (bool Gathered : {false, true}) {
      TRaster::SetDeferredText(Gathered);
      Frame[Gathered] = PaintBatchPixels(Insp);
      Repaint();
      Shoot();
      TPixmap P = Shot->Pixels();
      Window[Gathered].assign(P.Bits, P.Bits + size_t(P.Width) * P.Height);
    }
    TRaster::SetDeferredText(true);
    EXPECT_EQ(PaintBatchDiffer(Frame[true], Frame[false]), "");
    EXPECT_EQ(PaintBatchDiffer(Window[true], Window[false]), "");
  }
  void TearDown() override {
    TRaster::SetDeferredText(true);
    TypedInspectorUiFixture::TearDown();
  }
};

TEST_F(InspectorPaintBatch, RowsComeOutAsWithEveryTextDrawnAtOnce) {
  for (TKxInspectorStyle Style : {isBorland, isDotNet}) {
    const std::string Look = Style == isBorland ? "bevelled" : "flat";
    Insp->SetStyle(Style);
    Insp->SetInspectObject(Button);
    Pump();
    ExpectSameGathered(Look + " one control");
    Insp->SetSelectedIndex(RowIndex("Caption"));
    ExpectSameGathered(Look + " selected row");
    Row("Font")->SetExpanded(true);
    Pump();
    PickRow("Size");
    ExpectSameGathered(Look + " class row expanded, size in edit");
    Insp->SetTopIndex(4);
    ExpectSameGathered(Look + " scrolled");
    Insp->GetActivePainter()->SetDrawNameEndEllipsis(true);
    Insp->SetDivider(50);
    ExpectSameGathered(Look + " names ended by an ellipsis");
    Insp->GetActivePainter()->SetDrawNameEndEllipsis(false);
    Insp->SetWidth(90);
    ExpectSameGathered(Look + " narrow view");
    Insp->SetWidth(300);
    Insp->SetDivider(120);
    Insp->SetSelectedIndex(-1);
    Insp->SetInspectObject(nullptr);
    Pump();
  }
  std::vector<TControl*> Controls;
  for (Integer K = 0; K < 100; ++K) {
    TControl* C = K % 2 ? static_cast<TControl*>(new TEdit(Form)) : new TCheckBox(Form);
    C->SetName("PaintBatchControl" + IntToStr(K));
    Controls.push_back(C);
  }
  Insp->BeginUpdate();
  for (TControl* C : Controls) TKxInspectorPropData::New(Insp->GetRoot(), C, tkProperties);
  Insp->EndUpdate();
  Pump();
  ASSERT_GT(Insp->VisibleCount(), 100);
  for (TKxInspectorStyle Style : {isBorland, isDotNet}) {
    Insp->SetStyle(Style);
    Insp->SetSelectedIndex(3);
    Insp->SetTopIndex(2);
    ExpectSameGathered(std::string(Style == isBorland ? "bevelled" : "flat") + " hundred controls, scrolled");
  }
}

}  // namespace insptest::paintbatch
