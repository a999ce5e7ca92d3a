/*
 * Keeps the application's extra settings and the list of windows a minimise took down, both in
 * statics made on first call. Minimize records the visible top-level forms and iconifies them, and
 * Restore brings back just those. The Minimized flag pairs the two, so a second Minimize, or a
 * Restore without one before it, does nothing and fires no event. HelpContext lets the OnHelp
 * handler go first and calls the help engine only if CallHelp is still true.
 */
#include "vcl/AppExtras.h"

#include <vector>

#include "vcl/Forms.h"
#include "win/Help.h"

namespace vcl {

TApplicationExtras& ApplicationExtras() {
  static TApplicationExtras Extras;
  return Extras;
}

TIcon* TApplicationExtras::Icon() {
  if (!FIcon) FIcon = std::make_shared<TIcon>();
  return FIcon.get();
}

void ApplicationMinimized() {
  if (ApplicationExtras().OnMinimize) ApplicationExtras().OnMinimize(Application);
}

void ApplicationRestored() {
  if (ApplicationExtras().OnRestore) ApplicationExtras().OnRestore(Application);
}

bool InvokeApplicationHelp(Word Command, NativeInt Data, bool& CallHelp) {
  // Preset to true, so HelpContext still goes on to WinHelp when there is no handler or the
  // handler leaves it alone.
  CallHelp = true;
  if (!ApplicationExtras().OnHelp) return false;
  return ApplicationExtras().OnHelp(Command, Data, CallHelp);
}

namespace {
// The forms the last Minimize took down, by window (a form freed meanwhile
// is skipped on Restore).
struct TAppMinimizeState {
  bool Minimized = false;
  std::vector<HWND> Windows;
};
TAppMinimizeState& AppMinimizeState() {
  static TAppMinimizeState S;
  return S;
}
}  // namespace

void TApplication::Minimize() {
  TAppMinimizeState& S = AppMinimizeState();
  if (S.Minimized) return;
  S.Minimized = true;
  S.Windows.clear();
  for (Integer I = 0; Screen && I < Screen->CustomFormCount(); ++I) {
    TCustomForm* F = Screen->CustomForms(I);
    if (!F || F->GetParent() || !F->HandleAllocated()) continue;
    const HWND W = F->Handle();
    // Windows already iconic are left out, so Restore does not open a form that was minimised
    // before.
    if (IsWindowVisible(W) && !IsIconic(W)) S.Windows.push_back(W);
  }
  for (HWND W : S.Windows)
    if (IsWindow(W)) ShowWindow(W, SW_MINIMIZE);
  ApplicationMinimized();
}

void TApplication::Restore() {
  TAppMinimizeState& S = AppMinimizeState();
  if (!S.Minimized) return;
  S.Minimized = false;
  std::vector<HWND> Windows;
  Windows.swap(S.Windows);
  for (HWND W : Windows)
    if (IsWindow(W) && IsIconic(W)) ShowWindow(W, SW_RESTORE);
  ApplicationRestored();
}

bool TApplication::HelpContext(Integer Context) {
  bool CallHelp = true;
  bool Result = InvokeApplicationHelp(Word(HELP_CONTEXT), NativeInt(Context), CallHelp);
  if (CallHelp) {
    const HWND W = FMainForm && FMainForm->HandleAllocated() ? FMainForm->Handle() : FHandle;
    Result = WinHelp(W, HelpFile, HELP_CONTEXT, UINT_PTR(Context));
  }
  return Result;
}

}  // namespace vcl
