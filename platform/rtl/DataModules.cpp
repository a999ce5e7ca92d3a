// The data module (see DataModules.h).
#include "DataModules.h"

#include "TypInfo.h"

namespace vcl {

VCL_CLASS_EX(TDataModule, TComponent, &DefaultFactory<TDataModule>, {
  Published<TDataModule>(Rec)
      .Prop("OldCreateOrder", &TDataModule::GetOldCreateOrder, &TDataModule::SetOldCreateOrder)
      .Default(0)
      .Prop("OnCreate", &TDataModule::OnCreate)
      .Prop("OnDestroy", &TDataModule::OnDestroy);
})

TDataModule::TDataModule(TComponent* AOwner) : TComponent(AOwner) {}

// Fallback for a module deleted without BeforeDestruction. By now the virtual call reaches only
// TDataModule's own DoDestroy, not an override. OnDestroy stays silent if creation was never
// marked done.
TDataModule::~TDataModule() {
  if (!FDestroyDone) {
    FDestroyDone = true;
    if (FCreateDone) DoDestroy();
  }
}

bool TDataModule::ReadModuleResource(TClass RootAncestor) {
  if (!InitInheritedComponent(this, RootAncestor)) return false;
  if (FOldCreateOrder) {
    // Marked before the handler runs, so AfterConstruction does not fire OnCreate a second time.
    // When no resource is found, the flag stays false and AfterConstruction fires it.
    FCreateDone = true;
    DoCreate();
  }
  return true;
}

void TDataModule::AfterConstruction() {
  TComponent::AfterConstruction();
  if (!FCreateDone) {
    FCreateDone = true;
    DoCreate();
  }
}

void TDataModule::BeforeDestruction() {
  TComponent::BeforeDestruction();
  if (!FDestroyDone && FCreateDone) {
    FDestroyDone = true;
    DoDestroy();
  }
}

void TDataModule::DoCreate() {
  if (OnCreate) OnCreate(this);
}

void TDataModule::DoDestroy() {
  if (OnDestroy) OnDestroy(this);
}

void TDataModule::DefineProperties(TFiler* Filer) {
  TComponent::DefineProperties(Filer);
  auto* A = dynamic_cast<TDataModule*>(Filer->Ancestor());
  // The size is written only where it differs from the ancestor's, or from a default TPoint
  // without one. If both are 150 high, Height is left out.
  const TPoint Base = A ? A->FDesignSize : TPoint();
  Filer->DefineProperty(
      "Height", [this](TReader* R) { FDesignSize.Y = R->ReadInteger(); },
      [this](TWriter* W) { W->WriteInteger(FDesignSize.Y); }, FDesignSize.Y != Base.Y);
  Filer->DefineProperty(
      "Width", [this](TReader* R) { FDesignSize.X = R->ReadInteger(); },
      [this](TWriter* W) { W->WriteInteger(FDesignSize.X); }, FDesignSize.X != Base.X);
}

}  // namespace vcl
