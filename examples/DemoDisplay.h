// The demos' --display switch: the form opens on the X display and the demo
// runs until the window is closed, in place of writing PNG files.
#pragma once

#include <cstdio>
#include <cstring>

#include "vcl/Forms.h"

namespace demo {

// Whether the first argument asks for the display; Failed when it does and
// no display opens (the reason is printed).
inline bool WantsDisplay(int argc, char** argv, bool& Failed) {
  Failed = false;
  if (argc < 2 || std::strcmp(argv[1], "--display") != 0) return false;
  try {
    vcl::StartDisplay(vcl::TDisplayMode::X11);
  } catch (vcl::Exception& E) {
    std::fprintf(stderr, "%s\n", E.Message().c_str());
    Failed = true;
  }
  return true;
}

// Runs the message loop while the form shows (closing its window hides it).
inline void RunUntilClosed(vcl::TForm* Form) {
  while (Form->GetVisible() && !vcl::Application->Terminated()) vcl::Application->HandleMessage();
}

}  // namespace demo
