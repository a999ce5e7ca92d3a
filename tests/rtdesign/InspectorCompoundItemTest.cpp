// Compound rows: column widths, the row parted among its columns on screen,
// clicks and keys landing in the right column, the column operations and
// their errors, names, and the date-time row edited a column at a time.
#include "InspectorControlSupport.h"

namespace insptest {

namespace {

// Halves with integer division, so a rectangle from 10 to 15 gives 12. The point lies inside a
// rectangle that has an area; callers check for an empty one where a column may have no room.
TPoint Center(const TRect& R) { return TPoint((R.Left + R.Right) / 2, (R.Top + R.Bottom) / 2); }

// Lays out compound rows whose columns edit the integers in V directly, so a stored edit can be
// read from V. Rows made by separate MakeRow calls share those integers: column A of each is V[0].
class InspectorCompound : public InspectorUiFixture {
 protected:
  // A row of N integer columns named A, B, ... over V.
  TKxInspectorCompoundItem* MakeRow(Integer N) {
    auto* C = new TKxInspectorCompoundItem(Insp->GetRoot(), nullptr);
    // The item is made as a child row of C first, because AddColumn takes only rows under its own
    // compound item and then turns them into columns. V has four elements, so N may be at most 4.
    for (Integer I = 0; I < N; ++I)
      C->AddColumn(TKxInspectorVarData::New(C, String(1, char('A' + I)), TypeInfo<Integer>(), &V[I]));
    return C;
  }
  // Returns the item, not the column around it. Deleting the column puts the item back among the
  // child rows, so the pointer stays usable after that.
  static TKxCustomInspectorItem* Col(TKxInspectorCustomCompoundItem* C, Integer I) { return C->GetColumns(I)->GetItem(); }
  // Gives the widths as they are stored: a hidden column shows its negative number here, not 0.
  static std::vector<Integer> Widths(TKxInspectorCustomCompoundItem* C) {
    std::vector<Integer> W;
    for (Integer I = 0; I < C->GetColumnCount(); ++I) W.push_back(C->GetColumns(I)->GetWidth());
    return W;
  }
  // Paints first, so the rectangle that is clicked comes from the present layout and not from one
  // before a column was added, hidden or resized.
  void ClickValue(TKxCustomInspectorItem* ColumnItem) {
    Shoot();
    Click(Center(ColumnItem->GetRects(iprValue)));
  }
  // Pixels inside R (less its last column, where a divider may stand) that
  // differ from Back: the text drawn there.
  Integer Ink(const TRect& R, Cardinal Back) {
    Integer N = 0;
    // A rectangle with Left 10 and Right 20 is read from 10 to 18: Right itself is outside, and 19
    // may hold the divider, which would count as ink even with no text drawn.
    for (Integer Y = R.Top; Y < R.Bottom; ++Y)
      for (Integer X = R.Left; X < R.Right - 1; ++X) N += Pixel(X, Y) != Back;
    return N;
  }
  Integer V[4] = {1, 2, 3, 4};
};

// Turns a refused operation into its message, so a test can compare the text. Only
// EKxInspectorItem is caught; an exception of another type goes on to the test framework and fails
// the test.
template <typename F>
String ErrorOf(F&& Action) {
  try {
    Action();
  } catch (EKxInspectorItem& E) {
    return E.Message();
  }
  // Reached when nothing was thrown, so an error that fails to come shows up as a mismatch with
  // the expected message.
  return "(none)";
}

}  // namespace

TEST_F(InspectorCompound, ColumnsShareTheRowInPercent) {
  auto* Row = MakeRow(2);
  // 100 / 2 for each. With a third column 100 / 3 gives 33 and leaves 1 over, hence the 34 below.
  EXPECT_EQ(Widths(Row), (std::vector<Integer>{50, 50}));
  Row->AddColumn(TKxInspectorVarData::New(Row, "C", TypeInfo<Integer>(), &V[2]));
  EXPECT_EQ(Widths(Row), (std::vector<Integer>{33, 33, 34})) << "the new column takes the odd percent";
  delete Row;

  struct Case {
    Integer Columns;
    std::vector<std::pair<Integer, Integer>> Requests;  // column, width asked for
    std::vector<Integer> Widths;
  };
  // In each case the widths that are not negative add up to 100. For 20 and 20 on the outer two of
  // three columns, the middle one gets 100 - 20 - 20 = 60. A hidden column keeps the very number
  // asked for, so -5 stays -5 while the others share 70 and 30.
  const Case Cases[] = {
      {2, {{0, 70}}, {70, 30}},
      {2, {{0, 70}, {1, 50}}, {50, 50}},  // the first keeps what is left
      {3, {{0, 20}, {2, 20}}, {20, 60, 20}},
      {3, {{1, -1}}, {50, -1, 50}},       // hidden: takes no room at once
      {3, {{0, -5}, {2, 30}}, {-5, 70, 30}},
      {2, {{0, 150}}, {100, 0}},          // never more than the row
  };
  for (const Case& K : Cases) {
    auto* C = MakeRow(K.Columns);
    // The requests go in one after the other, each on the widths the one before left; only the
    // final widths are compared.
    for (auto [Column, Width] : K.Requests) C->GetColumns(Column)->SetWidthExternal(Width);
    EXPECT_EQ(Widths(C), K.Widths) << K.Columns << " columns, first request " << K.Requests[0].second;
    delete C;
  }
}

TEST_F(InspectorCompound, EachColumnDrawsItsShareOfTheRowBetweenDividers) {
  Insp->SetStyle(isDotNet);
  auto* Row = MakeRow(2);
  Shoot();
  TKxInspectorPainter* P = Insp->GetActivePainter();
  const Integer DW = P->DividerWidth();
  TKxCustomInspectorItem *A = Col(Row, 0), *B = Col(Row, 1);
  // Neither single-name flag is set on a new row, so the row has no name of its own.
  EXPECT_EQ(Row->GetDisplayName(), "") << "each column shows its own name";
  for (TInspectorPaintRect Kind : {iprName, iprValue}) {
    SCOPED_TRACE(Kind);
    const TRect Whole = Row->GetRects(Kind), RA = A->GetRects(Kind), RB = B->GetRects(Kind);
    EXPECT_EQ(RA.Left, Whole.Left);
    // The second column starts one divider width after the first ends, in the name area as well as
    // in the value area.
    EXPECT_EQ(RB.Left, RA.Right + DW);
    EXPECT_LE(std::abs(RB.Right - Whole.Right), 1) << "whole pixels: at most one short";
    // The room left after the divider may be an odd number of pixels, so the two halves may differ
    // by one.
    EXPECT_LE(std::abs(RA.Width() - RB.Width()), 1);
    EXPECT_EQ(RA.Top, Whole.Top);
    EXPECT_EQ(RB.Bottom, Whole.Bottom);
  }
  const Cardinal Divider = Rgb(P->GetDividerColor()), Back = Rgb(P->GetBackgroundColor());
  const TRect AV = A->GetRects(iprValue), AN = A->GetRects(iprName);
  // The divider shows in the last pixel column of A's own rectangle. That is the column Ink leaves
  // out.
  EXPECT_EQ(Pixel(AV.Right - 1, AV.Top + 2), Divider);
  EXPECT_EQ(Pixel(AN.Right - 1, AN.Top + 2), Divider);
  for (TKxCustomInspectorItem* I : {A, B}) {
    EXPECT_GT(Ink(I->GetRects(iprName), Back), 0) << I->GetDisplayName() << " names itself";
    EXPECT_GT(Ink(I->GetRects(iprValue), Back), 0) << I->GetDisplayName() << " shows its value";
  }

  // Only the selected column's part of the name area shows selected.
  ClickValue(B);
  // The inspector selects the compound row, never the column's item; which column is meant is kept
  // in the row.
  ASSERT_EQ(Insp->GetSelected(), Row);
  Shoot();
  const Cardinal Selected = Rgb(P->GetSelectedColor());
  // One pixel in from the corner of each column's name, read on the same line, so the two readings
  // differ only by column. A's still has the plain background colour although its row is selected.
  const Integer Y = Row->GetRects(iprNameArea).Top + 1;
  EXPECT_EQ(Pixel(B->GetRects(iprName).Left + 1, Y), Selected);
  EXPECT_EQ(Pixel(A->GetRects(iprName).Left + 1, Y), Back);

  // A hidden column gets no room: the other two split the row.
  auto* Three = MakeRow(3);
  Three->GetColumns(1)->SetWidthExternal(-1);
  Shoot();
  EXPECT_TRUE(Col(Three, 1)->GetRects(iprValue).IsEmpty());
  EXPECT_EQ(Col(Three, 2)->GetRects(iprValue).Left, Col(Three, 0)->GetRects(iprValue).Right + DW);
  EXPECT_LE(std::abs(Col(Three, 2)->GetRects(iprValue).Right - Three->GetRects(iprValue).Right), 1);

  // Without an inspector's painter a row cannot be parted.
  TKxInspectorCompoundItem Alone(nullptr, nullptr);
  // This item has no parent and so belongs to no inspector. DivideRect needs a painter for the
  // divider width and must report the lack of one instead of dividing.
  EXPECT_EQ(ErrorOf([&] { Alone.DivideRect(iprValue, TRect(0, 0, 100, 16)); }),
            "The inspector has no painter to lay out the columns");
}

TEST_F(InspectorCompound, AClickEditsTheColumnItLandsIn) {
  auto* Row = MakeRow(3);
  ClickValue(Col(Row, 2));
  ASSERT_EQ(Insp->GetSelected(), Row);
  EXPECT_EQ(Row->GetSelectedColumnIndex(), 2);
  ASSERT_TRUE(Editor());
  // The inspector's open editor and the column's edit control must be the same object; the row
  // itself has no editor of its own.
  EXPECT_EQ(Editor(), Col(Row, 2)->GetEditCtrl());
  EXPECT_TRUE(Editor()->Focused());
  EXPECT_EQ(Editor()->GetText(), "3");
  Shoot();
  EXPECT_EQ(Editor()->BoundsRect(), Col(Row, 2)->GetRects(iprEditValue));
  Type("33");
  Key(VK_RETURN);
  // 33 and not 333: what is typed replaces the 3 the editor opened with.
  EXPECT_EQ(V[2], 33);

  ClickValue(Col(Row, 0));
  EXPECT_EQ(Row->GetSelectedColumnIndex(), 0);
  ASSERT_TRUE(Editor());
  EXPECT_EQ(Editor()->GetText(), "1");
  Type("eleven");
  Key(VK_RETURN);
  // The refused text ends up in Errors and goes no further: V[0] keeps its 1, and the line after
  // next checks that the editor went back to it.
  EXPECT_EQ(Errors.size(), 1u) << "text that is no number is refused";
  EXPECT_EQ(V[0], 1);
  EXPECT_EQ(Editor()->GetText(), "1") << "the editor shows the stored value again";
  EXPECT_EQ((std::vector<Integer>{V[0], V[1], V[2]}), (std::vector<Integer>{1, 2, 33}));

  // A press on a column's edit button runs it: the release reaches the
  // column too.
  Col(Row, 1)->SetFlags(Col(Row, 1)->GetFlags() + TInspectorItemFlags{iifEditButton});
  // The button has a rectangle only once the row is laid out again with the new flag.
  Shoot();
  auto* Text = dynamic_cast<TTextItem*>(Col(Row, 1));
  ASSERT_TRUE(Text);
  Click(Center(Text->GetRects(iprEditButton)));
  // Column 0 was selected before, so the press on the button alone has to move the selection to
  // column 1 as well as run the button.
  EXPECT_EQ(Row->GetSelectedColumnIndex(), 1);
  EXPECT_EQ(Text->ButtonClicks, 1);
  EXPECT_FALSE(Text->GetTracking());

  // Scrolled out of sight, the row takes its column's editor along.
  Integer Filler[30] = {};
  // The name comes from the element's place in the array: the third element is at offset 2 and
  // becomes Z12. Two digits throughout, Z10 to Z39, make the order by name the same as the order
  // by number.
  for (Integer& F : Filler) TKxInspectorVarData::New(Insp->GetRoot(), "Z" + IntToStr(Integer(&F - Filler) + 10), TypeInfo<Integer>(), &F);
  ClickValue(Col(Row, 2));
  ASSERT_TRUE(Editor());
  EXPECT_FALSE(Editor()->BoundsRect().IsEmpty());
  Insp->SetTopIndex(Insp->VisibleIndex(Row) + 15);
  Shoot();
  ASSERT_GT(Insp->GetTopIndex(), Insp->VisibleIndex(Row));
  ASSERT_TRUE(Editor());
  // The editor is still there but takes no room, so it can't be left standing over the rows
  // scrolled into view.
  EXPECT_TRUE(Editor()->BoundsRect().IsEmpty());
  // The filler rows point at a local array, so they go while it still exists.
  Insp->GetRoot()->Clear();
  Pump();
}

TEST_F(InspectorCompound, TabWalksTheShownColumnsThenTheRows) {
  Insp->SetWantTabs(true);
  Integer Above = 0, Below = 0;
  // Unsorted, the rows stay in the order they are added: Above is 0, the compound row 1, Below 2.
  // The index checks below count on this.
  Insp->GetRoot()->SetSortKind(iskNone);
  TKxInspectorVarData::New(Insp->GetRoot(), "Above", TypeInfo<Integer>(), &Above);
  auto* Row = MakeRow(3);
  TKxInspectorVarData::New(Insp->GetRoot(), "Below", TypeInfo<Integer>(), &Below);
  ASSERT_EQ(Insp->VisibleIndex(Row), 1);
  Row->GetColumns(1)->SetWidthExternal(-1);
  // The last column is selected beforehand, so that landing in column 0 later shows that Tab chose
  // it, and not that the row returned to the column it had before.
  Row->SetSelectedColumnIndex(2);
  Shoot();
  Click(ValueAt(0));
  ASSERT_EQ(Insp->GetSelectedIndex(), 0);
  ASSERT_TRUE(Editor() && Editor()->Focused());
  // Forward from here the path is row 0, column 0, column 2, row 2. Shift+Tab then takes the same
  // steps backwards and stops at row 0.
  Key(VK_TAB);
  ASSERT_EQ(Insp->GetSelected(), Row);
  EXPECT_EQ(Row->GetSelectedColumnIndex(), 0) << "entered from above: the first column";
  EXPECT_EQ(Editor(), Col(Row, 0)->GetEditCtrl());
  Key(VK_TAB);
  EXPECT_EQ(Row->GetSelectedColumnIndex(), 2) << "the hidden column is passed over";
  EXPECT_EQ(Editor(), Col(Row, 2)->GetEditCtrl());
  EXPECT_FALSE(Col(Row, 0)->GetEditing());
  Key(VK_TAB);
  EXPECT_EQ(Insp->GetSelectedIndex(), 2);
  // Shift+Tab typed into the editor goes back.
  auto Back = [&] { Key(VK_TAB, true); };
  Back();
  ASSERT_EQ(Insp->GetSelected(), Row);
  EXPECT_EQ(Row->GetSelectedColumnIndex(), 2) << "entered from below: the last column";
  Back();
  EXPECT_EQ(Row->GetSelectedColumnIndex(), 0);
  ASSERT_TRUE(Editor() && Editor()->Focused());
  Type("5");
  Back();
  // The 5 was typed into column 0 and never confirmed with Enter; moving off to the row above is
  // what stores it.
  EXPECT_EQ(V[0], 5) << "leaving a column stores what was typed";
  EXPECT_EQ(Insp->GetSelectedIndex(), 0);
  Back();
  EXPECT_EQ(Insp->GetSelectedIndex(), 0) << "nothing above the first row";
  // Ctrl+Tab is no Tab: the selection stays.
  Key(VK_TAB, false, true);
  EXPECT_EQ(Insp->GetSelectedIndex(), 0);
}

TEST_F(InspectorCompound, WheelReleaseAndDeactivationReachTheSelectedColumn) {
  Insp->GetRoot()->SetSortKind(iskNone);
  Integer Filler[30] = {};
  for (Integer& F : Filler) TKxInspectorVarData::New(Insp->GetRoot(), "Z" + IntToStr(Integer(&F - Filler) + 10), TypeInfo<Integer>(), &F);
  auto* Row = new TKxInspectorCompoundItem(Insp->GetRoot(), nullptr);
  TAlign Align = alNone;
  Row->AddColumn(TKxInspectorVarData::New(Row, "Align", TypeInfo<TAlign>(), &Align));
  Row->AddColumn(TKxInspectorVarData::New(Row, "N", TypeInfo<Integer>(), &V[0]));
  TKxCustomInspectorItem *List = Col(Row, 0), *Button = Col(Row, 1);
  // Thirty entries make the list longer than it can show at once, so the wheel has something to
  // scroll.
  List->OnGetValueList = TInspectorItemGetValueListEvent([](TKxCustomInspectorItem*, TStrings* S) {
    for (Integer K = 0; K < 30; ++K) S->Add("V" + IntToStr(K));
  });
  // The thirty fillers come first, so this row has index 30 and 28 is asked for as the top. The
  // inspector is thus already scrolled, which the check on Top makes sure of.
  Insp->SetTopIndex(Insp->VisibleIndex(Row) - 2);
  ClickValue(List);
  ASSERT_EQ(Insp->GetSelected(), Row);
  ASSERT_TRUE(Editor());
  const Integer Top = Insp->GetTopIndex();
  ASSERT_GT(Top, 0);

  // While the column's list is open the wheel scrolls the list.
  Key(VK_DOWN, false, false, true);
  ASSERT_TRUE(List->GetDroppedDown());
  // Read only after the list has opened, as the start the wheel's effect is measured from.
  const Integer ListTop = List->GetListBox()->GetTopIndex();
  SimulateMouseWheel(At(TPoint(30, 30)), -120);
  Pump();
  EXPECT_GT(List->GetListBox()->GetTopIndex(), ListTop);
  // The inspector must not scroll along: the wheel turn goes to the open list alone.
  EXPECT_EQ(Insp->GetTopIndex(), Top);
  // The application going inactive closes the column's list.
  Insp->Perform(CM_DEACTIVATE, 0, 0);
  Pump();
  EXPECT_FALSE(List->GetDroppedDown());

  // An edit button pressed in a column and released outside the inspector
  // lets the mouse go and does not run.
  Button->SetFlags(Button->GetFlags() + TInspectorItemFlags{iifEditButton});
  ClickValue(Button);
  Shoot();
  const TRect B = Button->GetRects(iprEditButton);
  ASSERT_FALSE(B.IsEmpty());
  Down(Center(B));
  ASSERT_TRUE(Button->GetTracking());
  const TPoint Outside(Insp->ClientWidth() + 40, B.Top);
  // The pointer is moved out before the release, so the button has seen it leave. A release there
  // has to end the tracking and give up the capture without counting a click.
  Move(Outside);
  Up(Outside);
  EXPECT_FALSE(Button->GetTracking());
  EXPECT_EQ(GetCapture(), HWND(0));
  EXPECT_EQ(static_cast<TTextItem*>(Button)->ButtonClicks, 0);
  Insp->GetRoot()->Clear();
  Pump();
}

TEST_F(InspectorCompound, ColumnsComeFromChildRowsAndGoBackToThem) {
  auto* Row = MakeRow(3);
  Integer X = 0;
  TKxCustomInspectorItem* Stranger = TKxInspectorVarData::New(Insp->GetRoot(), "Stranger", TypeInfo<Integer>(), &X);
  TKxCustomInspectorItem* B = Col(Row, 1);
  // AddColumn took the three items out of the row's children, which is also why adding B a second
  // time below is refused like a stranger.
  EXPECT_EQ(Row->GetCount(), 0) << "columns are no rows of their own";
  EXPECT_TRUE(B->GetIsCompoundColumn());
  const String NotAChild = "The item is not a row under this compound item";
  EXPECT_EQ(ErrorOf([&] { Row->AddColumn(Stranger); }), NotAChild);
  EXPECT_EQ(ErrorOf([&] { Row->AddColumn(B); }), NotAChild) << "already a column";
  EXPECT_EQ(ErrorOf([&] { Row->GetColumns(0)->SetItem(Stranger); }), NotAChild);
  // SetItem must check the new item before it lets go of the old one, or the refused call would
  // leave the column empty.
  EXPECT_EQ(Col(Row, 0)->GetDisplayName(), "A") << "a refused item leaves the column as it was";
  EXPECT_EQ(Row->GetColumnCount(), 3);
  EXPECT_EQ(ErrorOf([&] { Row->DeleteColumn(Stranger); }), "The item is not a column of this compound item");
  auto* Other = MakeRow(1);
  // DeleteColumn can be given an item, a column or an index. A column of another compound row is
  // refused with a message of its own.
  EXPECT_EQ(ErrorOf([&] { Row->DeleteColumn(Other->GetColumns(0)); }),
            "The column does not belong to this compound item");
  EXPECT_EQ(Row->IndexOfColumn(B), 1);
  EXPECT_EQ(Row->IndexOfColumn(Stranger), -1);

  // Deleting a column puts its item back among the rows; the rest share
  // the row again.
  Row->DeleteColumn(B);
  // The other items are still columns, so B is the only child row and has index 0.
  EXPECT_EQ(Row->IndexOf(B), 0);
  EXPECT_FALSE(B->GetIsCompoundColumn());
  EXPECT_EQ(Widths(Row), (std::vector<Integer>{50, 50}));
  // The 0 is an index among the child rows, where B now stands. It comes back as the last column,
  // so the order is now A, C, B.
  Row->AddColumn(0);
  EXPECT_EQ(Row->IndexOfColumn(B), 2);

  // The selection stays with its column when an earlier one goes, and
  // moves to the new last column when the last one goes.
  ClickValue(Col(Row, 1));
  // This is C. Deleting A moves it from index 1 to 0, and putting A back in front moves it to 1
  // again; the selection has to follow the item, not the number.
  TKxCustomInspectorItem* Selected = Col(Row, 1);
  Row->DeleteColumn(0);
  EXPECT_EQ(Row->GetSelectedColumn()->GetItem(), Selected);
  EXPECT_EQ(Editor(), Selected->GetEditCtrl());
  Row->InsertColumn(0, 0);
  EXPECT_EQ(Row->GetSelectedColumn()->GetItem(), Selected) << "nor when one comes before it";
  ClickValue(Col(Row, 2));
  Type("77");
  TKxCustomInspectorItem* Last = Col(Row, 2);
  Row->DeleteColumn(2);
  // The last column is B, which edits V[1], so the 77 lands there and not in V[2].
  EXPECT_EQ(V[1], 77) << "what was typed into the column that went is stored";
  EXPECT_FALSE(Last->GetEditing());
  // Index 2 no longer exists, so the selection drops to 1, which is C.
  EXPECT_EQ(Row->GetSelectedColumnIndex(), 1);
  ASSERT_TRUE(Editor());
  EXPECT_EQ(Editor(), Col(Row, 1)->GetEditCtrl()) << "the new last column edits on";

  // A column whose item is freed under it goes; the row draws on.
  delete Col(Row, 1);
  // Only A is left: B is a child row again and C was freed. The freed item took its column with
  // it, and A widened from 50 to 100.
  EXPECT_EQ(Row->GetColumnCount(), 1);
  EXPECT_EQ(Row->GetSelectedColumnIndex(), 0);
  EXPECT_EQ(Widths(Row), (std::vector<Integer>{100}));
  ClickValue(Col(Row, 0));
  ASSERT_TRUE(Editor());
  EXPECT_EQ(Editor(), Col(Row, 0)->GetEditCtrl());

  // Freeing the row while a column edits frees its columns' items too.
  Insp->GetRoot()->Delete(Row);
  Pump();
  EXPECT_EQ(Insp->GetSelected(), nullptr);
  // A paint after the row and its items are gone: it may not reach for the selected column or its
  // editor any more.
  Shoot();
}

TEST_F(InspectorCompound, OneNameForTheRowOrOnePerColumn) {
  auto* Row = MakeRow(2);
  Row->SetFlags(TInspectorItemFlags{iifVisible, iifValueList, iifQualifiedNames, iifEditButton});
  // Of the flags asked for only iifVisible stays. The value list, the qualified names and the edit
  // button are dropped, and the read-only and fixed flags are added whatever the caller passes.
  EXPECT_EQ(Row->GetFlags(), (TInspectorItemFlags{iifVisible, iifReadonly, iifEditFixed}))
      << "the row itself is never edited";

  struct Step {
    TInspectorCompoundItemFlags Set, Result;
  };
  // The steps run on one row, and each starts from the flags the last one left. The first two ask
  // for the same set but differ in result: from no flags, using the first column brings the single
  // name along; with both set, the same request leaves out the single name and so clears both.
  const Step Steps[] = {
      {{icifSingleNameUseFirstCol}, {icifSingleName, icifSingleNameUseFirstCol}},
      {{icifSingleNameUseFirstCol}, {}},  // taking the single name away takes both
      {{icifSingleName}, {icifSingleName}},
  };
  for (const Step& S : Steps) {
    Row->SetCompoundItemFlags(S.Set);
    EXPECT_EQ(Row->GetCompoundItemFlags(), S.Result);
  }
  // The last step left only icifSingleName, so the row keeps a name of its own, apart from its
  // columns'.
  Row->SetDisplayName("Pair");
  EXPECT_EQ(Row->GetDisplayName(), "Pair");
  Row->SetSingleNameUseFirstCol(true);
  EXPECT_EQ(Row->GetDisplayName(), "A");
  Insp->GetRoot()->SetQualifiedNames(true);
  // With the first column's name in use, the name goes on to that column. The root's name and the
  // dot are taken off for the column, which shows First, and are put back when the row is asked.
  Row->SetDisplayName(Insp->GetRoot()->GetDisplayName() + ".First");
  EXPECT_EQ(Col(Row, 0)->GetDisplayName(), "First");
  EXPECT_EQ(Row->GetDisplayName(), Insp->GetRoot()->GetDisplayName() + ".First");
  Row->SetSingleName(false);
  Row->SetDisplayName("Ignored");
  // Without a single name the row stores nothing, and the next check shows that the text wasn't
  // passed on to the first column either.
  EXPECT_EQ(Row->GetDisplayName(), "");
  EXPECT_EQ(Col(Row, 0)->GetDisplayName(), "First");
}

// ---------------------------------------------------------------------------
// Date-time rows
// ---------------------------------------------------------------------------
namespace {
// Builds one row over a TDateTime, which splits into a date column and a time column. Both columns
// write to the same value, When, so each edit must keep the part that belongs to the other.
class InspectorDateTime : public InspectorCompound {
 protected:
  void SetUp() override {
    InspectorCompound::SetUp();
    // Taken off before the row is made, so that no handler has a say in which class the row gets.
    // If it isn't the date-time class, the cast below leaves Row null.
    Insp->BeforeItemCreate = TInspectorItemBeforeCreateEvent();
    Row = dynamic_cast<TKxInspectorDateTimeItem*>(
        TKxInspectorVarData::New(Insp->GetRoot(), "Stamp", TypeInfoDateTime(), &When));
  }
  // A failed ASSERT leaves only this helper; the test that called it runs on to its own checks.
  void EditColumn(Integer Column, const String& Text) {
    ClickValue(Col(Row, Column));
    ASSERT_EQ(Row->GetSelectedColumnIndex(), Column);
    ASSERT_TRUE(Editor());
    Type(Text);
    Key(VK_RETURN);
  }
  // Day first, with two digits for day and month: with a slash as separator, 4, 3, 2026 gives
  // 04/03/2026. It matches the dd, mm, yyyy format the tests set, whatever separator the system
  // uses.
  String Dmy(Integer D, Integer M, Integer Y) {
    const String S(1, DateSeparator());
    return Format("%.2d", {D}) + S + Format("%.2d", {M}) + S + IntToStr(Y);
  }
  // The whole part is the day and the fraction the time of day. Adding the two is right only from
  // day 0 on; for earlier days the test before 1900 uses ComposeDateTime.
  TDateTime When = EncodeDate(2026, 3, 4) + EncodeTime(6, 7, 8, 0);
  TKxInspectorDateTimeItem* Row = nullptr;
};
}  // namespace

TEST_F(InspectorDateTime, ADateAndATimeColumnEachEditedOnItsOwn) {
  ASSERT_TRUE(Row) << "the register picks the date-time row for TDateTime";
  ASSERT_TRUE(dynamic_cast<TKxInspectorDateItem*>(Col(Row, 0)));
  ASSERT_TRUE(dynamic_cast<TKxInspectorTimeItem*>(Col(Row, 1)));
  EXPECT_EQ(Row->GetDisplayName(), "Stamp");
  EXPECT_EQ(Widths(Row), (std::vector<Integer>{50, 50}));
  Row->SetDateFormat(String("dd") + DateSeparator() + "mm" + DateSeparator() + "yyyy");
  Shoot();
  EXPECT_LE(std::abs(Col(Row, 0)->GetRects(iprValue).Width() - Col(Row, 1)->GetRects(iprValue).Width()), 1);
  EXPECT_EQ(Col(Row, 0)->GetValueText(), Dmy(4, 3, 2026));
  EXPECT_EQ(Col(Row, 1)->GetValueText(), "06:07:08");
  // The background is read from the screen, at the top left of the date's value, and serves for
  // both columns.
  const Cardinal Back = Pixel(Col(Row, 0)->GetRects(iprValue).Left, Row->GetRects(iprValueArea).Top + 1);
  for (Integer I : {0, 1}) EXPECT_GT(Ink(Col(Row, I)->GetRects(iprValue), Back), 0) << "column " << I;

  EditColumn(0, Dmy(24, 12, 2027));
  // 24 can't be a month, so this date is stored only if the text is read in the row's own order.
  EXPECT_EQ(When, EncodeDate(2027, 12, 24) + EncodeTime(6, 7, 8, 0)) << "the date in its own order, the time kept";
  EditColumn(1, "21:45:30");
  EXPECT_EQ(When, EncodeDate(2027, 12, 24) + EncodeTime(21, 45, 30, 0)) << "the time, the date kept";

  EditColumn(0, "31st of never");
  ASSERT_EQ(Errors.size(), 1u);
  EXPECT_FALSE(Errors[0].empty());
  // The refused text must change neither half of the value, and the editor shows the stored date
  // again.
  EXPECT_EQ(When, EncodeDate(2027, 12, 24) + EncodeTime(21, 45, 30, 0));
  EXPECT_EQ(Editor()->GetText(), Dmy(24, 12, 2027));
  EditColumn(1, "25:99");
  // The errors add up over the test, so this is the second one and comes from the time alone.
  EXPECT_EQ(Errors.size(), 2u);
  EXPECT_EQ(When, EncodeDate(2027, 12, 24) + EncodeTime(21, 45, 30, 0));
}

TEST_F(InspectorDateTime, ADateBefore1900KeepsItsTimeOfDay) {
  // Such values count the time of day backwards from their (negative) day.
  When = ComposeDateTime(EncodeDate(1850, 3, 4), EncodeTime(6, 0, 0, 0));
  // Makes sure the value really is negative. Day -1 at 06:00 is -1.25, not -0.75: the fraction is
  // 0.25 in both signs, but it's taken away from a negative day.
  ASSERT_LT(When, 0);
  Row->SetDateFormat(String("dd") + DateSeparator() + "mm" + DateSeparator() + "yyyy");
  Shoot();
  EXPECT_EQ(Col(Row, 1)->GetValueText(), "06:00:00");
  EditColumn(1, "21:45:30");
  EXPECT_EQ(FormatDateTime("yyyy-mm-dd hh:nn:ss", When), "1850-03-04 21:45:30");
  EditColumn(0, Dmy(24, 12, 2027));
  // The day goes from negative to positive here, so the time has to change from being subtracted
  // to being added. The edit to 1800 below takes it back the other way.
  EXPECT_EQ(FormatDateTime("yyyy-mm-dd hh:nn:ss", When), "2027-12-24 21:45:30");
  EditColumn(1, "06:00:00");
  EditColumn(0, Dmy(1, 1, 1800));
  EXPECT_EQ(FormatDateTime("yyyy-mm-dd hh:nn:ss", When), "1800-01-01 06:00:00");
  EXPECT_TRUE(Errors.empty());
}

TEST_F(InspectorDateTime, PublishesTheFormatsOfItsColumns) {
  ASSERT_TRUE(Row);
  TClass C = TKxInspectorDateTimeItem::StaticClass();
  PPropInfo Seconds = GetPropInfo(C, "TimeShowSeconds"), AmPm = GetPropInfo(C, "TimeShowAMPM");
  ASSERT_TRUE(Seconds && AmPm && GetPropInfo(C, "DateFormat"));
  // Seconds are shown and AM/PM is not unless set otherwise; the published defaults have to say
  // the same as a new row does.
  EXPECT_EQ(Seconds->Default, 1);
  EXPECT_EQ(AmPm->Default, 0);
  EXPECT_EQ(GetStrProp(Row, "DateFormat"), ShortDateFormat());
  SetOrdProp(Row, Seconds, 0);
  SetOrdProp(Row, AmPm, 1);
  // Both switches are set through the published properties and must reach the time column's own
  // format: the seconds are gone and ampm is added.
  EXPECT_EQ(Row->GetTimeItem()->GetFormat(), "hh:nn ampm");
  const String Good = String("yyyy") + DateSeparator() + "mm" + DateSeparator() + "dd";
  SetStrProp(Row, "DateFormat", Good);
  // A date format that also holds hours is refused, and with EKxInspectorData, not the
  // EKxInspectorItem that a freed column gives below.
  EXPECT_THROW(SetStrProp(Row, "DateFormat", "yyyy-mm-dd hh"), EKxInspectorData);
  EXPECT_EQ(Row->GetDateFormat(), Good) << "a refused format leaves the old one";
  Shoot();
  EXPECT_EQ(Col(Row, 0)->GetValueText(), FormatDateTime(Good, When));
  EXPECT_EQ(Col(Row, 1)->GetValueText(), FormatDateTime("hh:nn ampm", When));

  // A column freed under the row: its properties say so, the rest works.
  delete Row->GetTimeItem();
  EXPECT_THROW(Row->GetTimeItem(), EKxInspectorItem);
  // Seconds describes a property of the class, so it outlives the column. Reading it through the
  // row fails because the time item it asks is gone, while the date format still comes from the
  // other column.
  EXPECT_THROW(GetOrdProp(Row, Seconds), EKxInspectorItem);
  EXPECT_EQ(GetStrProp(Row, "DateFormat"), Good);
  EXPECT_EQ(Row->GetColumnCount(), 1);
  Shoot();
}

}  // namespace insptest
