// A drag on the body of the group box scrolls its scroll box only while the
// box holds the mouse: a press that loses the mouse ends the drag.
#include <gtest/gtest.h>

#include "../support/FormSupport.h"
#include "KxcGroupBox.h"
#include "vcl/Forms.h"
#include "win/Windows.h"

using namespace kx;
using testsupport::At;
using testsupport::Pump;

namespace {

TEST(ReviewCorvidGroupDrag, APressThatLosesTheMouseScrollsNoMore) {
  struct TCase {
    const char* Name;
    void (*Lose)(TKxcGroupBox*);
  };
  const TCase Cases[] = {
      {"capture taken away", [](TKxcGroupBox*) { ReleaseCapture(); }},
      {"cancel mode", [](TKxcGroupBox* G) { SendMessage(G->Handle(), WM_CANCELMODE, 0, 0); }},
  };
  for (const TCase& C : Cases) {
    SCOPED_TRACE(C.Name);
    ResetInputState();
    std::unique_ptr<TForm> Form(CreateNewForm<TForm>(nullptr));
    Form->SetBounds(40, 40, 420, 400);
    auto* Box = new TScrollBox(Form.get());
    Box->SetParent(Form.get());
    Box->SetBounds(10, 10, 250, 150);
    auto* G = new TKxcGroupBox(Form.get());
    G->SetParent(Box);
    G->SetBounds(0, 0, 200, 600);
    G->SetText("Tall");
    Form->Show();
    Pump();
    SimulateMouseDown(At(G, 100, 100));
    Pump();
    SimulateMouseMove(At(G, 100, 90));
    Pump();
    ASSERT_EQ(Box->VertScrollBar()->GetPosition(), 10);
    C.Lose(G);
    Pump();
    EXPECT_EQ(Screen->GetCursor(), crDefault);
    SimulateMouseMove(At(G, 100, 40));
    Pump();
    EXPECT_EQ(Box->VertScrollBar()->GetPosition(), 10);
    SimulateMouseUp(At(Form.get(), 600, 600));
    Pump();
    SimulateMouseMove(At(G, 100, 20));
    Pump();
    EXPECT_EQ(Box->VertScrollBar()->GetPosition(), 10);
  }
  ResetInputState();
}

}  // namespace
