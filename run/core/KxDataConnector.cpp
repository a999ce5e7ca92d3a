/*
 * Binds a component to a data source through two interfaces the source has to answer: one to join
 * its list of connectors, one to reach its data. FDataSource and FIntf are set and cleared
 * together. The source's messages arrive in Dispatch, which turns each known number into a virtual
 * call, and the base versions of those calls fire the events.
 */
#include "KxDataConnector.h"

namespace kx {

const TGUID IKxDataSource::IID = TGUID::FromString("{6F0ECE0E-0B77-4EC1-8E62-1C5ADE76D6B9}");
const TGUID IKxDataConnectorRegistry::IID = TGUID::FromString("{CCAB936A-6CB4-4047-95C8-7EBFC5DC4B9F}");

VCL_CLASS(EKxDataConnectorError, EQuillException)

VCL_CLASS_EX(TKxDataConnector, TKxComponent, &DefaultFactory<TKxDataConnector>, {
  Published<TKxDataConnector>(Rec)
      .Prop("DataSource", &TKxDataConnector::GetDataSource, &TKxDataConnector::SetDataSource)
      .Prop("OnActiveChanged", &TKxDataConnector::OnActiveChanged)
      .Prop("OnRecordChanged", &TKxDataConnector::OnRecordChanged)
      .Prop("OnUpdateData", &TKxDataConnector::OnUpdateData)
      .Prop("OnLayoutChanged", &TKxDataConnector::OnLayoutChanged);
})

TKxDataConnector::TKxDataConnector(TComponent* AOwner) : TKxComponent(AOwner) {}

// Unregister is used instead of SetDataSource(nullptr), so no OnActiveChanged fires from a
// connector that is being destroyed.
TKxDataConnector::~TKxDataConnector() { Unregister(); }

void TKxDataConnector::Unregister() {
  if (!FDataSource) return;
  IKxDataConnectorRegistry* Registry = nullptr;
  if (Supports(FDataSource, IKxDataConnectorRegistry::IID, reinterpret_cast<void**>(&Registry)))
    Registry->RemoveDataConnector(this);
  FDataSource->RemoveFreeNotification(this);
  FDataSource = nullptr;
  FIntf = nullptr;
}

void TKxDataConnector::SetDataSource(TDataSource* Value) {
  if (Value == FDataSource) return;
  IKxDataConnectorRegistry* Registry = nullptr;
  IKxDataSource* Intf = nullptr;
  // Both interfaces are asked for before the old source is left, so a refused source leaves the
  // present binding working.
  if (Value && (!Supports(Value, IKxDataConnectorRegistry::IID, reinterpret_cast<void**>(&Registry)) ||
                !Supports(Value, IKxDataSource::IID, reinterpret_cast<void**>(&Intf))))
    throw EKxDataConnectorError("The data source '" + Value->GetName() +
                                "' does not serve data connectors (it has no connector registry)");
  Unregister();
  if (!Value) {
    ActiveChanged();
    return;
  }
  FDataSource = Value;
  FIntf = Intf;
  // The free notification makes the source's destruction reach Notification, where the two raw
  // pointers are dropped.
  Value->FreeNotification(this);
  Registry->AddDataConnector(this);
  // Comes last, so that handlers already find the new source bound and registered.
  ActiveChanged();
}

bool TKxDataConnector::Active() const {
  // A missing source or data set reads as not active.
  return FDataSource && FDataSource->GetDataSet() && FDataSource->GetDataSet()->Active();
}

void TKxDataConnector::Notification(TComponent* AComponent, TOperation Operation) {
  TKxComponent::Notification(AComponent, Operation);
  if (Operation == opRemove && AComponent == FDataSource) {
    // The source is going: it drops its list itself; just forget it.
    FDataSource = nullptr;
    FIntf = nullptr;
    ActiveChanged();
  }
}

void TKxDataConnector::Dispatch(TMessage& Message) {
  // Numbers other than these four are ignored.
  switch (Message.Msg) {
    case KX_DC_ACTIVECHANGED: ActiveChanged(); break;
    case KX_DC_RECORDCHANGED: RecordChanged(); break;
    case KX_DC_UPDATEDATA: UpdateData(); break;
    case KX_DC_LAYOUTCHANGED: LayoutChanged(); break;
    default: break;
  }
}

void TKxDataConnector::ActiveChanged() {
  if (OnActiveChanged) OnActiveChanged(this);
}
void TKxDataConnector::RecordChanged() {
  if (OnRecordChanged) OnRecordChanged(this);
}
void TKxDataConnector::UpdateData() {
  if (OnUpdateData) OnUpdateData(this);
}
void TKxDataConnector::LayoutChanged() {
  if (OnLayoutChanged) OnLayoutChanged(this);
}

}  // namespace kx
