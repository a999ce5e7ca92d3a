// The gradient-caption style's docking with the VC style's look: forms are
// dropped, tabbed, joined and resized as in the gradient-caption style, tab
// hosts keep its drawn tab strip (at the bottom), but every docked form has
// the VC grabber (a strip of raised bars with a close button and an expand
// button that gives one form of a column all the length its neighbours
// leave), on the left in panels aligned to the top or the bottom.
#pragma once

#include "KxDockVCStyle.h"
#include "KxDockVIDStyle.h"

namespace kx {

// Fills ARect with a gradient from StartColor to EndColor, left to right.
void PaintGradientBackground(TCanvas* Canvas, const TRect& ARect, TColor StartColor, TColor EndColor);

// The caption colours and fonts take no part in the drawing of this style's
// grabbers; they are kept (and follow the system while SystemInfo is on) so
// that form files of either style read alike. The gradient directions and the
// active-grabber flag have no meaning here: they are not published, stay
// False, are not copied by Assign, and a program that sets them is told so.
class TKxDockVIDVCConjoinServerOption : public TKxDockVIDConjoinServerOption {
  VCL_DECLARE_CLASS(TKxDockVIDVCConjoinServerOption, TKxDockVIDConjoinServerOption)
 public:
  using TKxDockVIDConjoinServerOption::TKxDockVIDConjoinServerOption;
  void Assign(TPersistent* Source) override;
  void SetActiveTitleVerticalGradient(bool Value) override;
  void SetInactiveTitleVerticalGradient(bool Value) override;
  void SetActiveDockGrabber(bool Value) override;

 private:
  bool FAssigning = false;
};

// The tab strips sit at the bottom. A program may set no other position;
// a form file that holds one still loads, and the value is kept and written
// back (the page controls follow it where they can: top or bottom). The
// strips have no close buttons and every grabber has one: those two flags
// are not published and keep their values.
class TKxDockVIDVCTabServerOption : public TKxDockVIDTabServerOption {
  VCL_DECLARE_CLASS(TKxDockVIDVCTabServerOption, TKxDockVIDTabServerOption)
 public:
  using TKxDockVIDTabServerOption::TKxDockVIDTabServerOption;
  void SetTabPosition(TTabPosition Value) override;
  void SetShowCloseButtonOnTabs(bool Value) override;
  void SetShowCloseButtonOnGrabber(bool Value) override;
};

class TKxDockVIDVCStyle : public TKxDockVIDStyle {
  VCL_DECLARE_CLASS(TKxDockVIDVCStyle, TKxDockVIDStyle)
 public:
  explicit TKxDockVIDVCStyle(TComponent* AOwner);
  // Every docked form has its grabber: AlwaysShowGrabber is not published
  // and stays False.
  void SetAlwaysShowGrabber(bool Value) override;
  void FormStartDock(TKxDockClient* Client, TKxDockDragDockObject*& Source) override;
};

class TKxDockVIDVCDragDockObject : public TKxDockVIDDragDockObject {
  VCL_DECLARE_CLASS(TKxDockVIDVCDragDockObject, TKxDockVIDDragDockObject)
 public:
  using TKxDockVIDDragDockObject::TKxDockVIDDragDockObject;
};

// The splitter of a side panel, drawn as a raised push button.
class TKxDockVIDVCSplitter : public TKxDockVIDSplitter {
  VCL_DECLARE_CLASS(TKxDockVIDVCSplitter, TKxDockVIDSplitter)
 public:
  using TKxDockVIDSplitter::TKxDockVIDSplitter;

 protected:
  void Paint() override;
};

class TKxDockVIDVCPanel : public TKxDockVIDPanel {
  VCL_DECLARE_CLASS(TKxDockVIDVCPanel, TKxDockVIDPanel)
 public:
  using TKxDockVIDPanel::TKxDockVIDPanel;
  void CustomStartDock(TKxDockDragDockObject*& Source) override;
};

class TKxDockVIDVCConjoinPanel : public TKxDockVIDConjoinPanel {
  VCL_DECLARE_CLASS(TKxDockVIDVCConjoinPanel, TKxDockVIDConjoinPanel)
 public:
  using TKxDockVIDConjoinPanel::TKxDockVIDConjoinPanel;
};

class TKxDockVIDVCTabSheet : public TKxDockVIDTabSheet {
  VCL_DECLARE_CLASS(TKxDockVIDVCTabSheet, TKxDockVIDTabSheet)
 public:
  using TKxDockVIDTabSheet::TKxDockVIDTabSheet;
};

// The drawn tab strip, at the bottom from the start. Only the hot tracking
// and the tab position follow the style; the strip keeps its own colours and
// fonts.
class TKxDockVIDVCTabPageControl : public TKxDockVIDTabPageControl {
  VCL_DECLARE_CLASS(TKxDockVIDVCTabPageControl, TKxDockVIDTabPageControl)
 public:
  explicit TKxDockVIDVCTabPageControl(TComponent* AOwner);
  void SyncWithStyle() override;
};

class TKxDockVIDVCZone : public TKxDockVIDZone, public TKxDockExpandState {
  VCL_DECLARE_CLASS(TKxDockVIDVCZone, TKxDockVIDZone)
 public:
  explicit TKxDockVIDVCZone(TKxDockTree* ATree) : TKxDockVIDZone(ATree), TKxDockExpandState(zssMinimum) {}
  ~TKxDockVIDVCZone() override;
  // Every visible child takes Style.
  void DoSetChildSizeStyle(TKxDockZoneSizeStyle Style);
};

class TKxDockVIDVCTree : public TKxDockVIDTree {
  VCL_DECLARE_CLASS(TKxDockVIDVCTree, TKxDockVIDTree)
 public:
  TKxDockVIDVCTree(TWinControl* ADockSite, TKxDockZoneClass ADockZoneClass, TKxDockObservableStyle* ADockStyle);

  TKxDockVIDVCZone* ExpandBtnZone() const { return FExpandBtnZone; }
  void SetExpandBtnZone(TKxDockVIDVCZone* Z) { FExpandBtnZone = Z; }
  void ResetDockZoneSizeStyle(TKxDockZone* Parent, TKxDockZoneSizeStyle Style, TKxDockZone* Exclude) {
    KxDockVCLook::ResetDockZoneSizeStyle(this, Parent, Style, Exclude);
  }

  // The stream is the plain record; a column whose other forms all stand at
  // MinSize gives its remaining form back its maximised size style.
  void LoadFromStream(TStream* Stream) override;
  void WindowProc(TMessage& Message) override;
  // Every docked form has its grabber, also alone in a conjoin host.
  void AdjustDockRect(TControl* Control, TRect& ARect) override { TKxDockAdvTree::AdjustDockRect(Control, ARect); }
  TKxDockGrabbersPosition GetDockGrabbersPosition() override { return TKxDockTree::GetDockGrabbersPosition(); }
  void PositionDockRect(TControl* Client, TControl* DropCtl, TAlign DropAlign, TRect& DockRect) override {
    TKxDockAdvTree::PositionDockRect(Client, DropCtl, DropAlign, DockRect);
  }
  TKxDockZone* GetTopGrabbersHTFlag(const TPoint& MousePos, Integer& HTFlag, TKxDockZone* Zone) override;
  TKxDockZone* GetLeftGrabbersHTFlag(const TPoint& MousePos, Integer& HTFlag, TKxDockZone* Zone) override;
  bool DoLButtonDown(TMessage& Msg, TKxDockZone*& Zone, Integer& HTFlag) override;
  void DoLButtonUp(TMessage& Msg, TKxDockZone*& Zone, Integer& HTFlag) override;
  void DoMouseMove(TMessage& Msg, TKxDockZone*& Zone, Integer& HTFlag) override;
  void PaintDockSite() override;
  void DrawSplitterRect(const TRect& R) override;
  // The VC grabber, its buttons always in the classic look.
  void DrawDockGrabber(TControl* Control, const TRect& ARect) override;
  using TKxDockVIDTree::GetCaptionRect;
  void GetCaptionRect(TRect& R) override { KxDockVCLook::GetCaptionRect(this, R); }

 protected:
  void DropHeldButtons() override;

 private:
  TKxDockVIDVCZone* FExpandBtnZone = nullptr;
};

}  // namespace kx
