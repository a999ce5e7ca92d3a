// The year planner's note editor.
#include "KxYearGridEditForm.h"

#include <memory>

#include "TypInfo.h"
#include "vcl/ComponentWatch.h"
#include "vcl/Dialogs.h"

namespace kx {

// The two defaults repeat what the constructor sets. Streaming leaves out a property that equals
// its default, so if only one of the two places changes, a form saved with the old value comes
// back with the new one.
VCL_CLASS_EX(TYearGridEditForm, TKxForm, &DefaultFactory<TYearGridEditForm>, {
  Published<TYearGridEditForm>(Rec)
      .Redeclare("BorderStyle").Default(bsDialog)
      .Redeclare("Position").Default(poDesktopCenter);
})

namespace {
const char* const YearEditFilter = "Text Files|*.txt|All Files|*.*";
}  // namespace

TYearGridEditForm::TYearGridEditForm(TComponent* AOwner) : TKxForm(AOwner, 0) {
  SetName("YearGridEditForm");
  SetCaption("YearGrid Edit");
  SetBorderStyle(bsDialog);
  SetClientWidth(313);
  SetClientHeight(364);
  SetPosition(poDesktopCenter);

  Panel1 = new TPanel(this);
  Panel1->SetName("Panel1");
  Panel1->SetParent(this);
  Panel1->SetAlign(alBottom);
  Panel1->SetHeight(33);
  Panel1->SetCaption("");

  struct TButtonSpec {
    TButton** Field;
    const char* Name;
    Integer Left;
    const char* Caption;
    TModalResult Result;
  };
  // Each button is 72 wide and starts 76 after the one before, so the last ends at 306 of the 313
  // client width. mrNone keeps the dialog open after Load and Save, while mrOk and mrCancel end a
  // modal show.
  const TButtonSpec Specs[] = {
      {&BtnLoad, "BtnLoad", 6, "&Load...", mrNone},
      {&BtnSave, "BtnSave", 82, "&Save...", mrNone},
      {&BtnOK, "BtnOK", 158, "OK", mrOk},
      {&BtnCancel, "BtnCancel", 234, "Cancel", mrCancel},
  };
  for (const TButtonSpec& S : Specs) {
    auto* B = new TButton(this);
    B->SetName(S.Name);
    B->SetParent(Panel1);
    B->SetBounds(S.Left, 4, 72, 25);
    B->SetCaption(S.Caption);
    B->SetModalResult(S.Result);
    *S.Field = B;
  }
  BtnOK->SetDefault(true);
  BtnCancel->SetCancel(true);
  BtnLoad->OnClick = TNotifyEvent::Bind<&TYearGridEditForm::LoadClick>(this);
  BtnSave->OnClick = TNotifyEvent::Bind<&TYearGridEditForm::SaveClick>(this);

  // With alClient the memo takes what the bottom panel leaves, 364 - 33 = 331 high at the initial
  // size.
  Memo1 = new TMemo(this);
  Memo1->SetName("Memo1");
  Memo1->SetParent(this);
  Memo1->SetAlign(alClient);
  Memo1->SetScrollBars(ssVertical);
}

void TYearGridEditForm::GetChildren(TGetChildProc Proc, TComponent* Root) {
  // What the form itself owns is held back, which covers the panel, buttons and memo, since the
  // constructor makes them with this as owner. Without the filter a loaded form would get them
  // twice.
  TKxForm::GetChildren([&](TComponent* C) { if (C->Owner() != this) Proc(C); }, Root);
}

void TYearGridEditForm::DoShow() {
  TKxForm::DoShow();
  FormShow(this);
}

void TYearGridEditForm::FormShow(TObject*) {
  // SetFocus raises on a control that cannot take the focus, for instance while it is disabled or
  // hidden.
  if (Memo1->CanFocus()) Memo1->SetFocus();
}

void TYearGridEditForm::LoadClick(TObject*) {
  std::unique_ptr<TOpenDialog> D(new TOpenDialog(nullptr));
  D->SetFilter(YearEditFilter);
  // Execute runs a message loop in which this form may be destroyed. After that Memo1 is gone too,
  // so Gone is asked before any member is touched. The dialog has no owner, which leaves D as the
  // only one to delete it.
  TComponentWatch Watch(this);
  const bool Ok = D->Execute();
  if (Watch.Gone()) return;
  if (Ok) Memo1->GetLines()->LoadFromFile(D->GetFileName());
  if (Memo1->CanFocus()) Memo1->SetFocus();
}

void TYearGridEditForm::SaveClick(TObject*) {
  std::unique_ptr<TSaveDialog> D(new TSaveDialog(nullptr));
  D->SetFilter(YearEditFilter);
  // A name typed without an extension gets this one: "notes" is saved as "notes.txt".
  D->SetDefaultExt("txt");
  TComponentWatch Watch(this);
  const bool Ok = D->Execute();
  if (Watch.Gone()) return;
  if (Ok) Memo1->GetLines()->SaveToFile(D->GetFileName());
  if (Memo1->CanFocus()) Memo1->SetFocus();
}

}  // namespace kx
