// Small system and drawing routines shared by the library's packages:
// hidden utility windows, the foreground test, text and string helpers,
// and a few rectangle and bitmap helpers.
#pragma once

#include "gfx/Graphics.h"
#include "vcl/Controls.h"

namespace kx {
using namespace vcl;

// Creates a hidden top-level window whose messages go to Method and returns
// its handle (0 when no window could be made). Being top-level, it takes part
// in system-wide notifications such as WM_WININICHANGE and WM_SYSCOLORCHANGE
// (see KxBroadcastMessage). AClassName names the window class; empty uses the
// library's own. Messages Method leaves alone answer with the Result it set
// (0 unless changed); nothing else handles them.
HWND AllocateHWndEx(const TWndMethod& Method, const String& AClassName = String());
// Destroys a window made by AllocateHWndEx. 0 and handles that are no such
// window are ignored.
void DeallocateHWndEx(HWND Wnd);

// A window-procedure entry point that hands each message to Method (as a
// TMessage; the Result it sets is returned). Entry points come from a fixed
// pool of KxObjectInstanceCapacity; asking for more raises EQuillException.
// Give each back with KxFreeObjectInstance (null and unknown ones are
// ignored); a freed entry point answers 0 until it is handed out again.
constexpr Integer KxObjectInstanceCapacity = 256;
WNDPROC KxMakeObjectInstance(const TWndMethod& Method);
void KxFreeObjectInstance(WNDPROC Instance);

// Sends Msg to every top-level window, as the system does when its settings
// or colours change: SendMessage(HWND_BROADCAST, ...). Windows of the calling
// thread get it at once; those of other threads get it posted. Windows
// destroyed by an earlier receiver are skipped.
void KxBroadcastMessage(UINT Msg, WPARAM WParam = 0, LPARAM LParam = 0);

// The hourglass while work runs: StartWait shows it, StopWait puts back
// the cursor the screen had before the first StartWait. Calls nest; a
// StopWait without a StartWait does nothing. Main thread only.
void StartWait();
void StopWait();

// StartWait for the lifetime of the object.
class TKxWaitCursor {
 public:
  TKxWaitCursor() { StartWait(); }
  ~TKxWaitCursor() { StopWait(); }
  TKxWaitCursor(const TKxWaitCursor&) = delete;
  TKxWaitCursor& operator=(const TKxWaitCursor&) = delete;
};

// True when the foreground window belongs to this process.
bool IsForegroundTask();

// The height in pixels of the tallest character cell of Canvas's current
// font. The font stays selected.
Integer CanvasMaxTextHeight(TCanvas* Canvas);

// The entries of Strings in order, joined by Separator. Without AllowEmpty,
// empty entries are left out (and take no separator). A null list gives "".
String StringsToStr(const TStrings* Strings, const String& Separator, bool AllowEmpty);

// The date the library reads back for a value that holds no date
// (1 January of year 1, the earliest date a TDateTime encodes).
constexpr TDateTime NullDate = -693594.0;

// The whole file as one text. A missing or unreadable file raises
// EFOpenError naming it.
String LoadString(const String& FileName);
// Writes Text as the whole file, replacing what was there. The text goes to
// a temporary file beside it first, so a failed write leaves the old file
// as it was; failures raise the file error or the OS's error.
void SaveString(const String& FileName, const String& Text);

// Raises the operating system's last error when RetVal is false.
void OSCheck(bool RetVal);

// The 1-based position of the first occurrence of SubStr in S at or after
// Start, ignoring ASCII case; 0 when there is none or SubStr is empty.
// Starts below 1 count as 1.
Integer StrFind(const String& SubStr, const String& S, Integer Start = 1);

// Words of S separated by any run of the delimiter characters (empty words
// are skipped): how many there are, and word N counted from 1 ("" when there
// are fewer words; delimiters are bytes, so use ASCII delimiters with UTF-8).
Integer WordCount(const String& S, const TSysCharSet& WordDelims);
String ExtractWord(Integer N, const String& S, const TSysCharSet& WordDelims);

// Keyed scrambling of stored text. This hides text from a casual look at a
// file; it is not encryption and must not be used to protect secrets.
// XorString combines each byte of Source with the key's bytes in turn (an
// empty key leaves Source as it is); applied twice it gives Source back.
String XorString(const String& Key, const String& Source);
// XorString's bytes written as upper-case hexadecimal, so the result is
// plain text; XorDecode reverses it and raises EConvertError for text that
// is not such hexadecimal.
String XorEncode(const String& Key, const String& Source);
String XorDecode(const String& Key, const String& Source);

// True only for a point strictly inside R (not on any edge).
bool PtInRectExclusive(const TRect& R, const TPoint& P);

// Replaces every pixel of FromColor (compared as RGB) by ToColor, in place.
void ChangeBitmapColor(TBitmap* Bitmap, TColor FromColor, TColor ToColor);

// The computer's network name; "" when the system cannot tell.
String GetComputerName();

}  // namespace kx
