// Timers and splitters. (Panels, radio groups, bevels, shapes, paint
// boxes and images live with the standard controls, which this unit brings
// in.)
#pragma once

#include "vcl/StdCtrls.h"

namespace vcl {

// Fires OnTimer every Interval milliseconds while Enabled, from the message
// queue of the thread that created it: WM_TIMER arrives when the queue is
// pumped (Application->ProcessMessages / HandleMessage). Runs only while
// Enabled, Interval > 0 and OnTimer is assigned.
class TTimer : public TComponent {
  VCL_DECLARE_CLASS(TTimer, TComponent)
 public:
  explicit TTimer(TComponent* AOwner);
  ~TTimer() override;
  bool GetEnabled() const { return FEnabled; }
  void SetEnabled(bool V);
  Cardinal GetInterval() const { return FInterval; }
  void SetInterval(Cardinal V);
  TNotifyEvent GetOnTimer() const { return FOnTimer; }
  void SetOnTimer(const TNotifyEvent& V);
  // Whether the OS timer is running.
  bool Running() const { return FRunning; }

 protected:
  virtual void Timer();
  void Loaded() override;

 private:
  void UpdateTimer();
  void WndProc(TMessage& Message);
  bool FEnabled = true;
  Cardinal FInterval = 1000;
  TNotifyEvent FOnTimer;
  HWND FWindowHandle = 0;
  bool FRunning = false;
};

// ---------------------------------------------------------------------------
// TSplitter
// ---------------------------------------------------------------------------
enum TResizeStyle { rsNone, rsLine, rsUpdate, rsPattern };
VCL_DECLARE_ENUM(TResizeStyle)
using NaturalNumber = Integer;  // 1 and up

using TSplitterCanResizeEvent = TEvent<void(TObject* Sender, Integer& NewSize, bool& Accept)>;

// The rules every splitter follows for the control beside it, also for
// splitters built on other bases: the control it borders (Align is the
// splitter's), the largest size that control may take, and putting a new
// size in place (the far edge of a right or bottom control moves).
TControl* SplitterFindControl(TControl* Splitter, TAlign Align);
Integer SplitterMaxSize(TControl* Control, TAlign Align, Integer MinSize);
void SplitterResizeControl(TControl* Control, TAlign Align, Integer NewSize);

// A bar aligned to an edge of its parent that the user drags to resize the
// control beside it: the visible, enabled control that touches the
// splitter on its aligned side (the control to its left for alLeft, and so
// on). While dragging, rsLine and rsPattern show where the edge goes,
// rsUpdate resizes at once and rsNone shows nothing; the size is applied on
// release (Escape in the focused control cancels). The control keeps at
// least MinSize; with AutoSnap, dragging to MinSize or below closes it to 0.
class TSplitter : public TGraphicControl {
  VCL_DECLARE_CLASS(TSplitter, TGraphicControl)
 public:
  explicit TSplitter(TComponent* AOwner);
  ~TSplitter() override;
  bool GetAutoSnap() const { return FAutoSnap; }
  void SetAutoSnap(bool V) { FAutoSnap = V; }
  bool GetBeveled() const { return FBeveled; }
  void SetBeveled(bool V);
  NaturalNumber GetMinSize() const { return FMinSize; }
  // Below 1 raises ERangeError.
  void SetMinSize(NaturalNumber V);
  TResizeStyle GetResizeStyle() const { return FResizeStyle; }
  void SetResizeStyle(TResizeStyle V) { FResizeStyle = V; }
  // The control a drag at this moment would resize (null when none).
  TControl* FindControl();
  // The control being resized and the size it gets, while dragging.
  TControl* ResizeControl() const { return FControl; }
  Integer NewSize() const { return FNewSize; }
  bool Sizing() const { return FControl != nullptr; }
  // Whether the drag line is shown now.
  bool LineVisible() const { return FLineVisible; }
  TSplitterCanResizeEvent OnCanResize;
  TNotifyEvent OnMoved;
  TNotifyEvent OnPaint;

 protected:
  void Paint() override;
  void RequestAlign() override;
  void MouseDown(TMouseButton Button, TShiftState Shift, Integer X, Integer Y) override;
  void MouseMove(TShiftState Shift, Integer X, Integer Y) override;
  void MouseUp(TMouseButton Button, TShiftState Shift, Integer X, Integer Y) override;
  void Notification(TComponent* AComponent, TOperation Operation) override;
  // OnCanResize; may change NewSize.
  virtual bool CanResize(Integer& NewSize);
  bool DoCanResize(Integer& NewSize);
  void CalcSplitSize(Integer X, Integer Y, Integer& NewSize, Integer& Split);
  void UpdateSize(Integer X, Integer Y);
  void UpdateControlSize();
  void DrawLine();
  void StopSizing();
  // Watches the focused control for Escape while dragging.
  void FocusKeyDown(TMessage& Message);
  TControl* FControl = nullptr;
  TPoint FDownPos;
  Integer FMinSize = 30;
  Integer FMaxSize = 0;
  Integer FNewSize = 0;
  Integer FOldSize = -1;
  Integer FSplit = 0;
  bool FAutoSnap = true;
  bool FBeveled = false;
  TResizeStyle FResizeStyle = rsPattern;
  bool FLineVisible = false;
  TRect FLineRect;
  TWinControl* FActiveControl = nullptr;
  TWndMethod FOldKeyDown;
};

// ---------------------------------------------------------------------------
// Notebooks
// ---------------------------------------------------------------------------
class TNotebook;

// A page of a notebook: a container filling the notebook, shown while it
// is the notebook's active page. Its caption is the page's name.
class TPage : public TCustomControl {
  VCL_DECLARE_CLASS(TPage, TCustomControl)
 public:
  explicit TPage(TComponent* AOwner);
  ~TPage() override;
  TNotebook* Notebook() const;
  // A page put on a notebook joins its pages; taken off, it leaves them.
  void SetParent(TWinControl* AParent) override;

 protected:
  void Paint() override;
};

// Pages stacked on top of each other, one shown at a time, chosen by
// index or by name. Pages() lists the names; adding a name adds a page,
// deleting one frees its page and what is on it. A new notebook has one
// page, "Default".
class TNotebook : public TCustomControl {
  VCL_DECLARE_CLASS(TNotebook, TCustomControl)
 public:
  explicit TNotebook(TComponent* AOwner);
  ~TNotebook() override;
  TStrings* GetPages() const { return FAccess.get(); }
  void SetPages(TStrings* V);
  TStrings* Pages() const { return FAccess.get(); }
  Integer PageCount() const { return Integer(FPageList.size()); }
  TPage* Page(Integer Index) const;
  Integer GetPageIndex() const { return FPageIndex; }
  // Shows that page; an index out of range changes nothing.
  void SetPageIndex(Integer V);
  Integer PageIndex() const { return FPageIndex; }
  String GetActivePage() const;
  // Shows the page of that name; an unknown name changes nothing.
  void SetActivePage(const String& V);
  String ActivePage() const { return GetActivePage(); }
  void GetChildren(TGetChildProc Proc, TComponent* Root) override;
  TNotifyEvent OnPageChanged;

 protected:
  friend class TNotebookPages;
  friend class TPage;
  void Loaded() override;
  void Notification(TComponent* AComponent, TOperation Operation) override;
  void ReadState(TReader* Reader) override;
  void ShowPage(Integer Index);
  std::vector<TPage*> FPageList;
  std::unique_ptr<TStrings> FAccess;
  Integer FPageIndex = -1;
};

// ---------------------------------------------------------------------------
// THeader
// ---------------------------------------------------------------------------
using TSectionEvent = TEvent<void(TObject* Sender, Integer ASection, Integer AWidth)>;

// A row of captioned sections whose widths the user drags at their right
// edges (OnSizing while dragging, OnSized at the end).
class THeader : public TCustomControl {
  VCL_DECLARE_CLASS(THeader, TCustomControl)
 public:
  explicit THeader(TComponent* AOwner);
  ~THeader() override;
  TStrings* GetSections() const { return FSections.get(); }
  void SetSections(TStrings* V) { FSections->Assign(V); }
  TStrings* Sections() const { return FSections.get(); }
  // Indexes out of range raise EListError; widths below 0 become 0.
  Integer GetSectionWidth(Integer Index) const;
  void SetSectionWidth(Integer Index, Integer V);
  bool GetAllowResize() const { return FAllowResize; }
  void SetAllowResize(bool V) { FAllowResize = V; }
  TBorderStyle GetBorderStyle() const { return FBorderStyle; }
  void SetBorderStyle(TBorderStyle V);
  // The section whose right edge is at X (within two pixels), or -1.
  Integer EdgeAt(Integer X);
  TSectionEvent OnSizing;
  TSectionEvent OnSized;

 protected:
  void Paint() override;
  void MouseDown(TMouseButton Button, TShiftState Shift, Integer X, Integer Y) override;
  void MouseMove(TShiftState Shift, Integer X, Integer Y) override;
  void MouseUp(TMouseButton Button, TShiftState Shift, Integer X, Integer Y) override;
  void SectionsChanged();
  std::unique_ptr<TControlItems> FSections;
  std::vector<Integer> FWidths;
  bool FAllowResize = true;
  TBorderStyle FBorderStyle = bsSingle;
  Integer FSizing = -1;
  Integer FSizeStart = 0;
  TCursor FSavedCursor = crDefault;
};

}  // namespace vcl
