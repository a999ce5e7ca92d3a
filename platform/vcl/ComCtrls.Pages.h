// Tab controls and page controls.
//
// TCustomTabControl is a drawn tab strip with a display area below (or beside)
// it. Its tabs live in the control itself and are reached as the OS tab
// control reaches them: through the TCM_ messages (insert, delete, get and set
// an item, the selection, the image list, item rectangles, hit testing), which
// go through WindowProc so that a descendant can watch or change them. The
// Tabs string list is a view of those items.
//
// A change of the selection by the user (a click, the arrow keys, an
// accelerator, Ctrl+Tab on a page control) sends TCN_SELCHANGING and
// TCN_SELCHANGE to the parent as WM_NOTIFY; the parent reflects them back as
// CN_NOTIFY, where the control asks CanChange (OnChanging, which may veto) and
// calls Change (OnChange). Setting TabIndex or ActivePage from code does
// neither.
//
// TPageControl keeps a list of TTabSheet pages. A sheet joins a page control
// through its PageControl property (or by being given the page control as its
// parent); its tab shows while TabVisible is set, and the active page is the
// one shown in the display area.
#pragma once

#include <functional>

#include <memory>
#include <vector>

#include "gfx/ImgList.h"
#include "vcl/Forms.h"

namespace vcl {

// ---------------------------------------------------------------------------
// The tab control's messages, styles and records
// ---------------------------------------------------------------------------
constexpr UINT TCM_FIRST = 0x1300;
constexpr UINT TCM_GETIMAGELIST = TCM_FIRST + 2;
constexpr UINT TCM_SETIMAGELIST = TCM_FIRST + 3;  // LParam: the TCustomImageList*, or 0
constexpr UINT TCM_GETITEMCOUNT = TCM_FIRST + 4;
constexpr UINT TCM_GETITEM = TCM_FIRST + 5;       // WParam: index; LParam: TTCItem*
constexpr UINT TCM_SETITEM = TCM_FIRST + 6;
constexpr UINT TCM_INSERTITEM = TCM_FIRST + 7;    // answers the new index, or -1
constexpr UINT TCM_DELETEITEM = TCM_FIRST + 8;
constexpr UINT TCM_DELETEALLITEMS = TCM_FIRST + 9;
constexpr UINT TCM_GETITEMRECT = TCM_FIRST + 10;  // LParam: TRect*
constexpr UINT TCM_GETCURSEL = TCM_FIRST + 11;
constexpr UINT TCM_SETCURSEL = TCM_FIRST + 12;    // answers the previous selection
constexpr UINT TCM_HITTEST = TCM_FIRST + 13;      // LParam: TTCHitTestInfo*
constexpr UINT TCM_SETITEMEXTRA = TCM_FIRST + 14;
constexpr UINT TCM_ADJUSTRECT = TCM_FIRST + 40;   // WParam: larger (1) or display (0); LParam: TRect*
constexpr UINT TCM_SETITEMSIZE = TCM_FIRST + 41;  // LParam: width (low), height (high)
constexpr UINT TCM_REMOVEIMAGE = TCM_FIRST + 42;
constexpr UINT TCM_SETPADDING = TCM_FIRST + 43;
constexpr UINT TCM_GETROWCOUNT = TCM_FIRST + 44;
constexpr UINT TCM_GETCURFOCUS = TCM_FIRST + 47;
constexpr UINT TCM_SETCURFOCUS = TCM_FIRST + 48;
constexpr UINT TCM_SETMINTABWIDTH = TCM_FIRST + 49;
constexpr UINT TCM_DESELECTALL = TCM_FIRST + 50;
constexpr UINT TCM_HIGHLIGHTITEM = TCM_FIRST + 51;  // WParam: index; LParam: highlight

constexpr UINT TCIF_TEXT = 0x0001;
constexpr UINT TCIF_IMAGE = 0x0002;
constexpr UINT TCIF_RTLREADING = 0x0004;
constexpr UINT TCIF_PARAM = 0x0008;
constexpr UINT TCIF_STATE = 0x0010;
constexpr DWORD TCIS_BUTTONPRESSED = 0x0001;
constexpr DWORD TCIS_HIGHLIGHTED = 0x0002;

constexpr DWORD TCS_SCROLLOPPOSITE = 0x0001;
constexpr DWORD TCS_BOTTOM = 0x0002;
constexpr DWORD TCS_RIGHT = 0x0002;
constexpr DWORD TCS_MULTISELECT = 0x0004;
constexpr DWORD TCS_FLATBUTTONS = 0x0008;
constexpr DWORD TCS_FORCEICONLEFT = 0x0010;
constexpr DWORD TCS_FORCELABELLEFT = 0x0020;
constexpr DWORD TCS_HOTTRACK = 0x0040;
constexpr DWORD TCS_VERTICAL = 0x0080;
constexpr DWORD TCS_TABS = 0x0000;
constexpr DWORD TCS_BUTTONS = 0x0100;
constexpr DWORD TCS_SINGLELINE = 0x0000;
constexpr DWORD TCS_MULTILINE = 0x0200;
constexpr DWORD TCS_RIGHTJUSTIFY = 0x0000;
constexpr DWORD TCS_FIXEDWIDTH = 0x0400;
constexpr DWORD TCS_RAGGEDRIGHT = 0x0800;
constexpr DWORD TCS_FOCUSONBUTTONDOWN = 0x1000;
constexpr DWORD TCS_OWNERDRAWFIXED = 0x2000;
constexpr DWORD TCS_TOOLTIPS = 0x4000;
constexpr DWORD TCS_FOCUSNEVER = 0x8000;

// Notification codes (WM_NOTIFY / CN_NOTIFY).
constexpr Integer TCN_FIRST = -550;
constexpr Integer TCN_KEYDOWN = TCN_FIRST - 0;
constexpr Integer TCN_SELCHANGE = TCN_FIRST - 1;
constexpr Integer TCN_SELCHANGING = TCN_FIRST - 2;  // answer non-zero to refuse

// Hit-test flags of TCM_HITTEST.
constexpr UINT TCHT_NOWHERE = 0x0001;
constexpr UINT TCHT_ONITEMICON = 0x0002;
constexpr UINT TCHT_ONITEMLABEL = 0x0004;
constexpr UINT TCHT_ONITEM = TCHT_ONITEMICON | TCHT_ONITEMLABEL;

struct TTCItem {
  UINT mask = 0;
  DWORD dwState = 0;
  DWORD dwStateMask = 0;
  char* pszText = nullptr;  // TCM_GETITEM copies into it, at most cchTextMax bytes with the NUL
  Integer cchTextMax = 0;
  Integer iImage = -1;
  LPARAM lParam = 0;
};
using PTCItem = TTCItem*;

struct TTCHitTestInfo {
  TPoint pt;   // client coordinates
  UINT flags = 0;
};

// ---------------------------------------------------------------------------
// Types
// ---------------------------------------------------------------------------
enum TTabPosition { tpTop, tpBottom, tpLeft, tpRight };
VCL_DECLARE_ENUM(TTabPosition)
enum TTabStyle { tsTabs, tsButtons, tsFlatButtons };
VCL_DECLARE_ENUM(TTabStyle)

// Where a point lies on a tab or tree control.
enum THitTest {
  htAbove, htBelow, htNowhere, htOnItem, htOnButton, htOnIcon, htOnIndent, htOnLabel, htOnRight,
  htOnStateIcon, htToLeft, htToRight
};
VCL_DECLARE_ENUM(THitTest)
using THitTests = Set<THitTest>;

class TCustomTabControl;
class TTabSheet;
// True when the dialog key M is Ctrl+Tab (GoForward) or Ctrl+Shift+Tab
// while the focus is on Control or inside it: the key that walks a page
// control's pages.
bool IsPageSwitchKey(TWinControl* Control, TMessage& M, bool& GoForward);
// Shows page New of a page control in place of Old, the way every page
// control does: when the focus was inside Old it moves to New (or to the
// control). False, with nothing changed, when the focus cannot leave Old.
// SetActive records New as the active page before its first control is
// selected.
bool SwitchPageFocus(TWinControl* Control, TWinControl* Old, TWinControl* New, const std::function<void()>& SetActive);

class TPageControl;

using TTabChangingEvent = TEvent<void(TObject* Sender, bool& AllowChange)>;
using TDrawTabEvent = TEvent<void(TCustomTabControl* Control, Integer TabIndex, const TRect& Rect, bool Active)>;
using TTabGetImageEvent = TEvent<void(TObject* Sender, Integer TabIndex, Integer& ImageIndex)>;

// ---------------------------------------------------------------------------
// TCustomTabControl
// ---------------------------------------------------------------------------
class TCustomTabControl : public TCustomControl {
  VCL_DECLARE_CLASS(TCustomTabControl, TCustomControl)
 public:
  explicit TCustomTabControl(TComponent* AOwner);
  ~TCustomTabControl() override;

  // Tab at a client point, or -1.
  Integer IndexOfTabAt(Integer X, Integer Y);
  // What lies at a client point: empty outside the control, [htNowhere] off
  // the tabs, else htOnItem with htOnIcon or htOnLabel when over either.
  THitTests GetHitTestInfoAt(Integer X, Integer Y);
  // Client rectangle of a tab; empty for a tab scrolled out of sight.
  TRect TabRect(Integer Index);
  Integer RowCount();
  // Scrolls a single-line strip by Delta tabs (negative: towards the first).
  void ScrollTabs(Integer Delta);
  // The area inside the border where the pages and children go.
  TRect GetDisplayRect();
  TRect DisplayRect() { return GetDisplayRect(); }

  bool GetHotTrack() const { return FHotTrack; }
  void SetHotTrack(bool V);
  TCustomImageList* GetImages() const { return FImages; }
  void SetImages(TCustomImageList* V);
  bool GetMultiLine() const { return FMultiLine; }
  // Off raises EListError while the tabs are on the left or right.
  void SetMultiLine(bool V);
  bool GetMultiSelect() const { return FMultiSelect; }
  void SetMultiSelect(bool V);
  bool GetOwnerDraw() const { return FOwnerDraw; }
  void SetOwnerDraw(bool V);
  bool GetRaggedRight() const { return FRaggedRight; }
  void SetRaggedRight(bool V);
  bool GetScrollOpposite() const { return FScrollOpposite; }
  void SetScrollOpposite(bool V);
  TTabStyle GetStyle() const { return FStyle; }
  // Buttons need the tabs on top (EInvalidOperation otherwise).
  void SetStyle(TTabStyle V);
  SmallInt GetTabHeight() const { return FTabHeight; }
  void SetTabHeight(SmallInt V);  // negative: EInvalidOperation
  SmallInt GetTabWidth() const { return FTabWidth; }
  void SetTabWidth(SmallInt V);
  TTabPosition GetTabPosition() const { return FTabPosition; }
  // Other than tpTop needs the tab style (EInvalidOperation); tpLeft and
  // tpRight turn MultiLine on.
  void SetTabPosition(TTabPosition V);
  TStrings* GetTabs() const { return FTabs.get(); }
  TStrings* Tabs() const { return FTabs.get(); }
  void SetTabs(TStrings* V);
  Integer GetTabIndex();
  Integer TabIndex() { return GetTabIndex(); }
  // Selects a tab without notifications; -1 selects none, other values out
  // of range are ignored.
  void SetTabIndex(Integer V);
  Integer GetTabIndexProp() const { return FCurSel; }

  TNotifyEvent OnChange;
  TTabChangingEvent OnChanging;
  TDrawTabEvent OnDrawTab;
  TTabGetImageEvent OnGetImageIndex;

  VCL_BEGIN_MESSAGE_MAP
    VCL_MESSAGE_HANDLER(TCM_GETIMAGELIST, TCMMessage, TMessage)
    VCL_MESSAGE_HANDLER(TCM_SETIMAGELIST, TCMMessage, TMessage)
    VCL_MESSAGE_HANDLER(TCM_GETITEMCOUNT, TCMMessage, TMessage)
    VCL_MESSAGE_HANDLER(TCM_GETITEM, TCMMessage, TMessage)
    VCL_MESSAGE_HANDLER(TCM_SETITEM, TCMMessage, TMessage)
    VCL_MESSAGE_HANDLER(TCM_INSERTITEM, TCMMessage, TMessage)
    VCL_MESSAGE_HANDLER(TCM_DELETEITEM, TCMMessage, TMessage)
    VCL_MESSAGE_HANDLER(TCM_DELETEALLITEMS, TCMMessage, TMessage)
    VCL_MESSAGE_HANDLER(TCM_GETITEMRECT, TCMMessage, TMessage)
    VCL_MESSAGE_HANDLER(TCM_GETCURSEL, TCMMessage, TMessage)
    VCL_MESSAGE_HANDLER(TCM_SETCURSEL, TCMMessage, TMessage)
    VCL_MESSAGE_HANDLER(TCM_HITTEST, TCMMessage, TMessage)
    VCL_MESSAGE_HANDLER(TCM_ADJUSTRECT, TCMMessage, TMessage)
    VCL_MESSAGE_HANDLER(TCM_SETITEMSIZE, TCMMessage, TMessage)
    VCL_MESSAGE_HANDLER(TCM_GETROWCOUNT, TCMMessage, TMessage)
    VCL_MESSAGE_HANDLER(TCM_GETCURFOCUS, TCMMessage, TMessage)
    VCL_MESSAGE_HANDLER(TCM_SETCURFOCUS, TCMMessage, TMessage)
    VCL_MESSAGE_HANDLER(TCM_HIGHLIGHTITEM, TCMMessage, TMessage)
    VCL_MESSAGE_HANDLER(TCM_DESELECTALL, TCMMessage, TMessage)
    VCL_MESSAGE_HANDLER(CN_NOTIFY, CNNotify, TMessage)
    VCL_MESSAGE_HANDLER(CN_DRAWITEM, CNDrawItem, TMessage)
    VCL_MESSAGE_HANDLER(CM_DIALOGCHAR, CMDialogChar, TMessage)
    VCL_MESSAGE_HANDLER(CM_FONTCHANGED, CMFontChanged, TMessage)
    VCL_MESSAGE_HANDLER(CM_MOUSELEAVE, CMMouseLeave, TMessage)
    VCL_MESSAGE_HANDLER(WM_GETDLGCODE, WMGetDlgCode, TMessage)
    VCL_MESSAGE_HANDLER(WM_SIZE, WMSize, TWMSize)
  VCL_END_MESSAGE_MAP(TCustomControl)

 protected:
  virtual bool CanChange();
  // Whether the tab may be chosen by its accelerator.
  virtual bool CanShowTab(Integer TabIndex) { return true; }
  virtual void Change();
  // Owner drawing of one tab: OnDrawTab, or a plain fill.
  virtual void DrawTab(Integer TabIndex, const TRect& Rect, bool Active);
  // Image of a tab: its index unless OnGetImageIndex says otherwise.
  virtual Integer GetImageIndex(Integer TabIndex);
  void UpdateTabImages();
  // Re-lays out after the tabs changed.
  void TabsChanged();
  void Loaded() override;
  void Notification(TComponent* AComponent, TOperation Operation) override;
  void AdjustClientRect(TRect& Rect) override;
  void CreateParams(TCreateParams& Params) override;
  void Paint() override;
  void MouseDown(TMouseButton Button, TShiftState Shift, Integer X, Integer Y) override;
  void MouseMove(TShiftState Shift, Integer X, Integer Y) override;
  void KeyDown(Word& Key, TShiftState Shift) override;
  void DoEnter() override;
  void DoExit() override;
  // Selects a tab as the user does: TCN_SELCHANGING (which may refuse), the
  // selection, TCN_SELCHANGE. False when refused or unchanged.
  bool UserSelectTab(Integer Index);
  // Scrolls a single-line strip so that the tab shows.
  void MakeTabVisible(Integer Index);
  // The style bits the options stand for (TCS_...).
  DWORD TabStyleBits() const;

  void TCMMessage(TMessage& M);
  void CNNotify(TMessage& M);
  void CNDrawItem(TMessage& M);
  void CMDialogChar(TMessage& M);
  void CMFontChanged(TMessage& M);
  void CMMouseLeave(TMessage& M);
  void WMGetDlgCode(TMessage& M);
  void WMSize(TWMSize& M);

  struct TTabItem {
    String Text;
    Integer Image = -1;
    LPARAM Param = 0;
    DWORD State = 0;
  };
  std::vector<TTabItem> FItems;
  Integer FCurSel = -1;
  Integer FCurFocus = -1;
  Integer FFirstVisible = 0;  // single-line strip scrolled this far
  Integer FHotTab = -1;
  bool FUpdating = false;
  Integer FLoadedTabIndex = -2;

 private:
  friend class TTabStrings;
  // Layout in the strip's own frame (tabs along the top edge, Length wide).
  struct TLayout {
    std::vector<TRect> Tabs;  // canonical rectangles; empty ones are hidden
    std::vector<Integer> RowOf;
    Integer Rows = 0;
    Integer TabHeight = 0;
    Integer Strip = 0;        // thickness of the tab strip
    bool Scrolling = false;   // single line wider than the control
    TRect ScrollButtons;      // canonical rectangle of the two scroll arrows
  };
  TLayout Layout();
  Integer TabTextExtent(Integer Index);
  Integer StripLength() const;
  TRect ToClient(const TRect& Canonical) const;
  TPoint ToCanonical(const TPoint& Client) const;
  bool IsVertical() const { return FTabPosition == tpLeft || FTabPosition == tpRight; }
  void DrawTabFace(TCanvas* C, Integer Index, const TRect& Canonical, bool Selected);
  void DrawTabText(TCanvas* C, Integer Index, const TRect& ClientRect, bool Selected);
  void DrawScrollButtons(TCanvas* C, const TRect& Canonical);
  Integer HitTest(const TPoint& P, UINT& Flags);
  void SendNotify(Integer Code, LRESULT* Result);

  std::unique_ptr<TStrings> FTabs;
  TCustomImageList* FImages = nullptr;
  bool FHotTrack = false;
  bool FMultiLine = false;
  bool FMultiSelect = false;
  bool FOwnerDraw = false;
  bool FRaggedRight = false;
  bool FScrollOpposite = false;
  TTabStyle FStyle = tsTabs;
  SmallInt FTabHeight = 0;
  SmallInt FTabWidth = 0;
  TTabPosition FTabPosition = tpTop;
};

class TTabControl : public TCustomTabControl {
  VCL_DECLARE_CLASS(TTabControl, TCustomTabControl)
 public:
  using TCustomTabControl::TCustomTabControl;
};

// ---------------------------------------------------------------------------
// TTabSheet
// ---------------------------------------------------------------------------
class TTabSheet : public TCustomControl {
  VCL_DECLARE_CLASS(TTabSheet, TCustomControl)
 public:
  explicit TTabSheet(TComponent* AOwner);
  ~TTabSheet() override;

  TPageControl* GetPageControl() const { return FPageControl; }
  TPageControl* PageControl() const { return FPageControl; }
  // Leaves the old page control and joins the new one (at its end).
  void SetPageControl(TPageControl* V);
  // Position among the page control's pages; -1 without one.
  Integer GetPageIndex() const;
  Integer PageIndex() const { return GetPageIndex(); }
  // Out of range raises EListError.
  void SetPageIndex(Integer V);
  // Index of its tab among the showing tabs; -1 when the tab does not show.
  Integer GetTabIndex() const;
  Integer TabIndex() const { return GetTabIndex(); }
  bool GetTabVisible() const { return FTabVisible; }
  void SetTabVisible(bool V);
  bool TabVisible() const { return FTabVisible; }
  Integer GetImageIndex() const { return FImageIndex; }
  void SetImageIndex(Integer V);
  bool GetHighlighted() const { return FHighlighted; }
  void SetHighlighted(bool V);
  // A page control as the parent makes the sheet one of its pages.
  void SetParent(TWinControl* AParent) override;

  TNotifyEvent OnHide;
  TNotifyEvent OnShow;

  VCL_BEGIN_MESSAGE_MAP
    VCL_MESSAGE_HANDLER(CM_TEXTCHANGED, CMTextChanged, TMessage)
    VCL_MESSAGE_HANDLER(CM_SHOWINGCHANGED, CMShowingChanged, TMessage)
  VCL_END_MESSAGE_MAP(TCustomControl)

 protected:
  virtual void DoHide();
  virtual void DoShow();
  void UpdateTabShowing();
  void SetTabShowing(bool V);
  void Paint() override;
  void CMTextChanged(TMessage& M);
  void CMShowingChanged(TMessage& M);

 private:
  friend class TPageControl;
  TPageControl* FPageControl = nullptr;
  Integer FImageIndex = -1;
  bool FTabVisible = true;
  bool FTabShowing = false;
  bool FHighlighted = false;
};

// ---------------------------------------------------------------------------
// TPageControl
// ---------------------------------------------------------------------------
class TPageControl : public TCustomTabControl {
  VCL_DECLARE_CLASS(TPageControl, TCustomTabControl)
 public:
  explicit TPageControl(TComponent* AOwner);
  ~TPageControl() override;

  // The next page after Current (cyclic); with CheckTabVisible only pages
  // whose tab shows. Null without pages or when none qualifies.
  TTabSheet* FindNextPage(TTabSheet* CurPage, bool GoForward, bool CheckTabVisible);
  // Activates the next page as the user does (OnChanging may veto; OnChange).
  void SelectNextPage(bool GoForward, bool CheckTabVisible = true);
  Integer GetPageCount() const { return Integer(FPages.size()); }
  Integer PageCount() const { return GetPageCount(); }
  TTabSheet* GetPage(Integer Index) const;  // out of range: EListError
  TTabSheet* Pages(Integer Index) const { return GetPage(Index); }
  TTabSheet* GetActivePage() const { return FActivePage; }
  TTabSheet* ActivePage() const { return FActivePage; }
  // A page of another page control is ignored; null shows no page.
  void SetActivePage(TTabSheet* Page);
  Integer GetActivePageIndex() const;
  Integer ActivePageIndex() const { return GetActivePageIndex(); }
  // Out of range activates no page.
  void SetActivePageIndex(Integer V);
  void GetChildren(TGetChildProc Proc, TComponent* Root) override;
  void SetChildOrder(TComponent* Child, Integer Order) override;
  // Makes the page holding AControl active.
  void ShowControl(TControl* AControl);

  VCL_BEGIN_MESSAGE_MAP
    VCL_MESSAGE_HANDLER(CM_DIALOGKEY, CMDialogKey, TMessage)
  VCL_END_MESSAGE_MAP(TCustomTabControl)

 protected:
  bool CanShowTab(Integer TabIndex) override;
  void Change() override;
  Integer GetImageIndex(Integer TabIndex) override;
  void Loaded() override;
  void CMDialogKey(TMessage& M);
  void UpdateActivePage();

 private:
  friend class TTabSheet;
  void ChangeActivePage(TTabSheet* Page);
  void InsertPage(TTabSheet* Page);
  void RemovePage(TTabSheet* Page);
  void InsertTab(TTabSheet* Page);
  void DeleteTab(TTabSheet* Page, Integer Index);
  void MoveTab(Integer CurIndex, Integer NewIndex);
  void UpdateTab(TTabSheet* Page);
  std::vector<TTabSheet*> FPages;
  TTabSheet* FActivePage = nullptr;
};

}  // namespace vcl
