// Basic types of the OS slice: handles, message parameters and the small
// records that messages point to.
#pragma once

#include "System.h"
#include "gfx/Types.h"
#include "win/GdiHandles.h"

namespace vcl {

using UINT = Cardinal;
using DWORD = Cardinal;
using BOOL = Integer;
using LongBool = Integer;
using WordBool = Word;
using UINT_PTR = uintptr_t;
using LONG_PTR = intptr_t;
using WPARAM = uintptr_t;
using LPARAM = intptr_t;
using LRESULT = intptr_t;
using ATOM = Word;

// Window handles index the window table. They are never reused while the
// process runs, so a stale handle simply names no window.
using HWND = NativeUInt;
using HMENU = NativeUInt;
using HICON = NativeUInt;
using HCURSOR = NativeUInt;
using HINSTANCE = NativeUInt;
using HHOOK = NativeUInt;
using HDWP = NativeUInt;
using HMONITOR = NativeUInt;

// These share the handle type with real windows, and the parameter decides the meaning: 0 is the
// top of the stacking order as an insert-after value but the desktop as a window.
constexpr HWND HWND_TOP = 0;
constexpr HWND HWND_BOTTOM = 1;
// HWND is unsigned, so -1 and -2 become the two largest values of the type.
constexpr HWND HWND_TOPMOST = HWND(-1);
constexpr HWND HWND_NOTOPMOST = HWND(-2);
constexpr HWND HWND_DESKTOP = 0;
constexpr HWND HWND_BROADCAST = 0xFFFF;

// A point packed into 32 bits, as mouse messages carry it.
struct TSmallPoint {
  SmallInt x, y;
};
// Coordinates are cut to 16 bits, so values outside -32768 to 32767 do not survive the trip.
inline TSmallPoint PointToSmallPoint(const TPoint& P) { return {SmallInt(P.X), SmallInt(P.Y)}; }
inline TPoint SmallPointToPoint(const TSmallPoint& P) { return {P.x, P.y}; }
// The casts to Word keep a negative coordinate from spilling into the other half. The point (-5,
// 10) packs as 0x000AFFFB.
inline LPARAM PointToLParam(const TPoint& P) { return LPARAM(uint32_t(Word(P.X)) | (uint32_t(Word(P.Y)) << 16)); }
// Going through SmallInt restores the sign: the low half 0xFFFB becomes -5 again. Reading the
// halves with LoWord and HiWord would give 65531 instead, which is wrong for points left of or
// above the origin.
inline TPoint LParamToPoint(LPARAM L) { return {SmallInt(L & 0xFFFF), SmallInt((uintptr_t(L) >> 16) & 0xFFFF)}; }
// The halves are joined as unsigned 32-bit values, so where LPARAM has 64 bits a high half of
// 0xFFFF does not turn the result negative.
constexpr LPARAM MakeLParam(Word Lo, Word Hi) { return LPARAM(uint32_t(Lo) | (uint32_t(Hi) << 16)); }
constexpr WPARAM MakeWParam(Word Lo, Word Hi) { return WPARAM(uint32_t(Lo) | (uint32_t(Hi) << 16)); }
constexpr Word LoWord(uintptr_t V) { return Word(V & 0xFFFF); }
// Takes bits 16 to 31; on 64-bit builds anything above them is ignored.
constexpr Word HiWord(uintptr_t V) { return Word((V >> 16) & 0xFFFF); }

// A queued message.
struct TMsg {
  HWND hwnd = 0;
  UINT message = 0;
  WPARAM wParam = 0;
  LPARAM lParam = 0;
  DWORD time = 0;
  TPoint pt;
};
using PMsg = TMsg*;
using MSG = TMsg;

using TTimerProc = void (*)(HWND Wnd, UINT Msg, UINT_PTR IDEvent, DWORD Time);
using TFNWndProc = LRESULT (*)(HWND Wnd, UINT Msg, WPARAM WParam, LPARAM LParam);
using WNDPROC = TFNWndProc;

// The position and size a window is about to take or has taken; flags tell which of the fields
// count.
struct TWindowPos {
  HWND hwnd = 0;
  HWND hwndInsertAfter = 0;
  Integer x = 0, y = 0, cx = 0, cy = 0;
  UINT flags = 0;
};
using PWindowPos = TWindowPos*;

// By the OS's convention the first rectangle enters as the proposed window rectangle and leaves as
// the client rectangle.
struct TNCCalcSizeParams {
  TRect rgrc[3];
  PWindowPos lppos = nullptr;
};
using PNCCalcSizeParams = TNCCalcSizeParams*;

struct TCreateStruct {
  void* lpCreateParams = nullptr;
  HINSTANCE hInstance = 0;
  HMENU hMenu = 0;
  HWND hwndParent = 0;
  // Size comes before position and y before x, so initialising by position in the usual x, y, cx,
  // cy order would swap the values.
  Integer cy = 0, cx = 0, y = 0, x = 0;
  LONG_PTR style = 0;
  String lpszName;
  String lpszClass;
  DWORD dwExStyle = 0;
};
using PCreateStruct = TCreateStruct*;

// WM_NOTIFY's LParam.
struct TNMHdr {
  // Larger notification records begin with this header, so a receiver checks code before casting
  // to the larger type.
  HWND hwndFrom = 0;
  UINT_PTR idFrom = 0;
  Integer code = 0;
};
using PNMHdr = TNMHdr*;

// WM_DRAWITEM's LParam.
constexpr UINT ODT_MENU = 1, ODT_LISTBOX = 2, ODT_COMBOBOX = 3, ODT_BUTTON = 4, ODT_STATIC = 5, ODT_TAB = 101;
// Actions and states are bits that can be combined and are tested with a mask, unlike the ODT_
// control types, which are plain numbers.
constexpr UINT ODA_DRAWENTIRE = 1, ODA_SELECT = 2, ODA_FOCUS = 4;
constexpr UINT ODS_SELECTED = 0x0001, ODS_GRAYED = 0x0002, ODS_DISABLED = 0x0004, ODS_CHECKED = 0x0008,
               ODS_FOCUS = 0x0010, ODS_DEFAULT = 0x0020, ODS_COMBOBOXEDIT = 0x1000;
struct TDrawItemStruct {
  UINT CtlType = 0;
  UINT CtlID = 0;
  UINT itemID = 0;
  UINT itemAction = 0;
  UINT itemState = 0;
  HWND hwndItem = 0;
  HDC hDC = nullptr;
  TRect rcItem;
  UINT_PTR itemData = 0;
};
using PDrawItemStruct = TDrawItemStruct*;

struct TMinMaxInfo {
  TPoint ptReserved, ptMaxSize, ptMaxPosition, ptMinTrackSize, ptMaxTrackSize;
};
using PMinMaxInfo = TMinMaxInfo*;

}  // namespace vcl
