// The list view driven by code and by simulated input.
#include <string>
#include <vector>

#include "ControlsTestSupport.h"
#include "gfx/ImgList.h"
#include "vcl/ComCtrls.h"
#include "vcl/StdCtrls.h"

using namespace vcl;
using namespace ctltest;

namespace {

// Each test gets a new form with an empty list view on it. The form stays hidden after SetUp, so a
// test can fill the list and attach its handlers before ShowAndFocus brings it up and pumps the
// messages. F owns L, so deleting the form in TearDown frees the list too.
class ListViewTest : public ControlsFixture {
 protected:
  void SetUp() override {
    ControlsFixture::SetUp();
    F = CreateNewForm<TForm>(nullptr);
    F->SetBounds(100, 100, 420, 320);
    L = new TListView(F);
    L->SetParent(F);
    L->SetBounds(10, 10, 300, 200);
  }
  void TearDown() override {
    delete F;
    ControlsFixture::TearDown();
  }
  // A report with Name / Size (right-aligned) / Kind and four rows.
  void BuildReport() {
    L->SetViewStyle(vsReport);
    const char* Cols[] = {"Name", "Size", "Kind"};
    // These widths put Name at x 0..99, Size at 100..159 and Kind at 160..239. The clicks, hit
    // tests and pixel checks below use fixed x values inside these ranges, so a change here must
    // be carried through to them.
    const Integer Widths[] = {100, 60, 80};
    for (int I = 0; I < 3; ++I) {
      TListColumn* C = L->Columns()->Add();
      C->SetCaption(Cols[I]);
      C->SetWidth(Widths[I]);
    }
    L->Column(1)->SetAlignment(taRightJustify);
    // The captions are out of order on purpose and two rows share the kind "txt", which gives the
    // sort test something to move and a tie to keep.
    const char* Rows[][3] = {{"beta", "20", "txt"}, {"alpha", "3", "doc"}, {"gamma", "100", "txt"}, {"delta", "7", "bin"}};
    for (auto& R : Rows) {
      TListItem* It = L->Items()->Add();
      It->SetCaption(R[0]);
      It->SubItems()->Add(R[1]);
      It->SubItems()->Add(R[2]);
    }
  }
  void ShowAndFocus() {
    F->Show();
    L->SetFocus();
    Pump();
  }
  // Gives a screen point 4 pixels inside the label and at half its height, since the simulated
  // mouse works in screen coordinates. The item must already be laid out, so call it after
  // ShowAndFocus.
  TPoint OnItem(Integer Index) {
    TRect R = L->Items()->Item(Index)->DisplayRect(drLabel);
    return L->ClientToScreen(TPoint(R.Left + 4, (R.Top + R.Bottom) / 2));
  }
  // Moves the clock on by two seconds, so that the next click is not taken with the one before as
  // a double click.
  static void Later() { AdvanceTickCount(2000); }
  // Joins the captions in their present order, with a comma before each but the first, so one
  // string comparison checks a whole sort or deletion.
  std::string Captions() {
    std::string S;
    for (Integer I = 0; I < L->Items()->Count(); ++I) S += (I ? "," : "") + L->Items()->Item(I)->Caption();
    return S;
  }
  TForm* F = nullptr;
  TListView* L = nullptr;
};

TEST_F(ListViewTest, ReportSelectionByMouseAndKeysWithEvents) {
  BuildReport();
  std::vector<std::string> Ev;
  Integer Refuse = -1;
  // Vetoes only a state change of the item whose index is in Refuse. At -1 no item matches and
  // every change goes through.
  L->OnChanging = TLVChangingEvent([&](TObject*, TListItem* It, TItemChange C, bool& Allow) {
    if (C == ctState && It->Index() == Refuse) Allow = false;
  });
  L->OnSelectItem = TLVSelectItemEvent([&](TObject*, TListItem* It, bool Sel) {
    Ev.push_back(std::string(Sel ? "+" : "-") + It->Caption());
  });
  Integer Clicks = 0;
  L->OnClick = TNotifyEvent([&](TObject*) { ++Clicks; });
  ShowAndFocus();
  SimulateClick(OnItem(1));
  Pump();
  EXPECT_EQ(L->ItemIndex(), 1);
  EXPECT_EQ(L->Selected()->Caption(), "alpha");
  EXPECT_EQ(L->ItemFocused()->Caption(), "alpha");
  SimulateKeyPress(VK_DOWN);
  Pump();
  EXPECT_EQ(L->ItemIndex(), 2);
  SimulateKeyPress(VK_END);
  SimulateKeyPress(VK_HOME);
  Pump();
  EXPECT_EQ(L->ItemIndex(), 0);
  // The click takes alpha, Down goes from 1 to 2, End to 3 and Home to 0. On each move the item
  // losing the selection is reported before the one gaining it.
  EXPECT_EQ(Ev, (std::vector<std::string>{"+alpha", "-alpha", "+gamma", "-gamma", "+delta", "-delta", "+beta"}));
  // The three key moves changed the selection without raising OnClick.
  EXPECT_EQ(Clicks, 1);
  // A refused change keeps the selection where it is.
  Refuse = 3;
  Later();
  SimulateClick(OnItem(3));
  Pump();
  EXPECT_FALSE(L->Items()->Item(3)->Selected());
  Refuse = -1;
  // Typing jumps to a caption; a press on empty space clears.
  SimulateText("g");
  Pump();
  EXPECT_EQ(L->ItemIndex(), 2);
  Later();
  // Five pixels above the bottom edge lies below the four rows, so the press hits no item.
  SimulateClick(L->ClientToScreen(TPoint(50, L->ClientHeight() - 5)));
  Pump();
  EXPECT_EQ(L->Selected(), nullptr);
  EXPECT_EQ(L->SelCount(), 0);
  // From code.
  L->SetItemIndex(3);
  EXPECT_EQ(L->Selected()->Caption(), "delta");
  // With four rows 3 is the last valid index. The failed call must leave delta selected.
  EXPECT_THROW(L->SetItemIndex(4), EListError);
  EXPECT_EQ(L->ItemIndex(), 3);
  L->Items()->Item(0)->SetSelected(true);
  EXPECT_EQ(L->SelCount(), 1) << "single selection";
}

TEST_F(ListViewTest, ColumnClicksAndHitTesting) {
  BuildReport();
  std::vector<std::string> Clicked;
  L->OnColumnClick = TLVColumnClickEvent([&](TObject*, TListColumn* C) { Clicked.push_back(C->Caption()); });
  ShowAndFocus();
  Integer HH = L->HeaderHeight();
  ASSERT_GT(HH, 0);
  // x 120 falls in Size and x 10 in Name, both at half the header's height.
  SimulateClick(L->ClientToScreen(TPoint(120, HH / 2)));
  Later();
  SimulateClick(L->ClientToScreen(TPoint(10, HH / 2)));
  Pump();
  EXPECT_EQ(Clicked, (std::vector<std::string>{"Size", "Name"}));
  L->SetColumnClick(false);
  Later();
  // x 200 is in Kind. With column clicks off the press adds nothing, so the count stays at the two
  // from before.
  SimulateClick(L->ClientToScreen(TPoint(200, HH / 2)));
  Pump();
  EXPECT_EQ(Clicked.size(), 2u);
  // Rows below the header, in order; sub-item columns hit only with RowSelect.
  TRect R0 = L->Items()->Item(0)->DisplayRect(drBounds);
  EXPECT_EQ(R0.Top, HH);
  EXPECT_EQ(L->Items()->Item(2)->DisplayRect(drBounds).Top, HH + 2 * L->RowHeight());
  EXPECT_EQ(L->GetItemAt(10, HH + L->RowHeight() + 3), L->Items()->Item(1));
  EXPECT_EQ(L->GetItemAt(150, HH + 3), nullptr);
  L->SetRowSelect(true);
  EXPECT_EQ(L->GetItemAt(150, HH + 3), L->Items()->Item(0));
  EXPECT_EQ(L->GetItemAt(10, HH - 2), nullptr) << "the header is no item";
}

TEST_F(ListViewTest, MultiSelectWithControlShiftAndKeys) {
  BuildReport();
  L->SetMultiSelect(true);
  ShowAndFocus();
  SimulateClick(OnItem(0));
  Later();
  SimulateKeyDown(VK_CONTROL);
  // The Ctrl click adds gamma to beta and also moves the anchor to gamma, which the Shift steps
  // below start from.
  SimulateClick(OnItem(2));
  SimulateKeyUp(VK_CONTROL);
  Pump();
  EXPECT_EQ(L->SelCount(), 2);
  Later();
  SimulateKeyDown(VK_SHIFT);
  // The Shift click replaces the selection with the range from the anchor, 2..3, so beta drops out
  // and the count is 2 again.
  SimulateClick(OnItem(3));
  SimulateKeyUp(VK_SHIFT);
  Pump();
  EXPECT_EQ(L->SelCount(), 2) << "gamma..delta from the anchor";
  EXPECT_TRUE(L->Items()->Item(2)->Selected() && L->Items()->Item(3)->Selected());
  // The moving end goes from 3 to 2 and then to 1 while the anchor stays at 2. The range shrinks
  // to gamma alone and then grows upwards to 1..2.
  SimulateKeyPress(VK_UP, true);
  SimulateKeyPress(VK_UP, true);
  Pump();
  EXPECT_EQ(L->SelCount(), 2) << "shift+up from the anchor gamma: beta..gamma";
  EXPECT_TRUE(L->Items()->Item(1)->Selected());
  SimulateKeyPress('A', false, true);
  Pump();
  EXPECT_EQ(L->SelCount(), 4);
  // The search begins after the item passed in: beta is selected itself, yet alpha is the answer.
  EXPECT_EQ(L->GetNextItem(L->Items()->Item(0), sdAll, TItemStates{isSelected}), L->Items()->Item(1));
  L->Items()->Item(1)->SetSelected(false);
  EXPECT_EQ(L->GetNextItem(L->Items()->Item(0), sdAll, TItemStates{isSelected}), L->Items()->Item(2));
  std::vector<std::string> Gone;
  L->OnDeletion = TLVDeletedEvent([&](TObject*, TListItem* It) { Gone.push_back(It->Caption()); });
  L->DeleteSelected();
  EXPECT_EQ(Captions(), "alpha");
  // Items 0, 2 and 3 were selected and go from the last to the first, so a deletion does not shift
  // the indexes of those still to go.
  EXPECT_EQ(Gone, (std::vector<std::string>{"delta", "gamma", "beta"}));
}

TEST_F(ListViewTest, CaptionEditingCommitCancelAndVeto) {
  BuildReport();
  bool Allow = true;
  L->OnEditing = TLVEditingEvent([&](TObject*, TListItem*, bool& A) { A = Allow; });
  // The handler gets the typed text by reference and what it leaves there becomes the caption. A
  // cancelled edit must not pass through here, or gamma would gain a "!" below.
  L->OnEdited = TLVEditedEvent([&](TObject*, TListItem*, String& S) { S += "!"; });
  ShowAndFocus();
  L->SetItemIndex(1);
  L->Items()->Item(1)->SetFocused(true);
  SimulateKeyPress(VK_F2);
  Pump();
  ASSERT_TRUE(L->IsEditing());
  SimulateText("omega");
  SimulateKeyPress(VK_RETURN);
  Pump();
  EXPECT_FALSE(L->IsEditing());
  // The typed text replaces the old caption instead of being added to it: "omega" from the keys,
  // "!" from OnEdited.
  EXPECT_EQ(L->Items()->Item(1)->Caption(), "omega!");
  ASSERT_TRUE(L->Items()->Item(2)->EditCaption());
  SimulateText("zzz");
  SimulateKeyPress(VK_ESCAPE);
  Pump();
  EXPECT_EQ(L->Items()->Item(2)->Caption(), "gamma");
  Allow = false;
  EXPECT_FALSE(L->Items()->Item(0)->EditCaption());
  // Editing is allowed again first, so that the next refusal can come only from ReadOnly.
  Allow = true;
  L->SetReadOnly(true);
  EXPECT_FALSE(L->Items()->Item(0)->EditCaption());
  L->SetReadOnly(false);
  // Deleting the edited item ends the edit.
  ASSERT_TRUE(L->Items()->Item(3)->EditCaption());
  L->Items()->Delete(3);
  EXPECT_FALSE(L->IsEditing());
}

// The sort hands over the items themselves as LPARAMs. Subtracting A from B puts the larger size
// first: for 20 and 100 the result is 80, positive, so 100 goes ahead. The third parameter, the 0
// given to CustomSort, is not used.
Integer BySizeDescending(LPARAM A, LPARAM B, LPARAM) {
  auto* IA = reinterpret_cast<TListItem*>(A);
  auto* IB = reinterpret_cast<TListItem*>(B);
  return StrToInt(IB->SubItems()->Get(0)) - StrToInt(IA->SubItems()->Get(0));
}

TEST_F(ListViewTest, SortingAndFinding) {
  BuildReport();
  L->SetSortType(stText);
  EXPECT_EQ(Captions(), "alpha,beta,delta,gamma");
  L->Items()->Item(0)->SetCaption("zeta");
  EXPECT_EQ(Captions(), "beta,delta,gamma,zeta") << "a renamed item moves";
  // Automatic sorting is switched off before the list is put in an order of its own.
  L->SetSortType(stNone);
  L->CustomSort(&BySizeDescending, 0);
  // The sizes are now 100, 20, 7 and 3; zeta is the former alpha and kept its 3.
  EXPECT_EQ(Captions(), "gamma,beta,delta,zeta");
  L->OnCompare = TLVCompareEvent([](TObject*, TListItem* A, TListItem* B, Integer, Integer& R) {
    R = A->SubItems()->Get(1).compare(B->SubItems()->Get(1));
  });
  L->AlphaSort();
  // Sorted by kind: bin, doc, txt, txt. Gamma and beta tie and keep the order the size sort left
  // them in.
  EXPECT_EQ(Captions(), "delta,zeta,gamma,beta");
  int Tag = 0;
  L->Items()->Item(2)->SetData(&Tag);
  EXPECT_EQ(L->FindData(0, &Tag, true, false), L->Items()->Item(2));
  // The tagged item is at 2, so a search from 3 to the end misses it unless it may wrap.
  EXPECT_EQ(L->FindData(3, &Tag, true, false), nullptr);
  EXPECT_EQ(L->FindData(3, &Tag, true, true), L->Items()->Item(2)) << "wraps";
  EXPECT_EQ(L->FindCaption(0, "GA", true, true, false), L->Items()->Item(2));
  EXPECT_EQ(L->FindCaption(0, "ga", false, true, false), nullptr) << "whole caption";
}

TEST_F(ListViewTest, OwnerDataAsksForEachItem) {
  L->SetViewStyle(vsReport);
  L->Columns()->Add()->SetCaption("N");
  L->Columns()->Add()->SetCaption("Square");
  L->SetOwnerData(true);
  Integer Asked = 0;
  // In owner data mode the list holds only a count, and this handler fills in an item when it is
  // asked for.
  L->OnData = TLVOwnerDataEvent([&](TObject*, TListItem* It) {
    ++Asked;
    It->SetCaption("row" + IntToStr(It->Index()));
    It->SubItems()->Add(IntToStr(It->Index() * It->Index()));
  });
  L->Items()->SetCount(1000);
  EXPECT_EQ(L->Items()->Count(), 1000);
  EXPECT_EQ(L->Items()->Item(12)->SubItems()->Get(0), "144");
  EXPECT_THROW(L->Items()->Add(), EListError);
  ShowAndFocus();
  // Reading item 12 and showing the form may already have asked for items, so only the requests
  // made by the render are counted.
  Integer Before = Asked;
  auto Img = RenderControl(L);
  EXPECT_GT(Asked, Before);
  // The list is 200 pixels high and shows a small part of the 1000 rows. The limit leaves room for
  // asking more than once per row but not for a walk through them all.
  EXPECT_LT(Asked - Before, 200) << "only the visible rows are asked for";
  SimulateKeyPress(VK_DOWN);
  SimulateKeyPress(VK_END);
  Pump();
  EXPECT_EQ(L->ItemIndex(), 999);
  EXPECT_EQ(L->Selected()->Caption(), "row999");
  // End scrolls just far enough to make row 999 the last fully visible one.
  EXPECT_EQ(L->TopItem()->Index(), 1000 - L->VisibleRowCount());
  L->Items()->SetCount(10);
  // Index 999 no longer exists among ten items, so the selection is dropped and not moved to the
  // new last row.
  EXPECT_EQ(L->ItemIndex(), -1);
}

TEST_F(ListViewTest, OtherViewStylesLayOutAndNavigate) {
  for (const char* S : {"one", "two", "three", "four", "five", "six", "seven"}) L->Items()->Add()->SetCaption(S);
  ShowAndFocus();
  for (TViewStyle V : {vsIcon, vsSmallIcon, vsList, vsReport}) {
    L->SetViewStyle(V);
    if (V == vsReport && L->Columns()->Count() == 0) L->Columns()->Add()->SetWidth(120);
    for (Integer I = 0; I < L->Items()->Count(); ++I) {
      TRect R = L->Items()->Item(I)->DisplayRect(drLabel);
      // DisplayRect and GetItemAt must agree in every style: the centre of an item's label has to
      // lead back to that item.
      EXPECT_EQ(L->GetItemAt((R.Left + R.Right) / 2, (R.Top + R.Bottom) / 2), L->Items()->Item(I))
          << "style " << int(V) << " item " << I;
    }
  }
  L->SetViewStyle(vsIcon);
  L->SetItemIndex(0);
  L->Items()->Item(0)->SetFocused(true);
  SimulateKeyPress(VK_RIGHT);
  Pump();
  EXPECT_EQ(L->ItemIndex(), 1);
  Integer PerRow = L->ClientWidth() / (L->Items()->Item(1)->DisplayRect(drBounds).Width());
  ASSERT_GT(PerRow, 1);
  SimulateKeyPress(VK_DOWN);
  Pump();
  // Down moves by one row of icons and stops at the last item. With 4 per row it goes from 1 to 5;
  // with 6 per row 7 is cut to 6.
  EXPECT_EQ(L->ItemIndex(), std::min<Integer>(1 + PerRow, 6));
  L->SetViewStyle(vsList);
  SimulateKeyPress(VK_HOME);
  SimulateKeyPress(VK_DOWN);
  Pump();
  EXPECT_EQ(L->ItemIndex(), 1);
}

TEST_F(ListViewTest, CheckboxesAndItemEvents) {
  BuildReport();
  L->SetCheckboxes(true);
  std::vector<std::string> Ev;
  // State changes are left out because the clicks and keys would fill the log with them.
  L->OnChange = TLVChangeEvent([&](TObject*, TListItem* It, TItemChange C) {
    if (C != ctState) Ev.push_back(It->Caption() + (C == ctText ? ":text" : ":image"));
  });
  L->OnInsert = TLVNotifyEvent([&](TObject*, TListItem* It) { Ev.push_back("insert@" + IntToStr(It->Index())); });
  ShowAndFocus();
  TListItem* It = L->Items()->Item(1);
  EXPECT_FALSE(It->Checked());
  TRect S = It->DisplayRect(drBounds);
  // Eight pixels from the left edge of the row is on the check box, not on the caption.
  SimulateClick(L->ClientToScreen(TPoint(S.Left + 8, (S.Top + S.Bottom) / 2)));
  Pump();
  EXPECT_TRUE(It->Checked());
  SimulateKeyPress(VK_SPACE);
  Pump();
  L->SetItemIndex(1);
  L->Items()->Item(1)->SetFocused(true);
  SimulateKeyPress(VK_SPACE);
  Pump();
  // The click checked the item and this Space unchecks it. Had the earlier Space, pressed before
  // the item was given the focus, toggled it too, it would be checked now.
  EXPECT_FALSE(It->Checked());
  It->SetCaption("ALPHA");
  It->SetImageIndex(2);
  L->Items()->Insert(0);
  EXPECT_EQ(Ev, (std::vector<std::string>{"ALPHA:text", "ALPHA:image", "insert@0"}));
  // It still points to the same item, which the insertion at 0 pushed from 1 to 2.
  EXPECT_EQ(L->Items()->IndexOf(It), 2);
}

TEST_F(ListViewTest, ReportViewPaintsHeaderSelectionAndGrid) {
  BuildReport();
  L->SetGridLines(true);
  L->SetRowSelect(true);
  std::vector<std::string> Sub;
  L->OnCustomDrawSubItem = TLVCustomDrawSubItemEvent(
      [&](TCustomListView* Sender, TListItem* It, Integer SubItem, TCustomDrawState, bool&) {
        // Sub-items count from 1, so this is delta's Kind. The colour set on the canvas here
        // applies to the text drawn next.
        if (It->Index() == 3 && SubItem == 2) Sender->Canvas()->Font()->SetColor(clRed);
        Sub.push_back(It->Caption() + "/" + IntToStr(SubItem));
      });
  ShowAndFocus();
  L->SetItemIndex(1);
  // Showing the form and selecting a row may have painted already; only the render below is to be
  // counted.
  Sub.clear();
  auto Img = RenderControl(F);
  Img->SaveToPNGFile("listview-form.png");
  EXPECT_EQ(Sub.size(), 8u) << "two sub-items for each of four rows";
  TRect FR;
  GetWindowRect(F->Handle(), FR);
  // The image covers the whole form window, so a point in the list goes to screen coordinates
  // first and then has the window's corner taken off.
  auto Px = [&](Integer X, Integer Y) {
    TPoint P = L->ClientToScreen(TPoint(X, Y));
    return ColorToRGB(Img->Canvas()->GetPixel(P.X - FR.Left, P.Y - FR.Top));
  };
  Integer HH = L->HeaderHeight(), RH = L->RowHeight();
  EXPECT_EQ(Px(50, HH / 2), ColorToRGB(clBtnFace)) << "header";
  EXPECT_EQ(Px(0, 0), ColorToRGB(clBtnHighlight)) << "raised header edge";
  EXPECT_EQ(Px(99, HH / 2), ColorToRGB(clBtnShadow)) << "column divider";
  EXPECT_EQ(Px(230, HH + RH + RH / 2), ColorToRGB(clHighlight)) << "the whole row is selected";
  EXPECT_EQ(Px(50, HH + 2 * RH - 1), ColorToRGB(clBtnFace)) << "grid line";
  EXPECT_EQ(Px(260, HH + RH / 2), ColorToRGB(clWindow)) << "past the last column";
  // The right-aligned size column puts its text at the right of the cell.
  auto Inked = [&](Integer X0, Integer X1, Integer Row) {
    // Two pixels are left out at the top and bottom of the row, so a grid line does not count as
    // text.
    for (Integer X = X0; X < X1; ++X)
      for (Integer Y = HH + Row * RH + 2; Y < HH + (Row + 1) * RH - 2; ++Y)
        if (Px(X, Y) != ColorToRGB(clWindow)) return true;
    return false;
  };
  EXPECT_TRUE(Inked(140, 155, 0));
  EXPECT_FALSE(Inked(102, 125, 0));
  // Delta's kind is red.
  bool Red = false;
  for (Integer X = 166; X < 240 && !Red; ++X)
    for (Integer Y = HH + 3 * RH; Y < HH + 4 * RH && !Red; ++Y) {
      TColor P = Px(X, Y);
      // The limits let in the blended edge pixels of smoothed text. One clearly red pixel is
      // enough and ends both loops.
      Red = GetRValue(P) > 180 && GetGValue(P) < 90 && GetBValue(P) < 90;
    }
  EXPECT_TRUE(Red);
}

}  // namespace
