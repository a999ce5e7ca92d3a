/*
 * Puts a veto, a change event and immediate storage around the base check box's toggle. The
 * constructor hooks the base's data link, so field changes pass through DataChange to the handler
 * that was there before. FDataChanging and FToggling count nesting, which lets Toggle and
 * DataChange tell a change coming from the field from one made by the user.
 */
#include "KxDBCheckBox.h"
#include "KxDBPublished.internal.h"

#include "KxDBControls.internal.h"

namespace kx {

using namespace dbctl;

VCL_CLASS_EX(TKxDBCheckBox, TDBCheckBox, &DefaultFactory<TKxDBCheckBox>, {
  Published<TKxDBCheckBox>(Rec).Prop("DirectEdit", &TKxDBCheckBox::GetDirectEdit, &TKxDBCheckBox::SetDirectEdit)
      .Default(true)
      .Prop("TabStop", &TKxDBCheckBox::GetTabStop, &TKxDBCheckBox::SetTabStop).Default(true)
      .Prop("OnChange", &TKxDBCheckBox::OnChange)
      .Prop("OnChanging", &TKxDBCheckBox::OnChanging)
      .Type(NewMethodTypeInfo("TKxDBCheckBoxChangingEvent", TKxDBCheckBoxChangingEvent::Signature()));
  Published<TKxDBCheckBox> PD(Rec);
  dbctl::PublishPopupAndDock(PD);
})

TKxDBCheckBox::TKxDBCheckBox(TComponent* AOwner) : TDBCheckBox(AOwner) {
  TFieldDataLink* Link = GetDataLink();
  FOldDataChange = Link->OnDataChange;
  Link->OnDataChange = TNotifyEvent::Bind<&TKxDBCheckBox::DataChange>(this);
}

TFieldDataLink* TKxDBCheckBox::GetDataLink() {
  return reinterpret_cast<TFieldDataLink*>(Perform(CM_GETDATALINK, 0, 0));
}

void TKxDBCheckBox::DataChange(TObject* Sender) {
  TFieldDataLink* Link = GetDataLink();
  // Not taken during a toggle: the toggle's own write to the field would otherwise replace the
  // value that Escape has to bring back.
  if (FToggling == 0 && FDirectEdit && Link->Field()) FOldValue = Link->Field()->AsVariant();
  TDepthScope Depth(FDataChanging);
  if (FOldDataChange) FOldDataChange(Sender);
}

bool TKxDBCheckBox::DoChanging() {
  bool Allow = true;
  if (OnChanging) OnChanging(this, Allow);
  return Allow;
}

void TKxDBCheckBox::DoChange() {
  if (OnChange) OnChange(this);
}

void TKxDBCheckBox::Toggle() {
  // A toggle that runs while the field is being shown asks no permission, writes nothing and fires
  // no OnChange.
  if (FDataChanging == 0 && !DoChanging()) return;
  {
    TDepthScope Depth(FToggling);
    TDBCheckBox::Toggle();
    TFieldDataLink* Link = GetDataLink();
    if (FDirectEdit && FDataChanging == 0 && Link->Active() && Link->Editing()) {
      // A value the field refuses is not left pending: the box shows the
      // field again.
      try {
        Link->UpdateRecord();
      } catch (...) {
        Link->Reset();
        throw;
      }
    }
  }
  if (FDataChanging == 0) DoChange();
}

void TKxDBCheckBox::CMExit(TMessage& M) {
  // Without direct edit the base handles the exit. With it, the exit just records the field's
  // present value for Escape and fires DoExit.
  if (!FDirectEdit) {
    TDBCheckBox::Dispatch(M);
    return;
  }
  TFieldDataLink* Link = GetDataLink();
  if (Link->Active() && Link->Field()) FOldValue = Link->Field()->AsVariant();
  DoExit();
}

void TKxDBCheckBox::KeyPress(Char& Key) {
  TFieldDataLink* Link = GetDataLink();
  TDataSource* S = Link->DataSource();
  if (Key == 27 && Link->Field() && S && (S->State() == dsEdit || S->State() == dsInsert))
    Link->Field()->SetAsVariant(FOldValue);
  TDBCheckBox::KeyPress(Key);
}

}  // namespace kx
