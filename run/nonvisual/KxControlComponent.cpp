/*
 * Ties a non-visual component to a windowed control and carries that tie through form files.
 * SetParent holds the link and its free notification; DefineProperties stores the parent's name,
 * and Loaded turns the name back into a control and, outside the designer, makes that control the
 * owner.
 */
#include "KxControlComponent.h"

#include "vcl/Controls.h"

namespace kx {

VCL_CLASS_EX(TKxCustomControlComponent, TKxComponent, &DefaultFactory<TKxCustomControlComponent>, {})

TKxCustomControlComponent::~TKxCustomControlComponent() {
  if (FParent) FParent->RemoveFreeNotification(this);
}

void TKxCustomControlComponent::SetParent(TWinControl* Value) {
  if (Value == FParent) return;
  if (FParent) FParent->RemoveFreeNotification(this);
  FParent = Value;
  // A parent freed first must not leave a dangling one behind.
  if (FParent) FParent->FreeNotification(this);
}

void TKxCustomControlComponent::Notification(TComponent* AComponent, TOperation Operation) {
  TKxComponent::Notification(AComponent, Operation);
  if (Operation == opRemove && AComponent == FParent) FParent = nullptr;
}

TComponent* TKxCustomControlComponent::GetParentComponent() const { return GetParent(); }

void TKxCustomControlComponent::SetParentComponent(TComponent* Value) { SetParent(dynamic_cast<TWinControl*>(Value)); }

void TKxCustomControlComponent::DefineProperties(TFiler* Filer) {
  TKxComponent::DefineProperties(Filer);
  // Written only for a named parent that shares this component's owner, because Loaded searches
  // that owner's components for the name.
  Filer->DefineProperty(
      "ParentControl", [this](TReader* R) { FStreamedParent = R->ReadIdent(); },
      [this](TWriter* W) { W->WriteIdent(FParent->GetName()); },
      FParent && !FParent->GetName().empty() && FParent->Owner() == Owner());
}

void TKxCustomControlComponent::Loaded() {
  TKxComponent::Loaded();
  if (!FStreamedParent.empty() && Owner()) {
    // The lookup waits for the end of loading, since the parent may be read after this component.
    if (auto* P = dynamic_cast<TWinControl*>(Owner()->FindComponent(FStreamedParent))) SetParent(P);
    FStreamedParent.clear();
  }
  if (ComponentState().Contains(csDesigning)) return;
  TWinControl* P = GetParent();
  if (P && P != Owner()) {
    if (Owner()) Owner()->RemoveComponent(this);
    P->InsertComponent(this);
  }
}

void TKxCustomControlComponent::SetDesignInfo(Integer Value) {
  if (ComponentState().Contains(csDesigning)) {
    auto* O = dynamic_cast<TWinControl*>(Owner());
    if (O && (!FParent || FParent == O)) {
      // x is in the low and y in the high 16 bits, both signed: 0x0020FFF0 is the point (-16, 32).
      const TPoint Pt(SmallInt(Value & 0xFFFF), SmallInt((Value >> 16) & 0xFFFF));
      TControl* C = O->ControlAtPos(Pt, true, true);
      auto* W = dynamic_cast<TWinControl*>(C);
      // A control without a window cannot be the parent, so its own parent is taken; an empty spot
      // gives the owner.
      SetParent(W ? W : (C ? C->Parent() : O));
    }
  }
  TKxComponent::SetDesignInfo(Value);
}

}  // namespace kx
