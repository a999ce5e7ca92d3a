// The drawn controls through a form file, binary and text: every setting
// changed from its default comes back.
#include <gtest/gtest.h>

#include "../formfiles/FormStreamSupport.h"
#include "KxArrayButton.h"
#include "KxBitmapButton.h"
#include "KxMarkupLabel.h"
#include "KxMarkupViewer.h"
#include "KxShapedButton.h"
#include "KxSticker.h"
#include "KxTracker.h"
#include "vcl/Forms.h"

using namespace kx;

namespace {

// Makes a control the way a form file needs it: owned by the form, which also frees it, parented
// to it, and named, since the copy is later searched by that name. The returned pointer is valid
// only as long as the form.
template <class T>
T* AddStreamed(TForm* F, const char* Name) {
  auto* C = new T(F);
  C->SetParent(F);
  C->SetName(Name);
  return C;
}

TEST(DrawnControlsStreamTest, SettingsComeBackFromAFormFile) {
  // The reader creates each control from the class name in the file and can only do so for
  // registered classes. A control added to this test has to be listed here too, or reading the
  // form back fails.
  RegisterClasses({TKxShapedButton::StaticClass(), TKxMarkupLabel::StaticClass(), TKxMarkupViewer::StaticClass(),
                   TKxTracker::StaticClass(), TKxArrayButton::StaticClass(), TKxBitmapButton::StaticClass(),
                   TKxSticker::StaticClass()});
  // Each pass builds its own form and goes through one format. A failed ASSERT leaves the whole
  // test, so a missing control in the binary pass also skips the text pass.
  for (bool AsText : {false, true}) {
    SCOPED_TRACE(AsText ? "text" : "binary");
    std::unique_ptr<TForm> F(CreateNewForm<TForm>(nullptr));
    auto* Sb = AddStreamed<TKxShapedButton>(F.get(), "Shaped");
    // The values set from here on have to differ from the defaults. A default is not written to
    // the file, and a new control would have it anyway, so a check on it would pass even if the
    // property were never stored.
    Sb->SetButtonShape(kxSRing);
    Sb->SetAntiAlias(true);
    Sb->SetHotColor(clRed);
    Sb->SetFlat(true);
    Sb->SetFlatBorderColor(clNavy);
    Sb->SetFlatArrow(true);
    Sb->SetColor(clYellow);
    auto* Ml = AddStreamed<TKxMarkupLabel>(F.get(), "Label");
    Ml->SetText("<b>bold</b> text");
    Ml->SetMarginLeft(1);
    Ml->SetMarginRight(2);
    Ml->SetMarginTop(3);
    Ml->SetAlignment(taCenter);
    auto* Mv = AddStreamed<TKxMarkupViewer>(F.get(), "Viewer");
    Mv->SetText("a<br>b");
    Mv->SetBackColor(clAqua);
    Mv->SetMarginLeft(7);
    Mv->SetMarginRight(8);
    Mv->SetMarginTop(9);
    auto* Tr = AddStreamed<TKxTracker>(F.get(), "Tracker");
    // The range of -10 to 50 is in place before the value, so 20 lies inside it when it is
    // assigned.
    Tr->SetMaximum(50);
    Tr->SetMinimum(-10);
    Tr->SetValue(20);
    Tr->SetBackColor(clWhite);
    Tr->SetBackBorder(true);
    Tr->SetTrackColor(clRed);
    Tr->SetTrackPositionColored(true);
    Tr->SetTrackBorder(false);
    Tr->SetBorderColor(clBlue);
    Tr->SetThumbColor(clLime);
    Tr->SetThumbBorder(true);
    Tr->SetThumbWidth(12);
    Tr->SetThumbHeight(14);
    Tr->SetTrackHeight(4);
    Tr->SetShowCaption(false);
    Tr->SetCaptionColor(clMaroon);
    Tr->SetCaptionBold(true);
    // Tile is a local of the loop body and outlives the ReadBack call below. Its width of 4 is
    // what the copy is checked for.
    TBitmap Tile(4, 4);
    Tile.Canvas()->Brush()->SetColor(clGreen);
    Tile.Canvas()->FillRect(TRect(0, 0, 4, 4));
    Tr->SetBackBitmap(&Tile);
    auto* Ab = AddStreamed<TKxArrayButton>(F.get(), "Cells");
    Ab->SetRows(2);
    Ab->SetCols(3);
    // One list serves captions, colours and hints. It has two lines for six cells, and "a" and "b"
    // name no colours, so the comparison below requires the text to come back as it was, neither
    // filled up nor corrected.
    TStringList L;
    L.SetText("a\nb");
    Ab->SetCaptions(&L);
    Ab->SetColors(&L);
    Ab->SetHints(&L);
    Ab->SetThemed(true);
    auto* Bb = AddStreamed<TKxBitmapButton>(F.get(), "Bitmap");
    TBitmap Face(16, 40);
    Face.SetPixelFormat(pf24bit);
    Face.Canvas()->Brush()->SetColor(clRed);
    // The fill leaves two pixels free at the top and left. The bottom-left pixel, which sets the
    // see-through colour, is therefore not red, and the red face stays visible.
    Face.Canvas()->FillRect(TRect(2, 2, 16, 40));
    Bb->SetBitmap(&Face);
    Bb->SetCaption("Go");
    Bb->SetCaptionLeft(3);
    Bb->SetCaptionTop(4);
    Bb->SetLighterFontColor(clRed);
    Bb->SetDarkerFontColor(clBlue);
    // Latching has to come before Down, because a button that does not latch ignores
    // SetDown(true). Loading faces the same dependency, and the copy is expected to have both
    // settings on.
    Bb->SetLatching(true);
    Bb->SetDown(true);
    Bb->SetHotTrack(false);
    auto* St = AddStreamed<TKxSticker>(F.get(), "Note");
    St->SetStickColor(clLime);
    St->SetText("remember");

    auto Copy = formfiles::ReadBack<TForm>(F.get(), AsText);
    // FindComponent gives null for a missing name and the cast gives null for a wrong class. The
    // ASSERT covers both before the pointer is used, as it does for each control below.
    auto* Sb2 = dynamic_cast<TKxShapedButton*>(Copy->FindComponent("Shaped"));
    ASSERT_NE(Sb2, nullptr);
    EXPECT_EQ(Sb2->GetButtonShape(), kxSRing);
    EXPECT_TRUE(Sb2->GetAntiAlias());
    EXPECT_EQ(Sb2->GetHotColor(), clRed);
    EXPECT_TRUE(Sb2->GetFlat());
    EXPECT_EQ(Sb2->GetFlatBorderColor(), clNavy);
    EXPECT_TRUE(Sb2->GetFlatArrow());
    EXPECT_EQ(Sb2->GetColor(), clYellow);
    auto* Ml2 = dynamic_cast<TKxMarkupLabel*>(Copy->FindComponent("Label"));
    ASSERT_NE(Ml2, nullptr);
    EXPECT_EQ(Ml2->GetText(), "<b>bold</b> text");
    // The two elements are the bold run and the plain text after it, so the label has to parse its
    // text on loading and not merely store it.
    EXPECT_EQ(Ml2->Elements().Count(), 2);
    EXPECT_EQ(Ml2->GetMarginLeft(), 1);
    EXPECT_EQ(Ml2->GetMarginRight(), 2);
    EXPECT_EQ(Ml2->GetMarginTop(), 3);
    EXPECT_EQ(Ml2->GetAlignment(), taCenter);
    auto* Mv2 = dynamic_cast<TKxMarkupViewer*>(Copy->FindComponent("Viewer"));
    ASSERT_NE(Mv2, nullptr);
    EXPECT_EQ(Mv2->GetText(), "a<br>b");
    EXPECT_EQ(Mv2->GetBackColor(), clAqua);
    EXPECT_EQ(Mv2->GetMarginLeft(), 7);
    EXPECT_EQ(Mv2->GetMarginRight(), 8);
    EXPECT_EQ(Mv2->GetMarginTop(), 9);
    auto* Tr2 = dynamic_cast<TKxTracker*>(Copy->FindComponent("Tracker"));
    ASSERT_NE(Tr2, nullptr);
    EXPECT_EQ(Tr2->GetMinimum(), -10);
    EXPECT_EQ(Tr2->GetMaximum(), 50);
    EXPECT_EQ(Tr2->GetValue(), 20);
    EXPECT_EQ(Tr2->GetBackColor(), clWhite);
    EXPECT_TRUE(Tr2->GetBackBorder());
    EXPECT_EQ(Tr2->GetTrackColor(), clRed);
    EXPECT_TRUE(Tr2->GetTrackPositionColored());
    EXPECT_FALSE(Tr2->GetTrackBorder());
    EXPECT_EQ(Tr2->GetBorderColor(), clBlue);
    EXPECT_EQ(Tr2->GetThumbColor(), clLime);
    EXPECT_TRUE(Tr2->GetThumbBorder());
    EXPECT_EQ(Tr2->GetThumbWidth(), 12);
    EXPECT_EQ(Tr2->GetThumbHeight(), 14);
    EXPECT_EQ(Tr2->GetTrackHeight(), 4);
    EXPECT_FALSE(Tr2->GetShowCaption());
    EXPECT_EQ(Tr2->GetCaptionColor(), clMaroon);
    EXPECT_TRUE(Tr2->GetCaptionBold());
    EXPECT_EQ(Tr2->GetBackBitmap()->GetWidth(), 4);
    auto* Ab2 = dynamic_cast<TKxArrayButton*>(Copy->FindComponent("Cells"));
    ASSERT_NE(Ab2, nullptr);
    EXPECT_EQ(Ab2->GetRows(), 2);
    EXPECT_EQ(Ab2->GetCols(), 3);
    EXPECT_EQ(Ab2->GetCaptions()->Text(), L.Text());
    EXPECT_EQ(Ab2->GetColors()->Text(), L.Text());
    EXPECT_EQ(Ab2->GetHints()->Text(), L.Text());
    EXPECT_TRUE(Ab2->GetThemed());
    auto* Bb2 = dynamic_cast<TKxBitmapButton*>(Copy->FindComponent("Bitmap"));
    ASSERT_NE(Bb2, nullptr);
    // The button takes its size from its bitmap, so 16 by 40 has to survive loading as well. The
    // pixel at 8, 20 lies well inside the red fill.
    EXPECT_EQ(Bb2->Width(), 16);
    EXPECT_EQ(Bb2->Height(), 40);
    EXPECT_EQ(Bb2->GetBitmap()->Canvas()->GetPixel(8, 20) & 0xFFFFFF, clRed);
    EXPECT_EQ(Bb2->GetCaption(), "Go");
    EXPECT_EQ(Bb2->GetCaptionLeft(), 3);
    EXPECT_EQ(Bb2->GetCaptionTop(), 4);
    EXPECT_EQ(Bb2->GetLighterFontColor(), clRed);
    EXPECT_EQ(Bb2->GetDarkerFontColor(), clBlue);
    EXPECT_TRUE(Bb2->GetLatching());
    EXPECT_TRUE(Bb2->GetDown());
    EXPECT_FALSE(Bb2->GetHotTrack());
    // The darker face is derived from the bitmap and is not among the settings made above. Finding
    // it filled shows that loading a bitmap produces the derived faces too.
    EXPECT_FALSE(Bb2->DarkerImage()->GetEmpty());
    auto* St2 = dynamic_cast<TKxSticker*>(Copy->FindComponent("Note"));
    ASSERT_NE(St2, nullptr);
    EXPECT_EQ(St2->GetStickColor(), clLime);
    EXPECT_EQ(St2->GetText(), "remember");
  }
}

}  // namespace
