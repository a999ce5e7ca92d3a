// The zone tree of the styles whose grabbers carry caption buttons and whose
// sites resize with the zones they show: a close button drawn pressed while
// the mouse holds it, the geometry of the buttons, and the sizes a zone
// about to be inserted asks for.
#pragma once

#include "KxDockTree.h"

namespace kx {

class TKxDockAdvTree;

class TKxDockAdvZone : public TKxDockZone {
  VCL_DECLARE_CLASS(TKxDockAdvZone, TKxDockZone)
 public:
  explicit TKxDockAdvZone(TKxDockTree* ATree) : TKxDockZone(ATree) {}
  ~TKxDockAdvZone() override;
  // The close button is drawn pressed.
  bool CloseBtnDown = false;
  // The left button went down on this zone's close button.
  bool MouseDown = false;
  // A double click on the grabber floats the form or returns it to its
  // last panel.
  void LButtonDblClkMethod() override;
  // The zone bookkeeping belongs to the style's InsertOrRemove.
  void Insert(Integer DockSize, bool Hide) override { InsertOrRemove(DockSize, true, Hide); }
  void Remove(Integer DockSize, bool Hide) override { InsertOrRemove(DockSize, false, Hide); }
};

class TKxDockAdvTree : public TKxDockTree {
  VCL_DECLARE_CLASS(TKxDockAdvTree, TKxDockTree)
 public:
  TKxDockAdvTree(TWinControl* ADockSite, TKxDockZoneClass ADockZoneClass, TKxDockObservableStyle* ADockStyle);

  Integer GetButtonHeight() const { return FButtonHeight; }
  void SetButtonHeight(Integer V) { FButtonHeight = V; }
  Integer GetButtonWidth() const { return FButtonWidth; }
  void SetButtonWidth(Integer V) { FButtonWidth = V; }
  Integer GetLeftOffset() const { return FLeftOffset; }
  void SetLeftOffset(Integer V) { FLeftOffset = V; }
  Integer GetRightOffset() const { return FRightOffset; }
  void SetRightOffset(Integer V) { FRightOffset = V; }
  Integer GetTopOffset() const { return FTopOffset; }
  void SetTopOffset(Integer V) { FTopOffset = V; }
  Integer GetBottomOffset() const { return FBottomOffset; }
  void SetBottomOffset(Integer V) { FBottomOffset = V; }
  Integer GetButtonSplitter() const { return FButtonSplitter; }
  void SetButtonSplitter(Integer V) { FButtonSplitter = V; }
  TKxDockAdvZone* CloseBtnZone() const { return FCloseBtnZone; }
  void SetCloseBtnZone(TKxDockAdvZone* V) { FCloseBtnZone = V; }
  Integer GetDropDockSize() const { return FDropDockSize; }
  void SetDropDockSize(Integer V) { FDropDockSize = V; }
  // Height (doHorizontal) or width (doVertical) the control being inserted
  // docks with.
  Integer GetDockHeightWidth(TDockOrientation O) const { return FDockHeightWidth[O]; }
  void SetDockHeightWidth(TDockOrientation O, Integer V) { FDockHeightWidth[O] = V; }
  // Start (AtEnd false) and end of the site's rectangle along O.
  Integer GetDockRectangles(TDockOrientation O, bool AtEnd) const { return FDockRectangles[O][AtEnd]; }
  void SetDockRectangles(TDockOrientation O, bool AtEnd, Integer V) { FDockRectangles[O][AtEnd] = V; }
  void InitDockHeightWidth(Integer NoOrient, Integer Horizontal, Integer Vertical);
  void InitDockRectangles(const TRect& R);

  bool DoLButtonDown(TMessage& Msg, TKxDockZone*& Zone, Integer& HTFlag) override;
  void DoLButtonUp(TMessage& Msg, TKxDockZone*& Zone, Integer& HTFlag) override;
  void DoMouseMove(TMessage& Msg, TKxDockZone*& Zone, Integer& HTFlag) override;
  void InsertSibling(TKxDockZone* NewZone, TKxDockZone* SiblingZone, bool InsertLast, bool Update) override;
  void InsertNewParent(TKxDockZone* NewZone, TKxDockZone* SiblingZone, TDockOrientation ParentOrientation,
                       bool InsertLast, bool Update) override;
  // A pass that reaches the ReplacementZone stops there: neither it nor any
  // zone after it is scaled or shifted.
  void ScaleZone(TKxDockZone* Zone) override;
  void ScaleChildZone(TKxDockZone* Zone) override;
  void ScaleSiblingZone(TKxDockZone* Zone) override;
  void ShiftZone(TKxDockZone* Zone) override;
  // Held caption buttons let go when the site loses the mouse; lit ones go
  // flat when the mouse leaves the site.
  void WindowProc(TMessage& Message) override;

 protected:
  // Takes the mouse while a caption button is held, so that its release
  // reaches the site wherever it happens.
  void HoldMouseForButton();
  // Every held caption button lets go and is drawn up (the site lost the
  // mouse before the release).
  virtual void DropHeldButtons();
  // The mouse left the site: buttons lit under it go flat.
  virtual void MouseLeftSite() {}

 private:
  void GiveMouseBack();
  void StopAtReplacement(TKxDockZone* Zone) {
    if (Zone && Zone == ReplacementZone()) SetShiftScaleOrientation(doNoOrient);
  }
  void TakeDockSizes(TKxDockZone* Zone);
  Integer FButtonHeight = 12, FButtonWidth = 12;
  Integer FLeftOffset = 0, FRightOffset = 0, FTopOffset = 0, FBottomOffset = 0;
  Integer FButtonSplitter = 2;
  TKxDockAdvZone* FCloseBtnZone = nullptr;
  bool FButtonCapture = false;
  bool FGivingBack = false;
  Integer FDropDockSize = 0;
  Integer FDockHeightWidth[3] = {};
  Integer FDockRectangles[3][2] = {};
};

}  // namespace kx
