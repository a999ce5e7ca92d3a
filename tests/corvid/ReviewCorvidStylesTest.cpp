// Every style class in a form file, with its defaults and with every
// published value changed; notifications only on real changes; colour sets
// freed in every order; gradients on 1-bit and 8-bit bitmaps.
#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>

#include "../support/FormSupport.h"
#include "CrvSupport.h"
#include "Kxc3DColors.h"
#include "KxcCommClasses.h"
#include "KxcUtils.h"
#include "vcl/Forms.h"

using namespace crvtest;
using namespace kx;

namespace {

// Each use reopens a public section for the getter and setter, then leaves the class in a private
// section with the owning pointer. The setter copies the values with Assign and does not take over
// the pointer it is given, so the holder keeps its own object for its whole life and the caller
// still owns V.
#define RV_MEMBER(Class_, Name_)                                  \
 public:                                                          \
  Class_* Get##Name_() const { return F##Name_.get(); }           \
  void Set##Name_(Class_* V) { F##Name_->Assign(V); }             \
                                                                  \
 private:                                                         \
  std::unique_ptr<Class_> F##Name_ = std::make_unique<Class_>();

// A component whose only job is to carry one instance of each style class, so that a single
// form-file text can exercise them together. The members are built with their defaults by the
// macro's initialisers, before the constructor body runs.
class TRvStyleHolder : public TComponent {
  VCL_DECLARE_CLASS(TRvStyleHolder, TComponent)
 public:
  explicit TRvStyleHolder(TComponent* AOwner) : TComponent(AOwner) {}
  RV_MEMBER(TKxc2DAlign, Align)
  RV_MEMBER(TKxcIllumination, Light)
  RV_MEMBER(TKxcPointClass, Point)
  RV_MEMBER(TKxcExtBevelOptions, Bevel)
  RV_MEMBER(TKxcTextBoxStyle, Box)
  RV_MEMBER(TKxcLabelTextStyles, Styles)
  RV_MEMBER(TKxcSimleLabelColors, Simple)
  RV_MEMBER(TKxcGroupBoxColors, Group)
  RV_MEMBER(TKxcHintStyle, Hint)
  RV_MEMBER(TKxcSpeedButtonStyle, Speed)
  RV_MEMBER(TKxcTwainColors, Twain)
  RV_MEMBER(TKxc3DGradient, Grad3D)
};
#undef RV_MEMBER

// The names given to Prop become the prefixes in the form-file text, such as "Align.Horizontal".
// The tests below search for and feed in those exact strings, so a name changed here has to be
// changed there too.
VCL_CLASS_EX(TRvStyleHolder, TComponent, &DefaultFactory<TRvStyleHolder>, {
  using C = TRvStyleHolder;
  Published<C>(Rec)
      .Prop("Align", &C::GetAlign, &C::SetAlign)
      .Prop("Light", &C::GetLight, &C::SetLight)
      .Prop("Point", &C::GetPoint, &C::SetPoint)
      .Prop("Bevel", &C::GetBevel, &C::SetBevel)
      .Prop("Box", &C::GetBox, &C::SetBox)
      .Prop("Styles", &C::GetStyles, &C::SetStyles)
      .Prop("Simple", &C::GetSimple, &C::SetSimple)
      .Prop("Group", &C::GetGroup, &C::SetGroup)
      .Prop("Hint", &C::GetHint, &C::SetHint)
      .Prop("Speed", &C::GetSpeed, &C::SetSpeed)
      .Prop("Twain", &C::GetTwain, &C::SetTwain)
      .Prop("Grad3D", &C::GetGrad3D, &C::SetGrad3D);
})

TEST(ReviewCorvidStyles, EveryClassRoundTripsThroughAFormFile) {
  TRvStyleHolder Fresh(nullptr);
  Fresh.SetName("Holder");
  // This text is used twice: first to show what is left out of it, and at the end of the test as
  // input for another holder.
  const String Defaults = ComponentToString(&Fresh);
  // Defaults write nothing but the fonts' own values.
  for (const char* Sub : {"Align.", "Light.", "Point.", "Bevel.", "Box.", "Styles.", "Simple.", "Group.", "Twain.",
                          "Grad3D.", "Hint.Gradient.", "Speed.TextGradient.", "Hint.Bevel.", "Hint.Color"}) {
    SCOPED_TRACE(Sub);
    EXPECT_EQ(Defaults.find(Sub), String::npos) << Defaults;
  }

  // A value equal to its default is left out of the text, so the lines looked for further down
  // only appear because these setters move the properties off their defaults.
  TRvStyleHolder A(nullptr);
  A.SetName("Holder");
  A.GetAlign()->SetHorizontal(fhaRight);
  A.GetAlign()->SetVertical(fvaBottom);
  A.GetLight()->SetHorizontal(fhaCenter);
  A.GetLight()->SetVertical(fvaCenter);
  A.GetLight()->SetShadowDepth(5);
  A.GetPoint()->SetX(-3);
  A.GetPoint()->SetY(9);
  A.GetBevel()->SetActive(false);
  A.GetBevel()->SetBevelPenStyle(psDot);
  A.GetBevel()->SetBevelPenWidth(3);
  A.GetBevel()->SetInteriorOffset(4);
  A.GetBevel()->SetBold(true);
  A.GetBox()->SetInner(bvRaised);
  A.GetBox()->SetSides(TcrvSides{fsdLeft, fsdBottom});
  A.GetBox()->SetTextColor(clNavy);
  A.GetBox()->SetBackgroundColor(clYellow);
  A.GetBox()->SetHighlightColor(clWhite);
  A.GetBox()->SetShadowColor(clGray);
  A.GetBox()->SetPenStyle(psDash);
  A.GetStyles()->SetPassive(fstShadow);
  A.GetStyles()->SetActive(fstVolumetric);
  A.GetStyles()->SetDisabled(fstNone);
  A.GetSimple()->SetDelineate(clRed);
  A.GetSimple()->SetBackground(clAqua);
  A.GetGroup()->SetCaption(clRed);
  A.GetGroup()->SetClientActive(clLime);
  A.GetGroup()->SetTextActive(clBlue);
  A.GetHint()->SetColor(clMaroon);
  A.GetHint()->SetTextStyle(fstRecessed);
  A.GetHint()->GetBevel()->SetOuter(bvLowered);
  A.GetHint()->GetGradient()->SetActive(true);
  A.GetHint()->GetGradient()->SetBrushStyle(bsCross);
  A.GetHint()->GetGradient()->SetPercentFilling(40);
  A.GetHint()->GetGradient()->SetBufferedDraw(true);
  A.GetSpeed()->GetTextGradient()->SetOrientation(fgdVertConvergent);
  A.GetSpeed()->GetFont()->SetSize(17);
  // A system colour has to be written by its name, clBtnFace, and not as the RGB value it stands
  // for at the moment. The Twain.FromColor line in the list below checks this.
  A.GetTwain()->SetFromColor(clBtnFace);
  A.GetTwain()->SetToColor(clWindow);
  A.GetGrad3D()->SetDepth(3);
  A.GetGrad3D()->SetGType(fgt3D);
  const String Text = ComponentToString(&A);
  for (const char* Line : {"Align.Horizontal = fhaRight", "Align.Vertical = fvaBottom", "Light.Horizontal = fhaCenter",
                           "Light.ShadowDepth = 5", "Point.X = -3", "Bevel.BevelPenStyle = psDot",
                           "Box.Sides = [fsdLeft, fsdBottom]", "Styles.Active = fstVolumetric", "Group.Caption = clRed",
                           "Hint.Gradient.BrushStyle = bsCross", "Speed.TextGradient.Orientation = fgdVertConvergent",
                           "Twain.FromColor = clBtnFace", "Grad3D.GType = fgt3D"}) {
    SCOPED_TRACE(Line);
    EXPECT_NE(Text.find(Line), String::npos) << Text;
  }
  TRvStyleHolder B(nullptr);
  StringToComponent(&B, Text);
  EXPECT_EQ(B.GetAlign()->GetHorizontal(), fhaRight);
  EXPECT_EQ(B.GetLight()->GetVertical(), fvaCenter);
  EXPECT_EQ(B.GetHint()->GetGradient()->GetPercentFilling(), 40);
  // Comparing the whole text also covers the values that are set above but not checked one by one.
  // B was never given a name, so the match shows that "Holder" was read from the text as well.
  EXPECT_EQ(ComponentToString(&B), Text);
  // Reading the defaults back puts every value back.
  TRvStyleHolder Back(nullptr);
  StringToComponent(&Back, Defaults);
  EXPECT_EQ(ComponentToString(&Back), Defaults);
}

// ---------------------------------------------------------------------------
// Notifications
// ---------------------------------------------------------------------------
TEST(ReviewCorvidStyles, ItemStyleNotifiesOnlyRealChanges) {
  TKxcSpeedButtonStyle S;
  Integer N = 0;
  S.SetOnChanged([&N](TObject*) { ++N; });
  TKxcSpeedButtonStyle Same;
  S.Assign(&Same);  // equal in everything
  // These setters receive objects that belong to Same, so the pointers differ from those S holds.
  // Staying silent therefore depends on comparing the contents, not the addresses.
  S.SetFont(Same.GetFont());
  S.SetBevel(Same.GetBevel());
  S.SetGradient(Same.GetGradient());
  S.SetTextGradient(Same.GetTextGradient());
  S.SetColor(S.GetColor());
  EXPECT_EQ(N, 0);
  // Changing Same does not touch S. The count moves only at the next Assign, where this one
  // differing sub-object gives one notification.
  Same.GetTextGradient()->SetSteps(7);
  S.Assign(&Same);
  EXPECT_EQ(N, 1);
  Same.GetBevel()->SetBold(true);
  Same.SetColor(clRed);
  // The text gradients already agree after the previous Assign, so two differences remain: the
  // bevel's bold flag and the colour. Each one notifies separately, which takes N from 1 to 3.
  S.Assign(&Same);
  EXPECT_EQ(N, 3);
  // A gradient's colour given again as the same value, through a system
  // colour, notifies nothing.
  TKxcGradient G;
  Integer M = 0;
  G.OnChanged = [&M](TObject*) { ++M; };
  G.SetFromColor(clGray);
  G.SetSteps(300);  // clamps to the 255 it already has
  // 101 is past a full 100 percent. The check shows only that no change is reported for it.
  G.SetPercentFilling(101);
  EXPECT_EQ(M, 0);
}

// ---------------------------------------------------------------------------
// Colour sets freed in every order
// ---------------------------------------------------------------------------
struct ReviewCorvidColorSets : ::testing::Test {
  // Runs after the test body's locals are destroyed. Each test on this fixture must leave no
  // active set behind, because the pointer is global and a leftover would change the colours that
  // later tests draw with.
  void TearDown() override { EXPECT_EQ(crvGlobalData.Active3DColors, nullptr); }
  // The colour a bevel draws its shadow line in.
  static TColor BevelShadow() {
    // Only the top side is drawn, so the line lies in row 0, and the pixel read at x = 2 is away
    // from both corners. The result follows whichever colour set is active at the time of the
    // call.
    auto B = Filled(6, 6, clWhite);
    DrawBoxEx(HandleOf(*B), TRect(0, 0, 5, 5), TcrvSides{fsdTop}, bvNone, bvLowered, false, clWhite, true);
    return Px(*B, 2, 0);
  }
};

TEST_F(ReviewCorvidColorSets, OwnerFirstSetFirstTwoSetsTheActiveOne) {
  // Taken before any set exists in this test, so it is the colour that drawing has to return to
  // once the last set is gone.
  const TColor System = BevelShadow();
  {  // the owner first
    auto* Owner = new TComponent(nullptr);
    auto* S = new TKxc3DColors(Owner);
    // No call to MakeGlobal is needed here: a TKxc3DColors becomes the active set just by being
    // created, as the red line drawn next shows.
    S->SetShadow(clRed);
    EXPECT_EQ(BevelShadow(), clRed);
    // The owner frees S along with itself, so S must not be used after this line.
    delete Owner;
    EXPECT_EQ(BevelShadow(), System);
  }
  {  // the set first, then its owner
    auto* Owner = new TComponent(nullptr);
    auto* S = new TKxc3DColors(Owner);
    // The set has to take itself off its owner's list when it dies. If it stayed listed, deleting
    // the owner would free it a second time.
    delete S;
    EXPECT_EQ(Owner->ComponentCount(), 0);
    delete Owner;
  }
  {  // two sets on two forms: the later one freed first, then the other
    TComponent F1(nullptr), F2(nullptr);
    auto* A = new TKxc3DColors(&F1);
    A->SetShadow(clBlue);
    auto* B = new TKxc3DColors(&F2);
    B->SetShadow(clLime);
    EXPECT_EQ(BevelShadow(), clLime);
    delete A;  // not the active one
    EXPECT_EQ(BevelShadow(), clLime);
    // A is already gone, so there is no earlier set to fall back on and drawing returns to the
    // system colour.
    delete B;
    EXPECT_EQ(BevelShadow(), System);
  }
  {  // two sets: the earlier one freed first, while a local set is active
    TComponent F1(nullptr), F2(nullptr);
    auto* A = new TKxc3DColors(&F1);
    auto* B = new TKxc3DColors(&F2);
    // L has no owner and lives on the stack. It is declared after F1 and F2, so it is destroyed
    // before them.
    TKxc3DLocalColors L(nullptr);
    L.SetShadow(clFuchsia);
    L.MakeGlobal();
    EXPECT_EQ(BevelShadow(), clFuchsia);
    delete B;  // the one L goes back to
    delete A;
    // Both sets that were there before L have been freed by now. MakeLocal must therefore end with
    // a null pointer and not restore the address of B, which it replaced.
    L.MakeLocal();
    EXPECT_EQ(crvGlobalData.Active3DColors, nullptr);
    EXPECT_EQ(BevelShadow(), System);
  }
}

// ---------------------------------------------------------------------------
// 1-bit and 8-bit targets
// ---------------------------------------------------------------------------
TEST(ReviewCorvidDepth, LowDepthBitmapsGetNoGradient) {
  TKxcGradient G;
  G.SetActive(true);
  // White lies outside the black-to-red range, so bands painted over the white background can show
  // up as a drop in the white count.
  G.SetFromColor(clBlack);
  G.SetToColor(clRed);
  for (TPixelFormat Format : {pf1bit, pf8bit}) {
    SCOPED_TRACE(Integer(Format));
    TBitmap B;
    B.SetPixelFormat(Format);
    B.SetSize(10, 10);
    TBrushData White;
    White.Color = clWhite;
    DCOf(B).FillRect(TRect(0, 0, 10, 10), White);
    for (TcrvGradientDir Dir : {fgdHorizontal, fgdLeftBias, fgdRectangle, fgdVertConvergent}) {
      G.SetOrientation(Dir);
      // The bitmap is not refilled between directions. None of them should leave a mark, so the
      // single count after the loop, 10 x 10 = 100 white pixels, covers all four.
      G.Draw(HandleOf(B), TRect(0, 0, 10, 10), psSolid, 1);
    }
    EXPECT_EQ(CountColor(B, clWhite, TRect(0, 0, 10, 10)), 100);
    // Gradient text falls back to one plain call in the text colour.
    DCOf(B).SetTextColor(clBlack);
    DCOf(B).SetBkMode(TRANSPARENT);
    G.TextOut(HandleOf(B), "WW", TRect(0, 0, 10, 10), 0, -2);
    // Some pixels must have left white, which proves the text was drawn at all. The next check
    // then shows that the gradient's end colour was not used for it.
    EXPECT_GT(100 - CountColor(B, clWhite, TRect(0, 0, 10, 10)), 0);
    EXPECT_EQ(CountColor(B, clRed, TRect(0, 0, 10, 10)), 0);
  }
}

}  // namespace

namespace {

TEST(ReviewCorvidDepth, LowDepthSourcesDrawTheirPixels) {
  // A 1-bit and an 8-bit source with a known pattern, drawn plainly, with
  // white transparent, and in the disabled look.
  for (TPixelFormat Format : {pf1bit, pf8bit}) {
    SCOPED_TRACE(Integer(Format));
    TBitmap S;
    S.SetPixelFormat(Format);
    S.SetSize(4, 4);
    TBrushData White;
    White.Color = clWhite;
    DCOf(S).FillRect(TRect(0, 0, 4, 4), White);
    // The two black pixels sit at different distances from the corner. With the target origin at
    // (2, 2), source (1, 1) lands on (3, 3) and source (2, 3) lands on (4, 5).
    DCOf(S).SetPixel(1, 1, clBlack);
    DCOf(S).SetPixel(2, 3, clBlack);
    auto Plain = Filled(8, 8, clRed);
    // The target rectangle is 6 x 6 and the source only 4 x 4, yet pixels are expected one to one,
    // not stretched. Pixel (1, 1) lies outside the rectangle and must stay red.
    DrawBitmapExt(HandleOf(*Plain), &S, TRect(2, 2, 8, 8), 0, 0, fwoNone, fdsDefault, false, clWhite, clBlack);
    EXPECT_EQ(Px(*Plain, 3, 3), clBlack);
    EXPECT_EQ(Px(*Plain, 2, 2), clWhite);
    EXPECT_EQ(Px(*Plain, 1, 1), clRed);
    auto See = Filled(8, 8, clRed);
    DrawBitmapExt(HandleOf(*See), &S, TRect(2, 2, 8, 8), 0, 0, fwoNone, fdsDefault, true, clWhite, clBlack);
    EXPECT_EQ(Px(*See, 3, 3), clBlack);
    EXPECT_EQ(Px(*See, 4, 5), clBlack);
    EXPECT_EQ(Px(*See, 2, 2), clRed);
    // Exactly two black pixels means each source pixel was drawn once, without scaling, and that
    // the white ones left no black behind.
    EXPECT_EQ(CountColor(*See, clBlack, TRect(0, 0, 8, 8)), 2);
    auto Off = Filled(8, 8, clRed);
    // The disabled look is an embossed one. The black source pixel at (1, 1) gives a shadow pixel
    // at (3, 3) and a highlight one step down and right at (4, 4), while white areas take the
    // button face colour. Rgb turns the system colours into the plain values that Px returns.
    DrawBitmapExt(HandleOf(*Off), &S, TRect(2, 2, 8, 8), 0, 0, fwoNone, fdsDisabled, false, clWhite, clBlack);
    EXPECT_EQ(Px(*Off, 3, 3), Rgb(clBtnShadow));
    EXPECT_EQ(Px(*Off, 4, 4), Rgb(clBtnHighlight));
    EXPECT_EQ(Px(*Off, 2, 2), Rgb(clBtnFace));
  }
}

}  // namespace

namespace {

TEST(ReviewCorvidStyles, FormFileNumbersPastTheirTypeAreRefused) {
  // 16-bit and 8-bit properties take no value they cannot hold: the text is
  // refused, never stored wrapped.
  for (const char* Line : {"Bevel.BevelPenWidth = 70000", "Bevel.InteriorOffset = -1", "Grad3D.Depth = 65536"}) {
    SCOPED_TRACE(Line);
    // A new holder for each line keeps one refused read from influencing the next.
    TRvStyleHolder H(nullptr);
    H.SetName("Holder");
    EXPECT_THROW(StringToComponent(&H, String("object Holder: TRvStyleHolder\n  ") + Line + "\nend\n"), Exception);
    // All three defaults are checked after every line, so a refused value must leave its own
    // property and the other two untouched.
    EXPECT_EQ(H.GetBevel()->GetBevelPenWidth(), 1);
    EXPECT_EQ(H.GetBevel()->GetInteriorOffset(), 0);
    EXPECT_EQ(H.GetGrad3D()->GetDepth(), 16);
  }
}

}  // namespace

namespace {

TEST(ReviewCorvidColorSetExit, ASetOwnedByAStaticEndsCleanlyAtExit) {
  // The program ends with a colour set alive under an owner of static
  // storage made before the first colour set: statics die in reverse order,
  // so the owner frees the set after everything the family made later.
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  // std::exit runs the destructors of static objects, which is the step under test. A crash during
  // that teardown would end the child with something other than exit code 0.
  EXPECT_EXIT(
      {
        static TComponent RvStaticOwner(nullptr);
        new TKxc3DColors(&RvStaticOwner);
        std::exit(0);
      },
      ::testing::ExitedWithCode(0), "");
}

}  // namespace

namespace {

TEST_F(ReviewCorvidColorSets, ColourSetsRoundTripThroughAFormFile) {
  TKxc3DLocalColors Fresh(nullptr);
  Fresh.SetName("RvSet");
  const String Defaults = ComponentToString(&Fresh);
  for (const char* Prop : {"DkShadow", "Highlight", "Shadow"}) EXPECT_EQ(Defaults.find(Prop), String::npos) << Defaults;
  TKxc3DLocalColors A(nullptr);
  A.SetName("RvSet");
  A.SetDkShadow(clNavy);
  // Mixes a system colour with the named and plain RGB values around it. GetHighlight must give
  // back clBtnFace itself, not the colour it resolves to.
  A.SetHighlight(clBtnFace);
  A.SetShadow(TColor(RGB(1, 2, 3)));
  const String Text = ComponentToString(&A);
  TKxc3DLocalColors B(nullptr);
  StringToComponent(&B, Text);
  EXPECT_EQ(B.GetDkShadow(), clNavy);
  EXPECT_EQ(B.GetHighlight(), clBtnFace);
  EXPECT_EQ(B.GetShadow(), TColor(RGB(1, 2, 3)));
  EXPECT_EQ(ComponentToString(&B), Text);
  // A form file's colour set is active once read, and gone with its form.
  {
    TForm* Form = CreateNewForm<TForm>(nullptr);
    Form->SetName("RvSetForm");
    auto* G = new TKxc3DColors(Form);
    G->SetName("RvGlobal");
    G->SetShadow(clRed);
    const String FormText = ComponentToString(Form);
    // The first form goes before the text is loaded, and its set goes with it. The null check
    // makes sure that the active set found later comes from the loaded form.
    delete Form;
    EXPECT_EQ(crvGlobalData.Active3DColors, nullptr);
    TForm* Loaded = CreateNewForm<TForm>(nullptr);
    StringToComponent(Loaded, FormText);
    // An ASSERT, because the lines after it use Components(0), which needs the component to be
    // there.
    ASSERT_EQ(Loaded->ComponentCount(), 1) << FormText;
    EXPECT_EQ(crvGlobalData.Active3DColors, Loaded->Components(0));
    EXPECT_EQ(BevelShadow(), clRed);
    // A second set in the same text is refused, and nothing is added.
    String Twice = FormText;
    // The last "end" in the text closes the form itself, so inserting before it makes RvSecond
    // another child of the form, next to RvGlobal.
    Twice.insert(Twice.rfind("end"), "  object RvSecond: TKxc3DLocalColors\n  end\n");
    EXPECT_THROW(StringToComponent(Loaded, Twice), Exception);
    // The count and the active pointer are both unchanged, so whatever the failed read created
    // before it threw has been removed again.
    EXPECT_EQ(Loaded->ComponentCount(), 1);
    EXPECT_EQ(crvGlobalData.Active3DColors, Loaded->Components(0));
    delete Loaded;
    testsupport::Pump();
  }
}

}  // namespace

namespace {

TEST(ReviewCorvidStyles, FormFileEnumsOutsideTheirValuesAreRefused) {
  // The lines cover numbers above and below the valid range, a name that is not in the enum, and a
  // set in which one unknown element next to a valid one is enough to refuse the whole line.
  for (const char* Line : {"Speed.Gradient.Orientation = 99", "Styles.Passive = 6", "Grad3D.GType = fgtNothing",
                           "Box.Sides = [fsdLeft, fsdMiddle]", "Hint.TextStyle = -1"}) {
    SCOPED_TRACE(Line);
    TRvStyleHolder H(nullptr);
    H.SetName("Holder");
    EXPECT_THROW(StringToComponent(&H, String("object Holder: TRvStyleHolder\n  ") + Line + "\nend\n"), Exception);
    // These three properties must still have their defaults after each refused line, including the
    // lines aimed at some other property.
    EXPECT_EQ(H.GetSpeed()->GetGradient()->GetOrientation(), fgdHorizontal);
    EXPECT_EQ(H.GetStyles()->GetPassive(), fstRaised);
    EXPECT_EQ(H.GetHint()->GetTextStyle(), fstNone);
  }
}

}  // namespace
