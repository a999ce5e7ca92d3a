// A form with an edit, a button, a combo box and a popup menu on a real X
// server (Xvfb, started by run-display-test.sh), driven with real input
// through the XTest extension from a second connection, as a user would.
#include <gtest/gtest.h>

#include <unistd.h>

#include <atomic>
#include <chrono>
#include <clocale>
#include <cstring>
#include <fstream>
#include <functional>
#include <mutex>
#include <thread>

#include "vcl/Forms.h"
#include "DisplayPump.h"
#include "vcl/Clipbrd.h"
#include "vcl/Dialogs.h"
#include "vcl/Menus.h"
#include "vcl/Printers.h"
#include "vcl/StdCtrls.h"

// Xlib after the platform headers: its macros clash with platform names.
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XTest.h>
#include <X11/keysym.h>

using namespace vcl;

namespace {

// A small form built the same way in every process, for comparing the
// screen with a headless rendering made by another process.
TForm* BuildTwin() {
  auto* F = CreateNewForm<TForm>(nullptr);
  F->SetCaption("Twin \u00fc");
  F->SetBounds(430, 300, 300, 150);
  auto* E = new TEdit(F);
  E->SetParent(F);
  E->SetBounds(10, 10, 180, 24);
  E->SetText("Gr\u00fc\u00dfe \u20ac");
  E->SetTabStop(false);  // the focus (and no blinking caret) goes to the button
  auto* B = new TButton(F);
  B->SetParent(F);
  B->SetBounds(10, 44, 90, 26);
  B->SetCaption("OK");
  auto* C = new TComboBox(F);
  C->SetParent(F);
  C->SetBounds(10, 80, 150, 24);
  C->SetStyle(csDropDownList);
  C->Items()->AddStrings({"Alpha", "Beta"});
  C->SetItemIndex(1);
  // Scripts from fallback fonts, shaped and right to left.
  auto* L = new TLabel(F);
  L->SetParent(F);
  L->SetBounds(10, 110, 280, 20);
  L->SetCaption("日本語 한국어 中文 العربية עברית हिन्दी 😀");
  return F;
}

// What the form shows, as 0xRRGGBB values row by row.
std::vector<uint32_t> Rendering(TForm* F, TRect& R) {
  GetWindowRect(F->Handle(), R);
  TBitmap B(R.Width(), R.Height());
  CaptureWindow(F->Handle(), B.Canvas()->GetHandle());
  TPixmap P = B.Pixels();
  std::vector<uint32_t> V;
  for (Integer Y = 0; Y < P.Height; ++Y)
    for (Integer X = 0; X < P.Width; ++X) V.push_back(P.At(X, Y) & 0xFFFFFF);
  return V;
}

// Pixels of the window on the screen that differ from Expected; retried
// while the server may still be taking the last updates.
Integer ScreenDiff(Display* D, ::Window W, const TRect& R, const std::vector<uint32_t>& Expected,
                   const std::function<void()>& Settle) {
  Integer Diff = -1;
  for (int Attempt = 0; Attempt < 50 && Diff != 0; ++Attempt) {
    Settle();
    XImage* Img = XGetImage(D, W, 0, 0, unsigned(R.Width()), unsigned(R.Height()), AllPlanes, ZPixmap);
    if (!Img) return -1;
    Diff = 0;
    for (Integer Y = 0; Y < R.Height(); ++Y)
      for (Integer X = 0; X < R.Width(); ++X)
        if ((XGetPixel(Img, X, Y) & 0xFFFFFF) != Expected[size_t(Y * R.Width() + X)]) ++Diff;
    XDestroyImage(Img);
  }
  return Diff;
}

// Moves the pointer to P until a window other than Not is under it there
// (a window being shown by the application); false after 10 seconds.
bool WaitForWindowAt(Display* D, const TPoint& P, ::Window Not) {
  for (int I = 0; I < 1000; ++I) {
    XTestFakeMotionEvent(D, DefaultScreen(D), P.X, P.Y, 0);
    ::Window Root, Child = 0;
    int RX, RY, WX, WY;
    unsigned Mask;
    XQueryPointer(D, DefaultRootWindow(D), &Root, &Child, &RX, &RY, &WX, &WY, &Mask);
    if (Child && Child != Not) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  return false;
}

// What the form's handlers saw, read by the test on the same thread.
struct TSeen {
  Integer Clicks = 0, Enters = 0, DblClicks = 0, Resizes = 0, CloseQueries = 0;
  TWinControl* Entered = nullptr;
  String Chosen;
  Integer ComboChanges = 0;
};

class DisplayTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    // The input method works in a UTF-8 locale.
    std::setlocale(LC_CTYPE, "C.UTF-8");
    ASSERT_TRUE(StartDisplay(TDisplayMode::X11)) << "no X display";
    Peer = XOpenDisplay(nullptr);
    ASSERT_NE(Peer, nullptr);
    int Ev, Err, Maj, Min;
    ASSERT_TRUE(XTestQueryExtension(Peer, &Ev, &Err, &Maj, &Min)) << "the X server has no XTest";

    Form = CreateNewForm<TForm>(nullptr);
    Form->SetCaption("Display test \u00e9");
    Form->SetBounds(60, 50, 360, 240);
    Edit = new TEdit(Form);
    Edit->SetParent(Form);
    Edit->SetBounds(10, 10, 200, 24);
    Button = new TButton(Form);
    Button->SetParent(Form);
    Button->SetBounds(10, 44, 90, 26);
    Button->SetCaption("Press");
    Combo = new TComboBox(Form);
    Combo->SetParent(Form);
    Combo->SetBounds(10, 80, 150, 24);
    Combo->SetStyle(csDropDownList);
    Combo->Items()->AddStrings({"Alpha", "Beta", "Gamma"});
    Combo->SetItemIndex(0);
    Menu = NewPopupMenu(Form, "Menu", paLeft, true,
                        {NewItem("First", 0, false, true, [](TObject*) { Seen.Chosen = "First"; }, 0, ""),
                         NewItem("Second", 0, false, true, [](TObject*) { Seen.Chosen = "Second"; }, 0, "")});
    Form->SetPopupMenu(Menu);

    Button->OnClick = [](TObject*) { ++Seen.Clicks; };
    Edit->OnDblClick = [](TObject*) { ++Seen.DblClicks; };
    for (TWinControl* C : {static_cast<TWinControl*>(Edit), static_cast<TWinControl*>(Button),
                           static_cast<TWinControl*>(Combo)})
      C->OnEnter = [C](TObject*) {
        ++Seen.Enters;
        Seen.Entered = C;
      };
    Combo->OnChange = [](TObject*) { ++Seen.ComboChanges; };
    Form->OnResize = [](TObject*) { ++Seen.Resizes; };
    Form->OnCloseQuery = [](TObject*, bool& CanClose) {
      ++Seen.CloseQueries;
      CanClose = false;
    };
    Form->Show();
    XWin = DisplayWindowOf(Form->Handle());
    ASSERT_NE(XWin, 0u);
    ASSERT_TRUE(PumpUntil([] {
      XWindowAttributes A;
      return XGetWindowAttributes(Peer, XWin, &A) && A.map_state == IsViewable;
    })) << "the form's window was never mapped";
  }

  static void TearDownTestSuite() {
    delete Form;
    Form = nullptr;
    if (Peer) XCloseDisplay(Peer);
    Peer = nullptr;
    StopDisplay();
  }

  // Lets everything sent so far arrive and be handled.
  static void Settle() {
    XSync(Peer, False);
    for (int I = 0; I < 5; ++I) {
      Application->ProcessMessages();
      WaitMessage(20);
    }
  }

  static TPoint ScreenOf(TControl* C, Integer X, Integer Y) { return C->ClientToScreen(TPoint(X, Y)); }

  static void MoveTo(const TPoint& P) {
    XTestFakeMotionEvent(Peer, DefaultScreen(Peer), P.X, P.Y, 0);
    XFlush(Peer);
  }
  static void Click(const TPoint& P, unsigned Button = 1) {
    MoveTo(P);
    XTestFakeButtonEvent(Peer, Button, True, 0);
    XTestFakeButtonEvent(Peer, Button, False, 0);
    XFlush(Peer);
  }
  // A keycode that types Sym, bound to a spare keycode when the keymap has none.
  static KeyCode CodeOf(KeySym Sym) {
    KeyCode Code = XKeysymToKeycode(Peer, Sym);
    if (Code) return Code;
    int Min, Max, Per;
    XDisplayKeycodes(Peer, &Min, &Max);
    KeySym* Map = XGetKeyboardMapping(Peer, KeyCode(Min), Max - Min + 1, &Per);
    for (int K = Max; K >= Min; --K) {
      bool Empty = true;
      for (int I = 0; I < Per; ++I) Empty = Empty && Map[(K - Min) * Per + I] == NoSymbol;
      if (!Empty) continue;
      XFree(Map);
      KeySym Syms[2] = {Sym, Sym};
      XChangeKeyboardMapping(Peer, K, 2, Syms, 1);
      XSync(Peer, False);
      return KeyCode(K);
    }
    XFree(Map);
    return 0;
  }
  static void Key(KeySym Sym, bool Shift = false) {
    KeyCode Code = CodeOf(Sym);
    ASSERT_NE(Code, 0) << "no keycode for keysym " << Sym;
    KeyCode ShiftCode = XKeysymToKeycode(Peer, XK_Shift_L);
    if (Shift) XTestFakeKeyEvent(Peer, ShiftCode, True, 0);
    XTestFakeKeyEvent(Peer, Code, True, 0);
    XTestFakeKeyEvent(Peer, Code, False, 0);
    if (Shift) XTestFakeKeyEvent(Peer, ShiftCode, False, 0);
    XFlush(Peer);
  }

  static inline Display* Peer = nullptr;
  static inline ::Window XWin = 0;
  static inline TForm* Form = nullptr;
  static inline TEdit* Edit = nullptr;
  static inline TButton* Button = nullptr;
  static inline TComboBox* Combo = nullptr;
  static inline TPopupMenu* Menu = nullptr;
  static inline TSeen Seen;
};

// A second X client that owns or asks for the CLIPBOARD selection.
class TClipboardPeer {
 public:
  TClipboardPeer() {
    FDpy = XOpenDisplay(nullptr);
    FWin = XCreateSimpleWindow(FDpy, DefaultRootWindow(FDpy), 0, 0, 1, 1, 0, 0, 0);
    FClipboard = XInternAtom(FDpy, "CLIPBOARD", False);
    FUtf8 = XInternAtom(FDpy, "UTF8_STRING", False);
    FProp = XInternAtom(FDpy, "PEER_DATA", False);
  }
  ~TClipboardPeer() {
    Stop();
    XDestroyWindow(FDpy, FWin);
    XCloseDisplay(FDpy);
  }
  // Asks the owner for the text (or the named target); the caller pumps the
  // owner meanwhile.
  void Request(const char* Target = nullptr) {
    XConvertSelection(FDpy, FClipboard, Target ? XInternAtom(FDpy, Target, False) : FUtf8, FProp, FWin, CurrentTime);
    XFlush(FDpy);
  }
  // The answer to Request, once it came.
  bool Answer(std::string& Text) {
    XEvent E;
    if (!XCheckTypedWindowEvent(FDpy, FWin, SelectionNotify, &E)) return false;
    Text.clear();
    if (E.xselection.property == None) return true;
    Atom Type;
    int Format;
    unsigned long N, After;
    unsigned char* Data = nullptr;
    XGetWindowProperty(FDpy, FWin, FProp, 0, 1 << 20, True, AnyPropertyType, &Type, &Format, &N, &After, &Data);
    if (Data) {
      Text.assign(reinterpret_cast<char*>(Data), N);
      XFree(Data);
    }
    return true;
  }
  // Owns the selection and answers requests on a thread until Stop; with
  // Piece, the text goes in pieces of that many bytes (an INCR transfer).
  void Offer(const std::string& Text, size_t Piece = 0, const char* Target = nullptr) {
    if (Target) FUtf8 = XInternAtom(FDpy, Target, False);
    XSetSelectionOwner(FDpy, FClipboard, FWin, CurrentTime);
    XSync(FDpy, False);
    FText = Text;
    FRun = true;
    FThread = std::thread([this, Piece] {
      while (FRun) {
        XEvent E;
        if (!XCheckTypedWindowEvent(FDpy, FWin, SelectionRequest, &E)) {
          std::this_thread::sleep_for(std::chrono::milliseconds(5));
          continue;
        }
        XSelectionRequestEvent& R = E.xselectionrequest;
        XEvent Reply{};
        Reply.xselection.type = SelectionNotify;
        Reply.xselection.requestor = R.requestor;
        Reply.xselection.selection = R.selection;
        Reply.xselection.target = R.target;
        Reply.xselection.time = R.time;
        Reply.xselection.property = None;
        if (R.target == FUtf8 && !Piece) {
          XChangeProperty(FDpy, R.requestor, R.property, FUtf8, 8, PropModeReplace,
                          reinterpret_cast<const unsigned char*>(FText.data()), int(FText.size()));
          Reply.xselection.property = R.property;
        } else if (R.target == FUtf8) {
          XSelectInput(FDpy, R.requestor, PropertyChangeMask);
          long Size = long(FText.size());
          XChangeProperty(FDpy, R.requestor, R.property, XInternAtom(FDpy, "INCR", False), 32, PropModeReplace,
                          reinterpret_cast<unsigned char*>(&Size), 1);
          Reply.xselection.property = R.property;
        }
        XSendEvent(FDpy, R.requestor, False, 0, &Reply);
        XFlush(FDpy);
        if (R.target != FUtf8 || !Piece) continue;
        // Each deletion of the property asks for the next piece; an empty one ends.
        for (size_t At = 0; FRun;) {
          XEvent P;
          if (!XCheckTypedWindowEvent(FDpy, R.requestor, PropertyNotify, &P)) {
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
            continue;
          }
          if (P.xproperty.atom != R.property || P.xproperty.state != PropertyDelete) continue;
          const size_t N = std::min(Piece, FText.size() - At);
          XChangeProperty(FDpy, R.requestor, R.property, FUtf8, 8, PropModeReplace,
                          reinterpret_cast<const unsigned char*>(FText.data() + At), int(N));
          XFlush(FDpy);
          if (N == 0) break;
          At += N;
        }
        XSelectInput(FDpy, R.requestor, NoEventMask);
      }
    });
  }
  void Stop() {
    FRun = false;
    if (FThread.joinable()) FThread.join();
  }

 private:
  Display* FDpy;
  ::Window FWin;
  Atom FClipboard, FUtf8, FProp;
  std::string FText;
  std::atomic<bool> FRun{false};
  std::thread FThread;
};

TEST_F(DisplayTest, ScreenMetricsComeFromTheDisplay) {
  EXPECT_EQ(GetSystemMetrics(SM_CXSCREEN), DisplayWidth(Peer, DefaultScreen(Peer)));
  EXPECT_EQ(GetSystemMetrics(SM_CYSCREEN), DisplayHeight(Peer, DefaultScreen(Peer)));
  // The form's caption is the window's title.
  XTextProperty Name;
  ASSERT_TRUE(XGetTextProperty(Peer, XWin, &Name, XInternAtom(Peer, "_NET_WM_NAME", False)));
  EXPECT_EQ(std::string(reinterpret_cast<char*>(Name.value), Name.nitems), "Display test \u00e9");
  XFree(Name.value);
}

TEST_F(DisplayTest, ClickAndTypeNonAsciiTextThenTabAndEnter) {
  Click(ScreenOf(Edit, 20, 12));
  ASSERT_TRUE(PumpUntil([] { return Edit->Focused(); }));
  Edit->SetText("");
  // Shifted letters, letters the keymap lacks and a space, through the input method.
  Key(XK_g, true);
  for (KeySym S : {KeySym(XK_r), KeySym(XK_udiaeresis), KeySym(XK_ssharp), KeySym(XK_e), KeySym(XK_space),
                   KeySym(XK_EuroSign)})
    Key(S);
  ASSERT_TRUE(PumpUntil([] { return Edit->GetText() == "Gr\u00fc\u00dfe \u20ac"; })) << Edit->GetText();

  Key(XK_BackSpace);
  ASSERT_TRUE(PumpUntil([] { return Edit->GetText() == "Gr\u00fc\u00dfe "; })) << Edit->GetText();

  Key(XK_Tab);
  ASSERT_TRUE(PumpUntil([] { return Seen.Entered == Button; }));
  EXPECT_TRUE(Button->Focused());
  Key(XK_Return);
  ASSERT_TRUE(PumpUntil([] { return Seen.Clicks == 1; }));
  // Shift+Tab goes back.
  Key(XK_Tab, true);
  ASSERT_TRUE(PumpUntil([] { return Seen.Entered == Edit; }));
}

TEST_F(DisplayTest, MouseClicksAndDoubleClicks) {
  const Integer Before = Seen.Clicks;
  Click(ScreenOf(Button, 30, 10));
  ASSERT_TRUE(PumpUntil([&] { return Seen.Clicks == Before + 1; }));
  EXPECT_TRUE(Button->Focused());

  // Two presses within the double-click time make a double click; two far
  // apart in time do not.
  Edit->SetText("alpha beta");
  Click(ScreenOf(Edit, 12, 12));
  Click(ScreenOf(Edit, 12, 12));
  ASSERT_TRUE(PumpUntil([] { return Seen.DblClicks == 1; }));
  std::this_thread::sleep_for(std::chrono::milliseconds(GetDoubleClickTime() + 100));
  Click(ScreenOf(Edit, 12, 12));
  Settle();
  std::this_thread::sleep_for(std::chrono::milliseconds(GetDoubleClickTime() + 100));
  Click(ScreenOf(Edit, 12, 12));
  Settle();
  EXPECT_EQ(Seen.DblClicks, 1);
}

TEST_F(DisplayTest, WheelWithModifiersAndPointerEnterAndLeave) {
  Click(ScreenOf(Edit, 20, 12));
  ASSERT_TRUE(PumpUntil([] { return Edit->Focused(); }));
  std::vector<std::pair<Integer, bool>> Wheel;
  Edit->OnMouseWheel = [&](TObject*, TShiftState Shift, Integer Delta, TPoint, bool& Handled) {
    Wheel.emplace_back(Delta, Shift.Contains(ssCtrl));
    Handled = true;
  };
  KeyCode Ctrl = XKeysymToKeycode(Peer, XK_Control_L);
  Click(ScreenOf(Edit, 30, 12), 4);
  XTestFakeKeyEvent(Peer, Ctrl, True, 0);
  Click(ScreenOf(Edit, 30, 12), 5);
  XTestFakeKeyEvent(Peer, Ctrl, False, 0);
  XFlush(Peer);
  ASSERT_TRUE(PumpUntil([&] { return Wheel.size() == 2; }));
  EXPECT_EQ(Wheel[0], std::make_pair(Integer(WHEEL_DELTA), false));
  EXPECT_EQ(Wheel[1], std::make_pair(Integer(-WHEEL_DELTA), true));
  Edit->OnMouseWheel = nullptr;

  Integer Entered = 0, Left = 0;
  Button->OnMouseEnter = [&](TObject*) { ++Entered; };
  Button->OnMouseLeave = [&](TObject*) { ++Left; };
  MoveTo(ScreenOf(Button, 20, 10));
  ASSERT_TRUE(PumpUntil([&] { return Entered == 1; }));
  // Off every window of ours.
  MoveTo(TPoint(900, 700));
  ASSERT_TRUE(PumpUntil([&] { return Left == 1; }));
  Button->OnMouseEnter = Button->OnMouseLeave = nullptr;
}

TEST_F(DisplayTest, ComboDropsDownAndTakesTheClickedItem) {
  Combo->SetItemIndex(0);
  const Integer Changes = Seen.ComboChanges;
  Click(ScreenOf(Combo, Combo->Width() - 8, 12));
  ASSERT_TRUE(PumpUntil([] { return Combo->GetDroppedDown(); }));
  // The list is a window of its own on the screen, below the combo box.
  Settle();
  const Integer H = Combo->GetItemHeight();
  TPoint ListTop = ScreenOf(Combo, 0, Combo->Height());
  Click(TPoint(ListTop.X + 20, ListTop.Y + 1 + H * 2 + H / 2));
  ASSERT_TRUE(PumpUntil([] { return !Combo->GetDroppedDown(); }));
  EXPECT_EQ(Combo->GetItemIndex(), 2);
  EXPECT_EQ(Combo->GetText(), "Gamma");
  EXPECT_EQ(Seen.ComboChanges, Changes + 1);
}

TEST_F(DisplayTest, PopupMenuOpensOnRightClickAndTakesKeysAndClicks) {
  static std::atomic<bool> Open{false};
  Menu->OnPopup = [](TObject*) { Open = true; };
  auto WaitOpen = [] {
    for (int I = 0; I < 1000 && !Open; ++I) std::this_thread::sleep_for(std::chrono::milliseconds(10));
    Open = false;
  };
  Seen.Chosen.clear();
  const TPoint Free = ScreenOf(Form, 300, 200);
  Click(Free, 3);
  // The menu runs its own loop inside the right click's handling: the keys
  // come from a second thread once the menu is open.
  std::thread Keys([&] {
    WaitOpen();
    Display* D = XOpenDisplay(nullptr);
    for (KeySym S : {XK_Down, XK_Down, XK_Return}) {
      XTestFakeKeyEvent(D, XKeysymToKeycode(D, S), True, 0);
      XTestFakeKeyEvent(D, XKeysymToKeycode(D, S), False, 0);
    }
    XCloseDisplay(D);
  });
  bool Done = PumpUntil([] { return !Seen.Chosen.empty(); });
  Keys.join();
  ASSERT_TRUE(Done);
  EXPECT_EQ(Seen.Chosen, "Second");

  // Chosen with the mouse: the first item, at the top of the menu window.
  Seen.Chosen.clear();
  Click(Free, 3);
  std::thread Pick([&] {
    WaitOpen();
    Display* D = XOpenDisplay(nullptr);
    // Once the menu's window is on the screen under the pointer.
    WaitForWindowAt(D, TPoint(Free.X + 20, Free.Y + 8), XWin);
    XTestFakeButtonEvent(D, 1, True, 0);
    XTestFakeButtonEvent(D, 1, False, 0);
    XCloseDisplay(D);
  });
  Done = PumpUntil([] { return !Seen.Chosen.empty(); });
  Pick.join();
  ASSERT_TRUE(Done);
  EXPECT_EQ(Seen.Chosen, "First");
  Menu->OnPopup = nullptr;
}

TEST_F(DisplayTest, ModalDialogIsAnsweredWithTheMouse) {
  auto* Dialog = CreateNewForm<TForm>(Form);
  Dialog->SetCaption("Question");
  Dialog->SetBounds(520, 420, 200, 100);
  auto* Ok = new TButton(Dialog);
  Ok->SetParent(Dialog);
  Ok->SetBounds(60, 30, 80, 26);
  Ok->SetCaption("OK");
  Ok->SetModalResult(mrOk);
  Dialog->HandleNeeded();
  const HWND DialogWnd = Dialog->Handle();
  const TPoint At = Ok->ClientToScreen(TPoint(40, 13));
  // The dialog runs its own loop: the click comes from a second thread once
  // the dialog is on the screen; a dialog that never shows is closed.
  std::thread User([&] {
    Display* D = XOpenDisplay(nullptr);
    const bool Shown = WaitForWindowAt(D, At, XWin);
    if (Shown) {
      XTestFakeButtonEvent(D, 1, True, 0);
      XTestFakeButtonEvent(D, 1, False, 0);
    }
    XCloseDisplay(D);
    if (!Shown) PostMessage(DialogWnd, WM_CLOSE);
  });
  const Integer Result = Dialog->ShowModal();
  User.join();
  EXPECT_EQ(Result, mrOk);
  EXPECT_FALSE(Dialog->GetVisible());
  ASSERT_TRUE(PumpUntil([] { return GetActiveWindow() == Form->Handle(); }));
  delete Dialog;
}

// With a display and no answer queued, the print dialog is a form of its
// own, typed into: a refused answer (no copies) keeps it open with the
// reason shown, a corrected one closes it.
TEST_F(DisplayTest, PrintDialogIsAFormTypedInto) {
  TPrintDialog Dialog(Form);
  Dialog.SetOptions(TPrintDialogOptions{poPageNums});
  Dialog.SetMinPage(1);
  Dialog.SetMaxPage(9);
  std::thread User([] {
    Display* D = XOpenDisplay(nullptr);
    // The dialog opens at the middle of the 1024 x 768 screen.
    const bool Shown = WaitForWindowAt(D, TPoint(512, 384), XWin);
    auto Press = [D](KeySym S) {
      KeyCode C = XKeysymToKeycode(D, S);
      XTestFakeKeyEvent(D, C, True, 0);
      XTestFakeKeyEvent(D, C, False, 0);
      XSync(D, False);
      std::this_thread::sleep_for(std::chrono::milliseconds(60));
    };
    if (Shown) {
      for (KeySym S : {KeySym(XK_End), KeySym(XK_BackSpace), KeySym(XK_0), KeySym(XK_Return)}) Press(S);
      std::this_thread::sleep_for(std::chrono::milliseconds(300));
      for (KeySym S : {KeySym(XK_BackSpace), KeySym(XK_3), KeySym(XK_Tab), KeySym(XK_space), KeySym(XK_Return)})
        Press(S);
    }
    XCloseDisplay(D);
  });
  const bool Accepted = Dialog.Execute();
  User.join();
  EXPECT_TRUE(Accepted);
  EXPECT_EQ(Dialog.GetCopies(), 3);
  EXPECT_TRUE(Dialog.GetCollate());
  EXPECT_EQ(Printer()->GetCopies(), 3);
  EXPECT_TRUE(Printer()->GetCollate());
}

TEST_F(DisplayTest, WindowManagerMovesResizesAndClosesTheForm) {
  const Integer Resizes = Seen.Resizes;
  // What a window manager does: configure the client's window, then ask it to close.
  XMoveResizeWindow(Peer, XWin, 100, 90, 420, 300);
  XFlush(Peer);
  ASSERT_TRUE(PumpUntil([] { return Form->Width() == 420 && Form->Height() == 300; }));
  EXPECT_GT(Seen.Resizes, Resizes);
  EXPECT_EQ(Form->Left(), 100);
  EXPECT_EQ(Form->Top(), 90);
  TRect R;
  GetWindowRect(Form->Handle(), R);
  EXPECT_EQ(R, Bounds(100, 90, 420, 300));

  XEvent E{};
  E.xclient.type = ClientMessage;
  E.xclient.window = XWin;
  E.xclient.message_type = XInternAtom(Peer, "WM_PROTOCOLS", False);
  E.xclient.format = 32;
  E.xclient.data.l[0] = long(XInternAtom(Peer, "WM_DELETE_WINDOW", False));
  E.xclient.data.l[1] = CurrentTime;
  XSendEvent(Peer, XWin, False, NoEventMask, &E);
  XFlush(Peer);
  ASSERT_TRUE(PumpUntil([] { return Seen.CloseQueries == 1; }));
  EXPECT_TRUE(Form->GetVisible());
}

TEST_F(DisplayTest, FocusLeavesAndComesBackWithTheKeyboard) {
  Click(ScreenOf(Edit, 20, 12));
  ASSERT_TRUE(PumpUntil([] { return Edit->Focused(); }));
  // Another application's window takes the keyboard, then gives it back.
  ::Window Other = XCreateSimpleWindow(Peer, DefaultRootWindow(Peer), 600, 500, 50, 50, 0, 0, 0);
  XMapWindow(Peer, Other);
  XSync(Peer, False);
  PumpUntil([] { return false; }, 200);
  XSetInputFocus(Peer, Other, RevertToParent, CurrentTime);
  XFlush(Peer);
  ASSERT_TRUE(PumpUntil([] { return GetActiveWindow() == 0; }));
  EXPECT_EQ(GetFocus(), HWND(0));
  XSetInputFocus(Peer, XWin, RevertToParent, CurrentTime);
  XFlush(Peer);
  ASSERT_TRUE(PumpUntil([] { return GetActiveWindow() == Form->Handle(); }));
  EXPECT_TRUE(Edit->Focused());
  XDestroyWindow(Peer, Other);
  XSync(Peer, False);
}

TEST_F(DisplayTest, TimersAndMessagesFromThreadsArriveWhileWaitingOnTheDisplay) {
  static std::atomic<int> Ticks{0};
  UINT_PTR Timer = SetTimer(0, 0, 30, [](HWND, UINT, UINT_PTR, DWORD) { ++Ticks; });
  bool Posted = false;
  Application->OnMessage = [&](TMsg& M, bool& Handled) {
    if (M.message == WM_APP + 7 && M.hwnd == Form->Handle()) Posted = Handled = true;
  };
  std::thread Poster([] {
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    PostMessage(Form->Handle(), WM_APP + 7);
  });
  EXPECT_TRUE(PumpUntil([&] { return Posted && Ticks >= 3; }));
  Poster.join();
  KillTimer(0, Timer);
  Application->OnMessage = nullptr;
}

TEST_F(DisplayTest, ClipboardTextGoesBothWaysBetweenTwoClients) {
  const std::string Ours = "Kx \u2192 X11 \u2713";
  ASSERT_TRUE(OpenClipboard(Form->Handle()));
  EmptyClipboard();
  SetClipboardData(CF_TEXT, Ours);
  CloseClipboard();
  TClipboardPeer Other;
  Other.Request();
  std::string Got;
  ASSERT_TRUE(PumpUntil([&] { return Other.Answer(Got); }));
  EXPECT_EQ(Got, Ours);

  const std::string Theirs = "from the other client: gr\u00fc\u00df dich";
  Other.Offer(Theirs);
  Settle();  // we hear that we lost the selection
  std::string Read;
  EXPECT_TRUE(GetClipboardData(CF_TEXT, Read));
  EXPECT_EQ(Read, Theirs);
  EXPECT_TRUE(IsClipboardFormatAvailable(CF_TEXT));
  // The edit pastes what the other client offers.
  Edit->SetText("");
  Edit->PasteFromClipboard();
  EXPECT_EQ(Edit->GetText(), Theirs);
  Other.Stop();

  // A large text comes in pieces.
  std::string Large;
  for (int I = 0; Large.size() < 300000; ++I) Large += "line " + std::to_string(I) + " \u00e4\n";
  TClipboardPeer Big;
  Big.Offer(Large, 65536);
  Settle();
  Read.clear();
  EXPECT_TRUE(GetClipboardData(CF_TEXT, Read));
  EXPECT_EQ(Read.size(), Large.size());
  EXPECT_TRUE(Read == Large);
  Big.Stop();
}

TEST_F(DisplayTest, RegisteredFormatGoesBothWaysUnderItsOwnTarget) {
  const UINT Fmt = RegisterClipboardFormat("Kx Test Records");
  const std::string Ours("\x05\0\0\0\0\0\0\0TPF0\x01\xff", 14);
  ASSERT_TRUE(OpenClipboard(Form->Handle()));
  EmptyClipboard();
  SetClipboardData(Fmt, Ours);
  CloseClipboard();
  TClipboardPeer Other;
  Other.Request("Kx Test Records");
  std::string Got;
  ASSERT_TRUE(PumpUntil([&] { return Other.Answer(Got); }));
  EXPECT_EQ(Got, Ours);
  Other.Request();  // no text is on offer
  ASSERT_TRUE(PumpUntil([&] { return Other.Answer(Got); }));
  EXPECT_EQ(Got, "");

  const std::string Theirs("\0\x01" "binary\xfe", 9);
  Other.Offer(Theirs, 0, "Kx Test Records");
  Settle();
  std::string Read;
  EXPECT_TRUE(GetClipboardData(Fmt, Read));
  EXPECT_EQ(Read, Theirs);
  EXPECT_FALSE(GetClipboardData(RegisterClipboardFormat("Kx Other Records"), Read));
  Other.Stop();
}

// A 3 x 2 picture of distinct pixels, and the same read back from bytes.
void PaintClipboardProbe(TBitmap& B) {
  B.SetSize(3, 2);
  const TColor Colors[] = {clRed, clLime, clBlue, clYellow, clBlack, clWhite};
  for (int I = 0; I < 6; ++I) B.Canvas()->SetPixel(I % 3, I / 3, Colors[I]);
}
bool SameClipboardProbe(TBitmap& A, TBitmap& B) {
  if (A.Width() != B.Width() || A.Height() != B.Height()) return false;
  for (int Y = 0; Y < A.Height(); ++Y)
    for (int X = 0; X < A.Width(); ++X)
      if ((A.Canvas()->GetPixel(X, Y) & 0xFFFFFF) != (B.Canvas()->GetPixel(X, Y) & 0xFFFFFF)) return false;
  return true;
}

TEST_F(DisplayTest, PicturesGoBothWaysAsPng) {
  TBitmap Ours;
  PaintClipboardProbe(Ours);
  Clipboard()->Assign(&Ours);
  TClipboardPeer Other;
  Other.Request("image/png");
  std::string Png;
  ASSERT_TRUE(PumpUntil([&] { return Other.Answer(Png); }));
  ASSERT_GT(Png.size(), 8u);
  EXPECT_EQ(Png.substr(0, 8), std::string("\x89PNG\r\n\x1a\n", 8));
  TBitmap Sent;
  TStringStream SentBytes(Png);
  Sent.LoadFromStream(&SentBytes);
  EXPECT_TRUE(SameClipboardProbe(Ours, Sent));

  // The other program's PNG is the bitmap a picture pastes.
  Other.Offer(Png, 0, "image/png");
  Settle();
  EXPECT_TRUE(Clipboard()->HasFormat(CF_BITMAP));
  TBitmap Pasted;
  Pasted.Assign(Clipboard());
  EXPECT_TRUE(SameClipboardProbe(Ours, Pasted));
  Other.Stop();

  // Damaged bytes under the picture target are refused as a picture.
  TClipboardPeer Bad;
  Bad.Offer("\x89PNG not really", 0, "image/png");
  Settle();
  TBitmap Refused;
  PaintClipboardProbe(Refused);
  EXPECT_THROW(Refused.Assign(Clipboard()), EInvalidGraphic);
  EXPECT_EQ(Refused.Width(), 3);
  Bad.Stop();
}

TEST_F(DisplayTest, TheScreenShowsTheFormsRenderingPixelForPixel) {
  // After all the input above: every update reached the screen.
  Combo->SetItemIndex(1);
  Edit->SetText("Pixels");
  Settle();
  TRect R;
  std::vector<uint32_t> Own = Rendering(Form, R);
  EXPECT_EQ(ScreenDiff(Peer, XWin, R, Own, Settle), 0) << "the screen differs from the form's back buffer";

  // The same form rendered by a headless process.
  char Exe[4096] = {};
  ASSERT_GT(readlink("/proc/self/exe", Exe, sizeof(Exe) - 1), 0);
  const std::string Out = "x11-twin-" + std::to_string(getpid()) + ".raw";
  const std::string Cmd = "env -u DISPLAY '" + std::string(Exe) + "' --render-twin=" + Out;
  ASSERT_EQ(std::system(Cmd.c_str()), 0) << Cmd;
  std::ifstream In(Out, std::ios::binary);
  int32_t W = 0, H = 0;
  In.read(reinterpret_cast<char*>(&W), 4).read(reinterpret_cast<char*>(&H), 4);
  std::vector<uint32_t> Headless(size_t(W) * size_t(H));
  In.read(reinterpret_cast<char*>(Headless.data()), std::streamsize(Headless.size() * 4));
  ASSERT_TRUE(In.good());
  In.close();
  std::remove(Out.c_str());

  TForm* Twin = BuildTwin();
  Twin->Show();
  const ::Window TwinWin = DisplayWindowOf(Twin->Handle());
  ASSERT_TRUE(PumpUntil([&] {
    XWindowAttributes A;
    return XGetWindowAttributes(Peer, TwinWin, &A) && A.map_state == IsViewable;
  }));
  TRect TR;
  GetWindowRect(Twin->Handle(), TR);
  ASSERT_EQ(TR.Width(), W);
  ASSERT_EQ(TR.Height(), H);
  EXPECT_EQ(ScreenDiff(Peer, TwinWin, TR, Headless, Settle), 0)
      << "the screen differs from the headless rendering of the same form";
  delete Twin;
}

}  // namespace

// The headless half of the comparison runs as a process of its own.
int main(int argc, char** argv) {
  if (argc == 2 && std::strncmp(argv[1], "--render-twin=", 14) == 0) {
    TForm* F = BuildTwin();
    F->Show();
    Application->ProcessMessages();
    TRect R;
    std::vector<uint32_t> V = Rendering(F, R);
    std::ofstream Out(argv[1] + 14, std::ios::binary);
    int32_t W = R.Width(), H = R.Height();
    Out.write(reinterpret_cast<char*>(&W), 4).write(reinterpret_cast<char*>(&H), 4);
    Out.write(reinterpret_cast<char*>(V.data()), std::streamsize(V.size() * 4));
    delete F;
    return Out.good() ? 0 : 1;
  }
  ::testing::InitGoogleTest(&argc, argv);
  return RUN_ALL_TESTS();
}
