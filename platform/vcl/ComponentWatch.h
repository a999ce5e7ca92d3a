// A watch on a component while a user's handler runs: the handler may free
// the component (closing its form), and the code that called it must not
// touch the component afterwards. The watch is told through the component's
// free notification.
#pragma once

#include "Classes.h"

namespace vcl {

class TComponentWatch : public TComponent {
 public:
  explicit TComponentWatch(TComponent* Target) : TComponent(nullptr), FTarget(Target) {
    if (FTarget) FTarget->FreeNotification(this);
  }
  ~TComponentWatch() override {
    if (FTarget) FTarget->RemoveFreeNotification(this);
  }
  // Whether the watched component was freed since the watch began.
  bool Gone() const { return !FTarget; }

 protected:
  void Notification(TComponent* AComponent, TOperation Operation) override {
    TComponent::Notification(AComponent, Operation);
    if (Operation == opRemove && AComponent == FTarget) FTarget = nullptr;
  }

 private:
  TComponent* FTarget;
};

}  // namespace vcl
