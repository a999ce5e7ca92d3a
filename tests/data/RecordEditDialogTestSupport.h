// Helpers of the record edit dialog tests: finding the generated controls
// and buttons, clicking them as a user would, the idle-time update.
#pragma once

#include "DataTestSupport.h"
#include "KxPanel.h"
#include "db/DBCtrls.h"
#include "vcl/Forms.h"
#include "vcl/StdCtrls.h"
#include "../support/FormSupport.h"

namespace kxtest {

using namespace vcl;

using testsupport::Pump;

inline void ClickOn(TControl* C) {
  SimulateClick(C->ClientToScreen(TPoint(C->GetWidth() / 2, C->GetHeight() / 2)));
  Pump();
}

// The queued input, then one pass of the application's idle time, which
// updates the actions.
inline void RunIdle() {
  Pump();
  PostMessage(Application->Handle(), WM_NULL);
  TMsg M;
  Application->Idle(M);
  Pump();
}

// The data edit bound to Field among the form's arranged panels.
inline TDBEdit* EditOf(TCustomForm* F, const String& Field) {
  for (Integer I = 0; I < F->ComponentCount(); ++I) {
    auto* P = dynamic_cast<kx::TKxPanel*>(F->Components(I));
    if (!P) continue;
    for (Integer J = 0; J < P->ComponentCount(); ++J)
      if (auto* E = dynamic_cast<TDBEdit*>(P->Components(J)); E && E->GetDataField() == Field) return E;
  }
  return nullptr;
}

inline TButton* ButtonNamed(TCustomForm* F, const String& Caption) {
  for (Integer I = 0; I < F->ComponentCount(); ++I)
    if (auto* B = dynamic_cast<TButton*>(F->Components(I)); B && B->Caption() == Caption) return B;
  return nullptr;
}

}  // namespace kxtest
