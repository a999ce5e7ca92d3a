// The base of non-visual components that belong to a windowed control: the
// control is their parent and, once loaded, their owner. Form files keep the
// component among its owner's components and name its parent in
// "ParentControl", so neither is lost on the way (a windowed control writes
// only its child controls).
#pragma once

#include "KxComponentBase.h"

namespace vcl {
class TWinControl;
}

namespace kx {
using namespace vcl;

class TKxCustomControlComponent : public TKxComponent {
  VCL_DECLARE_CLASS(TKxCustomControlComponent, TKxComponent)
 public:
  explicit TKxCustomControlComponent(TComponent* AOwner) : TKxComponent(AOwner) {}
  ~TKxCustomControlComponent() override;
  virtual void SetParent(TWinControl* Value);
  virtual TWinControl* GetParent() const { return FParent; }
  TComponent* GetParentComponent() const override;
  void SetParentComponent(TComponent* Value) override;
  Integer GetDesignInfo() const { return DesignInfo(); }
  // In the designer, also makes the control under the point the parent.
  void SetDesignInfo(Integer Value);

 protected:
  void Loaded() override;
  void DefineProperties(TFiler* Filer) override;
  void Notification(TComponent* AComponent, TOperation Operation) override;

 private:
  TWinControl* FParent = nullptr;
  String FStreamedParent;
};

}  // namespace kx
