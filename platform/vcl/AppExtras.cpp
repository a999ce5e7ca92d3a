#include "vcl/AppExtras.h"

#include "vcl/Forms.h"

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
  CallHelp = true;
  if (!ApplicationExtras().OnHelp) return false;
  return ApplicationExtras().OnHelp(Command, Data, CallHelp);
}

}  // namespace vcl
