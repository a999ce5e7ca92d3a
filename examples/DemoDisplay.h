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

// On the display: runs until the form's window is closed; else writes the
// form to the PNG file File in Folder. Frees the form either way.
inline int ShowOrSave(vcl::TForm* Form, bool OnDisplay, const vcl::String& Folder, const char* File) {
  if (OnDisplay)
    RunUntilClosed(Form);
  else
    vcl::SaveControlToPNG(Form, Folder + File);
  delete Form;
  return 0;
}

// The main of a demo: Run(Folder, OnDisplay) builds the forms and shows or
// writes them. Folder is the first argument with a trailing delimiter (empty
// without one: the working folder, and on the display).
template <class F>
int Main(int argc, char** argv, F Run) {
  bool Failed;
  const bool OnDisplay = WantsDisplay(argc, argv, Failed);
  if (Failed) return 1;
  const vcl::String Folder =
      !OnDisplay && argc > 1 ? vcl::IncludeTrailingPathDelimiter(vcl::String(argv[1])) : vcl::String();
  return Run(Folder, OnDisplay);
}

}  // namespace demo
