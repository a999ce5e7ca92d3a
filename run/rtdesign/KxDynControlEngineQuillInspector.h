// The inspector as the property inspector control of dynamic control
// engines: code that builds forms through an engine asks it for the kind
// "RTTIInspector" and drives the control through IKxDynControlCommon and
// IKxDynControlRTTIInspectorControl only.
#pragma once

#include "KxDynControlEngine.h"
#include "KxInspector.h"

namespace kx {

class TKxDynControlRTTIInspectorControl : public TKxDynControlCommonT<TKxInspector>,
                                          public IKxDynControlRTTIInspectorControl {
  VCL_DECLARE_CLASS(TKxDynControlRTTIInspectorControl, TKxInspector)
  KX_DYNCONTROL_IINTERFACE
 public:
  using TKxDynControlCommonT<TKxInspector>::TKxDynControlCommonT;
  ~TKxDynControlRTTIInspectorControl() override;

  // Installs the control's own handlers as the inspector's BeforeItemCreate,
  // AfterItemCreate and OnItemSelected; until then the display filter, the
  // name translation and the property-change event are kept but not used.
  void ControlSetDefaultProperties() override;

  String ControlGetCurrentPropertyName() override;
  TObject* ControlGetInspectedObject() override { return GetInspectObject(); }
  TKxDynControlDisplayPropertyEvent ControlGetOnDisplayProperty() override { return FOnDisplayProperty; }
  TKxDynControlTranslatePropertyNameEvent ControlGetOnTranslatePropertyName() override {
    return FOnTranslatePropertyName;
  }
  Integer ControlGetVisibleItemsCount() override { return VisibleCount(); }
  bool ControlIsPropertySupported(const String&) override { return true; }
  void ControlSaveEditorValues() override { SaveValues(); }
  void ControlSetInspectedObject(TObject* Value) override { SetInspectObject(Value); }
  void ControlSetOnDisplayProperty(const TKxDynControlDisplayPropertyEvent& Value) override {
    FOnDisplayProperty = Value;
  }
  void ControlSetOnTranslatePropertyName(const TKxDynControlTranslatePropertyNameEvent& Value) override {
    FOnTranslatePropertyName = Value;
  }
  TKxDynControlPropertyChangeEvent GetControlOnPropertyChange() override { return FOnPropertyChange; }
  void SetControlOnPropertyChange(const TKxDynControlPropertyChangeEvent& Value) override {
    FOnPropertyChange = Value;
  }

  // The handlers ControlSetDefaultProperties installs.
  void KxInspectorBeforeItemCreate(TObject* Sender, TKxCustomInspectorData* Data, TClass& ItemClass);
  void KxInspectorAfterItemCreate(TObject* Sender, TKxCustomInspectorItem* Item);
  void KxInspectorControlOnItemSelected(TObject* Sender);

  // The property name last told to OnPropertyChange.
  const String& GetLastPropertyName() const { return FLastPropertyName; }

 private:
  TKxDynControlPropertyChangeEvent FOnPropertyChange;
  TKxDynControlDisplayPropertyEvent FOnDisplayProperty;
  TKxDynControlTranslatePropertyNameEvent FOnTranslatePropertyName;
  String FLastPropertyName;
};

// Registers the control with an engine under the kind "RTTIInspector".
void RegisterKxDynControlRTTIInspectorControl(TKxCustomDynControlEngine* Engine);

}  // namespace kx
