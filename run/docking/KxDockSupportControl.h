// The drag manager and drag object of the docking framework, and the base
// controls of its dock sites.
#pragma once

#include <memory>
#include <vector>

#include "KxDockTree.h"
#include "KxExControls.h"
#include "vcl/ComCtrls.Pages.h"
#include "vcl/ExtCtrls.h"
#include "vcl/Forms.h"

namespace kx {

class TKxDockCustomControl;
class TKxDockCustomTabControl;
using TKxDockDrawTabEvent =
    TEvent<void(TKxDockCustomTabControl* Control, Integer TabIndex, const TRect& Rect, bool Active)>;

enum TKxDockDragOperation { dopNone, dopDrag, dopDock };

// The translucent rectangle a drag shows where the form would land. It
// never takes the mouse.
class TKxAlphaBlendedForm : public TForm {
  VCL_DECLARE_CLASS(TKxAlphaBlendedForm, TForm)
 public:
  explicit TKxAlphaBlendedForm(TComponent* AOwner);
  // Shows the form over R (screen) without activating it; an empty R hides it.
  void ShowAt(const TRect& R);

 protected:
  void CreateParams(TCreateParams& Params) override;
};

class TKxDockDragDockObject : public TDragDockObject {
  VCL_DECLARE_CLASS(TKxDockDragDockObject, TDragDockObject)
 public:
  explicit TKxDockDragDockObject(TControl* AControl);
  ~TKxDockDragDockObject() override;

  TWinControl* TargetControl() const { return FTargetControl; }
  void SetTargetControl(TWinControl* Value) { FTargetControl = Value; }
  void SetDropAlign(TAlign Value) { DropAlign = Value; }
  void SetDropOnControl(TControl* Value) { DropOnControl = Value; }
  TPoint TargetPos;
  bool Cancelling = false;
  bool CtrlDown = false;
  TRect LastShownRect;  // the rectangle last shown (EraseDockRect of the framework)

  virtual Integer GetFrameWidth() { return FrameWidth; }
  virtual void SetFrameWidth(Integer Value) { FrameWidth = Value; }
  HWND Capture();
  void ReleaseCapture(HWND Handle);
  virtual void MouseMsg(TMessage& Message);
  virtual bool CanLeave(TWinControl* NewTarget) { return NewTarget != FTargetControl; }
  // Keeps the cursor inside ARect by moving DockRect.
  void AdjustDockRect(const TRect& ARect) override;
  virtual HWND DragFindWindow(const TPoint& Pos);
  virtual void EndDrag(TObject* Target, Integer X, Integer Y);
  virtual void Finished(TObject* Target, Integer X, Integer Y, bool Accepted);
  virtual TControl* GetDropCtl();
  virtual void DrawDragRect(bool DoErase);
  virtual void DefaultDockImage(bool Erase);
  void DrawDragDockImage() override { DefaultDockImage(false); }
  void EraseDragDockImage() override { DefaultDockImage(true); }
  virtual void GetBrush_PenSize_DrawRect(TBrush*& ABrush, Integer& PenSize, bool DoErase, TRect& DrawRect);
  // The floating rectangle at the undocked size, gripped where the drag began.
  void PositionFloatingRect();
  TKxAlphaBlendedForm* FeedbackForm() const { return FFeedbackForm.get(); }
  TKxAlphaBlendedForm* GetAlphaBlendedTab();

 private:
  TWinControl* FTargetControl = nullptr;
  std::unique_ptr<TKxAlphaBlendedForm> FFeedbackForm;
  std::unique_ptr<TKxAlphaBlendedForm> FTabFeedbackForm;
  HWND FCaptureWnd = 0;
};

class TKxDockManager : public TObject {
  VCL_DECLARE_CLASS(TKxDockManager, TObject)
 public:
  TKxDockManager();
  ~TKxDockManager() override;

  void BeginDrag(TControl* Control, bool Immediate, Integer Threshold = -1);
  void CancelDrag();
  void RegisterDockSite(TWinControl* Site, bool DoRegister);
  const std::vector<TWinControl*>& DockSiteList() const { return FDockSiteList; }
  TWinControl* GetDockSiteAtPos(const TPoint& MousePos, TControl* Client);
  void DoGetSiteInfo(TControl* Target, TControl* Client, bool& CanDock, const TPoint& MousePos, TRect& InfluenceRect);
  bool DoDockOver(TDragState State);
  void DoGetDockEdge(TControl* Target, const TPoint& MousePos, TAlign& DropAlign);
  bool DoUnDock(TKxDockDragDockObject* Source, TWinControl* NewTarget, TControl* Client);
  void DoDockDrop(TKxDockDragDockObject* Source, const TPoint& Pos);
  void DoEndDrag(TObject* Target, Integer X, Integer Y);
  void CalcDockSizes(TControl* Control);
  void DragTo(const TPoint& Pos);
  void DragDone(bool Dropped);
  // The decision when the mouse button goes up.
  void DropOrStay();
  // Ends the drag, dropped or not.
  void Finish(bool Dropped);

  void BeginLoad() { ++FLoadCount; }
  void EndLoad() { FLoadCount = std::max(0, FLoadCount - 1); }
  void BeginSave() { ++FSaveCount; }
  void EndSave() { FSaveCount = std::max(0, FSaveCount - 1); }
  bool IsDockLoading() const { return FLoadCount > 0; }
  bool IsSaving() const { return FSaveCount > 0; }

  TKxDockDragDockObject* DragObject() const { return FDragObject; }
  TControl* DragControl() const { return FDragControl; }
  TKxDockDragOperation DragOperation() const { return FDragOperation; }
  TPoint DragStartPos() const { return FDragStartPos; }
  Integer DragThreshold() const { return FDragThreshold; }
  // Whether the site under the cursor accepted the last move.
  bool LastAccepted() const { return FAccepted; }

 private:
  friend class TKxDockManagerWatch;
  // A site or the dragged control is being freed: nothing may point to it.
  void Forget(TComponent* Component);
  void DragInitControl(TControl* Control, bool Immediate, Integer Threshold);
  void DragInit(TKxDockDragDockObject* ADragObject, bool Immediate, Integer Threshold);
  bool Covered(TWinControl* Site, const TPoint& MousePos, TControl* Client);

  Integer FLoadCount = 0, FSaveCount = 0;
  TKxDockDragDockObject* FDragObject = nullptr;
  TControl* FDragControl = nullptr;
  HWND FDragCapture = 0;
  TPoint FDragStartPos;
  TCursor FDragSaveCursor = crDefault;
  Integer FDragThreshold = 0;
  TKxDockDragOperation FDragOperation = dopNone;
  bool FAccepted = true;
  std::vector<TWinControl*> FDockSiteList;
  std::vector<std::pair<TWinControl*, HWND>> FSiteList;  // candidates of one move
  std::unique_ptr<TComponent> FWatch;  // told when a site or the dragged control goes
};

// Makes a control a dock site (or not) and keeps the drag manager's list of
// sites in step.
void KxDockSetDockSite(TWinControl* Control, bool Value);

class TKxDockCustomControl : public TKxExCustomControl {
  VCL_DECLARE_CLASS(TKxDockCustomControl, TKxExCustomControl)
 public:
  explicit TKxDockCustomControl(TComponent* AOwner) : TKxExCustomControl(AOwner) {}
  virtual void CustomStartDock(TKxDockDragDockObject*&) {}
  virtual void CustomGetSiteInfo(TKxDockDragDockObject* Source, TControl* Client, TRect& InfluenceRect,
                                 TPoint MousePos, bool& CanDock);
  virtual void CustomDockOver(TKxDockDragDockObject* Source, Integer X, Integer Y, TDragState State, bool& Accept);
  virtual void CustomPositionDockRect(TKxDockDragDockObject* Source, Integer X, Integer Y);
  virtual void CustomDockDrop(TKxDockDragDockObject* Source, Integer X, Integer Y);
  virtual void CustomEndDock(TObject*, Integer, Integer) {}
  virtual bool CustomUnDock(TKxDockDragDockObject* Source, TWinControl* NewTarget, TControl* Client);
  virtual void CustomGetDockEdge(TKxDockDragDockObject* Source, TPoint MousePos, TAlign& DropAlign);
  // Rebuilds the caption of the host form this control fills (sites of
  // hosts only), leaving out Exclude.
  virtual void UpdateCaption(TControl*) {}
  // Whether this site keeps, hidden in its zone tree, the zone of a form that
  // floated out of it (for the form's return), watching the form so that the
  // zone goes when the form is freed. None here.
  virtual bool KeepsFloatedZones() const { return false; }
  // A layout gave Client, a form away from this site, a kept zone here: the
  // site watches it as it watches a form that floated out. Nothing here.
  virtual void KeepFloatedZone(TControl*) {}
  // The zone tree is being rebuilt: no zone is kept for any form now.
  virtual void ForgetFloatedZones() {}
  IKxDockManager* GetKxDockManager();
};

using TKxDockTreeFactory = TKxDockTree* (*)(TWinControl* Site, TKxDockZoneClass ZoneClass,
                                            TKxDockObservableStyle* Style);
// The tree and zone classes a custom panel makes its dock manager with.
extern TKxDockTreeFactory DefaultDockTreeClass;
extern TKxDockZoneClass DefaultDockZoneClass;

class TKxDockCustomPanel : public TKxDockCustomControl {
  VCL_DECLARE_CLASS(TKxDockCustomPanel, TKxDockCustomControl)
 public:
  explicit TKxDockCustomPanel(TComponent* AOwner);
  ~TKxDockCustomPanel() override;
  // Resolves a stored dock client name: a form of that name.
  void ReloadDockedControl(const String& AControlName, TControl*& AControl) override;

 protected:
  IDockManager* CreateDockManager() override;
  // The dock manager made from a tree and zone class (the defaults when
  // unset), once the panel is a dock site that uses one.
  IDockManager* CreateDockManagerOf(TKxDockTreeFactory Tree, TKxDockZoneClass Zone, TKxDockObservableStyle* Style);
  void Paint() override;
};

// The splitter beside a dock panel: dragging it resizes the control it
// borders, with a rubber band (rsLine, rsPattern) or at once (rsUpdate).
class TKxDockCustomPanelSplitter : public TKxExCustomControl {
  VCL_DECLARE_CLASS(TKxDockCustomPanelSplitter, TKxExCustomControl)
 public:
  explicit TKxDockCustomPanelSplitter(TComponent* AOwner);
  ~TKxDockCustomPanelSplitter() override;

  bool GetAutoSnap() const { return FAutoSnap; }
  void SetAutoSnap(bool V) { FAutoSnap = V; }
  bool GetBeveled() const { return FBeveled; }
  void SetBeveled(bool V);
  NaturalNumber GetMinSize() const { return FMinSize; }
  void SetMinSize(NaturalNumber V);
  TResizeStyle GetResizeStyle() const { return FResizeStyle; }
  void SetResizeStyle(TResizeStyle V) { FResizeStyle = V; }
  // True while a drag is resizing a control.
  bool Sizing() const { return FControl != nullptr; }
  Integer MaxSize() const { return FMaxSize; }
  TSplitterCanResizeEvent OnCanResize;
  TNotifyEvent OnMoved;
  TNotifyEvent OnPaint;

  virtual bool CanResize(Integer& NewSize);
  virtual bool DoCanResize(Integer& NewSize);
  virtual TControl* FindControl();

 protected:
  void Paint() override;
  void RequestAlign() override;
  void MouseDown(TMouseButton Button, TShiftState Shift, Integer X, Integer Y) override;
  void MouseMove(TShiftState Shift, Integer X, Integer Y) override;
  void MouseUp(TMouseButton Button, TShiftState Shift, Integer X, Integer Y) override;
  void Notification(TComponent* AComponent, TOperation Operation) override;
  virtual void StopSizing();

 private:
  void CalcSplitSize(Integer X, Integer Y, Integer& NewSize, Integer& Split);
  void UpdateSize(Integer X, Integer Y);
  void UpdateControlSize();
  void DrawLine();
  void AllocateLineDC();
  void ReleaseLineDC();
  void FocusKeyDown(TObject* Sender, Word& Key, TShiftState Shift);

  TWinControl* FActiveControl = nullptr;
  bool FAutoSnap = true;
  bool FBeveled = false;
  TControl* FControl = nullptr;
  TPoint FDownPos;
  HDC FLineDC = nullptr;
  bool FLineVisible = false;
  NaturalNumber FMinSize = 30;
  Integer FMaxSize = 0;
  Integer FNewSize = 0;
  TKeyEvent FOldKeyDown;
  Integer FOldSize = -1;
  TResizeStyle FResizeStyle = rsPattern;
  Integer FSplit = 0;
};

class TKxDockTabSheet;
class TKxDockPageControl;

// A tab strip drawn by the control itself, over its display area.
class TKxDockCustomTabControl : public TKxDockCustomControl {
  VCL_DECLARE_CLASS(TKxDockCustomTabControl, TKxDockCustomControl)
 public:
  explicit TKxDockCustomTabControl(TComponent* AOwner);

  Integer TabCount() const { return Integer(FTabs.size()); }
  String TabText(Integer Index) const;
  TObject* TabObject(Integer Index) const;
  void InsertTab(Integer Index, const String& Text, TObject* Object);
  void DeleteTab(Integer Index);
  void SetTabText(Integer Index, const String& Text);
  Integer GetTabIndex() const { return FTabIndex; }
  void SetTabIndex(Integer Value);
  TTabPosition GetTabPosition() const { return FTabPosition; }
  virtual void SetTabPosition(TTabPosition Value);
  TTabStyle GetStyle() const { return FStyle; }
  void SetStyle(TTabStyle Value);
  bool GetHotTrack() const { return FHotTrack; }
  virtual void SetHotTrack(bool Value) { FHotTrack = Value; }
  Integer GetTabHeight() const { return FTabHeight; }
  virtual void SetTabHeight(Integer Value);
  // The fixed tab width; 0 lets each tab follow its text.
  Integer GetTabWidth() const { return FTabWidth; }
  void SetTabWidth(Integer Value);
  bool GetMultiLine() const { return FMultiLine; }
  void SetMultiLine(bool Value);
  bool GetMultiSelect() const { return FMultiSelect; }
  void SetMultiSelect(bool Value) { FMultiSelect = Value; }
  bool GetOwnerDraw() const { return FOwnerDraw; }
  void SetOwnerDraw(bool Value);
  bool GetRaggedRight() const { return FRaggedRight; }
  void SetRaggedRight(bool Value);
  bool GetScrollOpposite() const { return FScrollOpposite; }
  void SetScrollOpposite(bool Value);
  TRect TabRect(Integer Index);
  // The width of the tab column with the tabs on the left or the right.
  Integer TabColumnWidth();
  Integer IndexOfTabAt(Integer X, Integer Y);
  TRect GetDisplayRect();
  TNotifyEvent OnChange;
  TTabChangingEvent OnChanging;
  TKxDockDrawTabEvent OnDrawTab;
  TTabGetImageEvent OnGetImageIndex;

  virtual bool CanShowTab(Integer) { return true; }
  virtual void DrawTab(Integer TabIndex, const TRect& Rect, bool Active);
  virtual bool CanChange();
  virtual void Change();

 protected:
  void AdjustClientRect(TRect& Rect) override;
  void Paint() override;
  void MouseDown(TMouseButton Button, TShiftState Shift, Integer X, Integer Y) override;
  // Whether button styles need the tabs on top (the system tab control's
  // rule); a control that draws its own strip may lift it.
  virtual bool ButtonStylesNeedTopTabs() const { return true; }

 private:
  std::vector<std::pair<String, TObject*>> FTabs;
  Integer FTabIndex = -1;
  TTabPosition FTabPosition = tpTop;
  TTabStyle FStyle = tsTabs;
  bool FHotTrack = false;
  Integer FTabHeight = 20;
  Integer FTabWidth = 0;
  bool FMultiLine = false;
  bool FMultiSelect = false;
  bool FOwnerDraw = false;
  bool FRaggedRight = false;
  bool FScrollOpposite = false;
};

using TKxDockTabSheetFactory = TKxDockTabSheet* (*)(TComponent* Owner);

class TKxDockPageControl : public TKxDockCustomTabControl {
  VCL_DECLARE_CLASS(TKxDockPageControl, TKxDockCustomTabControl)
 public:
  explicit TKxDockPageControl(TComponent* AOwner);
  ~TKxDockPageControl() override;

  Integer GetCount() const { return Integer(FPages.size()); }
  TKxDockTabSheet* Pages(Integer Index) const;
  TKxDockTabSheet* ActivePage() const { return FActivePage; }
  virtual void SetActivePage(TKxDockTabSheet* Page);
  Integer GetActivePageIndex() const;
  void SetActivePageIndex(Integer Value);
  TKxDockTabSheet* FindNextPage(TKxDockTabSheet* Current, bool GoForward, bool CheckTabVisible);
  void SelectNextPage(bool GoForward, bool CheckTabVisible = true);
  virtual TControl* GetDockClientFromMousePos(const TPoint& MousePos);
  TKxDockTabSheetFactory TabSheetClass;

  void Change() override;
  VCL_BEGIN_MESSAGE_MAP
    VCL_MESSAGE_HANDLER(CM_DOCKCLIENT, CMDockClient, TCMDockClient)
    VCL_MESSAGE_HANDLER(CM_DOCKNOTIFICATION, CMDockNotification, TCMDockNotification)
    VCL_MESSAGE_HANDLER(CM_UNDOCKCLIENT, CMUnDockClient, TCMUnDockClient)
    VCL_MESSAGE_HANDLER(CM_DIALOGKEY, CMDialogKey, TMessage)
  VCL_END_MESSAGE_MAP(TKxDockCustomTabControl)

 protected:
  void DoAddDockClient(TControl* Client, const TRect& ARect) override;
  void DoRemoveDockClient(TControl* Client) override;
  void MouseDown(TMouseButton Button, TShiftState Shift, Integer X, Integer Y) override;
  void DblClick() override;
  void CMDockClient(TCMDockClient& M);
  void CMDockNotification(TCMDockNotification& M);
  void CMUnDockClient(TCMUnDockClient& M);
  void CMDialogKey(TMessage& M);

 private:
  friend class TKxDockTabSheet;
  void InsertPage(TKxDockTabSheet* Page);
  void RemovePage(TKxDockTabSheet* Page);
  void UpdateTabs();
  void UpdateActivePage();
  std::vector<TKxDockTabSheet*> FPages;
  TKxDockTabSheet* FActivePage = nullptr;
  TKxDockTabSheet* FUndockingPage = nullptr;
  TKxDockTabSheet* FNewDockSheet = nullptr;
};

class TKxDockTabSheet : public TKxExWinControl {
  VCL_DECLARE_CLASS(TKxDockTabSheet, TKxExWinControl)
 public:
  explicit TKxDockTabSheet(TComponent* AOwner);
  ~TKxDockTabSheet() override;
  TKxDockPageControl* PageControl() const { return FPageControl; }
  virtual void SetPageControl(TKxDockPageControl* Value);
  void SetParentComponent(TComponent* Value) override;
  bool GetTabVisible() const { return FTabVisible; }
  void SetTabVisible(bool Value);
  Integer GetImageIndex() const { return FImageIndex; }
  void SetImageIndex(Integer Value) { FImageIndex = Value; }
  bool GetHighlighted() const { return FHighlighted; }
  void SetHighlighted(bool Value) { FHighlighted = Value; }
  Integer GetPageIndex() const;
  void SetPageIndex(Integer Value);
  TNotifyEvent OnShow;
  TNotifyEvent OnHide;
  VCL_BEGIN_MESSAGE_MAP
    VCL_MESSAGE_HANDLER(CM_TEXTCHANGED, CMTextChanged, TMessage)
    VCL_MESSAGE_HANDLER(CM_SHOWINGCHANGED, CMShowingChanged, TMessage)
  VCL_END_MESSAGE_MAP(TKxExWinControl)

 protected:
  void CMTextChanged(TMessage& M);
  void CMShowingChanged(TMessage& M);

 private:
  friend class TKxDockPageControl;
  TKxDockPageControl* FPageControl = nullptr;
  bool FTabVisible = true;
  Integer FImageIndex = -1;
  bool FHighlighted = false;
};

}  // namespace kx
