// Passes control values along a row of up to 16 PID controllers in one
// call: every adjacent pair of assigned slots is linked, slot i taking the
// control value of slot i + 1 as its measured value, in ascending order.
#pragma once

#include "KxSimPID.h"

namespace kx {

class TKxSimPIDLinker : public TComponent {
  VCL_DECLARE_CLASS(TKxSimPIDLinker, TComponent)
 public:
  static constexpr Integer SlotCount = 16;
  explicit TKxSimPIDLinker(TComponent* AOwner);

  // Slot Index 0 to 15 (published as In1, Out1, In2, Out2, ... Out8); an
  // index outside raises EKxSimError. A controller freed elsewhere leaves
  // its slots empty.
  TKxSimPID* GetPID(Integer Index) const;
  void SetPID(Integer Index, TKxSimPID* Value);
  void Execute();

  template <Integer I>
  TKxSimPID* GetSlot() const {
    return FPIDs[I];
  }
  template <Integer I>
  void SetSlot(TKxSimPID* V) {
    SetPID(I, V);
  }

 protected:
  void Notification(TComponent* AComponent, TOperation Operation) override;

 private:
  TKxSimPID* FPIDs[SlotCount] = {};
};

}  // namespace kx
