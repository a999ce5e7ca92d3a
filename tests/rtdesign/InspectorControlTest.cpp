// The inspector control and its painters: rows, layout, divider, scrolling,
// selection, style and what the two looks draw.
#include "InspectorControlSupport.h"

#include "Classes.Streaming.h"

namespace insptest {

namespace {

// Plain rows under the root: Count rows named R0, R1, ...
std::vector<TKxCustomInspectorItem*> AddRows(TKxCustomInspector* I, Integer Count, TKxCustomInspectorItem* Parent = nullptr) {
  std::vector<TKxCustomInspectorItem*> L;
  I->BeginUpdate();
  for (Integer K = 0; K < Count; ++K) {
    // Without a Parent the row goes under the root. The null data makes it a bare row with no
    // property behind it. The returned vector holds plain pointers and does not free the rows.
    auto* It = new TKxCustomInspectorItem(Parent ? Parent : I->GetRoot(), nullptr);
    // Numbers are padded to two digits: K = 3 gives R03 and K = 12 gives R12.
    It->SetDisplayName("R" + String(K < 10 ? "0" : "") + IntToStr(K));
    L.push_back(It);
  }
  I->EndUpdate();
  return L;
}

TKxInspectorCustomCategoryItem* AddCategory(TKxCustomInspectorItem* Parent, const String& Name) {
  auto* C = new TKxInspectorCustomCategoryItem(Parent, nullptr);
  C->SetDisplayName(Name);
  // Expanded at once, so that children added later count as visible rows.
  C->SetExpanded(true);
  return C;
}

}  // namespace

using InspectorControl = InspectorUiFixture;

TEST_F(InspectorControl, NewInspectorIsEmptyWithThePublishedDefaults) {
  auto* I = new TKxInspector(Form);
  EXPECT_EQ(I->VisibleCount(), 0);
  EXPECT_EQ(I->GetSelectedIndex(), -1);
  EXPECT_EQ(I->GetImageHeight(), 0);
  EXPECT_EQ(I->GetStyle(), isBorland);
  EXPECT_TRUE(dynamic_cast<TKxInspectorBorlandPainter*>(I->GetActivePainter()));
  EXPECT_EQ(I->GetDivider(), 75);
  EXPECT_EQ(I->GetBandWidth(), 150);
  EXPECT_EQ(I->GetItemHeight(), 16);
  EXPECT_TRUE(I->GetTabStop());
  EXPECT_EQ(I->GetBevelKind(), bkTile);
  // Every published default is what a new control holds.
  for (const char* P : {"Style", "AutoComplete", "AutoDropDown", "BandWidth", "Divider", "RelativeDivider",
                        "ReadOnly", "UseBands", "WantTabs", "TabStop", "BevelKind", "BevelInner", "BevelOuter"}) {
    // Streaming leaves out a property that equals its published default. If the constructor set
    // another value, a stored default would come back wrong on loading, so the two must agree.
    PPropInfo Info = GetPropInfo(I->ClassType(), P);
    ASSERT_TRUE(Info) << P;
    EXPECT_EQ(GetOrdProp(I, Info), Info->Default) << P;
  }
}

TEST_F(InspectorControl, AnInspectorWithoutRowsTakesEveryKeyAndMouseAction) {
  // The whole round runs once with the single list and once with bands, since rows and scrolling
  // are laid out differently in each.
  for (bool Bands : {false, true}) {
    SCOPED_TRACE(Bands);
    Insp->SetUseBands(Bands);
    Shoot();
    Insp->SetFocus();
    Pump();
    // Each key goes in plain, then with Shift, Ctrl and Alt. With no rows there is no selected
    // item for a key to act on, and none of them may make one up.
    for (Integer VK : {VK_TAB, VK_PRIOR, VK_NEXT, VK_LEFT, VK_UP, VK_RIGHT, VK_DOWN, VK_ADD, VK_SUBTRACT, VK_RETURN,
                       VK_ESCAPE}) {
      Key(VK);
      Key(VK, true);
      Key(VK, false, true);
      Key(VK, false, false, true);
    }
    // The points lie in the name column, on the divider, and 3 pixels left of the default band
    // edge at 150, so that the drags also start where a divider or band resize would.
    for (TPoint P : {TPoint(10, 10), TPoint(Insp->GetDividerAbs(), 10), TPoint(147, 10)}) {
      Click(P);
      Click(P, TSimButton::Right);
      DblClick(P);
      Down(P);
      Move(TPoint(P.X + 60, P.Y + 40));
      Up(TPoint(P.X + 60, P.Y + 40));
    }
    SimulateMouseWheel(At(TPoint(30, 30)), -120);
    Pump();
    // Both scroll bars get the same codes; the thumb position 50 lies beyond the empty image, and
    // the top index must still end at 0.
    for (WPARAM Code : {WPARAM(SB_LINEDOWN), WPARAM(SB_PAGEDOWN), WPARAM(SB_BOTTOM), WPARAM(MakeWParam(SB_THUMBTRACK, 50))}) {
      Insp->Perform(WM_VSCROLL, Code, 0);
      Insp->Perform(WM_HSCROLL, Code, 0);
    }
    Shoot();
    EXPECT_EQ(Insp->VisibleCount(), 0);
    EXPECT_EQ(Insp->GetSelectedIndex(), -1);
    EXPECT_EQ(Insp->GetTopIndex(), 0);
  }
}

TEST_F(InspectorControl, RowPositionsFollowHeightsAndChanges) {
  auto Rows = AddRows(Insp, 6);
  // A row's bottom boundary still belongs to it: Y 16 is row 0 and Y 17 is row 1. Six rows end at
  // 96, so Y 97 hits nothing and gives -1.
  EXPECT_EQ(Insp->YToIdx(0), 0);
  EXPECT_EQ(Insp->YToIdx(16), 0);
  EXPECT_EQ(Insp->YToIdx(17), 1);
  EXPECT_EQ(Insp->IdxToY(3), 48);
  EXPECT_EQ(Insp->YToIdx(6 * 16 + 1), -1);
  EXPECT_EQ(Insp->GetImageHeight(), 96);
  // A taller row moves every row below it, and the image grows.
  Rows[1]->GetRowSizing()->SetSizingFactor(irsItemHeight);
  Rows[1]->SetHeightFactor(3);
  // Row 1 grows from 16 to 48, so row 2 starts at 64, and Y 64 still counts as row 1 by the
  // boundary rule above.
  EXPECT_EQ(Insp->IdxToY(2), 16 + 48);
  EXPECT_EQ(Insp->YToIdx(16 + 48), 1);
  EXPECT_EQ(Insp->GetImageHeight(), 96 + 32);
  // A removed row takes its height with it.
  delete Rows[1];
  // Deleting the item takes it out of the inspector, leaving five rows of 16, which is 80. Rows[1]
  // dangles from here on and must not be used.
  EXPECT_EQ(Insp->IdxToY(2), 32);
  EXPECT_EQ(Insp->GetImageHeight(), 80);
}

TEST_F(InspectorControl, DividerIsClampedAndRelativeKeepsProportion) {
  // The width of the border, added to each SetWidth below so that the client area comes out at
  // exactly 100 and 200.
  Integer Frame = Insp->GetWidth() - Insp->ClientWidth();
  Insp->SetWidth(100 + Frame);
  ASSERT_EQ(Insp->ClientWidth(), 100);
  // In a client width of 100 the divider stays 32 pixels from either side: 80 is cut to 100 - 32 =
  // 68, 10 is raised to 32, and 50 passes unchanged.
  struct { Integer Set, Stored; } Cases[] = {{80, 68}, {10, 32}, {50, 50}};
  for (auto C : Cases) {
    Insp->SetDivider(C.Set);
    EXPECT_EQ(Insp->GetDivider(), C.Stored) << C.Set;
  }
  Insp->SetRelativeDivider(true);
  EXPECT_EQ(Insp->GetDivider(), 50);  // percent of 100
  EXPECT_EQ(Insp->GetDividerAbs(), 50);
  // The stored value is now a percentage, so 50 percent of the doubled width puts the divider at
  // 100. Switching back below stores those 100 pixels.
  Insp->SetWidth(200 + Frame);
  EXPECT_EQ(Insp->GetDividerAbs(), 100);
  Insp->SetRelativeDivider(false);
  EXPECT_EQ(Insp->GetDivider(), 100) << "switching keeps the pixel position";
}

TEST_F(InspectorControl, SelectionIsClampedAndCanBeVetoed) {
  AddRows(Insp, 3);
  // Three rows have indexes 0 to 2, so 5 becomes 2. Anything below zero becomes -1, which means no
  // selection.
  Insp->SetSelectedIndex(5);
  EXPECT_EQ(Insp->GetSelectedIndex(), 2);
  Insp->SetSelectedIndex(-7);
  EXPECT_EQ(Insp->GetSelectedIndex(), -1);
  Insp->SetSelectedIndex(1);
  Integer Asked = 0;
  // Set after row 1 is selected, so Asked counts just the refused attempt. The old selection has
  // to survive the veto.
  Insp->BeforeSelection = TInspectorItemBeforeSelectEvent([&](TObject*, TKxCustomInspectorItem*, bool& Allow) {
    ++Asked;
    Allow = false;
  });
  Insp->SetSelectedIndex(0);
  EXPECT_EQ(Asked, 1);
  EXPECT_EQ(Insp->GetSelectedIndex(), 1);
}

TEST_F(InspectorControl, CollapsingTheSelectedRowsParentDeselects) {
  auto* Cat = AddCategory(Insp->GetRoot(), "Cat");
  auto Kids = AddRows(Insp, 3, Cat);
  AddRows(Insp, 2);
  // The rows are Cat at 0, its children at 1 to 3, and two more at 4 and 5, so Kids[1] has index
  // 2. Collapsing leaves three rows.
  Insp->SetSelected(Kids[1]);
  ASSERT_EQ(Insp->GetSelectedIndex(), 2);
  Cat->SetExpanded(false);
  EXPECT_EQ(Insp->VisibleCount(), 3);
  EXPECT_EQ(Insp->GetSelectedIndex(), -1);
  Cat->SetExpanded(true);
  // Expanding again does not bring back the selection that was lost.
  EXPECT_EQ(Insp->GetSelectedIndex(), -1);
  // A selected row that moves keeps its selection.
  Insp->SetSelected(Kids[2]);
  // Hiding the first child moves Kids[2] from index 3 to 2. The check compares the item, because
  // the index is expected to change.
  Kids[0]->SetHidden(true);
  EXPECT_EQ(Insp->GetSelected(), Kids[2]);
}

TEST_F(InspectorControl, TopIndexShowsTheFirstRowWhenAllFitAndTheLastRowAtTheEnd) {
  auto Rows = AddRows(Insp, 4);
  Insp->SetTopIndex(3);
  EXPECT_EQ(Insp->GetTopIndex(), 0) << "everything fits: the list starts at its first row";
  // Windows keeps the WS_VSCROLL style bit in step with the bar, so the style tells whether one is
  // shown.
  auto HasVBar = [&] { return (GetWindowLong(Insp->Handle(), GWL_STYLE) & WS_VSCROLL) != 0; };
  EXPECT_FALSE(HasVBar());
  AddRows(Insp, 40);
  EXPECT_TRUE(HasVBar());
  // The bar's thumb moves the rows.
  Insp->Perform(WM_VSCROLL, MakeWParam(SB_THUMBTRACK, 160), 0);
  // The thumb position is in pixels of the list, not rows: 160 / 16 = 10.
  EXPECT_EQ(Insp->GetTopIndex(), 10);
  Insp->Perform(WM_VSCROLL, SB_LINEUP, 0);
  EXPECT_EQ(Insp->GetTopIndex(), 9);
  Insp->Perform(WM_VSCROLL, SB_TOP, 0);
  EXPECT_EQ(Insp->GetTopIndex(), 0);
  Integer H = Insp->ClientHeight();
  // Far past the end, so the index is pulled back to the smallest one from which the last row is
  // fully in view. The two checks below pin that from both sides.
  Insp->SetTopIndex(1000);
  Integer Top = Insp->GetTopIndex();
  // The last row ends inside the view, and one row less would not reach it.
  Integer Bottom = Insp->GetImageHeight() - Insp->IdxToY(Top);
  EXPECT_LE(Bottom, H);
  EXPECT_GT(Insp->GetImageHeight() - Insp->IdxToY(Top - 1), H);
  EXPECT_EQ(Insp->GetLastFullVisible(), Insp->VisibleCount() - 1);
  Insp->SetTopIndex(0);
  // H / 16 is the number of whole rows that fit; a row cut off at the bottom does not count. Minus
  // one turns the count into an index.
  EXPECT_EQ(Insp->GetLastFullVisible(), H / 16 - 1);
  // Selecting a row below the view scrolls it in.
  Insp->SetSelectedIndex(30);
  // The row has to be fully visible, hence the two bounds: not below the last full row and not
  // above the top one.
  EXPECT_GE(Insp->GetLastFullVisible(), 30);
  EXPECT_LE(Insp->GetTopIndex(), 30);
}

TEST_F(InspectorControl, BandsAlignTheTopIndexAndResizeFromTheDraggedEdge) {
  AddRows(Insp, 60);
  Insp->SetUseBands(true);
  Insp->SetBandWidth(100);
  const auto& B = Insp->GetBandStarts();
  // An assertion rather than an expectation, since B[1] is read below and the drag needs a second
  // band.
  ASSERT_GT(B.size(), 3u);
  EXPECT_EQ(B[0], 0);
  Integer PerBand = B[1];
  EXPECT_EQ(PerBand, Insp->ClientHeight() / 16) << "rows of one band";
  // With bands the view starts at a band boundary, so an index two rows into the second band is
  // rounded down to PerBand.
  Insp->SetTopIndex(PerBand + 2);
  EXPECT_EQ(Insp->GetTopIndex(), PerBand) << "moves back to the band's first row";
  Insp->SetTopIndex(0);
  // Dragging the right edge of the second band to x = 250 gives 125 per band.
  Shoot();
  // Two bands of 100 put the edge at 200, and 198 is close enough to grab it. The new position is
  // shared by the bands to its left: 250 / 2 = 125.
  Down(TPoint(198, 5));
  Move(TPoint(250, 5));
  Up(TPoint(250, 5));
  EXPECT_EQ(Insp->GetBandWidth(), 125);
  // The first band's edge is now at 125. Dragging it to 20 would give a width of 20, which is
  // raised to the minimum.
  Down(TPoint(123, 5));
  Move(TPoint(20, 5));
  Up(TPoint(20, 5));
  EXPECT_EQ(Insp->GetBandWidth(), 100) << "never below 100";
}

TEST_F(InspectorControl, StyleAndPainterFollowEachOther) {
  Insp->SetStyle(isItemPainter);
  EXPECT_EQ(Insp->GetStyle(), isBorland) << "no painter: the style stays";
  auto* P = new TKxInspectorDotNETPainter(Form);
  // Assigning an external painter switches the style to isItemPainter by itself, and clearing it
  // returns to isBorland.
  Insp->SetPainter(P);
  EXPECT_EQ(Insp->GetStyle(), isItemPainter);
  EXPECT_EQ(Insp->GetActivePainter(), P);
  auto* Other = new TKxInspector(Form);
  // A painter serves one inspector at a time. Taking it over is refused from either side, through
  // the inspector or through the painter.
  EXPECT_THROW(Other->SetPainter(P), EKxInspector);
  EXPECT_THROW(P->SetInspector(Other), EKxInspector);
  Insp->SetPainter(nullptr);
  EXPECT_EQ(Insp->GetStyle(), isBorland);
  Insp->SetPainter(P);
  delete P;  // the inspector lets go of a painter that goes
  // The painter was deleted while in use, so both the reference and the style that depends on it
  // must have been reset before the next paint.
  EXPECT_EQ(Insp->GetPainter(), nullptr);
  EXPECT_EQ(Insp->GetStyle(), isBorland);
  Insp->SetStyle(isDotNet);
  EXPECT_TRUE(dynamic_cast<TKxInspectorDotNETPainter*>(Insp->GetActivePainter()));
  Repaint();
}

TEST_F(InspectorControl, RowLayoutByLevelDividerHeightAndEditButton) {
  auto* C0 = AddCategory(Insp->GetRoot(), "C0");
  auto* C1 = AddCategory(C0, "C1");
  auto* Leaf = new TKxCustomInspectorItem(C1, nullptr);
  Leaf->SetDisplayName("Leaf");
  Insp->SetDivider(100);
  Shoot();
  ASSERT_EQ(Leaf->GetLevel(), 2);
  // Each level indents by 16, so level 2 starts at 32. The button takes 16 more, and the name runs
  // from 48 to 99, one pixel short of the divider at 100.
  TRect Btn = Leaf->GetRects(iprButtonArea);
  EXPECT_EQ(Btn.Left, 32);
  EXPECT_EQ(Btn.Right, 48);
  EXPECT_EQ(Leaf->GetRects(iprNameArea).Left, 48);
  EXPECT_EQ(Leaf->GetRects(iprNameArea).Right, 99);
  EXPECT_EQ(Leaf->GetRects(iprValueArea).Left, 102) << "Borland divider is 2 wide";
  Insp->SetDivider(40);
  Shoot();
  // With the divider at 40 the button area is cut off at 39. The name would start at 48, past the
  // divider, so its rectangle is empty.
  Btn = Leaf->GetRects(iprButtonArea);
  EXPECT_EQ(Btn.Right, 39);
  EXPECT_TRUE(Leaf->GetRects(iprNameArea).IsEmpty());
  // A row three base heights high: the image beside its first line, the name inset.
  Insp->SetDivider(150);
  C1->GetRowSizing()->SetSizingFactor(irsItemHeight);
  C1->SetHeightFactor(3);
  Leaf->SetFlags(Leaf->GetFlags() + TInspectorItemFlags{iifEditButton});
  Shoot();
  // The row is now 48 high, but the 9 pixel image has to stay within the first 16 pixels, beside
  // the first line of text.
  TRect Img = C1->GetRects(iprBtnDstRect);
  TRect Row = C1->GetRects(iprItem);
  EXPECT_EQ(Img.Height(), 9);
  EXPECT_GE(Img.Top, Row.Top);
  EXPECT_LE(Img.Bottom, Row.Top + 16);
  EXPECT_EQ(C1->GetRects(iprName).Top, Row.Top + 1);
  TRect VA = Leaf->GetRects(iprValueArea);
  // The edit button takes 16 pixels at the right end of the value area, and the editable part
  // gives up the same 16.
  EXPECT_EQ(Leaf->GetRects(iprEditButton).Width(), 16);
  EXPECT_EQ(Leaf->GetRects(iprEditButton).Right, VA.Right);
  EXPECT_EQ(Leaf->GetRects(iprEditValue).Right, Leaf->GetRects(iprValue).Right - 16);
}

TEST_F(InspectorControl, BorlandPainterDrawsFaceDividerDotsAndSelectionFrame) {
  auto Rows = AddRows(Insp, 3);
  // Red shows up clearly if the painter ever used this colour; the face check below proves it does
  // not.
  Insp->GetActivePainter()->SetBackgroundColor(clRed);
  Insp->SetSelectedIndex(1);
  Shoot();
  const Integer D = Insp->GetDividerAbs();
  // Three rows fill 48 pixels, so a point 3 pixels above the bottom lies on bare background under
  // them.
  EXPECT_EQ(Pixel(5, Insp->ClientHeight() - 3), Rgb(clBtnFace)) << "the face, whatever BackgroundColor holds";
  EXPECT_EQ(Pixel(D, 5), Rgb(clBtnShadow));
  EXPECT_EQ(Pixel(D + 1, 5), Rgb(clBtnHighlight));
  // Dotted line under an unselected row, every second pixel.
  TRect R2 = Rows[2]->GetRects(iprItem);
  // Two neighbouring pixels are read to tell a dotted line from a solid one: x = 4 is drawn and x
  // = 5 keeps the face colour.
  EXPECT_EQ(Pixel(4, R2.Bottom), 0x808080u);
  EXPECT_EQ(Pixel(5, R2.Bottom), Rgb(clBtnFace));
  // The selected row's bevel: grey top edge, white bottom edge.
  TRect R1 = Rows[1]->GetRects(iprItem);
  EXPECT_EQ(Pixel(20, R1.Top - 2), 0x808080u);
  EXPECT_EQ(Pixel(20, R1.Bottom), 0xFFFFFFu);
}

TEST_F(InspectorControl, DotNetPainterFillsTheSelectionByFocusAndTheCategoryGutter) {
  Insp->SetStyle(isDotNet);
  auto* Cat = AddCategory(Insp->GetRoot(), "Cat");
  auto Kids = AddRows(Insp, 2, Cat);
  Insp->SetSelected(Kids[0]);
  Insp->SetFocus();
  Shoot();
  TRect N = Kids[0]->GetRects(iprNameArea);
  // N and Y are kept for the second shot. Moving the focus does not move the row, so the same
  // pixel shows the change of colour.
  Integer Y = (N.Top + N.Bottom) / 2;
  EXPECT_EQ(Pixel(N.Right - 2, Y), Rgb(clHighlight));
  EXPECT_EQ(Pixel(3, Y), Rgb(clBtnFace)) << "category gutter";
  EXPECT_EQ(Pixel(N.Right - 2, (Cat->GetRects(iprItem).Top + Cat->GetRects(iprItem).Bottom) / 2), Rgb(clBtnFace))
      << "a level-0 category row in the category colour";
  TRect V = Kids[1]->GetRects(iprValueArea);
  EXPECT_EQ(Pixel(V.Right - 3, V.Top + 3), Rgb(clWindow));
  Button->SetFocus();
  Pump();
  // Pixel reads the stored bitmap, so a new shot is needed to see the row without focus.
  Shoot();
  EXPECT_EQ(Pixel(N.Right - 2, Y), Rgb(clBtnFace)) << "unfocused: the hide-select colour";
}

TEST_F(InspectorControl, LongNamesEndInAnEllipsisWhenThePainterSaysSo) {
  auto Rows = AddRows(Insp, 1);
  Rows[0]->SetDisplayName("AVeryLongPropertyNameThatCannotFit");
  Insp->SetDivider(60);
  Shoot();
  TRect N = Rows[0]->GetRects(iprName);
  Integer Y = (N.Top + N.Bottom) / 2;
  // Looks for any pixel that differs from the face colour between X0 and the right edge of the
  // name, over the height of its rectangle.
  auto InkNear = [&](Integer X0) {
    for (Integer X = X0; X < N.Right; ++X)
      for (Integer Yy = N.Top; Yy < N.Bottom; ++Yy)
        if (Pixel(X, Yy) != Rgb(clBtnFace)) return true;
    return false;
  };
  EXPECT_TRUE(InkNear(N.Right - 3)) << "clipped text runs to the edge";
  Insp->GetActivePainter()->SetDrawNameEndEllipsis(true);
  Shoot();
  // The first check covers the last three columns and this one the last two. Clipped text reaches
  // the edge, while a name shortened with an ellipsis stops before it.
  EXPECT_FALSE(InkNear(N.Right - 2)) << "the ellipsis leaves two pixels";
  (void)Y;
}

TEST_F(InspectorControl, InspectObjectListsPropertiesButNoEvents) {
  Insp->SetInspectObject(Button);
  EXPECT_GT(Insp->VisibleCount(), 10);
  // Event properties are recognised by the prefix "On" in the display name, and none may be
  // listed.
  for (Integer I = 0; I < Insp->VisibleCount(); ++I)
    EXPECT_NE(Insp->VisibleItems(I)->GetDisplayName().substr(0, 2), "On");
  EXPECT_EQ(Insp->GetInspectObject(), Button);
  Insp->AddComponent(Button, "Button", false);
  // The added component becomes a category row of its own, and with false as the last argument it
  // starts collapsed. The fixture's Inspect passes true instead.
  EXPECT_TRUE(Row("Button")->IsCategory());
  EXPECT_FALSE(Row("Button")->GetExpanded());
  Insp->Clear();
  EXPECT_EQ(Insp->VisibleCount(), 0);
  // The inspected component that goes is not handed out afterwards.
  Insp->SetInspectObject(Button);
  delete Button;
  // Deleting the button also removes it from its owner, so TearDown does not free it twice. The
  // member is cleared to leave no stale pointer in the fixture.
  Button = nullptr;
  EXPECT_EQ(Insp->GetInspectObject(), nullptr);
  Repaint();
}

TEST(InspectorPainterStream, OldColourPropertiesLandInTheFontsAndAreNotWritten) {
  RegisterClass(TKxInspectorDotNETPainter::StaticClass());
  TStringStream Text(
      "object P: TKxInspectorDotNETPainter\n  NameColor = clRed\n  ValueColor = clBlue\n"
      "  SelectedTextColor = clLime\n  HideSelectTextColor = clYellow\nend\n");
  // ReadComponent expects the binary format, so the text is converted first. The conversion leaves
  // the position at the end, hence the rewind before reading.
  TMemoryStream Bin;
  ObjectTextToBinary(&Text, &Bin);
  Bin.SetPosition(0);
  TKxInspectorDotNETPainter P(nullptr);
  Bin.ReadComponent(&P);
  EXPECT_EQ(P.GetNameFont()->GetColor(), clRed);
  EXPECT_EQ(P.GetValueFont()->GetColor(), clBlue);
  EXPECT_EQ(P.GetSelectedFont()->GetColor(), clLime);
  EXPECT_EQ(P.GetHideSelectFont()->GetColor(), clYellow);
  // Writes the painter out again and turns it back into text, to see under which names the colours
  // are stored. The old name must be gone and the colour must appear under the font.
  TMemoryStream Out;
  Out.WriteComponent(&P);
  Out.SetPosition(0);
  TStringStream Back;
  ObjectBinaryToText(&Out, &Back);
  EXPECT_EQ(Back.DataString().find("NameColor"), String::npos) << Back.DataString();
  EXPECT_NE(Back.DataString().find("NameFont.Color = clRed"), String::npos) << Back.DataString();
}

}  // namespace insptest
