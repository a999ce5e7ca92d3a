/*
 * Shows a form inside a panel, either the very form that owns a link component or a separate
 * instance of that form's class. SetFormLink finds the form through the link's owner and calls
 * InitLinkedForm, which chooses FPaintProc, the function Paint runs from then on. At run time
 * painting therefore also does work: a panel takes a shared form over from another parent, or
 * creates its instance, while it is being painted. Notification drops the pointers when the link
 * or the form is freed, so the methods test FLinkedForm before they use it.
 */
#include "KxEmbeddedForms.h"

#include "KxAppFormConst.h"

namespace kx {

// ---------------------------------------------------------------------------
// TKxEmbeddedFormLink
// ---------------------------------------------------------------------------
TKxEmbeddedFormLink::TKxEmbeddedFormLink(TComponent* AOwner) : TKxComponent(AOwner) {
  // The search runs only at design time. The test for this is needed because the base constructor
  // has already put the new component in the owner's list.
  if (!AOwner || !AOwner->ComponentState().Contains(csDesigning)) return;
  for (Integer I = 0; I < AOwner->ComponentCount(); ++I) {
    TComponent* C = AOwner->Components(I);
    if (C != this && dynamic_cast<TKxEmbeddedFormLink*>(C)) throw EKxAppFormError(RsEFormLinkSingleInstanceOnly);
  }
}

VCL_CLASS_EX(TKxEmbeddedFormLink, TKxComponent, &DefaultFactory<TKxEmbeddedFormLink>, {})

// ---------------------------------------------------------------------------
// TKxEmbeddedFormPanel
// ---------------------------------------------------------------------------
TKxEmbeddedFormPanel::TKxEmbeddedFormPanel(TComponent* AOwner) : TKxExCustomControl(AOwner) {
  ControlStyle = ControlStyle + TControlStyle{csAcceptsControls};
  SetColor(clWindow);
  SetParentColor(true);
  SetBevelInner(bvRaised);
  SetBevelOuter(bvLowered);
  FPaintProc = [this] { DefaultPaint(); };
}

TKxEmbeddedFormPanel::~TKxEmbeddedFormPanel() {
  // Cleared first so that a removal notice arriving while the panel is being destroyed can't call
  // the user's handler.
  OnFormDestroy = nullptr;
  // A parent frees its children, but the panel never frees a form it did not
  // make: such forms leave before that (also one whose link went away).
  for (Integer I = ControlCount() - 1; I >= 0; --I) {
    // The loop counts down because SetParent(nullptr) takes the form out of the list being walked.
    // Forms the panel owns are skipped.
    auto* F = dynamic_cast<TCustomForm*>(Controls(I));
    if (!F || F->GetOwner() == this) continue;
    F->Hide();
    F->SetParent(nullptr);
  }
}

void TKxEmbeddedFormPanel::SetFormLink(TKxEmbeddedFormLink* Value) {
  if (Value == FFormLink) return;
  if (Value) {
    TComponent* LinkOwner = Value->GetOwner();
    bool Circular = LinkOwner && LinkOwner == GetOwner();
    // Walks from the panel up through its parents. A link owned by any of them would make a form
    // the child of something it contains itself.
    for (TControl* C = this; C && !Circular; C = C->GetParent()) Circular = C == LinkOwner;
    if (Circular) throw EKxAppFormError(RsELinkCircularRef);
    // Reached only after the circular test, so a rejected link leaves the present one in place.
    // The old link is dropped first, which also withdraws its free notifications.
    if (FFormLink) ClearLinkedForm();
    FFormLink = Value;
    Value->FreeNotification(this);
    InitLinkedForm();
  } else {
    ClearLinkedForm();
  }
}

void TKxEmbeddedFormPanel::SetAlwaysVisible(bool V) {
  if (V == FAlwaysVisible) return;
  FAlwaysVisible = V;
  Invalidate();
}

void TKxEmbeddedFormPanel::InitLinkedForm() {
  // The form to embed is whatever owns the link. If the owner is not a form, the link is kept but
  // the panel just paints its background.
  FLinkedForm = FFormLink ? dynamic_cast<TCustomForm*>(FFormLink->GetOwner()) : nullptr;
  FPaintProc = [this] { DefaultPaint(); };
  if (FLinkedForm) {
    FLinkedForm->FreeNotification(this);
    if (Designing()) {
      FPaintProc = [this] { DrawFormImage(); };
    } else {
      // The form changes parent at once, so when several panels share a link, the one initialized
      // last holds the form until another panel takes it in UpdateLinkedForm.
      SetLinkedForm();
      FPaintProc = [this] { UpdateLinkedForm(); };
    }
  }
  Invalidate();
}

void TKxEmbeddedFormPanel::SetLinkedForm() {
  if (!FLinkedForm) return;
  FLinkedForm->SetParent(this);
  FLinkedForm->SetAlign(alClient);
  FLinkedForm->SetBorderStyle(bsNone);
  FLinkedForm->Show();
}

void TKxEmbeddedFormPanel::ClearLinkedForm() {
  // Only the ties are cut here. The form is neither hidden nor given another parent, so one that
  // is docked stays in the panel.
  if (FFormLink) FFormLink->RemoveFreeNotification(this);
  if (FLinkedForm) FLinkedForm->RemoveFreeNotification(this);
  FFormLink = nullptr;
  FLinkedForm = nullptr;
  FPaintProc = [this] { DefaultPaint(); };
  Invalidate();
}

void TKxEmbeddedFormPanel::Paint() {
  if (FPaintProc) FPaintProc();
}

void TKxEmbeddedFormPanel::DefaultPaint() {
  TCanvas* C = Canvas();
  C->Brush()->SetStyle(bsSolid);
  C->Brush()->SetColor(GetColor());
  C->FillRect(GetClientRect());
}

void TKxEmbeddedFormPanel::DrawFormImage() {
  if (!FLinkedForm) {
    DefaultPaint();
    return;
  }
  // The picture is taken before the background is filled, and the drawing is skipped when there is
  // none.
  std::unique_ptr<TBitmap> Image = FLinkedForm->GetFormImage();
  DefaultPaint();
  TCanvas* C = Canvas();
  if (Image) C->Draw(0, 0, Image.get());
  if (Designing()) {
    const TRect R = Bounds(0, 0, FLinkedForm->ClientWidth(), FLinkedForm->ClientHeight());
    C->Pen()->SetStyle(psDot);
    C->Pen()->SetColor(clBlack);
    C->Brush()->SetStyle(bsClear);
    C->Rectangle(R);
    C->Brush()->SetStyle(bsBDiagonal);
    C->Brush()->SetColor(clBlack);
    C->Rectangle(R);
  }
}

// Paint routine for run time. A form held by another parent is fetched when this panel's host is
// active; otherwise AlwaysVisible decides between a snapshot and plain background. A form without
// a parent, as UndockLinkedForm leaves it, is not fetched back by painting; that takes
// DockLinkedForm.
void TKxEmbeddedFormPanel::UpdateLinkedForm() {
  if (!FLinkedForm) {
    DefaultPaint();
    return;
  }
  TWinControl* Holder = FLinkedForm->GetParent();
  TCustomForm* Host = GetParentForm(this);
  // Active may not be set on the host although Screen already names it as the active form, so
  // either one is enough.
  const bool HostActive = Host && (Host->Active() || (Screen && Screen->ActiveCustomForm() == Host));
  if (Holder && Holder != this && HostActive) {
    DefaultPaint();
    SetLinkedForm();
  } else if (Holder != this && FAlwaysVisible) {
    DrawFormImage();
  } else {
    DefaultPaint();
  }
}

void TKxEmbeddedFormPanel::DockLinkedForm() {
  if (!FLinkedForm || FLinkedForm->GetParent() == this) return;
  // Hidden while border, parent and alignment change, so the steps in between don't show on
  // screen.
  FLinkedForm->Hide();
  FLinkedForm->SetBorderStyle(bsNone);
  FLinkedForm->SetParent(this);
  FLinkedForm->SetAlign(alClient);
  FLinkedForm->Show();
}

void TKxEmbeddedFormPanel::UndockLinkedForm(TFormBorderStyle BorderStyle, TPosition Position) {
  if (!FLinkedForm || FLinkedForm->GetParent() != this) return;
  // Read before the border and parent change and put back afterwards, so the form keeps its
  // scrolling setting through the undocking.
  const bool AutoScroll = FLinkedForm->GetAutoScroll();
  FLinkedForm->Hide();
  FLinkedForm->SetAlign(alNone);
  FLinkedForm->SetParent(nullptr);
  FLinkedForm->SetBorderStyle(BorderStyle);
  FLinkedForm->SetPosition(Position);
  FLinkedForm->SetAutoScroll(AutoScroll);
  FLinkedForm->Show();
}

bool TKxEmbeddedFormPanel::IsLinkedFormDocked() const { return FLinkedForm && FLinkedForm->GetParent() == this; }

void TKxEmbeddedFormPanel::Notification(TComponent* AComponent, TOperation Operation) {
  TKxExCustomControl::Notification(AComponent, Operation);
  if (Operation != opRemove) return;
  if (AComponent == FLinkedForm) {
    FLinkedForm = nullptr;
    FPaintProc = [this] { DefaultPaint(); };
    if (!ComponentState().Contains(csDestroying)) Invalidate();
  }
  if (AComponent == FFormLink) {
    // Cleared before ClearLinkedForm so that it doesn't call RemoveFreeNotification on a link that
    // is being destroyed.
    FFormLink = nullptr;
    ClearLinkedForm();
    FormDestroy();
  }
}

void TKxEmbeddedFormPanel::FormDestroy() {
  // The handler runs in the middle of a component's destruction. An exception is passed to
  // Application here instead of leaving through Notification.
  try {
    if (OnFormDestroy) OnFormDestroy(this);
  } catch (...) {
    if (Application) Application->HandleException(this);
  }
}

// ---------------------------------------------------------------------------
// TKxEmbeddedInstanceFormPanel
// ---------------------------------------------------------------------------
TKxEmbeddedInstanceFormPanel::~TKxEmbeddedInstanceFormPanel() { FreeInstance(); }

void TKxEmbeddedInstanceFormPanel::FreeInstance() {
  TCustomForm* F = FInstance;
  if (!F) return;
  // Both pointers are cleared before the delete, so the removal notice it sends finds no match in
  // Notification, and a second call does nothing.
  FInstance = nullptr;
  if (FLinkedForm == F) FLinkedForm = nullptr;
  delete F;
}

void TKxEmbeddedInstanceFormPanel::InitLinkedForm() {
  if (Designing()) {
    TKxEmbeddedFormPanel::InitLinkedForm();
    return;
  }
  // An instance made for the previous link goes first. Only the class of the link's owner is noted
  // now; creation waits for the first paint, and LinkedForm is null until then.
  FreeInstance();
  TComponent* Template = FFormLink ? FFormLink->GetOwner() : nullptr;
  FFormClass = Template ? Template->ClassType() : nullptr;
  FLinkedForm = nullptr;
  FPaintProc = [this] { CreateFormInstance(); };
  Invalidate();
}

void TKxEmbeddedInstanceFormPanel::CreateFormInstance() {
  DefaultPaint();
  if (!FFormClass) return;
  TClass Class = FFormClass;
  // The class and the paint routine are reset before the form is created, so a paint that arrives
  // during creation can't make a second instance. If creation throws, it is not tried again at the
  // next paint either.
  FFormClass = nullptr;
  FPaintProc = [this] { DefaultPaint(); };
  auto* F = dynamic_cast<TCustomForm*>(Class->CreateComponent(this));
  if (!F) return;
  FInstance = F;
  FLinkedForm = F;
  SetLinkedForm();
}

void TKxEmbeddedInstanceFormPanel::ClearLinkedForm() {
  if (!Designing()) FreeInstance();
  FFormClass = nullptr;
  TKxEmbeddedFormPanel::ClearLinkedForm();
}

void TKxEmbeddedInstanceFormPanel::Notification(TComponent* AComponent, TOperation Operation) {
  if (Operation == opRemove && AComponent == FInstance) {
    // Covers an instance freed by someone else, which FreeInstance must not delete again. The base
    // method then still has to handle the link.
    FInstance = nullptr;
    if (FLinkedForm == AComponent) FLinkedForm = nullptr;
  }
  TKxEmbeddedFormPanel::Notification(AComponent, Operation);
}

namespace {
template <class T>
void PublishEmbeddedPanel(TClassRec* Rec) {
  PublishExWinControl<T>(Rec);
  Published<T>(Rec)
      .Prop("FormLink", &T::GetFormLink, &T::SetFormLink)
      .Prop("AlwaysVisible", &T::GetAlwaysVisible, &T::SetAlwaysVisible)
      .Default(false)
      .Prop("OnFormDestroy", &T::OnFormDestroy);
}
}  // namespace

VCL_CLASS_EX(TKxEmbeddedFormPanel, TKxExCustomControl, &DefaultFactory<TKxEmbeddedFormPanel>,
             { PublishEmbeddedPanel<TKxEmbeddedFormPanel>(Rec); })
VCL_CLASS_EX(TKxEmbeddedInstanceFormPanel, TKxEmbeddedFormPanel, &DefaultFactory<TKxEmbeddedInstanceFormPanel>, {})

}  // namespace kx
