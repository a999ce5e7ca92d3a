// Brenn data demo: a year planner with notes, colours, a search and today,
// beside a formula outline and a spelling check, on one form, written to
// brenn4demo.png in the folder given as the argument (the current folder
// without one).
#include <cstdio>

#include "KxVekTreeView.h"
#include "KxYearGrid.h"
#include "SysUtils.h"
#include "vcl/Dialogs.h"
#include "vcl/Forms.h"
#include "win/Windows.h"

using namespace kx;

namespace {
void Pump() { Application->ProcessMessages(); }
}  // namespace

int main(int argc, char** argv) {
  const String Dir = argc > 1 ? IncludeTrailingPathDelimiter(String(argv[1])) : String();
  TForm* F = CreateNewForm<TForm>(nullptr);
  F->SetBounds(20, 20, 900, 470);
  F->SetCaption("Brenn year planner");
  F->SetColor(clBtnFace);

  auto* G = new TKxYearGrid(F);
  G->SetParent(F);
  G->SetLeft(8);
  G->SetTop(8);
  G->SetYear(2026);
  // Today is a fixed date, so the picture does not depend on the clock.
  G->SetToday(2026, 12, 20);
  G->SetDaysAlignment(taCenter);
  G->SetDateInfo(EncodeDate(2026, 1, 12), "Kick-off");
  G->SetDateInfo(EncodeDate(2026, 3, 3), "Dentist");
  G->SetDateInfo(EncodeDate(2026, 5, 14), "Release 2.0");
  G->SetDateInfo(EncodeDate(2026, 8, 17), "Holiday");
  G->SetDateInfo(EncodeDate(2026, 12, 24), "Holiday");
  struct TMark {
    Word M, D;
    TColor C;
  };
  // Each mark is a month, a day and a colour. ColorCurrentDay works on the current cell, so
  // DateToCell finds the date's cell and the grid is moved there first.
  for (const TMark& K : {TMark{1, 12, TColor(0x00FDFACE)}, TMark{5, 14, clLime}, TMark{8, 17, clAqua},
                         TMark{8, 18, clAqua}, TMark{8, 19, clAqua}, TMark{12, 24, clAqua}}) {
    Integer C = 0, R = 0;
    G->DateToCell(EncodeDate(2026, K.M, K.D), C, R);
    G->SetCol(C);
    G->SetRow(R);
    // The answer must be queued before ColorCurrentDay asks for a colour, since nobody is there to
    // answer a dialog.
    QueueColorAnswer(K.C);
    G->ColorCurrentDay();
  }
  QueueInputAnswer("holiday");
  G->Find();
  Integer C = 0, R = 0;
  // Moves the current cell to 3 March, so the picture does not depend on where the search stopped.
  G->DateToCell(EncodeDate(2026, 3, 3), C, R);
  G->SetCol(C);
  G->SetRow(R);

  auto* T = new TKxVekTreeView(F);
  T->SetParent(F);
  T->SetBounds(8, G->Top() + G->Height() + 10, 300, 150);
  T->SetFormuleColor(clNavy);
  TTreeNodes* N = T->GetItems();
  // This formula uses gross, which is added only after it, so Recalculate waits until all the
  // nodes are in. With 4200 for gross the product is 3402.
  N->Add(nullptr, "net=gross*0.81");
  N->Add(nullptr, "gross=4200");
  N->Add(nullptr, "http://example.org/budget");
  T->Recalculate();
  T->FullExpand();

  F->Show();
  Pump();
  F->Repaint();
  Pump();
  TRect W;
  // Only the size of the rectangle is used; it covers the whole window, frame included.
  GetWindowRect(F->Handle(), W);
  TBitmap Shot(W.Width(), W.Height());
  CaptureWindow(F->Handle(), Shot.Canvas()->GetHandle());
  const String Out = Dir + "brenn4demo.png";
  Shot.SaveToPNGFile(Out);
  std::printf("wrote %s\n", Out.c_str());
  delete F;
  return 0;
}
