/*
 * Routes messages of hidden windows and pooled window procedures to methods, and adds a nested
 * hourglass plus small text, file and bitmap helpers. Two tables do the routing: one keyed by
 * window handle, for AllocateHWndEx, and one keyed by slot number, for KxMakeObjectInstance. Both
 * window procedures copy the method out under the table's lock and call it after releasing the
 * lock, so a handler may itself create or free windows and entry points. The hourglass keeps an
 * unlocked counter, and the helpers after it keep nothing between calls.
 */
#include "KxSysUtils.h"

#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstdio>
#include <array>
#include <map>
#include <mutex>
#include <set>
#include <utility>

#include "Classes.Streams.h"
#include "Classes.Threads.h"
#include "vcl/Forms.h"
#include "win/Windows.h"

namespace kx {

namespace {

const char* const DefaultUtilClassName = "TKxUtilWindowEx";

// Lock guards both containers. Classes remembers the names already known to use UtilWindowProc, so
// EnsureUtilClass queries the window system once per accepted name.
struct TUtilWindows {
  std::mutex Lock;
  std::map<HWND, TWndMethod> Methods;
  std::set<String> Classes;
};

// Lives as long as the process: windows of objects freed at exit (a static
// owner's components) still come back here.
TUtilWindows& UtilWindows() {
  static TUtilWindows* W = new TUtilWindows;
  return *W;
}

LRESULT UtilWindowProc(HWND Wnd, UINT Msg, WPARAM WParam, LPARAM LParam) {
  TWndMethod Method;
  {
    std::lock_guard<std::mutex> G(UtilWindows().Lock);
    auto It = UtilWindows().Methods.find(Wnd);
    if (It != UtilWindows().Methods.end()) Method = It->second;
    // WM_NCDESTROY is a window's last message, so the entry goes here even when DestroyWindow was
    // called directly. The copy taken above still receives this message.
    if (Msg == WM_NCDESTROY) UtilWindows().Methods.erase(Wnd);
  }
  // Before the method is attached (creation messages) the window answers as
  // any plain window does.
  if (!Method) return DefWindowProc(Wnd, Msg, WParam, LParam);
  TMessage M;
  M.Msg = Msg;
  M.WParam = WParam;
  M.LParam = LParam;
  Method(M);
  return M.Result;
}

// Registers ClassName with the utility window procedure once. False when the
// name is already taken by a class with another procedure.
bool EnsureUtilClass(const String& ClassName) {
  auto& W = UtilWindows();
  {
    std::lock_guard<std::mutex> G(W.Lock);
    if (W.Classes.count(ClassName)) return true;
  }
  TWndClass Existing;
  if (GetClassInfo(0, ClassName, Existing)) {
    // A class registered earlier with this same procedure is usable and is remembered below.
    if (Existing.lpfnWndProc != &UtilWindowProc) return false;
  } else {
    TWndClass C;
    C.lpfnWndProc = &UtilWindowProc;
    C.lpszClassName = ClassName;
    if (!RegisterClass(C)) return false;
  }
  std::lock_guard<std::mutex> G(W.Lock);
  W.Classes.insert(ClassName);
  return true;
}

// The pool of entry points: one plain function per slot, each calling the
// method stored in its slot.
struct TInstanceSlots {
  std::mutex Lock;
  TWndMethod Methods[KxObjectInstanceCapacity];
  bool Used[KxObjectInstanceCapacity] = {};
};

TInstanceSlots& InstanceSlots() {
  static TInstanceSlots S;
  return S;
}

// The HWND is ignored: the slot number compiled into each instantiation is what ties a plain
// function address to its method. A free slot answers 0 without reaching DefWindowProc.
template <Integer Slot>
LRESULT InstanceProc(HWND, UINT Msg, WPARAM WParam, LPARAM LParam) {
  TWndMethod Method;
  {
    std::lock_guard<std::mutex> G(InstanceSlots().Lock);
    if (InstanceSlots().Used[Slot]) Method = InstanceSlots().Methods[Slot];
  }
  if (!Method) return 0;
  TMessage M;
  M.Msg = Msg;
  M.WParam = WParam;
  M.LParam = LParam;
  Method(M);
  return M.Result;
}

template <Integer... Slots>
constexpr std::array<WNDPROC, sizeof...(Slots)> MakeInstanceProcs(std::integer_sequence<Integer, Slots...>) {
  return {&InstanceProc<Slots>...};
}

constexpr auto InstanceProcs = MakeInstanceProcs(std::make_integer_sequence<Integer, KxObjectInstanceCapacity>());

}  // namespace

WNDPROC KxMakeObjectInstance(const TWndMethod& Method) {
  auto& S = InstanceSlots();
  std::lock_guard<std::mutex> G(S.Lock);
  // The lowest free slot is taken, so a freed address can soon be handed out again and then
  // reaches the new method.
  for (Integer I = 0; I < KxObjectInstanceCapacity; ++I) {
    if (S.Used[I]) continue;
    S.Used[I] = true;
    S.Methods[I] = Method;
    return InstanceProcs[I];
  }
  throw EQuillException("No window-procedure instance is left: free unused ones first");
}

void KxFreeObjectInstance(WNDPROC Instance) {
  if (!Instance) return;
  auto& S = InstanceSlots();
  std::lock_guard<std::mutex> G(S.Lock);
  for (Integer I = 0; I < KxObjectInstanceCapacity; ++I)
    if (InstanceProcs[I] == Instance) {
      S.Used[I] = false;
      S.Methods[I] = TWndMethod();
      return;
    }
}

HWND AllocateHWndEx(const TWndMethod& Method, const String& AClassName) {
  const String ClassName = AClassName.empty() ? String(DefaultUtilClassName) : AClassName;
  if (!EnsureUtilClass(ClassName)) return 0;
  HWND H = CreateWindowEx(WS_EX_TOOLWINDOW, ClassName, "", WS_POPUP, 0, 0, 0, 0, 0);
  if (!H) return 0;
  // Locked only after creation: UtilWindowProc takes the same non-recursive mutex for the creation
  // messages, so holding it across CreateWindowEx would deadlock.
  std::lock_guard<std::mutex> G(UtilWindows().Lock);
  UtilWindows().Methods[H] = Method;
  return H;
}

void DeallocateHWndEx(HWND Wnd) {
  if (!Wnd) return;
  {
    std::lock_guard<std::mutex> G(UtilWindows().Lock);
    // Erasing first rejects foreign handles and repeated calls. It also detaches the method, so
    // the destruction messages go to DefWindowProc instead.
    if (!UtilWindows().Methods.erase(Wnd)) return;
  }
  DestroyWindow(Wnd);
}

void KxBroadcastMessage(UINT Msg, WPARAM WParam, LPARAM LParam) { SendMessage(HWND_BROADCAST, Msg, WParam, LParam); }

namespace {
Integer WaitCount = 0;
TCursor CursorBeforeWait = crDefault;
}  // namespace

void StartWait() {
  // Only the outermost call saves the cursor; a nested one would save the hourglass. Two starts
  // and two stops count 1, 2, 1, 0, and the last stop restores it.
  if (WaitCount++ == 0) CursorBeforeWait = Screen->GetCursor();
  Screen->SetCursor(crHourGlass);
}

void StopWait() {
  if (WaitCount == 0) return;
  if (--WaitCount == 0) Screen->SetCursor(CursorBeforeWait);
}

bool IsForegroundTask() {
  HWND F = GetForegroundWindow();
  if (!F) return false;
  DWORD Pid = 0;
  GetWindowThreadProcessId(F, &Pid);
  return Pid == DWORD(::getpid());
}

Integer CanvasMaxTextHeight(TCanvas* Canvas) {
  return Canvas->GetTextMetrics().tmHeight;
}

String StringsToStr(const TStrings* Strings, const String& Separator, bool AllowEmpty) {
  String Result;
  if (!Strings) return Result;
  // Tracks whether an entry was written, not the index. The entries "", "a", "b" with "," give
  // "a,b", or ",a,b" when AllowEmpty is set.
  bool First = true;
  for (Integer I = 0; I < Strings->Count(); ++I) {
    const String S = Strings->Get(I);
    if (S.empty() && !AllowEmpty) continue;
    if (!First) Result += Separator;
    Result += S;
    First = false;
  }
  return Result;
}

String LoadString(const String& FileName) {
  TFileStream F(FileName, fmOpenRead | fmShareDenyWrite);
  String Text(size_t(F.Size()), '\0');
  if (!Text.empty()) F.ReadBuffer(Text.data(), Int64(Text.size()));
  return Text;
}

void SaveString(const String& FileName, const String& Text) {
  const String Temp = FileName + ".kxtmp";
  try {
    // The stream closes at the end of this block, before the rename puts the finished file in
    // place.
    TFileStream F(Temp, fmCreate);
    if (!Text.empty()) F.WriteBuffer(Text.data(), Int64(Text.size()));
  } catch (...) {
    std::remove(Temp.c_str());
    throw;
  }
  if (std::rename(Temp.c_str(), FileName.c_str()) != 0) {
    // Saved before std::remove, which may overwrite errno.
    const Integer Err = errno;
    std::remove(Temp.c_str());
    RaiseLastOSError(Err);
  }
}

void OSCheck(bool RetVal) {
  if (!RetVal) RaiseLastOSError();
}

Integer StrFind(const String& SubStr, const String& S, Integer Start) {
  if (SubStr.empty()) return 0;
  const size_t From = size_t(std::max<Integer>(Start, 1) - 1);
  // The first test keeps the unsigned subtraction in the second from wrapping. Searching "LO" in
  // "Hello" matches at index 3 and returns 4.
  if (From >= S.size() || SubStr.size() > S.size() - From) return 0;
  auto Lower = [](char C) { return char(std::tolower(static_cast<unsigned char>(C))); };
  for (size_t I = From; I + SubStr.size() <= S.size(); ++I) {
    size_t J = 0;
    while (J < SubStr.size() && Lower(S[I + J]) == Lower(SubStr[J])) ++J;
    if (J == SubStr.size()) return Integer(I + 1);
  }
  return 0;
}

String XorString(const String& Key, const String& Source) {
  // Also keeps the modulo below from dividing by zero.
  if (Key.empty()) return Source;
  String Result = Source;
  for (size_t I = 0; I < Result.size(); ++I) Result[I] = char(Result[I] ^ Key[I % Key.size()]);
  return Result;
}

// The XOR can yield zero and control bytes, hence the hexadecimal. Key "AB" with "abc" gives the
// bytes 20 20 22, written "202022".
String XorEncode(const String& Key, const String& Source) { return BinToHex(XorString(Key, Source)); }

String XorDecode(const String& Key, const String& Source) { return XorString(Key, HexToBin(Source)); }

bool PtInRectExclusive(const TRect& R, const TPoint& P) {
  return P.X > R.Left && P.X < R.Right && P.Y > R.Top && P.Y < R.Bottom;
}

void ChangeBitmapColor(TBitmap* Bitmap, TColor FromColor, TColor ToColor) {
  if (!Bitmap || Bitmap->GetEmpty()) return;
  const TColor From = ColorToRGB(FromColor);
  const TColor To = ColorToRGB(ToColor);
  TCanvas* C = Bitmap->Canvas();
  for (Integer Y = 0; Y < Bitmap->GetHeight(); ++Y)
    for (Integer X = 0; X < Bitmap->GetWidth(); ++X)
      if (ColorToRGB(C->GetPixel(X, Y)) == From) C->SetPixel(X, Y, To);
}

String GetComputerName() {
  // The last byte stays zero, because gethostname need not terminate a name it cuts short.
  char Buf[256] = {};
  if (::gethostname(Buf, sizeof(Buf) - 1) != 0) return String();
  return String(Buf);
}

namespace {

// Calls Found(word) for each word until it returns false.
template <class F>
void ForEachWord(const String& S, const TSysCharSet& Delims, F Found) {
  size_t I = 0;
  while (I < S.size()) {
    while (I < S.size() && CharInSet(S[I], Delims)) ++I;
    // Reached after trailing delimiters, so ",a,,b," yields just "a" and "b".
    if (I >= S.size()) return;
    size_t J = I;
    while (J < S.size() && !CharInSet(S[J], Delims)) ++J;
    if (!Found(S.substr(I, J - I))) return;
    I = J;
  }
}

}  // namespace

Integer WordCount(const String& S, const TSysCharSet& WordDelims) {
  Integer N = 0;
  ForEachWord(S, WordDelims, [&](const String&) { return ++N, true; });
  return N;
}

String ExtractWord(Integer N, const String& S, const TSysCharSet& WordDelims) {
  String Result;
  Integer I = 0;
  ForEachWord(S, WordDelims, [&](const String& W) {
    if (++I < N) return true;
    Result = W;
    return false;
  });
  // With N below 1 the callback stops at the first word, so that result is discarded here.
  return N >= 1 ? Result : String();
}

}  // namespace kx
