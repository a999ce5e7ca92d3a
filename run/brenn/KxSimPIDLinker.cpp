// The PID linker: a row of controller slots fed one from the next.
#include "KxSimPIDLinker.h"

#include "KxBrennConst.h"
#include "TypInfo.h"

namespace kx {

VCL_CLASS_EX(TKxSimPIDLinker, TComponent, &DefaultFactory<TKxSimPIDLinker>, {
  using C = TKxSimPIDLinker;
  Published<C>(Rec)
      .Prop("In1", &C::GetSlot<0>, &C::SetSlot<0>)
      .Prop("Out1", &C::GetSlot<1>, &C::SetSlot<1>)
      .Prop("In2", &C::GetSlot<2>, &C::SetSlot<2>)
      .Prop("Out2", &C::GetSlot<3>, &C::SetSlot<3>)
      .Prop("In3", &C::GetSlot<4>, &C::SetSlot<4>)
      .Prop("Out3", &C::GetSlot<5>, &C::SetSlot<5>)
      .Prop("In4", &C::GetSlot<6>, &C::SetSlot<6>)
      .Prop("Out4", &C::GetSlot<7>, &C::SetSlot<7>)
      .Prop("In5", &C::GetSlot<8>, &C::SetSlot<8>)
      .Prop("Out5", &C::GetSlot<9>, &C::SetSlot<9>)
      .Prop("In6", &C::GetSlot<10>, &C::SetSlot<10>)
      .Prop("Out6", &C::GetSlot<11>, &C::SetSlot<11>)
      .Prop("In7", &C::GetSlot<12>, &C::SetSlot<12>)
      .Prop("Out7", &C::GetSlot<13>, &C::SetSlot<13>)
      .Prop("In8", &C::GetSlot<14>, &C::SetSlot<14>)
      .Prop("Out8", &C::GetSlot<15>, &C::SetSlot<15>);
})

TKxSimPIDLinker::TKxSimPIDLinker(TComponent* AOwner) : TComponent(AOwner) {}

TKxSimPID* TKxSimPIDLinker::GetPID(Integer Index) const {
  if (Index < 0 || Index >= SlotCount)
    throw EKxSimError(Format(RsESimIndex, {String("PID slot"), Index, SlotCount - 1}));
  return FPIDs[Index];
}

void TKxSimPIDLinker::SetPID(Integer Index, TKxSimPID* Value) {
  if (Index < 0 || Index >= SlotCount)
    throw EKxSimError(Format(RsESimIndex, {String("PID slot"), Index, SlotCount - 1}));
  FPIDs[Index] = Value;
  // A controller of another owner is not announced by a shared owner when
  // it goes: ask it for the notice, so no slot keeps a freed controller.
  if (Value) Value->FreeNotification(this);
}

void TKxSimPIDLinker::Execute() {
  for (Integer I = 0; I + 1 < SlotCount; ++I)
    if (FPIDs[I] && FPIDs[I + 1]) FPIDs[I]->SetMV(FPIDs[I + 1]->GetCV());
}

void TKxSimPIDLinker::Notification(TComponent* AComponent, TOperation Operation) {
  TComponent::Notification(AComponent, Operation);
  if (Operation != opRemove) return;
  for (TKxSimPID*& P : FPIDs)
    if (P == AComponent) P = nullptr;
}

}  // namespace kx
