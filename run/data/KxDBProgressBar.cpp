/*
 * Shows a numeric field as a bar: the field's data link calls DataChange, which turns the current
 * value into the bar's position.
 */
#include "KxDBProgressBar.h"
#include "KxDBPublished.internal.h"

#include "TypInfo.h"

namespace kx {

VCL_CLASS_EX(TKxDBProgressBar, TKxProgressBar, &DefaultFactory<TKxDBProgressBar>, {
  Published<TKxDBProgressBar>(Rec)
      .Prop("DataField", &TKxDBProgressBar::GetDataField, &TKxDBProgressBar::SetDataField)
      .Prop("DataSource", &TKxDBProgressBar::GetDataSource, &TKxDBProgressBar::SetDataSource)
      .Prop("ParentColor", &TKxDBProgressBar::GetParentColor, &TKxDBProgressBar::SetParentColor).Default(false);
  Published<TKxDBProgressBar> PD(Rec);
  dbctl::PublishPopupAndDock(PD);
})

TKxDBProgressBar::TKxDBProgressBar(TComponent* AOwner)
    : TKxProgressBar(AOwner), FDataLink(std::make_unique<TFieldDataLink>()) {
  FDataLink->SetControl(this);
  FDataLink->OnDataChange = TNotifyEvent::Bind<&TKxDBProgressBar::DataChange>(this);
}

TKxDBProgressBar::~TKxDBProgressBar() {
  FDataLink->SetControl(nullptr);
  FDataLink.reset();
}

void TKxDBProgressBar::DataChange(TObject*) {
  TField* F = Field();
  // No field, or one that is not numeric such as a string field, puts the bar at its minimum.
  // GetAsInteger makes the position a whole number, so a fraction in the field is not shown.
  if (F && dynamic_cast<TNumericField*>(F)) SetPosition(F->GetAsInteger());
  else SetPosition(GetMin());
}

}  // namespace kx
