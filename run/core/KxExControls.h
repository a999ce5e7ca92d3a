// The library's message-dispatch layer over the framework's controls.
//
// Every visual class of the library stands on one of two class templates
// applied to a framework control class:
//
//   TKxExGraphicControlT<Base>  controls without a window (TGraphicControl...)
//   TKxExWinControlT<Base>      windowed controls (TWinControl, forms, grids...)
//
// They turn the framework's component messages (and, on windowed controls, a
// few window messages) into overridable methods, so a family overrides
// MouseEnter or GetDlgCode instead of handling messages. Each default body
// hands its message, rebuilt, to the framework class's own WndProc through
// BaseWndProc: an override that does not call the inherited method therefore
// suppresses the framework's handling of that message.
//
// A concrete Ex class is the template applied to its base plus its own class
// record:
//
//   class TKxExCustomEdit : public TKxExWinControlT<TCustomEdit> {
//     VCL_DECLARE_CLASS(TKxExCustomEdit, TKxExWinControlT<TCustomEdit>)
//    public:
//     using TKxExWinControlT<TCustomEdit>::TKxExWinControlT;
//   };
//   VCL_CLASS_EX(TKxExCustomEdit, TCustomEdit, nullptr, { PublishExWinControl<TKxExCustomEdit>(Rec); })
//
// The mouse enter and leave events are the framework control's own
// OnMouseEnter / OnMouseLeave: the layer fires them itself (enter before the
// framework's handling, leave after it) and keeps the framework from firing
// them a second time.
#pragma once

#include <memory>
#include <type_traits>

#include "KxTypes.h"
#include "TypInfo.h"
#include "vcl/ComponentWatch.h"
#include "vcl/Controls.h"

namespace kx {
using namespace vcl;

// ---------------------------------------------------------------------------
// Types and settings of the layer
// ---------------------------------------------------------------------------

// What a windowed control asks of the dialog manager (WM_GETDLGCODE).
// dgcNative has no bit: while it stays in the set, the framework's answer
// is kept unchanged.
enum TDlgCode { dgcAllKeys, dgcArrows, dgcChars, dgcButton, dgcHasSetSel, dgcTab, dgcNative };
VCL_DECLARE_ENUM(TDlgCode)
using TDlgCodes = Set<TDlgCode>;
VCL_DECLARE_SET(TDlgCodes)

// Marks every control of this layer.
class IKxExControlMarker : public IInterface {
 public:
  static const TGUID IID;  // {8E6579C3-D683-4562-AFAB-D23C8526E386}

 protected:
  ~IKxExControlMarker() = default;
};

// Marks a control class that hooks must not subclass (CM_KXNOSUBCLASSQUERY).
class IKxNoSubclassMarker : public IInterface {
 public:
  static const TGUID IID;  // {76942BC0-2A6E-4DC4-BFC9-8E110DB7F601}

 protected:
  ~IKxNoSubclassMarker() = default;
};

// A message whose LParam carries the address of a structure.
class TStructPtrMessage : public TObject {
  VCL_DECLARE_CLASS(TStructPtrMessage, TObject)
 public:
  TStructPtrMessage(UINT Msg, WPARAM WParam, void* LParam);
  TMessage Msg;
};

// Colours of the two-line focus border (changeable at run time): the idle
// outer line, and both lines of a focused or hovered control.
extern TColor DotNetBorderColor;     // $808080
extern TColor DotNetHighlightColor;  // $733800

// ---------------------------------------------------------------------------
// Shared routines
// ---------------------------------------------------------------------------
TMessage CreateWMMessage(UINT Msg, WPARAM WParam, LPARAM LParam);
template <class C, class = std::enable_if_t<std::is_base_of_v<TControl, C>>>
TMessage CreateWMMessage(UINT Msg, WPARAM WParam, C* LParam) {
  return CreateWMMessage(Msg, WParam, LPARAM(static_cast<TControl*>(LParam)));
}
// X in the low 16 bits, Y in the high 16 bits.
Integer SmallPointToLong(const TSmallPoint& Pt);
// Key data bits of a shift state: Alt $20000000, Ctrl $10000000, Shift
// $08000000; mouse buttons and double-click are ignored.
Integer ShiftStateToKeyData(TShiftState Shift);
// WM_GETDLGCODE bits to dialog codes and back; bits without a code are dropped.
TDlgCodes DlgcToDlgCodes(Integer Value);
Integer DlgCodesToDlgc(TDlgCodes Value);
// The hint colour of a control: clNone takes the application's hint colour,
// clDefault asks the parent (the nearest ancestor with a colour of its own
// decides), anything else is the colour itself.
void GetHintColor(THintInfo& HintInfo, TControl* AControl, TColor HintColor);
// True when the form designer took the message. Focus, key and mouse
// messages are never offered to it here.
bool DispatchIsDesignMsg(TControl* Control, TMessage& Msg);
// Draws the two-line focus border after focus, frame and mouse messages.
void HandleDotNetHighlighting(TWinControl* Control, const TMessage& Msg, bool MouseOver, TColor Color);
// Whether the control's class implements IKxNoSubclassMarker.
bool IsNoSubclassControl(TObject* Control);

namespace detail {
// Saves and restores the state of the DC a message carries in WParam.
class TDCStateGuard {
 public:
  explicit TDCStateGuard(WPARAM DC);
  ~TDCStateGuard();
  TDCStateGuard(const TDCStateGuard&) = delete;
  TDCStateGuard& operator=(const TDCStateGuard&) = delete;

 private:
  HDC FDC;
  Integer FLevel;
};

// A canvas wrapped around a foreign DC, detached again when it goes.
class TTempCanvas {
 public:
  explicit TTempCanvas(HDC DC);
  ~TTempCanvas();
  TTempCanvas(const TTempCanvas&) = delete;
  TTempCanvas& operator=(const TTempCanvas&) = delete;
  TCanvas* Canvas() { return FCanvas.get(); }

 private:
  std::unique_ptr<TCanvas> FCanvas;
};

// Keeps an event unassigned while the framework handles a message that would
// fire it, so that the layer's own firing stays the only one.
class TMutedEvent {
 public:
  explicit TMutedEvent(TNotifyEvent& Event) : FEvent(Event), FSaved(Event) { FEvent = nullptr; }
  ~TMutedEvent() {
    if (!FEvent) FEvent = FSaved;
  }
  TMutedEvent(const TMutedEvent&) = delete;
  TMutedEvent& operator=(const TMutedEvent&) = delete;

 private:
  TNotifyEvent& FEvent;
  TNotifyEvent FSaved;
};

// The messages after which the focus border is drawn.
inline bool IsDotNetBorderMsg(UINT Msg) {
  return Msg == WM_SETFOCUS || Msg == WM_KILLFOCUS || Msg == WM_NCPAINT || Msg == CM_MOUSEENTER ||
         Msg == CM_MOUSELEAVE;
}

inline WideString KeyTextOf(WPARAM Key) { return WideString(1, WideChar(Word(Key))); }
inline bool ToBool(LRESULT R) { return R != 0; }
}  // namespace detail

// ---------------------------------------------------------------------------
// The graphic variant
// ---------------------------------------------------------------------------
template <class Base>
class TKxExGraphicControlT : public Base, public IKxExControlMarker {
  static_assert(std::is_base_of_v<TControl, Base>, "the layer applies to framework controls");

 public:
  explicit TKxExGraphicControlT(TComponent* AOwner) : Base(AOwner) { HintColor = clDefault; }

  // Components answer interfaces without counting references.
  HRESULT QueryInterface(const TGUID& IID, void** Obj) override { return Base::QueryInterface(IID, Obj); }
  Integer AddRef() override { return Base::AddRef(); }
  Integer Release() override { return Base::Release(); }
  bool GetInterface(const TGUID& IID, void** Obj) override {
    if (IID == IKxExControlMarker::IID) {
      *Obj = static_cast<IKxExControlMarker*>(this);
      return true;
    }
    return Base::GetInterface(IID, Obj);
  }

  // Published, never stored.
  TQuillAboutInfo GetAboutQuill() const { return qaiAbout; }
  void SetAboutQuill(TQuillAboutInfo) {}
  // Hint background of this control (descendants publish it).
  TColor HintColor = clDefault;
  // True between a mouse enter and the following mouse leave.
  bool MouseInside() const { return FMouseInside; }
  TNotifyEvent OnParentColorChange;

  // The framework class's own handling of a message, bypassing this layer.
  LRESULT BaseWndProc(UINT Msg, WPARAM WParam = 0, LPARAM LParam = 0) {
    TMessage M = CreateWMMessage(Msg, WParam, LParam);
    Base::WndProc(M);
    return M.Result;
  }
  template <class C, class = std::enable_if_t<std::is_base_of_v<TControl, C>>>
  LRESULT BaseWndProc(UINT Msg, WPARAM WParam, C* LParam) {
    return BaseWndProc(Msg, WParam, LPARAM(static_cast<TControl*>(LParam)));
  }
  template <class T>
  LRESULT BaseWndProcEx(UINT Msg, WPARAM WParam, T& LParam) {
    auto M = std::make_unique<TStructPtrMessage>(Msg, WParam, static_cast<void*>(&LParam));
    Base::WndProc(M->Msg);
    return M->Msg.Result;
  }

  void WndProc(TMessage& Msg) override {
    if (DispatchIsDesignMsg(this, Msg)) return;
    RouteCommon(Msg);
  }

 protected:
  using Base::FontChanged;

  virtual void TextChanged() { BaseWndProc(CM_TEXTCHANGED); }
  virtual bool WantKey(Integer Key, TShiftState Shift, const WideString& KeyText) {
    (void)KeyText;
    return detail::ToBool(BaseWndProc(CM_DIALOGCHAR, WPARAM(Word(Key)), LPARAM(ShiftStateToKeyData(Shift))));
  }
  virtual bool HitTest(Integer X, Integer Y) {
    return detail::ToBool(BaseWndProc(CM_HITTEST, 0, LPARAM(SmallPointToLong({SmallInt(X), SmallInt(Y)}))));
  }

  virtual void FocusChanged(TWinControl* AControl) { BaseWndProc(CM_FOCUSCHANGED, 0, AControl); }
  virtual void VisibleChanged() { BaseWndProc(CM_VISIBLECHANGED); }
  virtual void EnabledChanged() { BaseWndProc(CM_ENABLEDCHANGED); }
  virtual void ColorChanged() { BaseWndProc(CM_COLORCHANGED); }
  virtual void FontChanged() { BaseWndProc(CM_FONTCHANGED); }
  virtual void ParentFontChanged() { BaseWndProc(CM_PARENTFONTCHANGED); }
  virtual void ParentColorChanged() {
    BaseWndProc(CM_PARENTCOLORCHANGED);
    if (OnParentColorChange) OnParentColorChange(this);
  }
  virtual void ParentShowHintChanged() { BaseWndProc(CM_PARENTSHOWHINTCHANGED); }
  virtual bool HintShow(THintInfo& HintInfo) {
    kx::GetHintColor(HintInfo, this, HintColor);
    return detail::ToBool(BaseWndProcEx(CM_HINTSHOW, 0, HintInfo));
  }
  virtual void MouseEnter(TControl* AControl) {
    FMouseInside = true;
    if (this->OnMouseEnter) this->OnMouseEnter(this);
    detail::TMutedEvent Mute(this->OnMouseEnter);
    BaseWndProc(CM_MOUSEENTER, 0, AControl);
  }
  virtual void MouseLeave(TControl* AControl) {
    FMouseInside = false;
    {
      detail::TMutedEvent Mute(this->OnMouseLeave);
      BaseWndProc(CM_MOUSELEAVE, 0, AControl);
    }
    if (this->OnMouseLeave) this->OnMouseLeave(this);
  }

  bool FMouseInside = false;

  // Turns the messages both variants share into the overridable operations;
  // everything else goes to the framework class.
  void RouteCommon(TMessage& Msg) {
    switch (Msg.Msg) {
      case CM_DIALOGCHAR:
        Msg.Result = WantKey(Word(Msg.WParam), KeyDataToShiftState(Integer(Msg.LParam)),
                             detail::KeyTextOf(Msg.WParam));
        break;
      case CM_FOCUSCHANGED: FocusChanged(reinterpret_cast<TWinControl*>(Msg.LParam)); break;
      case CM_PARENTFONTCHANGED: ParentFontChanged(); break;
      case CM_PARENTCOLORCHANGED: ParentColorChanged(); break;
      case CM_HITTEST: Msg.Result = HitTest(SmallInt(Msg.LParamLo()), SmallInt(Msg.LParamHi())); break;
      case CM_VISIBLECHANGED: VisibleChanged(); break;
      case CM_ENABLEDCHANGED: EnabledChanged(); break;
      case CM_COLORCHANGED: ColorChanged(); break;
      case CM_FONTCHANGED: FontChanged(); break;
      case CM_TEXTCHANGED: TextChanged(); break;
      case CM_MOUSEENTER: MouseEnter(reinterpret_cast<TControl*>(Msg.LParam)); break;
      case CM_MOUSELEAVE: MouseLeave(reinterpret_cast<TControl*>(Msg.LParam)); break;
      case CM_PARENTSHOWHINTCHANGED: ParentShowHintChanged(); break;
      case CM_HINTSHOW:
        if (Msg.LParam)
          Msg.Result = HintShow(*reinterpret_cast<THintInfo*>(Msg.LParam));
        else
          Base::WndProc(Msg);
        break;
      case CM_KXNOSUBCLASSQUERY: Msg.Result = IsNoSubclassControl(this); break;
      default: Base::WndProc(Msg); break;
    }
  }
};

// ---------------------------------------------------------------------------
// The windowed variant
// ---------------------------------------------------------------------------
template <class Base>
class TKxExWinControlT : public TKxExGraphicControlT<Base> {
  static_assert(std::is_base_of_v<TWinControl, Base>, "the windowed variant applies to windowed controls");
  using Layer = TKxExGraphicControlT<Base>;

 public:
  explicit TKxExWinControlT(TComponent* AOwner) : Layer(AOwner) {}

  // Draws the two-line focus border (published).
  bool DotNetHighlighting = false;

  void WndProc(TMessage& Msg) override {
    if (DispatchIsDesignMsg(this, Msg)) return;
    // Some messages free the control (a form's CM_RELEASE): only the border's
    // own messages look at the control again afterwards, and only while it
    // is there (their handlers, OnEnter or OnMouseEnter, may free it too).
    if (!detail::IsDotNetBorderMsg(Msg.Msg)) {
      Route(Msg);
      return;
    }
    vcl::TComponentWatch Watch(this);
    Route(Msg);
    if (!Watch.Gone() && DotNetHighlighting)
      HandleDotNetHighlighting(this, Msg, this->FMouseInside, this->GetColor());
  }

 protected:
  using Layer::BaseWndProc;

  virtual void BoundsChanged() {}
  virtual void GetDlgCode(TDlgCodes& Code) { (void)Code; }
  virtual void FocusSet(HWND PreviousWindow) { BaseWndProc(WM_SETFOCUS, WPARAM(PreviousWindow)); }
  virtual void FocusKilled(HWND NextWindow) { BaseWndProc(WM_KILLFOCUS, WPARAM(NextWindow)); }
  virtual bool DoEraseBackground(TCanvas* Canvas, LPARAM Param) {
    HDC DC = Canvas && Canvas->HandleAllocated() ? Canvas->GetHandle() : nullptr;
    return detail::ToBool(BaseWndProc(WM_ERASEBKGND, WPARAM(DC), Param));
  }

  virtual void CursorChanged() { BaseWndProc(CM_CURSORCHANGED); }
  virtual void ShowingChanged() { BaseWndProc(CM_SHOWINGCHANGED); }
  virtual void ShowHintChanged() { BaseWndProc(CM_SHOWHINTCHANGED); }
  virtual void ControlsListChanging(TControl* Control, bool Inserting) {
    BaseWndProc(Inserting ? CM_CONTROLLISTCHANGE : CM_CONTROLCHANGE, WPARAM(Control), LPARAM(Inserting));
  }
  virtual void ControlsListChanged(TControl* Control, bool Inserting) {
    BaseWndProc(Inserting ? CM_CONTROLCHANGE : CM_CONTROLLISTCHANGE, WPARAM(Control), LPARAM(Inserting));
  }

 private:
  void Route(TMessage& Msg) {
    switch (Msg.Msg) {
      case WM_SIZE: {
        // The resize handling (OnResize, aligning the children) may free
        // the control (closing its form).
        vcl::TComponentWatch Watch(this);
        Base::WndProc(Msg);
        if (!Watch.Gone()) BoundsChanged();
        break;
      }
      case WM_SETFOCUS: FocusSet(HWND(Msg.WParam)); break;
      case WM_KILLFOCUS: FocusKilled(HWND(Msg.WParam)); break;
      case WM_ERASEBKGND: {
        detail::TDCStateGuard State(Msg.WParam);
        detail::TTempCanvas Temp(HDC(Msg.WParam));
        Msg.Result = DoEraseBackground(Temp.Canvas(), Msg.LParam);
        break;
      }
      case WM_GETDLGCODE: {
        Base::WndProc(Msg);
        TDlgCodes Codes = DlgcToDlgCodes(Integer(Msg.Result)) + TDlgCodes{dgcNative};
        GetDlgCode(Codes);
        if (!Codes.Contains(dgcNative)) Msg.Result = DlgCodesToDlgc(Codes);
        break;
      }
      case WM_PRINT:
      case WM_PRINTCLIENT: {
        detail::TDCStateGuard State(Msg.WParam);
        Base::WndProc(Msg);
        break;
      }
      case CM_CURSORCHANGED: CursorChanged(); break;
      case CM_SHOWINGCHANGED: ShowingChanged(); break;
      case CM_SHOWHINTCHANGED: ShowHintChanged(); break;
      case CM_CONTROLLISTCHANGE:
        if (Msg.LParam != 0)
          ControlsListChanging(reinterpret_cast<TControl*>(Msg.WParam), true);
        else
          ControlsListChanged(reinterpret_cast<TControl*>(Msg.WParam), false);
        break;
      case CM_CONTROLCHANGE:
        if (Msg.LParam == 0)
          ControlsListChanging(reinterpret_cast<TControl*>(Msg.WParam), false);
        else
          ControlsListChanged(reinterpret_cast<TControl*>(Msg.WParam), true);
        break;
      default: this->RouteCommon(Msg); break;
    }
  }
};

// ---------------------------------------------------------------------------
// Registration of the layer's published members in a concrete class's record
// ---------------------------------------------------------------------------
template <class C>
void PublishExGraphicControl(TClassRec* Rec) {
  Published<C>(Rec)
      .Prop("AboutQuill", &C::GetAboutQuill, &C::SetAboutQuill)
      .Stored(false)
      .template Implements<IKxExControlMarker>();
}

template <class C>
void PublishExWinControl(TClassRec* Rec) {
  Published<C>(Rec)
      .Prop("AboutQuill", &C::GetAboutQuill, &C::SetAboutQuill)
      .Stored(false)
      .Prop("DotNetHighlighting", &C::DotNetHighlighting)
      .Default(false)
      .template Implements<IKxExControlMarker>();
}

// ---------------------------------------------------------------------------
// The layer's classes of this unit
// ---------------------------------------------------------------------------
class TKxExGraphicControl : public TKxExGraphicControlT<TGraphicControl> {
  VCL_DECLARE_CLASS(TKxExGraphicControl, TKxExGraphicControlT<TGraphicControl>)
 public:
  using TKxExGraphicControlT<TGraphicControl>::TKxExGraphicControlT;
};

// A graphic control that also publishes the layer's hint colour and events.
class TKxExPubGraphicControl : public TKxExGraphicControlT<TGraphicControl> {
  VCL_DECLARE_CLASS(TKxExPubGraphicControl, TKxExGraphicControlT<TGraphicControl>)
 public:
  using TKxExGraphicControlT<TGraphicControl>::TKxExGraphicControlT;
};

class TKxExCustomControl : public TKxExWinControlT<TCustomControl> {
  VCL_DECLARE_CLASS(TKxExCustomControl, TKxExWinControlT<TCustomControl>)
 public:
  using TKxExWinControlT<TCustomControl>::TKxExWinControlT;
};

class TKxExWinControl : public TKxExWinControlT<TWinControl> {
  VCL_DECLARE_CLASS(TKxExWinControl, TKxExWinControlT<TWinControl>)
 public:
  using TKxExWinControlT<TWinControl>::TKxExWinControlT;
};

}  // namespace kx

// The named control bases, which code has long found here: unit KxComponent,
// reached through the form layer so that it always sees TKxExForm complete.
#include "KxExForms.h"
