/*
 * Serves the docking code with small stand-alone helpers and keeps three pieces of state for the
 * whole program: the nesting count of the desktop lock, one title font and a hidden window that
 * relays setting changes. The form lookups end in a single name scan, fed from the screen's list
 * or from the dock manager's. The relay window is made when the first client registers, goes when
 * the last one leaves, and is closed for good at program exit. A lock and its unlock have to be
 * paired, since the desktop is released by the outermost unlock.
 */
#include "KxDockSupportProc.h"

#include <cmath>
#include <cstdlib>
#include <memory>
#include <vector>

#include "KxSysUtils.h"

namespace kx {

namespace {

// These are indexes that GetSysColor expects, so the platform fixes their values.
constexpr Integer kColorActiveCaption = 2;
constexpr Integer kColorInactiveCaption = 3;
constexpr Integer kColorCaptionText = 9;
constexpr Integer kColorInactiveCaptionText = 19;
constexpr Integer kColorGradientActiveCaption = 27;
constexpr Integer kColorGradientInactiveCaption = 28;

struct TLockState {
  Integer Count = 0;
  // Tells whether LockWindowUpdate succeeded, so that the last unlock releases nothing that was
  // not obtained.
  bool Locked = false;
} GLock;

std::unique_ptr<TFont>& TitleFont() {
  static std::unique_ptr<TFont> F;
  return F;
}

// The hidden window that passes setting and colour changes to its clients.
class TKxMsgWindow {
 public:
  // The handler captures this, so the object has to stay at its address while the window exists;
  // GMsgWindow therefore holds it by pointer.
  TKxMsgWindow() { FHandle = AllocateHWndEx(TWndMethod([this](TMessage& M) { WndProc(M); })); }
  ~TKxMsgWindow() {
    if (FHandle) DeallocateHWndEx(FHandle);
  }
  // Duplicates are kept: a client added twice is called twice per change and needs two removals.
  void Add(TObject* Client, const TNotifyEvent& Event) { FClients.push_back({Client, Event}); }
  void Remove(TObject* Client) {
    for (auto I = FClients.begin(); I != FClients.end(); ++I)
      if (I->Client == Client) {
        FClients.erase(I);
        return;
      }
  }
  bool Empty() const { return FClients.empty(); }
  HWND Handle() const { return FHandle; }

 private:
  struct TEntry {
    TObject* Client;
    TNotifyEvent Event;
  };
  void WndProc(TMessage& M) {
    if (M.Msg != WM_WININICHANGE && M.Msg != WM_SYSCOLORCHANGE) {
      M.Result = DefWindowProc(FHandle, M.Msg, M.WParam, M.LParam);
      return;
    }
    // A copy: a handler may unregister itself (or others) while we walk.
    std::vector<TEntry> Round = FClients;
    try {
      // The loop reads the local copy alone. A handler that unregisters the last client gets this
      // object deleted, so no member may be used from here on.
      for (auto& E : Round)
        if (E.Event) E.Event(nullptr);
    } catch (Exception&) {
      Application->HandleException(nullptr);
    }
  }
  HWND FHandle = 0;
  std::vector<TEntry> FClients;
};

// The message window lives from its first client to its last one, or to the
// end of the program. Its end is registered with atexit once the window
// exists, that is after the platform's utility window tables it is kept in:
// so it goes before them (a static of its own would go after them, when the
// program ends with a style still alive). Afterwards nothing makes a new one.
TKxMsgWindow* GMsgWindow = nullptr;
// Tells "no clients at the moment" apart from "the program is ending"; in both cases GMsgWindow is
// null.
bool GMsgWindowFinished = false;

void FinishMsgWindow() {
  TKxMsgWindow* W = GMsgWindow;
  // The pointer is cleared before the delete, so code that runs during the destruction already
  // finds no window.
  GMsgWindow = nullptr;
  GMsgWindowFinished = true;
  delete W;
}

Integer HexDigit(char C) {
  if (C >= '0' && C <= '9') return C - '0';
  if (C >= 'A' && C <= 'F') return C - 'A' + 10;
  if (C >= 'a' && C <= 'f') return C - 'a' + 10;
  return -1;
}

}  // namespace

namespace {
// The first match wins, so the scan direction matters when several forms share a name. Null
// entries are passed over.
template <class TAt>
TCustomForm* FindNamed(const String& Name, Integer Count, TAt At, TKxDockListScanKind ScanKind) {
  for (Integer K = 0; K < Count; ++K) {
    // With Count 3 and a scan that is not forward, K = 0, 1, 2 reads the entries 2, 1, 0.
    TCustomForm* F = At(ScanKind == lskForward ? K : Count - 1 - K);
    if (F && F->GetName() == Name) return F;
  }
  return nullptr;
}

TCustomForm* FindRegistered(bool Servers, const String& Name, TKxDockListScanKind ScanKind) {
  // Without this hook there is no dock manager list to search, and the lookup finds nothing.
  if (!KxDockRegisteredForms) return nullptr;
  const std::vector<TCustomForm*> Forms = KxDockRegisteredForms(Servers);
  return FindNamed(Name, Integer(Forms.size()), [&](Integer I) { return Forms[size_t(I)]; }, ScanKind);
}
}  // namespace

TCustomForm* KxDockFindDockFormFromScreen(const String& Name, TKxDockListScanKind ScanKind) {
  return FindNamed(Name, Screen->CustomFormCount(), [](Integer I) { return Screen->CustomForms(I); }, ScanKind);
}

TCustomForm* KxDockFindDockServerFromDockManager(const String& Name, bool, TKxDockListScanKind ScanKind) {
  return FindRegistered(true, Name, ScanKind);
}

TCustomForm* KxDockFindDockClientFromDockManager(const String& Name, bool, TKxDockListScanKind ScanKind) {
  return FindRegistered(false, Name, ScanKind);
}

TCustomForm* KxDockFindDockServerFormWithName(const String& Name, bool FromDockManager, bool Flag,
                                              TKxDockListScanKind ScanKind) {
  return FromDockManager ? KxDockFindDockServerFromDockManager(Name, Flag, ScanKind)
                         : KxDockFindDockFormFromScreen(Name, ScanKind);
}

TCustomForm* KxDockFindDockClientFormWithName(const String& Name, bool FromDockManager, bool Flag,
                                              TKxDockListScanKind ScanKind) {
  return FromDockManager ? KxDockFindDockClientFromDockManager(Name, Flag, ScanKind)
                         : KxDockFindDockFormFromScreen(Name, ScanKind);
}

TCustomForm* KxDockFindDockFormWithName(const String& Name, bool FromDockManager, bool Flag,
                                        TKxDockListScanKind ScanKind) {
  if (TCustomForm* F = KxDockFindDockClientFormWithName(Name, FromDockManager, Flag, ScanKind)) return F;
  // When the screen is searched, both lookups scan the same list, so this second one matters for
  // the dock manager's forms.
  return KxDockFindDockServerFormWithName(Name, FromDockManager, Flag, ScanKind);
}

Integer KxDockGetSysCaptionHeight() { return GetSystemMetrics(SM_CYCAPTION); }
Integer KxDockGetSysBorderWidth() { return GetSystemMetrics(SM_CXBORDER); }
Integer KxDockGetSysCaptionHeightAndBorderWidth() { return KxDockGetSysCaptionHeight() + KxDockGetSysBorderWidth(); }
TColor KxDockGetActiveTitleBeginColor() { return GetSysColor(kColorActiveCaption); }
TColor KxDockGetActiveTitleEndColor() { return GetSysColor(kColorGradientActiveCaption); }
TColor KxDockGetInactiveTitleBeginColor() { return GetSysColor(kColorInactiveCaption); }
TColor KxDockGetInactiveTitleEndColor() { return GetSysColor(kColorGradientInactiveCaption); }
TColor KxDockGetActiveTitleFontColor() { return GetSysColor(kColorCaptionText); }
TColor KxDockGetInactiveTitleFontColor() { return GetSysColor(kColorInactiveCaptionText); }
TColor KxDockGetTitleFontColor(bool Active) {
  return Active ? KxDockGetActiveTitleFontColor() : KxDockGetInactiveTitleFontColor();
}

// The static pointer owns the font: callers must not delete it, and changes they make to it are
// lost at the next call.
TFont* KxDockGetTitleFont() {
  auto& F = TitleFont();
  if (!F) F = std::make_unique<TFont>();
  // The caption font is the screen's standard font in bold.
  TFont Caption;
  Caption.SetStyle(TFontStyles{fsBold});
  F->Assign(&Caption);
  return F.get();
}

void KxDockLockWindow(TWinControl*) {
  // The platform is asked at the outermost call alone. The count rises even when the lock fails,
  // so that the unlocks still pair up.
  if (GLock.Count == 0) GLock.Locked = LockWindowUpdate(GetDesktopWindow());
  ++GLock.Count;
}

void KxDockUnLockWindow() {
  if (GLock.Count == 0) return;  // an unmatched unlock changes nothing
  // Two locks and two unlocks take the count through 1, 2, 1, 0; the desktop is released at 0.
  if (--GLock.Count == 0) {
    if (GLock.Locked) LockWindowUpdate(0);
    GLock.Locked = false;
  }
}

Integer KxDockLockCount() { return GLock.Count; }

void KxDockCreateNCMessage(TControl* Control, UINT Msg, Integer HTFlag, TWMNCHitMessage& Message,
                           const TPoint& Pos) {
  Message.Msg = Msg;
  Message.WParam = 0;
  Message.LParam = 0;
  Message.HitTest = HTFlag;
  TPoint P = Control->ClientToScreen(Pos);
  // The message carries signed 16-bit coordinates, so a point left of the primary monitor, say -5,
  // stays -5.
  Message.XCursor = SmallInt(P.X);
  Message.YCursor = SmallInt(P.Y);
}

TDockOrientation KxDockExchangeOrient(TDockOrientation Orient) {
  switch (Orient) {
    case doHorizontal: return doVertical;
    case doVertical: return doHorizontal;
    default: return Orient;
  }
}

void KxDockFrame3D(TCanvas* C, const TRect& R, TColor TopLeft, TColor BottomRight) {
  C->Pen()->SetColor(TopLeft);
  C->MoveTo(R.Left, R.Bottom - 1);
  C->LineTo(R.Left, R.Top);
  C->LineTo(R.Right - 1, R.Top);
  C->Pen()->SetColor(BottomRight);
  C->LineTo(R.Right - 1, R.Bottom - 1);
  // LineTo leaves out its end pixel, hence the extra step to R.Left - 1. For R = (0, 0, 10, 8) the
  // dark line runs from (9, 0) down to (9, 7) and then left through (0, 7).
  C->LineTo(R.Left - 1, R.Bottom - 1);
}

void KxDockRaisedBar(TCanvas* C, Integer X1, Integer Y1, Integer X2, Integer Y2) {
  C->Pen()->SetColor(clBtnHighlight);
  C->MoveTo(X2, Y1);
  C->LineTo(X1, Y1);
  C->LineTo(X1, Y2);
  C->Pen()->SetColor(clBtnShadow);
  C->LineTo(X2, Y2);
  // Here X2 and Y2 are themselves on the bar, unlike the right and bottom of a rectangle. Ending
  // at Y1 - 1 paints the corner (X2, Y1) dark.
  C->LineTo(X2, Y1 - 1);
}

TDockOrientation KxDockGetControlOrient(TControl* Control) {
  if (!Control) throw EAssertionFailed("Assertion failure (KxDockSupportProc)");
  switch (Control->GetAlign()) {
    case alTop:
    case alBottom: return doHorizontal;
    case alLeft:
    case alRight: return doVertical;
    default: return doNoOrient;
  }
}

// Measures across the docked edge: a control aligned to the top, 200 wide and 30 high, gives 30.
// One without an orientation raises.
Integer KxDockGetControlSize(TControl* Control) {
  switch (KxDockGetControlOrient(Control)) {
    case doHorizontal: return Control->Height();
    case doVertical: return Control->Width();
    default: throw EKxDockError(RsEDockCannotGetValueWithNoOrient);
  }
}

Integer KxDockGetMinOffset(Integer Limit, Integer Size, double Scale) {
  // The negated test also catches NaN, for which both comparisons fail. Size 25 at Scale 0.5 gives
  // 12.5, rounded to 12; a Limit of 10 then makes it 10.
  if (!(Scale >= 0 && Scale <= 1)) Scale = 1;
  const Integer V = Integer(std::nearbyint(Size * Scale));  // ties to even
  return std::min(Limit, V);
}

String KxDockStreamDataToString(TStream* Stream) {
  static const char* Digits = "0123456789ABCDEF";
  String S;
  Stream->SetPosition(0);
  const Int64 N = Stream->Size();
  S.reserve(size_t(N) * 2);
  Byte B;
  while (Stream->Read(&B, 1) == 1) {
    // The high half comes first: a byte of 63 gives 63 >> 4 = 3 and 63 & 15 = 15, so "3F".
    S += Digits[B >> 4];
    S += Digits[B & 15];
  }
  return S;
}

void KxDockStringToStreamData(TStream* Stream, const String& Data) {
  if (Data.size() % 2) throw EConvertError(Format(RsEDockHexTextOddLength, {Integer(Data.size())}));
  std::vector<Byte> Bytes;
  Bytes.reserve(Data.size() / 2);
  for (size_t I = 0; I < Data.size(); I += 2) {
    const Integer Hi = HexDigit(Data[I]), Lo = HexDigit(Data[I + 1]);
    if (Hi < 0 || Lo < 0)
      throw EConvertError(Format("'%s' is not a valid integer value", {"$" + Data.substr(I, 2)}));
    // "3F" becomes 3 * 16 + 15 = 63. HexDigit takes lower case too, so "3f" gives the same byte.
    Bytes.push_back(Byte(Hi * 16 + Lo));
  }
  if (!Bytes.empty()) Stream->WriteBuffer(Bytes.data(), Int64(Bytes.size()));
}

void RegisterSettingChangeClient(TObject* Client, const TNotifyEvent& Event) {
  // A registration during program exit is dropped, as a window made now would have nobody left to
  // delete it.
  if (GMsgWindowFinished) return;
  // A run may make several windows, one after another. The static below registers the exit handler
  // once, and the handler deletes whichever window exists at the end.
  if (!GMsgWindow) {
    GMsgWindow = new TKxMsgWindow;
    // Registered after the first window is made, so after the tables it
    // needs: the end runs before theirs.
    static const bool AtExit = std::atexit(&FinishMsgWindow) == 0;
    (void)AtExit;
  }
  GMsgWindow->Add(Client, Event);
}

void UnRegisterSettingChangeClient(TObject* Client) {
  if (!GMsgWindow) return;
  GMsgWindow->Remove(Client);
  if (GMsgWindow->Empty()) {
    TKxMsgWindow* W = GMsgWindow;
    GMsgWindow = nullptr;
    delete W;
  }
}

HWND KxDockSettingChangeWindow() { return GMsgWindow ? GMsgWindow->Handle() : 0; }

}  // namespace kx
