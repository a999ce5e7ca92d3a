/*
 * Sets up a dock style that takes its docking behaviour from the VID classes and its grabbers,
 * splitters and expand buttons from the KxDockVCLook helpers. The style's constructor installs the
 * factories for panels, splitters, tab hosts, trees, zones and options, so control starts there.
 * At run time the tree does most of the work: its mouse overrides let the VID tree act first, then
 * handle the expand button. The zone whose button is pressed is held in FExpandBtnZone from button
 * down until release, cancellation or the zone's destruction. Option setters refuse values that
 * this look cannot show.
 */
#include "KxDockVIDVCStyle.h"

#include <vector>

#include "KxDockControlForm.routines.h"
#include "KxDockSupportProc.h"

namespace kx {

namespace {

// Gives each option class a plain function with one common signature, so that its address can be
// stored in the style's option class fields.
template <class T>
TKxDockBasicServerOption* MakeOption(TKxDockObservableStyle* Style) {
  return new T(Style);
}

TKxDockTabSheet* MakeSheet(TComponent* Owner) { return new TKxDockVIDVCTabSheet(Owner); }

}  // namespace

void PaintGradientBackground(TCanvas* Canvas, const TRect& ARect, TColor StartColor, TColor EndColor) {
  // The final false selects the left to right direction.
  PaintGradientBackground(Canvas, ARect, StartColor, EndColor, false);
}

// ---------------------------------------------------------------------------
// Options and style
// ---------------------------------------------------------------------------
VCL_CLASS_EX(TKxDockVIDVCConjoinServerOption, TKxDockVIDConjoinServerOption, nullptr, {
  Published<TKxDockVIDVCConjoinServerOption>(Rec)
      .Hide("ActiveTitleVerticalGradient")
      .Hide("ActiveDockGrabber")
      .Hide("InactiveTitleVerticalGradient");
})
VCL_CLASS_EX(TKxDockVIDVCTabServerOption, TKxDockVIDTabServerOption, nullptr, {
  Published<TKxDockVIDVCTabServerOption>(Rec)
      .Redeclare("ActiveSheetColor")
      .NoDefault()
      .Hide("ShowCloseButtonOnTabs")
      .Hide("ShowCloseButtonOnGrabber");
})
VCL_CLASS_EX(TKxDockVIDVCStyle, TKxDockVIDStyle, &DefaultFactory<TKxDockVIDVCStyle>,
             { Published<TKxDockVIDVCStyle>(Rec).Hide("AlwaysShowGrabber"); })
VCL_CLASS_EX(TKxDockVIDVCDragDockObject, TKxDockVIDDragDockObject, nullptr, (void)0)
VCL_CLASS_EX(TKxDockVIDVCSplitter, TKxDockVIDSplitter, &DefaultFactory<TKxDockVIDVCSplitter>, (void)0)
VCL_CLASS_EX(TKxDockVIDVCPanel, TKxDockVIDPanel, &DefaultFactory<TKxDockVIDVCPanel>, (void)0)
VCL_CLASS_EX(TKxDockVIDVCConjoinPanel, TKxDockVIDConjoinPanel, &DefaultFactory<TKxDockVIDVCConjoinPanel>, (void)0)
VCL_CLASS_EX(TKxDockVIDVCTabSheet, TKxDockVIDTabSheet, &DefaultFactory<TKxDockVIDVCTabSheet>, (void)0)
VCL_CLASS_EX(TKxDockVIDVCTabPageControl, TKxDockVIDTabPageControl, &DefaultFactory<TKxDockVIDVCTabPageControl>,
             Published<TKxDockVIDVCTabPageControl>(Rec).Redeclare("TabPosition").Default(tpBottom))
VCL_CLASS_EX(TKxDockVIDVCZone, TKxDockVIDZone, nullptr, (void)0)
VCL_CLASS_EX(TKxDockVIDVCTree, TKxDockVIDTree, nullptr, (void)0)

namespace {

// A flag this style has no use for may only keep the value it has.
void RefuseFlag(bool Value, bool Kept, const char* Name) {
  // Setting the kept value again passes silently; only a different one throws. With Kept true, for
  // example, true is accepted and false raises EKxDockError.
  if (Value != Kept) throw EKxDockError(String(Name) + " is not used by this dock style");
}

}  // namespace

void TKxDockVIDVCConjoinServerOption::Assign(TPersistent* Source) {
  FAssigning = true;
  // The destructor clears the flag even when the inherited Assign throws. Without that, the
  // setters below would go on ignoring refused values silently.
  struct TDone {
    bool& F;
    ~TDone() { F = false; }
  } Done{FAssigning};
  TKxDockVIDConjoinServerOption::Assign(Source);
}

// The flags stay False; Assign and the system values pass them over.
void TKxDockVIDVCConjoinServerOption::SetActiveTitleVerticalGradient(bool Value) {
  // Neither path stores anything: during Assign a true is dropped without an error, at other times
  // it throws.
  if (!FAssigning) RefuseFlag(Value, false, "ActiveTitleVerticalGradient");
}

void TKxDockVIDVCConjoinServerOption::SetInactiveTitleVerticalGradient(bool Value) {
  if (!FAssigning) RefuseFlag(Value, false, "InactiveTitleVerticalGradient");
}

void TKxDockVIDVCConjoinServerOption::SetActiveDockGrabber(bool Value) {
  if (!FAssigning) RefuseFlag(Value, false, "ActiveDockGrabber");
}

void TKxDockVIDVCTabServerOption::SetShowCloseButtonOnTabs(bool Value) {
  RefuseFlag(Value, false, "ShowCloseButtonOnTabs");
}

void TKxDockVIDVCTabServerOption::SetShowCloseButtonOnGrabber(bool Value) {
  // The kept value is true here, unlike the other refused flags, so it is false that throws.
  RefuseFlag(Value, true, "ShowCloseButtonOnGrabber");
}

void TKxDockVIDVCStyle::SetAlwaysShowGrabber(bool Value) { RefuseFlag(Value, false, "AlwaysShowGrabber"); }

void TKxDockVIDVCTabServerOption::SetTabPosition(TTabPosition Value) {
  // What a form file holds is taken as it is, so that the file loads and
  // keeps its value; a program is told the rule before anything changes.
  TKxDockObservableStyle* S = DockStyle();
  // Without a style there is nothing to be loading from, so the bottom-only rule applies.
  const bool Loading = S && S->ComponentState().Contains(csLoading);
  // The test comes before the inherited setter, so a refused position leaves the old one in place.
  if (Value != tpBottom && !Loading) throw EKxDockError(RsEDockTabPositionMustBetpBottom);
  TKxDockVIDTabServerOption::SetTabPosition(Value);
}

TKxDockVIDVCStyle::TKxDockVIDVCStyle(TComponent* AOwner) : TKxDockVIDStyle(AOwner) {
  DockPanelClass = [](TComponent* Owner) -> TKxDockPanel* { return new TKxDockVIDVCPanel(Owner); };
  DockSplitterClass = [](TComponent* Owner) -> TKxDockSplitter* { return new TKxDockVIDVCSplitter(Owner); };
  ConjoinPanelClass = [](TComponent* Owner) -> TKxDockConjoinPanel* { return new TKxDockVIDVCConjoinPanel(Owner); };
  TabDockClass = &KxMakeTabs<TKxDockVIDVCTabPageControl>;
  // Dock panels and conjoin panels share one tree class and, below, one zone class, so the expand
  // button works alike in both.
  DockPanelTreeClass = ConjoinPanelTreeClass = &KxMakeTree<TKxDockVIDVCTree>;
  DockPanelZoneClass = ConjoinPanelZoneClass = &KxMakeZone<TKxDockVIDVCZone>;
  ConjoinServerOptionClass = &MakeOption<TKxDockVIDVCConjoinServerOption>;
  TabServerOptionClass = &MakeOption<TKxDockVIDVCTabServerOption>;
  // A drop gives the focus to the dropped form only.
  FocusTabHostForm = false;
}

void TKxDockVIDVCStyle::FormStartDock(TKxDockClient* Client, TKxDockDragDockObject*& Source) {
  // Calls the TKxDockBasicStyle version directly, passing over the one in TKxDockVIDStyle, and
  // then replaces Source with this style's own drag object.
  TKxDockBasicStyle::FormStartDock(Client, Source);
  Source = new TKxDockVIDVCDragDockObject(static_cast<const TKxDockBaseControl*>(Client)->ParentForm());
}

void TKxDockVIDVCPanel::CustomStartDock(TKxDockDragDockObject*& Source) {
  Source = new TKxDockVIDVCDragDockObject(this);
}

void TKxDockVIDVCSplitter::Paint() { KxDockVCLook::PaintSplitter(this); }

// ---------------------------------------------------------------------------
// Tab page control
// ---------------------------------------------------------------------------
TKxDockVIDVCTabPageControl::TKxDockVIDVCTabPageControl(TComponent* AOwner) : TKxDockVIDTabPageControl(AOwner) {
  TabSheetClass = &MakeSheet;
  // The qualified call runs exactly this version of the setter, with no virtual dispatch, and does
  // not pass through the option's bottom-only check.
  TKxDockTabPageControl::SetTabPosition(tpBottom);
}

void TKxDockVIDVCTabPageControl::SyncWithStyle() { TKxDockTabPageControl::SyncWithStyle(); }

// ---------------------------------------------------------------------------
// Zone and tree
// ---------------------------------------------------------------------------
TKxDockVIDVCZone::~TKxDockVIDVCZone() {
  // The tree keeps a bare pointer to the zone whose button is pressed. If that zone goes away
  // first, the pointer must be cleared, or a later mouse move or release would use freed memory.
  if (auto* T = dynamic_cast<TKxDockVIDVCTree*>(Tree); T && T->ExpandBtnZone() == this) T->SetExpandBtnZone(nullptr);
}

void TKxDockVIDVCZone::DoSetChildSizeStyle(TKxDockZoneSizeStyle Style) {
  // Reaches direct children only; hidden ones and those without an expand state keep their style.
  for (TKxDockZone* C = ChildZones; C; C = C->NextSibling)
    if (TKxDockExpandState* S = KxDockVCLook::State(C); S && C->GetVisibled()) S->ZoneSizeStyle = Style;
}

// A null ADockZoneClass falls back to TKxDockVIDVCZone, the type that the expand button tracking
// casts to.
TKxDockVIDVCTree::TKxDockVIDVCTree(TWinControl* ADockSite, TKxDockZoneClass ADockZoneClass,
                                   TKxDockObservableStyle* ADockStyle)
    : TKxDockVIDTree(ADockSite, ADockZoneClass ? ADockZoneClass : &KxMakeZone<TKxDockVIDVCZone>, ADockStyle) {
  SetLeftOffset(2);
  SetRightOffset(2);
  SetBorderWidth(4);
}

void TKxDockVIDVCTree::WindowProc(TMessage& Message) {
  // Captions are not drawn, so a caption change needs no repaint.
  if (Message.Msg == CM_DOCKNOTIFICATION) TKxDockAdvTree::WindowProc(Message);
  else TKxDockVIDTree::WindowProc(Message);
}

// Size styles are worked out from the loaded sizes, so the inherited load must run first. With a
// minimum of 20, visible siblings of 20, 300 and 20 become minimum, maximum and minimum. Sizes of
// 150, 170 and 20 have two wide zones, and 20, 20, 20 has none; both groups are left as they are.
void TKxDockVIDVCTree::LoadFromStream(TStream* Stream) {
  TKxDockVIDTree::LoadFromStream(Stream);
  const Integer Min = GetMinSize();
  std::vector<TKxDockZone*> Todo{TopZone()};
  while (!Todo.empty()) {
    TKxDockZone* P = Todo.back();
    Todo.pop_back();
    // The top zone may be null, in which case the walk ends at once.
    if (!P) continue;
    std::vector<TKxDockZone*> Shown;
    for (TKxDockZone* C = P->ChildZones; C; C = C->NextSibling) {
      // Hidden children are walked too, since their own children may need a style, but they don't
      // count as siblings.
      Todo.push_back(C);
      if (C->GetVisibled()) Shown.push_back(C);
    }
    // A lone visible child has no neighbour to take length from. The first visible child answers
    // for the whole group.
    if (Shown.size() < 2 || !KxDockVCLook::ExpandEnabled(this, Shown.front())) continue;
    TKxDockZone* Wide = nullptr;
    Integer Wides = 0;
    for (TKxDockZone* C : Shown)
      if (C->LimitSize() > Min) {
        Wide = C;
        ++Wides;
      }
    if (Wides != 1) continue;
    for (TKxDockZone* C : Shown)
      if (TKxDockExpandState* S = KxDockVCLook::State(C)) S->ZoneSizeStyle = C == Wide ? zssMaximum : zssMinimum;
  }
}

TKxDockZone* TKxDockVIDVCTree::GetTopGrabbersHTFlag(const TPoint& MousePos, Integer& HTFlag, TKxDockZone* Zone) {
  TKxDockZone* Z = TKxDockAdvTree::GetTopGrabbersHTFlag(MousePos, HTFlag, Zone);
  // The inherited test finds the zone; its hit code is then replaced by one that matches the VC
  // button layout. On a miss HTFlag stays as the inherited call left it.
  if (Z) HTFlag = KxDockVCLook::TopButtonCode(this, MousePos, Zone);
  return Z;
}

TKxDockZone* TKxDockVIDVCTree::GetLeftGrabbersHTFlag(const TPoint& MousePos, Integer& HTFlag, TKxDockZone* Zone) {
  TKxDockZone* Z = TKxDockAdvTree::GetLeftGrabbersHTFlag(MousePos, HTFlag, Zone);
  if (Z) HTFlag = KxDockVCLook::LeftButtonCode(this, MousePos, Zone);
  return Z;
}

// The inherited call comes first because it fills in Zone and HTFlag, which decide whether the
// expand button was hit. Its result is returned unchanged either way.
bool TKxDockVIDVCTree::DoLButtonDown(TMessage& Msg, TKxDockZone*& Zone, Integer& HTFlag) {
  const bool R = TKxDockVIDTree::DoLButtonDown(Msg, Zone, HTFlag);
  if (KxDockVCLook::PressExpand(this, Zone, HTFlag)) {
    HoldMouseForButton();
    FExpandBtnZone = dynamic_cast<TKxDockVIDVCZone*>(Zone);
    InvalidateSite();
  }
  return R;
}

// Abandons a press: the button flags go up and the zone is forgotten, but ReleaseExpand is not
// called, so nothing expands.
void TKxDockVIDVCTree::DropHeldButtons() {
  TKxDockVIDTree::DropHeldButtons();
  if (auto* Z = FExpandBtnZone) {
    Z->ExpandBtnDown = false;
    Z->MouseDown = false;
  }
  FExpandBtnZone = nullptr;
}

void TKxDockVIDVCTree::DoMouseMove(TMessage& Msg, TKxDockZone*& Zone, Integer& HTFlag) {
  TKxDockVIDTree::DoMouseMove(Msg, Zone, HTFlag);
  // While a splitter is being dragged the button does not follow the mouse. The site is repainted
  // only when FollowExpand reports true.
  if (!SizingZone() && KxDockVCLook::FollowExpand(FExpandBtnZone, Zone, HTFlag)) InvalidateSite();
}

void TKxDockVIDVCTree::DoLButtonUp(TMessage& Msg, TKxDockZone*& Zone, Integer& HTFlag) {
  // Sizing and the held zone are read before the inherited call, so that anything it resets cannot
  // alter the decision below.
  const bool Sizing = SizingZone() != nullptr;
  TKxDockVIDVCZone* Held = FExpandBtnZone;
  TKxDockVIDTree::DoLButtonUp(Msg, Zone, HTFlag);
  if (Sizing || !Held) return;
  // Cleared before ReleaseExpand runs, so the tree no longer counts a button as held while zones
  // are being resized.
  FExpandBtnZone = nullptr;
  KxDockVCLook::ReleaseExpand(this, Held, Zone, HTFlag);
  InvalidateSite();
}

void TKxDockVIDVCTree::PaintDockSite() {
  // The frame goes first, so that the inherited painting lands on top of it.
  KxDockVCLook::PaintSiteFrame(this);
  TKxDockVIDTree::PaintDockSite();
}

void TKxDockVIDVCTree::DrawSplitterRect(const TRect& R) {
  // Here the inherited drawing is the lower layer and the VC look is drawn over it.
  TKxDockVIDTree::DrawSplitterRect(R);
  KxDockVCLook::DrawSplitterRect(this, R);
}

void TKxDockVIDVCTree::DrawDockGrabber(TControl* Control, const TRect& ARect) {
  KxDockVCLook::DrawDockGrabber(this, Control, ARect, false);
}

}  // namespace kx
