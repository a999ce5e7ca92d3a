// Check list boxes driven by simulated input.
#include "ControlsTestSupport.h"
#include "vcl/CheckLst.h"

using namespace vcl;
using namespace ctltest;

namespace {

// Gives each test a list of four unchecked items, alpha to delta at indexes 0 to 3, on a form that
// the test shows itself. Checks counts the OnClickCheck events, which lets a test tell toggles
// made by the user from states set by code.
class CheckListBoxTest : public ControlsFixture {
 protected:
  void SetUp() override {
    ControlsFixture::SetUp();
    F = CreateNewForm<TForm>(nullptr);
    F->SetBounds(100, 100, 400, 300);
    L = new TCheckListBox(F);
    L->SetParent(F);
    L->SetBounds(10, 10, 150, 120);
    L->Items()->AddStrings({"alpha", "beta", "gamma", "delta"});
    L->OnClickCheck = TNotifyEvent([this](TObject*) { ++Checks; });
  }
  void TearDown() override {
    delete F;
    ControlsFixture::TearDown();
  }
  // A point in the box, or in the text, of an item.
  TPoint Box(Integer I) {
    TRect R = L->CheckRect(I);
    // CheckRect is in the list's own coordinates; At turns the point, 5 pixels in from the corner,
    // into one for simulated input.
    return At(L, R.Left + 5, R.Top + 5);
  }
  TPoint Text(Integer I) { return At(L, 60, L->ItemRect(I).Top + 4); }
  TForm* F = nullptr;
  TCheckListBox* L = nullptr;
  Integer Checks = 0;
};

TEST_F(CheckListBoxTest, ClickOnTheBoxTogglesAndSpaceTogglesTheFocusedItem) {
  F->Show();
  Pump();
  SimulateClick(Box(1));
  Pump();
  EXPECT_TRUE(L->GetChecked(1));
  EXPECT_EQ(L->ItemIndex(), 1);
  EXPECT_EQ(Checks, 1);
  // A click on the text only selects.
  SimulateClick(Text(2));
  Pump();
  EXPECT_EQ(L->ItemIndex(), 2);
  EXPECT_FALSE(L->GetChecked(2));
  EXPECT_EQ(Checks, 1);
  // The click on the text made item 2 the focused one, so Space acts on it. Two presses check and
  // uncheck it, taking Checks from 1 to 3.
  SimulateKeyPress(VK_SPACE);
  Pump();
  EXPECT_TRUE(L->GetChecked(2));
  SimulateKeyPress(VK_SPACE);
  Pump();
  EXPECT_FALSE(L->GetChecked(2));
  EXPECT_EQ(Checks, 3);
  // States set by code fire nothing.
  L->SetChecked(0, true);
  // The grayed state is accepted from code even though AllowGrayed was not switched on.
  L->SetState(3, cbGrayed);
  EXPECT_EQ(Checks, 3);
  EXPECT_EQ(L->GetState(3), cbGrayed);
}

TEST_F(CheckListBoxTest, GrayedCycleAndItemsThatDoNotToggle) {
  L->SetAllowGrayed(true);
  F->Show();
  Pump();
  std::vector<TCheckBoxState> Seen;
  // From unchecked, three clicks run through the whole cycle and end where they began.
  for (Integer K = 0; K < 3; ++K) {
    SimulateClick(Box(0));
    Pump();
    Seen.push_back(L->GetState(0));
  }
  EXPECT_EQ(Seen, (std::vector<TCheckBoxState>{cbGrayed, cbChecked, cbUnchecked}));
  L->SetItemEnabled(1, false);
  L->SetHeader(2, true);
  // Item 1 is disabled and item 2 is a header, so both clicks leave Checks at the 3 counted in the
  // loop.
  SimulateClick(Box(1));
  SimulateClick(Box(2));
  Pump();
  EXPECT_EQ(L->GetState(1), cbUnchecked);
  EXPECT_EQ(L->GetState(2), cbUnchecked);
  EXPECT_EQ(Checks, 3);
  // With these arguments the disabled item 1 is passed over while the enabled item 3 is checked.
  L->CheckAll(cbChecked, true, false);
  EXPECT_FALSE(L->GetChecked(1));
  EXPECT_TRUE(L->GetChecked(3));
  EXPECT_THROW(L->GetChecked(4), EListError);
  EXPECT_THROW(L->SetState(-1, cbChecked), EListError);
}

TEST_F(CheckListBoxTest, StatesTravelWithTheirItemsAndObjectsStayTheCallers) {
  // Lives on the stack, so the list must not free it. The check state also has to be kept apart
  // from the object slot, because both are set on the same item.
  TObject Tag;
  L->Items()->PutObject(1, &Tag);
  L->SetChecked(1, true);
  L->SetItemEnabled(3, false);
  // Pushes beta from index 1 to 2; the exchange below then brings it to 0, with its check mark
  // both times.
  L->Items()->Insert(0, "first");
  EXPECT_TRUE(L->GetChecked(2));
  EXPECT_EQ(L->Items()->Objects(2), &Tag);
  EXPECT_FALSE(L->GetChecked(1));
  L->Items()->Exchange(2, 0);
  EXPECT_TRUE(L->GetChecked(0));
  EXPECT_EQ(L->Items()->Get(0), "beta");
  L->SetSorted(true);
  // Sorting moves the items, so they are looked up by text from here on.
  Integer Beta = L->Items()->IndexOf("beta");
  EXPECT_TRUE(L->GetChecked(Beta));
  EXPECT_FALSE(L->GetItemEnabled(L->Items()->IndexOf("delta")));
  // Beta was the only checked item, so no mark may be left on whichever item takes its index.
  L->Items()->Delete(Beta);
  for (Integer I = 0; I < L->Count(); ++I) EXPECT_FALSE(L->GetChecked(I));
  // Assigned items start afresh; the objects go with them.
  TStringList Src;
  Src.AddObject("x", &Tag);
  L->Items()->Assign(&Src);
  EXPECT_EQ(L->Items()->Objects(0), &Tag);
  EXPECT_FALSE(L->GetChecked(0));
}

TEST_F(CheckListBoxTest, PaintsBoxesMarksAndHeaders) {
  L->SetChecked(0, true);
  L->SetHeader(3, true);
  F->Show();
  Pump();
  SaveControlToPNG(F, "checklistbox-form.png");
  auto Img = RenderControl(L);
  TCanvas* C = Img->Canvas();
  TRect B0 = L->CheckRect(0), B1 = L->CheckRect(1);
  // Leaves out the outermost pixels of the rectangle, so the box's border cannot be taken for a
  // check mark.
  auto Has = [&](const TRect& R, TColor Col) {
    for (Integer Y = R.Top + 1; Y < R.Bottom - 1; ++Y)
      for (Integer X = R.Left + 1; X < R.Right - 1; ++X)
        if (ColorToRGB(C->GetPixel(X, Y)) == ColorToRGB(Col)) return true;
    return false;
  };
  EXPECT_TRUE(Has(B0, clWindowText));
  EXPECT_FALSE(Has(B1, clWindowText));
  EXPECT_EQ(ColorToRGB(C->GetPixel(B1.Left, B1.Top + 5)), ColorToRGB(clBtnShadow));
  TRect H = L->ItemRect(3);
  EXPECT_EQ(ColorToRGB(C->GetPixel(H.Left + 1, H.Top + 1)), ColorToRGB(clInfoBk));
}

}  // namespace
