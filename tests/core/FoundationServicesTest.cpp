// The foundation's small services: utility windows and system broadcasts,
// the foreground test, string and rectangle helpers, bitmap recolouring,
// themed close and arrow buttons, and the shared message texts.
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <memory>
#include <vector>

#include "KxResources.h"
#include "KxSysUtils.h"
#include "KxThemes.h"
#include "vcl/Forms.h"
#include "win/Windows.h"

using namespace kx;

namespace {

// Records the messages reaching a utility window; can run one action on a
// chosen message.
class TRecorder {
 public:
  // Kept in order of arrival and with repeats; a test clears it before checking that something
  // does not arrive.
  std::vector<UINT> Messages;
  // Zero switches the action off, so message 0 cannot trigger one.
  UINT ActOn = 0;
  std::function<void()> Action;

  // The message is recorded before the action runs, so a receiver that destroys another window
  // still counts as reached. WM_USER answers 42 so that a test can tell this method's result from
  // a default 0; other messages leave the result as it was.
  void WndProc(TMessage& M) {
    Messages.push_back(M.Msg);
    if (M.Msg == WM_USER) M.Result = 42;
    if (ActOn && M.Msg == ActOn && Action) Action();
  }
  // The returned method points to this recorder, so the recorder must outlive the window or entry
  // point that uses it.
  TWndMethod Method() { return TWndMethod::Bind<&TRecorder::WndProc>(this); }
  bool Got(UINT Msg) const { return std::find(Messages.begin(), Messages.end(), Msg) != Messages.end(); }
};

// Turns system colours into plain RGB, as the tests do with the expected side, so that both can be
// compared.
TColor Pixel(TBitmap& B, Integer X, Integer Y) { return ColorToRGB(B.Canvas()->GetPixel(X, Y)); }

// ---------------------------------------------------------------------------
// Utility windows
// ---------------------------------------------------------------------------
TEST(UtilityWindow, MessagesGoToTheMethodAndItsResultComesBack) {
  TRecorder R;
  HWND H = AllocateHWndEx(R.Method(), "");
  ASSERT_NE(H, HWND(0));
  EXPECT_EQ(SendMessage(H, WM_USER, 1, 2), 42);
  EXPECT_TRUE(R.Got(WM_USER));
  EXPECT_FALSE(IsWindowVisible(H));
  DeallocateHWndEx(H);
  EXPECT_FALSE(IsWindow(H));
}

TEST(UtilityWindow, ReceivesSystemBroadcastsUntilDeallocated) {
  TRecorder R;
  HWND H = AllocateHWndEx(R.Method(), "");
  ASSERT_NE(H, HWND(0));
  for (UINT Msg : {WM_WININICHANGE, WM_SYSCOLORCHANGE}) {
    // No messages are pumped before the check, so the broadcast must have reached the window by
    // the time it returns.
    KxBroadcastMessage(Msg);
    EXPECT_TRUE(R.Got(Msg)) << Msg;
  }
  DeallocateHWndEx(H);
  // Drops the entries from before the deallocation; the WM_SYSCOLORCHANGE of the first broadcast
  // would otherwise fail the last check.
  R.Messages.clear();
  KxBroadcastMessage(WM_SYSCOLORCHANGE);
  EXPECT_FALSE(R.Got(WM_SYSCOLORCHANGE));
}

TEST(UtilityWindow, BroadcastSkipsAWindowAnEarlierReceiverDestroyed) {
  TRecorder First, Second;
  HWND A = AllocateHWndEx(First.Method(), "");
  HWND B = AllocateHWndEx(Second.Method(), "");
  ASSERT_TRUE(A && B);
  // Whichever comes first destroys the other.
  First.ActOn = Second.ActOn = WM_SYSCOLORCHANGE;
  // Shared by both actions, so just one of them destroys a window, whatever the order of delivery.
  bool Destroyed = false;
  First.Action = [&] { if (!Destroyed) { Destroyed = true; DeallocateHWndEx(B); } };
  Second.Action = [&] { if (!Destroyed) { Destroyed = true; DeallocateHWndEx(A); } };
  KxBroadcastMessage(WM_SYSCOLORCHANGE);
  // The two flags add up as numbers: 1 means that one window was reached and the destroyed one was
  // skipped.
  EXPECT_EQ(First.Got(WM_SYSCOLORCHANGE) + Second.Got(WM_SYSCOLORCHANGE), 1);
  // One of the two is already gone; this frees the survivor.
  DeallocateHWndEx(IsWindow(A) ? A : B);
}

TEST(UtilityWindow, OwnClassNamesAndBadHandles) {
  TRecorder R;
  HWND H = AllocateHWndEx(R.Method(), "TKxTestUtilWindow");
  ASSERT_NE(H, HWND(0));
  // The class name is registered by now, so a second window must be able to share it and still
  // reach its method.
  HWND H2 = AllocateHWndEx(R.Method(), "TKxTestUtilWindow");
  ASSERT_NE(H2, HWND(0));
  EXPECT_EQ(SendMessage(H2, WM_USER), 42);

  // A class name another window procedure owns cannot be borrowed.
  TWndClass Other;
  Other.lpfnWndProc = &DefWindowProc;
  Other.lpszClassName = "TKxTestForeignClass";
  ASSERT_TRUE(RegisterClass(Other));
  // Taking over the class would mean using or replacing a foreign window procedure, so the call
  // gives no window.
  EXPECT_EQ(AllocateHWndEx(R.Method(), "TKxTestForeignClass"), HWND(0));

  // Handles that are not utility windows are left alone.
  DeallocateHWndEx(0);
  HWND Plain = CreateWindowEx(0, "TKxTestForeignClass", "", WS_POPUP, 0, 0, 0, 0, 0);
  DeallocateHWndEx(Plain);
  EXPECT_TRUE(IsWindow(Plain));
  // The window goes before its class, because a class cannot be unregistered while a window of it
  // exists.
  DestroyWindow(Plain);
  UnregisterClass("TKxTestForeignClass");

  DeallocateHWndEx(H);
  DeallocateHWndEx(H2);
  // The handle is already dead; a repeated call must do nothing.
  DeallocateHWndEx(H2);
}

TEST(ObjectInstance, EntryPointCallsTheMethodUntilFreed) {
  TRecorder R;
  WNDPROC P = KxMakeObjectInstance(R.Method());
  ASSERT_NE(P, nullptr);
  // The entry point is a plain function pointer and can be called without a window; the method's
  // 42 comes back through it.
  EXPECT_EQ(P(0, WM_USER, 0, 0), 42);
  EXPECT_TRUE(R.Got(WM_USER));

  // A window subclassed with the entry point hands its messages over.
  HWND H = AllocateHWndEx(TWndMethod(), "");
  ASSERT_NE(H, HWND(0));
  // The window was made with an empty method, so a result of 42 can only come from the entry point
  // set here.
  SetWindowLong(H, GWL_WNDPROC, LONG_PTR(P));
  R.Messages.clear();
  EXPECT_EQ(SendMessage(H, WM_USER), 42);
  EXPECT_TRUE(R.Got(WM_USER));
  // The window still uses P, so it is destroyed before P is freed.
  DeallocateHWndEx(H);

  KxFreeObjectInstance(P);
  R.Messages.clear();
  // A freed entry point is still callable: it answers 0 and no longer reaches the recorder.
  EXPECT_EQ(P(0, WM_USER, 0, 0), 0);
  EXPECT_TRUE(R.Messages.empty());
  // Null and a procedure that did not come from the pool must be ignored.
  KxFreeObjectInstance(nullptr);
  KxFreeObjectInstance(&DefWindowProc);
}

TEST(ObjectInstance, ExhaustedPoolRaisesAndFreeingMakesRoom) {
  TRecorder R;
  std::vector<WNDPROC> Taken;
  // Succeeds only when the whole pool is free at the start, so an entry point kept by an earlier
  // test would show up here.
  for (Integer I = 0; I < KxObjectInstanceCapacity; ++I) Taken.push_back(KxMakeObjectInstance(R.Method()));
  // std::less gives function pointers a usable total order. Once sorted, equal neighbours would
  // make unique return something short of the end, so the next line proves that the entries
  // differ.
  std::sort(Taken.begin(), Taken.end(), std::less<WNDPROC>());
  EXPECT_EQ(std::unique(Taken.begin(), Taken.end()), Taken.end());
  EXPECT_THROW(KxMakeObjectInstance(R.Method()), EQuillException);
  KxFreeObjectInstance(Taken[7]);
  // One slot is free in a full pool, so the new entry point must be the one just given back.
  // Taken[7] is therefore in use again, and the loop below frees each slot once.
  EXPECT_EQ(KxMakeObjectInstance(R.Method()), Taken[7]);
  for (WNDPROC P : Taken) KxFreeObjectInstance(P);
}

TEST(WaitCursor, NestsAndRestoresTheCursorBeforeIt) {
  const TCursor Before = Screen->GetCursor();
  // A cursor other than the default, so that restoring the earlier cursor can be told from a plain
  // reset.
  Screen->SetCursor(crIBeam);
  // A stop without a start must change nothing, and must not upset the count for the StartWait
  // that follows.
  StopWait();
  EXPECT_EQ(Screen->GetCursor(), crIBeam);
  StartWait();
  EXPECT_EQ(Screen->GetCursor(), crHourGlass);
  {
    // Raises the nesting to two; leaving the block brings it back to one, so the hourglass has to
    // stay until the outer StopWait.
    TKxWaitCursor Inner;
    EXPECT_EQ(Screen->GetCursor(), crHourGlass);
  }
  EXPECT_EQ(Screen->GetCursor(), crHourGlass);
  StopWait();
  EXPECT_EQ(Screen->GetCursor(), crIBeam);
  StopWait();
  EXPECT_EQ(Screen->GetCursor(), crIBeam);
  Screen->SetCursor(Before);
}

TEST(ForegroundTask, TrueWhileOneOfOurWindowsIsInFront) {
  std::unique_ptr<TForm> F(new TForm(nullptr));
  F->Show();
  // Brings the form to the front explicitly, since showing it need not make it the foreground
  // window.
  SetForegroundWindow(F->Handle());
  EXPECT_TRUE(IsForegroundTask());
}

// ---------------------------------------------------------------------------
// Strings, rectangles, text
// ---------------------------------------------------------------------------
TEST(StringsToStr, JoinsEntriesInOrder) {
  struct Case {
    std::vector<String> Items;
    String Separator;
    bool AllowEmpty;
    String Expected;
  };
  const Case Cases[] = {
      {{}, ", ", false, ""},
      {{"Alpha"}, ", ", false, "Alpha"},
      {{"Alpha", "Beta", "Gamma"}, ", ", false, "Alpha, Beta, Gamma"},
      {{"", "Beta", "", "Delta", ""}, ", ", false, "Beta, Delta"},
      {{"", "Beta", ""}, ";", true, ";Beta;"},
      {{"a", "b"}, "", true, "ab"},
  };
  // Without AllowEmpty an empty entry brings no separator either, so "", Beta, "", Delta, "" gives
  // "Beta, Delta". With it, three entries always give two separators: "", Beta, "" becomes
  // ";Beta;".
  for (const Case& C : Cases) {
    TStringList L;
    for (const String& S : C.Items) L.Add(S);
    EXPECT_EQ(StringsToStr(&L, C.Separator, C.AllowEmpty), C.Expected) << C.Expected;
  }
  EXPECT_EQ(StringsToStr(nullptr, ", ", true), "");
}

TEST(StrFind, FindsFromAOneBasedStartIgnoringCase) {
  struct Case {
    String Sub, S;
    Integer Start, Expected;
  };
  const Case Cases[] = {
      {"<b>", "x<b>y<B>z", 1, 2}, {"<b>", "x<b>y<B>z", 3, 6}, {"<b>", "x<b>y<B>z", 7, 0},
      {"abc", "ABC", 1, 1},       {"abc", "AB", 1, 0},        {"", "abc", 1, 0},
      {"c", "abc", 3, 3},         {"c", "abc", 4, 0},         {"a", "abc", -5, 1},
      {"a", "", 1, 0},
  };
  // Positions count from 1 and 0 means not found. In "x<b>y<B>z" a start of 3 is past the match at
  // 2 and finds the one at 6. A start of -5 acts like 1, a start behind the end finds nothing, and
  // so does an empty search text.
  for (const Case& C : Cases) EXPECT_EQ(StrFind(C.Sub, C.S, C.Start), C.Expected) << C.Sub << " in " << C.S << " @" << C.Start;
}

class WholeFileText : public ::testing::Test {
 protected:
  String Dir;
  void SetUp() override {
    // mkdtemp writes the final name over the X characters, so this has to be a writable array.
    char Tmpl[] = "/tmp/kxfiletextXXXXXX";
    ASSERT_NE(mkdtemp(Tmpl), nullptr);
    Dir = Tmpl;
  }
  void TearDown() override { std::filesystem::remove_all(Dir); }
  // Counts the direct entries of the folder and does not look into subfolders.
  size_t Entries() const {
    return size_t(std::distance(std::filesystem::directory_iterator(Dir), std::filesystem::directory_iterator()));
  }
};

TEST_F(WholeFileText, RoundTripsAnyTextAndReplacesTheOldFile) {
  const String Name = Dir + "/a.txt";
  // The length is given because the inner zero byte would end the text early; 11 covers 3 + 1 + 6
  // characters and the literal's closing zero. Shorter texts follow longer ones, so a remainder of
  // the old file would be noticed.
  const String Texts[] = {"line one\r\nline two\n", String("nul\0inside", 11), "", "short"};
  for (const String& T : Texts) {
    SaveString(Name, T);
    EXPECT_EQ(LoadString(Name), T);
  }
  // Repeated saving leaves one file, so no temporary file stays beside it.
  EXPECT_EQ(Entries(), 1u);
}

TEST_F(WholeFileText, FailuresRaiseAndKeepWhatWasStored) {
  EXPECT_THROW(LoadString(Dir + "/missing.txt"), EFOpenError);
  EXPECT_THROW(SaveString(Dir + "/no/such/dir.txt", "x"), Exception);
  // A folder in the file's place cannot be replaced: it stays, with its
  // contents, and no temporary file is left behind.
  std::filesystem::create_directory(Dir + "/taken");
  SaveString(Dir + "/taken/keep.txt", "kept");
  EXPECT_THROW(SaveString(Dir + "/taken", "x"), EOSError);
  EXPECT_EQ(LoadString(Dir + "/taken/keep.txt"), "kept");
  // The one entry is the folder "taken"; its own file is not counted, and a leftover temporary
  // file would make it two.
  EXPECT_EQ(Entries(), 1u);
}

TEST(XorCoding, RoundTripsAndRejectsBrokenText) {
  const String Sources[] = {"", "plain line", String("\0\x01\xff\x7f", 4), "ÄÖÜ – text"};
  for (const String& Key : {String("key"), String("k"), String()}) {
    for (const String& S : Sources) {
      const String E = XorEncode(Key, S);
      // Each byte becomes two hex digits, so the 10 bytes of "plain line" give 20 characters.
      EXPECT_EQ(E.size(), S.size() * 2);
      EXPECT_EQ(E.find_first_not_of("0123456789ABCDEF"), String::npos);
      EXPECT_EQ(XorDecode(Key, E), S);
      // XOR with the same key undoes itself, so one function serves both directions.
      EXPECT_EQ(XorString(Key, XorString(Key, S)), S);
    }
  }
  // The round trips would also pass if the key were ignored; these two checks show that it changes
  // the result.
  EXPECT_NE(XorString("key", "plain line"), "plain line");
  EXPECT_NE(XorEncode("key", "plain line"), XorEncode("other", "plain line"));
  EXPECT_EQ(XorDecode("", "6869"), "hi");
  // Decoding takes hex digits in either case, although encoding writes capitals.
  EXPECT_EQ(XorDecode("", "6a6B"), "jk");
  // An odd length, a character that is no hex digit and a blank inside the text are each refused.
  for (const char* Bad : {"ABC", "G0", "12 4"}) EXPECT_THROW(XorDecode("key", Bad), EConvertError) << Bad;
}

TEST(OSCheck, RaisesOnlyForAFailedCall) {
  EXPECT_NO_THROW(OSCheck(true));
  EXPECT_THROW(OSCheck(false), EOSError);
}

TEST(PtInRectExclusive, OnlyStrictlyInsidePointsCount) {
  const TRect R(10, 20, 30, 40);
  struct Case {
    TPoint P;
    bool Inside;
  };
  // For the rectangle (10, 20, 30, 40) x must lie from 11 to 29 and y from 21 to 39: points on the
  // left and top edges are out as well as those on the right and bottom.
  const Case Cases[] = {{{11, 21}, true},  {{29, 39}, true},  {{20, 30}, true},  {{10, 30}, false},
                        {{30, 30}, false}, {{20, 20}, false}, {{20, 40}, false}, {{5, 5}, false}};
  for (const Case& C : Cases) EXPECT_EQ(PtInRectExclusive(R, C.P), C.Inside) << C.P.X << "," << C.P.Y;
  // The single pixel of a 1 by 1 rectangle lies on its edge, so nothing is inside.
  EXPECT_FALSE(PtInRectExclusive(TRect(0, 0, 1, 1), TPoint(0, 0)));
}

TEST(CanvasMaxTextHeight, FollowsTheFontAndLeavesItSelected) {
  TBitmap B(10, 10);
  TCanvas* C = B.Canvas();
  // A negative height sets the size of the characters without internal leading, so the full text
  // height can be larger than 12 but not smaller.
  C->Font()->SetHeight(-12);
  const Integer Small = CanvasMaxTextHeight(C);
  EXPECT_GE(Small, 12);
  EXPECT_EQ(Small, C->GetTextMetrics().tmHeight);
  C->Font()->SetHeight(-30);
  EXPECT_GT(CanvasMaxTextHeight(C), Small);
  EXPECT_EQ(C->Font()->GetHeight(), -30);
}

TEST(ChangeBitmapColor, ReplacesOnlyTheGivenColour) {
  TBitmap B(4, 3);
  B.Canvas()->Brush()->SetColor(clWhite);
  B.Canvas()->FillRect(TRect(0, 0, 4, 3));
  B.Canvas()->SetPixel(1, 1, clRed);
  // The last pixel of the last row, which a loop ending one step early would leave red.
  B.Canvas()->SetPixel(3, 2, clRed);
  B.Canvas()->SetPixel(0, 2, clBlue);
  ChangeBitmapColor(&B, clRed, clLime);
  EXPECT_EQ(Pixel(B, 1, 1), ColorToRGB(clLime));
  EXPECT_EQ(Pixel(B, 3, 2), ColorToRGB(clLime));
  EXPECT_EQ(Pixel(B, 0, 2), ColorToRGB(clBlue));
  EXPECT_EQ(Pixel(B, 0, 0), ColorToRGB(clWhite));
  ChangeBitmapColor(nullptr, clRed, clLime);
}

TEST(ComputerName, IsTheHostName) {
  // The zeroed buffer and the length reduced by one keep the name terminated even if it is cut
  // off.
  char Buf[256] = {};
  ASSERT_EQ(gethostname(Buf, sizeof(Buf) - 1), 0);
  EXPECT_EQ(GetComputerName(), String(Buf));
  EXPECT_FALSE(GetComputerName().empty());
}

// ---------------------------------------------------------------------------
// Themed elements
// ---------------------------------------------------------------------------
TEST(ThemedElements, DetailsNameDistinctPartsAndStates) {
  TThemeServices* T = ThemeServices();
  const TThemedElementDetails Window[] = {T->GetElementDetails(twCloseButtonNormal),
                                          T->GetElementDetails(twCloseButtonPushed),
                                          T->GetElementDetails(twSmallCloseButtonNormal),
                                          T->GetElementDetails(twSmallCloseButtonPushed)};
  const TThemedElementDetails Arrows[] = {
      T->GetElementDetails(tsArrowBtnUpNormal),   T->GetElementDetails(tsArrowBtnUpPushed),
      T->GetElementDetails(tsArrowBtnDownNormal), T->GetElementDetails(tsArrowBtnDownPushed),
      T->GetElementDetails(tsArrowBtnLeftNormal), T->GetElementDetails(tsArrowBtnLeftPushed),
      T->GetElementDetails(tsArrowBtnRightNormal), T->GetElementDetails(tsArrowBtnRightPushed)};
  for (size_t I = 0; I < 4; ++I) {
    EXPECT_EQ(Window[I].Element, teWindow);
    // Compares each entry with those before it, so every pair is checked once.
    for (size_t J = 0; J < I; ++J) EXPECT_FALSE(Window[I] == Window[J]) << I << " " << J;
  }
  for (size_t I = 0; I < 8; ++I) {
    EXPECT_EQ(Arrows[I].Element, teScrollBar);
    // The pairs run up, down, left, right, normal before pushed. Each direction adds 4 and pushed
    // adds 2: index 0 gives 1, index 1 gives 3, index 2 gives 5 and index 7 gives 1 + 12 + 2 = 15.
    EXPECT_EQ(Arrows[I].State, Integer(1 + (I / 2) * 4 + (I % 2) * 2));
    for (size_t J = 0; J < I; ++J) EXPECT_FALSE(Arrows[I] == Arrows[J]) << I << " " << J;
  }
  EXPECT_EQ(T->GetElementDetails(twWindowDontCare).Part, 0);
}

class ThemedElementDrawing : public ::testing::Test {
 protected:
  TBitmap B{40, 40};
  // Centred in the 40 by 40 bitmap with a 4 pixel margin, so the middle is at 20 and painting
  // outside the box would show on the white ground.
  const TRect Box{4, 4, 36, 36};

  void SetUp() override {
    B.Canvas()->Brush()->SetColor(clWhite);
    B.Canvas()->FillRect(TRect(0, 0, 40, 40));
  }
  void Draw(const TThemedElementDetails& D, const TRect* Clip = nullptr) {
    ThemeServices()->DrawElement(B.Canvas()->GetHandle(), D, Box, Clip);
  }
  // Glyph pixels in the half-planes around the centre of the box.
  Integer Glyph(bool (*In)(Integer X, Integer Y)) {
    // Leaves out 3 pixels on each side so that the frame is not counted; x and y run from 7 to 32.
    Integer N = 0;
    for (Integer Y = Box.Top + 3; Y < Box.Bottom - 3; ++Y)
      for (Integer X = Box.Left + 3; X < Box.Right - 3; ++X)
        if (Pixel(B, X, Y) == ColorToRGB(clBtnText) && In(X, Y)) ++N;
    return N;
  }
};

TEST_F(ThemedElementDrawing, CloseButtonIsRaisedOrSunkenWithACross) {
  TThemeServices* T = ThemeServices();
  Draw(T->GetElementDetails(twCloseButtonNormal));
  // A raised button is light at the top left and dark at the bottom right; the pushed one below
  // swaps the two.
  EXPECT_EQ(Pixel(B, Box.Left, Box.Top), ColorToRGB(clBtnHighlight));
  EXPECT_EQ(Pixel(B, Box.Right - 1, Box.Bottom - 1), ColorToRGB(cl3DDkShadow));
  EXPECT_EQ(Pixel(B, 20, 20), ColorToRGB(clBtnText));
  EXPECT_EQ(Pixel(B, Box.Left + 3, 20), ColorToRGB(clBtnFace));
  EXPECT_EQ(Pixel(B, 2, 2), ColorToRGB(clWhite));

  Draw(T->GetElementDetails(twSmallCloseButtonPushed));
  EXPECT_EQ(Pixel(B, Box.Left, Box.Top), ColorToRGB(cl3DDkShadow));
  EXPECT_EQ(Pixel(B, Box.Right - 1, Box.Bottom - 1), ColorToRGB(clBtnHighlight));
  EXPECT_EQ(Pixel(B, 21, 21), ColorToRGB(clBtnText));
}

TEST_F(ThemedElementDrawing, ArrowsPointTheirWay) {
  struct Case {
    TThemedScrollBar Detail;
    bool (*Wide)(Integer, Integer);
    bool (*Narrow)(Integer, Integer);
  };
  // The triangle's base (its wide side) lies opposite the way it points.
  auto Top = +[](Integer, Integer Y) { return Y < 20; };
  // The plus turns the lambda into a plain function pointer, the type that Case and Glyph take.
  // Row or column 20 itself belongs to neither half.
  auto Bottom = +[](Integer, Integer Y) { return Y > 20; };
  auto Left = +[](Integer X, Integer) { return X < 20; };
  auto Right = +[](Integer X, Integer) { return X > 20; };
  const Case Cases[] = {{tsArrowBtnUpNormal, Bottom, Top},    {tsArrowBtnDownPushed, Top, Bottom},
                        {tsArrowBtnLeftNormal, Right, Left},  {tsArrowBtnRightPushed, Left, Right}};
  for (const Case& C : Cases) {
    // Paints the ground white again, so the arrow of the previous case does not add to the count.
    SetUp();
    Draw(ThemeServices()->GetElementDetails(C.Detail));
    EXPECT_GT(Glyph(C.Wide), Glyph(C.Narrow)) << C.Detail;
  }
}

TEST_F(ThemedElementDrawing, ClipDontCareAndContextState) {
  TCanvas* C = B.Canvas();
  HDC DC = C->GetHandle();
  TDeviceContext* D = TDeviceContext::FromHandle(DC);
  ASSERT_NE(D, nullptr);
  // The pen and save level are noted before drawing, to show at the end that the element drawing
  // puts the shared device context back.
  const TPenData PenBefore = D->Pen();
  const Integer LevelBefore = D->SaveLevel();

  Draw(ThemeServices()->GetElementDetails(twWindowDontCare));
  Draw(ThemeServices()->GetElementDetails(tsScrollBarDontCare));
  // An element without a part must paint nothing, so the centre is still white.
  EXPECT_EQ(Pixel(B, 20, 20), ColorToRGB(clWhite));

  // Covers x from 4 to 19 of the box. The top left corner is therefore painted, while the bottom
  // right one at (35, 35) stays white.
  const TRect Clip(4, 4, 20, 36);
  Draw(ThemeServices()->GetElementDetails(tsArrowBtnUpNormal), &Clip);
  EXPECT_EQ(Pixel(B, Box.Left, Box.Top), ColorToRGB(clBtnHighlight));
  EXPECT_EQ(Pixel(B, Box.Right - 1, Box.Bottom - 1), ColorToRGB(clWhite));
  EXPECT_TRUE(D->Pen() == PenBefore);
  // An unchanged level means that each saved state was restored, including the one with the
  // clipping.
  EXPECT_EQ(D->SaveLevel(), LevelBefore);
}

// ---------------------------------------------------------------------------
// Message texts
// ---------------------------------------------------------------------------
TEST(FoundationTexts, ArgumentsLandInTheirTexts) {
  // Formats each text with a negative number and looks for it, so a text without a fitting
  // placeholder fails by name.
  for (const String* S : {&RsEInvalidHeaderHeightd, &RsEInvalidFooterHeightd, &RsEInvalidRowd,
                          &RsEInvalidMonthValue, &RsEInvalidDayOfWeekValue, &RsEInvalidColIndexd,
                          &RsEInvalidRowIndexd, &RsEApptIndexOutOfBoundsd})
    EXPECT_NE(Format(*S, {TVarRec(Integer(-17))}).find("-17"), String::npos) << *S;
  for (const String* S : {&RsEAnotherTimeBlockWithTheName, &RsEATimeBlockWithTheNamesDoesNotExist,
                          &RsECellMapHasBeenCorrupteds, &RsWeekOf})
    EXPECT_NE(Format(*S, {TVarRec(String("Lunch"))}).find("Lunch"), String::npos) << *S;
  // These texts are used without arguments, so a stray percent sign would be shown to the user or
  // taken for a placeholder.
  for (const String* S : {&RsECouldNotRetrieveSchedule, &RsENoPageInfoExists, &RsEMatrixMustBeEmpty,
                          &RsECorruptAppointmentMap, &RsGlanceMainTitle, &RsThisIsTheMinorScale})
    EXPECT_EQ(S->find('%'), String::npos) << *S;
}

}  // namespace

TEST(ExtractWord, CountsFromOneAndSkipsEmptyWords) {
  const TSysCharSet Delims{' ', ','};
  const String S = " 3, 120 ,,1 ";
  // A run of delimiters separates just once and those at the ends add no word, so the words are 3,
  // 120 and 1.
  EXPECT_EQ(WordCount(S, Delims), 3);
  const std::vector<std::pair<Integer, String>> Cases = {{1, "3"}, {2, "120"}, {3, "1"}, {4, ""}, {0, ""}, {-1, ""}};
  // Numbers outside 1 to 3, zero and negatives included, give an empty string and do not raise.
  for (auto& [N, Word] : Cases) EXPECT_EQ(ExtractWord(N, S, Delims), Word) << N;
  EXPECT_EQ(WordCount("", Delims), 0);
  EXPECT_EQ(ExtractWord(1, ",,,", Delims), "");
  // The bytes of a UTF-8 letter such as é are all 0x80 or above, so they cannot match the blank or
  // the comma and split a word.
  EXPECT_EQ(ExtractWord(2, "caf\xc3\xa9 cr\xc3\xa8me", Delims), "cr\xc3\xa8me") << "UTF-8 words stay whole";
}
