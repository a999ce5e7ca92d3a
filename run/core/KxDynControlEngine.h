// The dynamic control engine: creates controls by kind name and hands them
// out as controls that answer the interfaces of KxDynControlEngineIntf.h.
//
// TKxCustomDynControlEngine keeps the kind-to-class table; TKxDynControlEngine
// fills it with wrappers over the framework's standard controls and adds
// one creation routine per kind. DefaultDynControlEngine is the engine the
// library's run-time dialogs use.
#pragma once

#include <type_traits>
#include <vector>

#include "KxDynControlEngineIntf.h"
#include "vcl/Forms.h"

namespace kx {
using namespace vcl;

extern const String RsEIntfCastError;
extern const String RsEUnsupportedControlClass;
extern const String RsEUnregisteredControlType;

// The interface I of a control; EIntfCastError (RsEIntfCastError) when the
// control does not answer it (or is null).
template <class I>
I* IntfCast(TObject* Control) {
  I* Intf = nullptr;
  if (!Control || !Supports(Control, Intf) || !Intf) throw EIntfCastError(RsEIntfCastError);
  return Intf;
}

// A variant as a Boolean: booleans as they are, numbers other than 0, and
// the texts "True", "T", "Yes", "Y" or a number other than 0 (case and
// surrounding blanks do not matter) are True; anything else is False.
bool KxDynControlVariantToBoolean(const Variant& Value);

using TKxDynControlType = String;

// The kinds the plain engine registers.
inline const TKxDynControlType kxctLabel = "Label";
inline const TKxDynControlType kxctStaticText = "StaticText";
inline const TKxDynControlType kxctPanel = "Panel";
inline const TKxDynControlType kxctEdit = "Edit";
inline const TKxDynControlType kxctCheckBox = "CheckBox";
inline const TKxDynControlType kxctComboBox = "ComboBox";
inline const TKxDynControlType kxctListBox = "ListBox";
inline const TKxDynControlType kxctTreeView = "TreeView";
inline const TKxDynControlType kxctPageControl = "PageControl";
inline const TKxDynControlType kxctButton = "Button";
inline const TKxDynControlType kxctMemo = "Memo";
inline const TKxDynControlType kxctGroupBox = "GroupBox";
// Registered by the inspector's package, not by the plain engine.
inline const TKxDynControlType kxctRTTIInspector = "RTTIInspector";

// ---------------------------------------------------------------------------
// Engines
// ---------------------------------------------------------------------------
class TKxCustomDynControlEngine : public TPersistent {
  VCL_DECLARE_CLASS(TKxCustomDynControlEngine, TPersistent)
 public:
  TKxCustomDynControlEngine() = default;

  // Runs once for every control the engine creates, after name and parent
  // are set: gives the control its default properties.
  virtual void AfterCreateControl(TControl* AControl);
  // Registers the engine's kinds. The engine calls it (the most derived
  // override) before it first creates, registers or looks up a kind.
  virtual void RegisterControls() {}
  // A control of the class registered for the kind, owned by Owner, placed
  // in ParentControl (when given) and named ControlName (when not empty).
  // An unregistered kind raises EQuillException (RsEUnregisteredControlType).
  virtual TControl* CreateControl(const TKxDynControlType& ControlType, TComponent* Owner,
                                  TWinControl* ParentControl, const String& ControlName);
  virtual TControl* CreateControlClass(TClass ControlClass, TComponent* Owner, TWinControl* ParentControl,
                                       const String& ControlName);
  // Whether the class may serve for the kind: a control class that answers
  // IKxDynControlCommon. Descendants narrow it for their kinds.
  virtual bool IsControlTypeValid(const TKxDynControlType& ControlType, TClass ControlClass);
  // Registers (or replaces) the class of a kind; a class that is not valid
  // for it raises EQuillException (RsEUnsupportedControlClass).
  virtual void RegisterControlType(const TKxDynControlType& ControlType, TClass ControlClass);

  // The class registered for a kind (case-insensitive), or null.
  TClass GetControlClass(const TKxDynControlType& ControlType);
  // The registered kinds, in the order of their first registration.
  std::vector<TKxDynControlType> GetRegisteredControlTypes();

 private:
  void EnsureControlsRegistered();
  Integer IndexOfType(const TKxDynControlType& ControlType) const;
  std::vector<std::pair<TKxDynControlType, TClass>> FRegisteredControlTypes;
  bool FControlsRegistered = false;
};

class TKxDynControlEngine : public TKxCustomDynControlEngine {
  VCL_DECLARE_CLASS(TKxDynControlEngine, TKxCustomDynControlEngine)
 public:
  void RegisterControls() override;

  virtual TControl* CreateLabelControl(TComponent* AOwner, TWinControl* AParentControl, const String& AControlName,
                                       const String& ACaption, TWinControl* AFocusControl);
  virtual TWinControl* CreateStaticTextControl(TComponent* AOwner, TWinControl* AParentControl,
                                               const String& AControlName, const String& ACaption);
  virtual TWinControl* CreatePanelControl(TComponent* AOwner, TWinControl* AParentControl,
                                          const String& AControlName, const String& ACaption, TAlign AAlign);
  virtual TWinControl* CreateEditControl(TComponent* AOwner, TWinControl* AParentControl,
                                         const String& AControlName);
  virtual TWinControl* CreateCheckboxControl(TComponent* AOwner, TWinControl* AParentControl,
                                             const String& AControlName, const String& ACaption);
  virtual TWinControl* CreateComboBoxControl(TComponent* AOwner, TWinControl* AParentControl,
                                             const String& AControlName, TStrings* AItems);
  virtual TWinControl* CreateListBoxControl(TComponent* AOwner, TWinControl* AParentControl,
                                            const String& AControlName, TStrings* AItems);
  virtual TWinControl* CreateTreeViewControl(TComponent* AOwner, TWinControl* AParentControl,
                                             const String& AControlName);
  // One page per string of APages (none when null).
  virtual TWinControl* CreatePageControl(TComponent* AOwner, TWinControl* AParentControl,
                                         const String& AControlName, TStrings* APages);
  virtual TButton* CreateButtonControl(TComponent* AOwner, TWinControl* AParentControl, const String& AButtonName,
                                       const String& ACaption, const String& AHint, const TNotifyEvent& AOnClick,
                                       bool ADefault = false, bool ACancel = false);
  // A new dialog form without owner; the caller frees it.
  virtual TCustomForm* CreateDialogForm(const String& ACaption, const String& AHint);
  // A panel without bevels holding a label with ACaption and AFocusControl
  // (moved into the panel): the label above the control, or left of it
  // (ALabelWidth wide, or as wide as its text when 0). The panel fits both.
  virtual TWinControl* CreateLabelledPanel(TComponent* AOwner, TWinControl* AParentControl,
                                           const String& AControlName, const String& ACaption,
                                           TWinControl* AFocusControl, bool ALabelOnTop = true,
                                           Integer ALabelWidth = 0);
};

// The shared engine, created on first use and freed when the unit shuts down.
TKxDynControlEngine* DefaultDynControlEngine();

// ---------------------------------------------------------------------------
// The plain engine's controls
// ---------------------------------------------------------------------------
// The common members on a control whose caption is its text.
template <class Base>
class TKxDynControlCommonT : public Base, public IKxDynControlCommon {
 public:
  using Base::Base;
  void ControlSetDefaultProperties() override {}
  void ControlSetCaption(const String& Value) override { this->SetCaption(Value); }
  // Tab order and focus events are those of windowed controls; graphic
  // controls accept and ignore them.
  void ControlSetTabOrder(Integer Value) override {
    if constexpr (std::is_base_of_v<TWinControl, Base>) this->SetTabOrder(TTabOrder(Value));
  }
  void ControlSetOnEnter(const TNotifyEvent& Value) override {
    if constexpr (std::is_base_of_v<TWinControl, Base>) this->OnEnter = Value;
  }
  void ControlSetOnExit(const TNotifyEvent& Value) override {
    if constexpr (std::is_base_of_v<TWinControl, Base>) this->OnExit = Value;
  }
  // Controls whose click event carries more than the sender ignore it.
  void ControlSetOnClick(const TNotifyEvent& Value) override {
    if constexpr (std::is_assignable_v<decltype((this->OnClick)), const TNotifyEvent&>) this->OnClick = Value;
  }
  void ControlSetHint(const String& Value) override { this->SetHint(Value); }
  void ControlSetAnchors(TAnchors Value) override { this->SetAnchors(Value); }
  KX_DYNCONTROL_IINTERFACE
};

class TKxDynControlVCLLabel : public TKxDynControlCommonT<TLabel>,
                              public IKxDynControlFocusLink,
                              public IKxDynControlAutoSize {
  VCL_DECLARE_CLASS(TKxDynControlVCLLabel, TLabel)
  KX_DYNCONTROL_IINTERFACE
 public:
  using TKxDynControlCommonT<TLabel>::TKxDynControlCommonT;
  void ControlSetFocusControl(TWinControl* Value) override { SetFocusControl(Value); }
  TWinControl* ControlGetFocusControl() override { return GetFocusControl(); }
  void ControlSetAutoSize(bool Value) override { SetAutoSize(Value); }
};

class TKxDynControlVCLPanel : public TKxDynControlCommonT<TPanel>, public IKxDynControlPanelBorder {
  VCL_DECLARE_CLASS(TKxDynControlVCLPanel, TPanel)
  KX_DYNCONTROL_IINTERFACE
 public:
  using TKxDynControlCommonT<TPanel>::TKxDynControlCommonT;
  void ControlSetBevelInner(TBevelCut Value) override { SetBevelInner(Value); }
  void ControlSetBevelOuter(TBevelCut Value) override { SetBevelOuter(Value); }
  void ControlSetBevelWidth(Integer Value) override { SetBevelWidth(Value); }
  void ControlSetBorderWidth(Integer Value) override { SetBorderWidth(Value); }
  void ControlSetBorderStyle(TBorderStyle Value) override { SetBorderStyle(Value); }
};

class TKxDynControlVCLStaticText : public TKxDynControlCommonT<TStaticText>,
                                   public IKxDynControlFocusLink,
                                   public IKxDynControlAutoSize,
                                   public IKxDynControlBevelBorder {
  VCL_DECLARE_CLASS(TKxDynControlVCLStaticText, TStaticText)
  KX_DYNCONTROL_IINTERFACE
 public:
  using TKxDynControlCommonT<TStaticText>::TKxDynControlCommonT;
  void ControlSetFocusControl(TWinControl* Value) override { SetFocusControl(Value); }
  TWinControl* ControlGetFocusControl() override { return GetFocusControl(); }
  void ControlSetAutoSize(bool Value) override { SetAutoSize(Value); }
  void ControlSetBevelBorder(bool Value) override { SetBorderStyle(Value ? sbsSunken : sbsNone); }
};

class TKxDynControlVCLEdit : public TKxDynControlCommonT<TEdit>,
                             public IKxDynControlData,
                             public IKxDynControlReadOnlyFlag,
                             public IKxDynControlEditSettings {
  VCL_DECLARE_CLASS(TKxDynControlVCLEdit, TEdit)
  KX_DYNCONTROL_IINTERFACE
 public:
  using TKxDynControlCommonT<TEdit>::TKxDynControlCommonT;
  // An edit has no caption of its own.
  void ControlSetCaption(const String&) override {}
  void ControlSetOnChange(const TNotifyEvent& Value) override { OnChange = Value; }
  void ControlSetValue(const Variant& Value) override;
  Variant ControlGetValue() override { return Variant(GetText()); }
  void ControlSetReadOnly(bool Value) override { SetReadOnly(Value); }
  void ControlSetPasswordChar(Char Value) override { SetPasswordChar(Value); }
  void ControlSetEditMask(const String&) override {}
};

class TKxDynControlVCLCheckBox : public TKxDynControlCommonT<TCheckBox>,
                                 public IKxDynControlData,
                                 public IKxDynControlCheckBox {
  VCL_DECLARE_CLASS(TKxDynControlVCLCheckBox, TCheckBox)
  KX_DYNCONTROL_IINTERFACE
 public:
  using TKxDynControlCommonT<TCheckBox>::TKxDynControlCommonT;
  // A check box tells of changes by its click.
  void ControlSetOnChange(const TNotifyEvent& Value) override { OnClick = Value; }
  void ControlSetValue(const Variant& Value) override { SetChecked(KxDynControlVariantToBoolean(Value)); }
  Variant ControlGetValue() override { return Variant(GetChecked()); }
  void ControlSetAllowGrayed(bool Value) override { SetAllowGrayed(Value); }
  void ControlSetState(TCheckBoxState Value) override { SetState(Value); }
  TCheckBoxState ControlGetState() override { return GetState(); }
};

class TKxDynControlVCLComboBox : public TKxDynControlCommonT<TComboBox>,
                                 public IKxDynControlData,
                                 public IKxDynControlItems,
                                 public IKxDynControlFreeEntry {
  VCL_DECLARE_CLASS(TKxDynControlVCLComboBox, TComboBox)
  KX_DYNCONTROL_IINTERFACE
 public:
  using TKxDynControlCommonT<TComboBox>::TKxDynControlCommonT;
  void ControlSetCaption(const String&) override {}
  void ControlSetOnChange(const TNotifyEvent& Value) override { OnChange = Value; }
  // In drop-down-list style the item of that text is chosen (none when
  // absent); otherwise the text is taken as it is.
  void ControlSetValue(const Variant& Value) override;
  Variant ControlGetValue() override { return Variant(GetText()); }
  void ControlSetSorted(bool Value) override { SetSorted(Value); }
  void ControlSetItems(TStrings* Value) override { SetItems(Value); }
  TStrings* ControlGetItems() override { return GetItems(); }
  void ControlSetNewEntriesAllowed(bool Value) override { SetStyle(Value ? csDropDown : csDropDownList); }
};

class TKxDynControlVCLListBox : public TKxDynControlCommonT<TListBox>,
                                public IKxDynControlData,
                                public IKxDynControlItems,
                                public IKxDynControlDoubleClick {
  VCL_DECLARE_CLASS(TKxDynControlVCLListBox, TListBox)
  KX_DYNCONTROL_IINTERFACE
 public:
  using TKxDynControlCommonT<TListBox>::TKxDynControlCommonT;
  void ControlSetCaption(const String&) override {}
  void ControlSetOnChange(const TNotifyEvent& Value) override { OnClick = Value; }
  // An integer selects that index; anything else the item of that text
  // (none when absent).
  void ControlSetValue(const Variant& Value) override;
  Variant ControlGetValue() override { return Variant(GetItemIndex()); }
  void ControlSetSorted(bool Value) override { SetSorted(Value); }
  void ControlSetItems(TStrings* Value) override { SetItems(Value); }
  TStrings* ControlGetItems() override { return GetItems(); }
  void ControlSetOnDblClick(const TNotifyEvent& Value) override { OnDblClick = Value; }
};

class TKxDynControlVCLTreeView : public TKxDynControlCommonT<TTreeView>,
                                 public IKxDynControlReadOnlyFlag,
                                 public IKxDynControlTreeView {
  VCL_DECLARE_CLASS(TKxDynControlVCLTreeView, TTreeView)
  KX_DYNCONTROL_IINTERFACE
 public:
  using TKxDynControlCommonT<TTreeView>::TKxDynControlCommonT;
  void ControlSetCaption(const String&) override {}
  void ControlSetReadOnly(bool Value) override { SetReadOnly(Value); }
  void ControlSetAutoExpand(bool Value) override { SetAutoExpand(Value); }
  void ControlSetImages(TCustomImageList* Value) override { SetImages(Value); }
  void ControlSetStateImages(TCustomImageList* Value) override { SetStateImages(Value); }
  TTreeNodes* ControlGetItems() override { return GetItems(); }
  TTreeNode* ControlGetSelected() override { return GetSelected(); }
  void ControlSetSelected(TTreeNode* Value) override { SetSelected(Value); }
  void ControlSetOnChange(const TTVChangedEvent& Value) override { OnChange = Value; }
  void ControlSetOnDblClick(const TNotifyEvent& Value) override { OnDblClick = Value; }
  void ControlSetSortType(TSortType Value) override { SetSortType(Value); }
  void ControlSetOnChanging(const TTVChangingEvent& Value) override { OnChanging = Value; }
};

class TKxDynControlVCLMemo : public TKxDynControlCommonT<TMemo>,
                             public IKxDynControlData,
                             public IKxDynControlItems,
                             public IKxDynControlReadOnlyFlag,
                             public IKxDynControlMemoSettings {
  VCL_DECLARE_CLASS(TKxDynControlVCLMemo, TMemo)
  KX_DYNCONTROL_IINTERFACE
 public:
  using TKxDynControlCommonT<TMemo>::TKxDynControlCommonT;
  void ControlSetCaption(const String&) override {}
  void ControlSetOnChange(const TNotifyEvent& Value) override { OnChange = Value; }
  void ControlSetValue(const Variant& Value) override { SetText(VarToStr(Value)); }
  Variant ControlGetValue() override { return Variant(GetText()); }
  void ControlSetSorted(bool) override {}
  void ControlSetItems(TStrings* Value) override { GetLines()->Assign(Value); }
  TStrings* ControlGetItems() override { return GetLines(); }
  void ControlSetReadOnly(bool Value) override { SetReadOnly(Value); }
  void ControlSetWantTabs(bool Value) override { SetWantTabs(Value); }
  void ControlSetWantReturns(bool Value) override { SetWantReturns(Value); }
  void ControlSetWordWrap(bool Value) override { SetWordWrap(Value); }
  void ControlSetScrollBars(TScrollStyle Value) override { SetScrollBars(Value); }
};

class TKxDynControlVCLGroupBox : public TKxDynControlCommonT<TGroupBox> {
  VCL_DECLARE_CLASS(TKxDynControlVCLGroupBox, TGroupBox)
  KX_DYNCONTROL_IINTERFACE
 public:
  using TKxDynControlCommonT<TGroupBox>::TKxDynControlCommonT;
};

class TKxDynControlVCLPageControl : public TKxDynControlCommonT<TPageControl>,
                                    public IKxDynControlTabControl,
                                    public IKxDynControlPageControl {
  VCL_DECLARE_CLASS(TKxDynControlVCLPageControl, TPageControl)
  KX_DYNCONTROL_IINTERFACE
 public:
  using TKxDynControlCommonT<TPageControl>::TKxDynControlCommonT;
  void ControlSetCaption(const String&) override {}
  void ControlCreateTab(const String& Caption) override;
  void ControlSetOnChangeTab(const TNotifyEvent& Value) override { OnChange = Value; }
  void ControlSetOnChangingTab(const TTabChangingEvent& Value) override { OnChanging = Value; }
  void ControlSetTabIndex(Integer Value) override { SetActivePageIndex(Value); }
  Integer ControlGetTabIndex() override { return GetActivePageIndex(); }
  void ControlSetMultiLine(bool Value) override { SetMultiLine(Value); }
  void ControlSetScrollOpposite(bool Value) override { SetScrollOpposite(Value); }
  void ControlSetHotTrack(bool Value) override { SetHotTrack(Value); }
  void ControlSetRaggedRight(bool Value) override { SetRaggedRight(Value); }
  TWinControl* ControlGetPage(const String& PageName) override;
  TWinControl* ControlGetPageByIndex(Integer Index) override;
};

class TKxDynControlVCLButton : public TKxDynControlCommonT<TBitBtn>,
                               public IKxDynControlPushButton,
                               public IKxDynControlActionLink {
  VCL_DECLARE_CLASS(TKxDynControlVCLButton, TBitBtn)
  KX_DYNCONTROL_IINTERFACE
 public:
  using TKxDynControlCommonT<TBitBtn>::TKxDynControlCommonT;
  void ControlSetDefault(bool Value) override { SetDefault(Value); }
  void ControlSetCancel(bool Value) override { SetCancel(Value); }
  void ControlSetGlyph(TBitmap* Value) override { SetGlyph(Value); }
  void ControlSetNumGlyphs(Integer Value) override { SetNumGlyphs(Value); }
  void ControlSetLayout(TButtonLayout Value) override { SetLayout(Value); }
  void ControlSetAction(TBasicAction* Value) override { SetAction(Value); }
};

}  // namespace kx
