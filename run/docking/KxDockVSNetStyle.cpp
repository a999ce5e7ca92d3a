/*
 * Lets docked forms retreat into a strip of tabs at a window's edge and slide out again as a
 * popup. A side panel owns a channel, which holds blocks of panes (a pane stands for one tab) and
 * a popup panel with its splitter. DoHideControl gives a form a tab and moves it into the popup;
 * the popup's DoShowControl returns it to the place kept in the side panel's dock tree. Hovering
 * over or clicking a tab starts a slide, driven by one timer object that the channels share. A
 * channel's ActivePane is the pane whose form the popup shows, null once it is closed.
 */
#include "KxDockVSNetStyle.h"

#include <algorithm>

#include "KxDockControlForm.routines.h"
#include "KxDockSupportProc.h"
#include "KxSysUtils.h"

namespace kx {

namespace {

// Milliseconds between two steps of a slide, and below it the pixels moved per step. With 20 and
// 20, a popup 100 wide needs six ticks (offsets 0, 20, 40, 60, 80, 100), so about 120 ms.
Integer GAnimationInterval = 20;
Integer GAnimationMoveWidth = 20;
// Milliseconds the mouse must rest on a tab before its popup opens; a click does not wait for it.
Integer GAnimationStartInterval = 400;
// The one slide shared by the channels of all servers. It has no owner, so FreeAnimate has to
// delete it, and it is null until a slide is first asked for.
TPopupPanelAnimate* GAnimate = nullptr;

void FreeAnimate() {
  delete GAnimate;
  GAnimate = nullptr;
}

// New animation settings take effect with the next slide: one under way
// ends with its popup hidden (and its form aligning again).
void RenewAnimate() {
  if (GAnimate && GAnimate->AnimateChannel) {
    TKxDockVSChannel* C = GAnimate->AnimateChannel;
    // Goes through HidePopupPanel instead of deleting the timer at once: that stops the slide,
    // which turns the parent's aligning back on, and does not leave the popup standing half way
    // out.
    C->HidePopupPanel(C->ActivePane);
  }
  FreeAnimate();
}

// Deletes the ownerless timer object when the program's static objects are destroyed.
struct TAnimateFinalizer {
  ~TAnimateFinalizer() { FreeAnimate(); }
} GAnimateFinalizer;

// Null both without a server and when the server uses another kind of dock style, so callers test
// the result before using it.
TKxDockVSNetStyle* VSNetStyleOf(TKxDockServer* Server) {
  return Server ? dynamic_cast<TKxDockVSNetStyle*>(Server->GetDockStyle()) : nullptr;
}

// Runs Work with the desktop's window updates locked and Parent not
// aligning, both undone also when Work raises.
template <class F>
void Locked(TWinControl* Parent, F&& Work) {
  KxDockLockWindow(nullptr);
  if (Parent) Parent->DisableAlign();
  try {
    Work();
  } catch (...) {
    if (Parent) Parent->EnableAlign();
    KxDockUnLockWindow();
    throw;
  }
  // Aligning comes back while the windows are still locked, so the controls settle in their new
  // places before anything is redrawn.
  if (Parent) Parent->EnableAlign();
  KxDockUnLockWindow();
}

// The dock client of Form as the side panel's size logic wants it set.
struct TGlobalClientScope {
  // A form without a dock client leaves the global one as it was. The destructor puts the earlier
  // client back in either case, also when an exception passes through.
  explicit TGlobalClientScope(TControl* Form) : Saved(KxGlobalDockClient) {
    if (auto* C = FindDockClient(Form)) KxGlobalDockClient = C;
  }
  ~TGlobalClientScope() { KxGlobalDockClient = Saved; }
  IKxDockClient* Saved;
};

// Climbs the parent chain, so a button deep inside a popped-up form counts as part of the popup
// too. Null gives false.
bool IsPopupSystemControl(TControl* C) {
  for (; C; C = C->Parent())
    if (dynamic_cast<TKxDockVSPopupPanel*>(C) || dynamic_cast<TKxDockVSPopupPanelSplitter*>(C) ||
        dynamic_cast<TKxDockVSChannel*>(C))
      return true;
  return false;
}

// Looks among the direct children of a tab host for its page control. Callers also use the result
// as a test: null means the control is treated as a single form and not as a set of pages.
TKxDockTabPageControl* PagesOfHost(TControl* C) {
  auto* Host = dynamic_cast<TKxDockTabHostForm*>(C);
  if (!Host) return nullptr;
  for (Integer I = 0; I < Host->ControlCount(); ++I)
    if (auto* P = dynamic_cast<TKxDockTabPageControl*>(Host->Controls(I))) return P;
  return nullptr;
}

TControl* FormOfSheet(TKxDockTabSheet* S) { return S && S->ControlCount() > 0 ? S->Controls(0) : nullptr; }

}  // namespace

// ---------------------------------------------------------------------------
// Unit routines
// ---------------------------------------------------------------------------
std::vector<TKxDockVSChannel*> ChannelsOf(TKxDockServer* Server) {
  std::vector<TKxDockVSChannel*> R;
  if (!Server) return R;
  for (TAlign A : {alNone, alTop, alBottom, alLeft, alRight, alClient, alCustom})
    if (auto* P = dynamic_cast<TKxDockVSNETPanel*>(Server->DockPanelWithAlign(A)); P && P->VSChannel)
      R.push_back(P->VSChannel);
  return R;
}

// Walks the channels of every registered dock server, not just those of one form. Exclude stays
// open; null closes them all.
void HideAllPopupPanel(TKxDockVSChannel* Exclude) {
  auto* G = KxGlobalDockRegistry();
  if (!G) return;
  for (Integer I = 0; I < G->GetDockServerCount(); ++I)
    for (auto* C : ChannelsOf(G->GetDockServer(I)))
      if (C != Exclude) C->HidePopupPanel(C->ActivePane);
}

// Finds the channel for two kinds of site: the popup panel itself, or a site whose parent is
// docked in a popup panel, such as the page control of an auto-hidden tab host. Null for any other
// site.
TKxDockVSChannel* RetrieveChannel(TWinControl* HostDockSite) {
  if (auto* P = dynamic_cast<TKxDockVSPopupPanel*>(HostDockSite)) return P->VSChannel;
  if (HostDockSite && HostDockSite->Parent())
    if (auto* P = dynamic_cast<TKxDockVSPopupPanel*>(HostDockSite->Parent()->HostDockSite())) return P->VSChannel;
  return nullptr;
}

// Does nothing for a form without a dock client or with a client of another dock style.
void UnAutoHideDockForm(TWinControl* Form) {
  auto* C = FindDockClient(Form);
  if (auto* S = C ? dynamic_cast<TKxDockVSNetStyle*>(C->GetDockStyle()) : nullptr) S->DoUnAutoHideDockForm(Form);
}

bool IsOverPopupSystem(const TPoint& P) {
  auto Direct = [](const TPoint& Q) { return IsPopupSystemControl(FindVCLWindow(Q)); };
  if (Direct(P)) return true;
  // A menu or hint window touching the popup keeps it open.
  HWND W = WindowFromPoint(P);
  if (!W || !(GetWindowLong(W, GWL_STYLE) & WS_POPUP)) return false;
  DWORD Pid = 0;
  GetWindowThreadProcessId(W, &Pid);
  // Popup windows of other processes do not count, even when they lie over the popup.
  if (Pid != DWORD(::getpid())) return false;
  TRect R;
  GetWindowRect(W, R);
  // Tests one point just outside each side of the window, level with its top. For a menu spanning
  // 200 to 300 these are x = 199 and x = 300, since the right edge of a window rectangle is
  // already outside it.
  return Direct(TPoint(R.Left - 1, R.Top)) || Direct(TPoint(R.Right, R.Top));
}

Integer TKxDockVSNetStyle::GetAnimationInterval() { return GAnimationInterval; }
Integer TKxDockVSNetStyle::GetAnimationMoveWidth() { return GAnimationMoveWidth; }
Integer TKxDockVSNetStyle::GetAnimationStartInterval() { return GAnimationStartInterval; }

void TKxDockVSNetStyle::SetAnimationInterval(Integer Value) {
  if (Value == GAnimationInterval) return;
  GAnimationInterval = Value;
  // The timer reads the interval in its constructor, so a new value needs a new timer object.
  RenewAnimate();
}

void TKxDockVSNetStyle::SetAnimationMoveWidth(Integer Value) {
  if (Value == GAnimationMoveWidth) return;
  GAnimationMoveWidth = Value;
  // The step is read anew at each tick; dropping the current slide keeps it from changing speed
  // half way.
  RenewAnimate();
}

// Needs no renewal: MouseMove reads the value each time it arms the delay timer.
void TKxDockVSNetStyle::SetAnimationStartInterval(Integer Value) { GAnimationStartInterval = Value; }

// ---------------------------------------------------------------------------
// TKxDockVSNETChannelOption
// ---------------------------------------------------------------------------
VCL_CLASS_EX(TKxDockVSNETChannelOption, TKxDockBasicServerOption, nullptr, {
  using C = TKxDockVSNETChannelOption;
  Published<C>(Rec)
      .Prop("ActivePaneSize", &C::GetActivePaneSize, &C::SetActivePaneSize)
      .Default(100)
      .Prop("ShowImage", &C::GetShowImage, &C::SetShowImage)
      .Default(true)
      .Prop("MouseleaveHide", &C::GetMouseleaveHide, &C::SetMouseleaveHide)
      .Default(true)
      .Prop("HideHoldTime", &C::GetHideHoldTime, &C::SetHideHoldTime)
      .Default(1000)
      .Prop("TabColor", &C::GetTabColor, &C::SetTabColor)
      .Type(TypeInfoColor())
      .Default(clBtnFace);
})

void TKxDockVSNETChannelOption::SetActivePaneSize(Integer Value) {
  // The limit is applied before the comparison, so setting 10 while the size is already 24 counts
  // as no change.
  Value = std::max<Integer>(24, Value);
  if (Value == FActivePaneSize) return;
  FActivePaneSize = Value;
  Changed();
}

void TKxDockVSNETChannelOption::SetTabColor(TColor Value) {
  if (Value == FTabColor) return;
  FTabColor = Value;
  Changed();
}

// Copies from an option of the same class; any other source, null included, is left to the base
// class to deal with.
void TKxDockVSNETChannelOption::Assign(TPersistent* Source) {
  auto* S = dynamic_cast<TKxDockVSNETChannelOption*>(Source);
  if (!S) {
    TKxDockBasicServerOption::Assign(Source);
    return;
  }
  InUpdate([&] {
    // The setters are used rather than the fields, so the lower limit and the test for a real
    // change hold here as well.
    SetActivePaneSize(S->FActivePaneSize);
    SetShowImage(S->FShowImage);
    SetMouseleaveHide(S->FMouseleaveHide);
    SetHideHoldTime(S->FHideHoldTime);
    SetTabColor(S->FTabColor);
    TKxDockBasicServerOption::Assign(Source);
  });
}

// ---------------------------------------------------------------------------
// Panes and blocks
// ---------------------------------------------------------------------------
VCL_CLASS_EX(TKxDockVSPane, TObject, nullptr, (void)0)
VCL_CLASS_EX(TKxDockVSBlock, TObject, nullptr, (void)0)

TKxDockVSPane::TKxDockVSPane(TKxDockVSBlock* ABlock, TCustomForm* AForm, Integer AWidth, Integer AIndex)
    : Block(ABlock), DockForm(AForm), Index(AIndex), Width(AWidth), Visible(AForm->GetVisible()) {}

// Clears the pointers that the block and the channel hold to this pane, so neither is left with a
// dangling one. Both must therefore outlive the pane. Removing the pane whose form is in the popup
// also reports the change through SetPopupPane.
TKxDockVSPane::~TKxDockVSPane() {
  if (!Block) return;
  if (Block->ActivePane == this) Block->ActivePane = nullptr;
  TKxDockVSChannel* C = Block->VSChannel;
  // A form still standing no longer tells this channel when it goes.
  if (C && DockForm) DockForm->RemoveFreeNotification(C);
  if (C && C->MouseOverPane == this) C->MouseOverPane = nullptr;
  if (C && C->ActivePane == this) C->SetPopupPane(nullptr);
}

// True for the pane whose form the popup shows. This is not the block's own ActivePane, which
// marks the wide tab with the caption and stays set while the popup is closed.
bool TKxDockVSPane::Active() const { return Block && Block->VSChannel && Block->VSChannel->ActivePane == this; }

TKxDockVSBlock::~TKxDockVSBlock() {
  // Panes tell the block and the channel goodbye while both still stand.
  while (!Panes.empty()) Panes.pop_back();
}

// Goes by the panes' Visible flags and not by the forms, because the forms of a tab host's
// inactive pages are hidden while their tabs still show.
bool TKxDockVSBlock::AnyVisible() const {
  return std::any_of(Panes.begin(), Panes.end(), [](auto& P) { return P->Visible; });
}

// Searches from From on, From included, and wraps round once. With three panes, From = 2 tries 2,
// 0, 1, and From = 3 starts at 0. Null when no pane is visible or the block is empty.
TKxDockVSPane* TKxDockVSBlock::NextVisible(Integer From) const {
  const Integer N = PaneCount();
  for (Integer K = 0; K < N; ++K) {
    TKxDockVSPane* P = Pane(((From + K) % N + N) % N);
    if (P->Visible) return P;
  }
  return nullptr;
}

// Null in gives null out, so callers can pass the result of a failed cast. The new pane's Index is
// the count before it is added, which equals its position in Panes.
TKxDockVSPane* TKxDockVSBlock::AddPane(TCustomForm* Form, Integer W) {
  if (!Form) return nullptr;
  Panes.push_back(std::make_unique<TKxDockVSPane>(this, Form, W, PaneCount()));
  // Freed while it has this tab (a tab host's page too), it takes the tab
  // along.
  if (VSChannel) Form->FreeNotification(VSChannel);
  // While a layout is loading, the width kept in the dock client must not be overwritten with the
  // one the form happens to have.
  if (!KxGlobalDockIsLoading())
    if (auto* C = FindDockClient(Form)) C->VSPaneWidth = W;
  return Panes.back().get();
}

// Keeps each pane's Index equal to its position. Removing pane 1 of three turns pane 2 into pane
// 1, and if the removed pane was active, the search for a successor starts there. Removing the
// last one starts at the new last pane. An index out of range is ignored.
void TKxDockVSBlock::DeletePane(Integer I) {
  if (I < 0 || I >= PaneCount()) return;
  // Must be read before the erase, because the pane's destructor clears ActivePane.
  const bool WasActive = ActivePane == Pane(I);
  for (Integer K = I + 1; K < PaneCount(); ++K) Pane(K)->Index = K - 1;
  Panes.erase(Panes.begin() + I);
  if (WasActive) ActivePane = PaneCount() ? NextVisible(std::min(I, PaneCount() - 1)) : nullptr;
}

TKxDockVSPane* TKxDockVSBlock::FindDockControl(TControl* Form, Integer& I) const {
  for (I = 0; I < PaneCount(); ++I)
    if (Pane(I)->DockForm == Form) return Pane(I);
  if (BlockType == btTabBlock && PaneCount() > 0) {
    // The host itself, also once it has floated its pages on its way out.
    TWinControl* Site = Pane(0)->DockForm->HostDockSite();
    // The form of a page is docked in the host's page control, so the parent of that site is the
    // host. TabHost covers the moment when the pages are no longer docked there.
    if ((Form && static_cast<TControl*>(TabHost) == Form) || (Site && Site->Parent() == Form)) {
      I = 0;
      return Pane(0);
    }
  }
  I = -1;
  return nullptr;
}

// One wide tab and the rest narrow: three panes with widths of 20 and 100 give 2 * 20 + 100 = 140.
Integer TKxDockVSBlock::GetTotalWidth() const {
  return (PaneCount() - 1) * InactiveBlockWidth + ActiveBlockWidth;
}

// Makes one pane for a single form, or one for each page of a tab host. The channel must be set,
// as its side decides which dimension counts.
void TKxDockVSBlock::AddDockControl(TWinControl* Control) {
  const TAlign A = VSChannel->ChannelAlign();
  // The pane's width is the size across the channel: the height at top and bottom, the width at
  // left and right. 100 stands in when there is no control or no such side.
  Integer W = 100;
  if (Control && (A == alTop || A == alBottom)) W = Control->Height();
  else if (Control && (A == alLeft || A == alRight)) W = Control->Width();
  if (auto* Pages = PagesOfHost(Control)) {
    BlockType = btTabBlock;
    // The host is not the DockForm of any pane, so it is remembered here for FindDockControl and
    // for the channel's Notification.
    TabHost = Control;
    const Integer Before = PaneCount();
    for (Integer I = 0; I < Pages->GetCount(); ++I) {
      TKxDockTabSheet* S = Pages->Pages(I);
      auto* F = dynamic_cast<TCustomForm*>(FormOfSheet(S));
      if (!F) continue;
      // Hiding the inactive pages below would lose their own visibility; the popup's DoShowControl
      // reads it back from OldVisible when the host returns to the side panel.
      if (auto* VS = dynamic_cast<TKxDockVSNETTabSheet*>(S)) VS->OldVisible = F->GetVisible();
      // Has to come before the form is hidden: the pane takes its Visible flag from the form, and
      // a page hidden first would get no tab.
      AddPane(F, W);
      if (S != Pages->ActivePage()) F->SetVisible(false);
    }
    // Starts at the first pane added by this call and wraps back to earlier ones if none of the
    // new ones is visible.
    if (PaneCount() > 0) ActivePane = NextVisible(Before);
  } else {
    BlockType = btConjoinBlock;
    if (auto* P = AddPane(dynamic_cast<TCustomForm*>(Control), W)) ActivePane = P;
  }
  ResetActiveBlockWidth();
}

// Makes the wide tab just long enough for the longest caption, up to the channel's ActivePaneSize.
// With narrow tabs of 20 and a limit of 100, a caption of 40 pixels gives 40 + 20 + 10 = 70, while
// one of 80 would give 110 and is cut to 100.
void TKxDockVSBlock::ResetActiveBlockWidth() {
  ActiveBlockWidth = 0;
  TWinControl* Parent = VSChannel->Parent();
  TCanvas* Canvas = nullptr;
  if (auto* F = dynamic_cast<TCustomForm*>(Parent)) Canvas = F->Canvas();
  else if (auto* C = dynamic_cast<TCustomControl*>(Parent)) Canvas = C->Canvas();
  if (!Panes.empty() && Canvas) {
    for (auto& P : Panes) {
      const Integer L = Canvas->TextWidth(P->DockForm->GetText()) + InactiveBlockWidth + 10;
      if (L >= VSChannel->ActivePaneSize) {
        ActiveBlockWidth = VSChannel->ActivePaneSize;
        // The limit is reached, so longer captions can change nothing.
        break;
      }
      ActiveBlockWidth = std::max(ActiveBlockWidth, L);
    }
  }
  // Still zero means nothing was measured, because there are no panes or the parent offers no
  // canvas. The full limit is used then.
  if (ActiveBlockWidth == 0) ActiveBlockWidth = VSChannel->ActivePaneSize;
}

// ---------------------------------------------------------------------------
// TPopupPanelAnimate
// ---------------------------------------------------------------------------
VCL_CLASS_EX(TPopupPanelAnimate, TTimer, nullptr, (void)0)

TPopupPanelAnimate::TPopupPanelAnimate(TComponent* AOwner) : TTimer(AOwner) {
  SetInterval(Cardinal(GAnimationInterval));
  // Stays off until PopupForm or HideForm gives it a channel.
  SetEnabled(false);
  // The platform timer ticks only with a handler.
  SetOnTimer([](TObject*) {});
}

// Creates the shared slide on first use and again after FreeAnimate, so the pointer should not be
// kept across calls that may free it.
TPopupPanelAnimate* PopupPanelAnimate() {
  if (!GAnimate) GAnimate = new TPopupPanelAnimate(nullptr);
  return GAnimate;
}

// Does not create anything, so the result may be null.
TPopupPanelAnimate* ExistingPopupPanelAnimate() { return GAnimate; }

// Breaks the slide off and leaves the popup where it is; hiding it is up to the caller.
// CurrentWidth above zero means the first tick has run and switched the parent's aligning off, so
// exactly then it has to be switched on again.
void TPopupPanelAnimate::Stop() {
  if (CurrentWidth > 0 && AnimateChannel && AnimateChannel->Parent()) AnimateChannel->Parent()->EnableAlign();
  SetEnabled(false);
  AnimateChannel = nullptr;
  CurrentWidth = 0;
  MaxWidth = 0;
}

// Takes over from a slide still running, of this or another channel, after giving that one's
// parent its aligning back. State 0 slides in; the first move comes with the next tick.
void TPopupPanelAnimate::PopupForm(TKxDockVSChannel* Channel, Integer Width) {
  if (CurrentWidth > 0 && AnimateChannel && AnimateChannel->Parent()) AnimateChannel->Parent()->EnableAlign();
  AnimateChannel = Channel;
  SetEnabled(Channel != nullptr);
  MaxWidth = Width;
  CurrentWidth = 0;
  AnimateState = 0;
}

// Unlike PopupForm it gives way: while a slide is running the request is dropped. State 1 slides
// out.
void TPopupPanelAnimate::HideForm(TKxDockVSChannel* Channel, Integer Width) {
  if (AnimateChannel) return;
  AnimateChannel = Channel;
  SetEnabled(Channel && Channel->GetActiveDockForm());
  MaxWidth = Width;
  CurrentWidth = 0;
  AnimateState = 1;
}

// Places the popup for the current offset, then advances it; the tick that finds the offset at or
// past MaxWidth ends the slide. With a width of 50 and steps of 20 the offsets are 0, 20, 40 and
// 60, so the fourth tick is the last.
void TPopupPanelAnimate::Timer() {
  TKxDockVSChannel* C = AnimateChannel;
  if (!C || !C->VSPopupPanel || !C->VSPopupPanelSplitter || !C->Parent()) {
    SetEnabled(false);
    AnimateChannel = nullptr;
    return;
  }
  TKxDockVSPopupPanel* P = C->VSPopupPanel;
  TKxDockVSPopupPanelSplitter* S = C->VSPopupPanelSplitter;
  // Sliding in must stop exactly at the full width, so an offset of 60 counts as 50 for a popup 50
  // wide. Sliding out uses the plain offset, as the popup is hidden at the end anyway.
  const Integer D = std::min(CurrentWidth, MaxWidth);
  const bool In = AnimateState == 0;
  if (CurrentWidth == 0) {
    // Done once per slide, on its first tick, and paired with the EnableAlign at the end or in
    // Stop. Otherwise the parent could realign its controls in the middle of the movement.
    C->Parent()->DisableAlign();
    C->BringPopupToFront();
  }
  switch (C->ChannelAlign()) {
    case alLeft:
      if (In) {
        if (CurrentWidth == 0) {
          // The full size is set on the first tick; after that the popup is merely moved, so its
          // form is not laid out again at every step.
          P->SetBounds(P->Left(), C->Top(), MaxWidth, C->Height());
          S->SetBounds(S->Left(), C->Top(), S->SplitWidth, C->Height());
        }
        // The popup comes out from behind the channel. With the channel at 0, 22 wide, and a popup
        // of 100, Left runs from 22 + 0 - 100 = -78 up to 22.
        P->SetLeft(C->Left() + C->Width() + D - P->Width());
      } else {
        P->SetLeft(C->Left() - CurrentWidth);
      }
      S->SetLeft(P->Left() + P->Width());
      break;
    case alRight:
      if (In) {
        if (CurrentWidth == 0) {
          P->SetBounds(P->Left(), C->Top(), MaxWidth, C->Height());
          S->SetBounds(S->Left(), C->Top(), S->SplitWidth, C->Height());
        }
        // Mirror image of the left side: with the channel at 500 and a popup of 100, Left falls
        // from 500 to 400, and rises again from 400 when sliding out.
        P->SetLeft(C->Left() - D);
      } else {
        P->SetLeft(C->Left() - P->Width() + CurrentWidth);
      }
      S->SetLeft(P->Left() - S->SplitWidth);
      break;
    case alTop:
      if (In) {
        if (CurrentWidth == 0) {
          P->SetBounds(C->Left(), P->Top(), C->Width(), MaxWidth);
          S->SetBounds(C->Left(), S->Top(), C->Width(), S->SplitWidth);
        }
        // The same movement as on the left side, with Top and Height in place of Left and Width.
        P->SetTop(C->Top() + C->Height() + D - P->Height());
      } else {
        P->SetTop(C->Top() - CurrentWidth);
      }
      S->SetTop(P->Top() + P->Height());
      break;
    case alBottom:
      if (In) {
        if (CurrentWidth == 0) {
          P->SetBounds(C->Left(), P->Top(), C->Width(), MaxWidth);
          S->SetBounds(C->Left(), S->Top(), C->Width(), S->SplitWidth);
        }
        P->SetTop(C->Top() - D);
      } else {
        P->SetTop(C->Top() - P->Height() + CurrentWidth);
      }
      S->SetTop(P->Top() - S->SplitWidth);
      break;
    default:
      break;
  }
  // Shown after the placing, so the popup does not flash up at its previous position.
  P->SetVisible(true);
  S->SetVisible(true);
  if (CurrentWidth < MaxWidth) {
    CurrentWidth += GAnimationMoveWidth;
    return;
  }
  // The slide is wound up completely before the calls below. HidePopupPanel stops a slide that
  // still names its channel, and Stop would then enable the parent's aligning a second time.
  C->Parent()->EnableAlign();
  SetEnabled(false);
  AnimateChannel = nullptr;
  CurrentWidth = 0;
  MaxWidth = 0;
  TKxDockVSNetStyle* Style = VSNetStyleOf(C->GetDockServer());
  if (!In) {
    // Before the hiding, which clears ActivePane: the style can still see which pane is closing.
    if (Style) Style->EndPopup(C);
    C->HidePopupPanel(C->ActivePane);
  } else {
    if (Style) Style->BeginPopup(C);
    C->AutoFocusActiveDockForm();
    // Popups of other channels close once this one is fully out.
    HideAllPopupPanel(C);
  }
}

// ---------------------------------------------------------------------------
// TKxDockVSChannel
// ---------------------------------------------------------------------------
VCL_CLASS_EX(TKxDockVSChannel, TCustomControl, nullptr, (void)0)

TKxDockVSChannel::TKxDockVSChannel(TComponent* AOwner) : TCustomControl(AOwner) {
  // With any other owner the pointer is null; the channel then has no server or style and reports
  // alNone as its side.
  VSNETDockPanel = dynamic_cast<TKxDockVSNETPanel*>(AOwner);
  SetColor(TColor(0x00EFF3F7));
  SetParentFont(true);
  DockStyleLink = std::make_unique<TKxDockStyleLink>();
  // Repeats the copying of tab size and colour whenever the link reports a change of the style.
  DockStyleLink->OnStyleChanged = [this](TObject*) { SyncWithStyle(); };
  if (TKxDockServer* S = GetDockServer()) DockStyleLink->SetDockStyle(S->GetDockStyle());
}

TKxDockVSChannel::~TKxDockVSChannel() {
  // The delay timer's handler refers to this channel, so the timer goes first.
  AnimationDelayTimer.reset();
  if (GAnimate && GAnimate->AnimateChannel == this) {
    // Stop calls the parent's EnableAlign, which is left out when the parent is itself being
    // destroyed. The shared timer is freed in either case, so that no tick can reach a deleted
    // channel.
    if (Parent() && !Parent()->ComponentState().Contains(csDestroying)) GAnimate->Stop();
    FreeAnimate();
  }
  // The panes' destructors call back into the channel, so the blocks have to go while it is still
  // whole.
  RemoveAllBlock();
  DestroyVSPopupPanel();
  DockStyleLink->SetDockStyle(nullptr);
}

void TKxDockVSChannel::AfterConstruction() {
  TCustomControl::AfterConstruction();
  SyncWithStyle();
}

TKxDockServer* TKxDockVSChannel::GetDockServer() const {
  return VSNETDockPanel ? VSNETDockPanel->DockServer() : nullptr;
}

TKxDockVSNetStyle* TKxDockVSChannel::GetDockStyle() const { return VSNetStyleOf(GetDockServer()); }

TAlign TKxDockVSChannel::ChannelAlign() const { return VSNETDockPanel ? VSNETDockPanel->GetAlign() : alNone; }

void TKxDockVSChannel::SyncWithStyle() {
  TKxDockVSNetStyle* S = GetDockStyle();
  // Without a matching style or option the channel keeps the values it has.
  if (!S || !S->GetChannelOption()) return;
  SetActivePaneSize(S->GetChannelOption()->GetActivePaneSize());
  SetTabColor(S->GetChannelOption()->GetTabColor());
}

void TKxDockVSChannel::SetActivePaneSize(Integer Value) {
  if (Value == ActivePaneSize) return;
  ActivePaneSize = Value;
  // The size is the upper limit for the wide tabs, so each block has to measure its captions
  // again.
  for (auto& B : BlockList) B->ResetActiveBlockWidth();
  Invalidate();
}

void TKxDockVSChannel::SetTabColor(TColor Value) {
  if (Value == TabColor) return;
  TabColor = Value;
  Invalidate();
}

void TKxDockVSChannel::SetBlockStartOffset(Integer Value) {
  if (Value == BlockStartOffset) return;
  BlockStartOffset = Value;
  Invalidate();
}

void TKxDockVSChannel::ResetFontAngle() {
  const TAlign A = ChannelAlign();
  Canvas()->Font()->Assign(GetFont());
  // The orientation is in tenths of a degree: 2700 turns the text by 270 degrees, so captions on
  // the left and right sides read downwards.
  Canvas()->Font()->SetOrientation(A == alLeft || A == alRight ? 2700 : 0);
}

// Both parts are owned by the parent window, not by the channel, hence the free notifications: the
// parent may delete them first. The popup is made before the splitter, which takes its side and
// cursor from it. Without a parent or side panel nothing is created.
void TKxDockVSChannel::CreateVSPopupPanel() {
  TWinControl* Par = Parent();
  if (!Par || !VSNETDockPanel) return;
  VSPopupPanel = new TKxDockVSPopupPanel(Par, VSNETDockPanel);
  VSPopupPanel->SetName(VSNETDockPanel->GetName() + "_PopupPanel");
  VSPopupPanel->SetVisible(false);
  if (dynamic_cast<TCustomForm*>(Par)) {
    VSPopupPanel->SetParent(Par);
    VSPopupPanel->SetAlign(alNone);
    VSPopupPanel->BringToFront();
  }
  VSPopupPanel->FreeNotification(this);
  VSPopupPanelSplitter = new TKxDockVSPopupPanelSplitter(Par);
  if (dynamic_cast<TCustomForm*>(Par)) {
    VSPopupPanelSplitter->SetParent(Par);
    VSPopupPanelSplitter->SetAlign(alNone);
  }
  VSPopupPanelSplitter->SetVSPopupPanel(VSPopupPanel);
  VSPopupPanelSplitter->SetColor(clBtnFace);
  VSPopupPanelSplitter->SetVisible(false);
  VSPopupPanelSplitter->FreeNotification(this);
}

// The members are cleared before anything is deleted, so a notification arriving meanwhile finds
// no half-destroyed part. A part already in its destructor is left alone, which avoids deleting it
// twice.
void TKxDockVSChannel::DestroyVSPopupPanel() {
  auto* P = VSPopupPanel;
  auto* S = VSPopupPanelSplitter;
  VSPopupPanel = nullptr;
  VSPopupPanelSplitter = nullptr;
  if (P && !P->ComponentState().Contains(csDestroying)) {
    P->RemoveFreeNotification(this);
    delete P;
  }
  if (S && !S->ComponentState().Contains(csDestroying)) {
    S->RemoveFreeNotification(this);
    delete S;
  }
}

void TKxDockVSChannel::Notification(TComponent* AComponent, TOperation Operation) {
  TCustomControl::Notification(AComponent, Operation);
  if (Operation != opRemove) return;
  if (AComponent == VSPopupPanel || AComponent == VSPopupPanelSplitter) {
    if (AComponent == VSPopupPanel) VSPopupPanel = nullptr;
    else VSPopupPanelSplitter = nullptr;
    // Popup and splitter are of no use without each other: when one goes, the other is deleted
    // with it.
    DestroyVSPopupPanel();
  } else {
    // A form freed while it has a tab takes its tab along, a tab host's
    // page only its own, a tab host its whole block (neither is a control
    // here any more: only addresses are compared).
    for (Integer B = 0; B < GetBlockCount(); ++B) {
      TKxDockVSBlock* Block = GetBlock(B);
      TKxDockVSPane* Gone = nullptr;
      for (auto& P : Block->Panes)
        if (static_cast<TComponent*>(P->DockForm) == AComponent) Gone = P.get();
      const bool HostGone = static_cast<TComponent*>(Block->TabHost) == AComponent;
      if (!Gone && !HostGone) continue;
      // The popup closes before any pane is removed, while ActivePane still points to a living
      // pane.
      HidePopupPanel(ActivePane);
      if (Gone) {
        // Keeps the pane's destructor from calling RemoveFreeNotification on a form that is being
        // destroyed.
        Gone->DockForm = nullptr;
        Block->DeletePane(Gone->Index);
      }
      if (HostGone || Block->PaneCount() == 0) DeleteBlock(B);
      else Block->ResetActiveBlockWidth();
      ResetPosition();
      Invalidate();
      // The walk ends here, since the block just handled may no longer exist and the indexes have
      // shifted.
      return;
    }
  }
}

void TKxDockVSChannel::InternalInsertControl(TWinControl* Control) {
  if (!Control) return;
  // Needed for a tab host in particular: its panes ask for notice about the pages' forms, not
  // about the host.
  Control->FreeNotification(this);
}

// Takes the control out of the popup's dock tree and leaves its tab alone; RemoveDockControl deals
// with the tab.
void TKxDockVSChannel::InternalRemoveControl(TWinControl* Control) {
  if (!Control || !VSPopupPanel) return;
  if (auto* T = dynamic_cast<TKxDockTree*>(VSPopupPanel->DockManager())) T->RemoveControl(Control);
}

// Sets both indexes to -1 when no block knows the control, so testing BlockIndex is enough.
void TKxDockVSChannel::FindDockControl(TControl* Control, Integer& BlockIndex, Integer& PaneIndex) const {
  for (BlockIndex = 0; BlockIndex < GetBlockCount(); ++BlockIndex)
    if (GetBlock(BlockIndex)->FindDockControl(Control, PaneIndex)) return;
  BlockIndex = PaneIndex = -1;
}

TKxDockVSPane* TKxDockVSChannel::FindPane(TControl* Control) const {
  Integer B = -1, I = -1;
  FindDockControl(Control, B, I);
  return B >= 0 ? GetBlock(B)->Pane(I) : nullptr;
}

// Single forms share one block at the front of the list, while a tab host gets a block of its own
// at the end. Adding form A, host H and form B gives the blocks A B, then H.
void TKxDockVSChannel::AddDockControl(TWinControl* Control) {
  if (PagesOfHost(Control)) {
    BlockList.push_back(std::make_unique<TKxDockVSBlock>(this));
    BlockList.back()->AddDockControl(Control);
  } else {
    if (BlockList.empty() || BlockList.front()->BlockType != btConjoinBlock)
      BlockList.insert(BlockList.begin(), std::make_unique<TKxDockVSBlock>(this));
    BlockList.front()->AddDockControl(Control);
  }
  InternalInsertControl(Control);
  HideAllPopupPanel(this);
  ResetPosition();
  Invalidate();
}

void TKxDockVSChannel::DeleteBlock(Integer I) {
  if (I < 0 || I >= GetBlockCount()) return;
  // The block leaves the list before it is destroyed, so whatever its panes set off on their way
  // out finds a list without it.
  auto Gone = std::move(BlockList[size_t(I)]);
  BlockList.erase(BlockList.begin() + I);
  Gone.reset();
}

void TKxDockVSChannel::RemoveAllBlock() {
  while (!BlockList.empty()) DeleteBlock(GetBlockCount() - 1);
}

// Closes the popup and removes the control's tab. A tab block goes as a whole, whichever of its
// forms was passed; a shared block goes with its last pane. A control without a tab just loses its
// free notification.
void TKxDockVSChannel::RemoveDockControl(TWinControl* Control) {
  if (VSPopupPanel) HidePopupPanel(ActivePane);
  Integer B = -1, I = -1;
  FindDockControl(Control, B, I);
  if (B >= 0) {
    TKxDockVSBlock* Block = GetBlock(B);
    if (Block->BlockType == btTabBlock) {
      DeleteBlock(B);
    } else {
      Block->DeletePane(I);
      if (Block->PaneCount() == 0) DeleteBlock(B);
      else Block->ResetActiveBlockWidth();
    }
  }
  if (Control) Control->RemoveFreeNotification(this);
  ResetPosition();
  Invalidate();
}

void TKxDockVSChannel::ResetPosition() {
  bool Any = false;
  for (auto& B : BlockList) Any = Any || B->AnyVisible();
  TWinControl* Par = Parent();
  const TAlign A = ChannelAlign();
  // The channel follows the side panel when that one changes its side.
  if (GetAlign() != A) SetAlign(A);
  if (Par) {
    // Sets the position across the side and the thickness; the extent along the side is kept as it
    // is.
    switch (A) {
      case alTop:
        SetBounds(Left(), GetClientAlignControlArea(Par, alTop, this), Width(), ChannelWidth);
        break;
      case alBottom:
        SetBounds(Left(), Par->ClientHeight() - GetClientAlignControlArea(Par, alBottom, this) - ChannelWidth + 1,
                  Width(), ChannelWidth);
        break;
      case alLeft:
        SetBounds(GetClientAlignControlArea(Par, alLeft, this), Top(), ChannelWidth, Height());
        break;
      case alRight:
        SetBounds(Par->ClientWidth() - GetClientAlignControlArea(Par, alRight, this) - ChannelWidth + 1, Top(),
                  ChannelWidth, Height());
        break;
      default:
        break;
    }
  }
  // With no visible pane the strip disappears and takes up no room.
  SetVisible(Any);
}

// Gives the tab's rectangle and moves CurrentPos on, so it has to be called once per visible pane
// and in order. The edge at the window's border lies one pixel outside the channel, which keeps
// that side of the frame from being drawn.
void TKxDockVSChannel::GetBlockRect(TKxDockVSBlock* Block, Integer Index, TRect& R) {
  const Integer L = Block->ActivePane == Block->Pane(Index) ? Block->ActiveBlockWidth : Block->InactiveBlockWidth;
  const Integer P = CurrentPos, U = BlockUpOffset;
  switch (ChannelAlign()) {
    case alTop: R = TRect(P, -1, P + L, Height() - U); break;
    case alBottom: R = TRect(P, U, P + L, Height() + 1); break;
    case alLeft: R = TRect(-1, P, Width() - U, P + L); break;
    case alRight: R = TRect(U, P, Width() + 1, P + L); break;
    default: R = TRect(); break;
  }
  // One pixel less than the length, so neighbouring tabs share a frame line: from 10, two tabs of
  // 20 span 10 to 30 and 29 to 49.
  CurrentPos += L - 1;
}

// The one walk over the tabs, used for painting and for finding the tab under the mouse, so both
// agree on the places. Visit returns true to stop. The position is kept in the channel's
// CurrentPos, so Visit must not start a second walk. Hidden panes take no room, and a block
// without visible panes adds no gap.
template <class F>
void TKxDockVSChannel::ForEachVisiblePane(F&& Visit) {
  CurrentPos = BlockStartOffset;
  for (auto& B : BlockList) {
    bool Any = false;
    for (Integer I = 0; I < B->PaneCount(); ++I) {
      if (!B->Pane(I)->Visible) continue;
      Any = true;
      TRect R;
      GetBlockRect(B.get(), I, R);
      if (Visit(B.get(), B->Pane(I), R)) return;
    }
    if (Any) CurrentPos += BlockInterval;
  }
}

void TKxDockVSChannel::ResetBlock() {
  Integer Pos = BlockStartOffset;
  for (auto& B : BlockList) {
    B->BlockStartPos = Pos;
    Pos += B->GetTotalWidth() + BlockInterval;
  }
}

void TKxDockVSChannel::Paint() {
  TCustomControl::Paint();
  TCanvas* C = Canvas();
  C->Brush()->SetColor(GetColor());
  C->FillRect(GetClientRect());
  ResetBlock();
  const TAlign A = ChannelAlign();
  ForEachVisiblePane([&](TKxDockVSBlock* B, TKxDockVSPane* P, TRect R) {
    C->Brush()->SetStyle(bsSolid);
    C->Brush()->SetColor(TabColor);
    C->FillRect(R);
    C->Brush()->SetColor(clGray);
    C->FrameRect(R);
    // Moves the corner inwards to where the icon goes; the caption below starts from the same
    // corner.
    switch (A) {
      case alTop: R.Left += 4, R.Top += 2; break;
      case alBottom: R.Left += 4, R.Top += 3; break;
      case alLeft: R.Left += 3, R.Top += 4; break;
      default: R.Left += 4, R.Top += 4; break;
    }
    // The form's icon at 16 x 16; a form without one shows nothing there.
    if (TIcon* I = P->DockForm->Icon(); I && !I->GetEmpty())
      C->StretchDraw(TRect(R.Left, R.Top, R.Left + 16, R.Top + 16), I);
    // Just the wide tab of a block has room for a caption; the others show their icon alone.
    if (B->ActivePane == P) {
      TRect T = R;
      if (A == alTop || A == alBottom) {
        T.Left += B->InactiveBlockWidth;
      } else {
        T.Top += B->InactiveBlockWidth;
        T.Left = A == alLeft ? 15 : 20;
        // The length available for the text becomes the width. For a tab 100 long starting at 0,
        // with an icon part of 20, Top is 4 + 20 = 24 and the height 76, so on the left side T
        // runs from 15 to 91, less the 3 below.
        T.Right = T.Left + T.Height();
      }
      T.Right -= 3;
      C->Brush()->SetStyle(bsClear);
      C->Font()->SetColor(clBlack);
      // On a side the turned font writes downwards: the rectangle's width
      // is the tab's length, so the ellipsis ends the caption in the tab.
      String S = P->DockForm->GetText();
      C->TextRect(T, S, TTextFormat{tfSingleLine, tfEndEllipsis, tfNoClip});
      C->Brush()->SetStyle(bsSolid);
    }
    return false;
  });
}

TKxDockVSPane* TKxDockVSChannel::PaneAtPos(const TPoint& P) {
  TKxDockVSPane* Found = nullptr;
  // Neighbouring tabs overlap by one pixel; the walk stops at the first hit, so that pixel belongs
  // to the earlier tab.
  ForEachVisiblePane([&](TKxDockVSBlock*, TKxDockVSPane* Pane, const TRect& R) {
    if (R.Contains(P)) Found = Pane;
    return Found != nullptr;
  });
  return Found;
}

// Runs the hover delay: resting on a tab that is not open arms the timer, moving to another tab
// starts the wait again, and leaving the tabs or reaching the open one stops it.
void TKxDockVSChannel::MouseMove(TShiftState Shift, Integer X, Integer Y) {
  TCustomControl::MouseMove(Shift, X, Y);
  TKxDockVSPane* P = PaneAtPos(TPoint(X, Y));
  if (P && P != ActivePane && IsForegroundTask()) {
    if (!AnimationDelayTimer || !AnimationDelayTimer->GetEnabled()) {
      if (!AnimationDelayTimer) {
        AnimationDelayTimer = std::make_unique<TTimer>(nullptr);
        AnimationDelayTimer->SetOnTimer([this](TObject*) { DoAnimationDelay(); });
      }
      AnimationDelayTimer->SetInterval(Cardinal(GAnimationStartInterval));
      AnimationDelayTimer->SetEnabled(true);
    } else if (P != MouseOverPane) {
      // Switching the timer off and on restarts its full interval for the new tab.
      AnimationDelayTimer->SetEnabled(false);
      AnimationDelayTimer->SetEnabled(true);
    }
  } else if (AnimationDelayTimer) {
    AnimationDelayTimer->SetEnabled(false);
  }
  // Set last, because the test above compares with the tab of the previous move.
  MouseOverPane = P;
}

void TKxDockVSChannel::DoAnimationDelay() {
  // The timer stops in any case (it is kept stopped: it is still running
  // its own handler here).
  AnimationDelayTimer->SetEnabled(false);
  const TPoint P = ScreenToClient(Mouse->GetCursorPos());
  // The mouse may have left the channel without another MouseMove here, so its actual position is
  // checked again before the popup opens.
  if (MouseOverPane && PaneAtPos(P) == MouseOverPane) PopupDockForm(MouseOverPane);
}

void TKxDockVSChannel::MouseDown(TMouseButton Button, TShiftState Shift, Integer X, Integer Y) {
  TCustomControl::MouseDown(Button, Shift, X, Y);
  TKxDockVSPane* P = PaneAtPos(TPoint(X, Y));
  if (!P) return;
  // A click on the open tab moves the focus into its form; on any other tab it opens the popup
  // without the hover delay.
  if (P == ActivePane) {
    if (P->DockForm->CanFocus()) P->DockForm->SetFocus();
  } else {
    PopupDockForm(P);
  }
}

// Gives the control that is docked in the popup. For a single form that is the form itself; for a
// page it is the tab host, reached from the form through its sheet and the page control. Without
// that chain the form is returned.
TControl* TKxDockVSChannel::DockedControlOf(TKxDockVSPane* Pane) const {
  if (Pane->Block->BlockType == btTabBlock) {
    TWinControl* Sheet = Pane->DockForm->Parent();
    TWinControl* Pages = Sheet ? Sheet->Parent() : nullptr;
    return Pages ? static_cast<TControl*>(Pages->Parent()) : Pane->DockForm;
  }
  return Pane->DockForm;
}

// Several forms can be docked in the popup at once, so all but the wanted one are hidden: first
// the other pages inside its tab host, then the other controls in the popup's dock tree.
void TKxDockVSChannel::ShowPaneAlone(TKxDockVSPane* Pane) {
  TControl* Shown = DockedControlOf(Pane);
  if (Pane->Block->BlockType == btTabBlock) {
    if (auto* Sheet = dynamic_cast<TKxDockTabSheet*>(Pane->DockForm->Parent())) {
      TKxDockPageControl* Pages = Sheet->PageControl();
      for (auto& Other : Pane->Block->Panes)
        if (Other.get() != Pane) Other->DockForm->SetVisible(false);
      Pane->DockForm->SetVisible(true);
      if (Pages) Pages->SetActivePage(Sheet);
      // The host's caption is that of the page being shown.
      Shown->SetText(Pane->DockForm->GetText());
    }
  }
  if (VSPopupPanel)
    if (auto* T = dynamic_cast<TKxDockTree*>(VSPopupPanel->DockManager())) T->ShowSingleControl(Shown);
}

void TKxDockVSChannel::PopupDockForm(TKxDockVSPane* Pane) {
  if (!Pane || Pane == ActivePane || !VSPopupPanel) return;
  // Also stops a slide of this channel, so it has to come before PopupForm starts the new one.
  HidePopupPanel(ActivePane);
  // The timer first ticks once control is back in the message loop; by then the pane set below is
  // in place.
  PopupPanelAnimate()->PopupForm(this, Pane->Width);
  ShowPaneAlone(Pane);
  SetPopupPane(Pane);
  if (auto* T = dynamic_cast<TKxDockTree*>(VSPopupPanel->DockManager())) T->ResetBounds(true);
}

void TKxDockVSChannel::SetPopupPane(TKxDockVSPane* Pane) {
  ActivePane = Pane;
  // Null clears just the channel's pane. The block keeps its own, so its tab stays wide after the
  // popup has closed.
  if (Pane) Pane->Block->ActivePane = Pane;
  PopupPaneChanged();
}

// Stacks the popup lowest, then the splitter, then other visible controls on the same side such as
// toolbars, and the channel on top. The popup can thus slide out from behind them.
void TKxDockVSChannel::BringPopupToFront() {
  TWinControl* Par = Parent();
  VSPopupPanel->BringToFront();
  VSPopupPanelSplitter->BringToFront();
  // Runs backwards because BringToFront moves a control to the end of the list: the indexes still
  // to come do not shift.
  for (Integer I = Par->ControlCount() - 1; I >= 0; --I) {
    TControl* X = Par->Controls(I);
    if (X->GetVisible() && X->GetAlign() == GetAlign() && !dynamic_cast<TKxDockVSChannel*>(X) &&
        !dynamic_cast<TKxDockPanel*>(X) && !dynamic_cast<TKxDockSplitter*>(X))
      X->BringToFront();
  }
  BringToFront();
}

// Puts the splitter on the edge of the popup that faces away from the channel, which is the one
// the user drags.
void TKxDockVSChannel::SetVSPopupPanelSplitterPosition() {
  if (!VSPopupPanel || !VSPopupPanelSplitter) return;
  auto* P = VSPopupPanel;
  auto* S = VSPopupPanelSplitter;
  const Integer W = S->SplitWidth;
  switch (ChannelAlign()) {
    case alTop: S->SetBounds(P->Left(), P->Top() + P->Height(), P->Width(), W); break;
    case alBottom: S->SetBounds(P->Left(), P->Top() - W, P->Width(), W); break;
    case alLeft: S->SetBounds(P->Left() + P->Width(), P->Top(), W, P->Height()); break;
    case alRight: S->SetBounds(P->Left() - W, P->Top(), W, P->Height()); break;
    default: break;
  }
  S->SetVisible(true);
  S->BringToFront();
}

// Opens the pane without a slide and at once docks its form, or the whole tab host, back into the
// side panel. Does nothing while the popup, its splitter or the parent is missing.
void TKxDockVSChannel::ShowPopupPanel(TKxDockVSPane* Pane) {
  if (!Pane || !VSPopupPanel || !VSPopupPanelSplitter || !Parent()) return;
  Locked(Parent(), [&] {
    HidePopupPanel(ActivePane);
    Pane->DockForm->SetVisible(true);
    ShowPaneAlone(Pane);
    SetPopupPane(Pane);
    if (auto* T = dynamic_cast<TKxDockTree*>(VSPopupPanel->DockManager())) T->ResetBounds(true);
    BringPopupToFront();
    const Integer W = Pane->Width;
    switch (ChannelAlign()) {
      case alTop: VSPopupPanel->SetBounds(Left(), Top() + Height(), Width(), W); break;
      case alBottom: VSPopupPanel->SetBounds(Left(), Top() - W, Width(), W); break;
      case alLeft: VSPopupPanel->SetBounds(Left() + Width(), Top(), W, Height()); break;
      case alRight: VSPopupPanel->SetBounds(Left() - W, Top(), W, Height()); break;
      default: break;
    }
    SetVSPopupPanelSplitterPosition();
    VSPopupPanel->SetVisible(true);
  });
  // This removes the tab and with it the pane, so Pane must not be used afterwards.
  if (auto* Back = dynamic_cast<TWinControl*>(DockedControlOf(Pane))) VSPopupPanel->DoShowControl(Back);
  AutoFocusActiveDockForm();
}

// Closes the popup in any case; Pane merely decides whether the parts are also shrunk to nothing.
// The pane's own Width is not touched, so the next opening has the old size. Null is allowed, as
// callers pass ActivePane without testing it.
void TKxDockVSChannel::HidePopupPanel(TKxDockVSPane* Pane) {
  // A slide of this popup still running would show it again.
  if (GAnimate && GAnimate->AnimateChannel == this) GAnimate->Stop();
  if (Pane && VSPopupPanel && VSPopupPanelSplitter) {
    const TAlign A = ChannelAlign();
    if (A == alLeft || A == alRight) {
      VSPopupPanel->SetWidth(0);
      VSPopupPanelSplitter->SetWidth(0);
    } else {
      VSPopupPanel->SetHeight(0);
      VSPopupPanelSplitter->SetHeight(0);
    }
  }
  if (VSPopupPanel) VSPopupPanel->SetVisible(false);
  if (VSPopupPanelSplitter) VSPopupPanelSplitter->SetVisible(false);
  SetPopupPane(nullptr);
}

void TKxDockVSChannel::HidePopupPanelWithAnimate() {
  // Nothing happens when no popup is open or when another slide is running.
  if (ActivePane) PopupPanelAnimate()->HideForm(this, ActivePane->Width);
}

void TKxDockVSChannel::ResetPopupPanelHeight() {
  const TAlign A = ChannelAlign();
  // Just the channels at the left and right take part; the popup's height follows theirs when the
  // window is resized.
  if ((A != alLeft && A != alRight) || !VSPopupPanel || !VSPopupPanelSplitter) return;
  VSPopupPanel->SetBounds(VSPopupPanel->Left(), Top(), VSPopupPanel->Width(), Height());
  VSPopupPanelSplitter->SetBounds(VSPopupPanelSplitter->Left(), Top(), VSPopupPanelSplitter->Width(), Height());
}

void TKxDockVSChannel::Resize() {
  TCustomControl::Resize();
  ResetPopupPanelHeight();
}

// Remembers the size the popup now has, in the pane for the next opening and in the form's dock
// client.
void TKxDockVSChannel::ResetActivePaneWidth() {
  if (!ActivePane || !VSPopupPanel) return;
  const TAlign A = ChannelAlign();
  if (A == alLeft || A == alRight) {
    ActivePane->Width = VSPopupPanel->Width();
  } else {
    Integer Grabber = 0;
    if (auto* T = dynamic_cast<TKxDockTree*>(VSPopupPanel->DockManager())) Grabber = T->GetGrabberSize();
    ActivePane->Width = VSPopupPanel->Height() + Grabber;
  }
  if (auto* C = FindDockClient(ActivePane->DockForm)) C->VSPaneWidth = ActivePane->Width;
}

TCustomForm* TKxDockVSChannel::GetActiveDockForm() const { return ActivePane ? ActivePane->DockForm : nullptr; }

void TKxDockVSChannel::AutoFocusActiveDockForm() {
  TKxDockServer* S = GetDockServer();
  TCustomForm* F = GetActiveDockForm();
  // Moves the focus only if the server asks for it and the form can take it.
  if (S && S->GetAutoFocusDockedForm() && F && F->CanFocus()) F->SetFocus();
}

// ---------------------------------------------------------------------------
// TKxDockVSNETPanel
// ---------------------------------------------------------------------------
VCL_CLASS_EX(TKxDockVSNETPanel, TKxDockVIDPanel, &DefaultFactory<TKxDockVSNETPanel>, (void)0)

TKxDockVSNETPanel::~TKxDockVSNETPanel() { DestroyVSChannel(); }

// Does nothing when the panel has no channel class, already has a channel or has no parent yet, so
// it may be called repeatedly.
void TKxDockVSNETPanel::CreateVSChannel() {
  if (!VSChannelClass || VSChannel || !Parent()) return;
  VSChannel = VSChannelClass(this);
  // C++ does not call this by itself as the VCL would for its own classes; here the channel takes
  // size and colour from the style.
  VSChannel->AfterConstruction();
  VSChannel->SetParent(Parent());
  VSChannel->SetAlign(GetAlign());
  VSChannel->ResetFontAngle();
  VSChannel->ResetPosition();
  // Starts hidden; ResetPosition shows the channel once it has a visible pane.
  VSChannel->SetVisible(false);
  VSChannel->SetName(GetName() + "_VSChannel");
  // VSChannel has to be set by now, because the popup panel copies it in its constructor.
  VSChannel->CreateVSPopupPanel();
}

void TKxDockVSNETPanel::DestroyVSChannel() {
  TKxDockVSChannel* C = VSChannel;
  // Cleared before the delete, so nothing can reach the channel through the panel while it is
  // being destroyed.
  VSChannel = nullptr;
  delete C;
}

void TKxDockVSNETPanel::Notification(TComponent* AComponent, TOperation Operation) {
  TKxDockVIDPanel::Notification(AComponent, Operation);
  if (Operation == opRemove && AComponent && AComponent == VSChannel) VSChannel = nullptr;
}

void TKxDockVSNETPanel::AddDockServer(TKxDockServer* Server) {
  // The base class comes first, because the new channel asks the panel for its server.
  // RemoveDockServer goes the other way round.
  TKxDockVIDPanel::AddDockServer(Server);
  if (Server && Parent()) CreateVSChannel();
}

void TKxDockVSNETPanel::RemoveDockServer(TKxDockServer* Server) {
  DestroyVSChannel();
  TKxDockVIDPanel::RemoveDockServer(Server);
}

void TKxDockVSNETPanel::CustomDockDrop(TKxDockDragDockObject* Source, Integer X, Integer Y) {
  TKxDockVIDPanel::CustomDockDrop(Source, X, Y);
  // After a drop on the side panel, the form in the open popup is told that it has lost the focus.
  if (VSChannel)
    if (TCustomForm* F = VSChannel->GetActiveDockForm()) F->Perform(CM_EXIT, 0, 0);
}

// Makes the tabs at top and bottom start beyond what is aligned at the left: 22 pixels taken there
// give an offset of 24. Without a left channel the offsets stay as they are.
void TKxDockVSNETPanel::UpdateChannelOffsets() {
  TKxDockServer* S = DockServer();
  if (!S) return;
  auto* L = dynamic_cast<TKxDockVSNETPanel*>(S->DockPanelWithAlign(alLeft));
  if (!L || !L->VSChannel || !L->VSChannel->Parent()) return;
  const Integer Offset = GetClientAlignControlArea(L->VSChannel->Parent(), alLeft) + 2;
  for (TAlign A : {alTop, alBottom})
    if (auto* P = dynamic_cast<TKxDockVSNETPanel*>(S->DockPanelWithAlign(A)); P && P->VSChannel)
      P->VSChannel->SetBlockStartOffset(Offset);
}

// Turns a docked form into an auto-hidden one: adds its tab, shrinks or closes the side panel,
// docks the form in the popup and hides its zone in the side panel's tree.
void TKxDockVSNETPanel::DoHideControl(TWinControl* Form) {
  if (!VSChannel || !Form) return;
  // Only a form that has its place here can come back to it.
  if (Form->HostDockSite() != this)
    throw EKxDockError("\"" + Form->GetName() + "\" is not docked in \"" + GetName() +
                       "\" and cannot be auto-hidden there");
  TKxDockVSPopupPanel* Popup = VSChannel->VSPopupPanel;
  Locked(this, [&] {
    // Must come before the form is docked elsewhere, as the pane takes its width from the size the
    // form has now.
    VSChannel->AddDockControl(Form);
    {
      TGlobalClientScope Scope(Form);
      // The form is still docked here and counts itself, so the panel stays open only if there is
      // a second visible client.
      ShowDockPanel(VisibleClientCount() > 1, Form, sdfDockPanel);
    }
    if (Popup) {
      Form->Dock(Popup, Form->BoundsRect());
      if (auto* T = dynamic_cast<TKxDockTree*>(Popup->DockManager())) {
        T->InsertControl(Form, alNone, nullptr);
        T->ShowSingleControl(Form);
      }
    }
    // Hidden, not removed: the zone stays in the tree, so DoShowControl can put the form back in
    // its old place.
    if (auto* T = dynamic_cast<TKxDockTree*>(DockManager())) T->HideControl(Form);
  });
  UpdateChannelOffsets();
}

// A side panel has nothing to bring back; the popup panel overrides this.
void TKxDockVSNETPanel::DoShowControl(TWinControl*) {}

void TKxDockVSNETPanel::DoAutoHideControl(TWinControl* Form) {
  // The popup panel is the one without an alignment, so the same request hides a form in a side
  // panel and brings it back from a popup.
  if (GetAlign() == alNone) DoShowControl(Form);
  else DoHideControl(Form);
}

// ---------------------------------------------------------------------------
// TKxDockVSPopupPanel
// ---------------------------------------------------------------------------
VCL_CLASS_EX(TKxDockVSPopupPanel, TKxDockVSNETPanel, &DefaultFactory<TKxDockVSPopupPanel>, (void)0)

TKxDockVSPopupPanel::~TKxDockVSPopupPanel() {
  // The channel belongs to the side panel.
  VSChannel = nullptr;
}

TKxDockVSPopupPanel::TKxDockVSPopupPanel(TComponent* AOwner, TKxDockVSNETPanel* APanel)
    : TKxDockVSNETPanel(AOwner), VSNETDockPanel(APanel) {
  // Without a class CreateVSChannel does nothing, so a popup panel does not grow a channel of its
  // own. It borrows that of its side panel instead.
  VSChannelClass = nullptr;
  SetAnchors(TAnchors{akLeft, akTop, akRight, akBottom});
  SetBounds(0, 0, 0, 0);
  if (APanel) {
    VSChannel = APanel->VSChannel;
    SetDockServer(APanel->DockServer());
    KxDockSetDockSite(this, true);
  }
}

IDockManager* TKxDockVSPopupPanel::CreateDockManager() {
  TKxDockBasicStyle* S = DockServer() ? DockServer()->GetDockStyle() : nullptr;
  // Builds the dock manager from the style's tree and zone classes, or from null classes when
  // there is no server or style.
  return CreateDockManagerOf(S ? S->DockPanelTreeClass : nullptr, S ? S->DockPanelZoneClass : nullptr, S);
}

void TKxDockVSPopupPanel::ShowDockPanel(bool MakeVisible, TControl* Client, TKxDockSizeFrom PanelSizeFrom) {
  // The popup has no alignment and is sized by the channel and the slide, so the usual showing is
  // skipped.
  if (GetAlign() != alNone) TKxDockVSNETPanel::ShowDockPanel(MakeVisible, Client, PanelSizeFrom);
}

// A form leaving the popup for good must be removed in three places: the popup's tree, the side
// panel's tree, where its hidden zone was kept, and the channel with its tab.
void TKxDockVSPopupPanel::CMUnDockClient(TCMUnDockClient& M) {
  M.Result = 0;
  auto* Client = static_cast<TControl*>(M.Client);
  if (!Client) return;
  if (auto* T = dynamic_cast<TKxDockTree*>(DockManager())) T->RemoveControl(Client);
  if (VSNETDockPanel)
    if (auto* T = dynamic_cast<TKxDockTree*>(VSNETDockPanel->DockManager())) T->RemoveControl(Client);
  if (auto* W = dynamic_cast<TWinControl*>(Client); W && VSChannel) VSChannel->RemoveDockControl(W);
}

// Reverses DoHideControl: docks the form in the side panel, shows its kept zone again, and removes
// it from the popup's tree and from the tabs. A form that is not docked in this popup raises an
// error.
void TKxDockVSPopupPanel::DoShowControl(TWinControl* Form) {
  TKxDockVSNETPanel* Side = VSNETDockPanel;
  TKxDockVSChannel* C = VSChannel;
  if (!Side || !C || !Form) return;
  if (Form->HostDockSite() != this)
    throw EKxDockError("\"" + Form->GetName() + "\" is not auto-hidden in \"" + GetName() + "\"");
  Locked(Side, [&] {
    Form->Dock(Side, Form->BoundsRect());
    if (auto* T = dynamic_cast<TKxDockTree*>(Side->DockManager())) T->ShowControl(Form);
    C->InternalRemoveControl(Form);
    C->RemoveDockControl(Form);
    {
      TGlobalClientScope Scope(Form);
      // The form is already back and counts itself, hence 0 here where DoHideControl compares with
      // 1.
      Side->ShowDockPanel(Side->VisibleClientCount() > 0, Form, sdfDockPanel);
    }
    C->AutoFocusActiveDockForm();
    C->HidePopupPanel(C->ActivePane);
    // The pages of a tab host get back the visibility they had before they were auto-hidden.
    if (auto* Pages = PagesOfHost(Form))
      for (Integer I = 0; I < Pages->GetCount(); ++I)
        if (auto* S = dynamic_cast<TKxDockVSNETTabSheet*>(Pages->Pages(I)))
          if (TControl* F = FormOfSheet(S)) F->SetVisible(S->OldVisible);
  });
  UpdateChannelOffsets();
}

// ---------------------------------------------------------------------------
// TKxDockVSPopupPanelSplitter
// ---------------------------------------------------------------------------
VCL_CLASS_EX(TKxDockVSPopupPanelSplitter, TCustomControl, &DefaultFactory<TKxDockVSPopupPanelSplitter>, {
  using C = TKxDockVSPopupPanelSplitter;
  Published<C>(Rec)
      .Redeclare("Align")
      .Default(alNone)
      .Prop("VSChannelAlign", &C::GetVSChannelAlign, nullptr)
      .Prop("AutoSnap", &C::GetAutoSnap, &C::SetAutoSnap)
      .Default(false)
      .Prop("Beveled", &C::GetBeveled, &C::SetBeveled)
      .Default(false)
      .Redeclare("Color")
      .Redeclare("Constraints")
      .Prop("MinSize", &C::GetMinSize, &C::SetMinSize)
      .Default(30)
      .Redeclare("ParentColor")
      .Default(true)
      .Prop("ResizeStyle", &C::GetResizeStyle, &C::SetResizeStyle)
      .Default(rsPattern)
      .Redeclare("Visible")
      .Prop("OnCanResize", &C::OnCanResize)
      .Prop("OnMoved", &C::OnMoved)
      .Prop("OnPaint", &C::OnPaint);
})

TKxDockVSPopupPanelSplitter::TKxDockVSPopupPanelSplitter(TComponent* AOwner) : TCustomControl(AOwner) {
  // A drag ends wherever the mouse is let go.
  ControlStyle.Include(csCaptureMouse);
  SetAlign(alNone);
  SetBounds(0, 0, 0, 0);
  SetAnchors(TAnchors{akLeft, akTop, akRight, akBottom});
}

void TKxDockVSPopupPanelSplitter::SetVSPopupPanel(TKxDockVSPopupPanel* Value) {
  VCL_ASSERT(Value != nullptr, "the popup splitter needs a popup panel");
  FPanel = Value;
  // The side is read through FPanel, so the panel has to be stored first.
  const TAlign A = GetVSChannelAlign();
  SetCursor(A == alTop || A == alBottom ? crVSplit : crHSplit);
}

TAlign TKxDockVSPopupPanelSplitter::GetVSChannelAlign() const {
  // The popup itself is alNone, so the side comes from the panel it belongs to.
  return FPanel && FPanel->VSNETDockPanel ? FPanel->VSNETDockPanel->GetAlign() : alNone;
}

// Resizes the popup so that its edge at the channel stays put. At the left and top the size is
// enough; at the right and bottom the position moves too: Left 400 and width 100 become 350 and
// 150.
void TKxDockVSPopupPanelSplitter::UpdateControlSize(Integer NewSize) {
  if (!FPanel) return;
  NewSize = std::max(NewSize, FMinSize);
  const TAlign A = GetVSChannelAlign();
  TKxDockVSPopupPanel* P = FPanel;
  switch (A) {
    case alLeft: P->SetWidth(NewSize); break;
    case alRight: P->SetBounds(P->Left() + P->Width() - NewSize, P->Top(), NewSize, P->Height()); break;
    case alTop: P->SetHeight(NewSize); break;
    case alBottom: P->SetBounds(P->Left(), P->Top() + P->Height() - NewSize, P->Width(), NewSize); break;
    default: return;
  }
  if (P->VSChannel) {
    // The splitter is moved to the new edge, and the size is then stored in the pane so that it
    // lasts beyond this opening.
    P->VSChannel->SetVSPopupPanelSplitterPosition();
    P->VSChannel->ResetActivePaneWidth();
  }
  Invalidate();
  if (OnMoved) OnMoved(this);
}

void TKxDockVSPopupPanelSplitter::Paint() {
  TRect R = GetClientRect();
  // The frame is made larger than the splitter, so its lines fall outside and are cut off; the
  // switch brings back the one on the edge away from the popup.
  R.Left -= 2, R.Top -= 2, R.Right += 2, R.Bottom += 2;
  switch (GetVSChannelAlign()) {
    case alTop: R.Bottom -= 2; break;
    case alBottom: R.Top += 3; break;
    case alLeft: R.Right -= 2; break;
    case alRight: R.Left += 3; break;
    default: break;
  }
  // A push-button frame: light on the top and left, dark on the other sides.
  TCanvas* C = Canvas();
  C->Brush()->SetColor(GetColor());
  C->FillRect(R);
  KxDockFrame3D(C, R, clBtnHighlight, clBtnShadow);
  if (OnPaint) OnPaint(this);
}

void TKxDockVSPopupPanelSplitter::MouseDown(TMouseButton Button, TShiftState Shift, Integer X, Integer Y) {
  TCustomControl::MouseDown(Button, Shift, X, Y);
  if (Button != mbLeft || !FPanel) return;
  FDragging = true;
  // Kept in screen coordinates, the same as in MouseUp, so the difference of the two is the
  // distance dragged.
  FDownPos = ClientToScreen(TPoint(X, Y));
  const TAlign A = GetVSChannelAlign();
  const bool Vertical = A == alTop || A == alBottom;
  FStartSize = Vertical ? FPanel->Height() : FPanel->Width();
  // The popup may grow until MinSize is left of the form beside every
  // control aligned on its axis, shown or not (the popup itself is not
  // aligned, so it is not one of them).
  FMaxSize = -FMinSize;
  if (TWinControl* Par = FPanel->Parent()) {
    // For a form 800 wide, a minimum of 30, a channel of 22 at the left and a panel of 200 at the
    // right, the largest size is 800 - 30 - 22 - 200 = 548.
    FMaxSize += Vertical ? Par->ClientHeight() : Par->ClientWidth();
    for (Integer I = 0; I < Par->ControlCount(); ++I) {
      TControl* X = Par->Controls(I);
      const TAlign XA = X->GetAlign();
      if (Vertical && (XA == alTop || XA == alBottom)) FMaxSize -= X->Height();
      if (!Vertical && (XA == alLeft || XA == alRight)) FMaxSize -= X->Width();
    }
  }
}

void TKxDockVSPopupPanelSplitter::MouseMove(TShiftState Shift, Integer X, Integer Y) {
  // Nothing is resized during the drag; MouseUp applies the new size in one step.
  TCustomControl::MouseMove(Shift, X, Y);
}

void TKxDockVSPopupPanelSplitter::MouseUp(TMouseButton Button, TShiftState Shift, Integer X, Integer Y) {
  TCustomControl::MouseUp(Button, Shift, X, Y);
  if (!FDragging || !FPanel) return;
  FDragging = false;
  const TPoint P = ClientToScreen(TPoint(X, Y));
  Integer Delta = 0;
  // Delta is positive when the popup grows, whichever side it is on. At the right, a drag from 400
  // to 350 gives 50, so a popup of 100 becomes 150.
  switch (GetVSChannelAlign()) {
    case alLeft: Delta = P.X - FDownPos.X; break;
    case alRight: Delta = FDownPos.X - P.X; break;
    case alTop: Delta = P.Y - FDownPos.Y; break;
    case alBottom: Delta = FDownPos.Y - P.Y; break;
    default: return;
  }
  // The minimum is applied last and wins when the form is so small that the maximum lies below it.
  Integer NewSize = std::max(FMinSize, std::min(FStartSize + Delta, FMaxSize));
  bool Accept = true;
  // The handler can refuse the new size through Accept; the popup then stays as it was.
  if (OnCanResize) OnCanResize(this, NewSize, Accept);
  if (!Accept) return;
  // Snapped shut, the popup closes and its form keeps the size it had.
  if (FAutoSnap && NewSize <= FMinSize && FPanel->VSChannel) {
    FPanel->VSChannel->HidePopupPanel(FPanel->VSChannel->ActivePane);
    return;
  }
  UpdateControlSize(NewSize);
}

VCL_CLASS_EX(TKxDockVSNETSplitter, TKxDockVIDSplitter, &DefaultFactory<TKxDockVSNETSplitter>, (void)0)
VCL_CLASS_EX(TKxDockVSNETConjoinPanel, TKxDockVIDConjoinPanel, &DefaultFactory<TKxDockVSNETConjoinPanel>, (void)0)

}  // namespace kx
