/*
 * Adds to the base zone tree a close button that follows the mouse while it is held, and an
 * insertion that takes its sizes from the docking control. A press records the zone and captures
 * the mouse for the site; moves then draw the button up or down, and the release or a lost capture
 * clears it. Insertion has the base tree link the new zone with updating off, and then sizes and
 * updates the zones itself. While a new root is made, a replacement zone marks where scaling and
 * shifting end.
 */
#include "KxDockAdvTree.h"

#include "KxDockControlForm.h"

namespace kx {

VCL_CLASS_EX(TKxDockAdvZone, TKxDockZone, nullptr, (void)0)
VCL_CLASS_EX(TKxDockAdvTree, TKxDockTree, nullptr, (void)0)

TKxDockAdvZone::~TKxDockAdvZone() {
  // The tree never points at a zone that is gone.
  if (auto* T = dynamic_cast<TKxDockAdvTree*>(Tree); T && T->CloseBtnZone() == this) T->SetCloseBtnZone(nullptr);
}

// Acts on the global dock client, not on this zone's own control, so that pointer must already
// name the form whose grabber was clicked. The cast skips the call when it is null or another kind
// of client.
void TKxDockAdvZone::LButtonDblClkMethod() {
  if (auto* C = dynamic_cast<TKxDockClient*>(KxGlobalDockClient)) C->RestoreChild();
}

TKxDockAdvTree::TKxDockAdvTree(TWinControl* ADockSite, TKxDockZoneClass ADockZoneClass,
                               TKxDockObservableStyle* ADockStyle)
    : TKxDockTree(ADockSite, ADockZoneClass, ADockStyle) {}

void TKxDockAdvTree::InitDockHeightWidth(Integer NoOrient, Integer Horizontal, Integer Vertical) {
  FDockHeightWidth[doNoOrient] = NoOrient;
  FDockHeightWidth[doHorizontal] = Horizontal;
  FDockHeightWidth[doVertical] = Vertical;
}

// Splits the rectangle into a start and an end per orientation: left 10, top 20, right 110, bottom
// 70 gives 20 and 70 for doHorizontal, 10 and 110 for doVertical.
void TKxDockAdvTree::InitDockRectangles(const TRect& R) {
  FDockRectangles[doNoOrient][false] = FDockRectangles[doNoOrient][true] = 0;
  FDockRectangles[doHorizontal][false] = R.Top;
  FDockRectangles[doHorizontal][true] = R.Bottom;
  FDockRectangles[doVertical][false] = R.Left;
  FDockRectangles[doVertical][true] = R.Right;
}

bool TKxDockAdvTree::DoLButtonDown(TMessage& Msg, TKxDockZone*& Zone, Integer& HTFlag) {
  // Zone and HTFlag are references, so the test below reads them as the base call left them.
  const bool R = TKxDockTree::DoLButtonDown(Msg, Zone, HTFlag);
  if (auto* Z = dynamic_cast<TKxDockAdvZone*>(Zone); Z && HTFlag == HTCLOSE) {
    Z->CloseBtnDown = true;
    Z->MouseDown = true;
    FCloseBtnZone = Z;
    HoldMouseForButton();
    InvalidateSite();
  }
  return R;
}

void TKxDockAdvTree::HoldMouseForButton() {
  TWinControl* Site = DockSite();
  if (!Site || !Site->HandleAllocated()) return;
  SetCapture(Site->WindowHandle());
  // The flag records whether the capture really went to the site; GiveMouseBack does nothing
  // without it.
  FButtonCapture = GetCapture() == Site->WindowHandle();
}

void TKxDockAdvTree::GiveMouseBack() {
  if (!FButtonCapture) return;
  FButtonCapture = false;
  TWinControl* Site = DockSite();
  if (!Site || !Site->HandleAllocated() || GetCapture() != Site->WindowHandle()) return;
  // ReleaseCapture sends WM_CAPTURECHANGED before it returns. The flag keeps WindowProc from
  // taking that for a lost mouse, and the local struct resets it on every way out.
  FGivingBack = true;
  struct TEnd {
    bool& B;
    ~TEnd() { B = false; }
  } End{FGivingBack};
  ReleaseCapture();
}

void TKxDockAdvTree::DropHeldButtons() {
  if (TKxDockAdvZone* Z = FCloseBtnZone) {
    Z->CloseBtnDown = false;
    Z->MouseDown = false;
  }
  FCloseBtnZone = nullptr;
  InvalidateSite();
}

void TKxDockAdvTree::WindowProc(TMessage& Message) {
  // Another window took the mouse while a button was held. Its release may not reach this site, so
  // the button is let go now instead of staying drawn pressed.
  if (Message.Msg == WM_CAPTURECHANGED && FButtonCapture && !FGivingBack) {
    FButtonCapture = false;
    DropHeldButtons();
  } else if (Message.Msg == CM_MOUSELEAVE) {
    MouseLeftSite();
  }
  TKxDockTree::WindowProc(Message);
}

void TKxDockAdvTree::DoMouseMove(TMessage& Msg, TKxDockZone*& Zone, Integer& HTFlag) {
  TKxDockTree::DoMouseMove(Msg, Zone, HTFlag);
  if (SizingZone()) return;
  // Pressed only while the mouse is on the button with the button held
  // (off the zone, or off the site, it is drawn up).
  TKxDockAdvZone* Z = FCloseBtnZone;
  if (!Z || !Z->MouseDown) return;
  const bool On = Zone == Z && HTFlag == HTCLOSE;
  if (On == Z->CloseBtnDown) return;
  Z->CloseBtnDown = On;
  InvalidateSite();
}

void TKxDockAdvTree::DoLButtonUp(TMessage& Msg, TKxDockZone*& Zone, Integer& HTFlag) {
  // The release of a held button: the mouse taken for it goes back first
  // (that is no loss of the mouse).
  GiveMouseBack();
  // Read before the base call together with Held, so that whatever the base clears on the release
  // cannot change the decisions below.
  const bool Sizing = SizingZone() != nullptr;
  TKxDockAdvZone* Held = FCloseBtnZone;
  TKxDockTree::DoLButtonUp(Msg, Zone, HTFlag);
  if (Sizing) return;
  // No button stays pressed, wherever the mouse goes up.
  if (Held) {
    Held->CloseBtnDown = false;
    Held->MouseDown = false;
    InvalidateSite();
  }
  FCloseBtnZone = nullptr;
  if (auto* Z = dynamic_cast<TKxDockAdvZone*>(Zone); Z && HTFlag == HTCLOSE) Z->CloseBtnDown = false;
}

// The border is added to both sizes: a control docking 100 high and 150 wide with a border of 4
// gives 104 and 154. A zone without a control asks for 0.
void TKxDockAdvTree::TakeDockSizes(TKxDockZone* Zone) {
  TControl* C = Zone ? Zone->ChildControl : nullptr;
  const Integer B = GetBorderWidth();
  if (C) InitDockHeightWidth(0, C->GetTBDockHeight() + B, C->GetLRDockWidth() + B);
  else InitDockHeightWidth(0, 0, 0);
}

void TKxDockAdvTree::InsertSibling(TKxDockZone* NewZone, TKxDockZone* SiblingZone, bool InsertLast, bool Update) {
  // Update is passed as false whatever the caller asked, because the zone has to be opened with
  // FDropDockSize before its bounds are set and the siblings are updated.
  TKxDockTree::InsertSibling(NewZone, SiblingZone, InsertLast, false);
  TakeDockSizes(NewZone);
  if (!Update) return;
  NewZone->Insert(FDropDockSize, false);
  SetNewBounds(NewZone->ParentZone);
  ForEachAt(NewZone->ParentZone, &TKxDockTree::UpdateZone, tskForward, tspSibling);
}

void TKxDockAdvTree::InsertNewParent(TKxDockZone* NewZone, TKxDockZone* SiblingZone,
                                     TDockOrientation ParentOrientation, bool InsertLast, bool Update) {
  TakeDockSizes(NewZone);
  // A new root: the zone that keeps its place is scaled or shifted no more
  // in this pass.
  if (!SiblingZone) SetReplacementZone(InsertLast ? TopZone() : NewZone);
  // The replacement zone is cleared on failure as well, or later scaling and shifting would go on
  // stopping at a zone left over from this insertion.
  try {
    TKxDockTree::InsertNewParent(NewZone, SiblingZone, ParentOrientation, InsertLast, false);
  } catch (...) {
    SetReplacementZone(nullptr);
    throw;
  }
  SetReplacementZone(nullptr);
  if (!Update) return;
  NewZone->Insert(FDropDockSize, false);
  ForEachAt(NewZone->ParentZone, &TKxDockTree::UpdateZone, tskForward, tspSibling);
  SetNewBounds(NewZone->ParentZone);
}

// As in the three methods below, the replacement test runs first, so that the base method already
// sees doNoOrient when it handles the zone.
void TKxDockAdvTree::ScaleZone(TKxDockZone* Zone) {
  StopAtReplacement(Zone);
  TKxDockTree::ScaleZone(Zone);
}

void TKxDockAdvTree::ScaleChildZone(TKxDockZone* Zone) {
  StopAtReplacement(Zone);
  TKxDockTree::ScaleChildZone(Zone);
}

void TKxDockAdvTree::ScaleSiblingZone(TKxDockZone* Zone) {
  StopAtReplacement(Zone);
  TKxDockTree::ScaleSiblingZone(Zone);
}

void TKxDockAdvTree::ShiftZone(TKxDockZone* Zone) {
  StopAtReplacement(Zone);
  TKxDockTree::ShiftZone(Zone);
}

}  // namespace kx
