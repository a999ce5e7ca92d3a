// Status bars, progress bars, hot-key edits and up-down buttons.
#pragma once

#include <memory>

#include "vcl/ActnList.h"
#include "vcl/StdCtrls.h"

namespace vcl {

// ---------------------------------------------------------------------------
// Messages of the common controls here
// ---------------------------------------------------------------------------
// Status bar
constexpr UINT SB_SETTEXT = WM_USER + 1;      // WParam: part | SBT_ flags; LParam: const char*
constexpr UINT SB_GETTEXT = WM_USER + 2;      // LParam: char buffer (large enough); answers the length
constexpr UINT SB_GETTEXTLENGTH = WM_USER + 3;
constexpr UINT SB_SETPARTS = WM_USER + 4;     // WParam: count; LParam: const Integer* right edges (-1: to the end)
constexpr UINT SB_GETPARTS = WM_USER + 6;     // WParam: room; LParam: Integer*; answers the count
constexpr UINT SB_GETBORDERS = WM_USER + 7;   // LParam: Integer[3]
constexpr UINT SB_SETMINHEIGHT = WM_USER + 8;
constexpr UINT SB_SIMPLE = WM_USER + 9;
constexpr UINT SB_GETRECT = WM_USER + 10;     // WParam: part; LParam: TRect*
constexpr UINT SB_ISSIMPLE = WM_USER + 14;
constexpr UINT SBT_OWNERDRAW = 0x1000;
constexpr UINT SBT_NOBORDERS = 0x0100;
constexpr UINT SBT_POPOUT = 0x0200;
constexpr UINT SBT_RTLREADING = 0x0400;
constexpr DWORD SBARS_SIZEGRIP = 0x0100;

// Progress bar
constexpr UINT PBM_SETRANGE = WM_USER + 1;    // LParam: min (low word), max (high word)
constexpr UINT PBM_SETPOS = WM_USER + 2;      // answers the previous position
constexpr UINT PBM_DELTAPOS = WM_USER + 3;
constexpr UINT PBM_SETSTEP = WM_USER + 4;
constexpr UINT PBM_STEPIT = WM_USER + 5;
constexpr UINT PBM_SETRANGE32 = WM_USER + 6;  // WParam: min; LParam: max
constexpr UINT PBM_GETRANGE = WM_USER + 7;    // WParam: true for the minimum; LParam: TPBRange* or 0
constexpr UINT PBM_GETPOS = WM_USER + 8;
constexpr UINT PBM_SETBARCOLOR = WM_USER + 9;
constexpr UINT PBM_SETBKCOLOR = 0x2001;
constexpr DWORD PBS_SMOOTH = 0x01;
constexpr DWORD PBS_VERTICAL = 0x04;
struct TPBRange {
  Integer iLow = 0;
  Integer iHigh = 0;
};

// Hot-key edit
constexpr UINT HKM_SETHOTKEY = WM_USER + 1;   // WParam: key (low byte), HOTKEYF_ flags (high byte)
constexpr UINT HKM_GETHOTKEY = WM_USER + 2;
constexpr UINT HKM_SETRULES = WM_USER + 3;    // WParam: HKCOMB_ invalid combinations; LParam: HOTKEYF_ replacement
constexpr Word HOTKEYF_SHIFT = 0x01;
constexpr Word HOTKEYF_CONTROL = 0x02;
constexpr Word HOTKEYF_ALT = 0x04;
constexpr Word HOTKEYF_EXT = 0x08;
constexpr Word HKCOMB_NONE = 0x0001;
constexpr Word HKCOMB_S = 0x0002;
constexpr Word HKCOMB_C = 0x0004;
constexpr Word HKCOMB_A = 0x0008;
constexpr Word HKCOMB_SC = 0x0010;
constexpr Word HKCOMB_SA = 0x0020;
constexpr Word HKCOMB_CA = 0x0040;
constexpr Word HKCOMB_SCA = 0x0080;

// Up-down
constexpr UINT UDM_SETRANGE = WM_USER + 101;
constexpr UINT UDM_GETRANGE = WM_USER + 102;
constexpr UINT UDM_SETPOS = WM_USER + 103;
constexpr UINT UDM_GETPOS = WM_USER + 104;
constexpr UINT UDM_SETBUDDY = WM_USER + 105;
constexpr UINT UDM_GETBUDDY = WM_USER + 106;
constexpr UINT UDM_SETRANGE32 = WM_USER + 111;
constexpr UINT UDM_GETRANGE32 = WM_USER + 112;
constexpr UINT UDM_SETPOS32 = WM_USER + 113;
constexpr UINT UDM_GETPOS32 = WM_USER + 114;
constexpr Integer UDN_DELTAPOS = -722;

// ---------------------------------------------------------------------------
// Status bar
// ---------------------------------------------------------------------------
using TStatusPanelBevel = TPanelBevel;  // pbNone, pbLowered, pbRaised
VCL_DECLARE_ENUM(TPanelBevel)
enum TStatusPanelStyle { psText, psOwnerDraw };
VCL_DECLARE_ENUM(TStatusPanelStyle)

class TStatusBar;
class TStatusPanel;
using TDrawPanelEvent = TEvent<void(TStatusBar* StatusBar, TStatusPanel* Panel, const TRect& Rect)>;

class TStatusPanel : public TCollectionItem {
  VCL_DECLARE_CLASS(TStatusPanel, TCollectionItem)
 public:
  explicit TStatusPanel(TCollection* Collection);
  void Assign(TPersistent* Source) override;
  String GetDisplayName() const override;
  TAlignment GetAlignment() const { return FAlignment; }
  void SetAlignment(TAlignment V);
  TStatusPanelBevel GetBevel() const { return FBevel; }
  void SetBevel(TStatusPanelBevel V);
  TBiDiMode GetBiDiMode() const { return FBiDiMode; }
  void SetBiDiMode(TBiDiMode V);
  bool GetParentBiDiMode() const { return FParentBiDiMode; }
  void SetParentBiDiMode(bool V);
  bool IsBiDiModeStored() const { return !FParentBiDiMode; }
  // The bidi mode of the status bar while ParentBiDiMode is set.
  void ParentBiDiModeChanged();
  bool UseRightToLeftAlignment() const;
  bool UseRightToLeftReading() const;
  TStatusPanelStyle GetStyle() const { return FStyle; }
  void SetStyle(TStatusPanelStyle V);
  String GetText() const { return FText; }
  void SetText(const String& V);
  Integer GetWidth() const { return FWidth; }
  void SetWidth(Integer V);

 private:
  TAlignment FAlignment = taLeftJustify;
  TStatusPanelBevel FBevel = pbLowered;
  TBiDiMode FBiDiMode = bdLeftToRight;
  bool FParentBiDiMode = true;
  TStatusPanelStyle FStyle = psText;
  String FText;
  Integer FWidth = 50;
};

class TStatusPanels : public TCollection {
  VCL_DECLARE_CLASS(TStatusPanels, TCollection)
 public:
  explicit TStatusPanels(TStatusBar* StatusBar);
  TStatusPanel* Add() { return static_cast<TStatusPanel*>(TCollection::Add()); }
  TStatusPanel* AddItem(TStatusPanel* Item, Integer Index);
  TStatusPanel* Insert(Integer Index) { return static_cast<TStatusPanel*>(TCollection::Insert(Index)); }
  TStatusPanel* GetItem(Integer Index) const { return static_cast<TStatusPanel*>(TCollection::GetItem(Index)); }
  TStatusPanel* Items(Integer Index) const { return GetItem(Index); }
  TStatusPanel* operator[](Integer Index) const { return GetItem(Index); }
  void SetItem(Integer Index, TStatusPanel* Value) { TCollection::SetItem(Index, Value); }
  TPersistent* GetOwner() const override;
  TStatusBar* StatusBar() const { return FStatusBar; }

 protected:
  void Update(TCollectionItem* Item) override;

 private:
  TStatusBar* FStatusBar;
};

class TStatusBar : public TCustomControl {
  VCL_DECLARE_CLASS(TStatusBar, TCustomControl)
 public:
  explicit TStatusBar(TComponent* AOwner);
  ~TStatusBar() override;

  TStatusPanels* GetPanels() const { return FPanels.get(); }
  TStatusPanels* Panels() const { return FPanels.get(); }
  void SetPanels(TStatusPanels* V) { FPanels->Assign(V); }
  bool GetSimplePanel() const { return FSimplePanel; }
  void SetSimplePanel(bool V);
  String GetSimpleText() const { return FSimpleText; }
  void SetSimpleText(const String& V);
  bool GetSizeGrip() const { return FSizeGrip; }
  void SetSizeGrip(bool V);
  bool GetUseSystemFont() const { return FUseSystemFont; }
  void SetUseSystemFont(bool V);
  bool GetAutoHint() const { return FAutoHint; }
  void SetAutoHint(bool V) { FAutoHint = V; }
  // Client rectangle of a panel (the simple panel when SimplePanel is on).
  TRect PanelRect(Integer Index);
  // The panel at a client point, or -1.
  Integer PanelAt(Integer X, Integer Y);
  // Whether the size grip shows: SizeGrip on a sizeable form, in its corner.
  bool SizeGripShowing();
  bool ExecuteAction(TBasicAction* Action) override;
  void FlipChildren(bool AllLevels);

  TDrawPanelEvent OnDrawPanel;
  // With AutoHint: runs instead of showing the hint; OnHint may show it elsewhere.
  TNotifyEvent OnHint;

  VCL_BEGIN_MESSAGE_MAP
    VCL_MESSAGE_HANDLER(CN_DRAWITEM, CNDrawItem, TMessage)
    VCL_MESSAGE_HANDLER(SB_GETRECT, SBMessage, TMessage)
    VCL_MESSAGE_HANDLER(SB_GETPARTS, SBMessage, TMessage)
    VCL_MESSAGE_HANDLER(SB_GETBORDERS, SBMessage, TMessage)
    VCL_MESSAGE_HANDLER(SB_SIMPLE, SBMessage, TMessage)
    VCL_MESSAGE_HANDLER(SB_ISSIMPLE, SBMessage, TMessage)
    VCL_MESSAGE_HANDLER(SB_SETTEXT, SBMessage, TMessage)
    VCL_MESSAGE_HANDLER(SB_GETTEXT, SBMessage, TMessage)
    VCL_MESSAGE_HANDLER(SB_GETTEXTLENGTH, SBMessage, TMessage)
    VCL_MESSAGE_HANDLER(CM_BIDIMODECHANGED, CMBiDiModeChanged, TMessage)
    VCL_MESSAGE_HANDLER(CM_PARENTFONTCHANGED, CMParentFontChanged, TMessage)
    VCL_MESSAGE_HANDLER(WM_NCHITTEST, WMNCHitTest, TMessage)
  VCL_END_MESSAGE_MAP(TCustomControl)

 protected:
  // Owner drawing of a psOwnerDraw panel: OnDrawPanel, or a plain fill.
  virtual void DrawPanel(TStatusPanel* Panel, const TRect& Rect);
  // OnHint when assigned (true), else false: the hint is shown here.
  virtual bool DoHint();
  void Paint() override;
  void CreateParams(TCreateParams& Params) override;
  void Loaded() override;
  void SBMessage(TMessage& M);
  void CNDrawItem(TMessage& M);
  void CMBiDiModeChanged(TMessage& M);
  void CMParentFontChanged(TMessage& M);
  void WMNCHitTest(TMessage& M);
  void UpdatePanels();
  void PanelsChanged();

 private:
  friend class TStatusPanels;
  friend class TStatusPanel;
  void DrawBevel(TCanvas* C, TRect& R, TStatusPanelBevel Bevel);
  void DrawText(TCanvas* C, const TRect& R, const String& Text, TAlignment Alignment, bool RightToLeft);
  Integer GripWidth() const;
  std::unique_ptr<TStatusPanels> FPanels;
  bool FSimplePanel = false;
  String FSimpleText;
  bool FSizeGrip = true;
  bool FUseSystemFont = true;
  bool FAutoHint = false;
};

// ---------------------------------------------------------------------------
// Progress bar
// ---------------------------------------------------------------------------
enum TProgressBarOrientation { pbHorizontal, pbVertical };
VCL_DECLARE_ENUM(TProgressBarOrientation)

class TProgressBar : public TCustomControl {
  VCL_DECLARE_CLASS(TProgressBar, TCustomControl)
 public:
  explicit TProgressBar(TComponent* AOwner);

  Integer GetMin() const { return FMin; }
  // A minimum above the maximum (or a maximum below the minimum) raises
  // EInvalidOperation; the position is kept inside the range.
  void SetMin(Integer V);
  Integer GetMax() const { return FMax; }
  void SetMax(Integer V);
  void SetRange(Integer AMin, Integer AMax);
  Integer GetPosition() const { return FPosition; }
  // Kept inside Min..Max.
  void SetPosition(Integer V);
  Integer GetStep() const { return FStep; }
  void SetStep(Integer V);
  TProgressBarOrientation GetOrientation() const { return FOrientation; }
  void SetOrientation(TProgressBarOrientation V);
  bool GetSmooth() const { return FSmooth; }
  void SetSmooth(bool V);
  TColor GetBarColor() const { return FBarColor; }
  void SetBarColor(TColor V);
  TColor GetBackgroundColor() const { return FBackgroundColor; }
  void SetBackgroundColor(TColor V);
  // Advances by Step; past the maximum the bar starts again from the minimum.
  void StepIt();
  // Moves by Delta, kept inside the range.
  void StepBy(Integer Delta);
  Integer Min() const { return FMin; }
  Integer Max() const { return FMax; }
  Integer Position() const { return FPosition; }

  VCL_BEGIN_MESSAGE_MAP
    VCL_MESSAGE_HANDLER(PBM_SETRANGE, PBMessage, TMessage)
    VCL_MESSAGE_HANDLER(PBM_SETPOS, PBMessage, TMessage)
    VCL_MESSAGE_HANDLER(PBM_DELTAPOS, PBMessage, TMessage)
    VCL_MESSAGE_HANDLER(PBM_SETSTEP, PBMessage, TMessage)
    VCL_MESSAGE_HANDLER(PBM_STEPIT, PBMessage, TMessage)
    VCL_MESSAGE_HANDLER(PBM_SETRANGE32, PBMessage, TMessage)
    VCL_MESSAGE_HANDLER(PBM_GETRANGE, PBMessage, TMessage)
    VCL_MESSAGE_HANDLER(PBM_GETPOS, PBMessage, TMessage)
    VCL_MESSAGE_HANDLER(PBM_SETBARCOLOR, PBMessage, TMessage)
    VCL_MESSAGE_HANDLER(PBM_SETBKCOLOR, PBMessage, TMessage)
  VCL_END_MESSAGE_MAP(TCustomControl)

 protected:
  void Paint() override;
  void CreateParams(TCreateParams& Params) override;
  void PBMessage(TMessage& M);
  // The filled part of the client area.
  TRect BarRect();

 private:
  void Store(Integer Pos);
  Integer FMin = 0, FMax = 100, FPosition = 0, FStep = 10;
  TProgressBarOrientation FOrientation = pbHorizontal;
  bool FSmooth = false;
  TColor FBarColor = clDefault;
  TColor FBackgroundColor = clDefault;
};

// ---------------------------------------------------------------------------
// Hot-key edit
// ---------------------------------------------------------------------------
enum THKModifier { hkShift, hkCtrl, hkAlt, hkExt };
VCL_DECLARE_ENUM(THKModifier)
using THKModifiers = Set<THKModifier>;
VCL_DECLARE_SET(THKModifiers)
enum THKInvalidKey { hcNone, hcShift, hcCtrl, hcAlt, hcShiftCtrl, hcShiftAlt, hcCtrlAlt, hcShiftCtrlAlt };
VCL_DECLARE_ENUM(THKInvalidKey)
using THKInvalidKeys = Set<THKInvalidKey>;
VCL_DECLARE_SET(THKInvalidKeys)

class TCustomHotKey : public TCustomControl {
  VCL_DECLARE_CLASS(TCustomHotKey, TCustomControl)
 public:
  explicit TCustomHotKey(TComponent* AOwner);
  // The key with scShift, scCtrl and scAlt; 0 is none.
  TShortCut GetHotKey() const;
  void SetHotKey(TShortCut V);
  TShortCut HotKey() const { return GetHotKey(); }
  // Combinations that may not be entered, and the modifiers added to one.
  THKInvalidKeys GetInvalidKeys() const { return FInvalidKeys; }
  void SetInvalidKeys(THKInvalidKeys V);
  THKModifiers GetModifiers() const { return FModifiers; }
  void SetModifiers(THKModifiers V);
  TBorderStyle GetBorderStyle() const { return FBorderStyle; }
  void SetBorderStyle(TBorderStyle V);
  // What the edit shows: "Ctrl + Shift + A", "None".
  String HotKeyText();
  TNotifyEvent OnChange;

  VCL_BEGIN_MESSAGE_MAP
    VCL_MESSAGE_HANDLER(HKM_SETHOTKEY, HKMessage, TMessage)
    VCL_MESSAGE_HANDLER(HKM_GETHOTKEY, HKMessage, TMessage)
    VCL_MESSAGE_HANDLER(HKM_SETRULES, HKMessage, TMessage)
    VCL_MESSAGE_HANDLER(CN_COMMAND, CNCommand, TWMCommand)
    VCL_MESSAGE_HANDLER(WM_GETDLGCODE, WMGetDlgCode, TMessage)
    VCL_MESSAGE_HANDLER(WM_SETFOCUS, WMSetFocus, TWMSetFocus)
    VCL_MESSAGE_HANDLER(WM_KILLFOCUS, WMKillFocus, TWMKillFocus)
    VCL_MESSAGE_HANDLER(WM_SYSKEYDOWN, WMSysKey, TWMKey)
    VCL_MESSAGE_HANDLER(WM_SYSKEYUP, WMSysKey, TWMKey)
    VCL_MESSAGE_HANDLER(WM_SYSCHAR, WMSysKey, TWMKey)
  VCL_END_MESSAGE_MAP(TCustomControl)

 protected:
  void Paint() override;
  void KeyDown(Word& Key, TShiftState Shift) override;
  void KeyUp(Word& Key, TShiftState Shift) override;
  void KeyPress(Char& Key) override;
  void MouseDown(TMouseButton Button, TShiftState Shift, Integer X, Integer Y) override;
  virtual void Change();
  void HKMessage(TMessage& M);
  void CNCommand(TWMCommand& M);
  void WMGetDlgCode(TMessage& M);
  void WMSetFocus(TWMSetFocus& M);
  void WMKillFocus(TWMKillFocus& M);
  void WMSysKey(TWMKey& M);

 private:
  // Applies the rules to a typed key with HOTKEYF_ modifiers.
  Word ApplyRules(Word Key, Word Mods) const;
  void StoreTyped(Word Key, Word Mods);
  Word FKey = 'A';
  Word FMods = HOTKEYF_ALT;       // HOTKEYF_ flags
  Word FPartial = 0;              // modifiers held while no key is typed yet
  THKInvalidKeys FInvalidKeys{hcNone, hcShift};
  THKModifiers FModifiers{hkAlt};
  TBorderStyle FBorderStyle = bsSingle;
};

class THotKey : public TCustomHotKey {
  VCL_DECLARE_CLASS(THotKey, TCustomHotKey)
 public:
  using TCustomHotKey::TCustomHotKey;
};

// ---------------------------------------------------------------------------
// Up-down buttons
// ---------------------------------------------------------------------------
enum TUDAlignButton { udLeft, udRight };
VCL_DECLARE_ENUM(TUDAlignButton)
enum TUDOrientation { udHorizontal, udVertical };
VCL_DECLARE_ENUM(TUDOrientation)
enum TUDBtnType { btNext, btPrev };
VCL_DECLARE_ENUM(TUDBtnType)
using TUDClickEvent = TEvent<void(TObject* Sender, TUDBtnType Button)>;
using TUDChangingEvent = TEvent<void(TObject* Sender, bool& AllowChange)>;

class TCustomUpDown : public TCustomControl {
  VCL_DECLARE_CLASS(TCustomUpDown, TCustomControl)
 public:
  explicit TCustomUpDown(TComponent* AOwner);
  ~TCustomUpDown() override;
  // The buddy: it is moved beside the buttons and shows the position.
  TWinControl* GetAssociate() const { return FAssociate; }
  void SetAssociate(TWinControl* V);
  TUDAlignButton GetAlignButton() const { return FAlignButton; }
  void SetAlignButton(TUDAlignButton V);
  bool GetArrowKeys() const { return FArrowKeys; }
  void SetArrowKeys(bool V) { FArrowKeys = V; }
  Integer GetIncrement() const { return FIncrement; }
  void SetIncrement(Integer V) { FIncrement = V; }
  SmallInt GetMin() const { return FMin; }
  void SetMin(SmallInt V);
  SmallInt GetMax() const { return FMax; }
  void SetMax(SmallInt V);
  // Kept inside the range.
  SmallInt GetPosition() const { return FPosition; }
  void SetPosition(SmallInt V);
  TUDOrientation GetOrientation() const { return FOrientation; }
  void SetOrientation(TUDOrientation V);
  bool GetThousands() const { return FThousands; }
  void SetThousands(bool V);
  bool GetWrap() const { return FWrap; }
  void SetWrap(bool V) { FWrap = V; }
  // Presses a button as the user does: OnChanging, the position, the
  // buddy's text, OnClick.
  void Press(TUDBtnType Button);
  TUDClickEvent OnClick;
  TUDChangingEvent OnChanging;

  VCL_BEGIN_MESSAGE_MAP
    VCL_MESSAGE_HANDLER(UDM_GETPOS, UDMessage, TMessage)
    VCL_MESSAGE_HANDLER(UDM_SETPOS, UDMessage, TMessage)
    VCL_MESSAGE_HANDLER(UDM_GETPOS32, UDMessage, TMessage)
    VCL_MESSAGE_HANDLER(UDM_SETPOS32, UDMessage, TMessage)
    VCL_MESSAGE_HANDLER(UDM_SETRANGE, UDMessage, TMessage)
    VCL_MESSAGE_HANDLER(UDM_SETRANGE32, UDMessage, TMessage)
    VCL_MESSAGE_HANDLER(UDM_GETRANGE, UDMessage, TMessage)
    VCL_MESSAGE_HANDLER(UDM_GETBUDDY, UDMessage, TMessage)
  VCL_END_MESSAGE_MAP(TCustomControl)

 protected:
  virtual bool CanChange();
  virtual void DoClick(TUDBtnType Button);
  void Paint() override;
  void MouseDown(TMouseButton Button, TShiftState Shift, Integer X, Integer Y) override;
  void MouseUp(TMouseButton Button, TShiftState Shift, Integer X, Integer Y) override;
  void Notification(TComponent* AComponent, TOperation Operation) override;
  void Loaded() override;
  void UDMessage(TMessage& M);
  void UpdateAssociate();
  void PlaceBesideAssociate();
  // The position the buddy's text shows, when it is a number.
  void ReadAssociate();

 private:
  TWinControl* FAssociate = nullptr;
  TWndMethod FAssociateProc;
  TUDAlignButton FAlignButton = udRight;
  bool FArrowKeys = true;
  Integer FIncrement = 1;
  SmallInt FMin = 0, FMax = 100, FPosition = 0;
  TUDOrientation FOrientation = udVertical;
  bool FThousands = true;
  bool FWrap = false;
  Integer FPressed = -1;  // button held down: 0 next, 1 previous
  void AssociateWndProc(TMessage& M);
};

class TUpDown : public TCustomUpDown {
  VCL_DECLARE_CLASS(TUpDown, TCustomUpDown)
 public:
  using TCustomUpDown::TCustomUpDown;
};

}  // namespace vcl
