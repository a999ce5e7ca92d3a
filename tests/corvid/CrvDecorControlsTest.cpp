// The shade, the shadow box, the bitmap image, the ruler, the wizard
// header, the help panel, the align routine, the font fixers and the
// transparent memo, on a shown form; and all of them through a form file.
#include "../platform/FormTextSupport.h"
#include "CrvControlsSupport.h"
#include "KxcAlignFunction.h"
#include "KxcCaption.h"
#include "KxcHint.h"
#include "KxcHoleShape.h"
#include "KxcRuler.h"
#include "KxcShade.h"
#include "KxcUtils.h"
#include "vcl/Grids.h"

using namespace crvctl;
using namespace kx;

namespace {

// Drives decorative controls on a shown test form and checks them by geometry, by getters and by
// pixels read back from the form's image. In the fixture's tests, F is the form that owns the
// controls, and a pixel check comes after the setters and a Paint() or Shot(), because colours are
// read from what has been drawn. Several tests delete a linked control, or change size, page or
// depth midway, to see that cached or linked state follows. The last test builds its own forms
// instead, writes them as text, reads the text back and compares the two.
struct CrvDecor : TCtlFormTest {};

// TColor keeps red in the low byte, then green, then blue. Red and green each gain 0x39, so black
// becomes 0x003939. In the last case 0xC7 + 0x39 = 0x100, the smallest sum that no longer fits a
// byte: it has to stop at 0xFF, or red would spill into green and green into blue.
TEST_F(CrvDecor, ShadeLightensEachChannelWithoutCarry) {
  struct Case {
    TColor In, Out;
  } Cases[] = {
      {TColor(0x000000), TColor(0x003939)},
      {TColor(0x10F0E0), TColor(0x10FFFF)},  // red and green stop at 255, blue untouched
      {TColor(0xFFC7C7), TColor(0xFFFFFF)},
  };
  for (const Case& C : Cases) EXPECT_EQ(TKxcShade::ShadeColor(C.In), C.Out) << std::hex << C.In;
}

TEST_F(CrvDecor, ShadePlacedAtRunTimeShowsOnlyItsPicture) {
  F->SetColor(clBlue);
  auto* S = Add<TKxcShade>(20, 20, 40, 30);
  // Painted once with no picture set, so the empty state goes through the paint path as well.
  Paint();
  EXPECT_TRUE(S->GetImage()->Empty());
  TBitmap P;
  P.SetSize(40, 30);
  P.Canvas()->Brush()->SetColor(clLime);
  P.Canvas()->FillRect(TRect(0, 0, 40, 30));
  S->SetImage(&P);
  Paint();
  EXPECT_EQ(PixelOf(S, 10, 10), Rgb(clLime));
}

TEST_F(CrvDecor, ShadowMovesItsEditIntoTheBoxAndSwitchesStyles) {
  auto* Sh = Add<TKxcShadow>(20, 20, 150, 30);
  Sh->GetStyle()->SetOuter(bvLowered);
  TEdit* E = AddEdit(200, 200);
  // The edit starts at 200, far from the box. A left of 21 is one pixel inside the box's edge at
  // 20, so SetControl itself must have moved it.
  Sh->SetControl(E);
  // In place at once, before any paint.
  EXPECT_EQ(E->Left(), 21);
  // Set while the edit has no focus; the colour shows up on the edit only after the click below.
  Sh->GetStyleActive()->SetBackgroundColor(clYellow);
  Paint();
  // The box is the client less the depth; the edit fills its interior.
  EXPECT_GT(E->Left(), Sh->Left());
  // The + 1 turns the strict comparison into "at most": the edit's right edge may touch the box's
  // right edge less the shadow depth, but not pass it. The vertical check below allows one pixel
  // more.
  EXPECT_LT(E->Left() + E->Width(), Sh->Left() + Sh->Width() - Sh->GetShadowDepth() + 1);
  EXPECT_LT(E->Top() + E->Height(), Sh->Top() + Sh->Height() - Sh->GetShadowDepth() + 2);
  Sh->SetBounds(20, 20, 200, 40);
  Paint();
  // The box grew from 150 to 200 wide. An edit wider than 150 can only have been laid out again
  // for the new bounds.
  EXPECT_GT(E->Width(), 150);
  Integer Entered = 0;
  Sh->OnControlEnter = TNotifyEvent([&](TObject*) { ++Entered; });
  // The click gives the edit the focus, which must fire OnControlEnter once and switch to the
  // active style's yellow background.
  Click(E, 5, 5);
  EXPECT_EQ(Entered, 1);
  EXPECT_EQ(E->GetColor(), clYellow);
  // A shadow cannot hold itself as its control; the setter throws instead of accepting the link.
  EXPECT_THROW(Sh->SetControl(Sh), Exception);
  // Freeing the edit must clear the link, since the Paint() that follows would otherwise work with
  // a dangling pointer.
  delete E;
  EXPECT_EQ(Sh->GetControl(), nullptr);
  Paint();
}

// The shadow buffer is rebuilt when the depth changes. The user's 4 by 4 pattern has to survive
// that, still count as stored for the form file, and fill the new buffer with its red.
TEST_F(CrvDecor, ShadowKeepsTheUsersPatternAcrossRebuilds) {
  auto* Sh = Add<TKxcShadow>(20, 20, 150, 30);
  TBitmap P;
  P.SetSize(4, 4);
  P.Canvas()->Brush()->SetColor(clRed);
  P.Canvas()->FillRect(TRect(0, 0, 4, 4));
  Sh->SetTransparentShadow(false);
  Sh->SetShadowImage(&P);
  Paint();
  Sh->SetShadowDepth(4);  // a rebuild
  Paint();
  EXPECT_EQ(Sh->GetShadowImage()->Width(), 4);
  EXPECT_TRUE(Sh->IsShadowImageStored());
  EXPECT_EQ(crvtest::Px(*Sh->ShadowBuffer(), 1, 1), Rgb(clRed));
}

// With no depth there is no strip beside the box, so the buffer is expected to take the control's
// full 150 by 30 rather than shrink to nothing.
TEST_F(CrvDecor, ShadowOfDepthZeroDrawsUnderTheBox) {
  auto* Sh = Add<TKxcShadow>(20, 20, 150, 30);
  Sh->SetShadowDepth(0);
  Paint();
  EXPECT_EQ(Sh->ShadowBuffer()->Width(), 150);
  EXPECT_EQ(Sh->ShadowBuffer()->Height(), 30);
}

TEST_F(CrvDecor, BitmapImagePlacesAndCachesItsResult) {
  auto* I = Add<TKxcBitmapImage>(10, 10, 40, 40);
  TBitmap B;
  B.SetSize(100, 50);
  B.Canvas()->Brush()->SetColor(clBlue);
  B.Canvas()->FillRect(TRect(0, 0, 100, 50));
  I->SetBitmap(&B);
  I->SetBitmapOption(fwoPropStretch);
  I->GetImageAlign()->SetHorizontal(fhaCenter);
  I->GetImageAlign()->SetVertical(fvaCenter);
  // A 100 by 50 bitmap in a 40 by 40 control scales by 0.4 to 40 by 20. Centring leaves (40 - 20)
  // / 2 = 10 above it, hence rows 10 to 30.
  EXPECT_EQ(I->PlacedRect(), TRect(0, 10, 40, 30));
  Paint();
  EXPECT_EQ(PixelOf(I, 20, 20), Rgb(clBlue));
  I->SetFastDraw(true);
  Paint();
  // Read after a first fast-draw paint, so the cached result already exists. A repaint at the same
  // size must reuse it, and the new size must rebuild it exactly once.
  const Integer Built = I->RebuildCount();
  Paint();
  EXPECT_EQ(I->RebuildCount(), Built);
  I->SetBounds(10, 10, 60, 60);
  Paint();
  EXPECT_EQ(I->RebuildCount(), Built + 1);
  // The transparent colour follows the bitmap unless the user owns it.
  I->SetTransparentColor(clRed);
  // Without ftcUser the assigned red has no effect and the getter reports the bitmap's blue. After
  // the switch the colour is set again and is then kept.
  EXPECT_EQ(I->GetTransparentColor(), Rgb(clBlue));
  I->SetAutoTransparentColor(ftcUser);
  I->SetTransparentColor(clRed);
  EXPECT_EQ(I->GetTransparentColor(), clRed);
}

TEST_F(CrvDecor, RulerNumbersAndTicks) {
  // The form must be wider than the ruler's 1000 pixels, or the ticks at its right end would be
  // missing from the image.
  F->SetBounds(0, 0, 1100, 300);
  auto* R = Add<TKxcRuler>(0, 0, 1000, 30);
  // Returns the x positions of black pixels in one row of the ruler. It takes a new image on each
  // call, so it has to be called again after a change of unit.
  auto Ticks = [&](Integer Row) {
    auto B = Shot();
    std::vector<Integer> Xs;
    for (Integer X = 0; X < 1000; ++X)
      if (B->Canvas()->GetPixel(R->Left() + X, R->Top() + Row) == Rgb(clBlack)) Xs.push_back(X);
    return Xs;
  };
  // Half units reach 8 pixels up, whole units 3: row height-5 shows halves only.
  std::vector<Integer> Half = Ticks(30 - 5);
  ASSERT_FALSE(Half.empty());
  // One centimetre is 96 / 2.54 = 37.8 pixels, so the first half lies at 18.9, rounded to 19. The
  // 26th half is at 25.5 * 37.8 = 964 and the next would be at 1002, past the ruler's end, which
  // gives the 26 below.
  EXPECT_EQ(Half.front(), 19);  // 0.5 cm at 96 dpi
  EXPECT_EQ(Half.size(), 26u);
  R->SetUseUnit(fsuPixels);
  Half = Ticks(30 - 5);
  ASSERT_GE(Half.size(), 2u);
  // In pixel units the halves stand at 25 and 75, so a whole unit spans 50 pixels.
  EXPECT_EQ(Half[0], 25);
  EXPECT_EQ(Half[1], 75);
}

TEST_F(CrvDecor, WizardHeaderPicksItsPageAndCutsTheSymbol) {
  auto* W = Add<TKxcWizardHeader>(0, 0);
  EXPECT_EQ(W->GetAlign(), alTop);
  EXPECT_EQ(W->Height(), 60);
  EXPECT_EQ(W->ShownCaption(), "Caption");
  TStringList L;
  L.Add("One");
  L.Add("Two");
  L.Add("Three");
  W->SetCaptions(&L);
  // Page numbers count from 0 and a new header is on page 1, so three captions show the second.
  // Page 7 lies past the end and falls back to the last caption.
  EXPECT_EQ(W->ShownCaption(), "Two");
  W->SetPageNo(7);
  EXPECT_EQ(W->ShownCaption(), "Three");
  // The symbol is a single character; of a longer string the first one is kept.
  W->SetSymbol("AB");
  Paint();
  EXPECT_EQ(W->GetSymbol(), "A");
  // The caption's letters stand at the top left of the band, also when
  // the band is painted again.
  W->SetPageNo(0);
  Paint();
  W->Invalidate();
  auto B = Shot();
  EXPECT_GT(crvtest::CountColor(*B, clBlack, TRect(W->Left() + 20, W->Top() + 8, W->Left() + 120, W->Top() + 22)), 5);
  // What the window shows after its own painting.
  TRect WR;
  // The capture covers the whole window with its frame, while the header is placed in client
  // coordinates. DX and DY are the client origin's offset within the window and shift the searched
  // rectangle accordingly.
  GetWindowRect(F->Handle(), WR);
  TBitmap Screen;
  Screen.SetSize(WR.Width(), WR.Height());
  CaptureWindow(F->Handle(), Screen.Canvas()->GetHandle());
  const TPoint O = F->ClientToScreen(TPoint(0, 0));
  const Integer DX = O.X - WR.Left, DY = O.Y - WR.Top;
  EXPECT_GT(crvtest::CountColor(Screen, clBlack, TRect(DX + 20, DY + 8, DX + 120, DY + 22)), 5);
}

TEST_F(CrvDecor, HelpPanelButtonTogglesAndResizesTheForm) {
  auto* H = Add<TKxcHelpPanel>(0, 0, 300, 16);
  H->SetExpandedHeight(200);
  H->SetExpanded(true);
  EXPECT_EQ(H->Height(), 200);
  // Taken while the panel is expanded. Collapsing from 200 to 16 must shrink the form by the same
  // 184 pixels.
  const Integer FormHeight = F->Height();
  Integer Clicks = 0;
  H->OnClick = TNotifyEvent([&](TObject*) { ++Clicks; });
  Hover(H, 290, 10);
  EXPECT_TRUE(H->ButtonHighlighted());
  Click(H, 290, 10);
  EXPECT_FALSE(H->GetExpanded());
  EXPECT_EQ(H->Height(), 16);
  EXPECT_EQ(F->Height(), FormHeight - 184);
  // A click on the button still reaches OnClick, and once, not a second time for the toggle.
  EXPECT_EQ(Clicks, 1);
  Away();
  EXPECT_FALSE(H->ButtonHighlighted());
}

TEST_F(CrvDecor, AlignRoutine) {
  struct Case {
    TcrvHComponentAlign H;
    std::vector<Integer> Lefts;
  } Cases[] = {
      {haSpaceEqually, {10, 105, 200}}, {haLeft, {10, 10, 10}},   {haRight, {200, 200, 200}},
      {haCenters, {105, 105, 105}},     {haClose, {10, 30, 50}},  {haNoChange, {10, 50, 200}},
  };
  for (const Case& C : Cases) {
    std::vector<TEdit*> E;
    // Created out of left-to-right order on purpose: the routine has to sort by position, not by
    // creation. From left to right the edits are E[1], E[0], E[2], the order in which Lefts is
    // written.
    for (Integer X : {50, 10, 200}) {
      E.push_back(AddEdit(X, 10));
      E.back()->SetWidth(20);
    }
    // The callback picks the controls to align. With lefts 10, 50, 200 and width 20, equal spacing
    // puts the middle one at (10 + 200) / 2 = 105; centring uses the span 10 to 220, whose middle
    // 115 less half a width is also 105; closing up sets them edge to edge at 10, 30, 50.
    AlignControlsInWindow(F, [&](TControl* Ctl) { return std::find(E.begin(), E.end(), Ctl) != E.end(); }, C.H,
                          vaNoChange);
    EXPECT_EQ(E[1]->Left(), C.Lefts[0]) << C.H;
    EXPECT_EQ(E[0]->Left(), C.Lefts[1]) << C.H;
    EXPECT_EQ(E[2]->Left(), C.Lefts[2]) << C.H;
    for (TEdit* X : E) delete X;
  }
  TEdit* One = AddEdit(33, 44);
  // A single control has no gaps to share out, so equal spacing must leave it in place.
  AlignControlsInWindow(F, [&](TControl* Ctl) { return Ctl == One; }, haSpaceEqually, vaSpaceEqually);
  EXPECT_EQ(One->Left(), 33);
  EXPECT_EQ(One->Top(), 44);
  // A null form with an empty callback must simply return.
  AlignControlsInWindow(nullptr, nullptr, haLeft, vaTops);
}

TEST_F(CrvDecor, FontFixers) {
  auto* G = new TStringGrid(F);
  G->SetParent(F);
  auto* Inner = new TEdit(F);
  Inner->SetParent(G);
  auto* E = AddEdit(10, 10);
  // Lower case here, to check that the font name is matched without regard to case.
  E->GetFont()->SetName("ms sans serif");
  G->GetFont()->SetName("MS Sans Serif");
  Inner->GetFont()->SetName("MS Sans Serif");
  auto* D = new TKxcSmallFontsDefense(F);
  // The pass runs only where the system is not on small fonts.
  if (!IsSmallFonts()) {
    // Setting the options runs the pass at once. fdoExcludeGrids spares the edit inside the grid,
    // yet the grid's own font is still replaced.
    D->SetOptions(TcrvSmallFontsDefenseOptions{fdoExcludeGrids});
    EXPECT_EQ(E->GetFont()->GetName(), "Arial");
    EXPECT_EQ(G->GetFont()->GetName(), "Arial");
    EXPECT_EQ(Inner->GetFont()->GetName(), "MS Sans Serif");
  } else {
    D->SetOptions(TcrvSmallFontsDefenseOptions{fdoExcludeGrids});
    EXPECT_EQ(E->GetFont()->GetName(), "ms sans serif");
  }
  auto* Fix = new TKxcFixFont(F);
  Fix->GetFont()->SetName("Courier New");
  Fix->GetFont()->SetSize(13);
  // Unlike the pass above, this one also goes into the grid: Inner, a child of G, takes the new
  // font too.
  Fix->FixFont(F);
  EXPECT_EQ(E->GetFont()->GetName(), "Courier New");
  EXPECT_EQ(Inner->GetFont()->GetSize(), 13);
}

TEST_F(CrvDecor, TransparentMemoShowsItsParent) {
  F->SetColor(clLime);
  auto* M = Add<TKxcTransparentMemo>(20, 20, 120, 60);
  M->SetBorderStyle(bsNone);
  M->Lines()->Add("Text");
  EXPECT_TRUE(GetWindowLong(M->Handle(), GWL_EXSTYLE) & WS_EX_TRANSPARENT);
  Paint();
  auto B = Shot();
  // The sampled point lies well right of and below the short text, so the form's lime must show
  // through there.
  EXPECT_EQ(B->Canvas()->GetPixel(M->Left() + 100, M->Top() + 45), Rgb(clLime));
}

// ---------------------------------------------------------------------------
// Form files
// ---------------------------------------------------------------------------
TEST(CrvDecorStream, EveryPublishedValueComesBack) {
  // The reader creates components from the class names in the text, so the classes must be
  // registered before ReadForm runs.
  RegisterClasses({TKxcHoleShape::StaticClass(), TKxcShade::StaticClass(), TKxcShadow::StaticClass(),
                   TKxcBitmapImage::StaticClass(), TKxcRuler::StaticClass(), TKxcWizardHeader::StaticClass(),
                   TKxcHelpPanel::StaticClass(), TKxcFixFont::StaticClass(),
                   TKxcSmallFontsDefense::StaticClass(), TKxcTransparentMemo::StaticClass(),
                   TKxcCaption::StaticClass(), TEdit::StaticClass()});
  std::unique_ptr<TForm> F(CreateNewForm<TForm>(nullptr));
  F->SetName("DecorForm");
  // Names a component and, if it is a control, parents it to F. The compile-time test is needed
  // because components such as the font fixers have no SetParent.
  auto Named = [&](auto* C, const char* N) {
    C->SetName(N);
    if constexpr (std::is_base_of_v<TControl, std::remove_pointer_t<decltype(C)>>) C->SetParent(F.get());
    return C;
  };
  TBitmap Pic;
  Pic.SetSize(6, 5);
  Pic.Canvas()->Brush()->SetColor(clRed);
  Pic.Canvas()->FillRect(TRect(0, 0, 6, 5));
  auto* Edit = Named(new TEdit(F.get()), "Edit1");
  auto* Hole = Named(new TKxcHoleShape(F.get()), "Hole1");
  Hole->SetShape(kx::stRoundRect);
  Hole->SetCombineMode(cmXOR);
  Hole->SetBevelInner(bvRaised);
  Hole->SetBevelOuterBold(false);
  Hole->GetRectEllipse()->SetX(10);
  auto* Shade = Named(new TKxcShade(F.get()), "Shade1");
  Shade->SetImage(&Pic);
  auto* Shadow = Named(new TKxcShadow(F.get()), "Shadow1");
  // The form file stores this link by component name, so the edit needs its name before the form
  // is written.
  Shadow->SetControl(Edit);
  Shadow->SetShadowDepth(3);
  Shadow->SetMaskedShadow(true);
  Shadow->SetMaskedToColor(clRed);
  Shadow->SetShadowImage(&Pic);
  Shadow->GetStyleActive()->SetBackgroundColor(clAqua);
  auto* Img = Named(new TKxcBitmapImage(F.get()), "Image1");
  Img->SetBitmap(&Pic);
  Img->SetBitmapOption(fwoTile);
  Img->SetDrawState(fdsDisabled);
  Img->SetFastDraw(true);
  Img->GetImageAlign()->SetHorizontal(fhaRight);
  auto* Ruler = Named(new TKxcRuler(F.get()), "Ruler1");
  Ruler->SetOrientation(goVertical);
  Ruler->SetUseUnit(fsuInches);
  auto* Wiz = Named(new TKxcWizardHeader(F.get()), "Wizard1");
  Wiz->SetPageNo(2);
  Wiz->SetSymbol("Q");
  Wiz->GetCommentFont()->SetSize(14);
  Wiz->GetGradient()->SetActive(false);
  Wiz->GetCaptions()->Add("Start");
  auto* Help = Named(new TKxcHelpPanel(F.get()), "Help1");
  Help->GetStrings()->Add("Read me");
  Help->SetExpandedHeight(120);
  auto* Memo = Named(new TKxcTransparentMemo(F.get()), "Memo1");
  Memo->Lines()->Add("Memo");
  auto* Cap = Named(new TKxcCaption(F.get()), "Caption1");
  Cap->SetCaptionColor(clNavy);
  Cap->SetTextStyle(fstShadow);
  Cap->GetTextBox()->SetInner(bvLowered);
  Cap->SetExcludeIcon(true);

  const String Text = formtext::TextOf(F.get());
  auto B = formtext::ReadForm(Text);
  // Equal texts show that nothing written was lost in reading. A value missing from both texts
  // would go unnoticed, so some values are also checked one by one below.
  EXPECT_EQ(formtext::TextOf(B.get()), Text);
  auto* H2 = dynamic_cast<TKxcHoleShape*>(B->FindComponent("Hole1"));
  ASSERT_NE(H2, nullptr);
  EXPECT_EQ(H2->GetCombineMode(), cmXOR);
  EXPECT_EQ(H2->GetRectEllipse()->GetX(), 10);
  auto* S2 = dynamic_cast<TKxcShadow*>(B->FindComponent("Shadow1"));
  ASSERT_NE(S2, nullptr);
  // The link must resolve to the new form's own edit, not to the one in F.
  EXPECT_EQ(S2->GetControl(), B->FindComponent("Edit1"));
  EXPECT_EQ(S2->GetShadowImage()->Width(), 6);
  auto* W2 = dynamic_cast<TKxcWizardHeader*>(B->FindComponent("Wizard1"));
  ASSERT_NE(W2, nullptr);
  EXPECT_EQ(W2->GetSymbol(), "Q");
  EXPECT_EQ(W2->GetCommentFont()->GetSize(), 14);
  auto* C2 = dynamic_cast<TKxcCaption*>(B->FindComponent("Caption1"));
  ASSERT_NE(C2, nullptr);
  EXPECT_EQ(C2->GetCaptionColor(), clNavy);
  // Loading runs the font fixers on their form.
  std::unique_ptr<TForm> FF(CreateNewForm<TForm>(nullptr));
  FF->SetName("FixForm");
  auto* Fix = new TKxcFixFont(FF.get());
  Fix->SetName("Fix1");
  Fix->GetFont()->SetName("Courier New");
  auto* Def = new TKxcSmallFontsDefense(FF.get());
  Def->SetName("Defense1");
  Def->SetOptions(TcrvSmallFontsDefenseOptions{fdoExcludeGrids});
  // The form read back is the one to inspect, since it is loading that must trigger the fixer
  // there.
  auto FB = formtext::ReadForm(formtext::TextOf(FF.get()));
  EXPECT_EQ(FB->GetFont()->GetName(), "Courier New");
  EXPECT_FALSE(FB->Scaled);
  EXPECT_EQ(dynamic_cast<TKxcSmallFontsDefense*>(FB->FindComponent("Defense1"))->GetOptions(),
            TcrvSmallFontsDefenseOptions{fdoExcludeGrids});
  // Defaults are not written: a fresh form's components write only names.
  std::unique_ptr<TForm> Plain(CreateNewForm<TForm>(nullptr));
  Plain->SetName("PlainForm");
  // Named parents the shape to F, so it is moved to Plain afterwards; otherwise it would not be
  // written as part of Plain.
  Named(new TKxcHoleShape(Plain.get()), "HoleP")->SetParent(Plain.get());
  const String PlainText = formtext::TextOf(Plain.get());
  // The leading blanks and the equals sign keep the search from matching the class name
  // TKxcHoleShape, which is in the text anyway. The search for BevelOuter below is left
  // open-ended, so it covers BevelOuterBold too.
  EXPECT_EQ(PlainText.find("  Shape ="), String::npos) << PlainText;
  EXPECT_EQ(PlainText.find("BevelOuter"), String::npos) << PlainText;
}

}  // namespace
