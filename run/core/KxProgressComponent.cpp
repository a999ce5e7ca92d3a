#include "KxProgressComponent.h"

#include "vcl/ComCtrls.h"
#include "vcl/StdCtrls.h"

namespace kx {

// ---------------------------------------------------------------------------
// TKxProgressForm
// ---------------------------------------------------------------------------
VCL_CLASS_EX(TKxProgressForm, TKxForm, nullptr, (void)0)

TKxProgressForm::TKxProgressForm(TComponent* AOwner, Integer Dummy) : TKxForm(AOwner, Dummy) {}

void TKxProgressForm::CMKxButtonPressed(TMessage& Msg) {
  // The message number is shared with the graphic buttons' broadcast: only
  // the request of the component that owns this dialog starts the work.
  auto* Component = dynamic_cast<TKxProgressComponent*>(Owner());
  if (!Component || Msg.LParam != LPARAM(static_cast<TComponent*>(Component))) {
    inherited::Dispatch(Msg);
    return;
  }
  Component->RunWork(this);
}

// ---------------------------------------------------------------------------
// TKxProgressComponent
// ---------------------------------------------------------------------------
VCL_CLASS_EX(TKxProgressComponent, TKxComponent, &DefaultFactory<TKxProgressComponent>, {
  Published<TKxProgressComponent>(Rec)
      .Prop("Caption", &TKxProgressComponent::GetCaption, &TKxProgressComponent::SetCaption)
      .Prop("InfoLabel", &TKxProgressComponent::GetInfoLabel, &TKxProgressComponent::SetInfoLabel)
      .Prop("ProgressMin", &TKxProgressComponent::GetProgressMin, &TKxProgressComponent::SetProgressMin)
      .Default(0)
      .Prop("ProgressMax", &TKxProgressComponent::GetProgressMax, &TKxProgressComponent::SetProgressMax)
      .Default(100)
      .Prop("ProgressStep", &TKxProgressComponent::GetProgressStep, &TKxProgressComponent::SetProgressStep)
      .Default(1)
      .Prop("ProgressPosition", &TKxProgressComponent::GetProgressPosition,
            &TKxProgressComponent::SetProgressPosition)
      .Default(0)
      .Prop("OnShow", &TKxProgressComponent::OnShow)
      .Prop("OnClose", &TKxProgressComponent::OnClose);
})

TKxProgressComponent::TKxProgressComponent(TComponent* AOwner) : TKxComponent(AOwner) {}

TKxProgressComponent::~TKxProgressComponent() { DropDialog(); }

void TKxProgressComponent::Notification(TComponent* AComponent, TOperation Operation) {
  TKxComponent::Notification(AComponent, Operation);
  if (Operation != opRemove) return;
  if (AComponent == FForm) {
    FForm = nullptr;
    FProgressBar = nullptr;
    FLabel = nullptr;
    FCancelButton = nullptr;
  }
}

void TKxProgressComponent::DropDialog() {
  delete FForm;
  FForm = nullptr;
  FProgressBar = nullptr;
  FLabel = nullptr;
  FCancelButton = nullptr;
}

void TKxProgressComponent::SetCaption(const TCaption& Value) {
  FCaption = Value;
  if (FForm) FForm->SetCaption(Value);
}

void TKxProgressComponent::SetInfoLabel(const TCaption& Value) {
  FInfoLabel = Value;
  if (FLabel) FLabel->SetCaption(Value);
}

void TKxProgressComponent::SetProgressMin(Integer Value) {
  FProgressMin = Value;
  if (FProgressBar) FProgressBar->SetMin(Value);
}

void TKxProgressComponent::SetProgressMax(Integer Value) {
  FProgressMax = Value;
  if (FProgressBar) FProgressBar->SetMax(Value);
}

void TKxProgressComponent::SetProgressStep(Integer Value) {
  FProgressStep = Value;
  if (FProgressBar) FProgressBar->SetStep(Value);
}

void TKxProgressComponent::SetProgressPosition(Integer Value) {
  FProgressPosition = Value;
  if (FProgressBar) FProgressBar->SetPosition(Value);
}

void TKxProgressComponent::BuildDialog() {
  if (!FForm) {
    FForm = new TKxProgressForm(this, 1);
    FForm->FreeNotification(this);
  }
  FForm->SetCaption(FCaption);
  // The border first, so that the client size it frames stays as given.
  FForm->SetBorderStyle(bsDialog);
  FForm->SetClientWidth(307);
  FForm->SetClientHeight(98);
  FForm->SetPosition(poMainFormCenter);
  FForm->SetFormStyle(fsStayOnTop);
  FForm->Scaled = false;

  // A dialog kept from a modeless run gets its controls updated, not doubled.
  if (!FProgressBar) {
    FProgressBar = new TProgressBar(FForm);
    FProgressBar->SetParent(FForm);
  }
  // The order keeps the range valid on its way to the new values.
  if (FProgressBar->GetMax() < FProgressMin) {
    FProgressBar->SetMax(FProgressMax);
    FProgressBar->SetMin(FProgressMin);
  } else {
    FProgressBar->SetMin(FProgressMin);
    FProgressBar->SetMax(FProgressMax);
  }
  FProgressBar->SetBounds(8, 38, 292, 18);
  if (FProgressStep == 0) FProgressStep = 1;
  FProgressBar->SetStep(FProgressStep);
  FProgressBar->SetPosition(FProgressPosition);

  if (!FLabel) {
    FLabel = new TLabel(FForm);
    FLabel->SetParent(FForm);
  }
  FLabel->SetCaption(FInfoLabel);
  FLabel->SetAutoSize(false);
  FLabel->SetBounds(8, 8, 293, FForm->Canvas()->TextHeight("Wq"));
  // Measuring took a DC of the form's window: give it back rather than keep
  // it past the window.
  if (auto* C = dynamic_cast<TControlCanvas*>(FForm->Canvas())) C->FreeHandle();

  if (!FCancelButton) {
    FCancelButton = new TButton(FForm);
    FCancelButton->SetParent(FForm);
  }
  FCancelButton->SetCaption("Cancel");
  FCancelButton->SetBounds(116, 67, 75, 23);
  FCancelButton->OnClick = TNotifyEvent::Bind<&TKxProgressComponent::CancelClick>(this);
}

void TKxProgressComponent::Execute() {
  BuildDialog();
  FCancelPressed = false;
  FForm->OnClose = TCloseEvent::Bind<&TKxProgressComponent::FormClose>(this);
  if (!OnShow) {
    FForm->OnShow = nullptr;
    FForm->Show();
    return;
  }
  // The work starts from a posted message, so only once the modal loop has
  // shown the dialog.
  FForm->OnShow = TNotifyEvent::Bind<&TKxProgressComponent::FormShow>(this);
  FException = nullptr;
  struct TDrop {
    TKxProgressComponent* C;
    ~TDrop() { C->DropDialog(); }
  } Drop{this};
  // A dialog kept visible by a modeless run becomes the modal one.
  if (FForm->Visible()) FForm->Hide();
  FForm->ShowModal();
  if (FException) {
    std::exception_ptr E = FException;
    FException = nullptr;
    std::rethrow_exception(E);
  }
}

void TKxProgressComponent::FormShow(TObject*) {
  if (FForm) PostMessage(FForm->Handle(), CM_KXBUTTONPRESSED, 0, LPARAM(static_cast<TComponent*>(this)));
}

void TKxProgressComponent::RunWork(TKxProgressForm* Sender) {
  // However the work ends, the dialog's modal loop ends with it.
  struct TEnd {
    TKxProgressForm* F;
    ~TEnd() { F->SetModalResult(mrOk); }
  } End{Sender};
  Application->ProcessMessages();
  try {
    if (OnShow) OnShow(Sender);
  } catch (Exception&) {
    FException = std::current_exception();
  }
}

void TKxProgressComponent::FormClose(TObject*, TCloseAction&) {
  if (OnClose) OnClose(this);
}

void TKxProgressComponent::CancelClick(TObject*) { FCancelPressed = true; }

}  // namespace kx
