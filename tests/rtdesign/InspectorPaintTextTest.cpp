// The texts of the inspector's rows as painted: the same pixels as when the
// text layer draws every text the plain way (a fresh clip to each text's
// box), in both looks, for one control and for a hundred, scrolled, with an
// expanded class row, a row in edit and names wider than their column; and a
// text wider than its cell is still cut at the cell's edge.
// KX_INSPECTOR_PAINT_PNG=<folder> writes the frames painted now, to look at
// or to compare with those of another build.
#include <cstdlib>
#include <set>
#include <string>
#include <vector>

#include "Graphics.internal.h"
#include "InspectorControlSupport.h"

namespace insptest::painttext {

namespace {

// Empty when both pictures have the same size and colours; else where and
// how much they differ.
std::string PaintTextDiffer(TBitmap& A, TBitmap& B) {
  if (A.Width() != B.Width() || A.Height() != B.Height()) return "the sizes differ";
  TPixmap PA = A.Pixels(), PB = B.Pixels();
  Integer Differ = 0, FX = 0, FY = 0;
  for (Integer Y = 0; Y < PA.Height; ++Y)
    for (Integer X = 0; X < PA.Width; ++X)
      if ((PA.At(X, Y) & 0xFFFFFF) != (PB.At(X, Y) & 0xFFFFFF) && Differ++ == 0) {
        FX = X;
        FY = Y;
      }
  if (Differ == 0) return "";
  return std::to_string(Differ) + " pixels differ, the first at " + std::to_string(FX) + "," + std::to_string(FY);
}

std::unique_ptr<TBitmap> PaintTextFrame(TKxCustomInspector* I) {
  auto B = std::make_unique<TBitmap>();
  B->SetSize(I->GetWidth(), I->GetHeight());
  I->PaintTo(B->Canvas(), 0, 0);
  return B;
}

TKxCustomInspectorItem* PaintTextShownRow(TKxCustomInspector* I, const String& Name) {
  for (Integer K = 0; K < I->VisibleCount(); ++K)
    if (I->VisibleItems(K)->GetDisplayName() == Name) return I->VisibleItems(K);
  return nullptr;
}

}  // namespace

class InspectorPaintText : public TypedInspectorUiFixture {
 protected:
  // The frame as painted now, against the one painted with the text layer's
  // plain way.
  void ExpectAsPlainTexts(const std::string& Scene) {
    SCOPED_TRACE(Scene);
    Pump();
    TRaster::SetTextShortcuts(false);
    std::unique_ptr<TBitmap> Plain;
    try {
      Plain = PaintTextFrame(Insp);
    } catch (...) {
      TRaster::SetTextShortcuts(true);
      throw;
    }
    TRaster::SetTextShortcuts(true);
    std::unique_ptr<TBitmap> Painted = PaintTextFrame(Insp);
    EXPECT_EQ(PaintTextDiffer(*Painted, *Plain), "");
    if (const char* Out = std::getenv("KX_INSPECTOR_PAINT_PNG")) Painted->SaveToFile(String(Out) + "/" + Scene + ".png");
  }

  void ShowStyle(TKxInspectorStyle Style) {
    Insp->SetStyle(Style);
    Insp->SetInspectObject(Button);
    Pump();
    ASSERT_NE(PaintTextShownRow(Insp, "Font"), nullptr);
  }
};

TEST_F(InspectorPaintText, RowsComeOutAsWithPlainTexts) {
  for (TKxInspectorStyle Style : {isBorland, isDotNet}) {
    const std::string Look = Style == isBorland ? "bevelled" : "flat";
    ShowStyle(Style);
    ExpectAsPlainTexts(Look + "-one-control");
    PaintTextShownRow(Insp, "Font")->SetExpanded(true);
    Pump();
    PickRow("Size");
    ExpectAsPlainTexts(Look + "-class-row-expanded-size-in-edit");
    Insp->SetTopIndex(4);
    ExpectAsPlainTexts(Look + "-scrolled");
    // Names cut by a narrow name column.
    Insp->SetDivider(40);
    ExpectAsPlainTexts(Look + "-narrow-names");
    Insp->SetDivider(120);
    Insp->SetSelectedIndex(-1);
    Insp->SetInspectObject(nullptr);
    Pump();
  }
  // A hundred controls, each its own class row with its properties below.
  std::vector<TControl*> Controls;
  for (Integer K = 0; K < 100; ++K) {
    TControl* C = K % 2 ? static_cast<TControl*>(new TEdit(Form)) : new TCheckBox(Form);
    C->SetName("PaintTextControl" + IntToStr(K));
    Controls.push_back(C);
  }
  Insp->SetStyle(isBorland);
  Insp->BeginUpdate();
  for (TControl* C : Controls) TKxInspectorPropData::New(Insp->GetRoot(), C, tkProperties);
  Insp->EndUpdate();
  Pump();
  ASSERT_GT(Insp->VisibleCount(), 100);
  Insp->SetSelectedIndex(3);
  Insp->SetTopIndex(2);
  ExpectAsPlainTexts("bevelled-hundred-controls-scrolled");
  Insp->SetStyle(isDotNet);
  ExpectAsPlainTexts("flat-hundred-controls-scrolled");
}

// Names wider than a narrow name column: nothing of them reaches the gap
// before the divider, in the row's own colour or in the selection's.
TEST_F(InspectorPaintText, NamesWiderThanTheirCellAreCutAtItsEdge) {
  for (TKxInspectorStyle Style : {isBorland, isDotNet}) {
    SCOPED_TRACE(Style == isBorland ? "bevelled" : "flat");
    ShowStyle(Style);
    Insp->SetDivider(40);
    TKxCustomInspectorItem* Caption = PaintTextShownRow(Insp, "Caption");
    TKxCustomInspectorItem* Help = PaintTextShownRow(Insp, "HelpContext");
    ASSERT_TRUE(Caption && Help);
    Insp->SetSelectedIndex(Insp->VisibleIndex(Help));
    Pump();
    Shoot();
    for (TKxCustomInspectorItem* Row : {Caption, Help}) {
      SCOPED_TRACE(Row->GetDisplayName());
      const TRect N = Row->GetRects(iprName);
      ASSERT_GT(N.Width(), 0);
      ASSERT_GT(N.Height(), 0);
      // The name is drawn: its cell holds the text's colour beside the
      // background's.
      std::set<Cardinal> Inks;
      for (Integer Y = N.Top; Y < N.Bottom; ++Y)
        for (Integer X = N.Left; X < N.Right; ++X) Inks.insert(Pixel(X, Y));
      EXPECT_GE(Inks.size(), 2u);
      // The column just right of the cell keeps one colour over the text's
      // height: no glyph spills into it.
      std::set<Cardinal> Gap;
      for (Integer Y = N.Top; Y < N.Bottom; ++Y) Gap.insert(Pixel(N.Right, Y));
      EXPECT_EQ(Gap.size(), 1u);
    }
    Insp->SetSelectedIndex(-1);
    Insp->SetInspectObject(nullptr);
    Insp->SetDivider(120);
    Pump();
  }
}

}  // namespace insptest::painttext
