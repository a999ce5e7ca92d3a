// Free routines of the docking framework: dock forms by name, caption
// metrics and colours, the window-update lock, non-client mouse messages,
// orientation helpers, the hexadecimal text of binary streams and the
// notification of system setting changes.
#pragma once

#include "KxDockGlobals.h"
#include "vcl/Forms.h"

namespace kx {

// Lookups by name (exact, case-sensitive). FromDockManager searches the
// forms of the servers or clients registered with the global dock manager,
// otherwise the screen's forms. Flag has no effect.
TCustomForm* KxDockFindDockFormFromScreen(const String& Name, TKxDockListScanKind ScanKind = lskForward);
TCustomForm* KxDockFindDockServerFromDockManager(const String& Name, bool Flag = false,
                                                 TKxDockListScanKind ScanKind = lskForward);
TCustomForm* KxDockFindDockClientFromDockManager(const String& Name, bool Flag = false,
                                                 TKxDockListScanKind ScanKind = lskForward);
TCustomForm* KxDockFindDockServerFormWithName(const String& Name, bool FromDockManager = false, bool Flag = false,
                                              TKxDockListScanKind ScanKind = lskForward);
TCustomForm* KxDockFindDockClientFormWithName(const String& Name, bool FromDockManager = false, bool Flag = false,
                                              TKxDockListScanKind ScanKind = lskForward);
// The client form of that name, else the server form.
TCustomForm* KxDockFindDockFormWithName(const String& Name, bool FromDockManager = false, bool Flag = false,
                                        TKxDockListScanKind ScanKind = lskForward);

// Caption metrics, colours and font.
Integer KxDockGetSysCaptionHeight();
Integer KxDockGetSysBorderWidth();
Integer KxDockGetSysCaptionHeightAndBorderWidth();
TColor KxDockGetActiveTitleBeginColor();
TColor KxDockGetActiveTitleEndColor();
TColor KxDockGetInactiveTitleBeginColor();
TColor KxDockGetInactiveTitleEndColor();
TColor KxDockGetActiveTitleFontColor();
TColor KxDockGetInactiveTitleFontColor();
TColor KxDockGetTitleFontColor(bool Active);
// One font shared by every caller, refreshed from the caption font each call.
TFont* KxDockGetTitleFont();

// Locks window updates of the desktop; calls nest.
void KxDockLockWindow(TWinControl* Control);
void KxDockUnLockWindow();
Integer KxDockLockCount();

// A non-client mouse message for a point given in Control's client
// coordinates (the message carries screen coordinates).
void KxDockCreateNCMessage(TControl* Control, UINT Msg, Integer HTFlag, TWMNCHitMessage& Message,
                           const TPoint& Pos);

// A one-pixel 3D frame inside R: TopLeft on the top and left edges,
// BottomRight on the others.
void KxDockFrame3D(TCanvas* Canvas, const TRect& R, TColor TopLeft, TColor BottomRight);
// A raised grabber bar from (X1, Y1) to (X2, Y2): light top and left, dark
// bottom and right.
void KxDockRaisedBar(TCanvas* Canvas, Integer X1, Integer Y1, Integer X2, Integer Y2);

TDockOrientation KxDockExchangeOrient(TDockOrientation Orient);
TDockOrientation KxDockGetControlOrient(TControl* Control);
Integer KxDockGetControlSize(TControl* Control);
Integer KxDockGetMinOffset(Integer Limit, Integer Size, double Scale);

// The whole stream as upper-case hexadecimal digits, two per byte.
String KxDockStreamDataToString(TStream* Stream);
// Writes the bytes the text spells at the stream's position. The whole text
// is checked first: an odd digit count or a character that is no hexadecimal
// digit raises and writes nothing.
void KxDockStringToStreamData(TStream* Stream, const String& Data);

// Objects told about system setting and colour changes.
void RegisterSettingChangeClient(TObject* Client, const TNotifyEvent& Event);
void UnRegisterSettingChangeClient(TObject* Client);
// The hidden window that receives the broadcasts (0 while nobody listens).
HWND KxDockSettingChangeWindow();

}  // namespace kx
