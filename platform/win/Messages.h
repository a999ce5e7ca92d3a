// Window message numbers and the typed message records.
//
// TMessage is the generic record every window procedure and control handler
// receives. The typed records (TWMKey, TWMMouse, ...) have the same layout and
// name the parts of WParam/LParam a message carries; view a TMessage through
// one with MsgAs<TWMKey>(Message). WParam and LParam are pointer-sized, so a
// message can carry a pointer (THintInfo*, a DC, a window handle).
#pragma once

#include "win/WinTypes.h"

namespace vcl {

// ---------------------------------------------------------------------------
// Window messages
// ---------------------------------------------------------------------------
constexpr UINT WM_NULL = 0x0000;
constexpr UINT WM_CREATE = 0x0001;
constexpr UINT WM_DESTROY = 0x0002;
constexpr UINT WM_MOVE = 0x0003;
constexpr UINT WM_SIZE = 0x0005;
constexpr UINT WM_ACTIVATE = 0x0006;
constexpr UINT WM_SETFOCUS = 0x0007;
constexpr UINT WM_KILLFOCUS = 0x0008;
constexpr UINT WM_ENABLE = 0x000A;
constexpr UINT WM_SETREDRAW = 0x000B;
constexpr UINT WM_SETTEXT = 0x000C;
constexpr UINT WM_GETTEXT = 0x000D;
constexpr UINT WM_GETTEXTLENGTH = 0x000E;
constexpr UINT WM_PAINT = 0x000F;
constexpr UINT WM_CLOSE = 0x0010;
constexpr UINT WM_QUERYENDSESSION = 0x0011;
constexpr UINT WM_QUIT = 0x0012;
constexpr UINT WM_QUERYOPEN = 0x0013;
constexpr UINT WM_ERASEBKGND = 0x0014;
constexpr UINT WM_SYSCOLORCHANGE = 0x0015;
constexpr UINT WM_ENDSESSION = 0x0016;
constexpr UINT WM_SHOWWINDOW = 0x0018;
constexpr UINT WM_WININICHANGE = 0x001A;
// This is a second name for the same number, so a switch cannot have a case for both this and
// WM_WININICHANGE.
constexpr UINT WM_SETTINGCHANGE = WM_WININICHANGE;
constexpr UINT WM_ACTIVATEAPP = 0x001C;
constexpr UINT WM_FONTCHANGE = 0x001D;
constexpr UINT WM_TIMECHANGE = 0x001E;
constexpr UINT WM_CANCELMODE = 0x001F;
constexpr UINT WM_SETCURSOR = 0x0020;
constexpr UINT WM_MOUSEACTIVATE = 0x0021;
constexpr UINT WM_CHILDACTIVATE = 0x0022;
constexpr UINT WM_GETMINMAXINFO = 0x0024;
constexpr UINT WM_DRAWITEM = 0x002B;
constexpr UINT WM_MEASUREITEM = 0x002C;
constexpr UINT WM_DELETEITEM = 0x002D;
constexpr UINT WM_VKEYTOITEM = 0x002E;
constexpr UINT WM_CHARTOITEM = 0x002F;
constexpr UINT WM_SETFONT = 0x0030;
constexpr UINT WM_GETFONT = 0x0031;
constexpr UINT WM_COMPAREITEM = 0x0039;
constexpr UINT WM_WINDOWPOSCHANGING = 0x0046;
constexpr UINT WM_WINDOWPOSCHANGED = 0x0047;
constexpr UINT WM_NOTIFY = 0x004E;
constexpr UINT WM_HELP = 0x0053;
constexpr UINT WM_NOTIFYFORMAT = 0x0055;
constexpr UINT WM_CONTEXTMENU = 0x007B;
constexpr UINT WM_STYLECHANGING = 0x007C;
constexpr UINT WM_STYLECHANGED = 0x007D;
constexpr UINT WM_GETICON = 0x007F;
constexpr UINT WM_SETICON = 0x0080;
constexpr UINT WM_NCCREATE = 0x0081;
constexpr UINT WM_NCDESTROY = 0x0082;
constexpr UINT WM_NCCALCSIZE = 0x0083;
constexpr UINT WM_NCHITTEST = 0x0084;
constexpr UINT WM_NCPAINT = 0x0085;
constexpr UINT WM_NCACTIVATE = 0x0086;
constexpr UINT WM_GETDLGCODE = 0x0087;
// The non-client mouse messages run in the same order as the client ones, 0x0160 lower:
// WM_NCLBUTTONDOWN 0x00A1 + 0x0160 = 0x0201, which is WM_LBUTTONDOWN, and so on up to
// WM_NCMBUTTONDBLCLK. They lie outside WM_MOUSEFIRST..WM_MOUSELAST, so a range test for mouse
// input has to cover them separately.
constexpr UINT WM_NCMOUSEMOVE = 0x00A0;
constexpr UINT WM_NCLBUTTONDOWN = 0x00A1;
constexpr UINT WM_NCLBUTTONUP = 0x00A2;
constexpr UINT WM_NCLBUTTONDBLCLK = 0x00A3;
constexpr UINT WM_NCRBUTTONDOWN = 0x00A4;
constexpr UINT WM_NCRBUTTONUP = 0x00A5;
constexpr UINT WM_NCRBUTTONDBLCLK = 0x00A6;
constexpr UINT WM_NCMBUTTONDOWN = 0x00A7;
constexpr UINT WM_NCMBUTTONUP = 0x00A8;
constexpr UINT WM_NCMBUTTONDBLCLK = 0x00A9;
// Range bound with the same value as WM_KEYDOWN. A test from here to WM_KEYLAST, both included,
// takes in the character messages as well as the key presses and releases.
constexpr UINT WM_KEYFIRST = 0x0100;
constexpr UINT WM_KEYDOWN = 0x0100;
constexpr UINT WM_KEYUP = 0x0101;
constexpr UINT WM_CHAR = 0x0102;
constexpr UINT WM_DEADCHAR = 0x0103;
constexpr UINT WM_SYSKEYDOWN = 0x0104;
constexpr UINT WM_SYSKEYUP = 0x0105;
constexpr UINT WM_SYSCHAR = 0x0106;
constexpr UINT WM_SYSDEADCHAR = 0x0107;
constexpr UINT WM_KEYLAST = 0x0108;
constexpr UINT WM_INITDIALOG = 0x0110;
constexpr UINT WM_COMMAND = 0x0111;
constexpr UINT WM_SYSCOMMAND = 0x0112;
constexpr UINT WM_TIMER = 0x0113;
constexpr UINT WM_HSCROLL = 0x0114;
constexpr UINT WM_VSCROLL = 0x0115;
constexpr UINT WM_INITMENU = 0x0116;
constexpr UINT WM_INITMENUPOPUP = 0x0117;
constexpr UINT WM_MENUSELECT = 0x011F;
constexpr UINT WM_MENUCHAR = 0x0120;
constexpr UINT WM_ENTERIDLE = 0x0121;
constexpr UINT WM_CHANGEUISTATE = 0x0127;
constexpr UINT WM_UPDATEUISTATE = 0x0128;
constexpr UINT WM_QUERYUISTATE = 0x0129;
constexpr UINT WM_CTLCOLORMSGBOX = 0x0132;
constexpr UINT WM_CTLCOLOREDIT = 0x0133;
constexpr UINT WM_CTLCOLORLISTBOX = 0x0134;
constexpr UINT WM_CTLCOLORBTN = 0x0135;
constexpr UINT WM_CTLCOLORDLG = 0x0136;
constexpr UINT WM_CTLCOLORSCROLLBAR = 0x0137;
constexpr UINT WM_CTLCOLORSTATIC = 0x0138;
// Lower bound of the client mouse range, equal to WM_MOUSEMOVE; a handler can have a case for one
// of the two names, not both.
constexpr UINT WM_MOUSEFIRST = 0x0200;
constexpr UINT WM_MOUSEMOVE = 0x0200;
constexpr UINT WM_LBUTTONDOWN = 0x0201;
constexpr UINT WM_LBUTTONUP = 0x0202;
constexpr UINT WM_LBUTTONDBLCLK = 0x0203;
constexpr UINT WM_RBUTTONDOWN = 0x0204;
constexpr UINT WM_RBUTTONUP = 0x0205;
constexpr UINT WM_RBUTTONDBLCLK = 0x0206;
constexpr UINT WM_MBUTTONDOWN = 0x0207;
constexpr UINT WM_MBUTTONUP = 0x0208;
constexpr UINT WM_MBUTTONDBLCLK = 0x0209;
constexpr UINT WM_MOUSEWHEEL = 0x020A;
constexpr UINT WM_MOUSEHWHEEL = 0x020E;
constexpr UINT WM_MOUSELAST = 0x020A;
constexpr UINT WM_PARENTNOTIFY = 0x0210;
constexpr UINT WM_ENTERMENULOOP = 0x0211;
constexpr UINT WM_EXITMENULOOP = 0x0212;
constexpr UINT WM_SIZING = 0x0214;
constexpr UINT WM_CAPTURECHANGED = 0x0215;
constexpr UINT WM_MOVING = 0x0216;
constexpr UINT WM_ENTERSIZEMOVE = 0x0231;
constexpr UINT WM_EXITSIZEMOVE = 0x0232;
constexpr UINT WM_DROPFILES = 0x0233;
constexpr UINT WM_MOUSEHOVER = 0x02A1;
constexpr UINT WM_MOUSELEAVE = 0x02A3;
constexpr UINT WM_CUT = 0x0300;
constexpr UINT WM_COPY = 0x0301;
constexpr UINT WM_PASTE = 0x0302;
constexpr UINT WM_CLEAR = 0x0303;
constexpr UINT WM_UNDO = 0x0304;
constexpr UINT WM_HOTKEY = 0x0312;
constexpr UINT WM_PRINT = 0x0317;
constexpr UINT WM_PRINTCLIENT = 0x0318;
constexpr UINT WM_THEMECHANGED = 0x031A;
// From here up to WM_APP the numbers belong to the window class that receives them. The same
// number can mean different things to two classes, so such a message makes sense only when sent to
// a window of the class it was defined for.
constexpr UINT WM_USER = 0x0400;
// The framework's own CM_ and CN_ numbers (0xB000 and 0xBC00 upwards) also lie above this value,
// so a program that numbers its messages from WM_APP has to stay below CM_BASE.
constexpr UINT WM_APP = 0x8000;

// ---------------------------------------------------------------------------
// Control messages of the framework
// ---------------------------------------------------------------------------
constexpr UINT CM_BASE = 0xB000;
// The CM_ numbers are fixed offsets from CM_BASE and end at 0xB04C (offset 76), well short of
// CN_BASE. Changing an offset changes the message for all code compiled against it, so a new
// message takes an offset that is not in use.
constexpr UINT CM_ACTIVATE = CM_BASE + 0;
constexpr UINT CM_DEACTIVATE = CM_BASE + 1;
constexpr UINT CM_GOTFOCUS = CM_BASE + 2;
constexpr UINT CM_LOSTFOCUS = CM_BASE + 3;
constexpr UINT CM_CANCELMODE = CM_BASE + 4;
constexpr UINT CM_DIALOGKEY = CM_BASE + 5;
constexpr UINT CM_DIALOGCHAR = CM_BASE + 6;
constexpr UINT CM_FOCUSCHANGED = CM_BASE + 7;
constexpr UINT CM_PARENTFONTCHANGED = CM_BASE + 8;
constexpr UINT CM_PARENTCOLORCHANGED = CM_BASE + 9;
constexpr UINT CM_HITTEST = CM_BASE + 10;
constexpr UINT CM_VISIBLECHANGED = CM_BASE + 11;
constexpr UINT CM_ENABLEDCHANGED = CM_BASE + 12;
constexpr UINT CM_COLORCHANGED = CM_BASE + 13;
constexpr UINT CM_FONTCHANGED = CM_BASE + 14;
constexpr UINT CM_CURSORCHANGED = CM_BASE + 15;
constexpr UINT CM_CTL3DCHANGED = CM_BASE + 16;
constexpr UINT CM_PARENTCTL3DCHANGED = CM_BASE + 17;
constexpr UINT CM_TEXTCHANGED = CM_BASE + 18;
constexpr UINT CM_MOUSEENTER = CM_BASE + 19;
constexpr UINT CM_MOUSELEAVE = CM_BASE + 20;
constexpr UINT CM_MENUCHANGED = CM_BASE + 21;
constexpr UINT CM_APPKEYDOWN = CM_BASE + 22;
constexpr UINT CM_APPSYSCOMMAND = CM_BASE + 23;
constexpr UINT CM_BUTTONPRESSED = CM_BASE + 24;
constexpr UINT CM_SHOWINGCHANGED = CM_BASE + 25;
constexpr UINT CM_ENTER = CM_BASE + 26;
constexpr UINT CM_EXIT = CM_BASE + 27;
constexpr UINT CM_DESIGNHITTEST = CM_BASE + 28;
constexpr UINT CM_ICONCHANGED = CM_BASE + 29;
constexpr UINT CM_WANTSPECIALKEY = CM_BASE + 30;
constexpr UINT CM_INVOKEHELP = CM_BASE + 31;
constexpr UINT CM_WINDOWHOOK = CM_BASE + 32;
constexpr UINT CM_RELEASE = CM_BASE + 33;
constexpr UINT CM_SHOWHINTCHANGED = CM_BASE + 34;
constexpr UINT CM_PARENTSHOWHINTCHANGED = CM_BASE + 35;
constexpr UINT CM_SYSCOLORCHANGE = CM_BASE + 36;
constexpr UINT CM_WININICHANGE = CM_BASE + 37;
constexpr UINT CM_FONTCHANGE = CM_BASE + 38;
constexpr UINT CM_TIMECHANGE = CM_BASE + 39;
constexpr UINT CM_TABSTOPCHANGED = CM_BASE + 40;
constexpr UINT CM_UIACTIVATE = CM_BASE + 41;
constexpr UINT CM_UIDEACTIVATE = CM_BASE + 42;
constexpr UINT CM_DOCWINDOWACTIVATE = CM_BASE + 43;
constexpr UINT CM_CONTROLLISTCHANGE = CM_BASE + 44;
constexpr UINT CM_GETDATALINK = CM_BASE + 45;
constexpr UINT CM_CHILDKEY = CM_BASE + 46;
constexpr UINT CM_DRAG = CM_BASE + 47;
constexpr UINT CM_HINTSHOW = CM_BASE + 48;
constexpr UINT CM_DIALOGHANDLE = CM_BASE + 49;
constexpr UINT CM_ISTOOLCONTROL = CM_BASE + 50;
constexpr UINT CM_RECREATEWND = CM_BASE + 51;
constexpr UINT CM_INVALIDATE = CM_BASE + 52;
constexpr UINT CM_SYSFONTCHANGED = CM_BASE + 53;
constexpr UINT CM_CONTROLCHANGE = CM_BASE + 54;
constexpr UINT CM_CHANGED = CM_BASE + 55;
constexpr UINT CM_DOCKCLIENT = CM_BASE + 56;
constexpr UINT CM_UNDOCKCLIENT = CM_BASE + 57;
constexpr UINT CM_FLOAT = CM_BASE + 58;
constexpr UINT CM_BORDERCHANGED = CM_BASE + 59;
constexpr UINT CM_BIDIMODECHANGED = CM_BASE + 60;
constexpr UINT CM_PARENTBIDIMODECHANGED = CM_BASE + 61;
constexpr UINT CM_ALLCHILDRENFLIPPED = CM_BASE + 62;
constexpr UINT CM_ACTIONUPDATE = CM_BASE + 63;
constexpr UINT CM_ACTIONEXECUTE = CM_BASE + 64;
constexpr UINT CM_HINTSHOWPAUSE = CM_BASE + 65;
constexpr UINT CM_DOCKNOTIFICATION = CM_BASE + 66;
constexpr UINT CM_MOUSEWHEEL = CM_BASE + 67;
constexpr UINT CM_ISSHORTCUT = CM_BASE + 68;
// Offset 69 is not assigned in this list: the numbers go from 68 (CM_ISSHORTCUT) straight to 70.
constexpr UINT CM_INVALIDATEDOCKHOST = CM_BASE + 70;
constexpr UINT CM_SETACTIVECONTROL = CM_BASE + 71;
constexpr UINT CM_POPUPHWNDDESTROY = CM_BASE + 72;
constexpr UINT CM_CREATEPOPUP = CM_BASE + 73;
constexpr UINT CM_DESTROYHANDLE = CM_BASE + 74;
constexpr UINT CM_MOUSEACTIVATE = CM_BASE + 75;
constexpr UINT CM_CONTROLLISTCHANGING = CM_BASE + 76;

// Notifications the framework reflects from a parent back to the child control
// they concern: CN_BASE + the original message number.
constexpr UINT CN_BASE = 0xBC00;
// Subtracting CN_BASE gives the original number back: CN_COMMAND is 0xBC00 + 0x0111 = 0xBD11. The
// scheme has room for originals below WM_USER: 0xBC00 + 0x03FF = 0xBFFF, while 0xBC00 + 0x0400
// would reach 0xC000, where Windows starts the numbers it gives to registered messages.
constexpr UINT CN_CHARTOITEM = CN_BASE + WM_CHARTOITEM;
constexpr UINT CN_COMMAND = CN_BASE + WM_COMMAND;
constexpr UINT CN_COMPAREITEM = CN_BASE + WM_COMPAREITEM;
constexpr UINT CN_CTLCOLORBTN = CN_BASE + WM_CTLCOLORBTN;
constexpr UINT CN_CTLCOLORDLG = CN_BASE + WM_CTLCOLORDLG;
constexpr UINT CN_CTLCOLOREDIT = CN_BASE + WM_CTLCOLOREDIT;
constexpr UINT CN_CTLCOLORLISTBOX = CN_BASE + WM_CTLCOLORLISTBOX;
constexpr UINT CN_CTLCOLORMSGBOX = CN_BASE + WM_CTLCOLORMSGBOX;
constexpr UINT CN_CTLCOLORSCROLLBAR = CN_BASE + WM_CTLCOLORSCROLLBAR;
constexpr UINT CN_CTLCOLORSTATIC = CN_BASE + WM_CTLCOLORSTATIC;
constexpr UINT CN_DELETEITEM = CN_BASE + WM_DELETEITEM;
constexpr UINT CN_DRAWITEM = CN_BASE + WM_DRAWITEM;
constexpr UINT CN_HSCROLL = CN_BASE + WM_HSCROLL;
constexpr UINT CN_MEASUREITEM = CN_BASE + WM_MEASUREITEM;
constexpr UINT CN_PARENTNOTIFY = CN_BASE + WM_PARENTNOTIFY;
constexpr UINT CN_VKEYTOITEM = CN_BASE + WM_VKEYTOITEM;
constexpr UINT CN_VSCROLL = CN_BASE + WM_VSCROLL;
constexpr UINT CN_KEYDOWN = CN_BASE + WM_KEYDOWN;
constexpr UINT CN_KEYUP = CN_BASE + WM_KEYUP;
constexpr UINT CN_CHAR = CN_BASE + WM_CHAR;
constexpr UINT CN_SYSKEYDOWN = CN_BASE + WM_SYSKEYDOWN;
constexpr UINT CN_SYSCHAR = CN_BASE + WM_SYSCHAR;
constexpr UINT CN_NOTIFY = CN_BASE + WM_NOTIFY;

// ---------------------------------------------------------------------------
// Codes carried by messages
// ---------------------------------------------------------------------------
// WM_GETDLGCODE answers
constexpr Integer DLGC_WANTARROWS = 0x0001;
// The answers are bits to be combined, so a control that wants arrows and characters returns
// 0x0001 | 0x0080 = 0x0081. Test them with &, not with ==.
constexpr Integer DLGC_WANTTAB = 0x0002;
constexpr Integer DLGC_WANTALLKEYS = 0x0004;
// The same bit as DLGC_WANTALLKEYS; whoever reads the answer cannot tell which of the two names
// the control used.
constexpr Integer DLGC_WANTMESSAGE = 0x0004;
constexpr Integer DLGC_HASSETSEL = 0x0008;
constexpr Integer DLGC_DEFPUSHBUTTON = 0x0010;
constexpr Integer DLGC_UNDEFPUSHBUTTON = 0x0020;
constexpr Integer DLGC_RADIOBUTTON = 0x0040;
constexpr Integer DLGC_WANTCHARS = 0x0080;
constexpr Integer DLGC_STATIC = 0x0100;
constexpr Integer DLGC_BUTTON = 0x2000;

// Mouse key state in WParam of mouse messages
constexpr Integer MK_LBUTTON = 0x0001;
// These are bits too: a move with the left button and Ctrl held carries 0x0001 | 0x0008 = 0x0009,
// so an equality test against one flag fails as soon as a second key is down.
constexpr Integer MK_RBUTTON = 0x0002;
constexpr Integer MK_SHIFT = 0x0004;
constexpr Integer MK_CONTROL = 0x0008;
constexpr Integer MK_MBUTTON = 0x0010;
// One notch of a standard wheel. The delta is signed, so two notches towards the user give -240;
// finer wheels may report less than 120 at a time, and dividing each delta on its own would then
// lose the movement.
constexpr Integer WHEEL_DELTA = 120;

// WM_SIZE
constexpr Integer SIZE_RESTORED = 0;
constexpr Integer SIZE_MINIMIZED = 1;
constexpr Integer SIZE_MAXIMIZED = 2;
constexpr Integer SIZE_MAXSHOW = 3;
constexpr Integer SIZE_MAXHIDE = 4;

// WM_ACTIVATE
constexpr Integer WA_INACTIVE = 0;
// Activation comes as either this or WA_CLICKACTIVE, so code that asks whether the window became
// active compares with WA_INACTIVE instead of testing for this one value.
constexpr Integer WA_ACTIVE = 1;
constexpr Integer WA_CLICKACTIVE = 2;

// WM_MOUSEACTIVATE answers
constexpr Integer MA_ACTIVATE = 1;
// The two ANDEAT answers also discard the mouse message that caused the activation, so the click
// does not reach the window.
constexpr Integer MA_ACTIVATEANDEAT = 2;
constexpr Integer MA_NOACTIVATE = 3;
constexpr Integer MA_NOACTIVATEANDEAT = 4;

// WM_NCHITTEST answers
constexpr Integer HTERROR = -2;
// This and HTERROR are negative, so a hit code taken from a 16-bit half must be read as signed:
// 0xFFFF is -1 as a SmallInt but 65535 as a Word, which matches no code here.
constexpr Integer HTTRANSPARENT = -1;
constexpr Integer HTNOWHERE = 0;
constexpr Integer HTCLIENT = 1;
constexpr Integer HTCAPTION = 2;
constexpr Integer HTSYSMENU = 3;
constexpr Integer HTGROWBOX = 4;
constexpr Integer HTSIZE = HTGROWBOX;
constexpr Integer HTMENU = 5;
constexpr Integer HTHSCROLL = 6;
constexpr Integer HTVSCROLL = 7;
constexpr Integer HTMINBUTTON = 8;
constexpr Integer HTMAXBUTTON = 9;
// The eight sizing edges and corners are consecutive, 10 to 17, so HTLEFT <= code <= HTBOTTOMRIGHT
// recognises all of them. HTBORDER (18), the border of a window that cannot be sized, falls just
// outside.
constexpr Integer HTLEFT = 10;
constexpr Integer HTRIGHT = 11;
constexpr Integer HTTOP = 12;
constexpr Integer HTTOPLEFT = 13;
constexpr Integer HTTOPRIGHT = 14;
constexpr Integer HTBOTTOM = 15;
constexpr Integer HTBOTTOMLEFT = 16;
constexpr Integer HTBOTTOMRIGHT = 17;
constexpr Integer HTBORDER = 18;
constexpr Integer HTOBJECT = 19;
constexpr Integer HTCLOSE = 20;
constexpr Integer HTHELP = 21;

// WM_SYSCOMMAND
constexpr Integer SC_SIZE = 0xF000;
// Windows uses the low four bits of the command itself, so mask it with 0xFFF0 before comparing it
// with an SC_ value; otherwise a move started with the mouse goes unrecognised.
constexpr Integer SC_MOVE = 0xF010;
constexpr Integer SC_MINIMIZE = 0xF020;
constexpr Integer SC_MAXIMIZE = 0xF030;
constexpr Integer SC_NEXTWINDOW = 0xF040;
constexpr Integer SC_PREVWINDOW = 0xF050;
constexpr Integer SC_CLOSE = 0xF060;
constexpr Integer SC_KEYMENU = 0xF100;
constexpr Integer SC_RESTORE = 0xF120;
constexpr Integer SC_CONTEXTHELP = 0xF180;
// SC_MOVE with a low bit set: 0xF012 & 0xFFF0 = 0xF010. Code that masks the command therefore sees
// SC_MOVE and has to look at the unmasked value to tell the two apart.
constexpr Integer SC_DRAGMOVE = 0xF012;

// Scroll bars: bar ids and WM_HSCROLL / WM_VSCROLL codes
constexpr Integer SB_HORZ = 0;
constexpr Integer SB_VERT = 1;
constexpr Integer SB_CTL = 2;
constexpr Integer SB_BOTH = 3;
// The codes start again at 0 and overlap the bar ids above (SB_VERT and SB_LINEDOWN are both 1).
// The vertical and horizontal names are pairs with one value, so a single handler can serve both
// directions, but a switch can list just one name of each pair.
constexpr Integer SB_LINEUP = 0;
constexpr Integer SB_LINELEFT = 0;
constexpr Integer SB_LINEDOWN = 1;
constexpr Integer SB_LINERIGHT = 1;
constexpr Integer SB_PAGEUP = 2;
constexpr Integer SB_PAGELEFT = 2;
constexpr Integer SB_PAGEDOWN = 3;
constexpr Integer SB_PAGERIGHT = 3;
// Sent when the thumb is let go, whereas SB_THUMBTRACK arrives repeatedly during the drag. These
// are the two codes for which the message's position half has a meaning.
constexpr Integer SB_THUMBPOSITION = 4;
constexpr Integer SB_THUMBTRACK = 5;
constexpr Integer SB_TOP = 6;
constexpr Integer SB_LEFT = 6;
constexpr Integer SB_BOTTOM = 7;
constexpr Integer SB_RIGHT = 7;
constexpr Integer SB_ENDSCROLL = 8;

// WM_CHANGEUISTATE / WM_UPDATEUISTATE
constexpr Integer UIS_SET = 1;
// The action goes in the low word of WParam and the UISF_ bits in the high word. Setting both hide
// flags is UIS_SET | ((1 | 2) << 16) = 0x00030001.
constexpr Integer UIS_CLEAR = 2;
constexpr Integer UIS_INITIALIZE = 3;
constexpr Integer UISF_HIDEFOCUS = 1;
constexpr Integer UISF_HIDEACCEL = 2;
constexpr Integer UISF_ACTIVE = 4;

// WM_PRINT flags
constexpr Integer PRF_CHECKVISIBLE = 0x01;
// Bits that are combined in LParam of WM_PRINT; TWMPrint reads them as Flags.
constexpr Integer PRF_NONCLIENT = 0x02;
constexpr Integer PRF_CLIENT = 0x04;
constexpr Integer PRF_ERASEBKGND = 0x08;
constexpr Integer PRF_CHILDREN = 0x10;
constexpr Integer PRF_OWNED = 0x20;

// Notification codes in WM_COMMAND
constexpr Integer BN_CLICKED = 0;
// Notification codes are numbered per control class and may coincide between classes, so a code
// has to be read together with the control that sent it.
constexpr Integer BN_DBLCLK = 5;
constexpr Integer CBN_SELCHANGE = 1;
constexpr Integer EN_CHANGE = 0x0300;

// Common control messages named by the framework's controls
constexpr UINT EM_SETREADONLY = 0x00CF;
constexpr UINT EM_GETMARGINS = 0x00D4;
// Numbered from WM_USER (here 0x0439), so this and the three messages after it mean what they say
// only to a rich edit window.
constexpr UINT EM_FORMATRANGE = WM_USER + 57;
constexpr UINT EM_SETCHARFORMAT = WM_USER + 68;
constexpr UINT EM_SETPARAFORMAT = WM_USER + 71;
constexpr UINT EM_GETTEXTLENGTHEX = WM_USER + 95;
constexpr UINT CB_ADDSTRING = 0x0143;
constexpr UINT CB_RESETCONTENT = 0x014B;
constexpr UINT CB_SETCURSEL = 0x014E;
constexpr UINT CB_SHOWDROPDOWN = 0x014F;

// ---------------------------------------------------------------------------
// Message records
// ---------------------------------------------------------------------------
struct TMessage {
  // The order Msg, WParam, LParam, Result is the layout that the records below repeat. Adding,
  // moving or resizing a field here means doing the same in each of them.
  UINT Msg = 0;
  WPARAM WParam = 0;
  LPARAM LParam = 0;
  // Starts at 0, so a message that no handler answers returns 0 to its sender.
  LRESULT Result = 0;

  // The four accessors return unsigned copies. For a WParam of 0x00030001 the low half is 1 and
  // the high half 3. A coordinate needs a cast to SmallInt, since -10 comes out as 65526, and a
  // half is changed through a typed record, not here.
  Word WParamLo() const { return Word(WParam & 0xFFFF); }
  Word WParamHi() const { return Word((WParam >> 16) & 0xFFFF); }
  Word LParamLo() const { return Word(LParam & 0xFFFF); }
  // The cast makes the shift work on an unsigned value; the mask then keeps 16 bits, so a negative
  // LParam gives a plain half: -1 gives 0xFFFF.
  Word LParamHi() const { return Word((uintptr_t(LParam) >> 16) & 0xFFFF); }
};
using PMessage = TMessage*;

// Views a message through one of the typed records below.
template <class T>
T& MsgAs(TMessage& M) {
  // Stops the build when a record has grown, shrunk or changed its alignment. It compares just the
  // totals: two fields swapped inside a record would pass, so their order has to be checked by
  // eye.
  static_assert(sizeof(T) == sizeof(TMessage) && alignof(T) == alignof(TMessage),
                "message records share TMessage's layout");
  // Nothing is copied: the result refers to M's own storage. Writing Result or a parameter through
  // it changes the message for the caller, and the reference must not outlive M.
  return reinterpret_cast<T&>(M);
}

// The typed records overlay WParam and LParam; the anonymous structs inside
// the unions name their low and high halves (little-endian).
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wpedantic"

struct TWMNoParams {
  // Unlike TMessage, the records have no default values, so one declared as a plain local variable
  // holds garbage until each field is set.
  UINT Msg;
  WPARAM Unused0;
  LPARAM Unused1;
  LRESULT Result;
};

// One layout for key and character messages: CharCode holds a virtual key for the former and a
// character for the latter, so Msg decides how to read it. Setting CharCode to 0 through MsgAs
// clears the low 16 bits of the message's WParam, and code that looks at the message afterwards
// sees no key.
struct TWMKey {
  UINT Msg;
  union {
    WPARAM WParam;
    struct { Word CharCode; Word Unused; };
  };
  union {
    LPARAM LParam;
    // Covers the low 32 bits of LParam; where LParam has 64 bits, writing KeyData leaves the upper
    // half as it was.
    struct { Integer KeyData; };
  };
  LRESULT Result;
};
using TWMKeyDown = TWMKey;
using TWMKeyUp = TWMKey;
using TWMChar = TWMKey;
using TWMSysKeyDown = TWMKey;
using TWMSysChar = TWMKey;
using TCMDialogKey = TWMKey;
using TCMDialogChar = TWMKey;
using TCMChildKey = TWMKey;
using TCMWantSpecialKey = TWMKey;

// XPos and YPos are the same four bytes as Pos, so writing one changes the other. They are signed
// because a captured mouse can be left of or above the window: an LParam of 0xFFF60014 means X 20
// and Y -10.
struct TWMMouse {
  UINT Msg;
  union {
    WPARAM WParam;
    struct { Integer Keys; };
  };
  union {
    LPARAM LParam;
    struct { SmallInt XPos; SmallInt YPos; };
    struct { TSmallPoint Pos; };
  };
  LRESULT Result;
};
using TWMMouseMove = TWMMouse;
using TWMLButtonDown = TWMMouse;
using TWMLButtonUp = TWMMouse;
using TWMLButtonDblClk = TWMMouse;
using TWMRButtonDown = TWMMouse;
using TWMRButtonUp = TWMMouse;
using TWMRButtonDblClk = TWMMouse;
using TWMMButtonDown = TWMMouse;
using TWMMButtonUp = TWMMouse;
using TWMMButtonDblClk = TWMMouse;

// WParam is split here, while TWMMouse reads it as one Integer. 0xFF880008 gives Keys 0x0008
// (MK_CONTROL) and WheelDelta -120; read through TWMMouse, the delta would end up in the upper
// bits of Keys. By the Windows convention the position is in screen coordinates, unlike that of
// the other client mouse messages.
struct TWMMouseWheel {
  UINT Msg;
  union {
    WPARAM WParam;
    struct { Word Keys; SmallInt WheelDelta; };
  };
  union {
    LPARAM LParam;
    struct { SmallInt XPos; SmallInt YPos; };
    struct { TSmallPoint Pos; };
  };
  LRESULT Result;
};

// The wheel as the framework passes it on: the shift state instead of the key
// flags, the cursor in screen coordinates.
struct TCMMouseWheel {
  // The halves sit where TWMMouseWheel has them, so the delta and the position read the same
  // through either record. The low word differs: testing ShiftState with the MK_ flags would give
  // wrong answers.
  UINT Msg;
  union {
    WPARAM WParam;
    struct { Word ShiftState; SmallInt WheelDelta; };
  };
  union {
    LPARAM LParam;
    struct { SmallInt XPos; SmallInt YPos; };
    struct { TSmallPoint Pos; };
  };
  LRESULT Result;
};

// The point is in screen coordinates, and the handler puts one of the HT codes in Result. Both
// coordinates are signed, which matters on a monitor to the left of or above the primary one.
struct TWMNCHitTest {
  UINT Msg;
  WPARAM Unused;
  union {
    LPARAM LParam;
    struct { SmallInt XPos; SmallInt YPos; };
    struct { TSmallPoint Pos; };
  };
  LRESULT Result;
};
using TCMHitTest = TWMNCHitTest;
using TCMDesignHitTest = TWMMouse;

// HitTest is the HT code found earlier for the point, so a handler need not test again. The cursor
// is in screen coordinates and has to be converted before it is compared with client positions
// from TWMMouse.
struct TWMNCHitMessage {
  UINT Msg;
  union {
    WPARAM WParam;
    struct { Integer HitTest; };
  };
  union {
    LPARAM LParam;
    struct { SmallInt XCursor; SmallInt YCursor; };
  };
  LRESULT Result;
};
using TWMNCLButtonDown = TWMNCHitMessage;
using TWMNCLButtonUp = TWMNCHitMessage;
using TWMNCLButtonDblClk = TWMNCHitMessage;
using TWMNCRButtonDown = TWMNCHitMessage;
using TWMNCRButtonUp = TWMNCHitMessage;
using TWMNCMouseMove = TWMNCHitMessage;

// The halves are unsigned here because a size cannot be negative: an LParam of 0x01E00280 is 640
// wide and 480 high. They describe the client area, not the whole window.
struct TWMSize {
  UINT Msg;
  union {
    WPARAM WParam;
    struct { Integer SizeType; };
  };
  union {
    LPARAM LParam;
    struct { Word Width; Word Height; };
  };
  LRESULT Result;
};

// Signed, unlike TWMSize, as a window may lie partly beyond the left or top edge.
struct TWMMove {
  UINT Msg;
  WPARAM Unused;
  union {
    LPARAM LParam;
    struct { SmallInt XPos; SmallInt YPos; };
    struct { TSmallPoint Pos; };
  };
  LRESULT Result;
};

// WM_PAINT, WM_ERASEBKGND, WM_PRINTCLIENT: a DC in WParam (0 for a normal
// WM_PAINT, which then calls BeginPaint itself).
struct TWMPaint {
  // The handle fills the whole WParam, so it shares the union directly and no half of WParam has a
  // meaning of its own.
  UINT Msg;
  union {
    WPARAM WParam;
    HDC DC;
  };
  LPARAM Unused;
  LRESULT Result;
};
using TWMEraseBkgnd = TWMPaint;

// The context is at the same place as in TWMPaint, so a paint handler can view WM_PRINTCLIENT
// through either record; this one also gives access to the PRF_ flags.
struct TWMPrint {
  UINT Msg;
  union {
    WPARAM WParam;
    HDC DC;
  };
  union {
    LPARAM LParam;
    struct { Integer Flags; };
  };
  LRESULT Result;
};
using TWMPrintClient = TWMPrint;

// By the Windows convention the value 1 stands for the whole frame and is not a region handle, so
// check for it before passing the value to a region function.
struct TWMNCPaint {
  UINT Msg;
  union {
    WPARAM WParam;
    HRGN RGN;
  };
  LPARAM Unused;
  LRESULT Result;
};

// FocusedWnd is the other window of the change: the one losing the focus for WM_SETFOCUS and,
// through the TWMKillFocus alias, the one gaining it for WM_KILLFOCUS. It can be null when there
// is no such window.
struct TWMSetFocus {
  UINT Msg;
  union {
    WPARAM WParam;
    HWND FocusedWnd;
  };
  LPARAM Unused;
  LRESULT Result;
};
using TWMKillFocus = TWMSetFocus;

// Active holds a WA_ value. ActiveWindow is the other window, the one deactivated when this one
// becomes active and the reverse, and it may be null. A minimised window can be activated, hence
// the separate flag.
struct TWMActivate {
  UINT Msg;
  union {
    WPARAM WParam;
    struct { Word Active; WordBool Minimized; };
  };
  union {
    LPARAM LParam;
    HWND ActiveWindow;
  };
  LRESULT Result;
};

// The answer in Result is one of the MA_ values. HitTestCode is unsigned, so a negative code such
// as HTERROR reads as 65534 and needs a cast to SmallInt before it is compared.
struct TWMMouseActivate {
  UINT Msg;
  union {
    WPARAM WParam;
    HWND TopLevel;
  };
  union {
    LPARAM LParam;
    struct { Word HitTestCode; Word MouseMsg; };
  };
  LRESULT Result;
};

// MsgPtr is null when the question is a general one; otherwise it is the message being processed,
// and the control can decide for that key alone. Check it before use.
struct TWMGetDlgCode {
  UINT Msg;
  WPARAM Unused;
  union {
    LPARAM LParam;
    PMsg MsgPtr;
  };
  LRESULT Result;
};

// TimerProc overlays LParam, so its type has to stay pointer-sized, or the check in MsgAs fails.
// It is null for a timer that was set without a callback.
struct TWMTimer {
  UINT Msg;
  union {
    WPARAM WParam;
    UINT_PTR TimerID;
  };
  union {
    LPARAM LParam;
    TTimerProc TimerProc;
  };
  LRESULT Result;
};

// Pos has 16 signed bits: a thumb position of 40000 arrives as -25536, so longer ranges must ask
// the scroll bar for the position. ScrollBar is null when the message comes from a window's own
// bar and not from a scroll bar control.
struct TWMScroll {
  UINT Msg;
  union {
    WPARAM WParam;
    struct { SmallInt ScrollCode; SmallInt Pos; };
  };
  union {
    LPARAM LParam;
    HWND ScrollBar;
  };
  LRESULT Result;
};
using TWMHScroll = TWMScroll;
using TWMVScroll = TWMScroll;

// Ctl tells the sources apart: it is null for menus and accelerators and the sender's handle for a
// control. NotifyCode alone cannot, since a menu's 0 equals BN_CLICKED and an accelerator's 1
// equals CBN_SELCHANGE.
struct TWMCommand {
  UINT Msg;
  union {
    WPARAM WParam;
    struct { Word ItemID; Word NotifyCode; };
  };
  union {
    LPARAM LParam;
    HWND Ctl;
  };
  LRESULT Result;
};

// The text belongs to the sender, so a handler that needs it after returning has to copy it.
struct TWMSetText {
  UINT Msg;
  WPARAM Unused;
  union {
    LPARAM LParam;
    const char* Text;
  };
  LRESULT Result;
};

// HitTest is signed, so HTERROR and HTTRANSPARENT compare correctly. A non-zero Result tells the
// sender that the cursor has been set and stops further processing.
struct TWMSetCursor {
  UINT Msg;
  union {
    WPARAM WParam;
    HWND CursorWnd;
  };
  union {
    LPARAM LParam;
    struct { SmallInt HitTest; Word MouseMsg; };
  };
  LRESULT Result;
};

// Shared by the message before the change and the one after it. Edits to the structure take effect
// in the first, where the position is still a proposal; by the second the window has already been
// moved.
struct TWMWindowPosMsg {
  UINT Msg;
  WPARAM Unused;
  union {
    LPARAM LParam;
    PWindowPos WindowPos;
  };
  LRESULT Result;
};
using TWMWindowPosChanged = TWMWindowPosMsg;
using TWMWindowPosChanging = TWMWindowPosMsg;

// CmdType still contains the low four bits described at the SC_ values, so it is masked before a
// comparison. The position has a meaning when the mouse chose the command.
struct TWMSysCommand {
  UINT Msg;
  union {
    WPARAM WParam;
    struct { Integer CmdType; };
  };
  union {
    LPARAM LParam;
    struct { SmallInt XPos; SmallInt YPos; };
  };
  LRESULT Result;
};

// A menu asked for with the keyboard has LParam -1, so XPos and YPos are both -1; the handler then
// picks a place itself. Otherwise the point is in screen coordinates.
struct TWMContextMenu {
  UINT Msg;
  union {
    WPARAM WParam;
    HWND hWnd;
  };
  union {
    LPARAM LParam;
    struct { SmallInt XPos; SmallInt YPos; };
    struct { TSmallPoint Pos; };
  };
  LRESULT Result;
};

// Status is 0 when the message results from a direct show or hide call; other values say that
// another window's change caused it.
struct TWMShowWindow {
  UINT Msg;
  union {
    WPARAM WParam;
    struct { BOOL Show; };
  };
  union {
    LPARAM LParam;
    struct { Integer Status; };
  };
  LRESULT Result;
};

// By the Windows convention LParam points to the full structure just when CalcValidRects is true.
// When it is false there is a single rectangle at that address, and reading further through
// CalcSize_Params would run past it.
struct TWMNCCalcSize {
  UINT Msg;
  union {
    WPARAM WParam;
    struct { BOOL CalcValidRects; };
  };
  union {
    LPARAM LParam;
    PNCCalcSizeParams CalcSize_Params;
  };
  LRESULT Result;
};

// A WParam of 0x00030001 reads as Action UIS_SET and Flags UISF_HIDEFOCUS | UISF_HIDEACCEL, so the
// focus frame and the accelerator underlines are both to be hidden.
struct TWMChangeUIState {
  UINT Msg;
  union {
    WPARAM WParam;
    struct { Word Action; Word Flags; };
  };
  LPARAM Unused;
  LRESULT Result;
};
using TWMUpdateUIState = TWMChangeUIState;

// Framework records whose pointer parameters name objects of the control
// layer; the pointers are untyped here and cast by that layer.
struct TCMControlListChange {
  UINT Msg;
  union {
    WPARAM WParam;
    void* Control;  // TControl*
  };
  union {
    LPARAM LParam;
    struct { LongBool Inserting; };
  };
  LRESULT Result;
};
using TCMControlChange = TCMControlListChange;

struct TCMHintShow {
  UINT Msg;
  WPARAM Reserved;
  union {
    LPARAM LParam;
    void* HintInfo;  // THintInfo*
  };
  LRESULT Result;
};

struct TCMFocusChanged {
  UINT Msg;
  WPARAM Unused;
  union {
    LPARAM LParam;
    void* Sender;  // TWinControl*
  };
  LRESULT Result;
};

// Leaves LParam whole, for code that passes the point on; TCMHitTest gives the same bits as signed
// coordinates.
struct TCMHitTestGeneric {
  UINT Msg;
  WPARAM Unused;
  LPARAM LParam;
  LRESULT Result;
};

struct TCMCancelMode {
  UINT Msg;
  WPARAM Unused;
  union {
    LPARAM LParam;
    void* Sender;  // TControl*
  };
  LRESULT Result;
};

struct TCMDrag {
  UINT Msg;
  union {
    WPARAM WParam;
    struct { Integer DragMessage; };
  };
  union {
    LPARAM LParam;
    void* DragRec;  // TDragRec*
  };
  LRESULT Result;
};

// MousePos is packed into LParam by value, while TCMUnDockClient has a pointer at the same place.
// Viewing one message through the other's record would turn coordinates into an address, so check
// Msg first.
struct TCMDockClient {
  UINT Msg;
  union {
    WPARAM WParam;
    void* DockSource;  // TDragDockObject*
  };
  union {
    LPARAM LParam;
    struct { TSmallPoint MousePos; };
  };
  LRESULT Result;
};

struct TCMUnDockClient {
  UINT Msg;
  union {
    WPARAM WParam;
    void* NewTarget;  // TControl*
  };
  union {
    LPARAM LParam;
    void* Client;  // TControl*
  };
  LRESULT Result;
};

// The notification is a message within the message: Msg here is that of the envelope, and the
// event itself is in NotifyRec->Msg with its own parameters. MsgAs can be applied to *NotifyRec in
// turn.
struct TCMDockNotification {
  UINT Msg;
  union {
    WPARAM WParam;
    void* Client;  // TControl*
  };
  union {
    LPARAM LParam;
    TMessage* NotifyRec;
  };
  LRESULT Result;
};

// Updating and executing share this layout through the alias below, so Msg is what distinguishes
// the two requests.
struct TCMActionUpdate {
  UINT Msg;
  WPARAM Unused;
  union {
    LPARAM LParam;
    void* Action;  // TBasicAction*
  };
  LRESULT Result;
};
using TCMActionExecute = TCMActionUpdate;

#pragma GCC diagnostic pop

}  // namespace vcl
