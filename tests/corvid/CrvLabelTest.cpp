// The styled labels: sizing by text style and direction, hover looks, the
// coupling to an edit through its focus, and the glyph label's glyphs.
#include "CrvControlsSupport.h"
#include "KxcLabel.h"
#include "KxcUtils.h"

using namespace crvctl;
using namespace kx;

namespace {

// The fixture keeps one label in L. Make adds it to the form at (20, 20) and measures its caption
// with the label's own font on a scratch bitmap. The result in Ext is the base for the expected
// box sizes. Each call to Make overwrites L, so a test that needs two labels at once must hold the
// second one itself.
struct CrvLabel : TCtlFormTest {
  TKxcLabel* L = nullptr;
  TSize Ext{0, 0};
  void Make(const String& Caption) {
    L = Add<TKxcLabel>(20, 20);
    L->SetCaption(Caption);
    TBitmap B;
    B.SetSize(1, 1);
    // The measuring canvas takes the label's font, so Ext belongs to the font the label has at
    // this moment. A test that changes the font after Make must not rely on Ext.
    B.Canvas()->SetFont(L->RotatedFont());
    Ext = B.Canvas()->TextExtent(Caption);
  }
};

TEST_F(CrvLabel, Defaults) {
  Make("Text");
  EXPECT_EQ(L->GetOptions(), TcrvLabelOptions{floActiveWhileControlFocused});
  EXPECT_TRUE(L->GetAutoSize());
  EXPECT_TRUE(L->GetTransparent());
  EXPECT_EQ(L->GetTextStyles()->GetPassive(), fstRaised);
  EXPECT_EQ(L->GetTextStyles()->GetDisabled(), fstPushed);
  EXPECT_EQ(L->GetFocusControlMethod(), fcmOnMouseDown);
  EXPECT_EQ(L->GetFontWeight(), fwDONTCARE);
  // Escapements count in tenths of a degree: -1800 turns the text by 180 degrees and 900 by 90.
  EXPECT_EQ(RadianEscapments[fldRightLeft], -1800);
  EXPECT_EQ(RadianEscapments[fldDownUp], 900);
  // This label has no owner, no caption and no paint behind it, so it shows the size set by
  // construction alone.
  TKxcLabel Fresh(nullptr);
  EXPECT_EQ(Fresh.Width(), 100);
  EXPECT_EQ(Fresh.Height(), 16);
}

TEST_F(CrvLabel, AutoSizeByStyleAndDirection) {
  struct TCase {
    TcrvTextStyle Style;
    TcrvLabelDir Dir;
    bool Outline;
    Integer Extra;
  };
  // The box is the text plus 1 % of its width plus 2, the shadow depth (2)
  // for shadowed and volumetric text and 2 for an outline.
  const TCase Cases[] = {{fstRaised, fldLeftRight, false, 0}, {fstShadow, fldLeftRight, false, 2},
                         {fstVolumetric, fldRightLeft, true, 4}, {fstRaised, fldUpDown, false, 0},
                         {fstShadow, fldDownUp, false, 2}};
  Make("A caption of some width");
  for (const TCase& C : Cases) {
    // The trace number joins both enum values, style in the tens and direction in the units, so a
    // failure names its case.
    SCOPED_TRACE(Integer(C.Style) * 10 + Integer(C.Dir));
    L->GetTextStyles()->SetPassive(C.Style);
    L->SetDirection(C.Dir);
    L->SetOptions(C.Outline ? TcrvLabelOptions{floDelineatedText} : TcrvLabelOptions{});
    // The size is read after a paint, so the test holds whether the setters or the drawing fit the
    // box.
    Paint();
    // The 1 % is an integer division. A text of 150 by 13 in the volumetric case gives 150 + 1 + 2
    // + 4 = 157 wide and 13 + 2 + 4 = 19 high.
    const Integer W = Ext.cx + Ext.cx / 100 + 2 + C.Extra, H = Ext.cy + 2 + C.Extra;
    // Vertical text swaps the two sides: the text width then sets the label's height.
    const bool Vertical = C.Dir == fldUpDown || C.Dir == fldDownUp;
    EXPECT_EQ(L->Width(), Vertical ? H : W);
    EXPECT_EQ(L->Height(), Vertical ? W : H);
  }
}

TEST_F(CrvLabel, EmptyCaptionPaintsNothing) {
  Make("");
  L->SetTransparent(false);
  L->GetColors()->SetBackground(clRed);
  // With automatic sizing off, the sampled points do not depend on how small an empty caption
  // would make the box.
  L->SetAutoSize(false);
  Paint();
  // The label is opaque with a red background here, so a pixel that is not red shows that even the
  // background is skipped without a caption.
  EXPECT_NE(PixelOf(L, 5, 5), Rgb(clRed));
  L->SetCaption("x");
  Paint();
  EXPECT_EQ(PixelOf(L, L->Width() - 2, L->Height() - 2), Rgb(clRed));
}

TEST_F(CrvLabel, HoverChangesTheLookAndFiresEvents) {
  Make("Hover me");
  L->SetTransparent(false);
  L->GetColors()->SetBackground(clWhite);
  L->GetColors()->SetBackgroundActive(clAqua);
  Integer Enter = 0, Leave = 0;
  L->OnMouseEnter = [&](TObject*) { ++Enter; };
  L->OnMouseLeave = [&](TObject*) { ++Leave; };
  Paint();
  // The sample point lies two pixels inside the far corner, where background is expected rather
  // than letters. It is taken once and serves each check below, so the label must keep its size
  // throughout.
  const Integer X = L->Width() - 2, Y = L->Height() - 2;
  EXPECT_EQ(PixelOf(L, X, Y), Rgb(clWhite));
  Hover(L, 3, 3);
  EXPECT_TRUE(L->IsActive());
  EXPECT_EQ(PixelOf(L, X, Y), Rgb(clAqua));
  Away();
  EXPECT_FALSE(L->IsActive());
  EXPECT_EQ(PixelOf(L, X, Y), Rgb(clWhite));
  EXPECT_EQ(Enter, 1);
  EXPECT_EQ(Leave, 1);
  // Ignoring the mouse: no change and no events.
  L->SetOptions(L->GetOptions() + TcrvLabelOptions{floIgnoreMouse});
  Hover(L, 3, 3);
  EXPECT_FALSE(L->IsActive());
  EXPECT_EQ(PixelOf(L, X, Y), Rgb(clWhite));
  Away();
  // The counts still stand at 1 from the first pass, though the pointer came and went a second
  // time.
  EXPECT_EQ(Enter, 1);
  EXPECT_EQ(Leave, 1);
}

TEST_F(CrvLabel, TransparentFontForcesBufferedDraw) {
  Make("x");
  L->SetOptions(TcrvLabelOptions{floTransparentFont});
  // One option was set and two are read back: the setter adds the buffered drawing itself.
  EXPECT_EQ(L->GetOptions(), (TcrvLabelOptions{floBufferedDraw, floTransparentFont}));
}

TEST_F(CrvLabel, ActiveWhileTheCoupledEditIsFocused) {
  // First is created before E, so the tab order runs from First to E. One Tab enters E and the
  // next one leaves it.
  auto* First = AddEdit(200, 100);
  auto* E = AddEdit(200, 20);
  Make("Name:");
  L->SetFocusControl(E);
  First->SetFocus();
  Pump();
  SimulateKeyPress(VK_TAB);
  Pump();
  ASSERT_TRUE(E->Focused());
  EXPECT_TRUE(L->IsActive());
  SimulateKeyPress(VK_TAB);
  Pump();
  EXPECT_FALSE(L->IsActive());
  // A new window for the edit keeps the coupling once the label painted.
  TKxcPublicWinControl::RecreateWndOf(E);
  Pump();
  Paint();
  E->SetFocus();
  Pump();
  EXPECT_TRUE(L->IsActive());
  First->SetFocus();
  Pump();
  EXPECT_FALSE(L->IsActive());
  // Typing still reaches the edit through the hook.
  E->SetFocus();
  SimulateText("hi");
  Pump();
  EXPECT_EQ(E->GetText(), "hi");
}

TEST_F(CrvLabel, ClickFocusesTheCoupledEdit) {
  auto* E = AddEdit(200, 20);
  auto* Other = AddEdit(200, 100);
  Make("Name:");
  L->SetFocusControl(E);
  // Another edit takes the focus first, so E can get it only through the click on the label.
  Other->SetFocus();
  Pump();
  Click(L, 3, 3);
  EXPECT_TRUE(E->Focused());
}

TEST_F(CrvLabel, CoupledEditsFreedInEitherOrder) {
  auto* E = AddEdit(200, 20);
  Make("Name:");
  L->SetFocusControl(E);
  // The edit goes first here: the label must drop its pointer, and the click that follows must
  // cope with having no target. With E2 the order is reversed, and the typed text shows that the
  // edit still handles input after its label is gone.
  delete E;
  EXPECT_EQ(L->GetFocusControl(), nullptr);
  Click(L, 3, 3);
  auto* E2 = AddEdit(200, 20);
  L->SetFocusControl(E2);
  delete L;
  E2->SetFocus();
  SimulateText("ok");
  Pump();
  EXPECT_EQ(E2->GetText(), "ok");
}

TEST_F(CrvLabel, HandlersFreeTheLabel) {
  auto* E = AddEdit(200, 20);
  struct TCase {
    TFocusControlMethod Method;
    bool OnEnter, OnDown;
  };
  // Each case frees the label at a different stage of one click: on entering, on the button going
  // down, and on its release. The focus method is set to the same stage, so the label's own focus
  // handling coincides with the handler that deletes it.
  const TCase Cases[] = {{fcmOnMouseEnter, true, false}, {fcmOnMouseDown, false, true}, {fcmOnMouseUp, false, false}};
  for (const TCase& C : Cases) {
    SCOPED_TRACE(Integer(C.Method));
    // The pointer must leave first. Otherwise the next label could appear under it and the click
    // would not begin with an entry.
    Away();
    Make("Doomed");
    L->SetFocusControl(E);
    L->SetFocusControlMethod(C.Method);
    TKxcLabel** Slot = &L;
    auto Free = [Slot](TObject*) {
      // The pointer is copied to a local and the slot cleared before the delete. The handler is
      // held by the label, so its captures must not be read once the label is gone.
      TKxcLabel* Self = *Slot;
      *Slot = nullptr;
      delete Self;
    };
    if (C.OnEnter)
      L->OnMouseEnter = Free;
    else if (C.OnDown)
      L->OnMouseDown = [Free](TObject* S, TMouseButton, TShiftState, Integer, Integer) { Free(S); };
    else
      L->OnMouseUp = [Free](TObject* S, TMouseButton, TShiftState, Integer, Integer) { Free(S); };
    Click(L, 3, 3);
    // A null L proves that the handler ran, since nothing else in the loop clears it.
    EXPECT_EQ(L, nullptr);
  }
}

TEST_F(CrvLabel, TwoLabelsHookOneEdit) {
  // A second hook sits above the first; freeing the lower one must leave
  // the chain working for the upper.
  auto* E = AddEdit(200, 20);
  auto* Other = AddEdit(200, 100);
  Make("First");
  // The second label stays in a local variable because Make would overwrite L.
  auto* L2 = Add<TKxcLabel>(20, 60);
  L2->SetCaption("Second");
  L->SetFocusControl(E);
  L2->SetFocusControl(E);
  delete L;
  E->SetFocus();
  Pump();
  EXPECT_TRUE(L2->IsActive());
  Other->SetFocus();
  Pump();
  EXPECT_FALSE(L2->IsActive());
}

TEST_F(CrvLabel, TextureFillsTheLetters) {
  Make("WWW");
  L->GetFont()->SetSize(28);
  L->GetFont()->SetStyle(TFontStyles{fsBold});
  // Without a text style there are no raised or shadowed edges to bring further colours into the
  // count.
  L->GetTextStyles()->SetPassive(fstNone);
  TBitmap Tex;
  Tex.SetSize(8, 8);
  Tex.Canvas()->Brush()->SetColor(clRed);
  Tex.Canvas()->FillRect(TRect(0, 0, 8, 8));
  L->SetTexture(&Tex);
  Paint();
  auto B = Shot();
  Integer Red = 0, Black = 0;
  // The shot shows the form, so the loops run over the label's rectangle in form coordinates.
  for (Integer Y = L->Top(); Y < L->Top() + L->Height(); ++Y)
    for (Integer X = L->Left(); X < L->Left() + L->Width(); ++X) {
      const TColor P = B->Canvas()->GetPixel(X, Y);
      Red += P == Rgb(clRed);
      Black += P == Rgb(clBlack);
    }
  // The letters show the texture; no black face is left over.
  EXPECT_GT(Red, 50);
  // Some dark pixels are tolerated: with 200 red ones, fewer than 50 may be black.
  EXPECT_LT(Black, Red / 4);
}

TEST_F(CrvLabel, TextureImageFreedUnderTheLabel) {
  Make("Textured");
  auto* I = new TImage(F);
  I->GetPicture()->Bitmap()->SetSize(4, 4);
  L->SetTextureImage(I);
  Paint();
  // The form owns the image, but it is deleted early while the label still refers to it. The label
  // must clear its pointer, and the paint below must work without a texture.
  delete I;
  EXPECT_EQ(L->GetTextureImage(), nullptr);
  Paint();
}

TEST_F(CrvLabel, GlyphLabelLoadsTheDefaultGlyphs) {
  // The label has neither owner nor parent, so the default glyphs must be there from construction,
  // without a window.
  TKxcGlyphLabel G(nullptr);
  EXPECT_EQ(G.GetGlyphKind(), fgkDefault);
  EXPECT_FALSE(G.GetGlyphOn()->GetEmpty());
  EXPECT_FALSE(G.GetGlyphOff()->GetEmpty());
  EXPECT_FALSE(G.GetGlyphDisabled()->GetEmpty());
  TBitmap Mine;
  Mine.SetSize(3, 3);
  G.SetGlyphOn(&Mine);
  EXPECT_EQ(G.GetGlyphKind(), fgkCustom);
  EXPECT_EQ(G.GetGlyphOn()->GetWidth(), 3);
  // Going back to the default kind loads the glyphs again and so replaces the bitmap of width 3
  // assigned above.
  G.SetGlyphKind(fgkDefault);
  EXPECT_NE(G.GetGlyphOn()->GetWidth(), 3);
}

}  // namespace
