/*
 * Scales the controls a form owns each time the form is resized. The constructor notes the form's
 * size and puts Resize in front of the form's own handler, which Resize calls last. Each scaling
 * starts from the size noted by the one before.
 */
#include "KxFormAutoSize.h"

#include <cfenv>
#include <cmath>

#include "vcl/StdCtrls.h"

namespace kx {

namespace {
// The nearest integer, a half going to the even neighbour.
Integer RoundEven(double V) {
  const int Old = std::fegetround();
  // nearbyint follows the current rounding mode, so it is set for this call and then restored for
  // the rest of the program. 2.5 gives 2 and 3.5 gives 4.
  std::fesetround(FE_TONEAREST);
  const double R = std::nearbyint(V);
  std::fesetround(Old);
  return Integer(R);
}
}  // namespace

TKxFormAutoSize::TKxFormAutoSize(TComponent* AOwner) : TKxComponent(AOwner) {
  auto* C = dynamic_cast<TControl*>(AOwner);
  FForm = C ? GetParentForm(C) : nullptr;
  if (!FForm) return;
  FWidth = FForm->Width();
  FHeight = FForm->Height();
  FOldResize = FForm->OnResize;
  FOurResize = TNotifyEvent::Bind<&TKxFormAutoSize::Resize>(this);
  FForm->OnResize = FOurResize;
}

TKxFormAutoSize::~TKxFormAutoSize() {
  // The form gets back the handler it had, unless someone replaced ours.
  if (FForm && FForm->OnResize == FOurResize) FForm->OnResize = FOldResize;
}

void TKxFormAutoSize::Resize(TObject* Sender) {
  // A zero size can't be divided by. Such a resize only records the new size, and scaling resumes
  // with the next one.
  if (FActive && FWidth != 0 && FHeight != 0) {
    const double FX = double(FForm->Width()) / FWidth, FY = double(FForm->Height()) / FHeight;
    for (Integer I = 0; I < FForm->ComponentCount(); ++I) {
      auto* C = dynamic_cast<TControl*>(FForm->Components(I));
      if (!C) continue;
      const bool Button = dynamic_cast<TButtonControl*>(C) != nullptr;
      // If the form grows from 400 to 600 wide, FX is 1.5: a control at 10 with width 75 moves to
      // 15 and becomes 112 wide, while a button keeps its 75.
      const Integer W = Button ? C->Width() : RoundEven(FX * C->Width());
      const Integer H = Button ? C->Height() : RoundEven(FY * C->Height());
      C->SetBounds(RoundEven(FX * C->Left()), RoundEven(FY * C->Top()), W, H);
    }
  }
  // While inactive the noted size stays as it was, so the first resize after activation scales by
  // the whole change since then.
  if (FActive) {
    FWidth = FForm->Width();
    FHeight = FForm->Height();
  }
  if (FOldResize) FOldResize(Sender);
}

VCL_CLASS_EX(TKxFormAutoSize, TKxComponent, &DefaultFactory<TKxFormAutoSize>, {
  using T = TKxFormAutoSize;
  Published<T>(Rec).Prop("Active", &T::GetActive, &T::SetActive).Default(false);
})

}  // namespace kx
