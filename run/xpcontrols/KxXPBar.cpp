/*
 * Implements a collapsible bar: a header with an optional roll button above a list of clickable
 * items, which may take their values from actions. The item collection owns the items, and a
 * separate list of the visible ones, kept in index order, supplies the indexes that painting, hit
 * testing and clicks use. Opening or closing runs as a timed roll: a helper thread asks the GUI
 * thread for small changes of the roll offset, from which the bar's height follows. The end of a
 * roll is posted as a message, which joins the thread and lets grouped bars close. User handlers
 * may free the bar or an item, so the code checks for survival after calling them.
 */
#include "KxXPBar.h"

#include <algorithm>
#include <climits>

#include "KxXPCoreUtils.h"
#include "KxXPResources.h"
#include "KxZEBUtils.h"
#include "SyncObjs.h"
#include "vcl/ComponentWatch.h"
#include "vcl/Forms.h"

namespace kx {

VCL_ENUM(TKxXPBarRollDirection, rdExpand, rdCollapse)
VCL_ENUM(TKxXPBarRollMode, rmFixed, rmShrink)
VCL_ENUM(TKxXPBarHitTest, htNone, htHeader, htRollButton)

// The largest item height, header height and top space the bar takes.
constexpr Integer MaxBarExtent = 32767;

const String RsUntitled = "Untitled";
// Takes the untitled text and the item's index, so the item with index 2 and no caption shows as
// "Untitled 2".
const String RsUntitledFmt = "%s %d";
// The hint comes first and the shortcut second, as in "Save (Ctrl+S)".
const String RsHintShortcutFmt = "%s (%s)";

// ---------------------------------------------------------------------------
// The roll thread. It owns no state of the bar: every step runs in the GUI
// thread (Synchronize), and the wait between steps is on an event that the
// bar signals when it goes, so a bar freed mid-roll stops the thread at once.
// A step calls into the bar, whose handlers (OnResize) may free the bar or
// start another roll: the thread is then told to stop from inside its own
// step, where it cannot be joined; it frees itself once the step returns.
// ---------------------------------------------------------------------------
class TKxXPFadeThread : public TThread {
 public:
  // Created suspended: StartRoll stores the thread in FRollThread before it starts, so the first
  // step already finds the bar's own view of the roll in place.
  TKxXPFadeThread(TKxXPCustomWinXPBar* ABar, TKxXPBarRollDirection ADirection)
      : TThread(true), Direction(ADirection), FBar(ABar) {}
  // Stopping has to happen here and not in the base destructor, because FWake and the other
  // members that Execute uses are destroyed before the base part is.
  ~TKxXPFadeThread() override {
    // Freeing itself on its own thread: it has ended already.
    if (GetCurrentThreadId() != ThreadID()) Stop();
  }
  // GUI thread only: the bar lets go of the roll; no step touches the bar
  // any more. True when the thread has ended and may be freed; false when
  // it was asked from inside one of its own steps: it then frees itself.
  bool Stop() {
    // Cleared before the thread is woken or joined, so a step that is already waiting for the GUI
    // thread finds no bar and returns at once.
    FBar = nullptr;
    Terminate();
    FWake.SetEvent();
    // Joining from inside a step would deadlock: the thread waits for the step to return, and the
    // step would wait for the thread to end. The caller must then release its pointer and not
    // delete the object.
    if (FInStep) {
      SetFreeOnTerminate(true);
      return false;
    }
    if (!Finished()) WaitFor();
    return true;
  }
  // GUI thread only.
  TKxXPBarRollDirection Direction;
  // Set when the roll is over, which is earlier than the end of the thread itself. Between the two
  // the bar still holds the thread, but RollRunning already answers false and a new roll may
  // begin.
  bool Done = false;

 protected:
  void Execute() override {
    try {
      while (!Terminated()) {
        // Synchronize returns once the GUI thread has run the step, so the flags and the delay
        // written there can be read here without a lock.
        Synchronize(TThreadMethod([this] { Step(); }));
        if (FStepDone && !Terminated()) {
          // A request that came after the last step turned the roll round:
          // it goes on instead of ending.
          Synchronize(TThreadMethod([this] { Finish(); }));
          // When Finish finds that the direction has changed it leaves FEnded false. The loop then
          // waits one delay and takes the next step the other way.
          if (FEnded) break;
        }
        if (Terminated()) break;
        // A timed wait instead of a sleep: it normally runs out after FDelay, but Stop signals the
        // event and ends it early.
        FWake.WaitFor(Cardinal(FDelay));
      }
    } catch (...) {
      // A handler of the bar raised during a step: the roll ends where it
      // is, and the bar can roll again.
      if (!Terminated()) Synchronize(TThreadMethod([this] { Abandon(); }));
      // Passed on after the bar has been put in order, so the error is not swallowed here.
      throw;
    }
  }

 private:
  // Marks the time in which bar code, and so user handlers, runs inside a step. The destructor
  // clears the flag also when a handler raises, so Abandon starts with it cleared.
  struct TInStep {
    explicit TInStep(bool& AFlag) : Flag(AFlag) { Flag = true; }
    ~TInStep() { Flag = false; }
    bool& Flag;
  };
  // Moves the offset by one roll step towards the target and records whether it arrived. With item
  // height 20 and step 3 a collapse runs 20, 17, 14, 11, 8, 5, 2, 0: the last move would give -1
  // and is clamped to 0.
  void Step() {
    FStepDone = true;
    if (!FBar) return;
    // A local copy, because a handler may cause Stop to clear FBar. B may be used after the call
    // only once FBar has been found still set.
    TKxXPCustomWinXPBar* B = FBar;
    B->FRolling = true;
    const Integer Target = Direction == rdCollapse ? 0 : B->FItemHeight;
    Integer Next = B->FRollOffset + (Direction == rdCollapse ? -B->FRollStep : B->FRollStep);
    Next = std::clamp(Next, 0, B->FItemHeight);
    {
      TInStep Guard(FInStep);
      B->DoWinXPBarSetRollOffset(Next);
    }
    if (!FBar) return;  // let go of by a handler of the step
    // A handler of the step may have turned the roll round.
    FStepDone = Next == Target && B->FRollOffset == TargetOf(B);
    // Read again in each step, so a new RollDelay takes effect while the bar is rolling.
    FDelay = B->FRollDelay;
  }
  Integer TargetOf(TKxXPCustomWinXPBar* B) const { return Direction == rdCollapse ? 0 : B->FItemHeight; }
  // Runs as a separate GUI call after the last step. A click handled between the two may have
  // changed the direction, so the offset is compared with the target once more before the roll is
  // declared over.
  void Finish() {
    FEnded = true;
    if (!FBar) return;
    TKxXPCustomWinXPBar* B = FBar;
    if (B->FRollOffset != TargetOf(B)) {
      FEnded = false;
      return;
    }
    B->FRolling = false;
    // FCollapsed changes only here in an animated roll. Until then it holds the state the roll
    // started from, which ResizeToMaxHeight and Paint rely on together with FRolling.
    B->FCollapsed = Direction == rdCollapse;
    // Set before the resize below, whose handler may start a new roll. That call then finds this
    // one finished, lets go of this thread and creates another.
    Done = true;
    {
      TInStep Guard(FInStep);
      B->ResizeToMaxHeight();
      if (FBar && B->FShowRollButton) B->DoWinXPBarInternalRedraw();
    }
    // Cleared when a handler freed the bar or started a new roll. In both cases the end of this
    // roll is not announced.
    if (!FBar) return;
    // Posted, not sent, so that AfterCollapsedChange runs outside the step, where the thread can
    // be joined. WParam is 1 for collapsed and 0 for expanded.
    PostMessage(B->Handle(), WM_XPBARAFTERCOLLAPSE, B->FCollapsed ? 1 : 0, 0);
  }
  // Ends a roll that failed. The offset stays where it was and FCollapsed keeps its old value, so
  // a collapse that stopped at 8 counts as expanded, and a new collapse goes on from 8.
  void Abandon() {
    if (!FBar) return;
    TKxXPCustomWinXPBar* B = FBar;
    B->FRolling = false;
    Done = true;
    TInStep Guard(FInStep);
    B->ResizeToMaxHeight();
    if (FBar) B->InternalRedraw();
  }

  TKxXPCustomWinXPBar* FBar;
  TSimpleEvent FWake;
  bool FInStep = false;     // GUI thread only
  bool FStepDone = false;   // written in Step, read by the thread after Synchronize
  bool FEnded = false;      // written in Finish, likewise
  Integer FDelay = 25;      // likewise
};

// ---------------------------------------------------------------------------
// TKxXPBarItemActionLink
// ---------------------------------------------------------------------------
VCL_CLASS_EX(TKxXPBarItemActionLink, TActionLink, nullptr, {})

TKxXPBarItemActionLink::TKxXPBarItemActionLink(TObject* AClient)
    : TActionLink(AClient), FClient(static_cast<TKxXPBarItem*>(AClient)) {}

// Null when there is no action or when it is of a plainer class without caption, hint and the
// like. The tests below then report the property as not linked.
TCustomAction* TKxXPBarItemActionLink::Custom() const { return dynamic_cast<TCustomAction*>(FAction); }

// A property counts as linked only while the item still shows the action's value. An item whose
// caption was changed by hand therefore keeps it when the action's caption changes. The comparison
// uses the action's current value, so the setters below must be called before the action stores a
// new one. The other tests work the same way.
bool TKxXPBarItemActionLink::IsCaptionLinked() {
  return TActionLink::IsCaptionLinked() && Custom() && FClient->GetCaption() == Custom()->GetCaption();
}
bool TKxXPBarItemActionLink::IsCheckedLinked() {
  return TActionLink::IsCheckedLinked() && Custom() && FClient->GetChecked() == Custom()->GetChecked();
}
bool TKxXPBarItemActionLink::IsEnabledLinked() {
  return TActionLink::IsEnabledLinked() && Custom() && FClient->GetEnabled() == Custom()->GetEnabled();
}
bool TKxXPBarItemActionLink::IsHintLinked() {
  return TActionLink::IsHintLinked() && Custom() && FClient->GetHint() == Custom()->GetHint();
}
bool TKxXPBarItemActionLink::IsImageIndexLinked() {
  return TActionLink::IsImageIndexLinked() && Custom() && FClient->GetImageIndex() == Custom()->GetImageIndex();
}
bool TKxXPBarItemActionLink::IsVisibleLinked() {
  return TActionLink::IsVisibleLinked() && Custom() && FClient->GetVisible() == Custom()->GetVisible();
}
// Handlers cannot be compared by value like the other properties, so the method pointers are
// compared: the link holds while the item's OnClick is the action's own OnExecute.
bool TKxXPBarItemActionLink::IsOnExecuteLinked() {
  return TActionLink::IsOnExecuteLinked() && FAction &&
         KxXPMethodsEqual(FClient->OnClick.AsMethod(), FAction->GetOnExecute().AsMethod());
}
// Unlike its neighbours this asks no base class test; the class of the action and equal values
// decide alone.
bool TKxXPBarItemActionLink::IsAutoCheckLinked() {
  return Custom() && FClient->GetAutoCheck() == Custom()->GetAutoCheck();
}
void TKxXPBarItemActionLink::SetAutoCheck(bool Value) {
  if (IsAutoCheckLinked()) FClient->SetAutoCheck(Value);
}
void TKxXPBarItemActionLink::SetCaption(const String& Value) {
  if (IsCaptionLinked()) FClient->SetCaption(Value);
}
void TKxXPBarItemActionLink::SetChecked(bool Value) {
  if (IsCheckedLinked()) FClient->SetChecked(Value);
}
void TKxXPBarItemActionLink::SetEnabled(bool Value) {
  if (IsEnabledLinked()) FClient->SetEnabled(Value);
}
void TKxXPBarItemActionLink::SetHint(const String& Value) {
  if (IsHintLinked()) FClient->SetHint(Value);
}
void TKxXPBarItemActionLink::SetImageIndex(Integer Value) {
  if (IsImageIndexLinked()) FClient->SetImageIndex(Value);
}
void TKxXPBarItemActionLink::SetVisible(bool Value) {
  if (IsVisibleLinked()) FClient->SetVisible(Value);
}

// Returns false when the action refuses the hint, which HintShow turns into showing none. Without
// a suitable action the text is left as it came.
bool TKxXPBarItemActionLink::DoShowHint(String& HintStr) {
  TCustomAction* A = Custom();
  if (!A) return true;
  // The action builds the hint first (its OnHint may change or refuse it).
  if (!A->DoHint(HintStr)) return false;
  // An empty hint gets no shortcut added, since otherwise a tip with nothing but the shortcut in
  // brackets would appear.
  if (A->GetShortCut() != 0 && !HintStr.empty())
    HintStr = Format(RsHintShortcutFmt, {HintStr, ShortCutToText(A->GetShortCut())});
  return true;
}

// ---------------------------------------------------------------------------
// TKxXPBarItem
// ---------------------------------------------------------------------------
VCL_CLASS_EX(TKxXPBarItem, TCollectionItem, &DefaultFactory<TKxXPBarItem>, {
  using I = TKxXPBarItem;
  Published<I>(Rec)
      .Prop("Action", &I::GetAction, &I::SetAction)
      .Prop("AutoCheck", &I::GetAutoCheck, &I::SetAutoCheck).Default(false).Stored(&I::IsAutoCheckStored)
      .Prop("Caption", &I::GetCaption, &I::SetCaption).Type(TypeInfoCaption()).Stored(&I::IsCaptionStored)
      .Prop("Checked", &I::GetChecked, &I::SetChecked).Default(false).Stored(&I::IsCheckedStored)
      .Prop("Enabled", &I::GetEnabled, &I::SetEnabled).Default(true).Stored(&I::IsEnabledStored)
      .Prop("GroupIndex", &I::GetGroupIndex, &I::SetGroupIndex).Default(0)
      .Prop("Hint", &I::GetHint, &I::SetHint).Stored(&I::IsHintStored)
      .Prop("ImageIndex", &I::GetImageIndex, &I::SetImageIndex).Default(-1).Stored(&I::IsImageIndexStored)
      .Prop("ImageList", &I::GetImageList, &I::SetImageList)
      .Prop("Name", &I::GetName, &I::SetName)
      .Prop("Tag", &I::GetTag, &I::SetTag).Default(0)
      .Prop("Visible", &I::GetVisible, &I::SetVisible).Default(true).Stored(&I::IsVisibleStored)
      .Prop("OnClick", &I::GetOnClick, &I::SetOnClick).Stored(&I::IsOnClickStored)
      .Prop("OnDblClick", &I::GetOnDblClick, &I::SetOnDblClick);
})

TKxXPBarItem::TKxXPBarItem(TCollection* Collection) : TCollectionItem(Collection) {
  // An item made in some other kind of collection has no bar, so the methods that repaint or
  // resize test FBar first.
  if (auto* Items = dynamic_cast<TKxXPBarItems*>(Collection)) FBar = Items->Bar();
}

TKxXPBarItem::~TKxXPBarItem() {
  // The link goes first, so that no change of the action can reach an item that is partly
  // destroyed.
  FActionLink.reset();
  if (FBar && !FBar->ComponentState().Contains(csDestroying)) {
    // The visible list holds plain pointers and must forget the item before the height is worked
    // out from its count.
    FBar->FVisibleItems->Delete(this);
    FBar->ResizeToMaxHeight();
    FBar->InternalRedraw();
  }
}

void TKxXPBarItem::Assign(TPersistent* Source) {
  auto* S = dynamic_cast<TKxXPBarItem*>(Source);
  if (!S) return TCollectionItem::Assign(Source);
  // The action comes first because attaching it copies its values into the item. The assignments
  // after it then restore what the source really holds, including values that differ from its
  // action. Name and UserObject are not copied.
  SetAction(S->GetAction());
  FAutoCheck = S->FAutoCheck;
  SetCaption(S->FCaption);
  SetChecked(S->FChecked);
  SetEnabled(S->FEnabled);
  SetGroupIndex(S->FGroupIndex);
  FHint = S->FHint;
  SetImageIndex(S->FImageIndex);
  SetImageList(S->FImageList);
  FTag = S->FTag;
  SetVisible(S->FVisible);
  OnClick = S->OnClick;
  OnDblClick = S->OnDblClick;
}

// The text shown for the item in lists of the collection: a hidden item without caption, named
// "itmOpen", reads "Untitled [itmOpen]*".
String TKxXPBarItem::GetDisplayName() const {
  String S = FCaption.empty() ? RsUntitled : FCaption;
  if (!FName.empty()) S += " [" + FName + "]";
  if (!FVisible) S += "*";
  return S;
}

TBasicAction* TKxXPBarItem::GetAction() const { return FActionLink ? FActionLink->GetAction() : nullptr; }

TClass TKxXPBarItem::GetActionLinkClass() const { return TKxXPBarItemActionLink::StaticClass(); }

// Attaches the item to an action and takes over its values. With null the link is dropped, but the
// values copied earlier stay in the item.
void TKxXPBarItem::SetAction(TBasicAction* Value) {
  if (!Value) {
    FActionLink.reset();
    BarRedraw();
    return;
  }
  if (!FActionLink) FActionLink = std::make_unique<TKxXPBarItemActionLink>(this);
  FActionLink->SetAction(Value);
  FActionLink->OnChange = TNotifyEvent([this](TObject* S) { DoActionChange(S); });
  // While the action is still loading, its values fill only those properties of the item that are
  // at their defaults, so settings already made on the item are not overwritten.
  ActionChange(Value, Value->ComponentState().Contains(csLoading));
  // The item is no component and cannot be notified itself. The bar receives the notice when the
  // action is freed and passes it on to the item's Notification, which drops the link.
  if (FBar) Value->FreeNotification(FBar);
}

// Changes reported by an action other than the current one are ignored. For the current one every
// value is taken over, defaults or not.
void TKxXPBarItem::DoActionChange(TObject* Sender) {
  if (FActionLink && Sender == FActionLink->GetAction()) ActionChange(Sender, false);
}

void TKxXPBarItem::ActionChange(TObject* Sender, bool CheckDefaults) {
  auto* A = dynamic_cast<TCustomAction*>(Sender);
  if (!A) return;
  // Lets the action bring its state up to date before it is copied. An action that is still
  // loading is left alone.
  if (!A->ComponentState().Contains(csLoading)) A->Update();
  // Each line below has the same form: without CheckDefaults the action's value is taken, with it
  // only if the item's own value is still the default. A caption equal to the item's name counts
  // as a default, so "Item1" gives way while "Open" stays.
  if (!CheckDefaults || !FAutoCheck) SetAutoCheck(A->GetAutoCheck());
  if (!CheckDefaults || FCaption.empty() || FCaption == FName) SetCaption(A->GetCaption());
  if (!CheckDefaults || !FChecked) SetChecked(A->GetChecked());
  if (!CheckDefaults || FEnabled) SetEnabled(A->GetEnabled());
  if (!CheckDefaults || FHint.empty()) SetHint(A->GetHint());
  if (!CheckDefaults || FImageIndex == -1) SetImageIndex(A->GetImageIndex());
  if (!CheckDefaults || FVisible) SetVisible(A->GetVisible());
  if (!CheckDefaults || !OnClick) OnClick = A->GetOnExecute();
}

// These tests keep values that come from the action out of the stream: a property is written only
// when there is no link or the item's value differs from the action's.
bool TKxXPBarItem::IsAutoCheckStored() const { return !FActionLink || !FActionLink->IsAutoCheckLinked(); }
bool TKxXPBarItem::IsCaptionStored() const { return !FActionLink || !FActionLink->IsCaptionLinked(); }
bool TKxXPBarItem::IsCheckedStored() const { return !FActionLink || !FActionLink->IsCheckedLinked(); }
bool TKxXPBarItem::IsEnabledStored() const { return !FActionLink || !FActionLink->IsEnabledLinked(); }
bool TKxXPBarItem::IsHintStored() const { return !FActionLink || !FActionLink->IsHintLinked(); }
bool TKxXPBarItem::IsImageIndexStored() const { return !FActionLink || !FActionLink->IsImageIndexLinked(); }
bool TKxXPBarItem::IsVisibleStored() const { return !FActionLink || !FActionLink->IsVisibleLinked(); }
bool TKxXPBarItem::IsOnClickStored() const { return !FActionLink || !FActionLink->IsOnExecuteLinked(); }

void TKxXPBarItem::BarRedraw() {
  if (FBar) FBar->InternalRedraw();
}

void TKxXPBarItem::SetCaption(const String& V) {
  if (V == FCaption) return;
  FCaption = V;
  BarRedraw();
}

// Keeps at most one item checked in a group; group 0 means no group, where items are independent.
// With A checked in group 1, checking B in the same group clears A. The field is written directly,
// so no further round of unchecking starts.
void TKxXPBarItem::UncheckSiblings() {
  if (!FChecked || FGroupIndex == 0 || !Collection()) return;
  for (TCollectionItem* CI : *Collection()) {
    auto* I = static_cast<TKxXPBarItem*>(CI);
    if (I != this && I->FGroupIndex == FGroupIndex && I->FChecked) {
      I->FChecked = false;
      BarRedraw();
    }
  }
}

void TKxXPBarItem::SetChecked(bool V) {
  if (V == FChecked) return;
  FChecked = V;
  UncheckSiblings();
}

void TKxXPBarItem::SetEnabled(bool V) {
  if (V == FEnabled) return;
  FEnabled = V;
  BarRedraw();
}

void TKxXPBarItem::SetGroupIndex(Integer V) {
  if (V == FGroupIndex) return;
  FGroupIndex = V;
  // A checked item that joins a group wins over the one checked there before.
  UncheckSiblings();
}

void TKxXPBarItem::SetImageIndex(Integer V) {
  if (V == FImageIndex) return;
  FImageIndex = V;
  BarRedraw();
}

void TKxXPBarItem::SetImageList(TCustomImageList* V) {
  if (V == FImageList) return;
  FImageList = V;
  // The bar is told when the list is freed, and the item's Notification then clears this pointer.
  if (V && FBar) V->FreeNotification(FBar);
  BarRedraw();
}

void TKxXPBarItem::SetName(const String& V) {
  if (V == FName) return;
  // Names are unique within the collection: one that is already taken is silently refused and the
  // old name stays. Empty names may repeat.
  if (Collection() && !V.empty())
    for (TCollectionItem* CI : *Collection())
      if (CI != this && static_cast<TKxXPBarItem*>(CI)->FName == V) return;
  FName = V;
}

void TKxXPBarItem::SetVisible(bool V) {
  if (V == FVisible) return;
  FVisible = V;
  if (FBar) FBar->ItemVisibilityChanged(this);
}

// The item's own list comes first, then the list of its action's action list, then the bar's. Null
// means the item is drawn without room for an image.
TCustomImageList* TKxXPBarItem::GetImages() const {
  if (FImageList) return FImageList;
  if (auto* A = dynamic_cast<TContainedAction*>(GetAction()))
    if (A->GetActionList() && A->GetActionList()->GetImages()) return A->GetActionList()->GetImages();
  return FBar ? FBar->GetImageList() : nullptr;
}

void TKxXPBarItem::Notification(TComponent* AComponent) {
  if (AComponent == GetAction()) SetAction(nullptr);
  if (AComponent == FImageList) SetImageList(nullptr);
}

// Draws an octagon, filled with the current brush, whose corners are cut by R pixels. Right and
// bottom lie outside the rectangle, hence the -1: for 0,0,100,20 and R = 2 the top edge runs from
// x 2 to 97 and the right edge from y 2 to 17.
void RoundedFrame(TCanvas* ACanvas, TRect ARect, TColor AColor, Integer R) {
  const Integer L = ARect.Left, T = ARect.Top, Rt = ARect.Right - 1, B = ARect.Bottom - 1;
  ACanvas->Pen()->SetColor(AColor);
  ACanvas->Polygon({TPoint(L + R, T), TPoint(Rt - R, T), TPoint(Rt, T + R), TPoint(Rt, B - R), TPoint(Rt - R, B),
                    TPoint(L + R, B), TPoint(L, B - R), TPoint(L, T + R)});
}

// In State, dsFocused means the mouse is over the item and dsClicked means the item is checked. A
// disabled item gets grey text and no frame; hovering takes precedence over the checked look.
void TKxXPBarItem::DrawItem(TKxXPCustomWinXPBar* ABar, TCanvas* ACanvas, TRect ARect, TKxXPDrawState State,
                            bool ShowItemFrame, TBitmap* Bitmap) {
  TKxXPBarColors* Colors = ABar->GetColors();
  // Assigned anew for each item, so the grey, hot colour or underline given to the item before
  // does not carry over.
  ACanvas->SetFont(ABar->GetFont());
  ACanvas->Brush()->SetStyle(bsSolid);
  ACanvas->Brush()->SetColor(Colors->GetBodyColor());
  if (!ShowItemFrame) ACanvas->FillRect(ARect);
  // Both frame kinds need the fill colour in the brush: a roundness below 1 gives a plain filled
  // rectangle with a line, otherwise the polygon fills itself.
  auto Frame = [&](TColor Fill, TColor Line) {
    ACanvas->Brush()->SetColor(Fill);
    if (ABar->GetRoundedItemFrame() < 1) {
      ACanvas->FillRect(ARect);
      KxXPFrame3D(ACanvas, ARect, Line, Line, false);
    } else {
      RoundedFrame(ACanvas, ARect, Line, ABar->GetRoundedItemFrame());
    }
  };
  if (!FEnabled) {
    ACanvas->Font()->SetColor(clGray);
  } else if (State.Contains(dsFocused)) {
    if (ABar->GetHotTrack()) {
      if (ABar->GetHotTrackColor() != clNone) ACanvas->Font()->SetColor(ABar->GetHotTrackColor());
      ACanvas->Font()->SetStyle(ACanvas->Font()->GetStyle() + TFontStyles{fsUnderline});
    }
    if (ShowItemFrame) Frame(Colors->GetFocusedColor(), Colors->GetFocusedFrameColor());
  } else if (!State.Contains(dsClicked)) {
    ACanvas->FillRect(ARect);
  }
  if (FEnabled && State.Contains(dsClicked) && !State.Contains(dsFocused) && ShowItemFrame)
    Frame(Colors->GetCheckedColor(), Colors->GetCheckedFrameColor());
  TRect R = ARect;
  if (GetImages() && Bitmap && !Bitmap->GetEmpty()) {
    // Centres the image in the height: with item height 20 and a 16 pixel image it starts 2 pixels
    // down.
    ACanvas->Draw(ARect.Left + 1, ARect.Top + (ABar->GetItemHeight() - Bitmap->GetHeight()) / 2, Bitmap);
    R.Left += Bitmap->GetWidth() + 4;
  } else if (GetImages()) {
    // There is a list but no image for this item. The text is still moved in by the list's width,
    // so the captions of all items using that list line up.
    R.Left += GetImages()->GetWidth() + 4;
  } else {
    R.Left += 4;
  }
  String Text = FCaption;
  if (Text.empty() && (ABar->ComponentState().Contains(csDesigning) || ABar->ControlCount() == 0))
    Text = Format(RsUntitledFmt, {RsUntitled, Index()});
  // A clear brush lets the text stand on the frame or fill just drawn. The next item sets the
  // solid style again.
  ACanvas->Brush()->SetStyle(bsClear);
  kx::DrawText(ACanvas, Text, -1, R, DT_SINGLELINE | DT_VCENTER | DT_END_ELLIPSIS);
}

// ---------------------------------------------------------------------------
// TKxXPBarItems and the visible list
// ---------------------------------------------------------------------------
VCL_CLASS_EX(TKxXPBarItems, TOwnedCollection, nullptr, {})

TKxXPBarItems::TKxXPBarItems(TKxXPCustomWinXPBar* ABar)
    : TOwnedCollection(ABar, ABar->GetBarItemsClass()), FBar(ABar) {}

TKxXPBarItem* TKxXPBarItems::Add() { return static_cast<TKxXPBarItem*>(TCollection::Add()); }
TKxXPBarItem* TKxXPBarItems::Add(TBasicAction* Action) {
  TKxXPBarItem* I = Add();
  I->SetAction(Action);
  return I;
}
TKxXPBarItem* TKxXPBarItems::Add(TObject* DataObject) {
  TKxXPBarItem* I = Add();
  I->UserObject = DataObject;
  return I;
}
TKxXPBarItem* TKxXPBarItems::Insert(Integer Index) { return static_cast<TKxXPBarItem*>(TCollection::Insert(Index)); }
TKxXPBarItem* TKxXPBarItems::Insert(Integer Index, TBasicAction* Action) {
  TKxXPBarItem* I = Insert(Index);
  I->SetAction(Action);
  return I;
}
TKxXPBarItem* TKxXPBarItems::Insert(Integer Index, TObject* DataObject) {
  TKxXPBarItem* I = Insert(Index);
  I->UserObject = DataObject;
  return I;
}
TKxXPBarItem* TKxXPBarItems::Items(Integer Index) const { return static_cast<TKxXPBarItem*>(GetItem(Index)); }

// The first match in collection order is returned. An empty name, or null in the two overloads
// below, finds the first item that has no name, action or data object.
TKxXPBarItem* TKxXPBarItems::Find(const String& AName) const {
  for (TCollectionItem* CI : *this)
    if (static_cast<TKxXPBarItem*>(CI)->GetName() == AName) return static_cast<TKxXPBarItem*>(CI);
  return nullptr;
}
TKxXPBarItem* TKxXPBarItems::Find(TBasicAction* Action) const {
  for (TCollectionItem* CI : *this)
    if (static_cast<TKxXPBarItem*>(CI)->GetAction() == Action) return static_cast<TKxXPBarItem*>(CI);
  return nullptr;
}
TKxXPBarItem* TKxXPBarItems::Find(TObject* DataObject) const {
  for (TCollectionItem* CI : *this)
    if (static_cast<TKxXPBarItem*>(CI)->UserObject == DataObject) return static_cast<TKxXPBarItem*>(CI);
  return nullptr;
}

void TKxXPBarItems::Notify(TCollectionItem* Item, TCollectionNotification Action) {
  TOwnedCollection::Notify(Item, Action);
  if (Action == cnAdded) {
    auto* I = static_cast<TKxXPBarItem*>(Item);
    // Set before the visible list and the height are touched, so that the item can already reach
    // its bar.
    I->FBar = FBar;
    if (I->GetVisible()) FBar->FVisibleItems->Add(I);
    FBar->ResizeToMaxHeight();
  } else {
    // The item may be half gone: use the pointer for identity only.
    FBar->FVisibleItems->Delete(static_cast<TKxXPBarItem*>(Item));
    if (!FBar->ComponentState().Contains(csDestroying)) FBar->ResizeToMaxHeight();
  }
}

void TKxXPBarItems::Update(TCollectionItem* Item) {
  TOwnedCollection::Update(Item);
  // Index order may have changed, and the visible list must follow it, because painting and hit
  // testing use positions in that list.
  FBar->SortVisibleItems(true);
}

// Null for an index out of range, such as the -1 that stands for no hovered item. Callers rely on
// this instead of testing the index themselves.
TKxXPBarItem* TKxXPBarVisibleItems::Items(Integer Index) const {
  return Index >= 0 && Index < Count() ? FItems[size_t(Index)] : nullptr;
}
bool TKxXPBarVisibleItems::Exists(TKxXPBarItem* Item) const {
  return std::find(FItems.begin(), FItems.end(), Item) != FItems.end();
}
// Adding twice has no effect, so an item that is already listed can be reported visible again.
// Sorting puts it in its place: with items 0 and 3 listed, item 1 lands between them.
void TKxXPBarVisibleItems::Add(TKxXPBarItem* Item) {
  if (Exists(Item)) return;
  FItems.push_back(Item);
  Sort();
}
// Compares pointers without reading the item, which may already be partly destroyed. It has to run
// before the item's memory goes, since Sort reads every entry.
void TKxXPBarVisibleItems::Delete(TKxXPBarItem* Item) {
  auto It = std::find(FItems.begin(), FItems.end(), Item);
  if (It != FItems.end()) FItems.erase(It);
}
void TKxXPBarVisibleItems::Sort() {
  std::stable_sort(FItems.begin(), FItems.end(),
                   [](TKxXPBarItem* A, TKxXPBarItem* B) { return A->Index() < B->Index(); });
}

// ---------------------------------------------------------------------------
// TKxXPBarColors
// ---------------------------------------------------------------------------
#define KX_PUB_BARCOLOR(N) \
  .Prop(#N, &TKxXPBarColors::Get##N, &TKxXPBarColors::Set##N).Type(TypeInfoColor()).Default(Int64(D.Get##N()))
// The declared defaults are read from a freshly built object, so they cannot drift apart from the
// values the constructor gives.
VCL_CLASS_EX(TKxXPBarColors, TPersistent, &DefaultFactory<TKxXPBarColors>, {
  const TKxXPBarColors D;
  Published<TKxXPBarColors>(Rec) KX_PUB_BARCOLOR(BorderColor) KX_PUB_BARCOLOR(CheckedColor)
      KX_PUB_BARCOLOR(FocusedColor) KX_PUB_BARCOLOR(CheckedFrameColor) KX_PUB_BARCOLOR(FocusedFrameColor)
          KX_PUB_BARCOLOR(BodyColor) KX_PUB_BARCOLOR(BodyBorderColor) KX_PUB_BARCOLOR(GradientFrom)
              KX_PUB_BARCOLOR(GradientTo) KX_PUB_BARCOLOR(SeparatorColor);
})
#undef KX_PUB_BARCOLOR

TKxXPBarColors::TKxXPBarColors() = default;

void TKxXPBarColors::Assign(TPersistent* Source) {
  auto* S = dynamic_cast<TKxXPBarColors*>(Source);
  if (!S) return TPersistent::Assign(Source);
  SetCheckedColor(S->FCheckedColor);
  SetFocusedColor(S->FFocusedColor);
  SetCheckedFrameColor(S->FCheckedFrameColor);
  SetFocusedFrameColor(S->FFocusedFrameColor);
  SetBodyColor(S->FBodyColor);
  SetGradientFrom(S->FGradientFrom);
  SetGradientTo(S->FGradientTo);
  SetSeparatorColor(S->FSeparatorColor);
}

// ---------------------------------------------------------------------------
// TKxXPCustomWinXPBar
// ---------------------------------------------------------------------------
VCL_CLASS_EX(TKxXPCustomWinXPBar, TKxXPCustomControl, nullptr, {})
VCL_CLASS_EX(TKxXPBar, TKxXPCustomWinXPBar, &DefaultFactory<TKxXPBar>, {
  using B = TKxXPBar;
  Published<B>(Rec)
      .Redeclare("Width").Default(153)
      .Redeclare("Font").Stored(&B::IsFontStored)
      .Redeclare("ParentFont").Default(false)
      .Prop("Collapsed", &B::GetCollapsed, &B::SetCollapsed).Default(false)
      .Prop("Colors", &B::GetColors, &B::SetColors)
      .Prop("Items", &B::GetItems, &B::SetItems)
      .Prop("RollImages", &B::GetRollImages, &B::SetRollImages)
      .Prop("Grouped", &B::GetGrouped, &B::SetGrouped).Default(false)
      .Prop("HeaderFont", &B::GetHeaderFont, &B::SetHeaderFont).Stored(&B::IsFontStored)
      .Prop("HeaderHeight", &B::GetHeaderHeight, &B::SetHeaderHeight).Default(28)
      .Prop("HeaderRounded", &B::GetHeaderRounded, &B::SetHeaderRounded).Default(true)
      .Prop("HotTrack", &B::GetHotTrack, &B::SetHotTrack).Default(true)
      .Prop("HotTrackColor", &B::GetHotTrackColor, &B::SetHotTrackColor).Type(TypeInfoColor()).Default(0xFF7C35)
      .Prop("OwnerDraw", &B::GetOwnerDraw, &B::SetOwnerDraw).Default(false)
      .Prop("Icon", &B::GetIcon, &B::SetIcon)
      .Prop("ImageList", &B::GetImageList, &B::SetImageList)
      .Prop("ItemHeight", &B::GetItemHeight, &B::SetItemHeight).Default(20)
      .Prop("RollDelay", &B::GetRollDelay, &B::SetRollDelay).Default(25)
      .Prop("RollMode", &B::GetRollMode, &B::SetRollMode).Default(rmShrink)
      .Prop("RollStep", &B::GetRollStep, &B::SetRollStep).Default(3)
      .Prop("ShowLinkCursor", &B::GetShowLinkCursor, &B::SetShowLinkCursor).Default(true)
      .Prop("ShowRollButton", &B::GetShowRollButton, &B::SetShowRollButton).Default(true)
      .Prop("ShowItemFrame", &B::GetShowItemFrame, &B::SetShowItemFrame).Default(false)
      .Prop("RoundedItemFrame", &B::GetRoundedItemFrame, &B::SetRoundedItemFrame).Default(1)
      .Prop("TopSpace", &B::GetTopSpace, &B::SetTopSpace).Default(5)
      .Prop("AfterCollapsedChange", &B::AfterCollapsedChange)
      .Prop("BeforeCollapsedChange", &B::BeforeCollapsedChange)
      .Prop("OnCollapsedChange", &B::OnCollapsedChange)
      .Prop("OnCanChange", &B::OnCanChange)
      .Prop("OnDrawItem", &B::OnDrawItem)
      .Prop("OnDrawBackground", &B::OnDrawBackground)
      .Prop("OnDrawHeader", &B::OnDrawHeader)
      .Prop("OnItemClick", &B::OnItemClick);
})

namespace {
void SetBarFont(TFont* F, bool Bold) {
  F->SetColor(TColor(0x840000));
  F->SetSize(8);
  F->SetStyle(Bold ? TFontStyles{fsBold} : TFontStyles{});
}
}  // namespace

TKxXPCustomWinXPBar::TKxXPCustomWinXPBar(TComponent* AOwner)
    : TKxXPCustomControl(AOwner),
      FColors(std::make_unique<TKxXPBarColors>()),
      FVisibleItems(std::make_unique<TKxXPBarVisibleItems>(this)),
      FHeaderFont(std::make_unique<TFont>()),
      FIcon(std::make_unique<TIcon>()),
      FHeaderBitmap(std::make_unique<TBitmap>()),
      FImageChangeLink(std::make_unique<TChangeLink>()),
      FRollChangeLink(std::make_unique<TChangeLink>()) {
  // Made in the body, when the visible list exists: an item added to the collection is entered
  // there through Notify.
  FItems = std::make_unique<TKxXPBarItems>(this);
  FItems->SetPropName("Items");
  ControlStyle = ControlStyle + TControlStyle{csAcceptsControls, csActionClient};
  RedrawStyle = TKxXPControlStyle{csRedrawCaptionChanged, csRedrawMouseEnter, csRedrawMouseLeave};
  FFontLock = true;
  SetBarFont(GetFont(), false);
  SetBarFont(FHeaderFont.get(), true);
  FFontLock = false;
  // The bar takes over the font's change event; FontChange passes it on to the framework's own
  // handling.
  GetFont()->OnChange = TNotifyEvent::Bind<&TKxXPCustomWinXPBar::FontChange>(this);
  FHeaderFont->OnChange = TNotifyEvent::Bind<&TKxXPCustomWinXPBar::FontChange>(this);
  FColors->OnChange = TNotifyEvent::Bind<&TKxXPCustomWinXPBar::DoColorsChange>(this);
  FImageChangeLink->OnChange = TNotifyEvent::Bind<&TKxXPCustomWinXPBar::ImageListChange>(this);
  FRollChangeLink->OnChange = TNotifyEvent::Bind<&TKxXPCustomWinXPBar::ImageListChange>(this);
  SetBounds(Left(), Top(), 153, 46);
}

TKxXPCustomWinXPBar::~TKxXPCustomWinXPBar() {
  // A roll in progress stops here and its thread is joined before any of
  // the bar goes: none of its steps can reach a freed bar.
  if (FRollThread) {
    if (FRollThread->Stop())
      FRollThread.reset();
    else
      (void)FRollThread.release();  // freed by itself
  }
  // The image lists can outlive the bar and would otherwise go on calling change links that no
  // longer exist.
  if (FImageList) FImageList->UnRegisterChanges(FImageChangeLink.get());
  if (FRollImages) FRollImages->UnRegisterChanges(FRollChangeLink.get());
  // The font belongs to the base class and lives on after this destructor, so its event must not
  // point here any longer.
  GetFont()->OnChange = nullptr;
  FHeaderFont->OnChange = nullptr;
  FColors->OnChange = nullptr;
  // Freed explicitly while the visible list is still there, because the removal of the items
  // reports to that list through Notify.
  FItems.reset();
}

bool TKxXPCustomWinXPBar::IsFontStored() const { return !GetParentFont(); }

TClass TKxXPCustomWinXPBar::GetBarItemsClass() const { return TKxXPBarItem::StaticClass(); }

void TKxXPCustomWinXPBar::WndProc(TMessage& Message) {
  switch (Message.Msg) {
    case WM_XPBARAFTERCOLLAPSE: WMAfterXPBarCollapse(Message); return;
    case WM_XPBARAFTEREXPAND: WMAfterXPBarExpand(Message); return;
    default: TKxXPCustomControl::WndProc(Message); return;
  }
}

// --- geometry --------------------------------------------------------------
void TKxXPCustomWinXPBar::ResizeToMaxHeight() {
  // Skipped between BeginUpdate and EndUpdate; EndUpdate calls this method again to catch up.
  if (UpdateLocked) return;
  // In 64 bits: sizes near the top of their range must not wrap round.
  Int64 H = Int64(FTopSpace) + FHeaderHeight + Int64(FVisibleItems->Count()) * FRollOffset + 10;
  // With top space 5, header 28 and three items at offset 20 the height is 5 + 28 + 60 + 10 = 103.
  // Fully collapsed it is 5 + 28 + 0 + 10 - 8 = 35. The smaller margin also applies to a bar
  // without visible items and during a collapse.
  if ((FRolling && !FCollapsed) || (FCollapsed && !FRolling) || FVisibleItems->Count() == 0) H -= 8;
  // The limit takes Top into account, so that Top plus height, the bottom edge, stays within an
  // Integer.
  const Integer Clamped = Integer(std::clamp<Int64>(H, 0, Int64(INT_MAX) - std::max(0, Top())));
  // Setting the height leads back here through HookResized; the comparison ends that round once
  // the height fits.
  if (Clamped != Height()) SetHeight(Clamped);
}

void TKxXPCustomWinXPBar::GetItemRect(Integer Index, TRect& Rect) {
  // In rmShrink the items move closer together as the offset falls; in rmFixed they keep their
  // places and the shorter bar cuts them off. With top space 5, header 28 and height 20, item 2
  // starts at 39 + 40 = 79 when fully open, and at 59 for offset 10 in rmShrink.
  const Integer Step = FRollMode == rmShrink ? FRollOffset : FItemHeight;
  Rect.Left = 3;
  Rect.Right = Width() - 3;
  const Int64 Top = Int64(FTopSpace) + FHeaderHeight + 6 + Int64(Index) * Step;
  Rect.Top = Integer(std::clamp<Int64>(Top, INT_MIN, INT_MAX));
  Rect.Bottom = Integer(std::clamp<Int64>(Top + FItemHeight, INT_MIN, INT_MAX));
}

// Gives a position by item height, or -1 outside the item area. With the first row at 28 + 5 + 7 =
// 40, Y = 85 gives 45 / 20 = 2. The result may lie beyond the last item, so the caller compares it
// with the count. SetItemHeight refuses values below 1, so the division cannot be by zero.
Integer TKxXPCustomWinXPBar::GetItemAt(Integer X, Integer Y) {
  const Integer First = FHeaderHeight + FTopSpace + 7;
  if (Y < First || Y > Height() - 4) return -1;
  return (Y - First) / FItemHeight;
}

Integer TKxXPCustomWinXPBar::GetRollHeight() const { return FRollImages ? FRollImages->GetHeight() : 18; }
Integer TKxXPCustomWinXPBar::GetRollWidth() const { return FRollImages ? FRollImages->GetWidth() : 18; }

TRect TKxXPCustomWinXPBar::GetHitTestRect(TKxXPBarHitTest Test) {
  switch (Test) {
    case htHeader: return Bounds(0, FTopSpace, Width(), FHeaderHeight);
    case htRollButton:
      // Centred in the header: with top space 5, header 28 and a button 18 high the rectangle
      // starts at 5 + 5 = 10. Paint uses the same formula, and the two must stay in step.
      return Bounds(Width() - 24, FTopSpace + (FHeaderHeight - GetRollHeight()) / 2, GetRollWidth(), GetRollHeight());
    default: return TRect();
  }
}

TKxXPBarHitTest TKxXPCustomWinXPBar::GetHitTestAt(Integer X, Integer Y) {
  // The button lies inside the header, so it must be tested first or it would be reported as
  // header.
  if (GetHitTestRect(htRollButton).Contains(TPoint(X, Y))) return htRollButton;
  if (GetHitTestRect(htHeader).Contains(TPoint(X, Y))) return htHeader;
  return htNone;
}

void TKxXPCustomWinXPBar::AdjustClientRect(TRect& Rect) {
  TKxXPCustomControl::AdjustClientRect(Rect);
  // Room for the header is made only when the bar holds child controls.
  if (ControlCount() == 0) return;
  OffsetRect(Rect, 0, FHeaderHeight + 4);
  InflateRect(Rect, -4, -4);
}

// --- painting --------------------------------------------------------------
void TKxXPCustomWinXPBar::Paint() {
  TCanvas* C = Canvas();
  TRect R = ClientRect();
  C->Brush()->SetStyle(bsSolid);
  C->Brush()->SetColor(FColors->GetBodyColor());
  // R covers the body first; further down it is moved up by the header height to serve as the
  // header rectangle.
  R.Top = FTopSpace + FHeaderHeight;
  if (FOwnerDraw && OnDrawBackground) {
    OnDrawBackground(this, C, R);
  } else if (!FCollapsed && FColors->GetBodyColor() != FColors->GetBodyBorderColor()) {
    C->Pen()->SetColor(FColors->GetBodyBorderColor());
    C->Rectangle(R.Left, R.Top, R.Right, R.Bottom - 1);
  } else {
    C->FillRect(R);
  }
  // Above the header the parent shows through.
  C->Brush()->SetColor(ParentColorValue());
  C->FillRect(TRect(0, 0, Width(), FTopSpace));

  R.Top -= FHeaderHeight;
  R.Bottom = R.Top + FHeaderHeight;
  if (FOwnerDraw) {
    C->Brush()->SetColor(FColors->GetBorderColor());
    if (OnDrawHeader) OnDrawHeader(this, C, R);
  } else {
    KxXPCreateGradientRect(Width(), FHeaderHeight, FColors->GetGradientFrom(), FColors->GetGradientTo(), 32, gsLeft,
                           true, FHeaderBitmap.get());
    C->Draw(0, R.Top, FHeaderBitmap.get());
    C->Brush()->SetColor(FColors->GetBorderColor());
    C->FrameRect(R);
    if (FHeaderRounded) {
      const Integer T = R.Top, W = Width();
      const TColor PC = ParentColorValue();
      // Three pixels at each upper corner take the parent's colour, which makes the corner look
      // cut. The border pixel set diagonally inside then closes the line.
      for (TPoint P : {TPoint(0, T), TPoint(0, T + 1), TPoint(1, T), TPoint(W - 1, T), TPoint(W - 2, T),
                       TPoint(W - 1, T + 1)})
        C->SetPixel(P.X, P.Y, PC);
      C->SetPixel(1, T + 1, FColors->GetBorderColor());
      C->SetPixel(W - 2, T + 1, FColors->GetBorderColor());
    }
    // On a bar narrower than 115 the button is left out.
    if (FShowRollButton && Width() >= 115) {
      const bool OverButton = FHitTest == htRollButton && DrawState.Contains(dsHighlight);
      const Integer X = R.Right - 24, Y = R.Top + (FHeaderHeight - GetRollHeight()) / 2;
      if (FRollImages) {
        // The images lie in pairs, first collapsed and then expanded: 0 and 1 normal, 2 and 3 with
        // the mouse over, 4 and 5 pressed. An expanded bar with its button pressed uses 5.
        Integer Index = OverButton ? (DrawState.Contains(dsClicked) ? 4 : 2) : 0;
        if (!FCollapsed) ++Index;
        // A list without the hover or pressed pictures falls back to the normal pair.
        if (Index >= FRollImages->Count()) Index = FCollapsed ? 0 : 1;
        FRollImages->Draw(C, X, Y, Index, dsTransparent, itImage, true);
      } else {
        // The number is appended to the glyph's name, so a collapsed bar with the mouse over its
        // button loads "KxXPCustomWinXPBarEXPAND1".
        const Integer State = OverButton ? (DrawState.Contains(dsClicked) ? 2 : 1) : 0;
        TBitmap B;
        LoadXPGlyph(&B, String(FCollapsed ? "KxXPCustomWinXPBarEXPAND" : "KxXPCustomWinXPBarCOLLAPSE") +
                            char('0' + State));
        B.SetTransparent(true);
        C->Draw(X, Y, &B);
      }
      R.Right -= 25;
    }
    // Together with the icon adjustment further down the caption starts at 22 - 16 = 6 without an
    // icon and at 22 + 16 + 6 = 44 with one. On the right, a bar 153 wide with a button leaves 153
    // - 25 - 25 - 3 = 100 as the limit.
    R.Left += 22;
    if (!FIcon->GetEmpty()) R.Left += 16;
    R.Right -= 25;
  }
  C->Pen()->SetColor(FColors->GetSeparatorColor());
  KxXPDrawLine(C, 1, FTopSpace + FHeaderHeight, Width() - 1, FTopSpace + FHeaderHeight);
  if (!FIcon->GetEmpty()) {
    C->Draw(2, 1, FIcon.get());
    R.Left += 6;
  } else {
    R.Left -= 16;
  }
  C->Brush()->SetStyle(bsClear);
  C->SetFont(FHeaderFont.get());
  if (FHotTrack && (FHitTest == htHeader || FHitTest == htRollButton) && DrawState.Contains(dsHighlight) &&
      FHotTrackColor != clNone)
    C->Font()->SetColor(FHotTrackColor);
  R.Bottom = R.Top + FHeaderHeight;
  R.Right -= 3;
  kx::DrawText(C, GetText(), -1, R, DT_SINGLELINE | DT_VCENTER | DT_END_ELLIPSIS | DT_NOPREFIX);

  C->Brush()->SetStyle(bsSolid);
  C->Brush()->SetColor(FColors->GetBodyColor());
  // During an expanding roll FCollapsed is still set, so FRolling has to be tested as well or the
  // items would appear only at the end.
  if (FCollapsed && !FRolling) return;
  for (Integer I = 0; I < FVisibleItems->Count(); ++I) {
    TKxXPBarItem* Item = FVisibleItems->Items(I);
    TKxXPDrawState S;
    if (Item->GetChecked()) S.Include(dsClicked);
    // The hover index outlives the mouse's stay on the bar, so an item is drawn hot only while the
    // bar itself is highlighted.
    if (I == FHoverIndex && Item->GetEnabled() && DrawState.Contains(dsHighlight)) S.Include(dsFocused);
    DoDrawItem(I, S);
  }
}

void TKxXPCustomWinXPBar::DoDrawItem(Integer Index, TKxXPDrawState State) {
  TKxXPBarItem* Item = FVisibleItems->Items(Index);
  if (!Item) return;
  TBitmap Bmp;
  if (TCustomImageList* Images = Item->GetImages())
    if (Item->GetImageIndex() >= 0 && Item->GetImageIndex() < Images->Count()) {
      // An image index outside the list leaves the bitmap empty, which DrawItem recognises and
      // answers with blank space.
      Images->GetBitmap(Item->GetImageIndex(), &Bmp);
      Bmp.SetTransparent(true);
    }
  TRect R;
  GetItemRect(Index, R);
  if (!FOwnerDraw)
    Item->DrawItem(this, Canvas(), R, State, FShowItemFrame, &Bmp);
  else if (OnDrawItem)
    OnDrawItem(this, Canvas(), R, State, Item, &Bmp);
}

void TKxXPCustomWinXPBar::RedrawItem(Integer Index) {
  if (Index < 0 || Index >= FVisibleItems->Count()) return;
  TRect R;
  GetItemRect(Index, R);
  // Without a window there is nothing to repaint, and asking for the handle could create one too
  // early.
  if (HandleAllocated()) InvalidateRect(Handle(), &R, false);
}

// --- items -----------------------------------------------------------------
void TKxXPCustomWinXPBar::SortVisibleItems(bool Redraw) {
  // While the bar loads or goes down neither sorting nor painting is done.
  if (ComponentState().Contains(csLoading) || ComponentState().Contains(csDestroying)) return;
  FVisibleItems->Sort();
  if (Redraw) InternalRedraw();
}

void TKxXPCustomWinXPBar::ItemVisibilityChanged(TKxXPBarItem* Item) {
  if (Item->GetVisible())
    FVisibleItems->Add(Item);
  else
    FVisibleItems->Delete(Item);
  ResizeToMaxHeight();
  InternalRedraw();
}

void TKxXPCustomWinXPBar::EndUpdate() {
  TKxXPCustomControl::EndUpdate();
  ResizeToMaxHeight();
}

void TKxXPCustomWinXPBar::InitiateAction() {
  TKxXPCustomControl::InitiateAction();
  // Gives the actions behind the items a chance to refresh their state along with the bar's own
  // action.
  for (TCollectionItem* CI : *FItems)
    if (auto* L = static_cast<TKxXPBarItem*>(CI)->ActionLink()) L->Update();
}

void TKxXPCustomWinXPBar::Notification(TComponent* AComponent, TOperation Operation) {
  TKxXPCustomControl::Notification(AComponent, Operation);
  if (Operation != opRemove || ComponentState().Contains(csDestroying)) return;
  if (AComponent == FImageList) SetImageList(nullptr);
  if (AComponent == FRollImages) SetRollImages(nullptr);
  // The notice can come when the collection does not exist, during construction or destruction.
  // Each item checks for itself whether the component was its action or its image list.
  if (FItems)
    for (TCollectionItem* CI : *FItems) static_cast<TKxXPBarItem*>(CI)->Notification(AComponent);
}

// --- rolling ---------------------------------------------------------------
bool TKxXPCustomWinXPBar::RollRunning() const { return FRollThread && !FRollThread->Done; }

// The state the bar is in or heading for. During an expanding roll FCollapsed is still true but
// this is false, so a click at that moment turns the roll back to collapsing. Code that decides
// what to do next asks this and not FCollapsed.
bool TKxXPCustomWinXPBar::CollapseTarget() const {
  return RollRunning() ? FRollThread->Direction == rdCollapse : FCollapsed;
}

// Frees a thread whose roll is over and leaves a running one alone, so it may be called at any
// time from the GUI thread.
void TKxXPCustomWinXPBar::ReapRollThread() {
  if (!FRollThread || !FRollThread->Done) return;
  if (FRollThread->Stop())
    FRollThread.reset();
  else
    (void)FRollThread.release();  // asked from inside its last step: frees itself
}

// No roll may be running: the assignment destroys a thread still held in FRollThread. SetCollapsed
// takes care of this by reaping first.
void TKxXPCustomWinXPBar::StartRoll(TKxXPBarRollDirection Direction) {
  FRollThread = std::make_unique<TKxXPFadeThread>(this, Direction);
  FRollThread->Start();
}

// While loading or designing the change is immediate and raises none of the collapse events.
// Otherwise it starts a roll, or turns the running one, and returns before the bar has reached its
// new size.
void TKxXPCustomWinXPBar::SetCollapsed(bool Value) {
  const bool Immediate = ComponentState().Contains(csLoading) || ComponentState().Contains(csDesigning);
  if (Immediate) {
    if (Value == FCollapsed) return;
    FCollapsed = Value;
    FRolling = true;
    SetRollOffset(Value ? 0 : FItemHeight);
    FRolling = false;
    // The height was worked out while FRolling was set, which gives a different margin. With top
    // space 5 and header 28 a collapse first gives 43 and only now the final 35.
    ResizeToMaxHeight();
    if (!Value && FGrouped) GroupMessage();
    InternalRedraw();
    return;
  }
  if (Value == CollapseTarget()) return;
  if (BeforeCollapsedChange) {
    // The handler may free the bar; then no roll starts.
    TComponentWatch Watch(this);
    // Called before anything changes. The handler may itself start a roll, which is why
    // RollRunning is asked only afterwards.
    BeforeCollapsedChange(this, Value);
    if (Watch.Gone()) return;
  }
  const TKxXPBarRollDirection Direction = Value ? rdCollapse : rdExpand;
  if (RollRunning()) {
    // One roll at a time on a bar: the running one turns round.
    FRollThread->Direction = Direction;
  } else {
    // A finished thread may still be held here, because the message that reaps it has not been
    // handled yet.
    ReapRollThread();
    StartRoll(Direction);
  }
  // Raised when the roll begins; AfterCollapsedChange follows when it has ended. Nothing of the
  // bar is used after this call, so the handler may free it.
  if (OnCollapsedChange) OnCollapsedChange(this, Value);
}

void TKxXPCustomWinXPBar::DoWinXPBarSetRollOffset(Integer Offset) { SetRollOffset(Offset); }

void TKxXPCustomWinXPBar::DoWinXPBarInternalRedraw() { InternalRedraw(); }

void TKxXPCustomWinXPBar::WMAfterXPBarCollapse(TMessage& Message) {
  // The step that posted this message has returned, so the finished thread can now be joined and
  // freed. If a new roll has begun meanwhile, it is left running.
  ReapRollThread();
  TComponentWatch Watch(this);
  if (AfterCollapsedChange) AfterCollapsedChange(this, Message.WParam != 0);
  // Only a bar that has opened tells its neighbours. A collapsing one stays silent, so bars
  // closing in answer set off no further round.
  if (!Watch.Gone() && FGrouped && !FCollapsed) GroupMessage();
}

void TKxXPCustomWinXPBar::GroupMessage() {
  TWinControl* P = Parent();
  if (!P) return;
  // Every control of the parent gets the message, this bar included. The sender travels in WParam
  // so that it can leave itself out.
  for (Integer I = 0; I < P->ControlCount(); ++I) P->Controls(I)->Perform(WM_XPBARAFTEREXPAND, WPARAM(this), 0);
}

// A grouped bar closes when another one has opened, unless it is closed or closing already.
void TKxXPCustomWinXPBar::WMAfterXPBarExpand(TMessage& Message) {
  if (FGrouped && reinterpret_cast<TKxXPCustomWinXPBar*>(Message.WParam) != this && !CollapseTarget())
    SetCollapsed(true);
}

// --- setters ---------------------------------------------------------------
void TKxXPCustomWinXPBar::SetRollOffset(Integer V) {
  if (V == FRollOffset) return;
  FRollOffset = V;
  TComponentWatch Watch(this);
  ResizeToMaxHeight();  // OnResize may free the bar
  if (!Watch.Gone()) InternalRedraw();
}

// Moves the change link from the old list to the new one and asks for notice of the new list's
// end. Notification calls this with null when the list is freed.
void TKxXPCustomWinXPBar::SetRollImages(TCustomImageList* V) {
  if (V == FRollImages) return;
  if (FRollImages) FRollImages->UnRegisterChanges(FRollChangeLink.get());
  FRollImages = V;
  if (V) {
    V->RegisterChanges(FRollChangeLink.get());
    V->FreeNotification(this);
  }
  InternalRedraw();
}

void TKxXPCustomWinXPBar::SetImageList(TCustomImageList* V) {
  if (V == FImageList) return;
  if (FImageList) FImageList->UnRegisterChanges(FImageChangeLink.get());
  FImageList = V;
  if (V) {
    V->RegisterChanges(FImageChangeLink.get());
    V->FreeNotification(this);
  }
  InternalRedraw();
}

void TKxXPCustomWinXPBar::ImageListChange(TObject*) { InternalRedraw(); }

void TKxXPCustomWinXPBar::SetHeaderFont(TFont* V) {
  FHeaderFont->Assign(V);
  InternalRedraw();
}

void TKxXPCustomWinXPBar::SetGrouped(bool V) {
  if (V == FGrouped) return;
  FGrouped = V;
  // Joining a group closes the bar, whether or not another bar of the group is open.
  if (V && !CollapseTarget()) SetCollapsed(true);
}

void TKxXPCustomWinXPBar::SetHeaderHeight(Integer V) {
  if (V == FHeaderHeight) return;
  // Checked before anything is stored, so a refused value leaves the bar as it was. The limit also
  // keeps plain Integer sums such as the one in GetItemAt small, at most 32767 + 32767 + 7.
  if (V < 0 || V > MaxBarExtent)
    throw ERangeError("Header height " + IntToStr(V) + " is outside 0.." + IntToStr(MaxBarExtent));
  FHeaderHeight = V;
  ResizeToMaxHeight();
  InternalRedraw();
}

void TKxXPCustomWinXPBar::SetHeaderRounded(bool V) {
  if (V == FHeaderRounded) return;
  FHeaderRounded = V;
  InternalRedraw();
}

void TKxXPCustomWinXPBar::SetHotTrack(bool V) {
  if (V == FHotTrack) return;
  FHotTrack = V;
  if (!ComponentState().Contains(csLoading)) InternalRedraw();
}

void TKxXPCustomWinXPBar::SetHotTrackColor(TColor V) {
  if (V == FHotTrackColor) return;
  FHotTrackColor = V;
  InternalRedraw();
}

void TKxXPCustomWinXPBar::SetOwnerDraw(bool V) {
  if (V == FOwnerDraw) return;
  FOwnerDraw = V;
  Invalidate();
}

void TKxXPCustomWinXPBar::SetIcon(TIcon* V) {
  if (V == FIcon.get()) return;
  FIcon->Assign(V);
  InternalRedraw();
}

void TKxXPCustomWinXPBar::SetItemHeight(Integer V) {
  if (V == FItemHeight) return;
  if (V < 1 || V > MaxBarExtent)
    throw ERangeError("Item height " + IntToStr(V) + " is outside 1.." + IntToStr(MaxBarExtent));
  FItemHeight = V;
  // An open bar has its offset equal to the item height, so both change together. For a collapsed
  // bar the offset stays 0 and the new height is used when it opens.
  if (!FCollapsed) SetRollOffset(V);
  InternalRedraw();
}

void TKxXPCustomWinXPBar::SetRollDelay(TKxXPBarRollDelay V) {
  // In milliseconds, since it is the time-out of the wait between two steps.
  if (V < 1 || V > 200) throw ERangeError("Roll delay " + IntToStr(V) + " is outside 1..200");
  FRollDelay = V;
}

void TKxXPCustomWinXPBar::SetRollStep(TKxXPBarRollStep V) {
  // In pixels of offset per step. A step larger than the item height is harmless, as the roll
  // clamps at its target: step 50 with height 20 arrives in one move.
  if (V < 1 || V > 50) throw ERangeError("Roll step " + IntToStr(V) + " is outside 1..50");
  FRollStep = V;
}

void TKxXPCustomWinXPBar::SetShowRollButton(bool V) {
  if (V == FShowRollButton) return;
  FShowRollButton = V;
  InternalRedraw();
}

void TKxXPCustomWinXPBar::SetTopSpace(Integer V) {
  // A negative value is taken as 0, while one above the limit raises an error.
  V = std::max(V, 0);
  if (V > MaxBarExtent) throw ERangeError("Top space " + IntToStr(V) + " is above " + IntToStr(MaxBarExtent));
  if (V == FTopSpace) return;
  FTopSpace = V;
  ResizeToMaxHeight();
  InternalRedraw();
}

void TKxXPCustomWinXPBar::FontChange(TObject* Sender) {
  // The framework's font change also ends ParentFont: not while the bar
  // sets its fonts from the parent's.
  if (Sender == GetFont()) {
    if (FFontLock)
      Perform(CM_FONTCHANGED);
    else
      FontChanged(Sender);
  }
  // Changing either font by hand, the header's too, ends the use of the parent's font. Loading is
  // exempt, since there the fonts are merely being read.
  if (!FFontLock && !ComponentState().Contains(csLoading)) SetParentFont(false);
  InternalRedraw();
}

void TKxXPCustomWinXPBar::DoColorsChange(TObject*) { InternalRedraw(); }

// --- hooks -----------------------------------------------------------------
void TKxXPCustomWinXPBar::HookResized() {
  // The height always follows from the contents, so a height set from outside is replaced here,
  // before the base class handles the resize.
  ResizeToMaxHeight();
  TKxXPCustomControl::HookResized();
}

void TKxXPCustomWinXPBar::HookParentFontChanged() {
  if (GetParentFont() && Parent()) {
    // The assignments below raise FontChange for each property. Without the lock the first of them
    // would switch ParentFont off in the middle of taking the font over.
    FFontLock = true;
    TFont* PF = Parent()->GetFont();
    for (TFont* F : {GetFont(), FHeaderFont.get()}) {
      F->SetColor(TColor(0xE75100));
      F->SetName(PF->GetName());
      F->SetSize(8);
    }
    // The item font follows the parent's style, while the header stays bold. Colour and size are
    // the bar's own in both.
    GetFont()->SetStyle(PF->GetStyle());
    FHeaderFont->SetStyle(TFontStyles{fsBold});
    FFontLock = false;
  }
  TKxXPCustomControl::HookParentFontChanged();
}

void TKxXPCustomWinXPBar::HookMouseMove(Integer X, Integer Y) {
  const TKxXPBarHitTest NewHit = GetHitTestAt(X, Y);
  if (NewHit != FHitTest) {
    FHitTest = NewHit;
    if (HandleAllocated()) {
      TRect R = GetHitTestRect(htHeader);
      InvalidateRect(Handle(), &R, false);
    }
    if (FShowLinkCursor) SetCursor(FHitTest != htNone ? crHandPoint : crDefault);
  }
  Integer Index = GetItemAt(X, Y);
  // The space below the last item counts as no item.
  if (Index >= FVisibleItems->Count()) Index = -1;
  if (Index < 0) {
    // The mark "|" means that no hint is saved. Over an item the control's hint is replaced by the
    // item's, and here the bar's own comes back.
    if (FSavedHint != "|") {
      SetHint(FSavedHint);
      FSavedHint = "|";
    }
  } else {
    // Saved only on entering from outside the items. With the bar's hint "Tasks", moving over two
    // items keeps "Tasks" saved; saving again at the second would store the first item's hint.
    if (FSavedHint == "|") FSavedHint = GetHint();
    TKxXPBarItem* Item = FVisibleItems->Items(Index);
    auto* A = dynamic_cast<TCustomAction*>(Item->GetAction());
    SetHint(A ? A->GetHint() : Item->GetHint());
  }
  if (Index != FHoverIndex) {
    const Integer Old = FHoverIndex;
    FHoverIndex = Index;
    // The old item loses its hot look; an index of -1 is ignored there.
    RedrawItem(Old);
    TKxXPBarItem* Item = FVisibleItems->Items(Index);
    if (Item && Item->GetEnabled()) {
      RedrawItem(Index);
      if (FShowLinkCursor) SetCursor(crHandPoint);
    } else if (FShowLinkCursor && FHitTest == htNone) {
      SetCursor(crDefault);
    }
  }
  TKxXPCustomControl::HookMouseMove(X, Y);
}

void TKxXPCustomWinXPBar::HookMouseEnter() {
  TKxXPCustomControl::HookMouseEnter();
  RedrawItem(FHoverIndex);
}

void TKxXPCustomWinXPBar::HookMouseLeave() {
  TKxXPCustomControl::HookMouseLeave();
  RedrawItem(FHoverIndex);
  if (FHitTest != htNone) {
    FHitTest = htNone;
    InternalRedraw();
  }
}

void TKxXPCustomWinXPBar::HookMouseDown() {
  // Header and button count as one place, so pressing on the one and releasing on the other is
  // still a click.
  FPressedHit = FHitTest == htNone ? htNone : htHeader;
  FPressedIndex = FHoverIndex;
  TKxXPCustomControl::HookMouseDown();
  if (FHitTest == htRollButton && HandleAllocated()) {
    TRect R = GetHitTestRect(htRollButton);
    InvalidateRect(Handle(), &R, false);
  }
}

// --- input -----------------------------------------------------------------
void TKxXPCustomWinXPBar::Click() {
  // Clicks without the left button down, such as the one DialogChar makes, have no pressed place
  // to compare. With it, pressing on item 1 and releasing on item 2 does nothing.
  if (LeftButtonDown) {
    // A mouse click counts only where it was pressed: the header (with its
    // button), or the same item, or the same empty place.
    const TKxXPBarHitTest Hit = FHitTest == htNone ? htNone : htHeader;
    if (Hit != FPressedHit || (Hit == htNone && FHoverIndex != FPressedIndex)) return;
  }
  TComponentWatch Watch(this);
  if (FShowRollButton && (FHitTest == htHeader || FHitTest == htRollButton)) {
    SetCollapsed(!CollapseTarget());
    // A header click is no item's: the bar's own click follows.
    if (!Watch.Gone()) TKxXPCustomControl::Click();
    return;
  }
  TKxXPBarItem* Item = FVisibleItems->Items(FHoverIndex);
  // Empty space, a disabled item or a bar that is closed or closing gives a plain click of the
  // bar.
  if (!Item || !Item->GetEnabled() || CollapseTarget()) {
    TKxXPCustomControl::Click();
    return;
  }
  // Every handler below may free the item it is handed (or the bar): the
  // item is looked up again by its id after each of them.
  const Integer ItemID = Item->ID();
  // Refreshes Item from its id, or sets it to null when the item or the bar is gone. The watch is
  // asked first because FItems goes with the bar.
  auto Alive = [&] {
    Item = Watch.Gone() ? nullptr : static_cast<TKxXPBarItem*>(FItems->FindItemID(ItemID));
    return Item != nullptr;
  };
  bool Allow = true;
  if (OnCanChange) OnCanChange(this, Item, Allow);
  if (!Allow || Watch.Gone()) return;
  if (Alive()) {
    // An action whose AutoCheck is linked is left to change the check itself; toggling here too
    // would undo it.
    if (Item->GetAutoCheck() && (!Item->ActionLink() || !Item->ActionLink()->IsAutoCheckLinked()))
      Item->SetChecked(!Item->GetChecked());
    if (Item->GetChecked())
      DrawState.Include(dsClicked);
    else
      DrawState.Exclude(dsClicked);
  }
  bool Handled = false;
  if (OnItemClick && Item) {
    OnItemClick(this, Item);
    Handled = true;
    if (Watch.Gone()) return;
  }
  // OnItemClick may have freed or hidden the item, and then its own handler is not called.
  if (Alive() && FVisibleItems->Exists(Item) && Item->OnClick) {
    Handled = true;
    // A copy: the handler may free the item that holds it.
    const TNotifyEvent Handler = Item->OnClick;
    TBasicAction* A = Item->GetAction();
    // An item whose OnClick differs from the action's OnExecute runs its own handler. If they are
    // the same, the action is executed through the link, so that the action's own processing takes
    // place; at design time the handler is called directly.
    if (A && A->GetOnExecute().AsMethod().Code != Handler.AsMethod().Code)
      Handler(Item);
    else if (!Designing() && Item->ActionLink())
      Item->ActionLink()->Execute(this);
    else
      Handler(Item);
    if (Watch.Gone()) return;
  }
  // The click began on an open bar, so a collapse under way now was started by one of the
  // handlers. It is turned back.
  if (CollapseTarget()) SetCollapsed(false);
  if (Watch.Gone()) return;
  InternalRedraw();
  // The bar's own click is raised only if neither OnItemClick nor the item's handler was called.
  if (!Handled) TKxXPCustomControl::Click();
}

void TKxXPCustomWinXPBar::DblClick() {
  TKxXPBarItem* Item = FVisibleItems->Items(FHoverIndex);
  TComponentWatch Watch(this);
  // The item is not used again after its handler, which may free it; only the bar's survival
  // matters for the call below.
  if (Item && Item->GetEnabled() && Item->OnDblClick) Item->OnDblClick(Item);
  if (!Watch.Gone()) TKxXPCustomControl::DblClick();
}

// The accelerator in the bar's caption toggles the bar, and those in the captions of enabled
// visible items click them while the bar is open. The caption is tried first, then the items in
// order, and the first match ends the search.
bool TKxXPCustomWinXPBar::DialogChar(TMessage& Message) {
  const Word Key = Word(Message.WParam);
  if (CanFocus() && IsAccel(Key, GetText())) {
    SetCollapsed(!CollapseTarget());
    Message.Result = 1;
    return true;
  }
  if (!CollapseTarget())
    for (Integer I = 0; I < FVisibleItems->Count(); ++I) {
      TKxXPBarItem* Item = FVisibleItems->Items(I);
      if (Item->GetEnabled() && IsAccel(Key, Item->GetCaption())) {
        // Click acts on the hovered place, so the item is made the hovered one and the header hit
        // is cleared; otherwise the key could toggle the bar.
        FHoverIndex = I;
        FHitTest = htNone;
        Click();
        Message.Result = 1;
        return true;
      }
    }
  return TKxXPCustomControl::DialogChar(Message);
}

bool TKxXPCustomWinXPBar::HintShow(THintInfo& HintInfo) {
  kx::GetHintColor(HintInfo, this, HintColor);
  String Text;
  if (TKxXPBarItem* Item = FVisibleItems->Items(FHoverIndex)) {
    // Limits the hint to the item's rectangle, so that moving to the next item asks for a new one.
    GetItemRect(FHoverIndex, HintInfo.CursorRect);
    auto* A = dynamic_cast<TCustomAction*>(Item->GetAction());
    Text = A ? A->GetHint() : Item->GetHint();
    // True answers the query with "no hint".
    if (Item->ActionLink() && !Item->ActionLink()->DoShowHint(Text)) return true;
  } else if (FVisibleItems->Count() > 0 && !FCollapsed) {
    HintInfo.CursorRect = GetHitTestRect(htHeader);
  }
  // Over an item without a hint GetHint holds that item's empty text, because HookMouseMove put it
  // there. The bar's real hint is then the saved one, so "Tasks" still appears.
  HintInfo.HintStr = Text.empty() ? (FSavedHint != "|" ? FSavedHint : GetHint()) : Text;
  return false;
}

}  // namespace kx
