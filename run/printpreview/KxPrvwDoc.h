// The print preview control: pages kept as metafiles drawn in the pixels of
// a reference device (normally a printer), shown scaled to the screen in a
// grid of rows and columns. Five scale modes decide the zoom and the grid;
// pages get a drop shadow, a dotted margin frame and a selection frame; the
// control scrolls by rows or by pixels, shows an optional hint while
// scrolling, and prints a range of its pages through IKxPrinter.
#pragma once

#include <memory>
#include <vector>

#include "KxExControls.h"
#include "vcl/StdCtrls.h"

namespace vcl {
// Only named here, so including this header does not pull in the hint window's own header.
class THintWindow;
}

namespace kx {

class TKxCustomPreviewControl;

// The reference device. Every setter compares, stores and notifies.
class TKxDeviceInfo : public TPersistent {
  VCL_DECLARE_CLASS(TKxDeviceInfo, TPersistent)
 public:
  TKxDeviceInfo();
  ~TKxDeviceInfo() override;
  void Assign(TPersistent* Source) override;
  // Null by default. The resolution and sheet fields do not depend on it, so page geometry can be
  // described with no device present.
  HDC GetReferenceHandle() const { return FReferenceHandle; }
  // 0 restores the defaults; a device context takes its resolution, page,
  // sheet and offsets.
  void SetReferenceHandle(HDC DC);
  Cardinal GetLogPixelsX() const { return FLogPixelsX; }
  void SetLogPixelsX(Cardinal V) { Set(FLogPixelsX, V); }
  Cardinal GetLogPixelsY() const { return FLogPixelsY; }
  void SetLogPixelsY(Cardinal V) { Set(FLogPixelsY, V); }
  Cardinal GetPhysicalWidth() const { return FPhysicalWidth; }
  void SetPhysicalWidth(Cardinal V) { Set(FPhysicalWidth, V); }
  Cardinal GetPhysicalHeight() const { return FPhysicalHeight; }
  void SetPhysicalHeight(Cardinal V) { Set(FPhysicalHeight, V); }
  Cardinal GetPageWidth() const { return FPageWidth; }
  void SetPageWidth(Cardinal V) { Set(FPageWidth, V); }
  Cardinal GetPageHeight() const { return FPageHeight; }
  void SetPageHeight(Cardinal V) { Set(FPageHeight, V); }
  Cardinal GetOffsetLeft() const { return FOffsetLeft; }
  void SetOffsetLeft(Cardinal V) { Set(FOffsetLeft, V); }
  Cardinal GetOffsetTop() const { return FOffsetTop; }
  void SetOffsetTop(Cardinal V) { Set(FOffsetTop, V); }
  Cardinal GetOffsetRight() const { return FOffsetRight; }
  void SetOffsetRight(Cardinal V) { Set(FOffsetRight, V); }
  Cardinal GetOffsetBottom() const { return FOffsetBottom; }
  void SetOffsetBottom(Cardinal V) { Set(FOffsetBottom, V); }
  // The handle as a number, for the published table (not stored).
  Int64 GetReferenceHandleValue() const;
  // Takes the handle as a plain 64-bit number, wide enough for a pointer-sized handle, because a
  // published table holds numbers rather than device contexts.
  void SetReferenceHandleValue(Int64 V);

  // Horizontal and vertical conversions are separate methods because the two resolutions are
  // separate fields and may differ, as they do on a device with 600 by 300 pixels to the inch.
  // Take X for widths and Y for heights.
  Integer InchToXPx(Single Inches) const;
  Integer InchToYPx(Single Inches) const;
  Integer MMToXPx(Single MM) const;
  Integer MMToYPx(Single MM) const;
  Single XPxToInch(Integer Pixels) const;
  Single YPxToInch(Integer Pixels) const;
  Single XPxToMM(Integer Pixels) const;
  Single YPxToMM(Integer Pixels) const;
  // A screen device context (taken again on each call; the previous one is
  // released).
  HDC GetScreenDC();
  TNotifyEvent OnChange;

 private:
  void DefaultDeviceInfo();
  // F is a reference to one of the ten size fields, so the public setters share a single path for
  // comparing, storing and notifying. Writing a field directly would skip the notification.
  void Set(Cardinal& F, Cardinal V);
  void Changed();
  HDC FReferenceHandle = nullptr;
  HDC FScreenDC = nullptr;
  // The defaults describe a sheet at 300 pixels an inch: 2480 / 300 * 25.4 is about 210 mm and
  // 3507 / 300 * 25.4 about 297 mm, which is A4 upright. Across the sheet, the left and right
  // offsets of 40 and the page width of 2400 add up to the 2480.
  Cardinal FLogPixelsX = 300, FLogPixelsY = 300, FPhysicalWidth = 2480, FPhysicalHeight = 3507,
           FPageWidth = 2400, FPageHeight = 3281, FOffsetLeft = 40, FOffsetTop = 40, FOffsetRight = 40,
           FOffsetBottom = 40;
  Integer FUpdating = 0;
};

class TKxPageShadow : public TPersistent {
  VCL_DECLARE_CLASS(TKxPageShadow, TPersistent)
 public:
  TKxPageShadow() = default;
  void Assign(TPersistent* Source) override;
  TColor GetColor() const { return FColor; }
  void SetColor(TColor V);
  Integer GetOffset() const { return FOffset; }
  void SetOffset(Integer V);
  TNotifyEvent OnChange;

 private:
  TColor FColor = clBlack;
  Integer FOffset = 4;
};

enum TKxPreviewScaleMode { smFullPage, smPageWidth, smScale, smAutoScale, smColsRows };
VCL_DECLARE_ENUM(TKxPreviewScaleMode)

class TKxPreviewPageOptions : public TPersistent {
  VCL_DECLARE_CLASS(TKxPreviewPageOptions, TPersistent)
 public:
  TKxPreviewPageOptions();
  ~TKxPreviewPageOptions() override;
  void Assign(TPersistent* Source) override;
  TColor GetColor() const { return FColor; }
  void SetColor(TColor V);
  // A stored 0 reads as 1, here and in GetRows, so grid arithmetic that divides by the result
  // cannot divide by zero. Read through the getter rather than FCols to keep that guarantee.
  Cardinal GetCols() const { return std::max<Cardinal>(1, FCols); }
  void SetCols(Cardinal V);
  bool GetDrawMargins() const { return FDrawMargins; }
  void SetDrawMargins(bool V);
  Cardinal GetHorzSpacing() const;
  void SetHorzSpacing(Cardinal V);
  Cardinal GetRows() const { return std::max<Cardinal>(1, FRows); }
  void SetRows(Cardinal V);
  TKxPageShadow* GetShadow() const { return FShadow.get(); }
  // Passes the values to the owned shadow object and does not store V. The pointer returned by
  // GetShadow therefore stays the same and V remains the caller's.
  void SetShadow(TKxPageShadow* V) { FShadow->Assign(V); }
  Cardinal GetVertSpacing() const;
  void SetVertSpacing(Cardinal V);
  Cardinal GetScale() const { return FScale; }
  void SetScale(Cardinal V);
  TKxPreviewScaleMode GetScaleMode() const { return FScaleMode; }
  void SetScaleMode(TKxPreviewScaleMode V);
  TNotifyEvent OnChange;
  // Separate from OnChange, so a listener can tell a new scale mode from other edits.
  TNotifyEvent OnScaleModeChange;

 private:
  // Gives the control access to the private fields, past the setters and the notifications that go
  // with them.
  friend class TKxCustomPreviewControl;
  void Changed();
  // Has the signature of a notify event and drops the sender, so that an edit of the shadow can be
  // reported as an edit of the options that own it.
  void ShadowChanged(TObject*) { Changed(); }
  TColor FColor = clWhite;
  Cardinal FCols = 1, FRows = 1;
  bool FDrawMargins = true;
  Cardinal FHorzSpacing = 8, FVertSpacing = 8, FScale = 100;
  std::unique_ptr<TKxPageShadow> FShadow;
  TKxPreviewScaleMode FScaleMode = smFullPage;
};

class TKxPreviewSelection : public TPersistent {
  VCL_DECLARE_CLASS(TKxPreviewSelection, TPersistent)
 public:
  TKxPreviewSelection() = default;
  void Assign(TPersistent* Source) override;
  TColor GetColor() const { return FColor; }
  void SetColor(TColor V);
  Integer GetWidth() const { return FWidth; }
  void SetWidth(Integer V);
  bool GetVisible() const { return FVisible; }
  void SetVisible(bool V);
  TNotifyEvent OnChange;

 private:
  TColor FColor = clNavy;
  Integer FWidth = 4;
  bool FVisible = true;
};

using TKxDrawPageEvent = TEvent<void(TObject* Sender, Integer PageIndex, TCanvas* Canvas, TRect PageRect,
                                     TRect PrintRect, bool& NeedMorePages)>;
using TKxDrawPreviewEvent =
    TEvent<void(TObject* Sender, Integer PageIndex, TCanvas* Canvas, TRect PageRect, TRect PrintRect)>;
using TKxScrollHintEvent = TEvent<void(TObject* Sender, Integer AScrollPos, String& AHint)>;
using TKxPreviewScrollEvent = TEvent<void(TObject* Sender, Integer& ScrollPos)>;

// What a preview prints on: a printer with documents, pages and a canvas.
class IKxPrinter : public IInterface {
 public:
  // The comment beside it shows the value. Implementers and callers must agree on it, so it stays
  // fixed once the interface is in use.
  static const TGUID IID;  // {FDCCB7CD-8DF7-48B9-9924-CE439AE97999}
  virtual void SetTitle(const String& Value) = 0;
  virtual String GetTitle() = 0;
  // A job is opened by BeginDoc and closed by EndDoc or Abort, with NewPage between sheets. The
  // canvas is meant for drawing inside that span.
  virtual void BeginDoc() = 0;
  virtual void EndDoc() = 0;
  virtual void NewPage() = 0;
  virtual void Abort() = 0;
  virtual bool GetAborted() = 0;
  virtual TCanvas* GetCanvas() = 0;
  virtual Integer GetPageWidth() = 0;
  virtual Integer GetPageHeight() = 0;
  virtual bool GetPrinting() = 0;
  virtual HDC GetHandle() = 0;

 protected:
  // Protected and not virtual, so code holding an IKxPrinter pointer cannot delete the object
  // through it. Its lifetime stays with whoever owns the implementing class.
  ~IKxPrinter() = default;
};

// The pages, device info, options, selection and buffer are owned through unique_ptr and go with
// the control. Pointers handed out by the getters are borrowed and must not be deleted or kept
// beyond the control's life.
class TKxCustomPreviewControl : public TKxExCustomControl {
  VCL_DECLARE_CLASS(TKxCustomPreviewControl, TKxExCustomControl)
 public:
  explicit TKxCustomPreviewControl(TComponent* AOwner);
  ~TKxCustomPreviewControl() override;

  // Adds pages until the add-page step asks for no more; the last page.
  TMetafile* Add();
  // Raise EInvalidOperation while a page is being added (from OnAddPage).
  void Delete(Integer Index);
  void Clear();
  TMetafile* GetPage(Integer Index) const;
  // Valid page indexes run from 0 to this count minus one. The result is signed, so subtracting
  // one from an empty preview gives -1 rather than a huge number.
  Integer GetPageCount() const { return Integer(FPages.size()); }
  void BeginUpdate();
  void EndUpdate();
  // Updates are counted, not flagged, so nested BeginUpdate and EndUpdate pairs can work together:
  // the control counts as updating until the outermost pair is closed.
  bool IsUpdating() const { return FUpdateCount > 0; }
  void First();
  void Last();
  void Next();
  void Prior();
  // The page under a client point, or -1.
  Integer ItemAtPos(TPoint Pos, bool Existing);
  // StartPage and EndPage are page indexes from 0, both included: TKxPreviewPrinter::Print passes
  // 0 and GetPageCount() - 1 for all pages, so 0 and 9 for ten. An empty preview arrives as 0 and
  // -1, an empty range.
  void PrintRange(IKxPrinter* APrinter, Integer StartPage, Integer EndPage, Integer Copies, bool Collate);

  Integer GetOptimalScale();
  Integer GetLesserScale(Integer AHeight, Integer AWidth);
  void UpdateScale();
  void UpdateSizes();
  void CalcScrollRange();
  bool IsPageMode();

  Integer GetTopRow();
  // GetTopRow is not const, so this casts the const away to offer the same value through a const
  // getter.
  Integer GetTopRowProp() const { return const_cast<TKxCustomPreviewControl*>(this)->GetTopRow(); }
  void SetTopRow(Integer V);
  TScrollStyle GetScrollBars() const { return FScrollBars; }
  void SetScrollBars(TScrollStyle V);
  bool GetHideScrollBars() const { return FHideScrollBars; }
  void SetHideScrollBars(bool V);
  Integer GetSelectedPage() const { return FSelectedPage; }
  void SetSelectedPage(Integer V);
  TBorderStyle GetBorderStyle() const { return FBorderStyle; }
  void SetBorderStyle(TBorderStyle V);
  TKxDeviceInfo* GetDeviceInfo() const { return FDeviceInfo.get(); }
  // Assigns into the owned object instead of taking V over. SetOptions and SetSelection work the
  // same way, so listeners attached to the owned objects are not lost by swapping pointers.
  void SetDeviceInfo(TKxDeviceInfo* V) { FDeviceInfo->Assign(V); }
  TKxPreviewPageOptions* GetOptions() const { return FOptions.get(); }
  void SetOptions(TKxPreviewPageOptions* V) { FOptions->Assign(V); }
  TKxPreviewSelection* GetSelection() const { return FSelection.get(); }
  void SetSelection(TKxPreviewSelection* V) { FSelection->Assign(V); }

  // What the grid looks like now (screen pixels).
  Integer ScrollPosX() const { return FScrollPos.X; }
  Integer ScrollPosY() const { return FScrollPos.Y; }
  Integer VirtualWidth() const { return FMaxWidth; }
  Integer VirtualHeight() const { return FMaxHeight; }
  Integer PageWidthOnScreen() const { return FPageWidth; }
  Integer PageHeightOnScreen() const { return FPageHeight; }
  Integer ColsShown() const { return FVisibleCols; }
  Integer RowsShown() const { return FVisibleRows; }
  Integer TotalRows() const { return FTotalRows; }
  // The screen rectangle of page cell (Row, Col) in client coordinates.
  TRect CellRect(Integer Row, Integer Col);

  // Draws one page and sets NeedMorePages to ask for another. A renderer puts its own handler here
  // while its CreatePreview runs, calls the former one after each page it draws, and puts it back
  // at the end.
  TKxDrawPageEvent OnAddPage;
  TKxDrawPreviewEvent OnDrawPreviewPage;
  TNotifyEvent OnChange, OnDeviceInfoChange, OnScaleModeChange, OnOptionsChange, OnAfterScroll;
  // ScrollPos is passed by reference, so a handler can change the position as well as read it.
  TKxPreviewScrollEvent OnHorzScroll, OnVertScroll;
  TKxScrollHintEvent OnScrollHint;

  // Only the messages listed here get a handler in this class. The closing macro names
  // TKxExCustomControl, whose map takes the others.
  VCL_BEGIN_MESSAGE_MAP
    VCL_MESSAGE_HANDLER(WM_HSCROLL, WMHScroll, TWMScroll)
    VCL_MESSAGE_HANDLER(WM_VSCROLL, WMVScroll, TWMScroll)
    VCL_MESSAGE_HANDLER(CM_CTL3DCHANGED, CMCtl3DChanged, TMessage)
    VCL_MESSAGE_HANDLER(WM_TIMER, WMTimer, TMessage)
  VCL_END_MESSAGE_MAP(TKxExCustomControl)

 protected:
  void CreateParams(TCreateParams& Params) override;
  void Paint() override;
  void BoundsChanged() override;
  void GetDlgCode(TDlgCodes& Code) override;
  bool DoEraseBackground(TCanvas* Canvas, LPARAM Param) override;
  void MouseDown(TMouseButton Button, TShiftState Shift, Integer X, Integer Y) override;
  // Arrows, PageUp/PageDown and Home/End scroll (docs/printpreview.md).
  void KeyDown(Word& Key, TShiftState Shift) override;
  bool DoMouseWheel(TShiftState Shift, Integer WheelDelta, TPoint MousePos) override;
  void CreateWnd() override;
  virtual bool DoAddPage(TMetafile* AMetafile, Integer PageIndex);
  virtual void DoDrawPreviewPage(Integer PageIndex, TCanvas* Canvas, const TRect& PageRect, const TRect& PrintRect);
  virtual void Change();
  void DrawPages(TCanvas* ACanvas, const TPoint& Offset);
  void DrawPreview(TCanvas* ACanvas, Integer PageIndex, const TRect& APageRect, const TRect& APrintRect);
  void DrawShadow(TCanvas* ACanvas, TRect& APageRect);
  void WMHScroll(TWMScroll& M);
  void WMVScroll(TWMScroll& M);
  void CMCtl3DChanged(TMessage& M);
  void WMTimer(TMessage& M);
  void ScrollHint(Integer Pos);
  void HideScrollHint();
  void DoScroll(Integer Bar, Integer NewPos);
  TPoint GridOrigin();
  // This and the next two have the notify event signature, so the owned option and device objects
  // can report their edits to the control.
  void OptionsChanged(TObject*);
  void ScaleModeChanged(TObject*);
  void DeviceInfoChanged(TObject*);
  Integer ScreenDpiX();
  Integer ScreenDpiY();

  std::unique_ptr<TBitmap> FBuffer;
  std::unique_ptr<TKxPreviewPageOptions> FOptions;
  // Because each page sits behind its own unique_ptr, a TMetafile pointer from GetPage stays valid
  // when the vector grows. It dangles once that page is removed.
  std::vector<std::unique_ptr<TMetafile>> FPages;
  TPoint FScrollPos;
  TBorderStyle FBorderStyle = bsSingle;
  std::unique_ptr<TKxDeviceInfo> FDeviceInfo;
  // Starts at -1, which is not a page index. Check for it before using the value to reach a page.
  Integer FSelectedPage = -1;
  Integer FUpdateCount = 0;
  TRect FPageRect, FPrintRect;
  Integer FPageWidth = 0, FPageHeight = 0;
  Integer FMaxHeight = 0, FMaxWidth = 0;
  TRect FMargins;
  // These start at 1, not 0, so the grid has one cell even before the first layout.
  Integer FVisibleCols = 1, FTotalRows = 1, FVisibleRows = 1;
  TScrollStyle FScrollBars = ssBoth;
  bool FHideScrollBars = false;
  std::unique_ptr<TKxPreviewSelection> FSelection;
  bool FDestroying = false;
  bool FAdding = false;  // a page is being drawn
  // While a page is drawn: where the destructor leaves that page when a
  // handler frees the control, so the drawing can finish on it.
  std::unique_ptr<TMetafile>* FOrphanSlot = nullptr;
  // 0 stands for no timer, since SetTimer returns a nonzero id when it succeeds.
  UINT_PTR FHintTimer = 0;
};

// Adds no behaviour, just a registered class name and the inherited constructors. Changes to how
// the preview works belong in the base class.
class TKxPreviewControl : public TKxCustomPreviewControl {
  VCL_DECLARE_CLASS(TKxPreviewControl, TKxCustomPreviewControl)
 public:
  using TKxCustomPreviewControl::TKxCustomPreviewControl;
};

}  // namespace kx
