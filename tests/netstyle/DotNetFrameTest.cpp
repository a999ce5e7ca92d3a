// The .NET-style controls on a shown form: tabbing through all nineteen,
// the mouse over and off them, and the frame read back at its pixels.
#include <gtest/gtest.h>

#include <functional>

#include "../formfiles/FormStreamSupport.h"
#include "../support/FormSupport.h"
#include "KxDBDotNetControls.h"
#include "KxDotNetControls.h"
#include "TypInfo.h"
#include "vcl/Forms.h"

using namespace vcl;
using namespace kx;
using testsupport::Pump;

namespace {

// Checks the two-pixel frame, the window-procedure wrapper and the form streaming of the
// .NET-style controls. A table of kinds gives each class a maker and a reader for its saved window
// procedure, so the same loops can run over the whole set. The fixture shows a form, drives it
// with simulated keys and mouse, and compares pixels from a capture of the window. Frame colours,
// input state and the tick count are global: SetUp fixes them and TearDown puts them back.
struct TDotNetKind {
  const char* Name;
  std::function<TWinControl*(TComponent*)> Make;
  std::function<TWndMethod(TWinControl*)> Saved;
};

// Both lambdas are bound to the same class C. The cast in the second is valid only for a control
// made by the first, so an entry's Saved must get only controls from its own Make.
template <class C>
TDotNetKind DotNetKind(const char* Name) {
  return {Name, [](TComponent* O) -> TWinControl* { return new C(O); },
          [](TWinControl* W) { return static_cast<C*>(W)->SavedWindowProc(); }};
}

// The order matters: it is the tab order in AddAll, and the mouse test picks controls by index,
// for example 12 for the button.
const std::vector<TDotNetKind>& DotNetKinds() {
  static const std::vector<TDotNetKind> K = {
      DotNetKind<TKxDotNetCheckListBox>("TKxDotNetCheckListBox"),
      DotNetKind<TKxDotNetEdit>("TKxDotNetEdit"),
      DotNetKind<TKxDotNetHotKey>("TKxDotNetHotKey"),
      DotNetKind<TKxDotNetListBox>("TKxDotNetListBox"),
      DotNetKind<TKxDotNetListView>("TKxDotNetListView"),
      DotNetKind<TKxDotNetMaskEdit>("TKxDotNetMaskEdit"),
      DotNetKind<TKxDotNetMemo>("TKxDotNetMemo"),
      DotNetKind<TKxDotNetRichEdit>("TKxDotNetRichEdit"),
      DotNetKind<TKxDotNetScrollBox>("TKxDotNetScrollBox"),
      DotNetKind<TKxDotNetTreeView>("TKxDotNetTreeView"),
      DotNetKind<TKxDotNetFilenameEdit>("TKxDotNetFilenameEdit"),
      DotNetKind<TKxDotNetDirectoryEdit>("TKxDotNetDirectoryEdit"),
      DotNetKind<TKxDotNetButton>("TKxDotNetButton"),
      DotNetKind<TKxDotNetDBEdit>("TKxDotNetDBEdit"),
      DotNetKind<TKxDotNetDBListBox>("TKxDotNetDBListBox"),
      DotNetKind<TKxDotNetDBLookupListBox>("TKxDotNetDBLookupListBox"),
      DotNetKind<TKxDotNetDBMemo>("TKxDotNetDBMemo"),
      DotNetKind<TKxDotNetDBRichEdit>("TKxDotNetDBRichEdit"),
      DotNetKind<TKxDotNetDBFindEdit>("TKxDotNetDBFindEdit"),
  };
  return K;
}

class DotNetFrameTest : public ::testing::Test {
 protected:
  void SetUp() override {
    FreezeTickCount(true);
    ResetInputState();
    // Two colours that are easy to tell apart: red for the highlighted frame, blue for the resting
    // one.
    SetDotNetFrameColors(clRed, clBlue);
    F = CreateNewForm<TForm>(nullptr);
    F->SetBounds(40, 40, 700, 520);
    F->SetColor(clBtnFace);
  }
  void TearDown() override {
    // The form goes while the test's colours and frozen ticks still hold; the shared settings are
    // changed back only afterwards.
    delete F;
    Pump();
    SetDotNetFrameColors(TColor(0x733800), clGray);
    ResetInputState();
    FreezeTickCount(false);
  }
  // All nineteen in a grid, in tab order.
  void AddAll() {
    Integer I = 0;
    for (const TDotNetKind& K : DotNetKinds()) {
      TWinControl* C = K.Make(F);
      C->SetName(String("C") + std::to_string(I));
      C->SetParent(F);
      // Four columns, 170 apart, and rows 95 apart. Control 5 lands at 180, 105, and the last one,
      // 18, at 350, 390, so the grid ends at 470, inside the form's height of 520.
      C->SetBounds(10 + (I % 4) * 170, 10 + (I / 4) * 95, 150, 80);
      C->SetTabStop(true);
      Controls.push_back(C);
      ++I;
    }
    F->Show();
    Pump();
  }
  // Captures the whole form window and reads one pixel, with X and Y counted from the control's
  // outer corner. Both rectangles are in screen coordinates, so their difference is the control's
  // place in the picture, including the form's own border and caption.
  TColor At(TWinControl* C, Integer X, Integer Y) {
    TBitmap Shot(F->Width(), F->Height());
    EXPECT_TRUE(CaptureWindow(F->Handle(), Shot.Canvas()->GetHandle()));
    TRect FR, CR;
    GetWindowRect(F->Handle(), FR);
    GetWindowRect(C->Handle(), CR);
    return TColor(ColorToRGB(Shot.Canvas()->GetPixel(CR.Left - FR.Left + X, CR.Top - FR.Top + Y)));
  }
  // The outer and inner line at the left edge, half-way down.
  void ExpectFrame(TWinControl* C, bool Active, const char* What) {
    const Integer Y = C->Height() / 2;
    // A highlighted frame is two pixels thick, so the inner line is red too. At rest only the
    // outer line is drawn, and the second pixel shows the control's own colour, resolved to RGB
    // because it may be a system colour.
    const TColor Inner = Active ? TColor(clRed) : TColor(ColorToRGB(C->GetColor()));
    EXPECT_EQ(At(C, 0, Y), Active ? TColor(clRed) : TColor(clBlue)) << C->ClassName() << " " << What;
    EXPECT_EQ(At(C, 1, Y), Inner) << C->ClassName() << " " << What;
    EXPECT_EQ(At(C, C->Width() - 1, Y), Active ? TColor(clRed) : TColor(clBlue)) << C->ClassName() << " " << What;
  }
  TForm* F = nullptr;
  std::vector<TWinControl*> Controls;
};

TEST_F(DotNetFrameTest, TabbingThroughAllNineteenMovesTheHighlightedFrame) {
  AddAll();
  ASSERT_EQ(Controls.size(), 19u);
  Controls[0]->SetFocus();
  Pump();
  // Each pass checks the focused control and the one before it, then presses Tab. The Tab of the
  // last pass wraps round to the first control.
  for (size_t I = 0; I < Controls.size(); ++I) {
    TWinControl* C = Controls[I];
    ASSERT_TRUE(C->Focused()) << C->ClassName();
    ExpectFrame(C, true, "focused");
    if (I > 0) ExpectFrame(Controls[I - 1], false, "left behind");
    SimulateKeyPress(VK_TAB);
    Pump();
  }
  // Round again to the first: the last one rests.
  ExpectFrame(Controls.back(), false, "left behind");
  ExpectFrame(Controls.front(), true, "focused again");
}

TEST_F(DotNetFrameTest, TheMouseOverAControlHighlightsItsFrame) {
  AddAll();
  Controls[1]->SetFocus();  // the edit holds the focus throughout
  Pump();
  for (size_t I : {size_t(3), size_t(12), size_t(15)}) {  // list box, button, lookup list box
    TWinControl* C = Controls[I];
    SimulateMouseMove(C->ClientToScreen(TPoint(20, 20)));
    Pump();
    ExpectFrame(C, true, "hovered");
    // This point lies left of the first column at 10 and below the grid's end at 470, so no
    // control is under the mouse.
    SimulateMouseMove(F->ClientToScreen(TPoint(5, 500)));
    Pump();
    ExpectFrame(C, false, "left by the mouse");
  }
  ExpectFrame(Controls[1], true, "focused");
}

TEST_F(DotNetFrameTest, OtherFrameColoursApplyToTheNextPainting) {
  // Takes the focus so that the edit can be seen at rest.
  auto* Holder = new TKxDotNetButton(F);
  Holder->SetParent(F);
  Holder->SetBounds(20, 60, 80, 24);
  auto* E = new TKxDotNetEdit(F);
  E->SetParent(F);
  E->SetBounds(20, 20, 120, 24);
  E->SetColor(clYellow);
  F->Show();
  Holder->SetFocus();
  Pump();
  ExpectFrame(E, false, "resting");
  EXPECT_EQ(At(E, 1, 12), TColor(clYellow));
  SetDotNetFrameColors(clLime, clFuchsia);
  // RDW_FRAME together with RDW_INVALIDATE has the non-client area painted again too, not just the
  // client area.
  RedrawWindow(E->Handle(), nullptr, nullptr, RDW_INVALIDATE | RDW_FRAME);
  Pump();
  EXPECT_EQ(At(E, 0, 12), TColor(clFuchsia));
  E->SetFocus();
  Pump();
  EXPECT_EQ(At(E, 0, 12), TColor(clLime));
  EXPECT_EQ(At(E, 1, 12), TColor(clLime));
}

TEST_F(DotNetFrameTest, TheWrapperTakesTheWindowProcedureSlotAndGivesItBack) {
  auto* E = new TKxDotNetEdit(F);
  E->SetParent(F);
  E->SetBounds(20, 20, 120, 24);
  F->Show();
  Pump();
  // Messages still reach the edit's own handling through the slot.
  E->SetFocus();
  Pump();
  SimulateText("ok");
  Pump();
  EXPECT_EQ(E->GetText(), "ok");
  // The wrapper keeps the procedure that it replaced, and the typed text above shows that messages
  // still get through to it.
  EXPECT_TRUE(E->SavedWindowProc());
  // Freed while focused and hovered: the parent's destruction gets its own
  // window procedure back (AddressSanitizer would stop a call into the
  // freed wrapper).
  SimulateMouseMove(E->ClientToScreen(TPoint(5, 5)));
  Pump();
  EXPECT_TRUE(E->InControl());
  delete E;
  Pump();
}

// What the parent's destruction finds in the window-procedure slot.
struct TDotNetSlotProbe {
  // The hook is a plain function pointer and cannot capture, so the probe passes its state through
  // static members.
  static inline TControl* Watched = nullptr;
  static inline const TWndMethod* Saved = nullptr;
  static inline bool Restored = false;
  static inline void (*Chained)(TControl*) = nullptr;
  static void Destroyed(TControl* C) {
    if (C == Watched) Restored = C->WindowProc == *Saved;
    // Passes the call on to the hook that was installed before, so its work still gets done.
    if (Chained) Chained(C);
  }
};

TEST_F(DotNetFrameTest, TheParentDestructorFindsTheSavedWindowProcedure) {
  for (const TDotNetKind& K : DotNetKinds()) {
    TWinControl* C = K.Make(F);
    C->SetParent(F);
    // A copy taken now, because the control can no longer be asked for it while it is being
    // destroyed.
    const TWndMethod Saved = K.Saved(C);
    // The slot holds the wrapper while the control lives.
    ASSERT_TRUE(Saved) << K.Name;
    EXPECT_FALSE(C->WindowProc == Saved) << K.Name;
    TDotNetSlotProbe::Watched = C;
    TDotNetSlotProbe::Saved = &Saved;
    TDotNetSlotProbe::Restored = false;
    TDotNetSlotProbe::Chained = ControlHooks().ControlDestroyed;
    ControlHooks().ControlDestroyed = &TDotNetSlotProbe::Destroyed;
    delete C;
    // Put back before the next pass; otherwise the probe would chain to itself and recurse without
    // end.
    ControlHooks().ControlDestroyed = TDotNetSlotProbe::Chained;
    TDotNetSlotProbe::Watched = nullptr;
    EXPECT_TRUE(TDotNetSlotProbe::Restored) << K.Name;
  }
}

TEST(DotNetPublishedTest, ButtonColourAndAboutQuillArePublished) {
  TComponent Owner(nullptr);
  auto* B = new TKxDotNetButton(&Owner);
  PPropInfo P = GetPropInfo(B, "Color");
  ASSERT_NE(P, nullptr);
  EXPECT_EQ(P->Default, Int64(clWindow));
  EXPECT_EQ(B->GetColor(), clWindow);
  for (TClass C : {TKxDotNetDBEdit::StaticClass(), TKxDotNetDBListBox::StaticClass(),
                   TKxDotNetDBLookupListBox::StaticClass(), TKxDotNetDBMemo::StaticClass(),
                   TKxDotNetDBRichEdit::StaticClass()}) {
    PPropInfo A = GetPropInfo(C, "AboutQuill");
    ASSERT_NE(A, nullptr) << C->Name;
    // Whether a property is stored is asked of an instance, so one is created here; Owner frees
    // it.
    TObject* O = C->Create(&Owner);
    EXPECT_FALSE(IsStoredProp(O, A)) << C->Name;
  }
  // The library parents' own properties are inherited unchanged.
  EXPECT_NE(GetPropInfo(TKxDotNetMemo::StaticClass(), "Lines"), nullptr);
  EXPECT_NE(GetPropInfo(TKxDotNetEdit::StaticClass(), "Alignment"), nullptr);
  EXPECT_NE(GetPropInfo(TKxDotNetDBFindEdit::StaticClass(), "DataSource"), nullptr);
}

class DotNetFormFileTest : public ::testing::TestWithParam<bool> {};

TEST_P(DotNetFormFileTest, AllNineteenReadBackWithTheirClassesAndSettings) {
  std::unique_ptr<TForm> Src(CreateNewForm<TForm>(nullptr));
  Src->SetName("Frames");
  Integer I = 0;
  for (const TDotNetKind& K : DotNetKinds()) {
    TWinControl* C = K.Make(Src.get());
    // Reading the form back creates controls by class name, so each class must be registered
    // first.
    RegisterClass(C->ClassType());
    C->SetName(String("C") + std::to_string(I));
    C->SetParent(Src.get());
    // Position and width differ for each index, so mixed-up controls would show: control 4 gets
    // 17, 15, 104, 40.
    C->SetBounds(5 + I * 3, 7 + I * 2, 100 + I, 40);
    C->SetColor(I % 2 ? clWindow : clInfoBk);
    ++I;
  }
  auto F = formfiles::ReadBack<TForm>(Src.get(), GetParam());
  I = 0;
  for (const TDotNetKind& K : DotNetKinds()) {
    auto* C = dynamic_cast<TWinControl*>(F->FindComponent(String("C") + std::to_string(I)));
    ASSERT_NE(C, nullptr) << K.Name;
    EXPECT_STREQ(C->ClassName().c_str(), K.Name);
    EXPECT_EQ(C->Parent(), F.get());
    auto* Was = static_cast<TWinControl*>(Src->FindComponent(C->GetName()));
    EXPECT_EQ(C->BoundsRect(), Was->BoundsRect()) << K.Name;
    // Compares with the computed number as well, in case the source control itself did not keep
    // the bounds it was given.
    EXPECT_EQ(C->Left(), 5 + I * 3) << K.Name;
    EXPECT_EQ(C->GetColor(), I % 2 ? TColor(clWindow) : TColor(clInfoBk)) << K.Name;
    ++I;
  }
}

// Runs the test once for each stream format: false is binary, true is text.
INSTANTIATE_TEST_SUITE_P(Formats, DotNetFormFileTest, ::testing::Values(false, true),
                         [](const ::testing::TestParamInfo<bool>& I) { return I.param ? "Text" : "Binary"; });

}  // namespace
