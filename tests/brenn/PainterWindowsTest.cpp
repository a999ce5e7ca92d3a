// The paint image control's tool windows: the effects window with its
// preview and "Use", and the quick-backdrop window with its presets file.
#include <cstdlib>
#include <fstream>
#include <sstream>

#include "DrawImageTestSupport.h"
#include "KxBrennConst.h"
#include "SysUtils.h"
#include "vcl/Clipbrd.h"

namespace {
using namespace drawtest;

// The tests operate the tool windows of the paint image control as a user would and compare the
// preview with the picture. Running an effect or loading a preset changes the preview; the picture
// must stay as it is until "Use" is clicked. Effects are started by clicks on the tree, by moving
// the bar or directly through RunEffect. Backdrops are started from preset strings, and
// TSettingsHome keeps their file in a temporary folder. Answers to modal dialogs have to be queued
// before the call that opens the dialog.
TBitmap* PreviewOf(TKxDrawImage* I) { return I->PreviewForm()->PreviewImage->Picture()->Bitmap(); }

TColor PreviewPx(TKxDrawImage* I, Integer X, Integer Y) {
  // The mask leaves the three colour bytes, so the result can be compared directly with RGB values
  // and clRed.
  return TColor(PreviewOf(I)->Canvas()->Pixels[X][Y]) & 0xFFFFFF;
}

// Clicks the tree item of the shown effects window.
void ClickEffect(TPainterEffectsForm* F, const String& Text, Integer Index) {
  TTreeNode* N = F->EffectNode(Text, Index);
  // A failed ASSERT leaves only this helper, not the calling test, which goes on with its next
  // line.
  ASSERT_NE(N, nullptr) << Text;
  // The item must be scrolled into view first, or its rectangle would not be a place that can be
  // clicked.
  N->MakeVisible();
  F->DrawImage()->PreviewForm()->Hide();  // it may lie over the tree
  testsupport::Pump();
  TRect R = N->DisplayRect(true);
  // The rectangle is in the tree's own coordinates, while the simulated mouse needs a position on
  // the screen.
  SimulateClick(F->ETree->ClientToScreen(TPoint((R.Left + R.Right) / 2, (R.Top + R.Bottom) / 2)));
  testsupport::Pump();
  ASSERT_EQ(F->ETree->GetSelected(), N) << Text;
}

struct TEffectsDesk : TPaintDesk {
  // Borrowed from Img and fetched after Effects has opened the window.
  TPainterEffectsForm* F;
  TEffectsDesk() {
    // A picture that rotation and contrast visibly change.
    C()->Brush()->SetStyle(bsSolid);
    C()->Brush()->SetColor(TColor(RGB(90, 90, 90)));
    C()->FillRect(TRect(0, 0, 256, 256));
    C()->Brush()->SetColor(clRed);
    C()->FillRect(TRect(10, 10, 60, 40));
    Img->Effects();
    testsupport::Pump();
    F = Img->EffectsForm();
  }
};

TEST(PainterEffects, TheTreeOffersEveryEffectOnce) {
  TKxDrawImage I(nullptr);
  TPainterEffectsForm* F = I.EffectsForm();
  EXPECT_EQ(F->Caption(), "Painter Effects");
  std::vector<Integer> Seen(KxEffectCount, 0);
  for (TTreeNode* N = F->ETree->Items()->GetFirstNode(); N; N = N->GetNext()) {
    // Group items normally have a negative image index and are passed over. "Ripple" and
    // "Texturize" are groups that carry a valid index, so they are left out by name; otherwise
    // that effect would be counted twice.
    const Integer K = N->GetImageIndex();
    if (K >= 0 && N->GetText() != "Ripple" && N->GetText() != "Texturize") ++Seen[size_t(K)];
  }
  EXPECT_EQ(Seen, std::vector<Integer>(KxEffectCount, 1));
  EXPECT_EQ(F->ExtraBar->GetMin(), 1);
  EXPECT_EQ(F->ExtraBar->GetMax(), 300);
}

TEST(PainterEffects, RotateStartsUnrotatedAndUseWritesThePreviewBack) {
  TEffectsDesk D;
  const auto Original = D.All();
  ClickEffect(D.F, "Rotate", 15);
  EXPECT_EQ(D.F->EBar->GetMin(), 0);
  EXPECT_EQ(D.F->EBar->GetMax(), 360);
  EXPECT_EQ(D.F->EBar->GetPosition(), 0);
  ASSERT_TRUE(D.Img->PreviewForm()->GetVisible());
  // (20, 20) lies in the red rectangle and (100, 100) in the grey around it. Seeing both unchanged
  // at position 0 proves that the preview starts unrotated.
  EXPECT_EQ(PreviewPx(D.Img, 20, 20), clRed);
  EXPECT_EQ(PreviewPx(D.Img, 100, 100), TColor(RGB(90, 90, 90)));
  D.F->EBar->SetPosition(90);
  testsupport::Pump();
  EXPECT_NE(PreviewPx(D.Img, 20, 20), clRed);
  EXPECT_EQ(D.All(), Original);  // nothing changes before "Use"
  TSpeedButton* Use = D.Img->PreviewForm()->BtnUse;
  // The preview is copied before the click, because "Use" closes its window. Rows form the outer
  // loop so that the order matches D.All().
  std::vector<TColor> Shown;
  for (Integer Y = 0; Y < 256; ++Y)
    for (Integer X = 0; X < 256; ++X) Shown.push_back(PreviewPx(D.Img, X, Y));
  SimulateClick(Use->ClientToScreen(TPoint(Use->GetWidth() / 2, Use->GetHeight() / 2)));
  testsupport::Pump();
  EXPECT_EQ(D.All(), Shown);
  EXPECT_FALSE(D.Img->PreviewForm()->GetVisible());
}

TEST(PainterEffects, RippleGroupRunsContrastAndOtherGroupsDoNothing) {
  TEffectsDesk D;
  ClickEffect(D.F, "Blur", -1);
  // Selecting the "Blur" group, looked up with index -1, must not start an effect, so no preview
  // opens.
  EXPECT_FALSE(D.Img->PreviewForm()->GetVisible());
  // This group item has index 0, which is the contrast effect, hence the bar up to 100.
  ClickEffect(D.F, "Ripple", 0);
  EXPECT_EQ(D.F->EBar->GetMax(), 100);
  EXPECT_TRUE(D.Img->PreviewForm()->GetVisible());
  D.F->EBar->SetPosition(80);  // contrast pushes the grey away from the middle
  EXPECT_NE(PreviewPx(D.Img, 100, 100), TColor(RGB(90, 90, 90)));
}

TEST(PainterEffects, ABarRangeBelowThePreviousMinimumIsTaken) {
  TEffectsDesk D;
  ClickEffect(D.F, "Fisheye", 11);  // 55 .. 100
  EXPECT_EQ(D.F->EBar->GetMin(), 55);
  // The new range 0 to 20 lies wholly below the old minimum of 55, so limits applied one at a time
  // against the old ones would clash.
  ClickEffect(D.F, "Gaussian Blur", 3);  // 0 .. 20
  EXPECT_EQ(D.F->EBar->GetMin(), 0);
  EXPECT_EQ(D.F->EBar->GetMax(), 20);
  EXPECT_EQ(D.F->EBar->GetPosition(), 0);
}

TEST(PainterEffects, PlasmaMovesAShortPeriodToTen) {
  TEffectsDesk D;
  EXPECT_EQ(D.F->ExtraBar->GetPosition(), 1);
  ClickEffect(D.F, "Plasma", 42);
  // The extra bar starts at 1; Plasma itself raises a period below 10, and the bar is moved to
  // show the value really used.
  EXPECT_EQ(D.F->ExtraBar->GetPosition(), 10);
}

TEST(PainterEffects, UseWithoutAPreviewDrawsNothingAndCloses) {
  TEffectsDesk D;
  const auto Original = D.All();
  // The window is shown directly, with no effect run, so "Use" finds no result to write back.
  D.Img->PreviewForm()->Show();
  D.Img->PreviewForm()->BtnUseClick(nullptr);
  EXPECT_EQ(D.All(), Original);
  EXPECT_FALSE(D.Img->PreviewForm()->GetVisible());
}

TEST(PainterEffects, EveryEffectRunsWithItsStartingBar) {
  TPaintDesk D;
  // The small picture keeps a run through all effects short. The gradient peaks at 235, 234 and
  // 172, so the Byte casts do not wrap.
  D.Img->Picture()->Bitmap()->SetSize(48, 40);
  for (Integer Y = 0; Y < 40; ++Y)
    for (Integer X = 0; X < 48; ++X) D.C()->Pixels[X][Y] = TColor(RGB(Byte(X * 5), Byte(Y * 6), Byte((X + Y) * 2)));
  const auto Original = D.All();
  D.Img->Effects();
  TPainterEffectsForm* F = D.Img->EffectsForm();
  // An empty clipboard makes the outcome of effect 52 independent of what was copied earlier.
  Clipboard()->Clear();
  for (Integer K = 0; K < KxEffectCount; ++K) {
    SCOPED_TRACE(K);
    // The preview is hidden before each run, so its being visible afterwards is due to this
    // effect.
    D.Img->PreviewForm()->Hide();
    const TKxEffectBarSetting& S = EffectBarSetting(K);
    F->EBar->SetParams(S.Position, S.Min, S.Max);
    EXPECT_NO_THROW(D.Img->RunEffect(K));
    // "Blend" wants a clipboard picture of the same size.
    EXPECT_EQ(D.Img->PreviewForm()->GetVisible(), K != 52);
  }
  // One check after the loop covers all effects: not one of them may have touched the picture
  // itself.
  EXPECT_EQ(D.All(), Original);
}

// ---------------------------------------------------------------------------
// Quick backdrops
// ---------------------------------------------------------------------------
// Points the settings folder at a fresh temporary one for its lifetime.
struct TSettingsHome {
  String Dir, Saved;
  bool Had;
  // Declare this object before the desk. The window then finds the temporary folder when it is
  // created, and since locals are destroyed in reverse order, it is gone before the folder is
  // removed.
  TSettingsHome() {
    const char* Old = std::getenv("XDG_CONFIG_HOME");
    // A variable that is unset differs from one that is empty, so Had records which it was and the
    // destructor can restore exactly that state.
    Had = Old != nullptr;
    Saved = Old ? Old : "";
    // The tick count and a random number keep the folders of separate runs apart.
    Dir = IncludeTrailingPathDelimiter(GetTempDirectory()) + "kxqb-" + IntToStr(Integer(GetTickCount64() % 1000000)) +
          "-" + IntToStr(Random(100000));
    ForceDirectories(Dir);
    setenv("XDG_CONFIG_HOME", Dir.c_str(), 1);
  }
  ~TSettingsHome() {
    if (Had) setenv("XDG_CONFIG_HOME", Saved.c_str(), 1);
    else unsetenv("XDG_CONFIG_HOME");
    std::system(("rm -rf '" + Dir + "'").c_str());
  }
};

String ReadAll(const String& Name) {
  // Binary mode keeps the "\r\n" line ends, so the comparison sees the exact bytes. A file that
  // cannot be opened reads as an empty string.
  std::ifstream In(Name, std::ios::binary);
  std::stringstream S;
  S << In.rdbuf();
  return S.str();
}

TEST(PainterBackdrops, DefaultSettingsGiveTheProductOnEveryChannel) {
  TSettingsHome Home;
  TPaintDesk D;
  TPainterQBForm* Q = D.Img->BackdropForm();
  EXPECT_EQ(Q->Caption(), "QuickBack");
  EXPECT_EQ(Q->Factor, 255);
  EXPECT_EQ(Q->QBList->Items()->Count(), QBFormulaCount);
  D.Img->Backgrounds();
  EXPECT_TRUE(Q->GetVisible());
  Q->QuickBack();
  // Each channel is x * y mod Factor, here 7 * 3 = 21.
  EXPECT_EQ(PreviewPx(D.Img, 7, 3), TColor(RGB(21, 21, 21)));
  EXPECT_EQ(PreviewPx(D.Img, 200, 100), TColor(RGB(110, 110, 110)));  // 20000 mod 255
}

TEST(PainterBackdrops, EachFormulaIsBuiltFromAPreset) {
  TSettingsHome Home;
  TPaintDesk D;
  TPainterQBForm* Q = D.Img->BackdropForm();
  // Formula number, then the red channel at (x 7, y 3), (x 201, y 130) and
  // (x 2, y 9) with offsets 5, 6, 7 and factor 100.
  struct TCase {
    Integer Index, A, B, C;
  };
  // Each value is the formula mod 100 plus the red offset of 5. Formula 0 is the product: 201 *
  // 130 = 26130, mod 100 gives 30, and 35 is expected. Formula 2 is the difference: 2 - 9 + 5 =
  // -2, which as a byte is 254.
  const TCase Cases[] = {
      {0, 26, 35, 23},    {1, 15, 36, 16},    {2, 9, 76, 254},    {3, 9, 80, 16},     {4, 8, 33, 5},
      {5, 9, 69, 5},      {6, 5, 5, 5},       {7, 104, 178, 107}, {8, 108, 235, 114}, {9, 12, 6, 7},
      {10, 8, 35, 14},    {11, 118, 123, 123}, {12, 115, 52, 116}, {13, 101, 40, 162}, {14, 9, 5, 5},
      {15, 5, 69, 5},     {16, 9, 73, 101},   {17, 8, 135, 14},   {18, 12, 206, 7},   {19, 40, 242, 15},
      {20, 20, 143, 50},  {21, 47, 187, 17},  {22, 23, 17, 59},   {23, 54, 132, 19},  {24, 26, 147, 68},
      {25, 8, 135, 14},   {26, 12, 76, 7},    {27, 7, 74, 7},     {28, 26, 35, 23},   {29, 9, 36, 16},
      {30, 8, 6, 7},      {31, 9, 232, 254},  {32, 15, 36, 16},   {33, 8, 5, 5},      {34, 12, 36, 16},
      {35, 101, 52, 116}, {36, 12, 206, 7},   {37, 19, 17, 247},  {38, 45, 210, 184}, {39, 215, 75, 203},
      {40, 201, 136, 248}};
  for (const TCase& C : Cases) {
    SCOPED_TRACE(C.Index);
    // The fields are the red, green and blue formula, the three offsets and the factor. Only red
    // changes with the case; the different offsets would expose a mix-up of channels.
    Q->StrToQuickBack("f=" + IntToStr(C.Index) + ",0,0,5,6,7,100");
    EXPECT_EQ(RedOf(PreviewPx(D.Img, 7, 3)), C.A);
    EXPECT_EQ(RedOf(PreviewPx(D.Img, 201, 130)), C.B);
    EXPECT_EQ(RedOf(PreviewPx(D.Img, 2, 9)), C.C);
  }
  // The last case leaves formula 40 selected for red, and this is its caption.
  EXPECT_EQ(Q->redradio->Caption(), "DrawXor");
}

TEST(PainterBackdrops, APresetSetsFormulasOffsetsAndFactor) {
  TSettingsHome Home;
  TPaintDesk D;
  TPainterQBForm* Q = D.Img->BackdropForm();
  Q->StrToQuickBack("Sky=0,1,2,10,20,30,100");
  EXPECT_EQ(Q->RedIndex, 0);
  EXPECT_EQ(Q->GreenIndex, 1);
  EXPECT_EQ(Q->BlueIndex, 2);
  EXPECT_EQ(Q->QBDRed, 10);
  EXPECT_EQ(Q->QBDGreen, 20);
  EXPECT_EQ(Q->QBDBlue, 30);
  EXPECT_EQ(Q->Factor, 100);
  EXPECT_EQ(Q->trkfactor->GetPosition(), 100);
  EXPECT_EQ(Q->greenradio->Caption(), "Sum");
  EXPECT_EQ(Q->blueradio->Caption(), "Sub");
  // Red is 7 * 3 + 10 = 31, green 7 + 3 + 20 = 30 and blue 7 - 3 + 30 = 34.
  EXPECT_EQ(PreviewPx(D.Img, 7, 3), TColor(RGB(31, 30, 34)));
  // A line without "=" is no preset.
  Q->StrToQuickBack("0,0,0,0,0,0,0");
  // The refused line ends in 0, so a factor still at 100 shows that none of it was read.
  EXPECT_EQ(Q->Factor, 100);
}

TEST(PainterBackdrops, BadPresetsChangeNothingAndFactorStaysUsable) {
  TSettingsHome Home;
  TPaintDesk D;
  TPainterQBForm* Q = D.Img->BackdropForm();
  // A known state to fall back on. The bad lines below have too few fields, a formula one past the
  // last (40), a negative formula, a word and one field too many.
  Q->StrToQuickBack("Start=3,4,5,1,2,3,50");
  for (const char* Bad : {"Two=0,1", "High=41,0,0,0,0,0,100", "Low=0,-1,0,0,0,0,100", "Word=0,1,x,0,0,0,100",
                          "Eight=0,1,2,3,4,5,6,7"}) {
    SCOPED_TRACE(Bad);
    // The list is emptied so that the count of 1 below belongs to this line alone.
    ClearShownDialogs();
    QueueMessageAnswer(mrOk);
    Q->StrToQuickBack(Bad);
    ASSERT_EQ(ShownDialogs().size(), 1u);
    EXPECT_EQ(ShownDialogs()[0].Text, RsErrorInPresets);
    // The whole state is read back because a line may go wrong late: "Word" has two valid formulas
    // before its x, and neither may be applied.
    EXPECT_EQ(Q->QuickBackToStr("Start"), "Start=3,4,5,1,2,3,50");
  }
  // A factor below the bar's range, also 0 with the bar already at 16.
  Q->StrToQuickBack("Small=0,0,0,0,0,0,5");
  // The factor divides in the modulus, so it must never reach 0; 5 is raised to the bar's minimum
  // of 16.
  EXPECT_EQ(Q->Factor, 16);
  Q->StrToQuickBack("Zero=9,9,9,0,0,0,0");
  EXPECT_EQ(Q->Factor, 16);
  EXPECT_EQ(PreviewPx(D.Img, 20, 0), TColor(RGB(4, 4, 4)));  // 20 mod 16
}

TEST(PainterBackdrops, PresetsLiveInTheSettingsFolder) {
  TSettingsHome Home;
  // A presets file in the current folder is not read.
  const String Cwd = IncludeTrailingPathDelimiter(GetCurrentDir());
  // The decoy is written only if no such file exists, and only then deleted, so a file already in
  // the folder is left alone.
  const bool Planted = !FileExists(Cwd + "PainterQB.txt");
  if (Planted) {
    std::ofstream(Cwd + "PainterQB.txt", std::ios::binary) << "Planted=1,1,1,0,0,0,100\r\n";
  }
  String File;
  {
    TPaintDesk D;
    TPainterQBForm* Q = D.Img->BackdropForm();
    File = Q->QBFile;
    // Searching backwards from position 0 can match only there, which makes this a test that File
    // begins with the folder.
    EXPECT_EQ(File.rfind(IncludeTrailingPathDelimiter(Home.Dir), 0), 0u) << File;
    EXPECT_EQ(ExtractFileName(File), "PainterQB.txt");
    // The decoy holds one preset, so an empty list proves that it was not read.
    EXPECT_EQ(Q->qbpresets->Items()->Count(), 0);
    Q->StrToQuickBack("x=0,1,2,10,20,30,100");
    QueueInputAnswer("Sky");
    Q->AddBackdrop1Click(nullptr);
    QueueInputAnswer("Dawn");
    Q->AddBackdrop1Click(nullptr);
    QueueInputAnswer("");
    Q->AddBackdrop1Click(nullptr);  // an empty name adds nothing
    // The file is written on each add, without closing the window. Dawn stands first although it
    // was added second, so item 0 below is Dawn.
    EXPECT_EQ(ReadAll(File), "Dawn=0,1,2,10,20,30,100\r\nSky=0,1,2,10,20,30,100\r\n");
    // Update needs a selection.
    ClearShownDialogs();
    QueueMessageAnswer(mrOk);
    Q->qbpresets->SetItemIndex(-1);
    Q->UpdateBackdrop1Click(nullptr);
    ASSERT_EQ(ShownDialogs().size(), 1u);
    EXPECT_EQ(ShownDialogs()[0].Text, RsNoItemSelected);
    Q->qbpresets->SetItemIndex(0);
    Q->DeleteBackdrop1Click(nullptr);
    EXPECT_EQ(ReadAll(File), "Sky=0,1,2,10,20,30,100\r\n");
  }
  if (Planted) DeleteFile(Cwd + "PainterQB.txt");
  // The first desk ended with the block above, so this window must get its list from the file.
  TPaintDesk Again;
  TPainterQBForm* Q = Again.Img->BackdropForm();
  ASSERT_EQ(Q->qbpresets->Items()->Count(), 1);
  Q->qbpresets->SetItemIndex(0);
  // The handler is called directly to load the selected preset; reading it back covers the whole
  // round trip through the file.
  Q->qbpresetsClick(nullptr);
  EXPECT_EQ(Q->QuickBackToStr("Sky"), "Sky=0,1,2,10,20,30,100");
}

}  // namespace
