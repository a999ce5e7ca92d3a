/*
 * Animates a form's caption, one step per timer tick. The text grows character by character to the
 * full title, blinks if FBlink is positive, shrinks to nothing and starts over. FGrowing and
 * FBlinking select the phase, while FShown holds the part on display. SetEnabled and Loaded both
 * go through UpdateTimer to start or stop the ticks.
 */
#include "KxAnimTitle.h"

#include "vcl/ExtCtrls.h"

namespace kx {

namespace {

// Bytes of the UTF-8 character that starts at S[I].
size_t CharLength(const String& S, size_t I) {
  const unsigned char C = static_cast<unsigned char>(S[I]);
  size_t N = C < 0x80 ? 1 : C >= 0xF0 ? 4 : C >= 0xE0 ? 3 : C >= 0xC0 ? 2 : 1;
  // Clamped so that a character cut off at the end of S stays in range.
  return std::min(N, S.size() - I);
}

// Start of the last UTF-8 character of a non-empty text.
size_t LastCharStart(const String& S) {
  // An empty S would wrap this index around.
  size_t I = S.size() - 1;
  while (I > 0 && (static_cast<unsigned char>(S[I]) & 0xC0) == 0x80) --I;
  return I;
}

TCustomForm* OwnerForm(TComponent* Owner) {
  auto* C = dynamic_cast<TControl*>(Owner);
  return C ? GetParentForm(C) : nullptr;
}

}  // namespace

TKxAnimTitle::TKxAnimTitle(TComponent* AOwner) : TKxComponent(AOwner), FForm(OwnerForm(AOwner)) {
  if (FForm) FTitle = FForm->GetText();
  FTimer = std::make_unique<TTimer>(nullptr);
  FTimer->SetEnabled(false);
  FTimer->SetInterval(Cardinal(FDelay));
  FTimer->SetOnTimer(TNotifyEvent::Bind<&TKxAnimTitle::AnimateTitle>(this));
}

TKxAnimTitle::~TKxAnimTitle() {
  FTimer->SetEnabled(false);
  FTimer.reset();
  // Puts the full title back, unless the form is itself being destroyed.
  if (FForm && !FForm->ComponentState().Contains(csDestroying)) FForm->SetCaption(FTitle);
}

void TKxAnimTitle::SetTitle(const String& Value) {
  FTitle = Value;
  FShown.clear();
  FGrowing = true;
}

void TKxAnimTitle::SetEnabled(bool Value) {
  if (Value == FEnabled) return;
  FEnabled = Value;
  UpdateTimer();
}

void TKxAnimTitle::SetDelay(Integer Value) {
  FDelay = Value;
  FTimer->SetInterval(Cardinal(std::max(Value, 0)));
}

void TKxAnimTitle::Loaded() {
  // The inherited call clears csLoading, which UpdateTimer tests.
  TKxComponent::Loaded();
  UpdateTimer();
}

void TKxAnimTitle::UpdateTimer() {
  const TComponentState S = ComponentState();
  FTimer->SetEnabled(FEnabled && !S.Contains(csDesigning) && !S.Contains(csLoading));
}

void TKxAnimTitle::AnimateTitle(TObject*) {
  if (!FForm) return;
  if (FBlinking) {
    // The caption itself tells which half of the blink comes next.
    if (FForm->GetText() == FTitle) {
      FForm->SetCaption(String());
    } else {
      FForm->SetCaption(FTitle);
      // Counted when the title reappears, so a FBlink of 5 takes ten ticks.
      if (++FBlinkCount >= FBlink) {
        FBlinking = false;
        FBlinkCount = 0;
      }
    }
    return;
  }
  if (FGrowing) {
    if (FShown.size() >= FTitle.size()) {
      FGrowing = false;
      if (FBlink > 0) FBlinking = true;
    } else {
      // FShown is a prefix of FTitle, so its byte size is the next character's offset.
      FShown += FTitle.substr(FShown.size(), CharLength(FTitle, FShown.size()));
    }
  } else if (!FShown.empty()) {
    FShown.erase(LastCharStart(FShown));
  } else {
    FGrowing = true;
  }
  FForm->SetCaption(FShown);
}

VCL_CLASS_EX(TKxAnimTitle, TKxComponent, &DefaultFactory<TKxAnimTitle>, {
  using T = TKxAnimTitle;
  Published<T>(Rec)
      .Prop("Title", &T::GetTitle, &T::SetTitle)
      .Prop("Enabled", &T::GetEnabled, &T::SetEnabled)
      .Default(false)
      .Prop("Delay", &T::GetDelay, &T::SetDelay)
      .Default(50)
      .Prop("Blink", &T::GetBlink, &T::SetBlink)
      .Default(5);
})

}  // namespace kx
