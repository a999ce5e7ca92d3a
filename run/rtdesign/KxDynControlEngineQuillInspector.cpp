/*
 * Lets a dynamic control engine offer the inspector as a control by passing three inspector events
 * on to the host's callbacks. Once ControlSetDefaultProperties has bound the handlers, the display
 * filter can keep rows out, the translation sets their captions, and a selection reports the old
 * and new property names.
 */
#include "KxDynControlEngineQuillInspector.h"

namespace kx {

using TSelf = TKxDynControlRTTIInspectorControl;

VCL_CLASS_EX(TKxDynControlRTTIInspectorControl, TKxInspector, &DefaultFactory<TKxDynControlRTTIInspectorControl>,
             Published<TSelf>(Rec)
                 .Implements<IKxDynControlCommon>()
                 .Implements<IKxDynControlRTTIInspectorControl>()
                 .Method<&TSelf::KxInspectorBeforeItemCreate>("KxInspectorBeforeItemCreate")
                 .Method<&TSelf::KxInspectorAfterItemCreate>("KxInspectorAfterItemCreate")
                 .Method<&TSelf::KxInspectorControlOnItemSelected>("KxInspectorControlOnItemSelected"))

TKxDynControlRTTIInspectorControl::~TKxDynControlRTTIInspectorControl() = default;

void TKxDynControlRTTIInspectorControl::ControlSetDefaultProperties() {
  AfterItemCreate = TInspectorItemEvent::Bind<&TSelf::KxInspectorAfterItemCreate>(this, "KxInspectorAfterItemCreate");
  BeforeItemCreate =
      TInspectorItemBeforeCreateEvent::Bind<&TSelf::KxInspectorBeforeItemCreate>(this, "KxInspectorBeforeItemCreate");
  OnItemSelected = TNotifyEvent::Bind<&TSelf::KxInspectorControlOnItemSelected>(this, "KxInspectorControlOnItemSelected");
}

String TKxDynControlRTTIInspectorControl::ControlGetCurrentPropertyName() {
  TKxCustomInspectorItem* Item = GetSelected();
  return Item ? Item->GetName() : String();
}

// Clears ItemClass when the filter answers false, which leaves no class to make the row from. Data
// that is not property data, or has no instance, passes unfiltered.
void TKxDynControlRTTIInspectorControl::KxInspectorBeforeItemCreate(TObject*, TKxCustomInspectorData* Data,
                                                                    TClass& ItemClass) {
  if (!FOnDisplayProperty) return;
  auto* Prop = dynamic_cast<TKxInspectorPropData*>(Data);
  if (!Prop || !Prop->GetInstance()) return;
  if (!FOnDisplayProperty(Prop->GetName())) ItemClass = nullptr;
}

void TKxDynControlRTTIInspectorControl::KxInspectorAfterItemCreate(TObject*, TKxCustomInspectorItem* Item) {
  // Only the displayed text changes; GetName keeps the real name, which the change event reports.
  if (Item && FOnTranslatePropertyName) Item->SetDisplayName(FOnTranslatePropertyName(Item->GetName()));
}

// Moving from Caption to Width passes those two names to the handler; with nothing selected the
// new name is empty. The name is stored even without a handler, so one assigned later still gets
// the right old name.
void TKxDynControlRTTIInspectorControl::KxInspectorControlOnItemSelected(TObject*) {
  String NewName = ControlGetCurrentPropertyName();
  if (FOnPropertyChange) {
    String OldName = FLastPropertyName;
    std::weak_ptr<void> Alive = GetAliveToken();
    FOnPropertyChange(OldName, NewName);
    // The handler may have freed the control.
    if (Alive.expired()) return;
  }
  FLastPropertyName = NewName;
}

void RegisterKxDynControlRTTIInspectorControl(TKxCustomDynControlEngine* Engine) {
  if (!Engine) throw EQuillException("RegisterKxDynControlRTTIInspectorControl: no engine given");
  Engine->RegisterControlType(kxctRTTIInspector, TKxDynControlRTTIInspectorControl::StaticClass());
}

}  // namespace kx
