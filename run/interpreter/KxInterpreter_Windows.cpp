/*
 * Gives scripts the Windows unit: point and rectangle records, a message box, and the constants
 * for its flags and for virtual keys. The records are left to the pointrect helpers, registered
 * here under this unit's name. A script's MessageBox call converts its four arguments and passes
 * them to the dialog layer, whose answer becomes the script's result. The constants are added from
 * two tables with a loop for the function keys between them.
 */
#include "KxInterpreter_Windows.h"

#include "vcl/Dialogs.h"
#include "KxInterpreterPointRect.internal.h"
#include "win/Windows.h"

namespace kx::KxInterpreter_Windows {

Variant Point2Var(const TPoint& Point) { return pointrect::PointVar(Point); }
TPoint Var2Point(const Variant& Value) { return pointrect::VarPoint(Value); }
Variant Rect2Var(const TRect& Rect) { return pointrect::RectVar(Rect); }
TRect Var2Rect(const Variant& Value) { return pointrect::VarRect(Value); }

namespace {

// Scripts' message boxes go to the platform's message box, which a person
// answers or, in a headless run, the dialog hook (a queued answer or a
// handler); there is no system library to call here.
void ScriptMessageBox(Variant& V, TKxInterpreterArgs& A) {
  using namespace wrap;
  // The script passes the window handle and the flags as plain Integers, so both are cast to the
  // platform types here; the two strings go on in the order the script gave them.
  V = vcl::MessageBox(HWND(I(A, 0)), S(A, 1), S(A, 2), UINT(I(A, 3)));
}

}  // namespace

void RegisterKxInterpreterAdapter(TKxInterpreterAdapter* Adapter) {
  const String U = "Windows";
  pointrect::Register(Adapter, U);
  Adapter->AddFunction(U, "MessageBox", ScriptMessageBox, 4,
                       {varInteger, varString, varString, varInteger}, varInteger);

  // The message-box values are bit groups meant to be combined: MB_YESNO with MB_ICONQUESTION is
  // 0x4 + 0x20 = 0x24, and MB_TYPEMASK takes 0x4 out of it again, MB_ICONMASK 0x20. Several names
  // share a value, such as MB_ICONWARNING and MB_ICONEXCLAMATION, so a number does not lead back
  // to a single name.
  const std::pair<const char*, Integer> Consts[] = {
      {"MB_OK", 0x0}, {"MB_OKCANCEL", 0x1}, {"MB_ABORTRETRYIGNORE", 0x2}, {"MB_YESNOCANCEL", 0x3},
      {"MB_YESNO", 0x4}, {"MB_RETRYCANCEL", 0x5}, {"MB_ICONHAND", 0x10}, {"MB_ICONQUESTION", 0x20},
      {"MB_ICONEXCLAMATION", 0x30}, {"MB_ICONASTERISK", 0x40}, {"MB_USERICON", 0x80},
      {"MB_ICONWARNING", 0x30}, {"MB_ICONERROR", 0x10}, {"MB_ICONINFORMATION", 0x40},
      {"MB_ICONSTOP", 0x10}, {"MB_DEFBUTTON1", 0x0}, {"MB_DEFBUTTON2", 0x100},
      {"MB_DEFBUTTON3", 0x200}, {"MB_DEFBUTTON4", 0x300}, {"MB_APPLMODAL", 0x0},
      {"MB_SYSTEMMODAL", 0x1000}, {"MB_TASKMODAL", 0x2000}, {"MB_HELP", 0x4000},
      {"MB_NOFOCUS", 0x8000}, {"MB_SETFOREGROUND", 0x10000}, {"MB_DEFAULT_DESKTOP_ONLY", 0x20000},
      {"MB_TOPMOST", 0x40000}, {"MB_RIGHT", 0x80000}, {"MB_RTLREADING", 0x100000},
      {"MB_SERVICE_NOTIFICATION", 0x200000}, {"MB_SERVICE_NOTIFICATION_NT3X", 0x40000},
      {"MB_TYPEMASK", 0xF}, {"MB_ICONMASK", 0xF0}, {"MB_DEFMASK", 0xF00}, {"MB_MODEMASK", 0x3000},
      {"MB_MISCMASK", 0xC000},
      {"VK_LBUTTON", 0x01}, {"VK_RBUTTON", 0x02}, {"VK_CANCEL", 0x03}, {"VK_MBUTTON", 0x04},
      {"VK_BACK", 0x08}, {"VK_TAB", 0x09}, {"VK_CLEAR", 0x0C}, {"VK_RETURN", 0x0D},
      {"VK_SHIFT", 0x10}, {"VK_CONTROL", 0x11}, {"VK_MENU", 0x12}, {"VK_PAUSE", 0x13},
      {"VK_CAPITAL", 0x14}, {"VK_KANA", 0x15}, {"VK_HANGUL", 0x15}, {"VK_JUNJA", 0x17},
      {"VK_FINAL", 0x18}, {"VK_HANJA", 0x19}, {"VK_KANJI", 0x19}, {"VK_CONVERT", 0x1C},
      {"VK_NONCONVERT", 0x1D}, {"VK_ACCEPT", 0x1E}, {"VK_MODECHANGE", 0x1F}, {"VK_ESCAPE", 0x1B},
      {"VK_SPACE", 0x20}, {"VK_PRIOR", 0x21}, {"VK_NEXT", 0x22}, {"VK_END", 0x23},
      {"VK_HOME", 0x24}, {"VK_LEFT", 0x25}, {"VK_UP", 0x26}, {"VK_RIGHT", 0x27},
      {"VK_DOWN", 0x28}, {"VK_SELECT", 0x29}, {"VK_PRINT", 0x2A}, {"VK_EXECUTE", 0x2B},
      {"VK_SNAPSHOT", 0x2C}, {"VK_INSERT", 0x2D}, {"VK_DELETE", 0x2E}, {"VK_HELP", 0x2F},
      {"VK_LWIN", 0x5B}, {"VK_RWIN", 0x5C}, {"VK_APPS", 0x5D},
      {"VK_NUMPAD0", 0x60}, {"VK_NUMPAD1", 0x61}, {"VK_NUMPAD2", 0x62}, {"VK_NUMPAD3", 0x63},
      {"VK_NUMPAD4", 0x64}, {"VK_NUMPAD5", 0x65}, {"VK_NUMPAD6", 0x66}, {"VK_NUMPAD7", 0x67},
      {"VK_NUMPAD8", 0x68}, {"VK_NUMPAD9", 0x69}, {"VK_MULTIPLY", 0x6A}, {"VK_ADD", 0x6B},
      {"VK_SEPARATOR", 0x6C}, {"VK_SUBTRACT", 0x6D}, {"VK_DECIMAL", 0x6E}, {"VK_DIVIDE", 0x6F},
  };
  for (const auto& C : Consts) Adapter->AddConst(U, C.first, C.second);
  // The function keys have consecutive codes, so they are computed: VK_F1 is 0x6F + 1 = 0x70 and
  // VK_F24 is 0x6F + 24 = 0x87.
  for (Integer F = 1; F <= 24; ++F) Adapter->AddConst(U, "VK_F" + IntToStr(F), 0x6F + F);
  // The remaining keys, whose codes lie above those of the function keys.
  const std::pair<const char*, Integer> Keys[] = {
      {"VK_NUMLOCK", 0x90}, {"VK_SCROLL", 0x91}, {"VK_LSHIFT", 0xA0}, {"VK_RSHIFT", 0xA1},
      {"VK_LCONTROL", 0xA2}, {"VK_RCONTROL", 0xA3}, {"VK_LMENU", 0xA4}, {"VK_RMENU", 0xA5},
      {"VK_PROCESSKEY", 0xE5}, {"VK_ATTN", 0xF6}, {"VK_CRSEL", 0xF7}, {"VK_EXSEL", 0xF8},
      {"VK_EREOF", 0xF9}, {"VK_PLAY", 0xFA}, {"VK_ZOOM", 0xFB}, {"VK_NONAME", 0xFC},
      {"VK_PA1", 0xFD}, {"VK_OEM_CLEAR", 0xFE},
  };
  for (const auto& C : Keys) Adapter->AddConst(U, C.first, C.second);
}

}  // namespace kx::KxInterpreter_Windows
