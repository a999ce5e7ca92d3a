// The control framework: TControl, TWinControl, TGraphicControl,
// TCustomControl, alignment, focus, keyboard and mouse handling, painting,
// hints and drag and drop.
//
// Writing a control
// - Messages reach a control through WindowProc (replaceable, for
//   subclassing), which by default is WndProc; WndProc does the framework's
//   pre-processing and calls Dispatch. Each class lists the messages it
//   handles in a message map; a message it does not list goes to its base
//   class's map and finally to DefaultHandler:
//
//     class TMyControl : public TCustomControl {
//       VCL_DECLARE_CLASS(TMyControl, TCustomControl)
//       VCL_BEGIN_MESSAGE_MAP
//         VCL_MESSAGE_HANDLER(CM_MOUSEENTER, CMMouseEnter, TMessage)
//         VCL_MESSAGE_HANDLER(WM_GETDLGCODE, WMGetDlgCode, TWMGetDlgCode)
//       VCL_END_MESSAGE_MAP(TCustomControl)
//      ...
//       void CMMouseEnter(TMessage& M) { inherited::Dispatch(M); ... }
//
//   "inherited" in a handler is inherited::Dispatch(Message): the base
//   class's handler for that number, or DefaultHandler.
// - Windowed controls paint in Paint() (TCustomControl) on Canvas(); graphic
//   controls are painted by their parent, in z-order, after it.
// - Notifications from child windows (WM_COMMAND, WM_NOTIFY, WM_xSCROLL from
//   a scroll bar, WM_CTLCOLORxxx, WM_DRAWITEM...) are reflected by the parent
//   to the child as CN_BASE + the message.
#pragma once

#include "Classes.h"
#include "gfx/Graphics.h"
#include "win/Windows.h"

namespace vcl {

class TControl;
class TWinControl;
class TCustomForm;
class TPopupMenu;
class TDragObject;
class TDragDockObject;
class TSizeConstraints;
class TControlActionLink;
class TStream;

// ---------------------------------------------------------------------------
// Enumerations and small types
// ---------------------------------------------------------------------------
enum TAlign { alNone, alTop, alBottom, alLeft, alRight, alClient, alCustom };
VCL_DECLARE_ENUM(TAlign)
using TAlignSet = Set<TAlign>;

enum TAnchorKind { akLeft, akTop, akRight, akBottom };
VCL_DECLARE_ENUM(TAnchorKind)
using TAnchors = Set<TAnchorKind>;
VCL_DECLARE_SET(TAnchors)
extern const TAnchors AnchorAlign[7];

enum TShiftStateItem { ssShift, ssAlt, ssCtrl, ssLeft, ssRight, ssMiddle, ssDouble };
VCL_DECLARE_ENUM(TShiftStateItem)
using TShiftState = Set<TShiftStateItem>;
VCL_DECLARE_SET(TShiftState)

enum TMouseButton { mbLeft, mbRight, mbMiddle };
VCL_DECLARE_ENUM(TMouseButton)

enum TControlStyleItem {
  csAcceptsControls, csCaptureMouse, csDesignInteractive, csClickEvents, csFramed, csSetCaption,
  csOpaque, csDoubleClicks, csFixedWidth, csFixedHeight, csNoDesignVisible, csReplicatable,
  csNoStdEvents, csDisplayDragImage, csReflector, csActionClient, csMenuEvents,
  csNeedsBorderPaint, csParentBackground
};
VCL_DECLARE_ENUM(TControlStyleItem)
using TControlStyle = Set<TControlStyleItem>;

enum TControlStateItem {
  csLButtonDown, csClicked, csPalette, csReadingState, csAlignmentNeeded, csFocusing, csCreating,
  csPaintCopy, csCustomPaint, csDestroyingHandle, csDocking
};
VCL_DECLARE_ENUM(TControlStateItem)
using TControlState = Set<TControlStateItem>;

enum TDragMode { dmManual, dmAutomatic };
VCL_DECLARE_ENUM(TDragMode)
enum TDragState { dsDragEnter, dsDragLeave, dsDragMove };
VCL_DECLARE_ENUM(TDragState)
enum TDragKind { dkDrag, dkDock };
VCL_DECLARE_ENUM(TDragKind)
enum THelpType { htKeyword, htContext };
VCL_DECLARE_ENUM(THelpType)
enum TDragMessage { dmDragEnter, dmDragLeave, dmDragMove, dmDragDrop, dmDragCancel, dmFindTarget };
enum TDockOrientation { doNoOrient, doHorizontal, doVertical };
VCL_DECLARE_ENUM(TDockOrientation)

enum TBiDiMode { bdLeftToRight, bdRightToLeft, bdRightToLeftNoAlign, bdRightToLeftReadingOnly };
VCL_DECLARE_ENUM(TBiDiMode)

enum TBevelCut { bvNone, bvLowered, bvRaised, bvSpace };
VCL_DECLARE_ENUM(TBevelCut)
enum TBevelEdge { beLeft, beTop, beRight, beBottom };
VCL_DECLARE_ENUM(TBevelEdge)
using TBevelEdges = Set<TBevelEdge>;
VCL_DECLARE_SET(TBevelEdges)
enum TBevelKind { bkNone, bkTile, bkSoft, bkFlat };
VCL_DECLARE_ENUM(TBevelKind)
using TBevelWidth = Integer;
using TBorderWidth = Integer;

using TCaption = String;
using TTabOrder = SmallInt;
using TModalResult = Integer;
constexpr TModalResult mrNone = 0, mrOk = IDOK, mrCancel = IDCANCEL, mrAbort = IDABORT,
                       mrRetry = IDRETRY, mrIgnore = IDIGNORE, mrYes = IDYES, mrNo = IDNO,
                       mrAll = mrNo + 1, mrNoToAll = mrAll + 1, mrYesToAll = mrNoToAll + 1;

using TCursor = SmallInt;
constexpr TCursor crDefault = 0, crNone = -1, crArrow = -2, crCross = -3, crIBeam = -4,
                  crSizeNESW = -6, crSizeNS = -7, crSizeNWSE = -8, crSizeWE = -9,
                  crUpArrow = -10, crHourGlass = -11, crDrag = -12, crNoDrop = -13,
                  crHSplit = -14, crVSplit = -15, crMultiDrag = -16, crSQLWait = -17, crNo = -18,
                  crAppStart = -19, crHelp = -20, crHandPoint = -21, crSizeAll = -22,
                  crSize = crSizeAll;
// Text shown by a control (its own type, so inspectors can edit it apart
// from other strings).
PTypeInfo TypeInfoCaption();
PTypeInfo TypeInfoCursor();

using TShortCut = Word;
constexpr TShortCut scShift = 0x2000, scCtrl = 0x4000, scAlt = 0x8000, scNone = 0;

// ---------------------------------------------------------------------------
// Events
// ---------------------------------------------------------------------------
using TMouseEvent = TEvent<void(TObject* Sender, TMouseButton Button, TShiftState Shift, Integer X, Integer Y)>;
using TMouseMoveEvent = TEvent<void(TObject* Sender, TShiftState Shift, Integer X, Integer Y)>;
using TKeyEvent = TEvent<void(TObject* Sender, Word& Key, TShiftState Shift)>;
// One typed character, whole: Key is its Unicode code point; a handler may
// put any other character in its place, or #0 to cancel it.
using TKeyPressEvent = TEvent<void(TObject* Sender, char32_t& Key)>;
using TMouseWheelEvent = TEvent<void(TObject* Sender, TShiftState Shift, Integer WheelDelta, TPoint MousePos, bool& Handled)>;
using TMouseWheelUpDownEvent = TEvent<void(TObject* Sender, TShiftState Shift, TPoint MousePos, bool& Handled)>;
using TDragOverEvent = TEvent<void(TObject* Sender, TObject* Source, Integer X, Integer Y, TDragState State, bool& Accept)>;
using TDragDropEvent = TEvent<void(TObject* Sender, TObject* Source, Integer X, Integer Y)>;
using TStartDragEvent = TEvent<void(TObject* Sender, TDragObject*& DragObject)>;
using TEndDragEvent = TEvent<void(TObject* Sender, TObject* Target, Integer X, Integer Y)>;
using TCanResizeEvent = TEvent<void(TObject* Sender, Integer& NewWidth, Integer& NewHeight, bool& Resize)>;
using TConstrainedResizeEvent = TEvent<void(TObject* Sender, Integer& MinWidth, Integer& MinHeight, Integer& MaxWidth, Integer& MaxHeight)>;
using TContextPopupEvent = TEvent<void(TObject* Sender, TPoint MousePos, bool& Handled)>;
using TAlignInsertBeforeEvent = TEvent<bool(TWinControl* Sender, TControl* C1, TControl* C2)>;
using TAlignPositionEvent = TEvent<void(TWinControl* Sender, TControl* Control, Integer& NewLeft, Integer& NewTop,
                                        Integer& NewWidth, Integer& NewHeight, TRect& AlignRect)>;
using TWndMethod = TEvent<void(TMessage& Message)>;
using TStartDockEvent = TEvent<void(TObject* Sender, TDragDockObject*& DragObject)>;
using TDockOverEvent = TEvent<void(TObject* Sender, TDragDockObject* Source, Integer X, Integer Y, TDragState State,
                                   bool& Accept)>;
using TDockDropEvent = TEvent<void(TObject* Sender, TDragDockObject* Source, Integer X, Integer Y)>;
using TGetSiteInfoEvent = TEvent<void(TObject* Sender, TControl* DockClient, TRect& InfluenceRect, TPoint MousePos,
                                      bool& CanDock)>;
using TUnDockEvent = TEvent<void(TObject* Sender, TControl* Client, TWinControl* NewTarget, bool& Allow)>;

// ---------------------------------------------------------------------------
// Message maps
// ---------------------------------------------------------------------------
#define VCL_BEGIN_MESSAGE_MAP                        \
 public:                                             \
  void Dispatch(::vcl::TMessage& Message) override { \
    switch (Message.Msg) {
#define VCL_MESSAGE_HANDLER(Msg_, Method_, Record_) \
  case Msg_:                                        \
    Method_(::vcl::MsgAs<Record_>(Message));        \
    return;
#define VCL_END_MESSAGE_MAP(Base_) \
  default:                         \
    break;                         \
    }                              \
    Base_::Dispatch(Message);      \
  }                                \
                                   \
 private:

// ---------------------------------------------------------------------------
// Helpers
// ---------------------------------------------------------------------------
// Shift state from the key data of a key message (Alt from its bit 29) and
// the key state of Shift and Ctrl.
TShiftState KeyDataToShiftState(Integer KeyData);
// Shift state from the MK_ flags of a mouse message.
TShiftState KeysToShiftState(Word Keys);
TShiftState KeyboardStateToShiftState(const Byte* KeyboardState);
TShiftState KeyboardStateToShiftState();
// Typed text arrives one WM_CHAR per UTF-8 byte. Collects the bytes of one
// character in Pending: true, with Typed the whole character, once it is
// complete (at once for an ASCII key); false while more bytes are to come.
// A lead byte starts a new character, an ASCII key drops an unfinished one,
// and a continuation byte with no lead before it is dropped.
bool TakeTypedChar(String& Pending, Char Key, String& Typed);
// The code point of the one character Typed holds as UTF-8 (as TakeTypedChar
// hands it out); 0 when Typed is not exactly one valid character.
char32_t TypedCharCode(const String& Typed);
// The UTF-8 bytes of code point Key; EInvalidOperation when Key is not a
// character (a surrogate, or past U+10FFFF).
String TypedCharText(char32_t Key);
// Accelerator test: Caption has "&" before the letter VK (case-insensitive).
bool IsAccel(Word VK, const String& Str);
TShortCut ShortCut(Word Key, TShiftState Shift);
void ShortCutToKey(TShortCut ShortCut, Word& Key, TShiftState& Shift);
String ShortCutToText(TShortCut ShortCut);
TShortCut TextToShortCut(const String& Text);

// The control that owns a window handle, or null.
TWinControl* FindControl(HWND Handle);
// The deepest control at a screen point: the window there, or the graphic
// child at the point.
TControl* FindDragTarget(const TPoint& Pos, bool AllowDisabled);
TWinControl* FindVCLWindow(const TPoint& Pos);
// The form a control is on (the nearest TCustomForm parent), or null.
TCustomForm* GetParentForm(TControl* Control, bool TopForm = true);
// As GetParentForm, raising EInvalidOperation when there is none.
TCustomForm* ValidParentForm(TControl* Control, bool TopForm = true);
TControl* GetCaptureControl();
void SetCaptureControl(TControl* Control);
// Sends CM_CANCELMODE to the focused form's active control.
void SendCancelMode(TControl* Sender);

// Hooks the forms layer installs (the control layer does not know forms).
struct TControlHooks {
  // Called with the exception current when a window procedure raised.
  void (*HandleException)(TObject* Sender) = nullptr;
  // Hint processing of mouse messages.
  void (*HintMouseMessage)(TControl* Control, TMessage& Message) = nullptr;
  // A control is being destroyed.
  void (*ControlDestroyed)(TControl* Control) = nullptr;
  // Shows a popup menu at a screen point; true when it did.
  bool (*PopupMenu)(TPopupMenu* Menu, TControl* Sender, const TPoint& Screen) = nullptr;
  // The popup menu handles a shortcut.
  bool (*PopupMenuShortCut)(TPopupMenu* Menu, TWMKey& Message) = nullptr;
};
TControlHooks& ControlHooks();

// WM_PRINTCLIENT: every windowed control's handling of it goes through one
// process-wide handler, which a library may replace to repair how controls
// print themselves. The handler gets the control, the message and the
// default handling (Inherited), which paints the client area into the DC in
// WParam; it may call Inherited or not. Returns the previous handler; null
// restores the default (which simply calls Inherited).
using TPrintClientHandler = void (*)(TWinControl* Control, TMessage& Message,
                                     void (*Inherited)(TWinControl*, TMessage&));
TPrintClientHandler SetPrintClientHandler(TPrintClientHandler Handler);

// ---------------------------------------------------------------------------
// TSizeConstraints
// ---------------------------------------------------------------------------
class TSizeConstraints : public TPersistent {
  VCL_DECLARE_CLASS(TSizeConstraints, TPersistent)
 public:
  explicit TSizeConstraints(TControl* Control);
  void Assign(TPersistent* Source) override;
  Integer GetMaxHeight() const { return FMaxHeight; }
  Integer GetMaxWidth() const { return FMaxWidth; }
  Integer GetMinHeight() const { return FMinHeight; }
  Integer GetMinWidth() const { return FMinWidth; }
  // Negative values raise EInvalidOperation; a maximum below the minimum
  // raises the minimum to it (and the other way round).
  void SetMaxHeight(Integer V);
  void SetMaxWidth(Integer V);
  void SetMinHeight(Integer V);
  void SetMinWidth(Integer V);
  TControl* Control() const { return FControl; }
  TNotifyEvent OnChange;

 protected:
  TPersistent* GetOwner() const override;
  virtual void Change();

 private:
  TControl* FControl;
  Integer FMaxHeight = 0, FMaxWidth = 0, FMinHeight = 0, FMinWidth = 0;
};

// ---------------------------------------------------------------------------
// Drag objects
// ---------------------------------------------------------------------------
class TDragObject : public TObject {
  VCL_DECLARE_CLASS(TDragObject, TObject)
 public:
  ~TDragObject() override = default;
  TObject* DragTarget = nullptr;
  TPoint DragPos;
  TPoint DragTargetPos;
  bool Dropped = false;
  bool Cancelling = false;
  bool AlwaysShowDragImages = false;
  virtual TCursor GetDragCursor(bool Accepted, Integer X, Integer Y);
  virtual void Finished(TObject* Target, Integer X, Integer Y, bool Accepted) {}
  // The object the target sees as Source: the dragged control for control
  // drags, the drag object itself otherwise.
  virtual TObject* Source() { return this; }
};

class TBaseDragControlObject : public TDragObject {
  VCL_DECLARE_CLASS(TBaseDragControlObject, TDragObject)
 public:
  explicit TBaseDragControlObject(TControl* AControl) : FControl(AControl) {}
  TControl* Control() const { return FControl; }
  void SetControl(TControl* Value) { FControl = Value; }
  TObject* Source() override;

 protected:
  TControl* FControl;
};

class TDragControlObject : public TBaseDragControlObject {
  VCL_DECLARE_CLASS(TDragControlObject, TBaseDragControlObject)
 public:
  using TBaseDragControlObject::TBaseDragControlObject;
  TCursor GetDragCursor(bool Accepted, Integer X, Integer Y) override;
};

// The drag object of a dock drag: where the control would land (DockRect,
// screen coordinates), on which side (DropAlign) of which docked control
// (DropOnControl), or that it would float.
class TDragDockObject : public TBaseDragControlObject {
  VCL_DECLARE_CLASS(TDragDockObject, TBaseDragControlObject)
 public:
  explicit TDragDockObject(TControl* AControl);
  ~TDragDockObject() override;
  TCursor GetDragCursor(bool Accepted, Integer X, Integer Y) override;
  // Dock sites see the drag object itself.
  TObject* Source() override { return this; }
  // Moves DockRect so that it keeps the control's grip point under DragPos.
  virtual void AdjustDockRect(const TRect& ARect);
  // Shows / hides the dock rectangle feedback (a frame of FrameWidth pixels).
  virtual void DrawDragDockImage();
  virtual void EraseDragDockImage();
  TBrush* Brush() const { return FBrush.get(); }
  void SetBrush(TBrush* Value);
  TRect DockRect;
  TAlign DropAlign = alNone;
  TControl* DropOnControl = nullptr;
  bool Floating = false;
  Integer FrameWidth = 4;
  // Whether the last feedback frame is still to be erased.
  bool EraseDockRect = false;
  // Where the control was gripped, as fractions of its width and height:
  // a floating dock rectangle keeps that point under the mouse.
  double MouseDeltaX = 0, MouseDeltaY = 0;
  // Screen rectangle the feedback frame shows now (empty when hidden).
  TRect ShownDockRect() const { return FShownRect; }

 private:
  std::unique_ptr<TBrush> FBrush;
  TRect FShownRect;
};

// What a dock site uses to lay out its dock clients. The platform calls it:
// InsertControl when a control docks, RemoveControl when one leaves (or goes
// away), ResetBounds when the site is realigned or resized, PaintSite after
// the site painted, PositionDockRect while a control is dragged over the
// site, SetReplacingControl around a control that takes another's place,
// and BeginUpdate/EndUpdate around batches. Sites hold their manager as a
// counted reference.
class IDockManager : public IInterface {
 public:
  static const TGUID IID;
  virtual void BeginUpdate() = 0;
  virtual void EndUpdate() = 0;
  virtual void GetControlBounds(TControl* Control, TRect& CtlBounds) = 0;
  virtual void InsertControl(TControl* Control, TAlign InsertAt, TControl* DropCtl) = 0;
  virtual void LoadFromStream(TStream* Stream) = 0;
  virtual void PaintSite(HDC DC) = 0;
  virtual void PositionDockRect(TControl* Client, TControl* DropCtl, TAlign DropAlign, TRect& DockRect) = 0;
  virtual void RemoveControl(TControl* Control) = 0;
  virtual void ResetBounds(bool Force) = 0;
  virtual void SaveToStream(TStream* Stream) = 0;
  virtual void SetReplacingControl(TControl* Control) = 0;

 protected:
  ~IDockManager() = default;
};

// Record of CM_DRAG's LParam.
struct TDragRec {
  TPoint Pos;
  TDragObject* Source = nullptr;
  TObject* Target = nullptr;
  bool Docking = false;
};

// ---------------------------------------------------------------------------
// TControl
// ---------------------------------------------------------------------------
class TControl : public TComponent {
  VCL_DECLARE_CLASS(TControl, TComponent)
 public:
  explicit TControl(TComponent* AOwner);
  ~TControl() override;

  // Messages
  LRESULT Perform(UINT Msg, WPARAM WParam = 0, LPARAM LParam = 0);
  TWndMethod WindowProc;
  virtual void WndProc(TMessage& Message);
  virtual void Dispatch(TMessage& Message);
  virtual void DefaultHandler(TMessage& Message);

  // Geometry
  Integer GetLeft() const { return FLeft; }
  Integer GetTop() const { return FTop; }
  Integer GetWidth() const { return FWidth; }
  Integer GetHeight() const { return FHeight; }
  void SetLeft(Integer V);
  void SetTop(Integer V);
  void SetWidth(Integer V);
  void SetHeight(Integer V);
  Integer Left() const { return FLeft; }
  Integer Top() const { return FTop; }
  Integer Width() const { return FWidth; }
  Integer Height() const { return FHeight; }
  virtual void SetBounds(Integer ALeft, Integer ATop, Integer AWidth, Integer AHeight);
  TRect BoundsRect() const { return Bounds(FLeft, FTop, FWidth, FHeight); }
  void SetBoundsRect(const TRect& R) { SetBounds(R.Left, R.Top, R.Width(), R.Height()); }
  virtual TRect GetClientRect();
  TRect ClientRect() { return GetClientRect(); }
  Integer ClientWidth() { return GetClientRect().Right; }
  Integer ClientHeight() { return GetClientRect().Bottom; }
  void SetClientWidth(Integer V);
  void SetClientHeight(Integer V);
  Integer GetClientWidth() const { return const_cast<TControl*>(this)->ClientWidth(); }
  Integer GetClientHeight() const { return const_cast<TControl*>(this)->ClientHeight(); }
  virtual TPoint ClientOrigin();
  TPoint ClientToScreen(const TPoint& P);
  TPoint ScreenToClient(const TPoint& P);
  TAlign GetAlign() const { return FAlign; }
  void SetAlign(TAlign V);
  TAlign Align() const { return FAlign; }
  TAnchors GetAnchors() const { return FAnchors; }
  void SetAnchors(TAnchors V);
  TAnchors Anchors() const { return FAnchors; }
  TSizeConstraints* Constraints() const { return FConstraints.get(); }
  void SetConstraints(TSizeConstraints* V) { FConstraints->Assign(V); }
  bool GetAutoSize() const { return FAutoSize; }
  virtual void SetAutoSize(bool V);
  bool AutoSize() const { return FAutoSize; }
  // Records the anchor distances from the current bounds.
  void UpdateAnchorRules();

  // State
  TWinControl* GetParent() const { return FParent; }
  TWinControl* Parent() const { return FParent; }
  virtual void SetParent(TWinControl* AParent);
  bool GetVisible() const { return FVisible; }
  void SetVisible(bool V);
  bool Visible() const { return FVisible; }
  void Show();
  void Hide();
  virtual bool GetEnabled() const { return FEnabled; }
  virtual void SetEnabled(bool V);
  bool Enabled() const { return GetEnabled(); }
  TColor GetColor() const { return FColor; }
  void SetColor(TColor V);
  TColor Color() const { return FColor; }
  bool GetParentColor() const { return FParentColor; }
  void SetParentColor(bool V);
  TFont* GetFont() const { return FFont.get(); }
  void SetFont(TFont* V);
  TFont* Font() const { return FFont.get(); }
  bool GetParentFont() const { return FParentFont; }
  void SetParentFont(bool V);
  String GetText();
  void SetText(const String& V);
  String Caption() { return GetText(); }
  String GetCaptionProp() const { return const_cast<TControl*>(this)->GetText(); }
  bool GetEnabledProp() const { return FEnabled; }
  bool IsColorStored() const;
  bool IsFontStored() const;
  bool IsShowHintStored() const;
  bool IsHelpTypeStored() const;
  void SetCaption(const String& V) { SetText(V); }
  String Text() { return GetText(); }
  Integer GetTextLen();
  String GetHint() const { return FHint; }
  void SetHint(const String& V) { FHint = V; }
  String Hint() const { return FHint; }
  bool GetShowHint() const { return FShowHint; }
  void SetShowHint(bool V);
  bool ShowHint() const { return FShowHint; }
  bool GetParentShowHint() const { return FParentShowHint; }
  void SetParentShowHint(bool V);
  TCursor GetCursor() const { return FCursor; }
  void SetCursor(TCursor V);
  TPopupMenu* GetPopupMenu() const { return FPopupMenu; }
  void SetPopupMenu(TPopupMenu* V);
  TBiDiMode GetBiDiMode() const { return FBiDiMode; }
  void SetBiDiMode(TBiDiMode V);
  bool GetParentBiDiMode() const { return FParentBiDiMode; }
  void SetParentBiDiMode(bool V);
  bool UseRightToLeftAlignment() const;
  bool UseRightToLeftReading() const;
  bool UseRightToLeftScrollBar() const;
  // DT_RIGHT / DT_RTLREADING as the bidi mode asks.
  Cardinal DrawTextBiDiModeFlags(Cardinal Flags) const;
  Cardinal DrawTextBiDiModeFlagsReadingOnly() const;
  // Help: a context number or a keyword; setting one (non-empty) makes
  // HelpType name it.
  Integer GetHelpContext() const { return FHelpContext; }
  void SetHelpContext(Integer V);
  String GetHelpKeyword() const { return FHelpKeyword; }
  void SetHelpKeyword(const String& V);
  THelpType GetHelpType() const { return FHelpType; }
  void SetHelpType(THelpType V) { FHelpType = V; }
  TControlStyle ControlStyle;
  TControlState ControlState;
  TDragMode GetDragMode() const { return FDragMode; }
  void SetDragMode(TDragMode V) { FDragMode = V; }
  TDragKind GetDragKind() const { return FDragKind; }
  void SetDragKind(TDragKind V) { FDragKind = V; }
  TCursor GetDragCursor() const { return FDragCursor; }
  void SetDragCursor(TCursor V) { FDragCursor = V; }
  // Visible here and on every parent up to a form or a parented window.
  virtual bool IsShowing();
  // The action linked to the control: the actions layer drives it.
  TBasicAction* GetAction() const { return FAction; }
  void SetAction(TBasicAction* V);
  bool IsControl = false;

  // Painting
  virtual void Invalidate();
  virtual void Update();
  virtual void Repaint();
  void Refresh() { Repaint(); }
  void BringToFront();
  void SendToBack();
  void SetZOrder(bool TopMost);
  // Draws the control into DC with its top-left at X,Y.
  virtual void PaintToDC(HDC DC, Integer X, Integer Y);
  bool HasParent() const override { return true; }
  TComponent* GetParentComponent() const override;
  void SetParentComponent(TComponent* Value) override;

  // Mouse and keyboard
  bool GetMouseCapture();
  void SetMouseCapture(bool V);
  bool MouseInClient = false;

  // Drag and drop
  void BeginDrag(bool Immediate, Integer Threshold = -1);
  void EndDrag(bool Drop);
  bool Dragging() const;
  virtual void DragDrop(TObject* Source, Integer X, Integer Y);
  // Ends a drag of this control (called by the drag machinery).
  void DoEndDragFor(TObject* Target, Integer X, Integer Y);
  // Ends a dock drag of this control (called by the drag machinery).
  void DoEndDockFor(TObject* Target, Integer X, Integer Y) { DoEndDock(Target, X, Y); }
  // Idle-time hook of the actions layer: refreshes the linked action.
  virtual void InitiateAction();
  // The link to Action (null without an action).
  TControlActionLink* ActionLink() const { return FActionLink.get(); }
  // Runs Action for a target: true when the action handles this control.
  bool ExecuteAction(TBasicAction* Action) override;
  bool UpdateAction(TBasicAction* Action) override;

  // Docking
  // Docks the control into NewDockSite (null floats it), on the ControlSide
  // of DropControl (a dock client of the site) or, without one, of the site.
  // False when the current site refused to let it go.
  bool ManualDock(TWinControl* NewDockSite, TControl* DropControl = nullptr, TAlign ControlSide = alNone);
  // Floats the control at a screen rectangle: a form moves there itself,
  // other controls get a floating dock site of FloatingDockSiteClass.
  bool ManualFloat(const TRect& ScreenPos);
  // Moves the control into NewDockSite at ARect (the site's client
  // coordinates; screen coordinates when NewDockSite is null, which floats
  // it), keeping the dock client lists in step.
  void Dock(TWinControl* NewDockSite, const TRect& ARect);
  // The nearest side of the control to a client point.
  virtual TAlign GetDockEdge(const TPoint& MousePos);
  TWinControl* HostDockSite() const { return FHostDockSite; }
  TWinControl* GetHostDockSite() const { return FHostDockSite; }
  void SetHostDockSite(TWinControl* Value);
  // Not docked anywhere: a form on its own, or a control alone in a
  // floating dock site.
  bool Floating() const;
  bool GetFloating() const { return Floating(); }
  // The class of the form a floating control is put on; a form floats as
  // itself.
  TClass GetFloatingDockSiteClass() const;
  void SetFloatingDockSiteClass(TClass Value) { FFloatingDockSiteClass = Value; }
  TDockOrientation DockOrientation = doNoOrient;
  Integer GetLRDockWidth() const { return FLRDockWidth > 0 ? FLRDockWidth : GetUndockWidth(); }
  void SetLRDockWidth(Integer V) { FLRDockWidth = V; }
  Integer GetTBDockHeight() const { return FTBDockHeight > 0 ? FTBDockHeight : GetUndockHeight(); }
  void SetTBDockHeight(Integer V) { FTBDockHeight = V; }
  Integer GetUndockWidth() const { return FUndockWidth > 0 ? FUndockWidth : FWidth; }
  void SetUndockWidth(Integer V) { FUndockWidth = V; }
  Integer GetUndockHeight() const { return FUndockHeight > 0 ? FUndockHeight : FHeight; }
  void SetUndockHeight(Integer V) { FUndockHeight = V; }
  Integer LRDockWidth() const { return GetLRDockWidth(); }
  Integer TBDockHeight() const { return GetTBDockHeight(); }
  Integer UndockWidth() const { return GetUndockWidth(); }
  Integer UndockHeight() const { return GetUndockHeight(); }
  TStartDockEvent OnStartDock;
  TEndDragEvent OnEndDock;

  // Events
  TNotifyEvent OnClick;
  TNotifyEvent OnDblClick;
  TMouseEvent OnMouseDown;
  TMouseEvent OnMouseUp;
  TMouseMoveEvent OnMouseMove;
  TMouseWheelEvent OnMouseWheel;
  TMouseWheelUpDownEvent OnMouseWheelUp;
  TMouseWheelUpDownEvent OnMouseWheelDown;
  TNotifyEvent OnMouseEnter;
  TNotifyEvent OnMouseLeave;
  TNotifyEvent OnResize;
  TCanResizeEvent OnCanResize;
  TConstrainedResizeEvent OnConstrainedResize;
  TContextPopupEvent OnContextPopup;
  TDragOverEvent OnDragOver;
  TDragDropEvent OnDragDrop;
  TStartDragEvent OnStartDrag;
  TEndDragEvent OnEndDrag;

  // Overridable behaviour
  virtual void Click();
  virtual void DblClick();
  virtual void Resize();
  void Loaded() override;
  void SetName(const String& Value) override;

 protected:
  void Notification(TComponent* AComponent, TOperation Operation) override;
  virtual void MouseDown(TMouseButton Button, TShiftState Shift, Integer X, Integer Y);
  virtual void MouseMove(TShiftState Shift, Integer X, Integer Y);
  virtual void MouseUp(TMouseButton Button, TShiftState Shift, Integer X, Integer Y);
  virtual bool DoMouseWheel(TShiftState Shift, Integer WheelDelta, TPoint MousePos);
  virtual bool DoMouseWheelDown(TShiftState Shift, TPoint MousePos);
  virtual bool DoMouseWheelUp(TShiftState Shift, TPoint MousePos);
  virtual void DoContextPopup(TPoint MousePos, bool& Handled);
  virtual void DoStartDrag(TDragObject*& DragObject);
  virtual void DoEndDrag(TObject* Target, Integer X, Integer Y);
  virtual void DragOver(TObject* Source, Integer X, Integer Y, TDragState State, bool& Accept);
  virtual bool CanResize(Integer& NewWidth, Integer& NewHeight);
  virtual bool CanAutoSize(Integer& NewWidth, Integer& NewHeight);
  virtual void ConstrainedResize(Integer& MinWidth, Integer& MinHeight, Integer& MaxWidth, Integer& MaxHeight);
  // Applies constraints, CanResize and auto-size; false refuses the change.
  bool CheckNewSize(Integer& NewWidth, Integer& NewHeight);
  virtual void DoConstraintsChange(TObject* Sender);
  virtual void AdjustSize();
  void DoAutoSizeNow();
  virtual void RequestAlign();
  virtual void ChangeScale(Integer M, Integer D);
  virtual void FontChanged(TObject* Sender);
  // Copies the action's state into the control (where the control still
  // has its default, with CheckDefaults).
  virtual void ActionChange(TObject* Sender, bool CheckDefaults);
  // The link the control makes when it gets an action.
  virtual TControlActionLink* CreateActionLink();
  // Docking steps, in the order a dock drag uses them.
  virtual void DoStartDock(TDragObject*& DragObject);
  virtual void DoEndDock(TObject* Target, Integer X, Integer Y);
  // The control moves to NewDockSite; ARect may be adjusted.
  virtual void DoDock(TWinControl* NewDockSite, TRect& ARect);
  // A floating site for the control at a screen rectangle (owned by the
  // caller until the control is docked in it), or null.
  virtual TWinControl* CreateFloatingDockSite(const TRect& Bounds);
  void CMFloat(TMessage& M);
  virtual TPopupMenu* GetPopupMenuForContext() { return FPopupMenu; }
  // Invalidates the control's rectangle on its parent.
  void InvalidateControl(bool IsVisible, bool IsOpaque);
  virtual void VisibleChanging() {}
  virtual void SendCancelModeTo() {}

  // Message handlers
  void WMLButtonDown(TWMMouse& M);
  void WMLButtonDblClk(TWMMouse& M);
  void WMLButtonUp(TWMMouse& M);
  void WMRButtonDown(TWMMouse& M);
  void WMRButtonDblClk(TWMMouse& M);
  void WMRButtonUp(TWMMouse& M);
  void WMMButtonDown(TWMMouse& M);
  void WMMButtonDblClk(TWMMouse& M);
  void WMMButtonUp(TWMMouse& M);
  void WMMouseMove(TWMMouse& M);
  void WMCancelMode(TMessage& M);
  void WMWindowPosChanged(TMessage& M);
  void WMContextMenu(TWMContextMenu& M);
  void CMVisibleChanged(TMessage& M);
  void CMEnabledChanged(TMessage& M);
  void CMFontChanged(TMessage& M);
  void CMColorChanged(TMessage& M);
  void CMParentFontChanged(TMessage& M);
  void CMParentColorChanged(TMessage& M);
  void CMParentShowHintChanged(TMessage& M);
  void CMParentBiDiModeChanged(TMessage& M);
  void CMHitTest(TMessage& M);
  void CMMouseEnter(TMessage& M);
  void CMMouseLeave(TMessage& M);
  void CMMouseWheel(TCMMouseWheel& M);
  void CMHintShow(TMessage& M);
  void CMDrag(TCMDrag& M);

  TWinControl* FParent = nullptr;
  Integer FLeft = 0, FTop = 0, FWidth = 0, FHeight = 0;
  TAlign FAlign = alNone;
  TAnchors FAnchors{akLeft, akTop};
  TPoint FAnchorRules;
  TPoint FOriginalParentSize;
  bool FAnchorMove = false;
  std::unique_ptr<TSizeConstraints> FConstraints;
  bool FAutoSize = false;
  bool FVisible = true;
  bool FEnabled = true;
  TColor FColor = clWindow;
  bool FParentColor = true;
  std::unique_ptr<TFont> FFont;
  bool FParentFont = true;
  String FText;
  String FHint;
  bool FShowHint = false;
  bool FParentShowHint = true;
  TCursor FCursor = crDefault;
  TPopupMenu* FPopupMenu = nullptr;
  TBiDiMode FBiDiMode = bdLeftToRight;
  bool FParentBiDiMode = true;
  Integer FHelpContext = 0;
  String FHelpKeyword;
  THelpType FHelpType = htContext;
  TDragMode FDragMode = dmManual;
  TDragKind FDragKind = dkDrag;
  TCursor FDragCursor = crDrag;
  TBasicAction* FAction = nullptr;
  std::unique_ptr<TControlActionLink> FActionLink;
  TWinControl* FHostDockSite = nullptr;
  TClass FFloatingDockSiteClass = nullptr;
  Integer FLRDockWidth = 0, FTBDockHeight = 0, FUndockWidth = 0, FUndockHeight = 0;

  friend class TWinControl;
  friend void ControlActionChange(TControl*, bool);
  friend bool ExecuteControlAction(TControl*);
  friend class TSizeConstraints;
  friend class TCustomForm;
  friend void SetCaptureControl(TControl*);
};
using TControlClass = TClass;

// ---------------------------------------------------------------------------
// TWinControl
// ---------------------------------------------------------------------------
struct TCreateParams {
  String Caption;
  DWORD Style = 0;
  DWORD ExStyle = 0;
  Integer X = 0, Y = 0, Width = 0, Height = 0;
  HWND WndParent = 0;
  void* Param = nullptr;
  TWndClass WindowClass;
  String WinClassName;
};

class TWinControl : public TControl {
  VCL_DECLARE_CLASS(TWinControl, TControl)
 public:
  explicit TWinControl(TComponent* AOwner);
  ~TWinControl() override;
  // A control placed in a foreign window.
  static TWinControl* CreateParented(TClass Cls, HWND ParentWindow);

  // Window handle
  HWND GetHandle();
  HWND Handle() { return GetHandle(); }
  bool HandleAllocated() const { return FHandle != 0; }
  void HandleNeeded();
  HWND WindowHandle() const { return FHandle; }
  void SetParent(TWinControl* AParent) override;
  void Loaded() override;
  HWND GetParentWindow() const { return FParentWindow; }
  void SetParentWindow(HWND V);
  void RecreateWnd();
  void DestroyHandle();
  void WndProc(TMessage& Message) override;
  void DefaultHandler(TMessage& Message) override;
  // The window class's own procedure: what DefaultHandler passes messages to.
  void DefWndProc(TMessage& Message);

  // Children
  Integer ControlCount() const { return Integer(FControls.size() + FWinControls.size()); }
  TControl* Controls(Integer Index) const;
  void InsertControl(TControl* AControl);
  void RemoveControl(TControl* AControl);
  bool ContainsControl(TControl* Control) const;
  TControl* ControlAtPos(const TPoint& Pos, bool AllowDisabled, bool AllowWinControls = false);
  // Sends the message to every child until one answers non-zero.
  void Broadcast(TMessage& Message);
  void NotifyControls(UINT Msg);
  void GetChildren(TGetChildProc Proc, TComponent* Root) override;
  void SetChildOrder(TComponent* Child, Integer Order) override;

  // Alignment
  void DisableAlign();
  void EnableAlign();
  bool AlignDisabled() const { return FAlignLevel != 0; }
  void Realign();
  void AlignControl(TControl* AControl);
  TAlignInsertBeforeEvent OnAlignInsertBefore;
  TAlignPositionEvent OnAlignPosition;

  // Focus
  virtual bool CanFocus();
  bool Focused();
  virtual void SetFocus();
  TTabOrder GetTabOrder() const;
  void SetTabOrder(TTabOrder V);
  bool GetTabStop() const { return FTabStop; }
  void SetTabStop(bool V);
  bool TabStop() const { return FTabStop; }
  void GetTabOrderList(std::vector<TWinControl*>& List);
  TWinControl* FindNextControl(TWinControl* CurControl, bool GoForward, bool CheckTabStop, bool CheckParent);
  void SelectNext(TWinControl* CurControl, bool GoForward, bool CheckTabStop);
  void SelectFirst();
  bool Showing() const { return FShowing; }
  bool IsShowing() override { return FShowing; }
  void UpdateControlState();

  // Looks
  bool GetDoubleBuffered() const { return FDoubleBuffered; }
  void SetDoubleBuffered(bool V) { FDoubleBuffered = V; }
  bool GetParentBackground() const { return ControlStyle.Contains(csParentBackground); }
  void SetParentBackground(bool V);
  TBorderWidth GetBorderWidth() const { return FBorderWidth; }
  void SetBorderWidth(TBorderWidth V);
  bool GetCtl3D() const { return FCtl3D; }
  void SetCtl3D(bool V);
  bool GetParentCtl3D() const { return FParentCtl3D; }
  void SetParentCtl3D(bool V);
  TBevelKind GetBevelKind() const { return FBevelKind; }
  void SetBevelKind(TBevelKind V);
  TBevelCut GetBevelInner() const { return FBevelInner; }
  void SetBevelInner(TBevelCut V);
  TBevelCut GetBevelOuter() const { return FBevelOuter; }
  void SetBevelOuter(TBevelCut V);
  TBevelEdges GetBevelEdges() const { return FBevelEdges; }
  void SetBevelEdges(TBevelEdges V);
  TBevelWidth GetBevelWidth() const { return FBevelWidth; }
  void SetBevelWidth(TBevelWidth V);
  TBrush* Brush() const { return FBrush.get(); }

  // Geometry
  void SetBounds(Integer ALeft, Integer ATop, Integer AWidth, Integer AHeight) override;
  TRect GetClientRect() override;
  TPoint ClientOrigin() override;
  void ScrollBy(Integer DeltaX, Integer DeltaY);

  // Painting
  void Invalidate() override;
  void Update() override;
  void Repaint() override;
  // Paints the control and its windowed children into DC at X,Y.
  void PaintTo(HDC DC, Integer X, Integer Y);
  void PaintTo(TCanvas* Canvas, Integer X, Integer Y);
  void PaintToDC(HDC DC, Integer X, Integer Y) override { PaintTo(DC, X, Y); }

  // Docking
  // A dock site accepts controls dragged (or ManualDock'ed) onto it.
  bool GetDockSite() const { return FDockSite; }
  void SetDockSite(bool V);
  bool DockSite() const { return FDockSite; }
  // A dock site that uses a dock manager lets it lay out its clients.
  bool GetUseDockManager() const { return FUseDockManager; }
  void SetUseDockManager(bool V);
  bool UseDockManager() const { return FUseDockManager; }
  IDockManager* DockManager() const { return FDockManager; }
  IDockManager* GetDockManager() const { return FDockManager; }
  // Installs a manager (a counted reference; null removes it).
  void SetDockManager(IDockManager* Value);
  Integer DockClientCount() const { return Integer(FDockClients.size()); }
  TControl* DockClients(Integer Index) const;
  Integer VisibleDockClientCount() const;
  // Drops a dragged control here: sends CM_DOCKCLIENT and, when the answer
  // is not negative, fires OnDockDrop.
  virtual void DockDrop(TDragDockObject* Source, Integer X, Integer Y);
  // A control is dragged over the site: places the dock rectangle
  // (PositionDockRect), then asks DoDockOver.
  virtual void DockOver(TDragDockObject* Source, Integer X, Integer Y, TDragState State, bool& Accept);
  // Whether Client may leave for NewTarget (null: floating); true when it
  // left (OnUnDock allowed it and CM_UNDOCKCLIENT answered 0).
  virtual bool DoUnDock(TWinControl* NewTarget, TControl* Client);
  // Where a client may be docked: InfluenceRect (screen) is the area in
  // which the site takes the drag.
  virtual void GetSiteInfo(TControl* Client, TRect& InfluenceRect, TPoint MousePos, bool& CanDock);
  // Finds a docked control by name when a dock layout is loaded; the
  // default finds nothing.
  virtual void ReloadDockedControl(const String& AControlName, TControl*& AControl);
  // Every dock site with a window, for the dock-drag machinery.
  static std::vector<TWinControl*> DockSites();
  TDockDropEvent OnDockDrop;
  TDockOverEvent OnDockOver;
  TGetSiteInfoEvent OnGetSiteInfo;
  TUnDockEvent OnUnDock;

  TKeyEvent OnKeyDown;
  TKeyPressEvent OnKeyPress;
  TKeyEvent OnKeyUp;
  TNotifyEvent OnEnter;
  TNotifyEvent OnExit;

  VCL_BEGIN_MESSAGE_MAP
    VCL_MESSAGE_HANDLER(WM_PAINT, WMPaint, TWMPaint)
    VCL_MESSAGE_HANDLER(WM_ERASEBKGND, WMEraseBkgnd, TWMEraseBkgnd)
    VCL_MESSAGE_HANDLER(WM_PRINTCLIENT, WMPrintClient, TWMPrintClient)
    VCL_MESSAGE_HANDLER(WM_SIZE, WMSize, TWMSize)
    VCL_MESSAGE_HANDLER(WM_MOVE, WMMove, TWMMove)
    VCL_MESSAGE_HANDLER(WM_WINDOWPOSCHANGED, WMWindowPosChanged, TMessage)
    VCL_MESSAGE_HANDLER(WM_WINDOWPOSCHANGING, WMWindowPosChanging, TMessage)
    VCL_MESSAGE_HANDLER(WM_SETFOCUS, WMSetFocus, TWMSetFocus)
    VCL_MESSAGE_HANDLER(WM_KILLFOCUS, WMKillFocus, TWMKillFocus)
    VCL_MESSAGE_HANDLER(WM_KEYDOWN, WMKeyDown, TWMKey)
    VCL_MESSAGE_HANDLER(WM_SYSKEYDOWN, WMKeyDown, TWMKey)
    VCL_MESSAGE_HANDLER(WM_KEYUP, WMKeyUp, TWMKey)
    VCL_MESSAGE_HANDLER(WM_SYSKEYUP, WMKeyUp, TWMKey)
    VCL_MESSAGE_HANDLER(WM_CHAR, WMChar, TWMKey)
    VCL_MESSAGE_HANDLER(WM_MOUSEWHEEL, WMMouseWheel, TWMMouseWheel)
    VCL_MESSAGE_HANDLER(WM_COMMAND, WMReflect, TMessage)
    VCL_MESSAGE_HANDLER(WM_NOTIFY, WMReflect, TMessage)
    VCL_MESSAGE_HANDLER(WM_HSCROLL, WMScrollReflect, TMessage)
    VCL_MESSAGE_HANDLER(WM_VSCROLL, WMScrollReflect, TMessage)
    VCL_MESSAGE_HANDLER(WM_DRAWITEM, WMReflect, TMessage)
    VCL_MESSAGE_HANDLER(WM_MEASUREITEM, WMReflect, TMessage)
    VCL_MESSAGE_HANDLER(WM_DELETEITEM, WMReflect, TMessage)
    VCL_MESSAGE_HANDLER(WM_COMPAREITEM, WMReflect, TMessage)
    VCL_MESSAGE_HANDLER(WM_CONTEXTMENU, WMContextMenu, TWMContextMenu)
    VCL_MESSAGE_HANDLER(WM_NCDESTROY, WMNCDestroy, TMessage)
    VCL_MESSAGE_HANDLER(WM_NCCALCSIZE, WMNCCalcSize, TMessage)
    VCL_MESSAGE_HANDLER(WM_NCPAINT, WMNCPaint, TMessage)
    VCL_MESSAGE_HANDLER(CN_KEYDOWN, CNKeyDown, TWMKey)
    VCL_MESSAGE_HANDLER(CN_SYSKEYDOWN, CNSysKeyDown, TWMKey)
    VCL_MESSAGE_HANDLER(CN_CHAR, CNChar, TWMKey)
    VCL_MESSAGE_HANDLER(CN_SYSCHAR, CNSysChar, TWMKey)
    VCL_MESSAGE_HANDLER(CM_ENTER, CMEnter, TMessage)
    VCL_MESSAGE_HANDLER(CM_EXIT, CMExit, TMessage)
    VCL_MESSAGE_HANDLER(CM_CHILDKEY, CMChildKey, TMessage)
    VCL_MESSAGE_HANDLER(CM_DIALOGKEY, CMDialogKey, TMessage)
    VCL_MESSAGE_HANDLER(CM_DIALOGCHAR, CMDialogChar, TMessage)
    VCL_MESSAGE_HANDLER(CM_VISIBLECHANGED, CMVisibleChanged, TMessage)
    VCL_MESSAGE_HANDLER(CM_ENABLEDCHANGED, CMEnabledChanged, TMessage)
    VCL_MESSAGE_HANDLER(CM_SHOWINGCHANGED, CMShowingChanged, TMessage)
    VCL_MESSAGE_HANDLER(CM_FONTCHANGED, CMFontChanged, TMessage)
    VCL_MESSAGE_HANDLER(CM_COLORCHANGED, CMColorChanged, TMessage)
    VCL_MESSAGE_HANDLER(CM_SHOWHINTCHANGED, CMShowHintChanged, TMessage)
    VCL_MESSAGE_HANDLER(CM_BIDIMODECHANGED, CMBiDiModeChanged, TMessage)
    VCL_MESSAGE_HANDLER(CM_CTL3DCHANGED, CMCtl3DChanged, TMessage)
    VCL_MESSAGE_HANDLER(CM_PARENTCTL3DCHANGED, CMParentCtl3DChanged, TMessage)
    VCL_MESSAGE_HANDLER(CM_RECREATEWND, CMRecreateWnd, TMessage)
    VCL_MESSAGE_HANDLER(CM_INVALIDATE, CMInvalidate, TMessage)
    VCL_MESSAGE_HANDLER(CM_CURSORCHANGED, CMCursorChanged, TMessage)
    VCL_MESSAGE_HANDLER(CM_DOCKCLIENT, CMDockClient, TCMDockClient)
    VCL_MESSAGE_HANDLER(CM_UNDOCKCLIENT, CMUnDockClient, TCMUnDockClient)
    VCL_MESSAGE_HANDLER(CM_DOCKNOTIFICATION, CMDockNotification, TCMDockNotification)
    VCL_MESSAGE_HANDLER(WM_SETCURSOR, WMSetCursor, TWMSetCursor)
  VCL_END_MESSAGE_MAP(TControl)

 protected:
  // The manager a site gets when it becomes a dock site that uses one;
  // the default makes none.
  virtual IDockManager* CreateDockManager();
  // Client joins / leaves the site: the default parents the client here at
  // ARect (client coordinates) / does nothing.
  virtual void DoAddDockClient(TControl* Client, const TRect& ARect);
  virtual void DoRemoveDockClient(TControl* Client);
  virtual void DoDockOver(TDragDockObject* Source, Integer X, Integer Y, TDragState State, bool& Accept);
  // Places Source->DockRect for a drop here.
  virtual void PositionDockRect(TDragDockObject* DragDockObject);
  void CMDockClient(TCMDockClient& M);
  void CMUnDockClient(TCMUnDockClient& M);
  void CMDockNotification(TCMDockNotification& M);
  // The mouse cursor: the screen's when set, else that of the control under
  // the mouse (a graphic child, or this one).
  void WMSetCursor(TWMSetCursor& M);
  virtual void CreateParams(TCreateParams& Params);
  virtual void CreateWnd();
  virtual void CreateWindowHandle(const TCreateParams& Params);
  virtual void DestroyWnd();
  virtual void DestroyWindowHandle();
  virtual void CreateHandle();
  virtual void AlignControls(TControl* AControl, TRect& Rect);
  virtual void AdjustClientRect(TRect& Rect);
  virtual bool CustomAlignInsertBefore(TControl* C1, TControl* C2);
  virtual void CustomAlignPosition(TControl* Control, Integer& NewLeft, Integer& NewTop, Integer& NewWidth,
                                   Integer& NewHeight, TRect& AlignRect);
  virtual void ControlsAligned() {}
  bool CanAutoSize(Integer& NewWidth, Integer& NewHeight) override;
  void AdjustSize() override;
  virtual void PaintWindow(HDC DC);
  void PaintControls(HDC DC, TControl* First);
  void PaintHandler(TWMPaint& Message);
  virtual void KeyDown(Word& Key, TShiftState Shift);
  // A typed character's UTF-8 bytes, one call each, after OnKeyPress saw
  // the whole character.
  virtual void KeyPress(Char& Key);
  virtual void KeyUp(Word& Key, TShiftState Shift);
  virtual bool DoKeyDown(TWMKey& Message);
  // Runs the bytes of one typed character through KeyPress: true when the
  // control used the byte (the default handling is skipped).
  virtual bool DoKeyPress(TWMKey& Message);
  // Runs the form's key preview and OnKeyPress once for a whole typed
  // character; false when one of them cancelled it.
  bool DoKeyPressEvent(char32_t& Key);
  virtual bool DoKeyUp(TWMKey& Message);
  virtual void DoEnter();
  virtual void DoExit();
  virtual bool IsMenuKey(TWMKey& Message);
  // Moves the focus away when the control becomes unable to hold it.
  void RemoveFocus(bool Removing);
  virtual void UpdateShowing();
  void ChangeScale(Integer M, Integer D) override;
  HWND PrecedingWindow(TWinControl* Control);
  void UpdateTabOrder(TTabOrder Value);
  void Notification(TComponent* AComponent, TOperation Operation) override;

  void WMPaint(TWMPaint& M);
  void WMEraseBkgnd(TWMEraseBkgnd& M);
  void WMPrintClient(TWMPrintClient& M);
  void WMSize(TWMSize& M);
  void WMMove(TWMMove& M);
  void WMWindowPosChanged(TMessage& M);
  void WMWindowPosChanging(TMessage& M);
  void WMSetFocus(TWMSetFocus& M);
  void WMKillFocus(TWMKillFocus& M);
  void WMKeyDown(TWMKey& M);
  void WMKeyUp(TWMKey& M);
  void WMChar(TWMKey& M);
  void WMMouseWheel(TWMMouseWheel& M);
  void WMReflect(TMessage& M);
  void WMScrollReflect(TMessage& M);
  void WMContextMenu(TWMContextMenu& M);
  void WMNCDestroy(TMessage& M);
  void WMNCCalcSize(TMessage& M);
  void WMNCPaint(TMessage& M);
  Integer BevelExtent() const;
  // Draws the bevel edges with the window's top-left at the logical origin.
  void DrawBevel(TDeviceContext& D);
  void CNKeyDown(TWMKey& M);
  void CNSysKeyDown(TWMKey& M);
  void CNChar(TWMKey& M);
  void CNSysChar(TWMKey& M);
  void CMEnter(TMessage& M);
  void CMExit(TMessage& M);
  void CMChildKey(TMessage& M);
  void CMDialogKey(TMessage& M);
  void CMDialogChar(TMessage& M);
  void CMVisibleChanged(TMessage& M);
  void CMEnabledChanged(TMessage& M);
  void CMShowingChanged(TMessage& M);
  void CMFontChanged(TMessage& M);
  void CMColorChanged(TMessage& M);
  void CMShowHintChanged(TMessage& M);
  void CMBiDiModeChanged(TMessage& M);
  void CMCtl3DChanged(TMessage& M);
  void CMParentCtl3DChanged(TMessage& M);
  void CMRecreateWnd(TMessage& M);
  void CMInvalidate(TMessage& M);
  void CMCursorChanged(TMessage& M);

  HWND FHandle = 0;
  HWND FParentWindow = 0;
  WNDPROC FDefWndProc = nullptr;
  std::vector<TControl*> FControls;     // graphic children, z-order bottom first
  std::vector<TWinControl*> FWinControls;  // windowed children, z-order bottom first
  std::vector<TWinControl*> FTabList;   // windowed children by tab order
  Integer FAlignLevel = 0;
  bool FShowing = false;
  bool FTabStop = false;
  bool FDoubleBuffered = false;
  TBorderWidth FBorderWidth = 0;
  bool FCtl3D = true;
  bool FParentCtl3D = true;
  TBevelKind FBevelKind = bkNone;
  TBevelCut FBevelInner = bvRaised, FBevelOuter = bvLowered;
  TBevelEdges FBevelEdges{beLeft, beTop, beRight, beBottom};
  TBevelWidth FBevelWidth = 1;
  std::unique_ptr<TBrush> FBrush;
  String FSavedText;
  TTabOrder FLoadedTabOrder = -1;
  bool FDockSite = false;
  bool FUseDockManager = false;
  IDockManager* FDockManager = nullptr;
  std::vector<TControl*> FDockClients;
  // A dock client leaves without a dock operation (it is removed or freed).
  void DockClientGone(TControl* Client);

  friend class TControl;
  friend class TCustomForm;
  friend class TApplication;
  friend LRESULT ControlWindowProc(HWND, UINT, WPARAM, LPARAM);

 private:
  String FTypedBytes;  // the first bytes of a character still being typed
  void Insert(TControl* AControl);
  void Remove(TControl* AControl);
  void DoAlign(TControl* AControl, TAlign AAlign, TRect& Rect);
  void DoPosition(TControl* Control, TAlign AAlign, TRect& Rect);
  bool IsControlMouseMsg(TWMMouse& Message);
  bool DoControlMsg(HWND ControlHandle, TMessage& Message);
};

// A hidden window whose messages go to Method (unhandled ones: leave
// Message.Result as is; DefWindowProc is not called). Free it with
// DeallocateHWnd.
HWND AllocateHWnd(const TWndMethod& Method);
void DeallocateHWnd(HWND Wnd);

// The window procedure of every control's window.
LRESULT ControlWindowProc(HWND Wnd, UINT Msg, WPARAM WParam, LPARAM LParam);

// ---------------------------------------------------------------------------
// TGraphicControl, TCustomControl
// ---------------------------------------------------------------------------
class TGraphicControl : public TControl {
  VCL_DECLARE_CLASS(TGraphicControl, TControl)
 public:
  explicit TGraphicControl(TComponent* AOwner);
  ~TGraphicControl() override;
  TCanvas* Canvas() const { return FCanvas.get(); }

  VCL_BEGIN_MESSAGE_MAP
    VCL_MESSAGE_HANDLER(WM_PAINT, WMPaint, TWMPaint)
  VCL_END_MESSAGE_MAP(TControl)

 protected:
  virtual void Paint() {}
  void WMPaint(TWMPaint& M);
  std::unique_ptr<TCanvas> FCanvas;
};

class TCustomControl : public TWinControl {
  VCL_DECLARE_CLASS(TCustomControl, TWinControl)
 public:
  explicit TCustomControl(TComponent* AOwner);
  ~TCustomControl() override;
  TCanvas* Canvas() const { return FCanvas.get(); }

  VCL_BEGIN_MESSAGE_MAP
    VCL_MESSAGE_HANDLER(WM_PAINT, WMPaint, TWMPaint)
  VCL_END_MESSAGE_MAP(TWinControl)

 protected:
  virtual void Paint() {}
  void PaintWindow(HDC DC) override;
  // Gives back the canvas's device context before the window goes.
  void DestroyWnd() override;
  void WMPaint(TWMPaint& M);
  std::unique_ptr<TCanvas> FCanvas;
};

// ---------------------------------------------------------------------------
// Hints
// ---------------------------------------------------------------------------
class THintWindow;
using THintWindowClass = TClass;

struct THintInfo {
  TControl* HintControl = nullptr;
  THintWindowClass HintWindowClass = nullptr;
  TPoint HintPos;               // screen
  Integer HintMaxWidth = 0;
  TColor HintColor = clInfoBk;
  TRect CursorRect;             // client coordinates of HintControl
  TPoint CursorPos;             // client coordinates of HintControl
  Integer ReshowTimeout = 0;
  Integer HideTimeout = 0;
  String HintStr;
  void* HintData = nullptr;
};
using PHintInfo = THintInfo*;

class THintWindow : public TCustomControl {
  VCL_DECLARE_CLASS(THintWindow, TCustomControl)
 public:
  explicit THintWindow(TComponent* AOwner);
  // Shows the hint at Rect (screen coordinates).
  virtual void ActivateHint(TRect Rect, const String& AHint);
  virtual void ActivateHintData(const TRect& Rect, const String& AHint, void* AData);
  // The size the hint text needs, at most MaxWidth wide, at the origin.
  virtual TRect CalcHintRect(Integer MaxWidth, const String& AHint, void* AData);
  void ReleaseHandle();
  bool IsHintMsg(const TMsg& Msg);

 protected:
  void CreateParams(TCreateParams& Params) override;
  void Paint() override;
};

// ---------------------------------------------------------------------------
// Mouse
// ---------------------------------------------------------------------------
class TMouse : public TObject {
  VCL_DECLARE_CLASS(TMouse, TObject)
 public:
  TPoint GetCursorPos() const;
  void SetCursorPos(const TPoint& P);
  TControl* Capture() const { return GetCaptureControl(); }
  bool DragImmediate = true;
  Integer DragThreshold = 5;
  bool WheelPresent() const { return true; }
  Integer WheelScrollLines() const { return 3; }
};
extern TMouse* Mouse;

// Rendering for people and tests: the control (a form with its frame) as
// a bitmap, or saved as a PNG file. The control's handles are created as
// needed; nothing has to be shown.
std::unique_ptr<TBitmap> RenderControl(TControl* Control);
void SaveControlToPNG(TControl* Control, const String& FileName);

}  // namespace vcl
