// Bitmap buttons and speed buttons driven by simulated input.
#include "ControlsTestSupport.h"
#include "vcl/ActnList.h"
#include "vcl/Buttons.h"

using namespace vcl;
using namespace ctltest;

namespace {

// Gives each test a fresh form F, drawn in clBtnFace so that tests can compare bare background
// with that colour. F owns the controls a test makes, so most tests free nothing themselves. The
// form is not shown here; a test that needs real input calls Show and Pump first, and calls Pump
// again after simulated input so that queued messages are handled before it checks.
class ButtonsTest : public ControlsFixture {
 protected:
  void SetUp() override {
    ControlsFixture::SetUp();
    F = CreateNewForm<TForm>(nullptr);
    F->SetBounds(100, 100, 400, 300);
    F->SetColor(clBtnFace);
  }
  void TearDown() override {
    // Frees the controls that F owns as well, and has to come before the base TearDown, while the
    // fixture's environment is still up.
    delete F;
    ControlsFixture::TearDown();
  }
  // The owner is F even when Parent is another control: Parent only decides where the control sits
  // and what X and Y are relative to. Width and height keep the control's defaults.
  template <class T>
  T* Add(Integer X, Integer Y, TWinControl* Parent = nullptr) {
    auto* C = new T(F);
    C->SetParent(Parent ? Parent : F);
    C->SetLeft(X);
    C->SetTop(Y);
    return C;
  }
  // A glyph strip of N cells, each a block of one colour on an olive
  // background (the bottom-left pixel, hence transparent).
  static std::unique_ptr<TBitmap> Strip(std::initializer_list<TColor> Cells, Integer Size = 16) {
    // Three cells of the default size give a bitmap of 48 by 16 pixels.
    auto B = std::make_unique<TBitmap>(Integer(Cells.size()) * Size, Size);
    TCanvas* C = B->Canvas();
    C->Brush()->SetColor(clOlive);
    C->FillRect(TRect(0, 0, B->Width(), Size));
    Integer I = 0;
    for (TColor Col : Cells) {
      C->Brush()->SetColor(Col);
      // The block keeps a margin of 4 pixels inside its cell. For I = 1 and Size = 16 it covers x
      // 20 to 27 and y 4 to 11, as FillRect leaves out the right and bottom edges. The margin
      // keeps the bottom-left pixel olive.
      C->FillRect(TRect(I * Size + 4, 4, I * Size + Size - 4, Size - 4));
      ++I;
    }
    return B;
  }
  TForm* F = nullptr;
};

// Resolves system colours to plain RGB. Expected values need the same ColorToRGB call, or a
// constant such as clBtnFace would not equal the pixel it produced.
TColor PixelOf(TBitmap* B, Integer X, Integer Y) { return ColorToRGB(B->Canvas()->GetPixel(X, Y)); }

TEST_F(ButtonsTest, BitBtnKindsBringCaptionModalResultAndDefaults) {
  struct TCase {
    TBitBtnKind Kind;
    const char* Caption;
    TModalResult Result;
    bool Default, Cancel;
  };
  const TCase Cases[] = {
      {bkOK, "OK", mrOk, true, false},          {bkCancel, "Cancel", mrCancel, false, true},
      {bkYes, "&Yes", mrYes, true, false},      {bkNo, "&No", mrNo, false, true},
      {bkAbort, "Abort", mrAbort, false, false}, {bkRetry, "&Retry", mrRetry, false, false},
      {bkIgnore, "&Ignore", mrIgnore, false, false}, {bkAll, "&All", mrAll, false, false},
      {bkHelp, "&Help", mrNone, false, false},  {bkClose, "&Close", mrNone, false, false},
  };
  for (const TCase& C : Cases) {
    auto* B = Add<TBitBtn>(10, 10);
    B->SetKind(C.Kind);
    SCOPED_TRACE(C.Caption);
    EXPECT_EQ(B->GetText(), C.Caption);
    EXPECT_EQ(B->ModalResult(), C.Result);
    EXPECT_EQ(B->GetDefault(), C.Default);
    EXPECT_EQ(B->GetCancel(), C.Cancel);
    EXPECT_EQ(B->Kind(), C.Kind);
    EXPECT_FALSE(B->Glyph()->Empty());
    // Taken off the form and freed, so that the next kind starts from a newly built button in the
    // same place.
    B->SetParent(nullptr);
    delete B;
  }
  // Changing what the kind set makes the button custom; the caption stays.
  auto* B = Add<TBitBtn>(10, 10);
  B->SetKind(bkOK);
  B->SetModalResult(mrIgnore);
  EXPECT_EQ(B->Kind(), bkCustom);
  EXPECT_EQ(B->GetText(), "OK");
  B->SetKind(bkCancel);
  // The strip is destroyed at the end of this statement, so the button must not depend on the
  // caller's bitmap afterwards.
  B->SetGlyph(Strip({clRed}).get());
  EXPECT_EQ(B->Kind(), bkCustom);
}

TEST_F(ButtonsTest, BitBtnClicksSetModalResultAndCloseButtonClosesItsForm) {
  auto* Ok = Add<TBitBtn>(10, 10);
  Ok->SetKind(bkOK);
  auto* Cancel = Add<TBitBtn>(100, 10);
  Cancel->SetKind(bkCancel);
  auto* Close = Add<TBitBtn>(200, 10);
  Close->SetKind(bkClose);
  Integer Clicks = 0;
  Ok->OnClick = TNotifyEvent([&](TObject*) { ++Clicks; });
  F->Show();
  Pump();
  SimulateClick(At(Ok, 10, 10));
  Pump();
  EXPECT_EQ(F->ModalResult(), mrOk);
  EXPECT_EQ(Clicks, 1);
  // Escape reaches the button with Cancel set, although OK was the one just clicked. Return then
  // presses OK and raises Clicks to 2, which shows that keys go through the same OnClick as the
  // mouse.
  SimulateKeyPress(VK_ESCAPE);
  Pump();
  EXPECT_EQ(F->ModalResult(), mrCancel);
  SimulateKeyPress(VK_RETURN);
  Pump();
  EXPECT_EQ(F->ModalResult(), mrOk);
  EXPECT_EQ(Clicks, 2);
  // Comes last because it hides the form, which could then take no more simulated input.
  SimulateClick(At(Close, 10, 10));
  Pump();
  EXPECT_FALSE(F->Visible());
}

TEST_F(ButtonsTest, GlyphCellsFollowTheStateAndKeepTheirBackgroundTransparent) {
  // The cells stand for up, disabled and down, in that order, and the three colours tell which one
  // was drawn.
  auto G = Strip({clRed, clBlue, clLime});
  auto* B = Add<TBitBtn>(10, 10);
  B->SetBounds(10, 10, 60, 30);
  B->SetGlyph(G.get());
  EXPECT_EQ(B->GetNumGlyphs(), 3);
  F->Show();
  Pump();
  // No caption: the glyph is centred; its background shows the face.
  auto Img = RenderControl(B);
  // A 16-pixel glyph centred in 60 by 30 starts at (22, 7). Point (30, 15) is therefore cell pixel
  // (8, 8), inside the block, while (23, 9) is cell pixel (1, 2), in the transparent margin.
  EXPECT_EQ(PixelOf(Img.get(), 30, 15), ColorToRGB(clRed));
  EXPECT_EQ(PixelOf(Img.get(), 23, 9), ColorToRGB(clBtnFace));
  // Held down: the down cell, moved by a pixel.
  SimulateMouseDown(At(B, 30, 15));
  Pump();
  Img = RenderControl(B);
  // The same cell pixel (8, 8) as before, found one pixel further right and down.
  EXPECT_EQ(PixelOf(Img.get(), 31, 16), ColorToRGB(clLime));
  SimulateMouseUp(At(B, 30, 15));
  Pump();
  B->SetEnabled(false);
  Img = RenderControl(B);
  EXPECT_EQ(PixelOf(Img.get(), 30, 15), ColorToRGB(clBlue));
  // One cell only: the disabled glyph is embossed in the 3D colours.
  B->SetGlyph(Strip({clRed}).get());
  EXPECT_EQ(B->GetNumGlyphs(), 1);
  Img = RenderControl(B);
  // The block covers cell pixels 4 to 11 and shows in the shadow colour. The highlight copy lies
  // one pixel further right and down, on 5 to 12, so cell pixel (12, 12), at (34, 19), belongs to
  // the highlight alone.
  EXPECT_EQ(PixelOf(Img.get(), 30, 15), ColorToRGB(clBtnShadow));
  EXPECT_EQ(PixelOf(Img.get(), 34, 19), ColorToRGB(clBtnHighlight));
}

TEST_F(ButtonsTest, LayoutPlacesGlyphAndCaption) {
  TButtonGlyph G;
  G.SetGlyph(Strip({clRed}).get());
  // Only lends a canvas for measuring the caption; nothing is drawn on it, so one pixel is enough.
  TBitmap B(1, 1);
  TCanvas* C = B.Canvas();
  TRect Client(0, 0, 100, 60);
  TPoint GP;
  TRect TR;
  G.CalcLayout(C, Client, TPoint(0, 0), "Go", blGlyphLeft, -1, 4, GP, TR);
  // The caption width depends on the font, so it is read back instead of written as a constant.
  // With a width of 20 the block would be 40 wide and the glyph would start at (100 - 40 + 1) / 2
  // = 30.
  Integer TW = TR.Width();
  // Centred as one block: margin, glyph, spacing, caption, margin.
  EXPECT_EQ(GP.X, (100 - (16 + 4 + TW) + 1) / 2);
  EXPECT_EQ(TR.Left, GP.X + 16 + 4);
  EXPECT_EQ(GP.Y, 22);
  G.CalcLayout(C, Client, TPoint(0, 0), "Go", blGlyphRight, 5, 4, GP, TR);
  // On the right the margin counts from the right edge: the glyph starts at 79 and the caption
  // ends 4 pixels before it, at 75.
  EXPECT_EQ(GP.X, 100 - 5 - 16);
  EXPECT_EQ(TR.Right, GP.X - 4);
  // The offset (1, 1) is added after the layout: margin 2 gives Y = 3, and centring 16 in 100
  // gives 42, so X = 43. Spacing -1 leaves the gap to the layout, which is why only the order of
  // glyph and caption is checked.
  G.CalcLayout(C, Client, TPoint(1, 1), "Go", blGlyphTop, 2, -1, GP, TR);
  EXPECT_EQ(GP.Y, 3);
  EXPECT_EQ(GP.X, 43);
  EXPECT_GT(TR.Top, GP.Y + 16);
  G.CalcLayout(C, Client, TPoint(0, 0), "Go", blGlyphBottom, 0, 0, GP, TR);
  EXPECT_EQ(GP.Y, 60 - 16);
  EXPECT_EQ(TR.Bottom, GP.Y);
}

TEST_F(ButtonsTest, SpeedButtonGroupKeepsOneDown) {
  auto* B1 = Add<TSpeedButton>(10, 10);
  auto* B2 = Add<TSpeedButton>(40, 10);
  auto* B3 = Add<TSpeedButton>(70, 10);
  auto* Plain = Add<TSpeedButton>(100, 10);
  auto* Other = new TPanel(F);
  Other->SetParent(F);
  Other->SetBounds(10, 100, 200, 50);
  auto* Elsewhere = Add<TSpeedButton>(10, 10, Other);
  // Elsewhere gets the same index as the three on the form but sits on the panel. Plain is left
  // out and stays without a group.
  for (TSpeedButton* B : {B1, B2, B3, Elsewhere}) B->SetGroupIndex(1);
  Integer Clicks = 0;
  B2->OnClick = TNotifyEvent([&](TObject*) { ++Clicks; });
  Elsewhere->SetDown(true);
  F->Show();
  Pump();
  SimulateClick(At(B1, 5, 5));
  Pump();
  EXPECT_TRUE(B1->Down());
  SimulateClick(At(B2, 5, 5));
  Pump();
  EXPECT_TRUE(B2->Down());
  EXPECT_FALSE(B1->Down());
  EXPECT_EQ(Clicks, 1);
  // The last one down stays down (and still clicks) without AllowAllUp.
  SimulateClick(At(B2, 5, 5));
  Pump();
  EXPECT_TRUE(B2->Down());
  EXPECT_EQ(B2->State(), bsExclusive);
  EXPECT_EQ(Clicks, 2);
  // AllowAllUp set on one reaches the whole group.
  B3->SetAllowAllUp(true);
  EXPECT_TRUE(B1->AllowAllUp());
  SimulateClick(At(B2, 5, 5));
  Pump();
  EXPECT_FALSE(B2->Down());
  EXPECT_FALSE(B1->Down() || B3->Down());
  // Another parent's group of the same index is its own.
  EXPECT_TRUE(Elsewhere->Down());
  // Released outside: no click, no change.
  SimulateMouseDown(At(B3, 5, 5));
  Pump();
  EXPECT_EQ(B3->State(), bsDown);
  // The point is relative to B3 and lies beyond its right edge. The button still gets the release,
  // since its state goes back from bsDown to bsUp.
  SimulateMouseUp(At(B3, 200, 5));
  Pump();
  EXPECT_FALSE(B3->Down());
  EXPECT_EQ(B3->State(), bsUp);
  // Without a group a button never stays down.
  Plain->SetDown(true);
  EXPECT_FALSE(Plain->Down());
  Integer PlainClicks = 0;
  Plain->OnClick = TNotifyEvent([&](TObject*) { ++PlainClicks; });
  SimulateClick(At(Plain, 5, 5));
  Pump();
  EXPECT_EQ(PlainClicks, 1);
  EXPECT_FALSE(Plain->Down());
  B1->SetDown(true);
  // AllowAllUp lets the whole group be up, but still not two of its buttons down: setting B3 from
  // code lifts B1.
  B3->SetDown(true);
  EXPECT_FALSE(B1->Down());
}

TEST_F(ButtonsTest, FlatSpeedButtonTracksTheMouseAndPaints) {
  auto* B = Add<TSpeedButton>(10, 10);
  B->SetFlat(true);
  B->SetTransparent(false);
  B->SetBounds(10, 10, 40, 30);
  B->SetGlyph(Strip({clRed}).get());
  F->Show();
  Pump();
  SimulateMouseMove(At(B, 20, 15));
  Pump();
  EXPECT_TRUE(B->MouseInControl());
  auto Img = RenderControl(B);
  // Raised edge while hovered; the glyph in the middle.
  EXPECT_EQ(PixelOf(Img.get(), 0, 0), ColorToRGB(clBtnHighlight));
  EXPECT_EQ(PixelOf(Img.get(), 20, 15), ColorToRGB(clRed));
  SimulateMouseMove(At(B, 200, 150));
  Pump();
  EXPECT_FALSE(B->MouseInControl());
  Img = RenderControl(B);
  EXPECT_EQ(PixelOf(Img.get(), 0, 0), ColorToRGB(clBtnFace));
  // A group button held down shows the dithered face.
  B->SetGroupIndex(3);
  B->SetDown(true);
  // Without the glyph, the two pixels read below show nothing but the background pattern.
  B->SetGlyph(nullptr);
  Img = RenderControl(B);
  // The dither alternates two colours along a row, so neighbours differ. Which of them is the
  // highlight depends on where the pattern starts, hence the either-or check.
  TColor A = PixelOf(Img.get(), 10, 10), Bc = PixelOf(Img.get(), 11, 10);
  EXPECT_NE(A, Bc);
  EXPECT_TRUE(A == ColorToRGB(clBtnHighlight) || Bc == ColorToRGB(clBtnHighlight));
}

TEST_F(ButtonsTest, FormWithButtonsRendersToPNG) {
  auto* Ok = Add<TBitBtn>(10, 10);
  Ok->SetKind(bkOK);
  auto* Cancel = Add<TBitBtn>(100, 10);
  Cancel->SetKind(bkCancel);
  Cancel->SetLayout(blGlyphTop);
  Cancel->SetHeight(50);
  auto* Sb = Add<TSpeedButton>(200, 10);
  Sb->SetCaption("&Bold");
  Sb->SetBounds(200, 10, 60, 25);
  Sb->SetGroupIndex(1);
  Sb->SetAllowAllUp(true);
  Sb->SetDown(true);
  SaveControlToPNG(F, "buttons-form.png");
  auto Img = RenderControl(Ok);
  // The OK glyph is green on the left half; the caption is to its right.
  bool Green = false;
  // Searches an area and accepts a single matching pixel, so the test does not depend on the exact
  // shape of the mark.
  for (Integer X = 5; X < 35; ++X)
    for (Integer Y = 3; Y < 22; ++Y) Green |= PixelOf(Img.get(), X, Y) == ColorToRGB(clGreen);
  EXPECT_TRUE(Green);
}

}  // namespace

namespace {

TEST_F(ButtonsTest, SpeedButtonFollowsItsActionsCheckedAndGroup) {
  auto* AL = new TActionList(F);
  auto* A = new TAction(F);
  A->SetActionList(AL);
  A->SetCaption("&Bold");
  A->SetGroupIndex(2);
  Integer Runs = 0;
  A->SetOnExecute(TNotifyEvent([&](TObject*) { ++Runs; }));
  auto* B = Add<TSpeedButton>(10, 10);
  B->SetAction(A);
  EXPECT_EQ(B->GetText(), "&Bold");
  EXPECT_EQ(B->GroupIndex(), 2);
  // The button is alone in its group, and the last one down comes up only when AllowAllUp is set.
  // Without it, unchecking the action could not lift the button.
  B->SetAllowAllUp(true);
  A->SetChecked(true);
  EXPECT_TRUE(B->Down());
  A->SetChecked(false);
  EXPECT_FALSE(B->Down());
  F->Show();
  Pump();
  SimulateClick(At(B, 5, 5));
  Pump();
  EXPECT_EQ(Runs, 1);
  EXPECT_TRUE(B->Down());
  // The button outlives its action here. Its link has to return to null, or it would hold a
  // dangling pointer until the form is freed.
  delete A;
  EXPECT_EQ(B->GetAction(), nullptr);
}

}  // namespace
