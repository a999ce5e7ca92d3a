// Buttons, check boxes, the style manager and the progress bar driven by
// mouse and keys, with values at their ends.
#include <climits>
#include <map>

#include "KxXPBar.h"
#include "KxXPButtons.h"
#include "KxXPStdCtrls.h"
#include "TypInfo.h"
#include "XPTestSupport.h"
#include "vcl/ActnList.h"
#include "vcl/Menus.h"

namespace {
using namespace kx;
using namespace xptest;

class ReviewXPControlsTest : public XPFormFixture {};

// A manager that the form does not own, freed first.
TEST_F(ReviewXPControlsTest, AStyleManagerFreedAnywhereIsForgotten) {
  for (bool Unregistered : {false, true}) {
    SCOPED_TRACE(Unregistered);
    auto* M = new TKxXPStyleManager(nullptr);
    M->SetTheme(OfficeXP);
    auto* T = Add<TKxXPToolButton>(10, 10);
    T->SetStyleManager(M);
    if (Unregistered) M->UnregisterControls({T});
    delete M;
    EXPECT_EQ(T->GetStyleManager(), nullptr);
    EXPECT_EQ(T->Theme(), WindowsXP);
    (void)PixelOf(T, 5, 5);
    delete T;
  }
}

// Press outside and release on the button, and the reverse: no click.
TEST_F(ReviewXPControlsTest, ButtonAndCheckboxClickOnlyWhenPressedAndReleasedInside) {
  auto* B = Add<TKxXPButton>(20, 20);
  auto* K = Add<TKxXPCheckbox>(20, 80);
  Integer Clicks = 0;
  B->OnClick = [&](TObject*) { ++Clicks; };
  K->OnClick = [&](TObject*) { ++Clicks; };
  for (TControl* C : {static_cast<TControl*>(B), static_cast<TControl*>(K)}) {
    ResetInputState();
    SimulateMouseMove(At(Form.get(), 300, 300));
    SimulateMouseDown(At(Form.get(), 300, 300));
    Pump();
    SimulateMouseMove(At(C, 10, 8));
    Pump();
    SimulateMouseUp(At(C, 10, 8));
    Pump();
    ResetInputState();
    SimulateMouseMove(At(C, 10, 8));
    SimulateMouseDown(At(C, 10, 8));
    Pump();
    SimulateMouseMove(At(Form.get(), 300, 300));
    Pump();
    SimulateMouseUp(At(Form.get(), 300, 300));
    Pump();
  }
  EXPECT_EQ(Clicks, 0);
  EXPECT_FALSE(K->GetChecked());
  EXPECT_FALSE(B->DrawState.Contains(dsClicked));
}

TEST_F(ReviewXPControlsTest, DisabledControlsIgnoreKeysAndTheMouse) {
  auto* Def = Add<TKxXPButton>(20, 20);
  auto* Can = Add<TKxXPButton>(120, 20);
  auto* K = Add<TKxXPCheckbox>(20, 80);
  Def->SetDefault(true);
  Can->SetCancel(true);
  Integer Clicks = 0;
  Def->OnClick = [&](TObject*) { ++Clicks; };
  Can->OnClick = [&](TObject*) { ++Clicks; };
  K->OnClick = [&](TObject*) { ++Clicks; };
  Def->SetEnabled(false);
  Can->SetEnabled(false);
  K->SetEnabled(false);
  Pump();
  for (Integer Key : {VK_RETURN, VK_ESCAPE, VK_SPACE}) {
    SimulateKeyPress(Key);
    Pump();
  }
  for (TControl* C : std::initializer_list<TControl*>{Def, Can, K}) ClickAt(C, 8, 8);
  EXPECT_EQ(Clicks, 0);
  EXPECT_FALSE(K->GetChecked());
  EXPECT_FALSE(Def->DrawState.Contains(dsClicked));
}

// The action's image follows the action, also back to none.
TEST_F(ReviewXPControlsTest, ButtonImageFollowsItsActionsImageIndex) {
  auto* Images = new TImageList(Form.get());
  Images->SetWidth(8);
  Images->SetHeight(8);
  TBitmap Red;
  Red.SetSize(8, 8);
  Red.Canvas()->Brush()->SetColor(clRed);
  Red.Canvas()->FillRect(TRect(0, 0, 8, 8));
  Red.Canvas()->SetPixel(0, 7, clWhite);  // the corner that names the transparent colour
  Images->Add(&Red, nullptr);
  auto* List = new TActionList(Form.get());
  List->SetImages(Images);
  auto* Act = new TAction(Form.get());
  Act->SetActionList(List);
  Act->SetImageIndex(0);
  auto* B = Add<TKxXPButton>(20, 20);
  B->SetAction(Act);
  B->SetCaption("");
  EXPECT_EQ(B->ActionImageIndex(), 0);
  EXPECT_EQ(PixelOf(B, B->Width() / 2, B->Height() / 2), TColor(0x0000FF));
  Act->SetImageIndex(-1);
  EXPECT_EQ(B->ActionImageIndex(), -1);
  EXPECT_NE(PixelOf(B, B->Width() / 2, B->Height() / 2), TColor(0x0000FF));
}

TEST_F(ReviewXPControlsTest, ProgressBarAtTheEndsOfItsRange) {
  auto* P = Add<TKxXPProgressBar>(10, 10, 150, 17);
  struct Case {
    Integer Min, Max, Position;
    bool Full;
  };
  for (const Case& C : {Case{INT_MIN, INT_MAX, INT_MAX, true}, Case{INT_MIN, INT_MAX, INT_MIN, false},
                        Case{0, 100, 1000, true}, Case{0, 100, -5, false}}) {
    SCOPED_TRACE(C.Position);
    P->SetMin(INT_MIN);
    P->SetMax(C.Max);
    P->SetMin(C.Min);
    P->SetPosition(C.Position);
    EXPECT_EQ(P->BarSize(), C.Full ? 150 - 6 : 0);
    // The green of the blocks at the far end only when full; never past W - 3.
    const TColor End = PixelOf(P, 145, 8);
    EXPECT_EQ(End != TColor(ColorToRGB(clWindow)), C.Full);
    EXPECT_EQ(PixelOf(P, 147, 8), TColor(0xEFEFEF));
  }
}

// Enter goes to the focused button only, not also to the default one.
TEST_F(ReviewXPControlsTest, EnterClicksTheFocusedButtonOnce) {
  auto* Def = Add<TKxXPButton>(20, 20);
  auto* Other = Add<TKxXPButton>(120, 20);
  Def->SetDefault(true);
  Integer DefClicks = 0, OtherClicks = 0;
  Def->OnClick = [&](TObject*) { ++DefClicks; };
  Other->OnClick = [&](TObject*) { ++OtherClicks; };
  Other->SetFocus();
  Pump();
  SimulateKeyPress(VK_RETURN);
  Pump();
  EXPECT_EQ(OtherClicks, 1);
  EXPECT_EQ(DefClicks, 0);
}

// A focus change anywhere on the form reaches every XP control: the
// focused one shows it, the others drop it.
TEST_F(ReviewXPControlsTest, FocusStateFollowsTheFocusAcrossControls) {
  auto* A = Add<TKxXPButton>(20, 20);
  auto* B = Add<TKxXPButton>(120, 20);
  auto* K = Add<TKxXPCheckbox>(20, 80);
  const TColor Plain = PixelOf(A, 2, A->Height() / 2);
  A->SetFocus();
  Pump();
  EXPECT_TRUE(A->DrawState.Contains(dsFocused));
  EXPECT_NE(PixelOf(A, 2, A->Height() / 2), Plain);  // the focus ring
  K->SetFocus();
  Pump();
  EXPECT_FALSE(A->DrawState.Contains(dsFocused));
  EXPECT_TRUE(K->DrawState.Contains(dsFocused));
  EXPECT_TRUE(B->SiblingActive);
  EXPECT_EQ(PixelOf(A, 2, A->Height() / 2), Plain);
  // A default button drops its ring while another XP control is active.
  B->SetDefault(true);
  Pump();
  EXPECT_EQ(PixelOf(B, 2, B->Height() / 2), Plain);
}

// One press, one click: a key let go while the mouse holds the button
// does not click it a second time.
TEST_F(ReviewXPControlsTest, AKeyUpDuringAMousePressDoesNotClickTwice) {
  auto* B = Add<TKxXPButton>(20, 20);
  Integer Clicks = 0;
  B->OnClick = [&](TObject*) { ++Clicks; };
  B->SetFocus();
  Pump();
  SimulateMouseMove(At(B, 10, 8));
  SimulateMouseDown(At(B, 10, 8));
  Pump();
  SimulateKeyDown(VK_SHIFT);
  SimulateKeyUp(VK_SHIFT);
  Pump();
  SimulateMouseUp(At(B, 10, 8));
  Pump();
  EXPECT_EQ(Clicks, 1);
}

// A tool button's drop-down menu takes the mouse: the button is not left pressed.
TEST_F(ReviewXPControlsTest, AToolButtonWithAMenuIsNotLeftPressed) {
  auto* T = Add<TKxXPToolButton>(20, 20);
  auto* Menu = new TPopupMenu(Form.get());
  Menu->Items()->Add(NewItem("Open", 0, false, true, nullptr, 0, "OpenItem"));
  T->SetDropDownMenu(Menu);
  Integer Shown = 0;
  const TPopupMenuHook Old = SetPopupMenuHook([&](TPopupMenu*) { ++Shown; });
  ClickAt(T, 7, 7);
  SetPopupMenuHook(Old);
  EXPECT_EQ(Shown, 1);
  EXPECT_FALSE(T->DrawState.Contains(dsClicked));
  EXPECT_FALSE(T->LeftButtonDown);
  delete Menu;
  EXPECT_EQ(T->GetDropDownMenu(), nullptr);
  ClickAt(T, 7, 7);
}

// Every ordinal setting the XP classes publish survives a text form file
// with a value other than its default.
TEST_F(ReviewXPControlsTest, EveryPublishedSettingSurvivesAFormFile) {
  const std::vector<TClass> Classes{TKxXPBar::StaticClass(), TKxXPButton::StaticClass(),
                                    TKxXPToolButton::StaticClass(), TKxXPContainer::StaticClass(),
                                    TKxXPCheckbox::StaticClass(), TKxXPProgressBar::StaticClass()};
  auto Ours = [](PPropInfo P) {
    const String Owner = P->Owner ? P->Owner->Name : String();
    return Owner.rfind("TKxXP", 0) == 0 || Owner.rfind("TKxCustomXP", 0) == 0;
  };
  // Settings that act at once at run time (a roll), that tie the control to
  // its parent or that the control fixes itself are covered elsewhere.
  auto Skipped = [](const String& Name) {
    for (const char* S : {"Collapsed", "Grouped", "ParentColor", "ParentFont", "AboutQuill", "Width", "Height"})
      if (Name == S) return true;
    return false;
  };
  std::map<String, std::map<String, Int64>> Expected;
  Integer N = 0;
  for (TClass C : Classes) {
    RegisterClass(C);
    auto* Ctl = static_cast<TControl*>(C->Factory(Form.get()));
    Ctl->SetName("C" + IntToStr(++N));
    Ctl->SetParent(Form.get());
    for (PPropInfo P : GetPropList(C, TTypeKinds{tkInteger, tkEnumeration, tkSet})) {
      if (!Ours(P) || !P->IsWritable() || Skipped(P->Name)) continue;
      const Int64 Old = GetOrdProp(Ctl, P);
      Int64 New = Old + 1;
      if (P->Kind() == tkEnumeration) New = Old < P->PropType->MaxValue ? Old + 1 : P->PropType->MinValue;
      if (P->Kind() == tkSet) New = Old ^ 1;
      SetOrdProp(Ctl, P, New);
      Expected[Ctl->GetName()][P->Name] = GetOrdProp(Ctl, P);
      EXPECT_NE(GetOrdProp(Ctl, P), Old) << C->Name << "." << P->Name;
    }
  }
  TMemoryStream Bin, Text, Again;
  Bin.WriteComponent(Form.get());
  Bin.SetPosition(0);
  ObjectBinaryToText(&Bin, &Text);
  Text.SetPosition(0);
  ObjectTextToBinary(&Text, &Again);
  Again.SetPosition(0);
  std::unique_ptr<TForm> Copy(CreateNewForm<TForm>(nullptr));
  Again.ReadComponent(Copy.get());
  for (const auto& [Name, Props] : Expected) {
    TComponent* C = Copy->FindComponent(Name);
    ASSERT_NE(C, nullptr) << Name;
    for (const auto& [Prop, Value] : Props) EXPECT_EQ(GetOrdProp(C, Prop), Value) << C->ClassName() << "." << Prop;
  }
}

// Space held down (the key repeats) toggles a check box once.
TEST_F(ReviewXPControlsTest, AHeldSpaceTogglesACheckboxOnce) {
  auto* K = Add<TKxXPCheckbox>(20, 20);
  Integer Clicks = 0;
  K->OnClick = [&](TObject*) { ++Clicks; };
  K->SetFocus();
  Pump();
  for (Integer I = 0; I < 2; ++I) SimulateKeyDown(VK_SPACE);
  SimulateKeyUp(VK_SPACE);
  Pump();
  EXPECT_TRUE(K->GetChecked());
  SimulateKeyPress(VK_SPACE);
  Pump();
  EXPECT_FALSE(K->GetChecked());
  EXPECT_EQ(Clicks, 0);
}

// Alt with a caption's accelerator: enabled buttons click, the bar's header toggles.
TEST_F(ReviewXPControlsTest, AcceleratorsOfButtonsAndTheBarHeader) {
  auto* Go = Add<TKxXPButton>(20, 20);
  auto* Off = Add<TKxXPButton>(120, 20);
  auto* Bar = Add<TKxXPBar>(20, 60, 160);
  Go->SetCaption("&Go");
  Off->SetCaption("&Stop");
  Off->SetEnabled(false);
  Bar->SetText("&Tasks");
  Bar->GetItems()->Add()->SetCaption("Item");
  Integer Clicks = 0;
  Go->OnClick = [&](TObject*) { ++Clicks; };
  Off->OnClick = [&](TObject*) { ++Clicks; };
  for (char Key : {'G', 'S', 'T'}) {
    SimulateKeyPress(Key, false, false, true);
    Pump();
  }
  EXPECT_EQ(Clicks, 1);
  EXPECT_TRUE(Bar->CollapseTarget());
}

// Controls that take no double clicks do not offer the event.
TEST(ReviewXPPublished, NoDoubleClickEventWhereDoubleClicksComeAsClicks) {
  for (TClass C : {TKxXPButton::StaticClass(), TKxXPToolButton::StaticClass(), TKxXPCheckbox::StaticClass()})
    EXPECT_EQ(GetPropInfo(C, "OnDblClick"), nullptr) << C->Name;
  for (TClass C : {TKxXPBar::StaticClass(), TKxXPContainer::StaticClass()})
    EXPECT_NE(GetPropInfo(C, "OnDblClick"), nullptr) << C->Name;
}

}  // namespace
