// The drawn tab control, the page control that docks forms as tabs, and its
// tab sheets.
#include <algorithm>

#include "KxDockSupportControl.h"
#include "KxDockSupportProc.h"

namespace kx {

// ---------------------------------------------------------------------------
// TKxDockCustomTabControl
// ---------------------------------------------------------------------------
VCL_CLASS_EX(TKxDockCustomTabControl, TKxDockCustomControl, nullptr, (void)0)

TKxDockCustomTabControl::TKxDockCustomTabControl(TComponent* AOwner) : TKxDockCustomControl(AOwner) {
  // Paint fills the whole client area before it draws a tab, which is what csOpaque promises; an
  // override of Paint has to keep doing so.
  ControlStyle = TControlStyle{csAcceptsControls, csDoubleClicks, csOpaque};
  SetBounds(0, 0, 289, 193);
  SetTabStop(true);
}

// Valid indexes run from 0 to TabCount() - 1. The check comes before the vector is read, because
// operator[] does no checking of its own.
String TKxDockCustomTabControl::TabText(Integer Index) const {
  if (Index < 0 || Index >= TabCount()) TList::Error("Tab index out of bounds (%d)", Index);
  return FTabs[size_t(Index)].first;
}

TObject* TKxDockCustomTabControl::TabObject(Integer Index) const {
  if (Index < 0 || Index >= TabCount()) TList::Error("Tab index out of bounds (%d)", Index);
  return FTabs[size_t(Index)].second;
}

// Index may equal TabCount(), which appends. The selection stays on the same tab: with tab 1
// selected, an insert at 0 or 1 moves FTabIndex to 2. A selection of -1 stays -1, since Index is
// never negative here.
void TKxDockCustomTabControl::InsertTab(Integer Index, const String& Text, TObject* Object) {
  if (Index < 0 || Index > TabCount()) TList::Error("Tab index out of bounds (%d)", Index);
  FTabs.insert(FTabs.begin() + Index, {Text, Object});
  if (FTabIndex >= Index) ++FTabIndex;
  Invalidate();
}

void TKxDockCustomTabControl::DeleteTab(Integer Index) {
  if (Index < 0 || Index >= TabCount()) TList::Error("Tab index out of bounds (%d)", Index);
  FTabs.erase(FTabs.begin() + Index);
  // Tested after the erase, so TabCount() is already the new count. With three tabs and tab 2
  // selected, deleting tab 0 gives 1, and so does deleting tab 2 itself. Deleting a selected tab
  // in the middle leaves the index alone, so the tab after it becomes the selected one. Deleting
  // the sole tab gives -1.
  if (FTabIndex > Index || FTabIndex >= TabCount()) --FTabIndex;
  Invalidate();
}

void TKxDockCustomTabControl::SetTabText(Integer Index, const String& Text) {
  if (Index < 0 || Index >= TabCount()) TList::Error("Tab index out of bounds (%d)", Index);
  FTabs[size_t(Index)].first = Text;
  Invalidate();
}

// An index out of range clears the selection instead of raising. Neither OnChanging nor OnChange
// fires here, and a page control's active page does not follow; callers that want that call Change
// afterwards.
void TKxDockCustomTabControl::SetTabIndex(Integer Value) {
  if (Value < -1 || Value >= TabCount()) Value = -1;
  if (Value == FTabIndex) return;
  FTabIndex = Value;
  Invalidate();
}

void TKxDockCustomTabControl::SetTabPosition(TTabPosition Value) {
  // The tabs are drawn in one row above or below the pages, or in one
  // column beside them.
  if (Value != tpTop && FStyle != tsTabs && ButtonStylesNeedTopTabs())
    throw EInvalidOperation("Tab position incompatible with current tab style");
  if (Value == FTabPosition) return;
  FTabPosition = Value;
  // A column of tabs is always several lines.
  if (Value == tpLeft || Value == tpRight) FMultiLine = true;
  // The display area depends on the side the tabs stand on, so the aligned children must be laid
  // out again, not just repainted.
  Realign();
  Invalidate();
}

// Mirrors the test in SetTabPosition: whichever of the two properties is set second raises, and it
// does so before the field changes.
void TKxDockCustomTabControl::SetStyle(TTabStyle Value) {
  if (Value != tsTabs && FTabPosition != tpTop && ButtonStylesNeedTopTabs())
    throw EInvalidOperation("Tab style incompatible with current tab position");
  FStyle = Value;
  Invalidate();
}

// 0 is allowed and lets each tab follow its text. The fixed width counts for a row of tabs; a
// column on the left or right takes its width from TabColumnWidth, which does not look at it.
void TKxDockCustomTabControl::SetTabWidth(Integer Value) {
  if (Value < 0) throw EInvalidOperation(Format("Property TabWidth out of range for %s", {ClassName()}));
  if (Value == FTabWidth) return;
  FTabWidth = Value;
  Realign();
  Invalidate();
}

// FScrollOpposite implies FMultiLine. SetScrollOpposite turns multi-line on, so turning multi-line
// off here has to clear FScrollOpposite too.
void TKxDockCustomTabControl::SetMultiLine(bool Value) {
  if (Value == FMultiLine) return;
  if (!Value && (FTabPosition == tpLeft || FTabPosition == tpRight))
    throw EListError("Tab control must be multi-line when the tabs stand on the left or the right");
  FMultiLine = Value;
  if (!Value) FScrollOpposite = false;
  Invalidate();
}

void TKxDockCustomTabControl::SetOwnerDraw(bool Value) {
  if (Value == FOwnerDraw) return;
  FOwnerDraw = Value;
  Invalidate();
}

void TKxDockCustomTabControl::SetRaggedRight(bool Value) {
  if (Value == FRaggedRight) return;
  FRaggedRight = Value;
  Invalidate();
}

void TKxDockCustomTabControl::SetScrollOpposite(bool Value) {
  if (Value == FScrollOpposite) return;
  FScrollOpposite = Value;
  if (Value) FMultiLine = true;
  Invalidate();
}

// Besides the height of a tab, this value is the step from one tab to the next in a column and the
// least width of that column.
void TKxDockCustomTabControl::SetTabHeight(Integer Value) {
  if (Value < 0) throw EInvalidOperation(Format("Property TabHeight out of range for %s", {ClassName()}));
  if (Value == FTabHeight) return;
  FTabHeight = Value;
  Realign();
  Invalidate();
}

// The widest text plus 16 pixels, but no less than the tab height. Texts of 40 and 70 pixels with
// a height of 20 give 86; with no tabs the result is 20.
Integer TKxDockCustomTabControl::TabColumnWidth() {
  Integer W = FTabHeight;
  for (const auto& T : FTabs) W = std::max(W, Canvas()->TextWidth(T.first) + 16);
  return W;
}

// An index out of range gives an empty rectangle instead of raising. The tabs start 2 pixels in
// from the edge: in a column with height 20, tab 2 runs from 2 + 2 * 20 = 42 to 62.
TRect TKxDockCustomTabControl::TabRect(Integer Index) {
  if (Index < 0 || Index >= TabCount()) return TRect();
  if (FTabPosition == tpLeft || FTabPosition == tpRight) {
    // One tab under the other, as wide as the widest text.
    const Integer W = TabColumnWidth();
    const Integer Left = FTabPosition == tpLeft ? 0 : ClientWidth() - W;
    const Integer Top = 2 + Index * FTabHeight;
    return TRect(Left, Top, Left + W, Top + FTabHeight);
  }
  const Integer Top = FTabPosition == tpTop ? 0 : ClientHeight() - FTabHeight;
  Integer X = 2;
  // In a row the left edge is the sum of the widths before it, so the earlier tabs are measured
  // first. With texts of 30 and 50 pixels and no fixed width, the tabs are 46 and 66 wide, and tab
  // 1 runs from 48 to 114.
  for (Integer I = 0; I < TabCount(); ++I) {
    const Integer W = FTabWidth > 0 ? FTabWidth : Canvas()->TextWidth(FTabs[size_t(I)].first) + 16;
    if (I == Index) return TRect(X, Top, X + W, Top + FTabHeight);
    X += W;
  }
  return TRect();
}

// X and Y are client coordinates. The hit test goes through TabRect, the same geometry Paint uses,
// so a change to the layout there reaches both. The result is a tab index, not a page index.
Integer TKxDockCustomTabControl::IndexOfTabAt(Integer X, Integer Y) {
  for (Integer I = 0; I < TabCount(); ++I)
    if (TabRect(I).Contains(TPoint(X, Y))) return I;
  return -1;
}

// Without tabs no strip is reserved and the pages get the whole client area. With a client area of
// 289 by 193, tabs on top and a height of 20, the result is (0, 20, 289, 193).
TRect TKxDockCustomTabControl::GetDisplayRect() {
  TRect R = GetClientRect();
  if (TabCount() == 0) return R;
  switch (FTabPosition) {
    case tpTop: R.Top += FTabHeight; break;
    case tpBottom: R.Bottom -= FTabHeight; break;
    case tpLeft: R.Left += TabColumnWidth(); break;
    case tpRight: R.Right -= TabColumnWidth(); break;
  }
  return R;
}

// Rect is replaced, not narrowed, so what the caller passed in is lost. Aligned children such as
// the tab sheets are kept off the strip this way.
void TKxDockCustomTabControl::AdjustClientRect(TRect& Rect) { Rect = GetDisplayRect(); }

// Without a handler a change is allowed. MouseDown and SelectNextPage ask here; SetTabIndex and
// SetActivePage do not, so selecting from code cannot be refused.
bool TKxDockCustomTabControl::CanChange() {
  bool Allow = true;
  if (OnChanging) OnChanging(this, Allow);
  return Allow;
}

void TKxDockCustomTabControl::Change() {
  if (OnChange) OnChange(this);
}

// A handler replaces the default drawing entirely. TabIndex must be valid, as the text is read
// without a check.
void TKxDockCustomTabControl::DrawTab(Integer TabIndex, const TRect& Rect, bool Active) {
  if (OnDrawTab) {
    OnDrawTab(this, TabIndex, Rect, Active);
    return;
  }
  TCanvas* C = Canvas();
  C->Brush()->SetColor(Active ? clWindow : clBtnFace);
  C->FillRect(Rect);
  C->Brush()->SetColor(clBtnShadow);
  C->FrameRect(Rect);
  // The clear brush keeps the text from painting a background over the tab. The left offset of 8
  // is half of the 16 pixels that TabRect adds to the text width, which leaves the same margin on
  // both sides.
  C->Brush()->SetStyle(bsClear);
  C->TextOut(Rect.Left + 8, Rect.Top + (Rect.Height() - C->TextHeight("Wq")) / 2, FTabs[size_t(TabIndex)].first);
  C->Brush()->SetStyle(bsSolid);
}

void TKxDockCustomTabControl::Paint() {
  TCanvas* C = Canvas();
  C->Brush()->SetColor(GetColor());
  C->FillRect(GetClientRect());
  for (Integer I = 0; I < TabCount(); ++I) DrawTab(I, TabRect(I), I == FTabIndex);
}

void TKxDockCustomTabControl::MouseDown(TMouseButton Button, TShiftState Shift, Integer X, Integer Y) {
  TKxDockCustomControl::MouseDown(Button, Shift, X, Y);
  if (Button != mbLeft && Button != mbRight) return;
  const Integer I = IndexOfTabAt(X, Y);
  // CanChange stands last because it fires OnChanging: the handler is asked just when the click
  // would really select another tab.
  if (I < 0 || I == FTabIndex || !CanShowTab(I) || !CanChange()) return;
  // The index must be set before Change, since the page control's override reads it to find the
  // page to bring forward.
  SetTabIndex(I);
  Change();
}

// ---------------------------------------------------------------------------
// TKxDockPageControl
// ---------------------------------------------------------------------------
VCL_CLASS_EX(TKxDockPageControl, TKxDockCustomTabControl, &DefaultFactory<TKxDockPageControl>,
             Published<TKxDockPageControl>(Rec).Redeclare("TabStop").Default(true))

namespace {
TKxDockTabSheet* MakeSheet(TComponent* Owner) { return new TKxDockTabSheet(Owner); }

// Without a line break find_first_of returns npos and the whole text is kept; "A\r\nB" gives "A".
String FirstLine(const String& S) { return S.substr(0, S.find_first_of("\r\n")); }
}  // namespace

// CMDockClient makes its sheets through TabSheetClass, so replacing this default gives docked
// forms another class of sheet.
TKxDockPageControl::TKxDockPageControl(TComponent* AOwner) : TKxDockCustomTabControl(AOwner), TabSheetClass(&MakeSheet) {
  ControlStyle.Include(csOpaque);
  ControlStyle.Include(csDoubleClicks);
}

TKxDockPageControl::~TKxDockPageControl() {
  // The destructor of a sheet calls RemovePage on its page control. Clearing the pointers keeps
  // sheets that are freed later from calling into a destroyed object.
  for (TKxDockTabSheet* P : FPages) P->FPageControl = nullptr;
}

TKxDockTabSheet* TKxDockPageControl::Pages(Integer Index) const {
  if (Index < 0 || Index >= GetCount()) TList::Error("List index out of bounds (%d)", Index);
  return FPages[size_t(Index)];
}

Integer TKxDockPageControl::GetActivePageIndex() const {
  auto I = std::find(FPages.begin(), FPages.end(), FActivePage);
  return FActivePage && I != FPages.end() ? Integer(I - FPages.begin()) : -1;
}

// An index out of range leaves no page active.
void TKxDockPageControl::SetActivePageIndex(Integer Value) {
  SetActivePage(Value >= 0 && Value < GetCount() ? FPages[size_t(Value)] : nullptr);
}

// A page of another page control is ignored. Setting the page that is already active still
// rebuilds the tabs, which RemovePage relies on when no page follows the removed one.
void TKxDockPageControl::SetActivePage(TKxDockTabSheet* Page) {
  if (Page && Page->FPageControl != this) return;
  if (Page == FActivePage) {
    UpdateTabs();
    return;
  }
  // FActivePage is assigned inside the callback, so the code after it does not take the switch for
  // granted: the caption is updated just when FActivePage really is Page. The tabs are rebuilt
  // after the switch because UpdateTabs selects the tab of FActivePage.
  SwitchPageFocus(this, FActivePage, Page, [&] { FActivePage = Page; });
  UpdateTabs();
  // A host shows the caption of its front page, however it came forward.
  if (FActivePage == Page && !ComponentState().Contains(csDestroying) && !ComponentState().Contains(csLoading))
    UpdateCaption(nullptr);
}

// The tabs are the tab-visible pages in page order.
void TKxDockPageControl::UpdateTabs() {
  while (TabCount() > 0) DeleteTab(TabCount() - 1);
  Integer Selected = -1;
  for (TKxDockTabSheet* P : FPages) {
    if (!P->FTabVisible) continue;
    // TabCount() before the insert is the index this page's tab is about to get. With pages A, B
    // and C, B hidden and C active, the tabs are A and C and Selected is 1, though the page index
    // of C is 2.
    if (P == FActivePage) Selected = TabCount();
    InsertTab(TabCount(), FirstLine(P->GetText()), P);
  }
  // Deleting the tabs took the index down to -1 and the inserts left it there, so the selection
  // has to be set anew. It stays -1 when the active page shows no tab.
  SetTabIndex(Selected);
  Realign();
}

// Goes from the tab to its page by the stored object, because tab and page indexes differ once a
// page is hidden. The cast holds as UpdateTabs stores sheets there.
void TKxDockPageControl::UpdateActivePage() {
  const Integer I = GetTabIndex();
  SetActivePage(I >= 0 ? static_cast<TKxDockTabSheet*>(TabObject(I)) : nullptr);
}

// The page comes forward first and OnChange fires last, so a handler already sees the new page and
// caption. With no tab selected the active page stays as it is.
void TKxDockPageControl::Change() {
  if (GetTabIndex() >= 0) UpdateActivePage();
  if (!ComponentState().Contains(csDestroying)) UpdateCaption(nullptr);
  TKxDockCustomTabControl::Change();
}

TKxDockTabSheet* TKxDockPageControl::FindNextPage(TKxDockTabSheet* Current, bool GoForward, bool CheckTabVisible) {
  if (FPages.empty()) return nullptr;
  const Integer N = GetCount();
  auto It = std::find(FPages.begin(), FPages.end(), Current);
  // A page that is not in the list starts the search just outside the end it comes from: forwards
  // from N - 1, so that page 0 is tried first, backwards from 0, so that page N - 1 is.
  Integer Start = It != FPages.end() ? Integer(It - FPages.begin()) : (GoForward ? N - 1 : 0);
  Integer I = Start;
  // The N steps wrap round and end on the starting page itself, so a sole page with a tab is
  // returned as its own successor; callers must test for that. With three pages, forwards from 2
  // gives (2 + 1) % 3 = 0. Adding N - 1 when going back keeps the operand of % from being
  // negative.
  for (Integer K = 0; K < N; ++K) {
    I = GoForward ? (I + 1) % N : (I + N - 1) % N;
    if (!CheckTabVisible || FPages[size_t(I)]->FTabVisible) return FPages[size_t(I)];
  }
  return nullptr;
}

void TKxDockPageControl::SelectNextPage(bool GoForward, bool CheckTabVisible) {
  TKxDockTabSheet* P = FindNextPage(FActivePage, GoForward, CheckTabVisible);
  if (P && P != FActivePage && CanChange()) {
    SetActivePage(P);
    // The page control's own Change (a drawn-tab host's caption and strip).
    Change();
  }
}

// The page goes last and is not made active. The caller has already given it its parent.
void TKxDockPageControl::InsertPage(TKxDockTabSheet* Page) {
  FPages.push_back(Page);
  Page->FPageControl = this;
  UpdateTabs();
}

void TKxDockPageControl::RemovePage(TKxDockTabSheet* Page) {
  // The successor has to be looked up while Page is still in the list, as its position is the
  // starting point. If the search comes back to Page, no other page shows a tab.
  TKxDockTabSheet* Next = FindNextPage(Page, true, true);
  if (Next == Page) Next = nullptr;
  FPages.erase(std::remove(FPages.begin(), FPages.end(), Page), FPages.end());
  Page->FPageControl = nullptr;
  // Both pointers are cleared before SetActivePage, because Page may be in its destructor and must
  // not be handed on as the page being left. Next then comes forward whether or not Page was in
  // front.
  if (FActivePage == Page) FActivePage = nullptr;
  if (FUndockingPage == Page) FUndockingPage = nullptr;
  SetActivePage(Next);
}

void TKxDockPageControl::CMDialogKey(TMessage& M) {
  // Ctrl+Tab (with Shift: backwards) while the focus is inside selects the
  // next page that shows a tab.
  bool GoForward;
  if (IsPageSwitchKey(this, M, GoForward)) {
    SelectNextPage(GoForward, true);
    // A nonzero result marks the key as handled, even when there was no other page to go to.
    M.Result = 1;
    return;
  }
  inherited::Dispatch(M);
}

// MousePos is in client coordinates. The first control on a sheet is taken as its docked form, and
// the HostDockSite test leaves out sheets that hold ordinary controls.
TControl* TKxDockPageControl::GetDockClientFromMousePos(const TPoint& MousePos) {
  if (!GetDockSite()) return nullptr;
  const Integer I = IndexOfTabAt(MousePos.X, MousePos.Y);
  if (I < 0) return nullptr;
  auto* Page = static_cast<TKxDockTabSheet*>(TabObject(I));
  if (Page->ControlCount() == 0) return nullptr;
  TControl* C = Page->Controls(0);
  return C->HostDockSite() == this ? C : nullptr;
}

// Each control docked here gets a sheet of its own. FNewDockSheet carries that sheet to
// DoAddDockClient, which runs during the Dock call and has no parameter for it.
void TKxDockPageControl::CMDockClient(TCMDockClient& M) {
  auto* Src = static_cast<TDragDockObject*>(M.DockSource);
  M.Result = 0;
  if (!Src || !Src->Control()) return;
  TControl* C = Src->Control();
  TKxDockTabSheet* Sheet = TabSheetClass(this);
  FNewDockSheet = Sheet;
  // Resets FNewDockSheet on return and on an exception alike. A pointer left behind would send a
  // later client to the wrong sheet, or to a deleted one.
  struct TClear {
    TKxDockTabSheet*& S;
    ~TClear() { S = nullptr; }
  } Clear{FNewDockSheet};
  try {
    // The sheet joins the page control before the docking, so that it has its parent and size when
    // DoAddDockClient fits the client to it.
    Sheet->SetPageControl(this);
    if (Is<TCustomForm>(C)) Sheet->SetText(FirstLine(C->GetText()));
    C->Dock(this, GetDisplayRect());
  } catch (...) {
    // The destructor of the sheet also takes it out of the page list, so a failed docking leaves
    // no empty tab.
    delete Sheet;
    throw;
  }
  Sheet->SetTabVisible(C->GetVisible());
  if (C->GetVisible()) SetActivePage(Sheet);
  C->SetAlign(alClient);
}

// Keeps the tab in step with its form. A new caption reaches the strip through the sheet's
// CMTextChanged, and hiding or showing the form goes through SetTabVisible, which may bring
// another page forward.
void TKxDockPageControl::CMDockNotification(TCMDockNotification& M) {
  M.Result = 0;
  auto* C = static_cast<TControl*>(M.Client);
  TMessage* N = M.NotifyRec;
  if (!C || !N) return;
  for (TKxDockTabSheet* P : FPages) {
    if (P->ControlCount() == 0 || P->Controls(0) != C) continue;
    if (N->Msg == WM_SETTEXT) P->SetText(FirstLine(C->GetText()));
    else if (N->Msg == CM_VISIBLECHANGED) P->SetTabVisible(N->WParam != 0);
  }
}

// Just notes the page here; DoRemoveDockClient deletes it once the client has been removed. The
// alignment given in CMDockClient is undone. WM_CLOSE is posted rather than sent, so the undocking
// under way can finish before the host closes.
void TKxDockPageControl::CMUnDockClient(TCMUnDockClient& M) {
  M.Result = 0;
  auto* C = static_cast<TControl*>(M.Client);
  if (!C) return;
  for (TKxDockTabSheet* P : FPages)
    if (P->ControlCount() > 0 && P->Controls(0) == C) FUndockingPage = P;
  C->SetAlign(alNone);
  // The host of the tabs goes once it holds a single form.
  if ((VisibleDockClientCount() == 1 || DockClientCount() <= 2) && Parent() && Parent()->HandleAllocated())
    PostMessage(Parent()->WindowHandle(), WM_CLOSE);
}

// A form docked here lands on the sheet made for it.
void TKxDockPageControl::DoAddDockClient(TControl* Client, const TRect& ARect) {
  // With no sheet waiting, the client was not added through CMDockClient and the base class places
  // it.
  if (!FNewDockSheet) return TKxDockCustomTabControl::DoAddDockClient(Client, ARect);
  Client->SetParent(FNewDockSheet);
  Client->SetBounds(0, 0, FNewDockSheet->ClientWidth(), FNewDockSheet->ClientHeight());
}

void TKxDockPageControl::DoRemoveDockClient(TControl* Client) {
  TKxDockCustomTabControl::DoRemoveDockClient(Client);
  if (ComponentState().Contains(csDestroying) || !FUndockingPage) return;
  TKxDockTabSheet* Gone = FUndockingPage;
  FUndockingPage = nullptr;
  // A client still on the sheet is detached first, or it would be freed along with its parent. One
  // that already has a new parent is left alone.
  if (Client->Parent() == Gone) Client->SetParent(nullptr);
  delete Gone;
}

void TKxDockPageControl::MouseDown(TMouseButton Button, TShiftState Shift, Integer X, Integer Y) {
  // The base class runs first, so a clicked tab has already come forward before the form on it is
  // told of the press.
  TKxDockCustomTabControl::MouseDown(Button, Shift, X, Y);
  TControl* C = GetDockClientFromMousePos(TPoint(X, Y));
  if (!C) return;
  if (IKxDockClient* Client = KxDockClientOf(C)) {
    KxGlobalDockClient = Client;
    TWMNCHitMessage NC{};
    // A press on the tab is passed to the form's dock client as a press on a caption. The offsets
    // follow the Windows message numbers: WM_NCLBUTTONDOWN is 0xA1, plus 3 is WM_NCRBUTTONDOWN
    // (0xA4), plus 6 is WM_NCMBUTTONDOWN (0xA7).
    KxDockCreateNCMessage(this, WM_NCLBUTTONDOWN + (Button == mbRight ? 3 : Button == mbMiddle ? 6 : 0), HTCAPTION,
                          NC, TPoint(X, Y));
    Client->DoNCButtonDown(NC, Button, msTabPage);
  }
  if (Button == mbLeft && GetStyle() == tsTabs && KxGlobalDockManager) KxGlobalDockManager->BeginDrag(C, false, -1);
}

void TKxDockPageControl::DblClick() {
  TKxDockCustomTabControl::DblClick();
  TPoint P;
  // DblClick gets no position, so the cursor is read and converted from screen to client
  // coordinates.
  GetCursorPos(P);
  TControl* C = GetDockClientFromMousePos(ScreenToClient(P));
  IKxDockClient* Client = KxDockClientOf(C);
  if (C && Client && Client->CanFloat()) {
    // The press that led to the double click may have begun a drag in MouseDown; it is ended
    // before the form is floated by docking it to no site.
    KxDockCancelDrag();
    C->ManualDock(nullptr, nullptr, alNone);
  }
}

// ---------------------------------------------------------------------------
// TKxDockTabSheet
// ---------------------------------------------------------------------------
VCL_CLASS_EX(TKxDockTabSheet, TKxExWinControl, &DefaultFactory<TKxDockTabSheet>, {
  Published<TKxDockTabSheet>(Rec)
      .Prop("Left", &TKxDockTabSheet::GetLeft, &TKxDockTabSheet::SetLeft)
      .Stored(false)
      .Prop("Top", &TKxDockTabSheet::GetTop, &TKxDockTabSheet::SetTop)
      .Stored(false)
      .Prop("Width", &TKxDockTabSheet::GetWidth, &TKxDockTabSheet::SetWidth)
      .Stored(false)
      .Prop("Height", &TKxDockTabSheet::GetHeight, &TKxDockTabSheet::SetHeight)
      .Stored(false)
      .Prop("Visible", &TKxDockTabSheet::GetVisible, &TKxDockTabSheet::SetVisible)
      .Default(true)
      .Stored(false)
      .Prop("Align", &TKxDockTabSheet::GetAlign, &TKxDockTabSheet::SetAlign)
      .Default(alClient)
      .Stored(false)
      .Prop("Highlighted", &TKxDockTabSheet::GetHighlighted, &TKxDockTabSheet::SetHighlighted)
      .Default(false)
      .Prop("ImageIndex", &TKxDockTabSheet::GetImageIndex, &TKxDockTabSheet::SetImageIndex)
      .Default(-1)
      .Prop("PageIndex", &TKxDockTabSheet::GetPageIndex, &TKxDockTabSheet::SetPageIndex)
      .Stored(false)
      .Prop("TabVisible", &TKxDockTabSheet::GetTabVisible, &TKxDockTabSheet::SetTabVisible)
      .Default(true)
      .Prop("OnHide", &TKxDockTabSheet::OnHide)
      .Prop("OnShow", &TKxDockTabSheet::OnShow);
})

TKxDockTabSheet::TKxDockTabSheet(TComponent* AOwner) : TKxExWinControl(AOwner) {
  SetAlign(alClient);
  ControlStyle.Include(csAcceptsControls);
  ControlStyle.Include(csNoDesignVisible);
  // The sheets share one display area, so a new one starts hidden and does not cover the page in
  // front.
  SetVisible(false);
}

TKxDockTabSheet::~TKxDockTabSheet() {
  // FPageControl is null when the sheet never joined a page control or when the page control was
  // destroyed first.
  if (FPageControl) FPageControl->RemovePage(this);
}

void TKxDockTabSheet::SetParentComponent(TComponent* Value) {
  // A sheet read from a form file joins the page control it is read into.
  if (auto* P = dynamic_cast<TKxDockPageControl*>(Value)) return SetPageControl(P);
  TKxExWinControl::SetParentComponent(Value);
}

// Leaves the old page control before joining the new one, so a sheet is never in two page lists.
// Null just detaches it. The parent is set before InsertPage.
void TKxDockTabSheet::SetPageControl(TKxDockPageControl* Value) {
  if (Value == FPageControl) return;
  if (FPageControl) FPageControl->RemovePage(this);
  SetParent(Value);
  if (Value) Value->InsertPage(this);
}

// With tabs A, B and C and B in front, hiding B gives Was = 1 and min(1, 1) = 1, which is C.
// Hiding C while it is in front gives Was = 2 and min(2, 1) = 1, which is B. Hiding the last
// remaining tab keeps its page active with no tab selected.
void TKxDockTabSheet::SetTabVisible(bool Value) {
  if (Value == FTabVisible) return;
  TKxDockPageControl* P = FPageControl;
  // The place of this page's tab among the showing ones, before it goes.
  Integer Was = 0;
  if (P)
    for (TKxDockTabSheet* Q : P->FPages) {
      if (Q == this) break;
      if (Q->FTabVisible) ++Was;
    }
  // Set before UpdateTabs, which reads it to decide whether the page gets a tab.
  FTabVisible = Value;
  if (!P) return;
  P->UpdateTabs();
  if (P->ComponentState().Contains(csDestroying) || P->ComponentState().Contains(csLoading)) return;
  if (!Value && P->FActivePage == this && P->TabCount() > 0) {
    // The front page lost its tab: the neighbouring tab comes forward (the
    // last one when it was the last), as when its tab is deleted.
    P->SetTabIndex(std::min(Was, P->TabCount() - 1));
    P->Change();
  } else if (Value && P->GetTabIndex() < 0) {
    // No tab was in front (every form of the host was hidden): the page
    // shown again comes forward.
    P->SetTabIndex(Was);
    P->Change();
  }
}

// Counts pages without a tab too, so it can be higher than the tab index. Without a page control
// it is -1.
Integer TKxDockTabSheet::GetPageIndex() const {
  if (!FPageControl) return -1;
  auto& L = FPageControl->FPages;
  return Integer(std::find(L.begin(), L.end(), this) - L.begin());
}

void TKxDockTabSheet::SetPageIndex(Integer Value) {
  if (!FPageControl) return;
  auto& L = FPageControl->FPages;
  const Integer Last = Integer(L.size()) - 1;
  if (Value < 0 || Value > Last)
    throw EListError(Format("%d is an invalid PageIndex value.  PageIndex must be between 0 and %d", {Value, Last}));
  // Value is the final position, so the page is taken out first. Moving A to 2 in A, B, C leaves
  // B, C and then gives B, C, A; after the erase, Last is the end of the list and still a valid
  // place to insert.
  L.erase(L.begin() + GetPageIndex());
  L.insert(L.begin() + Value, this);
  FPageControl->UpdateTabs();
}

void TKxDockTabSheet::CMTextChanged(TMessage& M) {
  inherited::Dispatch(M);
  // The strip holds copies of the texts, so it has to be rebuilt when a sheet's text changes.
  if (FPageControl) FPageControl->UpdateTabs();
}

void TKxDockTabSheet::CMShowingChanged(TMessage& M) {
  inherited::Dispatch(M);
  // An exception from a handler is reported here and does not break off the showing or hiding that
  // sent the message.
  try {
    if (Showing() && OnShow) OnShow(this);
    if (!Showing() && OnHide) OnHide(this);
  } catch (Exception&) {
    Application->HandleException(this);
  }
}

}  // namespace kx
