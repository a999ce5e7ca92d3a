// The printing dialogs' own forms on a real display, driven by keys and
// clicks from a second thread as a user would.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <clocale>
#include <cstdlib>
#include <functional>
#include <string>
#include <thread>

#include "DisplayPump.h"
#include "vcl/Dialogs.h"
#include "vcl/Forms.h"
#include "vcl/Printers.h"

#include <X11/Xlib.h>
#include <X11/extensions/XTest.h>
#include <X11/keysym.h>

using namespace vcl;

namespace {

// The user's side: its own connection, the dialog's window found at the
// middle of the screen, keys and clicks relative to the window's corner.
struct TFormUser {
  Display* D = XOpenDisplay(nullptr);
  ::Window Win = 0;
  int X = 0, Y = 0;  // the dialog window's top-left corner on the screen
  int OffX = 3, OffY = 21;  // its client area's corner in the window
  ~TFormUser() { XCloseDisplay(D); }

  // The top-level window under the middle of the screen, waited for.
  bool Find() {
    for (int I = 0; I < 500; ++I) {
      XTestFakeMotionEvent(D, DefaultScreen(D), 512, 384, 0);
      ::Window Root, Child = 0;
      int RX, RY, WX, WY;
      unsigned Mask;
      XQueryPointer(D, DefaultRootWindow(D), &Root, &Child, &RX, &RY, &WX, &WY, &Mask);
      if (Child) {
        Win = Child;
        ::Window Dummy;
        XTranslateCoordinates(D, Win, DefaultRootWindow(D), 0, 0, &X, &Y, &Dummy);
        return true;
      }
      Wait(20);
    }
    return false;
  }
  // Whether the dialog's window is still shown.
  bool Shown() {
    XWindowAttributes A;
    return XGetWindowAttributes(D, Win, &A) && A.map_state == IsViewable;
  }
  static void Wait(int Ms) { std::this_thread::sleep_for(std::chrono::milliseconds(Ms)); }
  KeyCode Code(KeySym S) {
    KeyCode C = XKeysymToKeycode(D, S);
    if (C) return C;
    int Min, Max, Per;
    XDisplayKeycodes(D, &Min, &Max);
    KeySym* Map = XGetKeyboardMapping(D, KeyCode(Min), Max - Min + 1, &Per);
    for (int K = Max; K >= Min; --K) {
      bool Empty = true;
      for (int I = 0; I < Per; ++I) Empty = Empty && Map[(K - Min) * Per + I] == NoSymbol;
      if (!Empty) continue;
      XFree(Map);
      KeySym Syms[2] = {S, S};
      XChangeKeyboardMapping(D, K, 2, Syms, 1);
      XSync(D, False);
      return KeyCode(K);
    }
    XFree(Map);
    return 0;
  }
  void Key(KeySym S) {
    KeyCode C = Code(S);
    XTestFakeKeyEvent(D, C, True, 0);
    XTestFakeKeyEvent(D, C, False, 0);
    XSync(D, False);
    Wait(60);
  }
  void Keys(std::initializer_list<KeySym> L) {
    for (KeySym S : L) Key(S);
  }
  // Positions are in the form's client area.
  void Move(int CX, int CY) {
    XTestFakeMotionEvent(D, DefaultScreen(D), X + OffX + CX, Y + OffY + CY, 0);
    XSync(D, False);
    Wait(40);
  }
  void Button(bool Down) {
    XTestFakeButtonEvent(D, 1, Down, 0);
    XSync(D, False);
    Wait(60);
  }
  void Click(int CX, int CY) {
    Move(CX, CY);
    Button(true);
    Button(false);
  }
  // With KX_PRINT_FORM_SHOTS naming a folder, a picture of the screen there.
  void Shot(const std::string& Name) {
    std::string Cmd = "import -display '" + std::string(DisplayString(D)) + "' -window root " + Name + " 2>/dev/null";
    if (const char* Dir = std::getenv("KX_PRINT_FORM_SHOTS")) std::system(("cd '" + std::string(Dir) + "' && " + Cmd).c_str());
  }
};

class PrintForms : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    std::setlocale(LC_CTYPE, "C.UTF-8");
    ASSERT_TRUE(StartDisplay(TDisplayMode::X11)) << "no X display";
  }
  static void TearDownTestSuite() { StopDisplay(); }
  void SetUp() override {
    Printer()->SetPrinterIndex(Printer()->Printers()->IndexOf("PDF file"));
    Printer()->SetCopies(1);
  }
  // Runs Execute while User acts on the shown dialog; a dialog the user
  // never finds is closed with Escape so that the test ends.
  static bool Run(const std::function<bool()>& Execute, const std::function<void(TFormUser&)>& User) {
    std::thread T([&] {
      TFormUser U;
      if (U.Find()) User(U);
      if (U.Win && U.Shown()) U.Key(XK_Escape);
    });
    bool R = Execute();
    T.join();
    return R;
  }
};

}  // namespace

// Keys: Escape cancels what was typed; a refused OK keeps the form open.
TEST_F(PrintForms, PrintFormEscapeAndRefusedOk) {
  TPrintDialog Dialog(nullptr);
  Dialog.SetOptions(TPrintDialogOptions{poPageNums, poPrintToFile});
  Dialog.SetMinPage(1);
  Dialog.SetMaxPage(9);
  bool OpenAfterRefusal = false;
  EXPECT_FALSE(Run([&] { return Dialog.Execute(); }, [&](TFormUser& U) {
    U.Wait(200);
    U.Shot("print-form.png");
    U.Keys({XK_End, XK_BackSpace, XK_0, XK_Return});  // no copies: refused
    U.Wait(300);
    OpenAfterRefusal = U.Shown();
    U.Shot("print-form-refused.png");
    U.Keys({XK_BackSpace, XK_7, XK_Escape});
  }));
  EXPECT_TRUE(OpenAfterRefusal);
  EXPECT_EQ(Printer()->GetCopies(), 1);
}

// The mouse: a press on OK released off it does not accept; the print-to-file
// box clicked and a file name typed with letters beyond ASCII prints to that
// file on the PDF printer.
TEST_F(PrintForms, PrintFormToAFileOfNonAsciiName) {
  TPrintDialog Dialog(nullptr);
  Dialog.SetOptions(TPrintDialogOptions{poPrintToFile});
  bool OpenAfterDrag = false;
  EXPECT_TRUE(Run([&] { return Dialog.Execute(); }, [&](TFormUser& U) {
    U.Wait(200);
    U.Move(220, 227);  // OK
    U.Button(true);
    U.Move(220, 140);  // released on the form, off the button
    U.Button(false);
    U.Wait(300);
    OpenAfterDrag = U.Shown();
    U.Click(20, 148);   // Print to file
    U.Click(240, 147);  // the file's name
    U.Keys({XK_udiaeresis, XK_b, XK_e, XK_r, XK_period, XK_p, XK_d, XK_f});
    U.Shot("print-form-file.png");
    U.Key(XK_Return);
  }));
  EXPECT_TRUE(OpenAfterDrag);
  EXPECT_TRUE(Dialog.GetPrintToFile());
  EXPECT_EQ(Printer()->FileName, "\u00fcber.pdf");
  EXPECT_EQ(Printer()->GetPrinterIndex(), Printer()->Printers()->IndexOf("PDF file"));
}

// The page setup form refuses margins that leave no page and stays open;
// Escape then leaves the dialog and the printer as they were.
TEST_F(PrintForms, PageSetupFormRefusesMarginsThenCancels) {
  TPageSetupDialog Dialog(nullptr);
  Dialog.SetUnits(pmMillimeters);
  const Integer Left = Dialog.GetMarginLeft();
  const TPrinterOrientation Orientation = Printer()->GetOrientation();
  bool OpenAfterRefusal = false;
  EXPECT_FALSE(Run([&] { return Dialog.Execute(); }, [&](TFormUser& U) {
    U.Wait(200);
    U.Click(230, 50);  // Landscape
    U.Click(120, 109);  // the left margin
    U.Keys({XK_End, XK_9, XK_9, XK_9, XK_9, XK_9, XK_Return});
    U.Wait(300);
    OpenAfterRefusal = U.Shown();
    U.Shot("page-setup-refused.png");
    U.Key(XK_Escape);
  }));
  EXPECT_TRUE(OpenAfterRefusal);
  EXPECT_EQ(Dialog.GetMarginLeft(), Left);
  EXPECT_EQ(Printer()->GetOrientation(), Orientation);
}

// The printer setup form: landscape clicked and OK pressed.
TEST_F(PrintForms, PrinterSetupFormTurnsThePage) {
  TPrinterSetupDialog Dialog(nullptr);
  Printer()->SetOrientation(poPortrait);
  EXPECT_TRUE(Run([&] { return Dialog.Execute(); }, [&](TFormUser& U) {
    U.Wait(200);
    U.Click(230, 84);  // Landscape
    U.Shot("printer-setup.png");
    U.Click(220, 167);  // OK
  }));
  EXPECT_EQ(Printer()->GetOrientation(), poLandscape);
  Printer()->SetOrientation(poPortrait);
}

// Escape while the printer list is dropped down closes the list only; the
// second Escape cancels the dialog.
TEST_F(PrintForms, EscapeClosesTheDroppedListFirst) {
  TPrinterSetupDialog Dialog(nullptr);
  bool OpenAfterFirstEscape = false;
  EXPECT_FALSE(Run([&] { return Dialog.Execute(); }, [&](TFormUser& U) {
    U.Wait(200);
    U.Click(340, 21);  // the printer list's button
    U.Wait(300);
    U.Shot("setup-dropped.png");
    U.Key(XK_Escape);
    U.Wait(300);
    OpenAfterFirstEscape = U.Shown();
    U.Shot("setup-after-escape.png");
  }));
  EXPECT_TRUE(OpenAfterFirstEscape);
}
