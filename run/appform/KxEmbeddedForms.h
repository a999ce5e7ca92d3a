// One form shown inside a panel of another form. The form to embed carries a
// TKxEmbeddedFormLink; a TKxEmbeddedFormPanel that points to the link takes
// the form in as a borderless child over its client area (at design time it
// paints a picture of it). Several panels may point to one link: the panel on
// the active form holds the form, the others can paint a snapshot of it.
// TKxEmbeddedInstanceFormPanel makes its own instance of the form's class.
#pragma once

#include <functional>

#include "KxComponentBase.h"
#include "KxExControls.h"
#include "vcl/Forms.h"

namespace kx {

class TKxEmbeddedFormLink : public TKxComponent {
  VCL_DECLARE_CLASS(TKxEmbeddedFormLink, TKxComponent)
 public:
  // Raises EKxAppFormError for a second link on one form at design time.
  explicit TKxEmbeddedFormLink(TComponent* AOwner);
};

using TKxEmbeddedPaintProcedure = std::function<void()>;

class TKxEmbeddedFormPanel : public TKxExCustomControl {
  VCL_DECLARE_CLASS(TKxEmbeddedFormPanel, TKxExCustomControl)
 public:
  explicit TKxEmbeddedFormPanel(TComponent* AOwner);
  ~TKxEmbeddedFormPanel() override;

  TKxEmbeddedFormLink* GetFormLink() const { return FFormLink; }
  // Raises EKxAppFormError for a link on the form this panel sits on.
  void SetFormLink(TKxEmbeddedFormLink* Value);
  bool GetAlwaysVisible() const { return FAlwaysVisible; }
  void SetAlwaysVisible(bool V);
  TCustomForm* LinkedForm() const { return FLinkedForm; }

  virtual void DockLinkedForm();
  virtual void UndockLinkedForm(TFormBorderStyle BorderStyle, TPosition Position);
  bool IsLinkedFormDocked() const;

  TNotifyEvent OnFormDestroy;

 protected:
  void Notification(TComponent* AComponent, TOperation Operation) override;
  void Paint() override;
  virtual void InitLinkedForm();
  virtual void ClearLinkedForm();
  virtual void FormDestroy();
  void DefaultPaint();
  void DrawFormImage();
  void UpdateLinkedForm();
  void SetLinkedForm();
  bool Designing() const { return ComponentState().Contains(csDesigning); }

  TKxEmbeddedFormLink* FFormLink = nullptr;
  TCustomForm* FLinkedForm = nullptr;
  bool FAlwaysVisible = false;
  TKxEmbeddedPaintProcedure FPaintProc;
};

class TKxEmbeddedInstanceFormPanel : public TKxEmbeddedFormPanel {
  VCL_DECLARE_CLASS(TKxEmbeddedInstanceFormPanel, TKxEmbeddedFormPanel)
 public:
  using TKxEmbeddedFormPanel::TKxEmbeddedFormPanel;
  ~TKxEmbeddedInstanceFormPanel() override;
  // The form this panel made (none before its first paint).
  TCustomForm* Instance() const { return FInstance; }

 protected:
  void InitLinkedForm() override;
  void ClearLinkedForm() override;
  void Notification(TComponent* AComponent, TOperation Operation) override;
  void CreateFormInstance();

 private:
  void FreeInstance();
  TClass FFormClass = nullptr;
  TCustomForm* FInstance = nullptr;
};

}  // namespace kx
