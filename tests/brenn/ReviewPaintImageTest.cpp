// The paint image control and its tool windows driven the way users drive
// them: releases off the picture, windows freed by the host, the keys and the
// presets box, large drags and pictures, a presets file that cannot be written.
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <sstream>

#include "DrawImageTestSupport.h"
#include "KxBrennConst.h"
#include "KxDrawImage.fills.h"
#include "SysUtils.h"
#include "vcl/Clipbrd.h"

namespace {
using namespace drawtest;

TColor ReviewPreviewPx(TKxDrawImage* I, Integer X, Integer Y) {
  return TColor(I->PreviewForm()->PreviewImage->Picture()->Bitmap()->Canvas()->Pixels[X][Y]) & 0xFFFFFF;
}

// A press on the picture and a release off it: the release still reaches
// the tool, and moves with the button up draw nothing afterwards.
TEST(ReviewPaintImageStroke, ReleaseOffThePictureEndsTheStroke) {
  struct TCase {
    TPoint Out, OnLine;
  };
  const TCase Cases[] = {{{300, 10}, {250, 10}}, {{-20, 10}, {0, 10}}, {{10, 400}, {10, 250}}, {{-100, -100}, {0, 0}}};
  TPaintDesk D;
  for (const TCase& K : Cases) {
    SCOPED_TRACE(K.Out.X * 1000 + K.Out.Y);
    D.Img->ResetPicture();
    D.C()->Pen()->SetColor(clBlack);
    D.Drag("line", {{10, 10}, {40, 40}, K.Out});
    EXPECT_FALSE(D.Img->Stroke().Active);
    EXPECT_EQ(D.Px(K.OnLine.X, K.OnLine.Y), clBlack);
    EXPECT_EQ(D.Px(40, 30), clWhite);  // the rubber band to (40, 40) is gone
    const std::vector<TColor> After = D.All();
    D.Move(100, 100);
    D.Move(120, 130);
    EXPECT_EQ(D.All(), After);
  }
}

TEST(ReviewPaintImageStroke, PaintPickOffThePicturePicksNothing) {
  TPaintDesk D;
  D.Fill(clRed);
  D.C()->Pixels[0][20] = TColor(RGB(0, 0, 200));
  D.C()->Pixels[7][20] = TColor(RGB(0, 100, 0));
  D.C()->Brush()->SetColor(clBlue);
  std::vector<TColor> Picked;
  D.Img->OnColorPicked = [&](TObject*, TColor C) { Picked.push_back(C); };
  D.Drag("paintpick", {{10, 10}, {-20, 10}});
  EXPECT_TRUE(Picked.empty());
  EXPECT_EQ(D.C()->Brush()->GetColor(), clBlue);
  EXPECT_EQ(D.Img->GetShape(), "paintpick");
  D.Drag("", {{10, 10}, {50, 50}});
  ASSERT_EQ(Picked.size(), 1u);
  EXPECT_EQ(Picked[0], clRed);
  // With Alt the two samples stay on the picture near its edge.
  Picked.clear();
  D.Img->SetShape("paintpick");
  D.Down(2, 20);
  {
    THeldKey Alt(VK_MENU);
    D.Up(2, 20);
  }
  ASSERT_EQ(Picked.size(), 1u);
  EXPECT_EQ(Picked[0], TColor(RGB(0, 50, 100)));
}

// Each tool window may be freed by the host first; the control then works
// on without it and is freed cleanly.
TEST(ReviewPaintImageWindows, WindowsFreedByTheHostAreLetGo) {
  for (int Which = 0; Which < 3; ++Which) {
    SCOPED_TRACE(Which);
    TPaintDesk D;
    if (Which == 0) delete D.Img->EffectsForm();
    if (Which == 1) delete D.Img->PreviewForm();
    if (Which == 2) delete D.Img->BackdropForm();
    testsupport::Pump();
    D.Img->Effects();
    D.Img->RunEffect(0);
    D.Img->Backgrounds();
    TBitmap B;
    B.SetSize(8, 8);
    D.Img->Preview(&B);
    EXPECT_EQ(Which == 0, D.Img->EffectsForm() == nullptr);
    EXPECT_EQ(Which == 1, D.Img->PreviewForm() == nullptr);
    EXPECT_EQ(Which == 2, D.Img->BackdropForm() == nullptr);
    testsupport::Pump();
    delete D.Img;
    D.Img = nullptr;
  }
}

// A sphere dragged far beyond a small picture (the mouse is captured) and
// backdrops of a wide picture keep their arithmetic in range.
TEST(ReviewPaintImageRanges, FarSpheresAndWideBackdropsStayInRange) {
  {
    TBitmap B;
    B.SetSize(40, 40);
    B.SetPixelFormat(pf24bit);
    kx::drawimage::Sphere(&B, 20, 1400, 20, 1400, {255, 0, 0}, {0, 0, 255}, true);
    // The picture lies in the middle of the sphere: about half way in colour.
    const TColor M = TColor(B.Canvas()->Pixels[20][20]);
    EXPECT_NEAR(RedOf(M), 128, 2);
    EXPECT_NEAR(BlueOf(M), 128, 2);
  }
  TPaintDesk D;
  D.Img->Picture()->Bitmap()->SetSize(3001, 301);
  TPainterQBForm* Q = D.Img->BackdropForm();
  Q->StrToQuickBack("Wide=39,11,38,0,0,0,255");
  // y * x * (x + y) = 2 970 000 000 at (3000, 300): low eight bits 128.
  EXPECT_EQ(RedOf(ReviewPreviewPx(D.Img, 3000, 300)), 128);
  // (y * x) xor 255 at (3000, 300): 900000 xor 255, low eight bits 95.
  EXPECT_EQ(GreenOf(ReviewPreviewPx(D.Img, 3000, 300)), Integer((900000 ^ 255) & 255));
  EXPECT_EQ(BlueOf(ReviewPreviewPx(D.Img, 3000, 300)), Integer(((2700 * 3300) & 255)));
}

// A snapping line that jumps far both ways in one move: the vertical turn
// is followed by the horizontal one, as the checks run one after another.
TEST(ReviewPaintImageFigures, SnapLineTurnsBackAfterAJumpBothWays) {
  TPaintDesk D;
  D.C()->Pen()->SetColor(clBlack);
  D.Img->SetShape("sline");
  D.Down(10, 10);
  D.Move(30, 11);
  EXPECT_EQ(D.Img->Stroke().SnapDirection, "h");
  D.Move(60, 40);
  EXPECT_EQ(D.Img->Stroke().SnapDirection, "h");
  D.Up(60, 40);
  EXPECT_EQ(D.Px(45, 10), clBlack);
  EXPECT_EQ(D.Px(30, 25), clWhite);
}

// Figures of an empty rectangle draw nothing in a wide pen as in a thin one,
// so the first rubber band of a drag (from the press point to itself) leaves
// no dot behind.
TEST(ReviewPaintImageFigures, EmptyFiguresLeaveNoDotInAWidePen) {
  TBitmap B;
  B.SetSize(20, 20);
  TCanvas* C = B.Canvas();
  C->Brush()->SetColor(clWhite);
  C->FillRect(TRect(0, 0, 20, 20));
  C->Pen()->SetColor(clRed);
  for (Integer W : {1, 3, 6}) {
    C->Pen()->SetWidth(W);
    C->Rectangle(5, 5, 5, 5);
    C->Ellipse(10, 10, 10, 10);
    C->RoundRect(15, 5, 15, 5, 4, 4);
    C->Ellipse(5, 15, 5, 18);
  }
  for (Integer Y = 0; Y < 20; ++Y)
    for (Integer X = 0; X < 20; ++X) ASSERT_EQ(TColor(C->Pixels[X][Y]) & 0xFFFFFF, clWhite) << X << "," << Y;
  for (const char* Tool : {"ellipse", "rectangle", "roundrect"}) {
    SCOPED_TRACE(Tool);
    TPaintDesk D;
    D.C()->Pen()->SetColor(clRed);
    D.C()->Pen()->SetWidth(3);
    D.C()->Brush()->SetStyle(bsClear);
    D.Drag(Tool, {{50, 120}, {100, 160}, {150, 200}});
    for (Integer Y = 117; Y <= 123; ++Y)
      for (Integer X = 47; X <= 53; ++X)
        if (X < 49 || Y < 119) {
          EXPECT_EQ(D.Px(X, Y), clWhite) << X << "," << Y;
        }
  }
}

// The figures the tool tests leave out, at telling pixels.
TEST(ReviewPaintImageFigures, BarsBorderConeSpiralDecoOvalAndRotateText) {
  const TColor Band = TColor(RGB(0, 128, 0));
  {
    TPaintDesk D;
    D.C()->Brush()->SetColor(Band);
    D.Drag("bars", {{50, 100}, {60, 110}, {60, 120}});
    EXPECT_EQ(D.Px(200, 110), Band);
    EXPECT_EQ(D.Px(0, 100), Band);
    EXPECT_EQ(D.Px(200, 99), clWhite);
    EXPECT_EQ(D.Px(200, 120), clWhite);
    // Started within 10 of the top and ended within 10 of the bottom.
    D.Drag("bars", {{50, 5}, {60, 250}});
    EXPECT_EQ(D.Px(100, 0), Band);
    EXPECT_EQ(D.Px(100, 255), Band);
  }
  {
    TPaintDesk D;
    D.C()->Brush()->SetColor(Band);
    D.Drag("border", {{10, 20}, {30, 50}, {40, 60}});
    for (TPoint P : {TPoint(128, 39), TPoint(128, 216), TPoint(29, 128), TPoint(226, 128)})
      EXPECT_EQ(D.Px(P.X, P.Y), Band) << P.X << "," << P.Y;
    for (TPoint P : {TPoint(128, 40), TPoint(128, 215), TPoint(30, 128), TPoint(225, 128)})
      EXPECT_EQ(D.Px(P.X, P.Y), clWhite) << P.X << "," << P.Y;
  }
  {
    TPaintDesk D;
    D.C()->Pen()->SetColor(clBlack);
    D.Drag("cone", {{100, 50}, {80, 100}, {60, 150}});
    EXPECT_EQ(D.Px(128, 100), clBlack);  // the middle line
    EXPECT_EQ(D.Px(140, 50), clBlack);   // the top edge, c - 10a .. c + 10a
    EXPECT_EQ(D.Px(80, 150), clBlack);   // the bottom edge, c - 10b .. c + 10b
    EXPECT_EQ(D.Px(80, 100), clWhite);   // the rubber band is gone
    EXPECT_EQ(D.Px(160, 50), clWhite);
  }
  {
    TPaintDesk D;
    D.C()->Pen()->SetColor(clBlack);
    D.Drag("spiral", {{128, 128}, {160, 128}, {178, 128}});
    EXPECT_EQ(D.Px(177, 132), clBlack);  // the first step, from the band's end
    EXPECT_EQ(D.Px(170, 128), clWhite);  // the band is gone
    EXPECT_EQ(D.Px(140, 128), clWhite);  // three turns stay outside radius 16
  }
  {
    TPaintDesk D;
    D.C()->Pen()->SetColor(clRed);
    D.C()->Brush()->SetColor(clBlue);
    D.C()->Brush()->SetStyle(bsSolid);
    D.Drag("decooval", {{60, 60}, {100, 100}, {160, 140}});
    EXPECT_EQ(D.C()->Pen()->GetWidth(), 1);
    EXPECT_EQ(D.C()->Pen()->GetColor(), clRed);  // the last ring's colour
    EXPECT_EQ(D.C()->Brush()->GetStyle(), bsClear);
    EXPECT_EQ(D.Px(110, 60), clRed);
    EXPECT_EQ(D.Px(110, 100), clWhite);
    EXPECT_EQ(D.Px(100, 100), clWhite);  // the band ellipse to (100, 100) is gone
    const TColor Outer = D.Px(110, 47);    // the widest ring: one step from blue
    EXPECT_GT(BlueOf(Outer), 200);
    EXPECT_LT(RedOf(Outer), 60);
  }
  {
    TPaintDesk D;
    D.C()->Pen()->SetColor(clBlack);
    D.Drag("rotateText", {{20, 200}, {80, 200}, {120, 200}});
    EXPECT_EQ(D.Px(100, 200), clBlack);  // the last band stays
    EXPECT_EQ(D.Px(60, 201), clWhite);
  }
}

// "Blend" mixes the picture with a clipboard picture of its size and shows
// nothing for a clipboard picture of another size.
TEST(ReviewPaintImageEffects, BlendMixesWithAClipboardPictureOfTheSameSize) {
  TPaintDesk D;
  D.Img->Picture()->Bitmap()->SetSize(48, 40);
  D.Fill(TColor(RGB(200, 0, 100)));
  const auto Original = D.All();
  D.Img->Effects();
  TPainterEffectsForm* F = D.Img->EffectsForm();
  for (Integer Size : {48, 20}) {
    SCOPED_TRACE(Size);
    TBitmap CB;
    CB.SetSize(Size, 40);
    CB.Canvas()->Brush()->SetColor(TColor(RGB(0, 200, 100)));
    CB.Canvas()->FillRect(TRect(0, 0, Size, 40));
    Clipboard()->Assign(&CB);
    D.Img->PreviewForm()->Hide();
    D.Img->PreviewForm()->PreviewImage->Picture()->Bitmap()->SetSize(0, 0);
    F->EBar->SetParams(50, 0, 100);
    D.Img->RunEffect(52);
    EXPECT_EQ(D.Img->PreviewForm()->GetVisible(), Size == 48);
    if (Size == 48) {
      const TColor M = ReviewPreviewPx(D.Img, 30, 30);
      EXPECT_NEAR(RedOf(M), 100, 1);
      EXPECT_NEAR(GreenOf(M), 100, 1);
      EXPECT_EQ(BlueOf(M), 100);
    }
  }
  Clipboard()->Clear();
  EXPECT_EQ(D.All(), Original);
}

// Points the settings folder at a fresh temporary one for its lifetime.
struct TReviewSettingsHome {
  String Dir, Saved;
  bool Had;
  TReviewSettingsHome() {
    const char* Old = std::getenv("XDG_CONFIG_HOME");
    Had = Old != nullptr;
    Saved = Old ? Old : "";
    Dir = IncludeTrailingPathDelimiter(GetTempDirectory()) + "kxqbr-" + IntToStr(Integer(getpid())) + "-" +
          IntToStr(Random(1000000));
    ForceDirectories(Dir);
    setenv("XDG_CONFIG_HOME", Dir.c_str(), 1);
  }
  ~TReviewSettingsHome() {
    if (Had) setenv("XDG_CONFIG_HOME", Saved.c_str(), 1);
    else unsetenv("XDG_CONFIG_HOME");
    std::system(("rm -rf '" + Dir + "'").c_str());
  }
};

String ReviewReadFile(const String& Name) {
  std::ifstream In(Name, std::ios::binary);
  std::stringstream S;
  S << In.rdbuf();
  return S.str();
}

// A presets file that cannot be written (a full disk) is reported, the old
// file stays as it was and so does the list.
TEST(ReviewPaintImageBackdrops, AFailedSaveKeepsTheOldFileAndTheList) {
  TReviewSettingsHome Home;
  const String File = QBSettingsFolder() + "PainterQB.txt";
  ForceDirectories(ExtractFilePath(File));
  const String Two = "Moon=5,5,5,0,0,0,60\r\nSky=0,1,2,10,20,30,100\r\n";
  std::ofstream(File, std::ios::binary) << Two;
  TPaintDesk D;
  TPainterQBForm* Q = D.Img->BackdropForm();
  ASSERT_EQ(Q->QBFile, File);
  ASSERT_EQ(Q->qbpresets->Items()->Count(), 2);
  auto Full = [&] { ASSERT_EQ(symlink("/dev/full", (File + ".tmp").c_str()), 0); };
  Full();
  QueueInputAnswer("Dawn");
  EXPECT_THROW(Q->AddBackdrop1Click(nullptr), EInOutError);
  Q->qbpresets->SetItemIndex(0);
  Full();
  EXPECT_THROW(Q->DeleteBackdrop1Click(nullptr), EInOutError);
  Full();
  QueueInputAnswer("Dusk");
  EXPECT_THROW(Q->UpdateBackdrop1Click(nullptr), EInOutError);
  ASSERT_EQ(Q->qbpresets->Items()->Count(), 2);
  EXPECT_EQ(Q->qbpresets->Items()->Get(0), "Moon=5,5,5,0,0,0,60");
  EXPECT_EQ(Q->qbpresets->GetItemIndex(), 0);
  EXPECT_EQ(ReviewReadFile(File), Two);
  // Once the disk has room again the same add is written.
  QueueInputAnswer("Dawn");
  Q->AddBackdrop1Click(nullptr);
  EXPECT_EQ(ReviewReadFile(File), "Dawn=0,0,0,0,0,0,255\r\n" + Two);
  EXPECT_FALSE(FileExists(File + ".tmp"));
}

// Spirals whose steps an Integer cannot count are refused, keeping the old
// value, instead of overflowing the step count when the spiral is drawn.
TEST(ReviewPaintImageRanges, SpiralsBeyondTheStepCountAreRefused) {
  TPaintDesk D;
  D.Img->SetSpirals(MaxInt / 36);
  EXPECT_EQ(D.Img->GetSpirals(), MaxInt / 36);
  D.Img->SetSpirals(2);
  for (Integer Bad : {MaxInt / 36 + 1, MaxInt})
    EXPECT_THROW(D.Img->SetSpirals(Bad), EKxPaintFXError) << Bad;
  EXPECT_EQ(D.Img->GetSpirals(), 2);
}

// An effect picked with the arrow keys gets its own bar, as a click gives
// it, instead of running with the bar of the effect picked before.
TEST(ReviewPaintImageEffects, ArrowKeysInTheTreeSetUpTheEffect) {
  TPaintDesk D;
  D.Img->Effects();
  testsupport::Pump();
  TPainterEffectsForm* F = D.Img->EffectsForm();
  TTreeNode* N = F->EffectNode("Fisheye", 11);
  ASSERT_NE(N, nullptr);
  TRect R = N->DisplayRect(true);
  SimulateClick(F->ETree->ClientToScreen(TPoint((R.Left + R.Right) / 2, (R.Top + R.Bottom) / 2)));
  testsupport::Pump();
  ASSERT_EQ(F->ETree->GetSelected(), N);
  EXPECT_EQ(F->EBar->GetMin(), 55);
  D.Img->PreviewForm()->Hide();
  F->ETree->SetFocus();
  SimulateKeyPress(VK_UP);  // "Twist": 1 .. 50 at 10
  testsupport::Pump();
  ASSERT_EQ(F->ETree->GetSelected(), F->EffectNode("Twist", 10));
  EXPECT_EQ(F->EBar->GetMin(), 1);
  EXPECT_EQ(F->EBar->GetMax(), 50);
  EXPECT_EQ(F->EBar->GetPosition(), 10);
  EXPECT_TRUE(D.Img->PreviewForm()->GetVisible());
}

// A backdrop picked from the presets box with the mouse or the keys is
// applied.
TEST(ReviewPaintImageBackdrops, APresetPickedInTheBoxIsApplied) {
  TReviewSettingsHome Home;
  TPaintDesk D;
  TPainterQBForm* Q = D.Img->BackdropForm();
  Q->qbpresets->Items()->Add("Sky=0,1,2,10,20,30,100");
  Q->qbpresets->Items()->Add("Alpha=3,4,5,40,50,60,90");
  D.Img->Backgrounds();
  testsupport::Pump();
  TComboBox* C = Q->qbpresets;
  SimulateClick(C->ClientToScreen(TPoint(C->GetWidth() - 5, C->GetHeight() / 2)));
  testsupport::Pump();
  ASSERT_TRUE(C->GetDroppedDown());
  const TRect R = C->DropDownRect();  // "Alpha", then "Sky", 16 high each
  SimulateClick(TPoint(R.Left + 10, R.Top + 16 + 8));
  testsupport::Pump();
  ASSERT_EQ(C->GetItemIndex(), 1);
  EXPECT_EQ(Q->QuickBackToStr("Sky"), "Sky=0,1,2,10,20,30,100");
  EXPECT_EQ(Q->greenradio->Caption(), "Sum");
  C->SetFocus();
  SimulateKeyPress(VK_UP);
  testsupport::Pump();
  ASSERT_EQ(C->GetItemIndex(), 0);
  EXPECT_EQ(Q->QuickBackToStr("Alpha"), "Alpha=3,4,5,40,50,60,90");
}

// The colour helpers resolve system colours before they take channels, and
// the mix rounds each channel down.
TEST(ReviewPaintImageControl, ColourHelpersResolveSystemColours) {
  const TColor Face = ColorToRGB(clBtnFace);
  EXPECT_EQ(TKxDrawImage::GetRed(clBtnFace), RedOf(Face));
  EXPECT_EQ(TKxDrawImage::GetGreen(clBtnFace), GreenOf(Face));
  EXPECT_EQ(TKxDrawImage::GetBlue(clBtnFace), BlueOf(Face));
  EXPECT_EQ(TKxDrawImage::MixColors(TColor(RGB(1, 3, 5)), TColor(RGB(2, 4, 255))), TColor(RGB(1, 3, 130)));
  EXPECT_EQ(TKxDrawImage::MixColors(clBtnFace, clBtnFace), Face);
}

}  // namespace
