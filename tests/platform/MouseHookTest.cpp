// WH_MOUSE hooks of the message queue and the help engine's hook.
#include <gtest/gtest.h>

#include <memory>

#include "vcl/Forms.h"
#include "vcl/StdCtrls.h"
#include "win/Help.h"
#include "win/Hooks.h"
#include "win/Windows.h"

using namespace vcl;

// Simulated clicks on a button run past a WH_MOUSE hook, first let through and then swallowed;
// WinHelp requests then run with a help hook set and with the former one back. Both hooks are
// lambdas that hold the test's locals by reference, so each is taken out before those locals go
// out of scope.
TEST(MouseHookTest, MouseMessagesPassTheHookWithTheirScreenPointAndMayBeDiscarded) {
  std::unique_ptr<TForm> F(CreateNewForm<TForm>(nullptr));
  F->SetBounds(40, 30, 200, 100);
  int Clicks = 0;
  auto* B = new TButton(F.get());
  B->SetParent(F.get());
  B->SetBounds(0, 0, 200, 100);
  B->OnClick = [&](TObject*) { ++Clicks; };
  F->Show();
  Application->ProcessMessages();
  std::vector<std::pair<UINT, TPoint>> Seen;
  bool Discard = false;
  HHOOK Hook = 0;
  // The lambda reads Hook by reference when it runs, so it sees the handle that this assignment
  // stores. Returning 1 swallows the message; otherwise it goes on down the chain.
  Hook = SetWindowsHookEx(WH_MOUSE, THookFunction([&](Integer Code, WPARAM W, LPARAM L) -> LRESULT {
                            auto* Info = reinterpret_cast<const MOUSEHOOKSTRUCT*>(L);
                            // Moves are left out, so the two entries expected below are the press
                            // and the release alone.
                            if (UINT(W) != WM_MOUSEMOVE) Seen.push_back({UINT(W), Info->pt});
                            if (Discard) return 1;
                            return CallNextHookEx(Hook, Code, W, L);
                          }), 0);
  ASSERT_NE(Hook, HHOOK(0));
  const TPoint At = B->ClientToScreen(TPoint(20, 10));
  SimulateClick(At);
  Application->ProcessMessages();
  ASSERT_EQ(Seen.size(), 2u);
  EXPECT_EQ(Seen[0].first, UINT(WM_LBUTTONDOWN));
  EXPECT_EQ(Seen[0].second, At);
  EXPECT_EQ(Clicks, 1);

  Discard = true;
  SimulateClick(B->ClientToScreen(TPoint(60, 40)));
  Application->ProcessMessages();
  EXPECT_EQ(Clicks, 1) << "a discarded press and release click nothing";
  EXPECT_TRUE(UnhookWindowsHookEx(Hook));
  ResetInputState();
}

TEST(HelpHookTest, RequestsGoToTheHookAndWithoutItOnlyHtmlPagesOpen) {
  std::vector<UINT> Commands;
  // SetHelpHook hands back the hook it replaces, which is kept to be set again below.
  THelpHook Old = SetHelpHook([&](HWND, const String&, UINT Command, UINT_PTR) {
    Commands.push_back(Command);
    return true;
  });
  EXPECT_TRUE(WinHelp(0, "x.hlp", HELP_CONTENTS, 0));
  EXPECT_EQ(Commands, std::vector<UINT>{HELP_CONTENTS});
  SetHelpHook(Old);
  EXPECT_FALSE(WinHelp(0, "/no/such/file.hlp", HELP_CONTENTS, 0));
  EXPECT_FALSE(WinHelp(0, "/no/such/page.html", HELP_KEY, 0));
  EXPECT_TRUE(WinHelp(0, "/no/such/page.html", HELP_QUIT, 0));
}
