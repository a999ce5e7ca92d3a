/*
 * Holds the non-template half of the message layer: building messages, converting dialog codes and
 * key data, resolving hint colours, offering messages to the form designer and drawing the focus
 * border. A control's WndProc asks DispatchIsDesignMsg first and then routes the message; a
 * windowed control with highlighting on calls HandleDotNetHighlighting after its border messages
 * are handled. The two border colours are shared by all controls and read at each drawing, so a
 * change shows only at the next one.
 */
#include "KxExControls.h"

#include "vcl/Forms.h"

namespace kx {

const TGUID IKxExControlMarker::IID = TGUID::FromString("{8E6579C3-D683-4562-AFAB-D23C8526E386}");
const TGUID IKxNoSubclassMarker::IID = TGUID::FromString("{76942BC0-2A6E-4DC4-BFC9-8E110DB7F601}");

TColor DotNetBorderColor = TColor(0x808080);
// The bytes run blue, green, red: blue $73, green $38 and red 0 give a dark blue.
TColor DotNetHighlightColor = TColor(0x733800);

VCL_ENUM(TDlgCode, dgcAllKeys, dgcArrows, dgcChars, dgcButton, dgcHasSetSel, dgcTab, dgcNative)
VCL_SET(TDlgCodes, TDlgCode)

VCL_CLASS_EX(TStructPtrMessage, TObject, nullptr, (void)0)

TStructPtrMessage::TStructPtrMessage(UINT AMsg, WPARAM WParam, void* LParam)
    : Msg(CreateWMMessage(AMsg, WParam, LPARAM(LParam))) {}

// ---------------------------------------------------------------------------
// Shared routines
// ---------------------------------------------------------------------------
TMessage CreateWMMessage(UINT Msg, WPARAM WParam, LPARAM LParam) {
  TMessage M;
  M.Msg = Msg;
  M.WParam = WParam;
  M.LParam = LParam;
  M.Result = 0;
  return M;
}

Integer SmallPointToLong(const TSmallPoint& Pt) {
  // Going through uint16_t stops a negative X from spreading its sign into Y's half: (-1, 2) gives
  // $0002FFFF.
  return Integer(uint32_t(uint16_t(Pt.x)) | (uint32_t(uint16_t(Pt.y)) << 16));
}

Integer ShiftStateToKeyData(TShiftState Shift) {
  Integer Result = 0;
  if (Shift.Contains(ssAlt)) Result |= 0x20000000;
  if (Shift.Contains(ssCtrl)) Result |= 0x10000000;
  if (Shift.Contains(ssShift)) Result |= 0x08000000;
  return Result;
}

namespace {
struct TDlgBit {
  TDlgCode Code;
  Integer Bit;
};
// Both conversions walk this one table, which keeps them each other's inverse; a code without a
// row is ignored in both directions.
constexpr TDlgBit DlgBits[] = {
    {dgcAllKeys, DLGC_WANTALLKEYS}, {dgcArrows, DLGC_WANTARROWS}, {dgcChars, DLGC_WANTCHARS},
    {dgcButton, DLGC_BUTTON},       {dgcHasSetSel, DLGC_HASSETSEL}, {dgcTab, DLGC_WANTTAB},
};
}  // namespace

// DLGC_WANTARROWS or DLGC_WANTCHARS ($81) gives {dgcArrows, dgcChars}. A bit without a row, such
// as DLGC_STATIC, is lost from the answer once a GetDlgCode override removes dgcNative.
TDlgCodes DlgcToDlgCodes(Integer Value) {
  TDlgCodes Result;
  for (const TDlgBit& B : DlgBits)
    if (Value & B.Bit) Result.Include(B.Code);
  return Result;
}

Integer DlgCodesToDlgc(TDlgCodes Value) {
  Integer Result = 0;
  for (const TDlgBit& B : DlgBits)
    if (Value.Contains(B.Code)) Result |= B.Bit;
  return Result;
}

void GetHintColor(THintInfo& HintInfo, TControl* AControl, TColor HintColor) {
  if (HintColor == clNone) {
    if (Application) HintInfo.HintColor = Application->HintColor;
    return;
  }
  if (HintColor != clDefault) {
    HintInfo.HintColor = HintColor;
    return;
  }
  // Without a parent the colour already in HintInfo stands.
  if (!AControl || !AControl->Parent()) return;
  // The parent answers on a copy, so that nothing but the colour is taken
  // from it.
  THintInfo Copy = HintInfo;
  // A parent of this layer answers through its own HintShow, which calls GetHintColor again with
  // its own HintColor; that is how the question climbs the ancestors.
  AControl->Parent()->Perform(CM_HINTSHOW, 0, LPARAM(&Copy));
  HintInfo.HintColor = Copy.HintColor;
}

// A true result makes the calling WndProc return at once, so neither the layer nor the framework
// class handles the message.
bool DispatchIsDesignMsg(TControl* Control, TMessage& Msg) {
  switch (Msg.Msg) {
    case WM_SETFOCUS:
    case WM_KILLFOCUS:
    case WM_CANCELMODE:
    case WM_NCHITTEST:
      return false;
    default:
      break;
  }
  if (Msg.Msg >= WM_KEYFIRST && Msg.Msg <= WM_KEYLAST) return false;
  if (Msg.Msg >= WM_MOUSEFIRST && Msg.Msg <= WM_MOUSELAST) return false;
  if (!Control || !Control->ComponentState().Contains(csDesigning)) return false;
  TCustomForm* Form = GetParentForm(Control);
  return Form && Form->Designer && Form->Designer->IsDesignMsg(Control, Msg);
}

bool IsNoSubclassControl(TObject* Control) {
  // The pointer is only a place for the answer and is dropped; a null control gives false.
  void* Intf = nullptr;
  return Control && Control->GetInterface(IKxNoSubclassMarker::IID, &Intf);
}

namespace {

// A window DC released again however the drawing ends.
class TWindowDCGuard {
 public:
  explicit TWindowDCGuard(HWND Wnd) : FWnd(Wnd), FDC(GetWindowDC(Wnd)) {}
  ~TWindowDCGuard() {
    if (FDC) ReleaseDC(FWnd, FDC);
  }
  TWindowDCGuard(const TWindowDCGuard&) = delete;
  TWindowDCGuard& operator=(const TWindowDCGuard&) = delete;
  HDC DC() const { return FDC; }

 private:
  HWND FWnd;
  HDC FDC;
};

// An idle control shows a grey outer line over a ring of its own colour; a
// focused or hovered one a two-pixel highlight.
void DrawDotNetBorder(TWinControl* Control, TColor Color, bool Active) {
  // Asking for Handle would create the window, so a control without one is left alone.
  if (!Control->HandleAllocated()) return;
  HWND Wnd = Control->Handle();
  TWindowDCGuard Window(Wnd);
  if (!Window.DC()) return;
  TRect R;
  GetWindowRect(Wnd, R);
  // GetWindowRect answers in screen coordinates, while a window DC starts at the window's own
  // corner: (100, 50, 300, 80) becomes (0, 0, 200, 30).
  OffsetRect(R, -R.Left, -R.Top);
  // Declared after Window and so destroyed before it: the canvas lets go of the DC before the DC
  // is released.
  detail::TTempCanvas Temp(Window.DC());
  TCanvas* C = Temp.Canvas();
  C->Brush()->SetStyle(bsSolid);
  C->Brush()->SetColor(Active ? DotNetHighlightColor : DotNetBorderColor);
  C->FrameRect(R);
  InflateRect(R, -1, -1);
  C->Brush()->SetColor(Active ? DotNetHighlightColor : Color);
  C->FrameRect(R);
}

}  // namespace

void HandleDotNetHighlighting(TWinControl* Control, const TMessage& Msg, bool MouseOver, TColor Color) {
  if (!Control || Control->ComponentState().Contains(csDesigning)) return;
  // The focus moves only after WM_KILLFOCUS has been handled, so the message
  // itself tells the new state.
  bool HasFocus = Msg.Msg == WM_SETFOCUS || (Msg.Msg != WM_KILLFOCUS && Control->Focused());
  switch (Msg.Msg) {
    case WM_SETFOCUS:
    case WM_KILLFOCUS:
    case WM_NCPAINT:
    case CM_MOUSEENTER:
      DrawDotNetBorder(Control, Color, HasFocus || MouseOver);
      break;
    case CM_MOUSELEAVE: {
      // MouseLeave has already cleared the mouse flag, so the highlight stays only while the
      // control has the focus.
      DrawDotNetBorder(Control, Color, HasFocus || MouseOver);
      if (!Control->HandleAllocated()) break;
      // Let the client under the former highlight repaint: the ring between
      // (0, 0, W-1, H-1) and (2, 2, W-3, H-3).
      const Integer W = Control->Width(), H = Control->Height();
      // With W = 100 and H = 20 the strips are (0, 0, 99, 2), (0, 17, 99, 19), (0, 2, 2, 17) and
      // (97, 2, 99, 17); they meet at the corners without overlapping. At a height of 5 or less
      // the side strips are empty and are skipped below.
      const TRect Strips[] = {TRect(0, 0, W - 1, 2), TRect(0, H - 3, W - 1, H - 1), TRect(0, 2, 2, H - 3),
                              TRect(W - 3, 2, W - 1, H - 3)};
      for (const TRect& S : Strips)
        if (!IsRectEmpty(S)) InvalidateRect(Control->Handle(), &S, false);
      break;
    }
    default:
      break;
  }
}

// ---------------------------------------------------------------------------
// Helpers of the templates
// ---------------------------------------------------------------------------
namespace detail {

// Level 0 means that nothing was saved, as when the handle belongs to no known device context; the
// destructor then restores nothing.
TDCStateGuard::TDCStateGuard(WPARAM DC) : FDC(HDC(DC)), FLevel(0) {
  if (TDeviceContext* D = TDeviceContext::FromHandle(FDC)) FLevel = D->Save();
}

TDCStateGuard::~TDCStateGuard() {
  if (FLevel == 0) return;
  // The handle is looked up again because the device context may have gone while the message was
  // handled.
  if (TDeviceContext* D = TDeviceContext::FromHandle(FDC)) D->Restore(FLevel);
}

TTempCanvas::TTempCanvas(HDC DC) : FCanvas(std::make_unique<TCanvas>()) {
  // For an unknown DC the canvas stays without a handle, and DoEraseBackground then passes a null
  // DC on.
  if (DC && TDeviceContext::FromHandle(DC)) FCanvas->SetHandle(DC);
}

// The DC is borrowed, so it is detached before the canvas is destroyed.
TTempCanvas::~TTempCanvas() { FCanvas->SetHandle(nullptr); }

}  // namespace detail

// ---------------------------------------------------------------------------
// Class records
// ---------------------------------------------------------------------------
VCL_CLASS_EX(TKxExGraphicControl, TGraphicControl, &DefaultFactory<TKxExGraphicControl>,
             { PublishExGraphicControl<TKxExGraphicControl>(Rec); })

VCL_CLASS_EX(TKxExPubGraphicControl, TGraphicControl, &DefaultFactory<TKxExPubGraphicControl>, {
  PublishExGraphicControl<TKxExPubGraphicControl>(Rec);
  Published<TKxExPubGraphicControl>(Rec)
      .Prop("HintColor", &TKxExPubGraphicControl::HintColor)
      .Type(TypeInfoColor())
      .Default(Int64(clDefault))
      .Prop("OnParentColorChange", &TKxExPubGraphicControl::OnParentColorChange);
})

VCL_CLASS_EX(TKxExCustomControl, TCustomControl, &DefaultFactory<TKxExCustomControl>,
             { PublishExWinControl<TKxExCustomControl>(Rec); })

VCL_CLASS_EX(TKxExWinControl, TWinControl, &DefaultFactory<TKxExWinControl>,
             { PublishExWinControl<TKxExWinControl>(Rec); })

}  // namespace kx
