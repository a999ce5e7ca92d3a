// A form with an open lookup combo and a data tree view, rendered and
// checked at the pixels that tell whether each part was drawn.
#include "KxDBLookup.h"
#include "KxDBTreeView.h"
#include "LookupTestSupport.h"

using namespace lookuptest;

namespace {

class LookupRenderTest : public LookupFixture {
 protected:
  static bool DarkIn(TBitmap* Img, TPoint Origin, TRect R, Integer Limit = 90) {
    for (Integer Y = R.Top; Y < R.Bottom; ++Y)
      for (Integer X = R.Left; X < R.Right; ++X)
        if (Luma(Img->Canvas()->GetPixel(Origin.X + X, Origin.Y + Y)) < Limit) return true;
    return false;
  }
  TPoint InForm(TControl* C) {
    TPoint P = C->ClientToScreen(TPoint(0, 0));
    return TPoint(P.X - F->Left(), P.Y - F->Top());
  }
};

TEST_F(LookupRenderTest, OpenComboAndTreeViewDrawTheirParts) {
  auto* Combo = AddLookup<TKxDBLookupCombo>(10, 10, 180, 21);
  Combo->SetLookupDisplay("ID;Name");
  Combo->SetLookupDisplayIndex(1);
  Combo->SetDropDownWidth(-1);
  Combo->SetDisplayEmpty("(none)");
  auto* Tree = Add<TKxDBTreeView>(220, 10, 200, 250);
  Tree->SetMasterField("ID");
  Tree->SetDetailField("Parent");
  Tree->SetItemField("Name");
  Tree->SetDataSource(CatSrc);
  Tree->SetHideSelection(false);
  Focus(Combo);
  Tree->SelectNode(Variant(5));
  Combo->DropDown();
  ASSERT_TRUE(Combo->ListVisible());
  Pump();
  SaveControlToPNG(F, GetTempDirectory() + "lookup-form.png");
  SaveControlToPNG(Combo->PopupList(), GetTempDirectory() + "lookup-popup.png");

  std::unique_ptr<TBitmap> Img = RenderControl(F);
  TPoint CO = InForm(Combo);
  // The combo shows its text and its button's arrow.
  EXPECT_TRUE(DarkIn(Img.get(), CO, TRect(3, 3, 50, Combo->ClientHeight() - 3)));
  Integer BL = Combo->ClientWidth() - Combo->ButtonWidth();
  EXPECT_TRUE(DarkIn(Img.get(), CO, TRect(BL + 4, 5, Combo->ClientWidth() - 4, Combo->ClientHeight() - 5)));
  // The tree shows the selected record's ancestors expanded, the record highlighted.
  TPoint TO = InForm(Tree);
  TRect Sel = Tree->Selected()->DisplayRect(true);
  TColor Mid = Img->Canvas()->GetPixel(TO.X + Sel.Left + 1, TO.Y + (Sel.Top + Sel.Bottom) / 2);
  EXPECT_NE(Mid, ColorToRGB(clWindow));
  EXPECT_TRUE(DarkIn(Img.get(), TO, Tree->Items()->GetFirstNode()->DisplayRect(true)));

  // The open list: the empty row on top, then the records in two columns, the
  // key's row highlighted.
  TKxPopupDataList* L = Combo->PopupList();
  std::unique_ptr<TBitmap> P = RenderControl(L);
  TPoint LO = L->ClientToScreen(TPoint(0, 0));
  TPoint LW(LO.X - L->Left(), LO.Y - L->Top());
  Integer H = L->GetItemHeight();
  EXPECT_EQ(P->Canvas()->GetPixel(LW.X + L->ClientWidth() - 3, LW.Y + 2 * H + H / 2), ColorToRGB(clHighlight));
  EXPECT_EQ(P->Canvas()->GetPixel(LW.X + L->ClientWidth() - 3, LW.Y + 3 * H + H / 2), ColorToRGB(clWindow));
  EXPECT_TRUE(DarkIn(P.get(), LW, TRect(2, 1, 60, H - 1)));  // "(none)"
  // A column separator runs between the name and the id.
  bool Separator = false;
  for (Integer X = 4; X < L->ClientWidth() - 20 && !Separator; ++X)
    Separator = P->Canvas()->GetPixel(LW.X + X, LW.Y + 3 * H + 1) == ColorToRGB(clBtnFace) &&
                P->Canvas()->GetPixel(LW.X + X, LW.Y + 4 * H + 1) == ColorToRGB(clBtnFace);
  EXPECT_TRUE(Separator);
  Combo->CloseUp(false);
}

}  // namespace
