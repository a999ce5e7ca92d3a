// The navigation pane and its pages: layout of the large buttons and the
// icon panel, iconic pages, the splitter-driven count, automatic headers.
#include <algorithm>

#include "KxNavigationPane.h"
#include "KxQuillUtils.h"
#include "vcl/ComponentWatch.h"
#include "vcl/Forms.h"

namespace kx {

namespace {
// Both buttons of a page get this one group index, while the icon panel's drop button keeps 0 and
// so stays out of the group.
constexpr Integer NavGroup = 113;

// Tells the direct children only; a child that holds controls of its own sends the message on from
// its WndProc. M may be null, which tells followers to drop their manager. The sender is cast to
// TControl* because receivers read WParam back as that type and compare it with their own address.
void BroadcastTo(TWinControl* Self, TKxNavPaneStyleManager* M) {
  for (Integer I = 0; I < Self->ControlCount(); ++I)
    Self->Controls(I)->Perform(CM_PARENTSTYLEMANAGERCHANGED, WPARAM(static_cast<TControl*>(Self)), LPARAM(M));
}

bool SameFont(TFont* F, TFont* G) {
  return F->GetName() == G->GetName() && F->GetHeight() == G->GetHeight() && F->GetColor() == G->GetColor() &&
         F->GetPitch() == G->GetPitch() && F->GetCharset() == G->GetCharset() && F->GetStyle() == G->GetStyle() &&
         F->GetOrientation() == G->GetOrientation();
}
// Every attribute is compared, so no change of the font goes unwritten.
bool SameIconFont(TFont* F) {
  // The reference font is built afresh from the current icon font, in the same way as the pane's
  // constructor fills FNavPanelFont. An untouched font therefore counts as default and need not be
  // written to the form file.
  TFont Bold;
  Bold.Assign(Screen->IconFont());
  Bold.SetStyle(TFontStyles{fsBold});
  return SameFont(F, &Bold);
}

// Holds alignment of a control for a scope.
struct TAlignHold {
  // The hold counts on C outliving the scope, since the destructor calls EnableAlign on it. As
  // holds are locals, an early return releases them too.
  TWinControl* C;
  explicit TAlignHold(TWinControl* W) : C(W) { C->DisableAlign(); }
  ~TAlignHold() { C->EnableAlign(); }
};
}  // namespace

// ---------------------------------------------------------------------------
// Page
// ---------------------------------------------------------------------------
VCL_CLASS_EX(TKxNavPanelPage, TKxCustomPage, &DefaultFactory<TKxNavPanelPage>, {
  using P = TKxNavPanelPage;
  Published<P>(Rec)
      .Redeclare("Color").Default(clWindow).Stored(true)
      .Redeclare("ParentColor").Default(false)
      .Prop("Caption", &P::GetCaption, &P::SetNavCaption)
      .Prop("Hint", &P::GetNavHint, &P::SetNavHint)
      .Prop("Background", &P::GetBackground, &P::SetBackground)
      .Prop("Iconic", &P::GetIconic, &P::SetIconic).Default(false)
      .Prop("ImageIndex", &P::GetImageIndex, &P::SetImageIndex).Default(-1)
      .Prop("StyleManager", &P::GetStyleManager, &P::SetStyleManager)
      .Prop("ParentStyleManager", &P::GetParentStyleManager, &P::SetParentStyleManager).Default(true)
      .Prop("OnClick", &P::OnNavClick);
})

TKxNavPanelPage::TKxNavPanelPage(TComponent* AOwner)
    : TKxCustomPage(AOwner), FBackground(std::make_unique<TKxNavPaneBackgroundImage>()) {
  FBackground->OnChange = [this](TObject*) { Invalidate(); };
  SetParentColor(false);
  SetColor(clWindow);
  ControlStyle.Include(csDisplayDragImage);
  FStyle.Link->OnChange = TNotifyEvent::Bind<&TKxNavPanelPage::DoStyleChange>(this);
  // The page owns the button as a component, but SetParent later places it on the pane, beside the
  // page and not inside it. Its visibility doubles as the page's iconic state, so a new page
  // starts as a large button.
  FButton = new TKxNavPanelButton(this);
  FButton->SetVisible(true);
  FButton->SetAlign(alBottom);
  FButton->SetGroupIndex(NavGroup);
  FButton->SetAllowAllUp(false);
  FButton->OnClick = TNotifyEvent::Bind<&TKxNavPanelPage::DoButtonClick>(this);
  FIconButton = new TKxNavIconButton(this);
  FIconButton->SetButtonType(nibImage);
  // Hidden and with width 0, because UpdatePositions adds up the widths of all icon buttons
  // without asking whether they are visible.
  FIconButton->SetVisible(false);
  FIconButton->SetAlign(alRight);
  FIconButton->SetWidth(0);
  FIconButton->SetGroupIndex(NavGroup);
  FIconButton->SetAllowAllUp(false);
  FIconButton->OnClick = TNotifyEvent::Bind<&TKxNavPanelPage::DoButtonClick>(this);
}

TKxNavPanelPage::~TKxNavPanelPage() {
  // The buttons live on the pane and the icon panel; take them off before
  // the page goes, so neither parent keeps a control that is being freed.
  SetPageList(nullptr);
  // The pointer is cleared before the buttons are unparented, so nothing that runs during the rest
  // of the teardown can reach the panel through this page.
  if (FIconPanel) FIconPanel->RemoveFreeNotification(this);
  FIconPanel = nullptr;
  // Either button may already be gone, in which case Notification has set its pointer to null.
  if (FButton) FButton->SetParent(nullptr);
  if (FIconButton) FIconButton->SetParent(nullptr);
}

// Null while the page is in no list, or in a page list that is not a navigation pane; callers have
// to test for it.
TKxCustomNavigationPane* TKxNavPanelPage::Pane() const { return dynamic_cast<TKxCustomNavigationPane*>(FPageList); }

// Setting null detaches the page but leaves the colours and fonts that were applied last.
void TKxNavPanelPage::SetStyleManager(TKxNavPaneStyleManager* V) {
  if (NavSetManagerPage(V) && V) DoStyleChange(V);
}
// Switching on asks the parent to announce its manager again, and the answer arrives in WndProc as
// CM_PARENTSTYLEMANAGERCHANGED. Switching off only changes the flag; the current manager stays.
void TKxNavPanelPage::SetParentStyleManager(bool V) {
  if (V == FStyle.ParentStyleManager) return;
  FStyle.ParentStyleManager = V;
  if (V && Parent()) Parent()->Perform(CM_PARENTSTYLEMANAGERCHANGE, 0, 0);
}

// Assigning a different manager ends the following of the parent, except during loading, when the
// stored flag has to survive. Returns false when nothing changed, so the caller does not apply the
// style again.
bool TKxNavPanelPage::NavSetManagerPage(TKxNavPaneStyleManager* V) {
  if (V == FStyle.Manager) return false;
  if (!ComponentState().Contains(csLoading)) FStyle.ParentStyleManager = false;
  if (FStyle.Manager) {
    // The old manager must let go of the link and of the free notification before the pointer is
    // replaced; otherwise it would go on reporting its changes to this page.
    FStyle.Manager->UnregisterChanges(FStyle.Link.get());
    FStyle.Manager->RemoveFreeNotification(this);
  }
  FStyle.Manager = V;
  if (V) {
    V->RegisterChanges(FStyle.Link.get());
    V->FreeNotification(this);
  }
  return true;
}

void TKxNavPanelPage::DoStyleChange(TObject*) {
  // What a form file holds stands while it is read.
  if (!FStyle.Manager || ComponentState().Contains(csLoading)) return;
  // Goes through the page's own SetColors, so that the large button, the icon button and an
  // existing header change together.
  SetColors(FStyle.Manager->GetColors());
  TKxNavPanelFonts* F = FStyle.Manager->GetFonts();
  FButton->GetFont()->Assign(F->GetNavPanelFont());
  FButton->SetHotFont(F->GetNavPanelHotTrackFont());
  FButton->SetHotTrackFontOptions(F->GetNavPanelHotTrackFontOptions());
}

// The caption has no field of its own: it lives in the large button, and reads as empty once that
// button has been freed.
String TKxNavPanelPage::GetCaption() const { return FButton ? FButton->GetText() : String(); }

// The button text keeps its hotkey mark, but the header paints with DT_NOPREFIX and would show the
// ampersand. A caption "&Mail" therefore reaches the header as "Mail".
void TKxNavPanelPage::SetNavCaption(const String& V) {
  FButton->SetText(V);
  if (FHeader) FHeader->SetText(StripHotkey(V));
}

String TKxNavPanelPage::GetNavHint() const { return FButton ? FButton->GetHint() : String(); }

void TKxNavPanelPage::SetNavHint(const String& V) {
  FButton->SetHint(V);
  FIconButton->SetHint(V);
}

// FImageIndex is a copy that still answers after the button is gone.
Integer TKxNavPanelPage::GetImageIndex() const { return FButton ? FButton->GetImageIndex() : FImageIndex; }

void TKxNavPanelPage::SetImageIndex(Integer V) {
  FImageIndex = V;
  FButton->SetImageIndex(V);
  FIconButton->SetImageIndex(V);
  if (FHeader) FHeader->SetImageIndex(V);
}

// Iconic is derived from the visibility of the large button, so hiding that button by any route
// makes the page iconic and lowers the pane's GetMaximizedCount.
bool TKxNavPanelPage::GetIconic() const { return FButton && !FButton->GetVisible(); }

// Swaps which of the two buttons is shown, gives the shown one its size, and lets the pane lay
// itself out again.
void TKxNavPanelPage::SetIconic(bool V) {
  TKxCustomNavigationPane* P = Pane();
  FButton->SetVisible(!V);
  FIconButton->SetVisible(V);
  // Outside a pane the buttons keep the pane's default sizes.
  const Integer BH = P ? P->GetButtonHeight() : 28, BW = P ? P->GetButtonWidth() : 22;
  // The hidden button gets size 0 because UpdatePositions sums heights and widths over all pages.
  // With a height of 28, large, iconic, large adds 28, 0 and 28.
  FButton->SetHeight(V ? 0 : BH);
  FIconButton->SetWidth(V ? BW : 0);
  if (P) P->UpdatePositions();
}

void TKxNavPanelPage::SetColors(TKxNavPanelColors* V) {
  FButton->SetColors(V);
  FIconButton->SetColors(V);
  if (FHeader) {
    FHeader->SetColorFrom(V->GetHeaderColorFrom());
    FHeader->SetColorTo(V->GetHeaderColorTo());
  }
}

void TKxNavPanelPage::SetAlignment(TAlignment V) {
  FButton->SetAlignment(V);
  if (FHeader) FHeader->SetAlignment(V);
}

void TKxNavPanelPage::SetWordWrap(bool V) {
  FButton->SetWordWrap(V);
  if (FHeader) FHeader->SetWordWrap(V);
}

// The existence of FHeader is the setting itself, so a repeated call with the same value returns
// at once and keeps the header. A new header copies its colours, images, text and layout from the
// page, as later changes reach it only through the page's setters.
void TKxNavPanelPage::SetAutoHeader(bool V) {
  if (V == (FHeader != nullptr)) return;
  FHeader.reset();
  if (!V) return;
  // Created without an owner, because the unique_ptr is the one that frees it; a component owner
  // would delete it a second time.
  FHeader = std::make_unique<TKxNavPanelHeader>(nullptr);
  FHeader->SetColorFrom(GetColors()->GetHeaderColorFrom());
  FHeader->SetColorTo(GetColors()->GetHeaderColorTo());
  FHeader->SetImages(FButton->GetImages());
  FHeader->SetImageIndex(GetImageIndex());
  FHeader->SetText(StripHotkey(GetCaption()));
  // Placed above the client area before it is aligned, so that alTop puts it ahead of other
  // top-aligned controls on the page.
  FHeader->SetTop(-10);
  FHeader->SetParent(this);
  FHeader->SetAlign(alTop);
  FHeader->SetAlignment(GetAlignment());
  FHeader->SetWordWrap(GetWordWrap());
}

// Moves the icon button along with the panel; null takes it off. During destruction the call is
// ignored, since the destructor unparents the buttons itself.
void TKxNavPanelPage::SetIconPanel(TKxIconPanel* V) {
  if (V == FIconPanel || ComponentState().Contains(csDestroying)) return;
  if (FIconPanel) FIconPanel->RemoveFreeNotification(this);
  FIconPanel = V;
  if (V) V->FreeNotification(this);
  FIconButton->SetParent(V);
}

// The buttons are stacked in page order, so a new index needs a new layout.
void TKxNavPanelPage::SetPageIndex(Integer Value) {
  TKxCustomPage::SetPageIndex(Value);
  UpdatePageList();
}

void TKxNavPanelPage::UpdatePageList() {
  if (TKxCustomNavigationPane* P = Pane()) P->UpdatePositions();
}

// The large button follows the page to its new parent as a sibling. On a navigation pane the page
// then takes over the pane's icon panel, colours, images, fonts, sizes and header setting. The
// null tests cover calls made while the buttons do not exist.
void TKxNavPanelPage::SetParent(TWinControl* AParent) {
  TKxCustomPage::SetParent(AParent);
  if (!FButton || !FIconButton || ComponentState().Contains(csDestroying)) return;
  FButton->SetParent(AParent);
  auto* P = dynamic_cast<TKxCustomNavigationPane*>(AParent);
  // Without a navigation pane there is no icon panel, so the icon button has nowhere to live. The
  // rest keeps the values it had.
  if (!P) {
    SetIconPanel(nullptr);
    FIconButton->SetParent(nullptr);
    return;
  }
  SetIconPanel(P->IconPanel());
  FButton->SetColors(P->GetColors());
  // Comes before the fonts below: a new manager applies its own fonts to the button at once, and
  // the pane's fonts are meant to have the last word.
  FButton->SetStyleManager(GetStyleManager());
  // An iconic page keeps height 0 here, and the icon button below gets width 0 in the opposite
  // case, as in SetIconic.
  FButton->SetHeight(GetIconic() ? 0 : P->GetButtonHeight());
  FButton->SetImages(P->GetLargeImages());
  FButton->GetFont()->Assign(P->GetNavPanelFont());
  FButton->SetHotFont(P->GetNavPanelHotTrackFont());
  FButton->SetHotTrackFontOptions(P->GetNavPanelHotTrackFontOptions());
  FIconButton->SetImages(P->GetSmallImages());
  FIconButton->SetWidth(GetIconic() ? P->GetButtonWidth() : 0);
  SetAutoHeader(P->GetAutoHeaders());
}

// Handles both the large button and the icon button. A click that leaves the button up selects
// nothing and raises no event.
void TKxNavPanelPage::DoButtonClick(TObject* Sender) {
  auto* B = dynamic_cast<TKxCustomGraphicButton*>(Sender);
  if (!B || !B->GetDown()) return;
  if (TKxCustomNavigationPane* P = Pane()) {
    // Switching pages can run event handlers that free this page. After that no member may be
    // touched, not even OnNavClick.
    TComponentWatch Self(this);
    P->SetActivePage(this);
    if (Self.Gone()) return;
  }
  if (OnNavClick) OnNavClick(this);
}

void TKxNavPanelPage::Paint() {
  TKxCustomPage::Paint();
  const TRect R = GetClientRect();
  // The page's own picture wins; the pane's is used only when the page has none.
  if (FBackground->HasImage()) FBackground->DrawImage(Canvas(), R);
  else if (TKxCustomNavigationPane* P = Pane(); P && P->GetBackground()->HasImage())
    P->GetBackground()->DrawImage(Canvas(), R);
}

void TKxNavPanelPage::Notification(TComponent* AComponent, TOperation Operation) {
  TKxCustomPage::Notification(AComponent, Operation);
  if (Operation != opRemove) return;
  // Goes through the setter so that the link is taken out of the manager as well, not just the
  // pointer cleared.
  if (AComponent == FStyle.Manager) SetStyleManager(nullptr);
  if (AComponent == FIconPanel) FIconPanel = nullptr;
  // The buttons are freed separately from the page object, so their pointers must not outlive
  // them; the getters and SetParent test for null.
  if (AComponent == FButton) FButton = nullptr;
  if (AComponent == FIconButton) FIconButton = nullptr;
}

void TKxNavPanelPage::WndProc(TMessage& M) {
  switch (M.Msg) {
    case CM_PARENTSTYLEMANAGERCHANGED:
      // A message the page sent itself, or one that arrives while it does not follow its parent,
      // leaves its manager alone. In either case the children are then told the page's own
      // manager, not the one received.
      if (reinterpret_cast<TControl*>(M.WParam) != this && FStyle.ParentStyleManager) {
        SetStyleManager(reinterpret_cast<TKxNavPaneStyleManager*>(M.LParam));
        // SetStyleManager has just cleared the flag if the manager was new, so it is set again
        // here. That makes the parent announce once more; the second message finds the same
        // manager and a set flag, changes nothing, and the exchange ends.
        SetParentStyleManager(true);
      }
      BroadcastTo(this, FStyle.Manager);
      return;
    case CM_PARENTSTYLEMANAGERCHANGE: BroadcastTo(this, FStyle.Manager); return;
    case CM_CONTROLCHANGE:
      // The base class handles the change first; the announcement after it gives a newly added
      // child the current manager.
      TKxCustomPage::WndProc(M);
      BroadcastTo(this, FStyle.Manager);
      return;
    default: TKxCustomPage::WndProc(M);
  }
}

// ---------------------------------------------------------------------------
// Pane
// ---------------------------------------------------------------------------
VCL_CLASS_EX(TKxCustomNavigationPane, TKxCustomPageList, nullptr, {})
VCL_CLASS_EX(TKxNavigationPane, TKxCustomNavigationPane, &DefaultFactory<TKxNavigationPane>, {
  using N = TKxNavigationPane;
  Published<N>(Rec)
      .Redeclare("BorderWidth").Default(1)
      .Redeclare("Color").Default(clWindow).Stored(true)
      .Redeclare("ParentColor").Default(false)
      .Prop("AutoHeaders", &N::GetAutoHeaders, &N::SetAutoHeaders).Default(false)
      .Prop("Background", &N::GetBackground, &N::SetBackground)
      .Prop("ButtonHeight", &N::GetButtonHeight, &N::SetButtonHeight).Default(28)
      .Prop("ButtonWidth", &N::GetButtonWidth, &N::SetButtonWidth).Default(22)
      .Prop("Colors", &N::GetColors, &N::SetColors).Stored(&N::IsColorsStored)
      .Prop("StyleManager", &N::GetStyleManager, &N::SetStyleManager)
      .Prop("ParentStyleManager", &N::GetParentStyleManager, &N::SetParentStyleManager).Default(true)
      .Prop("DropDownMenu", &N::GetDropDownMenu, &N::SetDropDownMenu)
      .Prop("SplitterHeight", &N::GetSplitterHeight, &N::SetSplitterHeight).Default(7)
      .Prop("LargeImages", &N::GetLargeImages, &N::SetLargeImages)
      .Prop("MaximizedCount", &N::GetMaximizedCount, &N::SetMaximizedCount).Default(0)
      .Prop("NavPanelFont", &N::GetNavPanelFont, &N::SetNavPanelFont).Stored(&N::IsNavPanelFontStored)
      .Prop("NavPanelHotTrackFont", &N::GetNavPanelHotTrackFont, &N::SetNavPanelHotTrackFont)
      .Stored(&N::IsNavPanelHotTrackFontStored)
      .Prop("NavPanelHotTrackFontOptions", &N::GetNavPanelHotTrackFontOptions, &N::SetNavPanelHotTrackFontOptions)
      .Stored(&N::IsNavPanelHotTrackFontOptionsStored)
      .Prop("Resizable", &N::GetResizable, &N::SetResizable).Default(true)
      .Prop("SmallImages", &N::GetSmallImages, &N::SetSmallImages)
      .Prop("OnDropDownMenu", &N::OnDropDownMenu)
      .Prop("OnSplitterCanResize", &N::GetOnSplitterCanResize, &N::SetOnSplitterCanResize)
      .Prop("OnSplitterMoved", &N::GetOnSplitterMoved, &N::SetOnSplitterMoved)
      .Prop("OnSplitterPaint", &N::GetOnSplitterPaint, &N::SetOnSplitterPaint)
      .Prop("OnSplitterClick", &N::GetOnSplitterClick, &N::SetOnSplitterClick)
      .Prop("OnSplitterDblClick", &N::GetOnSplitterDblClick, &N::SetOnSplitterDblClick)
      .Prop("OnSplitterMouseEnter", &N::GetOnSplitterMouseEnter, &N::SetOnSplitterMouseEnter)
      .Prop("OnSplitterMouseLeave", &N::GetOnSplitterMouseLeave, &N::SetOnSplitterMouseLeave)
      .Prop("OnSplitterMouseDown", &N::GetOnSplitterMouseDown, &N::SetOnSplitterMouseDown)
      .Prop("OnSplitterMouseUp", &N::GetOnSplitterMouseUp, &N::SetOnSplitterMouseUp)
      .Prop("OnSplitterMouseMove", &N::GetOnSplitterMouseMove, &N::SetOnSplitterMouseMove);
})

TKxCustomNavigationPane::TKxCustomNavigationPane(TComponent* AOwner)
    : TKxCustomPageList(AOwner), FBackground(std::make_unique<TKxNavPaneBackgroundImage>()) {
  // The function-local static registers the page class once, with the first pane built, so that
  // form files can create pages by class name.
  static const bool Registered = (RegisterClass(TKxNavPanelPage::StaticClass()), true);
  (void)Registered;
  FBackground->OnChange = TNotifyEvent::Bind<&TKxCustomNavigationPane::DoColorsChange>(this);
  // The pane holds pages only, so the designer must not drop other controls straight onto it.
  ControlStyle.Exclude(csAcceptsControls);
  ControlStyle.Include(csOpaque);
  FStyle.Link->OnChange = TNotifyEvent::Bind<&TKxCustomNavigationPane::DoStyleChange>(this);
  SetBorderWidth(1);
  SetParentColor(false);
  SetColor(clWindow);
  FColors = std::make_unique<TKxNavPanelColors>();
  FColors->OnChange = TNotifyEvent::Bind<&TKxCustomNavigationPane::DoColorsChange>(this);
  // Owned by the pane and marked as a subcomponent, which makes it a fixed part of the pane and
  // not a separate component of the form.
  FIconPanel = new TKxIconPanel(this);
  FIconPanel->SetSubComponent(true);
  FIconPanel->SetParent(this);
  FIconPanel->SetAlign(alBottom);
  FIconPanel->OnDropDownMenu = TContextPopupEvent::Bind<&TKxCustomNavigationPane::DoDropDownMenu>(this);
  FNavPanelFont = std::make_unique<TFont>();
  FNavPanelFont->Assign(Screen->IconFont());
  FNavPanelFont->SetStyle(TFontStyles{fsBold});
  FNavPanelHotTrackFont = std::make_unique<TFont>();
  FNavPanelHotTrackFont->Assign(FNavPanelFont.get());
  // The handlers are attached after both fonts are filled, so the initial assignments do not run
  // UpdatePages.
  FNavPanelFont->OnChange = TNotifyEvent::Bind<&TKxCustomNavigationPane::DoNavPanelFontChange>(this);
  FNavPanelHotTrackFont->OnChange = TNotifyEvent::Bind<&TKxCustomNavigationPane::DoNavPanelFontChange>(this);
  FSplitter = new TKxOutlookSplitter(this);
  FSplitter->SetSubComponent(true);
  // The splitter never resizes anything itself; a drag only reaches DoSplitterCanResize, which
  // turns it into a step of the maximized count.
  FSplitter->SetResizeStyle(rsNone);
  FSplitter->SetMinSize(1);
  FSplitter->OnCanResize = TSplitterCanResizeEvent::Bind<&TKxCustomNavigationPane::DoSplitterCanResize>(this);
  FSplitter->SetParent(this);
}

// The loop over FPages relies on a deleted page leaving the list, which the page's destructor
// brings about with SetPageList(nullptr).
TKxCustomNavigationPane::~TKxCustomNavigationPane() {
  // Pages go first, while the icon panel and the splitter they refer to
  // still stand; as the pane is already being freed, they leave it without
  // a page switch and without OnChanging or OnChange.
  Destroying();
  while (!FPages.empty()) delete FPages.back();
  // Both handlers lead to DoColorsChange, which uses the icon panel and the splitter and must not
  // run during the remaining teardown.
  FColors->OnChange = nullptr;
  FBackground->OnChange = nullptr;
}

// Works like the page's setter, with one difference: the children are told even when the manager
// is unchanged.
void TKxCustomNavigationPane::SetStyleManager(TKxNavPaneStyleManager* V) {
  if (V != FStyle.Manager) {
    if (!ComponentState().Contains(csLoading)) FStyle.ParentStyleManager = false;
    if (FStyle.Manager) {
      FStyle.Manager->UnregisterChanges(FStyle.Link.get());
      FStyle.Manager->RemoveFreeNotification(this);
    }
    FStyle.Manager = V;
    if (V) {
      V->RegisterChanges(FStyle.Link.get());
      V->FreeNotification(this);
      DoStyleChange(V);
    }
  }
  // A repeated announcement costs little, as a child that already has this manager returns early.
  BroadcastTo(this, V);
}

void TKxCustomNavigationPane::SetParentStyleManager(bool V) {
  if (V == FStyle.ParentStyleManager) return;
  FStyle.ParentStyleManager = V;
  if (V && Parent()) Parent()->Perform(CM_PARENTSTYLEMANAGERCHANGE, 0, 0);
}

void TKxCustomNavigationPane::DoStyleChange(TObject*) {
  // What a form file holds stands while it is read.
  if (!FStyle.Manager || ComponentState().Contains(csLoading)) return;
  TKxNavPanelFonts* F = FStyle.Manager->GetFonts();
  // Changes to the colours and to the two fonts reach the pages through their OnChange handlers,
  // so no separate UpdatePages call is needed here.
  FColors->Assign(FStyle.Manager->GetColors());
  FNavPanelFont->Assign(F->GetNavPanelFont());
  FNavPanelHotTrackFont->Assign(F->GetNavPanelHotTrackFont());
  SetNavPanelHotTrackFontOptions(F->GetNavPanelHotTrackFontOptions());
}

TClass TKxCustomNavigationPane::InternalGetPageClass() const { return TKxNavPanelPage::StaticClass(); }

bool TKxCustomNavigationPane::IsNavPanelHotTrackFontStored() const {
  // The hot-track font is also written whenever the main font or the options are, so a form file
  // holds the group together. Otherwise it is written only if it differs from the main font.
  return IsNavPanelFontStored() || IsNavPanelHotTrackFontOptionsStored() ||
         !SameFont(FNavPanelHotTrackFont.get(), FNavPanelFont.get());
}

bool TKxCustomNavigationPane::IsNavPanelFontStored() const {
  return !SameIconFont(FNavPanelFont.get());
}

Integer TKxCustomNavigationPane::GetMaximizedCount() const {
  Integer N = 0;
  for (TKxCustomPage* P : FPages)
    if (auto* NP = dynamic_cast<TKxNavPanelPage*>(P); NP && !NP->GetIconic()) ++N;
  return N;
}

// Treats the first pages in the list as the large ones. Going from 4 to 2 hides index 3 and then
// 2. Going from 1 to 3 shows index 2, 1 and 0, the last of which was already large.
void TKxCustomNavigationPane::SetMaximizedCount(Integer Value) {
  Integer C = GetMaximizedCount();
  // With no pages the range is 0 to 0, so a count set before the pages exist has no effect. The
  // splitter handler also relies on the clamp when it asks for -1 or for one page too many.
  Value = std::clamp(Value, 0, Integer(FPages.size()));
  if (Value == C) return;
  while (C > Value) HidePanel(--C);
  // After hiding, C equals Value and this branch is skipped. The test on I - 1 matters when C is
  // 0, as the loop then runs down to I = 0.
  if (C < Value)
    for (Integer I = Value; I >= C; --I)
      if (I - 1 >= 0) ShowPanel(I - 1);
  UpdatePositions();
}

void TKxCustomNavigationPane::HidePanel(Integer Index) {
  if (TKxNavPanelPage* P = GetNavPage(Index)) P->SetIconic(true);
}

void TKxCustomNavigationPane::ShowPanel(Integer Index) {
  if (TKxNavPanelPage* P = GetNavPage(Index)) P->SetIconic(false);
}

void TKxCustomNavigationPane::SetLargeImages(TCustomImageList* V) {
  if (V == FLargeImages) return;
  // Free notifications are moved from the old list to the new one, so that Notification can reset
  // the pages when the list is destroyed.
  if (FLargeImages) FLargeImages->RemoveFreeNotification(this);
  FLargeImages = V;
  if (V) V->FreeNotification(this);
  UpdatePages();
}

void TKxCustomNavigationPane::SetSmallImages(TCustomImageList* V) {
  if (V == FSmallImages) return;
  if (FSmallImages) FSmallImages->RemoveFreeNotification(this);
  FSmallImages = V;
  if (V) V->FreeNotification(this);
  UpdatePages();
}

void TKxCustomNavigationPane::SetButtonHeight(Integer V) {
  if (V == FButtonHeight) return;
  FButtonHeight = V;
  UpdatePages();
  FIconPanel->SetHeight(V);
}

void TKxCustomNavigationPane::SetButtonWidth(Integer V) {
  if (V == FButtonWidth) return;
  FButtonWidth = V;
  UpdatePages();
  // The drop button shares the row with the page icons and is kept as wide as they are.
  FIconPanel->DropButton()->SetWidth(V);
}

void TKxCustomNavigationPane::SetSplitterHeight(Integer V) {
  // The height is kept by the splitter alone; the pane has no copy.
  if (V != FSplitter->Height()) FSplitter->SetHeight(V);
}

void TKxCustomNavigationPane::SetResizable(bool V) {
  if (V == FResizable) return;
  FResizable = V;
  // A disabled splitter also paints without its grip dots, which shows that the pane cannot be
  // resized.
  FSplitter->SetEnabled(V);
}

void TKxCustomNavigationPane::SetAutoHeaders(bool V) {
  if (V == FAutoHeaders) return;
  FAutoHeaders = V;
  UpdatePages();
}

void TKxCustomNavigationPane::SetWordWrap(bool V) {
  if (V == FWordWrap) return;
  FWordWrap = V;
  UpdatePages();
}

void TKxCustomNavigationPane::SetAlignment(TAlignment V) {
  if (V == FAlignment) return;
  FAlignment = V;
  UpdatePages();
}

void TKxCustomNavigationPane::SetNavPanelHotTrackFontOptions(TKxTrackFontOptions V) {
  if (V == FHotTrackOptions) return;
  FHotTrackOptions = V;
  UpdatePages();
}

void TKxCustomNavigationPane::DoNavPanelFontChange(TObject*) { UpdatePages(); }

// Pushes all shared settings of the pane down to its pages; the pane's setters and change handlers
// end here. Pages whose buttons are not both present are passed over.
void TKxCustomNavigationPane::UpdatePages() {
  for (TKxCustomPage* Page : FPages) {
    auto* P = dynamic_cast<TKxNavPanelPage*>(Page);
    if (!P || !P->NavPanelButton() || !P->IconButton()) continue;
    // Comes first, so that a header created here still receives the word wrap, alignment and
    // images set further down.
    P->SetAutoHeader(FAutoHeaders);
    // Only the button in use is sized; the other must stay at 0 for UpdatePositions.
    if (!P->GetIconic()) P->NavPanelButton()->SetHeight(FButtonHeight);
    if (P->GetIconic()) P->IconButton()->SetWidth(FButtonWidth);
    P->NavPanelButton()->SetColors(FColors.get());
    P->IconButton()->SetColors(FColors.get());
    P->NavPanelButton()->SetHotTrackFontOptions(FHotTrackOptions);
    P->NavPanelButton()->GetFont()->Assign(FNavPanelFont.get());
    P->NavPanelButton()->SetHotFont(FNavPanelHotTrackFont.get());
    P->SetWordWrap(FWordWrap);
    P->SetAlignment(FAlignment);
    P->NavPanelButton()->SetImages(FLargeImages);
    if (FAutoHeaders && P->Header()) P->Header()->SetImages(FLargeImages);
    P->IconButton()->SetImages(FSmallImages);
  }
}

// Assigns Top and Left values that put the aligned controls in order: the splitter above, then the
// large buttons in page order, then the icon panel at the bottom. Alignment then works out the
// final bounds.
void TKxCustomNavigationPane::UpdatePositions() {
  if (ComponentState().Contains(csDestroying) || !FIconPanel) return;
  // Both holds last until the end of the method. Without them, each SetTop or SetLeft could
  // realign the controls halfway through and spoil the order being built.
  TAlignHold HoldPane(this);
  TAlignHold HoldPanel(FIconPanel);
  FSplitter->SetTop(0);
  // Starts beyond the right edge, so the drop button stays to the right of the page icons.
  FIconPanel->DropButton()->SetLeft(Width());
  FIconPanel->SetTop(Height() - FIconPanel->Height());
  // With a splitter of 7, buttons of 28 by 22 and pages large, iconic, large, the Tops become 7,
  // 35, 35 and the icon Lefts 0, 0, 22. Hidden buttons add nothing, as their size is 0.
  Integer Y = FSplitter->Height(), X = 0;
  for (TKxCustomPage* Page : FPages) {
    auto* P = dynamic_cast<TKxNavPanelPage*>(Page);
    if (!P || !P->NavPanelButton() || !P->IconButton()) return;
    P->IconButton()->SetLeft(X);
    X += P->IconButton()->Width();
    P->NavPanelButton()->SetTop(Y);
    Y += P->NavPanelButton()->Height();
    P->Invalidate();
  }
  Invalidate();
}

void TKxCustomNavigationPane::DoColorsChange(TObject*) {
  // The constructor attaches this handler before it creates the icon panel, so a change that early
  // has nothing to update.
  if (!FIconPanel) return;
  FIconPanel->SetColors(FColors.get());
  UpdatePages();
  FSplitter->SetColorFrom(FColors->GetSplitterColorFrom());
  FSplitter->SetColorTo(FColors->GetSplitterColorTo());
  Invalidate();
}

// Turns a drag into steps of one page. With a button height of 28, a size below 14 makes one page
// iconic, a size above 42 makes one large again, and 14 to 42 does nothing.
void TKxCustomNavigationPane::DoSplitterCanResize(TObject*, Integer& NewSize, bool& Accept) {
  const Integer C = GetMaximizedCount(), H = FButtonHeight;
  if (NewSize < H / 2) SetMaximizedCount(C - 1);
  else if (NewSize > H + H / 2) SetMaximizedCount(C + 1);
  // The resize is refused in every case, because SetMaximizedCount has already done the layout.
  NewSize = 0;
  Accept = false;
}

void TKxCustomNavigationPane::DoDropDownMenu(TObject*, TPoint MousePos, bool& Handled) {
  if (OnDropDownMenu) OnDropDownMenu(this, MousePos, Handled);
}

void TKxCustomNavigationPane::SetActivePage(TKxCustomPage* Page) {
  {
    // Handlers run by the page switch may free the pane. The inner block ends the watch once that
    // has been checked.
    TComponentWatch Self(this);
    TKxCustomPageList::SetActivePage(Page);
    if (Self.Gone()) return;
  }
  // Asks for the active page again and does not use the argument, since the base class decides
  // whether the switch takes place. Both buttons are pressed, so the selection still shows if the
  // page later changes between large and iconic.
  auto* P = dynamic_cast<TKxNavPanelPage*>(GetActivePage());
  if (!P || !P->NavPanelButton() || !P->IconButton()) return;
  P->NavPanelButton()->SetDown(true);
  P->IconButton()->SetDown(true);
  P->NavPanelButton()->Invalidate();
  P->IconButton()->Invalidate();
  P->Invalidate();
}

void TKxCustomNavigationPane::InsertPage(TKxCustomPage* Page) {
  TKxCustomPageList::InsertPage(Page);
  Page->SetTop(FIconPanel->Top());
  // The first page added becomes active by itself, but not during loading, when the form file
  // decides.
  if (!GetActivePage() && !IsLoading()) SetActivePage(Page);
  UpdatePositions();
}

void TKxCustomNavigationPane::RemovePage(TKxCustomPage* Page) {
  // Removing a page may run handlers that destroy the pane, so it is repainted only if it still
  // exists.
  TComponentWatch Self(this);
  TKxCustomPageList::RemovePage(Page);
  if (!Self.Gone()) Invalidate();
}

TKxCustomPage* TKxCustomNavigationPane::HidePage(TKxCustomPage* Page) {
  TKxCustomPage* R = TKxCustomPageList::HidePage(Page);
  if (R) UpdatePositions();
  return R;
}

TKxCustomPage* TKxCustomNavigationPane::ShowPage(TKxCustomPage* Page, Integer PageIndex) {
  TKxCustomPage* R = TKxCustomPageList::ShowPage(Page, PageIndex);
  if (R) UpdatePositions();
  return R;
}

void TKxCustomNavigationPane::Loaded() {
  TKxCustomPageList::Loaded();
  // Pages, buttons and sizes arrive in file order while loading; one final pass puts them in
  // place.
  UpdatePositions();
}

void TKxCustomNavigationPane::Notification(TComponent* AComponent, TOperation Operation) {
  TKxCustomPageList::Notification(AComponent, Operation);
  if (Operation != opRemove) return;
  // The setters are used so that the pages are handed null too and do not keep a list that is
  // being freed.
  if (AComponent == FLargeImages) SetLargeImages(nullptr);
  if (AComponent == FSmallImages) SetSmallImages(nullptr);
  if (AComponent == FStyle.Manager) SetStyleManager(nullptr);
}

void TKxCustomNavigationPane::WndProc(TMessage& M) {
  switch (M.Msg) {
    case CM_PARENTSTYLEMANAGERCHANGED:
      if (reinterpret_cast<TControl*>(M.WParam) != this && FStyle.ParentStyleManager) {
        SetStyleManager(reinterpret_cast<TKxNavPaneStyleManager*>(M.LParam));
        SetParentStyleManager(true);
      }
      // Also reached when the pane does not follow its parent: the children are then told the
      // pane's own manager.
      BroadcastTo(this, FStyle.Manager);
      return;
    case CM_PARENTSTYLEMANAGERCHANGE: BroadcastTo(this, FStyle.Manager); return;
    case CM_CONTROLCHANGE:
      TKxCustomPageList::WndProc(M);
      BroadcastTo(this, FStyle.Manager);
      return;
    default: TKxCustomPageList::WndProc(M);
  }
}

bool TKxCustomNavigationPane::DoEraseBackground(TCanvas* C, LPARAM) {
  // An active page covers this area, so erasing under it would only cause flicker. The method
  // returns true either way, which marks the background as done.
  if (!GetActivePage()) {
    C->Brush()->SetStyle(bsSolid);
    C->Brush()->SetColor(GetColor());
    C->FillRect(GetClientRect());
    FBackground->DrawImage(C, GetClientRect());
  }
  return true;
}

void TKxCustomNavigationPane::Paint() {
  // The border (BorderWidth lies inside the client area here) in the frame
  // colour.
  TCanvas* C = Canvas();
  C->Brush()->SetStyle(bsSolid);
  C->Brush()->SetColor(FColors->GetFrameColor());
  // One frame is drawn per pixel of border, each one pixel further in: a width of 2 draws the
  // client edge and the rectangle just inside it. A width of 0 draws none.
  for (Integer I = 0; I < GetBorderWidth(); ++I) {
    TRect R = GetClientRect();
    InflateRect(R, -I, -I);
    C->FrameRect(R);
  }
}

}  // namespace kx
