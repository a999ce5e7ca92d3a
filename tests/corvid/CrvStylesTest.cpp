// Style objects: defaults, notifications, copying and form files; the 3D
// colour sets.
#include <gtest/gtest.h>

#include <functional>

#include "Kxc3DColors.h"
#include "KxcCommClasses.h"
#include "KxcUtils.h"
#include "TypInfo.h"

using namespace kx;

namespace {

// Connects a counter to whichever notification the style object has.
void CountChanges(TPersistent* P, Integer& N) {
  // The handler holds N by reference, so the counter must live as long as the style object can
  // still notify.
  TNotifyEvent E = [&N](TObject*) { ++N; };
  // Item styles take their handler through a setter, the classes below through a public field. An
  // object that matches no branch gets no counter, so a new style class needs a branch here before
  // the default test can see its notifications.
  if (auto* I = dynamic_cast<TKxcCustomListBoxItemStyle*>(P)) return I->SetOnChanged(E);
  if (auto* S = dynamic_cast<TKxc2DAlign*>(P)) S->OnChanged = E;
  if (auto* S = dynamic_cast<TKxcPointClass*>(P)) S->OnChanged = E;
  if (auto* S = dynamic_cast<TKxcBevelOptions*>(P)) S->OnChanged = E;
  if (auto* S = dynamic_cast<TKxcLabelTextStyles*>(P)) S->OnChanged = E;
  if (auto* S = dynamic_cast<TKxcCustomTextColors*>(P)) S->OnChanged = E;
  if (auto* S = dynamic_cast<TKxcTwainColors*>(P)) S->OnChanged = E;
  if (auto* S = dynamic_cast<TKxcBevelLines*>(P)) S->OnChanged = E;
}

// Returns makers rather than objects, so that each run starts with a fresh style whose values
// nobody has touched. The caller owns what a maker returns. A class added here is covered by the
// property walk without further code.
std::vector<std::function<TPersistent*()>> StyleMakers() {
  return {[] { return new TKxc2DAlign; },          [] { return new TKxcIllumination; },
          [] { return new TKxcPointClass; },       [] { return new TKxcBevelOptions; },
          [] { return new TKxcExtBevelOptions; },  [] { return new TKxcTextBoxStyle; },
          [] { return new TKxcLabelTextStyles; },  [] { return new TKxcSimleLabelColors; },
          [] { return new TKxcLabelColors; },      [] { return new TKxcGroupBoxColors; },
          [] { return new TKxcListBoxItemStyle; }, [] { return new TKxcHintStyle; },
          [] { return new TKxcSpeedButtonStyle; }, [] { return new TKxcAskListBoxItemStyle; },
          [] { return new TKxcBevelLines; },       [] { return new TKxcGradient; },
          [] { return new TKxc3DGradient; }};
}

TEST(CrvStyles, EveryPublishedValueStartsAtItsDefaultAndNotifiesOnlyOnChange) {
  Integer Checked = 0;
  for (auto& Make : StyleMakers()) {
    std::unique_ptr<TPersistent> P(Make());
    Integer N = 0;
    CountChanges(P.get(), N);
    // The properties come from the type information, so a newly published ordinal property is
    // tested as soon as it is registered.
    for (PPropInfo Prop : GetPropList(P->ClassType(), tkOrdinal)) {
      const String Where = P->ClassName() + "." + Prop->Name;
      const Int64 V = GetOrdProp(P.get(), Prop);
      // A property without a declared default ends the whole test here, since the comparison below
      // would mean nothing.
      ASSERT_NE(Prop->Default, NoDefault) << Where;
      EXPECT_EQ(V, Prop->Default) << Where;
      if (Prop->Name == "BufferedDraw") continue;  // set without a notification
      SetOrdProp(P.get(), Prop, V);
      EXPECT_EQ(N, 0) << Where;
      // Picks a neighbouring value that stays in range for enumerations and booleans: 0 becomes 1,
      // 1 becomes 0, and the last value of an enumeration steps down.
      SetOrdProp(P.get(), Prop, V > 0 ? V - 1 : V + 1);
      EXPECT_EQ(N, 1) << Where;
      // Putting the old value back notifies once more, so the counter is cleared for the next
      // property.
      SetOrdProp(P.get(), Prop, V);
      N = 0;
      ++Checked;
    }
  }
  // Guards against passing with nothing tested, for example when the property lists come back
  // empty.
  EXPECT_GT(Checked, 60);
}

TEST(CrvStyles, PartsOfAnItemStyleReachItsHandler) {
  TKxcListBoxItemStyle S;
  Integer N = 0;
  CountChanges(&S, N);
  // One change in each of three parts, the bevel and the two gradients, has to arrive as exactly
  // one notification of the style that owns them.
  S.GetBevel()->SetInner(bvRaised);
  S.GetGradient()->SetActive(true);
  S.GetTextGradient()->SetSteps(10);
  EXPECT_EQ(N, 3);
  TFont Same;
  Same.Assign(S.GetFont());
  // An equal font counts as no change, although it is a different object; only the new size below
  // notifies.
  S.SetFont(&Same);
  EXPECT_EQ(N, 3);
  Same.SetSize(20);
  S.SetFont(&Same);
  EXPECT_EQ(N, 4);
  EXPECT_EQ(S.GetFont()->GetSize(), 20);
  EXPECT_NE(S.GetFont(), &Same);  // copied, not taken over
  S.SetColor(TColor(RGB(100, 10, 240)));
  // Highlight adds 60 to each channel and shadow subtracts 60, held within 0 to 255: 240 + 60
  // gives 255 and 10 - 60 gives 0.
  EXPECT_EQ(S.HighlightColor(), TColor(RGB(160, 70, 255)));
  EXPECT_EQ(S.ShadowColor(), TColor(RGB(40, 0, 180)));
}

TEST(CrvStyles, AssignNotifiesOncePerLevelThatChanged) {
  TKxcLabelColors A, B;
  Integer N = 0;
  A.OnChanged = [&N](TObject*) { ++N; };
  A.Assign(&B);
  EXPECT_EQ(N, 0);
  B.SetText(clRed);
  B.SetTextActive(clBlue);
  A.Assign(&B);
  // One Assign notifies twice here, so a handler must not rely on a single call per copy.
  EXPECT_EQ(N, 2);
  EXPECT_EQ(A.GetText(), clRed);
  EXPECT_EQ(A.GetTextActive(), clBlue);

  TKxcListBoxItemStyle I, J;
  Integer M = 0;
  CountChanges(&I, M);
  J.SetColor(clRed);
  I.Assign(&J);
  EXPECT_EQ(M, 1);  // a copied colour reaches the owner
  EXPECT_EQ(I.GetColor(), clRed);
}

TEST(CrvStyles, AssignAcrossClassesRaisesTheConversionError) {
  TKxcLabelTextStyles T;
  TKxcBevelOptions B;
  EXPECT_THROW(B.Assign(&T), EConvertError);
  TKxcGradient G;
  TKxcTwainColors Pair;
  Pair.SetFromColor(clRed);
  // Set before the copy so that the check below can tell that Steps was left alone.
  G.SetSteps(7);
  G.Assign(&Pair);  // the colours only
  EXPECT_EQ(G.GetFromColor(), clRed);
  EXPECT_EQ(G.GetSteps(), 7);
  TKxc3DGradient D;
  EXPECT_TRUE(D.GetActive());
  D.SetDepth(4);
  TKxc3DGradient E;
  // The depth exists only in the 3D gradient, so this shows that its own value is copied along
  // with the colours.
  E.Assign(&D);
  EXPECT_EQ(E.GetDepth(), 4);
}

TEST(CrvStyles, BorderCountsAndDepth) {
  TKxcBevelOptions B;
  B.SetInner(bvLowered);
  B.SetOuter(bvRaised);
  B.SetSides(TcrvSides{fsdLeft});
  // Two bevels on the left side alone take 1 + 1 pixels of width and nothing of the height, as
  // neither top nor bottom is drawn.
  EXPECT_EQ(B.BordersWidth(), 2);
  EXPECT_EQ(B.BordersHeight(), 0);
  B.SetBold(true);
  EXPECT_EQ(B.BordersWidth(), 2);
  B.SetSides(crvAllSides);
  B.SetInner(bvNone);
  // Only the outer bevel is left, now on all sides and with Bold still on: its top and bottom
  // together take 2.
  EXPECT_EQ(B.BordersHeight(), 2);
  TKxcIllumination L;
  L.SetShadowDepth(-3);
  // A negative depth is raised to 0 instead of being stored.
  EXPECT_EQ(L.GetShadowDepth(), 0);
}

// A component that carries style objects the way controls do.
class TCrvStyleHost : public TComponent {
  VCL_DECLARE_CLASS(TCrvStyleHost, TComponent)
 public:
  explicit TCrvStyleHost(TComponent* AOwner) : TComponent(AOwner) {}
  TKxcLabelColors* GetColors() const { return FColors.get(); }
  // The setters copy the values, so the host keeps its own objects and the caller keeps the one
  // passed in.
  void SetColors(TKxcLabelColors* V) { FColors->Assign(V); }
  TKxcGradient* GetGradient() const { return FGradient.get(); }
  void SetGradient(TKxcGradient* V) { FGradient->Assign(V); }
  TKxcAskListBoxItemStyle* GetItem() const { return FItem.get(); }
  void SetItem(TKxcAskListBoxItemStyle* V) { FItem->Assign(V); }
  TKxcBevelLines* GetLines() const { return FLines.get(); }
  void SetLines(TKxcBevelLines* V) { FLines->Assign(V); }

 private:
  // The parts are created with the host, so the getters have an object to return, and form reading
  // one to fill, from the start.
  std::unique_ptr<TKxcLabelColors> FColors = std::make_unique<TKxcLabelColors>();
  std::unique_ptr<TKxcGradient> FGradient = std::make_unique<TKxcGradient>();
  std::unique_ptr<TKxcAskListBoxItemStyle> FItem = std::make_unique<TKxcAskListBoxItemStyle>();
  std::unique_ptr<TKxcBevelLines> FLines = std::make_unique<TKxcBevelLines>();
};

// Publishes the four parts under the names that the form text uses, such as "Gradient" in
// "Gradient.Orientation". The round trip below depends on these names.
VCL_CLASS_EX(TCrvStyleHost, TComponent, &DefaultFactory<TCrvStyleHost>, {
  using C = TCrvStyleHost;
  Published<C>(Rec)
      .Prop("Colors", &C::GetColors, &C::SetColors)
      .Prop("Gradient", &C::GetGradient, &C::SetGradient)
      .Prop("Item", &C::GetItem, &C::SetItem)
      .Prop("Lines", &C::GetLines, &C::SetLines);
})

TEST(CrvStyles, FormFileRoundTrip) {
  TCrvStyleHost Fresh(nullptr);
  Fresh.SetName("Host");
  const String Defaults = ComponentToString(&Fresh);
  // Defaults are not written: only the font's own values appear.
  EXPECT_EQ(Defaults.find("Colors."), String::npos) << Defaults;
  EXPECT_EQ(Defaults.find("Gradient."), String::npos) << Defaults;
  EXPECT_EQ(Defaults.find("Lines."), String::npos) << Defaults;

  TCrvStyleHost A(nullptr);
  A.SetName("Host");
  // From here each part gets values that differ from its defaults, because defaults would not be
  // written. They cover a colour, a boolean, an enumeration, a number, a set and a nested font.
  A.GetColors()->SetShadow(clRed);
  A.GetColors()->SetAutoShadow(true);
  A.GetGradient()->SetOrientation(fgdRectangle);
  A.GetGradient()->SetSteps(12);
  A.GetGradient()->SetFromColor(clBtnFace);
  A.GetItem()->GetBevel()->SetSides(TcrvSides{fsdTop});
  A.GetItem()->SetBtnTextStyle(fstShadow);
  A.GetItem()->GetBtnFont()->SetSize(14);
  A.GetLines()->SetThickness(3);
  A.GetLines()->SetStyle(bvSpace);
  const String Text = ComponentToString(&A);
  EXPECT_NE(Text.find("Gradient.Orientation = fgdRectangle"), String::npos) << Text;

  TCrvStyleHost B(nullptr);
  Integer N = 0;
  // Connected before reading, so that it counts the values set by the reader.
  B.GetGradient()->OnChanged = [&N](TObject*) { ++N; };
  StringToComponent(&B, Text);
  EXPECT_EQ(B.GetColors()->GetShadow(), clRed);
  EXPECT_TRUE(B.GetColors()->GetAutoShadow());
  EXPECT_EQ(B.GetGradient()->GetOrientation(), fgdRectangle);
  EXPECT_EQ(B.GetGradient()->GetSteps(), 12);
  // The system colour comes back as the same constant, not as the colour it stands for on this
  // machine.
  EXPECT_EQ(B.GetGradient()->GetFromColor(), clBtnFace);
  EXPECT_EQ(B.GetItem()->GetBevel()->GetSides(), TcrvSides{fsdTop});
  EXPECT_EQ(B.GetItem()->GetBtnTextStyle(), fstShadow);
  EXPECT_EQ(B.GetItem()->GetBtnFont()->GetSize(), 14);
  EXPECT_EQ(B.GetLines()->GetThickness(), 3);
  EXPECT_EQ(B.GetLines()->GetStyle(), bvSpace);
  // One notification for each gradient value in the text: orientation, steps and from colour.
  EXPECT_EQ(N, 3);
  // B was never given a name, so equal text also shows that the name was read back.
  EXPECT_EQ(ComponentToString(&B), Text);
}

// ---------------------------------------------------------------------------
// 3D colour sets
// ---------------------------------------------------------------------------
struct TColorSetFixture : ::testing::Test {
  // The active set is global, so each test must leave it empty for the next. Objects local to the
  // test body are already destroyed when this runs.
  void TearDown() override { EXPECT_EQ(crvGlobalData.Active3DColors, nullptr); }
};

TEST_F(TColorSetFixture, AutoColoursFromPureRed) {
  TKxc3DLocalColors C(nullptr);
  C.CreateAuto3DColors(clRed);
  // Pure red is (255, 0, 0). Shadow takes 60 off, giving 195 with the zeros held at 0; highlight
  // adds 60, giving 60 with the red held at 255. The dark shadow keeps its system colour.
  EXPECT_EQ(C.GetShadow(), TColor(RGB(195, 0, 0)));
  EXPECT_EQ(C.GetHighlight(), TColor(RGB(255, 60, 60)));
  EXPECT_EQ(C.GetDkShadow(), cl3DDkShadow);
}

TEST_F(TColorSetFixture, OnePerOwnerAndTheRefusedOneIsGone) {
  TComponent Form(nullptr);
  // Form owns this set and frees it at the end of the test, which also clears the active set for
  // TearDown.
  auto* Global = new TKxc3DColors(&Form);
  EXPECT_EQ(crvGlobalData.Active3DColors, Global);
  EXPECT_THROW(new TKxc3DLocalColors(&Form), Exception);
  EXPECT_THROW(new TKxc3DColors(&Form), Exception);
  // The refused sets must have left the owner's list again; otherwise Form would later free
  // objects whose constructors threw.
  EXPECT_EQ(Form.ComponentCount(), 1);
  // One moved in later is refused and left with no owner.
  auto* Loose = new TKxc3DLocalColors(nullptr);
  EXPECT_THROW(Form.InsertComponent(Loose), Exception);
  EXPECT_EQ(Form.ComponentCount(), 1);
  EXPECT_EQ(Loose->Owner(), nullptr);
  // No owner took it, so the test has to free it. The active set must not change through this.
  delete Loose;
  EXPECT_EQ(crvGlobalData.Active3DColors, Global);
  // Other components are welcome.
  new TComponent(&Form);
  EXPECT_EQ(Form.ComponentCount(), 2);
}

TEST_F(TColorSetFixture, DestroyedSetsAreNeverActiveAgain) {
  auto* Global = new TKxc3DColors(nullptr);
  {
    // A set that is not active leaves the active one alone when it goes.
    TKxc3DLocalColors Idle(nullptr);
  }
  EXPECT_EQ(crvGlobalData.Active3DColors, Global);
  TKxc3DLocalColors Local(nullptr);
  Local.MakeGlobal();
  EXPECT_EQ(crvGlobalData.Active3DColors, &Local);
  // Local is active and remembers this set as the one to return to. Deleting it must also remove
  // it from there, so MakeLocal below ends with no active set instead of a destroyed one.
  delete Global;  // the set Local would go back to
  EXPECT_EQ(crvGlobalData.Active3DColors, &Local);
  Local.MakeLocal();
  EXPECT_EQ(crvGlobalData.Active3DColors, nullptr);

  auto* Outer = new TKxc3DColors(nullptr);
  {
    TKxc3DLocalColors Inner(nullptr);
    // Inner is destroyed at the end of this block while it is still active, without a call to
    // MakeLocal.
    Inner.MakeGlobal();
  }
  EXPECT_EQ(crvGlobalData.Active3DColors, Outer);  // the active set's end restores the one before
  delete Outer;
}

}  // namespace
