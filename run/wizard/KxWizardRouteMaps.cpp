/*
 * Implements the maps that show a wizard's pages beside it and let the user move between them: a
 * tree of nodes, a "step N of M" panel and a list of rows. The base class keeps its own copy of
 * the page list and the active index, filled when the map gets its parent and then kept up to date
 * through the Do...Page methods. Each map supplies PageAtPos, which turns a point into a page, and
 * Paint; the base's mouse handling relies on PageAtPos alone, so its geometry has to be changed
 * together with Paint. Page changes go through the wizard, which has the last word on the active
 * page.
 */
#include "KxWizardRouteMaps.h"

#include <algorithm>

#include "KxZEBUtils.h"
#include "gfx/ImgList.h"
#include "vcl/ComponentWatch.h"
#include "vcl/Forms.h"
#include "win/DrawEdge.h"

namespace kx {

VCL_ENUM(TRouteMapListItemText, itNone, itCaption, itTitle, itSubtitle)

VCL_CLASS_EX(TKxWizardRouteMapControl, TCustomControl, nullptr, {})
VCL_CLASS_EX(TKxWizardRouteMapNodeColors, TPersistent, &DefaultFactory<TKxWizardRouteMapNodeColors>, {
  using C = TKxWizardRouteMapNodeColors;
  Published<C>(Rec)
      .Prop("Selected", &C::GetSelected, &C::SetSelected).Type(TypeInfoColor()).Default(Int64(clLime))
      .Prop("Unselected", &C::GetUnselected, &C::SetUnselected).Type(TypeInfoColor()).Default(Int64(clWhite))
      .Prop("Disabled", &C::GetDisabled, &C::SetDisabled).Type(TypeInfoColor()).Default(Int64(clBtnFace))
      .Prop("Line", &C::GetLine, &C::SetLine).Type(TypeInfoColor()).Default(Int64(clBtnShadow));
})

namespace {
// Registers the properties the three maps have in common. It is a template because the accessors
// are taken from the concrete class C, and each registration below calls it before adding its own
// properties.
template <class C>
void PublishMap(TClassRec* Rec) {
  Published<C>(Rec)
      .Redeclare("Enabled")
      .Redeclare("Visible")
      .Redeclare("ParentColor").Default(false)
      .Redeclare("DoubleBuffered").Default(true)
      .Prop("Image", &C::GetImage, &C::SetImage)
      .Prop("OnDisplaying", &C::OnDisplaying);
}
}  // namespace

// In VCL streaming a default only decides whether a value is written; it does not set the value.
// Align, Color, Width, Height and TabStop must therefore match what the constructors assign, or a
// form would load with other values than it was saved with.
VCL_CLASS_EX(TKxWizardRouteMapNodes, TKxWizardRouteMapControl, &DefaultFactory<TKxWizardRouteMapNodes>, {
  using C = TKxWizardRouteMapNodes;
  PublishMap<C>(Rec);
  Published<C>(Rec)
      .Prop("Align", &C::GetAlign, &C::SetAlign).Default(alLeft)
      .Redeclare("Color").Default(Int64(clBackground))
      .Redeclare("Width").Default(145)
      .Redeclare("Height").Default(200)
      .Redeclare("TabStop").Default(false)
      .Redeclare("Font")
      .Prop("ItemHeight", &C::GetItemHeight, &C::SetItemHeight).Default(20)
      .Prop("AllowClickableNodes", &C::GetAllowClickableNodes, &C::SetAllowClickableNodes).Default(true)
      .Prop("Indent", &C::GetIndent, &C::SetIndent).Default(8)
      .Prop("NodeColors", &C::GetNodeColors, &C::SetNodeColors)
      .Prop("UsePageTitle", &C::GetUsePageTitle, &C::SetUsePageTitle).Default(true);
})
VCL_CLASS_EX(TKxWizardRouteMapSteps, TKxWizardRouteMapControl, &DefaultFactory<TKxWizardRouteMapSteps>, {
  using C = TKxWizardRouteMapSteps;
  PublishMap<C>(Rec);
  Published<C>(Rec)
      .Prop("Align", &C::GetAlign, &C::SetAlign).Default(alLeft)
      .Redeclare("Color").Default(Int64(clBackground))
      .Redeclare("Width").Default(145)
      .Redeclare("Height").Default(200)
      .Redeclare("TabStop").Default(false)
      .Redeclare("Font")
      .Prop("Indent", &C::GetIndent, &C::SetIndent).Default(5)
      .Prop("PreviousStepText", &C::GetPreviousStepText, &C::SetPreviousStepText)
      .Stored(&C::IsPreviousStepTextStored)
      .Prop("ActiveStepFormat", &C::GetActiveStepFormat, &C::SetActiveStepFormat)
      .Stored(&C::IsActiveStepFormatStored)
      .Prop("NextStepText", &C::GetNextStepText, &C::SetNextStepText)
      .Stored(&C::IsNextStepTextStored)
      .Prop("ShowDivider", &C::GetShowDivider, &C::SetShowDivider).Default(true)
      .Prop("ShowNavigators", &C::GetShowNavigators, &C::SetShowNavigators).Default(true)
      .Prop("ShowNavigation", &C::GetShowNavigation, &C::SetShowNavigation).Default(true);
})
VCL_CLASS_EX(TKxWizardRouteMapList, TKxWizardRouteMapControl, &DefaultFactory<TKxWizardRouteMapList>, {
  using C = TKxWizardRouteMapList;
  PublishMap<C>(Rec);
  Published<C>(Rec)
      .Prop("Align", &C::GetAlign, &C::SetAlign).Default(alLeft)
      .Redeclare("Color").Default(Int64(0xC08000))
      .Redeclare("Width").Default(145)
      .Redeclare("Height").Default(200)
      .Redeclare("TabStop").Default(false)
      .Redeclare("Font")
      .Prop("ActiveFont", &C::GetActiveFont, &C::SetActiveFont)
      .Prop("ActiveFontOptions", &C::GetActiveFontOptions, &C::SetActiveFontOptions)
      .Type(TKxTrackFontOptionsTypeInfo())
      .Default(DefaultTrackFontOptions)
      .Prop("Alignment", &C::GetAlignment, &C::SetAlignment).Default(taCenter)
      .Prop("Clickable", &C::GetClickable, &C::SetClickable).Default(true)
      .Prop("Curvature", &C::GetCurvature, &C::SetCurvature).Default(9)
      .Prop("HorzOffset", &C::GetHorzOffset, &C::SetHorzOffset).Default(8)
      .Prop("HotTrackBorder", &C::GetHotTrackBorder, &C::SetHotTrackBorder).Default(2)
      .Prop("HotTrackCursor", &C::GetHotTrackCursor, &C::SetHotTrackCursor).Type(TypeInfoCursor()).Default(Int64(crHandPoint))
      .Prop("HotTrack", &C::GetHotTrack, &C::SetHotTrack).Default(true)
      .Prop("HotTrackFont", &C::GetHotTrackFont, &C::SetHotTrackFont)
      .Prop("HotTrackFontOptions", &C::GetHotTrackFontOptions, &C::SetHotTrackFontOptions)
      .Type(TKxTrackFontOptionsTypeInfo())
      .Default(DefaultTrackFontOptions)
      .Prop("TextOnly", &C::GetTextOnly, &C::SetTextOnly).Default(false)
      .Prop("IncludeDisabled", &C::GetIncludeDisabled, &C::SetIncludeDisabled).Default(false)
      .Prop("BorderColor", &C::GetBorderColor, &C::SetBorderColor).Type(TypeInfoColor()).Default(Int64(clNavy))
      .Prop("ItemColor", &C::GetItemColor, &C::SetItemColor).Type(TypeInfoColor()).Default(Int64(clCream))
      .Prop("ItemHeight", &C::GetItemHeight, &C::SetItemHeight).Default(25)
      .Prop("ItemText", &C::GetItemText, &C::SetItemText).Default(itCaption)
      .Prop("Rounded", &C::GetRounded, &C::SetRounded).Default(false)
      .Prop("ShowImages", &C::GetShowImages, &C::SetShowImages).Default(false)
      .Prop("TextOffset", &C::GetTextOffset, &C::SetTextOffset).Default(8)
      .Prop("VertOffset", &C::GetVertOffset, &C::SetVertOffset).Default(8)
      .Prop("OnDrawItem", &C::OnDrawItem);
})

// ---------------------------------------------------------------------------
// Base
// ---------------------------------------------------------------------------
TKxWizardRouteMapControl::TKxWizardRouteMapControl(TComponent* AOwner)
    : TCustomControl(AOwner), FImage(std::make_unique<TKxWizardImage>()) {
  // With this style a map whose Visible is false is hidden in the designer too.
  ControlStyle = ControlStyle + TControlStyle{csNoDesignVisible};
  FImage->OnChange = TNotifyEvent::Bind<&TKxWizardRouteMapControl::ImageChanged>(this);
  SetDoubleBuffered(true);
  SetTabStop(false);
  SetBounds(Left(), Top(), 145, 200);
  SetAlign(alLeft);
}

void TKxWizardRouteMapControl::SetAlign(TKxWizardAlign V) {
  // The test runs before the inherited setter, so after a refused value such as alNone or alClient
  // the old alignment still holds.
  if (V != alTop && V != alBottom && V != alLeft && V != alRight)
    throw EKxWizardError("A route map goes on the top, bottom, left or right side");
  TCustomControl::SetAlign(V);
}

TKxWizardRouteMapControl::~TKxWizardRouteMapControl() {
  // The wizard must drop its pointer to this map before the map is gone.
  Detach();
  // FImage is destroyed only after this body, so its callback into the map is cut first.
  FImage->OnChange = nullptr;
}

void TKxWizardRouteMapControl::Detach() {
  // The wizard's pointer is cleared only while it still names this map; a map that has already
  // been replaced must not unhook its successor. Without FWizard the Do...Page methods return at
  // once, so a detached map keeps an empty list and index -1.
  if (FWizard && FWizard->FRouteMap == this) FWizard->FRouteMap = nullptr;
  FWizard = nullptr;
  FPages.clear();
  FActiveIndex = -1;
}

void TKxWizardRouteMapControl::SetParent(TWinControl* AParent) {
  TKxWizard* W = nullptr;
  // A map dropped on a page is moved up to that page's wizard, so the parent is either a wizard or
  // null. An unsuitable parent, or a page that has no wizard, raises the error before the parent
  // or any link has changed.
  if (AParent) {
    if (auto* Wz = dynamic_cast<TKxWizard*>(AParent))
      W = Wz;
    else if (auto* Page = dynamic_cast<TKxWizardCustomPage*>(AParent))
      W = Page->Wizard();
    if (!W) throw EKxWizardError(RsEInvalidParentControl);
  }
  TCustomControl::SetParent(W);
  if (!W) {
    // Taken off its wizard: the wizard no longer has this map.
    Detach();
    Invalidate();
    return;
  }
  // A wizard has one map at a time. This map first leaves its former wizard, then the map W had so
  // far is detached, and only then are the two new links set; Detach on the old map clears
  // W->FRouteMap, so assigning it earlier would lose the link.
  if (FWizard != W) {
    Detach();
    if (W->FRouteMap && W->FRouteMap != this) W->FRouteMap->Detach();
    FWizard = W;
    W->FRouteMap = this;
  }
  // The copy is rebuilt even when the wizard stays the same, so setting the parent again also
  // brings pages and active index back in line.
  FPages.clear();
  for (Integer I = 0; I < W->GetPageCount(); ++I) FPages.push_back(W->GetWizardPages(I));
  FActiveIndex = W->GetActivePageIndex();
  Invalidate();
}

TKxWizardCustomPage* TKxWizardRouteMapControl::GetPage(Integer Index) const {
  return Index >= 0 && Index < GetPageCount() ? FPages[size_t(Index)] : nullptr;
}

void TKxWizardRouteMapControl::SetPageIndex(Integer Index) {
  // An index outside the list or equal to the current one is ignored without a repaint.
  if (Index == FActiveIndex || Index < 0 || Index >= GetPageCount()) return;
  // The index is set before the wizard is told, so code that runs during SetActivePage already
  // sees the new one.
  FActiveIndex = Index;
  TKxWizardCustomPage* P = FPages[size_t(Index)];
  if (FWizard && P->Wizard() == FWizard) FWizard->SetActivePage(P);
  // The wizard may have refused the change: follow what it shows.
  if (FWizard) FActiveIndex = FWizard->GetActivePageIndex();
  Invalidate();
}

void TKxWizardRouteMapControl::DoAddPage(TKxWizardCustomPage* Page) {
  if (!FWizard) return;
  // A page already in the list is not added twice, but the hook for derived maps still runs. The
  // list is changed before the hook, which can thus rely on it.
  if (std::find(FPages.begin(), FPages.end(), Page) == FPages.end()) FPages.push_back(Page);
  WizardPageAdded(Page);
}

void TKxWizardRouteMapControl::DoDeletePage(TKxWizardCustomPage* Page) {
  if (!FWizard) return;
  auto It = std::find(FPages.begin(), FPages.end(), Page);
  if (It != FPages.end()) {
    const Integer I = Integer(It - FPages.begin());
    FPages.erase(It);
    // Keeps the index on the same page after the erase. With index 3 active, deleting page 1 gives
    // 2, deleting page 4 leaves 3, and deleting page 3 itself gives -1 until another page is
    // activated.
    if (FActiveIndex == I) FActiveIndex = -1;
    else if (FActiveIndex > I) --FActiveIndex;
  }
  WizardPageDeleted(Page);
}

void TKxWizardRouteMapControl::DoActivatePage(TKxWizardCustomPage* Page) {
  if (!FWizard) return;
  // A null page resets the index only if the wizard really shows none. A page missing from the
  // list leaves the index as it was.
  if (Page) {
    auto It = std::find(FPages.begin(), FPages.end(), Page);
    if (It != FPages.end()) FActiveIndex = Integer(It - FPages.begin());
  } else if (FWizard->GetActivePage() == nullptr) {
    FActiveIndex = -1;
  }
  WizardPageActivated(Page);
}

void TKxWizardRouteMapControl::DoUpdatePage(TKxWizardCustomPage* Page) {
  if (!FWizard) return;
  WizardPageUpdated(Page);
}

void TKxWizardRouteMapControl::DoMovePage(TKxWizardCustomPage* Page, Integer OldIndex) {
  if (!FWizard) return;
  // The new place is read from the page, so the wizard must have moved it before this call.
  const Integer NewIndex = Page->GetPageIndex();
  if (OldIndex >= 0 && OldIndex < GetPageCount() && NewIndex >= 0 && NewIndex < GetPageCount()) {
    // NewIndex counts in the finished order, which is why erasing comes before inserting. Moving B
    // from 1 to 3 in A B C D gives A C D after the erase and A C D B after the insert.
    FPages.erase(FPages.begin() + OldIndex);
    FPages.insert(FPages.begin() + NewIndex, Page);
    if (FActiveIndex == OldIndex) FActiveIndex = NewIndex;
  }
  WizardPageMoved(Page, OldIndex);
}

bool TKxWizardRouteMapControl::CanDisplay(TKxWizardCustomPage* Page) {
  if (!Page) return false;
  // The page's Enabled state is only the starting value: at run time OnDisplaying may turn it
  // either way, so a handler can show a disabled page or hide an enabled one. In the designer all
  // pages are shown and the event is not raised.
  bool Allow = Designing() || Page->GetEnabled();
  if (!Designing() && OnDisplaying) OnDisplaying(this, Page, Allow);
  return Allow;
}

void TKxWizardRouteMapControl::MouseDown(TMouseButton Button, TShiftState Shift, Integer X, Integer Y) {
  // Changing the page can run handlers that destroy this map. The watch notices that, and the
  // method then returns without touching a member or the inherited handler.
  TComponentWatch Watch(this);
  if (Button == mbLeft && FWizard) {
    TKxWizardCustomPage* P = PageAtPos(TPoint(X, Y));
    // At run time a click needs a page that is enabled and allows jumps, even if it is the direct
    // neighbour; the designer lets any page through.
    if (P && (Designing() || (P->GetEnabled() && P->GetEnableJumpToPage()))) {
      const Integer I = Integer(std::find(FPages.begin(), FPages.end(), P) - FPages.begin());
      // Neighbours go through the wizard's own next and prior steps, other pages through a direct
      // jump. With page 2 active, a click on 3 calls SelectNextPage, on 1 SelectPriorPage, and on
      // 5 SetPageIndex(5).
      if (I == FActiveIndex + 1)
        FWizard->SelectNextPage();
      else if (I == FActiveIndex - 1)
        FWizard->SelectPriorPage();
      else
        SetPageIndex(I);
      if (Watch.Gone()) return;
    }
  }
  TCustomControl::MouseDown(Button, Shift, X, Y);
}

void TKxWizardRouteMapControl::WndProc(TMessage& Message) {
  if (Message.Msg == CM_DESIGNHITTEST) {
    // A nonzero result tells the designer to pass the mouse to the control, so pages can be
    // switched at design time while the rest of the map can still be selected and dragged. The
    // position comes as two signed 16-bit halves; the SmallInt cast turns 0xFFFF into -1 instead
    // of 65535.
    TPoint P(SmallInt(Message.LParam & 0xFFFF), SmallInt((Message.LParam >> 16) & 0xFFFF));
    Message.Result = PageAtPos(P) ? 1 : 0;
    return;
  }
  TCustomControl::WndProc(Message);
}

// ---------------------------------------------------------------------------
// Nodes
// ---------------------------------------------------------------------------
void TKxWizardRouteMapNodeColors::Assign(TPersistent* Source) {
  // Sources of another type are left to the inherited Assign. The fields are copied directly
  // rather than through the setters, which leaves a single repaint for all four colours.
  auto* S = dynamic_cast<TKxWizardRouteMapNodeColors*>(Source);
  if (!S) return TPersistent::Assign(Source);
  FSelected = S->FSelected;
  FUnselected = S->FUnselected;
  FDisabled = S->FDisabled;
  FLine = S->FLine;
  // Colours created without a map, as the registered factory does, have nothing to repaint.
  if (FMap) FMap->Invalidate();
}

TKxWizardRouteMapNodes::TKxWizardRouteMapNodes(TComponent* AOwner)
    : TKxWizardRouteMapControl(AOwner), FNodeColors(std::make_unique<TKxWizardRouteMapNodeColors>(this)) {
  SetColor(clBackground);
  GetFont()->SetColor(clWhite);
}

TKxWizardRouteMapNodes::~TKxWizardRouteMapNodes() = default;

void TKxWizardRouteMapNodes::SetItemHeight(Integer V) {
  if (V == FItemHeight) return;
  FItemHeight = V;
  Invalidate();
}

void TKxWizardRouteMapNodes::SetIndent(Integer V) {
  if (V == FIndent) return;
  FIndent = V;
  Invalidate();
}

void TKxWizardRouteMapNodes::SetUsePageTitle(bool V) {
  if (V == FUsePageTitle) return;
  FUsePageTitle = V;
  Invalidate();
}

TKxWizardCustomPage* TKxWizardRouteMapNodes::PageAtPos(TPoint Pt) {
  // Returning null here switches off clicks and the designer's hit test together, since both ask
  // this method.
  if (!FAllowClickableNodes || FItemHeight <= 0) return nullptr;
  TRect C = ClientRect();
  InflateRect(C, -1, -1);
  if (!C.Contains(Pt)) return nullptr;
  Integer Top = C.Top + (FItemHeight - 12) / 2;
  for (TKxWizardCustomPage* P : FPages) {
    // A hidden page takes up no row, so Top moves on only for displayed ones. The filter has to be
    // the one Paint uses, or clicks would land on the wrong page. OnDisplaying is therefore raised
    // during hit tests as well as while painting.
    if (!CanDisplay(P)) continue;
    if (Pt.Y >= Top && Pt.Y < Top + FItemHeight) return P;
    Top += FItemHeight;
  }
  return nullptr;
}

void TKxWizardRouteMapNodes::Paint() {
  TCanvas* Cv = Canvas();
  TRect C = ClientRect();
  Cv->Brush()->SetStyle(bsSolid);
  Cv->Brush()->SetColor(GetColor());
  Cv->Pen()->SetColor(clBtnShadow);
  Cv->Pen()->SetWidth(1);
  const bool Picture = HasPicture();
  if (Picture)
    FImage->PaintTo(Cv, C);
  else
    Cv->Rectangle(C);
  InflateRect(C, -1, -1);
  // The rectangle of one row; it moves down by FItemHeight after each displayed page, so hidden
  // pages leave no gap.
  TRect I = Bounds(C.Left + FIndent, C.Top + FIndent, C.Width() - FIndent, FItemHeight);
  const bool RunTime = !Designing();
  TKxWizardCustomPage* Active = FWizard ? FWizard->GetActivePage() : nullptr;
  for (TKxWizardCustomPage* P : FPages) {
    if (!CanDisplay(P)) continue;
    const bool First = FWizard && FWizard->IsFirstPage(P, RunTime);
    const bool Last = FWizard && FWizard->IsLastPage(P, RunTime);
    const bool Terminal = First || Last;
    // The first and last page have their node at the left edge, the ones between are set in by 18
    // pixels. The connecting line is two pixels wide and stands at I.Left + 23 and + 24 in each
    // case: 12 + 11 and 12 + 12 from a node at the edge, 18 + 5 and 18 + 6 from an inner one.
    // Changing the node size or the inset means changing all these offsets.
    const Integer NX = Terminal ? I.Left : I.Left + 18;
    const Integer NY = I.Top + (FItemHeight - 12) / 2;
    const TRect Node = Bounds(NX, NY, 12, 12);
    TRect T = I;
    // An inner node ends at I.Left + 30, so 38 leaves 8 pixels before the text, and the texts of
    // all rows start in line.
    T.Left = I.Left + 38;
    // Text font.
    Cv->SetFont(GetFont());
    TFontStyles St = Cv->Font()->GetStyle();
    // Bold marks the active page alone, so it is taken out first in case the map's own font is
    // bold.
    St.Exclude(fsBold);
    if (P == Active) {
      St.Include(fsBold);
    } else if (!P->GetEnabled()) {
      Cv->Font()->SetColor(clBtnShadow);
    } else if (!P->GetEnableJumpToPage()) {
      Cv->Font()->SetColor(FNodeColors->GetDisabled());
    }
    Cv->Font()->SetStyle(St);
    // Node.
    Cv->Pen()->SetColor(FNodeColors->GetLine());
    // The active page is tested first and keeps the selected colour even if it is disabled or
    // closed to jumps.
    if (P == Active)
      Cv->Brush()->SetColor(FNodeColors->GetSelected());
    else if (!P->GetEnableJumpToPage() || !P->GetEnabled())
      Cv->Brush()->SetColor(FNodeColors->GetDisabled());
    else
      Cv->Brush()->SetColor(FNodeColors->GetUnselected());
    Cv->Brush()->SetStyle(bsSolid);
    Cv->Rectangle(Node);
    Cv->Brush()->SetColor(FNodeColors->GetLine());
    auto HLine = [&](Integer X1, Integer X2, Integer Y) {
      Cv->MoveTo(X1, Y);
      Cv->LineTo(X2, Y);
    };
    auto VLine = [&](Integer X, Integer Y1, Integer Y2) {
      Cv->MoveTo(X, Y1);
      Cv->LineTo(X, Y2);
    };
    if (Terminal) {
      // The stub ends at I.Left + 25, not included, and so just reaches both columns of the
      // vertical line.
      HLine(Node.Right, Node.Right + 13, Node.Top + 5);
      HLine(Node.Right, Node.Right + 13, Node.Top + 6);
      // The first page is joined downwards to the row below, the last upwards to the row above. A
      // page that is both keeps only the stub.
      if (First && !Last) {
        VLine(Node.Right + 11, Node.Top + 6, I.Bottom);
        VLine(Node.Right + 12, Node.Top + 6, I.Bottom);
      } else if (Last && !First) {
        VLine(Node.Right + 11, Node.Top + 5, I.Top);
        VLine(Node.Right + 12, Node.Top + 5, I.Top);
      }
    } else {
      // LineTo leaves out its end point, so aiming one pixel past the row paints I.Top above and
      // I.Bottom below. Neighbouring inner rows then overlap slightly and the line has no gaps.
      VLine(Node.Left + 5, Node.Top, I.Top - 1);
      VLine(Node.Left + 6, Node.Top, I.Top - 1);
      VLine(Node.Left + 5, Node.Bottom, I.Bottom + 1);
      VLine(Node.Left + 6, Node.Bottom, I.Bottom + 1);
    }
    // Over a picture the text is drawn without a background so the picture stays visible.
    // Otherwise the cell is filled in the map's colour first; the brush still holds the line
    // colour at this point and must be set anew.
    if (Picture) {
      Cv->Brush()->SetStyle(bsClear);
    } else {
      Cv->Brush()->SetStyle(bsSolid);
      Cv->Brush()->SetColor(GetColor());
      Cv->FillRect(T);
      Cv->Brush()->SetStyle(bsClear);
    }
    const String Text = FUsePageTitle ? P->GetTitle() : P->GetText();
    // DT_NOPREFIX shows an ampersand in the text as it is instead of underlining the next letter.
    kx::DrawText(Cv, Text, -1, T, DT_SINGLELINE | DT_VCENTER | DT_NOPREFIX | DT_END_ELLIPSIS);
    Cv->Brush()->SetStyle(bsSolid);
    OffsetRect(I, 0, FItemHeight);
  }
}

// ---------------------------------------------------------------------------
// Steps
// ---------------------------------------------------------------------------
TKxWizardRouteMapSteps::TKxWizardRouteMapSteps(TComponent* AOwner)
    : TKxWizardRouteMapControl(AOwner),
      FPreviousStepText(RsBackTo),
      FActiveStepFormat(RsActiveStepFormat),
      FNextStepText(RsNextStep) {
  SetColor(clBackground);
  GetFont()->SetColor(clWhite);
}

TKxWizardRouteMapSteps::~TKxWizardRouteMapSteps() {
  // The screen cursor belongs to the whole application, so a hand this map has set would stay on
  // after the map is gone.
  if (FHandShown && Screen && Screen->GetCursor() == crHandPoint) Screen->SetCursor(crDefault);
}

void TKxWizardRouteMapSteps::SetIndent(Integer V) {
  if (V == FIndent) return;
  FIndent = V;
  Invalidate();
}
void TKxWizardRouteMapSteps::SetPreviousStepText(const String& V) {
  if (V == FPreviousStepText) return;
  FPreviousStepText = V;
  Invalidate();
}
void TKxWizardRouteMapSteps::SetActiveStepFormat(const String& V) {
  if (V == FActiveStepFormat) return;
  FActiveStepFormat = V;
  Invalidate();
}
void TKxWizardRouteMapSteps::SetNextStepText(const String& V) {
  if (V == FNextStepText) return;
  FNextStepText = V;
  Invalidate();
}
void TKxWizardRouteMapSteps::SetShowDivider(bool V) {
  if (V == FShowDivider) return;
  FShowDivider = V;
  Invalidate();
}
void TKxWizardRouteMapSteps::SetShowNavigators(bool V) {
  if (V == FShowNavigators) return;
  FShowNavigators = V;
  // Without navigators MouseMove no longer updates the cursor, so a hand showing now has to be
  // taken back here.
  if (Screen && Screen->GetCursor() == crHandPoint) Screen->SetCursor(crDefault);
  Invalidate();
}
void TKxWizardRouteMapSteps::SetShowNavigation(bool V) {
  if (V == FShowNavigation) return;
  FShowNavigation = V;
  Invalidate();
}
void TKxWizardRouteMapSteps::DefineProperties(TFiler* Filer) {
  TKxWizardRouteMapControl::DefineProperties(Filer);
  // VCL streaming does not write an empty string, so a text the user has cleared would come back
  // as the constructor's default. A separate Boolean is written only while the text is empty, and
  // reading it clears the text again.
  auto Empty = [&](const char* Name, void (TKxWizardRouteMapSteps::*Set)(const String&), const String& V) {
    Filer->DefineProperty(
        Name,
        [this, Set](TReader* R) {
          if (R->ReadBoolean()) (this->*Set)(String());
        },
        [](TWriter* W) { W->WriteBoolean(true); }, V.empty());
  };
  Empty("EmptyPreviousStepText", &TKxWizardRouteMapSteps::SetPreviousStepText, FPreviousStepText);
  Empty("EmptyActiveStepFormat", &TKxWizardRouteMapSteps::SetActiveStepFormat, FActiveStepFormat);
  Empty("EmptyNextStepText", &TKxWizardRouteMapSteps::SetNextStepText, FNextStepText);
}

bool TKxWizardRouteMapSteps::IsPreviousStepTextStored() const { return FPreviousStepText != RsBackTo; }
bool TKxWizardRouteMapSteps::IsActiveStepFormatStored() const { return FActiveStepFormat != RsActiveStepFormat; }
bool TKxWizardRouteMapSteps::IsNextStepTextStored() const { return FNextStepText != RsNextStep; }

Integer TKxWizardRouteMapSteps::TextHeight() {
  // The measure depends on the font selected in the canvas, so the map's own is set first.
  Canvas()->SetFont(GetFont());
  return Canvas()->TextHeight("Wq");
}

TRect TKxWizardRouteMapSteps::GetActiveStepRect() {
  const Integer H = ClientHeight(), Th = TextHeight();
  // The step line sits directly above the middle: with a height of 200 and a text height of 13 it
  // runs from 87 to 100. Paint puts the page's name below it.
  return TRect(FIndent, H / 2 - Th, ClientWidth(), H / 2);
}
TRect TKxWizardRouteMapSteps::GetPreviousArrowRect() const {
  return TRect(FIndent, FIndent, FIndent + 16, FIndent + 16);
}
TRect TKxWizardRouteMapSteps::GetPreviousStepRect() {
  return TRect(FIndent, FIndent, ClientWidth(), FIndent + TextHeight());
}
TRect TKxWizardRouteMapSteps::GetNextArrowRect() {
  const Integer H = ClientHeight();
  // The next-step block takes the 32 pixels above the bottom indent, and the arrow fills the upper
  // 16 of them: with a height of 200 and an indent of 5 it runs from 163 to 179. The text
  // rectangle starts at the same top, so both have to move together.
  return TRect(FIndent, H - FIndent - 32, FIndent + 16, H - FIndent - 16);
}
TRect TKxWizardRouteMapSteps::GetNextStepRect() {
  const Integer H = ClientHeight();
  return TRect(FIndent, H - FIndent - 32, ClientWidth(), H - FIndent - 32 + TextHeight());
}

void TKxWizardRouteMapSteps::DetectPageCount(Integer& ActivePageIndex, Integer& TotalPageCount) const {
  ActivePageIndex = 0;
  TotalPageCount = 0;
  for (Integer I = 0; I < GetPageCount(); ++I) {
    TKxWizardCustomPage* P = FPages[size_t(I)];
    // Disabled pages do not count at run time. With three pages, the second disabled and the third
    // active (index 2), the result is step 2 of 2. Without an active page the index is -1 and the
    // step number stays 0.
    if (!Designing() && !P->GetEnabled()) continue;
    ++TotalPageCount;
    if (I <= FActiveIndex) ++ActivePageIndex;
  }
}

TKxWizardCustomPage* TKxWizardRouteMapSteps::PreviousPage() const {
  if (!FWizard || FActiveIndex < 0) return nullptr;
  return FWizard->FindNextPage(FActiveIndex, -1, !Designing());
}

TKxWizardCustomPage* TKxWizardRouteMapSteps::NextPage() const {
  if (!FWizard || FActiveIndex < 0) return nullptr;
  return FWizard->FindNextPage(FActiveIndex, 1, !Designing());
}

TKxWizardCustomPage* TKxWizardRouteMapSteps::PageAtPos(TPoint Pt) {
  TKxWizardCustomPage* Active = FWizard ? FWizard->GetActivePage() : nullptr;
  // An arrow answers only if the active page has the matching button enabled; the designer ignores
  // the buttons. With no active page the check passes, but PreviousPage and NextPage return null
  // for an index of -1.
  auto Allowed = [&](TKxWizardButtonKind K) {
    return Designing() || !Active || Active->GetEnabledButtons().Contains(K);
  };
  if (GetPreviousArrowRect().Contains(Pt)) return Allowed(bkBack) ? PreviousPage() : nullptr;
  if (GetNextArrowRect().Contains(Pt)) return Allowed(bkNext) ? NextPage() : nullptr;
  return nullptr;
}

void TKxWizardRouteMapSteps::Paint() {
  TCanvas* C = Canvas();
  const TRect Client = ClientRect();
  const Integer W = Client.Right;
  C->Brush()->SetStyle(bsSolid);
  C->Brush()->SetColor(GetColor());
  C->FillRect(Client);
  if (HasPicture()) FImage->PaintTo(C, Client);
  C->SetFont(GetFont());
  C->Font()->SetStyle(C->Font()->GetStyle() + TFontStyles{fsBold});
  C->Brush()->SetStyle(bsClear);
  Integer N = 0, M = 0;
  DetectPageCount(N, M);
  TRect R = GetActiveStepRect();
  // A format the two numbers do not fit (typed in part, say) shows as it is.
  String Step;
  try {
    Step = Format(FActiveStepFormat, {N, M});
  } catch (const EConvertError&) {
    Step = FActiveStepFormat;
  }
  const Integer Drawn = kx::DrawText(C, Step, -1, R, DT_SINGLELINE | DT_VCENTER | DT_END_ELLIPSIS);
  // DrawText returns the height it used; moving R down by that much puts the page's name right
  // under the step line. The texts further down are stacked in the same way.
  OffsetRect(R, 0, Drawn);
  TKxWizardCustomPage* Active = FWizard ? FWizard->GetActivePage() : nullptr;
  C->Font()->SetStyle(C->Font()->GetStyle() - TFontStyles{fsBold});
  if (Active) kx::DrawText(C, Active->GetText(), -1, R, DT_SINGLELINE | DT_VCENTER | DT_END_ELLIPSIS);
  if (FShowDivider) {
    TRect D(FIndent, R.Bottom + 5, W - FIndent, R.Bottom + 6);
    DrawEdge(C->GetHandle(), D, EDGE_RAISED, BF_FLAT | BF_BOTTOM);
  }
  // The previous and next blocks depend on the active page's buttons, so nothing more is drawn
  // without one.
  if (!FShowNavigation || !Active) return;
  const Integer ArrowRight = GetPreviousArrowRect().Right;
  if (TKxWizardCustomPage* Prev = PreviousPage()) {
    TRect T = GetPreviousStepRect();
    if (FShowNavigators) {
      // The text moves to the right of the arrow, to x = 21 with an indent of 5. On a map too
      // narrow for that it keeps its indent, as it would otherwise start beyond the right edge.
      if (ArrowRight < W) T.Left = ArrowRight;
      // This is the condition PageAtPos applies, so a back arrow on show can be clicked. The text
      // beside it is drawn even when the button is disabled.
      if (Designing() || Active->GetEnabledButtons().Contains(bkBack))
        DrawFrameControl(C->GetHandle(), GetPreviousArrowRect(), DFC_SCROLL, DFCS_FLAT | DFCS_SCROLLLEFT);
    }
    const Integer H = kx::DrawText(C, FPreviousStepText, -1, T, DT_SINGLELINE | DT_END_ELLIPSIS);
    OffsetRect(T, 0, H);
    kx::DrawText(C, Prev->GetText(), -1, T, DT_SINGLELINE | DT_END_ELLIPSIS);
  }
  if (TKxWizardCustomPage* Next = NextPage()) {
    TRect T = GetNextStepRect();
    if (FShowNavigators) {
      T.Left = GetNextArrowRect().Right;
      if (Designing() || Active->GetEnabledButtons().Contains(bkNext))
        DrawFrameControl(C->GetHandle(), GetNextArrowRect(), DFC_SCROLL, DFCS_FLAT | DFCS_SCROLLRIGHT);
    }
    const Integer H = kx::DrawText(C, FNextStepText, -1, T, DT_SINGLELINE | DT_END_ELLIPSIS);
    OffsetRect(T, 0, H);
    kx::DrawText(C, Next->GetText(), -1, T, DT_SINGLELINE | DT_END_ELLIPSIS);
  }
  C->Brush()->SetStyle(bsSolid);
}

void TKxWizardRouteMapSteps::MouseMove(TShiftState Shift, Integer X, Integer Y) {
  TKxWizardRouteMapControl::MouseMove(Shift, X, Y);
  if (!FShowNavigators || Designing() || !Screen) return;
  // The flag records that the hand comes from this map, which the destructor checks before it
  // resets the cursor.
  FHandShown = PageAtPos(TPoint(X, Y)) != nullptr;
  Screen->SetCursor(FHandShown ? crHandPoint : crDefault);
}

void TKxWizardRouteMapSteps::WndProc(TMessage& Message) {
  TKxWizardRouteMapControl::WndProc(Message);
  // No mouse move arrives once the pointer is outside, so the hand has to be removed on leaving.
  if (Message.Msg == CM_MOUSELEAVE && Screen && Screen->GetCursor() == crHandPoint) Screen->SetCursor(crDefault);
}

// ---------------------------------------------------------------------------
// List
// ---------------------------------------------------------------------------
TKxWizardRouteMapList::TKxWizardRouteMapList(TComponent* AOwner)
    : TKxWizardRouteMapControl(AOwner), FActiveFont(std::make_unique<TFont>()), FHotTrackFont(std::make_unique<TFont>()) {
  SetColor(TColor(0xC08000));
  FActiveFont->SetStyle(TFontStyles{fsBold});
  FHotTrackFont->SetColor(clNavy);
  FHotTrackFont->SetStyle(TFontStyles{fsUnderline});
  // The handlers are bound after the initial styles are set, so these first changes do not count
  // as changes by the user.
  FActiveFont->OnChange = TNotifyEvent::Bind<&TKxWizardRouteMapList::TrackFontChanged>(this);
  FHotTrackFont->OnChange = TNotifyEvent::Bind<&TKxWizardRouteMapList::TrackFontChanged>(this);
  FNormalCursor = GetCursor();
}

TKxWizardRouteMapList::~TKxWizardRouteMapList() {
  // The fonts are destroyed after this body, so their callbacks into the map are cut first.
  FActiveFont->OnChange = nullptr;
  FHotTrackFont->OnChange = nullptr;
}

void TKxWizardRouteMapList::SetActiveFontOptions(TKxTrackFontOptions V) {
  if (V == FActiveFontOptions) return;
  FActiveFontOptions = V;
  // The new options take effect at once against the map's current font.
  UpdateTrackFont(FActiveFont.get(), GetFont(), FActiveFontOptions);
}

void TKxWizardRouteMapList::SetHotTrackFontOptions(TKxTrackFontOptions V) {
  if (V == FHotTrackFontOptions) return;
  FHotTrackFontOptions = V;
  UpdateTrackFont(FHotTrackFont.get(), GetFont(), FHotTrackFontOptions);
}

void TKxWizardRouteMapList::FontChanged(TObject* Sender) {
  TKxWizardRouteMapControl::FontChanged(Sender);
  // The active and hot fonts are brought up to date with the map's font on each change, within
  // what their options allow.
  UpdateTrackFont(FActiveFont.get(), GetFont(), FActiveFontOptions);
  UpdateTrackFont(FHotTrackFont.get(), GetFont(), FHotTrackFontOptions);
}

void TKxWizardRouteMapList::Loaded() {
  TKxWizardRouteMapControl::Loaded();
  // Loading may have set another cursor than the one noted in the constructor; without this the
  // old one would return after the first hot tracking.
  FNormalCursor = GetCursor();
}

// Paint and PageAtPos both filter with this, which keeps the drawn rows and the clickable ones in
// step.
bool TKxWizardRouteMapList::Shown(TKxWizardCustomPage* Page) const { return FIncludeDisabled || Page->GetEnabled(); }

TKxWizardCustomPage* TKxWizardRouteMapList::PageAtPos(TPoint Pt) {
  if (!FClickable || FItemHeight < 1) return nullptr;
  TRect R = ClientRect();
  // With the default offsets of 8 and a height of 25 the first row starts at y = 8 and the second
  // at 33. Pages not shown take no row.
  InflateRect(R, -FHorzOffset, -FVertOffset);
  R.Bottom = R.Top + FItemHeight;
  for (TKxWizardCustomPage* P : FPages) {
    if (!Shown(P)) continue;
    if (R.Contains(Pt)) return P;
    OffsetRect(R, 0, FItemHeight);
  }
  return nullptr;
}

void TKxWizardRouteMapList::Paint() {
  TCanvas* C = Canvas();
  const TRect Client = ClientRect();
  C->Brush()->SetStyle(bsSolid);
  C->Brush()->SetColor(GetColor());
  // A border colour of clNone draws the frame in the map's own colour, so it does not stand out.
  C->Pen()->SetColor(FBorderColor == clNone ? GetColor() : FBorderColor);
  // The pointer is read once per paint and passed to each row, so a single position decides which
  // row is hot.
  const TPoint MousePt = ScreenToClient(vcl::Mouse->GetCursorPos());
  if (HasPicture())
    FImage->PaintTo(C, Client);
  else
    C->Rectangle(Client);
  if (FItemHeight < 1) return;
  TRect R = Client;
  InflateRect(R, -FHorzOffset, -FVertOffset);
  R.Bottom = R.Top + FItemHeight;
  for (Integer I = 0; I < GetPageCount(); ++I) {
    if (!Shown(FPages[size_t(I)])) continue;
    // Only whole rows are drawn, and they must end more than 2 pixels above the bottom. In a
    // height of 200 with the defaults, seven rows end at 183; the eighth would end at 208 and
    // stops the loop.
    if (R.Bottom >= Client.Bottom - 2) break;
    DrawPageItem(C, R, I, MousePt);
    OffsetRect(R, 0, FItemHeight);
  }
}

void TKxWizardRouteMapList::DrawPageItem(TCanvas* C, TRect R, Integer PageIndex, TPoint MousePos) {
  TKxWizardCustomPage* Page = GetPage(PageIndex);
  if (!Page) return;
  C->Lock();
  // The canvas lock has to be released on each way out. An OnDrawItem handler may throw, so the
  // catch block unlocks and passes the exception on.
  try {
    const bool Inside = R.Contains(MousePos);
    C->SetFont(GetFont());
    // The order sets the priority: the active page keeps its font even under the mouse or when
    // disabled, then comes the hot font, and only then the grey of a disabled page.
    if (FWizard && Page == FWizard->GetActivePage())
      C->SetFont(FActiveFont.get());
    else if (Inside && Page->GetEnabled() && FHotTrack && FClickable)
      C->SetFont(FHotTrackFont.get());
    else if (!Page->GetEnabled())
      C->Font()->SetColor(clGrayText);
    C->Brush()->SetColor(FItemColor);
    C->Pen()->SetColor(GetColor());
    bool DefaultDraw = true;
    // Font, brush and pen colours are ready before the event, so a handler can draw with them.
    // Setting DefaultDraw to false skips everything below, the hot border included.
    if (OnDrawItem) OnDrawItem(this, C, R, MousePos, PageIndex, DefaultDraw);
    if (DefaultDraw) {
      String Text;
      switch (FItemText) {
        case itCaption: Text = Page->GetText(); break;
        case itTitle: Text = Page->GetTitle(); break;
        case itSubtitle: Text = Page->GetSubtitle(); break;
        default: break;
      }
      // T is the room left for the text; image and offsets cut it down while R stays the whole row
      // for the frame.
      TRect T = R;
      if (FTextOnly) {
        C->Brush()->SetStyle(bsClear);
      } else {
        C->Brush()->SetStyle(FItemColor == clNone ? bsClear : bsSolid);
        if (FRounded)
          C->RoundRect(R.Left, R.Top, R.Right, R.Bottom, FCurvature, FCurvature);
        else
          C->Rectangle(R);
        TCustomImageList* Images = FWizard ? FWizard->GetHeaderImages() : nullptr;
        const Integer Index = Page->GetHeader()->GetImageIndex();
        if (FShowImages && Images && Index >= 0 && Index < Images->Count()) {
          const Integer IW = Images->GetWidth(), IH = Images->GetHeight();
          if (FAlignment == taLeftJustify) {
            Images->Draw(C, R.Left + 4, R.Top + (R.Height() - IH) / 2, Index, Page->GetEnabled());
            // The image starts 4 pixels in, so T begins where it ends: a width of 16 moves the
            // text to 20, and the text offset of 8 then to 28. Right alignment mirrors this.
            T.Left += IW + 4;
          } else if (FAlignment == taRightJustify) {
            Images->Draw(C, R.Right - 4 - IW, R.Top + (R.Height() - IH) / 2, Index, Page->GetEnabled());
            T.Right -= IW + 4;
          } else {
            Images->Draw(C, R.Left + (R.Width() - IW) / 2, R.Top + 12, Index, Page->GetEnabled());
            T.Top += 4 + IH;
          }
          // The active font may have been chosen above without grey, so a disabled page with an
          // image is greyed here.
          if (!Page->GetEnabled()) C->Font()->SetColor(clGrayText);
        }
      }
      if (FAlignment == taLeftJustify)
        T.Left += FTextOffset;
      else if (FAlignment == taRightJustify)
        T.Right -= FTextOffset;
      else
        InflateRect(T, -(FTextOffset / 2), -(FTextOffset / 2));
      if (FItemText == itSubtitle) {
        T.Top += FTextOffset;
        InflateRect(T, -FTextOffset, 0);
      }
      // Text that does not fit the height is left out instead of being cut; a VCL font height may
      // be negative, hence the abs. A centred row of 25 leaves 17 after the offset of 8, enough
      // for a height of -11. A subtitle loses 8 more, which leaves 9, and is not drawn.
      if (std::abs(C->Font()->GetHeight()) < T.Height() && !Text.empty()) {
        Integer Flags = (FItemText == itSubtitle ? DT_WORDBREAK : DT_SINGLELINE) | DT_VCENTER | DT_EDITCONTROL |
                        DT_EXTERNALLEADING | DT_END_ELLIPSIS;
        if (FAlignment == taRightJustify) Flags |= DT_RIGHT;
        if (FAlignment == taCenter) Flags |= DT_CENTER;
        C->Brush()->SetStyle(bsClear);
        kx::DrawText(C, Text, -1, T, Flags);
      }
      // The hot border comes last so that it lies over fill and text, and the clear brush keeps it
      // from painting over them.
      if (!FTextOnly && FHotTrack && FHotTrackBorder > 0 && Inside) {
        C->Brush()->SetStyle(bsClear);
        C->Pen()->SetWidth(FHotTrackBorder);
        C->Pen()->SetColor(FHotTrackFont->GetColor());
        if (FRounded)
          C->RoundRect(R.Left, R.Top, R.Right, R.Bottom, FCurvature, FCurvature);
        else
          C->Rectangle(R);
      }
    }
    // The next row sets only colours before its event, so a clear brush or a wide pen from this
    // row would carry over.
    C->Brush()->SetStyle(bsSolid);
    C->Pen()->SetWidth(1);
  } catch (...) {
    C->Unlock();
    throw;
  }
  C->Unlock();
}

void TKxWizardRouteMapList::WndProc(TMessage& Message) {
  TKxWizardRouteMapControl::WndProc(Message);
  if (Message.Msg != CM_MOUSELEAVE) return;
  // The cursor is given back only if hot tracking changed it, so one set by other code in the
  // meantime stays.
  if (FCursorChanged) {
    SetCursor(FNormalCursor);
    FCursorChanged = false;
  }
  // Paint works out the hot row from the mouse position, so a repaint is enough to remove the
  // highlight.
  if (FHotTrack) Invalidate();
}

void TKxWizardRouteMapList::MouseMove(TShiftState Shift, Integer X, Integer Y) {
  TKxWizardRouteMapControl::MouseMove(Shift, X, Y);
  if (!FClickable || !FHotTrack) return;
  TKxWizardCustomPage* P = PageAtPos(TPoint(X, Y));
  if (P && P->GetEnabled()) {
    // The current cursor is noted only while it is not the hot one. Otherwise the second move over
    // a row would store the hot cursor as the normal one and it would never go away.
    if (GetCursor() != FHotTrackCursor) FNormalCursor = GetCursor();
    SetCursor(FHotTrackCursor);
    FCursorChanged = true;
    // Repainting on each move lets the highlight follow the mouse from row to row, even though the
    // cursor stays the same.
    Repaint();
  } else if (FCursorChanged) {
    SetCursor(FNormalCursor);
    FCursorChanged = false;
    Repaint();
  }
}

}  // namespace kx
