// The auto-hide style itself: its classes, its channel option, the hide
// countdown of slid-out popups and the showing and hiding of forms.
#include <algorithm>

#include "KxDockControlForm.routines.h"
#include "KxDockSupportProc.h"
#include "KxDockVSNetStyle.h"

namespace kx {

namespace {

// Each instantiation is a plain function that allocates one option class for the given style. The
// style's constructor stores its address, so the option is created later, when that factory is
// called.
template <class T>
TKxDockBasicServerOption* MakeVSOption(TKxDockObservableStyle* Style) {
  return new T(Style);
}

// A null form gives false. Otherwise the answer depends on whether the form's host dock site leads
// to a channel.
bool InPopupPanel(TControl* Form) { return Form && RetrieveChannel(Form->HostDockSite()) != nullptr; }

}  // namespace

VCL_CLASS_EX(TKxDockVSNetStyle, TKxDockVIDStyle, &DefaultFactory<TKxDockVSNetStyle>, {
  Published<TKxDockVSNetStyle>(Rec).Prop("ChannelOption", &TKxDockVSNetStyle::GetChannelOption,
                                         &TKxDockVSNetStyle::SetChannelOption);
})
VCL_CLASS_EX(TKxDockVSNETTabSheet, TKxDockVIDTabSheet, &DefaultFactory<TKxDockVSNETTabSheet>, (void)0)
VCL_CLASS_EX(TKxDockVSNETTabPanel, TKxDockTabPanel, &DefaultFactory<TKxDockVSNETTabPanel>, (void)0)
VCL_CLASS_EX(TKxDockVSNETTabPageControl, TKxDockVIDTabPageControl, &DefaultFactory<TKxDockVSNETTabPageControl>,
             Published<TKxDockVSNETTabPageControl>(Rec).Redeclare("TabHeight").Default(25))
VCL_CLASS_EX(TKxDockVSNETTabServerOption, TKxDockVIDTabServerOption, nullptr, {
  using C = TKxDockVSNETTabServerOption;
  Published<C>(Rec)
      .Redeclare("InactiveSheetColor")
      .Default(TColor(0x00EFF3F7))
      .Redeclare("ShowTabImages")
      .Default(true);
})
VCL_CLASS_EX(TKxDockVSNETConjoinServerOption, TKxDockVIDConjoinServerOption, nullptr, (void)0)

TKxDockVSNETTabPanel::TKxDockVSNETTabPanel(TComponent* AOwner) : TKxDockTabPanel(AOwner) {
  // The registration above declares the same 25 as the default of the page control's TabHeight.
  // VCL streaming leaves out a property that equals its declared default, so keep the two numbers
  // in step.
  SetTabHeight(25);
  SetCaptionTopOffset(1);
}

// The sheet factory matters beyond looks: SetDockFormVisible and the tree's layout loading cast
// sheets to TKxDockVSNETTabSheet to reach OldVisible, and a sheet of another class is passed over
// there.
TKxDockVSNETTabPageControl::TKxDockVSNETTabPageControl(TComponent* AOwner) : TKxDockVIDTabPageControl(AOwner) {
  TabSheetClass = [](TComponent* Owner) -> TKxDockTabSheet* { return new TKxDockVSNETTabSheet(Owner); };
  TabPanelClass = [](TComponent* Owner) -> TKxDockTabPanel* { return new TKxDockVSNETTabPanel(Owner); };
}

TKxDockVSNETTabServerOption::TKxDockVSNETTabServerOption(TKxDockObservableStyle* ADockStyle)
    : TKxDockVIDTabServerOption(ADockStyle) {
  InUpdate([&] {
    GetInactiveFont()->SetColor(TColor(0x00525552));
    // This colour and the image flag below repeat the defaults declared in the registration. If
    // they differ, a value equal to the declared default is not streamed and comes back as
    // whatever is set here.
    SetInactiveSheetColor(TColor(0x00EFF3F7));
    SetShowTabImages(true);
  });
}

// While a base constructor runs, C++ resolves virtual calls to the base class, so the caption rule
// of this class cannot take part until this body is reached.
TKxDockVSNETConjoinServerOption::TKxDockVSNETConjoinServerOption(TKxDockObservableStyle* ADockStyle)
    : TKxDockVIDConjoinServerOption(ADockStyle) {
  // The system values again, now through this class's rule.
  SetSystemInfo(true);
  SetDefaultSystemCaptionInfo();
}

// The base fills in fonts and colours first, and this method then changes part of them. Copying
// each font into F keeps its face and size while colour and style are replaced. The active end
// colour is set to the start colour the base chose, which turns the gradient into a flat bar.
void TKxDockVSNETConjoinServerOption::UpdateDefaultSystemCaptionInfo() {
  TKxDockVIDConjoinServerOption::UpdateDefaultSystemCaptionInfo();
  TFont F;
  F.Assign(GetActiveFont());
  F.SetColor(clWhite);
  F.SetStyle(TFontStyles());
  SetActiveFont(&F);
  F.Assign(GetInactiveFont());
  F.SetColor(clBlack);
  F.SetStyle(TFontStyles());
  SetInactiveFont(&F);
  SetActiveTitleEndColor(GetActiveTitleStartColor());
  SetInactiveTitleStartColor(clBtnFace);
  SetInactiveTitleEndColor(clBtnFace);
}

TKxDockVSNetStyle::TKxDockVSNetStyle(TComponent* AOwner) : TKxDockVIDStyle(AOwner) {
  DockPanelClass = [](TComponent* Owner) -> TKxDockPanel* { return new TKxDockVSNETPanel(Owner); };
  DockSplitterClass = [](TComponent* Owner) -> TKxDockSplitter* { return new TKxDockVSNETSplitter(Owner); };
  ConjoinPanelClass = [](TComponent* Owner) -> TKxDockConjoinPanel* { return new TKxDockVSNETConjoinPanel(Owner); };
  ChannelOptionClass = [](TKxDockObservableStyle* S) { return new TKxDockVSNETChannelOption(S); };
  // Dock panels and conjoin panels share one tree and one zone factory. The tree casts its zones
  // to TKxDockVSNETZone before touching button states, so replace the two factories together.
  DockPanelTreeClass = ConjoinPanelTreeClass = &KxMakeTree<TKxDockVSNETTree>;
  DockPanelZoneClass = ConjoinPanelZoneClass = &KxMakeZone<TKxDockVSNETZone>;
  TabDockClass = &KxMakeTabs<TKxDockVSNETTabPageControl>;
  ConjoinServerOptionClass = &MakeVSOption<TKxDockVSNETConjoinServerOption>;
  TabServerOptionClass = &MakeVSOption<TKxDockVSNETTabServerOption>;
}

TKxDockVSNetStyle::~TKxDockVSNetStyle() {
  // The timer goes first because its handler captures this style and reads FChannelOption.
  FHideTimer.reset();
  delete FChannelOption;
  FChannelOption = nullptr;
}

void TKxDockVSNetStyle::CreateServerOption() {
  TKxDockVIDStyle::CreateServerOption();
  // An option that already exists is kept, so calling this again does not lose its settings.
  if (!FChannelOption && ChannelOptionClass) FChannelOption = ChannelOptionClass(this);
}

void TKxDockVSNetStyle::FreeServerOption() {
  TKxDockVIDStyle::FreeServerOption();
  delete FChannelOption;
  // The null lets CreateServerOption build a fresh option later and makes a second release
  // harmless.
  FChannelOption = nullptr;
}

void TKxDockVSNetStyle::SetChannelOption(TKxDockVSNETChannelOption* Value) {
  // The settings are copied into the style's own option and the pointer is not taken over, so the
  // caller keeps Value. A null on either side changes nothing.
  if (FChannelOption && Value) FChannelOption->Assign(Value);
}

void TKxDockVSNetStyle::SetDockBaseControl(bool IsCreate, TKxDockBaseControl* Control) {
  TKxDockVIDStyle::SetDockBaseControl(IsCreate, Control);
  // Servers are recorded here so that HideTimerTick can reach their channels. The search keeps a
  // server from being listed twice, and when the last one leaves the countdown is dropped too.
  auto* S = dynamic_cast<TKxDockServer*>(Control);
  if (!S) return;
  auto I = std::find(FDockServerList.begin(), FDockServerList.end(), S);
  if (IsCreate && I == FDockServerList.end()) FDockServerList.push_back(S);
  if (!IsCreate && I != FDockServerList.end()) FDockServerList.erase(I);
  if (FDockServerList.empty()) FHideTimer.reset();
}

// ---------------------------------------------------------------------------
// The hide countdown
// ---------------------------------------------------------------------------
void TKxDockVSNetStyle::BeginPopup(TKxDockVSChannel*) {
  if (!FChannelOption || !FChannelOption->GetMouseleaveHide() || ComponentState().Contains(csDesigning)) return;
  // A countdown that is already running is left alone, so a further popup does not extend it.
  if (FHideTimer && FHideTimer->GetEnabled()) return;
  // A countdown that ran out while another slide was moving starts again.
  if (!FHideTimer) FHideTimer = std::make_unique<TTimer>(nullptr);
  FHideTimer->SetEnabled(true);
  FHideTimer->SetInterval(100);
  FHideTimer->SetOnTimer([this](TObject*) { HideTimerTick(); });
  // The hold time is used up in steps of 100 per tick. With a hold time of 250 the count goes 150,
  // 50, -50, and the third tick hides the popups.
  HideCountdown = FChannelOption->GetHideHoldTime();
}

void TKxDockVSNetStyle::EndPopup(TKxDockVSChannel*) {
  // Never freed from inside its own tick: stopped there, freed here.
  FHideTimer.reset();
}

void TKxDockVSNetStyle::HideTimerTick() {
  // Switching MouseleaveHide off during a countdown suspends it: the timer keeps ticking, but
  // HideCountdown stays where it was.
  if (ComponentState().Contains(csDesigning) || !FChannelOption || !FChannelOption->GetMouseleaveHide()) return;
  // A negative result means the high bit is set, that is, the left button is down now. The
  // countdown pauses during a drag and is not reset.
  if (GetAsyncKeyState(VK_LBUTTON) < 0) return;
  if (IsOverPopupSystem(Mouse->GetCursorPos())) {
    HideCountdown = FChannelOption->GetHideHoldTime();
    return;
  }
  HideCountdown -= 100;
  if (HideCountdown > 0) return;
  // BeginPopup treats a disabled timer as free to start again. The loop below walks a copy of
  // FDockServerList, so a change to the list while popups hide does not upset the iteration.
  FHideTimer->SetEnabled(false);
  // The slide-out's end frees the timer (EndPopup); a slide that cannot
  // start leaves it stopped.
  for (TKxDockServer* S : std::vector<TKxDockServer*>(FDockServerList))
    for (TKxDockVSChannel* C : ChannelsOf(S)) C->HidePopupPanelWithAnimate();
}

// ---------------------------------------------------------------------------
// Style messages
// ---------------------------------------------------------------------------
bool TKxDockVSNetStyle::DockServerWindowProc(TKxDockServer* Server, TMessage& Message) {
  const bool R = TKxDockVIDStyle::DockServerWindowProc(Server, Message);
  // On a resize the popups are hidden at once, without the slide, after the base has handled the
  // message. The result returned is still the base's.
  if (Message.Msg == WM_SIZE)
    for (TKxDockVSChannel* C : ChannelsOf(Server)) C->HidePopupPanel(C->ActivePane);
  return R;
}

bool TKxDockVSNetStyle::DockClientWindowProc(TKxDockClient* Client, TMessage& Message) {
  const bool R = TKxDockVIDStyle::DockClientWindowProc(Client, Message);
  if ((Message.Msg == CM_ENTER || Message.Msg == CM_EXIT) && Client && Client->ParentForm()) {
    TKxDockVSChannel* C = RetrieveChannel(Client->ParentForm()->HostDockSite());
    // Leaving a form slides its channel's popup away only if that form is the active one there.
    // Entering a form calls HideAllPopupPanel with the form's own channel, or with null when it
    // sits in none.
    if (Message.Msg == CM_EXIT) {
      if (C && C->GetActiveDockForm() == Client->ParentForm()) C->HidePopupPanelWithAnimate();
    } else {
      HideAllPopupPanel(C);
    }
  }
  return R;
}

// ---------------------------------------------------------------------------
// Showing and hiding forms
// ---------------------------------------------------------------------------
void TKxDockVSNetStyle::DoShowDockForm(TWinControl* Form) {
  TKxDockVIDStyle::DoShowDockForm(Form);
  if (TKxDockVSChannel* C = Form ? RetrieveChannel(Form->HostDockSite()) : nullptr) C->PopupDockForm(Form);
}

void TKxDockVSNetStyle::DoUnAutoHideDockForm(TWinControl* Form) {
  // This calls the base's DoShowDockForm on purpose, not this class's override, which would also
  // run PopupDockForm. ShowPopupPanel takes that step's place.
  TKxDockVIDStyle::DoShowDockForm(Form);
  if (TKxDockVSChannel* C = Form ? RetrieveChannel(Form->HostDockSite()) : nullptr) C->ShowPopupPanel(Form);
}

void TKxDockVSNetStyle::DoHideDockForm(TWinControl* Form) {
  if (!Form) return;
  // The channel is looked up before the base hides the form, because afterwards HostDockSite may
  // no longer lead to it.
  TKxDockVSChannel* C = RetrieveChannel(Form->HostDockSite());
  TKxDockVIDStyle::DoHideDockForm(Form);
  if (C) C->HidePopupPanel(C->ActivePane);
}

void TKxDockVSNetStyle::ShowDockForm(TKxDockClient* Client) {
  TKxDockVIDStyle::ShowDockForm(Client);
  SetDockFormVisible(Client, true);
}

void TKxDockVSNetStyle::HideDockForm(TKxDockClient* Client) {
  TKxDockVIDStyle::HideDockForm(Client);
  SetDockFormVisible(Client, false);
}

void TKxDockVSNetStyle::SetDockFormVisible(TKxDockClient* Client, bool AVisible) {
  if (!Client || !Client->ParentForm()) return;
  TControl* F = Client->ParentForm();
  TKxDockVSChannel* C = RetrieveChannel(F->HostDockSite());
  auto* Sheet = dynamic_cast<TKxDockVSNETTabSheet*>(F->Parent());
  // Outside a channel there is no pane to update, so just the tab sheet remembers the state.
  if (!C) {
    if (Sheet) Sheet->OldVisible = AVisible;
    return;
  }
  TKxDockVSPane* P = nullptr;
  for (Integer B = 0; B < C->GetBlockCount() && !P; ++B)
    for (auto& X : C->GetBlock(B)->Panes)
      if (X->DockForm == F) P = X.get();
  if (!P) return;
  // The flag is set before the search below, so a pane being hidden cannot be picked as its own
  // replacement.
  P->Visible = AVisible;
  TKxDockVSBlock* Block = P->Block;
  if (AVisible) {
    Block->ActivePane = P;
  } else if (Block->ActivePane == P || !Block->ActivePane) {
    TKxDockVSPane* Near = nullptr;
    // The search goes left from the hidden pane first and right only if that finds nothing. With
    // panes 0 to 3, hiding 2 while 1 is already hidden activates 0, even though 3 is nearer. If
    // none is visible, ActivePane becomes null.
    for (Integer I = P->Index; I >= 0 && !Near; --I)
      if (Block->Pane(I)->Visible) Near = Block->Pane(I);
    for (Integer I = P->Index + 1; I < Block->PaneCount() && !Near; ++I)
      if (Block->Pane(I)->Visible) Near = Block->Pane(I);
    Block->ActivePane = Near;
  }
  if (Sheet) Sheet->OldVisible = AVisible;
  C->ResetPosition();
  C->Invalidate();
}

bool TKxDockVSNetStyle::GetDockFormVisible(TKxDockClient* Client) {
  if (!Client || !Client->ParentForm()) return true;
  TControl* F = Client->ParentForm();
  TKxDockVSChannel* C = RetrieveChannel(F->HostDockSite());
  if (!C) return TKxDockVIDStyle::GetDockFormVisible(Client);
  TKxDockVSPane* P = C->FindPane(F);
  // A form in a channel that has no pane there counts as visible, as does a missing client or form
  // above.
  return !P || P->Visible;
}

void TKxDockVSNetStyle::RestoreClient(TKxDockClient* Client) {
  if (Client && InPopupPanel(Client->ParentForm())) return;
  TKxDockVIDStyle::RestoreClient(Client);
}

}  // namespace kx
