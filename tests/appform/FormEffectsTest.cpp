// The form effects run to their end on the frozen clock: the animated
// title, icons, region effects, proportional resizing, the mask-shaped form
// and the wallpaper.
#include "AppFormTestSupport.h"
#include "KxAnimTitle.h"
#include "KxAppAnimatedIcon.h"
#include "KxFormAnimatedIcon.h"
#include "KxFormAnimation.h"
#include "KxFormAutoSize.h"
#include "KxFormTransparent.h"
#include "KxFormWallpaper.h"
#include "gfx/Regions.h"
#include "vcl/AppExtras.h"
#include "vcl/StdCtrls.h"

namespace appformtest {
namespace {

// Steps timer-driven form components one interval at a time and compares what the form or the
// application shows after each step. Tick moves the clock and then pumps messages, so timers come
// due at known moments, and Titles and IconColor turn the result into values that can be compared.
// The region effects run to completion inside a single call instead, so the derived fixture
// records the window region from the form's paint handler. Components are created with the form as
// owner, so a test need not delete them unless it checks what they leave behind.
class FormEffectsTest : public AppFormFixture {
 protected:
  void Tick(Cardinal Ms) {
    // The clock has to move before the pump: pumping first would find no timer due, and the step
    // would slip into the next call.
    AdvanceTickCount(Ms);
    Pump();
  }
  // The captions the title shows over Ticks ticks.
  std::vector<String> Titles(TKxAnimTitle* T, Integer Ticks) {
    std::vector<String> R;
    for (Integer I = 0; I < Ticks; ++I) {
      // Waiting exactly one delay gives one title step per entry, whatever delay the component
      // has.
      Tick(Cardinal(T->GetDelay()));
      R.push_back(Form->GetText());
    }
    return R;
  }
  // A list of N 16 x 16 images, image i filled with colour Colors[i].
  std::unique_ptr<TImageList> Icons(const std::vector<TColor>& Colors) {
    // The list has no owner, so the returned pointer alone decides when it dies. Components given
    // the raw pointer do not keep it alive.
    auto L = std::make_unique<TImageList>(nullptr);
    L->SetWidth(16);
    L->SetHeight(16);
    for (TColor C : Colors) {
      TBitmap B;
      B.SetSize(16, 16);
      B.Canvas()->Brush()->SetColor(C);
      B.Canvas()->FillRect(TRect(0, 0, 16, 16));
      L->Add(&B, nullptr);
    }
    return L;
  }
  static TColor IconColor(TIcon* I) {
    TBitmap B;
    B.SetSize(16, 16);
    B.Canvas()->Draw(0, 0, I);
    // The centre pixel is enough because each image is one flat colour. ColorToRGB puts both sides
    // of a comparison in the same form.
    return ColorToRGB(B.Canvas()->GetPixel(8, 8));
  }
};

TEST_F(FormEffectsTest, TheTitleIsTypedBlinkedAndErased) {
  auto* T = new TKxAnimTitle(Form.get());
  EXPECT_EQ(T->GetTitle(), "Host");
  T->SetTitle("Abc");
  T->SetBlink(2);
  T->SetEnabled(true);
  // Three ticks type the title, two pairs of full and empty are the blinks, and four ticks erase
  // it from "Abc" down to "". One more empty tick passes before typing restarts with "A".
  const std::vector<String> Want = {"A", "Ab", "Abc", "Abc", "", "Abc", "", "Abc", "Ab", "A", "", "", "A"};
  EXPECT_EQ(Titles(T, Integer(Want.size())), Want);
  // The last tick left "A" in the caption, so the check below proves that the destructor puts the
  // whole title back.
  delete T;
  EXPECT_EQ(Form->GetText(), "Abc");
}

TEST_F(FormEffectsTest, WithoutBlinksTheTitleIsOnlyTypedAndErased) {
  auto* T = new TKxAnimTitle(Form.get());
  T->SetTitle("Hé");
  T->SetBlink(0);
  T->SetEnabled(true);
  // The full title appears twice because it ends the typing and also starts the erasing. The
  // accented letter counts as one step, so it must never be split into bytes.
  const std::vector<String> Want = {"H", "Hé", "Hé", "H", "", "", "H"};
  EXPECT_EQ(Titles(T, Integer(Want.size())), Want);
}

TEST_F(FormEffectsTest, IconsCycleThroughTheList) {
  auto L = Icons({clRed, clLime, clBlue});
  auto* F = new TKxFormAnimatedIcon(Form.get());
  F->SetIcons(L.get());
  auto* A = new TKxAppAnimatedIcon(Form.get());
  A->SetIcons(L.get());
  // The application's animation is started explicitly, while the form's runs without such a call.
  A->SetActive(true);
  std::vector<TColor> FormSeen, AppSeen;
  for (int I = 0; I < 4; ++I) {
    Tick(100);
    FormSeen.push_back(IconColor(Form->Icon()));
    AppSeen.push_back(IconColor(ApplicationExtras().Icon()));
  }
  // The first tick already moves on to image 1, so red appears only at the third tick, when the
  // index wraps from 2 to 0.
  const std::vector<TColor> Want = {ColorToRGB(clLime), ColorToRGB(clBlue), ColorToRGB(clRed), ColorToRGB(clLime)};
  EXPECT_EQ(FormSeen, Want);
  EXPECT_EQ(AppSeen, Want);
  // A list that goes away is forgotten.
  L.reset();
  // This tick comes after the list is destroyed; a component still holding the pointer would use
  // freed memory here.
  Tick(100);
  EXPECT_EQ(F->GetIcons(), nullptr);
  EXPECT_EQ(A->GetIcons(), nullptr);
  // The application's own icon comes back when the animation goes.
  delete A;
  EXPECT_TRUE(ApplicationExtras().Icon()->Empty());
}

TEST_F(FormEffectsTest, AListWithOneImageKeepsShowingIt) {
  auto L = Icons({clRed});
  auto* F = new TKxFormAnimatedIcon(Form.get());
  F->SetIcons(L.get());
  for (int I = 0; I < 3; ++I) {
    Tick(100);
    // Stepping on from the only image wraps straight back to index 0, so the index never runs past
    // the list.
    EXPECT_EQ(F->CurrentIndex(), 0);
    EXPECT_EQ(IconColor(Form->Icon()), ColorToRGB(clRed));
  }
  delete F;
}

// Records one bounding box per paint, which makes the number of boxes the number of animation
// steps. The 400 x 300 size set here is the basis of the step counts and rectangles the tests
// expect.
class FormAnimationTest : public FormEffectsTest {
 protected:
  void SetUp() override {
    FormEffectsTest::SetUp();
    Form->SetBounds(100, 100, 400, 300);
    Anim = new TKxFormAnimation(Form.get());
    // A form paints itself (OnPaint) only when it has a control.
    auto* E = new TEdit(Form.get());
    E->SetParent(Form.get());
    // Each step repaints the form: note the window region it has then.
    Form->OnPaint = TNotifyEvent([this](TObject*) {
      // GetWindowRgn copies into an existing region, so an empty one is created first. It returns
      // 0 when the window has no region, which is stored as the box of -1 values, distinct from an
      // empty region.
      HRGN R = CreateRectRgn(0, 0, 0, 0);
      TRect Box;
      if (GetWindowRgn(Form->Handle(), R))
        GetRgnBox(R, Box);
      else
        Box = TRect(-1, -1, -1, -1);
      // The handler must free its region on every paint, or the live region counts compared by the
      // tests would grow.
      DeleteRgn(R);
      Boxes.push_back(Box);
    });
  }
  TKxFormAnimation* Anim = nullptr;
  std::vector<TRect> Boxes;
};

TEST_F(FormAnimationTest, TheEllipseShrinksTwoPixelsAStepAndLeavesTheFormHidden) {
  Form->Show();
  Pump();
  // Paints caused by showing the form are dropped so that only the effect's own steps are counted.
  Boxes.clear();
  const Integer Regions = LiveRegionCount();
  const UInt64 Start = GetTickCount64();
  Anim->DisappearEllipse();
  // i = 0 .. 74 shrink; at i = 75 the inset passes half the height.
  ASSERT_EQ(Boxes.size(), 76u);
  // At I = 10 the box must lie within 20..380 by 22..278. The loop stops before 74, where the
  // vertical inset reaches 150, half the height, and successive boxes may both be empty.
  for (size_t I = 0; I < 74; ++I) {
    const Integer X = Integer(2 * I), Y = Integer(2 * I + 2);
    const TRect& B = Boxes[I];
    EXPECT_TRUE(B.Left >= X && B.Top >= Y && B.Right <= 400 - X && B.Bottom <= 300 - Y) << I;
    EXPECT_NE(B, Boxes[I + 1]) << I;
  }
  EXPECT_TRUE(Boxes[75].IsEmpty());
  // 76 steps of 10 ms make 760 ms; the effect itself moves the frozen clock while it waits.
  EXPECT_EQ(GetTickCount64() - Start, 760u);
  EXPECT_FALSE(Form->GetVisible());
  HRGN R = CreateRectRgn(0, 0, 0, 0);
  // The hidden form must not keep its last, empty region, or it would stay invisible when shown
  // again.
  EXPECT_EQ(GetWindowRgn(Form->Handle(), R), 0);
  DeleteRgn(R);
  EXPECT_EQ(LiveRegionCount(), Regions);
}

TEST_F(FormAnimationTest, TheEllipseGrowsBackWithoutShowingTheWholeWindowFirst) {
  Anim->AppearEllipse();
  ASSERT_FALSE(Boxes.empty());
  // Every paint until the end had a region; the first is the smallest.
  for (const TRect& B : Boxes) EXPECT_NE(B, TRect(-1, -1, -1, -1));
  EXPECT_TRUE(Boxes.front().IsEmpty());
  // The last step is the shrinking effect's first one, inset by 2 at top and bottom. The full
  // window appears only once the region is removed.
  EXPECT_EQ(Boxes.back(), TRect(0, 2, 400, 298));
  EXPECT_TRUE(Form->GetVisible());
  HRGN R = CreateRectRgn(0, 0, 0, 0);
  EXPECT_EQ(GetWindowRgn(Form->Handle(), R), 0);
  DeleteRgn(R);
}

TEST_F(FormAnimationTest, EveryEffectRunsToItsEnd) {
  struct Effect {
    const char* Name;
    void (TKxFormAnimation::*Disappear)();
    void (TKxFormAnimation::*Appear)();
    size_t Steps;
    TRect First;  // the first region of the disappear effect
  };
  // The step counts follow from the 400 x 300 size: horizontally 400 / 4 = 100, vertically 300 / 4
  // = 75, and 300 / 2 = 150 where only one edge moves.
  const Effect Effects[] = {
      {"rectangle", &TKxFormAnimation::DisappearRectangle, &TKxFormAnimation::AppearRectangle, 76,
       TRect(0, 2, 400, 298)},
      {"horizontally", &TKxFormAnimation::DisappearHorizontally, &TKxFormAnimation::AppearHorizontally, 100,
       TRect(0, 0, 400, 300)},
      {"vertically", &TKxFormAnimation::DisappearVertically, &TKxFormAnimation::AppearVertically, 75,
       TRect(0, 2, 400, 298)},
      {"television", &TKxFormAnimation::DisappearTelevision, &TKxFormAnimation::AppearTelevision, 74 + 24,
       TRect(0, 2, 400, 298)},
      {"to bottom", &TKxFormAnimation::DisappearToBottom, &TKxFormAnimation::AppearToBottom, 150,
       TRect(0, 2, 400, 300)},
      {"to top", &TKxFormAnimation::DisappearToTop, &TKxFormAnimation::AppearToTop, 150, TRect(0, 0, 400, 298)},
  };
  const Integer Regions = LiveRegionCount();
  for (const Effect& E : Effects) {
    SCOPED_TRACE(E.Name);
    Boxes.clear();
    (Anim->*E.Disappear)();
    ASSERT_EQ(Boxes.size(), E.Steps);
    EXPECT_EQ(Boxes.front(), E.First);
    EXPECT_FALSE(Form->GetVisible());
    Boxes.clear();
    (Anim->*E.Appear)();
    ASSERT_EQ(Boxes.size(), E.Steps);
    // Appearing plays the same regions backwards, so its last box equals the first box of
    // disappearing.
    EXPECT_EQ(Boxes.back(), E.First);
    EXPECT_TRUE(Form->GetVisible());
    // Checking inside the loop ties a leaked region to the effect named in the trace.
    EXPECT_EQ(LiveRegionCount(), Regions);
  }
  Boxes.clear();
  // This effect takes the corner size as arguments, so it does not fit the table's parameterless
  // method pointers.
  Anim->DisappearRoundedRectangle(20, 20);
  EXPECT_EQ(Boxes.size(), 76u);
  EXPECT_FALSE(Form->GetVisible());
}

TEST_F(FormEffectsTest, AutoSizeScalesControlsButNotButtonsSizes) {
  auto* Edit = new TEdit(Form.get());
  Edit->SetParent(Form.get());
  Edit->SetBounds(10, 20, 100, 21);
  auto* Button = new TButton(Form.get());
  Button->SetParent(Form.get());
  Button->SetBounds(150, 40, 75, 25);
  Integer Before = 0;
  Form->OnResize = TNotifyEvent([&](TObject*) { ++Before; });
  // A copy of the handler is kept because the component replaces OnResize while it is active. It
  // still has to call the old one, which the counter shows.
  const TNotifyEvent Own = Form->OnResize;
  auto* A = new TKxFormAutoSize(Form.get());
  A->SetActive(true);
  Form->Show();
  Pump();
  Form->SetBounds(100, 100, 800, 300);
  // The form goes from 400 to 800 wide at the same height, so x values double and y values stay.
  // The button's left edge moves from 150 to 300 but its size is kept.
  EXPECT_EQ(Edit->BoundsRect(), Bounds(20, 20, 200, 21));
  EXPECT_EQ(Button->BoundsRect(), Bounds(300, 40, 75, 25));
  EXPECT_GE(Before, 1);
  // Gone, it leaves the form the handler it had.
  delete A;
  EXPECT_TRUE(Form->OnResize == Own);
}

TEST_F(FormEffectsTest, TheMaskCutsItsCornerColourAndTheTitleBarComesBack) {
  auto* T = new TKxTransparentForm(Form.get());
  TBitmap Mask;
  Mask.SetSize(120, 90);
  Mask.Canvas()->Brush()->SetColor(clWhite);
  Mask.Canvas()->FillRect(TRect(0, 0, 120, 90));
  Mask.Canvas()->Brush()->SetColor(clBlack);
  // The black block covers 20..100 by 10..80, so the point (50, 40) is kept while (5, 5) and (110,
  // 85) fall in the white that is cut away.
  Mask.Canvas()->FillRect(TRect(20, 10, 100, 80));
  T->SetMask(&Mask);
  T->SetAutoSize(true);
  Form->Show();
  Pump();
  T->SetActive(true);
  const HWND Wnd = Form->Handle();
  EXPECT_EQ(GetWindowLong(Wnd, GWL_STYLE) & WS_CAPTION, 0);
  EXPECT_EQ(Form->Width(), 120);
  EXPECT_EQ(Form->Height(), 90);
  HRGN R = CreateRectRgn(0, 0, 0, 0);
  ASSERT_NE(GetWindowRgn(Wnd, R), 0);
  EXPECT_TRUE(PtInRegion(R, 50, 40));
  EXPECT_FALSE(PtInRegion(R, 5, 5));
  EXPECT_FALSE(PtInRegion(R, 110, 85));
  T->SetActive(false);
  // WS_CAPTION consists of two style bits, so the test compares with the whole mask; a nonzero
  // result could mean just a border.
  EXPECT_EQ(GetWindowLong(Wnd, GWL_STYLE) & WS_CAPTION, WS_CAPTION);
  EXPECT_EQ(GetWindowRgn(Wnd, R), 0);
  DeleteRgn(R);
}

TEST_F(FormEffectsTest, TheWallpaperTilesWithItsOffsetCutToThePicture) {
  auto* W = new TKxFormWallpaper(Form.get());
  W->SetParent(Form.get());
  EXPECT_EQ(W->GetAlign(), alClient);
  TBitmap Tile;
  Tile.SetSize(10, 10);
  Tile.Canvas()->Brush()->SetColor(clBlue);
  Tile.Canvas()->FillRect(TRect(0, 0, 10, 10));
  // One red pixel marks each tile's origin, so the pixel checks below can locate the tiles.
  Tile.Canvas()->SetPixel(0, 0, clRed);
  TPicture P;
  P.SetGraphic(&Tile);
  W->SetImage(&P);
  W->SetOffset(25);
  // An offset of 25 is cut to the tile's width of 10.
  EXPECT_EQ(W->GetOffset(), 10);
  W->SetOffset(4);
  Form->Show();
  Pump();
  std::unique_ptr<TBitmap> B = Form->GetFormImage();
  // Even rows start at 0, odd rows at offset - width = -6.
  EXPECT_EQ(ColorToRGB(B->Canvas()->GetPixel(20, 0)), ColorToRGB(clRed));
  // With tiles starting at -6, the second row has origins at 4, 14 and 24, which makes x = 24 red
  // and x = 20 plain blue.
  EXPECT_EQ(ColorToRGB(B->Canvas()->GetPixel(24, 10)), ColorToRGB(clRed));
  EXPECT_EQ(ColorToRGB(B->Canvas()->GetPixel(20, 10)), ColorToRGB(clBlue));
  W->SetOffsetMode(omColumns);
  Pump();
  B = Form->GetFormImage();
  // Odd columns move up by height - offset.
  EXPECT_EQ(ColorToRGB(B->Canvas()->GetPixel(10, 4)), ColorToRGB(clRed));
  EXPECT_EQ(ColorToRGB(B->Canvas()->GetPixel(20, 0)), ColorToRGB(clRed));
}

TEST_F(FormEffectsTest, FormFilesKeepTheEffectsSettings) {
  // The reader creates components by class name, so the classes must be registered before the form
  // is read back.
  for (TClass C : {TKxAnimTitle::StaticClass(), TKxFormAnimatedIcon::StaticClass(), TKxFormAutoSize::StaticClass(),
                   TKxFormWallpaper::StaticClass(), TKxTransparentForm::StaticClass()})
    RegisterClass(C);
  auto* T = new TKxAnimTitle(Form.get());
  T->SetName("Title");
  T->SetDelay(80);
  T->SetBlink(0);
  auto* I = new TKxFormAnimatedIcon(Form.get());
  I->SetName("Icon");
  I->SetActive(false);
  auto* W = new TKxFormWallpaper(Form.get());
  W->SetName("Paper");
  W->SetParent(Form.get());
  W->SetOffsetMode(omColumns);
  std::unique_ptr<TForm> Copy = RoundTripForm(Form.get());
  auto* T2 = dynamic_cast<TKxAnimTitle*>(Copy->FindComponent("Title"));
  auto* I2 = dynamic_cast<TKxFormAnimatedIcon*>(Copy->FindComponent("Icon"));
  auto* W2 = dynamic_cast<TKxFormWallpaper*>(Copy->FindComponent("Paper"));
  ASSERT_TRUE(T2 && I2 && W2);
  EXPECT_EQ(T2->GetDelay(), 80);
  EXPECT_EQ(T2->GetBlink(), 0);
  // The title was never set here; it was taken from the form's caption when the component was
  // created.
  EXPECT_EQ(T2->GetTitle(), "Host");
  EXPECT_FALSE(I2->GetActive());
  EXPECT_EQ(W2->GetOffsetMode(), omColumns);
  EXPECT_EQ(W2->GetAlign(), alClient);
}

}  // namespace
}  // namespace appformtest
