// Support routines: hexadecimal stream text, the window lock, lookups by
// name, orientation helpers and the setting-change notification.
#include "DockTestSupport.h"

#include <cstring>
#include <memory>

#include "Classes.Streams.h"
#include "vcl/StdCtrls.h"

using namespace docktest;

namespace {

TEST(DockSupport, StreamsBecomeHexTextAndBack) {
  TMemoryStream S;
  // The bytes cover a zero, a value that needs a leading zero (15 gives 0F) and the largest byte,
  // so each must give exactly two uppercase digits.
  const Byte In[] = {0, 15, 255};
  S.WriteBuffer(In, 3);
  EXPECT_EQ(KxDockStreamDataToString(&S), "000FFF");
  TMemoryStream Back;
  KxDockStringToStreamData(&Back, "000FFF");
  ASSERT_EQ(Back.Size(), 3);
  EXPECT_EQ(std::memcmp(Back.Memory(), In, 3), 0);
  TMemoryStream Empty;
  EXPECT_EQ(KxDockStreamDataToString(&Empty), "");

  // Text that is not a whole number of hexadecimal bytes writes nothing.
  for (const char* Bad : {"000FF", "00G1", "0 1F", "1"}) {
    // A fresh stream for each text lets the size check show that nothing was written before the
    // throw. In "00G1" the first pair is valid, yet not even that byte may reach the stream.
    TMemoryStream T;
    EXPECT_THROW(KxDockStringToStreamData(&T, Bad), EConvertError) << Bad;
    EXPECT_EQ(T.Size(), 0) << Bad;
  }
}

TEST(DockSupport, NestedLocksUnlockOnlyAtTheLast) {
  // A null control still counts as a lock, so the nesting can be tested without a window.
  KxDockLockWindow(nullptr);
  KxDockLockWindow(nullptr);
  EXPECT_EQ(KxDockLockCount(), 2);
  KxDockUnLockWindow();
  EXPECT_EQ(KxDockLockCount(), 1);
  KxDockUnLockWindow();
  EXPECT_EQ(KxDockLockCount(), 0);
  KxDockUnLockWindow();  // unmatched: stays at 0
  EXPECT_EQ(KxDockLockCount(), 0);
}

TEST(DockSupport, OrientationAndSizes) {
  TForm* F = CreateNewForm<TForm>(nullptr);
  F->SetBounds(0, 0, 120, 80);
  const struct {
    TAlign Align;
    TDockOrientation Orient;
  } Cases[] = {{alTop, doHorizontal}, {alBottom, doHorizontal}, {alLeft, doVertical},
               {alRight, doVertical}, {alNone, doNoOrient},     {alClient, doNoOrient}};
  // The form owns the panel, so deleting F at the end frees it too.
  auto* P = new TPanel(F);
  P->SetParent(F);
  for (const auto& C : Cases) {
    P->SetAlign(C.Align);
    EXPECT_EQ(KxDockGetControlOrient(P), C.Orient) << int(C.Align);
    if (C.Orient == doNoOrient) {
      EXPECT_THROW(KxDockGetControlSize(P), EKxDockError);
    } else {
      // The size is the extent across the docked edge: height for a panel at the top or bottom,
      // width for one at the left or right. Without such an edge there is no size to give, hence
      // the exception above.
      EXPECT_EQ(KxDockGetControlSize(P), C.Orient == doHorizontal ? P->Height() : P->Width());
    }
  }
  EXPECT_THROW(KxDockGetControlOrient(nullptr), EAssertionFailed);
  EXPECT_EQ(KxDockExchangeOrient(doHorizontal), doVertical);
  EXPECT_EQ(KxDockExchangeOrient(doNoOrient), doNoOrient);
  // The result is the smaller of the first argument and the second times the fraction: 50 * 0.5 =
  // 25 is below 100, while in the last case 50 * 1.0 is cut to 10.
  EXPECT_EQ(KxDockGetMinOffset(100, 50, 0.5), 25);
  EXPECT_EQ(KxDockGetMinOffset(100, 5, 0.5), 2);   // 2.5 rounds to even
  EXPECT_EQ(KxDockGetMinOffset(100, 50, 3.0), 50); // out of range counts as 1
  EXPECT_EQ(KxDockGetMinOffset(10, 50, 1.0), 10);
  delete F;
}

TEST(DockSupport, FormsAreFoundByExactName) {
  TForm* A = CreateNewForm<TForm>(nullptr);
  TForm* B = CreateNewForm<TForm>(nullptr);
  A->SetName("Tools");
  B->SetName("Other");
  EXPECT_EQ(KxDockFindDockFormFromScreen("Tools", lskBackward), A);
  // The name is unique here, so both search directions must end at the same form.
  EXPECT_EQ(KxDockFindDockFormFromScreen("Tools", lskForward), A);
  EXPECT_EQ(KxDockFindDockFormFromScreen("tools"), nullptr);
  delete A;
  EXPECT_EQ(KxDockFindDockFormFromScreen("Tools"), nullptr);
  delete B;
}

TEST(DockSupport, DockFormsAreFoundAmongRegisteredServersAndClients) {
  std::unique_ptr<TForm> S1(CreateNewForm<TForm>(nullptr)), S2(CreateNewForm<TForm>(nullptr)),
      C1(CreateNewForm<TForm>(nullptr)), Loose(CreateNewForm<TForm>(nullptr));
  S1->SetName("Main");
  S2->SetName("Shared");
  C1->SetName("Shared");
  Loose->SetName("Loose");
  // These are static so that the lambda below can use them without a capture.
  static std::vector<TCustomForm*> Servers, Clients;
  Servers = {S1.get(), S2.get()};
  Clients = {C1.get()};
  EXPECT_EQ(KxDockFindDockServerFromDockManager("Main"), nullptr);  // nothing registered yet
  // The hook is global, so it is put back at the end for later tests. The checks in between are
  // EXPECTs, which do not leave the test when they fail.
  const TKxDockRegisteredFormsProc Saved = KxDockRegisteredForms;
  KxDockRegisteredForms = [](bool S) { return S ? Servers : Clients; };
  EXPECT_EQ(KxDockFindDockServerFromDockManager("Main"), S1.get());
  // C1 bears the same name, but a server lookup must not return a client.
  EXPECT_EQ(KxDockFindDockServerFromDockManager("Shared", false, lskBackward), S2.get());
  EXPECT_EQ(KxDockFindDockClientFromDockManager("Main"), nullptr);
  // A client wins over a server of the same name.
  EXPECT_EQ(KxDockFindDockFormWithName("Shared", true), C1.get());
  EXPECT_EQ(KxDockFindDockFormWithName("Main", true), S1.get());
  // Outside the registry only the screen knows a form.
  EXPECT_EQ(KxDockFindDockFormWithName("Loose", true), nullptr);
  // With false as the second argument the search goes on to the screen's forms, which is how an
  // unregistered form is found.
  EXPECT_EQ(KxDockFindDockFormWithName("Loose", false), Loose.get());
  EXPECT_EQ(KxDockFindDockServerFormWithName("main", true), nullptr);
  KxDockRegisteredForms = Saved;
}

TEST(DockSupport, SettingChangesReachRegisteredClientsUntilTheyLeave) {
  TObject One, Two;
  std::vector<std::string> Seen;
  RegisterSettingChangeClient(&One, TNotifyEvent([&](TObject*) { Seen.push_back("one"); }));
  RegisterSettingChangeClient(&Two, TNotifyEvent([&](TObject*) { Seen.push_back("two"); }));
  HWND W = KxDockSettingChangeWindow();
  ASSERT_NE(W, HWND(0));
  // SendMessage returns only after the window has handled the message, so Seen is complete without
  // pumping. Two setting messages to two clients give four entries in registration order; the
  // timer message adds none.
  SendMessage(W, WM_SYSCOLORCHANGE, 0, 0);
  SendMessage(W, WM_WININICHANGE, 0, 0);
  SendMessage(W, WM_TIMER, 0, 0);
  EXPECT_EQ(Seen, (std::vector<std::string>{"one", "two", "one", "two"}));
  UnRegisterSettingChangeClient(&One);
  // The window is shared: it lasts while one client remains and goes with the last.
  EXPECT_NE(KxDockSettingChangeWindow(), HWND(0));
  UnRegisterSettingChangeClient(&Two);
  EXPECT_EQ(KxDockSettingChangeWindow(), HWND(0));
}

TEST(DockSupport, NonClientMessagesCarryScreenPoints) {
  TForm* F = CreateNewForm<TForm>(nullptr);
  F->SetBounds(50, 60, 200, 100);
  TWMNCHitMessage M{};
  // The point goes in as client coordinates of F and must come out as screen coordinates, as
  // non-client mouse messages carry them.
  KxDockCreateNCMessage(F, WM_NCLBUTTONDOWN, HTCAPTION, M, TPoint(5, 7));
  const TPoint S = F->ClientToScreen(TPoint(5, 7));
  EXPECT_EQ(M.Msg, WM_NCLBUTTONDOWN);
  EXPECT_EQ(M.HitTest, HTCAPTION);
  EXPECT_EQ(TPoint(M.XCursor, M.YCursor), S);
  delete F;
}

}  // namespace
