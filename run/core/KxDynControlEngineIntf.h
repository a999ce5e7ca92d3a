// The interfaces of controls that a dynamic control engine creates. Code
// that builds forms at run time talks to the controls only through these,
// so any control class that answers them can stand in.
//
// A control class answers an interface by deriving from it, overriding its
// members, putting KX_DYNCONTROL_IINTERFACE in its body (the interfaces and
// the component share one reference-counting base) and naming it in its
// class record: Published<C>(Rec).Implements<IKxDynControlCommon>(). As with
// every component, interfaces obtained from a control do not keep it alive.
#pragma once

#include "Classes.h"
#include "Variants.h"
#include "vcl/ActnList.h"
#include "vcl/Buttons.h"
#include "vcl/ComCtrls.h"
#include "vcl/Dialogs.h"
#include "vcl/StdCtrls.h"

namespace kx {
using namespace vcl;

// What the file-name edit's button opens.
enum TKxDynControlFileNameDialogKind { fdkOpen, fdkOpenPicture, fdkSave, fdkSavePicture };
VCL_DECLARE_ENUM(TKxDynControlFileNameDialogKind)

// Options of a directory selection.
enum TSelectDirOpt { sdAllowCreate, sdPerformCreate, sdPrompt };
VCL_DECLARE_ENUM(TSelectDirOpt)
using TSelectDirOpts = Set<TSelectDirOpt>;

#define KX_DYNCONTROL_INTERFACE(Name_)  \
  class Name_ : public ::vcl::IInterface { \
   public:                               \
    static const ::vcl::TGUID IID;

#define KX_DYNCONTROL_END_INTERFACE(Name_) \
   protected:                              \
    ~Name_() = default;                    \
  };

// The reference-counting members of a component that answers these
// interfaces: the component's own (no counting).
#define KX_DYNCONTROL_IINTERFACE                                                        \
 public:                                                                                \
  ::vcl::HRESULT QueryInterface(const ::vcl::TGUID& IID, void** Obj) override {         \
    return ::vcl::TComponent::QueryInterface(IID, Obj);                                 \
  }                                                                                     \
  ::vcl::Integer AddRef() override { return -1; }                                       \
  ::vcl::Integer Release() override { return -1; }

KX_DYNCONTROL_INTERFACE(IKxDynControlCommon)
  // Settings a control of the kind gets right after it was created.
  virtual void ControlSetDefaultProperties() = 0;
  virtual void ControlSetCaption(const String& Value) = 0;
  virtual void ControlSetTabOrder(Integer Value) = 0;
  virtual void ControlSetOnEnter(const TNotifyEvent& Value) = 0;
  virtual void ControlSetOnExit(const TNotifyEvent& Value) = 0;
  virtual void ControlSetOnClick(const TNotifyEvent& Value) = 0;
  virtual void ControlSetHint(const String& Value) = 0;
  virtual void ControlSetAnchors(TAnchors Value) = 0;
KX_DYNCONTROL_END_INTERFACE(IKxDynControlCommon)

KX_DYNCONTROL_INTERFACE(IKxDynControlData)
  virtual void ControlSetOnChange(const TNotifyEvent& Value) = 0;
  virtual void ControlSetValue(const Variant& Value) = 0;
  virtual Variant ControlGetValue() = 0;
KX_DYNCONTROL_END_INTERFACE(IKxDynControlData)

KX_DYNCONTROL_INTERFACE(IKxDynControlItems)
  virtual void ControlSetSorted(bool Value) = 0;
  // The control's list takes a copy.
  virtual void ControlSetItems(TStrings* Value) = 0;
  // The control's own list (owned by the control).
  virtual TStrings* ControlGetItems() = 0;
KX_DYNCONTROL_END_INTERFACE(IKxDynControlItems)

KX_DYNCONTROL_INTERFACE(IKxDynControlReadOnlyFlag)
  virtual void ControlSetReadOnly(bool Value) = 0;
KX_DYNCONTROL_END_INTERFACE(IKxDynControlReadOnlyFlag)

KX_DYNCONTROL_INTERFACE(IKxDynControlEditSettings)
  virtual void ControlSetPasswordChar(Char Value) = 0;
  virtual void ControlSetEditMask(const String& Value) = 0;
KX_DYNCONTROL_END_INTERFACE(IKxDynControlEditSettings)

KX_DYNCONTROL_INTERFACE(IKxDynControlPushButton)
  virtual void ControlSetDefault(bool Value) = 0;
  virtual void ControlSetCancel(bool Value) = 0;
  // The button's glyph takes a copy.
  virtual void ControlSetGlyph(TBitmap* Value) = 0;
  virtual void ControlSetNumGlyphs(Integer Value) = 0;
  virtual void ControlSetLayout(TButtonLayout Value) = 0;
KX_DYNCONTROL_END_INTERFACE(IKxDynControlPushButton)

KX_DYNCONTROL_INTERFACE(IKxDynControlEditButton)
  virtual void ControlSetOnButtonClick(const TNotifyEvent& Value) = 0;
  virtual void ControlSetButtonCaption(const String& Value) = 0;
KX_DYNCONTROL_END_INTERFACE(IKxDynControlEditButton)

KX_DYNCONTROL_INTERFACE(IKxDynControlFileDialogSettings)
  virtual void ControlSetInitialDir(const String& Value) = 0;
  virtual void ControlSetDefaultExt(const String& Value) = 0;
  virtual void ControlSetDialogTitle(const String& Value) = 0;
  virtual void ControlSetDialogOptions(TOpenOptions Value) = 0;
  virtual void ControlSetFilter(const String& Value) = 0;
  virtual void ControlSetFilterIndex(Integer Value) = 0;
  virtual void ControlSetDialogKind(TKxDynControlFileNameDialogKind Value) = 0;
KX_DYNCONTROL_END_INTERFACE(IKxDynControlFileDialogSettings)

KX_DYNCONTROL_INTERFACE(IKxDynControlFolderDialogSettings)
  virtual void ControlSetInitialDir(const String& Value) = 0;
  virtual void ControlSetDialogTitle(const String& Value) = 0;
  virtual void ControlSetDialogOptions(TSelectDirOpts Value) = 0;
KX_DYNCONTROL_END_INTERFACE(IKxDynControlFolderDialogSettings)

KX_DYNCONTROL_INTERFACE(IKxDynControlMemoSettings)
  virtual void ControlSetWantTabs(bool Value) = 0;
  virtual void ControlSetWantReturns(bool Value) = 0;
  virtual void ControlSetWordWrap(bool Value) = 0;
  virtual void ControlSetScrollBars(TScrollStyle Value) = 0;
KX_DYNCONTROL_END_INTERFACE(IKxDynControlMemoSettings)

KX_DYNCONTROL_INTERFACE(IKxDynControlColumnCount)
  virtual void ControlSetColumns(Integer Value) = 0;
KX_DYNCONTROL_END_INTERFACE(IKxDynControlColumnCount)

KX_DYNCONTROL_INTERFACE(IKxDynControlDoubleClick)
  virtual void ControlSetOnDblClick(const TNotifyEvent& Value) = 0;
KX_DYNCONTROL_END_INTERFACE(IKxDynControlDoubleClick)

KX_DYNCONTROL_INTERFACE(IKxDynControlFreeEntry)
  // True lets the user type values that are not among the items.
  virtual void ControlSetNewEntriesAllowed(bool Value) = 0;
KX_DYNCONTROL_END_INTERFACE(IKxDynControlFreeEntry)

KX_DYNCONTROL_INTERFACE(IKxDynControlPicture)
  virtual void ControlSetAutoSize(bool Value) = 0;
  virtual void ControlSetIncrementalDisplay(bool Value) = 0;
  virtual void ControlSetCenter(bool Value) = 0;
  virtual void ControlSetProportional(bool Value) = 0;
  virtual void ControlSetStretch(bool Value) = 0;
  virtual void ControlSetTransparent(bool Value) = 0;
  // The control's picture takes a copy.
  virtual void ControlSetPicture(TPicture* Value) = 0;
  virtual void ControlSetGraphic(TGraphic* Value) = 0;
  virtual TPicture* ControlGetPicture() = 0;
KX_DYNCONTROL_END_INTERFACE(IKxDynControlPicture)

KX_DYNCONTROL_INTERFACE(IKxDynControlDateSettings)
  virtual void ControlSetMinDate(TDateTime Value) = 0;
  virtual void ControlSetMaxDate(TDateTime Value) = 0;
  virtual void ControlSetFormat(const String& Value) = 0;
KX_DYNCONTROL_END_INTERFACE(IKxDynControlDateSettings)

KX_DYNCONTROL_INTERFACE(IKxDynControlTimeSettings)
  virtual void ControlSetFormat(const String& Value) = 0;
KX_DYNCONTROL_END_INTERFACE(IKxDynControlTimeSettings)

KX_DYNCONTROL_INTERFACE(IKxDynControlActionLink)
  // The control takes the action (its caption, state and execution).
  virtual void ControlSetAction(TBasicAction* Value) = 0;
KX_DYNCONTROL_END_INTERFACE(IKxDynControlActionLink)

KX_DYNCONTROL_INTERFACE(IKxDynControlCheckBox)
  virtual void ControlSetAllowGrayed(bool Value) = 0;
  virtual void ControlSetState(TCheckBoxState Value) = 0;
  virtual TCheckBoxState ControlGetState() = 0;
KX_DYNCONTROL_END_INTERFACE(IKxDynControlCheckBox)

KX_DYNCONTROL_INTERFACE(IKxDynControlTreeView)
  virtual void ControlSetReadOnly(bool Value) = 0;
  virtual void ControlSetAutoExpand(bool Value) = 0;
  virtual void ControlSetImages(TCustomImageList* Value) = 0;
  virtual void ControlSetStateImages(TCustomImageList* Value) = 0;
  // The tree's own nodes (owned by the control).
  virtual TTreeNodes* ControlGetItems() = 0;
  virtual TTreeNode* ControlGetSelected() = 0;
  virtual void ControlSetSelected(TTreeNode* Value) = 0;
  virtual void ControlSetOnChange(const TTVChangedEvent& Value) = 0;
  virtual void ControlSetOnDblClick(const TNotifyEvent& Value) = 0;
  virtual void ControlSetSortType(TSortType Value) = 0;
  // Asked before the selection moves (may refuse the move).
  virtual void ControlSetOnChanging(const TTVChangingEvent& Value) = 0;
KX_DYNCONTROL_END_INTERFACE(IKxDynControlTreeView)

KX_DYNCONTROL_INTERFACE(IKxDynControlTabControl)
  // Adds a tab (a page for page controls) with that caption.
  virtual void ControlCreateTab(const String& Caption) = 0;
  virtual void ControlSetOnChangeTab(const TNotifyEvent& Value) = 0;
  virtual void ControlSetOnChangingTab(const TTabChangingEvent& Value) = 0;
  virtual void ControlSetTabIndex(Integer Value) = 0;
  virtual Integer ControlGetTabIndex() = 0;
  virtual void ControlSetMultiLine(bool Value) = 0;
  virtual void ControlSetScrollOpposite(bool Value) = 0;
  virtual void ControlSetHotTrack(bool Value) = 0;
  virtual void ControlSetRaggedRight(bool Value) = 0;
KX_DYNCONTROL_END_INTERFACE(IKxDynControlTabControl)

KX_DYNCONTROL_INTERFACE(IKxDynControlPageControl)
  // The page whose caption (without accelerator marks, case-insensitive)
  // or index names it; null when there is none.
  virtual TWinControl* ControlGetPage(const String& PageName) = 0;
  virtual TWinControl* ControlGetPageByIndex(Integer Index) = 0;
KX_DYNCONTROL_END_INTERFACE(IKxDynControlPageControl)

KX_DYNCONTROL_INTERFACE(IKxDynControlFocusLink)
  // The control a label's accelerator focuses.
  virtual void ControlSetFocusControl(TWinControl* Value) = 0;
  virtual TWinControl* ControlGetFocusControl() = 0;
KX_DYNCONTROL_END_INTERFACE(IKxDynControlFocusLink)

KX_DYNCONTROL_INTERFACE(IKxDynControlPanelBorder)
  virtual void ControlSetBevelInner(TBevelCut Value) = 0;
  virtual void ControlSetBevelOuter(TBevelCut Value) = 0;
  virtual void ControlSetBevelWidth(Integer Value) = 0;
  virtual void ControlSetBorderWidth(Integer Value) = 0;
  virtual void ControlSetBorderStyle(TBorderStyle Value) = 0;
KX_DYNCONTROL_END_INTERFACE(IKxDynControlPanelBorder)

KX_DYNCONTROL_INTERFACE(IKxDynControlAutoSize)
  virtual void ControlSetAutoSize(bool Value) = 0;
KX_DYNCONTROL_END_INTERFACE(IKxDynControlAutoSize)

KX_DYNCONTROL_INTERFACE(IKxDynControlBevelBorder)
  // True gives the control a sunken border.
  virtual void ControlSetBevelBorder(bool Value) = 0;
KX_DYNCONTROL_END_INTERFACE(IKxDynControlBevelBorder)

// Events of a property inspector control: whether a property gets a row,
// the name a row shows, and the move of the selection from one property to
// another (both names may be changed by the handler).
using TKxDynControlDisplayPropertyEvent = TEvent<bool(const String& PropertyName)>;
using TKxDynControlTranslatePropertyNameEvent = TEvent<String(const String& PropertyName)>;
using TKxDynControlPropertyChangeEvent = TEvent<void(String& OldPropertyName, String& NewPropertyName)>;

KX_DYNCONTROL_INTERFACE(IKxDynControlRTTIInspectorControl)
  // The selected row's property name; empty when no row is selected.
  virtual String ControlGetCurrentPropertyName() = 0;
  virtual TObject* ControlGetInspectedObject() = 0;
  virtual TKxDynControlDisplayPropertyEvent ControlGetOnDisplayProperty() = 0;
  virtual TKxDynControlTranslatePropertyNameEvent ControlGetOnTranslatePropertyName() = 0;
  virtual Integer ControlGetVisibleItemsCount() = 0;
  virtual bool ControlIsPropertySupported(const String& PropertyName) = 0;
  // Writes the value being edited back to the object.
  virtual void ControlSaveEditorValues() = 0;
  virtual void ControlSetInspectedObject(TObject* Value) = 0;
  virtual void ControlSetOnDisplayProperty(const TKxDynControlDisplayPropertyEvent& Value) = 0;
  virtual void ControlSetOnTranslatePropertyName(const TKxDynControlTranslatePropertyNameEvent& Value) = 0;
  virtual TKxDynControlPropertyChangeEvent GetControlOnPropertyChange() = 0;
  virtual void SetControlOnPropertyChange(const TKxDynControlPropertyChangeEvent& Value) = 0;
KX_DYNCONTROL_END_INTERFACE(IKxDynControlRTTIInspectorControl)

#undef KX_DYNCONTROL_INTERFACE
#undef KX_DYNCONTROL_END_INTERFACE

}  // namespace kx
