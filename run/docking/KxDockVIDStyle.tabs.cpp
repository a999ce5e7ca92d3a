// The drawn tab strip of the gradient-caption style, its sheets and its page
// control.
#include <algorithm>

#include "KxDockControlForm.routines.h"
#include "KxDockSupportProc.h"
#include "KxDockVIDStyle.h"

namespace kx {

namespace {

// Text widths are measured on a canvas of their own, so that a strip without
// a window yet measures as it will draw.
Integer MeasureText(TFont* Font, const String& Text) {
  // One bitmap is made at the first call and shared by later ones. It stays 1 by 1 because
  // measuring needs a canvas, not pixels.
  static TBitmap* B = [] {
    auto* Bmp = new TBitmap;
    Bmp->SetWidth(1);
    Bmp->SetHeight(1);
    return Bmp;
  }();
  // The shared canvas still holds the font of the previous call, so the font must be assigned
  // before each measurement.
  B->Canvas()->Font()->Assign(Font);
  return B->Canvas()->TextWidth(Text);
}

// Handed to TabSheetClass in the page control's constructor, so that new pages are of the type
// GetPage and GetActiveVIDPage cast to. With another type those casts give null and the strip
// skips the page.
TKxDockTabSheet* MakeVIDSheet(TComponent* Owner) { return new TKxDockVIDTabSheet(Owner); }

bool SideTabs(TTabPosition P) { return P == tpLeft || P == tpRight; }

}  // namespace

// ---------------------------------------------------------------------------
// TKxDockTabPanel
// ---------------------------------------------------------------------------
VCL_CLASS_EX(TKxDockTabPanel, TKxExCustomControl, nullptr, (void)0)

TKxDockTabPanel::TKxDockTabPanel(TComponent* AOwner)
    : TKxExCustomControl(AOwner), FActiveFont(std::make_unique<TFont>()), FInactiveFont(std::make_unique<TFont>()) {
  FActiveFont->SetColor(clBlack);
  FInactiveFont->SetColor(clWhite);
  // The strip fills its own client area, so nothing behind it needs painting first. csDoubleClicks
  // lets a second press arrive with ssDouble, which MouseDown uses to float a form.
  ControlStyle.Include(csOpaque);
  ControlStyle.Include(csDoubleClicks);
}

TKxDockTabPanel::~TKxDockTabPanel() = default;

// The control's height is the tab plus its margins: a tab height of 22 with margins of 3 and 3
// gives 28.
void TKxDockTabPanel::SetTabHeight(Integer Value) {
  TabHeight = Value;
  SetHeight(Value + FTabTopOffset + FTabBottomOffset);
}

// An image takes room inside its tab, so switching images on or off needs a new layout before the
// repaint.
void TKxDockTabPanel::SetShowTabImages(bool Value) {
  if (Value == FShowTabImages) return;
  FShowTabImages = Value;
  SetShowTabWidth();
  Invalidate();
}

// Adds the wanted widths, not the ones shown after shrinking, with a splitter between neighbours
// but none after the last. Widths 40 and 60 with a splitter of 2 give 102. Hidden sheets in the
// list count too.
Integer TKxDockTabPanel::GetTotalTabWidth() const {
  Integer W = 0;
  for (size_t I = 0; I < FSorts.size(); ++I) W += FSorts[I]->TabWidth + (I + 1 < FSorts.size() ? FTabSplitterWidth : 0);
  return W;
}

// Returns the sheet with the widest caption in the canvas's current font. Of equal captions the
// first wins, and null comes back when there are no pages or when every caption measures zero.
TKxDockVIDTabSheet* TKxDockTabPanel::GetMaxTabWidth() {
  if (!Page || Page->GetCount() == 0) return nullptr;
  TKxDockVIDTabSheet* Best = nullptr;
  Integer BestW = 0;
  for (Integer I = 0; I < Page->GetCount(); ++I) {
    const Integer W = MeasureText(Canvas()->Font(), Page->Pages(I)->GetText());
    if (W > BestW) {
      BestW = W;
      Best = Page->GetPage(I);
    }
  }
  return Best;
}

// The test for a null Best lets the first page set the starting width; against the initial 0 no
// caption could ever be narrower. Of equal captions the first wins.
TKxDockVIDTabSheet* TKxDockTabPanel::GetMinTabWidth() {
  if (!Page || Page->GetCount() == 0) return nullptr;
  TKxDockVIDTabSheet* Best = nullptr;
  Integer BestW = 0;
  for (Integer I = 0; I < Page->GetCount(); ++I) {
    const Integer W = MeasureText(Canvas()->Font(), Page->Pages(I)->GetText());
    if (!Best || W < BestW) {
      BestW = W;
      Best = Page->GetPage(I);
    }
  }
  return Best;
}

// Height here means the thickness of the strip across its tabs, so for side tabs it is the
// control's width. GetPanelWidth is the matching length along the tabs.
Integer TKxDockTabPanel::GetPanelHeight() const {
  if (!Page) return Height();
  return SideTabs(Page->GetTabPosition()) ? Width() : Height();
}

Integer TKxDockTabPanel::GetPanelWidth() const {
  if (!Page) return Width();
  return SideTabs(Page->GetTabPosition()) ? Height() : Width();
}

// Sets the thickness on whichever axis the tab position calls for, then lays the tabs out again.
// An equal value changes nothing.
void TKxDockTabPanel::SetPanelHeight(Integer Value) {
  if (Value == GetPanelHeight()) return;
  if (Page && SideTabs(Page->GetTabPosition())) SetWidth(Value);
  else SetHeight(Value);
  SetShowTabWidth();
}

// Shares the strip's length among the visible tabs, relying on FSorts running from narrowest to
// widest. A tab keeps its wanted width if all tabs still to come would fit at that width;
// otherwise it gets an equal share of what is left. With 200 available, a splitter of 2, no images
// and widths 30, 80 and 150, the first two keep 30 and 80, and the last gets 86 - 2 = 84.
void TKxDockTabPanel::SetShowTabWidth() {
  if (!Page) return;
  Integer Avail = GetPanelWidth() - FCaptionLeftOffset - FCaptionRightOffset;
  // Room for an image is its width plus one more left offset, the same sum by which Paint shifts
  // the caption. Change both together.
  const Integer Img =
      FShowTabImages && Page->GetImages() ? Page->GetImages()->GetWidth() + FCaptionLeftOffset : 0;
  Integer N = 0;
  for (auto* S : FSorts)
    if (S->GetTabVisible()) ++N;
  Integer K = 0;
  for (auto* S : FSorts) {
    if (!S->GetTabVisible()) continue;
    // K counts the visible tabs already placed, so N - K is at least 1 here and the division
    // cannot be by zero.
    if (Avail < (S->TabWidth + FTabSplitterWidth + Img) * (N - K)) S->ShowTabWidth = Avail / (N - K) - FTabSplitterWidth;
    else S->ShowTabWidth = S->TabWidth + Img;
    Avail -= S->ShowTabWidth + FTabSplitterWidth;
    ++K;
  }
}

// Keeps FSorts in ascending order of TabWidth, which SetShowTabWidth depends on. The sheet goes
// before the first wider one, so among equals it comes last: a new 80 put into 30, 80, 150 lands
// third.
void TKxDockTabPanel::SortSheet(TKxDockVIDTabSheet* Sheet, Integer Width) {
  // The old entry goes first. A sheet listed twice would take its room twice in the layout, and
  // its outdated width would disturb the search for the new place.
  FSorts.erase(std::remove(FSorts.begin(), FSorts.end(), Sheet), FSorts.end());
  auto At = std::find_if(FSorts.begin(), FSorts.end(), [&](TKxDockVIDTabSheet* S) { return S->TabWidth > Width; });
  FSorts.insert(At, Sheet);
  Sheet->TabWidth = Width;
  SetShowTabWidth();
  Invalidate();
}

// Called from the sheet's destructor, so each pointer the strip holds to it must go: the sort
// list, the page order kept for a drag, and the dragged sheet itself. The sheet is hidden before
// the layout so that the others take over its room.
void TKxDockTabPanel::DeleteSorts(TKxDockVIDTabSheet* Sheet) {
  FSorts.erase(std::remove(FSorts.begin(), FSorts.end(), Sheet), FSorts.end());
  TempPages.erase(std::remove(TempPages.begin(), TempPages.end(), Sheet), TempPages.end());
  if (SelectSheet == Sheet) SelectSheet = nullptr;
  if (Sheet) Sheet->SetTabVisible(false);
  SetShowTabWidth();
  if (Page) Page->Invalidate();
}

// X runs along the strip and Y across it, so callers swap the two for side tabs. The result is a
// page index that counts hidden pages, or -1. Both ends of a tab's range belong to it and the
// earlier tab wins: with a left offset of 5, widths 40 and 60 and a splitter of 2, the first
// covers 5 to 47 and the second 47 to 109, so X = 47 gives 0.
Integer TKxDockTabPanel::FindSheetWithPos(Integer X, Integer Y, Integer MaxY, Integer MinY) {
  if (Y > MaxY || Y < MinY || !Page) return -1;
  // While a tab is dragged, the page order of the press.
  std::vector<TKxDockTabSheet*> List;
  // With the live order a narrow tab dragged onto a wide one would swap back and forth: after the
  // move the pointer is still over the wide tab, now at the other index. In the order of the press
  // the pointer keeps naming the place the dragged tab already has.
  if (SelectSheet) List = TempPages;
  else
    for (Integer I = 0; I < Page->GetCount(); ++I) List.push_back(Page->Pages(I));
  Integer Sum = 0;
  for (size_t I = 0; I < List.size(); ++I) {
    auto* S = dynamic_cast<TKxDockVIDTabSheet*>(List[I]);
    if (!S || !S->GetTabVisible()) continue;
    const Integer L = FTabLeftOffset + Sum;
    if (L <= X && X <= L + S->ShowTabWidth + FTabSplitterWidth) return Integer(I);
    Sum += S->ShowTabWidth + FTabSplitterWidth;
  }
  return -1;
}

// The band of FTabBottomOffset that joins the strip to the pages is left out, so a press there
// hits no tab. For side tabs the coordinates are swapped to put the one along the strip first.
Integer TKxDockTabPanel::GetPageIndexFromMousePos(Integer X, Integer Y) {
  if (!Page) return -1;
  switch (Page->GetTabPosition()) {
    case tpTop: return FindSheetWithPos(X, Y, Height() - FTabBottomOffset, 0);
    case tpBottom: return FindSheetWithPos(X, Y, Height(), FTabBottomOffset);
    case tpLeft: return FindSheetWithPos(Y, X, Height() - FTabBottomOffset, 0);
    case tpRight: return FindSheetWithPos(Y, X, Height(), FTabBottomOffset);
  }
  return -1;
}

// Gives the docked control of a page, or null unless the page holds exactly one control and that
// control is docked in this page control. An index of -1 from the hit test is accepted and also
// gives null.
TControl* TKxDockTabPanel::GetDockClientFromPageIndex(Integer Index) {
  if (!Page || Index < 0 || Index >= Page->GetCount()) return nullptr;
  TKxDockTabSheet* S = Page->Pages(Index);
  if (S->ControlCount() != 1) return nullptr;
  TControl* C = S->Controls(0);
  return C->HostDockSite() == Page ? C : nullptr;
}

void TKxDockTabPanel::Resize() {
  TKxExCustomControl::Resize();
  SetShowTabWidth();
}

// -1 stands for no hot tab. The repaint is skipped when none was hot.
void TKxDockTabPanel::CMMouseLeave(TMessage& M) {
  TKxExCustomControl::Dispatch(M);
  if (SelectHotIndex != -1) {
    SelectHotIndex = -1;
    Invalidate();
  }
}

// Passes a mouse event on a tab to the docked form's client as if it had happened on the form's
// caption. Nothing is sent when the point is on no tab or the page has no docked form.
void TKxDockTabPanel::TellClient(UINT Msg, TMouseButton Button, TShiftState, Integer X, Integer Y, bool Up) {
  const Integer Index = GetPageIndexFromMousePos(X, Y);
  TControl* Form = GetDockClientFromPageIndex(Index);
  IKxDockClient* Client = Form ? KxDockClientOf(Form) : nullptr;
  if (!Client) return;
  KxGlobalDockClient = Client;
  TWMNCHitMessage NC{};
  // A release is reported relative to the page control, a press relative to the strip. The point
  // must be in the coordinates of the control passed on the next line, hence the way through
  // screen coordinates.
  const TPoint P = Up ? Page->ScreenToClient(ClientToScreen(TPoint(X, Y))) : TPoint(X, Y);
  KxDockCreateNCMessage(Up ? static_cast<TControl*>(Page) : this, Msg, HTCAPTION, NC, P);
  if (Up) Client->DoNCButtonUp(NC, Button, msTabPage);
  else Client->DoNCButtonDown(NC, Button, msTabPage);
}

// Works in a fixed order: bring the pressed page to the front, move the focus, note the sheet for
// dragging, then tell the docked form's client. The later steps rely on the page already being
// active.
void TKxDockTabPanel::MouseDown(TMouseButton Button, TShiftState Shift, Integer X, Integer Y) {
  TKxExCustomControl::MouseDown(Button, Shift, X, Y);
  if (!Page) return;
  const Integer Index = GetPageIndexFromMousePos(X, Y);
  if (Index < 0) return;
  if (Index != Page->GetActivePageIndex()) {
    // OnChanging may keep the page in front; the press then does nothing.
    if (!Page->CanChange()) return;
    // The old page is fetched before the switch because it must be measured again afterwards.
    // SetSheetSort picks the font by whether a sheet is active, so both sheets can change width,
    // and both calls must follow SetActivePageIndex.
    auto* Old = Page->GetActiveVIDPage();
    Page->SetActivePageIndex(Index);
    if (Old) Old->SetSheetSort(Old->GetText());
    if (auto* New = Page->GetActiveVIDPage()) New->SetSheetSort(New->GetText());
    Page->Change();
    Invalidate();
  }
  if (TKxDockTabSheet* A = Page->ActivePage(); A && A->CanFocus())
    if (TCustomForm* F = GetParentForm(Page)) {
      Page->SelectFirst();
      if (F->CanFocus()) F->SetFocus();
    }
  // A set SelectSheet marks a drag in progress for MouseMove and makes FindSheetWithPos use
  // TempPages. The two are therefore filled together, and the page order is taken before any tab
  // moves.
  if (Button == mbLeft) {
    SelectSheet = Page->ActivePage();
    TempPages.clear();
    for (Integer I = 0; I < Page->GetCount(); ++I) TempPages.push_back(Page->Pages(I));
  }
  TControl* Form = GetDockClientFromPageIndex(Index);
  IKxDockClient* Client = Form ? KxDockClientOf(Form) : nullptr;
  if (!Client) return;
  KxGlobalDockClient = Client;
  // The Windows caption messages come in threes per button: down, up, double click. A left press
  // adds nothing, a right press adds 3, and a right double click adds 3 + 2 to WM_NCLBUTTONDOWN.
  const UINT Msg = UINT(WM_NCLBUTTONDOWN + 3 * Integer(Button) + (Shift.Contains(ssDouble) ? 2 : 0));
  TWMNCHitMessage NC{};
  KxDockCreateNCMessage(this, Msg, HTCAPTION, NC, TPoint(X, Y));
  if (Shift.Contains(ssDouble)) {
    Client->DoNCButtonDblClk(NC, Button, msTabPage);
    // Ends the drag begun a few lines above, so that mouse moves after the double click do not
    // reorder the tabs. Docking with no target then makes the form float.
    SelectSheet = nullptr;
    if (Button == mbLeft && Client->CanFloat()) Form->ManualDock(nullptr, nullptr, alNone);
  } else {
    Client->DoNCButtonDown(NC, Button, msTabPage);
  }
}

// Does two separate jobs: hot tracking, which needs no button, and dragging, which needs
// SelectSheet. A drag over the tabs reorders the pages; one that leaves the strip becomes a
// docking drag of the form.
void TKxDockTabPanel::MouseMove(TShiftState Shift, Integer X, Integer Y) {
  TKxExCustomControl::MouseMove(Shift, X, Y);
  if (!Page) return;
  const Integer Index = GetPageIndexFromMousePos(X, Y);
  // Repaints when the pointer passes to another tab, not on each move. Leaving the tabs for an
  // empty part of the strip gives -1 and clears the hot tab in the same way.
  if (Page->GetHotTrack() && Index != SelectHotIndex) {
    SelectHotIndex = Index;
    Invalidate();
  }
  if (!SelectSheet) return;
  if (Index >= 0) {
    // The dragged sheet was made active by the press, so the active index is its present place.
    // Equality means it is already where the pointer asks.
    if (Index != Page->GetActivePageIndex() && Index < Page->GetCount()) {
      SelectSheet->SetPageIndex(Index);
      Invalidate();
    }
    return;
  }
  // Area is the strip without the band next to the pages. The empty part beyond the last tab lies
  // inside it, so moving there neither reorders nor starts a docking drag.
  const Integer B = FTabBottomOffset, W = Width(), H = Height();
  TRect Area;
  switch (Page->GetTabPosition()) {
    case tpTop: Area = TRect(0, 0, W, H - B); break;
    case tpBottom: Area = TRect(0, B, W, H); break;
    case tpLeft: Area = TRect(0, 0, W - B, H); break;
    case tpRight: Area = TRect(B, 0, W, H); break;
  }
  if (PtInRect(Area, TPoint(X, Y))) return;
  // The form is looked up by the sheet's present index, because reordering may have moved it since
  // the press.
  if (TControl* Form = GetDockClientFromPageIndex(SelectSheet->GetPageIndex()); Form && KxGlobalDockManager) {
    if (IKxDockClient* C = KxDockClientOf(Form)) KxGlobalDockClient = C;
    KxGlobalDockManager->BeginDrag(Form, false, 1);
  }
}

// The drag state is cleared before the client is told, so TellClient finds the tab in the present
// page order and not in the order of the press.
void TKxDockTabPanel::MouseUp(TMouseButton Button, TShiftState Shift, Integer X, Integer Y) {
  TKxExCustomControl::MouseUp(Button, Shift, X, Y);
  SelectSheet = nullptr;
  TempPages.clear();
  if (!Page || Shift.Contains(ssDouble)) return;
  TellClient(UINT(WM_NCLBUTTONUP + 3 * Integer(Button)), Button, Shift, X, Y, true);
}

// Paints from back to front: background, joining band, edge line, then the tabs one by one, and
// the outer frame last. Tab places are built with the same running sum as in FindSheetWithPos; a
// change to one must be made in the other or clicks miss the drawn tabs.
void TKxDockTabPanel::Paint() {
  TKxExCustomControl::Paint();
  if (!Page) return;
  TCanvas* C = Canvas();
  const TTabPosition Pos = Page->GetTabPosition();
  if (SideTabs(Pos)) return;  // the page control refuses them; nothing is laid out for them
  // A tab shown or hidden since the last layout.
  Integer Shown = 0, Laid = 0;
  for (Integer I = 0; I < Page->GetCount(); ++I)
    if (auto* S = Page->GetPage(I); S && S->GetTabVisible()) {
      ++Shown;
      if (S->ShowTabWidth > 0) ++Laid;
    }
  // Laid cannot exceed Shown, so a difference means that some visible tab has no positive width
  // yet. With three visible tabs and two laid out, the layout runs again before drawing.
  if (Shown != Laid) SetShowTabWidth();
  const Integer ImgW = Page->GetImages() && FShowTabImages ? Page->GetImages()->GetWidth() : 0;
  const Integer PH = GetPanelHeight(), PW = GetPanelWidth();
  const bool Top = Pos == tpTop;
  C->Brush()->SetStyle(bsSolid);
  C->Brush()->SetColor(GetColor());
  C->FillRect(GetClientRect());
  C->Brush()->SetColor(ActiveSheetColor);
  // The band beside the pages has the active tab's colour, so the active tab and its page look
  // like one surface.
  C->FillRect(Top ? TRect(0, PH - FTabBottomOffset, PW, PH) : TRect(0, 0, PW, FTabBottomOffset));
  C->Pen()->SetColor(Top ? clWhite : clBlack);
  const Integer Edge = Top ? PH - FTabBottomOffset : FTabBottomOffset;
  C->MoveTo(0, Edge);
  C->LineTo(PW, Edge);
  const Integer Active = Page->GetActivePageIndex();
  Integer Sum = 0, TabNo = -1;
  for (Integer I = 0; I < Page->GetCount(); ++I) {
    TKxDockVIDTabSheet* S = Page->GetPage(I);
    if (!S || !S->GetTabVisible()) continue;
    ++TabNo;
    const Integer X = FTabLeftOffset + Sum, W = S->ShowTabWidth;
    const TRect TabR = Top ? TRect(X, FTabTopOffset, X + W, PH - FTabBottomOffset)
                           : TRect(X, FTabBottomOffset, X + W, PH - FTabTopOffset);
    if (Page->GetOwnerDraw() && Page->OnDrawTab) {
      // The application draws the tab on the page control's canvas, which
      // paints on the strip for the call.
      C->Font()->Assign(I == Active ? FActiveFont.get() : FInactiveFont.get());
      C->Brush()->SetStyle(bsSolid);
      C->Brush()->SetColor(I == Active ? ActiveSheetColor : GetColor());
      TCanvas* PC = Page->Canvas();
      // Asking a VCL canvas for its handle can create one, so the old handle is read only if there
      // is one; otherwise null is put back.
      HDC Old = PC->HandleAllocated() ? PC->GetHandle() : nullptr;
      PC->SetHandle(C->GetHandle());
      PC->Font()->Assign(C->Font());
      PC->Brush()->Assign(C->Brush());
      // The destructor gives the page control's canvas its own handle back even when the
      // application's handler throws. Without it the canvas would keep pointing at the strip's
      // device context.
      struct Restore {
        TCanvas* Canvas;
        HDC DC;
        ~Restore() { Canvas->SetHandle(DC); }
      } Back{PC, Old};
      Page->OnDrawTab(Page, TabNo, TabR, I == Active);
      // The skip below passes by the sum at the end of the loop, so the tab's width must be added
      // here or the next tab would be drawn over this one.
      Sum += W + FTabSplitterWidth;
      continue;
    }
    if (Page->GetStyle() != tsTabs) {
      // Buttons: each tab raised, the active one pressed; flat buttons frame
      // only the active tab.
      C->Brush()->SetStyle(bsSolid);
      C->Brush()->SetColor(I == Active ? ActiveSheetColor : GetColor());
      C->FillRect(TabR);
      const bool Framed = Page->GetStyle() == tsButtons || I == Active;
      if (Framed) {
        // Light above and left with dark below and right looks raised; the active button swaps the
        // two colours and looks pressed.
        C->Pen()->SetColor(I == Active ? clBlack : clWhite);
        C->MoveTo(TabR.Left, TabR.Bottom - 1);
        C->LineTo(TabR.Left, TabR.Top);
        C->LineTo(TabR.Right - 1, TabR.Top);
        C->Pen()->SetColor(I == Active ? clWhite : clBlack);
        C->LineTo(TabR.Right - 1, TabR.Bottom - 1);
        C->LineTo(TabR.Left, TabR.Bottom - 1);
      }
      C->Font()->Assign(I == Active ? FActiveFont.get() : FInactiveFont.get());
    } else if (I == Active) {
      C->Brush()->SetStyle(bsSolid);
      C->Brush()->SetColor(ActiveSheetColor);
      // The fill runs over the edge line drawn earlier, which leaves the line open under the
      // active tab and joins it to the band. This needs the line to be drawn before the tabs.
      C->FillRect(Top ? TRect(X, FTabTopOffset, X + W, PH) : TRect(X, FTabBottomOffset, X + W, PH - FTabTopOffset));
      if (Top) {
        C->Pen()->SetColor(clWhite);
        C->MoveTo(X, PH - FTabBottomOffset);
        C->LineTo(X, FTabTopOffset);
        C->LineTo(X + W, FTabTopOffset);
        C->Pen()->SetColor(clBlack);
        C->LineTo(X + W, PH - FTabTopOffset);
      } else {
        C->Pen()->SetColor(clWhite);
        C->MoveTo(X, FTabBottomOffset);
        C->LineTo(X, PH - FTabTopOffset);
        C->Pen()->SetColor(clBlack);
        C->LineTo(X + W, PH - FTabTopOffset);
        C->LineTo(X + W, FTabBottomOffset);
      }
      C->Font()->Assign(FActiveFont.get());
    } else {
      // The page just before the active one gets no separator, because the active tab draws its
      // own left edge at that end.
      if (I != Active - 1) {
        C->Pen()->SetColor(FInactiveFont->GetColor());
        C->MoveTo(X + W, PH - FTabBottomOffset - 3);
        C->LineTo(X + W, FTabTopOffset + 2);
      }
      C->Brush()->SetColor(GetColor());
      C->Font()->Assign(FInactiveFont.get());
    }
    // This changes the canvas's copy of the font. The strip's active and inactive fonts keep their
    // colours for the next tab.
    if (I == SelectHotIndex) C->Font()->SetColor(HotTrackColor);
    // A solid brush would paint a box behind the caption, over the tab's fill.
    C->Brush()->SetStyle(bsClear);
    const Integer TextTop = (Top ? FTabTopOffset : FTabBottomOffset) + FCaptionTopOffset + 1;
    // With both left offsets and the image width counted, a tab at X = 5 with an offset of 5 and a
    // 16 pixel image starts its text at 5 + 5 + 16 + 5 = 31. Without images it starts at 10.
    TRect R(X + FCaptionLeftOffset + (ImgW ? ImgW + FCaptionLeftOffset : 0), TextTop, X + W - FCaptionRightOffset, PH);
    String Text = S->GetText();
    C->TextRect(R, Text, TTextFormat{tfSingleLine, tfEndEllipsis});
    // The image is left out when the tab is too narrow for it and an offset on either side: with
    // an offset of 5 and a 16 pixel image the tab must be wider than 26.
    if (ImgW && 2 * FCaptionLeftOffset + ImgW < W && S->GetImageIndex() >= 0)
      Page->GetImages()->Draw(C, X + FCaptionLeftOffset, FTabBottomOffset + FCaptionTopOffset + 1, S->GetImageIndex(),
                              true);
    Sum += W + FTabSplitterWidth;
  }
  C->Brush()->SetStyle(bsSolid);
  C->Brush()->SetColor(ActiveSheetColor);
  C->FrameRect(GetClientRect());
}

// ---------------------------------------------------------------------------
// TKxDockVIDTabSheet
// ---------------------------------------------------------------------------
VCL_CLASS_EX(TKxDockVIDTabSheet, TKxDockTabSheet, &DefaultFactory<TKxDockVIDTabSheet>, (void)0)

TKxDockVIDTabSheet::~TKxDockVIDTabSheet() {
  // While the page control itself is being destroyed the strip is already gone and Panel is null,
  // so nothing is called. The call matters when a single sheet is freed and the strip lives on.
  if (auto* P = dynamic_cast<TKxDockVIDTabPageControl*>(PageControl()); P && P->Panel) P->Panel->DeleteSorts(this);
}

// Works out the width the tab would like and hands it to the strip for sorting. A caption of 50
// pixels with offsets of 5 and 5 wants 60; a fixed tab width of 100 gives 100 whatever the
// caption. The active sheet is measured in the active font, so call this again when a sheet gains
// or loses that place.
void TKxDockVIDTabSheet::SetSheetSort(const String& CaptionText) {
  auto* P = dynamic_cast<TKxDockVIDTabPageControl*>(PageControl());
  if (!P || !P->Panel) return;
  TKxDockTabPanel* Panel = P->Panel;
  TFont* F = P->ActivePage() == this ? Panel->ActiveFont() : Panel->InactiveFont();
  // A fixed tab width of the page control (above 1) stands for every
  // caption's measure.
  const Integer W = P->GetTabWidth() > 1
                        ? P->GetTabWidth()
                        : MeasureText(F, CaptionText) + Panel->GetCaptionLeftOffset() + Panel->GetCaptionRightOffset();
  // An unchanged width ends here without a repaint, so callers that changed a colour or font must
  // invalidate the strip themselves.
  if (W == TabWidth) return;
  Panel->SortSheet(this, W);
}

void TKxDockVIDTabSheet::Loaded() {
  TKxDockTabSheet::Loaded();
  SetSheetSort(GetText());
}

void TKxDockVIDTabSheet::CMTextChanged(TMessage& M) {
  TKxDockTabSheet::CMTextChanged(M);
  SetSheetSort(GetText());
}

// Showing or hiding a page changes how many tabs share the strip, so the widths are shared out
// again.
void TKxDockVIDTabSheet::CMShowingChanged(TMessage& M) {
  TKxDockTabSheet::CMShowingChanged(M);
  if (auto* P = dynamic_cast<TKxDockVIDTabPageControl*>(PageControl()); P && P->Panel) P->Panel->SetShowTabWidth();
}

// ---------------------------------------------------------------------------
// TKxDockVIDTabPageControl
// ---------------------------------------------------------------------------
VCL_CLASS_EX(TKxDockVIDTabPageControl, TKxDockAdvTabPageControl, &DefaultFactory<TKxDockVIDTabPageControl>, {
  using C = TKxDockVIDTabPageControl;
  Published<C>(Rec)
      .Prop("ActiveSheetColor", &C::GetActiveSheetColor, &C::SetActiveSheetColor)
      .Type(TypeInfoColor())
      .NoDefault()
      .Prop("InactiveSheetColor", &C::GetInactiveSheetColor, &C::SetInactiveSheetColor)
      .Type(TypeInfoColor())
      .NoDefault()
      .Prop("TabLeftOffset", &C::GetTabLeftOffset, &C::SetTabLeftOffset)
      .Default(5)
      .Prop("TabRightOffset", &C::GetTabRightOffset, &C::SetTabRightOffset)
      .Default(5)
      .Prop("TabTopOffset", &C::GetTabTopOffset, &C::SetTabTopOffset)
      .Default(3)
      .Prop("TabBottomOffset", &C::GetTabBottomOffset, &C::SetTabBottomOffset)
      .Default(3)
      .Prop("ActiveFont", &C::GetActiveFont, &C::SetActiveFont)
      .Prop("InactiveFont", &C::GetInactiveFont, &C::SetInactiveFont)
      .Prop("HotTrackColor", &C::GetHotTrackColor, &C::SetHotTrackColor)
      .Type(TypeInfoColor())
      .NoDefault()
      .Prop("ShowTabImages", &C::GetShowTabImages, &C::SetShowTabImages)
      .NoDefault()
      .Prop("Images", &C::GetImages, &C::SetImages)
      // The common tab-control settings.
      .Prop("ActivePage", &C::ActivePage, &C::SetActivePage)
      .Prop("DockSite", &C::GetDockSite, &C::SetDockSite)
      .Default(true)
      .Prop("HotTrack", &C::GetHotTrack, &C::SetHotTrack)
      .Default(false)
      .Prop("MultiLine", &C::GetMultiLine, &C::SetMultiLine)
      .Default(true)
      .Prop("OwnerDraw", &C::GetOwnerDraw, &C::SetOwnerDraw)
      .Default(false)
      .Prop("RaggedRight", &C::GetRaggedRight, &C::SetRaggedRight)
      .Default(false)
      .Prop("ScrollOpposite", &C::GetScrollOpposite, &C::SetScrollOpposite)
      .Default(false)
      .Prop("Style", &C::GetStyle, &C::SetStyle)
      .Default(tsTabs)
      .Prop("TabHeight", &C::GetStripTabHeight, &C::SetTabHeight)
      .Default(22)
      .Prop("TabIndex", &C::GetTabIndex, &C::SetPageTabIndex)
      .Default(-1)
      .Prop("TabPosition", &C::GetTabPosition, &C::SetTabPosition)
      .Default(tpTop)
      .Prop("TabWidth", &C::GetTabWidth, &C::SetStripTabWidth)
      .Default(1)
      .Prop("OnChange", &C::OnChange)
      .Prop("OnChanging", &C::OnChanging)
      .Prop("OnDrawTab", &C::OnDrawTab)
      .Prop("OnGetImageIndex", &C::OnGetImageIndex)
      .Prop("OnDockDrop", &C::OnDockDrop)
      .Prop("OnDockOver", &C::OnDockOver)
      .Prop("OnGetSiteInfo", &C::OnGetSiteInfo)
      .Prop("OnUnDock", &C::OnUnDock);
})

TKxDockVIDTabPageControl::TKxDockVIDTabPageControl(TComponent* AOwner)
    : TKxDockAdvTabPageControl(AOwner), TabPanelClass([](TComponent* Owner) { return new TKxDockTabPanel(Owner); }) {
  // Set in the constructor, before any page is added, so that pages come from this factory.
  TabSheetClass = &MakeVIDSheet;
  // A width of 1 means that tabs are measured by their captions; SetSheetSort takes larger values
  // as fixed.
  SetTabWidth(1);
  SetMultiLine(true);
  TKxDockAdvTabPageControl::SetTabPosition(tpTop);
  // A tab host collects its forms' icons for the tabs.
  if (Is<TKxDockTabHostForm>(AOwner)) {
    // The list belongs to AOwner as a component, but this control frees it in its destructor. If
    // the owner frees it first, Notification clears the pointer.
    TempImages = new TCustomImageList(AOwner);
    SetImages(TempImages);
  }
}

TKxDockVIDTabPageControl::~TKxDockVIDTabPageControl() {
  // The sheets go with the inherited destruction; the strip is told first.
  for (Integer I = 0; I < GetCount(); ++I)
    if (auto* S = GetPage(I)) S->TabWidth = 0;
  // The strip is deleted and its pointer cleared before the sheets go, so their destructors do not
  // call into it.
  delete Panel;
  Panel = nullptr;
  // Unhooks the free notification while the list still exists. A list set from outside is merely
  // let go; the icon list made in the constructor is deleted next.
  SetImages(nullptr);
  delete TempImages;
  TempImages = nullptr;
}

// The strip is made here and not in the constructor, so a derived class can still replace
// TabPanelClass in its own constructor.
void TKxDockVIDTabPageControl::AfterConstruction() {
  CreatePanel();
  TKxDockAdvTabPageControl::AfterConstruction();
}

void TKxDockVIDTabPageControl::Loaded() {
  TKxDockAdvTabPageControl::Loaded();
  CreatePanel();
  // A tab index read from the file: its sheets are there now.
  if (FLoadedTabIndex >= 0) {
    // The stored index is reset before use. The inherited Loaded has ended the loading state, so
    // SetPageTabIndex now applies the value instead of storing it again.
    const Integer I = FLoadedTabIndex;
    FLoadedTabIndex = -1;
    SetPageTabIndex(I);
  }
}

// Each sheet is measured again, since the fixed width replaces the caption's width or gives way to
// it. The final repaint covers sheets whose width came out the same.
void TKxDockVIDTabPageControl::SetStripTabWidth(Integer Value) {
  if (Value == GetTabWidth()) return;
  SetTabWidth(Value);
  for (Integer I = 0; I < GetCount(); ++I)
    if (auto* S = GetPage(I)) S->SetSheetSort(S->GetText());
  if (Panel) Panel->Invalidate();
}

// While loading, the value is just kept, because its pages may not have been read yet; Loaded
// applies it. After that a negative value means no active page, and one past the last tab raises
// the list error.
void TKxDockVIDTabPageControl::SetPageTabIndex(Integer Value) {
  if (ComponentState().Contains(csLoading)) {
    FLoadedTabIndex = Value;
    return;
  }
  if (Value < 0) {
    SetActivePage(nullptr);
    return;
  }
  if (Value >= TabCount()) TList::Error("Tab index out of bounds (%d)", Value);
  SetActivePage(dynamic_cast<TKxDockTabSheet*>(TabObject(Value)));
}

// May be called more than once: the strip is made the first time, and later calls merely place it
// again. The offsets 5, 5, 3 and 3 equal the defaults declared for the published properties, so
// change both together.
void TKxDockVIDTabPageControl::CreatePanel() {
  if (!Panel) {
    Panel = TabPanelClass(this);
    Panel->SetPage(this);
    Panel->SetParent(this);
    Panel->SetTabLeftOffset(5);
    Panel->SetTabRightOffset(5);
    Panel->SetTabTopOffset(3);
    Panel->SetTabBottomOffset(3);
    Panel->ActiveSheetColor = clBtnFace;
    Panel->SetColor(clBtnShadow);
  }
  Resize();
}

// Gives null for a page of another sheet type, which is why callers test the result.
TKxDockVIDTabSheet* TKxDockVIDTabPageControl::GetPage(Integer Index) const {
  return dynamic_cast<TKxDockVIDTabSheet*>(Pages(Index));
}

TKxDockVIDTabSheet* TKxDockVIDTabPageControl::GetActiveVIDPage() const {
  return dynamic_cast<TKxDockVIDTabSheet*>(ActivePage());
}

Integer TKxDockVIDTabPageControl::GetVisibleSheetCount() const {
  Integer N = 0;
  for (Integer I = 0; I < GetCount(); ++I)
    if (Pages(I)->GetTabVisible()) ++N;
  return N;
}

// Places the strip along its edge with TabHeight as its whole thickness. It can run before the
// strip exists and then leaves the placing to CreatePanel.
void TKxDockVIDTabPageControl::Resize() {
  TKxDockAdvTabPageControl::Resize();
  if (!Panel) return;
  const Integer T = Panel->TabHeight;
  switch (GetTabPosition()) {
    case tpTop: Panel->SetBounds(0, 0, Width(), T); break;
    case tpBottom: Panel->SetBounds(0, Height() - T, Width(), T); break;
    case tpLeft: Panel->SetBounds(0, 0, T, Height()); break;
    case tpRight: Panel->SetBounds(Width() - T, 0, T, Height()); break;
  }
}

void TKxDockVIDTabPageControl::AdjustClientRect(TRect& Rect) {
  Rect = GetClientRect();
  // A single form fills its host: no room is kept for the tabs.
  if (auto* H = dynamic_cast<TKxDockTabHostForm*>(Parent()); H && VisibleDockClientCount() == 1) return;
  // The page area overlaps the strip by one pixel: a strip 22 thick moves the page's edge by 21.
  const Integer T = Panel ? Panel->TabHeight : 0;
  switch (GetTabPosition()) {
    case tpTop: Rect.Top += T - 1; break;
    case tpBottom: Rect.Bottom -= T - 1; break;
    case tpLeft: Rect.Left += T - 1; break;
    case tpRight: Rect.Right -= T - 1; break;
  }
}

void TKxDockVIDTabPageControl::Paint() {
  // The strip draws the tabs; the control itself only its background.
  Canvas()->Brush()->SetStyle(bsSolid);
  Canvas()->Brush()->SetColor(GetColor());
  Canvas()->FillRect(GetClientRect());
}

void TKxDockVIDTabPageControl::SetTabPosition(TTabPosition Value) {
  if (SideTabs(Value)) throw EKxDockError(RsEDockCannotSetTabPosition);
  TKxDockAdvTabPageControl::SetTabPosition(Value);
  Resize();
  Realign();
}

// The strip's TabHeight must be written before Resize and AdjustClientRect run, since both read
// the thickness from it.
void TKxDockVIDTabPageControl::SetTabHeight(Integer Value) {
  TKxDockAdvTabPageControl::SetTabHeight(Value);
  if (Panel && Value != Panel->TabHeight) {
    Panel->TabHeight = Value;
    // The strip and the pages take the new thickness at once.
    Resize();
    Realign();
    Panel->Invalidate();
  }
}

// The strip holds the font, so a value set before it exists is dropped. Just the active sheet is
// measured again, as no other uses this font; SetInactiveFont does the same for the rest.
void TKxDockVIDTabPageControl::SetActiveFont(TFont* Value) {
  if (!Panel) return;
  Panel->ActiveFont()->Assign(Value);
  if (auto* A = GetActiveVIDPage()) A->SetSheetSort(A->GetText());
  Panel->Invalidate();
}

void TKxDockVIDTabPageControl::SetInactiveFont(TFont* Value) {
  if (!Panel) return;
  Panel->InactiveFont()->Assign(Value);
  for (Integer I = 0; I < GetCount(); ++I)
    if (auto* S = GetPage(I); S && S != ActivePage()) S->SetSheetSort(S->GetText());
  Panel->Invalidate();
}

void TKxDockVIDTabPageControl::SetActiveSheetColor(TColor Value) {
  if (!Panel) return;
  Panel->ActiveSheetColor = Value;
  Panel->Invalidate();
}

// The strip's own colour serves as the colour of inactive tabs, so it has no field of its own.
void TKxDockVIDTabPageControl::SetInactiveSheetColor(TColor Value) {
  if (!Panel || Panel->GetColor() == Value) return;
  Panel->SetColor(Value);
  Panel->Invalidate();
}

void TKxDockVIDTabPageControl::SetHotTrackColor(TColor Value) {
  if (!Panel || Panel->HotTrackColor == Value) return;
  Panel->HotTrackColor = Value;
  Panel->Invalidate();
}

void TKxDockVIDTabPageControl::SetShowTabImages(bool Value) {
  if (Panel) Panel->SetShowTabImages(Value);
}

void TKxDockVIDTabPageControl::SetTabLeftOffset(Integer V) {
  if (Panel) Panel->SetTabLeftOffset(V);
}
void TKxDockVIDTabPageControl::SetTabRightOffset(Integer V) {
  if (Panel) Panel->SetTabRightOffset(V);
}
void TKxDockVIDTabPageControl::SetTabTopOffset(Integer V) {
  if (Panel) Panel->SetTabTopOffset(V);
}
void TKxDockVIDTabPageControl::SetTabBottomOffset(Integer V) {
  if (Panel) Panel->SetTabBottomOffset(V);
}

// Setting a list also switches tab images on, and clearing it switches them off. The free
// notification moves from the old list to the new one, so that Notification hears when the list in
// use is freed.
void TKxDockVIDTabPageControl::SetImages(TCustomImageList* Value) {
  if (FImages == Value) return;
  if (FImages) FImages->RemoveFreeNotification(this);
  FImages = Value;
  if (FImages) FImages->FreeNotification(this);
  if (Panel) {
    Panel->SetShowTabImages(Value != nullptr);
    Panel->Invalidate();
  }
}

// When the icon list itself is freed both tests apply: the first takes it out of use, the second
// keeps the destructor from deleting it again.
void TKxDockVIDTabPageControl::Notification(TComponent* AComponent, TOperation Operation) {
  TKxDockAdvTabPageControl::Notification(AComponent, Operation);
  if (Operation == opRemove && AComponent == FImages) SetImages(nullptr);
  if (Operation == opRemove && AComponent == TempImages) TempImages = nullptr;
}

// An invalidate request from a docked form is passed up to the tab host form with its WParam and
// goes no further here. Other notifications take the inherited way.
void TKxDockVIDTabPageControl::CMVIDDockNotification(TCMDockNotification& M) {
  if (M.NotifyRec && M.NotifyRec->Msg == CM_INVALIDATEDOCKHOST) {
    M.Result = 0;
    if (TKxDockTabHostForm* H = GetParentForm()) H->Perform(CM_INVALIDATEDOCKHOST, M.NotifyRec->WParam, 0);
    return;
  }
  TKxDockAdvTabPageControl::Dispatch(reinterpret_cast<TMessage&>(M));
}

// The form must already sit on its sheet, so call this after the inherited drop. A sheet that has
// an image keeps it, and outside a tab host there is no icon list and nothing happens.
void TKxDockVIDTabPageControl::AddFormIcon(TControl* Form) {
  auto* F = dynamic_cast<TForm*>(Form);
  auto* Sheet = F ? dynamic_cast<TKxDockTabSheet*>(F->Parent()) : nullptr;
  if (!TempImages || !Sheet || Sheet->GetImageIndex() >= 0) return;
  // An empty icon is refused by the list: the tab keeps no image.
  const Integer I = TempImages->AddIcon(F->Icon());
  if (I != -1) Sheet->SetImageIndex(I);
}

void TKxDockVIDTabPageControl::SetActivePage(TKxDockTabSheet* Page) {
  TKxDockAdvTabPageControl::SetActivePage(Page);
  if (Panel) Panel->Invalidate();
}

// The tab position comes last because its setter can throw; the fonts, colours and image setting
// are in place by then.
void TKxDockVIDTabPageControl::SyncWithStyle() {
  TKxDockAdvTabPageControl::SyncWithStyle();
  TKxDockBasicStyle* S = GetDockStyle();
  auto* O = S ? dynamic_cast<TKxDockVIDTabServerOption*>(S->TabServerOption()) : nullptr;
  if (!Panel || !O) return;
  SetActiveFont(O->GetActiveFont());
  SetActiveSheetColor(O->GetActiveSheetColor());
  SetHotTrackColor(O->GetHotTrackColor());
  SetInactiveFont(O->GetInactiveFont());
  SetInactiveSheetColor(O->GetInactiveSheetColor());
  SetShowTabImages(O->GetShowTabImages());
  // The strip has no side tabs: a left or right position in the option is
  // refused with the page control's error.
  SetTabPosition(O->GetTabPosition());
}

// The host form takes the caption of its active page, or an empty one when no page is active. The
// drop, undock and change methods call it after their inherited part, once the active page is
// settled.
void TKxDockVIDTabPageControl::HostCaption() {
  TKxDockTabHostForm* Host = GetParentForm();
  if (!Host) return;
  Host->SetText(ActivePage() ? ActivePage()->GetText() : String());
}

void TKxDockVIDTabPageControl::Change() {
  TKxDockAdvTabPageControl::Change();
  TKxDockTabHostForm* Host = GetParentForm();
  if (!Host) return;
  HostCaption();
  if (auto* P = dynamic_cast<TKxDockCustomPanel*>(Host->HostDockSite())) P->Invalidate();
}

void TKxDockVIDTabPageControl::UpdateCaption(TControl* Exclude) {
  TKxDockAdvTabPageControl::UpdateCaption(Exclude);
  if (!GetParentForm()) return;
  if (Parent()) Parent()->Invalidate();
  if (Parent() && Parent()->HostDockSite()) Parent()->HostDockSite()->Invalidate();
}

// Uses the same bands as the strip's own hit test. Unlike GetDockClientFromPageIndex it accepts a
// page with several controls and looks at the first.
TControl* TKxDockVIDTabPageControl::GetDockClientFromMousePos(const TPoint& MousePos) {
  if (!Panel) return nullptr;
  const Integer H = Panel->Height(), B = Panel->GetTabBottomOffset();
  Integer I = -1;
  switch (GetTabPosition()) {
    case tpTop: I = Panel->FindSheetWithPos(MousePos.X, MousePos.Y, H - B, 0); break;
    case tpBottom: I = Panel->FindSheetWithPos(MousePos.X, MousePos.Y, H, B); break;
    case tpLeft: I = Panel->FindSheetWithPos(MousePos.Y, MousePos.X, H - B, 0); break;
    case tpRight: I = Panel->FindSheetWithPos(MousePos.Y, MousePos.X, H, B); break;
  }
  if (I < 0 || I >= GetCount() || Pages(I)->ControlCount() == 0) return nullptr;
  TControl* C = Pages(I)->Controls(0);
  return C->HostDockSite() == this ? C : nullptr;
}

void TKxDockVIDTabPageControl::CustomGetSiteInfo(TKxDockDragDockObject* Source, TControl* Client,
                                                 TRect& InfluenceRect, TPoint MousePos, bool& CanDock) {
  CanDock = IsDockable(this, Client, Source ? Source->DropOnControl : nullptr, Source ? Source->DropAlign : alNone);
  TKxDockTabHostForm* Host = GetParentForm();
  // A tab host that is itself docked takes no drops through this route.
  if (Host && Host->HostDockSite()) CanDock = false;
  if (!CanDock) return;
  if (Parent()) GetWindowRect(Parent()->Handle(), InfluenceRect);
  else GetWindowRect(Handle(), InfluenceRect);
  if (!PtInRect(InfluenceRect, MousePos)) return;
  // Near the border the whole window is the influence area; in the middle it is made empty, though
  // CanDock stays true. For a window from 0,0 to 400,300, a caption and border of 24 and a tab
  // height of 22, the middle runs from 20,45 to 380,258.
  TRect Inner = InfluenceRect;
  InflateRect(Inner, -20, -20);
  Inner.Top += KxDockGetSysCaptionHeightAndBorderWidth() + 1;
  Inner.Bottom -= GetTabHeight();
  if (PtInRect(Inner, MousePos)) InfluenceRect = TRect();
}

void TKxDockVIDTabPageControl::CustomDockOver(TKxDockDragDockObject* Source, Integer X, Integer Y,
                                              TDragState State, bool& Accept) {
  // The rectangle shown over this host is not used by a drop elsewhere.
  if (State == dsDragLeave) KxDockVIDSetLastDockRect(TRect());
  Accept = IsDockable(this, Source->Control(), Source->DropOnControl, Source->DropAlign);
  if (!Accept) return;
  TKxDockTabHostForm* Host = GetParentForm();
  if (Host && !Host->HostDockSite()) {
    TRect R;
    // For a floating host the side is worked out from the pointer, and R receives the rectangle to
    // show. With alNone the rectangle shown before is left as it was.
    Source->SetDropAlign(ComputeVIDDockingRect(this, Source->Control(), R, TPoint(X, Y)));
    if (Source->DropAlign == alClient) R.Top += KxDockGetSysCaptionHeight();
    if (Source->DropAlign != alNone) {
      Source->DockRect = R;
      KxDockVIDSetLastDockRect(R);
    }
    // The drop target is set for a drop into the tabs and cleared for any other side, so a target
    // from an earlier move does not linger.
    if (auto* V = dynamic_cast<TKxDockVIDDragDockObject*>(Source))
      V->DropTabControl = Source->DropAlign == alClient ? this : nullptr;
  } else if (auto* P = Host ? dynamic_cast<TKxDockCustomPanel*>(Host->HostDockSite()) : nullptr) {
    // A docked host leaves the rectangle to the dock manager of the panel it sits in.
    TRect R = Source->DockRect;
    if (IKxDockManager* M = P->GetKxDockManager())
      M->PositionDockRect(Source->Control(), Source->DropOnControl, Source->DropAlign, R);
    Source->DockRect = R;
  }
}

void TKxDockVIDTabPageControl::CustomGetDockEdge(TKxDockDragDockObject* Source, TPoint MousePos,
                                                 TAlign& DropAlign) {
  TRect R;
  DropAlign = ComputeVIDDockingRect(this, Source ? Source->Control() : nullptr, R, MousePos);
}

// Tells three drops apart: at a side of the host, which makes a conjoin host of the two; a dragged
// host with several forms to move over; and a plain single drop. The clean-up, focus and caption
// at the end serve all three.
void TKxDockVIDTabPageControl::CustomDockDrop(TKxDockDragDockObject* Source, Integer X, Integer Y) {
  TKxDockTabHostForm* Host = GetParentForm();
  const TAlign A = Source->DropAlign;
  TKxDockClient* HostClient = Host ? Host->DockClient() : nullptr;
  auto* V = dynamic_cast<TKxDockVIDDragDockObject*>(Source);
  if (A != alNone && A != alClient && HostClient && Host) {
    // The bounds are read before the conjoin host is made, so that the new host appears exactly
    // where this one stood.
    const TRect R = Host->BoundsRect();
    if (TKxDockConjoinHostForm* C = HostClient->CreateConjoinHostAndDockControl(Host, Source->Control(), A)) {
      C->SetBoundsRect(R);
      KxDockSetDockSite(Host, false);
      if (auto* W = dynamic_cast<TWinControl*>(Source->Control())) KxDockSetDockSite(W, false);
      C->SetVisible(true);
    }
  } else if (V && V->GetSourceDockClientCount() > 0) {
    // A dragged host gives up its forms, which become pages in order.
    std::vector<TControl*> Forms;
    // The forms are copied out first, because the steps below take the source apart and change its
    // control.
    for (Integer I = 0; I < V->GetSourceDockClientCount(); ++I) Forms.push_back(V->GetSourceDockClient(I));
    BeginDockLoading();
    // Its destructor closes the BeginDockLoading above, also when a drop throws, and then clears
    // the drag object's control, which the loop has pointed at one form after another.
    struct TEnd {
      ~TEnd() {
        EndDockLoading();
        if (KxGlobalDockManager && KxGlobalDockManager->DragObject())
          KxGlobalDockManager->DragObject()->SetControl(nullptr);
      }
    } End;
    // The list has at least one entry here, so front is valid. A single form that is itself the
    // dragged control skips this step, as there is no host around it to empty.
    if (Forms.size() > 1 || Forms.front() != Source->Control()) {
      DoFloatForm(Source->Control());
      FreeAllDockableForm();
    }
    for (TControl* F : Forms) {
      // The inherited drop docks whatever control the source names, so each form is put there in
      // turn.
      Source->SetControl(F);
      TKxDockAdvTabPageControl::CustomDockDrop(Source, X, Y);
      AddFormIcon(F);
    }
  } else {
    TKxDockAdvTabPageControl::CustomDockDrop(Source, X, Y);
  }
  if (Panel) Panel->SelectSheet = nullptr;
  // The loading section above has closed by the time this runs. While an outer one is still open,
  // the focus is left alone.
  if (!KxGlobalDockIsLoading() && TKxDockVIDStyle::FocusesTabHostForm(GetDockStyle()))
    if (TKxDockTabSheet* P = ActivePage(); P && P->Visible() && P->ControlCount() > 0)
      if (auto* W = dynamic_cast<TWinControl*>(P->Controls(0)); W && W->CanFocus()) W->SetFocus();
  HostCaption();
}

// The sheet and the icon are handled after the inherited drop, since it is the drop that gives the
// form its sheet as parent.
void TKxDockVIDTabPageControl::DockDrop(TDragDockObject* Source, Integer X, Integer Y) {
  TKxDockAdvTabPageControl::DockDrop(Source, X, Y);
  if (Panel) Panel->SelectSheet = nullptr;
  HostCaption();
  TControl* C = Source ? Source->Control() : nullptr;
  if (auto* F = dynamic_cast<TForm*>(C))
    if (auto* Sheet = dynamic_cast<TKxDockTabSheet*>(F->Parent()); Sheet && F->GetVisible()) SetActivePage(Sheet);
  AddFormIcon(C);
}

bool TKxDockVIDTabPageControl::CustomUnDock(TKxDockDragDockObject* Source, TWinControl* NewTarget,
                                            TControl* Client) {
  TControl* C = Source ? Source->Control() : nullptr;
  // A form dropped as a page onto the very window its tabs already sit in stays where it is: the
  // call reports success without undocking.
  if (C && C->HostDockSite() && Source->DropOnControl && C->HostDockSite()->Parent() == Source->DropOnControl &&
      Source->DropAlign == alClient)
    return true;
  // The form's icon leaves the list; the images after it move down.
  auto* Sheet = Client ? dynamic_cast<TKxDockTabSheet*>(Client->Parent()) : nullptr;
  if (Sheet && TempImages && GetShowTabImages() && Sheet->GetImageIndex() >= 0 &&
      Sheet->GetImageIndex() < TempImages->Count()) {
    // The index is kept in a local because the sheet's own is reset to -1 before the others are
    // adjusted. If image 1 of 0, 1 and 2 goes, the page with 2 gets 1 and the page with 0 stays.
    // This runs before the inherited undock, while the form's parent is still its sheet.
    const Integer Gone = Sheet->GetImageIndex();
    TempImages->Delete(Gone);
    Sheet->SetImageIndex(-1);
    for (Integer I = 0; I < GetCount(); ++I)
      if (Pages(I)->GetImageIndex() > Gone) Pages(I)->SetImageIndex(Pages(I)->GetImageIndex() - 1);
  }
  return TKxDockAdvTabPageControl::CustomUnDock(Source, NewTarget, Client);
}

void TKxDockVIDTabPageControl::DoRemoveDockClient(TControl* Client) {
  TKxDockAdvTabPageControl::DoRemoveDockClient(Client);
  HostCaption();
}

bool TKxDockVIDTabPageControl::DoUnDock(TWinControl* NewTarget, TControl* Client) {
  const bool R = TKxDockAdvTabPageControl::DoUnDock(NewTarget, Client);
  // The caption is set after the inherited undock, because removing a page can leave another one
  // active.
  HostCaption();
  return R;
}

}  // namespace kx
