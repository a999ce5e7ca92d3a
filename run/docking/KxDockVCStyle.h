// A dock style whose side panels grow and shrink with the forms docked in
// them: a form docked beside another one widens the panel instead of taking
// half of it, every grabber carries an expand button beside its close button
// that gives one form of a column all the length its neighbours leave, the
// place of a drop follows how much of the dragged rectangle covers each
// zone, and forms dock only into the server's panels, never onto each other.
#pragma once

#include "KxDockAdvTree.h"
#include "KxDockControlForm.adv.h"

namespace kx {

// How a zone of a column shares the column's length: collapsed to the
// tree's MinSize, evenly with the others, or all the others leave.
enum TKxDockZoneSizeStyle { zssMinimum, zssNormal, zssMaximum };

// What a zone of a tree with the expand button carries: how it shares its
// column and whether its expand button is drawn pressed.
class TKxDockExpandState {
 public:
  explicit TKxDockExpandState(TKxDockZoneSizeStyle Style) : ZoneSizeStyle(Style) {}
  virtual ~TKxDockExpandState() = default;
  TKxDockZoneSizeStyle ZoneSizeStyle;
  bool ExpandBtnDown = false;
};

// The grabbers, frames and expand button of this style, for every tree that
// shows them: a site-coloured strip with two raised bars, the close button
// and the expand button (on top of the form, or on its left in a panel
// aligned to the top or the bottom).
namespace KxDockVCLook {
TKxDockExpandState* State(TKxDockZone* Z);
// doVertical for a left or right site, doHorizontal for a top or bottom one.
TDockOrientation SiteOrientation(const TKxDockTree* T);
// The expand button works across the site's orientation in a column of at
// least two visible zones.
bool ExpandEnabled(const TKxDockTree* T, TKxDockZone* Zone);
// Gives the visible children of Parent their lengths for Style (Exclude,
// a zone about to go, gets none). A column shorter than its zones gives
// each what it can instead of failing.
void ResetDockZoneSizeStyle(TKxDockTree* T, TKxDockZone* Parent, TKxDockZoneSizeStyle Style, TKxDockZone* Exclude);
// HTCLOSE, HT_DOCK_EXPAND or HTCAPTION for a point on Zone's grabber.
Integer TopButtonCode(TKxDockAdvTree* T, const TPoint& P, TKxDockZone* Zone);
Integer LeftButtonCode(TKxDockAdvTree* T, const TPoint& P, TKxDockZone* Zone);
// A press on an enabled expand button holds it: true when it did.
bool PressExpand(const TKxDockTree* T, TKxDockZone* Zone, Integer HTFlag);
// The held button looks pressed only while the mouse is on it: true when
// the look changed.
bool FollowExpand(TKxDockZone* Held, TKxDockZone* Zone, Integer HTFlag);
// Lets the held button go; released on it, the zone takes the column
// (or gives it back when it had it).
void ReleaseExpand(TKxDockTree* T, TKxDockZone* Held, TKxDockZone* Zone, Integer HTFlag);
void PaintSiteFrame(TKxDockAdvTree* T);
void DrawSplitterRect(TKxDockAdvTree* T, const TRect& R);
void GetCaptionRect(TKxDockTree* T, TRect& R);
// The grabber of Control in R; Themed draws the buttons with the theme.
void DrawDockGrabber(TKxDockAdvTree* T, TControl* Control, const TRect& R, bool Themed);
// The splitter of a side panel as a raised push button.
void PaintSplitter(TKxDockSplitter* S);
}  // namespace KxDockVCLook

class TKxDockVCConjoinServerOption : public TKxDockBasicConjoinServerOption {
  VCL_DECLARE_CLASS(TKxDockVCConjoinServerOption, TKxDockBasicConjoinServerOption)
 public:
  using TKxDockBasicConjoinServerOption::TKxDockBasicConjoinServerOption;
  void Assign(TPersistent* Source) override;
  Integer GetBorderWidth() const { return FBorderWidth; }
  void SetBorderWidth(Integer Value);

 private:
  Integer FBorderWidth = 4;
};

class TKxDockVCTabServerOption : public TKxDockBasicTabServerOption {
  VCL_DECLARE_CLASS(TKxDockVCTabServerOption, TKxDockBasicTabServerOption)
 public:
  using TKxDockBasicTabServerOption::TKxDockBasicTabServerOption;
};

class TKxDockVCStyle : public TKxDockAdvStyle {
  VCL_DECLARE_CLASS(TKxDockVCStyle, TKxDockAdvStyle)
 public:
  explicit TKxDockVCStyle(TComponent* AOwner);
  // No client may dock onto another one.
  bool CanSetEachOtherDocked(TKxDockBaseControl*) override { return FSwitching; }
  // A linked client docks directly and never onto other forms; unlinked it
  // gets its own EachOtherDock back.
  void SetDockBaseControl(bool IsCreate, TKxDockBaseControl* Control) override;
  void FormStartDock(TKxDockClient* Client, TKxDockDragDockObject*& Source) override;
  // The drop alignment stays as the panel's tree decided it.
  void FormGetDockEdge(TKxDockClient*, TKxDockDragDockObject*, TPoint, TAlign&) override {}

 private:
  bool FOldEachOtherDock = true;
  bool FSwitching = false;
};

// The drag of this style: a thin frame while it moves over a panel.
class TKxDockVCDragDockObject : public TKxDockDragDockObject {
  VCL_DECLARE_CLASS(TKxDockVCDragDockObject, TKxDockDragDockObject)
 public:
  explicit TKxDockVCDragDockObject(TControl* AControl);
  void GetBrush_PenSize_DrawRect(TBrush*& ABrush, Integer& PenSize, bool DoErase, TRect& DrawRect) override;
  // The site under the cursor is never taken for covered.
  HWND DragFindWindow(const TPoint&) override { return 0; }
  // The control the panel's tree chose during the drag.
  TControl* GetDropCtl() override { return DropOnControl; }
  void EnterState(TDragState State) {
    PreviousState = CurrentState;
    CurrentState = State;
  }
  void ResetStates() { PreviousState = CurrentState = dsDragEnter; }
  TDragState CurrentState = dsDragEnter;
  TDragState PreviousState = dsDragEnter;
  TWinControl* LastTarget = nullptr;
  TBrush* ThinBrush() const { return FThinBrush.get(); }

 private:
  // The thin frame's brush: an 8 by 8 black and white checker.
  std::unique_ptr<TBitmap> FPattern;
  std::unique_ptr<TBrush> FThinBrush;
};

class TKxDockVCSplitter : public TKxDockSplitter {
  VCL_DECLARE_CLASS(TKxDockVCSplitter, TKxDockSplitter)
 public:
  explicit TKxDockVCSplitter(TComponent* AOwner);
  // A panel may not shrink below the zones it shows.
  bool DoCanResize(Integer& NewSize) override;

 protected:
  // A drag starts from the panel's present size: a first move that shrinks
  // it is checked against the zones it shows like any later one.
  void MouseDown(TMouseButton Button, TShiftState Shift, Integer X, Integer Y) override;
  void MouseUp(TMouseButton Button, TShiftState Shift, Integer X, Integer Y) override;
  void Paint() override;

 private:
  TKxDockPanel* Panel() const;
  Integer FOldSize;
};

class TKxDockVCPanel : public TKxDockAdvPanel {
  VCL_DECLARE_CLASS(TKxDockVCPanel, TKxDockAdvPanel)
 public:
  using TKxDockAdvPanel::TKxDockAdvPanel;
  void CustomGetSiteInfo(TKxDockDragDockObject* Source, TControl* Client, TRect& InfluenceRect, TPoint MousePos,
                         bool& CanDock) override;
  void CustomDockOver(TKxDockDragDockObject* Source, Integer X, Integer Y, TDragState State, bool& Accept) override;
  void CustomPositionDockRect(TKxDockDragDockObject* Source, Integer X, Integer Y) override;
  void CustomDockDrop(TKxDockDragDockObject* Source, Integer X, Integer Y) override;
  bool CustomUnDock(TKxDockDragDockObject* Source, TWinControl* NewTarget, TControl* Client) override;
  void CustomGetDockEdge(TKxDockDragDockObject*, TPoint, TAlign&) override {}
};

class TKxDockVCConjoinPanel : public TKxDockConjoinPanel {
  VCL_DECLARE_CLASS(TKxDockVCConjoinPanel, TKxDockConjoinPanel)
 public:
  using TKxDockConjoinPanel::TKxDockConjoinPanel;
};

class TKxDockVCTabPageControl : public TKxDockAdvTabPageControl {
  VCL_DECLARE_CLASS(TKxDockVCTabPageControl, TKxDockAdvTabPageControl)
 public:
  using TKxDockAdvTabPageControl::TKxDockAdvTabPageControl;
};

class TKxDockVCTree;

class TKxDockVCZone : public TKxDockAdvZone, public TKxDockExpandState {
  VCL_DECLARE_CLASS(TKxDockVCZone, TKxDockAdvZone)
 public:
  explicit TKxDockVCZone(TKxDockTree* ATree) : TKxDockAdvZone(ATree), TKxDockExpandState(zssNormal) {}
  ~TKxDockVCZone() override;
  // Showing a zone: along the panel's orientation the panel grows by it;
  // across it the zone joins the column's sharing.
  void Insert(Integer DockSize, bool Hide) override;
  // Hiding a zone: the panel shrinks by it, or the column shares anew.
  void Remove(Integer DockSize, bool Hide) override;
  // Showing or hiding by SetZoneSize: the same rules as Insert and Remove.
  void InsertOrRemove(Integer DockSize, bool Inserting, bool Hide) override;
  // Every visible child takes Style.
  void DoSetChildSizeStyle(TKxDockZoneSizeStyle Style);

 private:
  TKxDockVCTree* VCTree() const;
};

class TKxDockVCTree : public TKxDockAdvTree {
  VCL_DECLARE_CLASS(TKxDockVCTree, TKxDockAdvTree)
 public:
  static constexpr Integer StreamVersion = 0x00040010;
  TKxDockVCTree(TWinControl* ADockSite, TKxDockZoneClass ADockZoneClass, TKxDockObservableStyle* ADockStyle);

  TKxDockVCZone* ExpandBtnZone() const { return FExpandBtnZone; }
  void SetExpandBtnZone(TKxDockVCZone* Z) { FExpandBtnZone = Z; }
  // The site's orientation: doVertical for a left or right panel (its
  // zones side by side widen it), doHorizontal for a top or bottom one.
  TDockOrientation SiteOrientation() const { return KxDockVCLook::SiteOrientation(this); }
  // Whether the zone's expand button can be pressed.
  bool ExpandEnabled(TKxDockZone* Zone) const { return KxDockVCLook::ExpandEnabled(this, Zone); }
  void ResetDockZoneSizeStyle(TKxDockZone* Parent, TKxDockZoneSizeStyle Style, TKxDockZone* Exclude) {
    KxDockVCLook::ResetDockZoneSizeStyle(this, Parent, Style, Exclude);
  }
  // After a zone of Parent came or went: the zones before Before (whose
  // end moved from OldBefore) and the zones from After on (whose start
  // moves from OldAfter to NewAfter) keep their shares of their side of the
  // column [Begin, End].
  void ShareColumn(TKxDockZone* Parent, TKxDockZone* Before, Integer Begin, Integer OldBefore, TKxDockZone* After,
                   Integer OldAfter, Integer NewAfter, Integer End);
  // The zone the dragged rectangle R (client coordinates) covers mostly
  // along O, or null with DropAlign set to the site's start or end.
  virtual TKxDockZone* GetDropOnZone(TDockOrientation O, const TRect& R, TAlign& DropAlign);
  // The control of Zone's children that R covers mostly across, and the
  // side of it (X, the other orientation) the drop goes to.
  virtual TControl* GetDropOnControl(TDockOrientation X, TKxDockZone* Zone, TControl* Control, TAlign& DropAlign,
                                     const TRect& R);

  TControl* GetDockEdge(const TRect& DockRect, const TPoint& MousePos, TAlign& DropAlign, TControl* Control) override;
  TAlign GetDockAlign(TControl* Client, TControl*& DropCtl) override;
  void RemoveControl(TControl* Control) override;
  void ResetBounds(bool Force) override;
  void BeginDrag(TControl* Control, bool Immediate, Integer Threshold = -1) override;
  void ScaleZone(TKxDockZone* Zone) override;
  void ScaleChildZone(TKxDockZone* Zone) override;
  void ShiftZone(TKxDockZone* Zone) override;

  TKxDockZone* GetTopGrabbersHTFlag(const TPoint& MousePos, Integer& HTFlag, TKxDockZone* Zone) override;
  TKxDockZone* GetLeftGrabbersHTFlag(const TPoint& MousePos, Integer& HTFlag, TKxDockZone* Zone) override;
  void PaintDockSite() override;
  void DrawSplitterRect(const TRect& R) override;
  void DrawDockGrabber(TControl* Control, const TRect& ARect) override;
  // R cut to the grabber band: GrabberSize + 2 deep at the top or left.
  void GetCaptionRect(TRect& R) override;
  bool DoLButtonDown(TMessage& Msg, TKxDockZone*& Zone, Integer& HTFlag) override;
  void DoLButtonUp(TMessage& Msg, TKxDockZone*& Zone, Integer& HTFlag) override;
  void DoMouseMove(TMessage& Msg, TKxDockZone*& Zone, Integer& HTFlag) override;
  void DoHintShow(TMessage& Msg) override;
  // A splitter between columns widens or narrows the panel, the columns
  // after it keeping their widths; one inside a column shares it anew
  // (every form of the column back to zssNormal).
  void SplitterMouseUp() override;
  // A splitter inside a column may push the forms on either side down to
  // MinSize each; one between columns keeps both neighbours at MinSize.
  void CalcSplitterPos() override;
  void CustomSaveZone(TStream* Stream, TKxDockZone* Zone) override;
  Integer CustomZoneByteLimit() const override { return zssMaximum; }
  void CustomLoadZone(TKxDockZone* Zone, Byte Custom) override;

 protected:
  void SyncWithStyle() override;
  void DropHeldButtons() override;

 private:
  // The length of the site across its orientation.
  Integer SiteLength() const;
  TKxDockVCZone* FExpandBtnZone = nullptr;
  TRect FLastRect;
};

}  // namespace kx
