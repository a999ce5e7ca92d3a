// Brenn simulation demo: a logic circuit built on the palette (two buttons
// into an AND gate, its output through a fan-out into two lights), a PID
// loop on a first-order plant shown by the controller's bars and a bar
// indicator, and a trend scope recording both, driven by simulated clicks
// and stepped ticks and written to brennsimdemo.png in the folder given as
// the argument (the current folder without one).
#include <cmath>
#include <cstdio>

#include "KxSimIndicator.h"
#include "KxSimLogic.h"
#include "KxSimPID.h"
#include "KxSimScope.h"
#include "SysUtils.h"
#include "vcl/Forms.h"
#include "win/Windows.h"

using namespace kx;

namespace {

void Pump() { Application->ProcessMessages(); }

template <class T>
T* Put(TForm* F, Integer X, Integer Y) {
  auto* C = new T(F);
  C->SetParent(F);
  C->SetBounds(X, Y, C->Width(), C->Height());
  return C;
}

TKxSIMConnector* Join(TForm* F, TPoint S, TPoint D) {
  auto* W = Put<TKxSIMConnector>(F, 0, 0);
  W->PlaceEnds(S, D);
  return W;
}

void ClickAt(TControl* C, Integer X, Integer Y) {
  AdvanceTickCount(1000);
  SimulateClick(C->ClientToScreen(TPoint(X, Y)));
  Pump();
}

}  // namespace

int main(int argc, char** argv) {
  const String Dir = argc > 1 ? IncludeTrailingPathDelimiter(String(argv[1])) : String();
  FreezeTickCount(true);
  TForm* F = CreateNewForm<TForm>(nullptr);
  F->SetBounds(40, 40, 720, 440);
  F->SetCaption("Brenn simulation");
  F->SetColor(TColor(RGB(214, 220, 228)));

  // The circuit.
  auto* Box = Put<TKxSimLogicBox>(F, 10, 10);
  auto* A = Put<TKxSimButton>(F, 20, 100);
  auto* B = Put<TKxSimButton>(F, 20, 190);
  auto* G = Put<TKxLogic>(F, 170, 150);
  auto* Fan = Put<TKxSimReverse>(F, 320, 162);
  auto* L1 = Put<TKxSimLight>(F, 330, 60);
  auto* L2 = Put<TKxSimLight>(F, 330, 250);
  L2->SetColorOn(clYellow);
  L2->SetColorOff(clOlive);
  Join(F, TPoint(87, 132), TPoint(168, 160));
  Join(F, TPoint(87, 222), TPoint(168, 205));
  Join(F, TPoint(237, 184), TPoint(368, 176));
  Join(F, TPoint(341, 160), TPoint(362, 120));
  Join(F, TPoint(341, 205), TPoint(362, 258));

  // The control loop and the scope.
  auto* Pid = Put<TKxSimPID>(F, 450, 40);
  Pid->SetBounds(450, 40, 36, 160);
  Pid->SetKP(2);
  Pid->SetKI(0.05);
  Pid->SetSP(75);
  auto* Bar = Put<TKxSimIndicator>(F, 500, 40);
  Bar->SetBounds(500, 40, 25, 160);
  auto* Scope = Put<TKxSimScope>(F, 450, 220);
  Scope->SetBounds(450, 220, 250, 160);
  auto* Mv = Scope->GetLines()->Add();
  Mv->SetName("MV");
  Mv->SetColor(clRed);
  auto* Cv = Scope->GetLines()->Add();
  Cv->SetName("CV");
  Cv->SetColor(clYellow);
  Scope->ClearValues();
  Scope->SetInterval(5);
  Scope->SetActive(true);

  F->Show();
  Pump();
  // Both buttons down, the circuit ticked; the plant stepped with the scope.
  ClickAt(A, 32, 32);
  ClickAt(B, 32, 32);
  Box->Timer()->SetEnabled(true);
  double Y = 20;
  for (Integer T = 0; T < 110; ++T) {
    Pid->SetMV(Y);
    Y = 0.9 * Y + 0.1 * double(Pid->GetCV());
    Mv->SetPosition(Integer(std::lround(Y)));
    Cv->SetPosition(Integer(std::lround(double(Pid->GetCV()))));
    Bar->SetValue(Integer(std::lround(Y)));
    AdvanceTickCount(50);
    Pump();
  }
  std::printf("gate output %d, lights %d %d, fan-out %d\n", int(G->GetOutput2()), int(L1->GetLit()),
              int(L2->GetLit()), int(Fan->GetInput1()));
  F->Repaint();
  Pump();

  TRect R;
  GetWindowRect(F->Handle(), R);
  TBitmap Shot(R.Width(), R.Height());
  CaptureWindow(F->Handle(), Shot.Canvas()->GetHandle());
  const String Out = Dir + "brennsimdemo.png";
  Shot.SaveToPNGFile(Out);
  std::printf("wrote %s\n", Out.c_str());
  delete F;
  return 0;
}
