// The data module: a non-visual container of components, designed like a
// form and loaded from its class's form resource.
#pragma once

#include "Classes.h"
#include "gfx/Types.h"

namespace vcl {

class TDataModule : public TComponent {
  VCL_DECLARE_CLASS(TDataModule, TComponent)
 public:
  explicit TDataModule(TComponent* AOwner);
  ~TDataModule() override;
  // Fires OnCreate unless OldCreateOrder (which fires it as the resource
  // has been read: see ReadModuleResource).
  void AfterConstruction() override;
  // Fires OnDestroy while the whole module still exists. Whoever frees a
  // module whose handlers are methods of a descendant calls it before the
  // delete; otherwise the destructor fires OnDestroy as the module goes.
  void BeforeDestruction() override;

  // Reads the form resources of the classes from RootAncestor's down to the
  // module's own; false when there is none. Fires OnCreate when
  // OldCreateOrder is set.
  bool ReadModuleResource(TClass RootAncestor);

  TPoint GetDesignOffset() const { return FDesignOffset; }
  void SetDesignOffset(const TPoint& V) { FDesignOffset = V; }
  TPoint GetDesignSize() const { return FDesignSize; }
  void SetDesignSize(const TPoint& V) { FDesignSize = V; }
  bool GetOldCreateOrder() const { return FOldCreateOrder; }
  void SetOldCreateOrder(bool V) { FOldCreateOrder = V; }
  TNotifyEvent OnCreate;
  TNotifyEvent OnDestroy;

 protected:
  virtual void DoCreate();
  virtual void DoDestroy();
  void DefineProperties(TFiler* Filer) override;

 private:
  TPoint FDesignOffset;
  TPoint FDesignSize;
  bool FOldCreateOrder = false;
  bool FCreateDone = false;
  bool FDestroyDone = false;
};

}  // namespace vcl
