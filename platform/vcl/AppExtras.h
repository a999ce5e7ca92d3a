// Settings and events of the application object beside its core members:
// what the application shows at start, whether it follows regional and
// metric changes, its bidirectional setup and the help, minimise and restore
// events. Application->Minimize and Restore minimise and bring back the
// application's shown top-level forms (there is no task-bar button) and fire
// OnMinimize / OnRestore through ApplicationMinimized / ApplicationRestored;
// Application->HelpContext asks OnHelp through InvokeApplicationHelp and then
// the help engine (win/Help.h).
#pragma once

#include <memory>

#include "vcl/Controls.h"

namespace vcl {

using THelpEvent = TEvent<bool(Word Command, NativeInt Data, bool& CallHelp)>;

struct TApplicationExtras {
  bool ShowMainForm = true;
  bool UpdateFormatSettings = true;
  bool UpdateMetricSettings = true;
  bool HintShortCuts = true;
  TBiDiMode BiDiMode = bdLeftToRight;
  String BiDiKeyboard;
  String NonBiDiKeyboard;
  THelpEvent OnHelp;
  TNotifyEvent OnMinimize;
  TNotifyEvent OnRestore;
  // The application's icon (made on first use).
  TIcon* Icon();

 private:
  std::shared_ptr<TIcon> FIcon;
};

// One per process.
TApplicationExtras& ApplicationExtras();

// Fire OnMinimize / OnRestore with the application as sender.
void ApplicationMinimized();
void ApplicationRestored();
// Asks OnHelp; answers its result (false without a handler).
bool InvokeApplicationHelp(Word Command, NativeInt Data, bool& CallHelp);

}  // namespace vcl
