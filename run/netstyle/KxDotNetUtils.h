// The flat two-colour frame of the .NET-style controls: painted over the
// control's window border after the messages that change it, in the
// highlight colour while the control has the focus or the mouse is over
// it, else a border-coloured outer line and an inner line in the control's
// own colour. The two colours are process-wide settings.
#pragma once

#include <memory>

#include "vcl/Controls.h"

namespace kx {
using namespace vcl;

// Replaces both frame colours (initially $733800 and clGray).
void SetDotNetFrameColors(TColor HighlightColor, TColor BorderColor);
TColor DotNetFrameHighlightColor();
TColor DotNetFrameBorderColor();

// Handles one message after the control's own window procedure: focus
// gained or lost and non-client (and client) painting draw the frame; the
// library's mouse-enter and mouse-leave messages set or clear InControl and
// draw it; other messages are left alone.
void DotNetMessageHandler(TMessage& Msg, TWinControl* Control, TColor Color, bool& InControl);

// Paints the frame into the window's device context over the whole window
// rectangle; the control counts as active when it has the focus or InControl.
void DrawDotNetControl(TWinControl* Control, TColor Color, bool InControl);

// The window-procedure wrapper every .NET-style control applies to its
// parent class: construction saves the control's window procedure and
// installs InternalWindowProc; destruction puts the saved one back before
// the parent's destructor runs.
template <class Base>
class TKxDotNetControlT : public Base {
 public:
  explicit TKxDotNetControlT(TComponent* AOwner) : Base(AOwner) {
    FOldWindowProc = this->WindowProc;
    this->WindowProc = TWndMethod([this](TMessage& Msg) { InternalWindowProc(Msg); });
  }
  ~TKxDotNetControlT() override {
    *FAlive = false;
    this->WindowProc = FOldWindowProc;
  }

  // Whether the mouse is over the control.
  bool InControl() const { return FInControl; }
  // The procedure that was in the window-procedure slot before.
  const TWndMethod& SavedWindowProc() const { return FOldWindowProc; }

 protected:
  virtual void InternalWindowProc(TMessage& Msg) {
    // The message may run a handler of the application's that frees this
    // control: nothing of it is touched once it is gone.
    const std::shared_ptr<bool> Alive = FAlive;
    FOldWindowProc(Msg);
    if (!*Alive || this->ComponentState().Contains(csDestroying)) return;
    DotNetMessageHandler(Msg, this, this->GetColor(), FInControl);
  }
  // False once the control's destruction began; a copy outlives it.
  const std::shared_ptr<bool>& AliveFlag() const { return FAlive; }

  TWndMethod FOldWindowProc;
  bool FInControl = false;

 private:
  std::shared_ptr<bool> FAlive = std::make_shared<bool>(true);
};

}  // namespace kx
